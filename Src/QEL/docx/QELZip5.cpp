/*
 * Reads and writes ZIP archives over a seekable stream, under limits on entry size, expansion,
 * entry count and total bytes delivered. Opening for reading builds the entries from the central
 * directory or, when no end record is found, from a walk over the local headers, then loads the
 * local headers and indexes the names. An entry copies stored data or inflates it, and checks the
 * CRC-32 when a full pass ends. For writing, AddStream appends entries, and the directory follows
 * at Close. Archive, entries and owner streams hold one shared record, whose stream pointer Close
 * clears so that late readers raise an error.
 */
#include "QEL/docx/QELZip5.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <exception>
#include <limits>
#include <utility>

#include "Platform/CodePage.h"
#include "Platform/Deflate.h"
#include "Platform/QELLimits.h"
#include "Platform/Strings.h"
#include "Platform/Zip.h"

namespace {

// The unit of streamed input and output. It also bounds how far the archive is read ahead for a
// streamed entry, since each refill seeks anew.
constexpr int64_t kZip5Chunk = 65536;
// Entries up to this size are not held to the compression ratio: small
// parts of zeros or repeated markup legitimately deflate far beyond it.
constexpr int64_t kZip5RatioGrace = 1024 * 1024;
// These three are the fixed parts of the records. The name, extra field and comment follow them
// with lengths taken from the record itself.
constexpr int64_t kZip5LocalSize = 30;
constexpr int64_t kZip5CentralSize = 46;
constexpr int64_t kZip5EndSize = 22;
// The format's 32-bit sizes and offsets and 16-bit counts.
constexpr uint64_t kZip5MaxOffset = 0xFFFFFFFFu;
// The entry counts in the end record are 16-bit fields, so one more entry would wrap them to 0.
constexpr int32_t kZip5MaxEntries = 65535;
// Entries up to this size are inflated and deflated in one piece in memory
// (several times faster than zlib's streaming); larger ones are streamed so
// that memory stays flat.
constexpr int64_t kZip5WholeMax = 32 * 1024 * 1024;
// Deflate never expands more than 1032 times: a declared size beyond that
// over the compressed bytes there is a lie, left to the streaming path.
constexpr int64_t kZip5DeflateMaxRatio = 1032;

// Bytes are combined by shifts, lowest first, so the result does not depend on the machine's byte
// order or on P being aligned.
uint16_t Get16(const uint8_t* P)
{
  return uint16_t(P[0] | (P[1] << 8));
}

uint32_t Get32(const uint8_t* P)
{
  // The casts come before the shifts: a byte promoted to int and shifted left by 24 could run into
  // the sign bit.
  return uint32_t(P[0]) | (uint32_t(P[1]) << 8) | (uint32_t(P[2]) << 16) | (uint32_t(P[3]) << 24);
}

void Put16(uint8_t* P, uint16_t V)
{
  P[0] = uint8_t(V);
  P[1] = uint8_t(V >> 8);
}

void Put32(uint8_t* P, uint32_t V)
{
  P[0] = uint8_t(V);
  P[1] = uint8_t(V >> 8);
  P[2] = uint8_t(V >> 16);
  P[3] = uint8_t(V >> 24);
}

std::u16string Zip5Quoted(std::u16string_view AName)
{
  return u"\"" + std::u16string(AName) + u"\"";
}

// Folds only A to Z, so "XL/Styles.xml" and "xl/styles.xml" get one key while letters outside
// ASCII keep their case. Find and both places that fill FIndex must use this same folding, or
// lookups would miss.
std::u16string Zip5FoldAscii(std::u16string_view S)
{
  std::u16string r(S);
  for (char16_t& c : r)
    if (c >= u'A' && c <= u'Z') c = char16_t(c + 32);
  return r;
}

// The bytes mean nothing without the flags of the same record: the UTF-8 bit selects the decoder,
// and without it the name goes through the ANSI code page.
std::u16string Zip5DecodeName(const std::string& ABytes, uint16_t AFlags)
{
  return (AFlags & kZipFlagUtf8) ? U16(ABytes) : AnsiToUnicode(ABytes);
}

TZipCompressionType Zip5CompressionType(uint16_t AMethod, uint16_t AFlags)
{
  if (AMethod != 8 && AMethod != 9) return ctUnknown;
  // For deflate, bits 1 and 2 of the flags hold the level the writer used. Flags of 0x0802, for
  // example, give 2 after the mask and so ctMaximum. They inform the caller and play no part in
  // inflating.
  switch (AFlags & 6) {
    case 0: return ctNormal;
    case 2: return ctMaximum;
    case 4: return ctFast;
    default: return ctSuperFast;
  }
}

// DOS time in the low 16 bits, DOS date in the high 16 bits.
TDateTime Zip5DosToDateTime(uint32_t ADos)
{
  TDateTime d = 0, t = 0;
  // The date packs 7 bits of years since 1980, 4 of month and 5 of day; the time packs 5 of hour,
  // 6 of minute and 5 of half seconds. For 15 March 2024 the high half holds 44, 3 and 15, and 44
  // + 1980 gives 2024 back.
  const int year = int((ADos >> 25) & 0x7F) + 1980, month = int((ADos >> 21) & 0x0F), day = int((ADos >> 16) & 0x1F);
  const int hour = int((ADos >> 11) & 0x1F), minute = int((ADos >> 5) & 0x3F), sec = int(ADos & 0x1F) * 2;
  // The fields can hold impossible values such as month 0 or 15. A bad date gives 0 for the whole
  // result, while a bad time keeps the date and falls back to midnight.
  if (!TryEncodeDate(year, month, day, d)) return 0;
  if (!TryEncodeTime(hour, minute, sec, 0, t)) t = 0;
  return d + t;
}

// Seconds are stored halved, so 13 becomes 6 and is read back as 12.
uint32_t Zip5DateTimeToDos(TDateTime ADate)
{
  int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0, ms = 0;
  DecodeDate(ADate, y, mo, d);
  DecodeTime(ADate, h, mi, s, ms);
  // Seven bits of year reach from 1980 to 1980 + 127 = 2107. A date outside that would spill into
  // other bits, so it becomes the start of 1980, the earliest value the format can hold.
  if (y < 1980 || y > 2107) {
    y = 1980;
    mo = 1;
    d = 1;
    h = mi = s = 0;
  }
  return (uint32_t(y - 1980) << 25) | (uint32_t(mo) << 21) | (uint32_t(d) << 16) | (uint32_t(h) << 11) |
         (uint32_t(mi) << 5) | uint32_t(s / 2);
}

[[noreturn]] void Zip5Invalid()
{
  throw EZipException(u"File is not a valid ZIP file");
}

[[noreturn]] void Zip5DecompressError()
{
  throw EZipException(u"ZLib decompress error");
}

// The name an added entry gets (what follows the last backslash or colon;
// a "//host/share/" prefix dropped).
std::u16string Zip5EntryName(const std::u16string& AFilename)
{
  std::u16string name = AFilename;
  // Everything up to the last backslash or colon goes, so "C:\docs\a.xml" becomes "a.xml". Forward
  // slashes do not count here: "xl/workbook.xml" keeps its folder.
  const size_t cut = name.find_last_of(u"\\:");
  if (cut != std::u16string::npos) name.erase(0, cut + 1);
  std::replace(name.begin(), name.end(), u'\\', u'/');
  const size_t drive = name.find(u":/");
  if (drive != std::u16string::npos) name.erase(0, drive + 2);
  const size_t unc = name.find(u"//");
  if (unc != std::u16string::npos) {
    name.erase(0, unc + 2);
    // Drops two parts, host and share: "//host/share/a.xml" has lost its slashes above, and the
    // two rounds turn "host/share/a.xml" into "share/a.xml" and then "a.xml". With fewer slashes
    // the loop stops early and keeps what is left.
    for (int i = 0; i < 2; ++i) {
      const size_t slash = name.find(u'/');
      if (slash == std::u16string::npos) break;
      name.erase(0, slash + 1);
    }
  }
  return name;
}

bool Zip5IsAscii(std::u16string_view S)
{
  return std::all_of(S.begin(), S.end(), [](char16_t c) { return c < 0x80; });
}

// A raw-inflate state that frees itself.
struct TZip5Inflater {
  z_stream Z{};
  bool Ready = false;
  TZip5Inflater()
  {
    // Negative window bits tell zlib that the data is raw deflate, without the zlib header and
    // checksum. ZIP entries are stored that way, with the CRC-32 kept in the records instead; 15
    // allows the full 32 KiB window.
    if (inflateInit2(&Z, -15) != Z_OK) throw EZipException(u"ZLib decompress error");
    Ready = true;
  }
  ~TZip5Inflater()
  {
    if (Ready) inflateEnd(&Z);
  }
  // A copy would share zlib's internal state, and both destructors would then end it.
  TZip5Inflater(const TZip5Inflater&) = delete;
  TZip5Inflater& operator=(const TZip5Inflater&) = delete;
};

struct TZip5Deflater {
  z_stream Z{};
  bool Ready = false;
  TZip5Deflater()
  {
    // Window bits of -15 match the inflater: raw deflate with a 32 KiB window, as method 8 entries
    // need.
    if (deflateInit2(&Z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
      throw EZipException(u"ZLib compress error");
    Ready = true;
  }
  ~TZip5Deflater()
  {
    if (Ready) deflateEnd(&Z);
  }
  TZip5Deflater(const TZip5Deflater&) = delete;
  TZip5Deflater& operator=(const TZip5Deflater&) = delete;
};

// Used both on a declared size before reading and on the running output of the header scan, where
// no trusted size exists yet. A size equal to the limit passes.
void Zip5CheckEntryBytes(int64_t ASize, const std::u16string& AName)
{
  const int64_t maxEntry = QELLimit(TQELLimit::ZipEntryBytes);
  if (ASize > maxEntry) {
    QELLimitHit(TQELLimit::ZipEntryBytes);
    throw EQELLimitError(u"ZIP entry " + Zip5Quoted(AName) + u" is larger than " + IntToStr(maxEntry) + u" bytes",
                         AName, maxEntry);
  }
}

}  // namespace

// ---- TXLSZipFile ------------------------------------------------------------

// The inflate state of an open deflated entry: the stream, its input buffer
// and how many compressed bytes were taken from the archive.
struct TXLSZipFile::TInflate {
  TZip5Inflater Inf;
  // The stream's next_in points into this buffer between calls, so it may be resized only when
  // avail_in is 0.
  std::vector<uint8_t> In;
  int64_t InPos = 0;  // compressed bytes read so far
  // Set once zlib reports the end of the deflate data. Input left after that point is not fed to
  // inflate any more.
  bool Ended = false;
  // The entry inflated in one piece, when that worked (see ReadDeflated).
  std::unique_ptr<uint8_t[]> Whole;
  // Keeps a failed one-piece attempt from being repeated on the next call. A fresh TInflate clears
  // it, so a rewind may try again.
  bool WholeTried = false;
};

TXLSZipFile::TXLSZipFile(TXLSZipArchive* AParent) : FParent(AParent) {}

TXLSZipFile::~TXLSZipFile()
{
  Close();
}

std::u16string TXLSZipFile::GetName() const
{
  return Zip5DecodeName(FLocalFile.FileName, FLocalFile.GeneralPurposeBitFlag);
}

std::u16string TXLSZipFile::QuotedName() const
{
  return Zip5Quoted(GetName());
}

// The single gate to the archive's stream. The entry keeps the shared record alive, and a null
// Stream in it means that the archive was closed in the meantime, which turns a late read into an
// error.
TStream& TXLSZipFile::ArchiveStream() const
{
  if (!FShared || !FShared->Stream) throw EZipException(u"ZIP archive is closed");
  return *FShared->Stream;
}

// Checks everything that can be judged from the header before any data is read, then starts a new
// pass at position 0. Opening an entry that is already open drops the pass in progress.
void TXLSZipFile::OpenRead()
{
  Close();
  // Called for its exception alone: FShared is used further down and must exist by then.
  ArchiveStream();
  const TLocalFile& lf = FLocalFile;
  const std::u16string name = GetName();
  if (lf.GeneralPurposeBitFlag & kZipFlagEncrypted) throw EZipException(u"ZIP entry " + QuotedName() + u" is encrypted");
  if (lf.CompressionMethod != 0 && lf.CompressionMethod != 8)
    throw EZipException(u"Unsupported compression method");
  if (lf.CompressionMethod == 0 && lf.CompressedSize != lf.UncompressedSize)
    throw EZipException(u"ZIP entry " + QuotedName() + u" is damaged: its stored and declared sizes differ");
  const int64_t size = int64_t(lf.UncompressedSize);
  Zip5CheckEntryBytes(size, name);
  if (size > kZip5RatioGrace) {
    const int64_t ratio = QELLimit(TQELLimit::ZipCompressionRatio);
    const int64_t comp = int64_t(lf.CompressedSize);
    // Refuses a size above ratio times comp without multiplying, so nothing can overflow, and
    // tests for 0 before dividing. With a ratio of 100 and 20,000 compressed bytes, 2,000,000
    // passes (quotient 100, remainder 0) and 2,000,001 does not.
    if (comp <= 0 || size / comp > ratio || (size / comp == ratio && size % comp != 0)) {
      QELLimitHit(TQELLimit::ZipCompressionRatio);
      throw EQELLimitError(u"ZIP entry " + QuotedName() + u" expands more than " + IntToStr(ratio) +
                               u" times its compressed size",
                           name, size);
    }
  }
  const int64_t maxTotal = QELLimit(TQELLimit::ZipTotalBytes);
  // Delivered is shared by the readers of this archive and counts bytes handed out, including
  // bytes read twice. Nothing is reserved here, so several entries opened together can pass this
  // test, and Read checks again.
  if (size > maxTotal - FShared->Delivered) {
    QELLimitHit(TQELLimit::ZipTotalBytes);
    throw EQELLimitError(u"ZIP archive expands to more than " + IntToStr(maxTotal) + u" bytes (at entry " +
                             QuotedName() + u")",
                         name, FShared->Delivered);
  }
  FPos = 0;
  FCrc = 0;
  FCrcValid = true;
  // Exactly one of the two is set: FUncompressed for a stored entry, FDStream for a deflated one.
  // Read and Seek choose their path by it.
  if (lf.CompressionMethod == 0) {
    FUncompressed = true;
  } else {
    FDStream = std::make_unique<TInflate>();
  }
}

// May be called repeatedly. It also frees an entry inflated in one piece, so pointers given out by
// ReadInPlace end here.
void TXLSZipFile::Close()
{
  FDStream.reset();
  FUncompressed = false;
}

// Does nothing until the pass has reached the declared size, and nothing when a Seek broke the
// pass. The last bytes are therefore already in the caller's buffer when a mismatch is raised.
void TXLSZipFile::Finish()
{
  if (FPos != int64_t(FLocalFile.UncompressedSize) || !FCrcValid) return;
  // Cleared before the comparison, so a later call at the end of the same pass does not raise the
  // error again.
  FCrcValid = false;  // checked once per pass
  if (FCrc != FLocalFile.Crc32)
    throw EZipException(u"ZIP entry " + QuotedName() + u" is damaged: CRC-32 mismatch");
}

int64_t TXLSZipFile::ReadStored(uint8_t* ABuffer, int64_t ACount)
{
  TStream& s = ArchiveStream();
  // Positions are relative to where the archive begins in the stream; Base is added only when
  // seeking. The seek is needed on each call because other entries move the same stream.
  const int64_t from = FLocalFile.CompressedDataPos + FPos;
  const int64_t avail = std::max<int64_t>(0, FShared->Size - from);
  const int64_t want = std::min(ACount, avail);
  int64_t got = 0;
  if (want > 0) s.Seek(FShared->Base + from, soBeginning);
  while (got < want) {
    const int64_t n = s.Read(ABuffer + got, want - got);
    if (n <= 0) break;
    got += n;
  }
  // A short read throws rather than returning fewer bytes. Read has not advanced FPos yet, so the
  // position still names the start of the failed call.
  if (got < ACount)
    throw EZipException(u"ZIP entry " + QuotedName() + u" is shorter than its declared size of " +
                        IntToStr(int64_t(FLocalFile.UncompressedSize)) + u" bytes");
  return got;
}

// The first read of a deflated entry of a size that may be held inflates it
// in one piece: its compressed bytes are read, inflated to exactly the
// declared size and checked against the CRC-32. Anything short of a perfect
// entry (damaged, short or long data, a bad CRC-32, bytes missing from the
// archive) leaves the entry to zlib's streaming inflate, which then delivers
// the good bytes and raises the error it always raised; so both ways give
// the same bytes and the same errors.
bool TXLSZipFile::TryInflateWhole()
{
  TInflate& st = *FDStream;
  // Set before the first test, so that each way out counts as an attempt.
  st.WholeTried = true;
  const TLocalFile& lf = FLocalFile;
  const int64_t size = int64_t(lf.UncompressedSize);
  const int64_t comp = int64_t(lf.CompressedSize);
  // The division bounds the allocation below by what the compressed bytes could produce. With
  // 1,000 of them, 1,033,031 / 1032 is 1000 and passes, while 1,033,032 / 1032 is 1001 and goes to
  // streaming.
  if (size <= 0 || size > kZip5WholeMax || comp <= 0 || size / kZip5DeflateMaxRatio > comp) return false;
  const int64_t from = lf.CompressedDataPos;
  // Tested before allocating: the compressed size comes from the file and could claim up to 4 GiB
  // that the archive does not hold. Subtracting from Size keeps the sum from overflowing.
  if (from < 0 || from > FShared->Size || comp > FShared->Size - from) return false;
  std::unique_ptr<uint8_t[]> raw(new uint8_t[size_t(comp)]);
  TStream& s = ArchiveStream();
  s.Seek(FShared->Base + from, soBeginning);
  int64_t got = 0;
  while (got < comp) {
    const int64_t n = s.Read(raw.get() + got, comp - got);
    if (n <= 0) return false;
    got += n;
  }
  std::unique_ptr<uint8_t[]> out(new uint8_t[size_t(size)]);
  // Both tests must hold before the copy is kept, because ReadInPlace later takes the recorded
  // CRC-32 as proven for these bytes.
  if (InflateRawExact(raw.get(), size_t(comp), out.get(), size_t(size)) != irOk ||
      DeflateCrc32(0, out.get(), size_t(size)) != lf.Crc32)
    return false;
  st.Whole = std::move(out);
  return true;
}

int64_t TXLSZipFile::ReadDeflated(uint8_t* ABuffer, int64_t ACount)
{
  TInflate& st = *FDStream;
  // Only a pass at position 0 may try this, since the streaming inflater has then produced
  // nothing. Once streaming has begun, the pass stays with it.
  if (FPos == 0 && !st.WholeTried) TryInflateWhole();
  if (st.Whole) {
    // Read caps each call to the bytes left of the declared size.
    std::memcpy(ABuffer, st.Whole.get() + FPos, size_t(ACount));
    return ACount;
  }
  z_stream& z = st.Inf.Z;
  // The output goes straight into the caller's buffer, so next_out is set on each call, while
  // next_in and the unread input carry over from the last one.
  z.next_out = ABuffer;
  z.avail_out = uInt(ACount);
  while (z.avail_out > 0) {
    if (st.Ended) break;
    if (z.avail_in == 0) {
      const int64_t left = int64_t(FLocalFile.CompressedSize) - st.InPos;
      const int64_t from = FLocalFile.CompressedDataPos + st.InPos;
      // Takes the least of the entry's remaining compressed bytes, one chunk, and what the archive
      // still holds. A result of 0 ends the loop, and the shortfall is reported below.
      const int64_t n = std::min({left, kZip5Chunk, std::max<int64_t>(0, FShared->Size - from)});
      if (n <= 0) break;
      st.In.resize(size_t(n));
      TStream& s = ArchiveStream();
      s.Seek(FShared->Base + from, soBeginning);
      const int64_t got = s.Read(st.In.data(), n);
      if (got <= 0) break;
      st.InPos += got;
      z.next_in = st.In.data();
      z.avail_in = uInt(got);
    }
    const int rc = inflate(&z, Z_NO_FLUSH);
    if (rc == Z_STREAM_END) {
      st.Ended = true;
    } else if (rc != Z_OK && rc != Z_BUF_ERROR) {
      Zip5DecompressError();
    }
  }
  // What zlib did not fill is the shortfall. Full calls leave avail_out at 0 and return ACount; a
  // stream that ended early or ran out of input throws instead.
  const int64_t got = ACount - int64_t(z.avail_out);
  if (got < ACount)
    throw EZipException(u"ZIP entry " + QuotedName() + u" is shorter than its declared size of " +
                        IntToStr(int64_t(FLocalFile.UncompressedSize)) + u" bytes");
  return got;
}

// Throws when AMore further bytes would pass the archive's total. The subtraction form avoids
// overflow, and a sum that lands exactly on the limit is allowed. It only tests; the callers add
// to Delivered after the bytes are there.
void TXLSZipFile::CheckTotal(int64_t AMore)
{
  const int64_t maxTotal = QELLimit(TQELLimit::ZipTotalBytes);
  if (AMore > maxTotal - FShared->Delivered) {
    QELLimitHit(TQELLimit::ZipTotalBytes);
    throw EQELLimitError(u"ZIP archive expands to more than " + IntToStr(maxTotal) + u" bytes (at entry " +
                             QuotedName() + u")",
                         GetName(), FShared->Delivered);
  }
}

// A deflated entry inflated in one piece is handed out where it lies, and
// kept (the caller reads it in place; reading from the start again needs
// no second inflate) until the entry is closed. Counted and checked as
// Read counts and checks the same bytes.
int64_t TXLSZipFile::ReadInPlace(const void*& AData)
{
  // The result -1 means "use Read instead" and leaves the position untouched. Stored entries,
  // entries at their end and passes already being streamed get it.
  if (!IsOpen() || FUncompressed || !FDStream) return -1;
  const int64_t left = int64_t(FLocalFile.UncompressedSize) - FPos;
  TInflate& st = *FDStream;
  if (left <= 0 || !(st.Whole || (FPos == 0 && !st.WholeTried))) return -1;
  // Comes before the inflate, so an entry over the total costs neither memory nor time.
  CheckTotal(left);
  if (!st.Whole) TryInflateWhole();
  if (!st.Whole) return -1;  // not inflated in one piece: streamed by Read
  // Hands out the unread rest: after 40 of 100 bytes were read, the pointer is 40 in and the
  // result is 60. The memory stays the entry's own and is gone after Close, or after a rewind
  // followed by a Read to the end.
  AData = st.Whole.get() + FPos;
  FShared->Delivered += left;
  // The one-piece inflate checked the CRC-32 of the whole entry.
  if (FCrcValid) FCrc = FPos == 0 ? FLocalFile.Crc32 : DeflateCrc32(FCrc, st.Whole.get() + FPos, size_t(left));
  FPos += left;
  Finish();
  return left;
}

// Returns 0 at the end of the entry and otherwise the capped count in full, or throws. A caller
// that asks for more than 1 GiB must therefore loop. FPos, Delivered and the CRC-32 move only
// after the bytes have arrived.
int64_t TXLSZipFile::Read(void* ABuffer, int64_t ACount)
{
  if (!IsOpen()) throw EZipException(u"ZIP file is not open");
  const int64_t left = int64_t(FLocalFile.UncompressedSize) - FPos;
  // At most 1 GiB per call: zlib counts in 32 bits.
  const int64_t n = std::min({std::max<int64_t>(0, ACount), std::max<int64_t>(0, left), int64_t(1) << 30});
  if (n == 0) return 0;
  // Checked against the capped count, so a large buffer offered for a small entry is not refused.
  CheckTotal(n);
  auto* out = static_cast<uint8_t*>(ABuffer);
  const int64_t got = FUncompressed ? ReadStored(out, n) : ReadDeflated(out, n);
  FShared->Delivered += got;
  if (FCrcValid) FCrc = DeflateCrc32(FCrc, out, size_t(got));
  FPos += got;
  // Delivered to the end: the inflated copy goes back to the heap now, for
  // the caller's own work on the bytes to reuse (reading from the start
  // again inflates once more).
  if (FDStream && FPos == int64_t(FLocalFile.UncompressedSize)) FDStream->Whole.reset();
  Finish();
  return got;
}

int64_t TXLSZipFile::Write(const void* ABuffer, int64_t ACount)
{
  (void)ABuffer;
  (void)ACount;
  throw EZipException(u"Not implemented, write");
}

// Stored entries can move freely except from the end. Deflated data has no random access, so there
// a seek rewinds to 0 or moves forward by reading; moving back to any other position throws.
int64_t TXLSZipFile::Seek(int64_t AOffset, TSeekOrigin AOrigin)
{
  if (!IsOpen()) throw EZipException(u"ZIP file is not open");
  if (FUncompressed) {
    int64_t to = FPos;
    if (AOrigin == soBeginning) to = AOffset;
    else if (AOrigin == soCurrent) to = FPos + AOffset;
    else throw EZipException(u"__TODO__");
    to = std::max<int64_t>(0, to);
    // A seek to the current position keeps the running CRC-32, so asking for the position does not
    // cost the check at the end. A target past the end is accepted, and Read then returns 0.
    if (to != FPos) {
      // The CRC-32 is only known for a pass that reads every byte from 0.
      FCrcValid = to == 0;
      FCrc = 0;
      FPos = to;
    }
    return FPos;
  }
  if (AOrigin == soCurrent && AOffset == 0) return FPos;
  int64_t to = -1;
  if (AOrigin == soBeginning) to = AOffset;
  else if (AOrigin == soCurrent) to = FPos + AOffset;
  if (to == 0 && AOrigin == soBeginning) {
    // A copy inflated in one piece serves the new pass as it is. Otherwise a new state is made,
    // because the streaming inflater cannot run backwards.
    if (!FDStream->Whole) FDStream = std::make_unique<TInflate>();
    FPos = 0;
    FCrc = 0;
    FCrcValid = true;
    return 0;
  }
  if (AOrigin == soEnd || to < FPos) throw EZipException(u"Invalid stream operation");
  uint8_t drop[4096];
  // Skipped bytes go through Read, so they count towards the total and keep the CRC-32 valid. From
  // 5,000 to 14,000 this reads 4,096, 4,096 and 808 bytes. At the end of the entry Read returns 0
  // and the seek stops there.
  while (FPos < to) {
    const int64_t n = Read(drop, std::min<int64_t>(int64_t(sizeof drop), to - FPos));
    if (n <= 0) break;
  }
  return FPos;
}

// Starts its own pass and closes the entry afterwards, so a pass the caller had in progress is
// lost. Reading the last byte triggers the CRC-32 check before that last block is written out.
void TXLSZipFile::_SaveToStream(TStream& AStream)
{
  OpenRead();
  uint8_t buf[4095];
  int64_t left = int64_t(FLocalFile.UncompressedSize);
  while (left > 0) {
    const int64_t n = Read(buf, std::min<int64_t>(left, int64_t(sizeof buf)));
    if (n <= 0) break;
    AStream.WriteBuffer(buf, n);
    left -= n;
  }
  Close();
}

// ---- TXLSZipArchive ---------------------------------------------------------

TXLSZipArchive::TXLSZipArchive() = default;

// Compares with the count taken when the file was opened, not with 0: an archive created and
// finished during another exception's unwinding still writes its file. Call Close explicitly to
// learn of a failed final write.
TXLSZipArchive::~TXLSZipArchive()
{
  // Freed while an error is on its way out: the file named is not touched.
  if (std::uncaught_exceptions() > FOwnedExceptions) FOwnedFileName.clear();
  try {
    Close();
  } catch (...) {
    // Nothing throws from a destructor; a failed final write is lost.
  }
}

// For a new archive, OffsetOfStartOfCentralDirectory starts at 0 and serves as the position where
// the next entry goes. FCentralBytes adds up the directory still to be written.
void TXLSZipArchive::ResetEnd()
{
  FEndOfCentralDir = TEndOfCentralDir{};
  FEndOfCentralDir.EndOfCentralDirSignature = kZipEndSignature;
  FEndOfCentralDirPos = 0;
  FCentralBytes = 0;
}

void TXLSZipArchive::OpenRead(const std::u16string& AFilename)
{
  Close();
  auto file = std::make_unique<TFileStream>(AFilename, fmOpenRead | fmShareDenyWrite);
  OpenRead(*file);
  // Ownership is taken last. The stream overload begins with Close, which would free a file
  // already stored here; and if that overload throws, the local pointer still frees it.
  FOwned = std::move(file);
  FOwnsStream = true;
}

void TXLSZipArchive::OpenRead(TStream& AStream)
{
  Close();
  FShared = std::make_shared<TXLSZipShared>();
  FShared->Stream = &AStream;
  // The archive begins at the stream's current position, so it may be embedded after other data.
  // Size is measured once here, and the stream must stay alive until Close.
  FShared->Base = AStream.GetPosition();
  FShared->Size = std::max<int64_t>(0, AStream.GetSize() - FShared->Base);
  FStream = &AStream;
  FOpenMode = xzomRead;
  FHasBadEntries = false;
  ResetEnd();
  try {
    ReadDirectory();
  } catch (...) {
    Close();
    throw;
  }
}

// Nothing touches the file on disk until Close succeeds in building the archive. An earlier
// failure leaves an existing file as it was.
void TXLSZipArchive::OpenWrite(const std::u16string& AFilename)
{
  Close();
  // The archive is made in memory and put in the file's place by Close.
  auto file = std::make_unique<TMemoryStream>();
  OpenWrite(*file);
  FOwned = std::move(file);
  FOwnsStream = true;
  // Set after the stream overload, whose own Close clears the name. A nonempty name also tells
  // Close that FOwned is a TMemoryStream.
  FOwnedFileName = AFilename;
  FOwnedExceptions = std::uncaught_exceptions();
}

// The stream is borrowed and must allow seeking back, since AddStream rewrites headers. The
// archive has no directory until Close, which must therefore run while the stream still exists.
void TXLSZipArchive::OpenWrite(TStream& AStream)
{
  Close();
  FShared = std::make_shared<TXLSZipShared>();
  FShared->Stream = &AStream;
  FShared->Base = AStream.GetPosition();
  FStream = &AStream;
  FOpenMode = xzomWrite;
  ResetEnd();
}

// Reads exactly ACount bytes or returns false, in which case the buffer may be partly filled. The
// range test subtracts instead of adding, so sizes taken from the file cannot overflow it.
bool TXLSZipArchive::ReadAt(int64_t APos, void* ABuffer, int64_t ACount) const
{
  if (APos < 0 || ACount < 0 || APos > FShared->Size || ACount > FShared->Size - APos) return false;
  // Empty names, extra fields and comments end up here, even at the very end of the archive, and
  // count as read.
  if (ACount == 0) return true;
  FStream->Seek(FShared->Base + APos, soBeginning);
  int64_t done = 0;
  auto* p = static_cast<uint8_t*>(ABuffer);
  while (done < ACount) {
    const int64_t n = FStream->Read(p + done, ACount - done);
    if (n <= 0) return false;
    done += n;
  }
  return true;
}

// Leaves the stream just behind the written bytes. AddStream relies on that to append the name
// after the first header write.
void TXLSZipArchive::WriteAt(int64_t APos, const void* ABuffer, int64_t ACount)
{
  FStream->Seek(FShared->Base + APos, soBeginning);
  FStream->WriteBuffer(ABuffer, ACount);
}

// Returns the position in FItems or -1. Entries left out of the index because of a broken name can
// still be reached through GetItems.
int32_t TXLSZipArchive::Find(const std::u16string& AFilename) const
{
  const auto it = FIndex.find(Zip5FoldAscii(AFilename));
  return it == FIndex.end() ? -1 : it->second;
}

TXLSZipFile& TXLSZipArchive::GetItems(int32_t AIndex) const
{
  if (AIndex < 0 || AIndex >= Count()) throw EZipException(u"ZIP entry index " + IntToStr(AIndex) + u" out of range");
  // The entry belongs to the archive and is destroyed by Close. Adding entries does not move it,
  // since FItems holds pointers.
  return *FItems[size_t(AIndex)];
}

// Fills in what the central record tells. The caller must supply FLocalFile afterwards, because
// reading uses the local data position, sizes and CRC-32.
TXLSZipFile& TXLSZipArchive::AppendEntry(const TCentralDirectoryFile& ACentral)
{
  auto f = std::make_unique<TXLSZipFile>(this);
  f->FShared = FShared;
  f->FCentralDirectoryFile = ACentral;
  f->FDate = Zip5DosToDateTime(ACentral.LastModFileTimeDate);
  f->FIsEncrypted = (ACentral.GeneralPurposeBitFlag & kZipFlagEncrypted) != 0;
  // Bit 0x10 is the directory attribute of DOS and Windows.
  f->FIsFolder = (ACentral.ExternalFileAttributes & 0x10) != 0;
  f->FCompressionType = Zip5CompressionType(ACentral.CompressionMethod, ACentral.GeneralPurposeBitFlag);
  FItems.push_back(std::move(f));
  return *FItems.back();
}

void TXLSZipArchive::ReadDirectory()
{
  // The scan is used only when no end record is found; a directory that is found but damaged
  // raises an error instead. Both ways then load the local headers, so entries from a scan get the
  // same name checks.
  if (FindEndOfCentralDir()) {
    ParseCentralDir();
  } else {
    if (!ScanLocalHeaders()) return;  // neither: an empty archive
    FHasBadEntries = true;
  }
  LoadLocalHeaders();
}

bool TXLSZipArchive::FindEndOfCentralDir()
{
  const int64_t size = FShared->Size;
  if (size < kZip5EndSize) return false;
  // Everything the three windows can look at, read once.
  const int64_t lo = std::max<int64_t>(0, size - (kZip5EndSize + 65536 + 1024));
  std::vector<uint8_t> tail(size_t(size - lo));
  if (!ReadAt(lo, tail.data(), int64_t(tail.size()))) return false;
  struct TWindow {
    int64_t W, Start;
  };
  // The windows reach back to size - 278, size - 1302 and size - 66582. The last equals the start
  // of the tail buffer, so p - lo does not go below 0, and starting at size - 22 leaves room for a
  // whole end record.
  const TWindow windows[3] = {{256, size - 22}, {1024, size - 278}, {65536, size - 1046}};
  for (int w = 0; w < 3; ++w) {
    int64_t W = windows[w].W;
    if (w == 0) W = std::min(W, size);
    else if (W > size) return false;
    int64_t p = windows[w].Start;
    int64_t n = W;
    while (n >= 0 && p >= 0) {
      const uint8_t* b = tail.data() + (p - lo);
      if (Get32(b) == kZipEndSignature) {
        FEndOfCentralDirPos = uint32_t(p);
        FEndOfCentralDir.EndOfCentralDirSignature = Get32(b);
        FEndOfCentralDir.NumberOfThisDisk = Get16(b + 4);
        FEndOfCentralDir.NumberOfTheDiskWithTheStart = Get16(b + 6);
        FEndOfCentralDir.TotalNumberOfEntriesOnThisDisk = Get16(b + 8);
        FEndOfCentralDir.TotalNumberOfEntries = Get16(b + 10);
        FEndOfCentralDir.SizeOfTheCentralDirectory = Get32(b + 12);
        FEndOfCentralDir.OffsetOfStartOfCentralDirectory = Get32(b + 16);
        FEndOfCentralDir.ZipfileCommentLength = Get16(b + 20);
        return true;
      }
      // After a 0x50 that is not the signature, the three positions before it can be skipped: a
      // signature starting there would need 0x50 as its second, third or fourth byte, and it is 50
      // 4B 05 06.
      const int64_t step = b[0] != 0x50 ? 1 : 4;
      p -= step;
      n -= step;
    }
    if (W < 256) return false;
  }
  return false;
}

void TXLSZipArchive::ParseCentralDir()
{
  // A 16-bit field, so at most 65535 whatever the file claims. The limit is checked before the
  // first record is read.
  const int32_t count = FEndOfCentralDir.TotalNumberOfEntriesOnThisDisk;
  const int64_t maxCount = QELLimit(TQELLimit::ZipEntryCount);
  if (count > maxCount) {
    QELLimitHit(TQELLimit::ZipEntryCount);
    throw EQELLimitError(u"ZIP archive has more than " + IntToStr(maxCount) + u" entries", u"", maxCount);
  }
  int64_t pos = FEndOfCentralDir.OffsetOfStartOfCentralDirectory;
  // Whatever fails while the records are read becomes one "not a valid ZIP" error, a failed
  // allocation included. Limit errors keep their type, so a caller can tell a refused archive from
  // a damaged one.
  try {
    for (int32_t i = 0; i < count; ++i) {
      uint8_t h[kZip5CentralSize];
      if (!ReadAt(pos, h, kZip5CentralSize)) Zip5Invalid();
      TCentralDirectoryFile c;
      c.CentralFileHeaderSignature = Get32(h);
      c.VersionMadeBy = Get16(h + 4);
      c.VersionNeededToExtract = Get16(h + 6);
      c.GeneralPurposeBitFlag = Get16(h + 8);
      c.CompressionMethod = Get16(h + 10);
      c.LastModFileTimeDate = Get32(h + 12);
      c.Crc32 = Get32(h + 16);
      c.CompressedSize = Get32(h + 20);
      c.UncompressedSize = Get32(h + 24);
      c.FilenameLength = Get16(h + 28);
      c.ExtraFieldLength = Get16(h + 30);
      c.FileCommentLength = Get16(h + 32);
      c.DiskNumberStart = Get16(h + 34);
      c.InternalFileAttributes = Get16(h + 36);
      c.ExternalFileAttributes = Get32(h + 38);
      c.RelativeOffsetOfLocalHeader = Get32(h + 42);
      pos += kZip5CentralSize;
      // The three lengths are 16-bit, so these buffers stay below 64 KiB each even when the record
      // is wrong; ReadAt then decides whether the bytes exist.
      c.FileName.resize(c.FilenameLength);
      c.ExtraField.resize(c.ExtraFieldLength);
      c.FileComment.resize(c.FileCommentLength);
      if (!ReadAt(pos, c.FileName.data(), c.FilenameLength)) Zip5Invalid();
      pos += c.FilenameLength;
      if (!ReadAt(pos, c.ExtraField.data(), c.ExtraFieldLength)) Zip5Invalid();
      pos += c.ExtraFieldLength;
      if (!ReadAt(pos, c.FileComment.data(), c.FileCommentLength)) Zip5Invalid();
      pos += c.FileCommentLength;
      AppendEntry(c);
    }
  } catch (const EQELLimitError&) {
    throw;
  } catch (...) {
    Zip5Invalid();
  }
}

void TXLSZipArchive::LoadLocalHeaders()
{
  for (size_t i = 0; i < FItems.size(); ++i) {
    TXLSZipFile& f = *FItems[i];
    const TCentralDirectoryFile& c = f.FCentralDirectoryFile;
    const int64_t at = c.RelativeOffsetOfLocalHeader;
    uint8_t h[kZip5LocalSize];
    // The signature is tested on 4 bytes first, then the full header is read. An entry whose
    // offset does not lead to a local header makes the whole archive fail to open.
    if (!ReadAt(at, h, 4) || Get32(h) != kZipLocalSignature) throw EZipException(u"Unknown zip file");
    if (!ReadAt(at, h, kZip5LocalSize)) throw EZipException(u"Unknown zip file");
    TLocalFile l;
    l.LocalFileHeaderSignature = Get32(h);
    l.VersionNeededToExtract = Get16(h + 4);
    l.GeneralPurposeBitFlag = Get16(h + 6);
    l.CompressionMethod = Get16(h + 8);
    l.LastModFileTimeDate = Get32(h + 10);
    l.Crc32 = Get32(h + 14);
    l.CompressedSize = Get32(h + 18);
    l.UncompressedSize = Get32(h + 22);
    l.FilenameLength = Get16(h + 26);
    l.ExtraFieldLength = Get16(h + 28);
    l.FileName.resize(l.FilenameLength);
    l.ExtraField.resize(l.ExtraFieldLength);
    if (!ReadAt(at + kZip5LocalSize, l.FileName.data(), l.FilenameLength) ||
        !ReadAt(at + kZip5LocalSize + l.FilenameLength, l.ExtraField.data(), l.ExtraFieldLength))
      throw EZipException(u"Unknown zip file");
    // Computed from the local lengths, because the local extra field may differ in length from the
    // central one. A header at 100 with an 8-byte name and no extra field puts the data at 100 +
    // 30 + 8 = 138.
    l.CompressedDataPos = at + kZip5LocalSize + l.FilenameLength + l.ExtraFieldLength;
    if (l.GeneralPurposeBitFlag & kZipFlagDescriptor) {
      // The sizes follow the data. The directory's sizes stand unless a
      // descriptor right after the data agrees with them on the
      // compressed size (its signature is optional in the wild).
      l.Crc32 = c.Crc32;
      l.CompressedSize = c.CompressedSize;
      l.UncompressedSize = c.UncompressedSize;
      uint8_t d[16];
      const int64_t dpos = l.CompressedDataPos + int64_t(c.CompressedSize);
      // With a signature the compressed size is at byte 8 of 16, without it at byte 4 of 12. The
      // short form is read separately, since fewer than 16 bytes may be left. On a match the
      // descriptor's CRC-32 and uncompressed size replace the directory's.
      if (ReadAt(dpos, d, 16) && Get32(d) == kZipDescriptorSignature && Get32(d + 8) == c.CompressedSize) {
        l.Crc32 = Get32(d + 4);
        l.UncompressedSize = Get32(d + 12);
      } else if (ReadAt(dpos, d, 12) && Get32(d) != kZipDescriptorSignature && Get32(d + 4) == c.CompressedSize) {
        l.Crc32 = Get32(d);
        l.UncompressedSize = Get32(d + 8);
      }
    }
    f.FLocalFile = std::move(l);
    // A name its record misnames as UTF-8 is no name to look up (the
    // entry costs only itself).
    if (ZipNameIsBroken(c.FileName, c.GeneralPurposeBitFlag) ||
        ZipNameIsBroken(f.FLocalFile.FileName, f.FLocalFile.GeneralPurposeBitFlag))
      continue;
    // Two entries whose names differ at most in the case of ASCII letters
    // (Find can't tell them apart, and other readers would choose
    // differently): the archive is refused.
    const auto [known, added] = FIndex.emplace(Zip5FoldAscii(f.GetName()), int32_t(i));
    if (!added) {
      // On a clash emplace keeps the first entry, so known gives its index. The message shows both
      // spellings only when they differ in case.
      const std::u16string first = FItems[size_t(known->second)]->GetName();
      throw EZipException(u"Invalid ZIP archive: two entries named " + Zip5Quoted(first) +
                          (first == f.GetName() ? std::u16string() : u" and " + Zip5Quoted(f.GetName())));
    }
  }
}

// Walks from header to header and builds the central records the directory would have held. It
// stops without an error at the first place it cannot follow, keeping the entries found so far;
// limit errors do leave it.
bool TXLSZipArchive::ScanLocalHeaders()
{
  FItems.clear();
  FIndex.clear();
  FLocalHeaderNumFiles = 0;
  const int64_t size = FShared->Size;
  const int64_t maxCount = QELLimit(TQELLimit::ZipEntryCount);
  int64_t p = 0;
  uint64_t centralSize = 0;
  std::vector<uint8_t> buf;
  for (;;) {
    uint8_t h[kZip5LocalSize];
    if (!ReadAt(p, h, 4) || Get32(h) != kZipLocalSignature) break;
    if (!ReadAt(p, h, kZip5LocalSize)) break;
    if (FLocalHeaderNumFiles >= maxCount) {
      QELLimitHit(TQELLimit::ZipEntryCount);
      throw EQELLimitError(u"ZIP archive has more than " + IntToStr(maxCount) + u" entries", u"", maxCount);
    }
    TCentralDirectoryFile c;
    c.CentralFileHeaderSignature = kZipCentralSignature;
    c.VersionMadeBy = 20;
    c.VersionNeededToExtract = Get16(h + 4);
    c.GeneralPurposeBitFlag = Get16(h + 6);
    c.CompressionMethod = Get16(h + 8);
    c.LastModFileTimeDate = Get32(h + 10);
    c.Crc32 = Get32(h + 14);
    c.CompressedSize = Get32(h + 18);
    c.UncompressedSize = Get32(h + 22);
    c.FilenameLength = Get16(h + 26);
    c.ExtraFieldLength = Get16(h + 28);
    c.FileName.resize(c.FilenameLength);
    c.ExtraField.resize(c.ExtraFieldLength);
    if (!ReadAt(p + kZip5LocalSize, c.FileName.data(), c.FilenameLength) ||
        !ReadAt(p + kZip5LocalSize + c.FilenameLength, c.ExtraField.data(), c.ExtraFieldLength))
      break;
    // Counted before the end of the data is known. A single entry that cannot be followed still
    // makes the result true, so the archive is marked as having bad entries rather than taken as
    // empty.
    ++FLocalHeaderNumFiles;
    const int64_t data = p + kZip5LocalSize + c.FilenameLength + c.ExtraFieldLength;
    int64_t next = data + int64_t(c.CompressedSize);
    const std::u16string name = Zip5DecodeName(c.FileName, c.GeneralPurposeBitFlag);
    if (c.GeneralPurposeBitFlag & kZipFlagDescriptor) {
      if (c.CompressionMethod == 8) {
        // Inflate to find where the data ends; the CRC-32 and size come out
        // on the way, so a missing descriptor costs nothing.
        TZip5Inflater inf;
        std::vector<uint8_t> out(static_cast<size_t>(kZip5Chunk));
        int64_t in = data;
        uint32_t crc = 0;
        int64_t produced = 0;
        bool ended = false;
        while (!ended) {
          if (inf.Z.avail_in == 0) {
            const int64_t n = std::min(kZip5Chunk, size - in);
            if (n <= 0) break;
            buf.resize(size_t(n));
            if (!ReadAt(in, buf.data(), n)) break;
            in += n;
            inf.Z.next_in = buf.data();
            inf.Z.avail_in = uInt(n);
          }
          inf.Z.next_out = out.data();
          inf.Z.avail_out = uInt(out.size());
          const int rc = inflate(&inf.Z, Z_NO_FLUSH);
          const int64_t got = int64_t(out.size()) - int64_t(inf.Z.avail_out);
          crc = uint32_t(crc32(crc, out.data(), uInt(got)));
          produced += got;
          // Tested after each output block, so an endless expansion is stopped on the way. The
          // output itself is overwritten by the next round and not kept.
          Zip5CheckEntryBytes(produced, name);
          if (rc == Z_STREAM_END) ended = true;
          else if (rc != Z_OK && rc != Z_BUF_ERROR) break;
        }
        if (!ended) break;  // the data's end can't be found: the scan stops here
        // zlib reads ahead, so the unread input is taken off. With data at 100, 65,536 bytes
        // loaded and 65,136 of them unread, 65,636 - 65,136 - 100 gives 400 compressed bytes.
        const int64_t consumed = in - int64_t(inf.Z.avail_in) - data;
        if (consumed > int64_t(kZip5MaxOffset) || produced > int64_t(kZip5MaxOffset)) break;
        c.Crc32 = crc;
        c.CompressedSize = uint32_t(consumed);
        c.UncompressedSize = uint32_t(produced);
        next = data + consumed;
        uint8_t d[16];
        // Steps over the descriptor in its 16-byte or 12-byte form. If neither fits, next stays
        // right behind the data.
        if (ReadAt(next, d, 16) && Get32(d) == kZipDescriptorSignature && Get32(d + 8) == c.CompressedSize)
          next += 16;
        else if (ReadAt(next, d, 12) && Get32(d + 4) == c.CompressedSize)
          next += 12;
      } else if (c.CompressionMethod == 0) {
        // Stored: the first descriptor whose compressed size is its own
        // distance from the data.
        bool found = false;
        int64_t q = data;
        while (!found && q + 16 <= size) {
          // Blocks overlap by 15 bytes, so a 16-byte descriptor lying across two blocks is seen
          // whole in the second. A full block of 65,551 bytes tests 65,536 positions, and q then
          // moves on by exactly that many.
          const int64_t n = std::min(kZip5Chunk + 15, size - q);
          buf.resize(size_t(n));
          if (!ReadAt(q, buf.data(), n)) break;
          for (int64_t k = 0; k + 16 <= n; ++k) {
            const uint8_t* b = buf.data() + k;
            if (b[0] == 0x50 && Get32(b) == kZipDescriptorSignature && int64_t(Get32(b + 8)) == q + k - data &&
                Get32(b + 12) == Get32(b + 8)) {
              c.Crc32 = Get32(b + 4);
              c.CompressedSize = Get32(b + 8);
              c.UncompressedSize = Get32(b + 12);
              next = q + k + 16;
              found = true;
              break;
            }
          }
          q += n - 15;
        }
        if (!found) break;
      } else {
        break;  // no way to find the end of the data
      }
    }
    // Local headers carry no attributes, so a trailing slash in the name decides between folder
    // and file.
    c.ExternalFileAttributes = (!c.FileName.empty() && c.FileName.back() == '/') ? 0x10 : 0x20;
    c.RelativeOffsetOfLocalHeader = uint32_t(p);
    centralSize += uint64_t(kZip5CentralSize) + c.FilenameLength + c.ExtraFieldLength;
    AppendEntry(c);
    p = next;
    // An entry whose data runs past the end is already listed at this point; the walk only goes no
    // further. Keeping p within 32 bits makes the offset cast above exact.
    if (p > size || p > int64_t(kZip5MaxOffset)) break;
  }
  FEndOfCentralDir = TEndOfCentralDir{};
  FEndOfCentralDir.EndOfCentralDirSignature = kZipEndSignature;
  FEndOfCentralDir.TotalNumberOfEntriesOnThisDisk = uint16_t(FItems.size());
  FEndOfCentralDir.TotalNumberOfEntries = uint16_t(FItems.size());
  FEndOfCentralDir.SizeOfTheCentralDirectory = uint32_t(std::min<uint64_t>(centralSize, kZip5MaxOffset));
  FEndOfCentralDir.OffsetOfStartOfCentralDirectory = uint32_t(std::min<int64_t>(p, int64_t(kZip5MaxOffset)));
  return FLocalHeaderNumFiles > 0;
}

// Adds the bytes from AStream's current position to its end as one entry. Names, counts and sizes
// are checked before anything is written, and the archive's own records change only after the data
// is complete, so a failed call leaves the earlier entries intact.
void TXLSZipArchive::AddStream(const std::u16string& AFilename, TStream& AStream)
{
  if (FOpenMode != xzomWrite || !FStream) throw EZipException(u"ZIP archive is not open for writing");
  // The duplicate test uses the shortened name: "C:\a\x.xml" and "D:\b\x.xml" both become "x.xml",
  // and the second is refused.
  const std::u16string name = Zip5EntryName(AFilename);
  if (name.empty()) throw EZipException(u"ZIP entry name is empty");
  if (Find(name) >= 0) throw EZipException(u"Duplicate file \"" + name + u"\" in Zip");
  if (Count() >= kZip5MaxEntries)
    throw EZipException(u"ZIP archive can not hold more than " + IntToStr(kZip5MaxEntries) + u" entries");
  const int64_t s = std::max<int64_t>(0, AStream.GetSize() - AStream.GetPosition());
  if (uint64_t(s) > kZip5MaxOffset)
    throw EZipException(u"ZIP entry " + Zip5Quoted(name) + u" is too large: 4 GiB or more");
  const bool ascii = Zip5IsAscii(name);
  const std::string bytes = U8(name);
  if (bytes.size() > 0xFFFF) throw EZipException(u"ZIP entry name " + Zip5Quoted(name) + u" is too long");
  // ASCII names have the same bytes either way, so the UTF-8 flag is set only when it matters.
  const uint16_t flags = ascii ? 0 : kZipFlagUtf8;
  // Data compressed already (pictures, embedded packages) is stored.
  const bool store = s == 0 || ZipMethodFor(AStream) == zcStored;
  const uint16_t method = store ? 0 : 8;
  const uint32_t dos = Zip5DateTimeToDos(Now());
  const uint32_t offset = FEndOfCentralDir.OffsetOfStartOfCentralDirectory;
  // Room the archive must keep for the central records and the end record.
  const uint64_t tail = FCentralBytes + uint64_t(kZip5CentralSize) + bytes.size() + uint64_t(kZip5EndSize);
  const auto tooLarge = [&] {
    return EZipException(u"ZIP archive would reach 4 GiB at entry " + Zip5Quoted(name));
  };
  if (uint64_t(offset) + uint64_t(kZip5LocalSize) + bytes.size() + tail > kZip5MaxOffset) throw tooLarge();

  TLocalFile l;
  l.LocalFileHeaderSignature = kZipLocalSignature;
  l.VersionNeededToExtract = 20;
  l.GeneralPurposeBitFlag = flags;
  l.CompressionMethod = method;
  l.LastModFileTimeDate = dos;
  l.UncompressedSize = uint32_t(s);
  l.FilenameLength = uint16_t(bytes.size());
  l.FileName = bytes;
  l.CompressedDataPos = int64_t(offset) + kZip5LocalSize + int64_t(bytes.size());

  // Written once ahead of the data to hold the place, then again over the same 30 bytes once the
  // CRC-32 and compressed size are known. That way no descriptor is needed after the data.
  const auto writeLocal = [&] {
    uint8_t h[kZip5LocalSize];
    Put32(h, l.LocalFileHeaderSignature);
    Put16(h + 4, l.VersionNeededToExtract);
    Put16(h + 6, l.GeneralPurposeBitFlag);
    Put16(h + 8, l.CompressionMethod);
    Put32(h + 10, l.LastModFileTimeDate);
    Put32(h + 14, l.Crc32);
    Put32(h + 18, l.CompressedSize);
    Put32(h + 22, l.UncompressedSize);
    Put16(h + 26, l.FilenameLength);
    Put16(h + 28, l.ExtraFieldLength);
    WriteAt(offset, h, kZip5LocalSize);
  };
  try {
    writeLocal();
    FStream->WriteBuffer(bytes.data(), int64_t(bytes.size()));
    if (s > 0 && store) {
      std::vector<uint8_t> in(size_t(std::min(s, kZip5Chunk)));
      uint32_t crc = 0;
      // The stored size is known beforehand, so the limit is tested before any data is copied.
      // Deflated sizes are known only afterwards and are tested before the bytes are written.
      if (uint64_t(l.CompressedDataPos) + uint64_t(s) + tail > kZip5MaxOffset) throw tooLarge();
      for (int64_t left = s; left > 0;) {
        const int64_t n = std::min(left, kZip5Chunk);
        AStream.ReadBuffer(in.data(), n);
        crc = DeflateCrc32(crc, in.data(), size_t(n));
        FStream->WriteBuffer(in.data(), n);
        left -= n;
      }
      l.Crc32 = crc;
      l.CompressedSize = uint32_t(s);
      writeLocal();
    } else if (s > 0 && s <= kZip5WholeMax) {
      // In one piece: the bytes of a memory stream are taken where they
      // are, any other stream's are read first.
      std::unique_ptr<uint8_t[]> copy;
      const uint8_t* in = nullptr;
      auto* mem = dynamic_cast<TMemoryStream*>(&AStream);
      if (mem && mem->GetPosition() + s <= mem->GetSize()) {
        in = mem->Memory() + mem->GetPosition();
        // Moves the source on as a read would, so it ends up at its end whichever branch was
        // taken.
        mem->Seek(s, soCurrent);
      } else {
        copy.reset(new uint8_t[size_t(s)]);
        AStream.ReadBuffer(copy.get(), s);
        in = copy.get();
      }
      // The bound is the buffer size needed for data that does not shrink, so the output buffer is
      // sized before compressing.
      const size_t bound = DeflateRawBound(size_t(s));
      std::unique_ptr<uint8_t[]> out(new uint8_t[bound]);
      const size_t written = DeflateRaw(in, size_t(s), out.get(), bound, kDeflateWriteLevel);
      if (uint64_t(l.CompressedDataPos) + written + tail > kZip5MaxOffset) throw tooLarge();
      FStream->WriteBuffer(out.get(), int64_t(written));
      l.Crc32 = DeflateCrc32(0, in, size_t(s));
      l.CompressedSize = uint32_t(written);
      writeLocal();
    } else if (s > 0) {
      TZip5Deflater def;
      std::vector<uint8_t> in(size_t(std::min(s, kZip5Chunk)));
      std::vector<uint8_t> out(static_cast<size_t>(kZip5Chunk));
      uint32_t crc = 0;
      uint64_t written = 0;
      int64_t left = s;
      bool done = false;
      while (!done) {
        int flush = Z_NO_FLUSH;
        if (def.Z.avail_in == 0) {
          if (left > 0) {
            const int64_t n = std::min(left, kZip5Chunk);
            AStream.ReadBuffer(in.data(), n);
            crc = DeflateCrc32(crc, in.data(), size_t(n));
            left -= n;
            def.Z.next_in = in.data();
            def.Z.avail_in = uInt(n);
          }
        }
        // Goes out together with the last input chunk and stays set from then on. Several rounds
        // may follow, each emptying one output block, until zlib reports the end of the stream.
        if (left == 0) flush = Z_FINISH;
        def.Z.next_out = out.data();
        def.Z.avail_out = uInt(out.size());
        const int rc = deflate(&def.Z, flush);
        if (rc == Z_STREAM_ERROR) throw EZipException(u"ZLib compress error");
        const int64_t got = int64_t(out.size()) - int64_t(def.Z.avail_out);
        written += uint64_t(got);
        if (uint64_t(l.CompressedDataPos) + written + tail > kZip5MaxOffset) throw tooLarge();
        FStream->WriteBuffer(out.data(), got);
        if (rc == Z_STREAM_END) done = true;
      }
      l.Crc32 = crc;
      l.CompressedSize = uint32_t(written);
      writeLocal();
    }
  } catch (...) {
    // The entry is not added; what was written of it is dropped where the
    // stream allows, and is overwritten by the next entry in any case.
    try {
      // Has its own try because a stream may refuse to shrink; that failure must not replace the
      // error being passed on.
      FStream->SetSize(FShared->Base + int64_t(offset));
    } catch (...) {
    }
    throw;
  }
  const int64_t end = l.CompressedDataPos + int64_t(l.CompressedSize);
  // The last header write left the stream just after the 30 bytes at the entry's start. This puts
  // it back behind the data.
  FStream->Seek(FShared->Base + end, soBeginning);

  TCentralDirectoryFile c;
  c.CentralFileHeaderSignature = kZipCentralSignature;
  c.VersionMadeBy = 20;
  c.VersionNeededToExtract = 20;
  c.GeneralPurposeBitFlag = flags;
  c.CompressionMethod = method;
  c.LastModFileTimeDate = dos;
  c.Crc32 = l.Crc32;
  c.CompressedSize = l.CompressedSize;
  c.UncompressedSize = l.UncompressedSize;
  c.FilenameLength = l.FilenameLength;
  c.ExternalFileAttributes = 0x20;
  c.RelativeOffsetOfLocalHeader = offset;
  c.FileName = bytes;

  // From here the entry counts. The directory's start moves behind its data, which is also where
  // the next entry will begin.
  FEndOfCentralDir.OffsetOfStartOfCentralDirectory = uint32_t(end);
  FEndOfCentralDirPos = uint32_t(end);
  FEndOfCentralDir.SizeOfTheCentralDirectory = 0;
  ++FEndOfCentralDir.TotalNumberOfEntriesOnThisDisk;
  ++FEndOfCentralDir.TotalNumberOfEntries;
  // Must grow by exactly what WriteCentralDir will write for the entry. No extra field or comment
  // is added here, so names of 5 and 10 bytes make 51 + 56 = 107.
  FCentralBytes += uint64_t(kZip5CentralSize) + bytes.size();

  TXLSZipFile& f = AppendEntry(c);
  f.FLocalFile = std::move(l);
  // Replaces the date decoded from the DOS field, which has lost odd seconds.
  f.FDate = Now();
  f.FIsEncrypted = false;
  f.FIsFolder = false;
  f.FCompressionType = method == 8 ? ctNormal : ctUnknown;
  FIndex.emplace(Zip5FoldAscii(name), Count() - 1);
}

// Writes the records right behind the last entry's data, then the end record. With data ending at
// 1000 and records of 51 and 56 bytes, the size field becomes 107 and the end record starts at
// 1107.
void TXLSZipArchive::WriteCentralDir()
{
  int64_t pos = FEndOfCentralDir.OffsetOfStartOfCentralDirectory;
  FStream->Seek(FShared->Base + pos, soBeginning);
  for (const auto& item : FItems) {
    const TCentralDirectoryFile& c = item->FCentralDirectoryFile;
    uint8_t h[kZip5CentralSize];
    Put32(h, c.CentralFileHeaderSignature);
    Put16(h + 4, c.VersionMadeBy);
    Put16(h + 6, c.VersionNeededToExtract);
    Put16(h + 8, c.GeneralPurposeBitFlag);
    Put16(h + 10, c.CompressionMethod);
    Put32(h + 12, c.LastModFileTimeDate);
    Put32(h + 16, c.Crc32);
    Put32(h + 20, c.CompressedSize);
    Put32(h + 24, c.UncompressedSize);
    Put16(h + 28, c.FilenameLength);
    Put16(h + 30, c.ExtraFieldLength);
    Put16(h + 32, c.FileCommentLength);
    Put16(h + 34, c.DiskNumberStart);
    Put16(h + 36, c.InternalFileAttributes);
    Put32(h + 38, c.ExternalFileAttributes);
    Put32(h + 42, c.RelativeOffsetOfLocalHeader);
    FStream->WriteBuffer(h, kZip5CentralSize);
    FStream->WriteBuffer(c.FileName.data(), int64_t(c.FileName.size()));
    FStream->WriteBuffer(c.ExtraField.data(), int64_t(c.ExtraField.size()));
    FStream->WriteBuffer(c.FileComment.data(), int64_t(c.FileComment.size()));
    pos += kZip5CentralSize + int64_t(c.FileName.size() + c.ExtraField.size() + c.FileComment.size());
  }
  FEndOfCentralDirPos = uint32_t(pos);
  FEndOfCentralDir.SizeOfTheCentralDirectory = uint32_t(pos - FEndOfCentralDir.OffsetOfStartOfCentralDirectory);
  const TEndOfCentralDir& e = FEndOfCentralDir;
  uint8_t h[kZip5EndSize];
  Put32(h, e.EndOfCentralDirSignature);
  Put16(h + 4, e.NumberOfThisDisk);
  Put16(h + 6, e.NumberOfTheDiskWithTheStart);
  Put16(h + 8, e.TotalNumberOfEntriesOnThisDisk);
  Put16(h + 10, e.TotalNumberOfEntries);
  Put32(h + 12, e.SizeOfTheCentralDirectory);
  Put32(h + 16, e.OffsetOfStartOfCentralDirectory);
  Put16(h + 20, e.ZipfileCommentLength);
  FStream->WriteBuffer(h, kZip5EndSize);
}

// Finishes an archive being written; otherwise it just lets go of everything. Errors from the
// final write reach the caller here. A second call does nothing, since the mode is then closed.
void TXLSZipArchive::Close()
{
  struct TForget {
    TXLSZipArchive& A;
    ~TForget()
    {
      // A destructor does this so that the archive ends up closed even when the final write
      // throws. The shared pointer is nulled before the owned stream is freed, because owner
      // streams may still hold the shared record.
      if (A.FShared) A.FShared->Stream = nullptr;
      A.FShared.reset();
      A.FItems.clear();
      A.FIndex.clear();
      A.FStream = nullptr;
      A.FOwned.reset();
      A.FOwnedFileName.clear();
      A.FOwnsStream = false;
      A.FOpenMode = xzomClosed;
    }
  } forget{*this};
  if (FOpenMode == xzomWrite && FStream) {
    WriteCentralDir();
    if (!FOwnedFileName.empty()) {
      // The cast holds because only OpenWrite with a file name sets FOwnedFileName, and it stores
      // a TMemoryStream. FOwned is still alive here, as it is released when forget goes out of
      // scope.
      TMemoryStream& bytes = static_cast<TMemoryStream&>(*FOwned);
      WriteFileAtomic(FOwnedFileName,
                      std::string_view(reinterpret_cast<const char*>(bytes.Memory()), size_t(bytes.GetSize())));
    }
  }
}

// ---- TXLSOwnerStream --------------------------------------------------------

TXLSOwnerStream::TXLSOwnerStream(TXLSZipFile& AZipStream, const std::u16string& AId) : FId(AId)
{
  // Each stream reads through its own copy of the entry: streams on one
  // entry never disturb each other, and one that outlives the archive
  // raises "ZIP archive is closed" instead of touching freed memory.
  FPrivate = std::make_unique<TXLSZipFile>(AZipStream.FParent);
  // Shares the record instead of copying it: the total of delivered bytes then covers all streams
  // of the archive, and closing the archive is seen by this one. It must be set before OpenRead
  // below.
  FPrivate->FShared = AZipStream.FShared;
  FPrivate->FDate = AZipStream.FDate;
  FPrivate->FIsEncrypted = AZipStream.FIsEncrypted;
  FPrivate->FIsFolder = AZipStream.FIsFolder;
  FPrivate->FCompressionType = AZipStream.FCompressionType;
  FPrivate->FCentralDirectoryFile = AZipStream.FCentralDirectoryFile;
  FPrivate->FLocalFile = AZipStream.FLocalFile;
  FZipStream = FPrivate.get();
  // The entry's checks run here, so constructing the stream throws for an encrypted, unsupported
  // or oversized entry.
  FZipStream->OpenRead();
}

TXLSOwnerStream::~TXLSOwnerStream()
{
  FZipStream->Close();
}

int64_t TXLSOwnerStream::GetSize()
{
  // The declared size, known without inflating. A damaged entry may fail before that many bytes
  // arrive.
  return int64_t(FZipStream->FLocalFile.UncompressedSize);
}

int64_t TXLSOwnerStream::Read(void* ABuffer, int64_t ACount)
{
  return FZipStream->Read(ABuffer, ACount);
}

int64_t TXLSOwnerStream::ReadInPlace(const void*& AData)
{
  return FZipStream->ReadInPlace(AData);
}

int64_t TXLSOwnerStream::Write(const void* ABuffer, int64_t ACount)
{
  return FZipStream->Write(ABuffer, ACount);
}

int64_t TXLSOwnerStream::Seek(int64_t AOffset, TSeekOrigin AOrigin)
{
  return FZipStream->Seek(AOffset, AOrigin);
}

// ---- TXLSZipArchiveIntfXLS --------------------------------------------------

TXLSZipArchiveIntfXLS::TXLSZipArchiveIntfXLS() : FZip(std::make_unique<TXLSZipArchive>()) {}

TXLSZipArchiveIntfXLS::~TXLSZipArchiveIntfXLS() = default;

int32_t TXLSZipArchiveIntfXLS::Count()
{
  return FZip->Count();
}

// The stream is read on demand later, so it must outlive the use of the archive or be released by
// Close.
void TXLSZipArchiveIntfXLS::LoadFromStream(TStream& Stream)
{
  FZip->OpenRead(Stream);
}

int32_t TXLSZipArchiveIntfXLS::Find(const std::u16string& Filename)
{
  return FZip->Find(Filename);
}

// The result is independent of other streams on the same entry, each with its own position. After
// the archive is closed it can still be destroyed, but reading more from it throws.
std::unique_ptr<TStream> TXLSZipArchiveIntfXLS::OpenStream(const std::u16string& Filename)
{
  const int32_t index = Find(Filename);
  if (index < 0) throw EZipException(u"Can not find file " + Filename + u" in ZIP");
  return std::make_unique<TXLSOwnerStream>(FZip->GetItems(index), Filename);
}

std::unique_ptr<TStream> TXLSZipArchiveIntfXLS::ReadStream(const std::u16string& Filename)
{
  return OpenStream(Filename);
}

// Gives the caller a buffer to fill; the entry is added only when CloseStream gets it. One pending
// name is kept, so a second CreateStream before that replaces the first name.
std::unique_ptr<TStream> TXLSZipArchiveIntfXLS::CreateStream(const std::u16string& Filename)
{
  FCurrFilename = Filename;
  return std::make_unique<TMemoryStream>();
}

std::unique_ptr<TStream> TXLSZipArchiveIntfXLS::CreateStream(const std::u16string& FolderName,
                                                              const std::u16string& Filename)
{
  FCurrFilename = FolderName.empty() ? Filename : FolderName + u"/" + Filename;
  return std::make_unique<TMemoryStream>();
}

// With a pending name the stream becomes that entry; without one, as for streams from OpenStream,
// it is just freed. It does not check which stream is passed, so a read stream should not be
// closed between CreateStream and its own CloseStream.
void TXLSZipArchiveIntfXLS::CloseStream(std::unique_ptr<TStream> AStream)
{
  if (!AStream) return;
  if (!FCurrFilename.empty()) {
    const std::u16string name = std::move(FCurrFilename);
    // Cleared before AddStream, so an error there does not leave the name behind for the next
    // stream that is closed.
    FCurrFilename.clear();
    AStream->SetPosition(0);
    FZip->AddStream(name, *AStream);
  }
}

// "xl/styles.xml" is split into "xl" and "styles.xml" and joined again by the other overload. A
// name whose only slash comes first, such as "/a.xml", goes on with no folder and loses the slash
// there.
void TXLSZipArchiveIntfXLS::Write(const std::u16string& Filename, TStream& Source)
{
  const size_t slash = Filename.rfind(u'/');
  if (slash != std::u16string::npos && slash >= 1)
    Write(Filename.substr(0, slash), Filename.substr(slash + 1), Source);
  else
    Write(u"", Filename, Source);
}

void TXLSZipArchiveIntfXLS::Write(const std::u16string& FolderName, const std::u16string& Filename, TStream& Source)
{
  std::u16string folder = FolderName;
  std::u16string name = Filename;
  // One slash is trimmed on each side of the joint, so "xl/" and "/styles.xml" give
  // "xl/styles.xml" and not a double slash, which Zip5EntryName would take for a host prefix.
  if (!folder.empty() && folder.back() == u'/') folder.pop_back();
  if (!name.empty() && name.front() == u'/') name.erase(0, 1);
  // The whole source is written, whatever its position was; AddStream alone would start at the
  // current one.
  Source.SetPosition(0);
  FZip->AddStream(folder.empty() ? name : folder + u"/" + name, Source);
}

// Only opens the archive for writing, so it must come before the entries are added. The stream
// holds a complete ZIP file after Close. An archive that was open before is closed first.
void TXLSZipArchiveIntfXLS::SaveToStream(TStream& Stream)
{
  FZip->OpenWrite(Stream);
}

void TXLSZipArchiveIntfXLS::Close()
{
  FZip->Close();
}
