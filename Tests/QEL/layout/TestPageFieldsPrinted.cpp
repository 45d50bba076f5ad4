// Page-number and page-count fields as Word and LibreOffice write them
// (complex fields whose instruction is " PAGE " and " NUMPAGES ") in a
// header, a footer and the body of a three-page document: every printed
// page shows its own number and the count, with no field shading. pdftotext
// reads the PDF page by page; the PNG pages are searched for the grey of the
// screen's field shading. The same fields inside a text box of the footer
// (VML, DrawingML with its fallback, DrawingML alone) count every page too,
// printed to PDF, printed page by page (the PNG pages' road) and painted
// on screen (the editor's).
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "OracleSupport.h"
#include "PDF/QELWritePDF.h"
#include "Platform/Linux/DeviceContext_Linux.h"
#include "Platform/Streams.h"
#include "Platform/Strings.h"
#include "QEL/docx/QELReadDOCX.h"
#include "QEL/document/QELLogDocEditor.h"
#include "QEL/foundation/QELErrors.h"
#include "QEL/foundation/QELFramework.h"
#include "QEL/foundation/QELSEP.h"
#include "QEL/layout/QELGDIAbstract.h"
#include "QEL/layout/QELPaginateDoc.h"
#include "QEL/layout/QELPaintDoc.h"
#include "TestSupport.h"
#include "TraceGDI.h"

namespace {

// The text pdftotext gives for page APage (1-based) of APdf.
std::string PfPdfPageText(const std::string& APdf, int APage)
{
  const std::string n = std::to_string(APage);
  const qeltest::ProgramResult r = qeltest::RunProgram({"pdftotext", "-f", n, "-l", n, "-layout", APdf, "-"});
  EXPECT_TRUE(r.Succeeded()) << r.Describe();
  return r.Out;
}

int PfPdfPages(const std::string& APdf)
{
  const qeltest::ProgramResult r = qeltest::RunProgram({"pdfinfo", APdf});
  const size_t at = r.Out.find("Pages:");
  return at == std::string::npos ? -1 : std::stoi(r.Out.substr(at + 6));
}

std::unique_ptr<TQELLogDocEditor> PfLoad(TQELErrorManager& AErrors, const std::string& AFixture)
{
  auto doc = std::make_unique<TQELLogDocEditor>(aldtMain, &AErrors, nullptr);
  TQELReadDOCX(doc.get()).LoadFromFile(qeltest::DataPath16("docx/pages/" + AFixture));
  return doc;
}

TEST(PageFieldsPrinted, EveryPdfPageShowsItsNumberAndTheCount)
{
  ASSERT_TRUE(qeltest::RequireProgram("pdftotext", "poppler-utils"));
  ASSERT_TRUE(qeltest::RequireProgram("pdfinfo", "poppler-utils"));
  TQELErrorManager errors;
  std::unique_ptr<TQELLogDocEditor> doc = PfLoad(errors, "page-fields.docx");
  const std::string pdf = qeltest::TempDir() + "/page-fields.pdf";
  TQELWritePDF writer;
  writer.SetDocument(doc.get());
  writer.SaveToFile(U16(pdf));
  ASSERT_EQ(PfPdfPages(pdf), 3);
  const char* const bodies[] = {"Alpha body on page 1.", "Beta body on page 2 of 3.", "Gamma body on page 3."};
  for (int p = 1; p <= 3; ++p) {
    SCOPED_TRACE("page " + std::to_string(p));
    const std::string text = PfPdfPageText(pdf, p);
    const std::string n = std::to_string(p);
    EXPECT_NE(text.find("Header sheet " + n + " among 3"), std::string::npos) << text;
    EXPECT_NE(text.find("Page " + n + " of 3"), std::string::npos) << text;
    EXPECT_NE(text.find(bodies[p - 1]), std::string::npos) << text;
  }
}

// Printed on the back end's device (what PNG output and printing use): the
// screen's grey field shading (0xAFAFAF) is on none of the pages, though
// every page holds fields. A shaded field fills some hundred pixels at 72
// pixels per inch; the edges of letters give a few of that grey.
TEST(PageFieldsPrinted, PrintedPagesHaveNoFieldShading)
{
  TQELErrorManager errors;
  std::unique_ptr<TQELLogDocEditor> doc = PfLoad(errors, "page-fields.docx");
  std::unique_ptr<TObject> obj = QELCreateObject(u"TQELGDI");
  auto* gdi = dynamic_cast<TQELGDI*>(obj.get());
  ASSERT_NE(gdi, nullptr);
  int32_t w = 0, h = 0;
  QELPrintPageSize(doc.get(), 72, 72, w, h);
  TQELLinuxDC page(w, h, 72, 72);
  const TQELLinuxRect all{0, 0, w, h};
  page.FillRect(all, 0xFFFFFF);
  std::vector<int> greys;
  gdi->BeginPrint(&page);
  QELPrintPages(doc.get(), gdi, [&](int32_t, int32_t) {
    int grey = 0;
    for (int32_t y = 0; y < h; ++y)
      for (int32_t x = 0; x < w; ++x)
        if ((page.GetPixel(x, y) & 0xFFFFFFu) == 0xAFAFAFu) ++grey;
    greys.push_back(grey);
    page.FillRect(all, 0xFFFFFF);
  });
  gdi->EndPrint();
  ASSERT_EQ(greys.size(), 3u);
  for (const int grey : greys) EXPECT_LT(grey, 30);
}

// The footers whose "Sheet N of M" stands in a text box, one per kind.
const char* const kPfTextBoxFixtures[] = {"footer-textbox-vml.docx", "footer-textbox-alternate.docx",
                                          "footer-textbox-drawingml.docx"};

// The texts a trace painted, one after the other ("Sheet " "2" " of " "3"
// become "Sheet 2 of 3").
std::string PfPaintedText(const qeltest::TTraceGDI& AGdi)
{
  std::string text;
  for (const std::string& line : AGdi.FTrace) {
    if (line.rfind("text ", 0) != 0) continue;
    const size_t open = line.find('"');
    if (open != std::string::npos && line.size() > open + 1) text += line.substr(open + 1, line.size() - open - 2);
  }
  return text;
}

// LibreOffice prints each page's own number in the box; so must we.
TEST(PageFieldsPrinted, TextBoxesOfAFooterShowEveryPagesNumberInThePdf)
{
  ASSERT_TRUE(qeltest::RequireProgram("soffice", "libreoffice-writer"));
  ASSERT_TRUE(qeltest::RequireProgram("pdftotext", "poppler-utils"));
  ASSERT_TRUE(qeltest::RequireProgram("pdfinfo", "poppler-utils"));
  std::vector<std::string> inputs;
  for (const char* fixture : kPfTextBoxFixtures) inputs.push_back(qeltest::DataPath("docx/pages/") + fixture);
  const std::vector<qeltest::ConvertedFile> lo = qeltest::LibreOfficeConvert(inputs, "pdf");
  ASSERT_EQ(lo.size(), inputs.size());
  for (size_t f = 0; f < inputs.size(); ++f) {
    SCOPED_TRACE(kPfTextBoxFixtures[f]);
    ASSERT_TRUE(lo[f].Ok()) << lo[f].Error;
    TQELErrorManager errors;
    std::unique_ptr<TQELLogDocEditor> doc = PfLoad(errors, kPfTextBoxFixtures[f]);
    const std::string pdf = qeltest::TempDir() + "/" + kPfTextBoxFixtures[f] + ".pdf";
    TQELWritePDF writer;
    writer.SetDocument(doc.get());
    writer.SaveToFile(U16(pdf));
    ASSERT_EQ(PfPdfPages(pdf), 3);
    ASSERT_EQ(PfPdfPages(lo[f].Output), 3);
    for (int p = 1; p <= 3; ++p) {
      SCOPED_TRACE("page " + std::to_string(p));
      const std::string sheet = "Sheet " + std::to_string(p) + " of 3";
      EXPECT_NE(PfPdfPageText(lo[f].Output, p).find(sheet), std::string::npos) << "LibreOffice";
      const std::string ours = PfPdfPageText(pdf, p);
      EXPECT_NE(ours.find(sheet), std::string::npos) << ours;
      EXPECT_NE(ours.find("Header page " + std::to_string(p)), std::string::npos) << ours;
    }
  }
}

// Printed page by page (what the PNG pages are made of) and painted on
// screen (the editor's view) through the same painter: each page's box
// shows its number and the count.
TEST(PageFieldsPrinted, TextBoxesOfAFooterShowEveryPagesNumberPrintedAndOnScreen)
{
  for (const char* fixture : kPfTextBoxFixtures) {
    SCOPED_TRACE(fixture);
    TQELErrorManager errors;
    std::unique_ptr<TQELLogDocEditor> doc = PfLoad(errors, fixture);
    {
      qeltest::TTraceGDI gdi(96);
      gdi.BeginPrint(nullptr);
      std::vector<std::string> pages;
      QELPrintPages(doc.get(), &gdi, [&](int32_t, int32_t) {
        pages.push_back(PfPaintedText(gdi));
        gdi.FTrace.clear();
      });
      gdi.EndPrint();
      ASSERT_EQ(pages.size(), 3u);
      for (size_t p = 0; p < pages.size(); ++p)
        EXPECT_NE(pages[p].find("Sheet " + std::to_string(p + 1) + " of 3"), std::string::npos) << pages[p];
    }
    {
      qeltest::TTraceGDI gdi(96);
      TQELPaintDoc painter(&gdi);
      TQELArea screen;
      screen.SetX2(2000);
      screen.SetY2(10000);  // every page in view
      painter.FDocument = doc.get();
      painter.FScrArea = &screen;
      painter.CalcArea();
      TQELPaginatorDoc paginator(doc.get(), &gdi, painter.FArea.get());
      paginator.Paginate(doc.get(), doc->GetSEP()->GetClientWidth(), false);
      ASSERT_EQ(doc->GetPages()->Count(), 3);
      painter.CalcPagesScroll();
      painter.PaintDoc(true);
      const std::string painted = PfPaintedText(gdi);
      size_t at = 0;
      for (int p = 1; p <= 3; ++p) {
        at = painted.find("Sheet " + std::to_string(p) + " of 3", at);
        EXPECT_NE(at, std::string::npos) << "page " << p << ": " << painted;
        if (at == std::string::npos) break;
      }
    }
  }
}

}  // namespace
