// Files made by other programs, loaded by the engine and saved again as
// DOCX, RTF and HTML, read back by LibreOffice to the same text as the
// original; the PDF export passes qpdf's structure check.
#include "QEL/editor/QELEditor.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "EditorTestSupport.h"
#include "OracleSupport.h"
#include "Platform/Strings.h"
#include "TestSupport.h"

namespace {

// Every occurrence of AWhat removed from AText.
std::string ResaveErase(std::string AText, const std::string& AWhat)
{
  for (size_t at = AText.find(AWhat); at != std::string::npos; at = AText.find(AWhat, at)) AText.erase(at, AWhat.size());
  return AText;
}

// LibreOffice's text without white space and byte-order mark: the
// formats write spaces, tabs and breaks differently (an empty HTML cell
// holds a no-break space), characters alike.
std::string ResaveLetters(const std::string& AText)
{
  std::string out;
  for (char ch : AText)
    if (ch != ' ' && ch != '\t' && ch != '\r' && ch != '\n' && ch != '\v' && ch != '\f') out += ch;
  return ResaveErase(ResaveErase(out, "\xEF\xBB\xBF"), "\xC2\xA0");
}

using Resave = qeltest::EditorEngineFixture;

TEST_F(Resave, OtherProgramsFilesKeepTheirTextInEveryFormat)
{
  ASSERT_TRUE(qeltest::RequireProgram("soffice", "libreoffice-writer"));
  ASSERT_TRUE(qeltest::RequireProgram("qpdf", "qpdf"));
  struct Case {
    const char* File;
    // List marks LibreOffice shows in the original that the resave lacks.
    std::vector<std::string> LostMarks;
    // Text the resave holds that LibreOffice does not show for the original.
    std::vector<std::string> ExtraText;
  };
  const std::vector<Case> cases = {
      {"corpus/rtf/striprtf-calcium_score.rtf", {}, {}},
      // The ODT reader keeps the list items but not their bullets.
      {"odt/mixed.odt", {"\xE2\x80\xA2", "\xE2\x97\xA6"}, {}},
      {"corpus/docx/mammoth-utf8-bom.docx", {}, {}},
      // The Word 97-2003 reader appends the comments' text to the body.
      {"corpus/doc/tika-testWORD_features.doc", {}, {"Thisisanothercomment", "Thisisacomment"}},
  };
  std::vector<std::string> originals;
  for (const Case& c : cases) originals.push_back(qeltest::DataPath(c.File));
  const std::string dir = qeltest::TempDir();
  std::vector<std::string> resaved;  // per original: .docx, .rtf, .html
  for (size_t i = 0; i < originals.size(); ++i) {
    SCOPED_TRACE(originals[i]);
    Ed->LoadFromFile(U16(originals[i]));
    const std::string base = dir + "/resave-" + std::to_string(i);
    for (const char* ext : {".docx", ".rtf", ".html"}) {
      Ed->SaveToFile(U16(base + ext), true);
      resaved.push_back(base + ext);
    }
    Ed->SaveToFile(U16(base + ".pdf"), true);
    const qeltest::ProgramResult check = qeltest::RunProgram({"qpdf", "--check", base + ".pdf"});
    EXPECT_TRUE(check.Succeeded()) << check.Describe();
  }
  std::vector<std::string> all = originals;
  all.insert(all.end(), resaved.begin(), resaved.end());
  const auto txt = qeltest::LibreOfficeConvert(all, "txt:Text (encoded):UTF8");
  ASSERT_EQ(txt.size(), all.size());
  for (size_t i = 0; i < originals.size(); ++i) {
    ASSERT_TRUE(txt[i].Ok()) << txt[i].Error;
    std::string want = ResaveLetters(qeltest::ReadFile(txt[i].Output));
    for (const std::string& mark : cases[i].LostMarks) want = ResaveErase(want, mark);
    EXPECT_FALSE(want.empty()) << originals[i];
    for (size_t k = 0; k < 3; ++k) {
      const auto& got = txt[originals.size() + i * 3 + k];
      SCOPED_TRACE(got.Input);
      ASSERT_TRUE(got.Ok()) << got.Error;
      std::string have = ResaveLetters(qeltest::ReadFile(got.Output));
      for (const std::string& extra : cases[i].ExtraText) have = ResaveErase(have, extra);
      EXPECT_EQ(have, want);
    }
  }
}

}  // namespace
