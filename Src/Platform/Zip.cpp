#include "Platform/Zip.h"

#include <zip.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <map>
#include <unordered_map>
#include <vector>

#include "Platform/Deflate.h"
#include "Platform/QELLimits.h"
#include "Platform/Strings.h"

namespace {

// Entries up to this size are not held to the compression ratio: small
// parts of zeros or repeated markup legitimately deflate far beyond it.
constexpr int64_t kZipRatioGrace = 1024 * 1024;
constexpr int64_t kZipChunk = 65536;
// Deflated entries up to this size are inflated in one piece when first
// read (several times faster than libzip's streaming inflate); larger ones
// are streamed, so that reading them keeps memory flat.
constexpr int64_t kZipWholeMax = 32 * 1024 * 1024;
// Deflate never expands more than 1032 times (a 258-byte match in two
// one-bit codes); a declared size beyond that over the compressed bytes
// really there is a lie, and the entry is left to the streaming path,
// which delivers the real bytes and then fails.
constexpr int64_t kZipDeflateMaxRatio = 1032;

std::u16string ZipQuoted(std::u16string_view AName)
{
  return u"\"" + std::u16string(AName) + u"\"";
}

// ASCII letters folded to lower case; everything else kept.
std::u16string ZipFoldAscii(std::u16string_view S)
{
  std::u16string r(S);
  for (char16_t& c : r)
    if (c >= u'A' && c <= u'Z') c = char16_t(c + 32);
  return r;
}

}  // namespace

// The open archive. Entry streams share it, so that the libzip archive
// outlives every stream reading from it whatever order things are freed in.
struct TZipFile::TImpl {
  ~TImpl();

  TZipMode Mode = zmClosed;
  TStream* Stream = nullptr;  // the caller's stream; nullptr once closed
  int64_t Base = 0;           // archive start within Stream
  int64_t Size = 0;           // archive bytes (reading)
  zip_t* Zip = nullptr;
  zip_source_t* Output = nullptr;  // writing: the kept buffer source
  std::vector<TZipHeader> Headers;
  std::vector<bool> CrcKnown;  // the directory gave the entry's CRC-32
  std::unordered_map<std::u16string, int32_t> Exact;
  std::unordered_map<std::u16string, int32_t> Folded;
  int64_t Delivered = 0;

  // Writing: the entries added so far, in order (a name added again keeps
  // its place and takes the new bytes); handed to libzip at Close.
  struct TMallocFree {
    void operator()(void* P) const { std::free(P); }
  };
  struct TPendingEntry {
    std::string Name;  // UTF-8
    std::unique_ptr<char, TMallocFree> Data;
    size_t Size = 0;  // bytes at Data
    TZipCompression Compression = zcDeflate;
    // Data holds the entry deflated already (raw deflate of PlainSize bytes
    // whose CRC-32 is Crc); libzip copies such bytes as they are.
    bool Deflated = false;
    uint64_t PlainSize = 0;
    uint32_t Crc = 0;
  };
  std::vector<TPendingEntry> PendingEntries;
  std::unordered_map<std::string, size_t> PendingIndex;

  // Bytes libzip is shown other than they are stored, by archive offset:
  // the UTF-8 flag taken off records whose name is not UTF-8 (libzip
  // refuses the whole archive for one such name). Their entries, by index.
  std::map<uint64_t, uint8_t> Patches;
  std::vector<bool> BrokenName;
  // Reading position of the source libzip reads through.
  uint64_t Pos = 0;
  zip_error_t SourceError{};
  // An exception raised inside a source callback, re-raised once libzip
  // has returned (exceptions never cross the C library).
  std::exception_ptr Pending;

  // Overlap check: the archive bytes each entry has been read from, as
  // disjoint intervals start -> (end, entry), and the interval of the read
  // in progress.
  struct TSpan {
    uint64_t Lo = 0, Hi = 0;
    bool Any = false;
  };
  std::map<uint64_t, std::pair<uint64_t, int32_t>> Spans;
  std::vector<TSpan> EntrySpans;  // committed interval per entry
  int32_t Reading = -1;           // entry whose bytes libzip reads now
  TSpan* Active = nullptr;

  // Raises the pending exception, if any.
  void RaisePending()
  {
    if (Pending) {
      std::exception_ptr p = Pending;
      Pending = nullptr;
      std::rethrow_exception(p);
    }
  }
  // Notes a read of archive bytes [ALo, AHi) for the entry being read;
  // false (with Pending set) when they belong to another entry.
  bool NoteRead(uint64_t ALo, uint64_t AHi);
  void CommitSpan(int32_t AIndex, const TSpan& ASpan);

  static zip_int64_t SourceCallback(void* AUser, void* AData, zip_uint64_t ALen, zip_source_cmd_t ACmd);
};

TZipFile::TImpl::~TImpl()
{
  if (Zip) zip_discard(Zip);
  if (Output) zip_source_free(Output);
  zip_error_fini(&SourceError);
}

bool TZipFile::TImpl::NoteRead(uint64_t ALo, uint64_t AHi)
{
  if (Reading < 0 || !Active || AHi <= ALo) return true;
  auto it = Spans.lower_bound(AHi);
  while (it != Spans.begin()) {
    --it;
    if (it->second.first <= ALo) break;
    if (it->second.second != Reading) {
      const std::u16string& name = Headers[size_t(Reading)].FileName;
      Pending = std::make_exception_ptr(EZipException(u"ZIP entry " + ZipQuoted(name) + u" overlaps entry " +
                                                      ZipQuoted(Headers[size_t(it->second.second)].FileName)));
      return false;
    }
  }
  if (!Active->Any) {
    Active->Lo = ALo;
    Active->Hi = AHi;
    Active->Any = true;
  } else {
    Active->Lo = std::min(Active->Lo, ALo);
    Active->Hi = std::max(Active->Hi, AHi);
  }
  return true;
}

void TZipFile::TImpl::CommitSpan(int32_t AIndex, const TSpan& ASpan)
{
  if (!ASpan.Any || AIndex < 0 || size_t(AIndex) >= EntrySpans.size()) return;
  TSpan& kept = EntrySpans[size_t(AIndex)];
  if (kept.Any) {
    Spans.erase(kept.Lo);
    kept.Lo = std::min(kept.Lo, ASpan.Lo);
    kept.Hi = std::max(kept.Hi, ASpan.Hi);
  } else {
    kept = ASpan;
  }
  Spans[kept.Lo] = {kept.Hi, AIndex};
}

zip_int64_t TZipFile::TImpl::SourceCallback(void* AUser, void* AData, zip_uint64_t ALen, zip_source_cmd_t ACmd)
{
  TImpl& z = *static_cast<TImpl*>(AUser);
  switch (ACmd) {
    case ZIP_SOURCE_OPEN:
      z.Pos = 0;
      return 0;
    case ZIP_SOURCE_READ: {
      if (!z.Stream) {
        zip_error_set(&z.SourceError, ZIP_ER_ZIPCLOSED, 0);
        return -1;
      }
      const uint64_t left = z.Pos < uint64_t(z.Size) ? uint64_t(z.Size) - z.Pos : 0;
      const uint64_t want = std::min<uint64_t>(ALen, left);
      if (want == 0) return 0;
      try {
        z.Stream->Seek(z.Base + int64_t(z.Pos), soBeginning);
        const int64_t n = z.Stream->Read(AData, int64_t(want));
        if (n < 0) throw EReadError(u"Stream read error");
        if (!z.NoteRead(z.Pos, z.Pos + uint64_t(n))) {
          zip_error_set(&z.SourceError, ZIP_ER_INCONS, 0);
          return -1;
        }
        for (auto it = z.Patches.lower_bound(z.Pos); it != z.Patches.end() && it->first < z.Pos + uint64_t(n); ++it)
          static_cast<uint8_t*>(AData)[it->first - z.Pos] = it->second;
        z.Pos += uint64_t(n);
        return n;
      } catch (...) {
        z.Pending = std::current_exception();
        zip_error_set(&z.SourceError, ZIP_ER_READ, 0);
        return -1;
      }
    }
    case ZIP_SOURCE_CLOSE:
      return 0;
    case ZIP_SOURCE_STAT: {
      zip_stat_t* st = ZIP_SOURCE_GET_ARGS(zip_stat_t, AData, ALen, &z.SourceError);
      if (!st) return -1;
      zip_stat_init(st);
      st->size = zip_uint64_t(z.Size);
      st->valid |= ZIP_STAT_SIZE;
      return sizeof(zip_stat_t);
    }
    case ZIP_SOURCE_ERROR:
      return zip_error_to_data(&z.SourceError, AData, ALen);
    case ZIP_SOURCE_FREE:
      return 0;
    case ZIP_SOURCE_SEEK: {
      const zip_int64_t pos = zip_source_seek_compute_offset(z.Pos, zip_uint64_t(z.Size), AData, ALen, &z.SourceError);
      if (pos < 0) return -1;
      z.Pos = zip_uint64_t(pos);
      return 0;
    }
    case ZIP_SOURCE_TELL:
      return zip_int64_t(z.Pos);
    case ZIP_SOURCE_ACCEPT_EMPTY:
      return 0;  // an empty stream is not an archive
    case ZIP_SOURCE_SUPPORTS:
      return ZIP_SOURCE_SUPPORTS_SEEKABLE | zip_source_make_command_bitmap(ZIP_SOURCE_ACCEPT_EMPTY, -1);
    default:
      zip_error_set(&z.SourceError, ZIP_ER_OPNOTSUPP, 0);
      return -1;
  }
}

namespace {

using TZipImpl = TZipFile::TImpl;

// A libzip source over bytes deflated already. Its stat says so (method,
// both sizes, CRC-32), which makes libzip write them into the archive as
// they are instead of inflating and deflating them again. Owns the bytes.
struct TZipDeflatedSource {
  std::unique_ptr<char, TZipImpl::TMallocFree> Data;
  size_t Size = 0;
  uint64_t PlainSize = 0;
  uint32_t Crc = 0;
  size_t Pos = 0;
  zip_error_t Error{};

  static zip_int64_t Callback(void* AUser, void* AData, zip_uint64_t ALen, zip_source_cmd_t ACmd)
  {
    auto* s = static_cast<TZipDeflatedSource*>(AUser);
    switch (ACmd) {
      case ZIP_SOURCE_OPEN:
        s->Pos = 0;
        return 0;
      case ZIP_SOURCE_READ: {
        const size_t n = size_t(std::min<zip_uint64_t>(ALen, s->Size - s->Pos));
        if (n > 0) std::memcpy(AData, s->Data.get() + s->Pos, n);
        s->Pos += n;
        return zip_int64_t(n);
      }
      case ZIP_SOURCE_CLOSE:
        return 0;
      case ZIP_SOURCE_STAT: {
        zip_stat_t* st = ZIP_SOURCE_GET_ARGS(zip_stat_t, AData, ALen, &s->Error);
        if (!st) return -1;
        zip_stat_init(st);
        st->size = s->PlainSize;
        st->comp_size = s->Size;
        st->comp_method = ZIP_CM_DEFLATE;
        st->crc = s->Crc;
        st->encryption_method = ZIP_EM_NONE;
        st->valid |= ZIP_STAT_SIZE | ZIP_STAT_COMP_SIZE | ZIP_STAT_COMP_METHOD | ZIP_STAT_CRC |
                     ZIP_STAT_ENCRYPTION_METHOD;
        return sizeof(zip_stat_t);
      }
      case ZIP_SOURCE_ERROR:
        return zip_error_to_data(&s->Error, AData, ALen);
      case ZIP_SOURCE_FREE:
        zip_error_fini(&s->Error);
        delete s;
        return 0;
      case ZIP_SOURCE_SUPPORTS:
        return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT,
                                              ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, -1);
      default:
        zip_error_set(&s->Error, ZIP_ER_OPNOTSUPP, 0);
        return -1;
    }
  }
};

// A read-only stream over one entry's uncompressed bytes.
class TZipEntryStream : public TStream {
 public:
  TZipEntryStream(std::shared_ptr<TZipImpl> AImpl, int32_t AIndex)
      : FImpl(std::move(AImpl)), FIndex(AIndex), FHeader(FImpl->Headers[size_t(AIndex)])
  {
    CheckDeclared();
    Start();
  }
  ~TZipEntryStream() override
  {
    Stop();
  }

  int64_t Read(void* ABuffer, int64_t ACount) override
  {
    if (ACount <= 0) return 0;
    const int64_t left = FHeader.UncompressedSize - FPos;
    if (left <= 0) {
      CheckEnd();
      return 0;
    }
    const int64_t want = std::min(ACount, left);
    CheckTotal(want);
    const int64_t n = ReadRaw(ABuffer, want);
    if (n == 0)
      throw EZipException(u"ZIP entry " + ZipQuoted(FHeader.FileName) + u" is shorter than its declared size of " +
                          IntToStr(FHeader.UncompressedSize) + u" bytes");
    FPos += n;
    FImpl->Delivered += n;
    if (FPos == FHeader.UncompressedSize) {
      CheckEnd();
      // Delivered to the end: the inflated copy goes back to the heap now,
      // for the caller's own work on the bytes to reuse (reading from the
      // start again inflates once more).
      FWhole.reset();
    }
    return n;
  }

  // An entry inflated in one piece is handed out where it lies; the copy
  // is kept (the caller reads it in place, and reading from the start
  // again needs no second inflate) until the stream is freed. Counted and
  // checked as Read counts and checks the same bytes.
  int64_t ReadInPlace(const void*& AData) override
  {
    const int64_t left = FHeader.UncompressedSize - FPos;
    if (left <= 0 || (!FWhole && !(FRaw && FFile))) return -1;
    CheckTotal(left);
    if (!FImpl->Stream) throw EZipException(u"ZIP archive is closed");
    if (FRaw && FFile) ReadWhole();
    if (!FWhole) return -1;  // not inflated in one piece: streamed by Read
    AData = FWhole.get() + FPos;
    FPos += left;
    FImpl->Delivered += left;
    CheckEnd();
    return left;
  }

  int64_t Write(const void* ABuffer, int64_t ACount) override
  {
    (void)ABuffer;
    (void)ACount;
    throw EWriteError(u"ZIP entry streams are read-only");
  }

  int64_t Seek(int64_t AOffset, TSeekOrigin AOrigin) override
  {
    int64_t target = AOffset;
    if (AOrigin == soCurrent) target = FPos + AOffset;
    else if (AOrigin == soEnd) target = FHeader.UncompressedSize + AOffset;
    target = std::clamp<int64_t>(target, 0, FHeader.UncompressedSize);
    if (target == FPos) return FPos;
    if (target < FPos) {
      Stop();
      Start();
    }
    char skip[4096];
    while (FPos < target) {
      const int64_t n = Read(skip, std::min<int64_t>(target - FPos, int64_t(sizeof skip)));
      if (n <= 0) break;
    }
    return FPos;
  }

  int64_t GetSize() override { return FHeader.UncompressedSize; }

 private:
  std::u16string Name() const { return ZipQuoted(FHeader.FileName); }

  // The caps that a declared size alone decides.
  void CheckDeclared()
  {
    const TZipHeader& h = FHeader;
    if (h.Encrypted) throw EZipException(u"ZIP entry " + Name() + u" is encrypted");
    if (h.CompressionMethod != zcStored && h.CompressionMethod != zcDeflate)
      throw EZipException(u"ZIP entry " + Name() + u" uses the unsupported compression method " +
                          IntToStr(h.CompressionMethod));
    const int64_t maxEntry = QELLimit(TQELLimit::ZipEntryBytes);
    if (h.UncompressedSize > maxEntry) {
      QELLimitHit(TQELLimit::ZipEntryBytes);
      throw EQELLimitError(u"ZIP entry " + Name() + u" is larger than " + IntToStr(maxEntry) + u" bytes",
                           h.FileName, maxEntry);
    }
    if (h.UncompressedSize > kZipRatioGrace) {
      const int64_t ratio = QELLimit(TQELLimit::ZipCompressionRatio);
      const int64_t comp = h.CompressedSize;
      // size > ratio * comp, without overflow
      const bool over = comp <= 0 || h.UncompressedSize / comp > ratio ||
                        (h.UncompressedSize / comp == ratio && h.UncompressedSize % comp != 0);
      if (over) {
        QELLimitHit(TQELLimit::ZipCompressionRatio);
        throw EQELLimitError(u"ZIP entry " + Name() + u" expands more than " + IntToStr(ratio) +
                                 u" times its compressed size",
                             h.FileName, h.UncompressedSize);
      }
    }
    CheckTotal(h.UncompressedSize);
  }

  void CheckTotal(int64_t AMore)
  {
    const int64_t maxTotal = QELLimit(TQELLimit::ZipTotalBytes);
    if (AMore > maxTotal - FImpl->Delivered) {
      QELLimitHit(TQELLimit::ZipTotalBytes);
      throw EQELLimitError(u"ZIP archive expands to more than " + IntToStr(maxTotal) + u" bytes (at entry " +
                               Name() + u")",
                           FHeader.FileName, FImpl->Delivered);
    }
  }

  // Brackets a libzip call that reads archive bytes for this entry.
  struct TReading {
    TReading(TZipImpl& AImpl, int32_t AIndex, TZipImpl::TSpan& ASpan) : Impl(AImpl)
    {
      Impl.Reading = AIndex;
      Impl.Active = &ASpan;
    }
    ~TReading()
    {
      Impl.Reading = -1;
      Impl.Active = nullptr;
    }
    TZipImpl& Impl;
  };

  // Whether the entry may be inflated in one piece: deflated, of a known
  // CRC-32 and of a size that may be held.
  bool WholeCandidate() const
  {
    return FHeader.CompressionMethod == zcDeflate && !FHeader.Encrypted && FHeader.UncompressedSize > 0 &&
           FHeader.UncompressedSize <= kZipWholeMax && FHeader.CompressedSize > 0 && FImpl->CrcKnown[size_t(FIndex)];
  }

  void Start()
  {
    if (!FImpl->Stream || !FImpl->Zip) throw EZipException(u"ZIP archive is closed");
    FPos = 0;
    FChecked = false;
    if (FWhole) return;  // inflated already: served from memory
    // A candidate is opened for its raw deflated bytes; the first read
    // inflates them (see ReadWhole).
    FRaw = !FWholeFailed && WholeCandidate();
    {
      TReading reading(*FImpl, FIndex, FSpan);
      FFile = zip_fopen_index(FImpl->Zip, zip_uint64_t(FIndex), FRaw ? ZIP_FL_COMPRESSED : 0);
    }
    if (!FFile) {
      FImpl->RaisePending();
      throw EZipException(u"ZIP entry " + Name() + u" can not be read: " + U16(zip_strerror(FImpl->Zip)));
    }
  }

  void Stop()
  {
    if (FFile) {
      zip_fclose(FFile);
      FFile = nullptr;
    }
    FImpl->CommitSpan(FIndex, FSpan);
    FSpan = {};
  }

  // Reads the raw deflated bytes and inflates them into FWhole, checking
  // the size and the CRC-32. Anything short of a perfect entry (damaged,
  // short or long data, a CRC mismatch) drops the raw file and reopens the
  // entry for libzip's streaming inflate, which then delivers the good
  // bytes and raises the error it always raised; so both ways deliver the
  // same bytes and the same errors. Errors of the archive's stream or of
  // overlapping entries are raised at once, as libzip's read would.
  void ReadWhole()
  {
    FRaw = false;
    // The raw file is taken out of FFile first: whatever is raised here, a
    // later read can't take raw bytes for data.
    struct TCloseZipFile {
      void operator()(zip_file_t* F) const { zip_fclose(F); }
    };
    std::unique_ptr<zip_file_t, TCloseZipFile> rawFile(FFile);
    FFile = nullptr;
    // The raw bytes can't be more than the archive holds; the buffer grows
    // only up to what really arrives.
    const int64_t cap = std::min(FHeader.CompressedSize, FImpl->Size);
    std::unique_ptr<uint8_t[]> raw(new uint8_t[size_t(std::max<int64_t>(cap, 1))]);
    int64_t got = 0;
    bool failed = false;
    while (got < cap) {
      zip_int64_t n;
      {
        TReading reading(*FImpl, FIndex, FSpan);
        n = zip_fread(rawFile.get(), raw.get() + got, zip_uint64_t(cap - got));
      }
      if (n < 0) {
        FImpl->RaisePending();
        failed = true;
        break;
      }
      if (n == 0) break;
      got += n;
    }
    rawFile.reset();
    const int64_t size = FHeader.UncompressedSize;
    if (!failed && got == FHeader.CompressedSize && size / kZipDeflateMaxRatio <= got) {
      std::unique_ptr<uint8_t[]> out(new uint8_t[size_t(size)]);
      if (InflateRawExact(raw.get(), size_t(got), out.get(), size_t(size)) == irOk &&
          DeflateCrc32(0, out.get(), size_t(size)) == FHeader.CRC32) {
        FWhole = std::move(out);
        return;
      }
    }
    FWholeFailed = true;
    TReading reading(*FImpl, FIndex, FSpan);
    FFile = zip_fopen_index(FImpl->Zip, zip_uint64_t(FIndex), 0);
    if (!FFile) {
      FImpl->RaisePending();
      throw EZipException(u"ZIP entry " + Name() + u" can not be read: " + U16(zip_strerror(FImpl->Zip)));
    }
  }

  int64_t ReadRaw(void* ABuffer, int64_t ACount)
  {
    if (!FImpl->Stream) throw EZipException(u"ZIP archive is closed");
    if (FRaw && FFile) ReadWhole();
    if (FWhole) {
      const int64_t n = std::clamp<int64_t>(FHeader.UncompressedSize - FPos, 0, ACount);
      if (n > 0) std::memcpy(ABuffer, FWhole.get() + FPos, size_t(n));
      return n;
    }
    if (!FFile) throw EZipException(u"ZIP entry " + Name() + u" can not be read");
    zip_int64_t n;
    {
      TReading reading(*FImpl, FIndex, FSpan);
      n = zip_fread(FFile, ABuffer, zip_uint64_t(ACount));
    }
    if (n < 0) {
      FImpl->RaisePending();
      throw EZipException(u"ZIP entry " + Name() + u" is damaged: " + U16(zip_file_strerror(FFile)));
    }
    return n;
  }

  // At the declared end: the entry must end here too (a further read
  // also makes libzip check the CRC-32).
  void CheckEnd()
  {
    if (FChecked) return;
    char probe[1];
    const int64_t n = ReadRaw(probe, 1);
    if (n > 0)
      throw EZipException(u"ZIP entry " + Name() + u" is longer than its declared size of " +
                          IntToStr(FHeader.UncompressedSize) + u" bytes");
    FChecked = true;
  }

  std::shared_ptr<TZipImpl> FImpl;
  int32_t FIndex;
  TZipHeader FHeader;
  zip_file_t* FFile = nullptr;
  int64_t FPos = 0;
  bool FChecked = false;
  TZipImpl::TSpan FSpan;
  bool FRaw = false;                   // FFile delivers the raw deflated bytes
  bool FWholeFailed = false;           // the one-piece inflate failed: stream
  std::unique_ptr<uint8_t[]> FWhole;   // the inflated entry, once read in one piece
};

std::u16string ZipErrorText(zip_error_t& AError)
{
  return U16(zip_error_strerror(&AError));
}

// Hands an entry deflated already to libzip (see TZipDeflatedSource).
void ZipAddDeflated(TZipImpl& AImpl, TZipImpl::TPendingEntry& AEntry)
{
  auto* state = new TZipDeflatedSource;
  zip_error_init(&state->Error);
  state->Data = std::move(AEntry.Data);
  state->Size = AEntry.Size;
  state->PlainSize = AEntry.PlainSize;
  state->Crc = AEntry.Crc;
  zip_error_t err;
  zip_error_init(&err);
  zip_source_t* src = zip_source_function_create(&TZipDeflatedSource::Callback, state, &err);
  if (!src) {
    zip_error_fini(&state->Error);
    delete state;
    const std::u16string text = ZipErrorText(err);
    zip_error_fini(&err);
    throw EZipException(u"Can not add ZIP entry " + ZipQuoted(U16(AEntry.Name)) + u": " + text);
  }
  zip_error_fini(&err);
  // From here the source owns the state: zip_source_free frees it.
  if (zip_file_add(AImpl.Zip, AEntry.Name.c_str(), src, ZIP_FL_ENC_UTF_8) < 0) {
    zip_source_free(src);
    throw EZipException(u"Can not add ZIP entry " + ZipQuoted(U16(AEntry.Name)) + u": " + U16(zip_strerror(AImpl.Zip)));
  }
}

// Little-endian fields of bytes read from the archive.
uint16_t ZipLe16(const uint8_t* P) { return uint16_t(P[0] | (P[1] << 8)); }
uint32_t ZipLe32(const uint8_t* P) { return uint32_t(ZipLe16(P)) | (uint32_t(ZipLe16(P + 2)) << 16); }
uint64_t ZipLe64(const uint8_t* P) { return uint64_t(ZipLe32(P)) | (uint64_t(ZipLe32(P + 4)) << 32); }

// Reads ACount bytes at archive offset AAt; false when they are not there.
bool ZipReadAt(TZipImpl& AImpl, uint64_t AAt, uint8_t* ABuffer, size_t ACount)
{
  if (AAt > uint64_t(AImpl.Size) || ACount > uint64_t(AImpl.Size) - AAt) return false;
  AImpl.Stream->Seek(AImpl.Base + int64_t(AAt), soBeginning);
  return AImpl.Stream->Read(ABuffer, int64_t(ACount)) == int64_t(ACount);
}

// Finds the directory records whose name or comment their UTF-8 flag
// misnames, and has libzip shown those records (and their entries' local
// headers) without the flag. Anything this walk does not understand is
// left to libzip as it is.
void ZipRepairBrokenNames(TZipImpl& AImpl)
{
  // The end record: in the last 64 KiB and 22 bytes.
  const uint64_t size = uint64_t(AImpl.Size);
  const size_t tail = size_t(std::min<uint64_t>(size, 65535 + 22));
  std::vector<uint8_t> end(tail);
  if (tail < 22 || !ZipReadAt(AImpl, size - tail, end.data(), tail)) return;
  size_t e = tail - 22 + 1;
  do {
    --e;
  } while (e > 0 && ZipLe32(&end[e]) != 0x06054b50);
  if (ZipLe32(&end[e]) != 0x06054b50) return;
  const uint64_t endAt = size - tail + e;
  uint64_t count = ZipLe16(&end[e + 10]), dirSize = ZipLe32(&end[e + 12]), dirAt = ZipLe32(&end[e + 16]);
  if (dirAt == 0xFFFFFFFF || dirSize == 0xFFFFFFFF || count == 0xFFFF) {
    // ZIP64: the locator just before the end record names the larger one.
    uint8_t loc[20], end64[56];
    if (endAt < 20 || !ZipReadAt(AImpl, endAt - 20, loc, 20) || ZipLe32(loc) != 0x07064b50) return;
    if (!ZipReadAt(AImpl, ZipLe64(loc + 8), end64, 56) || ZipLe32(end64) != 0x06064b50) return;
    count = ZipLe64(end64 + 32);
    dirSize = ZipLe64(end64 + 40);
    dirAt = ZipLe64(end64 + 48);
  }
  if (dirSize > size || count > uint64_t(QELLimit(TQELLimit::ZipEntryCount))) return;
  std::vector<uint8_t> dir(static_cast<size_t>(dirSize));
  if (!ZipReadAt(AImpl, dirAt, dir.data(), dir.size())) return;
  size_t p = 0;
  for (uint64_t i = 0; i < count && p + 46 <= dir.size() && ZipLe32(&dir[p]) == 0x02014b50; ++i) {
    const uint16_t flags = ZipLe16(&dir[p + 8]);
    const size_t nameLen = ZipLe16(&dir[p + 28]), extraLen = ZipLe16(&dir[p + 30]), commentLen = ZipLe16(&dir[p + 32]);
    const size_t next = p + 46 + nameLen + extraLen + commentLen;
    if (next > dir.size()) return;
    const std::string_view name(reinterpret_cast<const char*>(&dir[p + 46]), nameLen);
    const std::string_view comment(reinterpret_cast<const char*>(&dir[p + 46 + nameLen + extraLen]), commentLen);
    if (ZipNameIsBroken(name, flags) || ZipNameIsBroken(comment, flags)) {
      AImpl.Patches[dirAt + p + 9] = uint8_t(dir[p + 9] & ~(kZipFlagNameUtf8 >> 8));
      // The local header says the same of the same name.
      const uint32_t local = ZipLe32(&dir[p + 42]);
      uint8_t head[8];
      if (local != 0xFFFFFFFF && ZipReadAt(AImpl, local, head, 8) && ZipLe32(head) == 0x04034b50)
        AImpl.Patches[uint64_t(local) + 7] = uint8_t(head[7] & ~(kZipFlagNameUtf8 >> 8));
      if (AImpl.BrokenName.size() <= i) AImpl.BrokenName.resize(size_t(i) + 1, false);
      AImpl.BrokenName[size_t(i)] = true;
    }
    p = next;
  }
}

}  // namespace

bool ZipNameIsBroken(std::string_view AName, uint16_t AFlags)
{
  return (AFlags & kZipFlagNameUtf8) != 0 && !IsValidUtf8(AName);
}

TZipCompression ZipMethodFor(const void* AData, size_t ASize)
{
  static constexpr std::string_view kCompressed[] = {
      std::string_view("\xFF\xD8\xFF", 3),                  // JPEG
      std::string_view("\x89PNG\r\n\x1A\n", 8),             // PNG
      std::string_view("GIF87a", 6), std::string_view("GIF89a", 6),
      std::string_view("PK\x03\x04", 4),                     // ZIP with entries
  };
  const std::string_view head(static_cast<const char*>(AData), std::min<size_t>(ASize, 8));
  for (std::string_view magic : kCompressed)
    if (head.substr(0, magic.size()) == magic) return zcStored;
  return zcDeflate;
}

TZipCompression ZipMethodFor(TStream& AStream)
{
  if (auto* mem = dynamic_cast<TMemoryStream*>(&AStream)) {
    const int64_t at = std::clamp<int64_t>(mem->GetPosition(), 0, mem->GetSize());
    return ZipMethodFor(mem->Memory() + at, size_t(mem->GetSize() - at));
  }
  const int64_t at = AStream.GetPosition();
  char head[8];
  const int64_t n = AStream.Read(head, sizeof head);
  AStream.SetPosition(at);
  return ZipMethodFor(head, size_t(std::max<int64_t>(n, 0)));
}

// ---- TZipFile ----------------------------------------------------------------------

TZipFile::TZipFile() = default;

TZipFile::~TZipFile()
{
  // Never raises: an archive being written and not closed is dropped.
  FImpl.reset();
}

TZipMode TZipFile::Mode() const
{
  return FImpl ? FImpl->Mode : zmClosed;
}

void TZipFile::Open(TStream& AStream, TZipMode AMode)
{
  Close();
  if (AMode == zmClosed) return;
  auto impl = std::make_shared<TImpl>();
  zip_error_init(&impl->SourceError);
  impl->Stream = &AStream;
  impl->Base = AStream.GetPosition();
  zip_error_t err;
  zip_error_init(&err);

  if (AMode == zmWrite) {
    zip_error_fini(&err);
    impl->Mode = zmWrite;
    FImpl = std::move(impl);
    return;
  }

  impl->Size = std::max<int64_t>(0, AStream.GetSize() - impl->Base);
  ZipRepairBrokenNames(*impl);
  zip_source_t* src = zip_source_function_create(&TImpl::SourceCallback, impl.get(), &err);
  if (!src) {
    const std::u16string text = ZipErrorText(err);
    zip_error_fini(&err);
    throw EZipException(u"Invalid ZIP archive: " + text);
  }
  // No ZIP_CHECKCONS: many real packages have local headers that differ
  // from their central records in harmless ways (flags, extra fields).
  impl->Zip = zip_open_from_source(src, ZIP_RDONLY, &err);
  if (!impl->Zip) {
    zip_source_free(src);
    const std::u16string text = ZipErrorText(err);
    zip_error_fini(&err);
    impl->RaisePending();
    throw EZipException(u"Invalid ZIP archive: " + text);
  }
  zip_error_fini(&err);

  const zip_int64_t count = zip_get_num_entries(impl->Zip, 0);
  const int64_t maxCount = QELLimit(TQELLimit::ZipEntryCount);
  if (count > maxCount) {
    QELLimitHit(TQELLimit::ZipEntryCount);
    throw EQELLimitError(u"ZIP archive has more than " + IntToStr(maxCount) + u" entries", u"", maxCount);
  }
  impl->Headers.resize(size_t(std::max<zip_int64_t>(count, 0)));
  impl->EntrySpans.resize(impl->Headers.size());
  impl->CrcKnown.assign(impl->Headers.size(), false);
  for (zip_int64_t i = 0; i < count; ++i) {
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(impl->Zip, zip_uint64_t(i), 0, &st) < 0) {
      impl->RaisePending();
      throw EZipException(u"Invalid ZIP archive: " + U16(zip_strerror(impl->Zip)));
    }
    TZipHeader& h = impl->Headers[size_t(i)];
    const bool broken = size_t(i) < impl->BrokenName.size() && impl->BrokenName[size_t(i)];
    if (broken) {
      // The name's own bytes, bad sequences as U+FFFD.
      const char* raw = zip_get_name(impl->Zip, zip_uint64_t(i), ZIP_FL_ENC_RAW);
      h.FileName = raw ? U16(raw) : u"";
    } else if ((st.valid & ZIP_STAT_NAME) && st.name) {
      h.FileName = U16(st.name);
    }
    if (st.valid & ZIP_STAT_COMP_METHOD) h.CompressionMethod = uint16_t(st.comp_method);
    if (st.valid & ZIP_STAT_ENCRYPTION_METHOD) h.Encrypted = st.encryption_method != ZIP_EM_NONE;
    if (st.valid & ZIP_STAT_CRC) h.CRC32 = st.crc;
    impl->CrcKnown[size_t(i)] = (st.valid & ZIP_STAT_CRC) != 0;
    // Sizes beyond what a signed 64-bit count holds are refused by the caps.
    if (st.valid & ZIP_STAT_COMP_SIZE) h.CompressedSize = int64_t(std::min<zip_uint64_t>(st.comp_size, INT64_MAX));
    if (st.valid & ZIP_STAT_SIZE) h.UncompressedSize = int64_t(std::min<zip_uint64_t>(st.size, INT64_MAX));
    // Two entries of one name (or of names that differ only in the case
    // of ASCII letters, which lookups ignore) would show different readers
    // different content: such an archive is refused. A broken name is no
    // name to look up.
    if (broken) continue;
    if (!impl->Exact.emplace(h.FileName, int32_t(i)).second)
      throw EZipException(u"Invalid ZIP archive: two entries named " + ZipQuoted(h.FileName));
    const auto [folded, added] = impl->Folded.emplace(ZipFoldAscii(h.FileName), int32_t(i));
    if (!added)
      throw EZipException(u"Invalid ZIP archive: two entries named " +
                          ZipQuoted(impl->Headers[size_t(folded->second)].FileName) + u" and " +
                          ZipQuoted(h.FileName));
  }
  impl->Mode = zmRead;
  FImpl = std::move(impl);
}

void TZipFile::Close()
{
  if (!FImpl) return;
  std::shared_ptr<TImpl> impl = std::move(FImpl);
  FImpl.reset();
  if (impl->Mode != zmWrite) {
    impl->Stream = nullptr;  // entry streams still alive now raise
    return;
  }
  impl->Mode = zmClosed;
  TStream& out = *impl->Stream;
  impl->Stream = nullptr;
  if (impl->PendingEntries.empty()) {
    // An archive without entries: its end record alone.
    static const char kEmpty[22] = {'P', 'K', 5, 6};
    out.Seek(impl->Base, soBeginning);
    out.WriteBuffer(kEmpty, sizeof kEmpty);
    return;
  }
  // The archive is made in memory by libzip, then copied to the stream.
  zip_error_t err;
  zip_error_init(&err);
  impl->Output = zip_source_buffer_create(nullptr, 0, 0, &err);
  if (impl->Output) {
    zip_source_keep(impl->Output);
    impl->Zip = zip_open_from_source(impl->Output, ZIP_TRUNCATE, &err);
    if (!impl->Zip) zip_source_free(impl->Output);  // the reference zip_open_from_source did not take
  }
  if (!impl->Zip) {
    const std::u16string text = ZipErrorText(err);
    zip_error_fini(&err);
    throw EZipException(u"Can not write ZIP archive: " + text);
  }
  zip_error_fini(&err);
  for (TImpl::TPendingEntry& e : impl->PendingEntries) {
    if (e.Deflated) {
      ZipAddDeflated(*impl, e);
      continue;
    }
    zip_error_init(&err);
    // An empty buffer is not taken over by libzip: it stays ours.
    zip_source_t* src = e.Size > 0 ? zip_source_buffer_create(e.Data.get(), e.Size, 1, &err)
                                   : zip_source_buffer_create(nullptr, 0, 0, &err);
    if (!src) {
      const std::u16string text = ZipErrorText(err);
      zip_error_fini(&err);
      throw EZipException(u"Can not add ZIP entry " + ZipQuoted(U16(e.Name)) + u": " + text);
    }
    zip_error_fini(&err);
    if (e.Size > 0) e.Data.release();  // the source frees it now
    const zip_int64_t index = zip_file_add(impl->Zip, e.Name.c_str(), src, ZIP_FL_ENC_UTF_8);
    if (index < 0) {
      zip_source_free(src);
      throw EZipException(u"Can not add ZIP entry " + ZipQuoted(U16(e.Name)) + u": " + U16(zip_strerror(impl->Zip)));
    }
    const zip_int32_t method = e.Compression == zcStored ? ZIP_CM_STORE : ZIP_CM_DEFLATE;
    // Only empty entries are deflated by libzip (the others were deflated
    // when added): at the archives' level, not libzip's own default of 9.
    const zip_uint32_t level = method == ZIP_CM_DEFLATE ? zip_uint32_t(kDeflateWriteLevel) : 0;
    if (zip_set_file_compression(impl->Zip, zip_uint64_t(index), method, level) < 0)
      throw EZipException(u"Can not add ZIP entry " + ZipQuoted(U16(e.Name)) + u": " + U16(zip_strerror(impl->Zip)));
  }
  zip_t* za = impl->Zip;
  impl->Zip = nullptr;
  if (zip_close(za) < 0) {
    const std::u16string text = U16(zip_strerror(za));
    zip_discard(za);
    throw EZipException(u"Can not write ZIP archive: " + text);
  }
  out.Seek(impl->Base, soBeginning);
  zip_source_t* src = impl->Output;
  if (zip_source_open(src) < 0) throw EZipException(u"Can not write ZIP archive: " + ZipErrorText(*zip_source_error(src)));
  std::vector<char> buf(static_cast<size_t>(kZipChunk));
  for (;;) {
    const zip_int64_t n = zip_source_read(src, buf.data(), buf.size());
    if (n < 0) {
      zip_source_close(src);
      throw EZipException(u"Can not write ZIP archive: " + ZipErrorText(*zip_source_error(src)));
    }
    if (n == 0) break;
    out.WriteBuffer(buf.data(), n);
  }
  zip_source_close(src);
}

int32_t TZipFile::FileCount() const
{
  return FImpl && FImpl->Mode == zmRead ? int32_t(FImpl->Headers.size()) : 0;
}

const TZipHeader& TZipFile::FileInfo(int32_t AIndex) const
{
  if (!FImpl || FImpl->Mode != zmRead || AIndex < 0 || size_t(AIndex) >= FImpl->Headers.size())
    throw EZipException(u"ZIP entry index " + IntToStr(AIndex) + u" out of range");
  return FImpl->Headers[size_t(AIndex)];
}

int32_t TZipFile::IndexOf(std::u16string_view AName) const
{
  if (!FImpl || FImpl->Mode != zmRead) return -1;
  const std::u16string name(AName);
  auto it = FImpl->Exact.find(name);
  if (it != FImpl->Exact.end()) return it->second;
  it = FImpl->Folded.find(ZipFoldAscii(name));
  return it == FImpl->Folded.end() ? -1 : it->second;
}

std::unique_ptr<TStream> TZipFile::Read(int32_t AIndex)
{
  FileInfo(AIndex);  // checks the index and the mode
  return std::make_unique<TZipEntryStream>(FImpl, AIndex);
}

std::unique_ptr<TStream> TZipFile::Read(int32_t AIndex, TZipHeader& AHeader)
{
  AHeader = FileInfo(AIndex);
  return Read(AIndex);
}

int64_t TZipFile::BytesDelivered() const
{
  return FImpl ? FImpl->Delivered : 0;
}

void TZipFile::Add(TStream& AData, std::u16string_view AName, TZipCompression ACompression)
{
  if (!FImpl || FImpl->Mode != zmWrite) throw EZipException(u"ZIP archive is not open for writing");
  // The bytes: a memory stream's where they are (the usual case; a copy
  // of a large part costs a page fault per 4 KB), any other stream's read
  // in pieces (its size is not trusted). The entry keeps its own copy,
  // freed by libzip after the archive is written.
  std::string copied;
  std::string_view data;
  if (auto* mem = dynamic_cast<TMemoryStream*>(&AData)) {
    const int64_t at = std::clamp<int64_t>(mem->GetPosition(), 0, mem->GetSize());
    data = std::string_view(reinterpret_cast<const char*>(mem->Memory()) + at, size_t(mem->GetSize() - at));
    mem->Seek(0, soEnd);
  } else {
    char chunk[65536];
    for (;;) {
      const int64_t n = AData.Read(chunk, sizeof chunk);
      if (n <= 0) break;
      copied.append(chunk, size_t(n));
    }
    data = copied;
  }
  TImpl::TPendingEntry entry;
  entry.Name = U8(AName);
  entry.Size = data.size();
  entry.Compression = ACompression;
  if (ACompression == zcDeflate && !data.empty()) {
    // Deflated now, in one piece (about twice as fast as libzip's zlib at
    // its level 6, for some 10 % more bytes), and kept deflated until Close.
    const size_t bound = DeflateRawBound(data.size());
    entry.Data.reset(static_cast<char*>(std::malloc(bound)));
    if (!entry.Data) throw EZipException(u"Out of memory adding ZIP entry " + ZipQuoted(AName));
    entry.Size = DeflateRaw(data.data(), data.size(), entry.Data.get(), bound, kDeflateWriteLevel);
    if (char* shrunk = static_cast<char*>(std::realloc(entry.Data.get(), std::max<size_t>(entry.Size, 1)))) {
      entry.Data.release();
      entry.Data.reset(shrunk);
    }
    entry.Deflated = true;
    entry.PlainSize = data.size();
    entry.Crc = DeflateCrc32(0, data.data(), data.size());
  } else {
    // At least one byte, so that an empty entry has a buffer too.
    entry.Data.reset(static_cast<char*>(std::malloc(std::max<size_t>(data.size(), 1))));
    if (!entry.Data) throw EZipException(u"Out of memory adding ZIP entry " + ZipQuoted(AName));
    if (!data.empty()) std::memcpy(entry.Data.get(), data.data(), data.size());
  }
  const auto it = FImpl->PendingIndex.find(entry.Name);
  if (it != FImpl->PendingIndex.end()) {
    FImpl->PendingEntries[it->second] = std::move(entry);
  } else {
    FImpl->PendingIndex.emplace(entry.Name, FImpl->PendingEntries.size());
    FImpl->PendingEntries.push_back(std::move(entry));
  }
}
