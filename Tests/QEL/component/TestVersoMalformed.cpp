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
#include "Platform/StringList.h"
#include "Platform/Strings.h"
#include "QEL/document/QELLogDocEditor.h"
#include "QEL/document/QELLogPara.h"
#include "QEL/document/QELLogParas.h"
#include "QEL/foundation/QELCharRun.h"
#include "QEL/foundation/QELErrors.h"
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
  // Many of the set are beyond repair; the readers must say so.
  EXPECT_GE(failed, 4);
}

// The one file of the set that reads since the RTF reader ignores what
// follows a document's end: an RTF with one closing brace too many after
// it ("\n}\n"). It reads whole: its text, two paragraphs, and a warning
// that counts the bytes ignored.
TEST(VersoMalformed, AnRtfWithABraceTooManyReadsWithAWarning)
{
  TVerso verso(nullptr);
  verso.LoadFromFile(qeltest::DataPath16("corpus/malformed/rtfpipe-RtfParserTest_fail_2.rtf"));
  EXPECT_EQ(MalformedBodyText(verso), u"Hello world in {RTF}\u2026\n\n");
  TStringList warnings;
  verso.Editor()->GetErrors()->GetWarnings(warnings);
  ASSERT_EQ(warnings.Count(), 1);
  // The warning names the file it is about.
  EXPECT_EQ(warnings[0], u"3 bytes after the end of the RTF document were ignored (file \"" +
                             qeltest::DataPath16("corpus/malformed/rtfpipe-RtfParserTest_fail_2.rtf") + u"\")");
}
