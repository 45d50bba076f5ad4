#include "Platform/Streams.h"

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <thread>

#include "Platform/QELException.h"
#include "Platform/Strings.h"
#include "TestSupport.h"

namespace {

std::u16string U(const std::string& S)
{
  return U16(S);
}

std::vector<std::string> FolderEntries(const std::string& ADir)
{
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(ADir)) names.push_back(e.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

TEST(MemoryStream, SeekWriteReadAndSize)
{
  TMemoryStream s;
  s.WriteString("abc");
  EXPECT_EQ(s.GetPosition(), 3);
  // Past the end: the gap reads back as zeros.
  EXPECT_EQ(s.Seek(2, soEnd), 5);
  s.WriteString("Z");
  EXPECT_EQ(s.AsString(), std::string("abc\0\0Z", 6));
  // A negative position is clipped to 0.
  EXPECT_EQ(s.Seek(-100, soCurrent), 0);
  char buf[4] = {};
  EXPECT_EQ(s.Read(buf, 4), 4);
  EXPECT_EQ(std::string(buf, 4), std::string("abc\0", 4));
  EXPECT_EQ(s.Read(buf, -1), 0);
  s.Seek(0, soEnd);
  EXPECT_EQ(s.Read(buf, 4), 0);
  // Shrinking keeps the position inside the data.
  s.SetSize(2);
  EXPECT_EQ(s.GetPosition(), 2);
  EXPECT_EQ(s.AsString(), "ab");
  EXPECT_THROW(s.SetSize(-1), EStreamError);
  s.Clear();
  EXPECT_EQ(s.GetSize(), 0);
  EXPECT_EQ(s.GetPosition(), 0);
}

TEST(MemoryStream, HugeOffsetsRaiseInsteadOfOverflowing)
{
  TMemoryStream s;
  s.WriteString("abcde");
  EXPECT_EQ(s.Seek(std::numeric_limits<int64_t>::max(), soCurrent), std::numeric_limits<int64_t>::max());
  EXPECT_THROW(s.WriteString("x"), EStreamError);
  EXPECT_EQ(s.Seek(std::numeric_limits<int64_t>::min(), soEnd), 0);
  s.Seek(int64_t(1) << 60, soBeginning);
  EXPECT_THROW(s.WriteString("x"), EStreamError);
  EXPECT_EQ(s.GetSize(), 5);
}

TEST(MemoryStream, BufferCallsRaiseOnShortTransfers)
{
  TMemoryStream s;
  s.SetBytes("12345");
  char buf[8];
  try {
    s.ReadBuffer(buf, 6);
    FAIL();
  } catch (const EReadError& e) {
    EXPECT_EQ(e.Message(), u"Stream read error");
  }
  const char data[] = "xyz";
  TReadOnlyMemoryStream ro(data, 3);
  try {
    ro.WriteBuffer("a", 1);
    FAIL();
  } catch (const EWriteError& e) {
    EXPECT_EQ(e.Message(), u"Stream write error");
  }
  EXPECT_EQ(ro.ReadRemaining(), "xyz");
  EXPECT_EQ(ro.Seek(-1, soEnd), 2);
  EXPECT_EQ(ro.ReadRemaining(), "z");
  EXPECT_EQ(ro.Seek(10, soCurrent), 13);
  EXPECT_EQ(ro.Read(buf, 1), 0);
  EXPECT_THROW(TReadOnlyMemoryStream(nullptr, 4), EStreamError);
  EXPECT_THROW(ro.SetSize(1), EStreamError);
}

TEST(Stream, RemainingIsValidUtf8ReadsInPiecesAndKeepsThePosition)
{
  // A euro sign cut by the 64 KB piece boundary is still whole; a
  // Windows-1252 byte, or a sequence cut by the end, is not UTF-8.
  const std::string euro = "\xE2\x82\xAC";
  struct Case {
    std::string Bytes;
    bool Valid;
  } cases[] = {
      {std::string(65535, 'a') + euro + "b", true},
      {std::string(65536, 'a') + "caf\xE9", false},
      {"x" + euro.substr(0, 2), false},
      {"", true},
  };
  for (const Case& c : cases) {
    TReadOnlyMemoryStream s(c.Bytes.data(), int64_t(c.Bytes.size()));
    s.SetPosition(c.Bytes.empty() ? 0 : 1);
    EXPECT_EQ(s.RemainingIsValidUtf8(), c.Valid) << c.Bytes.size();
    EXPECT_EQ(s.GetPosition(), c.Bytes.empty() ? 0 : 1);
  }
}

TEST(MemoryStream, CopyFromAndLoadSave)
{
  TMemoryStream src;
  src.SetBytes(std::string(200000, 'q') + "end");
  src.Seek(5, soBeginning);
  TMemoryStream dst;
  // A count of 0 copies everything from the source's start.
  EXPECT_EQ(dst.CopyFrom(src, 0), 200003);
  EXPECT_EQ(dst.AsString(), src.AsString());
  src.Seek(-3, soEnd);
  TMemoryStream part;
  EXPECT_EQ(part.CopyFrom(src, 3), 3);
  EXPECT_EQ(part.AsString(), "end");
  src.Seek(-2, soEnd);
  EXPECT_THROW(part.CopyFrom(src, 3), EReadError);

  TMemoryStream copy;
  copy.WriteString("old content that is longer");
  copy.LoadFromStream(part);
  EXPECT_EQ(copy.GetPosition(), 0);
  EXPECT_EQ(copy.AsString().substr(0, 3), "end");
  copy.LoadFromStream(copy);  // itself: unchanged
  EXPECT_EQ(copy.AsString(), part.AsString());
  TMemoryStream out;
  out.WriteString(">");
  copy.SaveToStream(out);
  EXPECT_EQ(out.AsString().substr(0, 4), ">end");
}

class FileStreamTest : public ::testing::Test {
 protected:
  std::string Dir = qeltest::TempDir();
  std::string Path(const std::string& AName) const { return Dir + "/" + AName; }
};

TEST_F(FileStreamTest, CreateWriteReopenRead)
{
  const std::u16string name = U(Path("a.bin"));
  {
    TFileStream fs(name, fmCreate);
    fs.WriteString("hello world");
    fs.Seek(20, soBeginning);
    fs.WriteString("!");
    EXPECT_EQ(fs.GetSize(), 21);
    EXPECT_EQ(fs.FileName(), name);
  }
  {
    TFileStream fs(name, fmOpenRead | fmShareDenyWrite);
    EXPECT_EQ(fs.GetSize(), 21);
    EXPECT_EQ(fs.ReadRemaining(), std::string("hello world") + std::string(9, '\0') + "!");
    EXPECT_EQ(fs.Write("x", 1), 0);  // read-only handle: nothing written
    EXPECT_THROW(fs.WriteBuffer("x", 1), EWriteError);
  }
  {
    TFileStream fs(name, fmOpenReadWrite);
    fs.SetSize(5);
    EXPECT_EQ(fs.GetPosition(), 0);
    fs.Seek(0, soEnd);
    fs.WriteString("!");
    EXPECT_THROW(fs.Seek(-10, soCurrent), EStreamError);
    fs.SetSize(3);
    EXPECT_EQ(fs.GetPosition(), 3);
  }
  EXPECT_EQ(qeltest::ReadFile(Path("a.bin")), "hel");
  // fmCreate truncates an existing file.
  { TFileStream fs(name, fmCreate); }
  EXPECT_EQ(qeltest::ReadFile(Path("a.bin")), "");
}

TEST_F(FileStreamTest, ErrorTextsNameFileAndReason)
{
  struct Case {
    std::string Name;
    uint32_t Mode;
    std::u16string Expected;  // after the file name
    bool Create;
  } cases[] = {
      {"missing.bin", fmOpenRead, u"\". No such file or directory", false},
      {"nofolder/x.bin", fmCreate, u"\". No such file or directory", true},
      {"", fmOpenRead, u"\". Is a directory", false},  // the folder itself
      {"", fmCreate, u"\". Is a directory", true},
  };
  for (const auto& c : cases) {
    const std::u16string name = U(Path(c.Name));
    try {
      TFileStream fs(name, c.Mode);
      ADD_FAILURE() << c.Name;
    } catch (const EFOpenError& e) {
      EXPECT_FALSE(c.Create) << c.Name;
      EXPECT_EQ(e.Message(), u"Cannot open file \"" + name + c.Expected);
    } catch (const EFCreateError& e) {
      EXPECT_TRUE(c.Create) << c.Name;
      EXPECT_EQ(e.Message(), u"Cannot create file \"" + name + c.Expected);
    }
  }
  // An embedded NUL would name another file: refused.
  qeltest::WriteFile(Path("x"), "data");
  EXPECT_THROW(TFileStream(U(Path("x")) + std::u16string(1, u'\0') + u"y", fmOpenRead), EFOpenError);
}

TEST_F(FileStreamTest, FifoOpensWithoutHanging)
{
  const std::string fifo = Path("pipe");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  TFileStream fs(U(fifo), fmOpenRead);
  char c;
  EXPECT_EQ(fs.Read(&c, 1), 0);  // no writer: end of data
  // Whole-file reading takes regular files only.
  try {
    ReadFileBytes(U(fifo));
    FAIL();
  } catch (const EFOpenError& e) {
    EXPECT_EQ(e.Message(), u"Cannot open file \"" + U(fifo) + u"\". Not a regular file");
  }
}

TEST_F(FileStreamTest, ReadFileBytesHonoursTheCap)
{
  qeltest::WriteFile(Path("f"), std::string(1000, 'x'));
  EXPECT_EQ(ReadFileBytes(U(Path("f"))).size(), 1000u);
  EXPECT_EQ(ReadFileBytes(U(Path("f")), 1000).size(), 1000u);
  try {
    ReadFileBytes(U(Path("f")), 999);
    FAIL();
  } catch (const EQELLimitError& e) {
    EXPECT_EQ(e.Source(), U(Path("f")));
    EXPECT_EQ(e.Offset(), 999);
  }
  EXPECT_THROW(ReadFileBytes(U(Dir)), EFOpenError);
  EXPECT_THROW(ReadFileBytes(U(Path("none"))), EFOpenError);
  TMemoryStream m;
  m.LoadFromFile(U(Path("f")));
  EXPECT_EQ(m.GetSize(), 1000);
  m.SaveToFile(U(Path("g")));
  EXPECT_EQ(qeltest::ReadFile(Path("g")), std::string(1000, 'x'));
}

TEST_F(FileStreamTest, WriteFileAtomicReplacesAndCleansUp)
{
  const std::string target = Path("t.txt");
  WriteFileAtomic(U(target), "first");
  EXPECT_EQ(qeltest::ReadFile(target), "first");
  ::chmod(target.c_str(), 0640);
  WriteFileAtomic(U(target), std::string("second\0x", 8));
  EXPECT_EQ(qeltest::ReadFile(target), std::string("second\0x", 8));
  struct stat st;
  ASSERT_EQ(::stat(target.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u) << "mode of the replaced file kept";
  EXPECT_EQ(FolderEntries(Dir), std::vector<std::string>{"t.txt"}) << "no temporary file left";

  // Failures raise and leave nothing behind.
  std::filesystem::create_directory(Path("sub"));
  try {
    WriteFileAtomic(U(Path("sub")), "x");
    FAIL();
  } catch (const EFCreateError& e) {
    EXPECT_EQ(e.Message(), u"Cannot create file \"" + U(Path("sub")) + u"\". Is a directory");
  }
  EXPECT_THROW(WriteFileAtomic(U(Path("nofolder/x")), "x"), EFCreateError);
  EXPECT_THROW(WriteFileAtomic(U(Dir + "/"), "x"), EFCreateError);
  EXPECT_EQ(FolderEntries(Dir), (std::vector<std::string>{"sub", "t.txt"}));
  EXPECT_TRUE(FolderEntries(Path("sub")).empty());
}

TEST_F(FileStreamTest, WriteFileAtomicInReadOnlyFolderFails)
{
  if (::geteuid() == 0) GTEST_SKIP() << "root ignores folder permissions";
  const std::string ro = Path("ro");
  std::filesystem::create_directory(ro);
  qeltest::WriteFile(ro + "/keep", "old");
  ::chmod(ro.c_str(), 0555);
  EXPECT_THROW(WriteFileAtomic(U(ro + "/keep"), "new"), EFCreateError);
  ::chmod(ro.c_str(), 0755);
  EXPECT_EQ(qeltest::ReadFile(ro + "/keep"), "old");
}

// Runs AWork in a child process, as the user nobody when AOtherUser (the
// test runs as root then); answers its exit status.
int StreamsInChild(bool AOtherUser, const std::function<int()>& AWork)
{
  const pid_t pid = ::fork();
  if (pid == 0) {
    if (AOtherUser && (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(90);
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

struct stat StreamsLstat(const std::string& APath)
{
  struct stat st {};
  ::lstat(APath.c_str(), &st);
  return st;
}

// What a save finds at the name decides what it may do: a regular file is
// replaced, a device or FIFO (also at a link's end) is written into and
// stays what it is, a FIFO without a reader, a block device and a socket
// are refused naming what they are, and a folder that refuses the new file
// is named. The save is made through each writer of whole files (the twins
// that all end in the one atomic save). Device nodes and the second user
// need root; without it those cases are left out, named.
TEST_F(FileStreamTest, WhatASaveFindsAtTheNameDecidesWhatItMayDo)
{
  const bool root = ::geteuid() == 0;
  ASSERT_EQ(::chmod(Dir.c_str(), 0777), 0);
  struct TTargetCase {
    const char* What;
    bool NeedsRoot;
    std::function<void(const std::string&)> Make;  // makes DIR/t (and what it needs)
    bool Saved;                                    // the save succeeds
    const char* Message;                           // part of the refusal's text
    std::function<void(const std::string&)> After;  // what must hold afterwards
  };
  auto sameNode = [](const std::string& APath, mode_t AKind) {
    EXPECT_EQ(StreamsLstat(APath).st_mode & S_IFMT, AKind) << APath << " was replaced";
  };
  const TTargetCase cases[] = {
      {"a character device", true,
       [](const std::string& d) { ASSERT_EQ(::mknod((d + "/t").c_str(), S_IFCHR | 0666, makedev(1, 3)), 0); }, true,
       "", [&](const std::string& d) { sameNode(d + "/t", S_IFCHR); }},
      {"a link to a character device", true,
       [](const std::string& d) {
         ASSERT_EQ(::mknod((d + "/null").c_str(), S_IFCHR | 0666, makedev(1, 3)), 0);
         ASSERT_EQ(::symlink("null", (d + "/t").c_str()), 0);
       }, true, "", [&](const std::string& d) {
         sameNode(d + "/t", S_IFLNK);
         sameNode(d + "/null", S_IFCHR);
       }},
      {"a device that fails the write (a full one)", true,
       [](const std::string& d) { ASSERT_EQ(::mknod((d + "/t").c_str(), S_IFCHR | 0666, makedev(1, 7)), 0); }, false,
       "No space left on device", [&](const std::string& d) { sameNode(d + "/t", S_IFCHR); }},
      {"a block device", true,
       [](const std::string& d) { ASSERT_EQ(::mknod((d + "/t").c_str(), S_IFBLK | 0600, makedev(7, 250)), 0); }, false,
       "It is a block device", [&](const std::string& d) { sameNode(d + "/t", S_IFBLK); }},
      {"a FIFO nobody reads", false, [](const std::string& d) { ASSERT_EQ(::mkfifo((d + "/t").c_str(), 0666), 0); },
       false, "It is a FIFO that no process reads", [&](const std::string& d) { sameNode(d + "/t", S_IFIFO); }},
      {"a writable file in a folder the user may not write", true,
       [](const std::string& d) {
         std::filesystem::create_directory(d + "/ro");
         qeltest::WriteFile(d + "/ro/t", "old");
         ASSERT_EQ(::chmod((d + "/ro/t").c_str(), 0666), 0);
         ASSERT_EQ(::chmod((d + "/ro").c_str(), 0555), 0);
         ASSERT_EQ(::symlink("ro/t", (d + "/t").c_str()), 0);
       }, false, "Permission denied: the folder \"", [](const std::string& d) {
         EXPECT_EQ(qeltest::ReadFile(d + "/ro/t"), "old");
       }},
  };
  // The writers of whole files: each must keep the rule.
  const std::vector<std::pair<const char*, std::function<void(const std::u16string&)>>> writers = {
      {"WriteFileAtomic", [](const std::u16string& n) { WriteFileAtomic(n, "new bytes\n"); }},
      {"WriteFilesAtomic", [](const std::u16string& n) { WriteFilesAtomic({{n, "new bytes\n"}}); }},
      {"TMemoryStream::SaveToFile", [](const std::u16string& n) {
         TMemoryStream m;
         m.WriteString("new bytes\n");
         m.SaveToFile(n);
       }},
  };
  std::string leftOut;  // cases that need root: reported as a skip at the end, never as a pass
  for (const TTargetCase& c : cases) {
    if (c.NeedsRoot && !root) {
      leftOut += std::string(leftOut.empty() ? "" : ", ") + c.What;
      continue;
    }
    for (const auto& [writer, save] : writers) {
      SCOPED_TRACE(std::string(c.What) + " through " + writer);
      const std::string dir = qeltest::TempDir();
      ASSERT_EQ(::chmod(dir.c_str(), 0777), 0);
      c.Make(dir);
      const bool asOther = std::string(c.What).find("may not write") != std::string::npos;
      const std::string name = dir + "/t";
      const auto& saveRef = save;
      const int status = StreamsInChild(asOther, [&] {
        try {
          saveRef(U(name));
          return 0;
        } catch (const EFCreateError& e) {
          const std::string text = e.what();
          const bool named = text.starts_with("Cannot create file \"" + name + "\". ");
          return named && text.find(c.Message) != std::string::npos ? 1 : 2;
        }
      });
      EXPECT_EQ(status, c.Saved ? 0 : 1);
      c.After(dir);
      for (const auto& e : std::filesystem::recursive_directory_iterator(dir))
        EXPECT_EQ(e.path().filename().string().find(".tmp-"), std::string::npos) << "left: " << e.path();
      ::chmod((dir + "/ro").c_str(), 0755);
    }
  }

  // A FIFO with a reader gets the bytes, and stays a FIFO.
  const std::string fifo = Path("fifo");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0666), 0);
  std::string got;
  std::thread reader([&] {
    const int fd = ::open(fifo.c_str(), O_RDONLY);
    char buf[256];
    for (ssize_t n; fd >= 0 && (n = ::read(fd, buf, sizeof buf)) > 0;) got.append(buf, size_t(n));
    if (fd >= 0) ::close(fd);
  });
  // The save may come before the reader has opened its end: it is refused
  // then, and tried again.
  for (int i = 0; i < 200; ++i) {
    try {
      WriteFileAtomic(U(fifo), "through the pipe");
      break;
    } catch (const EFCreateError&) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }
  reader.join();
  EXPECT_EQ(got, "through the pipe");
  EXPECT_EQ(StreamsLstat(fifo).st_mode & S_IFMT, S_IFIFO);

  // /dev/stdout, where the standard output is a pipe (a link through /proc
  // to a pipe of no path): the bytes go down the pipe.
  int pipeFds[2];
  ASSERT_EQ(::pipe(pipeFds), 0);
  const int status = StreamsInChild(false, [&] {
    ::close(pipeFds[0]);
    if (::dup2(pipeFds[1], 1) < 0) return 3;
    WriteFileAtomic(u"/dev/stdout", "to the standard output");
    return 0;
  });
  ::close(pipeFds[1]);
  std::string piped;
  char buf[256];
  for (ssize_t n; (n = ::read(pipeFds[0], buf, sizeof buf)) > 0;) piped.append(buf, size_t(n));
  ::close(pipeFds[0]);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(piped, "to the standard output");
  if (!leftOut.empty()) GTEST_SKIP() << "left out (needs root: device nodes, a second user): " << leftOut;
}

// A full disk: a small file system of its own (a private mount of tmpfs,
// where unshare allows one). The old file and its other names keep every
// byte, nothing is left behind, and a save of several files changes none
// of them when one does not fit.
TEST_F(FileStreamTest, AFullDiskLeavesEveryOldFileWhole)
{
  const int status = StreamsInChild(false, [&] {
    if (::unshare(CLONE_NEWNS) != 0) return 77;
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return 77;
    if (::mount("tmpfs", Dir.c_str(), "tmpfs", 0, "size=64k") != 0) return 77;
    const std::string old(5000, 'o');
    qeltest::WriteFile(Path("a.png"), old);
    qeltest::WriteFile(Path("b.png"), old);
    if (::link(Path("a.png").c_str(), Path("keep.png").c_str()) != 0) return 80;
    // Fill what is left.
    {
      std::ofstream fill(Path("filler"), std::ios::binary);
      const std::string block(4096, '\0');
      for (int i = 0; i < 64 && fill.write(block.data(), std::streamsize(block.size())); ++i) {
      }
    }
    int failures = 0;
    const std::string big(20000, 'n');
    try {
      WriteFileAtomic(U(Path("a.png")), big);
    } catch (const EFCreateError& e) {
      failures += std::string(e.what()).find("No space left on device") != std::string::npos;
    }
    try {
      WriteFilesAtomic({{U(Path("b.png")), "small"}, {U(Path("a.png")), big}});
    } catch (const EFCreateError&) {
      ++failures;
    }
    if (failures != 2) return 81;
    for (const char* name : {"a.png", "b.png", "keep.png"})
      if (qeltest::ReadFile(Path(name)) != old) return 82;
    for (const auto& e : std::filesystem::directory_iterator(Dir))
      if (e.path().filename().string().find(".tmp-") != std::string::npos) return 83;
    return 0;
  });
  if (status == 77) GTEST_SKIP() << "no private mount here (unshare of the mount namespace refused): no small full disk";
  EXPECT_EQ(status, 0);
}

}  // namespace
