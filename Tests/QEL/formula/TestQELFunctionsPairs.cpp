// Functions that walk two or more ranges side by side (PROB, the paired
// statistics, the paired sums, SUMPRODUCT, the dated flows of XNPV and
// XIRR) pair the cells that stand at the same place in each range, also
// where a range reaches past the cells the sheet uses. Judged by LibreOffice Calc on a small sheet whose cells start
// at row 5 and end at column D and row 10.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FunctionOracleSupport.h"

namespace {

using qeltest::FnRow;

// Rows 1 to 4 are empty; column E and the rows from 11 on too.
const std::vector<std::vector<qeltest::FodsCell>> kPairTable = {
    {},
    {},
    {},
    {},
    {{'n', "1"}, {'n', "0.1"}, {'n', "0.2"}, {'n', "10"}},
    {{'n', "2"}, {'n', "0.3"}, {'n', "0.5"}, {'n', "20"}},
    {{'n', "3"}, {'n', "0.6"}, {'e', ""}, {'n', "35"}},
    {{'n', "4"}, {' ', ""}, {'n', "0.3"}, {'n', "38"}},
    {{'n', "6"}, {' ', ""}, {' ', ""}, {'n', "47"}},
    {{'s', "x"}, {'b', "TRUE"}},
};

const std::vector<FnRow> kPairRows = {
    // A range that starts above the used range (row 4 is empty) against one
    // inside it.
    {"PROB(A4:A6,B5:B7,1)", "n:0.3"},  // LibreOffice Err:502: an empty cell is an error there, left out here
    {"PROB(A5:A8,B4:B7,2)", "n:0.1"},  // ... as above
    {"PROB(A8:A10,B4:B6,4)", "n:0"},   // ... as above
    {"PROB(A5:A7,B5:B7,1,2)", nullptr},
    {"SLOPE(D4:D8,A5:A9)", nullptr},
    {"INTERCEPT(D4:D8,A5:A9)", nullptr},
    {"CORREL(D4:D8,A5:A9)", nullptr},
    {"PEARSON(A5:A9,D4:D8)", nullptr},
    {"RSQ(D4:D8,A5:A9)", nullptr},
    {"STEYX(D4:D8,A5:A9)", nullptr},
    {"FORECAST(5,D4:D8,A5:A9)", nullptr},
    {"SUMX2MY2(A4:A7,D5:D8)", nullptr},
    {"SUMX2PY2(A4:A7,D5:D8)", nullptr},
    {"SUMXMY2(A5:A9,D4:D8)", "n:2338"},  // LibreOffice 2339: its SUMXMY2 counts an empty cell as 0
    {"SUMPRODUCT(A4:A7,D5:D8)", nullptr},
    // A range that reaches past the used range's last column (E is empty).
    {"PROB(D5:E6,B5:C6,20)", "n:0.3"},  // LibreOffice Err:502, as above
    {"SLOPE(D5:E8,A5:B8)", nullptr},
    {"CORREL(D5:E8,A5:B8)", nullptr},
    {"SUMX2PY2(D5:E7,A5:B7)", nullptr},
    {"SUMPRODUCT(D4:E6,A5:B7)", nullptr},
    // ... and past its last row.
    {"SLOPE(D5:D12,A6:A13)", nullptr},
    {"SUMX2PY2(C8:C12,D7:D11)", nullptr},
    // An error in one range keeps the other range's cells in their places.
    {"SLOPE(C5:C9,D5:D9)", "n:0.0018211920529801324"},  // LibreOffice #DIV/0!: only pairs of numbers take part here
    {"SUMX2MY2(C5:C9,D5:D9)", "n:-1943.62"},             // ... as above
    // SUMPRODUCT reads every range at every position: an error counts even
    // where another range is empty or outside the used range.
    {"SUMPRODUCT(C6:C8,B7:B9)", nullptr},
    {"SUMPRODUCT(C7:C8,E7:E8)", nullptr},
    // XNPV and XIRR pair each value with the date at its place.
    {"XNPV(0.1,A5:A7,D5:D7)", nullptr},
    {"XNPV(0.1,A5:B6,D5:D8)", nullptr},
    {"XNPV(0.1,A4:A7,B5:B8)", "e:#NUM!"},  // LibreOffice 6: an empty cell is a zero flow or date 0 there
};

std::string PrOurs(const std::string& AText)
{
  TXLSErrorManager errors;
  TXc12Manager manager(&errors);
  manager.SetCells(qeltest::FnStoreOf(kPairTable));
  return qeltest::FnOursIn(manager, U16(AText));
}

TEST(FunctionOracle, PairedRangesMatchLibreOffice)
{
  qeltest::FnCheckTableAgainstLibreOffice("pairs", kPairTable, kPairRows, 8);
}

// Positions where every range is empty change nothing: a pair of ranges
// gives what the same ranges give without those positions, wherever the
// used range ends, and whole columns or sheets cost only the used range.
TEST(FunctionPairs, PositionsOutsideTheUsedRangeChangeNothing)
{
  const struct {
    const char* Reaching;
    const char* Inside;
  } cases[] = {
      {"PROB(A4:A6,B5:B7,1)", "PROB(A5:A6,B6:B7,1)"},
      {"PROB(A8:A10,B4:B6,4)", "PROB(A9:A10,B5:B6,4)"},
      {"SLOPE(D4:D8,A5:A9)", "SLOPE(D5:D8,A6:A9)"},
      {"STEYX(D4:D8,A5:A9)", "STEYX(D5:D8,A6:A9)"},
      {"FORECAST(5,D4:D8,A5:A9)", "FORECAST(5,D5:D8,A6:A9)"},
      {"SUMX2MY2(A4:A7,D5:D8)", "SUMX2MY2(A5:A7,D6:D8)"},
      {"CORREL(D5:E8,A5:B8)", "CORREL(D5:D8,A5:A8)"},
      {"SUMX2PY2(D5:E7,A5:B7)", "SUMX2PY2(D5:D7,A5:A7)"},
      {"SLOPE(D:D,A:A)", "SLOPE(D5:D10,A5:A10)"},
      {"SUMPRODUCT(A:A,D:D)", "SUMPRODUCT(A5:A10,D5:D10)"},
      {"SUMPRODUCT(A4:A7,D5:D8)", "SUMPRODUCT(A5:A7,D6:D8)"},
      {"XNPV(0.1,B4:B7,D4:D7)", "XNPV(0.1,B5:B7,D5:D7)"},
      // Ranges of a whole sheet, one row apart: only the used range's
      // rows are walked.
      {"CORREL(A1:IV65535,A2:IV65536)", "CORREL(A4:D9,A5:D10)"},
      {"SUMXMY2(A2:IV65536,A1:IV65535)", "SUMXMY2(A5:D10,A4:D9)"},
  };
  for (const auto& c : cases) EXPECT_EQ(PrOurs(c.Reaching), PrOurs(c.Inside)) << c.Reaching;
}

// Ranges of the same number of cells but different shapes pair their cells
// by position, row by row through each; cells of one range without a
// partner in the other stay out, except for the dated flows.
TEST(FunctionPairs, ShapesMayDifferAndFlowsNeedTheirDates)
{
  const struct {
    const char* Formula;
    const char* Expected;
  } cases[] = {
      // A4:A7 holds -, 1, 2, 3; A9:D9 holds 6, -, -, 47: only 3 and 47 pair.
      {"SUMX2PY2(A4:A7,A9:D9)", "n:2218"},
      // D4:D7 holds -, 10, 20, 35; A5:B6 holds 1, 0.1, 2, 0.3.
      {"SUMXMY2(D4:D7,A5:B6)", "n:1626.1"},
      // A5:B6 holds 1, 0.1, 2, 0.3; B4:B7 holds -, 0.1, 0.3, 0.6.
      {"PROB(A5:B6,B4:B7,2)", "n:0.3"},
      // A value without a date at its place, or a date without a value,
      // is #NUM! even where the counts agree.
      {"XNPV(0.1,A4:A7,B5:B8)", "e:#NUM!"},
      {"XIRR(A4:A7,B5:B8)", "e:#NUM!"},
      {"XNPV(0.1,A5:A7,D5:D8)", "e:#NUM!"},
      {"XNPV(0.1,A5:A8,C5:C8)", "e:#DIV/0!"},  // an error in the dates
  };
  for (const auto& c : cases) EXPECT_TRUE(qeltest::FnSame(PrOurs(c.Formula), c.Expected, 1e-12)) << c.Formula;
}

}  // namespace
