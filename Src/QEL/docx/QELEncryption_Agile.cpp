// Agile encryption (reading): an XML descriptor, an iterated SHA-1 or
// SHA-512 password hash, AES-CBC key unwrapping and 4096-byte segments each
// with its own initialisation vector.
#include "QEL/docx/QELEncryption.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "Platform/Crypto.h"
#include "QEL/xml/xpgQELPSimpleDOM.h"

namespace {

constexpr size_t kAgileSegment = 4096;

// The block keys that separate the three values derived from one password
// hash.
const uint8_t kAgileBlockVerifierInput[8] = {0xfe, 0xa7, 0xd2, 0x76, 0x3b, 0x4b, 0x9e, 0x79};
const uint8_t kAgileBlockVerifierValue[8] = {0xd7, 0xaa, 0x0f, 0x6d, 0x30, 0x61, 0x34, 0x4e};
const uint8_t kAgileBlockKeyValue[8] = {0x14, 0x6e, 0x0b, 0xe7, 0xab, 0xac, 0xd0, 0xd6};

TCryptoHash AgileHashOf(TXLSCryptoHash AHash)
{
  return AHash == xchSHA512 ? TCryptoHash::SHA512 : TCryptoHash::SHA1;
}

// An integer attribute: 0 when absent; false when present but not plain
// decimal digits or beyond 32 bits (a hostile "99999999999" must not wrap
// round to something small).
bool AgileInt(const TXpgDOMAttributes& AAttrs, std::u16string_view AName, int64_t& AValue)
{
  AValue = 0;
  const TXpgDOMAttribute* a = AAttrs.Find(AName);
  if (!a) return true;
  const std::u16string& s = a->GetValue();
  if (s.empty() || s.size() > 10) return false;
  for (char16_t c : s) {
    if (c < u'0' || c > u'9') return false;
    AValue = AValue * 10 + (c - u'0');
  }
  return AValue <= 0x7FFFFFFF;
}

bool AgileBase64(const TXpgDOMAttributes& AAttrs, std::u16string_view AName, TXLSVector& AOut)
{
  const TXpgDOMAttribute* a = AAttrs.Find(AName);
  if (!a) return false;
  std::string bytes = a->GetAsBase64();
  AOut.Assign(bytes);
  CryptoWipe(bytes);
  return true;
}

bool AgileLocalNameIs(const std::u16string& AQName, std::u16string_view ALocal)
{
  const size_t colon = AQName.rfind(u':');
  return std::u16string_view(AQName).substr(colon == std::u16string::npos ? 0 : colon + 1) == ALocal;
}

}  // namespace

TXLSCryptoAgile::TXLSCryptoAgile(const std::u16string& APassword)
    : TXLSCrypto(APassword),
      FSaltValue(16, 0),
      FEncryptedVerifierHashInput(16, 0),
      FEncryptedVerifierHashValue(32, 0),
      FEncryptedKeyValue(32, 0)
{
  FSaltSize = 16;
  FSpinCount = 100000;
  FKeyBits = 256;
  FHashSize = 64;
  FBlockSize = 16;
}

TXLSCryptoAgile::~TXLSCryptoAgile() = default;

TXLSCryptoResult TXLSCryptoAgile::InitiateRead(const uint8_t* ABuf, int32_t ABufSize)
{
  // The 4-byte reserved field, then the descriptor.
  if (!ABuf || ABufSize < 4) return xcrUnsupportedEncryption;
  if (!ReadXML(ABuf + 4, ABufSize - 4)) return xcrUnsupportedEncryption;
  return GenerateEncryptionKey() ? xcrOk : xcrWrongPassword;
}

TXLSCryptoResult TXLSCryptoAgile::InitiateWrite(TStream& AStream)
{
  (void)AStream;
  return xcrUnknown;
}

bool TXLSCryptoAgile::EncryptDocument(TStream& AInStream, TStream& AOutStream)
{
  (void)AInStream;
  (void)AOutStream;
  return false;
}

bool TXLSCryptoAgile::ReadXML(const uint8_t* ABuf, int32_t AMaxSize)
{
  TXpgSimpleDOM dom;
  try {
    dom.LoadFromBuffer(reinterpret_cast<const char*>(ABuf), AMaxSize);
  } catch (const QELException&) {
    return false;
  }
  // 1. The key data's salt (it seeds each segment's initialisation vector).
  TXpgDOMNode* keyData = dom.GetRoot()->Find(u"encryption/keyData", false);
  if (!keyData) return false;
  const TXpgDOMAttributes& kd = keyData->GetAttributes();
  int64_t keyDataSaltSize = 0;
  if (!AgileInt(kd, u"saltSize", keyDataSaltSize)) return false;
  if (!AgileBase64(kd, u"saltValue", FKeyDataSalt) || FKeyDataSalt.Size() != keyDataSaltSize ||
      FKeyDataSalt.Size() == 0)
    return false;

  // 2. The password key encryptor: the first key encryptor's encryptedKey
  // (whatever prefix its namespace has).
  TXpgDOMNode* encryptor = dom.GetRoot()->Find(u"encryption/keyEncryptors/keyEncryptor", false);
  if (!encryptor) return false;
  TXpgDOMNode* key = nullptr;
  for (int32_t i = 0; i < encryptor->Count() && !key; ++i)
    if (AgileLocalNameIs(encryptor->GetItems(i)->GetQName(), u"encryptedKey")) key = encryptor->GetItems(i);
  if (!key) return false;
  const TXpgDOMAttributes& ek = key->GetAttributes();
  int64_t saltSize = 0, spinCount = 0, blockSize = 0, keyBits = 0, hashSize = 0;
  if (!AgileInt(ek, u"saltSize", saltSize) || !AgileInt(ek, u"spinCount", spinCount) ||
      !AgileInt(ek, u"blockSize", blockSize) || !AgileInt(ek, u"keyBits", keyBits) ||
      !AgileInt(ek, u"hashSize", hashSize))
    return false;
  FSaltSize = int32_t(saltSize);
  if (!AgileBase64(ek, u"saltValue", FSaltValue) || FSaltValue.Size() != FSaltSize) return false;
  // 3. The parameters, within what this reader implements.
  FSpinCount = int32_t(spinCount);
  FBlockSize = int32_t(blockSize);
  FKeyBits = int32_t(keyBits);
  FHashSize = int32_t(hashSize);
  if (spinCount > XLSCryptoMaxSpinCount) return false;
  if (FKeyBits != 128 && FKeyBits != 192 && FKeyBits != 256) return false;
  if (FBlockSize != 16) return false;
  // The salt is the key unwrapping's initialisation vector: one block.
  if (FSaltSize < 16) return false;
  // 4. AES in CBC mode with SHA-1 or SHA-512.
  if (ek.FindValue(u"cipherAlgorithm") != u"AES") return false;
  if (ek.FindValue(u"cipherChaining") != u"ChainingModeCBC") return false;
  FCipherAlgorithm = xccAESCBC;
  const std::u16string hash = ek.FindValue(u"hashAlgorithm");
  if (hash == u"SHA1")
    FHashAlgorithm = xchSHA1;
  else if (hash == u"SHA512")
    FHashAlgorithm = xchSHA512;
  else
    return false;
  // The package's segments are hashed with the key data's algorithm; one
  // that differs from the key encryptor's is not implemented.
  const std::u16string dataHash = kd.FindValue(u"hashAlgorithm");
  if (!dataHash.empty() && dataHash != hash) return false;
  // 5. The three encrypted values, in whole cipher blocks.
  if (!AgileBase64(ek, u"encryptedVerifierHashInput", FEncryptedVerifierHashInput) ||
      !AgileBase64(ek, u"encryptedVerifierHashValue", FEncryptedVerifierHashValue) ||
      !AgileBase64(ek, u"encryptedKeyValue", FEncryptedKeyValue))
    return false;
  for (const TXLSVector* v : {&FEncryptedVerifierHashInput, &FEncryptedVerifierHashValue, &FEncryptedKeyValue})
    if (v->Size() == 0 || v->Size() % 16 != 0) return false;
  if (FEncryptedVerifierHashValue.Size() < 16 || FEncryptedKeyValue.Size() < FKeyBits / 8) return false;
  return true;
}

void TXLSCryptoAgile::HashCalc(TXLSVector& AOut, const TXLSVector& AIn) const
{
  std::vector<uint8_t> d = CryptoHash(AgileHashOf(FHashAlgorithm), {AIn.Bytes()});
  AOut.Assign(d);
  CryptoWipe(d);
}

void TXLSCryptoAgile::CalculateHashFinal(TXLSVector& AHash)
{
  std::vector<uint8_t> password = PasswordBytes();
  TCryptoWipeGuard passwordGuard(password);
  std::vector<uint8_t> h = CryptoHash(AgileHashOf(FHashAlgorithm), {FSaltValue.Bytes(), password});
  TCryptoWipeGuard hGuard(h);
  CryptoHashIterate(AgileHashOf(FHashAlgorithm), h, uint32_t(FSpinCount));
  AHash.Assign(h);
}

void TXLSCryptoAgile::CalculateBlock(const TXLSVector& AHash, const uint8_t* ABlockKey, const TXLSVector& AEncrypted,
                                     TXLSVector& AOut) const
{
  std::vector<uint8_t> k = CryptoHash(AgileHashOf(FHashAlgorithm), {AHash.Bytes(), TCryptoBytes(ABlockKey, 8)});
  TCryptoWipeGuard kGuard(k);
  // Cut to the key size, or filled up with 0x36 where the digest is
  // shorter than the key.
  k.resize(size_t(FKeyBits / 8), 0x36);
  std::vector<uint8_t> plain(size_t(AEncrypted.Size()));
  TCryptoWipeGuard plainGuard(plain);
  CryptoAESDecryptCBC(k, TCryptoBytes(FSaltValue.Data(), 16), AEncrypted.Data(), plain.data(), plain.size());
  const int32_t n = std::min(AOut.Size(), int32_t(plain.size()));
  AOut.CopyFrom(plain.data(), n, 0);
}

bool TXLSCryptoAgile::GenerateEncryptionKey()
{
  TXLSVector h;
  CalculateHashFinal(h);
  TXLSVector input(FSaltSize, 0);
  CalculateBlock(h, kAgileBlockVerifierInput, FEncryptedVerifierHashInput, input);
  TXLSVector value(FEncryptedVerifierHashValue.Size(), 0);
  CalculateBlock(h, kAgileBlockVerifierValue, FEncryptedVerifierHashValue, value);
  TXLSVector inputHash;
  HashCalc(inputHash, input);
  if (!inputHash.Equal(value, 16)) {
    FKey.Resize(FKeyBits / 8, 0);
    return false;
  }
  FKey.Resize(FKeyBits / 8, 0);
  CalculateBlock(h, kAgileBlockKeyValue, FEncryptedKeyValue, FKey);
  return true;
}

bool TXLSCryptoAgile::DecryptDocument(TStream& AInStream, TStream& AOutStream)
{
  int64_t available = 0;
  const uint64_t size = ReadStreamSize(AInStream, available);
  const uint64_t needed = (size + 15) / 16 * 16;
  if (needed > uint64_t(available)) throw EXLSCryptoError(u"Encrypted package data is not whole blocks");
  if (FKey.Size() != FKeyBits / 8 || FKey.Size() == 0) throw EXLSCryptoError(u"Encrypted package key not derived");

  // Segment i's initialisation vector: Hash(key data salt, i as 32-bit
  // little-endian), its first 16 bytes.
  TXLSVector ivSource(FKeyDataSalt.Size() + 4, 0);
  ivSource.CopyFrom(FKeyDataSalt, 0);
  const int32_t counterAt = FKeyDataSalt.Size();
  TXLSVector iv;
  uint8_t buf[kAgileSegment];
  AOutStream.SetSize(0);
  uint64_t done = 0;
  for (uint32_t segment = 0; done < needed; ++segment) {
    const size_t n = size_t(std::min<uint64_t>(kAgileSegment, needed - done));
    AInStream.ReadBuffer(buf, int64_t(n));
    const uint8_t counter[4] = {uint8_t(segment), uint8_t(segment >> 8), uint8_t(segment >> 16),
                                uint8_t(segment >> 24)};
    ivSource.CopyFrom(counter, 4, counterAt);
    HashCalc(iv, ivSource);
    CryptoAESDecryptCBC(FKey.Bytes(), TCryptoBytes(iv.Data(), 16), buf, buf, n);
    const size_t keep = size_t(std::min<uint64_t>(n, size - done));
    AOutStream.WriteBuffer(buf, int64_t(keep));
    done += n;
  }
  CryptoWipe(buf, sizeof buf);
  AOutStream.SetPosition(0);
  return true;
}
