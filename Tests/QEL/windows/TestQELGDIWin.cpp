// The screen and printer drawing device on Linux: widths judged by hb-shape,
// text drawn where it was measured, GDI's pixel rules through the device,
// the font metrics cache, printing on a page context (judged by identify
// and tesseract) and the class factory.
#include "QEL/windows/QELGDI_Win.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "OracleSupport.h"
#include "Platform/Strings.h"
#include "Platform/StringList.h"
#include "QEL/foundation/QELFramework.h"
#include "QEL/foundation/QELGraphicTypes.h"
#include "QEL/foundation/QELGraphics.h"
#include "QEL/foundation/QELRootData.h"
#include "QEL/windows/QELPlatform_Linux.h"
#include "TestSupport.h"

namespace {

constexpr uint32_t kGdiWinWhite = 0xFFFFFF;  // COLORREF and RGB alike

// A device with an off-screen surface of AW x AH pixels at the screen's
// resolution (96 ppi under the test back end), filled white.
std::unique_ptr<TQELGDIWin> WhiteDevice(int32_t AW, int32_t AH)
{
  auto gdi = std::make_unique<TQELGDIWin>();
  gdi->SetSize(AW, AH);
  gdi->GetDC()->FillRect({0, 0, AW, AH}, kGdiWinWhite);
  return gdi;
}

void SelectFontOf(TQELGDIWin& AGDI, const char16_t* AName, double ASize, bool ABold = false)
{
  TQELFontData data;
  data.FName = AName;
  data.FSize = ASize;
  data.FBold = ABold;
  data.FColor = 0;
  AGDI.SetFont(&data);
  AGDI.GetTextMetric();
}

// Sum of hb-shape's advances in design units, without kerning or ligatures
// (GDI applies neither).
double HbShapeUnits(const std::string& AFile, const std::u16string& AText)
{
  const qeltest::ProgramResult r = qeltest::RunProgram(
      {"hb-shape", "--features=-kern,-liga", "--no-glyph-names", "--no-clusters", AFile, U8(AText)});
  EXPECT_TRUE(r.Succeeded()) << r.Describe();
  double sum = 0;
  for (size_t i = 0; i < r.Out.size(); ++i)
    if (r.Out[i] == '+') sum += std::strtod(r.Out.c_str() + i + 1, nullptr);
  return sum;
}

// Left edge of the rightmost dark run on row AY.
int32_t RightmostRunStart(TQELLinuxDC& ADC, int32_t AY)
{
  int32_t x = ADC.GetWidth() - 1;
  while (x >= 0 && ADC.GetPixel(x, AY) == kGdiWinWhite) --x;
  while (x > 0 && ADC.GetPixel(x - 1, AY) != kGdiWinWhite) --x;
  return x;
}

// The same edge to a fraction of a pixel, for black ink anti-aliased on
// white: a partly covered first pixel moves the edge right by the part left
// uncovered.
double RightmostInkEdge(TQELLinuxDC& ADC, int32_t AY)
{
  const int32_t x = RightmostRunStart(ADC, AY);
  const double coverage = (255 - ((ADC.GetPixel(x, AY) >> 8) & 0xFF)) / 255.0;
  return x + 1 - coverage;
}

struct TWidthFace {
  const char16_t* Name;  // as a document names it
  const char* FileName;  // the metric twin it must end on
};

TEST(GDIWin, TextWidthsAreTheShapersAdvancesAndTextEndsThere)
{
  ASSERT_TRUE(qeltest::RequireProgram("hb-shape", "libharfbuzz-bin"));
  const TWidthFace faces[] = {{u"Arial", "LiberationSans-Regular.ttf"},
                              {u"Times New Roman", "LiberationSerif-Regular.ttf"},
                              {u"Calibri", "Carlito-Regular.ttf"}};
  const std::u16string texts[] = {
      u"The quick brown fox jumps over 13 lazy dogs.",
      u"Caf\u00E9 cr\u00E8me, na\u00EFve \u00C5ngstr\u00F6m, \u00DF \u00E6 \u00F8",
      u"\u0395\u03BB\u03BB\u03B7\u03BD\u03B9\u03BA\u03AC \u03B3\u03C1\u03AC\u03BC\u03BC\u03B1\u03C4\u03B1",
      u"\u041A\u0438\u0440\u0438\u043B\u043B\u0438\u0446\u0430 \u0438 \u0448\u0440\u0438\u0444\u0442",
  };
  const double sizes[] = {10, 12, 72};
  for (const TWidthFace& face : faces)
    for (const double size : sizes) {
      auto gdi = WhiteDevice(2200, 140);
      SelectFontOf(*gdi, face.Name, size);
      const std::string file = gdi->GetFontHandle()->GetMatch().File;
      ASSERT_NE(file.find(face.FileName), std::string::npos) << file;
      const double upem = gdi->GetFontHandle()->GetOutlineTextMetrics().EMSquare;
      const double pixels = size * gdi->PixelsPerInchY() / 72.0;
      for (const std::u16string& text : texts) {
        SCOPED_TRACE(U8(face.Name) + " " + std::to_string(size) + " pt: " + U8(text));
        const double expected = HbShapeUnits(file, text) * pixels / upem;
        const double width = gdi->TextWidthF(text);
        EXPECT_NEAR(width, expected, 0.5);
        if (size == 72) continue;  // a 72-pt line does not fit the surface
        // Drawn: a full block (ink from its origin) placed after the text
        // and a space starts where they end.
        const double spaced = HbShapeUnits(file, text + u" ") * pixels / upem;
        gdi->GetDC()->FillRect({0, 0, gdi->GetDC()->GetWidth(), gdi->GetDC()->GetHeight()}, kGdiWinWhite);
        gdi->SetTextAlign(xhtaLeft, xvtaTop);
        gdi->BeginRow();
        gdi->TextOutF(20, 10, text + u" \u2588");
        // The block's ink starts at its origin plus its left bearing (0 in
        // Liberation; Carlito has no block and the fallback face's may
        // differ).
        const int32_t ascent = gdi->GetDC()->GetFont()->GetTextMetrics().Ascent;
        const double bearing = gdi->GetDC()->GetFont()->GetCharABCWidthsFloat(U'\u2588').A;
        const double origin = RightmostInkEdge(*gdi->GetDC(), 10 + ascent - 1) - bearing;
        EXPECT_NEAR(origin, 20 + spaced, 0.5 + 0.02);  // 0.02: coverage is quantised to 1/255
      }
    }
}

TEST(GDIWin, MetricsAreInPixelsAtEverySize)
{
  // Liberation Sans: 2048 units per em, winAscent 1854, winDescent 434.
  for (const double size : {8.0, 12.0, 72.0, 400.0, 1000.0}) {
    auto gdi = WhiteDevice(10, 10);
    SelectFontOf(*gdi, u"Arial", size);
    const double pixels = size * 96 / 72;
    EXPECT_DOUBLE_EQ(gdi->GetCurrPixSize(), pixels);
    const TQELTextmetrics& tm = gdi->FTM;
    ASSERT_TRUE(tm.Valid);
    EXPECT_NEAR(tm.Height, 2288 * pixels / 2048, 1e-9) << size;
    EXPECT_NEAR(tm.Ascent, 1854 * pixels / 2048 * 1.05, 1e-9) << size;  // 5 % taller, as kept
    EXPECT_NEAR(tm.Descent, 434 * pixels / 2048, 1e-9) << size;
    EXPECT_GE(tm.UnderscoreSize, 1.0);
    EXPECT_LT(tm.UnderscorePosition, 0);
  }
}

TEST(GDIWin, WidthsBelowU0100ComeFromTheCache)
{
  auto gdi = WhiteDevice(100, 40);
  TQELFontCache* cache = gdi->GetFontCache();
  EXPECT_EQ(cache->Count(), 0);
  SelectFontOf(*gdi, u"Arial", 12);
  SelectFontOf(*gdi, u"Arial", 30);  // another size: the same record
  EXPECT_EQ(cache->Count(), 1);
  SelectFontOf(*gdi, u"Arial", 12, true);
  EXPECT_EQ(cache->Count(), 2);
  TQELFontCacheData* record = cache->Find(u"ArialBold");
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(record, gdi->GetCurrFont());
  EXPECT_EQ(record->FEmSquare, 2048);
  // Relative to the em: Liberation Sans Bold's 'W' is 1933 units.
  EXPECT_FLOAT_EQ(record->FCharWidths[u'W'], 1933.0f / 2048);
  EXPECT_DOUBLE_EQ(record->CharWidth(16, u'W'), double(1933.0f / 2048) * 16);
  EXPECT_DOUBLE_EQ(record->CharWidth(16, u'\u0100'), -1.0);
  EXPECT_DOUBLE_EQ(record->TextWidth(16, u""), 0.0);
  EXPECT_DOUBLE_EQ(record->TextWidth(16, u"W\u00E9\u0100"), -1.0);
  // A character outside the table is measured on the font selected.
  EXPECT_NEAR(record->UCCharWidth(U'\u0100'), gdi->GetDC()->GetFont()->GetAdvance(U'\u0100'), 1e-9);
  EXPECT_DOUBLE_EQ(gdi->TextWidthF(u""), 0.0);
}

TEST(GDIWin, JustificationWidensSpacesOfTheRow)
{
  auto gdi = WhiteDevice(600, 60);
  SelectFontOf(*gdi, u"Arial", 12);
  gdi->SetTextAlign(xhtaLeft, xvtaTop);
  const std::u16string text = u"a b c \u2588";
  const double plain = gdi->TextWidthF(u"a b c ");
  EXPECT_DOUBLE_EQ(gdi->SetTextJustificationF(7.5, 3), 7.5);
  gdi->BeginRow();
  gdi->TextOutF(10, 10, text);
  const int32_t row = 10 + gdi->GetDC()->GetFont()->GetTextMetrics().Ascent - 1;
  EXPECT_NEAR(RightmostRunStart(*gdi->GetDC(), row), 10 + plain + 3 * 7.5, 0.5 + 1e-9);
  gdi->SetTextJustificationF(0, 0);
}

TEST(GDIWin, LinesAndRectanglesKeepGDIsPixelRules)
{
  auto gdi = WhiteDevice(30, 30);
  gdi->SetPenColor(0x000000);
  gdi->SetPenWidthF(1);
  gdi->MoveToF(2, 5);
  gdi->LineToF(12, 5);
  TQELLinuxDC& dc = *gdi->GetDC();
  EXPECT_EQ(dc.GetPixel(2, 5), 0u);
  EXPECT_EQ(dc.GetPixel(11, 5), 0u);
  EXPECT_EQ(dc.GetPixel(12, 5), kGdiWinWhite);  // the end point is left out
  // RectangleF covers its corners: the device adds the pixel GDI leaves out.
  gdi->SetBrushColor(0x0000FF);
  gdi->RectangleF(5, 10, 15, 20);
  EXPECT_EQ(dc.GetPixel(15, 20), 0u);
  EXPECT_EQ(dc.GetPixel(16, 20), kGdiWinWhite);
  EXPECT_EQ(dc.GetPixel(10, 15), 0xFF0000u);  // blue as a COLORREF
  EXPECT_EQ(gdi->GetBrushColor(), 0x0000FFu);  // answered as it was given
  // The inverting mode drawn twice leaves the surface as it was.
  auto pixelsOf = [&dc] {
    std::vector<uint32_t> all;
    for (int32_t y = 0; y < 30; ++y)
      for (int32_t x = 0; x < 30; ++x) all.push_back(dc.GetPixel(x, y));
    return all;
  };
  const std::vector<uint32_t> before = pixelsOf();
  gdi->SetXorMode(true);
  for (int i = 0; i < 2; ++i) {
    gdi->RectOutlineF(3, 3, 25, 25);
    gdi->MoveToF(0, 29);
    gdi->LineToF(29, 0);
  }
  gdi->SetXorMode(false);
  EXPECT_EQ(pixelsOf(), before);
  // A clip keeps drawing inside it.
  gdi->BeginClip(20, 20, 25, 25);
  gdi->SetBrushColor(0x00FF00);
  gdi->SetPenColor(0x00FF00);
  gdi->RectangleF(0, 0, 29, 29);
  gdi->EndClip();
  EXPECT_EQ(dc.GetPixel(22, 22), 0x00FF00u);
  EXPECT_EQ(dc.GetPixel(19, 22), before[size_t(22 * 30 + 19)]);
  EXPECT_EQ(dc.GetPixel(25, 22), before[size_t(22 * 30 + 25)]);
}

TEST(GDIWin, PrintingDrawsOnTheHandedContextAndForgetsIt)
{
  auto gdi = WhiteDevice(50, 50);
  SelectFontOf(*gdi, u"Arial", 12);
  {
    TQELLinuxDC page(200, 100, 300, 300);
    page.FillRect({0, 0, 200, 100}, kGdiWinWhite);
    gdi->BeginPrint(&page);
    EXPECT_TRUE(gdi->FPrinting);
    EXPECT_EQ(gdi->GetDC(), &page);
    EXPECT_EQ(gdi->PixelsPerInchY(), 300);
    SelectFontOf(*gdi, u"Arial", 12);
    EXPECT_DOUBLE_EQ(gdi->GetCurrPixSize(), 50.0);
    gdi->SetTextAlign(xhtaLeft, xvtaTop);
    gdi->TextOutF(5, 5, u"\u0416");  // measured outside the table, on the page
    gdi->EndPrint();
    EXPECT_FALSE(gdi->FPrinting);
    EXPECT_NE(gdi->GetDC(), &page);
  }
  // The page context is gone: nothing may measure on it any more.
  SelectFontOf(*gdi, u"Arial", 12);
  EXPECT_GT(gdi->TextWidthF(u"\u0416\u0416"), 0);
  gdi->TextOutF(0, 0, u"\u0416");
}

TEST(GDIWin, ClassFactoryMakesTheDevice)
{
  // Installing the back end registers the device (again: other tests of the
  // program change the registrations).
  QELInstallLinuxBackend();
  std::unique_ptr<TObject> made = QELCreateObject(u"TQELGDI");
  ASSERT_NE(made, nullptr);
  auto* gdi = dynamic_cast<TQELGDIWin*>(made.get());
  ASSERT_NE(gdi, nullptr);
  EXPECT_EQ(gdi->Handle(), 0);
  EXPECT_FALSE(gdi->Ready());  // no surface yet
  gdi->SetSize(20, 10);
  EXPECT_TRUE(gdi->Ready());
  EXPECT_NE(gdi->GetBitmap(), nullptr);
}

TEST(GDIWin, HostileSizesAndFontsStayBounded)
{
  auto gdi = WhiteDevice(20, 20);
  TQELFontData data;
  data.FName = std::u16string(200, u'Q');
  for (const double size : {-5.0, 0.0, 1e300, std::nan("")}) {
    data.FSize = size;
    gdi->SetFont(&data);
    gdi->GetTextMetric();
    (void)gdi->TextWidthF(u"W\u0416");
    gdi->TextOutF(0, 0, u"W\u0416");
  }
  gdi->SetZoom(std::nan(""));
  gdi->SetZoom(1e9);
  EXPECT_EQ(gdi->PixelsPerInchY(), 96 * 8);
  gdi->SetPenWidthF(1e300);
  gdi->LineF(-1e300, 0, 1e300, std::nan(""));
  gdi->SetSize(0, 0);
  EXPECT_EQ(gdi->GetBitmap(), nullptr);
  gdi->TextOutF(0, 0, u"x");
}

TEST(GDIWin, MetafilesShowTheCrossedBox)
{
  auto gdi = WhiteDevice(60, 60);
  TQELGraphicMetafile metafile(nullptr);
  metafile.FOrigType = aptEMF;
  gdi->DrawPict(10, 10, 40, 30, &metafile);
  TQELLinuxDC& dc = *gdi->GetDC();
  // Pen colour 0x0000FF as the device takes colours (0x00RRGGBB): blue,
  // 0xFF0000 as the context's COLORREF.
  const uint32_t penRef = 0xFF0000;
  EXPECT_EQ(dc.GetPixel(10, 25), penRef);  // the box's edges
  EXPECT_EQ(dc.GetPixel(30, 10), penRef);
  EXPECT_EQ(dc.GetPixel(30, 25), penRef);  // where the diagonals cross
  EXPECT_EQ(dc.GetPixel(20, 20), kGdiWinWhite);  // the box is white inside
  EXPECT_EQ(dc.GetPixel(5, 5), kGdiWinWhite);
  // A bitmap picture is not a metafile: DrawPict leaves it alone.
  auto other = WhiteDevice(60, 60);
  TQELPictureBMP bitmap(nullptr);
  other->DrawPict(10, 10, 40, 30, &bitmap);
  EXPECT_EQ(other->GetDC()->GetPixel(30, 25), kGdiWinWhite);
}

// A stroked, unfilled shape of 75 x 75 pt (100 px at 96 ppi) on a
// 100 x 100 coordinate space, drawn at 10, 10 of a white 120 x 120 device.
std::unique_ptr<TQELGDIWin> ShapeDrawn(const char16_t* APath)
{
  auto gdi = WhiteDevice(120, 120);
  TQELShapeTypes store;
  TStringList formulas;
  TQELShapeType* type = store.Add(&formulas);
  type->SetCoordSize(u"100,100");
  type->FPath->SetAsString(APath);
  TQELGraphicShape shape(type);
  shape.SetWidth(75);
  shape.SetHeight(75);
  shape.FStrokeColor = 0x000000;
  shape.FStrokeWeight = 0.75;  // one pixel
  shape.FFillColor = 0x000000;
  gdi->GetGDIP()->DrawShape(10, 10, 1.0, 1.0, &shape, false);
  return gdi;
}

int ShapeDark(TQELGDIWin& AGDI, int32_t AX, int32_t AY)
{
  return 255 - int((AGDI.GetDC()->GetPixel(AX, AY) >> 8) & 0xFF);
}

// A closed square filled black with a black outline, unless the shape says
// filled="f" or stroked="f" (a text box over a cover page is such a shape).
TEST(GDIPlusWin, ShapeFillAndOutlineFollowTheShape)
{
  const struct {
    bool Filled, Stroked;
    bool DarkInside, DarkEdge;
  } cases[] = {{true, true, true, true}, {false, true, false, true}, {true, false, true, true}, {false, false, false, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "filled " << c.Filled << " stroked " << c.Stroked);
    auto gdi = WhiteDevice(120, 120);
    TQELShapeTypes store;
    TStringList formulas;
    TQELShapeType* type = store.Add(&formulas);
    type->SetCoordSize(u"100,100");
    type->FPath->SetAsString(u"m,l,100r100,l100,xe");
    TQELGraphicShape shape(type);
    shape.SetWidth(75);
    shape.SetHeight(75);
    shape.FStrokeColor = 0x000000;
    shape.FStrokeWeight = 0.75;
    shape.FFillColor = 0x000000;
    shape.FFilled = c.Filled;
    shape.FStroked = c.Stroked;
    gdi->GetGDIP()->DrawShape(10, 10, 1.0, 1.0, &shape, false);
    EXPECT_EQ(ShapeDark(*gdi, 60, 60) > 128, c.DarkInside);
    // The left edge: the outline, or the fill's own edge when filled.
    EXPECT_EQ(ShapeDark(*gdi, 10, 60) > 64, c.DarkEdge);
  }
}

TEST(GDIPlusWin, RelativeMoveStartsAFigureAndThePathGoesOn)
{
  // Two horizontal strokes; VML's "t" (relative move) between them draws
  // nothing and does not end the path: the second stroke is drawn too.
  auto gdi = ShapeDrawn(u"m10,10l90,10t-80,40r80,0nfe");
  EXPECT_GT(ShapeDark(*gdi, 10 + 50, 10 + 10), 128);
  EXPECT_GT(ShapeDark(*gdi, 10 + 50, 10 + 50), 128);
  // Nothing joins the end of the first stroke to the start of the second.
  EXPECT_EQ(ShapeDark(*gdi, 10 + 50, 10 + 30), 0);
  EXPECT_EQ(ShapeDark(*gdi, 10 + 30, 10 + 40), 0);
}

TEST(GDIPlusWin, QuadraticBezierIsDrawnAndThePathGoesOn)
{
  // From 10,90 with control point 50,10 to 90,90: the curve's apex is at
  // 50,50 (half way to the control point); a line continues the path.
  auto gdi = ShapeDrawn(u"m10,90qb50,10,90,90l90,60nfe");
  EXPECT_GT(ShapeDark(*gdi, 10 + 50, 10 + 50), 100);
  EXPECT_EQ(ShapeDark(*gdi, 10 + 50, 10 + 30), 0);  // not drawn towards the control point
  EXPECT_EQ(ShapeDark(*gdi, 10 + 50, 10 + 89), 0);  // no chord
  EXPECT_GT(ShapeDark(*gdi, 10 + 90, 10 + 75), 128);  // the line after it
}

// A painted page at APPI: page size round(pt x dpi / 72), and tesseract
// reads the line drawn on it.
TEST(GDIWin, PrintedPagesSavedAsPNGAreReadable)
{
  ASSERT_TRUE(qeltest::RequireProgram("identify", "imagemagick"));
  ASSERT_TRUE(qeltest::RequireProgram("tesseract", "tesseract-ocr"));
  const double pageW = 612, pageH = 792;  // Letter, in points
  for (const int32_t ppi : {96, 300}) {
    SCOPED_TRACE(ppi);
    const int32_t w = int32_t(std::lround(pageW * ppi / 72)), h = int32_t(std::lround(pageH * ppi / 72));
    TQELLinuxDC page(w, h, ppi, ppi);
    page.FillRect({0, 0, w, h}, kGdiWinWhite);
    TQELGDIWin gdi;
    gdi.BeginPrint(&page);
    gdi.SetDefaultData();
    TQELFontData data;
    data.FName = u"Times New Roman";
    data.FSize = 20;
    gdi.SetFont(&data);
    gdi.GetTextMetric();
    gdi.SetTextAlign(xhtaLeft, xvtaBaseline);
    gdi.TextOutF(gdi.PtToPixXF(72), gdi.PtToPixYF(100), u"Pagination draws this line");
    gdi.SetPenColor(0x000000);
    gdi.SetPenWidthF(gdi.PtToPixXF(1));
    gdi.LineF(gdi.PtToPixXF(72), gdi.PtToPixYF(110), gdi.PtToPixXF(540), gdi.PtToPixYF(110));
    gdi.SetBrushColor(0xDDDDDD);
    gdi.RectangleF(gdi.PtToPixXF(72), gdi.PtToPixYF(600), gdi.PtToPixXF(540), gdi.PtToPixYF(720));
    gdi.EndPrint();
    const std::string png = qeltest::TempDir() + "/gdiwin-page-" + std::to_string(ppi) + ".png";
    ASSERT_TRUE(page.SaveToPNG(png));
    const qeltest::ProgramResult size = qeltest::RunProgram({"identify", "-format", "%w %h", png});
    ASSERT_TRUE(size.Succeeded()) << size.Describe();
    EXPECT_EQ(size.Out, std::to_string(w) + " " + std::to_string(h));
    const qeltest::ProgramResult ocr =
        qeltest::RunProgram({"tesseract", png, "-", "--dpi", std::to_string(ppi), "--psm", "3"});
    ASSERT_TRUE(ocr.Succeeded()) << ocr.Describe();
    EXPECT_NE(ocr.Out.find("Pagination draws this line"), std::string::npos) << ocr.Out;
  }
}

}  // namespace
