/*
 * Tests an HTML import in its two stages: bytes parsed into a node tree, and that tree read into a
 * document of paragraphs, character runs and tables. HrTree stops after the first stage, so its
 * tests look at nodes, the place of text and the decoding. HrDoc puts a reader over an editor that
 * lives as long as the fixture, and its tests look at text, formatting, table shape and reported
 * errors. Most pages come from strings through a memory stream; tests that need files beside a
 * page write them with HrFolder and load by path. Measured lengths are in points, so a pixel value
 * from a page turns up multiplied by 0.75.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "LimitTestSupport.h"
#include "Platform/Streams.h"
#include "QEL/document/QELLogDocEditor.h"
#include "QEL/document/QELLogPara.h"
#include "QEL/document/QELLogParas.h"
#include "QEL/formats/QELCSSParse.h"
#include "QEL/formats/QELHtmlDOM.h"
#include "QEL/formats/QELReadHTML.h"
#include "QEL/foundation/QELCHP.h"
#include "QEL/foundation/QELCharRun.h"
#include "QEL/foundation/QELErrors.h"
#include "QEL/foundation/QELFields.h"
#include "QEL/foundation/QELHTMLUtils.h"
#include "QEL/foundation/QELNumbering.h"
#include "QEL/foundation/QELPAP.h"
#include "QEL/foundation/QELTAP.h"
#include "TestSupport.h"

namespace {

// ---- Tree ---------------------------------------------------------------------------

struct HrTree {
  // Declared before Dom, which is built with its address. Members are destroyed in reverse order,
  // so the style sheet also outlives the tree that points to it.
  TZoCSS Css;
  TQELHtmlDOM Dom{&Css};
  explicit HrTree(const std::string& AHtml)
  {
    // The size is passed along with the pointer, so a page with zero bytes in it, such as the
    // UTF-16 one below, is read to its end. The stream ends with this constructor; what the tests
    // look at later has to be held by Dom.
    TReadOnlyMemoryStream s(AHtml.data(), int64_t(AHtml.size()));
    Dom.LoadFromStreamHtml(s);
  }
  // Walks tag names separated by "/" from the root, as in "html/body/p". The first name is that of
  // a top-level element, so a page written without an html tag is searched from "body" or "p". A
  // null result stays null through the cast, and callers check it before use.
  TXpgHtmlDOMNode* Find(const char16_t* APath) const { return static_cast<TXpgHtmlDOMNode*>(Dom.Root()->Find(APath, false)); }
};

// The same markup is parsed twice, and the document type alone decides whether a div start tag
// ends the open paragraph.
TEST(HtmlDOM, BlockStartClosesAParagraphOnlyWithoutDocumentType)
{
  // The div closes the p, so body gets two children: the p at 0 and the div at 1.
  HrTree plain("<html><body><p>a<div>b</div></body></html>");
  TXpgHtmlDOMNode* body = plain.Find(u"html/body");
  ASSERT_NE(body, nullptr);
  ASSERT_EQ(body->Count(), 2);
  EXPECT_EQ(body->GetItems(1)->FHtmlTag, zotDIV);

  // With a document type the p stays open and the div becomes its single child. Doctype() gives
  // the text between "<!" and ">", without either of them.
  HrTree typed("<!DOCTYPE html><html><body><p>a<div>b</div></body></html>");
  EXPECT_EQ(typed.Dom.Doctype(), u"DOCTYPE html");
  TXpgHtmlDOMNode* p = typed.Find(u"html/body/p");
  ASSERT_NE(p, nullptr);
  ASSERT_EQ(p->Count(), 1);
  EXPECT_EQ(p->GetItems(0)->FHtmlTag, zotDIV);
}

// Text that comes before an element's first child is stored in the element's own FContent; text
// that follows a child becomes a text node among the children. Code that collects text has to
// visit both places to keep the order.
TEST(HtmlDOM, TextKeepsItsPlaceBetweenChildren)
{
  HrTree t("<p>a<b>x</b>y</p>");
  TXpgHtmlDOMNode* p = t.Find(u"p");
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->FContent, u"a");
  ASSERT_EQ(p->Count(), 2);
  EXPECT_EQ(p->GetItems(0)->FContent, u"x");
  EXPECT_EQ(p->GetItems(0)->FIndex, 0);
  EXPECT_TRUE(p->GetItems(1)->IsText());
  EXPECT_EQ(p->GetItems(1)->FContent, u"y");
  // A text node has -1 where an element has its number among its element siblings.
  EXPECT_EQ(p->GetItems(1)->FIndex, -1);

  // A void element holds the text after it and has no children.
  HrTree br("<p>a<br>b<i>c</i></p>");
  TXpgHtmlDOMNode* brNode = br.Find(u"p/br");
  ASSERT_NE(brNode, nullptr);
  EXPECT_EQ(brNode->FContent, u"b");
  EXPECT_EQ(brNode->Count(), 0);
  // The two children are the br and the i. The "b" sits in the br's FContent, so there is no text
  // node between them to count.
  EXPECT_EQ(br.Find(u"p")->Count(), 2);

  // Text after a comment or a conditional marker stays in the element.
  HrTree c("<p>a<!-- note -->b<![if !x]>c<![endif]>d</p>");
  EXPECT_EQ(c.Find(u"p")->FContent, u"abcd");
  // ... also after a comment holding "<" or ">", a bogus comment, a
  // processing instruction, and one more comment right after the first.
  HrTree c2("<p>a<!-- x < y > z -->b<!x>c<?php echo 1 ?>d<!--1--><!--2-->e</p>");
  EXPECT_EQ(c2.Find(u"p")->FContent, u"abcde");
  // A comment cut off by the end of the page takes the rest with it.
  HrTree c3("<p>a<!-- open <b>x</b>");
  EXPECT_EQ(c3.Find(u"p")->FContent, u"a");
  // The b element stands inside the unclosed comment, so it makes no node either.
  EXPECT_EQ(c3.Find(u"p")->Count(), 0);
}

TEST(HtmlDOM, StrayEndTagsCloseNothing)
{
  // An end tag of nothing open is ignored; "</br>" closes nothing; a "p"
  // ends the open "p".
  HrTree t("<body><p>a</span>b<p>c</br>d</body>");
  TXpgHtmlDOMNode* body = t.Find(u"body");
  ASSERT_NE(body, nullptr);
  // The second "<p>" ends the first one, so the paragraphs are siblings and not nested.
  ASSERT_EQ(body->Count(), 2);
  EXPECT_EQ(body->GetItems(0)->FContent, u"ab");
  EXPECT_EQ(body->GetItems(1)->FContent, u"cd");
  // Upper-case names give the same ids; attributes are found in any case.
  HrTree u("<BODY><A HREF='x'>y</A></BODY>");
  TXpgHtmlDOMNode* a = u.Find(u"body/a");
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->FHtmlTag, zotA);
  EXPECT_EQ(a->Attr(u"href"), u"x");
  // The attribute keeps its name as the page wrote it; the lookup by Attr is what ignores case.
  EXPECT_EQ(a->FAttributes[0]->FName, u"HREF");
}

// Selectors such as nth-child count elements, so the line breaks between list items must not shift
// the numbers although they take up places in the child list.
TEST(HtmlDOM, ElementChildrenAreNumberedAndTextNodesAreNot)
{
  HrTree t("<ul><li>1</li>\n<li>2</li>\n<li>3</li></ul>");
  TXpgHtmlDOMNode* ul = t.Find(u"ul");
  ASSERT_NE(ul, nullptr);
  std::vector<int32_t> idx;
  for (int32_t i = 0; i < ul->Count(); ++i) idx.push_back(ul->GetItems(i)->FIndex);
  // The five children are li, line break, li, line break, li. GetItems counts them all, while
  // FIndex counts just the three elements.
  EXPECT_EQ(idx, (std::vector<int32_t>{0, -1, 1, -1, 2}));
  // The argument is the element number counted from 0, not the place in the list: 2 finds the
  // third li, which is GetItems(4).
  EXPECT_EQ(ul->GetNthChild(2)->FContent, u"3");
  // Steps over the line break at 3 and arrives at the li at 2.
  EXPECT_EQ(ul->GetItems(4)->PrevSiblingNotText(), ul->GetItems(2));
}

// Shows which label wins when a page names its encoding in several ways, and how the bytes decide
// when it names none. A meta label beats the XML declaration, and either of them beats what the
// bytes look like.
TEST(HtmlDOM, DecodingFollowsTheDocument)
{
  // These two bytes tell the decodings apart: read as UTF-8 they are one character, U+00E4, and
  // read in a single-byte Western code page they are two, U+00C3 and U+00A4.
  const std::string umlaut = "\xC3\xA4";  // "ä" in UTF-8
  struct Case {
    const char* Name;
    std::string Html;
    std::u16string Text;
  } cases[] = {
      {"none, bytes not UTF-8: windows-1252", "<body><p>" + umlaut + "\xE4\x80</p></body>", u"\u00C3\u00A4\u00E4\u20AC"},
      {"none, bytes UTF-8: UTF-8", "<body><p>" + umlaut + "</p></body>", u"\u00E4"},
      {"xml declaration", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<html><body><p>" + umlaut + "</p></body></html>",
       u"\u00E4"},
      {"xml declaration of another page", "<?xml version='1.0' encoding='iso-8859-1'?><body><p>" + umlaut + "</p></body>",
       u"\u00C3\u00A4"},
      {"declared page over UTF-8 bytes",
       "<head><meta http-equiv=content-type content='text/html; charset=windows-1252'></head><body><p>" + umlaut +
           "</p></body>",
       u"\u00C3\u00A4"},
      {"meta over xml declaration",
       "<?xml version=\"1.0\" encoding=\"utf-8\"?><head><meta charset=windows-1251></head><body><p>\xC0</p></body>",
       u"\u0410"},
      {"meta content", "<head><meta http-equiv='Content-Type' content='text/html; charset=UTF-8'></head><body><p>" +
                           umlaut + "</p></body>",
       u"\u00E4"},
      {"meta charset", "<head><meta charset=\"utf-8\"></head><body><p>" + umlaut + "</p></body>", u"\u00E4"},
      {"utf-8 bom", "\xEF\xBB\xBF<body><p>" + umlaut + "</p></body>", u"\u00E4"},
      {"other charset", "<head><meta charset=iso-8859-1></head><body><p>\xE4</p></body>", u"\u00E4"},
      {"code page",
       "<head><meta http-equiv=Content-Type content='text/html; charset=windows-1251'></head><body><p>\xC0</p></body>",
       u"\u0410"},
      {"content without http-equiv is no label",
       "<head><meta content='text/html; charset=windows-1251'></head><body><p>\xC0</p></body>", u"\u00C0"},
      {"iso page",
       "<head><meta http-equiv=content-type content='text/html; charset=iso-8859-6'></head><body><p>\xC7</p></body>",
       u"\u0627"},
  };
  // Without a label, bytes that form valid UTF-8 are read as UTF-8 and others as windows-1252. In
  // the first case the lone 0xE4 0x80 at the end breaks UTF-8, so the whole text is windows-1252
  // and 0x80 becomes U+20AC. The meta that has content but no http-equiv falls under the same
  // rule: its 0xC0 comes out as U+00C0 and not as the Cyrillic U+0410.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    HrTree t(c.Html);
    // The parser adds no html element of its own, so body is a top-level node unless the page
    // wrote the html tag. One of the pages does, hence the second path.
    TXpgHtmlDOMNode* p = t.Find(u"body/p");
    if (!p) p = t.Find(u"html/body/p");
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->FContent, c.Text);
  }
  // UTF-16 with a byte-order mark.
  std::string le = "\xFF\xFE";
  // Builds little-endian UTF-16 by putting a zero byte after each character. That works for code
  // points up to U+00FF, whose high byte is zero: 0xE4 0x00 is U+00E4.
  for (char ch : std::string("<p>x\xE4</p>")) {
    le.push_back(ch == '\xE4' ? '\xE4' : ch);
    le.push_back('\0');
  }
  HrTree t(le);
  ASSERT_NE(t.Find(u"p"), nullptr);
  EXPECT_EQ(t.Find(u"p")->FContent, u"x\u00E4");
}

// Old pages wrap their sheet in comment marks to hide it from browsers without style support.
// Inside a style element the marks must not drop the rules, and the parsed selectors land in the
// sheet that was handed to the DOM.
TEST(HtmlDOM, StyleInACommentReachesTheStyleSheet)
{
  HrTree t("<html><head><style><!-- p { color: red } --></style></head></html>");
  EXPECT_NE(t.Css.GetSelector(u"p"), nullptr);
}

// Opens 100000 elements, which would exhaust the stack of a recursive walk if the tree grew as
// deep. Text inside the dropped levels, and text after their end tags, still has to be found in
// the tree.
TEST(HtmlDOM, DeepNestingStopsAtTheCapAndKeepsItsText)
{
  std::string html;
  for (int i = 0; i < 100000; ++i) html += "<div>";
  html += "deep";
  for (int i = 0; i < 100000; ++i) html += "</div>";
  html += "after";
  HrTree t(html);
  int depth = 0;
  std::u16string text;
  // Goes down one element per level in a loop, not by recursion, and gathers FContent and text
  // nodes on the way. If a level had several element children the walk would follow the last one.
  // It ends at a node that has no element child.
  for (TXpgHtmlDOMNode* n = t.Dom.Root(); n; ++depth) {
    text += n->FContent;
    TXpgHtmlDOMNode* next = nullptr;
    for (int32_t i = 0; i < n->Count(); ++i) {
      if (n->GetItems(i)->IsText()) text += n->GetItems(i)->FContent;
      else next = n->GetItems(i);
    }
    n = next;
  }
  // Leaves some room above the 512 levels that the reader's message further down names as the
  // limit.
  EXPECT_LE(depth, 600);
  EXPECT_NE(text.find(u"deep"), std::u16string::npos);
  EXPECT_NE(text.find(u"after"), std::u16string::npos);
}

// ---- Reader -------------------------------------------------------------------------

struct HrDoc {
  // Declared before Doc, which is given its address and so must be destroyed first.
  TQELErrorManager Errors;
  TQELLogDocEditor Doc{aldtMain, &Errors, nullptr};

  // Each call makes a new reader over the same Doc, so a second call tests whether AAppend adds to
  // the earlier content or replaces it.
  void Load(const std::string& AHtml, bool AAppend = false)
  {
    TReadOnlyMemoryStream s(AHtml.data(), int64_t(AHtml.size()));
    TQELReadHTML r(&Doc);
    r.LoadFromStream(s, AAppend);
  }
  // Paragraphs end in "\r\n" in this text, and a line break inside a paragraph looks the same.
  // Tests that must tell the two apart look at the runs instead.
  std::u16string Text() const { return Doc.GetFileText(); }
  TQELLogParas* Paras() const { return Doc.GetLogParas(); }
  // The first text run whose text contains AText.
  TQELCharRun* Run(const std::u16string& AText) const { return FindRun(Paras(), AText); }
  // Searches in document order and goes into table cells by calling itself, so text in nested
  // tables is found too. Static, so that it also works on one cell or on a container outside the
  // document. The match lies within a single run: text split over two runs by formatting is not
  // found, and a short text may hit an earlier run that happens to contain it.
  static TQELCharRun* FindRun(TQELLogParas* AParas, const std::u16string& AText)
  {
    for (int32_t i = 0; i < AParas->Count(); ++i) {
      TQELLogParaItem* item = AParas->GetItems(i);
      if (item->Type_() == alptTable) {
        auto* t = static_cast<TQELTable*>(item);
        for (int32_t r = 0; r < t->Count(); ++r)
          for (int32_t c = 0; c < t->GetRows(r)->Count(); ++c)
            if (TQELCharRun* run = FindRun(t->GetRows(r)->GetCells(c)->GetParas(), AText)) return run;
        continue;
      }
      // What is not a table is taken for a paragraph here, without a check.
      auto* p = static_cast<TQELLogPara*>(item);
      for (int32_t k = 0; k < p->Count(); ++k)
        if (p->GetItems(k)->GetRawText().find(AText) != std::u16string::npos) return p->GetItems(k);
    }
    return nullptr;
  }
  // Counts tables at the top level of the document; those inside cells are passed over. AIndex
  // goes down only when the item is a table, because the left side of the && is tested first:
  // Table(1) skips one table and returns the next. Null when there are too few.
  TQELTable* Table(int32_t AIndex = 0) const
  {
    for (int32_t i = 0; i < Paras()->Count(); ++i)
      if (Paras()->GetItems(i)->Type_() == alptTable && AIndex-- == 0) return static_cast<TQELTable*>(Paras()->GetItems(i));
    return nullptr;
  }
};

// Gives the document text for markup placed inside a plain page, with a new document per call so
// that cases cannot affect each other.
std::u16string HrBodyText(const std::string& ABody)
{
  HrDoc d;
  d.Load("<html><body>" + ABody + "</body></html>");
  return d.Text();
}

TEST(ReadHTML, TextBecomesParagraphsAndRuns)
{
  // References are decoded once, so "&amp;lt;" gives "&lt;" and not "<". An unknown name stays as
  // written, while a number that cannot be read gives "_". 128512 is 0x1F600, past 16 bits, and so
  // becomes a surrogate pair. The literal in the pre case is in two parts because "\x04b" would be
  // read as one hex escape.
  struct Case {
    const char* Body;
    const char16_t* Text;
  } cases[] = {
      {"<p>a\nb</p>", u"a b\r\n"},
      {"<p>a  \t b</p>", u"a b\r\n"},
      {"<p><b>a</b> <i>b</i></p>", u"a b\r\n"},
      {"<p>a</p> \n <p>b</p>", u"a\r\nb\r\n"},
      {"<div>a</div><div>b</div>", u"a\r\nb\r\n"},
      {"<div style='display:none'>hidden</div><p>shown</p>", u"shown\r\n"},
      {"<p>&lt;&amp;&#65;&#x41;</p>", u"<&AA\r\n"},
      {"<p>&amp;lt;</p>", u"&lt;\r\n"},
      {"<p>&bogus; &amp;</p>", u"&bogus; &\r\n"},
      {"<p>&#xZZ;</p>", u"_\r\n"},
      {"<p>&#128512;</p>", u"\U0001F600\r\n"},
      {"<p>&Auml;&auml;</p>", u"\u00C4\u00E4\r\n"},
      {"<p>x<q>y</q>z</p>", u"x\"y\"z\r\n"},
      {"<h1>T</h1>after", u"T\r\nafter\r\n"},
      {"<ul><li>a</li><li>b<ul><li>c</li></ul></li><li>d</li></ul>", u"a\r\nb\r\nc\r\nd\r\n"},
      {"<ol><li><p>a</p></li><li><p>b</p></li></ol>", u"a\r\nb\r\n"},
      {"<script>if (a<b) x();</script><p>s</p>", u"s\r\n"},
      // A tab is a blank between words; control characters, written or
      // referenced, are no text (LibreOffice's pages carry raw 0x04/0x05).
      {"<p>Heading 2 again\t1</p>", u"Heading 2 again 1\r\n"},
      {"<p>To \x04make\r\x05 it</p>", u"To make it\r\n"},
      {"<p>\x04   \r\x05</p><p>b</p>", u"b\r\n"},
      {"<p>a&#4;b&#x7F;c&#9;d</p>", u"abc\td\r\n"},
      {"<pre>a\x04" "b\x1F</pre>", u"ab\r\n"},
      // A "</p>" that closes no paragraph is an empty one, as browsers
      // read it: the words around it stand on two lines, with no empty
      // line between; one that closes its paragraph stays an end tag.
      {"<div>a</p>b</div>", u"a\r\nb\r\n"},
      {"<p>e</p></p><p>f</p>", u"e\r\nf\r\n"},
      {"<p>g</p>h", u"g\r\nh\r\n"},
      {"<span>x</p>y</span>", u"x\r\ny\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Body);
    EXPECT_EQ(HrBodyText(c.Body), c.Text);
  }
  // In a cell too the stray "</p>" reads as the empty paragraph it stands for.
  EXPECT_EQ(HrBodyText("<table><tr><td>w1</td><td>w2</p>w3</td></tr></table>"),
            HrBodyText("<table><tr><td>w1</td><td>w2<p></p>w3</td></tr></table>"));
}

// A paragraph inside a list item takes the item's number and adds no paragraph of its own, and
// numbering stops with the end of the list.
TEST(ReadHTML, ListItemsAreNumberedAndTheirParagraphsKeepIt)
{
  struct Case {
    const char* Body;
    TQELNumberingStyleType Type;
  } cases[] = {
      {"<ol><li><p>a</p></li><li>b</li></ol>", anstDecimal},
      {"<ol type=i><li>a</li><li>b</li></ol>", anstLowerRoman},
      {"<ol style='list-style-type:upper-alpha'><li>a</li><li>b</li></ol>", anstUpperLetter},
      {"<ul style='list-style-type:square'><li>a</li><li>b</li></ul>", anstBullet},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Body);
    HrDoc d;
    // The paragraph after the list is there to show that it gets no number: three paragraphs, two
    // of them numbered.
    d.Load(std::string("<html><body>") + c.Body + "<p>after</p></body></html>");
    EXPECT_EQ(d.Text(), u"a\r\nb\r\nafter\r\n");
    int numbered = 0;
    for (int32_t i = 0; i < d.Paras()->Count(); ++i) {
      // The cast holds because none of these pages has a table.
      auto* p = static_cast<TQELLogPara*>(d.Paras()->GetItems(i));
      if (p->GetPAPX()->GetNumbering()) ++numbered;
    }
    EXPECT_EQ(numbered, 2);
    // The reader has to leave the container's automatic numbering switched off, or the state of
    // the last list would stay behind after the load.
    EXPECT_EQ(d.Paras()->FAutoNumbering, anstNone);
  }
}

// Lists in list items are numbered one level deeper; after a nested list
// the enclosing list goes on at its own level, and a list after all lists
// starts at the top again.
TEST(ReadHTML, NestedListsNumberTheirItemsOneLevelDeeper)
{
  HrDoc d;
  d.Load("<body><ul><li>a<ul><li>b<ol><li>c</li></ol></li><li>b2</li></ul></li><li>d</li></ul>"
         "<ol><li>e</li></ol><p>f</p></body>");
  // One entry per paragraph: -1 stands for no numbering, and 99 for a numbering that is not a
  // TQELNumbering, so that a wrong kind fails the comparison instead of passing as a level.
  std::vector<int32_t> levels;
  for (int32_t i = 0; i < d.Paras()->Count(); ++i) {
    TQELNumberingBase* n = static_cast<TQELLogPara*>(d.Paras()->GetItems(i))->GetPAPX()->GetNumbering();
    auto* num = dynamic_cast<TQELNumbering*>(n);
    levels.push_back(n ? (num ? num->FLevel : 99) : -1);
  }
  EXPECT_EQ(d.Text(), u"a\r\nb\r\nc\r\nb2\r\nd\r\ne\r\nf\r\n");
  // Read along the text: a is 0, b in the inner list 1, c in the ol inside that 2. Then b2 returns
  // to 1 and d to 0, e starts a separate list at 0, and f is a plain paragraph.
  EXPECT_EQ(levels, (std::vector<int32_t>{0, 1, 2, 1, 0, 0, -1}));
  EXPECT_EQ(d.Paras()->FNumberingLevel, 0);

  // Deeper than a list has levels: the deepest level, and no fault.
  std::string deep, close;
  // Twelve open lists would put the last item, x11, at level 11. The expectation below needs
  // QELMaxNumberingLevels to be 12 or less; with a larger value the loop has to open more lists.
  for (int i = 0; i < 12; ++i) {
    deep += "<ul><li>x" + std::to_string(i);
    close += "</li></ul>";
  }
  HrDoc d2;
  d2.Load("<body>" + deep + close + "</body>");
  auto* last = dynamic_cast<TQELNumbering*>(d2.Paras()->_LastPara()->GetPAPX()->GetNumbering());
  ASSERT_NE(last, nullptr);
  EXPECT_EQ(last->FLevel, QELMaxNumberingLevels - 1);
}

// The line break right after the pre tag is dropped. Later ones become line break runs inside one
// paragraph, so the text is in three pieces with two breaks between them.
TEST(ReadHTML, PreKeepsSpacesAndBreaksLines)
{
  HrDoc d;
  d.Load("<body><pre>\n  a\n b &lt;\nc</pre></body>");
  TQELLogPara* p = d.Paras()->Last();
  ASSERT_NE(p, nullptr);
  std::vector<std::u16string> pieces;
  int breaks = 0;
  for (int32_t i = 0; i < p->Count(); ++i) {
    if (p->GetItems(i)->IsLineBreak()) ++breaks;
    else pieces.push_back(p->GetItems(i)->GetRawText());
  }
  // The leading blanks are kept, and the "&lt;" is joined to the text before it and not split off
  // as a run.
  EXPECT_EQ(pieces, (std::vector<std::u16string>{u"  a", u" b <", u"c"}));
  EXPECT_EQ(breaks, 2);
}

// White space as browsers (and word processors' own pages) mean it:
// white-space kept or collapsed, Word's "mso-spacerun" and "mso-tab-count",
// a tab given as a reference, the line break that ends a block (no line of
// its own), a line break between blocks (a line of its own), and a
// zero-width space as text.
TEST(ReadHTML, WhiteSpaceAsBrowsersShowIt)
{
  // In pre-line, blanks collapse but the line break stays: "  a  b \n  c" gives "a b" and "c". In
  // a spacerun, two no-break spaces and a blank become three ordinary blanks, whereas the no-break
  // space in "lead&nbsp;x" is kept. A tab count of 2 replaces the contents of its span by two
  // tabs. For "b<br><br>" the last break ends the block, and the other leaves one empty line.
  struct Case {
    const char* Body;
    const char16_t* Text;
  } cases[] = {
      {"<p style='white-space: pre-wrap'>  a  b\tc  </p>", u"  a  b\tc  \r\n"},
      {"<p><span style=\"white-space:pre\">x  \n y</span> z</p>", u"x  \r\n y z\r\n"},
      {"<p style='white-space: pre-line'>  a  b \n  c</p>", u"a b\r\nc\r\n"},
      {"<div style='white-space: pre'><p style='white-space: normal'>a  b</p></div>", u"a b\r\n"},
      {"<p>a<span style='mso-spacerun:yes'>&nbsp;&nbsp; </span>b</p>", u"a   b\r\n"},
      {"<p><span style='mso-spacerun: yes'>&nbsp;&nbsp;</span>lead&nbsp;x</p>", u"  lead\u00A0x\r\n"},
      {"<p>a<span style='mso-tab-count:2'>&nbsp;&nbsp;&nbsp; </span>b</p>", u"a\t\tb\r\n"},
      {"<p>&#9;first &#9; x</p>", u"\tfirst \t x\r\n"},
      {"<p>a<br></p><p>b<br><br></p>", u"a\r\nb\r\n\r\n"},
      {"<p><br></p><p>x</p>", u"\r\nx\r\n"},
      {"<div>a<br></div><div>b<br>c</div>", u"a\r\nb\r\nc\r\n"},
      {"<p>a</p><br><p>b</p>", u"a\r\n\r\nb\r\n"},
      {"<p>zero\xE2\x80\x8B width \xE2\x80\x8B</p>", u"zero\u200B width \u200B\r\n"},
      {"<p>\xE2\x80\x8B</p>", u"\u200B\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Body);
    // The label states the encoding, since the zero-width spaces are given as raw UTF-8 bytes.
    EXPECT_EQ(HrBodyText("<meta charset=utf-8>" + std::string(c.Body)), c.Text);
  }
  // A tab of a reference is a tab run, with the formatting around it.
  HrDoc d;
  d.Load("<body><p><b>a&#9;b</b></p></body>");
  TQELLogPara* p = d.Paras()->Last();
  // The three runs are "a", the tab and "b". A tab kept as a character inside the text would leave
  // a single run.
  ASSERT_EQ(p->Count(), 3);
  EXPECT_EQ(p->GetItems(1)->Type_(), acrtTab);
}

// What stands outside the body element, or in a head left open, is read
// as a browser shows it.
TEST(ReadHTML, ContentOutsideTheBodyAndAnOpenHead)
{
  // A title is no text, so its "T" is missing from the expected results. In the damaged meta page
  // the first ">" after the meta is that of "</head>", and the paragraph must still be read as
  // body content.
  struct Case {
    const char* Name;
    const char* Page;
    const char16_t* Text;
  } cases[] = {
      {"unclosed unknown element in the head", "<html><head><mxta></head><body><p>Hello world</p></body></html>",
       u"Hello world\r\n"},
      {"damaged meta", "<html><head><meta charset=utf-8\n</head><body><p>Hello</p></body></html>", u"Hello\r\n"},
      {"meta of a damaged name", "<html><head><mQta name=x><title>T</title></head><body><p>Hi</p></body></html>",
       u"Hi\r\n"},
      {"no head end, no body tag", "<html><head><title>T</title><p>Text</p></html>", u"Text\r\n"},
      {"body tag inside an open head", "<html><head><xyz><body><p>In</p></body></html>", u"In\r\n"},
      {"text before and after the body",
       "<html><head></head><p>before</p><body><p>in</p></body><p>after</p></html><p>last</p>",
       u"before\r\nin\r\nafter\r\nlast\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    HrDoc d;
    d.Load(c.Page);
    EXPECT_EQ(d.Text(), c.Text);
  }
  // A style sheet inside an unclosed element of the head still applies.
  HrDoc d;
  // The unclosed mQta element takes the style element in as its child, so the sheet is found only
  // if style elements count at a deeper level than directly under the head.
  d.Load("<html><head><mQta name=x><style>p { color: #ff0000 }</style></head><body><p>red</p></body></html>");
  ASSERT_NE(d.Run(u"red"), nullptr);
  ASSERT_NE(d.Run(u"red")->GetCHPX(), nullptr);
  // Colours are compared as 0xRRGGBB, the same order as in the page.
  EXPECT_EQ(d.Run(u"red")->GetCHPX()->GetColor(), 0xFF0000u);
}

// One run per element, each with a text of its own. The texts must stay distinct, as Run matches
// parts of words and returns the first hit.
TEST(ReadHTML, ElementsFormatTheirText)
{
  HrDoc d;
  d.Load("<body><p><b>bo</b><strong>st</strong><em>em</em><i>it</i><u>un</u><s>sk</s><sub>sb</sub>"
         "<code>co</code><mark>mk</mark><font size=5>f5</font><font size=0>f0</font><font size=9>f9</font>"
         "<font face=Arial color=#00ff00>fa</font><font color='#zz'>bad</font></p>"
         "<h2>hh</h2><h2 style='font-size:30px'>h30</h2></body>");
  auto chpx = [&](const char16_t* AText) {
    TQELCharRun* r = d.Run(AText);
    EXPECT_NE(r, nullptr) << "no run";
    return r ? r->GetValidCHPX() : nullptr;
  };
  EXPECT_TRUE(chpx(u"bo")->GetBold());
  EXPECT_TRUE(chpx(u"st")->GetBold());
  EXPECT_FALSE(chpx(u"em")->GetItalic());
  EXPECT_TRUE(chpx(u"it")->GetItalic());
  EXPECT_EQ(chpx(u"un")->GetUnderline(), zocuSingle);
  EXPECT_TRUE(chpx(u"sk")->GetStrikeThrough());
  EXPECT_EQ(chpx(u"sb")->GetSubSuperscript(), zocssSubscript);
  EXPECT_EQ(chpx(u"co")->GetFontName(), u"Courier New");
  EXPECT_EQ(chpx(u"mk")->GetFillColor(), 0xFFFF00u);
  // Font sizes in HTML go from 1 to 7. The values 0 and 9 lie outside and still give a size, 8 and
  // 36 points, rather than being ignored.
  EXPECT_DOUBLE_EQ(chpx(u"f5")->GetSize(), 18);
  EXPECT_DOUBLE_EQ(chpx(u"f0")->GetSize(), 8);
  EXPECT_DOUBLE_EQ(chpx(u"f9")->GetSize(), 36);
  // A font name from the page arrives in lower case, unlike the "Courier New" that the code
  // element brings with it.
  EXPECT_EQ(chpx(u"fa")->GetFontName(), u"arial");
  EXPECT_EQ(chpx(u"fa")->GetColor(), 0x00FF00u);
  EXPECT_NE(d.Run(u"bad"), nullptr);  // a bad colour ends nothing
  EXPECT_DOUBLE_EQ(chpx(u"hh")->GetSize(), 18);
  EXPECT_TRUE(chpx(u"hh")->GetBold());
  // The inline size replaces the heading's own 18 points: 30 px times 0.75 is 22.5.
  EXPECT_DOUBLE_EQ(chpx(u"h30")->GetSize(), 22.5);
}

// The colours in the sheet are small numbers, so the value read back names the rule that won:
// "#000003" comes back as 3.
TEST(ReadHTML, TheCascadeAppliesRulesInOrder)
{
  HrDoc d;
  d.Load("<html><head><style>"
         "p { color: #000001 } .x { color: #000002 } p.y { color: #000003 } .y { color: #000004 }"
         "div>p { font-style: italic } ul>li>a { font-weight: bold } li:nth-child(1) { color: #0000aa }"
         "li:nth-child(odd) { font-size: 30pt } a:hover { color: #00ff00 } a:link { color: #ff00ff }"
         ".k { font-weight: bold } .k2 { font-weight: bolder } .inh { color: inherit }"
         "</style></head><body>"
         "<p>plain</p><p class=x>classx</p><p class=y>classy</p><p class=x style='color:#000005'>inline</p>"
         "<div><p>divp</p></div><ul><li>first</li><li><a href='http://e.org/'>lnk</a></li></ul>"
         "<p class=k>kb<span class=k2>kb2</span><span class=inh>inh</span></p></body></html>");
  auto color = [&](const char16_t* AText) { return d.Run(AText)->GetValidCHPX()->GetColor(); };
  EXPECT_EQ(color(u"plain"), 1u);
  EXPECT_EQ(color(u"classx"), 2u);
  // Both p.y and .y match. The rule for .y comes later in the sheet, but p.y is more specific and
  // wins. The style attribute in the next check beats both kinds of selector.
  EXPECT_EQ(color(u"classy"), 3u);
  EXPECT_EQ(color(u"inline"), 5u);
  EXPECT_TRUE(d.Run(u"divp")->GetValidCHPX()->GetItalic());
  EXPECT_FALSE(d.Run(u"plain")->GetValidCHPX()->GetItalic());
  EXPECT_TRUE(d.Run(u"lnk")->GetValidCHPX()->GetBold());
  EXPECT_EQ(color(u"lnk"), 0xFF00FFu);
  // The hover colour goes into a property of its own, so it does not replace the link's normal
  // colour, which comes from a:link.
  EXPECT_EQ(d.Run(u"lnk")->GetValidCHPX()->GetColorHLinkHoover(), 0x00FF00u);
  EXPECT_EQ(color(u"first"), 0xAAu);
  EXPECT_NE(d.Run(u"first")->GetValidCHPX()->GetSize(), 30);
  EXPECT_TRUE(d.Run(u"kb")->GetValidCHPX()->GetBold());
  EXPECT_FALSE(d.Run(u"kb2")->GetValidCHPX()->GetBold());
  EXPECT_EQ(color(u"inh"), 0u);
}

// Each length is written in one unit and read back in points, with numbers that differ enough to
// show a wrong factor or a swapped side.
TEST(ReadHTML, LengthsAndBordersConvert)
{
  HrDoc d;
  d.Load("<html><head><style>.b2 { border-width: 1pt 3pt; border-style: solid }"
         ".thin { border-style: solid; border-width: thin }</style></head><body>"
         "<div style='font-size:10pt'><p style='margin-left:2em'>em</p></div>"
         "<p style='margin-left:12px'>px</p><p class=b2>b2</p><p class=thin>thin</p>"
         "<p style='font-size:x-large'>xl</p></body></html>");
  // Finds the paragraph whose first run is exactly AText. When there is none it records a failure
  // and goes on with the last paragraph, because an ASSERT macro returns without a value and
  // cannot be used in a function that has a result.
  auto papx = [&](const char16_t* AText) {
    for (int32_t i = 0; i < d.Paras()->Count(); ++i) {
      auto* p = static_cast<TQELLogPara*>(d.Paras()->GetItems(i));
      if (p->Count() > 0 && p->GetItems(0)->GetRawText() == AText) return p->GetPAPX();
    }
    ADD_FAILURE() << "no paragraph";
    return d.Paras()->Last()->GetPAPX();
  };
  // An em follows the font size in effect, here the 10 pt inherited from the div: 2 times 10 is
  // 20. The next line is 12 px times 0.75, which is 9.
  EXPECT_DOUBLE_EQ(papx(u"em")->GetIndentLeft(), 20);
  EXPECT_DOUBLE_EQ(papx(u"px")->GetIndentLeft(), 9);
  TQELPAPX* b2 = papx(u"b2");
  ASSERT_NE(b2->GetBorderTop(), nullptr);
  ASSERT_NE(b2->GetBorderLeft(), nullptr);
  // With two widths the first is for top and bottom and the second for left and right, so "1pt
  // 3pt" gives 1, 1, 3, 3.
  EXPECT_DOUBLE_EQ(b2->GetBorderTop()->FWidth, 1);
  EXPECT_DOUBLE_EQ(b2->GetBorderBottom()->FWidth, 1);
  EXPECT_DOUBLE_EQ(b2->GetBorderLeft()->FWidth, 3);
  EXPECT_DOUBLE_EQ(b2->GetBorderRight()->FWidth, 3);
  ASSERT_NE(papx(u"thin")->GetBorderTop(), nullptr);
  EXPECT_DOUBLE_EQ(papx(u"thin")->GetBorderTop()->FWidth, 0.75);
  EXPECT_DOUBLE_EQ(d.Run(u"xl")->GetValidCHPX()->GetSize(), 18);
}

// Presentational markup counts unless the reader keeps to HTML5's own
// vocabulary, where only style sheets format.
TEST(ReadHTML, StrictHtml5LeavesPresentationalMarkupAlone)
{
  struct Case {
    const char* Body;
    // Tells whether the markup took effect on the loaded document. A function per case, since the
    // effect may be an alignment, a colour, a size or a bookmark.
    std::function<bool(HrDoc&)> Formatted;
  };
  // A paragraph may have no properties of its own; then it is not centred and the result is false.
  auto paraAlign = [](HrDoc& D) {
    TQELPAPX* papx = static_cast<TQELLogPara*>(D.Paras()->GetItems(0))->GetPAPX();
    return papx && papx->GetAlignment() == zoptaCenter;
  };
  const Case cases[] = {
      {"<p align=center>x</p>", paraAlign},
      {"<center>x</center>", paraAlign},
      {"<p><font color='#ff0000'>x</font></p>",
       [](HrDoc& D) { return D.Run(u"x")->GetValidCHPX()->GetColor() == 0xFF0000u; }},
      {"<p><font size=5>x</font></p>", [](HrDoc& D) { return D.Run(u"x")->GetValidCHPX()->GetSize() == 18; }},
      {"<p>a<big>x</big></p>",
       [](HrDoc& D) { return D.Run(u"x")->GetValidCHPX()->GetSize() > D.Run(u"a")->GetValidCHPX()->GetSize(); }},
      {"<p><a name=m>x</a></p>", [](HrDoc& D) { return D.Doc.GetBookmarks() && D.Doc.GetBookmarks()->Find(u"m"); }},
  };
  // Loads every body twice. The markup has to take effect in the normal mode and to have no effect
  // in the strict one, so the predicate is compared with !strict.
  for (const Case& c : cases)
    for (bool strict : {false, true}) {
      SCOPED_TRACE(std::string(c.Body) + (strict ? " strict" : ""));
      HrDoc d;
      const std::string html = std::string("<html><body>") + c.Body + "</body></html>";
      TReadOnlyMemoryStream in(html.data(), int64_t(html.size()));
      TQELReadHTML r(&d.Doc);
      // Has to be set before the load, as the markup is interpreted while the page is read.
      r.SetStrictHtml5(strict);
      r.LoadFromStream(in, false);
      // Strict reading drops the formatting and not the text. This also protects the predicates,
      // which use the run without a check.
      ASSERT_NE(d.Run(u"x"), nullptr);
      EXPECT_EQ(c.Formatted(d), !strict);
    }
  // Style sheets format either way.
  HrDoc d;
  const std::string html = "<p style='text-align:center'>x</p>";
  TReadOnlyMemoryStream in(html.data(), int64_t(html.size()));
  TQELReadHTML r(&d.Doc);
  r.SetStrictHtml5(true);
  r.LoadFromStream(in, false);
  EXPECT_TRUE(paraAlign(d));
}

// A link inside the page and one to another address take different types, and an anchor that holds
// no text still makes a bookmark.
TEST(ReadHTML, LinksAndBookmarks)
{
  HrDoc d;
  d.Load("<html><body><p><a name='top'></a>Top</p><p><a href='#top'>up</a> "
         "<a href='http://example.org/a?b=1&amp;c=\"q\"#f'>ex</a></p></body></html>");
  // Link text is held in a run class of its own, so the cast gives null both when the text is
  // missing and when it was read as plain text.
  auto* up = dynamic_cast<TQELCharRunHyperlink*>(d.Run(u"up"));
  ASSERT_NE(up, nullptr);
  EXPECT_EQ(up->GetHyperlink()->FType, ahtBookmark);
  // The "#" marks the address as a bookmark and is not part of the name, so the name is the same
  // one that the bookmark list holds.
  EXPECT_EQ(up->GetHyperlink()->FAddress, u"top");
  auto* ex = dynamic_cast<TQELCharRunHyperlink*>(d.Run(u"ex"));
  ASSERT_NE(ex, nullptr);
  EXPECT_EQ(ex->GetHyperlink()->FType, ahtURL);
  // The "&amp;" in the attribute becomes a single "&", and the quotes and the part after "#" stay
  // in the address.
  EXPECT_EQ(ex->GetHyperlink()->FAddress, u"http://example.org/a?b=1&c=\"q\"#f");
  ASSERT_NE(d.Doc.GetBookmarks(), nullptr);
  EXPECT_NE(d.Doc.GetBookmarks()->Find(u"top"), nullptr);
}

// The first table tests caption, percent width and a cell spanning rows; the second tests fill
// colour, vertical alignment and equal column widths.
TEST(ReadHTML, TablesTakeTheirShape)
{
  HrDoc d;
  d.Load("<html><head><style>td.y { background-color: #ffff00 } th { background-color: #00ff00 }</style></head><body>"
         "<table width='50%'><caption>Cap</caption><tr><td rowspan=2>A</td><td>B</td></tr><tr><td>C</td></tr></table>"
         "<table width=300><tr><td class=y bgcolor=red valign=baseline>r</td><th>h</th><td>n</td></tr></table>"
         "</body></html>");
  std::u16string text = d.Text();
  // The caption is placed before the table as text of the document. The second search, starting
  // one character later, makes sure it is not repeated inside.
  EXPECT_EQ(text.find(u"Cap"), 0u) << std::string(text.begin(), text.end());
  EXPECT_EQ(text.find(u"Cap", 1), std::u16string::npos);
  TQELTable* t = d.Table(0);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->GetTAPX()->GetWidthType(), atwtPercent);
  // A percentage is stored as a fraction, so 50% is 0.5.
  EXPECT_DOUBLE_EQ(t->GetTAPX()->GetWidth(), 0.5);
  ASSERT_EQ(t->Count(), 2);
  // The second row has one td in the page but two cells here: the first is a merged cell that
  // continues A from above, which moves C to column 1.
  ASSERT_EQ(t->GetRows(1)->Count(), 2);
  EXPECT_TRUE(t->GetRows(0)->GetCells(0)->GetMergedRoot());
  EXPECT_TRUE(t->GetRows(1)->GetCells(0)->GetMerged());
  EXPECT_NE(HrDoc::FindRun(t->GetRows(1)->GetCells(1)->GetParas(), u"C"), nullptr);
  TQELTable* t2 = d.Table(1);
  ASSERT_NE(t2, nullptr);
  EXPECT_EQ(t2->GetTAPX()->GetWidthType(), atwtPoints);
  EXPECT_DOUBLE_EQ(t2->GetTAPX()->GetWidth(), 225);
  TQELTableRow* row = t2->GetRows(0);
  // The cell has a yellow fill from td.y and red from bgcolor; the attribute is the one that
  // counts. The th beside it has no attribute and takes the green of the sheet.
  EXPECT_EQ(row->GetCells(0)->GetFillColor(), 0xFF0000u);
  EXPECT_EQ(row->GetCells(1)->GetFillColor(), 0x00FF00u);
  // Baseline is mapped to the bottom, and a cell without valign is centred.
  EXPECT_EQ(row->GetCells(0)->FAlignVert, atcavBottom);
  EXPECT_EQ(row->GetCells(2)->FAlignVert, atcavCenter);
  // The table is 300 px, or 225 pt, wide and no column states a width, so the three columns share
  // it as 75 each.
  for (int32_t c = 0; c < 3; ++c) EXPECT_NEAR(row->GetCells(c)->CalculatedWidth(), 75, 1e-6);
}

// Pages with absurd spans or cut off in the middle must load without an exception. For those with
// a table at the top level, the spans of its cells are checked as well.
TEST(ReadHTML, HostileTablesLoadWithCaps)
{
  struct Case {
    const char* Name;
    std::string Html;
  } cases[] = {
      {"colspan 1e9", "<table><tr><td colspan=1000000000>a</td></tr><tr><td>b</td></tr></table>"},
      {"rowspan past the table", "<table><tr><td rowspan=70000>a</td><td>b</td></tr><tr><td>c</td></tr></table>"},
      {"rowspan into a short row", "<table><tr><td>x</td><td>y</td><td rowspan=3>a</td></tr><tr></tr><tr><td>c</td></tr></table>"},
      {"cells outside tables", "<td>a</td><tr><th>b</th></tr>"},
      {"unterminated", "<table><tr><td><table><tr><td>in<p><b><i>x"},
      {"cut in a tag", "<html><body><p class=\"a"},
      {"cut in a reference", "<p>a &am"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    HrDoc d;
    EXPECT_NO_THROW(d.Load(c.Html));
    // Null for pages that produce no table; for them the load itself is the test.
    if (TQELTable* t = d.Table()) {
      for (int32_t r = 0; r < t->Count(); ++r) {
        for (int32_t k = 0; k < t->GetRows(r)->Count(); ++k) {
          // A span of 1000000000 has to be cut to 1000 at most, before columns are laid out for
          // it.
          EXPECT_LE(t->GetRows(r)->GetCells(k)->GetGridSpan(), 1000);
        }
      }
    }
  }
}

// Nesting beyond the depth limit: the elements past it are dropped (one hit
// of XmlDepth), their text is kept, and the document's error collector says
// what was dropped.
TEST(ReadHTML, DeepNestingLoadsItsTextAndSaysWhatWasDropped)
{
  for (const char* tag : {"div", "table"}) {
    SCOPED_TRACE(tag);
    // Sits inside the loop because the hit counts below are expected to be 1 on both passes, so
    // the hits of the first tag must not carry over to the second.
    qeltest::TLimitGuard guard;
    std::string html = "<html><body><p>top</p>";
    // The elements are opened and not closed, so the page ends with all of them open. Nearly all
    // lie past the limit, yet the limit counts one hit for the load and not one for each element.
    for (int i = 0; i < 100000; ++i) html += std::string("<") + tag + ">";
    html += "deep";
    HrDoc d;
    ASSERT_NO_THROW(d.Load(html));
    EXPECT_NE(d.Text().find(u"top"), std::u16string::npos);
    EXPECT_NE(d.Text().find(u"deep"), std::u16string::npos);
    if (std::string(tag) == "table") {
      // Tables deeper than TableDepth are read flat, which that limit says.
      EXPECT_EQ(QELLimitSettings().Hits(TQELLimit::XmlDepth), 1u);
      EXPECT_EQ(QELLimitSettings().Hits(TQELLimit::TableDepth), 1u);
    } else {
      EXPECT_TRUE(qeltest::OnlyHit(TQELLimit::XmlDepth));
    }
    TStringList said;
    d.Errors.GetMessages(said);
    // One message also for the table pass, where two limits were hit.
    ASSERT_EQ(said.Count(), 1);
    EXPECT_EQ(U8(said[0]), "Elements nested deeper than 512 levels were dropped, their text kept (limit XmlDepth)");
  }
  // Within the limit nothing is said.
  HrDoc d;
  d.Load("<html><body><div><div><p>x</p></div></div></body></html>");
  // Shows that the message above comes from the dropped levels and is not left by an ordinary
  // load.
  EXPECT_EQ(d.Errors.GetText().Count(), 0);
}

// Uses one document throughout, so each step starts from the text that the step before it left.
TEST(ReadHTML, FragmentsAndAppending)
{
  HrDoc d;
  // A page without html and body tags is read as body content.
  d.Load("<p>one</p>");
  EXPECT_EQ(d.Text(), u"one\r\n");
  // Appending starts a new paragraph after "one" and does not continue it. The load after this one
  // passes false and replaces both.
  d.Load("<html><body><p>two</p></body></html>", true);
  EXPECT_EQ(d.Text(), u"one\r\ntwo\r\n");
  d.Load("<html><body><p>three</p></body></html>", false);
  EXPECT_EQ(d.Text(), u"three\r\n");
  // Clipboard HTML: the description before the page is no text.
  d.Load("Version:0.9\r\nStartHTML:0000000105\r\n<html><body><!--StartFragment--><p>clip <i>it</i></p>"
         "<!--EndFragment--></body></html>");
  EXPECT_EQ(d.Text(), u"clip it\r\n");
  // Puts known text back, so that the check after the container load can tell whether the document
  // was touched.
  d.Load("<html><body><p>three</p></body></html>", false);

  // Into a given container, the body stays.
  TQELLogParas paras(d.Paras()->GetRootData(), nullptr);
  const std::string html = "<p>cell</p>";
  TReadOnlyMemoryStream s(html.data(), int64_t(html.size()));
  TQELReadHTML r(&d.Doc);
  r.SetModifyLayout(false);
  r.LoadFromStream(s, &paras, false);
  EXPECT_EQ(d.Text(), u"three\r\n");
  EXPECT_NE(HrDoc::FindRun(&paras, u"cell"), nullptr);
}

// ---- Files ----------------------------------------------------------------------------

struct HrFolder {
  // The process id keeps test programs that run at the same time out of each other's files.
  std::string Dir;
  // Makes the folder and a "page" folder inside it, so that a test can put a file next to the page
  // or one level above. The results of mkdir are not looked at, as the folders exist already when
  // an earlier test in this process made them. Files stay there between tests.
  HrFolder()
  {
    Dir = qeltest::TempDir() + "/readhtml_" + std::to_string(::getpid());
    ::mkdir(Dir.c_str(), 0700);
    ::mkdir((Dir + "/page").c_str(), 0700);
  }
  // Writes index.html over the one from an earlier call, so one page exists at a time. The path is
  // widened byte by byte, which is right for ASCII paths.
  std::u16string Page(const std::string& AHtml) const
  {
    const std::string path = Dir + "/page/index.html";
    qeltest::WriteFile(path, AHtml);
    return std::u16string(path.begin(), path.end());
  }
};

// A 2 x 1 PNG.
std::string HrPng()
{
  static const unsigned char png[] = {
      0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0x00, 0x00, 0x00, 0x0D, 0x49, 0x48, 0x44, 0x52, 0x00, 0x00,
      0x00, 0x02, 0x00, 0x00, 0x00, 0x01, 0x08, 0x02, 0x00, 0x00, 0x00, 0x7B, 0x40, 0xE8, 0xDD, 0x00, 0x00, 0x00,
      0x0D, 0x49, 0x44, 0x41, 0x54, 0x78, 0x9C, 0x63, 0xF8, 0xCF, 0xC0, 0x00, 0x44, 0x00, 0x08, 0xFE, 0x01, 0xFF,
      0xC6, 0x9E, 0x79, 0xF7, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4E, 0x44, 0xAE, 0x42, 0x60, 0x82};
  // The length comes from the array, because the data holds zero bytes at which a plain C string
  // would end.
  return std::string(reinterpret_cast<const char*>(png), sizeof png);
}

// Two conditions must hold before a file is read: disk reads are allowed, and the file really lies
// in the page's folder. The alt texts P1 to P4 show which pictures were refused.
TEST(ReadHTML, FilesAreReadOnlyWhenAllowedAndOnlyBesideThePage)
{
  HrFolder f;
  qeltest::WriteFile(f.Dir + "/page/pic.png", HrPng());
  qeltest::WriteFile(f.Dir + "/outside.png", HrPng());
  qeltest::WriteFile(f.Dir + "/page/red.css", "p { color: #ff0000 }");
  ::unlink((f.Dir + "/page/link.png").c_str());
  // Creating a link fails if the name is taken, and the folder may still hold the link of an
  // earlier run, so the old one is removed first. The link lies beside the page but its target
  // does not.
  ASSERT_EQ(::symlink((f.Dir + "/outside.png").c_str(), (f.Dir + "/page/link.png").c_str()), 0);
  // P1 is an absolute file address, P2 goes up one folder, P3 is the link that leads out of the
  // folder, and P4 is an ordinary file beside the page. The first style sheet is refused like P1,
  // and the second is acceptable like P4.
  const std::u16string page = f.Page(
      "<html><head><link rel=stylesheet href='file:///etc/passwd'><link rel=stylesheet href='red.css'></head>"
      "<body><p>t</p><img src='file:///etc/passwd' alt=P1><img src='../outside.png' alt=P2>"
      "<img src='link.png' alt=P3><img src='pic.png' alt=P4></body></html>");
  for (bool allow : {false, true}) {
    SCOPED_TRACE(allow);
    HrDoc d;
    TQELReadHTML r(&d.Doc);
    // With reads off, all four pictures leave their alt text and the sheet is not applied. With
    // them on, just pic.png and red.css are read, so P4 vanishes from the text and the colour
    // turns red.
    r.SetAllowDiskReads(allow);
    r.LoadFromFile(page);
    // A picture not read keeps its alt text, apart from its neighbours.
    EXPECT_EQ(d.Text(), allow ? u"t\r\nP1 P2 P3\r\n" : u"t\r\nP1 P2 P3 P4\r\n");
    EXPECT_EQ(d.Run(u"t")->GetValidCHPX()->GetColor(), allow ? 0xFF0000u : 0u);
    auto* alt = d.Run(u"P1");
    ASSERT_NE(alt, nullptr);
    // Alt text is ordinary text of the page: it has no special formatting, and no placeholder
    // wording is put in beside it.
    EXPECT_FALSE(alt->GetValidCHPX()->GetItalic());
    EXPECT_EQ(d.Text().find(u"Missing Picture"), std::u16string::npos);
  }
  // A stream load reads no file.
  HrDoc d;
  // The same page as bytes. Disk reads are allowed, yet a stream has no folder that the names
  // could be relative to, so P4 keeps its alt text as well.
  const std::string html = qeltest::ReadFile(f.Dir + "/page/index.html");
  TReadOnlyMemoryStream s(html.data(), int64_t(html.size()));
  TQELReadHTML r(&d.Doc);
  r.SetAllowDiskReads(true);
  r.LoadFromStream(s, false);
  EXPECT_EQ(d.Text(), u"t\r\nP1 P2 P3 P4\r\n");
}

TEST(ReadHTML, PictureSizesFollowTheAttributes)
{
  HrFolder f;
  qeltest::WriteFile(f.Dir + "/page/pic.png", HrPng());
  const std::u16string page = f.Page("<body><p><img src='pic.png' width=96></p></body>");
  HrDoc d;
  TQELReadHTML r(&d.Doc);
  r.SetAllowDiskReads(true);
  r.LoadFromFile(page);
  TQELGraphicPicture* g = nullptr;
  // Stops at the first picture; the test of g in both loop conditions ends the outer loop too.
  for (int32_t i = 0; i < d.Paras()->Count() && !g; ++i) {
    auto* p = static_cast<TQELLogPara*>(d.Paras()->GetItems(i));
    for (int32_t k = 0; k < p->Count() && !g; ++k)
      if (auto* gr = dynamic_cast<TQELCharRunGraphic*>(p->GetItems(k)))
        g = dynamic_cast<TQELGraphicPicture*>(gr->GetGraphic());
  }
  ASSERT_NE(g, nullptr);
  // 96 px are 72 pt. The height is not given and follows from the picture's 2 to 1 shape: 36.
  EXPECT_NEAR(g->GetWidth(), 72, 1e-6);
  EXPECT_NEAR(g->GetHeight(), 36, 1e-6);
}

// Packs three bytes into 24 bits and writes them as four characters of 6 bits. A last group that
// is short is filled with "=": the two bytes "AB" are 0x414200, which gives 16, 20 and 8 and so
// "QUI=". An empty input gives an empty string.
std::string HrBase64(const std::string& A)
{
  static const char* const abc = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  for (size_t i = 0; i < A.size(); i += 3) {
    // The cast to uint8_t comes first because char may be signed; a byte from 0x80 up would
    // otherwise fill the upper bits with ones and spoil its neighbours.
    const uint32_t n = (uint32_t(uint8_t(A[i])) << 16) | (i + 1 < A.size() ? uint32_t(uint8_t(A[i + 1])) << 8 : 0) |
                       (i + 2 < A.size() ? uint32_t(uint8_t(A[i + 2])) : 0);
    out += abc[(n >> 18) & 63];
    out += abc[(n >> 12) & 63];
    out += i + 1 < A.size() ? abc[(n >> 6) & 63] : '=';
    out += i + 2 < A.size() ? abc[n & 63] : '=';
  }
  return out;
}

// A picture carried in its address loads from a stream, with no file and
// no disk reads allowed; an address that is not a Base64 picture is a
// missing picture.
TEST(ReadHTML, PicturesInTheirAddressNeedNoFile)
{
  HrDoc d;
  // The second address has a leading blank, mixed case and a line break after the comma, and must
  // load like the first. The second paragraph holds the ones to refuse: no data, a type that is no
  // picture, data not marked as Base64, and characters outside the Base64 alphabet.
  d.Load("<body><p>a<img width=8 src='data:image/png;base64," + HrBase64(HrPng()) +
         "'><img width=8 src=' DATA:Image/PNG;BASE64,\n" + HrBase64(HrPng()) + "'></p>"
         "<p><img src='data:image/png;base64,'><img src='data:text/plain;base64,QUJD'>"
         "<img src='data:image/png,%89PNG'><img src='data:image/png;base64,!!!!'></p></body>");
  std::vector<TQELGraphicPicture*> pics;
  auto* p = static_cast<TQELLogPara*>(d.Paras()->GetItems(0));
  for (int32_t k = 0; k < p->Count(); ++k)
    if (auto* gr = dynamic_cast<TQELCharRunGraphic*>(p->GetItems(k)))
      if (auto* g = dynamic_cast<TQELGraphicPicture*>(gr->GetGraphic())) pics.push_back(g);
  ASSERT_EQ(pics.size(), 2u);
  for (TQELGraphicPicture* g : pics) {
    ASSERT_NE(g->GetPicture(), nullptr);
    // The picture keeps the bytes it was given, not a newly encoded copy.
    EXPECT_EQ(g->GetPicture()->GetOrigData().AsString(), HrPng());
    // 8 px are 6 pt, and the 2 to 1 shape gives a height of 3.
    EXPECT_NEAR(g->GetWidth(), 6, 1e-6);
    EXPECT_NEAR(g->GetHeight(), 3, 1e-6);
  }
  // The addresses that hold no picture show nothing: no alt text.
  EXPECT_EQ(static_cast<TQELLogPara*>(d.Paras()->GetItems(1))->GetText(), u"");
}

// The size a page gives a picture, in points: the attributes in pixels at
// 96 per inch, the missing one scaled by the picture's aspect ratio, and
// with no attribute the picture's own pixels at 96 per inch (the 2 x 1
// pixel picture is 1.5 x 0.75 pt, not 2 x 1).
TEST(ReadHTML, PictureSizeTable)
{
  struct Case {
    const char* Attrs;
    // Expected size in points, and the crop on the left and right and on the top and bottom as a
    // fraction of the picture's own size. A negative crop adds space.
    double W, H, CropLR, CropTB;
  };
  // A size of 0 or one that is no number counts as not given: "12px" is 9 pt and the height "x" is
  // ignored, so 4.5 follows from the shape. For hspace, 2.25 pt on both sides make 1.5 into 6, and
  // the crop is -2.25 / 1.5 = -1.5. For vspace, 0.75 pt above and below make 0.75 into 2.25, a
  // crop of -1.
  const Case cases[] = {
      {"", 1.5, 0.75, 0, 0},
      {"width=0 height=0", 1.5, 0.75, 0, 0},
      {"width=96", 72, 36, 0, 0},
      {"height=48", 72, 36, 0, 0},
      {"width=96 height=96", 72, 72, 0, 0},
      {"width='12px' height='x'", 9, 4.5, 0, 0},
      // hspace 3 px = 2.25 pt on each side of a 1.5 pt wide picture.
      {"hspace=3", 6, 0.75, -1.5, 0},
      {"vspace=1", 1.5, 2.25, 0, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Attrs);
    HrDoc d;
    d.Load(std::string("<body><p><img ") + c.Attrs + " src='data:image/png;base64," + HrBase64(HrPng()) +
           "'></p></body>");
    TQELGraphicPicture* g = nullptr;
    auto* p = static_cast<TQELLogPara*>(d.Paras()->GetItems(0));
    for (int32_t k = 0; k < p->Count() && !g; ++k)
      if (auto* gr = dynamic_cast<TQELCharRunGraphic*>(p->GetItems(k)))
        g = dynamic_cast<TQELGraphicPicture*>(gr->GetGraphic());
    ASSERT_NE(g, nullptr);
    EXPECT_NEAR(g->GetWidth(), c.W, 1e-6);
    EXPECT_NEAR(g->GetHeight(), c.H, 1e-6);
    EXPECT_NEAR(g->FCropLeft, c.CropLR, 1e-6);
    EXPECT_NEAR(g->FCropRight, c.CropLR, 1e-6);
    EXPECT_NEAR(g->FCropTop, c.CropTB, 1e-6);
    EXPECT_NEAR(g->FCropBottom, c.CropTB, 1e-6);
  }
}

// A path that cannot be opened is reported by an exception and not by an empty document. The
// second half loads a file into a container of the caller.
TEST(ReadHTML, AMissingFileRaisesAndAFileLoadsIntoAGivenContainer)
{
  HrDoc d;
  TQELReadHTML r(&d.Doc);
  EXPECT_THROW(r.LoadFromFile(u"/nonexistent/x.html"), QELException);
  HrFolder f;
  const std::u16string page = f.Page("<p>into</p>");
  TQELLogParas paras(d.Paras()->GetRootData(), nullptr);
  TQELReadHTML r2(&d.Doc);
  r2.LoadFromFile(page, &paras);
  EXPECT_NE(HrDoc::FindRun(&paras, u"into"), nullptr);
  // The text went to the container alone; the document the reader was made for stays without it.
  EXPECT_EQ(d.Run(u"into"), nullptr);
}

}  // namespace
