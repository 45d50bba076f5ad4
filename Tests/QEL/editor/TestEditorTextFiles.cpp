// Plain text through the editor's file load and save: every script and
// line end comes back whole, and the saved file is the library's one text
// file form (UTF-8 with a byte-order mark, CR LF).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "EditorTestSupport.h"
#include "Platform/Strings.h"
#include "QEL/document/QELLogParas.h"
#include "QEL/editor/QELEditor.h"
#include "TestSupport.h"
#include "TextFileCases.h"

namespace {

using EditorTextFiles = qeltest::EditorEngineFixture;

std::vector<std::u16string> EdTextParas(TQELLogDocEditor* ADoc)
{
  std::vector<std::u16string> out;
  TQELLogParas* body = ADoc->GetLogParas();
  for (int32_t i = 0; i < body->Count(); ++i) out.push_back(body->GetItems(i)->GetPlainText());
  return out;
}

TEST_F(EditorTextFiles, ScriptsAndLineEndsSurviveLoadAndSave)
{
  const std::string dir = qeltest::TempDir();
  for (const qeltest::TextFileCase& c : qeltest::TextFileCases()) {
    SCOPED_TRACE(c.Name);
    const std::vector<std::u16string> lines = {c.Line1, c.Line2};
    qeltest::WriteFile(dir + "/in.txt", c.FileBytes);
    Ed->LoadFromFile(U16(dir + "/in.txt"));
    EXPECT_EQ(EdTextParas(Main()), lines);
    Ed->SaveToFile(U16(dir + "/out.TXT"));
    EXPECT_EQ(qeltest::ReadFile(dir + "/out.TXT"), c.SavedBytes);
    Ed->LoadFromFile(U16(dir + "/out.TXT"));
    EXPECT_EQ(EdTextParas(Main()), lines);
  }
}

}  // namespace
