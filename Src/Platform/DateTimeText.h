// Reading a date, a time or both from display text, the way the run-time
// library's TryStrToDate / TryStrToTime / TryStrToDateTime do: the order of
// day, month and year and the separators come from a TFormatSettings, never
// from a process-wide locale.
//
// A date is two or three unsigned numbers joined by AFS.DateSeparator, in
// the order of AFS.ShortDateFormat (M/d/y, d/M/y or y/M/d, read from the
// first of the letters d, m, y in it). Two numbers are the day and month of
// the current year. A year of one or two digits is put into the century
// window of 50 years around the current year ("30" is 2030 and "90" 1990
// in 2026). A time is hours and minutes, optional seconds and optional
// milliseconds after ".", joined by AFS.TimeSeparator, optionally followed
// by AFS.TimeAMString / AFS.TimePMString or "AM" / "PM" (any case; 12 AM is
// midnight). A date and a time are separated by blanks. Blanks around the
// text are ignored; anything else makes the text no date or time. Each
// number is at most 9 digits, so no text overflows.
#pragma once

#include <string_view>

#include "Platform/FormatSettings.h"
#include "Platform/Types.h"

// The date alone (time of day 0).
bool TryStrToDate(std::u16string_view S, TDateTime& AValue,
                  const TFormatSettings& AFS = TFormatSettings::Default());
// The time of day alone (date part 0).
bool TryStrToTime(std::u16string_view S, TDateTime& AValue,
                  const TFormatSettings& AFS = TFormatSettings::Default());
// A date, a time, or a date followed by a time.
bool TryStrToDateTime(std::u16string_view S, TDateTime& AValue,
                      const TFormatSettings& AFS = TFormatSettings::Default());
