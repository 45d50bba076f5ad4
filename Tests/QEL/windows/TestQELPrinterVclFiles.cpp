// What the printer leaves on disk once it is gone: the output of a finished
// job belongs to the caller and stays (a PDF that pdfinfo reads, PNG pages),
// while a job still running when the printer goes, or an aborted one,
// leaves nothing behind.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "OracleSupport.h"
#include "Platform/Files.h"
#include "Platform/Strings.h"
#include "QEL/windows/QELVCL.h"
#include "TestSupport.h"

namespace {

enum class FilesJobEnd { EndDoc, Abort, PrinterGoes };

struct FilesCase {
  const char* Name;
  TQELPrinterVcl::TOutput Output;
  FilesJobEnd End;
  bool Kept;  // whether the job's files are there after the printer went
};

TEST(PrinterVclFiles, AFinishedJobOutlivesThePrinterAnUnfinishedOneLeavesNothing)
{
  ASSERT_TRUE(qeltest::RequireProgram("pdfinfo", "poppler-utils"));
  const FilesCase cases[] = {
      {"pdf-ended", TQELPrinterVcl::TOutput::otPDF, FilesJobEnd::EndDoc, true},
      {"png-ended", TQELPrinterVcl::TOutput::otPNG, FilesJobEnd::EndDoc, true},
      {"pdf-aborted", TQELPrinterVcl::TOutput::otPDF, FilesJobEnd::Abort, false},
      {"png-aborted", TQELPrinterVcl::TOutput::otPNG, FilesJobEnd::Abort, false},
      {"pdf-running", TQELPrinterVcl::TOutput::otPDF, FilesJobEnd::PrinterGoes, false},
      {"png-running", TQELPrinterVcl::TOutput::otPNG, FilesJobEnd::PrinterGoes, false},
  };
  const std::string dir = qeltest::TempDir();
  for (const FilesCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const bool pdf = c.Output == TQELPrinterVcl::TOutput::otPDF;
    const std::string file = dir + "/" + c.Name + (pdf ? ".pdf" : ".png");
    {
      auto printer = std::make_unique<TQELPrinterVcl>();
      printer->SetOutput(c.Output);
      printer->SetPixelsPerInch(36);
      printer->SetFileName(U16(file));
      printer->BeginDoc();
      printer->NewPage(nullptr);  // two pages: page 1 of a PNG job is on disk now
      if (c.End == FilesJobEnd::EndDoc) printer->EndDoc();
      if (c.End == FilesJobEnd::Abort) printer->Abort();
    }
    if (pdf) {
      EXPECT_EQ(FileExists(U16(file)), c.Kept);
      if (c.Kept) {
        const qeltest::ProgramResult info = qeltest::RunProgram({"pdfinfo", file});
        ASSERT_TRUE(info.Succeeded()) << info.Describe();
        EXPECT_NE(info.Out.find("Pages:           2"), std::string::npos) << info.Out;
      }
    } else {
      for (int page : {1, 2}) {
        const std::string name = dir + "/" + c.Name + "-" + std::to_string(page) + ".png";
        EXPECT_EQ(FileExists(U16(name)), c.Kept) << name;
        if (c.Kept) {
          EXPECT_EQ(qeltest::ReadFile(name).substr(1, 3), "PNG") << name;
        }
      }
    }
    EXPECT_TRUE(FindFiles(U16(dir), U16(std::string(c.Name) + "*.partial"), false).empty());
    if (!c.Kept) {
      EXPECT_TRUE(FindFiles(U16(dir), U16(std::string(c.Name) + "*"), false).empty());
    }
  }
}

}  // namespace
