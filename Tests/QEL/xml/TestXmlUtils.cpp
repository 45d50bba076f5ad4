// Value conversions, string helpers, hashes, Base64, the reporter and the
// code-page conversion of the XML layer.
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>

#include "Platform/DateTime.h"
#include "QEL/xml/xpgQELPUtils.h"
#include "QEL/xml/xpgQELPXML.h"
#include "XmlTestSupport.h"
#include "OracleSupport.h"

using namespace xmltest;

namespace {

// Runs AFunc with the C library's numeric locale switched to one that uses
// a decimal comma, when the system has one; restores the locale after.
// False when no such locale is installed.
template <typename F>
bool WithDecimalCommaLocale(F&& AFunc) {
  // The pointer from setlocale may be overwritten by the next setlocale call, so the name is
  // copied into a string before the loop changes anything.
  const std::string saved = std::setlocale(LC_ALL, nullptr);
  for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "de_DE", "fr_FR.UTF-8", "nl_NL.UTF-8"}) {
    // A failed setlocale leaves the locale as it was. One that succeeds but still uses a point is
    // passed over, because running under it would prove nothing about commas.
    if (std::setlocale(LC_ALL, name) && std::localeconv()->decimal_point[0] == ',') {
      AFunc();
      std::setlocale(LC_ALL, saved.c_str());
      return true;
    }
  }
  // Needed even though nothing ran: the loop may have switched to a locale whose decimal sign is
  // not a comma.
  std::setlocale(LC_ALL, saved.c_str());
  return false;
}

}  // namespace

// The whole table runs twice, first in the current C locale and then under a decimal comma. "1.5"
// must convert and "1,5" must fail both times, so a conversion that follows the C locale shows up
// in the second pass.
TEST(XmlUtils, TextToFloat) {
  struct TCase {
    std::u16string S;
    bool Ok;
    double V;
  };
  const TCase cases[] = {
      {u"1.5", true, 1.5},     {u" -2.5e3 ", true, -2500}, {u"+.5", true, 0.5},  {u"7.", true, 7},
      {u"1E-3", true, 0.001},  {u"1,5", false, 0},         {u"", false, 0},      {u"abc", false, 0},
      {u"inf", false, 0},      {u"NaN", false, 0},         {u"1e400", false, 0}, {u"0x10", false, 0},
      {u"--1", false, 0},      {u"+-1", false, 0},         {u"1.5x", false, 0},  {u"1 000", false, 0},
      {u"\u0661", false, 0},  // an Arabic-Indic digit is no XML number
  };
  auto check = [&] {
    for (const auto& c : cases) {
      // The value -99 appears nowhere in the table, so finding it afterwards shows that a failed
      // conversion leaves the caller's variable untouched.
      double v = -99;
      EXPECT_EQ(XmlTryStrToFloat(c.S, v), c.Ok) << U8(c.S);
      if (c.Ok) {
        EXPECT_DOUBLE_EQ(v, c.V) << U8(c.S);
      } else {
        EXPECT_EQ(v, -99) << U8(c.S);
      }
      // On text that does not convert, the plain form gives 0 and the Def form gives the caller's
      // default, here 7.
      EXPECT_DOUBLE_EQ(XmlStrToFloat(c.S), c.Ok ? c.V : 0) << U8(c.S);
      EXPECT_DOUBLE_EQ(XmlStrToFloatDef(c.S, 7), c.Ok ? c.V : 7) << U8(c.S);
      // The long double overload is checked only for accepting and refusing the same texts, not
      // for its value.
      long double lv = 0;
      EXPECT_EQ(XmlTryStrToFloat(c.S, lv), c.Ok) << U8(c.S);
    }
    EXPECT_EQ(XmlFloatToStr(1.5), u"1.5");
    EXPECT_EQ(XmlFloatToStr(1234.5, 2), u"1234.50");
  };
  check();
  // A machine without such a locale does not fail the test; the message tells that only the first
  // pass took place.
  if (!WithDecimalCommaLocale(check)) std::printf("(no decimal-comma locale installed: checked in C only)\n");
}

TEST(XmlUtils, TextToInteger) {
  struct TCase {
    std::u16string S;
    bool Ok;
    int32_t V;
  };
  // Blanks are accepted in front but not behind, unlike the float conversion, which takes " -2.5e3
  // ". Hex text may fill all 32 bits and is then read as a signed pattern, so $FFFFFFFF gives -1,
  // while decimal 2147483648 is one past INT32_MAX and fails.
  const TCase cases[] = {
      {u"12", true, 12},       {u"  -7", true, -7},       {u"-2147483648", true, INT32_MIN},
      {u"2147483647", true, INT32_MAX},                   {u"2147483648", false, 0},
      {u"$FF", true, 255},     {u"0x10", true, 16},       {u"$FFFFFFFF", true, -1},
      {u"12 ", false, 0},      {u"", false, 0},           {u"1.0", false, 0},
      {u"$", false, 0},        {u"99999999999999999999", false, 0},
  };
  for (const auto& c : cases) {
    // 5 serves both as the untouched marker and as the default below, so the two checks share one
    // expected value on failure.
    int32_t v = 5;
    EXPECT_EQ(XmlTryStrToInt(c.S, v), c.Ok) << U8(c.S);
    EXPECT_EQ(v, c.Ok ? c.V : 5) << U8(c.S);
    EXPECT_EQ(XmlStrToIntDef(c.S, 5), c.Ok ? c.V : 5) << U8(c.S);
  }
  // The unsigned overload has its own range: 4294967295 is 2^32 - 1 and fits, the next number does
  // not, and a minus sign is refused.
  uint32_t u = 0;
  EXPECT_TRUE(XmlTryStrToInt(u"4294967295", u));
  EXPECT_EQ(u, 4294967295u);
  EXPECT_FALSE(XmlTryStrToInt(u"4294967296", u));
  EXPECT_FALSE(XmlTryStrToInt(u"-1", u));
  // The leading # selects hex. Without it the digits are decimal: "255" gives 255, not 0x255,
  // which would be 597.
  EXPECT_EQ(XmlStrHexToIntDef(u"#FF0000", -1), 0xFF0000);
  EXPECT_EQ(XmlStrHexToIntDef(u"#ffffff", -1), 0xFFFFFF);
  EXPECT_EQ(XmlStrHexToIntDef(u"#zz", -1), -1);
  EXPECT_EQ(XmlStrHexToIntDef(u"255", -1), 255);
}

TEST(XmlUtils, Booleans) {
  struct TCase {
    std::u16string S;
    int Strict;  // XmlStrToBool: 1, 0, or -1 (raises)
    int Try;     // XmlTryStrToBool: 1, 0, or -1 (does not convert)
  };
  // The two conversions differ on the short forms: "T", "F", "1" and "0" satisfy XmlStrToBool but
  // not XmlTryStrToBool, which takes just the words. Neither trims blanks.
  const TCase cases[] = {
      {u"true", 1, 1}, {u"TRUE", 1, 1}, {u"T", 1, -1}, {u"1", 1, -1},      {u"false", 0, 0},
      {u"F", 0, -1},   {u"0", 0, -1},   {u"yes", -1, -1}, {u"", -1, -1}, {u" true", -1, -1},
  };
  for (const auto& c : cases) {
    if (c.Strict < 0) {
      EXPECT_EQ(ErrorOf([&] { XmlStrToBool(c.S); }), "Invalid boolean value \"" + U8(c.S) + "\"");
      // Both defaults are tried, so a function that returned a fixed value for bad text would fail
      // one of the two lines.
      EXPECT_TRUE(XmlStrToBoolDef(c.S, true));
      EXPECT_FALSE(XmlStrToBoolDef(c.S, false));
    } else {
      EXPECT_EQ(XmlStrToBool(c.S), c.Strict == 1) << U8(c.S);
    }
    bool v = false;
    EXPECT_EQ(XmlTryStrToBool(c.S, v), c.Try >= 0) << U8(c.S);
    if (c.Try >= 0) {
      EXPECT_EQ(v, c.Try == 1);
    }
  }
  // This takes text and gives back the words True or False, and a lower-case "t" counts as False.
  // XmlBoolToStr below writes the digits 1 and 0 instead.
  EXPECT_EQ(XmlStrToBoolToStr(u"1"), u"True");
  EXPECT_EQ(XmlStrToBoolToStr(u"TRUE"), u"True");
  EXPECT_EQ(XmlStrToBoolToStr(u"t"), u"False");
  EXPECT_EQ(XmlBoolToStr(true), u"1");
  EXPECT_EQ(XmlBoolToStr(false), u"0");
}

TEST(XmlUtils, DateTimes) {
  struct TCase {
    std::u16string S;
    bool Ok;
    int Y, Mo, D, H, Mi, Se, Ms;
  };
  // Fractions of a second round to whole milliseconds, so .1239 becomes 124. An offset is
  // subtracted to reach UTC: 09:05:30+02:00 is 07:05:30, and 00:30 on 1 March at +01:00 falls back
  // to 23:30 on 28 February.
  const TCase cases[] = {
      {u"2015-03-07T09:05:30Z", true, 2015, 3, 7, 9, 5, 30, 0},
      {u"2015-03-07", true, 2015, 3, 7, 0, 0, 0, 0},
      {u"2015-03-07T09:05:30.250Z", true, 2015, 3, 7, 9, 5, 30, 250},
      {u"2015-03-07T09:05:30.1239", true, 2015, 3, 7, 9, 5, 30, 124},
      {u"2015-03-07T09:05", true, 2015, 3, 7, 9, 5, 0, 0},
      {u"2015-03-07T09:05:30+02:00", true, 2015, 3, 7, 7, 5, 30, 0},   // to UTC
      {u"2015-03-07T23:30:00-01:00", true, 2015, 3, 8, 0, 30, 0, 0},   // over midnight
      {u"2015-03-01T00:30:00+01:00", true, 2015, 2, 28, 23, 30, 0, 0},
      {u"2016-02-29T12:00:00Z", true, 2016, 2, 29, 12, 0, 0, 0},
      {u"2015-13-07T09:05:30Z", false, 0, 0, 0, 0, 0, 0, 0},  // month 13
      {u"2015-02-29", false, 0, 0, 0, 0, 0, 0, 0},
      {u"2015-03-07T25:00:00Z", false, 0, 0, 0, 0, 0, 0, 0},
      {u"2015-03-07T09:05:30X", false, 0, 0, 0, 0, 0, 0, 0},
      {u"07.03.2015", false, 0, 0, 0, 0, 0, 0, 0},
      {u"", false, 0, 0, 0, 0, 0, 0, 0},
  };
  for (const auto& c : cases) {
    TDateTime v = -1;
    EXPECT_EQ(XmlTryStrToDateTime(c.S, v), c.Ok) << U8(c.S);
    if (!c.Ok) {
      EXPECT_EQ(v, -1) << U8(c.S);
      EXPECT_EQ(XmlStrToDateTime(c.S), 0) << U8(c.S);
      continue;
    }
    int y, mo, d, h, mi, se, ms;
    DecodeDate(v, y, mo, d);
    DecodeTime(v, h, mi, se, ms);
    // Comparing the seven parts as one vector makes a failure print the complete date and time,
    // not just the first part that differs.
    EXPECT_EQ(std::vector<int>({y, mo, d, h, mi, se, ms}), std::vector<int>({c.Y, c.Mo, c.D, c.H, c.Mi, c.Se, c.Ms}))
        << U8(c.S);
  }
  TDateTime d = 0, t = 0;
  EXPECT_TRUE(XmlTryStrToDate(u"2015-03-07", d));
  EXPECT_TRUE(XmlTryStrToTime(u"09:05:30", t));
  // Date and time parts add up: the separately read day and time of day must sum to the value read
  // from the combined text.
  EXPECT_DOUBLE_EQ(d + t, XmlStrToDateTime(u"2015-03-07T09:05:30"));
  EXPECT_EQ(ErrorOf([] { XmlStrToDate(u"2015-03-07"); }), "Not implemented: XmlStrToDate");
  EXPECT_EQ(ErrorOf([] { XmlStrToTime(u"09:05"); }), "Not implemented: XmlStrToTime");

  // Written without milliseconds; what is written reads back.
  const TDateTime v = XmlStrToDateTime(u"2015-03-07T09:05:30.250Z");
  EXPECT_EQ(XmlDateTimeToStr(v), u"2015-03-07T09:05:30Z");
  EXPECT_EQ(XmlDateTimeToStr(XmlStrToDateTime(XmlDateTimeToStr(v))), u"2015-03-07T09:05:30Z");
  EXPECT_EQ(XmlDateTimeToStr(EncodeDate(1, 1, 1)), u"0001-01-01T00:00:00Z");
}

TEST(XmlUtils, ValueToText) {
  struct TCase {
    double V;
    int Decimals;  // -1: general format
    std::u16string Expected;
  };
  // General format turns to an exponent below 0.0001 and beyond 15 integer digits. With fixed
  // decimals, 2.5 at 0 places gives 2, not 3, and a negative value that rounds to zero loses its
  // sign.
  const TCase cases[] = {
      {1.5, -1, u"1.5"},
      {0.1 + 0.2, -1, u"0.3"},  // 15 significant digits
      {100, -1, u"100"},
      {-0.5, -1, u"-0.5"},
      {0.0001, -1, u"0.0001"},
      {0.00001, -1, u"1E-5"},
      {1e20, -1, u"1E20"},
      {123456789012345678.0, -1, u"1.23456789012346E17"},
      {123456789012345.0, -1, u"123456789012345"},
      {0, -1, u"0"},
      {-0.0, -1, u"0"},
      {NAN, -1, u"NAN"},
      {-INFINITY, -1, u"-INF"},
      {1234567.891, 2, u"1234567.89"},  // no digit grouping
      {-0.001, 2, u"0.00"},
      {2.5, 0, u"2"},
      {1e20, 1, u"100000000000000000000.0"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(U8(c.Decimals < 0 ? XmlFloatToStr(c.V) : XmlFloatToStr(c.V, c.Decimals)), U8(c.Expected)) << c.V;
  // What is written reads back to the same double at 15 digits.
  for (double v : {1.0 / 3, 2.0 / 3 * 1e10, 6.02214076e23, 1e-300}) {
    double back = 0;
    ASSERT_TRUE(XmlTryStrToFloat(XmlFloatToStr(v), back));
    // The tolerance is relative because the values span hundreds of powers of ten. Rounding to 15
    // significant digits shifts a value by at most about 5e-15 of itself, which stays under 1e-14.
    EXPECT_NEAR(back, v, std::fabs(v) * 1e-14);
  }
  EXPECT_EQ(XmlIntToStr(-2147483648LL), u"-2147483648");
  // The width is a minimum, six digits by default. -16 needs eight digits as a 32-bit two's
  // complement and is not cut, and zero still yields one digit at width 0.
  EXPECT_EQ(XmlIntToHexStr(255), u"0000FF");
  EXPECT_EQ(XmlIntToHexStr(-16), u"FFFFFFF0");
  EXPECT_EQ(XmlIntToHexStr(255, 2), u"FF");
  EXPECT_EQ(XmlIntToHexStr(0, 0), u"0");
}

TEST(XmlUtils, StringFunctions) {
  // Positions count from 1, so the first b in "abcb" is at 2 and the last at 4.
  EXPECT_EQ(CPos(u'b', u"abcb"), 2);
  EXPECT_EQ(RCPos(u'b', u"abcb"), 4);
  EXPECT_EQ(CPos(u'z', u"abc"), -1);  // not 0: callers test for a position below 1
  EXPECT_EQ(RCPos(u'z', u""), -1);
  std::u16string s = u"w:val:x", left;
  // Works in place: the text before the first separator goes to left and s keeps the rest, later
  // separators included. With no separator, everything moves to left and s ends up empty.
  SplitAtChar(u':', s, left);
  EXPECT_EQ(left, u"w");
  EXPECT_EQ(s, u"val:x");
  s = u"none";
  SplitAtChar(u':', s, left);
  EXPECT_EQ(left, u"none");
  EXPECT_EQ(s, u"");
  EXPECT_EQ(NameOfQName(u"w:val:x"), u"val:x");
  EXPECT_EQ(NameOfQName(u"val"), u"val");
  std::u16string h = u"\ta\r\n\r\nb\nc\t";
  // Each run of white space shrinks to one space, so the two line ends between a and b count once,
  // and runs at either end vanish.
  HtmlCheckText(h);
  EXPECT_EQ(h, u"a b c");
}

TEST(XmlUtils, Hashes) {
  // The byte sums the colour classes dispatch on.
  EXPECT_EQ(CalcHash_A(u"a:srgbClr"), 874u);
  // The codes of v, a and l add up: 118 + 97 + 108 = 323. A plain sum ignores order, which is why
  // the other hashes are checked below with "ab" against "ba".
  EXPECT_EQ(CalcHash_A(u"val"), 323u);
  EXPECT_EQ(CalcHash_A(u"\u0101"), 2u);  // low and high byte of a code unit
  EXPECT_EQ(CalcHash_A_P("val"), 323u);
  EXPECT_EQ(CalcHash_A_P(nullptr), 0u);
  // CRC-32 of "123456789" is CBF43926 after the final inversion, which this
  // hash leaves out.
  EXPECT_EQ(CalcHash_CRC32(u"123456789"), ~0xCBF43926u);
  EXPECT_NE(CalcHash_B(u"ab"), CalcHash_B(u"ba"));
  EXPECT_NE(CalcHash_C(u"ab"), CalcHash_C(u"ba"));
  // An empty text returns the starting value of the hash unchanged.
  EXPECT_EQ(CalcHash_C(u""), 1315423911u);
  // The multiplicative hash of the attribute list and the tokenizer is the
  // same function over the bytes of an ASCII name.
  struct THash : TXpgReadXML {
    uint32_t Attr = 0, Tag = 0;
    void BeginTag() override {
      Attr = uint32_t(FAttrList.GetHashB(0));
      Tag = uint32_t(QNameHashB());
    }
  } r;
  // w:gridCol must stay the first attribute, since BeginTag reads the hash at index 0.
  LoadBytes(r, "<w:tblGrid w:gridCol=\"1\" xmlns:w=\"urn:w\"/>");
  EXPECT_EQ(r.Attr, CalcHash_B(u"w:gridCol"));
  EXPECT_EQ(r.Tag, CalcHash_B(u"w:tblGrid"));
}

TEST(XmlUtils, Base64) {
  struct TCase {
    std::string In, Out;
  };
  // A single leftover character carries only 6 bits, too few for a byte, so "T" decodes to
  // nothing.
  const TCase cases[] = {
      {"", ""},
      {"TWFu", "Man"},
      {"TWE=", "Ma"},
      {"TQ==", "M"},
      {"TWE", "Ma"},  // three characters left: two bytes
      {"TW", "M"},
      {"T", ""},
      {"T W\r\nF u", "Man"},  // everything outside the alphabet is skipped
      {"////", "\xFF\xFF\xFF"},
  };
  for (const auto& c : cases) EXPECT_EQ(XPGDecodeBase64(c.In), c.Out) << c.In;

  // Lines of 76 columns, as base64(1) writes them; base64 -d is the judge.
  ASSERT_TRUE(qeltest::RequireProgram("base64", "coreutils"));
  std::string bytes;
  // 7919 is odd, so the low byte runs through all 256 values before repeating. 1000 bytes leave
  // one over after groups of three, which makes the encoded text end in padding.
  for (int i = 0; i < 1000; ++i) bytes += char((i * 7919 + 13) & 0xFF);
  const std::string dir = qeltest::TempDir();
  TMemoryStream m;
  m.SetBytes(bytes);
  m.SaveToFile(U(dir + "/bin"));
  int rc = -1;
  const std::string text = qeltest::RunCommand("base64 '" + dir + "/bin'", &rc);
  ASSERT_EQ(rc, 0);
  // Confirms that the text really is wrapped, so the decoder has line breaks to skip.
  ASSERT_EQ(text.find('\n'), 76u);
  EXPECT_EQ(XPGDecodeBase64(text), bytes);
  m.SetBytes(text);
  m.SaveToFile(U(dir + "/b64"));
  EXPECT_EQ(qeltest::RunCommand("base64 -d '" + dir + "/b64'"), XPGDecodeBase64(text));
}

TEST(XmlUtils, Reporter) {
  TXpgPErrors e;
  e.Error(xemUnknownElement, u"w:foo", 0);  // no event: only the text
  EXPECT_EQ(e.FErrorText, u"Row 0: Unknown Element \"w:foo\"");
  std::vector<std::u16string> seen;
  // The handler gets only the sender and reads the text from it, so FErrorText must be set before
  // the event fires.
  e.SetErrorEvent([&](TObject* ASender) { seen.push_back(static_cast<TXpgPErrors*>(ASender)->FErrorText); });
  e.Error(xemUnknownAttribute, u"bar", 12);
  e.Error(xemUnknownAttribute, u"bar", 12);  // duplicates are delivered
  EXPECT_EQ(seen, (std::vector<std::u16string>{u"Row 12: Unknown Attribute \"bar\"",
                                                u"Row 12: Unknown Attribute \"bar\""}));
  // Count stays at 0 after three reported errors, with or without an event.
  EXPECT_EQ(e.Count(), 0);
}

TEST(XmlUtils, CodePageConversion) {
  // Byte 80 is the euro sign in code page 1252 but a control character in Latin-1, so this tells
  // the two apart.
  EXPECT_EQ(ZoCodepageCvtText(1252, "\x80 caf\xE9"), u"\u20AC caf\u00E9");
  EXPECT_EQ(ZoCodepageCvtText(1251, "\xCF\xF0\xE8"), u"\u041F\u0440\u0438");
  // A double-byte code page: two bytes become one code unit.
  EXPECT_EQ(ZoCodepageCvtText(932, "\x82\xA0"), u"\u3042");
  EXPECT_EQ(ZoCodepageCvtText(1252, ""), u"");
  EXPECT_EQ(ZoCodepageCvtText(-5, "caf\xE9"), u"caf\u00E9");  // unknown: read as ANSI, nothing lost
}
