// Password-protected packages: decrypting the encrypted samples kept in
// Tests/data/corpus-extra/docx (msoffcrypto-tool is the judge of the plain
// bytes), saving Standard encryption that msoffcrypto-tool and gsf read,
// hostile descriptions and containers, and the DOCX reader and writer with
// a password.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "DocxReaderTestSupport.h"
#include "OracleSupport.h"
#include "Platform/CompoundFile.h"
#include "Platform/Crypto.h"
#include "Platform/Streams.h"
#include "Platform/Strings.h"
#include "QEL/docx/QELEncryption.h"
#include "QEL/docx/QELWriteDOCX.h"
#include "TestSupport.h"

namespace {

// The samples were encrypted under this password. The judge takes it as narrow text, so the
// literal "Password1234_" handed to EncJudgeDecrypt has to change together with this one.
const std::u16string kEncPassword = u"Password1234_";
// It has to stay above the three paths below: constants at namespace scope are initialised in the
// order they stand, and those paths are built from this string.
const std::string kEncCorpus = std::string(QEL_SOURCE_DIR) + "/Tests/data/corpus-extra/docx/";
const std::string kEncAgileFile = kEncCorpus + "msoc-example_password.docx";
const std::string kEncStandardFile = kEncCorpus + "msoc-ecma376standard_password.docx";
const std::string kEncPlainFile = kEncCorpus + "msoc-example.docx";

// The iterator range takes the string's own length, so zero bytes inside a binary file are kept
// and do not end the copy.
std::vector<uint8_t> EncBytes(const std::string& S)
{
  return std::vector<uint8_t>(S.begin(), S.end());
}

std::string EncString(const std::vector<uint8_t>& B)
{
  return std::string(B.begin(), B.end());
}

// Gives repeatable bytes that show a misplaced piece. As 31 is odd, 256 bytes in a row take 256
// different values, and i >> 8 shifts the next row by one: byte 0 is 0, byte 256 is 1, byte 4096
// is 16. Two neighbouring 4096-byte chunks thus differ, and swapping or repeating one breaks the
// comparison. The pattern starts again after 65536 bytes.
std::vector<uint8_t> EncPattern(size_t ASize)
{
  std::vector<uint8_t> r(ASize);
  for (size_t i = 0; i < ASize; ++i) r[i] = uint8_t(i * 31 + (i >> 8));
  return r;
}

struct TEncLoad {
  bool Ok = false;
  TXLSCryptoResult Result = xcrUnknown;
  std::vector<uint8_t> Out;
};

// Runs one load and keeps the return value, the result code and the output side by side, so a test
// can check that the three agree. The stream reads straight from AFile, which has to live through
// the call. A damaged container or damaged package data comes out as an exception, and then there
// is no TEncLoad to look at.
TEncLoad EncLoad(const std::vector<uint8_t>& AFile, const std::u16string& APassword)
{
  TReadOnlyMemoryStream s(AFile.data(), int64_t(AFile.size()));
  TXLSEncryption e;
  e.SetPassword(APassword);
  TEncLoad r;
  r.Ok = e.LoadFromStream(s);
  r.Result = e.GetCryptoResult();
  // Taken after a refused load as well: PasswordOutcomes relies on this to check that a wrong
  // password leaves no output behind.
  r.Out = e.GetOutStream().Bytes();
  return r;
}

// Encrypts APackage and returns the whole compound file. The checks inside are EXPECT ones because
// gtest's ASSERT macros return without a value and do not compile in a function that returns
// something. After a failed save the caller therefore still gets whatever bytes were written.
std::vector<uint8_t> EncSave(const std::vector<uint8_t>& APackage, const std::u16string& APassword)
{
  TReadOnlyMemoryStream in(APackage.data(), int64_t(APackage.size()));
  TMemoryStream out;
  TXLSEncryption e;
  // The object is handed a pointer to the input, so the stream has to outlive the save; declared
  // before e, it is also destroyed after it.
  e.SetInStream(&in);
  e.SetPassword(APassword);
  EXPECT_TRUE(e.SaveToStream(out));
  EXPECT_EQ(e.GetCryptoResult(), xcrOk);
  return out.Bytes();
}

// A compound file with the given streams, in that order.
std::vector<uint8_t> EncContainer(const std::vector<std::pair<std::u16string, std::vector<uint8_t>>>& AStreams)
{
  TCompoundFileWriter w;
  for (const auto& [name, data] : AStreams) w.AddStream(name, data);
  return w.SaveToBytes();
}

// Reads one stream out of a container held in memory. The tests use it to look at what a save
// wrote and to take the samples apart for rebuilding with one piece changed.
std::vector<uint8_t> EncStream(const std::vector<uint8_t>& AFile, const std::u16string& AName)
{
  TCompoundFileReader r;
  r.OpenMemory(AFile.data(), AFile.size());
  return r.ReadStream(AName);
}

// What msoffcrypto-tool makes of an encrypted file.
::testing::AssertionResult EncJudgeDecrypt(const std::string& APath, const std::string& APassword, std::string& APlain)
{
  ::testing::AssertionResult have = qeltest::RequireProgram("msoffcrypto-tool", "python3-msoffcrypto-tool");
  // A missing tool comes back as a failure with its reason, so the callers' ASSERT_TRUE stops the
  // test there and does not let it pass without having been judged.
  if (!have) return have;
  const std::string out = qeltest::TempDir() + "/judge-plain.docx";
  const qeltest::ProgramResult run =
      qeltest::RunProgram({"msoffcrypto-tool", "-p", APassword, APath, out}, std::chrono::seconds(120));
  if (!run.Succeeded()) return ::testing::AssertionFailure() << run.Describe();
  // Set on success alone; after a failed run APlain keeps what the caller had in it. The file is
  // read here at once, so a later call may write to the same name.
  APlain = qeltest::ReadFile(out);
  return ::testing::AssertionSuccess();
}

// ---- The samples --------------------------------------------------------------

TEST(XLSEncryption, SamplesDecryptToTheJudgesBytes)
{
  struct TCase {
    std::string File;
    const char* Method;
  };
  const TCase cases[] = {{kEncAgileFile, "agile"}, {kEncStandardFile, "standard"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Method);
    std::string judged;
    ASSERT_TRUE(EncJudgeDecrypt(c.File, "Password1234_", judged));
    // Without this, an empty answer from the judge would equal an empty output of ours, and the
    // comparison below would prove nothing.
    ASSERT_FALSE(judged.empty());
    const TEncLoad r = EncLoad(EncBytes(qeltest::ReadFile(c.File)), kEncPassword);
    EXPECT_TRUE(r.Ok);
    EXPECT_EQ(r.Result, xcrOk);
    EXPECT_EQ(EncString(r.Out), judged);
  }
  // The Agile sample's plain counterpart is kept too.
  EXPECT_EQ(EncString(EncLoad(EncBytes(qeltest::ReadFile(kEncAgileFile)), kEncPassword).Out),
            qeltest::ReadFile(kEncPlainFile));
}

// The wrong passwords are near misses: another case for the first letter, the last character left
// off, a space added at the end. A reader that trimmed the password or ignored case would open the
// file and fail here. An empty password has a result of its own, apart from a wrong one.
TEST(XLSEncryption, PasswordOutcomes)
{
  struct TCase {
    std::string File;
    std::u16string Password;
    TXLSCryptoResult Expected;
  };
  const TCase cases[] = {
      {kEncAgileFile, u"", xcrMissingPassword},
      {kEncAgileFile, u"password1234_", xcrWrongPassword},
      {kEncAgileFile, u"Password1234", xcrWrongPassword},
      {kEncStandardFile, u"", xcrMissingPassword},
      {kEncStandardFile, u"Password1234_ ", xcrWrongPassword},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(U8(c.Password));
    const TEncLoad r = EncLoad(EncBytes(qeltest::ReadFile(c.File)), c.Password);
    EXPECT_FALSE(r.Ok);
    EXPECT_EQ(r.Result, c.Expected);
    EXPECT_TRUE(r.Out.empty());
  }
}

// With no password set, the load has to ask the event, use what the event writes into its
// argument, and pass itself as the sender. The counter catches a reader that asks again for each
// step that needs the password.
TEST(XLSEncryption, PasswordEventIsAskedOnceWhenNoneIsSet)
{
  const std::string file = qeltest::ReadFile(kEncStandardFile);
  TReadOnlyMemoryStream s(file.data(), int64_t(file.size()));
  TXLSEncryption e;
  int calls = 0;
  TObject* sender = nullptr;
  e.SetOnPassword([&](TObject* ASender, std::u16string& APassword) {
    ++calls;
    sender = ASender;
    APassword = kEncPassword;
  });
  EXPECT_TRUE(e.LoadFromStream(s));
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(sender, &e);
  EXPECT_EQ(e.GetCryptoResult(), xcrOk);
  // The load leaves the stream where it found it, at the start. The second object below reads the
  // same stream without rewinding it.
  EXPECT_EQ(s.GetPosition(), 0);

  // An event that sets nothing: missing password, the event asked once.
  TXLSEncryption quiet;
  calls = 0;
  // The argument is left as it came, so there is still no password after the question. That has to
  // end as missing, not as wrong, and without asking a second time.
  quiet.SetOnPassword([&](TObject*, std::u16string&) { ++calls; });
  EXPECT_FALSE(quiet.LoadFromStream(s));
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(quiet.GetCryptoResult(), xcrMissingPassword);
}

// ---- Saving ------------------------------------------------------------------------

// Lengths around the cipher block and the 4096-byte chunk.
TEST(XLSEncryption, SavedPackagesReadBackExactly)
{
  // 0 gives a package without any data and 4096 and 8192 end exactly on a chunk. 70001 is 17
  // chunks of 4096 and 369 bytes more, which is also past the 65536 bytes after which EncPattern
  // repeats.
  for (size_t n : {size_t(0), size_t(1), size_t(15), size_t(16), size_t(17), size_t(4095), size_t(4096),
                   size_t(4097), size_t(8192), size_t(70001)}) {
    SCOPED_TRACE(n);
    const std::vector<uint8_t> plain = EncPattern(n);
    const std::vector<uint8_t> file = EncSave(plain, u"sécret ключ");
    // The stream is looked at directly, since a round trip alone would not notice a writer and a
    // reader sharing the same layout mistake. For n = 17 it has to hold 8 + 32 = 40 bytes, for n =
    // 0 just the 8 bytes of the size.
    const std::vector<uint8_t> package = EncStream(file, u"EncryptedPackage");
    // The plain size, then whole blocks only: 4096 × k needs no padding.
    ASSERT_EQ(package.size(), 8 + (n + 15) / 16 * 16);
    // The size is stored lowest byte first, so the loop starts at byte 7 and shifts downwards. For
    // n = 4097 (0x1001) byte 1 makes the value 0x10 and byte 0 then makes it 0x1001.
    uint64_t size = 0;
    for (int i = 7; i >= 0; --i) size = (size << 8) | package[size_t(i)];
    EXPECT_EQ(size, n);
    const TEncLoad r = EncLoad(file, u"sécret ключ");
    EXPECT_TRUE(r.Ok);
    // Equal lengths are part of this comparison, so it also shows that the filling of the last
    // block was cut off again according to the size field.
    EXPECT_EQ(r.Out, plain);
  }
}

TEST(XLSEncryption, EncryptionInfoLayoutAndFreshSalts)
{
  const std::vector<uint8_t> plain = EncPattern(5000);
  // Same bytes, same password: whatever differs between the two files can come from the random
  // salt and verifier alone.
  const std::vector<uint8_t> a = EncSave(plain, u"pw"), b = EncSave(plain, u"pw");
  const std::vector<uint8_t> infoA = EncStream(a, u"EncryptionInfo"), infoB = EncStream(b, u"EncryptionInfo");
  // The 224 bytes are 12 for version, flags and header size, 140 for the header and 72 for the
  // verifier: salt size 4, salt 16, encrypted verifier 16, hash size 4, encrypted hash 32. Both
  // checks are ASSERT because the fixed offsets below would run past a shorter stream.
  ASSERT_EQ(infoA.size(), 224u);
  ASSERT_EQ(infoB.size(), 224u);
  // Version 3.2, flags, header size 140, AES-128, SHA-1, 128 bits, the
  // provider, salt size 16 ... identical for every save.
  EXPECT_TRUE(std::equal(infoA.begin(), infoA.begin() + 156, infoB.begin()));
  const uint8_t head[] = {3, 0, 2, 0, 0x24, 0, 0, 0, 140, 0, 0, 0, 0x24, 0, 0, 0, 0, 0, 0, 0,
                          0x0E, 0x66, 0, 0, 0x04, 0x80, 0, 0, 128, 0, 0, 0, 0x18, 0, 0, 0};
  EXPECT_TRUE(std::equal(std::begin(head), std::end(head), infoA.begin()));
  // The verifier part starts at 12 + 140 = 152 with the salt's size; the salt follows at 156 and
  // the encrypted verifier at 172.
  EXPECT_EQ(infoA[152], 16);
  // At 152 + 4 + 16 + 16 = 188 stands the length of the SHA-1 digest, 20. The encrypted digest
  // after it takes 32 bytes, as AES works on whole blocks of 16.
  EXPECT_EQ(infoA[188], 20);
  // Salt, verifier and data differ between saves.
  EXPECT_FALSE(std::equal(infoA.begin() + 156, infoA.begin() + 172, infoB.begin() + 156));
  EXPECT_FALSE(std::equal(infoA.begin() + 172, infoA.begin() + 188, infoB.begin() + 172));
  EXPECT_NE(EncStream(a, u"EncryptedPackage"), EncStream(b, u"EncryptedPackage"));
}

// A refused save must not touch the target: a caller who forgot the password gets neither a
// half-written file nor an unencrypted one.
TEST(XLSEncryption, EmptyPasswordOrNoInputWritesNothing)
{
  const std::vector<uint8_t> plain = EncPattern(100);
  TReadOnlyMemoryStream in(plain.data(), int64_t(plain.size()));
  TMemoryStream out;
  TXLSEncryption e;
  e.SetInStream(&in);
  EXPECT_FALSE(e.SaveToStream(out));
  EXPECT_EQ(e.GetCryptoResult(), xcrMissingPassword);
  EXPECT_EQ(out.GetSize(), 0);
  // The other way round, a password but nothing to encrypt. It writes to the same target, which is
  // still empty from the refusal above. The result code for this case is deliberately left open
  // here; the return value is what counts.
  TXLSEncryption noInput;
  noInput.SetPassword(u"pw");
  EXPECT_FALSE(noInput.SaveToStream(out));
  EXPECT_EQ(out.GetSize(), 0);
}

// msoffcrypto-tool decrypts what we save to the very bytes saved; gsf sees
// exactly the two streams.
TEST(XLSEncryption, JudgesReadOurStandardEncryption)
{
  const std::string plain = qeltest::ReadFile(kEncPlainFile);
  ASSERT_FALSE(plain.empty());
  const std::string path = qeltest::TempDir() + "/ours-encrypted.docx";
  qeltest::WriteFile(path, EncString(EncSave(EncBytes(plain), kEncPassword)));
  std::string judged;
  ASSERT_TRUE(EncJudgeDecrypt(path, "Password1234_", judged));
  EXPECT_EQ(judged, plain);

  ASSERT_TRUE(qeltest::RequireProgram("gsf", "libgsf-bin"));
  const qeltest::ProgramResult list = qeltest::RunProgram({"gsf", "list", path});
  ASSERT_TRUE(list.Succeeded()) << list.Describe();
  std::vector<std::string> names;
  std::istringstream lines(list.Out);
  // A listing line has a kind, a size and a name. Lines with fewer than three columns fail the
  // extraction, and the comparison with "f" drops headings and directories, so just the streams
  // are collected.
  for (std::string line; std::getline(lines, line);) {
    std::istringstream cols(line);
    std::string kind, size, name;
    if (cols >> kind >> size >> name && kind == "f") names.push_back(name);
  }
  // Sorted, so the order in which gsf lists the streams does not matter. Comparing the whole
  // vector also catches a third stream, which looking for the two names would not.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"EncryptedPackage", "EncryptionInfo"})) << list.Out;
}

// ---- Hostile and unusual containers ---------------------------------------------

TEST(XLSEncryption, ContainerOutcomes)
{
  const std::vector<uint8_t> std3 = EncBytes(qeltest::ReadFile(kEncStandardFile));
  const std::vector<uint8_t> info = EncStream(std3, u"EncryptionInfo");
  const std::vector<uint8_t> package = EncStream(std3, u"EncryptedPackage");
  // Bytes 0 and 2 are the low bytes of the major and minor version, two 16-bit numbers stored low
  // byte first. The rest of the description stays that of the working sample, so the version alone
  // decides the outcome.
  auto withVersion = [&](uint8_t AMajor, uint8_t AMinor) {
    std::vector<uint8_t> v = info;
    v[0] = AMajor;
    v[2] = AMinor;
    return v;
  };
  struct TCase {
    const char* Why;
    std::vector<uint8_t> File;
    bool Ok;
    TXLSCryptoResult Expected;
  };
  // Two kinds of refusal are kept apart: a description that is there but not understood is
  // unsupported, while a container lacking one of the two streams stays at xcrUnknown. The stream
  // names are found whatever their case.
  const TCase cases[] = {
      {"version 4.2 reads as 3.2", EncContainer({{u"EncryptionInfo", withVersion(4, 2)}, {u"EncryptedPackage", package}}),
       true, xcrOk},
      {"version 2.2", EncContainer({{u"EncryptionInfo", withVersion(2, 2)}, {u"EncryptedPackage", package}}), false,
       xcrUnsupportedEncryption},
      {"version 3.3", EncContainer({{u"EncryptionInfo", withVersion(3, 3)}, {u"EncryptedPackage", package}}), false,
       xcrUnsupportedEncryption},
      {"version 4.3", EncContainer({{u"EncryptionInfo", withVersion(4, 3)}, {u"EncryptedPackage", package}}), false,
       xcrUnsupportedEncryption},
      {"info of 3 bytes", EncContainer({{u"EncryptionInfo", {3, 0, 2}}, {u"EncryptedPackage", package}}), false,
       xcrUnsupportedEncryption},
      {"no EncryptionInfo", EncContainer({{u"EncryptedPackage", package}}), false, xcrUnknown},
      {"no EncryptedPackage", EncContainer({{u"EncryptionInfo", info}}), false, xcrUnknown},
      {"names in other case", EncContainer({{u"encryptioninfo", info}, {u"ENCRYPTEDPACKAGE", package}}), true, xcrOk},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Why);
    const TEncLoad r = EncLoad(c.File, kEncPassword);
    EXPECT_EQ(r.Ok, c.Ok);
    EXPECT_EQ(r.Result, c.Expected);
  }
  // Not a compound file at all: the container's error.
  EXPECT_THROW(EncLoad(EncBytes("PK\x03\x04 not a compound file"), kEncPassword), ECompoundFileError);
}

// Standard descriptions this reader does not implement, or that are cut
// short, are unsupported; damaged package data is a clear error.
TEST(XLSEncryption, HostileStandardDescriptions)
{
  const std::vector<uint8_t> file = EncBytes(qeltest::ReadFile(kEncStandardFile));
  const std::vector<uint8_t> info = EncStream(file, u"EncryptionInfo");
  const std::vector<uint8_t> package = EncStream(file, u"EncryptedPackage");
  // Overwrites one 32-bit field, lowest byte first: 0x6801 is written as 01 68 00 00. The offsets
  // in use are 8 for the header size, 20 for the cipher, 24 for the hash, 28 for the key size and
  // 152 for the salt size.
  auto patched = [&](size_t AOffset, uint32_t AValue) {
    std::vector<uint8_t> v = info;
    for (int i = 0; i < 4; ++i) v[AOffset + size_t(i)] = uint8_t(AValue >> (8 * i));
    return v;
  };
  auto cut = [&](size_t ASize) { return std::vector<uint8_t>(info.begin(), info.begin() + long(ASize)); };
  struct TCase {
    const char* Why;
    std::vector<uint8_t> Info;
  };
  // The sizes sit next to their limits. The header's fixed fields take 32 bytes, so 31 is one too
  // few. The header starts at offset 12, so a cut at 30 falls inside it, and a cut at 8 ends
  // before the header size can be read.
  const TCase cases[] = {
      {"RC4 algorithm", patched(20, 0x6801)},
      {"AES-256 algorithm", patched(20, 0x6610)},
      {"MD5 hash", patched(24, 0x8003)},
      {"key size 256", patched(28, 256)},
      {"key size 100", patched(28, 100)},
      {"salt size 17", patched(152, 17)},
      {"header size beyond the stream", patched(8, 0xFFFFFFF0)},
      {"header size below the header", patched(8, 31)},
      {"cut in the header", cut(30)},
      {"cut in the verifier", cut(223)},
      {"only version and flags", cut(8)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Why);
    // Package and password are the right ones in each case, so the refusal can come from the
    // changed description alone.
    const TEncLoad r = EncLoad(EncContainer({{u"EncryptionInfo", c.Info}, {u"EncryptedPackage", package}}), kEncPassword);
    EXPECT_FALSE(r.Ok);
    EXPECT_EQ(r.Result, xcrUnsupportedEncryption);
  }

  // Size fields beyond the data, and data cut inside a block.
  auto withSize = [&](uint64_t ASize) {
    std::vector<uint8_t> v = package;
    for (int i = 0; i < 8; ++i) v[size_t(i)] = uint8_t(ASize >> (8 * i));
    return v;
  };
  struct TDataCase {
    const char* Why;
    std::vector<uint8_t> Package;
  };
  // The encrypted data is package.size() - 8 bytes long, so a claimed size one above that is the
  // smallest that cannot be met. In the case with only the size, the field still announces the
  // sample's full length with no data behind it.
  const TDataCase data[] = {
      {"2^63 bytes", withSize(uint64_t(1) << 63)},
      {"one byte beyond", withSize(package.size() - 8 + 1)},
      {"data cut inside the last block", std::vector<uint8_t>(package.begin(), package.end() - 5)},
      {"only the size", std::vector<uint8_t>(package.begin(), package.begin() + 8)},
      {"not even the size", std::vector<uint8_t>(package.begin(), package.begin() + 7)},
  };
  for (const auto& c : data) {
    SCOPED_TRACE(c.Why);
    // Here the description is sound and the password fits, so none of the result codes describes
    // the failure. It is raised as an exception, unlike the refusals above.
    EXPECT_THROW(EncLoad(EncContainer({{u"EncryptionInfo", info}, {u"EncryptedPackage", c.Package}}), kEncPassword),
                 EXLSCryptoError);
  }
}

// ---- Agile ------------------------------------------------------------------------

std::string EncB64(const std::vector<uint8_t>& ABytes)
{
  static const char* a = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string r;
  size_t i = 0;
  // Written as i + 2 < size, not i < size - 2: the size is unsigned, and for fewer than two bytes
  // the subtraction would wrap to a huge number.
  for (; i + 2 < ABytes.size(); i += 3) {
    const uint32_t v = (uint32_t(ABytes[i]) << 16) | (uint32_t(ABytes[i + 1]) << 8) | ABytes[i + 2];
    r += {a[v >> 18], a[(v >> 12) & 63], a[(v >> 6) & 63], a[v & 63]};
  }
  if (i + 1 == ABytes.size()) {
    const uint32_t v = uint32_t(ABytes[i]) << 16;
    r += {a[v >> 18], a[(v >> 12) & 63], '=', '='};
  } else if (i + 2 == ABytes.size()) {
    const uint32_t v = (uint32_t(ABytes[i]) << 16) | (uint32_t(ABytes[i + 1]) << 8);
    r += {a[v >> 18], a[(v >> 12) & 63], a[(v >> 6) & 63], '='};
  }
  return r;
}

// An Agile-encrypted container made here, independently of the reader,
// straight from the published construction, so that the hash and key-size
// combinations the samples don't cover are checked. Extra, when set,
// replaces the key encryptor's parameters (to make it hostile).
struct TEncAgileParams {
  TCryptoHash Hash = TCryptoHash::SHA512;
  int KeyBits = 256;
  // Kept low because the builder and the reader both go through this many rounds, for each
  // container and again for each wrong password.
  uint32_t SpinCount = 1000;
  // Hash does the computing and HashName is what the XML says. The two have to name the same
  // algorithm, or the reader derives other keys and reports a wrong password.
  std::string HashName = "SHA512";
  std::string Extra;  // replaces the key encryptor's parameters when set
};

// Works in two layers. The password gives a hash, and keys derived from it encrypt the verifier,
// the verifier's hash and a random package key; the package key then encrypts the data. A reader
// can so tell a wrong password from the verifier alone, before it touches the data.
std::vector<uint8_t> EncMakeAgile(const TEncAgileParams& S, const std::u16string& APassword,
                                  const std::vector<uint8_t>& APlain)
{
  std::vector<uint8_t> keySalt(16), dataSalt(16), packageKey(size_t(S.KeyBits / 8)), verifier(16);
  CryptoRandomBytes(keySalt.data(), 16);
  CryptoRandomBytes(dataSalt.data(), 16);
  CryptoRandomBytes(packageKey.data(), packageKey.size());
  CryptoRandomBytes(verifier.data(), 16);
  std::vector<uint8_t> pw;
  // The password is hashed as UTF-16 with the low byte first and without an ending zero: 'p'
  // becomes 70 00. The order is spelled out so that it does not depend on the machine's.
  for (char16_t c : APassword) {
    pw.push_back(uint8_t(c));
    pw.push_back(uint8_t(c >> 8));
  }
  std::vector<uint8_t> h = CryptoHash(S.Hash, {keySalt, pw});
  CryptoHashIterate(S.Hash, h, S.SpinCount);
  // Encrypts one value under a key of its own, made from the password hash and the 8-byte
  // constant. AValue is taken by copy because it is filled with zeros to whole blocks here: a
  // 20-byte SHA-1 digest or a 24-byte key grows to 32 bytes.
  auto wrap = [&](const uint8_t* ABlockKey, std::vector<uint8_t> AValue) {
    std::vector<uint8_t> k = CryptoHash(S.Hash, {h, TCryptoBytes(ABlockKey, 8)});
    // Fits the digest to the key length in both directions. A 64-byte SHA-512 digest is cut to 32
    // bytes for a 256-bit key; a 20-byte SHA-1 digest gets 12 bytes of 0x36 added.
    k.resize(size_t(S.KeyBits / 8), 0x36);
    AValue.resize((AValue.size() + 15) / 16 * 16, 0);
    std::vector<uint8_t> out(AValue.size());
    CryptoAESEncryptCBC(k, keySalt, AValue.data(), out.data(), out.size());
    return out;
  };
  // One fixed constant for each wrapped value. The three values share the salt as their start
  // vector, so these constants are what gives them three different keys.
  const uint8_t bInput[8] = {0xfe, 0xa7, 0xd2, 0x76, 0x3b, 0x4b, 0x9e, 0x79};
  const uint8_t bValue[8] = {0xd7, 0xaa, 0x0f, 0x6d, 0x30, 0x61, 0x34, 0x4e};
  const uint8_t bKey[8] = {0x14, 0x6e, 0x0b, 0xe7, 0xab, 0xac, 0xd0, 0xd6};
  const std::vector<uint8_t> eInput = wrap(bInput, verifier);
  const std::vector<uint8_t> eValue = wrap(bValue, CryptoHash(S.Hash, {verifier}));
  const std::vector<uint8_t> eKey = wrap(bKey, packageKey);

  // Extra replaces these attributes in the text and nothing else. The encryption above still uses
  // S.SpinCount, so a description claiming two thousand million rounds costs nothing to build.
  // Extra must not hold saltValue or the encrypted values, as those are added after it and an
  // attribute may appear once only.
  const std::string params = S.Extra.empty()
                                 ? "spinCount=\"" + std::to_string(S.SpinCount) +
                                       "\" saltSize=\"16\" blockSize=\"16\" keyBits=\"" + std::to_string(S.KeyBits) +
                                       "\" hashSize=\"" + std::to_string(CryptoHashSize(S.Hash)) +
                                       "\" cipherAlgorithm=\"AES\" cipherChaining=\"ChainingModeCBC\" hashAlgorithm=\"" +
                                       S.HashName + "\""
                                 : S.Extra;
  // The keyData element is filled from S even when Extra is set, so a refusal can be put down to
  // the key encryptor's attributes.
  const std::string xml =
      "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n"
      "<encryption xmlns=\"http://schemas.microsoft.com/office/2006/encryption\" "
      "xmlns:p=\"http://schemas.microsoft.com/office/2006/keyEncryptor/password\">"
      "<keyData saltSize=\"16\" blockSize=\"16\" keyBits=\"" + std::to_string(S.KeyBits) + "\" hashSize=\"" +
      std::to_string(CryptoHashSize(S.Hash)) + "\" cipherAlgorithm=\"AES\" cipherChaining=\"ChainingModeCBC\" " +
      "hashAlgorithm=\"" + S.HashName + "\" saltValue=\"" + EncB64(dataSalt) + "\"/>"
      "<keyEncryptors><keyEncryptor uri=\"http://schemas.microsoft.com/office/2006/keyEncryptor/password\">"
      "<p:encryptedKey " + params + " saltValue=\"" + EncB64(keySalt) + "\" encryptedVerifierHashInput=\"" +
      EncB64(eInput) + "\" encryptedVerifierHashValue=\"" + EncB64(eValue) + "\" encryptedKeyValue=\"" + EncB64(eKey) +
      "\"/></keyEncryptor></keyEncryptors></encryption>";
  std::vector<uint8_t> info = {4, 0, 4, 0, 0x40, 0, 0, 0};
  info.insert(info.end(), xml.begin(), xml.end());

  std::vector<uint8_t> package(8);
  for (int i = 0; i < 8; ++i) package[size_t(i)] = uint8_t(uint64_t(APlain.size()) >> (8 * i));
  // Chunks of 4096 bytes are encrypted separately, each with its own start vector. A plain text of
  // 4097 bytes gives one full chunk and one of a single byte filled up to 16, so the package has 8
  // + 4096 + 16 = 4120 bytes. For an empty one the loop does not run and the size field stands
  // alone.
  for (size_t at = 0, seg = 0; at < APlain.size(); at += 4096, ++seg) {
    std::vector<uint8_t> chunk(APlain.begin() + long(at), APlain.begin() + long(std::min(at + 4096, APlain.size())));
    chunk.resize((chunk.size() + 15) / 16 * 16, 0);
    const uint8_t counter[4] = {uint8_t(seg), uint8_t(seg >> 8), uint8_t(seg >> 16), uint8_t(seg >> 24)};
    // The start vector is the hash of the data salt and the chunk number, low byte first, cut to
    // the 16 bytes of a block. A reader counting chunks from 1 or in another byte order would
    // spoil the first block of each chunk.
    std::vector<uint8_t> iv = CryptoHash(S.Hash, {dataSalt, TCryptoBytes(counter, 4)});
    iv.resize(16);
    std::vector<uint8_t> out(chunk.size());
    CryptoAESEncryptCBC(packageKey, iv, chunk.data(), out.data(), out.size());
    package.insert(package.end(), out.begin(), out.end());
  }
  return EncContainer({{u"EncryptionInfo", info}, {u"EncryptedPackage", package}});
}

TEST(XLSEncryption, AgileHashAndKeySizeCombinations)
{
  struct TCase {
    TCryptoHash Hash;
    const char* HashName;
    int KeyBits;
  };
  // The pairs cover each way of fitting the digest to the key. SHA-512 is cut for both key sizes,
  // SHA-1 is cut from 20 to 16 bytes for 128 bits, and for 192 bits it needs 4 bytes of fill.
  const TCase cases[] = {
      {TCryptoHash::SHA512, "SHA512", 256},
      {TCryptoHash::SHA1, "SHA1", 128},
      {TCryptoHash::SHA1, "SHA1", 192},
      {TCryptoHash::SHA1, "SHA1", 256},  // key longer than the digest: 0x36 fill
      {TCryptoHash::SHA512, "SHA512", 128},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.HashName) + "/" + std::to_string(c.KeyBits));
    TEncAgileParams prm;
    prm.Hash = c.Hash;
    prm.HashName = c.HashName;
    prm.KeyBits = c.KeyBits;
    for (size_t n : {size_t(0), size_t(4096), size_t(4097), size_t(10000)}) {
      SCOPED_TRACE(n);
      const std::vector<uint8_t> plain = EncPattern(n);
      const std::vector<uint8_t> file = EncMakeAgile(prm, u"agile pw", plain);
      const TEncLoad r = EncLoad(file, u"agile pw");
      EXPECT_TRUE(r.Ok);
      EXPECT_EQ(r.Result, xcrOk);
      EXPECT_EQ(r.Out, plain);
      // One letter's case differs. The password is judged by the verifier and not by the data, so
      // this holds for n = 0 too, where there is no data that could look wrong.
      EXPECT_EQ(EncLoad(file, u"agile PW").Result, xcrWrongPassword);
    }
  }
}

TEST(XLSEncryption, HostileAgileDescriptionsAreUnsupportedAndQuick)
{
  const std::string ok =
      "saltSize=\"16\" blockSize=\"16\" keyBits=\"256\" hashSize=\"64\" cipherAlgorithm=\"AES\" "
      "cipherChaining=\"ChainingModeCBC\" hashAlgorithm=\"SHA512\"";
  // Changes one attribute of a description that is otherwise valid. The check guards the table
  // below: if the text in ok is reworded and a case no longer finds its attribute, the failure
  // names the one it looked for.
  auto with = [&](const std::string& AFrom, const std::string& ATo) {
    std::string s = "spinCount=\"1000\" " + ok;
    const size_t at = s.find(AFrom);
    EXPECT_NE(at, std::string::npos) << AFrom;
    return s.replace(at, AFrom.size(), ATo);
  };
  struct TCase {
    const char* Why;
    std::string Params;
  };
  // 4294967312 is 2^32 + 16: a reader that kept just the low 32 bits would see a valid salt size
  // of 16. In the same way 99999999999 must not be cut down to an acceptable spin count. 10000001
  // fixes the upper limit at ten million rounds.
  const TCase cases[] = {
      {"spin count 2^31-1", with("spinCount=\"1000\"", "spinCount=\"2147483647\"")},
      {"spin count beyond 32 bits", with("spinCount=\"1000\"", "spinCount=\"99999999999\"")},
      {"spin count just above the cap", with("spinCount=\"1000\"", "spinCount=\"10000001\"")},
      {"negative spin count", with("spinCount=\"1000\"", "spinCount=\"-1\"")},
      {"key bits 100", with("keyBits=\"256\"", "keyBits=\"100\"")},
      {"key bits 4096", with("keyBits=\"256\"", "keyBits=\"4096\"")},
      {"block size 8", with("blockSize=\"16\"", "blockSize=\"8\"")},
      {"hash MD5", with("hashAlgorithm=\"SHA512\"", "hashAlgorithm=\"MD5\"")},
      {"hash in lower case", with("hashAlgorithm=\"SHA512\"", "hashAlgorithm=\"sha512\"")},
      {"no hash named", with("hashAlgorithm=\"SHA512\"", "")},
      {"cipher DES", with("cipherAlgorithm=\"AES\"", "cipherAlgorithm=\"DES\"")},
      {"chaining CFB", with("cipherChaining=\"ChainingModeCBC\"", "cipherChaining=\"ChainingModeCFB\"")},
      {"salt size 15", with("saltSize=\"16\"", "saltSize=\"15\"")},
      {"salt size 4294967312", with("saltSize=\"16\"", "saltSize=\"4294967312\"")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Why);
    TEncAgileParams prm;
    prm.Extra = c.Params;
    // The clock also covers building the container, which takes its 1000 rounds whatever the
    // description claims. The limit of five seconds is there to catch a reader that starts hashing
    // before it has checked the spin count.
    const auto start = std::chrono::steady_clock::now();
    const TEncLoad r = EncLoad(EncMakeAgile(prm, u"pw", EncPattern(100)), u"pw");
    EXPECT_FALSE(r.Ok);
    EXPECT_EQ(r.Result, xcrUnsupportedEncryption);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
  }
}

// The sample's own descriptor, damaged: cut short, attributes taken away,
// base64 salts of the wrong length.
TEST(XLSEncryption, DamagedAgileSampleDescriptor)
{
  const std::vector<uint8_t> file = EncBytes(qeltest::ReadFile(kEncAgileFile));
  const std::vector<uint8_t> info = EncStream(file, u"EncryptionInfo");
  const std::vector<uint8_t> package = EncStream(file, u"EncryptedPackage");
  const std::string text(info.begin(), info.end());
  // Changes the first place where AFrom occurs in the sample's XML. If it is not there the text
  // stays as it was and would load normally, so the missing text is reported by name.
  auto replaced = [&](const std::string& AFrom, const std::string& ATo) {
    std::string s = text;
    const size_t at = s.find(AFrom);
    EXPECT_NE(at, std::string::npos) << AFrom;
    if (at != std::string::npos) s.replace(at, AFrom.size(), ATo);
    return EncBytes(s);
  };
  struct TCase {
    const char* Why;
    std::vector<uint8_t> Info;
  };
  // Four base64 characters stand for three bytes. The shortened salts have 20 characters and so
  // decode to 15 bytes instead of 16, and "AAAA" put in front makes the key value three bytes
  // longer, no longer a multiple of 16.
  const TCase cases[] = {
      {"cut inside the XML", std::vector<uint8_t>(info.begin(), info.begin() + 300)},
      {"only the version and reserved field", std::vector<uint8_t>(info.begin(), info.begin() + 8)},
      {"no key data", replaced("<keyData ", "<keyDatum ")},
      {"no encryptedKey", replaced("p:encryptedKey", "p:encryptedKeys")},
      {"no encryptedKeyValue", replaced("encryptedKeyValue=", "encryptedKeyValu=")},
      {"key data salt one byte short", replaced("saltValue=\"1dL/f4NMFlPo3XdFcahzJw==\"", "saltValue=\"1dL/f4NMFlPo3XdFcahz\"")},
      {"key salt one byte short", replaced("saltValue=\"y8ocmZND+62SB1Y0FQA0sA==\"", "saltValue=\"y8ocmZND+62SB1Y0FQA0\"")},
      {"key value not whole blocks", replaced("encryptedKeyValue=\"", "encryptedKeyValue=\"AAAA")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Why);
    const TEncLoad r = EncLoad(EncContainer({{u"EncryptionInfo", c.Info}, {u"EncryptedPackage", package}}), kEncPassword);
    EXPECT_FALSE(r.Ok);
    EXPECT_EQ(r.Result, xcrUnsupportedEncryption);
  }
}

// ---- The byte vector -------------------------------------------------------------

TEST(XLSEncryption, VectorOperations)
{
  // The vectors agree in their first 20 bytes and differ at index 20, where the shorter one has
  // already ended. Comparing 16 or 20 bytes succeeds and 21 does not. A count of zero or below is
  // never equal, so a size that was not set cannot pass as a match.
  TXLSVector a(20, 7), b(64, 7);
  b.Data()[20] = 1;
  struct TCase {
    int32_t CompareSize;
    bool Expected;
  };
  for (const TCase& c : {TCase{16, true}, TCase{20, true}, TCase{21, false}, TCase{0, false}, TCase{-1, false}})
    EXPECT_EQ(a.Equal(b, c.CompareSize), c.Expected) << c.CompareSize;
  TXLSVector c(a);
  EXPECT_TRUE(c.Equal(a));

  TXLSVector v(8, 0);
  // The index counts 32-bit integers, not bytes: 1 means bytes 4 to 7. The lowest byte goes first,
  // so 0x04030201 appears as 1, 2, 3, 4.
  v.SetAsInteger(1, 0x04030201);
  EXPECT_EQ(v.GetAsString(), u"0, 0, 0, 0, 1, 2, 3, 4");
  EXPECT_EQ(v.GetAsInteger(1), 0x04030201u);
  struct TBad {
    const char* Why;
    std::function<void()> Run;
  };
  // Each call oversteps by a little: 4 + 5 bytes into a vector of 8, 3 bytes out of a source of 2,
  // and integer 2, which would start at byte 8, just past the end.
  const TBad bad[] = {
      {"copy past the end", [&] { v.CopyFrom(TXLSVector(5, 1), 4); }},
      {"count beyond the source", [&] { v.CopyFrom(TXLSVector(2, 1), 3, 0); }},
      {"negative offset", [&] { v.CopyFrom(TXLSVector(1, 1), -1); }},
      {"integer past the end", [&] { v.SetAsInteger(2, 1); }},
  };
  for (const auto& x : bad) {
    SCOPED_TRACE(x.Why);
    // Caught by hand and not with EXPECT_THROW, because the wording of the message is checked as
    // well.
    try {
      x.Run();
      ADD_FAILURE() << "no error";
    } catch (const EXLSCryptoError& e) {
      EXPECT_EQ(e.Message(), u"Vector to long");
    }
  }
  EXPECT_THROW(v.GetAsInteger(2), EXLSCryptoError);
  v.CopyFrom(TXLSVector(4, 9), 4);  // exactly to the end is fine
  // The four zeros in front also show that the refused calls above wrote nothing there: the one
  // with too large a count was aimed at offset 0 with a source of ones.
  EXPECT_EQ(v.GetAsString(), u"0, 0, 0, 0, 9, 9, 9, 9");
  // Resize fills the whole vector with the given value; the bytes it held before are not kept, not
  // even those that would still fit.
  v.Resize(3, 5);
  EXPECT_EQ(v.GetAsString(), u"5, 5, 5");
  // The length is given explicitly. 0xff has to come out as 255, which a signed char passed on
  // unchanged would turn into -1.
  v.Assign(std::string("\x01\xff", 2));
  EXPECT_EQ(v.GetAsString(), u"1, 255");
}

TEST(XLSEncryption, ResultTexts)
{
  const std::pair<TXLSCryptoResult, std::u16string> cases[] = {{xcrUnknown, u"Unknown crypto error"},
                                                               {xcrMissingPassword, u"Missing password"},
                                                               {xcrWrongPassword, u"Wrong password"},
                                                               {xcrUnsupportedEncryption, u"Unsupported encryption"}};
  for (const auto& [r, text] : cases) EXPECT_EQ(XLSCryptoResultText(r), text);
}

// ---- The DOCX reader and writer ---------------------------------------------------

class EncDocxFixture : public docxtest::DocxReaderFixture {
 protected:
  // Loads into the fixture's document and returns the result code, also after a refusal: the
  // reader lives outside the try block, so it can still be asked. Just the error for encrypted
  // files is caught; any other exception fails the test.
  TXLSCryptoResult LoadEncrypted(const std::string& AFile, const std::u16string& APassword)
  {
    TReadOnlyMemoryStream s(AFile.data(), int64_t(AFile.size()));
    TQELReadDOCX reader(Doc.get());
    reader.SetPassword(APassword);
    try {
      reader.LoadFromStream(s);
    } catch (const EDocxEncryptedError& e) {
      LastMessage = e.Message();
    }
    return reader.GetCryptoResult();
  }
  // Empty as long as no load was refused. LoadEncrypted does not reset it, so a test that loads
  // several times and looks at it has to clear it in between.
  std::u16string LastMessage;
};

TEST_F(EncDocxFixture, ReaderOpensBothSamplesWithThePassword)
{
  for (const std::string& file : {kEncAgileFile, kEncStandardFile}) {
    SCOPED_TRACE(file);
    // Without this, text left from the first sample would satisfy the check for the second.
    Doc->Clear();
    EXPECT_EQ(LoadEncrypted(qeltest::ReadFile(file), kEncPassword), xcrOk);
    EXPECT_TRUE(LastMessage.empty()) << U8(LastMessage);
    std::u16string all;
    for (const auto& t : Texts()) all += t;
    EXPECT_FALSE(all.empty());
  }
}

// A refused load must leave the open document alone, so one with known text is loaded first and
// looked at after each failure. The message shown to the user has to give the reason but not the
// password that was tried.
TEST_F(EncDocxFixture, ReaderReportsPasswordFailuresAndKeepsTheDocument)
{
  LoadBody("<w:p><w:r><w:t>kept</w:t></w:r></w:p>");
  const std::string file = qeltest::ReadFile(kEncAgileFile);
  struct TCase {
    std::u16string Password;
    TXLSCryptoResult Expected;
    std::u16string Text;
  };
  const TCase cases[] = {{u"", xcrMissingPassword, u"Missing password"}, {u"nope", xcrWrongPassword, u"Wrong password"}};
  for (const auto& c : cases) {
    LastMessage.clear();
    EXPECT_EQ(LoadEncrypted(file, c.Password), c.Expected);
    EXPECT_NE(LastMessage.find(c.Text), std::u16string::npos) << U8(LastMessage);
    EXPECT_EQ(LastMessage.find(u"nope"), std::u16string::npos) << "the password leaked into the message";
    EXPECT_EQ(Texts(), std::vector<std::u16string>{u"kept"});
  }
}

// The reader passes its own password event on to the decryption. No password is set here, so the
// load can succeed only through the event.
TEST_F(EncDocxFixture, ReaderAsksTheEventForAPassword)
{
  const std::string file = qeltest::ReadFile(kEncStandardFile);
  TReadOnlyMemoryStream s(file.data(), int64_t(file.size()));
  TQELReadDOCX reader(Doc.get());
  int calls = 0;
  reader.SetOnPassword([&](TObject*, std::u16string& APassword) {
    ++calls;
    APassword = kEncPassword;
  });
  reader.LoadFromStream(s);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(reader.GetCryptoResult(), xcrOk);
}

TEST_F(EncDocxFixture, WriterSavesEncryptedAndTheReaderOpensIt)
{
  LoadBody("<w:p><w:r><w:t>Geheim ключ</w:t></w:r></w:p><w:p><w:r><w:t>second</w:t></w:r></w:p>");
  TMemoryStream saved;
  {
    TQELWriteDOCX writer(Doc.get());
    writer.SetPassword(u"w-pass");
    writer.SaveToStream(saved);
  }
  const std::vector<uint8_t> bytes = saved.Bytes();
  // An unencrypted DOCX is a zip file and fails here, so a writer that ignored the password does
  // not get as far as the round trip.
  ASSERT_TRUE(TCompoundFileReader::HasSignature(bytes.data(), bytes.size()));
  TCompoundFileReader ole;
  ole.OpenMemory(bytes.data(), bytes.size());
  EXPECT_EQ(ole.Entries().size(), 2u);

  // Taken before the document is cleared, as the text read back is compared with it.
  const std::vector<std::u16string> before = Texts();
  Doc->Clear();
  EXPECT_EQ(LoadEncrypted(EncString(bytes), u"w-pass"), xcrOk);
  EXPECT_EQ(Texts(), before);
  Doc->Clear();
  EXPECT_EQ(LoadEncrypted(EncString(bytes), u"W-pass"), xcrWrongPassword);
}

// ---- A package LibreOffice encrypted ------------------------------------------------

// Drives LibreOffice through UNO: a headless instance with a private
// profile under the work folder makes a two-paragraph Writer document and
// stores it as DOCX with a password. LibreOffice writes Standard encryption
// (it refuses "Agile" as a crypto type). Every process LibreOffice starts
// stays in this script's process group, so a stuck run dies with the group.
const char* const kEncLibreOfficeScript = R"PY(
import os, signal, subprocess, sys, time, traceback
import uno
from com.sun.star.beans import NamedValue, PropertyValue

def prop(name, value):
    p = PropertyValue()
    p.Name = name
    p.Value = value
    return p

def save(office, pipe, out, password):
    local = uno.getComponentContext()
    resolver = local.ServiceManager.createInstanceWithContext("com.sun.star.bridge.UnoUrlResolver", local)
    ctx = None
    for _ in range(1200):
        try:
            ctx = resolver.resolve("uno:pipe,name=%s;urp;StarOffice.ComponentContext" % pipe)
            break
        except Exception:
            if office.poll() is not None:
                raise RuntimeError("LibreOffice ended before it accepted a connection")
            time.sleep(0.1)
    if ctx is None:
        raise RuntimeError("LibreOffice did not accept a connection")
    desktop = ctx.ServiceManager.createInstanceWithContext("com.sun.star.frame.Desktop", ctx)
    doc = desktop.loadComponentFromURL("private:factory/swriter", "_blank", 0, (prop("Hidden", True),))
    text = doc.getText()
    cursor = text.createTextCursor()
    text.insertString(cursor, "Locked by LibreOffice", False)
    text.insertControlCharacter(cursor, 0, False)  # paragraph break
    text.insertString(cursor, "Second paragraph, \u043a\u043b\u044e\u0447", False)
    secret = uno.Any("[]com.sun.star.beans.NamedValue",
                     (NamedValue("OOXPassword", password), NamedValue("CryptoType", "Standard")))
    doc.storeToURL(uno.systemPathToFileUrl(os.path.abspath(out)),
                   (prop("FilterName", "MS Word 2007 XML"), prop("EncryptionData", secret)))
    doc.close(True)
    try:
        desktop.terminate()
    except Exception:
        pass  # the bridge may close before the answer arrives

out, password, work = sys.argv[1], sys.argv[2], sys.argv[3]
pipe = "qeltest_enc_%d" % os.getpid()
profile = uno.systemPathToFileUrl(os.path.join(os.path.abspath(work), "lo-profile"))
status = 0
office = subprocess.Popen(["soffice", "--headless", "--invisible", "--norestore", "--nologo", "--nodefault",
                           "-env:UserInstallation=" + profile, "--accept=pipe,name=%s;urp;" % pipe],
                          stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
try:
    save(office, pipe, out, password)
    office.wait(timeout=90)
except BaseException:
    traceback.print_exc()
    status = 1
if office.poll() is None:
    sys.stdout.flush()
    sys.stderr.flush()
    os.killpg(os.getpgrp(), signal.SIGKILL)
sys.exit(status)
)PY";

TEST_F(EncDocxFixture, LibreOfficePasswordSavedDocxDecryptsAndLoads)
{
  ASSERT_TRUE(qeltest::RequirePythonModule("uno", "python3-uno"));
  ASSERT_TRUE(qeltest::RequireProgram("soffice", "libreoffice-writer-nogui"));
  const std::string work = qeltest::TempDir();
  const std::string script = work + "/save_with_password.py";
  const std::string path = work + "/libreoffice_password.docx";
  qeltest::WriteFile(script, kEncLibreOfficeScript);
  // The arguments come in the order the script reads them: target, password, work folder. The
  // script waits up to 120 seconds for the connection (1200 tries, 0.1 seconds apart) and 90 for
  // the end of LibreOffice. The 300 seconds here have to stay above that sum, so that the script
  // can still report and clean up by itself.
  const qeltest::ProgramResult made = qeltest::RunProgram({qeltest::DebianPython(), script, path, "Password1234_", work},
                                                          std::chrono::seconds(300));
  ASSERT_TRUE(made.Succeeded()) << made.Describe();
  const std::string file = qeltest::ReadFile(path);
  ASSERT_TRUE(TCompoundFileReader::HasSignature(reinterpret_cast<const uint8_t*>(file.data()), file.size()))
      << "LibreOffice saved no encrypted package";

  // The plain package is the judge's, byte for byte.
  std::string judged;
  ASSERT_TRUE(EncJudgeDecrypt(path, "Password1234_", judged));
  const TEncLoad plain = EncLoad(EncBytes(file), kEncPassword);
  EXPECT_TRUE(plain.Ok);
  EXPECT_EQ(plain.Result, xcrOk);
  EXPECT_EQ(EncString(plain.Out), judged);

  // The reader opens it with the password and refuses it without the right one.
  struct TCase {
    std::u16string Password;
    TXLSCryptoResult Expected;
    std::vector<std::u16string> Texts;
  };
  // The two texts have to match the ones the script inserts; there the last word is written with
  // escapes. The refused cases expect no paragraphs, since the document is cleared before each
  // load.
  const TCase cases[] = {
      {kEncPassword, xcrOk, {u"Locked by LibreOffice", u"Second paragraph, ключ"}},
      {u"Password1234", xcrWrongPassword, {}},
      {u"", xcrMissingPassword, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(U8(c.Password));
    Doc->Clear();
    LastMessage.clear();
    EXPECT_EQ(LoadEncrypted(file, c.Password), c.Expected);
    EXPECT_EQ(Texts(), c.Texts);
    // Checked in both directions: a successful load leaves no message, and a refused one must have
    // raised the error that sets it.
    EXPECT_EQ(LastMessage.empty(), c.Expected == xcrOk) << U8(LastMessage);
  }
}

}  // namespace
