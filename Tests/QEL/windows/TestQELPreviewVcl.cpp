// The preview and print components: page ranges, the preview's scroll
// range and wheel, printing on the real printer (PNG pages counted, the PDF
// judged by pdfinfo) and a failed job aborted.
#include "QEL/windows/QELPreviewVcl.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "OracleSupport.h"
#include "Platform/Files.h"
#include "Platform/Linux/Control_Linux.h"
#include "Platform/Strings.h"
#include "QEL/document/QELLogDocEditor.h"
#include "QEL/document/QELLogPara.h"
#include "QEL/document/QELLogPhyPosition.h"
#include "QEL/foundation/QELCharRun.h"
#include "QEL/foundation/QELErrors.h"
#include "QEL/foundation/QELSEP.h"
#include "QEL/foundation/QELUtils.h"
#include "QEL/layout/QELGDIAbstract.h"
#include "QEL/layout/QELPaintDoc.h"
#include "QEL/windows/QELVCL.h"
#include "TestSupport.h"

namespace {

// A document of APages pages, each one paragraph; every page but the first
// begins with a page break (a page break that ends a page is the first
// thing of the next page's paragraph).
void FillPagedDocument(TQELLogDocEditor& ADoc, int APages)
{
  for (int i = 0; i < APages; ++i) {
    TQELLogPara* p = ADoc.AppendPara();
    if (i > 0) p->GetCharRuns()->AddBreak(acrbtPageBreak);
    TQELCharRun* run = p->GetCharRuns()->Add();
    run->SetText(u"Page " + IntToStr(i + 1) + u" of the printed fixture");
  }
}

// Puts a printer into G_QELPrinter for one test.
class PreviewPrinterSwap {
 public:
  explicit PreviewPrinterSwap(TQELPrinter* APrinter) : FSaved(G_QELPrinter) { G_QELPrinter = APrinter; }
  ~PreviewPrinterSwap() { G_QELPrinter = FSaved; }

 private:
  TQELPrinter* FSaved;
};

// A printer whose second page cannot be started.
class FailingPrinter : public TQELPrinterVcl {
 public:
  void NewPage(TObject* ASEP) override
  {
    TQELPrinterVcl::NewPage(ASEP);
    if (GetPageCount() >= 2) throw QELException(u"paper jam");
  }
};

class PrintComponent : public ::testing::Test {
 protected:
  TQELErrorManager Errors;
  TQELLogDocEditor Doc{aldtMain, &Errors, nullptr};
  TQELPrintVcl Print;

  PrintComponent() { Print.SetDocument(&Doc); }
};

// The page count pdfinfo reports; -1 when there is none.
int PreviewPdfPages(const std::string& AInfo)
{
  const size_t at = AInfo.find("\nPages:");
  if (at == std::string::npos) return -1;
  return std::atoi(AInfo.c_str() + at + 7);
}

}  // namespace

TEST_F(PrintComponent, PageRangesAreOneBasedOutsideAndZeroBasedInside)
{
  const struct {
    int32_t First, Last;     // set
    int32_t PFirst, PLast;   // the painter's
    int32_t RFirst, RLast;   // read back
  } cases[] = {{0, 0, 0, 2147483647, 1, 2147483647},
               {2, 3, 1, 2, 2, 3},
               {-5, -1, 0, 2147483647, 1, 2147483647},
               {2147483647, 2147483647, 0, 2147483647, 1, 2147483647},
               {1, 10000001, 0, 10000000, 1, 10000001},
               {1, 10000002, 0, 10000001, 1, 2147483647}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.First) + ".." + std::to_string(c.Last));
    Print.SetFirstPage(c.First);
    Print.SetLastPage(c.Last);
    EXPECT_EQ(Print.GetPaintDoc()->FFirstPage, c.PFirst);
    EXPECT_EQ(Print.GetPaintDoc()->FLastPage, c.PLast);
    EXPECT_EQ(Print.GetFirstPage(), c.RFirst);
    EXPECT_EQ(Print.GetLastPage(), c.RLast);
  }
}

TEST_F(PrintComponent, TheRasterPrinterGetsOnePagePerLaidOutPage)
{
  FillPagedDocument(Doc, 4);
  const std::string dir = qeltest::TempDir();
  TQELPrinterVcl printer;
  printer.SetPixelsPerInch(72);
  printer.SetFileName(U16(dir + "/page.png"));
  PreviewPrinterSwap swap(&printer);
  Print.Print();
  EXPECT_FALSE(printer.Printing());
  EXPECT_EQ(printer.GetPageCount(), 4);
  EXPECT_EQ(printer.GetWrittenFiles().size(), 4u);
  EXPECT_EQ(Doc.GetPages()->Count(), 4);
  EXPECT_TRUE(Doc.GetDirty());  // laid out again for the screen next time
  EXPECT_FALSE(Print.GetGDI()->FPrinting);
  // The second and third page only.
  Print.SetFirstPage(2);
  Print.SetLastPage(3);
  printer.SetFileName(U16(dir + "/range.png"));
  Print.Print();
  EXPECT_EQ(printer.GetPageCount(), 2);
}

TEST_F(PrintComponent, ThePdfPrinterGetsTheSamePageCount)
{
  ASSERT_TRUE(qeltest::RequireProgram("pdfinfo", "poppler-utils"));
  ASSERT_TRUE(qeltest::RequireProgram("pdftotext", "poppler-utils"));
  FillPagedDocument(Doc, 3);
  const std::string pdf = qeltest::TempDir() + "/printed.pdf";
  TQELPrinterVcl printer;
  printer.SetOutput(TQELPrinterVcl::TOutput::otPDF);
  printer.SetPixelsPerInch(96);
  printer.SetFileName(U16(pdf));
  PreviewPrinterSwap swap(&printer);
  Print.Print();
  const qeltest::ProgramResult info = qeltest::RunProgram({"pdfinfo", pdf});
  ASSERT_TRUE(info.Succeeded()) << info.Describe();
  EXPECT_EQ(PreviewPdfPages(info.Out), Doc.GetPages()->Count()) << info.Out;
  EXPECT_EQ(Doc.GetPages()->Count(), 3);
  const qeltest::ProgramResult text = qeltest::RunProgram({"pdftotext", "-f", "3", "-l", "3", pdf, "-"});
  ASSERT_TRUE(text.Succeeded()) << text.Describe();
  EXPECT_NE(text.Out.find("Page 3 of the printed fixture"), std::string::npos) << text.Out;
}

TEST_F(PrintComponent, AFailedJobIsAbortedAndLeavesNoPages)
{
  FillPagedDocument(Doc, 3);
  const std::string dir = qeltest::TempDir();
  FailingPrinter printer;
  printer.SetPixelsPerInch(72);
  printer.SetFileName(U16(dir + "/jam.png"));
  PreviewPrinterSwap swap(&printer);
  EXPECT_THROW(Print.Print(), QELException);
  EXPECT_EQ(G_QELPrinter, &printer);
  EXPECT_TRUE(printer.Aborted());
  EXPECT_FALSE(printer.Printing());
  EXPECT_FALSE(Print.GetGDI()->FPrinting);
  EXPECT_TRUE(FindFiles(U16(dir), u"jam*", false).empty());
  // The component prints again afterwards.
  TQELPrinterVcl good;
  good.SetPixelsPerInch(72);
  G_QELPrinter = &good;
  Print.Print();
  EXPECT_EQ(good.GetPageCount(), 3);
}

TEST(PrintComponentEmpty, NothingHappensWithoutADocument)
{
  TQELPrintVcl print;
  TQELPrinterVcl printer;
  PreviewPrinterSwap swap(&printer);
  print.Print();
  print.Print(print.GetGDI());
  EXPECT_EQ(printer.GetPageCount(), 0);
}

// ---- preview -------------------------------------------------------------------------------

namespace {

class CountingPreview : public TQELPreviewVcl {
 public:
  using TQELPreviewVcl::TQELPreviewVcl;
  int Paints = 0;
  void Paint() override
  {
    ++Paints;
    TQELPreviewVcl::Paint();
  }
};

class PreviewControl : public ::testing::Test {
 protected:
  TQELErrorManager Errors;
  TQELLogDocEditor Doc{aldtMain, &Errors, nullptr};
  TQELLinuxControl Form;
  CountingPreview Preview;

  PreviewControl()
  {
    Form.SetBounds(0, 0, 1000, 800);
    Preview.SetParent(&Form);
  }
};

}  // namespace

TEST_F(PreviewControl, TheGapIsTwentyPointsOnceThereIsAWindow)
{
  EXPECT_EQ(Preview.GetPgExtraPix(), 27);  // 20 points at 96 pixels per inch
  CountingPreview orphan;
  EXPECT_EQ(orphan.GetPgExtraPix(), 0);
}

TEST_F(PreviewControl, TheVerticalMaximumCoversEveryPageAndTheGaps)
{
  FillPagedDocument(Doc, 3);
  Doc.GetSEP()->SetPageHeight(1123 * 72.0 / 96);  // 1123 pixels
  Preview.SetBounds(0, 0, 600, 617);
  Preview.SetDocument(&Doc);
  Preview.HandlePaint();
  ASSERT_EQ(Doc.GetPages()->Count(), 3);
  TQELArea* view = Preview.GetScrArea();
  view->SetY1(0);
  view->SetY2(599);  // 600 pixels high
  Preview.CalcScrollMax();
  EXPECT_EQ(Preview.GetVScroll()->GetMax(), (27 + 1123) * 3 + 27 - 600);
  // A view taller than the pages has nothing to scroll.
  view->SetY2(10000);
  Preview.CalcScrollMax();
  EXPECT_EQ(Preview.GetVScroll()->GetMax(), 0);
}

TEST_F(PreviewControl, TheWheelScrolls15PixelsANotchWithinTheRange)
{
  FillPagedDocument(Doc, 3);
  Preview.SetBounds(0, 0, 600, 400);
  Preview.SetDocument(&Doc);
  Preview.HandlePaint();
  const int32_t max = Preview.GetVScroll()->GetMax();
  ASSERT_GT(max, 100);
  const int paints = Preview.Paints;
  Preview.HandleMouseWheel(-120, 0, 10, 10);  // one notch toward the user
  EXPECT_EQ(Preview.GetVScroll()->GetPosition(), 15);
  EXPECT_EQ(Preview.GetVertScroll()->GetPosition(), 15);
  EXPECT_EQ(Preview.GetPaintDoc()->FScrollY, 15);
  EXPECT_EQ(Preview.Paints, paints + 1);  // the change repaints
  Preview.HandleMouseWheel(240, 0, 10, 10);
  EXPECT_EQ(Preview.GetVScroll()->GetPosition(), 0);
  Preview.HandleMouseWheel(-120 * 100000, 0, 10, 10);
  EXPECT_EQ(Preview.GetVScroll()->GetPosition(), max);
  // The user's drag on the platform bar scrolls the pages too.
  Preview.GetVertScroll()->UserScroll(TQELLinuxScrollBar::TScrollCode::Track, 40);
  EXPECT_EQ(Preview.GetPaintDoc()->FScrollY, 40);
}

TEST_F(PreviewControl, WithoutADocumentTheLogoIsShown)
{
  Preview.HandlePaint();
  TQELLinuxDC* canvas = Preview.GetCanvas();
  int orange = 0;
  for (int32_t y = 0; y < 40; ++y)
    for (int32_t x = 60; x < 200; ++x) {
      const uint32_t c = canvas->GetPixel(x, y);
      orange += (c & 0xFF) > 0xC0 && (c >> 8 & 0xFF) > 0x60 && (c >> 16 & 0xFF) < 0x40;
    }
  EXPECT_GT(orange, 50);
  EXPECT_EQ(canvas->GetPixel(0, 0), 0u);  // the black frame
}

TEST_F(PreviewControl, ShowMarginsPaintsUnlessLoading)
{
  Preview.SetShowMargins(true);  // no document: stored only
  EXPECT_EQ(Preview.Paints, 0);
  FillPagedDocument(Doc, 1);
  Preview.SetBounds(0, 0, 1000, 300);  // wider than the page: desk either side
  Preview.SetDocument(&Doc);
  Preview.SetLoading(true);
  Preview.SetShowMargins(false);
  EXPECT_EQ(Preview.Paints, 0);
  Preview.SetLoading(false);
  Preview.SetShowMargins(true);
  EXPECT_EQ(Preview.Paints, 1);
  EXPECT_TRUE(Preview.GetPaintDoc()->FShowMargins);
  // The page is painted: white paper on the grey desk.
  TQELLinuxDC* canvas = Preview.GetCanvas();
  EXPECT_NE(canvas->GetPixel(2, 100), canvas->GetPixel(100, 100));
}
