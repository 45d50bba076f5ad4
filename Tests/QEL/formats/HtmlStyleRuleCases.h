// Small pages of the style rules a browser applies, each with the lines a
// browser shows of it (words one blank apart, empty lines left out): media
// queries, style elements anywhere, CSS block displays, content never shown,
// a bare "<", noscript, and headers too tall for a page. The reader's tests
// read them; the browser oracle checks the lines against Chromium.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "Platform/Streams.h"
#include "Platform/Strings.h"
#include "QEL/document/QELLogDocEditor.h"
#include "QEL/document/QELLogPara.h"
#include "QEL/document/QELLogParas.h"
#include "QEL/formats/QELReadHTML.h"
#include "QEL/foundation/QELCharRun.h"
#include "QEL/foundation/QELErrors.h"
#include "QEL/foundation/QELTAP.h"

namespace qeltest {

struct HsrCase {
  const char* Item;  // which rule the case is of
  std::string Page;
  std::vector<std::string> Lines;  // what a browser shows
};

// The words of a text joined by single blanks (blanks, tabs and no-break
// spaces separate words).
inline std::string HsrJoinWords(const std::string& AText)
{
  std::string r, w;
  for (size_t i = 0; i <= AText.size(); ++i) {
    const unsigned char c = i < AText.size() ? uint8_t(AText[i]) : ' ';
    const bool nbsp = c == 0xC2 && i + 1 < AText.size() && uint8_t(AText[i + 1]) == 0xA0;
    if (c <= ' ' || nbsp) {
      if (!w.empty()) r += (r.empty() ? "" : " ") + w;
      w.clear();
      if (nbsp) ++i;
    } else {
      w.push_back(char(c));
    }
  }
  return r;
}

// A text's lines with their words joined, empty lines left out.
inline std::vector<std::string> HsrLines(const std::string& AText)
{
  std::vector<std::string> r;
  size_t start = 0;
  while (start <= AText.size()) {
    size_t end = AText.find('\n', start);
    if (end == std::string::npos) end = AText.size();
    const std::string line = HsrJoinWords(AText.substr(start, end - start));
    if (!line.empty()) r.push_back(line);
    start = end + 1;
  }
  return r;
}

// The lines our reader reads of a page: the page header, the body (cells'
// paragraphs in place, line breaks as line ends), the page footer.
inline std::vector<std::string> HsrOurLines(TQELLogDocEditor& ADoc)
{
  std::string text;
  std::function<void(TQELLogParas*)> walk = [&](TQELLogParas* AParas) {
    for (int32_t i = 0; i < AParas->Count(); ++i) {
      TQELLogParaItem* item = AParas->GetItems(i);
      if (item->Type_() == alptTable) {
        auto* t = static_cast<TQELTable*>(item);
        for (int32_t r = 0; r < t->Count(); ++r)
          for (int32_t c = 0; c < t->GetRows(r)->Count(); ++c) walk(t->GetRows(r)->GetCells(c)->GetParas());
        continue;
      }
      const auto* para = static_cast<TQELLogPara*>(item);
      for (int32_t k = 0; k < para->Count(); ++k)
        text += para->GetItems(k)->Type_() == acrtBreak ? std::string("\n") : U8(para->GetItems(k)->GetText());
      text += "\n";
    }
  };
  if (ADoc.GetHeaders() && ADoc.GetHeaders()->GetDefault()) walk(ADoc.GetHeaders()->GetDefault()->GetLogParas());
  walk(ADoc.GetLogParas());
  if (ADoc.GetFooters() && ADoc.GetFooters()->GetDefault()) walk(ADoc.GetFooters()->GetDefault()->GetLogParas());
  return HsrLines(text);
}

inline std::vector<std::string> HsrRead(const std::string& APage)
{
  TQELErrorManager errors;
  TQELLogDocEditor doc(aldtMain, &errors, nullptr);
  TReadOnlyMemoryStream in(APage.data(), int64_t(APage.size()));
  TQELReadHTML(&doc).LoadFromStream(in, false);
  return HsrOurLines(doc);
}

// A navigation of ANumber menu items, one a line.
inline std::string HsrMenu(int ANumber)
{
  std::string h = "<ul>";
  for (int i = 1; i <= ANumber; ++i) h += "<li><a href=\"/m" + std::to_string(i) + "\">Menu item " + std::to_string(i) + "</a></li>";
  return h + "</ul>";
}

inline std::vector<std::string> HsrMenuLines(int ANumber)
{
  std::vector<std::string> r;
  for (int i = 1; i <= ANumber; ++i) r.push_back("Menu item " + std::to_string(i));
  return r;
}

inline std::vector<std::string> HsrWith(std::vector<std::string> A, const std::vector<std::string>& B)
{
  A.insert(A.end(), B.begin(), B.end());
  return A;
}

inline const std::vector<HsrCase>& HsrCases()
{
  static const std::vector<HsrCase> cases = {
      // Media queries, answered for a desktop screen 1280 pixels wide.
      {"media", "<html><head><style>.nav{display:none} @media (min-width:740px){.nav{display:block}}</style></head>"
                "<body><div class=nav>Home News</div><p>Body</p></body></html>", {"Home News", "Body"}},
      {"media", "<style>.m{display:none} .d{display:none} @media screen and (max-width:600px){.m{display:block}}"
                "@media only screen and (min-width:1024px){.d{display:block}}</style>"
                "<div class=m>Mobile</div><div class=d>Desktop</div>", {"Desktop"}},
      {"media", "<html><head><style>@media print{.a{display:none} .b{display:none}} .c{color:red}</style></head>"
                "<body><div class=a>A</div><div class=b>B</div><div class=c>C</div></body></html>", {"A", "B", "C"}},
      {"media", "<style>@media (min-width:740px) and (max-width:1000px){.t{display:none}}"
                "@media (width >= 1024px){.w{display:none}} @media (400px <= width <= 2000px){.r{display:none}}</style>"
                "<div class=t>Tablet</div><div class=w>Wide</div><div class=r>Range</div><p>End</p>", {"Tablet", "End"}},
      {"media", "<style>@media not print{.np{display:none}} @media (prefers-color-scheme:dark){.dk{display:none}}"
                "@media (orientation:portrait), (min-width:100px){.hv{display:none}}"
                "@media (-webkit-min-device-pixel-ratio:2){.hi{display:none}}</style>"
                "<div class=np>NotPrint</div><div class=dk>Dark</div><div class=hv>Hover</div><div class=hi>Retina</div>",
       {"Dark", "Retina"}},
      {"media", "<style media=print>.q{display:none}</style><style media=\"screen and (min-width: 900px)\">"
                ".s{display:none}</style><style media=\"(max-width: 500px)\">.n{display:none}</style>"
                "<div class=q>Q</div><div class=s>S</div><div class=n>N</div>", {"Q", "N"}},
      {"media", "<style>@supports (display:grid){.g{display:none}} @supports not (display:grid){.h{display:none}}"
                "@font-face{font-family:x;src:url(x.woff)} @keyframes k{from{opacity:0}to{opacity:1}}"
                "@import url(a.css); .k{display:none}</style><div class=g>G</div><div class=h>H</div><div class=k>K</div>",
       {"H"}},
      // Style elements anywhere in the page.
      {"body style", "<html><head></head><body><style>.x{display:none}</style><div class=\"x\">Hidden</div>"
                     "<p>Shown</p></body></html>", {"Shown"}},
      {"body style", "<body><div class=y>Late</div><p>Shown</p><style>.y{display:none}</style></body>", {"Shown"}},
      {"body style", "<style>div.z{display:none}</style><div class=z>Z</div>Text", {"Text"}},
      {"body style", "<p>a</p><svg width=10 height=10><style>.s{display:none}</style></svg><div class=s>S</div>"
                     "<template><style>.t{display:none}</style></template><div class=t>T</div>", {"a", "T"}},
      // CSS displays of blocks break lines.
      {"display", "<p>A<span style=\"display:block\">BLOCK</span>C</p>", {"A", "BLOCK", "C"}},
      {"display", "<style>.r{display:block}</style><p><a class=r href=\"/b\">board</a>Report</p>", {"board", "Report"}},
      {"display", "<p>2016<b style=\"display:list-item\">Intel</b>x<i style=\"display:table\">y</i>z</p>",
       {"2016", "Intel", "x", "y", "z"}},
      {"display", "<div style=\"display:flex\"><a href=\"/1\">One</a><a href=\"/2\">Two</a></div>"
                  "<p>u<span style=\"display:inline-grid\"><b>g1</b><b>g2</b></span>v</p>",
       {"One", "Two", "u", "g1", "g2", "v"}},
      {"display", "<style>.n{display:none} @media (min-width:700px){.n{display:flex}}</style>"
                  "<div class=n><span>Left</span><span>Right</span></div>"
                  "<p>t<span style=\"display:inline-block\">ib1</span><span style=\"display:inline-block\">ib2</span></p>",
       {"Left", "Right", "tib1ib2"}},
      // Content a browser never shows.
      {"hidden", "<p>Sum</p><math display=block><semantics><mrow><mn>23</mn></mrow>"
                 "<annotation encoding=\"application/x-tex\">ANNOT</annotation></semantics></math><p>end</p>",
       {"Sum", "23", "end"}},
      {"hidden", "<body><title>Lost</title><template><p>Tpl</p></template><p>After</p></body>", {"After"}},
      {"hidden", "<p>Pick<select><option>One</option><option>Two</option></select>end</p>",
       {"Pick", "One", "Two", "end"}},
      {"hidden", "<p>x</p><svg width=50 height=20><title>Tip</title><desc>Desc</desc><text x=0 y=15>Drawn</text></svg>"
                 "<p>y</p><input list=d><datalist id=d><option>Opt</option></datalist><p>z</p>",
       {"x", "Drawn", "y", "z"}},
      // A "<" that starts no tag is text.
      {"less than", "<p>if a < b then c</p><p>x <= 5</p><p>1 << 2</p><p>a <3 b</p><p>price < $5</p>",
       {"if a < b then c", "x <= 5", "1 << 2", "a <3 b", "price < $5"}},
      {"less than", "<pre>for (i = 0; i < n; i++)\nx <<= 1;</pre><p>after <</p>",
       {"for (i = 0; i < n; i++)", "x <<= 1;", "after <"}},
      // A noscript's content is raw text a browser running scripts hides.
      {"noscript", "<noscript>x<y</noscript><p>Visible</p>", {"Visible"}},
      {"noscript", "<p>a <<noscript>n</noscript>b <<script>s</script>c</p>", {"a <b <c"}},
      {"noscript", "<NOSCRIPT><p>Enable scripts</p><img src=\"t.gif\" alt=\"pixel\"></NOSCRIPT><p>V</p>"
                   "<noscripted>kept</noscripted>", {"V", "kept"}},
      // A page header or footer too tall for its room is read in its place.
      {"header", "<header><nav>" + HsrMenu(40) + "</nav></header><main><p>Body</p></main>",
       HsrWith(HsrMenuLines(40), {"Body"})},
      {"header", "<header><div>Brand</div></header><p>Body</p><footer>" + HsrMenu(30) + "</footer>",
       HsrWith({"Brand", "Body"}, HsrMenuLines(30))},
  };
  return cases;
}

}  // namespace qeltest
