// The bar generator judged from outside: the bars drawn as a PNG (3 pixels
// a module, a quiet zone of 12 modules) are decoded by zbarimg (Debian
// package zbar-tools) and by the ZXing library; the kinds no reader knows
// (MSI, PostNet, industrial and matrix 2 of 5, the UPC supplements) are
// compared with their published bar tables.
#include <gtest/gtest.h>
#include <png.h>

#include <ZXing/ReadBarcode.h>

#include <string>
#include <vector>

#include "Platform/Strings.h"
#include "QEL/formula/QELBarcode.h"
#include "TestSupport.h"

namespace {

constexpr int RptBarScale = 3;
constexpr int RptBarQuiet = 12 * RptBarScale;
constexpr int RptBarHeight = 90;

// The lines of a text of a kind; empty when MakeData rejected it.
std::vector<int32_t> RptBarLines(TQELBarcodeType AType, const std::u16string& AText, std::u16string* ATextCS = nullptr,
                                 bool ACheckSum = true) {
  TQELBarcode bc;
  bc.FType = AType;
  bc.FCheckSum = ACheckSum;
  bc.SetText(AText);
  std::u16string data = bc.MakeData();
  std::vector<int32_t> lines;
  if (!bc.FValid) return lines;
  if (ATextCS) *ATextCS = bc.FTextCS;
  bc.DoLines(data, lines);
  lines.pop_back();  // the closing 0
  return lines;
}

// Grey pixels, white background, black bars; half-height bars fill the
// lower half.
std::vector<uint8_t> RptBarPixels(const std::vector<int32_t>& ALines, int& AWidth) {
  AWidth = int(ALines.size()) * RptBarScale + 2 * RptBarQuiet;
  std::vector<uint8_t> px(size_t(AWidth) * RptBarHeight, 255);
  for (int y = 10; y < RptBarHeight - 10; ++y)
    for (size_t i = 0; i < ALines.size(); ++i) {
      bool black = ALines[i] == 255 || (ALines[i] == 127 && y >= RptBarHeight / 2);
      if (!black) continue;
      for (int k = 0; k < RptBarScale; ++k) px[size_t(y) * AWidth + RptBarQuiet + i * RptBarScale + k] = 0;
    }
  return px;
}

bool RptWritePng(const std::string& APath, const std::vector<uint8_t>& APixels, int AWidth) {
  png_image img{};
  img.version = PNG_IMAGE_VERSION;
  img.width = png_uint_32(AWidth);
  img.height = RptBarHeight;
  img.format = PNG_FORMAT_GRAY;
  return png_image_write_to_file(&img, APath.c_str(), 0, APixels.data(), AWidth, nullptr) != 0;
}

// "1" full bar, "h" half-height bar, "0" space, one character a module.
std::string RptBarBits(const std::vector<int32_t>& ALines) {
  std::string s;
  for (int32_t v : ALines) s += v == 255 ? '1' : v == 127 ? 'h' : '0';
  return s;
}

// The EAN digit codes of sets A (odd parity) and B (even parity).
const char* const RptEanL[10] = {"0001101", "0011001", "0010011", "0111101", "0100011",
                                 "0110001", "0101111", "0111011", "0110111", "0001011"};
const char* const RptEanG[10] = {"0100111", "0110011", "0011011", "0100001", "0011101",
                                 "0111001", "0000101", "0010001", "0001001", "0010111"};

TEST(RptBarcodeDecode, ZbarAndZxingReadTheBars) {
  ASSERT_TRUE(qeltest::HaveProgram("zbarimg")) << "zbarimg is missing: install the Debian package zbar-tools";
  struct Case {
    TQELBarcodeType Type;
    std::u16string Text;
    bool CheckSum;
    std::string Zbar;   // zbarimg's "SYMBOLOGY:data"
    std::string Zxing;  // ZXing's text
  };
  const Case cases[] = {
      {abctEAN13, u"400638133393", true, "EAN-13:4006381333931", "4006381333931"},
      {abctEAN8, u"9638507", true, "EAN-8:96385074", "96385074"},
      {abctUPC_A, u"03600029145", true, "EAN-13:0036000291452", "036000291452"},
      // zbarimg reports UPC-E expanded: 425261 is UPC-A 04210000526 with check digit 4.
      {abctUPC_E0, u"425261", true, "EAN-13:0042100005264", "04252614"},
      {abct39, u"CODE-39 $5", false, "CODE-39:CODE-39 $5", "CODE-39 $5"},
      {abct93, u"CODE 93", true, "CODE-93:CODE 93", "CODE 93"},
      {abct128A, u"CODE 128 A", true, "CODE-128:CODE 128 A", "CODE 128 A"},
      {abct128B, u"Hello, World 42", true, "CODE-128:Hello, World 42", "Hello, World 42"},
      {abct128C, u"97531", true, "CODE-128:097531", "097531"},
      {abct2_5_interleaved, u"1234567", true, "I2/5:12345670", "12345670"},
      {abct2_5_interleaved, u"12345", false, "I2/5:012345", "012345"},
      {abctCodabar, u"40156", true, "Codabar:A40156B", "40156"},
  };
  const std::string dir = qeltest::TempDir();
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(U8(c.Text));
    std::vector<int32_t> lines = RptBarLines(c.Type, c.Text, nullptr, c.CheckSum);
    ASSERT_FALSE(lines.empty());
    int width = 0;
    std::vector<uint8_t> px = RptBarPixels(lines, width);
    const std::string path = dir + "/rptbar" + std::to_string(n++) + ".png";
    ASSERT_TRUE(RptWritePng(path, px, width));
    std::string out = qeltest::RunCommand("zbarimg -q " + path + " 2>/dev/null");
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
    EXPECT_EQ(out, c.Zbar);
    ZXing::DecodeHints hints;
    hints.setTryRotate(false);
    ZXing::Result r = ZXing::ReadBarcode(ZXing::ImageView(px.data(), width, RptBarHeight, ZXing::ImageFormat::Lum), hints);
    EXPECT_TRUE(r.isValid());
    EXPECT_EQ(std::string(r.bytes().begin(), r.bytes().end()), c.Zxing);
  }
}

TEST(RptBarcodeDecode, EanFamiliesFollowTheDigitTables) {
  // EAN-13 400638133393(1): first digit 4 gives the parity LGLLGG.
  std::string ean13 = "101";
  const std::string text = "4006381333931";
  const char* parity = "LGLLGG";
  for (int i = 0; i < 6; ++i) ean13 += (parity[i] == 'L' ? RptEanL : RptEanG)[text[size_t(i) + 1] - '0'];
  ean13 += "01010";
  for (int i = 7; i < 13; ++i)
    for (const char* p = RptEanL[text[size_t(i)] - '0']; *p; ++p) ean13 += *p == '0' ? '1' : '0';
  ean13 += "101";
  EXPECT_EQ(RptBarBits(RptBarLines(abctEAN13, u"400638133393")), ean13);

  // Supplements: start 1011, digits separated by 01. "34": 34 mod 4 = 2
  // gives even, odd. "52495": check digit 1 gives GLGLL.
  std::string s2 = std::string("1011") + RptEanG[3] + "01" + RptEanL[4];
  EXPECT_EQ(RptBarBits(RptBarLines(abctUPC_Supp2, u"34")), s2);
  std::string s5 = std::string("1011") + RptEanG[5] + "01" + RptEanL[2] + "01" + RptEanG[4] + "01" +
                   RptEanL[9] + "01" + RptEanL[5];
  EXPECT_EQ(RptBarBits(RptBarLines(abctUPC_Supp5, u"52495")), s5);
}

TEST(RptBarcodeDecode, KindsWithoutReaderFollowTheirTables) {
  // PostNet: a frame bar at both ends, five bars a digit, full (1) and half
  // (h) by the weights 7 4 2 1 0; bars one module apart.
  const char* const postnet[10] = {"11hhh", "hhh11", "hh1h1", "hh11h", "h1hh1",
                                   "h1h1h", "h11hh", "1hhh1", "1hh1h", "1h1hh"};
  std::string bars = "1";
  for (char d : std::string("90210")) bars += postnet[d - '0'];
  bars += "1";
  std::string seen;
  for (char c : RptBarBits(RptBarLines(abctPostNet, u"90210")))
    if (c != '0') seen += c;
  EXPECT_EQ(seen, bars);

  // MSI: a 1 bit is a wide bar and a narrow space, a 0 bit a narrow bar and
  // a wide space (wide = 2 modules); start 110, stop 1001; "1234" has the
  // check digit 4.
  std::string msi = "110";
  for (char d : std::string("12344"))
    for (int bit = 3; bit >= 0; --bit) msi += ((d - '0') >> bit) & 1 ? "110" : "100";
  msi += "1001";
  std::u16string cs;
  EXPECT_EQ(RptBarBits(RptBarLines(abctMSI, u"1234", &cs)), msi);
  EXPECT_EQ(cs, u"12344");

  // Two of five: each digit is five elements, two of them wide
  // (NNWWN for 0 ...); industrial codes them in bars only, matrix in bars
  // and spaces. With the default ratio wide is 2 modules.
  const char* const twoOfFive[10] = {"NNWWN", "WNNNW", "NWNNW", "WWNNN", "NNWNW",
                                     "WNWNN", "NWWNN", "NNNWW", "WNNWN", "NWNWN"};
  std::string industrial = "11011010";
  for (char d : std::string("407"))
    for (const char* p = twoOfFive[d - '0']; *p; ++p) industrial += *p == 'W' ? "110" : "10";
  industrial += "11010110";
  EXPECT_EQ(RptBarBits(RptBarLines(abct2_5_industrial, u"407")), industrial);
  std::string matrix = "11101010";  // a 3-module bar starts and ends matrix 2 of 5
  for (char d : std::string("407")) {
    bool bar = true;
    for (const char* p = twoOfFive[d - '0']; *p; ++p, bar = !bar)
      matrix += std::string(*p == 'W' ? 2 : 1, bar ? '1' : '0');
    matrix += "0";
  }
  matrix += "1110101";
  EXPECT_EQ(RptBarBits(RptBarLines(abct2_5_matrix, u"407")), matrix);
}

// Drawing the same barcode twice (every repaint makes the data again) gives
// the same bars, and the text set by the caller stays as it was.
TEST(RptBarcodeDecode, MakeDataIsRepeatable) {
  const std::pair<TQELBarcodeType, std::u16string> cases[] = {
      {abct2_5_interleaved, u"1234567"}, {abctEAN128C, u"&FNC1;0101234"}, {abctUPC_Supp5, u" 52495 "},
      {abct39Extended, u"ab+c"},         {abct93Extended, u"x\ty"},        {abctMSI, u"80523"}};
  for (const auto& [type, text] : cases) {
    TQELBarcode bc;
    bc.FType = type;
    bc.SetText(text);
    std::u16string first = bc.MakeData();
    std::u16string cs = bc.FTextCS;
    EXPECT_TRUE(bc.FValid) << U8(text);
    EXPECT_EQ(bc.MakeData(), first) << U8(text);
    EXPECT_EQ(bc.FTextCS, cs) << U8(text);
    EXPECT_EQ(bc.FText, text) << U8(text);
  }
}

}  // namespace
