/*
 * Converts numbers to UTF-16 text and back, converts between UTF-8 and UTF-16, and supplies
 * formatting, comparison, trimming, quoting and 1-based substring operations. Floating-point
 * output runs in stages: Decompose turns the value into a TDecimal, RoundDigits shortens it, and
 * the Append functions lay the digits out. Integer input goes through ValScan and decimal
 * fractions through TryParseFloat, with thin wrappers that raise, return a default or report
 * failure. Format parses each specifier and hands its argument to those same helpers. Nothing is
 * remembered between calls; separators and currency patterns come from the TFormatSettings passed
 * in.
 */
#include "Platform/Strings.h"

#include <unicode/uchar.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <system_error>

#include "Platform/QELException.h"
#include "Platform/Unicode.h"

namespace {

// ---- small text helpers -------------------------------------------------------

inline bool IsLowSurrogate(char16_t C) { return C >= 0xDC00 && C <= 0xDFFF; }

// One unit maps to one unit, so length and positions stay the same. StringReplace depends on that
// for its case-insensitive search.
inline char16_t AsciiUpper(char16_t C) { return (C >= u'a' && C <= u'z') ? char16_t(C - 32) : C; }
inline char16_t AsciiLower(char16_t C) { return (C >= u'A' && C <= u'Z') ? char16_t(C + 32) : C; }

// Appends ASCII text (digits, signs) to a UTF-16 string.
inline void AppendAscii(std::u16string& AOut, const char* AText, size_t ALength) {
  // The string grows once and is then filled by index. The cast to unsigned char keeps a byte
  // above 0x7F from being sign-extended into a wrong unit.
  size_t LOld = AOut.size();
  AOut.resize(LOld + ALength);
  for (size_t i = 0; i < ALength; ++i) AOut[LOld + i] = static_cast<unsigned char>(AText[i]);
}

// Applies a length-keeping per-code-point mapping to S.
template <typename Map>
std::u16string MapCodePoints(std::u16string_view S, Map AMap) {
  std::u16string LResult(S);
  for (size_t i = 0; i < LResult.size();) {
    char16_t C = LResult[i];
    if (C < 0x80) {
      LResult[i] = static_cast<char16_t>(AMap(C));
      ++i;
      continue;
    }
    // NextCodePoint moves i forward, so i - LStart tells afterwards whether the character took one
    // unit or a surrogate pair.
    size_t LStart = i;
    char32_t LCp = NextCodePoint(LResult, i);
    char32_t LMapped = AMap(LCp);
    // A mapping that would change the number of units is dropped and the character stays as it
    // was. This keeps the length fixed and the loop index valid while the string is changed in
    // place.
    if (i - LStart == 1) {
      if (LMapped <= 0xFFFF) LResult[LStart] = static_cast<char16_t>(LMapped);
    } else if (LMapped > 0xFFFF) {
      // Splits the mapped code point into a pair: U+10400 less 0x10000 is 0x400, which gives
      // 0xD801 and 0xDC00.
      LMapped -= 0x10000;
      LResult[LStart] = static_cast<char16_t>(0xD800 + (LMapped >> 10));
      LResult[LStart + 1] = static_cast<char16_t>(0xDC00 + (LMapped & 0x3FF));
    }
  }
  return LResult;
}

// Being noreturn lets callers such as StrToInt use their local value after the check without
// initialising it first.
[[noreturn]] void RaiseNotInteger(std::u16string_view S) {
  throw EConvertError(u"'" + std::u16string(S) + u"' is not a valid integer value");
}

[[noreturn]] void RaiseNotFloat(std::u16string_view S) {
  throw EConvertError(u"'" + std::u16string(S) + u"' is not a valid floating point value");
}

[[noreturn]] void RaiseBadFormat(std::u16string_view AFormat) {
  throw EConvertError(u"Format '" + std::u16string(AFormat) + u"' invalid or incompatible with argument");
}

// ---- Val -----------------------------------------------------------------------

// The shared scanner of both Val forms. Decimal values are range-checked
// against AMaxPos / AMaxNeg (magnitudes); hex values may fill the whole
// unsigned width AHexMax and are then taken as two's complement. All
// arithmetic is unsigned. Returns the 0 / error position code and the
// result bits (to be narrowed by the caller).
int ValScan(std::u16string_view S, uint64_t AMaxPos, uint64_t AMaxNeg, uint64_t AHexMax,
            uint64_t& ABits) {
  // Set before any error return, so a failed Val yields 0 together with its position code.
  ABits = 0;
  const size_t n = S.size();
  size_t i = 0;
  while (i < n && S[i] == u' ') ++i;
  bool LNeg = false;
  if (i < n && (S[i] == u'+' || S[i] == u'-')) {
    LNeg = S[i] == u'-';
    ++i;
  }
  // The hex prefix comes after the sign, as in "-$10". It may be "$", "x" or "0x", in either case;
  // a "0" without an x is left to be read as a digit.
  bool LHex = false;
  if (i < n && (S[i] == u'$' || S[i] == u'x' || S[i] == u'X')) {
    LHex = true;
    ++i;
  } else if (i + 1 < n && S[i] == u'0' && (S[i + 1] == u'x' || S[i + 1] == u'X')) {
    LHex = true;
    i += 2;
  }
  // The text ended before any digit. The code is the position just past the end: 1 for an empty
  // text, 2 for "-" or "$". The cap keeps huge lengths within an int.
  if (i >= n) return static_cast<int>(std::min<size_t>(n + 1, INT32_MAX));
  uint64_t V = 0;
  // The negative range reaches one further than the positive one, so "-2147483648" fits 32 bits
  // while "2147483648" does not.
  const uint64_t LLimit = LNeg ? AMaxNeg : AMaxPos;
  size_t LFirst = i;
  for (; i < n; ++i) {
    char16_t C = S[i];
    unsigned D;
    if (C >= u'0' && C <= u'9')
      D = C - u'0';
    else if (LHex && C >= u'a' && C <= u'f')
      D = C - u'a' + 10;
    else if (LHex && C >= u'A' && C <= u'F')
      D = C - u'A' + 10;
    else
      break;
    if (LHex) {
      // The top four bits must still be free before the shift. For 32 bits the limit is
      // 0x0FFFFFFF, so an eighth F is accepted and a ninth digit is an error at its own position.
      if (V > (AHexMax >> 4)) return static_cast<int>(std::min<size_t>(i + 1, INT32_MAX));
      V = (V << 4) | D;
    } else {
      // Tests V * 10 + D against the limit without computing it, so nothing can wrap. With the
      // limit 2147483647 and V = 214748364, a 7 passes (2147483640 / 10 = 214748364) but an 8
      // fails (2147483639 / 10 = 214748363).
      if (V > (LLimit - D) / 10) return static_cast<int>(std::min<size_t>(i + 1, INT32_MAX));
      V = V * 10 + D;
    }
  }
  // Scanning stopped at a character that is no digit, and its 1-based position is the code: "12a"
  // and "12 " both give 3. Leading blanks are skipped, trailing ones are errors.
  if (i < n || i == LFirst) return static_cast<int>(std::min<size_t>(i + 1, INT32_MAX));
  // Negating in unsigned arithmetic is defined for every magnitude, including that of the lowest
  // negative value, which has no positive signed counterpart.
  ABits = LNeg ? uint64_t(0) - V : V;
  return 0;
}

// ---- floating point to decimal digits ----------------------------------------

// A finite value as decimal digits: value = 0.D1D2...DLen x 10^Exp; Len 0
// means zero. Up to 18 significant digits, as the run-time library takes
// from its extended-precision conversion.
struct TDecimal {
  bool Neg = false;
  // 123.45 is held as digits "12345" with Exp 3, and 0.00012 as "12" with Exp -3. Exp is thus the
  // number of digits before the decimal point when it is positive.
  int Exp = 0;
  int Len = 0;
  char Digits[24] = {};
};

// Also the upper limit for precisions in Format. It must stay below the size of TDecimal::Digits.
constexpr int cMaxDigits = 18;

// Gives each value one form: no trailing zeros, and zero without sign or exponent. That is why
// -0.001 shown with two decimals becomes "0.00" and not "-0.00".
void StripZeros(TDecimal& D) {
  while (D.Len > 0 && D.Digits[D.Len - 1] == '0') --D.Len;
  if (D.Len == 0) {
    D.Neg = false;
    D.Exp = 0;
  }
}

// AValue must be finite, because the parsing below expects digits and an exponent. The Append
// functions divert NaN and infinities to AppendSpecial before they get here.
void Decompose(double AValue, TDecimal& D) {
  D = TDecimal();
  D.Neg = std::signbit(AValue);
  double LAbs = std::fabs(AValue);
  if (LAbs == 0.0) {
    D.Neg = false;
    return;
  }
  char LBuf[64];
  // The precision counts digits after the point, hence one less than cMaxDigits. The result is
  // then zero-terminated, because the loops below stop on the character they find and not on a
  // length.
  auto LRes = std::to_chars(LBuf, LBuf + sizeof(LBuf), LAbs, std::chars_format::scientific, cMaxDigits - 1);
  *LRes.ptr = 0;
  // "d.ddddddddddddddddde+XX"
  D.Digits[0] = LBuf[0];
  int k = 1;
  // Skips the first digit and the point, which to_chars writes as '.' whatever the locale.
  const char* p = LBuf + 2;
  while (*p >= '0' && *p <= '9' && k < cMaxDigits) D.Digits[k++] = *p++;
  while (*p && *p != 'e') ++p;
  int LExp = 0;
  if (*p == 'e') {
    ++p;
    bool LNegExp = *p == '-';
    if (*p == '-' || *p == '+') ++p;
    while (*p >= '0' && *p <= '9') LExp = LExp * 10 + (*p++ - '0');
    if (LNegExp) LExp = -LExp;
  }
  D.Len = k;
  // Moving the point in front of the first digit raises the exponent by one: 1.2345e+02 becomes
  // 0.12345 x 10^3.
  D.Exp = LExp + 1;
  StripZeros(D);
}

// Keeps ACount significant digits, rounding half away from zero on the
// decimal digits (the run-time library's display rounding).
void RoundDigits(TDecimal& D, int ACount) {
  if (D.Len <= ACount) return;
  // The rounding place lies more than one position before the first digit, so the value is below
  // half a unit and becomes zero. For example 0.009 with one decimal has Exp -2 and a count of -1.
  if (ACount < 0) {
    D.Len = 0;
    StripZeros(D);
    return;
  }
  // ACount may be 0; the first digit then decides alone. 0.006 with two decimals has Exp -2 and
  // count 0, and the 6 rounds it up to the single digit 1 with Exp -1, which is 0.01.
  bool LUp = D.Digits[ACount] >= '5';
  D.Len = ACount;
  if (LUp) {
    int k = ACount - 1;
    while (k >= 0 && D.Digits[k] == '9') --k;
    // All kept digits were nines, so the carry makes a new leading digit. 99.75 with no decimals
    // keeps "99", rounds up on the 7 and becomes "1" with Exp 3, which is 100.
    if (k < 0) {
      D.Digits[0] = '1';
      D.Len = 1;
      ++D.Exp;
    } else {
      ++D.Digits[k];
      // The nines after position k turned into zeros, so they are cut off and not rewritten.
      D.Len = k + 1;
    }
  }
  StripZeros(D);
}

void AppendSpecial(std::u16string& AOut, double AValue) {
  if (std::isnan(AValue))
    AOut += u"NAN";
  else
    AOut += AValue < 0 ? u"-INF" : u"INF";
}

void AppendUInt(std::u16string& AOut, uint64_t AValue, int AMinDigits = 0) {
  char LBuf[24];
  auto LRes = std::to_chars(LBuf, LBuf + sizeof(LBuf), AValue);
  int LLen = static_cast<int>(LRes.ptr - LBuf);
  // Pads with leading zeros only when the number is shorter. The -1 that Format passes for a
  // missing precision therefore adds nothing.
  if (AMinDigits > LLen) AOut.append(size_t(AMinDigits - LLen), u'0');
  AppendAscii(AOut, LBuf, size_t(LLen));
}

// General format with APrecision significant digits: fixed when the
// decimal point lies within the digits (and the value is >= 0.0001),
// otherwise "d.dddE[-]x".
void AppendGeneral(std::u16string& AOut, double AValue, int APrecision, char16_t ADecimal) {
  if (!std::isfinite(AValue)) return AppendSpecial(AOut, AValue);
  TDecimal D;
  Decompose(AValue, D);
  RoundDigits(D, APrecision);
  if (D.Len == 0) {
    AOut += u'0';
    return;
  }
  if (D.Neg) AOut += u'-';
  // With 15 digits, 1E14 has Exp 15 and is written out in full, while 1E15 has Exp 16 and takes
  // the exponent form. At the low end 0.0001 has Exp -3 and stays fixed, and 0.00001 becomes
  // "1E-5".
  if (D.Exp > APrecision || D.Exp < -3) {
    AOut += char16_t(D.Digits[0]);
    if (D.Len > 1) {
      AOut += ADecimal;
      for (int i = 1; i < D.Len; ++i) AOut += char16_t(D.Digits[i]);
    }
    AOut += u'E';
    int LExp = D.Exp - 1;
    if (LExp < 0) AOut += u'-';
    AppendUInt(AOut, uint64_t(std::abs(LExp)));
  } else if (D.Exp <= 0) {
    AOut += u'0';
    AOut += ADecimal;
    // A negative Exp counts the zeros between the point and the first digit: 0.00012 has Exp -3
    // and gives "0.000" followed by "12".
    AOut.append(size_t(-D.Exp), u'0');
    for (int i = 0; i < D.Len; ++i) AOut += char16_t(D.Digits[i]);
  } else {
    // Trailing zeros were stripped, so integer places past Len are filled again: 1200 is stored as
    // "12" with Exp 4.
    for (int i = 0; i < D.Exp; ++i) AOut += i < D.Len ? char16_t(D.Digits[i]) : u'0';
    if (D.Len > D.Exp) {
      AOut += ADecimal;
      for (int i = D.Exp; i < D.Len; ++i) AOut += char16_t(D.Digits[i]);
    }
  }
}

// "-d.dddE+ddd": APrecision significant digits, exponent of at least three
// digits with its sign.
void AppendExponent(std::u16string& AOut, double AValue, int APrecision, char16_t ADecimal) {
  if (!std::isfinite(AValue)) return AppendSpecial(AOut, AValue);
  TDecimal D;
  Decompose(AValue, D);
  RoundDigits(D, APrecision);
  if (D.Neg) AOut += u'-';
  AOut += D.Len > 0 ? char16_t(D.Digits[0]) : u'0';
  if (APrecision > 1) {
    AOut += ADecimal;
    // Missing digits are padded with zeros, unlike in AppendGeneral. 1234.5 with four digits gives
    // "1.235E+003", and 2 gives "2.000E+003" only in its mantissa, its exponent being "+000".
    for (int i = 1; i < APrecision; ++i) AOut += i < D.Len ? char16_t(D.Digits[i]) : u'0';
  }
  // Zero has Exp 0, which would otherwise be printed as an exponent of -1.
  int LExp = D.Len > 0 ? D.Exp - 1 : 0;
  AOut += u'E';
  AOut += LExp < 0 ? u'-' : u'+';
  AppendUInt(AOut, uint64_t(std::abs(LExp)), 3);
}

// The digits of |AValue| with ADecimals decimals (no sign), thousands
// separated by AThousands unless it is 0. ANeg tells whether the rounded
// value is below zero.
void AppendFixedAbs(std::u16string& AOut, const TDecimal& D, int ADecimals, char16_t ADecimal,
                    char16_t AThousands) {
  // D must already be rounded to ADecimals places, as RoundFixed does it. Digits beyond them are
  // simply not written here.
  if (D.Exp <= 0) {
    AOut += u'0';
  } else {
    for (int i = 0; i < D.Exp; ++i) {
      // D.Exp - i is the number of integer digits still to come. 1234567 has Exp 7, so separators
      // go before i = 1 and i = 4; the test i > 0 keeps 123456 from starting with one.
      if (AThousands != 0 && i > 0 && (D.Exp - i) % 3 == 0) AOut += AThousands;
      AOut += i < D.Len ? char16_t(D.Digits[i]) : u'0';
    }
  }
  if (ADecimals > 0) {
    AOut += ADecimal;
    for (int j = 0; j < ADecimals; ++j) {
      // Negative while still in the zeros after the point. 0.05 has Exp -1, so j = 0 gives index
      // -1 and a '0', and j = 1 gives index 0 and the '5'.
      int LIdx = D.Exp + j;
      AOut += (LIdx >= 0 && LIdx < D.Len) ? char16_t(D.Digits[LIdx]) : u'0';
    }
  }
}

void RoundFixed(double AValue, int ADecimals, TDecimal& D) {
  Decompose(AValue, D);
  // The digits to keep are those before the point plus the decimals. Rounding sees 18 digits of
  // the stored binary value, so 1.005 with two decimals, held as 1.00499999999999989, gives
  // "1.00".
  if (D.Len > 0) RoundDigits(D, D.Exp + ADecimals);
}

void AppendFixed(std::u16string& AOut, double AValue, int ADecimals, char16_t ADecimal,
                 char16_t AThousands) {
  if (!std::isfinite(AValue)) return AppendSpecial(AOut, AValue);
  TDecimal D;
  RoundFixed(AValue, ADecimals, D);
  if (D.Neg) AOut += u'-';
  AppendFixedAbs(AOut, D, ADecimals, ADecimal, AThousands);
}

void AppendCurrency(std::u16string& AOut, double AValue, int ADecimals, const TFormatSettings& AFS) {
  if (!std::isfinite(AValue)) return AppendSpecial(AOut, AValue);
  TDecimal D;
  RoundFixed(AValue, ADecimals, D);
  // The number is built without its sign, because the sign or brackets come from the pattern and
  // may stand on either side of the currency string.
  std::u16string LNum;
  AppendFixedAbs(LNum, D, ADecimals, AFS.DecimalSeparator, AFS.ThousandSeparator);
  // Patterns: '$' = currency string, '1' = the number.
  static const char* const cPos[4] = {"$1", "1$", "$ 1", "1 $"};
  static const char* const cNeg[16] = {"($1)", "-$1",   "$-1",  "$1-",  "(1$)",  "-1$",
                                       "1-$",  "1$-",   "-1 $", "-$ 1", "1 $-",  "$ 1-",
                                       "$ -1", "1- $",  "($ 1)", "(1 $)"};
  // Neg is read after rounding, so a small negative amount that rounds to zero takes a positive
  // pattern. Clamping keeps settings outside the tables from indexing past them. NegCurrFormat 1
  // shows -5.5 as "-$5.50" with "$", a point and two decimals.
  const char* LPattern = D.Neg ? cNeg[std::clamp(AFS.NegCurrFormat, 0, 15)]
                               : cPos[std::clamp(AFS.CurrencyFormat, 0, 3)];
  for (const char* p = LPattern; *p; ++p) {
    if (*p == '$')
      AOut += AFS.CurrencyString;
    else if (*p == '1')
      AOut += LNum;
    else
      AOut += char16_t(*p);
  }
}

// ---- text to floating point -----------------------------------------------------

template <typename F>
bool TryParseFloat(std::u16string_view S, F& AValue, char16_t ADecimal) {
  size_t b = 0, e = S.size();
  while (b < e && S[b] <= u' ') ++b;
  while (e > b && S[e - 1] <= u' ') --e;
  S = S.substr(b, e - b);
  const size_t n = S.size();
  if (n == 0) return false;
  std::string LBuf;
  LBuf.reserve(n + 8);
  size_t i = 0;
  bool LNeg = false;
  // The sign is kept out of LBuf, since from_chars does not accept a leading '+', and is applied
  // to the result at the end.
  if (S[i] == u'+' || S[i] == u'-') {
    LNeg = S[i] == u'-';
    ++i;
  }
  // Position of the first significant digit relative to the decimal point,
  // to tell overflow from underflow when the value is out of range.
  long LMagnitude = 0;
  bool LSeenNonZero = false;
  size_t LDigits = 0;
  for (; i < n && S[i] >= u'0' && S[i] <= u'9'; ++i) {
    LBuf += char(S[i]);
    ++LDigits;
    if (S[i] != u'0') LSeenNonZero = true;
    // Integer digits count from the first nonzero one, so "123" gives 3 and "007" gives 1. The cap
    // stops the counter from overflowing on very long texts.
    if (LSeenNonZero && LMagnitude < 1000000) ++LMagnitude;
  }
  if (i < n && S[i] == ADecimal) {
    ++i;
    // from_chars expects '.', whatever ADecimal is.
    LBuf += '.';
    for (; i < n && S[i] >= u'0' && S[i] <= u'9'; ++i) {
      LBuf += char(S[i]);
      ++LDigits;
      // Zeros between the point and the first nonzero digit count downwards: "0.001" gives -2.
      if (!LSeenNonZero) {
        if (S[i] != u'0')
          LSeenNonZero = true;
        else if (LMagnitude > -1000000)
          --LMagnitude;
      }
    }
  }
  // At least one digit is needed on either side of the point, so "5." and ".5" pass while "."
  // alone fails. Words such as "INF" are refused here too.
  if (LDigits == 0) return false;
  long LExp = 0;
  if (i < n && (S[i] == u'e' || S[i] == u'E')) {
    ++i;
    bool LNegExp = false;
    if (i < n && (S[i] == u'+' || S[i] == u'-')) {
      LNegExp = S[i] == u'-';
      ++i;
    }
    size_t LExpStart = i;
    for (; i < n && S[i] >= u'0' && S[i] <= u'9'; ++i)
      if (LExp < 100000) LExp = LExp * 10 + (S[i] - u'0');
    if (i == LExpStart) return false;
    if (LNegExp) LExp = -LExp;
    LBuf += 'e';
    LBuf += std::to_string(LExp);
  }
  // Anything left over makes the text invalid, including thousands separators and blanks inside
  // the number.
  if (i != n) return false;
  F LValue{};
  auto LRes = std::from_chars(LBuf.data(), LBuf.data() + LBuf.size(), LValue);
  if (LRes.ptr != LBuf.data() + LBuf.size()) return false;
  if (LRes.ec == std::errc::result_out_of_range) {
    // from_chars reports too large and too small alike. "1E-400" has magnitude 1 and exponent
    // -400, so it becomes 0 and succeeds; "1E400" sums to 401 and fails.
    if (!LSeenNonZero || LMagnitude + LExp <= 0)
      LValue = 0;  // underflow: the value is as good as zero
    else
      return false;
  } else if (LRes.ec != std::errc()) {
    return false;
  }
  // Reached on success only; on failure the caller's AValue keeps its old content.
  AValue = LNeg ? -LValue : LValue;
  return true;
}

}  // namespace

// ---- UTF-8 <-> UTF-16 -------------------------------------------------------

size_t Utf8ValidPrefix(std::string_view AUtf8) {
  // Smallest code point that needs a sequence of each length, indexed by that length. A sequence
  // below its entry is overlong: C0 80 decodes to 0, which is under 0x80.
  static constexpr uint32_t kMin[5] = {0, 0, 0x80, 0x800, 0x10000};
  size_t i = 0;
  while (i < AUtf8.size()) {
    const uint8_t c = uint8_t(AUtf8[i]);
    if (c < 0x80) {
      ++i;
      continue;
    }
    size_t len;
    uint32_t cp;
    if ((c & 0xE0) == 0xC0) {
      len = 2;
      cp = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
      len = 3;
      cp = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
      len = 4;
      cp = c & 0x07;
    } else {
      return i;
    }
    // A character cut off by the end of the input is not counted, so the result then points to its
    // first byte.
    if (i + len > AUtf8.size()) return i;
    for (size_t k = 1; k < len; ++k) {
      const uint8_t d = uint8_t(AUtf8[i + k]);
      if ((d & 0xC0) != 0x80) return i;
      cp = (cp << 6) | (d & 0x3F);
    }
    if (cp < kMin[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return i;
    i += len;
  }
  return i;
}

std::u16string U16(std::string_view AUtf8) {
  const size_t n = AUtf8.size();
  std::u16string LResult(n, u'\0');  // never more units than bytes
  char16_t* o = LResult.data();
  const unsigned char* p = reinterpret_cast<const unsigned char*>(AUtf8.data());
  size_t i = 0;
  while (i < n) {
    unsigned C = p[i];
    if (C < 0x80) {
      *o++ = static_cast<char16_t>(C);
      ++i;
      continue;
    }
    unsigned LNeed, LCp;
    unsigned LLo = 0x80, LHi = 0xBF;  // range of the first continuation byte
    // C0 and C1 are left out because they could only start overlong forms. They fall through to
    // the last branch, as do stray continuation bytes and F5 upwards, and each gives its own
    // U+FFFD.
    if (C >= 0xC2 && C <= 0xDF) {
      LNeed = 1;
      LCp = C & 0x1F;
    } else if (C >= 0xE0 && C <= 0xEF) {
      LNeed = 2;
      LCp = C & 0x0F;
      if (C == 0xE0) LLo = 0xA0;        // no overlong forms
      else if (C == 0xED) LHi = 0x9F;   // no surrogates
    } else if (C >= 0xF0 && C <= 0xF4) {
      LNeed = 3;
      LCp = C & 0x07;
      if (C == 0xF0) LLo = 0x90;
      else if (C == 0xF4) LHi = 0x8F;   // nothing past U+10FFFF
    } else {
      *o++ = 0xFFFD;
      ++i;
      continue;
    }
    size_t j = i + 1;
    bool LOk = true;
    for (unsigned k = 0; k < LNeed; ++k, ++j) {
      if (j >= n || p[j] < LLo || p[j] > LHi) {
        LOk = false;
        break;
      }
      // The narrowed range applies to the first continuation byte only; the later ones may be any
      // of 80 to BF.
      LLo = 0x80;
      LHi = 0xBF;
      LCp = (LCp << 6) | (p[j] & 0x3F);
    }
    // j stops at the byte that did not fit, which is then read again as a new start. E2 82 41
    // gives U+FFFD and then "A", so no valid character is swallowed.
    i = j;  // a broken sequence gives one U+FFFD for its valid start
    if (!LOk) {
      *o++ = 0xFFFD;
    } else if (LCp >= 0x10000) {
      LCp -= 0x10000;
      *o++ = static_cast<char16_t>(0xD800 + (LCp >> 10));
      *o++ = static_cast<char16_t>(0xDC00 + (LCp & 0x3FF));
    } else {
      *o++ = static_cast<char16_t>(LCp);
    }
  }
  LResult.resize(size_t(o - LResult.data()));
  return LResult;
}

std::string U8(std::u16string_view AText) {
  const size_t n = AText.size();
  // A unit gives at most three bytes, a pair four. A long text is measured
  // first, so that its bytes take no more room than they need (a document's
  // text is converted whole when it is saved).
  size_t LSize = n * 3;
  if (n > 65536) {
    LSize = 0;
    // Each half of a surrogate pair counts as three bytes although the pair needs four in all. The
    // measure may be too high but not too low, and the final resize removes the rest.
    for (const char16_t C : AText) LSize += C < 0x80 ? 1 : C < 0x800 ? 2 : 3;
  }
  std::string LResult(LSize, '\0');
  char* o = LResult.data();
  for (size_t i = 0; i < n; ++i) {
    unsigned C = AText[i];
    if (C < 0x80) {
      *o++ = char(C);
    } else if (C < 0x800) {
      *o++ = char(0xC0 | (C >> 6));
      *o++ = char(0x80 | (C & 0x3F));
    } else if (C >= 0xD800 && C <= 0xDFFF) {
      if (C <= 0xDBFF && i + 1 < n && IsLowSurrogate(AText[i + 1])) {
        // D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600. The low half is consumed here, so
        // the loop goes on after the pair. A surrogate without its partner is written as EF BF BD,
        // that is U+FFFD, and does not survive a round trip.
        unsigned LCp = 0x10000 + ((C - 0xD800) << 10) + (unsigned(AText[i + 1]) - 0xDC00);
        ++i;
        *o++ = char(0xF0 | (LCp >> 18));
        *o++ = char(0x80 | ((LCp >> 12) & 0x3F));
        *o++ = char(0x80 | ((LCp >> 6) & 0x3F));
        *o++ = char(0x80 | (LCp & 0x3F));
      } else {
        *o++ = char(0xEF);
        *o++ = char(0xBF);
        *o++ = char(0xBD);
      }
    } else {
      *o++ = char(0xE0 | (C >> 12));
      *o++ = char(0x80 | ((C >> 6) & 0x3F));
      *o++ = char(0x80 | (C & 0x3F));
    }
  }
  LResult.resize(size_t(o - LResult.data()));
  return LResult;
}

// ---- Integers -----------------------------------------------------------------

std::u16string IntToStr(int64_t AValue) {
  char LBuf[24];
  auto LRes = std::to_chars(LBuf, LBuf + sizeof(LBuf), AValue);
  std::u16string LResult;
  AppendAscii(LResult, LBuf, size_t(LRes.ptr - LBuf));
  return LResult;
}

std::u16string UIntToStr(uint64_t AValue) {
  std::u16string LResult;
  AppendUInt(LResult, AValue);
  return LResult;
}

std::u16string IntToHex(uint64_t AValue, int ADigits) {
  char16_t LBuf[16];
  int LLen = 0;
  // Runs at least once, so zero gives "0". Digits come out lowest first and are appended in
  // reverse below.
  do {
    LBuf[LLen++] = u"0123456789ABCDEF"[AValue & 0xF];
    AValue >>= 4;
  } while (AValue != 0);
  std::u16string LResult;
  if (ADigits > LLen) LResult.assign(size_t(ADigits - LLen), u'0');
  while (LLen > 0) LResult += LBuf[--LLen];
  return LResult;
}

void Val(std::u16string_view S, int64_t& AValue, int& ACode) {
  uint64_t LBits;
  ACode = ValScan(S, uint64_t(INT64_MAX), uint64_t(INT64_MAX) + 1, UINT64_MAX, LBits);
  AValue = static_cast<int64_t>(LBits);
}

void Val(std::u16string_view S, int32_t& AValue, int& ACode) {
  uint64_t LBits;
  // Decimal text must fit the signed range, but hex may use all 32 bits: "$FFFFFFFF" gives -1 here
  // and 4294967295 in the 64-bit form.
  ACode = ValScan(S, uint64_t(INT32_MAX), uint64_t(INT32_MAX) + 1, UINT32_MAX, LBits);
  AValue = static_cast<int32_t>(static_cast<uint32_t>(LBits));
}

bool TryStrToInt(std::u16string_view S, int32_t& AValue) {
  int LCode;
  int32_t LValue;
  Val(S, LValue, LCode);
  // Val has put 0 into the local copy, so the caller's variable is left alone when the text is
  // invalid.
  if (LCode != 0) return false;
  AValue = LValue;
  return true;
}

bool TryStrToInt64(std::u16string_view S, int64_t& AValue) {
  int LCode;
  int64_t LValue;
  Val(S, LValue, LCode);
  if (LCode != 0) return false;
  AValue = LValue;
  return true;
}

int32_t StrToInt(std::u16string_view S) {
  int32_t LValue;
  if (!TryStrToInt(S, LValue)) RaiseNotInteger(S);
  return LValue;
}

int64_t StrToInt64(std::u16string_view S) {
  int64_t LValue;
  if (!TryStrToInt64(S, LValue)) RaiseNotInteger(S);
  return LValue;
}

int32_t StrToIntDef(std::u16string_view S, int32_t ADefault) {
  int32_t LValue;
  return TryStrToInt(S, LValue) ? LValue : ADefault;
}

int64_t StrToInt64Def(std::u16string_view S, int64_t ADefault) {
  int64_t LValue;
  return TryStrToInt64(S, LValue) ? LValue : ADefault;
}

// ---- Floating point -------------------------------------------------------

std::u16string FloatToStr(double AValue, const TFormatSettings& AFS) {
  std::u16string LResult;
  // Fifteen digits hide binary noise, so 0.1 + 0.2 shows as "0.3". Reading the text back need not
  // give exactly the same double.
  AppendGeneral(LResult, AValue, 15, AFS.DecimalSeparator);
  return LResult;
}

bool TryStrToFloat(std::u16string_view S, double& AValue, const TFormatSettings& AFS) {
  return TryParseFloat(S, AValue, AFS.DecimalSeparator);
}

bool TryStrToFloat(std::u16string_view S, long double& AValue, const TFormatSettings& AFS) {
  return TryParseFloat(S, AValue, AFS.DecimalSeparator);
}

double StrToFloat(std::u16string_view S, const TFormatSettings& AFS) {
  double LValue;
  if (!TryStrToFloat(S, LValue, AFS)) RaiseNotFloat(S);
  return LValue;
}

double StrToFloatDef(std::u16string_view S, double ADefault, const TFormatSettings& AFS) {
  double LValue;
  return TryStrToFloat(S, LValue, AFS) ? LValue : ADefault;
}

// ---- Format ------------------------------------------------------------------

std::u16string Format(std::u16string_view AFormat, const TFormatArgs& AArgs, const TFormatSettings& AFS) {
  // Widths and precisions beyond this are taken as a broken format rather
  // than as a request for megabytes of padding.
  constexpr int cMaxWidth = 1000000;
  std::u16string R;
  R.reserve(AFormat.size() + 16);
  const size_t n = AFormat.size();
  // Next argument to use, shared by all specifiers. An explicit index moves it, and later
  // specifiers carry on from there: "%1:s %s" takes arguments 1 and 2, counted from 0.
  size_t LArg = 0;
  size_t i = 0;

  auto NextArg = [&]() -> const TFormatArg& {
    if (LArg >= AArgs.Items.size()) RaiseBadFormat(AFormat);
    return AArgs.Items[LArg++];
  };
  // A number or "*" (taken from the arguments); -1 when neither is there.
  auto ParseNumber = [&]() -> int {
    if (i < n && AFormat[i] == u'*') {
      ++i;
      const TFormatArg& A = NextArg();
      int64_t V;
      if (auto p = std::get_if<int64_t>(&A))
        V = *p;
      else if (auto q = std::get_if<uint64_t>(&A))
        V = *q > uint64_t(cMaxWidth) ? cMaxWidth + 1 : int64_t(*q);
      else
        RaiseBadFormat(AFormat);
      if (V > cMaxWidth) RaiseBadFormat(AFormat);
      // A negative "*" value becomes 0 and does not switch to left alignment. It also cannot be
      // mistaken for the -1 that means no number was present.
      return V < 0 ? 0 : int(V);
    }
    if (i >= n || AFormat[i] < u'0' || AFormat[i] > u'9') return -1;
    int V = 0;
    for (; i < n && AFormat[i] >= u'0' && AFormat[i] <= u'9'; ++i) {
      V = V * 10 + (AFormat[i] - u'0');
      // Checked at every digit, so V stays far below the int limit however many digits follow.
      if (V > cMaxWidth) RaiseBadFormat(AFormat);
    }
    return V;
  };
  auto AsDouble = [&](const TFormatArg& A) -> double {
    if (auto p = std::get_if<double>(&A)) return *p;
    if (auto p = std::get_if<int64_t>(&A)) return double(*p);
    if (auto p = std::get_if<uint64_t>(&A)) return double(*p);
    RaiseBadFormat(AFormat);
  };
  // Bits for %u / %x: a negative value that fits 32 bits is shown as the
  // 32-bit pattern (an "int" argument), others as 64 bits.
  auto AsUnsigned = [&](const TFormatArg& A) -> uint64_t {
    if (auto p = std::get_if<uint64_t>(&A)) return *p;
    if (auto p = std::get_if<int64_t>(&A)) {
      // -1 in %x shows as FFFFFFFF, while a value below INT32_MIN shows all 64 bits.
      if (*p < 0 && *p >= INT32_MIN) return uint64_t(uint32_t(int32_t(*p)));
      return uint64_t(*p);
    }
    RaiseBadFormat(AFormat);
  };

  while (i < n) {
    size_t LPct = AFormat.find(u'%', i);
    if (LPct == std::u16string_view::npos) {
      R.append(AFormat.substr(i));
      break;
    }
    R.append(AFormat.substr(i, LPct - i));
    i = LPct + 1;
    if (i >= n) RaiseBadFormat(AFormat);
    if (AFormat[i] == u'%') {
      R += u'%';
      ++i;
      continue;
    }
    bool LLeft = false;
    // The first number may be an argument index or a width; only a following ':' tells which. In
    // "%2:5d" the 2 becomes the index and the 5 is read afterwards, while in "%5d" the 5 is
    // already the width.
    int LNum = ParseNumber();
    if (LNum >= 0 && i < n && AFormat[i] == u':') {
      LArg = size_t(LNum);
      ++i;
      LNum = -1;
    }
    if (LNum < 0) {
      if (i < n && AFormat[i] == u'-') {
        LLeft = true;
        ++i;
      }
      LNum = ParseNumber();
    }
    int LWidth = LNum;
    int LPrec = -1;
    if (i < n && AFormat[i] == u'.') {
      ++i;
      LPrec = ParseNumber();
      // A point without a number means precision 0, so "%.f" writes no decimals; -1 remains the
      // mark for no precision at all.
      if (LPrec < 0) LPrec = 0;
    }
    if (i >= n) RaiseBadFormat(AFormat);
    char16_t LType = AsciiLower(AFormat[i++]);
    std::u16string LItem;
    switch (LType) {
      case u'd': {
        const TFormatArg& A = NextArg();
        uint64_t LMag;
        if (auto p = std::get_if<int64_t>(&A)) {
          if (*p < 0) LItem += u'-';
          // Taking the magnitude in unsigned arithmetic also covers INT64_MIN. The sign is added
          // first and the precision pads only the digits, so "%.3d" of -7 gives "-007".
          LMag = *p < 0 ? uint64_t(0) - uint64_t(*p) : uint64_t(*p);
        } else if (auto q = std::get_if<uint64_t>(&A)) {
          LMag = *q;
        } else {
          RaiseBadFormat(AFormat);
        }
        AppendUInt(LItem, LMag, LPrec);
        break;
      }
      case u'u':
        AppendUInt(LItem, AsUnsigned(NextArg()), LPrec);
        break;
      case u'x':
        LItem = IntToHex(AsUnsigned(NextArg()), LPrec);
        break;
      case u'p': {
        const TFormatArg& A = NextArg();
        auto p = std::get_if<const void*>(&A);
        if (!p) RaiseBadFormat(AFormat);
        LItem = IntToHex(reinterpret_cast<uintptr_t>(*p), int(sizeof(void*) * 2));
        break;
      }
      case u's': {
        const TFormatArg& A = NextArg();
        auto p = std::get_if<std::u16string>(&A);
        if (!p) RaiseBadFormat(AFormat);
        // For strings the precision is a maximum length, counted in UTF-16 units.
        if (LPrec >= 0 && size_t(LPrec) < p->size())
          LItem.assign(*p, 0, size_t(LPrec));
        else
          LItem = *p;
        break;
      }
      case u'e':
        AppendExponent(LItem, AsDouble(NextArg()), std::clamp(LPrec < 0 ? 15 : LPrec, 1, cMaxDigits),
                       AFS.DecimalSeparator);
        break;
      case u'g':
        AppendGeneral(LItem, AsDouble(NextArg()), std::clamp(LPrec < 0 ? 15 : LPrec, 1, cMaxDigits),
                      AFS.DecimalSeparator);
        break;
      case u'f':
        // Two decimals unless a precision is given, at most 18. Passing 0 as the separator turns
        // grouping off, which is the only difference from %n.
        AppendFixed(LItem, AsDouble(NextArg()), std::min(LPrec < 0 ? 2 : LPrec, cMaxDigits),
                    AFS.DecimalSeparator, 0);
        break;
      case u'n':
        AppendFixed(LItem, AsDouble(NextArg()), std::min(LPrec < 0 ? 2 : LPrec, cMaxDigits),
                    AFS.DecimalSeparator, AFS.ThousandSeparator);
        break;
      case u'm':
        AppendCurrency(LItem, AsDouble(NextArg()),
                       std::clamp(LPrec < 0 ? AFS.CurrencyDecimals : LPrec, 0, cMaxDigits), AFS);
        break;
      default:
        RaiseBadFormat(AFormat);
    }
    // The width is a minimum: longer items are kept whole.
    if (LWidth > 0 && LItem.size() < size_t(LWidth)) {
      if (LLeft)
        LItem.append(size_t(LWidth) - LItem.size(), u' ');
      else
        LItem.insert(0, size_t(LWidth) - LItem.size(), u' ');
    }
    R += LItem;
  }
  return R;
}

// ---- Case, comparison, trimming ----------------------------------------------

std::u16string UpperCase(std::u16string_view S) {
  std::u16string LResult(S);
  for (auto& C : LResult) C = AsciiUpper(C);
  return LResult;
}

std::u16string LowerCase(std::u16string_view S) {
  std::u16string LResult(S);
  for (auto& C : LResult) C = AsciiLower(C);
  return LResult;
}

std::u16string AnsiUpperCase(std::u16string_view S) { return MapCodePoints(S, UnicodeToUpper); }

std::u16string AnsiLowerCase(std::u16string_view S) { return MapCodePoints(S, UnicodeToLower); }

int CompareStr(std::u16string_view A, std::u16string_view B) {
  size_t LLen = std::min(A.size(), B.size());
  // Compares UTF-16 units, not code points, so a surrogate pair sorts before U+E000 to U+FFFF.
  // AnsiCompareText orders by folded code point and differs there.
  for (size_t i = 0; i < LLen; ++i)
    if (A[i] != B[i]) return int(A[i]) - int(B[i]);
  return A.size() == B.size() ? 0 : (A.size() < B.size() ? -1 : 1);
}

int CompareText(std::u16string_view A, std::u16string_view B) {
  size_t LLen = std::min(A.size(), B.size());
  for (size_t i = 0; i < LLen; ++i) {
    // Folding to upper case affects the order too: "_" (0x5F) sorts after every ASCII letter.
    char16_t CA = AsciiUpper(A[i]), CB = AsciiUpper(B[i]);
    if (CA != CB) return int(CA) - int(CB);
  }
  return A.size() == B.size() ? 0 : (A.size() < B.size() ? -1 : 1);
}

bool SameText(std::u16string_view A, std::u16string_view B) {
  return A.size() == B.size() && CompareText(A, B) == 0;
}

int AnsiCompareText(std::u16string_view A, std::u16string_view B) {
  // Each text has its own index, because characters that fold alike need not take the same number
  // of units.
  size_t i = 0, j = 0;
  while (i < A.size() && j < B.size()) {
    char32_t CA = NextCodePoint(A, i), CB = NextCodePoint(B, j);
    if (CA == CB) continue;
    // Lone surrogates stay as they are; everything else is folded.
    if (CA < 0xD800 || CA > 0xDFFF) CA = char32_t(u_foldCase(UChar32(CA), U_FOLD_CASE_DEFAULT));
    if (CB < 0xD800 || CB > 0xDFFF) CB = char32_t(u_foldCase(UChar32(CB), U_FOLD_CASE_DEFAULT));
    if (CA != CB) return CA < CB ? -1 : 1;
  }
  bool LEndA = i >= A.size(), LEndB = j >= B.size();
  return LEndA == LEndB ? 0 : (LEndA ? -1 : 1);
}

bool AnsiSameText(std::u16string_view A, std::u16string_view B) { return AnsiCompareText(A, B) == 0; }

std::u16string Trim(std::u16string_view S) {
  // Everything up to U+0020 counts as blank, tabs and line breaks included; a no-break space
  // stays.
  size_t b = 0, e = S.size();
  while (b < e && S[b] <= u' ') ++b;
  while (e > b && S[e - 1] <= u' ') --e;
  return std::u16string(S.substr(b, e - b));
}

std::u16string TrimLeft(std::u16string_view S) {
  size_t b = 0;
  while (b < S.size() && S[b] <= u' ') ++b;
  return std::u16string(S.substr(b));
}

std::u16string TrimRight(std::u16string_view S) {
  size_t e = S.size();
  while (e > 0 && S[e - 1] <= u' ') --e;
  return std::u16string(S.substr(0, e));
}

// ---- 1-based substring operations -------------------------------------------

std::u16string Copy(std::u16string_view S, int64_t AIndex, int64_t ACount) {
  // An index below 1 is moved to 1 without shortening the count, so Copy("abc", -1, 2) gives "ab".
  // Delete instead does nothing for such an index.
  if (AIndex < 1) AIndex = 1;
  const int64_t LLen = int64_t(S.size());
  if (AIndex > LLen || ACount <= 0) return std::u16string();
  int64_t LAvail = LLen - (AIndex - 1);
  // Comparing the count with what is available avoids adding index and count, so a count of
  // INT64_MAX simply means up to the end.
  return std::u16string(S.substr(size_t(AIndex - 1), size_t(std::min(ACount, LAvail))));
}

int64_t Pos(std::u16string_view ASub, std::u16string_view S) { return PosEx(ASub, S, 1); }

int64_t PosEx(std::u16string_view ASub, std::u16string_view S, int64_t AOffset) {
  // An empty search text is reported as not found, unlike in std::u16string_view::find. The result
  // counts from the start of S and not from AOffset: PosEx("a", "banana", 3) is 4.
  if (ASub.empty() || AOffset < 1 || AOffset > int64_t(S.size())) return 0;
  size_t LAt = S.find(ASub, size_t(AOffset - 1));
  return LAt == std::u16string_view::npos ? 0 : int64_t(LAt) + 1;
}

void Delete(std::u16string& S, int64_t AIndex, int64_t ACount) {
  const int64_t LLen = int64_t(S.size());
  if (AIndex < 1 || AIndex > LLen || ACount <= 0) return;
  S.erase(size_t(AIndex - 1), size_t(std::min(ACount, LLen - (AIndex - 1))));
}

void Insert(std::u16string_view ASub, std::u16string& S, int64_t AIndex) {
  if (AIndex < 1) AIndex = 1;
  // An index past the end appends.
  if (AIndex > int64_t(S.size()) + 1) AIndex = int64_t(S.size()) + 1;
  S.insert(size_t(AIndex - 1), ASub);
}

std::u16string StringReplace(std::u16string_view S, std::u16string_view AOld, std::u16string_view ANew,
                             unsigned AFlags) {
  // An empty search text would match without moving LFrom forward, and with rfReplaceAll the loop
  // would not end.
  if (AOld.empty()) return std::u16string(S);
  std::u16string LUpperS, LUpperOld;
  std::u16string_view LSearchIn = S, LSearchFor = AOld;
  if (AFlags & rfIgnoreCase) {
    // ASCII upper-casing keeps every index, so matches in the upper-cased
    // copy are matches in S.
    LUpperS = UpperCase(S);
    LUpperOld = UpperCase(AOld);
    LSearchIn = LUpperS;
    LSearchFor = LUpperOld;
  }
  std::u16string LResult;
  size_t LFrom = 0;
  while (true) {
    size_t LAt = LSearchIn.find(LSearchFor, LFrom);
    if (LAt == std::u16string_view::npos) break;
    // Unmatched text is copied from S and not from the upper-cased copy, so its case is preserved.
    LResult.append(S.substr(LFrom, LAt - LFrom));
    LResult.append(ANew);
    // Continues after the match, so inserted text is not searched again and matches do not
    // overlap: replacing all "aa" in "aaa" with "b" gives "ba".
    LFrom = LAt + AOld.size();
    if (!(AFlags & rfReplaceAll)) break;
  }
  LResult.append(S.substr(LFrom));
  return LResult;
}

std::u16string StringOfChar(char16_t C, int64_t ACount) {
  return ACount > 0 ? std::u16string(size_t(ACount), C) : std::u16string();
}

std::u16string AnsiQuotedStr(std::u16string_view S, char16_t AQuote) {
  std::u16string LResult;
  LResult.reserve(S.size() + 2);
  LResult += AQuote;
  for (char16_t C : S) {
    LResult += C;
    if (C == AQuote) LResult += C;
  }
  LResult += AQuote;
  return LResult;
}

std::u16string QuotedStr(std::u16string_view S) { return AnsiQuotedStr(S, u'\''); }

std::u16string AnsiDequotedStr(std::u16string_view S, char16_t AQuote) {
  if (S.empty() || S[0] != AQuote) return std::u16string(S);
  // Collect up to the closing quote; a doubled quote stands for one.
  std::u16string LResult;
  size_t i = 1;
  while (i < S.size()) {
    if (S[i] == AQuote) {
      if (i + 1 < S.size() && S[i + 1] == AQuote) {
        LResult += AQuote;
        i += 2;
        continue;
      }
      ++i;
      // Text after the closing quote is dropped: 'ab'cd gives ab.
      break;
    }
    LResult += S[i++];
  }
  // True both when the closing quote was the last character and when none was found; the last
  // character of S tells the two apart below. Thus 'ab comes back unchanged with its quote, while
  // '' gives an empty string.
  bool LAtEnd = i >= S.size();
  // An unterminated or empty-but-unbalanced quote leaves the text alone.
  if ((LResult.empty() || LAtEnd) && S.back() != AQuote) return std::u16string(S);
  return LResult;
}
