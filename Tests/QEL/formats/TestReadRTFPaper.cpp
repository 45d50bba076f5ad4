// The page an RTF file asks for reaches the document: paper size and
// margins (document words and section words), landscape, and each section
// of a file with several; a file's PDF pages have that paper (pdfinfo
// judges). Sizes out of range are not taken, and a paste (no layout
// changes) leaves the page alone.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "OracleSupport.h"
#include "Platform/Streams.h"
#include "Platform/Strings.h"
#include "QEL/component/QELVerso.h"
#include "QEL/document/QELLogDocEditor.h"
#include "QEL/document/QELLogPara.h"
#include "QEL/document/QELLogParas.h"
#include "QEL/foundation/QELErrors.h"
#include "QEL/foundation/QELSEP.h"
#include "QEL/formats/QELReadRTF.h"
#include "TestSupport.h"

namespace {

// "W x H" of each page as pdfinfo gives it, one page a line.
std::string Mac3bPdfPageSizes(const std::string& APdf)
{
  const qeltest::ProgramResult info = qeltest::RunProgram({"pdfinfo", "-f", "1", "-l", "99", APdf});
  std::istringstream in(info.Out);
  std::string line, sizes;
  while (std::getline(in, line)) {
    std::istringstream words(line);
    std::string page, size, w, x, h;
    int number = 0;
    if (words >> page >> number >> size >> w >> x >> h && page == "Page" && size == "size:" && x == "x")
      sizes += w + " x " + h + "\n";
  }
  return sizes;
}

class Mac3bRtfPaper : public ::testing::Test {
 protected:
  TQELErrorManager Errors;
  TQELLogDocEditor Doc{aldtMain, &Errors, nullptr};

  void Load(const std::string& ARtf, bool AModifyLayout = true)
  {
    TReadOnlyMemoryStream in(ARtf.data(), int64_t(ARtf.size()));
    TQELReadRTF reader(&Doc);
    reader.SetModifyLayout(AModifyLayout);
    reader.LoadFromStream(in, false);
  }
  // "W x H / left right top bottom" of ASEP in points.
  static std::string Page(const TQELSEP* ASEP)
  {
    auto n = [](double v) {
      std::ostringstream s;
      s << v;
      return s.str();
    };
    return n(ASEP->GetPageWidth()) + " x " + n(ASEP->GetPageHeight()) + " / " + n(ASEP->GetMargLeft()) + " " +
           n(ASEP->GetMargRight()) + " " + n(ASEP->GetMargTop()) + " " + n(ASEP->GetMargBottom());
  }
};

TEST_F(Mac3bRtfPaper, PaperAndMarginsReachTheDocumentsSection)
{
  const std::string margins = "\\margl1800\\margr1440\\margt720\\margb1080";
  const struct {
    const char* Name;
    std::string Words;
    const char* Page;
  } cases[] = {
      {"Letter", "\\paperw12240\\paperh15840" + margins, "612 x 792 / 90 72 36 54"},
      {"landscape given turned", "\\paperw15840\\paperh12240\\landscape" + margins, "792 x 612 / 90 72 36 54"},
      {"landscape before the sizes", "\\landscape\\paperw12240\\paperh15840" + margins, "792 x 612 / 90 72 36 54"},
      {"the section's words win",
       "\\paperw11906\\paperh16838\\margl1134\\sectd\\pgwsxn12240\\pghsxn15840\\marglsxn1800\\margrsxn1440"
       "\\margtsxn720\\margbsxn1080",
       "612 x 792 / 90 72 36 54"},
      {"a landscape section", "\\paperw12240\\paperh15840" + margins + "\\sectd\\lndscpsxn",
       "792 x 612 / 90 72 36 54"},
      {"sizes out of range are not taken or are capped",
       "\\paperw-12240\\paperh0\\paperw12240\\paperh2147483647" + margins, "612 x 300000 / 90 72 36 54"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    Load("{\\rtf1\\ansi" + c.Words + " Text\\par}");
    EXPECT_EQ(Page(Doc.GetSEP()), c.Page);
    EXPECT_EQ(Doc.GetFileText().substr(0, 4), u"Text");
  }
}

TEST_F(Mac3bRtfPaper, APasteLeavesThePageAlone)
{
  Load("{\\rtf1\\paperw12240\\paperh15840 a\\par}");
  const std::string before = Page(Doc.GetSEP());
  Load("{\\rtf1\\paperw15840\\paperh12240\\landscape\\margl100\\sect b\\sect\\par}", false);
  EXPECT_EQ(Page(Doc.GetSEP()), before);
  for (int32_t i = 0; i < Doc.GetLogParas()->Count(); ++i)
    EXPECT_EQ(Doc.GetLogParas()->GetParas(i)->GetSEP(), nullptr);
}

TEST_F(Mac3bRtfPaper, EachSectionEndsWithItsOwnPage)
{
  // As LibreOffice writes it: an A4 portrait section, then (after \sect) a
  // Letter landscape one, which is the document's own.
  Load(qeltest::ReadFile(qeltest::DataPath("sections/two-sections.rtf")));
  TQELLogParas* body = Doc.GetLogParas();
  ASSERT_EQ(body->Count(), 4);
  std::string records;
  for (int32_t i = 0; i < body->Count(); ++i) records += body->GetParas(i)->GetSEP() ? "S" : "-";
  EXPECT_EQ(records, "-S--");
  const TQELSEP* first = body->GetParas(1)->GetSEP();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(Page(first), "595.3 x 841.9 / 56.7 56.7 56.7 56.7");
  EXPECT_EQ(Page(Doc.GetSEP()), "792 x 612 / 72 72 72 72");
  // The second section begins a page.
  EXPECT_NE(Doc.GetSEP()->FType, astContinous);
  // Many section ends make no more section records than paragraphs.
  Load("{\\rtf1 a\\sect\\sect\\sect\\sect b\\sect\\sect}");
  int32_t sections = 0;
  for (int32_t i = 0; i < Doc.GetLogParas()->Count(); ++i) sections += Doc.GetLogParas()->GetParas(i)->GetSEP() ? 1 : 0;
  EXPECT_LE(sections, Doc.GetLogParas()->Count());
  EXPECT_EQ(sections, 2);
}

TEST(Mac3bRtfPaperPdf, ALetterFileMakesLetterPages)
{
  ASSERT_TRUE(qeltest::RequireProgram("pdfinfo", "poppler-utils"));
  const std::string dir = qeltest::TempDir();
  const struct {
    const char* File;
    const char* Sizes;
  } cases[] = {
      {"sections/letter.rtf", "612 x 792\n"},
      {"sections/two-sections.rtf", "595 x 842\n792 x 612\n"},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.File);
    TVerso verso(nullptr);
    verso.LoadFromFile(qeltest::DataPath16(c.File));
    const std::string pdf = dir + "/paper-" + std::to_string(n++) + ".pdf";
    verso.SaveToFilePDF(U16(pdf), false, u"", u"", 0xFF);
    EXPECT_EQ(Mac3bPdfPageSizes(pdf), c.Sizes);
  }
}

}  // namespace
