// The same value however it is written, on the late sheet, judged by
// LibreOffice Calc: the criterion "=" over a cell holding an empty text, a
// range of one cell in the functions of values, functions of values over
// ranges inside SUMPRODUCT's arguments, and error arguments. Each formula
// is evaluated at the cell it stands in of Calc's sheet, so that a range
// meets the same row in both.
#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

#include "LateSheetSupport.h"

namespace {

using qeltest::FnRow;

const std::vector<FnRow>& L6EmptyCriterion();
const std::vector<FnRow>& L6OneCellRanges();
const std::vector<FnRow>& L6ElementByElement();
const std::vector<FnRow>& L6ErrorArguments();

// The tables of this file, in the order of their formulas in LibreOffice's
// sheet, checked against one run, each formula at its own row.
void L6Check(const std::vector<FnRow>& ARows, int AKept)
{
  static qeltest::LateTableSet set{
      "late6", {&L6EmptyCriterion(), &L6OneCellRanges(), &L6ElementByElement(), &L6ErrorArguments()}, true};
  qeltest::LateCheckPart(set, ARows, AKept);
}

// "=" alone meets the empty cells only, not C10, which holds a formula
// giving the empty text; "<>" alone meets every other cell, so the two
// split the range. The empty text itself meets both kinds of cell.
const std::vector<FnRow>& L6EmptyCriterion()
{
  static const std::vector<FnRow> rows = {
      {"SUMIF(C5:C14,\"=\",D5:D14)", nullptr},
      {"SUMIF(C5:C14,\"=\"&C12,D5:D14)", nullptr},
      {"SUMIF(C5:C14,\"=\"&C10,D5:D14)", nullptr},
      {"SUMIF(C5:C14,\"=\"&\"\",D5:D14)", nullptr},
      {"SUMIF(C10:C12,\"=\",D10:D12)", nullptr},
      {"SUMIF(C10:C10,\"=\",D10:D10)", nullptr},
      {"SUMIF(C5:C14,\"=\",D5:D14)+SUMIF(C5:C14,\"<>\",D5:D14)", nullptr},
      {"SUMIF(C5:C14,\"<>\",D5:D14)", nullptr},
      {"SUMIF(C5:C14,\"<>\"&C10,D5:D14)", nullptr},
      {"SUMIF(C5:C14,\"\",D5:D14)", nullptr},
      {"SUMIF(C5:C14,C10,D5:D14)", nullptr},
      {"SUMIF(A5:A14,\"=\",D5:D14)", nullptr},
      {"SUMIF(C5:C14,\"=\")", nullptr},
      {"MATCH(\"\",C5:C14,0)", nullptr},
  };
  return rows;
}

TEST(FunctionOracle, LateSheetEqualsAloneMeetsOnlyEmptyCells) { L6Check(L6EmptyCriterion(), 0); }

// A range of one cell is that cell in every function of values (and as a
// formula's result); a larger range is read at its cell in the formula's
// row, none in another row (B13:D13 meets no cell of column F).
const std::vector<FnRow>& L6OneCellRanges()
{
  static const std::vector<FnRow> rows = {
      {"ISNUMBER(D5:D5)", nullptr},
      {"ISNUMBER(C7:C7)", nullptr},
      {"ISTEXT(C5:C5)", nullptr},
      {"ISTEXT(A6:A6)", nullptr},
      {"T(C5:C5)", nullptr},
      {"T(C14:C14)", nullptr},
      {"T(D5:D5)", nullptr},
      {"ISERR(C9:C9)", nullptr},
      {"ERROR.TYPE(C9:C9)", nullptr},
      {"IFERROR(C9:C9,5)", nullptr},
      {"IFERROR(D5:D5,5)", nullptr},
      {"IF(TRUE,C5:C5)", nullptr},
      {"CHOOSE(2,1,D5:D5)", nullptr},
      {"ISBLANK(C12:C12)", nullptr},
      {"ISBLANK(C10:C10)", nullptr},
      {"ISNONTEXT(C5:C5)", nullptr},
      {"N(C6:C6)", nullptr},
      {"TYPE(C5:C5)", nullptr},
      {"ISNUMBER(B13:D13)", nullptr},
      {"ISERROR(B13:D13)", nullptr},
      {"T(B13:D13)", nullptr},
      {"N(B13:D13)", nullptr},
      // A logical value keeps its kind (Calc holds a logical cell as 1).
      {"ISLOGICAL(C6:C6)", "b:TRUE"},
  };
  return rows;
}

TEST(FunctionOracle, LateSheetOneCellRangeIsThatCell) { L6Check(L6OneCellRanges(), 1); }

// Inside SUMPRODUCT's arguments a function of values given a range is
// taken element by element, as comparisons and arithmetic are; a logical
// value counts only through arithmetic. Where a function cannot be taken
// so, the result is an error, never another number.
const std::vector<FnRow>& L6ElementByElement()
{
  static const std::vector<FnRow> rows = {
      {"SUMPRODUCT(--ISNUMBER(B5:B14))", nullptr},
      {"SUMPRODUCT(ISNUMBER(B5:B14)*D5:D14)", nullptr},
      {"SUMPRODUCT(--ISTEXT(B5:B14))", nullptr},
      {"SUMPRODUCT(--ISBLANK(B5:B14))", nullptr},
      {"SUMPRODUCT(--ISERROR(C5:C14))", nullptr},
      {"SUMPRODUCT(--(LEN(B5:B14)>0))", nullptr},
      {"SUMPRODUCT(N(B5:B14))", nullptr},
      {"SUMPRODUCT(N(A5:A14))", nullptr},
      {"SUMPRODUCT(N(C5:C14))", nullptr},
      {"SUMPRODUCT(ABS(D1:D100))", nullptr},
      {"SUMPRODUCT(ABS(A5:A14))", nullptr},
      {"SUMPRODUCT(VALUE(B5:B14))", nullptr},
      {"SUMPRODUCT(SQRT(D1:D100)*2)", nullptr},
      {"SUMPRODUCT(MOD(D5:D14,3))", nullptr},
      {"SUMPRODUCT(ROW(D5:D14))", nullptr},
      {"SUMPRODUCT(ROW(D5:D14)*D5:D14)", nullptr},
      {"SUMPRODUCT(COLUMN(A5:D5))", nullptr},
      {"SUMPRODUCT(--(LEFT(E5:E14,1)=\"x\"))", nullptr},
      {"SUMPRODUCT(--ISNUMBER(SEARCH(\"a\",E5:E14)))", nullptr},
      {"SUMPRODUCT(IF(D5:D14>50,1,0))", nullptr},
      {"SUMPRODUCT(IF(D5:D14>50,D5:D14))", nullptr},
      {"SUMPRODUCT(IFERROR(1/A5:A14,0))", nullptr},
      {"SUMPRODUCT(LEN(TRIM(E5:E14)))", nullptr},
      {"SUMPRODUCT(--(UPPER(E5:E14)=\"APPLE\"))", nullptr},
      {"SUMPRODUCT(DAY(E5:E7))", nullptr},
      {"SUMPRODUCT(--(B5:B14&\"x\"=\"2x\"))", nullptr},
      {"SUMPRODUCT(--(CONCATENATE(B5:B14,\"x\")=\"2x\"))", nullptr},
      // A logical value counts only through arithmetic (Calc: 6).
      {"SUMPRODUCT(ISNUMBER(B5:B14))", "n:0"},
      // No answer element by element: an error (Calc 55, 640).
      {"SUMPRODUCT(MATCH(D5:D14,D5:D14,0))", "e:#N/A"},
      {"SUMPRODUCT(TYPE(C5:C14))", "e:#VALUE!"},
  };
  return rows;
}

TEST(FunctionOracle, LateSheetFunctionsOfValuesElementByElement) { L6Check(L6ElementByElement(), 3); }

// An error given to a function is its result: joined by CONCATENATE as by
// "&", read by T and N, as SUMIF's criterion or range, among SUBTOTAL's
// values, where a reference is wanted. N reads a logical value as 1 or 0
// however it is written.
const std::vector<FnRow>& L6ErrorArguments()
{
  static const std::vector<FnRow> rows = {
      {"CONCATENATE(NA(),\"|\")", nullptr},
      {"NA()&\"|\"", nullptr},
      {"CONCATENATE(\"|\",C9)", nullptr},
      {"CONCATENATE(\"a\",C5:C5,1/0)", nullptr},
      {"T(NA())", nullptr},
      {"T(C9)", nullptr},
      {"N(NA())", nullptr},
      {"N(C9)", nullptr},
      {"N(TRUE)", nullptr},
      {"N(TRUE())", nullptr},
      {"N(1=1)", nullptr},
      {"N(IF(1,FALSE))", nullptr},
      {"N(C6)", nullptr},
      {"SUMIF(D5:D14,NA())", nullptr},
      {"SUMIF(C5:C14,C9,D5:D14)", nullptr},
      {"SUMIF(NA(),2)", nullptr},
      {"SUMIF(D5:D14,2,NA())", nullptr},
      {"SUMIF(C5:C14,\"#DIV/0!\",D5:D14)", nullptr},
      {"SUBTOTAL(2,NA(),2)", nullptr},
      {"SUBTOTAL(2,C9,2)", nullptr},
      {"ROWS(NA())", nullptr},
      {"VLOOKUP(2,1/0,2)", nullptr},
      {"OFFSET(NA(),1,1)", nullptr},
      {"COUNT(NA(),2)", nullptr},
      {"IF(TRUE,1,NA())", nullptr},
  };
  return rows;
}

TEST(FunctionOracle, LateSheetErrorArgumentIsTheResult) { L6Check(L6ErrorArguments(), 0); }

}  // namespace
