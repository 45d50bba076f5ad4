/*
 * Runs a formula's token code on a value stack and answers one value. Evaluate reads the tokens
 * from left to right, pushes operands and lets operators overwrite their left operand. A built-in
 * call goes through DoBuiltIn and CallFunction to a routine found by its id; SetResult opens a
 * window over the arguments, which the PopRes methods read from the last one back. Inside
 * SUMPRODUCT's arguments, operators and calls may be recorded as nodes in FArrays instead, and
 * ArrayAt computes them one position at a time. Helpers for reference texts, numbers written as
 * text, criteria and wildcards stand beside this.
 */
#include "QEL/formula/QELEvaluateFmla.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <span>

#include "Platform/DateTime.h"
#include "Platform/DateTimeText.h"
#include "Platform/QELLimits.h"
#include "Platform/Strings.h"
#include "QEL/formula/QELEvaluateFmla_CondSums.h"
#include "QEL/formula/QELEvaluateFmla_Dates.h"
#include "QEL/formula/QELEvaluateFmla_Logic.h"
#include "QEL/formula/QELEvaluateFmla_Math.h"
#include "QEL/formula/QELEvaluateFmla_Text.h"
#include "QEL/formula/QELEvaluateFmla_Lookup.h"
#include "QEL/formula/QELEvaluateFmla_Stats.h"
#include "QEL/formula/QELEvaluateFmla_Finance.h"
#include "QEL/formula/QELFormulaTypes.h"
#include "QEL/foundation/QELErrors.h"

// ---- A1 text writers ------------------------------------------------------------------

namespace {

// Letters of a 0-based column. The three ranges are the 26 one-letter names, the 26 * 26 = 676
// two-letter names up to 701 ("ZZ"), and the three-letter names from 702 ("AAA") on.
std::u16string EvColLetters(int32_t ACol)
{
  std::u16string s;
  if (ACol < 26) {
    s.push_back(char16_t(u'A' + ACol));
  } else if (ACol < 702) {
    // ACol / 26 is already 1 at the first two-letter column, hence the "- 1": column 26 gives 26 /
    // 26 = 1 and 26 % 26 = 0, so "AA", and column 701 gives 26 and 25, so "ZZ".
    s.push_back(char16_t(u'A' - 1 + ACol / 26));
    s.push_back(char16_t(u'A' + ACol % 26));
  } else {
    // With the shorter names taken off, the rest is a plain three-digit number to base 26. Column
    // 16383: d = 15681, d / 676 = 23 ("X"), e = 133, e / 26 = 5 ("F"), e % 26 = 3 ("D"), so "XFD".
    const int32_t d = ACol - 702;
    const int32_t e = d % 676;
    s.push_back(char16_t(u'A' + d / 676));
    s.push_back(char16_t(u'A' + e / 26));
    s.push_back(char16_t(u'A' + e % 26));
  }
  return s;
}

}  // namespace

std::u16string ColToRefStr(int32_t ACol, bool AAbsolute)
{
  return (AAbsolute ? u"$" : u"") + EvColLetters(ACol);
}

// Rows are 0-based inside and 1-based in text, so row 0 is written "1". The row is widened to 64
// bits before the 1 is added, so the largest 32-bit row does not overflow.
std::u16string RowToRefStr(int32_t ARow, bool AAbsolute)
{
  return (AAbsolute ? u"$" : u"") + IntToStr(int64_t(ARow) + 1);
}

std::u16string ColRowToRefStr(int32_t ACol, int32_t ARow) { return ColRowToRefStr(ACol, ARow, false, false); }

std::u16string ColRowToRefStr(int32_t ACol, int32_t ARow, bool AAbsCol, bool AAbsRow)
{
  return ColToRefStr(ACol, AAbsCol) + RowToRefStr(ARow, AAbsRow);
}

std::u16string ColsToRefStr(int32_t ACol1, int32_t ACol2, bool AAbsolute)
{
  return ColToRefStr(ACol1, AAbsolute) + u":" + ColToRefStr(ACol2, AAbsolute);
}

std::u16string RowsToRefStr(int32_t ARow1, int32_t ARow2, bool AAbsolute)
{
  return RowToRefStr(ARow1, AAbsolute) + u":" + RowToRefStr(ARow2, AAbsolute);
}

std::u16string AreaToRefStr(int32_t ACol1, int32_t ARow1, int32_t ACol2, int32_t ARow2)
{
  return ColRowToRefStr(ACol1, ARow1) + u":" + ColRowToRefStr(ACol2, ARow2);
}

std::u16string AreaToRefStr(int32_t ACol1, int32_t ARow1, int32_t ACol2, int32_t ARow2, bool AAbsCol1,
                            bool AAbsRow1, bool AAbsCol2, bool AAbsRow2)
{
  return ColRowToRefStr(ACol1, ARow1, AAbsCol1, AAbsRow1) + u":" + ColRowToRefStr(ACol2, ARow2, AAbsCol2, AAbsRow2);
}

// An area of one cell is written as the cell, "B2" and not "B2:B2".
std::u16string ShortAreaToRefStr(int32_t ACol1, int32_t ARow1, int32_t ACol2, int32_t ARow2)
{
  if (ACol1 == ACol2 && ARow1 == ARow2) return ColRowToRefStr(ACol1, ARow1);
  return AreaToRefStr(ACol1, ARow1, ACol2, ARow2);
}

// ---- Shared helpers -----------------------------------------------------------------

namespace {

// Raises for broken token code or wrong use of the stack. Errors that belong to the formula
// itself, such as #DIV/0!, travel as values on the stack and do not come through here.
[[noreturn]] void EvRaise(const char16_t* AMessage) { throw QELException(AMessage); }

// Resets a slot to a plain value of no kind, keeping the string's storage
// (so a reused slot does not allocate again).
void EvResetPlain(TXLSFormulaValue& AValue)
{
  AValue.Empty = false;
  AValue.RefType = xfrtNone;
  AValue.Cells = nullptr;
  AValue.Col1 = AValue.Col2 = AValue.Row1 = AValue.Row2 = 0;
  AValue.vStr.clear();
  AValue.ValType = xfvtUnknown;
  AValue.vFloat = 0;
  AValue.vBool = false;
  AValue.vErr = errUnknown;
  // -1 is the mark for "no array", since 0 is the index of the first node in FArrays. A slot that
  // kept an old index would be taken for an array by the calls that test Array >= 0.
  AValue.Array = -1;
}

// Overflow and undefined results end here as #NUM!: 1E308 * 10 is infinite and gives the error,
// not a number. The number comes in by value, so it may be read from the very slot that is reset.
void EvSetFloat(TXLSFormulaValue& AValue, double ANumber)
{
  EvResetPlain(AValue);
  // No NaN or infinity is ever handed on as a number.
  if (std::isfinite(ANumber)) {
    AValue.ValType = xfvtFloat;
    AValue.vFloat = ANumber;
  } else {
    AValue.ValType = xfvtError;
    AValue.vErr = errNum;
  }
}

void EvSetBool(TXLSFormulaValue& AValue, bool ABool)
{
  EvResetPlain(AValue);
  AValue.ValType = xfvtBoolean;
  AValue.vBool = ABool;
}

// AError is passed by value on purpose of the reset below: callers hand in the vErr of a value
// that is also AValue, and the reset would wipe a reference before it is stored.
void EvSetError(TXLSFormulaValue& AValue, TXc12CellError AError)
{
  EvResetPlain(AValue);
  AValue.ValType = xfvtError;
  AValue.vErr = AError;
}

const std::u16string& EvBoolText(bool AValue)
{
  static const std::u16string cTrue = u"TRUE";
  static const std::u16string cFalse = u"FALSE";
  return AValue ? cTrue : cFalse;
}

}  // namespace

// ---- Text as a number ------------------------------------------------------------------

namespace {

// Tabs, line ends and the other control characters count as blanks along with the space; a
// no-break space (U+00A0) lies above u' ' and does not.
bool TnBlank(char16_t c) { return c <= u' '; }
bool TnDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

std::u16string_view TnTrim(std::u16string_view S)
{
  while (!S.empty() && TnBlank(S.front())) S.remove_prefix(1);
  while (!S.empty() && TnBlank(S.back())) S.remove_suffix(1);
  return S;
}

// An empty prefix answers False. Otherwise a locale without a currency string would match any
// text, and TnNumber would count a currency sign as seen and skip the test for "$".
bool TnStartsWith(std::u16string_view S, std::u16string_view P)
{
  return !P.empty() && S.size() >= P.size() && S.substr(0, P.size()) == P;
}

// A number with a sign, a currency sign, thousands separators in groups of
// three and a trailing "%"; in parentheses (without a sign) it is negative,
// as accounts write it: "(1,000)", "($12)".
bool TnNumber(std::u16string_view S, double& ANumber, const TFormatSettings& AFS)
{
  // Each mark may be taken once. S is narrowed from both ends as marks are found, and what is left
  // must be the digits; the flags then decide whether the text is this reader's at all and what
  // sign and scale the number gets.
  bool LNegative = false, LSign = false, LCurrency = false, LPercent = false, LBracketed = false;
  if (S.size() > 2 && S.front() == u'(' && S.back() == u')') {
    LBracketed = true;
    S = TnTrim(S.substr(1, S.size() - 2));
  }
  // Called before and after the currency sign, so "-$5" and "$-5" both read as -5. A second sign
  // is left standing, and the test for a leading digit then refuses a text such as "-$-5".
  auto Sign = [&]() {
    if (!LSign && !S.empty() && (S.front() == u'-' || S.front() == u'+')) {
      LNegative = S.front() == u'-';
      LSign = true;
      S = TnTrim(S.substr(1));
    }
  };
  // The locale's sign is tried first and "$" after it, so an amount in dollars is read whatever
  // the locale's own currency is.
  auto Currency = [&]() {
    if (LCurrency) return;
    for (std::u16string_view c : {std::u16string_view(AFS.CurrencyString), std::u16string_view(u"$")})
      if (TnStartsWith(S, c)) {
        LCurrency = true;
        S = TnTrim(S.substr(c.size()));
        return;
      }
  };
  Sign();
  Currency();
  Sign();
  if (!S.empty() && S.back() == u'%') {
    LPercent = true;
    S = TnTrim(S.substr(0, S.size() - 1));
  }
  // The currency sign after the amount, where the locale writes it so.
  const std::u16string_view LSymbol = AFS.CurrencyString;
  if (!LCurrency && !LPercent && !LSymbol.empty() && S.size() > LSymbol.size() &&
      S.substr(S.size() - LSymbol.size()) == LSymbol) {
    LCurrency = true;
    S = TnTrim(S.substr(0, S.size() - LSymbol.size()));
  }
  if (S.empty() || !(TnDigit(S.front()) || S.front() == AFS.DecimalSeparator)) return false;
  // Thousands separators only between groups of three digits before the
  // decimal separator.
  std::u16string LPlain;
  // LGroup counts the digits since the last thousands separator. With "," as separator,
  // "1,234,567" meets its commas at counts 1 and 3 and ends at 3, so it is accepted.
  size_t i = 0, LGroup = 0;
  bool LGrouped = false;
  for (; i < S.size() && S[i] != AFS.DecimalSeparator && S[i] != u'e' && S[i] != u'E'; ++i) {
    if (TnDigit(S[i])) {
      LPlain += S[i];
      ++LGroup;
    } else if (S[i] == AFS.ThousandSeparator && AFS.ThousandSeparator != AFS.DecimalSeparator) {
      // A separator needs digits before it: one to three in the first group, three in each later
      // one. "1234,567" stops here with a first group of four, while "12,34" passes here and fails
      // after the loop, where its last group holds two.
      if (LGroup == 0 || (LGrouped && LGroup != 3) || (!LGrouped && LGroup > 3)) return false;
      LGrouped = true;
      LGroup = 0;
    } else {
      return false;
    }
  }
  if (LGrouped && LGroup != 3) return false;
  // Parentheses already make the amount negative, so a sign inside them, as in "(-5)", is refused
  // and not counted twice.
  if (LBracketed && LSign) return false;
  if (!LSign && !LCurrency && !LPercent && !LGrouped && !LBracketed) return false;  // plain numbers are TryStrToFloat's
  // The digits collected so far have lost their separators; the decimal part and exponent are
  // joined on unread, and TryStrToFloat judges them. "$1,234.5" arrives there as "1234" + ".5".
  LPlain += S.substr(i);
  double v;
  if (!TryStrToFloat(LPlain, v, AFS)) return false;
  if (LPercent) v /= 100;
  ANumber = LNegative || LBracketed ? -v : v;
  return true;
}

// The month 1..12 of a name (short or long, any case); 0 when none.
int TnMonth(std::u16string_view S, const TFormatSettings& AFS)
{
  // The English names are accepted whatever the locale, next to the locale's own. Both sides are
  // upper-cased, so "jan", "Jan" and "JAN" are the same month.
  static const std::array<std::u16string_view, 12> cShort = {u"JAN", u"FEB", u"MAR", u"APR", u"MAY", u"JUN",
                                                             u"JUL", u"AUG", u"SEP", u"OCT", u"NOV", u"DEC"};
  static const std::array<std::u16string_view, 12> cLong = {
      u"JANUARY", u"FEBRUARY", u"MARCH",     u"APRIL",   u"MAY",      u"JUNE",
      u"JULY",    u"AUGUST",   u"SEPTEMBER", u"OCTOBER", u"NOVEMBER", u"DECEMBER"};
  const std::u16string LUpper = UpperCase(std::u16string(S));
  for (int m = 0; m < 12; ++m)
    if (LUpper == cShort[size_t(m)] || LUpper == cLong[size_t(m)] ||
        LUpper == UpperCase(AFS.ShortMonthNames[size_t(m)]) || LUpper == UpperCase(AFS.LongMonthNames[size_t(m)]))
      return m + 1;
  return 0;
}

// The value of a run of at most nine digits.
int32_t TnInt(std::u16string_view S)
{
  // The characters are not looked at here: callers run TnDigits first, whose length limit of at
  // most nine keeps the value at or below 999999999 and so inside 32 bits. An empty run gives 0.
  int32_t v = 0;
  for (char16_t c : S) v = v * 10 + (c - u'0');
  return v;
}

// A year as written: one or two digits take the spreadsheet window.
int32_t TnYear(std::u16string_view S)
{
  const int32_t y = TnInt(S);
  // The window turns "29" into 2029 and "30" into 1930. It goes by the number of digits written,
  // not by the value: "0029" has four and stays the year 29.
  return S.size() <= 2 ? y + (y < 30 ? 2000 : 1900) : y;
}

bool TnDigits(std::u16string_view S, size_t AMax)
{
  // An empty field is refused, so "12:" or "1 /2" does not slip through as a field of zero. AMax
  // also protects TnInt from overflow.
  if (S.empty() || S.size() > AMax) return false;
  for (char16_t c : S)
    if (!TnDigit(c)) return false;
  return true;
}

// A whole number and a fraction after a blank, with an optional sign:
// "1 1/2", "-2 3/4".
bool TnFraction(std::u16string_view S, double& ANumber)
{
  // For "-2 3/4" the sign goes first, then the blank at 1 and the slash at 3 give 2, 3 and 4, so 2
  // + 3/4 = 2.75 and the answer is -2.75. Without a whole number, as in "1/2", there is no blank
  // and the text is left to the date readers.
  bool LNegative = false;
  if (!S.empty() && (S.front() == u'-' || S.front() == u'+')) {
    LNegative = S.front() == u'-';
    S.remove_prefix(1);
  }
  const size_t LBlank = S.find(u' ');
  const size_t LSlash = S.find(u'/');
  if (LBlank == std::u16string_view::npos || LSlash == std::u16string_view::npos || LSlash < LBlank) return false;
  const std::u16string_view LWhole = S.substr(0, LBlank);
  // The slice starts at the blank itself, and trimming it also allows several blanks between the
  // whole number and the fraction.
  const std::u16string_view LNumerator = TnTrim(S.substr(LBlank, LSlash - LBlank));
  const std::u16string_view LDenominator = S.substr(LSlash + 1);
  if (!TnDigits(LWhole, 9) || !TnDigits(LNumerator, 9) || !TnDigits(LDenominator, 9)) return false;
  const int32_t LBelow = TnInt(LDenominator);
  if (LBelow == 0) return false;
  const double v = TnInt(LWhole) + double(TnInt(LNumerator)) / LBelow;
  ANumber = LNegative ? -v : v;
  return true;
}

// A span of time the locale's time reader leaves (it stops at 23 hours):
// hours, minutes and seconds ("25:00", "48:30:15.5"), or minutes and
// seconds with a fraction ("25:00.5"); minutes and seconds below 60 after
// the first field, the seconds' fraction after the decimal separator.
bool TnDuration(std::u16string_view S, double& ANumber, const TFormatSettings& AFS)
{
  // The fraction is cut off first, because it decides what the fields mean: with a single colon
  // left, "25:00.5" is minutes and seconds, while "25:00" is hours and minutes.
  double LFraction = 0;
  bool LMinutesFirst = false;
  const size_t LPoint = S.find(AFS.DecimalSeparator);
  if (LPoint != std::u16string_view::npos) {
    const std::u16string_view LDigits = S.substr(LPoint + 1);
    if (!TnDigits(LDigits, 9)) return false;
    // The digits are read as a whole number and scaled by their count: "05" is 5 / 100 = 0.05, so
    // leading zeros keep their weight.
    LFraction = TnInt(LDigits) / std::pow(10.0, double(LDigits.size()));
    S = S.substr(0, LPoint);
    LMinutesFirst = std::count(S.begin(), S.end(), u':') == 1;
  }
  std::array<std::u16string_view, 3> LParts;
  size_t n = 0, p = 0;
  for (;;) {
    const size_t q = S.find(u':', p);
    // Tested before the field is stored, so a fourth field ends the reading and does not write
    // past the array.
    if (n == LParts.size()) return false;
    LParts[n++] = S.substr(p, q == std::u16string_view::npos ? std::u16string_view::npos : q - p);
    if (q == std::u16string_view::npos) break;
    p = q + 1;
  }
  if (n < 2 || !TnDigits(LParts[0], 6)) return false;
  double LSeconds = 0;
  for (size_t k = 1; k < n; ++k) {
    if (!TnDigits(LParts[k], 2) || TnInt(LParts[k]) >= 60) return false;
    // "48:30:15.5" gathers 30 * 60 + 15 = 1815 seconds here; the first field adds 48 * 3600 =
    // 172800 and the fraction 0.5, so the answer is 174615.5 / 86400 days.
    LSeconds = LSeconds * 60 + TnInt(LParts[k]);
  }
  // With two fields and no fraction the second one was minutes, but the loop counted it as
  // seconds: in "25:30" the 30 becomes 1800 here.
  if (n == 2 && !LMinutesFirst) LSeconds *= 60;  // h:mm
  const double LFirst = TnInt(LParts[0]) * (LMinutesFirst ? 60.0 : 3600.0);
  ANumber = (LFirst + LSeconds + LFraction) / 86400.0;
  return true;
}

// A date with a month name: day, month and year joined by "-", "/" or
// blanks ("15-Jan-2024", "15 January 2024"), or the month first ("Jan 15,
// 2024", "January 15 2024"); a time may follow after a blank.
bool TnNamedDate(std::u16string_view S, double& ANumber, const TFormatSettings& AFS)
{
  // Words: runs of letters or digits; separators "-", "/", ",", blanks.
  std::vector<std::u16string_view> LWords;
  // i stays behind the third word when the loop ends, and what follows it is read as the time: in
  // "15-Jan-2024 10:30" it stands at 11 and leaves " 10:30".
  size_t i = 0;
  while (i < S.size() && LWords.size() < 3) {
    while (i < S.size() && (S[i] == u'-' || S[i] == u'/' || S[i] == u',' || TnBlank(S[i]))) ++i;
    const size_t j0 = i;
    while (i < S.size() && !(S[i] == u'-' || S[i] == u'/' || S[i] == u',' || TnBlank(S[i]) || S[i] == u':')) ++i;
    if (i > j0) LWords.push_back(S.substr(j0, i - j0));
    // A word that runs into a colon is the hour of a time, so the date had too few words: "Jan 15
    // 10:30" is refused here and not read with 10 as its year.
    if (i < S.size() && S[i] == u':') return false;
  }
  // A month and a year alone name the month's first day ("Jan 2024").
  if (LWords.size() == 2 && i == S.size() && LWords[1].size() == 4 && TnDigits(LWords[1], 4)) {
    const int LMonth = TnMonth(LWords[0], AFS);
    TDateTime LFirst;
    if (LMonth == 0 || !TryEncodeDate(TnInt(LWords[1]), LMonth, 1, LFirst)) return false;
    ANumber = LFirst;
    return true;
  }
  if (LWords.size() != 3) return false;
  int m = 0;
  std::u16string_view LDay, LYear;
  // The middle word is tried as the month before the first one. The year is the third word in both
  // orders, so the two differ just in where the day stands.
  if ((m = TnMonth(LWords[1], AFS)) != 0) {
    LDay = LWords[0];
    LYear = LWords[2];
  } else if ((m = TnMonth(LWords[0], AFS)) != 0) {
    LDay = LWords[1];
    LYear = LWords[2];
  } else {
    return false;
  }
  // A year has one, two or four digits; three are refused. The limits on the lengths also keep
  // TnInt within its range, and TryEncodeDate then refuses days the month does not have.
  if (!TnDigits(LDay, 2) || !TnDigits(LYear, 4) || LYear.size() == 3) return false;
  TDateTime LDate;
  if (!TryEncodeDate(TnYear(LYear), m, TnInt(LDay), LDate)) return false;
  double LTime = 0;
  const std::u16string_view LRest = TnTrim(S.substr(i));
  if (!LRest.empty()) {
    TDateTime t;
    if (!TryStrToTime(LRest, t, AFS)) return false;
    LTime = t;
  }
  ANumber = LDate + LTime;
  return true;
}

// "yyyy-mm-dd", with an optional time after "T" or a blank.
bool TnIsoDate(std::u16string_view S, double& ANumber, const TFormatSettings& AFS)
{
  // The length is tested first, as the tests after it read up to the tenth character. The year has
  // four digits by its form and is taken as written, without the two-digit window.
  if (S.size() < 10 || S[4] != u'-' || S[7] != u'-' || !TnDigits(S.substr(0, 4), 4) || !TnDigits(S.substr(5, 2), 2) ||
      !TnDigits(S.substr(8, 2), 2))
    return false;
  TDateTime LDate;
  if (!TryEncodeDate(TnInt(S.substr(0, 4)), TnInt(S.substr(5, 2)), TnInt(S.substr(8, 2)), LDate)) return false;
  double LTime = 0;
  if (S.size() > 10) {
    if (S[10] != u'T' && S[10] != u' ') return false;
    TDateTime t;
    if (!TryStrToTime(S.substr(11), t, AFS)) return false;
    LTime = t;
  }
  ANumber = LDate + LTime;
  return true;
}

// A date in the locale's order (with or without a time), or a time alone
// (ADate False). A year of one or two digits is put into the spreadsheet
// window before the locale's reader sees it.
bool TnLocaleDate(std::u16string_view S, double& ANumber, const TFormatSettings& AFS, bool& ADate)
{
  // The first blank parts the date from a time. A date separator in the first part is what tells a
  // date from a time alone, and ADate carries that to the caller, who turns it into the kind of
  // the number.
  size_t LEnd = 0;
  while (LEnd < S.size() && !TnBlank(S[LEnd])) ++LEnd;
  const std::u16string_view LDatePart = S.substr(0, LEnd);
  ADate = LDatePart.find(AFS.DateSeparator) != std::u16string_view::npos;
  std::u16string LText(S);
  if (ADate) {
    std::vector<std::u16string_view> LFields;
    for (size_t p = 0;;) {
      const size_t q = LDatePart.find(AFS.DateSeparator, p);
      LFields.push_back(LDatePart.substr(p, q == std::u16string_view::npos ? std::u16string_view::npos : q - p));
      if (q == std::u16string_view::npos) break;
      p = q + 1;
    }
    // The year's field: the place of the first "y" among the first d, m
    // and y of the short format.
    size_t LYearAt = 2, LPlace = 0;
    // Runs of the same letter count once. "dd/mm/yyyy" passes D at place 0 and M at place 1 and
    // finds Y at 2; "yyyy-mm-dd" finds it at 0. A format without a "y" keeps the preset 2.
    char16_t LLast = 0;
    for (char16_t c : AFS.ShortDateFormat) {
      const char16_t u = c >= u'a' && c <= u'z' ? char16_t(c - 32) : c;
      if (u != u'D' && u != u'M' && u != u'Y') continue;
      if (u == LLast) continue;
      if (u == u'Y') {
        LYearAt = LPlace;
        break;
      }
      LLast = u;
      ++LPlace;
    }
    // Just a full date of three fields with a year of one or two digits is rewritten: "1/2/24"
    // becomes "1/2/2024". Other texts go to the locale's reader as they are.
    if (LFields.size() == 3 && LYearAt < 3 && TnDigits(LFields[LYearAt], 2)) {
      std::u16string LDate;
      for (size_t k = 0; k < 3; ++k) {
        if (k) LDate += AFS.DateSeparator;
        LDate += k == LYearAt ? IntToStr(TnYear(LFields[k])) : std::u16string(LFields[k]);
      }
      // The rest from LEnd on still begins with its blank, so the time stays parted from the
      // rewritten date.
      LText = LDate + std::u16string(S.substr(LEnd));
    }
  }
  TDateTime LValue;
  if (!TryStrToDateTime(LText, LValue, AFS)) return false;
  ANumber = LValue;
  return true;
}

}  // namespace

// The readers are tried in a fixed order and the first that accepts the text wins, so a text with
// two readings is a number before it is a date: "1 1/2" is 1.5. Spans of time come last, as they
// take what the locale's reader refuses. On False neither ANumber nor AKind is written; AKind may
// be nil.
bool XLSTextToNumber(std::u16string_view AText, double& ANumber, const TFormatSettings& AFS,
                     TXLSTextNumberKind* AKind)
{
  const std::u16string_view S = TnTrim(AText);
  TXLSTextNumberKind LKind = xtnNumber;
  double v = 0;
  bool LOk = TryStrToFloat(S, v, AFS) || TnNumber(S, v, AFS) || TnFraction(S, v);
  if (!LOk) {
    LKind = xtnDate;
    bool LDate = true;
    LOk = TnIsoDate(S, v, AFS) || TnNamedDate(S, v, AFS) || TnLocaleDate(S, v, AFS, LDate);
    // LDate starts as True and is changed by TnLocaleDate alone, so the other two date readers
    // report a date even when a time follows it.
    if (LOk && !LDate) LKind = xtnTime;
  }
  if (!LOk && TnDuration(S, v, AFS)) {
    LOk = true;
    LKind = xtnTime;
  }
  if (!LOk || !std::isfinite(v)) return false;
  ANumber = v;
  if (AKind) *AKind = LKind;
  return true;
}

// Compares as -1, 0 or 1, and treats two numbers as equal when they differ by less than 2^-48 of
// each of them. This hides the noise of binary fractions: 0.1 + 0.2 and 0.3 differ by about
// 5.6E-17, far below 0.3 * 2^-48, about 1.1E-15. Against zero the comparison is exact, since
// nothing is relatively near to it.
int XLSCompareNumbers(double A, double B)
{
  constexpr double cRelative = 1.0 / 281474976710656.0;  // 2^-48
  if (A != B && A != 0 && B != 0) {
    const double d = std::fabs(A - B);
    if (std::isfinite(d) && d < std::fabs(A) * cRelative && d < std::fabs(B) * cRelative) return 0;
  }
  return A < B ? -1 : (A > B ? 1 : 0);
}

// ---- Sizes and positions of areas ----------------------------------------------------

int64_t XLSAreaCols(const TXLSFormulaValue& AValue)
{
  // A value that is no area counts as one column. The subtraction is done in 64 bits, and an area
  // whose bounds are reversed counts 0 columns, not a negative number.
  if (AValue.RefType != xfrtArea) return 1;
  return std::max<int64_t>(int64_t(AValue.Col2) - AValue.Col1 + 1, 0);
}

int64_t XLSAreaRows(const TXLSFormulaValue& AValue)
{
  if (AValue.RefType != xfrtArea) return 1;
  return std::max<int64_t>(int64_t(AValue.Row2) - AValue.Row1 + 1, 0);
}

// Adds one side to the walk. A position counts the cells of an area row by row from its own top
// left corner, so cells of two areas that belong together share a position even when the areas lie
// in different places. The side keeps just the part that falls into the store's used range.
void TXLSPositionWalk::Add(const TXLSFormulaValue& AValue, const TXLSCellMMU* ASource)
{
  TSide LSide;
  if (AValue.RefType != xfrtArea) {
    // A single value's cut ends at position 0, the one place where ReadAt hands it out.
    LSide.LastRow = LSide.LastCol = 0;
  } else if (ASource && XLSAreaCols(AValue) > 0 && XLSAreaRows(AValue) > 0) {
    // All bounds are kept relative to the area's corner. For A1:C100 over a used range of B2:B3,
    // Width is 3, both columns are 1 and the rows run from 1 to 2, so the side holds the positions
    // 1 * 3 + 1 = 4 and 2 * 3 + 1 = 7.
    const TXLSCellArea d = ASource->GetDimension();
    LSide.Width = XLSAreaCols(AValue);
    LSide.FirstCol = std::max<int64_t>(AValue.Col1, d.Col1) - AValue.Col1;
    LSide.LastCol = std::min<int64_t>(AValue.Col2, d.Col2) - AValue.Col1;
    LSide.Row = std::max<int64_t>(AValue.Row1, d.Row1) - AValue.Row1;
    // When no column of the area is in use there is nothing to visit, and a last row of -1 lies
    // below any first row.
    LSide.LastRow = LSide.FirstCol <= LSide.LastCol ? std::min<int64_t>(AValue.Row2, d.Row2) - AValue.Row1 : -1;
  }
  FSides.push_back(LSide);
}

// Hands out, in rising order and without repeats, the positions at which at least one side has a
// cell in use. Positions empty on all sides are skipped, so whole columns cost no more than their
// used part.
bool TXLSPositionWalk::Next(int64_t& APosition)
{
  if (FNext > FEnd) {
    // A new stretch: the first position from FNext on that some side's cut
    // holds, up to the end of the longest cut row holding it.
    int64_t LStart = std::numeric_limits<int64_t>::max();
    // The division rounds up to the first row whose last used cell is not behind FNext. With Width
    // 3, LastCol 1 and FNext 5 it gives (5 - 1 + 2) / 3 = 2, and that row's first position is 2 *
    // 3 + 1 = 7.
    for (TSide& d : FSides) {
      // Rows of the cut that end before FNext are behind the walk.
      if (FNext > d.LastCol) d.Row = std::max(d.Row, (FNext - d.LastCol + d.Width - 1) / d.Width);
      if (d.Row <= d.LastRow) LStart = std::min(LStart, std::max(FNext, d.Row * d.Width + d.FirstCol));
    }
    if (LStart == std::numeric_limits<int64_t>::max()) return false;
    // The stretch reaches to the end of the longest side that already covers LStart, so the sides
    // need no new search at each step. A side that starts later and reaches further is picked up
    // by the next stretch.
    int64_t LEnd = LStart;
    for (const TSide& d : FSides)
      if (d.Row <= d.LastRow && d.Row * d.Width + d.FirstCol <= LStart)
        LEnd = std::max(LEnd, d.Row * d.Width + d.LastCol);
    FNext = LStart;
    FEnd = LEnd;
  }
  APosition = FNext++;
  return true;
}

// The way back from a position to a cell: the remainder gives the column, the quotient the row. In
// B2:D5, three columns wide, position 4 is one column and one row in, so C3. False for a value
// that is no area and for positions outside it; the zero width is tested before it divides.
bool TXLSPositionWalk::CellAt(const TXLSFormulaValue& AValue, int64_t APosition, int32_t& ACol, int32_t& ARow)
{
  const int64_t LWidth = XLSAreaCols(AValue);
  if (AValue.RefType != xfrtArea || APosition < 0 || LWidth == 0 ||
      APosition / LWidth >= XLSAreaRows(AValue))
    return false;
  ACol = int32_t(AValue.Col1 + APosition % LWidth);
  ARow = int32_t(AValue.Row1 + APosition / LWidth);
  return true;
}

// ---- TValStackIterator -----------------------------------------------------------------

TValStackIterator::TValStackIterator(TValueStack* AOwner) : FOwner(AOwner) {}

TValStackIterator::~TValStackIterator() = default;

// Starts a walk over one value and drops a former second side. The value is copied, so the walk
// does not depend on the stack slot it came from. Next must be called before the first result is
// read.
void TValStackIterator::BeginIterate(const TXLSFormulaValue& AValue, bool AHaltOnError)
{
  FLinked.reset();
  FPaired = false;
  FFV = AValue;
  FHaltOnError = AHaltOnError;
  FDone = false;
  FIndex = 0;
  // A value that names its own cell store is read from there; the owner's store stands in when it
  // names none.
  FSource = AValue.Cells ? AValue.Cells : (FOwner ? FOwner->GetCells() : nullptr);
  FDimension = FSource ? FSource->GetDimension() : TXLSCellArea{};
  EvResetPlain(FResult);
  if (AValue.RefType == xfrtArea) {
    // The area cut to the used range; an empty cut is a walk without items.
    FFirstCol = std::max(AValue.Col1, FDimension.Col1);
    FLastCol = std::min(AValue.Col2, FDimension.Col2);
    FRow = std::max(AValue.Row1, FDimension.Row1);
    FLastRow = std::min(AValue.Row2, FDimension.Row2);
    // One before the first column, because Step moves on before it reads.
    FCol = FFirstCol - 1;
    if (!FSource || FFirstCol > FLastCol || FRow > FLastRow) FDone = true;
  }
}

void TValStackIterator::BeginIterate(const TXLSFormulaValue& AValue1, const TXLSFormulaValue& AValue2,
                                     bool AHaltOnError)
{
  // Sets up this side as a walk of its own first, which also fixes its cell source; the second
  // side gets the same by its own iterator. The columns and rows prepared there are not used
  // afterwards, as both sides then go by FPositions.
  BeginIterate(AValue1, AHaltOnError);
  FLinked = std::make_unique<TValStackIterator>(FOwner);
  FLinked->SetIgnoreError(FIgnoreError);
  FLinked->BeginIterate(AValue2, AHaltOnError);
  // Each side cut to its own used range would shift its cells against the
  // other's wherever a range reaches past that range: both go by position.
  FPaired = true;
  // A fresh walk, since one used before still holds its old sides and its place.
  FPositions = TXLSPositionWalk();
  FPositions.Add(AValue1, FSource);
  FPositions.Add(AValue2, FLinked->FSource);
  // The first side alone may have declared itself done for lack of used cells, while the other
  // side still has positions to visit.
  FDone = false;
}

// Fills the result for one position. A position that lies outside this side, past a single value
// or past the end of a shorter area, reads as an empty value, so the two sides stay in step.
void TValStackIterator::ReadAt(int64_t APosition)
{
  int32_t LCol = 0, LRow = 0;
  if (FFV.RefType != xfrtArea) {
    if (APosition == 0) {
      FResult = FFV;
      FResult.RefType = xfrtNone;
    } else {
      EvResetPlain(FResult);
      FResult.Empty = true;
    }
  } else if (TXLSPositionWalk::CellAt(FFV, APosition, LCol, LRow)) {
    TValueStack::GetCellValue(FSource, LCol, LRow, FResult);
  } else {
    EvResetPlain(FResult);
    FResult.Empty = true;
  }
  ++FIndex;
}

// One step of both sides to the same position. An error on either side concerns the pair: it is
// passed over as a whole, or handed out as the last one, or handed out with the walk going on, as
// the two flags say.
bool TValStackIterator::StepPaired()
{
  if (FDone) return false;
  int64_t LPosition;
  while (FPositions.Next(LPosition)) {
    ReadAt(LPosition);
    FLinked->ReadAt(LPosition);
    if (FResult.ValType == xfvtError || FLinked->FResult.ValType == xfvtError) {
      if (FIgnoreError) continue;
      if (FHaltOnError) FDone = true;
    }
    return true;
  }
  FDone = true;
  return false;
}

// One step of a walk over a single side. A single value is handed out once, and an area is read
// row by row, from left to right, within its used part. What comes out is a plain value, no longer
// a reference.
bool TValStackIterator::Step()
{
  if (FDone) return false;
  FResult.RefType = xfrtNone;
  if (!FIgnoreError && !FHaltOnError) FResult.ValType = xfvtUnknown;
  if (FFV.RefType != xfrtArea) {
    FDone = true;
    FResult = FFV;
    FResult.RefType = xfrtNone;
    FIndex = 1;
    return true;
  }
  for (;;) {
    if (FCol < FLastCol) {
      ++FCol;
    } else {
      if (FRow >= FLastRow) {
        FDone = true;
        return false;
      }
      FCol = FFirstCol;
      ++FRow;
    }
    // Counts the cells visited, including those passed over for an error, so the index tells where
    // the walk stands and not how many results it gave.
    ++FIndex;
    TValueStack::GetCellValue(FSource, FCol, FRow, FResult);
    if (FResult.ValType == xfvtError) {
      if (FIgnoreError) continue;
      if (FHaltOnError) FDone = true;
    }
    return true;
  }
}

bool TValStackIterator::Next()
{
  if (FPaired && FLinked) return StepPaired();
  // Both sides are stepped before either answer is looked at. Stopping after a False from the
  // first would leave the second one step behind. The walk ends with the shorter side.
  const bool LSelf = Step();
  if (!FLinked) return LSelf;
  const bool LOther = FLinked->Step();
  return LSelf && LOther;
}

// With a second side both values must be numbers. A pair in which one is not is dropped as a pair,
// which keeps functions of matched data from shifting one row against the other.
bool TValStackIterator::NextFloat()
{
  while (Next())
    if (ResIsFloat()) return true;
  return false;
}

bool TValStackIterator::NextFloatA()
{
  while (Next())
    if (ResIsFloatA()) return true;
  return false;
}

bool TValStackIterator::NextNotEmpty()
{
  while (Next())
    if (ResIsNotEmpty()) return true;
  return false;
}

bool TValStackIterator::ResIsFloat() const
{
  return FResult.ValType == xfvtFloat && (!FLinked || FLinked->FResult.ValType == xfvtFloat);
}

bool TValStackIterator::ResIsFloatA() const
{
  auto IsA = [](const TXLSFormulaValue& V) {
    return V.ValType == xfvtFloat || V.ValType == xfvtBoolean || V.ValType == xfvtString;
  };
  return IsA(FResult) && (!FLinked || IsA(FLinked->FResult));
}

bool TValStackIterator::ResIsNotEmpty() const
{
  return FResult.ValType != xfvtUnknown && (!FLinked || FLinked->FResult.ValType == xfvtFloat);
}

// The first side's error goes before the second side's; AError is left as it was when neither has
// one.
bool TValStackIterator::ResIsError(TXc12CellError& AError) const
{
  if (FResult.ValType == xfvtError) {
    AError = FResult.vErr;
    return true;
  }
  if (FLinked && FLinked->FResult.ValType == xfvtError) {
    AError = FLinked->FResult.vErr;
    return true;
  }
  return false;
}

// The number of a value under the rules of the "A" functions: TRUE is 1, and FALSE and a text of
// any content are 0.
double TValStackIterator::AsFloatA() const
{
  if (FResult.ValType == xfvtFloat) return FResult.vFloat;
  if (FResult.ValType == xfvtBoolean && FResult.vBool) return 1;
  return 0;
}

void TValStackIterator::AddLinked()
{
  if (!FLinked) FLinked = std::make_unique<TValStackIterator>(FOwner);
}

void TValStackIterator::Clear()
{
  FLinked.reset();
  FPaired = false;
}

// ---- TValueStack -------------------------------------------------------------------------

namespace {

// The stack grows by this many entries whenever a push finds it full.
constexpr size_t cStackGrowth = 127;
// The day serial of 9999-12-31.
constexpr double cMaxDateSerial = 2958465;

}  // namespace

TValueStack::TValueStack(TXc12Manager* AManager)
    : FManager(AManager), FIterator(std::make_unique<TValStackIterator>(this))
{
  // Without a manager there are no cells, and reads then find empty ones. GetFormatSettings falls
  // back to the default settings in the same case.
  FCells = FManager ? FManager->GetCells() : nullptr;
}

TValueStack::~TValueStack() = default;

const TFormatSettings& TValueStack::GetFormatSettings() const
{
  return FManager ? FManager->GetFormatSettings() : TFormatSettings::Default();
}

// Prepares the stack for a formula in the given cell, which is also the cell by which ranges are
// cut to one value. Arrays of the last run are dropped here, since their indexes in old slots mean
// nothing for the new one.
void TValueStack::Clear(int32_t ASheetIndex, int32_t ACol, int32_t ARow)
{
  FSheetIndex = ASheetIndex;
  FCol = ACol;
  FRow = ARow;
  FCells = FManager ? FManager->GetCells() : nullptr;
  // -1 is the empty stack. The slots themselves stay, so their strings' storage serves the next
  // formula.
  FStackPtr = -1;
  FResultPtr = -1;
  FGarbage.clear();
  FIterator->Clear();
  FArrays.clear();
  FArrayValues.clear();
  FArrayContext = false;
}

void TValueStack::DecStackPtr()
{
  if (FStackPtr < 0) EvRaise(u"Missing operand in expression");
  --FStackPtr;
}

// Opens the window over the last ACount values, which become the arguments of a call. With the top
// at 4 and two arguments, FResultPtr stays at 4 and FStackPtr goes to 2: the arguments lie in
// slots 3 and 4, and the next push lands in slot 3, over the first of them. A routine therefore
// has to read its arguments before it pushes its result.
void TValueStack::SetResult(int32_t ACount)
{
  if (ACount < 0 || FStackPtr - ACount < -1) EvRaise(u"Empty stack");
  FResultPtr = FStackPtr;
  FStackPtr -= ACount;
}

void TValueStack::SetError(TXc12CellError AError)
{
  if (FStackPtr < 0) EvRaise(u"Empty stack");
  EvSetError(FStack[size_t(FStackPtr)], AError);
}

// True means there was no error and the caller may go on; on False the value at the top has been
// replaced by the error.
bool TValueStack::HandleError(TXc12CellError AError)
{
  if (AError == errUnknown) return true;
  SetError(AError);
  return false;
}

TXLSFormulaValue TValueStack::Pop()
{
  if (FStackPtr < 0) EvRaise(u"Empty stack");
  return FStack[size_t(FStackPtr--)];
}

TXLSFormulaValue TValueStack::Peek(int32_t ALevel) const
{
  // Level 0 is the top. The index is formed in 64 bits, and a negative level is refused as well,
  // as it would point above the top.
  const int64_t LIndex = int64_t(FStackPtr) - ALevel;
  if (LIndex < 0 || LIndex > FStackPtr) EvRaise(u"Empty stack");
  return FStack[size_t(LIndex)];
}

// Reads an argument without taking it: level 0 is the last argument not yet popped by PopRes.
TXLSFormulaValue TValueStack::PeekRes(int32_t ALevel) const
{
  const int64_t LIndex = int64_t(FResultPtr) - ALevel;
  if (LIndex < 0 || LIndex >= int64_t(FStack.size()) || LIndex > FResultPtr) EvRaise(u"Empty stack");
  return FStack[size_t(LIndex)];
}

// Unlike PopResFloat, this refuses an empty value with #VALUE! and does not read it as 0. The
// error is pushed above the operand, which stays where it is.
bool TValueStack::PeekFloat(int32_t ALevel, double& AValue)
{
  const TXLSFormulaValue LValue = Peek(ALevel);
  TXc12CellError LError;
  const bool LHas = GetAsFloat(LValue, AValue, LError);
  if (LError != errUnknown) {
    Push(LError);
    return false;
  }
  if (!LHas) {
    Push(errValue);
    return false;
  }
  return true;
}

// Takes the next argument out of the window, the last one first. A routine must take no more than
// its argument count, because the values below belong to the expression around the call.
TXLSFormulaValue TValueStack::PopRes()
{
  if (FResultPtr < 0 || FResultPtr >= int32_t(FStack.size())) EvRaise(u"Empty stack");
  return FStack[size_t(FResultPtr--)];
}

// Opens a cleared slot at the top. Growing the vector may move all slots, so references into the
// stack taken before this call must not be used after it; the one returned holds until the next
// push.
TXLSFormulaValue& TValueStack::NewTop()
{
  ++FStackPtr;
  if (size_t(FStackPtr) >= FStack.size()) FStack.resize(FStack.size() + cStackGrowth);
  TXLSFormulaValue& LSlot = FStack[size_t(FStackPtr)];
  EvResetPlain(LSlot);
  return LSlot;
}

void TValueStack::Push() { NewTop(); }

void TValueStack::Push(const TXLSFormulaValue& AValue)
{
  // AValue may live in the stack itself (Push(Peek(...)) copies first, but
  // a reference into FStack would not survive the growth below).
  if (size_t(FStackPtr + 1) >= FStack.size()) {
    const TXLSFormulaValue LCopy = AValue;
    NewTop() = LCopy;
  } else {
    TXLSFormulaValue& LSlot = FStack[size_t(++FStackPtr)];
    // The value may already be in this slot, as when a call's first argument is handed back as its
    // result; then there is nothing to copy.
    if (&LSlot != &AValue) LSlot = AValue;
  }
}

void TValueStack::Push(double AValue) { EvSetFloat(NewTop(), AValue); }

void TValueStack::Push(bool AValue) { EvSetBool(NewTop(), AValue); }

void TValueStack::Push(TXc12CellError AValue) { EvSetError(NewTop(), AValue); }

void TValueStack::Push(const std::u16string& AValue)
{
  TXLSFormulaValue& LSlot = NewTop();
  LSlot.ValType = xfvtString;
  LSlot.vStr = AValue;
}

void TValueStack::Push(int32_t ACol, int32_t ARow) { Push(static_cast<const TXLSCellMMU*>(FCells), ACol, ARow); }

void TValueStack::Push(int32_t /*ASheetIndex*/, int32_t ACol, int32_t ARow)
{
  Push(static_cast<const TXLSCellMMU*>(FCells), ACol, ARow);
}

// A cell reference carries both its value, read now, and its place. Operators use the value at
// once, while functions of references can still ask for row and column.
void TValueStack::Push(const TXLSCellMMU* ACells, int32_t ACol, int32_t ARow)
{
  TXLSFormulaValue& LSlot = NewTop();
  GetCellValue(ACells, ACol, ARow, LSlot);
  LSlot.RefType = xfrtRef;
  LSlot.Cells = const_cast<TXLSCellMMU*>(ACells);
  LSlot.Col1 = LSlot.Col2 = ACol;
  LSlot.Row1 = LSlot.Row2 = ARow;
}

// An area takes just its bounds onto the stack. Its cells are read when something uses them, and
// until then the value has no kind of its own.
void TValueStack::Push(int32_t ACol1, int32_t ARow1, int32_t ACol2, int32_t ARow2)
{
  TXLSFormulaValue& LSlot = NewTop();
  LSlot.RefType = xfrtArea;
  LSlot.Cells = FCells;
  LSlot.Col1 = ACol1;
  LSlot.Row1 = ARow1;
  LSlot.Col2 = ACol2;
  LSlot.Row2 = ARow2;
}

void TValueStack::Push(int32_t /*ASheetIndex*/, int32_t ACol1, int32_t ARow1, int32_t ACol2, int32_t ARow2)
{
  Push(ACol1, ARow1, ACol2, ARow2);
}

// The pattern of the typed PopRes methods: on False the error has already been pushed as the
// call's result, and the routine has to return without pushing more. An empty argument is no error
// and reads as 0.
bool TValueStack::PopResFloat(double& AValue)
{
  const TXLSFormulaValue LValue = PopRes();
  TXc12CellError LError;
  GetAsFloat(LValue, AValue, LError);
  if (LError != errUnknown) {
    Push(LError);
    return false;
  }
  return true;
}

bool TValueStack::PopResInt(int32_t& AValue)
{
  TXLSFormulaValue LValue = PopRes();
  // An area stands for its cell at the evaluation cell, as everywhere a
  // single value is read; without one it is #VALUE!.
  if (LValue.RefType == xfrtArea && !MakeIntersect(LValue)) {
    Push(errValue);
    return false;
  }
  TXc12CellError LError;
  double LNumber = 0;
  // GetAsFloatNum answers False for an empty value, which counts as 0 here. An error answers True
  // with the code set, so it is tested separately below.
  if (!GetAsFloatNum(LValue, LNumber, LError)) LNumber = 0;
  if (LError != errUnknown) {
    Push(LError);
    return false;
  }
  // The fraction is cut off towards zero, 2.7 to 2 and -2.7 to -2.
  const double LTrunc = std::trunc(LNumber);
  // Tested before the cast, which is undefined for a number outside 32 bits: 3000000000 gives
  // #NUM!. The range is written as what must hold, so a NaN would fail it as well.
  if (!(LTrunc >= double(std::numeric_limits<int32_t>::min()) && LTrunc <= double(std::numeric_limits<int32_t>::max()))) {
    Push(errNum);
    return false;
  }
  AValue = int32_t(LTrunc);
  return true;
}

// The lower bound is the caller's: with AOkNum 1 an argument of 0.9 is cut to 0 and gives #VALUE!.
bool TValueStack::PopResPosInt(int32_t& AValue, int32_t AOkNum)
{
  if (!PopResInt(AValue)) return false;
  if (AValue < AOkNum) {
    Push(errValue);
    return false;
  }
  return true;
}

bool TValueStack::PopResBoolean(bool& AValue)
{
  const TXLSFormulaValue LValue = PopRes();
  const TXc12CellError LError = GetAsBoolean(LValue, AValue);
  if (LError != errUnknown) {
    Push(LError);
    return false;
  }
  return true;
}

bool TValueStack::PopResStr(std::u16string& AValue, bool AEmptyOk)
{
  const TXLSFormulaValue LValue = PopRes();
  const TXc12CellError LError = GetAsString(LValue, AValue);
  if (LError != errUnknown) {
    Push(LError);
    return false;
  }
  if (!AEmptyOk && AValue.empty()) {
    Push(errValue);
    return false;
  }
  return true;
}

bool TValueStack::PopResDateTime(double& AValue)
{
  // On False the error is already on the stack. A number that is no day from serial 1 to
  // 9999-12-31 gives #VALUE!, so an empty argument, read as 0, is refused too.
  if (!PopResFloat(AValue)) return false;
  if (AValue < 1 || AValue > cMaxDateSerial) {
    Push(errValue);
    return false;
  }
  return true;
}

bool TValueStack::TextToFloat(const std::u16string& AText, double& ANumber) const
{
  return XLSTextToNumber(AText, ANumber, GetFormatSettings());
}

// Three outcomes, which callers must tell apart: False is a value that is empty, with ANumber 0
// and no error; True with AError set is an error; True without one is a number. ANumber is set to
// 0 at the start, so arithmetic that ignores the answer treats an empty value as 0.
bool TValueStack::GetAsFloat(const TXLSFormulaValue& AValue, double& ANumber, TXc12CellError& AError) const
{
  AError = errUnknown;
  ANumber = 0;
  const TXLSFormulaValue* LValue = &AValue;
  TXLSFormulaValue LCell;
  if (AValue.RefType == xfrtRef && AValue.Empty) return false;
  // An area is cut to its cell on a copy, since the argument has to stay an area for its other
  // readers.
  if (AValue.RefType == xfrtArea) {
    LCell = AValue;
    if (!MakeIntersect(LCell)) {
      AError = errValue;
      return true;
    }
    if (LCell.Empty) return false;
    LValue = &LCell;
  }
  switch (LValue->ValType) {
    case xfvtFloat: ANumber = LValue->vFloat; break;
    case xfvtBoolean: ANumber = LValue->vBool ? 1 : 0; break;
    case xfvtError: AError = LValue->vErr; break;
    case xfvtString:
      if (!TextToFloat(LValue->vStr, ANumber)) {
        ANumber = 0;
        AError = errValue;
      }
      break;
    default: return false;
  }
  return true;
}

// Takes single values. An area raises, so the caller must cut it to a cell first, as PopResInt
// does.
bool TValueStack::GetAsFloatNum(const TXLSFormulaValue& AValue, double& ANumber, TXc12CellError& AError) const
{
  AError = errUnknown;
  ANumber = 0;
  if (AValue.RefType == xfrtArea) EvRaise(u"Invalid ref type in calc formula");
  // A cell reads as its value typed in the formula: a logical value is 1
  // or 0, a text the number it reads as, else #VALUE!; an empty cell has
  // no value.
  if (AValue.RefType == xfrtRef && AValue.Empty) return false;
  switch (AValue.ValType) {
    case xfvtFloat: ANumber = AValue.vFloat; return true;
    case xfvtBoolean: ANumber = AValue.vBool ? 1 : 0; return true;
    case xfvtError: AError = AValue.vErr; return true;
    case xfvtString:
      if (!TextToFloat(AValue.vStr, ANumber)) {
        ANumber = 0;
        AError = errValue;
      }
      return true;
    default: return false;
  }
}

// A text is tried as a number first, so "0" is False and "2" is True, and then as TRUE or FALSE in
// any case. Any other text is #VALUE!. An empty value is False without an error.
TXc12CellError TValueStack::GetAsBoolean(const TXLSFormulaValue& AValue, bool& ABool) const
{
  ABool = false;
  const TXLSFormulaValue* LValue = &AValue;
  TXLSFormulaValue LCell;
  if (AValue.RefType == xfrtArea) {
    LCell = AValue;
    if (!MakeIntersect(LCell)) return errValue;
    LValue = &LCell;
  }
  switch (LValue->ValType) {
    case xfvtFloat: ABool = LValue->vFloat != 0; return errUnknown;
    case xfvtBoolean: ABool = LValue->vBool; return errUnknown;
    case xfvtError: return LValue->vErr;
    case xfvtString: {
      double LNumber;
      if (TextToFloat(LValue->vStr, LNumber)) {
        ABool = LNumber != 0;
        return errUnknown;
      }
      const std::u16string LUpper = UpperCase(LValue->vStr);
      if (LUpper == u"TRUE") {
        ABool = true;
        return errUnknown;
      }
      if (LUpper == u"FALSE") return errUnknown;
      return errValue;
    }
    default: return errUnknown;
  }
}

// Gives the text as "&" joins it. For an error both come back, its name in AText and its code as
// the answer, so a caller may show one or pass on the other. An empty value is the empty text.
TXc12CellError TValueStack::GetAsString(const TXLSFormulaValue& AValue, std::u16string& AText) const
{
  AText.clear();
  const TXLSFormulaValue* LValue = &AValue;
  TXLSFormulaValue LCell;
  if (AValue.RefType == xfrtArea) {
    LCell = AValue;
    if (!MakeIntersect(LCell)) return errValue;
    LValue = &LCell;
  }
  switch (LValue->ValType) {
    case xfvtFloat: AText = FloatToStr(LValue->vFloat, GetFormatSettings()); return errUnknown;
    case xfvtBoolean: AText = EvBoolText(LValue->vBool); return errUnknown;
    case xfvtError: {
      const TXc12CellError LError = LValue->vErr < Xc12CellErrorCount ? LValue->vErr : errUnknown;
      AText = Xc12CellErrorNames[LError];
      return LError;
    }
    case xfvtString: AText = LValue->vStr; return errUnknown;
    default: return errUnknown;
  }
}

TXc12CellError TValueStack::GetAsError(const TXLSFormulaValue& AValue) const
{
  if (AValue.RefType == xfrtArea) {
    TXLSFormulaValue LCell = AValue;
    if (!MakeIntersect(LCell)) return errValue;
    return LCell.ValType == xfvtError ? LCell.vErr : errUnknown;
  }
  return AValue.ValType == xfvtError ? AValue.vErr : errUnknown;
}

TXc12CellError TValueStack::GetAsValueType(const TXLSFormulaValue& AValue, TXLSFormulaValueType& AType) const
{
  if (AValue.RefType != xfrtArea) {
    AType = AValue.ValType;
    return errUnknown;
  }
  // Intersect takes the evaluation cell in these two and puts the cell of the area in their place.
  // The kind is then read from the store directly, without copying a string cell's text.
  int32_t LCol = FCol, LRow = FRow;
  AType = xfvtUnknown;
  if (!Intersect(AValue, LCol, LRow)) return errValue;
  const TXLSCellMMU* LCells = AValue.Cells ? AValue.Cells : FCells;
  TXLSCellItem LItem;
  if (!LCells || !LCells->FindCell(LCol, LRow, LItem)) return errUnknown;
  switch (LCells->CellType(LItem)) {
    case xctBoolean:
    case xctBooleanFormula: AType = xfvtBoolean; return errUnknown;
    case xctString:
    case xctStringFormula: AType = xfvtString; return errUnknown;
    case xctFloat:
    case xctFloatFormula: AType = xfvtFloat; return errUnknown;
    case xctError:
      AType = xfvtError;
      return LCells->GetError(LItem);
    case xctErrorFormula:
      AType = xfvtError;
      return LCells->GetFormulaValError(LItem);
    default: return errUnknown;
  }
}

// Finds the one cell for which a range stands. ACol and ARow come in as the evaluation cell and
// leave as the cell found; on False they are unchanged. Read in C5, A1:A10 stands for A5; read in
// B7, A1:C1 stands for B1; a block of several rows and columns stands for none.
bool TValueStack::Intersect(const TXLSFormulaValue& AValue, int32_t& ACol, int32_t& ARow) const
{
  // A range of one cell is that cell wherever it is read.
  if (AValue.Col1 == AValue.Col2 && AValue.Row1 == AValue.Row2) {
    ACol = AValue.Col1;
    ARow = AValue.Row1;
    return true;
  }
  // Inside SUMPRODUCT's arguments a range means all its cells, so it must not shrink to one. The
  // test comes after that for a range of one cell, which is the same cell either way.
  if (FArrayContext) return false;
  if (AValue.Col1 == AValue.Col2) {
    if (ARow < AValue.Row1 || ARow > AValue.Row2) return false;
    ACol = AValue.Col1;
    return true;
  }
  if (AValue.Row1 == AValue.Row2) {
    if (ACol < AValue.Col1 || ACol > AValue.Col2) return false;
    ARow = AValue.Row1;
    return true;
  }
  return false;
}

// Turns an area into a reference to its cell at the evaluation cell, with that cell's value. False
// leaves AValue as it was, so the caller can still treat it as an area or replace it by an error.
bool TValueStack::MakeIntersect(TXLSFormulaValue& AValue) const
{
  if (AValue.RefType != xfrtArea) return false;
  int32_t LCol = FCol, LRow = FRow;
  if (!Intersect(AValue, LCol, LRow)) return false;
  TXLSCellMMU* LCells = AValue.Cells ? AValue.Cells : FCells;
  GetCellValue(LCells, LCol, LRow, AValue);
  AValue.RefType = xfrtRef;
  AValue.Cells = LCells;
  AValue.Col1 = AValue.Col2 = LCol;
  AValue.Row1 = AValue.Row2 = LRow;
  return true;
}

bool TValueStack::IsVector(const TXLSFormulaValue& AValue) const
{
  // The "!=" works as an exclusive or: one side must be of length 1 and the other not, so a single
  // cell is no vector.
  return AValue.RefType == xfrtArea && ((AValue.Col1 == AValue.Col2) != (AValue.Row1 == AValue.Row2));
}

// Cuts an area to one line along its longer side, at its first or last row or column. A1:B5
// becomes A1:A5 or B1:B5, A1:E2 becomes A1:E1 or A2:E2. A square is cut to a column.
void TValueStack::MakeVector(TXLSFormulaValue& AValue, bool AFirst) const
{
  if (AValue.RefType != xfrtArea) return;
  const int64_t LRows = int64_t(AValue.Row2) - AValue.Row1 + 1;
  const int64_t LCols = int64_t(AValue.Col2) - AValue.Col1 + 1;
  if (LRows < LCols) {
    if (AFirst)
      AValue.Row2 = AValue.Row1;
    else
      AValue.Row1 = AValue.Row2;
  } else {
    if (AFirst)
      AValue.Col2 = AValue.Col1;
    else
      AValue.Col1 = AValue.Col2;
  }
}

int64_t TValueStack::AreaCellCount(const TXLSFormulaValue& AValue) const
{
  return XLSAreaRows(AValue) * XLSAreaCols(AValue);
}

// Compares the number of cells, not the shape: 2 by 3 equals 3 by 2. A plain value has no size to
// compare and answers False, while a cell reference counts as one cell.
bool TValueStack::AreasEqualSize(const TXLSFormulaValue& AValue1, const TXLSFormulaValue& AValue2) const
{
  return AValue1.RefType != xfrtNone && AValue2.RefType != xfrtNone &&
         AreaCellCount(AValue1) == AreaCellCount(AValue2);
}

// Reads a cell into AValue as a plain value. Its Cells, bounds and Array fields are not touched,
// so a caller who wants a reference sets them afterwards and a reused slot keeps the old ones.
// Empty means that no cell was found; a cell that exists but is blank has Empty False and an
// unknown kind.
void TValueStack::GetCellValue(const TXLSCellMMU* ACells, int32_t ACol, int32_t ARow, TXLSFormulaValue& AValue)
{
  TXLSCellItem LItem;
  const bool LFound = ACells && ACells->FindCell(ACol, ARow, LItem);
  AValue.RefType = xfrtNone;
  AValue.Empty = !LFound;
  AValue.vStr.clear();
  AValue.ValType = xfvtUnknown;
  AValue.vFloat = 0;
  AValue.vBool = false;
  AValue.vErr = errUnknown;
  if (!LFound) return;
  switch (ACells->CellType(LItem)) {
    case xctBoolean: AValue.ValType = xfvtBoolean; AValue.vBool = ACells->GetBoolean(LItem); break;
    case xctBooleanFormula: AValue.ValType = xfvtBoolean; AValue.vBool = ACells->GetFormulaValBoolean(LItem); break;
    case xctError: AValue.ValType = xfvtError; AValue.vErr = ACells->GetError(LItem); break;
    case xctErrorFormula: AValue.ValType = xfvtError; AValue.vErr = ACells->GetFormulaValError(LItem); break;
    case xctString: AValue.ValType = xfvtString; AValue.vStr = ACells->GetString(LItem); break;
    case xctStringFormula: AValue.ValType = xfvtString; AValue.vStr = ACells->GetFormulaValString(LItem); break;
    case xctFloat: AValue.ValType = xfvtFloat; AValue.vFloat = ACells->GetFloat(LItem); break;
    case xctFloatFormula: AValue.ValType = xfvtFloat; AValue.vFloat = ACells->GetFormulaValFloat(LItem); break;
    default: break;
  }
  // A store must not hand out an error kind without a text.
  if (AValue.ValType == xfvtError && AValue.vErr >= Xc12CellErrorCount) AValue.vErr = errUnknown;
  // A store may hold an infinity or NaN, which turns into #NUM! here, as in EvSetFloat.
  if (AValue.ValType == xfvtFloat && !std::isfinite(AValue.vFloat)) {
    AValue.ValType = xfvtError;
    AValue.vErr = errNum;
  }
}

// A text that does not read as a number counts as an empty cell, not as #VALUE!. An error in the
// cell is the answer itself, with AResult 0 and AIsEmpty False, so the answer has to be tested
// before the number.
TXc12CellError TValueStack::GetCellValueFloat(const TXLSCellMMU* ACells, int32_t ACol, int32_t ARow,
                                              double& AResult, bool& AIsEmpty) const
{
  AResult = 0;
  TXLSCellItem LItem;
  AIsEmpty = !(ACells && ACells->FindCell(ACol, ARow, LItem));
  if (AIsEmpty) return errUnknown;
  switch (ACells->CellType(LItem)) {
    case xctBoolean: AResult = ACells->GetBoolean(LItem) ? 1 : 0; break;
    case xctBooleanFormula: AResult = ACells->GetFormulaValBoolean(LItem) ? 1 : 0; break;
    case xctError: return ACells->GetError(LItem);
    case xctErrorFormula: return ACells->GetFormulaValError(LItem);
    case xctString:
    case xctStringFormula: {
      const std::u16string LText =
          ACells->CellType(LItem) == xctString ? ACells->GetString(LItem) : ACells->GetFormulaValString(LItem);
      if (!TextToFloat(LText, AResult)) {
        AResult = 0;
        AIsEmpty = true;
      }
      break;
    }
    case xctFloat: AResult = ACells->GetFloat(LItem); break;
    case xctFloatFormula: AResult = ACells->GetFormulaValFloat(LItem); break;
    default: AIsEmpty = true; break;
  }
  return errUnknown;
}

TXc12CellError TValueStack::GetCellValueFloat(const TXLSCellMMU* ACells, int32_t ACol, int32_t ARow,
                                              bool& AIsEmpty, double& AResult, bool AReadValue) const
{
  // AReadValue chooses who converts: True takes the rules above, by which texts and logical values
  // may become numbers, and False leaves it to the store's own AsFloat.
  if (AReadValue) return GetCellValueFloat(ACells, ACol, ARow, AResult, AIsEmpty);
  if (!ACells) {
    AResult = 0;
    AIsEmpty = true;
    return errUnknown;
  }
  return ACells->AsFloat(ACol, ARow, AResult, AIsEmpty);
}

bool TValueStack::GetCellBlank(const TXLSCellMMU* ACells, int32_t ACol, int32_t ARow)
{
  TXLSCellItem LItem;
  if (!ACells || !ACells->FindCell(ACol, ARow, LItem)) return true;
  // A cell whose formula gave an empty text is of a string kind and so not blank.
  return ACells->CellType(LItem) == xctBlank;
}

TXLSFormulaValueType TValueStack::GetCellType(const TXLSCellMMU* ACells, int32_t ACol, int32_t ARow)
{
  TXLSCellItem LItem;
  if (!ACells || !ACells->FindCell(ACol, ARow, LItem)) return xfvtUnknown;
  switch (ACells->CellType(LItem)) {
    case xctBoolean:
    case xctBooleanFormula: return xfvtBoolean;
    case xctError:
    case xctErrorFormula: return xfvtError;
    case xctString:
    case xctStringFormula: return xfvtString;
    case xctFloat:
    case xctFloatFormula: return xfvtFloat;
    default: return xfvtUnknown;
  }
}

// Takes the next argument of the window and appends its numbers to AResult, which is not cleared,
// so several arguments can gather in one list. On an error it is pushed as the call's result and
// the list is to be given up.
bool TValueStack::DoCollect(std::vector<double>& AResult, bool AAll)
{
  const TXLSFormulaValue LArg = PopRes();
  const TXc12CellError LError = EachCollected(LArg, AAll, [&](double v) { AResult.push_back(v); });
  if (LError == errUnknown) return true;
  Push(LError);
  return false;
}

// Decides whether an item counts in a list of numbers and as what. ADirect is a value written in
// the call, not one found in a cell; AAll selects the "A" functions. False without an error means
// that the item is passed over.
bool TValueStack::CollectedNumber(const TXLSFormulaValue& AItem, bool ADirect, bool AAll, double& ANumber,
                                  TXc12CellError& AError) const
{
  AError = errUnknown;
  ANumber = 0;
  switch (AItem.ValType) {
    case xfvtFloat: ANumber = AItem.vFloat; return true;
    case xfvtBoolean:
      // A logical value counts when it is typed in the call or for the "A" functions; found in a
      // cell, it is passed over by the others.
      ANumber = AItem.vBool ? 1 : 0;
      return ADirect || AAll;
    case xfvtString:
      // A text in a cell counts as 0 for the "A" functions, even when it looks like a number, and
      // not at all for the others. A typed text is read: "5" is 5, and "abc" is 0 for the "A"
      // functions and #VALUE! for the others.
      if (!ADirect) return AAll;
      if (TextToFloat(AItem.vStr, ANumber)) return true;
      ANumber = 0;
      if (AAll) return true;
      AError = errValue;
      return false;
    case xfvtError: AError = AItem.vErr; return false;
    default: return false;
  }
}

bool TValueStack::DoCollectValues(std::vector<double>& AResult) { return DoCollect(AResult, false); }

bool TValueStack::DoCollectValuesA(std::vector<double>& AResult) { return DoCollect(AResult, true); }

// Arguments come out of the window from the last to the first, so the last argument's numbers
// stand first in AResult. The first error ends the collecting. With no arguments it answers False
// and pushes nothing.
bool TValueStack::DoCollectAllValues(int32_t AArgCount, std::vector<double>& AResult)
{
  if (AArgCount <= 0) return false;
  for (int32_t i = 0; i < AArgCount; ++i)
    if (!DoCollectValues(AResult)) return false;
  return true;
}

bool TValueStack::DoCollectAllValuesA(int32_t AArgCount, std::vector<double>& AResult)
{
  if (AArgCount <= 0) return false;
  for (int32_t i = 0; i < AArgCount; ++i)
    if (!DoCollectValuesA(AResult)) return false;
  return true;
}

// ---- Criteria ------------------------------------------------------------------------------

namespace {

template <typename T>
bool EvCompareBy(const T& A, const T& B, TXLSDbCondOperator AOperator)
{
  // Serves direct pairs of integers as well as three-way results, which are compared with 0: for
  // "A < B" a comparison of -1 gives -1 < 0.
  switch (AOperator) {
    case xdcoLT: return A < B;
    case xdcoLE: return A <= B;
    case xdcoEQ: return A == B;
    case xdcoGE: return A >= B;
    case xdcoGT: return A > B;
    case xdcoNE: return A != B;
    default: return true;
  }
}

}  // namespace

// An area or a value without a kind cannot be compared; it turns into #VALUE! and answers False,
// so CompareFVValue finds no match for it under any operator.
bool FVToVarValue(const TXLSFormulaValue& AValue, TXLSVarValue& AVar)
{
  if (AValue.RefType == xfrtArea || AValue.ValType == xfvtUnknown) {
    AVar = TXLSVarValue{};
    AVar.ValType = xfvtError;
    AVar.vErr = errValue;
    return false;
  }
  AVar.Empty = AValue.Empty;
  AVar.ValType = AValue.ValType;
  AVar.vStr = AValue.ValType == xfvtString ? AValue.vStr : std::u16string();
  AVar.vFloat = AValue.vFloat;
  AVar.vBool = AValue.vBool;
  AVar.vErr = AValue.vErr;
  return true;
}

// The text is tried as a number first, then as a logical value, which must be written in capitals
// here, then as an error name in any case. What is left is a text. So the criterion "10%" is the
// number 0.1.
void StrToVarValue(const std::u16string& S, TXLSVarValue& AVar, const TFormatSettings& AFS)
{
  double LNumber;
  if (XLSTextToNumber(S, LNumber, AFS)) {
    AVar = TXLSVarValue{};
    AVar.ValType = xfvtFloat;
    AVar.vFloat = LNumber;
  } else if (S == u"TRUE" || S == u"FALSE") {
    AVar = TXLSVarValue{};
    AVar.ValType = xfvtBoolean;
    AVar.vBool = S == u"TRUE";
  } else if (!S.empty() && S[0] == u'#') {
    const std::u16string LUpper = UpperCase(S);
    for (int i = errNull; i < Xc12CellErrorCount; ++i) {
      if (LUpper == Xc12CellErrorNames[size_t(i)]) {
        AVar = TXLSVarValue{};
        AVar.ValType = xfvtError;
        AVar.vErr = TXc12CellError(i);
        break;
      }
    }
  } else {
    AVar = TXLSVarValue{};
    AVar.ValType = xfvtString;
    AVar.vStr = S;
  }
}

// Splits a criterion such as ">=5" into its operator and value. False means that a text of two or
// more characters starts with no operator; AOperator and AVar are then unchanged, and the caller
// decides what the bare text stands for.
bool ConditionStrToVarValue(const std::u16string& S, TXLSDbCondOperator& AOperator, TXLSVarValue& AVar,
                            const TFormatSettings& AFS)
{
  if (S == u"=") {
    // "=" alone asks for the empty cells: the blank, no value of any kind
    // (a cell holding an empty text is no empty cell).
    AOperator = xdcoEQ;
    AVar = TXLSVarValue{};
    AVar.Empty = true;
    return true;
  }
  // Too short to hold an operator and a value, so the whole text is the value. AOperator is not
  // written, so the caller has to preset it to what a bare value shall mean.
  if (S.size() < 2) {
    StrToVarValue(S, AVar, AFS);
    return true;
  }
  TXLSDbCondOperator LOperator;
  // The two-character operators are tried first; else "<=5" would be read as "<" with the text
  // "=5".
  size_t LLength = 2;
  if (S.compare(0, 2, u"<=") == 0)
    LOperator = xdcoLE;
  else if (S.compare(0, 2, u"<>") == 0)
    LOperator = xdcoNE;
  else if (S.compare(0, 2, u">=") == 0)
    LOperator = xdcoGE;
  else {
    LLength = 1;
    switch (S[0]) {
      case u'<': LOperator = xdcoLT; break;
      case u'=': LOperator = xdcoEQ; break;
      case u'>': LOperator = xdcoGT; break;
      default: return false;
    }
  }
  AOperator = LOperator;
  StrToVarValue(S.substr(LLength), AVar, AFS);
  return true;
}

namespace {

// One item of a wildcard pattern: a character (upper-cased), any one
// character, or any run.
struct TWcItem {
  enum TKind : uint8_t { wcChar, wcOne, wcRun } Kind;
  char16_t Char;
};

// Turns a pattern into items so that the matcher need not know about "~". "a*~*?" becomes the
// character A, a run, the character * and any one character. A "~" at the very end has nothing to
// protect and stands for itself. The text must be upper-cased by the same function before it is
// matched.
std::vector<TWcItem> WcCompile(std::u16string_view APattern)
{
  const std::u16string LUpper = AnsiUpperCase(APattern);
  std::vector<TWcItem> LItems;
  for (size_t i = 0; i < LUpper.size(); ++i) {
    const char16_t c = LUpper[i];
    if (c == u'~' && i + 1 < LUpper.size())
      LItems.push_back({TWcItem::wcChar, LUpper[++i]});
    else if (c == u'*') {
      // Runs that follow each other match the same as one, and keeping one spares the matcher
      // useless back-tracking.
      if (LItems.empty() || LItems.back().Kind != TWcItem::wcRun) LItems.push_back({TWcItem::wcRun, 0});
    } else if (c == u'?')
      LItems.push_back({TWcItem::wcOne, 0});
    else
      LItems.push_back({TWcItem::wcChar, c});
  }
  return LItems;
}

// Greedy matching with one back-track point, the last run seen: every
// other item takes exactly one character. APrefix: the pattern may end
// before the text does.
bool WcMatch(std::u16string_view AText, const std::vector<TWcItem>& AItems, bool APrefix)
{
  // t walks the text and m the items; LRunItem and LRunText remember the last run and where its
  // rest was last tried. Matching "ABAC" with "*AC": A fits at 0, C fails at 1, the rest is tried
  // again from 1 and then from 2, where AC fits.
  size_t t = 0, m = 0;
  size_t LRunItem = SIZE_MAX, LRunText = 0;
  while (t < AText.size()) {
    if (APrefix && m == AItems.size()) return true;
    if (m < AItems.size() && AItems[m].Kind == TWcItem::wcRun) {
      LRunItem = m++;
      LRunText = t;
    } else if (m < AItems.size() && (AItems[m].Kind == TWcItem::wcOne || AItems[m].Char == AText[t])) {
      ++m;
      ++t;
    } else if (LRunItem != SIZE_MAX) {
      // The last run takes one more character and the items behind it start over. Earlier runs
      // need no second try, because what lies between them has been matched at its earliest place
      // already.
      m = LRunItem + 1;
      t = ++LRunText;
    } else {
      return false;
    }
  }
  while (m < AItems.size() && AItems[m].Kind == TWcItem::wcRun) ++m;
  return m == AItems.size();
}

}  // namespace

bool XLSWildcardMatch(std::u16string_view AText, std::u16string_view APattern)
{
  return WcMatch(AnsiUpperCase(AText), WcCompile(APattern), false);
}

// Answers the 0-based place of the first match from AStart on, or npos. The loop includes the
// place behind the last character, where an empty pattern or a run alone still fits; a start
// beyond that finds nothing.
size_t XLSWildcardFind(std::u16string_view AText, std::u16string_view APattern, size_t AStart)
{
  const std::vector<TWcItem> LItems = WcCompile(APattern);
  const std::u16string LText = AnsiUpperCase(AText);
  for (size_t p = AStart; p <= LText.size(); ++p) {
    // A pattern starting with a character can only fit where it stands.
    if (!LItems.empty() && LItems[0].Kind == TWcItem::wcChar && (p == LText.size() || LText[p] != LItems[0].Char))
      continue;
    if (WcMatch(std::u16string_view(LText).substr(p), LItems, true)) return p;
    // A pattern starting with a run fits at the first place or nowhere.
    if (!LItems.empty() && LItems[0].Kind == TWcItem::wcRun) break;
  }
  return std::u16string_view::npos;
}

bool CompareVarValue(const TXLSVarValue& AValue1, const TXLSVarValue& AValue2, TXLSDbCondOperator AOperator)
{
  // Values of different kinds are unequal and have no order here: a text is neither above nor
  // below 5, so just "<>" holds. This differs from the formula operators, where EvComparePlain
  // ranks the kinds.
  if (AValue1.ValType != AValue2.ValType) return AOperator == xdcoNE;
  if (AOperator == xdcoNone || AOperator == xdcoError) return true;
  switch (AValue1.ValType) {
    case xfvtFloat: return EvCompareBy(XLSCompareNumbers(AValue1.vFloat, AValue2.vFloat), 0, AOperator);
    case xfvtBoolean: return EvCompareBy(int(AValue1.vBool), int(AValue2.vBool), AOperator);
    case xfvtError: return EvCompareBy(int(AValue1.vErr), int(AValue2.vErr), AOperator);
    case xfvtString:
      // For "=" the second value is the pattern, so the criterion has to be passed second: "apple"
      // matches "a*", but "a*" does not match "apple".
      if (AOperator == xdcoEQ) return XLSWildcardMatch(AValue1.vStr, AValue2.vStr);
      return EvCompareBy(CompareText(AValue1.vStr, AValue2.vStr), 0, AOperator);
    default: return true;
  }
}

bool CompareFVValue(const TXLSFormulaValue& AValue1, const TXLSFormulaValue& AValue2,
                    TXLSDbCondOperator AOperator)
{
  TXLSVarValue LVar1, LVar2;
  if (!FVToVarValue(AValue1, LVar1) || !FVToVarValue(AValue2, LVar2)) return false;
  return CompareVarValue(LVar1, LVar2, AOperator);
}

// ---- TXLSUserFuncData ------------------------------------------------------------------------

TXLSUserFuncData::TXLSUserFuncData() { EvSetError(FResult, errName); }

TXLSUserFuncData::~TXLSUserFuncData() = default;

// Arguments are reached through this check, so a wrong index from a host's handler raises and does
// not read past the list.
const TXLSFormulaValue& TXLSUserFuncData::CheckedArg(int32_t Index) const
{
  if (Index < 0 || Index >= int32_t(FArgs.size())) EvRaise(u"Index out of range");
  return FArgs[size_t(Index)];
}

const TXLSFormulaValue& TXLSUserFuncData::GetArg(int32_t Index) const { return CheckedArg(Index); }

TXLSFormulaRefType TXLSUserFuncData::GetRefType(int32_t Index) const { return CheckedArg(Index).RefType; }

TXLSFormulaValueType TXLSUserFuncData::GetArgType(int32_t Index) const { return CheckedArg(Index).ValType; }

// An area handed in by a host may span more than the 32-bit result holds.
int32_t TXLSUserFuncData::GetCols(int32_t Index) const
{
  return int32_t(std::min<int64_t>(XLSAreaCols(CheckedArg(Index)), std::numeric_limits<int32_t>::max()));
}

int32_t TXLSUserFuncData::GetRows(int32_t Index) const
{
  return int32_t(std::min<int64_t>(XLSAreaRows(CheckedArg(Index)), std::numeric_limits<int32_t>::max()));
}

void TXLSUserFuncData::Dimensions(int32_t AIndex, int32_t& ACol1, int32_t& ARow1, int32_t& ACol2,
                                  int32_t& ARow2) const
{
  // Only an area has dimensions; a reference to a single cell gives four zeros, as a plain value
  // does.
  const TXLSFormulaValue& LArg = CheckedArg(AIndex);
  if (LArg.RefType == xfrtArea) {
    ACol1 = LArg.Col1;
    ARow1 = LArg.Row1;
    ACol2 = LArg.Col2;
    ARow2 = LArg.Row2;
  } else {
    ACol1 = ARow1 = ACol2 = ARow2 = 0;
  }
}

// Reads one argument as a plain value. ACol and ARow are places on the sheet, not counted from the
// area's corner, and have no effect unless the argument is an area. Without AAreaOk an area
// raises, since the caller asked for a single value.
TXLSFormulaValue TXLSUserFuncData::PlainArg(int32_t Index, bool AAreaOk, int32_t ACol, int32_t ARow) const
{
  const TXLSFormulaValue& LArg = CheckedArg(Index);
  switch (LArg.RefType) {
    case xfrtNone: return LArg;
    case xfrtRef: {
      TXLSFormulaValue LCell;
      TValueStack::GetCellValue(LArg.Cells, LArg.Col1, LArg.Row1, LCell);
      return LCell;
    }
    default: {
      if (!AAreaOk) EvRaise(u"Argument is not a single cell");
      TXLSFormulaValue LCell;
      TValueStack::GetCellValue(LArg.Cells, ACol, ARow, LCell);
      return LCell;
    }
  }
}

namespace {

bool EvUserBool(const TXLSFormulaValue& V) { return V.ValType == xfvtBoolean && V.vBool; }
// These readers do not convert: the logical value TRUE or the text "5" read as a number gives 0,
// and a value that is no error reads as #N/A when asked for its error. A handler has to look at
// GetArgType first.
double EvUserFloat(const TXLSFormulaValue& V) { return V.ValType == xfvtFloat ? V.vFloat : 0; }
std::u16string EvUserString(const TXLSFormulaValue& V)
{
  switch (V.ValType) {
    case xfvtFloat: return FloatToStr(V.vFloat);
    case xfvtBoolean: return V.vBool ? u"True" : u"False";
    case xfvtString: return V.vStr;
    default: return std::u16string();
  }
}
TXc12CellError EvUserError(const TXLSFormulaValue& V) { return V.ValType == xfvtError ? V.vErr : errNA; }

}  // namespace

bool TXLSUserFuncData::GetAsBoolean(int32_t Index) const { return EvUserBool(PlainArg(Index, false, 0, 0)); }

double TXLSUserFuncData::GetAsFloat(int32_t Index) const { return EvUserFloat(PlainArg(Index, false, 0, 0)); }

int32_t TXLSUserFuncData::GetAsInteger(int32_t Index) const
{
  // Rounds to the nearest whole number, halves going to the even one in the default rounding mode:
  // 2.5 gives 2 and 3.5 gives 4. A result outside 32 bits raises.
  const double LRounded = std::nearbyint(GetAsFloat(Index));
  if (!(LRounded >= double(std::numeric_limits<int32_t>::min()) &&
        LRounded <= double(std::numeric_limits<int32_t>::max())))
    EvRaise(u"Invalid floating point operation");
  return int32_t(LRounded);
}

std::u16string TXLSUserFuncData::GetAsString(int32_t Index) const
{
  return EvUserString(PlainArg(Index, false, 0, 0));
}

TXc12CellError TXLSUserFuncData::GetAsError(int32_t Index) const
{
  return EvUserError(PlainArg(Index, false, 0, 0));
}

bool TXLSUserFuncData::GetAreaAsBoolean(int32_t Index, int32_t ACol, int32_t ARow) const
{
  return EvUserBool(PlainArg(Index, true, ACol, ARow));
}

double TXLSUserFuncData::GetAreaAsFloat(int32_t Index, int32_t ACol, int32_t ARow) const
{
  return EvUserFloat(PlainArg(Index, true, ACol, ARow));
}

std::u16string TXLSUserFuncData::GetAreaAsString(int32_t Index, int32_t ACol, int32_t ARow) const
{
  return EvUserString(PlainArg(Index, true, ACol, ARow));
}

TXc12CellError TXLSUserFuncData::GetAreaAsError(int32_t Index, int32_t ACol, int32_t ARow) const
{
  return EvUserError(PlainArg(Index, true, ACol, ARow));
}

void TXLSUserFuncData::SetResultAsBoolean(bool AValue)
{
  EvSetBool(FResult, AValue);
  FHasResult = true;
}

void TXLSUserFuncData::SetResultAsFloat(double AValue)
{
  EvSetFloat(FResult, AValue);
  FHasResult = true;
}

void TXLSUserFuncData::SetResultAsString(const std::u16string& AValue)
{
  EvResetPlain(FResult);
  FResult.ValType = xfvtString;
  FResult.vStr = AValue;
  FHasResult = true;
}

// A code past the known errors has no name to show, so it is stored as errUnknown.
void TXLSUserFuncData::SetResultAsError(TXc12CellError AValue)
{
  EvSetError(FResult, AValue < Xc12CellErrorCount ? AValue : errUnknown);
  FHasResult = true;
}

void TXLSUserFuncData::Clear()
{
  FArgs.clear();
  FHasResult = false;
}

void TXLSUserFuncData::Assign(const TXLSUserFuncData& AFuncData)
{
  if (&AFuncData == this) return;
  FArgs = AFuncData.FArgs;
  FResult = AFuncData.FResult;
  FHasResult = AFuncData.FHasResult;
  FIsName = AFuncData.FIsName;
  FPostProcess = AFuncData.FPostProcess;
}

// ---- TXLSFormulaEvaluator ----------------------------------------------------------------------

namespace {

// Little-endian fields of token code; the caller has checked the size.
uint16_t EvRead16(const uint8_t* P) { return uint16_t(P[0] | (P[1] << 8)); }
// The field is put together byte by byte, so it may start at an odd address, as fields in unpadded
// token code do, and the order of bytes does not depend on the machine.
uint32_t EvRead32(const uint8_t* P)
{
  return uint32_t(P[0]) | (uint32_t(P[1]) << 8) | (uint32_t(P[2]) << 16) | (uint32_t(P[3]) << 24);
}
// memcpy allows any address, but takes the bytes in the machine's own order, which agrees with
// token code on a little-endian machine.
double EvReadDouble(const uint8_t* P)
{
  double LValue;
  std::memcpy(&LValue, P, sizeof(LValue));
  return LValue;
}

// The "$" marks matter when a formula is copied or written out, not for its value, so they are
// masked off.
int32_t EvCol(uint16_t AField) { return int32_t(AField & ~XLSPtgsAbsColFlag); }
int32_t EvRow(uint32_t AField) { return int32_t(AField & ~XLSPtgsAbsRowFlag); }

// Token code can name rows and columns past the sheet's last (the row
// range 1:0 is compiled with row 2^31 - 1, raw code may hold anything):
// such a reference is #REF!, so that no function or host sizes or walks an
// area beyond the sheet.
bool EvInSheet(int32_t ACol, int32_t ARow) { return ACol <= XLSMaxCol && ARow <= XLSMaxRow; }

// The order of kinds in comparisons of different kinds: numbers below
// texts, texts below logical values.
int EvKindRank(TXLSFormulaValueType AType)
{
  switch (AType) {
    case xfvtFloat: return 0;
    case xfvtString: return 1;
    default: return 2;
  }
}

bool EvCompareResult(uint8_t AId, int ACompare)
{
  switch (AId) {
    case xptgLT: return ACompare < 0;
    case xptgLE: return ACompare <= 0;
    case xptgEQ: return ACompare == 0;
    case xptgGE: return ACompare >= 0;
    case xptgGT: return ACompare > 0;
    default: return ACompare != 0;
  }
}

int EvCompareDoubles(double A, double B) { return XLSCompareNumbers(A, B); }

// An arithmetic operator over two values (an area reads as its cell at
// the evaluation cell, else #VALUE!). AResult may be either operand.
void EvArithmetic(const TValueStack& S, uint8_t AId, const TXLSFormulaValue& ALeft, const TXLSFormulaValue& ARight,
                  TXLSFormulaValue& AResult)
{
  double A, B;
  TXc12CellError LErrA, LErrB;
  // Both operands are read into local numbers before the result is written, which is what lets
  // AResult be one of them. The error of the left operand goes first. An empty operand has no
  // error and counts as 0.
  S.GetAsFloat(ALeft, A, LErrA);
  S.GetAsFloat(ARight, B, LErrB);
  if (LErrA != errUnknown) return EvSetError(AResult, LErrA);
  if (LErrB != errUnknown) return EvSetError(AResult, LErrB);
  switch (AId) {
    case xptgAdd: return EvSetFloat(AResult, A + B);
    case xptgSub: return EvSetFloat(AResult, A - B);
    case xptgMul: return EvSetFloat(AResult, A * B);
    case xptgDiv:
      // Tested here because a division by zero would give an infinity, which EvSetFloat turns into
      // #NUM! and not #DIV/0!.
      if (B == 0) return EvSetError(AResult, errDiv0);
      return EvSetFloat(AResult, A / B);
    default: return EvSetFloat(AResult, std::pow(A, B));  // NaN / infinity become #NUM!
  }
}

// A comparison of two values that are no areas. AResult may be either.
// An empty value takes the other side's kind as its zero (0, the empty
// text, FALSE), so two empty values are equal; values of different kinds
// order numbers below texts below logical values; texts compare without
// regard to case (of every letter, not only the ASCII ones).
void EvComparePlain(uint8_t AId, const TXLSFormulaValue& ALeft, const TXLSFormulaValue& ARight,
                    TXLSFormulaValue& AResult)
{
  if (ALeft.ValType == xfvtError) return EvSetError(AResult, ALeft.vErr);
  if (ARight.ValType == xfvtError) return EvSetError(AResult, ARight.vErr);
  const bool LEmptyA = ALeft.Empty || ALeft.ValType == xfvtUnknown;
  const bool LEmptyB = ARight.Empty || ARight.ValType == xfvtUnknown;
  // The kind to compare as comes from the side that has a value. An empty cell against "" compares
  // as texts and against 0 as numbers, and is equal both times. Two empty sides leave no kind, and
  // the result stays 0, equal.
  TXLSFormulaValueType LType = LEmptyA ? ARight.ValType : ALeft.ValType;
  if (LEmptyB) LType = LEmptyA ? xfvtUnknown : ALeft.ValType;
  int LCompare = 0;
  // Kinds differ and neither side is empty, so the rank alone decides and the contents do not
  // matter: 5 < "1" holds, as 0 - 1 is below 0.
  if (!LEmptyA && !LEmptyB && ALeft.ValType != ARight.ValType) {
    LCompare = EvKindRank(ALeft.ValType) - EvKindRank(ARight.ValType);
  } else {
    switch (LType) {
      case xfvtFloat:
        LCompare = EvCompareDoubles(LEmptyA ? 0 : ALeft.vFloat, LEmptyB ? 0 : ARight.vFloat);
        break;
      case xfvtBoolean: LCompare = int(!LEmptyA && ALeft.vBool) - int(!LEmptyB && ARight.vBool); break;
      case xfvtString:
        LCompare = AnsiCompareText(LEmptyA ? std::u16string_view() : std::u16string_view(ALeft.vStr),
                                   LEmptyB ? std::u16string_view() : std::u16string_view(ARight.vStr));
        break;
      default: break;  // both empty: equal
    }
  }
  EvSetBool(AResult, EvCompareResult(AId, LCompare));
}

// Unary minus or percent. AResult may be the operand.
void EvUnary(const TValueStack& S, uint8_t AId, const TXLSFormulaValue& AValue, TXLSFormulaValue& AResult)
{
  double A;
  TXc12CellError LErr;
  S.GetAsFloat(AValue, A, LErr);
  if (LErr != errUnknown) return EvSetError(AResult, LErr);
  EvSetFloat(AResult, AId == xptgUMinus ? -A : A * 0.01);
}

// The two values joined as text; the first error either gives is the
// result. AResult may be either operand.
void EvConcat(const TValueStack& S, const TXLSFormulaValue& ALeft, const TXLSFormulaValue& ARight,
              TXLSFormulaValue& AResult)
{
  // The texts are built in strings of their own before AResult is reset; the reset would otherwise
  // clear an operand that shares its slot.
  std::u16string A, B;
  const TXc12CellError LErrA = S.GetAsString(ALeft, A);
  const TXc12CellError LErrB = S.GetAsString(ARight, B);
  if (LErrA != errUnknown) return EvSetError(AResult, LErrA);
  if (LErrB != errUnknown) return EvSetError(AResult, LErrB);
  EvResetPlain(AResult);
  AResult.ValType = xfvtString;
  AResult.vStr = std::move(A);
  AResult.vStr += B;
}

// One operator of an array at one position, over its operands' values
// there (no areas).
void EvApply(const TValueStack& S, uint8_t AId, const TXLSFormulaValue& ALeft, const TXLSFormulaValue& ARight,
             TXLSFormulaValue& AResult)
{
  // Picks the same routines that serve single values, so an array gives at each position what the
  // formula would give for those values alone. For unary minus and percent the right operand is
  // ignored.
  switch (AId) {
    case xptgConcat: return EvConcat(S, ALeft, ARight, AResult);
    case xptgAdd:
    case xptgSub:
    case xptgMul:
    case xptgDiv:
    case xptgPower: return EvArithmetic(S, AId, ALeft, ARight, AResult);
    case xptgUMinus:
    case xptgPercent: return EvUnary(S, AId, ALeft, AResult);
    default: return EvComparePlain(AId, ALeft, ARight, AResult);
  }
}

// Unary plus and parentheses are missing because they leave their value as it is, so an array
// passes through them without a node of its own.
bool EvIsArrayOperator(uint8_t AId)
{
  return (AId >= xptgAdd && AId <= xptgPower) || AId == xptgConcat || (AId >= xptgLT && AId <= xptgNE) ||
         AId == xptgUMinus || AId == xptgPercent;
}

// The marks of EvArrayContext.
constexpr uint8_t cEvArrayOperator = 1;
constexpr uint8_t cEvArrayCall = 2;
constexpr uint8_t cEvArrayInside = 3;

// Whether the function AFuncId is taken element by element inside
// SUMPRODUCT's arguments (the dispatch's functions of values).
bool EvByElement(int32_t AFuncId);

// The tokens inside an argument of SUMPRODUCT (which spreadsheets
// evaluate as arrays). Those whose value goes into such an argument
// through operators, parentheses and functions taken element by element
// work on arrays: cEvArrayOperator at such an operator, cEvArrayCall at a
// call of a built-in function. Every other operator inside the arguments
// is marked cEvArrayInside: it works on single values, but no range there
// stands for one of its cells (TValueStack::Intersect), and every other
// call cEvArrayCall. Answers one mark per byte of the code, or nothing
// when the code holds no SUMPRODUCT or cannot be followed (the evaluation
// then reports it as before).
std::vector<uint8_t> EvArrayContext(const uint8_t* APtgs, int32_t ASize)
{
  static const int32_t cSumProduct = G_XLSExcelFuncNames().FindId(u"SUMPRODUCT");
  // Parent is the index of the token that takes this one's value from the stack, or -1 for the
  // value left at the end. It turns the postfix code into a tree without running it.
  struct TToken {
    int32_t Offset;
    uint8_t Id;
    bool SumProduct;
    int32_t Parent = -1;
  };
  // Most code calls no SUMPRODUCT: without its id's bytes nothing is marked.
  const uint8_t LIdBytes[2] = {uint8_t(cSumProduct & 0xFF), uint8_t(cSumProduct >> 8)};
  // The two bytes may also turn up by chance in a number or text. Then the walk below is made for
  // nothing and finds no call, so the answer is the same.
  if (cSumProduct < 0 || std::search(APtgs, APtgs + ASize, LIdBytes, LIdBytes + 2) == APtgs + ASize) return {};
  std::vector<TToken> LTokens;
  std::vector<int32_t> LOpen;  // the tokens whose values are on the stack
  bool LAny = false;
  for (int32_t P = 0; P < ASize;) {
    const uint8_t LId = APtgs[P];
    const TXLSPtgEffect E = XLSPtgEffect(APtgs + P, ASize - P);
    // Code that cannot be followed, ends early or lacks operands gets no marks. The evaluation
    // meets the same spot and gives its error or raises there.
    if (E.Size == 0 || E.Ends || E.Takes > int32_t(LOpen.size())) return {};
    const bool LSumProduct =
        (LId == xptgFunc && EvRead16(APtgs + P + 1) == cSumProduct) ||
        (LId == xptgFuncVar && EvRead16(APtgs + P + 2) == cSumProduct);
    const int32_t LIn = E.Takes, LOut = E.Gives, LSize = E.Size;
    const int32_t LIndex = int32_t(LTokens.size());
    LTokens.push_back({P, LId, LSumProduct});
    // The values this token takes are on top of LOpen; each learns its parent and leaves, and the
    // token's own result goes on in their place.
    for (int32_t i = 0; i < LIn; ++i) {
      LTokens[size_t(LOpen.back())].Parent = LIndex;
      LOpen.pop_back();
    }
    if (LOut > 0) LOpen.push_back(LIndex);
    LAny = LAny || LSumProduct;
    P += LSize;
  }
  if (!LAny) return {};
  // A token's parent comes after it: walking backwards settles each parent
  // first. Inside: the value reaches an argument of SUMPRODUCT; spine: it
  // does so through operators and functions taken element by element.
  std::vector<uint8_t> LInside(LTokens.size(), 0);
  std::vector<uint8_t> LSpine(LTokens.size(), 0);
  std::vector<uint8_t> LMarks(size_t(ASize), 0);
  auto IsCall = [](uint8_t AId) { return AId == xptgFunc || AId == xptgFuncVar; };
  auto FuncOf = [&](const TToken& T) {
    return int32_t(T.Id == xptgFunc ? EvRead16(APtgs + T.Offset + 1) : EvRead16(APtgs + T.Offset + 2));
  };
  // Take SUMPRODUCT((A1:A3>1)*B1:B3): "*" hands its value to SUMPRODUCT and is on the spine, the
  // parentheses to "*", and ">" to the parentheses, so both operators are marked as array
  // operators. In SUMPRODUCT(SUM(A1:A3*2)) the "*" goes into SUM, which is not taken element by
  // element, so it is inside but not on the spine.
  for (size_t i = LTokens.size(); i-- > 0;) {
    const int32_t LParent = LTokens[i].Parent;
    if (LParent < 0) continue;
    const TToken& T = LTokens[size_t(LParent)];
    LInside[i] = T.SumProduct || LInside[size_t(LParent)];
    LSpine[i] = T.SumProduct || (LSpine[size_t(LParent)] && (EvIsArrayOperator(T.Id) || T.Id == xptgUPlus ||
                                                            T.Id == xptgParen || (IsCall(T.Id) && EvByElement(FuncOf(T)))));
    const uint8_t LId = LTokens[i].Id;
    uint8_t& LMark = LMarks[size_t(LTokens[i].Offset)];
    if (IsCall(LId) && LInside[i])
      LMark = cEvArrayCall;
    else if (EvIsArrayOperator(LId) && LSpine[i])
      LMark = cEvArrayOperator;
    else if (EvIsArrayOperator(LId) && LInside[i])
      LMark = cEvArrayInside;
  }
  return LMarks;
}

// Marks the evaluator busy for one Evaluate; a handler that calls Evaluate
// on the same evaluator would clear the stack under the running code.
class TEvBusy {
 public:
  explicit TEvBusy(bool& AFlag) : FFlag(AFlag)
  {
    // Raised before the flag is set. The destructor does not run for an object whose constructor
    // raised, so the flag of the outer evaluation stays set.
    if (FFlag) EvRaise(u"Formula evaluation in progress");
    FFlag = true;
  }
  // Runs when an evaluation ends by an exception too, so a formula that raised does not block the
  // next one.
  ~TEvBusy() { FFlag = false; }
  TEvBusy(const TEvBusy&) = delete;
  TEvBusy& operator=(const TEvBusy&) = delete;

 private:
  bool& FFlag;
};

}  // namespace

TXLSFormulaEvaluator::TXLSFormulaEvaluator(TXc12Manager* AManager)
    : FManager(AManager), FStack(std::make_unique<TValueStack>(AManager))
{
  // The stack calls back into the evaluator when ArrayAt computes a function at one position.
  FStack->FEvaluator = this;
}

TXLSFormulaEvaluator::~TXLSFormulaEvaluator() = default;

// Evaluates one formula as if it stood in the given cell. Formula errors come back as an error
// value; malformed code or missing operands raise. A nil or empty code runs nothing and raises at
// the final Pop. The state reset here makes one evaluator usable for many formulas in turn, but
// not for two at once.
TXLSFormulaValue TXLSFormulaEvaluator::Evaluate(int32_t ASheetIndex, int32_t ACol, int32_t ARow,
                                                const uint8_t* APtgs, int32_t APtgsSize)
{
  TEvBusy LBusy(FBusy);
  FVolatile = false;
  FErrorCount = 0;
  FSheetIndex = ASheetIndex;
  FCol = ACol;
  FRow = ARow;
  TValueStack& S = *FStack;
  S.Clear(ASheetIndex, ACol, ARow);
  const int32_t LSize = APtgs && APtgsSize > 0 ? APtgsSize : 0;
  // Operators and functions inside SUMPRODUCT's arguments work on arrays.
  const std::vector<uint8_t> LArrayMarks = EvArrayContext(APtgs, LSize);
  int32_t P = 0;
  while (P < LSize) {
    const uint8_t LMark = LArrayMarks.empty() ? 0 : LArrayMarks[size_t(P)];
    if (LMark == cEvArrayOperator) {
      // Array operators are one byte long and take their operands from the stack, so they need no
      // part of the switch below.
      DoArrayOperator(APtgs[P]);
      ++P;
      continue;
    }
    // An operator inside SUMPRODUCT's arguments on single values: no range
    // stands for one of its cells there.
    S.FArrayContext = LMark == cEvArrayInside;
    const uint8_t LId = APtgs[P];
    const uint8_t* D = APtgs + P + 1;  // the token's fields
    const int32_t LLeft = LSize - P;
    // The token's size; it must fit into what is left.
    auto Take = [&](int32_t ASize) {
      if (ASize > LLeft) EvRaise(u"Illegal ptgs");
      P += ASize;
    };
    switch (LId) {
      case xptgAdd:
      case xptgSub:
      case xptgMul:
      case xptgDiv:
      case xptgPower:
        DoArithmetic(LId);
        Take(1);
        break;
      case xptgConcat:
        DoConcat();
        Take(1);
        break;
      case xptgLT:
      case xptgLE:
      case xptgEQ:
      case xptgGE:
      case xptgGT:
      case xptgNE:
        DoCompare(LId);
        Take(1);
        break;
      case xptgUPlus:
      // The value on the stack is already the result, so both tokens are just stepped over.
      case xptgParen:
        Take(1);
        break;
      case xptgAttrSpace:
        Take(2);
        break;
      case xptgUMinus:
      case xptgPercent:
        DoUnary(LId);
        Take(1);
        break;
      case xptgErr: {
        Take(2);
        // An error code without a name would be an error nobody can show, or errUnknown, which
        // means "no error" to the readers of values; such code is refused.
        if (D[0] == errUnknown || D[0] >= Xc12CellErrorCount) EvRaise(u"Illegal ptgs");
        S.Push(TXc12CellError(D[0]));
        break;
      }
      case xptgBool:
        Take(2);
        S.Push(D[0] != 0);
        break;
      case xptgNum:
        Take(9);
        S.Push(EvReadDouble(D));
        break;
      case xptgInt:
        Take(5);
        // The field is read as unsigned and turned into a signed number, so 0xFFFFFFFF is -1.
        S.Push(double(int32_t(EvRead32(D))));
        break;
      case xptgStr: {
        // The length field itself must be within the code before it can be read; Take then checks
        // the whole token, text included.
        if (LLeft < 3) EvRaise(u"Illegal ptgs");
        const int32_t LLen = EvRead16(D);
        Take(3 + 2 * LLen);
        TXLSFormulaValue& LSlot = S.NewTop();
        LSlot.ValType = xfvtString;
        LSlot.vStr.resize(size_t(LLen));
        for (int32_t i = 0; i < LLen; ++i) LSlot.vStr[size_t(i)] = char16_t(EvRead16(D + 2 + 2 * i));
        break;
      }
      case xptgFunc:
        Take(3);
        // A count of -1 says that the token carries none; DoBuiltIn then takes the count from the
        // function's row.
        DoBuiltIn(int32_t(EvRead16(D)), -1, LMark == cEvArrayCall);
        break;
      case xptgFuncVar:
        Take(4);
        DoBuiltIn(int32_t(EvRead16(D + 1)), int32_t(D[0]), LMark == cEvArrayCall);
        break;
      case xptgName:
        // A sheet's own names are not resolved here: the value is #NAME?
        // (with no value at all the operators around it would fail).
        Take(3);
        S.Push(errName);
        break;
      case xptgRef: {
        Take(7);
        const int32_t c = EvCol(EvRead16(D + 4)), r = EvRow(EvRead32(D));
        if (EvInSheet(c, r))
          S.Push(c, r);
        else
          S.Push(errRef);
        break;
      }
      case xptgArea: {
        Take(13);
        // The fields stand as Row1, Row2, Col1, Col2, at offsets 0, 4, 8 and 10, so each corner is
        // gathered from two places.
        const int32_t c1 = EvCol(EvRead16(D + 8)), r1 = EvRow(EvRead32(D));
        const int32_t c2 = EvCol(EvRead16(D + 10)), r2 = EvRow(EvRead32(D + 4));
        if (EvInSheet(c1, r1) && EvInSheet(c2, r2))
          S.Push(c1, r1, c2, r2);
        else
          S.Push(errRef);
        break;
      }
      case xptgRefErr:
        Take(7);
        S.Push(errRef);
        break;
      case xptgAreaErr:
        Take(13);
        S.Push(errRef);
        break;
      case xptgArea1dError:
        Take(14);
        S.Push(errRef);
        break;
      case xptgRef1d: {
        Take(8);
        const int32_t c = EvCol(EvRead16(D + 4)), r = EvRow(EvRead32(D));
        if (EvInSheet(c, r))
          S.Push(int32_t(D[6]), c, r);
        else
          S.Push(errRef);
        break;
      }
      case xptgArea1d: {
        Take(14);
        const int32_t c1 = EvCol(EvRead16(D + 8)), r1 = EvRow(EvRead32(D));
        const int32_t c2 = EvCol(EvRead16(D + 10)), r2 = EvRow(EvRead32(D + 4));
        if (EvInSheet(c1, r1) && EvInSheet(c2, r2))
          S.Push(int32_t(D[12]), c1, r1, c2, r2);
        else
          S.Push(errRef);
        break;
      }
      case xptgRef1dError:
        Take(8);
        // The error code follows the row and column, at offset 6, and is held to the same rule as
        // the code of an error constant.
        if (D[6] == errUnknown || D[6] >= Xc12CellErrorCount) EvRaise(u"Illegal ptgs");
        S.Push(TXc12CellError(D[6]));
        break;
      case xptgMissArg:
        Take(1);
        // A missing argument still takes its slot, as a value without a kind; otherwise the call's
        // count would reach into the values before it.
        S.Push();
        break;
      case xptgUserFunc:
      case xptgUserName: {
        if (LLeft < 4) EvRaise(u"Illegal ptgs");
        const int32_t LArgCount = D[0];
        const int32_t LLen = EvRead16(D + 1);
        Take(4 + 2 * LLen);
        std::u16string LName(size_t(LLen), u'\0');
        for (int32_t i = 0; i < LLen; ++i) LName[size_t(i)] = char16_t(EvRead16(D + 3 + 2 * i));
        DoFunction(LName, LArgCount, LId == xptgUserName);
        break;
      }
      case xptgISect:
      case xptgUnion:
      case xptgRange:
      case xptgArray:
      case xptgRef3d:
      case xptgArea3d:
      case xptgComma: {
        // Operators on references and array constants have no values here:
        // the formula's result is #VALUE! and nothing further is run.
        TXLSFormulaValue LResult;
        EvSetError(LResult, errValue);
        return LResult;
      }
      default: EvRaise(u"Illegal ptgs");
    }
  }
  S.FArrayContext = false;
  // The last value is the result. A plain value without a kind becomes 0, but a reference to an
  // empty cell is handed out as such, so the caller can see that it is empty. An area of several
  // cells also comes back as an area.
  TXLSFormulaValue LResult = S.Pop();
  if (LResult.RefType == xfrtNone && LResult.ValType == xfvtUnknown) EvSetFloat(LResult, 0);
  // A range of one cell is that cell, as the result too.
  if (LResult.RefType == xfrtArea && S.AreaCellCount(LResult) == 1) S.MakeIntersect(LResult);
  return LResult;
}

std::u16string TXLSFormulaEvaluator::EvaluateStr(int32_t ASheetIndex, int32_t ACol, int32_t ARow,
                                                 const uint8_t* APtgs, int32_t APtgsSize)
{
  const TXLSFormulaValue LValue = Evaluate(ASheetIndex, ACol, ARow, APtgs, APtgsSize);
  std::u16string LText;
  // The stack still holds the evaluation cell, so a result that is an area reads as its cell
  // there, or as #VALUE!.
  const TXc12CellError LError = FStack->GetAsString(LValue, LText);
  if (LError != errUnknown) return std::u16string(Xc12CellErrorNames[LError]);
  return LText;
}

// Works in the slots themselves, without popping or pushing: the result overwrites the left
// operand and the top drops by one. Nothing grows the stack in between, so both references stay
// valid. The right operand's slot keeps its string storage for the next push.
void TXLSFormulaEvaluator::DoArithmetic(uint8_t AId)
{
  TValueStack& S = *FStack;
  if (S.FStackPtr < 0) EvRaise(u"Missing operand in expression");
  if (S.FStackPtr < 1) EvRaise(u"Empty stack");
  const TXLSFormulaValue& LRight = S.FStack[size_t(S.FStackPtr)];
  TXLSFormulaValue& LLeft = S.FStack[size_t(S.FStackPtr - 1)];
  EvArithmetic(S, AId, LLeft, LRight, LLeft);
  --S.FStackPtr;
}

void TXLSFormulaEvaluator::DoCompare(uint8_t AId)
{
  TValueStack& S = *FStack;
  if (S.FStackPtr < 0) EvRaise(u"Missing operand in expression");
  if (S.FStackPtr < 1) EvRaise(u"Empty stack");
  const TXLSFormulaValue& LRightSlot = S.FStack[size_t(S.FStackPtr)];
  TXLSFormulaValue& LLeftSlot = S.FStack[size_t(S.FStackPtr - 1)];
  // Areas are compared by their cell at the evaluation cell.
  TXLSFormulaValue LLeftCell, LRightCell;
  const TXLSFormulaValue* LLeft = &LLeftSlot;
  const TXLSFormulaValue* LRight = &LRightSlot;
  TXc12CellError LErr = errUnknown;
  if (LLeftSlot.RefType == xfrtArea) {
    LLeftCell = LLeftSlot;
    if (S.MakeIntersect(LLeftCell))
      LLeft = &LLeftCell;
    else
      LErr = errValue;
  }
  if (LErr == errUnknown && LRightSlot.RefType == xfrtArea) {
    LRightCell = LRightSlot;
    if (S.MakeIntersect(LRightCell))
      LRight = &LRightCell;
    else
      LErr = errValue;
  }
  // Dropping the top does not clear the slot, so LRight may still be read on the lines below.
  --S.FStackPtr;
  if (LErr != errUnknown) return EvSetError(LLeftSlot, LErr);
  EvComparePlain(AId, *LLeft, *LRight, LLeftSlot);
}

// As DoArithmetic, but the operands may be areas or arrays and the result may be a node and not a
// value. For a unary operator the one operand is passed twice, and MakeArray ignores the second.
void TXLSFormulaEvaluator::DoArrayOperator(uint8_t AId)
{
  TValueStack& S = *FStack;
  const bool LUnary = AId == xptgUMinus || AId == xptgPercent;
  if (S.FStackPtr < (LUnary ? 0 : 1)) EvRaise(u"Empty stack");
  TXLSFormulaValue& LLeft = S.FStack[size_t(S.FStackPtr - (LUnary ? 0 : 1))];
  const TXLSFormulaValue& LRight = S.FStack[size_t(S.FStackPtr)];
  S.MakeArray(AId, LLeft, LUnary ? LLeft : LRight, LLeft);
  if (!LUnary) --S.FStackPtr;
}

void TXLSFormulaEvaluator::DoConcat()
{
  TValueStack& S = *FStack;
  if (S.FStackPtr < 0) EvRaise(u"Missing operand in expression");
  if (S.FStackPtr < 1) EvRaise(u"Empty stack");
  const TXLSFormulaValue& LRight = S.FStack[size_t(S.FStackPtr)];
  TXLSFormulaValue& LLeft = S.FStack[size_t(S.FStackPtr - 1)];
  EvConcat(S, LLeft, LRight, LLeft);
  --S.FStackPtr;
}

void TXLSFormulaEvaluator::DoUnary(uint8_t AId)
{
  TValueStack& S = *FStack;
  if (S.FStackPtr < 0) EvRaise(u"Empty stack");
  TXLSFormulaValue& LTop = S.FStack[size_t(S.FStackPtr)];
  EvUnary(S, AId, LTop, LTop);
}

// ---- Arrays ----------------------------------------------------------------------------------

void TValueStack::ArrayShape(const TXLSFormulaValue& AValue, int64_t& ACols, int64_t& ARows) const
{
  // An array's size was settled when its node was made; an area gives its own, and a single value
  // is 1 by 1.
  if (AValue.Array >= 0 && size_t(AValue.Array) < FArrays.size()) {
    ACols = FArrays[size_t(AValue.Array)].Cols;
    ARows = FArrays[size_t(AValue.Array)].Rows;
  } else {
    ACols = XLSAreaCols(AValue);
    ARows = XLSAreaRows(AValue);
  }
}

namespace {

bool EvIsArrayValue(const TXLSFormulaValue& V) { return V.Array >= 0 || V.RefType == xfrtArea; }

}  // namespace

bool TValueStack::ArrayArgsShape(const std::vector<TXLSFormulaValue>& AArgs, int64_t& ACols, int64_t& ARows) const
{
  // Finds the size shared by all arguments. A value of 1 by 1 fits any size; the first larger one
  // sets it, and the others must agree in both directions. A1:A3 with 5 gives 1 column and 3 rows,
  // while A1:A3 with A1:C1 answers False, which callers turn into #N/A.
  ACols = ARows = 1;
  for (const TXLSFormulaValue& V : AArgs) {
    int64_t c, r;
    ArrayShape(V, c, r);
    if (c == 1 && r == 1) continue;
    if (ACols == 1 && ARows == 1) {
      ACols = c;
      ARows = r;
    } else if (c != ACols || r != ARows) {
      return false;
    }
  }
  return true;
}

void TValueStack::AddArrayNode(uint8_t AOp, int32_t AFunc, bool AFixed, std::vector<TXLSFormulaValue> AArgs,
                               int64_t ACols, int64_t ARows, TXLSFormulaValue& AResult)
{
  // The first array it reads: its operands' first, or itself.
  int32_t LFirst = int32_t(FArrays.size());
  for (const TXLSFormulaValue& V : AArgs)
    if (V.Array >= 0 && V.Array < LFirst) LFirst = std::min(LFirst, FArrays[size_t(V.Array)].First);
  // Nodes are added as the postfix code is read, so an operand's node has a lower index than the
  // node that uses it. First to the node's own index is the stretch ArrayAt has to compute.
  FArrays.push_back(TArrayNode{AOp, AFunc, AFixed, std::move(AArgs), ACols, ARows, LFirst});
  // A reader that knows nothing of arrays sees #VALUE!. The index is set afterwards, since
  // EvSetError resets it to -1.
  EvSetError(AResult, errValue);
  AResult.Array = int32_t(FArrays.size()) - 1;
}

void TValueStack::MakeArray(uint8_t AId, const TXLSFormulaValue& ALeft, const TXLSFormulaValue& ARight,
                            TXLSFormulaValue& AResult)
{
  const bool LUnary = AId == xptgUMinus || AId == xptgPercent;
  if (!EvIsArrayValue(ALeft) && (LUnary || !EvIsArrayValue(ARight))) {
    // Single values: the operator as everywhere else.
    TXLSFormulaValue LLeft = ALeft, LRight = ARight;
    EvApply(*this, AId, LLeft, LRight, AResult);
    return;
  }
  // The operands are copied into the node before AResult is written, because AResult is the left
  // operand's slot when DoArrayOperator calls.
  std::vector<TXLSFormulaValue> LArgs = {ALeft};
  if (!LUnary) LArgs.push_back(ARight);
  int64_t LCols, LRows;
  if (!ArrayArgsShape(LArgs, LCols, LRows)) return EvSetError(AResult, errNA);
  // A function id of -1 marks the node as an operator; ArrayAt tells the two sorts apart by it.
  AddArrayNode(AId, -1, false, std::move(LArgs), LCols, LRows, AResult);
}

// Records a call as an array node if one of the arguments chosen by AArgs brings more than one
// value. False leaves the stack alone, and the caller makes an ordinary call. True means that the
// arguments are gone and the result, a node or #N/A for sizes that do not fit, stands in the first
// one's place.
bool TValueStack::MakeCallArray(int32_t AFuncId, bool AFixed, int32_t AArgCount, uint32_t AArgs)
{
  if (AArgCount <= 0 || FStackPtr + 1 < AArgCount) return false;
  const size_t LFirst = size_t(FStackPtr + 1 - AArgCount);
  bool LArray = false;
  for (size_t i = LFirst; i <= size_t(FStackPtr); ++i) {
    const size_t k = i - LFirst;
    // Bit k stands for argument k; arguments from the 33rd on have no bit and are looked at in any
    // case. An area of one cell does not make an array, as it has one value.
    if (k < 32 && !(AArgs & (1u << k))) continue;
    LArray = LArray || FStack[i].Array >= 0 || AreaCellCount(FStack[i]) > 1;
  }
  if (!LArray) return false;
  std::vector<TXLSFormulaValue> LArgs(FStack.begin() + std::ptrdiff_t(LFirst),
                                      FStack.begin() + std::ptrdiff_t(FStackPtr + 1));
  FStackPtr = int32_t(LFirst);
  TXLSFormulaValue& LResult = FStack[LFirst];
  int64_t LCols, LRows;
  if (!ArrayArgsShape(LArgs, LCols, LRows)) {
    EvSetError(LResult, errNA);
    return true;
  }
  AddArrayNode(0, AFuncId, AFixed, std::move(LArgs), LCols, LRows, LResult);
  return true;
}

// The value of an array, area or single value at one position. For (A1:A3>1)*B1:B3 at position 2,
// node 0 compares A3 with 1, and node 1 multiplies that result by B3. Nothing is kept between
// positions, so memory grows with the formula and not with the ranges.
void TValueStack::ArrayAt(const TXLSFormulaValue& AValue, int64_t APosition, TXLSFormulaValue& AResult)
{
  // An operand's value at a position: one cell stands everywhere. A
  // function's operand keeps an area's cell as a one-cell reference.
  auto Read = [&](const TXLSFormulaValue& V, int64_t APos, bool ARef, TXLSFormulaValue& AOut) {
    if (V.RefType == xfrtArea) {
      int32_t c = 0, r = 0;
      TXLSCellMMU* LCells = V.Cells ? V.Cells : FCells;
      // An area of one cell stands for its cell at each position, like a typed value.
      if (XLSAreaCols(V) == 1 && XLSAreaRows(V) == 1) APos = 0;
      if (TXLSPositionWalk::CellAt(V, APos, c, r)) {
        GetCellValue(LCells, c, r, AOut);
        if (ARef) {
          AOut.RefType = xfrtRef;
          AOut.Cells = LCells;
          AOut.Col1 = AOut.Col2 = c;
          AOut.Row1 = AOut.Row2 = r;
        }
      } else {
        // The position lies outside this operand's area, so there is no value to give.
        EvSetError(AOut, errNA);
      }
    } else {
      AOut = V;
      if (AOut.RefType == xfrtRef && !ARef) {
        // An operator wants a plain value, so the reference is dropped; an empty cell is then
        // marked by its missing kind.
        AOut.RefType = xfrtNone;
        if (AOut.Empty) AOut.ValType = xfvtUnknown;
      }
    }
  };
  if (AValue.Array < 0 || size_t(AValue.Array) >= FArrays.size()) return Read(AValue, APosition, false, AResult);
  // The arrays this one reads come before it: computed in order, each
  // finds its operands' values ready.
  const int32_t LLast = AValue.Array, LFirst = FArrays[size_t(LLast)].First;
  FArrayValues.resize(size_t(LLast - LFirst + 1));
  std::vector<TXLSFormulaValue> LOperands;
  for (int32_t k = LFirst; k <= LLast; ++k) {
    const TArrayNode& N = FArrays[size_t(k)];
    const int64_t LPos = N.Cols == 1 && N.Rows == 1 ? 0 : APosition;
    const bool LCall = N.Func >= 0;
    // At least two, because EvApply below is handed a second operand even for a unary operator.
    // The vector is reused from node to node, so its strings keep their storage.
    LOperands.resize(std::max<size_t>(N.Args.size(), 2));
    for (size_t i = 0; i < N.Args.size(); ++i) {
      const TXLSFormulaValue& V = N.Args[i];
      if (V.Array >= LFirst && V.Array < k)
        LOperands[i] = FArrayValues[size_t(V.Array - LFirst)];
      else
        Read(V, LPos, LCall, LOperands[i]);
    }
    // A reference into FArrayValues: what is called below must not come back into ArrayAt, which
    // would resize that vector under it.
    TXLSFormulaValue& LOut = FArrayValues[size_t(k - LFirst)];
    if (!LCall) {
      EvApply(*this, N.Op, LOperands[0], LOperands[1], LOut);
    } else if (FEvaluator) {
      // Back to the true number of arguments, since CallOnValues takes the size of the list as the
      // argument count.
      LOperands.resize(N.Args.size());
      FEvaluator->CallOnValues(N.Func, N.Fixed, LOperands, LOut);
    } else {
      EvSetError(LOut, errValue);
    }
  }
  AResult = FArrayValues.back();
}

// Gives the walk the areas that an array reads, directly or through its nodes, so that positions
// where none of them has a used cell are skipped. Single values add nothing, as they have no cells
// to visit.
void TValueStack::AddArrayAreas(const TXLSFormulaValue& AValue, TXLSPositionWalk& AWalk) const
{
  auto Add = [&](const TXLSFormulaValue& V) {
    if (V.RefType == xfrtArea) AWalk.Add(V, V.Cells ? V.Cells : FCells);
  };
  if (AValue.Array < 0 || size_t(AValue.Array) >= FArrays.size()) return Add(AValue);
  for (int32_t k = FArrays[size_t(AValue.Array)].First; k <= AValue.Array; ++k)
    for (const TXLSFormulaValue& V : FArrays[size_t(k)].Args) Add(V);
}

// ---- Function dispatch ---------------------------------------------------------------------------

namespace {

// Gives the method the shape of a routine in the table: the evaluator and the argument count.
void EvRoutineIndirect(TXLSFormulaEvaluator& AEvaluator, int32_t AArgCount) { AEvaluator.DoIndirect(AArgCount); }

// The functions the fixed-argument call serves.
const std::vector<std::u16string_view>& EvFixedNames()
{
  static const std::vector<std::u16string_view> cNames = {
      u"ISNA", u"ISERROR", u"NA", u"SIN", u"COS", u"TAN", u"ATAN", u"PI", u"SQRT", u"EXP", u"LN", u"LOG10",
      u"ABS", u"INT", u"SIGN", u"ROUND", u"REPT", u"MID", u"LEN", u"VALUE", u"TRUE", u"FALSE", u"NOT", u"MOD",
      u"MIRR", u"RAND", u"DATE", u"TIME", u"DAY", u"MONTH", u"YEAR", u"HOUR", u"MINUTE", u"SECOND", u"NOW",
      u"AREAS", u"ROWS", u"COLUMNS", u"TYPE", u"ATAN2", u"ASIN", u"ACOS", u"ISREF", u"CHAR", u"LOWER", u"UPPER",
      u"PROPER", u"EXACT", u"TRIM", u"REPLACE", u"CODE", u"ISERR", u"ISTEXT", u"ISNUMBER", u"ISBLANK", u"T",
      u"N", u"DATEVALUE", u"TIMEVALUE", u"SLN", u"SYD", u"CLEAN", u"ISNONTEXT", u"ISLOGICAL", u"REPLACEB",
      u"MIDB", u"LENB", u"ROUNDUP", u"ROUNDDOWN", u"TODAY", u"SINH", u"COSH", u"TANH", u"ASINH", u"ACOSH",
      u"ATANH", u"INFO", u"ERROR.TYPE", u"EVEN", u"FISHER", u"FISHERINV", u"FLOOR", u"CEILING", u"STANDARDIZE",
      u"ODD", u"SUMXMY2", u"SUMX2MY2", u"SUMX2PY2", u"CORREL", u"FORECAST", u"INTERCEPT", u"PEARSON", u"RSQ",
      u"STEYX", u"SLOPE", u"SMALL", u"QUARTILE", u"PERCENTILE", u"TRIMMEAN", u"POWER", u"RADIANS", u"DEGREES",
      u"COUNTBLANK", u"ISPMT", u"PHONETIC", u"QUOTIENT", u"PERCENTILE.INC", u"PERCENTILE.EXC", u"IFERROR",
      u"EOMONTH", u"XNPV", u"TEXT"};
  return cNames;
}

// The functions the variable-argument call serves.
const std::vector<std::u16string_view>& EvVarNames()
{
  static const std::vector<std::u16string_view> cNames = {
      u"COUNT", u"IF", u"SUM", u"AVERAGE", u"MIN", u"MAX", u"ROW", u"COLUMN", u"NPV", u"STDEV", u"DOLLAR",
      u"FIXED", u"LOOKUP", u"AND", u"OR", u"VAR", u"PV", u"FV", u"NPER", u"PMT", u"RATE", u"IRR", u"MATCH",
      u"WEEKDAY", u"OFFSET", u"SEARCH", u"CHOOSE", u"HLOOKUP", u"VLOOKUP", u"LOG", u"LEFT", u"RIGHT",
      u"SUBSTITUTE", u"FIND", u"DDB", u"INDIRECT", u"IPMT", u"PPMT", u"COUNTA", u"PRODUCT", u"STDEVP", u"VARP",
      u"TRUNC", u"FINDB", u"SEARCHB", u"LEFTB", u"RIGHTB", u"RANK", u"ADDRESS", u"DAYS360", u"VDB", u"MEDIAN",
      u"SUMPRODUCT", u"DB", u"AVEDEV", u"PROB", u"DEVSQ", u"GEOMEAN", u"SUMSQ", u"KURT", u"SKEW",
      u"PERCENTRANK", u"MODE", u"CONCATENATE", u"SUBTOTAL", u"SUMIF", u"ROMAN", u"HYPERLINK", u"AVERAGEA",
      u"MAXA", u"MINA", u"STDEVPA", u"VARPA", u"STDEVA", u"VARA", u"AGGREGATE", u"STDEV.S", u"STDEV.P", u"VAR.S",
      u"VAR.P", u"CEILING.PRECISE", u"FLOOR.PRECISE", u"ISO.CEILING", u"NETWORKDAYS.INTL", u"PERCENTRANK.EXC",
      u"WORKDAY.INTL", u"PERCENTRANK.INC", u"RANK.EQ", u"WORKDAY", u"NETWORKDAYS", u"ACCRINT", u"YEARFRAC",
      u"XIRR"};
  return cNames;
}

// The functions of values: the arguments each reads as one value (a bit
// an argument, from the first; all of them for cEvAllValues), and whether
// inside SUMPRODUCT's arguments a function given an area or an array
// there is taken element by element. An argument read as one value that
// is an area is read at its cell (TValueStack::MakeIntersect) before the
// function sees it, #VALUE! without one, so a range of one cell is that
// cell in every one of them. IF's and IFERROR's results stay as they are
// written and are taken element by element with the condition or value
// they go with; CONCATENATE's arguments (every value of each is joined)
// and ROW's and COLUMN's references are no one value, but are taken
// element by element (ROW down its first column, COLUMN along its first
// row); TYPE of an array has no answer element by element (#VALUE!).
constexpr uint32_t cEvAllValues = ~0u;
enum TEvCut : uint8_t { ecNone, ecFirstColumn, ecFirstRow };
struct TEvValueFunction {
  std::u16string_view Name;
  // Read from the lowest bit: 1 for IF means that just the condition is one value, and 0 that the
  // function has no such argument.
  uint32_t OneValue;
  bool ByElement;
  TEvCut Cut = ecNone;
};
constexpr TEvValueFunction cEvValueFunctions[] = {
    {u"IF", 1, true},
    {u"IFERROR", 1, true},
    {u"CONCATENATE", 0, true},
    {u"ROW", 0, true, ecFirstColumn},
    {u"COLUMN", 0, true, ecFirstRow},
    {u"TYPE", cEvAllValues, false},
    {u"ISNA", cEvAllValues, true},         {u"ISERROR", cEvAllValues, true},    {u"ISERR", cEvAllValues, true},
    {u"ISTEXT", cEvAllValues, true},       {u"ISNUMBER", cEvAllValues, true},   {u"ISBLANK", cEvAllValues, true},
    {u"ISNONTEXT", cEvAllValues, true},    {u"ISLOGICAL", cEvAllValues, true},  {u"ERROR.TYPE", cEvAllValues, true},
    {u"N", cEvAllValues, true},            {u"T", cEvAllValues, true},          {u"NOT", cEvAllValues, true},
    {u"SIN", cEvAllValues, true},          {u"COS", cEvAllValues, true},        {u"TAN", cEvAllValues, true},
    {u"ATAN", cEvAllValues, true},         {u"SQRT", cEvAllValues, true},       {u"EXP", cEvAllValues, true},
    {u"LN", cEvAllValues, true},           {u"LOG10", cEvAllValues, true},      {u"ABS", cEvAllValues, true},
    {u"INT", cEvAllValues, true},          {u"SIGN", cEvAllValues, true},       {u"ROUND", cEvAllValues, true},
    {u"ROUNDUP", cEvAllValues, true},      {u"ROUNDDOWN", cEvAllValues, true},  {u"TRUNC", cEvAllValues, true},
    {u"MOD", cEvAllValues, true},          {u"ATAN2", cEvAllValues, true},      {u"ASIN", cEvAllValues, true},
    {u"ACOS", cEvAllValues, true},         {u"SINH", cEvAllValues, true},       {u"COSH", cEvAllValues, true},
    {u"TANH", cEvAllValues, true},         {u"ASINH", cEvAllValues, true},      {u"ACOSH", cEvAllValues, true},
    {u"ATANH", cEvAllValues, true},        {u"EVEN", cEvAllValues, true},       {u"ODD", cEvAllValues, true},
    {u"FISHER", cEvAllValues, true},       {u"FISHERINV", cEvAllValues, true},  {u"FLOOR", cEvAllValues, true},
    {u"CEILING", cEvAllValues, true},      {u"CEILING.PRECISE", cEvAllValues, true},
    {u"FLOOR.PRECISE", cEvAllValues, true}, {u"ISO.CEILING", cEvAllValues, true},
    {u"STANDARDIZE", cEvAllValues, true},  {u"POWER", cEvAllValues, true},      {u"RADIANS", cEvAllValues, true},
    {u"DEGREES", cEvAllValues, true},      {u"QUOTIENT", cEvAllValues, true},   {u"LOG", cEvAllValues, true},
    {u"LEN", cEvAllValues, true},          {u"LENB", cEvAllValues, true},       {u"MID", cEvAllValues, true},
    {u"MIDB", cEvAllValues, true},         {u"LEFT", cEvAllValues, true},       {u"LEFTB", cEvAllValues, true},
    {u"RIGHT", cEvAllValues, true},        {u"RIGHTB", cEvAllValues, true},     {u"REPT", cEvAllValues, true},
    {u"VALUE", cEvAllValues, true},        {u"CHAR", cEvAllValues, true},       {u"CODE", cEvAllValues, true},
    {u"LOWER", cEvAllValues, true},        {u"UPPER", cEvAllValues, true},      {u"PROPER", cEvAllValues, true},
    {u"EXACT", cEvAllValues, true},        {u"TRIM", cEvAllValues, true},       {u"CLEAN", cEvAllValues, true},
    {u"REPLACE", cEvAllValues, true},      {u"REPLACEB", cEvAllValues, true},   {u"SUBSTITUTE", cEvAllValues, true},
    {u"FIND", cEvAllValues, true},         {u"FINDB", cEvAllValues, true},      {u"SEARCH", cEvAllValues, true},
    {u"SEARCHB", cEvAllValues, true},      {u"TEXT", cEvAllValues, true},       {u"FIXED", cEvAllValues, true},
    {u"DOLLAR", cEvAllValues, true},       {u"ROMAN", cEvAllValues, true},      {u"PHONETIC", cEvAllValues, true},
    {u"HYPERLINK", cEvAllValues, false},   {u"DATEVALUE", cEvAllValues, true},  {u"TIMEVALUE", cEvAllValues, true},
    {u"DATE", cEvAllValues, true},         {u"TIME", cEvAllValues, true},       {u"DAY", cEvAllValues, true},
    {u"MONTH", cEvAllValues, true},        {u"YEAR", cEvAllValues, true},       {u"HOUR", cEvAllValues, true},
    {u"MINUTE", cEvAllValues, true},       {u"SECOND", cEvAllValues, true},     {u"WEEKDAY", cEvAllValues, true},
    {u"EOMONTH", cEvAllValues, true},      {u"DAYS360", cEvAllValues, true},    {u"YEARFRAC", cEvAllValues, true},
    {u"PV", cEvAllValues, true},           {u"FV", cEvAllValues, true},         {u"NPER", cEvAllValues, true},
    {u"PMT", cEvAllValues, true},          {u"RATE", cEvAllValues, true},       {u"IPMT", cEvAllValues, true},
    {u"PPMT", cEvAllValues, true},         {u"SLN", cEvAllValues, true},        {u"SYD", cEvAllValues, true},
    {u"DDB", cEvAllValues, true},          {u"DB", cEvAllValues, true},         {u"VDB", cEvAllValues, true},
    {u"ISPMT", cEvAllValues, true},        {u"ACCRINT", cEvAllValues, true},    {u"ADDRESS", cEvAllValues, true},
    {u"INFO", cEvAllValues, true},
};

// The functions that take an error given to them as a value: the tests
// of kinds and errors, the choices, the counts and AGGREGATE (whose
// options may pass errors over). Any other function given an error value
// directly (typed or computed, not a cell) has that error as its result,
// the first one in the order the arguments are written.
constexpr std::u16string_view cEvTakesErrors[] = {
    u"ISNA",  u"ISERROR", u"ISERR", u"ISTEXT", u"ISNUMBER", u"ISLOGICAL", u"ISNONTEXT", u"ISREF", u"ISBLANK",
    u"TYPE",  u"ERROR.TYPE", u"IFERROR", u"IF", u"CHOOSE", u"COUNT", u"COUNTA", u"AGGREGATE"};

// Functions whose result depends on the moment or on chance.
constexpr std::u16string_view cEvVolatileNames[] = {u"RAND", u"NOW",    u"TODAY",  u"DATE",
                                                    u"TIME", u"DAY",    u"MONTH",  u"YEAR",
                                                    u"HOUR", u"MINUTE", u"SECOND"};

// The routines there are, by function name: the evaluator's own and the
// families'. Routed functions without an entry yield #N/A.
constexpr TXLSRoutineEntry cEvRoutines[] = {
    {u"INDIRECT", &EvRoutineIndirect},
};

const std::array<std::span<const TXLSRoutineEntry>, 9>& EvRoutineLists()
{
  // The lists are searched in this order and the first entry of a name wins, the evaluator's own
  // first. The array's size is written in both places and has to grow with a new family.
  static const std::array<std::span<const TXLSRoutineEntry>, 9> cLists = {
      std::span<const TXLSRoutineEntry>(cEvRoutines), XLSMathRoutines(), XLSLogicRoutines(), XLSTextRoutines(),
      XLSDateRoutines(), XLSCondSumRoutines(), XLSLookupRoutines(), XLSStatsRoutines(),
      XLSFinanceRoutines()};
  return cLists;
}

// Per identifier: the routine of each call kind, and the volatile mark.
struct TEvRouting {
  // Fixed and Var are kept apart, since the two sorts of call token are routed separately. A nil
  // entry is a function without a routine, and a OneValue of 0 one that gets its arguments as they
  // are.
  std::array<TXLSFunctionRoutine, XLSExcelFuncIdCount> Fixed{};
  std::array<TXLSFunctionRoutine, XLSExcelFuncIdCount> Var{};
  std::array<bool, XLSExcelFuncIdCount> Volatile{};
  std::array<uint32_t, XLSExcelFuncIdCount> OneValue{};
  std::array<bool, XLSExcelFuncIdCount> ByElement{};
  std::array<TEvCut, XLSExcelFuncIdCount> Cut{};
  std::array<bool, XLSExcelFuncIdCount> TakesErrors{};
};

const TEvRouting& EvRouting();

bool EvByElement(int32_t AFuncId)
{
  return AFuncId >= 0 && AFuncId < XLSExcelFuncIdCount && EvRouting().ByElement[size_t(AFuncId)];
}

const TEvRouting& EvRouting()
{
  // Built once, on first use, and just read afterwards. The names are searched here, so that a
  // call at run time is an index into an array.
  static const TEvRouting cRouting = [] {
    TEvRouting R;
    const TXLSExcelFuncNames& LNames = G_XLSExcelFuncNames();
    auto RoutineOf = [](std::u16string_view AName) -> TXLSFunctionRoutine {
      for (std::span<const TXLSRoutineEntry> L : EvRoutineLists())
        for (const TXLSRoutineEntry& E : L)
          if (E.Name == AName) return E.Routine;
      return nullptr;
    };
    for (std::u16string_view N : EvFixedNames()) {
      const int32_t LId = LNames.FindId(N);
      // A name the function table does not know is passed over, so the lists may name more than
      // the table holds.
      if (LId >= 0 && LId < XLSExcelFuncIdCount) R.Fixed[size_t(LId)] = RoutineOf(N);
    }
    for (std::u16string_view N : EvVarNames()) {
      const int32_t LId = LNames.FindId(N);
      if (LId >= 0 && LId < XLSExcelFuncIdCount) R.Var[size_t(LId)] = RoutineOf(N);
    }
    for (std::u16string_view N : cEvVolatileNames) {
      const int32_t LId = LNames.FindId(N);
      if (LId >= 0 && LId < XLSExcelFuncIdCount) R.Volatile[size_t(LId)] = true;
    }
    for (const TEvValueFunction& F : cEvValueFunctions) {
      const int32_t LId = LNames.FindId(F.Name);
      if (LId < 0 || LId >= XLSExcelFuncIdCount) continue;
      R.OneValue[size_t(LId)] = F.OneValue;
      R.ByElement[size_t(LId)] = F.ByElement;
      R.Cut[size_t(LId)] = F.Cut;
    }
    for (std::u16string_view N : cEvTakesErrors) {
      const int32_t LId = LNames.FindId(N);
      if (LId >= 0 && LId < XLSExcelFuncIdCount) R.TakesErrors[size_t(LId)] = true;
    }
    return R;
  }();
  return cRouting;
}

}  // namespace

const std::vector<std::u16string_view>& XLSFixedArgRouting() { return EvFixedNames(); }

const std::vector<std::u16string_view>& XLSVarArgRouting() { return EvVarNames(); }

TXLSFunctionRoutine XLSFunctionRoutine(int32_t AFuncId, bool AFixed)
{
  // Token code may carry an id outside the table; nil then stands for "no routine", as for a
  // function without one.
  if (AFuncId < 0 || AFuncId >= XLSExcelFuncIdCount) return nullptr;
  const TEvRouting& R = EvRouting();
  return AFixed ? R.Fixed[size_t(AFuncId)] : R.Var[size_t(AFuncId)];
}

void TXLSFormulaEvaluator::DropArguments(int32_t AArgCount)
{
  TValueStack& S = *FStack;
  if (AArgCount < 0 || S.FStackPtr + 1 < AArgCount) EvRaise(u"Empty stack");
  S.FStackPtr -= AArgCount;
}

void TXLSFormulaEvaluator::RunRoutine(int32_t AFuncId, int32_t AArgCount, bool AFixed)
{
  TValueStack& S = *FStack;
  if (EvRouting().Volatile[size_t(AFuncId)]) FVolatile = true;
  // The window is open by now, so this is the top below the arguments, and the result belongs in
  // the slot after it. The routine's effect on the stack is judged against this mark alone.
  const int32_t LBase = S.FStackPtr;
  if (TXLSFunctionRoutine LRoutine = XLSFunctionRoutine(AFuncId, AFixed))
    LRoutine(*this, AArgCount);
  else
    S.Push(errNA);
  // Exactly one result: a routine that left none gives #N/A, one that left
  // more keeps its last.
  if (S.FStackPtr <= LBase) {
    S.FStackPtr = LBase;
    S.Push(errNA);
  } else if (S.FStackPtr > LBase + 1) {
    // The last value pushed is moved down to the result's slot. This covers a routine whose error
    // was pushed first and followed by a further value.
    S.FStack[size_t(LBase + 1)] = S.FStack[size_t(S.FStackPtr)];
    S.FStackPtr = LBase + 1;
  }
}

namespace {

PXc12FuncData EvFuncRow(int32_t AFuncId)
{
  PXc12FuncData LRow = G_XLSExcelFuncNames().Find(AFuncId);
  if (!LRow) throw QELException(u"Unknown function id \"" + IntToStr(AFuncId) + u"\"");
  return LRow;
}

}  // namespace

void TXLSFormulaEvaluator::DoFunction(int32_t AFuncId) { DoBuiltIn(AFuncId, -1, false); }

void TXLSFormulaEvaluator::DoFunction(int32_t AFuncId, int32_t AArgCount) { DoBuiltIn(AFuncId, AArgCount, false); }

void TXLSFormulaEvaluator::DoBuiltIn(int32_t AFuncId, int32_t AArgCount, bool AArrays)
{
  // Raises for an id the table does not have, before any of the tables indexed by id is used.
  PXc12FuncData LRow = EvFuncRow(AFuncId);
  // The call token with a fixed count carries none, so the row's maximum is the count.
  if (AArgCount < 0) return CallFunction(AFuncId, LRow->Max, true, AArrays);
  if (AArgCount < LRow->Min || AArgCount > LRow->Max) {
    const bool LTooFew = AArgCount < LRow->Min;
    // Each report is a text the collector keeps: a long formula of wrong
    // calls, evaluated once a record, would otherwise fill it.
    const int64_t LCount = ++FErrorCount;
    // The limit is reported as hit once, at the first error past it; later ones are counted and
    // dropped.
    if (LCount == QELLimit(TQELLimit::FormulaErrors) + 1) QELLimitHit(TQELLimit::FormulaErrors);
    if (LCount <= QELLimit(TQELLimit::FormulaErrors) && FManager && FManager->GetErrors())
      FManager->GetErrors()->Error(
          std::u16string(LRow->Name) + u"(" + IntToStr(LTooFew ? LRow->Min : LRow->Max) + u")",
          LTooFew ? 4020 : 4021);
    // The arguments have to go even though the function is not run, or they would stay below the
    // result as stray operands. The formula goes on with #VALUE! in the call's place.
    DropArguments(AArgCount);
    FStack->Push(errValue);
    return;
  }
  CallFunction(AFuncId, AArgCount, false, AArrays);
}

// Runs a call in a fixed order: cut the reference of ROW or COLUMN, record the call as an array if
// it is one, open the window, reduce arguments read as one value, pass on errors, then run the
// routine. The recording must come before SetResult, as it works on arguments that are still on
// the stack.
void TXLSFormulaEvaluator::CallFunction(int32_t AFuncId, int32_t AArgCount, bool AFixed, bool AArrays)
{
  TValueStack& S = *FStack;
  const TEvRouting& R = EvRouting();
  const uint32_t LOneValue = R.OneValue[size_t(AFuncId)];
  // Done before the size of an array is taken: ROW(A1:C3) is cut to A1:A3 and so gives three
  // values, one for each row, and COLUMN(A1:C3) is cut to A1:C1.
  if (R.Cut[size_t(AFuncId)] != ecNone && AArgCount > 0 && S.FStackPtr >= 0) {
    TXLSFormulaValue& A = S.FStack[size_t(S.FStackPtr)];
    if (A.RefType == xfrtArea && R.Cut[size_t(AFuncId)] == ecFirstColumn) A.Col2 = A.Col1;
    if (A.RefType == xfrtArea && R.Cut[size_t(AFuncId)] == ecFirstRow) A.Row2 = A.Row1;
  }
  // The arguments whose arrays make the call an array: those read as one
  // value, or all of a function that reads none so.
  if (AArrays && R.ByElement[size_t(AFuncId)] &&
      S.MakeCallArray(AFuncId, AFixed, AArgCount, LOneValue != 0 ? LOneValue : cEvAllValues))
    return;
  S.SetResult(AArgCount);
  bool LNoValue = false;
  for (int32_t i = 0; i < AArgCount && LOneValue != 0; ++i) {
    if (i < 32 && !(LOneValue & (1u << i))) continue;
    // Argument i in the order written. With FResultPtr 4 and two arguments, i = 0 is slot 3 and i
    // = 1 slot 4.
    TXLSFormulaValue& A = S.FStack[size_t(S.FResultPtr - AArgCount + 1 + i)];
    // An array has no one value (a function of values not taken element
    // by element).
    if (A.Array >= 0) LNoValue = true;
    if (A.RefType == xfrtArea && !S.MakeIntersect(A)) {
      if (AArrays) LNoValue = true;
      EvSetError(A, errValue);
    }
  }
  // The window is open: the result takes the first argument's place.
  if (LNoValue) return S.Push(errValue);
  // The arguments are looked at from the first on, and the push lands on the first one's slot;
  // A.vErr goes in by value and is read before that slot is overwritten.
  if (!R.TakesErrors[size_t(AFuncId)])
    for (int32_t i = 0; i < AArgCount; ++i) {
      const TXLSFormulaValue& A = S.FStack[size_t(S.FResultPtr - AArgCount + 1 + i)];
      if (A.RefType == xfrtNone && A.Array < 0 && A.ValType == xfvtError) return S.Push(A.vErr);
    }
  // While the routine runs in array context, ranges it reads as single values do not shrink to a
  // cell. The former state is put back for the tokens after the call; if the routine raises, Clear
  // resets it for the next formula.
  const bool LOuter = S.FArrayContext;
  S.FArrayContext = AArrays;
  RunRoutine(AFuncId, AArgCount, AFixed);
  S.FArrayContext = LOuter;
}

// Runs a function on plain values in the middle of another call, when ArrayAt needs one element.
// The arguments are pushed from FStackPtr on, which is where the outer call's window lies, so the
// outer routine must have taken its own arguments out before it asks for elements.
void TXLSFormulaEvaluator::CallOnValues(int32_t AFuncId, bool AFixed, const std::vector<TXLSFormulaValue>& AArgs,
                                        TXLSFormulaValue& AResult)
{
  TValueStack& S = *FStack;
  const int32_t LStackPtr = S.FStackPtr, LResultPtr = S.FResultPtr;
  const bool LArrays = S.FArrayContext;
  for (const TXLSFormulaValue& A : AArgs) S.Push(A);
  S.FArrayContext = false;
  CallFunction(AFuncId, int32_t(AArgs.size()), AFixed, false);
  // The result is copied out before the pointers go back; both are restored so that the outer call
  // finds its window and its result slot as they were.
  AResult = S.FStack[size_t(S.FStackPtr)];
  S.FStackPtr = LStackPtr;
  S.FResultPtr = LResultPtr;
  S.FArrayContext = LArrays;
  // The element is a plain value: a cell is read, an area has none.
  if (AResult.RefType == xfrtArea && !S.MakeIntersect(AResult)) return EvSetError(AResult, errValue);
  if (AResult.RefType == xfrtRef) {
    AResult.RefType = xfrtNone;
    // A reference to an empty cell turns into a value without a kind, which the operators read as
    // 0, the empty text or FALSE.
    if (AResult.Empty) AResult.ValType = xfvtUnknown;
    AResult.Empty = false;
  }
}

void TXLSFormulaEvaluator::DoFunction(const std::u16string& AName, int32_t AArgCount, bool AIsName)
{
  TValueStack& S = *FStack;
  // Resolves a user function or a name by the host's handler. A handler that sets no result leaves
  // the #NAME? which TXLSUserFuncData starts with.
  if (!FUserFuncEvent) {
    // A name nothing resolves: #NAME?, as a handler that resolves nothing
    // gives; #N/A would pass for a lookup that found nothing.
    DropArguments(AArgCount);
    S.Push(errName);
    return;
  }
  TXLSUserFuncData LData;
  LData.SetIsName(AIsName);
  // Pop takes the arguments off the stack and hands over the last one first.
  for (int32_t i = 0; i < AArgCount; ++i) LData.AddArg(S.Pop());
  FUserFuncEvent(AName, &LData);
  // Set and not cleared here, so one call that asks for it is enough, whatever the other calls of
  // the formula say.
  if (LData.GetPostProcess()) FPostProcess = true;
  S.Push(LData.GetResult());
}

void TXLSFormulaEvaluator::DoIndirect(int32_t AArgCount)
{
  TValueStack& S = *FStack;
  // Arguments leave the window from the last one back, so the flag has to be taken before the
  // text. It is read even though it changes nothing: an error in it is the result, already pushed
  // when False comes back.
  if (AArgCount >= 2) {
    bool LA1;  // R1C1 texts are not read: the flag has no further effect
    if (!S.PopResBoolean(LA1)) return;
  }
  std::u16string LText;
  if (!S.PopResStr(LText, true)) return;
  // References to other sheets are not resolved, and a text that is no
  // reference is #REF! as in a spreadsheet.
  const size_t LBang = LText.find(u'!');
  int32_t LCol1, LRow1, LCol2, LRow2;
  if ((LBang != std::u16string::npos && LBang > 0) ||
      !AreaStrToColRow(UpperCase(LText), LCol1, LRow1, LCol2, LRow2)) {
    S.Push(errRef);
    return;
  }
  // One cell is pushed as a reference with its value read, so it works in operators like a cell
  // written in the formula; a larger area keeps its bounds for the function that uses it.
  if (LCol1 == LCol2 && LRow1 == LRow2)
    S.Push(LCol1, LRow1);
  else
    S.Push(LCol1, LRow1, LCol2, LRow2);
}
