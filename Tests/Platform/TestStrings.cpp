// Text helpers: UTF-8/UTF-16, integers, case, comparison, 1-based editing.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "Platform/QELException.h"
#include "Platform/Strings.h"

namespace {

// Pins down the exact results of the string helpers by comparing calls on literal inputs with
// literal expected values. Larger groups run from tables whose failing rows print their input,
// passed through U8 where it is UTF-16, so those messages rely on the conversion checked first.
// Integer parsing is tested from Val, which reports a code, up to the forms that throw or fall
// back to a default. Tests share no state, but the substring test edits one string step by step,
// so the order of its calls matters.
TEST(Utf, DecodesValidUtf8IncludingSupplementaryPlanes) {
  EXPECT_EQ(U16("abc"), u"abc");
  EXPECT_EQ(U16("\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"), u"\u00E9\u20AC\U0001F600");
  EXPECT_EQ(U16("\xF4\x8F\xBF\xBF"), u"\U0010FFFF");
  // The explicit length 3 is needed because a plain C string would end at the NUL, which must come
  // through as an ordinary character.
  EXPECT_EQ(U16(std::string_view("a\0b", 3)), std::u16string(u"a\0b", 3));
}

// Prefix counts bytes, not characters: the third row has 3 + 2 + 1 + 3 + 4 = 13. A cut sequence is
// left out whole, so "ab" followed by two of three bytes gives 2.
TEST(Utf, ValidPrefixStopsBeforeTheFirstBadOrCutSequence) {
  struct Case {
    std::string_view In;
    size_t Prefix;
  } Cases[] = {
      {"", 0},
      {"plain ascii", 11},
      {"caf\xC3\xA9 \xE2\x82\xAC\xF0\x9F\x98\x80", 13},
      {"caf\xE9 au lait", 3},          // a Windows-1252 byte
      {"ab\xE2\x82", 2},               // cut off at the end
      {"\xC0\xAF", 0},                  // overlong
      {"x\xED\xA0\x80", 1},             // encoded surrogate
      {"xy\xF4\x90\x80\x80", 2},        // beyond U+10FFFF
  };
  for (const Case& c : Cases) {
    EXPECT_EQ(Utf8ValidPrefix(c.In), c.Prefix) << c.In;
    // Text is valid exactly when the valid prefix covers all of it, which makes empty text valid
    // too.
    EXPECT_EQ(IsValidUtf8(c.In), c.Prefix == c.In.size()) << c.In;
  }
}

// The number of U+FFFD depends on how far the bytes could still begin a valid sequence: E2 82 is a
// good start and gives one, while 80 can never follow E0, so E0 80 AF gives three.
TEST(Utf, InvalidUtf8GivesOneReplacementPerBrokenSequence) {
  struct Case {
    const char* In;
    const char16_t* Out;
  } Cases[] = {
      {"\x80", u"\uFFFD"},                       // stray continuation
      {"a\xC3", u"a\uFFFD"},                     // cut at the end
      {"\xC3" "a", u"\uFFFDa"},                  // lead without continuation
      {"\xC0\xAF", u"\uFFFD\uFFFD"},             // overlong '/'
      {"\xE0\x80\xAF", u"\uFFFD\uFFFD\uFFFD"},   // overlong three-byte form
      {"\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},   // encoded surrogate
      {"\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},  // beyond U+10FFFF
      {"\xE2\x82", u"\uFFFD"},                   // valid start, cut short
      {"\xE2\x82x", u"\uFFFDx"},
      {"\xF0\x9F\x98", u"\uFFFD"},
      {"\xFF\xFE", u"\uFFFD\uFFFD"},
  };
  for (const auto& C : Cases) EXPECT_EQ(U16(C.In), C.Out) << C.In;
}

TEST(Utf, EncodesUtf8AndReplacesLoneSurrogates) {
  EXPECT_EQ(U8(u"a\u00E9\u20AC\U0001F600"), "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80");
  EXPECT_EQ(U8(u"\xD800x"), "\xEF\xBF\xBDx");        // high alone
  EXPECT_EQ(U8(u"x\xDC00"), "x\xEF\xBF\xBD");        // low alone
  EXPECT_EQ(U8(u"\xDC00\xD800"), "\xEF\xBF\xBD\xEF\xBF\xBD");  // wrong order
  EXPECT_EQ(U8(u"\xD83D"), "\xEF\xBF\xBD");          // high at the very end
}

// Takes each code point below U+3000, then every 97th; 0x3000 + 97 * 11359 is exactly 0x10FFFF, so
// the last one is reached.
TEST(Utf, EveryScalarValueRoundTrips) {
  std::u16string LAll;
  for (char32_t C = 0; C <= 0x10FFFF; C += (C < 0x3000 ? 1 : 97)) {
    // Surrogates are not scalar values; U8 would turn a lone one into U+FFFD and the round trip
    // would fail.
    if (C >= 0xD800 && C <= 0xDFFF) continue;
    if (C < 0x10000) {
      LAll += char16_t(C);
    } else {
      // For U+10400 the difference is 0x400: its upper ten bits are 1 and its lower ten 0, giving
      // the pair D801 DC00.
      LAll += char16_t(0xD800 + ((C - 0x10000) >> 10));
      LAll += char16_t(0xDC00 + ((C - 0x10000) & 0x3FF));
    }
  }
  EXPECT_EQ(U16(U8(LAll)), LAll);
}

TEST(Integers, ToText) {
  EXPECT_EQ(IntToStr(0), u"0");
  EXPECT_EQ(IntToStr(-42), u"-42");
  // INT64_MIN has no positive counterpart in 64 bits, so a conversion that simply negated it would
  // overflow.
  EXPECT_EQ(IntToStr(INT64_MIN), u"-9223372036854775808");
  EXPECT_EQ(UIntToStr(UINT64_MAX), u"18446744073709551615");
  EXPECT_EQ(IntToHex(0xABC, 0), u"ABC");
  // The second argument is a least width: 0xABC gets three zeros here, while UINT64_MAX at width 4
  // keeps its 16 digits.
  EXPECT_EQ(IntToHex(0xABC, 6), u"000ABC");
  EXPECT_EQ(IntToHex(0, 0), u"0");
  EXPECT_EQ(IntToHex(UINT64_MAX, 4), u"FFFFFFFFFFFFFFFF");
  EXPECT_EQ(IntToHex(-1, 4), u"FFFFFFFF");  // an int shows 32 bits
  EXPECT_EQ(IntToHex(int64_t(-1), 4), u"FFFFFFFFFFFFFFFF");
  EXPECT_EQ(IntToHex(uint32_t(0xABCDEF01u), 0), u"ABCDEF01");
  // A 16-bit value is widened to 32 bits with its sign first, hence eight digits and not FFFE.
  EXPECT_EQ(IntToHex(int16_t(-2), 0), u"FFFFFFFE");
  EXPECT_EQ(IntToHex(size_t(255), 4), u"00FF");
}

// A Code other than 0 is the 1-based position of the character that stopped the parse, or one past
// the end if the text ran out: "12a" gives 3, "-" gives 2. Overflow points at the digit that no
// longer fits, so 9223372036854775808 gives 19.
struct ValCase {
  const char16_t* Text;
  int64_t Value;  // when Code is 0
  int Code;
};

TEST(Integers, Val64) {
  const ValCase Cases[] = {
      {u"0", 0, 0},
      {u"123", 123, 0},
      {u"  -17", -17, 0},
      {u"+5", 5, 0},
      {u"$1F", 31, 0},
      {u"0x1f", 31, 0},
      {u"0X10", 16, 0},
      {u"x10", 16, 0},
      {u"-$10", -16, 0},
      {u"007", 7, 0},
      {u"9223372036854775807", INT64_MAX, 0},
      {u"-9223372036854775808", INT64_MIN, 0},
      {u"$FFFFFFFFFFFFFFFF", -1, 0},  // hex fills the whole width
      {u"9223372036854775808", 0, 19},
      {u"-9223372036854775809", 0, 20},
      {u"99999999999999999999999", 0, 19},
      {u"$10000000000000000", 0, 18},
      {u"", 0, 1},
      {u"   ", 0, 4},
      {u"-", 0, 2},
      {u"$", 0, 2},
      {u"0x", 0, 3},
      {u"12a", 0, 3},
      {u"12 ", 0, 3},  // no trailing blanks
      {u"1.5", 0, 2},
      {u"--1", 0, 2},
      {u"\t1", 0, 1},
  };
  for (const auto& C : Cases) {
    int64_t LValue = 0;
    // Starting at -1, which no row expects, exposes a Val that does not set the code.
    int LCode = -1;
    Val(C.Text, LValue, LCode);
    EXPECT_EQ(LCode, C.Code) << U8(C.Text);
    if (C.Code == 0) {
      EXPECT_EQ(LValue, C.Value) << U8(C.Text);
    }
  }
}

// The type of LValue selects the width. Decimals must lie in the signed range, but hex may use all
// 32 bits: $80000000 is INT32_MIN, while 2147483648 fails at its tenth digit.
TEST(Integers, Val32) {
  const ValCase Cases[] = {
      {u"2147483647", INT32_MAX, 0},
      {u"-2147483648", INT32_MIN, 0},
      {u"$FFFFFFFF", -1, 0},
      {u"$80000000", INT32_MIN, 0},
      {u"2147483648", 0, 10},
      {u"-2147483649", 0, 11},
      {u"$100000000", 0, 10},
      {u"4294967296", 0, 10},
  };
  for (const auto& C : Cases) {
    int32_t LValue = 0;
    int LCode = -1;
    Val(C.Text, LValue, LCode);
    EXPECT_EQ(LCode, C.Code) << U8(C.Text);
    if (C.Code == 0) {
      EXPECT_EQ(LValue, C.Value) << U8(C.Text);
    }
  }
}

TEST(Integers, StrToIntForms) {
  EXPECT_EQ(StrToInt(u" 42"), 42);
  EXPECT_EQ(StrToInt64(u"-$FF"), -255);
  // The leading 4 is not kept: one bad character fails the whole text.
  EXPECT_EQ(StrToIntDef(u"4x", -1), -1);
  EXPECT_EQ(StrToInt64Def(u"99999999999999999999", 7), 7);
  int32_t LValue = 5;
  EXPECT_FALSE(TryStrToInt(u"abc", LValue));
  EXPECT_EQ(LValue, 5);  // untouched on failure
  try {
    StrToInt(u"12x");
    FAIL();
  } catch (const EConvertError& E) {
    EXPECT_EQ(E.Message(), u"'12x' is not a valid integer value");
    EXPECT_STREQ(E.what(), "'12x' is not a valid integer value");
  }
  EXPECT_THROW(StrToInt64(u""), EConvertError);
}

TEST(Case, AsciiFormsTouchOnlyAscii) {
  EXPECT_EQ(UpperCase(u"abz\u00E9"), u"ABZ\u00E9");
  EXPECT_EQ(LowerCase(u"ABZ\u00C9"), u"abz\u00C9");
}

TEST(Case, UnicodeFormsKeepTheLength) {
  EXPECT_EQ(AnsiUpperCase(u"stra\u00DFe \u00E9t\u00E9 \u0434\u043E\u043C"), u"STRA\u00DFE \u00C9T\u00C9 \u0414\u041E\u041C");
  EXPECT_EQ(AnsiLowerCase(u"\u0130STANBUL \u00C9"), u"istanbul \u00E9");  // simple mapping
  // Deseret letters live outside the BMP: the pair is mapped as one.
  EXPECT_EQ(AnsiUpperCase(u"\U00010428x"), u"\U00010400X");
  EXPECT_EQ(AnsiLowerCase(u"\U00010400"), u"\U00010428");
  // Lone surrogates pass unchanged.
  EXPECT_EQ(AnsiUpperCase(u"\xD801" u"a\xDC28"), u"\xD801" u"A\xDC28");
  // Full upper-casing would lengthen some of these, for instance the single ligature U+FB00 to FF;
  // one-to-one mapping keeps the size.
  for (const char16_t* S : {u"\u0149", u"\u1E9E\u00DF", u"\uFB00", u"\u0390"}) {
    EXPECT_EQ(AnsiUpperCase(S).size(), std::u16string_view(S).size());
    EXPECT_EQ(AnsiLowerCase(S).size(), std::u16string_view(S).size());
  }
  EXPECT_EQ(AnsiLowerCase(u"\u0130").size(), 1u);  // I with dot keeps one unit
}

TEST(Compare, OrdinalAndCaseInsensitive) {
  EXPECT_EQ(CompareStr(u"abc", u"abc"), 0);
  EXPECT_LT(CompareStr(u"ABC", u"abc"), 0);
  EXPECT_LT(CompareStr(u"ab", u"abc"), 0);
  EXPECT_GT(CompareStr(u"b", u"abc"), 0);
  EXPECT_EQ(CompareText(u"Hello", u"hELLO"), 0);
  EXPECT_NE(CompareText(u"\u00E9", u"\u00C9"), 0);  // ASCII only
  EXPECT_LT(CompareText(u"a", u"B"), 0);
  // '_' is 0x5F, between 'A' (0x41) and 'a' (0x61), so folding to lower case instead would reverse
  // this result.
  EXPECT_GT(CompareText(u"_", u"a"), 0);  // '_' sorts after upper-cased letters
  EXPECT_TRUE(SameText(u"Word", u"WORD"));
  EXPECT_FALSE(SameText(u"Word", u"Words"));
  EXPECT_TRUE(AnsiSameText(u"\u00E9t\u00E9", u"\u00C9T\u00C9"));
  EXPECT_TRUE(AnsiSameText(u"\u0434\u043E\u043C", u"\u0414\u041E\u041C"));
  EXPECT_TRUE(AnsiSameText(u"\U00010428", u"\U00010400"));
  EXPECT_FALSE(AnsiSameText(u"stra\u00DFe", u"STRASSE"));  // simple folding: lengths differ
  EXPECT_LT(AnsiCompareText(u"abc", u"ABD"), 0);
  EXPECT_GT(AnsiCompareText(u"abcd", u"ABC"), 0);
}

TEST(Trim, RemovesControlsAndBlanksOnly) {
  EXPECT_EQ(Trim(u" \t\r\n x y \x01\x00"), u"x y");
  EXPECT_EQ(Trim(u"\u00A0x\u00A0"), u"\u00A0x\u00A0");  // no-break space stays
  EXPECT_EQ(TrimLeft(u"  x "), u"x ");
  EXPECT_EQ(TrimRight(u"  x "), u"  x");
  EXPECT_EQ(Trim(u"   "), u"");
}

TEST(Substrings, OneBasedAndClipped) {
  EXPECT_EQ(Copy(u"hello", 2, 3), u"ell");
  EXPECT_EQ(Copy(u"hello", 0, 2), u"he");
  // An index below 1 is raised to 1 without shortening the count, so two characters still come
  // back.
  EXPECT_EQ(Copy(u"hello", -5, 2), u"he");
  EXPECT_EQ(Copy(u"hello", 4, 100), u"lo");
  // Index plus count would overflow here, so the count has to be limited by the characters left.
  EXPECT_EQ(Copy(u"hello", 4, INT64_MAX), u"lo");
  EXPECT_EQ(Copy(u"hello", 6, 1), u"");
  EXPECT_EQ(Copy(u"hello", 2, -1), u"");

  EXPECT_EQ(Pos(u"l", u"hello"), 3);
  EXPECT_EQ(Pos(u"", u"hello"), 0);
  EXPECT_EQ(Pos(u"x", u"hello"), 0);
  // The result counts from the start of the text, not from the offset; 0 means not found.
  EXPECT_EQ(PosEx(u"l", u"hello", 4), 4);
  EXPECT_EQ(PosEx(u"l", u"hello", 5), 0);
  EXPECT_EQ(PosEx(u"l", u"hello", 0), 0);
  EXPECT_EQ(PosEx(u"o", u"hello", 6), 0);

  std::u16string S = u"hello";
  Delete(S, 2, 2);
  EXPECT_EQ(S, u"hlo");
  // Unlike Copy, Delete does not raise an index below 1 but leaves the string alone.
  Delete(S, 0, 1);
  EXPECT_EQ(S, u"hlo");
  Delete(S, 2, INT64_MAX);
  EXPECT_EQ(S, u"h");
  Delete(S, 5, 1);
  EXPECT_EQ(S, u"h");

  Insert(u"ab", S, 1);
  EXPECT_EQ(S, u"abh");
  // Insert moves an index outside the string to the nearer end: 100 appends, and -3 below goes to
  // the front.
  Insert(u"Z", S, 100);
  EXPECT_EQ(S, u"abhZ");
  Insert(u"-", S, -3);
  EXPECT_EQ(S, u"-abhZ");
  Insert(u"|", S, 3);
  EXPECT_EQ(S, u"-a|bhZ");
}

TEST(Replace, FlagsAndOverlaps) {
  EXPECT_EQ(StringReplace(u"aXbXc", u"X", u"--", 0), u"a--bXc");
  EXPECT_EQ(StringReplace(u"aXbXc", u"X", u"--", rfReplaceAll), u"a--b--c");
  EXPECT_EQ(StringReplace(u"axbXc", u"X", u"", rfReplaceAll | rfIgnoreCase), u"abc");
  EXPECT_EQ(StringReplace(u"aaaa", u"aa", u"a", rfReplaceAll), u"aa");  // no rescanning of output
  // An empty pattern would match everywhere without moving on, so it leaves the text as it is.
  EXPECT_EQ(StringReplace(u"abc", u"", u"x", rfReplaceAll), u"abc");
  EXPECT_EQ(StringReplace(u"\u00E9X", u"\u00C9", u"e", rfReplaceAll | rfIgnoreCase), u"\u00E9X");
}

TEST(Quotes, QuoteAndDequote) {
  EXPECT_EQ(QuotedStr(u"it's"), u"'it''s'");
  EXPECT_EQ(AnsiQuotedStr(u"a\"b", u'"'), u"\"a\"\"b\"");
  // A doubled quote inside stands for one. In the last row the final two quotes form such a pair,
  // so the result ends in a quote although no closing one follows.
  struct Case {
    const char16_t* In;
    const char16_t* Out;
  } Cases[] = {
      {u"'abc'", u"abc"},       {u"'it''s'", u"it's"}, {u"abc", u"abc"},
      {u"'abc", u"'abc"},       // unterminated: unchanged
      {u"'abc'def", u"abc"},    // text after the closing quote is dropped
      {u"''", u""},             {u"'", u""},           {u"", u""},
      {u"'abc''", u"abc'"},
  };
  for (const auto& C : Cases) EXPECT_EQ(AnsiDequotedStr(C.In, u'\''), C.Out) << U8(C.In);
  // Quoting doubles the inner quotes and adds the outer pair, giving 'x''y''''z'; dequoting must
  // undo both.
  EXPECT_EQ(AnsiDequotedStr(AnsiQuotedStr(u"x'y''z", u'\''), u'\''), u"x'y''z");
}

TEST(Misc, StringOfChar) {
  EXPECT_EQ(StringOfChar(u'-', 3), u"---");
  EXPECT_EQ(StringOfChar(u'-', -3), u"");
}

}  // namespace
