// The finance family against LibreOffice Calc over the shared table and
// its worked examples.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "FunctionOracleSupport.h"

namespace {

using qeltest::FnRow;

const std::vector<FnRow> kFinanceRows = {
    {"PMT(0,12,1200)", nullptr},
    {"PMT(0.05/12,360,200000)", nullptr},
    {"PMT(0.05/12,360,200000,0,1)", nullptr},
    {"PMT(0.08,10,-5000,10000)", nullptr},
    {"PV(0,10,-100)", nullptr},
    {"PV(0.06/12,240,-500)", nullptr},
    {"PV(0.07,10,-100,500,1)", nullptr},
    {"FV(0.1,1,0,-100)", nullptr},
    {"FV(0.06/12,10,-200,-500,1)", nullptr},
    {"FV(0,5,-10)", nullptr},
    {"NPER(0.01,-100,1000)", nullptr},
    {"NPER(0.12/12,-100,-1000,10000,1)", nullptr},
    {"NPER(0,-50,1000)", nullptr},
    {"NPER(0.01,-100.9,1000)", nullptr},
    {"IPMT(0.1/12,1,36,8000)", nullptr},
    {"IPMT(0.1,3,3,8000)", nullptr},
    {"IPMT(0.1,2,5,1000,0,1)", nullptr},
    {"IPMT(0.1,6,5,1000)", nullptr},
    {"PPMT(0.1/12,1,24,2000)", nullptr},
    {"PPMT(0.08,10,10,200000)", nullptr},
    {"PPMT(0.08,3,10,200000,0,1)", nullptr},
    {"ISPMT(0.1/12,1,36,8000000)", nullptr},
    {"ISPMT(0.1,0,5,1000)", nullptr},
    {"NPV(0.1,110,121)", nullptr},
    {"NPV(0.1,-10000,3000,4200,6800)", nullptr},
    {"NPV(0.08,D1:D5)", nullptr},
    {"NPV(0.08,D1:D3,D4,1000)", nullptr},
    // LibreOffice writes IRR and MIRR as percentage texts: the same numbers.
    {"IRR(D13:D18)", "n:-0.00028317750871672935"},  // LibreOffice -0.0283177508717556%
    {"IRR(A11:A15)", "n:72.928481139382612"},  // LibreOffice 7292.84811393826%
    {"MIRR(D11:D20,0.1,0.12)", "n:0.11854490365231385"},  // LibreOffice 11.8544903652314%
    {"SLN(30000,7500,10)", nullptr},
    {"SLN(1000,100,0)", nullptr},
    {"SYD(1000,100,5,1)", nullptr},
    {"SYD(30000,7500,10,10)", nullptr},
    {"SYD(1000,100,5,6)", "e:#NUM!"},  // LibreOffice 0: a period past the life is #NUM! here
    {"DB(1000,100,5,1)", nullptr},
    {"DB(1000000,100000,6,1,7)", nullptr},
    {"DB(1000000,100000,6,2,7)", nullptr},
    {"DB(1000000,100000,6,7,7)", nullptr},
    {"DB(1000,100,5,7)", nullptr},
    {"DDB(1000,100,2,1)", nullptr},
    {"DDB(1000,100,2,2)", nullptr},
    {"DDB(2400,300,10,1)", nullptr},
    {"DDB(2400,300,10,10)", nullptr},
    {"DDB(2400,300,10,2,1.5)", nullptr},
    {"DDB(2400,300,10,11)", nullptr},
    {"VDB(2400,300,10,0,1)", nullptr},
    // LibreOffice 315 and 329.1456: VDB here is the closed declining form
    // cost (a^start - a^end), a = 1 - factor / life, or the straight line.
    {"VDB(2400,300,10,0,0.875,1.5)", nullptr},
    {"VDB(2400,300,10,6,10,2,TRUE)", nullptr},
    {"VDB(2400,300,10,5,4)", nullptr},
    {"RATE(360,-1000,200000)", nullptr},
    {"RATE(48,-200,8000)", nullptr},
    {"RATE(12,-100,1000,-300)", nullptr},
    // LibreOffice 11.94 %: it keeps 4.5 periods; here they round to 4 (ties
    // to even), as the other whole-number arguments are read.
    {"RATE(4.5,-300,1000)", nullptr},
    {"XNPV(0.09,A11:A15,D1:D5)", nullptr},
    {"XNPV(0.09,A11:A15,B1:B5)", nullptr},
    {"XNPV(0.09,A11:A15,D1:D4)", nullptr},
    {"XIRR(A17:A18,D1:D2)", nullptr},
    {"XIRR(A11:A13,D1:D3)", nullptr},
    {"ACCRINT(39508,39691,39569,0.1,1000,2,0)", nullptr},
    {"ACCRINT(39508,39691,39569,0.1,1000,2,1)", nullptr},
    {"ACCRINT(39508,39691,39569,0.1,1000,2,2)", nullptr},
    {"ACCRINT(39508,39691,39569,0.1,1000,2,3)", nullptr},
    {"ACCRINT(39508,39691,39569,0.1,1000,2,4)", nullptr},
    {"ACCRINT(39508,39691,39569,0.1,1000,3,0)", nullptr},
    {"ACCRINT(39508,39691,39508,0.1)", "e:#NUM!"},  // LibreOffice #VALUE!: settlement on the issue day
};

std::string FinOurs(const std::string& AText)
{
  TXLSErrorManager errors;
  TXc12Manager manager(&errors);
  manager.SetCells(qeltest::FnStore());
  return qeltest::FnOursIn(manager, U16(AText));
}

TEST(FunctionOracle, FinanceMatchesLibreOffice) { qeltest::FnCheckAgainstLibreOffice("finance", kFinanceRows, 5); }

TEST(FunctionFinance, WorkedExamplesAndBounds)
{
  const struct {
    const char* Formula;
    const char* Expected;
  } cases[] = {
      {"PMT(0,12,1200)", "n:-100"},
      {"PV(0,10,-100)", "n:1000"},
      {"NPV(0.1,110,121)", "n:200"},
      {"SYD(1000,100,5,1)", "n:300"},
      {"DB(1000,100,5,1)", "n:369"},
      {"DDB(1000,100,2,1)", "n:900"},
      {"DB(1000,100,1,1)", "e:#VALUE!"},
      {"DB(1000,100,5,0)", "e:#VALUE!"},
      {"PMT(0.1,0,100)", "e:#NUM!"},  // no periods: no payment, as spreadsheets answer it
      {"NPER(0,0,100)", "e:#NUM!"},
      {"IRR(1,2)", "e:#NUM!"},       // no root: every flow positive
      {"IRR(-100)", "e:#NUM!"},      // one value
      {"MIRR(1,0.1,0.1)", "e:#VALUE!"},
      {"FV(1E300,1E9,1)", "e:#NUM!"},  // no infinite results
      {"ISPMT(0.1,1,0,1000)", "e:#VALUE!"},
      {"IPMT(0.1,1,5,1000,0,-1)", "e:#VALUE!"},
  };
  for (const auto& c : cases) EXPECT_EQ(FinOurs(c.Formula), c.Expected) << c.Formula;
}

// Dated cash flows: -100 on day 0 and 110 a year later discount to 0 at
// 10 %, so that is also their internal rate; a date before the first, a
// count mismatch and a single flow are #NUM!.
TEST(FunctionFinance, DatedCashFlowsAndAccruedInterest)
{
  auto store = std::make_unique<TXLSCellStore>();
  const double cells[][4] = {{-100, 0, 110, 5}, {110, 365, -50, 0}, {0, 0, 0, -1}};
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 4; ++c) store->SetFloat(c, r, cells[r][c]);
  TXLSErrorManager errors;
  TXc12Manager manager(&errors);
  manager.SetCells(std::move(store));
  const auto num = [&](const char* AFormula) {
    const std::string s = qeltest::FnOursIn(manager, U16(AFormula));
    EXPECT_EQ(s.rfind("n:", 0), 0u) << AFormula << " gave " << s;
    return s.rfind("n:", 0) == 0 ? std::strtod(s.c_str() + 2, nullptr) : std::nan("");
  };
  EXPECT_NEAR(num("XNPV(0.1,A1:A2,B1:B2)"), 0, 1e-12);
  EXPECT_NEAR(num("XIRR(A1:A2,B1:B2)"), 0.1, 0.1 * 5e-7);
  EXPECT_NEAR(num("XIRR(A1:A2,B1:B2,-0.5)"), 0.1, 0.1 * 5e-7);
  EXPECT_NEAR(num("ACCRINT(0,0,180,0.1,1000,1,1)"), 1000 * 0.1 * 180 / 365, 1e-9);
  // Basis 0 in a non-leap year: one day off more for each February start.
  EXPECT_NEAR(num("ACCRINT(DATE(2023,2,10),0,DATE(2023,3,10),0.36,1000,1,0)"), 1000 * 0.36 * 28 / 360, 1e-9);
  EXPECT_NEAR(num("ACCRINT(DATE(2024,2,10),0,DATE(2024,3,10),0.36,1000,1,0)"), 1000 * 0.36 * 29 / 360, 1e-9);
  EXPECT_NEAR(num("ACCRINT(DATE(2023,1,31),0,DATE(2023,3,1),0.36,1000,1,4)"), 1000 * 0.36 * 30 / 360, 1e-9);
  EXPECT_NEAR(num("RATE(10,-100,1000)"), -0.0, 1e-9);  // 10 payments of 100 repay 1000 without interest
  EXPECT_GT(num("RATE(24,-250.4,5000)"), num("RATE(24,-250,5000)"));  // the payment as given, not truncated
  // Guesses far from the root still find it (Newton, then bracketing).
  for (const char* guess : {"1000", "-0.999", "0"})
    EXPECT_NEAR(num((std::string("IRR(A1:A2,") + guess + ")").c_str()), 0.1, 1e-9) << guess;
  EXPECT_NEAR(num("RATE(1,0,-100,1000)"), 9, 1e-9);  // a rate of 900 %
  const struct {
    const char* Formula;
    const char* Expected;
  } errorsTable[] = {
      {"XNPV(0.1,A1:A2,C1:C2)", "e:#NUM!"},  // second date before the first
      {"XNPV(0.1,A1:A3,B1:B2)", "e:#NUM!"},  // counts differ
      {"XNPV(0.1,A1,B1)", "e:#NUM!"},        // one flow
      {"XIRR(A1,B1)", "e:#NUM!"},
      {"XIRR(D1:D2,B1:B2)", "e:#NUM!"},                // flows of one sign have no rate
      {"XIRR(A1:A2,B1:B2,0)", "n:0.10000000000000003"},  // a guess of 0 finds the rate too
      {"ACCRINT(0,0,180,0.1,1000,1,5)", "e:#NUM!"},
      {"ACCRINT(0,0,180,0.1,1000,3,0)", "e:#NUM!"},
      {"ACCRINT(0,0,180,0.1,1000,-1,0)", "e:#VALUE!"},
      {"ACCRINT(0,0,180,0,1000,1,0)", "e:#NUM!"},
      {"ACCRINT(180,0,180,0.1)", "e:#NUM!"},
      {"ACCRINT(-1E9,0,180,0.1)", "e:#NUM!"},
      {"RATE(0,-100,1000)", "e:#NUM!"},
      {"RATE(10,100,1000)", "e:#NUM!"},  // both flows positive: no root
  };
  for (const auto& c : errorsTable) EXPECT_EQ(qeltest::FnOursIn(manager, U16(c.Formula)), c.Expected) << c.Formula;
}

}  // namespace
