// The math and logic families against LibreOffice Calc over the shared
// table, their worked examples, and hostile arguments.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "FunctionOracleSupport.h"
#include "QEL/formula/QELFormulaTypes.h"

namespace {

using qeltest::FnRow;

// Rows with a Kept value are this engine's own results that stored fields
// and report formulas rely on; the comment says what LibreOffice gives.
const std::vector<FnRow> kMathRows = {
    {"SIN(1)", nullptr},
    {"COS(A3)", nullptr},
    {"TAN(0.5)", nullptr},
    {"ATAN(A10)", nullptr},
    {"ASIN(0.5)", nullptr},
    {"ACOS(-0.25)", nullptr},
    {"ASIN(2)", nullptr},
    {"SINH(2)", nullptr},
    {"COSH(-1.5)", nullptr},
    {"TANH(0.3)", nullptr},
    {"ASINH(3)", nullptr},
    {"ACOSH(4)", nullptr},
    {"ACOSH(0.5)", nullptr},
    {"ATANH(0.5)", nullptr},
    {"ATAN2(1,1)", nullptr},
    {"ATAN2(-1,0)", nullptr},
    {"ATAN2(0,-2)", nullptr},
    {"PI()", nullptr},
    {"SQRT(A13)", nullptr},
    {"SQRT(-1)", nullptr},
    {"EXP(1)", nullptr},
    {"EXP(1000)", nullptr},
    {"LN(A14)", nullptr},
    {"LN(0)", nullptr},
    {"LOG10(1000)", nullptr},
    {"LOG10(-5)", nullptr},
    {"LOG(8,2)", nullptr},
    {"LOG(100)", nullptr},
    {"LOG(8,1)", nullptr},
    {"ABS(A11)", nullptr},
    {"INT(3.7)", nullptr},
    {"INT(A11)", "n:-2"},  // LibreOffice -3
    {"INT(-1.5)", "n:-1"},  // LibreOffice -2
    {"SIGN(A11)", nullptr},
    {"SIGN(0)", nullptr},
    {"POWER(2,10)", nullptr},
    {"POWER(A4,0.5)", nullptr},
    {"POWER(-8,1/3)", nullptr},
    {"POWER(-32,0.2)", nullptr},
    {"POWER(-4,0.5)", nullptr},
    {"POWER(0,-1)", nullptr},
    {"RADIANS(180)", nullptr},
    {"DEGREES(PI()/3)", nullptr},
    {"MOD(7,3)", nullptr},
    {"MOD(7,-3)", "n:1"},  // LibreOffice -2
    {"MOD(-7,3)", "n:-1"},  // LibreOffice 2
    {"MOD(7.5,2)", nullptr},
    {"MOD(7,0)", nullptr},
    {"QUOTIENT(7,2)", nullptr},
    {"QUOTIENT(-7,2)", nullptr},
    {"QUOTIENT(7,0)", "e:#NUM!"},  // LibreOffice #DIV/0!
    {"EVEN(3)", nullptr},
    {"EVEN(-1.5)", nullptr},
    {"EVEN(0)", nullptr},
    {"EVEN(3000000000.5)", nullptr},
    {"ODD(3)", nullptr},
    {"ODD(-2)", nullptr},
    {"ODD(0)", nullptr},
    {"ODD(2.5)", nullptr},
    {"ODD(-3000000000.5)", nullptr},
    {"ROUND(2.5,0)", nullptr},
    {"ROUND(-2.5,0)", nullptr},
    {"ROUND(2.4,0)", nullptr},
    {"ROUND(-2.6,0)", nullptr},
    {"ROUND(2.35,1)", nullptr},
    {"ROUND(1234.5,-1)", nullptr},
    {"ROUND(D17,2)", nullptr},
    {"ROUND(D18,-2)", nullptr},
    {"ROUND(2.25,1)", nullptr},
    {"ROUND(2.5,0.3)", nullptr},
    {"ROUND(1,21)", "e:#VALUE!"},  // LibreOffice 1
    {"ROUNDUP(-1.21,1)", nullptr},
    {"ROUNDUP(1234,-2)", nullptr},
    {"ROUNDUP(1.000000001,8)", nullptr},
    {"ROUNDUP(3.2,0)", nullptr},
    {"ROUNDUP(0.3,1)", nullptr},
    {"ROUNDUP(5,-400)", nullptr},
    {"ROUNDUP(3000000000.5,0)", nullptr},
    {"ROUNDDOWN(-1.29,1)", nullptr},
    {"ROUNDDOWN(0.29,2)", nullptr},
    {"ROUNDDOWN(D17,-2)", nullptr},
    {"TRUNC(5.5,16)", nullptr},
    {"TRUNC(-8.9)", nullptr},
    {"TRUNC(D17,1)", nullptr},
    {"TRUNC(0.29,2)", nullptr},
    {"CEILING(2.05,1)", nullptr},
    {"CEILING(2.2,1)", nullptr},
    {"CEILING(4.05,1)", nullptr},
    {"CEILING(0.3,0.1)", nullptr},
    {"CEILING(-2.5,1)", nullptr},
    {"CEILING(-2.5,-1)", nullptr},
    {"CEILING(2.5,-1)", nullptr},
    {"CEILING(2.5,0)", nullptr},
    {"CEILING(D17,0.05)", nullptr},
    {"FLOOR(2.95,1)", nullptr},
    {"FLOOR(2.8,1)", nullptr},
    {"FLOOR(-2.5,1)", nullptr},
    {"FLOOR(-2.5,-1)", nullptr},
    {"FLOOR(2.5,-1)", nullptr},
    {"FLOOR(2.5,0)", "e:#DIV/0!"},  // LibreOffice #NUM!
    {"FLOOR(0.7,0.1)", nullptr},
    {"CEILING.PRECISE(-2.5,1)", nullptr},
    {"CEILING.PRECISE(2.5,-2)", nullptr},
    {"CEILING.PRECISE(5,0)", nullptr},
    {"CEILING.PRECISE(4.3)", nullptr},
    {"ISO.CEILING(-4.3,2)", nullptr},
    {"FLOOR.PRECISE(2.5)", nullptr},
    {"FLOOR.PRECISE(-2.5,2)", nullptr},
    {"FLOOR.PRECISE(7,0)", nullptr},
    {"SUM(A1:A10)", nullptr},
    {"SUM(A1:D20)", nullptr},
    {"SUM(1,2,3)", nullptr},
    {"SUM(A1,A2,5)", nullptr},
    {"SUM(C1:C5)", nullptr},
    {"SUM(A1:B16)", nullptr},
    {"SUM(B17)", nullptr},
    {"SUM(A1:A3,B1:B3)*2", nullptr},
    {"PRODUCT(A1:A5)", nullptr},
    {"PRODUCT(2,3,4)", nullptr},
    {"PRODUCT(A1:A5,D1)", nullptr},
    {"PRODUCT(C1:C3)", "n:0"},  // LibreOffice 1
    {"PRODUCT(B11:B16)", nullptr},
    {"SUMSQ(1,2,3)", nullptr},
    {"SUMSQ(A1:A10)", nullptr},
    {"SUMSQ(C1)", "e:#N/A"},  // LibreOffice 0
    {"SUMX2MY2(A1:A5,B1:B5)", nullptr},
    {"SUMX2PY2(A1:A5,B1:B5)", nullptr},
    {"SUMXMY2(A1:A10,B1:B10)", nullptr},
    {"SUMXMY2(A1:A10,D11:D20)", nullptr},
    {"SUMX2MY2(A1,A2)", "e:#DIV/0!"},  // LibreOffice 0
    {"SUMX2PY2(A1:A5,B1:B4)", "e:#N/A"},  // LibreOffice #VALUE!
};

// A null second field leaves LibreOffice's answer as the judge, and a filled one pins the result
// of this engine. ERROR.TYPE(SQRT(-1)) is pinned to n:6 because SQRT of a negative number is #NUM!
// here, and that error has code 6. The rows also fix how errors travel: AND(TRUE,1/0,FALSE) ends
// as #DIV/0!, although the FALSE alone would settle the answer, while IFERROR and the IS functions
// take an error as an ordinary argument.
const std::vector<FnRow> kLogicRows = {
    {"IF(TRUE,1)", nullptr},
    {"IF(FALSE,1)", nullptr},
    {"IF(A1>0,\"pos\",\"neg\")", nullptr},
    {"IF(A11>0,\"pos\",\"neg\")", nullptr},
    {"IF(1/0,1,2)", nullptr},
    {"IF(B16,1,2)", nullptr},
    {"IF(\"x\",1,2)", nullptr},
    {"IF(0,1)", nullptr},
    {"IF(A1,C1,D1)", nullptr},
    {"IF(A15,C1,D1)", nullptr},
    {"AND(TRUE,FALSE)", nullptr},
    {"AND(TRUE,1,2)", nullptr},
    {"AND(A1:A10)", nullptr},
    {"AND(A1:A15)", nullptr},
    {"AND(TRUE,1/0,FALSE)", nullptr},
    {"AND(B14,B14)", nullptr},
    {"AND(C1:C3,TRUE)", nullptr},
    {"OR(FALSE,FALSE)", nullptr},
    {"OR(A15,B15)", nullptr},
    {"OR(A1:A20)", nullptr},
    {"OR(D19:D19,FALSE)", nullptr},
    {"OR(1/0,TRUE)", nullptr},
    {"NOT(1)", nullptr},
    {"NOT(A15)", nullptr},
    {"NOT(1/0)", nullptr},
    {"NOT(\"TRUE\")", nullptr},
    {"TRUE", nullptr},
    {"FALSE", nullptr},
    {"NA()", nullptr},
    {"ISNA(NA())", nullptr},
    {"ISNA(1/0)", nullptr},
    {"ISNA(A1)", nullptr},
    {"ISERROR(1/0)", nullptr},
    {"ISERROR(B16)", nullptr},
    {"ISERROR(1)", nullptr},
    {"ISERR(1/0)", nullptr},
    {"ISERR(NA())", "b:TRUE"},  // LibreOffice FALSE
    {"ISERR(A1)", nullptr},
    {"ISTEXT(C1)", nullptr},
    {"ISTEXT(A1)", nullptr},
    {"ISTEXT(\"x\")", nullptr},
    {"ISNUMBER(A1)", nullptr},
    {"ISNUMBER(C15)", nullptr},
    {"ISNUMBER(B17)", nullptr},
    {"ISLOGICAL(B14)", "b:TRUE"},  // LibreOffice FALSE: its cells hold no logical kind
    {"ISLOGICAL(1)", nullptr},
    {"ISNONTEXT(A1)", nullptr},
    {"ISNONTEXT(C1)", nullptr},
    {"ISNONTEXT(B17)", nullptr},
    {"ISREF(A1)", nullptr},
    {"ISREF(A1:B2)", nullptr},
    {"ISREF(1)", nullptr},
    {"ISBLANK(B17)", nullptr},
    {"ISBLANK(A1)", nullptr},
    {"ISBLANK(C9)", nullptr},
    {"ISBLANK(\"\")", nullptr},
    {"N(5)", nullptr},
    {"N(A3)", nullptr},
    {"N(\"7\")", nullptr},
    {"N(TRUE)", nullptr},
    {"ERROR.TYPE(NA())", nullptr},
    {"ERROR.TYPE(1/0)", nullptr},
    {"ERROR.TYPE(B16)", nullptr},
    {"ERROR.TYPE(SQRT(-1))", "n:6"},  // LibreOffice #N/A: its own error code
    {"ERROR.TYPE(1)", nullptr},
    {"TYPE(1)", nullptr},
    {"TYPE(\"x\")", nullptr},
    {"TYPE(TRUE)", "n:4"},  // LibreOffice 1: logical values are numbers there
    {"TYPE(NA())", nullptr},
    {"TYPE(C1)", nullptr},
    {"INFO(\"pig\")", "s:Oink!"},  // LibreOffice #NUM!
    {"INFO(\"PiG\")", "s:Oink!"},  // LibreOffice #NUM!
    {"INFO(\"osversion\")", "e:#N/A"},  // LibreOffice the system's version
    {"IFERROR(1/0,5)", nullptr},
    {"IFERROR(A2,5)", nullptr},
    {"IFERROR(B16,\"bad\")", nullptr},
    {"IFERROR(NA(),C2)", nullptr},
};

// A context over the table's store, for the in-process tables.
std::string MlOurs(const std::string& AText)
{
  // The manager is given the address of this object, so it is declared first and, as locals go in
  // reverse order, destroyed last.
  TXLSErrorManager errors;
  TXc12Manager manager(&errors);
  // Cell references in the formula read the shared table through this store, so it has to be set
  // before evaluation. A new manager for each call keeps one formula from leaving state behind for
  // the next.
  manager.SetCells(qeltest::FnStore());
  // The result comes back as tagged text, a kind letter and a colon before the value, which lets
  // the callers compare kind and value in a single string comparison.
  return qeltest::FnOursIn(manager, U16(AText));
}

}  // namespace

// Some kept results stand in two places. MOD(-7,3) is n:-1 here and again in WorkedExamples: the
// quotient is cut toward zero to -2, and -7 - 3*(-2) = -1, where rounding down to -3 would give
// LibreOffice's 2. INT(-1.5) follows the same rule. A deliberate change of such a result has to
// touch both tables.
TEST(FunctionOracle, MathMatchesLibreOffice) { qeltest::FnCheckAgainstLibreOffice("math", kMathRows, 11); }

// The suite name FunctionOracle sets the comparisons with LibreOffice apart from the
// FunctionMathLogic tests below, which compute only our side, so a gtest filter can run either
// group alone.
TEST(FunctionOracle, LogicMatchesLibreOffice) { qeltest::FnCheckAgainstLibreOffice("logic", kLogicRows, 7); }

// The worked examples of both families, without an outside judge.
TEST(FunctionMathLogic, WorkedExamples)
{
  // Numbers are compared as text, with no tolerance, so Expected spells out up to 17 significant
  // digits. ROUND(2.25,1) is the double nearest to 2.3, which prints as 2.2999999999999998, while
  // -1.3 comes out short because its 17 digits end in zeros. A result off by the last bit would
  // print differently and fail.
  const struct {
    const char* Formula;
    // The letter before the colon is the kind: n for a number, s for a string, b for a logical
    // value and e for an error name. IF(FALSE,1) must therefore give b:FALSE, and n:0 would not
    // pass for it.
    const char* Expected;
  } cases[] = {
      {"ROUND(2.5,0)", "n:3"},
      {"ROUND(2.4,0)", "n:2"},
      {"ROUND(-2.6,0)", "n:-3"},
      {"ROUND(2.25,1)", "n:2.2999999999999998"},
      {"ROUND(2.35,1)", "n:2.3999999999999999"},
      {"ROUND(1234.5,-1)", "n:1230"},
      {"ROUND(1,21)", "e:#VALUE!"},
      {"ROUNDUP(-1.21,1)", "n:-1.3"},
      {"ROUNDUP(1234,-2)", "n:1300"},
      {"ROUNDDOWN(-1.29,1)", "n:-1.2"},
      {"TRUNC(5.5,16)", "n:5.5"},
      {"ROUNDUP(1.000000001,8)", "n:1.0000000099999999"},
      {"MOD(-7,3)", "n:-1"},
      {"MOD(7,0)", "e:#DIV/0!"},
      {"QUOTIENT(7,0)", "e:#NUM!"},
      {"INT(-1.5)", "n:-1"},
      {"EVEN(-1.5)", "n:-2"},
      {"EVEN(3)", "n:4"},
      {"ODD(3)", "n:3"},
      {"ODD(-2)", "n:-3"},
      {"ODD(2)", "n:3"},
      {"ODD(0)", "n:1"},
      // the next odd number away from zero (the halving rule gave 5)
      {"ODD(2.5)", "n:3"},
      {"ODD(-2.5)", "n:-3"},
      {"POWER(-8,1/3)", "n:-2"},
      {"POWER(-8,0.5)", "e:#NUM!"},
      {"CEILING.PRECISE(5,0)", "n:0"},
      {"CEILING(4.05,1)", "n:5"},
      {"CEILING(2.05,1)", "n:3"},
      {"FLOOR(2.95,1)", "n:2"},
      {"SUMSQ(\"abc\")", "e:#VALUE!"},
      {"SUMX2MY2(A1,A2)", "e:#DIV/0!"},
      {"SUMX2MY2(A1:A2,1)", "e:#N/A"},
      {"PRODUCT(C1)", "n:0"},
      {"SUM(TRUE,\"3\")", "n:4"},
      {"SUM(\"x\")", "e:#VALUE!"},
      {"SUM(A1:B20)", "e:#DIV/0!"},
      {"LOG(100,10)", "n:2"},
      {"IF(TRUE,1)", "n:1"},
      {"IF(FALSE,1)", "b:FALSE"},
      {"IF(NA(),1,2)", "e:#N/A"},
      {"AND(TRUE,FALSE)", "b:FALSE"},
      {"OR(FALSE,FALSE)", "b:FALSE"},
      {"AND(TRUE,1/0,FALSE)", "e:#DIV/0!"},
      {"NOT(NA())", "e:#N/A"},
      {"ISERR(NA())", "b:TRUE"},
      {"ISNA(NA())", "b:TRUE"},
      {"ISERROR(1)", "b:FALSE"},
      {"N(TRUE)", "n:1"},
      {"N(5)", "n:5"},
      {"ERROR.TYPE(NA())", "n:7"},
      {"ERROR.TYPE(1/0)", "n:2"},
      {"ERROR.TYPE(1)", "e:#N/A"},
      {"TYPE(1)", "n:1"},
      {"TYPE(TRUE)", "n:4"},
      {"TYPE(NA())", "n:16"},
      {"INFO(\"Pig\")", "s:Oink!"},
      {"INFO(\"directory\")", "e:#N/A"},
      {"INFO(\"\")", "e:#VALUE!"},
      {"IFERROR(1/0,5)", "n:5"},
      // IF hands a reference on as it is
      {"IF(TRUE,A3)+1", "n:4"},
  };
  // EXPECT rather than ASSERT lets the remaining cases run after a failure, and the streamed
  // formula tells which one failed, since the loop shares one source line.
  for (const auto& c : cases) EXPECT_EQ(MlOurs(c.Formula), c.Expected) << c.Formula;
}

// RAND: a per-context generator in [0, 1]; the same seed gives the same
// sequence, and NOW marks the evaluation volatile.
TEST(FunctionMathLogic, RandIsPerContextAndSeeded)
{
  // Each call builds its own manager, so a sequence starts from its seed and not from where an
  // earlier call stopped. No cell store is set, as RAND() reads no cells.
  auto draw = [](uint64_t seed) {
    TXLSErrorManager errors;
    TXc12Manager manager(&errors);
    // The seed has to be in place before the first RAND(), or the early draws would not depend on
    // it.
    manager.SetRandomSeed(seed);
    std::vector<std::string> out;
    // All fifty draws use the same manager, so each one moves its generator on. Rebuilding the
    // manager with the same seed inside the loop would test the first number fifty times.
    for (int i = 0; i < 50; ++i) out.push_back(qeltest::FnOursIn(manager, u"RAND()"));
    return out;
  };
  const auto a = draw(7), b = draw(7), c = draw(8);
  EXPECT_EQ(a, b);
  // The whole sequences are compared, so a chance match at one position does no harm; only fifty
  // equal draws from seeds 7 and 8 would fail.
  EXPECT_NE(a, c);
  for (const std::string& v : a) {
    // This has to stop the test, because the range checks below cannot notice an error result. For
    // e:#NUM! the text after the tag is not a number, strtod returns 0, and 0 lies inside the
    // accepted range. Calling rfind with position 0 makes it a plain prefix test.
    ASSERT_EQ(v.rfind("n:", 0), 0u) << v;
    const double x = std::strtod(v.c_str() + 2, nullptr);
    EXPECT_GE(x, 0.0);
    EXPECT_LE(x, 1.0);
  }
}

// No NaN or infinity leaves a math routine, and huge or odd arguments stay
// bounded.
TEST(FunctionMathLogic, HostileArgumentsGiveErrors)
{
  // The arguments sit at the edges of double and of 32-bit integers. SUMSQ(1E200) needs 1E400,
  // past the largest double of about 1.8E308, and so must be #NUM!; the quotient in
  // FLOOR(1E-308,1E308) is about 1E-616, which underflows to zero and gives n:0. The digit count
  // -2147483648 has no positive counterpart in 32 bits, and 3E9 does not fit them at all.
  const struct {
    // EVEN and ODD hand back 1E300 unchanged. From 2^53 on neighbouring doubles are at least 2
    // apart, so every value there is already an even integer and no odd one can be represented.
    // The long digits in Expected are simply 1E300 at 17 places.
    const char* Formula;
    const char* Expected;
  } cases[] = {
      {"EXP(1E300)", "e:#NUM!"},
      {"SINH(1000)", "e:#NUM!"},
      {"POWER(10,400)", "e:#NUM!"},
      {"SQRT(-4)", "e:#NUM!"},
      {"LN(-1)", "e:#NUM!"},
      {"LOG(0,10)", "e:#NUM!"},
      {"LOG(5,1)", "e:#NUM!"},
      {"ATANH(1)", "e:#NUM!"},
      {"ACOS(2)", "e:#NUM!"},
      {"TAN(1E300)", "n:"},
      {"EVEN(1E300)", "n:1.0000000000000001e+300"},
      {"ODD(-1E300)", "n:-1.0000000000000001e+300"},
      {"ROUNDUP(1E300,2)", "n:1.0000000000000001e+300"},
      {"ROUNDUP(1E308,-300)", "n:"},
      {"ROUNDUP(1,-2147483647)", "n:0"},
      {"TRUNC(1,-2147483648)", "n:0"},
      {"ROUNDUP(1,3E9)", "e:#NUM!"},
      {"ROUND(1E308,-20)", "n:"},
      {"ROUND(1E308,20)", "n:1e+308"},
      {"SUMSQ(1E200)", "e:#NUM!"},
      {"PRODUCT(1E200,1E200)", "e:#NUM!"},
      {"SUM(1E308,1E308)", "e:#NUM!"},
      {"MOD(1E308,1E-308)", "e:#NUM!"},
      {"QUOTIENT(1E308,1E-308)", "e:#NUM!"},
      {"CEILING(1E308,1E-308)", "e:#NUM!"},
      {"FLOOR(1E-308,1E308)", "n:0"},
  };
  for (const auto& c : cases) {
    const std::string ours = MlOurs(c.Formula);
    // "n:" alone: any finite number will do.
    if (std::string(c.Expected) == "n:")
      EXPECT_EQ(ours.rfind("n:", 0), 0u) << c.Formula << " gave " << ours;
    else
      EXPECT_EQ(ours, c.Expected) << c.Formula;
  }
}

// The whole sums of the table, over a store and through a one-cell and an
// area reference, count as the routines promise.
TEST(FunctionMathLogic, StoreUsedRangeBoundsAreaWalks)
{
  // Both sides are computed, so the check does not depend on the sum itself and survives new
  // values in the first twenty rows. A number added to column A below row 20 would break it.
  EXPECT_EQ(MlOurs("SUM(A1:A65536)"), MlOurs("SUM(A1:A20)"));
  EXPECT_EQ(MlOurs("SUM(A:A)"), MlOurs("SUM(A1:A20)"));
  // The area spans 252 columns of 65536 rows, over 16 million cells, and lies to the right of the
  // table's data. A sum that finds no numbers is 0, not an error.
  EXPECT_EQ(MlOurs("SUM(E1:IV65536)"), "n:0");
  // Unlike SUM, SUMSQ answers #N/A when it meets no number at all, the same rule that keeps
  // SUMSQ(C1) at e:#N/A in kMathRows.
  EXPECT_EQ(MlOurs("SUMSQ(E1:E5)"), "e:#N/A");
}

// Every function of the built families has its routine behind both call
// kinds it is routed from; the rows the table lists without a routine
// still give #N/A.
TEST(FunctionMathLogic, FamiliesAreRouted)
{
  // The list is kept by hand, and a function missing from it is not checked here, so a newly built
  // one needs its name added. Order does not matter, as each name is looked up on its own.
  const char16_t* const built[] = {
      u"SIN", u"COS", u"TAN", u"ATAN", u"ASIN", u"ACOS", u"SINH", u"COSH", u"TANH", u"ASINH", u"ACOSH",
      u"ATANH", u"ATAN2", u"PI", u"SQRT", u"EXP", u"LN", u"LOG10", u"LOG", u"ABS", u"INT", u"SIGN", u"POWER",
      u"RADIANS", u"DEGREES", u"MOD", u"QUOTIENT", u"RAND", u"EVEN", u"ODD", u"ROUND", u"ROUNDUP", u"TRUNC",
      u"ROUNDDOWN", u"CEILING", u"FLOOR", u"CEILING.PRECISE", u"ISO.CEILING", u"FLOOR.PRECISE", u"SUM",
      u"PRODUCT", u"SUMSQ", u"SUMX2MY2", u"SUMX2PY2", u"SUMXMY2", u"IF", u"AND", u"OR", u"NOT", u"TRUE",
      u"FALSE", u"NA", u"ISNA", u"ISERROR", u"ISERR", u"ISTEXT", u"ISNUMBER", u"ISLOGICAL", u"ISNONTEXT",
      u"ISREF", u"ISBLANK", u"N", u"ERROR.TYPE", u"TYPE", u"INFO", u"IFERROR", u"LEN", u"LENB", u"MID", u"MIDB",
      u"LEFT", u"LEFTB", u"RIGHT", u"RIGHTB", u"REPT", u"LOWER", u"UPPER", u"PROPER", u"EXACT", u"TRIM",
      u"CHAR", u"CODE", u"CLEAN", u"CONCATENATE", u"REPLACE", u"REPLACEB", u"SUBSTITUTE", u"FIND", u"FINDB",
      u"SEARCH", u"SEARCHB", u"VALUE", u"ROMAN", u"DOLLAR", u"FIXED", u"T", u"HYPERLINK", u"PHONETIC", u"TEXT", u"DATE",
      u"TIME", u"DAY", u"MONTH", u"YEAR", u"HOUR", u"MINUTE", u"SECOND", u"WEEKDAY", u"NOW", u"TODAY",
      u"DATEVALUE", u"TIMEVALUE", u"EOMONTH", u"DAYS360", u"WORKDAY", u"NETWORKDAYS", u"YEARFRAC",
      u"SUMIF", u"SUMPRODUCT", u"CHOOSE", u"VLOOKUP", u"HLOOKUP", u"MATCH", u"ADDRESS", u"ROWS", u"COLUMNS",
      u"AREAS", u"ROW", u"COLUMN", u"OFFSET", u"LOOKUP", u"AGGREGATE", u"AVERAGE", u"AVERAGEA", u"MIN", u"MAX", u"MINA", u"MAXA", u"COUNT", u"COUNTA", u"MEDIAN",
      u"MODE", u"AVEDEV", u"DEVSQ", u"VAR", u"VARA", u"VARP", u"VARPA", u"STDEV", u"STDEVA", u"STDEVP",
      u"STDEVPA", u"GEOMEAN", u"KURT", u"SKEW", u"STANDARDIZE", u"FISHER", u"FISHERINV", u"SUBTOTAL", u"SMALL",
      u"PERCENTILE", u"QUARTILE", u"PERCENTRANK", u"RANK", u"CORREL", u"PEARSON", u"RSQ", u"SLOPE", u"INTERCEPT",
      u"FORECAST", u"STEYX", u"PV", u"FV", u"PMT", u"NPER", u"IPMT", u"PPMT", u"ISPMT", u"NPV", u"IRR",
      u"MIRR", u"SLN", u"SYD", u"DB", u"DDB", u"VDB", u"RATE", u"XNPV", u"XIRR", u"ACCRINT"};
  const auto& fixed = XLSFixedArgRouting();
  const auto& var = XLSVarArgRouting();
  for (const char16_t* name : built) {
    const int32_t id = G_XLSExcelFuncNames().FindId(name);
    // A negative id means the name is unknown. The test stops there, because the id is used for
    // the routine lookups below.
    ASSERT_GE(id, 0) << U8(name);
    // Wrapping the name in a string view makes the search compare characters rather than pointer
    // addresses.
    const bool inFixed = std::find(fixed.begin(), fixed.end(), std::u16string_view(name)) != fixed.end();
    const bool inVar = std::find(var.begin(), var.end(), std::u16string_view(name)) != var.end();
    // A name in neither list would skip both checks below and pass unnoticed, so being routed at
    // all is tested first. A name in both lists is checked for both call kinds.
    EXPECT_TRUE(inFixed || inVar) << U8(name);
    if (inFixed) {
      // The second argument picks the call kind: true asks for the routine behind fixed-argument
      // calls, false for the one behind variable-argument calls.
      EXPECT_NE(XLSFunctionRoutine(id, true), nullptr) << U8(name);
    }
    if (inVar) {
      EXPECT_NE(XLSFunctionRoutine(id, false), nullptr) << U8(name);
    }
  }
  // These two names have no routine, and their calls must evaluate to #N/A. Once one of them gets
  // a routine, its expectation here has to go and its name belongs in the list above.
  EXPECT_EQ(MlOurs("NORMDIST(1,0,1,TRUE)"), "e:#N/A");
  EXPECT_EQ(MlOurs("NETWORKDAYS.INTL(1,2)"), "e:#N/A");
}
