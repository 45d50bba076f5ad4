// Pages painted by the macOS device through the engine's painter into a PDF
// print context: the file passes qpdf, and its pages, text and font
// families equal those of the Linux back end's PDF of the same document.
// Both print on the document's paper and lay out at the same resolution
// (the Linux printer's), so rows and pages break alike.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <set>
#include <string>

#include "OracleSupport.h"
#include "Platform/MacShim/MacShim.h"
#include "Platform/Strings.h"
#include "QEL/component/QELVerso.h"
#include "QEL/document/QELLogDocEditor.h"
#include "QEL/foundation/QELFramework.h"
#include "QEL/foundation/QELSEP.h"
#include "QEL/layout/QELPaintDoc.h"
#include "QEL/macos/QELGDI_Mac.h"
#include "QEL/windows/QELPreviewVcl.h"
#include "QEL/windows/QELVCL.h"
#include "TestSupport.h"

namespace {

std::string PrintFolded(const std::string& AText)
{
  std::string out;
  bool space = false;
  for (char c : AText) {
    if (std::isspace(static_cast<unsigned char>(c))) {
      space = !out.empty();
    } else {
      if (space) out += ' ';
      space = false;
      out += c;
    }
  }
  return out;
}

// The font families pdffonts lists for a PDF, without subset prefixes.
std::set<std::string> PrintFontFamilies(const std::string& APdf)
{
  std::set<std::string> names;
  for (const qeltest::PdfFontRow& row : qeltest::PdfFonts(APdf)) {
    const std::string name = row.PlainName();
    names.insert(name.substr(0, name.find('-')));
  }
  return names;
}

int PrintPdfPages(const std::string& APdf)
{
  const qeltest::ProgramResult info = qeltest::RunProgram({"pdfinfo", APdf});
  const size_t at = info.Out.find("Pages:");
  return at == std::string::npos ? -1 : std::stoi(info.Out.substr(at + 6));
}

// ADocument painted by a TQELGDIMac printing at APixelsPerInch through the
// painter into a PDF print session, one print page per document page.
void PrintWithMacDevice(TQELLogDocEditor* ADocument, const std::string& APdf, int32_t APixelsPerInch)
{
  int32_t w = 0, h = 0;
  QELPrintPageSize(ADocument, 72, 72, w, h);
  PMPrintSession ses = nullptr;
  PMPageFormat format = nullptr;
  ASSERT_EQ(PMCreateSession(&ses), noErr);
  ASSERT_EQ(PMCreatePageFormatWithPaperSize(&format, w, h), noErr);
  ASSERT_EQ(PMSessionSetDestinationPDFFile(ses, APdf.c_str()), noErr);
  ASSERT_EQ(PMSessionBeginCGDocumentNoDialog(ses, nullptr, format), noErr);
  CGContextRef page = nullptr;
  ASSERT_EQ(PMSessionGetCGGraphicsContext(ses, &page), noErr);
  TQELGDIMac gdi;
  gdi.SetPrintPixelsPerInch(APixelsPerInch);
  // Each page begins with a fresh graphics state: the device takes the
  // page's context anew (its scale to the resolution with it).
  PMSessionBeginPageNoDialog(ses, format, nullptr);
  gdi.BeginPrint(page);
  QELPrintPages(ADocument, &gdi, [&](int32_t AIndex, int32_t ACount) {
    gdi.EndPrint();
    PMSessionEndPageNoDialog(ses);
    if (AIndex + 1 < ACount) {
      PMSessionBeginPageNoDialog(ses, format, nullptr);
      gdi.BeginPrint(page);
    }
  });
  EXPECT_EQ(PMSessionEndDocumentNoDialog(ses), noErr);
  PMRelease(format);
  PMRelease(ses);
}

// The Linux back end's PDF: its print component on its PDF printer, whose
// paper is the document's page size. Answers the printer's resolution.
int32_t PrintWithLinuxBackEnd(TQELLogDocEditor* ADocument, const std::string& APdf)
{
  const TQELSEP* sep = ADocument->GetSEP();
  const double paperW = sep->GetPageWidth() / 72.0 * 25.4, paperH = sep->GetPageHeight() / 72.0 * 25.4;
  const TQELPrinterPaperSize savedPaper = QELPrinterPaperSize;
  QELPrinterPaperSize = [paperW, paperH](double& AWidth, double& AHeight) {
    AWidth = paperW;
    AHeight = paperH;
    return true;
  };
  TQELPrinterVcl printer;
  QELPrinterPaperSize = savedPaper;
  printer.SetOutput(TQELPrinterVcl::TOutput::otPDF);
  printer.SetFileName(U16(APdf));
  TQELPrinter* saved = G_QELPrinter;
  G_QELPrinter = &printer;
  TQELPrintVcl print;
  print.SetDocument(ADocument);
  try {
    print.Print();
  } catch (...) {
    G_QELPrinter = saved;
    throw;
  }
  G_QELPrinter = saved;
  return printer.GetPixelsPerInch();
}

TEST(QELGDIMacPrint, PagesPaintedThroughThePainterMatchTheLinuxBackEnd)
{
  for (const char* tool : {"qpdf", "pdfinfo", "pdftotext", "pdffonts"})
    ASSERT_TRUE(qeltest::RequireProgram(tool, tool == std::string("qpdf") ? "qpdf" : "poppler-utils"));
  const char* files[] = {"corpus/rtf/rtfpipe-rtf2xml-ted_hello_world.rtf", "corpus/rtf/striprtf-calcium_score.rtf",
                         "corpus/rtf/rtfpipe-phprtflite-document_sections.rtf", "corpus/docx/mammoth-utf8-bom.docx",
                         "corpus/rtf/rtfpipe-rtf2xml-headers_footers.rtf",
                         // sections, lists, notes, a table of contents, a watermark
                         "corpus/docx/oxpt-HC031-Complicated-Document.docx"};
  const std::string dir = qeltest::TempDir();
  int n = 0;
  for (const char* file : files) {
    SCOPED_TRACE(file);
    const std::string mac = dir + "/mac-" + std::to_string(n) + ".pdf";
    const std::string lin = dir + "/linux-" + std::to_string(n++) + ".pdf";
    int32_t ppi = 0;
    {
      TVerso verso(nullptr);
      verso.LoadFromFile(qeltest::DataPath16(file));
      ppi = PrintWithLinuxBackEnd(verso.Editor(), lin);
    }
    {
      TVerso verso(nullptr);
      verso.LoadFromFile(qeltest::DataPath16(file));
      PrintWithMacDevice(verso.Editor(), mac, ppi);
    }
    const qeltest::ProgramResult check = qeltest::RunProgram({"qpdf", "--check", mac});
    EXPECT_TRUE(check.Succeeded()) << check.Describe();
    EXPECT_EQ(PrintPdfPages(mac), PrintPdfPages(lin));
    const std::string macText = PrintFolded(qeltest::RunProgram({"pdftotext", mac, "-"}).Out);
    const std::string linText = PrintFolded(qeltest::RunProgram({"pdftotext", lin, "-"}).Out);
    EXPECT_FALSE(macText.empty());
    EXPECT_EQ(macText, linText);
    const std::set<std::string> macFonts = PrintFontFamilies(mac);
    EXPECT_EQ(macFonts, PrintFontFamilies(lin));
    for (const std::string& f : macFonts) EXPECT_FALSE(f.size() >= 2 && f.substr(f.size() - 2) == "MT") << f;
  }
}

}  // namespace
