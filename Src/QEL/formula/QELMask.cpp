/*
 * Parses a spreadsheet number-format mask into sections of typed elements and writes numbers,
 * percentages, fractions, exponents, dates and times by walking those elements. SetMask splits the
 * text at ";" and AddMask turns each part that isn't empty into an element list plus flags, which
 * the formatting methods then read without changing. FormatNumber picks the section from the
 * value's sign and hands over to FormatNum, which branches to the general, date, exponent,
 * fraction or plain form. Rounding for plain and exponent text is done on a string of 15 decimal
 * digits rather than on the binary value. SetMask has to run first; with no section parsed, a
 * number comes out as its general text.
 */
#include "QEL/formula/QELMask.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Platform/DateTime.h"
#include "Platform/Strings.h"

namespace {

// The longest mask taken; a longer one is refused before any parsing.
constexpr size_t cMaskMaxLength = 255;

// The serials a date can be decoded from: 1 January of year 1 up to
// 31 December 9999. Outside them a date mask writes the general text.
constexpr double cMaskMinDate = -693593.0;
constexpr double cMaskMaxDate = 2958466.0;

// The hour kinds after which a run of "m" means minutes. The AM/PM kinds belong here because
// AddMask rewrites an hour element in place when it meets an AM/PM marker.
bool MaskIsHour(TMaskEntity E)
{
  return E == meHourDig1 || E == meHourDig2 || E == meHourDig1AmPm || E == meHourDig2AmPm || E == meHourElapsed;
}

// Rounds the digit string half up so that AKeep digits remain; a carry out
// of the first digit moves the exponent. AKeep below 0 leaves zero.
void MaskRoundDigits(std::string& ADigits, int& AExp, int AKeep)
{
  // The first digit lies more than one place below the last place kept, so it can't round up: 0.01
  // without decimals has exponent -2 and asks for -1 digits.
  if (AKeep < 0) {
    ADigits = "0";
    AExp = 0;
    return;
  }
  if (size_t(AKeep) >= ADigits.size()) return;
  // AKeep may be 0 here. 0.7 without decimals keeps no digit, but its 7 rounds up: the string
  // becomes empty, the loop doesn't run, and the carry below inserts "1" with exponent 0.
  const bool LUp = ADigits[size_t(AKeep)] >= '5';
  ADigits.resize(size_t(AKeep));
  if (LUp) {
    int i = AKeep - 1;
    for (; i >= 0; --i) {
      if (ADigits[size_t(i)] == '9') {
        ADigits[size_t(i)] = '0';
      } else {
        ++ADigits[size_t(i)];
        break;
      }
    }
    // The carry ran through all the kept digits: "9996" cut to 3 becomes "000", then "1000" with
    // the exponent one higher. The string is then one digit longer than AKeep, which callers allow
    // for by indexing from the exponent.
    if (i < 0) {
      ADigits.insert(ADigits.begin(), '1');
      ++AExp;
    }
  }
  // Zero has one form, "0" with exponent 0, so that callers can index it like other digits and
  // recognise it when they decide on the sign.
  if (ADigits.empty() || ADigits.find_first_not_of('0') == std::string::npos) {
    ADigits = "0";
    AExp = 0;
  }
}

bool MaskIsPlaceholder(TMaskEntity E) { return E == mePlace || E == meSpace || E == meZero; }

// What an unused placeholder writes: "0" a zero, "?" a space, "#" nothing.
void MaskPad(std::u16string& r, TMaskEntity E)
{
  if (E == meZero) r += u'0';
  if (E == meSpace) r += u' ';
}

// The fraction ANum / ADen closest to x (0 <= x < 1) with a denominator of
// at most AMaxDen: the last convergent of x's continued fraction that fits,
// or the largest semiconvergent after it when that is closer.
void MaskBestFraction(double x, int64_t AMaxDen, int64_t& ANum, int64_t& ADen)
{
  // h1/k1 is the current convergent and h0/k0 the one before. AMaxDen has to be at least 1: k1 is
  // still 0 in the first round, and a smaller limit would reach the division by k1 below.
  int64_t h0 = 0, h1 = 1, k0 = 1, k1 = 0;
  double r = x;
  for (int i = 0; i < 64; ++i) {
    const double af = std::floor(r);
    // The test is made in doubles, before the cast to int64_t, because a tiny remainder makes r
    // huge and the integer product could overflow.
    if (af * double(k1) + double(k0) > double(AMaxDen)) {
      // The next convergent doesn't fit, so the largest multiple that does is tried. For 0.14159
      // and a limit of 99 the convergents are 0/1, 1/7 and 15/106; t = (99 - 1) / 7 = 14 gives
      // 14/99, which is closer than 1/7 and replaces it.
      const int64_t t = (AMaxDen - k0) / k1;
      const int64_t hs = t * h1 + h0, ks = t * k1 + k0;
      if (t > 0 && std::fabs(x - double(hs) / double(ks)) < std::fabs(x - double(h1) / double(k1))) {
        h1 = hs;
        k1 = ks;
      }
      break;
    }
    const int64_t a = int64_t(af);
    const int64_t h2 = a * h1 + h0, k2 = a * k1 + k0;
    h0 = h1;
    h1 = h2;
    k0 = k1;
    k1 = k2;
    const double f = r - af;
    // No remainder means that the convergent equals x; going on would divide by zero.
    if (f <= 0) break;
    r = 1 / f;
  }
  ANum = h1;
  ADen = k1;
}

// A value of two digits or more is written whole, so the padding affects 0 to 9 alone.
std::u16string MaskTwo(int64_t AValue, bool ALeadingZero)
{
  std::u16string r = IntToStr(AValue);
  if (ALeadingZero && r.size() < 2) r.insert(r.begin(), u'0');
  return r;
}

}  // namespace

void MaskDigits(double a, std::string& ADigits, int& AExp)
{
  if (a == 0) {
    ADigits = "0";
    AExp = 0;
    return;
  }
  char b[64];
  // One digit before the point and 14 after it make the 15. The loop keeps digits and drops the
  // point, and the exponent is read from behind the "e": 0.05 gives "500000000000000" and -2.
  std::snprintf(b, sizeof b, "%.14e", a);
  ADigits.clear();
  for (const char* p = b; *p && *p != 'e'; ++p)
    if (*p >= '0' && *p <= '9') ADigits += *p;
  AExp = std::atoi(std::strchr(b, 'e') + 1);
}

std::u16string MaskFixed(double a, int ADecimals, bool AThousands, const TFormatSettings& AFS)
{
  std::string d;
  int e;
  MaskDigits(a, d, e);
  // e + 1 digits stand before the point, so this many remain. 2.675 with 2 decimals keeps 3 of
  // "2675..." and becomes "268"; 1251 with -2 keeps 2, becomes "13", and DigitAt fills it up to
  // 1300.
  if (a != 0) MaskRoundDigits(d, e, e + 1 + ADecimals);
  auto DigitAt = [&](int64_t i) { return i >= 0 && size_t(i) < d.size() ? char16_t(d[size_t(i)]) : u'0'; };
  std::u16string r;
  // Taken after rounding, since a carry such as 9.99 to 10.0 adds a whole digit. A value below 1
  // still gets one whole digit, the 0.
  const int64_t LIntLen = e >= 0 ? int64_t(e) + 1 : 1;
  for (int64_t i = 0; i < LIntLen; ++i) {
    // A separator goes where the digits still to come are a multiple of three: with 12345 that is
    // before index 2, giving 12,345.
    if (AThousands && i > 0 && (LIntLen - i) % 3 == 0) r += AFS.ThousandSeparator;
    r += e >= 0 ? DigitAt(i) : u'0';
  }
  if (ADecimals > 0) {
    r += AFS.DecimalSeparator;
    // Decimal k is digit e + k. For 0.05 the exponent is -2, so the first decimal asks for index
    // -1 and gets 0, and the second gets the 5.
    for (int64_t k = 1; k <= ADecimals; ++k) r += DigitAt(int64_t(e) + k);
  }
  return r;
}


TMaskData* TMaskDataList::Add()
{
  // Elements are allocated one by one, so pointers to them stay valid while the vector grows or
  // shifts. AddMask relies on this when it keeps the latest letter run and changes its kind later.
  FItems.push_back(std::make_unique<TMaskData>());
  return FItems.back().get();
}

// AIndex runs from 0 to Count(); the elements from there on move up by one, so indexes taken
// earlier past that point are out of date.
TMaskData* TMaskDataList::Insert(int32_t AIndex)
{
  auto it = FItems.insert(FItems.begin() + AIndex, std::make_unique<TMaskData>());
  return it->get();
}

TExcelMask::TExcelMask(const TFormatSettings& AFS) : FFS(AFS) {}

TExcelMask::~TExcelMask() { ClearData(); }

// Drops the element lists and leaves mask text, flags and colours as they are; AddMask sets the
// other section fields anew. Without lists FormatNum falls back to the general text.
void TExcelMask::ClearData()
{
  for (TFormatData& F : Formats) F.Data.reset();
}

// Rewrites the mask, then cuts it into sections. The length is checked before any member changes,
// which is what keeps the earlier sections when it throws.
void TExcelMask::SetMask(const std::u16string& S)
{
  if (S.size() > cMaskMaxLength) throw EExcelMaskError(u"Format string more than 255 characthers");
  std::u16string LMask;
  for (size_t i = 0; i < S.size();) {
    // "General" in either case shrinks to "@", the one character AddMask reads as the general
    // format. GetMask therefore returns the rewritten text, not the one passed in.
    if (i + 7 <= S.size() && SameText(std::u16string_view(S).substr(i, 7), u"general")) {
      LMask += u'@';
      i += 7;
    } else {
      LMask += S[i++];
    }
  }
  FMask = LMask;
  ClearData();
  FHasColor = false;
  int32_t LSection = 0;
  bool LQuoted = false;
  size_t LStart = 0;
  // Runs one step past the end so that the last section is closed like the others. Text after the
  // fourth section is ignored.
  for (size_t i = 0; i <= LMask.size() && LSection < 4; ++i) {
    if (i < LMask.size() && LMask[i] == u'"') LQuoted = !LQuoted;
    if (i == LMask.size() || (LMask[i] == u';' && !LQuoted)) {
      // An empty section gets no list but still uses up its index: in "0;;0" the negative section
      // is absent and the third part remains the one for zero.
      if (i > LStart) AddMask(LSection, LMask.substr(LStart, i - LStart));
      ++LSection;
      LStart = i + 1;
    }
  }
}

// Turns one section into elements in a single pass, with later characters able to change the kind
// of earlier elements, then adds the digit marker and finds the decimal point. The section's
// fields are reset first, so nothing carries over from an earlier mask.
void TExcelMask::AddMask(int32_t AIndex, const std::u16string& S)
{
  TFormatData& F = Formats[size_t(AIndex)];
  F.Data = std::make_unique<TMaskDataList>();
  // In the zero section there are no digits to place: the formatting methods leave the value out
  // and let placeholders write their padding, so "0.00" still yields 0.00 and a dash alone yields
  // a dash.
  F.Flags = AIndex == 2 ? TMaskFlags{mfZero} : TMaskFlags{};
  F.Color = cMaskNoColor;
  F.DecimalCount = 0;
  F.DataDecimalPos = -1;
  F.Div1000Cnt = 0;
  TMaskDataList& L = *F.Data;
  // The element the latest letter run (or elapsed-time bracket) made.
  TMaskData* LLastRun = nullptr;
  auto Add = [&](TMaskEntity E) {
    TMaskData* D = L.Add();
    D->FEntity = E;
    return D;
  };
  auto Literal = [&](char16_t C) { Add(meLitteral)->FC = C; };
  // A comma followed by a digit placeholder asks for thousands
  // separators; trailing commas ("0.0,") only scale.
  auto Placeholder = [&](TMaskEntity E) {
    Add(E);
    // Div1000Cnt counts the commas since the last placeholder. In "#,##0," the first comma is
    // followed by "#", which turns it into the thousands flag and resets the count; the last stays
    // at 1 and divides by 1000.
    if (F.Div1000Cnt > 0) F.Flags.Include(mfThousand);
    if (F.Flags.Contains(mfDecimals)) ++F.DecimalCount;
    F.Div1000Cnt = 0;
  };
  const size_t n = S.size();
  for (size_t i = 0; i < n; ++i) {
    const char16_t c = S[i];
    switch (c) {
      case u'@':
        Add(meNone);
        // Replaces the flags gathered so far instead of adding to them, so the general form also
        // displaces the zero flag of the third section.
        F.Flags = TMaskFlags{mfGeneral};
        continue;
      case u'#': Placeholder(mePlace); continue;
      case u'?': Placeholder(meSpace); continue;
      case u'0': Placeholder(meZero); continue;
      case u'.':
        F.Flags.Include(mfDecimals);
        Add(meDecimalPos);
        continue;
      case u',':
        // Kept as an element that numbers skip and dates write
        // ("mmm d, yyyy").
        Add(meNone)->FC = u',';
        ++F.Div1000Cnt;
        continue;
      case u'%':
        F.Flags.Include(mfPercent);
        Add(mePercentPos);
        continue;
      case u'E':
      case u'e':
        if (i + 1 < n && (S[i + 1] == u'+' || S[i + 1] == u'-')) {
          // The sign is kept in an meNone element, and FormatExponent finds the start of the
          // exponent by it. "@" and "," also make meNone elements and are told apart by FC.
          Add(meNone)->FC = S[++i];  // the exponent: "+" always signed, "-" only below 0
          F.Flags.Include(mfScientific);
        } else {
          Literal(c);
        }
        continue;
      case u'\\':
        if (i + 1 < n) Literal(S[++i]);
        continue;
      case u'_':
        if (i + 1 < n) {
          // The character after "_" stands for a width to leave free; one space is written in its
          // place.
          Literal(u' ');
          ++i;
        }
        continue;
      case u'*': continue;
      case u'"': {
        const size_t LClose = S.find(u'"', i + 1);
        if (LClose == std::u16string::npos) {
          // A quote without its partner ends the section here; the elements made before it stay.
          i = n;
          continue;
        }
        Add(meString)->FS = S.substr(i + 1, LClose - i - 1);
        i = LClose;
        continue;
      }
      case u'[': {
        const size_t LClose = S.find(u']', i + 1);
        if (LClose == std::u16string::npos) {
          i = n;
          continue;
        }
        const std::u16string b = UpperCase(S.substr(i + 1, LClose - i - 1));
        i = LClose;
        if (!b.empty() && b[0] == u'$') {
          // "[$€-409]" writes the text between "$" and the dash: the dash is at index 2, so one
          // character from index 1 is taken, the "€".
          const size_t LDash = b.find(u'-');
          Add(meString)->FS = LDash == std::u16string::npos ? b : b.substr(1, LDash - 1);
        } else if (b == u"H" || b == u"HH") {
          // Counts as a letter run, so that in "[h]:mm" the "mm" is read as minutes.
          LLastRun = Add(meHourElapsed);
        } else if (b == u"M" || b == u"MM") {
          LLastRun = Add(meMinuteElapsed);
        } else if (b == u"S" || b == u"SS") {
          LLastRun = Add(meSecondElapsed);
        } else {
          static constexpr struct {
            std::u16string_view Name;
            uint32_t Color;
          } cColors[] = {{u"BLACK", 0x000000}, {u"CYAN", 0x00FFFF},   {u"MAGENTA", 0xFF00FF},
                         {u"WHITE", 0xFFFFFF}, {u"BLUE", 0x0000FF},   {u"GREEN", 0x008000},
                         {u"RED", 0xFF0000},   {u"YELLOW", 0xFFFF00}};
          for (const auto& C : cColors)
            if (b == C.Name) F.Color = C.Color;
        }
        FHasColor = F.Color != cMaskNoColor;
        // An elapsed-time bracket makes the section a date even without other date letters: "[h]"
        // alone is enough.
        if (L.Count() > 0) {
          const TMaskEntity E = L.GetItems(L.Count() - 1)->FEntity;
          if (E == meHourElapsed || E == meMinuteElapsed || E == meSecondElapsed) F.Flags.Include(mfIsDateTime);
        }
        continue;
      }
      default: break;
    }
    const char16_t u = c >= u'a' && c <= u'z' ? char16_t(c - 32) : c;
    if (u == u'D' || u == u'H' || u == u'M' || u == u'S' || u == u'Y') {
      // Letters of either case belong to one run; flipping bit 32 changes the case of an ASCII
      // letter, so "Mm" counts as two.
      size_t LRun = 1;
      while (i + LRun < n && (S[i + LRun] == c || S[i + LRun] == char16_t(c ^ 32))) ++LRun;
      i += LRun - 1;
      // Read through the pointer, so it shows the kind that element has now, including a change
      // made by an AM/PM marker since.
      const TMaskEntity LPrev = LLastRun ? LLastRun->FEntity : meNone;
      TMaskEntity E = meNone;
      switch (u) {
        case u'D':
          E = LRun == 1 ? meDayDig1 : LRun == 2 ? meDayDig2 : LRun == 3 ? meDayShort : meDayName;
          break;
        case u'H': E = LRun == 1 ? meHourDig1 : meHourDig2; break;
        case u'M':
          // "m" is ambiguous. Directly after an hour run it means minutes ("hh:mm"), otherwise
          // months; separators in between don't matter because LLastRun skips them.
          if (MaskIsHour(LPrev))
            E = LRun == 1 ? meMinuteDig1 : meMinuteDig2;
          else
            E = LRun == 1   ? meMonthDig1
                : LRun == 2 ? meMonthDig2
                : LRun == 3 ? meMonthShort
                : LRun == 4 ? meMonthName
                            : meMonthChar;
          break;
        case u'S':
          // The other half of that rule: in "mm:ss" nothing before the "mm" told it apart from a
          // month, so the seconds that follow turn it into minutes. Runs of three or more letters
          // stay months.
          if (LPrev == meMonthDig1) LLastRun->FEntity = meMinuteDig1;
          if (LPrev == meMonthDig2) LLastRun->FEntity = meMinuteDig2;
          E = LRun == 1 ? meSecondDig1 : meSecondDig2;
          break;
        default: E = LRun > 2 ? meYear4 : meYear2; break;
      }
      LLastRun = Add(E);
      F.Flags.Include(mfIsDateTime);
      continue;
    }
    // Starts as a plain literal and becomes a marker when one of the three spellings, in exactly
    // that case, begins here.
    if (c == u'A' || c == u'a') {
      TMaskData* D = Add(meLitteral);
      D->FC = c;
      const std::u16string_view r = std::u16string_view(S).substr(i);
      TMaskEntity E = meNone;
      if (r.starts_with(u"a/p")) {
        E = meStrap;
        i += 2;
      } else if (r.starts_with(u"am/pm")) {
        E = meStrAmPmLow;
        i += 4;
      } else if (r.starts_with(u"AM/PM")) {
        E = meStrAmPmUpp;
        i += 4;
      }
      if (E != meNone) {
        D->FEntity = E;
        // The marker itself is the last element, so the search starts one before it. The nearest
        // hour to the left switches to the 12-hour clock; elapsed hours are passed over.
        for (int32_t k = L.Count() - 2; k >= 0; --k) {
          TMaskData* H = L.GetItems(k);
          if (H->FEntity == meHourDig1 || H->FEntity == meHourDig2) {
            H->FEntity = H->FEntity == meHourDig1 ? meHourDig1AmPm : meHourDig2AmPm;
            break;
          }
        }
      }
      continue;
    }
    Literal(c);
  }
  // Puts a marker before the first placeholder or decimal point. FormatNum fills from the right
  // and writes there the digits that have no placeholder of their own, so "0" shows 123 in full.
  for (int32_t k = 0; k < L.Count(); ++k) {
    const TMaskEntity E = L.GetItems(k)->FEntity;
    if (E == mePlace || E == meSpace || E == meZero || E == meDecimalPos) {
      L.Insert(k)->FEntity = meFirstDigitPlace;
      // A digit placeholder met first makes the section a number even if it has date letters. A
      // point met first leaves it a date, which keeps "ss.000" and "dd.mm.yyyy" working.
      if (E != meDecimalPos) F.Flags.Exclude(mfIsDateTime);
      break;
    }
  }
  // Has to follow the insertion above, which shifts the index of the point by one.
  for (int32_t k = 0; k < L.Count(); ++k)
    if (L.GetItems(k)->FEntity == meDecimalPos) {
      F.DataDecimalPos = k;
      break;
    }
  // Bounds the divisor in the formatting methods to 10^12.
  F.Div1000Cnt = std::min(F.Div1000Cnt, 4);
}

// Falls back to the first section when the matching one is absent, and for NaN, which fails both
// tests. The fourth section isn't chosen for numbers. The choice uses the value before rounding,
// so -0.001 takes the negative section even if it shows as 0.00.
int32_t TExcelMask::SectionOf(double Value) const
{
  if (0 > Value && Formats[1].Data) return 1;
  if (Value == 0 && Formats[2].Data) return 2;
  return 0;
}

uint32_t TExcelMask::ValueColor(double Value) const { return Formats[size_t(SectionOf(Value))].Color; }

bool TExcelMask::IsDateTime() const { return Formats[0].Data && Formats[0].Flags.Contains(mfIsDateTime); }

std::u16string TExcelMask::FormatNumber(double Value)
{
  const int32_t k = SectionOf(Value);
  const TFormatData& F = Formats[size_t(k)];
  FColor = F.Color;
  if (!std::isfinite(Value)) return FloatToStr(Value, FFS);
  // The negative section receives the absolute value, as its own literals (a minus, parentheses)
  // show the sign. A negative number in the first section keeps its sign and gets a leading minus
  // from FormatNum.
  return FormatNum(k == 1 ? std::fabs(Value) : Value, F);
}

// Tries the forms in a fixed order: general, date, exponent, fraction, plain. In the plain form
// MaskFixed makes the complete rounded text first, and its characters are then dealt out to the
// placeholders from the point outwards. A fraction is tried only without a decimal point.
std::u16string TExcelMask::FormatNum(double V, const TFormatData& F) const
{
  if (!F.Data || F.Data->Count() == 0) return FloatToStr(V, FFS);
  const TMaskDataList& L = *F.Data;
  if (F.Flags.Contains(mfGeneral)) {
    std::u16string r;
    for (int32_t k = 0; k < L.Count(); ++k)
      if (L.GetItems(k)->FEntity == meLitteral) r += L.GetItems(k)->FC;
    return r + FloatToStr(V, FFS);
  }
  if (F.Flags.Contains(mfIsDateTime)) return FormatDateTime(V, F);
  // A negative number's sign leads the whole text, also before literals
  // in front of the digits, and goes when the rounded number is zero.
  const bool LNegative = V < 0;
  double a = std::fabs(V);
  if (F.Flags.Contains(mfScientific)) return FormatExponent(a, LNegative, F);
  if (F.DataDecimalPos < 0) {
    std::u16string x;
    if (FormatFraction(a, LNegative, F, x)) return x;
  }
  // Stays empty in the zero section, so that the loops below write padding alone.
  std::u16string t;
  if (!F.Flags.Contains(mfZero)) {
    // Scaling comes before rounding: "0.0,," has two trailing commas, so 12345678 is divided by
    // 10^6 and shows as 12.3.
    a /= std::pow(10.0, 3 * F.Div1000Cnt);
    if (F.Flags.Contains(mfPercent)) a *= 100;
    // Multiplying by 100 can overflow a very large value to infinity, which has no digits to
    // place; its unscaled general text is written instead.
    if (!std::isfinite(a)) return FloatToStr(V, FFS);
    t = MaskFixed(a, F.DecimalCount, F.Flags.Contains(mfThousand), FFS);
  }
  const bool LSign = LNegative && t.find_first_of(u"123456789") != std::u16string::npos;
  const size_t LSep = t.find(FFS.DecimalSeparator);
  const std::u16string LInt = LSep == std::u16string::npos ? t : t.substr(0, LSep);
  const std::u16string LFrac = LSep == std::u16string::npos ? std::u16string() : t.substr(LSep + 1);
  // Integer part, right to left (kept reversed).
  std::u16string r;
  size_t p = LInt.size();
  const int32_t LFrom = F.DataDecimalPos >= 0 ? F.DataDecimalPos : L.Count() - 1;
  // Working from the right gives the lowest digits to the rightmost placeholders. "00-00" with
  // 12345 takes 5 and 4, writes the dash, takes 3 and 2, and the marker in front adds the 1:
  // 123-45.
  for (int32_t k = LFrom; k >= 0; --k) {
    const TMaskData& D = *L.GetItems(k);
    switch (D.FEntity) {
      case meLitteral: r += D.FC; break;
      // Appended backwards because the whole text is reversed after the loop.
      case meString: r.append(D.FS.rbegin(), D.FS.rend()); break;
      case mePlace:
        if (p > 0) r += LInt[--p];
        break;
      case meSpace: r += p > 0 ? LInt[--p] : u' '; break;
      case meZero: r += p > 0 ? LInt[--p] : u'0'; break;
      case mePercentPos: r += u'%'; break;
      case meFirstDigitPlace:
        while (p > 0) r += LInt[--p];
        break;
      default: break;
    }
  }
  std::reverse(r.begin(), r.end());
  // The decimals are filled from left to right, starting at the point. MaskFixed wrote as many as
  // there are placeholders, so the padding cases apply when LFrac is empty, as in the zero
  // section.
  if (F.DataDecimalPos >= 0) {
    size_t q = 0;
    for (int32_t k = F.DataDecimalPos; k < L.Count(); ++k) {
      const TMaskData& D = *L.GetItems(k);
      switch (D.FEntity) {
        case meDecimalPos: r += FFS.DecimalSeparator; break;
        case meLitteral: r += D.FC; break;
        case meString: r += D.FS; break;
        case mePlace:
          if (q < LFrac.size()) r += LFrac[q++];
          break;
        case meSpace: r += q < LFrac.size() ? LFrac[q++] : u' '; break;
        case meZero: r += q < LFrac.size() ? LFrac[q++] : u'0'; break;
        case mePercentPos: r += u'%'; break;
        default: break;
      }
    }
  }
  return LSign ? u"-" + r : r;
}

// Writes in two passes: the first counts the placeholders of the three parts and fixes the digits
// and the exponent, the second walks the elements and puts in the finished texts. LPart is 0 in
// the whole part, 1 after the point and 2 after the exponent sign.
std::u16string TExcelMask::FormatExponent(double a, bool ANegative, const TFormatData& F) const
{
  // The placeholders of the mantissa's whole part, of its decimals and of
  // the exponent.
  const TMaskDataList& L = *F.Data;
  int32_t LInt = 0, LDec = 0, LExp = 0, LPart = 0;
  char16_t LSign = u'+';
  for (int32_t k = 0; k < L.Count(); ++k) {
    const TMaskData& D = *L.GetItems(k);
    if (D.FEntity == meDecimalPos && LPart == 0) LPart = 1;
    if (D.FEntity == meNone && (D.FC == u'+' || D.FC == u'-') && LPart < 2) {
      LPart = 2;
      LSign = D.FC;
    }
    if (MaskIsPlaceholder(D.FEntity)) ++(LPart == 0 ? LInt : LPart == 1 ? LDec : LExp);
  }
  // More than one whole placeholder groups the exponent in multiples of
  // their count ("##0.0E+0": 12.3E+3).
  const int LGroup = std::max(LInt, 1);
  // Rounds down to a multiple of LGroup, also below zero: in groups of 3 an exponent of 4 becomes
  // 3 and -1 becomes -3. The mantissa thus keeps at least one whole digit.
  auto GroupExp = [&](int e) { return LGroup > 1 ? (e >= 0 ? e / LGroup : -((-e + LGroup - 1) / LGroup)) * LGroup : e; };
  std::string d;
  int e;
  MaskDigits(a, d, e);
  int LExpValue = GroupExp(e);
  if (a != 0) {
    MaskRoundDigits(d, e, e - LExpValue + 1 + LDec);
    // Rounding may carry into the next group, so the exponent is grouped again. In "##0.0E+0"
    // 999.96 keeps 4 digits, becomes "10000" with exponent 3, and shows as 1.0E+3 rather than
    // 1000.0E+0.
    LExpValue = GroupExp(e);
  } else {
    LExpValue = 0;
    e = 0;
  }
  // Between 1 and LGroup whole digits, as the grouped exponent is at most LGroup - 1 below e.
  const int LWhole = e - LExpValue + 1;
  auto DigitAt = [&](int i) { return i >= 0 && size_t(i) < d.size() ? char16_t(d[size_t(i)]) : u'0'; };
  std::u16string LMantissa;
  for (int i = 0; i < LWhole; ++i) LMantissa += DigitAt(i);
  std::u16string LFraction;
  for (int i = 0; i < LDec; ++i) LFraction += DigitAt(LWhole + i);
  std::u16string LExpText = IntToStr(std::abs(LExpValue));
  // Exponent placeholders set a minimum width filled with zeros: "E+00" writes E+05.
  if (LExpText.size() < size_t(LExp)) LExpText.insert(0, size_t(LExp) - LExpText.size(), u'0');
  if (LExpValue < 0)
    LExpText.insert(LExpText.begin(), u'-');
  else if (LSign == u'+')
    LExpText.insert(LExpText.begin(), u'+');
  std::u16string r = ANegative && d.find_first_not_of('0') != std::string::npos ? u"-" : u"";
  bool LWholeDone = false;
  LPart = 0;
  for (int32_t k = 0; k < L.Count(); ++k) {
    const TMaskData& D = *L.GetItems(k);
    switch (D.FEntity) {
      case meLitteral: r += D.FC; break;
      case meString: r += D.FS; break;
      case mePercentPos: r += u'%'; break;
      case meDecimalPos:
        if (LPart == 0) {
          LPart = 1;
          // The complete decimals go out with the point, so the placeholders after it write
          // nothing themselves. A mask without decimals, such as "0.E+0", drops the point too.
          if (LDec > 0) r += FFS.DecimalSeparator + LFraction;
        }
        break;
      case meNone:
        if ((D.FC == u'+' || D.FC == u'-') && LPart < 2) {
          LPart = 2;
          r += u'E' + LExpText;
        }
        break;
      default:
        if (MaskIsPlaceholder(D.FEntity) && LPart == 0 && !LWholeDone) {
          // Whole placeholders the mantissa leaves unused pad it ("01.5E+0").
          for (int32_t j = k, i = 0; j < L.Count() && i < LInt - LWhole; ++j)
            if (MaskIsPlaceholder(L.GetItems(j)->FEntity)) {
              MaskPad(r, L.GetItems(j)->FEntity);
              ++i;
            }
          // The mantissa is written at the first whole placeholder; LWholeDone keeps the following
          // ones from repeating it.
          r += LMantissa;
          LWholeDone = true;
        }
        break;
    }
  }
  return r;
}

// Locates the slash and the parts around it, computes whole part, numerator and denominator, then
// writes the elements with each part filled in as a block. On False AText is untouched and
// FormatNum goes on with the plain form.
bool TExcelMask::FormatFraction(double a, bool ANegative, const TFormatData& F, std::u16string& AText) const
{
  // A "/" between digit placeholders (or a fixed denominator) makes the
  // mask a fraction: [whole part] numerator "/" denominator.
  const TMaskDataList& L = *F.Data;
  const int32_t n = L.Count();
  auto IsDigitLiteral = [&](int32_t k) {
    const TMaskData& D = *L.GetItems(k);
    return D.FEntity == meLitteral && D.FC >= u'0' && D.FC <= u'9';
  };
  int32_t LSlash = -1;
  // The bounds leave an element on either side of the slash. A "/" without a placeholder directly
  // before it is an ordinary literal.
  for (int32_t k = 1; k + 1 < n && LSlash < 0; ++k) {
    const TMaskData& D = *L.GetItems(k);
    if (D.FEntity == meLitteral && D.FC == u'/' && MaskIsPlaceholder(L.GetItems(k - 1)->FEntity) &&
        (MaskIsPlaceholder(L.GetItems(k + 1)->FEntity) || IsDigitLiteral(k + 1)))
      LSlash = k;
  }
  if (LSlash < 0) return false;
  // Both parts extend over the unbroken run of placeholders next to the slash; in "# ?/?" the
  // space ends the numerator, so "#" becomes the whole part.
  int32_t LNumStart = LSlash;
  while (LNumStart > 0 && MaskIsPlaceholder(L.GetItems(LNumStart - 1)->FEntity)) --LNumStart;
  int32_t LDenEnd = LSlash + 1;
  while (LDenEnd + 1 < n && (MaskIsPlaceholder(L.GetItems(LDenEnd + 1)->FEntity) || IsDigitLiteral(LDenEnd + 1)))
    ++LDenEnd;
  // The whole part: the placeholders before the numerator's.
  int32_t LIntStart = -1, LIntEnd = -1;
  for (int32_t k = 0; k < LNumStart; ++k)
    if (MaskIsPlaceholder(L.GetItems(k)->FEntity)) {
      if (LIntStart < 0) LIntStart = k;
      LIntEnd = k;
    }
  // The denominator: fixed when the mask writes a digit in it, else the
  // largest its placeholders hold.
  int64_t LFixed = 0, LMaxDen = 1;
  bool LHasDigit = false;
  for (int32_t k = LSlash + 1; k <= LDenEnd; ++k) {
    const TMaskData& D = *L.GetItems(k);
    if (LFixed < 100000000) {
      LFixed = LFixed * 10 + (IsDigitLiteral(k) ? D.FC - u'0' : 0);
      if (LMaxDen < 100000000) LMaxDen *= 10;
    }
    LHasDigit = LHasDigit || IsDigitLiteral(k);
  }
  if (!LHasDigit) LFixed = 0;
  --LMaxDen;
  if (!F.Flags.Contains(mfZero)) {
    a /= std::pow(10.0, 3 * F.Div1000Cnt);
    if (F.Flags.Contains(mfPercent)) a *= 100;
  } else {
    a = 0;
  }
  if (!std::isfinite(a)) return false;
  double LWhole = std::floor(a);
  int64_t LNum = 0, LDen = 1;
  if (LFixed > 0) {
    LDen = LFixed;
    // A fixed denominator is kept as it stands, without reducing: 0.25 in "?/8" gives 2/8.
    LNum = int64_t(std::nearbyint((a - LWhole) * double(LFixed)));
  } else {
    MaskBestFraction(a - LWhole, std::max<int64_t>(LMaxDen, 1), LNum, LDen);
  }
  // The fraction rounded up to a whole: 2.97 in "# ?/8" gives 7.76, rounded to 8/8, which becomes
  // 3 with nothing over.
  if (LNum >= LDen) {
    LWhole += 1;
    LNum = 0;
  }
  // Without a whole part the fraction is improper; past 2^53 the
  // numerator is a whole number of the double's own precision.
  std::u16string LNumText = IntToStr(LNum);
  if (LIntStart < 0) {
    // 2.5 in "?/?" is 2 with 1/2 over, so the numerator is 2 * 2 + 1 = 5. From here on LNum merely
    // tells whether the numerator is zero, for the sign and the blank test; the text is in
    // LNumText.
    const double LImproper = LWhole * double(LDen) + double(LNum);
    LNumText = LImproper < 9007199254740992.0 ? IntToStr(int64_t(LImproper)) : MaskFixed(LImproper, 0, false, FFS);
    LNum = LImproper > 0;
    LWhole = 0;
  }
  // A fraction of 0 beside a whole part is left blank, unless the
  // numerator's placeholders ask for zeros ("0 0/0": "2 0/1").
  bool LNumZeros = false;
  for (int32_t k = LNumStart; k < LSlash; ++k) LNumZeros = LNumZeros || L.GetItems(k)->FEntity == meZero;
  const bool LBlankFraction = LIntStart >= 0 && LNum == 0 && !LNumZeros;
  std::u16string r = ANegative && (LWhole != 0 || LNum != 0) ? u"-" : u"";
  // Placeholders around ADigits: right-aligned (a whole part, a
  // numerator) they pad on the left as each pads; under a denominator
  // unused "0"s stand before the digits and "?"s after them. Digits beyond
  // the placeholders are all written.
  auto Fill = [&](int32_t AFrom, int32_t ATo, const std::u16string& ADigits, bool ARight) {
    int32_t LPlaces = 0;
    for (int32_t k = AFrom; k <= ATo; ++k) LPlaces += MaskIsPlaceholder(L.GetItems(k)->FEntity);
    const int32_t LUnused = std::max<int32_t>(LPlaces - int32_t(ADigits.size()), 0);
    std::u16string LAfter;
    int32_t i = 0;
    for (int32_t k = AFrom; k <= ATo; ++k) {
      const TMaskEntity E = L.GetItems(k)->FEntity;
      if (!MaskIsPlaceholder(E)) continue;
      if (ARight && i < LUnused) MaskPad(r, E);
      if (!ARight && i >= LPlaces - LUnused) MaskPad(E == meZero ? r : LAfter, E);
      ++i;
    }
    r += ADigits + LAfter;
  };
  for (int32_t k = 0; k < n; ++k) {
    const TMaskData& D = *L.GetItems(k);
    if (k == LIntStart) {
      // A whole part of 0 is left out beside a fraction, so 0.5 in "# ?/?" shows just 1/2 after
      // the space; with no fraction either, a 0 is written so that the text isn't empty.
      const std::u16string LDigits =
          LWhole > 0 ? MaskFixed(LWhole, 0, F.Flags.Contains(mfThousand), FFS) : LNum == 0 ? std::u16string(u"0") : std::u16string();
      Fill(LIntStart, LIntEnd, LDigits, true);
      k = LIntEnd;
      continue;
    }
    // Keeps the width of the omitted fraction: 3 in "# ?/?" is followed by four spaces, one each
    // for the space, the numerator, the slash and the denominator. Elements that write no text add
    // none. This test has to come before the numerator's, which would write the 0.
    if (k > LIntEnd && k <= LDenEnd && LBlankFraction) {
      r.append(D.FEntity == meString ? D.FS.size() : D.FEntity == meNone || D.FEntity == meFirstDigitPlace ? 0 : 1,
               u' ');
      continue;
    }
    if (k == LNumStart) {
      Fill(LNumStart, LSlash - 1, LNumText, true);
      k = LSlash - 1;
      continue;
    }
    if (k == LSlash + 1) {
      if (LFixed > 0)
        for (int32_t j = LSlash + 1; j <= LDenEnd; ++j)
          r += IsDigitLiteral(j) ? L.GetItems(j)->FC : u'0';
      else
        Fill(LSlash + 1, LDenEnd, IntToStr(LDen), false);
      k = LDenEnd;
      continue;
    }
    switch (D.FEntity) {
      case meLitteral: r += D.FC; break;
      case meString: r += D.FS; break;
      case mePercentPos: r += u'%'; break;
      default: break;
    }
  }
  AText = std::move(r);
  return true;
}

// Decodes the serial once, then writes element by element. Digit placeholders write nothing here,
// except for zeros directly after a decimal point, which show fractions of a second.
std::u16string TExcelMask::FormatDateTime(double V, const TFormatData& F) const
{
  // Checked before decoding, since a value outside the range has no date to take month and day
  // names from.
  if (!(V > cMaskMinDate && V < cMaskMaxDate)) return FloatToStr(V, FFS);
  int y, mo, d, h, mi, s, ms;
  DecodeDate(V, y, mo, d);
  DecodeTime(V, h, mi, s, ms);
  // The day name tables are indexed from 0.
  const int LDow = DayOfWeek(V) - 1;
  // Elapsed counts are whole units gone by, from the time rounded to the
  // millisecond, so 1.99 days show 47 hours beside 45 minutes.
  const double LMs = std::round(V * 86400000.0);
  const TMaskDataList& L = *F.Data;
  std::u16string r;
  for (int32_t k = 0; k < L.Count(); ++k) {
    const TMaskData& D = *L.GetItems(k);
    switch (D.FEntity) {
      case meLitteral:
        // "/" and ":" stand for the settings' date and time separators. The same characters in
        // quotes are meString elements and are written unchanged.
        r += D.FC == u'/' ? FFS.DateSeparator : D.FC == u':' ? FFS.TimeSeparator : D.FC;
        break;
      case meString: r += D.FS; break;
      case meNone: r += D.FC == u',' ? std::u16string(1, u',') : std::u16string(); break;
      case meYear2: r += MaskTwo(y % 100, true); break;
      case meYear4: {
        std::u16string x = IntToStr(y);
        while (x.size() < 4) x.insert(x.begin(), u'0');
        r += x;
        break;
      }
      case meMonthDig1:
      case meMonthDig2: r += MaskTwo(mo, D.FEntity == meMonthDig2); break;
      case meMonthShort: r += FFS.ShortMonthNames[size_t(mo - 1)]; break;
      case meMonthName: r += FFS.LongMonthNames[size_t(mo - 1)]; break;
      case meMonthChar: r += FFS.ShortMonthNames[size_t(mo - 1)].substr(0, 1); break;
      case meDayDig1:
      case meDayDig2: r += MaskTwo(d, D.FEntity == meDayDig2); break;
      case meDayShort: r += FFS.ShortDayNames[size_t(LDow)]; break;
      case meDayName: r += FFS.LongDayNames[size_t(LDow)]; break;
      case meHourDig1:
      case meHourDig2: r += MaskTwo(h, D.FEntity == meHourDig2); break;
      case meHourDig1AmPm:
      // Hours 0 and 12 both show as 12, and 13 shows as 1.
      case meHourDig2AmPm: r += MaskTwo(h % 12 == 0 ? 12 : h % 12, D.FEntity == meHourDig2AmPm); break;
      case meMinuteDig1:
      case meMinuteDig2: r += MaskTwo(mi, D.FEntity == meMinuteDig2); break;
      case meSecondDig1:
      case meSecondDig2: r += MaskTwo(s, D.FEntity == meSecondDig2); break;
      case meHourElapsed: r += IntToStr(int64_t(std::floor(LMs / 3600000.0))); break;
      case meMinuteElapsed: r += IntToStr(int64_t(std::floor(LMs / 60000.0))); break;
      case meSecondElapsed: r += IntToStr(int64_t(std::floor(LMs / 1000.0))); break;
      case meStrAmPmUpp: r += h < 12 ? u"AM" : u"PM"; break;
      case meStrAmPmLow: r += h < 12 ? u"am" : u"pm"; break;
      case meStrap: r += h < 12 ? u"a" : u"p"; break;
      // A point followed by zeros shows fractions of a second, up to three digits as the time is
      // decoded to milliseconds.
      case meDecimalPos: {
        int n = 0;
        while (n < 3 && k + 1 + n < L.Count() && L.GetItems(k + 1 + n)->FEntity == meZero) ++n;
        if (n == 0) {
          // A point between date parts ("dd.mm.yyyy") is written as such.
          r += u'.';
          break;
        }
        char b[16];
        std::snprintf(b, sizeof b, "%.*f", n, ms / 1000.0);
        r += FFS.DecimalSeparator;
        // Skips the leading 0 and the point, already written as the settings' separator: 250 ms
        // with three zeros prints "0.250" and adds "250".
        for (const char* c = b + 2; *c; ++c) r += char16_t(*c);
        // Moves past the zeros just used.
        k += n;
        break;
      }
      default: break;
    }
  }
  return r;
}

// Builds the two parts separately and joins them into a mask that SetMask splits again at the ";".
std::u16string XLSGetCurrencyFormat(const std::u16string& A1, const std::u16string& A2, const TFormatSettings& AFS)
{
  const std::u16string& C = AFS.CurrencyString;
  const std::u16string N = A2 + A1;
  std::u16string r;
  switch (AFS.CurrencyFormat) {
    case 0: r = C + u" " + N; break;
    case 1: r = N + u" " + C; break;
    case 2: r = C + u"  " + N; break;
    case 3: r = N + u"  " + C; break;
    default: break;
  }
  std::u16string LNeg;
  // FormatNumber passes the absolute value to the negative section, so the minus or the
  // parentheses placed here are what marks the amount as negative. Form 5 with "€" and "0.00"
  // gives "-0.00€".
  switch (AFS.NegCurrFormat) {
    case 0: LNeg = u"(" + C + N + u")"; break;
    case 1: LNeg = u"-" + C + N; break;
    case 2: LNeg = C + u"-" + N; break;
    case 3: LNeg = C + N + u"-"; break;
    case 4: LNeg = u"(" + N + C + u")"; break;
    case 5: LNeg = u"-" + N + C; break;
    case 6: LNeg = N + u"-" + C; break;
    case 7: LNeg = N + C + u"-"; break;
    case 8: LNeg = u"-" + N + u" " + C; break;
    case 9: LNeg = u"-" + C + u" " + N; break;
    case 10: LNeg = N + u" " + C + u"-"; break;
    case 11: LNeg = C + u" " + N + u"-"; break;
    case 12: LNeg = C + u" -" + N; break;
    case 13: LNeg = N + u"- " + C; break;
    case 14: LNeg = u"(" + C + u" " + N + u")"; break;
    case 15: LNeg = u"(" + N + u" " + C + u")"; break;
    // An unknown negative form returns the positive part alone; a negative amount then uses that
    // section with a leading minus.
    default: return r;
  }
  return r + u";" + LNeg;
}
