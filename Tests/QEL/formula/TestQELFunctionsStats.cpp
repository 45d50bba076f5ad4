// The statistics family against LibreOffice Calc over the shared table and
// its worked examples.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FunctionOracleSupport.h"

namespace {

using qeltest::FnRow;

const std::vector<FnRow> kStatsRows = {
    {"COUNT(A1:D20)", "n:52"},  // LibreOffice 55: logical cells are no numbers here
    {"COUNT(1,\"2\",\"x\",TRUE)", nullptr},
    {"COUNT(B1:B20)", "n:12"},  // LibreOffice 14, as above
    {"COUNT(A1,C1,B16)", nullptr},
    {"COUNTA(A1:D20)", nullptr},
    {"COUNTA(B14:B17)", nullptr},
    {"AVERAGE(A1:A10)", nullptr},
    {"AVERAGE(A1:D20)", "e:#DIV/0!"},  // B16 holds an error in both; LibreOffice the same
    {"AVERAGE(D1:D20)", nullptr},
    {"AVERAGE(C1:C8)", nullptr},
    {"AVERAGEA(B10:B15)", nullptr},
    {"MIN(A1:A20)", nullptr},
    {"MAX(A1:A20)", nullptr},
    {"MAX(-5,-3)", nullptr},
    {"MAX(C1:C8)", nullptr},
    {"MIN(D1:D20)", nullptr},
    {"MAXA(B12:B15)", nullptr},
    {"MINA(B11:B15)", nullptr},
    {"MEDIAN(3,1,2,4)", nullptr},
    {"MEDIAN(A1:A20)", nullptr},
    {"MEDIAN(D1:D20)", nullptr},
    {"MODE(1,2,2)", nullptr},
    {"MODE(1,1,2,2)", nullptr},
    {"MODE(1,2,3)", "e:#N/A"},  // LibreOffice #VALUE!
    {"MODE(B1:B10)", nullptr},
    {"AVEDEV(A1:A10)", nullptr},
    {"DEVSQ(A1:A10)", nullptr},
    {"DEVSQ(D1:D20)", nullptr},
    {"VAR(1,2,3,4)", nullptr},
    {"VAR(A1:A20)", nullptr},
    {"VARA(B10:B15)", nullptr},
    {"VARP(5)", nullptr},
    {"VARP(A1:A20)", nullptr},
    {"VARPA(B10:B15)", nullptr},
    {"STDEV(A1:A20)", nullptr},
    {"STDEV(D1:D20)", nullptr},
    {"STDEVA(B10:B15)", nullptr},
    {"STDEVP(A1:A20)", nullptr},
    {"STDEVP(5)", nullptr},  // one value has no deviation: 0
    {"STDEVPA(B10:B15)", nullptr},
    {"GEOMEAN(2,8)", nullptr},
    {"GEOMEAN(A1:A10)", nullptr},
    {"GEOMEAN(2,0)", "e:#NUM!"},  // LibreOffice 0: only positive numbers have a geometric mean here
    {"KURT(A1:A20)", nullptr},
    {"KURT(D1:D20)", nullptr},
    {"SKEW(A1:A20)", nullptr},
    {"SKEW(D1:D20)", nullptr},
    {"STANDARDIZE(5,3,2)", nullptr},
    {"STANDARDIZE(5,3,-1)", nullptr},
    {"FISHER(0.5)", nullptr},
    {"FISHER(1)", nullptr},
    {"FISHERINV(0.5493061443)", nullptr},
    {"FISHERINV(1000)", nullptr},
    {"SUBTOTAL(9,A1:A10)", nullptr},
    {"SUBTOTAL(1,A1:A10)", nullptr},
    {"SUBTOTAL(2,A1:D20)", "n:52"},  // LibreOffice 55: logical cells, as COUNT
    {"SUBTOTAL(3,A1:D20)", nullptr},
    {"SUBTOTAL(4,A1:A20,D1:D20)", nullptr},
    {"SUBTOTAL(5,A1:A20)", nullptr},
    {"SUBTOTAL(6,A1:A5)", nullptr},
    {"SUBTOTAL(7,A1:A20)", nullptr},
    {"SUBTOTAL(8,A1:A20)", nullptr},
    {"SUBTOTAL(10,D1:D20)", nullptr},
    {"SUBTOTAL(11,D1:D20)", nullptr},
    {"SUBTOTAL(109,A1:A10,D1:D3)", nullptr},
    {"SUBTOTAL(102,A1:A20)", nullptr},
    {"SUBTOTAL(9.7,A1:A3)", nullptr},
    {"SUBTOTAL(0,A1:A10)", nullptr},
    {"SUBTOTAL(12,A1:A10)", nullptr},
    {"SUBTOTAL(1/0,A1:A10)", nullptr},
    {"SUBTOTAL(9,B1:B20)", nullptr},
    {"SMALL(A1:A20,3)", nullptr},
    {"SMALL(D1:D20,1)", nullptr},
    {"SMALL(A1:A10,0)", nullptr},
    {"SMALL(A1:A10,11)", "e:#NUM!"},  // LibreOffice #VALUE!: k past the count is #NUM! here
    {"SMALL(B1:B20,2.9)", nullptr},
    {"PERCENTILE(A1:A10,0.5)", nullptr},
    {"PERCENTILE(D1:D20,0.3)", nullptr},
    {"PERCENTILE(A1:A10,1.5)", nullptr},
    {"PERCENTILE.INC(B1:B10,0.9)", nullptr},
    {"QUARTILE(A1:A20,1)", nullptr},
    {"QUARTILE(A1:A10,3)", nullptr},
    {"QUARTILE(A1:A10,2.9)", nullptr},
    {"QUARTILE(A1:A10,5)", nullptr},
    {"PERCENTRANK(A1:A10,3)", "n:0.22222222222222221"},   // LibreOffice 0.222: not rounded here
    {"PERCENTRANK(A1:A10,3.5)", "n:0.27777777777777779"}, // LibreOffice 0.277
    {"PERCENTRANK(A1:A10,11)", "e:#N/A"},  // LibreOffice #VALUE!: outside the numbers is #N/A here
    {"PERCENTRANK(A1:A10,1)", nullptr},
    {"RANK(5,B1:B10)", "n:6"},  // LibreOffice 5: a tie takes its last position here
    {"RANK(4,B1:B10,1)", "n:4"},  // LibreOffice 2, as above
    {"RANK(7,B1:B10)", nullptr},
    {"RANK(3,A1:A10)", nullptr},
    {"RANK(3,A1:A10,1)", nullptr},
    {"RANK(6,B1:B10)", "e:#N/A"},  // LibreOffice 5: a number not in the list has no rank here
    {"RANK.EQ(13,B1:B10)", nullptr},
    {"CORREL(A1:A10,B1:B10)", nullptr},
    {"CORREL(A1:A13,B1:B13)", nullptr},
    {"PEARSON(A1:A10,D1:D10)", nullptr},
    {"RSQ(B1:B10,A1:A10)", nullptr},
    {"SLOPE(B1:B10,A1:A10)", nullptr},
    {"SLOPE(A1:A3,B2:B4)", nullptr},
    {"INTERCEPT(B1:B10,A1:A10)", nullptr},
    {"FORECAST(11,B1:B10,A1:A10)", nullptr},
    {"STEYX(B1:B10,A1:A10)", nullptr},
    {"STEYX(D11:D20,A11:A20)", nullptr},
    {"AGGREGATE(9,0,A1:A10)", nullptr},
    {"AGGREGATE(1,4,A1:A20)", nullptr},
    {"AGGREGATE(2,0,A1:D20)", "n:52"},  // LibreOffice 55: logical cells, as COUNT
    {"AGGREGATE(3,0,A1:D10)", nullptr},
    {"AGGREGATE(4,0,A1:A20,D1:D20)", nullptr},
    {"AGGREGATE(5,2,A1:A20)", nullptr},
    {"AGGREGATE(6,0,A1:A5)", nullptr},
    {"AGGREGATE(7,0,A1:A20)", nullptr},
    {"AGGREGATE(8,0,A1:A20)", nullptr},
    {"AGGREGATE(10,0,D1:D20)", nullptr},
    {"AGGREGATE(11,0,D1:D20)", nullptr},
    {"AGGREGATE(12,0,B1:B10)", nullptr},
    {"AGGREGATE(13,0,B1:B10)", nullptr},
    {"AGGREGATE(15,0,A1:A20,3)", nullptr},
    {"AGGREGATE(16,0,A1:A10,0.3)", nullptr},
    {"AGGREGATE(17,0,A1:A10,1)", nullptr},
    {"AGGREGATE(9,0,A1:B20)", nullptr},
    {"AGGREGATE(9,6,A1:B20)", "n:1045577.95"},  // LibreOffice 1045578.95: it reads the logical cell B14 as 1
    {"AGGREGATE(9,3,B1:B20)", "n:45363.25"},  // LibreOffice 45364.25: as above
    {"AGGREGATE(1,7,A16:B20)", nullptr},
    {"AGGREGATE(4,6,B1:B20)", nullptr},
    {"AGGREGATE(7,6,A16:A20,B16:B17,B19:B20)", nullptr},
    {"AGGREGATE(12,6,A1:B20)", nullptr},
    {"AGGREGATE(15,6,A16:B20,2)", nullptr},
    {"AGGREGATE(1,6,A1:B20)", "n:32674.310937499999"},  // LibreOffice 30752.3: logical cells are no numbers here
    {"AGGREGATE(3,6,A1:D20)", nullptr},
    {"AGGREGATE(4,8,A1:A10)", nullptr},
    {"AGGREGATE(0,0,A1:A10)", nullptr},
    {"AGGREGATE(20,0,A1:A10)", nullptr},
    {"AGGREGATE(15,0,A1:A10)", nullptr},
    {"AGGREGATE(9.9,6.5,A1:A3)", nullptr},
    {"AGGREGATE(1/0,0,A1:A3)", "e:#DIV/0!"},  // LibreOffice Err:502: an unreadable number gives its own error here
    {"AGGREGATE(14,0,A1:A10,2)", "e:#N/A"},  // LibreOffice 9: LARGE has no routine here
    {"AGGREGATE(18,0,A1:A10,0.5)", "e:#N/A"},  // LibreOffice 5.5: PERCENTILE.EXC has no routine here
    // Blank cells: none, an empty text, outside the used range, errors.
    {"COUNTBLANK(A1:D20)", nullptr},
    {"COUNTBLANK(C1:C24)", nullptr},
    {"COUNTBLANK(A1:E40)", nullptr},
    {"COUNTBLANK(Z1:Z5)", "n:5"},  // LibreOffice 0 in this sheet (5 in a small one): the five cells are blank
    {"COUNTBLANK(B14:B17)", nullptr},
    {"COUNTBLANK(B17)", nullptr},
    {"COUNTBLANK(B16)", nullptr},
    {"COUNTBLANK(C21)", nullptr},
    {"COUNTBLANK(A1)", nullptr},
    // Trimmed means: the worked examples, texts and logical values skipped,
    // an error in the array, fractions at and past the bounds.
    {"TRIMMEAN(A1:A10,0.2)", nullptr},
    {"TRIMMEAN(A1:A10,0.25)", nullptr},
    {"TRIMMEAN(A1:A10,0)", nullptr},
    {"TRIMMEAN(A1:A20,0.1)", nullptr},
    {"TRIMMEAN(D1:D20,0.99)", nullptr},
    {"TRIMMEAN(B1:B15,0.3)", "n:6.125"},  // LibreOffice 5.2: the logical cells B14 and B15 as 1 and 0
    {"TRIMMEAN(B1:B20,0.3)", nullptr},
    {"TRIMMEAN(A1:A10,1)", nullptr},
    {"TRIMMEAN(A1:A10,-0.1)", nullptr},
    {"TRIMMEAN(C1:C8,0.1)", "e:#NUM!"},  // LibreOffice #VALUE!: no numbers is #NUM! here
    {"TRIMMEAN(A1:A10,1/0)", nullptr},
    // Probabilities of x values in bounds: rows 21 to 24 hold x 1..4 with
    // probabilities 0.2, 0.3, 0.5, 0.
    {"PROB(A21:A23,B21:B23,2)", nullptr},
    {"PROB(A21:A23,B21:B23,2,3)", nullptr},
    {"PROB(A21:A24,B21:B24,0,10)", nullptr},
    {"PROB(A21:A24,B21:B24,5)", nullptr},
    {"PROB(A21:A24,B21:B24,3,2)", "n:0"},  // LibreOffice 0.8: bounds are not swapped here
    {"PROB(A21:A24,D21:D24,1)", nullptr},
    {"PROB(A21:A24,C21:C24,1)", "n:0"},  // LibreOffice Err:502: no probabilities give 0 here
    {"PROB(A1:A4,B1:B4,1)", "e:#NUM!"},  // LibreOffice #VALUE!: a probability above 1 is #NUM! here
    {"PROB(A21:A24,B21:B23,1)", nullptr},
    {"PROB(A21:A22,B21:B22,1,2)", "n:0.5"},  // LibreOffice #VALUE!: the probabilities need not add up to 1 here
    {"PROB(A21:A24,B21:B24,1/0)", nullptr},
    // The newer names of the variances and standard deviations.
    {"STDEV.S(A1:A20)", nullptr},
    {"STDEV.P(A1:A20)", nullptr},
    {"VAR.S(A1:A20)", nullptr},
    {"VAR.P(A1:A20)", nullptr},
    {"VAR.S(B1:B15)", "n:12.488888888888889"},  // LibreOffice 15.54: logical cells are no numbers here
    {"STDEV.P(B1:B15,D1:D5)", "n:14.068720229249315"},  // LibreOffice 13.94: as above
    {"VAR.P(B1:B20)", nullptr},
    {"STDEV.S(C1:C8)", nullptr},
    {"VAR.S(1,2,3,4)", nullptr},
    {"STDEV.S(5)", nullptr},
    {"STDEV.P(5)", nullptr},
    // The population standard deviation of one value is 0 however it is
    // reached; without any number it stays #DIV/0!.
    {"STDEVPA(B14)", nullptr},
    {"STDEV.P(B1,C1)", nullptr},
    {"SUBTOTAL(8,A5)", nullptr},
    {"SUBTOTAL(108,A13:C13)", nullptr},
    {"AGGREGATE(8,0,A5)", nullptr},
    {"AGGREGATE(8,6,A16:B16)", nullptr},
    {"STDEVP(C1:C8)", nullptr},
    {"STDEVPA(C9)", nullptr},
    {"VAR.P(5)", nullptr},
    {"VAR.S(C21:C24)", nullptr},
};

// Rows 21 to 24 below the shared table.
const std::vector<std::vector<qeltest::FodsCell>> kStatsExtra = {
    {{'n', "1"}, {'n', "0.2"}, {'q', ""}, {'n', "0.1"}},
    {{'n', "2"}, {'n', "0.3"}, {'s', "x"}, {'n', "0.4"}},
    {{'n', "3"}, {'n', "0.5"}, {' ', ""}, {'e', ""}},
    {{'n', "4"}, {'n', "0"}, {'b', "TRUE"}, {'n', "0.5"}},
};

std::string StOurs(const std::string& AText)
{
  TXLSErrorManager errors;
  TXc12Manager manager(&errors);
  manager.SetCells(qeltest::FnStore());
  return qeltest::FnOursIn(manager, U16(AText));
}

TEST(FunctionOracle, StatisticsMatchLibreOffice)
{
  qeltest::FnCheckAgainstLibreOffice("stats", kStatsRows, 29, nullptr, kStatsExtra);
}

TEST(FunctionStats, EmptyInputsAndErrors)
{
  const struct {
    const char* Formula;
    const char* Expected;
  } cases[] = {
      {"MAX(C1:C8)", "n:0"},           {"AVERAGE(C1:C8)", "e:#DIV/0!"}, {"MEDIAN(C1:C8)", "e:#NUM!"},
      {"MODE(C1:C8)", "e:#NUM!"},      {"AVEDEV(C1:C8)", "e:#VALUE!"},  {"DEVSQ(C1:C8)", "e:#DIV/0!"},
      {"VARP(C1:C8)", "e:#DIV/0!"},       {"KURT(C1:C8)", "e:#N/A"},       {"SKEW(1,2)", "e:#DIV/0!"},
      {"KURT(1,2,3)", "e:#DIV/0!"},    {"VAR(5)", "e:#DIV/0!"},         {"MAX(1,1/0)", "e:#DIV/0!"},
      {"COUNT(1/0,1)", "n:1"},         {"COUNTA(1/0,\"\")", "n:2"},     {"COUNT(A1:IV65536)", "n:52"},   {"MAXA(TRUE,0.5)", "n:1"},       {"MINA(\"x\",2)", "n:0"},
      {"AVERAGEA(\"x\",4)", "n:2"},
      {"SUBTOTAL(\"x\",A1:A3)", "e:#VALUE!"},
      {"SUBTOTAL(9,A1:A3)+SUBTOTAL(109,A1:A3)", "n:12"},
      {"PERCENTRANK(A19,12)", "n:12"},      // one number gives x itself
      {"PERCENTRANK(A1:A10,3,1)", "n:0.22222222222222221"},  // significance read, not used
      {"CORREL(A1:A10,B1:B9)", "e:#N/A"},   // sizes differ
      {"CORREL(A1:A10,5)", "e:#N/A"},
      {"STEYX(A1:A3,B1:B3)", "e:#DIV/0!"},  // three pairs are too few
      {"RANK(1,A1:C3)", "n:6"},  // a text in the reference stays out
      {"SMALL(A1:A10,1/0)", "e:#DIV/0!"},
      {"COUNTBLANK(A1:IV65536)", "n:16777139"},  // counted, not walked: 77 cells hold values
      {"COUNTBLANK(1/0)", "e:#DIV/0!"},
      {"COUNTBLANK(\"\")", "n:1"},
      {"TRIMMEAN(A1:A10,\"x\")", "e:#VALUE!"},
      {"TRIMMEAN(7,0.5)", "n:7"},
      {"PROB(1,0.5,1)", "n:0.5"},
      {"PROB(A1:A3,0.5,1)", "e:#N/A"},         // a range against a single value
      {"PROB(A21:A23,B1:B3,1/0)", "e:#DIV/0!"},
      {"STDEV.S(1,2,3,4)", "n:1.2909944487358056"},
      {"VAR.P(C1:C8)", "e:#DIV/0!"},
  };
  for (const auto& c : cases) EXPECT_EQ(StOurs(c.Formula), c.Expected) << c.Formula;
}

// AGGREGATE's options that ignore error values see the references without
// them; everything else reaches the aggregate as given.
TEST(FunctionStats, AggregateIgnoringErrors)
{
  const struct {
    const char* Formula;
    const char* Expected;
  } cases[] = {
      {"AGGREGATE(9,0,B15:B17)", "e:#DIV/0!"},
      {"AGGREGATE(9,6,B15:B17)", "n:0"},
      {"AGGREGATE(2,6,B16)", "n:0"},              // nothing left: an empty area
      {"AGGREGATE(3,6,B14:B17)", "n:2"},          // COUNTA sees the two logical cells
      {"AGGREGATE(9,3,A1:A3,B16,D1:D2)", "n:36"},
      {"AGGREGATE(9,6,5,A1:A3)", "n:11"},         // a plain value stays an argument
      {"AGGREGATE(9,6,1/0,A1:A3)", "e:#DIV/0!"},  // ... an error one too
      {"AGGREGATE(15,6,B1:B20,B16)", "e:#DIV/0!"},  // k is never filtered
      {"AGGREGATE(13,0,A1:A10)", "e:#N/A"},       // MODE without repeats
      {"AGGREGATE(9,\"x\",A1:A3)", "e:#VALUE!"},
      {"AGGREGATE(9,-1,A1:A3)", "e:#VALUE!"},
      {"AGGREGATE(16,0,A1:A3)", "e:#VALUE!"},
  };
  for (const auto& c : cases) EXPECT_EQ(StOurs(c.Formula), c.Expected) << c.Formula;
  // Whole sheets cost only the used range; the result is the aggregate of
  // the same cells without the error.
  EXPECT_EQ(StOurs("AGGREGATE(9,6,A1:IV65536)"), StOurs("SUM(A1:A20,B1:B15,B17:B20,C1:D20)"));
  EXPECT_EQ(StOurs("AGGREGATE(17,6,A1:B20,2)"), "n:5");  // the 17th of 33 numbers
  EXPECT_TRUE(qeltest::FnSame(StOurs("AGGREGATE(10,7,A11:B20)"), StOurs("VAR(A11:A20,B11:B15,B17:B20)"), 1e-12));
}

}  // namespace
