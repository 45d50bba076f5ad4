// Smoke tests of the PDF judges on a PDF/A file LibreOffice made: poppler
// (pdftotext, pdfinfo, pdffonts), qpdf's structure check and PDFBox (text and PDF/A
// preflight). Each judge must also say no to a broken or non-conforming
// file, so a judge that approves everything is caught here.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "OracleSupport.h"
#include "OracleTestSupport.h"
#include "TestSupport.h"

namespace {

using qeloracle::SamplePdfFiles;
using qeloracle::SampleText;
using qeltest::RequireProgram;
using qeltest::RunProgram;
using qeltest::TextsMatch;

// The sample document as PDF/A, or a failure naming what is missing.
::testing::AssertionResult HaveSamplePdf()
{
  if (auto r = RequireProgram("soffice", "libreoffice-writer-nogui"); !r) return r;
  const auto& pdf = SamplePdfFiles().Document;
  if (!pdf.Ok()) return ::testing::AssertionFailure() << "LibreOffice made no PDF: " << pdf.Error;
  return ::testing::AssertionSuccess();
}

const std::string& SamplePdf() { return SamplePdfFiles().Document.Output; }

// A copy of APdf cut to half its size.
std::string TruncatedCopy(const std::string& APdf)
{
  const std::string bytes = qeltest::ReadFile(APdf);
  const std::string path = qeltest::TempDir() + "/truncated.pdf";
  qeltest::WriteFile(path, bytes.substr(0, bytes.size() / 2));
  return path;
}

// The value of a "Key:   value" line of pdfinfo's report; empty if none.
std::string InfoField(const std::string& AReport, const std::string& AKey)
{
  const std::string key = "\n" + AKey + ":";
  const std::size_t at = ("\n" + AReport).find(key);
  if (at == std::string::npos) return "";
  const std::size_t from = AReport.find_first_not_of(' ', at + key.size() - 1);
  const std::size_t end = AReport.find('\n', at);
  return from == std::string::npos || from > end ? "" : AReport.substr(from, end - from);
}

TEST(OraclePdf, PopplerReadsTextAndInfo)
{
  ASSERT_TRUE(RequireProgram("pdftotext", "poppler-utils"));
  ASSERT_TRUE(RequireProgram("pdfinfo", "poppler-utils"));
  ASSERT_TRUE(HaveSamplePdf());
  auto r = RunProgram({"pdftotext", "-enc", "UTF-8", SamplePdf(), "-"});
  ASSERT_TRUE(r.Succeeded()) << r.Describe();
  // pdftotext ends the page with a form feed after an empty line.
  EXPECT_TRUE(TextsMatch(SampleText(), r.Out, {.SpecialSpaces = true, .TrimLines = true, .DropEmptyLines = true}));

  r = RunProgram({"pdfinfo", SamplePdf()});
  ASSERT_TRUE(r.Succeeded()) << r.Describe();
  EXPECT_EQ(InfoField(r.Out, "Pages"), "1") << r.Out;
  EXPECT_EQ(InfoField(r.Out, "PDF version"), "1.4") << r.Out;
  EXPECT_EQ(InfoField(r.Out, "Producer").rfind("LibreOffice", 0), 0u) << r.Out;
  r = RunProgram({"pdfinfo", "-meta", SamplePdf()});
  ASSERT_TRUE(r.Succeeded()) << r.Describe();
  EXPECT_NE(r.Out.find("<pdfaid:part>1</pdfaid:part>"), std::string::npos) << r.Out;

  // Half a file has no cross-reference table left.
  r = RunProgram({"pdfinfo", TruncatedCopy(SamplePdf())});
  EXPECT_EQ(r.ExitCode, 1) << r.Describe();
  EXPECT_NE(r.Err.find("Syntax Error"), std::string::npos) << r.Err;
  r = RunProgram({"pdftotext", qeltest::DataPath("no-such-file.pdf"), "-"});
  EXPECT_FALSE(r.Succeeded()) << r.Describe();
}

// pdffonts lists each font of the file with its type, encoding and whether
// it is embedded; a PDF/A file must embed all of them.
TEST(OraclePdf, PdffontsListsEmbeddedFonts)
{
  ASSERT_TRUE(RequireProgram("pdffonts", "poppler-utils"));
  ASSERT_TRUE(HaveSamplePdf());
  auto r = RunProgram({"pdffonts", SamplePdf()});
  ASSERT_TRUE(r.Succeeded()) << r.Describe();
  // Two heading lines, then one line a font: name, type, encoding, and
  // "emb sub uni" as yes/no columns before the object number.
  std::vector<std::string> fonts;
  std::size_t from = 0;
  for (int line = 0; from < r.Out.size(); ++line) {
    const std::size_t end = r.Out.find('\n', from);
    const std::string text = r.Out.substr(from, end == std::string::npos ? std::string::npos : end - from);
    from = end == std::string::npos ? r.Out.size() : end + 1;
    if (line == 0) EXPECT_EQ(text.rfind("name", 0), 0u) << r.Out;
    if (line >= 2 && !text.empty()) fonts.push_back(text);
  }
  ASSERT_FALSE(fonts.empty()) << r.Out;
  for (const auto& f : fonts) {
    EXPECT_NE(f.find("TrueType"), std::string::npos) << f;
    EXPECT_NE(f.find(" yes yes "), std::string::npos) << "not embedded as a subset: " << f;
  }
  r = RunProgram({"pdffonts", TruncatedCopy(SamplePdf())});
  EXPECT_NE(r.ExitCode, 0) << r.Describe();
}

TEST(OraclePdf, QpdfChecksStructure)
{
  ASSERT_TRUE(RequireProgram("qpdf", "qpdf"));
  ASSERT_TRUE(HaveSamplePdf());
  auto r = RunProgram({"qpdf", "--check", SamplePdf()});
  EXPECT_TRUE(r.Succeeded()) << r.Describe();
  EXPECT_NE(r.Out.find("No syntax or stream encoding errors found"), std::string::npos) << r.Out;
  // qpdf recovers what it can of a cut file but says it was damaged:
  // exit status 2 (errors) or 3 (warnings).
  r = RunProgram({"qpdf", "--check", TruncatedCopy(SamplePdf())});
  EXPECT_TRUE(r.ExitCode == 2 || r.ExitCode == 3) << r.Describe();
}

TEST(OraclePdf, PdfBoxExtractsText)
{
  ASSERT_TRUE(qeltest::RequirePdfBox());
  ASSERT_TRUE(HaveSamplePdf());
  std::vector<std::string> argv = qeltest::JavaCommand();
  argv.insert(argv.end(), {"-cp", qeltest::PdfBoxClassPath(), "org.apache.pdfbox.tools.ExtractText", "-console",
                           "-encoding", "UTF-8", SamplePdf()});
  const auto r = RunProgram(argv, std::chrono::seconds(180));
  ASSERT_TRUE(r.Succeeded()) << r.Describe();
  EXPECT_TRUE(TextsMatch(SampleText(), r.Out));
}

// LibreOffice's PDF/A passes the preflight. The same pages rewritten by
// qpdf into a new file lose the PDF/A metadata and output intent, and a
// cut file is not even a PDF: both fail, with findings. One Java start
// checks all three.
TEST(OraclePdf, PdfBoxPreflightJudgesPdfA)
{
  ASSERT_TRUE(qeltest::RequirePdfBox());
  ASSERT_TRUE(RequireProgram("qpdf", "qpdf"));
  ASSERT_TRUE(HaveSamplePdf());
  const std::string plain = qeltest::TempDir() + "/plain.pdf";
  const auto r = RunProgram({"qpdf", "--empty", "--pages", SamplePdf(), "--", plain});
  ASSERT_TRUE(r.Succeeded()) << r.Describe();

  const auto reports = qeltest::PdfaPreflight({SamplePdf(), plain, TruncatedCopy(SamplePdf())});
  ASSERT_EQ(reports.size(), 3u);
  for (const auto& report : reports) ASSERT_EQ(report.Failure, "");
  EXPECT_TRUE(reports[0].Valid) << ::testing::PrintToString(reports[0].Errors);
  EXPECT_FALSE(reports[1].Valid);
  EXPECT_FALSE(reports[1].Errors.empty());
  EXPECT_FALSE(reports[2].Valid);
  EXPECT_FALSE(reports[2].Errors.empty());
}

}  // namespace
