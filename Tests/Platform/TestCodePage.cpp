// Code-page conversion: Windows tables, substitution, unknown pages.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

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

// The Mac pages: those ICU holds, the double-byte ones as the Windows
// pages of the same sets, and the rest from their own tables.
TEST(CodePage, MacCodePages) {
  struct Case {
    int CodePage;
    const char* Bytes;
    const char16_t* Text;
  } Cases[] = {
      {10000, "\x8E\xA5", u"\u00E9\u2022"},
      {10001, "\x83\x56\x83\x93\x83\x5A\x83\x54\x81\x5B\x83\x6F\x81\x5B",
       u"\u30B7\u30F3\u30BB\u30B5\u30FC\u30D0\u30FC"},  // シンセサーバー
      {10002, "\xA4\xA4\xA4\xE5", u"\u4E2D\u6587"},
      {10003, "\xC7\xD1\xB1\xDB", u"\uD55C\uAE00"},
      {10004, "\xC7\xE4", u"\u0627\u0644"},
      {10005, "\xE0\xF9", u"\u05D0\u05E9"},
      {10006, "\xBF", u"\u03A9"},
      {10007, "\x80\xDF", u"\u0410\u044F"},
      {10008, "\xD6\xD0\xCE\xC4", u"\u4E2D\u6587"},
      {10010, "\xAE\xAF", u"\u0102\u0218"},
      {10017, "\x80\xDF", u"\u0410\u044F"},
      {10021, "\xA1\xE0", u"\u0E01\u0E40"},
      {10029, "\x81", u"\u0100"},
      {10079, "\xA0\xDC", u"\u00DD\u00D0"},
      {10081, "\xDA", u"\u011E"},
      {10082, "\xA9\xE6", u"\u0160\u0107"},
  };
  for (const auto& C : Cases) {
    ASSERT_TRUE(IsSupportedCodePage(C.CodePage)) << C.CodePage;
    EXPECT_EQ(CodePageToUnicode(C.Bytes, C.CodePage), C.Text) << C.CodePage;
    EXPECT_EQ(UnicodeToCodePage(C.Text, C.CodePage), C.Bytes) << C.CodePage;
  }
  // A character a Mac table lacks is "?" going out.
  EXPECT_EQ(UnicodeToCodePage(u"a\u4E2D", 10082), "a?");
}

// Font character sets (LOGFONT, RTF \fcharset) as code pages.
TEST(CodePage, CharSetsNameTheirCodePages) {
  const std::pair<int, int> Cases[] = {
      {0, 1252},    {1, 0},       {2, 0},       {77, 10000},  {78, 10001}, {79, 10003}, {80, 10008},
      {81, 10002},  {83, 10005},  {84, 10004},  {85, 10006},  {86, 10081}, {87, 10021}, {88, 10029},
      {89, 10007},  {128, 932},   {129, 949},   {134, 936},   {136, 950},  {161, 1253}, {162, 1254},
      {163, 1258},  {177, 1255},  {178, 1256},  {186, 1257},  {204, 1251}, {222, 874},  {238, 1250},
      {255, 437},   {3, 0},       {300, 0},     {-1, 0},
  };
  for (const auto& [LCharSet, LCodePage] : Cases) {
    EXPECT_EQ(CharSetCodePage(LCharSet), LCodePage) << LCharSet;
    if (LCodePage != 0) EXPECT_TRUE(IsSupportedCodePage(LCodePage)) << LCodePage;
  }
}

// Where each character starts among the bytes, for text whose advances are
// given per byte.
TEST(CodePage, OffsetsOfCharacters) {
  struct Case {
    int CodePage;
    const char* Bytes;
    std::vector<uint32_t> Offsets;
  } Cases[] = {
      {936, "a\xD6\xD0" "b\xCE\xC4", {0, 1, 3, 4}},
      {932, "\x83\x56x", {0, 2}},
      {1252, "ab\xE9", {0, 1, 2}},
      {10005, "\xE0z", {0, 1}},
      {CP_UTF8, "a\xC3\xA9\xF0\x9F\x98\x80", {0, 1, 3, 3}},
  };
  for (const auto& C : Cases) {
    std::vector<uint32_t> LOffsets;
    const std::u16string LText = CodePageToUnicode(C.Bytes, C.CodePage, &LOffsets);
    EXPECT_EQ(LText, CodePageToUnicode(C.Bytes, C.CodePage)) << C.CodePage;
    EXPECT_EQ(LOffsets, C.Offsets) << C.CodePage;
  }
}

// Symbol fonts show their own pictures at their codes, plain or in the
// private area; other faces show what the code is.
TEST(CodePage, SymbolFontCharacters) {
  struct Case {
    const char16_t* Face;
    char16_t Code;
    char16_t Shown;
  } Cases[] = {
      {u"Symbol", 0xE5, 0x2211}, {u"symbol", 0xF053, 0x03A3}, {u"Symbol", 0x61, 0x03B1},
      {u"Wingdings", 0xFC, 0x2714}, {u"Wingdings", 0x41, 0x270C}, {u"Arial", 0xE5, 0},
      {u"Symbol", 0x80, 0}, {u"Symbol", 0x4E2D, 0},
  };
  for (const auto& C : Cases) EXPECT_EQ(SymbolFontChar(C.Face, C.Code), C.Shown) << int(C.Code);
  std::u16string LText = u"S\u00E5";
  EXPECT_TRUE(SymbolFontText(u"Symbol", LText));
  EXPECT_EQ(LText, u"\u03A3\u2211");
  LText = u"S";
  EXPECT_FALSE(SymbolFontText(u"Times New Roman", LText));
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
