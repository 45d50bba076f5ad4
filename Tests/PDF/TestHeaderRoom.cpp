// Where the body begins below a header, and the room nested cells take,
// against LibreOffice's PDF of the same python-docx file (Tests/data/headers,
// see make_fixtures.py there). The fixture sets its lines with exact line
// spacing, so the words land where the layout rules put them, not where
// font metrics do; each word is compared by the bottom of its box.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <regex>
#include <string>

#include "OracleSupport.h"
#include "PagesTestSupport.h"
#include "TestSupport.h"

namespace {

// The bottom (yMax, points from the top) of the first box of every word on
// page 1 of APdf (pdftotext -bbox).
std::map<std::string, double> HdrWordBottoms(const std::string& APdf)
{
  const qeltest::ProgramResult r = qeltest::RunProgram({"pdftotext", "-bbox", "-f", "1", "-l", "1", APdf, "-"});
  EXPECT_TRUE(r.Succeeded()) << r.Describe();
  std::map<std::string, double> bottoms;
  static const std::regex re("<word [^>]*yMax=\"([0-9.]+)\">([^<]*)</word>");
  for (auto it = std::sregex_iterator(r.Out.begin(), r.Out.end(), re); it != std::sregex_iterator(); ++it)
    bottoms.emplace((*it)[2].str(), std::stod((*it)[1].str()));
  return bottoms;
}

// Our PDF and LibreOffice's of the fixture AName.
struct THdrPdfs {
  std::string Ours, Theirs;
};

THdrPdfs HdrConvert(const std::string& AName)
{
  THdrPdfs pdfs;
  const std::string path = qeltest::DataPath("headers/" + AName);
  const std::unique_ptr<qelpages::TLoadedDoc> loaded = qelpages::LoadDocx(path);
  pdfs.Ours = qelpages::ExportPdf(*loaded->Doc, qeltest::TempDir() + "/headers-" + AName + ".pdf");
  const std::vector<qeltest::ConvertedFile> lo = qeltest::LibreOfficeConvert({path}, "pdf");
  EXPECT_TRUE(lo.size() == 1 && lo[0].Ok()) << (lo.empty() ? "no answer" : lo[0].Error);
  if (lo.size() == 1 && lo[0].Ok()) pdfs.Theirs = lo[0].Output;
  return pdfs;
}

}  // namespace

// The header is a table only: a nested table with the empty paragraph that
// closes its cell, and a cell of a style that has no w:styleId (1 pt text).
// The body begins right below the header's content; below it, a nested table
// in a body cell, paragraphs of that style and a row whose stated height
// holds its cell margins take the room they take in LibreOffice.
TEST(HeaderRoom, BodyAndNestedCellsTakeTheRoomOfTheirContent)
{
  ASSERT_TRUE(qeltest::RequireProgram("pdftotext", "poppler-utils"));
  const THdrPdfs pdfs = HdrConvert("nested-header.docx");
  ASSERT_FALSE(pdfs.Theirs.empty());
  const std::map<std::string, double> ours = HdrWordBottoms(pdfs.Ours);
  const std::map<std::string, double> theirs = HdrWordBottoms(pdfs.Theirs);
  static const char* const kWords[] = {"BODYTOP", "INNER", "AFTERTABLE", "AFTERSPACERS", "ROWTEXT", "AFTERROW"};
  // (What each word's place shows, from the word before it on.)
  static const char* const kWhat[] = {
      "the header's height (a cell closed after a nested table, a style known by name)",
      "a body table with a nested table",
      "the empty paragraph closing a cell after its nested table",
      "paragraphs of a style without w:styleId",
      "a row of a stated height: its cell's top margin",
      "a row of a stated height that holds its cell margins"};
  for (size_t i = 0; i < std::size(kWords); ++i) {
    SCOPED_TRACE(std::string(kWords[i]) + ": " + kWhat[i]);
    ASSERT_TRUE(ours.count(kWords[i]) && theirs.count(kWords[i]));
    EXPECT_NEAR(ours.at(kWords[i]), theirs.at(kWords[i]), 2.5);
  }
}
