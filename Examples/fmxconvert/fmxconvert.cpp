// fmxconvert IN OUT: a small host of the macOS package. It loads IN with the
// document component and writes OUT: a PDF by printing the document on the
// toolkit printer (one page per document page, the paper of the document's
// section), or DOCX, RTF, HTML or TXT by saving. It links the macOS
// deliverable only (libfolio_fmx).
//
// It takes names, formats and messages as qelconvert does (one shared set,
// Examples/common): names as the bytes given, an OUT without extension
// that is a device or FIFO (/dev/stdout) gets plain text, an IN that is a
// pipe (/dev/stdin) is read once, what the load survived is printed as
// warnings, and a failure names the file and its cause.
//
// Exit codes: 0 written, 1 the conversion failed (message on stderr), 2 bad
// command line or a format it does not read or write.
#include <cstdio>
#include <exception>
#include <string>

#include "ConvertTool.h"
#include "Platform/FmxShim/FmxPrinter.h"
#include "Platform/QELException.h"
#include "Platform/Streams.h"
#include "QEL/component/QELVerso.h"
#include "QEL/document/QELLogDocEditor.h"
#include "QEL/foundation/QELErrors.h"
#include "QEL/foundation/QELSEP.h"
#include "QEL/macos/QELPlatform_Mac.h"
#include "QEL/macos/QELPreviewFmx.h"
#include "QEL/macos/VersoFmx.h"

namespace {

const char* const kWritable = ".pdf (printed), .docx, .rtf, .html, .txt";

int Convert(const std::string& AIn, const std::string& AOut)
{
  const std::string ext = convert::OutputExt(AOut, {".pdf", ".docx", ".rtf", ".html", ".txt"});
  if (ext.empty()) return convert::UnsupportedOutput(AOut, convert::LowerExt(AOut), kWritable);
  TVersoFmx verso(nullptr);
  try {
    verso.LoadFromFile(convert::Name(AIn));
  } catch (const EVersoFileError& e) {
    return convert::UnsupportedInput(AIn, e);
  }
  convert::PrintWarnings(verso.Editor()->GetErrors()->GetText(), 0);
  if (ext != ".pdf") {
    // A device or FIFO named without extension takes the text as it is.
    const TQELFileType type = TVersoFmx::GetFiletype(u"out" + convert::Name(ext));
    WriteFileAtomic(convert::Name(AOut), [&](TStream& AStream) { verso.SaveToStream(AStream, type); });
    return 0;
  }
  const TQELSEP* sep = verso.Editor()->GetSEP();
  Fmx::TPrinter& printer = Fmx::Printer();
  printer.SetFileName(AOut);
  printer.SetPaperSize(sep->GetPageWidth(), sep->GetPageHeight());
  TQELPrintFmx print(nullptr);
  print.SetDocument(verso.Editor());
  print.Print();
  return 0;
}

}  // namespace

int main(int argc, char** argv)
{
  convert::PrepareHeap();
  convert::SetToolName("fmxconvert");
  if (argc != 3) {
    std::fprintf(stderr, "usage: fmxconvert IN OUT\n  OUT: %s\n", kWritable);
    return 2;
  }
  Initialize();
  int rc = 0;
  try {
    rc = Convert(argv[1], argv[2]);
  } catch (const std::exception& e) {
    rc = convert::Failed(e);
  }
  Finalize();
  return rc;
}
