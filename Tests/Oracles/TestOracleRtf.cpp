// RTF judged by other programs: the text the reader takes from RTF that
// LibreOffice and pandoc wrote (and from corpus files) is LibreOffice's
// text of the same file.
#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "OracleSupport.h"
#include "Platform/Strings.h"
#include "QEL/document/QELLogDocEditor.h"
#include "QEL/foundation/QELErrors.h"
#include "QEL/formats/QELReadRTF.h"
#include "TestSupport.h"

namespace {

// Our text of an RTF file, as UTF-8 lines.
std::string OrtfReadText(const std::string& APath)
{
  TQELErrorManager errors;
  TQELLogDocEditor doc(aldtMain, &errors, nullptr);
  TQELReadRTF(&doc).LoadFromFile(U16(APath));
  return U8(doc.GetFileText());
}

// LibreOffice's plain text of each file (one LibreOffice start); an empty
// entry when the conversion failed (the test reports it).
std::vector<qeltest::ConvertedFile> OrtfLibreOfficeText(const std::vector<std::string>& AFiles)
{
  return qeltest::LibreOfficeConvert(AFiles, "txt:Text (encoded):UTF8");
}

// List labels aside: LibreOffice's text export writes a list paragraph's
// number or bullet before its text, the document model keeps it apart.
std::string OrtfDropListLabels(const std::string& AText)
{
  std::string out;
  size_t pos = 0;
  while (pos <= AText.size()) {
    size_t end = AText.find('\n', pos);
    if (end == std::string::npos) end = AText.size();
    std::string line = AText.substr(pos, end - pos);
    size_t i = 0;
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    size_t j = i;
    // "1." "a)" "iv." "•" "◦" "▪" "-" followed by a tab or blank.
    while (j < line.size() && (std::isalnum(static_cast<unsigned char>(line[j])) != 0)) ++j;
    if (j > i && j - i <= 4 && j < line.size() && (line[j] == '.' || line[j] == ')')) {
      ++j;
    } else {
      j = i;
      for (const char* bullet : {"\u2022", "\u25e6", "\u25aa", "\u2013", "-", "\u25cf", "\u25a0", "\u2713"}) {
        const std::string b = bullet;
        if (line.compare(i, b.size(), b) == 0) {
          j = i + b.size();
          break;
        }
      }
    }
    if (j > i && j < line.size() && (line[j] == '\t' || line[j] == ' ')) line = line.substr(j + 1);
    out += line;
    out += '\n';
    if (end == AText.size()) break;
    pos = end + 1;
  }
  return out;
}

}  // namespace

// Corpus files whose text depends on code pages, \uc and double-byte
// characters: the reader keeps what LibreOffice reads.
TEST(OracleRtf, NamedCorpusFilesKeepLibreOfficesText)
{
  ASSERT_TRUE(qeltest::RequireProgram("soffice", "libreoffice-writer-nogui"));
  const std::vector<std::string> files = {
      qeltest::DataPath("corpus/rtf/tika-testRTFWord2010CzechCharacters.rtf"),
      qeltest::DataPath("corpus/rtf/tika-testRTF-ms932.rtf"),
      qeltest::DataPath("corpus/rtf/tika-testRTFUnicodeUCNControlWordCharacterDoubling.rtf"),
  };
  const auto lo = OrtfLibreOfficeText(files);
  ASSERT_EQ(lo.size(), files.size());
  for (size_t i = 0; i < files.size(); ++i) {
    SCOPED_TRACE(files[i]);
    ASSERT_TRUE(lo[i].Ok()) << lo[i].Error;
    EXPECT_TRUE(qeltest::TextsMatch(qeltest::ReadFile(lo[i].Output), OrtfReadText(files[i])));
  }
}

// RTF written by pandoc (Greek, CJK, escapes): our text is LibreOffice's
// text of the same RTF.
TEST(OracleRtf, PandocRtfKeepsLibreOfficesText)
{
  ASSERT_TRUE(qeltest::RequireProgram("soffice", "libreoffice-writer-nogui"));
  ASSERT_TRUE(qeltest::RequireProgram("pandoc", "pandoc"));
  const std::string md = qeltest::TempDir() + "/ortf-pandoc.md";
  qeltest::WriteFile(md,
                     "# \u0395\u03bb\u03bb\u03b7\u03bd\u03b9\u03ba\u03ac\n\n"
                     "\u039a\u03b1\u03bb\u03b7\u03bc\u03ad\u03c1\u03b1 \u03ba\u03cc\u03c3\u03bc\u03b5, *\u03b1\u03b2\u03b3*.\n\n"
                     "\u4e2d\u6587\u6587\u672c\u548c**\u65e5\u672c\u8a9e\u306e\u30c6\u30ad\u30b9\u30c8**\u3002\n\n"
                     "Plain ASCII with \\{braces\\} and a backslash \\\\.\n\n"
                     "- one\n- two\n");
  const std::string rtf = qeltest::TempDir() + "/ortf-pandoc.rtf";
  const auto r = qeltest::RunProgram({"pandoc", "-s", "-t", "rtf", "-o", rtf, md});
  ASSERT_TRUE(r.Succeeded()) << r.Describe();
  const auto lo = OrtfLibreOfficeText({rtf});
  ASSERT_EQ(lo.size(), 1u);
  ASSERT_TRUE(lo[0].Ok()) << lo[0].Error;
  const std::string ours = OrtfReadText(rtf);
  EXPECT_NE(ours.find("\u4e2d\u6587"), std::string::npos) << ours;
  EXPECT_TRUE(qeltest::TextsMatch(OrtfDropListLabels(qeltest::ReadFile(lo[0].Output)), OrtfDropListLabels(ours)));
}
