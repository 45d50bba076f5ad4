// Text in every format, judged by LibreOffice: documents written by other
// programs (python-docx, Apache POI's list sample) go through our DOCX
// reader into the RTF, HTML and plain-text writers, and LibreOffice's text
// of what we wrote must be its text of the original: right-to-left
// paragraphs in their logical order, line breaks as line ends, list
// numbers with their start values and their continuation after other
// paragraphs. And RTF that LibreOffice wrote, cut short, reads as the
// whole file does.
#include <gtest/gtest.h>

#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "OracleSupport.h"
#include "Platform/Files.h"
#include "Platform/Streams.h"
#include "Platform/Strings.h"
#include "QEL/docx/QELReadDOCX.h"
#include "QEL/document/QELLogDocEditor.h"
#include "QEL/foundation/QELErrors.h"
#include "QEL/formats/QELReadRTF.h"
#include "QEL/formats/QELWriteHTML.h"
#include "QEL/formats/QELWriteRTF.h"
#include "TestSupport.h"

namespace {

// The lines of LibreOffice's text export, without its byte-order mark.
std::vector<std::string> TfoLines(const std::string& AText)
{
  std::vector<std::string> lines;
  std::istringstream in(qeltest::NormalizeText(AText, {.DropBom = true}));
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Our three outputs of one document, beside each other in ADir.
struct TfoOutputs {
  std::string Rtf, Html, Txt;
};

TfoOutputs TfoWrite(const std::string& ADocx, const std::string& ADir, const std::string& ABase)
{
  TQELErrorManager errors;
  TQELLogDocEditor doc(aldtMain, &errors, nullptr);
  TQELReadDOCX(&doc).LoadFromFile(qeltest::DataPath16(ADocx));
  TfoOutputs out{ADir + "/" + ABase + ".rtf", ADir + "/" + ABase + ".html", ADir + "/" + ABase + ".txt"};
  TQELWriteRTF(&doc).SaveToFile(U16(out.Rtf), nullptr);
  TQELWriteHTML html(&doc);
  html.SetTempPath(U16(ADir + "/" + ABase + "_files/"));
  html.SaveToFile(U16(out.Html));
  qeltest::WriteFile(out.Txt, U8(doc.GetFileText()));
  return out;
}

TEST(TextFormatsOracle, WritersKeepOrderBreaksAndListNumbers)
{
  ASSERT_TRUE(qeltest::RequireProgram("soffice", "libreoffice-writer"));
  const std::string dir = qeltest::TempDir();
  const char* const docs[] = {
      "textfmt/rtl-hebrew.docx",                         // a right-to-left section, runs of several formats
      "textfmt/breaks.docx",                             // line and page breaks inside paragraphs
      "corpus-extra/docx/poi-ComplexNumberedLists.docx"  // a list starting at 10, continued after a paragraph
  };
  std::vector<std::string> inputs;
  std::vector<TfoOutputs> ours;
  for (const char* rel : docs) {
    inputs.push_back(qeltest::DataPath(rel));
    const std::string base = U8(ChangeFileExt(ExtractFileName(U16(rel)), u""));
    ours.push_back(TfoWrite(rel, dir, "tfo-" + base));
  }
  for (const TfoOutputs& o : ours) {
    inputs.push_back(o.Rtf);
    inputs.push_back(o.Html);
  }
  const auto texts = qeltest::LibreOfficeConvert(inputs, "txt:Text (encoded):UTF8");
  ASSERT_EQ(texts.size(), inputs.size());
  for (const auto& t : texts) ASSERT_TRUE(t.Ok()) << t.Input << ": " << t.Error;
  const size_t n = std::size(docs);
  auto original = [&](size_t AIndex) { return qeltest::ReadFile(texts[AIndex].Output); };
  auto ofRtf = [&](size_t AIndex) { return qeltest::ReadFile(texts[n + 2 * AIndex].Output); };
  auto ofHtml = [&](size_t AIndex) { return qeltest::ReadFile(texts[n + 2 * AIndex + 1].Output); };

  // Order and breaks: the whole text is LibreOffice's text of the original.
  for (size_t i = 0; i < 2; ++i) {
    SCOPED_TRACE(docs[i]);
    // LibreOffice's text export starts with a byte-order mark.
    EXPECT_TRUE(qeltest::TextsMatch(original(i), ofRtf(i), {.DropBom = true})) << "RTF";
    EXPECT_TRUE(qeltest::TextsMatch(original(i), ofHtml(i), {.DropBom = true})) << "HTML";
    EXPECT_TRUE(qeltest::TextsMatch(original(i), qeltest::ReadFile(ours[i].Txt), {.DropBom = true})) << "plain text";
  }

  // List numbers: each numbered line of the original, label included, is a
  // line of LibreOffice's text of ours.
  const std::vector<std::string> listed = TfoLines(original(2));
  for (const char* item : {"Entry #1", "2-a", "Entry #4", "Restarted to 1 from 5", "Restarted @ 3",
                           "Jump to new list at 10", "Now 11", "Carrying on @ 12", "Carrying on @ 13"}) {
    SCOPED_TRACE(item);
    std::string line;
    for (const std::string& l : listed)
      if (l.find(item) != std::string::npos) line = l;
    ASSERT_FALSE(line.empty()) << "not in LibreOffice's text of the original";
    for (const std::string& text : {ofRtf(2), ofHtml(2)}) {
      const std::vector<std::string> got = TfoLines(text);
      std::string found;
      for (const std::string& l : got)
        if (l.find(item) != std::string::npos) found = l;
      EXPECT_EQ(found, line) << text;
    }
  }
}

// LibreOffice's own RTF, cut short by its final brace or inside its last
// run, reads as LibreOffice reads the whole file.
TEST(TextFormatsOracle, RtfCutShortReadsAsTheWholeFile)
{
  ASSERT_TRUE(qeltest::RequireProgram("soffice", "libreoffice-writer"));
  const std::string path = qeltest::DataPath("textfmt/breaks-libreoffice.rtf");
  const auto texts = qeltest::LibreOfficeConvert({path}, "txt:Text (encoded):UTF8");
  ASSERT_EQ(texts.size(), 1u);
  ASSERT_TRUE(texts[0].Ok()) << texts[0].Error;
  const std::string full = qeltest::ReadFile(path);
  std::string oneShort = full.substr(0, full.rfind('}'));
  for (const std::string& rtf : {oneShort, full.substr(0, full.rfind("plain end") + 9)}) {
    TQELErrorManager errors;
    TQELLogDocEditor doc(aldtMain, &errors, nullptr);
    TReadOnlyMemoryStream in(rtf.data(), int64_t(rtf.size()));
    TQELReadRTF(&doc).LoadFromStream(in, false);
    EXPECT_TRUE(qeltest::TextsMatch(qeltest::ReadFile(texts[0].Output), U8(doc.GetFileText()), {.DropBom = true}));
    EXPECT_EQ(errors.GetWarningCount(), 1);
  }
}

// LibreOffice's RTF as other tools damage it: bytes after its last brace
// (a stray brace, text, NUL padding, groups and braces of any balance, a
// brace that closes the document early) and numbers that do not fit 32 bits,
// in the text and in a skipped group. Each reads as LibreOffice reads that
// same file, with the warnings that say what was ignored.
TEST(TextFormatsOracle, RtfDamagedAfterItsEndOrByLongNumbersReadsAsLibreOfficeReadsIt)
{
  ASSERT_TRUE(qeltest::RequireProgram("soffice", "libreoffice-writer"));
  const std::string full = qeltest::ReadFile(qeltest::DataPath("textfmt/breaks-libreoffice.rtf"));
  std::string numbers = full;
  for (const char* at : {"before the page", "plain end"}) {
    const size_t pos = numbers.find(at);
    ASSERT_NE(pos, std::string::npos) << at;
    numbers.insert(pos, "{\\*\\qelnone\\fs3000000000 hidden}\\li-3000000000\\fs4294967296 ");
  }
  struct Case {
    const char* Name;
    std::string Rtf;
    int32_t Warnings;
  } cases[] = {
      {"a stray brace and padding", full + "}\r\n" + std::string(64, '\0'), 1},
      {"text after the end", full + "-- saved by a mail gateway --\r\n", 1},
      {"numbers out of range", numbers, 1},
      {"theme and colour scheme groups, then a stray brace",
       full + "{\\*\\themedata 504b030414000600080000002100e9de0fbfff0000001c020000130000005b436f6e74656e745f}"
              "{\\*\\colorschememapping 3c3f786d6c2076657273696f6e3d22312e302220656e636f64696e673d}}",
       1},
      {"text and a brace", full + "garbage}", 1},
      {"bytes holding braces and bad escapes", full + "\x8f{}}\\'zz}{\\b bold?}}\xff{ trailing text }", 1},
      {"a brace that closes the document early", "{\\rtf1 {\\b a}} b\\par}", 1},
  };
  const std::string dir = qeltest::TempDir();
  std::vector<std::string> paths;
  for (size_t i = 0; i < std::size(cases); ++i) {
    paths.push_back(dir + "/damaged-" + std::to_string(i) + ".rtf");
    qeltest::WriteFile(paths.back(), cases[i].Rtf);
  }
  const auto texts = qeltest::LibreOfficeConvert(paths, "txt:Text (encoded):UTF8");
  ASSERT_EQ(texts.size(), paths.size());
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].Name);
    ASSERT_TRUE(texts[i].Ok()) << texts[i].Error;
    TQELErrorManager errors;
    TQELLogDocEditor doc(aldtMain, &errors, nullptr);
    TReadOnlyMemoryStream in(cases[i].Rtf.data(), int64_t(cases[i].Rtf.size()));
    TQELReadRTF(&doc).LoadFromStream(in, false);
    EXPECT_TRUE(qeltest::TextsMatch(qeltest::ReadFile(texts[i].Output), U8(doc.GetFileText()), {.DropBom = true}));
    EXPECT_EQ(errors.GetWarningCount(), cases[i].Warnings);
  }
}

}  // namespace
