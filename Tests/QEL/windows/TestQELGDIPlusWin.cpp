// The GDI+ drawing class's decorations of a selected graphic: grips by
// style, the adjust handle and the size and angle labels; and the device's
// BitBlt, which draws nothing.
#include "QEL/windows/QELGDI_Win.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "QEL/foundation/QELGraphicTypes.h"

namespace {

constexpr uint32_t kPlusWhite = 0xFFFFFF;

// A 200 x 200 device at 96 pixels per inch, white.
std::unique_ptr<TQELGDIWin> PlusWhiteDevice()
{
  auto gdi = std::make_unique<TQELGDIWin>();
  gdi->SetSize(200, 200);
  gdi->GetDC()->FillRect({0, 0, 200, 200}, kPlusWhite);
  return gdi;
}

// COLORREF (0x00BBGGRR) of a pixel.
uint32_t PlusPixel(TQELGDIWin& AGDI, int32_t AX, int32_t AY) { return AGDI.GetDC()->GetPixel(AX, AY); }

// The bounding box of the pixels of exactly AColor; Left > Right when none.
TQELLinuxRect PlusColourBox(TQELGDIWin& AGDI, uint32_t AColor)
{
  TQELLinuxRect r{200, 200, -1, -1};
  for (int32_t y = 0; y < 200; ++y)
    for (int32_t x = 0; x < 200; ++x)
      if (PlusPixel(AGDI, x, y) == AColor) {
        r.Left = std::min(r.Left, x);
        r.Top = std::min(r.Top, y);
        r.Right = std::max(r.Right, x);
        r.Bottom = std::max(r.Bottom, y);
      }
  return r;
}

bool PlusAllWhite(TQELGDIWin& AGDI)
{
  for (int32_t y = 0; y < 200; ++y)
    for (int32_t x = 0; x < 200; ++x)
      if (PlusPixel(AGDI, x, y) != kPlusWhite) return false;
  return true;
}

TQELGraphicGrip PlusGrip(TQELGrGripStyle AStyle, TQELGrGripHit AHit)
{
  TQELGraphicGrip g;
  g.OrigX = 60;
  g.OrigY = 60;
  g.Style = AStyle;
  g.Hit = AHit;
  return g;
}

}  // namespace

// Every grip below sits at p = (40 + 60, 40 + 60) = (100, 100).
TEST(GDIPlusWinGrips, EachStyleHasItsBoxAndColour)
{
  const struct {
    TQELGrGripStyle Style;
    TQELGrGripHit Hit;
    uint32_t Fill;  // COLORREF
    TQELLinuxRect Box;
  } cases[] = {
      // Pixel centres lie on whole coordinates, as GDI+ draws: a fill from
      // 100 to 106 covers pixels 101..105 fully. Outlines (2 pixels grey,
      // 1 pixel black for crop grips) cover the box's edge pixels.
      {aggsSquare, aghE, 0xF0CAA6, {98, 98, 102, 102}},          // 8 x 8 centred on p: 96..104
      {aggsSmallSquare, aghNW, 0xB08A66, {101, 101, 105, 105}},  // 6 x 6 moved 3 inward: 100..106
      {aggsSmallSquare, aghSE, 0xB08A66, {95, 95, 99, 99}},      // 94..100
      {aggsSmallSquare, aghN, 0xB08A66, {98, 101, 102, 105}},    // x 97..103, y 100..106
      {aggsCrop, aghN, 0x0000AF, {97, 97, 103, 103}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(int(c.Style)) + "/" + std::to_string(int(c.Hit)));
    auto gdi = PlusWhiteDevice();
    const TQELGraphicGrip grip = PlusGrip(c.Style, c.Hit);
    gdi->DrawGrip(40, 40, &grip);
    const TQELLinuxRect box = PlusColourBox(*gdi, c.Fill);
    EXPECT_EQ(std::vector<int32_t>({box.Left, box.Top, box.Right, box.Bottom}),
              std::vector<int32_t>({c.Box.Left, c.Box.Top, c.Box.Right, c.Box.Bottom}));
  }
}

TEST(GDIPlusWinGrips, CropMarksRunAcrossTheirEdge)
{
  for (const TQELGrGripHit hit : {aghN, aghS, aghE, aghW}) {
    SCOPED_TRACE(int(hit));
    auto gdi = PlusWhiteDevice();
    const TQELGraphicGrip grip = PlusGrip(aggsCrop, hit);
    gdi->DrawGrip(40, 40, &grip);
    const bool horizontal = hit == aghN || hit == aghS;
    // 16 pixels out from p, beyond the box, along the mark only.
    EXPECT_NE(PlusPixel(*gdi, horizontal ? 86 : 100, horizontal ? 100 : 86), kPlusWhite);
    EXPECT_EQ(PlusPixel(*gdi, horizontal ? 100 : 86, horizontal ? 86 : 100), kPlusWhite);
    EXPECT_EQ(PlusPixel(*gdi, horizontal ? 80 : 100, horizontal ? 100 : 80), kPlusWhite);  // ends at 16
  }
}

TEST(GDIPlusWinGrips, TheRotationGripIsGreenAndHangsFromTheTop)
{
  auto gdi = PlusWhiteDevice();
  const TQELGraphicGrip grip = PlusGrip(aggsRound, aghRotate);
  gdi->DrawGrip(40, 40, &grip);
  EXPECT_EQ(PlusPixel(*gdi, 100, 100), 0x00FF00u);
  // A line from p up to the graphic's top edge (y = 40), not beyond.
  for (const int32_t y : {45, 70, 90}) EXPECT_NE(PlusPixel(*gdi, 100, y), kPlusWhite) << y;
  EXPECT_EQ(PlusPixel(*gdi, 100, 37), kPlusWhite);
  // Another round grip is blue and has no line.
  auto plain = PlusWhiteDevice();
  const TQELGraphicGrip round = PlusGrip(aggsRound, aghNE);
  plain->DrawGrip(40, 40, &round);
  EXPECT_EQ(PlusPixel(*plain, 100, 100), 0xF0CAA6u);
  EXPECT_EQ(PlusPixel(*plain, 100, 80), kPlusWhite);
}

TEST(GDIPlusWinGrips, AdjustGripsAndMissingGripsDrawNothing)
{
  auto gdi = PlusWhiteDevice();
  const TQELGraphicGrip grip = PlusGrip(aggsAdjust, aghAdjust);
  gdi->DrawGrip(40, 40, &grip);
  gdi->DrawGrip(40, 40, nullptr);
  gdi->GetGDIP()->DrawHandle(40, 40, nullptr);
  EXPECT_TRUE(PlusAllWhite(*gdi));
}

TEST(GDIPlusWinGrips, TheAdjustHandleIsAMagentaBox)
{
  auto gdi = PlusWhiteDevice();
  TQELGraphicHandle handle(nullptr);
  handle.FOrigX = 30;
  handle.FOrigY = 50;
  gdi->GetGDIP()->DrawHandle(40, 40, &handle);
  const TQELLinuxRect box = PlusColourBox(*gdi, 0xFF00FF);
  EXPECT_EQ(std::vector<int32_t>({box.Left, box.Top, box.Right, box.Bottom}),
            std::vector<int32_t>({68, 88, 72, 92}));  // centred on (70, 90)
  EXPECT_DOUBLE_EQ(gdi->GetGDIP()->GetPen().Width, 1);  // the pen is thin again
}

TEST(GDIPlusWinLabels, EachStyleSitsOnItsSideOfThePoint)
{
  const struct {
    TQELTextLableStyle Style;
    const char* Where;
  } cases[] = {{atlsHorizBottom, "below, centred"}, {atlsVertLeft, "right, centred"}, {atlsRotate, "above right"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Where);
    auto gdi = PlusWhiteDevice();
    gdi->TextLabel(u"5.00 cm", 100, 100, c.Style);
    const TQELLinuxRect black = PlusColourBox(*gdi, 0x000000);
    ASSERT_LE(black.Left, black.Right);
    const int32_t h = black.Bottom - black.Top + 1;
    ASSERT_GT(h, 6);
    ASSERT_GT(black.Right - black.Left, h);  // wider than high
    // White text inside the black box.
    int whiteInside = 0;
    for (int32_t y = black.Top; y <= black.Bottom; ++y)
      for (int32_t x = black.Left; x <= black.Right; ++x) whiteInside += PlusPixel(*gdi, x, y) == kPlusWhite;
    EXPECT_GT(whiteInside, 5);
    switch (c.Style) {
      case atlsHorizBottom:
        EXPECT_NEAR((black.Left + black.Right) / 2.0, 100, 1.5);
        EXPECT_GT(black.Top, 100);
        break;
      case atlsVertLeft:
        EXPECT_GT(black.Left, 100);
        EXPECT_NEAR((black.Top + black.Bottom) / 2.0, 100, 1.5);
        break;
      case atlsRotate:
        EXPECT_GT(black.Left, 100);
        EXPECT_LT(black.Bottom, 100);
        break;
    }
  }
}

TEST(GDIWinBitBlt, DrawsNothing)
{
  auto gdi = PlusWhiteDevice();
  auto other = PlusWhiteDevice();
  other->GetDC()->FillRect({0, 0, 200, 200}, 0);
  gdi->BitBlt(0, 0, other->GetDC(), 0, 0, 200, 200);
  gdi->BitBlt(0, 0, nullptr, 0, 0, 200, 200);
  EXPECT_TRUE(PlusAllWhite(*gdi));
}
