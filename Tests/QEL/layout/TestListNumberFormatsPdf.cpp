// Lists numbered in the East Asian formats of WordprocessingML, printed to
// PDF: a chineseCounting list "一、二、三、", its second level "%1.%2"
// showing the first level's number in its own format ("三.1"), a
// chineseCounting chapter list from 19 ("第十九章"), heavenly stems with a
// Chinese legal second level ("甲(壹)"). pdftotext reads our PDF and
// LibreOffice's of the same fixture (Tests/data/numbering/make_fixtures.py);
// the labels must agree.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <memory>
#include <string>
#include <vector>

#include "OracleSupport.h"
#include "PDF/QELWritePDF.h"
#include "Platform/Strings.h"
#include "QEL/docx/QELReadDOCX.h"
#include "QEL/document/QELLogDocEditor.h"
#include "QEL/foundation/QELErrors.h"
#include "TestSupport.h"

namespace {

// The lines of APdf's text that end in an item word (ASCII letters after
// the label), blanks left out: "一、Alpha".
std::vector<std::string> NfItemLines(const std::string& APdf)
{
  const qeltest::ProgramResult r = qeltest::RunProgram({"pdftotext", "-layout", "-enc", "UTF-8", APdf, "-"});
  EXPECT_TRUE(r.Succeeded()) << r.Describe();
  std::vector<std::string> lines;
  std::string line;
  for (const char c : r.Out + "\n") {
    if (c != '\n') {
      if (c != ' ' && c != '\f') line += c;
      continue;
    }
    if (!line.empty() && std::isalpha(static_cast<unsigned char>(line.back()))) lines.push_back(line);
    line.clear();
  }
  return lines;
}

TEST(ListNumberFormatsPdf, ChineseCountingLabelsAreLibreOffices)
{
  ASSERT_TRUE(qeltest::RequireProgram("soffice", "libreoffice-writer"));
  ASSERT_TRUE(qeltest::RequireProgram("pdftotext", "poppler-utils"));
  const std::string fixture = qeltest::DataPath("numbering/chinese-counting.docx");
  const std::vector<qeltest::ConvertedFile> lo = qeltest::LibreOfficeConvert({fixture}, "pdf");
  ASSERT_EQ(lo.size(), 1u);
  ASSERT_TRUE(lo[0].Ok()) << lo[0].Error;
  const std::vector<std::string> expected = NfItemLines(lo[0].Output);
  // What LibreOffice prints, to be sure of the fixture.
  for (const char* line : {"一、Alpha", "二、Beta", "三、Gamma", "三.1Gammasubone", "四、Delta", "第十九章Chapnineteen",
                           "第二十一章Chaptwentyone", "甲)Stemone", "甲(贰)Legaltwo", "乙)Stemtwo"})
    EXPECT_NE(std::find(expected.begin(), expected.end(), line), expected.end()) << line;

  TQELErrorManager errors;
  auto doc = std::make_unique<TQELLogDocEditor>(aldtMain, &errors, nullptr);
  TQELReadDOCX(doc.get()).LoadFromFile(U16(fixture));
  const std::string ours = qeltest::TempDir() + "/chinese-counting-ours.pdf";
  TQELWritePDF writer;
  writer.SetDocument(doc.get());
  writer.SaveToFile(U16(ours));
  EXPECT_EQ(NfItemLines(ours), expected);
}

}  // namespace
