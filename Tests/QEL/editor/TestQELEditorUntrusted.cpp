// Damaged and hostile files opened through the engine: each ends in a clear
// error (or, where a reader can make sense of the damage, a load), never a
// crash, and with bounded memory; after an error the open document, its
// undo list, its macro and its file name are as they were. Each load runs
// in a child process of its own so that its peak memory can be measured.
#include "QEL/editor/QELEditor.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>

#include "EditorTestSupport.h"
#include "Platform/QELException.h"
#include "Platform/Strings.h"
#include "TestSupport.h"

namespace {

// The most a load may add to the peak resident size (sanitizer build).
constexpr long kEngMaxGrowthKiB = 256 * 1024;

// What became of one load in the child.
enum EngOutcome : int {
  EngFailedCleanly = 0,    // a readable error, nothing changed
  EngLoaded = 1,           // the reader made sense of the file
  EngEmptyMessage = 2,     // an error without a message
  EngChanged = 3,          // an error, but the document or its state changed
  EngMessageLeaks = 4,     // the error text names the password
  EngOtherException = 5,   // something other than the library's exception
};

const char* EngOutcomeName(int AOutcome)
{
  switch (AOutcome) {
    case EngFailedCleanly: return "a clear error, nothing changed";
    case EngLoaded: return "loaded";
    case EngEmptyMessage: return "an error without a message";
    case EngChanged: return "an error, but the document, undo list, macro or name changed";
    case EngMessageLeaks: return "the error names the password";
    case EngOtherException: return "an exception of another kind";
    default: return "the child did not finish";
  }
}

struct EngChildRun {
  int Outcome = -1;
  long GrownKiB = 0;
  int Signal = 0;
};

// Opens AFile in a fresh engine holding typed text, an undo list and a
// recorded macro, in a child process; APassword is the engine's password.
EngChildRun EngLoadInChild(const std::u16string& AFile, const std::u16string& APassword)
{
  int fds[2];
  if (pipe(fds) != 0) return {};
  std::fflush(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    rusage before{};
    getrusage(RUSAGE_SELF, &before);
    int outcome = EngOtherException;
    try {
      TQELErrorManager errors;
      auto gdi = qeltest::EditorEngineFixture::MakeDevice();
      TQELSysOptions options;
      TQELArea screen;
      screen.SetX2(899);
      screen.SetY2(1199);
      TQELEditor ed(&errors, gdi.get(), &options, &screen);
      ed.SetPassword(APassword);
      ed.CommandUI(zocControlMacroRecord);
      for (char16_t c : std::u16string(u"keep me")) ed.KeyPress(c);
      const int32_t undo = ed.GetUndo()->GetUndoData()->Count();
      const int32_t macro = ed.GetMacro()->Count();
      const std::u16string name = ed.GetFilename();
      try {
        ed.LoadFromFile(AFile);
        outcome = EngLoaded;
      } catch (const QELException& e) {
        const bool same = ed.GetMainDoc()->GetPlainText() == u"keep me" && ed.GetFilename() == name &&
                          ed.GetUndo()->GetUndoData()->Count() == undo && ed.GetMacro()->Count() == macro &&
                          ed.GetFocusDoc() == ed.GetMainDoc();
        if (e.Message().empty())
          outcome = EngEmptyMessage;
        else if (!APassword.empty() && e.Message().find(APassword) != std::u16string::npos)
          outcome = EngMessageLeaks;
        else
          outcome = same ? EngFailedCleanly : EngChanged;
      }
    } catch (...) {
      outcome = EngOtherException;
    }
    rusage after{};
    getrusage(RUSAGE_SELF, &after);
    const long figures[2] = {outcome, std::max(0L, after.ru_maxrss - before.ru_maxrss)};
    const ssize_t n = write(fds[1], figures, sizeof figures);
    _exit(n == ssize_t(sizeof figures) ? 0 : 1);
  }
  close(fds[1]);
  EngChildRun run;
  long figures[2] = {-1, 0};
  if (pid > 0) {
    if (read(fds[0], figures, sizeof figures) == ssize_t(sizeof figures)) {
      run.Outcome = int(figures[0]);
      run.GrownKiB = figures[1];
    }
    int status = 0;
    waitpid(pid, &status, 0);
    if (WIFSIGNALED(status)) run.Signal = WTERMSIG(status);
  }
  close(fds[0]);
  return run;
}

TEST(EngUntrusted, DamagedFilesGiveAClearErrorWithBoundedMemory)
{
  namespace fs = std::filesystem;
  struct Case {
    const char* File;
    bool MayLoad;  // the damage leaves something a reader can use
  };
  const Case cases[] = {
      {"tika-testWORD_truncated.docx", false},
      {"poi-truncated62886.docx", true},  // no central directory, every entry whole
      {"poi-clusterfuzz-POIXWPFFuzzer-5313273089884160.docx", false},
      {"poi-stress025.docx", false},  // a sound package without a document part
      {"tika-testODTnotaZipFile.odt", false},
      {"rtfpipe-RtfParserTest_fail_2.rtf", true},
      {"rtfpipe-RtfParserTest_fail_3.rtf", true},
      {"poi-Fuzzed.doc", true},
      {"poi-clusterfuzz-POIHWPFFuzzer-5074346559012864.doc", true},
  };
  // Every file of the set is in the table.
  size_t present = 0;
  for (const auto& e : fs::directory_iterator(qeltest::DataPath("corpus/malformed")))
    if (e.is_regular_file()) ++present;
  EXPECT_EQ(present, std::size(cases));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.File);
    const EngChildRun run = EngLoadInChild(qeltest::DataPath16(std::string("corpus/malformed/") + c.File), u"");
    EXPECT_EQ(run.Signal, 0) << "the load crashed";
    if (c.MayLoad && run.Outcome == EngLoaded) continue;
    EXPECT_EQ(run.Outcome, EngFailedCleanly) << EngOutcomeName(run.Outcome);
    EXPECT_LT(run.GrownKiB, kEngMaxGrowthKiB);
  }
}

TEST(EngUntrusted, APasswordPackageWithAHugeSpinCountIsRefused)
{
  // A password package whose key derivation asks for 99,999,999 hash rounds
  // (the element loses its namespace prefix so that the file keeps its size).
  std::string bytes = qeltest::ReadFile(qeltest::DataPath("corpus-extra/docx/msoc-example_password.docx"));
  const std::string from = "<p:encryptedKey spinCount=\"100000\"", to = "<encryptedKey spinCount=\"99999999\"";
  ASSERT_EQ(from.size(), to.size());
  const size_t at = bytes.find(from);
  ASSERT_NE(at, std::string::npos);
  bytes.replace(at, from.size(), to);
  const std::string path = qeltest::TempDir() + "/editor-huge-spin.docx";
  qeltest::WriteFile(path, bytes);

  const EngChildRun run = EngLoadInChild(U16(path), u"Password1234_");
  EXPECT_EQ(run.Signal, 0);
  EXPECT_EQ(run.Outcome, EngFailedCleanly) << EngOutcomeName(run.Outcome);
  EXPECT_LT(run.GrownKiB, kEngMaxGrowthKiB);
}

}  // namespace
