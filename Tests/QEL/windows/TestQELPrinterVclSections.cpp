// Papers of the Linux back end's printer, judged by pdfinfo page by page:
// a job begins on the paper asked for before it (the print component asks
// for its document's section's), and every further page is on the paper of
// the section it is begun for. The print component hands the printer the
// section of the page to come, never the one of the page just printed.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "OracleSupport.h"
#include "Platform/Strings.h"
#include "QEL/component/QELVerso.h"
#include "QEL/document/QELLogDocEditor.h"
#include "QEL/document/QELLogPara.h"
#include "QEL/document/QELLogPhyPosition.h"
#include "QEL/foundation/QELCharRun.h"
#include "QEL/foundation/QELErrors.h"
#include "QEL/foundation/QELFramework.h"
#include "QEL/foundation/QELSEP.h"
#include "QEL/foundation/QELUtils.h"
#include "QEL/windows/QELGDI_Win.h"
#include "QEL/windows/QELPlatform_Linux.h"
#include "QEL/windows/QELPreviewVcl.h"
#include "QEL/windows/QELVCL.h"
#include "TestSupport.h"

namespace {

// The system paper for one test (A4 here), restored afterwards.
class Mac3SystemPaper {
 public:
  Mac3SystemPaper(double AWidthMM, double AHeightMM)
      : FW(QELLinuxSettings().PaperWidthMM), FH(QELLinuxSettings().PaperHeightMM)
  {
    QELLinuxSettings().PaperWidthMM = AWidthMM;
    QELLinuxSettings().PaperHeightMM = AHeightMM;
  }
  ~Mac3SystemPaper()
  {
    QELLinuxSettings().PaperWidthMM = FW;
    QELLinuxSettings().PaperHeightMM = FH;
  }
  Mac3SystemPaper(const Mac3SystemPaper&) = delete;
  Mac3SystemPaper& operator=(const Mac3SystemPaper&) = delete;

 private:
  double FW, FH;
};

// "W x H" of page APage as pdfinfo gives it ("Page    2 size: 792 x 612
// pts (letter)" gives "792 x 612"); empty when there is no such line.
std::string Mac3PageSize(const std::string& APdf, int APage)
{
  const std::string n = std::to_string(APage);
  const qeltest::ProgramResult info = qeltest::RunProgram({"pdfinfo", "-f", n, "-l", n, APdf});
  std::istringstream in(info.Out);
  std::string line;
  while (std::getline(in, line)) {
    // "Page    2 size: 792 x 612 pts (letter)"
    std::istringstream words(line);
    std::string page, size;
    int number = 0;
    if (!(words >> page >> number >> size) || page != "Page" || size != "size:" || number != APage) continue;
    std::string w, x, h;
    if (words >> w >> x >> h && x == "x") return w + " x " + h;
  }
  return {};
}

std::string Mac3PageText(const std::string& APdf, int APage)
{
  const std::string n = std::to_string(APage);
  return qeltest::RunProgram({"pdftotext", "-f", n, "-l", n, APdf, "-"}).Out;
}

// Puts a printer into G_QELPrinter for one test.
class Mac3PrinterSwap {
 public:
  explicit Mac3PrinterSwap(TQELPrinter* APrinter) : FSaved(G_QELPrinter) { G_QELPrinter = APrinter; }
  ~Mac3PrinterSwap() { G_QELPrinter = FSaved; }
  Mac3PrinterSwap(const Mac3PrinterSwap&) = delete;
  Mac3PrinterSwap& operator=(const Mac3PrinterSwap&) = delete;

 private:
  TQELPrinter* FSaved;
};

void Mac3RequirePoppler()
{
  ASSERT_TRUE(qeltest::RequireProgram("pdfinfo", "poppler-utils"));
  ASSERT_TRUE(qeltest::RequireProgram("pdftotext", "poppler-utils"));
}

TEST(PrinterVclSections, TheJobBeginsOnTheAskedPaperAndEachPageOnItsSections)
{
  Mac3RequirePoppler();
  Mac3SystemPaper system(215.9, 279.4);  // Letter portrait
  TQELSEP a4(nullptr, nullptr), letterLandscape(nullptr, nullptr);
  a4.SetPageWidth(595.3);
  a4.SetPageHeight(841.9);
  letterLandscape.SetPageWidth(792);
  letterLandscape.SetPageHeight(612);
  const std::string pdf = qeltest::TempDir() + "/sections.pdf";
  TQELPrinterVcl printer;
  printer.SetOutput(TQELPrinterVcl::TOutput::otPDF);
  printer.SetFileName(U16(pdf));
  printer.SetPaperSize(a4.GetPageWidth(), a4.GetPageHeight());
  EXPECT_EQ(printer.GetPageWidth(), 2480);  // 595.3 points at 300 pixels per inch
  printer.BeginDoc();
  auto* dc = static_cast<TQELLinuxDC*>(printer.Handle());
  ASSERT_NE(dc, nullptr);
  EXPECT_EQ(dc->GetWidth(), 2480);
  dc->TextOutAt(300, 300, u"First section");
  // Asked for while printing: the page keeps its paper.
  printer.SetPaperSize(100, 100);
  EXPECT_EQ(printer.GetPageWidth(), 2480);
  printer.NewPage(&letterLandscape);
  dc->TextOutAt(300, 300, u"Second section");
  printer.EndDoc();

  EXPECT_EQ(Mac3PageSize(pdf, 1), "595.3 x 841.9");
  EXPECT_EQ(Mac3PageSize(pdf, 2), "792 x 612");
  EXPECT_NE(Mac3PageText(pdf, 1).find("First section"), std::string::npos);
  EXPECT_NE(Mac3PageText(pdf, 2).find("Second section"), std::string::npos);
}

TEST(PrinterVclSections, PaperSizesOutsideTheRangeAreNotTaken)
{
  Mac3SystemPaper system(210, 297);
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  const struct {
    double W, H;
    int32_t PixW, PixH;  // at 72 pixels per inch
  } cases[] = {{612, 792, 612, 792},   {1, 14400, 1, 14400}, {0, 792, 595, 842},   {612, 0.5, 595, 842},
               {14401, 792, 595, 842}, {nan, 792, 595, 842}, {612, inf, 595, 842}, {-612, -792, 595, 842}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.W) + " x " + std::to_string(c.H));
    TQELPrinterVcl printer;
    printer.SetPixelsPerInch(72);
    printer.SetPaperSize(c.W, c.H);
    EXPECT_EQ(printer.GetPageWidth(), c.PixW);
    EXPECT_EQ(printer.GetPageHeight(), c.PixH);
  }
}

// A device of the Linux back end that, when the print component starts
// painting, makes the second laid-out page one of a second section (a page
// break, not a section break, began it, so the layout is given a second
// section this way).
class Mac3TwoSectionGDI : public TQELGDIWin {
 public:
  static TQELLogDocEditor* Document;
  static TQELSEP* Second;

  void RectangleF(double AX1, double AY1, double AX2, double AY2) override
  {
    TQELPhyPages* pages = Document ? Document->GetPages() : nullptr;
    if (FPrinting && pages && pages->Count() > 1) pages->GetItems(1)->FSEP = Second;
    TQELGDIWin::RectangleF(AX1, AY1, AX2, AY2);
  }
};
TQELLogDocEditor* Mac3TwoSectionGDI::Document = nullptr;
TQELSEP* Mac3TwoSectionGDI::Second = nullptr;

// The class factory of the test program making Mac3TwoSectionGDI devices
// for one scope.
class Mac3TwoSectionFactory {
 public:
  Mac3TwoSectionFactory() : FSaved(G_QELClassFactory)
  {
    G_QELClassFactory = [saved = FSaved](const std::u16string& AName) -> std::unique_ptr<TObject> {
      if (AName == u"TQELGDI") return std::make_unique<Mac3TwoSectionGDI>();
      return saved(AName);
    };
  }
  ~Mac3TwoSectionFactory() { G_QELClassFactory = FSaved; }
  Mac3TwoSectionFactory(const Mac3TwoSectionFactory&) = delete;
  Mac3TwoSectionFactory& operator=(const Mac3TwoSectionFactory&) = delete;

 private:
  TQELClassFactory FSaved;
};

// Two pages, the second begun by a page break.
void Mac3FillTwoPages(TQELLogDocEditor& ADoc)
{
  for (int i = 0; i < 2; ++i) {
    TQELLogPara* p = ADoc.AppendPara();
    if (i > 0) p->GetCharRuns()->AddBreak(acrbtPageBreak);
    p->GetCharRuns()->Add()->SetText(u"Printed page " + IntToStr(i + 1));
  }
}

TEST(PrinterVclSections, ThePrintComponentPutsEveryPageOnItsSectionsPaper)
{
  Mac3RequirePoppler();
  Mac3SystemPaper system(215.9, 279.4);  // Letter: neither section's paper
  TQELSEP letterLandscape(nullptr, nullptr);
  letterLandscape.SetPageWidth(792);
  letterLandscape.SetPageHeight(612);
  TQELErrorManager errors;
  TQELLogDocEditor doc(aldtMain, &errors, nullptr);
  doc.GetSEP()->SetPageWidth(595.3);  // A4 portrait
  doc.GetSEP()->SetPageHeight(841.9);
  Mac3FillTwoPages(doc);

  struct {
    bool SecondSection;
    const char* Page2;
  } const cases[] = {{false, "595.3 x 841.9"}, {true, "792 x 612"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.SecondSection ? "A4, then Letter landscape" : "A4 only");
    Mac3TwoSectionGDI::Document = &doc;
    Mac3TwoSectionGDI::Second = c.SecondSection ? &letterLandscape : doc.GetSEP();
    Mac3TwoSectionFactory factory;
    const std::string pdf = qeltest::TempDir() + "/component.pdf";
    TQELPrinterVcl printer;
    printer.SetOutput(TQELPrinterVcl::TOutput::otPDF);
    printer.SetFileName(U16(pdf));
    Mac3PrinterSwap swap(&printer);
    TQELPrintVcl print;
    ASSERT_NE(dynamic_cast<Mac3TwoSectionGDI*>(print.GetGDI()), nullptr);
    print.SetDocument(&doc);
    print.Print();
    Mac3TwoSectionGDI::Document = nullptr;
    EXPECT_EQ(printer.GetPageCount(), 2);
    EXPECT_EQ(Mac3PageSize(pdf, 1), "595.3 x 841.9");
    EXPECT_EQ(Mac3PageSize(pdf, 2), c.Page2);
    EXPECT_NE(Mac3PageText(pdf, 1).find("Printed page 1"), std::string::npos);
    EXPECT_NE(Mac3PageText(pdf, 2).find("Printed page 2"), std::string::npos);
  }
}

// "W x H" of every page of APdf in whole points, one page a line.
std::string Mac3bRoundedSizes(const std::string& APdf)
{
  const qeltest::ProgramResult info = qeltest::RunProgram({"pdfinfo", "-f", "1", "-l", "99", APdf});
  std::istringstream in(info.Out);
  std::string line, sizes;
  while (std::getline(in, line)) {
    std::istringstream words(line);
    std::string page, size, x;
    int number = 0;
    double w = 0, h = 0;
    if (words >> page >> number >> size >> w >> x >> h && page == "Page" && size == "size:" && x == "x")
      sizes += std::to_string(std::lround(w)) + " x " + std::to_string(std::lround(h)) + "\n";
  }
  return sizes;
}

// A Word document of two sections as LibreOffice writes it: an A4 portrait
// section, then a Letter landscape one after a section break. Its pages
// are on LibreOffice's papers, page by page, whichever way it is printed:
// the print component on the Linux back end's PDF printer, and the PDF
// export; each section's text is on its own page.
TEST(PrinterVclSections, ARealTwoSectionDocumentPrintsEachPageOnItsSectionsPaper)
{
  Mac3RequirePoppler();
  ASSERT_TRUE(qeltest::RequireProgram("soffice", "libreoffice-writer"));
  const std::string docx = qeltest::DataPath("sections/two-sections.docx");
  const std::vector<qeltest::ConvertedFile> theirs = qeltest::LibreOfficeConvert({docx}, "pdf");
  ASSERT_EQ(theirs.size(), 1u);
  ASSERT_TRUE(theirs[0].Ok()) << theirs[0].Error;
  const std::string expected = Mac3bRoundedSizes(theirs[0].Output);
  ASSERT_EQ(expected, "595 x 842\n792 x 612\n");

  Mac3SystemPaper system(215.9, 279.4);  // Letter portrait: neither section's
  const std::string dir = qeltest::TempDir();
  const std::string printed = dir + "/two-sections-printed.pdf";
  const std::string exported = dir + "/two-sections-exported.pdf";
  {
    TVerso verso(nullptr);
    verso.LoadFromFile(U16(docx));
    TQELPrinterVcl printer;
    printer.SetOutput(TQELPrinterVcl::TOutput::otPDF);
    printer.SetFileName(U16(printed));
    Mac3PrinterSwap swap(&printer);
    TQELPrintVcl print;
    print.SetDocument(verso.Editor());
    print.Print();
    EXPECT_EQ(printer.GetPageCount(), 2);
    EXPECT_EQ(Mac3bRoundedSizes(printed), expected);
    verso.SaveToFilePDF(U16(exported), false, u"", u"", 0xFF);
    EXPECT_EQ(Mac3bRoundedSizes(exported), expected);
  }
  for (const std::string& pdf : {printed, exported}) {
    SCOPED_TRACE(pdf);
    const std::string one = Mac3PageText(pdf, 1), two = Mac3PageText(pdf, 2);
    EXPECT_NE(one.find("First section"), std::string::npos) << one;
    EXPECT_NE(one.find("Its second paragraph"), std::string::npos) << one;
    EXPECT_NE(two.find("Second section"), std::string::npos) << two;
    EXPECT_NE(two.find("The last paragraph"), std::string::npos) << two;
  }
}

}  // namespace
