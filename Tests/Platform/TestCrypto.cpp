/*
 * Checks hashing, AES, RC4, random bytes and wiping against known answers or, for the iterated
 * hash, against a loop spelled out in the test. Expected values are kept as hex text: CrHex turns
 * keys, IVs and AES plain text into bytes, CrText passes ordinary text as bytes, and CrToHex
 * renders results so that a mismatch prints readably. The cipher tests run the output back through
 * the cipher, so both directions are covered by one table. Bad sizes must raise ECryptoError. The
 * tests share no state and can run in any order.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "Platform/Crypto.h"

namespace {

// Takes two digits at a time, so "0a1b" gives 0x0A, 0x1B. A leftover odd digit is dropped, because
// the loop needs i + 1 to lie inside the string.
std::vector<uint8_t> CrHex(const std::string& AHex)
{
  std::vector<uint8_t> r;
  for (size_t i = 0; i + 1 < AHex.size(); i += 2) r.push_back(uint8_t(std::stoi(AHex.substr(i, 2), nullptr, 16)));
  return r;
}

// A template so that it takes whatever byte container a hash returns. The high nibble goes first
// (0x5A gives "5a") and letters are lower case, so the expected strings must be lower case too.
template <typename C>
std::string CrToHex(const C& ABytes)
{
  static const char* d = "0123456789abcdef";
  std::string r;
  for (uint8_t b : ABytes) {
    r += d[b >> 4];
    r += d[b & 15];
  }
  return r;
}

// The length travels with the pointer, so the text is not cut at a zero byte. A temporary
// argument, as in CrText("seed"), lives until the end of the full expression, which covers the
// hash call around it.
TCryptoBytes CrText(const std::string& S)
{
  return TCryptoBytes(reinterpret_cast<const uint8_t*>(S.data()), S.size());
}

// Published test vectors (FIPS 180 examples, RFC 1321).
TEST(Crypto, HashesMatchPublishedVectors)
{
  struct TCase {
    std::string Input, SHA1, SHA512, MD5;
  };
  const TCase cases[] = {
      {"", "da39a3ee5e6b4b0d3255bfef95601890afd80709",
       "cf83e1357eefb8bdf1542850d66d8007d620e4050b5715dc83f4a921d36ce9ce47d0d13c5d85f2b0ff8318d2877eec2f63b931bd47417a81a"
       "538327af927da3e",
       "d41d8cd98f00b204e9800998ecf8427e"},
      {"abc", "a9993e364706816aba3e25717850c26c9cd0d89d",
       "ddaf35a193617abacc417349ae20413112e6fa4e89a97ea20a9eeee64b55d39a2192992a274fc1a836ba3c23a3feebbd454d4423643ce80e2a"
       "9ac94fa54ca49f",
       "900150983cd24fb0d6963f7d28e17f72"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Input);
    EXPECT_EQ(CrToHex(CryptoSHA1({CrText(c.Input)})), c.SHA1);
    EXPECT_EQ(CrToHex(CryptoSHA512({CrText(c.Input)})), c.SHA512);
    EXPECT_EQ(CrToHex(CryptoMD5({CrText(c.Input)})), c.MD5);
    // The enum-driven entry point must agree with the direct functions for the same input.
    EXPECT_EQ(CrToHex(CryptoHash(TCryptoHash::SHA1, {CrText(c.Input)})), c.SHA1);
    EXPECT_EQ(CrToHex(CryptoHash(TCryptoHash::SHA512, {CrText(c.Input)})), c.SHA512);
  }
  // Parts hash as their concatenation, empty parts included.
  EXPECT_EQ(CrToHex(CryptoSHA1({CrText("a"), CrText(""), CrText("bc")})), cases[1].SHA1);
}

// The iterated hash equals the loop written out with one-shot hashes; the
// counter goes in little-endian first.
TEST(Crypto, IteratedHashIsCounterThenDigest)
{
  for (TCryptoHash h : {TCryptoHash::SHA1, TCryptoHash::SHA512}) {
    // 0 rounds must leave the first digest as it is. 300 takes the counter past one byte: round
    // 256 hashes the bytes 00 01 00 00, so a wrong byte order or a one-byte counter shows up.
    for (uint32_t n : {0u, 1u, 3u, 300u}) {
      SCOPED_TRACE(n);
      std::vector<uint8_t> expected = CryptoHash(h, {CrText("seed")});
      for (uint32_t i = 0; i < n; ++i) {
        const uint8_t le[4] = {uint8_t(i), uint8_t(i >> 8), uint8_t(i >> 16), uint8_t(i >> 24)};
        expected = CryptoHash(h, {TCryptoBytes(le, 4), expected});
      }
      std::vector<uint8_t> got = CryptoHash(h, {CrText("seed")});
      CryptoHashIterate(h, got, n);
      EXPECT_EQ(got, expected);
    }
  }
  // A SHA-1 digest has 20 bytes, so a 19-byte buffer cannot be one and is refused.
  std::vector<uint8_t> wrong(19);
  EXPECT_THROW(CryptoHashIterate(TCryptoHash::SHA1, wrong, 1), ECryptoError);
}

// FIPS-197 appendix C, every key size, both directions.
TEST(Crypto, AesEcbMatchesFips197)
{
  const std::vector<uint8_t> plain = CrHex("00112233445566778899aabbccddeeff");
  struct TCase {
    std::string Key, Cipher;
  };
  const TCase cases[] = {
      {"000102030405060708090a0b0c0d0e0f", "69c4e0d86a7b0430d8cdb78070b4c55a"},
      {"000102030405060708090a0b0c0d0e0f1011121314151617", "dda97ca4864cdfe06eaf70a0ec0d7191"},
      {"000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f", "8ea2b7ca516745bfeafc49904b496089"},
  };
  for (const auto& c : cases) {
    // Two hex digits make a byte, so digits times 4 is the key size in bits: 32 digits trace as
    // 128.
    SCOPED_TRACE(c.Key.size() * 4);
    const std::vector<uint8_t> key = CrHex(c.Key);
    std::vector<uint8_t> buf(32);
    // Two blocks: ECB encrypts each on its own.
    std::copy(plain.begin(), plain.end(), buf.begin());
    std::copy(plain.begin(), plain.end(), buf.begin() + 16);
    // Input and output are the same buffer, so this also covers working in place.
    CryptoAESEncryptECB(key, buf.data(), buf.data(), buf.size());
    // Equal plain blocks give equal cipher blocks in ECB; any chaining between them would make the
    // second half differ.
    EXPECT_EQ(CrToHex(buf), c.Cipher + c.Cipher);
    CryptoAESDecryptECB(key, buf.data(), buf.data(), buf.size());
    EXPECT_EQ(CrToHex(buf), CrToHex(plain) + CrToHex(plain));
  }
}

// NIST SP 800-38A F.2.1 and F.2.5 (first two blocks).
TEST(Crypto, AesCbcMatchesSp80038a)
{
  const std::vector<uint8_t> iv = CrHex("000102030405060708090a0b0c0d0e0f");
  // Two blocks, because the second one depends on the first block's cipher text and so proves the
  // chaining.
  const std::vector<uint8_t> plain = CrHex("6bc1bee22e409f96e93d7e117393172aae2d8a571e03ac9c9eb76fac45af8e51");
  struct TCase {
    std::string Key, Cipher;
  };
  const TCase cases[] = {
      {"2b7e151628aed2a6abf7158809cf4f3c", "7649abac8119b246cee98e9b12e9197d5086cb9b507219ee95db113a917678b2"},
      {"603deb1015ca71be2b73aef0857d77811f352c073b6108d72d9810a30914dff4",
       "f58c4c04d6e5f1ba779eabfb5f7bfbd69cfc4e967edb808d679f777bc6702c7d"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Key.size() * 4);
    const std::vector<uint8_t> key = CrHex(c.Key);
    std::vector<uint8_t> out(plain.size());
    CryptoAESEncryptCBC(key, iv, plain.data(), out.data(), plain.size());
    EXPECT_EQ(CrToHex(out), c.Cipher);
    std::vector<uint8_t> back(out.size());
    CryptoAESDecryptCBC(key, iv, out.data(), back.data(), out.size());
    EXPECT_EQ(back, plain);
    // In place works too, and the caller's IV is not consumed.
    CryptoAESDecryptCBC(key, iv, out.data(), out.data(), out.size());
    EXPECT_EQ(out, plain);
    EXPECT_EQ(CrToHex(iv), "000102030405060708090a0b0c0d0e0f");
  }
}

TEST(Crypto, AesRefusesBadSizesWithoutTouchingOutput)
{
  const std::vector<uint8_t> key16(16, 1), iv(16, 2);
  struct TCase {
    const char* Why;
    size_t KeyLen, IVLen, Count;
  };
  // A row breaks a single size and keeps the other two valid, so a throw can be put down to the
  // size named in Why.
  const TCase cases[] = {
      {"key 15", 15, 16, 16}, {"key 17", 17, 16, 16}, {"key 0", 0, 16, 16},  {"key 64", 64, 16, 16},
      {"iv 15", 16, 15, 16},  {"iv 0", 16, 0, 16},    {"data 15", 16, 16, 15}, {"data 17", 16, 16, 17},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Why);
    // The buffers hold 32 bytes, more than the largest Count of 17, so a refusal concerns the
    // sizes passed and not the room behind the pointers.
    const std::vector<uint8_t> key(c.KeyLen, 1), ivc(c.IVLen, 2), in(32, 3);
    std::vector<uint8_t> out(32, 0xEE);
    EXPECT_THROW(CryptoAESEncryptCBC(key, ivc, in.data(), out.data(), c.Count), ECryptoError);
    EXPECT_THROW(CryptoAESDecryptCBC(key, ivc, in.data(), out.data(), c.Count), ECryptoError);
    // ECB takes no IV. In the two IV rows the key and count are valid, so an ECB call would
    // succeed and overwrite the 0xEE fill checked below.
    if (c.IVLen == 16) {
      EXPECT_THROW(CryptoAESEncryptECB(key, in.data(), out.data(), c.Count), ECryptoError);
      EXPECT_THROW(CryptoAESDecryptECB(key, in.data(), out.data(), c.Count), ECryptoError);
    }
    EXPECT_EQ(out, std::vector<uint8_t>(32, 0xEE));
  }
  // Nothing to do is fine, even with null buffers.
  CryptoAESEncryptECB(key16, nullptr, nullptr, 0);
  CryptoAESDecryptCBC(key16, iv, nullptr, nullptr, 0);
}

// The classic RC4 vectors ("Key"/"Plaintext", "Wiki"/"pedia").
TEST(Crypto, Rc4MatchesKnownVectors)
{
  struct TCase {
    std::string Key, Plain, Cipher;
  };
  const TCase cases[] = {{"Key", "Plaintext", "bbf316e8d940af0ad3"}, {"Wiki", "pedia", "1021bf0420"}};
  for (const auto& c : cases) {
    std::vector<uint8_t> data(c.Plain.begin(), c.Plain.end());
    CryptoRC4(CrText(c.Key), data.data(), data.size());
    EXPECT_EQ(CrToHex(data), c.Cipher);
    // RC4 XORs the data with a key stream, so a second call with the same key restores the text,
    // provided the stream starts afresh on that call.
    CryptoRC4(CrText(c.Key), data.data(), data.size());
    EXPECT_EQ(std::string(data.begin(), data.end()), c.Plain);
  }
  // One real byte of data, so the refusal is about the empty key and not about having nothing to
  // do.
  uint8_t b = 0;
  EXPECT_THROW(CryptoRC4(TCryptoBytes(), &b, 1), ECryptoError);
}

TEST(Crypto, RandomBytesDifferAndWipeZeroes)
{
  std::vector<uint8_t> a(32), b(32);
  CryptoRandomBytes(a.data(), a.size());
  CryptoRandomBytes(b.data(), b.size());
  EXPECT_NE(a, b);  // 2^-256 chance of a false failure
  // Catches a first call that left its buffer untouched, which the comparison with b would miss
  // once b was filled.
  EXPECT_NE(a, std::vector<uint8_t>(32, 0));
  CryptoRandomBytes(nullptr, 0);

  uint8_t raw[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  CryptoWipe(raw, sizeof raw);
  for (uint8_t x : raw) EXPECT_EQ(x, 0);
  std::u16string pw = u"secret";
  const char16_t* p = pw.data();
  CryptoWipe(pw);
  EXPECT_TRUE(pw.empty());
  EXPECT_EQ(p[0], 0);  // the buffer (short-string storage) was zeroed
}

}  // namespace
