// The GDI+ stand-in of the Linux platform layer: anti-aliasing, dash
// patterns times the width, compound lines, alpha, rotation, images with
// crop, scale and flip, arcs as on the page, and text.
#include "Platform/Linux/Graphics_Linux.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace {

constexpr uint32_t kGdipWhite = 0xFFFFFF;

std::unique_ptr<TQELLinuxDC> WhitePage(int32_t AW, int32_t AH)
{
  auto dc = std::make_unique<TQELLinuxDC>(AW, AH);
  dc->FillRect({0, 0, AW, AH}, kGdipWhite);
  return dc;
}

// Darkness 0..255 of a pixel (255 - its green channel).
int Dark(TQELLinuxDC& ADC, int32_t AX, int32_t AY) { return 255 - int((ADC.GetPixel(AX, AY) >> 8) & 0xFF); }

TEST(GraphicsLinux, LinesAreAntiAliasedAndNamePixelCentres)
{
  auto dc = WhitePage(40, 40);
  TQELLinuxGraphics g(dc.get());
  TQELLinuxPen pen;
  g.DrawLine(pen, 2, 10, 30, 10);  // a one-pixel line on row 10 exactly
  EXPECT_EQ(Dark(*dc, 15, 10), 255);
  EXPECT_EQ(Dark(*dc, 15, 9), 0);
  EXPECT_EQ(Dark(*dc, 15, 11), 0);
  g.DrawLine(pen, 2, 15, 30, 35);  // a slanted line leaves partly covered pixels
  int partial = 0;
  for (int32_t y = 15; y < 36; ++y)
    for (int32_t x = 0; x < 40; ++x)
      if (Dark(*dc, x, y) > 10 && Dark(*dc, x, y) < 245) ++partial;
  EXPECT_GT(partial, 10);
  g.SetSmoothing(false);
  auto hard = WhitePage(40, 40);
  TQELLinuxGraphics h(hard.get());
  h.SetSmoothing(false);
  h.DrawLine(pen, 2, 15, 30, 35);
  for (int32_t y = 0; y < 40; ++y)
    for (int32_t x = 0; x < 40; ++x) EXPECT_TRUE(Dark(*hard, x, y) == 0 || Dark(*hard, x, y) == 255);
}

TEST(GraphicsLinux, DashPatternsAreMultiplesOfTheWidth)
{
  auto dc = WhitePage(80, 20);
  TQELLinuxGraphics g(dc.get());
  TQELLinuxPen pen;
  pen.Width = 2;
  pen.DashPattern = {4, 3};  // 8 pixels on, 6 off
  g.DrawLine(pen, 0, 10, 70, 10);
  std::vector<int> on;
  for (int32_t x = 0; x < 70; ++x) on.push_back(Dark(*dc, x, 10) > 128 ? 1 : 0);
  // Dashes start at the line's start (a pixel centre: half a pixel in).
  for (int32_t x = 1; x < 7; ++x) EXPECT_EQ(on[size_t(x)], 1) << x;
  for (int32_t x = 9; x < 14; ++x) EXPECT_EQ(on[size_t(x)], 0) << x;
  for (int32_t x = 15; x < 21; ++x) EXPECT_EQ(on[size_t(x)], 1) << x;
}

TEST(GraphicsLinux, CompoundLinesInkTheirBands)
{
  auto dc = WhitePage(60, 60);
  TQELLinuxGraphics g(dc.get());
  TQELLinuxPen pen;
  pen.Width = 12;
  pen.CompoundArray = {0, 0.25, 0.75, 1};  // two outer bands of 3 pixels, a 6-pixel gap
  g.DrawLine(pen, 5, 30, 55, 30);
  // The line spans rows 24..35 (centre 30, half width 6 around the pixel centre).
  EXPECT_GT(Dark(*dc, 30, 25), 200);
  EXPECT_LT(Dark(*dc, 30, 30), 30);
  EXPECT_GT(Dark(*dc, 30, 35), 200);
  EXPECT_LT(Dark(*dc, 30, 21), 30);
  EXPECT_LT(Dark(*dc, 30, 39), 30);
  // A closed figure keeps its bands around the corners.
  auto box = WhitePage(60, 60);
  TQELLinuxGraphics b(box.get());
  b.DrawRectangle(pen, 15, 15, 30, 30);
  EXPECT_GT(Dark(*box, 30, 11), 200);
  EXPECT_LT(Dark(*box, 30, 15), 30);
  EXPECT_GT(Dark(*box, 30, 19), 200);
  EXPECT_GT(Dark(*box, 11, 11), 200);  // the outer corner
}

TEST(GraphicsLinux, AlphaBlendsOverTheSurface)
{
  auto dc = WhitePage(20, 20);
  TQELLinuxGraphics g(dc.get());
  g.FillRectangle(0x80FF0000, 0, 0, 20, 20);
  const uint32_t p = dc->GetPixel(10, 10);  // COLORREF
  EXPECT_EQ(p & 0xFF, 0xFFu);
  EXPECT_NEAR(double((p >> 8) & 0xFF), 127, 2);
  EXPECT_NEAR(double((p >> 16) & 0xFF), 127, 2);
}

TEST(GraphicsLinux, RotationTurnsAboutItsPoint)
{
  auto dc = WhitePage(100, 100);
  TQELLinuxGraphics g(dc.get());
  TQELLinuxMatrix m;
  m.RotateAt(90, 50, 50);  // clockwise on the page
  g.SetTransform(m);
  g.FillRectangle(0xFF000000, 60, 45, 30, 10);  // right of the centre ...
  EXPECT_GT(Dark(*dc, 50, 75), 200);            // ... turned below it
  EXPECT_EQ(Dark(*dc, 75, 50), 0);
  g.ResetTransform();
  EXPECT_TRUE(g.GetTransform().IsIdentity());
  // A degenerate transformation draws nothing.
  TQELLinuxMatrix flat;
  flat.XX = 0;
  flat.YY = 0;
  g.SetTransform(flat);
  g.FillRectangle(0xFF000000, 0, 0, 100, 100);
  EXPECT_EQ(Dark(*dc, 5, 5), 0);
}

TEST(GraphicsLinux, DrawImageCropsScalesAndFlips)
{
  // 4 x 1 source: red, green, blue, black.
  const uint32_t pixels[4] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFF000000};
  TQELLinuxImage image{reinterpret_cast<const uint8_t*>(pixels), 4, 1, 16, true};
  struct TCase {
    bool Flip;
    double SrcX;
    uint32_t LeftRef, RightRef;  // COLORREF at the two ends of the destination
  };
  const TCase cases[] = {
      {false, 1, 0x00FF00, 0xFF0000},  // green .. blue
      {true, 1, 0xFF0000, 0x00FF00},   // mirrored first: blue .. green
      {false, 0, 0x0000FF, 0x00FF00},  // red .. green
  };
  for (const TCase& c : cases) {
    auto dc = WhitePage(60, 20);
    TQELLinuxGraphics g(dc.get());
    g.DrawImage(image, 10, 5, 40, 10, c.SrcX, 0, 2, 1, c.Flip);
    EXPECT_EQ(dc->GetPixel(12, 10), c.LeftRef) << c.Flip << c.SrcX;
    EXPECT_EQ(dc->GetPixel(47, 10), c.RightRef) << c.Flip << c.SrcX;
    EXPECT_EQ(dc->GetPixel(9, 10), kGdipWhite);
    EXPECT_EQ(dc->GetPixel(50, 10), kGdipWhite);
    EXPECT_EQ(dc->GetPixel(30, 4), kGdipWhite);
    EXPECT_EQ(dc->GetPixel(30, 15), kGdipWhite);
  }
  // Nonsense rectangles draw nothing.
  auto dc = WhitePage(20, 20);
  TQELLinuxGraphics g(dc.get());
  g.DrawImage(image, 0, 0, 0, 10, 0, 0, 4, 1);
  g.DrawImage(image, 0, 0, 10, 10, 0, 0, std::nan(""), 1);
  EXPECT_EQ(dc->GetPixel(2, 2), kGdipWhite);
}

TEST(GraphicsLinux, ArcAnglesAreMeasuredOnThePage)
{
  // On an ellipse twice as wide as high, the point at 45 degrees lies on the
  // diagonal radial, not at the parametric 45 degrees.
  TQELLinuxPath path;
  path.AddArc(0, 0, 200, 100, 45, 10);
  TQELLinuxPath start;
  start.AddArc(0, 0, 200, 100, 45, 0);
  TQELLinuxPointF p;
  ASSERT_TRUE(start.GetLastPoint(p));
  EXPECT_NEAR(p.X - 100, p.Y - 50, 1e-6);
  EXPECT_NEAR(std::pow((p.X - 100) / 100, 2) + std::pow((p.Y - 50) / 50, 2), 1.0, 1e-9);
  // A sweep of 360 or more is the whole ellipse, drawn once.
  auto dc = WhitePage(60, 60);
  TQELLinuxGraphics g(dc.get());
  TQELLinuxPath full;
  full.AddArc(10, 10, 40, 40, 30, 720);
  g.FillPath(0xFF000000, full);
  EXPECT_GT(Dark(*dc, 30, 30), 200);
  EXPECT_EQ(Dark(*dc, 5, 5), 0);
  // Elements of a figure are joined; StartFigure breaks the join.
  TQELLinuxPath joined;
  joined.AddLine(0, 0, 10, 0);
  joined.AddLine(10, 10, 0, 10);
  ASSERT_TRUE(joined.GetLastPoint(p));
  EXPECT_EQ(p.X, 0);
  EXPECT_EQ(p.Y, 10);
  joined.CloseFigure();
  EXPECT_FALSE(joined.GetLastPoint(p));
}

TEST(GraphicsLinux, StringsAreMeasuredAndCentred)
{
  auto dc = WhitePage(200, 40);
  TQELLinuxGraphics g(dc.get());
  TQELLinuxGdipFont font;
  font.Family = u"Calibri";
  font.SizePoints = 12;
  font.Bold = true;
  const TQELLinuxSizeF typographic = g.MeasureString(u"5,00 cm", font, true);
  const TQELLinuxSizeF padded = g.MeasureString(u"5,00 cm", font, false);
  EXPECT_NEAR(padded.Width - typographic.Width, 16.0 / 3, 1e-9);  // 1/6 em on either side, 16 px em
  EXPECT_GT(typographic.Height, 16);
  g.DrawStringCentred(u"5,00 cm", font, 0xFF000000, 0, 5, 200, 30);
  int left = 200, right = -1;
  for (int32_t y = 0; y < 40; ++y)
    for (int32_t x = 0; x < 200; ++x)
      if (Dark(*dc, x, y) > 100) {
        left = std::min(left, x);
        right = std::max(right, x);
      }
  ASSERT_GE(right, left);
  EXPECT_NEAR((left + right) / 2.0, 100, 2.5);
  EXPECT_NEAR(right - left, typographic.Width, 3);
  // Nothing without a context, and no failure either.
  TQELLinuxGraphics none(nullptr);
  none.DrawString(u"x", font, 0xFF000000, 0, 0, true);
  EXPECT_GT(none.MeasureString(u"x", font, true).Width, 0);
}

}  // namespace
