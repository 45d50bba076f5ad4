// The own ZIP archive on hostile and damaged input, and the writer's refusals.
#include "QEL/docx/QELZip5.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "LimitTestSupport.h"
#include "PackageTestSupport.h"
#include "Platform/QELException.h"
#include "Platform/QELLimits.h"
#include "Platform/Streams.h"
#include "Platform/Strings.h"
#include "TestZip5Support.h"

namespace {

using opctest::ErrorOf;
using zip5test::BuildRaw;
using zip5test::Deflated;
using zip5test::Stored;
using zip5test::WithDescriptor;

// Opens the archive and reads every entry to its end; the first error, or
// "" when everything read. AInPlace: each entry is first asked for its
// bytes in place (the XML reader's way), then read for what is left.
std::string Zip5HostileReadWay(const std::string& ABytes, bool AInPlace, std::string* AContents = nullptr)
{
  return ErrorOf([&] {
    TReadOnlyMemoryStream in(ABytes.data(), int64_t(ABytes.size()));
    TXLSZipArchiveIntfXLS zip;
    zip.LoadFromStream(in);
    for (int32_t i = 0; i < zip.Count(); ++i) {
      std::unique_ptr<TStream> s = zip.OpenStream(zip.FZip->GetItems(i).GetName());
      const void* held = nullptr;
      const int64_t n = AInPlace ? s->ReadInPlace(held) : -1;
      if (n > 0 && AContents) AContents->append(static_cast<const char*>(held), size_t(n));
      char buf[4096];
      for (int64_t got; (got = s->Read(buf, sizeof buf)) > 0;)
        if (AContents) AContents->append(buf, size_t(got));
    }
  });
}

// Both ways, which must give the same error, the same bytes and the same
// limits hit (the hits counted afterwards are those of one way: limit
// hits from before are cleared).
std::string Zip5HostileRead(const std::string& ABytes)
{
  std::string copied, inPlace;
  QELLimitSettings().ResetHits();
  const std::string error = Zip5HostileReadWay(ABytes, false, &copied);
  std::vector<uint64_t> hits;
  for (size_t i = 0; i < QELLimitCount; ++i) hits.push_back(QELLimitSettings().Hits(TQELLimit(i)));
  QELLimitSettings().ResetHits();
  EXPECT_EQ(Zip5HostileReadWay(ABytes, true, &inPlace), error) << "in place";
  EXPECT_EQ(inPlace, copied) << "in place";
  for (size_t i = 0; i < QELLimitCount; ++i)
    EXPECT_EQ(QELLimitSettings().Hits(TQELLimit(i)), hits[i]) << "in place, limit " << i;
  return error;
}

// Damaged archives: each gives its clear error.
TEST(Zip5Hostile, DamagedArchives)
{
  const std::string text = "<w:document>" + std::string(4000, 'x') + "</w:document>";
  struct TCase {
    const char* What;
    std::function<std::string()> Make;
    const char* Error;
  };
  const std::vector<TCase> cases = {
      {"bad CRC-32 (deflated)",
       [&] {
         auto e = Deflated("word/document.xml", text);
         e.Crc32 ^= 1;
         return BuildRaw({e});
       },
       "ZIP entry \"word/document.xml\" is damaged: CRC-32 mismatch"},
      {"bad CRC-32 (stored)",
       [&] {
         auto e = Stored("a.bin", text);
         e.Crc32 ^= 0x80000000u;
         return BuildRaw({e});
       },
       "ZIP entry \"a.bin\" is damaged: CRC-32 mismatch"},
      {"corrupt deflate data",
       [&] {
         auto e = Deflated("a.xml", text);
         e.Data[0] = char(0xFF);  // reserved block type
         return BuildRaw({e});
       },
       "ZLib decompress error"},
      {"declared size beyond the data (deflated)",
       [&] {
         auto e = Deflated("a.xml", text);
         e.UncompressedSize += 10;
         return BuildRaw({e});
       },
       "ZIP entry \"a.xml\" is shorter than its declared size of 4035 bytes"},
      {"declared size short of the data (deflated)",
       [&] {
         auto e = Deflated("a.xml", text);
         e.UncompressedSize -= 10;
         return BuildRaw({e});
       },
       "ZIP entry \"a.xml\" is damaged: CRC-32 mismatch"},
      {"declared size beyond what deflate can make of the data",
       [&] {
         auto e = Deflated("a.xml", text);
         e.UncompressedSize = 1 << 20;
         return BuildRaw({e});
       },
       "ZIP entry \"a.xml\" is shorter than its declared size of 1048576 bytes"},
      {"compressed data cut short",
       [&] {
         auto e = Deflated("a.xml", text);
         e.Data.resize(e.Data.size() / 2);
         e.CompressedSize = uint32_t(e.Data.size());
         return BuildRaw({e});
       },
       "ZIP entry \"a.xml\" is shorter than its declared size of 4025 bytes"},
      {"stored sizes differ",
       [&] {
         auto e = Stored("a.bin", text);
         e.UncompressedSize = 10;
         return BuildRaw({e});
       },
       "ZIP entry \"a.bin\" is damaged: its stored and declared sizes differ"},
      {"local header offset beyond the file",
       [&] {
         auto e = Stored("a.bin", "abc");
         e.CentralOffset = 0x7FFFFFF0;
         return BuildRaw({e});
       },
       "Unknown zip file"},
      {"local header offset into the data",
       [&] {
         auto e = Stored("a.bin", "abc");
         e.CentralOffset = 5;
         return BuildRaw({e});
       },
       "Unknown zip file"},
      {"directory offset beyond the file",
       [&] {
         std::string s = BuildRaw({Stored("a.bin", "abc")});
         s[s.size() - 3] = char(0x7F);  // high byte of the directory offset
         return s;
       },
       "File is not a valid ZIP file"},
      {"more directory records than there are",
       [&] {
         std::string s = BuildRaw({Stored("a.bin", "abc")});
         s[s.size() - 14] = char(0x40);  // count on this disk
         return s;
       },
       "File is not a valid ZIP file"},
      {"unknown method",
       [&] {
         auto e = Stored("a.bin", "abc");
         e.Method = 12;
         return BuildRaw({e});
       },
       "Unsupported compression method"},
      {"encrypted entry",
       [&] {
         auto e = Stored("a.bin", "abc");
         e.Flags = 1;
         return BuildRaw({e});
       },
       "ZIP entry \"a.bin\" is encrypted"},
      // Readers that take the first and readers that take the last of two
      // entries of one name would see different content.
      {"two entries of one name", [&] { return BuildRaw({Stored("a.xml", "1"), Stored("a.xml", "2")}); },
       "Invalid ZIP archive: two entries named \"a.xml\""},
      {"two names equal but for case", [&] { return BuildRaw({Stored("a.xml", "1"), Deflated("A.XML", text)}); },
       "Invalid ZIP archive: two entries named \"a.xml\" and \"A.XML\""},
      {"two entries of one name, no directory",
       [&] { return BuildRaw({Stored("a.xml", "1"), Stored("a.xml", "2")}, {false, "", ""}); },
       "Invalid ZIP archive: two entries named \"a.xml\""},
  };
  for (const TCase& c : cases) EXPECT_EQ(Zip5HostileRead(c.Make()), c.Error) << c.What;
}

// Every prefix of an archive, and archives with bytes changed, open and read
// or fail with an error of the library; never more.
TEST(Zip5Hostile, TruncationAndFlips)
{
  const std::string text = "<w:document>" + std::string(600, 'y') + "</w:document>";
  const std::string good = BuildRaw({Deflated("[Content_Types].xml", "<Types/>"), Stored("s.bin", "stored bytes"),
                                     WithDescriptor(Deflated("word/document.xml", text)),
                                     WithDescriptor(Stored("t.bin", "stored with descriptor"))},
                                    {true, "comment", ""});
  EXPECT_EQ(Zip5HostileRead(good), "");
  for (size_t n = 0; n < good.size(); ++n) {
    const std::string cut = good.substr(0, n);
    EXPECT_NO_THROW(Zip5HostileRead(cut)) << n;
  }
  uint32_t seed = 12345;
  for (int round = 0; round < 3000; ++round) {
    std::string bad = good;
    for (int k = 0; k < 1 + round % 4; ++k) {
      seed = seed * 1103515245u + 12345u;
      const size_t at = (seed >> 8) % bad.size();
      seed = seed * 1103515245u + 12345u;
      bad[at] = char(seed >> 16);
    }
    EXPECT_NO_THROW(Zip5HostileRead(bad)) << round;
  }
}

// A bomb: a small entry that claims (and holds) a huge expansion.
TEST(Zip5Hostile, Bombs)
{
  const std::string zeros(4 * 1024 * 1024, '\0');
  const std::string bytes = BuildRaw({Deflated("bomb.bin", zeros)});
  {
    qeltest::TLimitGuard guard;
    EXPECT_EQ(Zip5HostileRead(bytes), "ZIP entry \"bomb.bin\" expands more than 250 times its compressed size");
    EXPECT_TRUE(qeltest::OnlyHit(TQELLimit::ZipCompressionRatio));
  }
  {
    qeltest::TLimitGuard guard(TQELLimit::ZipEntryBytes, 1024 * 1024);
    EXPECT_EQ(Zip5HostileRead(bytes), "ZIP entry \"bomb.bin\" is larger than 1048576 bytes");
    EXPECT_TRUE(qeltest::OnlyHit(TQELLimit::ZipEntryBytes));
  }
  {
    // A declared size of 4 GiB - 1 is refused before anything is inflated.
    auto e = Deflated("huge.bin", "tiny");
    e.UncompressedSize = 0xFFFFFFFFu;
    qeltest::TLimitGuard guard;
    EXPECT_EQ(Zip5HostileRead(BuildRaw({e})), "ZIP entry \"huge.bin\" is larger than 1073741824 bytes");
    EXPECT_TRUE(qeltest::OnlyHit(TQELLimit::ZipEntryBytes));
  }
  {
    // Without a directory, measuring a bit-3 entry stops at the entry cap.
    qeltest::TLimitGuard guard(TQELLimit::ZipEntryBytes, 1024 * 1024);
    const std::string scanned = BuildRaw({WithDescriptor(Deflated("bomb.bin", zeros))}, {false, "", ""});
    EXPECT_EQ(Zip5HostileRead(scanned), "ZIP entry \"bomb.bin\" is larger than 1048576 bytes");
    EXPECT_TRUE(qeltest::OnlyHit(TQELLimit::ZipEntryBytes));
  }
}

// Directory records that all point at one local header: the entries'
// data overlap, and each would count its full size. The names come from the
// local headers, so the archive holds one name ten times and is refused
// before any byte is inflated.
TEST(Zip5Hostile, OverlappingEntriesAreRefusedAsDuplicates)
{
  const std::string data(300000, 'o');
  std::vector<zip5test::TRawEntry> entries;
  for (int i = 0; i < 10; ++i) {
    auto e = Deflated("part" + std::to_string(i) + ".xml", data);
    entries.push_back(e);
  }
  std::string bytes = BuildRaw(entries);
  // Point every directory record at the first local header (its name is
  // what the reader uses, so each is found under "part0.xml" too).
  for (auto& e : entries) e.CentralOffset = entries[0].LocalAt;
  bytes = BuildRaw(entries);
  qeltest::TLimitGuard guard(TQELLimit::ZipTotalBytes, 1000000);
  const std::string error = ErrorOf([&] {
    TReadOnlyMemoryStream in(bytes.data(), int64_t(bytes.size()));
    TXLSZipArchive zip;
    zip.OpenRead(in);
    for (int32_t i = 0; i < zip.Count(); ++i) {
      TXLSOwnerStream s(zip.GetItems(i), u"");
      s.ReadRemaining();
    }
  });
  EXPECT_EQ(error, "Invalid ZIP archive: two entries named \"part0.xml\"");
  EXPECT_TRUE(qeltest::OnlyHit(TQELLimit::ZipTotalBytes, 0));
}

TEST(Zip5Hostile, EntryCountLimit)
{
  std::vector<zip5test::TRawEntry> entries;
  for (int i = 0; i < 12; ++i) entries.push_back(Stored("e" + std::to_string(i), "x"));
  for (const bool central : {true, false}) {
    qeltest::TLimitGuard guard(TQELLimit::ZipEntryCount, 10);
    EXPECT_EQ(Zip5HostileRead(BuildRaw(entries, {central, "", ""})), "ZIP archive has more than 10 entries");
    EXPECT_TRUE(qeltest::OnlyHit(TQELLimit::ZipEntryCount));
  }
}

// A source that claims ASize bytes and delivers none.
class TZip5EmptySource : public TStream {
 public:
  explicit TZip5EmptySource(int64_t ASize) : FSize(ASize) {}
  int64_t Read(void*, int64_t) override { return 0; }
  int64_t Write(const void*, int64_t) override { return 0; }
  int64_t Seek(int64_t AOffset, TSeekOrigin AOrigin) override
  {
    if (AOrigin == soBeginning) FPos = AOffset;
    else if (AOrigin == soCurrent) FPos += AOffset;
    else FPos = GetSize() + AOffset;
    return FPos;
  }
  int64_t GetSize() override { return FSize; }

 private:
  int64_t FSize;
  int64_t FPos = 0;
};

TEST(Zip5Hostile, WriterRefusesWhatTheFormatCannotHold)
{
  TMemoryStream out;
  TXLSZipArchive zip;
  zip.OpenWrite(out);
  TZip5EmptySource huge(int64_t(5) << 30);
  EXPECT_EQ(ErrorOf([&] { zip.AddStream(u"huge.bin", huge); }), "ZIP entry \"huge.bin\" is too large: 4 GiB or more");
  EXPECT_EQ(zip.Count(), 0);
  // A source that delivers less than its size: the entry is not added, and
  // the archive goes on without it.
  TZip5EmptySource shortSource(100000);
  EXPECT_EQ(ErrorOf([&] { zip.AddStream(u"short.bin", shortSource); }), "Stream read error");
  EXPECT_EQ(zip.Count(), 0);
  TMemoryStream fine;
  fine.WriteString("kept");
  fine.SetPosition(0);
  zip.AddStream(u"kept.txt", fine);
  zip.Close();
  const opctest::TEntries back = opctest::ReadZip(out.AsString());
  ASSERT_EQ(back.size(), 1u);
  EXPECT_EQ(back[0].second, "kept");
}

TEST(Zip5Hostile, WriterRefusesTheEntryAfter65535)
{
  TMemoryStream out;
  TXLSZipArchive zip;
  zip.OpenWrite(out);
  TMemoryStream empty;
  for (int i = 0; i < 65535; ++i) zip.AddStream(u"e" + IntToStr(i), empty);
  EXPECT_EQ(ErrorOf([&] { zip.AddStream(u"one-more", empty); }), "ZIP archive can not hold more than 65535 entries");
  zip.Close();
  const std::string bytes = out.AsString();
  EXPECT_EQ(zip5test::Get16At(bytes, bytes.size() - 14), 65535);
  TReadOnlyMemoryStream in(bytes.data(), int64_t(bytes.size()));
  TXLSZipArchive r;
  r.OpenRead(in);
  EXPECT_EQ(r.Count(), 65535);
  EXPECT_EQ(r.Find(u"E65534"), 65534);
}

}  // namespace
