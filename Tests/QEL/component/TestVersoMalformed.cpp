// Damaged and hostile files through the component: each load ends in a
// clear exception or a partial document, and the same component then loads
// a sound file as if nothing had happened.
#include "QEL/component/QELVerso.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "Platform/QELException.h"
#include "Platform/Strings.h"
#include "QEL/document/QELLogDocEditor.h"
#include "QEL/document/QELLogPara.h"
#include "QEL/document/QELLogParas.h"
#include "QEL/foundation/QELCharRun.h"
#include "TestSupport.h"

namespace {

// All text of the body's paragraphs, joined by line feeds.
std::u16string MalformedBodyText(const TVerso& AVerso)
{
  std::u16string text;
  TQELLogParas* body = AVerso.Editor()->GetLogParas();
  for (int32_t i = 0; i < body->Count(); ++i)
    if (auto* p = dynamic_cast<TQELLogPara*>(body->GetItems(i))) {
      for (int32_t r = 0; r < p->Count(); ++r) text += p->GetItems(r)->GetText();
      text += u'\n';
    }
  return text;
}

}  // namespace

TEST(VersoMalformed, EveryDamagedFileFailsCleanlyAndTheNextLoadWorks)
{
  namespace fs = std::filesystem;
  std::vector<fs::path> files;
  for (const auto& e : fs::directory_iterator(qeltest::DataPath("corpus/malformed")))
    if (e.is_regular_file()) files.push_back(e.path());
  std::sort(files.begin(), files.end());
  ASSERT_GE(files.size(), 9u);

  const std::u16string sound = qeltest::DataPath16("corpus/docx/oxpt-HC031-Complicated-Document.docx");
  TVerso verso(nullptr);
  verso.LoadFromFile(sound);
  const std::u16string reference = MalformedBodyText(verso);
  ASSERT_GT(reference.size(), 100u);

  int failed = 0;
  for (const fs::path& f : files) {
    SCOPED_TRACE(f.filename().string());
    try {
      verso.LoadFromFile(U16(f.string()));
    } catch (const QELException& e) {
      // A clear error: a message a user can read, never an empty one.
      EXPECT_FALSE(std::string(e.what()).empty());
      ++failed;
    }
    // Whatever the damaged file left, the component is usable again.
    verso.LoadFromFile(sound);
    EXPECT_EQ(MalformedBodyText(verso), reference);
  }
  // Many of the set are beyond repair; the readers must say so. (An RTF
  // with one closing brace too many at its end reads, with a warning.)
  EXPECT_GE(failed, 4);
}
