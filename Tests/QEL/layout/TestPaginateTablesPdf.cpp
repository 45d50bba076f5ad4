// Tables of DOCX files made by python-docx (Tests/data/tables, see
// make_fixtures.py there), converted as the demo host converts them: the
// words of our PDF page (pdftotext -bbox) show where every column went,
// and the PNG page (read back with ImageMagick) shows cell fills and
// border lines.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "OracleSupport.h"
#include "Platform/Linux/DeviceContext_Linux.h"
#include "Platform/Strings.h"
#include "QEL/component/QELVerso.h"
#include "QEL/foundation/QELFramework.h"
#include "QEL/layout/QELGDIAbstract.h"
#include "QEL/layout/QELPaintDoc.h"
#include "TestSupport.h"

namespace {

struct TTabWord {
  double X1 = 0, Y1 = 0, X2 = 0, Y2 = 0;
};

// One page's words and its size in points.
struct TTabPage {
  double Width = 0, Height = 0;
  std::multimap<std::string, TTabWord> Words;
  const TTabWord* Find(const std::string& AText) const
  {
    const auto it = Words.find(AText);
    return it == Words.end() ? nullptr : &it->second;
  }
};

double TabAttr(const std::string& ALine, const std::string& AName)
{
  const size_t at = ALine.find(AName + "=\"");
  return at == std::string::npos ? NAN : std::atof(ALine.c_str() + at + AName.size() + 2);
}

// The first page of a PDF as pdftotext -bbox gives it.
TTabPage TabPdfPage(const std::string& APdf)
{
  TTabPage page;
  const qeltest::ProgramResult r = qeltest::RunProgram({"pdftotext", "-bbox", "-f", "1", "-l", "1", APdf, "-"});
  EXPECT_TRUE(r.Succeeded()) << r.Describe();
  size_t from = 0;
  for (size_t end; (end = r.Out.find('\n', from)) != std::string::npos; from = end + 1) {
    const std::string line = r.Out.substr(from, end - from);
    if (line.find("<page ") != std::string::npos && page.Width == 0) {
      page.Width = TabAttr(line, "width");
      page.Height = TabAttr(line, "height");
    }
    const size_t open = line.find("<word ");
    if (open == std::string::npos) continue;
    const size_t text = line.find('>', open) + 1, close = line.find("</word>", text);
    page.Words.emplace(line.substr(text, close - text), TTabWord{TabAttr(line, "xMin"), TabAttr(line, "yMin"),
                                                                 TabAttr(line, "xMax"), TabAttr(line, "yMax")});
  }
  return page;
}

// Loads a fixture as the demo host does and writes our PDF of it.
std::string TabOurPdf(const std::string& AFixture)
{
  TVerso verso(nullptr);
  verso.LoadFromFile(qeltest::DataPath16("tables/" + AFixture + ".docx"));
  const std::string pdf = qeltest::TempDir() + "/tables-" + AFixture + ".pdf";
  verso.SaveToFile(U16(pdf));
  return pdf;
}

// Loads a fixture and prints its first page at APpi into a PNG file, as the
// demo host writes pages as pictures.
std::string TabOurPng(const std::string& AFixture, int32_t APpi)
{
  TVerso verso(nullptr);
  verso.LoadFromFile(qeltest::DataPath16("tables/" + AFixture + ".docx"));
  std::unique_ptr<TObject> object = QELCreateObject(u"TQELGDI");
  auto* gdi = dynamic_cast<TQELGDI*>(object.get());
  EXPECT_NE(gdi, nullptr) << "the class factory makes no drawing device";
  if (!gdi) return "";
  int32_t w = 0, h = 0;
  QELPrintPageSize(verso.Editor(), APpi, APpi, w, h);
  TQELLinuxDC page(w, h, APpi, APpi);
  page.FillRect(TQELLinuxRect{0, 0, w, h}, 0xFFFFFF);
  const std::string png = qeltest::TempDir() + "/tables-" + AFixture + ".png";
  gdi->BeginPrint(&page);
  QELPrintPages(verso.Editor(), gdi, [&](int32_t APage, int32_t) {
    if (APage == 0) {
      EXPECT_TRUE(page.SaveToPNG(png));
    }
  });
  gdi->EndPrint();
  return png;
}

// The red, green and blue bytes of the pixels of the rectangle at AX, AY of
// APng, row by row (ImageMagick reads the file).
std::string TabPixels(const std::string& APng, int AX, int AY, int AW, int AH)
{
  const std::string crop = std::to_string(AW) + "x" + std::to_string(AH) + "+" + std::to_string(AX) + "+" +
                           std::to_string(AY);
  const qeltest::ProgramResult r =
      qeltest::RunProgram({"convert", APng, "-crop", crop, "+repage", "-depth", "8", "rgb:-"});
  EXPECT_TRUE(r.Succeeded()) << r.Describe();
  EXPECT_EQ(r.Out.size(), size_t(AW) * size_t(AH) * 3) << crop;
  return r.Out;
}

uint32_t TabColor(const std::string& ABytes, size_t AIndex)
{
  if (ABytes.size() < AIndex * 3 + 3) return 0xFFFFFFFFu;
  auto b = [&](size_t k) { return uint32_t(uint8_t(ABytes[AIndex * 3 + k])); };
  return b(0) << 16 | b(1) << 8 | b(2);
}

// Colours within ATolerance in each channel.
::testing::AssertionResult TabNear(uint32_t AActual, uint32_t AExpected, int ATolerance = 8)
{
  for (int shift = 0; shift <= 16; shift += 8) {
    const int a = int(AActual >> shift & 0xFF), e = int(AExpected >> shift & 0xFF);
    if (std::abs(a - e) > ATolerance) {
      char text[64];
      std::snprintf(text, sizeof(text), "%06X instead of %06X", AActual, AExpected);
      return ::testing::AssertionFailure() << text;
    }
  }
  return ::testing::AssertionSuccess();
}

void TabRequireJudges()
{
  ASSERT_TRUE(qeltest::RequireProgram("pdftotext", "poppler-utils"));
  ASSERT_TRUE(qeltest::RequireProgram("convert", "imagemagick"));
}

// Every word of AWords is on the page, and each lies right of the one
// before it without overlapping it (columns in order, none collapsed).
void TabExpectColumns(const TTabPage& APage, const std::vector<std::string>& AWords)
{
  const TTabWord* before = nullptr;
  for (const std::string& text : AWords) {
    SCOPED_TRACE(text);
    const TTabWord* w = APage.Find(text);
    ASSERT_NE(w, nullptr) << "the word is not on the page";
    EXPECT_GE(w->X1, 0);
    EXPECT_LE(w->X2, APage.Width) << "past the page's right edge";
    if (before) {
      EXPECT_GE(w->X1, before->X2) << "not right of the column before it";
    }
    before = w;
  }
}

}  // namespace

// Percent widths: six columns of a sixth each share the text width, none
// lost; two halves with and without a grid split it in the middle.
TEST(TabTablesPdf, PercentWidthsKeepEveryColumnOnThePage)
{
  TabRequireJudges();
  const TTabPage page = TabPdfPage(TabOurPdf("pct-columns"));
  TabExpectColumns(page, {"Amber", "Birch", "Cedar", "Daisy", "Elder", "Fern"});
  TabExpectColumns(page, {"Amberx", "Birchx", "Cedarx", "Daisyx", "Elderx", "Fernx"});
  TabExpectColumns(page, {"Left", "Right"});
  TabExpectColumns(page, {"West", "East"});
  // The text width is 6.5 inches from x = 72: the sixth column begins five
  // sixths of the way, a half column half way (within a cell margin).
  const double text = 6.5 * 72;
  for (const auto& [word, share] : std::vector<std::pair<std::string, double>>{
           {"Fern", 5.0 / 6}, {"Right", 0.5}, {"East", 0.5}, {"Birch", 1.0 / 6}}) {
    SCOPED_TRACE(word);
    const TTabWord* w = page.Find(word);
    ASSERT_NE(w, nullptr);
    EXPECT_NEAR(w->X1, 72 + share * text, 8);
  }
}

// Automatic widths: letters in a grid of tiny columns stand apart, and a
// long word in a table without grid keeps its column wide enough to stay
// whole on one line.
TEST(TabTablesPdf, AutomaticWidthsFitTheirContent)
{
  TabRequireJudges();
  const TTabPage page = TabPdfPage(TabOurPdf("auto-columns"));
  TabExpectColumns(page, {"A", "B"});
  TabExpectColumns(page, {"C", "D"});
  TabExpectColumns(page, {"Extraordinarily", "short"});
  const TTabWord* a = page.Find("A");
  const TTabWord* b = page.Find("B");
  ASSERT_TRUE(a && b);
  // The grid's columns are 375 twips (18.75 points) wide.
  EXPECT_NEAR(b->X1 - a->X1, 18.75, 2);
}

// A table nested in an automatic cell, with a vertical merge and a
// spanned cell: every word is on the page, in its columns.
TEST(TabTablesPdf, NestedTableWithMergedCellsShowsEveryColumn)
{
  TabRequireJudges();
  const TTabPage page = TabPdfPage(TabOurPdf("nested-merged"));
  TabExpectColumns(page, {"Outer", "Week", "Monday", "Lecture"});
  TabExpectColumns(page, {"Week", "Tuesday", "Seminar"});
  TabExpectColumns(page, {"Week", "Closing"});
  const TTabWord* monday = page.Find("Monday");
  const TTabWord* tuesday = page.Find("Tuesday");
  const TTabWord* closing = page.Find("Closing");
  ASSERT_TRUE(monday && tuesday && closing);
  EXPECT_NEAR(tuesday->X1, monday->X1, 1);
  EXPECT_NEAR(closing->X1, monday->X1, 1);
  EXPECT_GT(closing->Y1, tuesday->Y2);
}

// Rows that leave grid columns empty before their first cell begin under
// the column they start in; a centred table stands in the middle.
TEST(TabTablesPdf, EmptyGridColumnsBeforeAndAfterARow)
{
  TabRequireJudges();
  const TTabPage page = TabPdfPage(TabOurPdf("grid-before"));
  const std::map<std::string, std::string> under = {{"Later", "Two"}, {"Last", "Three"}, {"Start", "One"},
                                                    {"Mid", "Two"}};
  for (const auto& [word, above] : under) {
    SCOPED_TRACE(word);
    const TTabWord* w = page.Find(word);
    const TTabWord* a = page.Find(above);
    ASSERT_TRUE(w && a);
    EXPECT_NEAR(w->X1, a->X1, 1) << "under " << above;
    EXPECT_GT(w->Y1, a->Y2);
  }
  // A table of two inches, centred in the 6.5-inch text width from x = 72:
  // its text begins a cell margin (5.4 points) inside its left edge.
  const TTabWord* middle = page.Find("Middle");
  ASSERT_NE(middle, nullptr);
  EXPECT_NEAR(middle->X1, 72 + (6.5 - 2) * 72 / 2 + 5.4, 3);
}

// Fills at 72 pixels per inch (pixels are points): a vertical merge shaded
// in its first cell only is red down to its last row; 25 percent black on
// white is a light grey, blue stripes over no fill a third blue, a plain
// fill its colour.
TEST(TabTablesPdf, MergedAndPatternShadingFillTheirCells)
{
  TabRequireJudges();
  const TTabPage page = TabPdfPage(TabOurPdf("cell-shading"));
  const std::string png = TabOurPng("cell-shading", 72);
  ASSERT_FALSE(png.empty());
  const TTabWord* merged = page.Find("Merged");
  ASSERT_NE(merged, nullptr);
  struct {
    const char* Word;
    uint32_t Expected;
  } cells[] = {{"Grey", 0xBFBFBF}, {"Blue", 0xAAAAFF}, {"Green", 0x00FF00}};
  for (const auto& c : cells) {
    SCOPED_TRACE(c.Word);
    const TTabWord* w = page.Find(c.Word);
    ASSERT_NE(w, nullptr);
    // Right of the word, at its middle height: the cell's fill.
    const int y = int((w->Y1 + w->Y2) / 2);
    const std::string beside = TabPixels(png, int(w->X2) + 30, y, 1, 1);
    EXPECT_TRUE(TabNear(TabColor(beside, 0), c.Expected));
    // The merged cell in the same row, right of where its word stands.
    const std::string first = TabPixels(png, int(merged->X2) + 30, y, 1, 1);
    EXPECT_TRUE(TabNear(TabColor(first, 0), 0xFF0000)) << "the merged cell in this row";
  }
}

// Border lines at 144 pixels per inch (2 pixels a point): across the top
// edge of the double-bordered cell two dark lines with white between them,
// along the top edge of the dotted one dark and white in turn.
TEST(TabTablesPdf, DoubleAndDottedCellBorders)
{
  TabRequireJudges();
  const TTabPage page = TabPdfPage(TabOurPdf("cell-borders"));
  const std::string png = TabOurPng("cell-borders", 144);
  ASSERT_FALSE(png.empty());
  auto dark = [](uint32_t AColor) { return (AColor >> 8 & 0xFF) < 128; };

  const TTabWord* dbl = page.Find("Double");
  ASSERT_NE(dbl, nullptr);
  // Down through the top border, from 12 points above the word's line to 6
  // points below its top, right of the word (and of the paragraph above
  // the table).
  const int x = int((dbl->X2 + 20) * 2), y0 = int((dbl->Y1 - 12) * 2), h = 36;
  const std::string column = TabPixels(png, x, y0, 1, h);
  int runs = 0;
  for (int i = 0; i < h; ++i)
    if (dark(TabColor(column, size_t(i))) && (i == 0 || !dark(TabColor(column, size_t(i - 1))))) ++runs;
  EXPECT_EQ(runs, 2) << "dark runs across the double top border";

  const TTabWord* dotted = page.Find("Dotted");
  ASSERT_NE(dotted, nullptr);
  // The dotted top border: the darkest row above the word, then along it.
  const int left = int(dotted->X1 * 2), top = int((dotted->Y1 - 12) * 2);
  const std::string area = TabPixels(png, left, top, 60, 24);
  int line = -1, most = 0;
  for (int r = 0; r < 24; ++r) {
    int n = 0;
    for (int i = 0; i < 60; ++i) n += dark(TabColor(area, size_t(r * 60 + i)));
    if (n > most) most = n, line = r;
  }
  ASSERT_GE(line, 0) << "no border line above the word";
  int changes = 0;
  for (int i = 1; i < 60; ++i)
    changes += dark(TabColor(area, size_t(line * 60 + i))) != dark(TabColor(area, size_t(line * 60 + i - 1)));
  EXPECT_GE(changes, 6) << "dots along the dotted top border";
}

// A table style's cell properties and conditional parts reach cells that
// state nothing of their own: the style centres its cells up and down
// (the header's first cell over the two rows it is merged across) and
// across, fills the first row and bands the rows below it; a cell's own
// top alignment and left alignment win over the style's.
TEST(TabTablesPdf, TableStyleAlignsFillsAndBandsItsCells)
{
  TabRequireJudges();
  const TTabPage page = TabPdfPage(TabOurPdf("style-parts"));
  const std::string png = TabOurPng("style-parts", 72);
  ASSERT_FALSE(png.empty());
  const TTabWord* head = page.Find("Head");
  const TTabWord* top = page.Find("Top");
  const TTabWord* sub = page.Find("Sub");
  const TTabWord* left = page.Find("Left");
  ASSERT_TRUE(head && top && sub && left);
  // Top stands at the top of the merge's first row, Sub fills the second
  // row: Head stands half way between.
  EXPECT_NEAR((head->Y1 + head->Y2) / 2, (top->Y1 + sub->Y2) / 2, 4);
  // Three-inch columns from x = 72 - 5.4: Head in the middle
  // of the first, Left at the text start of the second.
  EXPECT_NEAR((head->X1 + head->X2) / 2, 72 - 5.4 + 108, 3);
  EXPECT_NEAR(left->X1, 72 + 216, 1.5);
  struct {
    const char* Word;
    uint32_t Expected;
  } cells[] = {{"Head", 0x808080}, {"Sub", 0xFFFF00}, {"Odd", 0x00FFFF}, {"Even", 0xFFFF00}};
  for (const auto& c : cells) {
    SCOPED_TRACE(c.Word);
    const TTabWord* w = page.Find(c.Word);
    ASSERT_NE(w, nullptr);
    const std::string beside = TabPixels(png, int(w->X2) + 20, int((w->Y1 + w->Y2) / 2), 1, 1);
    EXPECT_TRUE(TabNear(TabColor(beside, 0), c.Expected));
  }
}

// The empty paragraph a cell ends with after a nested table takes no
// room, and the nested table begins where the cell's text begins (its own
// text a cell margin further in).
TEST(TabTablesPdf, NestedTableEndsItsCellAtTheCellsText)
{
  TabRequireJudges();
  const TTabPage page = TabPdfPage(TabOurPdf("nested-end"));
  const TTabWord* outer = page.Find("Outer");
  const TTabWord* inner = page.Find("Inner");
  const TTabWord* deepest = page.Find("Deepest");
  const TTabWord* below = page.Find("Below");
  ASSERT_TRUE(outer && inner && deepest && below);
  const double line = deepest->Y1 - inner->Y1;
  EXPECT_LT(below->Y1 - deepest->Y1, 1.5 * line) << "a line between the nested table and the next row";
  EXPECT_NEAR(inner->X1, outer->X1 + 5.4, 1);
}

// What a paragraph states counts even when it equals the document's
// defaults: its line spacing (1.15, the defaults') against its style's
// double spacing, an indent of 0 against its style's inch.
TEST(TabTablesPdf, StatedParagraphPropertiesOverrideTheirStyles)
{
  TabRequireJudges();
  const TTabPage page = TabPdfPage(TabOurPdf("stated-props"));
  const TTabWord* dbl = page.Find("Double");
  const TTabWord* spaced = page.Find("Spaced");
  const TTabWord* stated = page.Find("Stated");
  const TTabWord* deflt = page.Find("Default");
  const TTabWord* styled = page.Find("Styled");
  const TTabWord* flush = page.Find("Flush");
  ASSERT_TRUE(dbl && spaced && stated && deflt && styled && flush);
  EXPECT_NEAR((deflt->Y1 - stated->Y1) / (spaced->Y1 - dbl->Y1), 1.15 / 2, 0.05);
  EXPECT_NEAR(styled->X1, 72 + 72, 1);
  EXPECT_NEAR(flush->X1, 72, 1);
}
