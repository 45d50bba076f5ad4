// Our HTML as LibreOffice reads it: the text of every round-trip case
// (scripts, blanks, tabs, empty paragraphs, line breaks, pages of every
// encoding case) comes out of LibreOffice's reading of our page as it
// went in.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "HtmlRoundTripCases.h"
#include "OracleSupport.h"
#include "Platform/Strings.h"
#include "TestSupport.h"

namespace {

// The paragraphs as LibreOffice's text export writes them: one line each,
// a line break inside a paragraph as a line end too. LibreOffice drops the
// line breaks a paragraph ends with (every "<br>" before "</p>", where a
// browser shows all but the last), so they are not looked for.
std::string HrtoLines(const qeltest::HrtParas& AParas)
{
  std::u16string out;
  for (std::u16string p : AParas) {
    while (!p.empty() && p.back() == u'\n') p.pop_back();
    out += p + u"\n";
  }
  return U8(out);
}

TEST(HtmlRoundTripOracle, LibreOfficeReadsOurPagesAsTheyWereWritten)
{
  ASSERT_TRUE(qeltest::RequireProgram("soffice", "libreoffice-writer"));
  std::vector<std::string> names, pages, expected;
  const std::string dir = qeltest::TempDir();
  auto add = [&](const std::string& AName, const qeltest::HrtParas& AParas) {
    TQELErrorManager errors;
    TQELLogDocEditor doc(aldtMain, &errors, nullptr);
    qeltest::HrtBuild(doc, AParas);
    const std::string page = dir + "/case" + std::to_string(pages.size()) + ".html";
    qeltest::WriteFile(page, qeltest::HrtWrite(doc));
    names.push_back(AName);
    pages.push_back(page);
    expected.push_back(HrtoLines(AParas));
  };
  for (const qeltest::HrtCase& c : qeltest::HrtTextCases()) add(c.Name, c.Paras);
  for (const qeltest::HrtPage& p : qeltest::HrtEncodingPages()) add(p.Name, p.Text);
  const auto texts = qeltest::LibreOfficeConvert(pages, "txt:Text (encoded):UTF8");
  ASSERT_EQ(texts.size(), pages.size());
  for (size_t i = 0; i < texts.size(); ++i) {
    SCOPED_TRACE(names[i]);
    ASSERT_TRUE(texts[i].Ok()) << texts[i].Error;
    // Runs of blanks reach LibreOffice as no-break spaces (the only blanks
    // every reader keeps), so spaces of any kind compare as one kind; each
    // blank and tab is still counted.
    EXPECT_TRUE(qeltest::TextsMatch(expected[i], qeltest::ReadFile(texts[i].Output),
                                    {.DropBom = true, .SpecialSpaces = true}))
        << pages[i];
  }
}

}  // namespace
