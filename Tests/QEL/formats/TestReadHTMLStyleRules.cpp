// Style rules as a browser applies them: media queries answered for a
// desktop screen, style elements wherever they stand, CSS block displays as
// line boundaries, content a browser never shows left out, a "<" that
// starts no tag kept as text, noscript content skipped as raw text, and a
// page header or footer too tall for its room read in the body.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "HtmlBrowserCases.h"
#include "HtmlStyleRuleCases.h"
#include "Platform/StringList.h"
#include "QEL/formats/QELCSSParse.h"
#include "QEL/foundation/QELCHP.h"
#include "QEL/foundation/QELCharRun.h"

namespace {

// Every page of the table reads as the browser shows it (the browser oracle
// holds the same table against Chromium).
TEST(ReadHTMLStyleRules, PagesReadAsABrowserShowsThem)
{
  for (const qeltest::HsrCase& c : qeltest::HsrCases()) {
    SCOPED_TRACE(std::string(c.Item) + ": " + c.Page.substr(0, 300));
    EXPECT_EQ(qeltest::HsrRead(c.Page), c.Lines);
  }
}

// The text cases of the browser table (HtmlBrowserCases.h) read into our
// text file as the browser shows them (the browser oracle holds the table
// against Chromium, and lays out its pages).
TEST(ReadHTMLStyleRules, BrowserCasesReadAsTheBrowserShowsThem)
{
  for (const qeltest::HbcCase& c : qeltest::HbcCases()) {
    SCOPED_TRACE(std::string(c.Item) + ": " + c.Page.substr(0, 300));
    switch (c.Judge) {
      case qeltest::HbcCase::Attr: EXPECT_EQ(qeltest::HbcAttr(c.Page), c.Lines.at(0)); break;
      case qeltest::HbcCase::Text:
      case qeltest::HbcCase::Apart: EXPECT_EQ(qeltest::HbcTextLines(c.Page), c.Lines); break;
      default: break;  // pages: the browser oracle lays them out
    }
  }
}

// Media query lists answered for the screen of 1280 x 720 CSS pixels.
TEST(ReadHTMLStyleRules, MediaQueriesHoldForADesktopScreen)
{
  const struct {
    const char16_t* Query;
    bool Holds;
  } kCases[] = {
      {u"", true},
      {u"all", true},
      {u"screen", true},
      {u"SCREEN", true},
      {u"print", false},
      {u"speech", false},
      {u"tv, screen", true},
      {u"print, (min-width: 740px)", true},
      {u"not print", true},
      {u"not screen", false},
      {u"not all and (monochrome)", true},
      {u"only screen and (min-width: 1024px)", true},
      {u"screen and (max-width: 767px)", false},
      {u"(min-width: 1280px)", true},
      {u"(min-width: 1281px)", false},
      {u"(max-width: 1279.98px)", false},
      {u"(min-width: 80em)", true},
      {u"(min-width: 81em)", false},
      {u"(width: 1280px)", true},
      {u"(min-height: 700px) and (max-height: 800px)", true},
      {u"(width >= 740px)", true},
      {u"(width < 740px)", false},
      {u"(740px <= width < 1300px)", true},
      {u"(400px < width < 800px)", false},
      {u"(orientation: landscape)", true},
      {u"(orientation: portrait)", false},
      {u"(min-aspect-ratio: 16/10)", true},
      {u"(max-aspect-ratio: 4/3)", false},
      {u"(hover: hover) and (pointer: fine)", true},
      {u"(hover: none)", false},
      {u"(prefers-color-scheme: dark)", false},
      {u"(prefers-reduced-motion: reduce)", false},
      {u"(prefers-reduced-motion)", false},
      {u"(color)", true},
      {u"(-webkit-min-device-pixel-ratio: 2)", false},
      {u"(min-resolution: 192dpi)", false},
      {u"(max-resolution: 1dppx)", true},
      {u"not (max-width: 600px)", true},
      {u"(max-width: 600px) or (min-width: 1200px)", true},
      {u"((min-width: 600px) and (max-width: 2000px))", true},
      {u"(unknown-feature: 3)", false},
      {u"(min-width: banana)", false},
      {u"screen and", false},
      {u"(min-width: 740px", false},
      {u"garbage here, screen", true},
  };
  for (const auto& c : kCases)
    EXPECT_EQ(ZoCSSMediaMatches(c.Query), c.Holds) << U8(c.Query);
}

// Rules inside at-rules: a media block's rules apply only when its query
// holds, rules after it are unconditional, blocks of other at-rules hold no
// rules of the page, deep nesting is skipped.
TEST(ReadHTMLStyleRules, AtRulesKeepTheirRulesApart)
{
  const struct {
    const char16_t* Sheet;
    std::vector<std::u16string> Present, Absent;
  } kCases[] = {
      {u"@media print { p {color:red} h2 {color:red} } h1 {color:blue}", {u"h1"}, {u"p", u"h2"}},
      {u"@media screen { p {color:red} h2 {color:red} } h1 {color:blue}", {u"p", u"h2", u"h1"}, {}},
      {u"@page WordSection1 {size:8.5in 11in; @top-center {content: x}} div.a {color:red}", {u"div.a"}, {u"@top-center"}},
      {u"@keyframes k { from {opacity:0} to {opacity:1} } .k {color:red}", {u".k"}, {u"from", u"to"}},
      {u"@import url(x.css); @charset \"utf-8\"; .i {color:red}", {u".i"}, {}},
      {u"@font-face { font-family: \"a}b\"; src: url(a.woff) } .f {color:red}", {u".f"}, {}},
      {u"@supports (display:grid) { .g {color:red} } @supports not (display:grid) { .h {color:red} }", {u".g"}, {u".h"}},
      {u"@layer base { .l {color:red} }", {u".l"}, {}},
      {u"<!-- p {color:red} -->", {u"p"}, {}},
      {u"@media screen { @media (min-width: 900px) { .n {color:red} } }", {u".n"}, {}},
      {u"@media screen { .u {color:red}", {u".u"}, {}},
      {u"@media{@media{@media{@media{@media{@media{@media{@media{@media{.deep{color:red}}}}}}}}}} .after{color:red}",
       {u".after"}, {u".deep"}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(U8(c.Sheet));
    TZoCSS css;
    TZoCSSParser(&css).Parse(c.Sheet);
    for (const std::u16string& name : c.Present) EXPECT_NE(css.GetSelector(name), nullptr) << U8(name);
    for (const std::u16string& name : c.Absent) EXPECT_EQ(css.GetSelector(name), nullptr) << U8(name);
  }
}

// A style element in the body (or in a page without a head) styles the
// page: its text-transform and colour reach the text before and after it.
TEST(ReadHTMLStyleRules, StyleElementsAnywhereStyleThePage)
{
  const char* const kPages[] = {
      "<p class=u>shout</p><style>.u{text-transform:uppercase;color:#ff0000}</style>",
      "<html><body><div><style>.u{text-transform:uppercase;color:#ff0000}</style></div><p class=u>shout</p></body></html>",
      ("<html><head><style media=\"screen and (min-width: 600px)\">.u{text-transform:uppercase;color:#ff0000}</style>"
       "</head><body><p class=u>shout</p></body></html>"),
  };
  for (const char* page : kPages) {
    SCOPED_TRACE(page);
    TQELErrorManager errors;
    TQELLogDocEditor doc(aldtMain, &errors, nullptr);
    TReadOnlyMemoryStream in(page, int64_t(std::strlen(page)));
    TQELReadHTML(&doc).LoadFromStream(in, false);
    const TQELLogPara* p = doc.GetLogParas()->_LastPara();
    ASSERT_NE(p, nullptr);
    ASSERT_GT(p->Count(), 0);
    const TQELCharRun* run = p->GetItems(0);
    EXPECT_EQ(U8(run->GetRawText()), "shout");
    ASSERT_NE(run->GetCHPX(), nullptr);
    EXPECT_TRUE(run->GetCHPX()->GetAllCaps());
    EXPECT_EQ(run->GetCHPX()->GetColor(), 0xFF0000u);
  }
}

// A script or noscript never closed takes the rest of the page, as in a
// browser; the load says how much.
TEST(ReadHTMLStyleRules, UnclosedRawTextIsNamedInAWarning)
{
  const struct {
    std::string Page;
    std::vector<std::string> Lines;
    bool Warned;
  } kCases[] = {
      {"<p>Before</p><noscript><p>Gone</p><p>Gone too</p>", {"Before"}, true},
      {"<p>Before</p><script>var a = '<p>x</p>';", {"Before"}, true},
      {"<p>Before</p><noscript>n</noscript><script>s</script><p>After</p>", {"Before", "After"}, false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.Page);
    TQELErrorManager errors;
    TQELLogDocEditor doc(aldtMain, &errors, nullptr);
    TReadOnlyMemoryStream in(c.Page.data(), int64_t(c.Page.size()));
    TQELReadHTML(&doc).LoadFromStream(in, false);
    EXPECT_EQ(qeltest::HsrOurLines(doc), c.Lines);
    bool warned = false;
    for (int32_t i = 0; i < errors.GetText().Count(); ++i)
      warned = warned || errors.GetText().GetTag(i) == QELHtmlWarnUnclosedRawText;
    EXPECT_EQ(warned, c.Warned) << U8(errors.GetText().GetText());
  }
}

// A header or footer that fits its room becomes the page's; one too tall
// for it stays in the body in its place, and so does a later one that
// would make the page's header too tall.
TEST(ReadHTMLStyleRules, HeadersTooTallForTheirRoomStayInTheBody)
{
  const struct {
    std::string Page;
    int HeaderLines, FooterLines;
    std::string BodyFirst;
  } kCases[] = {
      {"<header><div>Brand</div><div>Tagline</div></header><p>Body</p><footer>Foot</footer>", 2, 1, "Body"},
      {"<header>" + qeltest::HsrMenu(40) + "</header><p>Body</p>", 0, 0, "Menu item 1"},
      {"<header><h1>Big title</h1>" + qeltest::HsrMenu(12) + "</header><p>Body</p>", 13, 0, "Body"},
      {"<header><p>" + std::string(6000, 'x') + "</p></header><p>Body</p>", 0, 0, std::string(6000, 'x')},
      {"<header>Top</header><header>" + qeltest::HsrMenu(25) + "</header><p>Body</p>", 1, 0, "Menu item 1"},
      {"<p>Body</p><footer>" + qeltest::HsrMenu(30) + "</footer>", 0, 0, "Body"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.Page.substr(0, 200));
    TQELErrorManager errors;
    TQELLogDocEditor doc(aldtMain, &errors, nullptr);
    TReadOnlyMemoryStream in(c.Page.data(), int64_t(c.Page.size()));
    TQELReadHTML(&doc).LoadFromStream(in, false);
    auto count = [](TQELHeadersFooters* AHF) {
      int n = 0;
      if (AHF && AHF->GetDefault())
        for (int32_t i = 0; i < AHF->GetDefault()->GetLogParas()->Count(); ++i)
          n += AHF->GetDefault()->GetLogParas()->GetItems(i)->Type_() == alptPara &&
               !static_cast<TQELLogPara*>(AHF->GetDefault()->GetLogParas()->GetItems(i))->GetText().empty();
      return n;
    };
    EXPECT_EQ(count(doc.GetHeaders()), c.HeaderLines);
    EXPECT_EQ(count(doc.GetFooters()), c.FooterLines);
    ASSERT_GT(doc.GetLogParas()->Count(), 0);
    EXPECT_EQ(U8(static_cast<TQELLogPara*>(doc.GetLogParas()->GetItems(0))->GetText()), c.BodyFirst);
  }
}

}  // namespace
