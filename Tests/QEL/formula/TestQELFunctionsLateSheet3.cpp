// Blank and missing arguments on the late sheet, judged by LibreOffice
// Calc: a blank argument, with or without spaces, keeps its place in the
// call; the functions that collect their arguments take a blank one as the
// number 0; annuities for every rate but -1; and the results this engine
// keeps by its own rules for MINA, AVERAGEA, YEARFRAC, ROUND and RATE.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "LateSheetSupport.h"
#include "QEL/formula/QELEvaluateFmla.h"
#include "QEL/formula/QELFormulaTypes.h"

namespace {

using qeltest::FnRow;
using qeltest::LateCheck;

using qeltest::RoutedFunctionRows;

// An argument that is blank, or blank but for spaces, is the missing
// argument in its own place: the arguments after it stay where they are.
TEST(FunctionOracle, LateSheetBlankArgumentKeepsItsPlace)
{
  const std::vector<FnRow> rows = {
      {"IF(TRUE, ,1)", nullptr},
      {"IF(TRUE,,1)", nullptr},
      {"IF(FALSE,1, )", nullptr},
      {"IF(FALSE,1,  )", nullptr},
      {"IF( ,1,2)", nullptr},
      {"1+IF(TRUE , , 5)", nullptr},
      {"CHOOSE(2, ,5)", nullptr},
      {"CHOOSE(3, ,5, 7)", nullptr},
      {"CHOOSE(1,4, )", nullptr},
      {"MID(\"abcdef\", ,2)", nullptr},
      {"MID(\"abcdef\",2, )", nullptr},
      {"DATE(2024, ,1)*1", nullptr},
      {"DATE(2024,3, )*1", nullptr},
      {"DATE( 2024 , , 10 )*1", nullptr},
      {"PV(0.1,3,-100, ,1)", nullptr},
      {"PV(0.1,3,-100,,1)", nullptr},
      {"FV(0.1,3, ,-100)", nullptr},
      {"ADDRESS(2,3, ,TRUE)", nullptr},
      {"SUBSTITUTE(\"abab\",\"a\", ,2)", nullptr},
      {"ROUND(2.5, )", nullptr},
      {"SUM(1, ,2)", nullptr},
      {"LEFT(\"abc\", )", nullptr},
  };
  LateCheck("late3-blank-place", rows, 0);
}

// Every function of the dispatch, with a blank argument first, in the
// middle and last: spaces in the blank argument or around its separators
// change nothing, and nothing makes the evaluation throw.
TEST(FunctionLateSheet, BlankArgumentsOfEveryFunctionKeepTheirPlace)
{
  int32_t checked = 0;
  for (const auto& entry : RoutedFunctionRows()) {
    const std::string& name = entry.first;
    const PXc12FuncData row = entry.second;
    const int32_t count = std::min(row->Max, 4);
    if (count < 2) continue;
    for (int32_t place : {0, count / 2, count - 1}) {
      // A text, a number, a range and a logical value in turn.
      static const char* const kArgs[] = {"\"7\"", "2", "D5:D9", "TRUE"};
      auto call = [&](const std::string& ABlank, const std::string& ASep) {
        std::string f = name + "(";
        for (int32_t i = 0; i < count; ++i) {
          if (i) f += ASep;
          f += i == place ? ABlank : kArgs[i];
        }
        return f + ")";
      };
      std::string blank;
      ASSERT_NO_THROW(blank = qeltest::LateOurs(call("", ","))) << call("", ",");
      for (const std::string& spaced : {call(" ", ","), call("   ", ","), call("", " , "), "1+" + call(" ", ", ")}) {
        std::string ours;
        ASSERT_NO_THROW(ours = qeltest::LateOurs(spaced)) << spaced;
        if (spaced.rfind("1+", 0) == 0) continue;
        EXPECT_EQ(ours, blank) << spaced << " against " << call("", ",");
        ++checked;
      }
    }
  }
  EXPECT_GT(checked, 300);
}

// Every function of the dispatch with a range, a text or an error in each
// place of its arguments: the evaluation never throws.
TEST(FunctionLateSheet, NoArgumentMakesAFunctionThrow)
{
  int32_t run = 0;
  for (const auto& entry : RoutedFunctionRows()) {
    const std::string& name = entry.first;
    const PXc12FuncData row = entry.second;
    const int32_t count = std::min(row->Max, 5);
    for (int32_t n = std::max(row->Min, 1); n <= count; ++n)
      for (int32_t place = 0; place < n; ++place)
        for (const char* odd : {"D5:D9", "A5:E17", "C5:C14", "\"x\"", "1/0", "", "-1", "E5"}) {
          std::string f = name + "(";
          for (int32_t i = 0; i < n; ++i) {
            if (i) f += ",";
            f += i == place ? odd : "2";
          }
          f += ")";
          EXPECT_NO_THROW(qeltest::LateOurs(f)) << f;
          ++run;
        }
  }
  EXPECT_GT(run, 3000);
  EXPECT_EQ(qeltest::LateOurs("MID(\"abc\",2,D5:D9)"), "e:#VALUE!");
  EXPECT_EQ(qeltest::LateOurs("LEFT(\"abc\",D5:D9)"), "e:#VALUE!");
}

// A blank argument given in the list of a function that collects its
// arguments is the number 0, as a spreadsheet counts it.
TEST(FunctionOracle, LateSheetBlankArgumentCollectsAsZero)
{
  const std::vector<FnRow> rows = {
      {"MAX(,-1)", nullptr},
      {"MAX( ,-1)", nullptr},
      {"MIN(,2)", nullptr},
      {"MIN(3, )", nullptr},
      {"AVERAGE(1,,3)", nullptr},
      {"AVERAGE(1, ,3)", nullptr},
      {"COUNT(1,,3)", nullptr},
      {"COUNT(,)", nullptr},
      {"COUNTA(1,,3)", nullptr},
      {"COUNTA( ,\"x\")", nullptr},
      {"SUM(,2)", nullptr},
      {"PRODUCT(2,,3)", nullptr},
      {"MAXA(,-1)", nullptr},
      {"MINA(,2)", nullptr},
      {"AVERAGEA(1,,3)", nullptr},
      {"MEDIAN(1,,3)", nullptr},
      {"STDEV(1,,3)", nullptr},
      {"VAR(1,,3)", nullptr},
      {"SUMSQ(2,,3)", nullptr},
      {"DEVSQ(1,,3)", nullptr},
      {"AVEDEV(1,,3)", nullptr},
      {"MODE(0,,3)", nullptr},
      // GEOMEAN: a number of 0 or less is #NUM!, the blank one too, as
      // spreadsheets answer it (Calc gives 0).
      {"GEOMEAN(1,,3)", "e:#NUM!"},
  };
  LateCheck("late3-blank-zero", rows, 1);
}

// Blank arguments the sweep over every function found read otherwise: AND
// and OR take a blank argument as FALSE; CHOOSE with a blank index
// chooses nothing, an error that operators pass on.
TEST(FunctionOracle, LateSheetBlankArgumentsOfLogicAndChoice)
{
  const std::vector<FnRow> rows = {
      {"AND(TRUE,)", nullptr},
      {"AND( ,1)", nullptr},
      {"AND(TRUE, ,TRUE)", nullptr},
      {"OR(FALSE, )", nullptr},
      {"OR(,1)", nullptr},
      {"OR(,)", nullptr},
      {"CHOOSE(,4,5)", nullptr},
      {"CHOOSE( ,4,5)", nullptr},
      {"ISERROR(CHOOSE(,4,5))", nullptr},
      {"1+CHOOSE( ,4,5)", nullptr},
  };
  LateCheck("late3-blank-logic", rows, 0);
}

// A blank value to look up, a blank criterion and a blank option are the
// number 0; a blank sheet name names no sheet, a blank height or width of
// OFFSET no size; DOLLAR's blank count of
// decimals is 0 decimals; TEXT without a mask shows nothing.
TEST(FunctionOracle, LateSheetBlankValuesToMatch)
{
  const std::vector<FnRow> rows = {
      {"VLOOKUP(,A5:D14,4,FALSE)", nullptr},
      {"VLOOKUP( ,A5:D14,4,FALSE)", nullptr},
      {"HLOOKUP(,A12:D13,2,FALSE)", nullptr},
      {"MATCH(,A5:A14,0)", nullptr},
      {"MATCH( ,D5:D14,0)", nullptr},
      {"LOOKUP(,A11:A12,D11:D12)", nullptr},
      {"LOOKUP(45,)", nullptr},
      {"LOOKUP(45, ,B5:B14)", nullptr},
      {"SUMIF(A5:A14,,D5:D14)", nullptr},
      {"SUMIF(A5:A14, ,D5:D14)", nullptr},
      {"AGGREGATE(9,,D5:D9)", nullptr},
      {"AGGREGATE(4, ,D5:D9)", nullptr},
      {"ADDRESS(2,3,2,TRUE,)", nullptr},
      {"ADDRESS(2,3,1, , )", nullptr},
      {"DOLLAR(1234.567,)", nullptr},
      {"DOLLAR(1234.567, )", nullptr},
      {"FIXED(1234.567,)", nullptr},
      {"FIXED(1234.567, ,TRUE)", nullptr},
      {"HYPERLINK(\"http://x\",)", nullptr},
      {"OFFSET(A5,1,1,)", nullptr},
      {"OFFSET(A5,1,1, ,1)", nullptr},
      {"SUM(OFFSET(D5,1,0,,))", nullptr},
      {"TEXT(1234.5,)", nullptr},
      {"TEXT(1234.5,\"\")", nullptr},
      {"CONCATENATE(\"a\",,\"b\")", nullptr},
      {"1+IF(FALSE,1,)", nullptr},
      {"IF(FALSE,1,)&\"x\"", nullptr},
      // A blank argument is the number 0 wherever it lands, as other
      // spreadsheets have IF give it (Calc keeps it blank).
      {"ISBLANK(IF(FALSE,1,))", "b:FALSE"},
      {"ROUND(,1)", nullptr},
  };
  LateCheck("late3-blank-match", rows, 1);
}

// FV, PV and PMT follow the annuity relation for every rate but -1 over
// whole periods, rates below -1 too.
TEST(FunctionOracle, LateSheetAnnuitiesBelowMinusOne)
{
  const std::vector<FnRow> rows = {
      {"FV(-2,3,-100)", nullptr},
      {"FV(-2,2,-100,10)", nullptr},
      {"FV(-3,3,-100,0,1)", nullptr},
      {"PV(-2,3,-100)", nullptr},
      {"PV(-2,2,-100,10,1)", nullptr},
      // PMT keeps to the same relation as FV and PV (Calc alone refuses a
      // rate below -1 for PMT).
      {"PMT(-2,3,100)", "n:100"},
      {"PMT(-3,2,100,10,1)", "n:-205"},
      {"FV(-1,3,-100)", nullptr},
      {"PV(-1,3,-100)", nullptr},
      {"PMT(-1,3,100)", nullptr},
      {"FV(-0.5,3,-100)", nullptr},
  };
  LateCheck("late3-annuity", rows, 2);
}

// Rules of this engine that stay: MINA and AVERAGEA read a text given
// directly as 0; YEARFRAC refuses a negative basis with #VALUE!; ROUND
// takes halves away from zero at every digit count; RATE takes its
// periods untruncated.
TEST(FunctionOracle, LateSheetRulesThatStay)
{
  const std::vector<FnRow> rows = {
      {"MINA(\"abc\",2)", nullptr},
      {"AVERAGEA(\"abc\",4)", nullptr},
      {"MAXA(\"abc\",-2)", nullptr},
      // A text that reads as a number counts as that number (Calc takes
      // every text as 0).
      {"AVERAGEA(\"abc\",\"6\")", "n:3"},
      // Calc gives its "invalid argument" for either error.
      {"YEARFRAC(45000,45300,-1)", "e:#VALUE!"},
      {"YEARFRAC(\"x\",45300,-1)", "e:#VALUE!"},
      {"ROUND(2.5,0)", nullptr},
      {"ROUND(-2.5,0)", nullptr},
      {"ROUND(0.125,2)", nullptr},
      {"ROUND(-0.125,2)", nullptr},
      {"ROUND(25,-1)", nullptr},
      {"ROUND(1.005,2)", nullptr},
      {"RATE(2.5,-100,240)", nullptr},
      {"RATE(10.7,-50,400)", nullptr},
  };
  LateCheck("late3-stay", rows, 3);
}

}  // namespace
