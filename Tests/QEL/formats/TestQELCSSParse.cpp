// The CSS parser and its style model: rules, selectors with combinators and
// pseudo classes, declarations with shorthands, value classification, the
// typed getters, sizes, loading, and hostile input.
#include <gtest/gtest.h>

#include <algorithm>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <locale.h>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "Platform/QELException.h"
#include "Platform/StringList.h"
#include "Platform/Streams.h"
#include "Platform/Strings.h"
#include "QEL/formats/QELCSSParse.h"
#include "TestSupport.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

namespace {

// ---- Helpers -----------------------------------------------------------------------------

std::string CssPNumber(double V)
{
  char buf[32];
  std::snprintf(buf, sizeof buf, "%g", V);
  return buf;
}

const char* const kCssPUnitSuffix[] = {"",   "%",  "in",   "cm",  "mm",   "em",  "ex",
                                       "pt", "pc", "px", "name", "rgb", "rgb%", "hex"};

// One value as "property(shorthand)=value": colours as #RRGGBB, lengths with
// their unit, plain numbers as they are, zero stored as an integer as
// "int:0", strings quoted, string lists as list:'...', keywords by name.
std::string CssPValue(const TZoCSSPropValue& V)
{
  std::string s = U8(CSSGetPropName(V.PropId));
  if (V.MultiId != zocpNONE) s += "(" + U8(CSSGetPropName(V.MultiId)) + ")";
  s += "=";
  char hex[16];
  switch (V.ValUnit) {
    case zocvCOLOR:
      std::snprintf(hex, sizeof hex, "#%06X", uint32_t(V.ValInt));
      return s + hex;
    case zocvLENGTH:
      return s + CssPNumber(V.ValFloat) + kCssPUnitSuffix[int(V.SubUnit)];
    case zocvPERCENT:
      return s + CssPNumber(V.ValFloat) + "%";
    case zocvDEFAULTVAL:
      switch (V.ValType) {
        case acvtInteger:
          return s + "int:" + std::to_string(V.ValInt);
        case acvtFloat:
          return s + CssPNumber(V.ValFloat);
        case acvtString:
          return s + "'" + U8(V.ValStr) + "'";
        case acvtStrings:
          return s + "list:'" + U8(V.ValStr) + "'";
        default:
          return s + "?";
      }
    default:
      return s + U8(CSSValueNames[V.ValUnit]);
  }
}

std::string CssPDescribe(const TZoCSSProperties& AProps)
{
  std::string out;
  for (int32_t i = 0; i < AProps.Count(); ++i) {
    if (!out.empty()) out += "; ";
    out += CssPValue(*AProps.GetItems(i));
  }
  return out;
}

// The combinator chain from the subject leftwards: the combinator character
// and the compound, one per compound ("tag:div" for an element, ".x" and
// "#x" for class and id, the whole text for element with class or id).
std::string CssPChain(const TZoCSSSelector& ASel)
{
  static const char* const comb[] = {" ", ">", "+", "~"};
  std::string out;
  for (const TZoCSSCombinator* c = ASel.FCombinator.get(); c; c = c->FParent.get()) {
    if (!out.empty()) out += " ";
    out += comb[c->FType];
    switch (c->FSelType) {
      case acstElement:
        out += "tag:" + (c->FTag == zotTEXT ? std::string("?") : U8(c->GetTagName()));
        break;
      case acstId:
        out += "#" + U8(c->FName);
        break;
      case acstClass:
        out += "." + U8(c->FName);
        break;
      default:
        out += U8(c->FName) + "(tag:" + (c->FTag == zotTEXT ? std::string("?") : U8(c->GetTagName())) + ")";
        break;
    }
  }
  return out;
}

struct TCssPSheet {
  TZoCSS Css;
  TStringList Errors;
  explicit TCssPSheet(const std::u16string& AText)
  {
    TZoCSSParser parser(&Css);
    parser.FErrorList = &Errors;
    parser.Parse(AText);
  }
  std::string Values(const std::u16string& ASelector) const
  {
    const TZoCSSSelector* s = Css.GetSelector(ASelector);
    return s ? CssPDescribe(*s->FProps) : "<no selector>";
  }
  std::string ErrorText() const
  {
    std::string out;
    for (int32_t i = 0; i < Errors.Count(); ++i) out += (i ? " | " : "") + U8(Errors[i]);
    return out;
  }
};

// The comment removal as stated, one search after the other (quadratic, for
// short texts only).
std::u16string CssPNaiveStrip(std::u16string S)
{
  for (;;) {
    const size_t open = S.find(u"/*");
    const size_t close = S.find(u"*/");
    if (open == std::u16string::npos || close == std::u16string::npos || close < open) return S;
    S.erase(open, close + 2 - open);
  }
}

// A decimal-comma locale for the current thread: an installed one, or one
// compiled into a temporary folder when localedef is there.
locale_t CssPCommaLocale()
{
  for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8"})
    if (locale_t l = newlocale(LC_ALL_MASK, name, nullptr)) return l;
  if (!qeltest::HaveProgram("localedef")) return nullptr;
  const std::string dir = qeltest::TempDir();
  qeltest::RunCommand("localedef -i de_DE -f UTF-8 '" + dir + "/de_DE.UTF-8' 2>&1");
  const char* oldPath = getenv("LOCPATH");
  const std::string saved = oldPath ? oldPath : "";
  setenv("LOCPATH", dir.c_str(), 1);
#if defined(__SANITIZE_ADDRESS__)
  // glibc keeps the locale path of loaded locale data for good.
  __lsan_disable();
#endif
  locale_t l = newlocale(LC_ALL_MASK, "de_DE.UTF-8", nullptr);
#if defined(__SANITIZE_ADDRESS__)
  __lsan_enable();
#endif
  if (oldPath)
    setenv("LOCPATH", saved.c_str(), 1);
  else
    unsetenv("LOCPATH");
  return l;
}

// ---- Declarations and values --------------------------------------------------------------

// The declarations of one rule, as stored. Four-sided shorthands (margin,
// padding, border-width, -color, -style) with one to three values fill the
// missing sides as CSS does.
TEST(CssParse, Declarations)
{
  const struct {
    const char16_t* Sheet;
    const char* Values;
  } cases[] = {
      {u"p{color:red}", "color=#FF0000"},
      {u"P { COLOR : Red ; }", "color=#FF0000"},
      {u"p { color : red ; ; : ; color: ; :blue; background-color:blue }", "color=#FF0000; background-color=#0000FF"},
      {u"p{color: red !important}", "color=#FF0000"},
      {u"p{color:red!IMPORTANT}", "color=#FF0000"},
      {u"p{color:#00f}", "color=#0000FF"},
      {u"p{color:#F0F8FF}", "color=#F0F8FF"},
      {u"p{color:#xyz}", "color=#FFFFFFFF"},
      {u"p{color:transparent}", "color=#FFFFFF"},
      {u"p{color:inherit}", "color=inherit"},
      {u"p{color:foo}", ""},
      // rgb(): components limited to 0..255, percents scaled, "." whatever
      // the locale, a fourth component ignored, CSS's blank-separated form.
      {u"p{color:rgb(300,-5,128)}", "color=#FF0080"},
      {u"p{color:rgb(50%, 100%, 0%)}", "color=#80FF00"},
      {u"p{color:rgb(12.5%,0,0)}", "color=#200000"},
      {u"p{color:rgb(10.4, 0.5, 200%)}", "color=#0A00FF"},
      {u"p{color:rgba(1,2,3,0.5)}", "color=#010203"},
      {u"p{color:rgb(255 0 0)}", "color=#FF0000"},
      {u"p{color:rgb(0 128 255 / 50%)}", "color=#0080FF"},
      {u"p{color:rgb(1,,3)}", ""},
      {u"p{color:rgb()}", "color=#000000"},
      {u"p{color:RGB(1,2,3)}", ""},
      // Shorthands.
      {u"p{margin:0}",
       "margin(margin)=int:0; margin-top(margin)=int:0; margin-right(margin)=int:0; "
       "margin-bottom(margin)=int:0; margin-left(margin)=int:0"},
      {u"p{margin:1px 2px}",
       "margin(margin)=int:0; margin-top(margin)=1px; margin-right(margin)=2px; margin-bottom(margin)=1px; "
       "margin-left(margin)=2px"},
      {u"p{margin:1px 2px 3px}",
       "margin(margin)=int:0; margin-top(margin)=1px; margin-right(margin)=2px; margin-bottom(margin)=3px; "
       "margin-left(margin)=2px"},
      {u"p{margin:1px auto 3% -4pt}",
       "margin(margin)=int:0; margin-top(margin)=1px; margin-right(margin)=auto; margin-bottom(margin)=3%; "
       "margin-left(margin)=-4pt"},
      {u"p{margin:1px\n\t2px}",
       "margin(margin)=int:0; margin-top(margin)=1px; margin-right(margin)=2px; margin-bottom(margin)=1px; "
       "margin-left(margin)=2px"},
      {u"p{padding:5%}",
       "padding(padding)=int:0; padding-top(padding)=5%; padding-right(padding)=5%; padding-bottom(padding)=5%; "
       "padding-left(padding)=5%"},
      {u"p{border-width:thin 2pt}",
       "border-width(border-width)=int:0; [border-ALL-width_1](border-width)=thin; "
       "[border-ALL-width_2](border-width)=2pt; [border-ALL-width_3](border-width)=thin; "
       "[border-ALL-width_4](border-width)=2pt"},
      {u"p{border-color:red blue green}",
       "border-color(border-color)=int:0; [border-ALL-color_1](border-color)=#FF0000; "
       "[border-ALL-color_2](border-color)=#0000FF; [border-ALL-color_3](border-color)=#008000; "
       "[border-ALL-color_4](border-color)=#0000FF"},
      {u"p{border-style:solid}",
       "border-style(border-style)=int:0; [border-ALL-style_1](border-style)=solid; "
       "[border-ALL-style_2](border-style)=solid; [border-ALL-style_3](border-style)=solid; "
       "[border-ALL-style_4](border-style)=solid"},
      {u"p{border:1px solid #00f}",
       "border(border)=int:0; [border-ALL-width_1](border)=1px; [border-ALL-style_1](border)=solid; "
       "[border-ALL-color_1](border)=#0000FF"},
      {u"p{border-top:2pt dotted}",
       "border-top(border-top)=int:0; border-top-width(border-top)=2pt; border-top-style(border-top)=dotted"},
      {u"p{list-style:square inside}",
       "list-style(list-style)=int:0; list-style-type(list-style)=square; list-style-position(list-style)=inside"},
      {u"p{margin:1px foo}",
       "margin(margin)=int:0; margin-top(margin)=1px; margin-right(margin)=1px; margin-bottom(margin)=1px; "
       "margin-left(margin)=1px"},
      {u"p{background:#fff url(x.png) no-repeat}", "background-color=#FFFFFF; background=''"},
      {u"p{background:rgb(1, 2, 3) url(x.png)}", "background-color=#010203; background=''"},
      {u"p{background:url(x.png)}", "background=''"},
      {u"p{border-spacing:2px; quotes:none}", ""},
      // The font shorthand.
      {u"p{font:bold 12px/14px Arial}", "font-weight(font)=bold; font-size(font)=12px; font-family(font)='Arial'"},
      {u"p{font:12px Arial, sans-serif}", "font-family(font)=list:'Arial,sans-serif'; font-family(font)='sans-serif'"},
      {u"p{font:italic 700 10pt/1.2 'Times New Roman', serif}",
       "font-style(font)=italic; font-weight(font)=bold; font-size(font)=10pt; "
       "font-family(font)=list:''Times New Roman',serif'; font-family(font)='serif'"},
      {u"p{font:bolder 400 small-caps normal 12px}", "font-weight(font)=bolder"},
      // Simple properties.
      {u"p{font-weight:700}", "font-weight=bold"},
      {u"p{font-weight:400}", "font-weight=normal"},
      {u"p{font-weight:bolder}", "font-weight=bolder"},
      {u"p{font-weight:950}", ""},
      {u"p{font-family:Arial, sans-serif}", "font-family=list:'Arial, sans-serif'"},
      {u"p{font-family:'Courier New'}", "font-family='Courier New'"},
      {u"p{font-size:x-large}", "font-size=x-large"},
      {u"p{width:50%}", "width=50%"},
      {u"p{width:auto}", "width=auto"},
      {u"p{height:.75pt}", "height=0.75pt"},
      {u"p{text-indent:-2em}", "text-indent=-2em"},
      {u"p{line-height:1.5}", "line-height=1.5"},
      {u"p{line-height:0}", "line-height=int:0"},
      {u"p{z-index:-5}", "z-index=-5"},
      {u"p{z-index:0}", ""},
      {u"p{display:none}", "display=none"},
      {u"p{background-image:url(a.png)}", "background-image='a.png'"},
      {u"p{background-image:URL(a.png)}", "background-image='a.png'"},
      {u"p{content:\"x\"}", "content='x'"},
      {u"p{clip:rect(1px,2px,3px,4px)}", ""},
      {u"p{vertical-align:-2px}", "vertical-align=-2px"},
      {u"p{rotation:45}", "rotation=45"},
      {u"p{width:12pt/3}", ""},
      {u"p{width:1.2.3px}", ""},
      {u"p{width:1e3px}", ""},
      {u"p{width:99999999999999999999999999999999999999999999999px}", ""},
      // Words that name a class of values are no keywords: neither a length
      // without its unit nor a value that loses its text.
      {u"p{margin:length}", "margin(margin)=int:0"},
      {u"p{width:percent}", ""},
      {u"p{font-size:float}", ""},
      {u"p{font-family:string}", "font-family='string'"},
      {u"p{content:url}", "content='url'"},
      // Names that begin with "-" or "_" are not read; "none" is a property
      // that stores nothing.
      {u"p{-webkit-column-count:2; _color:red; *color:blue; -moz-column-gap:1em; column-count:3; none:1}", ""},
  };
  for (const auto& c : cases) {
    TCssPSheet sheet(c.Sheet);
    EXPECT_EQ(sheet.Values(u"p"), c.Values) << U8(c.Sheet);
  }
}

TEST(CssParse, ProblemsAreReportedAndSkipped)
{
  TCssPSheet sheet(
      u"p{color:foo; margin:1px foo 2px 3px 4px 5px; width:12pt/3}"
      u" foo > p.x {color:red} div >> p {color:red}");
  EXPECT_EQ(sheet.ErrorText(),
            "Unknown value foo for property color | Multi prop margin has missmatch value foo | "
            "Multi prop margin has missmatch value 5px | Unknown value 12pt/3 for property width | "
            "Unknown Element: foo | Invalid selector: div >> p");
  EXPECT_EQ(sheet.Values(u"p"),
            "margin(margin)=int:0; margin-top(margin)=1px; margin-right(margin)=2px; margin-bottom(margin)=3px; "
            "margin-left(margin)=4px");

  // Without an error list the parser still tells that something was wrong.
  TZoCSS css;
  TZoCSSParser parser(&css);
  parser.Parse(u"p{color:foo}");
  EXPECT_TRUE(parser.FError);
  parser.ClearError();
  EXPECT_FALSE(parser.FError);
  parser.Parse(u"p{color:red}");
  EXPECT_FALSE(parser.FError);
}

// The parser reads numbers with "." whatever the C library's locale.
TEST(CssParse, NumbersIgnoreTheLocale)
{
  const std::u16string sheet = u"p{color:rgb(50.5%,0,0); width:12.5pt; line-height:1.25; margin:0.5em 1,5em}";
  const std::string expected = TCssPSheet(sheet).Values(u"p");
  EXPECT_EQ(expected,
            "color=#810000; width=12.5pt; line-height=1.25; margin(margin)=int:0; margin-top(margin)=0.5em; "
            "margin-right(margin)=0.5em; margin-bottom(margin)=0.5em; margin-left(margin)=0.5em");
  const locale_t comma = CssPCommaLocale();
  ASSERT_NE(comma, nullptr) << "no decimal-comma locale: install the Debian package locales";
  const locale_t old = uselocale(comma);
  const std::string probe = std::localeconv()->decimal_point;
  const auto underComma = std::make_unique<TCssPSheet>(sheet);
  uselocale(old);
  freelocale(comma);
  ASSERT_EQ(probe, ",");
  EXPECT_EQ(underComma->Values(u"p"), expected);
}

// ---- Selectors ---------------------------------------------------------------------------

// Combinators with or without blanks around them give the same chain.
TEST(CssParse, CombinatorChains)
{
  const struct {
    const char16_t* Sheet;
    const char16_t* Subject;
    const char* Chain;
  } cases[] = {
      {u"div>p{color:red}", u"p", ">tag:div"},
      {u"div > p{color:red}", u"p", ">tag:div"},
      {u"div  >  p{color:red}", u"p", ">tag:div"},
      {u"div\n>\tp{color:red}", u"p", ">tag:div"},
      {u"div p{color:red}", u"p", " tag:div"},
      {u"div \t p{color:red}", u"p", " tag:div"},
      {u"div + p{color:red}", u"p", "+tag:div"},
      {u"div~p{color:red}", u"p", "~tag:div"},
      {u"ul > li > a{color:red}", u"a", ">tag:li >tag:ul"},
      {u"body div > p{color:red}", u"p", ">tag:div  tag:body"},
      {u"DIV.Note > p{color:red}", u"p", ">div.note(tag:div)"},
      {u"table#t td{color:red}", u"td", " table#t(tag:table)"},
      {u"#main p{color:red}", u"p", " #main"},
      {u".x > p{color:red}", u"p", ">.x"},
      {u"foo > p{color:red}", u"p", ">tag:?"},
      {u"li:nth-child(2n + 1){color:red}", u"li", ""},
      {u"div > a:hover{color:red}", u"a", ">tag:div"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(U8(c.Sheet));
    TCssPSheet sheet(c.Sheet);
    const TZoCSSSelector* sel = sheet.Css.GetSelector(c.Subject);
    ASSERT_NE(sel, nullptr);
    EXPECT_EQ(CssPChain(*sel), c.Chain);
    EXPECT_EQ(CssPDescribe(*sel->FProps), "color=#FF0000");
  }
  // A combinator at either end, or two in a row, make no selector.
  for (const char16_t* bad : {u"> p{color:red}", u"p >{color:red}", u"div > + p{color:red}", u"div >> p{color:red}"}) {
    TCssPSheet sheet(bad);
    EXPECT_EQ(sheet.Css.FSelectors.Count(), 0) << U8(bad);
  }
}

// What the cascade weighs a selector by: its specificity (ids, classes
// and pseudo classes, element names, over the whole chain), its place
// among the sheets' selectors, the "!important" of each declaration; and
// its subject and combinator parts as compounds.
TEST(CssParse, SelectorsKnowTheirWeightInTheCascade)
{
  const struct {
    const char16_t* Sheet;
    const char16_t* Subject;
    uint32_t Ids, Classes, Names;
  } kCases[] = {
      {u"p{color:red}", u"p", 0, 0, 1},
      {u".a{color:red}", u".a", 0, 1, 0},
      {u"div.a.b{color:red}", u"div.a.b", 0, 2, 1},
      {u"#i{color:red}", u"#i", 1, 0, 0},
      {u"p div.h{color:red}", u"div.h", 0, 1, 2},
      {u"ul#nav > li.x + li:first-child{color:red}", u"li", 1, 2, 3},
      {u"a:hover{color:red}", u"a", 0, 1, 1},
      {u"p::first-letter{color:red}", u"p:", 0, 0, 2},
      {u"*{color:red}", u"*", 0, 0, 0},
      {u"nav a{color:red}", u"a", 0, 0, 2},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(U8(c.Sheet));
    TCssPSheet sheet(c.Sheet);
    const TZoCSSSelector* sel = sheet.Css.GetSelector(c.Subject);
    ASSERT_NE(sel, nullptr);
    EXPECT_EQ(sel->FSpecificity, ZoCSSSpecificity(c.Ids, c.Classes, c.Names));
  }
  // Order over groups and sheets; "!important" on its declaration's values
  // (a shorthand's all), with or without a blank after "!".
  TZoCSS css;
  TZoCSSParser(&css).Parse(u"h1, h2 {color:red !important; margin: 0 ! IMPORTANT; font-size: 9pt} p {color:blue}");
  TZoCSSParser(&css).Parse(u".later {color:green}");
  const TZoCSSSelector* h1 = css.GetSelector(u"h1");
  const TZoCSSSelector* h2 = css.GetSelector(u"h2");
  ASSERT_TRUE(h1 && h2 && css.GetSelector(u"p") && css.GetSelector(u".later"));
  EXPECT_LT(h1->FOrder, h2->FOrder);
  EXPECT_LT(h2->FOrder, css.GetSelector(u"p")->FOrder);
  EXPECT_LT(css.GetSelector(u"p")->FOrder, css.GetSelector(u".later")->FOrder);
  std::string marks;
  for (int32_t i = 0; i < h1->FProps->Count(); ++i)
    marks += CSSGetPropName(h1->FProps->GetItems(i)->PropId) == u"font-size" ? (h1->FProps->GetItems(i)->Important ? "F!" : "F")
                                                                             : (h1->FProps->GetItems(i)->Important ? "!" : ".");
  EXPECT_EQ(marks, "!!!!!!F");  // color, the margin marker and its four sides, font-size
  EXPECT_EQ(CssPDescribe(*h1->FProps).find("important"), std::string::npos);
  // Compounds as the cascade matches them.
  const TZoCSSCompound k = ZoCSSParseCompound(u"div.a#b.c:first-child");
  EXPECT_EQ(U8(k.Tag), "div");
  EXPECT_EQ(k.Classes, (std::vector<std::u16string>{u"a", u"c"}));
  EXPECT_EQ(k.Ids, (std::vector<std::u16string>{u"b"}));
  ASSERT_EQ(k.Pseudos.size(), 1u);
  EXPECT_EQ(k.Pseudos[0].first, TZoCSSPseudoType::acptFirstChild);
  EXPECT_FALSE(k.Never);
  for (const char16_t* never : {u"a[href]", u"p:unknown", u"p::before", u"a\\b"}) EXPECT_TRUE(ZoCSSParseCompound(never).Never) << U8(never);
  EXPECT_TRUE(ZoCSSParseCompound(u"*").Tag.empty());
  // The candidates of an element: each selector once, under its subject's
  // first id, else first class, else name.
  TZoCSS sheet;
  TZoCSSParser(&sheet).Parse(u"div{color:red} .a{color:red} .a.b{color:red} #i.a{color:red} *{color:red} span{color:red}");
  std::vector<const TZoCSSSelector*> found;
  sheet.Candidates(u"div", {u"a", u"b", u"a"}, {u"i"}, found);
  std::vector<std::u16string> names;
  for (const TZoCSSSelector* f : found) names.push_back(f->FName);
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::u16string>{u"#i.a", u"*", u".a", u".a.b", u"div"}));
}

// A sheet wrapped in "<![CDATA[ ... ]]>" is one selector that runs to the
// "]" matching its "[", over the rules inside, and so no rule at all; so is
// any rule whose selector has a bracket or parenthesis never closed.
TEST(CssParse, BracketsHoldTheirRulesInTheSelector)
{
  const struct {
    const char16_t* Sheet;
    std::vector<const char16_t*> Present, Absent;
  } kCases[] = {
      {u"<![CDATA[ .a{color:red} .b{color:red} ]]>", {}, {u".a", u".b", u"<![cdata[ .a"}},
      {u"<![CDATA[ .a{color:red} ]]> .c{color:red}", {}, {u".a"}},
      {u"/*<![CDATA[*/ .a{color:red} /*]]>*/", {u".a"}, {}},
      {u"a[title=\"{x}\"]{color:red} .d{color:red}", {u".d"}, {}},
      {u"p:not(.x{color:red} .e{color:red}", {}, {u".e"}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(U8(c.Sheet));
    TCssPSheet sheet(c.Sheet);
    for (const char16_t* name : c.Present) EXPECT_NE(sheet.Css.GetSelector(name), nullptr) << U8(name);
    for (const char16_t* name : c.Absent) EXPECT_EQ(sheet.Css.GetSelector(name), nullptr) << U8(name);
  }
  // The rule after the brackets has them in its selector, which so matches
  // no element.
  TCssPSheet after(u"<![CDATA[ .a{color:red} ]]> .c{color:red}");
  const TZoCSSSelector* c = after.Css.GetSelector(u".c");
  ASSERT_NE(c, nullptr);
  ASSERT_NE(c->FCombinator, nullptr);
  EXPECT_TRUE(c->FCombinator->FCompound.Never);
}

TEST(CssParse, PseudoClassesAndSkippedSelectors)
{
  TCssPSheet sheet(
      u"a:hover{color:red} li:nth-child(2){color:blue} p::first-letter{font-size:20pt}"
      u" h1:first-letter{color:red} p::selection{color:red} a[href]{color:red} b:unknown{color:red}"
      u" a[href], em {color:green} :hover{color:red}");
  const TZoCSSSelector* a = sheet.Css.GetSelector(u"a");
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->FPseudo, TZoCSSPseudoType::acptHover);
  EXPECT_EQ(a->FLinked, nullptr);
  const TZoCSSSelector* li = sheet.Css.GetSelector(u"li");
  ASSERT_NE(li, nullptr);
  EXPECT_EQ(li->FPseudo, TZoCSSPseudoType::acptNthChild);
  EXPECT_EQ(li->FArgument, u"2");
  // Two colons: the name is the text before the last colon, which no element
  // has, so the rule never applies.
  const TZoCSSSelector* pColon = sheet.Css.GetSelector(u"p:");
  ASSERT_NE(pColon, nullptr);
  EXPECT_EQ(pColon->FPseudo, TZoCSSPseudoType::acptFirstLetter);
  EXPECT_EQ(sheet.Css.GetSelector(u"p"), nullptr);
  ASSERT_NE(sheet.Css.GetSelector(u"h1"), nullptr);
  EXPECT_EQ(sheet.Css.GetSelector(u"h1")->FPseudo, TZoCSSPseudoType::acptFirstLetter);
  EXPECT_EQ(sheet.Css.GetSelector(u"b"), nullptr);
  EXPECT_EQ(sheet.Css.GetSelector(u"a[href]"), nullptr);
  // The attribute selector is skipped, so "em" is the first of its group
  // and owns the list.
  const TZoCSSSelector* em = sheet.Css.GetSelector(u"em");
  ASSERT_NE(em, nullptr);
  EXPECT_TRUE(em->FOwnsProps);
  EXPECT_EQ(CssPDescribe(*em->FProps), "color=#008000");
  // A colon in first place is no pseudo class: a selector of that name.
  EXPECT_NE(sheet.Css.GetSelector(u":hover"), nullptr);
  EXPECT_EQ(sheet.Css.FSelectors.Count(), 6);
}

TEST(CssParse, GroupsShareOneListAndLaterRulesAreLinked)
{
  TCssPSheet sheet(u"H1, h2 {color:blue} h1 {font-style:italic} h1 {margin:0} h3,,h4{color:red}");
  TZoCSSSelector* h1 = sheet.Css.GetSelector(u"h1");
  TZoCSSSelector* h2 = sheet.Css.GetSelector(u"H2");
  ASSERT_NE(h1, nullptr);
  ASSERT_NE(h2, nullptr);
  EXPECT_EQ(h1->FName, u"h1");
  EXPECT_TRUE(h1->FOwnsProps);
  EXPECT_FALSE(h2->FOwnsProps);
  EXPECT_EQ(h1->FProps, h2->FProps);
  EXPECT_EQ(CssPDescribe(*h2->FProps), "color=#0000FF");
  ASSERT_NE(h1->FLinked, nullptr);
  EXPECT_EQ(h1->FLinked->FName, u"h1");
  EXPECT_TRUE(h1->FLinked->FOwnsProps);
  EXPECT_EQ(CssPDescribe(*h1->FLinked->FProps), "font-style=italic");
  ASSERT_NE(h1->FLinked->FLinked, nullptr);
  EXPECT_EQ(h1->FLinked->FLinked->FPropType, zocptMULTI);
  EXPECT_EQ(h1->FLinked->FLinked->FLinked, nullptr);
  // An empty selector in a group is passed over.
  ASSERT_NE(sheet.Css.GetSelector(u"h4"), nullptr);
  EXPECT_EQ(sheet.Css.GetSelector(u"h4")->FProps, sheet.Css.GetSelector(u"h3")->FProps);
  EXPECT_EQ(sheet.Css.GetSelector(u""), nullptr);
}

// ---- Rules and comments -------------------------------------------------------------------

TEST(CssParse, RulesAndComments)
{
  {
    TCssPSheet sheet(u"p {color:red /* x */} /* h1 {color:blue} */ h2 {color:green} h3 {color:red");
    EXPECT_EQ(sheet.Values(u"p"), "color=#FF0000");
    EXPECT_EQ(sheet.Css.GetSelector(u"h1"), nullptr);
    EXPECT_EQ(sheet.Values(u"h2"), "color=#008000");
    EXPECT_EQ(sheet.Css.GetSelector(u"h3"), nullptr);  // no "}": not a rule
  }
  {
    // The first comment end comes before the first comment start: the
    // markers stay, and the rules are still read.
    TCssPSheet sheet(u"p {color:red} */ h1 {color:blue} /* note");
    EXPECT_EQ(sheet.Values(u"p"), "color=#FF0000");
    const TZoCSSSelector* h1 = sheet.Css.GetSelector(u"h1");
    ASSERT_NE(h1, nullptr);
    EXPECT_EQ(CssPChain(*h1), " tag:?");
    EXPECT_EQ(CssPDescribe(*h1->FProps), "color=#0000FF");
  }
  {
    // Nested blocks are not understood; the rest of the sheet still is.
    TCssPSheet sheet(u"@media print { p {color:red} } h1 {color:blue} }");
    EXPECT_EQ(sheet.Values(u"h1"), "color=#0000FF");
    EXPECT_EQ(sheet.Css.GetSelector(u"p"), nullptr);
  }
}

TEST(CssParse, CommentRemovalAsStated)
{
  const struct {
    const char16_t* In;
    const char16_t* Out;
  } cases[] = {
      {u"", u""},
      {u"a/*x*/b", u"ab"},
      {u"a/*x*/b/*y*/c", u"abc"},
      {u"a*/b/*c*/", u"a*/b/*c*/"},
      {u"a/*b", u"a/*b"},
      {u"/*/", u""},
      {u"//**/*/", u""},
      {u"/*a/*b*/c*/", u"c*/"},
      {u"x/*/*/*/y", u"x*/*/y"},
  };
  for (const auto& c : cases) EXPECT_EQ(U8(ZoCSSStripComments(c.In)), U8(c.Out)) << U8(c.In);
  // Random texts of markers and letters give what the stated steps give.
  std::mt19937 rng(20261213);
  const char16_t alphabet[] = {u'/', u'*', u'a', u' '};
  for (int round = 0; round < 5000; ++round) {
    std::u16string s(rng() % 24, u'a');
    for (char16_t& c : s) c = alphabet[rng() % 4];
    ASSERT_EQ(U8(ZoCSSStripComments(s)), U8(CssPNaiveStrip(s))) << U8(s);
  }
}

// ---- Inline styles and getters -----------------------------------------------------------

TEST(CssParse, InlineStyleOfAVmlShape)
{
  const std::unique_ptr<TZoCSSSelector> sel = ZoCSSParseInline(
      u"position:absolute;margin-left:0;margin-top:-3.5pt;width:451.3pt;height:.75in;z-index:-251658240;"
      u"mso-position-horizontal:center;mso-position-horizontal-relative:page;mso-position-vertical-relative:line;"
      u"mso-width-percent:500;mso-height-percent:1499;mso-left-percent:-250;rotation:44.5;v-text-anchor:middle;"
      u"mso-wrap-style:square;mso-width-relative:margin;mso-height-relative:bottom-margin-area;"
      u"visibility:visible /* shown */");
  ASSERT_NE(sel, nullptr);
  EXPECT_EQ(sel->FName, u"inline");
  EXPECT_TRUE(sel->FOwnsProps);
  const TZoCSSProperties& p = *sel->FProps;
  EXPECT_EQ(p.GetPosition(), zocvABSOLUTE);
  EXPECT_EQ(p.GetMsoPositionHorizontal(), zocvCENTER);
  EXPECT_EQ(p.GetMsoPositionHorizontalRelative(), zocvPage);
  EXPECT_EQ(p.GetMsoPositionVerticallRelative(), zocvLine);
  EXPECT_EQ(p.GetMsoPositionVertical(), zocvNONE);  // absent
  EXPECT_EQ(p.GetVTextAnchor(), zocvMIDDLE);
  EXPECT_EQ(p.GetMsoWrapStyle(), zocvSQUARE);
  EXPECT_EQ(p.GetMsoWidthRelative(), zocvMargin);
  EXPECT_EQ(p.GetMsoHeightRelative(), zocvBottomMarginArea);
  EXPECT_EQ(p.GetValue(zocpVISIBILITY), zocvVISIBLE);
  EXPECT_EQ(p.GetZIndex(), -251658240);
  EXPECT_EQ(p.GetMsoRotation(), 44.0);  // 44.5 rounds half to even
  EXPECT_EQ(p.GetMsoWidthPercent(), 0.5);
  EXPECT_EQ(p.GetMsoHeightPercent(), 1.499);
  EXPECT_EQ(p.GetMsoLeftPercent(), -0.25);
  EXPECT_EQ(p.GetMsoTopPercent(), 0.0);

  const struct {
    TZoCSSPropSize Size;
    TZoCSSUnit Unit;
    double Value;
  } sizes[] = {
      {p.GetMarginLeft(), TZoCSSUnit::zocuNone, 0},
      {p.GetMarginTop(), TZoCSSUnit::zocuPT, -3.5},
      {p.GetWidth(), TZoCSSUnit::zocuPT, double(451.3f)},
      {p.GetHeight(), TZoCSSUnit::zocuIN, 0.75},
      {p.GetMarginRight(), TZoCSSUnit::zocuNone, 0},
      {p.GetSize(zocpZ_INDEX), TZoCSSUnit::zocuNone, 0},  // not a size property
  };
  for (const auto& s : sizes) {
    EXPECT_EQ(s.Size.Unit_, s.Unit);
    EXPECT_EQ(s.Size.Value, s.Value);
  }
  EXPECT_DOUBLE_EQ(CSSPropSizeToPt(p.GetHeight()), 54);
}

TEST(CssParse, SizeGetters)
{
  const struct {
    const char16_t* Style;
    TZoCSSUnit Unit;
    double Value;
  } cases[] = {
      {u"width:50%", TZoCSSUnit::zocuPercent, 50}, {u"width:auto", TZoCSSUnit::zocuNone, 0},
      {u"width:0", TZoCSSUnit::zocuNone, 0},       {u"width:12px", TZoCSSUnit::zocuPX, 12},
      {u"width:2em", TZoCSSUnit::zocuEM, 2},       {u"width:1pc", TZoCSSUnit::zocuPica, 1},
      {u"width:3ex", TZoCSSUnit::zocuEX, 3},       {u"width:10mm", TZoCSSUnit::zocuMM, 10},
      {u"width:2.54CM", TZoCSSUnit::zocuCM, double(2.54f)},
      {u"width:7", TZoCSSUnit::zocuNone, 0},  // a plain number is no width
      {u"", TZoCSSUnit::zocuNone, 0},
  };
  for (const auto& c : cases) {
    const TZoCSSPropSize s = ZoCSSParseInline(c.Style)->FProps->GetWidth();
    EXPECT_EQ(s.Unit_, c.Unit) << U8(c.Style);
    EXPECT_EQ(s.Value, c.Value) << U8(c.Style);
  }
  EXPECT_EQ(ZoCSSParseInline(u"z-index:0")->FProps->GetZIndex(), 0);
  EXPECT_EQ(ZoCSSParseInline(u"z-index:inherit")->FProps->GetZIndex(), 0);
  EXPECT_EQ(ZoCSSParseInline(u"z-index:3e9")->FProps->GetZIndex(), 0);
  EXPECT_EQ(ZoCSSParseInline(u"z-index:99999999999")->FProps->GetZIndex(), 2147483647);
  EXPECT_EQ(ZoCSSParseInline(u"z-index:-99999999999")->FProps->GetZIndex(), -2147483647 - 1);
}

TEST(CssParse, SizesInPoints)
{
  const struct {
    double Value;
    TZoCSSUnit Unit;
    double Pt;     // CSSPropSizeToPt
    double PtBy;   // CSSGetPtSizeByUnit with em 10 pt and 96 pixels per inch
  } cases[] = {
      {2, TZoCSSUnit::zocuIN, 144, 144},      {2.54, TZoCSSUnit::zocuCM, 72, 72},
      {25.4, TZoCSSUnit::zocuMM, 72, 72},     {3, TZoCSSUnit::zocuEX, 6, 6},
      {2, TZoCSSUnit::zocuPica, 24, 24},      {12, TZoCSSUnit::zocuPT, 12, 12},
      {12, TZoCSSUnit::zocuPX, 12, 9},        {2, TZoCSSUnit::zocuEM, 2, 20},
      {50, TZoCSSUnit::zocuPercent, 50, 50},  {7, TZoCSSUnit::zocuNone, 7, 7},
  };
  for (const auto& c : cases) {
    EXPECT_DOUBLE_EQ(CSSPropSizeToPt({c.Unit, c.Value}), c.Pt) << int(c.Unit);
    EXPECT_DOUBLE_EQ(CSSGetPtSizeByUnit(c.Value, c.Unit, 10, 96), c.PtBy) << int(c.Unit);
    EXPECT_DOUBLE_EQ(CSSGetPixSizeByUnit(c.Value, c.Unit, 10, 96), c.PtBy * 96 / 72) << int(c.Unit);
  }
  EXPECT_THROW(CSSGetPtSizeByUnit(12, TZoCSSUnit::zocuPX, 10, 0), EZeroDivide);
  EXPECT_DOUBLE_EQ(CSSGetPtSizeByUnit(12, TZoCSSUnit::zocuPT, 10, 0), 12);
}

TEST(CssParse, PropertyListOperations)
{
  TZoCSSProperties p;
  p.AddColor(zocpNONE, zocpCOLOR, 0x112233);
  p.AddBoolean(zocpNONE, zocpCLEAR, true, zocvBOTH);
  p.UpdateFloat(zocpLINE_HEIGHT, 1.5);
  p.UpdateInt(zocpZ_INDEX, 7);
  p.UpdateInt(zocpZ_INDEX, 9);
  p.UpdateFloat(zocpLINE_HEIGHT, 2.5);
  EXPECT_EQ(p.Count(), 4);
  EXPECT_EQ(p.GetZIndex(), 9);
  EXPECT_EQ(p.Find(zocpLINE_HEIGHT)->ValFloat, 2.5f);
  EXPECT_EQ(p.Find(zocpLINE_HEIGHT)->ValUnit, zocvFLOAT);
  EXPECT_TRUE(p.Find(zocpCLEAR)->ValBool);
  EXPECT_EQ(p.Find(zocpWIDTH), nullptr);
  EXPECT_THROW(p.GetItems(4), EListError);
  EXPECT_THROW(p.GetItems(-1), EListError);
  p.Clear();
  EXPECT_EQ(p.Count(), 0);

  // NextPropsAre counts a shorthand's values in order.
  const std::unique_ptr<TZoCSSSelector> sel = ZoCSSParseInline(u"border:1px solid red");
  EXPECT_EQ(
      sel->NextPropsAre(zocpBORDER, 1, {zocpBORDER_ALL_WIDTH_1, zocpBORDER_ALL_STYLE_1, zocpBORDER_ALL_COLOR_1}), 3);
  EXPECT_EQ(sel->NextPropsAre(zocpBORDER, 1, {zocpBORDER_ALL_WIDTH_1, zocpBORDER_ALL_COLOR_1}), 1);
  EXPECT_EQ(sel->NextPropsAre(zocpMARGIN, 1, {zocpBORDER_ALL_WIDTH_1}), 0);
}

// ---- Parser object, loading and listing --------------------------------------------------

TEST(CssParse, ParserObject)
{
  const std::unique_ptr<TZoCSSSelector> empty = ZoCSSParseInline(u"");
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(empty->FProps->Count(), 0);

  TZoCSSParser inlineParser(nullptr);
  inlineParser.Parse(u"p{color:red}");  // nothing to parse into: nothing happens
  inlineParser.ParseInline(u"color:red");
  ASSERT_NE(inlineParser.FCurrSel, nullptr);
  std::unique_ptr<TZoCSSSelector> taken = inlineParser.TakeInline();
  EXPECT_EQ(inlineParser.FCurrSel, nullptr);
  EXPECT_EQ(CssPDescribe(*taken->FProps), "color=#FF0000");
  EXPECT_EQ(inlineParser.TakeInline(), nullptr);
  inlineParser.ParseInline(u"color:blue");  // not taken: freed with the parser

  // Several sheets parsed into one style sheet accumulate.
  TZoCSS css;
  TZoCSSParser(&css).Parse(u"p{color:red}");
  TZoCSSParser(&css).Parse(u"p{color:blue} td{width:1px}");
  ASSERT_NE(css.GetSelector(u"P"), nullptr);
  ASSERT_NE(css.GetSelector(u"p")->FLinked, nullptr);
  EXPECT_EQ(CssPDescribe(*css.GetSelector(u"p")->FLinked->FProps), "color=#0000FF");
  EXPECT_EQ(css.FSelectors.Count(), 2);
  EXPECT_EQ(css.FSelectors.GetItem(1)->FName, u"td");
  EXPECT_THROW(css.FSelectors.GetItem(2), EListError);
  css.AddElementSelector(u"TD", nullptr);
  EXPECT_NE(css.GetSelector(u"td")->FLinked, nullptr);

  TZoCSSSelectorList list;
  list.Add(css.GetSelector(u"td"));
  EXPECT_EQ(list.GetItems(0), css.GetSelector(u"td"));
  EXPECT_THROW(list.GetItems(1), EListError);

  TStringList lines;
  int32_t indent = 0;
  css.DEBUG_Dump(indent, lines);
  EXPECT_EQ(indent, 0);
  ASSERT_GE(lines.Count(), 6);
  EXPECT_EQ(lines[0], u"CSS");
  EXPECT_EQ(lines[1], u"  Name: p");
  EXPECT_EQ(lines[2], u"    Id: color  Unit: 135  SubUnit: 0  Int  : 16711680");
}

TEST(CssParse, LoadingFromStreamsAndFiles)
{
  // Style sheet files are read in the ANSI code page (Windows-1252).
  const std::string bytes = "p{font-family:Caf\xE9}\n\x80{color:red}";
  TReadOnlyMemoryStream stream(bytes.data(), int64_t(bytes.size()));
  TZoCSS css;
  TZoCSSParser parser(&css);
  parser.LoadFromStream(stream);
  EXPECT_EQ(CssPDescribe(*css.GetSelector(u"p")->FProps), U8(u"font-family='Caf\u00E9'"));
  EXPECT_NE(css.GetSelector(u"\u20AC"), nullptr);

  const std::string file = qeltest::TempDir() + "/sheet.css";
  qeltest::WriteFile(file, "h1 { color: #010203 }");
  TZoCSS fromFile;
  TZoCSSParser(&fromFile).LoadFromFile(U16(file));
  EXPECT_EQ(CssPDescribe(*fromFile.GetSelector(u"h1")->FProps), "color=#010203");
  EXPECT_THROW(TZoCSSParser(&fromFile).LoadFromFile(U16(file + ".missing")), EFOpenError);
}

// ---- Hostile and large input ---------------------------------------------------------------

std::u16string CssPRepeat(std::u16string_view APart, size_t ACount)
{
  std::u16string s;
  s.reserve(APart.size() * ACount);
  for (size_t i = 0; i < ACount; ++i) s += APart;
  return s;
}

// Texts that a parser with quadratic steps or recursion over its chains
// would not get through in the test's time or stack; each is checked for
// the right result, never timed.
TEST(CssParse, LargeStyleSheetsStayLinear)
{
  constexpr size_t n = 200000;
  {
    // One selector name over and over: a long chain of linked rules, freed
    // without recursion.
    TCssPSheet sheet(CssPRepeat(u"p{color:red}", n));
    size_t count = 0;
    for (const TZoCSSSelector* s = sheet.Css.GetSelector(u"p"); s; s = s->FLinked.get()) ++count;
    EXPECT_EQ(count, n);
  }
  {
    // A selector of many compounds.
    TCssPSheet sheet(CssPRepeat(u"div > ", n) + u"p{color:red}");
    size_t depth = 0;
    for (const TZoCSSCombinator* c = sheet.Css.GetSelector(u"p")->FCombinator.get(); c; c = c->FParent.get()) ++depth;
    EXPECT_EQ(depth, n);
  }
  {
    // Many names.
    std::u16string text;
    for (size_t i = 0; i < n; ++i) text += u".c" + IntToStr(int64_t(i)) + u"{width:1px}";
    TCssPSheet sheet(text);
    EXPECT_EQ(sheet.Css.FSelectors.Count(), int32_t(n));
    EXPECT_EQ(sheet.Values(u".c199999"), "width=1px");
  }
  {
    // Comment markers: unclosed openings, many closed comments, an early
    // closing mark before many openings.
    EXPECT_EQ(ZoCSSStripComments(CssPRepeat(u"/* ", n)).size(), 3 * n);
    EXPECT_EQ(ZoCSSStripComments(CssPRepeat(u"a/**/", n)), CssPRepeat(u"a", n));
    EXPECT_EQ(ZoCSSStripComments(u"*/" + CssPRepeat(u"/*x*/", n)).size(), 2 + 5 * n);
    // Every removal makes a new "/*" across the seam, down to nothing.
    EXPECT_EQ(ZoCSSStripComments(CssPRepeat(u"/", n) + u"*" + CssPRepeat(u"*/", n)), u"");
  }
  {
    // Long values: many tokens for a shorthand, many family lists, deep
    // parentheses, a huge number of declarations.
    TCssPSheet sheet(u"p{margin:" + CssPRepeat(u"1px ", n) + u"; font:" + CssPRepeat(u"a, ", n) +
                     u"; background:" + CssPRepeat(u"(", n) + u"; color:" + CssPRepeat(u"9", n) + u"px}" +
                     u"h1{" + CssPRepeat(u"color:red;", n) + u"}");
    EXPECT_EQ(sheet.Css.GetSelector(u"p")->FProps->Count(), int32_t(1 + 4 + n + 1));
    EXPECT_EQ(sheet.Css.GetSelector(u"h1")->FProps->Count(), int32_t(n));
    EXPECT_EQ(sheet.Errors.Count(), int32_t(n - 4 + 1));
  }
  {
    const std::unique_ptr<TZoCSSSelector> sel = ZoCSSParseInline(CssPRepeat(u"width:1px;", n));
    EXPECT_EQ(sel->FProps->Count(), int32_t(n));
  }
}

// Random texts made of CSS's characters never make the parser raise.
TEST(CssParse, AnyTextIsAccepted)
{
  std::mt19937 rng(7);
  const std::u16string alphabet = u"{}:;,.#>+~ ()[]/*!\"'-_%0123456789abcdefpxrgbmotnlizu\t\n\u00E9\u20AC";
  for (int round = 0; round < 3000; ++round) {
    std::u16string s(rng() % 80, u' ');
    for (char16_t& c : s) c = alphabet[rng() % alphabet.size()];
    TZoCSS css;
    TZoCSSParser parser(&css);
    EXPECT_NO_THROW(parser.Parse(s)) << U8(s);
    EXPECT_NO_THROW(ZoCSSParseInline(s)) << U8(s);
  }
}

}  // namespace
