// The PDF drawing device: what each drawing call writes on the page, the
// vertical flip, text placement and justification, fonts and metrics,
// graphics and links.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "PDF/QELGDI_PDF.h"
#include "PDF/QELPdfEngine.h"
#include "PdfTestSupport.h"
#include "Platform/StringList.h"
#include "Platform/Strings.h"
#include "QEL/foundation/QELGraphicTypes.h"
#include "QEL/foundation/QELGraphics.h"
#include "QEL/foundation/QELRootData.h"

namespace {

using qelpdftest::CountOf;
using qelpdftest::DeterministicDoc;

// An A4 page (595 x 842 points) of a deterministic document and the device
// drawing on it.
class GDIPDFTest : public ::testing::Test {
 protected:
  void SetUp() override
  {
    Doc = DeterministicDoc();
    Doc->AddPage();
    GDI = std::make_unique<TQELGDIPDF>(Doc->GetCanvas());
    GDI->BeginPrint(nullptr);
    GDI->SetSize(595, 842);
  }
  std::string Content() { return Doc->GetCanvas()->GetContents()->GetWriter().ToPDFString(); }
  // What one drawing call alone writes.
  std::string Drawn(const std::function<void()>& ADraw)
  {
    const size_t before = Content().size();
    ADraw();
    return Content().substr(before);
  }
  void UseFont(const char16_t* AName, double ASize)
  {
    TQELFontData f;
    f.FName = AName;
    f.FSize = ASize;
    GDI->SetFont(&f);
  }

  std::unique_ptr<TPdfDocument> Doc;
  std::unique_ptr<TQELGDIPDF> GDI;
};

TEST_F(GDIPDFTest, PrimitivesAreFlippedOntoThePage)
{
  struct TGdiCase {
    const char* Name;
    std::function<void(TQELGDIPDF&)> Draw;
    const char* Written;
  };
  const TGdiCase cases[] = {
      // Layout y 0 is the top of the page: page y 842.
      {"line along the top", [](TQELGDIPDF& g) { g.LineF(0, 0, 100, 0); }, "n\n0 842 m\n100 842 l\nS\n"},
      {"line to from the current point",
       [](TQELGDIPDF& g) {
         g.MoveToF(10, 20);
         g.LineToF(30, 40);
       },
       "n\n10 822 m\n30 802 l\nS\n"},
      {"rectangle, filled and stroked", [](TQELGDIPDF& g) { g.RectangleF(10, 20, 110, 70); },
       "n\n10 822 100 -50 re\nB\n"},
      {"outline", [](TQELGDIPDF& g) { g.RectOutlineF(10, 20, 110, 70); },
       "n\n10 822 m\n110 822 l\n110 772 l\n10 772 l\n10 822 l\nS\n"},
      {"pen and brush colours swap into the canvas order",
       [](TQELGDIPDF& g) {
         g.SetPenColor(0xFF0000);
         g.SetBrushColor(0x0000FF);
       },
       "1 0 0 RG\n0 0 1 rg\n"},
  };
  for (const TGdiCase& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(Drawn([&] { c.Draw(*GDI); }), c.Written);
  }
}

TEST_F(GDIPDFTest, EllipsesAndCirclesFillTheirBox)
{
  // The ellipse inside x 10..110, page y 772..822: it starts at the left
  // end of its horizontal axis and is made of four curves.
  const std::string e = Drawn([&] { GDI->EllipseF(10, 20, 110, 70); });
  EXPECT_EQ(e.rfind("n\n10 797 m\n", 0), 0u) << e;
  EXPECT_EQ(CountOf(e, " c\n"), 4u) << e;
  EXPECT_NE(e.find("110 797 c\n"), std::string::npos) << e;  // the right end
  EXPECT_EQ(e.substr(e.size() - 2), "B\n");
  // A circle of radius 5 about (50, 50): page box 45..55 x 787..797.
  const std::string c = Drawn([&] { GDI->CircleF(50, 50, 5); });
  EXPECT_EQ(c.rfind("n\n45 792 m\n", 0), 0u) << c;
  // CircleAlpha fills in its own colour and puts the brush back.
  GDI->SetBrushColor(0x00FF00);
  const std::string a = Drawn([&] { GDI->CircleAlpha(50, 50, 5, 0.5, 0xFF0000); });
  EXPECT_EQ(a.rfind("1 0 0 rg\n", 0), 0u) << a;
  EXPECT_NE(a.find("0 1 0 rg\n"), std::string::npos) << a;
  EXPECT_EQ(GDI->GetBrushColor(), 0x00FF00u);
}

TEST_F(GDIPDFTest, FontSizeIsCappedForMetricsOnly)
{
  UseFont(u"Arial", 600);
  EXPECT_DOUBLE_EQ(GDI->GetFontSize(), 512.0);
  UseFont(u"Arial", 10);
  EXPECT_DOUBLE_EQ(GDI->GetFontSize(), 10.0);
  // Liberation Sans at 10 pt: the metrics of its tables, not the screen's
  // enlarged ascent.
  EXPECT_NEAR(GDI->FTM.Ascent, 9.05, 0.01);
  EXPECT_NEAR(GDI->FTM.Descent, 2.12, 0.01);
  EXPECT_NEAR(GDI->FTM.Height, GDI->FTM.Ascent + GDI->FTM.Descent, 0.011);
  EXPECT_TRUE(GDI->FTM.Valid);
  EXPECT_LT(GDI->FTM.UnderscorePosition, 0);  // below the baseline
  // Widths are the canvas's: "Hello" in Liberation Sans is 2.278 em.
  EXPECT_NEAR(GDI->TextWidthF(u"Hello"), 22.78, 0.01);
  EXPECT_EQ(GDI->TextWidthF(u""), 0);
}

// The device remembers which font each request found. A request met before
// finds what a device without that memory finds, also after other fonts
// were registered and in a new document of the same engine (whose fonts
// are all new: the old ones are freed); every page selects its font.
TEST_F(GDIPDFTest, FontsFoundAgainAreTheOnesAFreshDeviceFinds)
{
  struct TRequest {
    const char16_t* Name;
    bool Bold, Italic, StrikeOut;
    double Size;
  };
  const TRequest requests[] = {
      {u"Arial", false, false, false, 12}, {u"Arial", true, false, false, 12},
      {u"Times New Roman", false, true, false, 9}, {u"No Such Family", false, false, false, 12},
      {u"Arial", false, false, true, 10}, {u"Courier New", true, true, false, 30},
      {u"Arial", false, false, false, 14}, {u"No Such Family", true, false, false, 12},
  };
  auto check = [&](const char* AWhen) {
    SCOPED_TRACE(AWhen);
    for (int round = 0; round < 2; ++round)
      for (const TRequest& r : requests) {
        SCOPED_TRACE(U8(r.Name));
        TQELFontData f;
        f.FName = r.Name;
        f.FBold = r.Bold;
        f.FItalic = r.Italic;
        f.FStrikeOut = r.StrikeOut;
        f.FSize = r.Size;
        GDI->SetFont(&f);
        TQELGDIPDF fresh(Doc->GetCanvas());
        fresh.SetFont(&f);
        EXPECT_EQ(GDI->GetFont(), fresh.GetFont());
        bool listed = false;
        for (const auto& font : Doc->GetFontList()) listed = listed || font.get() == GDI->GetFont();
        EXPECT_TRUE(listed);
      }
  };
  check("first document");
  UseFont(u"Arial", 12);
  Doc->AddPage();
  EXPECT_NE(Drawn([&] { UseFont(u"Arial", 12); }).find(" Tf\n"), std::string::npos);
  Doc->NewDoc();
  Doc->AddPage();
  check("a new document");
}

TEST_F(GDIPDFTest, JustificationShiftsTheRestOfTheRow)
{
  UseFont(u"Arial", 10);
  EXPECT_EQ(Drawn([&] { EXPECT_EQ(GDI->SetTextJustificationF(1.5, 3), 0.0); }), "1.5 Tw\n");
  GDI->BeginRow();
  GDI->TextOutF(10, 100, u"a b c");
  EXPECT_DOUBLE_EQ(GDI->GetRowCRWidths(), 3.0);  // two spaces of 1.5
  // The next text of the row starts 3 points further right.
  const std::string next = Drawn([&] { GDI->TextOutF(50, 100, u"d"); });
  EXPECT_NE(next.find("53 742 Td\n"), std::string::npos) << next;
  GDI->BeginRow();
  EXPECT_EQ(GDI->GetRowCRWidths(), 0.0);
  // Text is written in the font colour, whatever shapes set since.
  TQELFontData red;
  red.FName = u"Arial";
  red.FSize = 10;
  red.FColor = 0xFF0000;
  GDI->SetFont(&red);
  GDI->SetBrushColor(0x00FF00);
  const std::string text = Drawn([&] { GDI->TextOutF(10, 100, u"x"); });
  EXPECT_EQ(text.rfind("1 0 0 rg\n", 0), 0u) << text;
}

TEST_F(GDIPDFTest, FittedFontSizes)
{
  UseFont(u"Arial", 10);
  // "Hello" at size s is 2.278 s points wide: 40 points fit at 17 (38.7),
  // between 34 (85 per cent) and 40.
  const double size = GDI->FitFontSize(u"Hello", 40);
  EXPECT_GE(2.278 * size, 34 - 0.5);
  EXPECT_LE(2.278 * size, 40 + 0.5);
  // Nothing fits 1 point: the default answer.
  EXPECT_EQ(GDI->FitFontSize(u"Hello", 1), 8.0);
}

// A shape of 100 x 100 pt on a 100 x 100 coordinate space at (10, 10).
std::string GdiShapeContent(TQELGDIPDF& AGDI, TPdfDocument& ADoc, const char16_t* APath)
{
  TQELShapeTypes store;
  TStringList formulas;
  TQELShapeType* type = store.Add(&formulas);
  type->SetCoordSize(u"100,100");
  type->FPath->SetAsString(APath);
  TQELGraphicShape shape(type);
  shape.SetWidth(100);
  shape.SetHeight(100);
  shape.FStrokeColor = 0x000000;
  shape.FStrokeWeight = 2;
  shape.FFillColor = 0xFFFFFF;
  const size_t before = ADoc.GetCanvas()->GetContents()->GetWriter().ToPDFString().size();
  AGDI.DrawShape(10, 10, 1.0, 1.0, &shape, false);
  return ADoc.GetCanvas()->GetContents()->GetWriter().ToPDFString().substr(before);
}

TEST_F(GDIPDFTest, ShapePathsKeepTheirCurvesAndArcs)
{
  struct TShapeCase {
    const char16_t* Path;
    const char* Has;   // a part of what is written
    size_t Curves;     // "c" operators
    const char* Paint; // the painting operator
  };
  const TShapeCase cases[] = {
      // A triangle, closed, filled (even-odd, as the screen fills) and stroked.
      {u"m0,0l100,0,100,100xe", "n\n10 832 m\n110 832 l\n110 732 l\nh\nB*\n", 0, "B*\n"},
      // Not filled: stroked only.
      {u"m0,0l100,100nfe", "110 732 l\n", 0, "S\n"},
      // A cubic curve.
      {u"m0,100c0,0,100,0,100,100nfe", "10 732 m\n", 1, "S\n"},
      // A quarter ellipse (quadrant), a quarter arc and a whole one:
      // curves, not skipped.
      {u"m0,50qx50,0nfe", "10 782 m\n", 1, "S\n"},
      {u"al50,50,50,50,0,5898240nfe", "110 782 m\n", 1, "S\n"},
      {u"al50,50,50,50,0,23592960nfe", "", 4, "S\n"},
      // A quadratic curve drawn as cubics.
      {u"m10,90qb50,10,90,90nfe", "20 742 m\n", 1, "S\n"},
  };
  for (const TShapeCase& c : cases) {
    SCOPED_TRACE(U8(c.Path));
    const std::string drawn = GdiShapeContent(*GDI, *Doc, c.Path);
    EXPECT_NE(drawn.find(c.Has), std::string::npos) << drawn;
    EXPECT_EQ(CountOf(drawn, " c\n"), c.Curves) << drawn;
    EXPECT_NE(drawn.find(c.Paint), std::string::npos) << drawn;
    // The pen is back at 1 afterwards.
    EXPECT_EQ(GDI->GetPenWidthF(), 1.0);
  }
}

TEST_F(GDIPDFTest, ShapeOutlinesKeepTheirDashStyle)
{
  // Width 2: the screen's patterns in multiples of the width.
  struct TDashCase {
    TQELGrLineDashStyle Style;
    const char* Dash;
  };
  const TDashCase cases[] = {
      {agldsRoundDot, "[2 2 ] 0 d\n"},
      {agldsSquareDot, "[6 2 ] 0 d\n"},
      {agldsDash, "[8 6 ] 0 d\n"},
      {agldsDashDot, "[8 6 2 6 ] 0 d\n"},
      {agldsLongDash, "[16 6 ] 0 d\n"},
      {agldsLongDashDot, "[16 6 2 6 ] 0 d\n"},
      {agldsLongDashDotDot, "[16 6 2 6 2 6 ] 0 d\n"},
  };
  TQELShapeTypes store;
  TStringList formulas;
  TQELShapeType* type = store.Add(&formulas);
  type->SetCoordSize(u"100,100");
  type->FPath->SetAsString(u"m0,0l100,0,100,100xe");
  TQELGraphicShape shape(type);
  shape.SetWidth(100);
  shape.SetHeight(100);
  shape.FStrokeWeight = 2;
  for (const TDashCase& c : cases) {
    SCOPED_TRACE(int(c.Style));
    shape.FLineDashStyle = c.Style;
    const std::string d = Drawn([&] { GDI->DrawShape(10, 10, 1.0, 1.0, &shape, false); });
    // Set before the path, cleared after its painting.
    const size_t dash = d.find(c.Dash), path = d.find(" m\n"), paint = d.find("B*\n");
    ASSERT_NE(dash, std::string::npos) << d;
    EXPECT_LT(dash, path) << d;
    EXPECT_GT(d.find("[] 0 d\n", paint), paint) << d;
    EXPECT_NE(d.find("[] 0 d\n", paint), std::string::npos) << d;
  }
  // Solid shapes write no pattern at all; the editing outline stays solid.
  shape.FLineDashStyle = agldsSolid;
  EXPECT_EQ(Drawn([&] { GDI->DrawShape(10, 10, 1.0, 1.0, &shape, false); }).find(" d\n"), std::string::npos);
  shape.FLineDashStyle = agldsDash;
  EXPECT_EQ(Drawn([&] { GDI->DrawShape(10, 10, 1.0, 1.0, &shape, true); }).find(" d\n"), std::string::npos);
  // A hairline still gets a visible pattern (one point per unit), never an
  // all-zero array, which readers reject.
  shape.FStrokeWeight = 0;
  const std::string h = Drawn([&] { GDI->DrawShape(10, 10, 1.0, 1.0, &shape, false); });
  EXPECT_NE(h.find("[4 3 ] 0 d\n"), std::string::npos) << h;
}

TEST_F(GDIPDFTest, StrokedPicturesGetTheirOutline)
{
  // A picture without stored pixels still shows its stroked box, dashed as
  // on screen, around the object's box (x 10..50, page y 802..822).
  auto shared = std::make_shared<TQELPictureBMP>(nullptr);
  TQELGraphicPicture graphic(shared);
  graphic.SetWidth(40);
  graphic.SetHeight(20);
  EXPECT_EQ(Drawn([&] { GDI->DrawF(10, 20, &graphic); }), "");  // not stroked by default
  graphic.FStroked = true;
  graphic.FStrokeWeight = 2;
  graphic.FStrokeColor = 0x0000FF;
  graphic.FLineDashStyle = agldsDashDot;
  const std::string d = Drawn([&] { GDI->DrawF(10, 20, &graphic); });
  EXPECT_NE(d.find("2 w\n"), std::string::npos) << d;
  EXPECT_NE(d.find("[8 6 2 6 ] 0 d\n"), std::string::npos) << d;
  EXPECT_NE(d.find("9 823 m\n51 823 l\n51 801 l\n9 801 l\n9 823 l\nS\n"), std::string::npos) << d;
  EXPECT_NE(d.find("[] 0 d\n"), std::string::npos) << d;
  EXPECT_EQ(GDI->GetPenWidthF(), 1.0);
}

TEST_F(GDIPDFTest, GraphicObjectsAreDrawn)
{
  // Lines, ellipses and rounded rectangles all reach the page.
  TQELGraphicLine line;
  line.SetWidth(100);
  line.SetHeight(0);
  line.FStrokeWeight = 2;
  const std::string l = Drawn([&] { GDI->DrawF(10, 20, &line); });
  EXPECT_NE(l.find("2 w\n"), std::string::npos) << l;
  EXPECT_NE(l.find("10 822 m\n110 822 l\nS\n"), std::string::npos) << l;

  TQELGraphicEllipse ellipse;
  ellipse.SetWidth(100);
  ellipse.SetHeight(50);
  const std::string e = Drawn([&] { GDI->DrawF(10, 20, &ellipse); });
  EXPECT_EQ(CountOf(e, " c\n"), 4u) << e;
  EXPECT_NE(e.find("B\n"), std::string::npos) << e;

  TQELGraphicRoundRect round;
  round.SetWidth(100);
  round.SetHeight(50);
  round.SetArcSize(0.1);
  round.FFilled = false;
  const std::string r = Drawn([&] { GDI->DrawF(10, 20, &round); });
  EXPECT_EQ(CountOf(r, " c\n"), 4u) << r;
  EXPECT_NE(r.find("h\nS\n"), std::string::npos) << r;  // closed, stroked only

  // A rotated rectangle is turned about its centre.
  TQELGraphicRectangle rect;
  rect.SetWidth(20);
  rect.SetHeight(10);
  rect.SetAngle(3.14159265358979323846 / 2);
  const std::string t = Drawn([&] { GDI->DrawF(0, 0, &rect); });
  EXPECT_EQ(t.rfind("q\n", 0), 0u) << t;
  EXPECT_NE(t.find(" cm\n"), std::string::npos) << t;
  EXPECT_EQ(t.substr(t.size() - 2), "Q\n");
}

TEST_F(GDIPDFTest, PicturesAreDrawnOnlyWhenStored)
{
  TPdfBitmap bitmap(2, 2, pf24bit);
  const std::string name = Doc->CreateOrGetImage(bitmap);
  // Not stored: nothing, not even for a name of another document.
  auto shared = std::make_shared<TQELPictureBMP>(nullptr);
  TQELPictureBMP& picture = *shared;
  TQELGraphicPicture graphic(shared);
  graphic.SetWidth(40);
  graphic.SetHeight(20);
  EXPECT_EQ(Drawn([&] { GDI->DrawF(10, 20, &graphic); }), "");
  picture.FTempName = u"NoSuchImage";
  EXPECT_EQ(Drawn([&] { GDI->DrawF(10, 20, &graphic); }), "");
  // Stored: drawn at the object's box (x 10, page y 802..822), clipped to it.
  picture.FTempName = U16(name);
  const std::string d = Drawn([&] { GDI->DrawF(10, 20, &graphic); });
  EXPECT_NE(d.find("10 802 40 20 re\nW\nn\n"), std::string::npos) << d;
  EXPECT_NE(d.find("/" + name + " Do\n"), std::string::npos) << d;
  // Cropped by a quarter on the right: the whole image is a third wider and
  // the kept part covers the box.
  graphic.FCropRight = 0.25;
  const std::string c = Drawn([&] { GDI->DrawF(10, 20, &graphic); });
  EXPECT_NE(c.find("53.333333 0.000000 0.000000 20.000000 10.000000 802.000000 cm\n"), std::string::npos) << c;
  // Mirrored left to right about the box's centre (x 30).
  graphic.FCropRight = 0;
  graphic.FFlipX = true;
  const std::string f = Drawn([&] { GDI->DrawF(10, 20, &graphic); });
  EXPECT_EQ(f.rfind("q\n-1.000000 0.000000 0.000000 1.000000 60.000000 0.000000 cm\n", 0), 0u) << f;
  EXPECT_EQ(f.substr(f.size() - 4), "Q\nQ\n");
}

TEST_F(GDIPDFTest, LinksHaveNoBorderAndUrlsAnAction)
{
  GDI->SaveHyperlink(10, 20, 110, 40, u"http://example.com/a)b", true);
  GDI->SaveHyperlink(10, 50, 110, 70, u"Chapter1", false);
  Doc->CreateBookMark(100, "Chapter1");
  const std::string pdf = qelpdftest::SaveToString(*Doc);
  EXPECT_EQ(CountOf(pdf, "/Subtype/Link"), 2u) << pdf;
  EXPECT_EQ(CountOf(pdf, "/BS<</W 0>>"), 2u) << pdf;
  EXPECT_EQ(CountOf(pdf, "/S/URI"), 1u) << pdf;
  EXPECT_NE(pdf.find("(http://example.com/a\\)b)"), std::string::npos) << pdf;
  EXPECT_NE(pdf.find("/Dest["), std::string::npos) << pdf;
  EXPECT_NE(pdf.find("/Rect[10 822 110 802]"), std::string::npos) << pdf;
}

TEST(GDIPDF, WithoutADocumentFittingAndLinksRaise)
{
  TQELGDIPDF gdi(nullptr);
  EXPECT_THROW(gdi.FitFontSize(u"x", 10), EPdfInvalidOperation);
  EXPECT_THROW(gdi.SaveHyperlink(0, 0, 1, 1, u"x", true), EPdfInvalidOperation);
  // Drawing without a canvas does nothing.
  gdi.LineF(0, 0, 1, 1);
  gdi.TextOutF(0, 0, u"x");
  EXPECT_EQ(gdi.TextWidthF(u"x"), 0);
  EXPECT_EQ(gdi.PixelsPerInchX(), 72);
}

}  // namespace
