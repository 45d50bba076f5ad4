// Both document components, TVerso and the macOS component TVersoFmx, take
// one load decision and keep one save rule: the same table of files runs
// through each, as a host program uses them (real files in a scratch
// folder, and streams). What a load says it found: a ZIP archive of no
// document is refused on the file and the stream path alike, UTF-16 without
// a byte-order mark is read as UTF-16, a DOCX whose main part is no
// WordprocessingML is refused, a stream emptied or cut short while it is
// read is judged by the bytes read; a failed load never lets a save reach
// the file before.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "OracleSupport.h"
#include "Platform/Files.h"
#include "Platform/QELException.h"
#include "Platform/StringList.h"
#include "Platform/Streams.h"
#include "Platform/Strings.h"
#include "QEL/component/QELVerso.h"
#include "QEL/document/QELLogDocEditor.h"
#include "QEL/document/QELLogParas.h"
#include "QEL/foundation/QELErrors.h"
#include "QEL/macos/VersoFmx.h"
#include "TestSupport.h"

namespace {

// The files of the table, made once by Python's zipfile from the letter
// fixture: a ZIP of no document, and two packages whose main part is no
// WordprocessingML (XML of no Office kind; the theme part).
const std::string& BothFixtures()
{
  static const std::string dir = [] {
    const std::string d = qeltest::TempDir();
    const std::string script =
        "import sys, zipfile\n"
        "src, out = sys.argv[1], sys.argv[2]\n"
        "with zipfile.ZipFile(out + '/nodoc.zip.docx', 'w') as z:\n"
        "    z.writestr('hello.txt', 'Hello, no document here')\n"
        "def variant(name, change):\n"
        "    with zipfile.ZipFile(src) as a, zipfile.ZipFile(out + '/' + name, 'w', zipfile.ZIP_DEFLATED) as b:\n"
        "        for i in a.infolist():\n"
        "            b.writestr(i, change(i.filename, a.read(i.filename)))\n"
        "variant('foreign.docx', lambda n, d: b'<foo><bar>Some text in no known part</bar></foo>'\n"
        "        if n == 'word/document.xml' else d)\n"
        "variant('theme.docx', lambda n, d: d.replace(b'Target=\"word/document.xml\"',\n"
        "        b'Target=\"word/theme/theme1.xml\"') if n == '_rels/.rels' else d)\n";
    const qeltest::ProgramResult r = qeltest::RunProgram(
        {qeltest::DebianPython(), "-c", script, qeltest::DataPath("component/loaderrors/letter.docx"), d});
    EXPECT_TRUE(r.Succeeded()) << r.Describe();
    return d;
  }();
  return dir;
}

std::string Utf16(const std::u16string& AText, bool ABigEndian)
{
  std::string out;
  for (const char16_t c : AText) {
    const char lo = char(c & 0xFF), hi = char(c >> 8);
    out += ABigEndian ? std::string{hi, lo} : std::string{lo, hi};
  }
  return out;
}

// A stream that gives its bytes to the first read only: a file emptied (or
// cut short, when AFirst is smaller than the bytes) by another program just
// after a load began to read it. Its size still says the whole.
class TVanishingStream : public TStream {
 public:
  TVanishingStream(std::string ABytes, size_t AFirst) : FBytes(std::move(ABytes)), FFirst(AFirst) {}
  int64_t Read(void* ABuffer, int64_t ACount) override
  {
    if (FReads++ > 0 || FPos >= FFirst) return 0;
    const int64_t n = std::min<int64_t>(ACount, int64_t(FFirst - FPos));
    std::memcpy(ABuffer, FBytes.data() + FPos, size_t(n));
    FPos += size_t(n);
    return n;
  }
  int64_t Write(const void*, int64_t) override { return 0; }
  int64_t Seek(int64_t AOffset, TSeekOrigin AOrigin) override
  {
    const int64_t base = AOrigin == soBeginning ? 0 : AOrigin == soCurrent ? int64_t(FPos) : int64_t(FBytes.size());
    FPos = size_t(std::max<int64_t>(0, base + AOffset));
    return int64_t(FPos);
  }

 private:
  std::string FBytes;
  size_t FFirst;
  size_t FPos = 0;
  int FReads = 0;
};

// The two components behind one face.
template <typename TComponentType>
class BothComponents : public ::testing::Test {
 protected:
  TComponentType Verso{nullptr};
  std::u16string Text() { return Verso.Editor()->GetLogParas()->GetPlainText(); }
  int32_t Warnings(int32_t ANumber)
  {
    TStringList texts;
    Verso.Editor()->GetErrors()->GetTexts(texts, ANumber, ANumber);
    return texts.Count();
  }
};
using TBothTypes = ::testing::Types<TVerso, TVersoFmx>;
TYPED_TEST_SUITE(BothComponents, TBothTypes);

struct TBothLoadCase {
  const char* What;
  std::string Name;   // the file's name in the scratch folder
  std::string Bytes;  // "" when the fixture folder holds it
  TQELFileType StreamType;
  std::optional<std::u16string> Text;  // what the document holds, or nothing: refused
  const char* Error;                   // part of the refusal's text
};

std::vector<TBothLoadCase> BothLoadCases()
{
  const std::u16string ascii = u"Hello world\r\nsecond line\r\n";
  const std::u16string cyrillic = u"\u041F\u0440\u0438\u0432\u0435\u0442 \u043C\u0438\u0440\r\n"
                                  u"\u0432\u0442\u043E\u0440\u0430\u044F \u0441\u0442\u0440\u043E\u043A\u0430\r\n";
  const std::string word = qeltest::ReadFile(qeltest::DataPath("doc/latin.doc"));
  return {
      {"a ZIP of no document named .docx", "nodoc.zip.docx", "", aftDOCX, std::nullopt,
       "a ZIP archive that holds no document"},
      {"a main part of no Office kind", "foreign.docx", "", aftDOCX, std::nullopt,
       "holds no WordprocessingML document"},
      {"the office-document relationship pointing at the theme", "theme.docx", "", aftDOCX, std::nullopt,
       "holds no WordprocessingML document"},
      {"UTF-16 LE without a mark, ASCII", "le.txt", Utf16(ascii, false), aftTXT, u"Hello world\r\nsecond line", ""},
      {"UTF-16 BE without a mark, ASCII", "be.txt", Utf16(ascii, true), aftTXT, u"Hello world\r\nsecond line", ""},
      {"UTF-16 LE without a mark, Cyrillic", "ru.txt", Utf16(cyrillic, false), aftTXT,
       cyrillic.substr(0, cyrillic.size() - 2), ""},
      {"a Word binary saved as a template", "t.dot", word, aftUnknown, std::u16string(), ""},
      {"a Word binary saved as a backup", "t.wbk", word, aftUnknown, std::u16string(), ""},
  };
}

// Each case through the file and the stream path of each component.
TYPED_TEST(BothComponents, WhatALoadSaysItFound)
{
  const std::string dir = BothFixtures();
  TVerso reference(nullptr);
  reference.LoadFromFile(qeltest::DataPath16("doc/latin.doc"));
  const std::u16string wordText = reference.Editor()->GetLogParas()->GetPlainText();
  for (const TBothLoadCase& c : BothLoadCases()) {
    SCOPED_TRACE(c.What);
    const std::string path = dir + "/" + c.Name;
    if (!c.Bytes.empty()) qeltest::WriteFile(path, c.Bytes);
    const std::u16string expected = c.Text && c.Text->empty() ? wordText : c.Text.value_or(u"");
    for (const bool stream : {false, true}) {
      SCOPED_TRACE(stream ? "stream" : "file");
      try {
        if (stream) {
          TFileStream in(U16(path), fmOpenRead);
          this->Verso.LoadFromStream(in, c.StreamType);
        } else {
          this->Verso.LoadFromFile(U16(path));
        }
        if (!c.Text) ADD_FAILURE() << "loaded: " << U8(this->Text());
        else EXPECT_EQ(this->Text(), expected);
      } catch (const QELException& e) {
        if (c.Text) ADD_FAILURE() << "refused: " << e.what();
        else {
          EXPECT_NE(std::string(e.what()).find(c.Error), std::string::npos) << e.what();
          if (c.Name == "nodoc.zip.docx") EXPECT_TRUE(dynamic_cast<const EVersoFileError*>(&e)) << e.what();
        }
      }
    }
  }
}

// UTF-16 without a byte-order mark in any script: Chinese and Japanese,
// whose characters hold few NUL bytes and many control bytes (U+3001,
// U+3002, U+4E00, U+4E0A, U+4E0B, U+4E0D), are read as UTF-16 as Korean
// and Cyrillic are, in either byte order, under .txt and named .rtf (a
// text, with its warning), and through a stream; 8-bit text with a few
// stray control bytes stays 8-bit text.
TYPED_TEST(BothComponents, Utf16WithoutAMarkInAnyScriptIsText)
{
  struct TCase {
    const char* What;
    std::string Bytes;
    std::u16string Text;  // the document's text; empty: refused as binary data
  };
  const std::u16string japanese = u"\u65E5\u672C\u8A9E\u306E\u30C6\u30AD\u30B9\u30C8\u3067\u3059\u3002\r\n"
                                  u"\u4E0A\u4E0B\u306E\u884C\u3001\u4E00\u3064\u76EE\u3002\r\n";
  const std::u16string chinese = u"\u4E2D\u6587\u6587\u672C\uFF0C\u7B2C\u4E00\u884C\u3002\r\n"
                                 u"\u4E0D\u662F\u4E8C\u8FDB\u5236\u6570\u636E\u3002\r\n";
  const std::u16string oneLine = u"\u4E0D\u662F\u4E8C\u8FDB\u5236\u6570\u636E\u3002\u4E0A\u4E0B\u3001\u4E2D\u6587";
  const std::u16string korean = u"\uD55C\uAD6D\uC5B4 \uBB38\uC11C\uC785\uB2C8\uB2E4.\r\n\uB458\uC9F8 \uC904\r\n";
  const std::u16string greek = u"\u0395\u03BB\u03BB\u03B7\u03BD\u03B9\u03BA\u03AC \u03BA\u03B5\u03AF\u03BC\u03B5\u03BD\u03BF\r\n";
  auto shown = [](const std::u16string& AText) { return AText.substr(0, AText.size() - 2); };
  const std::vector<TCase> cases = {
      {"Japanese, UTF-16 LE", Utf16(japanese, false), shown(japanese)},
      {"Japanese, UTF-16 BE", Utf16(japanese, true), shown(japanese)},
      {"Chinese, UTF-16 LE", Utf16(chinese, false), shown(chinese)},
      {"Chinese, UTF-16 BE", Utf16(chinese, true), shown(chinese)},
      {"Chinese, one line without a line end", Utf16(oneLine, false), oneLine},
      {"Korean, UTF-16 LE", Utf16(korean, false), shown(korean)},
      {"Greek, UTF-16 BE", Utf16(greek, true), shown(greek)},
      {"8-bit text with two stray control bytes",
       "The first line of a plain text file\x01 in English.\nThe second line\x02 of it, a little longer.\n",
       u"The first line of a plain text file in English.\r\nThe second line of it, a little longer."},
      {"binary data", std::string("\x7F\x45\x4C\x46\x02\x01\x01\x00\x00\x00\x00\x00\x03\x00\x3E\x00", 16), u""},
  };
  const std::string dir = qeltest::TempDir();
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    for (const char* name : {"/cjk.txt", "/cjk.rtf", "stream"}) {
      SCOPED_TRACE(name);
      const bool stream = std::string(name) == "stream";
      const std::string path = dir + (stream ? "/cjk-stream.txt" : name);
      qeltest::WriteFile(path, c.Bytes);
      try {
        if (stream) {
          TFileStream in(U16(path), fmOpenRead);
          this->Verso.LoadFromStream(in, aftTXT);
        } else {
          this->Verso.LoadFromFile(U16(path));
        }
        EXPECT_EQ(U8(this->Text()), U8(c.Text));
        EXPECT_FALSE(c.Text.empty()) << "binary data read as text";
      } catch (const EVersoFileError& e) {
        EXPECT_TRUE(c.Text.empty()) << "refused: " << e.what();
        EXPECT_NE(std::string(e.what()).find("binary data"), std::string::npos) << e.what();
      }
    }
  }
}

// Names are bytes on this platform: a file whose name is no UTF-8 (Latin-1
// from an older disk) loads and saves under the very bytes given, in every
// format, and an error names it so; no other name appears.
TYPED_TEST(BothComponents, NamesAreTheBytesTheSystemGives)
{
  const std::string dir = qeltest::TempDir() + "/names";
  std::filesystem::create_directory(dir);
  qeltest::WriteFile(dir + "/caf\xE9.docx", qeltest::ReadFile(qeltest::DataPath("component/loaderrors/letter.docx")));
  const std::u16string name = FileNameFromNative(dir + "/caf\xE9.docx");
  this->Verso.LoadFromFile(name);
  EXPECT_NE(this->Text().find(u"Hello world"), std::u16string::npos) << U8(this->Text());
  EXPECT_EQ(this->Verso.Filename(), name);
  for (const char* ext : {".docx", ".rtf", ".html", ".txt"}) {
    SCOPED_TRACE(ext);
    const std::string saved = dir + "/r\xE9sum\xE9" + ext;
    this->Verso.SaveToFile(FileNameFromNative(saved));
    EXPECT_TRUE(std::filesystem::is_regular_file(saved));
    TypeParam back(nullptr);
    back.LoadFromFile(FileNameFromNative(saved));
    EXPECT_NE(back.Editor()->GetLogParas()->GetPlainText().find(u"Hello world"), std::u16string::npos);
  }
  for (const auto& e : std::filesystem::directory_iterator(dir))
    EXPECT_EQ(e.path().filename().string().find("\xEF\xBF\xBD"), std::string::npos) << e.path();
  try {
    this->Verso.LoadFromFile(FileNameFromNative(dir + "/caf\xE9-missing.docx"));
    ADD_FAILURE() << "a missing file loaded";
  } catch (const EFOpenError& e) {
    EXPECT_NE(FileNameBytes(e.Message()).find(dir + "/caf\xE9-missing.docx"), std::string::npos) << e.what();
  }
}

// A stream emptied or cut short once the load began: judged by the bytes
// read (an empty text says so with warning 3640; a cut DOCX is damaged).
TYPED_TEST(BothComponents, AStreamEmptiedWhileReadIsJudgedByTheBytesRead)
{
  const std::string letter = "Dear reader,\nthe meeting is at ten.\n";
  {
    TVanishingStream in(letter, letter.size());
    this->Verso.LoadFromStream(in, aftTXT);
    EXPECT_EQ(this->Text(), u"Dear reader,\r\nthe meeting is at ten.");
  }
  {
    TVanishingStream in(letter, 0);
    this->Verso.LoadFromStream(in, aftTXT);
    EXPECT_EQ(this->Text(), u"");
    EXPECT_EQ(this->Warnings(QELVersoWarnEmptyFile), 1);
  }
  {
    const std::string docx = qeltest::ReadFile(qeltest::DataPath("component/loaderrors/letter.docx"));
    TVanishingStream in(docx, 30);
    EXPECT_THROW(this->Verso.LoadFromStream(in, aftDOCX), QELException);
  }
}

// mine.txt, then a damaged DOCX (raises): a save to Filename() can no
// longer reach mine.txt. The same with bytes refused before reading: the
// name and document stay, and the save writes what mine.txt held.
TYPED_TEST(BothComponents, AFailedLoadNeverLetsASaveReachTheFileBefore)
{
  const std::string dir = qeltest::TempDir();
  const std::string mine = dir + "/mine.txt";
  qeltest::WriteFile(mine, "\xEF\xBB\xBFMy own words\r\n");
  const std::string docx = qeltest::ReadFile(qeltest::DataPath("component/loaderrors/letter.docx"));
  qeltest::WriteFile(dir + "/bad.docx", docx.substr(0, docx.size() / 2));
  qeltest::WriteFile(dir + "/bad.pdf", "%PDF-1.4\n");
  this->Verso.LoadFromFile(U16(mine));
  EXPECT_THROW(this->Verso.LoadFromFile(U16(dir + "/bad.docx")), QELException);
  EXPECT_EQ(this->Verso.Filename(), u"");
  EXPECT_THROW(this->Verso.SaveToFile(this->Verso.Filename()), QELException);
  EXPECT_EQ(qeltest::ReadFile(mine), "\xEF\xBB\xBFMy own words\r\n");

  this->Verso.LoadFromFile(U16(mine));
  EXPECT_THROW(this->Verso.LoadFromFile(U16(dir + "/bad.pdf")), EVersoFileError);
  EXPECT_EQ(this->Verso.Filename(), U16(mine));
  this->Verso.SaveToFile(this->Verso.Filename());
  EXPECT_EQ(qeltest::ReadFile(mine), "\xEF\xBB\xBFMy own words\r\n");
}

// The save rule: a link is written through, another hard link keeps the
// old bytes, a character device (as root) is written into and stays one.
TYPED_TEST(BothComponents, ASaveReplacesOnlyTheFileItNames)
{
  const std::string dir = qeltest::TempDir();
  this->Verso.LoadFromFile(qeltest::DataPath16("doc/latin.doc"));
  qeltest::WriteFile(dir + "/real.txt", "old");
  ASSERT_EQ(::symlink("real.txt", (dir + "/link.txt").c_str()), 0);
  ASSERT_EQ(::link((dir + "/real.txt").c_str(), (dir + "/other.txt").c_str()), 0);
  this->Verso.SaveToFile(U16(dir + "/link.txt"));
  struct stat st {};
  ASSERT_EQ(::lstat((dir + "/link.txt").c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  EXPECT_NE(qeltest::ReadFile(dir + "/real.txt"), "old");
  EXPECT_EQ(qeltest::ReadFile(dir + "/other.txt"), "old");
  if (::geteuid() != 0) GTEST_SKIP() << "left out (needs root): a save into a character device";
  ASSERT_EQ(::mknod((dir + "/null").c_str(), S_IFCHR | 0666, makedev(1, 3)), 0);
  ASSERT_EQ(::symlink("null", (dir + "/out.docx").c_str()), 0);
  this->Verso.SaveToFile(U16(dir + "/out.docx"));
  ASSERT_EQ(::lstat((dir + "/null").c_str(), &st), 0);
  EXPECT_TRUE(S_ISCHR(st.st_mode)) << "the device was replaced";
}

}  // namespace
