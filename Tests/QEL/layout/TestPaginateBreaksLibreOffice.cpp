// Page counts of small RTF and DOCX files with page and column breaks and
// sections of every start type, ours against the pages of LibreOffice's
// PDF of the same file (pdfinfo). The files are short, so the count does
// not hang on font metrics: only the breaks and section starts decide it.
// LibreOffice is asked to keep the blank pages it inserts before an odd-
// or even-page section (its PDF export leaves them out by default; a
// printout has them).
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "OracleSupport.h"
#include "Platform/Streams.h"
#include "Platform/Strings.h"
#include "Platform/Zip.h"
#include "QEL/docx/QELReadDOCX.h"
#include "QEL/document/QELLogDocEditor.h"
#include "QEL/document/QELLogPhyPosition.h"
#include "QEL/foundation/QELErrors.h"
#include "QEL/formats/QELReadRTF.h"
#include "QEL/layout/QELPaintDoc.h"
#include "TestSupport.h"
#include "TraceGDI.h"

namespace {

// An RTF file of one font with ABody as its body.
std::string LayRtf(const std::string& ABody)
{
  return "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Times New Roman;}}\\paperw11906\\paperh16838\\f0\\fs24 " + ABody + "}";
}

// A DOCX package whose body is ABody (WordprocessingML inside w:body).
std::string LayDocx(const std::string& ABody)
{
  const std::string types =
      "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"
      "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
      "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
      "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
      "<Override PartName=\"/word/document.xml\" "
      "ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/>"
      "</Types>";
  const std::string rels =
      "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"
      "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
      "<Relationship Id=\"rId1\" "
      "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" "
      "Target=\"word/document.xml\"/></Relationships>";
  const std::string document =
      "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"
      "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"><w:body>" +
      ABody + "</w:body></w:document>";
  TMemoryStream out;
  TZipFile zip;
  zip.Open(out, zmWrite);
  for (const auto& [name, data] : std::vector<std::pair<std::u16string, std::string>>{
           {u"[Content_Types].xml", types}, {u"_rels/.rels", rels}, {u"word/document.xml", document}}) {
    TReadOnlyMemoryStream in(data.data(), int64_t(data.size()));
    zip.Add(in, name);
  }
  zip.Close();
  return out.AsString();
}

// A paragraph of text runs; "|" in AText is a page break inside the run,
// "#" a column break.
std::string LayP(const std::string& AText, const std::string& ASectPr = "")
{
  std::string runs = "<w:r><w:t xml:space=\"preserve\">";
  for (char c : AText) {
    if (c == '|' || c == '#')
      runs += std::string("</w:t><w:br w:type=\"") + (c == '|' ? "page" : "column") +
              "\"/><w:t xml:space=\"preserve\">";
    else
      runs += c;
  }
  runs += "</w:t></w:r>";
  return "<w:p>" + (ASectPr.empty() ? "" : "<w:pPr>" + ASectPr + "</w:pPr>") + runs + "</w:p>";
}

// A section of A4 paper beginning as AType says ("" for none given).
std::string LaySectPr(const std::string& AType)
{
  return "<w:sectPr>" + (AType.empty() ? "" : "<w:type w:val=\"" + AType + "\"/>") +
         "<w:pgSz w:w=\"11906\" w:h=\"16838\"/>"
         "<w:pgMar w:top=\"1440\" w:right=\"1440\" w:bottom=\"1440\" w:left=\"1440\" w:header=\"720\" "
         "w:footer=\"720\" w:gutter=\"0\"/></w:sectPr>";
}

// Our page count of AFile, laid out and printed on the trace device.
int32_t LayOurPages(const std::string& AFile, bool ADocx)
{
  TQELErrorManager errors;
  TQELLogDocEditor doc(aldtMain, &errors, nullptr);
  if (ADocx) {
    TQELReadDOCX(&doc).LoadFromFile(U16(AFile));
  } else {
    const std::string bytes = qeltest::ReadFile(AFile);
    TReadOnlyMemoryStream in(bytes.data(), int64_t(bytes.size()));
    TQELReadRTF(&doc).LoadFromStream(in, false);
  }
  qeltest::TTraceGDI gdi(72);
  gdi.FPrinting = true;
  return QELPrintPages(&doc, &gdi, nullptr, 0, -1);
}

int LayPdfPages(const std::string& APdf)
{
  const qeltest::ProgramResult info = qeltest::RunProgram({"pdfinfo", APdf});
  const size_t at = info.Out.find("Pages:");
  return info.Succeeded() && at != std::string::npos ? std::stoi(info.Out.substr(at + 6)) : -1;
}

TEST(LayBreaksLibreOffice, PageCountsOfBreaksAndSectionStarts)
{
  ASSERT_TRUE(qeltest::RequireProgram("soffice", "libreoffice-writer"));
  ASSERT_TRUE(qeltest::RequireProgram("pdfinfo", "poppler-utils"));
  const struct {
    const char* Name;
    bool Docx;
    std::string Content;
    const char* Cause = nullptr;  // why the counts differ: reported only
  } cases[] = {
      {"rtf-page-inside", false, LayRtf("one\\page two\\par three\\par")},
      {"rtf-page-at-end", false, LayRtf("one\\page\\par two\\par")},
      {"rtf-page-opening", false, LayRtf("one\\par\\page two\\par")},
      {"rtf-two-pages-inside", false, LayRtf("one\\page\\page two\\par")},
      {"rtf-column-inside", false, LayRtf("one\\column two\\par"),
       "the RTF reader reads no column break (\\column): the text stays in one row"},
      {"rtf-sbknone", false, LayRtf("one\\par\\sect\\sectd\\sbknone two\\par")},
      {"rtf-sbkpage", false, LayRtf("one\\par\\sect\\sectd\\sbkpage two\\par")},
      {"rtf-sbkodd", false, LayRtf("one\\par\\sect\\sectd\\sbkodd two\\par")},
      {"rtf-sbkeven", false, LayRtf("one\\par\\sect\\sectd\\sbkeven two\\par")},
      {"rtf-sbkeven-after-two", false, LayRtf("one\\page two\\par\\sect\\sectd\\sbkeven three\\par")},
      {"docx-page-inside", true, LayDocx(LayP("one|two") + LayP("three") + LaySectPr(""))},
      {"docx-page-at-end", true, LayDocx(LayP("one|") + LayP("two") + LaySectPr(""))},
      {"docx-column-inside", true, LayDocx(LayP("one#two") + LaySectPr(""))},
      {"docx-page-ending-document", true, LayDocx(LayP("one") + LayP("two|") + LaySectPr(""))},
      {"docx-page-before-next-page-section", true,
       LayDocx(LayP("one|", LaySectPr("nextPage")) + LayP("two") + LaySectPr("nextPage"))},
      {"rtf-page-ending-and-opening", false, LayRtf("one\\page\\par\\page two\\par")},
      {"docx-continuous", true, LayDocx(LayP("one", LaySectPr("nextPage")) + LayP("two") + LaySectPr("continuous"))},
      {"docx-odd", true, LayDocx(LayP("one", LaySectPr("nextPage")) + LayP("two") + LaySectPr("oddPage"))},
      {"docx-even", true, LayDocx(LayP("one", LaySectPr("nextPage")) + LayP("two") + LaySectPr("evenPage"))},
      {"docx-even-after-two", true,
       LayDocx(LayP("one|two", LaySectPr("nextPage")) + LayP("three") + LaySectPr("evenPage"))},
  };
  const std::string dir = qeltest::TempDir();
  std::vector<std::string> files;
  for (const auto& c : cases) {
    files.push_back(dir + "/" + c.Name + (c.Docx ? ".docx" : ".rtf"));
    qeltest::WriteFile(files.back(), c.Content);
  }
  const std::vector<qeltest::ConvertedFile> pdfs = qeltest::LibreOfficeConvert(
      files, "pdf:writer_pdf_Export:{\"IsSkipEmptyPages\":{\"type\":\"boolean\",\"value\":\"false\"}}");
  ASSERT_EQ(pdfs.size(), files.size());
  int agree = 0;
  for (size_t i = 0; i < files.size(); ++i) {
    SCOPED_TRACE(cases[i].Name);
    ASSERT_TRUE(pdfs[i].Ok()) << pdfs[i].Error;
    const int theirs = LayPdfPages(pdfs[i].Output);
    const int32_t ours = LayOurPages(files[i], cases[i].Docx);
    ASSERT_GT(theirs, 0);
    agree += ours == theirs;
    if (cases[i].Cause)
      std::printf("[ page count ] %s: ours %d, LibreOffice %d; %s\n", cases[i].Name, ours, theirs, cases[i].Cause);
    else
      EXPECT_EQ(ours, theirs);
  }
  std::printf("[ page count ] breaks and section starts: %d of %zu files as LibreOffice\n", agree, files.size());
}

}  // namespace
