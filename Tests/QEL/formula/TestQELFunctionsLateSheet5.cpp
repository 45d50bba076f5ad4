// What worked keeps working on the late sheet, judged by LibreOffice Calc:
// the functions without arguments, spaces around a range's colon, a
// logical cell read by N, a text cell read where a number is wanted, and a
// blank criterion cell.
#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

#include "LateSheetSupport.h"

namespace {

using qeltest::FnRow;

const std::vector<FnRow>& L5NoArguments();
const std::vector<FnRow>& L5SpacedRanges();
const std::vector<FnRow>& L5LogicalCellByN();
const std::vector<FnRow>& L5TextCellAsTyped();
const std::vector<FnRow>& L5BlankCriterionCell();

// The tables of this file, in the order of their formulas in LibreOffice's
// sheet, checked against one run.
void L5Check(const std::vector<FnRow>& ARows, int AKept)
{
  static qeltest::LateTableSet set{
      "late5",
      {&L5NoArguments(), &L5SpacedRanges(), &L5LogicalCellByN(), &L5TextCellAsTyped(), &L5BlankCriterionCell()}};
  qeltest::LateCheckPart(set, ARows, AKept);
}

// TRUE() and FALSE() are functions without arguments, as NA(), PI(),
// TODAY(), NOW() and RAND() are; an argument they cannot take is an error
// of the formula.
const std::vector<FnRow>& L5NoArguments()
{
  static const std::vector<FnRow> rows = {
      {"TRUE()", nullptr},
      {"FALSE()", nullptr},
      {"IF(TRUE(),1,2)", nullptr},
      {"IF(FALSE(),1,2)", nullptr},
      {"NOT(FALSE())", nullptr},
      {"NOT(TRUE())", nullptr},
      {"TRUE()+1", nullptr},
      {"FALSE()*5", nullptr},
      {"AND(TRUE(),C6)", nullptr},
      {"OR(FALSE(),C11)", nullptr},
      {"TRUE()=TRUE", nullptr},
      {"FALSE()<TRUE()", nullptr},
      {"SUM(TRUE(),2)", nullptr},
      {"IF(TRUE( ),\"y\",\"n\")", nullptr},
      {"IFERROR(NA(),TRUE())", nullptr},
      {"PI()*2", nullptr},
      {"ISNA(NA())", nullptr},
      {"INT(NOW())=TODAY()", nullptr},
      {"YEAR(TODAY())>2000", nullptr},
      {"AND(RAND()>=0,RAND()<1)", nullptr},
      {"TRUE(1)", nullptr},
      {"PI(2)", nullptr},
  };
  return rows;
}

TEST(FunctionOracle, LateSheetFunctionsWithoutArguments) { L5Check(L5NoArguments(), 0); }

// Spaces before or after a range's colon are no intersection: the range
// is read as written without them.
const std::vector<FnRow>& L5SpacedRanges()
{
  static const std::vector<FnRow> rows = {
      {"SUM( D5 : D9 )", nullptr},
      {"SUM(D5 :D9)", nullptr},
      {"SUM(D5: D9)", nullptr},
      {"SUM(D5  :   D14)", nullptr},
      {"AVERAGE(D5 : D14)", nullptr},
      {"COUNT(D5 : E14)", nullptr},
      {"COUNTA(C5 :C14)", nullptr},
      {"MAX( B5: B14 )", nullptr},
      {"SUMIF(D5 : D14,\">30\")", nullptr},
      {"SUMIF(A5 : A14,\"<0\",D5 : D14)", nullptr},
      {"VLOOKUP(7,A5 : D14,4,FALSE)", nullptr},
      {"MATCH(40,D5 : D14,0)", nullptr},
      {"SUMPRODUCT(D5 : D9,D10 :D14)", nullptr},
      {"ROWS(A5 : B9)", nullptr},
      {"2+D5 : D5", nullptr},
      {"-D5 :D5", nullptr},
      {"D5: D5*2", nullptr},
      {"$D$5 : D6+0", nullptr},
  };
  return rows;
}

TEST(FunctionOracle, LateSheetSpacesAroundARangesColon) { L5Check(L5SpacedRanges(), 0); }

// N reads a logical cell as 1 or 0, as every reader of numbers does; a
// text stays 0 by N's own rule.
const std::vector<FnRow>& L5LogicalCellByN()
{
  static const std::vector<FnRow> rows = {
      {"N(C6)", nullptr},
      {"N(C11)", nullptr},
      {"N(A7)", nullptr},
      {"N(C6:C6)", nullptr},
      {"N(C6)+N(A7)", nullptr},
      {"N(D5)", nullptr},
      {"N(C5)", nullptr},
      {"N(A6)", nullptr},
      {"N(A8)", nullptr},
      {"N(A15:A17)", nullptr},
      {"N(TRUE)", nullptr},
      {"N(C9)", nullptr},
  };
  return rows;
}

TEST(FunctionOracle, LateSheetLogicalCellReadByN) { L5Check(L5LogicalCellByN(), 0); }

// A text cell read where a whole number is wanted reads as the same text
// typed in the formula: a number text as its number, any other text as
// #VALUE!. Each cell's row stands beside its typed twin.
const std::vector<FnRow>& L5TextCellAsTyped()
{
  static const std::vector<FnRow> rows = {
      {"EOMONTH(E5,C5)", nullptr},
      {"EOMONTH(E5,\"x\")", nullptr},
      {"EOMONTH(E5,A6)", nullptr},
      {"EOMONTH(E5,\"2\")", nullptr},
      {"EOMONTH(E5,C10)", nullptr},
      {"EOMONTH(E5,\"\")", nullptr},
      {"LEFT(\"abcdef\",A6)", nullptr},
      {"LEFT(\"abcdef\",C5)", nullptr},
      {"MID(\"abcdef\",B7,A6)", nullptr},
      {"REPT(\"x\",B7)", nullptr},
      {"CHOOSE(A6,\"a\",\"b\",\"c\")", nullptr},
      {"CHOOSE(A11,\"a\",\"b\",\"c\")", nullptr},
      {"ROUND(2.567,A6)", nullptr},
      {"WEEKDAY(E5,A6)", nullptr},
      {"WEEKDAY(E5,C5)", nullptr},
      {"SUM(OFFSET(D5,A6,0))", nullptr},
      {"SUM(OFFSET(D5,C5,0))", nullptr},
      {"DATE(2024,A6,1)*1", nullptr},
      {"FIXED(1.234,A6)", nullptr},
      {"QUARTILE(D5:D14,A6)", nullptr},
      {"VLOOKUP(5,A5:D14,B7,FALSE)", nullptr},
      {"ADDRESS(A6,B7)", nullptr},
      {"ADDRESS(C8,A11)", nullptr},
  };
  return rows;
}

TEST(FunctionOracle, LateSheetTextCellReadAsTypedText) { L5Check(L5TextCellAsTyped(), 0); }

// A blank criterion cell is the blank criterion: the number 0, as a blank
// argument is.
const std::vector<FnRow>& L5BlankCriterionCell()
{
  static const std::vector<FnRow> rows = {
      {"SUMIF(A5:A14,A8,D5:D14)", nullptr},
      {"SUMIF(A5:A14,A8)", nullptr},
      {"SUMIF(A5:A14,A8:A8,D5:D14)", nullptr},
      {"SUMIF(A5:A14,,D5:D14)", nullptr},
      {"SUMIF(B5:B14,B10,D5:D14)", nullptr},
      {"SUMIF(A15:A17,B15,D5:D7)", nullptr},
      {"SUMIF(A5:A14,C10,D5:D14)", nullptr},
      {"SUMIF(A5:A14,A12,D5:D14)", nullptr},
  };
  return rows;
}

TEST(FunctionOracle, LateSheetBlankCriterionCell) { L5Check(L5BlankCriterionCell(), 0); }

}  // namespace
