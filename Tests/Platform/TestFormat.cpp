// Numbers as text: FloatToStr, StrToFloat and Format.
#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cmath>
#include <cstdint>
#include <limits>
#include <locale.h>
#include <string>

#include "Platform/QELException.h"
#include "Platform/Strings.h"
#include "TestSupport.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

namespace {

// Swaps the roles of point and comma, so a result that ignores the passed settings shows at once.
TFormatSettings CommaSettings() {
  TFormatSettings L;
  L.DecimalSeparator = u',';
  L.ThousandSeparator = u'.';
  return L;
}

// Values are rounded to 15 significant digits and trailing zeros are dropped, so 0.1 + 0.2, stored
// as 0.30000000000000004, prints as 0.3. Plain notation reaches up to 1e14 and down to 0.0001;
// beyond that the exponent form is used, without a plus sign or padding. Negative zero loses its
// sign.
TEST(FloatToStr, GeneralFifteenDigits) {
  struct Case {
    double Value;
    const char16_t* Text;
  } Cases[] = {
      {0.1, u"0.1"},
      {100, u"100"},
      {0, u"0"},
      {-0.0, u"0"},
      {1e15, u"1E15"},
      {1e14, u"100000000000000"},
      {123456789012345678.0, u"1.23456789012346E17"},
      {0.0001, u"0.0001"},
      {0.00001, u"1E-5"},
      {-1.5, u"-1.5"},
      {1.0 / 3.0, u"0.333333333333333"},
      {2.0 / 3.0, u"0.666666666666667"},
      {0.1 + 0.2, u"0.3"},
      {1e-300, u"1E-300"},
      {1.7976931348623157e308, u"1.79769313486232E308"},
      {4.9e-324, u"4.94065645841247E-324"},
      {999999999999999.9, u"1E15"},  // rounding carries into a new digit
      {0.000123456, u"0.000123456"},
      {-123.456, u"-123.456"},
      {12.5, u"12.5"},
      {std::numeric_limits<double>::quiet_NaN(), u"NAN"},
      {std::numeric_limits<double>::infinity(), u"INF"},
      {-std::numeric_limits<double>::infinity(), u"-INF"},
  };
  for (const auto& C : Cases) EXPECT_EQ(FloatToStr(C.Value), C.Text) << C.Value;
  EXPECT_EQ(FloatToStr(-1.5, CommaSettings()), u"-1,5");
  EXPECT_EQ(FloatToStr(1.25e-7, CommaSettings()), u"1,25E-7");
}

// Blanks around the number are allowed, but not inside it. At least one digit is needed beside the
// point, and an exponent must have digits of its own, so "5." passes while "." and "1e+" fail.
// Hexadecimal, NAN and INF are refused, so the special texts FloatToStr writes do not read back.
TEST(StrToFloat, AcceptedAndRejectedForms) {
  struct Case {
    const char16_t* Text;
    bool Ok;
    double Value;
  } Cases[] = {
      {u"1.5", true, 1.5},
      {u"  -2.25  ", true, -2.25},
      {u"+3", true, 3},
      {u".5", true, 0.5},
      {u"5.", true, 5},
      {u"1e3", true, 1000},
      {u"1.5E-2", true, 0.015},
      {u"1e+2", true, 100},
      {u"0.1", true, 0.1},
      {u"1e-400", true, 0},  // underflow gives zero
      {u"0e999999", true, 0},
      {u"1e400", false, 0},   // overflow fails
      {u"", false, 0},
      {u" ", false, 0},
      {u".", false, 0},
      {u"e5", false, 0},
      {u"1e", false, 0},
      {u"1e+", false, 0},
      {u"1,5", false, 0},
      {u"1 000", false, 0},
      {u"0x10", false, 0},
      {u"NAN", false, 0},
      {u"INF", false, 0},
      {u"1.2.3", false, 0},
      {u"--1", false, 0},
  };
  for (const auto& C : Cases) {
    // A start value that no row expects, so a call that reports success without storing a result
    // is caught.
    double LValue = -99;
    EXPECT_EQ(TryStrToFloat(C.Text, LValue), C.Ok) << U8(C.Text);
    if (C.Ok) {
      EXPECT_EQ(LValue, C.Value) << U8(C.Text);
    }
  }
  double LValue;
  EXPECT_TRUE(TryStrToFloat(u"1,5", LValue, CommaSettings()));
  EXPECT_EQ(LValue, 1.5);
  // With a comma as the separator the point is no longer accepted, so only one of the two is valid
  // at a time.
  EXPECT_FALSE(TryStrToFloat(u"1.5", LValue, CommaSettings()));
  long double LLong;
  // The long double overload must parse in its own type. Going through double would overflow, as
  // 1e400 does in the table above.
  EXPECT_TRUE(TryStrToFloat(u"1e4000", LLong));  // fits the extended range
  EXPECT_GT(LLong, 1e308L);
  EXPECT_EQ(StrToFloatDef(u"x", 2.5), 2.5);
  try {
    StrToFloat(u"abc");
    FAIL();
  } catch (const EConvertError& E) {
    EXPECT_EQ(E.Message(), u"'abc' is not a valid floating point value");
  }
}

// Fifteen digits do not identify every double, so equality would be too strict. The rounding error
// is at most half a unit in the fifteenth digit, a relative 5e-15, which lies within the 1e-14
// allowed here.
TEST(StrToFloat, RoundTripsFloatToStr) {
  const double Values[] = {0.1, 1.0 / 7, 123456.789, 1e-5, 6.02214076e23, -2.5e-10};
  for (double V : Values) {
    double LBack = 0;
    ASSERT_TRUE(TryStrToFloat(FloatToStr(V), LBack));
    EXPECT_TRUE(std::fabs(LBack - V) <= std::fabs(V) * 1e-14) << V;
  }
}

// One row of a table: a format, its arguments and the text wanted. Expected is null in the table
// of bad formats, where no text is produced.
struct FormatCase {
  const char16_t* Format;
  TFormatArgs Args;
  const char16_t* Expected;
};

// Precision sets the least number of digits and does not count the sign, so "%.5d" with -12 gives
// -00012. Hexadecimal digits are capitals for either case of the letter, and a negative number
// shows the bits of its own type: 8 digits for an int, 16 for an int64_t. A star takes its number
// from the arguments before the value itself, so {4, 7} means width 4, value 7.
TEST(Format, Integers) {
  const FormatCase Cases[] = {
      {u"%d", {42}, u"42"},
      {u"%d", {-42}, u"-42"},
      {u"[%5d]", {42}, u"[   42]"},
      {u"[%-5d]", {42}, u"[42   ]"},
      {u"%.5d", {-12}, u"-00012"},
      {u"%.1d", {123}, u"123"},
      {u"%d", {INT64_MIN}, u"-9223372036854775808"},
      {u"%d", {uint64_t(UINT64_MAX)}, u"18446744073709551615"},
      {u"%u", {7u}, u"7"},
      {u"%u", {-1}, u"4294967295"},  // an int argument shows its 32 bits
      {u"%x", {255}, u"FF"},
      {u"%X", {255}, u"FF"},
      {u"%.8x", {0xBEEF}, u"0000BEEF"},
      {u"%x", {-1}, u"FFFFFFFF"},
      {u"%x", {INT64_MIN}, u"8000000000000000"},
      {u"%D", {3}, u"3"},
      {u"%*d", {4, 7}, u"   7"},
      {u"%.*d", {3, 7}, u"007"},
  };
  for (const auto& C : Cases) EXPECT_EQ(Format(C.Format, C.Args), C.Expected) << U8(C.Format);
}

// Precision means decimals for f, n and m, but significant digits for e and g, so "%.3e" turns
// 1234.5 into 1.23E+003. The e form pads its exponent to three digits and g does not. Rounding
// comes before grouping and before the sign is chosen: 999.999 becomes 1,000.00 with its
// separator, and -0.04 at one decimal becomes 0.0.
TEST(Format, Floats) {
  const FormatCase Cases[] = {
      {u"%f", {1.5}, u"1.50"},
      {u"%.2f", {3.14159}, u"3.14"},
      {u"%.0f", {2.5}, u"3"},         // display rounding: half away from zero
      {u"%.0f", {-2.5}, u"-3"},
      {u"%.2f", {0.125}, u"0.13"},
      {u"%.1f", {-0.04}, u"0.0"},     // no minus on a zero result
      {u"%.1f", {0.05}, u"0.1"},
      {u"%.3f", {1e-10}, u"0.000"},
      {u"%.2f", {123456789.0}, u"123456789.00"},
      {u"%.1f", {99.96}, u"100.0"},
      {u"%.1fpt", {12.0}, u"12.0pt"},
      {u"%f", {7}, u"7.00"},           // integers are accepted where a float is asked
      {u"%e", {1.5}, u"1.50000000000000E+000"},
      {u"%.3e", {1234.5}, u"1.23E+003"},
      {u"%.3e", {-0.00012345}, u"-1.23E-004"},
      {u"%.1e", {1e300}, u"1E+300"},
      {u"%e", {0.0}, u"0.00000000000000E+000"},
      {u"%g", {0.1}, u"0.1"},
      {u"%g", {1e20}, u"1E20"},
      {u"%.3g", {3.14159}, u"3.14"},
      {u"%.3g", {31415.9}, u"3.14E4"},
      {u"%n", {1234567.891}, u"1,234,567.89"},
      {u"%.0n", {-1234.5}, u"-1,235"},
      {u"%n", {999.999}, u"1,000.00"},
      {u"%n", {12.0}, u"12.00"},
      {u"%m", {1234.5}, u"$1,234.50"},
      {u"%m", {-1234.5}, u"($1,234.50)"},
      {u"%.0m", {3.0}, u"$3"},
      {u"[%8.2f]", {-1.5}, u"[   -1.50]"},
      {u"[%-8.2f]", {-1.5}, u"[-1.50   ]"},
      {u"%f", {std::numeric_limits<double>::quiet_NaN()}, u"NAN"},
      {u"%e", {-std::numeric_limits<double>::infinity()}, u"-INF"},
  };
  for (const auto& C : Cases) EXPECT_EQ(Format(C.Format, C.Args), C.Expected) << U8(C.Format);
}

// All four number forms must take the separators from the settings passed in. The currency sign
// and its placement come from there too.
TEST(Format, SeparatorsComeFromTheSettings) {
  TFormatSettings L = CommaSettings();
  L.CurrencyString = u"\u20AC";
  L.CurrencyFormat = 3;
  L.NegCurrFormat = 8;
  EXPECT_EQ(Format(u"%.2f|%n|%g|%e", {1234.5, 1234.5, 0.5, 0.5}, L), u"1234,50|1.234,50|0,5|5,00000000000000E-001");
  EXPECT_EQ(Format(u"%m", {1234.5}, L), u"1.234,50 \u20AC");
  EXPECT_EQ(Format(u"%m", {-1234.5}, L), u"-1.234,50 \u20AC");
  // The position in this table is the NegCurrFormat value. For example, 0 puts the amount in
  // parentheses with the sign in front, and 8 gives "-1.00 X", the layout used for the euro amount
  // above.
  const char16_t* LNeg[] = {u"(X1.00)", u"-X1.00", u"X-1.00", u"X1.00-", u"(1.00X)", u"-1.00X",
                            u"1.00-X",  u"1.00X-", u"-1.00 X", u"-X 1.00", u"1.00 X-", u"X 1.00-",
                            u"X -1.00", u"1.00- X", u"(X 1.00)", u"(1.00 X)"};
  TFormatSettings LCur;
  LCur.CurrencyString = u"X";
  // Walks through every negative layout with the same amount, so only the places of minus, sign,
  // blank and parentheses differ.
  for (int k = 0; k < 16; ++k) {
    LCur.NegCurrFormat = k;
    EXPECT_EQ(Format(u"%m", {-1.0}, LCur), LNeg[k]) << k;
  }
  // Again indexed by the setting: 0 and 1 put the sign before or after the amount, 2 and 3 do the
  // same with a blank between.
  const char16_t* LPos[] = {u"X1.00", u"1.00X", u"X 1.00", u"1.00 X"};
  for (int k = 0; k < 4; ++k) {
    LCur.CurrencyFormat = k;
    EXPECT_EQ(Format(u"%m", {1.0}, LCur), LPos[k]) << k;
  }
}

// For texts the precision cuts first and the width pads afterwards, so "[%5.2s]" makes "ab" and
// then adds three blanks. An explicit index also moves the running position: after "%1:s" a plain
// "%s" takes argument 2. Arguments left over are ignored.
TEST(Format, TextsPointersIndexesAndPercent) {
  const FormatCase Cases[] = {
      {u"%s", {u"abc"}, u"abc"},
      {u"[%6s]", {u"abc"}, u"[   abc]"},
      {u"[%-6s]", {u"abc"}, u"[abc   ]"},
      {u"%.2s", {u"abcdef"}, u"ab"},
      {u"[%5.2s]", {u"abcdef"}, u"[   ab]"},
      {u"%s-%s", {u"a", u'b'}, u"a-b"},
      {u"%1:s %0:s", {u"a", u"b"}, u"b a"},
      {u"%1:s %s %0:s", {u"a", u"b", u"c"}, u"b c a"},
      {u"100%%", {}, u"100%"},
      {u"%d%%", {5}, u"5%"},
      {u"plain", {1, 2}, u"plain"},
      {u"%p", {static_cast<const void*>(nullptr)}, u"0000000000000000"},
  };
  for (const auto& C : Cases) EXPECT_EQ(Format(C.Format, C.Args), C.Expected) << U8(C.Format);
  // The string carries its length, so the NUL in the middle and the y after it must survive.
  EXPECT_EQ(Format(u"%s", {std::u16string(u"x\0y", 3)}), std::u16string(u"x\0y", 3));
}

// Types are not converted, except that a float format takes an integer. Widths far out of range
// are refused whether they are written in the format or come from an argument, instead of padding
// to that size.
TEST(Format, BadFormatsRaise) {
  const FormatCase Cases[] = {
      {u"%d", {}, nullptr},                 // missing argument
      {u"%d", {1.5}, nullptr},              // float for an integer
      {u"%s", {1}, nullptr},                // number for a text
      {u"%f", {u"x"}, nullptr},             // text for a float
      {u"%x", {2.0}, nullptr},
      {u"%p", {1}, nullptr},
      {u"%q", {1}, nullptr},                // unknown type
      {u"abc%", {1}, nullptr},              // cut short
      {u"%5", {1}, nullptr},
      {u"%3:d", {1}, nullptr},              // index past the arguments
      {u"%*d", {u"x", 1}, nullptr},         // width not an integer
      {u"%99999999999d", {1}, nullptr},     // absurd width
      {u"%*d", {2000000000, 1}, nullptr},
  };
  for (const auto& C : Cases) {
    try {
      Format(C.Format, C.Args);
      // Records the failure without leaving the test, so the remaining rows still run.
      ADD_FAILURE() << "no exception for " << U8(C.Format);
    } catch (const EConvertError& E) {
      // The message quotes the whole format text, not just the part that failed.
      EXPECT_EQ(E.Message(), u"Format '" + std::u16string(C.Format) + u"' invalid or incompatible with argument");
    }
  }
}

// A decimal-comma locale for the current thread: an installed one, or one
// compiled into a temporary folder when localedef is there.
locale_t OpenCommaLocale() {
  // Only the numeric category is asked for; the rest of the locale stays "C". The caller owns the
  // result and must release it with freelocale. Null means that no such locale could be had.
  for (const char* LName : {"de_DE.UTF-8", "fr_FR.UTF-8", "de_DE.utf8"})
    if (locale_t L = newlocale(LC_NUMERIC_MASK, LName, nullptr)) return L;
  if (!qeltest::HaveProgram("localedef")) return nullptr;
  const std::string LDir = qeltest::TempDir();
  int LExit = -1;
  qeltest::RunCommand("localedef -i de_DE -f UTF-8 '" + LDir + "/de_DE.UTF-8' 2>&1", &LExit);
  const char* LOldPath = getenv("LOCPATH");
  // Copied before the setenv below, which can invalidate the text getenv returned. After that, the
  // pointer is used only to tell whether the variable was set at all.
  std::string LSaved = LOldPath ? LOldPath : "";
  // Makes glibc look for locales in the folder just filled. The variable affects the whole
  // process, so it is put back before returning.
  setenv("LOCPATH", LDir.c_str(), 1);
#if defined(__SANITIZE_ADDRESS__)
  // glibc keeps the locale path of loaded locale data for good.
  __lsan_disable();
#endif
  // If the locale could not be compiled, nothing loads here and null is returned.
  locale_t L = newlocale(LC_NUMERIC_MASK, "de_DE.UTF-8", nullptr);
#if defined(__SANITIZE_ADDRESS__)
  __lsan_enable();
#endif
  if (LOldPath)
    setenv("LOCPATH", LSaved.c_str(), 1);
  else
    unsetenv("LOCPATH");
  return L;
}

// Numbers in files must not change with the C library's locale, whatever
// the host sets for its own thread.
TEST(Format, IndependentOfTheCLocale) {
  locale_t LComma = OpenCommaLocale();
  // localedef (libc-bin) builds de_DE from the sources of the locales package.
  ASSERT_NE(LComma, nullptr) << "no decimal-comma locale: install the Debian package locales";
  // Switches this thread only and returns the locale to go back to. The null check has to come
  // first, because uselocale with a null argument changes nothing.
  locale_t LOld = uselocale(LComma);
  char LProbe[16];
  // A probe through the C library, which follows the locale. It is checked later to show that the
  // comma really was active while the other results were made.
  snprintf(LProbe, sizeof(LProbe), "%.1f", 1.5);
  std::u16string LFixed = Format(u"%.2f %e %g %n", {1.5, 1.5, 1.5, 1234.5});
  std::u16string LGeneral = FloatToStr(0.25);
  double LValue = 0;
  bool LParsed = TryStrToFloat(u"2.75", LValue);
  long double LLong = 0;
  bool LParsedLong = TryStrToFloat(u"2.75", LLong);
  // Results are gathered first and checked only after the old locale is back, so a failing
  // assertion cannot leave the thread with the comma. The switch must also precede freelocale,
  // since a locale in use may not be freed.
  uselocale(LOld);
  freelocale(LComma);
  ASSERT_STREQ(LProbe, "1,5");  // the locale is really in force
  EXPECT_EQ(LFixed, u"1.50 1.50000000000000E+000 1.5 1,234.50");
  EXPECT_EQ(LGeneral, u"0.25");
  EXPECT_TRUE(LParsed);
  EXPECT_EQ(LValue, 2.75);
  EXPECT_TRUE(LParsedLong);
  EXPECT_EQ(LLong, 2.75L);
}

}  // namespace
