// The user's files stay safe through the component, used as a host program
// uses it, with real files in a scratch folder: a failed load never lets a
// save reach the file loaded before; a save writes through a symbolic link,
// refuses a file the user may not write (checked as a second user where the
// test runs as root), keeps mode, group and owner, and replaces the file
// atomically. python-docx judges what was saved, LibreOffice what a
// mistaken name holds.
#include "QEL/component/QELVerso.h"

#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "OracleSupport.h"
#include "Platform/QELException.h"
#include "Platform/Streams.h"
#include "Platform/Strings.h"
#include "QEL/document/QELLogDocEditor.h"
#include "QEL/document/QELLogParas.h"
#include "QEL/foundation/QELErrors.h"
#include "TestSupport.h"

namespace {

// The paragraphs python-docx reads from the DOCX at APath, one a line.
std::string SavesDocxText(const std::string& APath)
{
  const std::string script =
      "import sys, docx\n"
      "print('\\n'.join(p.text for p in docx.Document(sys.argv[1]).paragraphs))\n";
  const qeltest::ProgramResult r = qeltest::RunProgram({qeltest::DebianPython(), "-c", script, APath});
  EXPECT_TRUE(r.Succeeded()) << r.Describe();
  return r.Out;
}

// A document of ACount numbered paragraphs saved as APath.
void SavesWriteLetter(const std::string& APath, int ACount, const std::string& AWord)
{
  TVerso verso(nullptr);
  verso.Editor()->GetLogParas()->Clear();
  for (int i = 1; i <= ACount; ++i) verso.Editor()->AppendPara(U16(AWord + " " + std::to_string(i)));
  verso.SaveToFile(U16(APath));
}

std::string SavesLines(int ACount, const std::string& AWord)
{
  std::string out;
  for (int i = 1; i <= ACount; ++i) out += AWord + " " + std::to_string(i) + "\n";
  return out;
}

struct stat SavesStat(const std::string& APath)
{
  struct stat st {};
  EXPECT_EQ(::lstat(APath.c_str(), &st), 0) << APath;
  return st;
}

// A failed load after mine.docx: either the bytes were refused before the
// document was touched (document and name stay whole, a save to Filename()
// writes the same letter), or a reader failed (the name is gone with the
// document, a save to Filename() is refused). Either way mine.docx keeps
// its 43 paragraphs.
TEST(VersoSaves, AFailedLoadNeverLetsASaveReachTheFileBefore)
{
  ASSERT_TRUE(qeltest::RequirePythonModule("docx", "python3-docx"));
  const std::string dir = qeltest::TempDir();
  const std::string mine = dir + "/mine.docx";
  struct TFailCase {
    const char* Name;
    std::string Bytes;
    bool Refused;  // before reading: document and name stay
  };
  const std::string letter = (SavesWriteLetter(mine, 43, "Paragraph"), qeltest::ReadFile(mine));
  const TFailCase cases[] = {
      {"cut.docx", letter.substr(0, letter.size() / 2), false},
      {"bad.rtf", "{\\rtf1 a\\", false},
      {"notes.doc", "Dear reader, this is not Word.", false},
      {"nocontent.odt", qeltest::ReadFile(qeltest::DataPath("component/loaderrors/nocontent.odt")), false},
      {"letter.pdf", "%PDF-1.4\n", true},
      {"data.html", std::string(64, '\x01'), true},
      {"letter.xyz", "Dear reader", true},
  };
  const std::string expected = SavesLines(43, "Paragraph");
  for (const TFailCase& c : cases) {
    SCOPED_TRACE(c.Name);
    qeltest::WriteFile(dir + "/" + c.Name, c.Bytes);
    TVerso verso(nullptr);
    verso.LoadFromFile(U16(mine));
    ASSERT_EQ(verso.Filename(), U16(mine));
    EXPECT_THROW(verso.LoadFromFile(U16(dir + "/" + c.Name)), QELException);
    if (c.Refused) {
      EXPECT_EQ(verso.Filename(), U16(mine));
      EXPECT_EQ(verso.Editor()->GetLogParas()->Count(), 43);
      verso.SaveToFile(verso.Filename());
    } else {
      EXPECT_EQ(verso.Filename(), u"");
      try {
        verso.SaveToFile(verso.Filename());
        ADD_FAILURE() << "saved to \"" << U8(verso.Filename()) << "\"";
      } catch (const QELException& e) {
        EXPECT_EQ(std::string(e.what()), "Filename is missing");
      }
    }
    EXPECT_EQ(SavesDocxText(mine), expected);
    // The same through a stream: the name is gone with the document.
    TVerso again(nullptr);
    again.LoadFromFile(U16(mine));
    TFileStream in(U16(dir + "/" + c.Name), fmOpenRead);
    EXPECT_THROW(again.LoadFromStream(in, c.Refused ? aftUnknown : TVerso::GetFiletype(U16(c.Name))), QELException);
    EXPECT_EQ(again.Filename(), c.Refused ? U16(mine) : u"");
  }
}

// Saves through links, over files with a mode, group and owner of their
// own, and over a hard link, as one table: what the name is before, and
// what must hold of the saved letter and of the other names after.
TEST(VersoSaves, ASaveWritesThroughLinksAndKeepsTheFilesIdentity)
{
  ASSERT_TRUE(qeltest::RequirePythonModule("docx", "python3-docx"));
  const bool root = ::geteuid() == 0;
  struct TSaveCase {
    const char* What;
    std::function<void(const std::string&)> Before;  // makes the folder's files; saves go to DIR/doc.docx
    const char* Written;                             // the file that must hold the new letter
    const char* Old;                                 // a file that must keep the old letter ("" none)
  };
  const TSaveCase cases[] = {
      {"a relative link", [](const std::string& d) {
         SavesWriteLetter(d + "/real.docx", 3, "Old");
         ASSERT_EQ(::symlink("real.docx", (d + "/doc.docx").c_str()), 0);
       }, "real.docx", ""},
      {"a link to a link in another folder", [](const std::string& d) {
         std::filesystem::create_directory(d + "/store");
         SavesWriteLetter(d + "/store/real.docx", 3, "Old");
         ASSERT_EQ(::symlink((d + "/store/real.docx").c_str(), (d + "/mid.docx").c_str()), 0);
         ASSERT_EQ(::symlink("mid.docx", (d + "/doc.docx").c_str()), 0);
       }, "store/real.docx", ""},
      {"a link whose target does not exist yet", [](const std::string& d) {
         ASSERT_EQ(::symlink("new.docx", (d + "/doc.docx").c_str()), 0);
       }, "new.docx", ""},
      {"a hard link: the other name keeps the old letter", [](const std::string& d) {
         SavesWriteLetter(d + "/doc.docx", 3, "Old");
         ASSERT_EQ(::link((d + "/doc.docx").c_str(), (d + "/other.docx").c_str()), 0);
       }, "doc.docx", "other.docx"},
  };
  for (const TSaveCase& c : cases) {
    SCOPED_TRACE(c.What);
    const std::string dir = qeltest::TempDir();
    c.Before(dir);
    SavesWriteLetter(dir + "/doc.docx", 5, "New");
    EXPECT_EQ(SavesDocxText(dir + "/" + c.Written), SavesLines(5, "New"));
    if (std::string(c.Written) != "doc.docx") {
      EXPECT_TRUE(S_ISLNK(SavesStat(dir + "/doc.docx").st_mode)) << "the link was replaced";
    }
    if (*c.Old) {
      EXPECT_EQ(SavesDocxText(dir + "/" + c.Old), SavesLines(3, "Old"));
    }
    for (const auto& e : std::filesystem::directory_iterator(dir))
      EXPECT_EQ(e.path().filename().string().find(".tmp-"), std::string::npos) << "left: " << e.path();
  }

  // Mode, group and (as root) owner of the file replaced stay; through a
  // link, the target's.
  const std::string dir = qeltest::TempDir();
  SavesWriteLetter(dir + "/kept.docx", 3, "Old");
  ASSERT_EQ(::symlink("kept.docx", (dir + "/link.docx").c_str()), 0);
  const gid_t group = root ? gid_t(1) : ::getegid();  // daemon's group
  const uid_t owner = root ? uid_t(65534) : ::geteuid();
  ASSERT_EQ(::chown((dir + "/kept.docx").c_str(), owner, group), 0);
  ASSERT_EQ(::chmod((dir + "/kept.docx").c_str(), 0604), 0);
  for (const char* name : {"kept.docx", "link.docx"}) {
    SCOPED_TRACE(name);
    SavesWriteLetter(dir + "/" + name, 4, "New");
    const struct stat st = SavesStat(dir + "/kept.docx");
    EXPECT_EQ(st.st_mode & 07777, 0604u);
    EXPECT_EQ(st.st_gid, group);
    EXPECT_EQ(st.st_uid, owner);
    EXPECT_EQ(SavesDocxText(dir + "/kept.docx"), SavesLines(4, "New"));
  }

  // A link loop names the file and creates nothing.
  ASSERT_EQ(::symlink("loop2.docx", (dir + "/loop1.docx").c_str()), 0);
  ASSERT_EQ(::symlink("loop1.docx", (dir + "/loop2.docx").c_str()), 0);
  try {
    SavesWriteLetter(dir + "/loop1.docx", 1, "New");
    ADD_FAILURE() << "no error";
  } catch (const EFCreateError& e) {
    EXPECT_NE(std::string(e.what()).find("\"" + dir + "/loop1.docx\""), std::string::npos) << e.what();
  }
}

// Runs AWork as the user nobody (when the test runs as root; as itself
// otherwise) in a child process; answers its exit status.
int SavesRunAsOtherUser(const std::function<int()>& AWork)
{
  const pid_t pid = ::fork();
  if (pid == 0) {
    if (::geteuid() == 0 && (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0))
      ::_exit(90);
    int code = 91;
    try {
      code = AWork();
    } catch (...) {
      code = 92;
    }
    ::_exit(code);
  }
  int status = 0;
  EXPECT_EQ(::waitpid(pid, &status, 0), pid);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 100 + WTERMSIG(status);
}

// A file the user may not write is not replaced, even in a folder the user
// may write: the save raises the system's "Permission denied" naming the
// file, which keeps its bytes and owner. As root the saver is a second
// user (nobody); otherwise the saver's own read-only file.
TEST(VersoSaves, AFileTheUserMayNotWriteIsRefused)
{
  ASSERT_TRUE(qeltest::RequirePythonModule("docx", "python3-docx"));
  const bool root = ::geteuid() == 0;
  const std::string dir = qeltest::TempDir();
  ASSERT_EQ(::chmod(dir.c_str(), 0777), 0);
  struct TDenyCase {
    const char* Name;
    mode_t Mode;
    bool Refused;
  };
  // As root the files below are root's, and nobody saves; otherwise the
  // saver owns them and only its own write bit counts.
  const TDenyCase cases[] = {
      {"readonly.docx", 0444, true},
      {"others.docx", root ? mode_t(0644) : mode_t(0444), true},
      {"shared.docx", 0666, false},
  };
  for (const TDenyCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::string path = dir + "/" + c.Name;
    SavesWriteLetter(path, 3, "Old");
    ASSERT_EQ(::chmod(path.c_str(), c.Mode), 0);
    const std::string before = qeltest::ReadFile(path);
    const int status = SavesRunAsOtherUser([&] {
      try {
        SavesWriteLetter(path, 5, "New");
        return 0;
      } catch (const EFCreateError& e) {
        return std::string(e.what()) == "Cannot create file \"" + path + "\". Permission denied" ? 1 : 2;
      }
    });
    EXPECT_EQ(status, c.Refused ? 1 : 0);
    const struct stat st = SavesStat(path);
    EXPECT_EQ(st.st_mode & 0777, c.Mode);
    if (c.Refused) {
      EXPECT_EQ(st.st_uid, ::geteuid()) << "the file changed hands";
      EXPECT_EQ(qeltest::ReadFile(path), before);
    } else {
      // The saver's new file: another user's file it may write becomes its
      // own (only root gives a file away).
      EXPECT_EQ(st.st_uid, root ? uid_t(65534) : ::geteuid());
      EXPECT_EQ(SavesDocxText(path), SavesLines(5, "New"));
    }
  }
}

// What LibreOffice reads from text saved under a word-processor's name, and
// from a UTF-8 text with a stray byte, is what the component reads: the
// text, never an empty document.
TEST(VersoSaves, MisnamedAndDamagedTextReadsAsLibreOfficeReadsIt)
{
  ASSERT_TRUE(qeltest::RequireProgram("soffice", "libreoffice-writer-nogui"));
  const std::string dir = qeltest::TempDir();
  const std::vector<std::pair<std::string, std::string>> files = {
      {"note.rtf", "Dear Bob,\nthe meeting is at ten.\n"},
      {"stray.txt", "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82, caf\xC3\xA9\xFF\n"},
  };
  std::vector<std::string> paths;
  for (const auto& [name, bytes] : files) {
    paths.push_back(dir + "/" + name);
    qeltest::WriteFile(paths.back(), bytes);
  }
  const auto reference = qeltest::LibreOfficeConvert(paths, "txt:Text (encoded):UTF8");
  for (size_t i = 0; i < paths.size(); ++i) {
    SCOPED_TRACE(paths[i]);
    ASSERT_TRUE(reference[i].Ok()) << reference[i].Error;
    TVerso verso(nullptr);
    verso.LoadFromFile(U16(paths[i]));
    EXPECT_GT(verso.Editor()->GetErrors()->GetWarningCount(), 0);
    std::string theirs = qeltest::ReadFile(reference[i].Output);
    if (theirs.starts_with("\xEF\xBB\xBF")) theirs.erase(0, 3);
    std::string ours = U8(verso.Editor()->GetLogParas()->GetPlainText());
    auto lines = [](std::string AText) {
      std::string out;
      for (char ch : AText)
        if (ch != '\r') out += ch;
      while (!out.empty() && out.back() == '\n') out.pop_back();
      return out;
    };
    EXPECT_EQ(lines(ours), lines(theirs));
  }
}

}  // namespace
