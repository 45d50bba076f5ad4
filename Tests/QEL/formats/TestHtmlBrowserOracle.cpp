// A browser engine as the judge of HTML text: headless Chromium reads the
// pages of every encoding case as the round-trip table says, names and
// decodes every label of the web's label table as our reader does, and
// shows each blank of our written pages, with empty paragraphs a line high.
#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "HtmlRoundTripCases.h"
#include "OracleSupport.h"
#include "Platform/Strings.h"
#include "QEL/formats/QELHtmlEncoding.h"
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
// script wrote into the page.
std::vector<HboLine> HboRun(const std::string& ADir, const std::string& AJudge)
{
  const qeltest::ProgramResult r = qeltest::RunProgram(
      {"chromium", "--headless", "--no-sandbox", "--disable-gpu", "--disable-background-networking", "--no-first-run",
       "--allow-file-access-from-files", "--user-data-dir=" + ADir + "/profile", "--dump-dom", "file://" + AJudge},
      std::chrono::seconds(120));
  EXPECT_TRUE(r.Succeeded()) << r.Describe();
  std::vector<HboLine> lines;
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

std::string HboJudgePage(const std::vector<std::string>& AFrames, int AShown, const std::string& ALabels)
{
  // No label on the judge page: a frame of the same origin would take its
  // encoding for a page that names none.
  std::string page = "<!DOCTYPE html><html><head></head><body>\n";
  for (size_t i = 0; i < AFrames.size(); ++i)
    page += "<iframe id=\"f" + std::to_string(i) + "\" src=\"" + AFrames[i] + "\" width=\"900\" height=\"300\"></iframe>\n";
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

}  // namespace
