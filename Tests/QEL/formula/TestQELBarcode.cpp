// The bar generator of the one-dimensional barcodes: kinds by name, module
// widths, check digits, the promised repairs, and every kind a barcode
// reader knows decoded by zbarimg (Debian package zbar-tools) from the
// bars drawn as an image.
#include "QEL/formula/QELBarcode.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "Platform/QELException.h"
#include "Platform/Strings.h"
#include "TestSupport.h"

namespace {

// Plain copies of a barcode's fields, taken so that a test can look at them after the TQELBarcode
// object is gone. Data holds the module characters that DoLines expands, and TextCS holds the text
// with its check digit or padding.
struct BarcodeMade {
  std::u16string Data;
  bool Valid;
  std::u16string TextCS;
};

// Works on a fresh object per call, so no text or setting carries over from an earlier barcode.
// MakeData puts check digits and leading zeros into FTextCS, and the expectation below holds it to
// leaving FText as it was set.
BarcodeMade MakeBarcode(TQELBarcodeType AType, const std::u16string& AText, bool ACheckSum = true)
{
  TQELBarcode bc;
  bc.FType = AType;
  bc.FCheckSum = ACheckSum;
  bc.SetText(AText);
  BarcodeMade r;
  r.Data = bc.MakeData();
  r.Valid = bc.FValid;
  r.TextCS = bc.FTextCS;
  EXPECT_EQ(bc.FText, AText) << "MakeData changed the text";
  return r;
}

// The bars as a plain black-and-white image (PBM): AScale pixels a module,
// half-height bars drawn from the top half down, a quiet zone of 12 modules.
std::string BarsToPbm(const std::vector<int32_t>& ALines, int32_t AScale)
{
  // At scale 3 the margin is 36 pixels on each side, so the 96 entries of an EAN-13 give a width
  // of 96 x 3 + 72 = 360.
  const int32_t quiet = 12 * AScale;
  const int32_t width = int32_t(ALines.size()) * AScale + 2 * quiet;
  const int32_t height = 80;
  std::string s = "P1\n" + std::to_string(width) + " " + std::to_string(height) + "\n";
  for (int32_t y = 0; y < height; ++y) {
    const bool inBars = y >= 10 && y < height - 10;
    for (int32_t x = 0; x < width; ++x) {
      bool black = false;
      // The bounds on x also protect the index below: x - quiet runs from 0 to size x AScale - 1,
      // so the division stays within ALines.
      if (inBars && x >= quiet && x < width - quiet) {
        const int32_t v = ALines[size_t((x - quiet) / AScale)];
        // With a height of 80, a 255 entry is black on rows 10 to 69 and a 127 entry on rows 40 to
        // 69; a 0 entry stays white.
        black = v == 255 || (v == 127 && y >= height / 2);
      }
      s += black ? '1' : '0';
      // A pixel takes two characters, so a break after 35 of them keeps lines to 70 characters,
      // the limit the plain PBM format recommends. White space between pixels carries no meaning
      // there, so breaks inside a row do no harm.
      s += (x + 1) % 35 == 0 ? '\n' : ' ';
    }
    s += '\n';
  }
  return s;
}

TEST(Barcode, KindsByName)
{
  // Lookup ignores case. A name that is not found answers abctUnknown, the same value as the name
  // "Unknown" itself, so a caller cannot tell the two apart.
  struct Case {
    const char16_t* Name;
    TQELBarcodeType Type;
  } cases[] = {
      {u"ean13", abctEAN13},     {u"EAN13", abctEAN13},   {u"Ean13", abctEAN13},      {u"Unknown", abctUnknown},
      {u"", abctUnknown},        {u"Codebar", abctCodabar}, {u"qr", abctQR},          {u"Code128C", abct128C},
      {u" unknown ", abctUnknown}, {u"EAN128C", abctEAN128C}, {u"2_5_interleaved", abct2_5_interleaved},
  };
  for (const Case& c : cases) EXPECT_EQ(QELBarcodeTypeByName(c.Name), c.Type) << U8(c.Name);
  // The table is indexed by the enum value, so its rows must stay in the order of TQELBarcodeType.
  EXPECT_TRUE(QELBarcodeNames[abctEAN128C].DigitsOnly);
  EXPECT_FALSE(QELBarcodeNames[abct128C].DigitsOnly);
  for (double f : QELBarcodeTextWidthAdjust) EXPECT_EQ(f, 1.0);
}

TEST(Barcode, ModuleWidthsFollowTheClampedRatio)
{
  // The expected widths fit 1, r, 1.5r and 2r with the fraction dropped: r = 3 gives 4.5, kept as
  // 4, and 6; r = 5 gives 7.5, kept as 7, and 10.
  struct Case {
    TQELBarcodeType Type;
    double Ratio;
    std::array<uint8_t, 4> Modules;
  } cases[] = {
      {abct2_5_interleaved, 5, {1, 3, 4, 6}},  // drawn with 3
      {abct2_5_matrix, 1, {1, 2, 3, 4}},       // 2.25, rounded to 2
      {abct128B, 5, {1, 5, 7, 10}},            // Code 128 keeps any ratio
      {abctEAN13, 2, {1, 2, 3, 4}},
  };
  for (const Case& c : cases) {
    TQELBarcode bc;
    bc.FType = c.Type;
    bc.FRatio = c.Ratio;
    bc.SetText(u"12");
    // The widths are read after MakeData, which sets them for the kind. One short text serves
    // every kind here because its validity is not looked at.
    bc.MakeData();
    EXPECT_EQ(bc.FModules, c.Modules) << int(c.Type);
  }
}

TEST(Barcode, CheckDigitsAndLengths)
{
  struct Case {
    const char* Name;
    TQELBarcodeType Type;
    const char16_t* Text;
    bool Valid;
    const char16_t* TextCS;
    // The sums follow from the symbol layouts: EAN-13 is 3 + 42 + 5 + 42 + 3 = 95, EAN-8 is 3 + 28
    // + 5 + 28 + 3 = 67, and the 2-digit supplement is 4 + 7 + 2 + 7 = 20.
    size_t Modules;  // sum of module widths with ratio 2 (0: not checked)
  } cases[] = {
      {"EAN-13 worked example", abctEAN13, u"400638133393", true, u"4006381333931", 95},
      {"EAN-13 with its check digit is too long", abctEAN13, u"4006381333931", false, u"", 0},
      {"blanks around a number are trimmed", abctEAN13, u" 400638133393 ", true, u"4006381333931", 95},
      {"EAN-8", abctEAN8, u"9638507", true, u"96385074", 67},
      {"UPC-A", abctUPC_A, u"03600029145", true, u"036000291452", 95},
      // 425261 stands for the UPC-A number 04210000526 (check digit 4).
      {"UPC-E takes the check digit of its expanded number", abctUPC_E0, u"425261", true, u"4252614", 51},
      {"UPC-E with a wrong length", abctUPC_E0, u"42526", false, u"", 0},
      {"Code 128 C puts a 0 before an odd count", abct128C, u"97531", true, u"097531", 0},
      {"odd interleaved 2 of 5 gets its check digit", abct2_5_interleaved, u"1234567", true, u"12345670", 0},
      {"odd interleaved 2 of 5 without check digit gets a leading 0", abct2_5_interleaved, u"123", true, u"0123", 0},
      {"2-digit supplement", abctUPC_Supp2, u"34", true, u"345", 20},
      {"5-digit supplement", abctUPC_Supp5, u"52495", true, u"524951", 47},
      {"supplement of a wrong length", abctUPC_Supp5, u"5249", false, u"", 0},
      {"Code 39 outside its set", abct39, u"abc", false, u"", 0},
      {"Code 128 B outside its set", abct128B, u"caf\u00e9", false, u"", 0},
      {"Code 128 A has no lower case", abct128A, u"abc", false, u"", 0},
      {"Code 93 outside its set", abct93, u"a", false, u"", 0},
      {"Codabar outside its set", abctCodabar, u"12X4", false, u"", 0},
      {"a digits-only kind with a letter", abctEAN8, u"12a4567", false, u"", 0},
      {"MSI", abctMSI, u"80523", true, u"805230", 0},
      {"EAN-128 C with FNC1 markers", abctEAN128C, u"&FNC1;0101234", true, u"01012347", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    // Switches the check digit off for the 3-digit interleaved text alone. With it on, "1234567"
    // gains a final 0; with it off, "123" is made even by a leading 0 instead.
    const bool checkSum = c.Type != abct2_5_interleaved || std::u16string_view(c.Text).size() != 3;
    const BarcodeMade m = MakeBarcode(c.Type, c.Text, checkSum);
    EXPECT_EQ(m.Valid, c.Valid);
    if (!c.Valid) {
      // A refused text must leave no module characters behind, or a caller that skips FValid would
      // draw bars for it. TextCS is not compared in that case.
      EXPECT_TRUE(m.Data.empty());
      continue;
    }
    EXPECT_EQ(U8(m.TextCS), U8(c.TextCS));
    if (c.Modules) {
      // This object never runs MakeData, so DoLines expands with the default module widths, which
      // the sums in the table assume.
      TQELBarcode bc;
      std::vector<int32_t> lines;
      bc.DoLines(m.Data, lines);
      // DoLines closes the bars with one extra white entry, so 95 modules give 96 entries.
      EXPECT_EQ(lines.size(), c.Modules + 1);
    }
  }
}

TEST(Barcode, DoLinesExpandsModuleCharacters)
{
  TQELBarcode bc;
  std::vector<int32_t> lines;
  // Here '5' is a full bar and '0' a space, both one module wide; the last 0 is the closing entry.
  bc.DoLines(u"505", lines);
  EXPECT_EQ(lines, (std::vector<int32_t>{255, 0, 255, 0}));
  // 'A' is a half-height bar of one module, '1' a space of two and '6' a full bar of two. The same
  // vector is passed again, so this also shows that DoLines replaces old entries and does not
  // append.
  bc.DoLines(u"A16", lines);
  EXPECT_EQ(lines, (std::vector<int32_t>{127, 0, 0, 255, 255, 0}));
  // '4' is no module character, and it raises instead of being skipped.
  EXPECT_THROW(bc.DoLines(u"54", lines), QELException);
}

TEST(Barcode, KindsWithoutBarsRaise)
{
  for (TQELBarcodeType t : {abctUnknown, abctQR}) {
    TQELBarcode bc;
    bc.FType = t;
    bc.SetText(u"123");
    // A kind without bars is an exception, unlike a text the kind cannot hold, which just leaves
    // FValid false.
    EXPECT_THROW(bc.MakeData(), QELException) << int(t);
  }
}

TEST(Barcode, LongMsiTextsDoNotOverflow)
{
  // Forty digits: the even-position digits form a number far beyond 64 bits.
  const std::u16string text(40, u'9');
  const BarcodeMade m = MakeBarcode(abctMSI, text);
  ASSERT_TRUE(m.Valid);
  // S = 20 x 9 = 180; 2 x 99..9 (20 nines) = 199..98, digit sum 1 + 19 x 9 + 8 = 180;
  // (180 + 180) mod 10 = 0, so the check digit is 0.
  EXPECT_EQ(m.TextCS, text + u"0");
}

TEST(Barcode, ZbarDecodesTheBars)
{
  // A missing decoder fails the test instead of skipping it, so the decoding check cannot silently
  // drop out of a run.
  ASSERT_TRUE(qeltest::HaveProgram("zbarimg")) << "zbarimg is missing: install the Debian package zbar-tools";
  struct Case {
    TQELBarcodeType Type;
    const char16_t* Text;
    bool CheckSum;
    // Given where the reader's answer differs from FTextCS, such as the start and stop letters
    // around the Codabar digits.
    const char* Decoded;  // nullptr: FTextCS
  } cases[] = {
      {abctEAN13, u"400638133393", true, nullptr},
      {abctEAN8, u"9638507", true, nullptr},
      {abctUPC_A, u"03600029145", true, "0036000291452"},  // reported as EAN-13
      {abct128B, u"Hello, World 42", true, nullptr},
      {abct128A, u"CODE 128 A", true, nullptr},
      {abct128C, u"97531", true, nullptr},
      {abct39, u"CODE-39 $5", false, nullptr},
      {abct2_5_interleaved, u"1234567", true, nullptr},
      {abct2_5_interleaved, u"12345", false, nullptr},
      {abct93, u"CODE 93", true, nullptr},
      {abctCodabar, u"40156", true, "A40156B"},
  };
  const std::string dir = qeltest::TempDir();
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(U8(c.Text));
    const BarcodeMade m = MakeBarcode(c.Type, c.Text, c.CheckSum);
    ASSERT_TRUE(m.Valid);
    // DoLines needs the module widths of the kind, and the object inside MakeBarcode is gone. This
    // one is run just to set them; the bars come from m.Data.
    TQELBarcode bc;
    bc.FType = c.Type;
    bc.SetText(c.Text);
    bc.MakeData();  // the module widths of the kind
    std::vector<int32_t> lines;
    bc.DoLines(m.Data, lines);
    const std::string path = dir + "/bars" + std::to_string(n++) + ".pbm";
    qeltest::WriteFile(path, BarsToPbm(lines, 3));
    // --raw prints the decoded data without the name of the symbology, so the output can be
    // compared with the text directly.
    std::string out = qeltest::RunCommand("zbarimg --raw -q " + path + " 2>/dev/null");
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
    EXPECT_EQ(out, c.Decoded ? std::string(c.Decoded) : U8(m.TextCS));
  }
}

}  // namespace
