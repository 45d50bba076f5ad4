// The toolkit canvas: Pango text measured against HarfBuzz's own shaping
// (hb-shape), styled and user-dash pens read back from the pixels, and
// DrawText's layout flags.
#include "Platform/Linux/DeviceContext_Linux.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "Platform/Strings.h"
#include "TestSupport.h"

namespace {

// The advance width hb-shape gives for AText in the font file at APixels:
// shaped at 2000 pixels (so its whole-number advances lose nothing) and
// scaled down.
double TkHbShapeWidth(const std::string& AFontFile, const std::string& AText, double APixels)
{
  int rc = -1;
  const std::string out = qeltest::RunCommand("hb-shape --font-size=2000 --output-format=json --no-glyph-names '" +
                                                  AFontFile + "' '" + AText + "'",
                                              &rc);
  EXPECT_EQ(rc, 0) << out;
  double sum = 0;
  for (size_t at = out.find("\"ax\":"); at != std::string::npos; at = out.find("\"ax\":", at + 1))
    sum += std::strtod(out.c_str() + at + 5, nullptr);
  return sum * APixels / 2000.0;
}

std::string TkFontFile(const std::string& AFamily)
{
  int rc = -1;
  const std::string conf = std::string(QEL_SOURCE_DIR) + "/Src/Platform/Linux/fonts.conf";
  std::string file =
      qeltest::RunCommand("FONTCONFIG_FILE='" + conf + "' fc-match -f '%{file}' '" + AFamily + "'", &rc);
  EXPECT_EQ(rc, 0);
  return file;
}

// Lengths of the runs of pixels along row AY from AX0 to AX1 (exclusive),
// alternating, starting with a run of "ink" (not white).
std::vector<int> TkRunsAlongRow(TQELLinuxDC& ADC, int AY, int AX0, int AX1)
{
  std::vector<int> runs;
  bool ink = true;
  int len = 0;
  for (int x = AX0; x < AX1; ++x) {
    const bool here = ADC.GetPixel(x, AY) != 0xFFFFFF;
    if (here == ink) {
      ++len;
    } else {
      runs.push_back(len);
      ink = here;
      len = 1;
    }
  }
  runs.push_back(len);
  return runs;
}

}  // namespace

TEST(ToolkitCanvas, TextWidthsFollowHarfBuzzWithinAPixel)
{
  ASSERT_TRUE(qeltest::HaveProgram("hb-shape")) << "hb-shape missing: install the Debian package libharfbuzz-bin";
  ASSERT_TRUE(qeltest::HaveProgram("fc-match")) << "fc-match missing: install the Debian package fontconfig";
  struct TCase {
    const char16_t* Name;   // what the canvas is asked for
    const char* Family;     // what fonts.conf maps it to
    double Pixels;
    const char* Text;
  };
  const TCase cases[] = {
      {u"Calibri", "Carlito", 20, "Hello World"},
      {u"Carlito", "Carlito", 14.6667, "The quick brown fox jumps"},
      {u"Arial", "Liberation Sans", 16, "Hello World"},
      {u"Liberation Sans", "Liberation Sans", 33, "Wavy AVATAR, office"},
  };
  TQELLinuxDC dc(10, 10);
  for (const TCase& c : cases) {
    TQELLinuxTextFont font;
    font.Name = c.Name;
    font.Height = 0;
    font.Size = c.Pixels * 72.0 / 96.0;  // points at 96 pixels per inch
    dc.SetTextFont(font);
    const double expected = TkHbShapeWidth(TkFontFile(c.Family), c.Text, c.Pixels);
    EXPECT_NEAR(dc.TextWidthF(U16(c.Text)), expected, 1.0) << U8(c.Name) << " " << c.Text;
    EXPECT_NEAR(dc.TextWidth(U16(c.Text)), expected, 1.0) << U8(c.Name) << " " << c.Text;
  }
  // Carlito and Liberation Sans are different fonts: the same text measures
  // differently, so the mapping is real.
  TQELLinuxTextFont a, b;
  a.Name = u"Calibri";
  b.Name = u"Arial";
  a.Height = b.Height = -20;
  dc.SetTextFont(a);
  const double wa = dc.TextWidthF(u"Hello World");
  dc.SetTextFont(b);
  EXPECT_GT(std::abs(dc.TextWidthF(u"Hello World") - wa), 3.0);
  EXPECT_GT(dc.TextHeight(u""), 18);
  EXPECT_EQ(dc.TextExtent(u"").cx, 0);
}

TEST(ToolkitCanvas, PenPatternsReadBackFromThePixels)
{
  struct TCase {
    const char* What;
    TQELLinuxPenStyle Style;
    int Width;
    std::vector<int32_t> User;
    TQELLinuxPenEndCap Cap;
    std::vector<int> Runs;  // ink, gap, ink ... from the line's start
  };
  const TCase cases[] = {
      {"user 4-2 cosmetic", TQELLinuxPenStyle::UserStyle, 1, {4, 2}, TQELLinuxPenEndCap::Flat, {4, 2, 4, 2, 4, 2}},
      {"user 7-3-1-3 cosmetic", TQELLinuxPenStyle::UserStyle, 1, {7, 3, 1, 3}, TQELLinuxPenEndCap::Flat,
       {7, 3, 1, 3, 7, 3, 1, 3}},
      {"user 6-4 width 3 flat", TQELLinuxPenStyle::UserStyle, 3, {6, 4}, TQELLinuxPenEndCap::Flat, {6, 4, 6, 4, 6, 4}},
      {"user 6-4 width 3 square ends", TQELLinuxPenStyle::UserStyle, 3, {6, 4}, TQELLinuxPenEndCap::Square,
       {9, 1, 9, 1}},
      {"dash cosmetic", TQELLinuxPenStyle::Dash, 1, {}, TQELLinuxPenEndCap::Flat, {18, 6, 18, 6}},
      {"dash-dot cosmetic", TQELLinuxPenStyle::DashDot, 1, {}, TQELLinuxPenEndCap::Flat, {9, 6, 3, 6, 9, 6}},
      {"dash-dot-dot cosmetic", TQELLinuxPenStyle::DashDotDot, 1, {}, TQELLinuxPenEndCap::Flat, {9, 3, 3, 3, 3, 3, 9}},
      {"alternate", TQELLinuxPenStyle::Alternate, 1, {}, TQELLinuxPenEndCap::Flat, {1, 1, 1, 1, 1, 1}},
      {"dot cosmetic", TQELLinuxPenStyle::Dot, 1, {}, TQELLinuxPenEndCap::Flat, {3, 3, 3, 3}},
      {"dash width 2", TQELLinuxPenStyle::Dash, 2, {}, TQELLinuxPenEndCap::Flat, {6, 2, 6, 2}},
  };
  for (const TCase& c : cases) {
    TQELLinuxDC dc(120, 20);
    dc.FillRect({0, 0, 120, 20}, 0xFFFFFF);
    dc.SetBkMode(TQELLinuxDC::TRANSPARENT);
    dc.SetPen(c.Style, c.Width, 0x000000);
    if (!c.User.empty()) dc.SetPenUserDashes(c.User);
    dc.SetPenEndCap(c.Cap);
    dc.MoveTo(10, 10);
    dc.LineTo(110, 10);
    // For square ends the first dash grows by half the width before the
    // start too: read from there.
    const int from = c.Cap == TQELLinuxPenEndCap::Square ? 9 : 10;
    std::vector<int> runs = TkRunsAlongRow(dc, 10, from, 110);
    runs.resize(std::min(runs.size(), c.Runs.size()));
    EXPECT_EQ(runs, c.Runs) << c.What;
  }
  // The pattern goes on from one segment to the next.
  TQELLinuxDC dc(60, 20);
  dc.FillRect({0, 0, 60, 20}, 0xFFFFFF);
  dc.SetPen(TQELLinuxPenStyle::Solid, 1, 0);
  dc.SetPenUserDashes({5, 5});
  dc.SetBkMode(TQELLinuxDC::TRANSPARENT);
  dc.MoveTo(0, 5);
  dc.LineTo(7, 5);
  dc.LineTo(30, 5);
  EXPECT_EQ(TkRunsAlongRow(dc, 5, 0, 30), (std::vector<int>{5, 5, 5, 5, 5, 5}));
}

TEST(ToolkitCanvas, DrawTextWrapsShortensAndMeasures)
{
  TQELLinuxDC dc(400, 200);
  TQELLinuxTextFont font;
  font.Name = u"Liberation Sans";
  font.Height = -16;
  dc.SetTextFont(font);
  const int32_t line = dc.TextHeight(u"");
  const std::u16string text = u"The quick brown fox jumps over the lazy dog";
  const int32_t full = dc.TextWidth(text);

  // Word break: lines no wider than the box, more than one of them, and
  // CALCRECT keeps the width and reports the height.
  TQELLinuxRect r{0, 0, 120, 0};
  const int32_t h = dc.DrawText(text, r, TQELLinuxDC::DT_WORDBREAK | TQELLinuxDC::DT_CALCRECT);
  EXPECT_EQ(r.Right, 120);
  EXPECT_EQ(r.Bottom, h);
  EXPECT_GE(h, 3 * line);
  EXPECT_EQ(h % line, 0);

  // Single line CALCRECT: the text's width and one line.
  TQELLinuxRect s{10, 10, 10, 10};
  EXPECT_EQ(dc.DrawText(text, s, TQELLinuxDC::DT_SINGLELINE | TQELLinuxDC::DT_CALCRECT), line);
  EXPECT_EQ(s.Right - s.Left, full);

  // "&" is dropped from the text that is measured; "&&" stays one "&".
  TQELLinuxRect p{0, 0, 0, 0}, q{0, 0, 0, 0};
  dc.DrawText(u"&Save", p, TQELLinuxDC::DT_SINGLELINE | TQELLinuxDC::DT_CALCRECT);
  dc.DrawText(u"Save", q, TQELLinuxDC::DT_SINGLELINE | TQELLinuxDC::DT_CALCRECT);
  EXPECT_EQ(p.Right, q.Right);
  TQELLinuxRect amp{0, 0, 0, 0};
  dc.DrawText(u"a&&b", amp, TQELLinuxDC::DT_SINGLELINE | TQELLinuxDC::DT_CALCRECT);
  EXPECT_EQ(amp.Right, dc.TextWidth(u"a&b"));

  // End ellipsis: the ink stays inside a box narrower than the text, and
  // the text is cut (ink ends well before the full width would).
  dc.FillRect({0, 0, 400, 200}, 0xFFFFFF);
  dc.SetBkMode(TQELLinuxDC::TRANSPARENT);
  TQELLinuxRect e{0, 0, 150, line};
  dc.DrawText(text, e, TQELLinuxDC::DT_SINGLELINE | TQELLinuxDC::DT_END_ELLIPSIS | TQELLinuxDC::DT_NOCLIP);
  int lastInk = -1;
  for (int x = 0; x < 400; ++x)
    for (int y = 0; y < line; ++y)
      if (dc.GetPixel(x, y) != 0xFFFFFF) lastInk = x;
  EXPECT_GT(lastInk, 100);
  EXPECT_LT(lastInk, 150);
  ASSERT_GT(full, 250);
  // Without the flag and without clipping the same text runs on.
  dc.FillRect({0, 0, 400, 200}, 0xFFFFFF);
  TQELLinuxRect n{0, 0, 150, line};
  dc.DrawText(text, n, TQELLinuxDC::DT_SINGLELINE | TQELLinuxDC::DT_NOCLIP);
  lastInk = -1;
  for (int x = 0; x < 400; ++x)
    for (int y = 0; y < line; ++y)
      if (dc.GetPixel(x, y) != 0xFFFFFF) lastInk = x;
  EXPECT_GT(lastInk, 240);

  // Centred and right-aligned single lines put the ink where the flags say.
  struct TAlignCase {
    uint32_t Flags;
    int32_t Left;  // expected left of the ink, within 2 px
  };
  const int32_t w = dc.TextWidth(u"Mid");
  const TAlignCase aligns[] = {{0, 0}, {TQELLinuxDC::DT_CENTER, (200 - w) / 2}, {TQELLinuxDC::DT_RIGHT, 200 - w}};
  for (const TAlignCase& a : aligns) {
    dc.FillRect({0, 0, 400, 200}, 0xFFFFFF);
    TQELLinuxRect box{0, 0, 200, 40};
    dc.DrawText(u"Mid", box, TQELLinuxDC::DT_SINGLELINE | TQELLinuxDC::DT_VCENTER | a.Flags);
    int first = -1, top = -1;
    for (int x = 0; x < 200 && first < 0; ++x)
      for (int y = 0; y < 40; ++y)
        if (dc.GetPixel(x, y) != 0xFFFFFF) {
          first = x;
          break;
        }
    for (int y = 0; y < 40 && top < 0; ++y)
      for (int x = 0; x < 200; ++x)
        if (dc.GetPixel(x, y) != 0xFFFFFF) {
          top = y;
          break;
        }
    EXPECT_NEAR(first, a.Left, 2) << a.Flags;
    EXPECT_GE(top, (40 - line) / 2) << "vertically centred";
  }
}

TEST(ToolkitCanvas, HostileTextAndPensStayBounded)
{
  TQELLinuxDC dc(50, 50);
  std::u16string text(100000, u'W');
  text[5] = 0xD800;  // a lone surrogate
  text[6] = 0;
  TQELLinuxRect r{0, 0, 50, 50};
  dc.DrawText(text, r, TQELLinuxDC::DT_WORDBREAK | TQELLinuxDC::DT_END_ELLIPSIS);
  TQELLinuxTextFont huge;
  huge.Height = -2000000000;
  dc.SetTextFont(huge);
  EXPECT_LE(dc.TextFontPixels(), 2000.0);
  std::vector<int32_t> many(100, 0);
  dc.SetPenUserDashes(many);  // entries clamped to 1, at most 16
  EXPECT_EQ(dc.GetPenUserDashes().size(), 16u);
  dc.MoveTo(-1000000, 3);
  dc.LineTo(1000000, 3);
}
