#include "QEL/docx/QELReadWriteZIP5.h"

#include <exception>
#include <utility>

#include "QEL/docx/QELZip5.h"

namespace {

// Entries up to this declared size are copied into memory sized at once
// (see ReadStream).
constexpr int64_t kZipReadPresize = 32 * 1024 * 1024;

std::u16string ZipJoinName(const std::u16string& AFolderName, const std::u16string& AFilename)
{
  return AFolderName.empty() ? AFilename : AFolderName + u"/" + AFilename;
}

// Whether a scan of local headers that stopped AEnd bytes into the archive
// at AStart found every entry whole: it stopped at the end of the stream or
// at a central directory record (the directory was cut off or damaged
// after its start), not inside an entry or at bytes of no record.
bool ZipScanEndsAtDirectory(TStream& AStream, int64_t AStart, int64_t AEnd)
{
  const int64_t size = AStream.GetSize() - AStart;
  if (AEnd == size) return true;
  if (AEnd > size - 4) return false;
  uint8_t sig[4] = {0, 0, 0, 0};
  AStream.SetPosition(AStart + AEnd);
  if (AStream.Read(sig, 4) != 4) return false;
  return sig[0] == 'P' && sig[1] == 'K' && sig[2] == 1 && sig[3] == 2;
}

}  // namespace

TXLSZipArchiveIntfSystem::TXLSZipArchiveIntfSystem() : FZip(std::make_unique<TZipFile>()) {}

TXLSZipArchiveIntfSystem::~TXLSZipArchiveIntfSystem() = default;

int32_t TXLSZipArchiveIntfSystem::Count()
{
  if (FRecovered) return FRecovered->Count();
  return FZip->FileCount();
}

void TXLSZipArchiveIntfSystem::LoadFromStream(TStream& Stream)
{
  FRecovered.reset();
  const int64_t start = Stream.GetPosition();
  try {
    FZip->Open(Stream, zmRead);
  } catch (const EZipException&) {
    // Limits raise EQELLimitError and are not retried. Only a scan of local
    // headers, never another reading of a directory libzip refused, is
    // taken instead; what stops a scan that found entries (a limit, a
    // name found twice) is the error then.
    const std::exception_ptr refused = std::current_exception();
    auto own = std::make_unique<TXLSZipArchiveIntfXLS>();
    try {
      Stream.SetPosition(start);
      own->LoadFromStream(Stream);
    } catch (const EQELLimitError&) {
      throw;
    } catch (const QELException&) {
      if (own->FZip->FHasBadEntries) throw;
      std::rethrow_exception(refused);
    }
    if (!own->FZip->FHasBadEntries || own->Count() == 0 ||
        !ZipScanEndsAtDirectory(Stream, start, own->FZip->FEndOfCentralDir.OffsetOfStartOfCentralDirectory))
      std::rethrow_exception(refused);
    FRecovered = std::move(own);
  }
}

int32_t TXLSZipArchiveIntfSystem::Find(const std::u16string& Filename)
{
  if (FRecovered) return FRecovered->Find(Filename);
  return FZip->IndexOf(Filename);
}

int32_t TXLSZipArchiveIntfSystem::IndexOrRaise(const std::u16string& Filename)
{
  const int32_t index = Find(Filename);
  if (index < 0) throw EZipException(u"Can not find file " + Filename + u" in ZIP");
  return index;
}

std::unique_ptr<TStream> TXLSZipArchiveIntfSystem::OpenStream(const std::u16string& Filename)
{
  if (FRecovered) return FRecovered->OpenStream(Filename);
  return FZip->Read(IndexOrRaise(Filename));
}

std::unique_ptr<TStream> TXLSZipArchiveIntfSystem::ReadStream(const std::u16string& Filename)
{
  std::unique_ptr<TStream> entry = FRecovered ? FRecovered->OpenStream(Filename) : FZip->Read(IndexOrRaise(Filename));
  auto copy = std::make_unique<TMemoryStream>();
  // The entry stream delivers exactly its declared size (already checked
  // against the ZIP limits) or raises. Up to kZipReadPresize the copy gets
  // that room at once and the bytes are read straight into it: one block
  // instead of a series of doubling ones, each a fresh copy whose pages
  // are all touched again. Beyond it the memory grows with the bytes that
  // arrive, never by the declared size.
  const int64_t declared = entry->GetSize();
  if (declared > 0 && declared <= kZipReadPresize) {
    copy->SetSize(declared);
    int64_t got = 0;
    while (got < declared) {
      const int64_t n = entry->Read(copy->Memory() + got, declared - got);
      if (n <= 0) break;
      got += n;
    }
    copy->SetSize(got);
  } else {
    char chunk[65536];
    for (;;) {
      const int64_t n = entry->Read(chunk, sizeof chunk);
      if (n <= 0) break;
      copy->WriteBuffer(chunk, n);
    }
  }
  copy->SetPosition(0);
  return copy;
}

std::unique_ptr<TStream> TXLSZipArchiveIntfSystem::CreateStream(const std::u16string& Filename)
{
  FCurrFilename = Filename;
  return std::make_unique<TMemoryStream>();
}

std::unique_ptr<TStream> TXLSZipArchiveIntfSystem::CreateStream(const std::u16string& FolderName,
                                                                 const std::u16string& Filename)
{
  FCurrFilename = ZipJoinName(FolderName, Filename);
  return std::make_unique<TMemoryStream>();
}

void TXLSZipArchiveIntfSystem::CloseStream(std::unique_ptr<TStream> AStream)
{
  if (!AStream) return;
  if (!FCurrFilename.empty()) {
    const std::u16string name = std::move(FCurrFilename);
    FCurrFilename.clear();
    AStream->SetPosition(0);
    FZip->Add(*AStream, name, ZipMethodFor(*AStream));
  }
  // AStream is freed here in every case.
}

void TXLSZipArchiveIntfSystem::Write(const std::u16string& Filename, TStream& Source)
{
  Source.SetPosition(0);
  FZip->Add(Source, Filename, ZipMethodFor(Source));
}

void TXLSZipArchiveIntfSystem::Write(const std::u16string& FolderName, const std::u16string& Filename,
                                     TStream& Source)
{
  Source.SetPosition(0);
  FZip->Add(Source, ZipJoinName(FolderName, Filename), ZipMethodFor(Source));
}

void TXLSZipArchiveIntfSystem::SaveToStream(TStream& Stream)
{
  FRecovered.reset();
  FZip->Open(Stream, zmWrite);
  FWriteStream = &Stream;
}

void TXLSZipArchiveIntfSystem::Close()
{
  // The platform archive writes the archive where the output stream stood
  // at SaveToStream, so its first bytes are the first local header's
  // signature already; nothing before them is rewritten.
  FZip->Close();
  if (FRecovered) FRecovered->Close();
  FRecovered.reset();
}

std::unique_ptr<TXLSZipArchiveIntf> XLSCreateZipArchive(bool AUseAlternateZip)
{
  if (!AUseAlternateZip) return std::make_unique<TXLSZipArchiveIntfXLS>();
  return std::make_unique<TXLSZipArchiveIntfSystem>();
}
