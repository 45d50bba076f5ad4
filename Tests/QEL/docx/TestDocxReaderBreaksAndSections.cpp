// Page breaks and section starts as a DOCX states them: a page break typed
// before a paragraph's text stays at the start of that paragraph (and so
// comes back there when written, where LibreOffice starts a page), and each
// section keeps the way it starts (next page, continuous, even or odd page,
// next column).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "DocxReaderTestSupport.h"
#include "OracleSupport.h"
#include "Platform/Streams.h"
#include "Platform/Strings.h"
#include "QEL/docx/QELWriteDOCX.h"
#include "QEL/foundation/QELCharRun.h"
#include "QEL/foundation/QELSEP.h"
#include "TestSupport.h"

namespace {

std::string DrfBreakP(const std::string& AInner, const std::string& APPr = "")
{
  return "<w:p>" + (APPr.empty() ? "" : "<w:pPr>" + APPr + "</w:pPr>") + AInner + "</w:p>";
}

std::string DrfBreakR(const std::string& AText) { return "<w:r><w:t xml:space=\"preserve\">" + AText + "</w:t></w:r>"; }

const std::string kDrfPageBreak = "<w:r><w:br w:type=\"page\"/></w:r>";

// The number pdfinfo gives for "Pages:"; -1 when it cannot say.
int DrfPdfPages(const std::string& APdf)
{
  const qeltest::ProgramResult info = qeltest::RunProgram({"pdfinfo", APdf});
  EXPECT_TRUE(info.Succeeded()) << info.Describe();
  const size_t at = info.Out.find("Pages:");
  return at == std::string::npos ? -1 : std::atoi(info.Out.c_str() + at + 6);
}

class DocxReaderBreaks : public docxtest::DocxReaderFixture {};

TEST_F(DocxReaderBreaks, APageBreakOpeningAParagraphStaysAtItsStart)
{
  struct TCase {
    const char* Name;
    std::string Body;
    std::vector<std::u16string> Texts;  // of the paragraphs, a break as "|"
    int32_t BreakPara;                  // the paragraph holding the break
    bool BreakFirst;                    // as its first run, else its last
  } cases[] = {
      {"break, then text in one paragraph", DrfBreakP(DrfBreakR("A")) + DrfBreakP(kDrfPageBreak + DrfBreakR("B")),
       {u"A", u"|B"}, 1, true},
      {"break after the text", DrfBreakP(DrfBreakR("A") + kDrfPageBreak) + DrfBreakP(DrfBreakR("B")),
       {u"A|", u"B"}, 0, false},
      {"break in the first paragraph", DrfBreakP(kDrfPageBreak + DrfBreakR("B")), {u"|B"}, 0, true},
      {"a paragraph of its own", DrfBreakP(DrfBreakR("A")) + DrfBreakP(kDrfPageBreak) + DrfBreakP(DrfBreakR("B")),
       {u"A", u"|", u"B"}, 1, true},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    Doc = std::make_unique<TQELLogDocEditor>(aldtMain, &Errors, nullptr);
    LoadBody(c.Body);
    std::vector<std::u16string> texts = Texts();
    for (std::u16string& t : texts) std::replace(t.begin(), t.end(), u'\0', u'|');
    EXPECT_EQ(texts, c.Texts);
    TQELLogPara* p = Para(c.BreakPara);
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE((c.BreakFirst ? p->CRFirst() : p->CRLast())->IsPageBreak());
    for (int32_t i = 0; i < Body()->Count(); ++i) {
      if (i == c.BreakPara) continue;
      EXPECT_FALSE(Para(i)->CRLast()->IsPageBreak()) << "paragraph " << i;
    }
  }
}

TEST_F(DocxReaderBreaks, SectionsKeepHowTheyStart)
{
  const struct {
    const char* Type;  // the w:type element, empty: none
    TQELSEPType Expected;
  } cases[] = {
      {"<w:type w:val=\"nextPage\"/>", astNextPage},   {"<w:type w:val=\"continuous\"/>", astContinous},
      {"<w:type w:val=\"evenPage\"/>", astEvenPage},   {"<w:type w:val=\"oddPage\"/>", astOddPage},
      {"<w:type w:val=\"nextColumn\"/>", astNextColumn},
      // The type's default, next page, for an unknown value or none.
      {"<w:type w:val=\"sideways\"/>", astNextPage}, {"<w:type/>", astNextPage},
      {"", astUndefined},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Type);
    Doc = std::make_unique<TQELLogDocEditor>(aldtMain, &Errors, nullptr);
    // A section ending with the first paragraph, and the final one.
    const std::string sect = std::string("<w:sectPr>") + c.Type + "<w:pgSz w:w=\"11906\" w:h=\"16838\"/></w:sectPr>";
    LoadBody(DrfBreakP(DrfBreakR("one"), sect) + DrfBreakP(DrfBreakR("two")) + sect);
    ASSERT_NE(Para(0)->GetSEP(), nullptr);
    EXPECT_EQ(Para(0)->GetSEP()->FType, c.Expected) << "a section inside the body";
    EXPECT_EQ(Doc->GetSEP()->FType, c.Expected) << "the final section";
    EXPECT_DOUBLE_EQ(Para(0)->GetSEP()->FPageHeight, 16838 / 20.0);
  }
}

// Text, a typed page break, text: read, written again and laid out by
// LibreOffice on two pages, the break still before the second text.
TEST_F(DocxReaderBreaks, ATypedPageBreakStillStartsAPageAfterARoundTrip)
{
  ASSERT_TRUE(qeltest::RequireProgram("soffice", "libreoffice-writer"));
  ASSERT_TRUE(qeltest::RequireProgram("pdfinfo", "poppler-utils"));
  ASSERT_TRUE(qeltest::RequireProgram("xmllint", "libxml2-utils"));
  ASSERT_TRUE(qeltest::RequireProgram("unzip", "unzip"));
  LoadBody(DrfBreakP(DrfBreakR("first page text")) + DrfBreakP(kDrfPageBreak + DrfBreakR("second page text")));
  TMemoryStream out;
  TQELWriteDOCX(Doc.get()).SaveToStream(out);
  const std::string path = qeltest::TempDir() + "/drf-typed-page-break.docx";
  qeltest::WriteFile(path, out.AsString());

  // In document order: the first text, the break, the second text, and
  // the break in the second text's paragraph.
  const qeltest::ProgramResult xml = qeltest::RunProgram({"unzip", "-p", path, "word/document.xml"});
  ASSERT_TRUE(xml.Succeeded()) << xml.Describe();
  qeltest::ProgramOptions opt;
  opt.Stdin = xml.Out;
  const std::string br = "//*[local-name()='br'][@*[local-name()='type']='page']";
  const qeltest::ProgramResult n = qeltest::RunProgram(
      {"xmllint", "--xpath",
       "count(" + br + "[preceding::*[local-name()='t'][.='first page text']]"
                       "[ancestor::*[local-name()='p'][1]//*[local-name()='t'][.='second page text']])",
       "-"},
      opt);
  ASSERT_TRUE(n.Succeeded()) << n.Describe();
  EXPECT_EQ(std::atoi(n.Out.c_str()), 1) << xml.Out;

  const auto pdf = qeltest::LibreOfficeConvert({path}, "pdf");
  ASSERT_EQ(pdf.size(), 1u);
  ASSERT_TRUE(pdf[0].Ok()) << pdf[0].Error;
  EXPECT_EQ(DrfPdfPages(pdf[0].Output), 2);
}

}  // namespace
