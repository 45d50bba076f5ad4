// Number, character and string helpers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <random>
#include <vector>

#include "Platform/StringList.h"
#include "Platform/Strings.h"
#include "QEL/foundation/QELUtils.h"
#include "TestSupport.h"

namespace {

// ---- Numbers --------------------------------------------------------------------

TEST(QELUtilsNumbers, HexAndBinaryTexts)
{
  struct THex {
    const char16_t* S;
    int32_t Expected;
  };
  // Exactly two hex digits are accepted. Other lengths and other characters give 0, so the result
  // alone cannot tell bad input from "00".
  const THex hex[] = {{u"FF", 255}, {u"0a", 10}, {u"1f", 31}, {u"00", 0}, {u"A", 0},
                      {u"FFF", 0},  {u"G1", 0},  {u"", 0},    {u" 1", 0}, {u"$F", 0}};
  for (const THex& c : hex) EXPECT_EQ(HexStrToInt(c.S), c.Expected) << U8(c.S);

  struct TBin {
    std::u16string S;
    int32_t Expected;
  };
  // Thirty-two digits fill the whole integer including its sign bit, so all ones give -1 and a one
  // followed by 31 zeros gives the smallest value. One digit more, and the answer is 0.
  const TBin bin[] = {
      {u"101", 5},
      {u"1x1", 5},  // anything but '1' is a clear bit
      {std::u16string(32, u'1'), -1},
      {u"1" + std::u16string(31, u'0'), INT32_MIN},
      {std::u16string(33, u'1'), 0},
      {u"", 0},
  };
  for (const TBin& c : bin) EXPECT_EQ(BinStrToInt(c.S), c.Expected) << U8(c.S);

  EXPECT_EQ(IntToBinStr(5, 4), u"0101");
  EXPECT_EQ(IntToBinStr(5, 0), u"00000101");   // out of range: 8 digits
  EXPECT_EQ(IntToBinStr(5, 33), u"00000101");
  // 259 is 100000011 in binary; at eight digits the top one is cut off without an error.
  EXPECT_EQ(IntToBinStr(259, 8), u"00000011");  // only the low bits
  EXPECT_EQ(IntToBinStr(-1, 32), std::u16string(32, u'1'));
  // At 32 digits nothing is cut off, so negative values must survive the trip as well.
  for (const int32_t v : {0, 1, 77, 0x7FFFFFFF, -2, INT32_MIN}) EXPECT_EQ(BinStrToInt(IntToBinStr(v, 32)), v);
}

TEST(QELUtilsNumbers, RomanNumerals)
{
  struct TCase {
    int32_t N;
    const char16_t* Expected;
  };
  // There is no symbol above M, so 4000 simply repeats it. Zero and negative numbers give empty
  // text, including INT32_MIN, which cannot be negated in 32 bits.
  const TCase cases[] = {{1994, u"MCMXCIV"}, {4, u"IV"},   {9, u"IX"},       {14, u"XIV"},   {40, u"XL"},
                         {90, u"XC"},        {400, u"CD"}, {3999, u"MMMCMXCIX"}, {4000, u"MMMM"}, {1, u"I"},
                         {0, u""},           {-5, u""},    {INT32_MIN, u""}};
  for (const TCase& c : cases) EXPECT_EQ(IntToRoman(c.N), c.Expected) << c.N;
}

TEST(QELUtilsNumbers, XmlStrToFloatDefIgnoresTheLocale)
{
  EXPECT_DOUBLE_EQ(XmlStrToFloatDef(u"1.5", -1), 1.5);
  EXPECT_DOUBLE_EQ(XmlStrToFloatDef(u"-2.5e3", -1), -2500);
  // A comma is not accepted as the decimal sign, and the text is not read up to it either: the
  // default comes back, not 1.
  EXPECT_DOUBLE_EQ(XmlStrToFloatDef(u"1,5", -1), -1);
  EXPECT_DOUBLE_EQ(XmlStrToFloatDef(u"", 7), 7);
  EXPECT_DOUBLE_EQ(XmlStrToFloatDef(u"abc", 7), 7);
}

TEST(QELUtilsNumbers, RoundToDecimalRoundsHalfAwayFromZero)
{
  // 2.345 has no exact binary form, hence the tolerance. 2.5 and 0.125 are exact, so they are true
  // ties; rounding to even would give 2 and 0.12 for them.
  EXPECT_NEAR(RoundToDecimal(2.345, 2), 2.35, 1e-12);
  EXPECT_DOUBLE_EQ(RoundToDecimal(-2.5, 0), -3);
  EXPECT_DOUBLE_EQ(RoundToDecimal(2.5, 0), 3);
  EXPECT_DOUBLE_EQ(RoundToDecimal(0.125, 2), 0.13);
  EXPECT_DOUBLE_EQ(RoundToDecimal(-0.125, 2), -0.13);
  // Negative digits round to the left of the decimal point, here to whole hundreds.
  EXPECT_DOUBLE_EQ(RoundToDecimal(1234.0, -2), 1200);
}

TEST(QELUtilsNumbers, SortDoubleArray)
{
  std::mt19937 gen(42);
  std::uniform_int_distribution<int> d(-50, 50);  // many duplicates
  for (const size_t n : {0u, 1u, 2u, 3u, 17u, 1000u}) {
    TDynDoubleArray a(n);
    // Quarters are exact in binary, so the arrays can be compared without a tolerance. The sizes
    // include the empty and the single-element array, and each one is also sorted when already in
    // order and when reversed.
    for (double& x : a) x = d(gen) / 4.0;
    TDynDoubleArray expected = a;
    std::sort(expected.begin(), expected.end());
    SortDoubleArray(a);
    EXPECT_EQ(a, expected) << n;
    SortDoubleArray(a);  // already sorted
    EXPECT_EQ(a, expected) << n;
    std::reverse(a.begin(), a.end());
    SortDoubleArray(a);
    EXPECT_EQ(a, expected) << n;
  }
  // NaNs have no order; the sort must still end and keep every value.
  const double nan = std::numeric_limits<double>::quiet_NaN();
  TDynDoubleArray withNan = {3, nan, 1, nan, 2, nan, 0};
  SortDoubleArray(withNan);
  ASSERT_EQ(withNan.size(), 7u);
  // NaN is not equal even to itself, so the vectors cannot be compared directly; the NaNs are
  // counted instead.
  EXPECT_EQ(std::count_if(withNan.begin(), withNan.end(), [](double x) { return std::isnan(x); }), 3);
}

TEST(QELUtilsNumbers, CurrencyFollowsTheGivenSettings)
{
  double v = 0;
  EXPECT_TRUE(TryCurrencyStrToFloat(u"$12.50", v));
  EXPECT_DOUBLE_EQ(v, 12.5);
  EXPECT_TRUE(TryCurrencyStrToFloat(u" $ 3 ", v));
  EXPECT_DOUBLE_EQ(v, 3);
  // The currency symbol is required and has to stand where the settings put it, so a plain number
  // and a trailing $ are both refused.
  EXPECT_FALSE(TryCurrencyStrToFloat(u"12.50", v));
  EXPECT_FALSE(TryCurrencyStrToFloat(u"12.50$", v));
  EXPECT_FALSE(TryCurrencyStrToFloat(u"$", v));

  TFormatSettings euro;
  euro.CurrencyString = u"\u20AC";
  euro.CurrencyFormat = 3;  // "1 €"
  euro.DecimalSeparator = u',';
  EXPECT_TRUE(TryCurrencyStrToFloat(u"12,50 \u20AC", v, euro));
  EXPECT_DOUBLE_EQ(v, 12.5);
  EXPECT_FALSE(TryCurrencyStrToFloat(u"12,50", v, euro));
  EXPECT_FALSE(TryCurrencyStrToFloat(u"\u20AC12,50", v, euro));
  // The decimal sign comes from the same settings as the symbol, so a point is refused once the
  // comma is set.
  EXPECT_FALSE(TryCurrencyStrToFloat(u"12.50 \u20AC", v, euro));
}

TEST(QELUtilsNumbers, ChoicesAndHash)
{
  EXPECT_TRUE(StrIsNumeric(u"0123"));
  EXPECT_TRUE(StrIsNumeric(u""));
  EXPECT_FALSE(StrIsNumeric(u"-1"));
  EXPECT_FALSE(StrIsNumeric(u"1.0"));

  // The two functions differ in argument order and in their answer for no match. Choose gives 0,
  // the same as for the first entry, while ChoiceIC gives -1.
  EXPECT_EQ(Choose(u"b", {u"a", u"b", u"c"}), 1);
  EXPECT_EQ(Choose(u"B", {u"a", u"b", u"c"}), 0);  // case counts; no match gives 0
  EXPECT_EQ(ChoiceIC({u"Alpha", u"Beta"}, u"BETA"), 1);
  EXPECT_EQ(ChoiceIC({u"Alpha", u"Beta"}, u"Gamma"), -1);

  // The hash adds up the character codes: 97 + 98 = 195.
  EXPECT_EQ(QELHash(u"ab"), 195u);
  EXPECT_EQ(QELHash(u""), 0u);
  // 70000 x 0xFFFF overflows 32 bits and wraps.
  EXPECT_EQ(QELHash(std::u16string(70000, u'\uFFFF')), uint32_t(70000ull * 0xFFFF));
}

TEST(QELUtilsNumbers, RangesAndSwaps)
{
  // The arguments are low, high and value, and Within takes them in the same order with both
  // bounds included.
  EXPECT_EQ(Fork(0, 10, -3), 0);
  EXPECT_EQ(Fork(0, 10, 13), 10);
  EXPECT_EQ(Fork(0, 10, 5), 5);
  EXPECT_DOUBLE_EQ(Fork(0.5, 1.5, 2.0), 1.5);
  EXPECT_TRUE(Within(1, 3, 3));
  EXPECT_FALSE(Within(1.0, 3.0, 3.5));
  int32_t a = 5, b = 2;
  Normalize(a, b);
  EXPECT_EQ(a, 2);
  EXPECT_EQ(b, 5);
  // The pair is already in order, so a second call must not swap it back.
  Normalize(a, b);
  EXPECT_EQ(a, 2);
  double x = 1, y = 2;
  Swap(x, y);
  EXPECT_DOUBLE_EQ(x, 2);
}

// ---- Characters -----------------------------------------------------------------

TEST(QELUtilsChars, CharacterType)
{
  struct TCase {
    char16_t C;
    TQELCharType Expected;
  };
  // Carriage return ends a paragraph while line feed is mere whitespace. The no-break space 0xA0
  // and the wide space 0x3000 count as punctuation, so code that looks for whitespace passes over
  // them.
  const TCase cases[] = {
      {0x08, actGraphic},       {0x0D, actEndOfPara},     {u'-', actBreak},        {0x09, actWhitespace},
      {0x0A, actWhitespace},    {u' ', actWhitespace},    {u',', actPunctuation},  {0xA0, actPunctuation},
      {0x3000, actPunctuation}, {0x00BF, actPunctuation}, {u'a', actAny},          {u'7', actAny},
      {0x4E00, actAny},         {0xD800, actAny},
  };
  for (const TCase& c : cases) EXPECT_EQ(CharacterType(c.C), c.Expected) << int(c.C);
}

TEST(QELUtilsChars, Predicates)
{
  struct TCase {
    char16_t C;
    bool Space, Whitespace, WhitespaceOrHardLB, Printable, AlphaNum;
  };
  // The predicates overlap without being the same: 0x08 is whitespace but not a space, and 0x0B
  // passes only the test that includes hard line breaks. The accented letter 0xE9 is printable but
  // not alphanumeric.
  const TCase cases[] = {
      {u' ', true, true, true, true, false},    {0x08, false, true, true, false, false},
      {0x0B, false, false, true, false, false}, {0x0D, false, false, false, false, false},
      {0xA0, false, false, false, true, false}, {0x120, false, false, false, true, false},
      {u'Z', false, false, false, true, true},  {u'0', false, false, false, true, true},
      {0xE9, false, false, false, true, false},
  };
  for (const TCase& c : cases) {
    EXPECT_EQ(CharIsSpace(c.C), c.Space) << int(c.C);
    EXPECT_EQ(CharIsWhitespace(c.C), c.Whitespace) << int(c.C);
    EXPECT_EQ(CharIsWhitespaceOrHardLB(c.C), c.WhitespaceOrHardLB) << int(c.C);
    EXPECT_EQ(CharIsPrintable(c.C), c.Printable) << int(c.C);
    EXPECT_EQ(CharIsAlphaNum(c.C), c.AlphaNum) << int(c.C);
  }
  EXPECT_TRUE(CharIsBreakingChar(u'-'));
  EXPECT_FALSE(CharIsBreakingChar(0x2010));
}

// ---- Searching and splitting ------------------------------------------------------

TEST(QELUtilsStrings, CharSearches)
{
  // Positions count from 1 and -1 means not found, so a result has to be reduced by one before it
  // indexes a C++ string.
  EXPECT_EQ(CPos(u',', u""), -1);
  EXPECT_EQ(CPos(u',', u"a,b,"), 2);
  EXPECT_EQ(CPos(',', std::string_view("a,b")), 2);
  EXPECT_EQ(RCPos(u',', u"a,b,"), 4);
  EXPECT_EQ(RCPos(u';', u"a,b,"), -1);
  // The start position is itself searched: from 2 the comma at 2 is found, from 3 the next one at
  // 4.
  EXPECT_EQ(CPos(3, u',', u"a,b,"), 4);
  EXPECT_EQ(CPos(2, u',', u"a,b,"), 2);
  EXPECT_EQ(CPos(5, u',', u"a,b,"), -1);  // beyond the end
  char16_t found = 0;
  // The earliest match in the text wins, not the first character of the set: the semicolon at 3
  // comes before the comma at 5.
  EXPECT_EQ(CPos(u",;", u"ab;c,", found), 3);
  EXPECT_EQ(found, u';');
  EXPECT_EQ(CPos(u",;", u"abc", found), -1);
  EXPECT_EQ(CountChars(u'a', u"banana"), 3);
  EXPECT_EQ(WhitespacePos(u" "), -1);  // the last character is not examined
  EXPECT_EQ(WhitespacePos(u"ab\tc"), 3);
  EXPECT_EQ(WhitespacePos(u"abc "), -1);
}

TEST(QELUtilsStrings, CPosExclQuoted)
{
  struct TCase {
    const char16_t* S;
    char16_t C;
    int32_t Expected;
  };
  // Quoted stretches are skipped, so in the first text the blank at 3 is passed over and the one
  // at 6 is found.
  const TCase cases[] = {
      {u"\"a b\" c", u' ', 6}, {u"'a b' c", u' ', 6},
      {u"\"a' b\" c", u' ', 4},  // either quote closes what the other opened
      {u"a\"b", u'"', 2},        // a quote matches even though it opens
      {u"\"abc", u'b', -1},      // never closed
      {u"abc", u'b', 2},         {u"", u' ', -1},
  };
  for (const TCase& c : cases) EXPECT_EQ(CPosExclQuoted(c.C, c.S), c.Expected) << U8(c.S);
}

TEST(QELUtilsStrings, SplitAtChar)
{
  std::u16string s = u"a,b";
  EXPECT_EQ(SplitAtChar(u',', s), u"a");
  EXPECT_EQ(s, u"b");
  // Without a separator the whole text is returned and the source becomes empty. That lets a loop
  // run until the source is empty and still get the last piece.
  EXPECT_EQ(SplitAtChar(u',', s), u"b");
  EXPECT_EQ(s, u"");
  s = u",x";
  // A separator at the front gives an empty piece, so an empty result alone does not mean that the
  // text is used up.
  EXPECT_EQ(SplitAtChar(u',', s), u"");
  EXPECT_EQ(s, u"x");

  std::string n = "key=value";
  EXPECT_EQ(SplitAtChar('=', n), "key");
  EXPECT_EQ(n, "value");

  char16_t found = 0;
  s = u"a;b,c";
  EXPECT_EQ(SplitAtChar(u",;", s, found), u"a");
  EXPECT_EQ(found, u';');
  EXPECT_EQ(s, u"b,c");

  s = u"\"a b\" c d";
  EXPECT_EQ(SplitAtCharExclQuoted(u' ', s), u"\"a b\"");
  EXPECT_EQ(s, u"c d");

  s = u"f(x)y";
  // What stands before the opening character is dropped, here the f. If the two characters do not
  // form a pair in the right order, the whole text is returned and the source is emptied.
  EXPECT_EQ(SplitAtChars(u'(', u')', s), u"x");
  EXPECT_EQ(s, u"y");
  s = u")x(";  // the closing character comes first
  EXPECT_EQ(SplitAtChars(u'(', u')', s), u")x(");
  EXPECT_EQ(s, u"");
  s = u"(x";
  EXPECT_EQ(SplitAtChars(u'(', u')', s), u"(x");
  EXPECT_EQ(s, u"");
}

TEST(QELUtilsStrings, StripQuotesAndPrefixes)
{
  struct TCase {
    const char16_t* S;
    const char16_t* Expected;
  };
  // Both ends must carry the same quote, and only one layer comes off. A single quote character is
  // not a pair and stays.
  const TCase cases[] = {{u"\"a\"", u"a"},   {u"'a'", u"a"}, {u"\"a'", u"\"a'"}, {u"\"", u"\""},
                         {u"\"\"", u""},     {u"''x''", u"'x'"}, {u"a", u"a"}};
  for (const TCase& c : cases) {
    std::u16string s = c.S;
    StripQuotes(s);
    EXPECT_EQ(s, c.Expected) << U8(c.S);
  }
  // The first argument is the beginning to look for, the second the text to search. An empty
  // beginning matches.
  EXPECT_TRUE(LeftText(u"ab", u"abc"));
  EXPECT_FALSE(LeftText(u"AB", u"abc"));
  EXPECT_TRUE(LeftTextIC(u"AB", u"abc"));
  EXPECT_FALSE(LeftTextIC(u"abcd", u"abc"));
  EXPECT_TRUE(LeftText(u"", u"x"));
}

TEST(QELUtilsStrings, Transformations)
{
  std::u16string s = u"a.b.c";
  ReplaceChar(s, u'.', u'/');
  EXPECT_EQ(s, u"a/b/c");
  // Only a to z are changed; the byte 0xE4 passes through as it is.
  EXPECT_EQ(AsciiUppercase("a\xE4z1"), "A\xE4Z1");
  // Each word gets a capital and the rest of it becomes lower case, while the double blank is
  // kept.
  EXPECT_EQ(TitleCase(u"hello wORLD  x"), u"Hello World  X");
  EXPECT_EQ(TitleCase(u"\u00E9lan vital"), u"\u00C9lan Vital");
  EXPECT_EQ(TitleCase(u""), u"");
  EXPECT_EQ(MakeIndent(3), u"      ");
  EXPECT_EQ(MakeIndent(0), u"");
  EXPECT_EQ(MakeIndent(-1), u"");
  // The bell, form feed, carriage return and the other control characters in this text are
  // removed, but the tab and the vertical tab 0x0B stay.
  EXPECT_EQ(ValidateText(u"a\u0007b\u000Cc\rd\u000Ee\u0013f\u0014g\u0015h\ti\u000Bj"), u"abcdefgh\ti\u000Bj");
  s = u"\u201Cq\u201D";
  FixupSmartQuotes(s);
  EXPECT_EQ(s, u"\u201Cq\"");
}

TEST(QELUtilsStrings, ParaBreakPos)
{
  struct TCase {
    int32_t Pos;
    const char16_t* S;
    int32_t Expected, Count;
  };
  // The result is the position of the break, and the count says how many characters it takes up, 2
  // for CR and LF in either order. A start on the LF of a pair gives a position before the start:
  // from 3 the answer is 2 with count 2, and their sum, 4, is still the right place to go on.
  const TCase cases[] = {
      {1, u"a\n\rb", 2, 2},  {1, u"a\r\nb", 2, 2}, {1, u"a\rb", 2, 1},   {1, u"a\nb", 2, 1},
      {3, u"a\rb\rc", 4, 1}, {3, u"a\nb\nc", 4, 1},  // LF is looked for from APos too
      {3, u"a\r\nb", 2, 2},                          // on the pair's LF: back to its CR
      {1, u"ab", -1, 1},     {5, u"a\r\nb", -1, 1}, {1, u"", -1, 1},
  };
  for (const TCase& c : cases) {
    // A value the function does not return, so the check shows that the count is set even when no
    // break is found.
    int32_t count = -7;
    EXPECT_EQ(ParaBreakPos(c.Pos, c.S, count), c.Expected) << U8(c.S) << " from " << c.Pos;
    EXPECT_EQ(count, c.Count) << U8(c.S) << " from " << c.Pos;
  }
}

std::vector<std::u16string> SplitParas(const std::u16string& AText)
{
  std::vector<std::u16string> paras;
  int32_t pos = 1;
  // Each step must move forward; the guard turns a regression into a failure, not a hang.
  for (size_t guard = 0; guard <= AText.size(); ++guard) {
    int32_t count = 0;
    const int32_t brk = ParaBreakPos(pos, AText, count);
    // Covers both the -1 for no break and a break behind the start. Only -1 is expected here, and
    // what remains is then the last paragraph.
    if (brk < pos) {
      EXPECT_EQ(brk, -1) << "break behind the start position " << pos;
      paras.push_back(AText.substr(size_t(pos - 1)));
      break;
    }
    paras.push_back(AText.substr(size_t(pos - 1), size_t(brk - pos)));
    // Steps over the whole break. In "a\\r\\nb" it is at 2 with count 2, so the next paragraph
    // starts at 4; stepping by one would add an empty paragraph.
    pos = brk + count;
  }
  return paras;
}

TEST(QELUtilsStrings, ParaBreakPosStepsThroughATextBreakByBreak)
{
  using TParas = std::vector<std::u16string>;
  EXPECT_EQ(SplitParas(u"one\ntwo\nthree"), (TParas{u"one", u"two", u"three"}));
  // Mixes three kinds of break in one text, each of which must be consumed whole for no empty
  // entries to appear.
  EXPECT_EQ(SplitParas(u"a\r\nb\rc\n\rd"), (TParas{u"a", u"b", u"c", u"d"}));
  // CR breaks come first: LF alone breaks only where no CR follows.
  EXPECT_EQ(SplitParas(u"a\nb\rc"), (TParas{u"a\nb", u"c"}));
}

TEST(QELUtilsStrings, PathsAndNames)
{
  EXPECT_EQ(FixupPath(u"a/b/c"), u"a\\b\\c");
  // Adds a closing slash only where none is present. An empty path turns into the root, so callers
  // that mean the current folder cannot pass it empty.
  EXPECT_EQ(VerifyPath(u"/tmp"), u"/tmp/");
  EXPECT_EQ(VerifyPath(u"/tmp/"), u"/tmp/");
  EXPECT_EQ(VerifyPath(u""), u"/");
  // The query part goes first and then everything up to the last slash.
  EXPECT_EQ(UnixExtractFilename(u"http://x.org/dir/file.png?x=1"), u"file.png");
  EXPECT_EQ(UnixExtractFilename(u"file.txt"), u"file.txt");
  EXPECT_EQ(UnixExtractFilename(u"/dir/?q"), u"?q");  // a '?' at position 1 stays
  EXPECT_EQ(UnixExtractFilename(u"dir/"), u"");
}

TEST(QELUtilsStrings, Utf8ByteStrings)
{
  // Each UTF-8 byte takes one 16-bit character of the result, so these three characters become 1 +
  // 2 + 3 = 6.
  EXPECT_EQ(QELUTF8Encode(u"A\u00E9\u20AC"), (std::u16string{u'A', 0xC3, 0xA9, 0xE2, 0x82, 0xAC}));
  for (const std::u16string s : {u"", u"plain", u"\u00E9\u20AC", u"\U0001F600 smile"})
    EXPECT_EQ(QELUTF8Decode(QELUTF8Encode(s)), s);
  EXPECT_EQ(QELUTF8Decode(std::u16string{0x0100}), u"\uFFFD");  // not a byte
  // An invalid byte costs only itself: one replacement character appears and its neighbours
  // survive.
  EXPECT_EQ(QELUTF8Decode(std::u16string{u'a', 0xFF, u'b'}), u"a\uFFFDb");
}

TEST(QELUtilsStrings, FixupFixedWidthText)
{
  TStringList src, dest;
  for (const char16_t* line : {u"This is  a", u"wrapped   line", u"", u" second", u"para", u"", u"", u"tail"})
    src.Add(line);
  // Lines are joined with a single blank until an empty line ends the paragraph, and runs of
  // blanks shrink to one. The blank at the start of " second" is kept.
  FixupFixedWidthText(src, dest);
  ASSERT_EQ(dest.Count(), 3);
  EXPECT_EQ(dest[0], u"This is a wrapped line");
  EXPECT_EQ(dest[1], u" second para");
  EXPECT_EQ(dest[2], u"");  // two empty lines in a row end an empty paragraph
}

TEST(QELUtilsStrings, SearchFiles)
{
  namespace fs = std::filesystem;
  const fs::path dir = qeltest::TempDir();
  fs::create_directories(dir / "sub");
  // One matching file lies in the subfolder, which separates the flat search from the deep one.
  for (const char* f : {"a.txt", "b.doc", "sub/c.txt"}) std::ofstream(dir / f) << "x";
  const std::u16string folder = U16(dir.string());

  TStringList flat, deep, none;
  EXPECT_TRUE(SearchFiles(u"*.txt", folder, flat, false));
  ASSERT_EQ(flat.Count(), 1);
  EXPECT_EQ(flat[0], folder + u"/a.txt");
  // The folder is given with a closing slash this time, and the paths found must still contain
  // just one.
  EXPECT_TRUE(SearchFiles(u"*.txt", folder + u"/", deep, true));
  ASSERT_EQ(deep.Count(), 2);
  // Looked up by name, so the test does not depend on the order in which the folders are visited.
  EXPECT_NE(deep.IndexOf(folder + u"/sub/c.txt"), -1);
  EXPECT_FALSE(SearchFiles(u"*.txt", folder + u"/missing", none, true));
  EXPECT_FALSE(SearchFiles(u"*.pdf", folder, none, true));
  // The answer is about the list, which may hold entries already.
  EXPECT_TRUE(SearchFiles(u"*.pdf", folder, flat, true));
}

TEST(QELUtilsStrings, ExtractTaggedTextCutsOutOneElement)
{
  std::u16string text = u"x<b class=y>bold</b>z";
  std::u16string tag, attrs, content;
  int32_t index = 0;
  // The last argument decides about the content: false removes only the two tags and leaves "bold"
  // in the text, true removes the content as well. The index is the position of the opening tag
  // counted from 1, so 2 after the x.
  ASSERT_TRUE(ExtractTaggedText(text, u"<", u">", tag, attrs, content, index, false));
  EXPECT_EQ(tag, u"b");
  EXPECT_EQ(attrs, u"class=y");
  EXPECT_EQ(content, u"bold");
  EXPECT_EQ(index, 2);
  EXPECT_EQ(text, u"xboldz");

  text = u"x<i>it</i>z";
  ASSERT_TRUE(ExtractTaggedText(text, u"<", u">", tag, attrs, content, index, true));
  EXPECT_EQ(text, u"xz");
  EXPECT_EQ(content, u"it");

  text = u"<br>rest";  // no closing tag: no content, the opening tag is cut
  ASSERT_TRUE(ExtractTaggedText(text, u"<", u">", tag, attrs, content, index, true));
  EXPECT_EQ(tag, u"br");
  EXPECT_EQ(content, u"");
  EXPECT_EQ(text, u"rest");

  text = u"a>b<c";  // the close comes first
  EXPECT_FALSE(ExtractTaggedText(text, u"<", u">", tag, attrs, content, index, false));
  EXPECT_EQ(text, u"a>b<c");
  // The tag still held "br" from the call before, so a failed search has to clear it while leaving
  // the text as it was.
  EXPECT_EQ(tag, u"");
}

TEST(QELUtilsStrings, ExtractTaggedTextConsumesFromTheFront)
{
  std::u16string text = u"before<b>bold</b>after<i>x</i>";
  std::u16string before, tag, attrs, content;
  // This form eats the text from the front: what precedes the tag goes to before, and only what
  // follows the closing tag remains. Repeated calls therefore walk through all elements and answer
  // false once the text is empty.
  ASSERT_TRUE(ExtractTaggedText(text, before, u"<", u">", tag, attrs, content));
  EXPECT_EQ(before, u"before");
  EXPECT_EQ(tag, u"b");
  EXPECT_EQ(content, u"bold");
  EXPECT_EQ(text, u"after<i>x</i>");
  ASSERT_TRUE(ExtractTaggedText(text, before, u"<", u">", tag, attrs, content));
  EXPECT_EQ(before, u"after");
  EXPECT_EQ(content, u"x");
  EXPECT_EQ(text, u"");
  EXPECT_FALSE(ExtractTaggedText(text, before, u"<", u">", tag, attrs, content));

  text = u"<b></b>tail";  // empty content, closing tag present
  // The closing tag must be consumed even though there is nothing between the tags; otherwise it
  // would be left in front of "tail".
  ASSERT_TRUE(ExtractTaggedText(text, before, u"<", u">", tag, attrs, content));
  EXPECT_EQ(text, u"tail");

  text = u"<p>unclosed";
  // Without a closing tag the whole remaining text is consumed, so a loop over such input still
  // comes to an end.
  ASSERT_TRUE(ExtractTaggedText(text, before, u"<", u">", tag, attrs, content));
  EXPECT_EQ(tag, u"p");
  EXPECT_EQ(text, u"");

  text = u"no tags";
  // Text without tags still counts as a result: it is handed over in before and the source is
  // emptied. A calling loop thus receives the text after the last element too.
  ASSERT_TRUE(ExtractTaggedText(text, before, u"<", u">", tag, attrs, content));
  EXPECT_EQ(before, u"no tags");
  EXPECT_EQ(text, u"");
}

}  // namespace
