// RC4 security with MD5 key derivation (the standard security handler,
// revisions 2 and 3). RC4 and MD5 are weak by today's standards; they are
// what every PDF reader accepts for these revisions.
#include "PDF/QELPdfEngine.h"

#include <cstring>

#include "PDF/QELPdfEngine_Internal.h"
#include "Platform/CodePage.h"
#include "Platform/Crypto.h"

using namespace qelpdfinternal;

namespace {

// Used twice: to fill up short passwords and as the known text from which U is computed. Readers
// hold the same bytes, so changing one would make the passwords fail.
const uint8_t kPadding[32] = {0x28, 0xBF, 0x4E, 0x5E, 0x4E, 0x75, 0x8A, 0x41, 0x64, 0x00, 0x4E,
                              0x56, 0xFF, 0xFA, 0x01, 0x08, 0x2E, 0x2E, 0x00, 0xB6, 0xD0, 0x68,
                              0x3E, 0x80, 0x2F, 0x0C, 0xA9, 0xFE, 0x64, 0x53, 0x69, 0x7A};

// The password's code page 1252 bytes: the first 32, completed with the
// start of the padding string.
std::array<uint8_t, 32> PadPassword(std::u16string_view APassword)
{
  std::string bytes = UnicodeToCodePage(APassword, CP_ACP);
  std::array<uint8_t, 32> r{};
  // An empty password gives n = 0 and so the whole padding string; bytes after the 32nd have no
  // effect.
  const size_t n = std::min<size_t>(bytes.size(), 32);
  std::memcpy(r.data(), bytes.data(), n);
  std::memcpy(r.data() + n, kPadding, 32 - n);
  Wipe(bytes);
  return r;
}

std::string_view View(const uint8_t* AData, size_t ACount)
{
  return std::string_view(reinterpret_cast<const char*>(AData), ACount);
}

// The length in bytes of the file key: 5 is 40 bits, 16 is 128 bits, matching the Length entry
// written by AttachDocument.
size_t KeyLength(TPdfEncryptionLevel ALevel)
{
  return ALevel == elRC4_40 ? 5 : 16;
}

}  // namespace

// ---- TPdfEncryption -------------------------------------------------------

TPdfEncryption::TPdfEncryption(TPdfEncryptionLevel ALevel, TPdfEncryptionPermissions APermissions,
                               std::u16string_view, std::u16string_view AOwnerPassword, const char16_t* AClassName)
    : FLevel(ALevel), FPermissions(APermissions)
{
  // An empty user password is accepted; only the owner password is mandatory. Throwing here, in
  // the base constructor, stops the derived constructor before it derives anything.
  if (AOwnerPassword.empty())
    throw EPdfInvalidOperation(std::u16string(AClassName) + u" expect a non void owner password");
}

std::unique_ptr<TPdfEncryption> TPdfEncryption::New(TPdfEncryptionLevel ALevel, std::u16string_view AUserPassword,
                                                    std::u16string_view AOwnerPassword,
                                                    TPdfEncryptionPermissions APermissions)
{
  // Levels without an implementation give null, so the caller has to test the result.
  if (ALevel != elRC4_40 && ALevel != elRC4_128) return nullptr;
  return std::make_unique<TPdfEncryptionRC4MD5>(ALevel, APermissions, AUserPassword, AOwnerPassword);
}

void TPdfEncryption::AttachDocument(TPdfDocument* ADoc)
{
  FDoc = ADoc;
}

// ---- TPdfEncryptionRC4MD5 -------------------------------------------------

TPdfEncryptionRC4MD5::TPdfEncryptionRC4MD5(TPdfEncryptionLevel ALevel, TPdfEncryptionPermissions APermissions,
                                           std::u16string_view AUserPassword, std::u16string_view AOwnerPassword)
    : TPdfEncryption(ALevel, APermissions, AUserPassword, AOwnerPassword, u"TPdfEncryptionRC4MD5")
{
  const size_t n = KeyLength(FLevel);
  FPaddedUser = PadPassword(AUserPassword);
  // O depends on the passwords alone: made now, so that the owner password
  // need not be kept.
  std::array<uint8_t, 32> owner = PadPassword(AOwnerPassword);
  // The owner key is the MD5 of the padded owner password, hashed 50 more times at 128 bits.
  std::array<uint8_t, 16> digest = Md5(View(owner.data(), owner.size()));
  if (FLevel == elRC4_128)
    for (int i = 0; i < 50; ++i) digest = Md5(View(digest.data(), digest.size()));
  // O is the padded user password encrypted under the owner key, which lets a reader with the
  // owner password recover the user password.
  FOwnerPass = FPaddedUser;
  Rc4(View(digest.data(), n), FOwnerPass.data(), FOwnerPass.size());
  // Nineteen more passes follow, each with every key byte XORed with the pass number: 0x5A becomes
  // 0x59 in pass 3. Counting starts at 1 because the pass above used the unchanged key.
  if (FLevel == elRC4_128)
    for (uint8_t i = 1; i <= 19; ++i) {
      std::array<uint8_t, 16> key;
      for (size_t k = 0; k < 16; ++k) key[k] = uint8_t(digest[k] ^ i);
      Rc4(View(key.data(), 16), FOwnerPass.data(), FOwnerPass.size());
      Wipe(key.data(), key.size());
    }
  Wipe(owner.data(), owner.size());
  Wipe(digest.data(), digest.size());
}

TPdfEncryptionRC4MD5::~TPdfEncryptionRC4MD5()
{
  Wipe(FPaddedUser.data(), FPaddedUser.size());
  Wipe(FInternalKey);
  CryptoWipe(FLastRC4Key);
}

void TPdfEncryptionRC4MD5::AttachDocument(TPdfDocument* ADoc)
{
  // Everything that depends on the document is computed here, so the file ID has to be final by
  // now: it goes into the file key, and at 128 bits into U as well.
  TPdfEncryption::AttachDocument(ADoc);
  const size_t n = KeyLength(FLevel);
  static const int32_t bits[8] = {4, 8, 16, 32, 256, 512, 1024, 2048};
  // The base values have the reserved bits set and the permission bits clear: -64 is 0xFFFFFFC0,
  // -3904 is 0xFFFFF0C0. The 40-bit base already contains the upper four entries of bits, so only
  // the first four change it.
  FFlags = FLevel == elRC4_40 ? -64 : -3904;
  for (int i = 0; i < 8; ++i)
    if ((FPermissions >> i) & 1) FFlags |= bits[i];
  ADoc->RaiseFileFormat(pdf14);
  const std::array<uint8_t, 16>& id = ADoc->GetFileID();

  // The file key.
  std::string input(View(FPaddedUser.data(), 32));
  input += View(FOwnerPass.data(), 32);
  // The flags go in low byte first: -3904 gives C0 F0 FF FF. The cast to unsigned keeps the sign
  // out of the shift. Readers hash the same sequence of padded password, O, flags and ID, so its
  // order is fixed.
  for (int i = 0; i < 4; ++i) input.push_back(char((uint32_t(FFlags) >> (8 * i)) & 0xFF));
  input += View(id.data(), 16);
  std::array<uint8_t, 16> digest = Md5(input);
  Wipe(input);
  if (FLevel == elRC4_128)
    for (int i = 0; i < 50; ++i) digest = Md5(View(digest.data(), n));
  // A document may have been attached before; its key is cleared before being replaced.
  Wipe(FInternalKey);
  FInternalKey.assign(View(digest.data(), n));
  Wipe(digest.data(), digest.size());

  // U.
  if (FLevel == elRC4_40) {
    std::memcpy(FUserPass.data(), kPadding, 32);
    Rc4(FInternalKey, FUserPass.data(), 32);
  } else {
    std::string u(View(kPadding, 32));
    u += View(id.data(), 16);
    std::array<uint8_t, 16> h = Md5(u);
    // Twenty passes, the first with the file key itself since XOR with 0 changes nothing.
    for (uint8_t i = 0; i <= 19; ++i) {
      std::string key = FInternalKey;
      for (char& c : key) c = char(uint8_t(c) ^ i);
      Rc4(key, h.data(), h.size());
      Wipe(key);
    }
    // The hash fills only half of the 32-byte entry; it is repeated to complete it.
    std::memcpy(FUserPass.data(), h.data(), 16);
    std::memcpy(FUserPass.data() + 16, h.data(), 16);
  }
  // Resets the cached object, as a key derived from a previous file key must not be reused.
  FLastObjectNumber = -1;
  FLastGenerationNumber = -1;

  auto* d = new TPdfDictionary(ADoc->GetXref());
  d->AddItem("Filter", "Standard");
  d->AddItem("V", FLevel == elRC4_40 ? 1 : 2);
  d->AddItem("R", FLevel == elRC4_40 ? 2 : 3);
  d->AddItem("Length", FLevel == elRC4_40 ? 40 : 128);
  // P must be the very number hashed into the file key, or a reader would derive a different key.
  d->AddItem("P", FFlags);
  // A reader needs O and U before it has any key, so they are added as TPdfClearText.
  d->AddItem("O", new TPdfClearText(FOwnerPass.data(), 32));
  d->AddItem("U", new TPdfClearText(FUserPass.data(), 32));
  ADoc->GetTrailer()->GetAttributes().AddItem("Encrypt", d);
  ADoc->SetEncryptionObject(d);
}

void TPdfEncryptionRC4MD5::EncodeBuffer(const uint8_t* ABufIn, uint8_t* ABufOut, size_t ACount)
{
  // In these cases ABufOut isn't written at all.
  if (ACount == 0 || !FDoc) return;
  const int32_t num = FDoc->GetCurrentObjectNumber(), gen = FDoc->GetCurrentGenerationNumber();
  // The key depends on the object and generation numbers, so it is derived again only when one of
  // them changes.
  if (FLastRC4Key.empty() || num != FLastObjectNumber || gen != FLastGenerationNumber) {
    std::string input = FInternalKey;
    // Three bytes of the object number and two of the generation follow the file key, low byte
    // first: object 300 gives 2C 01 00.
    input.push_back(char(num & 0xFF));
    input.push_back(char((num >> 8) & 0xFF));
    input.push_back(char((num >> 16) & 0xFF));
    input.push_back(char(gen & 0xFF));
    input.push_back(char((gen >> 8) & 0xFF));
    std::array<uint8_t, 16> key = Md5(input);
    Wipe(input);
    CryptoWipe(FLastRC4Key);
    // The object key is five bytes longer than the file key, up to 16: 5 + 5 = 10 at 40 bits, and
    // 16 at 128 bits.
    FLastRC4Key.assign(key.begin(), key.begin() + (FLevel == elRC4_40 ? 10 : 16));
    Wipe(key.data(), key.size());
    FLastObjectNumber = num;
    FLastGenerationNumber = gen;
  }
  // Every string and stream starts at the beginning of its object's key
  // stream, so each buffer is encrypted with a fresh key schedule.
  if (ABufOut != ABufIn) std::memmove(ABufOut, ABufIn, ACount);
  // RC4 works in place on the copy, so ABufIn stays unchanged unless both pointers name the same
  // or overlapping memory.
  CryptoRC4(FLastRC4Key, ABufOut, ACount);
}
