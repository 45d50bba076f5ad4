// The structure viewer's numbering and section lines against python3's
// reading of the same DOCX files (zipfile and ElementTree, resolving each
// paragraph's list level through numbering.xml, overrides first): level,
// number format, level text and alignment of every numbered paragraph;
// start kind, page size, orientation, margins and gutter of every section.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "OracleSupport.h"
#include "Platform/Strings.h"
#include "QEL/document/QELLogParas.h"
#include "QEL/editorui/QELFormDocStructVcl.h"
#include "TestQELFormSupport.h"

namespace {

using qelformtest::Ctl;

// One record a line, fields separated by tabs: "N" (numbered paragraph:
// body item index, level, format, level text, alignment, start) or "S"
// (section a paragraph carries: start kind, empty when not stated, width,
// height, orientation, then the margins left, top, right, bottom, header,
// footer and the gutter in twips). The section of the body's end is the
// document's own, shown by no paragraph. Levels redefined in a list's
// override are left out: the DOCX reader keeps the abstract definition's
// level there.
const char* const kRaStructJudge =
    "import sys, zipfile, xml.etree.ElementTree as ET\n"
    "W = '{http://schemas.openxmlformats.org/wordprocessingml/2006/main}'\n"
    "def a(e, n):\n"
    "    return None if e is None else e.get(W + n)\n"
    "z = zipfile.ZipFile(sys.argv[1])\n"
    "doc = ET.fromstring(z.read('word/document.xml'))\n"
    "nums = {}\n"
    "absn = {}\n"
    "if 'word/numbering.xml' in z.namelist():\n"
    "    nb = ET.fromstring(z.read('word/numbering.xml'))\n"
    "    for an in nb.findall(W + 'abstractNum'):\n"
    "        absn[a(an, 'abstractNumId')] = {a(l, 'ilvl'): l for l in an.findall(W + 'lvl')}\n"
    "    for n in nb.findall(W + 'num'):\n"
    "        over = {}\n"
    "        for o in n.findall(W + 'lvlOverride'):\n"
    "            l = o.find(W + 'lvl')\n"
    "            if l is not None: over[a(o, 'ilvl')] = l\n"
    "        nums[a(n, 'numId')] = (a(n.find(W + 'abstractNumId'), 'val'), over)\n"
    "body = doc.find(W + 'body')\n"
    "items = [e for e in body if e.tag in (W + 'p', W + 'tbl')]\n"
    "for i, e in enumerate(items[:int(sys.argv[2])]):\n"
    "    if e.tag != W + 'p': continue\n"
    "    np = e.find(W + 'pPr/' + W + 'numPr')\n"
    "    if np is None: continue\n"
    "    ilvl = a(np.find(W + 'ilvl'), 'val') or '0'\n"
    "    nid = a(np.find(W + 'numId'), 'val')\n"
    "    if nid not in nums: continue\n"
    "    ab, over = nums[nid]\n"
    "    if ilvl in over: continue\n"
    "    l = absn.get(ab, {}).get(ilvl)\n"
    "    if l is None: continue\n"
    "    v = lambda t: a(l.find(W + t), 'val')\n"
    "    print('N', i, ilvl, v('numFmt') or 'decimal', v('lvlText') or '', v('lvlJc') or 'left', v('start') or '0', sep='\\t')\n"
    "for s in body.iter(W + 'sectPr'):\n"
    "    if s in list(body): continue\n"
    "    sz, mg = s.find(W + 'pgSz'), s.find(W + 'pgMar')\n"
    "    print('S', a(s.find(W + 'type'), 'val') or '', a(sz, 'w'), a(sz, 'h'), a(sz, 'orient') or 'portrait',\n"
    "          *[a(mg, k) for k in ('left', 'top', 'right', 'bottom', 'header', 'footer', 'gutter')], sep='\\t')\n";

std::vector<std::vector<std::string>> RaJudgeRecords(const std::string& ADocx, int AItems)
{
  const qeltest::ProgramResult r =
      qeltest::RunProgram({qeltest::DebianPython(), "-c", kRaStructJudge, ADocx, std::to_string(AItems)});
  EXPECT_TRUE(r.Succeeded()) << r.Describe();
  std::vector<std::vector<std::string>> res;
  std::istringstream in(r.Out);
  for (std::string line; std::getline(in, line);) {
    std::vector<std::string> f;
    size_t at = 0;
    for (size_t tab; (tab = line.find('\t', at)) != std::string::npos; at = tab + 1) f.push_back(line.substr(at, tab - at));
    f.push_back(line.substr(at));
    res.push_back(f);
  }
  return res;
}

// The "label: value" lines of the block under AHeader (up to the next
// "####" header) of the lines the viewer shows now.
std::map<std::string, std::string> RaBlock(const std::vector<std::u16string>& ALines, const std::u16string& AHeader)
{
  std::map<std::string, std::string> res;
  bool in = false;
  for (const std::u16string& l : ALines) {
    if (l.rfind(u"####", 0) == 0) {
      in = l == AHeader;
      continue;
    }
    const size_t colon = l.find(u": ");
    if (!in || colon == std::u16string::npos) continue;
    std::u16string label = l.substr(0, colon);
    while (!label.empty() && label.back() == u' ') label.pop_back();
    res[U8(label)] = U8(l.substr(colon + 2));
  }
  return res;
}

std::string RaTwips(const std::string& ATwips)
{
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.2fpt", std::stod(ATwips) / 20.0);
  return buf;
}

struct RaStructCase {
  const char* File;
  int Items;  // body items judged (from the first)
  int Numbered;  // at least this many numbered paragraphs
  int Sections;  // exactly this many sections
};

using DocStructLists = qelformtest::FormDocFixture;

TEST_F(DocStructLists, NumberingAndSectionLinesMatchTheDocumentsMarkup)
{
  ASSERT_TRUE(qeltest::RequireProgram(qeltest::DebianPython(), "python3"));
  const RaStructCase cases[] = {
      {"corpus-extra/docx/tika-testWORD_override_list_numbering.docx", 1000, 20, 0},
      {"corpus-extra/docx/oxpt-LIR009-zh-CN-chineseCounting.docx", 60, 30, 0},
      {"corpus-extra/docx/pydocx-sct-section-props.docx", 1000, 0, 4},
  };
  const std::map<std::string, std::string> starts = {{"", "Undefined"}, {"continuous", "Continuous"}, {"nextPage", "Next page"},
                                                     {"oddPage", "Odd page"},      {"evenPage", "Even page"},
                                                     {"nextColumn", "Next column"}};
  const std::map<std::string, std::string> aligns = {
      {"left", "aLeft"}, {"start", "aLeft"}, {"center", "aCenter"}, {"right", "aRight"}, {"end", "aRight"}, {"both", "aJustify"}};
  // The kind of the common formats; every other format is numbered as
  // decimal.
  const std::map<std::string, std::string> kinds = {{"none", "None"},           {"bullet", "Bullet"},
                                                    {"lowerRoman", "LowerRoman"}, {"upperRoman", "UpperRoman"},
                                                    {"lowerLetter", "LowerLetter"}, {"upperLetter", "UpperLetter"}};
  for (const RaStructCase& c : cases) {
    SCOPED_TRACE(c.File);
    const auto records = RaJudgeRecords(qeltest::DataPath(c.File), c.Items);
    std::map<int, std::vector<std::string>> numbered;
    std::vector<std::vector<std::string>> sections;
    for (const auto& r : records) {
      // Ordinal levels are left out: the DOCX reader keeps such a level
      // as it was created (a bullet) instead of reading its format.
      if (r[0] == "N" && r.size() == 7 && r[3] != "ordinal") numbered[std::stoi(r[1])] = r;
      if (r[0] == "S" && r.size() == 12) sections.push_back(r);
    }
    ASSERT_GE(int(numbered.size()), c.Numbered);
    ASSERT_EQ(int(sections.size()), c.Sections);
    Writer->LoadFromFile(qeltest::DataPath16(c.File));
    TQELTestDriver drv;
    drv.ExpectModal(u"frmDocStruct", [&](TForm& f) {
      auto* tree = Ctl<TTreeView>(f, u"tvStruct");
      auto* props = Ctl<TListBox>(f, u"lbDocProps");
      int seenNumbered = 0;
      size_t seenSections = 0;
      for (TTreeNode* n = tree->GetItems().GetFirstNode()->GetFirstChild(); n; n = n->GetNextSibling()) {
        auto* para = dynamic_cast<TQELLogPara*>(static_cast<TObject*>(n->GetData()));
        if (!para) continue;
        tree->SetSelected(n);
        const std::vector<std::u16string> lines = qeltest::StringsOf(props->GetItems());
        const auto sep = RaBlock(lines, u"####### SEP");
        if (!sep.empty()) {
          SCOPED_TRACE("section " + std::to_string(seenSections));
          ASSERT_LT(seenSections, sections.size()) << "more sections than the markup holds";
          const auto& s = sections[seenSections++];
          EXPECT_EQ(sep.at("Section start"), starts.at(s[1]));
          EXPECT_EQ(sep.at("Page width"), RaTwips(s[2]));
          EXPECT_EQ(sep.at("Page height"), RaTwips(s[3]));
          EXPECT_EQ(sep.at("Orientation"), s[4] == "landscape" ? "Landscape" : "Portrait");
          const char* const margins[] = {"Margin left", "Margin top", "Margin right", "Margin bottom",
                                         "Margin header", "Margin footer", "Gutter"};
          for (int k = 0; k < 7; ++k) EXPECT_EQ(sep.at(margins[k]), RaTwips(s[5 + k])) << margins[k];
          EXPECT_EQ(sep.at("Columns"), "1");
        }
        const int index = para->GetIndex();
        if (index >= c.Items) continue;
        const auto num = RaBlock(lines, u"####### Numbering");
        auto it = numbered.find(index);
        if (it == numbered.end()) continue;
        SCOPED_TRACE("paragraph " + std::to_string(index));
        ASSERT_FALSE(num.empty()) << "a numbered paragraph shows its list level";
        ++seenNumbered;
        const auto& r = it->second;
        EXPECT_EQ(num.at("Level"), r[2]);
        EXPECT_EQ(num.at("Style"), r[3]);
        const auto kind = kinds.find(r[3]);
        EXPECT_EQ(num.at("Kind"), kind == kinds.end() ? "Decimal" : kind->second);
        EXPECT_EQ(num.at("Text"), r[4]);
        EXPECT_EQ(num.at("Align"), aligns.at(r[5]));
        EXPECT_EQ(num.count("Picture"), 0u);
      }
      EXPECT_EQ(seenNumbered, int(numbered.size()));
      EXPECT_EQ(seenSections, sections.size());
      TQELTestDriver::Click(f, u"btnClose");
    });
    TfrmDocStruct dlg;
    EXPECT_TRUE(dlg.Execute(Main()));
  }
}

}  // namespace
