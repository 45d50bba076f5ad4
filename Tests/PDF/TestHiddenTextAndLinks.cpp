// What reaches the pages of hidden text, optional hyphens and links to
// bookmarks: hidden runs are kept in the document and its saves but left
// off every page (PDF and PNG alike), an optional hyphen is shown only
// where a row ends at it, and every link to a bookmark jumps to the page
// that shows the bookmark. Judged by poppler (pdftotext, -bbox) and qpdf
// (the file's annotations and named destinations).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "OracleSupport.h"
#include "PagesTestSupport.h"
#include "PdfTestSupport.h"
#include "Platform/Streams.h"
#include "Platform/Strings.h"
#include "QEL/docx/PackageTestSupport.h"
#include "QEL/docx/QELReadDOCX.h"
#include "QEL/docx/QELWriteDOCX.h"
#include "QEL/document/QELImportText.h"
#include "QEL/foundation/QELFields.h"
#include "QEL/formats/QELReadHTML.h"
#include "QEL/formats/QELReadRTF.h"
#include "QEL/formats/QELWriteHTML.h"
#include "QEL/formats/QELWriteRTF.h"
#include "TestSupport.h"

namespace {

const qeltest::TextNormalization kHiddenPdfText{.SpecialSpaces = true, .CollapseSpaces = true, .TrimLines = true,
                                                .DropEmptyLines = true};

std::unique_ptr<TQELLogDocEditor> HiddenLoadRtf(TQELErrorManager& AErrors, const std::string& ARtf)
{
  auto doc = std::make_unique<TQELLogDocEditor>(aldtMain, &AErrors, nullptr);
  TReadOnlyMemoryStream s(ARtf.data(), int64_t(ARtf.size()));
  TQELReadRTF(doc.get()).LoadFromStream(s, false);
  return doc;
}

std::string HiddenRtf(const std::string& ABody)
{
  return "{\\rtf1\\ansi{\\fonttbl{\\f0 Liberation Serif;}}{\\stylesheet{\\*\\cs15 \\v Secret;}}\\f0\\fs24 " + ABody +
         "\\par}";
}

// The first and last column holding ink on a painted page (-1 when none).
std::pair<int32_t, int32_t> HiddenInkColumns(const qelpages::TPagePixels& APage)
{
  int32_t first = -1, last = -1;
  for (int32_t y = 0; y < APage.Height; ++y)
    for (int32_t x = 0; x < APage.Width; ++x)
      if ((APage.At(x, y) & 0xFF) < 128) {
        if (first < 0 || x < first) first = x;
        last = std::max(last, x);
      }
  return {first, last};
}

TEST(HiddenText, KeptInTheDocumentAndLeftOffEveryPage)
{
  ASSERT_TRUE(qeltest::RequireProgram("pdftotext", "poppler-utils"));
  struct TCase {
    const char* Name;
    std::string Body;   // with hidden text or optional hyphens
    std::string Shown;  // the same line as it shows
    const char* Kept;   // what the document's text still holds
    const char* PdfText = nullptr;  // pdftotext's reading of it, when not Shown
  };
  const TCase cases[] = {
      {"a hidden group", "Before {\\v SECRET }after", "Before after", "SECRET"},
      {"hidden switched on and off", "Before \\v SECRET\\v0  after", "Before  after", "SECRET"},
      {"a character style that hides", "Before {\\cs15 SECRET }after", "Before after", "SECRET"},
      {"a hidden tab", "Left{\\v\\tab}Right", "LeftRight", "\t"},
      {"a hidden tab before a tab", "Left{\\v\\tab}\\tab Right", "Left\\tab Right", "\t\t", "Left\nRight"},
      {"an optional hyphen inside a row", "An opt\\-ional word", "An optional word", "opt\xC2\xAD" "ional"},
  };
  const std::pair<qelpages::TOurSave, const char*> paths[] = {{qelpages::TOurSave::None, "read"},
                                                              {qelpages::TOurSave::Docx, "our DOCX save"},
                                                              {qelpages::TOurSave::Rtf, "our RTF save"}};
  const std::string dir = qeltest::TempDir();
  for (const TCase& c : cases) {
    TQELErrorManager errors;
    const auto reference = HiddenLoadRtf(errors, HiddenRtf(c.Shown));
    const std::pair<int32_t, int32_t> shownInk = HiddenInkColumns(qelpages::PaintPages(*reference, 72).at(0));
    for (const auto& [path, pathName] : paths) {
      SCOPED_TRACE(std::string(c.Name) + ", " + pathName);
      const auto doc = qelpages::ThroughOurSave(errors, HiddenLoadRtf(errors, HiddenRtf(c.Body)), path);
      // The document (its text output, as LibreOffice's) keeps the text.
      EXPECT_NE(QELTextFileBytes(*doc).find(c.Kept), std::string::npos);
      const std::string pdf = qelpages::ExportPdf(*doc, dir + "/hidden.pdf");
      EXPECT_EQ(qeltest::NormalizeText(qelpages::PdfText(pdf), kHiddenPdfText),
                qeltest::NormalizeText(c.PdfText ? c.PdfText : c.Shown, kHiddenPdfText));
      // The PNG page shows the line as wide as the line without it.
      const std::pair<int32_t, int32_t> ink = HiddenInkColumns(qelpages::PaintPages(*doc, 72).at(0));
      EXPECT_EQ(ink.first, shownInk.first);
      EXPECT_NEAR(ink.second, shownInk.second, 1);
    }
  }
}

TEST(HiddenText, HtmlSaveKeepsItHidden)
{
  TQELErrorManager errors;
  const auto doc = HiddenLoadRtf(errors, HiddenRtf("Before {\\v SECRET }after"));
  TMemoryStream html;
  TQELWriteHTML(doc.get()).SaveToStream(html);
  const std::string page = html.AsString();
  EXPECT_NE(page.find("SECRET"), std::string::npos);
  EXPECT_NE(page.find("display: none"), std::string::npos) << page;
}

TEST(OptionalHyphen, ShownOnlyWhereARowEndsAtIt)
{
  ASSERT_TRUE(qeltest::RequireProgram("pdftotext", "poppler-utils"));
  // A narrow column of compound words that may break only at their
  // optional hyphens (read as the rows stand: plain pdftotext would join
  // a word broken at a row's end).
  std::string body = "\\ri4000 ";
  for (int i = 0; i < 8; ++i) body += "Donau\\-dampf\\-schiff ";
  TQELErrorManager errors;
  const auto doc = HiddenLoadRtf(errors, HiddenRtf(body));
  const std::string pdf = qelpages::ExportPdf(*doc, qeltest::TempDir() + "/hyphens.pdf");
  const qeltest::ProgramResult r = qeltest::RunProgram({"pdftotext", "-layout", "-enc", "UTF-8", pdf, "-"});
  ASSERT_TRUE(r.Succeeded()) << r.Describe();
  const std::string text = qeltest::NormalizeText(r.Out, kHiddenPdfText);
  std::istringstream lines(text);
  std::string joined;
  int broken = 0;
  for (std::string line; std::getline(lines, line);) {
    SCOPED_TRACE(line);
    EXPECT_EQ(line.find("\xC2\xAD"), std::string::npos) << "an optional hyphen drawn as a character";
    const size_t dash = line.find('-');
    if (dash != std::string::npos) {
      EXPECT_EQ(dash, line.size() - 1) << "a hyphen inside a row";
      ++broken;
      line.pop_back();
      joined += line;
    } else {
      joined += line + " ";
    }
  }
  EXPECT_GT(broken, 0) << text;
  std::string words;
  for (int i = 0; i < 8; ++i) words += "Donaudampfschiff ";
  EXPECT_EQ(joined, words) << text;
}

// A PDF's pages' heights, named destinations (page, top) and links (page,
// top, target page, target top) as qpdf finds them.
struct TBookmarkFacts {
  std::map<int32_t, double> Heights;
  std::map<std::string, std::pair<int32_t, double>> Dests;
  std::vector<std::vector<double>> Links;
};

TBookmarkFacts BookmarkFacts(const std::string& APdf)
{
  TBookmarkFacts r;
  for (const std::string& line : qelpdftest::LinkFacts(APdf)) {
    std::istringstream f(line);
    std::string kind;
    f >> kind;
    if (kind == "page") {
      int32_t page = 0;
      double h = 0;
      f >> page >> h;
      r.Heights[page] = h;
    } else if (kind == "dest") {
      std::string name;
      int32_t page = 0;
      double top = 0;
      f >> name >> page >> top;
      r.Dests[name] = {page, top};
    } else if (kind == "link") {
      std::vector<double> v(4);
      f >> v[0] >> v[1] >> v[2] >> v[3];
      r.Links.push_back(v);
    }
  }
  return r;
}

TEST(BookmarkLinks, EveryLinkJumpsToThePageShowingItsBookmark)
{
  ASSERT_TRUE(qeltest::RequireProgram("qpdf", "qpdf"));
  ASSERT_TRUE(qeltest::RequireProgram("pdftotext", "poppler-utils"));
  const auto loaded = qelpages::LoadDocx(qelpages::Fixture("bookmark-links.docx"));
  ASSERT_TRUE(loaded->Doc);
  const std::string pdf = qelpages::ExportPdf(*loaded->Doc, qeltest::TempDir() + "/bookmark-links.pdf");
  TBookmarkFacts facts = BookmarkFacts(pdf);
  std::map<int32_t, double>& heights = facts.Heights;
  std::map<std::string, std::pair<int32_t, double>>& dests = facts.Dests;
  const std::vector<std::vector<double>>& links = facts.Links;
  // Each bookmark is a named destination at the top of the row showing
  // its text, and the links to it (from the page given) jump there.
  struct TCase {
    const char* Bookmark;
    const char* Word;  // the bookmark's text
    int32_t LinksFromPage;
  };
  const TCase cases[] = {{"Alpha", "Alphaheading", 1}, {"Bravo", "Bravoheading", 1}, {"Contents", "Contents", 3}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Bookmark);
    ASSERT_TRUE(dests.count(c.Bookmark)) << "no named destination";
    const auto [page, top] = dests[c.Bookmark];
    const std::map<std::string, qelpages::TWordBox> words = qelpages::WordBoxes(pdf, page);
    ASSERT_TRUE(words.count(c.Word)) << "the destination is not on the page showing the bookmark";
    const double wordTop = heights[page] - words.at(c.Word).Y1;
    EXPECT_GE(top, wordTop - 1);
    EXPECT_LE(top, wordTop + 12);
    int32_t jumping = 0;
    for (const std::vector<double>& l : links)
      if (int32_t(l[0]) == c.LinksFromPage && int32_t(l[2]) == page && l[3] == top) ++jumping;
    EXPECT_EQ(jumping, 1);
  }
  // The link to a bookmark the document lacks is no link, and the export
  // says so.
  EXPECT_EQ(links.size(), 3u);
  for (const std::vector<double>& l : links) EXPECT_GT(l[2], 0) << "a link without a destination";
  EXPECT_NE(U8(loaded->Errors.GetText().GetText()).find("\"Missing\""), std::string::npos) << U8(loaded->Errors.GetText().GetText());
  // The fixture's hidden run and optional hyphen on page 1.
  const std::string first = qelpages::PdfText(pdf, 1);
  EXPECT_EQ(first.find("SECRETWORD"), std::string::npos);
  EXPECT_NE(first.find("optional hyphen"), std::string::npos) << first;
}

// A web page's links to the ids of its elements (a heading, a division, a
// span, a cell, a list item) jump to the page showing each element, as
// those to an anchor's name do; a link to an element the page hides goes
// nowhere and is no link.
TEST(BookmarkLinks, LinksToElementIdsOfAWebPageJumpThere)
{
  ASSERT_TRUE(qeltest::RequireProgram("qpdf", "qpdf"));
  ASSERT_TRUE(qeltest::RequireProgram("pdftotext", "poppler-utils"));
  std::string page = "<p><a href=\"#sec\">one</a> <a href=\"#box\">two</a> <a href=\"#word\">three</a> "
                     "<a href=\"#cell\">four</a> <a href=\"#item\">five</a> <a href=\"#gone\">six</a> "
                     "<a href=\"#anchor\">seven</a></p>";
  for (int i = 0; i < 60; ++i) page += "<p>Filler paragraph " + std::to_string(i) + " of the page.</p>";
  page += "<h2 id=sec>Sectionheading</h2><div id=box><p>Boxtext</p></div><p>Some <span id=word>Wordtarget</span></p>"
          "<table><tr><td id=cell>Celltext</td></tr></table><ul><li id=item>Itemtext</li></ul>"
          "<div id=gone style=\"display:none\">Gone</div><p><a name=anchor></a>Anchortext</p>";
  TQELErrorManager errors;
  TQELLogDocEditor doc(aldtMain, &errors, nullptr);
  TReadOnlyMemoryStream in(page.data(), int64_t(page.size()));
  TQELReadHTML(&doc).LoadFromStream(in, false);
  const std::string pdf = qelpages::ExportPdf(doc, qeltest::TempDir() + "/element-ids.pdf");
  const TBookmarkFacts facts = BookmarkFacts(pdf);
  const struct {
    const char* Id;
    const char* Word;
  } kTargets[] = {{"sec", "Sectionheading"}, {"box", "Boxtext"},   {"word", "Wordtarget"},
                  {"cell", "Celltext"},      {"item", "Itemtext"}, {"anchor", "Anchortext"}};
  for (const auto& t : kTargets) {
    SCOPED_TRACE(t.Id);
    ASSERT_TRUE(facts.Dests.count(t.Id)) << "no named destination";
    const auto [target, top] = facts.Dests.at(t.Id);
    EXPECT_GT(target, 1) << "the targets stand on a later page";
    EXPECT_TRUE(qelpages::WordBoxes(pdf, target).count(t.Word)) << "the destination is not on the page showing it";
    int32_t jumping = 0;
    for (const std::vector<double>& l : facts.Links)
      if (int32_t(l[0]) == 1 && int32_t(l[2]) == target && l[3] == top) ++jumping;
    EXPECT_EQ(jumping, 1);
  }
  EXPECT_FALSE(facts.Dests.count("gone"));
  EXPECT_EQ(facts.Links.size(), std::size(kTargets));
}

// Our DOCX, RTF and HTML saves link only to bookmarks the document has,
// under the bookmark's own name (a link spelt in another case, as Word
// finds bookmarks, gets the bookmark's spelling); a link to a bookmark the
// document lacks is written as its text alone, and each save says so once.
TEST(BookmarkLinks, OurSavesLinkOnlyToBookmarksTheDocumentHas)
{
  const auto loaded = qelpages::LoadDocx(qelpages::Fixture("bookmark-links.docx"));
  ASSERT_TRUE(loaded->Doc);
  TQELLogDocEditor& doc = *loaded->Doc;
  auto warned = [&] {
    const TStringList& texts = loaded->Errors.GetText();
    int32_t n = 0;
    for (int32_t i = 0; i < texts.Count(); ++i)
      if (texts.GetTag(i) == QELWarnLinkLeftOut && U8(texts[i]).find("\"Missing\"") != std::string::npos) ++n;
    return n;
  };
  loaded->Errors.Clear();
  TMemoryStream docx, rtf, html;
  TQELWriteDOCX(&doc).SaveToStream(docx);
  EXPECT_EQ(warned(), 1) << "DOCX";
  TQELWriteRTF(&doc).SaveToStream(rtf, nullptr);
  EXPECT_EQ(warned(), 2) << "RTF";
  TQELWriteHTML(&doc).SaveToStream(html);
  EXPECT_EQ(warned(), 3) << "HTML";
  struct TCase {
    const char* Format;
    std::string Saved;
    const char* Link;  // how it writes a link to the bookmark %s
  } cases[] = {
      {"DOCX", opctest::EntryOf(opctest::ReadZip(docx.AsString()), "word/document.xml"), "w:anchor=\"%s\""},
      {"RTF", rtf.AsString(), "HYPERLINK \\\\l \"%s\""},
      {"HTML", html.AsString(), "href=\"#%s\""},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Format);
    auto link = [&](const char* AName) {
      std::string l = c.Link;
      return l.replace(l.find("%s"), 2, AName);
    };
    for (const char* name : {"Alpha", "Bravo", "Contents"})
      EXPECT_NE(c.Saved.find(link(name)), std::string::npos) << link(name);
    for (const char* name : {"bravo", "Missing"}) EXPECT_EQ(c.Saved.find(link(name)), std::string::npos) << link(name);
    EXPECT_NE(c.Saved.find("Goes nowhere"), std::string::npos);
  }
}

}  // namespace
