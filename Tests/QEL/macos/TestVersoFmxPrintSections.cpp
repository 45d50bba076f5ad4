// A document of two sections printed by the macOS package: the toolkit
// printer is set to the paper of the section the document begins in (as
// the application does before printing), and every further page comes out
// on its own section's paper, with that section's text. pdfinfo and
// pdftotext judge; LibreOffice's PDF of the same file gives the papers.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "OracleSupport.h"
#include "QEL/document/QELLogDocEditor.h"
#include "QEL/foundation/QELSEP.h"
#include "QEL/layout/QELPaginateDoc.h"
#include "QEL/macos/QELPreviewFmx.h"
#include "QEL/macos/VersoFmx.h"
#include "TestQELFMXSupport.h"
#include "TestSupport.h"

namespace {

// "W x H" of every page of APdf in whole points, one page a line.
std::string Mac3bFmxSizes(const std::string& APdf)
{
  const qeltest::ProgramResult info = qeltest::RunProgram({"pdfinfo", "-f", "1", "-l", "99", APdf});
  std::istringstream in(info.Out);
  std::string line, sizes;
  while (std::getline(in, line)) {
    std::istringstream words(line);
    std::string page, size, x;
    int number = 0;
    double w = 0, h = 0;
    if (words >> page >> number >> size >> w >> x >> h && page == "Page" && size == "size:" && x == "x")
      sizes += std::to_string(std::lround(w)) + " x " + std::to_string(std::lround(h)) + "\n";
  }
  return sizes;
}

TEST(VersoFmxPrintSections, EveryPageIsOnItsSectionsPaper)
{
  ASSERT_TRUE(qeltest::RequireProgram("pdfinfo", "poppler-utils"));
  ASSERT_TRUE(qeltest::RequireProgram("pdftotext", "poppler-utils"));
  ASSERT_TRUE(qeltest::RequireProgram("soffice", "libreoffice-writer"));
  const struct {
    const char* File;
    const char* First;  // text of page 1
    const char* Second; // text of page 2
  } cases[] = {
      {"sections/two-sections.docx", "First section", "Second section"},
      {"sections/two-sections.rtf", "First section", "Second section"},
  };
  std::vector<std::string> files;
  for (const auto& c : cases) files.push_back(qeltest::DataPath(c.File));
  const std::vector<qeltest::ConvertedFile> theirs = qeltest::LibreOfficeConvert(files, "pdf");
  ASSERT_EQ(theirs.size(), files.size());
  const std::string dir = qeltest::TempDir();
  for (size_t i = 0; i < files.size(); ++i) {
    SCOPED_TRACE(cases[i].File);
    ASSERT_TRUE(theirs[i].Ok()) << theirs[i].Error;
    const std::string expected = Mac3bFmxSizes(theirs[i].Output);
    EXPECT_EQ(expected, "595 x 842\n792 x 612\n");
    const std::string pdf = dir + "/fmx-sections-" + std::to_string(i) + ".pdf";
    {
      qelfmxtest::TFmxPackageScope scope;
      TVersoFmx verso(nullptr);
      verso.LoadFromFile(qeltest::DataPath16(cases[i].File));
      const TQELSEP* first = QELFirstSection(verso.Editor());
      ASSERT_NE(first, nullptr);
      qelfmxtest::TFmxPrinterScope printer(pdf, first->GetPageWidth(), first->GetPageHeight());
      TQELPrintFmx print(nullptr);
      print.SetDocument(verso.Editor());
      print.Print();
    }
    EXPECT_EQ(Mac3bFmxSizes(pdf), expected);
    const std::string one = qeltest::RunProgram({"pdftotext", "-f", "1", "-l", "1", pdf, "-"}).Out;
    const std::string two = qeltest::RunProgram({"pdftotext", "-f", "2", "-l", "2", pdf, "-"}).Out;
    EXPECT_NE(one.find(cases[i].First), std::string::npos) << one;
    EXPECT_NE(two.find(cases[i].Second), std::string::npos) << two;
  }
}

}  // namespace
