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

constexpr int CP_UTF16LE = 1200;
constexpr int CP_UTF16BE = 1201;
constexpr int CP_UTF8 = 65001;
// The "ANSI code page" of the system.
constexpr int CP_ACP = 1252;

// True for UTF-8, UTF-16 LE/BE, 874, 932, 936, 949, 950, 1250-1258 and
// ISO-8859-1 (28591); also for any other number ICU knows as "windows-N"/"ibm-N".
bool IsSupportedCodePage(int ACodePage);
std::u16string CodePageToUnicode(std::string_view ABytes, int ACodePage);
std::string UnicodeToCodePage(std::u16string_view AText, int ACodePage);

// ANSI (CP1252) shortcuts.
inline std::u16string AnsiToUnicode(std::string_view ABytes) { return CodePageToUnicode(ABytes, CP_ACP); }
inline std::string UnicodeToAnsi(std::u16string_view AText) { return UnicodeToCodePage(AText, CP_ACP); }
