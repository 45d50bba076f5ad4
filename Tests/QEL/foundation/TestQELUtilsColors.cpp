// Colour helpers.
#include <gtest/gtest.h>

#include <cstdlib>

#include "Platform/Strings.h"
#include "QEL/foundation/QELUtils.h"

namespace {

TRGBRec Rgb(int R, int G, int B)
{
  TRGBRec c;
  c.Red = uint8_t(R);
  c.Green = uint8_t(G);
  c.Blue = uint8_t(B);
  return c;
}

TEST(QELUtilsColors, PackingAndByteOrder)
{
  EXPECT_EQ(MakeRGB(0x12, 0x34, 0x56), 0x123456u);
  EXPECT_EQ(RevRGB(0xAA112233u), 0x00332211u);
  EXPECT_EQ(RevRGB(RevRGB(0x00ABCDEFu)), 0x00ABCDEFu);
  int32_t r = 0, g = 0, b = 0;
  SplitRGB(0xFF123456u, r, g, b);
  EXPECT_EQ(r, 0x12);
  EXPECT_EQ(g, 0x34);
  EXPECT_EQ(b, 0x56);
  // TRGBRec keeps red in its lowest byte.
  TRGBRec rec = Rgb(0x11, 0x22, 0x33);
  EXPECT_EQ(rec.GetValue(), 0x00332211u);
  rec.SetValue(0x04030201u);
  EXPECT_EQ(rec.R(), 1);
  EXPECT_EQ(rec.Index(), 4);
}

TEST(QELUtilsColors, RGBStrToColor)
{
  struct TCase {
    const char16_t* S;
    uint32_t Expected;
  };
  const TCase cases[] = {
      {u"rgb(255,0,128)", 0xFF0080}, {u"rgb(300,-5,7)", 0xFF0007}, {u"rgb(1, 2, 3)", 0x010203},
      {u"rgb(x,2,3)", 0x000203},     {u"rgb(1,2)", 0x0102},        {u"rgb()", 0},
      {u"", 0},                      {u"rgb(", 0},
  };
  for (const TCase& c : cases) EXPECT_EQ(RGBStrToColor(c.S), c.Expected) << U8(c.S);
}

TEST(QELUtilsColors, DarkerAndLighterStayInRange)
{
  struct TCase {
    uint32_t C;
    double Factor;
    uint32_t Darker, Lighter;
  };
  const TCase cases[] = {
      {0x808080, 1.0, 0x808080, 0x808080},
      {0x808080, 0.0, 0x000000, 0xFFFFFF},
      {0x000000, 0.5, 0x000000, 0x808080},  // 127.5 rounds to even 128
      {0xFF8000, 0.5, 0x804000, 0xFFC080},  // 255 x 0.5 + 128 would be 256: limited to 255
      {0xFF0000, 0.5, 0x800000, 0xFF8080},
      {0x808080, 2.0, 0xFFFFFF, 0x010101},  // beyond 1: 256 is limited, no carry into the next byte
  };
  for (const TCase& c : cases) {
    EXPECT_EQ(DarkerColor(c.C, c.Factor), c.Darker) << std::hex << c.C << " " << c.Factor;
    EXPECT_EQ(LighterColor(c.C, c.Factor), c.Lighter) << std::hex << c.C << " " << c.Factor;
  }
}

TEST(QELUtilsColors, RGBToHSLIsTheHueSaturationValueModel)
{
  struct TCase {
    int R, G, B, H, S, L;
  };
  const TCase cases[] = {
      {255, 0, 0, 0, 255, 255},   {0, 255, 0, 120, 255, 255}, {0, 0, 255, 240, 255, 255},
      {255, 0, 255, 300, 255, 255},  // negative hue wraps
      {10, 10, 10, 0, 0, 10},     {255, 128, 0, 30, 255, 255}, {100, 50, 50, 0, 127, 100},
  };
  for (const TCase& c : cases) {
    int32_t h = -1, s = -1, l = -1;
    RGBToHSL(c.R, c.G, c.B, h, s, l);
    EXPECT_EQ(h, c.H) << c.R << "," << c.G << "," << c.B;
    EXPECT_EQ(s, c.S) << c.R << "," << c.G << "," << c.B;
    EXPECT_EQ(l, c.L) << c.R << "," << c.G << "," << c.B;
  }
  int32_t h = -1, s = -1, l = -1;
  RGBToHSL(0x00FF00u, h, s, l);
  EXPECT_EQ(h, 120);
}

TEST(QELUtilsColors, HLSExamples)
{
  const THLSRec red = RGBToHLS(Rgb(255, 0, 0));
  EXPECT_EQ(red, (THLSRec{0, 127, 255}));
  EXPECT_EQ(HLSToRGB(THLSRec{0, 127, 255}), Rgb(253, 1, 1));
  // A hue just below red wraps round the circle.
  EXPECT_EQ(RGBToHLS(Rgb(255, 0, 10)).H, 255);
  // The HSL forms agree with HLSToRGB.
  EXPECT_EQ(HSLToRGB(0, 255, 127), 0xFD0101u);
  EXPECT_EQ(HSLToRGB(0x00FF7Fu), 0xFD0101u);
}

TEST(QELUtilsColors, HLSRoundTrips)
{
  // Greys come back exactly.
  for (int v = 0; v < 256; ++v) {
    const THLSRec hls = RGBToHLS(Rgb(v, v, v));
    EXPECT_EQ(hls.S, 0);
    EXPECT_EQ(HLSToRGB(hls), Rgb(v, v, v)) << v;
  }
  // Colours come back within the integer scales' rounding: a hue step
  // moves a channel by up to six levels, and lightness and saturation are
  // truncated as well.
  int worst = 0;
  for (int r = 0; r < 256; r += 15)
    for (int g = 0; g < 256; g += 15)
      for (int b = 0; b < 256; b += 15) {
        const TRGBRec back = HLSToRGB(RGBToHLS(Rgb(r, g, b)));
        worst = std::max({worst, std::abs(back.Red - r), std::abs(back.Green - g), std::abs(back.Blue - b)});
      }
  EXPECT_LE(worst, 12);
  // The worst of them, worked through the formulas by hand.
  EXPECT_EQ(RGBToHLS(Rgb(225, 0, 195)), (THLSRec{220, 112, 255}));
  EXPECT_EQ(HLSToRGB(THLSRec{220, 112, 255}), Rgb(223, 1, 183));
}

}  // namespace
