// The macOS drawing device on the Core Graphics stand-in: colours,
// conversions, sizes, lines, circles, text, XOR mode and copying the image
// upright into a flipped window context.
#include <gtest/gtest.h>

#include <cairo.h>

#include <cmath>
#include <memory>
#include <string>

#include "Platform/MacShim/MacShim.h"
#include "Platform/QELLimits.h"
#include "QEL/foundation/QELRootData.h"
#include "QEL/macos/QELGDI_Mac.h"

namespace {

// The pixel the engine calls (AX, AY) as premultiplied 0xAARRGGBB: the
// device keeps engine coordinates in the y-up bitmap, so engine row y is
// memory row height - 1 - y.
uint32_t GdiMacPixel(TQELGDIMac& G, int32_t AX, int32_t AY)
{
  // Rows are FWidth pixels long without padding. On a 100 x 100 device, engine pixel (5, 5) is
  // element 94 * 100 + 5 = 9405. Nothing checks the range, so callers must stay inside the device
  // size.
  const uint32_t* p = G.GetBitmap();
  return p[static_cast<size_t>(G.FHeight - 1 - AY) * static_cast<size_t>(G.FWidth) + static_cast<size_t>(AX)];
}

// Looks at the alpha byte only, so black ink counts as drawn while an untouched, fully transparent
// pixel does not. A partly covered edge pixel counts too.
bool GdiMacInked(TQELGDIMac& G, int32_t AX, int32_t AY) { return (GdiMacPixel(G, AX, AY) >> 24) != 0; }

// The top byte of an incoming colour is dropped and comes back as FF: 0xAB808080 returns as
// 0xFF808080. The float form must give the same result on its way back.
TEST(QELGDIMac, ColoursComeBackWithAnOpaqueTopByte)
{
  TQELGDIMac g;
  struct Case {
    uint32_t In;
    uint32_t Out;
  } cases[] = {{0x000000, 0xFF000000u}, {0x123456, 0xFF123456u}, {0xAB808080u, 0xFF808080u}, {0xFFFFFF, 0xFFFFFFFFu}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.In);
    g.SetBrushColor(c.In);
    EXPECT_EQ(g.GetBrushColor(), c.Out);
    g.SetPenColor(c.In);
    EXPECT_EQ(g.GetPenColor(), c.Out);
    g.SetPaintColor(c.In ^ 0xFFFFFF);
    EXPECT_EQ(g.GetPenColor(), g.GetBrushColor());
    const TQELGDIMacRGB m = TQELGDIMac::RGBToMacColor(c.In);
    EXPECT_FLOAT_EQ(m.r, ((c.In >> 16) & 0xFF) / 255.0f);
    EXPECT_FLOAT_EQ(m.a, 1.0f);
    EXPECT_EQ(TQELGDIMac::MacColorToRGB(m), c.Out);
  }
  // The font colour is the exception: it comes back exactly as set, without the opaque top byte.
  g.SetFontColor(0x112233);
  EXPECT_EQ(g.GetFontColor(), 0x112233u);
}

// At 72 pixels per inch a point is one pixel, so the fractional forms return their input. The
// integer forms round halves to even, 2.5 to 2 and 3.5 to 4, but raise a small positive size to 1
// so that it does not vanish: 0.25 gives 1. Zero and -0.4 give 0.
TEST(QELGDIMac, ConversionsAtSeventyTwoPixelsPerInch)
{
  TQELGDIMac g;
  EXPECT_EQ(g.PixelsPerInchX(), 72);
  EXPECT_EQ(g.PixelsPerInchY(), 72);
  struct Case {
    double Pt;
    int32_t Pix;     // PtToPixX and PtToPixY
    double PixF;     // PtToPixXF
    double PixFNM;   // PtToPixXF_NM
  } cases[] = {
      {0.25, 1, 0.25, 0.25}, {0, 0, 0, 0}, {0.4, 1, 0.4, 0.4}, {2.5, 2, 2.5, 2.5},
      {3.5, 4, 3.5, 3.5},    {-0.4, 0, -0.4, -0.4}, {10, 10, 10, 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Pt);
    EXPECT_EQ(g.PtToPixX(c.Pt), c.Pix);
    EXPECT_EQ(g.PtToPixY(c.Pt), c.Pix);
    EXPECT_DOUBLE_EQ(g.PtToPixXF(c.Pt), c.PixF);
    EXPECT_DOUBLE_EQ(g.PtToPixYF(c.Pt), c.PixF);
    EXPECT_DOUBLE_EQ(g.PtToPixXF_NM(c.Pt), c.PixFNM);
    EXPECT_DOUBLE_EQ(g.PixToPtX(c.PixFNM), c.Pt);
  }
  g.FZoom = 2;  // no conversion of the device applies the zoom
  EXPECT_EQ(g.PtToPixX(10), 10);
}

TEST(QELGDIMac, SizeKeepsTheImageWhenUnchangedAndStartsAfreshWhenChanged)
{
  TQELGDIMac g;
  EXPECT_EQ(g.FWidth, 100);
  EXPECT_EQ(g.FHeight, 100);
  EXPECT_TRUE(g.Ready());
  g.SetBrushColor(0xFF0000);
  g.Rectangle(0, 0, 9, 9);
  ASSERT_EQ(GdiMacPixel(g, 5, 5), 0xFFFF0000u);
  // Setting the same size again must not make a new surface, or the red square would be lost.
  g.SetSize(100, 100);
  EXPECT_EQ(GdiMacPixel(g, 5, 5), 0xFFFF0000u);
  g.SetSize(50, 40);
  EXPECT_EQ(g.FWidth, 50);
  EXPECT_EQ(g.FHeight, 40);
  // The new surface starts fully transparent, which reads as 0 and not as white.
  EXPECT_EQ(GdiMacPixel(g, 5, 5), 0u);
}

// Sizes the device cannot make are refused with a clear error before any
// memory is taken, and the previous surface stays.
TEST(QELGDIMac, ImpossibleSizesRaiseAndKeepTheSurface)
{
  TQELGDIMac g;
  g.SetSize(30, 20);
  // The count is taken beforehand and compared as a difference, so hits from earlier tests do not
  // matter.
  const uint64_t hits = QELLimitSettings().Hits(TQELLimit::ImageSide);
  struct Case {
    int32_t W, H;
    const char16_t* Message;
  } cases[] = {
      {0, 0, u"Invalid drawing device size 0 x 0"},
      {-5, 10, u"Invalid drawing device size -5 x 10"},
      {100000, 100000, u"Drawing device size 100000 x 100000 is too large"},
  };
  for (const Case& c : cases) {
    try {
      g.SetSize(c.W, c.H);
      ADD_FAILURE() << "no error for " << c.W << " x " << c.H;
    } catch (const EQELGDIMacError& e) {
      EXPECT_EQ(e.Message(), c.Message);
    }
    // The check must come before the old surface is given up: after each refusal the size is still
    // 30 x 20 and the bitmap still exists.
    EXPECT_EQ(g.FWidth, 30);
    EXPECT_EQ(g.FHeight, 20);
    EXPECT_NE(g.GetBitmap(), nullptr);
  }
  // Only the 100000 x 100000 request counts against the limit. Zero and negative sizes are refused
  // as invalid and add no hit.
  EXPECT_EQ(QELLimitSettings().Hits(TQELLimit::ImageSide), hits + 1);
}

TEST(QELGDIMac, PenWidthsAndLinesMoveThePositionOnlyWithLineTo)
{
  TQELGDIMac fresh;
  EXPECT_EQ(fresh.GetPenWidth(), 0);
  TQELGDIMac g;
  g.SetPenWidth(3);
  EXPECT_EQ(g.GetPenWidth(), 3);
  EXPECT_DOUBLE_EQ(g.GetPenWidthF(), 3);
  g.SetPenWidthF(2.5);  // recorded rounded, halves to even
  EXPECT_EQ(g.GetPenWidth(), 2);
  // The graphics context keeps the exact 2.5 while the device's own record holds the rounded 2, so
  // the two can differ.
  EXPECT_DOUBLE_EQ(QELCGContextGetLineWidth(g.GetContext()), 2.5);
  g.MoveToF(10, 10);
  // LineF gets both ends and leaves the current position at (10, 10). LineToF draws from that
  // position and then moves it to its own end.
  g.LineF(0, 0, 50, 50);
  EXPECT_DOUBLE_EQ(g.FCurrX, 10);
  EXPECT_DOUBLE_EQ(g.FCurrY, 10);
  g.LineToF(40, 20);
  EXPECT_DOUBLE_EQ(g.FCurrX, 40);
  EXPECT_DOUBLE_EQ(g.FCurrY, 20);
}

TEST(QELGDIMac, RectanglesFillAndOutline)
{
  TQELGDIMac g;
  g.SetBrushColor(0x0000FF);
  g.SetPenColor(0xFF0000);
  g.SetPenWidth(1);
  // A line one pixel wide, shifted by half a pixel, is centred on y 19.5 and covers exactly row
  // 19. That is why the outline reads as pure red instead of a blend over two rows.
  g.RectangleF(20, 20, 40, 30);
  EXPECT_EQ(GdiMacPixel(g, 30, 25), 0xFF0000FFu);  // inside: brush
  EXPECT_EQ(GdiMacPixel(g, 30, 19), 0xFFFF0000u);  // the outline sits half a pixel up and left
  // From 60 to 62 inclusive makes three pixels each way, so column 63 stays empty. Row 59 is empty
  // too, although a red pen is set.
  g.Rectangle(60, 60, 62, 62);                      // integer form: both corners inclusive, fill only
  EXPECT_EQ(GdiMacPixel(g, 62, 62), 0xFF0000FFu);
  EXPECT_EQ(GdiMacPixel(g, 63, 62), 0u);
  EXPECT_EQ(GdiMacPixel(g, 60, 59), 0u);
}

// CircleF fills the circle about its centre; CircleAlpha fills the circle in
// the box of side ARadius at (AX, AY) in its own colour and opacity, as the
// Linux device does.
TEST(QELGDIMac, CirclesAreCentredAndAlphaCirclesUseTheirColour)
{
  TQELGDIMac g;
  g.SetBrushColor(0x000000);
  // With radius 4, pixel (27, 30) lies inside and (35, 30) outside. Pixels (26, 26) and (33, 33)
  // have their centres about 4.95 from the middle, so a filled square would fail here.
  g.CircleF(30, 30, 4);
  struct Case {
    int32_t X, Y;
    bool Inked;
  } cases[] = {{30, 30, true}, {27, 30, true}, {32, 29, true}, {35, 30, false}, {30, 35, false},
               {26, 26, false}, {33, 33, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.X) + "," + std::to_string(c.Y));
    EXPECT_EQ(GdiMacInked(g, c.X, c.Y), c.Inked);
  }
  g.Circle(60, 60, 3);
  EXPECT_TRUE(GdiMacInked(g, 58, 60));
  g.SetBrushColor(0x00FF00);
  // The box runs from (10, 70) to (20, 80), so the centre is (15, 75) and column 21 is outside.
  // Half opacity gives an alpha of about 128, and full red multiplied by it gives the same. The
  // green brush must be in force again afterwards.
  g.CircleAlpha(10, 70, 10, 0.5, 0xFF0000);
  const uint32_t p = GdiMacPixel(g, 15, 75);
  EXPECT_NEAR(static_cast<int>(p >> 24), 128, 1);
  EXPECT_NEAR(static_cast<int>((p >> 16) & 0xFF), 128, 1);  // premultiplied red
  EXPECT_EQ(p & 0xFFFF, 0u);
  EXPECT_FALSE(GdiMacInked(g, 21, 75));
  EXPECT_EQ(g.GetBrushColor(), 0xFF00FF00u);
}

// XOR compositing belongs to the graphics state: EndClip brings back the
// mode in force at BeginClip; the device's own flag keeps its value.
TEST(QELGDIMac, XorModeFollowsTheGraphicsState)
{
  TQELGDIMac g;
  g.SetBrushColor(0x0000FF);
  g.Rectangle(0, 0, 9, 9);
  g.SetXorMode(true);
  EXPECT_TRUE(g.GetXorMode());
  // Columns 5 to 9 are covered twice, and two opaque layers cancel to fully transparent. Columns
  // covered once, such as 2 and 12, keep their blue.
  g.Rectangle(5, 0, 14, 9);
  EXPECT_EQ(GdiMacPixel(g, 2, 2), 0xFF0000FFu);
  EXPECT_EQ(GdiMacPixel(g, 7, 2), 0u);
  EXPECT_EQ(GdiMacPixel(g, 12, 2), 0xFF0000FFu);
  g.SetXorMode(false);
  // BeginClip saves the normal blend mode, and EndClip restores it in the context alone.
  // GetXorMode still answers true, so the flag does not tell how the next shape will be
  // composited.
  g.BeginClip(0, 20, 50, 50);
  g.SetXorMode(true);
  g.EndClip();
  EXPECT_EQ(QELCGContextGetBlendMode(g.GetContext()), kCGBlendModeNormal);
  EXPECT_TRUE(g.GetXorMode());
  // The pen width follows the same rule: EndMatrix returns the context to the width 0 it had
  // before, while GetPenWidth goes on answering 7. Set the pen again after closing a matrix or
  // clip.
  g.BeginMatrix();
  g.SetPenWidth(7);
  g.EndMatrix();
  EXPECT_DOUBLE_EQ(QELCGContextGetLineWidth(g.GetContext()), 0);
  EXPECT_EQ(g.GetPenWidth(), 7);
}

TEST(QELGDIMac, ClippingLimitsDrawingUntilEndClip)
{
  TQELGDIMac g;
  g.SetBrushColor(0);
  // The last two arguments are the right and bottom edges, not a width and height. As a size, 20
  // would reach x 30 and take in (25, 15).
  g.BeginClip(10, 10, 20, 20);
  g.Rectangle(0, 0, 99, 99);
  EXPECT_TRUE(GdiMacInked(g, 15, 15));
  EXPECT_FALSE(GdiMacInked(g, 25, 15));
  g.EndClip();
  // The same call as inside the clip now reaches (25, 15), so the clip was what held it back.
  g.Rectangle(0, 0, 99, 99);
  EXPECT_TRUE(GdiMacInked(g, 25, 15));
}

// The image drawn into a flipped window context comes out upright: what the
// engine drew at the top is at the top of the window.
TEST(QELGDIMac, BitBltIntoAFlippedContextIsUpright)
{
  TQELGDIMac g;
  g.SetSize(40, 30);
  g.SetBrushColor(0xFF0000);
  g.Rectangle(0, 0, 39, 4);  // the engine's top rows
  g.BitBlt(0, 0, nullptr, 0, 0, 40, 30);  // nothing happens
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 80, 60);
  CGContextRef port = QELCGContextCreateFlipped(s, 80, 60);
  // The 40 x 30 image is doubled, so the engine's red rows 0 to 4 become window rows 0 to 9: row 9
  // is red and row 11 empty. An upside-down copy would put red at row 58.
  g.BitBlt(0, 0, port, 0, 0, 80, 60);  // scaled into the whole port
  // Drawing has to be flushed to the surface before its memory is read directly.
  QELCGContextFlush(port);
  const auto* px = reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(s));
  // Cairo gives the stride in bytes; dividing by 4 turns it into pixels for the indexing below.
  const int stride = cairo_image_surface_get_stride(s) / 4;
  EXPECT_EQ(px[2 * stride + 40], 0xFFFF0000u);
  EXPECT_EQ(px[9 * stride + 40], 0xFFFF0000u);
  EXPECT_EQ(px[11 * stride + 40], 0u);
  EXPECT_EQ(px[58 * stride + 40], 0u);
  // This overload takes its target as a rectangle. It runs after the pixels were read, so the
  // checks above rest on the first copy alone.
  g.BitBlt(0, 0, port, CGRectMake(0, 0, 80, 60));
  CGContextRelease(port);
  cairo_surface_destroy(s);
}

TEST(QELGDIMac, FontsAreResolvedByTheirOwnNameAndCarryTheirStyle)
{
  TQELGDIMac g;
  struct Case {
    const char16_t* Name;
    bool Bold, Italic;
    // The expected names are the metric-compatible replacements, Liberation for Arial and Times
    // New Roman and Carlito for Calibri, so the test needs those fonts installed.
    const char* PostScript;
  } cases[] = {
      {u"Arial", false, false, "LiberationSans"},
      {u"Arial", true, false, "LiberationSans-Bold"},
      {u"Calibri", false, true, "Carlito-Italic"},
      {u"Times New Roman", true, true, "LiberationSerif-BoldItalic"},
  };
  for (const Case& c : cases) {
    TQELFontData fd;
    fd.FName = c.Name;
    fd.FSize = 11;
    fd.FBold = c.Bold;
    fd.FItalic = c.Italic;
    g.SetFont(&fd);
    CFStringRef ps = CTFontCopyPostScriptName(g.GetCTFont());
    // The character pointer belongs to the string object, so the comparison must come before the
    // release. The string itself comes from a Copy function and is the caller's to release.
    EXPECT_STREQ(CFStringGetCStringPtr(ps, kCFStringEncodingUTF8), c.PostScript);
    CFRelease(ps);
    EXPECT_DOUBLE_EQ(CTFontGetSize(g.GetCTFont()), 11);
    g.GetTextMetric();
    EXPECT_TRUE(g.FTM.Valid);
    EXPECT_DOUBLE_EQ(g.FTM.Height, g.FTM.Ascent + g.FTM.Descent);
    // The line height may include extra spacing between lines, so it is only required not to be
    // smaller than ascent plus descent.
    EXPECT_GE(g.FTM.LineHeight, g.FTM.Height);
    EXPECT_EQ(g.FTM.BreakChar, u' ');
  }
}

TEST(QELGDIMac, TextIsMeasuredAndDrawnAboveItsBaseline)
{
  TQELGDIMac g;
  TQELFontData fd;
  fd.FName = u"Arial";
  fd.FSize = 20;
  g.SetFont(&fd);
  EXPECT_DOUBLE_EQ(g.TextWidthF(u""), 0.0);
  const double w = g.TextWidthF(u"Hig");
  EXPECT_GT(w, 20);
  EXPECT_LT(w, 40);
  // The integer width is the fractional one rounded to the nearest whole number, with halves to
  // even in the default rounding mode.
  EXPECT_EQ(g.TextWidth(u"Hig"), static_cast<int32_t>(std::nearbyint(w)));
  g.SetTextAlign(xhtaLeft, xvtaBaseline);
  g.TextOutF(10, 40, u"H");
  bool above = false, below = false;
  for (int32_t y = 0; y < 100; ++y)
    for (int32_t x = 0; x < 40; ++x)
      if (GdiMacInked(g, x, y)) (y < 40 ? above : below) = true;
  EXPECT_TRUE(above);
  EXPECT_FALSE(below);  // "H" has no descender
  g.SetTextAlign(xhtaRight, xvtaTop);  // right-aligned at x 90, top at y 60
  g.TextOutF(90, 60, u"H");
  // Row 70 is ten pixels below the top of the letter and so crosses its stems. Ink must appear
  // between x 75 and 89 and not at 91, to the right of the alignment point.
  EXPECT_FALSE(GdiMacInked(g, 91, 70));
  bool inBox = false;
  for (int32_t x = 75; x < 90; ++x) inBox |= GdiMacInked(g, x, 70);
  EXPECT_TRUE(inBox);
}

TEST(QELGDIMac, StrikeOutLeavesThePenInTheFontColourAndEmptyTextDrawsNothing)
{
  TQELGDIMac g;
  TQELFontData fd;
  fd.FName = u"Arial";
  fd.FSize = 12;
  fd.FStrikeOut = true;
  fd.FColor = 0x00AA00;
  g.SetFont(&fd);
  g.SetPenColor(0x123456);
  g.SetPenWidth(4);
  // Empty text returns with the pen untouched, even though the font is struck out.
  g.TextOutF(10, 30, u"");
  EXPECT_EQ(g.GetPenColor(), 0xFF123456u);
  EXPECT_EQ(g.GetPenWidth(), 4);
  // Strike-out is drawn with the pen, which keeps the font colour and width 1 afterwards. The
  // caller's 0x123456 and 4 are lost and must be set again before further lines.
  g.TextOutF(10, 30, u"struck");
  EXPECT_EQ(g.GetPenColor(), 0xFF00AA00u);
  EXPECT_EQ(g.GetPenWidth(), 1);
}

// Sizes out of a hostile file neither fail nor make giant glyph rasters.
TEST(QELGDIMac, HostileFontSizesStayBounded)
{
  TQELGDIMac g;
  g.SetSize(200, 100);
  // The list mixes huge sizes with not-a-number, negative and zero. Each must still measure a
  // finite width above 0, so layout that divides by or adds up widths keeps working.
  for (double size : {1e9, 5000.0, std::nan(""), -12.0, 0.0}) {
    SCOPED_TRACE(size);
    TQELFontData fd;
    fd.FName = u"Arial";
    fd.FSize = size;
    g.SetFont(&fd);
    const double w = g.TextWidthF(u"W");
    EXPECT_TRUE(std::isfinite(w));
    EXPECT_GT(w, 0);
    g.TextOutF(0, 90, u"W");
  }
  // The ink is counted once after all five sizes, so this shows that drawing took place but not
  // which size made it.
  int inked = 0;
  for (int32_t y = 0; y < 100; ++y)
    for (int32_t x = 0; x < 200; ++x) inked += GdiMacInked(g, x, y);
  EXPECT_GT(inked, 0);
}

TEST(QELGDIMac, MeasuringWithoutAContextRaises)
{
  TQELGDIMac g;
  // Printing to a null context leaves the device with neither context nor bitmap. Measuring needs
  // a context as much as drawing does, so it must raise instead of answering 0.
  g.BeginPrint(nullptr);
  EXPECT_FALSE(g.Ready());
  EXPECT_EQ(g.GetBitmap(), nullptr);
  try {
    g.TextWidthF(u"x");
    ADD_FAILURE() << "no error";
  } catch (const EQELGDIMacError& e) {
    EXPECT_EQ(e.Message(), u"Context is Nil");
  }
  // EndPrint gives the device a usable bitmap again, so it must follow BeginPrint before the
  // device can draw on screen.
  g.EndPrint();
  EXPECT_TRUE(g.Ready());
  EXPECT_NE(g.GetBitmap(), nullptr);
}

TEST(QELGDIMac, OperationsLeftWithoutEffectAnswerTheirFixedValues)
{
  TQELGDIMac g;
  // These four calls only have to return without an error, also when given null.
  g.DrawGrip(1, 1, nullptr);
  g.Test();
  g.TextLabel(u"x", 1, 1, atlsRotate);
  g.RotateMatrix(nullptr, 1);
  // The dotted setting is not kept: the getter answers false straight after it was set to true.
  g.SetPenDotted(true);
  EXPECT_FALSE(g.GetPenDotted());
  EXPECT_DOUBLE_EQ(g.SetTextJustificationF(5, 3), 0.0);
  EXPECT_EQ(g.SetTextJustification(5, 3), 0);
  EXPECT_DOUBLE_EQ(g.FitFontSize(u"whatever", 5), 10.0);
  EXPECT_EQ(g.GetScanline(0), nullptr);
  // Unlike the calls above, which quietly do nothing, writing a pixel raises.
  EXPECT_THROW(g.SetPixels(0, 0, 0), EQELGDIMacError);
  g.SetDefaultData();
  EXPECT_TRUE(g.GetTransparentMode());
  g.FLSCounter = 5;
  g.Reset();
  EXPECT_EQ(g.FLSCounter, 0);
  EXPECT_EQ(g.Handle(), 0);
}

// This calls the factory function directly, so no package needs to be started. Names are matched
// with their case, which is why tqelgdi is refused although TQELGDI is known.
TEST(QELGDIMac, TheFactoryMakesTheDeviceAndRefusesOtherClasses)
{
  std::unique_ptr<TObject> o = QELClassFactoryFmx(u"TQELGDI");
  EXPECT_NE(dynamic_cast<TQELGDIMac*>(o.get()), nullptr);
  for (const char16_t* name : {u"TQELMetafile", u"TQELGDIMac", u"TQELBitmapFmx", u"tqelgdi"}) {
    try {
      QELClassFactoryFmx(name);
      ADD_FAILURE() << "no error";
    } catch (const QELException& e) {
      EXPECT_EQ(e.Message(), std::u16string(u"Don't know how to create class ") + name);
    }
  }
}

}  // namespace
