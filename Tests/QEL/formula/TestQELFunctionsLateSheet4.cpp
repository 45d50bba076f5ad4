// Formulas a spreadsheet user trusts on the late sheet, judged by
// LibreOffice Calc: a missing operator is an error of the formula, a
// logical cell read as a number is 1 or 0, and comparisons never
// contradict themselves.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "LateSheetSupport.h"

namespace {

using qeltest::FnRow;
using qeltest::LateCheck;

// Two operands without an operator between them are not compiled, where
// Calc reports a missing operator.
TEST(FunctionOracle, LateSheetMissingOperatorIsNoFormula)
{
  const std::vector<FnRow> rows = {
      {"C7(1+D5)", nullptr},
      {"TRUE(1)", nullptr},
      {"1(2)", nullptr},
      {"SUM(1)(2)", nullptr},
      {"(1)(2)", nullptr},
      {"A5(2)", nullptr},
      {"1+2(3)", nullptr},
      {"SUM(1(2),3)", nullptr},
      {"IF(A5(2),3,4)", nullptr},
      {"5%(2)", nullptr},
      {"\"x\"A5", nullptr},
      {"A5\"x\"", nullptr},
      {"2A5", nullptr},
      {"SUM(D5:D6)D5", nullptr},
      {"\"a\"1", nullptr},
      {"D5*(1+D6)", nullptr},
      {"SUM(1)*(2)", nullptr},
  };
  LateCheck("late4-juxtaposed", rows, 0);
}

// A logical cell (A7 and C6 TRUE, C11 FALSE) where a number or a whole
// number is read counts 1 or 0, as a logical value typed in does.
TEST(FunctionOracle, LateSheetLogicalCellReadAsNumber)
{
  const std::vector<FnRow> rows = {
      {"WEEKDAY(E5,C6)", nullptr},
      {"WEEKDAY(E5,A7)", nullptr},
      {"SUM(OFFSET(D5,C6,0))", nullptr},
      {"SUM(OFFSET(D5,C11,C6))", nullptr},
      {"SUM(OFFSET(D5,0,0,A7+1,C6))", nullptr},
      {"ROUND(2.567,C6)", nullptr},
      {"ROUND(2.567,C11)", nullptr},
      {"LEFT(\"abc\",C6)", nullptr},
      {"LEFT(\"abc\",C11)", nullptr},
      {"RIGHT(\"abc\",A7)", nullptr},
      {"MID(\"abcdef\",C6,2)", nullptr},
      {"REPT(\"x\",C6)", nullptr},
      {"CHOOSE(C6,\"a\",\"b\")", nullptr},
      {"VLOOKUP(1,A5:D14,C6,FALSE)", nullptr},
      {"HLOOKUP(1,A5:D6,C6+C6,FALSE)", nullptr},
      {"DATE(2024,C6,C6)*1", nullptr},
      {"FIXED(1.234,C6)", nullptr},
      {"SMALL(D5:D14,C6)", nullptr},
      {"SMALL(D5:D14,A7+C6)", nullptr},
      {"ADDRESS(C6,A7)", nullptr},
      {"SUBSTITUTE(\"abab\",\"a\",\"x\",C6)", nullptr},
      {"FIND(\"b\",\"abab\",C6)", nullptr},
      {"POWER(2,C6)", nullptr},
      {"MOD(5,A7)", nullptr},
      {"ROUNDDOWN(2.567,C6)", nullptr},
      {"TRUNC(2.567,C6)", nullptr},
      {"CHAR(C6+64)", nullptr},
      {"C6+1", nullptr},
      {"A7*D5", nullptr},
  };
  LateCheck("late4-logical-cell", rows, 0);
}

// Comparisons as a spreadsheet makes them: an empty value (A8, B10, C12)
// equals 0, the empty text and FALSE; of different kinds numbers stand
// below texts and texts below logical values; texts compare without
// regard to case.
TEST(FunctionOracle, LateSheetComparisonsAgreeWithThemselves)
{
  const std::vector<FnRow> rows = {
      {"A8=A8", nullptr},
      {"A8<>A8", nullptr},
      {"A8=\"\"", nullptr},
      {"A8<>\"\"", nullptr},
      {"A8=0", nullptr},
      {"A8<>0", nullptr},
      {"A8=FALSE", nullptr},
      {"A8<TRUE", nullptr},
      {"A8<1", nullptr},
      {"A8<\"a\"", nullptr},
      {"A8=C10", nullptr},
      {"C10=\"\"", nullptr},
      {"C10=0", nullptr},
      {"A8=B10", nullptr},
      {"IF(A8<>\"\",\"has name\",\"no name\")", nullptr},
      {"IF(C12<>\"\",\"has name\",\"no name\")", nullptr},
      {"IF(C5<>\"\",\"has name\",\"no name\")", nullptr},
      {"\"x\"=C6", nullptr},
      {"C6=\"TRUE\"", nullptr},
      {"\"TRUE\"=TRUE", nullptr},
      {"C11=\"FALSE\"", nullptr},
      {"1<\"a\"", nullptr},
      {"\"2\"=2", nullptr},
      {"A6=2", nullptr},
      {"A6>100", nullptr},
      {"A6<>2", nullptr},
      {"\"abc\"=\"ABC\"", nullptr},
      {"A11=\"ABC\"", nullptr},
      {"C14<\"b\"", nullptr},
      {"\"\xC3\x89\"=\"\xC3\xA9\"", nullptr},
      {"\"\xC3\xA4\"<>\"\xC3\x84\"", nullptr},
      {"\"_\"<\"a\"", nullptr},
      {"\"Z\"<\"a\"", nullptr},
      {"C9=1", nullptr},
      {"0<>\"\"", nullptr},
      // A logical value stands above every number and text (LibreOffice
      // holds logical values as the numbers 1 and 0).
      {"TRUE>5", "b:TRUE"},
      {"C6>100", "b:TRUE"},
      {"C6=1", "b:FALSE"},
      {"C11<\"a\"", "b:FALSE"},
  };
  LateCheck("late4-compare", rows, 4);
}

// One rule for a blank argument: wherever a value is counted, compared,
// chosen by or read as a number or a logical value it is the number 0, in
// the number collection, the counts, the logic functions, lookups,
// criteria and TYPE alike.
TEST(FunctionOracle, LateSheetBlankIsZeroByOneRule)
{
  const std::vector<FnRow> rows = {
      {"TYPE(IF(FALSE,1,))", nullptr},
      {"TYPE(CHOOSE(1,,2))", nullptr},
      {"N(IF(FALSE,1,))", nullptr},
      {"ISNUMBER(IF(FALSE,1,))", nullptr},
      {"ISNUMBER(A8)", nullptr},
      {"MAX(,)", nullptr},
      {"MIN(,-1)", nullptr},
      {"COUNT(,,)", nullptr},
      {"COUNTA(,)", nullptr},
      {"AVERAGEA(,)", nullptr},
      {"SUMSQ(,3)", nullptr},
      {"AND(,TRUE)", nullptr},
      {"OR(,FALSE)", nullptr},
      {"AND(,)", nullptr},
      {"IF(,\"y\",\"n\")", nullptr},
      {"SUMPRODUCT(,2)", nullptr},
      {"SUBTOTAL(9,,2)", nullptr},
      {"AGGREGATE(9,,2)", nullptr},
      {"NPV(0.1,,1)", nullptr},
      {"SUMIF(A5:A14,,D5:D14)", nullptr},
      {"VLOOKUP(,A12:D12,4,FALSE)", nullptr},
      {"LOOKUP(,A11:A12,D11:D12)", nullptr},
      {"IF(FALSE,1,)=0", nullptr},
      {"IF(FALSE,1,)=\"\"", nullptr},
      {"CHOOSE(1,,2)=0", nullptr},
  };
  LateCheck("late4-blank", rows, 0);
}

}  // namespace
