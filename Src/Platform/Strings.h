// Text helpers with the run-time library's semantics. The library's text
// type is std::u16string; positions are 1-based UTF-16 code units where the
// name says "Pos"/"Copy"/"Delete"/"Insert", as the library uses them.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

#include "Platform/FormatSettings.h"

// ---- UTF-8 <-> UTF-16 -------------------------------------------------------
// Invalid UTF-8 sequences and lone surrogates become U+FFFD; never throws.
std::u16string U16(std::string_view AUtf8);
std::string U8(std::u16string_view AText);
// The length of the longest prefix of AUtf8 made of whole, well-formed
// UTF-8 sequences (no overlong forms, surrogates or values past U+10FFFF);
// it stops before the first bad or cut-off sequence.
size_t Utf8ValidPrefix(std::string_view AUtf8);
inline bool IsValidUtf8(std::string_view AUtf8) { return Utf8ValidPrefix(AUtf8) == AUtf8.size(); }

// ---- Integers -----------------------------------------------------------------
std::u16string IntToStr(int64_t AValue);
std::u16string UIntToStr(uint64_t AValue);
// Upper-case hex, at least ADigits digits (zero padded).
std::u16string IntToHex(uint64_t AValue, int ADigits);
// Signed arguments show their own width's pattern, as the run-time
// library's overloads do: IntToHex(-1, 4) is "FFFFFFFF" for an int,
// "FFFFFFFFFFFFFFFF" for an int64_t.
template <typename I>
  requires(std::is_integral_v<I> && !std::is_same_v<I, uint64_t>)
std::u16string IntToHex(I AValue, int ADigits) {
  if constexpr (std::is_signed_v<I> && sizeof(I) <= 4)
    return IntToHex(uint64_t(uint32_t(AValue)), ADigits);
  else
    return IntToHex(uint64_t(AValue), ADigits);
}

// The run-time library's Val: skips leading spaces, accepts a sign, decimal
// digits, or hex after "$", "0x", "0X", "x" or "X". ACode is 0 on success,
// otherwise the 1-based position of the offending character (Length+1 when
// the text ends too early); trailing blanks are offending characters.
// Decimal values outside the type's range fail (ACode > 0); hex may fill
// the type's whole width and is taken as two's complement ("$FFFFFFFF" is
// -1 for the 32-bit form). On failure AValue is 0.
void Val(std::u16string_view S, int64_t& AValue, int& ACode);
void Val(std::u16string_view S, int32_t& AValue, int& ACode);
bool TryStrToInt(std::u16string_view S, int32_t& AValue);
bool TryStrToInt64(std::u16string_view S, int64_t& AValue);
// Raises EConvertError "'%s' is not a valid integer value".
int32_t StrToInt(std::u16string_view S);
int64_t StrToInt64(std::u16string_view S);
int32_t StrToIntDef(std::u16string_view S, int32_t ADefault);
int64_t StrToInt64Def(std::u16string_view S, int64_t ADefault);

// ---- Floating point -------------------------------------------------------
// General format, 15 significant digits, exponent form "1.5E20" when the
// exponent is >= 15 or < -4 (the run-time library's FloatToStr). NaN gives
// "NAN", infinities "INF" / "-INF".
std::u16string FloatToStr(double AValue, const TFormatSettings& AFS = TFormatSettings::Default());
// Accepts optional blanks (code units <= U+0020) around, a sign, digits with
// AFS.DecimalSeparator, an exponent; no thousands separators, hex, NAN or
// INF. A value beyond the type's range is False; one too small to hold
// becomes 0. Locale-free. False on anything else.
bool TryStrToFloat(std::u16string_view S, double& AValue,
                   const TFormatSettings& AFS = TFormatSettings::Default());
bool TryStrToFloat(std::u16string_view S, long double& AValue,
                   const TFormatSettings& AFS = TFormatSettings::Default());
// Raises EConvertError "'%s' is not a valid floating point value".
double StrToFloat(std::u16string_view S, const TFormatSettings& AFS = TFormatSettings::Default());
double StrToFloatDef(std::u16string_view S, double ADefault,
                     const TFormatSettings& AFS = TFormatSettings::Default());

// ---- Format ------------------------------------------------------------------
// One argument of Format: an integer, a floating value, a text or a pointer.
using TFormatArg = std::variant<int64_t, uint64_t, double, std::u16string, const void*>;

struct TFormatArgs {
  std::vector<TFormatArg> Items;
  TFormatArgs() = default;
  template <typename... A>
  TFormatArgs(const A&... AArgs) { (Add(AArgs), ...); }
  void Add(int v) { Items.emplace_back(int64_t(v)); }
  void Add(long v) { Items.emplace_back(int64_t(v)); }
  void Add(long long v) { Items.emplace_back(int64_t(v)); }
  void Add(unsigned v) { Items.emplace_back(uint64_t(v)); }
  void Add(unsigned long v) { Items.emplace_back(uint64_t(v)); }
  void Add(unsigned long long v) { Items.emplace_back(uint64_t(v)); }
  void Add(double v) { Items.emplace_back(v); }
  void Add(float v) { Items.emplace_back(double(v)); }
  void Add(long double v) { Items.emplace_back(double(v)); }
  void Add(const std::u16string& v) { Items.emplace_back(v); }
  void Add(std::u16string_view v) { Items.emplace_back(std::u16string(v)); }
  void Add(const char16_t* v) { Items.emplace_back(std::u16string(v)); }
  void Add(char16_t v) { Items.emplace_back(std::u16string(1, v)); }
  void Add(const void* v) { Items.emplace_back(v); }
};

// The run-time library's Format: %[index:][-][width][.prec]type with types
// d u x X e f g n m p s (either case) and "%%"; the index is 0-based and
// moves the argument cursor; "*" takes index, width or precision from the
// arguments. %d/%u/%x with a precision pad the digits with zeros; %x and %X
// give upper-case hex; for %u/%x a negative argument within the 32-bit range
// shows its 32-bit pattern (an "int" argument: %x of -1 is "FFFFFFFF").
// %f (default 2 decimals), %n (with thousands), %m (currency after AFS),
// %e ("d.dddE+ddd", 15 significant digits by default) and %g (general, 15
// digits) round half away from zero on the decimal digits and use AFS for
// the separators; they accept integer arguments too. %s with a precision
// truncates; %p is the pointer in 16 hex digits. A missing or mistyped
// argument, an unknown type or a width/precision over 1000000 raises
// EConvertError "Format '%s' invalid or incompatible with argument".
std::u16string Format(std::u16string_view AFormat, const TFormatArgs& AArgs,
                      const TFormatSettings& AFS = TFormatSettings::Default());

// ---- Case, comparison, trimming ----------------------------------------------
// ASCII-only case mapping ('a'..'z' / 'A'..'Z'), like UpperCase/LowerCase.
std::u16string UpperCase(std::u16string_view S);
std::u16string LowerCase(std::u16string_view S);
// Unicode case mapping that keeps the length (per code point, simple
// mapping), like AnsiUpperCase/AnsiLowerCase.
std::u16string AnsiUpperCase(std::u16string_view S);
std::u16string AnsiLowerCase(std::u16string_view S);
// Ordinal comparisons; the Text forms ignore ASCII case, the Ansi forms
// ignore Unicode case (simple case folding).
int CompareStr(std::u16string_view A, std::u16string_view B);
int CompareText(std::u16string_view A, std::u16string_view B);
bool SameText(std::u16string_view A, std::u16string_view B);
int AnsiCompareText(std::u16string_view A, std::u16string_view B);
bool AnsiSameText(std::u16string_view A, std::u16string_view B);
// Removes code units <= U+0020 from the ends.
std::u16string Trim(std::u16string_view S);
std::u16string TrimLeft(std::u16string_view S);
std::u16string TrimRight(std::u16string_view S);

// ---- 1-based substring operations -------------------------------------------
// Copy: AIndex < 1 is taken as 1; counts past the end are clipped.
std::u16string Copy(std::u16string_view S, int64_t AIndex, int64_t ACount);
// Pos: 1-based position of ASub in S, 0 when absent (or ASub empty).
int64_t Pos(std::u16string_view ASub, std::u16string_view S);
// PosEx: searches from the 1-based AOffset; 0 when AOffset < 1 or past the end.
int64_t PosEx(std::u16string_view ASub, std::u16string_view S, int64_t AOffset);
// Delete: nothing happens when AIndex is outside 1..Length or ACount <= 0.
void Delete(std::u16string& S, int64_t AIndex, int64_t ACount);
// Insert: AIndex is clamped to 1..Length+1.
void Insert(std::u16string_view ASub, std::u16string& S, int64_t AIndex);

constexpr unsigned rfReplaceAll = 1;
constexpr unsigned rfIgnoreCase = 2;
// AFlags is a combination of rfReplaceAll and rfIgnoreCase (ASCII case).
std::u16string StringReplace(std::u16string_view S, std::u16string_view AOld,
                             std::u16string_view ANew, unsigned AFlags);

std::u16string StringOfChar(char16_t C, int64_t ACount);
// A quoted form with AQuote doubled inside (QuotedStr uses '\'').
std::u16string AnsiQuotedStr(std::u16string_view S, char16_t AQuote);
std::u16string QuotedStr(std::u16string_view S);
// Inverse of AnsiQuotedStr on the text's start: returns the unquoted text
// (anything after the closing quote is dropped); when S does not start with
// AQuote, or the quote is never closed and S does not end with AQuote,
// returns S unchanged.
std::u16string AnsiDequotedStr(std::u16string_view S, char16_t AQuote);

// "\r\n": the line break the library writes.
inline constexpr std::u16string_view sLineBreak = u"\r\n";
