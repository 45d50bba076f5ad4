// Web pages read as a browser shows them: blocks break lines, each list is
// one list with its own numbers, a stray end tag in a table closes nothing,
// text before the first tag and damaged tags lose nothing, white space
// between blocks is no text, GBK's 0x80 is the euro sign and a picture that
// is not read keeps its alt text.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Platform/StringList.h"
#include "Platform/Streams.h"
#include "Platform/Strings.h"
#include "QEL/document/QELLogDocEditor.h"
#include "QEL/document/QELLogPara.h"
#include "QEL/document/QELLogParas.h"
#include "QEL/formats/QELHtmlEncoding.h"
#include "QEL/formats/QELReadHTML.h"
#include "QEL/foundation/QELCharRun.h"
#include "QEL/foundation/QELErrors.h"
#include "QEL/foundation/QELNumbering.h"
#include "QEL/foundation/QELTAP.h"
#include "QEL/layout/QELPaginateDoc.h"
#include "QEL/layout/TraceGDI.h"

namespace {

// A page read into a document; its paragraphs as "label|text" lines in
// document order (cells' paragraphs in place), numbered in one pass.
struct HbkDoc {
  TQELErrorManager Errors;
  TQELLogDocEditor Doc{aldtMain, &Errors, nullptr};
  qeltest::TTraceGDI Gdi{72};
  TQELClientArea Area;
  std::vector<std::string> Lines;
  int Tables = 0;

  explicit HbkDoc(const std::string& AHtml)
  {
    TReadOnlyMemoryStream in(AHtml.data(), int64_t(AHtml.size()));
    TQELReadHTML(&Doc).LoadFromStream(in, false);
    TQELPaginatorDoc pag(&Doc, &Gdi, &Area);
    TQELListCounters counters;
    Walk(Doc.GetLogParas(), pag, counters);
  }
  void Walk(TQELLogParas* AParas, TQELPaginatorDoc& APag, TQELListCounters& ACounters)
  {
    for (int32_t i = 0; i < AParas->Count(); ++i) {
      TQELLogParaItem* item = AParas->GetItems(i);
      if (item->Type_() == alptTable) {
        ++Tables;
        auto* t = static_cast<TQELTable*>(item);
        for (int32_t r = 0; r < t->Count(); ++r)
          for (int32_t c = 0; c < t->GetRows(r)->Count(); ++c) Walk(t->GetRows(r)->GetCells(c)->GetParas(), APag, ACounters);
        continue;
      }
      auto* p = static_cast<TQELLogPara*>(item);
      p->FNumbText.clear();
      APag.DoParaNumbering(p, ACounters);
      std::u16string t = p->GetText();
      for (char16_t& ch : t)
        if (ch == u'\r' || ch == u'\n') ch = u'/';
      Lines.push_back(U8(p->FNumbText) + "|" + U8(t));
    }
  }
  // The lines that hold text or a label.
  std::vector<std::string> Shown() const
  {
    std::vector<std::string> r;
    for (const std::string& l : Lines)
      if (l != "|") r.push_back(l);
    return r;
  }
};

struct HbkCase {
  const char* Html;
  std::vector<std::string> Lines;
};

void HbkCheck(const std::vector<HbkCase>& ACases)
{
  for (const HbkCase& c : ACases) {
    SCOPED_TRACE(c.Html);
    EXPECT_EQ(HbkDoc(c.Html).Shown(), c.Lines);
  }
}

// A division is a block: its start and end break the line, with or without
// text between, and blocks of names the tag table lacks (section, nav,
// figure ...) too. Inline elements keep the line.
TEST(ReadHTMLBlocks, DivisionsAreParagraphBoundaries)
{
  HbkCheck({
      {"<div>A</div><div>B</div>", {"|A", "|B"}},
      {"<div><div>four</div>five</div>", {"|four", "|five"}},
      {"<div>one<div>two</div>three</div>", {"|one", "|two", "|three"}},
      {"<div><div><div>a</div></div><div>b</div></div>c", {"|a", "|b", "|c"}},
      {"x<section>y</section>z", {"|x", "|y", "|z"}},
      {"<nav><a href='/'>Home</a><a href='/n'>News</a></nav><main>Body</main>", {"|HomeNews", "|Body"}},
      {"<figure><img src='x.png' alt='Map'><figcaption>Caption</figcaption></figure>", {"|Map", "|Caption"}},
      {"<article><header>Title</header>Text<footer>End</footer></article>", {"|Title", "|Text", "|End"}},
      {"<span>a</span><span>b</span> <b>c</b>", {"|ab c"}},
      {"<div>a</div> <div> </div> <div>b</div>", {"|a", "|b"}},
      {"<td>a</td><div>b</div>", {"|a", "|b"}},
      {"<li>a<div>b</div></li>", {"|a", "|b"}},
      {"<p>a</p>b<div>c</div>d", {"|a", "|b", "|c", "|d"}},
  });
}

// Each "ol" is one list counting 1, 2, 3 from its start, in the style of
// its type; an item's value sets its number and the next go on from it; a
// nested list is a list of its own; paragraphs of an item after its first
// carry no label.
TEST(ReadHTMLBlocks, NumberedListsCountFromTheirStart)
{
  HbkCheck({
      {"<ol><li>a<li>b<li>c</ol>", {"1.|a", "2.|b", "3.|c"}},
      {"<ol><li>a</li><li>b</li></ol><p>mid</p><ol><li>c</li></ol>", {"1.|a", "2.|b", "|mid", "1.|c"}},
      {"<ol start=5 type=i><li>x<li value=9>y<li>z</ol>", {"v.|x", "ix.|y", "x.|z"}},
      {"<ol start='0'><li>z</ol>", {"0.|z"}},
      {"<ol type=A><li>a<ol type=a><li>x<li>y</ol><li>b</ol>", {"A.|a", "a.|x", "b.|y", "B.|b"}},
      {"<ol><li>a<ul><li>u</ul><li>b</ol>", {"1.|a", "|u", "2.|b"}},
      {"<ol><li><p>a</p><p>more</p></li><li><div>b</div></li></ol>", {"1.|a", "|more", "2.|b"}},
      {"<ol><li value=3>c<li>d<li value=10>j<li>k</ol>", {"3.|c", "4.|d", "10.|j", "11.|k"}},
      {"<ol style='list-style-type:upper-roman'><li>a<li>b</ol>", {"I.|a", "II.|b"}},
      {"<ol><li>a<li><li>c</ol>", {"1.|a", "2.|", "3.|c"}},
      {"<ul><li>a<li>b</ul><ol><li>c</ol>", {"|a", "|b", "1.|c"}},
  });
}

// All items of one list element share one list definition (the DOCX save
// writes one list), an item's value a list counting with it.
TEST(ReadHTMLBlocks, OneListElementIsOneList)
{
  HbkDoc d("<ol><li>a<li>b<li>c</ol><ol><li>d</ol>");
  std::vector<const TQELNumberingsList*> lists;
  for (int32_t i = 0; i < d.Doc.GetLogParas()->Count(); ++i) {
    auto* n = dynamic_cast<TQELNumbering*>(d.Doc.GetLogParas()->GetParas(i)->GetPAPX()->GetNumbering());
    ASSERT_NE(n, nullptr);
    lists.push_back(n->FNumList);
  }
  ASSERT_EQ(lists.size(), 4u);
  EXPECT_EQ(lists[0], lists[1]);
  EXPECT_EQ(lists[1], lists[2]);
  EXPECT_NE(lists[2], lists[3]);
}

// An end tag that closes nothing open inside a table is ignored: the table
// keeps its rows and cells.
TEST(ReadHTMLBlocks, StrayEndTagsInTablesCloseNothing)
{
  struct Case {
    const char* Html;
    int Tables;
    std::vector<std::string> Lines;
  };
  const Case cases[] = {
      {"<center><table border=1></center><tr><td>Mo</td><td>0.39 - 0.46</td></tr><tr><td>Cr</td><td>0.2</td></tr>"
       "</table>",
       1, {"|Mo", "|0.39 - 0.46", "|Cr", "|0.2"}},
      {"<table></font></b><tr><td>a</span></td><td>b</div></td></tr></table>after", 1, {"|a", "|b", "|after"}},
      {"<table><tr><td>a<td>b<tr><td>c</table>", 1, {"|a", "|b", "|c"}},
      {"<div><table><tr><td>a</div>b</td></tr></table></div>c", 1, {"|ab", "|c"}},
      {"<table><tr><td>a</p></td></tr></ul><tr><td>b</td></tr></table>", 1, {"|a", "|b"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Html);
    HbkDoc d(c.Html);
    EXPECT_EQ(d.Tables, c.Tables);
    EXPECT_EQ(d.Shown(), c.Lines);
  }
}

// Text before the first tag is the page's first text; the clipboard's
// header is not.
TEST(ReadHTMLBlocks, TextBeforeTheFirstTagIsRead)
{
  HbkCheck({
      {"Hello <b>world</b> again", {"|Hello world again"}},
      {"Intro<p>para</p>", {"|Intro", "|para"}},
      {"a < b <i>c</i>", {"|a < b c"}},
      {"lead <!-- c --><html><body><p>x</p></body></html>", {"|lead", "|x"}},
      {"only text, no tag", {"|only text, no tag"}},
      {"Version:0.9\r\nStartHTML:0000000105\r\n<html><body>clip</body></html>", {"|clip"}},
  });
}

// White space between blocks (after "</p>", "</pre>" or "<body>") is no
// text, also when the next block keeps white space.
TEST(ReadHTMLBlocks, WhiteSpaceBetweenBlocksIsNoText)
{
  HbkCheck({
      {"<p>one</p>\n  <p><span style=\"white-space:pre-wrap\">two</span></p>", {"|one", "|two"}},
      {"<pre>a</pre>\n<pre>b</pre>", {"|a", "|b"}},
      {"<body>\n<pre>x</pre></body>", {"|x"}},
      {"<p>one</p>\n<p style='white-space:pre'>two</p>", {"|one", "|two"}},
      {"<div>a</div>\n <div style='white-space:pre-line'>b</div>", {"|a", "|b"}},
      {"<p>a <span style='white-space:pre'>b</span></p>", {"|a b"}},
      {"<p>a<span style='white-space:pre'>b</span></p>", {"|ab"}},
  });
}

// A page in GBK or gb18030 reads the byte 0x80 as the euro sign, as the
// browser's decoder does, also next to two-byte characters.
TEST(ReadHTMLBlocks, GbkEuroSign)
{
  for (const char* label : {"gb2312", "gbk", "gb18030", "x-gbk"}) {
    SCOPED_TRACE(label);
    const std::string page = std::string("<meta charset=") + label + "><p>\x80" "5 \xC4\xE3\x80</p>";
    EXPECT_EQ(HbkDoc(page).Shown(), (std::vector<std::string>{"|\xE2\x82\xAC" "5 \xE4\xBD\xA0\xE2\x82\xAC"}));
    TQELHtmlEncoding enc;
    ASSERT_TRUE(QELHtmlEncodingOfLabel(U16(label), enc));
    EXPECT_EQ(QELHtmlBytesToUtf8("\x80", enc), "\xE2\x82\xAC");
    // A 0x80 that is the second byte of a pair stays in its pair.
    EXPECT_EQ(U16(QELHtmlBytesToUtf8("\x81\x80", enc)).size(), 1u);
  }
}

// A picture that is not read keeps its alt text, apart from the words
// around it; one without alt shows nothing; nothing reads "Missing
// Picture"; the load says how many pictures were not read.
TEST(ReadHTMLBlocks, PicturesNotReadKeepTheirAltText)
{
  HbkCheck({
      {"<img src=\"http://example.com/logo.png\" alt=\"Company logo\"> text", {"|Company logo text"}},
      {"<p>a<img src='x.png' alt='B'>c</p>", {"|a B c"}},
      {"<p>a<img src='x.png'>c</p>", {"|ac"}},
      {"<p><img src='x.png' alt=''>c</p>", {"|c"}},
      {"<p><img src='a.png' alt='A'><img src='b.png' alt='B'></p><p>n</p>", {"|A B", "|n"}},
      {"<div>x</div><img src='a.png' alt='A'>", {"|x", "|A"}},
  });
  HbkDoc d("<p><img src='a.png' alt='A'><img src='b.png'></p>");
  TStringList said;
  d.Errors.GetMessages(said);
  ASSERT_EQ(said.Count(), 1);
  EXPECT_EQ(U8(said[0]), "2 pictures of the page not read: alt text stands in place");
}

// A stray quote inside a tag stays in the tag (as part of a name or a
// value) and the text outside it is read.
TEST(ReadHTMLBlocks, StrayQuotesInTagsLoseNothingOutside)
{
  HbkCheck({
      {"<p a=\"x\"\">Hello</p><p>World</p>", {"|Hello", "|World"}},
      {"<p a\"b=\"c\">Hello</p><p>World</p>", {"|Hello", "|World"}},
      {"<p style='a'x'>Hello</p><p>World</p>", {"|Hello", "|World"}},
      {"<p class=\"box>Hello</p><p>World</p>", {"|Hello", "|World"}},
      {"<p \"=x>Hello</p><p>World</p>", {"|Hello", "|World"}},
      {"<p title=\"a>b\">Hello</p>", {"|Hello"}},
  });
}

}  // namespace
