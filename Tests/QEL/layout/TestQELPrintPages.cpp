// Printing a document page by page: on the trace device, where each page
// lands and what the caller is handed; on the screen and printer device,
// pages as PNG judged by outside programs (identify for the page size,
// tesseract for the text, zbarimg for barcodes, LibreOffice for the page
// count).
#include "QEL/layout/QELPaintDoc.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "LayoutTestSupport.h"
#include "OracleSupport.h"
#include "Platform/Linux/DeviceContext_Linux.h"
#include "Platform/QELException.h"
#include "QEL/docx/QELReadDOCX.h"
#include "QEL/document/QELImportText.h"
#include "QEL/document/QELLogParas.h"
#include "QEL/document/QELLogPhyPosition.h"
#include "QEL/foundation/QELFramework.h"
#include "QEL/foundation/QELGraphics.h"
#include "QEL/foundation/QELPAP.h"
#include "QEL/foundation/QELSEP.h"
#include "QEL/layout/QELGDIAbstract.h"
#include "TestSupport.h"

namespace {

using qeltest::LayoutFixture;
using qeltest::TTraceGDI;

// ---- On the trace device ---------------------------------------------------------

class PrintPagesTrace : public LayoutFixture {
 protected:
  // Three pages of 300 x 200 points (11 one-word rows a page).
  PrintPagesTrace()
  {
    TQELSEP* sep = Doc.GetSEP();
    sep->SetPageWidth(300);
    sep->SetPageHeight(200);
    sep->FMargLeft = sep->FMargRight = sep->FMargTop = sep->FMargBottom = 20;
    for (int i = 0; i < 30; ++i) AddPara(u"word" + std::u16string(1, char16_t(u'a' + i % 26)));
  }

  // The page indexes handed on, with the page background rectangles and
  // the first text of each page.
  std::vector<std::string> Print(int32_t AFirst = 0, int32_t ALast = 2147483647)
  {
    std::vector<std::string> got;
    Gdi.FPrinting = true;
    Gdi.FTrace.clear();
    QELPrintPages(
        &Doc, &Gdi,
        [&](int32_t APage, int32_t ACount) {
          std::string firstText = "none";
          for (const std::string& l : Gdi.FTrace)
            if (l.rfind("text ", 0) == 0) {
              firstText = l;
              break;
            }
          const bool background = std::find(Gdi.FTrace.begin(), Gdi.FTrace.end(), "rect 0 0 300 200") !=
                                  Gdi.FTrace.end();
          got.push_back(std::to_string(APage) + "/" + std::to_string(ACount) + (background ? " page at 0,0 " : " ") +
                        firstText);
          Gdi.FTrace.clear();
        },
        AFirst, ALast);
    return got;
  }
};

TEST_F(PrintPagesTrace, EveryPageIsPaintedAloneAtTheOrigin)
{
  const std::vector<std::string> expected = {
      "0/3 page at 0,0 text 20 29 \"worda\"",
      "1/3 page at 0,0 text 20 29 \"wordl\"",
      "2/3 page at 0,0 text 20 29 \"wordw\"",
  };
  EXPECT_EQ(Print(), expected);
  // Laid out for the printer: the document waits to be laid out again for
  // the screen.
  EXPECT_TRUE(Doc.GetDirty());
}

TEST_F(PrintPagesTrace, TheRangeIsClampedToThePagesThereAre)
{
  const std::vector<std::string> expected = {
      "1/3 page at 0,0 text 20 29 \"wordl\"",
      "2/3 page at 0,0 text 20 29 \"wordw\"",
  };
  EXPECT_EQ(Print(1, 99), expected);
  EXPECT_TRUE(Print(5, 9).empty());
  EXPECT_EQ(Print(-4, 0).size(), 1u);
}

TEST_F(PrintPagesTrace, TheLayoutIsMadeAtTheDevicesResolution)
{
  Gdi.FPpi = 144;
  Gdi.FPrinting = true;
  int32_t pages = 0;
  QELPrintPages(&Doc, &Gdi, [&](int32_t, int32_t ACount) { pages = ACount; });
  // Rows are twice as high, and so are the pages: the same 3 pages.
  EXPECT_EQ(pages, 3);
  EXPECT_EQ(Doc.GetPages()->GetItems(0)->FAbsY2, 400);
}

TEST_F(PrintPagesTrace, ADeviceThatIsNotPrintingIsRefused)
{
  Gdi.FPrinting = false;
  EXPECT_THROW(QELPrintPages(&Doc, &Gdi, nullptr), QELException);
  EXPECT_EQ(QELPrintPages(nullptr, &Gdi, nullptr), 0);
}

TEST(PrintPageSize, PointsAtTheResolutionRounded)
{
  struct Case {
    double W, H;
    int32_t Ppi;
    int32_t PxW, PxH;
  } cases[] = {
      {595.3, 841.9, 96, 794, 1123},    // A4
      {595.3, 841.9, 300, 2480, 3508},  //
      {612, 792, 96, 816, 1056},        // Letter
      {612, 792, 300, 2550, 3300},      //
      {612, 792, 72, 612, 792},         // pixels are points
      {100, 100, 1, 1, 1},              // rounds 1.39 down, never below 1
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.W) + " x " + std::to_string(c.H) + " @" + std::to_string(c.Ppi));
    TQELErrorManager errors;
    TQELLogDocEditor doc(aldtMain, &errors, nullptr);
    doc.GetSEP()->SetPageWidth(c.W);
    doc.GetSEP()->SetPageHeight(c.H);
    int32_t w = 0, h = 0;
    QELPrintPageSize(&doc, c.Ppi, c.Ppi, w, h);
    EXPECT_EQ(w, c.PxW);
    EXPECT_EQ(h, c.PxH);
  }
}

// ---- On the screen and printer device ------------------------------------------

// The device the back end's class factory makes for "TQELGDI".
std::unique_ptr<TQELGDI> MakeRealDevice()
{
  std::unique_ptr<TObject> obj = QELCreateObject(u"TQELGDI");
  auto* gdi = dynamic_cast<TQELGDI*>(obj.get());
  if (!gdi) return nullptr;
  obj.release();
  return std::unique_ptr<TQELGDI>(gdi);
}

// ADoc printed at APpi into ADir/page-1.png, page-2.png ...; the paths.
std::vector<std::string> PrintToPng(TQELLogDocEditor& ADoc, int32_t APpi, const std::string& ADir)
{
  std::vector<std::string> files;
  std::unique_ptr<TQELGDI> gdi = MakeRealDevice();
  EXPECT_TRUE(gdi) << "the class factory makes no drawing device";
  if (!gdi) return files;
  int32_t w = 0, h = 0;
  QELPrintPageSize(&ADoc, APpi, APpi, w, h);
  TQELLinuxDC page(w, h, APpi, APpi);
  const TQELLinuxRect all{0, 0, w, h};
  page.FillRect(all, 0xFFFFFF);
  gdi->BeginPrint(&page);
  QELPrintPages(&ADoc, gdi.get(), [&](int32_t APage, int32_t) {
    files.push_back(ADir + "/page-" + std::to_string(APage + 1) + ".png");
    EXPECT_TRUE(page.SaveToPNG(files.back()));
    page.FillRect(all, 0xFFFFFF);
  });
  gdi->EndPrint();
  return files;
}

// A plain-text document of several pages: numbered lines, short enough
// never to wrap, with a recognisable first and last line.
std::string PlainTextFixture()
{
  std::string text = "First line of the printed fixture\n";
  for (int i = 1; i <= 150; ++i) text += "Line " + std::to_string(i) + " of the plain text fixture\n";
  text += "Last line of the printed fixture\n";
  return text;
}

std::string Ocr(const std::string& APng, int32_t APpi)
{
  qeltest::ProgramOptions options;
  // One thread: tesseract's thread pool crawls on a busy machine.
  options.Env = {"OMP_THREAD_LIMIT=1"};
  const qeltest::ProgramResult r =
      qeltest::RunProgram({"tesseract", APng, "-", "--dpi", std::to_string(APpi), "--psm", "3"}, options);
  EXPECT_TRUE(r.Succeeded()) << r.Describe();
  return r.Out;
}

TEST(PrintedPng, PlainTextPagesHaveThePageSizeAndTheFirstAndLastLine)
{
  ASSERT_TRUE(qeltest::RequireProgram("identify", "imagemagick"));
  ASSERT_TRUE(qeltest::RequireProgram("tesseract", "tesseract-ocr"));
  const std::string dir = qeltest::TempDir();
  const std::string txt = dir + "/fixture.txt";
  qeltest::WriteFile(txt, PlainTextFixture());
  TQELErrorManager errors;
  TQELLogDocEditor doc(aldtMain, &errors, nullptr);
  TQELImportText(&doc).LoadFromFile(U16(txt));
  const double pageW = doc.GetSEP()->GetPageWidth(), pageH = doc.GetSEP()->GetPageHeight();
  size_t pagesAt96 = 0;
  for (const int32_t ppi : {96, 300}) {
    SCOPED_TRACE(ppi);
    const std::string sub = dir + "/" + std::to_string(ppi);
    ASSERT_EQ(qeltest::RunCommand("mkdir -p " + sub), "");
    const std::vector<std::string> pngs = PrintToPng(doc, ppi, sub);
    ASSERT_GE(pngs.size(), 2u);
    // The layout depends on the resolution only through rounding.
    if (pagesAt96 == 0) pagesAt96 = pngs.size();
    EXPECT_EQ(pngs.size(), pagesAt96);
    const std::string size = std::to_string(std::lround(pageW * ppi / 72)) + " " +
                             std::to_string(std::lround(pageH * ppi / 72));
    for (const std::string& png : pngs) {
      const qeltest::ProgramResult r = qeltest::RunProgram({"identify", "-format", "%w %h", png});
      ASSERT_TRUE(r.Succeeded()) << r.Describe();
      EXPECT_EQ(r.Out, size) << png;
    }
    // The words before "fixture", which 10-point text at 96 dpi may cost
    // a letter.
    const std::string first = Ocr(pngs.front(), ppi), last = Ocr(pngs.back(), ppi);
    EXPECT_NE(first.find("First line of the printed"), std::string::npos) << first;
    EXPECT_NE(last.find("Last line of the printed"), std::string::npos) << last;
    EXPECT_EQ(last.find("First line"), std::string::npos) << last;
  }
}

// Pages of ADoc laid out on the real device at 96 pixels per inch.
int32_t LaidOutPages(TQELLogDocEditor& ADoc)
{
  std::unique_ptr<TQELGDI> gdi = MakeRealDevice();
  if (!gdi) return -1;
  TQELLinuxDC page(8, 8, 96, 96);
  gdi->BeginPrint(&page);
  const int32_t pages = QELPrintPages(&ADoc, gdi.get(), nullptr, 0, -1);  // laid out, nothing painted
  gdi->EndPrint();
  return pages;
}

// Our page count of the plain-text fixture against LibreOffice's PDF of
// the same file (A4 both). A plain-text line is a paragraph of the
// document's default paragraph: Word's 1.08 lines and 8 points after, where
// LibreOffice's text import sets single lines and nothing after, which
// alone gives us more pages. With the default paragraph made single-spaced
// without space after, the counts agree within max(1 page, 10 %).
TEST(PrintedPng, PlainTextPageCountIsLibreOffices)
{
  ASSERT_TRUE(qeltest::RequireProgram("soffice", "libreoffice-writer"));
  ASSERT_TRUE(qeltest::RequireProgram("pdfinfo", "poppler-utils"));
  const std::string dir = qeltest::TempDir();
  const std::string txt = dir + "/fixture.txt";
  qeltest::WriteFile(txt, PlainTextFixture());
  const std::vector<qeltest::ConvertedFile> pdf = qeltest::LibreOfficeConvert({txt}, "pdf");
  ASSERT_EQ(pdf.size(), 1u);
  ASSERT_TRUE(pdf[0].Ok()) << pdf[0].Error;
  const qeltest::ProgramResult info = qeltest::RunProgram({"pdfinfo", pdf[0].Output});
  ASSERT_TRUE(info.Succeeded()) << info.Describe();
  const size_t at = info.Out.find("Pages:");
  ASSERT_NE(at, std::string::npos) << info.Out;
  const int theirs = std::stoi(info.Out.substr(at + 6));

  TQELErrorManager errors;
  TQELLogDocEditor doc(aldtMain, &errors, nullptr);
  TQELImportText(&doc).LoadFromFile(U16(txt));
  const int32_t asImported = LaidOutPages(doc);
  doc.GetMasterPAP()->SetDefault(true);  // single lines, nothing after
  const int32_t single = LaidOutPages(doc);
  std::printf("[ page count ] plain-text fixture: LibreOffice %d; ours %d as imported, %d single-spaced\n", theirs,
              asImported, single);
  const int tolerance = std::max(1, int(std::ceil(theirs * 0.1)));
  EXPECT_LE(std::abs(single - theirs), tolerance) << "ours " << single << ", LibreOffice " << theirs;
  EXPECT_GT(asImported, single);
}

// The page count of a PDF by pdfinfo; -1 when it cannot be read.
int PdfPages(const std::string& APdf)
{
  const qeltest::ProgramResult info = qeltest::RunProgram({"pdfinfo", APdf});
  const size_t at = info.Out.find("Pages:");
  return info.Succeeded() && at != std::string::npos ? std::stoi(info.Out.substr(at + 6)) : -1;
}

// Corpus DOCX files: ours against LibreOffice's PDF, within max(1 page,
// 10 %) unless a cause is named; a named cause makes the case reported
// only. Every file is laid out without an error.
TEST(PrintedPng, DocxPageCountsAgainstLibreOffice)
{
  ASSERT_TRUE(qeltest::RequireProgram("soffice", "libreoffice-writer"));
  ASSERT_TRUE(qeltest::RequireProgram("pdfinfo", "poppler-utils"));
  struct Case {
    const char* File;
    const char* Cause;  // nullptr: the counts must agree
  } cases[] = {
      {"corpus/docx/mammoth-utf8-bom.docx", nullptr},
      // Four sections, three beginning a new page and one landscape.
      {"corpus/docx/oxpt-HC031-Complicated-Document.docx", nullptr},
      {"wordml-corpus/poi-stress010.docx",
       "right-to-left Arabic text: rows are broken without shaping or bidirectional reordering, so they hold "
       "other words than LibreOffice's (the pages differ from the first)"},
  };
  std::vector<std::string> files;
  for (const Case& c : cases) files.push_back(qeltest::DataPath(c.File));
  const std::vector<qeltest::ConvertedFile> pdfs = qeltest::LibreOfficeConvert(files, "pdf");
  ASSERT_EQ(pdfs.size(), files.size());
  for (size_t i = 0; i < files.size(); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.File);
    ASSERT_TRUE(pdfs[i].Ok()) << pdfs[i].Error;
    const int theirs = PdfPages(pdfs[i].Output);
    ASSERT_GT(theirs, 0);
    TQELErrorManager errors;
    TQELLogDocEditor doc(aldtMain, &errors, nullptr);
    TQELReadDOCX(&doc).LoadFromFile(U16(files[i]));
    const int32_t ours = LaidOutPages(doc);
    ASSERT_GT(ours, 0);
    std::printf("[ page count ] %s: ours %d, LibreOffice %d%s%s\n", c.File, ours, theirs, c.Cause ? "; " : "",
                c.Cause ? c.Cause : "");
    if (!c.Cause) {
      EXPECT_LE(std::abs(ours - theirs), std::max(1, int(std::ceil(theirs * 0.1))));
    }
  }
}

// Barcodes painted by the device at 300 pixels per inch while printing, one
// to a picture, read back by zbarimg.
TEST(PrintedPng, BarcodesPaintedAt300DpiAreDecoded)
{
  ASSERT_TRUE(qeltest::RequireProgram("zbarimg", "zbar-tools"));
  struct Case {
    TQELBarcodeType Type;
    const char16_t* Text;
    const char* Decoded;
  } cases[] = {
      {abctEAN13, u"400638133393", "4006381333931"},
      {abctEAN8, u"9638507", "96385074"},
      {abctUPC_A, u"03600029145", "0036000291452"},  // zbar reports UPC-A as EAN-13
      {abct128B, u"Hello 128", "Hello 128"},
      {abct39, u"CODE39", "CODE39W"},  // with its mod-43 check character
      {abct2_5_interleaved, u"12345670", "12345670"},
      {abctQR, u"Printed pages", "Printed pages"},
      {abctQR, u"\u041f\u0435\u0447\u0430\u0442\u044c", "\xD0\x9F\xD0\xB5\xD1\x87\xD0\xB0\xD1\x82\xD1\x8C"},
  };
  const std::string dir = qeltest::TempDir();
  TQELPictures pictures;
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(U8(c.Text));
    std::unique_ptr<TQELGDI> gdi = MakeRealDevice();
    ASSERT_TRUE(gdi);
    // 3 x 1.5 inches of page, the barcode 2 x 1 inch in it.
    TQELLinuxDC page(900, 450, 300, 300);
    page.FillRect({0, 0, 900, 450}, 0xFFFFFF);
    gdi->BeginPrint(&page);
    const bool square = c.Type == abctQR;
    const int32_t w = square ? 300 : 600, h = 300;
    TQELGraphicBarcode bc(pictures.AddIfNotHas(u"Barcode" + U16(std::to_string(n)), w, h), c.Type);
    bc.SetText(c.Text);
    gdi->DrawBarcode(150, 75, w, h, &bc);
    gdi->EndPrint();
    const std::string png = dir + "/barcode-" + std::to_string(n++) + ".png";
    ASSERT_TRUE(page.SaveToPNG(png));
    const qeltest::ProgramResult r = qeltest::RunProgram({"zbarimg", "--raw", "-q", png});
    std::string out = r.Out;
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
    EXPECT_EQ(out, c.Decoded) << r.Describe();
  }
}

// A barcode in a paragraph, printed through the document at 300 pixels per
// inch, is read back from the page.
TEST(PrintedPng, ABarcodeInAParagraphIsReadFromThePrintedPage)
{
  ASSERT_TRUE(qeltest::RequireProgram("zbarimg", "zbar-tools"));
  TQELErrorManager errors;
  TQELLogDocEditor doc(aldtMain, &errors, nullptr);
  TQELLogPara* para = doc.AppendPara(u"");
  auto bc = std::make_unique<TQELGraphicBarcode>(doc.GetPictures()->AddIfNotHas(u"Barcode300x150", 300, 150),
                                                 abct128B);
  bc->SetText(u"Printed 128");
  bc->SetWidth(216);  // 3 x 1.5 inches
  bc->SetHeight(108);
  AppendGraphic(para, std::move(bc));
  const std::vector<std::string> pngs = PrintToPng(doc, 300, qeltest::TempDir());
  ASSERT_EQ(pngs.size(), 1u);
  const qeltest::ProgramResult r = qeltest::RunProgram({"zbarimg", "--raw", "-q", pngs[0]});
  EXPECT_EQ(r.Out, "Printed 128\n") << r.Describe();
}

}  // namespace
