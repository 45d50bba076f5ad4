// List numbers as a reader of the page sees them: numbering carried by a
// paragraph style, items continuing across plain paragraphs, sublevels
// restarting under each item, lists restarting at 1 and starting at a set
// value (a list instance with a start override on an abstract list that
// another instance continues). pdftotext reads our PDF and LibreOffice's
// of the same files; the labels must agree.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DocxReaderTestSupport.h"
#include "OracleSupport.h"
#include "PDF/QELWritePDF.h"
#include "Platform/Strings.h"
#include "QEL/document/QELLogPara.h"
#include "QEL/foundation/QELNumbering.h"
#include "QEL/foundation/QELPAP.h"
#include "TestSupport.h"

namespace {

// The lines of APdf's text that hold AWord, each without its blanks (so
// that the room between a label and its text does not count).
std::vector<std::string> LblLines(const std::string& APdf, const std::vector<std::string>& AWords)
{
  const qeltest::ProgramResult r = qeltest::RunProgram({"pdftotext", "-layout", APdf, "-"});
  EXPECT_TRUE(r.Succeeded()) << r.Describe();
  std::vector<std::string> lines;
  size_t from = 0;
  while (from < r.Out.size()) {
    size_t end = r.Out.find('\n', from);
    if (end == std::string::npos) end = r.Out.size();
    const std::string line = r.Out.substr(from, end - from);
    from = end + 1;
    bool wanted = false;
    for (const std::string& w : AWords) wanted |= line.find(w) != std::string::npos;
    if (!wanted) continue;
    std::string packed;
    for (const char c : line)
      if (c != ' ' && c != '\t' && c != '\f') packed += c;
    lines.push_back(packed);
  }
  return lines;
}

std::string LblItem(const std::string& AText, int ANumId, int ALevel = 0)
{
  return "<w:p><w:pPr><w:numPr><w:ilvl w:val=\"" + std::to_string(ALevel) + "\"/><w:numId w:val=\"" +
         std::to_string(ANumId) + "\"/></w:numPr></w:pPr><w:r><w:t>" + AText + "</w:t></w:r></w:p>";
}

// Start values of 0 (given, overridden and left out, which Word counts
// from 0), ordinal numbers, and a list that links to a numbering style.
std::string LblStartsAndLinks()
{
  auto level = [](const std::string& AFormat, const std::string& AText, const std::string& AStart) {
    return "<w:lvl w:ilvl=\"0\">" + AStart + "<w:numFmt w:val=\"" + AFormat + "\"/><w:lvlText w:val=\"" + AText +
           "\"/><w:pPr><w:ind w:left=\"720\" w:hanging=\"720\"/></w:pPr></w:lvl>";
  };
  const std::string numbering = docxtest::WordPart(
      "numbering",
      "<w:abstractNum w:abstractNumId=\"1\">" + level("decimal", "%1.", "<w:start w:val=\"0\"/>") +
          "</w:abstractNum>"
          "<w:abstractNum w:abstractNumId=\"2\">" + level("decimal", "%1)", "") + "</w:abstractNum>"
          "<w:abstractNum w:abstractNumId=\"3\">" + level("ordinal", "%1", "<w:start w:val=\"1\"/>") +
          "</w:abstractNum>"
          "<w:abstractNum w:abstractNumId=\"4\"><w:numStyleLink w:val=\"Lettered\"/></w:abstractNum>"
          "<w:abstractNum w:abstractNumId=\"5\"><w:styleLink w:val=\"Lettered\"/>" +
          level("upperLetter", "%1.", "<w:start w:val=\"1\"/>") + "</w:abstractNum>"
          "<w:abstractNum w:abstractNumId=\"6\">" + level("decimal", "%1:", "<w:start w:val=\"5\"/>") +
          "</w:abstractNum>"
          "<w:num w:numId=\"1\"><w:abstractNumId w:val=\"1\"/></w:num>"
          "<w:num w:numId=\"2\"><w:abstractNumId w:val=\"2\"/></w:num>"
          "<w:num w:numId=\"3\"><w:abstractNumId w:val=\"3\"/></w:num>"
          "<w:num w:numId=\"4\"><w:abstractNumId w:val=\"4\"/></w:num>"
          "<w:num w:numId=\"5\"><w:abstractNumId w:val=\"5\"/></w:num>"
          "<w:num w:numId=\"6\"><w:abstractNumId w:val=\"6\"/>"
          "<w:lvlOverride w:ilvl=\"0\"><w:startOverride w:val=\"0\"/></w:lvlOverride></w:num>");
  const std::string styles = docxtest::WordPart(
      "styles",
      "<w:style w:type=\"numbering\" w:styleId=\"Lettered\"><w:name w:val=\"Lettered\"/>"
      "<w:pPr><w:numPr><w:numId w:val=\"5\"/></w:numPr></w:pPr></w:style>");
  std::string body;
  for (const char* t : {"Givenzero", "Givenone"}) body += LblItem(t, 1);
  for (const char* t : {"Unsetzero", "Unsetone"}) body += LblItem(t, 2);
  for (const char* t : {"Ordinalone", "Ordinaltwo", "Ordinalthree", "Ordinalfour"}) body += LblItem(t, 3);
  for (const char* t : {"Linkedone", "Linkedtwo"}) body += LblItem(t, 4);
  for (const char* t : {"Overzero", "Overone"}) body += LblItem(t, 6);
  return docxtest::MakeDocx(body, {{"word/numbering.xml", numbering, "numbering", ""},
                                   {"word/styles.xml", styles, "styles", ""}});
}

TEST(DocxReaderListLabels, LabelsAreLibreOffices)
{
  ASSERT_TRUE(qeltest::RequireProgram("soffice", "libreoffice-writer"));
  ASSERT_TRUE(qeltest::RequireProgram("pdftotext", "poppler-utils"));
  const std::string dir = qeltest::TempDir();
  struct Fixture {
    std::string Name;
    std::vector<std::string> Words;  // the lines compared hold one of these
    std::vector<std::string> Some;   // lines LibreOffice gives, to be sure of the fixture
    std::string Package;             // made here; empty: the data file of that name
  };
  const std::vector<Fixture> fixtures = {
      {"style-lists", {"Style item"}, {"1.Styleitemalpha", "3.Styleitemgamma"}, ""},
      {"list-restarts",
       {"Item", "item", "Restart"},
       {"3.Itemthree", "4.Itemfour", "a)Subitemagain", "1.Restartone", "11.Itemeleven"},
       ""},
      {"starts-and-links",
       {"zero", "one", "two", "three", "four"},
       {"0.Givenzero", "0)Unsetzero", "1)Unsetone", "1stOrdinalone", "2ndOrdinaltwo", "3rdOrdinalthree",
        "4thOrdinalfour", "A.Linkedone", "B.Linkedtwo", "0:Overzero"},
       LblStartsAndLinks()},
  };
  std::vector<std::string> files;
  for (const Fixture& f : fixtures) {
    files.push_back(dir + "/" + f.Name + ".docx");
    qeltest::WriteFile(files.back(), !f.Package.empty() ? f.Package
                                                        : qeltest::ReadFile(qeltest::DataPath("docx/pages/" + f.Name + ".docx")));
  }
  const std::vector<qeltest::ConvertedFile> lo = qeltest::LibreOfficeConvert(files, "pdf");
  ASSERT_EQ(lo.size(), files.size());
  for (size_t i = 0; i < fixtures.size(); ++i) {
    SCOPED_TRACE(fixtures[i].Name);
    ASSERT_TRUE(lo[i].Ok()) << lo[i].Error;
    const std::vector<std::string> expected = LblLines(lo[i].Output, fixtures[i].Words);
    for (const std::string& line : fixtures[i].Some)
      EXPECT_NE(std::find(expected.begin(), expected.end(), line), expected.end()) << line;
    TQELErrorManager errors;
    auto doc = std::make_unique<TQELLogDocEditor>(aldtMain, &errors, nullptr);
    TQELReadDOCX(doc.get()).LoadFromFile(U16(files[i]));
    const std::string ours = dir + "/" + fixtures[i].Name + "-ours.pdf";
    TQELWritePDF writer;
    writer.SetDocument(doc.get());
    writer.SaveToFile(U16(ours));
    EXPECT_EQ(LblLines(ours, fixtures[i].Words), expected);
  }
}

class DocxReaderStyleLists : public docxtest::DocxReaderFixture {
 protected:
  TQELNumbering* Level(int32_t APara)
  {
    return Para(APara)->GetPAPX() ? dynamic_cast<TQELNumbering*>(Para(APara)->GetPAPX()->GetNumbering()) : nullptr;
  }
};

// A style's list reaches its paragraphs, at the level that names the style
// or the paragraph's own level; a paragraph's own list (w:numId 0: none)
// wins.
TEST_F(DocxReaderStyleLists, ParagraphsTakeTheListOfTheirStyle)
{
  const std::string numbering = docxtest::WordPart(
      "numbering",
      "<w:abstractNum w:abstractNumId=\"0\">"
      "<w:lvl w:ilvl=\"0\"><w:start w:val=\"1\"/><w:numFmt w:val=\"decimal\"/><w:lvlText w:val=\"%1.\"/></w:lvl>"
      "<w:lvl w:ilvl=\"1\"><w:start w:val=\"1\"/><w:numFmt w:val=\"decimal\"/><w:pStyle w:val=\"Head2\"/>"
      "<w:lvlText w:val=\"%1.%2.\"/></w:lvl></w:abstractNum>"
      "<w:num w:numId=\"3\"><w:abstractNumId w:val=\"0\"/></w:num>");
  const std::string styles = docxtest::WordPart(
      "styles",
      "<w:style w:type=\"paragraph\" w:styleId=\"Head1\"><w:name w:val=\"H1\"/><w:pPr><w:numPr><w:numId "
      "w:val=\"3\"/></w:numPr></w:pPr></w:style>"
      "<w:style w:type=\"paragraph\" w:styleId=\"Head2\"><w:name w:val=\"H2\"/><w:pPr><w:numPr><w:numId "
      "w:val=\"3\"/></w:numPr></w:pPr></w:style>"
      "<w:style w:type=\"paragraph\" w:styleId=\"Under\"><w:name w:val=\"U\"/><w:basedOn w:val=\"Head1\"/></w:style>");
  auto p = [](const std::string& APPr) { return "<w:p><w:pPr>" + APPr + "</w:pPr><w:r><w:t>x</w:t></w:r></w:p>"; };
  LoadBody(p("<w:pStyle w:val=\"Head1\"/>") + p("<w:pStyle w:val=\"Head2\"/>") + p("<w:pStyle w:val=\"Under\"/>") +
               p("<w:pStyle w:val=\"Head1\"/><w:numPr><w:ilvl w:val=\"1\"/></w:numPr>") +
               p("<w:pStyle w:val=\"Head1\"/><w:numPr><w:numId w:val=\"0\"/></w:numPr>") + p(""),
           {{"word/numbering.xml", numbering, "numbering", ""}, {"word/styles.xml", styles, "styles", ""}});
  const struct {
    int32_t Para;
    int32_t Level;  // -1: not in a list
  } cases[] = {{0, 0}, {1, 1}, {2, 0}, {3, 1}, {4, -1}, {5, -1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Para);
    TQELNumbering* l = Level(c.Para);
    if (c.Level < 0) {
      EXPECT_EQ(l, nullptr);
      continue;
    }
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(l->FLevel, c.Level);
    EXPECT_EQ(l->FNumList->FId, 0);
  }
}

}  // namespace
