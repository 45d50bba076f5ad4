/*
 * Turns XML attribute text into numbers, booleans and dates and back, and adds small string, hash
 * and Base64 helpers plus an error reporter. The parsers are layered: small scanners in the
 * unnamed namespace check the characters and move a position forward, the XmlTry functions demand
 * that the whole text is used up and assign their result only on success, and most of the Def and
 * plain forms wrap those and substitute a default. Formatting goes through to_chars or digit
 * loops, then widens the ASCII result. The functions share nothing but constant tables; only the
 * reporter object keeps state, the text of its last report.
 */
#include "QEL/xml/xpgQELPUtils.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

#include "Platform/DateTime.h"
#include "Platform/QELException.h"

namespace {

// ---- Number scanning --------------------------------------------------------

bool IsBlank(char16_t C) { return C <= u' '; }

// Blank means any code unit up to U+0020, so control characters are trimmed too. The result is a
// view into the caller's characters and is valid only as long as they are.
std::u16string_view TrimBlanks(std::u16string_view S) {
  size_t b = 0, e = S.size();
  while (b < e && IsBlank(S[b])) ++b;
  while (e > b && IsBlank(S[e - 1])) --e;
  return S.substr(b, e - b);
}

// Copies an ASCII number text into ABuf; false when it holds anything that
// can't be part of a plain decimal number (so "inf", "nan", hex and
// non-ASCII text never reach from_chars).
bool NumberChars(std::u16string_view S, std::string& ABuf) {
  S = TrimBlanks(S);
  if (S.empty()) return false;
  ABuf.clear();
  size_t i = 0;
  if (S[0] == u'+') i = 1;  // from_chars does not take a "+"
  else if (S[0] == u'-') {
    ABuf.push_back('-');
    i = 1;
  }
  if (i < S.size() && (S[i] == u'+' || S[i] == u'-')) return false;  // "+-1", "--1"
  // At least one digit is required, so ".", "-" or "e" fail here. The order of the characters is
  // not checked: "1-2" or "1.2.3" passes and is turned down later by TryFloat.
  bool digits = false;
  for (; i < S.size(); ++i) {
    const char16_t c = S[i];
    if (c >= u'0' && c <= u'9') digits = true;
    else if (c != u'.' && c != u'e' && c != u'E' && c != u'+' && c != u'-')
      return false;
    ABuf.push_back(char(c));
  }
  return digits;
}

bool TryFloat(std::u16string_view S, double& V) {
  std::string buf;
  if (!NumberChars(S, buf)) return false;
  double v{};
  const char* b = buf.data();
  const char* e = buf.data() + buf.size();
  const auto r = std::from_chars(b, e, v, std::chars_format::general);
  // from_chars stops at the first character it can't use, so the end pointer must be compared as
  // well: "1.2.3" stops after "1.2" and fails. A number out of range, such as "1e999", comes back
  // as an error code. V is left untouched in these cases.
  if (r.ec != std::errc() || r.ptr != e || !std::isfinite(v)) return false;
  V = v;
  return true;
}

int HexDigit(char16_t C) {
  if (C >= u'0' && C <= u'9') return C - u'0';
  if (C >= u'a' && C <= u'f') return C - u'a' + 10;
  if (C >= u'A' && C <= u'F') return C - u'A' + 10;
  return -1;
}

// The run-time library's Val for integers: leading blanks, a sign, decimal
// digits or hexadecimal after "$", "0x", "0X", "x", "X"; nothing after.
// The magnitude is checked against AMaxPos / AMaxNeg; a hexadecimal text may
// use the full unsigned pattern up to AMaxHex.
bool ParseInt(std::u16string_view S, uint64_t AMaxPos, uint64_t AMaxNeg, uint64_t AMaxHex,
              bool& ANegative, uint64_t& AMagnitude) {
  size_t i = 0;
  while (i < S.size() && IsBlank(S[i])) ++i;
  ANegative = false;
  if (i < S.size() && (S[i] == u'-' || S[i] == u'+')) {
    ANegative = S[i] == u'-';
    ++i;
  }
  bool hex = false;
  if (i < S.size() && S[i] == u'$') {
    hex = true;
    ++i;
  } else if (i + 1 < S.size() && S[i] == u'0' && (S[i + 1] == u'x' || S[i + 1] == u'X')) {
    hex = true;
    i += 2;
  } else if (i < S.size() && (S[i] == u'x' || S[i] == u'X')) {
    hex = true;
    ++i;
  }
  // A sign or a hexadecimal prefix with no digit after it, such as "-" or "$", ends here, as does
  // an empty or blank text.
  if (i >= S.size()) return false;
  uint64_t v = 0;
  // The sign plays no part in the limit of a hexadecimal text, so "-$FFFFFFFF" passes with the
  // full pattern and the caller has to deal with ANegative itself.
  const uint64_t limit = hex ? AMaxHex : (ANegative ? AMaxNeg : AMaxPos);
  for (; i < S.size(); ++i) {
    const int d = hex ? HexDigit(S[i]) : (S[i] >= u'0' && S[i] <= u'9' ? S[i] - u'0' : -1);
    if (d < 0) return false;
    v = v * (hex ? 16 : 10) + uint64_t(d);
    // Checking after each digit also keeps the 64-bit arithmetic from wrapping: the callers'
    // limits fit in 32 bits, so v is at most 0xFFFFFFFF before the next multiplication by 10 or
    // 16.
    if (v > limit) return false;
  }
  AMagnitude = v;
  return true;
}

// ---- Date pieces ----------------------------------------------------------------

// Reads exactly ACount decimal digits at APos.
bool Digits(std::u16string_view S, size_t& APos, size_t ACount, int& AValue) {
  // On failure both APos and AValue keep their old values; the position moves only once all ACount
  // digits have been read.
  if (APos + ACount > S.size()) return false;
  int v = 0;
  for (size_t k = 0; k < ACount; ++k) {
    const char16_t c = S[APos + k];
    if (c < u'0' || c > u'9') return false;
    v = v * 10 + (c - u'0');
  }
  APos += ACount;
  AValue = v;
  return true;
}

// "YYYY-MM-DD" at APos (years of four or more digits).
bool ParseDate(std::u16string_view S, size_t& APos, TDateTime& V) {
  size_t n = 0;
  while (APos + n < S.size() && S[APos + n] >= u'0' && S[APos + n] <= u'9') ++n;
  // The digits are counted first because the year has no fixed width: four or five are accepted,
  // while month and day take exactly two. On a later failure APos may already have moved, so
  // callers must give up rather than try another form from there.
  if (n < 4 || n > 5) return false;
  int y = 0, m = 0, d = 0;
  if (!Digits(S, APos, n, y)) return false;
  if (APos >= S.size() || S[APos] != u'-') return false;
  ++APos;
  if (!Digits(S, APos, 2, m)) return false;
  if (APos >= S.size() || S[APos] != u'-') return false;
  ++APos;
  if (!Digits(S, APos, 2, d)) return false;
  return TryEncodeDate(y, m, d, V);
}

// "hh:mm[:ss[.fraction]]" at APos; AMSec rounded from the fraction.
bool ParseTime(std::u16string_view S, size_t& APos, TDateTime& V) {
  int h = 0, mi = 0, se = 0, ms = 0;
  if (!Digits(S, APos, 2, h)) return false;
  if (APos >= S.size() || S[APos] != u':') return false;
  ++APos;
  if (!Digits(S, APos, 2, mi)) return false;
  if (APos < S.size() && S[APos] == u':') {
    ++APos;
    if (!Digits(S, APos, 2, se)) return false;
    if (APos < S.size() && (S[APos] == u'.' || S[APos] == u',')) {
      ++APos;
      // The weight of the next fraction digit: 100, 10, 1. ".5" therefore gives 500 ms and ".1234"
      // gives 123 ms with a 4 left for rounding. Digits after the fourth are read but have no
      // effect.
      int scale = 100;
      size_t nd = 0;
      int rest = 0;  // first digit after the milliseconds, for rounding
      while (APos < S.size() && S[APos] >= u'0' && S[APos] <= u'9') {
        const int d = S[APos] - u'0';
        if (nd < 3) ms += d * scale, scale /= 10;
        else if (nd == 3) rest = d;
        ++nd;
        ++APos;
      }
      if (nd == 0) return false;
      // This can bring ms to 1000: ".9996" gives 999 with a rest of 6. That value is handled
      // below, after the test for 24:00.
      if (rest >= 5) ++ms;
    }
  }
  if (h == 24 && mi == 0 && se == 0 && ms == 0) {
    V = 1.0;  // end of the day: the next midnight
    return true;
  }
  if (ms >= 1000) {  // rounding carried into the seconds
    TDateTime t;
    // The time is encoded without milliseconds and one second is added as a fraction of a day,
    // which lets the carry run on through minutes and hours: 10:59:59.9996 becomes 11:00:00.
    if (!TryEncodeTime(h, mi, se, 0, t)) return false;
    V = t + 1.0 / 86400.0;
    return true;
  }
  return TryEncodeTime(h, mi, se, ms, V);
}

// "Z" or "+hh:mm" / "-hh:mm" at APos (also "+hhmm"); AOffsetMin east of UTC.
bool ParseZone(std::u16string_view S, size_t& APos, int& AOffsetMin) {
  AOffsetMin = 0;
  // A missing zone is accepted and counts as offset 0, the same as "Z". The callers then check
  // that nothing follows the zone.
  if (APos >= S.size()) return true;
  if (S[APos] == u'Z' || S[APos] == u'z') {
    ++APos;
    return true;
  }
  if (S[APos] != u'+' && S[APos] != u'-') return false;
  const int sign = S[APos] == u'-' ? -1 : 1;
  ++APos;
  int h = 0, m = 0;
  if (!Digits(S, APos, 2, h)) return false;
  if (APos < S.size() && S[APos] == u':') ++APos;
  if (!Digits(S, APos, 2, m)) return false;
  if (h > 14 || m > 59) return false;
  // The sign covers hours and minutes together: "-03:30" gives -(3 * 60 + 30) = -210.
  AOffsetMin = sign * (h * 60 + m);
  return true;
}

// Widens char by char, which is right only for 7-bit text. The callers here pass digits, signs,
// points and letters they made themselves.
std::u16string Ascii(std::string_view S) { return std::u16string(S.begin(), S.end()); }

// ---- CRC-32 table --------------------------------------------------------------

constexpr std::array<uint32_t, 256> MakeCrcTable() {
  // Entry i is what remains of byte i after eight shift steps, lowest bit first, with the constant
  // mixed in whenever a 1 bit drops out. For example, 128 shifts down to 1 in seven steps and the
  // eighth gives 0xEDB88320. The table is built at compile time, so it is ready before any code
  // runs.
  std::array<uint32_t, 256> t{};
  for (uint32_t i = 0; i < 256; ++i) {
    uint32_t c = i;
    for (int k = 0; k < 8; ++k) c = (c & 1u) ? (c >> 1) ^ 0xEDB88320u : c >> 1;
    t[i] = c;
  }
  return t;
}
constexpr std::array<uint32_t, 256> GCrcTable = MakeCrcTable();

}  // namespace

// ---- Text to value ---------------------------------------------------------------

bool XmlTryStrToFloat(std::u16string_view S, double& V) { return TryFloat(S, V); }
// Read in double range: an XML number beyond it would only turn into an
// infinity when it is used or written again.
bool XmlTryStrToFloat(std::u16string_view S, long double& V) {
  double d;
  if (!TryFloat(S, d)) return false;
  V = d;
  return true;
}

double XmlStrToFloat(std::u16string_view S) { return XmlStrToFloatDef(S, 0.0); }

double XmlStrToFloatDef(std::u16string_view S, double ADefault) {
  double v;
  return TryFloat(S, v) ? v : ADefault;
}

bool XmlTryStrToInt(std::u16string_view S, int32_t& V) {
  bool neg;
  uint64_t mag;
  if (!ParseInt(S, 0x7FFFFFFFu, 0x80000000u, 0xFFFFFFFFu, neg, mag)) return false;
  // A hexadecimal text gives the 32-bit pattern ("$FFFFFFFF" = -1).
  const uint32_t bits = uint32_t(mag);
  // Negating in unsigned arithmetic keeps the lowest value reachable: "-2147483648" has magnitude
  // 0x80000000, which has no positive int32_t counterpart, and 0u - bits gives the same pattern
  // back.
  V = neg ? int32_t(0u - bits) : int32_t(bits);
  return true;
}

bool XmlTryStrToInt(std::u16string_view S, uint32_t& V) {
  bool neg;
  uint64_t mag;
  if (!ParseInt(S, 0xFFFFFFFFu, 0, 0xFFFFFFFFu, neg, mag)) return false;
  // A negative limit of 0 already stops "-1", but hexadecimal texts are measured against AMaxHex
  // whatever their sign, so "-$1" gets this far and is refused here. "-0" is accepted as 0.
  if (neg && mag != 0) return false;
  V = uint32_t(mag);
  return true;
}

int32_t XmlStrToIntDef(std::u16string_view S, int32_t ADefault) {
  int32_t v;
  return XmlTryStrToInt(S, v) ? v : ADefault;
}

int32_t XmlStrHexToIntDef(std::u16string_view S, int32_t ADefault) {
  if (!S.empty() && S[0] == u'#') {
    // Swapping "#" for "$" hands the rest to the integer parser as hexadecimal: "#FF8000" becomes
    // "$FF8000", which is 16744448. A lone "#" becomes "$" and gives ADefault.
    std::u16string t = u"$";
    t.append(S.substr(1));
    return XmlStrToIntDef(t, ADefault);
  }
  return XmlStrToIntDef(S, ADefault);
}

bool XmlStrToBoolDef(std::u16string_view S, bool ADefault) {
  const std::u16string_view t = S;
  // Compares with only A to Z folded, so w must be passed in lower case. Blanks are not trimmed: "
  // true" matches none of the words.
  auto is = [&](std::u16string_view w) {
    if (t.size() != w.size()) return false;
    for (size_t i = 0; i < t.size(); ++i) {
      char16_t c = t[i];
      if (c >= u'A' && c <= u'Z') c = char16_t(c + 32);
      if (c != w[i]) return false;
    }
    return true;
  };
  if (is(u"true") || is(u"1") || is(u"t")) return true;
  if (is(u"false") || is(u"0") || is(u"f")) return false;
  return ADefault;
}

bool XmlStrToBool(std::u16string_view S) {
  const bool a = XmlStrToBoolDef(S, false);
  const bool b = XmlStrToBoolDef(S, true);
  // The text is read once with each default. A recognised word gives the same answer both times;
  // an unrecognised one returns the default itself, so the two results differ.
  if (a != b) throw EConvertError(u"Invalid boolean value \"" + std::u16string(S) + u"\"");
  return a;
}

bool XmlTryStrToBool(std::u16string_view S, bool& V) {
  if (S.size() != 4 && S.size() != 5) return false;
  std::u16string l(S);
  for (auto& c : l)
    if (c >= u'A' && c <= u'Z') c = char16_t(c + 32);
  if (l == u"true") {
    V = true;
    return true;
  }
  if (l == u"false") {
    V = false;
    return true;
  }
  return false;
}

bool XmlTryStrToDate(std::u16string_view S, TDateTime& V) {
  S = TrimBlanks(S);
  size_t p = 0;
  TDateTime d;
  if (!ParseDate(S, p, d)) return false;
  int off;
  // A zone after the date must be well formed, but its offset does not shift the day. Anything
  // left after it makes the whole text fail.
  if (!ParseZone(S, p, off) || p != S.size()) return false;
  V = d;
  return true;
}

bool XmlTryStrToTime(std::u16string_view S, TDateTime& V) {
  S = TrimBlanks(S);
  size_t p = 0;
  TDateTime t;
  if (!ParseTime(S, p, t)) return false;
  int off;
  // As with a date alone, the zone is checked for form only and the time is returned as written:
  // "10:00+02:00" gives 10:00.
  if (!ParseZone(S, p, off) || p != S.size()) return false;
  V = t;
  return true;
}

bool XmlTryStrToDateTime(std::u16string_view S, TDateTime& V) {
  S = TrimBlanks(S);
  size_t p = 0;
  // t starts at 0 so that a text with no "T" part means midnight.
  TDateTime d, t = 0;
  if (!ParseDate(S, p, d)) return false;
  if (p < S.size() && (S[p] == u'T' || S[p] == u't')) {
    ++p;
    if (!ParseTime(S, p, t)) return false;
  }
  int off;
  if (!ParseZone(S, p, off) || p != S.size()) return false;
  // Date and time add up as days; for dates before 1899-12-30 the time of
  // day counts away from zero (the run-time library's convention).
  TDateTime r = d >= 0 ? d + t : d - t;
  if (off != 0) {
    // To UTC on the continuous day scale (a negative value holds the day
    // and, counted away from zero, the time of day).
    double cont = r >= 0 ? r : std::trunc(r) + std::fabs(r - std::trunc(r));
    cont -= off / 1440.0;
    if (cont >= 0) r = cont;
    else {
      const double day = std::floor(cont);
      r = day - (cont - day);
    }
  }
  V = r;
  return true;
}

TDateTime XmlStrToDateTime(std::u16string_view S) {
  TDateTime v;
  return XmlTryStrToDateTime(S, v) ? v : 0.0;
}

TDateTime XmlStrToDate(std::u16string_view S) {
  (void)S;
  throw QELException(u"Not implemented: XmlStrToDate");
}

TDateTime XmlStrToTime(std::u16string_view S) {
  (void)S;
  throw QELException(u"Not implemented: XmlStrToTime");
}

std::u16string XmlStrToBoolToStr(std::u16string_view S) {
  bool v = false;
  // Only "1" is handled here, because XmlTryStrToBool refuses it. For other unrecognised text v
  // keeps its false, so "t" gives "False" although XmlStrToBoolDef reads it as true.
  if (S == u"1") v = true;
  else XmlTryStrToBool(S, v);
  return v ? u"True" : u"False";
}

// ---- Value to text ---------------------------------------------------------------

std::u16string XmlIntToStr(int64_t V) {
  char buf[32];
  const auto r = std::to_chars(buf, buf + sizeof buf, V);
  return Ascii(std::string_view(buf, size_t(r.ptr - buf)));
}

std::u16string XmlIntToHexStr(int32_t V) { return XmlIntToHexStr(V, 6); }

std::u16string XmlIntToHexStr(int32_t V, int ADigits) {
  static const char16_t kHex[] = u"0123456789ABCDEF";
  // Filled from the end: at most 32 digits (the padding cap), 8 of value.
  char16_t buf[32];
  size_t start = std::size(buf);
  uint32_t u = uint32_t(V);
  // Running the body before the test gives 0 one digit. The shift works on the unsigned copy, so a
  // negative V ends after eight digits.
  do {
    buf[--start] = kHex[u & 15u];
    u >>= 4;
  } while (u != 0);
  // The cap keeps the padding loop inside buf, which is filled backwards from its end.
  if (ADigits > 32) ADigits = 32;
  while (int(std::size(buf) - start) < ADigits) buf[--start] = u'0';
  return std::u16string(buf + start, std::size(buf) - start);
}

std::u16string XmlFloatToStr(double V) {
  if (std::isnan(V)) return u"NAN";
  if (std::isinf(V)) return V < 0 ? u"-INF" : u"INF";
  // Also catches negative zero, which would otherwise get a minus sign.
  if (V == 0) return u"0";
  // 15 significant digits in scientific form, then laid out like the
  // run-time library's general format.
  char buf[64];
  // One digit before the point and 14 after it make 15 significant digits, which hides binary
  // noise: 0.1 + 0.2 comes out as "0.3".
  const auto r = std::to_chars(buf, buf + sizeof buf, V, std::chars_format::scientific, 14);
  std::string sci(buf, size_t(r.ptr - buf));
  const size_t epos = sci.find('e');
  const int exp10 = std::atoi(sci.c_str() + epos + 1);
  std::string mant = sci.substr(0, epos);
  const bool neg = mant[0] == '-';
  if (neg) mant.erase(0, 1);
  std::string digits;
  for (char c : mant)
    if (c != '.') digits.push_back(c);
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
  std::string out = neg ? "-" : "";
  // The layout depends on the exponent. 1234.5 has digits "12345" and exponent 3, so four digits
  // go before the point. 0.00012 has exponent -4 and gets three zeros after "0.". 1e15 becomes
  // "1E15".
  if (exp10 >= 15 || exp10 < -4) {
    out += digits[0];
    if (digits.size() > 1) {
      out += '.';
      out.append(digits, 1, std::string::npos);
    }
    out += 'E';
    out += std::to_string(exp10);
  } else if (exp10 < 0) {
    out += "0.";
    out.append(size_t(-exp10 - 1), '0');
    out += digits;
  } else {
    const size_t intLen = size_t(exp10) + 1;
    if (digits.size() <= intLen) {
      out += digits;
      out.append(intLen - digits.size(), '0');
    } else {
      out.append(digits, 0, intLen);
      out += '.';
      out.append(digits, intLen, std::string::npos);
    }
  }
  return Ascii(out);
}

std::u16string XmlFloatToStr(double V, int ADecimals) {
  if (std::isnan(V)) return u"NAN";
  if (std::isinf(V)) return V < 0 ? u"-INF" : u"INF";
  if (ADecimals < 0) ADecimals = 0;
  if (ADecimals > 18) ADecimals = 18;
  // Large enough for the longest result: a sign, 309 digits before the point, the point and 18
  // decimals.
  char buf[400];
  const auto r = std::to_chars(buf, buf + sizeof buf, V, std::chars_format::fixed, ADecimals);
  std::string s(buf, size_t(r.ptr - buf));
  // A small negative value can round to nothing but zeros: -0.001 with two decimals would be
  // "-0.00" and becomes "0.00".
  if (s[0] == '-' && s.find_first_not_of("-0.") == std::string::npos) s.erase(0, 1);  // no "-0.00"
  return Ascii(s);
}

std::u16string XmlDateTimeToStr(TDateTime V) {
  int y, m, d, h, mi, s, ms;
  DecodeDate(V, y, m, d);
  DecodeTime(V, h, mi, s, ms);
  auto two = [](int v) {
    std::u16string r = XmlIntToStr(v);
    if (r.size() < 2) r.insert(r.begin(), u'0');
    return r;
  };
  std::u16string year = XmlIntToStr(y);
  while (year.size() < 4) year.insert(year.begin(), u'0');
  return year + u"-" + two(m) + u"-" + two(d) + u"T" + two(h) + u":" + two(mi) + u":" + two(s) + u"Z";
}

std::u16string XmlBoolToStr(bool V) { return V ? u"1" : u"0"; }

// ---- String functions -----------------------------------------------------------

// CPos and RCPos are shared with the foundation helpers and defined once,
// in QELUtils_Strings.cpp (same contract: 1-based, -1 when absent).

void SplitAtChar(char16_t C, std::u16string& S, std::u16string& ALeft) {
  // Repeated calls take a list apart: "a,b" gives "a" and leaves "b", then gives "b" and leaves
  // nothing. "a" and "a," end in the same state, so a caller can't tell a trailing separator from
  // none. S and ALeft must be different strings.
  const size_t p = S.find(C);
  if (p == std::u16string::npos) {
    ALeft = S;
    S.clear();
  } else {
    ALeft = S.substr(0, p);
    S.erase(0, p + 1);
  }
}

std::u16string NameOfQName(std::u16string_view S) {
  const size_t p = S.find(u':');
  // Only the first colon counts: "a:b:c" gives "b:c".
  return std::u16string(p == std::u16string_view::npos ? S : S.substr(p + 1));
}

void HtmlCheckText(std::u16string& S) {
  // Compacts the text in place; w never passes r, so no character is overwritten before it has
  // been read.
  size_t w = 0;
  bool inBreak = false;
  for (size_t r = 0; r < S.size(); ++r) {
    const char16_t c = S[r];
    // A tab is dropped without ending a line break, so CR, TAB, LF still gives one blank. Blanks
    // already next to the break are kept.
    if (c == u'\t') continue;
    if (c == u'\r' || c == u'\n') {
      if (!inBreak) S[w++] = u' ';
      inBreak = true;
      continue;
    }
    inBreak = false;
    S[w++] = c;
  }
  S.resize(w);
}

// ---- Hashes ------------------------------------------------------------------

uint32_t CalcHash_A(std::u16string_view S) {
  uint32_t h = 0;
  // The order of the characters has no influence: "ab" and "ba" both give 97 + 98 = 195. For ASCII
  // text without zero characters the result equals that of CalcHash_A_P.
  for (char16_t c : S) h += uint32_t(c & 0xFFu) + uint32_t(c >> 8);
  return h;
}

uint32_t CalcHash_A_P(const char* P) {
  uint32_t h = 0;
  if (P)
    for (; *P; ++P) h += uint8_t(*P);
  return h;
}

uint32_t CalcHash_B(std::u16string_view S) {
  uint32_t h = 0, a = 63689u;
  for (char16_t c : S) {
    h = h * a + c;
    a *= 378551u;
  }
  return h;
}

uint32_t CalcHash_C(std::u16string_view S) {
  uint32_t h = 1315423911u;
  for (char16_t c : S) h ^= (h << 5) + c + (h >> 2);
  return h;
}

uint32_t CalcHash_CRC32(std::u16string_view S) {
  uint32_t h = 0xFFFFFFFFu;
  for (char16_t c : S) {
    // A unit up to 255 takes one table step and a larger one two, so plain ASCII text hashes as if
    // it were a byte string. An empty text returns the start value.
    if (c > 255) h = (h >> 8) ^ GCrcTable[((c >> 8) ^ h) & 0xFFu];
    h = (h >> 8) ^ GCrcTable[(c ^ h) & 0xFFu];
  }
  return h;
}

// ---- Base64 ------------------------------------------------------------------------

std::string XPGDecodeBase64(std::string_view S) {
  static const std::array<int8_t, 256> kMap = [] {
    std::array<int8_t, 256> m{};
    m.fill(-1);
    const char* a = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    for (int i = 0; i < 64; ++i) m[uint8_t(a[i])] = int8_t(i);
    return m;
  }();
  std::string out;
  out.reserve(S.size() / 4 * 3 + 3);
  uint32_t acc = 0;
  int n = 0;
  for (unsigned char c : S) {
    const int v = kMap[c];
    // Skipped characters do not count towards the group of four, and "=" does not end the
    // decoding: letters after it carry on filling the current group.
    if (v < 0) continue;
    acc = (acc << 6) | uint32_t(v);
    if (++n == 4) {
      out.push_back(char((acc >> 16) & 0xFF));
      out.push_back(char((acc >> 8) & 0xFF));
      out.push_back(char(acc & 0xFF));
      acc = 0;
      n = 0;
    }
  }
  // Three characters hold 18 bits, of which the lowest 2 are dropped: "QUI=" collects 66824, and
  // shifting by 10 and by 2 gives the bytes 65 and 66, "AB". Two characters hold 12 bits and lose
  // the lowest 4.
  if (n == 3) {
    out.push_back(char((acc >> 10) & 0xFF));
    out.push_back(char((acc >> 2) & 0xFF));
  } else if (n == 2) {
    out.push_back(char((acc >> 4) & 0xFF));
  }
  return out;
}

// ---- Reporter ----------------------------------------------------------------------

void TXpgPErrors::Error(TXpgErrorMsg AMsg, const std::u16string& AArgs, int32_t ARow) {
  // Every value other than xemUnknownAttribute is worded as an unknown element, so a new message
  // kind needs its own case here.
  const std::u16string what = AMsg == xemUnknownAttribute ? u"Unknown Attribute \"" : u"Unknown Element \"";
  FErrorText = u"Row " + XmlIntToStr(ARow) + u": " + what + AArgs + u"\"";
  // The text is stored before the call so that the handler can read it from the sender. The next
  // report overwrites it, so a handler that wants to keep it must copy it.
  if (FErrorEvent) FErrorEvent(this);
}
