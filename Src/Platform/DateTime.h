// TDateTime: days since 1899-12-30 as a double; the fraction is the time of
// day. Negative values count back from 1899-12-30 with a positive fraction
// (the run-time library's convention).
#pragma once

#include <cstdint>
#include <string>

#include "Platform/FormatSettings.h"
#include "Platform/Types.h"

bool IsLeapYear(int AYear);
int DaysInMonth(int AYear, int AMonth);
bool TryEncodeDate(int AYear, int AMonth, int ADay, TDateTime& AResult);
bool TryEncodeTime(int AHour, int AMin, int ASec, int AMSec, TDateTime& AResult);
// Raise EConvertError "Invalid argument to date encode" / "... time encode".
TDateTime EncodeDate(int AYear, int AMonth, int ADay);
TDateTime EncodeTime(int AHour, int AMin, int ASec, int AMSec);
void DecodeDate(TDateTime ADate, int& AYear, int& AMonth, int& ADay);
void DecodeTime(TDateTime ATime, int& AHour, int& AMin, int& ASec, int& AMSec);
// 1 = Sunday .. 7 = Saturday.
int DayOfWeek(TDateTime ADate);

// Local time now / today / the current time of day.
TDateTime Now();
TDateTime Date();
TDateTime Time();
// UTC now.
TDateTime NowUTC();

// The run-time library's FormatDateTime with the usual specifiers (d dd ddd
// dddd ddddd dddddd m mm mmm mmmm yy yyyy h hh n nn s ss z zzz t tt am/pm
// a/p ampm c / : and quoted literals); "m" after "h" means minutes.
std::u16string FormatDateTime(std::u16string_view AFormat, TDateTime ADateTime,
                              const TFormatSettings& AFS = TFormatSettings::Default());
std::u16string DateTimeToStr(TDateTime ADateTime,
                             const TFormatSettings& AFS = TFormatSettings::Default());
std::u16string DateToStr(TDateTime ADate, const TFormatSettings& AFS = TFormatSettings::Default());

// Unix time (seconds since 1970-01-01 UTC) <-> TDateTime (no time zone).
TDateTime UnixToDateTime(int64_t ASeconds);
int64_t DateTimeToUnix(TDateTime ADateTime);
