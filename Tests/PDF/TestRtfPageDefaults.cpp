// The page an RTF document is laid out on, judged by pdfinfo and
// pdftotext on our PDF: a file that gives no page size or margins is on
// RTF's own page, Letter with margins of an inch, as LibreOffice lays it
// out; one that gives them keeps them, and so does a document of any page
// through our RTF save and back.
#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>

#include "OracleSupport.h"
#include "PagesTestSupport.h"
#include "Platform/Streams.h"
#include "QEL/formats/QELReadRTF.h"
#include "QEL/formats/QELWriteRTF.h"
#include "QEL/foundation/QELSEP.h"
#include "TestSupport.h"

namespace {

// "612 x 792" as pdfinfo gives the first page's size.
std::string RtfPdfPageSize(const std::string& APdf)
{
  const qeltest::ProgramResult r = qeltest::RunProgram({"pdfinfo", APdf});
  EXPECT_TRUE(r.Succeeded()) << r.Describe();
  std::istringstream lines(r.Out);
  for (std::string line; std::getline(lines, line);) {
    double w = 0, h = 0;
    if (std::sscanf(line.c_str(), "Page size: %lf x %lf", &w, &h) == 2) {
      char size[64];
      std::snprintf(size, sizeof size, "%.0f x %.0f", w, h);
      return size;
    }
  }
  return std::string();
}

TEST(RtfPageDefaults, WithoutAPageSizeTheFileIsOnLetter)
{
  ASSERT_TRUE(qeltest::RequireProgram("pdfinfo", "poppler-utils"));
  struct TCase {
    const char* Name;
    const char* Words;  // after {\rtf1
    const char* Page;   // pdfinfo's page size, direct and through our RTF save
    double Left;        // where the text begins, in points
  } cases[] = {
      {"no page size", "\\ansi", "612 x 792", 72},
      {"no page size, turned", "\\ansi\\landscape", "792 x 612", 72},
      {"A4", "\\ansi\\paperw11906\\paperh16838\\margl1800", "595 x 842", 90},
      {"a section's size", "\\ansi\\pgwsxn10080\\pghsxn14400", "504 x 720", 72},
  };
  const std::string pdf = qeltest::TempDir() + "/rtf-page.pdf";
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::string rtf = std::string("{\\rtf1") + c.Words + "{\\fonttbl{\\f0 Liberation Serif;}}\\f0 Text\\par}";
    TQELErrorManager errors;
    TQELLogDocEditor doc(aldtMain, &errors, nullptr);
    TReadOnlyMemoryStream in(rtf.data(), int64_t(rtf.size()));
    TQELReadRTF(&doc).LoadFromStream(in, false);
    EXPECT_EQ(RtfPdfPageSize(qelpages::ExportPdf(doc, pdf)), c.Page);
    EXPECT_NEAR(qelpages::WordBoxes(pdf, 1)["Text"].X1, c.Left, 1);
    TMemoryStream saved;
    TQELWriteRTF(&doc).SaveToStream(saved, nullptr);
    TQELLogDocEditor back(aldtMain, &errors, nullptr);
    saved.SetPosition(0);
    TQELReadRTF(&back).LoadFromStream(saved, false);
    EXPECT_EQ(RtfPdfPageSize(qelpages::ExportPdf(back, pdf)), c.Page) << "through our RTF save";
  }
}

}  // namespace
