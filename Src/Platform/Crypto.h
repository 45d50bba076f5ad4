// Cryptographic primitives of the library: the hashes and ciphers office
// document encryption and PDF security are built from, random bytes from the
// system and wiping of secrets.
//
// Every function is one-shot and keeps no state between calls; the cipher
// and hash states it uses are wiped before it returns. Sizes are checked
// before anything is touched: a key of the wrong length, an initialisation
// vector that is not one block, or data that is not whole blocks raises
// ECryptoError and leaves the output untouched. In and out buffers of the
// AES functions may be the same buffer.
//
// MD5 and RC4 are weak by today's standards; they are here only because the
// PDF standard security handler (revisions 2 and 3) is built on them.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <vector>

#include "Platform/QELException.h"

class ECryptoError : public QELException {
  using QELException::QELException;
};

using TCryptoBytes = std::span<const uint8_t>;

inline constexpr size_t CryptoSHA1Size = 20;
inline constexpr size_t CryptoSHA512Size = 64;
inline constexpr size_t CryptoMD5Size = 16;
inline constexpr size_t CryptoAESBlockSize = 16;

// ---- Hashes -------------------------------------------------------------------
// The digest of the parts, hashed one after the other (as if concatenated).
std::array<uint8_t, CryptoSHA1Size> CryptoSHA1(std::initializer_list<TCryptoBytes> AParts);
std::array<uint8_t, CryptoSHA512Size> CryptoSHA512(std::initializer_list<TCryptoBytes> AParts);
std::array<uint8_t, CryptoMD5Size> CryptoMD5(std::initializer_list<TCryptoBytes> AParts);

// Hash algorithms chosen at run time (an encrypted file names its own).
enum class TCryptoHash { SHA1, SHA512 };
size_t CryptoHashSize(TCryptoHash AHash);
std::vector<uint8_t> CryptoHash(TCryptoHash AHash, std::initializer_list<TCryptoBytes> AParts);
// The iterated password hash of office document encryption: for i = 0 to
// ACount - 1, AHash ← Hash(i as 32-bit little-endian, AHash). AHash must
// hold one digest of the algorithm (ECryptoError otherwise). The loop
// allocates nothing; its time grows with ACount, so callers cap ACount.
void CryptoHashIterate(TCryptoHash AHash, std::vector<uint8_t>& ADigest, uint32_t ACount);

// ---- AES ----------------------------------------------------------------------
// AKey is 16, 24 or 32 bytes (AES-128, -192, -256); ACount a multiple of 16.
void CryptoAESEncryptECB(TCryptoBytes AKey, const uint8_t* AIn, uint8_t* AOut, size_t ACount);
void CryptoAESDecryptECB(TCryptoBytes AKey, const uint8_t* AIn, uint8_t* AOut, size_t ACount);
// AIV is one block (16 bytes).
void CryptoAESEncryptCBC(TCryptoBytes AKey, TCryptoBytes AIV, const uint8_t* AIn, uint8_t* AOut, size_t ACount);
void CryptoAESDecryptCBC(TCryptoBytes AKey, TCryptoBytes AIV, const uint8_t* AIn, uint8_t* AOut, size_t ACount);

// ---- RC4 ----------------------------------------------------------------------
// Encrypts (or decrypts: the same thing) AData in place with AKey (1 to 256
// bytes).
void CryptoRC4(TCryptoBytes AKey, uint8_t* AData, size_t ACount);

// ---- Randomness and secrets -----------------------------------------------------
// Fills the buffer from the system's random source (getrandom); raises
// ECryptoError when the system has none to give.
void CryptoRandomBytes(void* AData, size_t ACount);
// Overwrites the bytes with zeros in a way the compiler cannot drop.
void CryptoWipe(void* AData, size_t ACount);
void CryptoWipe(std::vector<uint8_t>& AData);  // wipes and empties
void CryptoWipe(std::string& AData);           // wipes and empties
void CryptoWipe(std::u16string& AData);        // wipes and empties

// Wipes a byte buffer when it goes out of scope (keys, hashes, passwords
// made into bytes).
class TCryptoWipeGuard {
 public:
  explicit TCryptoWipeGuard(std::vector<uint8_t>& AData) : FData(AData) {}
  ~TCryptoWipeGuard() { CryptoWipe(FData); }
  TCryptoWipeGuard(const TCryptoWipeGuard&) = delete;
  TCryptoWipeGuard& operator=(const TCryptoWipeGuard&) = delete;

 private:
  std::vector<uint8_t>& FData;
};
