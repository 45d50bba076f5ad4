/*
 * Converts between TDateTime, a count of days from 1899-12-30 with the time of day as fraction,
 * and calendar parts, Unix seconds and formatted text. Decoding goes through ToTimeStamp, which
 * rounds to whole milliseconds first, so that date, time and weekday of one value agree. The Try
 * functions check ranges, and EncodeDate and EncodeTime turn their refusal into EConvertError.
 * Formatting decodes a value once into TParts; AppendFormat then walks the format string and calls
 * itself for tokens that stand for a format from the settings.
 */
#include "Platform/DateTime.h"

#include <time.h>

#include <cmath>
#include <cstdlib>

#include "Platform/Math.h"
#include "Platform/QELException.h"
#include "Platform/Strings.h"

namespace {

constexpr int64_t cMSecsPerDay = 86400000;
// Days from 0001-01-01 (day 1) to 1899-12-30 (TDateTime 0).
constexpr int64_t cDateDelta = 693594;
// TDateTime of 1970-01-01.
constexpr int64_t cUnixDateDelta = 25569;

// Days of the year before each month, with a second row for leap years. Entry 0 is padding so that
// months 1 to 12 index directly.
constexpr int cDaysBefore[2][13] = {{0, 0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334},
                                    {0, 0, 31, 60, 91, 121, 152, 182, 213, 244, 274, 305, 335}};

// A TDateTime as whole days since 0001-01-01 (day 1) and milliseconds of
// the day, both taken from the value rounded to the millisecond; the time
// part of a negative value counts forward from its day.
struct TTimeStamp {
  int64_t Date;
  int64_t Time;
};

TTimeStamp ToTimeStamp(TDateTime AValue) {
  // Round raises EInvalidOp for NaN, infinities and values beyond any date.
  int64_t LMSecs = Round(AValue * double(cMSecsPerDay));
  TTimeStamp L;
  // Division cuts toward zero, which suits negative values: -1.25 is -108000000 ms, giving day -1
  // and a remainder of -21600000, whose absolute value is 06:00. A value less than half a
  // millisecond before midnight has already rounded into the next day.
  L.Date = cDateDelta + LMSecs / cMSecsPerDay;
  L.Time = std::llabs(LMSecs % cMSecsPerDay);
  return L;
}

// Day number (1 = 0001-01-01) to a proleptic Gregorian date.
void DaysToDate(int64_t ADays, int& AYear, int& AMonth, int& ADay) {
  // Days before 0001-01-01 have no date here and give 0 for all three parts, which callers must
  // expect.
  if (ADays <= 0) {
    AYear = AMonth = ADay = 0;
    return;
  }
  int64_t T = ADays - 1;
  // Takes off whole cycles from the largest down: 146097 days are 400 years, 36524 a century, 1461
  // four years.
  int64_t Y = 1 + (T / 146097) * 400;
  T %= 146097;
  int64_t I = T / 36524, D = T % 36524;
  if (I == 4) {
    --I;
    D += 36524;
  }
  Y += I * 100;
  Y += (D / 1461) * 4;
  D %= 1461;
  I = D / 365;
  D %= 365;
  // The same for 31 December of a leap year, which would otherwise start a fifth year.
  if (I == 4) {
    --I;
    D += 365;
  }
  Y += I;
  AYear = int(Y);
  const int* LTable = cDaysBefore[IsLeapYear(AYear) ? 1 : 0];
  int M = 12;
  while (M > 1 && LTable[M] > D) --M;
  // LTable[M] is the last month start not after D. With D = 59 that is 1 March in a common year,
  // but 29 February in a leap year.
  AMonth = M;
  ADay = int(D - LTable[M]) + 1;
}

struct TParts {
  int Year, Month, Day, Hour, Min, Sec, MSec, DayOfWeek;
};

// ADigits is a minimum: shorter numbers get leading zeros, longer ones are kept whole, and 0 means
// no padding.
void AppendNumber(std::u16string& AOut, int AValue, int ADigits) {
  std::u16string L = IntToStr(AValue);
  if (int(L.size()) < ADigits) AOut.append(size_t(ADigits) - L.size(), u'0');
  AOut += L;
}

inline char16_t Upper(char16_t C) { return (C >= u'a' && C <= u'z') ? char16_t(C - 32) : C; }

// Case-insensitive ASCII prefix test of F at AAt.
bool HasAt(std::u16string_view F, size_t AAt, const char* AText) {
  for (size_t k = 0; AText[k]; ++k)
    if (AAt + k >= F.size() || Upper(F[AAt + k]) != char16_t(AText[k])) return false;
  return true;
}

// Whether an am/pm specifier follows AFrom (outside quotes): hours then
// count on a 12-hour clock.
bool TwelveHourAhead(std::u16string_view F, size_t AFrom) {
  bool LInQuotes = false;
  for (size_t k = AFrom; k < F.size(); ++k) {
    char16_t C = F[k];
    if (C == u'\'' || C == u'"') {
      LInQuotes = !LInQuotes;
    } else if (!LInQuotes && (C == u'a' || C == u'A')) {
      if (HasAt(F, k, "AM/PM") || HasAt(F, k, "A/P") || HasAt(F, k, "AMPM")) return true;
    }
  }
  return false;
}

void AppendFormat(std::u16string& R, std::u16string_view F, const TParts& P, const TFormatSettings& AFS,
                  int ALevel) {
  // Nested formats (ddddd, c, t ...) go two levels deep, so settings that
  // name each other cannot recurse without end.
  if (ALevel >= 2) return;
  char16_t LLastToken = 0;
  size_t i = 0;
  const size_t n = F.size();
  while (i < n) {
    char16_t LStarter = F[i++];
    char16_t LToken = Upper(LStarter);
    if (LToken >= u'A' && LToken <= u'Z') {
      // An "m" directly after an hour token means minutes. Only letters update LLastToken, so the
      // colon in "hh:mm" does not break the link; in "yyyy-mm" it stays the month.
      if (LToken == u'M' && LLastToken == u'H') LToken = u'N';
      LLastToken = LToken;
    }
    // Consumes the rest of a run of the same character and moves i past it. It compares the exact
    // character, so "Mm" counts as two runs.
    auto GetCount = [&]() {
      int LCount = 1;
      while (i < n && F[i] == LStarter) {
        ++i;
        ++LCount;
      }
      return LCount;
    };
    switch (LToken) {
      case u'Y':
        if (GetCount() <= 2)
          AppendNumber(R, P.Year % 100, 2);
        else
          AppendNumber(R, P.Year, 4);
        break;
      case u'M': {
        int LCount = GetCount();
        // A date before year 1 decodes to month 0, which has no name in the tables, so the number
        // is written.
        if (P.Month < 1 || P.Month > 12) {
          AppendNumber(R, P.Month, LCount >= 2 ? 2 : 0);
        } else if (LCount <= 2) {
          AppendNumber(R, P.Month, LCount == 1 ? 0 : 2);
        } else {
          R += LCount == 3 ? AFS.ShortMonthNames[size_t(P.Month - 1)] : AFS.LongMonthNames[size_t(P.Month - 1)];
        }
        break;
      }
      case u'D': {
        int LCount = GetCount();
        switch (LCount) {
          case 1: AppendNumber(R, P.Day, 0); break;
          case 2: AppendNumber(R, P.Day, 2); break;
          case 3: R += AFS.ShortDayNames[size_t(P.DayOfWeek - 1)]; break;
          case 4: R += AFS.LongDayNames[size_t(P.DayOfWeek - 1)]; break;
          case 5: AppendFormat(R, AFS.ShortDateFormat, P, AFS, ALevel + 1); break;
          default: AppendFormat(R, AFS.LongDateFormat, P, AFS, ALevel + 1); break;
        }
        break;
      }
      case u'H': {
        int LCount = GetCount();
        int H = P.Hour;
        // Looks from i, which GetCount has already moved past the hour run. On the 12-hour clock 0
        // and 12 both give 12, and 13 gives 1.
        if (TwelveHourAhead(F, i)) {
          if (H >= 12) H -= 12;
          if (H == 0) H = 12;
        }
        AppendNumber(R, H, LCount == 1 ? 0 : 2);
        break;
      }
      case u'N':
        AppendNumber(R, P.Min, GetCount() == 1 ? 0 : 2);
        break;
      case u'S':
        AppendNumber(R, P.Sec, GetCount() == 1 ? 0 : 2);
        break;
      case u'Z':
        AppendNumber(R, P.MSec, GetCount() == 1 ? 0 : 3);
        break;
      case u'T':
        AppendFormat(R, GetCount() == 1 ? AFS.ShortTimeFormat : AFS.LongTimeFormat, P, AFS, ALevel + 1);
        break;
      case u'C':
        GetCount();
        AppendFormat(R, AFS.ShortDateFormat, P, AFS, ALevel + 1);
        // At exactly midnight only the date is written.
        if (P.Hour != 0 || P.Min != 0 || P.Sec != 0 || P.MSec != 0) {
          R += u' ';
          AppendFormat(R, AFS.LongTimeFormat, P, AFS, ALevel + 1);
        }
        break;
      case u'A': {
        // i is already past the "a", so the comparisons start one back. The longer "AAAA" must be
        // tested before "AAA", which is its beginning.
        size_t LAt = i - 1;
        if (HasAt(F, LAt, "AM/PM")) {
          // Copies "am"/"pm" in the case the format writes it.
          size_t LFrom = P.Hour >= 12 ? LAt + 3 : LAt;
          R.append(F.substr(LFrom, 2));
          i = LAt + 5;
        } else if (HasAt(F, LAt, "A/P")) {
          R += F[P.Hour >= 12 ? LAt + 2 : LAt];
          i = LAt + 3;
        } else if (HasAt(F, LAt, "AMPM")) {
          R += P.Hour < 12 ? AFS.TimeAMString : AFS.TimePMString;
          i = LAt + 4;
        } else if (HasAt(F, LAt, "AAAA")) {
          R += AFS.LongDayNames[size_t(P.DayOfWeek - 1)];
          i = LAt + 4;
        } else if (HasAt(F, LAt, "AAA")) {
          R += AFS.ShortDayNames[size_t(P.DayOfWeek - 1)];
          i = LAt + 3;
        } else {
          R += LStarter;
        }
        break;
      }
      case u'/':
        if (AFS.DateSeparator != 0) R += AFS.DateSeparator;
        break;
      case u':':
        if (AFS.TimeSeparator != 0) R += AFS.TimeSeparator;
        break;
      case u'\'':
      case u'"': {
        size_t LEnd = F.find(LStarter, i);
        // A quote that is never closed takes the rest of the format as literal text.
        if (LEnd == std::u16string_view::npos) LEnd = n;
        R.append(F.substr(i, LEnd - i));
        i = LEnd < n ? LEnd + 1 : n;
        break;
      }
      default:
        R += LStarter;
        break;
    }
  }
}

TDateTime FromTm(const struct tm& ATm, long ANanoSecs) {
  int LSec = ATm.tm_sec > 59 ? 59 : ATm.tm_sec;  // a leap second stays in its minute
  // struct tm counts years from 1900 and months from 0. The nanoseconds are cut to milliseconds,
  // not rounded, so they stay at 999 or below.
  return EncodeDate(ATm.tm_year + 1900, ATm.tm_mon + 1, ATm.tm_mday) +
         EncodeTime(ATm.tm_hour, ATm.tm_min, LSec, int(ANanoSecs / 1000000));
}

}  // namespace

bool IsLeapYear(int AYear) { return AYear % 4 == 0 && (AYear % 100 != 0 || AYear % 400 == 0); }

int DaysInMonth(int AYear, int AMonth) {
  static constexpr int cDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (AMonth < 1 || AMonth > 12) return 0;
  return AMonth == 2 && IsLeapYear(AYear) ? 29 : cDays[AMonth - 1];
}

// Leaves AResult untouched when it returns false.
bool TryEncodeDate(int AYear, int AMonth, int ADay, TDateTime& AResult) {
  if (AYear < 1 || AYear > 9999 || AMonth < 1 || AMonth > 12 || ADay < 1 || ADay > DaysInMonth(AYear, AMonth))
    return false;
  int64_t I = AYear - 1;
  // Days in the full years before, with their leap days, plus the days in this year. For
  // 1900-01-01 that is 693135 + 474 - 18 + 4 + 0 + 1 = 693596, and less cDateDelta the result is
  // 2.
  int64_t LDays = I * 365 + I / 4 - I / 100 + I / 400 + cDaysBefore[IsLeapYear(AYear) ? 1 : 0][AMonth] + ADay;
  AResult = double(LDays - cDateDelta);
  return true;
}

bool TryEncodeTime(int AHour, int AMin, int ASec, int AMSec, TDateTime& AResult) {
  if (AHour < 0 || AHour > 23 || AMin < 0 || AMin > 59 || ASec < 0 || ASec > 59 || AMSec < 0 || AMSec > 999)
    return false;
  // The range check keeps the result below 1, so it can be added to a date without changing the
  // day: 18:00 is 64800000 / 86400000 = 0.75.
  AResult = double(((int64_t(AHour) * 60 + AMin) * 60 + ASec) * 1000 + AMSec) / double(cMSecsPerDay);
  return true;
}

TDateTime EncodeDate(int AYear, int AMonth, int ADay) {
  TDateTime L;
  if (!TryEncodeDate(AYear, AMonth, ADay, L)) throw EConvertError(u"Invalid argument to date encode");
  return L;
}

TDateTime EncodeTime(int AHour, int AMin, int ASec, int AMSec) {
  TDateTime L;
  if (!TryEncodeTime(AHour, AMin, ASec, AMSec, L)) throw EConvertError(u"Invalid argument to time encode");
  return L;
}

void DecodeDate(TDateTime ADate, int& AYear, int& AMonth, int& ADay) {
  DaysToDate(ToTimeStamp(ADate).Date, AYear, AMonth, ADay);
}

void DecodeTime(TDateTime ATime, int& AHour, int& AMin, int& ASec, int& AMSec) {
  int64_t T = ToTimeStamp(ATime).Time;
  AHour = int(T / 3600000);
  AMin = int(T / 60000 % 60);
  ASec = int(T / 1000 % 60);
  AMSec = int(T % 1000);
}

int DayOfWeek(TDateTime ADate) {
  int64_t LDays = ToTimeStamp(ADate).Date;
  // Returns 1 for Sunday to 7 for Saturday; day 1, a Monday, gives 2. The second modulo keeps the
  // result in range for negative day numbers.
  return int(((LDays % 7) + 7) % 7) + 1;
}

// Local time. Date and time come from one reading of the clock, so they cannot fall on different
// sides of midnight.
TDateTime Now() {
  struct timespec LTs;
  clock_gettime(CLOCK_REALTIME, &LTs);
  time_t LSecs = LTs.tv_sec;
  struct tm LTm;
  localtime_r(&LSecs, &LTm);
  return FromTm(LTm, LTs.tv_nsec);
}

TDateTime Date() { return std::trunc(Now()); }

TDateTime Time() {
  TDateTime L = Now();
  return L - std::trunc(L);
}

TDateTime NowUTC() {
  struct timespec LTs;
  clock_gettime(CLOCK_REALTIME, &LTs);
  time_t LSecs = LTs.tv_sec;
  struct tm LTm;
  gmtime_r(&LSecs, &LTm);
  return FromTm(LTm, LTs.tv_nsec);
}

std::u16string FormatDateTime(std::u16string_view AFormat, TDateTime ADateTime, const TFormatSettings& AFS) {
  TParts P;
  DecodeDate(ADateTime, P.Year, P.Month, P.Day);
  DecodeTime(ADateTime, P.Hour, P.Min, P.Sec, P.MSec);
  P.DayOfWeek = DayOfWeek(ADateTime);
  std::u16string R;
  // An empty format means "C": the short date, followed by the time unless it is midnight.
  AppendFormat(R, AFormat.empty() ? std::u16string_view(u"C") : AFormat, P, AFS, 0);
  return R;
}

std::u16string DateTimeToStr(TDateTime ADateTime, const TFormatSettings& AFS) {
  return FormatDateTime(u"", ADateTime, AFS);
}

std::u16string DateToStr(TDateTime ADate, const TFormatSettings& AFS) {
  return FormatDateTime(AFS.ShortDateFormat, ADate, AFS);
}

TDateTime UnixToDateTime(int64_t ASeconds) {
  int64_t LDays = ASeconds / 86400, LRest = ASeconds % 86400;
  // Rounds the day down for times before 1970: -1 second becomes day -1 and 86399 seconds, which
  // is 1969-12-31 23:59:59.
  if (LRest < 0) {
    LRest += 86400;
    --LDays;
  }
  double LDay = double(LDays + cUnixDateDelta);
  double LTime = double(LRest) / 86400.0;
  // Before 1899-12-30 the time still counts forward from the day.
  return LDay >= 0 ? LDay + LTime : LDay - LTime;
}

int64_t DateTimeToUnix(TDateTime ADateTime) {
  int64_t LDays = Trunc(ADateTime);
  // Far beyond any date: the seconds would not fit.
  if (LDays > 100000000000LL || LDays < -100000000000LL) throw EInvalidOp(u"Invalid floating point operation");
  // The absolute fraction undoes the sign rule of UnixToDateTime: -1.25 is day -1 plus 21600
  // seconds. A fraction that rounds up to 86400 carries into the next day through the sum below.
  int64_t LSecs = Round(std::fabs(ADateTime - double(LDays)) * 86400.0);
  return (LDays - cUnixDateDelta) * 86400 + LSecs;
}
