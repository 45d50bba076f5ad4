// The room the body gets on its pages: tables without rows or cells (which
// hold nothing) wherever they stand leave every page's text in place, and a
// header or footer taller than its room grows into the body's but leaves it
// a part of the page, so that no line of one is drawn over a line of
// another. Judged by poppler: the words of the PDF, their boxes, and the
// ink of the painted pages.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "OracleSupport.h"
#include "PagesTestSupport.h"
#include "Platform/Streams.h"
#include "QEL/docx/DocxReaderTestSupport.h"
#include "QEL/formats/QELReadHTML.h"
#include "TestSupport.h"

namespace {

struct TRoomWord {
  double X1 = 0, Y1 = 0, X2 = 0, Y2 = 0;
  std::string Text;
};

// Every word box of every page of APdf (pdftotext -bbox), page by page.
std::vector<std::vector<TRoomWord>> RoomPageWords(const std::string& APdf)
{
  const qeltest::ProgramResult r = qeltest::RunProgram({"pdftotext", "-bbox", APdf, "-"});
  EXPECT_TRUE(r.Succeeded()) << r.Describe();
  std::vector<std::vector<TRoomWord>> pages;
  static const std::regex re(
      "<page [^>]*>|<word xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\" xMax=\"([0-9.]+)\" yMax=\"([0-9.]+)\">([^<]*)</word>");
  for (auto it = std::sregex_iterator(r.Out.begin(), r.Out.end(), re); it != std::sregex_iterator(); ++it) {
    const std::smatch& m = *it;
    if (!m[1].matched) {
      pages.emplace_back();
    } else if (!pages.empty()) {
      pages.back().push_back(TRoomWord{std::stod(m[1].str()), std::stod(m[2].str()), std::stod(m[3].str()),
                                       std::stod(m[4].str()), m[5].str()});
    }
  }
  return pages;
}

// Two words of one page drawn over each other (their boxes share more
// than a sliver), named; empty when there are none.
std::string RoomOverprint(const std::vector<std::vector<TRoomWord>>& APages)
{
  for (size_t p = 0; p < APages.size(); ++p) {
    const std::vector<TRoomWord>& words = APages[p];
    for (size_t i = 0; i < words.size(); ++i)
      for (size_t j = i + 1; j < words.size(); ++j) {
        const TRoomWord &a = words[i], &b = words[j];
        const double dx = std::min(a.X2, b.X2) - std::max(a.X1, b.X1);
        const double dy = std::min(a.Y2, b.Y2) - std::max(a.Y1, b.Y1);
        if (dx > 1.0 && dy > 1.0)
          return "page " + std::to_string(p + 1) + ": \"" + a.Text + "\" and \"" + b.Text + "\"";
      }
  }
  return "";
}

std::string RoomPdf(TQELLogDocEditor& ADoc, const std::string& AName)
{
  return qelpages::ExportPdf(ADoc, qeltest::TempDir() + "/bodyroom-" + AName + ".pdf");
}

std::unique_ptr<TQELLogDocEditor> RoomHtml(TQELErrorManager& AErrors, const std::string& AHtml)
{
  auto doc = std::make_unique<TQELLogDocEditor>(aldtMain, &AErrors, nullptr);
  TReadOnlyMemoryStream s(AHtml.data(), int64_t(AHtml.size()));
  TQELReadHTML reader(doc.get());
  reader.LoadFromStream(s, false);
  return doc;
}

const std::string kHeaderRel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/header";
const std::string kFooterRel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/footer";

// A section whose default header and footer are the parts rIdH and rIdF
// (a US letter page, one-inch margins, half-inch header and footer).
std::string RoomSectPr(bool AHeader, bool AFooter)
{
  return std::string("<w:sectPr>") + (AHeader ? "<w:headerReference w:type=\"default\" r:id=\"rIdH\"/>" : "") +
         (AFooter ? "<w:footerReference w:type=\"default\" r:id=\"rIdF\"/>" : "") +
         "<w:pgSz w:w=\"12240\" w:h=\"15840\"/><w:pgMar w:top=\"1440\" w:right=\"1440\" w:bottom=\"1440\" "
         "w:left=\"1440\" w:header=\"720\" w:footer=\"720\" w:gutter=\"0\"/></w:sectPr>";
}

std::vector<docxtest::TPart> RoomParts(const std::string& AHeader, const std::string& AFooter)
{
  std::vector<docxtest::TPart> parts;
  if (!AHeader.empty()) parts.push_back({"word/header1.xml", docxtest::WordPart("hdr", AHeader), "header", "rIdH"});
  if (!AFooter.empty()) parts.push_back({"word/footer1.xml", docxtest::WordPart("ftr", AFooter), "footer", "rIdF"});
  return parts;
}

std::string RoomPara(const std::string& AText) { return docxtest::ParaXml(docxtest::TextRun(AText)); }

// A table of the grid only (ACellless: one row without cells).
std::string EmptyTable(bool ACellless)
{
  return std::string("<w:tbl><w:tblPr><w:tblW w:w=\"0\" w:type=\"auto\"/></w:tblPr>"
                     "<w:tblGrid><w:gridCol w:w=\"2000\"/></w:tblGrid>") +
         (ACellless ? "<w:tr></w:tr>" : "") + "</w:tbl>";
}

}  // namespace

// A table without rows or cells holds nothing and takes no room: the text
// around it is on the pages wherever it stands (first in the body, last,
// several in a row, first in a cell or all a cell holds, first in a
// header), in the PDF and on the painted pages.
TEST(BodyRoom, TablesWithoutRowsOrCellsLeaveThePagesText)
{
  ASSERT_TRUE(qeltest::RequireProgram("pdftotext", "poppler-utils"));
  struct TCase {
    const char* Name;
    std::string Body, Header;
    std::vector<std::string> Words;
  };
  for (const bool cellless : {false, true}) {
    const std::string t = EmptyTable(cellless);
    const std::string cell = "<w:tc><w:tcPr><w:tcW w:w=\"2000\" w:type=\"dxa\"/></w:tcPr>";
    const TCase cases[] = {
        {"first in the body", t + RoomPara("AFTERFIRST"), "", {"AFTERFIRST"}},
        {"last in the body", RoomPara("BEFORELAST") + t, "", {"BEFORELAST"}},
        {"two between paragraphs", RoomPara("ONEMID") + t + t + RoomPara("TWOMID"), "", {"ONEMID", "TWOMID"}},
        {"first in a cell, all of another",
         "<w:tbl><w:tblGrid><w:gridCol w:w=\"2000\"/><w:gridCol w:w=\"2000\"/></w:tblGrid><w:tr>" + cell + t +
             RoomPara("CELLTEXT") + "</w:tc>" + cell + t + "</w:tc></w:tr></w:tbl>" + RoomPara("AFTERCELLS"),
         "",
         {"CELLTEXT", "AFTERCELLS"}},
        {"first in the header", RoomPara("BODYTEXT"), t + t + RoomPara("HEADTEXT"), {"BODYTEXT", "HEADTEXT"}},
    };
    for (const TCase& c : cases) {
      SCOPED_TRACE(std::string(c.Name) + (cellless ? ", a row without cells" : ", no row"));
      TQELErrorManager errors;
      const std::unique_ptr<TQELLogDocEditor> doc = docxtest::LoadDocx(
          errors, docxtest::MakeDocx(c.Body + RoomSectPr(!c.Header.empty(), false), RoomParts(c.Header, "")));
      const std::string text = qelpages::PdfText(RoomPdf(*doc, "rowless"));
      for (const std::string& w : c.Words) EXPECT_NE(text.find(w), std::string::npos) << w << " in\n" << text;
      const std::vector<qelpages::TPagePixels> painted = qelpages::PaintPages(*doc, 36);
      ASSERT_FALSE(painted.empty());
      const qelpages::TPagePixels& first = painted[0];
      EXPECT_GT(first.Width * first.Height - first.Count(0xFFFFFF, 60), 20) << "the first painted page is blank";
    }
  }
  // The same from HTML: an empty table first, a table of one empty row.
  for (const char* html : {"<html><body><table></table><p>AFTERHTML</p></body></html>",
                           "<html><body><table><tr></tr></table><p>AFTERHTML</p></body></html>"}) {
    SCOPED_TRACE(html);
    TQELErrorManager errors;
    const std::unique_ptr<TQELLogDocEditor> doc = RoomHtml(errors, html);
    EXPECT_NE(qelpages::PdfText(RoomPdf(*doc, "rowless-html")).find("AFTERHTML"), std::string::npos);
  }
}

// A header or footer of many lines grows into the body's room as far as
// the body keeps a fifth of the page between the header's and the footer's
// distances from the edges; the header grows first. No line is drawn over
// another, every body paragraph is on a page, the body begins below the
// header's last drawn line and ends above the footer's first.
TEST(BodyRoom, TallHeadersAndFootersLeaveTheBodyItsRoom)
{
  ASSERT_TRUE(qeltest::RequireProgram("pdftotext", "poppler-utils"));
  struct TCase {
    int Header, Footer;
  };
  const int kBody = 120;
  auto lines = [](const char* APrefix, int ACount) {
    std::string xml;
    for (int i = 0; i < ACount; ++i) xml += RoomPara(APrefix + std::to_string(i));
    return xml;
  };
  for (const TCase c : {TCase{1, 1}, TCase{20, 0}, TCase{60, 0}, TCase{5, 60}, TCase{60, 60}, TCase{80, 3}}) {
    SCOPED_TRACE("a header of " + std::to_string(c.Header) + " lines, a footer of " + std::to_string(c.Footer));
    TQELErrorManager errors;
    const std::unique_ptr<TQELLogDocEditor> doc = docxtest::LoadDocx(
        errors, docxtest::MakeDocx(lines("Body", kBody) + RoomSectPr(c.Header > 0, c.Footer > 0),
                                   RoomParts(lines("Head", c.Header), lines("Foot", c.Footer))));
    const std::vector<std::vector<TRoomWord>> pages = RoomPageWords(RoomPdf(*doc, "tall"));
    ASSERT_FALSE(pages.empty());
    EXPECT_EQ(RoomOverprint(pages), "");
    std::vector<bool> seen(kBody, false);
    for (const std::vector<TRoomWord>& words : pages) {
      double headBottom = 0, bodyTop = 1e9, bodyBottom = 0, footTop = 1e9;
      for (const TRoomWord& w : words) {
        if (w.Text.rfind("Head", 0) == 0) headBottom = std::max(headBottom, w.Y2);
        if (w.Text.rfind("Foot0", 0) == 0) footTop = std::min(footTop, w.Y1);
        if (w.Text.rfind("Body", 0) == 0) {
          bodyTop = std::min(bodyTop, w.Y1);
          bodyBottom = std::max(bodyBottom, w.Y2);
          const int n = std::stoi(w.Text.substr(4));
          if (n >= 0 && n < kBody) seen[size_t(n)] = true;
        }
      }
      ASSERT_LT(bodyTop, 1e9) << "a page without body text";
      EXPECT_LE(headBottom, bodyTop);
      EXPECT_LE(bodyBottom, footTop);
      // The body's fifth of the 720 points between the distances.
      EXPECT_GE(792 - 36 - bodyTop, 144 - 2) << "the body begins too low";
    }
    EXPECT_EQ(std::count(seen.begin(), seen.end(), false), 0) << "body paragraphs missing from the PDF";
  }
  // An HTML page header of 60 lines.
  std::string html = "<html><body><header>";
  for (int i = 0; i < 60; ++i) html += "<p>Head" + std::to_string(i) + "</p>";
  html += "</header>";
  for (int i = 0; i < kBody; ++i) html += "<p>Body" + std::to_string(i) + "</p>";
  TQELErrorManager errors;
  const std::unique_ptr<TQELLogDocEditor> doc = RoomHtml(errors, html + "</body></html>");
  const std::vector<std::vector<TRoomWord>> pages = RoomPageWords(RoomPdf(*doc, "tall-html"));
  ASSERT_FALSE(pages.empty());
  EXPECT_EQ(RoomOverprint(pages), "");
  EXPECT_LT(pages.size(), size_t(kBody / 3)) << "the body's room holds a few lines only";
}

// Each printed page has its own text area: a first page with a short header
// and the pages after it with a tall one (and the other way round) show
// their body below their own header, over none of its lines.
TEST(BodyRoom, EachPrintedPageBeginsBelowItsOwnHeader)
{
  ASSERT_TRUE(qeltest::RequireProgram("pdftotext", "poppler-utils"));
  auto lines = [](const char* APrefix, int ACount) {
    std::string xml;
    for (int i = 0; i < ACount; ++i) xml += RoomPara(APrefix + std::to_string(i));
    return xml;
  };
  for (const bool tallFirst : {false, true}) {
    SCOPED_TRACE(tallFirst ? "the first page's header tall" : "the other pages' header tall");
    const std::string sect =
        "<w:sectPr><w:headerReference w:type=\"default\" r:id=\"rIdH\"/><w:headerReference w:type=\"first\" "
        "r:id=\"rIdG\"/><w:pgSz w:w=\"12240\" w:h=\"15840\"/><w:pgMar w:top=\"1440\" w:right=\"1440\" "
        "w:bottom=\"1440\" w:left=\"1440\" w:header=\"720\" w:footer=\"720\" w:gutter=\"0\"/><w:titlePg/></w:sectPr>";
    std::vector<docxtest::TPart> parts = RoomParts(lines("Head", tallFirst ? 1 : 12), "");
    parts.push_back({"word/header2.xml", docxtest::WordPart("hdr", lines("Head", tallFirst ? 12 : 1)), "header", "rIdG"});
    TQELErrorManager errors;
    const std::unique_ptr<TQELLogDocEditor> doc =
        docxtest::LoadDocx(errors, docxtest::MakeDocx(lines("Body", 150) + sect, parts));
    const std::vector<std::vector<TRoomWord>> pages = RoomPageWords(RoomPdf(*doc, "own-header"));
    ASSERT_GE(pages.size(), 3u);
    EXPECT_EQ(RoomOverprint(pages), "");
    // Every line of each page's own header is there, and the body below it.
    for (size_t p = 0; p < pages.size(); ++p) {
      SCOPED_TRACE("page " + std::to_string(p + 1));
      size_t heads = 0;
      double headBottom = 0, bodyTop = 1e9;
      for (const TRoomWord& w : pages[p]) {
        if (w.Text.rfind("Head", 0) == 0) ++heads, headBottom = std::max(headBottom, w.Y2);
        if (w.Text.rfind("Body", 0) == 0) bodyTop = std::min(bodyTop, w.Y1);
      }
      EXPECT_EQ(heads, size_t((p == 0) == tallFirst ? 12 : 1));
      EXPECT_LE(headBottom, bodyTop);
    }
  }
}

// A few seeds of the hand-run sweep (Tools/sweep_page_room.py, run with
// hundreds of seeds by hand): random documents with empty and row-less
// tables anywhere, headers and footers of up to 80 lines and bullet levels
// with number places; our text and LibreOffice's text of our DOCX save hold
// LibreOffice's words of the original, and no page draws a word over another.
TEST(BodyRoom, ASweepOfRandomDocumentsFindsNothing)
{
  ASSERT_TRUE(qeltest::RequirePythonModule("docx", "python3-docx"));
  ASSERT_TRUE(qeltest::RequireProgram("pdftotext", "poppler-utils"));
  char self[4096] = {};
  const ssize_t n = readlink("/proc/self/exe", self, sizeof(self) - 1);
  ASSERT_GT(n, 0);
  std::string host(self, size_t(n));
  host = host.substr(0, host.rfind('/'));
  host = host.substr(0, host.rfind('/')) + "/Examples/qelconvert/qelconvert";
  ASSERT_EQ(access(host.c_str(), X_OK), 0) << "build the qelconvert target first: " << host;
  const std::string tool = qeltest::DataPath("../../Tools/sweep_page_room.py");
  const qeltest::ProgramResult r =
      qeltest::RunProgram({qeltest::DebianPython(), "-B", tool, host, qeltest::TempDir(), "1", "3", "--cache",
                           qeltest::OracleCacheDir()},
                          std::chrono::seconds(600));
  EXPECT_TRUE(r.Succeeded()) << r.Describe();
  EXPECT_NE(r.Out.find("3 documents, 0 with findings"), std::string::npos) << r.Out;
}
