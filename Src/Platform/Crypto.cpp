/*
 * Carries out hashing, AES, RC4, random filling and wiping on top of nettle and the system's
 * calls. The hash functions share one template that feeds the parts to a nettle context, and the
 * run-time choice between SHA-1 and SHA-512 is layered over them. The AES functions check their
 * arguments, return early on empty data, then build a short-lived key schedule object that also
 * supplies the matching block function. Contexts, copied initialisation vectors and intermediate
 * digests live on the stack and go through CryptoWipe after use.
 */
#include "Platform/Crypto.h"

#include <nettle/aes.h>
#include <nettle/arcfour.h>
#include <nettle/cbc.h>
#include <nettle/md5.h>
#include <nettle/sha1.h>
#include <nettle/sha2.h>
#include <string.h>
#include <sys/random.h>

#include <cerrno>
#include <cstring>

namespace {

// The AES key schedule of any of the three key sizes.
class TCryptoAES {
 public:
  // Expands the key for one direction only. FBits becomes 128, 192 or 256 (16 bytes * 8 = 128) and
  // later tells Func which union member was filled.
  TCryptoAES(TCryptoBytes AKey, bool AEncrypt) : FBits(AKey.size() * 8) {
    switch (AKey.size()) {
      case 16:
        AEncrypt ? aes128_set_encrypt_key(&FCtx.A128, AKey.data()) : aes128_set_decrypt_key(&FCtx.A128, AKey.data());
        break;
      case 24:
        AEncrypt ? aes192_set_encrypt_key(&FCtx.A192, AKey.data()) : aes192_set_decrypt_key(&FCtx.A192, AKey.data());
        break;
      case 32:
        AEncrypt ? aes256_set_encrypt_key(&FCtx.A256, AKey.data()) : aes256_set_decrypt_key(&FCtx.A256, AKey.data());
        break;
      default:
        throw ECryptoError(u"Invalid AES key length");
    }
    FEncrypt = AEncrypt;
  }
  // The expanded schedule is key material, so the whole union is cleared, whichever member was
  // used.
  ~TCryptoAES() { CryptoWipe(&FCtx, sizeof FCtx); }
  TCryptoAES(const TCryptoAES&) = delete;
  TCryptoAES& operator=(const TCryptoAES&) = delete;

  const void* Ctx() const { return &FCtx; }
  // Must agree with the constructor on both size and direction, since the block function reads the
  // schedule through an untyped pointer. The default case means 256 bits, because the constructor
  // lets no other size through.
  nettle_cipher_func* Func() const {
    switch (FBits) {
      case 128: return FEncrypt ? (nettle_cipher_func*)aes128_encrypt : (nettle_cipher_func*)aes128_decrypt;
      case 192: return FEncrypt ? (nettle_cipher_func*)aes192_encrypt : (nettle_cipher_func*)aes192_decrypt;
      default: return FEncrypt ? (nettle_cipher_func*)aes256_encrypt : (nettle_cipher_func*)aes256_decrypt;
    }
  }
  void Run(const uint8_t* AIn, uint8_t* AOut, size_t ACount) const { Func()(Ctx(), ACount, AOut, AIn); }

 private:
  // One member is in use per object; they share an address, so Ctx can return the union's address
  // for every key size.
  union {
    aes128_ctx A128;
    aes192_ctx A192;
    aes256_ctx A256;
  } FCtx;
  size_t FBits;
  bool FEncrypt = true;
};

void CryptoCheckBlocks(size_t ACount)
{
  // Zero passes, as does 32; 20 leaves a remainder of 4 and raises.
  if (ACount % CryptoAESBlockSize != 0) throw ECryptoError(u"AES data is not a whole number of blocks");
}

void CryptoCheckIV(TCryptoBytes AIV)
{
  if (AIV.size() != CryptoAESBlockSize) throw ECryptoError(u"Invalid AES initialisation vector length");
}

void CryptoCheckKey(TCryptoBytes AKey)
{
  if (AKey.size() != 16 && AKey.size() != 24 && AKey.size() != 32) throw ECryptoError(u"Invalid AES key length");
}

// Ctx, the function types and N are spelled out by the callers; N can't be deduced from the
// arguments.
template <typename Ctx, typename Init, typename Update, typename Digest, size_t N>
std::array<uint8_t, N> CryptoDigestOf(std::initializer_list<TCryptoBytes> AParts, Init AInit, Update AUpdate,
                                      Digest ADigest)
{
  Ctx ctx;
  AInit(&ctx);
  // An empty part adds nothing to the digest and is skipped, as its data pointer may be null.
  for (const TCryptoBytes& p : AParts)
    if (!p.empty()) AUpdate(&ctx, p.size(), p.data());
  std::array<uint8_t, N> r;
  ADigest(&ctx, N, r.data());
  CryptoWipe(&ctx, sizeof ctx);
  return r;
}

}  // namespace

std::array<uint8_t, CryptoSHA1Size> CryptoSHA1(std::initializer_list<TCryptoBytes> AParts)
{
  return CryptoDigestOf<sha1_ctx, decltype(&sha1_init), decltype(&sha1_update), decltype(&sha1_digest),
                        CryptoSHA1Size>(AParts, sha1_init, sha1_update, sha1_digest);
}

std::array<uint8_t, CryptoSHA512Size> CryptoSHA512(std::initializer_list<TCryptoBytes> AParts)
{
  return CryptoDigestOf<sha512_ctx, decltype(&sha512_init), decltype(&sha512_update), decltype(&sha512_digest),
                        CryptoSHA512Size>(AParts, sha512_init, sha512_update, sha512_digest);
}

std::array<uint8_t, CryptoMD5Size> CryptoMD5(std::initializer_list<TCryptoBytes> AParts)
{
  return CryptoDigestOf<md5_ctx, decltype(&md5_init), decltype(&md5_update), decltype(&md5_digest), CryptoMD5Size>(
      AParts, md5_init, md5_update, md5_digest);
}

size_t CryptoHashSize(TCryptoHash AHash)
{
  return AHash == TCryptoHash::SHA512 ? CryptoSHA512Size : CryptoSHA1Size;
}

std::vector<uint8_t> CryptoHash(TCryptoHash AHash, std::initializer_list<TCryptoBytes> AParts)
{
  if (AHash == TCryptoHash::SHA512) {
    auto d = CryptoSHA512(AParts);
    std::vector<uint8_t> r(d.begin(), d.end());
    // The digest now lives in the returned vector, which is the caller's to wipe.
    CryptoWipe(d.data(), d.size());
    return r;
  }
  auto d = CryptoSHA1(AParts);
  std::vector<uint8_t> r(d.begin(), d.end());
  CryptoWipe(d.data(), d.size());
  return r;
}

// Each round writes its result back into ADigest, which is the next round's input. An ACount of 0
// leaves the digest as it came.
void CryptoHashIterate(TCryptoHash AHash, std::vector<uint8_t>& ADigest, uint32_t ACount)
{
  // The digest is overwritten in place without resizing, so its length must already match the
  // algorithm.
  if (ADigest.size() != CryptoHashSize(AHash)) throw ECryptoError(u"Invalid digest length");
  uint8_t counter[4];
  if (AHash == TCryptoHash::SHA512) {
    sha512_ctx ctx;
    for (uint32_t i = 0; i < ACount; ++i) {
      // Lowest byte first, whatever the machine's byte order: i = 258 gives 2, 1, 0, 0.
      counter[0] = uint8_t(i);
      counter[1] = uint8_t(i >> 8);
      counter[2] = uint8_t(i >> 16);
      counter[3] = uint8_t(i >> 24);
      sha512_init(&ctx);
      sha512_update(&ctx, 4, counter);
      sha512_update(&ctx, ADigest.size(), ADigest.data());
      sha512_digest(&ctx, ADigest.size(), ADigest.data());
    }
    CryptoWipe(&ctx, sizeof ctx);
  } else {
    sha1_ctx ctx;
    for (uint32_t i = 0; i < ACount; ++i) {
      counter[0] = uint8_t(i);
      counter[1] = uint8_t(i >> 8);
      counter[2] = uint8_t(i >> 16);
      counter[3] = uint8_t(i >> 24);
      sha1_init(&ctx);
      sha1_update(&ctx, 4, counter);
      sha1_update(&ctx, ADigest.size(), ADigest.data());
      sha1_digest(&ctx, ADigest.size(), ADigest.data());
    }
    CryptoWipe(&ctx, sizeof ctx);
  }
}

void CryptoAESEncryptECB(TCryptoBytes AKey, const uint8_t* AIn, uint8_t* AOut, size_t ACount)
{
  CryptoCheckKey(AKey);
  CryptoCheckBlocks(ACount);
  // Comes after the checks, so a bad key raises even when there is no data.
  if (ACount == 0) return;
  TCryptoAES aes(AKey, true);
  aes.Run(AIn, AOut, ACount);
}

void CryptoAESDecryptECB(TCryptoBytes AKey, const uint8_t* AIn, uint8_t* AOut, size_t ACount)
{
  CryptoCheckKey(AKey);
  CryptoCheckBlocks(ACount);
  if (ACount == 0) return;
  TCryptoAES aes(AKey, false);
  aes.Run(AIn, AOut, ACount);
}

void CryptoAESEncryptCBC(TCryptoBytes AKey, TCryptoBytes AIV, const uint8_t* AIn, uint8_t* AOut, size_t ACount)
{
  CryptoCheckKey(AKey);
  CryptoCheckIV(AIV);
  CryptoCheckBlocks(ACount);
  if (ACount == 0) return;
  TCryptoAES aes(AKey, true);
  // nettle updates the vector as it chains blocks, so it works on a copy and the caller's stays
  // unchanged.
  uint8_t iv[CryptoAESBlockSize];
  std::memcpy(iv, AIV.data(), sizeof iv);
  cbc_encrypt(aes.Ctx(), aes.Func(), CryptoAESBlockSize, iv, ACount, AOut, AIn);
  CryptoWipe(iv, sizeof iv);
}

void CryptoAESDecryptCBC(TCryptoBytes AKey, TCryptoBytes AIV, const uint8_t* AIn, uint8_t* AOut, size_t ACount)
{
  CryptoCheckKey(AKey);
  CryptoCheckIV(AIV);
  CryptoCheckBlocks(ACount);
  if (ACount == 0) return;
  // CBC decryption runs the block cipher backwards, so it needs the decrypting schedule.
  TCryptoAES aes(AKey, false);
  uint8_t iv[CryptoAESBlockSize];
  std::memcpy(iv, AIV.data(), sizeof iv);
  cbc_decrypt(aes.Ctx(), aes.Func(), CryptoAESBlockSize, iv, ACount, AOut, AIn);
  CryptoWipe(iv, sizeof iv);
}

void CryptoRC4(TCryptoBytes AKey, uint8_t* AData, size_t ACount)
{
  // Checked before the key is set up, so a bad length leaves AData unchanged.
  if (AKey.size() < ARCFOUR_MIN_KEY_SIZE || AKey.size() > ARCFOUR_MAX_KEY_SIZE)
    throw ECryptoError(u"Invalid RC4 key length");
  arcfour_ctx ctx;
  arcfour_set_key(&ctx, AKey.size(), AKey.data());
  if (ACount) arcfour_crypt(&ctx, ACount, AData, AData);
  CryptoWipe(&ctx, sizeof ctx);
}

void CryptoRandomBytes(void* AData, size_t ACount)
{
  uint8_t* p = static_cast<uint8_t*>(AData);
  size_t got = 0;
  // getrandom may deliver less than asked: if 600 of 1000 bytes arrive, the next call requests 400
  // at offset 600. A call interrupted by a signal is simply repeated.
  while (got < ACount) {
    const ssize_t n = getrandom(p + got, ACount - got, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      throw ECryptoError(u"No random bytes available from the system");
    }
    got += size_t(n);
  }
}

void CryptoWipe(void* AData, size_t ACount)
{
  if (AData && ACount) explicit_bzero(AData, ACount);
}

void CryptoWipe(std::vector<uint8_t>& AData)
{
  // Wiping comes first: clear sets the size to 0 without erasing the bytes.
  CryptoWipe(AData.data(), AData.size());
  AData.clear();
}

void CryptoWipe(std::string& AData)
{
  CryptoWipe(AData.data(), AData.size());
  AData.clear();
}

void CryptoWipe(std::u16string& AData)
{
  // The size counts 2-byte units, so 5 characters mean 10 bytes to wipe.
  CryptoWipe(AData.data(), AData.size() * sizeof(char16_t));
  AData.clear();
}
