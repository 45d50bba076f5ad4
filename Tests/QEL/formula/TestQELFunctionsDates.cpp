// The date family against LibreOffice Calc: worked rows over the shared
// table and a sweep of 1900-2100 (month ends, leap days, 2000 and 2100);
// NOW and TODAY from a set clock; hostile dates.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FunctionOracleSupport.h"
#include "Platform/DateTime.h"

namespace {

using qeltest::FnRow;

// Results that are dates are multiplied by 1 so LibreOffice shows the
// serial, not a formatted date.
const std::vector<FnRow> kDateRows = {
    {"DATE(2024,1,1)*1", nullptr},
    {"DATE(2024,2,30)*1", nullptr},
    {"DATE(2024,14,1)*1", nullptr},
    {"DATE(2024,3,0)*1", nullptr},
    {"DATE(2024,-1,15)*1", nullptr},
    {"DATE(2023,1,-400)*1", nullptr},
    {"DATE(1900,1,1)*1", nullptr},
    {"DATE(9999,12,31)*1", nullptr},
    {"DATE(-1,1,1)", nullptr},
    {"DATE(10000,1,1)", "e:#NUM!"},  // LibreOffice 1 January 10000: past 9999 is #NUM! here
    {"DATE(99,1,1)*1", "n:-657799"},  // LibreOffice 36161: the year 99 is the year 99 here
    {"DATE(1899,12,31)*1", nullptr},
    {"DAY(B19)", nullptr},
    {"MONTH(B19)", nullptr},
    {"YEAR(B19)", nullptr},
    {"DAY(\"3/15/2024\")", nullptr},
    {"MONTH(\"2024-03-15\")", nullptr},
    {"YEAR(\"abc\")", nullptr},
    {"HOUR(0.75)", nullptr},
    {"MINUTE(0.75+1/1440*7)", nullptr},
    {"SECOND(45292.5+23/86400)", nullptr},
    {"HOUR(\"13:45:10\")", nullptr},
    {"MINUTE(\"13:45:10\")", nullptr},
    {"SECOND(\"13:45:10\")", nullptr},
    {"HOUR(0.9999999)", nullptr},
    {"WEEKDAY(45298)", nullptr},
    {"WEEKDAY(45298,2)", nullptr},
    {"WEEKDAY(45298,3)", nullptr},
    {"WEEKDAY(B19,1)", nullptr},
    {"DATEVALUE(\"1/7/2024\")", nullptr},
    {"DATEVALUE(\"2024-01-07\")", nullptr},
    {"DATEVALUE(\"nonsense\")", nullptr},
    {"TIMEVALUE(\"6:00 PM\")", nullptr},
    {"TIMEVALUE(\"13:30:15\")", nullptr},
    {"EOMONTH(DATE(2024,1,31),1)*1", nullptr},
    {"EOMONTH(DATE(2024,1,15),-2)*1", nullptr},
    {"EOMONTH(DATE(2023,11,30),3)*1", nullptr},
    {"EOMONTH(0,1)", "e:#VALUE!"},  // LibreOffice 31 January 1900
    {"DAYS360(DATE(2024,1,31),DATE(2024,3,1))", nullptr},
    {"DAYS360(DATE(2023,2,28),DATE(2023,3,31))", "n:31"},  // LibreOffice 30
    {"DAYS360(DATE(2023,2,28),DATE(2023,3,31),TRUE)", nullptr},
    {"DAYS360(DATE(2024,3,31),DATE(2024,1,1))", nullptr},
    {"DAYS360(DATE(2024,1,30),DATE(2024,12,31))", nullptr},
    {"WORKDAY(DATE(2024,1,4),1)*1", nullptr},
    {"WORKDAY(DATE(2024,1,5),1)*1", nullptr},
    {"WORKDAY(DATE(2024,1,6),1)*1", nullptr},
    {"WORKDAY(DATE(2024,1,6),5)*1", nullptr},
    {"WORKDAY(DATE(2024,1,7),-1)*1", nullptr},
    {"WORKDAY(DATE(2023,12,29),1,B19)*1", nullptr},
    {"WORKDAY(DATE(2024,1,3),-3,B19)*1", nullptr},
    {"WORKDAY(DATE(2024,1,3),0)*1", nullptr},
    {"WORKDAY(DATE(2024,1,3),250)*1", nullptr},
    {"NETWORKDAYS(DATE(2024,1,1),DATE(2024,1,31))", nullptr},
    {"NETWORKDAYS(DATE(2024,1,1),DATE(2024,1,31),B19)", nullptr},
    {"NETWORKDAYS(DATE(2024,1,31),DATE(2024,1,1))", nullptr},
    {"NETWORKDAYS(DATE(2024,1,6),DATE(2024,1,7))", nullptr},
    {"YEARFRAC(DATE(2024,1,1),DATE(2024,7,1),1)", nullptr},
    {"YEARFRAC(DATE(2024,7,1),DATE(2024,1,1))", nullptr},
    {"YEARFRAC(DATE(2023,2,28),DATE(2023,2,28))", nullptr},
    {"YEARFRAC(DATE(2023,1,1),DATE(2025,6,30),1)", nullptr},
    {"YEARFRAC(DATE(2023,1,31),DATE(2023,3,31),4)", nullptr},
    {"YEARFRAC(DATE(2023,1,1),DATE(2023,3,1),7)", nullptr},
    {"TIME(13,30,0)", "s:1:30:00 PM"},  // LibreOffice the serial 0.5625
    {"TIME(25,0,0)", "s:1:00:00 AM"},  // LibreOffice 1.0417
    {"TIME(0,-1,0)", "e:#NUM!"},  // LibreOffice #NUM! as well, as a text here elsewhere
};

// The sweep: for dates of 1900 - 2100 (first and last days of months,
// leap days), the parts, weekdays, month ends, day counts and year
// fractions against a partner date.
const std::vector<FnRow>& DateSweep()
{
  // Static because the rows keep bare pointers into these strings, and the returned reference must
  // stay valid after the call.
  static std::vector<std::string> texts;
  static std::vector<FnRow> rows;
  // The list is built on the first call only; a second pass would append to the texts and could
  // move strings the rows already point to.
  if (!rows.empty()) return rows;
  std::vector<int> serials;
  for (int y : {1900, 1901, 1904, 1999, 2000, 2001, 2023, 2024, 2099, 2100})
    for (int m = 1; m <= 12; ++m) {
      // Ten years with twelve months and two dates each give 240 serials, and the two added below
      // make 242. With 16 formulas per serial the sweep has 3872 rows.
      serials.push_back(int(EncodeDate(y, m, 1)));
      serials.push_back(int(EncodeDate(y, m, DaysInMonth(y, m))));
    }
  // In leap years the loop takes 29 February as the last day, so the day before it is added by
  // hand.
  serials.push_back(int(EncodeDate(2024, 2, 28)));
  serials.push_back(int(EncodeDate(2000, 2, 28)));
  for (size_t i = 0; i < serials.size(); ++i) {
    const std::string d = std::to_string(serials[i]);
    // The partner date may lie before or after d, so reversed ranges are covered as well. As 7 and
    // 242 share no factor, each serial is a partner exactly once; i = 0 takes index 5, 31 March
    // 1900.
    const std::string p = std::to_string(serials[(i * 7 + 5) % serials.size()]);
    // Unlike p, this date is 40 to 56 days after d, so DAYS360 counts forward only.
    const std::string q = std::to_string(serials[i] + 40 + int(i % 17));
    // The offsets cycle with i: -12 to 12 months for EOMONTH, -11 to 11 workdays for WORKDAY, and
    // 0 to 29 added months for DATE. The last one makes months beyond 12 run into later years and
    // missing days into the next month: 31 January 1900 plus one month is 3 March.
    for (const std::string& f : {
             "YEAR(" + d + ")", "MONTH(" + d + ")", "DAY(" + d + ")", "WEEKDAY(" + d + ")",
             "WEEKDAY(" + d + ",2)", "WEEKDAY(" + d + ",3)", "EOMONTH(" + d + "," + std::to_string(int(i % 25) - 12) + ")*1",
             "DAYS360(" + d + "," + q + ",TRUE)", "YEARFRAC(" + d + "," + p + ",0)", "YEARFRAC(" + d + "," + p + ",1)",
             "YEARFRAC(" + d + "," + p + ",2)", "YEARFRAC(" + d + "," + p + ",3)", "YEARFRAC(" + d + "," + p + ",4)",
             "WORKDAY(" + d + "," + std::to_string(int(i % 23) - 11) + ")*1", "NETWORKDAYS(" + d + "," + p + ")",
             "DATE(YEAR(" + d + "),MONTH(" + d + ")+" + std::to_string(int(i % 30)) + ",DAY(" + d + "))*1",
         })
      texts.push_back(f);
  }
  // Pointers are taken only once texts is complete, because a growing vector moves its strings and
  // would leave earlier pointers dangling.
  for (const std::string& t : texts) rows.push_back({t.c_str(), nullptr});
  return rows;
}

// ANow is the moment that NOW and TODAY shall see; 0 means that no clock is set, so the moment 0
// itself cannot be passed.
std::string DtOurs(const std::string& AText, double ANow = 0)
{
  TXLSErrorManager errors;
  TXc12Manager manager(&errors);
  manager.SetCells(qeltest::FnStore());
  if (ANow != 0) manager.SetClock([ANow] { return ANow; });
  return qeltest::FnOursIn(manager, U16(AText));
}

}  // namespace

// Seven rows in the table carry their own expected value; adding or removing one means changing
// this number too.
TEST(FunctionOracle, DatesMatchLibreOffice) { qeltest::FnCheckAgainstLibreOffice("dates", kDateRows, 7); }

TEST(FunctionOracle, DateSweepMatchesLibreOffice) { qeltest::FnCheckAgainstLibreOffice("datesweep", DateSweep(), 0); }

TEST(FunctionDates, WorkedExamples)
{
  const struct {
    const char* Formula;
    const char* Expected;
  } cases[] = {
      {"DATE(2024,2,30)", "n:45352"},
      {"DATE(-1,1,1)", "e:#NUM!"},
      {"TIME(13,30,0)", "s:1:30:00 PM"},
      {"TIME(25,0,0)", "s:1:00:00 AM"},
      {"TIME(0,-1,0)", "e:#NUM!"},
      {"WEEKDAY(45298)", "n:1"},
      {"WEEKDAY(45298,2)", "n:7"},
      {"WEEKDAY(45298,3)", "n:6"},
      {"EOMONTH(45322,1)", "n:45351"},
      {"EOMONTH(0,1)", "e:#VALUE!"},
      {"DAYS360(45322,45352)", "n:31"},
      {"DAYS360(44985,45016)", "n:31"},
      {"DAYS360(44985,45016,TRUE)", "n:32"},
      {"YEARFRAC(45292,45474,1)", "n:0.49726775956284153"},
      {"YEARFRAC(45474,45292)", "n:0.5"},
      {"YEARFRAC(44985,44985)", "n:0"},
      {"YEARFRAC(45292,45474,7)", "e:#NUM!"},
      // Thursday 4 January 2024 -> Friday; Friday -> Monday
      {"WORKDAY(45295,1)", "n:45296"},
      {"WORKDAY(45296,1)", "n:45299"},
      // Saturday 6 January 2024 plus one workday lands on Monday, not on a
      // weekend
      {"WORKDAY(45297,1)", "n:45299"},
      {"NETWORKDAYS(45292,45322)", "n:23"},
  };
  // Some results by hand: 30 February 2024 runs on to 1 March, serial 45352. 45298 is a Sunday, so
  // the three weekday modes give 1, 7 and 6. YEARFRAC with basis 1 is 182 days / 366, and by
  // default it gives 180 / 360 = 0.5 even with the later date first. DAYS360 with TRUE counts 28
  // February to 31 March as 30 + (30 - 28) = 32.
  for (const auto& c : cases) EXPECT_EQ(DtOurs(c.Formula), c.Expected) << c.Formula;
}

// NOW and TODAY read the context's clock; the evaluation is volatile.
TEST(FunctionDates, NowAndTodayReadTheContextClock)
{
  // Serial 45351 plus three quarters of a day is 18:00, so NOW keeps the fraction, TODAY drops it
  // and HOUR gives 18.
  const double moment = EncodeDate(2024, 2, 29) + 0.75;
  EXPECT_EQ(DtOurs("NOW()", moment), "n:45351.75");
  EXPECT_EQ(DtOurs("TODAY()", moment), "n:45351");
  EXPECT_EQ(DtOurs("HOUR(NOW())", moment), "n:18");
  // Built by hand because DtOurs returns only the result text, while the volatile flag has to be
  // read from the evaluator. No cells are set, as the formula reads none.
  TXLSErrorManager errors;
  TXc12Manager manager(&errors);
  manager.SetClock([moment] { return moment; });
  PXLSPtgs code;
  int32_t size = 0;
  // Fills code and size; the assertion ends the test if there is nothing to evaluate.
  ASSERT_TRUE(XLSEncodeFormula(&manager, u"TODAY()+1", code, size, true));
  TXLSFormulaEvaluator evaluator(&manager);
  evaluator.Evaluate(0, 0, 0, code.get(), size);
  // Read after Evaluate, and expected to be set although TODAY is just one operand of the sum.
  EXPECT_TRUE(evaluator.GetVolatile());
}

// Dates far outside the calendar and huge day counts give errors at once.
TEST(FunctionDates, HostileDates)
{
  const struct {
    const char* Formula;
    const char* Expected;
  } cases[] = {
      {"YEAR(1E300)", "e:#NUM!"},
      {"DAY(-1E300)", "e:#NUM!"},
      {"WEEKDAY(1E300)", "e:#NUM!"},
      {"DATE(9999,12,32)", "e:#NUM!"},
      {"DATE(2024,1E15,1)", "e:#NUM!"},
      {"DATE(2024,1,1E300)", "e:#NUM!"},
      {"EOMONTH(2958465,1)", "e:#NUM!"},
      {"EOMONTH(45292,2147483647)", "e:#NUM!"},
      {"WORKDAY(45292,1E9)", "e:#NUM!"},
      {"WORKDAY(45292,2000000)*1", "n:2845292"},
      {"WORKDAY(45292,-1E9)", "e:#NUM!"},
      {"WORKDAY(1E300,1)", "e:#VALUE!"},
      {"NETWORKDAYS(1,2958465)", "n:2113190"},
      {"DAYS360(1E300,1)", "e:#NUM!"},
      {"YEARFRAC(1,2958465,1)", "n:8100.0006637761089"},
      {"TIME(1E300,0,0)", "e:#NUM!"},
      {"TIME(0,0,1E300)", "e:#NUM!"},
      {"HOUR(\"99:99:99\")", "e:#VALUE!"},
  };
  // 2958465 is 31 December 9999, the last valid date, so one more month or day gives #NUM!. A
  // large count that stays inside the calendar still works: 2000000 workdays are 400000 weeks or
  // 2800000 days, and 45292 + 2800000 = 2845292. NETWORKDAYS over the whole span is 422637 weeks x
  // 5 plus 5 workdays in the six days left, 2113190. The error kind matters too: WORKDAY answers a
  // start of 1E300 with #VALUE!, but too large a count with #NUM!.
  for (const auto& c : cases) EXPECT_EQ(DtOurs(c.Formula), c.Expected) << c.Formula;
}
