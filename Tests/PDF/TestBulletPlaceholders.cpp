// A bullet level whose level text holds a number place ("%1" and a bullet,
// as RTF and DOCX files carry it) shows the bullet only, placed by the
// level's alignment, never over the item's text: judged on the words and
// boxes poppler reads from our PDF.
#include <gtest/gtest.h>

#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "OracleSupport.h"
#include "PagesTestSupport.h"
#include "Platform/Streams.h"
#include "QEL/docx/DocxReaderTestSupport.h"
#include "QEL/formats/QELReadRTF.h"
#include "TestSupport.h"

namespace {

struct TBulletWord {
  double X1 = 0, Y1 = 0, X2 = 0, Y2 = 0;
  std::string Text;
};

std::vector<TBulletWord> BulletWords(const std::string& APdf)
{
  const qeltest::ProgramResult r = qeltest::RunProgram({"pdftotext", "-bbox", APdf, "-"});
  EXPECT_TRUE(r.Succeeded()) << r.Describe();
  std::vector<TBulletWord> words;
  static const std::regex re(
      "<word xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\" xMax=\"([0-9.]+)\" yMax=\"([0-9.]+)\">([^<]*)</word>");
  for (auto it = std::sregex_iterator(r.Out.begin(), r.Out.end(), re); it != std::sregex_iterator(); ++it)
    words.push_back({std::stod((*it)[1].str()), std::stod((*it)[2].str()), std::stod((*it)[3].str()),
                     std::stod((*it)[4].str()), (*it)[5].str()});
  return words;
}

// A DOCX whose one item is of a bullet level with level text AText
// (XML-escaped), aligned AJc, its text at an indent of AIndent twips.
std::string BulletDocx(const std::string& AText, const std::string& AJc, int AIndent)
{
  const std::string numbering =
      "<w:abstractNum w:abstractNumId=\"0\"><w:lvl w:ilvl=\"0\"><w:start w:val=\"1\"/><w:numFmt w:val=\"bullet\"/>"
      "<w:lvlText w:val=\"" + AText + "\"/><w:lvlJc w:val=\"" + AJc + "\"/><w:pPr><w:ind w:left=\"" +
      std::to_string(AIndent) + "\" w:hanging=\"" + std::to_string(AIndent) +
      "\"/></w:pPr></w:lvl></w:abstractNum><w:num w:numId=\"1\"><w:abstractNumId w:val=\"0\"/></w:num>";
  return docxtest::MakeDocx(
      "<w:p><w:pPr><w:numPr><w:ilvl w:val=\"0\"/><w:numId w:val=\"1\"/></w:numPr></w:pPr>" +
          docxtest::TextRun("Make a withdrawal") + "</w:p>",
      {{"word/numbering.xml", docxtest::WordPart("numbering", numbering), "numbering", ""}});
}

// An RTF list of one level in the form tika's test file has it: a bullet
// (\levelnfc23) whose text is the number of level 1 and a middle dot of
// the Symbol font, right-aligned, no indent.
std::string BulletRtf(const std::string& AJc, int AIndent)
{
  return "{\\rtf1\\ansi{\\fonttbl{\\f0 Times New Roman;}{\\f3\\fcharset2 Symbol;}}"
         "{\\*\\listtable{\\list\\listtemplateid1{\\listlevel\\levelnfc23\\leveljc" + AJc +
         "\\levelfollow0\\levelstartat1{\\leveltext\\'02\\'00\\'b7;}{\\levelnumbers\\'01;}\\f3\\fi-" +
         std::to_string(AIndent) + "\\li" + std::to_string(AIndent) + "}\\listid7}}"
         "{\\*\\listoverridetable{\\listoverride\\listid7\\listoverridecount0\\ls1}}"
         "\\pard\\ls1\\fi-" + std::to_string(AIndent) + "\\li" + std::to_string(AIndent) +
         " Make a withdrawal\\par}";
}

std::unique_ptr<TQELLogDocEditor> BulletLoadRtf(TQELErrorManager& AErrors, const std::string& ARtf)
{
  auto doc = std::make_unique<TQELLogDocEditor>(aldtMain, &AErrors, nullptr);
  TReadOnlyMemoryStream s(ARtf.data(), int64_t(ARtf.size()));
  TQELReadRTF reader(doc.get());
  reader.LoadFromStream(s, false);
  return doc;
}

}  // namespace

TEST(BulletPlaceholders, ABulletShowsNoNumberAndStandsBesideItsText)
{
  ASSERT_TRUE(qeltest::RequireProgram("pdftotext", "poppler-utils"));
  struct TCase {
    const char* Name;
    bool Rtf;
    std::string Text, Jc;
    int Indent;
  };
  const TCase cases[] = {
      {"DOCX \"%1\" and a middle dot, right-aligned, no indent", false, "%1\xC2\xB7", "right", 0},
      {"DOCX the same, left-aligned, a hanging indent", false, "%1\xC2\xB7", "left", 360},
      {"DOCX the same, centred, no indent", false, "%1\xC2\xB7", "center", 0},
      {"DOCX a bullet between two number places", false, "%1\xE2\x80\xA2%2", "left", 360},
      {"DOCX only a number place", false, "%1", "left", 360},
      {"RTF a number and a Symbol dot, right-aligned, no indent", true, "", "2", 0},
      {"RTF the same, left-aligned, a hanging indent", true, "", "0", 360},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TQELErrorManager errors;
    const std::unique_ptr<TQELLogDocEditor> doc =
        c.Rtf ? BulletLoadRtf(errors, BulletRtf(c.Jc, c.Indent))
              : docxtest::LoadDocx(errors, BulletDocx(c.Text, c.Jc, c.Indent));
    const std::vector<TBulletWord> words =
        BulletWords(qelpages::ExportPdf(*doc, qeltest::TempDir() + "/bullet-placeholder.pdf"));
    const TBulletWord* make = nullptr;
    const TBulletWord* bullet = nullptr;
    for (const TBulletWord& w : words) {
      EXPECT_EQ(w.Text.find('%'), std::string::npos) << "a number place shown: " << w.Text;
      if (w.Text == "Make" && !make) make = &w;
      if ((w.Text == "\xE2\x80\xA2" || w.Text == "\xC2\xB7") && !bullet) bullet = &w;
    }
    std::string all;
    for (const TBulletWord& w : words) all += " [" + w.Text + "]";
    ASSERT_TRUE(make) << "the item's text is missing:" << all;
    ASSERT_TRUE(bullet) << "no bullet drawn:" << all;
    EXPECT_LE(bullet->X2, make->X1 + 0.5) << "the bullet is drawn over the item's text";
  }
}
