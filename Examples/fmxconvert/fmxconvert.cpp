// fmxconvert IN OUT: a small host of the macOS package. It loads IN with the
// document component and writes OUT: a PDF by printing the document on the
// toolkit printer (one page per document page, the paper of the document's
// section), or DOCX, RTF, HTML or TXT by saving. It links the macOS
// deliverable only (libfolio_fmx).
//
// Exit codes: 0 written, 1 the conversion failed (message on stderr), 2 bad
// command line.
#include <cstdio>
#include <exception>
#include <string>

#include "Platform/FmxShim/FmxPrinter.h"
#include "Platform/QELException.h"
#include "Platform/Strings.h"
#include "QEL/document/QELLogDocEditor.h"
#include "QEL/foundation/QELSEP.h"
#include "QEL/macos/QELPlatform_Mac.h"
#include "QEL/macos/QELPreviewFmx.h"
#include "QEL/macos/VersoFmx.h"

namespace {

bool EndsWithPdf(const std::string& APath)
{
  if (APath.size() < 4) return false;
  std::string ext = APath.substr(APath.size() - 4);
  for (char& c : ext) c = char(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return ext == ".pdf";
}

void Convert(const std::string& AIn, const std::string& AOut)
{
  TVersoFmx verso(nullptr);
  verso.LoadFromFile(U16(AIn));
  if (!EndsWithPdf(AOut)) {
    verso.SaveToFile(U16(AOut));
    return;
  }
  const TQELSEP* sep = verso.Editor()->GetSEP();
  Fmx::TPrinter& printer = Fmx::Printer();
  printer.SetFileName(AOut);
  printer.SetPaperSize(sep->GetPageWidth(), sep->GetPageHeight());
  TQELPrintFmx print(nullptr);
  print.SetDocument(verso.Editor());
  print.Print();
}

}  // namespace

int main(int argc, char** argv)
{
  if (argc != 3) {
    std::fprintf(stderr, "usage: fmxconvert IN OUT\n  OUT: .pdf (printed), .docx, .rtf, .html or .txt\n");
    return 2;
  }
  Initialize();
  int rc = 0;
  try {
    Convert(argv[1], argv[2]);
  } catch (const QELException& e) {
    std::fprintf(stderr, "fmxconvert: %s\n", U8(e.Message()).c_str());
    rc = 1;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "fmxconvert: %s\n", e.what());
    rc = 1;
  }
  Finalize();
  return rc;
}
