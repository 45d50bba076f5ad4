// Standard encryption: AES-128-ECB, the key derived from the password with
// SHA-1 and 50000 rounds.
#include "QEL/docx/QELEncryption.h"

#include <algorithm>
#include <cstring>

#include "Platform/Crypto.h"

namespace {

// InitiateWrite stores this value twice, once ahead of the header size and once as the header's
// own Flags field. InitiateRead looks only at the copy inside the header.
constexpr uint32_t kStdFlags = 0x24;  // fCryptoAPI | fAES
constexpr uint32_t kStdAlgAES128 = 0x660E;
constexpr uint32_t kStdAlgSHA1 = 0x8004;
constexpr uint32_t kStdProviderAES = 0x18;
constexpr uint32_t kStdFlagExternal = 0x10;
constexpr int32_t kStdSpinCount = 50000;
constexpr size_t kStdHeaderSize = 32;
// Salt size (4), salt (16), encrypted verifier (16), hash size (4) and encrypted hash (32) add up
// to 72.
constexpr size_t kStdVerifierSize = 72;
constexpr size_t kStdChunk = 4096;
const char16_t kStdProvider[] = u"Microsoft Enhanced RSA and AES Cryptographic Provider";

// Assembles the value byte by byte, so P needs no alignment and the host's byte order does not
// matter: 0E 66 00 00 gives 0x660E.
uint32_t StdLe32(const uint8_t* P)
{
  return uint32_t(P[0]) | (uint32_t(P[1]) << 8) | (uint32_t(P[2]) << 16) | (uint32_t(P[3]) << 24);
}

void StdPut32(std::vector<uint8_t>& AOut, uint32_t AValue)
{
  for (int i = 0; i < 4; ++i) AOut.push_back(uint8_t(AValue >> (8 * i)));
}

}  // namespace

// The key and the verifier sit in plain member arrays, which nothing clears on destruction unless
// it is done here.
TXLSCryptoStandard::~TXLSCryptoStandard()
{
  CryptoWipe(FKey, sizeof FKey);
  CryptoWipe(&FVerifier, sizeof FVerifier);
}

// ABuf starts at the flags, after the 4-byte version that InitiateWrite puts in front of them. The
// fields are copied into the members before they are judged, so a refused descriptor still leaves
// FHeader and FVerifier changed. A result of xcrOk means FKey is ready for DecryptDocument.
TXLSCryptoResult TXLSCryptoStandard::InitiateRead(const uint8_t* ABuf, int32_t ABufSize)
{
  // flags (4), header size (4), header, provider name, verifier.
  if (!ABuf || ABufSize < 8) return xcrUnsupportedEncryption;
  const size_t n = size_t(ABufSize);
  const uint32_t headerSize = StdLe32(ABuf + 4);
  // The sum is taken in 64 bits so that a header size near 2^32 cannot wrap and pass. A header of
  // 140 bytes needs 8 + 140 + 72 = 220 bytes in the buffer. Once this holds, the fixed-offset
  // reads below stay inside it.
  if (headerSize < kStdHeaderSize || uint64_t(8) + headerSize + kStdVerifierSize > n) return xcrUnsupportedEncryption;
  const uint8_t* h = ABuf + 8;
  FHeader.Flags = StdLe32(h);
  FHeader.SizeExtra = StdLe32(h + 4);
  FHeader.AlgId = StdLe32(h + 8);
  FHeader.AlgIDHash = StdLe32(h + 12);
  FHeader.KeySize = StdLe32(h + 16);
  FHeader.ProviderType = StdLe32(h + 20);
  FHeader.Reserved1 = StdLe32(h + 24);
  FHeader.Reserved2 = StdLe32(h + 28);
  // The verifier is found through the stated header size, which skips a provider name of whatever
  // length.
  const uint8_t* v = ABuf + 8 + headerSize;
  FVerifier.SaltSize = StdLe32(v);
  std::memcpy(FVerifier.Salt, v + 4, 16);
  std::memcpy(FVerifier.EncryptedVerifier, v + 20, 16);
  FVerifier.VerifierHashSize = StdLe32(v + 36);
  std::memcpy(FVerifier.EncryptedVerifierHash, v + 40, 32);

  // Only AES-128 with SHA-1 is implemented: the header's algorithm (0 with
  // the AES flag stands for AES-128), hash (0 stands for SHA-1) and key size
  // (0 stands for the algorithm's default) must say so.
  const bool aes128 = FHeader.AlgId == kStdAlgAES128 || (FHeader.AlgId == 0 && (FHeader.Flags & 0x20));
  const bool sha1 = FHeader.AlgIDHash == kStdAlgSHA1 || FHeader.AlgIDHash == 0;
  const bool keySize = FHeader.KeySize == 128 || FHeader.KeySize == 0;
  // The salt size has to be checked before CalcKey, which hashes that many bytes out of the
  // 16-byte Salt array.
  if (!aes128 || !sha1 || !keySize || (FHeader.Flags & kStdFlagExternal) || FVerifier.SaltSize != 16)
    return xcrUnsupportedEncryption;
  FSaltSize = 16;
  FSpinCount = kStdSpinCount;
  FKeyBits = 128;
  FHashSize = int32_t(CryptoSHA1Size);
  CalcKey();
  return VerifyPassword() ? xcrOk : xcrWrongPassword;
}

// The order matters: CalcKey needs the new salt, EncryptVerifier needs the key, and the verifier
// fields can be written out only after both. The key stays in FKey for EncryptDocument.
TXLSCryptoResult TXLSCryptoStandard::InitiateWrite(TStream& AStream)
{
  uint8_t verifier[16];
  FillRandom(verifier, 16);
  FillRandom(FVerifier.Salt, 16);
  FVerifier.SaltSize = 16;
  FVerifier.VerifierHashSize = 20;
  FHeader = TXLSRecEncHeader{kStdFlags, 0, kStdAlgAES128, kStdAlgSHA1, 128, kStdProviderAES, 0, 0};
  FSaltSize = 16;
  FSpinCount = kStdSpinCount;
  FKeyBits = 128;
  FHashSize = int32_t(CryptoSHA1Size);
  CalcKey();
  EncryptVerifier(verifier);
  CryptoWipe(verifier, sizeof verifier);

  // The name has 53 characters, so this is 54 and the header size becomes 32 + 108 = 140. With
  // version, flags, size field and verifier the whole descriptor is 4 + 4 + 4 + 140 + 72 = 224
  // bytes, the amount reserved below.
  const size_t providerChars = sizeof(kStdProvider) / sizeof(char16_t);  // with the terminating zero
  std::vector<uint8_t> out;
  out.reserve(224);
  out.push_back(3);  // version 3.2
  out.push_back(0);
  out.push_back(2);
  out.push_back(0);
  StdPut32(out, kStdFlags);
  StdPut32(out, uint32_t(kStdHeaderSize + providerChars * 2));
  for (uint32_t x : {FHeader.Flags, FHeader.SizeExtra, FHeader.AlgId, FHeader.AlgIDHash, FHeader.KeySize,
                     FHeader.ProviderType, FHeader.Reserved1, FHeader.Reserved2})
    StdPut32(out, x);
  for (size_t i = 0; i < providerChars; ++i) {
    out.push_back(uint8_t(kStdProvider[i]));
    out.push_back(uint8_t(kStdProvider[i] >> 8));
  }
  StdPut32(out, FVerifier.SaltSize);
  out.insert(out.end(), FVerifier.Salt, FVerifier.Salt + 16);
  out.insert(out.end(), FVerifier.EncryptedVerifier, FVerifier.EncryptedVerifier + 16);
  StdPut32(out, FVerifier.VerifierHashSize);
  out.insert(out.end(), FVerifier.EncryptedVerifierHash, FVerifier.EncryptedVerifierHash + 32);
  AStream.WriteBuffer(out.data(), int64_t(out.size()));
  return xcrOk;
}

// Hashes salt and password, iterates that digest, then hashes it once more with a zero block
// number. The result is folded into a 64-byte block of 0x36 and hashed again, and the key is the
// start of that last digest. Salt and FSpinCount must be set beforehand; a count of zero or less
// falls back to 50000.
void TXLSCryptoStandard::CalcKey()
{
  std::vector<uint8_t> password = PasswordBytes();
  TCryptoWipeGuard passwordGuard(password);
  std::vector<uint8_t> h =
      CryptoHash(TCryptoHash::SHA1, {TCryptoBytes(FVerifier.Salt, FVerifier.SaltSize), password});
  TCryptoWipeGuard hGuard(h);
  CryptoHashIterate(TCryptoHash::SHA1, h, uint32_t(FSpinCount > 0 ? FSpinCount : kStdSpinCount));
  const uint8_t block0[4] = {0, 0, 0, 0};
  auto final = CryptoSHA1({h, TCryptoBytes(block0, 4)});
  uint8_t buf[64];
  std::memset(buf, 0x36, sizeof buf);
  // Only the first 20 bytes are mixed with the digest; bytes 20 to 63 stay 0x36.
  for (size_t i = 0; i < final.size(); ++i) buf[i] ^= final[i];
  auto x = CryptoSHA1({TCryptoBytes(buf, sizeof buf)});
  std::memcpy(FKey, x.data(), sizeof FKey);
  CryptoWipe(final.data(), final.size());
  CryptoWipe(buf, sizeof buf);
  CryptoWipe(x.data(), x.size());
}

// Decrypts the verifier and its stored hash with FKey, then hashes the verifier afresh. A wrong
// password gives another key, so the two hashes disagree. The first 16 of the digest's 20 bytes
// are compared.
bool TXLSCryptoStandard::VerifyPassword()
{
  uint8_t verifier[16], hash[32];
  CryptoAESDecryptECB(TCryptoBytes(FKey, 16), FVerifier.EncryptedVerifier, verifier, 16);
  CryptoAESDecryptECB(TCryptoBytes(FKey, 16), FVerifier.EncryptedVerifierHash, hash, 32);
  auto expected = CryptoSHA1({TCryptoBytes(verifier, 16)});
  const bool ok = std::memcmp(expected.data(), hash, 16) == 0;
  CryptoWipe(verifier, sizeof verifier);
  CryptoWipe(hash, sizeof hash);
  CryptoWipe(expected.data(), expected.size());
  return ok;
}

void TXLSCryptoStandard::EncryptVerifier(const uint8_t* AVerifier)
{
  CryptoAESEncryptECB(TCryptoBytes(FKey, 16), AVerifier, FVerifier.EncryptedVerifier, 16);
  // The 20-byte digest is followed by 12 zero bytes, because ECB works on whole blocks and the
  // stored field is two of them.
  uint8_t hash[32] = {};
  auto digest = CryptoSHA1({TCryptoBytes(AVerifier, 16)});
  std::memcpy(hash, digest.data(), digest.size());
  CryptoAESEncryptECB(TCryptoBytes(FKey, 16), hash, FVerifier.EncryptedVerifierHash, 32);
  CryptoWipe(hash, sizeof hash);
  CryptoWipe(digest.data(), digest.size());
}

// Needs the key that InitiateRead derived. For a package of 4100 bytes, 4112 are decrypted in
// chunks of 4096 and 16, and the last chunk contributes only 4 bytes to the output.
bool TXLSCryptoStandard::DecryptDocument(TStream& AInStream, TStream& AOutStream)
{
  int64_t available = 0;
  const uint64_t size = ReadStreamSize(AInStream, available);
  // Only the blocks that hold the package are decrypted; what follows them
  // (a writer's padding up to a sector) is ignored.
  const uint64_t needed = (size + 15) / 16 * 16;
  if (needed > uint64_t(available)) throw EXLSCryptoError(u"Encrypted package data is not whole blocks");
  uint8_t buf[kStdChunk];
  uint64_t done = 0;
  // Emptied only after the length check, so a package refused there leaves the output stream as it
  // was.
  AOutStream.SetSize(0);
  while (done < needed) {
    const size_t n = size_t(std::min<uint64_t>(kStdChunk, needed - done));
    AInStream.ReadBuffer(buf, int64_t(n));
    CryptoAESDecryptECB(TCryptoBytes(FKey, 16), buf, buf, n);
    // Drops the padding of the last block by cutting the output at the stated package size.
    const size_t keep = size_t(std::min<uint64_t>(n, size - done));
    AOutStream.WriteBuffer(buf, int64_t(keep));
    done += n;
  }
  CryptoWipe(buf, sizeof buf);
  AOutStream.SetPosition(0);
  return true;
}

// Writes the plain length as 8 little-endian bytes, then the encrypted blocks. The input counts
// from its current position, not from its start, and an empty rest yields the length alone. The
// key must already be in place from InitiateWrite.
bool TXLSCryptoStandard::EncryptDocument(TStream& AInStream, TStream& AOutStream)
{
  const int64_t pos = AInStream.GetPosition();
  const int64_t total = AInStream.GetSize();
  const uint64_t size = uint64_t(total > pos ? total - pos : 0);
  uint8_t head[8];
  for (int i = 0; i < 8; ++i) head[i] = uint8_t(size >> (8 * i));
  AOutStream.WriteBuffer(head, 8);
  uint8_t buf[kStdChunk];
  for (;;) {
    // Whole chunks, however the stream splits its reads: only the very
    // last block may be padded.
    size_t n = 0;
    while (n < kStdChunk) {
      const int64_t got = AInStream.Read(buf + n, int64_t(kStdChunk - n));
      if (got <= 0) break;
      n += size_t(got);
    }
    if (n == 0) break;
    // The last block is filled up with zeros.
    const size_t padded = (n + 15) / 16 * 16;
    std::memset(buf + n, 0, padded - n);
    CryptoAESEncryptECB(TCryptoBytes(FKey, 16), buf, buf, padded);
    AOutStream.WriteBuffer(buf, int64_t(padded));
  }
  CryptoWipe(buf, sizeof buf);
  return true;
}
