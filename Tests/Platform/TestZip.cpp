// The platform ZIP archive (Platform/Zip.h): written archives judged by
// unzip and Python's zipfile, read back; and hostile archives: bombs by
// size and by ratio, the total cap, lying sizes, overlapping entries, entry
// counts, damaged data and truncation at every offset.
#include "Platform/Zip.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdint>
#include <algorithm>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "LimitTestSupport.h"
#include "OracleSupport.h"
#include "Platform/QELLimits.h"
#include "Platform/Streams.h"
#include "Platform/Strings.h"
#include "TestSupport.h"

namespace {

using qeltest::OnlyHit;
using qeltest::TLimitGuard;

struct TZtEntry {
  std::u16string Name;
  std::string Data;
  TZipCompression Compression = zcDeflate;
};

// An archive written by TZipFile into a memory stream.
std::string ZtWrite(const std::vector<TZtEntry>& AEntries, const std::string& APrefix = "")
{
  TMemoryStream out;
  out.WriteString(APrefix);
  TZipFile zip;
  zip.Open(out, zmWrite);
  for (const TZtEntry& e : AEntries) {
    TReadOnlyMemoryStream data(e.Data.data(), int64_t(e.Data.size()));
    zip.Add(data, e.Name, e.Compression);
  }
  zip.Close();
  return out.AsString();
}

// Every entry read whole through its stream, in chunks of AChunk bytes.
std::string ZtReadEntry(TZipFile& AZip, int32_t AIndex, int64_t AChunk = 4096)
{
  std::unique_ptr<TStream> s = AZip.Read(AIndex);
  std::string out;
  std::vector<char> buf(static_cast<size_t>(AChunk));
  for (;;) {
    const int64_t n = s->Read(buf.data(), AChunk);
    if (n <= 0) break;
    out.append(buf.data(), size_t(n));
  }
  return out;
}

void ZtPut32(std::string& S, size_t APos, uint32_t AValue)
{
  for (int i = 0; i < 4; ++i) S[APos + size_t(i)] = char((AValue >> (8 * i)) & 0xFF);
}

void ZtAppend16(std::string& S, uint16_t AValue)
{
  S += char(AValue & 0xFF);
  S += char(AValue >> 8);
}

void ZtAppend32(std::string& S, uint32_t AValue)
{
  for (int i = 0; i < 4; ++i) S += char((AValue >> (8 * i)) & 0xFF);
}

uint32_t ZtCrc(const std::string& AData)
{
  return uint32_t(crc32(0, reinterpret_cast<const Bytef*>(AData.data()), uInt(AData.size())));
}

// A stored entry's local header and data.
std::string ZtLocal(const std::string& AName, const std::string& AData)
{
  std::string s;
  ZtAppend32(s, 0x04034B50);
  ZtAppend16(s, 20);
  ZtAppend16(s, 0);
  ZtAppend16(s, 0);  // stored
  ZtAppend32(s, 0);  // time, date
  ZtAppend32(s, ZtCrc(AData));
  ZtAppend32(s, uint32_t(AData.size()));
  ZtAppend32(s, uint32_t(AData.size()));
  ZtAppend16(s, uint16_t(AName.size()));
  ZtAppend16(s, 0);
  return s + AName + AData;
}

// A central record of a stored entry whose local header is at AOffset.
std::string ZtCentral(const std::string& AName, const std::string& AData, uint32_t AOffset)
{
  std::string s;
  ZtAppend32(s, 0x02014B50);
  ZtAppend16(s, 20);
  ZtAppend16(s, 20);
  ZtAppend16(s, 0);
  ZtAppend16(s, 0);
  ZtAppend32(s, 0);
  ZtAppend32(s, ZtCrc(AData));
  ZtAppend32(s, uint32_t(AData.size()));
  ZtAppend32(s, uint32_t(AData.size()));
  ZtAppend16(s, uint16_t(AName.size()));
  ZtAppend16(s, 0);
  ZtAppend16(s, 0);
  ZtAppend16(s, 0);
  ZtAppend16(s, 0);
  ZtAppend32(s, 0x20);
  ZtAppend32(s, AOffset);
  return s + AName;
}

std::string ZtEnd(uint16_t ACount, uint32_t ASize, uint32_t AOffset)
{
  std::string s;
  ZtAppend32(s, 0x06054B50);
  ZtAppend16(s, 0);
  ZtAppend16(s, 0);
  ZtAppend16(s, ACount);
  ZtAppend16(s, ACount);
  ZtAppend32(s, ASize);
  ZtAppend32(s, AOffset);
  ZtAppend16(s, 0);
  return s;
}

// Runs AReadAll on an archive; returns "" when it read, else the error.
std::string ZtTry(const std::function<void()>& AAction)
{
  try {
    AAction();
    return "";
  } catch (const QELException& e) {
    return e.what();
  }
}

const std::vector<TZtEntry>& ZtSample()
{
  static const std::vector<TZtEntry> entries = {
      {u"[Content_Types].xml", "<?xml version=\"1.0\"?><Types/>"},
      {u"word/document.xml", std::string(5000, 'w') + "end"},
      {u"word/media/image1.png", std::string("\x89PNG\r\n\x1a\n", 8) + std::string(300, '\x01'), zcStored},
      {u"empty.txt", ""},
      {u"docProps/caf\u00e9 \u6587\u66f8.xml", "<x>non-ASCII name</x>"},
  };
  return entries;
}

TEST(Zip, WrittenArchivesPassUnzipAndPythonAndReadBack)
{
  const std::string bytes = ZtWrite(ZtSample());
  ASSERT_GE(bytes.size(), 4u);
  EXPECT_EQ(bytes.substr(0, 4), std::string("PK\x03\x04", 4));

  const std::string path = qeltest::TempDir() + "/sample.zip";
  qeltest::WriteFile(path, bytes);
  ASSERT_TRUE(qeltest::RequireProgram("unzip", "unzip"));
  const qeltest::ProgramResult unzip = qeltest::RunProgram({"unzip", "-t", path});
  EXPECT_TRUE(unzip.Succeeded()) << unzip.Describe() << unzip.Out;
  const qeltest::ProgramResult py = qeltest::RunProgram(
      {qeltest::DebianPython(), "-c",
       "import sys, zipfile\n"
       "z = zipfile.ZipFile(sys.argv[1])\n"
       "bad = z.testzip()\n"
       "print('\\n'.join(z.namelist()))\n"
       "sys.exit(1 if bad else 0)\n",
       path});
  EXPECT_TRUE(py.Succeeded()) << py.Describe();
  EXPECT_NE(py.Out.find("docProps/caf\u00e9 \u6587\u66f8.xml"), std::string::npos) << py.Out;

  TReadOnlyMemoryStream in(bytes.data(), int64_t(bytes.size()));
  TZipFile zip;
  zip.Open(in, zmRead);
  ASSERT_EQ(zip.FileCount(), int32_t(ZtSample().size()));
  for (size_t i = 0; i < ZtSample().size(); ++i) {
    const TZtEntry& e = ZtSample()[i];
    SCOPED_TRACE(U8(e.Name));
    const int32_t index = zip.IndexOf(e.Name);
    ASSERT_GE(index, 0);
    EXPECT_EQ(zip.FileName(index), e.Name);
    EXPECT_EQ(zip.FileInfo(index).UncompressedSize, int64_t(e.Data.size()));
    EXPECT_EQ(zip.FileInfo(index).CompressionMethod, e.Data.empty() ? zip.FileInfo(index).CompressionMethod
                                                                      : uint16_t(e.Compression));
    EXPECT_EQ(ZtReadEntry(zip, index, 7), e.Data);
  }
  // Lookups: exact, then without regard to ASCII case; never a prefix.
  EXPECT_EQ(zip.IndexOf(u"WORD/Document.XML"), zip.IndexOf(u"word/document.xml"));
  EXPECT_EQ(zip.IndexOf(u"word/document"), -1);
  EXPECT_EQ(zip.IndexOf(u"/word/document.xml"), -1);
  EXPECT_THROW(zip.FileInfo(99), EZipException);
  EXPECT_GT(zip.BytesDelivered(), 5000);
}

TEST(Zip, ArchiveStartsWhereTheStreamStoodAndLeavesEarlierBytesAlone)
{
  const std::string prefix = "HEADER-BYTES";
  TMemoryStream out;
  out.WriteString(prefix);
  TZipFile zip;
  zip.Open(out, zmWrite);
  TReadOnlyMemoryStream data("abc", 3);
  zip.Add(data, u"a.txt");
  zip.Close();
  const std::string all = out.AsString();
  EXPECT_EQ(all.substr(0, prefix.size()), prefix);
  EXPECT_EQ(all.substr(prefix.size(), 4), std::string("PK\x03\x04", 4));
  EXPECT_EQ(out.GetPosition(), out.GetSize()) << "left after the archive";

  // Reading starts at the stream's position too.
  TReadOnlyMemoryStream in(all.data(), int64_t(all.size()));
  in.SetPosition(int64_t(prefix.size()));
  TZipFile reader;
  reader.Open(in, zmRead);
  ASSERT_EQ(reader.FileCount(), 1);
  EXPECT_EQ(ZtReadEntry(reader, 0), "abc");
}

TEST(Zip, EmptyArchivesAndReplacedEntries)
{
  const std::string empty = ZtWrite({});
  EXPECT_EQ(empty, std::string("PK\x05\x06", 4) + std::string(18, '\0'));
  TReadOnlyMemoryStream in(empty.data(), int64_t(empty.size()));
  TZipFile zip;
  zip.Open(in, zmRead);
  EXPECT_EQ(zip.FileCount(), 0);

  // The same name twice: the later data replaces the earlier.
  const std::string twice = ZtWrite({{u"a.xml", "first"}, {u"a.xml", "second"}});
  TReadOnlyMemoryStream in2(twice.data(), int64_t(twice.size()));
  zip.Open(in2, zmRead);
  ASSERT_EQ(zip.FileCount(), 1);
  EXPECT_EQ(ZtReadEntry(zip, 0), "second");
}

TEST(Zip, EntryStreamsSeekAndAreReadOnly)
{
  std::string text;
  for (int i = 0; i < 20000; ++i) text += char('a' + i % 26);
  const std::string bytes = ZtWrite({{u"t.txt", text}});
  TReadOnlyMemoryStream in(bytes.data(), int64_t(bytes.size()));
  TZipFile zip;
  zip.Open(in, zmRead);
  std::unique_ptr<TStream> s = zip.Read(0);
  EXPECT_EQ(s->GetSize(), int64_t(text.size()));
  EXPECT_EQ(s->GetPosition(), 0);
  char buf[10];
  s->ReadBuffer(buf, 10);
  EXPECT_EQ(std::string(buf, 10), text.substr(0, 10));
  s->SetPosition(15000);  // forward: read and dropped
  s->ReadBuffer(buf, 10);
  EXPECT_EQ(std::string(buf, 10), text.substr(15000, 10));
  s->SetPosition(3);  // back: started again
  s->ReadBuffer(buf, 10);
  EXPECT_EQ(std::string(buf, 10), text.substr(3, 10));
  EXPECT_EQ(s->Seek(0, soEnd), int64_t(text.size()));
  EXPECT_EQ(s->Read(buf, 10), 0);
  EXPECT_THROW(s->Write("x", 1), EWriteError);

  // An entry stream outliving its archive's Close raises instead of
  // reading a stream the caller may have freed.
  std::unique_ptr<TStream> late = zip.Read(0);
  zip.Close();
  EXPECT_THROW(late->Read(buf, 10), EZipException);
}

TEST(Zip, NotAnArchiveIsAClearError)
{
  for (const std::string& bytes : {std::string(), std::string("PK"), std::string("not a zip file at all, really"),
                                   std::string(4096, '\0')}) {
    TReadOnlyMemoryStream in(bytes.data(), int64_t(bytes.size()));
    TZipFile zip;
    const std::string error = ZtTry([&] { zip.Open(in, zmRead); });
    EXPECT_EQ(error.rfind("Invalid ZIP archive: ", 0), 0u) << error;
    EXPECT_EQ(zip.Mode(), zmClosed);
  }
}

// A big entry that deflates very well: refused by the entry limit before
// anything is read; by the ratio limit with the default limits; and, with
// both raised, stopped by the total limit while it is read, never holding
// more than that.
TEST(Zip, CompressionBombsAreStopped)
{
  constexpr int64_t kBombMiB = 32;
  const std::string bytes = ZtWrite({{u"word/document.xml", std::string(size_t(kBombMiB) << 20, '\0')}});
  ASSERT_LT(bytes.size(), size_t(1) << 20) << "the bomb is small";
  TReadOnlyMemoryStream in(bytes.data(), int64_t(bytes.size()));

  {
    TLimitGuard guard;  // defaults: more than 250 times its compressed size
    TZipFile zip;
    in.SetPosition(0);
    zip.Open(in, zmRead);
    try {
      zip.Read(0);
      ADD_FAILURE() << "the ratio bomb was opened";
    } catch (const EQELLimitError& e) {
      EXPECT_EQ(e.Message(), u"ZIP entry \"word/document.xml\" expands more than 250 times its compressed size");
      EXPECT_EQ(e.Source(), u"word/document.xml");
    }
    EXPECT_TRUE(OnlyHit(TQELLimit::ZipCompressionRatio));
    EXPECT_EQ(zip.BytesDelivered(), 0);
  }
  {
    TLimitGuard guard(TQELLimit::ZipEntryBytes, 16 << 20);
    TZipFile zip;
    in.SetPosition(0);
    zip.Open(in, zmRead);
    const std::string error = ZtTry([&] { zip.Read(0); });
    EXPECT_EQ(error, "ZIP entry \"word/document.xml\" is larger than 16777216 bytes");
    EXPECT_TRUE(OnlyHit(TQELLimit::ZipEntryBytes));
  }
  {
    TLimitGuard guard;
    QELLimitSettings().Set(TQELLimit::ZipCompressionRatio, 1'000'000);
    TZipFile zip;
    in.SetPosition(0);
    zip.Open(in, zmRead);
    // The declared size alone already passes the total: refused at once.
    QELLimitSettings().Set(TQELLimit::ZipTotalBytes, 8 << 20);
    EXPECT_EQ(ZtTry([&] { zip.Read(0); }),
              "ZIP archive expands to more than 8388608 bytes (at entry \"word/document.xml\")");
    EXPECT_TRUE(OnlyHit(TQELLimit::ZipTotalBytes));
  }
  {
    // Read in chunks: the total counts what was delivered, so a second
    // reading of the same entry stops at the limit.
    TLimitGuard guard;
    QELLimitSettings().Set(TQELLimit::ZipCompressionRatio, 1'000'000);
    QELLimitSettings().Set(TQELLimit::ZipTotalBytes, (kBombMiB + kBombMiB / 2) << 20);
    TZipFile zip;
    in.SetPosition(0);
    zip.Open(in, zmRead);
    EXPECT_EQ(ZtReadEntry(zip, 0, 1 << 20).size(), size_t(kBombMiB) << 20);
    std::unique_ptr<TStream> again;
    const std::string error = ZtTry([&] { again = zip.Read(0); });
    EXPECT_NE(error.find("ZIP archive expands to more than"), std::string::npos) << error;
    EXPECT_TRUE(OnlyHit(TQELLimit::ZipTotalBytes));
  }
}

// A raw deflate stream of ASize zero bytes (a multiple of 1 MiB): one MiB
// compressed with a full flush, which makes its bytes independent of what
// came before, repeated, and a final empty block.
std::string ZtDeflatedZeros(int64_t ASize, uint32_t& ACrc)
{
  const std::vector<Bytef> zeros(1 << 20, 0);
  std::vector<Bytef> buf(1 << 16);
  z_stream z{};
  deflateInit2(&z, 9, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY);
  auto run = [&](uInt AAvail, int AFlush) {
    std::string out;
    z.next_in = const_cast<Bytef*>(zeros.data());
    z.avail_in = AAvail;
    do {
      z.next_out = buf.data();
      z.avail_out = uInt(buf.size());
      deflate(&z, AFlush);
      out.append(reinterpret_cast<const char*>(buf.data()), buf.size() - z.avail_out);
    } while (z.avail_out == 0);
    return out;
  };
  run(uInt(zeros.size()), Z_FULL_FLUSH);  // the first block may differ
  const std::string block = run(uInt(zeros.size()), Z_FULL_FLUSH);
  const std::string tail = run(0, Z_FINISH);
  deflateEnd(&z);
  const uLong blockCrc = crc32(0, zeros.data(), uInt(zeros.size()));
  uLong crc = 0;
  std::string out;
  for (int64_t done = 0; done < ASize; done += int64_t(zeros.size())) {
    out += block;
    crc = crc32_combine(crc, blockCrc, z_off_t(zeros.size()));
  }
  ACrc = uint32_t(crc);
  return out + tail;
}

// Resident memory of this process in bytes.
int64_t ZtResidentBytes()
{
  std::ifstream statm("/proc/self/statm");
  int64_t size = 0, resident = 0;
  statm >> size >> resident;
  return resident * sysconf(_SC_PAGESIZE);
}

// A 512 MiB entry read through its stream: delivered in pieces, so the
// reader's memory stays flat (measured in a child process, with the ratio
// limit raised so that the entry is read at all).
TEST(Zip, StreamingAHugeEntryKeepsMemoryFlat)
{
  constexpr int64_t kSize = int64_t(512) << 20;
  uint32_t crc = 0;
  const std::string data = ZtDeflatedZeros(kSize, crc);
  const std::string name = "word/document.xml";
  std::string local;
  ZtAppend32(local, 0x04034B50);
  ZtAppend16(local, 20);
  ZtAppend16(local, 0);
  ZtAppend16(local, 8);
  ZtAppend32(local, 0);
  ZtAppend32(local, crc);
  ZtAppend32(local, uint32_t(data.size()));
  ZtAppend32(local, uint32_t(kSize));
  ZtAppend16(local, uint16_t(name.size()));
  ZtAppend16(local, 0);
  local += name + data;
  std::string cd;
  ZtAppend32(cd, 0x02014B50);
  ZtAppend16(cd, 20);
  ZtAppend16(cd, 20);
  ZtAppend16(cd, 0);
  ZtAppend16(cd, 8);
  ZtAppend32(cd, 0);
  ZtAppend32(cd, crc);
  ZtAppend32(cd, uint32_t(data.size()));
  ZtAppend32(cd, uint32_t(kSize));
  ZtAppend16(cd, uint16_t(name.size()));
  for (int i = 0; i < 4; ++i) ZtAppend16(cd, 0);
  ZtAppend32(cd, 0x20);
  ZtAppend32(cd, 0);
  cd += name;
  const std::string bytes = local + cd + ZtEnd(1, uint32_t(cd.size()), uint32_t(local.size()));

  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    int code = 0;
    try {
      QELLimitSettings().Set(TQELLimit::ZipCompressionRatio, 1'000'000);
      TReadOnlyMemoryStream in(bytes.data(), int64_t(bytes.size()));
      TZipFile zip;
      zip.Open(in, zmRead);
      std::unique_ptr<TStream> s = zip.Read(0);
      const int64_t before = ZtResidentBytes();
      int64_t peak = before, total = 0;
      std::vector<char> buf(1 << 16);
      for (int64_t n; (n = s->Read(buf.data(), int64_t(buf.size()))) > 0;) {
        total += n;
        if ((total & ((16 << 20) - 1)) == 0) peak = std::max(peak, ZtResidentBytes());
      }
      if (total != kSize) code = 2;
      else if (peak - before > (64 << 20)) code = 3;
    } catch (...) {
      code = 4;
    }
    _exit(code);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "2: not every byte arrived, 3: memory grew beyond 64 MiB, 4: an error";
}

// Small entries are not held to the ratio (markup of repeated text
// deflates far beyond it), but they count against the total.
TEST(Zip, SmallEntriesSkipTheRatioButCountInTheTotal)
{
  const std::string bytes = ZtWrite({{u"a.xml", std::string(600 << 10, 'a')}, {u"b.xml", std::string(600 << 10, 'b')}});
  TReadOnlyMemoryStream in(bytes.data(), int64_t(bytes.size()));
  TLimitGuard guard(TQELLimit::ZipTotalBytes, 1 << 20);
  TZipFile zip;
  zip.Open(in, zmRead);
  EXPECT_EQ(ZtReadEntry(zip, 0).size(), size_t(600 << 10));
  EXPECT_TRUE(OnlyHit(TQELLimit::ZipTotalBytes, 0));
  EXPECT_EQ(ZtTry([&] { ZtReadEntry(zip, 1); }), "ZIP archive expands to more than 1048576 bytes (at entry \"b.xml\")");
  EXPECT_TRUE(OnlyHit(TQELLimit::ZipTotalBytes));
}

// Declared sizes of 0x7FFFFFF0 over a few real bytes: nothing is allocated
// for them; the entry is refused by the ratio, by the entry size, or, with
// both raised, fails when its data ends early.
TEST(Zip, LyingDeclaredSizesAreRefusedOrFailWithoutAllocating)
{
  std::string text;
  for (int i = 0; i < 3000; ++i) text += std::to_string(i * 7919 % 10007) + ",";
  std::string bytes = ZtWrite({{u"word/document.xml", text}});
  const size_t central = bytes.find(std::string("PK\x01\x02", 4));
  ASSERT_NE(central, std::string::npos);
  ZtPut32(bytes, 22, 0x7FFFFFF0);            // local header: uncompressed size
  ZtPut32(bytes, central + 24, 0x7FFFFFF0);  // central record: uncompressed size
  struct {
    int64_t Ratio, Entry;
    TQELLimit Hit;
    const char* Error;
  } cases[] = {
      {250, int64_t(1) << 40, TQELLimit::ZipCompressionRatio, "expands more than 250 times its compressed size"},
      {int64_t(1) << 40, 1 << 30, TQELLimit::ZipEntryBytes, "is larger than 1073741824 bytes"},
  };
  for (const auto& c : cases) {
    TLimitGuard guard;
    QELLimitSettings().Set(TQELLimit::ZipCompressionRatio, c.Ratio);
    QELLimitSettings().Set(TQELLimit::ZipEntryBytes, c.Entry);
    TReadOnlyMemoryStream in(bytes.data(), int64_t(bytes.size()));
    TZipFile zip;
    zip.Open(in, zmRead);
    EXPECT_EQ(zip.FileInfo(0).UncompressedSize, 0x7FFFFFF0);
    const std::string error = ZtTry([&] { zip.Read(0); });
    EXPECT_NE(error.find(c.Error), std::string::npos) << error;
    EXPECT_TRUE(OnlyHit(c.Hit));
  }
  // With every limit out of the way the entry delivers its real bytes and
  // then fails, naming itself; nothing was allocated for the declared size.
  TLimitGuard guard;
  QELLimitSettings().Set(TQELLimit::ZipCompressionRatio, int64_t(1) << 40);
  QELLimitSettings().Set(TQELLimit::ZipEntryBytes, int64_t(1) << 40);
  QELLimitSettings().Set(TQELLimit::ZipTotalBytes, int64_t(1) << 40);
  TReadOnlyMemoryStream in(bytes.data(), int64_t(bytes.size()));
  TZipFile zip;
  zip.Open(in, zmRead);
  const std::string error = ZtTry([&] { ZtReadEntry(zip, 0); });
  EXPECT_NE(error.find("ZIP entry \"word/document.xml\""), std::string::npos) << error;
  EXPECT_EQ(zip.BytesDelivered(), int64_t(text.size()));
}

// Two entries whose stored bytes overlap (the second's local header lies
// inside the first's data): whichever is read second is refused.
TEST(Zip, OverlappingEntriesAreRefused)
{
  const std::string inner = ZtLocal("b.txt", std::string(100, 'B'));
  const std::string outer = ZtLocal("a.txt", inner);
  const uint32_t innerOffset = uint32_t(outer.size() - inner.size());
  const std::string cd = ZtCentral("a.txt", inner, 0) + ZtCentral("b.txt", std::string(100, 'B'), innerOffset);
  const std::string bytes = outer + cd + ZtEnd(2, uint32_t(cd.size()), uint32_t(outer.size()));
  for (const bool aFirst : {true, false}) {
    TReadOnlyMemoryStream in(bytes.data(), int64_t(bytes.size()));
    TZipFile zip;
    zip.Open(in, zmRead);
    ASSERT_EQ(zip.FileCount(), 2);
    const int32_t first = zip.IndexOf(aFirst ? u"a.txt" : u"b.txt");
    const int32_t second = zip.IndexOf(aFirst ? u"b.txt" : u"a.txt");
    EXPECT_EQ(ZtReadEntry(zip, first), aFirst ? inner : std::string(100, 'B'));
    EXPECT_EQ(ZtReadEntry(zip, first).size(), aFirst ? inner.size() : 100u) << "an entry may be read again";
    const std::string error = ZtTry([&] { ZtReadEntry(zip, second); });
    EXPECT_NE(error.find(" overlaps entry "), std::string::npos) << error;
  }
}

// Two entries of one name (or of names equal but for the case of ASCII
// letters): readers that pick the first and readers that pick the last
// would see different documents, so the archive is refused.
TEST(Zip, DuplicateEntryNamesAreRefused)
{
  struct TCase {
    const char* First;
    const char* Second;
    const char* Error;  // nullptr: opens
  };
  const TCase cases[] = {
      {"word/document.xml", "word/document.xml", "Invalid ZIP archive: two entries named \"word/document.xml\""},
      {"word/document.xml", "WORD/Document.xml",
       "Invalid ZIP archive: two entries named \"word/document.xml\" and \"WORD/Document.xml\""},
      {"word/document.xml", "word/document.xml2", nullptr},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Second);
    const std::string a = ZtLocal(c.First, "first"), b = ZtLocal(c.Second, "second");
    const std::string cd = ZtCentral(c.First, "first", 0) + ZtCentral(c.Second, "second", uint32_t(a.size()));
    const std::string bytes = a + b + cd + ZtEnd(2, uint32_t(cd.size()), uint32_t(a.size() + b.size()));
    TReadOnlyMemoryStream in(bytes.data(), int64_t(bytes.size()));
    TZipFile zip;
    EXPECT_EQ(ZtTry([&] { zip.Open(in, zmRead); }), c.Error ? c.Error : "");
    EXPECT_EQ(zip.Mode(), c.Error ? zmClosed : zmRead);
  }
}

TEST(Zip, EntryCountIsCapped)
{
  std::vector<TZtEntry> entries;
  for (int i = 0; i < 20; ++i) entries.push_back({u"e" + IntToStr(i), "x"});
  const std::string bytes = ZtWrite(entries);
  TReadOnlyMemoryStream in(bytes.data(), int64_t(bytes.size()));
  TLimitGuard guard(TQELLimit::ZipEntryCount, 10);
  TZipFile zip;
  EXPECT_EQ(ZtTry([&] { zip.Open(in, zmRead); }), "ZIP archive has more than 10 entries");
  EXPECT_TRUE(OnlyHit(TQELLimit::ZipEntryCount));
  EXPECT_EQ(zip.Mode(), zmClosed);
}

TEST(Zip, DamagedDataNamesTheEntry)
{
  std::string text;
  for (int i = 0; i < 4000; ++i) text += std::to_string(i * 7919 % 10007) + ",";
  std::string bytes = ZtWrite({{u"word/document.xml", text}});
  const size_t data = 30 + std::string("word/document.xml").size();
  for (size_t i = data + 20; i < data + 40; ++i) bytes[i] = char(bytes[i] ^ 0x5A);
  TReadOnlyMemoryStream in(bytes.data(), int64_t(bytes.size()));
  TZipFile zip;
  zip.Open(in, zmRead);
  const std::string error = ZtTry([&] { ZtReadEntry(zip, 0); });
  EXPECT_NE(error.find("ZIP entry \"word/document.xml\""), std::string::npos) << error;

  // A stored entry whose bytes were changed fails its CRC-32.
  std::string stored = ZtWrite({{u"s.txt", std::string(500, 's'), zcStored}});
  stored[40] = 'S';
  TReadOnlyMemoryStream in2(stored.data(), int64_t(stored.size()));
  zip.Open(in2, zmRead);
  const std::string crc = ZtTry([&] { ZtReadEntry(zip, 0); });
  EXPECT_NE(crc.find("ZIP entry \"s.txt\" is damaged"), std::string::npos) << crc;
}

// Deflated entries whose records disagree with their data: the entry opens
// (the records alone look fine), and reading it raises an error naming it,
// after the bytes that could be delivered. Small entries are inflated in one
// piece; whatever is wrong, the reader must fail as the streaming inflate
// does, never hand out the wrong bytes.
TEST(Zip, DeflatedEntriesThatDisagreeWithTheirRecordsFailWhenRead)
{
  std::string text;
  for (int i = 0; i < 4000; ++i) text += std::to_string(i * 7919 % 10007) + ",";
  const std::string good = ZtWrite({{u"word/document.xml", text}});
  const size_t central = good.find(std::string("PK\x01\x02", 4));
  ASSERT_NE(central, std::string::npos);
  const size_t data = 30 + std::string("word/document.xml").size();
  const uint32_t size = uint32_t(text.size());
  struct {
    const char* What;
    std::function<void(std::string&)> Change;
    const char* Error;      // part of the message
    int64_t Delivered;      // bytes delivered before the error; -1: not checked
  } cases[] = {
      {"CRC-32 off by one bit",
       [&](std::string& S) {
         const uint32_t crc = ZtCrc(text) ^ 1;
         ZtPut32(S, 14, crc);
         ZtPut32(S, central + 16, crc);
       },
       "is damaged", -1},
      {"declared size one byte short of the data",
       [&](std::string& S) {
         ZtPut32(S, 22, size - 1);
         ZtPut32(S, central + 24, size - 1);
       },
       "is longer than its declared size", int64_t(size) - 1},
      {"declared size one byte beyond the data",
       [&](std::string& S) {
         ZtPut32(S, 22, size + 1);
         ZtPut32(S, central + 24, size + 1);
       },
       "ZIP entry \"word/document.xml\"", -1},
      {"declared size far beyond what deflate can make of the bytes",
       [&](std::string& S) {
         ZtPut32(S, 22, 1 << 20);
         ZtPut32(S, central + 24, 1 << 20);
       },
       "ZIP entry \"word/document.xml\"", int64_t(size)},
      {"deflated bytes changed",
       [&](std::string& S) {
         for (size_t i = data + 20; i < data + 40; ++i) S[i] = char(S[i] ^ 0x5A);
       },
       "ZIP entry \"word/document.xml\"", -1},
  };
  // Read, and asked for in place first (as the XML reader does): the
  // same bytes and errors either way.
  for (const auto& c : cases)
    for (const bool inPlace : {false, true}) {
    SCOPED_TRACE(std::string(c.What) + (inPlace ? ", in place" : ""));
    std::string bytes = good;
    c.Change(bytes);
    TReadOnlyMemoryStream in(bytes.data(), int64_t(bytes.size()));
    TZipFile zip;
    zip.Open(in, zmRead);
    std::unique_ptr<TStream> s;
    ASSERT_EQ(ZtTry([&] { s = zip.Read(0); }), "") << "refused on opening";
    std::string got;
    const std::string error = ZtTry([&] {
      const void* held = nullptr;
      const int64_t whole = inPlace ? s->ReadInPlace(held) : -1;
      if (whole > 0) got.assign(static_cast<const char*>(held), size_t(whole));
      char buf[1000];
      for (int64_t n; (n = s->Read(buf, sizeof buf)) > 0;) got.append(buf, size_t(n));
    });
    EXPECT_NE(error.find(c.Error), std::string::npos) << error;
    EXPECT_NE(error.find("word/document.xml"), std::string::npos) << error;
    EXPECT_EQ(got, text.substr(0, got.size())) << "only true bytes are delivered";
    if (c.Delivered >= 0) {
      EXPECT_EQ(zip.BytesDelivered(), c.Delivered);
    }
  }
}

// A deflated entry is handed out in place (from where it was read up to):
// the same bytes as reading, the position at the end, counted in the
// archive's total (and refused by it as a read is), and read again from
// the start without a second inflate; a stored entry is read as ever.
TEST(Zip, EntriesAreReadInPlaceAsTheyAreRead)
{
  std::string text;
  for (int i = 0; i < 30000; ++i) text += std::to_string(i % 977) + ' ';
  const std::string bytes = ZtWrite({{u"a.xml", text}, {u"b.bin", "stored", zcStored}, {u"c.xml", text}});
  TReadOnlyMemoryStream in(bytes.data(), int64_t(bytes.size()));
  const int64_t limit = int64_t(text.size()) * 3 + 5;
  TLimitGuard guard(TQELLimit::ZipTotalBytes, limit);
  TZipFile zip;
  zip.Open(in, zmRead);
  // Opened while the total has room for it (opening checks the size).
  std::unique_ptr<TStream> last = zip.Read(2);
  std::unique_ptr<TStream> s = zip.Read(0);
  const void* held = nullptr;
  ASSERT_EQ(s->ReadInPlace(held), int64_t(text.size()));
  EXPECT_EQ(std::string(static_cast<const char*>(held), text.size()), text);
  EXPECT_EQ(s->GetPosition(), int64_t(text.size()));
  char buf[16];
  EXPECT_EQ(s->Read(buf, sizeof buf), 0);
  EXPECT_EQ(s->ReadInPlace(held), -1) << "nothing left";
  EXPECT_EQ(zip.BytesDelivered(), int64_t(text.size()));
  s->SetPosition(0);
  const void* again = nullptr;
  ASSERT_EQ(s->ReadInPlace(again), int64_t(text.size()));
  EXPECT_EQ(again, held) << "the entry was inflated once";

  std::unique_ptr<TStream> stored = zip.Read(1);
  EXPECT_EQ(stored->ReadInPlace(held), -1);
  EXPECT_EQ(ZtReadEntry(zip, 1), "stored");
  EXPECT_TRUE(OnlyHit(TQELLimit::ZipTotalBytes, 0));

  last->ReadBuffer(buf, 4);
  EXPECT_EQ(std::string(buf, 4), text.substr(0, 4));
  // The rest would pass the total by one byte.
  EXPECT_EQ(ZtTry([&] { last->ReadInPlace(held); }),
            "ZIP archive expands to more than " + std::to_string(limit) + " bytes (at entry \"c.xml\")");
  EXPECT_TRUE(OnlyHit(TQELLimit::ZipTotalBytes));
}

// Written entries are deflated close to zlib's default level (the judge):
// at most 15 % more bytes on document markup; Python's zipfile reads them
// as deflated entries whose CRC-32 holds.
TEST(Zip, WrittenEntriesDeflateCloseToZlibsDefaultLevel)
{
  std::string markup;
  for (int i = 0; i < 4000; ++i)
    markup += "<w:p><w:pPr><w:pStyle w:val=\"Body\"/></w:pPr><w:r><w:rPr><w:b/></w:rPr><w:t>Item " +
              std::to_string(i * 7919 % 10007) + " of the list</w:t></w:r></w:p>";
  const std::string bytes = ZtWrite({{u"word/document.xml", markup}});
  TReadOnlyMemoryStream in(bytes.data(), int64_t(bytes.size()));
  TZipFile zip;
  zip.Open(in, zmRead);
  ASSERT_EQ(zip.FileCount(), 1);
  EXPECT_EQ(zip.FileInfo(0).CompressionMethod, zcDeflate);
  EXPECT_EQ(zip.FileInfo(0).CRC32, ZtCrc(markup));

  z_stream z{};
  ASSERT_EQ(deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY), Z_OK);
  std::string zout(deflateBound(&z, uLong(markup.size())), '\0');
  z.next_in = reinterpret_cast<Bytef*>(markup.data());
  z.avail_in = uInt(markup.size());
  z.next_out = reinterpret_cast<Bytef*>(zout.data());
  z.avail_out = uInt(zout.size());
  ASSERT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
  const int64_t zlibSize = int64_t(z.total_out);
  deflateEnd(&z);
  EXPECT_LE(zip.FileInfo(0).CompressedSize * 100, zlibSize * 115)
      << "ours " << zip.FileInfo(0).CompressedSize << ", zlib " << zlibSize;

  const std::string path = qeltest::TempDir() + "/deflated.zip";
  qeltest::WriteFile(path, bytes);
  const qeltest::ProgramResult py = qeltest::RunProgram(
      {qeltest::DebianPython(), "-c",
       "import sys, zipfile\n"
       "z = zipfile.ZipFile(sys.argv[1])\n"
       "i = z.getinfo('word/document.xml')\n"
       "data = z.read(i)\n"
       "print(i.compress_type, i.compress_size, len(data))\n",
       path});
  ASSERT_TRUE(py.Succeeded()) << py.Describe();
  EXPECT_EQ(py.Out, "8 " + std::to_string(zip.FileInfo(0).CompressedSize) + " " + std::to_string(markup.size()) +
                        "\n");
}

// Cut at every offset, or with the middle cut out and the directory
// kept: opening and reading every entry either works or raises a
// QELException; nothing else happens.
TEST(Zip, TruncationAtEveryOffsetIsAClearErrorOrAWholeRead)
{
  const std::vector<TZtEntry> entries = {{u"[Content_Types].xml", "<Types/>"},
                                         {u"word/document.xml", std::string(700, 'd')},
                                         {u"b.bin", std::string(64, '\x7f'), zcStored}};
  const std::string bytes = ZtWrite(entries);
  const size_t central = bytes.find(std::string("PK\x01\x02", 4));
  ASSERT_NE(central, std::string::npos);
  const std::string tail = bytes.substr(central);
  int opened = 0, whole = 0;
  for (size_t cut = 0; cut < bytes.size(); ++cut) {
    for (const std::string& part : {bytes.substr(0, cut), bytes.substr(0, std::min(cut, central)) + tail}) {
      TReadOnlyMemoryStream in(part.data(), int64_t(part.size()));
      TZipFile zip;
      const std::string error = ZtTry([&] {
        zip.Open(in, zmRead);
        ++opened;
        for (int32_t i = 0; i < zip.FileCount(); ++i) ZtReadEntry(zip, i);
        ++whole;
      });
      (void)error;  // a clear error, or a whole read
    }
  }
  EXPECT_GT(opened, 0);
  EXPECT_GE(whole, 1) << "the whole archive (cut at its directory, directory kept) reads";
}

TEST(Zip, WrongModeAndClosedArchives)
{
  TZipFile zip;
  EXPECT_EQ(zip.Mode(), zmClosed);
  EXPECT_EQ(zip.FileCount(), 0);
  EXPECT_EQ(zip.IndexOf(u"a"), -1);
  TReadOnlyMemoryStream data("x", 1);
  EXPECT_THROW(zip.Add(data, u"a"), EZipException);
  EXPECT_THROW(zip.Read(0), EZipException);
  zip.Close();  // nothing open: nothing happens
  const std::string bytes = ZtWrite({{u"a", "1"}});
  TReadOnlyMemoryStream in(bytes.data(), int64_t(bytes.size()));
  zip.Open(in, zmRead);
  EXPECT_EQ(zip.Mode(), zmRead);
  EXPECT_THROW(zip.Add(data, u"b"), EZipException);
}

// The method for an entry goes by its first bytes: the signatures of
// formats compressed already are stored, anything else (a name is not
// looked at) is deflated. A stream is left where it stood.
TEST(Zip, MethodForAlreadyCompressedData)
{
  const struct {
    std::string Head;
    TZipCompression Method;
  } cases[] = {
      {std::string("\xFF\xD8\xFF\xE0\x00\x10JFIF", 10), zcStored},
      {std::string("\xFF\xD8\xFF", 3), zcStored},
      {std::string("\x89PNG\r\n\x1A\n\x00\x00", 10), zcStored},
      {"GIF87a;", zcStored},
      {"GIF89a", zcStored},
      {std::string("PK\x03\x04\x14\x00", 6), zcStored},
      {std::string("\xFF\xD8", 2), zcDeflate},            // cut short
      {std::string("\x89PNG\r\n\x1A", 7), zcDeflate},    // cut short
      {"GIF88a", zcDeflate},
      {std::string("PK\x05\x06", 4), zcDeflate},         // an empty archive: its end record
      {"<?xml version=\"1.0\"?><w:document/>", zcDeflate},
      {"", zcDeflate},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ZipMethodFor(c.Head.data(), c.Head.size()), c.Method) << c.Head;
    const std::string bytes = "xy" + c.Head;
    TReadOnlyMemoryStream plain(bytes.data(), int64_t(bytes.size()));
    plain.SetPosition(2);
    EXPECT_EQ(ZipMethodFor(plain), c.Method) << c.Head;
    EXPECT_EQ(plain.GetPosition(), 2);
    TMemoryStream mem;
    mem.WriteString(bytes);
    mem.SetPosition(2);
    EXPECT_EQ(ZipMethodFor(mem), c.Method) << c.Head;
    EXPECT_EQ(mem.GetPosition(), 2);
  }
}

}  // namespace
