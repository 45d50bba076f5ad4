// Formula results a spreadsheet user checks, judged by LibreOffice Calc on
// a sheet whose data starts late (row 5) and mixes numbers with texts that
// look like numbers or dates, logical values, blanks, an empty text and an
// error. One table per behaviour: what ranges collect, how text becomes a
// number or a date, criteria, names no table holds, invalid arguments,
// rounding, dates and times, the financial and the text functions.
//
// Where Calc parts from the spreadsheet convention the row keeps the
// convention and says so: Calc reads logical cells as numbers and refuses
// number texts typed as arguments of SUM and its kin, and it has codes of
// its own (Err:5xx) where other spreadsheets give #VALUE! or #NUM!.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "LateSheetSupport.h"

namespace {

using qeltest::FnRow;

using qeltest::LateCheck;
using qeltest::LateOurs;

// In a range (and through a single-cell reference) only numbers count:
// texts that look like numbers and logical values are skipped, and the
// A forms count a logical value as 1 or 0 and a text as 0. Typed as an
// argument, a number text is a number and a logical value 1 or 0. Every
// function that collects numbers collects them so.
TEST(FunctionOracle, LateSheetRangesCollectNumbersOnly)
{
  const std::vector<FnRow> rows = {
      {"SUM(A5:A14)", "n:12.5"},  // LibreOffice 13.5: it reads the logical cell A7 as 1
      {"SUM(B5:B14)", nullptr},
      {"SUMSQ(B5:B14)", nullptr},
      {"SUMSQ(A5:A14,B5:B6)", "n:114.5"},  // LibreOffice 115.5: the logical cell, as above
      {"PRODUCT(B5:B14)", nullptr},
      {"AVERAGE(A5:A14)", "n:2.0833333333333335"},  // LibreOffice 1.9286: the logical cell, as above
      {"AVERAGE(B5:B14)", nullptr},
      {"AVERAGEA(A5:A14)", nullptr},
      {"MAX(A5:A14)", nullptr},
      {"MAXA(B5:B14)", nullptr},
      {"MIN(B5:B14)", nullptr},
      {"MEDIAN(B5:B14)", nullptr},
      {"MODE(B5:B14,3)", nullptr},
      {"PERCENTILE(B5:B14,0.5)", nullptr},
      {"QUARTILE(B5:B14,1)", nullptr},
      {"SMALL(B5:B14,2)", nullptr},
      {"TRIMMEAN(B5:B14,0.4)", nullptr},
      {"PERCENTRANK(B5:B14,3)", nullptr},
      {"RANK(3,B5:B14)", nullptr},
      {"NPV(0.1,B5:B14)", nullptr},
      {"NPV(0.1,C5:C8)", "n:2.7272727272727271"},  // LibreOffice 3.388: the logical cell C6, as above
      {"NPV(0.1,A5:A8)", "n:0.90909090909090906"},  // LibreOffice 1.658: the text "2" stays out, A7 as above
      {"SUMPRODUCT(B5:B14,D5:D14)", nullptr},
      {"SUMPRODUCT(A5:A14,D5:D14)", "n:1005"},  // LibreOffice 1035: the logical cell, as above
      {"STDEV(B5:B14)", nullptr},
      {"SQRT(VAR(B5:B14))", nullptr},
      {"VAR(B5:B14)", nullptr},
      {"VARP(B5:B14)", nullptr},
      {"STDEVP(B5:B14)", nullptr},
      {"VAR.P(B5:B14)", nullptr},
      {"STDEV.S(B5:B14)", nullptr},
      {"DEVSQ(B5:B14)", nullptr},
      {"AVEDEV(B5:B14)", nullptr},
      {"KURT(B5:B14)", nullptr},
      {"SKEW(B5:B14)", nullptr},
      {"GEOMEAN(B5:B8)", nullptr},
      {"STDEVA(A5:A14)", nullptr},
      {"STDEVPA(A5:A14)", nullptr},
      {"VARA(A5:A14)", nullptr},
      {"VARPA(A5:A14)", nullptr},
      // Through a single-cell reference: a number text and a logical value
      // are skipped.
      {"SUM(A6,A5)", nullptr},
      {"SUM(A7,A5)", "n:1"},  // LibreOffice 2: the logical cell, as above
      {"MAX(A6)", nullptr},
      // Typed as arguments they count (LibreOffice refuses a typed number
      // text with #VALUE!; other spreadsheets take it, as here).
      {"MAX(\"3\",2)", "n:3"},
      {"MIN(\"3\",5)", "n:3"},
      {"SUM(\"3\",2,TRUE)", "n:6"},
      {"MEDIAN(1,\"3\",TRUE)", "n:1"},
      {"AVERAGE(TRUE,3)", nullptr},
      {"STDEV(\"1\",3)", "n:1.4142135623730951"},
      {"VAR(1,\"3\")", "n:2"},
      {"SUMSQ(\"3\",TRUE)", "n:10"},
      // A typed text that is no number is #VALUE!.
      {"SUM(1,\"x\")", nullptr},
      {"MAX(1,\"x\")", nullptr},
      // No number at all.
      {"VARP(C5)", nullptr},
      {"STDEVP(C5)", nullptr},
      {"VAR.P(C5)", nullptr},
      {"STDEV.P(C5)", nullptr},
  };
  LateCheck("late-collect", rows, 14);
}

// A call with fewer or more arguments than its function takes is refused
// when the formula is compiled, with the count the function allows; the
// evaluator never sees it, and nothing a formula says makes it throw.
TEST(FunctionLateSheet, ArgumentCountsAreCheckedWhenCompiled)
{
  const struct {
    const char* Formula;
    int32_t Code;  // 0: compiles; else 4020 too few, 4021 too many
  } cases[] = {
      {"ROUND(1)", 4020},     {"MID(\"abc\",1)", 4020}, {"DATE(2024,1)", 4020},    {"NOT()", 4020},
      {"ISBLANK()", 4020},    {"ROUND(1,2,3)", 4021},   {"ABS(1,2)", 4021},        {"1+ABS(1,2)", 4021},
      {"IF(1)", 4020},        {"LEFT()", 4020},         {"SUM(ROUND(1),2)", 4020}, {"PI(1)", 4021},
      {"ROUND(1,)", 0},       {"PI()", 0},              {"IF(1,2)", 0},            {"MID(\"abc\",1,2)", 0},
      {"SUM(1,ABS(-2))", 0},
  };
  for (const auto& c : cases) {
    TXLSErrorManager errors;
    TXc12Manager manager(&errors);
    PXLSPtgs code;
    int32_t size = 0;
    const bool ok = XLSEncodeFormula(&manager, U16(c.Formula), code, size, true);
    if (c.Code == 0) {
      EXPECT_TRUE(ok) << c.Formula;
      EXPECT_EQ(errors.GetErrorCount(), 0) << c.Formula;
      continue;
    }
    EXPECT_FALSE(ok) << c.Formula;
    EXPECT_EQ(code, nullptr) << c.Formula << ": no code for a call its function cannot take";
    ASSERT_GE(errors.GetText().Count(), 1) << c.Formula;
    EXPECT_EQ(errors.GetText().GetTag(0), c.Code) << c.Formula;
  }
}

// The text a formula or a cell holds reads as a number or a date wherever
// a number is wanted, by one conversion: numbers with thousands
// separators, a currency sign or a percent sign, ISO and locale dates,
// dates with a month name, times.
TEST(FunctionOracle, LateSheetTextBecomesNumberOrDate)
{
  const std::vector<FnRow> rows = {
      {"\"2024-01-15\"+0", nullptr},
      {"\"50%\"+0", nullptr},
      {"\"$12\"+0", nullptr},
      {"\"1,000\"+0", nullptr},
      {"\" 12 \"+0", nullptr},
      {"\"1e3\"+0", nullptr},
      {"\"12:30\"*24", nullptr},
      {"\"-$1,234.5\"+0", nullptr},
      {"\"abc\"+0", nullptr},
      {"\"1,00\"+0", nullptr},
      {"VALUE(\"$1,000\")", nullptr},
      {"VALUE(\"2024-01-15\")", nullptr},
      {"VALUE(\"12.5%\")", nullptr},
      {"VALUE(\"15-Jan-2024\")", nullptr},
      {"DATEVALUE(\"15-Jan-2024\")", nullptr},
      {"DATEVALUE(\"2024-01-15\")", nullptr},
      {"DATEVALUE(\"January 15, 2024\")", nullptr},
      {"DATEVALUE(E9)", nullptr},
      {"YEAR(\"2024-01-31\")", nullptr},
      {"DAYS360(\"2024-01-31\",\"2024-03-31\")", nullptr},
      {"EOMONTH(\"2024-01-31\",1)", nullptr},
      {"YEARFRAC(\"2024-01-31\",\"2024-07-31\")", nullptr},
      {"DAYS360(E6,E7)", nullptr},
      {"EOMONTH(E6,0)", nullptr},
      {"MONTH(E9)", nullptr},
      {"E6+0", nullptr},
      {"E10*2", nullptr},
      {"E11+1", nullptr},
      {"ROUND(\"2.5\",0)", nullptr},
      {"MOD(\"7\",\"2\")", nullptr},
      {"IF(\"1\",1,2)", "n:1"},  // LibreOffice Err:502: a text that reads as a number is a number here too
  };
  LateCheck("late-coerce", rows, 1);
}

// Criteria: "<>" matches every cell that is not empty, "=" and "" the
// empty ones; a criterion built from a number compares numbers as
// numbers; RANK skips texts; SUMPRODUCT multiplies plain numbers.
TEST(FunctionOracle, LateSheetCriteria)
{
  const std::vector<FnRow> rows = {
      {"SUMIF(A5:A14,\"<>\",D5:D14)", nullptr},
      {"SUMIF(A5:A14,\"=\",D5:D14)", nullptr},
      {"SUMIF(A5:A14,\"\",D5:D14)", nullptr},
      {"SUMIF(C5:C14,\"<>\",D5:D14)", nullptr},
      {"SUMIF(A5:A14,\"<>\"&A5,D5:D14)", "n:540"},  // LibreOffice 510: it takes the logical cell A7 for 1
      {"SUMIF(A5:A14,\"<>\"&A14,D5:D14)", nullptr},
      {"SUMIF(A5:A14,\">\"&A9,D5:D14)", nullptr},
      {"SUMIF(A5:A14,A5,D5:D14)", "n:10"},       // LibreOffice 40: as above
      {"SUMIF(A5:A14,\">0\",D5:D14)", "n:250"},  // LibreOffice 280: as above
      {"SUMIF(B5:B14,\">0\",D5:D14)", nullptr},
      {"SUMIF(B5:B14,\"<>\"&B5,D5:D14)", nullptr},
      {"SUMIF(A5:A14,\"<>abc\",D5:D14)", nullptr},
      {"SUMIF(E5:E14,\"x~*y~?\",D5:D14)", nullptr},
      {"SUMIF(E5:E14,\"x?y\",D5:D14)", nullptr},
      {"SUMIF(B5:B14,\">=2\")", nullptr},
      {"RANK(5,A5:A14)", nullptr},
      {"RANK(2,B5:B14,1)", nullptr},
      {"SUMPRODUCT(3,4)", nullptr},
      {"SUMPRODUCT(3)", nullptr},
  };
  LateCheck("late-criteria", rows, 3);
}

// SUMPRODUCT reads its arguments as arrays: a comparison, arithmetic or
// a sign over a range gives a value per cell (a logical value counting as
// 1 or 0 in arithmetic), and the arrays multiply position by position.
TEST(FunctionOracle, LateSheetSumProductArrays)
{
  const std::vector<FnRow> rows = {
      {"SUMPRODUCT((A5:A14>0)*D5:D14)", nullptr},
      {"SUMPRODUCT(--(B5:B14>2),D5:D14)", nullptr},
      {"SUMPRODUCT((A5:A14=\"x\")*(D5:D14))", nullptr},
      {"SUMPRODUCT((E5:E14=\"apple\")*(D5:D14))", nullptr},
      {"SUMPRODUCT(D5:D14*2)", nullptr},
      {"SUMPRODUCT(A5:A14*2)", nullptr},
      {"SUMPRODUCT(-D5:D14)", nullptr},
      {"SUMPRODUCT((D5:D14>30)*(D5:D14<80),D5:D14)", nullptr},
      {"SUMPRODUCT((D5:D14-5)*(B5:B14<>\"\"))", nullptr},
      // LibreOffice 270: it cuts both to the shorter; spreadsheets fill the
      // place the shorter lacks with #N/A, and SUMPRODUCT reads every place.
      {"SUMPRODUCT((A5:A14>0)*D5:D13)", "e:#N/A"},
      // LibreOffice 5: it counts TRUE as 1 here too; spreadsheets count
      // only numbers in SUMPRODUCT, hence "--(r>50)".
      {"SUMPRODUCT(D5:D14>50)", "n:0"},
      {"SUMPRODUCT(--(D5:D14>50))", nullptr},
      {"SUMPRODUCT((C5:C14=TRUE)*D5:D14)", nullptr},
      // LibreOffice 10: it holds the logical cell C6 as the number 1; a
      // logical value stands above every text.
      {"SUMPRODUCT((C5:C8>\"a\")*D5:D8)", "n:30"},
      {"SUMPRODUCT(--(A5:A14>0),D5:D13)", nullptr},
      {"SUMPRODUCT((C5:C14=3)*D5:D14)", nullptr},
      {"SUMPRODUCT(D5:D14/A5:A14)", nullptr},
      {"SUMPRODUCT((D5:D14>50)*1)", nullptr},
      {"SUMPRODUCT(D5:D14%)", nullptr},
      {"SUMPRODUCT(D5:D14*D5:D14)", nullptr},
      {"SUMPRODUCT(D5:D14^2,B5:B14)", nullptr},
      {"SUMPRODUCT((A20:A30=0)*1)", nullptr},
      {"SUMPRODUCT(D5:D14*D5)", nullptr},
      {"SUMPRODUCT(D5:D14*D5:D5)", nullptr},
      {"SUMPRODUCT(A5:B6*2)", nullptr},
      {"SUMPRODUCT((A5:B14>1)*(D5:E14<>0))", "n:14"},  // LibreOffice 13: it reads the logical cell A7 as 1
      {"SUMPRODUCT(D5:D14*2,D5:D13)", nullptr},
      {"SUMPRODUCT(SUMPRODUCT(D5:D14*2)*D5:D6)", nullptr},
      {"SUMPRODUCT(D5:D14*2)+SUM(D5:D6)", nullptr},
      {"SUMPRODUCT((B5:B14>2)+(D5:D14>50))", nullptr},
      {"SUMPRODUCT(((B5:B14>2)+(D5:D14>50))*1)", nullptr},
      {"SUMPRODUCT(3,4)", nullptr},
      {"SUMPRODUCT(D5>5)", nullptr},
      {"SUM((A5:A14>0)*D5:D14)", nullptr},
  };
  LateCheck("late-sumproduct", rows, 4);
}

// A function name no table holds is #NAME?, as is a bare name nothing
// resolves: a typo must not look like a lookup that found nothing.
TEST(FunctionOracle, LateSheetUnknownNames)
{
  const std::vector<FnRow> rows = {
      {"SUMM(A5:A14)", nullptr},
      {"FOO(1)+1", nullptr},
      {"ISNA(FOO(1))", nullptr},
      {"ISERROR(FOO())", nullptr},
  };
  LateCheck("late-names", rows, 0);
}

// Invalid arguments give an error, never a number.
TEST(FunctionOracle, LateSheetInvalidArgumentsGiveErrors)
{
  const std::vector<FnRow> rows = {
      {"LOG(8,0)", nullptr},
      {"LOG(8,1)", nullptr},
      {"LOG(8,-2)", nullptr},
      {"WEEKDAY(E5,4)", nullptr},
      {"WEEKDAY(E5,0)", nullptr},
      {"YEARFRAC(E5,E7,5)", nullptr},
      {"YEARFRAC(E5,E7,-1)", nullptr},
      {"IPMT(0.05,0,10,1000)", nullptr},
      {"IPMT(0.05,11,10,1000)", nullptr},
      {"PPMT(0.05,0,10,1000)", nullptr},
      {"OR(A11)", nullptr},
      {"AND(A11)", nullptr},
      {"OR(A8)", nullptr},
      {"OR(C12:C12)", nullptr},
      {"OR(C5:C6)", nullptr},
      {"AND(C11,C5)", nullptr},
  };
  LateCheck("late-invalid", rows, 0);
}

// Rounding rounds the decimal the user typed, not the binary neighbour
// below it; a number of digits is truncated toward zero.
TEST(FunctionOracle, LateSheetRounding)
{
  const std::vector<FnRow> rows = {
      {"ROUND(2.675,2)", nullptr},
      {"ROUND(-2.675,2)", nullptr},
      {"ROUND(1.005,2)", nullptr},
      {"ROUND(0.285,2)", nullptr},
      {"ROUND(1234.5678,0.9)", nullptr},
      {"ROUND(1234.5678,-1.5)", nullptr},
      {"ROUND(2.5,0)", nullptr},
      {"ROUNDUP(1.2345,2.7)", nullptr},
      {"ROUNDDOWN(1.2399,2.7)", nullptr},
      {"FIXED(2.675,2)", nullptr},
      {"FIXED(1.005,2)", "s:1.01"},  // LibreOffice 1.00: its FIXED rounds the binary number below 1.005
      {"FIXED(1234.5678,0.9)", nullptr},
      {"DOLLAR(2.675,2)", nullptr},
      {"INT(-2.5)", "n:-2"},      // kept: INT truncates toward zero here
      {"MOD(-7,2)", "n:-1"},      // kept: MOD takes the sign of the number here
  };
  LateCheck("late-round", rows, 3);
}

// Dates and times.
TEST(FunctionOracle, LateSheetDatesAndTimes)
{
  const std::vector<FnRow> rows = {
      {"WEEKDAY(E5,11)", nullptr},
      {"WEEKDAY(E5,12)", nullptr},
      {"WEEKDAY(E5,13)", nullptr},
      {"WEEKDAY(E5,14)", nullptr},
      {"WEEKDAY(E5,15)", nullptr},
      {"WEEKDAY(E5,16)", nullptr},
      {"WEEKDAY(E5,17)", nullptr},
      {"WEEKDAY(E5,2)", nullptr},
      {"TIME(24,0,0)*1", nullptr},
      {"TIME(25,0,0)*1", nullptr},
      {"TIME(49,30,0)*1", nullptr},
      {"TIME(0,1500,0)*1", nullptr},
      {"SECOND(0.1234567)", nullptr},
      {"MINUTE(0.1234567)", nullptr},
      {"HOUR(0.99999999)", nullptr},
      {"SECOND(0.99999999)", nullptr},
      {"SECOND(E8)", nullptr},
      {"SECOND(\"12:30:59.6\")", nullptr},
      {"DATEVALUE(\"1/1/30\")", nullptr},
      {"DATEVALUE(\"1/1/29\")", nullptr},
      {"YEAR(\"12/31/99\")", nullptr},
      {"YEAR(\"1/1/00\")", nullptr},
  };
  LateCheck("late-dates", rows, 0);
}

// The financial functions.
TEST(FunctionOracle, LateSheetFinancial)
{
  const std::vector<FnRow> rows = {
      {"RATE(360,-1073.64,200000)", nullptr, 1e-7},
      {"NPER(0.01,-100.5,5000)", nullptr, 1e-9},
      {"PMT(0.05,10.5,1000)", nullptr},
      {"PV(0.05,10.5,-100)", nullptr},
      {"FV(0.05,10.5,-100)", nullptr},
      {"RATE(10,-100,800,0,0,0.1)", nullptr, 1e-7},
      {"RATE(10,-100,800,0,0,-0.5)", "n:0.042774978035111461"},  // LibreOffice Err:523: its iteration from -0.5 fails
      {"VDB(2400,300,10,6,10)", nullptr},
      {"VDB(2400,300,10,0,1)", nullptr},
      {"VDB(2400,300,10,0,10)", nullptr},
      {"VDB(2400,300,10,2.5,7.5)", nullptr},
      {"VDB(2400,300,10,6,10,1.5,TRUE)", nullptr},
      {"PMT(1E-10,12,1200)", nullptr, 1e-12},
      {"PMT(0,12,1200)", nullptr},
      {"XIRR(A15:A17,E15:E17)", nullptr, 1e-7},
      {"XIRR(A15:A17,E15:E17,0.5)", nullptr, 1e-7},
      {"XIRR(A15:A17,E15:E17,-0.5)", nullptr, 1e-7},
      {"XIRR(D5:D7,E15:E17)", nullptr},
      {"XNPV(0.1,A15:A17,E15:E17)", nullptr},
  };
  LateCheck("late-finance", rows, 1);
}

// The text functions.
TEST(FunctionOracle, LateSheetText)
{
  const std::vector<FnRow> rows = {
      {"LOWER(\"ÄBCÉ\")", nullptr},
      {"UPPER(\"äbcé\")", nullptr},
      {"SEARCH(\"?\",\"abcd\",3)", nullptr},
      {"SEARCH(\"b*d\",\"abcd\")", nullptr},
      {"SEARCH(\"~*\",\"a*b\")", nullptr},
      {"MATCH(\"a*\",E5:E14,0)", nullptr},
      {"MATCH(\"x~*y~?\",E5:E14,0)", nullptr},
      {"VLOOKUP(\"x~*y~?\",E5:E14,1,FALSE)", nullptr},
      {"VLOOKUP(\"x?y\",E5:E14,1,FALSE)", nullptr},
      {"TEXT(0.5,\"# ?/?\")", nullptr},
      {"TEXT(\"abc\",\"0.00\")", nullptr},
      {"TEXT(0.000123,\"0.00E+0\")", nullptr},
      {"TEXT(12345,\"0.0E+00\")", nullptr},
      {"ROMAN(499,0)", nullptr},
      {"ROMAN(499,1)", nullptr},
      {"ROMAN(499,2)", nullptr},
      {"ROMAN(499,3)", nullptr},
      {"ROMAN(499,4)", nullptr},
  };
  LateCheck("late-text", rows, 0);
}

// Arrays over whole columns cost what the used cells cost: the places
// past them share one value. Operators around the call keep to single
// values; functions of values inside its arguments are taken element by
// element.
TEST(FunctionLateSheet, SumProductArraysOverWholeColumns)
{
  // 65,536 rows. A holds 12 cells, one of them 0; B 9 cells.
  EXPECT_EQ(LateOurs("SUMPRODUCT((A:A=0)*1)"), "n:65525");
  EXPECT_EQ(LateOurs("SUMPRODUCT((A:B=0)*1)"), "n:131052");
  // Each blank of A gives D+1: 1 where D is blank, 41 in row 8; and 81 in
  // row 12, where A is 0.
  EXPECT_EQ(LateOurs("SUMPRODUCT((A:A=0)*1,D:D+1)"), "n:65645");
  EXPECT_EQ(LateOurs("SUMPRODUCT(1/(D:D))"), "e:#DIV/0!");
  EXPECT_EQ(LateOurs("SUMPRODUCT(C:C*0)"), "e:#VALUE!");  // C5 "x" comes before C9 #DIV/0!
  EXPECT_EQ(LateOurs("SUMPRODUCT(C9:C30*0)"), "e:#DIV/0!");
  EXPECT_EQ(LateOurs("SUMPRODUCT(B:B+1)"), "e:#VALUE!");
  EXPECT_EQ(LateOurs("SUMPRODUCT(ABS(D5:D14)*2)"), "n:1100");
  EXPECT_EQ(LateOurs("SUMPRODUCT(ABS(D:D)*2)"), "n:1100");
  EXPECT_EQ(LateOurs("SUMPRODUCT(--ISBLANK(D:D))"), "n:65526");
  EXPECT_EQ(LateOurs("SUMPRODUCT(D5:D14*2)+D5:D14*2"), "e:#VALUE!");
  EXPECT_EQ(LateOurs("SUMPRODUCT(IF(1,D5:D14*2))"), "n:1100");
}

// No formula makes the evaluator throw.
TEST(FunctionLateSheet, NothingThrowsOutOfEvaluate)
{
  // An operator without its operands compiles to no code.
  for (const char* f : {"SUMPRODUCT(-)", "SUMPRODUCT(A:A*)", "SUM(1*)", "SUM(*1)", "1+*2", "SUM(1,*2)", "(1+)*2",
                        "SUM(1 *)", "IF(1>,2)"})
    EXPECT_EQ(LateOurs(f), "not compiled") << f;
  for (const char* f : {"ROUND(1)", "MID(\"abc\",1)", "DATE(2024,1)", "NOT()", "ISBLANK()", "ROUND(1,2,3)",
                        "ABS(1,2)", "SUM(,)", "IF(,,)", "CHOOSE(1,)", "NOT(,)",
                        "SUMPRODUCT((A1:XFD65536>0)*A:A)", "SUMPRODUCT(-(-(-A5:A14)))", "SUMPRODUCT(A5:A14%%*(1>A5:A14))"})
    EXPECT_NO_THROW(LateOurs(f)) << f;
  // A sheet's own name is not resolved: #NAME?, also inside an expression.
  EXPECT_EQ(LateOurs("Sheet1!Total"), "e:#NAME?");
  EXPECT_EQ(LateOurs("1+Sheet1!Total"), "e:#NAME?");
  EXPECT_EQ(LateOurs("IFERROR(Sheet1!Total,7)"), "n:7");
  // A blank argument, spaces or not, is the missing argument in its place.
  const struct {
    const char* Formula;
    const char* Result;
  } blanks[] = {
      {"SUM(1, ,2)", "n:3"},      {"1+SUM(1, ,2)", "n:4"},    {"SUM( ,2)", "n:2"},     {"SUM(1, )", "n:1"},
      {"MAX(5,  ,2)*2", "n:10"},  {"1+F(1, ,2)", "e:#NAME?"}, {"F( ,1)", "e:#NAME?"}, {"F(1, )", "e:#NAME?"},
      {"ROUND(2.5, )", "n:3"},    {"SUM(,2)", "n:2"},         {"1+SUM(,2,)", "n:3"},   {"IF(,1,2)", "n:2"},
      {"CHOOSE(2,,5)", "n:5"},    {"CHOOSE(2, ,5)", "n:5"},   {"F(,1)", "e:#NAME?"},   {"IF(TRUE, ,1)", "n:0"},
      {"MID(\"abc\", ,2)", "e:#VALUE!"},
  };
  for (const auto& b : blanks) {
    std::string ours;
    EXPECT_NO_THROW(ours = LateOurs(b.Formula)) << b.Formula;
    EXPECT_EQ(ours, b.Result) << b.Formula;
  }
}

}  // namespace
