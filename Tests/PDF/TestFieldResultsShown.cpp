// A field shows its result, which may be empty, never its instruction: on
// the page (the PDF read by pdftotext, the PNG page against poppler's
// painting of that PDF), in the text file and the HTML save, and after our
// DOCX and RTF saves are read back. The fields are those a file holds
// without a result (pandoc's table of contents, a caption number never
// updated) beside ones holding their result.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "OracleSupport.h"
#include "PagesTestSupport.h"
#include "Platform/Streams.h"
#include "Platform/Strings.h"
#include "QEL/docx/DocxReaderTestSupport.h"
#include "QEL/document/QELImportText.h"
#include "QEL/formats/QELReadRTF.h"
#include "QEL/formats/QELWriteHTML.h"
#include "QEL/formats/QELWriteRTF.h"
#include "TestSupport.h"

namespace {

const qeltest::TextNormalization kFieldPdfText{.SpecialSpaces = true, .CollapseSpaces = true, .TrimLines = true,
                                               .DropEmptyLines = true};

struct TFieldCase {
  const char* Name;
  std::string Field;  // the field as the file writes it, in a paragraph of its own
  const char* Shown;  // what that paragraph shows
};

const char* const kTocInstr = "TOC \\o &quot;1-3&quot; \\h \\z \\u";

std::string FieldChar(const char* AKind)
{
  return std::string("<w:r><w:fldChar w:fldCharType=\"") + AKind + "\"/></w:r>";
}
std::string InstrRun(const std::string& AInstr)
{
  return "<w:r><w:instrText xml:space=\"preserve\">" + AInstr + "</w:instrText></w:r>";
}

const std::vector<TFieldCase>& DocxFieldCases()
{
  static const std::vector<TFieldCase> cases = {
      // pandoc --toc: one run holding begin, instruction, separator and end.
      {"a table of contents without a result",
       std::string("<w:r><w:fldChar w:fldCharType=\"begin\" w:dirty=\"true\"/><w:instrText xml:space=\"preserve\">") +
           kTocInstr + "</w:instrText><w:fldChar w:fldCharType=\"separate\"/><w:fldChar w:fldCharType=\"end\"/></w:r>",
       ""},
      {"a field without a separator", FieldChar("begin") + InstrRun(kTocInstr) + FieldChar("end"), ""},
      // Our DOCX save's form of a field without a result.
      {"a simple field with an empty run",
       std::string("<w:fldSimple w:instr=\"") + kTocInstr + "\"><w:r/></w:fldSimple>", ""},
      {"a simple field without runs", std::string("<w:fldSimple w:instr=\"") + kTocInstr + "\"/>", ""},
      {"a caption number never updated",
       docxtest::TextRun("Figure ") + FieldChar("begin") + InstrRun("SEQ Figure \\* ARABIC") + FieldChar("separate") +
           FieldChar("end"),
       "Figure"},
      {"a simple field holding its result",
       std::string("<w:fldSimple w:instr=\"") + kTocInstr + "\">" + docxtest::TextRun("Contents held") +
           "</w:fldSimple>",
       "Contents held"},
      {"a field holding its result in two runs",
       FieldChar("begin") + InstrRun(kTocInstr) + FieldChar("separate") + docxtest::TextRun("Entry one ") +
           docxtest::TextRun("Entry two") + FieldChar("end"),
       "Entry one Entry two"},
  };
  return cases;
}

// Each case between paragraphs that name it: "[n] before", the field,
// "[n] after".
std::string FieldsDocxBody()
{
  std::string body;
  const auto& cases = DocxFieldCases();
  for (size_t i = 0; i < cases.size(); ++i) {
    const std::string n = "[" + std::to_string(i + 1) + "]";
    body += docxtest::ParaXml(docxtest::TextRun(n + " before")) + docxtest::ParaXml(cases[i].Field) +
            docxtest::ParaXml(docxtest::TextRun(n + " after"));
  }
  return body;
}

std::string FieldsExpected()
{
  std::string text;
  const auto& cases = DocxFieldCases();
  for (size_t i = 0; i < cases.size(); ++i) {
    const std::string n = "[" + std::to_string(i + 1) + "]";
    text += n + " before\n" + cases[i].Shown + "\n" + n + " after\n";
  }
  return text;
}

// The bands of pixel rows holding ink (a pixel darker than mid-grey), a
// gap of a row or two (a descender apart) inside one band: the lines.
std::vector<std::pair<int32_t, int32_t>> FieldInkBands(const qelpages::TPagePixels& APage)
{
  std::vector<std::pair<int32_t, int32_t>> bands;
  for (int32_t y = 0; y < APage.Height; ++y) {
    bool ink = false;
    for (int32_t x = 0; x < APage.Width && !ink; ++x) ink = (APage.At(x, y) & 0xFF) < 128;
    if (!ink) continue;
    if (!bands.empty() && bands.back().second >= y - 3)
      bands.back().second = y;
    else
      bands.emplace_back(y, y);
  }
  return bands;
}

TEST(FieldResults, ShownOnEveryOutputNeverTheInstruction)
{
  ASSERT_TRUE(qeltest::RequireProgram("pdftotext", "poppler-utils"));
  ASSERT_TRUE(qeltest::RequireProgram("pdftoppm", "poppler-utils"));
  const std::string expected = qeltest::NormalizeText(FieldsExpected(), kFieldPdfText);
  const std::pair<qelpages::TOurSave, const char*> paths[] = {{qelpages::TOurSave::None, "read"},
                                                              {qelpages::TOurSave::Docx, "our DOCX save"},
                                                              {qelpages::TOurSave::Rtf, "our RTF save"}};
  const std::string pdf = qeltest::TempDir() + "/field-results.pdf";
  for (const auto& [path, pathName] : paths) {
    SCOPED_TRACE(pathName);
    TQELErrorManager errors;
    const auto doc =
        qelpages::ThroughOurSave(errors, docxtest::LoadDocx(errors, docxtest::MakeDocx(FieldsDocxBody())), path);
    // The page, as poppler reads it.
    qelpages::ExportPdf(*doc, pdf);
    const std::string shown = qeltest::NormalizeText(qelpages::PdfText(pdf), kFieldPdfText);
    EXPECT_EQ(shown, expected) << qeltest::LineDiff(expected, shown);
    // The text file and the HTML page.
    const std::string text = qeltest::NormalizeText(QELTextFileBytes(*doc).substr(3), kFieldPdfText);
    EXPECT_EQ(text, expected) << qeltest::LineDiff(expected, text);
    TMemoryStream html;
    TQELWriteHTML(doc.get()).SaveToStream(html);
    EXPECT_EQ(html.AsString().find("TOC"), std::string::npos);
    EXPECT_EQ(html.AsString().find("SEQ"), std::string::npos);
    // The PNG page holds its lines where poppler paints the PDF's (once:
    // a save read back is laid out the same way).
    if (path != qelpages::TOurSave::None) continue;
    const std::vector<qelpages::TPagePixels> png = qelpages::PaintPages(*doc, 50);
    ASSERT_EQ(png.size(), 1u);
    const auto ours = FieldInkBands(png[0]);
    const auto poppler = FieldInkBands(qelpages::PopplerPage(pdf, 1, 50));
    ASSERT_EQ(ours.size(), poppler.size());
    for (size_t i = 0; i < ours.size(); ++i) EXPECT_NEAR(ours[i].first, poppler[i].first, 2) << "line " << i;
  }
}

// An RTF field group without a result, and one with.
TEST(FieldResults, RtfFieldsWithoutAResultShowNothing)
{
  ASSERT_TRUE(qeltest::RequireProgram("pdftotext", "poppler-utils"));
  const std::string rtf =
      "{\\rtf1\\ansi{\\fonttbl{\\f0 Liberation Serif;}}\\f0\\fs24 "
      "One\\par {\\field{\\*\\fldinst  TOC \\\\o \"1-3\" \\\\h }{\\fldrslt }}\\par "
      "Two\\par Fig {\\field{\\*\\fldinst SEQ Figure}}\\par "
      "Three {\\field{\\*\\fldinst TOC \\\\o}{\\fldrslt Held}}\\par}";
  TQELErrorManager errors;
  TQELLogDocEditor doc(aldtMain, &errors, nullptr);
  TReadOnlyMemoryStream s(rtf.data(), int64_t(rtf.size()));
  TQELReadRTF(&doc).LoadFromStream(s, false);
  const std::string pdf = qelpages::ExportPdf(doc, qeltest::TempDir() + "/field-results-rtf.pdf");
  const std::string expected = "One\nTwo\nFig\nThree Held";
  EXPECT_EQ(qeltest::NormalizeText(qelpages::PdfText(pdf), kFieldPdfText), expected);
  EXPECT_EQ(qeltest::NormalizeText(QELTextFileBytes(doc).substr(3), kFieldPdfText), expected);
}

}  // namespace
