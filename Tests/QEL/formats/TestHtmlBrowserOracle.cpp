// A browser engine as the judge of HTML text: headless Chromium reads the
// pages of every encoding case as the round-trip table says, names and
// decodes every label of the web's label table as our reader does, and
// shows each blank of our written pages, with empty paragraphs a line high.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <random>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "HtmlBrowserCases.h"
#include "HtmlRoundTripCases.h"
#include "HtmlStyleRuleCases.h"
#include "OracleSupport.h"
#include "Platform/Strings.h"
#include "QEL/component/QELVerso.h"
#include "QEL/docx/QELWriteDOCX.h"
#include "QEL/document/QELLogDocEditor.h"
#include "QEL/document/QELLogPara.h"
#include "QEL/document/QELLogParas.h"
#include "QEL/formats/QELHtmlEncoding.h"
#include "QEL/formats/QELReadHTML.h"
#include "QEL/formats/QELWriteHTML.h"
#include "QEL/foundation/QELErrors.h"
#include "QEL/foundation/QELSEP.h"
#include "QEL/foundation/QELTAP.h"
#include "QEL/layout/QELPaginateDoc.h"
#include "QEL/layout/TraceGDI.h"
#include "TestSupport.h"

namespace {

std::u16string HboLower(std::u16string_view A)
{
  std::u16string r(A);
  for (char16_t& c : r)
    if (c >= u'A' && c <= u'Z') c = char16_t(c + 32);
  return r;
}

// One line per frame or label, as the judge page's script writes them.
struct HboLine {
  std::string Kind, Id, Charset;
  std::vector<std::u16string> Texts;
  std::string Extra;
};

std::u16string HboFromHex(const std::string& AHex)
{
  std::u16string out;
  std::istringstream in(AHex);
  std::string cp;
  while (std::getline(in, cp, '.')) {
    if (cp.empty()) continue;
    const uint32_t c = uint32_t(std::stoul(cp, nullptr, 16));
    if (c > 0xFFFF) {
      out += char16_t(0xD800 + ((c - 0x10000) >> 10));
      out += char16_t(0xDC00 + ((c - 0x10000) & 0x3FF));
    } else {
      out += char16_t(c);
    }
  }
  return out;
}

// Chromium loads AJudge (which frames the pages) and answers what its
// script wrote into the page: one line per frame or label, its fields
// separated by "|".
std::vector<std::vector<std::string>> HboRunFields(const std::string& ADir, const std::string& AJudge)
{
  const qeltest::ProgramResult r = qeltest::RunProgram(
      {"chromium", "--headless", "--no-sandbox", "--disable-gpu", "--disable-background-networking", "--no-first-run",
       "--allow-file-access-from-files", "--user-data-dir=" + ADir + "/profile", "--dump-dom", "file://" + AJudge},
      std::chrono::seconds(120));
  EXPECT_TRUE(r.Succeeded()) << r.Describe();
  std::vector<std::vector<std::string>> lines;
  const size_t a = r.Out.find("<pre id=\"out\">"), b = r.Out.find("</pre>");
  if (a == std::string::npos || b == std::string::npos) {
    ADD_FAILURE() << "no answer from the judge page:\n" << r.Out.substr(0, 2000);
    return lines;
  }
  std::istringstream in(r.Out.substr(a + 14, b - a - 14));
  std::string line;
  while (std::getline(in, line)) {
    std::vector<std::string> f;
    std::istringstream fs(line);
    std::string part;
    while (std::getline(fs, part, '|')) f.push_back(part);
    lines.push_back(f);
  }
  return lines;
}

std::vector<HboLine> HboRun(const std::string& ADir, const std::string& AJudge)
{
  std::vector<HboLine> lines;
  for (const std::vector<std::string>& f : HboRunFields(ADir, AJudge)) {
    if (f.size() < 3) continue;
    HboLine l{f[0], f[1], f[2], {}, f.size() > 4 ? f[4] : ""};
    std::istringstream ts(f.size() > 3 ? f[3] : "");
    std::string t;
    while (std::getline(ts, t, ' ')) l.Texts.push_back(HboFromHex(t));
    lines.push_back(l);
  }
  return lines;
}

// The script of a judge page: for each frame, its encoding and each
// paragraph's text (textContent, or with AShown what the page shows:
// innerText) as code points, and each paragraph's height; for each label,
// the name the browser's decoder gives it and its decoding of the bytes.
// AShown: 0 textContent of each paragraph, 1 innerText of each paragraph,
// 2 innerText of the whole body.
std::string HboScript(int AShown, const std::string& ALabels)
{
  return std::string("<pre id=\"out\"></pre><script>\nconst labels = [") + ALabels +
         "];\n"
         "function hex(t){var r=[];for(const ch of t){r.push(ch.codePointAt(0).toString(16));}return r.join('.');}\n"
         "window.onload=function(){var s='';\n"
         "document.querySelectorAll('iframe').forEach(function(f){var d=f.contentDocument;var ps=d.querySelectorAll('p');"
         "var t=[],h=[];ps.forEach(function(p){t.push(hex(" +
         (AShown == 1 ? "p.innerText" : "p.textContent") +
         "));h.push(p.getBoundingClientRect().height>0?'1':'0');});\n" +
         (AShown == 2 ? "t=[hex(d.body?d.body.innerText:'')];\n" : "") +
         "s+='F|'+f.id+'|'+d.characterSet+'|'+t.join(' ')+'|'+h.join('')+'\\n';});\n"
         "labels.forEach(function(l){var name='none',text='';try{var dec=new TextDecoder(l[0]);name=dec.encoding;"
         "var b=new Uint8Array(l[1].length/2);for(var i=0;i<b.length;i++)b[i]=parseInt(l[1].substr(2*i,2),16);"
         "text=hex(dec.decode(b));}catch(e){}s+='L|'+l[0]+'|'+name+'|'+text+'\\n';});\n"
         "document.getElementById('out').textContent=s;"
         "document.querySelectorAll('iframe').forEach(function(f){f.remove();});};\n</script>\n";
}

// AWidth: the frames' width in CSS pixels, which media queries are
// answered for (the reader's screen is 1280 wide).
std::string HboJudgePage(const std::vector<std::string>& AFrames, int AShown, const std::string& ALabels,
                         int AWidth = 900)
{
  // No label on the judge page: a frame of the same origin would take its
  // encoding for a page that names none.
  std::string page = "<!DOCTYPE html><html><head></head><body>\n";
  for (size_t i = 0; i < AFrames.size(); ++i)
    page += "<iframe id=\"f" + std::to_string(i) + "\" src=\"" + AFrames[i] + "\" width=\"" + std::to_string(AWidth) +
            "\" height=\"300\"></iframe>\n";
  return page + HboScript(AShown, ALabels) + "</body></html>\n";
}

TEST(HtmlBrowserOracle, PagesOfEveryEncodingReadAsTheRoundTripTableSays)
{
  ASSERT_TRUE(qeltest::RequireProgram("chromium", "chromium"));
  const std::string dir = qeltest::TempDir();
  const std::vector<qeltest::HrtPage> pages = qeltest::HrtEncodingPages();
  std::vector<std::string> frames;
  for (size_t i = 0; i < pages.size(); ++i) {
    frames.push_back("page" + std::to_string(i) + ".html");
    qeltest::WriteFile(dir + "/" + frames.back(), pages[i].Bytes);
  }
  const std::string judge = dir + "/judge.html";
  qeltest::WriteFile(judge, HboJudgePage(frames, 0, ""));
  const std::vector<HboLine> lines = HboRun(dir, judge);
  ASSERT_EQ(lines.size(), pages.size());
  for (size_t i = 0; i < pages.size(); ++i) {
    SCOPED_TRACE(pages[i].Name);
    EXPECT_EQ(lines[i].Texts, pages[i].Text) << lines[i].Charset;
    // Our decision names the encoding the browser took.
    TQELHtmlEncoding ours = QELHtmlDecideEncoding(pages[i].Bytes);
    EXPECT_EQ(HboLower(ours.Name), HboLower(U16(lines[i].Charset)));
  }
}

// Every label of the web's label table: the browser's decoder takes it
// for the encoding our table names, and decodes bytes as our reader does
// (each high byte of the one-byte encodings; samples of the others).
TEST(HtmlBrowserOracle, EveryLabelNamesAndDecodesAsInTheBrowser)
{
  ASSERT_TRUE(qeltest::RequireProgram("chromium", "chromium"));
  auto sample = [](std::u16string_view AName) -> std::string {
    if (AName == u"UTF-8") return "63c3a9e282acf09f9880";
    if (AName == u"GBK" || AName == u"gb18030") return "c4e3bac381308130";
    if (AName == u"Big5") return "a741a66e";
    if (AName == u"EUC-JP") return "a4a2c6fccbdc";
    if (AName == u"ISO-2022-JP") return "1b2442242246214b5c1b2842";
    if (AName == u"Shift_JIS") return "82a093fa967b";
    if (AName == u"EUC-KR") return "bec8b3e7";
    if (AName == u"replacement" || AName == u"UTF-16BE" || AName == u"UTF-16LE" || AName == u"x-user-defined")
      return "";
    std::string all;
    char buf[3];
    for (int b = 0x80; b <= 0xFF; ++b) {
      std::snprintf(buf, sizeof buf, "%02x", b);
      all += buf;
    }
    return all;
  };
  std::vector<std::pair<std::string, std::string>> labels;
  std::string js;
  for (const qeltest::HrtLabelRow& row : qeltest::HrtLabelRows()) {
    std::istringstream in(row.Labels);
    std::string label;
    while (in >> label) {
      labels.emplace_back(label, sample(row.Encoding));
      js += "['" + label + "','" + labels.back().second + "'],";
    }
  }
  const std::string dir = qeltest::TempDir();
  const std::string judge = dir + "/labels.html";
  qeltest::WriteFile(judge, HboJudgePage({}, 0, js));
  const std::vector<HboLine> lines = HboRun(dir, judge);
  ASSERT_EQ(lines.size(), labels.size());
  for (size_t i = 0; i < labels.size(); ++i) {
    const auto& [label, hex] = labels[i];
    SCOPED_TRACE(label);
    TQELHtmlEncoding ours;
    ASSERT_TRUE(QELHtmlEncodingOfLabel(U16(label), ours));
    // The browser refuses to decode the "replacement" labels at all.
    EXPECT_EQ(HboLower(ours.Name), lines[i].Charset == "none" ? u"replacement" : HboLower(U16(lines[i].Charset)));
    if (hex.empty()) continue;
    std::string bytes;
    for (size_t k = 0; k + 1 < hex.size(); k += 2) bytes.push_back(char(std::stoi(hex.substr(k, 2), nullptr, 16)));
    ASSERT_EQ(lines[i].Texts.size(), 1u);
    EXPECT_EQ(U16(QELHtmlBytesToUtf8(bytes, ours)), lines[i].Texts[0]);
  }
}

// Our written pages as a browser shows them: each paragraph's text with
// every blank (no-break spaces where a run of blanks would collapse) and
// line break, and each paragraph, empty ones too, a line high. Tabs stand
// at positions of their own and are left to the other judges.
TEST(HtmlBrowserOracle, OurPagesShowEveryBlankAndLineBreak)
{
  ASSERT_TRUE(qeltest::RequireProgram("chromium", "chromium"));
  const std::string dir = qeltest::TempDir();
  std::vector<std::string> frames;
  std::vector<const qeltest::HrtCase*> used;
  const std::vector<qeltest::HrtCase> cases = qeltest::HrtTextCases();
  for (const qeltest::HrtCase& c : cases) {
    bool tabs = false;
    for (const std::u16string& p : c.Paras) tabs = tabs || p.find(u'\t') != std::u16string::npos;
    if (tabs) continue;
    TQELErrorManager errors;
    TQELLogDocEditor doc(aldtMain, &errors, nullptr);
    qeltest::HrtBuild(doc, c.Paras);
    frames.push_back("ours" + std::to_string(frames.size()) + ".html");
    qeltest::WriteFile(dir + "/" + frames.back(), qeltest::HrtWrite(doc));
    used.push_back(&c);
  }
  const std::string judge = dir + "/judge.html";
  qeltest::WriteFile(judge, HboJudgePage(frames, 1, ""));
  const std::vector<HboLine> lines = HboRun(dir, judge);
  ASSERT_EQ(lines.size(), used.size());
  for (size_t i = 0; i < used.size(); ++i) {
    SCOPED_TRACE(used[i]->Name);
    std::vector<std::u16string> shown = lines[i].Texts;
    ASSERT_EQ(shown.size(), used[i]->Paras.size()) << frames[i];
    for (size_t k = 0; k < shown.size(); ++k) {
      std::u16string want = used[i]->Paras[k];
      // The text of the page counts the line break that ends a paragraph
      // whose last line shows nothing, a line that is not drawn.
      if (!shown[k].empty() && shown[k].back() == u'\n') shown[k].pop_back();
      for (char16_t& c : shown[k])
        if (c == 0xA0) c = u' ';
      for (char16_t& c : want)
        if (c == 0xA0) c = u' ';
      EXPECT_EQ(shown[k], want) << frames[i] << " paragraph " << k;
    }
    EXPECT_EQ(lines[i].Extra, std::string(used[i]->Paras.size(), '1')) << "paragraphs without height";
  }
}

// A random page: a head with what real heads hold and what breaks them
// (unclosed or damaged elements, a "<meta" without its end, comments),
// maybe no head or body tags at all, and a body of blocks whose words are
// numbered tokens among markup, damaged tags, references, blanks and tabs.
std::string HboRandomPage(std::mt19937& ARng, int& AToken)
{
  std::uniform_int_distribution<int> pick(0, 99);
  auto word = [&]() {
    static const char* const kScripts[] = {"", "\xCE\xB1\xCE\xB2", "\xD0\xB6", "\xE4\xB8\xAD", "\xD7\xA9"};
    return "w" + std::to_string(AToken++) + "q" + kScripts[pick(ARng) % 5];
  };
  static const char* const kHead[] = {"<meta charset=\"utf-8\">", "<title>title</title>",
                                      "<style>p { color: #ff0000 }</style>", "<mxta>", "<meta charset=utf-8\n",
                                      "<mQta name=x>", "<!-- note -->", "<link rel=stylesheet href=x.css>",
                                      "<meta name=generator content=x>", "<base href=\"http://a.example/\">"};
  static const char* const kInline[] = {"<b>", "</b>", "<i>", "</i>", "<span>", "</span>", "<foo>", "</foo>",
                                        "<b ", "</", "<br>", "&amp;", "&eacute;", "&#8364;", "&nbsp;", "  ",
                                        "\t", "\n", "<span style='white-space:pre'>  x </span>", "<!-- c -->",
                                        "<a href='#x'>", "</a>", "<u>", "</p>", "<wbr>"};
  static const char* const kBlock[] = {"p", "div", "h2", "li", "td", "blockquote"};
  std::string page = pick(ARng) < 50 ? "<!DOCTYPE html>\n" : "";
  if (pick(ARng) < 90) page += "<html>";
  if (pick(ARng) < 80) {
    page += "<head>";
    const int n = pick(ARng) % 5;
    for (int i = 0; i < n; ++i) page += kHead[pick(ARng) % std::size(kHead)];
    if (pick(ARng) < 75) page += "</head>";
  }
  if (pick(ARng) < 80) page += "\n<body>";
  const int blocks = 1 + pick(ARng) % 6;
  for (int b = 0; b < blocks; ++b) {
    const char* tag = kBlock[pick(ARng) % std::size(kBlock)];
    page += std::string("\n<") + tag + ">";
    const int n = 1 + pick(ARng) % 8;
    for (int i = 0; i < n; ++i) {
      page += word();
      page += pick(ARng) < 50 ? " " : kInline[pick(ARng) % std::size(kInline)];
    }
    if (pick(ARng) < 80) page += std::string("</") + tag + ">";
  }
  if (pick(ARng) < 70) page += "\n</body>";
  if (pick(ARng) < 30) page += "<p>" + word() + "</p>";
  if (pick(ARng) < 70) page += "</html>";
  return page;
}

// Random pages with damaged heads and bodies: no word a browser shows of
// them is missing from what our reader reads.
TEST(HtmlBrowserOracle, RandomPagesLoseNoWordABrowserShows)
{
  ASSERT_TRUE(qeltest::RequireProgram("chromium", "chromium"));
  std::mt19937 rng(7373);
  const std::string dir = qeltest::TempDir();
  std::vector<std::string> frames, pages;
  int token = 0;
  for (int i = 0; i < 120; ++i) {
    pages.push_back(HboRandomPage(rng, token));
    frames.push_back("random" + std::to_string(i) + ".html");
    qeltest::WriteFile(dir + "/" + frames.back(), pages.back());
  }
  const std::string judge = dir + "/judge.html";
  qeltest::WriteFile(judge, HboJudgePage(frames, 2, ""));
  const std::vector<HboLine> lines = HboRun(dir, judge);
  ASSERT_EQ(lines.size(), pages.size());
  const std::regex tokenRe("w[0-9]+q");
  int words = 0;
  for (size_t i = 0; i < pages.size(); ++i) {
    ASSERT_EQ(lines[i].Texts.size(), 1u);
    const std::string shown = U8(lines[i].Texts[0]);
    std::string ours;
    for (const std::u16string& p : qeltest::HrtRead(pages[i])) ours += U8(p) + "\n";
    std::set<std::string> read;
    for (auto it = std::sregex_iterator(ours.begin(), ours.end(), tokenRe); it != std::sregex_iterator(); ++it)
      read.insert(it->str());
    for (auto it = std::sregex_iterator(shown.begin(), shown.end(), tokenRe); it != std::sregex_iterator(); ++it) {
      ++words;
      EXPECT_EQ(read.count(it->str()), 1u) << it->str() << " is shown by the browser but not read:\n"
                                           << pages[i] << "\n--- ours:\n" << ours;
    }
  }
  EXPECT_GT(words, 500);
}


// The style rules' table of small pages (HtmlStyleRuleCases.h) as
// Chromium shows them in frames 1280 pixels wide, the reader's screen: the
// table's lines are the browser's, and ours are the same.
TEST(HtmlBrowserOracle, StyleRulesAsTheBrowserAppliesThem)
{
  ASSERT_TRUE(qeltest::RequireProgram("chromium", "chromium"));
  const std::string dir = qeltest::TempDir();
  const std::vector<qeltest::HsrCase>& cases = qeltest::HsrCases();
  std::vector<std::string> frames;
  for (size_t i = 0; i < cases.size(); ++i) {
    frames.push_back("rule" + std::to_string(i) + ".html");
    qeltest::WriteFile(dir + "/" + frames.back(), cases[i].Page);
  }
  const std::string judge = dir + "/judge.html";
  qeltest::WriteFile(judge, HboJudgePage(frames, 2, "", ZoCSSScreenWidthPx));
  const std::vector<HboLine> lines = HboRun(dir, judge);
  ASSERT_EQ(lines.size(), cases.size());
  for (size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(std::string(cases[i].Item) + ": " + cases[i].Page.substr(0, 300));
    ASSERT_EQ(lines[i].Texts.size(), 1u);
    const std::vector<std::string> shown = qeltest::HsrLines(U8(lines[i].Texts[0]));
    EXPECT_EQ(shown, cases[i].Lines) << "the browser";
    EXPECT_EQ(qeltest::HsrRead(cases[i].Page), shown) << "ours";
  }
}

// ---- Pages of real structure ------------------------------------------------

// All the text our reader takes from a page, line by line: the page header,
// the body (cells' paragraphs in place), the page footer; with AAbels each
// numbered paragraph's label in front ("3.|text").
std::vector<std::string> HboOurLines(const std::string& APage, bool ALabels = false)
{
  TQELErrorManager errors;
  TQELLogDocEditor doc(aldtMain, &errors, nullptr);
  TReadOnlyMemoryStream in(APage.data(), int64_t(APage.size()));
  TQELReadHTML(&doc).LoadFromStream(in, false);
  qeltest::TTraceGDI gdi{72};
  TQELClientArea area;
  TQELPaginatorDoc pag(&doc, &gdi, &area);
  TQELListCounters counters;
  std::vector<std::string> lines;
  std::function<void(TQELLogParas*)> walk = [&](TQELLogParas* AParas) {
    for (int32_t i = 0; i < AParas->Count(); ++i) {
      TQELLogParaItem* item = AParas->GetItems(i);
      if (item->Type_() == alptTable) {
        auto* t = static_cast<TQELTable*>(item);
        for (int32_t r = 0; r < t->Count(); ++r)
          for (int32_t c = 0; c < t->GetRows(r)->Count(); ++c) walk(t->GetRows(r)->GetCells(c)->GetParas());
        continue;
      }
      auto* para = static_cast<TQELLogPara*>(item);
      std::string text = U8(para->GetText());
      if (ALabels) {
        para->FNumbText.clear();
        pag.DoParaNumbering(para, counters);
        text = U8(para->FNumbText) + "|" + text;
      }
      lines.push_back(text);
    }
  };
  if (doc.GetHeaders() && doc.GetHeaders()->GetDefault()) walk(doc.GetHeaders()->GetDefault()->GetLogParas());
  walk(doc.GetLogParas());
  if (doc.GetFooters() && doc.GetFooters()->GetDefault()) walk(doc.GetFooters()->GetDefault()->GetLogParas());
  return lines;
}

std::vector<std::string> HboWords(const std::string& AText)
{
  std::vector<std::string> words;
  std::string w;
  for (size_t i = 0; i <= AText.size(); ++i) {
    const unsigned char c = i < AText.size() ? uint8_t(AText[i]) : ' ';
    // Blanks, and the no-break space (C2 A0), separate words.
    const bool nbsp = c == 0xC2 && i + 1 < AText.size() && uint8_t(AText[i + 1]) == 0xA0;
    if (c <= ' ' || nbsp) {
      if (!w.empty()) words.push_back(w);
      w.clear();
      if (nbsp) ++i;
    } else {
      w.push_back(char(c));
    }
  }
  return words;
}

// The longest common subsequence of two word lists.
size_t HboCommon(const std::vector<std::string>& A, const std::vector<std::string>& B)
{
  std::vector<size_t> prev(B.size() + 1, 0), cur(B.size() + 1, 0);
  for (size_t i = 1; i <= A.size(); ++i) {
    for (size_t j = 1; j <= B.size(); ++j)
      cur[j] = A[i - 1] == B[j - 1] ? prev[j - 1] + 1 : std::max(prev[j], cur[j - 1]);
    std::swap(prev, cur);
  }
  return prev[B.size()];
}

// ---- The table of what a browser does with a page --------------------------

// What the judge page says of one frame of HbcCases: its text, the lines
// its flow shows, whether every word lies inside the frame, the title of
// its element "attr", and whether its element "apart" is drawn apart from
// the words before and after it.
struct HbcShown {
  std::string Text, Flow, Attr, Apart;
  bool Fits = false;
};

std::vector<HbcShown> HbcRunJudge(const std::string& ADir, const std::vector<std::string>& AFrames, int AWidth)
{
  std::string page = "<!DOCTYPE html><html><head></head><body>\n";
  for (size_t i = 0; i < AFrames.size(); ++i)
    page += "<iframe id=\"f" + std::to_string(i) + "\" src=\"" + AFrames[i] + "\" width=\"" + std::to_string(AWidth) +
            "\" height=\"400\"></iframe>\n";
  page +=
      "<pre id=\"out\"></pre><script>\n"
      "function hex(t){var r=[];for(const ch of t){r.push(ch.codePointAt(0).toString(16));}return r.join('.');}\n"
      "function words(d,flowOnly){var v=d.defaultView,w=d.createTreeWalker(d.body,4),out=[],n;\n"
      " while((n=w.nextNode())){if(flowOnly){var off=false;for(var e=n.parentElement;e;e=e.parentElement){\n"
      "  var p=v.getComputedStyle(e).position;if(p=='absolute'||p=='fixed'){off=true;break;}}if(off)continue;}\n"
      "  var re=/\\S+/g,m;while((m=re.exec(n.data))){var r=d.createRange();r.setStart(n,m.index);\n"
      "   r.setEnd(n,m.index+m[0].length);var q=r.getClientRects();if(!q.length||q[0].width<=0)continue;\n"
      "   out.push({t:m[0],top:q[0].top,left:q[0].left,right:q[q.length-1].right});}}return out;}\n"
      "function lines(ws){var ls=[];ws.forEach(function(x){var l=ls.find(function(a){return Math.abs(a.top-x.top)<3;});\n"
      " if(!l){l={top:x.top,ws:[]};ls.push(l);}l.ws.push(x);});ls.sort(function(a,b){return a.top-b.top;});\n"
      " return ls.map(function(l){l.ws.sort(function(a,b){return a.left-b.left;});\n"
      "  return l.ws.map(function(x){return x.t;}).join(' ');}).join('\\n');}\n"
      // The text inside the element's box (inside its border and padding)
      // and the words before and after it have room between them.
      "function apart(d){var e=d.getElementById('apart');if(!e)return '';var b=e.getBoundingClientRect(),s='';\n"
      " var cs=d.defaultView.getComputedStyle(e);\n"
      " var l=b.left+parseFloat(cs.borderLeftWidth)+parseFloat(cs.paddingLeft);\n"
      " var rt=b.right-parseFloat(cs.borderRightWidth)-parseFloat(cs.paddingRight);\n"
      " var p=e.previousSibling,x=e.nextSibling;\n"
      " if(p&&p.nodeType==3){var r=d.createRange();r.selectNodeContents(p);var q=r.getClientRects();\n"
      "  s+=q.length&&q[q.length-1].right<=l-0.5?'1':'0';}\n"
      " if(x&&x.nodeType==3){var r2=d.createRange();r2.selectNodeContents(x);var q2=r2.getClientRects();\n"
      "  s+=q2.length&&q2[0].left>=rt+0.5?'1':'0';}return s;}\n"
      "window.onload=function(){var s='';document.querySelectorAll('iframe').forEach(function(f){\n"
      " var d=f.contentDocument,all=words(d,false),right=0;all.forEach(function(x){right=Math.max(right,x.right);});\n"
      " var a=d.getElementById('attr');\n"
      " s+='F|'+hex(d.body.innerText)+'|'+hex(lines(words(d,true)))+'|'+(right<=d.documentElement.clientWidth?'1':'0')+\n"
      "  '|'+hex(a?a.title:'')+'|'+apart(d)+'\\n';});\n"
      " document.getElementById('out').textContent=s;\n"
      " document.querySelectorAll('iframe').forEach(function(f){f.remove();});};\n"
      "</script></body></html>\n";
  const std::string judge = ADir + "/judge.html";
  qeltest::WriteFile(judge, page);
  std::vector<HbcShown> shown;
  for (std::vector<std::string> f : HboRunFields(ADir, judge)) {
    if (f.size() < 5 || f[0] != "F") continue;
    f.resize(6);
    shown.push_back({U8(HboFromHex(f[1])), U8(HboFromHex(f[2])), U8(HboFromHex(f[4])), f[5], f[3] == "1"});
  }
  return shown;
}

// The words of page 1 of a PDF (pdftotext -bbox) with their boxes, and
// the page's width.
struct HbcWord {
  std::string Text;
  double X1 = 0, Y1 = 0, X2 = 0;
};

std::vector<HbcWord> HbcPdfWords(const std::string& APdf, double& AWidth)
{
  std::vector<HbcWord> words;
  const qeltest::ProgramResult r = qeltest::RunProgram({"pdftotext", "-bbox", "-f", "1", "-l", "1", APdf, "-"});
  EXPECT_TRUE(r.Succeeded()) << r.Describe();
  auto attr = [](const std::string& ALine, const std::string& AName) {
    const size_t at = ALine.find(AName + "=\"");
    return at == std::string::npos ? NAN : std::atof(ALine.c_str() + at + AName.size() + 2);
  };
  std::istringstream in(r.Out);
  std::string line;
  while (std::getline(in, line)) {
    if (line.find("<page ") != std::string::npos) AWidth = attr(line, "width");
    const size_t open = line.find("<word ");
    if (open == std::string::npos) continue;
    const size_t text = line.find('>', open) + 1, close = line.find("</word>", text);
    std::string w = line.substr(text, close - text);
    for (const auto& [from, to] : {std::pair<std::string, std::string>{"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""},
                                   {"&amp;", "&"}})
      for (size_t k; (k = w.find(from)) != std::string::npos;) w.replace(k, from.size(), to);
    words.push_back({w, attr(line, "xMin"), attr(line, "yMin"), attr(line, "xMax")});
  }
  return words;
}

// Every case of the table as Chromium shows it, in frames as wide as our
// page's text (and the body's margins): the table's lines are the
// browser's, and so are ours, by the case's judge. One browser run for the
// whole table.
TEST(HtmlBrowserOracle, BrowserCasesAsTheBrowserShowsThem)
{
  ASSERT_TRUE(qeltest::RequireProgram("chromium", "chromium"));
  ASSERT_TRUE(qeltest::RequireProgram("pdftotext", "poppler-utils"));
  const std::string dir = qeltest::TempDir();
  const std::vector<qeltest::HbcCase>& cases = qeltest::HbcCases();
  std::vector<std::string> frames;
  for (size_t i = 0; i < cases.size(); ++i) {
    frames.push_back("case" + std::to_string(i) + ".html");
    qeltest::WriteFile(dir + "/" + frames.back(), cases[i].Page);
  }
  // Our page for a web page: its text width in CSS pixels, and the body's
  // margins of 8.
  double textWidth = 0, marginRight = 0;
  {
    TVerso verso(nullptr);
    const std::string page = "<p>page</p>";
    TReadOnlyMemoryStream in(page.data(), int64_t(page.size()));
    verso.LoadFromStream(in, aftHTML);
    const TQELSEP* sep = verso.Editor()->GetSEP();
    textWidth = sep->GetPageWidth() - sep->GetMargLeft() - sep->GetMargRight();
    marginRight = sep->GetMargRight();
  }
  const std::vector<HbcShown> shown = HbcRunJudge(dir, frames, int(std::lround(textWidth * 96 / 72)) + 16);
  ASSERT_EQ(shown.size(), cases.size());
  for (size_t i = 0; i < cases.size(); ++i) {
    const qeltest::HbcCase& c = cases[i];
    SCOPED_TRACE(std::string(c.Item) + ": " + c.Page.substr(0, 300));
    const std::vector<std::string> text = qeltest::HsrLines(shown[i].Text);
    switch (c.Judge) {
      case qeltest::HbcCase::Apart:
        EXPECT_EQ(shown[i].Apart, "11") << "the browser draws the element apart from the words around it";
        EXPECT_EQ(qeltest::HbcTextLines(c.Page), c.Lines) << "ours";
        break;
      case qeltest::HbcCase::Text:
        EXPECT_EQ(text, c.Lines) << "the browser";
        EXPECT_EQ(qeltest::HbcTextLines(c.Page), text) << "ours";
        break;
      case qeltest::HbcCase::Attr:
        EXPECT_EQ(shown[i].Attr, c.Lines.at(0)) << "the browser";
        EXPECT_EQ(qeltest::HbcAttr(c.Page), shown[i].Attr) << "ours";
        break;
      case qeltest::HbcCase::Flow:
      case qeltest::HbcCase::Fit: {
        TVerso verso(nullptr);
        TReadOnlyMemoryStream in(c.Page.data(), int64_t(c.Page.size()));
        verso.LoadFromStream(in, aftHTML);
        const std::string pdf = dir + "/case" + std::to_string(i) + ".pdf";
        verso.SaveToFile(U16(pdf));
        double pageWidth = 0;
        const std::vector<HbcWord> ours = HbcPdfWords(pdf, pageWidth);
        if (c.Judge == qeltest::HbcCase::Fit) {
          EXPECT_TRUE(shown[i].Fits) << "the browser draws every word inside its frame";
          std::multiset<std::string> have;
          for (const HbcWord& w : ours) {
            have.insert(w.Text);
            EXPECT_LE(w.X2, pageWidth - marginRight + 0.5) << w.Text << " is drawn past the page's margin";
          }
          for (const std::string& w : HboWords(shown[i].Text)) EXPECT_GT(have.count(w), 0u) << w << " is not a whole word on our page";
          break;
        }
        // The flow's lines: the browser's are the table's, and each stands,
        // its words in order, in the same line of ours.
        const std::vector<std::string> flow = qeltest::HsrLines(shown[i].Flow);
        EXPECT_EQ(flow, c.Lines) << "the browser's flow";
        std::vector<std::vector<const HbcWord*>> rows;
        std::vector<double> tops;
        for (const HbcWord& w : ours) {
          size_t k = 0;
          while (k < tops.size() && std::fabs(tops[k] - w.Y1) > 3) ++k;
          if (k == tops.size()) {
            tops.push_back(w.Y1);
            rows.emplace_back();
          }
          rows[k].push_back(&w);
        }
        EXPECT_EQ(rows.size(), flow.size()) << "lines of our page";
        for (size_t k = 0; k < rows.size() && k < flow.size(); ++k) {
          std::vector<std::string> line;
          for (const HbcWord* w : rows[k]) line.push_back(w->Text);
          const std::vector<std::string> want = HboWords(flow[k]);
          EXPECT_EQ(HboCommon(want, line), want.size()) << "line " << k;
        }
        break;
      }
    }
  }
}

// A page in the style of a news site, an encyclopedia or a blog: site
// header with logo and navigation, article with headings, paragraphs in
// divisions, numbered and bulleted lists (start, value, type, nesting),
// a data table, a figure with caption, quotes, an aside and a footer.
std::string HboRealPage(int AIndex)
{
  std::mt19937 rng(uint32_t(9100 + AIndex));
  static const char* const kWords[] = {
      "city",   "council", "approved", "budget",  "river",   "bridge",  "station", "museum", "opened", "winter",
      "season", "report",  "history",  "species", "climate", "island",  "market",  "growth", "energy", "policy",
      "school", "teacher", "village",  "mountain", "harbour", "century", "empire",  "language", "recipe", "garden",
      "travel", "journey", "coffee",   "morning", "evening", "weather", "railway", "festival", "library", "science",
      "caf\xC3\xA9", "na\xC3\xAFve", "\xC3\xBC" "ber", "Stra\xC3\x9F" "e", "\xD0\xB3\xD0\xBE\xD1\x80\xD0\xBE\xD0\xB4",
      "\xE6\x9D\xB1\xE4\xBA\xAC", "\xCE\xB1\xCE\xB8\xCE\xAE\xCE\xBD\xCE\xB1", "2026", "14.5%", "\xE2\x82\xAC" "30"};
  auto word = [&]() { return std::string(kWords[rng() % std::size(kWords)]); };
  auto sentence = [&](int AMin, int AMax) {
    const int n = AMin + int(rng() % uint32_t(AMax - AMin + 1));
    std::string t;
    for (int i = 0; i < n; ++i) t += (i ? " " : "") + word();
    return t + ".";
  };
  const int style = AIndex % 3;
  std::string h = "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n<title>" + sentence(2, 4) +
                  "</title>\n<style>body{font-family:sans-serif} .box{border:1px solid #ccc;padding:4px} "
                  ".hidden{display:none} .menu-full{display:none} .kicker{display:block} .cards{display:flex}\n"
                  "@media (min-width: 740px) { .menu-full{display:block} .menu-mini{display:none} }\n"
                  "@media print { .menu-full{display:none} }</style>\n</head>\n<body>\n";
  // Site header and navigation.
  h += "<header class=\"site\">\n  <div class=\"logo\"><a href=\"/\"><img src=\"logo-missing.png\" alt=\"Logo\"></a></div>\n";
  h += "  <div class=\"brand\">" + sentence(1, 2) + "</div>\n</header>\n";
  h += "<nav>\n  <div class=\"menu-mini\">" + word() + "</div>\n  <ul class=\"menu menu-full\">\n";
  for (int i = 0; i < 4 + int(rng() % 3); ++i) h += "    <li><a href=\"/s" + std::to_string(i) + "\">" + word() + "</a></li>\n";
  h += "  </ul>\n</nav>\n<style>.promo{display:none} .lead{text-transform:uppercase}</style>\n"
       "<div class=\"promo\">" + sentence(3, 6) + "</div>\n<main>\n<article>\n";
  h += "  <p><span class=\"kicker\">" + word() + "</span>" + sentence(3, 6) + "</p>\n";
  h += "  <div class=\"cards\"><a href=\"/c1\">" + word() + "</a><a href=\"/c2\">" + word() + "</a><span>" +
       word() + "</span></div>\n";
  h += "  <h1>" + sentence(3, 7) + "</h1>\n";
  if (style == 0) h += "  <div class=\"byline\"><span>By</span> <a href=\"/a\">" + word() + "</a> <time>12 May 2026</time></div>\n";
  if (style == 1) {
    h += "  <div class=\"toc\"><div class=\"toc-title\">Contents</div>\n  <ol>\n";
    for (int i = 0; i < 3 + int(rng() % 3); ++i) h += "    <li><a href=\"#s" + std::to_string(i) + "\">" + sentence(1, 3) + "</a></li>\n";
    h += "  </ol></div>\n";
  }
  const int sections = 3 + int(rng() % 3);
  for (int sct = 0; sct < sections; ++sct) {
    h += "  <section id=\"s" + std::to_string(sct) + "\">\n    <h2>" + sentence(2, 4) + "</h2>\n";
    const int kind = int(rng() % 7);
    h += "    <p>" + sentence(8, 20) + " <b>" + word() + "</b> " + sentence(5, 12) + "</p>\n";
    switch (kind) {
      case 0: {
        h += "    <ol start=\"" + std::to_string(1 + rng() % 5) + "\">\n";
        for (int i = 0; i < 3; ++i) h += "      <li>" + sentence(3, 8) + "</li>\n";
        h += "      <li value=\"20\">" + sentence(3, 6) + "<ol type=\"a\"><li>" + sentence(2, 4) + "</li><li>" +
             sentence(2, 4) + "</li></ol></li>\n      <li>" + sentence(2, 5) + "</li>\n    </ol>\n";
        break;
      }
      case 1: {
        h += "    <table class=\"data\" border=\"1\">\n      <thead><tr><th>" + word() + "</th><th>" + word() +
             "</th><th>" + word() + "</th></tr></thead>\n      <tbody>\n";
        for (int r = 0; r < 3; ++r)
          h += "        <tr><td>" + word() + "</td><td>" + std::to_string(rng() % 1000) + "</td><td>" + sentence(1, 3) +
               "</td></tr>\n";
        h += "      </tbody>\n    </table>\n";
        break;
      }
      case 2:
        h += "    <figure>\n      <img src=\"photo" + std::to_string(sct) + ".jpg\" alt=\"\" width=\"300\">\n"
             "      <figcaption>" + sentence(3, 8) + "</figcaption>\n    </figure>\n";
        break;
      case 3:
        h += "    <blockquote><p>" + sentence(6, 14) + "</p></blockquote>\n";
        // A formula with its source annotation, as encyclopedias write them.
        h += "    <p>" + word() + " <math><semantics><mrow><mi>sin</mi><mo>(</mo><mn>" + std::to_string(rng() % 90) +
             "</mn><mo>)</mo></mrow><annotation encoding=\"application/x-tex\">\\sin(x)</annotation></semantics>"
             "</math> " + word() + "</p>\n";
        break;
      case 4:
        h += "    <div class=\"box\"><div class=\"title\">" + sentence(1, 3) + "</div><div>" + sentence(4, 9) +
             "</div>" + sentence(2, 5) + "</div>\n";
        break;
      case 5:
        h += "    <ul>\n      <li>" + sentence(2, 6) + "</li>\n      <li>" + sentence(2, 6) +
             "\n        <ul><li>" + sentence(1, 3) + "</li></ul>\n      </li>\n    </ul>\n";
        break;
      default:
        h += "    <div class=\"hidden\">" + sentence(2, 4) + "</div>\n    <dl><dt>" + word() + "</dt><dd>" +
             sentence(3, 7) + "</dd></dl>\n";
        break;
    }
    h += "    <div><div>" + sentence(5, 15) + "</div><div>" + sentence(5, 15) + " <i>" + word() + "</i> " +
         sentence(3, 6) + "</div></div>\n  </section>\n";
  }
  h += "</article>\n";
  if (style != 1) {
    h += "<aside class=\"related\">\n  <h3>Related</h3>\n  <ul>\n";
    for (int i = 0; i < 3; ++i) h += "    <li><a href=\"/r" + std::to_string(i) + "\">" + sentence(2, 5) + "</a></li>\n";
    h += "  </ul>\n</aside>\n";
  }
  if (style == 2) h += "<div class=\"comments\"><h3>Comments</h3><div class=\"comment\"><b>" + word() + "</b> " +
                       sentence(4, 10) + "</div><div class=\"comment\"><b>" + word() + "</b> " + sentence(4, 10) +
                       "</div></div>\n";
  h += "</main>\n<footer>\n  <p>" + sentence(3, 6) + "</p>\n  <div>&copy; 2026 " + word() + "</div>\n</footer>\n";
  h += "</body>\n</html>\n";
  return h;
}

// Thirty pages of real structure, word for word against the browser's
// innerText: at least 0.95 alike (two times the words in common over all
// words), and every word the browser shows ours in its order (the only
// words of ours it lacks are alt texts of pictures, which it does not put
// in innerText).
TEST(HtmlBrowserOracle, PagesOfRealStructureReadWordForWord)
{
  ASSERT_TRUE(qeltest::RequireProgram("chromium", "chromium"));
  const std::string dir = qeltest::TempDir();
  std::vector<std::string> frames, pages;
  for (int i = 0; i < 30; ++i) {
    pages.push_back(HboRealPage(i));
    frames.push_back("real" + std::to_string(i) + ".html");
    qeltest::WriteFile(dir + "/" + frames.back(), pages.back());
  }
  const std::string judge = dir + "/judge.html";
  qeltest::WriteFile(judge, HboJudgePage(frames, 2, "", ZoCSSScreenWidthPx));
  const std::vector<HboLine> lines = HboRun(dir, judge);
  ASSERT_EQ(lines.size(), pages.size());
  double lowest = 1;
  for (size_t i = 0; i < pages.size(); ++i) {
    SCOPED_TRACE(frames[i]);
    ASSERT_EQ(lines[i].Texts.size(), 1u);
    const std::vector<std::string> shown = HboWords(U8(lines[i].Texts[0]));
    std::string oursText;
    for (const std::string& l : HboOurLines(pages[i])) oursText += l + "\n";
    const std::vector<std::string> ours = HboWords(oursText);
    const size_t common = HboCommon(shown, ours);
    const double similarity = 2.0 * double(common) / double(shown.size() + ours.size());
    EXPECT_GE(similarity, 0.95) << pages[i] << "\n--- ours:\n" << oursText;
    EXPECT_EQ(common, shown.size()) << "browser words missing or joined\n--- ours:\n" << oursText;
    lowest = std::min(lowest, similarity);
  }
  std::printf("lowest similarity of the %zu pages: %.4f\n", pages.size(), lowest);
}

// Lists one after another on one page, each after a "CASE" line: the
// lines the browser prints of them (labels and text, words one blank
// apart) and ours ("label text").
struct HboListLines {
  std::vector<std::string> Shown, Ours;
  std::string Page;
};

HboListLines HboCompareLists(const std::vector<std::string>& ALists, const std::string& ADir, const std::string& AName)
{
  HboListLines r;
  r.Page = "<html><body>\n";
  for (size_t i = 0; i < ALists.size(); ++i) {
    r.Page += "<p>CASE" + std::to_string(i) + "</p>" + ALists[i] + "\n";
    for (const std::string& l : HboOurLines(ALists[i], true)) {
      const size_t bar = l.find('|');
      std::string line = bar > 0 ? l.substr(0, bar) + " " + l.substr(bar + 1) : l.substr(1);
      std::string joined;
      for (const std::string& x : HboWords(line)) joined += (joined.empty() ? "" : " ") + x;
      if (!joined.empty()) r.Ours.push_back(joined);
    }
  }
  r.Page += "</body></html>\n";
  qeltest::WriteFile(ADir + "/" + AName + ".html", r.Page);
  const qeltest::ProgramResult p = qeltest::RunProgram(
      {"chromium", "--headless", "--no-sandbox", "--disable-gpu", "--no-first-run", "--no-pdf-header-footer",
       "--user-data-dir=" + ADir + "/profile", "--print-to-pdf=" + ADir + "/" + AName + ".pdf",
       "file://" + ADir + "/" + AName + ".html"},
      std::chrono::seconds(120));
  EXPECT_TRUE(p.Succeeded()) << p.Describe();
  const qeltest::ProgramResult t =
      qeltest::RunProgram({"pdftotext", "-layout", ADir + "/" + AName + ".pdf", "-"}, std::chrono::seconds(60));
  EXPECT_TRUE(t.Succeeded()) << t.Describe();
  std::istringstream in(t.Out);
  std::string line;
  while (std::getline(in, line)) {
    const std::vector<std::string> w = HboWords(line);
    if (w.empty() || w[0].rfind("CASE", 0) == 0) continue;
    std::string joined;
    for (const std::string& x : w) joined += (joined.empty() ? "" : " ") + x;
    r.Shown.push_back(joined);
  }
  return r;
}

// The labels of numbered lists as the browser prints them: the same
// numbers in the same styles, list by list.
TEST(HtmlBrowserOracle, ListLabelsAsTheBrowserPrintsThem)
{
  ASSERT_TRUE(qeltest::RequireProgram("chromium", "chromium"));
  ASSERT_TRUE(qeltest::RequireProgram("pdftotext", "poppler-utils"));
  const std::vector<std::string> kLists = {
      "<ol><li>a<li>b<li>c</ol>",
      "<ol start=5 type=i><li>x<li value=9>y<li>z</ol>",
      "<ol type=A><li>a<ol type=a><li>x<li>y</ol><li>b</ol>",
      "<ol start=0><li>z<li>y</ol>",
      "<ol><li value=3>c<li>d<li value=10>j<li>k</ol>",
      "<ol type=I start=4><li>d<li>e<ol><li>n1<li>n2<ol type=i><li>r</ol></ol><li>f</ol>",
      "<ol style='list-style-type:lower-alpha'><li>a<li>b<li>c</ol>",
      "<ol><li><p>a</p><p>more</p></li><li><div>b</div></li></ol>",
  };
  const HboListLines r = HboCompareLists(kLists, qeltest::TempDir(), "lists");
  EXPECT_EQ(r.Shown, r.Ours);
}

// The lists of a page saved as DOCX keep their labels as LibreOffice reads
// them (each list element one list, an item's value going on), and saved
// as HTML as our reader and the browser read them back; a table after a
// stray end tag keeps its cells in the DOCX save.
TEST(HtmlBrowserOracle, ListsKeepTheirLabelsInTheDocxAndHtmlSaves)
{
  ASSERT_TRUE(qeltest::RequireProgram("chromium", "chromium"));
  ASSERT_TRUE(qeltest::RequireProgram("pdftotext", "poppler-utils"));
  const std::string page =
      "<ol><li>a<li>b<li>c</ol><p>mid</p><ol start=5 type=i><li>x<li value=9>y<li>z</ol>"
      "<ol type=A><li>a<ol type=a><li>x<li>y</ol><li>b</ol><ol><li value=3>c<li>d<li value=10>j<li>k</ol>";
  const std::vector<std::string> want = {"1. a", "2. b", "3. c", "mid", "v. x", "ix. y", "x. z", "A. a", "a. x",
                                         "b. y", "B. b", "3. c", "4. d", "10. j", "11. k"};
  const std::string dir = qeltest::TempDir();
  TQELErrorManager errors;
  TQELLogDocEditor doc(aldtMain, &errors, nullptr);
  TReadOnlyMemoryStream in(page.data(), int64_t(page.size()));
  TQELReadHTML(&doc).LoadFromStream(in, false);
  TQELWriteDOCX(&doc).SaveToFile(U16(dir + "/lists.docx"));
  TMemoryStream html;
  TQELWriteHTML(&doc).SaveToStream(html);
  // A table after a stray end tag keeps its cells in the DOCX save.
  {
    const std::string table = "<center><table border=1></center><tr><td>Mo</td><td>0.39 - 0.46</td></tr>"
                              "<tr><td>Cr</td><td>0.2</td></tr></table>";
    TQELErrorManager tableErrors;
    TQELLogDocEditor tableDoc(aldtMain, &tableErrors, nullptr);
    TReadOnlyMemoryStream tableIn(table.data(), int64_t(table.size()));
    TQELReadHTML(&tableDoc).LoadFromStream(tableIn, false);
    TQELWriteDOCX(&tableDoc).SaveToFile(U16(dir + "/table.docx"));
  }
  const auto texts =
      qeltest::LibreOfficeConvert({dir + "/lists.docx", dir + "/table.docx"}, "txt:Text (encoded):UTF8");
  ASSERT_EQ(texts.size(), 2u);
  ASSERT_TRUE(texts[0].Ok()) << texts[0].Error;
  ASSERT_TRUE(texts[1].Ok()) << texts[1].Error;
  EXPECT_EQ(HboWords(qeltest::ReadFile(texts[1].Output)),
            (std::vector<std::string>{"\xEF\xBB\xBFMo", "0.39", "-", "0.46", "Cr", "0.2"}));
  std::vector<std::string> docx;
  std::istringstream lines(qeltest::ReadFile(texts[0].Output));
  std::string line;
  while (std::getline(lines, line)) {
    if (line.rfind("\xEF\xBB\xBF", 0) == 0) line.erase(0, 3);
    std::string joined;
    for (const std::string& w : HboWords(line)) joined += (joined.empty() ? "" : " ") + w;
    if (!joined.empty()) docx.push_back(joined);
  }
  EXPECT_EQ(docx, want) << "LibreOffice's text of our DOCX";
  const HboListLines back = HboCompareLists({html.AsString()}, dir, "written");
  EXPECT_EQ(back.Ours, want) << "our HTML read back";
  EXPECT_EQ(back.Shown, want) << "our HTML in the browser";
}

// A random list: ordered or not, of a type or a style, with a start, items
// with values, lists nested in items, end tags of items left out. Numbers
// stay within 1 .. 26, where letters are counted alike (the README says
// how ours go on past "z" and below 1).
std::string HboRandomList(std::mt19937& ARng, int& AToken, int ADepth)
{
  std::uniform_int_distribution<int> pick(0, 99);
  static const char* const kTypes[] = {"", " type=a", " type=A", " type=i", " type=I", " type=1",
                                       " style='list-style-type:upper-alpha'", " style='list-style-type:lower-roman'"};
  const bool ol = pick(ARng) < 75;
  std::string h = ol ? std::string("<ol") + kTypes[pick(ARng) % std::size(kTypes)] +
                           (pick(ARng) < 40 ? " start=" + std::to_string(1 + pick(ARng) % 8) : "") + ">"
                     : "<ul>";
  for (int i = 0; i < 1 + pick(ARng) % 4; ++i) {
    h += pick(ARng) < 20 ? "<li value=" + std::to_string(1 + pick(ARng) % 15) + ">" : "<li>";
    h += "w" + std::to_string(AToken++) + "q";
    if (ADepth < 3 && pick(ARng) < 30) h += HboRandomList(ARng, AToken, ADepth + 1);
    if (pick(ARng) < 15) h += "<p>w" + std::to_string(AToken++) + "q</p>";
    if (pick(ARng) < 60) h += "</li>";
  }
  return h + (ol ? "</ol>" : "</ul>");
}

// A random page of the structures that broke words apart or glued them:
// divisions nested with and without text between, spans, lists of each
// type with start, value and nesting, tables with stray end tags and
// missing rows, text outside elements, white-space styles, pictures with
// and without alt text. Words are numbered tokens.
std::string HboSweepPage(std::mt19937& ARng, int& AToken)
{
  std::uniform_int_distribution<int> pick(0, 99);
  auto word = [&]() { return "w" + std::to_string(AToken++) + "q"; };
  std::function<std::string(int)> block = [&](int ADepth) -> std::string {
    std::string h;
    const int kind = ADepth > 3 ? 0 : pick(ARng) % 12;
    switch (kind) {
      case 0: h += word() + (pick(ARng) < 50 ? " " : ""); break;
      case 1: {
        h += "<div>";
        for (int i = 0; i < 1 + pick(ARng) % 3; ++i) {
          h += block(ADepth + 1);
          if (pick(ARng) < 40) h += word();
        }
        h += "</div>";
        break;
      }
      case 2: h += "<span>" + word() + "</span>" + (pick(ARng) < 50 ? "<span> " + word() + "</span>" : ""); break;
      case 3: {
        static const char* const kTypes[] = {"", " type=a", " type=A", " type=i", " type=I", " type=1"};
        const bool ol = pick(ARng) < 70;
        h += ol ? std::string("<ol") + kTypes[pick(ARng) % 6] + (pick(ARng) < 40 ? " start=" + std::to_string(pick(ARng) % 12) : "") + ">"
                : "<ul>";
        for (int i = 0; i < 1 + pick(ARng) % 4; ++i) {
          h += pick(ARng) < 20 ? "<li value=" + std::to_string(pick(ARng) % 30) + ">" : "<li>";
          h += word();
          if (pick(ARng) < 30) h += block(ADepth + 1);
          if (pick(ARng) < 60) h += "</li>";
        }
        h += ol ? "</ol>" : "</ul>";
        break;
      }
      case 4: {
        static const char* const kStray[] = {"</center>", "</font>", "</b>", "</div>", "</p>", "</span>", "</li>", ""};
        h += "<table border=1>" + std::string(kStray[pick(ARng) % 8]);
        const int rows = pick(ARng) % 3;
        for (int r = 0; r < rows; ++r) {
          if (pick(ARng) < 80) h += "<tr>";
          for (int c = 0; c < 1 + pick(ARng) % 3; ++c) {
            h += "<td>" + word() + kStray[pick(ARng) % 8];
            if (pick(ARng) < 70) h += "</td>";
          }
          if (pick(ARng) < 60) h += "</tr>";
        }
        h += "</table>";
        break;
      }
      case 5: {
        static const char* const kWs[] = {"pre", "pre-wrap", "pre-line", "normal", "nowrap"};
        h += "\n  <p><span style=\"white-space:" + std::string(kWs[pick(ARng) % 5]) + "\">" + word() + "  " + word() +
             "</span></p>\n";
        break;
      }
      case 6:
        h += pick(ARng) < 50 ? "<img src=\"nope" + std::to_string(pick(ARng)) + ".png\" alt=\"a" + std::to_string(AToken) + "\">"
                             : "<img src=\"nope.png\">";
        break;
      case 7: h += "<p>" + word() + "</p>\n" + (pick(ARng) < 50 ? "<pre>" + word() + "</pre>\n" : ""); break;
      case 8: h += "<section>" + block(ADepth + 1) + "</section>" + word(); break;
      case 9: {
        // A rule in a media query, in a style element anywhere.
        static const char* const kQueries[] = {"(min-width: 740px)", "(max-width: 600px)", "screen and (min-width: 1200px)",
                                               "print", "(min-width: 1400px)", "not print", "(width >= 1024px)",
                                               "(prefers-color-scheme: dark)", "(orientation: landscape)"};
        static const char* const kShow[] = {"block", "flex", "none"};
        const std::string cls = "m" + std::to_string(AToken);
        const std::string rule = std::string("<style>.") + cls + "{display:" + kShow[pick(ARng) % 3] + "} @media " +
                                 kQueries[pick(ARng) % std::size(kQueries)] + "{." + cls + "{display:" +
                                 kShow[pick(ARng) % 3] + "}}</style>";
        const std::string div = "<div class=" + cls + ">" + word() + " " + word() + "</div>";
        h += pick(ARng) < 50 ? rule + div : div + rule;
        break;
      }
      case 10: {
        // CSS displays on inline elements and flex containers.
        static const char* const kDisplays[] = {"block", "list-item", "table", "flex", "grid", "inline-block",
                                                "inline", "flow-root", "inline-flex"};
        static const char* const kTags[] = {"span", "a", "b", "em", "label"};
        const char* tag = kTags[pick(ARng) % std::size(kTags)];
        h += word() + "<" + tag + " style=\"display:" + kDisplays[pick(ARng) % std::size(kDisplays)] + "\">" + word() +
             "<span>" + word() + "</span></" + tag + ">" + word();
        break;
      }
      case 11: {
        // Content never shown, and text a "<" runs through.
        static const char* const kKinds[] = {"math", "select", "template", "title", "noscript", "less"};
        const std::string k = kKinds[pick(ARng) % std::size(kKinds)];
        if (k == "math")
          h += "<math><semantics><mrow><mi>" + word() + "</mi><mo>+</mo><mn>1</mn></mrow>"
               "<annotation encoding=\"application/x-tex\">hidden x+1</annotation></semantics></math> " + word();
        else if (k == "select")
          h += word() + "<select><option>" + word() + "</option><option>" + word() + "</option></select>" + word();
        else if (k == "template") h += "<template><p>hidden</p></template>" + word();
        else if (k == "title") h += "<title>hidden</title>" + word();
        else if (k == "noscript") h += "<noscript>hidden<x <p>hidden</noscript>" + word();
        else h += word() + " < " + word() + " <= " + word() + (pick(ARng) < 30 ? " <" : "");
        break;
      }
      default: h += "<section>" + block(ADepth + 1) + "</section>" + word(); break;
    }
    return h;
  };
  std::string page = pick(ARng) < 40 ? word() + " " : "";
  if (pick(ARng) < 60) page += "<html><body>\n";
  for (int i = 0; i < 2 + pick(ARng) % 6; ++i) page += block(0);
  return page;
}

// Random pages (seeds from QEL_HTML_SWEEP_SEEDS, "first:count", a few by
// default): every word the browser shows is ours, in its order, and no two
// words the browser shows apart are one word of ours.
TEST(HtmlBrowserOracle, SweepOfBlocksListsAndTablesKeepsEveryWordApart)
{
  ASSERT_TRUE(qeltest::RequireProgram("chromium", "chromium"));
  uint32_t first = 1, count = 2;
  if (const char* env = std::getenv("QEL_HTML_SWEEP_SEEDS")) std::sscanf(env, "%u:%u", &first, &count);
  const std::string dir = qeltest::TempDir();
  const std::regex tokenRe("w[0-9]+q");
  auto tokens = [&](const std::string& AText) {
    std::vector<std::string> r;
    for (auto it = std::sregex_iterator(AText.begin(), AText.end(), tokenRe); it != std::sregex_iterator(); ++it)
      r.push_back(it->str());
    return r;
  };
  // Pairs of tokens that stand in one word.
  auto joined = [&](const std::string& AText) {
    std::set<std::string> r;
    for (const std::string& w : HboWords(AText)) {
      const std::vector<std::string> t = tokens(w);
      for (size_t k = 1; k < t.size(); ++k) r.insert(t[k - 1] + t[k]);
    }
    return r;
  };
  int words = 0;
  for (uint32_t seed = first; seed < first + count; ++seed) {
    std::mt19937 rng(seed);
    int token = 0;
    std::vector<std::string> frames, pages;
    for (int i = 0; i < 60; ++i) {
      pages.push_back(HboSweepPage(rng, token));
      frames.push_back("sweep" + std::to_string(seed) + "_" + std::to_string(i) + ".html");
      qeltest::WriteFile(dir + "/" + frames.back(), pages.back());
    }
    // Labels: random lists printed by the browser.
    std::vector<std::string> lists;
    int listToken = 0;
    for (int i = 0; i < 12; ++i) lists.push_back(HboRandomList(rng, listToken, 0));
    const HboListLines labels = HboCompareLists(lists, dir, "lists" + std::to_string(seed));
    if (labels.Shown != labels.Ours) {
      std::string diff;
      for (size_t k = 0; k < std::max(labels.Shown.size(), labels.Ours.size()); ++k) {
        const std::string a = k < labels.Shown.size() ? labels.Shown[k] : "-", b = k < labels.Ours.size() ? labels.Ours[k] : "-";
        if (a != b) diff += "browser \"" + a + "\" ours \"" + b + "\"\n";
      }
      ADD_FAILURE() << "seed " << seed << " labels differ:\n" << diff << labels.Page;
    }
    const std::string judge = dir + "/judge" + std::to_string(seed) + ".html";
    qeltest::WriteFile(judge, HboJudgePage(frames, 2, "", ZoCSSScreenWidthPx));
    const std::vector<HboLine> lines = HboRun(dir, judge);
    ASSERT_EQ(lines.size(), pages.size());
    for (size_t i = 0; i < pages.size(); ++i) {
      SCOPED_TRACE("seed " + std::to_string(seed) + " page " + std::to_string(i));
      const std::string shown = lines[i].Texts.empty() ? std::string() : U8(lines[i].Texts[0]);
      std::string ours;
      for (const std::string& l : HboOurLines(pages[i])) ours += l + "\n";
      const std::vector<std::string> a = tokens(shown), b = tokens(ours);
      words += int(a.size());
      EXPECT_EQ(HboCommon(a, b), a.size()) << pages[i] << "\n--- browser:\n" << shown << "\n--- ours:\n" << ours;
      // Nothing the browser hides is read either.
      EXPECT_EQ(HboCommon(a, b), b.size()) << "words the browser does not show are read:\n"
                                           << pages[i] << "\n--- browser:\n" << shown << "\n--- ours:\n" << ours;
      EXPECT_EQ(ours.find("hidden"), std::string::npos) << pages[i] << "\n--- ours:\n" << ours;
      const std::set<std::string> glued = joined(shown);
      for (const std::string& pair : joined(ours))
        EXPECT_EQ(glued.count(pair), 1u) << pair << " joined:\n" << pages[i] << "\n--- ours:\n" << ours;
    }
  }
  EXPECT_GT(words, 200);
}

}  // namespace
