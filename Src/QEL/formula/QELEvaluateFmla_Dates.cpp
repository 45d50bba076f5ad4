#include "QEL/formula/QELEvaluateFmla_Dates.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "Platform/DateTime.h"
#include "Platform/DateTimeText.h"
#include "Platform/Strings.h"
#include "QEL/formula/QELEvaluateFmla_Common.h"

namespace {

// The serial of 1 January of the year 1 and of 31 December 9999: the
// calendar this engine computes with.
constexpr double cDtFirstSerial = -693593;
constexpr double cDtLastSerial = 2958465;

// Days from 1899-12-30 of a proleptic Gregorian date (any month and day
// numbers; they roll over).
int64_t DtSerialOf(int64_t y, int64_t m, int64_t d)
{
  // Months beyond 1..12 move the year.
  int64_t LMonths = y * 12 + (m - 1);
  y = LMonths >= 0 ? LMonths / 12 : -((-LMonths + 11) / 12);
  m = LMonths - y * 12 + 1;
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468 + 25569 + (d - 1);
}

void DtDecode(int64_t ASerial, int32_t& y, int32_t& m, int32_t& d)
{
  const int64_t z = ASerial - 25569 + 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t doe = z - era * 146097;
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  d = int32_t(doy - (153 * mp + 2) / 5 + 1);
  m = int32_t(mp < 10 ? mp + 3 : mp - 9);
  y = int32_t(yoe + era * 400 + (m <= 2));
}

bool DtLeap(int32_t y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int32_t DtDaysInMonth(int32_t y, int32_t m)
{
  static const int32_t cDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && DtLeap(y) ? 29 : cDays[m - 1];
}

// 1 Monday .. 7 Sunday.
int32_t DtIsoWeekday(int64_t ASerial)
{
  // Serial 2 (1900-01-01) was a Monday.
  const int64_t r = ((ASerial - 2) % 7 + 7) % 7;
  return int32_t(r + 1);
}

bool DtInRange(double ASerial) { return ASerial >= cDtFirstSerial && ASerial < cDtLastSerial + 1; }

// Pushes a serial, or #NUM! outside the calendar (past 31 December 9999).
void DtPushSerial(TValueStack& S, double ASerial)
{
  if (!std::isfinite(ASerial) || !DtInRange(ASerial)) return S.Push(errNum);
  S.Push(ASerial);
}

void DtDate(TXLSFormulaEvaluator& E, int32_t)
{
  TValueStack& S = *E.GetStack();
  double y, m, d;
  if (!S.PopResFloat(d) || !S.PopResFloat(m) || !S.PopResFloat(y)) return;
  y = std::trunc(y);
  m = std::trunc(m);
  d = std::trunc(d);
  // The year as given (99 is the year 99); years the calendar has not are
  // #NUM!, and so are month and day counts no date can reach.
  if (y < 1 || y > 9999 || std::fabs(m) > 200000 || std::fabs(d) > 1e8) return S.Push(errNum);
  DtPushSerial(S, double(DtSerialOf(int64_t(y), int64_t(m), 1) + int64_t(d) - 1));
}

// The time as text in the context's long time format.
void DtTime(TXLSFormulaEvaluator& E, int32_t)
{
  TValueStack& S = *E.GetStack();
  double h, mi, se;
  if (!S.PopResFloat(se) || !S.PopResFloat(mi) || !S.PopResFloat(h)) return;
  h = std::trunc(h);
  mi = std::trunc(mi);
  se = std::trunc(se);
  // The time of day the seconds in all come to: 24 hours and more go round
  // the clock; a negative time is #NUM!.
  const double LSeconds = h * 3600 + mi * 60 + se;
  if (!std::isfinite(LSeconds) || LSeconds < 0 || LSeconds >= 1e15) return S.Push(errNum);
  const double t = std::fmod(LSeconds, 86400) / 86400;
  S.Push(FormatDateTime(S.GetFormatSettings().LongTimeFormat, t, S.GetFormatSettings()));
}

// The serial of a date argument, a text read as a number or a date as
// everywhere (XLSTextToNumber); outside the calendar #NUM!. False with the
// error pushed.
bool DtPopSerial(TValueStack& S, double& ASerial)
{
  const TXLSFormulaValue V = S.PopRes();
  TXLSFormulaValue W = V;
  if (W.RefType == xfrtArea && !S.MakeIntersect(W)) {
    S.Push(errValue);
    return false;
  }
  TXc12CellError LErr;
  S.GetAsFloat(W, ASerial, LErr);
  if (LErr != errUnknown) {
    S.Push(LErr);
    return false;
  }
  if (!DtInRange(ASerial)) {
    S.Push(errNum);
    return false;
  }
  return true;
}

enum TDtPart { dpDay, dpMonth, dpYear, dpHour, dpMinute, dpSecond };

template <TDtPart APart>
void DtPart(TXLSFormulaEvaluator& E, int32_t)
{
  TValueStack& S = *E.GetStack();
  double v;
  if (!DtPopSerial(S, v)) return;
  const double LDay = std::floor(v);
  if (APart <= dpYear) {
    int32_t y, m, d;
    DtDecode(int64_t(LDay), y, m, d);
    return S.Push(double(APart == dpDay ? d : (APart == dpMonth ? m : y)));
  }
  // The time of day to the nearest second; the hour and the minute of one
  // that would round up to the next day stay at 23:59.
  const int64_t LRounded = int64_t(std::nearbyint((v - LDay) * 86400.0));
  const int64_t LSec = std::min<int64_t>(LRounded, 86399);
  switch (APart) {
    case dpHour: return S.Push(double(LSec / 3600));
    case dpMinute: return S.Push(double(LSec / 60 % 60));
    default: return S.Push(double(LRounded % 60));
  }
}

void DtWeekday(TXLSFormulaEvaluator& E, int32_t AArgCount)
{
  TValueStack& S = *E.GetStack();
  int32_t LType = 1;
  double v;
  if (AArgCount > 1 && !S.PopResInt(LType)) return;
  if (!DtPopSerial(S, v)) return;
  const int32_t iso = DtIsoWeekday(int64_t(std::floor(v)));
  if (LType == 1) return S.Push(double(iso % 7 + 1));
  if (LType == 2) return S.Push(double(iso));
  if (LType == 3) return S.Push(double(iso - 1));
  // 11 to 17: the week starts on Monday (11) .. Sunday (17), which is 1.
  if (LType >= 11 && LType <= 17) return S.Push(double((iso - (LType - 10) + 7) % 7 + 1));
  S.Push(errNum);
}

void DtNow(TXLSFormulaEvaluator& E, int32_t)
{
  TValueStack& S = *E.GetStack();
  DtPushSerial(S, E.GetManager() ? E.GetManager()->GetNow() : Now());
}

void DtToday(TXLSFormulaEvaluator& E, int32_t)
{
  TValueStack& S = *E.GetStack();
  DtPushSerial(S, std::floor(E.GetManager() ? E.GetManager()->GetNow() : Now()));
}

void DtDateValue(TXLSFormulaEvaluator& E, int32_t AArgCount, bool ATime)
{
  (void)AArgCount;
  TValueStack& S = *E.GetStack();
  std::u16string t;
  if (!S.PopResStr(t, true)) return;
  // A date or a time as text; a plain number is no date text.
  double d;
  TXLSTextNumberKind LKind;
  if (!XLSTextToNumber(t, d, S.GetFormatSettings(), &LKind) || LKind == xtnNumber || !DtInRange(d))
    return S.Push(errValue);
  const double LDay = std::floor(d);
  S.Push(ATime ? d - LDay : LDay);
}

void DtDateValueR(TXLSFormulaEvaluator& E, int32_t AArgCount) { DtDateValue(E, AArgCount, false); }
void DtTimeValueR(TXLSFormulaEvaluator& E, int32_t AArgCount) { DtDateValue(E, AArgCount, true); }

void DtEoMonth(TXLSFormulaEvaluator& E, int32_t)
{
  TValueStack& S = *E.GetStack();
  int32_t LMonths;
  double LStart;
  if (!S.PopResInt(LMonths) || !S.PopResDateTime(LStart)) return;
  int32_t y, m, d;
  DtDecode(int64_t(std::floor(LStart)), y, m, d);
  // The first day of the month after the target month, less one day.
  DtPushSerial(S, double(DtSerialOf(y, int64_t(m) + LMonths + 1, 1) - 1));
}

void DtDays360(TXLSFormulaEvaluator& E, int32_t AArgCount)
{
  TValueStack& S = *E.GetStack();
  bool LEuropean = false;
  double a, b;
  if (AArgCount > 2 && !S.PopResBoolean(LEuropean)) return;
  if (!S.PopResFloat(b) || !S.PopResFloat(a)) return;
  if (a < 0 || b < 0) return S.Push(errValue);
  if (!DtInRange(a) || !DtInRange(b)) return S.Push(errNum);
  int32_t y1, m1, d1, y2, m2, d2;
  DtDecode(int64_t(std::floor(a)), y1, m1, d1);
  DtDecode(int64_t(std::floor(b)), y2, m2, d2);
  const bool LStartLast = d1 == DtDaysInMonth(y1, m1);
  const bool LEndLast = d2 == DtDaysInMonth(y2, m2);
  if (LEuropean) {
    // Only a 31st counts as the 30th (another month end is its own day).
    if (d1 == 31) d1 = 30;
    if (d2 == 31) d2 = 30;
  } else {
    // The end rule looks at the start's own day (28 February to 31 March
    // 2023 is 31, as stored fields expect).
    if (LEndLast && d2 == 31) {
      if (d1 >= 30) {
        d2 = 30;
      } else {
        d2 = 1;
        if (++m2 > 12) {
          m2 = 1;
          ++y2;
        }
      }
    }
    if (LStartLast) d1 = 30;
  }
  S.Push(double((int64_t(y2) * 360 + m2 * 30 + d2) - (int64_t(y1) * 360 + m1 * 30 + d1)));
}

// The holidays of an argument, whole days, sorted, each once.
bool DtCollectHolidays(TValueStack& S, std::vector<double>& AHolidays)
{
  if (!S.DoCollectValues(AHolidays)) return false;
  for (double& h : AHolidays) h = std::floor(h);
  std::sort(AHolidays.begin(), AHolidays.end());
  AHolidays.erase(std::unique(AHolidays.begin(), AHolidays.end()), AHolidays.end());
  return true;
}

bool DtIsWorkday(int64_t ASerial) { return DtIsoWeekday(ASerial) <= 5; }

// WORKDAY counts Monday to Friday and steps over the holidays, weeks
// counted arithmetically (a billion days costs no more than one).
void DtWorkday(TXLSFormulaEvaluator& E, int32_t AArgCount)
{
  TValueStack& S = *E.GetStack();
  std::vector<double> LHolidays;
  double LDays, LStart;
  if (AArgCount > 2 && !DtCollectHolidays(S, LHolidays)) return;
  if (!S.PopResFloat(LDays) || !S.PopResDateTime(LStart)) return;
  LDays = std::trunc(LDays);
  if (std::fabs(LDays) > 5 * cDtLastSerial) return S.Push(errNum);
  int64_t d = int64_t(std::floor(LStart));
  int64_t n = int64_t(LDays);
  if (n == 0) return DtPushSerial(S, double(d));
  const int64_t LStep = n > 0 ? 1 : -1;
  // From a weekend, count from the workday before (forward) or after.
  while (!DtIsWorkday(d)) d -= LStep;
  const int64_t a = n > 0 ? n : -n;
  d += LStep * (a / 5) * 7;
  for (int64_t r = a % 5; r > 0; --r) {
    d += LStep;
    while (!DtIsWorkday(d)) d += LStep;
  }
  // Each holiday on a workday passed on the way adds one more workday.
  const int64_t LFrom = int64_t(std::floor(LStart));
  if (LStep > 0) {
    for (double h : LHolidays)
      if (h > double(LFrom) && h <= double(d) && DtIsWorkday(int64_t(h))) {
        d += 1;
        while (!DtIsWorkday(d)) d += 1;
      }
  } else {
    for (auto it = LHolidays.rbegin(); it != LHolidays.rend(); ++it)
      if (*it < double(LFrom) && *it >= double(d) && DtIsWorkday(int64_t(*it))) {
        d -= 1;
        while (!DtIsWorkday(d)) d -= 1;
      }
  }
  DtPushSerial(S, double(d));
}

// Workdays (Monday to Friday) in serials 0 .. ASerial - 1 counted from a
// Monday origin, so differences count the days between.
int64_t DtWorkdaysBefore(int64_t ASerial)
{
  // Serial 2 is a Monday: count from there.
  const int64_t x = ASerial - 2;
  const int64_t w = x >= 0 ? x / 7 : -((-x + 6) / 7);
  const int64_t r = x - w * 7;
  return w * 5 + std::min<int64_t>(r, 5);
}

// NETWORKDAYS: the Mondays to Fridays from start to end, both included,
// less the holidays among them; negative when end lies before start.
void DtNetworkdays(TXLSFormulaEvaluator& E, int32_t AArgCount)
{
  TValueStack& S = *E.GetStack();
  std::vector<double> LHolidays;
  double a, b;
  if (AArgCount > 2 && !DtCollectHolidays(S, LHolidays)) return;
  if (!S.PopResDateTime(b) || !S.PopResDateTime(a)) return;
  int64_t x = int64_t(std::floor(a)), y = int64_t(std::floor(b));
  const bool LSwap = y < x;
  if (LSwap) std::swap(x, y);
  int64_t n = DtWorkdaysBefore(y + 1) - DtWorkdaysBefore(x);
  for (double h : LHolidays)
    if (h >= double(x) && h <= double(y) && DtIsWorkday(int64_t(h))) --n;
  S.Push(double(LSwap ? -n : n));
}

double DtDays30360(int32_t y1, int32_t m1, int32_t d1, int32_t y2, int32_t m2, int32_t d2)
{
  return (double(y2 - y1) * 360 + double(m2 - m1) * 30 + double(d2 - d1)) / 360;
}

void DtYearFrac(TXLSFormulaEvaluator& E, int32_t AArgCount)
{
  TValueStack& S = *E.GetStack();
  int32_t LBasis = 0;
  double a, b;
  if (AArgCount > 2 && !S.PopResInt(LBasis)) return;
  // A basis below 0 is no basis at all; above 4 no day count is known.
  if (LBasis < 0) {
    S.PopRes();
    S.PopRes();
    return S.Push(errValue);
  }
  if (!S.PopResDateTime(b) || !S.PopResDateTime(a)) return;
  int64_t x = int64_t(std::floor(a)), z = int64_t(std::floor(b));
  if (x > z) std::swap(x, z);
  if (LBasis > 4) return S.Push(errNum);
  if (x == z) return S.Push(0.0);
  int32_t y1, m1, d1, y2, m2, d2;
  DtDecode(x, y1, m1, d1);
  DtDecode(z, y2, m2, d2);
  switch (LBasis) {
    case 0: {
      const bool LLastFeb1 = m1 == 2 && d1 == DtDaysInMonth(y1, 2);
      const bool LLastFeb2 = m2 == 2 && d2 == DtDaysInMonth(y2, 2);
      // A 31st start counts as the 30th wherever the end lies (the rule
      // that kept it when the end was no 31st is mended).
      if (LLastFeb1 && LLastFeb2) d2 = 30;
      if (LLastFeb1) d1 = 30;
      if (d2 == 31 && d1 >= 30) d2 = 30;
      if (d1 == 31) d1 = 30;
      return S.Push(DtDays30360(y1, m1, d1, y2, m2, d2));
    }
    case 1: {
      const double LDays = double(z - x);
      const bool LWithinYear =
          y1 == y2 || (y2 == y1 + 1 && (m1 > m2 || (m1 == m2 && d1 >= d2)));
      if (LWithinYear) {
        bool LLeap = y1 == y2 && DtLeap(y1);
        // A 29 February between the dates, both included.
        for (int32_t y = y1; y <= y2 && !LLeap; ++y)
          if (DtLeap(y)) {
            const int64_t f = DtSerialOf(y, 2, 29);
            if (f >= x && f <= z) LLeap = true;
          }
        if (m2 == 2 && d2 == 29) LLeap = true;
        return S.Push(LDays / (LLeap ? 366 : 365));
      }
      const double LAvg = double(DtSerialOf(y2 + 1, 1, 1) - DtSerialOf(y1, 1, 1)) / double(y2 - y1 + 1);
      return S.Push(LDays / LAvg);
    }
    case 2: return S.Push(double(z - x) / 360);
    case 3: return S.Push(double(z - x) / 365);
    default:
      if (d1 == 31) d1 = 30;
      if (d2 == 31) d2 = 30;
      return S.Push(DtDays30360(y1, m1, d1, y2, m2, d2));
  }
}

constexpr TXLSRoutineEntry cDateRoutines[] = {
    {u"DATE", &DtDate},
    {u"TIME", &DtTime},
    {u"DAY", &DtPart<dpDay>},
    {u"MONTH", &DtPart<dpMonth>},
    {u"YEAR", &DtPart<dpYear>},
    {u"HOUR", &DtPart<dpHour>},
    {u"MINUTE", &DtPart<dpMinute>},
    {u"SECOND", &DtPart<dpSecond>},
    {u"WEEKDAY", &DtWeekday},
    {u"NOW", &DtNow},
    {u"TODAY", &DtToday},
    {u"DATEVALUE", &DtDateValueR},
    {u"TIMEVALUE", &DtTimeValueR},
    {u"EOMONTH", &DtEoMonth},
    {u"DAYS360", &DtDays360},
    {u"WORKDAY", &DtWorkday},
    {u"NETWORKDAYS", &DtNetworkdays},
    {u"YEARFRAC", &DtYearFrac},
};

}  // namespace

std::span<const TXLSRoutineEntry> XLSDateRoutines() { return cDateRoutines; }
