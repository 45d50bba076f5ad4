/*
 * Loads the streams of a Word binary document from its compound container into memory, where
 * callers read and edit them, and rebuilds the container when a writing session ends.
 * TZoMSWordStreams owns the container reader and the TZoMSWordStream buffers; each way of opening
 * or creating a document runs Close first, so an earlier session is written out before its state
 * is replaced. The table buffer of an existing document is loaded separately by OpenTable, because
 * the caller has to say which of the two names applies. FWriteName decides whether Close writes
 * anything, and until then edits live only in the buffers.
 */
#include "QEL/formats/QELDOCStream.h"

#include <algorithm>
#include <cstring>

#include "Platform/CompoundFile.h"
#include "Platform/Streams.h"
#include "QEL/formats/QELDOCTypes.h"

namespace {

const std::u16string kDocStreamName = u"WordDocument";
const std::u16string kDataStreamName = u"Data";

std::u16string TableName(bool AUse1Table) { return AUse1Table ? u"1Table" : u"0Table"; }

}  // namespace

// ---- One stream ----------------------------------------------------------------

TZoMSWordStream::TZoMSWordStream(std::vector<uint8_t> AData) : FData(std::move(AData)) {}

TZoMSWordStream::~TZoMSWordStream() { Close(); }

void TZoMSWordStream::Close()
{
  FData.clear();
  FData.shrink_to_fit();
  FPos = 0;
}

int64_t TZoMSWordStream::Read(void* ABuffer, int64_t ASize)
{
  // Seek may leave the position past the end, so this test also keeps the subtraction below from
  // going negative.
  if (ASize <= 0 || FPos >= int64_t(FData.size())) return 0;
  const int64_t n = std::min<int64_t>(ASize, int64_t(FData.size()) - FPos);
  std::memcpy(ABuffer, FData.data() + FPos, size_t(n));
  FPos += n;
  return n;
}

void TZoMSWordStream::Need(int64_t ASize) const
{
  // Comparing against the bytes left, rather than adding ASize to FPos, cannot overflow. The
  // position is untouched when this throws.
  if (ASize < 0 || FPos > int64_t(FData.size()) || int64_t(FData.size()) - FPos < ASize)
    throw EReadError(u"Stream read error");
}

uint16_t TZoMSWordStream::ReadWord()
{
  Need(2);
  const uint16_t v = uint16_t(FData[size_t(FPos)] | (FData[size_t(FPos) + 1] << 8));
  FPos += 2;
  return v;
}

char16_t TZoMSWordStream::ReadChar(bool AIsByte)
{
  if (!AIsByte) return char16_t(ReadWord());
  Need(1);
  return char16_t(FData[size_t(FPos++)]);
}

std::u16string TZoMSWordStream::ReadStr(bool AfCompressed, int32_t ACount)
{
  if (ACount <= 0) return {};
  // The whole length is checked before the string is allocated, so a corrupt count fails here
  // instead of requesting a huge buffer. Five uncompressed characters need 10 bytes.
  Need(int64_t(ACount) * (AfCompressed ? 1 : 2));
  std::u16string s(size_t(ACount), u'\0');
  for (auto& c : s) c = ReadChar(AfCompressed);
  return s;
}

std::u16string TZoMSWordStream::ReadStr(bool AfCompressed, uint32_t AfcStart, uint32_t AfcEnd)
{
  if (AfcEnd <= AfcStart) return {};
  Seek(AfcStart, 0);
  const uint32_t bytes = AfcEnd - AfcStart;
  // The cap keeps the cast to a signed count from turning negative. An odd uncompressed range
  // loses its last byte: 0x400 to 0x407 is 7 bytes, which gives 3 characters and leaves the
  // position at 0x406.
  return ReadStr(AfCompressed, int32_t(AfCompressed ? std::min<uint32_t>(bytes, INT32_MAX) : bytes / 2));
}

std::u16string TZoMSWordStream::ReadStr(int32_t ALen)
{
  int32_t len = ALen;
  // With ALen -1 and the bytes 02 00 41 00 42 00 00 00, the count is 2, the result is "AB" and the
  // position ends 8 bytes on. A zero count returns before the terminator is skipped.
  if (len < 0) len = ReadWord();
  if (len == 0) return {};
  std::u16string s = ReadStr(false, len);
  Need(2);
  FPos += 2;
  return s;
}

// Any origin other than 1 or 2 counts from the start. Only the lower bound is clipped: a position
// past the end is kept, where Read answers 0, the typed reads throw and a write extends the
// stream.
int64_t TZoMSWordStream::Seek(int64_t AOffset, int32_t AOrigin)
{
  int64_t base = 0;
  if (AOrigin == 1) base = FPos;
  else if (AOrigin == 2) base = int64_t(FData.size());
  // Offsets from outside are at most 32 bits; no sum can overflow.
  FPos = std::max<int64_t>(0, base + AOffset);
  return FPos;
}

int64_t TZoMSWordStream::Size()
{
  FPos = int64_t(FData.size());
  return FPos;
}

void TZoMSWordStream::Put(const void* ABuffer, int64_t ASize)
{
  if (ASize <= 0) return;
  const size_t end = size_t(FPos + ASize);
  // Resizing fills any gap with zeros: with 10 bytes and the position at 14, writing 2 bytes gives
  // 16, of which bytes 10 to 13 are zero. Inside the stream, bytes are overwritten and the size
  // stays.
  if (end > FData.size()) FData.resize(end);
  std::memcpy(FData.data() + FPos, ABuffer, size_t(ASize));
  FPos += ASize;
}

void TZoMSWordStream::Write(const void* ABuffer, int64_t ASize)
{
  Put(ABuffer, ASize);
  // Counts bytes passed in, not growth, so overwriting the same place twice counts twice.
  if (ASize > 0) FWrittenBytes += int32_t(ASize);
}

void TZoMSWordStream::WriteByte(uint8_t AValue) { Write(&AValue, 1); }

void TZoMSWordStream::WriteWord(uint16_t AValue)
{
  const uint8_t b[2] = {uint8_t(AValue), uint8_t(AValue >> 8)};
  Write(b, 2);
}

void TZoMSWordStream::WriteLw(uint32_t AValue)
{
  const uint8_t b[4] = {uint8_t(AValue), uint8_t(AValue >> 8), uint8_t(AValue >> 16), uint8_t(AValue >> 24)};
  Write(b, 4);
}

void TZoMSWordStream::Pad(int32_t ACnt)
{
  for (int32_t i = 0; i < ACnt; ++i) WriteByte(0);
}

void TZoMSWordStream::WriteChar(char16_t AValue)
{
  // Low byte first, as ReadWord expects. Going through Put instead of WriteWord is what keeps text
  // out of FWrittenBytes.
  const uint8_t b[2] = {uint8_t(AValue), uint8_t(AValue >> 8)};
  Put(b, 2);
}

void TZoMSWordStream::WriteStr(const std::u16string& AValue)
{
  for (char16_t c : AValue) WriteChar(c);
}

// ---- The file ----------------------------------------------------------------------

TZoMSWordStreams::TZoMSWordStreams() = default;

TZoMSWordStreams::~TZoMSWordStreams()
{
  try {
    Close();
  } catch (...) {
    // Nothing throws from a destructor; a write failure is lost here, as
    // callers that care call Close themselves.
  }
}

void TZoMSWordStreams::OpenRead(const std::u16string& AFilename)
{
  FModify = false;
  OpenFile(AFilename);
}

void TZoMSWordStreams::OpenModify(const std::u16string& AFilename)
{
  FModify = true;
  OpenFile(AFilename);
  // Set only after OpenFile succeeds. Set earlier, the Close inside OpenFile would write an empty
  // container over the file before it was read, and a failed open would leave a write pending.
  FWriteName = AFilename;
}

void TZoMSWordStreams::OpenWrite(const std::u16string& AFilename)
{
  FModify = false;
  CreateFile(AFilename);
}

void TZoMSWordStreams::OpenFile(const std::u16string& AFilename)
{
  Close();
  if (AFilename.empty()) throw EQELDocError(u"Filename is missing");
  auto storage = std::make_unique<TCompoundFileReader>();
  try {
    storage->OpenFile(AFilename);
  } catch (const QELException&) {
    throw EQELDocError(u"Can not open file: " + AFilename);
  }
  FStorage = std::move(storage);
  OpenStreams();
}

namespace {

// Bytes that are no compound file: an older Word file says which version
// it is, anything else is no Word 97-2003 document.
[[noreturn]] void DocRaiseNotWord97(const uint8_t* AHead, int64_t ASize)
{
  // The length test comes first because the message uses two 16-bit values, bytes 0-1 and 2-3;
  // shorter input gets the general message.
  if (ASize >= 4 && DocIsOlderWordFile(std::span<const uint8_t>(AHead, 2)))
    throw EQELDocError(DocOlderWordMessage(uint16_t(AHead[0] | (AHead[1] << 8)), uint16_t(AHead[2] | (AHead[3] << 8))));
  throw EQELDocError(DocNotWord97Message);
}

}  // namespace

void TZoMSWordStreams::OpenReadStream(TStream& AStream)
{
  Close();
  FModify = false;
  // The first bytes tell a damaged compound file from bytes that are no
  // compound file at all.
  uint8_t head[8] = {};
  const int64_t pos = AStream.GetPosition();
  const int64_t got = AStream.Read(head, int64_t(sizeof(head)));
  // The probe consumed up to 8 bytes, so the position is put back for OpenStream to see the
  // container from its first byte.
  AStream.SetPosition(pos);
  if (!TCompoundFileReader::HasSignature(head, got > 0 ? size_t(got) : 0)) DocRaiseNotWord97(head, got);
  auto storage = std::make_unique<TCompoundFileReader>();
  try {
    storage->OpenStream(AStream);
  } catch (const ECompoundFileError&) {
    throw EQELDocError(u"Invalid DOC file");
  }
  // Stored only once opening has worked, so a failure above leaves the object closed.
  FStorage = std::move(storage);
  OpenStreams();
}

void TZoMSWordStreams::OpenReadMemory(const void* AData, size_t ASize)
{
  Close();
  FModify = false;
  if (!TCompoundFileReader::HasSignature(AData, ASize))
    DocRaiseNotWord97(static_cast<const uint8_t*>(AData), int64_t(ASize));
  auto storage = std::make_unique<TCompoundFileReader>();
  try {
    storage->OpenMemory(AData, ASize);
  } catch (const ECompoundFileError&) {
    throw EQELDocError(u"Invalid DOC file");
  }
  FStorage = std::move(storage);
  OpenStreams();
}

std::vector<uint8_t> TZoMSWordStreams::ReadStorageStream(const std::u16string& AName) const
{
  // A missing stream is the container's error; one that is there but
  // cannot be read is a broken file.
  if (!FStorage->StreamExists(AName)) return FStorage->ReadStream(AName);
  try {
    return FStorage->ReadStream(AName);
  } catch (const ECompoundFileError&) {
    throw EQELDocError(u"Invalid DOC file");
  }
}

void TZoMSWordStreams::OpenStreams()
{
  FDocStream = std::make_unique<TZoMSWordStream>(ReadStorageStream(kDocStreamName));
  if (FStorage->StreamExists(kDataStreamName))
    FDataStream = std::make_unique<TZoMSWordStream>(ReadStorageStream(kDataStreamName));
}

void TZoMSWordStreams::OpenTable(bool AUse1Table)
{
  // Close uses this flag to name the table stream. After CreateFile, OpenTable(true) keeps the
  // same buffer, and Close then writes it as "1Table" with no "0Table" beside it.
  FTableIs1 = AUse1Table;
  if (!FStorage) {
    // A file being created has its empty table stream already.
    if (!FTblStream) FTblStream = std::make_unique<TZoMSWordStream>(std::vector<uint8_t>());
    return;
  }
  // Loads afresh from the container, so calling this again discards edits made to the table
  // buffer.
  FTblStream = std::make_unique<TZoMSWordStream>(ReadStorageStream(TableName(AUse1Table)));
}

void TZoMSWordStreams::CreateFile(const std::u16string& AFilename)
{
  Close();
  if (AFilename.empty()) throw EQELDocError(u"Filename is missing");
  FDocStream = std::make_unique<TZoMSWordStream>(std::vector<uint8_t>());
  FTblStream = std::make_unique<TZoMSWordStream>(std::vector<uint8_t>());
  FTableIs1 = false;
  FWriteName = AFilename;
  // The new file exists from now on, as an empty document.
  TCompoundFileWriter w;
  w.AddStream(kDocStreamName, nullptr, 0);
  w.AddStream(TableName(false), nullptr, 0);
  const std::vector<uint8_t> bytes = w.SaveToBytes();
  WriteFileAtomic(AFilename, std::string(bytes.begin(), bytes.end()));
}

void TZoMSWordStreams::Close()
{
  if (!FWriteName.empty()) {
    const std::u16string name = std::move(FWriteName);
    // Cleared before any work that can throw, so a second Close, such as the destructor's, only
    // releases the streams and does not try the write again.
    FWriteName.clear();
    TCompoundFileWriter w;
    // Modifying keeps every other stream of the file as it was.
    if (FStorage) {
      // The stored entries go in first and the in-memory buffers follow under the same names, so
      // the edits rely on the later bytes taking effect. A table that OpenTable never loaded is
      // still carried over by this copy.
      for (const TCompoundEntry& e : FStorage->Entries()) {
        if (e.IsStorage) w.AddStorage(e.Path);
        else w.AddStream(e.Path, FStorage->ReadStream(e.Path));
      }
    }
    if (FDocStream) {
      const auto b = FDocStream->Bytes();
      w.AddStream(kDocStreamName, b.data(), b.size());
    }
    if (FTblStream) {
      const auto b = FTblStream->Bytes();
      w.AddStream(TableName(FTableIs1), b.data(), b.size());
    }
    if (FDataStream) {
      const auto b = FDataStream->Bytes();
      w.AddStream(kDataStreamName, b.data(), b.size());
    }
    const std::vector<uint8_t> bytes = w.SaveToBytes();
    // The new container is complete in bytes by now, so everything can be released before the
    // write. If the write throws, the object is already closed and the session's edits are gone.
    FDocStream.reset();
    FTblStream.reset();
    FDataStream.reset();
    FStorage.reset();
    WriteFileAtomic(name, std::string(bytes.begin(), bytes.end()));
    return;
  }
  FDocStream.reset();
  FTblStream.reset();
  FDataStream.reset();
  FStorage.reset();
}
