// Unicode character classes and length-keeping case mapping (ICU). A code
// unit that is a lone surrogate is in no class and maps to itself.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// The code point starting at AIndex of S, advancing AIndex past it; a lone
// surrogate stands for itself. AIndex must be below S.size().
char32_t NextCodePoint(std::u16string_view S, size_t& AIndex);

// General category P* (punctuation).
bool IsUnicodePunctuation(char32_t C);
// White_Space property (includes U+00A0, U+2000..U+200A, U+3000...).
bool IsUnicodeWhiteSpace(char32_t C);
bool IsUnicodeLetter(char32_t C);
bool IsUnicodeDigit(char32_t C);
bool IsUnicodeLetterOrDigit(char32_t C);
bool IsUnicodeUpper(char32_t C);
bool IsUnicodeLower(char32_t C);
// A character text is written in: an assigned code point that is no
// control (but TAB, LF, VT, FF and CR), no surrogate, no noncharacter and
// not for private use.
bool IsUnicodeTextChar(char32_t C);
// Simple (one-to-one) case mapping: a BMP code point maps to a BMP code point.
char32_t UnicodeToUpper(char32_t C);
char32_t UnicodeToLower(char32_t C);
// Simple title-case mapping of one code point ("\u01C6" gives "\u01C5",
// "\u00DF" stays).
char32_t UnicodeToTitle(char32_t C);
// Full case mapping of a text, of any locale: the length may change
// ("\u00DF" gives "SS", final sigma and "\u0130" lower as in Greek and
// Turkish text of any language). Lone surrogates stay as they are.
std::u16string UnicodeUpperFull(std::u16string_view S);
std::u16string UnicodeLowerFull(std::u16string_view S);
