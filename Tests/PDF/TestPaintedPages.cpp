// What painted pages show of the document's formatting, judged on the
// pixels of the PNG pages and on the text poppler reads from the PDF:
// automatic text colour on dark fills, the editing view's field shading,
// strike-through and capitals, symbol-font bullets, notes and tracked
// changes, floating shapes in their order and places.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "OracleSupport.h"
#include "PagesTestSupport.h"
#include "QEL/document/QELLogPhyPosition.h"
#include "QEL/docx/QELWriteDOCX.h"
#include "QEL/foundation/QELFramework.h"
#include "QEL/foundation/QELSEP.h"
#include "QEL/foundation/QELUtils.h"
#include "QEL/layout/QELGDIAbstract.h"
#include "QEL/layout/QELPaginateDoc.h"
#include "QEL/layout/QELPaintDoc.h"
#include "TestSupport.h"

namespace {

using qelpages::PopplerPage;
using qelpages::TPagePixels;
using qelpages::TWordBox;
using qelpages::WordBoxes;

// Pixels within AProbeTolerance of AProbe inside the fills of colour AFill:
// on each pixel row where AFill covers a third of the page's width, between
// the first and the last pixel of that fill.
int32_t CountInFill(const TPagePixels& APage, uint32_t AFill, uint32_t AProbe, int32_t AProbeTolerance = 60)
{
  int32_t n = 0;
  for (int32_t y = 0; y < APage.Height; ++y) {
    int32_t first = -1, last = -1, covered = 0;
    for (int32_t x = 0; x < APage.Width; ++x)
      if (APage.Count(x, y, x + 1, y + 1, AFill, 8) == 1) {
        if (first < 0) first = x;
        last = x;
        ++covered;
      }
    if (covered * 3 < APage.Width) continue;
    n += APage.Count(first, y, last + 1, y + 1, AProbe, AProbeTolerance);
  }
  return n;
}

// Pixel rows holding ALength pixels or more of AColor side by side: a
// filled box, not the grey edge of a letter.
int32_t RowsWithRun(const TPagePixels& APage, uint32_t AColor, int32_t ALength, int32_t ATolerance = 6)
{
  int32_t rows = 0;
  for (int32_t y = 0; y < APage.Height; ++y) {
    int32_t run = 0, best = 0;
    for (int32_t x = 0; x < APage.Width; ++x) {
      run = APage.Count(x, y, x + 1, y + 1, AColor, ATolerance) == 1 ? run + 1 : 0;
      best = std::max(best, run);
    }
    if (best >= ALength) ++rows;
  }
  return rows;
}

TEST(PaintedPages, AutomaticTextIsWhiteOnDarkFillsAndBlackOnLightOnes)
{
  auto loaded = qelpages::LoadDocx(qelpages::Fixture("auto-colour.docx"));
  const std::vector<TPagePixels> pages = qelpages::PaintPages(*loaded->Doc, 96);
  ASSERT_EQ(pages.size(), 1u);
  const TPagePixels& page = pages[0];
  // Black cell and black paragraph, the navy cell with an explicit
  // automatic colour: white letters on them, none black.
  EXPECT_GT(CountInFill(page, 0x000000, 0xFFFFFF), 400);
  EXPECT_GT(CountInFill(page, 0x1F3864, 0xFFFFFF), 200);
  EXPECT_EQ(CountInFill(page, 0x1F3864, 0x000000, 20), 0);
  // The light grey cell keeps black letters.
  EXPECT_GT(CountInFill(page, 0xD9D9D9, 0x000000), 200);
  EXPECT_EQ(CountInFill(page, 0xD9D9D9, 0xFFFFFF, 20), 0);
}

// The first page of ADoc as the editing view paints it (a screen device,
// not printing), cut to the page (the grey desk around it left out).
TPagePixels ScreenPage(TQELLogDocEditor& ADoc)
{
  TPagePixels page;
  std::unique_ptr<TObject> object = QELCreateObject(u"TQELGDI");
  auto* gdi = dynamic_cast<TQELGDI*>(object.get());
  EXPECT_TRUE(gdi);
  if (!gdi) return page;
  TQELPaintDoc painter(gdi);
  painter.FDocument = &ADoc;
  painter.CalcArea();
  const int32_t w = int32_t(painter.FArea->GetX2()) + 1, h = int32_t(painter.FArea->GetY2()) + 60;
  gdi->SetSize(w, h);
  TQELArea view;
  view.SetX2(w - 1);
  view.SetY2(h - 1);
  painter.FScrArea = &view;
  {
    TQELPaginatorDoc paginator(&ADoc, gdi, painter.FArea.get());
    paginator.Paginate(&ADoc, ADoc.GetSEP()->GetClientWidth(), true);
  }
  painter.CalcPagesScroll();
  painter.PaintDoc(true);
  const TQELPhyPage* first = ADoc.GetPages()->GetItems(0);
  const int32_t x1 = int32_t(first->FAbsX1) + 1, y1 = int32_t(first->FAbsY1) + 1;
  const int32_t x2 = std::min(int32_t(first->FAbsX2) - 1, w), y2 = std::min(int32_t(first->FAbsY2) - 1, h);
  const uint32_t* bits = gdi->GetBitmap();
  EXPECT_TRUE(bits);
  if (!bits) return page;
  page.Width = x2 - x1;
  page.Height = y2 - y1;
  for (int32_t y = y1; y < y2; ++y)
    for (int32_t x = x1; x < x2; ++x) page.Pixels.push_back(bits[size_t(y) * size_t(w) + size_t(x)] & 0xFFFFFF);
  return page;
}

TEST(PaintedPages, FieldShadingIsForTheScreenOnly)
{
  auto loaded = qelpages::LoadDocx(qelpages::Fixture("fields.docx"));
  const std::vector<TPagePixels> pages = qelpages::PaintPages(*loaded->Doc, 96);
  ASSERT_EQ(pages.size(), 1u);
  EXPECT_EQ(RowsWithRun(pages[0], 0xAFAFAF, 8), 0) << "grey field shading on a printed page";
  const TPagePixels screen = ScreenPage(*loaded->Doc);
  EXPECT_GT(RowsWithRun(screen, 0xAFAFAF, 8), 10) << "the editing view lost its field shading";
}

// Whether a pixel row in the middle band of the word's box (scaled by
// AScale from points) is dark from end to end: a line through the word.
bool StruckThrough(const TPagePixels& APage, const TWordBox& ABox, double AScale)
{
  const int32_t x1 = int32_t(ABox.X1 * AScale) + 2, x2 = int32_t(ABox.X2 * AScale) - 2;
  const double h = ABox.Y2 - ABox.Y1;
  const int32_t y1 = int32_t((ABox.Y1 + h * 0.3) * AScale), y2 = int32_t((ABox.Y2 - h * 0.25) * AScale);
  for (int32_t y = y1; y <= y2; ++y) {
    int32_t dark = 0;
    for (int32_t x = x1; x < x2; ++x) {
      const uint32_t p = APage.At(x, y);
      const int32_t grey = int32_t(((p >> 16 & 0xFF) + (p >> 8 & 0xFF) + (p & 0xFF)) / 3);
      if (grey < 170) ++dark;
    }
    if (x2 > x1 && dark >= (x2 - x1) * 95 / 100) return true;
  }
  return false;
}

TEST(PaintedPages, CapitalsFromRunsAndStylesReachTheText)
{
  ASSERT_TRUE(qeltest::RequireProgram("pdftotext", "poppler-utils"));
  auto loaded = qelpages::LoadDocx(qelpages::Fixture("strike-caps.docx"));
  const std::string pdf = qelpages::ExportPdf(*loaded->Doc, qeltest::TempDir() + "/caps.pdf");
  const std::string text = qelpages::PdfText(pdf);
  // Small capitals are capitals (smaller ones for lower-case letters).
  for (const char* words : {"SMALL CAPS WORDS and ALL CAPS WORDS and STYLED CAPS WORDS", "PARAGRAPH STYLE SMALL CAPS"})
    EXPECT_NE(text.find(words), std::string::npos) << words << " in\n" << text;
}

TEST(PaintedPages, StruckAndDeletedTextIsStruckThroughOnPdfAndPngPages)
{
  ASSERT_TRUE(qeltest::RequireProgram("pdftotext", "poppler-utils"));
  ASSERT_TRUE(qeltest::RequireProgram("pdftoppm", "poppler-utils"));
  auto loaded = qelpages::LoadDocx(qelpages::Fixture("strike-caps.docx"));
  const std::string pdf = qelpages::ExportPdf(*loaded->Doc, qeltest::TempDir() + "/strike.pdf");
  const std::map<std::string, TWordBox> boxes = WordBoxes(pdf, 1);
  const TPagePixels pdfPage = PopplerPage(pdf, 1, 144);
  const std::vector<TPagePixels> pngPages = qelpages::PaintPages(*loaded->Doc, 144);
  ASSERT_EQ(pngPages.size(), 1u);
  // Struck on the run, through a character style, and deleted with changes
  // tracked; the words beside them are not.
  for (const auto& [word, struck] : std::vector<std::pair<std::string, bool>>{
           {"struckword", true}, {"stylestruck", true}, {"deletedword", true}, {"between", false},
           {"insertedword", false}}) {
    SCOPED_TRACE(word);
    const auto it = boxes.find(word);
    ASSERT_NE(it, boxes.end()) << "no word " << word << " on the page";
    EXPECT_EQ(StruckThrough(pdfPage, it->second, 2.0), struck) << "PDF page";
    EXPECT_EQ(StruckThrough(pngPages[0], it->second, 2.0), struck) << "PNG page";
  }
}

TEST(PaintedPages, SymbolFontBulletsAndTextShowTheirCharacters)
{
  ASSERT_TRUE(qeltest::RequireProgram("pdftotext", "poppler-utils"));
  auto loaded = qelpages::LoadDocx(qelpages::Fixture("symbol-bullets.docx"));
  const std::string pdf = qelpages::ExportPdf(*loaded->Doc, qeltest::TempDir() + "/bullets.pdf");
  const std::string text = qelpages::PdfText(pdf);
  // The bullet, the small square and the arrowhead; Greek from the Symbol font.
  for (const char* shown : {"\u2022", "\u25AA", "\u27A2", "\u03B1\u03B2\u03B3"})
    EXPECT_NE(text.find(shown), std::string::npos) << shown << " in\n" << text;
  // No private-use code point (a box on the page) and no Latin-1 stand-in.
  EXPECT_EQ(text.find("\uF0B7"), std::string::npos) << text;
  EXPECT_EQ(text.find("\uF0D8"), std::string::npos) << text;
  EXPECT_EQ(text.find("\u00A7"), std::string::npos) << text;
  // On the PNG page the bullet and the square are solid (a missing glyph's
  // box is hollow).
  const std::map<std::string, TWordBox> boxes = WordBoxes(pdf, 1);
  const std::vector<TPagePixels> pages = qelpages::PaintPages(*loaded->Doc, 144);
  ASSERT_EQ(pages.size(), 1u);
  for (const char* mark : {"\u2022", "\u25AA"}) {
    SCOPED_TRACE(mark);
    const auto it = boxes.find(mark);
    ASSERT_NE(it, boxes.end()) << "no " << mark << " on the page";
    // The mark's ink: its darkest pixels lie in the middle of its box.
    const TWordBox& b = it->second;
    const int32_t cx = int32_t((b.X1 + b.X2)), cy = int32_t((b.Y1 + b.Y2));
    EXPECT_GT(pages[0].Count(cx - 2, cy - 6, cx + 3, cy + 3, 0x000000, 90), 4);
  }
}

TEST(PaintedPages, EndnotesFollowTheBodyAndFootnotesStayAtTheFoot)
{
  ASSERT_TRUE(qeltest::RequireProgram("pdftotext", "poppler-utils"));
  auto loaded = qelpages::LoadDocx(qelpages::Fixture("notes.docx"));
  const std::string pdf = qelpages::ExportPdf(*loaded->Doc, qeltest::TempDir() + "/notes.pdf");
  const std::string text = qelpages::PdfText(pdf);
  const size_t last = text.find("The last paragraph of the body.");
  const size_t endnote = text.find("Endnote text after the last paragraph.");
  const size_t footnote = text.find("Footnote text at the foot of the page.");
  ASSERT_NE(last, std::string::npos) << text;
  ASSERT_NE(endnote, std::string::npos) << "the endnote is missing:\n" << text;
  ASSERT_NE(footnote, std::string::npos) << "the footnote is missing:\n" << text;
  // Reading order: the body, the endnote after it, the footnote at the foot.
  EXPECT_LT(last, endnote);
  EXPECT_LT(endnote, footnote);
  // The PNG pages are the PDF's: the endnote's line is painted there too.
  const std::vector<TPagePixels> pages = qelpages::PaintPages(*loaded->Doc, 96);
  ASSERT_EQ(int32_t(pages.size()), qelpages::PdfPages(pdf));
}

// Reference marks and the labels before the notes' text show the numbers
// in the document's formats (endnotes in lower-case Roman numerals when it
// says nothing), also after the document went through a DOCX save.
TEST(PaintedPages, NoteMarksAndLabelsAreNumberedAsTheDocumentSays)
{
  ASSERT_TRUE(qeltest::RequireProgram("pdftotext", "poppler-utils"));
  const struct {
    const char* Fixture;
    std::vector<const char*> Expected;  // regular expressions on the text
  } cases[] = {
      {"notes.docx", {"footnote1 and an endnotei\\b", "\\bi Endnote text", "\\b1 Footnote text"}},
      {"note-numbers.docx",
       {"Sentence 1 with a footnoteIV and an endnotec\\b", "Sentence 2 with a footnoteV and an endnoted\\b",
        "\\bc First endnote text", "\\bd Second endnote text", "\\bIV First footnote text",
        "\\bV Second footnote text"}},
  };
  for (const auto& c : cases) {
    auto loaded = qelpages::LoadDocx(qelpages::Fixture(c.Fixture));
    const std::string saved = qeltest::TempDir() + "/saved-" + c.Fixture;
    {
      TQELWriteDOCX writer(loaded->Doc.get());
      writer.SaveToFile(U16(saved));
    }
    auto reloaded = qelpages::LoadDocx(saved);
    for (TQELLogDocEditor* doc : {loaded->Doc.get(), reloaded->Doc.get()}) {
      const std::string what = std::string(c.Fixture) + (doc == loaded->Doc.get() ? "" : " saved as DOCX");
      const std::string text = std::regex_replace(
          qelpages::PdfText(qelpages::ExportPdf(*doc, qeltest::TempDir() + "/note-marks.pdf")), std::regex("\\s+"), " ");
      for (const char* expected : c.Expected)
        EXPECT_TRUE(std::regex_search(text, std::regex(expected))) << what << ": no " << expected << " in\n" << text;
    }
  }
}

TEST(PaintedPages, CoverPageShapesStackByZIndexAndStandWhereThePagePlacesThem)
{
  ASSERT_TRUE(qeltest::RequireProgram("pdftotext", "poppler-utils"));
  ASSERT_TRUE(qeltest::RequireProgram("pdftoppm", "poppler-utils"));
  auto loaded = qelpages::LoadDocx(qelpages::Fixture("cover.docx"));
  const std::string pdf = qelpages::ExportPdf(*loaded->Doc, qeltest::TempDir() + "/cover.pdf");
  // The navy box lies over the white panel (z-index 3 over 1) on both
  // outputs, with its white text.
  const std::vector<TPagePixels> pages = qelpages::PaintPages(*loaded->Doc, 72);
  ASSERT_GE(pages.size(), 1u);
  EXPECT_GT(pages[0].Count(0x1F3864, 8), 160 * 100 / 2) << "the navy box is covered";
  const TPagePixels pdfPage = PopplerPage(pdf, 1, 72);
  EXPECT_GT(pdfPage.Count(220, 60, 380, 160, 0x333333, 40), 160 * 100 / 2) << "the navy box is covered in the PDF";
  const std::map<std::string, TWordBox> boxes = WordBoxes(pdf, 1);
  ASSERT_NE(boxes.find("ABSTRACT"), boxes.end());
  // The square-wrapped title box stands at 40 % of the page's width and
  // 30 % of its height (Letter: 244.8, 237.6 points), its text inside it.
  const auto title = boxes.find("TITLE");
  ASSERT_NE(title, boxes.end());
  EXPECT_NEAR(title->second.X1, 244.8 + 7.2, 8.0);
  EXPECT_NEAR(title->second.Y1, 237.6 + 3.6, 12.0);
  // It has neither line nor fill: no frame drawn along its top edge.
  EXPECT_LT(pdfPage.Count(250, 236, 390, 240, 0x000000, 100), 20) << "a frame around a shape without line";
  // The title's Calibri Light is Calibri's metric twin, not the last-resort
  // DejaVu Sans.
  ASSERT_TRUE(qeltest::RequireProgram("pdffonts", "poppler-utils"));
  const qeltest::ProgramResult fonts = qeltest::RunProgram({"pdffonts", pdf});
  ASSERT_TRUE(fonts.Succeeded()) << fonts.Describe();
  EXPECT_NE(fonts.Out.find("CalibriLight"), std::string::npos) << fonts.Out;
  EXPECT_EQ(fonts.Out.find("DejaVu"), std::string::npos) << fonts.Out;
}

}  // namespace
