// Smoke tests of the document judges: LibreOffice (Writer and Calc),
// python-docx, pandoc, antiword, odt2txt, unrtf and msoffcrypto-tool each
// read a document another program made and give back the sample text.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "OracleSupport.h"
#include "OracleTestSupport.h"
#include "TestSupport.h"

namespace {

using qeloracle::SampleDocx;
using qeloracle::SampleText;
using qeltest::RequireProgram;
using qeltest::RunProgram;
using qeltest::TextsMatch;

// The sample DOCX converted by LibreOffice to ATarget.
qeltest::ConvertedFile SampleConvertedTo(const std::string& ATarget)
{
  if (!SampleDocx().Error.empty()) return {"", "", SampleDocx().Error};
  return qeltest::LibreOfficeConvert({SampleDocx().Path}, ATarget).front();
}

// python-docx writes a DOCX, LibreOffice Writer reads it and exports text.
TEST(OracleLibreOffice, WriterReadsPythonDocxAsText)
{
  ASSERT_TRUE(qeltest::RequirePythonModule("docx", "python3-docx"));
  ASSERT_TRUE(RequireProgram("soffice", "libreoffice-writer-nogui"));
  ASSERT_EQ(SampleDocx().Error, "");
  const auto txt = SampleConvertedTo("txt:Text (encoded):UTF8");
  ASSERT_TRUE(txt.Ok()) << txt.Error;
  const std::string text = qeltest::ReadFile(txt.Output);
  // The export is exact apart from its byte order mark and blank lines.
  EXPECT_TRUE(TextsMatch(SampleText(), text, {.DropBom = true, .DropEmptyLines = true}));
}

// Calc recalculates formulas whose cached values are stale; the PDF it
// writes shows the results (one LibreOffice run makes both sample PDFs).
TEST(OracleLibreOffice, CalcRecalculatesFormulas)
{
  ASSERT_TRUE(RequireProgram("soffice", "libreoffice-calc-nogui"));
  ASSERT_TRUE(RequireProgram("pdftotext", "poppler-utils"));
  const auto& pdf = qeloracle::SamplePdfFiles().Spreadsheet;
  ASSERT_TRUE(pdf.Ok()) << pdf.Error << " (Calc comes with libreoffice-calc-nogui)";
  const auto r = RunProgram({"pdftotext", "-enc", "UTF-8", pdf.Output, "-"});
  ASSERT_TRUE(r.Succeeded()) << r.Describe();
  // pdftotext ends each page with a form feed and may pad cells with blanks.
  const auto lines = qeloracle::NormalizedLines(r.Out, {.SpecialSpaces = true, .TrimLines = true});
  EXPECT_NE(std::find(lines.begin(), lines.end(), "3"), lines.end()) << r.Out;
  EXPECT_NE(std::find(lines.begin(), lines.end(), "26"), lines.end()) << r.Out;
  EXPECT_EQ(std::find(lines.begin(), lines.end(), "0"), lines.end()) << "a stale cached value was shown:\n" << r.Out;
}

TEST(OracleDocumentReaders, PandocReadsDocx)
{
  ASSERT_TRUE(RequireProgram("pandoc", "pandoc"));
  ASSERT_EQ(SampleDocx().Error, "");
  const auto r = RunProgram({"pandoc", "--from", "docx", "--to", "plain", "--wrap", "none", SampleDocx().Path});
  ASSERT_TRUE(r.Succeeded()) << r.Describe();
  // It puts an empty line between paragraphs.
  EXPECT_TRUE(TextsMatch(SampleText(), r.Out, {.DropEmptyLines = true}));
}

// antiword reads Word 97 binary documents; LibreOffice writes one.
TEST(OracleDocumentReaders, AntiwordReadsLibreOfficeDoc)
{
  ASSERT_TRUE(RequireProgram("antiword", "antiword"));
  ASSERT_TRUE(RequireProgram("soffice", "libreoffice-writer-nogui"));
  const auto doc = SampleConvertedTo("doc:MS Word 97");
  ASSERT_TRUE(doc.Ok()) << doc.Error;
  // antiword picks its output mapping from the locale unless told.
  const auto r = RunProgram({"antiword", "-m", "UTF-8.txt", "-w", "0", doc.Output});
  ASSERT_TRUE(r.Succeeded()) << r.Describe();
  // It puts an empty line between paragraphs.
  EXPECT_TRUE(TextsMatch(SampleText(), r.Out, {.DropEmptyLines = true}));
}

TEST(OracleDocumentReaders, Odt2txtReadsLibreOfficeOdt)
{
  ASSERT_TRUE(RequireProgram("odt2txt", "odt2txt"));
  ASSERT_TRUE(RequireProgram("soffice", "libreoffice-writer-nogui"));
  const auto odt = SampleConvertedTo("odt");
  ASSERT_TRUE(odt.Ok()) << odt.Error;
  const auto r = RunProgram({"odt2txt", "--encoding=UTF-8", "--width=-1", odt.Output});
  ASSERT_TRUE(r.Succeeded()) << r.Describe();
  // It puts an empty line between paragraphs.
  EXPECT_TRUE(TextsMatch(SampleText(), r.Out, {.DropEmptyLines = true}));
}

// unrtf's text output knows no Unicode: characters beyond ASCII come out as
// single Latin-1 bytes or vanish (its --html output names them as
// entities). So only the ASCII lines are compared; the body starts after
// the dashed line that ends unrtf's header comments.
TEST(OracleDocumentReaders, UnrtfReadsLibreOfficeRtf)
{
  ASSERT_TRUE(RequireProgram("unrtf", "unrtf"));
  ASSERT_TRUE(RequireProgram("soffice", "libreoffice-writer-nogui"));
  const auto rtf = SampleConvertedTo("rtf");
  ASSERT_TRUE(rtf.Ok()) << rtf.Error;
  const auto r = RunProgram({"unrtf", "--text", rtf.Output});
  ASSERT_TRUE(r.Succeeded()) << r.Describe();
  const std::size_t body = r.Out.find("-----------------\n");
  ASSERT_NE(body, std::string::npos) << r.Out;
  auto asciiLines = [](const std::string& AText) {
    std::string kept;
    for (const auto& line : qeloracle::NormalizedLines(AText, {}))
      if (std::all_of(line.begin(), line.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
        kept += line + "\n";
    return kept;
  };
  const std::string expected = asciiLines(SampleText());
  EXPECT_EQ(std::count(expected.begin(), expected.end(), '\n'), 8);
  EXPECT_TRUE(TextsMatch(expected, asciiLines(r.Out.substr(body + 18))));
}

// Debian's msoffcrypto-tool (5.0) decrypts Office documents but cannot
// encrypt them, so the test encrypts the sample itself the way Office's
// "standard" encryption does (AES-128 ECB, SHA-1 key derivation with 50000
// rounds) and packs the two streams into an OLE compound file with gsf.
// The tool must give back the very bytes with the password, and refuse a
// wrong one.
TEST(OracleDocumentReaders, MsoffcryptoDecryptsPasswordDocx)
{
  ASSERT_TRUE(RequireProgram("msoffcrypto-tool", "python3-msoffcrypto-tool"));
  ASSERT_TRUE(qeltest::RequirePythonModule("cryptography", "python3-cryptography"));
  ASSERT_TRUE(RequireProgram("gsf", "libgsf-bin"));
  ASSERT_EQ(SampleDocx().Error, "");
  const std::string dir = qeltest::TempDir();
  const std::string streams = dir + "/streams";
  static const char* const encrypt = R"py(
import os, struct, sys
from hashlib import sha1
from cryptography.hazmat.primitives.ciphers import Cipher, algorithms, modes
src, outdir, password = sys.argv[1], sys.argv[2], sys.argv[3]
data = open(src, "rb").read()
salt = os.urandom(16)
h = sha1(salt + password.encode("utf-16le")).digest()
for i in range(50000):
    h = sha1(struct.pack("<I", i) + h).digest()
h = sha1(h + struct.pack("<I", 0)).digest()
key = sha1(bytes(b ^ 0x36 for b in h) + b"\x36" * 44).digest()[:16]
def ecb(b):
    e = Cipher(algorithms.AES(key), modes.ECB()).encryptor()
    return e.update(b) + e.finalize()
verifier = os.urandom(16)
csp = "Microsoft Enhanced RSA and AES Cryptographic Provider\0".encode("utf-16le")
header = struct.pack("<8I", 0x24, 0, 0x660E, 0x8004, 128, 0x18, 0, 0) + csp
info = struct.pack("<HHII", 4, 2, 0x24, len(header)) + header
info += struct.pack("<I", 16) + salt + ecb(verifier)
info += struct.pack("<I", 20) + ecb(sha1(verifier).digest().ljust(32, b"\0"))
os.makedirs(outdir)
open(os.path.join(outdir, "EncryptionInfo"), "wb").write(info)
open(os.path.join(outdir, "EncryptedPackage"), "wb").write(
    struct.pack("<Q", len(data)) + ecb(data + b"\0" * (-len(data) % 16)))
)py";
  const std::string password = "S3cret p\u00e4ss";
  auto r = RunProgram({qeltest::DebianPython(), "-c", encrypt, SampleDocx().Path, streams, password});
  ASSERT_TRUE(r.Succeeded()) << r.Describe();
  qeltest::ProgramOptions inStreams;
  inStreams.WorkDir = streams;
  r = RunProgram({"gsf", "createole", dir + "/encrypted.docx", "EncryptionInfo", "EncryptedPackage"}, inStreams);
  ASSERT_TRUE(r.Succeeded()) << r.Describe();

  r = RunProgram({"msoffcrypto-tool", "-p", password, dir + "/encrypted.docx", dir + "/decrypted.docx"});
  ASSERT_TRUE(r.Succeeded()) << r.Describe();
  EXPECT_EQ(qeltest::ReadFile(dir + "/decrypted.docx"), qeltest::ReadFile(SampleDocx().Path));

  r = RunProgram({"msoffcrypto-tool", "-p", "wrong", dir + "/encrypted.docx", dir + "/wrong.docx"});
  EXPECT_NE(r.ExitCode, 0) << r.Describe();
  EXPECT_NE(r.Err.find("could not be decrypted"), std::string::npos) << r.Err;
  // An unencrypted DOCX is no OLE file: the tool says so.
  r = RunProgram({"msoffcrypto-tool", "-p", password, SampleDocx().Path, dir + "/plain.docx"});
  EXPECT_NE(r.ExitCode, 0) << r.Describe();
}

}  // namespace
