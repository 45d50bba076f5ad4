// Number-format masks: worked examples of each element kind, colours and
// the length limit, currency masks by locale format, untrusted masks and
// values, and about fifty masks through TEXT against LibreOffice's TEXT().
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FunctionOracleSupport.h"
#include "Platform/DateTime.h"
#include "Platform/Strings.h"
#include "QEL/formula/QELMask.h"

namespace {

using qeltest::FnRow;

std::string MskFormat(const std::u16string& AMask, double AValue,
                      const TFormatSettings& AFS = TFormatSettings::Default())
{
  TExcelMask m(AFS);
  m.SetMask(AMask);
  return U8(m.FormatNumber(AValue));
}

TEST(ExcelMask, WorkedExamples)
{
  struct Case {
    const char16_t* Mask;
    double Value;
    const char* Text;
  } cases[] = {
      {u"#,##0.00", 9876543.211, "9,876,543.21"},
      {u"#,##0.00", -5, "-5.00"},
      {u"#,##0", 12, "12"},
      {u"#,##0", 0, "0"},
      {u"0.00;[RED](0.00)", -3, "(3.00)"},
      {u"0.00;[RED](0.00)", 3, "3.00"},
      {u"0000", 12, "0012"},
      {u"???", 5, "  5"},
      {u"#.##", 0.5, "0.50"},  // every character of the number text is taken
      {u"0.??", 3, "3.00"},
      {u"0.0,", 9876543, "9876.5"},  // a trailing comma only scales
      {u"#,##0.0,", 9876543210, "9,876,543.2"},
      {u"mmm d, yyyy", 45000, "Mar 15, 2023"},  // a comma in a date is written
      {u"#,##0,,", 1234567890, "1,235"},
      {u"0%", 0.25, "25%"},
      {u"0.0%", 0.1234, "12.3%"},
      {u"0\" kg\"", 5, "5 kg"},
      {u"General", 2.5, "2.5"},
      {u"@", 2.5, "2.5"},
      {u"gEnErAl", 1e20, "1E20"},
      {u"h:mm AM/PM", 0.5, "12:00 PM"},
      {u"h:mm AM/PM", 0, "12:00 AM"},
      {u"hh:mm am/pm", 0.75, "06:00 pm"},
      {u"h a/p", 0.25, "6 a"},
      {u"[h]:mm", 1.5, "36:00"},
      {u"[h]:mm", 1.99, "47:45"},  // whole hours gone by, not rounded
      {u"[mm]:ss", 0.5, "720:00"},
      {u"[ss]", 0.001, "86"},
      {u"mm:ss", 0.0104166666666667, "15:00"},  // mm before ss is minutes
      {u"h:mm:ss.000", 0.5 + 1.5 / 86400, "12:00:01.500"},
      {u"0.00E+00", 1234.5, "1.23E+03"},
      {u"0.00E+00", 0.00012345, "1.23E-04"},
      {u"yyyy-mm-dd", 45000, "2023-03-15"},
      {u"d/m/yy", 45000, "15/3/23"},
      {u"dddd d mmmm yyyy", 45000, "Wednesday 15 March 2023"},
      {u"ddd mmm", 45000, "Wed Mar"},
      {u"mmmmm", 45000, "M"},
      {u"dd.mm.yyyy", 45000, "15.03.2023"},  // a point between date parts stays a point
      {u"0;-0;\"zero\";\"text\";\"fifth\"", 0, "zero"},
      {u"\"a;b\"0", 7, "a;b7"},
      {u"[$kr-41D] #,##0", 1500, "KR 1,500"},
      {u"[$USD] 0", 3, "$USD 3"},
      {u"\\$#,##0_);(\\$#,##0)", -1234, "($1,234)"},
      {u"$#,##0", -1234, "-$1,234"},  // the minus sign leads
      {u"0.00", -0.001, "0.00"},      // no minus on a number that rounds to zero
      {u"0.00", 2.675, "2.68"},       // rounded on the decimal digits
      {u"0", 1e15, "1000000000000000"},
      {u"", 2.5, "2.5"},
      {u";;;", 2.5, "2.5"},
  };
  for (const Case& c : cases) EXPECT_EQ(MskFormat(c.Mask, c.Value), c.Text) << U8(c.Mask) << " of " << c.Value;
}

TEST(ExcelMask, ColoursSectionsAndLength)
{
  TExcelMask m;
  m.SetMask(u"[Blue]0;[Red]-0;[Green]0;[Magenta]@");
  struct Case {
    double Value;
    uint32_t Color;
  } cases[] = {{1, 0x0000FF}, {-1, 0xFF0000}, {0, 0x008000}};
  for (const Case& c : cases) {
    EXPECT_EQ(m.ValueColor(c.Value), c.Color) << c.Value;
    m.FormatNumber(c.Value);
    EXPECT_EQ(m.GetColor(), c.Color) << c.Value;
  }
  EXPECT_TRUE(m.GetHasColor());
  m.SetMask(u"0;[Cyan]-0");
  EXPECT_EQ(m.ValueColor(5), cMaskNoColor);
  EXPECT_EQ(m.ValueColor(-5), 0x00FFFFu);
  m.SetMask(u"[Purple]0");  // unknown names set nothing
  EXPECT_EQ(m.ValueColor(5), cMaskNoColor);
  EXPECT_FALSE(m.GetHasColor());

  EXPECT_TRUE((m.SetMask(u"dd/mm/yyyy"), m.IsDateTime()));
  EXPECT_TRUE((m.SetMask(u"[h]"), m.IsDateTime()));
  EXPECT_FALSE((m.SetMask(u"0.00"), m.IsDateTime()));
  EXPECT_FALSE((m.SetMask(u";dd"), m.IsDateTime()));

  // 255 characters are taken, 256 refused with the mask before kept.
  m.SetMask(u"0.0");
  const std::u16string ok = u"0" + std::u16string(254, u'#');
  EXPECT_NO_THROW(m.SetMask(ok));
  EXPECT_EQ(m.GetMask(), ok);
  m.SetMask(u"0.0");
  try {
    m.SetMask(std::u16string(256, u'0'));
    FAIL() << "a 256-character mask was taken";
  } catch (const EExcelMaskError& e) {
    EXPECT_EQ(U8(e.Message()), "Format string more than 255 characthers");
  }
  EXPECT_EQ(m.GetMask(), u"0.0");
  EXPECT_EQ(U8(m.FormatNumber(1.25)), "1.3");
}

TEST(ExcelMask, SettingsGiveSeparatorsAndNames)
{
  TFormatSettings de;
  de.DecimalSeparator = u',';
  de.ThousandSeparator = u'.';
  de.DateSeparator = u'.';
  de.LongMonthNames[2] = u"März";
  de.LongDayNames[3] = u"Mittwoch";
  EXPECT_EQ(MskFormat(u"#,##0.00", 9876543.211, de), "9.876.543,21");
  EXPECT_EQ(MskFormat(u"0.0%", 0.1234, de), "12,3%");
  EXPECT_EQ(MskFormat(u"dd/mm/yyyy", 45000, de), "15.03.2023");
  EXPECT_EQ(MskFormat(u"dddd, d. mmmm", 45000, de), "Mittwoch, 15. März");
  EXPECT_EQ(MskFormat(u"General", 2.5, de), "2,5");
  EXPECT_EQ(MskFormat(u"0.00E+00", 1234.5, de), "1,23E+03");
}

TEST(ExcelMask, CurrencyMaskByLocaleFormat)
{
  TFormatSettings fs;
  fs.CurrencyString = u"€";
  const char* pos[] = {"€ #,##0.00", "#,##0.00 €", "€  #,##0.00", "#,##0.00  €"};
  for (int f = 0; f < 4; ++f) {
    fs.CurrencyFormat = f;
    fs.NegCurrFormat = 99;
    EXPECT_EQ(U8(XLSGetCurrencyFormat(u"0.00", u"#,##", fs)), pos[f]) << f;
  }
  fs.CurrencyFormat = 0;
  const char* neg[] = {"(€N)",   "-€N",   "€-N",   "€N-",   "(N€)",   "-N€",   "N-€",    "N€-",
                       "-N €", "-€ N", "N €-", "€ N-", "€ -N", "N- €", "(€ N)", "(N €)"};
  for (int f = 0; f < 16; ++f) {
    fs.NegCurrFormat = f;
    EXPECT_EQ(U8(XLSGetCurrencyFormat(u"N", u"", fs)), std::string("€ N;") + neg[f]) << f;
  }
  // The mask made formats: the negative section takes the magnitude.
  fs.NegCurrFormat = 8;
  TExcelMask m(fs);
  m.SetMask(XLSGetCurrencyFormat(u"0.00", u"#,##", fs));
  EXPECT_EQ(U8(m.FormatNumber(-1234.5)), "-1,234.50 €");
  EXPECT_EQ(U8(m.FormatNumber(7)), "€ 7.00");
}

TEST(ExcelMask, UntrustedMasksAndValuesStayBounded)
{
  const std::u16string hostile[] = {
      std::u16string(255, u'['),  std::u16string(255, u'"'), u"\"open", u"[open", u"0.", u"\\", u"_", u"E+",
      u"0" + std::u16string(254, u'0'), u"." + std::u16string(254, u'0'), std::u16string(255, u','),
      u"0.0E+" + std::u16string(250, u'0'), u"a/p am/pm AM/PM", std::u16string(255, u';'),
      std::u16string(255, u'y'), u"[h][m][s].000", u"0" + std::u16string(254, u'%')};
  const double values[] = {0, -0.0, 1, -1, 1e308, -1e308, 1e-308, 1e300, -1e300, 5e-324, 2958465.99999999,
                           -693594, 0.9999999999};
  for (const std::u16string& mask : hostile)
    for (double v : values) {
      TExcelMask m;
      m.SetMask(mask);
      const std::u16string t = m.FormatNumber(v);
      EXPECT_LT(t.size(), 2000u) << U8(mask) << " of " << v;
    }
  EXPECT_EQ(MskFormat(u"#,##0", 1e308).size(), 411u);
  EXPECT_EQ(MskFormat(u"0%", 1e308), "1E308");  // scaled past the largest number
  EXPECT_EQ(MskFormat(u"yyyy-mm-dd", 1e300), "1E300");  // no such date
  EXPECT_EQ(MskFormat(u"[h]", -1e300), "-1E300");
}

// TEXT over masks, LibreOffice's TEXT() the judge. The kept rows are where
// the mask engine keeps its own reading.
const std::vector<FnRow> kMaskRows = {
    {"TEXT(1234.567,\"#,##0.00\")", nullptr},
    {"TEXT(-1234.567,\"#,##0.00\")", nullptr},
    {"TEXT(0,\"#,##0.00\")", nullptr},
    {"TEXT(1234.567,\"0\")", nullptr},
    {"TEXT(1234.567,\"0.0\")", nullptr},
    {"TEXT(12,\"0000\")", nullptr},
    {"TEXT(12345,\"0000\")", nullptr},
    {"TEXT(5,\"000.00\")", nullptr},
    {"TEXT(0.5,\"0.000\")", nullptr},
    {"TEXT(0.5,\"#.##\")", "s:0.50"},  // LibreOffice ".5"
    {"TEXT(3,\"0.??\")", "s:3.00"},    // LibreOffice "3.  "
    {"TEXT(1234567,\"#,##0\")", nullptr},
    {"TEXT(-1234567,\"#,##0\")", nullptr},
    {"TEXT(1234567.891,\"#,##0.000\")", nullptr},
    {"TEXT(9876543,\"0.0,\")", nullptr},
    {"TEXT(1234567890,\"#,##0,,\")", nullptr},
    {"TEXT(0.25,\"0%\")", nullptr},
    {"TEXT(0.1234,\"0.0%\")", nullptr},
    {"TEXT(-0.05,\"0.00%\")", nullptr},
    {"TEXT(3,\"0.00;(0.00)\")", nullptr},
    {"TEXT(-3,\"0.00;(0.00)\")", nullptr},
    {"TEXT(0,\"0.00;(0.00);\"\"zero\"\"\")", nullptr},
    {"TEXT(-7,\"0;-0;0\")", nullptr},
    {"TEXT(5,\"0\"\" kg\"\"\")", nullptr},
    {"TEXT(5,\"\\00\")", nullptr},
    {"TEXT(1234.5,\"$#,##0.00\")", nullptr},
    {"TEXT(-1234.5,\"$#,##0.00\")", nullptr},
    {"TEXT(2.675,\"0.00\")", nullptr},
    {"TEXT(1234.5,\"0.00E+00\")", nullptr},
    {"TEXT(0.00012345,\"0.00E+00\")", nullptr},
    {"TEXT(-98765,\"0.000E+00\")", nullptr},
    {"TEXT(2.5,\"General\")", nullptr},
    {"TEXT(45000,\"yyyy-mm-dd\")", nullptr},
    {"TEXT(45000,\"dd/mm/yyyy\")", nullptr},
    {"TEXT(45000,\"d/m/yy\")", nullptr},
    {"TEXT(45000,\"mmm d, yyyy\")", nullptr},
    {"TEXT(45000,\"dddd\")", nullptr},
    {"TEXT(45000,\"ddd dd mmmm\")", nullptr},
    {"TEXT(45000,\"mmmmm\")", nullptr},
    {"TEXT(45000.75,\"yyyy-mm-dd hh:mm\")", nullptr},
    {"TEXT(0.5,\"h:mm AM/PM\")", nullptr},
    {"TEXT(0,\"h:mm AM/PM\")", nullptr},
    {"TEXT(0.8125,\"hh:mm:ss\")", nullptr},
    {"TEXT(0.8125,\"h:mm am/pm\")", "s:7:30 pm"},  // LibreOffice "7:30 PM"
    {"TEXT(0.0104166666666667,\"mm:ss\")", nullptr},
    {"TEXT(1.5,\"[h]:mm\")", nullptr},
    {"TEXT(1.99,\"[h]:mm\")", nullptr},
    {"TEXT(0.5,\"[mm]:ss\")", nullptr},
    {"TEXT(0.5+1.5/86400,\"hh:mm:ss.000\")", nullptr},
    {"TEXT(45000,\"dd.mm.yyyy\")", nullptr},
    {"TEXT(1234,\"[RED]0;[BLUE]-0\")", nullptr},
    {"TEXT(A14,\"#,##0\")", nullptr},
    {"TEXT(D17,\"0.0\")", nullptr},
};

TEST(FunctionOracle, MasksMatchLibreOffice) { qeltest::FnCheckAgainstLibreOffice("masks", kMaskRows, 3); }

// Fraction masks: an integer part, then the numerator and the denominator
// as close to the number as the denominator's placeholders allow (or over
// the denominator the mask fixes); "?" pads with a space, an integer part
// of 0 under "#" is left out, a mask without an integer part writes an
// improper fraction.
TEST(FunctionOracle, MaskFractionsMatchLibreOffice)
{
  const std::vector<FnRow> rows = {
      {"TEXT(0.5,\"# ?/?\")", nullptr},
      {"TEXT(1.25,\"# ?/?\")", nullptr},
      {"TEXT(-1.25,\"# ?/?\")", nullptr},
      {"TEXT(2,\"# ?/?\")", nullptr},
      {"TEXT(0,\"# ?/?\")", nullptr},
      {"TEXT(0.001,\"# ?/?\")", nullptr},
      {"TEXT(0.999,\"# ?/?\")", nullptr},
      {"TEXT(0.333,\"# ?\?/?\?\")", nullptr},
      {"TEXT(3.14159,\"# ?\?/?\?\")", nullptr},
      {"TEXT(3.14159,\"# ?\?\?/?\?\?\")", nullptr},
      {"TEXT(2.5,\"0 ?/?\")", nullptr},
      {"TEXT(0.5,\"0 ?/?\")", nullptr},
      {"TEXT(0.75,\"# ?/8\")", nullptr},
      {"TEXT(1.3,\"# ?/4\")", nullptr},
      {"TEXT(5.0625,\"# ?\?/16\")", nullptr},
      {"TEXT(0.7,\"# ?/10\")", nullptr},
      {"TEXT(1.5,\"?/?\")", nullptr},
      {"TEXT(3.14159,\"?\?/?\?\")", nullptr},
      {"TEXT(-0.75,\"?/4\")", nullptr},
      {"TEXT(12.34,\"# #/#\")", nullptr},
      {"TEXT(1.2,\"0 0/0\")", nullptr},
      {"TEXT(2,\"0 0/0\")", nullptr},
      {"TEXT(1.5,\"0 00/00\")", nullptr},
      {"TEXT(2,\"?/?\")", nullptr},
      {"TEXT(0,\"?/?\")", nullptr},
      {"TEXT(0.5,\"# ?/? \"\"in\"\"\")", nullptr},
      {"TEXT(-1.5,\"# ?/?;(# ?/?)\")", nullptr},
      {"TEXT(0.25,\"$# ?/?\")", nullptr},
      {"TEXT(1234.5,\"#,##0 ?/?\")", nullptr},
      // LibreOffice #FMT (it gives up on a number this large): the whole
      // number is written, with a fraction of 0.
      {"TEXT(1E+15,\"# ?/?\")", "s:1000000000000000    "},
      {"TEXT(1E+16,\"?/?\")", "s:10000000000000000/1"},
      {"TEXT(123456789.25,\"?/?\")", nullptr},
  };
  qeltest::FnCheckAgainstLibreOffice("mask-fractions", rows, 2);
}

// Exponent masks: the mantissa has the mask's digits, the exponent at
// least as many digits as the mask has after "E+" or "E-" ("E-" shows
// only a negative exponent's sign); more than one integer placeholder
// groups the exponent in multiples of their count.
TEST(FunctionOracle, MaskExponentsMatchLibreOffice)
{
  const std::vector<FnRow> rows = {
      {"TEXT(0.000123,\"0.00E+0\")", nullptr},
      {"TEXT(12345,\"0.0E+00\")", nullptr},
      {"TEXT(12345,\"0.00E-0\")", nullptr},
      {"TEXT(0.00012345,\"0.0E-00\")", nullptr},
      {"TEXT(12345,\"##0.0E+0\")", nullptr},
      {"TEXT(0.00012345,\"##0.0E+0\")", nullptr},
      {"TEXT(1234567,\"##0.00E+00\")", nullptr},
      {"TEXT(0,\"0.00E+00\")", nullptr},
      {"TEXT(1E+100,\"0.0E+0\")", nullptr},
      {"TEXT(123,\"0E+0\")", nullptr},
      {"TEXT(9.99,\"0.0E+0\")", nullptr},
      {"TEXT(-0.05,\"0.0E+0\")", nullptr},
      {"TEXT(1234.5,\"0.00E+000\")", nullptr},
      {"TEXT(123456,\"00.0E+0\")", nullptr},
      {"TEXT(1.5E-10,\"0.00E+00\")", nullptr},
      {"TEXT(99999,\"0.0E+0\")", nullptr},
      {"TEXT(999.96,\"##0.0E+0\")", nullptr},
      {"TEXT(5,\"0.0E-0\")", nullptr},
      {"TEXT(1.5,\"00.0E+0\")", nullptr},
      {"TEXT(0.5,\"#.0E+0\")", nullptr},
      {"TEXT(12345,\"0.0\"\"x\"\"E+0\")", nullptr},
      {"TEXT(12345,\"0.0E+0\"\" m\"\"\")", nullptr},
  };
  qeltest::FnCheckAgainstLibreOffice("mask-exponents", rows, 0);
}

}  // namespace
