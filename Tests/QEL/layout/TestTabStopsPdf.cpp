// Tab stops as a budget document's contents page has them, printed to PDF
// and judged by LibreOffice's PDF of the same file
// (Tests/data/docx/pages/numbered-tabs.py): numbered entries with the tab
// set "clear 720, num 900, left with dot leader 8820, right 9720" hold
// "<entry><tab>N/A" on one line, dots between, also when the list level
// gives the indent; a right stop beyond the right margin aligns the text at
// the stop; a paragraph's clear stop takes its style's stop away, and its
// own stops add to its style's.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "OracleSupport.h"
#include "PDF/QELWritePDF.h"
#include "Platform/Strings.h"
#include "QEL/docx/QELReadDOCX.h"
#include "QEL/document/QELLogDocEditor.h"
#include "QEL/foundation/QELErrors.h"
#include "TestSupport.h"

namespace {

// The line of APdf's layout text that holds AKey, blanks and leader dots
// each made one ("3. Budget Narrative...N/A"); empty when none does.
std::string TsLine(const std::string& APdf, const std::string& AKey)
{
  const qeltest::ProgramResult r = qeltest::RunProgram({"pdftotext", "-layout", APdf, "-"});
  EXPECT_TRUE(r.Succeeded()) << r.Describe();
  size_t at = r.Out.find(AKey);
  if (at == std::string::npos) return {};
  const size_t begin = r.Out.rfind('\n', at) == std::string::npos ? 0 : r.Out.rfind('\n', at) + 1;
  const std::string line = r.Out.substr(begin, r.Out.find('\n', at) - begin);
  std::string s = std::regex_replace(line, std::regex(R"(\s*\.{3,}\s*)"), "...");
  s = std::regex_replace(s, std::regex(R"(\s+)"), " ");
  return std::regex_replace(s, std::regex(R"(^ | $)"), "");
}

struct TsWord {
  double X1, Y1, X2;
  std::string Text;
};

// The words of APdf whose text ends in ASuffix, top to bottom.
std::vector<TsWord> TsWords(const std::string& APdf, const std::string& ASuffix)
{
  const qeltest::ProgramResult r = qeltest::RunProgram({"pdftotext", "-bbox", APdf, "-"});
  EXPECT_TRUE(r.Succeeded()) << r.Describe();
  std::vector<TsWord> words;
  const std::regex word(R"re(<word xMin="([0-9.]+)" yMin="([0-9.]+)" xMax="([0-9.]+)" yMax="[0-9.]+">([^<]*)</word>)re");
  for (std::sregex_iterator it(r.Out.begin(), r.Out.end(), word), end; it != end; ++it) {
    const std::string text = (*it)[4];
    if (text.size() >= ASuffix.size() && text.compare(text.size() - ASuffix.size(), ASuffix.size(), ASuffix) == 0)
      words.push_back({std::stod((*it)[1]), std::stod((*it)[2]), std::stod((*it)[3]), text});
  }
  std::stable_sort(words.begin(), words.end(), [](const TsWord& A, const TsWord& B) { return A.Y1 < B.Y1; });
  return words;
}

TEST(TabStopsPdf, NumberedEntriesKeepTheirLeaderAndValueOnOneLineAsLibreOffice)
{
  ASSERT_TRUE(qeltest::RequireProgram("soffice", "libreoffice-writer"));
  ASSERT_TRUE(qeltest::RequireProgram("pdftotext", "poppler-utils"));
  const std::string fixture = qeltest::DataPath("docx/pages/numbered-tabs.docx");
  const std::vector<qeltest::ConvertedFile> lo = qeltest::LibreOfficeConvert({fixture}, "pdf");
  ASSERT_EQ(lo.size(), 1u);
  ASSERT_TRUE(lo[0].Ok()) << lo[0].Error;
  TQELErrorManager errors;
  auto doc = std::make_unique<TQELLogDocEditor>(aldtMain, &errors, nullptr);
  TQELReadDOCX(doc.get()).LoadFromFile(U16(fixture));
  const std::string ours = qeltest::TempDir() + "/numbered-tabs-ours.pdf";
  TQELWritePDF writer;
  writer.SetDocument(doc.get());
  writer.SaveToFile(U16(ours));

  // What LibreOffice prints, to be sure of the fixture.
  EXPECT_EQ(TsLine(lo[0].Output, "Organizational"), "1. Organizational Chart...N/A");
  EXPECT_EQ(TsLine(lo[0].Output, "Budget Narrative"), "3. Budget Narrative...N/A");
  // Each entry on one line with its leader, as LibreOffice prints it.
  for (const char* key : {"Organizational", "Staffing Plan", "Budget Narrative", "Beyond the margin", "Style stop",
                          "Cleared style stop", "Only cleared", "Style and own"}) {
    SCOPED_TRACE(key);
    EXPECT_EQ(TsLine(ours, key), TsLine(lo[0].Output, key));
  }
  // And at LibreOffice's places (points): the values after the leaders end
  // at the same x, the text after the other stops starts at the same x
  // (the right stop beyond the margin, the style's stop, the stops left
  // when a clear took the style's away, a stop added to the style's).
  for (const char* suffix : {"N/A", "12"}) {
    SCOPED_TRACE(suffix);
    const std::vector<TsWord> theirs = TsWords(lo[0].Output, suffix), mine = TsWords(ours, suffix);
    ASSERT_EQ(mine.size(), theirs.size());
    for (size_t i = 0; i < mine.size(); ++i) EXPECT_NEAR(mine[i].X2, theirs[i].X2, 2.0) << mine[i].Text;
  }
  for (const char* word : {"at", "default", "Right"}) {
    SCOPED_TRACE(word);
    std::vector<TsWord> theirs = TsWords(lo[0].Output, word), mine = TsWords(ours, word);
    auto whole = [&](const TsWord& W) { return W.Text != word; };
    std::erase_if(theirs, whole);
    std::erase_if(mine, whole);
    ASSERT_EQ(mine.size(), theirs.size());
    ASSERT_FALSE(mine.empty());
    for (size_t i = 0; i < mine.size(); ++i) EXPECT_NEAR(mine[i].X1, theirs[i].X1, 2.0) << i;
  }
}

}  // namespace
