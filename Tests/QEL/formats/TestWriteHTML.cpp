// The HTML writer: the CSS model and its number forms, the escaping of
// attributes and font names, the page frame, shared classes, tab spans,
// lists, tables, links, bookmarks, pictures as files and the clean-up of
// the private properties.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "Platform/Files.h"
#include "Platform/QELException.h"
#include "Platform/Streams.h"
#include "Platform/Strings.h"
#include "QEL/document/QELLogDocEditor.h"
#include "QEL/document/QELLogPara.h"
#include "QEL/document/QELLogParas.h"
#include "QEL/foundation/QELCHP.h"
#include "QEL/foundation/QELCharRun.h"
#include "QEL/foundation/QELDOP.h"
#include "QEL/foundation/QELErrors.h"
#include "QEL/foundation/QELFields.h"
#include "QEL/foundation/QELNumbering.h"
#include "QEL/foundation/QELPAP.h"
#include "QEL/foundation/QELSEP.h"
#include "QEL/foundation/QELTAP.h"
#include "QEL/formats/QELWriteHTML.h"
#include "TestSupport.h"

namespace {

using qeltest::ReadFile;
using qeltest::TempDir;
using qeltest::WriteFile;

// Counts matches that do not overlap, as each search resumes behind the last match: "aa" is found
// twice in "aaaa". The needle must not be empty, or the search would find the same position again
// and never end. A needle is plain text, so "<li" matches a tag with or without attributes.
int32_t WhtmlCount(const std::string& AHay, const std::string& ANeedle)
{
  int32_t n = 0;
  for (size_t p = AHay.find(ANeedle); p != std::string::npos; p = AHay.find(ANeedle, p + ANeedle.size())) ++n;
  return n;
}

// ---- CSS model ------------------------------------------------------------------------

TEST(WriteHtmlCss, PropertyKindsAndTheirText)
{
  // The text lists the properties in the order they were added, so the calls below and the
  // expected string must stay in step.
  TQELCSSSelector s(u"p.px1");
  s.AddSizePt(zocpFONT_SIZE, 12);
  s.AddSizePt(zocpMARGIN_LEFT, 0.25);  // one decimal, half to even at the written digit
  // The percentage is given as a fraction: 0.33 is written as 33%.
  s.AddSizePercent(zocpWIDTH, 0.33);
  s.AddHex(zocpCOLOR, 0x1F2E3D);
  s.AddValue(zocpFONT_WEIGHT, zocv700);
  s.AddInteger(zocpZ_INDEX, -2);
  // A border writes its colour in upper-case digits, AddHex in lower-case ones: the same 0x1F2E3D
  // appears as #1F2E3D here and as #1f2e3d above.
  s.AddBorder(zocvSOLID, 0x1F2E3D, 0.5);
  // The arguments do not come in CSS order. CSS reads the written "3.0pt 2.0pt 1.0pt 4.2pt" as
  // top, right, bottom, left, so the call takes bottom, right, top, left.
  s.AddPadding(1, 2, 3, 4.25);
  s.AddString(zocpFONT_FAMILY, u"x");
  EXPECT_EQ(U8(s.AsString()),
            "p.px1 {font-size: 12.0pt;margin-left: 0.2pt;width: 33%;color: #1f2e3d;font-weight: 700;"
            "z-index: -2;border: 0.5pt solid #1F2E3D;padding: 3.0pt 2.0pt 1.0pt 4.2pt;font-family: x;}");
  // The part up to the dot is the tag and is dropped. A name without a dot comes back whole.
  EXPECT_EQ(s.NameNoTag(), u"px1");
  EXPECT_EQ(TQELCSSSelector(u"DefaultFont").NameNoTag(), u"DefaultFont");
  EXPECT_EQ(TQELCSSSelector().AsStringProps(), u"");

  // Not-a-number sizes never reach the output.
  TQELCSSSelector bad;
  bad.AddSizePt(zocpWIDTH, std::nan(""));
  EXPECT_EQ(U8(bad.AsStringProps()), "width: 0.0pt;");
}

TEST(WriteHtmlCss, RulesAreFoundByPropertiesNotNames)
{
  // The list takes over the selector that is moved into it. Each probe below carries another name
  // than the stored li.cx1, so a hit can come only from the properties.
  TQELCSSSelectors rules;
  auto a = std::make_unique<TQELCSSSelector>(u"li.cx1");
  a->AddSizePt(zocpFONT_SIZE, 11);
  a->AddHex(zocpCOLOR, 0);
  rules.Add(std::move(a));
  struct Row {
    double Size;
    uint32_t Color;
    bool Size2;
    bool Found;
  } rows[] = {
      {11, 0, false, true},
      {11.04, 0, false, false},  // equal text, unequal value
      {11, 1, false, false},
      {11, 0, true, false},  // one more property
  };
  for (const Row& r : rows) {
    TQELCSSSelector b(u"span.other");
    b.AddSizePt(zocpFONT_SIZE, r.Size);
    b.AddHex(zocpCOLOR, r.Color);
    // Adding the same property again does not replace the first one: the probe then has three
    // properties against the rule's two, and must not match.
    if (r.Size2) b.AddSizePt(zocpFONT_SIZE, r.Size);
    EXPECT_EQ(rules.Find(&b) != nullptr, r.Found) << r.Size << " " << r.Color;
  }
  // Same value, other unit, other kind.
  TQELCSSSelector pct, str;
  // The string "11.0pt" would be written just as the size 11 is, and the percentage has the same
  // number. Both must still miss, because the kind of a value counts as well as its number or
  // text.
  pct.AddSizePercent(zocpFONT_SIZE, 11);
  pct.AddHex(zocpCOLOR, 0);
  str.AddString(zocpFONT_SIZE, u"11.0pt");
  str.AddHex(zocpCOLOR, 0);
  EXPECT_EQ(rules.Find(&pct), nullptr);
  EXPECT_EQ(rules.Find(&str), nullptr);
}

// ---- Escaping -------------------------------------------------------------------------

TEST(WriteHtmlEscaping, AttributeValuesAreQuotedAndEscaped)
{
  // The input with a NUL in it is built with its length, 5, because a plain literal would end at
  // the NUL and the c behind it would not be tested. The apostrophe stays as it is, since the
  // value stands between double quotes.
  struct Row {
    std::u16string In;
    std::string Out;
  } rows[] = {
      {u"plain", "\"plain\""},
      {u"", "\"\""},
      {u"a b", "\"a b\""},
      {u"http://x/?a=\"b\"&c=<d>", "\"http://x/?a=&quot;b&quot;&amp;c=&lt;d&gt;\""},
      {u"it's", "\"it's\""},
      {u"\u00E9\u20AC\U0001F600", "\"&eacute;&euro;&#128512;\""},
      {std::u16string(u"a\u0001b\u0000c", 5), "\"abc\""},  // control characters have no place in a page
      {u"\u0085", "\"&#133;\""},
  };
  for (const Row& r : rows) EXPECT_EQ(TQELWriteHTML::QuoteAttr(r.In), r.Out) << U8(r.In);
  // Text outside attributes gets the same entities but no quotes around it.
  EXPECT_EQ(TQELWriteHTML::EncodeText(u"<b>&\u00A0\u03A9"), "&lt;b&gt;&amp;&nbsp;&Omega;");
}

TEST(WriteHtmlEscaping, FontNamesAreCssStrings)
{
  // Each escape is a backslash, the code in hex and a space that ends it. Without the space, a
  // quote followed by b would be written \22b and read as the one character U+022B. Escaping < and
  // > keeps a font name from closing the style element it is written in. A surrogate pair becomes
  // one escape, \1f600, and a NUL becomes \fffd.
  struct Row {
    std::u16string In;
    std::u16string Out;
  } rows[] = {
      {u"Times New Roman", u"\"Times New Roman\""},
      {u"a\"b\\c", u"\"a\\22 b\\5c c\""},
      {u"x</style><script>", u"\"x\\3c /style\\3e \\3c script\\3e \""},
      {u"\u5B8B\u4F53", u"\"\\5b8b \\4f53 \""},
      {u"\U0001F600", u"\"\\1f600 \""},
      {std::u16string(u"a\nb\u0000", 4), u"\"a\\a b\\fffd \""},
      {u"", u"\"\""},
  };
  for (const Row& r : rows) EXPECT_EQ(QELCSSQuoteString(r.In), r.Out) << U8(r.In);
}

// ---- Pages ----------------------------------------------------------------------------

class WriteHtml : public ::testing::Test {
 protected:
  // Doc gets the address of Errors, so Errors must be declared before it: members are built in
  // that order and destroyed in reverse. The sets in WhtmlSets are built on Doc's master
  // properties and are declared last, so they go before Doc does.
  WriteHtml() : Doc(aldtMain, &Errors, nullptr) {}

  // Each call uses a new writer on the same document and keeps the page in memory, so a test can
  // write its document several times with other options. An empty ATemp means no picture folder.
  std::string Html(TQELHTMLWriteOptions AOptions = QELHTMLWriteDefaultOptions, const std::u16string& ATemp = u"")
  {
    TMemoryStream out;
    TQELWriteHTML w(&Doc);
    w.SetOptions(AOptions);
    w.SetTempPath(ATemp);
    w.SaveToStream(out);
    return out.AsString();
  }
  // The fixture owns the set and the caller only borrows it. The pointer stays valid when the
  // vector grows, because only the unique_ptr moves.
  TQELCHPX* NewCHPX()
  {
    WhtmlSets.push_back(std::make_unique<TQELCHPX>(Doc.GetMasterCHP()));
    return WhtmlSets.back().get();
  }
  TQELLogParas* Body() { return Doc.GetLogParas(); }
  // No property list of the body keeps the writer's private property.
  bool NoRuleLeft()
  {
    // Only the top level of the body is walked. Items that are not paragraphs, such as tables, are
    // skipped, so properties left on paragraphs inside cells would not be noticed here.
    for (int32_t i = 0; i < Body()->Count(); ++i) {
      auto* para = dynamic_cast<TQELLogPara*>(Body()->GetItems(i));
      if (!para) continue;
      if (para->GetPAPX() && para->GetPAPX()->Find(TQELWriteHTML::RuleProp) >= 0) return false;
      for (int32_t r = 0; r < para->Count(); ++r)
        if (para->GetItems(r)->GetCHPX() && para->GetItems(r)->GetCHPX()->Find(TQELWriteHTML::RuleProp) >= 0)
          return false;
    }
    return true;
  }

  TQELErrorManager Errors;
  TQELLogDocEditor Doc;
  std::vector<std::unique_ptr<TQELCHPX>> WhtmlSets;
};

TEST_F(WriteHtml, EmptyDocumentIsTheFrameAroundOneEmptyParagraph)
{
  Doc.SetPlainText(u"");
  TQELHTMLWriteOptions opts = QELHTMLWriteDefaultOptions;
  // Without this option the body style has no width or margins, which leaves the fixed text
  // compared below free of the page's measures.
  opts.Exclude(aweoUsePageWidth);
  const std::string html = Html(opts);
  // A search backwards from position 0 can match only at the very start, so this asks whether the
  // page begins with the text.
  EXPECT_EQ(html.rfind("<!DOCTYPE html>\r\n<html>\r\n<head>\r\n<meta name=\"Generator\" content=\"Verso 2.00.49\">\r\n"
                       "<style>\r\np.px1 {",
                       0),
            0u)
      << html;
  EXPECT_NE(html.find("\r\n.DefaultFont {font-family: "), std::string::npos) << html;
  EXPECT_NE(html.find("font-style: initial;color: #000000;font-weight: 400;text-decoration: normal;}\r\n"
                      "p {margin-top: 0.0pt;margin-bottom: 0.0pt;}\r\n</style>\r\n</head>\r\n"
                      "<body class=\"DefaultFont\" style=\"position: relative;\">\r\n"),
            std::string::npos)
      << html;
  // The rules for tables and lists are written only for a page that has some; the table and list
  // tests below find them.
  EXPECT_EQ(html.find("table, th, td"), std::string::npos);
  EXPECT_EQ(html.find("ol, ul"), std::string::npos);
  EXPECT_EQ(html.find(".HR33"), std::string::npos);
  // The empty paragraph stays empty: a line break keeps its height.
  EXPECT_NE(html.find("<br></p>\r\n</body>\r\n</html>\r\n"), std::string::npos) << html;
  EXPECT_EQ(html.find("&nbsp;"), std::string::npos) << html;
  // A stream has no file name to make a title from. SaveToFile has one and writes it.
  EXPECT_EQ(html.find("<title>"), std::string::npos);
}

TEST_F(WriteHtml, BodyTakesThePageWidthAndMargins)
{
  Doc.SetPlainText(u"x");
  // The width written is what the margins leave of the page: 600 - 50 - 70 = 480.
  TQELSEP* sep = Doc.GetSEP();
  sep->SetPageWidth(600);
  sep->FMargLeft = 50;
  sep->FMargRight = 70;
  const std::string html = Html();
  EXPECT_NE(html.find("style=\"width: 480.0pt;margin-left: 50.0pt;margin-right: 70.0pt;position: relative;\""),
            std::string::npos)
      << html;
}

TEST_F(WriteHtml, EqualParagraphsShareOneClassAndRunsGetTheirs)
{
  Doc.SetPlainText(u"");
  TQELCHPX* bold = NewCHPX();
  bold->SetBold(true);
  for (int i = 0; i < 2; ++i) {
    // The emptied document still has one paragraph, so the first round fills that one and only the
    // second appends. Each paragraph gets a property list of its own with equal contents, so one
    // shared class shows that rules are matched by value.
    TQELLogPara* p = i == 0 ? Body()->GetParas(0) : Doc.AppendPara();
    p->AddPAPX()->SetAlignment(zoptaCenter);
    p->AppendPlainText(bold, u"b");
  }
  const std::string html = Html();
  // The alignment may appear once only, in the shared rule, and not again as a style on the
  // paragraphs.
  ASSERT_EQ(WhtmlCount(html, "text-align: center;"), 1) << html;
  const std::regex paraClass("<p class=\"(px[0-9]+)\">");
  std::vector<std::string> classes;
  for (auto it = std::sregex_iterator(html.begin(), html.end(), paraClass); it != std::sregex_iterator(); ++it)
    classes.push_back((*it)[1]);
  ASSERT_EQ(classes.size(), 2u) << html;
  EXPECT_EQ(classes[0], classes[1]);
  EXPECT_NE(html.find("p." + classes[0] + " {text-align: center;"), std::string::npos) << html;
  EXPECT_EQ(WhtmlCount(html, "font-weight: 700;"), 1);
  // Runs of equal resolved fonts share one rule too.
  const std::regex runClass("<span class=\"(cx[0-9]+)\">b</span>");
  std::vector<std::string> runs;
  for (auto it = std::sregex_iterator(html.begin(), html.end(), runClass); it != std::sregex_iterator(); ++it)
    runs.push_back((*it)[1]);
  ASSERT_EQ(runs.size(), 2u) << html;
  EXPECT_EQ(runs[0], runs[1]);
  EXPECT_TRUE(NoRuleLeft());
}

TEST_F(WriteHtml, TabsWithoutStopsFollowTheDefaultWidth)
{
  Doc.SetPlainText(u"");
  // The expected positions count from the left margin in steps of the default width: 72 + 36 = 108
  // for the first tab and 108 + 36 = 144 for the second.
  Doc.GetSEP()->FMargLeft = 72;
  Doc.GetDOP()->FTabWidth = 36;
  TQELLogPara* p = Doc.AppendPara();
  p->AppendTab(1);
  p->AppendPlainText(u"a");
  p->AppendTab(1);
  p->AppendPlainText(u"b");
  const std::string html = Html();
  // Each tab is a tab character in a span at its position.
  EXPECT_NE(html.find("<p class=\"px1\"><span style=\"position: absolute;left: 108.0pt;\">&#9;"), std::string::npos)
      << html;
  EXPECT_NE(html.find("</span><span style=\"position: absolute;left: 144.0pt;\">&#9;"), std::string::npos) << html;
  // The last tab span is closed before the paragraph ends; as all the text
  // stands at tab positions, a line break keeps the line's height.
  const size_t last = html.find("left: 144.0pt;");
  // The search starts at the last tab span, so that nothing in the empty paragraph before it can
  // satisfy the check.
  EXPECT_NE(html.find("</span><br></p>", last), std::string::npos) << html;
  EXPECT_EQ(html.find("&nbsp;"), std::string::npos) << html;
}

TEST_F(WriteHtml, TabStopsPlaceTheirSpans)
{
  Doc.SetPlainText(u"");
  TQELSEP* sep = Doc.GetSEP();
  sep->SetPageWidth(600);
  sep->FMargLeft = 60;
  sep->FMargRight = 40;
  Doc.GetDOP()->FTabWidth = 50;
  TQELLogPara* p = Doc.AppendPara(u"x");
  p->AddTabStops()->Add(100, atsaLeft, atslNone);
  p->GetTabStops()->Add(200, atsaCenter, atslNone);
  p->GetTabStops()->Add(320, atsaRight, atslNone);
  // Four tabs meet three stops, so the last tab has no stop left and falls back to the default
  // width.
  for (int i = 0; i < 4; ++i) {
    p->AppendTab(1);
    p->AppendPlainText(u"t");
  }
  const std::string html = Html();
  // A centred tab gets a box as wide as the page, shifted until its middle is at the stop: 600 / 2
  // - 100 = 200. A right tab is measured from the right edge. The fourth tab goes to the first
  // multiple of 50 past the stop at 320, which is 350.
  for (const char* s : {"left: 100.0pt;", "width: 600.0pt;left: -100.0pt;text-align: center;",
                        "right: 180.0pt;",  // 600 - 320 - 60 - 40
                        "left: 350.0pt;"})  // past the last stop: the next default position
    EXPECT_NE(html.find(s), std::string::npos) << s << "\n" << html;
}

TEST_F(WriteHtml, BulletsFormOneFlatListAndNumbersNest)
{
  Doc.SetPlainText(u"");
  TQELNumbering* bullet = Doc.GetNumberings()->AddNewNumbering(anstBullet);
  TQELNumbering* num = Doc.GetNumberings()->AddNewNumbering(anstDecimal);
  // Item 1 of the numbering's list is its second level. The roman style is set on that level
  // alone, and the first one stays decimal.
  TQELNumbering* num2 = num->FNumList->GetItems(1);
  num2->FStyle = anstLowerRoman;
  auto add = [&](TQELNumbering* ALevel, const char16_t* AText) {
    TQELLogPara* p = Doc.AppendPara(AText);
    p->AddPAPX()->SetNumbering(ALevel);
  };
  add(bullet, u"b1");
  add(bullet->FNumList->GetItems(1), u"b2");
  add(num, u"n1");
  add(num2, u"n1.1");
  add(num2, u"n1.2");
  add(num, u"n2");
  const std::string html = Html();
  // The second bullet level opens no list of its own, so there is one ul for both levels, while
  // each number level has its ol. The six items are b1, b2, n1, n1.1, n1.2 and n2.
  EXPECT_EQ(WhtmlCount(html, "<ul "), 1) << html;
  EXPECT_EQ(WhtmlCount(html, "<ol "), 2);
  EXPECT_EQ(WhtmlCount(html, "<li"), 6);
  const size_t outer = html.find("list-style-type: decimal;");
  const size_t inner = html.find("list-style-type: lower-roman;");
  ASSERT_NE(outer, std::string::npos) << html;
  ASSERT_NE(inner, std::string::npos);
  EXPECT_LT(outer, inner);
  // The inner list stands in the item before it (a list of the other kind
  // directly in a list would end that list), and ends before n2.
  EXPECT_NE(html.find("n1</span></span></p>\r\n<ol style=\"list-style-type: lower-roman;\">"), std::string::npos)
      << html;
  EXPECT_NE(html.find("</ol>\r\n</li>\r\n<li"), std::string::npos) << html;
  // The first closing tag belongs to the inner list, as the outer one is still open when n2 is
  // written.
  EXPECT_LT(html.find("</ol>"), html.find("n2"));
  EXPECT_EQ(WhtmlCount(html, "<li"), WhtmlCount(html, "</li>"));
  EXPECT_NE(html.find("ol, ul {display: block;margin-left: 0;margin-right: 0;}"), std::string::npos);
}

TEST_F(WriteHtml, SectionsWithColumnsBecomeColumnBlocks)
{
  // a [2 columns] b (numbered) | c [one column] d | e [3 columns] f
  Doc.SetPlainText(u"a");
  // The section begins at the paragraph that gets the properties. Each number adds a column 100
  // wide with that space. An empty list returns before FCols is made and so gives a section of one
  // column.
  auto section = [&](TQELLogPara* APara, std::initializer_list<double> ASpaces) {
    TQELSEP* sep = APara->AddSEP(Doc.GetSEP(), nullptr, astContinous);
    if (ASpaces.size() == 0) return;
    sep->FCols = std::make_unique<TQELSEPCols>();
    for (double space : ASpaces) sep->FCols->Add(100, space);
  };
  section(Body()->GetParas(0), {12, 24});
  Doc.AppendPara(u"b")->AddPAPX()->SetNumbering(Doc.GetNumberings()->AddNewNumbering(anstDecimal));
  section(Doc.AppendPara(u"c"), {});
  Doc.AppendPara(u"d");
  section(Doc.AppendPara(u"e"), {0, 0, 0});
  Doc.AppendPara(u"f");

  TQELHTMLWriteOptions opts = QELHTMLWriteDefaultOptions;
  // Include changes opts itself as well as returning it, so the later call with opts still marks
  // the columns.
  const std::string html = Html(opts.Include(aweoColumns));
  // CSS knows one gap for the whole block, so differing spaces are averaged: (12 + 24) / 2 = 18.
  // The count and the gap are each written three times, plain and with two browser prefixes, and
  // must agree.
  const std::string two = "<div style=\"column-count: 2;-webkit-column-count: 2;-moz-column-count: 2;"
                          "column-gap: 18.0pt;-webkit-column-gap: 18.0pt;-moz-column-gap: 18.0pt;\">";
  const std::string three = "<div style=\"column-count: 3;-webkit-column-count: 3;-moz-column-count: 3;"
                            "column-gap: 0.0pt;-webkit-column-gap: 0.0pt;-moz-column-gap: 0.0pt;\">";
  const size_t open2 = html.find(two), open3 = html.find(three);
  ASSERT_NE(open2, std::string::npos) << html;
  ASSERT_NE(open3, std::string::npos) << html;
  EXPECT_EQ(WhtmlCount(html, "<div"), 2);
  EXPECT_EQ(WhtmlCount(html, "</div>"), 2);
  // The first block holds a and the list, and ends where c's section
  // begins; the one-column section has no block; the last block ends with
  // the body.
  const size_t close2 = html.find("</div>");
  EXPECT_LT(open2, html.find(">a<"));
  EXPECT_LT(html.find("</ol>"), close2);
  EXPECT_LT(close2, html.find(">c<"));
  EXPECT_LT(html.find(">d<"), open3);
  EXPECT_LT(open3, html.find(">e<"));
  EXPECT_NE(html.find(">f</span></p>\r\n</div></body>"), std::string::npos) << html;

  // Without the option sections are not marked.
  EXPECT_EQ(Html().find("<div"), std::string::npos);

  // A block opened in a table cell ends with the cell, whatever follows.
  TQELTable* t = Body()->AddTable(1, 2);
  section(t->GetCells(0, 0)->GetParas()->GetParas(0), {6, 6});
  t->GetCells(0, 0)->GetParas()->GetParas(0)->SetPlainText(u"cell");
  const std::string cell = Html(opts);
  EXPECT_EQ(WhtmlCount(cell, "<div"), 3) << cell;
  EXPECT_NE(cell.find(">cell</span></p>\r\n</div></td>"), std::string::npos) << cell;
}

TEST_F(WriteHtml, VerticalMergeGivesOneCellWithRowspan)
{
  Doc.SetPlainText(u"");
  // Columns come first, then rows, and GetCells takes its indexes in the same order. The three
  // cells of column 0 are merged, from the root through the middle to the last.
  TQELTable* t = Body()->AddTable(2, 3);
  t->GetCells(0, 0)->SetMergedRoot(true);
  t->GetCells(0, 1)->SetMerged(true);
  t->GetCells(0, 2)->SetMerged(true);
  t->GetCells(0, 2)->SetMergedLast(true);
  t->GetCells(0, 0)->GetParas()->GetParas(0)->SetPlainText(u"tall");
  const std::string html = Html();
  // Of the 2 x 3 = 6 cells the two merged into the root are not written, which leaves 4. Three of
  // these are empty, as only the root has text.
  EXPECT_EQ(WhtmlCount(html, "<td "), 4) << html;
  EXPECT_EQ(WhtmlCount(html, "rowspan=\"3\""), 1);
  EXPECT_EQ(WhtmlCount(html, "rowspan="), 1);
  // Empty cells hold an empty paragraph; no table border means "none".
  EXPECT_EQ(WhtmlCount(html, "<br></p>\r\n</td>"), 3) << html;
  EXPECT_EQ(html.find("&nbsp;"), std::string::npos) << html;
  EXPECT_NE(html.find("<table style=\"border: none;\">"), std::string::npos) << html;
  EXPECT_NE(html.find("table, th, td {border-width: thin;border-style: solid;border-color: #000000;"
                      "border-collapse: collapse;border-spacing: 0.0pt;}"),
            std::string::npos);
  // A cell without fill gets no background.
  EXPECT_EQ(html.find("background:"), std::string::npos) << html;
}

TEST_F(WriteHtml, CellFillAndSpansAreWritten)
{
  Doc.SetPlainText(u"");
  TQELTable* t = Body()->AddTable(2, 1);
  // The colour is read as red, green, blue from the high byte down, so the hex digits reach the
  // page in the same order.
  t->GetCells(0, 0)->GetProps()->FFillColor = 0x336699;
  t->GetCells(1, 0)->SetGridSpan(2);
  const std::string html = Html();
  EXPECT_NE(html.find("background: #336699;"), std::string::npos) << html;
  EXPECT_NE(html.find("colspan=\"2\""), std::string::npos);
}

TEST_F(WriteHtml, DeeplyNestedTablesStopNestingAndKeepTheirText)
{
  Doc.SetPlainText(u"");
  TQELLogParas* paras = Body();
  // Each round puts a table of one cell into the cell made before it. After 100 rounds paras is
  // the content of the innermost cell.
  for (int i = 0; i < 100; ++i) paras = paras->AddTable(1, 1)->GetCells(0, 0)->GetParas();
  paras->GetParas(0)->SetPlainText(u"deepest");
  paras->GetParas(0)->AppendTab(1);
  // A browser would show two plain blanks as one. The second is therefore written as a
  // non-breaking space, in a span that marks the run of blanks.
  paras->GetParas(0)->AppendPlainText(u"x  y");
  const std::string html = Html();
  // The writer nests 64 tables at most. The 36 below that lose their table tags but not their
  // text, and the tab there is a bare character without a positioned span. The message is cut to
  // 2000 characters because the page is long.
  EXPECT_EQ(WhtmlCount(html, "<table "), 64) << html.substr(0, 2000);
  EXPECT_EQ(WhtmlCount(html, "<table "), WhtmlCount(html, "</table>"));
  // Flattened text keeps its tab and blanks.
  EXPECT_NE(html.find("deepest&#9;x<span style=\"mso-spacerun:yes\"> &nbsp;</span>y"), std::string::npos) << html;
}

TEST_F(WriteHtml, LinksAndBookmarksKeepTheirTargets)
{
  Doc.SetPlainText(u"");
  TQELLogPara* p = Body()->GetParas(0);
  AppendHyperlink(p, u"http://a.example/?q=\"x\"&r=<s>", u"first");
  AppendHyperlink(p, u"http://b.example/", u"second");
  // This link has the same target as its neighbour. The count of 2 below shows that the two are
  // not joined into one link.
  TQELHyperlink* same = AppendHyperlink(p, u"http://b.example/", u"third");
  ASSERT_TRUE(same);
  Doc.AppendPara(u"before ");
  Doc.AppendBookmark(u"say \"hi\" & <go>", u"inside");
  // A bookmark whose name starts with an underscore gets no anchor in the page.
  Doc.AppendBookmark(u"_Hidden", u"hidden");
  TQELLogPara* q = Doc.AppendPara();
  // A leading # makes the target a bookmark of the same document; the rest is the bookmark's name
  // as it was given above.
  AppendHyperlink(q, u"#say \"hi\" & <go>", u"back");
  const std::string html = Html();
  EXPECT_NE(html.find("<a href=\"http://a.example/?q=&quot;x&quot;&amp;r=&lt;s&gt;\">"), std::string::npos) << html;
  // Two different targets side by side: a link each.
  EXPECT_EQ(WhtmlCount(html, "<a href=\"http://b.example/\">"), 2) << html;
  EXPECT_NE(html.find("<a name=\"say &quot;hi&quot; &amp; &lt;go&gt;\"></a>"), std::string::npos) << html;
  EXPECT_EQ(html.find("_Hidden"), std::string::npos);
  EXPECT_EQ(WhtmlCount(html, "<a "), WhtmlCount(html, "</a>"));
}

TEST_F(WriteHtml, PicturesGoToTheGivenFolderAndNeverReplaceAFile)
{
  const std::string data = ReadFile(qeltest::DataPath("images/sample.png"));
  ASSERT_FALSE(data.empty());
  Doc.SetPlainText(u"");
  TQELLogPara* p = Body()->GetParas(0);
  for (int i = 0; i < 2; ++i) {
    // The stream lives for one round only, so the run has to take the picture from it while it is
    // being constructed.
    TReadOnlyMemoryStream s(data.data(), int64_t(data.size()));
    p->AppendCharRun(new TQELCharRunPicture(p->GetCharRuns(), &s, aptPNG));
  }
  const std::string dir = TempDir();
  // The name the writer would use first is taken by a file that is not its own. It must pass over
  // it, so the two pictures become Pict2 and Pict3. Equal pictures are not shared: each run gets a
  // file.
  WriteFile(dir + "/Pict1.png", "keep me");
  // The page itself goes to memory and only the pictures to the folder, so src holds the bare file
  // name.
  const std::string html = Html(QELHTMLWriteDefaultOptions, U16(dir + "/"));
  EXPECT_EQ(ReadFile(dir + "/Pict1.png"), "keep me");
  EXPECT_EQ(ReadFile(dir + "/Pict2.png"), data);
  EXPECT_EQ(ReadFile(dir + "/Pict3.png"), data);
  // Its file is written: no description gives an empty alternative text.
  EXPECT_NE(html.find("<img src=\"Pict2.png\" alt=\"\" width="), std::string::npos) << html;
  EXPECT_NE(html.find("<img src=\"Pict3.png\""), std::string::npos) << html;

  // Without a picture folder no file is written anywhere and no src named.
  const std::string html2 = Html();
  EXPECT_EQ(html2.find("src="), std::string::npos) << html2;
  EXPECT_EQ(WhtmlCount(html2, "<img alt=\"Missing picture\""), 2) << html2;
}

// A stream that fails once some bytes were written.
class WhtmlFailingStream : public TMemoryStream {
 public:
  // The size is checked before anything is written, so the stream never holds more than 100 bytes.
  // Short writes pass until then, and the failure is an exception, not a short count.
  int64_t Write(const void* ABuffer, int64_t ACount) override
  {
    if (GetSize() + ACount > 100) throw QELException(u"disk full");
    return TMemoryStream::Write(ABuffer, ACount);
  }
};

TEST_F(WriteHtml, PrivatePropertiesGoAlsoWhenWritingFails)
{
  Doc.SetPlainText(u"");
  // Three paragraphs of 70,000 characters make 210,000, far more than the stream takes, so the
  // save cannot finish.
  std::u16string big(70000, u'x');
  for (int i = 0; i < 3; ++i) Doc.AppendPara(big)->AddPAPX()->SetAlignment(zoptaRight);
  WhtmlFailingStream out;
  {
    // The first check runs while the writer still exists, so the clean-up has to happen as the
    // failing save unwinds and not only in the destructor. The second check, after the block,
    // covers the destructor too.
    TQELWriteHTML w(&Doc);
    EXPECT_THROW(w.SaveToStream(out), QELException);
    EXPECT_TRUE(NoRuleLeft());
  }
  EXPECT_TRUE(NoRuleLeft());
  // The document is still good for another writer.
  EXPECT_NE(Html().find("text-align: right;"), std::string::npos);
}

TEST_F(WriteHtml, SaveToFileFillsTitleAndFolder)
{
  Doc.SetPlainText(u"Title & text");
  const std::string dir = TempDir();
  // No folder is set, so SaveToFile takes that of the page. The writer is kept in a variable
  // because its path is read after the save.
  TQELWriteHTML w(&Doc);
  w.SaveToFile(U16(dir + "/a<b>.html"));
  const std::string html = ReadFile(dir + "/a<b>.html");
  EXPECT_NE(html.find("<title>a&lt;b&gt;.html</title>"), std::string::npos) << html;
  EXPECT_NE(html.find("Title &amp; text"), std::string::npos);
  EXPECT_EQ(w.GetTempPath(), U16(dir + "/"));
}

// A page saved again into its own picture folder (page_files/, as the
// component and the tools name it) leaves that folder as the new page needs
// it: the same names from 1, no copy beside an earlier save's, and the
// pictures it no longer shows gone; files of the caller's stay.
TEST_F(WriteHtml, SavedAgainThePageOwnsItsPictureFolder)
{
  const std::string data = ReadFile(qeltest::DataPath("images/sample.png"));
  ASSERT_FALSE(data.empty());
  struct Row {
    const char* Case;
    int First, Second;
    std::vector<std::string> Callers;  // put into the folder between the saves
    std::vector<std::string> Left;     // the folder afterwards; empty: no folder
  };
  // Pictures.png begins like the writer's own names but has no number after Pict, so it counts as
  // the caller's. It is listed before notes.txt because upper-case letters sort before lower-case
  // ones. An empty Left also means that the folder itself must be gone.
  const Row rows[] = {
      {"the same page", 2, 2, {}, {"Pict1.png", "Pict2.png"}},
      {"one picture fewer", 2, 1, {}, {"Pict1.png"}},
      {"no picture", 2, 0, {}, {}},
      {"no picture, the caller's files", 2, 0, {"notes.txt", "Pictures.png"}, {"Pictures.png", "notes.txt"}},
      {"one picture more", 1, 2, {}, {"Pict1.png", "Pict2.png"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.Case);
    // Each case needs a folder without anything from the case before: the files left by the fourth
    // would otherwise appear in the list of the fifth.
    const std::string dir = TempDir();
    // The document is filled anew and a new writer is made for each save, so the second save
    // cannot rely on what the first writer object remembered.
    auto save = [&](int APictures) {
      Doc.SetPlainText(u"");
      TQELLogPara* p = Body()->GetParas(0);
      for (int i = 0; i < APictures; ++i) {
        TReadOnlyMemoryStream s(data.data(), int64_t(data.size()));
        p->AppendCharRun(new TQELCharRunPicture(p->GetCharRuns(), &s, aptPNG));
      }
      TQELWriteHTML w(&Doc);
      w.SetTempPath(U16(dir + "/page_files/"));
      w.SaveToFile(U16(dir + "/page.html"));
    };
    save(row.First);
    // The first save has to come before this, as it creates the folder these files are put into.
    for (const std::string& name : row.Callers) WriteFile(dir + "/page_files/" + name, "the caller's");
    save(row.Second);
    std::vector<std::string> left;
    // The order in which files are found is not relied on; the names are sorted before they are
    // compared.
    for (const std::u16string& path : FindFiles(U16(dir + "/page_files/"), u"*", false))
      left.push_back(U8(ExtractFileName(path)));
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, row.Left);
    EXPECT_EQ(DirectoryExists(U16(dir + "/page_files")), !row.Left.empty());
    const std::string html = ReadFile(dir + "/page.html");
    // The page stands beside the folder, so src names the folder as well as the file. One image is
    // expected for each picture of the second save, whatever the first one showed.
    EXPECT_EQ(WhtmlCount(html, "<img src=\"page_files/Pict"), row.Second) << html;
    if (row.Second > 0) EXPECT_NE(html.find("src=\"page_files/Pict1.png\""), std::string::npos) << html;
    for (const std::string& name : row.Callers) EXPECT_EQ(ReadFile(dir + "/page_files/" + name), "the caller's");
  }
}

}  // namespace
