// Whole files made through the engine, judged by outside programs: qpdf's
// structure check, poppler's text, fonts, images and links, fontTools for
// the embedded subsets, PDFBox's PDF/A-1b preflight and xmllint for the
// metadata.
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <regex>
#include <string>
#include <vector>

#include "OracleSupport.h"
#include "PagesTestSupport.h"
#include "PDF/QELPdfEngine.h"
#include "PdfTestSupport.h"
#include "Platform/Strings.h"

namespace {

using qeltest::RequireProgram;
using qeltest::RunProgram;
using qeltest::TextsMatch;

const char* const kSampleUrl = "http://example.com/a)b\\c?q=1";
// This has to stay the UTF-8 twin of what SampleDocument draws with TextOutW, line by line from
// the top of page 1 to page 2. The plain, PDF/A and encrypted files are all compared with it, so a
// change in one place needs the same change in the other.
const char* const kSampleText =
    "Latin: Hello, world \xE2\x80\x94 caf\xC3\xA9\n"
    "Greek: \xCE\x9A\xCE\xB1\xCE\xBB\xCE\xB7\xCE\xBC\xCE\xAD\xCF\x81\xCE\xB1 \xCE\xBA\xCF\x8C\xCF\x83\xCE\xBC\xCE\xB5\n"
    "Cyrillic: \xD0\x97\xD0\xB4\xD1\x80\xD0\xB0\xD0\xB2\xD1\x81\xD1\x82\xD0\xB2\xD1\x83\xD0\xB9, \xD0\xBC\xD0\xB8\xD1\x80\n"
    "Second page\n";

// A 4 x 4 bitmap of two colours in a pattern set by ASeed.
TPdfBitmap PatternBitmap(uint32_t ASeed)
{
  TPdfBitmap b(4, 4, pf24bit);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) {
      uint8_t* p = b.ScanLine(y) + 3 * x;
      // Seeds of different parity shift the checkerboard by one pixel, and the seed is also a byte
      // of the other colour. PatternBitmap(1) and PatternBitmap(2) therefore differ in both ways
      // and must not be stored as one image.
      const bool on = ((x + y + int(ASeed)) & 1) != 0;
      p[0] = on ? 0xFF : uint8_t(ASeed);
      p[1] = 0x40;
      p[2] = on ? 0x00 : 0xFF;
    }
  return b;
}

// The sample: text in three scripts in two fonts, lines and a filled
// rectangle, one image drawn three times and another once, a link to a URL
// holding ")" and "\", an internal link to a bookmark on page 2, a bookmark
// named ")(\", outlines.
std::unique_ptr<TPdfDocument> SampleDocument(bool APDFA1, std::unique_ptr<TPdfEncryption> AEncryption = nullptr,
                                             std::shared_ptr<TPdfFontProvider> AFonts = nullptr)
{
  auto doc = std::make_unique<TPdfDocument>(true, 0, APDFA1, std::move(AEncryption), std::move(AFonts));
  TPdfInfo* info = doc->GetInfo();
  // The "&", "<" and ">" have to survive the XML metadata, where they need escaping, as well as
  // the document information.
  info->SetTitle(u"A & B <x>");
  info->SetAuthor(u"QEL tests");
  info->SetSubject(u"\u0395\u03bb\u03bb\u03b7\u03bd\u03b9\u03ba\u03ac");
  info->SetKeywords(u"pdf, engine");
  info->SetCreator(u"TestPdfOracles");
  // The canvas is fetched once, before there is a page, and the same pointer draws on both pages.
  TPdfCanvas* c = doc->GetCanvas();
  doc->AddPage();
  c->SetFont("Arial", 14, 0);
  c->TextOutW(72, 760, u"Latin: Hello, world \u2014 caf\u00e9");
  // The second family doubles the number of fonts: each family has Latin text for a WinAnsi font
  // and other letters for an Identity-H one, which makes the four rows that PdfA1PassesPreflight
  // counts.
  c->SetFont("Times New Roman", 14, PdfStyle(pfsBold));
  c->TextOutW(72, 730, u"Greek: \u039a\u03b1\u03bb\u03b7\u03bc\u03ad\u03c1\u03b1 \u03ba\u03cc\u03c3\u03bc\u03b5");
  c->SetFont("Arial", 14, 0);
  c->TextOutW(72, 700, u"Cyrillic: \u0417\u0434\u0440\u0430\u0432\u0441\u0442\u0432\u0443\u0439, \u043c\u0438\u0440");
  c->SetRGBStrokeColor(0x0000FF);
  c->SetLineWidth(1.5);
  c->MoveTo(72, 690);
  c->LineTo(520, 690);
  c->Stroke();
  c->SetRGBFillColor(0x00CC00);
  c->Rectangle(72, 600, 100, 50);
  c->FillStroke();
  const TPdfBitmap first = PatternBitmap(1), second = PatternBitmap(2);
  for (int i = 0; i < 3; ++i) {
    const TPdfBox at = PdfBox(200 + 60 * float(i), 500, 40, 40);
    // The same bitmap is passed at x = 200, 260 and 320. It should be stored once and drawn three
    // times, and LinksImagesAndBookmarks counts stored objects and drawings separately.
    doc->CreateOrGetImage(first, &at);
  }
  const TPdfBox other = PdfBox(400, 400, 40, 40);
  doc->CreateOrGetImage(second, &other);
  doc->CreateHyperLink(PdfRect(72, 480, 300, 460), kSampleUrl, abSolid, 0);
  // No bookmark "target" exists yet: it is created further down, on page 2, so the link can get
  // its destination only after that.
  doc->CreateLink(PdfRect(72, 450, 300, 430), "target");
  doc->CreateOutline(u"First page", 1, 800);
  // The unbalanced parentheses and the backslash would break the string, and the file after it, if
  // they were written without escapes.
  doc->CreateOutline(u")(\\", 2, 700);
  doc->AddPage();
  c->SetFont("Arial", 12, 0);
  c->TextOutW(72, 700, u"Second page");
  doc->CreateBookMark(720, "target");
  doc->CreateBookMark(600, ")(\\");
  doc->CreateOutline(u"Second page", 1, 720);
  return doc;
}

::testing::AssertionResult QpdfClean(const std::string& AFile, const std::string& APassword = "")
{
  std::vector<std::string> argv = {"qpdf", "--check"};
  if (!APassword.empty()) argv.push_back("--password=" + APassword);
  argv.push_back(AFile);
  const auto r = RunProgram(argv);
  // qpdf exits with 3 on warnings: only 0 is clean.
  if (!r.Succeeded() || r.Out.find("No syntax or stream encoding errors found") == std::string::npos)
    return ::testing::AssertionFailure() << r.Describe() << "\n" << r.Out;
  return ::testing::AssertionSuccess();
}

// pdftotext ends each page with a form feed and may leave blank lines.
const qeltest::TextNormalization kPdfToTextRules{.SpecialSpaces = true, .TrimLines = true, .DropEmptyLines = true};

std::string TextOf(const std::string& AFile, const std::string& APassword = "")
{
  std::vector<std::string> argv = {"pdftotext", "-enc", "UTF-8"};
  if (!APassword.empty()) argv.insert(argv.end(), {"-upw", APassword});
  argv.insert(argv.end(), {AFile, "-"});
  const auto r = RunProgram(argv);
  // The "-" argument sends the text to standard output, which is where r.Out comes from. A failure
  // is recorded here, but the caller goes on with whatever text there is.
  EXPECT_TRUE(r.Succeeded()) << r.Describe();
  return r.Out;
}

TEST(PdfOracles, PlainFileIsCleanAndReadable)
{
  ASSERT_TRUE(RequireProgram("qpdf", "qpdf"));
  ASSERT_TRUE(RequireProgram("pdftotext", "poppler-utils"));
  ASSERT_TRUE(RequireProgram("pdffonts", "poppler-utils"));
  auto doc = SampleDocument(false);
  const std::string file = qelpdftest::SaveToTempFile(*doc, "plain.pdf");
  EXPECT_TRUE(QpdfClean(file));
  EXPECT_TRUE(TextsMatch(kSampleText, TextOf(file), kPdfToTextRules));
  // Both flags start false, so a file that lists no fonts fails as well. The sample needs both
  // kinds: Latin text goes through a one-byte WinAnsi font, Greek and Cyrillic through glyph
  // numbers.
  bool winAnsi = false, identity = false;
  for (const qeltest::PdfFontRow& row : qeltest::PdfFonts(file)) {
    if (row.Type == "TrueType" && row.Encoding == "WinAnsi") winAnsi = true;
    if (row.Type == "CID TrueType" && row.Encoding == "Identity-H") {
      identity = true;
      // Glyph numbers need the very font they number: embedded, a subset
      // named as one, with ToUnicode.
      EXPECT_TRUE(row.Embedded && row.Subset && row.Unicode) << "embedded subset, with ToUnicode: " << row.Line;
    }
  }
  EXPECT_TRUE(winAnsi);
  EXPECT_TRUE(identity);
}

TEST(PdfOracles, LinksImagesAndBookmarks)
{
  ASSERT_TRUE(RequireProgram("pdfinfo", "poppler-utils"));
  ASSERT_TRUE(RequireProgram("pdfimages", "poppler-utils"));
  ASSERT_TRUE(RequireProgram("qpdf", "qpdf"));
  auto doc = SampleDocument(false);
  const std::string file = qelpdftest::SaveToTempFile(*doc, "links.pdf");
  auto urls = RunProgram({"pdfinfo", "-url", file});
  ASSERT_TRUE(urls.Succeeded()) << urls.Describe();
  // The URL is looked for up to the end of its line, because a string written without escapes
  // would end at the ")" after the "a".
  EXPECT_NE(urls.Out.find(std::string(" Annotation    ") + kSampleUrl + "\n"), std::string::npos) << urls.Out;
  // One image used three times plus another: two images.
  auto images = RunProgram({"pdfimages", "-list", file});
  ASSERT_TRUE(images.Succeeded()) << images.Describe();
  // The list has a row for each drawing, not for each stored image: three uses of one and one of
  // the other give 4 rows on page 1. The count of image objects in qpdf's output is 2.
  EXPECT_EQ(qelpdftest::CountOf(images.Out, "\n   1 "), 4u) << images.Out;
  EXPECT_EQ(qelpdftest::CountOf(images.Out, "image       4     4  rgb"), 4u) << images.Out;
  auto json = RunProgram({"qpdf", "--json=1", "--json-key=objects", "--json-key=outlines", file});
  ASSERT_TRUE(json.Succeeded()) << json.Describe();
  EXPECT_EQ(qelpdftest::CountOf(json.Out, "\"/Subtype\": \"/Image\""), 2u);
  // The internal link points at page 2, where the bookmark is.
  const std::string page2 = std::to_string(doc->GetRawPages()[1]->GetObjectNumber()) + " 0 R";
  EXPECT_TRUE(std::regex_search(json.Out, std::regex("\"/Dest\": \\[\\s*\"" + page2 + "\",\\s*\"/XYZ\"")))
      << "a destination on page 2 (" << page2 << ")";
  EXPECT_NE(json.Out.find("\"title\": \")(\\\\\""), std::string::npos) << "the outline titled )(\\";
}

TEST(PdfOracles, PdfA1PassesPreflight)
{
  ASSERT_TRUE(RequireProgram("qpdf", "qpdf"));
  ASSERT_TRUE(RequireProgram("pdffonts", "poppler-utils"));
  ASSERT_TRUE(RequireProgram("pdfinfo", "poppler-utils"));
  ASSERT_TRUE(RequireProgram("xmllint", "libxml2-utils"));
  ASSERT_TRUE(qeltest::RequirePythonModule("fontTools", "python3-fonttools"));
  ASSERT_TRUE(qeltest::RequirePdfBox());
  auto doc = SampleDocument(true);
  const std::string file = qelpdftest::SaveToTempFile(*doc, "pdfa.pdf");
  EXPECT_TRUE(QpdfClean(file));
  EXPECT_TRUE(TextsMatch(kSampleText, TextOf(file), kPdfToTextRules));
  const qeltest::PdfaReport report = qeltest::PdfaPreflight(file);
  EXPECT_TRUE(report.Failure.empty()) << report.Failure;
  EXPECT_TRUE(report.Valid) << ::testing::PrintToString(report.Errors);

  const std::vector<qeltest::PdfFontRow> rows = qeltest::PdfFonts(file);
  // This is stricter than for the plain file: PDF/A wants the WinAnsi fonts embedded too, not just
  // those addressed by glyph number.
  for (const qeltest::PdfFontRow& row : rows) EXPECT_TRUE(row.Embedded && row.Subset) << "an embedded subset: " << row.Line;
  EXPECT_EQ(rows.size(), 4u) << "two families, each a WinAnsi and an Identity-H font";

  // The metadata is XML, and the title comes back as it was.
  auto meta = RunProgram({"pdfinfo", "-meta", file});
  ASSERT_TRUE(meta.Succeeded()) << meta.Describe();
  const std::string xmp = meta.Out.substr(meta.Out.find("<?xpacket"));
  const std::string xmpFile = qeltest::TempDir() + "/meta.xml";
  qeltest::WriteFile(xmpFile, xmp);
  // Matching by local-name() avoids the namespace prefixes, which xmllint's --xpath option would
  // not know.
  auto title = RunProgram({"xmllint", "--xpath",
                           "string(//*[local-name()='title']/*[local-name()='Alt']/*[local-name()='li'])", xmpFile});
  ASSERT_TRUE(title.Succeeded()) << title.Describe();
  EXPECT_EQ(title.Out, "A & B <x>\n");
  EXPECT_NE(xmp.find("<pdfaid:conformance>B</pdfaid:conformance>"), std::string::npos);

  // Every embedded subset is a font fontTools can load and read glyphs from.
  std::vector<std::string> subsets;
  // Only fonts that hold a font file are exported. Two are expected for the four rows above, one
  // for each family.
  for (const auto& f : doc->GetFontList())
    if (auto* ttf = dynamic_cast<TPdfFontTrueType*>(f.get()); ttf && ttf->GetFontFile2()) {
      const std::string out = qeltest::TempDir() + "/font" + std::to_string(subsets.size()) + ".ttf";
      // With the filters undone, the stream's bytes are the TrueType file itself and can be saved
      // as they are.
      auto r = RunProgram({"qpdf", "--show-object=" + std::to_string(ttf->GetFontFile2()->GetObjectNumber()),
                           "--filtered-stream-data", file});
      ASSERT_TRUE(r.Succeeded()) << r.Describe();
      qeltest::WriteFile(out, r.Out);
      subsets.push_back(out);
    }
  ASSERT_EQ(subsets.size(), 2u);
  for (const std::string& s : subsets) {
    // fontTools parses a table when it is first asked for, so the bare f['glyf'] and f['hmtx'] are
    // what makes it read them. Without a Unicode cmap, getBestCmap returns None and len fails,
    // which ends the script with an error.
    auto r = RunProgram({qeltest::DebianPython(), "-c",
                         "import sys\nfrom fontTools.ttLib import TTFont\n"
                         "f = TTFont(sys.argv[1])\nf['glyf']; f['hmtx']; cmap = f.getBestCmap()\n"
                         "print(len(cmap), f['maxp'].numGlyphs)\n",
                         s});
    EXPECT_TRUE(r.Succeeded()) << r.Describe();
    EXPECT_FALSE(r.Out.empty());
  }
}

TEST(PdfOracles, EncryptedFileOpensWithItsPassword)
{
  ASSERT_TRUE(RequireProgram("qpdf", "qpdf"));
  ASSERT_TRUE(RequireProgram("pdftotext", "poppler-utils"));
  ASSERT_TRUE(RequireProgram("pdfinfo", "poppler-utils"));
  // The user and owner passwords differ, and the checks below open the file with the user's,
  // "reader".
  auto doc = SampleDocument(false, TPdfEncryption::New(elRC4_128, u"reader", u"owner", 0xFF));
  const std::string file = qelpdftest::SaveToTempFile(*doc, "encrypted.pdf");
  EXPECT_TRUE(QpdfClean(file, "reader"));
  EXPECT_TRUE(TextsMatch(kSampleText, TextOf(file, "reader"), kPdfToTextRules));
  // A wrong password must be refused, or the checks above would also pass on a file that was not
  // encrypted at all.
  EXPECT_FALSE(RunProgram({"pdftotext", "-upw", "wrong", file, "-"}).Succeeded());
  auto urls = RunProgram({"pdfinfo", "-upw", "reader", "-url", file});
  ASSERT_TRUE(urls.Succeeded()) << urls.Describe();
  EXPECT_NE(urls.Out.find(kSampleUrl), std::string::npos) << "the URI string is decrypted like any other";
  auto info = RunProgram({"pdfinfo", "-upw", "reader", file});
  EXPECT_NE(info.Out.find("Title:           A & B <x>"), std::string::npos) << info.Out;
}

TEST(PdfOracles, MissingFontsStillGiveAValidFile)
{
  ASSERT_TRUE(RequireProgram("qpdf", "qpdf"));
  ASSERT_TRUE(RequireProgram("pdftotext", "poppler-utils"));
  struct TFontsCase {
    const char* Name;
    std::shared_ptr<TPdfFontProvider> Fonts;
  };
  // A null provider leaves the document its own, where just the family is unknown. The second case
  // has no font file to offer, and the third has Arial but nothing to fall back on for U+4E2D.
  const TFontsCase cases[] = {
      {"unknown family", nullptr},
      {"no fonts at all", QELPdfFileFontProvider({})},
      {"no fallback", qelpdftest::ArialOnly()},
  };
  for (const TFontsCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TPdfDocument doc(false, 0, false, nullptr, c.Fonts);
    doc.AddPage();
    doc.GetCanvas()->SetFont("No Such Family", 12, 0);
    // U+00E9 fits the one-byte WinAnsi encoding and U+4E2D does not, so both ways of writing text
    // are tried.
    doc.GetCanvas()->TextOutW(72, 700, u"Missing font \u00e9 \u4e2d");
    const std::string file = qelpdftest::SaveToTempFile(doc, "missing.pdf");
    EXPECT_TRUE(QpdfClean(file));
    // The character no font shows is still read back.
    EXPECT_NE(TextOf(file).find("Missing font \xC3\xA9 \xE4\xB8\xAD"), std::string::npos) << TextOf(file);
  }
}

TEST(PdfOracles, ChineseTextFallsBackToAFontThatHasIt)
{
  ASSERT_TRUE(RequireProgram("qpdf", "qpdf"));
  ASSERT_TRUE(RequireProgram("pdftotext", "poppler-utils"));
  ASSERT_TRUE(RequireProgram("pdffonts", "poppler-utils"));
  TPdfDocument doc(false, 0, false, nullptr, nullptr);
  // The document's own provider is asked, so a system without a fitting font stops the test here
  // with a message on what to install, and not later in a text comparison that is hard to read.
  const std::string family = doc.GetFontProvider().GetFallbackFace(0x4E2D, 400, false).Family;
  ASSERT_FALSE(family.empty()) << "no installed TrueType font has Chinese characters: install the Debian "
                                  "package fonts-wqy-zenhei";
  doc.AddPage();
  TPdfCanvas* c = doc.GetCanvas();
  // Neither Arial's twin nor the general fallback family has these.
  c->SetFont("Arial", 14, 0);
  // Latin, Han, Cyrillic and kana stand in one string, so a single TextOutW call has to change
  // fonts several times and still read back in the same order.
  const std::u16string text = u"Mixed 中文字体 text é Ж 日本語 end";
  c->TextOutW(72, 760, text);
  // Measured with the font that shows them: an ideograph is one em wide,
  // not the 600 units of a missing glyph.
  EXPECT_NEAR(c->UnicodeTextWidth(u"中文"), 28.0, 1.0);
  const std::string file = qelpdftest::SaveToTempFile(doc, "cjk.pdf");
  EXPECT_TRUE(QpdfClean(file));
  EXPECT_TRUE(TextsMatch(U8(text) + "\n", TextOf(file), kPdfToTextRules));
  bool embedded = false;
  // Just the first word of the family is looked for, anywhere in the name, so a subset prefix in
  // front or spaces left out of the font's name do not matter. A family without a space is used
  // whole.
  for (const qeltest::PdfFontRow& row : qeltest::PdfFonts(file))
    if (row.Name.find(family.substr(0, family.find(' '))) != std::string::npos && row.Type == "CID TrueType")
      embedded = embedded || row.Embedded;
  EXPECT_TRUE(embedded) << "the " << family << " subset is in the file";
}

TEST(PdfOracles, AMillionCharactersInBoundedMemory)
{
  ASSERT_TRUE(RequireProgram("qpdf", "qpdf"));
  ASSERT_TRUE(RequireProgram("pdftotext", "poppler-utils"));
  std::u16string word;
  // Each round adds ten characters, eight Latin ones, an alpha and a Cyrillic letter, so the text
  // has 100000 rounds and leaves the Latin letters in each of them.
  word.reserve(1000000);
  while (word.size() < 1000000) word += u"abcdefgh\u03b1\u0436";
  rusage before{}, after{};
  // ru_maxrss is a high-water mark, so the difference is the growth beyond the process's earlier
  // peak. The first reading comes after the text is built, which keeps the text itself out of the
  // count, and the second comes after the save.
  getrusage(RUSAGE_SELF, &before);
  TPdfDocument doc(false, 0, false, nullptr, qelpdftest::FixedFonts());
  doc.AddPage();
  doc.GetCanvas()->SetFont("Arial", 10, 0);
  const float width = doc.GetCanvas()->UnicodeTextWidth(word);
  doc.GetCanvas()->TextOutW(10, 400, word);
  const std::string file = qelpdftest::SaveToTempFile(doc, "million.pdf");
  getrusage(RUSAGE_SELF, &after);
  EXPECT_GT(width, 1e5);
  // A few copies of a few megabytes of content, not a blow-up per character.
  EXPECT_LT(after.ru_maxrss - before.ru_maxrss, 600 * 1024) << "kilobytes";
  EXPECT_LT(qeltest::ReadFile(file).size(), size_t(2) << 20) << "compressed content";
  EXPECT_TRUE(QpdfClean(file));
  // The page shows the line's start; the content stream holds all of it.
  EXPECT_NE(TextOf(file).find("abcdefgh\xCE\xB1\xD0\xB6" "abcdefgh"), std::string::npos);
  const std::string expanded = qeltest::TempDir() + "/million-qdf.pdf";
  // QDF mode writes the streams uncompressed, so the content can be searched as plain text.
  ASSERT_TRUE(RunProgram({"qpdf", "--qdf", "--object-streams=disable", file, expanded}).Succeeded());
  // One Latin run is expected for each round: 1000000 / 10 = 100000. A lost, split or merged run
  // would change the count.
  EXPECT_EQ(qelpdftest::CountOf(qeltest::ReadFile(expanded), "(abcdefgh) Tj\n"), 100000u);
}

}  // namespace
