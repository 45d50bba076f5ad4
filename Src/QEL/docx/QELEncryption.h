// Password-protected office packages. Such a file is not a ZIP package but a
// compound file with two streams: "EncryptionInfo" (the method and the
// password verifier) and "EncryptedPackage" (an 8-byte plain size, then the
// encrypted ZIP package). TXLSEncryption reads Standard encryption (versions
// 3.2 and 4.2, AES-128 with SHA-1) and Agile encryption (version 4.4, AES
// with SHA-1 or SHA-512) into a memory stream the caller reads as an
// ordinary package, and writes Standard encryption (version 3.2).
//
// Outcomes. Bad passwords and unusable descriptions are answers, not
// exceptions: LoadFromStream returns False and CryptoResult says why
// (xcrMissingPassword, xcrWrongPassword, xcrUnsupportedEncryption; xcrUnknown
// when the compound file holds no encrypted package). A file that is not a
// compound file raises ECompoundFileError; damage found while decrypting (a
// size field beyond the data, data not in whole cipher blocks) raises
// EXLSCryptoError.
//
// Secrets. Passwords, password hashes and keys are wiped when they are no
// longer needed and never appear in a message. Salts and verifiers of a save
// come from the system's random source. An empty password is refused for a
// save (the key would then derive from the public salt alone).
//
// Untrusted descriptions. Size fields never size an allocation: the
// decrypted package is never larger than the encrypted data. Agile
// descriptions with a spin count above XLSCryptoMaxSpinCount, a key size
// other than 128, 192 or 256 bits, a block size other than 16 or a hash
// other than SHA-1 and SHA-512 are xcrUnsupportedEncryption, as are Standard
// headers other than AES-128 with SHA-1 and "EncryptionInfo" streams too
// short for what they declare. Keys longer than the hash digest are filled
// up with 0x36 bytes.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Platform/QELException.h"
#include "Platform/Streams.h"
#include "Platform/Types.h"
#include "QEL/foundation/QELDefs.h"

class TCompoundFileReader;

// Damage inside an encrypted package found while decrypting it, and the
// byte vector's range errors ("Vector to long").
class EXLSCryptoError : public QELException {
  using QELException::QELException;
};

enum TXLSCryptoResult : int32_t {
  xcrUnknown = 0,
  xcrOk = 1,
  xcrMissingPassword = 2,
  xcrWrongPassword = 3,
  xcrUnsupportedEncryption = 4,
};

// The fixed texts an editor shows for each outcome: "Unknown crypto error",
// "Missing password", "Wrong password", "Unsupported encryption"; empty for
// xcrOk.
std::u16string XLSCryptoResultText(TXLSCryptoResult AResult);

// The largest Agile spin count accepted: Office writes 100000; each round is
// one hash, so this bounds the time a hostile file can cost to seconds.
inline constexpr int64_t XLSCryptoMaxSpinCount = 10'000'000;

// A byte array with the operations key derivation needs. Its bytes are
// wiped when it is freed, cleared or resized.
class TXLSVector : public TObject {
 public:
  TXLSVector() = default;
  TXLSVector(int32_t ASize, uint8_t AValue);
  TXLSVector(const TXLSVector& AVector);
  TXLSVector& operator=(const TXLSVector& AVector);
  ~TXLSVector() override;

  void Clear();
  // Size ← ASize, every byte ← AValue (the old content is not kept).
  void Resize(int32_t ASize, uint8_t AValue = 0);
  void Assign(const std::vector<uint8_t>& AArray);
  void Assign(const std::string& AStr);
  void Assign(const TXLSVector& AVector);
  void Assign(const uint8_t* ABytes, int32_t ACount);
  // Copies all of AVector (or its first ACount bytes, or ACount raw bytes)
  // to AOffset; raises EXLSCryptoError "Vector to long" when that would run
  // past the end (or ACount is more than the source holds).
  void CopyFrom(const TXLSVector& AVector, int32_t AOffset);
  void CopyFrom(const TXLSVector& AVector, int32_t ACount, int32_t AOffset);
  void CopyFrom(const uint8_t* ABytes, int32_t ACount, int32_t AOffset);
  // ACompareSize ≤ 0: same size and bytes; otherwise both hold at least
  // ACompareSize bytes and the first ACompareSize are equal.
  bool Equal(const TXLSVector& AVector, int32_t ACompareSize = 0) const;
  // The 32-bit little-endian integer at byte 4 × AIndex; a read outside the
  // bytes raises EXLSCryptoError, a write "Vector to long".
  uint32_t GetAsInteger(int32_t AIndex) const;
  void SetAsInteger(int32_t AIndex, uint32_t AValue);
  // The byte values in decimal, separated by ", ".
  std::u16string GetAsString() const;

  int32_t Size() const { return int32_t(FBytes.size()); }
  uint8_t* Data() { return FBytes.data(); }
  const uint8_t* Data() const { return FBytes.data(); }
  const std::vector<uint8_t>& Bytes() const { return FBytes; }

 private:
  std::vector<uint8_t> FBytes;
};

// An encryption method: reads its part of "EncryptionInfo" and decrypts
// "EncryptedPackage", or writes both.
class TXLSCrypto : public TObject {
 public:
  explicit TXLSCrypto(const std::u16string& APassword);
  ~TXLSCrypto() override;  // wipes the password
  TXLSCrypto(const TXLSCrypto&) = delete;
  TXLSCrypto& operator=(const TXLSCrypto&) = delete;

  // ABuf: the "EncryptionInfo" bytes after the 4-byte version.
  virtual TXLSCryptoResult InitiateRead(const uint8_t* ABuf, int32_t ABufSize) = 0;
  // Writes the whole "EncryptionInfo" stream and derives the key.
  virtual TXLSCryptoResult InitiateWrite(TStream& AStream) = 0;
  // Writes the decrypted package into AOutStream and rewinds it.
  virtual bool DecryptDocument(TStream& AInStream, TStream& AOutStream) = 0;
  // Writes the whole "EncryptedPackage" stream for the bytes of AInStream
  // from its position to its end.
  virtual bool EncryptDocument(TStream& AInStream, TStream& AOutStream) = 0;

  // ACount bytes from the system's random source.
  static void FillRandom(uint8_t* ABuf, int32_t ACount);

 protected:
  // The password as UTF-16LE bytes without terminator (the caller wipes it).
  std::vector<uint8_t> PasswordBytes() const;
  // Reads the 8-byte plain size at the start of "EncryptedPackage" and
  // checks it against the encrypted bytes that follow (AAvailable).
  static uint64_t ReadStreamSize(TStream& AInStream, int64_t& AAvailable);

  int32_t FSaltSize = 0;
  int32_t FSpinCount = 0;
  int32_t FKeyBits = 0;
  int32_t FHashSize = 0;
  std::u16string FPassword;
};

// ECMA-376 Standard encryption: AES-128 in ECB mode, the key derived with
// SHA-1 and 50000 rounds.
class TXLSCryptoStandard : public TXLSCrypto {
 public:
  // "EncryptionInfo" records; integers little-endian.
  struct TXLSRecEncHeader {
    uint32_t Flags = 0, SizeExtra = 0, AlgId = 0, AlgIDHash = 0, KeySize = 0, ProviderType = 0, Reserved1 = 0,
             Reserved2 = 0;
  };
  struct TXLSRecEncVerifier {
    uint32_t SaltSize = 0;
    uint8_t Salt[16] = {};
    uint8_t EncryptedVerifier[16] = {};
    uint32_t VerifierHashSize = 0;
    uint8_t EncryptedVerifierHash[32] = {};
  };

  using TXLSCrypto::TXLSCrypto;
  ~TXLSCryptoStandard() override;

  TXLSCryptoResult InitiateRead(const uint8_t* ABuf, int32_t ABufSize) override;
  TXLSCryptoResult InitiateWrite(TStream& AStream) override;
  bool DecryptDocument(TStream& AInStream, TStream& AOutStream) override;
  bool EncryptDocument(TStream& AInStream, TStream& AOutStream) override;

  void CalcKey();
  bool VerifyPassword();
  void EncryptVerifier(const uint8_t* AVerifier);

  const TXLSRecEncHeader& Header() const { return FHeader; }
  const TXLSRecEncVerifier& Verifier() const { return FVerifier; }

 private:
  TXLSRecEncHeader FHeader;
  TXLSRecEncVerifier FVerifier;
  uint8_t FKey[16] = {};
};

enum TXLSCryptoHash { xchSHA1 = 0, xchSHA512 = 1 };
enum TXLSCryptoCiper { xccAESECB = 0, xccAESCBC = 1 };

// ECMA-376 Agile encryption (reading only): parameters from an XML
// descriptor, the key derived with an iterated SHA-1 or SHA-512 and
// unwrapped with AES-CBC, the package decrypted in 4096-byte segments.
class TXLSCryptoAgile : public TXLSCrypto {
 public:
  explicit TXLSCryptoAgile(const std::u16string& APassword);
  ~TXLSCryptoAgile() override;

  TXLSCryptoResult InitiateRead(const uint8_t* ABuf, int32_t ABufSize) override;
  TXLSCryptoResult InitiateWrite(TStream& AStream) override;  // nothing; xcrUnknown
  bool DecryptDocument(TStream& AInStream, TStream& AOutStream) override;
  bool EncryptDocument(TStream& AInStream, TStream& AOutStream) override;  // nothing; False

  // False when the descriptor misses something or can't be used.
  bool ReadXML(const uint8_t* ABuf, int32_t AMaxSize);
  // False when the password does not verify; FKey is then left zero.
  bool GenerateEncryptionKey();

  int32_t GetSpinCount() const { return FSpinCount; }
  int32_t GetKeyBits() const { return FKeyBits; }
  TXLSCryptoHash GetHashAlgorithm() const { return FHashAlgorithm; }

 private:
  void HashCalc(TXLSVector& AOut, const TXLSVector& AIn) const;
  void CalculateHashFinal(TXLSVector& AHash);
  void CalculateBlock(const TXLSVector& AHash, const uint8_t* ABlockKey, const TXLSVector& AEncrypted,
                      TXLSVector& AOut) const;

  int32_t FBlockSize = 0;
  TXLSCryptoCiper FCipherAlgorithm = xccAESECB;
  TXLSCryptoHash FHashAlgorithm = xchSHA1;
  TXLSVector FKeyDataSalt;
  TXLSVector FSaltValue;
  TXLSVector FEncryptedVerifierHashInput;
  TXLSVector FEncryptedVerifierHashValue;
  TXLSVector FEncryptedKeyValue;
  TXLSVector FKey;
};

// The container: opens or builds the compound file and hands its streams to
// the method object.
class TXLSEncryption : public TObject {
 public:
  TXLSEncryption();
  ~TXLSEncryption() override;  // wipes the password
  TXLSEncryption(const TXLSEncryption&) = delete;
  TXLSEncryption& operator=(const TXLSEncryption&) = delete;

  const std::u16string& GetPassword() const { return FPassword; }
  void SetPassword(const std::u16string& APassword);
  // Asked for the password by LoadFromStream when none is set.
  const TQELPasswordEvent& GetOnPassword() const { return FPasswEvent; }
  void SetOnPassword(TQELPasswordEvent AEvent) { FPasswEvent = std::move(AEvent); }

  // Decrypts the compound file in AStream (read from its position to its
  // end) into OutStream; True on success, else CryptoResult says why. The
  // stream is left at position 0.
  bool LoadFromStream(TStream& AStream);
  bool LoadFromFile(const std::u16string& AFilename);
  // Encrypts InStream (from its position) with Standard encryption and
  // writes the compound file to AStream at its position. An empty password
  // or no InStream writes nothing and returns False (CryptoResult
  // xcrMissingPassword, resp. xcrUnknown).
  bool SaveToStream(TStream& AStream);

  TXLSCryptoResult GetCryptoResult() const { return FResult; }
  TStream* GetInStream() const { return FInStream; }
  void SetInStream(TStream* AStream) { FInStream = AStream; }
  TMemoryStream& GetOutStream() { return *FOutStream; }
  // The method object chosen by the last LoadFromStream (nullptr before).
  TXLSCrypto* GetCrypto() const { return FCrypto.get(); }

 private:
  std::unique_ptr<TCompoundFileReader> FOleStorage;
  std::u16string FPassword;
  TQELPasswordEvent FPasswEvent;
  std::unique_ptr<TXLSCrypto> FCrypto;
  TXLSCryptoResult FResult = xcrUnknown;
  TStream* FInStream = nullptr;  // not owned
  std::unique_ptr<TMemoryStream> FOutStream;
};

// For readers of packages: when AStream (from its position) starts with the
// compound file signature, decrypts it as TXLSEncryption.LoadFromStream does
// with APassword and AOnPassword, and returns the object whose OutStream
// holds the package (when AResult is xcrOk). Returns nullptr and sets
// AResult to xcrUnknown when the stream is no compound file; the stream is
// then where it was.
std::unique_ptr<TXLSEncryption> XLSDecryptPackage(TStream& AStream, const std::u16string& APassword,
                                                  const TQELPasswordEvent& AOnPassword, TXLSCryptoResult& AResult);
