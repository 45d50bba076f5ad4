// A sweep of the component's file calls, as a host program makes them:
// contents × names × calls (load, load after a failed load, save over the
// loaded name, save through a link, stream load with each type). No call
// may return success with an empty or garbled document, and no call may
// change a file the caller did not name. The suite runs the fixed contents
// and one seed of random ones; QEL_SWEEP_SEEDS=N runs N seeds by hand.
#include "QEL/component/QELVerso.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "Platform/QELException.h"
#include "Platform/Streams.h"
#include "Platform/Strings.h"
#include "QEL/document/QELLogDocEditor.h"
#include "QEL/document/QELLogParas.h"
#include "QEL/foundation/QELErrors.h"
#include "TestSupport.h"

namespace {

struct TSweepContent {
  std::string What;
  std::string Bytes;
  std::string Text;  // what a document read from it holds; "" for bytes no load may accept
  bool Empty = false;
};

std::string SweepFixture(const std::string& AName)
{
  return qeltest::ReadFile(qeltest::DataPath("component/loaderrors/" + AName));
}

// Random bytes that are none of the formats: no NUL, few control bytes,
// or plenty of them.
std::string SweepRandom(std::mt19937& AGen, bool AText)
{
  std::string out;
  const size_t n = 1 + AGen() % 3000;
  for (size_t i = 0; i < n; ++i)
    out += AText ? char(0x20 + AGen() % 0x5F) : char(AGen() % 256);
  return out;
}

std::vector<TSweepContent> SweepContents(unsigned ASeed)
{
  std::mt19937 gen(ASeed);
  const std::string docx = SweepFixture("letter.docx");
  std::vector<TSweepContent> c = {
      {"docx", docx, "Hello world"},
      {"docx cut short", docx.substr(0, docx.size() / 2), ""},
      {"rtf", SweepFixture("letter.rtf"), "Hello world"},
      {"odt", SweepFixture("letter.odt"), "Hello world"},
      {"page", "<!DOCTYPE html><html><body><p>Dear reader</p></body></html>", "Dear reader"},
      {"text", "Dear reader,\nsee you.\n", "Dear reader"},
      {"utf-8 text with a stray byte", "Dear r\xC3\xA9" "ader \xFF\n", "Dear r\xC3\xA9" "ader \xEF\xBF\xBD"},
      {"empty", "", "", true},
      {"binary", SweepRandom(gen, false) + std::string(8, '\0'), ""},
      {"pdf", "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n1 0 obj\n<<>>\nendobj\n", ""},
  };
  if (ASeed != 0) {
    // Random variants: printable noise (text), and a package with a byte
    // flipped.
    c[5] = {"random text", SweepRandom(gen, true), "?"};
    std::string flipped = docx;
    flipped[gen() % flipped.size()] ^= char(1 + gen() % 255);
    c[1] = {"docx with a flipped byte", flipped, "?"};
  }
  return c;
}

const char* const kSweepNames[] = {"a.docx", "a.doc", "a.rtf", "a.html", "a.htm",
                                   "a.txt",  "a.odt", "a.pdf", "a.xyz",  "a"};

// Every file of the folder: bytes, mode, owner, whether a link.
std::map<std::string, std::string> SweepSnapshot(const std::string& ADir)
{
  std::map<std::string, std::string> out;
  for (const auto& e : std::filesystem::recursive_directory_iterator(ADir)) {
    struct stat st {};
    ::lstat(e.path().c_str(), &st);
    std::string state = std::to_string(st.st_mode) + ":" + std::to_string(st.st_uid) + ":" + std::to_string(st.st_gid);
    if (S_ISREG(st.st_mode)) state += ":" + qeltest::ReadFile(e.path());
    if (S_ISLNK(st.st_mode)) state += ":" + std::filesystem::read_symlink(e.path()).string();
    out[e.path().string()] = state;
  }
  return out;
}

// Only the files in AAllowed changed (or appeared).
void SweepExpectOnly(const std::map<std::string, std::string>& ABefore, const std::string& ADir,
                     const std::vector<std::string>& AAllowed, const std::string& ACall)
{
  const auto after = SweepSnapshot(ADir);
  auto allowed = [&](const std::string& APath) {
    for (const std::string& a : AAllowed)
      if (a == APath) return true;
    return false;
  };
  for (const auto& [path, state] : after) {
    auto it = ABefore.find(path);
    if ((it == ABefore.end() || it->second != state) && !allowed(path))
      ADD_FAILURE() << ACall << " changed " << path;
  }
  for (const auto& [path, state] : ABefore)
    if (!after.count(path) && !allowed(path)) ADD_FAILURE() << ACall << " removed " << path;
}

// A document a call returned with: the text the content holds (or, for
// random content, some text), never markup or package bytes (markup is
// the text of a page the caller names text: AAsText); empty only for an
// empty file, with its warning.
void SweepExpectDocument(TVerso& AVerso, const TSweepContent& AContent, const std::string& ACall, bool AAsText)
{
  const std::string text = U8(AVerso.Editor()->GetLogParas()->GetPlainText());
  std::string visible;
  for (char ch : text)
    if (ch != '\r' && ch != '\n') visible += ch;
  if (AContent.Empty) {
    EXPECT_TRUE(visible.empty()) << ACall;
    EXPECT_GT(AVerso.Editor()->GetErrors()->GetWarningCount(), 0) << ACall << ": an empty file loaded in silence";
    return;
  }
  if (AContent.Text.empty()) {
    ADD_FAILURE() << ACall << ": loaded bytes no load may accept: " << text.substr(0, 80);
    return;
  }
  EXPECT_FALSE(visible.empty()) << ACall << ": an empty document";
  if (AContent.Text != "?") EXPECT_NE(text.find(AContent.Text), std::string::npos) << ACall << ": " << text.substr(0, 200);
  for (const char* raw : {"PK\x03\x04", "{\\rtf", "<html", "<p>", "%PDF", "\xC3\x90\xC5\xB8"})
    if (!AAsText || raw[0] != '<') EXPECT_EQ(text.find(raw), std::string::npos) << ACall << ": garbled, holds " << raw;
}

void SweepRun(unsigned ASeed)
{
  const std::string dir = qeltest::TempDir();
  const std::string mine = dir + "/mine.docx";
  {
    TVerso verso(nullptr);
    verso.Editor()->GetLogParas()->Clear();
    for (int i = 1; i <= 43; ++i) verso.Editor()->AppendPara(u"Paragraph " + IntToStr(i));
    verso.SaveToFile(U16(mine));
  }
  const std::string mineBytes = qeltest::ReadFile(mine);
  const TQELFileType types[] = {aftUnknown, aftDOCX, aftDOC, aftRTF, aftHTML, aftPDF, aftODT, aftTXT};
  for (const TSweepContent& c : SweepContents(ASeed)) {
    for (const char* n : kSweepNames) {
      const std::string tag = "seed " + std::to_string(ASeed) + ", " + c.What + " as " + n;
      const std::string path = dir + "/" + n;
      std::filesystem::remove(path);
      qeltest::WriteFile(path, c.Bytes);

      // Load.
      auto before = SweepSnapshot(dir);
      TVerso verso(nullptr);
      bool loaded = false;
      try {
        verso.LoadFromFile(U16(path));
        loaded = true;
      } catch (const QELException&) {
      }
      SweepExpectOnly(before, dir, {}, tag + ": load");
      if (loaded) SweepExpectDocument(verso, c, tag + ": load", TVerso::GetFiletype(U16(n)) == aftTXT);

      // Load after a load of mine.docx, then save to Filename().
      TVerso other(nullptr);
      other.LoadFromFile(U16(mine));
      before = SweepSnapshot(dir);
      bool failed = false;
      try {
        other.LoadFromFile(U16(path));
      } catch (const QELException&) {
        failed = true;
      }
      if (failed && !other.Filename().empty()) {
        EXPECT_EQ(other.Filename(), U16(mine)) << tag;
        EXPECT_EQ(other.Editor()->GetLogParas()->Count(), 43) << tag << ": the name stayed, the document did not";
      }
      try {
        if (!other.Filename().empty()) other.SaveToFile(other.Filename());
      } catch (const QELException&) {
      }
      // The save went to the name the failed load left: mine.docx with the
      // document it held, or none.
      const bool kept = failed && other.Filename() == U16(mine);
      SweepExpectOnly(before, dir, {failed ? (kept ? mine : std::string()) : path},
                      tag + ": load after a load, then save");
      EXPECT_EQ(TVerso(nullptr).GetFiletype(U16(mine)), aftDOCX);
      if (failed) {
        const std::string now = qeltest::ReadFile(mine);
        if (now != mineBytes) {
          TVerso check(nullptr);
          check.LoadFromFile(U16(mine));
          EXPECT_EQ(check.Editor()->GetLogParas()->Count(), 43) << tag << ": mine.docx lost its letter";
        }
      }

      // Save over the loaded name, and through a link to it.
      if (loaded) {
        before = SweepSnapshot(dir);
        try {
          verso.SaveToFile(U16(path));
        } catch (const QELException&) {
        }
        SweepExpectOnly(before, dir, {path}, tag + ": save over");
        const std::string link = dir + "/link-" + std::string(n);
        std::filesystem::remove(link);
        ASSERT_EQ(::symlink(n, link.c_str()), 0);
        before = SweepSnapshot(dir);
        try {
          verso.SaveToFile(U16(link));
        } catch (const QELException&) {
        }
        SweepExpectOnly(before, dir, {path}, tag + ": save through a link");
        struct stat st {};
        EXPECT_EQ(::lstat(link.c_str(), &st), 0);
        EXPECT_TRUE(S_ISLNK(st.st_mode)) << tag << ": the link was replaced";
        std::filesystem::remove(link);
      }
    }
    // Stream loads with each type.
    for (TQELFileType t : types) {
      const std::string tag = "seed " + std::to_string(ASeed) + ", " + c.What + " as stream type " + std::to_string(t);
      TVerso verso(nullptr);
      TReadOnlyMemoryStream in(c.Bytes.data(), int64_t(c.Bytes.size()));
      try {
        verso.LoadFromStream(in, t);
      } catch (const QELException&) {
        continue;
      }
      SweepExpectDocument(verso, c, tag, t == aftTXT);
    }
  }
}

TEST(VersoSweep, NoCallSucceedsWithAnEmptyOrGarbledDocumentOrTouchesAnotherFile)
{
  SweepRun(0);
  SweepRun(1);
  const char* seeds = std::getenv("QEL_SWEEP_SEEDS");
  for (unsigned s = 2; seeds && s < 2 + unsigned(std::atoi(seeds)); ++s) SweepRun(s);
}

}  // namespace
