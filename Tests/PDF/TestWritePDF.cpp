// The PDF writer component: documents exported as PDF, judged by poppler
// (pages, sizes, text, fonts), qpdf (structure, encryption) and PDFBox
// (PDF/A-1b); and what an export leaves behind: margin, printer, document.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "OracleSupport.h"
#include "PdfTestSupport.h"
#include "PDF/QELGDI_PDF.h"
#include "PDF/QELPdfEngine.h"
#include "PDF/QELWritePDF.h"
#include "Platform/Emf.h"
#include "Platform/QELException.h"
#include "Platform/Streams.h"
#include "Platform/Strings.h"
#include "QEL/docx/QELReadDOCX.h"
#include "QEL/formats/QELReadRTF.h"
#include "QEL/document/QELLogDocEditor.h"
#include "QEL/document/QELLogPara.h"
#include "QEL/document/QELLogParas.h"
#include "QEL/document/QELLogPhyPosition.h"
#include "QEL/foundation/QELCharRun.h"
#include "QEL/foundation/QELDOP.h"
#include "QEL/foundation/QELErrors.h"
#include "QEL/foundation/QELFramework.h"
#include "QEL/foundation/QELSEP.h"
#include "TestSupport.h"

namespace {

using qeltest::RequireProgram;
using qeltest::RunProgram;

// Lines in three scripts, enough for three A4 pages.
std::u16string WriterSampleText()
{
  std::u16string text;
  for (int i = 1; i <= 150; ++i) {
    text += u"Line " + U16(std::to_string(i)) + u": Hello world, ";
    text += i % 3 == 0 ? u"\u039a\u03b1\u03bb\u03b7\u03bc\u03ad\u03c1\u03b1 \u03ba\u03cc\u03c3\u03bc\u03b5"
            : i % 3 == 1 ? u"\u0417\u0434\u0440\u0430\u0432\u0441\u0442\u0432\u0443\u0439, \u043c\u0438\u0440"
                         : u"caf\u00e9 \u2014 na\u00efve";
    text += u"\r\n";
  }
  return text;
}

// A document of the sample text on an A4 main section.
class WritePDFTest : public ::testing::Test {
 protected:
  void SetUp() override
  {
    Doc = std::make_unique<TQELLogDocEditor>(aldtMain, &Errors, nullptr);
    Doc->SetFileText(WriterSampleText());
    TQELSEP* s = Doc->GetSEP();
    s->SetPageWidth(595.3);
    s->SetPageHeight(841.9);
    s->FMargBottom = 72;
  }
  // Exports with AWriter into a temporary file; answers its path.
  std::string Export(TQELWritePDF& AWriter, const std::string& AName)
  {
    AWriter.SetDocument(Doc.get());
    const std::string path = qeltest::TempDir() + "/" + AName;
    AWriter.SaveToFile(U16(path));
    return path;
  }
  std::string Run(const std::vector<std::string>& AArgv)
  {
    const qeltest::ProgramResult r = RunProgram(AArgv);
    EXPECT_TRUE(r.Succeeded()) << r.Describe();
    return r.Out;
  }
  static std::string Field(const std::string& AInfo, const std::string& AName)
  {
    std::smatch m;
    const std::regex re("(^|\n)" + AName + ":[ ]*([^\n]*)");
    return std::regex_search(AInfo, m, re) ? m[2].str() : std::string();
  }

  TQELErrorManager Errors;
  std::unique_ptr<TQELLogDocEditor> Doc;
};

TEST_F(WritePDFTest, PagesTextAndFontsAsLaidOut)
{
  ASSERT_TRUE(RequireProgram("pdfinfo", "poppler-utils"));
  ASSERT_TRUE(RequireProgram("qpdf", "qpdf"));
  TQELDocumentProperties* props = Doc->GetDocumentProps();
  ASSERT_NE(props, nullptr);
  props->FTitle = u"A & B <x>";
  props->FAuthor = u"QEL tests";
  props->FSubject = u"\u0395\u03bb\u03bb\u03b7\u03bd\u03b9\u03ba\u03ac";
  TQELWritePDF writer;
  const std::string path = Export(writer, "plain.pdf");
  const int32_t laidOut = Doc->GetPages()->Count();
  EXPECT_GE(laidOut, 2);

  const std::string info = Run({"pdfinfo", path});
  EXPECT_EQ(Field(info, "Pages"), std::to_string(laidOut)) << info;
  // A4 of the main section, rounded to whole points.
  EXPECT_EQ(Field(info, "Page size").rfind("595 x 842 pts", 0), 0u) << info;
  EXPECT_EQ(Field(info, "Title"), "A & B <x>");
  EXPECT_EQ(Field(info, "Author"), "QEL tests");
  EXPECT_EQ(Field(info, "Subject"), "\xCE\x95\xCE\xBB\xCE\xBB\xCE\xB7\xCE\xBD\xCE\xB9\xCE\xBA\xCE\xAC");

  // The model's text, Greek and Cyrillic included.
  const std::string text = Run({"pdftotext", "-enc", "UTF-8", path, "-"});
  // pdftotext ends each page with a form feed.
  EXPECT_TRUE(qeltest::TextsMatch(U8(Doc->GetFileText()), text,
                                  {.SpecialSpaces = true, .TrimLines = true, .DropEmptyLines = true}));

  // Latin text in a WinAnsi TrueType font, the rest in an Identity-H font
  // with a ToUnicode map, embedded as a subset even without PDF/A-1 (its
  // WinAnsi half shares the font file).
  bool winAnsi = false, identity = false;
  for (const qeltest::PdfFontRow& row : qeltest::PdfFonts(path)) {
    winAnsi = winAnsi || (row.Type == "TrueType" && row.Encoding == "WinAnsi" && row.Embedded && row.Subset);
    identity = identity || (row.Type == "CID TrueType" && row.Encoding == "Identity-H" && row.Embedded &&
                            row.Subset && row.Unicode);
  }
  EXPECT_TRUE(winAnsi);
  EXPECT_TRUE(identity);

  const qeltest::ProgramResult check = RunProgram({"qpdf", "--check", path});
  EXPECT_TRUE(check.Succeeded()) << check.Describe() << check.Out;
  EXPECT_EQ(check.Out.find("WARNING"), std::string::npos) << check.Out;
}

TEST_F(WritePDFTest, PdfA1EmbedsEveryFontAndPassesPreflight)
{
  ASSERT_TRUE(RequireProgram("pdffonts", "poppler-utils"));
  ASSERT_TRUE(qeltest::RequirePdfBox());
  TQELWritePDF writer(nullptr, true, u"", u"", 0);
  const std::string path = Export(writer, "pdfa.pdf");
  const std::vector<qeltest::PdfFontRow> fonts = qeltest::PdfFonts(path);
  for (const qeltest::PdfFontRow& row : fonts) EXPECT_TRUE(row.Embedded) << row.Line;
  EXPECT_GE(fonts.size(), 2u);
  const qeltest::PdfaReport report = qeltest::PdfaPreflight(path);
  EXPECT_TRUE(report.Failure.empty()) << report.Failure;
  EXPECT_TRUE(report.Valid) << (report.Errors.empty() ? std::string() : report.Errors.front());
}

TEST_F(WritePDFTest, PasswordsEncryptWithRC4)
{
  ASSERT_TRUE(RequireProgram("qpdf", "qpdf"));
  ASSERT_TRUE(RequireProgram("pdftotext", "poppler-utils"));
  TQELWritePDF writer(nullptr, false, u"open", u"owner",
                      QELPdfPermission(aepPrinting) | QELPdfPermission(aepContentCopy));
  const std::string path = Export(writer, "encrypted.pdf");
  const std::string enc = Run({"qpdf", "--show-encryption", "--password=owner", path});
  EXPECT_NE(enc.find("R = 3"), std::string::npos) << enc;
  EXPECT_NE(enc.find("print low resolution: allowed"), std::string::npos) << enc;
  EXPECT_NE(enc.find("modify anything: not allowed"), std::string::npos) << enc;
  const std::string info = Run({"pdfinfo", "-upw", "open", path});
  EXPECT_NE(info.find("algorithm:RC4"), std::string::npos) << info;
  const std::string text = Run({"pdftotext", "-upw", "open", "-enc", "UTF-8", path, "-"});
  EXPECT_NE(text.find("Line 150"), std::string::npos);
  EXPECT_FALSE(RunProgram({"pdftotext", "-upw", "wrong", path, "-"}).Succeeded());
  const qeltest::ProgramResult check = RunProgram({"qpdf", "--check", "--password=open", path});
  EXPECT_TRUE(check.Succeeded()) << check.Describe();
}

TEST_F(WritePDFTest, ConstructorRefusals)
{
  try {
    TQELWritePDF writer(nullptr, true, u"open", u"owner", 0);
    ADD_FAILURE() << "PDF/A-1 with a password was accepted";
  } catch (const EPdfInvalidOperation& e) {
    EXPECT_EQ(U16(e.what()), u"PDF/A-1 not allowed when encryption is enabled");
  }
  try {
    TQELWritePDF writer(nullptr, false, u"open", u"", 0);
    ADD_FAILURE() << "an empty owner password was accepted";
  } catch (const EPdfInvalidOperation& e) {
    EXPECT_EQ(U16(e.what()), u"TPdfEncryptionRC4MD5 expect a non void owner password");
  }
  // Both passwords empty: no encryption.
  TQELWritePDF plain(nullptr, false, u"", u"", 0);
  EXPECT_EQ(plain.GetPDF()->GetEncryption(), nullptr);
}

TEST_F(WritePDFTest, LinksAndPicturesReachThePages)
{
  ASSERT_TRUE(RequireProgram("pdfimages", "poppler-utils"));
  ASSERT_TRUE(RequireProgram("qpdf", "qpdf"));
  auto* para = dynamic_cast<TQELLogPara*>(Doc->GetLogParas()->GetItems(0));
  ASSERT_NE(para, nullptr);
  const std::u16string url = u"http://example.com/a)b\\c?q=1";
  AppendHyperlink(para, url, u" the link");
  // One picture shown three times, another once: two images in the file.
  const std::u16string png = qeltest::DataPath16("images/sample.png");
  for (int i = 0; i < 3; ++i) ASSERT_NE(AppendPicture(para, png), nullptr);
  ASSERT_NE(AppendPicture(para, qeltest::DataPath16("images/sample.jpg")), nullptr);
  EXPECT_EQ(Doc->GetPictures()->Count(), 2);
  // A picture run of the same image: drawn too, sharing the image object.
  ASSERT_NE(para->GetCharRuns()->AddPicture(png), nullptr);
  TQELWritePDF writer;
  const std::string path = Export(writer, "links.pdf");

  const std::string urls = Run({"pdfinfo", "-url", path});
  EXPECT_NE(urls.find(U8(url)), std::string::npos) << urls;
  const std::string images = Run({"pdfimages", "-list", path});
  // One line per image drawn: five uses of two image objects.
  std::set<std::string> objects;
  size_t uses = 0;
  const std::regex row("image +[0-9]+ +[0-9]+ +[a-z]+ +[0-9]+ +[0-9]+ +[a-z]+ +[a-z]+ +([0-9]+) +0 ");
  for (std::sregex_iterator it(images.begin(), images.end(), row), end; it != end; ++it, ++uses)
    objects.insert((*it)[1]);
  EXPECT_EQ(uses, 5u) << images;
  EXPECT_EQ(objects.size(), 2u) << images;
  const qeltest::ProgramResult check = RunProgram({"qpdf", "--check", path});
  EXPECT_TRUE(check.Succeeded()) << check.Describe() << check.Out;
}

// The comments a document's pictures carry (Word writes some whose first
// byte is 1 or 2, the kinds of the engine's bookmarks and links) are no
// bookmarks, links or outlines of the PDF: a picture is played through a
// form, whose page lives only while the form is made.
TEST_F(WritePDFTest, PictureCommentsPlantNoLinks)
{
  ASSERT_TRUE(RequireProgram("qpdf", "qpdf"));
  ASSERT_TRUE(RequireProgram("pdftotext", "poppler-utils"));
  auto hex = [](const std::string& ABytes) {
    std::string h;
    for (const unsigned char c : ABytes) {
      h += "0123456789abcdef"[c >> 4];
      h += "0123456789abcdef"[c & 15];
    }
    return h;
  };
  auto emf = [](const std::vector<std::string>& AComments) {
    TEmfRecorder rec(200, 100);
    rec.MoveTo(0, 50);
    for (const std::string& c : AComments) rec.Comment(c);
    rec.Rectangle(TEmfRectL{10, 10, 190, 90});
    return rec.Finish();
  };
  // LibreOffice's WMF with a comment escape holding a bookmark record in
  // front of its records (the size in the header grows by the record's).
  auto wmf = [](const std::string& AComment) {
    std::string w = qeltest::ReadFile(qeltest::DataPath("emf/shapes.wmf"));
    std::string data = AComment;
    if (data.size() % 2) data.push_back('\0');
    std::string rec;
    const uint32_t words = uint32_t(5 + data.size() / 2);
    for (int i = 0; i < 4; ++i) rec.push_back(char((words >> (8 * i)) & 0xFF));
    rec += std::string("\x26\x06\x0f\x00", 4);
    rec.push_back(char(AComment.size() & 0xFF));
    rec.push_back(char(AComment.size() >> 8));
    rec += data;
    uint32_t size = 0;
    std::memcpy(&size, w.data() + 22 + 6, 4);
    size += words;
    std::memcpy(w.data() + 22 + 6, &size, 4);
    w.insert(22 + 18, rec);
    return w;
  };
  const std::string rect(16, '\x10');
  const std::vector<std::string> word = {std::string("\x01Name", 5), std::string("\x00\x01Title", 7),
                                         std::string("\x02", 1) + rect + "Name"};
  const std::vector<std::string> engine = {GDICommentBookmark("Name"), GDICommentOutline("Title", 1),
                                           GDICommentLink("Name", TPdfIntRect{10, 10, 50, 30}, false)};
  struct TCase {
    const char* Name;
    std::string Pict;  // the \pict group's kind word and bytes
  };
  const TCase cases[] = {
      {"EMF with Word's comments", "\\emfblip " + hex(emf(word))},
      {"EMF with the engine's own comments", "\\emfblip " + hex(emf(engine))},
      {"WMF with a comment escape", "\\wmetafile8 " + hex(wmf(word[0]))},
  };
  std::vector<std::pair<std::string, std::string>> files;
  int n = 0;
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::string rtf = "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0 Before\\par {\\pict\\picwgoal2880\\pichgoal1440" +
                            c.Pict + "}\\par After\\par}";
    TReadOnlyMemoryStream in(rtf.data(), int64_t(rtf.size()));
    TQELReadRTF(Doc.get()).LoadFromStream(in, false);
    ASSERT_EQ(Doc->GetPictures()->Count(), 1);
    TQELWritePDF writer;
    const std::string path = Export(writer, "picture-comments-" + std::to_string(n++) + ".pdf");
    const qeltest::ProgramResult check = RunProgram({"qpdf", "--check", path});
    EXPECT_TRUE(check.Succeeded()) << check.Describe() << check.Out;
    const std::string text = Run({"pdftotext", path, "-"});
    EXPECT_NE(text.find("Before"), std::string::npos) << text;
    EXPECT_NE(text.find("After"), std::string::npos) << text;
    files.emplace_back(path, "");
  }
  // Pages only: no link, no named destination.
  const std::vector<std::vector<std::string>> facts = qelpdftest::LinkFacts(files);
  for (size_t i = 0; i < files.size(); ++i)
    for (const std::string& fact : facts[i]) EXPECT_EQ(fact.substr(0, 5), "page ") << cases[i].Name << ": " << fact;
}

TEST_F(WritePDFTest, CorpusDocxAsLaidOut)
{
  ASSERT_TRUE(RequireProgram("pdfinfo", "poppler-utils"));
  ASSERT_TRUE(RequireProgram("qpdf", "qpdf"));
  Doc = std::make_unique<TQELLogDocEditor>(aldtMain, &Errors, nullptr);
  {
    TQELReadDOCX reader(Doc.get());
    reader.LoadFromFile(qeltest::DataPath16("corpus/docx/oxpt-HC031-Complicated-Document.docx"));
  }
  TQELWritePDF writer;
  const std::string path = Export(writer, "corpus.pdf");
  const std::string info = Run({"pdfinfo", path});
  EXPECT_EQ(Field(info, "Pages"), std::to_string(Doc->GetPages()->Count())) << info;
  // The main section is Letter: 612 x 792 points.
  EXPECT_EQ(Field(info, "Page size").rfind("612 x 792 pts", 0), 0u) << info;
  // Every line of the model's text is on the pages (the pages add list
  // numbers, break long paragraphs into lines and draw tab leaders, so the
  // start of each line without tabs is looked for in the flowed text; and
  // they show headings whose style asks for capitals in capitals, so
  // letters are compared without regard to case). Blanks and special
  // spaces are compared as one space on both sides.
  const qeltest::TextNormalization rules{.SpecialSpaces = true, .CollapseSpaces = true, .TrimLines = true};
  const std::string text = qeltest::NormalizeText(Run({"pdftotext", "-enc", "UTF-8", path, "-"}), rules);
  auto upper = [](char c) { return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c; };
  std::string flat;
  for (char c : text) flat += c == '\n' ? ' ' : upper(c);
  const std::string raw = U8(Doc->GetFileText());
  size_t lines = 0;
  for (size_t start = 0; start < raw.size();) {
    size_t end = raw.find('\n', start);
    if (end == std::string::npos) end = raw.size();
    const std::string rawLine = raw.substr(start, end - start);
    start = end + 1;
    if (rawLine.find('\t') != std::string::npos) continue;
    std::string line = qeltest::NormalizeText(rawLine, rules).substr(0, 40);
    for (char& c : line) c = upper(c);
    if (line.size() < 10) continue;
    EXPECT_NE(flat.find(line), std::string::npos) << line;
    ++lines;
  }
  EXPECT_GT(lines, 10u);
  const qeltest::ProgramResult check = RunProgram({"qpdf", "--check", path});
  EXPECT_TRUE(check.Succeeded()) << check.Describe() << check.Out;
}

TEST_F(WritePDFTest, HostileDocumentsStillGiveValidFiles)
{
  ASSERT_TRUE(RequireProgram("qpdf", "qpdf"));
  ASSERT_TRUE(RequireProgram("pdfinfo", "poppler-utils"));
  struct THostileCase {
    const char* Name;
    std::u16string Text;
    std::shared_ptr<TPdfFontProvider> Fonts;  // nil: the installed fonts
  };
  const THostileCase cases[] = {
      // One word of a million characters, broken across many pages.
      {"a 10^6-character word", std::u16string(1000000, u'x'), nullptr},
      // No font at all: the standard Helvetica stands in.
      {"no fonts", u"Hello \u039a\u03b1\u03bb\u03b7\u03bc\u03ad\u03c1\u03b1\r\nworld", QELPdfFileFontProvider({})},
  };
  for (const THostileCase& c : cases) {
    SCOPED_TRACE(c.Name);
    Doc->SetFileText(c.Text);
    TQELWritePDF writer(nullptr, c.Fonts);
    const std::string path = Export(writer, "hostile.pdf");
    const std::string info = Run({"pdfinfo", path});
    EXPECT_EQ(Field(info, "Pages"), std::to_string(Doc->GetPages()->Count())) << info;
    const qeltest::ProgramResult check = RunProgram({"qpdf", "--check", path});
    EXPECT_TRUE(check.Succeeded()) << check.Describe() << check.Out;
  }
}

// A stream that fails once some bytes were written.
class TWriterFailingStream : public TMemoryStream {
 public:
  int64_t Write(const void* ABuffer, int64_t ACount) override
  {
    if (GetSize() + ACount > 1000) throw EWriteError(u"disk full");
    return TMemoryStream::Write(ABuffer, ACount);
  }
};

TEST_F(WritePDFTest, AnExportPutsEverythingBack)
{
  TQELPrinter* const before = G_QELPrinter;
  TQELSEP* s = Doc->GetSEP();
  TQELWritePDF writer;
  writer.SetDocument(Doc.get());
  // During the export: half the bottom margin, the PDF printer in the hook,
  // every page at the main section's size; a second export refused.
  std::vector<double> margins;
  bool secondRefused = false;
  TQELPrinterPDF* printer = writer.GetPrinter();
  printer->FPDFNewPage = [&](TObject* ASender) {
    margins.push_back(s->GetMargBottom());
    EXPECT_EQ(G_QELPrinter, printer);
    EXPECT_TRUE(TQELWritePDF::ExportRunning());
    TQELWritePDF other;
    other.SetDocument(Doc.get());
    TMemoryStream m;
    try {
      other.SaveToStream(m);
    } catch (const EPdfInvalidOperation&) {
      secondRefused = true;
    }
    writer.NewPage(ASender);
  };
  TMemoryStream out;
  writer.SaveToStream(out);
  ASSERT_FALSE(margins.empty());
  for (double m : margins) EXPECT_EQ(m, 36.0);
  EXPECT_TRUE(secondRefused);
  EXPECT_EQ(writer.GetCurrPage() + 1, Doc->GetPages()->Count());
  for (TPdfPage* page : writer.GetPDF()->GetRawPages()) {
    EXPECT_EQ(page->GetPageWidth(), 595);
    EXPECT_EQ(page->GetPageHeight(), 842);
  }
  EXPECT_EQ(G_QELPrinter, before);
  EXPECT_EQ(s->FMargBottom, 72.0);
  EXPECT_FALSE(TQELWritePDF::ExportRunning());

  // A failed export puts back the same, also an inherited (unset) margin.
  s->FMargBottom = -1;
  TQELWritePDF failing;
  failing.SetDocument(Doc.get());
  TWriterFailingStream broken;
  EXPECT_THROW(failing.SaveToStream(broken), EWriteError);
  EXPECT_EQ(G_QELPrinter, before);
  EXPECT_EQ(s->FMargBottom, -1.0);
  EXPECT_FALSE(TQELWritePDF::ExportRunning());
  // Without a document there is nothing to export.
  TQELWritePDF empty;
  TMemoryStream m;
  EXPECT_THROW(empty.SaveToStream(m), EPdfInvalidOperation);
}

TEST_F(WritePDFTest, SaveToFileReplacesOnlyWhenComplete)
{
  const std::string path = qeltest::TempDir() + "/replace.pdf";
  qeltest::WriteFile(path, "old contents");
  // A PDF/A-1 file needs a font for every character: with no fonts at all
  // the export fails, and the old file stays as it was.
  TQELWritePDF failing(nullptr, true, u"", u"", 0, QELPdfFileFontProvider({}));
  failing.SetDocument(Doc.get());
  EXPECT_THROW(failing.SaveToFile(U16(path)), QELException);
  EXPECT_EQ(qeltest::ReadFile(path), "old contents");
  TQELWritePDF writer;
  writer.SetDocument(Doc.get());
  writer.SaveToFile(U16(path));
  EXPECT_EQ(qeltest::ReadFile(path).rfind("%PDF-1.3", 0), 0u);
}

}  // namespace
