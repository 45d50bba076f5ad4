// Password-protected DOCX through the engine, judged by msoffcrypto-tool:
// the engine reads what the tool decrypts, refuses a wrong or missing
// password without touching the open document or naming the password, and
// its own password saves decrypt to a sound package. Also the ODT and
// Word 97-2003 loads, compared with LibreOffice's reading of the same file.
#include "QEL/editor/QELEditor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "EditorTestSupport.h"
#include "OracleSupport.h"
#include "Platform/QELException.h"
#include "Platform/Strings.h"
#include "Platform/Streams.h"
#include "TestSupport.h"

namespace {

const char16_t* const CryptPassword = u"Password1234_";

// The plain text of a DOCX loaded by a fresh engine.
std::u16string CryptTextOf(const std::string& APath)
{
  TQELErrorManager errors;
  auto gdi = qeltest::EditorEngineFixture::MakeDevice();
  TQELSysOptions options;
  TQELArea screen;
  screen.SetX2(899);
  screen.SetY2(1199);
  TQELEditor ed(&errors, gdi.get(), &options, &screen);
  ed.LoadFromFile(U16(APath));
  return ed.GetMainDoc()->GetPlainText();
}

// msoffcrypto-tool's decryption of APath into AOut.
bool CryptDecrypt(const std::string& APath, const std::string& APassword, const std::string& AOut)
{
  const qeltest::ProgramResult r = qeltest::RunProgram({"msoffcrypto-tool", "-p", APassword, APath, AOut});
  EXPECT_TRUE(r.Succeeded()) << r.Describe();
  return r.Succeeded();
}

using EncryptedDocx = qeltest::EditorEngineFixture;

TEST_F(EncryptedDocx, LoadsTheTextMsoffcryptoDecrypts)
{
  ASSERT_TRUE(qeltest::RequireProgram("msoffcrypto-tool", "python3-msoffcrypto-tool"));
  // Standard (ECMA-376) and Agile encryption.
  for (const char* name : {"msoc-ecma376standard_password.docx", "msoc-example_password.docx"}) {
    SCOPED_TRACE(name);
    const std::string path = qeltest::DataPath(std::string("corpus-extra/docx/") + name);
    const std::string plain = qeltest::TempDir() + "/crypt-plain-" + name;
    ASSERT_TRUE(CryptDecrypt(path, U8(CryptPassword), plain));
    const std::u16string expected = CryptTextOf(plain);
    ASSERT_FALSE(expected.empty());

    Ed->SetPassword(CryptPassword);
    Ed->LoadFromFile(U16(path));
    EXPECT_EQ(Text(), expected);
    EXPECT_EQ(Ed->GetFilename(), U16(path));
    EXPECT_EQ(Ed->GetFocusDoc(), Main());
  }
}

TEST_F(EncryptedDocx, WrongOrMissingPasswordKeepsTheDocument)
{
  const std::string path = qeltest::DataPath("corpus-extra/docx/msoc-example_password.docx");
  struct Case {
    const char* Name;
    std::u16string Password;
    bool Event;  // the password event is assigned and answers Password
    bool Stream;  // LoadFromStream instead of LoadFromFile
    std::u16string Message;
  };
  const std::vector<Case> cases = {
      {"wrong", u"Wrong-Secret-42", false, false, u"Wrong password"},
      {"missing", u"", false, false, u"Missing password"},
      {"event answers nothing", u"", true, false, u"Missing password"},
      {"wrong by stream", u"Wrong-Secret-42", false, true, u"Wrong password"},
      {"missing by stream", u"", false, true, u"Missing password"},
  };
  Type(u"keep me");
  const std::u16string before = Text();
  const int32_t undo = Ed->GetUndo()->GetUndoData()->Count();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    Ed->SetPassword(c.Event ? u"" : c.Password);
    Ed->FPasswordEvent = nullptr;
    if (c.Event) Ed->FPasswordEvent = [&c](TObject*, std::u16string& APassword) { APassword = c.Password; };
    try {
      if (c.Stream) {
        TFileStream file(U16(path), fmOpenRead | fmShareDenyNone);
        Ed->LoadFromStream(file);
      } else {
        Ed->LoadFromFile(U16(path));
      }
      ADD_FAILURE() << "no exception";
    } catch (const QELException& e) {
      EXPECT_EQ(e.Message(), c.Message);
      if (!c.Password.empty()) {
        EXPECT_EQ(e.Message().find(c.Password), std::u16string::npos);
      }
    }
    EXPECT_EQ(Text(), before);
    EXPECT_EQ(Ed->GetUndo()->GetUndoData()->Count(), undo);
    EXPECT_NE(Ed->GetFilename(), U16(path));
  }
}

TEST_F(EncryptedDocx, ThePasswordEventSuppliesThePassword)
{
  int asked = 0;
  Ed->FPasswordEvent = [&asked](TObject*, std::u16string& APassword) {
    ++asked;
    APassword = CryptPassword;
  };
  Ed->LoadFromFile(qeltest::DataPath16("corpus-extra/docx/msoc-ecma376standard_password.docx"));
  EXPECT_EQ(asked, 1);
  EXPECT_FALSE(Text().empty());
}

TEST_F(EncryptedDocx, APasswordSaveIsACompoundFileMsoffcryptoOpens)
{
  ASSERT_TRUE(qeltest::RequireProgram("msoffcrypto-tool", "python3-msoffcrypto-tool"));
  ASSERT_TRUE(qeltest::RequireProgram("unzip", "unzip"));
  Type(u"Secret words\rSecond paragraph");
  Ed->SetPassword(CryptPassword);
  const std::string dir = qeltest::TempDir();
  const std::string file = dir + "/crypt-saved.docx";
  Ed->SaveToFile(U16(file));
  // The stream form writes the same kind of file.
  const std::string streamed = dir + "/crypt-streamed.docx";
  {
    TFileStream out(U16(streamed), fmCreate | fmShareDenyNone);
    Ed->SaveToStream(out);
  }
  for (const std::string& path : {file, streamed}) {
    SCOPED_TRACE(path);
    const std::string bytes = qeltest::ReadFile(path);
    ASSERT_GE(bytes.size(), 8u);
    EXPECT_EQ(bytes.substr(0, 8), std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8)) << "a compound file";
    EXPECT_EQ(bytes.find("Secret words"), std::string::npos);
    const std::string plain = path + ".plain.docx";
    ASSERT_TRUE(CryptDecrypt(path, U8(CryptPassword), plain));
    const qeltest::ProgramResult t = qeltest::RunProgram({"unzip", "-t", plain});
    EXPECT_TRUE(t.Succeeded()) << t.Describe();
    EXPECT_EQ(CryptTextOf(plain), Text());
  }

  // The engine reads its own file back with the password it still holds.
  const std::u16string text = Text();
  Type(u" changed");
  Ed->LoadFromFile(U16(file));
  EXPECT_EQ(Text(), text);
  // And refuses it with another one.
  Ed->SetPassword(u"not-it");
  try {
    Ed->LoadFromFile(U16(file));
    ADD_FAILURE() << "no exception";
  } catch (const QELException& e) {
    EXPECT_EQ(e.Message(), u"Wrong password");
  }
  EXPECT_EQ(Text(), text);
}

using OtherFormats = qeltest::EditorEngineFixture;

// AText without white space: tabs, spaces, breaks and the marks standing
// for a line break differ between the two texts, the characters must not.
std::string OtherCollapse(const std::string& AText)
{
  std::string out;
  for (char ch : AText) {
    const bool space = ch == ' ' || ch == '\t' || ch == '\r' || ch == '\n' || ch == '\v' || ch == '\f';
    if (!space) out += ch;
  }
  return out;
}

// The paragraphs of AText that hold letters, each collapsed.
std::vector<std::string> OtherLines(const std::string& AText)
{
  std::vector<std::string> lines;
  size_t start = 0;
  while (start <= AText.size()) {
    size_t end = AText.find_first_of("\r\n\v\f", start);
    if (end == std::string::npos) end = AText.size();
    const std::string line = OtherCollapse(AText.substr(start, end - start));
    bool letters = false;
    for (char ch : line) letters = letters || (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z');
    if (letters) lines.push_back(line);
    start = end + 1;
  }
  return lines;
}

TEST_F(OtherFormats, OdtAndDocLoadToLibreOfficesText)
{
  ASSERT_TRUE(qeltest::RequireProgram("soffice", "libreoffice-writer"));
  const std::vector<std::string> files = {qeltest::DataPath("odt/mixed.odt"),
                                          qeltest::DataPath("corpus/doc/tika-testWORD_features.doc")};
  const auto txt = qeltest::LibreOfficeConvert(files, "txt:Text (encoded):UTF8");
  ASSERT_EQ(txt.size(), files.size());
  for (size_t i = 0; i < files.size(); ++i) {
    SCOPED_TRACE(files[i]);
    ASSERT_TRUE(txt[i].Ok()) << txt[i].Error;
    const std::string theirs = OtherCollapse(qeltest::ReadFile(txt[i].Output));
    Ed->LoadFromFile(U16(files[i]));
    EXPECT_EQ(Ed->GetFilename(), U16(files[i]));
    // File text: tabs and breaks included, as LibreOffice writes them.
    const std::vector<std::string> ours = OtherLines(U8(Main()->GetFileText()));
    ASSERT_FALSE(ours.empty());
    // Every paragraph with words reads as LibreOffice reads it, but for the
    // named ones LibreOffice leaves out of its text.
    const std::vector<std::string> notInTheirText = {
        OtherCollapse("This is a comment"),  // comment text, not body text
        OtherCollapse("This is another comment"),
    };
    for (const std::string& line : ours) {
      if (std::find(notInTheirText.begin(), notInTheirText.end(), line) != notInTheirText.end()) continue;
      EXPECT_NE(theirs.find(line), std::string::npos) << line << "\nin:\n" << theirs;
    }
  }
}

TEST_F(OtherFormats, ABrokenOdtOrDocChangesNothing)
{
  Type(u"keep me");
  struct Case {
    const char* Name;
    bool MustFail;  // else a reader may make sense of the damage and load it
  };
  for (const Case& c : {Case{"corpus/malformed/tika-testODTnotaZipFile.odt", true},
                        Case{"corpus/malformed/poi-clusterfuzz-POIHWPFFuzzer-5074346559012864.doc", false}}) {
    SCOPED_TRACE(c.Name);
    const std::u16string before = Ed->GetFilename();
    bool failed = false;
    try {
      Ed->LoadFromFile(qeltest::DataPath16(c.Name));
    } catch (const QELException&) {
      failed = true;
    }
    if (c.MustFail) {
      EXPECT_TRUE(failed);
    }
    if (!failed) continue;
    EXPECT_EQ(Text(), u"keep me");
    EXPECT_EQ(Ed->GetFilename(), before);
  }
}

}  // namespace
