// Small pages of what a browser does with a page, each with what a browser
// shows of it: the cascade of style sheets, content the author hid, page
// headers and footers, raw text and comments, elements positioned out of
// the flow, tables within the page, character references, text-transform
// and cells made by CSS. The reader's tests read them into our text file;
// the browser oracle checks the table against Chromium and our PDF pages
// against Chromium's layout of the same pages.
#pragma once

#include <string>
#include <vector>

#include "HtmlStyleRuleCases.h"
#include "Platform/Streams.h"
#include "Platform/Strings.h"
#include "QEL/document/QELImportText.h"
#include "QEL/document/QELLogDocEditor.h"
#include "QEL/formats/QELHtmlDOM.h"
#include "QEL/formats/QELReadHTML.h"
#include "QEL/foundation/QELErrors.h"

namespace qeltest {

struct HbcCase {
  enum TJudge {
    Text,   // the lines of our text file are the browser's (innerText)
    Apart,  // as Text; the browser draws the element of id "apart" apart from the words around it
    Attr,   // the value of the title of the element of id "attr" as the browser decodes it
    Flow,   // the lines the flow of our PDF page shows hold the browser's lines of the flow in order
    Fit,    // every word the browser shows is whole on our PDF page, inside its margins
  };
  const char* Item;
  std::string Page;
  std::vector<std::string> Lines;
  TJudge Judge = Text;
};

// The lines of the text file our reader and writer make of a page.
inline std::vector<std::string> HbcTextLines(const std::string& APage)
{
  TQELErrorManager errors;
  TQELLogDocEditor doc(aldtMain, &errors, nullptr);
  TReadOnlyMemoryStream in(APage.data(), int64_t(APage.size()));
  TQELReadHTML(&doc).LoadFromStream(in, false);
  std::string text = QELTextFileBytes(doc);
  if (text.rfind("\xEF\xBB\xBF", 0) == 0) text.erase(0, 3);
  return HsrLines(text);
}

// The title attribute of the element of id "attr" as our tree holds it.
inline std::string HbcAttr(const std::string& APage)
{
  TQELHtmlDOM dom;
  TReadOnlyMemoryStream in(APage.data(), int64_t(APage.size()));
  dom.LoadFromStreamHtml(in);
  std::vector<TXpgHtmlDOMNode*> work{dom.Root()};
  while (!work.empty()) {
    TXpgHtmlDOMNode* n = work.back();
    work.pop_back();
    if (!n->IsText() && n->Attr(u"id") == u"attr") return U8(n->Attr(u"title"));
    for (int32_t k = 0; k < n->Count(); ++k) work.push_back(n->GetItems(k));
  }
  return "(none)";
}

// A page in UTF-16 (little-endian, with its byte-order mark).
inline std::string HbcUtf16(const std::string& AUtf8)
{
  std::string r = "\xFF\xFE";
  for (char16_t c : U16(AUtf8)) {
    r.push_back(char(c & 0xFF));
    r.push_back(char(c >> 8));
  }
  return r;
}

inline const std::vector<HbcCase>& HbcCases()
{
  using J = HbcCase;
  static const std::vector<HbcCase> cases = {
      // 1. Each declaration by importance, origin, specificity and order.
      {"cascade", "<style>.h{display:none} p div.h{color:red}</style><div class=h>X</div><p>Y</p>", {"Y"}},
      {"cascade", "<style>p div.h{color:red} .h{display:none}</style><div class=h>X</div><p>Y</p>", {"Y"}},
      {"cascade", "<style>div#i{display:none} #i{display:block} .x{display:block}</style><div id=i class=x>X</div><p>Y</p>",
       {"Y"}},
      {"cascade", "<style>.h{display:none !important} div.h{display:block} #k{display:block}</style>"
                  "<div class=h id=k>X</div><p>Y</p>", {"Y"}},
      {"cascade", "<style>.s{display:block!important} .t{display:block!important}</style>"
                  "<div class=s style=\"display:none\">S</div><div class=t style=\"display:none !important\">T</div>",
       {"S"}},
      {"cascade", "<style>.a.b{display:none} nav a{display:none} h2 + p{display:none} * .q{display:none}</style>"
                  "<div class=\"a b\">AB</div><div class=a>A</div><nav><a href=\"/m\">Menu</a></nav>"
                  "<h2>T</h2><p>skip</p><p>keep</p><div><span class=q>q</span>w</div>",
       {"A", "T", "keep", "w"}},
      {"cascade", "<style><![CDATA[ .a{display:none} .b{display:none} ]]></style><div class=a>A</div><div class=b>B</div>",
       {"A", "B"}},
      {"cascade", "<style>/*<![CDATA[*/ .a{display:none} /*]]>*/</style><div class=a>A</div><p>P</p>", {"P"}},
      // 2. What the author hid.
      {"hidden", "<p>one <span hidden>H</span> two</p><div hidden>D</div><p>end</p>", {"one two", "end"}},
      {"hidden", "<p>a <span style=\"visibility:hidden\">V<b style=\"visibility:visible\">W</b></span> b</p>", {"a W b"}},
      {"hidden", "<p>x <em style=\"display:none\">E</em> y</p><ul style=\"display:none\"><li>L</ul>"
                 "<aside style=\"display:none\">A</aside><p>m <span style=\"display:none\"><math><mi>q</mi></math></span> n</p>",
       {"x y", "m n"}},
      {"hidden", "<div hidden style=\"display:block\">shown</div><p>a<img src=\"x.png\" alt=\"pic\" style=\"display:none\">b</p>",
       {"shown", "ab"}},
      // 3. Page headers and footers are text of the page.
      {"header", "<header><nav>Home About</nav></header><main><p>Body</p></main><footer>Foot</footer>",
       {"Home About", "Body", "Foot"}},
      {"header", "<body><header><h1>Title</h1><p>Tag line</p></header><article><p>Text</p></article>"
                 "<footer><p>Contact</p></footer></body>",
       {"Title", "Tag line", "Text", "Contact"}},
      // 4. Raw text and comments by the tokenizer's states.
      {"raw text", "<p title=\"<noscript>\">Visible one</p>", {"Visible one"}},
      {"raw text", HbcUtf16("<p title=\"<noscript>\">Visible</p><script>var t = \"<p>Hidden</p>\";</script><p>two</p>"),
       {"Visible", "two"}},
      {"raw text", "<!-- <script src=x.js> --><p>Visible text</p><script>var a = 1;</script>", {"Visible text"}},
      {"raw text", "<script><!-- document.write(\"<script>x</script>\"); //--></script><p>After</p>", {"After"}},
      {"raw text", "<script>var s = \"</scr\" + \"ipt>\";</script><p>ok</p>", {"ok"}},
      {"raw text", "<noscript><p>N</p></noscript><iframe><p>I</p></iframe><noembed>E</noembed><p>V</p>", {"V"}},
      {"raw text", "<xmp><b>&amp;</b></xmp><p>z</p>", {"<b>&amp;</b>", "z"}},
      {"raw text", "<p>Box<textarea id=apart>typed <script> here</textarea>Next</p><p>Visible</p>",
       {"Box typed <script> here Next", "Visible"}, J::Apart},
      {"comment", "<!--><p>A</p><!---><p>B</p><!-- x --!><p>C</p><!-- y -- > z --><p>D</p>", {"A", "B", "C", "D"}},
      {"comment", "<p>a<?php echo \"x>y\" ?>b</p><p>c</ x>d</>e</p>", {"ay\" ?>b", "cde"}},
      // 5. Out of the flow: the words around stay on their line.
      {"out of flow", "<p>When the tide <span style=\"position:absolute;display:block\">turns</span> we row home.</p>",
       {"When the tide we row home."}, J::Flow},
      {"out of flow", "<p>Let <span style=\"position:relative\"><span style=\"position:absolute;display:block;"
                      "clip:rect(1px,1px,1px,1px);width:1px;height:1px;overflow:hidden\">x plus y</span>"
                      "<span>x+y</span></span> be the sum.</p>",
       {"Let x+y be the sum."}, J::Flow},
      {"out of flow", "<div>Before <div style=\"position:absolute\">away</div> after.</div>", {"Before after."}, J::Flow},
      // 6. Tables within the page: columns from their content.
      {"table", "<table border=1><tr><td>Weekly</td><td>Monthly</td><td>Quarterly</td><td>Yearly</td><td>Decennially</td>"
                "<td>Sometimes never at all but maybe later in the year when the weather is fine and the days are long</td>"
                "</tr><tr><td>1</td><td>2</td><td>3</td><td>4</td><td>5</td><td>6</td></tr></table>",
       {}, J::Fit},
      {"table", "<table border=1><tr><td>Mo</td><td>Tu</td><td>We</td><td>Th</td><td>Fr</td><td>Sa</td><td>Su</td>"
                "<td>1</td><td>2</td><td>3</td><td>4</td><td>5</td><td>6</td><td>7</td><td>Internationalization</td>"
                "<td>Weekly</td></tr></table>",
       {}, J::Fit},
      {"table", "<table><tr><td>a</td><td>b</td><td>c</td><td><table border=1><tr><td>Internationalization</td>"
                "<td>Characterization</td><td>Standardization</td><td>Organization</td></tr></table></td></tr></table>",
       {}, J::Fit},
      {"table", "<table><tr><td>Left column text</td><td><table width=620 border=1><tr>"
                "<td>Inner one with several words in it</td><td>Inner two also has words that wrap</td></tr></table>"
                "</td></tr></table>",
       {}, J::Fit},
      // 7. References without ";", text-transform, cells made by CSS.
      {"references", "<p>&copy 2019 &amp b &#169 &copyx &notit; &notin; &ampz &lt3 &#x41 &#128; &euro &mdash;</p>",
       {"\xC2\xA9 2019 & b \xC2\xA9 \xC2\xA9x \xC2\xACit; \xE2\x88\x89 &z <3 A \xE2\x82\xAC &euro \xE2\x80\x94"}},
      {"references", "<p id=attr title=\"x&copy=2&amp;b&notin=3&not c &copyz &copy 4 &#169=5 &lt=6 &ampx\"></p>",
       {"x&copy=2&b&notin=3\xC2\xAC c &copyz \xC2\xA9 4 \xC2\xA9=5 &lt=6 &ampx"}, J::Attr},
      {"transform", "<p style=\"text-transform:capitalize\">hello world-wide o'neil the_end 2nd \xC3\xA9lan</p>",
       {"Hello World-Wide O'neil The_end 2nd \xC3\x89lan"}},
      {"transform", "<div style=\"text-transform:uppercase\">up <span style=\"text-transform:none\">None</span> "
                    "<span style=\"text-transform:capitalize\">cap word</span> "
                    "<span style=\"text-transform:lowercase\">LOWER</span> stra\xC3\x9F" "e</div>",
       {"UP None Cap Word lower STRASSE"}},
      {"transform", "<p style=\"text-transform:capitalize\">one<b>two</b> three<i> four</i></p>"
                    "<p style=\"text-transform:lowercase\">\xC3\x80\xC3\x89 \xCE\x9F\xCE\x94\xCE\x9F\xCE\xA3</p>",
       {"Onetwo Three Four", "\xC3\xA0\xC3\xA9 \xCE\xBF\xCE\xB4\xCE\xBF\xCF\x82"}},
      {"cells", "<p>x<span style=\"display:table-cell\">A</span><span style=\"display:table-cell\">B</span>y</p>"
                "<div style=\"display:table-row\"><span style=\"display:table-cell\">one</span>"
                "<span style=\"display:table-cell\">two</span></div>",
       {"xA By", "one two"}},
  };
  return cases;
}

}  // namespace qeltest
