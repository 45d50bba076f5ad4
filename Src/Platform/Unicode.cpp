/*
 * Classifies characters and maps case through ICU. The per-character functions screen out
 * non-scalar values before asking ICU, and their case mappings keep the input when the result
 * would need a different number of UTF-16 units. The whole-text mappings share one routine that
 * sizes its own buffer, so their length may change. NextCodePoint turns UTF-16 text into the code
 * points the per-character functions take.
 */
#include "Platform/Unicode.h"

#include <cstdint>

#include <unicode/uchar.h>
#include <unicode/ustring.h>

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
  // Tested first because these five are control characters, which the switch below would reject.
  if (C >= U'\t' && C <= U'\r') return true;
  // The mask catches the last two code points of each plane: 0x1FFFF & 0xFFFE is 0xFFFE.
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

char32_t UnicodeToTitle(char32_t C) {
  if (!IsScalar(C)) return C;
  return KeepLength(C, u_totitle(static_cast<UChar32>(C)));
}

namespace {

// The full mapping of S by AMap (u_strToUpper or u_strToLower), root locale.
template <class TMap>
std::u16string FullCase(std::u16string_view S, TMap AMap) {
  // The limit keeps the int32_t casts and the 8 spare units from overflowing; longer text comes
  // back unmapped.
  if (S.empty() || S.size() > size_t(INT32_MAX / 4)) return std::u16string(S);
  std::u16string out(S.size() + 8, u'\0');
  for (int pass = 0; pass < 2; ++pass) {
    UErrorCode status = U_ZERO_ERROR;
    const int32_t n = AMap(reinterpret_cast<UChar*>(out.data()), int32_t(out.size()),
                           reinterpret_cast<const UChar*>(S.data()), int32_t(S.size()), "", &status);
    // On overflow ICU reports the full length needed, so the second pass fits: ten U+00DF need 20
    // units, get 18, then 20.
    if (status == U_BUFFER_OVERFLOW_ERROR && pass == 0 && n > 0) {
      out.assign(size_t(n), u'\0');
      continue;
    }
    // An exact fit leaves no room for a terminator, which ICU reports as a warning that U_FAILURE
    // ignores.
    if (U_FAILURE(status) || n < 0) return std::u16string(S);
    out.resize(size_t(n));
    return out;
  }
  return std::u16string(S);
}

}  // namespace

std::u16string UnicodeUpperFull(std::u16string_view S) { return FullCase(S, u_strToUpper); }

std::u16string UnicodeLowerFull(std::u16string_view S) { return FullCase(S, u_strToLower); }

char32_t NextCodePoint(std::u16string_view S, size_t& AIndex)
{
  const char32_t c = S[AIndex++];
  if (c >= 0xD800 && c <= 0xDBFF && AIndex < S.size()) {
    const char32_t d = S[AIndex];
    if (d >= 0xDC00 && d <= 0xDFFF) {
      ++AIndex;
      // Each half carries ten bits: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
      return 0x10000 + ((c - 0xD800) << 10) + (d - 0xDC00);
    }
  }
  return c;
}
