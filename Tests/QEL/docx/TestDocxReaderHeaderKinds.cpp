// First-page and even-page headers and footers: a first-page one is shown
// on the title page only when the section asks for one (w:titlePg), even
// ones on even pages only with the settings' w:evenAndOddHeaders, and a
// title page without a first-page footer has none. Judged page by page
// against LibreOffice's PDF of the same files (pdftotext), for the file as
// read and for our DOCX of it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DocxReaderTestSupport.h"
#include "OracleSupport.h"
#include "PDF/QELWritePDF.h"
#include "Platform/Streams.h"
#include "Platform/Strings.h"
#include "QEL/docx/QELWriteDOCX.h"
#include "QEL/document/QELLogDocEditor.h"
#include "TestSupport.h"

namespace {

// The non-blank lines of page APage of APdf, joined by "|".
std::string HfkPage(const std::string& APdf, int APage)
{
  const std::string n = std::to_string(APage);
  const qeltest::ProgramResult r = qeltest::RunProgram({"pdftotext", "-f", n, "-l", n, APdf, "-"});
  EXPECT_TRUE(r.Succeeded()) << r.Describe();
  std::string out;
  size_t from = 0;
  while (from < r.Out.size()) {
    size_t end = r.Out.find('\n', from);
    if (end == std::string::npos) end = r.Out.size();
    std::string line = r.Out.substr(from, end - from);
    while (!line.empty() && (line.back() == ' ' || line.back() == '\f')) line.pop_back();
    while (!line.empty() && (line.front() == ' ' || line.front() == '\f')) line.erase(0, 1);
    if (!line.empty()) out += line + "|";
    from = end + 1;
  }
  return out;
}

std::vector<std::string> HfkPages(const std::string& APdf, int ACount)
{
  std::vector<std::string> pages;
  for (int p = 1; p <= ACount; ++p) pages.push_back(HfkPage(APdf, p));
  return pages;
}

void HfkSavePdf(TQELLogDocEditor* ADoc, const std::string& APath)
{
  TQELWritePDF writer;
  writer.SetDocument(ADoc);
  writer.SaveToFile(U16(APath));
}

// LibreOffice's fixtures (see SOURCES.md): all six kinds; the same without
// w:titlePg and w:evenAndOddHeaders; and without the first-page footer and
// w:evenAndOddHeaders.
TEST(DocxReaderHeaderKinds, EachPageShowsTheHeaderAndFooterLibreOfficeShows)
{
  ASSERT_TRUE(qeltest::RequireProgram("soffice", "libreoffice-writer"));
  ASSERT_TRUE(qeltest::RequireProgram("pdftotext", "poppler-utils"));
  const std::string dir = qeltest::TempDir();
  const std::vector<std::string> names = {"hf-kinds", "hf-kinds-plain", "hf-kinds-no-first-footer"};
  // Per fixture: the original and our DOCX of it, converted by LibreOffice
  // in one batch, and our own PDFs of both.
  std::vector<std::string> docx;
  for (const std::string& name : names) {
    const std::string original = dir + "/" + name + ".docx";
    qeltest::WriteFile(original, qeltest::ReadFile(qeltest::DataPath("docx/pages/" + name + ".docx")));
    TQELErrorManager errors;
    auto doc = std::make_unique<TQELLogDocEditor>(aldtMain, &errors, nullptr);
    TQELReadDOCX(doc.get()).LoadFromFile(U16(original));
    HfkSavePdf(doc.get(), dir + "/" + name + "-ours.pdf");
    TMemoryStream out;
    TQELWriteDOCX(doc.get()).SaveToStream(out);
    const std::string written = dir + "/" + name + "-written.docx";
    qeltest::WriteFile(written, out.AsString());
    TQELErrorManager errors2;
    auto back = std::make_unique<TQELLogDocEditor>(aldtMain, &errors2, nullptr);
    TQELReadDOCX(back.get()).LoadFromFile(U16(written));
    HfkSavePdf(back.get(), dir + "/" + name + "-written-ours.pdf");
    docx.push_back(original);
    docx.push_back(written);
  }
  const std::vector<qeltest::ConvertedFile> lo = qeltest::LibreOfficeConvert(docx, "pdf");
  ASSERT_EQ(lo.size(), docx.size());
  for (size_t i = 0; i < names.size(); ++i) {
    SCOPED_TRACE(names[i]);
    ASSERT_TRUE(lo[2 * i].Ok()) << lo[2 * i].Error;
    ASSERT_TRUE(lo[2 * i + 1].Ok()) << lo[2 * i + 1].Error;
    const std::vector<std::string> expected = HfkPages(lo[2 * i].Output, 4);
    // What LibreOffice shows is what the fixture is about.
    if (names[i] == "hf-kinds") {
      EXPECT_EQ(expected[0], "Title page head|Body one.|Title page foot|");
      EXPECT_EQ(expected[1], "Even pages head|Body two.|Even pages foot|");
    }
    EXPECT_EQ(HfkPages(dir + "/" + names[i] + "-ours.pdf", 4), expected) << "as read";
    EXPECT_EQ(HfkPages(dir + "/" + names[i] + "-written-ours.pdf", 4), expected) << "our DOCX read back";
    EXPECT_EQ(HfkPages(lo[2 * i + 1].Output, 4), expected) << "our DOCX in LibreOffice";
  }
}

class DocxReaderHeaderKindsSmall : public docxtest::DocxReaderFixture {};

// Read from small packages: which references fill which sub-document.
TEST_F(DocxReaderHeaderKindsSmall, KindsFollowTitlePageAndEvenPages)
{
  using docxtest::ParaXml;
  using docxtest::TextRun;
  using docxtest::WordPart;
  const std::vector<docxtest::TPart> parts = {
      {"word/header1.xml", WordPart("hdr", ParaXml(TextRun("Default"))), "header", "rIdD"},
      {"word/header2.xml", WordPart("hdr", ParaXml(TextRun("First"))), "header", "rIdF"},
      {"word/header3.xml", WordPart("hdr", ParaXml(TextRun("Second first"))), "header", "rIdF2"},
      {"word/header4.xml", WordPart("hdr", ParaXml(TextRun("Even"))), "header", "rIdE"}};
  const std::string refs = "<w:headerReference w:type=\"default\" r:id=\"rIdD\"/>"
                           "<w:headerReference w:type=\"first\" r:id=\"rIdF\"/>"
                           "<w:headerReference w:type=\"even\" r:id=\"rIdE\"/>";
  // Without w:titlePg and w:evenAndOddHeaders: only the default header.
  LoadBody(ParaXml(TextRun("x")) + "<w:sectPr>" + refs + "</w:sectPr>", parts);
  TQELHeadersFooters* h = Doc->GetHeaders();
  ASSERT_NE(h->GetDefault(), nullptr);
  EXPECT_EQ(h->GetFirst(), nullptr);
  EXPECT_EQ(h->GetEven(), nullptr);
  EXPECT_EQ(Doc->GetFooters()->GetFirst(), nullptr);

  // A title page in the first section: its first-page header, and an empty
  // first-page footer (the section has none). A first-page header of a
  // later section is not the title page's.
  Doc = std::make_unique<TQELLogDocEditor>(aldtMain, &Errors, nullptr);
  LoadBody("<w:p><w:pPr><w:sectPr>" + refs + "<w:titlePg/></w:sectPr></w:pPr>" + TextRun("one") + "</w:p>" +
               ParaXml(TextRun("two")) +
               "<w:sectPr><w:headerReference w:type=\"first\" r:id=\"rIdF2\"/><w:titlePg/></w:sectPr>",
           parts);
  h = Doc->GetHeaders();
  ASSERT_NE(h->GetFirst(), nullptr);
  EXPECT_EQ(h->GetFirst()->GetPlainText().find(u"Second"), std::u16string::npos);
  EXPECT_NE(h->GetFirst()->GetPlainText().find(u"First"), std::u16string::npos);
  ASSERT_NE(Doc->GetFooters()->GetFirst(), nullptr);
  EXPECT_EQ(Doc->GetFooters()->GetFirst()->GetPlainText().find_first_not_of(u"\r\n "), std::u16string::npos);
  EXPECT_EQ(h->GetEven(), nullptr);

  // A title page only in the second section: no first-page header.
  Doc = std::make_unique<TQELLogDocEditor>(aldtMain, &Errors, nullptr);
  LoadBody("<w:p><w:pPr><w:sectPr>" + refs + "</w:sectPr></w:pPr>" + TextRun("one") + "</w:p>" +
               "<w:sectPr><w:headerReference w:type=\"first\" r:id=\"rIdF2\"/><w:titlePg/></w:sectPr>",
           parts);
  EXPECT_EQ(Doc->GetHeaders()->GetFirst(), nullptr);

  // Even pages in the settings: the even header, and an empty even footer.
  Doc = std::make_unique<TQELLogDocEditor>(aldtMain, &Errors, nullptr);
  std::vector<docxtest::TPart> withSettings = parts;
  withSettings.push_back({"word/settings.xml", WordPart("settings", "<w:evenAndOddHeaders/>"), "settings", ""});
  LoadBody(ParaXml(TextRun("x")) + "<w:sectPr>" + refs + "</w:sectPr>", withSettings);
  ASSERT_NE(Doc->GetHeaders()->GetEven(), nullptr);
  EXPECT_NE(Doc->GetHeaders()->GetEven()->GetPlainText().find(u"Even"), std::u16string::npos);
  EXPECT_NE(Doc->GetFooters()->GetEven(), nullptr);
  EXPECT_EQ(Doc->GetHeaders()->GetFirst(), nullptr);
}

}  // namespace
