// Real documents loaded by the macOS document component and printed by its
// print component on the toolkit printer (paper = the document's page
// size): qpdf accepts each file, and its pages, text and font families are
// those of the Linux back end's print component printing the same document
// on its PDF printer. No font name gets an "MT" added on the way.
#include <gtest/gtest.h>

#include <cctype>
#include <memory>
#include <set>
#include <string>

#include "OracleSupport.h"
#include "Platform/QELException.h"
#include "Platform/Strings.h"
#include "QEL/document/QELLogDocEditor.h"
#include "QEL/foundation/QELFramework.h"
#include "QEL/foundation/QELSEP.h"
#include "QEL/macos/QELPreviewFmx.h"
#include "QEL/macos/VersoFmx.h"
#include "QEL/windows/QELPreviewVcl.h"
#include "QEL/windows/QELVCL.h"
#include "TestQELFMXSupport.h"
#include "TestSupport.h"

namespace {

using qelfmxtest::TFmxPackageScope;
using qelfmxtest::TFmxPrinterScope;

// White space runs folded to one space, none at either end.
std::string VpFolded(const std::string& AText)
{
  std::string out;
  bool space = false;
  for (char c : AText) {
    if (std::isspace(static_cast<unsigned char>(c))) {
      space = !out.empty();
      continue;
    }
    if (space) out += ' ';
    space = false;
    out += c;
  }
  return out;
}

// The families pdffonts lists: subset prefix ("ABCDEF+") and style suffix
// ("-Bold") dropped.
std::set<std::string> VpFontFamilies(const std::string& APdf)
{
  std::set<std::string> names;
  for (const qeltest::PdfFontRow& row : qeltest::PdfFonts(APdf)) {
    const std::string name = row.PlainName();
    names.insert(name.substr(0, name.find('-')));
  }
  return names;
}

std::u32string VpCodePoints(const std::string& AUtf8)
{
  std::u32string out;
  for (size_t i = 0; i < AUtf8.size();) {
    const unsigned char c = static_cast<unsigned char>(AUtf8[i]);
    const int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
    char32_t cp = extra == 0 ? c : extra == 1 ? (c & 0x1F) : extra == 2 ? (c & 0x0F) : (c & 0x07);
    for (int k = 1; k <= extra && i + size_t(k) < AUtf8.size(); ++k)
      cp = (cp << 6) | (static_cast<unsigned char>(AUtf8[i + size_t(k)]) & 0x3F);
    out += cp;
    i += size_t(extra) + 1;
  }
  return out;
}

// The folded texts are equal, code point by code point, once the glyphs
// pdftotext cannot read (U+FFFD: list bullets and symbols from fonts whose
// glyphs have no Unicode) are taken out: both sides have as many of them,
// but where such a glyph lands in the reading order depends on fractions
// of a point (a bullet read before or after the number of the row below),
// and the two devices place text to the pixel and to the fraction of a
// pixel. On a difference, the two texts around its first place.
::testing::AssertionResult VpSameText(const std::string& AMac, const std::string& ALinux)
{
  auto readable = [](const std::u32string& AText, size_t& AUnreadable) {
    std::u32string out;
    AUnreadable = 0;
    for (char32_t c : AText) {
      if (c == U'\xFFFD') {
        ++AUnreadable;
        continue;
      }
      // A glyph taken out between two spaces leaves one.
      if (c == U' ' && !out.empty() && out.back() == U' ') continue;
      out += c;
    }
    if (!out.empty() && out.back() == U' ') out.pop_back();
    if (!out.empty() && out.front() == U' ') out.erase(0, 1);
    return out;
  };
  size_t macUnreadable = 0, linUnreadable = 0;
  const std::u32string mac = readable(VpCodePoints(AMac), macUnreadable);
  const std::u32string lin = readable(VpCodePoints(ALinux), linUnreadable);
  if (macUnreadable != linUnreadable)
    return ::testing::AssertionFailure() << "unreadable glyphs: macOS " << macUnreadable << ", Linux "
                                         << linUnreadable;
  size_t i = 0;
  while (i < mac.size() && i < lin.size() && mac[i] == lin[i]) ++i;
  if (i == mac.size() && i == lin.size()) return ::testing::AssertionSuccess();
  auto around = [i](const std::u32string& AText) {
    const size_t from = i < 60 ? 0 : i - 60;
    std::u16string part;
    for (char32_t c : AText.substr(from, 120)) {
      if (c > 0xFFFF) {
        part += char16_t(0xD800 + ((c - 0x10000) >> 10));
        part += char16_t(0xDC00 + ((c - 0x10000) & 0x3FF));
      } else {
        part += char16_t(c);
      }
    }
    return U8(part);
  };
  return ::testing::AssertionFailure() << "texts differ at code point " << i << " of " << mac.size() << " / "
                                       << lin.size() << "\n  macOS: ..." << around(mac) << "...\n  Linux: ..."
                                       << around(lin) << "...";
}

int VpPages(const std::string& APdf)
{
  const qeltest::ProgramResult info = qeltest::RunProgram({"pdfinfo", APdf});
  const size_t at = info.Out.find("Pages:");
  return at == std::string::npos ? -1 : std::stoi(info.Out.substr(at + 6));
}

// The macOS package: TVersoFmx loads, TQELPrintFmx prints on the toolkit
// printer set to the document's page size.
void VpPrintMac(const std::string& AFile, const std::string& APdf)
{
  TFmxPackageScope scope;
  TVersoFmx verso(nullptr);
  verso.LoadFromFile(qeltest::DataPath16(AFile));
  const TQELSEP* sep = verso.Editor()->GetSEP();
  TFmxPrinterScope printer(APdf, sep->GetPageWidth(), sep->GetPageHeight());
  TQELPrintFmx print(nullptr);
  print.SetDocument(verso.Editor());
  print.Print();
}

// The factory of the test program (the Linux back end's) refusing
// metafiles for one scope, as the macOS factory does.
class TVpNoMetafiles {
 public:
  TVpNoMetafiles() : FSaved(G_QELClassFactory)
  {
    G_QELClassFactory = [saved = FSaved](const std::u16string& AName) -> std::unique_ptr<TObject> {
      if (AName == TQELMetafile::ClassName()) throw QELException(u"Don't know how to create class " + AName);
      return saved(AName);
    };
  }
  ~TVpNoMetafiles() { G_QELClassFactory = FSaved; }
  TVpNoMetafiles(const TVpNoMetafiles&) = delete;
  TVpNoMetafiles& operator=(const TVpNoMetafiles&) = delete;

 private:
  TQELClassFactory FSaved;
};

// The Linux back end: the same component loads (the readers are shared)
// and, as in the macOS package, metafile pictures become pictures that are
// not shown (the Linux device would replay them, the macOS package has no
// metafiles), so both sides print the same document. TQELPrintVcl prints
// on the back end's PDF printer; the printer removes its files when it
// goes, so the PDF is copied to APdf.
void VpPrintLinux(const std::string& AFile, const std::string& APdf)
{
  TVersoFmx verso(nullptr);
  {
    TVpNoMetafiles noMetafiles;
    verso.LoadFromFile(qeltest::DataPath16(AFile));
  }
  // The printer's paper is the document's page size, as on the macOS side.
  const TQELSEP* sep = verso.Editor()->GetSEP();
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
  printer.SetFileName(U16(APdf + ".printer.pdf"));
  TQELPrinter* saved = G_QELPrinter;
  G_QELPrinter = &printer;
  TQELPrintVcl print;
  print.SetDocument(verso.Editor());
  try {
    print.Print();
  } catch (...) {
    G_QELPrinter = saved;
    throw;
  }
  G_QELPrinter = saved;
  qeltest::WriteFile(APdf, qeltest::ReadFile(APdf + ".printer.pdf"));
}

TEST(VersoFmxPrint, RealDocumentsPrintLikeTheLinuxBackEnd)
{
  ASSERT_TRUE(qeltest::RequireProgram("qpdf", "qpdf"));
  for (const char* tool : {"pdfinfo", "pdftotext", "pdffonts"})
    ASSERT_TRUE(qeltest::RequireProgram(tool, "poppler-utils"));
  // One file per reader: kitchen-sink Word documents (fields, sections,
  // tables, notes, pictures incl. metafiles; lists, a table of contents
  // and a watermark), RTF, ODT, HTML (nested numbered and bulleted lists;
  // UTF-16 with a byte-order mark), Word 97 and Windows-1252 text.
  const char* const files[] = {
      "corpus-extra/docx/tika-testWORD_2006ml.docx",
      "corpus/docx/oxpt-HC031-Complicated-Document.docx",
      "docx/libreoffice-lists-source.html",
      "corpus/html/tika-testHTML_charset_utf16le.html",
      "corpus/rtf/tika-testRTFVarious.rtf",
      "corpus/odt/odfdo-collection2.odt",
      "doc/poi-simple-table.doc",
      "corpus/txt/tika-testTXT_win-1252.txt",
  };
  const std::string dir = qeltest::TempDir();
  int n = 0;
  for (const char* file : files) {
    SCOPED_TRACE(file);
    const std::string mac = dir + "/vp-mac-" + std::to_string(n) + ".pdf";
    const std::string lin = dir + "/vp-linux-" + std::to_string(n++) + ".pdf";
    ASSERT_NO_THROW(VpPrintMac(file, mac));
    ASSERT_NO_THROW(VpPrintLinux(file, lin));
    const qeltest::ProgramResult check = qeltest::RunProgram({"qpdf", "--check", mac});
    EXPECT_TRUE(check.Succeeded()) << check.Describe();
    EXPECT_EQ(VpPages(mac), VpPages(lin));
    const std::string macText = VpFolded(qeltest::RunProgram({"pdftotext", mac, "-"}).Out);
    EXPECT_FALSE(macText.empty());
    // Glyphs of two fonts on one line (a bullet beside its text) may sit a
    // fraction of a point apart, which can swap them in pdftotext's reading
    // order; then the order they are drawn in must agree.
    const ::testing::AssertionResult read = VpSameText(macText, VpFolded(qeltest::RunProgram({"pdftotext", lin, "-"}).Out));
    if (!read) {
      EXPECT_TRUE(VpSameText(VpFolded(qeltest::RunProgram({"pdftotext", "-raw", mac, "-"}).Out),
                             VpFolded(qeltest::RunProgram({"pdftotext", "-raw", lin, "-"}).Out)))
          << read.message();
    }
    const std::set<std::string> macFonts = VpFontFamilies(mac);
    EXPECT_EQ(macFonts, VpFontFamilies(lin));
    for (const std::string& f : macFonts) EXPECT_FALSE(f.size() >= 2 && f.substr(f.size() - 2) == "MT") << f;
  }
}

}  // namespace
