// The preview and print components: page ranges, scroll ranges and the
// wheel, the preview shown upright on a form, and documents printed by the
// toolkit printer into PDF files the outside tools accept, also when
// painting fails half-way.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>

#include "Platform/FmxShim/FmxControls.h"
#include "Platform/FmxShim/FmxPrinter.h"
#include "Platform/QELException.h"
#include "Platform/Streams.h"
#include "QEL/document/QELLogDocEditor.h"
#include "QEL/document/QELLogPhyPosition.h"
#include "QEL/foundation/QELSEP.h"
#include "QEL/layout/QELGDIAbstract.h"
#include "QEL/layout/QELPaintDoc.h"
#include "QEL/macos/QELFMX.h"
#include "QEL/macos/QELPreviewFmx.h"
#include "QEL/macos/VersoFmx.h"
#include "TestQELFMXSupport.h"
#include "TestSupport.h"

namespace {

using qelfmxtest::TFmxPackageScope;
using qelfmxtest::TFmxPrinterScope;

// A plain-text document of ALines numbered lines.
void PvLoadLines(TVersoFmx& AVerso, int ALines)
{
  std::string text;
  for (int i = 1; i <= ALines; ++i) text += "Line number " + std::to_string(i) + "\r\n";
  TMemoryStream stream;
  stream.WriteString(text);
  // Writing leaves the position at the end of the stream; without going back to 0 the loader would
  // find nothing to read.
  stream.SetPosition(0);
  AVerso.LoadFromStream(stream, aftTXT);
}

void PvLoadRtf(TVersoFmx& AVerso, const std::string& ARtf)
{
  TMemoryStream stream;
  stream.WriteString(ARtf);
  stream.SetPosition(0);
  AVerso.LoadFromStream(stream, aftRTF);
}

int PvPdfPages(const std::string& AFile)
{
  const std::string info = qeltest::RunCommand("pdfinfo " + AFile + " 2>/dev/null");
  const size_t at = info.find("Pages:");
  // The offset 6 steps over "Pages:" and atoi skips the blanks after it. Without that line, as
  // when pdfinfo can't read the file, -1 matches no expected page count.
  return at == std::string::npos ? -1 : std::atoi(info.c_str() + at + 6);
}

bool PvQpdfAccepts(const std::string& AFile)
{
  // Starts at a value that counts as refusal. qpdf also exits with a nonzero code when it only has
  // warnings, so a file passes just when the check finds neither errors nor warnings.
  int rc = -1;
  qeltest::RunCommand("qpdf --check " + AFile + " >/dev/null 2>&1", &rc);
  return rc == 0;
}

// A failed ASSERT returns from this helper alone; the calling test is marked as failed but carries
// on with its next statement.
void PvRequireTools()
{
  ASSERT_TRUE(qeltest::HaveProgram("qpdf")) << "qpdf missing: install the Debian package qpdf";
  ASSERT_TRUE(qeltest::HaveProgram("pdfinfo")) << "pdfinfo missing: install the Debian package poppler-utils";
  ASSERT_TRUE(qeltest::HaveProgram("pdftotext")) << "pdftotext missing: install the Debian package poppler-utils";
}

TEST(PreviewFmxPrint, FirstAndLastPageReadBackAsTheTableSays)
{
  TFmxPackageScope scope;
  TQELPrintFmx print(nullptr);
  EXPECT_EQ(print.GetFirstPage(), 1);
  EXPECT_EQ(print.GetLastPage(), 2147483647);
  struct TCase {
    int32_t Set;
    int32_t First;
    int32_t Last;
  };
  // First and Last get the same value, yet treat it differently. Anything below 1 means no limit:
  // 1 for First and the largest int for Last. 10000001 is the highest row that Last keeps, as
  // 10000002 already reads back as unlimited, while First still keeps 10000002. The last row
  // spells the smallest int as a subtraction because 2147483648 does not fit in an int.
  const TCase cases[] = {{0, 1, 2147483647},          {-5, 1, 2147483647},       {3, 3, 3},
                         {2147483647, 1, 2147483647}, {10000001, 10000001, 10000001},
                         {10000002, 10000002, 2147483647}, {-2147483647 - 1, 1, 2147483647}};
  for (const TCase& c : cases) {
    print.SetFirstPage(c.Set);
    print.SetLastPage(c.Set);
    EXPECT_EQ(print.GetFirstPage(), c.First) << c.Set;
    EXPECT_EQ(print.GetLastPage(), c.Last) << c.Set;
  }
}

TEST(PreviewFmxScroll, ScrollRangeFollowsPagesGapAndView)
{
  TFmxPackageScope scope;
  TVersoFmx verso(nullptr);
  PvLoadLines(verso, 90);
  TQELPreviewFmx preview(nullptr);
  EXPECT_EQ(preview.GetPgExtraPix(), 0) << "made in code before it has a parent";
  preview.SetDocument(verso.Editor());
  preview.SetBounds(0, 0, 400, 517);  // view: 500 rows inclusive
  preview.UpdateUI();
  const int32_t pages = verso.Editor()->GetPages()->Count();
  ASSERT_EQ(pages, 3) << "the fixture should fill three pages";
  const TQELClientArea* area = preview.GetPaintDoc()->FArea.get();
  // The expected maxima below are built on this page height, so it is checked before them.
  ASSERT_NEAR(area->GetY2() - area->GetY1(), 842, 0.5) << "an A4 page at 72 pixels per inch";
  struct TCase {
    int32_t Gap;
    float Height;
    int32_t Max;
  };
  // Three pages of 842 make 2526, and less the 500 visible rows that leaves 2026. A gap of 20
  // counts four times, 80 in all, which gives 2106. A view taller than all the pages gives 0, not
  // a negative range.
  const TCase cases[] = {{20, 517, 2106}, {0, 517, 2026}, {20, 5000, 0}};
  for (const TCase& c : cases) {
    preview.SetPgExtraPix(c.Gap);
    preview.SetBounds(0, 0, 400, c.Height);
    // The range depends on the gap as well as the height, so it is worked out once both are set.
    preview.CalcScrollMax();
    EXPECT_EQ(preview.GetVScroll()->GetMax(), c.Max) << "gap " << c.Gap << " height " << c.Height;
  }
}

TEST(PreviewFmxScroll, WheelNotchesScroll15PixelsWithinTheRange)
{
  TFmxPackageScope scope;
  TVersoFmx verso(nullptr);
  PvLoadLines(verso, 130);
  TQELPreviewFmx preview(nullptr);
  preview.SetDocument(verso.Editor());
  preview.SetBounds(0, 0, 400, 517);
  preview.UpdateUI();
  struct TStep {
    int32_t Delta;  // toolkit wheel delta
    int32_t Position;
  };
  const int32_t max = preview.GetVScroll()->GetMax();
  // Makes sure that the first steps stay clear of the lower end, so their positions come from the
  // notches and not from the limit.
  ASSERT_GT(max, 100);
  // The steps build on one another: two notches down give 2 * 15 = 30, one up leaves 15, three up
  // would reach -30 and stop at 0, and a thousand down would be 15000 pixels and stop at the
  // maximum.
  const TStep steps[] = {{-240, 30}, {120, 15}, {360, 0}, {-120 * 1000, max}};
  for (const TStep& s : steps) {
    bool handled = false;
    preview.MouseWheel({}, s.Delta, handled);
    EXPECT_EQ(preview.GetVScroll()->GetPosition(), s.Position) << s.Delta;
    EXPECT_EQ(preview.GetPaintDoc()->FScrollY, s.Position) << "the painter follows";
  }
}

TEST(PreviewFmxPaint, TheFormShowsTheFirstLineUprightAtTheTop)
{
  ASSERT_TRUE(qeltest::HaveProgram("tesseract")) << "tesseract missing: install the Debian package tesseract-ocr";
  TFmxPackageScope scope;
  TVersoFmx verso(nullptr);
  // RTF counts font sizes in half points, so the heading is 28 points and the line below it 12.
  PvLoadRtf(verso, "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0\\fs56 Upright preview heading\\par "
                   "\\fs24 A second line of ordinary text.\\par}");
  // Declared after verso and therefore destroyed before it: the preview, which the form owns, goes
  // before the document it shows.
  Fmx::TForm form(nullptr);
  form.SetClientSize(640, 900);
  auto* preview = new TQELPreviewFmx(&form);
  preview->SetParent(&form);
  preview->SetBounds(0, 0, 640, 900);
  preview->SetDocument(verso.Editor());
  form.Show();
  const std::string dir = qeltest::TempDir();
  ASSERT_TRUE(form.SaveToPNG(dir + "/preview.png"));
  // Word boxes: level, page, block, par, line, word, left, top, width, height, conf, text.
  const std::string tsv = qeltest::RunCommand("tesseract " + dir + "/preview.png - tsv 2>/dev/null");
  std::istringstream lines(tsv);
  std::string line;
  // Stays -1 when no line holds the word, which tells a heading that was not read from one at the
  // very top.
  int top = -1;
  while (std::getline(lines, line)) {
    if (line.find("Upright") == std::string::npos) continue;
    std::istringstream fields(line);
    std::string f;
    // Reads the tab-separated fields up to index 7, counted from 0, which is the top edge of the
    // word's box.
    for (int i = 0; i < 8 && std::getline(fields, f, '\t'); ++i)
      if (i == 7) top = std::atoi(f.c_str());
  }
  ASSERT_GE(top, 0) << "tesseract did not read the heading:\n" << tsv;
  // The limit is 180 pixels; on an upside-down page the heading would be near the bottom.
  EXPECT_LT(top, 900 / 5) << "the first line sits in the top fifth";
}

TEST(PreviewFmxPaint, WithoutDocumentTheLogoIsShown)
{
  TFmxPackageScope scope;
  Fmx::TForm form(nullptr);
  form.SetClientSize(300, 200);
  auto* preview = new TQELPreviewFmx(&form);
  preview->SetParent(&form);
  preview->SetBounds(0, 0, 300, 200);
  form.Show();
  form.Paint();
  int orange = 0;
  for (int y = 0; y < 80; ++y)
    for (int x = 0; x < 300; ++x) {
      const uint32_t c = form.GetPixel(x, y);
      // Orange here means strong red, middling green and little blue. The lower limit on green
      // keeps out plain red, the upper one yellow, and the limit on blue white.
      if (((c >> 16) & 0xFF) > 200 && ((c >> 8) & 0xFF) > 120 && ((c >> 8) & 0xFF) < 190 && (c & 0xFF) < 60) ++orange;
    }
  EXPECT_GT(orange, 50);
}

TEST(PreviewFmxPrint, PageRangesBecomePdfPages)
{
  PvRequireTools();
  TFmxPackageScope scope;
  TVersoFmx verso(nullptr);
  PvLoadLines(verso, 160);  // five pages
  const TQELSEP* sep = verso.Editor()->GetSEP();
  const std::string dir = qeltest::TempDir();
  struct TCase {
    int32_t First, Last;
    int Pages;
    const char* Has;
    const char* HasNot;
  };
  // 0 to 0 sets no limit and prints all five pages, and 5 to 9 is cut at the last page, leaving
  // one. The newline in the unwanted texts matters: without it "Line number 1" would also match
  // "Line number 100".
  const TCase cases[] = {{0, 0, 5, "Line number 160", nullptr},
                         {2, 3, 2, "Line number 60", "Line number 1\n"},
                         {5, 9, 1, "Line number 160", "Line number 100\n"}};
  for (const TCase& c : cases) {
    const std::string file = dir + "/range.pdf";
    TFmxPrinterScope paper(file, sep->GetPageWidth(), sep->GetPageHeight());
    // A new component for each row, so that no page range carries over from the row before.
    TQELPrintFmx print(nullptr);
    print.SetDocument(verso.Editor());
    print.SetFirstPage(c.First);
    print.SetLastPage(c.Last);
    print.Print();
    EXPECT_TRUE(PvQpdfAccepts(file)) << c.First;
    EXPECT_EQ(PvPdfPages(file), c.Pages) << c.First << "-" << c.Last;
    const std::string text = qeltest::RunCommand("pdftotext -layout " + file + " -");
    EXPECT_NE(text.find(c.Has), std::string::npos) << text.substr(0, 200);
    if (c.HasNot) {
      EXPECT_EQ(text.find(c.HasNot), std::string::npos) << c.HasNot;
    }
  }
  // Printing a part must leave the document's own pages as they were.
  EXPECT_EQ(verso.Editor()->GetPages()->Count(), 5);
}

// A print that fails half way is a failed save: the file printed to keeps
// its old bytes (no file appears where there was none), and the job and
// the device are ended.
TEST(PreviewFmxPrint, AFailureMidPrintLeavesTheOldFileWhole)
{
  PvRequireTools();
  TFmxPackageScope scope;
  TVersoFmx verso(nullptr);
  PvLoadLines(verso, 160);
  const std::string file = qeltest::TempDir() + "/broken.pdf";
  qeltest::WriteFile(file, "old bytes");
  TFmxPrinterScope paper(file, 595.28, 841.89);
  TQELPrintFmx print(nullptr);
  print.SetDocument(verso.Editor());
  int calls = 0;
  // The handler starts the pages itself, so it has to call NewPage. It lets the first call through
  // and throws on the second, when the job already has pages behind it.
  G_QELPrinter->SetOnNewPage([&](TObject*) {
    if (++calls == 2) throw QELException(u"injected failure");
    Fmx::Printer().NewPage();
  });
  EXPECT_THROW(print.Print(), QELException);
  // The printer object is global and the handler holds a reference to the local counter, so it has
  // to be removed before the test returns. EXPECT_THROW doesn't end the test, so this line runs
  // even when that check fails.
  G_QELPrinter->SetOnNewPage(nullptr);
  EXPECT_FALSE(Fmx::Printer().Printing()) << "the job was ended";
  EXPECT_FALSE(print.GetGDI()->FPrinting) << "the device left print mode";
  EXPECT_EQ(qeltest::ReadFile(file), "old bytes");
  EXPECT_EQ(print.GetFirstPage(), 1) << "the page range is kept";
  EXPECT_EQ(print.GetLastPage(), 2147483647);
}

TEST(PreviewFmxPrint, PaperSizesReachThePdf)
{
  PvRequireTools();
  TFmxPackageScope scope;
  TVersoFmx verso(nullptr);
  PvLoadLines(verso, 10);
  struct TCase {
    double W, H;
    bool Portrait;
    const char* Size;
  };
  // The last row gives the same paper as the first with portrait off, and the PDF must then show
  // the two sides swapped.
  const TCase cases[] = {{595.28, 841.89, true, "595.28 x 841.89"},
                         {612, 792, true, "612 x 792"},
                         {595.28, 841.89, false, "841.89 x 595.28"}};
  const std::string dir = qeltest::TempDir();
  for (const TCase& c : cases) {
    const std::string file = dir + "/paper.pdf";
    TFmxPrinterScope paper(file, c.W, c.H);
    G_QELPrinter->SetPortrait(c.Portrait);
    TQELPrintFmx print(nullptr);
    print.SetDocument(verso.Editor());
    print.Print();
    const std::string info = qeltest::RunCommand("pdfinfo " + file);
    EXPECT_NE(info.find(c.Size), std::string::npos) << info;
    const std::string text = qeltest::RunCommand("pdftotext " + file + " -");
    // This is the last line loaded, so finding it shows that the text was printed to its end.
    EXPECT_NE(text.find("Line number 10"), std::string::npos);
  }
}

// A new page begun for a section is on that section's paper (landscape
// Letter, then A4); without a section it keeps the paper of the page before.
TEST(PreviewFmxPrint, ANewPageForASectionTakesItsPaper)
{
  PvRequireTools();
  TFmxPackageScope scope;
  TQELSEP landscape(nullptr, nullptr), a4(nullptr, nullptr);
  landscape.SetPageWidth(792);
  landscape.SetPageHeight(612);
  a4.SetPageWidth(595.3);
  a4.SetPageHeight(841.9);
  const std::string file = qeltest::TempDir() + "/sections.pdf";
  {
    // The inner block ends the printer scope before the outside tools open the file.
    TFmxPrinterScope paper(file, 612, 792);
    // The first page begins here on the scope's own 612 x 792 paper; the three NewPage calls below
    // bring the count to four.
    G_QELPrinter->BeginDoc();
    G_QELPrinter->NewPage(&landscape);
    G_QELPrinter->NewPage(&a4);
    // With no section the page stays on A4, which is why the last two expected sizes are equal.
    G_QELPrinter->NewPage(nullptr);
    G_QELPrinter->EndDoc();
  }
  ASSERT_TRUE(PvQpdfAccepts(file));
  ASSERT_EQ(PvPdfPages(file), 4);
  const char* const sizes[] = {"612 x 792", "792 x 612", "595.3 x 841.9", "595.3 x 841.9"};
  for (int page = 1; page <= 4; ++page) {
    const std::string n = std::to_string(page);
    // Limits pdfinfo to a single page, so a size found in its output belongs to that page and not
    // to a neighbour.
    const std::string info = qeltest::RunCommand("pdfinfo -f " + n + " -l " + n + " " + file);
    EXPECT_NE(info.find(sizes[page - 1]), std::string::npos) << "page " << page << "\n" << info;
  }
}

TEST(PreviewFmxPrint, NothingHappensWithoutADocument)
{
  TFmxPackageScope scope;
  const std::string file = qeltest::TempDir() + "/none.pdf";
  TFmxPrinterScope paper(file, 595.28, 841.89);
  TQELPrintFmx print(nullptr);
  // No document has been set, so the call has to return without starting a job or writing to the
  // file.
  print.Print();
  EXPECT_TRUE(qeltest::ReadFile(file).empty());
  EXPECT_FALSE(Fmx::Printer().Printing());
}

}  // namespace
