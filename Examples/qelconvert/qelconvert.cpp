// qelconvert INPUT OUTPUT [--open-password-file FILE]
// qelconvert INPUT OUTPUT.png [--dpi N]
// qelconvert INPUT OUTPUT.pdf [--pdfa] [--password-file FILE]
//            [--owner-password-file FILE] [--permissions LIST]
//
// Converts a document by loading it as the library's document component
// TVerso decides (what INPUT's bytes say they are, else its extension; a
// file whose bytes are another format than its name says is read as what
// it is, with a warning) and saving it by the extension of OUTPUT, the way
// a host application would. Formats grow with the library; today:
//   read:  .txt (UTF-8 or UTF-16 with a byte-order mark, UTF-16 without
//          one by its NUL bytes, else UTF-8 when the bytes are UTF-8 but
//          for a few bad sequences, else Windows-1252),
//          .docx, .docm, .dotx, .dotm, .rtf, .odt, .doc, .html and .htm
//          (pictures and style sheets are read only from the page's own
//          folder)
//   write: .txt (UTF-8 with a byte-order mark, CR LF line ends), .rtf, .docx
//          .html: one page with its style sheet; pictures go to the folder
//          OUTPUT less its extension plus "_files", beside the page
//          .png: the pages of the PDF output painted at N pixels per inch
//          (96 without --dpi), one picture a page: OUTPUT-1.png, OUTPUT-2.png
//          ... (a document without pages gives one blank page)
//          .pdf: the document laid out and printed as PDF; --pdfa makes a
//          PDF/A-1b file (fonts embedded); a password makes an RC4 128-bit
//          encrypted file (a weak cipher, kept for old readers). Passwords
//          are read from a file, "-" meaning standard input (the first line,
//          without its line end), never from the command line. The open
//          password is the user password, the owner password guards the
//          permissions (an open password alone is the owner password
//          too); LIST is a comma list of print, edit, copy, annotate,
//          forms, extract, assemble, print-high (all of them by default).
//   --open-password-file FILE: the password of a password-protected DOCX
//          input, read like the PDF passwords (any output).
// What the document's error collector recorded while loading (content a
// limit skipped, a damaged DOCX part skipped, a picture beyond the image
// limits, formula and bookmark problems) and while writing a PDF (a font
// whose licence forbids embedding it) is printed to standard error as
// warnings, and so does what the load found the file to be (empty, or
// another format than its name says); the conversion goes on and the exit
// status stays 0.
// Every output is written as the library writes every file (whole beside
// its name, then renamed over it; a device or FIFO is written into; the
// pages of a .png output as one save, an .html page and its pictures
// folder too), so a failed conversion leaves every file it would have
// written as it was. An OUTPUT without extension that is a device or a
// FIFO (/dev/stdout, a pipe) gets plain text; an INPUT that is a pipe
// (/dev/stdin) is read once into memory, a FIFO no process writes is
// refused. Names are taken as the bytes given (a name that is no UTF-8
// stays that name), and so they are printed.
// Exit status: 0 done, 1 the conversion failed, 2 bad usage or a format this
// build cannot handle.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "ConvertTool.h"
#include "Platform/Crypto.h"
#include "Platform/Files.h"
#include "Platform/Linux/DeviceContext_Linux.h"
#include "QEL/windows/QELPlatform_Linux.h"
#include "Platform/QELException.h"
#include "Platform/QELLimits.h"
#include "Platform/Streams.h"
#include "Platform/Strings.h"
#include "QEL/component/QELVerso.h"
#include "QEL/docx/QELReadDOCX.h"
#include "QEL/document/QELImportText.h"
#include "QEL/document/QELLogDocEditor.h"
#include "QEL/formats/QELReadHTML.h"
#include "QEL/formats/QELWriteHTML.h"
#include "QEL/foundation/QELErrors.h"
#include "QEL/foundation/QELFramework.h"
#include "QEL/layout/QELGDIAbstract.h"
#include "QEL/layout/QELPaintDoc.h"
#include "PDF/QELWritePDF.h"

namespace {

// The document of a finished conversion, left to the end of the process.
TVerso* volatile gKeptAtExit = nullptr;

const char* const kReadable = ".txt, .docx, .docm, .dotx, .dotm, .rtf, .odt, .doc, .html, .htm";
const char* const kWritable = ".txt, .rtf, .docx, .html, .png, .pdf";

std::u16string ReadPassword(const std::string& AFile);

// All bytes of the file AName (a pipe or FIFO too), up to the limit
// MemoryStreamBytes.
std::string ReadInput(const std::u16string& AName)
{
  TFileStream stream(AName, fmOpenRead | fmShareDenyNone);
  const int64_t limit = QELLimit(TQELLimit::MemoryStreamBytes);
  std::string bytes;
  char buf[64 * 1024];
  for (int64_t n; (n = stream.Read(buf, int64_t(sizeof buf))) > 0;) {
    if (int64_t(bytes.size()) + n > limit) {
      QELLimitHit(TQELLimit::MemoryStreamBytes);
      throw EQELLimitError(u"The file is larger than the limit MemoryStreamBytes", AName, limit);
    }
    bytes.append(buf, size_t(n));
  }
  return bytes;
}

// Loads APath into the component as the component decides; an HTML page
// is read with its pictures and style sheets from the page's own folder.
void Load(TVerso& AVerso, const std::string& APath, const std::string& APasswordFile)
{
  const std::u16string name = convert::Name(APath);
  if (!APasswordFile.empty()) {
    // A password-protected package: the DOCX reader decrypts it with the
    // password, which is wiped after the load.
    std::u16string password = ReadPassword(APasswordFile);
    AVerso.Clear();
    try {
      TQELReadDOCX reader(AVerso.Editor());
      reader.SetPassword(password);
      CryptoWipe(password);
      const std::string bytes = ReadInput(name);
      TReadOnlyMemoryStream stream(bytes.data(), int64_t(bytes.size()));
      reader.LoadFromStream(stream);
    } catch (...) {
      CryptoWipe(password);
      throw;
    }
    return;
  }
  // A pipe, FIFO or device can be read once only: the component reads it
  // into memory and decides on those bytes (a page read so has no folder
  // to take pictures from).
  if (!convert::IsRegularFile(APath)) {
    AVerso.LoadFromFile(name);
    return;
  }
  std::u16string warning;
  int32_t warningNo = 0;
  TQELFileType type;
  {
    TFileStream stream(name, fmOpenRead | fmShareDenyNone);
    type = VersoDecideLoad(stream, name, warning, warningNo);
  }
  if (type != aftHTML) {
    AVerso.LoadFromFile(name);
    return;
  }
  AVerso.Clear();
  if (!warning.empty()) AVerso.Editor()->GetErrors()->Warning(warning, warningNo);
  VersoLoadNamed(name, [&] {
    TQELReadHTML reader(AVerso.Editor());
    reader.SetAllowDiskReads(true);
    reader.LoadFromFile(name);
  });
}

// The texts the collector recorded from the AFrom-th on (0-based), as
// warnings (the first 20 and the count of the rest); answers how many it
// holds now.
int32_t PrintWarnings(const TQELLogDocEditor& ADoc, int32_t AFrom)
{
  const TQELErrorManager* errors = ADoc.GetErrors();
  return errors ? convert::PrintWarnings(errors->GetText(), AFrom) : AFrom;
}

// ADoc as an HTML page; its pictures in the folder named after the page.
void SaveHTML(TQELLogDocEditor& ADoc, const std::string& APath)
{
  const std::u16string page = ExpandFileName(convert::Name(APath));
  const std::u16string files = ExtractFileName(ChangeFileExt(page, u"")) + u"_files/";
  TQELWriteHTML writer(&ADoc);
  writer.SetTempPath(ExtractFilePath(page) + files);
  writer.SetImgPath(files);
  writer.SaveToFile(page);
}

void Save(TQELLogDocEditor& ADoc, const std::string& APath)
{
  WriteFileAtomic(convert::Name(APath), QELTextFileBytes(ADoc));
}

// The pages of ADoc as PNG pictures at ADpi pixels per inch: APath less its
// extension plus "-1.png", "-2.png" ... The pages are those of the PDF
// output, laid out once the way the PDF export lays them out and painted by
// the back end's drawing device on one page bitmap of the section's size at
// that resolution; after each page is painted the bitmap is encoded and
// whitened for the next page. A document without pages gives one blank page.
// The pictures are saved together as one save (WriteFilesAtomic): a failure
// leaves every page file as it was.
void SavePNG(TQELLogDocEditor& ADoc, const std::string& APath, int ADpi)
{
  std::unique_ptr<TObject> object = QELCreateObject(u"TQELGDI");
  TQELGDI* gdi = dynamic_cast<TQELGDI*>(object.get());
  if (!gdi) throw QELException(u"The class factory made no drawing device");
  int32_t width = 0, height = 0;
  QELPrintPageSize(&ADoc, ADpi, ADpi, width, height);
  TQELLinuxDC page(width, height, ADpi, ADpi);
  const TQELLinuxRect all{0, 0, width, height};
  page.FillRect(all, 0xFFFFFF);
  const std::string base = APath.substr(0, APath.size() - 4);
  std::vector<std::pair<std::u16string, std::string>> files;
  auto write = [&](int32_t APage) {
    const std::string name = base + "-" + std::to_string(APage + 1) + ".png";
    std::string bytes;
    if (!page.GetPNGBytes(bytes)) throw QELException(u"Cannot write " + convert::Name(name));
    files.emplace_back(convert::Name(name), std::move(bytes));
    page.FillRect(all, 0xFFFFFF);
  };
  int32_t count = 0;
  gdi->BeginPrint(&page);
  try {
    count = QELPrintPagesAsPDF(&ADoc, gdi, [&](int32_t APage, int32_t) { write(APage); });
  } catch (...) {
    gdi->EndPrint();
    throw;
  }
  gdi->EndPrint();
  if (count == 0) write(0);
  WriteFilesAtomic(files);
}

// The options of a PDF output.
struct TPdfOptions {
  bool PDFA = false;
  std::string PasswordFile;
  std::string OwnerPasswordFile;
  TQELPdfEncryptionPermissions Permissions = 0xFF;
};

// The first line of a file ("-": standard input) without its line end,
// UTF-8. A password never appears in a message.
std::u16string ReadPassword(const std::string& AFile)
{
  std::string bytes;
  if (AFile == "-") {
    int c;
    while ((c = std::fgetc(stdin)) != EOF && c != '\n' && bytes.size() < 4096) bytes.push_back(char(c));
  } else {
    bytes = ReadFileBytes(convert::Name(AFile), 65536);
    const size_t eol = bytes.find('\n');
    if (eol != std::string::npos) {
      std::fill(bytes.begin() + std::ptrdiff_t(eol), bytes.end(), '\0');
      bytes.resize(eol);
    }
  }
  if (!bytes.empty() && bytes.back() == '\r') bytes.pop_back();
  std::u16string result = U16(bytes);
  CryptoWipe(bytes);
  return result;
}

// A comma list of permission names; false for an unknown name.
bool ParsePermissions(const std::string& AList, TQELPdfEncryptionPermissions& APermissions)
{
  static const char* const kNames[] = {"print", "edit", "copy", "annotate", "forms", "extract", "assemble",
                                       "print-high"};
  APermissions = 0;
  size_t start = 0;
  while (start <= AList.size()) {
    const size_t comma = std::min(AList.find(',', start), AList.size());
    const std::string name = AList.substr(start, comma - start);
    bool known = name.empty();
    for (int i = 0; i < 8; ++i)
      if (name == kNames[i]) {
        APermissions |= TQELPdfEncryptionPermissions(1u << i);
        known = true;
      }
    if (!known) return false;
    start = comma + 1;
  }
  return true;
}

void SavePDF(TVerso& AVerso, const std::string& APath, const TPdfOptions& AOptions)
{
  std::u16string open, owner;
  if (!AOptions.PasswordFile.empty()) open = ReadPassword(AOptions.PasswordFile);
  if (!AOptions.OwnerPasswordFile.empty()) owner = ReadPassword(AOptions.OwnerPasswordFile);
  // An open password alone guards the permissions too.
  if (owner.empty()) owner = open;
  try {
    AVerso.SaveToFilePDF(convert::Name(APath), AOptions.PDFA, open, owner, AOptions.Permissions);
  } catch (...) {
    CryptoWipe(open);
    CryptoWipe(owner);
    throw;
  }
  CryptoWipe(open);
  CryptoWipe(owner);
}

}  // namespace

int main(int argc, char** argv)
{
  convert::PrepareHeap();
  // --dpi N (pictures only): 1 to 1200 pixels per inch. The PDF options
  // only with a .pdf output.
  long dpi = 96;
  bool dpiGiven = false, pdfGiven = false, bad = argc < 3;
  TPdfOptions pdf;
  std::string openPasswordFile;
  for (int i = 3; i < argc && !bad; ++i) {
    const std::string arg = argv[i];
    const bool hasValue = i + 1 < argc;
    if (arg == "--dpi" && hasValue) {
      char* end = nullptr;
      dpi = std::strtol(argv[++i], &end, 10);
      if (!end || *end || end == argv[i] || dpi < 1 || dpi > 1200) bad = true;
      dpiGiven = true;
    } else if (arg == "--pdfa") {
      pdf.PDFA = pdfGiven = true;
    } else if (arg == "--password-file" && hasValue) {
      pdf.PasswordFile = argv[++i];
      pdfGiven = true;
    } else if (arg == "--owner-password-file" && hasValue) {
      pdf.OwnerPasswordFile = argv[++i];
      pdfGiven = true;
    } else if (arg == "--open-password-file" && hasValue) {
      openPasswordFile = argv[++i];
    } else if (arg == "--permissions" && hasValue) {
      bad = !ParsePermissions(argv[++i], pdf.Permissions);
      pdfGiven = true;
    } else {
      bad = true;
    }
  }
  convert::SetToolName("qelconvert");
  const std::string outExt =
      argc < 3 ? std::string() : convert::OutputExt(argv[2], {".txt", ".rtf", ".docx", ".html", ".png", ".pdf"});
  if (bad || (dpiGiven && outExt != ".png") || (pdfGiven && outExt != ".pdf")) {
    std::fprintf(stderr,
                 "usage: qelconvert INPUT OUTPUT [--open-password-file FILE]  (a password-protected DOCX "
                 "INPUT)\n       qelconvert INPUT OUTPUT.png [--dpi N]  (N: 1 to 1200, "
                 "default 96)\n       qelconvert INPUT OUTPUT.pdf [--pdfa] [--password-file FILE] "
                 "[--owner-password-file FILE] [--permissions LIST]\n  reads: %s\n  writes: %s\n",
                 kReadable, kWritable);
    return 2;
  }
  const std::string input = argv[1];
  const std::string output = argv[2];
  if (outExt.empty()) return convert::UnsupportedOutput(output, convert::LowerExt(output), kWritable);

  try {
    QELInstallLinuxBackend();
    auto owned = std::make_unique<TVerso>(nullptr);
    TVerso& verso = *owned;
    try {
      Load(verso, input, openPasswordFile);
    } catch (const EVersoFileError& e) {
      // A file of a kind the library does not read.
      return convert::UnsupportedInput(input, e);
    }
    TQELLogDocEditor& doc = *verso.Editor();
    const int32_t loadWarnings = PrintWarnings(doc, 0);
    if (outExt == ".png") {
      SavePNG(doc, output, int(dpi));
    } else if (outExt == ".pdf") {
      SavePDF(verso, output, pdf);
      PrintWarnings(doc, loadWarnings);
    } else if (outExt == ".rtf" || outExt == ".docx") {
      verso.SaveToFile(convert::Name(output));
    } else if (outExt == ".html") {
      SaveHTML(doc, output);
    } else {
      Save(doc, output);
    }
    // The output is written and closed. Taking the document apart object by
    // object would cost a tenth of a load plus save and give nothing back
    // that the end of the process does not; it stays reachable from here, so
    // leak checkers see it as held, not lost.
    gKeptAtExit = owned.release();
  } catch (const std::exception& e) {
    return convert::Failed(e);
  }
  return 0;
}
