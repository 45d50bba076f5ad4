// Unicode character classes and length-keeping case mapping.
#include <gtest/gtest.h>

#include "Platform/Unicode.h"

namespace {

// Checks the character class predicates against a table of sample code points, then the two
// single-character case mappings by examples and by a sweep. Each row states the expected answer
// for all the basic classes, so a character that wrongly falls into a second class is caught too.
// Inputs include lone surrogates and numbers beyond U+10FFFF: they belong to no class and map to
// themselves.
TEST(Unicode, Classes) {
  struct Case {
    char32_t C;
    bool Punct, White, Letter, Digit, Upper, Lower;
  } Cases[] = {
      {U'a', false, false, true, false, false, true},
      {U'Z', false, false, true, false, true, false},
      {U'5', false, false, false, true, false, false},
      {U'.', true, false, false, false, false, false},
      {U'\u00BF', true, false, false, false, false, false},  // ¿
      {U'\u201C', true, false, false, false, false, false},  // “
      {U'\u3002', true, false, false, false, false, false},  // 。
      {U'$', false, false, false, false, false, false},      // a symbol, not punctuation
      {U' ', false, true, false, false, false, false},
      {U'\t', false, true, false, false, false, false},
      {U'\u00A0', false, true, false, false, false, false},
      {U'\u2003', false, true, false, false, false, false},
      {U'\u3000', false, true, false, false, false, false},
      {U'\u200B', false, false, false, false, false, false},  // zero width space is no white space
      {U'\u0661', false, false, false, true, false, false},   // Arabic-Indic one
      {U'\u4E2D', false, false, true, false, false, false},
      {U'\U00010400', false, false, true, false, true, false},
      {U'\U0001D7CE', false, false, false, true, false, false},  // mathematical bold zero
      {char32_t(0xD800), false, false, false, false, false, false},  // lone surrogate
      {char32_t(0x110000), false, false, false, false, false, false},
  };
  for (const auto& C : Cases) {
    EXPECT_EQ(IsUnicodePunctuation(C.C), C.Punct) << std::hex << uint32_t(C.C);
    EXPECT_EQ(IsUnicodeWhiteSpace(C.C), C.White) << std::hex << uint32_t(C.C);
    EXPECT_EQ(IsUnicodeLetter(C.C), C.Letter) << std::hex << uint32_t(C.C);
    EXPECT_EQ(IsUnicodeDigit(C.C), C.Digit) << std::hex << uint32_t(C.C);
    // Has no column of its own: it must hold exactly when the letter or the digit column does.
    EXPECT_EQ(IsUnicodeLetterOrDigit(C.C), C.Letter || C.Digit) << std::hex << uint32_t(C.C);
    EXPECT_EQ(IsUnicodeUpper(C.C), C.Upper) << std::hex << uint32_t(C.C);
    EXPECT_EQ(IsUnicodeLower(C.C), C.Lower) << std::hex << uint32_t(C.C);
  }
}

TEST(Unicode, CaseMappingKeepsThePlane) {
  EXPECT_EQ(UnicodeToUpper(U'a'), U'A');
  EXPECT_EQ(UnicodeToLower(U'A'), U'a');
  EXPECT_EQ(UnicodeToUpper(U'\u00E9'), U'\u00C9');
  EXPECT_EQ(UnicodeToUpper(U'\u00DF'), U'\u00DF');    // ß has no one-letter upper case
  EXPECT_EQ(UnicodeToUpper(U'\u00FF'), U'\u0178');
  // The full lower case is i plus a combining dot; a function that returns one character can give
  // only the i.
  EXPECT_EQ(UnicodeToLower(U'\u0130'), U'i');
  // U+01C4 is the capital digraph; the title-case form U+01C5 would be wrong here.
  EXPECT_EQ(UnicodeToUpper(U'\u01C6'), U'\u01C4');
  EXPECT_EQ(UnicodeToUpper(U'\U00010428'), U'\U00010400');
  EXPECT_EQ(UnicodeToLower(U'\U00010400'), U'\U00010428');
  EXPECT_EQ(UnicodeToUpper(U'1'), U'1');
  EXPECT_EQ(UnicodeToUpper(char32_t(0xDC00)), char32_t(0xDC00));
  EXPECT_EQ(UnicodeToLower(char32_t(0x110000)), char32_t(0x110000));
  // Whatever ICU knows, a BMP character never maps outside the BMP and the
  // other way round.
  for (char32_t C = 0; C < 0x30000; ++C) {
    // The sweep covers planes 0 to 2. A BMP character takes one UTF-16 unit and the others two, so
    // staying on the same side of 0xFFFF keeps the length of a mapped string.
    char32_t U = UnicodeToUpper(C), L = UnicodeToLower(C);
    ASSERT_EQ(C <= 0xFFFF, U <= 0xFFFF) << std::hex << uint32_t(C);
    ASSERT_EQ(C <= 0xFFFF, L <= 0xFFFF) << std::hex << uint32_t(C);
  }
}

}  // namespace
