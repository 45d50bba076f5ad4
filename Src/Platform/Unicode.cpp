#include "Platform/Unicode.h"

#include <unicode/uchar.h>

namespace {

// Lone surrogates and values beyond U+10FFFF are in no class.
inline bool IsScalar(char32_t C) { return C <= 0x10FFFF && (C < 0xD800 || C > 0xDFFF); }

// Keeps the mapping one UTF-16 unit for one, two for two: a result that
// would change the length in UTF-16 keeps the original character.
inline char32_t KeepLength(char32_t C, UChar32 AMapped) {
  if (AMapped < 0) return C;
  bool LWasBmp = C <= 0xFFFF;
  bool LIsBmp = static_cast<char32_t>(AMapped) <= 0xFFFF;
  return LWasBmp == LIsBmp ? static_cast<char32_t>(AMapped) : C;
}

}  // namespace

bool IsUnicodePunctuation(char32_t C) { return IsScalar(C) && u_ispunct(static_cast<UChar32>(C)); }
bool IsUnicodeWhiteSpace(char32_t C) { return IsScalar(C) && u_isUWhiteSpace(static_cast<UChar32>(C)); }
bool IsUnicodeLetter(char32_t C) { return IsScalar(C) && u_isalpha(static_cast<UChar32>(C)); }
bool IsUnicodeDigit(char32_t C) { return IsScalar(C) && u_isdigit(static_cast<UChar32>(C)); }
bool IsUnicodeLetterOrDigit(char32_t C) { return IsUnicodeLetter(C) || IsUnicodeDigit(C); }
bool IsUnicodeUpper(char32_t C) { return IsScalar(C) && u_isupper(static_cast<UChar32>(C)); }
bool IsUnicodeLower(char32_t C) { return IsScalar(C) && u_islower(static_cast<UChar32>(C)); }

bool IsUnicodeTextChar(char32_t C) {
  if (C >= U'\t' && C <= U'\r') return true;
  if (!IsScalar(C) || (C & 0xFFFE) == 0xFFFE || (C >= 0xFDD0 && C <= 0xFDEF)) return false;
  switch (u_charType(static_cast<UChar32>(C))) {
    case U_UNASSIGNED:
    case U_CONTROL_CHAR:
    case U_SURROGATE:
    case U_PRIVATE_USE_CHAR: return false;
    default: return true;
  }
}

char32_t UnicodeToUpper(char32_t C) {
  if (C < 0x80) return (C >= U'a' && C <= U'z') ? C - 32 : C;
  if (!IsScalar(C)) return C;
  return KeepLength(C, u_toupper(static_cast<UChar32>(C)));
}

char32_t UnicodeToLower(char32_t C) {
  if (C < 0x80) return (C >= U'A' && C <= U'Z') ? C + 32 : C;
  if (!IsScalar(C)) return C;
  return KeepLength(C, u_tolower(static_cast<UChar32>(C)));
}

char32_t NextCodePoint(std::u16string_view S, size_t& AIndex)
{
  const char32_t c = S[AIndex++];
  if (c >= 0xD800 && c <= 0xDBFF && AIndex < S.size()) {
    const char32_t d = S[AIndex];
    if (d >= 0xDC00 && d <= 0xDFFF) {
      ++AIndex;
      return 0x10000 + ((c - 0xD800) << 10) + (d - 0xDC00);
    }
  }
  return c;
}
