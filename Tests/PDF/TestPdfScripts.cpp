// Text in any script on PDF pages, judged by poppler: the fonts that show
// glyphs by number travel with the file (a reader without the machine's
// fonts still shows them), characters the chosen font lacks are drawn with
// an installed font that has them, and characters no font has are kept for
// text extraction. The python-docx fixtures are made by
// Tests/data/pages/make_fixtures.py (scripts.docx, missing-scripts.docx).
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "OracleSupport.h"
#include "PDF/QELPdfEngine.h"
#include "PDF/QELWritePDF.h"
#include "PagesTestSupport.h"
#include "PdfTestSupport.h"
#include "Platform/Strings.h"

namespace {

using qelpages::InkIn;
using qelpages::PopplerPage;
using qelpages::TPagePixels;
using qelpages::TWordBox;
using qeltest::RequireProgram;
using qeltest::RunProgram;

// The packages of Tools/install-deps.sh that give the scripts below a font.
const char* const kScriptFonts = "fonts-freefont-ttf, fonts-lohit-telu and fonts-lohit-knda";

// The words of scripts.docx: one a line, nothing else on it.
const std::vector<std::string> kScriptWords = {
    "\xCE\x9A\xCE\xB1\xCE\xBB\xCE\xB7\xCE\xBC\xCE\xAD\xCF\x81\xCE\xB1",                  // Greek
    "\xD0\x97\xD0\xB4\xD1\x80\xD0\xB0\xD0\xB2\xD1\x81\xD1\x82\xD0\xB2\xD1\x83\xD0\xB9",  // Cyrillic
    "\xE4\xB8\xAD\xE6\x96\x87\xE5\xAD\x97\xE4\xBD\x93",                                  // Chinese
};

// The lines of missing-scripts.docx: a Latin tag and a word of a script
// that neither Arial (Liberation Sans) nor DejaVu Sans has.
struct TScriptLine {
  const char* Tag;
  std::u16string Word;
};
const std::vector<TScriptLine> kMissingScripts = {
    {"Devanagari", u"\u092d\u093e\u0930\u0924"},
    {"Bengali", u"\u09ac\u09be\u0982\u09b2\u09be"},
    {"Tamil", u"\u0ba4\u0bae\u0bbf\u0bb4\u0bcd"},
    {"Thai", u"\u0e20\u0e32\u0e29\u0e32\u0e44\u0e17\u0e22"},
    {"Telugu", u"\u0c24\u0c46\u0c32\u0c41\u0c17\u0c41"},
    {"Kannada", u"\u0c95\u0ca8\u0ccd\u0ca8\u0ca1"},
};
// Two unassigned code points: no font maps them.
const std::u16string kUnmapped = u"\u0378\u0379";

bool IsIdentityRow(const qeltest::PdfFontRow& ARow)
{
  return ARow.Type == "CID TrueType" && ARow.Encoding == "Identity-H";
}

// The PostScript name the engine gives a family's face (spaces dropped, a
// style suffix).
std::string BaseFontOf(const TPdfFallbackFace& AFace)
{
  std::string name;
  for (char c : AFace.Family)
    if (c != ' ') name += c;
  if (AFace.Bold && AFace.Italic) return name + ",BoldItalic";
  if (AFace.Italic) return name + ",Italic";
  if (AFace.Bold) return name + ",Bold";
  return name;
}

// The content streams of a PDF, uncompressed (qpdf's QDF form).
std::string Expanded(const std::string& APdf)
{
  const std::string out = APdf + ".qdf";
  const auto r = RunProgram({"qpdf", "--qdf", "--object-streams=disable", APdf, out});
  EXPECT_TRUE(r.Succeeded()) << r.Describe();
  return qeltest::ReadFile(out);
}

TEST(PdfScripts, GlyphNumberFontsTravelWithTheFile)
{
  ASSERT_TRUE(RequireProgram("pdftotext", "poppler-utils"));
  ASSERT_TRUE(RequireProgram("pdffonts", "poppler-utils"));
  ASSERT_TRUE(RequireProgram("pdftoppm", "poppler-utils"));
  auto loaded = qelpages::LoadDocx(qelpages::Fixture("scripts.docx"));
  const std::string pdf = qelpages::ExportPdf(*loaded->Doc, qeltest::TempDir() + "/scripts.pdf");

  // The text comes back.
  std::string expected;
  for (const std::string& w : kScriptWords) expected += w + "\n";
  EXPECT_TRUE(qeltest::TextsMatch(expected, qelpages::PdfText(pdf), {.SpecialSpaces = true, .TrimLines = true, .DropEmptyLines = true}));

  // Every font that shows glyph numbers is embedded: Arial's twin for Greek
  // and Cyrillic, the Chinese fallback.
  size_t identity = 0;
  for (const qeltest::PdfFontRow& row : qeltest::PdfFonts(pdf))
    if (IsIdentityRow(row)) {
      ++identity;
      EXPECT_TRUE(row.Embedded) << "not embedded: " << row.Line;
    }
  EXPECT_GE(identity, 2u);

  // Painted by a reader that has none of the machine's fonts, each word
  // shows as it does with them.
  const int32_t ppi = 96;
  const TPagePixels normal = PopplerPage(pdf, 1, ppi);
  const TPagePixels bare = PopplerPage(pdf, 1, ppi, qelpages::NoFontsConfig());
  const std::map<std::string, TWordBox> boxes = qelpages::WordBoxes(pdf, 1);
  for (const std::string& word : kScriptWords) {
    SCOPED_TRACE(word);
    const auto box = boxes.find(word);
    ASSERT_NE(box, boxes.end());
    const int32_t ink = InkIn(normal, box->second, ppi);
    EXPECT_GT(ink, 100);
    EXPECT_EQ(InkIn(bare, box->second, ppi), ink);
  }
}

// The installed face that shows AChar in text whose font lacks it; fails
// the test naming the packages when there is none.
::testing::AssertionResult HasFallback(char16_t AChar, bool ABold, TPdfFallbackFace& AFace)
{
  AFace = QELPdfDefaultFontProvider()->GetFallbackFace(AChar, ABold ? 700 : 400, false);
  if (AFace.Family.empty())
    return ::testing::AssertionFailure() << "no installed TrueType font has U+" << std::hex << int(AChar)
                                         << ": install the Debian packages " << kScriptFonts;
  return ::testing::AssertionSuccess();
}

TEST(PdfScripts, ScriptsTheFontLacksFallBackToInstalledFonts)
{
  ASSERT_TRUE(RequireProgram("pdftotext", "poppler-utils"));
  ASSERT_TRUE(RequireProgram("pdffonts", "poppler-utils"));
  ASSERT_TRUE(RequireProgram("pdftoppm", "poppler-utils"));
  ASSERT_TRUE(RequireProgram("qpdf", "qpdf"));
  std::vector<std::string> fallbacks;
  for (const TScriptLine& line : kMissingScripts) {
    TPdfFallbackFace face;
    ASSERT_TRUE(HasFallback(line.Word[0], false, face)) << line.Tag;
    fallbacks.push_back(BaseFontOf(face));
  }
  // Only a regular face has Tamil: bold Tamil is drawn with it.
  TPdfFallbackFace boldTamil;
  ASSERT_TRUE(HasFallback(u'\u0ba4', true, boldTamil));
  fallbacks.push_back(BaseFontOf(boldTamil));

  auto loaded = qelpages::LoadDocx(qelpages::Fixture("missing-scripts.docx"));
  const std::string pdf = qelpages::ExportPdf(*loaded->Doc, qeltest::TempDir() + "/missing-scripts.pdf");

  // Nothing the document holds is lost to text extraction, the characters
  // no font has included.
  std::string expected;
  for (const TScriptLine& line : kMissingScripts) expected += std::string(line.Tag) + " " + U8(line.Word) + "\n";
  expected += "Boldtamil " + U8(kMissingScripts[2].Word) + "\nUnmapped " + U8(kUnmapped) + " end\n";
  EXPECT_TRUE(qeltest::TextsMatch(expected, qelpages::PdfText(pdf), {.SpecialSpaces = true, .TrimLines = true, .DropEmptyLines = true}));

  // The fallback faces are in the file, embedded.
  const std::vector<qeltest::PdfFontRow> rows = qeltest::PdfFonts(pdf);
  for (const std::string& name : fallbacks) {
    bool found = false;
    for (const qeltest::PdfFontRow& row : rows)
      if (row.PlainName() == name && IsIdentityRow(row)) {
        found = true;
        EXPECT_TRUE(row.Embedded) << "not embedded: " << row.Line;
      }
    EXPECT_TRUE(found) << name << " shows no glyphs";
  }
  // Only the two unmapped code points are shown as the missing glyph (and
  // kept as their text); every other character has its glyph.
  EXPECT_EQ(qelpdftest::CountOf(Expanded(pdf), "/ActualText"), kUnmapped.size());

  // Each script has ink where it stands, with or without the machine's
  // fonts, and the PNG pages paint it too.
  const int32_t ppi = 96;
  const TPagePixels normal = PopplerPage(pdf, 1, ppi);
  const TPagePixels bare = PopplerPage(pdf, 1, ppi, qelpages::NoFontsConfig());
  const std::vector<TPagePixels> painted = qelpages::PaintPages(*loaded->Doc, ppi);
  ASSERT_FALSE(painted.empty());
  const std::map<std::string, TWordBox> boxes = qelpages::WordBoxes(pdf, 1);
  for (const TScriptLine& line : kMissingScripts) {
    SCOPED_TRACE(line.Tag);
    const auto box = boxes.find(U8(line.Word));
    ASSERT_NE(box, boxes.end());
    const int32_t ink = InkIn(normal, box->second, ppi);
    EXPECT_GT(ink, 40);
    EXPECT_EQ(InkIn(bare, box->second, ppi), ink);
    const int32_t png = InkIn(painted[0], box->second, ppi);
    EXPECT_GT(png, ink / 2);
    EXPECT_LT(png, ink * 2);
  }
}

TEST(PdfScripts, PdfA1WithFallbackFontsPassesPreflight)
{
  ASSERT_TRUE(RequireProgram("pdftotext", "poppler-utils"));
  ASSERT_TRUE(qeltest::RequirePdfBox());
  TPdfFallbackFace face;
  ASSERT_TRUE(HasFallback(u'\u0ba4', false, face));
  auto loaded = qelpages::LoadDocx(qelpages::Fixture("missing-scripts.docx"));
  const std::string pdf = qeltest::TempDir() + "/missing-scripts-pdfa.pdf";
  TQELWritePDF writer(nullptr, true, u"", u"", 0);
  writer.SetDocument(loaded->Doc.get());
  writer.SaveToFile(U16(pdf));
  const qeltest::PdfaReport report = qeltest::PdfaPreflight(pdf);
  EXPECT_TRUE(report.Failure.empty()) << report.Failure;
  EXPECT_TRUE(report.Valid) << ::testing::PrintToString(report.Errors);
  EXPECT_NE(qelpages::PdfText(pdf).find("Unmapped " + U8(kUnmapped) + " end"), std::string::npos);
}

TEST(PdfScripts, FallbackIsMeasuredAsItIsDrawn)
{
  TPdfFallbackFace face;
  ASSERT_TRUE(HasFallback(u'\u0ba4', true, face));
  TPdfDocument doc(false, 0, false, nullptr, nullptr);
  doc.SetDeterministic(true);
  doc.AddPage();
  TPdfCanvas* c = doc.GetCanvas();
  const std::u16string& tamil = kMissingScripts[2].Word;
  // Bold Arial lacks Tamil: it is measured and shown in the fallback face,
  // in that face's own style.
  c->SetFont("Arial", 20, PdfStyle(pfsBold));
  const float width = c->UnicodeTextWidth(tamil);
  c->TextOutW(10, 700, tamil);
  TPdfFont* shown = c->GetPage()->GetFont();
  ASSERT_NE(shown, nullptr);
  EXPECT_TRUE(shown->GetUnicode());
  EXPECT_EQ(shown->GetName(), BaseFontOf(face));
  c->SetFont(face.Family, 20, face.Bold ? PdfStyle(pfsBold) : TPdfFontStyles(0));
  EXPECT_FLOAT_EQ(width, c->UnicodeTextWidth(tamil));
  EXPECT_NE(width, float(tamil.size() * 600 * 20 / 1000));
  EXPECT_EQ(qelpdftest::SaveToString(doc).find("/ActualText"), std::string::npos);
}

}  // namespace
