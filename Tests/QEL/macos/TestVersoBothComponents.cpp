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
