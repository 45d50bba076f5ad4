// Helpers every XML class needs around the tokenizer and the writer:
// locale-free conversions between attribute text and values, small string
// functions, name hashes, Base64 decoding and the reporter through which
// schema classes report names they do not know.
//
// Every conversion here is locale-free by construction: numbers are read and
// written with "." as the decimal separator and no digit grouping, whatever
// the host's locale; nothing here touches process-wide state.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "Platform/Types.h"

class TStringList;

// ---- Text to value ----------------------------------------------------------
// Numbers: optional blanks around, an optional sign, digits with an optional
// "." fraction, an optional exponent. No thousands separators, no "," as a
// decimal separator, no INF/NaN (a document must not smuggle a NaN into
// integer code).
double XmlStrToFloat(std::u16string_view S);  // 0 when S is not a number
double XmlStrToFloatDef(std::u16string_view S, double ADefault);
bool XmlTryStrToFloat(std::u16string_view S, double& V);
bool XmlTryStrToFloat(std::u16string_view S, long double& V);

// Integers with the run-time library's rules (leading blanks, a sign, decimal
// digits, or hexadecimal after "$" / "0x").
int32_t XmlStrToIntDef(std::u16string_view S, int32_t ADefault);
bool XmlTryStrToInt(std::u16string_view S, int32_t& V);
// Unsigned 32-bit form: the whole range 0..4294967295 (and hex forms).
bool XmlTryStrToInt(std::u16string_view S, uint32_t& V);
// "#RRGGBB" (colour form: the rest read as hexadecimal), otherwise decimal;
// ADefault when it does not parse.
int32_t XmlStrHexToIntDef(std::u16string_view S, int32_t ADefault);

// Case-insensitive: "true", "1", "t" -> true; "false", "0", "f" -> false;
// anything else raises QELException "Invalid boolean value \"<S>\"".
bool XmlStrToBool(std::u16string_view S);
bool XmlStrToBoolDef(std::u16string_view S, bool ADefault);
// Only "true" / "false" (any case) convert; everything else, "1" and "0"
// included, returns false and leaves V alone.
bool XmlTryStrToBool(std::u16string_view S, bool& V);

// xsd:dateTime "YYYY-MM-DD[Thh:mm[:ss[.fraction]]][Z|(+|-)hh:mm]".
// A zone offset is applied, so the result is UTC (the form XmlDateTimeToStr
// writes back with "Z"); the fraction is kept to the millisecond. A date
// alone gives that day at midnight. False (V unchanged) when the text does
// not encode a valid date and time.
bool XmlTryStrToDateTime(std::u16string_view S, TDateTime& V);
// The date half "YYYY-MM-DD" / the time half "hh:mm[:ss[.fraction]]".
bool XmlTryStrToDate(std::u16string_view S, TDateTime& V);
bool XmlTryStrToTime(std::u16string_view S, TDateTime& V);
// As XmlTryStrToDateTime; 0 when it does not convert.
TDateTime XmlStrToDateTime(std::u16string_view S);
// Raise QELException "Not implemented: XmlStrToDate" / "...XmlStrToTime".
TDateTime XmlStrToDate(std::u16string_view S);
TDateTime XmlStrToTime(std::u16string_view S);
// "True" when S is "1" or "true" (any case), else "False".
std::u16string XmlStrToBoolToStr(std::u16string_view S);

// ---- Value to text ----------------------------------------------------------
// S as a writing gives it back when it is read: the characters XML 1.0 does
// not allow (C0 controls other than tab, line feed and carriage return;
// U+FFFE, U+FFFF) are gone and a lone surrogate is U+FFFD, as the writer
// does it.
std::u16string XmlWritableText(std::u16string_view S);
std::u16string XmlIntToStr(int64_t V);
// Upper-case hexadecimal of the 32-bit pattern of V, at least 6 digits
// (XmlIntToHexStr(255) = "0000FF", XmlIntToHexStr(-16) = "FFFFFFF0").
std::u16string XmlIntToHexStr(int32_t V);
std::u16string XmlIntToHexStr(int32_t V, int ADigits);
// General format: shortest text with up to 15 significant digits, "."
// separator, exponent form "1.5E20" when the decimal exponent is >= 15 or < -4.
// NaN / infinities give "NAN" / "INF" / "-INF".
std::u16string XmlFloatToStr(double V);
// Fixed format with ADecimals decimals (0..18), "." separator, never any
// digit grouping.
std::u16string XmlFloatToStr(double V, int ADecimals);
// "YYYY-MM-DDThh:mm:ssZ" (milliseconds dropped, no zone conversion).
std::u16string XmlDateTimeToStr(TDateTime V);
std::u16string XmlBoolToStr(bool V);  // "1" / "0"

// ---- String functions -------------------------------------------------------
// 1-based position of the first / last C in S; -1 (not 0) when absent.
int32_t CPos(char16_t C, std::u16string_view S);
int32_t RCPos(char16_t C, std::u16string_view S);
// When C occurs in S: ALeft = the part before its first occurrence, S = the
// part after it. Otherwise ALeft = S and S becomes empty.
void SplitAtChar(char16_t C, std::u16string& S, std::u16string& ALeft);
// The part after the first ":", or S when there is none.
std::u16string NameOfQName(std::u16string_view S);
// Removes every TAB and turns each run of CR / LF into one blank.
void HtmlCheckText(std::u16string& S);

// ---- Name hashes (32-bit, wrap-around) ----------------------------------------
// A hash may speed up a lookup but never decides it: whoever dispatches on
// one of these must confirm the name text, since different names collide.
//
// Sum of all bytes of the UTF-16 text (low and high byte of each code unit).
uint32_t CalcHash_A(std::u16string_view S);
// Sum of the bytes of a zero-terminated byte string (nullptr gives 0).
uint32_t CalcHash_A_P(const char* P);
// h := h * a + unit, a := a * 378551; h = 0, a = 63689 at the start.
uint32_t CalcHash_B(std::u16string_view S);
// h := h xor ((h shl 5) + unit + (h shr 2)), h = 1315423911 at the start.
uint32_t CalcHash_C(std::u16string_view S);
// CRC-32 table walk over the code units (a unit above 255 contributes its
// high byte first), starting at 0xFFFFFFFF, no final inversion.
uint32_t CalcHash_CRC32(std::u16string_view S);

// ---- Base64 -------------------------------------------------------------------
// Standard alphabet; every other byte ("=", line breaks, blanks) is skipped.
// Four characters give three bytes; a tail of three gives two, of two one,
// of one nothing.
std::string XPGDecodeBase64(std::string_view S);

// ---- Parse-error reporter -----------------------------------------------------
enum TXpgErrorMsg { xemUnknownAttribute, xemUnknownElement };

// Receives the reports of schema classes about names they do not know. It
// keeps no list and never raises: each report sets FErrorText to
// "Row <ARow>: Unknown Attribute \"<AArgs>\"" (or "Unknown Element") and
// calls FErrorEvent with the reporter as sender.
class TXpgPErrors : public TObject {
 public:
  TXpgPErrors() = default;

  void Error(TXpgErrorMsg AMsg, const std::u16string& AArgs, int32_t ARow);
  void SetErrorEvent(TNotifyEvent AEvent) { FErrorEvent = std::move(AEvent); }
  const std::u16string& GetErrorText() const { return FErrorText; }
  // No list is kept: always 0; GetDuplicates adds nothing.
  int32_t Count() const { return 0; }
  void GetDuplicates(TStringList* AStrings) const { (void)AStrings; }

  // Set by the schema readers; has no effect (every report is delivered).
  bool FNoDuplicates = false;
  // The text of the last report.
  std::u16string FErrorText;
  TNotifyEvent FErrorEvent;
};
