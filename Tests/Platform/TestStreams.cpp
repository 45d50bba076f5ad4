#include "Platform/Streams.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>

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

}  // namespace
