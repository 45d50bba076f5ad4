// TDateTime: days since 1899-12-30, encode/decode, formatting, Unix time.
// std::chrono's civil calendar serves as the independent oracle.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <limits>

#include "Platform/DateTime.h"
#include "Platform/QELException.h"
#include "Platform/Strings.h"

namespace {

using namespace std::chrono;

// Day zero of TDateTime. Subtracting it from a chrono date gives the expected day number without
// using the code under test.
constexpr sys_days cEpoch = sys_days(year(1899) / December / 30);

TEST(DateTime, EncodeDecodeMatchCivilCalendarOverAllYears) {
  // Every 7th day from 0001-01-01 to 9999-12-31, plus the first days of
  // every month around the turn of centuries (leap rules).
  const int LFirst = (sys_days(year(1) / January / 1) - cEpoch).count();
  const int LLast = (sys_days(year(9999) / December / 31) - cEpoch).count();
  for (int D = LFirst; D <= LLast; D += 7) {
    year_month_day LYmd{cEpoch + days(D)};
    int Y, M, Dd;
    DecodeDate(D, Y, M, Dd);
    ASSERT_EQ(Y, int(LYmd.year())) << D;
    ASSERT_EQ(M, int(unsigned(LYmd.month()))) << D;
    ASSERT_EQ(Dd, int(unsigned(LYmd.day()))) << D;
    ASSERT_EQ(EncodeDate(Y, M, Dd), double(D));
    // chrono counts from Sunday as 0 and DayOfWeek from Sunday as 1, hence the added 1: Saturday
    // is 6 there and 7 here.
    ASSERT_EQ(DayOfWeek(D), int(weekday(cEpoch + days(D)).c_encoding()) + 1) << D;
  }
  // 1600, 2000 and 2400 are leap years, while 1700, 1900 and 2100 are not, being divisible by 100
  // but not by 400. In 1899 the day numbers pass from negative to positive.
  for (int Y : {1600, 1700, 1899, 1900, 2000, 2100, 2400}) {
    for (int M = 1; M <= 12; ++M) {
      // chrono finds the month's last day by itself, so a wrong DaysInMonth gives a different day
      // number or makes EncodeDate raise.
      sys_days LDay = year(Y) / month(M) / last;
      TDateTime LValue = EncodeDate(Y, M, DaysInMonth(Y, M));
      EXPECT_EQ(LValue, double((LDay - cEpoch).count())) << Y << "-" << M;
    }
  }
}

TEST(DateTime, KnownValues) {
  EXPECT_EQ(EncodeDate(1899, 12, 30), 0.0);
  EXPECT_EQ(EncodeDate(1900, 1, 1), 2.0);
  EXPECT_EQ(EncodeDate(1970, 1, 1), 25569.0);
  EXPECT_EQ(EncodeDate(1, 1, 1), -693593.0);
  EXPECT_EQ(EncodeDate(9999, 12, 31), 2958465.0);
  EXPECT_EQ(DayOfWeek(0), 7);  // a Saturday
  EXPECT_EQ(EncodeTime(12, 0, 0, 0), 0.5);
  EXPECT_EQ(EncodeTime(6, 0, 0, 0), 0.25);
  EXPECT_TRUE(IsLeapYear(2000));
  EXPECT_FALSE(IsLeapYear(1900));
  EXPECT_EQ(DaysInMonth(2024, 2), 29);
  EXPECT_EQ(DaysInMonth(2023, 2), 28);
  // A month out of range answers 0 days and raises nothing.
  EXPECT_EQ(DaysInMonth(2023, 13), 0);
}

TEST(DateTime, InvalidPartsRaise) {
  // A marker value: the failing calls below must leave their output argument untouched, which the
  // check for 123 confirms.
  TDateTime L = 123;
  EXPECT_FALSE(TryEncodeDate(2023, 2, 29, L));
  EXPECT_FALSE(TryEncodeDate(0, 1, 1, L));
  EXPECT_FALSE(TryEncodeDate(10000, 1, 1, L));
  EXPECT_FALSE(TryEncodeTime(24, 0, 0, 0, L));
  EXPECT_FALSE(TryEncodeTime(0, 60, 0, 0, L));
  EXPECT_FALSE(TryEncodeTime(0, 0, 0, 1000, L));
  EXPECT_FALSE(TryEncodeTime(-1, 0, 0, 0, L));
  EXPECT_EQ(L, 123);
  try {
    EncodeDate(2023, 2, 30);
    // Reached when nothing was raised; without it a silent success would pass the test.
    FAIL();
  } catch (const EConvertError& E) {
    EXPECT_EQ(E.Message(), u"Invalid argument to date encode");
  }
  try {
    EncodeTime(25, 0, 0, 0);
    FAIL();
  } catch (const EConvertError& E) {
    EXPECT_EQ(E.Message(), u"Invalid argument to time encode");
  }
  int Y, M, D;
  // Neither NaN nor 1e300 fits an integer day number, and converting such a double is undefined in
  // C++, so the range has to be checked before the conversion.
  EXPECT_THROW(DecodeDate(std::numeric_limits<double>::quiet_NaN(), Y, M, D), EInvalidOp);
  EXPECT_THROW(DecodeDate(1e300, Y, M, D), EInvalidOp);
}

TEST(DateTime, NegativeValuesCountTheTimeForwardFromTheDay) {
  // The whole part, cut towards zero, is the day, and the fraction without its sign is the time.
  // So -1.25 is day -1, 1899-12-29, plus 0.25 of a day, 06:00. It follows that -0.75 and 0.75 mean
  // the same moment, and that below zero a smaller number can be a later time within its day.
  struct Case {
    TDateTime Value;
    int Y, M, D, H, N;
  } Cases[] = {
      {-1.25, 1899, 12, 29, 6, 0},
      {-0.75, 1899, 12, 30, 18, 0},
      {-2.5, 1899, 12, 28, 12, 0},
      {1.75, 1899, 12, 31, 18, 0},
      {-693593.5, 1, 1, 1, 12, 0},
  };
  for (const auto& C : Cases) {
    int Y, M, D, H, N, S, MS;
    DecodeDate(C.Value, Y, M, D);
    DecodeTime(C.Value, H, N, S, MS);
    EXPECT_EQ(Y, C.Y) << C.Value;
    EXPECT_EQ(M, C.M) << C.Value;
    EXPECT_EQ(D, C.D) << C.Value;
    EXPECT_EQ(H, C.H) << C.Value;
    EXPECT_EQ(N, C.N) << C.Value;
  }
  // Rounding down would give day -2, a Thursday; cutting towards zero gives day -1.
  EXPECT_EQ(DayOfWeek(-1.25), 6);  // Friday 1899-12-29
}

TEST(DateTime, TimeRoundsToTheMillisecond) {
  // The day number 45351 takes up part of the double's precision, so the time is stored slightly
  // off. Decoding has to round to the nearest millisecond, as cutting could show 998.
  TDateTime L = EncodeDate(2024, 2, 29) + EncodeTime(23, 59, 59, 999);
  int Y, M, D, H, N, S, MS;
  DecodeDate(L, Y, M, D);
  DecodeTime(L, H, N, S, MS);
  // Packing the parts into one decimal number checks them all in one comparison.
  EXPECT_EQ(Y * 10000 + M * 100 + D, 20240229);
  EXPECT_EQ(H * 10000000 + N * 100000 + S * 1000 + MS, 235959999);
  // Within half a millisecond of midnight the value is the next day.
  DecodeDate(EncodeDate(2024, 2, 29) + 0.9999999999, Y, M, D);
  // The fraction is about 9 microseconds short of midnight, so the date has to round along with
  // the time: March 1 gives 3 * 100 + 1.
  EXPECT_EQ(M * 100 + D, 301);
}

TEST(FormatDateTime, Specifiers) {
  const TDateTime L = EncodeDate(2024, 3, 5) + EncodeTime(14, 7, 9, 45);
  // An m means the month unless it follows an hour, as in hh:mm, where it means minutes. An am/pm
  // mark switches the whole format to the 12-hour clock, including an h that stands before it. An
  // empty format acts like c, and a quote left open runs to the end of the text.
  struct Case {
    const char16_t* Format;
    const char16_t* Text;
  } Cases[] = {
      {u"d dd ddd dddd", u"5 05 Tue Tuesday"},
      {u"m mm mmm mmmm", u"3 03 Mar March"},
      {u"yy yyyy y", u"24 2024 24"},
      {u"h hh n nn s ss z zzz", u"14 14 7 07 9 09 45 045"},
      {u"hh:mm:ss", u"14:07:09"},
      {u"h:m", u"14:7"},
      {u"yyyy-mm-dd\"T\"hh:nn:ss", u"2024-03-05T14:07:09"},
      {u"dd/mm/yyyy", u"05/03/2024"},
      {u"h:mm am/pm", u"2:07 pm"},
      {u"h:mm AM/PM", u"2:07 PM"},
      {u"h:mm a/p", u"2:07 p"},
      {u"hh:nn AMPM", u"02:07 PM"},
      {u"ddddd", u"3/5/2024"},
      {u"dddddd", u"Tuesday, March 5, 2024"},
      {u"t", u"2:07 PM"},
      {u"tt", u"2:07:09 PM"},
      {u"c", u"3/5/2024 2:07:09 PM"},
      {u"", u"3/5/2024 2:07:09 PM"},
      {u"'hh' hh", u"hh 14"},
      {u"'h:mm am/pm' h", u"h:mm am/pm 14"},  // quoted am/pm does not switch the clock
      {u"aaa aaaa", u"Tue Tuesday"},
      {u"x#", u"x#"},
      {u"'open", u"open"},
      {u"MMMM D, YYYY", u"March 5, 2024"},
  };
  for (const auto& C : Cases) EXPECT_EQ(FormatDateTime(C.Format, L), C.Text) << U8(C.Format);
  // On the 12-hour clock both hour 0 and hour 12 are shown as 12, and just the suffix tells them
  // apart.
  EXPECT_EQ(FormatDateTime(u"h AMPM", EncodeTime(0, 30, 0, 0)), u"12 AM");
  EXPECT_EQ(FormatDateTime(u"h AMPM", EncodeTime(12, 30, 0, 0)), u"12 PM");
  EXPECT_EQ(FormatDateTime(u"c", EncodeDate(2024, 3, 5)), u"3/5/2024");  // midnight: no time
  EXPECT_EQ(DateTimeToStr(EncodeDate(2000, 1, 2) + 0.5), u"1/2/2000 12:00:00 PM");
  EXPECT_EQ(DateToStr(EncodeDate(2000, 1, 2) + 0.5), u"1/2/2000");
}

TEST(FormatDateTime, SettingsAndNesting) {
  TFormatSettings LFS;
  LFS.DateSeparator = u'.';
  LFS.TimeSeparator = u'-';
  LFS.ShortDateFormat = u"dd/mm/yyyy";
  LFS.LongTimeFormat = u"hh:nn";
  LFS.LongMonthNames[0] = u"Januar";
  const TDateTime L = EncodeDate(2001, 1, 9) + EncodeTime(8, 5, 0, 0);
  // The slash and the colon in a format stand for the separators in the settings, so dd/mm/yyyy
  // gives dots and hh:nn gives 08-05.
  EXPECT_EQ(FormatDateTime(u"c", L, LFS), u"09.01.2001 08-05");
  EXPECT_EQ(FormatDateTime(u"mmmm", L, LFS), u"Januar");
  // Settings that refer to each other stop after two levels.
  LFS.ShortDateFormat = u"ddddd|";
  EXPECT_EQ(FormatDateTime(u"ddddd", L, LFS), u"|");
}

TEST(UnixTime, ConvertsBothWays) {
  EXPECT_EQ(UnixToDateTime(0), 25569.0);
  // 86400 + 43200 seconds are one and a half days, added to 25569, the day number of 1970-01-01.
  EXPECT_EQ(UnixToDateTime(86400 + 43200), 25570.5);
  EXPECT_EQ(DateTimeToUnix(25570.5), 86400 + 43200);
  // Before 1899-12-30 the value keeps its day and counts the time forward.
  const int64_t LBefore = (sys_days(year(1899) / December / 29) - sys_days(year(1970) / January / 1)).count() * 86400 + 6 * 3600;
  // Plain division and addition would give -0.75, which means 18:00 on the following day.
  EXPECT_EQ(UnixToDateTime(LBefore), -1.25);
  EXPECT_EQ(DateTimeToUnix(-1.25), LBefore);
  // Most seconds are no exact fraction of a day in binary, so the way back has to round to the
  // nearest second; cutting could lose one.
  for (int64_t S : {int64_t(1700000000), int64_t(-2208988800), int64_t(253402300799), int64_t(-1)})
    EXPECT_EQ(DateTimeToUnix(UnixToDateTime(S)), S) << S;
}

TEST(Clock, NowIsTodayAndConsistent) {
  TDateTime LBefore = Now();
  TDateTime LDate = Date();
  TDateTime LTime = Time();
  TDateTime LUtc = NowUTC();
  EXPECT_GT(LBefore, EncodeDate(2020, 1, 1));
  EXPECT_EQ(LDate, std::trunc(LDate));
  EXPECT_TRUE(LTime >= 0 && LTime < 1);
  EXPECT_LT(std::fabs(LUtc - LBefore), 1.1);  // time zones are within a day
  const double LUnixNow = double(duration_cast<seconds>(system_clock::now().time_since_epoch()).count());
  // The difference in days times 86400 is in seconds. Five are allowed because the clocks are read
  // one after the other.
  EXPECT_LT(std::fabs(UnixToDateTime(int64_t(LUnixNow)) - LUtc) * 86400, 5);
}

}  // namespace
