/*
 * Parses dates and times by moving a cursor over the text. The scanners for a date and a time work
 * on a copy of the cursor and store it back only on success, so TryStrToDateTime can try a date
 * first and then a time from the same place. The three entry functions skip leading blanks, scan,
 * and demand that nothing but blanks is left; the caller's AValue is assigned only after that.
 * Calendar and clock ranges are left to TryEncodeDate and TryEncodeTime.
 */
#include "Platform/DateTimeText.h"

#include <cstdint>

#include "Platform/DateTime.h"
#include "Platform/Strings.h"

namespace {

// Covers tabs, line breaks and other control characters as well as the space, but not the no-break
// space U+00A0.
bool DtIsBlank(char16_t C) { return C <= u' '; }

// A run of 1..9 decimal digits at S[APos].
bool DtReadNumber(std::u16string_view S, size_t& APos, int32_t& AValue, int32_t& ADigits)
{
  AValue = 0;
  ADigits = 0;
  while (APos < S.size() && S[APos] >= u'0' && S[APos] <= u'9') {
    // A tenth digit fails the number instead of ending it; nine digits give at most 999999999,
    // which fits int32_t.
    if (ADigits == 9) return false;
    AValue = AValue * 10 + (S[APos] - u'0');
    ++ADigits;
    ++APos;
  }
  return ADigits > 0;
}

void DtSkipBlanks(std::u16string_view S, size_t& APos)
{
  while (APos < S.size() && DtIsBlank(S[APos])) ++APos;
}

enum class TDtOrder { MDY, DMY, YMD };

TDtOrder DtOrderOf(const TFormatSettings& AFS)
{
  // The first d, m or y in either case decides, so "yyyy-MM-dd" gives YMD and "dd.MM.yyyy" DMY; a
  // format with none of them counts as MDY.
  for (char16_t C : AFS.ShortDateFormat) {
    switch (C) {
      case u'd': case u'D': return TDtOrder::DMY;
      case u'y': case u'Y': return TDtOrder::YMD;
      case u'm': case u'M': return TDtOrder::MDY;
      default: break;
    }
  }
  return TDtOrder::MDY;
}

int32_t DtCurrentYear()
{
  int Y, M, D;
  DecodeDate(Date(), Y, M, D);
  return Y;
}

// Reads a date at S[APos]; APos ends after it.
bool DtScanDate(std::u16string_view S, size_t& APos, const TFormatSettings& AFS, TDateTime& AValue)
{
  int32_t N[3] = {0, 0, 0};
  int32_t Digits[3] = {0, 0, 0};
  int Count = 0;
  size_t Pos = APos;
  while (Count < 3) {
    if (!DtReadNumber(S, Pos, N[Count], Digits[Count])) return false;
    ++Count;
    // The separator is taken only when a digit follows. With "/" the text "1/2/" therefore ends
    // after the 2, and the caller rejects the slash that is left over.
    if (Count < 3 && Pos < S.size() && S[Pos] == AFS.DateSeparator && Pos + 1 < S.size() && S[Pos + 1] >= u'0' &&
        S[Pos + 1] <= u'9') {
      ++Pos;
      continue;
    }
    break;
  }
  if (Count < 2) return false;
  int32_t Y, M, D;
  int32_t YDigits = 4;
  const TDtOrder Order = DtOrderOf(AFS);
  if (Count == 2) {
    Y = DtCurrentYear();
    if (Order == TDtOrder::DMY) {
      D = N[0];
      M = N[1];
    } else {
      M = N[0];
      D = N[1];
    }
  } else {
    switch (Order) {
      case TDtOrder::MDY: M = N[0]; D = N[1]; Y = N[2]; YDigits = Digits[2]; break;
      case TDtOrder::DMY: D = N[0]; M = N[1]; Y = N[2]; YDigits = Digits[2]; break;
      default: Y = N[0]; M = N[1]; D = N[2]; YDigits = Digits[0]; break;
    }
    // The digit count decides, not the value, so "0030" stays the year 30. In 2080 the text "20"
    // becomes 2020, which is below 2030, and so moves up to 2120.
    if (YDigits <= 2) {
      const int32_t Current = DtCurrentYear();
      Y += Current - Current % 100;
      if (Y < Current - 50) Y += 100;
      if (Y > Current + 50) Y -= 100;
    }
  }
  if (Y < 1 || Y > 9999) return false;
  if (!TryEncodeDate(Y, M, D, AValue)) return false;
  APos = Pos;
  return true;
}

bool DtMatchAt(std::u16string_view S, size_t APos, std::u16string_view AWord)
{
  // An empty mark must not match: it would fit at any position and turn a 24-hour time into an AM
  // time.
  if (AWord.empty() || APos + AWord.size() > S.size()) return false;
  return SameText(S.substr(APos, AWord.size()), AWord);
}

// Reads a time at S[APos]; APos ends after it (and after an AM/PM mark).
bool DtScanTime(std::u16string_view S, size_t& APos, const TFormatSettings& AFS, TDateTime& AValue)
{
  size_t Pos = APos;
  int32_t H, Mi = 0, Se = 0, Ms = 0, Digits;
  if (!DtReadNumber(S, Pos, H, Digits)) return false;
  if (Pos >= S.size() || S[Pos] != AFS.TimeSeparator) return false;
  ++Pos;
  if (!DtReadNumber(S, Pos, Mi, Digits)) return false;
  if (Pos < S.size() && S[Pos] == AFS.TimeSeparator) {
    ++Pos;
    if (!DtReadNumber(S, Pos, Se, Digits)) return false;
    if (Pos < S.size() && S[Pos] == u'.') {
      ++Pos;
      if (!DtReadNumber(S, Pos, Ms, Digits) || Digits > 3) return false;
      // The digits are a decimal fraction of a second: ".5" is 500 ms and ".25" is 250 ms.
      for (; Digits < 3; ++Digits) Ms *= 10;
    }
  }
  // Blanks are skipped on a second cursor, so they are consumed only when a mark follows them.
  size_t After = Pos;
  DtSkipBlanks(S, After);
  int AmPm = 0;  // 1 AM, 2 PM
  // The order matters: the settings' own marks come first, and "AM" is tried before "A", which
  // would otherwise match and leave the "M" behind.
  const std::u16string_view Marks[3][2] = {{AFS.TimeAMString, AFS.TimePMString}, {u"AM", u"PM"}, {u"A", u"P"}};
  for (int i = 0; i < 3 && AmPm == 0; ++i) {
    if (DtMatchAt(S, After, Marks[i][0])) {
      AmPm = 1;
      After += Marks[i][0].size();
    } else if (DtMatchAt(S, After, Marks[i][1])) {
      AmPm = 2;
      After += Marks[i][1].size();
    }
  }
  if (AmPm != 0) {
    if (H < 1 || H > 12) return false;
    // Taking 12 as 0 before adding 12 gives 12 AM = 0, 12 PM = 12 and 1 PM = 13.
    if (H == 12) H = 0;
    if (AmPm == 2) H += 12;
    Pos = After;
  }
  if (!TryEncodeTime(H, Mi, Se, Ms, AValue)) return false;
  APos = Pos;
  return true;
}

}  // namespace

bool TryStrToDate(std::u16string_view S, TDateTime& AValue, const TFormatSettings& AFS)
{
  size_t Pos = 0;
  DtSkipBlanks(S, Pos);
  TDateTime D;
  if (!DtScanDate(S, Pos, AFS, D)) return false;
  DtSkipBlanks(S, Pos);
  if (Pos != S.size()) return false;
  AValue = D;
  return true;
}

bool TryStrToTime(std::u16string_view S, TDateTime& AValue, const TFormatSettings& AFS)
{
  size_t Pos = 0;
  DtSkipBlanks(S, Pos);
  TDateTime T;
  if (!DtScanTime(S, Pos, AFS, T)) return false;
  DtSkipBlanks(S, Pos);
  if (Pos != S.size()) return false;
  AValue = T;
  return true;
}

bool TryStrToDateTime(std::u16string_view S, TDateTime& AValue, const TFormatSettings& AFS)
{
  size_t Pos = 0;
  DtSkipBlanks(S, Pos);
  TDateTime D = 0;
  TDateTime T = 0;
  const size_t Start = Pos;
  if (DtScanDate(S, Pos, AFS, D)) {
    const size_t AfterDate = Pos;
    DtSkipBlanks(S, Pos);
    if (Pos == S.size()) {
      AValue = D;
      return true;
    }
    // An unmoved cursor means no blank stood between the date and what follows. Once a date was
    // read, a bad time fails the whole text.
    if (Pos == AfterDate || !DtScanTime(S, Pos, AFS, T)) return false;
  } else {
    Pos = Start;
    if (!DtScanTime(S, Pos, AFS, T)) return false;
  }
  DtSkipBlanks(S, Pos);
  if (Pos != S.size()) return false;
  // Negative dates count back with a positive time fraction.
  AValue = D < 0 ? D - T : D + T;
  return true;
}
