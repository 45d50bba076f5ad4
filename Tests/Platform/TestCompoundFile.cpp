#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "LimitTestSupport.h"
#include "Platform/CompoundFile.h"
#include "Platform/Streams.h"
#include "Platform/Strings.h"
#include "TestSupport.h"

namespace {

std::vector<uint8_t> CfPattern(size_t ASize, uint8_t ASeed)
{
  std::vector<uint8_t> r(ASize);
  for (size_t i = 0; i < ASize; ++i) r[i] = uint8_t(ASeed + i * 7 + (i >> 9));
  return r;
}

// A file with streams on both sides of the small-stream threshold (4096
// bytes live in the mini stream, larger ones in whole sectors), an empty
// stream, nested storages and a name with a control character.
struct TCfSample {
  std::u16string Path;
  size_t Size;
};
const TCfSample kCfSamples[] = {
    {u"EncryptionInfo", 248},
    {u"EncryptedPackage", 70000},
    {u"Empty", 0},
    {u"\x05SummaryInformation", 4095},
    {u"Data/Exactly4096", 4096},
    {u"Data/Deeper/Leaf", 513},
};

std::vector<uint8_t> CfBuildSample()
{
  TCompoundFileWriter w;
  uint8_t seed = 1;
  for (const auto& s : kCfSamples) w.AddStream(s.Path, CfPattern(s.Size, seed++));
  w.AddStorage(u"EmptyStorage");
  return w.SaveToBytes();
}

std::string CfAsString(const std::vector<uint8_t>& A)
{
  return std::string(A.begin(), A.end());
}

// Catches what is written on the standard error stream (descriptor 2, where
// GLib's default log handler prints) from construction to Take.
class TCfStderr {
 public:
  TCfStderr()
  {
    std::fflush(stderr);
    FFile = std::tmpfile();
    FSaved = dup(2);
    if (FFile && FSaved >= 0) dup2(fileno(FFile), 2);
  }
  ~TCfStderr() { Take(); }
  TCfStderr(const TCfStderr&) = delete;
  TCfStderr& operator=(const TCfStderr&) = delete;

  std::string Take()
  {
    std::string r;
    std::fflush(stderr);
    if (FSaved >= 0) {
      dup2(FSaved, 2);
      close(FSaved);
      FSaved = -1;
    }
    if (FFile) {
      std::rewind(FFile);
      char buf[4096];
      size_t n;
      while ((n = std::fread(buf, 1, sizeof(buf), FFile)) > 0) r.append(buf, n);
      std::fclose(FFile);
      FFile = nullptr;
    }
    return r;
  }

 private:
  std::FILE* FFile = nullptr;
  int FSaved = -1;
};

TEST(CompoundFile, WrittenStreamsReadBackExactly)
{
  const std::vector<uint8_t> file = CfBuildSample();
  ASSERT_TRUE(TCompoundFileReader::HasSignature(file.data(), file.size()));
  TCompoundFileReader r;
  r.OpenMemory(file.data(), file.size());
  uint8_t seed = 1;
  for (const auto& s : kCfSamples) {
    SCOPED_TRACE(U8(s.Path));
    EXPECT_TRUE(r.StreamExists(s.Path));
    EXPECT_FALSE(r.StorageExists(s.Path));
    EXPECT_EQ(r.ReadStream(s.Path), CfPattern(s.Size, seed++));
  }
  EXPECT_TRUE(r.StorageExists(u"Data/Deeper"));
  EXPECT_TRUE(r.StorageExists(u"EmptyStorage"));
  EXPECT_TRUE(r.StorageExists(u""));
  EXPECT_FALSE(r.StreamExists(u"Data"));
  EXPECT_FALSE(r.StreamExists(u"Missing"));
  EXPECT_FALSE(r.StreamExists(u"EncryptionInfo/Below"));
  EXPECT_THROW(r.ReadStream(u"Data"), ECompoundFileError);
  EXPECT_THROW(r.ReadStream(u"Nope"), ECompoundFileError);
  EXPECT_THROW(r.Children(u"EncryptionInfo"), ECompoundFileError);
}

TEST(CompoundFile, EntriesListStoragesBeforeTheirContent)
{
  const std::vector<uint8_t> file = CfBuildSample();
  TCompoundFileReader r;
  r.OpenMemory(file.data(), file.size());
  const std::vector<TCompoundEntry> entries = r.Entries();
  ASSERT_EQ(entries.size(), std::size(kCfSamples) + 3);  // + Data, Data/Deeper, EmptyStorage
  std::vector<std::u16string> seen;
  for (const auto& e : entries) {
    SCOPED_TRACE(U8(e.Path));
    const size_t slash = e.Path.rfind(u'/');
    if (slash != std::u16string::npos) {
      const std::u16string parent = e.Path.substr(0, slash);
      EXPECT_NE(std::find(seen.begin(), seen.end(), parent), seen.end()) << "parent listed after child";
      EXPECT_EQ(e.Name, e.Path.substr(slash + 1));
    } else {
      EXPECT_EQ(e.Name, e.Path);
    }
    seen.push_back(e.Path);
    bool sample = false;
    for (const auto& s : kCfSamples)
      if (s.Path == e.Path) {
        sample = true;
        EXPECT_FALSE(e.IsStorage);
        EXPECT_EQ(e.Size, int64_t(s.Size));
      }
    if (!sample) {
      EXPECT_TRUE(e.IsStorage);
      EXPECT_EQ(e.Size, 0);
    }
  }
  std::vector<std::u16string> data = r.Children(u"Data");
  std::sort(data.begin(), data.end());
  EXPECT_EQ(data, (std::vector<std::u16string>{u"Deeper", u"Exactly4096"}));
  EXPECT_TRUE(r.Children(u"EmptyStorage").empty());
}

TEST(CompoundFile, NamesMatchIgnoringAsciiCase)
{
  const std::vector<uint8_t> file = CfBuildSample();
  TCompoundFileReader r;
  r.OpenMemory(file.data(), file.size());
  EXPECT_TRUE(r.StreamExists(u"encryptioninfo"));
  EXPECT_TRUE(r.StreamExists(u"DATA/deeper/LEAF"));
  EXPECT_EQ(r.ReadStream(u"ENCRYPTIONINFO").size(), 248u);
}

TEST(CompoundFile, OpenFromStreamPositionAndFromFile)
{
  const std::vector<uint8_t> file = CfBuildSample();
  TMemoryStream ms;
  ms.WriteBuffer("prefix", 6);
  ms.WriteBuffer(file.data(), int64_t(file.size()));
  ms.SetPosition(6);
  TCompoundFileReader r;
  r.OpenStream(ms);
  EXPECT_EQ(r.ReadStream(u"Data/Deeper/Leaf").size(), 513u);

  const std::string path = qeltest::TempDir() + "/sample.cfb";
  qeltest::WriteFile(path, CfAsString(file));
  TCompoundFileReader f;
  f.OpenFile(U16(path));
  EXPECT_EQ(f.ReadStream(u"EncryptedPackage"), CfPattern(70000, 2));
  f.Close();
  EXPECT_FALSE(f.Active());
  EXPECT_FALSE(f.StreamExists(u"EncryptedPackage"));
  EXPECT_THROW(f.ReadStream(u"EncryptedPackage"), ECompoundFileError);
}

TEST(CompoundFile, ReplacingAStreamKeepsOneEntry)
{
  TCompoundFileWriter w;
  w.AddStream(u"A", CfPattern(10, 1));
  w.AddStream(u"a", CfPattern(20, 2));
  const std::vector<uint8_t> file = w.SaveToBytes();
  TCompoundFileReader r;
  r.OpenMemory(file.data(), file.size());
  ASSERT_EQ(r.Entries().size(), 1u);
  EXPECT_EQ(r.ReadStream(u"A"), CfPattern(20, 2));
}

TEST(CompoundFile, WriterRefusesBadNamesAndKindClashes)
{
  struct TCase {
    const char* Why;
    std::u16string Path;
  };
  const TCase cases[] = {
      {"empty", u""},
      {"only slashes", u"//"},
      {"32 units", std::u16string(32, u'x')},
      {"backslash", u"a\\b"},
      {"colon", u"a:b"},
      {"bang", u"a!b"},
      {"nul", std::u16string(u"a\0b", 3)},
      {"below a stream", u"Stream/Child"},
      {"storage name", u"Storage"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Why);
    TCompoundFileWriter w;
    w.AddStream(u"Stream", CfPattern(1, 1));
    w.AddStorage(u"Storage");
    EXPECT_THROW(w.AddStream(c.Path, CfPattern(1, 1)), ECompoundFileError);
  }
  TCompoundFileWriter w;
  w.AddStream(u"Stream", CfPattern(1, 1));
  EXPECT_THROW(w.AddStorage(u"Stream"), ECompoundFileError);
  w.AddStream(std::u16string(31, u'y'), CfPattern(1, 1));  // the longest name is fine
}

TEST(CompoundFile, ReadStreamHonoursTheCallersCap)
{
  qeltest::TLimitGuard guard;
  const std::vector<uint8_t> file = CfBuildSample();
  TCompoundFileReader r;
  r.OpenMemory(file.data(), file.size());
  EXPECT_EQ(r.ReadStream(u"EncryptedPackage", 70000).size(), 70000u);
  EXPECT_THROW(r.ReadStream(u"EncryptedPackage", 69999), EQELLimitError);
}

TEST(CompoundFile, OpenStreamBeyondTheMemoryLimitIsRefused)
{
  const std::vector<uint8_t> file = CfBuildSample();
  qeltest::TLimitGuard guard(TQELLimit::MemoryStreamBytes, int64_t(file.size()) - 1);
  TReadOnlyMemoryStream ms(file.data(), int64_t(file.size()));
  TCompoundFileReader r;
  EXPECT_THROW(r.OpenStream(ms), EQELLimitError);
  EXPECT_TRUE(qeltest::OnlyHit(TQELLimit::MemoryStreamBytes));
}

// Every way of cutting the file short is an error on open or on reading the
// stream whose sectors are gone, never a crash or an out-of-bounds read, and
// nothing is printed on the host's standard error.
TEST(CompoundFile, TruncatedFilesGiveClearErrors)
{
  const std::vector<uint8_t> file = CfBuildSample();
  TCfStderr err;
  const size_t cuts[] = {0, 4, 8, 100, 511, 512, 513, 1024, 1536, 4096, file.size() / 2, file.size() - 512,
                         file.size() - 1};
  for (size_t cut : cuts) {
    SCOPED_TRACE(cut);
    TCompoundFileReader r;
    try {
      r.OpenMemory(file.data(), cut);
      for (const auto& e : r.Entries())
        if (!e.IsStorage) r.ReadStream(e.Path);
      // Libraries may accept a file whose missing tail held nothing needed;
      // reading everything without an error is then fine too.
    } catch (const ECompoundFileError& e) {
      EXPECT_EQ(std::string(e.what()).rfind("Invalid compound file", 0), 0u) << e.what();
    }
  }
  EXPECT_EQ(err.Take(), "");
}

TEST(CompoundFile, DamagedBytesNeverCrash)
{
  const std::vector<uint8_t> file = CfBuildSample();
  TCfStderr err;
  std::mt19937 rng(28);
  for (int round = 0; round < 300; ++round) {
    std::vector<uint8_t> bad = file;
    const int flips = 1 + int(rng() % 8);
    for (int i = 0; i < flips; ++i) {
      // Mostly the header and directory sectors, where the structure lives.
      const size_t at = (rng() % 4 == 0) ? rng() % bad.size() : rng() % std::min<size_t>(bad.size(), 2048);
      bad[at] = uint8_t(rng());
    }
    TCompoundFileReader r;
    try {
      r.OpenMemory(bad.data(), bad.size());
      for (const auto& e : r.Entries())
        if (!e.IsStorage) {
          const std::vector<uint8_t> data = r.ReadStream(e.Path);
          EXPECT_LE(data.size(), bad.size());
        }
    } catch (const ECompoundFileError&) {
    }
  }
  EXPECT_EQ(err.Take(), "");
}

// The root entry has no siblings; a damaged file that gives it one (here
// the first stream's entry) still lists every storage and stream, the
// sibling's too, as the undamaged file does (the container library once
// took the sibling out of the tree and never freed what it made for it).
TEST(CompoundFile, RootEntryWithASiblingListsEverything)
{
  std::vector<uint8_t> file = CfBuildSample();
  std::vector<std::u16string> want;
  {
    TCompoundFileReader r;
    r.OpenMemory(file.data(), file.size());
    for (const auto& e : r.Entries()) want.push_back(e.Path);
  }
  const uint32_t dirSector = uint32_t(file[0x30]) | (uint32_t(file[0x31]) << 8) | (uint32_t(file[0x32]) << 16) |
                             (uint32_t(file[0x33]) << 24);
  const size_t root = 512 + size_t(dirSector) * 512;
  ASSERT_LE(root + 128, file.size());
  for (size_t side : {size_t(0x44), size_t(0x48)}) {
    SCOPED_TRACE(side);
    std::vector<uint8_t> bad = file;
    bad[root + side] = 1;
    bad[root + side + 1] = bad[root + side + 2] = bad[root + side + 3] = 0;
    TCfStderr err;
    TCompoundFileReader r;
    r.OpenMemory(bad.data(), bad.size());
    std::vector<std::u16string> got;
    for (const auto& e : r.Entries()) got.push_back(e.Path);
    EXPECT_EQ(got, want);
    EXPECT_EQ(err.Take(), "");
  }
}

uint32_t CfLe32At(const std::vector<uint8_t>& AFile, size_t AAt)
{
  return uint32_t(AFile[AAt]) | (uint32_t(AFile[AAt + 1]) << 8) | (uint32_t(AFile[AAt + 2]) << 16) |
         (uint32_t(AFile[AAt + 3]) << 24);
}

// A small stream whose chain in the mini stream runs off its table (a
// damaged table, as in a Word file a fuzzer made): the container library
// cannot open it and once printed "Unable to get child[..] ... insufficient
// blocks" on standard error. Listing and reading it raise the reader's own
// error and print nothing; the other streams still read.
TEST(CompoundFile, AStreamWithABrokenSectorChainIsAQuietError)
{
  std::vector<uint8_t> file = CfBuildSample();
  ASSERT_EQ(file[0x1E], 9);  // 512-byte sectors
  // The first stream's entry follows the root in the directory's first
  // sector; the mini stream's table is one sector.
  const size_t entry = 512 + size_t(CfLe32At(file, 0x30)) * 512 + 128;
  ASSERT_EQ(file[entry], 'E');
  ASSERT_EQ(CfLe32At(file, 0x40), 1u);
  const uint32_t first = CfLe32At(file, entry + 0x74);
  ASSERT_LT(first, 128u);
  const size_t link = 512 + size_t(CfLe32At(file, 0x3C)) * 512 + 4 * first;
  ASSERT_LE(link + 4, file.size());
  file[link] = 0x10;
  file[link + 1] = 0x00;
  file[link + 2] = 0x7A;
  file[link + 3] = 0x00;

  TCfStderr err;
  TCompoundFileReader r;
  r.OpenMemory(file.data(), file.size());
  EXPECT_THROW(r.Entries(), ECompoundFileError);
  EXPECT_THROW(r.ReadStream(u"EncryptionInfo"), ECompoundFileError);
  EXPECT_EQ(r.ReadStream(u"Data/Exactly4096"), CfPattern(4096, 5));
  EXPECT_EQ(err.Take(), "");
}

// A directory far beyond what documents hold is refused before the
// container library spends time on it; one within the cap opens.
TEST(CompoundFile, HugeDirectoriesAreRefusedQuickly)
{
  struct TCase {
    size_t Streams;
    bool Opens;
  };
  for (const TCase c : {TCase{2000, true}, TCase{size_t(CompoundFileMaxEntries) + 8, false}}) {
    SCOPED_TRACE(c.Streams);
    TCompoundFileWriter w;
    for (size_t i = 0; i < c.Streams; ++i) w.AddStream(u"s" + UIntToStr(i), nullptr, 0);
    const std::vector<uint8_t> file = w.SaveToBytes();
    TCompoundFileReader r;
    const auto start = std::chrono::steady_clock::now();
    if (c.Opens) {
      r.OpenMemory(file.data(), file.size());
      EXPECT_EQ(r.Entries().size(), c.Streams);
    } else {
      try {
        r.OpenMemory(file.data(), file.size());
        ADD_FAILURE() << "opened";
      } catch (const ECompoundFileError& e) {
        EXPECT_NE(std::string(e.what()).find("too many directory entries"), std::string::npos) << e.what();
      }
      EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(500));
    }
  }
}

TEST(CompoundFile, NotACompoundFile)
{
  const std::string zip = "PK\x03\x04 this is not it";
  TCompoundFileReader r;
  EXPECT_FALSE(TCompoundFileReader::HasSignature(zip.data(), zip.size()));
  EXPECT_THROW(r.OpenMemory(zip.data(), zip.size()), ECompoundFileError);
  EXPECT_FALSE(r.Active());
  EXPECT_THROW(r.OpenMemory(nullptr, 0), ECompoundFileError);
  EXPECT_THROW(r.Entries(), ECompoundFileError);
}

// gsf (libgsf-bin) is an independent reader of the container.
TEST(CompoundFile, GsfListsWhatWasWritten)
{
  ASSERT_TRUE(qeltest::HaveProgram("gsf")) << "the gsf program is missing: install the Debian package libgsf-bin";
  const std::string path = qeltest::TempDir() + "/listed.cfb";
  qeltest::WriteFile(path, CfAsString(CfBuildSample()));
  int rc = -1;
  const std::string out = qeltest::RunCommand("gsf list '" + path + "' 2>&1", &rc);
  ASSERT_EQ(rc, 0) << out;
  EXPECT_NE(out.find("EncryptedPackage"), std::string::npos) << out;
  EXPECT_NE(out.find("70000"), std::string::npos) << out;
  EXPECT_NE(out.find("Data"), std::string::npos) << out;
  EXPECT_NE(out.find("EmptyStorage"), std::string::npos) << out;

  const std::string leaf = qeltest::RunCommand("gsf cat '" + path + "' Data/Deeper/Leaf", &rc);
  ASSERT_EQ(rc, 0);
  EXPECT_EQ(leaf, CfAsString(CfPattern(513, 6)));
}

}  // namespace

// A flipped bit in a slot of the allocation table for a sector past the
// file's end (no chain of the file follows it) leaves the file readable:
// every stream reads back whole, whatever value the slot holds.
TEST(CompoundFile, DamagedSlotsPastTheFilesEndAreNotFollowed)
{
  const std::vector<uint8_t> sample = CfBuildSample();
  ASSERT_EQ(sample[0x1E], 9);  // 512-byte sectors
  const uint64_t sectors = (sample.size() - 512 + 511) / 512;
  const uint32_t fatCount = CfLe32At(sample, 0x2C);
  ASSERT_GE(fatCount, 1u);
  ASSERT_LE(fatCount, 109u);
  // The last slot of the table's last sector stands for a sector past the end.
  const uint32_t lastFat = CfLe32At(sample, 0x4C + 4 * (fatCount - 1));
  ASSERT_GT(uint64_t(fatCount) * 128, sectors);
  const size_t slot = 512 + size_t(lastFat) * 512 + 4 * 127;
  ASSERT_EQ(CfLe32At(sample, slot), 0xFFFFFFFFu);
  for (const int bit : {0, 1, 4, 17, 30, 31}) {
    SCOPED_TRACE("bit " + std::to_string(bit));
    std::vector<uint8_t> file = sample;
    file[slot + size_t(bit / 8)] ^= uint8_t(1u << (bit % 8));
    TCompoundFileReader r;
    ASSERT_NO_THROW(r.OpenMemory(file.data(), file.size()));
    uint8_t seed = 1;
    for (const auto& s : kCfSamples) EXPECT_EQ(r.ReadStream(s.Path), CfPattern(s.Size, seed++)) << U8(s.Path);
  }
}
