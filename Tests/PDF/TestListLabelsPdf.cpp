// List labels as a reader of our PDF sees them (poppler's pdftotext):
// the text of level texts that name bullet levels, levels that restart only
// after the top level, legal numbering and levels counting from 0, as Word
// shows them; and where labels and the text after them stand (a positive
// first-line indent, a tab stop of the level, a label wider than the
// hanging indent, right-aligned labels), judged against LibreOffice's PDF
// of the same document. The fixtures are python-docx's
// (Tests/data/pages/make_fixtures.py).
#include <gtest/gtest.h>

#include <cmath>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "OracleSupport.h"
#include "PagesTestSupport.h"
#include "TestSupport.h"

namespace {

// Our PDF of fixture AName.
std::string LplOurPdf(const std::string& AName)
{
  auto loaded = qelpages::LoadDocx(qelpages::Fixture(AName + ".docx"));
  return qelpages::ExportPdf(*loaded->Doc, qeltest::TempDir() + "/" + AName + "-ours.pdf");
}

// The lines of pdftotext -layout, blanks between words made one space.
std::vector<std::string> LplLines(const std::string& APdf)
{
  const qeltest::ProgramResult r = qeltest::RunProgram({"pdftotext", "-layout", "-enc", "UTF-8", APdf, "-"});
  EXPECT_TRUE(r.Succeeded()) << r.Describe();
  std::vector<std::string> lines;
  std::istringstream in(r.Out);
  for (std::string line; std::getline(in, line);) {
    std::istringstream words(line);
    std::string packed;
    for (std::string w; words >> w;) packed += (packed.empty() ? "" : " ") + w;
    if (!packed.empty()) lines.push_back(packed);
  }
  return lines;
}

struct TLplWord {
  std::string Text;
  double X = 0;
};

// The words of APdf in poppler's order with their left edges.
std::vector<TLplWord> LplWords(const std::string& APdf)
{
  const qeltest::ProgramResult r = qeltest::RunProgram({"pdftotext", "-bbox", APdf, "-"});
  EXPECT_TRUE(r.Succeeded()) << r.Describe();
  std::vector<TLplWord> words;
  static const std::regex re("<word xMin=\"([0-9.]+)\" yMin=\"[0-9.]+\" xMax=\"[0-9.]+\" yMax=\"[0-9.]+\">([^<]*)</word>");
  for (auto it = std::sregex_iterator(r.Out.begin(), r.Out.end(), re); it != std::sregex_iterator(); ++it)
    words.push_back({(*it)[2].str(), std::stod((*it)[1].str())});
  return words;
}

TEST(ListLabelsPdf, LabelsAreWords)
{
  ASSERT_TRUE(qeltest::RequireProgram("pdftotext", "poppler-utils"));
  ASSERT_FALSE(qelpages::FixtureDir().empty());
  // Each item's text begins with the label Word shows for it.
  const std::vector<std::string> items = {
      // Bullet levels named by a level text give nothing.
      "1", "o bullet", "1..1", "1..2",
      // Level 2 restarts after items of level 0, not of level 1.
      "1", "1.a", "1.a.I", "1.a.II", "1.b", "1.b.III", "2", "2.a.I",
      // Legal numbering: every level in decimals.
      "I", "I.a", "I.b", "1.2.1", "1.2.2",
      // Levels without a start count from 0.
      "00", "01", "0th", "1st"};
  std::vector<std::string> expected;
  for (const std::string& t : items) expected.push_back(t.substr(0, t.find(' ')) + " " + t);
  std::vector<std::string> lines;
  for (const std::string& line : LplLines(LplOurPdf("list-labels")))
    if (line.back() != ':') lines.push_back(line);
  EXPECT_EQ(lines, expected);
}

TEST(ListLabelsPdf, PlacementIsLibreOffices)
{
  ASSERT_TRUE(qeltest::RequireProgram("soffice", "libreoffice-writer"));
  ASSERT_TRUE(qeltest::RequireProgram("pdftotext", "poppler-utils"));
  ASSERT_FALSE(qelpages::FixtureDir().empty());
  const std::string docx = qelpages::Fixture("list-placement.docx");
  const std::vector<qeltest::ConvertedFile> lo = qeltest::LibreOfficeConvert({docx}, "pdf");
  ASSERT_EQ(lo.size(), 1u);
  ASSERT_TRUE(lo[0].Ok()) << lo[0].Error;
  const std::vector<TLplWord> theirs = LplWords(lo[0].Output);
  const std::vector<TLplWord> ours = LplWords(LplOurPdf("list-placement"));
  // Labels and words in the same order, each at LibreOffice's place.
  ASSERT_EQ(ours.size(), theirs.size());
  ASSERT_EQ(ours.size(), 26u) << "four lists of two items, each a label and two words (\"Article n:\" two)";
  for (size_t i = 0; i < ours.size(); ++i) {
    SCOPED_TRACE("word " + std::to_string(i) + " \"" + theirs[i].Text + "\"");
    EXPECT_EQ(ours[i].Text, theirs[i].Text);
    EXPECT_NEAR(ours[i].X, theirs[i].X, 1.0);
  }
}

}  // namespace
