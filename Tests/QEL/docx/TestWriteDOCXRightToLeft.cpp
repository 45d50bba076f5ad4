// A right-to-left document through a read and a write: every story
// (body, headers, footers, notes, comments) keeps the file's order of
// runs, so a complex field in a footer is written begin, separate, end
// and LibreOffice converts the package.
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "DocxReaderTestSupport.h"
#include "OracleSupport.h"
#include "PackageTestSupport.h"
#include "QEL/docx/QELWriteDOCX.h"
#include "QEL/document/QELLogDocEditor.h"
#include "TestSupport.h"

namespace {

using docxtest::TPart;
using docxtest::WordPart;

std::string DwRtlSave(TQELLogDocEditor* ADoc)
{
  TMemoryStream out;
  TQELWriteDOCX writer(ADoc);
  writer.SaveToStream(out);
  return out.AsString();
}

// The part whose name starts with APrefix ("word/footer").
std::string DwRtlPart(const std::string& APackage, const std::string& APrefix)
{
  for (const auto& [name, data] : opctest::ReadZip(APackage))
    if (name.rfind(APrefix, 0) == 0 && name.find("_rels") == std::string::npos) return data;
  return "";
}

// Field characters, instructions and texts of a part in file order: "#b",
// "#s", "#e" for begin, separate, end; "{instruction}"; the text of each
// w:t as it is (runs of one format may be joined on the way).
std::string DwRtlSequence(const std::string& AXml)
{
  std::string out;
  const std::regex re(
      "w:fldCharType=\"(begin|separate|end)\"|<w:instrText(?: [^>]*)?>([^<]*)</w:instrText>|<w:t(?: [^>]*)?>([^<]*)</w:t>");
  for (auto it = std::sregex_iterator(AXml.begin(), AXml.end(), re); it != std::sregex_iterator(); ++it) {
    if ((*it)[1].matched)
      out += "#" + (*it)[1].str().substr(0, 1);
    else if ((*it)[2].matched)
      out += "{" + (*it)[2].str() + "}";
    else
      out += (*it)[3].str();
  }
  return out;
}

// A right-to-left package with a footer holding a complex field (a
// section page count, which stays complex), a header, a footnote and a
// comment of two runs each.
std::string DwRtlPackage()
{
  const std::string footer = WordPart(
      "ftr", "<w:p><w:r><w:t>Page</w:t></w:r><w:r><w:fldChar w:fldCharType=\"begin\"/></w:r><w:r><w:instrText "
             "xml:space=\"preserve\"> SECTIONPAGES </w:instrText></w:r><w:r><w:fldChar w:fldCharType=\"separate\"/></w:r>"
             "<w:r><w:t>1</w:t></w:r><w:r><w:fldChar w:fldCharType=\"end\"/></w:r><w:r><w:t>of</w:t></w:r></w:p>");
  const std::string header = WordPart("hdr", "<w:p><w:r><w:t>head1</w:t></w:r><w:r><w:t>head2</w:t></w:r></w:p>");
  const std::string notes = WordPart(
      "footnotes",
      "<w:footnote w:type=\"separator\" w:id=\"-1\"><w:p><w:r><w:separator/></w:r></w:p></w:footnote>"
      "<w:footnote w:type=\"continuationSeparator\" w:id=\"0\"><w:p><w:r><w:continuationSeparator/></w:r></w:p>"
      "</w:footnote><w:footnote w:id=\"1\"><w:p><w:r><w:t>note1</w:t></w:r><w:r><w:t>note2</w:t></w:r>"
      "</w:p></w:footnote>");
  const std::string comments = WordPart(
      "comments", "<w:comment w:id=\"0\" w:author=\"A\" w:date=\"2021-02-03T04:05:06Z\"><w:p><w:r><w:t>rem1</w:t>"
                  "</w:r><w:r><w:t>rem2</w:t></w:r></w:p></w:comment>");
  return docxtest::MakeDocx(
      "<w:p><w:pPr><w:bidi/></w:pPr><w:commentRangeStart w:id=\"0\"/><w:r><w:t>body1</w:t></w:r>"
      "<w:commentRangeEnd w:id=\"0\"/><w:r><w:commentReference w:id=\"0\"/></w:r><w:r><w:t>body2</w:t></w:r>"
      "<w:r><w:footnoteReference w:id=\"1\"/></w:r></w:p>"
      "<w:sectPr><w:headerReference w:type=\"default\" r:id=\"rIdH\"/><w:footerReference w:type=\"default\" "
      "r:id=\"rIdF\"/><w:bidi/></w:sectPr>",
      {TPart{"word/header1.xml", header, "header", "rIdH"}, TPart{"word/footer1.xml", footer, "footer", "rIdF"},
       TPart{"word/footnotes.xml", notes, "footnotes", ""}, TPart{"word/comments.xml", comments, "comments", ""}});
}

struct DwRtlStory {
  const char* Part;      // name prefix of the written part
  const char* Sequence;  // its field characters and texts in file order
};

// Each story of the written package in the file's order, after one and
// after two round trips.
TEST(DwRightToLeft, EveryStoryKeepsTheFileOrder)
{
  const DwRtlStory stories[] = {
      {"word/footer", "Page#b{ SECTIONPAGES }#s1#eof"},
      {"word/header", "head1head2"},
      {"word/footnotes", "note1note2"},
      {"word/comments", "rem1rem2"},
      {"word/document", "body1body2"},
  };
  std::string pkg = DwRtlPackage();
  for (int round = 1; round <= 2; ++round) {
    TQELErrorManager errors;
    auto doc = docxtest::LoadDocx(errors, pkg);
    pkg = DwRtlSave(doc.get());
    for (const DwRtlStory& s : stories) {
      const std::string seq = DwRtlSequence(DwRtlPart(pkg, s.Part));
      EXPECT_EQ(seq, s.Sequence) << "round " << round << ", " << s.Part << ":\n" << DwRtlPart(pkg, s.Part);
    }
  }
}

// A right-to-left document's table of contents as Word writes it: each
// line a hyperlink holding the heading, a tab and a page reference field.
std::string DwRtlTocPackage()
{
  std::string body =
      "<w:p><w:pPr><w:bidi/></w:pPr><w:r><w:fldChar w:fldCharType=\"begin\"/></w:r><w:r><w:instrText "
      "xml:space=\"preserve\"> TOC \\o \"1-3\" \\h \\z \\u </w:instrText></w:r><w:r><w:fldChar "
      "w:fldCharType=\"separate\"/></w:r>";
  for (int line = 1; line <= 3; ++line) {
    const std::string n = std::to_string(line);
    if (line > 1) body += "<w:p><w:pPr><w:bidi/></w:pPr>";
    body += "<w:hyperlink w:anchor=\"_Toc" + n + "\"><w:r><w:t>head" + n + "</w:t></w:r><w:r><w:tab/></w:r>"
            "<w:r><w:fldChar w:fldCharType=\"begin\"/></w:r><w:r><w:instrText xml:space=\"preserve\"> PAGEREF _Toc" + n +
            " \\h </w:instrText></w:r><w:r><w:fldChar w:fldCharType=\"separate\"/></w:r><w:r><w:t>" + n +
            "</w:t></w:r><w:r><w:fldChar w:fldCharType=\"end\"/></w:r></w:hyperlink>";
    if (line == 3) body += "<w:r><w:fldChar w:fldCharType=\"end\"/></w:r>";
    body += "</w:p>";
  }
  for (int line = 1; line <= 3; ++line) {
    const std::string n = std::to_string(line);
    body += "<w:p><w:pPr><w:bidi/></w:pPr><w:bookmarkStart w:id=\"" + n + "\" w:name=\"_Toc" + n +
            "\"/><w:r><w:t>head" + n + "</w:t></w:r><w:bookmarkEnd w:id=\"" + n + "\"/></w:p>";
  }
  return docxtest::MakeDocx(body + "<w:sectPr><w:bidi/></w:sectPr>", {});
}

// Each field keeps begin, instruction, separator, result and end in that
// order (they were written end first, the page number before the heading),
// and LibreOffice reads the page numbers, not the instructions.
TEST(DwRightToLeft, TableOfContentsFieldsKeepTheirOrder)
{
  TQELErrorManager errors;
  auto doc = docxtest::LoadDocx(errors, DwRtlTocPackage());
  const std::string pkg = DwRtlSave(doc.get());
  const std::string seq = DwRtlSequence(DwRtlPart(pkg, "word/document"));
  for (const char* line : {"head1#b{ PAGEREF _Toc1 \\h }#s1#e", "head2#b{ PAGEREF _Toc2 \\h }#s2#e",
                           "head3#b{ PAGEREF _Toc3 \\h }#s3#e"})
    EXPECT_NE(seq.find(line), std::string::npos) << line << " in " << seq;
  ASSERT_TRUE(qeltest::RequireProgram("soffice", "libreoffice-writer-nogui"));
  const std::string file = qeltest::TempDir() + "/dw-rtl-toc.docx";
  qeltest::WriteFile(file, pkg);
  const std::vector<qeltest::ConvertedFile> txt = qeltest::LibreOfficeConvert({file}, "txt:Text (encoded):UTF8");
  ASSERT_EQ(txt.size(), 1u);
  ASSERT_TRUE(txt[0].Ok()) << txt[0].Error;
  const std::string text = qeltest::ReadFile(txt[0].Output);
  EXPECT_EQ(text.find("PAGEREF"), std::string::npos) << text;
  EXPECT_NE(text.find("head2"), std::string::npos) << text;
  std::remove(file.c_str());
}

// The same with a file python-docx made: its lines' fields in their order
// in our DOCX, LibreOffice's reading without a field instruction as text.
TEST(DwRightToLeft, TableOfContentsOfAPythonDocxFile)
{
  TQELErrorManager errors;
  auto doc = docxtest::LoadDocx(errors, qeltest::ReadFile(qeltest::DataPath("rtflists/rtl-toc.docx")));
  const std::string pkg = DwRtlSave(doc.get());
  const std::string seq = DwRtlSequence(DwRtlPart(pkg, "word/document"));
  for (int line = 1; line <= 3; ++line) {
    const std::string n = std::to_string(line);
    EXPECT_NE(seq.find("#b{ PAGEREF _Toc" + n + " \\h }#s" + n + "#e"), std::string::npos) << line << ": " << seq;
  }
  ASSERT_TRUE(qeltest::RequireProgram("soffice", "libreoffice-writer-nogui"));
  const std::string file = qeltest::TempDir() + "/dw-rtl-toc-python-docx.docx";
  qeltest::WriteFile(file, pkg);
  const std::vector<qeltest::ConvertedFile> txt = qeltest::LibreOfficeConvert({file}, "txt:Text (encoded):UTF8");
  ASSERT_EQ(txt.size(), 1u);
  ASSERT_TRUE(txt[0].Ok()) << txt[0].Error;
  EXPECT_EQ(qeltest::ReadFile(txt[0].Output).find("PAGEREF"), std::string::npos) << qeltest::ReadFile(txt[0].Output);
  std::remove(file.c_str());
}

// LibreOffice converts what we write of a right-to-left document with a
// complex field in its footer (it refused such packages while footers were
// written end before begin; the corpus round trip has the Arabic and
// Persian reports that showed it).
TEST(DwRightToLeft, LibreOfficeConvertsOurs)
{
  ASSERT_TRUE(qeltest::RequireProgram("soffice", "libreoffice-writer-nogui"));
  const std::string dir = qeltest::TempDir();
  std::vector<std::string> files;
  {
    TQELErrorManager errors;
    auto doc = docxtest::LoadDocx(errors, DwRtlPackage());
    files.push_back(dir + "/dw-rtl-small.docx");
    qeltest::WriteFile(files.back(), DwRtlSave(doc.get()));
  }
  const std::vector<qeltest::ConvertedFile> txt = qeltest::LibreOfficeConvert(files, "txt:Text (encoded):UTF8");
  ASSERT_EQ(txt.size(), files.size());
  for (const qeltest::ConvertedFile& f : txt) EXPECT_TRUE(f.Ok()) << f.Input << ": " << f.Error;
  if (txt[0].Ok()) {
    EXPECT_NE(qeltest::ReadFile(txt[0].Output).find("body1"), std::string::npos);
  }
  for (const std::string& f : files) std::remove(f.c_str());
}

}  // namespace
