// A right-to-left document through a read and a write: every story
// (body, headers, footers, notes, comments) keeps the file's order of
// runs, so a complex field in a footer is written begin, separate, end
// and LibreOffice converts the package.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <regex>
#include <string>
#include <vector>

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

// What a document part says, paragraph by paragraph: each paragraph's
// text and its field instructions (complex or simple, spaces collapsed),
// and each bookmark's name with the text inside it ("_GoBack" aside).
struct DwRtlDigest {
  std::vector<std::string> Paras;
  std::vector<std::string> Bookmarks;
};

std::string DwRtlUnescape(std::string AText)
{
  static const std::pair<const char*, const char*> kEntities[] = {
      {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&apos;", "'"}, {"&amp;", "&"}};
  for (const auto& [from, to] : kEntities)
    for (size_t at = AText.find(from); at != std::string::npos; at = AText.find(from, at + 1))
      AText.replace(at, std::strlen(from), to);
  return AText;
}

std::string DwRtlCollapse(const std::string& AText)
{
  std::string out;
  for (char c : AText)
    if (c != ' ' || (!out.empty() && out.back() != ' ')) out += c;
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

DwRtlDigest DwRtlDigestOf(const std::string& AXml)
{
  DwRtlDigest digest;
  const std::regex re(
      "<w:p((?: [^>]*?)?)(/?)>|</w:p>|<w:t(?: [^>]*)?>([^<]*)</w:t>|<w:instrText(?: [^>]*)?>([^<]*)</w:instrText>|"
      "<w:fldSimple [^>]*w:instr=\"([^\"]*)\"|<w:bookmarkStart ([^>]*)>|<w:bookmarkEnd ([^>]*)>|"
      "w:fldCharType=\"begin\"");
  const std::regex idRe("w:id=\"([^\"]*)\""), nameRe("w:name=\"([^\"]*)\"");
  struct Para {
    std::string Text, Instr;
  };
  std::vector<Para> open;  // paragraphs inside paragraphs (text boxes)
  std::map<std::string, size_t> marks;  // open bookmark id -> its entry
  std::vector<std::pair<std::string, std::string>> bookmarks;
  auto close = [&] {
    // One instruction per field, however many pieces hold it.
    std::string instr;
    std::string piece;
    for (const char c : open.back().Instr + "\x01")
      if (c != '\x01') {
        piece += c;
      } else {
        if (!DwRtlCollapse(piece).empty()) instr += "{" + DwRtlCollapse(piece) + "}";
        piece.clear();
      }
    digest.Paras.push_back(open.back().Text + " | " + instr);
    open.pop_back();
  };
  for (auto it = std::sregex_iterator(AXml.begin(), AXml.end(), re); it != std::sregex_iterator(); ++it) {
    const std::smatch& m = *it;
    std::smatch a;
    if (m.str(0).rfind("<w:p", 0) == 0) {
      open.emplace_back();
      if (m.str(2) == "/") close();
    } else if (m.str(0) == "</w:p>") {
      if (!open.empty()) close();
    } else if (m[3].matched) {
      const std::string text = DwRtlUnescape(m.str(3));
      if (!open.empty()) open.back().Text += text;
      for (const auto& [id, entry] : marks) bookmarks[entry].second += text;
    } else if (m[4].matched) {
      if (!open.empty()) open.back().Instr += DwRtlUnescape(m.str(4));
    } else if (m[5].matched) {
      if (!open.empty()) open.back().Instr += "\x01" + DwRtlUnescape(m.str(5));
    } else if (m.str(0).find("fldCharType") != std::string::npos) {
      if (!open.empty()) open.back().Instr += "\x01";
    } else if (m[6].matched) {
      const std::string attrs = m.str(6);
      if (std::regex_search(attrs, a, nameRe) && a.str(1) != "_GoBack") {
        const std::string name = a.str(1);
        if (std::regex_search(attrs, a, idRe)) {
          marks[a.str(1)] = bookmarks.size();
          bookmarks.emplace_back(name, "");
        }
      }
    } else if (m[7].matched) {
      const std::string attrs = m.str(7);
      if (std::regex_search(attrs, a, idRe)) marks.erase(a.str(1));
    }
  }
  for (const auto& [name, text] : bookmarks) digest.Bookmarks.push_back(name + "=" + text);
  std::sort(digest.Bookmarks.begin(), digest.Bookmarks.end());
  return digest;
}

// The first few places where two lists differ, for the message.
std::string DwRtlDiff(const std::vector<std::string>& AExpected, const std::vector<std::string>& AGot)
{
  std::string out;
  int shown = 0;
  for (size_t i = 0; i < std::max(AExpected.size(), AGot.size()) && shown < 8; ++i) {
    const std::string e = i < AExpected.size() ? AExpected[i] : "(none)", g = i < AGot.size() ? AGot[i] : "(none)";
    if (e == g) continue;
    out += "#" + std::to_string(i) + " expected [" + e + "]\n   got [" + g + "]\n";
    ++shown;
  }
  return out;
}

// The lines of a text, without the spaces that end them (LibreOffice keeps
// those of a paragraph with an outline level of its own, which we do not
// write).
std::vector<std::string> DwRtlLines(const std::string& AText)
{
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t end; (end = AText.find('\n', start)) != std::string::npos; start = end + 1)
    lines.push_back(AText.substr(start, end - start));
  lines.push_back(AText.substr(start));
  for (std::string& line : lines)
    while (!line.empty() && line.back() == ' ') line.pop_back();
  return lines;
}

// Read, written, read and written again: each right-to-left paragraph
// keeps its text and its fields' instructions, each bookmark its name and
// its text (the reader took fields and hyperlinks last first and lost the
// instruction of a field opened after them, and dropped the ends of
// bookmarks, so that a table of contents' references found no heading),
// and LibreOffice reads our save as it reads the original.
TEST(DwRightToLeft, ReadWriteReadKeepsFieldsAndBookmarks)
{
  ASSERT_TRUE(qeltest::RequireProgram("soffice", "libreoffice-writer-nogui"));
  const std::string dir = qeltest::TempDir();
  std::vector<std::string> files;
  for (const char* name : {"rtflists/rtl-toc.docx", "corpus-extra/docx/poi-stress004.docx"}) {
    SCOPED_TRACE(name);
    const std::string original = qeltest::ReadFile(qeltest::DataPath(name));
    ASSERT_FALSE(original.empty());
    TQELErrorManager errors;
    auto first = docxtest::LoadDocx(errors, original);
    const std::string once = DwRtlSave(first.get());
    auto second = docxtest::LoadDocx(errors, once);
    const std::string twice = DwRtlSave(second.get());
    const DwRtlDigest theirs = DwRtlDigestOf(DwRtlPart(original, "word/document"));
    const DwRtlDigest ours = DwRtlDigestOf(DwRtlPart(once, "word/document"));
    const DwRtlDigest again = DwRtlDigestOf(DwRtlPart(twice, "word/document"));
    EXPECT_TRUE(ours.Paras == theirs.Paras) << DwRtlDiff(theirs.Paras, ours.Paras);
    EXPECT_TRUE(again.Paras == ours.Paras) << DwRtlDiff(ours.Paras, again.Paras);
    EXPECT_TRUE(ours.Bookmarks == theirs.Bookmarks) << DwRtlDiff(theirs.Bookmarks, ours.Bookmarks);
    EXPECT_TRUE(again.Bookmarks == ours.Bookmarks) << DwRtlDiff(ours.Bookmarks, again.Bookmarks);
    const std::string base = dir + "/dw-rtl-rwr-" + std::to_string(files.size() / 2);
    files.push_back(base + "-original.docx");
    qeltest::WriteFile(files.back(), original);
    files.push_back(base + "-ours.docx");
    qeltest::WriteFile(files.back(), twice);
  }
  const std::vector<qeltest::ConvertedFile> txt = qeltest::LibreOfficeConvert(files, "txt:Text (encoded):UTF8");
  ASSERT_EQ(txt.size(), files.size());
  for (size_t i = 0; i + 1 < txt.size(); i += 2) {
    ASSERT_TRUE(txt[i].Ok() && txt[i + 1].Ok()) << txt[i].Error << txt[i + 1].Error;
    const std::string theirs = qeltest::ReadFile(txt[i].Output), ours = qeltest::ReadFile(txt[i + 1].Output);
    EXPECT_EQ(ours.find("Error: Reference source not found"), std::string::npos) << files[i + 1];
    EXPECT_EQ(ours.find("PAGEREF"), std::string::npos) << files[i + 1];
    EXPECT_TRUE(DwRtlLines(ours) == DwRtlLines(theirs))
        << files[i + 1] << "\n" << DwRtlDiff(DwRtlLines(theirs), DwRtlLines(ours));
  }
  for (const std::string& f : files) std::remove(f.c_str());
}

}  // namespace
