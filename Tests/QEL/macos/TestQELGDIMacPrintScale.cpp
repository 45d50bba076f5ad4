// Printing at a finer resolution than the screen's 72 pixels per inch: the
// device answers that resolution while it prints, scales its drawing down
// to the printer context's points and goes back to 72 afterwards. And the
// watermark text of a text-path shape, in pixels and as PDF text.
#include <gtest/gtest.h>

#include <cairo.h>

#include <cstring>
#include <memory>
#include <string>

#include "OracleSupport.h"
#include "Platform/MacShim/MacShim.h"
#include "QEL/foundation/QELGraphics.h"
#include "QEL/foundation/QELRootData.h"
#include "QEL/macos/QELGDI_Mac.h"
#include "TestSupport.h"

namespace {

// A flipped (top-left origin) context over a white ARGB surface, as a
// printer's page context is.
struct PsPage {
  explicit PsPage(int32_t AW, int32_t AH)
      : Surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, AW, AH)), Context(QELCGContextCreateFlipped(Surface, AW, AH))
  {
    cairo_t* cr = cairo_create(Surface);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    cairo_destroy(cr);
  }
  ~PsPage()
  {
    CGContextRelease(Context);
    cairo_surface_destroy(Surface);
  }
  PsPage(const PsPage&) = delete;
  PsPage& operator=(const PsPage&) = delete;

  // 0xRRGGBB of the pixel at (AX, AY), top-down.
  uint32_t Rgb(int32_t AX, int32_t AY)
  {
    QELCGContextFlush(Context);
    cairo_surface_flush(Surface);
    const unsigned char* data = cairo_image_surface_get_data(Surface);
    const int stride = cairo_image_surface_get_stride(Surface);
    uint32_t p;
    std::memcpy(&p, data + AY * stride + AX * 4, 4);
    return p & 0xFFFFFF;
  }

  cairo_surface_t* Surface;
  CGContextRef Context;
};

TEST(QELGDIMacPrintScale, AnInchOfDevicePixelsIsAnInchOnThePrinter)
{
  struct Case {
    int32_t Set;     // SetPrintPixelsPerInch
    int32_t Active;  // what the device answers while printing
  } cases[] = {{72, 72}, {300, 300}, {150, 150}, {10, 72}, {5000, 1200}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Set);
    TQELGDIMac g;
    TQELFontData font;
    font.FName = u"Arial";
    font.FSize = 12;
    g.SetFont(&font);
    const double width72 = g.TextWidthF(u"Hello world");
    g.SetPrintPixelsPerInch(c.Set);
    EXPECT_EQ(g.GetPrintPixelsPerInch(), c.Active);
    EXPECT_EQ(g.PixelsPerInchX(), 72);  // until printing begins
    PsPage page(120, 120);
    g.BeginPrint(page.Context);
    EXPECT_EQ(g.PixelsPerInchX(), c.Active);
    EXPECT_EQ(g.PixelsPerInchY(), c.Active);
    EXPECT_EQ(g.PtToPixX(72), c.Active);
    // Text is measured in the device's pixels: 12 points are more of them.
    EXPECT_NEAR(g.TextWidthF(u"Hello world"), width72 * c.Active / 72.0, 0.01 * width72 * c.Active / 72.0);
    // One inch of device pixels, from (0, 0), fills 72 x 72 points.
    g.SetPaintColor(0x000000);
    g.RectangleF(0, 0, c.Active, c.Active);
    g.EndPrint();
    EXPECT_EQ(page.Rgb(2, 2), 0x000000u);
    EXPECT_EQ(page.Rgb(69, 69), 0x000000u);
    EXPECT_EQ(page.Rgb(75, 75), 0xFFFFFFu);
    EXPECT_EQ(page.Rgb(75, 10), 0xFFFFFFu);
    EXPECT_EQ(g.PixelsPerInchX(), 72);
    EXPECT_NEAR(g.TextWidthF(u"Hello world"), width72, 1e-9);
    // The context is back to its own units: another inch at 72 points.
    CGContextSetRGBFillColor(page.Context, 1, 0, 0, 1);
    CGContextFillRect(page.Context, CGRectMake(80, 80, 10, 10));
    EXPECT_EQ(page.Rgb(85, 85), 0xFF0000u);
  }
}

TEST(QELGDIMacPrintScale, AWatermarkShowsItsTextInLightGrey)
{
  ASSERT_TRUE(qeltest::RequireProgram("pdftotext", "poppler-utils"));
  TQELGraphicShape shape{std::shared_ptr<TQELShapeType>()};
  shape.FIsWatermark = true;
  shape.FTextPath = u"CONFIDENTIAL";
  shape.SetWidth(500);
  shape.SetHeight(130);
  // In a bitmap: grey ink above the shape's top (the text's baseline),
  // nothing below the descenders.
  {
    TQELGDIMac g;
    g.SetSize(600, 200);
    g.SetPaintColor(0xFFFFFF);
    g.RectangleF(0, 0, 600, 200);
    g.DrawF(20, 100, &shape);
    const uint32_t* bits = g.GetBitmap();
    int grey = 0, inkBelow = 0;
    for (int32_t y = 0; y < 200; ++y)
      for (int32_t x = 0; x < 600; ++x) {
        const uint32_t p = bits[static_cast<size_t>(199 - y) * 600 + static_cast<size_t>(x)] & 0xFFFFFF;
        if (p == 0xC0C0C0) ++grey;
        if (p != 0xFFFFFF && y > 100 + 20) ++inkBelow;
      }
    EXPECT_GT(grey, 2000);
    EXPECT_EQ(inkBelow, 0);
  }
  // Printed: the text is the PDF's text.
  const std::string pdf = qeltest::TempDir() + "/watermark.pdf";
  PMPrintSession ses = nullptr;
  PMPageFormat format = nullptr;
  ASSERT_EQ(PMCreateSession(&ses), noErr);
  ASSERT_EQ(PMCreatePageFormatWithPaperSize(&format, 612, 792), noErr);
  ASSERT_EQ(PMSessionSetDestinationPDFFile(ses, pdf.c_str()), noErr);
  ASSERT_EQ(PMSessionBeginCGDocumentNoDialog(ses, nullptr, format), noErr);
  CGContextRef ctx = nullptr;
  ASSERT_EQ(PMSessionGetCGGraphicsContext(ses, &ctx), noErr);
  PMSessionBeginPageNoDialog(ses, format, nullptr);
  {
    TQELGDIMac g;
    g.SetPrintPixelsPerInch(300);
    g.BeginPrint(ctx);
    g.DrawF(100, 400, &shape);
    g.EndPrint();
  }
  PMSessionEndPageNoDialog(ses);
  EXPECT_EQ(PMSessionEndDocumentNoDialog(ses), noErr);
  PMRelease(format);
  PMRelease(ses);
  const qeltest::ProgramResult text = qeltest::RunProgram({"pdftotext", pdf, "-"});
  ASSERT_TRUE(text.Succeeded()) << text.Describe();
  EXPECT_NE(text.Out.find("CONFIDENTIAL"), std::string::npos) << text.Out;
}

}  // namespace
