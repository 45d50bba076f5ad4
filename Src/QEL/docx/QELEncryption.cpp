/*
 * Turns a password-protected compound file into a plain package in memory, and back. On load, the
 * version at the head of "EncryptionInfo" picks a method object, which must accept its descriptor
 * through InitiateRead before DecryptDocument may run on "EncryptedPackage". On save,
 * InitiateWrite comes first in the same way, because it derives the key EncryptDocument needs.
 * Outcomes a user can act on travel in FResult, while damaged data raises EXLSCryptoError. The
 * byte vector and the password helpers here wipe old contents before replacing them.
 */
#include "QEL/docx/QELEncryption.h"

#include <algorithm>
#include <cstring>

#include "Platform/CompoundFile.h"
#include "Platform/Crypto.h"
#include "Platform/Strings.h"

namespace {

const char16_t* const kXlsEncryptionInfo = u"EncryptionInfo";
const char16_t* const kXlsEncryptedPackage = u"EncryptedPackage";

// "EncryptionInfo" is a few kilobytes at most (an Agile descriptor with
// certificates stays well under this); anything larger is not read.
constexpr int64_t kXlsMaxEncryptionInfo = 1024 * 1024;

// Shared by the range checks of CopyFrom and SetAsInteger; being noreturn, it lets them go
// straight on to the memory access.
[[noreturn]] void XlsVectorTooLong()
{
  throw EXLSCryptoError(u"Vector to long");
}

}  // namespace

std::u16string XLSCryptoResultText(TXLSCryptoResult AResult)
{
  switch (AResult) {
    case xcrOk: return u"";
    case xcrMissingPassword: return u"Missing password";
    case xcrWrongPassword: return u"Wrong password";
    case xcrUnsupportedEncryption: return u"Unsupported encryption";
    // Takes xcrUnknown as well as values outside the enumeration.
    default: return u"Unknown crypto error";
  }
}

// ---- TXLSVector ------------------------------------------------------------------

TXLSVector::TXLSVector(int32_t ASize, uint8_t AValue)
{
  Resize(ASize, AValue);
}

TXLSVector::TXLSVector(const TXLSVector& AVector) : TObject(), FBytes(AVector.FBytes) {}

// Goes through Assign so that the bytes being replaced are wiped; a plain vector assignment could
// release them unwiped.
TXLSVector& TXLSVector::operator=(const TXLSVector& AVector)
{
  Assign(AVector);
  return *this;
}

TXLSVector::~TXLSVector()
{
  CryptoWipe(FBytes);
}

void TXLSVector::Clear()
{
  CryptoWipe(FBytes);
}

void TXLSVector::Resize(int32_t ASize, uint8_t AValue)
{
  // Wiping comes first because assign may reallocate and free the old buffer with its contents. A
  // negative ASize gives an empty vector.
  CryptoWipe(FBytes);
  FBytes.assign(size_t(std::max(ASize, 0)), AValue);
}

void TXLSVector::Assign(const std::vector<uint8_t>& AArray)
{
  Assign(AArray.data(), int32_t(AArray.size()));
}

void TXLSVector::Assign(const std::string& AStr)
{
  Assign(reinterpret_cast<const uint8_t*>(AStr.data()), int32_t(AStr.size()));
}

void TXLSVector::Assign(const TXLSVector& AVector)
{
  if (&AVector == this) return;
  Assign(AVector.Data(), AVector.Size());
}

void TXLSVector::Assign(const uint8_t* ABytes, int32_t ACount)
{
  // A fresh buffer, so that no stale copy of a secret is left in a
  // reallocation.
  std::vector<uint8_t> fresh;
  // The copy is made before FBytes is wiped, so ABytes may point into this very vector. A count of
  // zero or less leaves it empty.
  if (ACount > 0) fresh.assign(ABytes, ABytes + ACount);
  CryptoWipe(FBytes);
  FBytes.swap(fresh);
}

void TXLSVector::CopyFrom(const TXLSVector& AVector, int32_t AOffset)
{
  CopyFrom(AVector.Data(), AVector.Size(), AOffset);
}

void TXLSVector::CopyFrom(const TXLSVector& AVector, int32_t ACount, int32_t AOffset)
{
  if (ACount > AVector.Size()) XlsVectorTooLong();
  CopyFrom(AVector.Data(), ACount, AOffset);
}

void TXLSVector::CopyFrom(const uint8_t* ABytes, int32_t ACount, int32_t AOffset)
{
  // The sum is taken in 64 bits, since a large AOffset plus ACount could overflow int32_t and pass
  // the check. With 20 bytes, offset 16 takes 4 bytes (20 is not beyond 20) but not 5.
  if (ACount < 0 || AOffset < 0 || int64_t(AOffset) + ACount > int64_t(FBytes.size())) XlsVectorTooLong();
  // memmove allows source and target to overlap when a vector is copied into itself.
  if (ACount > 0) std::memmove(FBytes.data() + AOffset, ABytes, size_t(ACount));
}

bool TXLSVector::Equal(const TXLSVector& AVector, int32_t ACompareSize) const
{
  if (ACompareSize <= 0) return FBytes == AVector.FBytes;
  if (Size() < ACompareSize || AVector.Size() < ACompareSize) return false;
  return std::memcmp(FBytes.data(), AVector.FBytes.data(), size_t(ACompareSize)) == 0;
}

uint32_t TXLSVector::GetAsInteger(int32_t AIndex) const
{
  // Computed in 64 bits because AIndex * 4 can overflow int32_t. Index 2 covers bytes 8 to 11, so
  // the vector needs at least 12 bytes.
  const int64_t at = int64_t(AIndex) * 4;
  if (AIndex < 0 || at + 4 > int64_t(FBytes.size())) throw EXLSCryptoError(u"Vector index out of range");
  return uint32_t(FBytes[at]) | (uint32_t(FBytes[at + 1]) << 8) | (uint32_t(FBytes[at + 2]) << 16) |
         (uint32_t(FBytes[at + 3]) << 24);
}

void TXLSVector::SetAsInteger(int32_t AIndex, uint32_t AValue)
{
  const int64_t at = int64_t(AIndex) * 4;
  if (AIndex < 0 || at + 4 > int64_t(FBytes.size())) XlsVectorTooLong();
  // Lowest byte first whatever the machine's byte order: 0x01020304 is stored as 04 03 02 01.
  for (int i = 0; i < 4; ++i) FBytes[at + i] = uint8_t(AValue >> (8 * i));
}

std::u16string TXLSVector::GetAsString() const
{
  std::u16string r;
  for (size_t i = 0; i < FBytes.size(); ++i) {
    if (i) r += u", ";
    r += IntToStr(FBytes[i]);
  }
  return r;
}

// ---- TXLSCrypto ------------------------------------------------------------------

TXLSCrypto::TXLSCrypto(const std::u16string& APassword) : FPassword(APassword) {}

TXLSCrypto::~TXLSCrypto()
{
  CryptoWipe(FPassword);
}

void TXLSCrypto::FillRandom(uint8_t* ABuf, int32_t ACount)
{
  if (ACount > 0) CryptoRandomBytes(ABuf, size_t(ACount));
}

std::vector<uint8_t> TXLSCrypto::PasswordBytes() const
{
  // Two bytes for each UTF-16 unit, low byte first, so "A" becomes 41 00. A surrogate pair simply
  // gives four bytes.
  std::vector<uint8_t> r(FPassword.size() * 2);
  for (size_t i = 0; i < FPassword.size(); ++i) {
    r[2 * i] = uint8_t(FPassword[i]);
    r[2 * i + 1] = uint8_t(FPassword[i] >> 8);
  }
  return r;
}

uint64_t TXLSCrypto::ReadStreamSize(TStream& AInStream, int64_t& AAvailable)
{
  uint8_t b[8];
  if (AInStream.Read(b, 8) != 8) throw EXLSCryptoError(u"Encrypted package too short");
  uint64_t size = 0;
  // Starts at the last byte because the size is little-endian: 10 27 followed by six zeros gives
  // 0x2710, or 10000.
  for (int i = 7; i >= 0; --i) size = (size << 8) | b[i];
  const int64_t pos = AInStream.GetPosition();
  const int64_t total = AInStream.GetSize();
  AAvailable = total > pos ? total - pos : 0;
  // The plain size may be smaller than the encrypted data, which is padded to whole cipher blocks,
  // but never larger. The unsigned comparison also rejects sizes beyond the int64_t range.
  if (size > uint64_t(AAvailable)) throw EXLSCryptoError(u"Encrypted package size beyond its data");
  return size;
}

// ---- TXLSEncryption --------------------------------------------------------------

TXLSEncryption::TXLSEncryption() : FOutStream(std::make_unique<TMemoryStream>()) {}

TXLSEncryption::~TXLSEncryption()
{
  CryptoWipe(FPassword);
}

void TXLSEncryption::SetPassword(const std::u16string& APassword)
{
  // Wiped before the assignment, which may move to a new buffer and free the old one.
  CryptoWipe(FPassword);
  FPassword = APassword;
}

bool TXLSEncryption::LoadFromStream(TStream& AStream)
{
  // The event is asked only when no password is set. If it is still empty afterwards, the load
  // ends before the stream is touched.
  if (FPassword.empty() && FPasswEvent) FPasswEvent(this, FPassword);
  if (FPassword.empty()) {
    FResult = xcrMissingPassword;
    return false;
  }

  FOleStorage = std::make_unique<TCompoundFileReader>();
  FOleStorage->OpenStream(AStream);
  AStream.SetPosition(0);

  if (!FOleStorage->StreamExists(kXlsEncryptionInfo)) return false;
  std::vector<uint8_t> info = FOleStorage->ReadStream(kXlsEncryptionInfo, kXlsMaxEncryptionInfo);
  if (info.size() < 4) {
    FResult = xcrUnsupportedEncryption;
    return false;
  }
  // The version is two little-endian 16-bit numbers: 04 00 04 00 is 4.4 and selects Agile, 03 00
  // 02 00 is 3.2 and selects Standard.
  const uint16_t major = uint16_t(info[0] | (info[1] << 8));
  const uint16_t minor = uint16_t(info[2] | (info[3] << 8));
  // Drops the method object of an earlier load, so that GetCrypto returns nullptr after an
  // unsupported version.
  FCrypto.reset();
  if ((major == 3 || major == 4) && minor == 2)
    FCrypto = std::make_unique<TXLSCryptoStandard>(FPassword);
  else if (major == 4 && minor == 4)
    FCrypto = std::make_unique<TXLSCryptoAgile>(FPassword);
  else {
    FResult = xcrUnsupportedEncryption;
    return false;
  }
  // Skips the 4 version bytes already read. Any result but xcrOk ends the load before the package
  // is read.
  FResult = FCrypto->InitiateRead(info.data() + 4, int32_t(info.size() - 4));
  if (FResult != xcrOk) return false;

  if (!FOleStorage->StreamExists(kXlsEncryptedPackage)) {
    FResult = xcrUnknown;
    return false;
  }
  // The encrypted package is read whole into memory; the compound file
  // holds it already, so this is bounded by the file's own size.
  std::vector<uint8_t> package = FOleStorage->ReadStream(kXlsEncryptedPackage);
  TReadOnlyMemoryStream in(package.data(), int64_t(package.size()));
  FOutStream->Clear();
  const bool ok = FCrypto->DecryptDocument(in, *FOutStream);
  FResult = xcrOk;
  return ok;
}

bool TXLSEncryption::LoadFromFile(const std::u16string& AFilename)
{
  TFileStream fs(AFilename, fmOpenRead | fmShareDenyNone);
  return LoadFromStream(fs);
}

bool TXLSEncryption::SaveToStream(TStream& AStream)
{
  if (FPassword.empty()) {
    FResult = xcrMissingPassword;
    return false;
  }
  if (!FInStream) {
    FResult = xcrUnknown;
    return false;
  }
  // Both streams are completed in memory before the compound file is built. The inner block
  // destroys the method object, and with it its copy of the password, before anything is written
  // to AStream.
  TMemoryStream info, package;
  {
    TXLSCryptoStandard crypto(FPassword);
    crypto.InitiateWrite(info);
    crypto.EncryptDocument(*FInStream, package);
  }
  TCompoundFileWriter ole;
  ole.AddStream(kXlsEncryptionInfo, info.Bytes());
  ole.AddStream(kXlsEncryptedPackage, package.Bytes());
  ole.SaveToStream(AStream);
  FResult = xcrOk;
  return true;
}

std::unique_ptr<TXLSEncryption> XLSDecryptPackage(TStream& AStream, const std::u16string& APassword,
                                                  const TQELPasswordEvent& AOnPassword, TXLSCryptoResult& AResult)
{
  AResult = xcrUnknown;
  uint8_t head[8] = {};
  const int64_t at = AStream.GetPosition();
  // Peeks at the signature and restores the position, so a caller can go on to read an ordinary
  // package from the same place. Fewer than 8 bytes counts as no compound file.
  const int64_t got = AStream.Read(head, 8);
  AStream.SetPosition(at);
  if (got != 8 || !TCompoundFileReader::HasSignature(head, 8)) return nullptr;
  auto enc = std::make_unique<TXLSEncryption>();
  enc->SetPassword(APassword);
  enc->SetOnPassword(AOnPassword);
  // A failed load still returns the object, so callers must test AResult and not just the pointer.
  enc->LoadFromStream(AStream);
  AResult = enc->GetCryptoResult();
  return enc;
}
