// RC4 security: the encryption dictionary, and qpdf and poppler as judges
// of the keys and of every encrypted string and stream.
#include <gtest/gtest.h>

#include <string>

#include "OracleSupport.h"
#include "PDF/QELPdfEngine.h"
#include "PdfTestSupport.h"

namespace {

using qelpdftest::DeterministicDoc;
using qeltest::RequireProgram;
using qeltest::RunProgram;

// The enum holds bit positions, and callers join the resulting masks with |. These are the
// engine's own bits, not the values of /P in the file.
constexpr TPdfEncryptionPermissions PermissionBit(TPdfEncryptionPermission AValue)
{
  return TPdfEncryptionPermissions(1u << AValue);
}

// A one-page encrypted document with a title and some text, saved to a file.
std::string EncryptedFile(TPdfEncryptionLevel ALevel, const std::u16string& AUser, const std::u16string& AOwner,
                          TPdfEncryptionPermissions APermissions, const std::string& AName)
{
  // The arguments cover both ways text is stored: the alpha forces the title into UTF-16, and the
  // Cyrillic letter sits next to a run of Latin text. The page has to exist before the canvas gets
  // a font and draws.
  auto doc = DeterministicDoc(false, TPdfEncryption::New(ALevel, AUser, AOwner, APermissions));
  doc->GetInfo()->SetTitle(u"Secret \u03b1 title");
  doc->AddPage();
  doc->GetCanvas()->SetFont("Arial", 12, 0);
  doc->GetCanvas()->TextOutW(72, 720, u"Hidden text \u0416");
  return qelpdftest::SaveToTempFile(*doc, AName);
}

TEST(PdfSecurity, EncryptionDictionaryByLevel)
{
  struct TLevelCase {
    TPdfEncryptionLevel Level;
    TPdfEncryptionPermissions Permissions;
    const char* Entries;
  };
  // With nothing allowed /P is -3904 at revision 3. Printing adds 4, giving -3900, and copying
  // adds 16. Revision 2 starts from -64, since it does not use the four further permission bits,
  // so printing and copying give -64 + 4 + 16 = -44.
  const TLevelCase cases[] = {
      {elRC4_128, PermissionBit(epPrinting), "/Encrypt<</Filter/Standard/V 2/R 3/Length 128/P -3900/O("},
      {elRC4_128, 0, "/V 2/R 3/Length 128/P -3904/O("},
      {elRC4_40, PermissionBit(epPrinting) | PermissionBit(epContentCopy), "/V 1/R 2/Length 40/P -44/O("},
  };
  for (const TLevelCase& c : cases) {
    auto doc = DeterministicDoc(false, TPdfEncryption::New(c.Level, u"", u"owner", c.Permissions));
    doc->AddPage();
    const std::string pdf = qelpdftest::SaveToString(*doc);
    EXPECT_EQ(pdf.substr(0, 8), "%PDF-1.4");
    EXPECT_NE(pdf.find(c.Entries), std::string::npos) << c.Entries;
    // The standard security handler mixes the first file identifier into the key, so a reader
    // could not derive the key without /ID.
    EXPECT_NE(pdf.find("/ID[<"), std::string::npos);
  }
  // Level none gives no encryption object at all, even when passwords are passed.
  EXPECT_EQ(TPdfEncryption::New(elNone, u"a", u"b", 0), nullptr);
}

TEST(PdfSecurity, EmptyOwnerPasswordIsRefused)
{
  try {
    // The check sits in New itself, so the error comes before there is a document to save.
    TPdfEncryption::New(elRC4_128, u"user", u"", 0);
    FAIL() << "no exception";
  } catch (const EPdfInvalidOperation& e) {
    // The whole message is compared, so rewording it in the engine breaks this test.
    EXPECT_STREQ(e.what(), "TPdfEncryptionRC4MD5 expect a non void owner password");
  }
}

TEST(PdfSecurity, QpdfReportsLevelAndPermissions)
{
  ASSERT_TRUE(RequireProgram("qpdf", "qpdf"));
  const std::string file =
      EncryptedFile(elRC4_128, u"user", u"owner", PermissionBit(epPrinting) | PermissionBit(epContentCopy), "perm.pdf");
  auto check = RunProgram({"qpdf", "--check", "--password=user", file});
  EXPECT_TRUE(check.Succeeded()) << check.Describe() << check.Out;
  auto r = RunProgram({"qpdf", "--show-encryption", "--password=user", file});
  ASSERT_TRUE(r.Succeeded()) << r.Describe();
  // -3884 is -3904 + 4 for printing + 16 for copying. High resolution printing has its own bit
  // from revision 3 on, and it stays unset here.
  for (const char* line : {"R = 3", "P = -3884", "User password = user", "extract for any purpose: allowed",
                           "print high resolution: not allowed", "modify anything: not allowed"})
    EXPECT_NE(r.Out.find(line), std::string::npos) << line << "\n" << r.Out;
  // The owner password opens it too; a wrong one does not.
  EXPECT_TRUE(RunProgram({"qpdf", "--check", "--password=owner", file}).Succeeded());
  // Without this check the successes above would prove little, as qpdf could be opening the file
  // whatever password it was given.
  EXPECT_FALSE(RunProgram({"qpdf", "--check", "--password=wrong", file}).Succeeded());
  // The key is 128 bits: qpdf's JSON names the method and its bits.
  auto json = RunProgram({"qpdf", "--json", "--json-key=encrypt", "--password=user", file});
  ASSERT_TRUE(json.Succeeded()) << json.Describe();
  EXPECT_NE(json.Out.find("\"bits\": 128"), std::string::npos) << json.Out;
}

TEST(PdfSecurity, EveryStringAndStreamDecrypts)
{
  ASSERT_TRUE(RequireProgram("qpdf", "qpdf"));
  ASSERT_TRUE(RequireProgram("pdftotext", "poppler-utils"));
  for (TPdfEncryptionLevel level : {elRC4_40, elRC4_128}) {
    SCOPED_TRACE(int(level));
    // With the user password empty, qpdf and pdftotext below need no password argument. The owner
    // password still has to be given, since New refuses an empty one.
    const std::string file = EncryptedFile(level, u"", u"owner", PermissionBit(epPrinting), "all.pdf");
    const std::string raw = qeltest::ReadFile(file);
    EXPECT_EQ(raw.find("QEL PDF engine"), std::string::npos) << "strings are not in clear";
    EXPECT_EQ(raw.find("Tj"), std::string::npos) << "content is not in clear";
    const std::string plain = qeltest::TempDir() + "/plain.pdf";
    // The QDF form also unpacks the streams, so strings and drawing operators can be searched for
    // as plain text. Each level overwrites plain.pdf, which is read back within the same round.
    auto r = RunProgram({"qpdf", "--decrypt", "--qdf", "--object-streams=disable", file, plain});
    ASSERT_TRUE(r.Succeeded()) << r.Describe();
    const std::string text = qeltest::ReadFile(plain);
    // Three strings of the information dictionary, one of them UTF-16.
    EXPECT_NE(text.find("/Producer (QEL PDF engine 1.18.6196)"), std::string::npos);
    EXPECT_NE(text.find("/CreationDate (D:20000101000000Z)"), std::string::npos);
    // After the byte order mark come the letters of "Secret" and a space, four digits each; the
    // final 0 is the first digit of the alpha, 03b1.
    EXPECT_NE(text.find("/Title <feff00530065006300720065007400200"), std::string::npos);
    // Only the Latin run is a readable literal. The Cyrillic letter is not in it, so it is looked
    // for in the extracted text instead.
    EXPECT_NE(text.find("(Hidden text ) Tj"), std::string::npos);
    // An empty user password opens the file for anyone.
    auto t = RunProgram({"pdftotext", "-enc", "UTF-8", file, "-"});
    ASSERT_TRUE(t.Succeeded()) << t.Describe();
    // \xD0\x96 is U+0416 in UTF-8, the encoding asked of pdftotext.
    EXPECT_NE(t.Out.find("Hidden text \xD0\x96"), std::string::npos) << t.Out;
  }
}

TEST(PdfSecurity, PopplerNeedsTheUserPassword)
{
  ASSERT_TRUE(RequireProgram("pdftotext", "poppler-utils"));
  const std::string file = EncryptedFile(elRC4_128, u"open sesame", u"owner", 0, "user.pdf");
  auto ok = RunProgram({"pdftotext", "-enc", "UTF-8", "-upw", "open sesame", file, "-"});
  ASSERT_TRUE(ok.Succeeded()) << ok.Describe();
  EXPECT_NE(ok.Out.find("Hidden text \xD0\x96"), std::string::npos);
  EXPECT_FALSE(RunProgram({"pdftotext", "-upw", "open says me", file, "-"}).Succeeded());
  // Given no password, the reader can only try the empty one, which fails here because the user
  // password is set.
  EXPECT_FALSE(RunProgram({"pdftotext", file, "-"}).Succeeded());
  EXPECT_EQ(qeltest::ReadFile(file).find("open sesame"), std::string::npos) << "the password is not in the file";
}

TEST(PdfSecurity, OnlyTheFirst32BytesOfAPasswordCount)
{
  ASSERT_TRUE(RequireProgram("qpdf", "qpdf"));
  // Ten digits and the letters a to v make 32 ASCII characters, one byte each, so everything from
  // the W on is cut off.
  const std::u16string longPassword = u"0123456789abcdefghijklmnopqrstuvWXYZ-rest";
  const std::string file = EncryptedFile(elRC4_128, longPassword, u"owner", 0, "long.pdf");
  EXPECT_TRUE(RunProgram({"qpdf", "--check", "--password=0123456789abcdefghijklmnopqrstuv", file}).Succeeded());
  // The first 32 bytes agree, so the differing tail must not matter.
  EXPECT_TRUE(RunProgram({"qpdf", "--check", "--password=0123456789abcdefghijklmnopqrstuvOTHER", file}).Succeeded());
  // One byte short, at 31: the missing place is filled with a fixed padding byte rather than "v",
  // so the key comes out different.
  EXPECT_FALSE(RunProgram({"qpdf", "--check", "--password=0123456789abcdefghijklmnopqrstu", file}).Succeeded());
}

}  // namespace
