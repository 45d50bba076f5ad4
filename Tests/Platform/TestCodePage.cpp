// Code-page conversion: Windows tables, substitution, unknown pages.
#include <gtest/gtest.h>

#include <string>

#include "Platform/CodePage.h"
#include "Platform/QELException.h"
#include "Platform/Strings.h"

namespace {

TEST(CodePage, Cp1252MatchesWindowsIncludingUnassignedBytes) {
  std::string LAll;
  for (int b = 0; b < 256; ++b) LAll += char(b);
  std::u16string LText = AnsiToUnicode(LAll);
  ASSERT_EQ(LText.size(), 256u);
  EXPECT_EQ(LText[0x80], u'\u20AC');
  EXPECT_EQ(LText[0x81], u'\u0081');  // Windows passes the five gaps through
  EXPECT_EQ(LText[0x8D], u'\u008D');
  EXPECT_EQ(LText[0x8F], u'\u008F');
  EXPECT_EQ(LText[0x90], u'\u0090');
  EXPECT_EQ(LText[0x9D], u'\u009D');
  EXPECT_EQ(LText[0x92], u'\u2019');
  EXPECT_EQ(LText[0x9F], u'\u0178');
  EXPECT_EQ(LText[0xE9], u'\u00E9');
  EXPECT_EQ(UnicodeToAnsi(LText), LAll);  // all 256 bytes round-trip
}

TEST(CodePage, UnmappableBecomesQuestionMark) {
  EXPECT_EQ(UnicodeToAnsi(u"a\u4E2Db\u20AC"), "a?b\x80");
  EXPECT_EQ(UnicodeToAnsi(u"x\xD800y"), "x?y");  // lone surrogate
  EXPECT_EQ(UnicodeToCodePage(u"\u00E9\u4E2D", 932), "?\x92\x86");
  EXPECT_EQ(UnicodeToCodePage(u"", 1252), "");
  EXPECT_EQ(CodePageToUnicode("", 1252), u"");
}

TEST(CodePage, MultiByteAndOtherSingleBytePages) {
  struct Case {
    int CodePage;
    const char* Bytes;
    const char16_t* Text;
  } Cases[] = {
      {932, "\x82\xA0\x8A\xBF\x8E\x9A", u"\u3042\u6F22\u5B57"},  // あ漢字
      {932, "\x5C\x7E", u"\\~"},                                // ASCII half as Windows has it
      {932, "\x87\x40", u"\u2460"},                             // NEC extension ①
      {936, "\xD6\xD0\xCE\xC4", u"\u4E2D\u6587"},              // 中文
      {949, "\xC7\xD1\xB1\xDB", u"\uD55C\uAE00"},              // 한글
      {950, "\xA4\xA4\xA4\xE5", u"\u4E2D\u6587"},
      {874, "\xA1\xE0", u"\u0E01\u0E40"},
      {1250, "\x8A\xB9", u"\u0160\u0105"},
      {1251, "\xC6\xFF", u"\u0416\u044F"},
      {1253, "\xC1\xE1", u"\u0391\u03B1"},
      {1254, "\xD0\xFD", u"\u011E\u0131"},
      {1255, "\xE0", u"\u05D0"},
      {1256, "\xC7", u"\u0627"},
      {1257, "\xC0", u"\u0104"},
      {1258, "\xD2\xDE", u"\u0309\u0303"},  // combining marks stay separate
      {28591, "\x80\xE9", u"\u0080\u00E9"},
      {437, "\xB0\xE1", u"\u2591\u00DF"},   // found as an IBM table
      {850, "\x82", u"\u00E9"},
  };
  for (const auto& C : Cases) {
    EXPECT_EQ(CodePageToUnicode(C.Bytes, C.CodePage), C.Text) << C.CodePage;
    EXPECT_EQ(UnicodeToCodePage(C.Text, C.CodePage), C.Bytes) << C.CodePage;
  }
}

TEST(CodePage, BrokenInputNeverThrows) {
  // A lead byte at the end and bytes that are no character.
  std::u16string L = CodePageToUnicode("a\x82", 932);
  EXPECT_EQ(L.substr(0, 1), u"a");
  EXPECT_EQ(L.size(), 2u);
  L = CodePageToUnicode("\xFF\xFF\x81", 936);
  EXPECT_FALSE(L.empty());
  EXPECT_EQ(CodePageToUnicode("\xC3(", CP_UTF8), u"\uFFFD(");
}

TEST(CodePage, Utf16ByteOrders) {
  EXPECT_EQ(CodePageToUnicode(std::string("A\0\xAC\x20", 4), CP_UTF16LE), u"A\u20AC");
  EXPECT_EQ(CodePageToUnicode(std::string("\0A\x20\xAC", 4), CP_UTF16BE), u"A\u20AC");
  EXPECT_EQ(CodePageToUnicode(std::string("A\0B", 3), CP_UTF16LE), u"A\uFFFD");  // half unit
  EXPECT_EQ(UnicodeToCodePage(u"A\U0001F600", CP_UTF16LE), std::string("A\0\x3D\xD8\x00\xDE", 6));
  EXPECT_EQ(UnicodeToCodePage(u"A\u20AC", CP_UTF16BE), std::string("\0A\x20\xAC", 4));
  EXPECT_EQ(UnicodeToCodePage(u"\u00E9", CP_UTF8), "\xC3\xA9");
}

TEST(CodePage, UnknownPagesRaise) {
  EXPECT_TRUE(IsSupportedCodePage(1252));
  EXPECT_TRUE(IsSupportedCodePage(CP_UTF8));
  EXPECT_TRUE(IsSupportedCodePage(932));
  EXPECT_FALSE(IsSupportedCodePage(12345));
  EXPECT_FALSE(IsSupportedCodePage(-1));
  try {
    CodePageToUnicode("abc", 12345);
    FAIL();
  } catch (const EConvertError& E) {
    EXPECT_EQ(E.Message(), u"Code page 12345 is not supported");
  }
  EXPECT_THROW(UnicodeToCodePage(u"abc", 99999), EConvertError);
  // Many distinct unknown pages (as a hostile document could name) are
  // answered the same way every time.
  for (int k = 0; k < 200; ++k) EXPECT_FALSE(IsSupportedCodePage(70000 + k));
  EXPECT_EQ(UnicodeToAnsi(u"ok"), "ok");
}

TEST(CodePage, LongInputsGrowTheBuffer) {
  std::string LBytes(100000, '\x82');
  for (size_t i = 1; i < LBytes.size(); i += 2) LBytes[i] = '\xA0';
  std::u16string L = CodePageToUnicode(LBytes, 932);
  EXPECT_EQ(L, std::u16string(50000, u'\u3042'));
  EXPECT_EQ(UnicodeToCodePage(L, 932), LBytes);
}

}  // namespace
