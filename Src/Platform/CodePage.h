// Code-page conversion through ICU's converters, which match the Windows
// tables (CP1252 0x81, CP1258 composition) where glibc iconv does not.
// Unmappable characters become "?" when encoding and U+FFFD (or the
// converter's substitute) when decoding; conversion never throws for bad
// data. An unknown code page raises EConvertError
// "Code page %d is not supported".
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

constexpr int CP_UTF16LE = 1200;
constexpr int CP_UTF16BE = 1201;
constexpr int CP_UTF8 = 65001;
// The "ANSI code page" of the system.
constexpr int CP_ACP = 1252;

// True for UTF-8, UTF-16 LE/BE, 874, 932, 936, 949, 950, 1250-1258 and
// ISO-8859-1 (28591); also for any other number ICU knows as "windows-N"/"ibm-N".
bool IsSupportedCodePage(int ACodePage);
std::u16string CodePageToUnicode(std::string_view ABytes, int ACodePage);
// The same, with the byte offset where each code unit of the result starts
// (a double-byte character's two bytes give one unit at the first).
std::u16string CodePageToUnicode(std::string_view ABytes, int ACodePage, std::vector<uint32_t>* AOffsets);
std::string UnicodeToCodePage(std::u16string_view AText, int ACodePage);

// The code page of a font's character set, the number a LOGFONT or an RTF
// \fcharset gives: the Windows sets and the Mac sets 77-89; 0 for the
// default (1) and symbol (2) sets and for numbers that name no set.
int CharSetCodePage(int ACharSet);

// The Windows language number (LCID) of a language tag ("fr-FR",
// "zh-CN"); 0 for an empty tag and one ICU knows no number of.
uint32_t LanguageTagLcid(std::u16string_view ATag);
// The language tag of a Windows language number; empty for one ICU knows
// no language of.
std::u16string LcidLanguageTag(uint32_t ALcid);

// Symbol fonts (Symbol, Wingdings) draw their own pictures at codes
// 20..FF (also written F020..F0FF). The character a code shows in the
// face; 0 when the face is no symbol font or the code shows nothing Unicode
// has.
bool IsSymbolFontFace(std::u16string_view AFace);
char16_t SymbolFontChar(std::u16string_view AFace, char16_t AChar);
// Replaces each code of AText the face shows as a character by that
// character; true when the text is to be drawn in kSymbolFontStandIn.
bool SymbolFontText(std::u16string_view AFace, std::u16string& AText);
// The face text of a symbol font is drawn in once mapped.
inline constexpr std::u16string_view kSymbolFontStandIn = u"DejaVu Sans";

// ANSI (CP1252) shortcuts.
inline std::u16string AnsiToUnicode(std::string_view ABytes) { return CodePageToUnicode(ABytes, CP_ACP); }
inline std::string UnicodeToAnsi(std::u16string_view AText) { return UnicodeToCodePage(AText, CP_ACP); }
