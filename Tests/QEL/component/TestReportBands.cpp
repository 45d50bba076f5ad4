// Band roles and their output: report footers, sub-pages bands, page
// breaks by record count judged by LibreOffice's PDF (pdfinfo), hyperlinks
// from band arguments, and templates that try to break the engine.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "OracleSupport.h"
#include "Platform/Linux/ImgList_Linux.h"
#include "Platform/Linux/QELImageCodecs_Linux.h"
#include "Platform/DataSet.h"
#include "Platform/StringList.h"
#include "Platform/Strings.h"
#include "Platform/Streams.h"
#include "QEL/component/QELReport.h"
#include "QEL/docx/QELReadDOCX.h"
#include "QEL/document/QELLogDocEditor.h"
#include "QEL/document/QELLogPara.h"
#include "QEL/document/QELLogParas.h"
#include "QEL/foundation/QELCharRun.h"
#include "QEL/foundation/QELFields.h"
#include "QEL/foundation/QELGraphics.h"
#include "QEL/layout/QELGDIAbstract.h"
#include "TestSupport.h"

namespace {

// Writes a DOCX with Python's zipfile from a JSON list of items. A
// paragraph is {"comment": [lines], "runs": [...], "ppr": "<w:pPr> content"}
// (the comment spans the paragraph); a table is {"table": [[cell runs, ...], ...rows]}, each cell
// one paragraph. A run is a text, {"f": "instruction after MERGEFIELD"}
// (a merge field), {"cs": [lines]} (a comment starts here) or {"ce": 1}
// (the comment started last ends here), so comments may cross paragraphs
// and tables; {"x": "xml"} is written as it stands (shapes, pictures).
void Rpt2MakeTemplate(const std::string& APath, const std::string& ATemplate) {
  // Builds the package in one pass: add_comment appends to the comments list while runs are turned
  // into XML, so comments.xml can be written only after the whole body is done, and a comment's
  // w:id is its index in that list. open_ids is a stack, so nested "cs"/"ce" pairs close innermost
  // first. The page is A4 with margins of 1134 twips (56.7 points), which leaves 16838 - 2 * 1134
  // = 14570 twips, or 728.5 points, of text height; the band height test relies on that figure.
  const std::string script = R"PY(
import sys, zipfile, json
from xml.sax.saxutils import escape, quoteattr
template = json.loads(TEMPLATE)
W = 'xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main"'
NS = (W + ' xmlns:v="urn:schemas-microsoft-com:vml" xmlns:o="urn:schemas-microsoft-com:office:office"'
      ' xmlns:w10="urn:schemas-microsoft-com:office:word"')
body, comments, open_ids = [], [], []
def add_comment(lines):
    i = len(comments)
    comments.append('<w:comment w:id="%d" w:author="t" w:initials="t">' % i + ''.join(
        '<w:p><w:r><w:t xml:space="preserve">%s</w:t></w:r></w:p>' % escape(l) for l in lines) + '</w:comment>')
    return i
def end_comment(i):
    return '<w:commentRangeEnd w:id="%d"/><w:r><w:commentReference w:id="%d"/></w:r>' % (i, i)
def runs_xml(runs):
    out = []
    for r in runs:
        if isinstance(r, dict) and 'f' in r:
            out.append('<w:fldSimple w:instr=%s><w:r><w:t>x</w:t></w:r></w:fldSimple>' % quoteattr(' MERGEFIELD ' + r['f'] + ' '))
        elif isinstance(r, dict) and 'cs' in r:
            open_ids.append(add_comment(r['cs']))
            out.append('<w:commentRangeStart w:id="%d"/>' % open_ids[-1])
        elif isinstance(r, dict) and 'ce' in r:
            out.append(end_comment(open_ids.pop()))
        elif isinstance(r, dict) and 'x' in r:
            out.append(r['x'])
        else:
            out.append('<w:r><w:t xml:space="preserve">%s</w:t></w:r>' % escape(r))
    return ''.join(out)
def para_xml(para):
    lines, inner = para.get('comment', []), runs_xml(para.get('runs', []))
    if lines:
        i = add_comment(lines)
        inner = '<w:commentRangeStart w:id="%d"/>' % i + inner + end_comment(i)
    ppr = '<w:pPr>%s</w:pPr>' % para['ppr'] if 'ppr' in para else ''
    return '<w:p>' + ppr + inner + '</w:p>'
for item in template:
    if 'table' in item:
        ncols = max(len(r) for r in item['table'])
        rows = ''.join('<w:tr>' + ''.join('<w:tc><w:tcPr><w:tcW w:w="2400" w:type="dxa"/></w:tcPr>%s</w:tc>' %
                                            para_xml({'runs': c}) for c in row) + '</w:tr>' for row in item['table'])
        body.append('<w:tbl><w:tblPr><w:tblW w:w="0" w:type="auto"/></w:tblPr><w:tblGrid>' +
                    '<w:gridCol w:w="2400"/>' * ncols + '</w:tblGrid>' + rows + '</w:tbl>')
    else:
        body.append(para_xml(item))
doc = ('<?xml version="1.0" encoding="UTF-8"?><w:document %s><w:body>%s<w:sectPr>'
       '<w:pgSz w:w="11906" w:h="16838"/><w:pgMar w:top="1134" w:right="1134" w:bottom="1134" w:left="1134"'
       ' w:header="709" w:footer="709" w:gutter="0"/></w:sectPr></w:body></w:document>') % (NS, ''.join(body))
com = '<?xml version="1.0" encoding="UTF-8"?><w:comments %s>%s</w:comments>' % (W, ''.join(comments))
ct = ('<?xml version="1.0" encoding="UTF-8"?><Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">'
      '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>'
      '<Default Extension="xml" ContentType="application/xml"/>'
      '<Override PartName="/word/document.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml"/>'
      '<Override PartName="/word/comments.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.comments+xml"/>'
      '</Types>')
rels = ('<?xml version="1.0" encoding="UTF-8"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
        '<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="word/document.xml"/>'
        '</Relationships>')
drels = ('<?xml version="1.0" encoding="UTF-8"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
         '<Relationship Id="rId9" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/comments" Target="comments.xml"/>'
         '</Relationships>')
with zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_STORED) as z:
    z.writestr('[Content_Types].xml', ct)
    z.writestr('_rels/.rels', rels)
    z.writestr('word/document.xml', doc)
    z.writestr('word/_rels/document.xml.rels', drels)
    z.writestr('word/comments.xml', com)
)PY";
  // Script and template travel together over stdin, because a template can be megabytes long, more
  // than Linux takes as one program argument. The one-line program splits at the first "---" line
  // only, so the JSON after it may hold such a line but the script may not. exec then runs the
  // first part with TEMPLATE already set as a global, and sys.argv[1] is the path to write.
  const qeltest::ProgramResult r = qeltest::RunProgram(
      {qeltest::DebianPython(), "-c", "import sys; d = sys.stdin.read().split('\\n---\\n', 1); TEMPLATE = d[1]; exec(d[0])", APath},
      std::chrono::seconds(60), script + "\n---\n" + ATemplate);
  // ASSERT_TRUE returns from the function it stands in, so this helper has to stay void; a helper
  // that returns a value must use EXPECT_TRUE, as Rpt2PdfPages does.
  ASSERT_TRUE(r.Succeeded()) << r.Describe();
}

// The output body's paragraphs, one per line; a page break shows as "<pb>".
std::string Rpt2Body(TQELReport& AReport) {
  // GetStrings gives one entry per paragraph, and a page break shows inside an entry as CR LF. It
  // is replaced before the line end is added, so in the result a "\n" marks the end of a paragraph
  // and "<pb>" stands at the end of the paragraph that the break follows, as in "n2 on 1.00 of
  // 3<pb>\nn3 ...".
  TStringList lines;
  AReport.DOCX()->GetLogParas()->GetStrings(lines);
  std::string s;
  for (int32_t i = 0; i < lines.Count(); ++i)
    s += U8(StringReplace(lines.GetStrings(i), u"\r\n", u"<pb>", rfReplaceAll)) + "\n";
  return s;
}

// Gives one line per collected message: the tag, which holds the message code, a space and the
// text. An empty result therefore means that nothing was reported, and tests compare with ""
// before they run the report. The closing "\n" lets a test search for a message together with its
// end.
std::string Rpt2Messages(TQELReport& AReport) {
  std::string s;
  const TStringList& t = AReport.GetErrors()->GetText();
  for (int32_t i = 0; i < t.Count(); ++i) s += std::to_string(t.GetTag(i)) + " " + U8(t.GetStrings(i)) + "\n";
  return s;
}

// An in-memory data set "Items" with the records (id, country, name).
void Rpt2FillItems(TClientDataSet& ADs, const std::vector<std::vector<std::string>>& ARows) {
  ADs.SetName(u"Items");
  ADs.AddFieldDef(u"id", ftInteger);
  ADs.AddFieldDef(u"country", ftString, 20);
  ADs.AddFieldDef(u"name", ftString, 40);
  ADs.CreateDataSet();
  for (const auto& row : ARows) {
    ADs.Append();
    ADs.FieldByName(u"id")->SetAsString(U16(row[0]));
    ADs.FieldByName(u"country")->SetAsString(U16(row[1]));
    ADs.FieldByName(u"name")->SetAsString(U16(row[2]));
    ADs.Post();
  }
}

// Fixture that holds the data set, the report and the place for the generated templates;
// googletest builds a new one for each test. Items is declared before Report, so the report, which
// keeps a pointer to the data set, is destroyed first.
class Rpt2BandTest : public ::testing::Test {
 protected:
  void Load(const std::string& ATemplate) {
    // The directory is made at the first Load and shared by later ones, while N gives each
    // template its own name (template1.docx, template2.docx), so a test that loads many templates
    // does not write over an earlier file.
    if (Dir.empty()) Dir = qeltest::TempDir();
    const std::string path = Dir + "/template" + std::to_string(++N) + ".docx";
    Rpt2MakeTemplate(path, ATemplate);
    // The data set is assigned before the file is loaded, because bands without a "dataset:" line
    // look up their fields in the report's own data set. The message case with the field "missing"
    // shows this: its band names no data set, and the text still speaks of Data Set "Items".
    Report.SetDataSet(&Items);
    Report.LoadFromFile(U16(path));
  }
  std::string Dir;
  int N = 0;
  TClientDataSet Items;
  TQELReport Report;
};

// The records form two groups, AT with a and b, FR with c. The change of country after b closes
// the first group with a count of 2.00; the end of the data closes the second with 1.00 before the
// report footer prints 3.00. The paragraph outside the bands does not reach the output. Counts
// come from formulas and print with two decimals.
TEST_F(Rpt2BandTest, ReportFooterPrintsOncePerPassAfterPendingGroupFooters) {
  Rpt2FillItems(Items, {{"1", "AT", "a"}, {"2", "AT", "b"}, {"3", "FR", "c"}});
  Load(R"J([
    {"comment": ["-band", "name: Head", "type: reportheader"], "runs": ["Report start"]},
    {"comment": ["-band", "name: G", "type: groupheader", "condition: =country"], "runs": ["Country ", {"f": "country"}]},
    {"comment": ["-band", "name: Items", "dataset: Items"], "runs": ["Item ", {"f": "name"}]},
    {"comment": ["-band", "name: GF", "type: groupfooter"], "runs": ["End ", {"f": "=Items.name|count"}]},
    {"comment": ["-band", "name: Foot", "type: reportfooter"], "runs": ["Report end ", {"f": "=Items.name|count"}]},
    {"runs": ["not in a band"]}
  ])J");
  ASSERT_EQ(Rpt2Messages(Report), "");
  Report.CreateReport();
  // Each group footer counts its group; the report footer counts every
  // record of the run, although the group footers read the same total.
  EXPECT_EQ(Rpt2Body(Report),
            "Report start\nCountry AT\nItem a\nItem b\nEnd 2.00\nCountry FR\nItem c\nEnd 1.00\n"
            "Report end 3.00\n");
}

// Five records at two per page need three pages: two, two and one. The cover does not count: its
// "=pages" says 3, and the first item is on page 1.00. The total is known only after the items
// have been laid out, yet the cover that stands before them has to show it, so the test checks
// that the value also reaches that copy. "=page" prints with decimals, "=pages" as a plain number.
TEST_F(Rpt2BandTest, SubPagesComeFirstAndTheirCopiesGetThePageCount) {
  std::vector<std::vector<std::string>> rows;
  for (int i = 1; i <= 5; ++i) rows.push_back({std::to_string(i), "AT", "n" + std::to_string(i)});
  Rpt2FillItems(Items, rows);
  Load(R"J([
    {"comment": ["-band", "name: Cover", "type: subpages"], "runs": ["Cover of ", {"f": "=pages"}, " pages"]},
    {"comment": ["-band", "name: Items", "dataset: Items", "maxpageloops: 2", "pagebreaks: true"],
     "runs": [{"f": "name"}, " on ", {"f": "=page"}, " of ", {"f": "=pages"}]}
  ])J");
  ASSERT_EQ(Rpt2Messages(Report), "");
  Report.CreateReport();
  EXPECT_EQ(Rpt2Body(Report), "Cover of 3 pages<pb>\nn1 on 1.00 of 3\nn2 on 1.00 of 3<pb>\nn3 on 2.00 of 3\nn4 on 2.00 of 3<pb>\nn5 on 3.00 of 3\n");
  // A second run appends the report again; the band's own paragraphs were
  // handed over, so the cover is not doubled.
  Report.CreateReport();
  // CreateReport adds to the existing output, so two runs must show two covers. The count moves on
  // by one character after each hit and looks for "Cover of", which occurs once in a cover
  // paragraph.
  const std::string twice = Rpt2Body(Report);
  size_t covers = 0;
  for (size_t p = twice.find("Cover of"); p != std::string::npos; p = twice.find("Cover of", p + 1)) ++covers;
  EXPECT_EQ(covers, 2u);
}

// The Link band is disabled, so the ordinary loop passes it by and its text appears only where
// executeband calls it, once per Items record. The call passes the band name, name and country, so
// "#1" prints the link, "#2" the country, and "#3" has no argument and prints nothing.
TEST_F(Rpt2BandTest, HyperlinksTakeBandArgumentsAsHeldParametersTheNthAfterTheName) {
  Rpt2FillItems(Items, {{"1", "AT", "https://example.org/a"}, {"2", "FR", "https://example.org/b"}});
  Load(R"J([
    {"comment": ["-band", "name: Items", "dataset: Items"],
     "runs": [{"f": "\"=executeband(\"Link\", name, country)\""}]},
    {"comment": ["-band", "name: Link", "parentband: Items", "enabled: false"],
     "runs": ["[", {"f": "#1"}, "|", {"f": "#2"}, "|", {"f": "#3"}, "] ",
              {"f": "country \\* hyperlink:#1"}, " ", {"f": "country \\* hyperlink:#7"}]}
  ])J");
  ASSERT_EQ(Rpt2Messages(Report), "");
  Report.CreateReport();
  // "#n" fields: the n-th argument after the band name; "#1" hyperlinks
  // index the held list (last argument first) directly, so "#1" is the
  // second-to-last argument, the data field "name".
  const std::string body = Rpt2Body(Report);
  EXPECT_NE(body.find("[https://example.org/a|AT|] AT AT"), std::string::npos) << body;
  EXPECT_NE(body.find("[https://example.org/b|FR|] FR FR"), std::string::npos) << body;
  // Collects address and text of each hyperlink run. Type_() is tested before the static_cast,
  // which does no check of its own. The field with "hyperlink:#7" points past the held arguments;
  // it still prints its country, but as plain text, so one link per record is expected although
  // each line shows the country twice after the bracket.
  std::vector<std::string> links;
  TQELLogParas* paras = Report.DOCX()->GetLogParas();
  for (int32_t i = 0; i < paras->Count(); ++i) {
    TQELLogPara* p = paras->GetParas(i);
    for (int32_t k = 0; k < p->Count(); ++k)
      if (p->GetItems(k)->Type_() == acrtHyperlink) {
        auto* h = static_cast<TQELCharRunHyperlink*>(p->GetItems(k));
        links.push_back(U8(h->GetHyperlink()->FAddress) + "=" + U8(h->GetRawText()));
      }
  }
  EXPECT_EQ(links, (std::vector<std::string>{"https://example.org/a=AT", "https://example.org/b=FR"}));
}

// The number after "Pages:" in pdfinfo's output; -1 when absent.
int Rpt2PdfPages(const std::string& APdf) {
  // pdfinfo pads the value with spaces, as in "Pages:          5". The offset of 6 skips the
  // label, and atoi passes over the spaces and stops at the line end. The run is checked with
  // EXPECT_TRUE, since this function returns a value and ASSERT_TRUE would not compile here.
  const qeltest::ProgramResult info = qeltest::RunProgram({"pdfinfo", APdf}, std::chrono::seconds(60));
  EXPECT_TRUE(info.Succeeded()) << info.Describe();
  const size_t p = info.Out.find("Pages:");
  if (p == std::string::npos) return -1;
  return std::atoi(info.Out.c_str() + p + 6);
}

// With 95 records at 20 per page there are four full pages and a fifth with 15 records. The page
// count is judged twice: by the numbers the report prints itself, and by the PDF that LibreOffice
// lays out from the saved file. Twenty single lines leave room on an A4 page, so additional pages
// can come only from the written breaks.
TEST_F(Rpt2BandTest, MaxPageLoopsBreaksPagesLibreOfficeCountsThem) {
  ASSERT_TRUE(qeltest::RequireProgram("pdfinfo", "poppler-utils"));
  std::vector<std::vector<std::string>> rows;
  for (int i = 1; i <= 95; ++i) rows.push_back({std::to_string(i), "AT", "record " + std::to_string(i)});
  Rpt2FillItems(Items, rows);
  Load(R"J([
    {"comment": ["-band", "name: Items", "dataset: Items", "pagebreaks: true", "maxpageloops: 20"],
     "runs": [{"f": "name"}, " page ", {"f": "=page"}, " of ", {"f": "=pages"}]}
  ])J");
  ASSERT_EQ(Rpt2Messages(Report), "");
  Report.CreateReport();
  const std::string body = Rpt2Body(Report);
  // The body runs to 95 lines, so a failure prints just its first 500 characters. The next check
  // covers the boundary: record 20 carries the break, and record 21 is the first to show page
  // 2.00.
  EXPECT_NE(body.find("record 1 page 1.00 of 5\n"), std::string::npos) << body.substr(0, 500);
  EXPECT_NE(body.find("record 20 page 1.00 of 5<pb>\nrecord 21 page 2.00 of 5\n"), std::string::npos);
  EXPECT_NE(body.find("record 95 page 5.00 of 5\n"), std::string::npos);
  const std::string out = Dir + "/pages.docx";
  Report.SaveToFile(U16(out));
  const std::vector<qeltest::ConvertedFile> pdf = qeltest::LibreOfficeConvert({out}, "pdf");
  ASSERT_EQ(pdf.size(), 1u);
  ASSERT_TRUE(pdf[0].Ok()) << pdf[0].Error;
  EXPECT_EQ(Rpt2PdfPages(pdf[0].Output), 5);
}

// One template problem per row: the template's items and the message the
// output document's collector must show (a line of "code text").
struct Rpt2MessageCase {
  const char* Template;
  // Searched for with a "\n" added, so it must reach to the end of the message line; a case with a
  // shortened text fails. Other messages may stand beside it.
  const char* Message;
  bool Error;  // errors make CreateReport refuse
};

// Each row loads its template into the same report, and the messages are read straight after
// loading, before a run could add its own. In this table the codes from 4500 up are errors that
// stop the run, while those from 3500 to 3523 are warnings with which the report still prints.
TEST_F(Rpt2BandTest, TemplateMessagesAsOneTable) {
  Rpt2FillItems(Items, {{"1", "AT", "a"}});
  // Band names compare without regard to case, so "A" and "a" clash in the first case, and in the
  // second a band "A" with "parentband: a" is its own parent. The third case closes a ring over
  // three bands: A lies under C, C under B and B under A; it is reported once the parents are
  // followed from A. The picture and barcode cases put their settings as paragraphs into a VML
  // text box, whose first line ("-picture", "-barcode") selects the kind.
  const Rpt2MessageCase cases[] = {
      {R"J([{"comment": ["-band", "name: A"], "runs": ["one"]}, {"comment": ["-band", "name: a"], "runs": ["two"]}])J",
       "4502 Band \"a\" is allready defined", true},
      {R"J([{"comment": ["-band", "name: A", "parentband: a"], "runs": ["x"]}])J",
       "4500 Parent band \"a\" can not have child band \"A\"", true},
      {R"J([{"comment": ["-band", "name: A", "parentband: C"], "runs": ["a"]},
            {"comment": ["-band", "name: B", "parentband: A"], "runs": ["b"]},
            {"comment": ["-band", "name: C", "parentband: B"], "runs": ["c"]}])J",
       "4500 Parent band \"C\" can not have child band \"A\"", true},
      {R"J([{"table": [[[{"cs": ["-band", "name: T"]}, "cell"], ["other"]]]}, {"runs": ["after", {"ce": 1}]}])J",
       "4501 Invalid report band comment. Start and end must be on the same table row. The comment of band \"T\" "
       "starts in paragraph 1 (a table) \"cell\" and ends in paragraph 2 \"after\": comment one table row, or only "
       "paragraphs outside the table.",
       true},
      {R"J([{"table": [[[{"cs": ["-band", "name: T"]}, "top"], ["x"]], [["low"], ["y", {"ce": 1}]]]}])J",
       "4501 Invalid report band comment. Start and end must be on the same table row. The comment of band \"T\" "
       "starts in paragraph 1 (a table) \"top\" and ends in paragraph 1 (a table) \"y\": comment one table row, or "
       "only paragraphs outside the table.",
       true},
      {R"J([{"comment": ["-band", "name: A", "dataset: Nope"], "runs": ["x"]}])J",
       "3500 Can not find Data Set \"Nope\" in band \"A\": the band is printed once, not once per record, its "
       "fields showing the records their data sets stand on",
       false},
      {R"J([{"comment": ["-band", "name: A"], "runs": [{"f": "Nope.x"}]}])J",
       "3501 Unknown Data Set \"Nope\" in Field \"x\"", false},
      {R"J([{"comment": ["-band", "name: A"], "runs": [{"f": "missing"}]}])J",
       "3503 Can not find Field \"missing\" in Data Set \"Items\" for band \"A\"", false},
      {R"J([{"comment": ["-band", "name: A", "enabled: yes"], "runs": ["x"]}])J",
       "3504 Invalid value for boolean parameter \"enabled\"", false},
      {R"J([{"comment": ["-band", "name: A", "maxrows: many"], "runs": ["x"]}])J",
       "3505 Invalid value for integer parameter \"maxrows\"", false},
      {R"J([{"comment": ["-band", "name: A", "field: x"], "runs": ["x"]}])J",
       "3508 Unknown parameter \"field\" in band \"A\"", false},
      {R"J([{"comment": ["-band", "name: A", "parentband: Ghost"], "runs": ["x"]}])J",
       "3509 Can not find parent band \"Ghost\"", false},
      {R"J([{"comment": ["-band", "name: A"], "runs": [{"f": "a.b.c.d"}]}])J", "3510 Invalid field name \"a.b.c.d\" in band \"A\": a field name has at most three parts, "
       "\"database.dataset.field\"",
       false},
      {R"J([{"comment": ["-band", "name: A", "type: weird"], "runs": ["x"]}])J",
       "3511 Unknown band type \"weird\" in Band \"A\"", false},
      {R"J([{"comment": ["-band", "name: A", "colors: (1,2,3,4)"], "runs": ["x"]}])J",
       "3512 Invalid color value \"(1,2,3,4)\"", false},
      {R"J([{"comment": ["-band", "name: A"], "runs": [{"f": "name \\* frobnicate:1"}]}])J",
       "3513 Unknown field parameter \"frobnicate\" of field \"name\" in band \"A\": a switch is one of mask, "
       "bold, italic, underline, color, size, fontname, hyperlink, onbefore \u2026 written as \"\\* key:value\"", false},
      {R"J([{"comment": ["-band", "name: G", "type: groupheader"], "runs": ["g"]},
            {"comment": ["-band", "name: A", "dataset: Items"], "runs": ["x"]}])J",
       "3515 Missing condition in band \"G\"", false},
      {R"J([{"comment": ["-band", "name: A", "dataset:"], "runs": ["x"]}])J",
       "3518 Invalid parameter \"dataset:\" in band \"A\"", false},
      {R"J([{"comment": ["-band", "name: A"], "runs": [{"f": "#0"}]}])J",
       "3521 Invalid parameter field \"#0\" in band \"A\"", false},
      {R"J([{"comment": ["-band", "name: A", "dataset: Items"], "runs": [{"x": "<w:r><w:pict><v:shapetype id=\"_x0000_t202\" coordsize=\"21600,21600\" path=\"m,l,21600r21600,l21600,xe\"/><v:shape id=\"p1\" type=\"#_x0000_t202\" style=\"width:80pt;height:40pt\"><v:textbox><w:txbxContent><w:p><w:r><w:t>-picture</w:t></w:r></w:p><w:p><w:r><w:t>width: cm</w:t></w:r></w:p></w:txbxContent></v:textbox></v:shape></w:pict></w:r>"}]}])J",
       "3506 Invalid value for float parameter \"width: cm\"", false},
      {R"J([{"comment": ["-band", "name: A", "dataset: Items"], "runs": [{"x": "<w:r><w:pict><v:shapetype id=\"_x0000_t202\" coordsize=\"21600,21600\" path=\"m,l,21600r21600,l21600,xe\"/><v:shape id=\"p1\" type=\"#_x0000_t202\" style=\"width:80pt;height:40pt\"><v:textbox><w:txbxContent><w:p><w:r><w:t>-Picture</w:t></w:r></w:p><w:p><w:r><w:t>height: 5 px</w:t></w:r></w:p><w:p><w:r><w:t>field: name</w:t></w:r></w:p></w:txbxContent></v:textbox></v:shape></w:pict></w:r>"}]}])J",
       "3507 Invalid unit for parameter \"height: 5 px\"", false},
      {R"J([{"comment": ["-band", "name: A", "dataset: Items"], "runs": [{"x": "<w:r><w:pict><v:shapetype id=\"_x0000_t202\" coordsize=\"21600,21600\" path=\"m,l,21600r21600,l21600,xe\"/><v:shape id=\"p1\" type=\"#_x0000_t202\" style=\"width:80pt;height:40pt\"><v:textbox><w:txbxContent><w:p><w:r><w:t>-barcode</w:t></w:r></w:p><w:p><w:r><w:t>type: EAN13</w:t></w:r></w:p></w:txbxContent></v:textbox></v:shape></w:pict></w:r>"}]}])J",
       "3517 Missing graphic source in \"Band: A/Text box\"", false},
      {R"J([{"comment": ["-band", "name: A", "dataset: Items"], "runs": [{"x": "<w:r><w:pict><v:shapetype id=\"_x0000_t202\" coordsize=\"21600,21600\" path=\"m,l,21600r21600,l21600,xe\"/><v:shape id=\"p1\" type=\"#_x0000_t202\" style=\"width:80pt;height:40pt\"><v:textbox><w:txbxContent><w:p><w:r><w:t>-barcode</w:t></w:r></w:p><w:p><w:r><w:t>type: Nope</w:t></w:r></w:p><w:p><w:r><w:t>field: id</w:t></w:r></w:p></w:txbxContent></v:textbox></v:shape></w:pict></w:r>"}]}])J",
       "3522 Unknown barcode type \"Nope\" in band \"A/Text box\"", false},
      {R"J([{"comment": ["-band", "name: A", "dataset: Items"], "runs": [{"x": "<w:r><w:pict><v:shapetype id=\"_x0000_t202\" coordsize=\"21600,21600\" path=\"m,l,21600r21600,l21600,xe\"/><v:shape id=\"p1\" type=\"#_x0000_t202\" style=\"width:80pt;height:40pt\"><v:textbox><w:txbxContent><w:p><w:r><w:t>-barcode</w:t></w:r></w:p><w:p><w:r><w:t>colour: red</w:t></w:r></w:p><w:p><w:r><w:t>field: id</w:t></w:r></w:p></w:txbxContent></v:textbox></v:shape></w:pict></w:r>"}]}])J",
       "3508 Unknown parameter \"colour\" in band \"A/TextBox\"", false},
      {R"J([{"comment": ["-band", "name: A", "dataset: Items"], "runs": [{"x": "<w:r><w:pict><v:shapetype id=\"_x0000_t202\" coordsize=\"21600,21600\" path=\"m,l,21600r21600,l21600,xe\"/><v:shape id=\"p1\" type=\"#_x0000_t202\" style=\"width:80pt;height:40pt\"><v:textbox><w:txbxContent><w:p><w:r><w:t>-picture</w:t></w:r></w:p><w:p><w:r><w:t>field: Nope.logo</w:t></w:r></w:p></w:txbxContent></v:textbox></v:shape></w:pict></w:r>"}]}])J",
       "3501 Unknown Data Set \"Nope\" in Field \"logo\"", false},
      {R"J([{"comment": ["-band", "name: A"], "runs": [{"f": "#100"}]}])J",
       "3521 Invalid parameter field \"#100\" in band \"A\"", false},
      // Merge fields but no band: the report would stay empty without a word.
      {R"J([{"runs": ["Dear ", {"f": "name"}]}, {"comment": ["a note, not a band"], "runs": ["x"]}])J",
       "3523 The report template has no band, so the report stays empty: mark the text to repeat with a comment "
       "whose first line is \"-band\" and whose next line names the data set (\"dataset: Name\")",
       false},
  };
  for (const Rpt2MessageCase& c : cases) {
    SCOPED_TRACE(c.Message);
    // Loading also drops the messages of the template before it. Without that, the first warning
    // case would still hold the errors of the rows above, and its CreateReport would refuse to
    // run.
    Load(c.Template);
    const std::string messages = Rpt2Messages(Report);
    EXPECT_NE(messages.find(std::string(c.Message) + "\n"), std::string::npos) << messages;
    if (c.Error) {
      // Written as try and catch because the message text is compared too, which EXPECT_THROW
      // cannot do. ADD_FAILURE is reached only when CreateReport returns normally. After the
      // refusal the output must be empty, which shows that the errors were checked before a band
      // was printed.
      try {
        Report.CreateReport();
        ADD_FAILURE() << "no exception";
      } catch (const QELException& e) {
        EXPECT_EQ(e.Message(), u"Can not create report, there are errors");
      }
      EXPECT_EQ(Report.DOCX()->GetLogParas()->GetPlainText(), u"");
    } else {
      EXPECT_NO_THROW(Report.CreateReport());
    }
  }
}

// Messages given while the report runs: names and bands formulas cannot
// resolve, conditional formatting values that mean nothing.
TEST_F(Rpt2BandTest, MessagesWhileTheReportRuns) {
  // Two records give seven messages: one for the unknown name and three for each record. Both
  // "=nosuch+1" and "=nosuch*2" use the name, but only the first formula is reported. The value of
  // subsuperscript is itself a formula, "=name", so the bad value differs by record, "a" and then
  // "b". Loading reports none of this, because these formulas are resolved during the run.
  Rpt2FillItems(Items, {{"1", "AT", "a"}, {"2", "FR", "b"}});
  Load(R"J([
    {"comment": ["-band", "name: A", "dataset: Items"],
     "runs": [{"f": "=nosuch+1"}, {"f": "=nosuch*2"}, {"f": "\"=executeband()\""}, {"f": "\"=executeband(\"Ghost\")\""},
              {"f": "name \\* subsuperscript:=name"}]}
  ])J");
  ASSERT_EQ(Rpt2Messages(Report), "");
  Report.CreateReport();
  const std::string messages = Rpt2Messages(Report);
  // An unknown name is reported once, however often it is met; the
  // executeband messages come with each call.
  EXPECT_EQ(messages,
            "3516 Unknown name \"nosuch\" in Formula \"nosuch+1\" of field \"=nosuch+1\" in band \"A\": it names no "
            "field of the band's data set, no data set and no band\n"
            "3520 Missing argument in formula \"executeband\"\n"
            "3519 Unknown band \"Ghost\" in formula \"executeband(\"Ghost\")\"\n"
            "3514 Unknown field parameter value \"SubSuperscript/a\"\n"
            "3520 Missing argument in formula \"executeband\"\n"
            "3519 Unknown band \"Ghost\" in formula \"executeband(\"Ghost\")\"\n"
            "3514 Unknown field parameter value \"SubSuperscript/b\"\n");
}

// The output document after a failed run is whole: saved as DOCX and read
// back it shows ANeedle.
void Rpt2ExpectUsable(TQELReport& AReport, const std::string& ANeedle) {
  // Appending a paragraph first shows that the document still takes changes after the failed run.
  // The paragraph stays in the report's output, so a caller has to load a new template before it
  // counts paragraphs exactly.
  AReport.DOCX()->GetLogParas()->AppendPara(u"after");
  TMemoryStream out;
  AReport.SaveToStream(out);
  // Stops here when nothing was written, since reading an empty stream back would only hide the
  // cause behind a second failure. The position is then set back to the start, so the reader gets
  // the bytes just saved.
  ASSERT_GT(out.GetSize(), 0);
  out.SetPosition(0);
  // The copy is read into an editor with its own error manager, so messages from reading do not
  // mix with those of the report. The order of declaration matters: the reader goes first, then
  // the editor it fills, then the manager that the editor points to.
  TQELErrorManager errors;
  TQELLogDocEditor back(aldtMain, &errors, nullptr);
  TQELReadDOCX reader(&back);
  reader.LoadFromStream(out);
  const std::string text = U8(back.GetLogParas()->GetPlainText());
  EXPECT_NE(text.find(ANeedle), std::string::npos) << text.substr(0, 2000);
  EXPECT_NE(text.find("after"), std::string::npos);
}

// Returns the JSON for ACount bands named B0, B1 and so on, which print "band 0", "band 1". With
// AChain each band after the first names the one before it as its parent; B0 has none, hence the
// test of i. For two chained bands the second item is {"comment": ["-band", "name: B1",
// "parentband: B0"], "runs": ["band 1"]}. The raw literals leave a string open, and the "\"" after
// the number closes it.
std::string Rpt2ManyBands(int ACount, bool AChain) {
  std::string bands = "[";
  for (int i = 0; i < ACount; ++i) {
    if (i) bands += ",";
    bands += R"({"comment": ["-band", "name: B)" + std::to_string(i) + "\"";
    if (AChain && i) bands += R"(, "parentband: B)" + std::to_string(i - 1) + "\"";
    bands += R"(], "runs": ["band )" + std::to_string(i) + "\"]}";
  }
  return bands + "]";
}

// Runs one report through templates and a handler that make it fail, and after each failure checks
// that the output can still be saved and read. The parts depend on Load starting a new output: the
// paragraph count of 10000 would be wrong if text from the chain before it were still there.
TEST_F(Rpt2BandTest, HostileTemplatesGiveClearErrors) {
  Rpt2FillItems(Items, {{"1", "AT", "first"}, {"2", "FR", "second"}, {"3", "DE", "third"}});

  // A band that prints itself.
  Load(R"J([{"comment": ["-band", "name: Loop"], "runs": ["again ", {"f": "\"=executeband(\"loop\")\""}]}])J");
  // The template loads without a message, because a band calling itself shows only when the
  // formula runs. The call says "loop" and the band is "Loop", which is found all the same and is
  // named in the error as it was defined.
  ASSERT_EQ(Rpt2Messages(Report), "");
  try {
    Report.CreateReport();
    ADD_FAILURE() << "no exception";
  } catch (const QELException& e) {
    EXPECT_NE(e.Message().find(u"Band \"Loop\""), std::u16string::npos) << U8(e.Message());
  }
  Rpt2ExpectUsable(Report, "again");

  // 10,000 bands one below the other: each prints inside its parent's
  // record, so the chain is cut with an error naming the band.
  Load(Rpt2ManyBands(10000, true));
  ASSERT_EQ(Rpt2Messages(Report), "");
  try {
    Report.CreateReport();
    ADD_FAILURE() << "no exception";
  } catch (const QELException& e) {
    // B0 is the first level, so B255 is the 256th and last one allowed, and B256 is refused. The
    // bands down to that point have printed already, which is why the output is searched for "band
    // 255".
    EXPECT_EQ(e.Message(), u"Band \"B256\" is nested deeper than 256 levels");
  }
  Rpt2ExpectUsable(Report, "band 255");

  // 10,000 bands side by side print one after the other.
  Load(Rpt2ManyBands(10000, false));
  ASSERT_EQ(Rpt2Messages(Report), "");
  Report.CreateReport();
  EXPECT_EQ(Report.DOCX()->GetLogParas()->Count(), 10000);
  EXPECT_EQ(U8(Report.DOCX()->GetLogParas()->GetParas(9999)->GetPlainText()), "band 9999");

  // Field instructions of a megabyte: a name no data set has and a formula
  // nested far deeper than formulas may be.
  const std::string longName(1 << 20, 'n');
  // The name has 1048576 characters, and the formula has 524288 opening and as many closing
  // brackets around a "1". A parser that descends once per bracket without a limit would run out
  // of stack on it.
  const std::string deep = std::string(1 << 19, '(') + "1" + std::string(1 << 19, ')');
  Load(R"J([{"comment": ["-band", "name: Big", "dataset: Items"], "runs": ["<", {"f": ")J" + longName +
       R"J("}, ">"]}, {"comment": ["-band", "name: Deep"], "runs": [{"f": "\"=)J" + deep + R"J(\""}]}])J");
  const std::string messages = Rpt2Messages(Report);
  // The unknown name appears in full in its message, so the search uses only its beginning, and a
  // failure prints 300 characters instead of megabytes.
  EXPECT_NE(messages.find("3503 Can not find Field \"nnnn"), std::string::npos) << messages.substr(0, 300);
  // Both outcomes are accepted for the deep formula: reported as an error, it must make
  // CreateReport refuse; otherwise the report has to print, with "<" coming from the Big band.
  // Since the output may thus be empty, the check below looks for "after", the paragraph that
  // Rpt2ExpectUsable adds itself.
  if (Report.GetErrors()->GetErrorCount() > 0) {
    EXPECT_THROW(Report.CreateReport(), QELException);
  } else {
    Report.CreateReport();
    EXPECT_NE(U8(Report.DOCX()->GetLogParas()->GetPlainText()).find("<"), std::string::npos);
  }
  Rpt2ExpectUsable(Report, "after");

  // A handler that raises in the middle of the report.
  Load(R"J([{"comment": ["-band", "name: Items", "dataset: Items"], "runs": ["row ", {"f": "name"}]}])J");
  ASSERT_EQ(Rpt2Messages(Report), "");
  // The handler runs after a band has been printed, so when it raises at the second call, the row
  // of the second record is already in the output and the third has not been started. "row second"
  // can therefore be expected in the unfinished document.
  int printed = 0;
  Report.OnAfterPrintBand = [&printed](TQELReport*, TQELReportBand*) {
    if (++printed == 2) throw QELException(u"host gave up");
  };
  try {
    Report.CreateReport();
    ADD_FAILURE() << "no exception";
  } catch (const QELException& e) {
    EXPECT_EQ(e.Message(), u"host gave up");
  }
  Rpt2ExpectUsable(Report, "row second");
  // The same report runs again once the handler behaves.
  Report.OnAfterPrintBand = nullptr;
  Report.CreateReport();
  EXPECT_NE(U8(Report.DOCX()->GetLogParas()->GetPlainText()).find("row third"), std::string::npos);
}

// No maxpageloops is given here, so the breaks must come from the measured band height. The line
// value of 4000 is in twentieths of a point, that is 200 points: three bands take 600, and a
// fourth would need 800 of the 728.5 available. Seven records make pages of three, three and one.
TEST_F(Rpt2BandTest, PageBreaksByBandHeight) {
  ASSERT_TRUE(qeltest::RequireProgram("pdfinfo", "poppler-utils"));
  std::vector<std::vector<std::string>> rows;
  for (int i = 1; i <= 7; ++i) rows.push_back({std::to_string(i), "AT", "r" + std::to_string(i)});
  Rpt2FillItems(Items, rows);
  // A band of about 200 points (exact line height) on A4 with 2 cm margins
  // (728.5 points of text height): three fit on a page, the fourth starts
  // the next one.
  Load(R"J([
    {"comment": ["-band", "name: Items", "dataset: Items", "pagebreaks: true"],
     "ppr": "<w:spacing w:before=\"0\" w:after=\"0\" w:line=\"4000\" w:lineRule=\"exact\"/>",
     "runs": [{"f": "name"}, " of ", {"f": "=pages"}]}
  ])J");
  ASSERT_EQ(Rpt2Messages(Report), "");
  ASSERT_NE(Report.GetGDI(), nullptr);
  // The layout's measure of the band: three fit, four do not.
  const double h = Report.Bands()->GetItems(0)->Height();
  EXPECT_GT(4 * h, 728.5);
  EXPECT_LE(3 * h, 728.5);
  Report.CreateReport();
  EXPECT_EQ(Rpt2Body(Report), "r1 of 3\nr2 of 3\nr3 of 3<pb>\nr4 of 3\nr5 of 3\nr6 of 3<pb>\nr7 of 3\n");
  const std::string out = Dir + "/heights.docx";
  Report.SaveToFile(U16(out));
  const std::vector<qeltest::ConvertedFile> pdf = qeltest::LibreOfficeConvert({out}, "pdf");
  ASSERT_EQ(pdf.size(), 1u);
  ASSERT_TRUE(pdf[0].Ok()) << pdf[0].Error;
  EXPECT_EQ(Rpt2PdfPages(pdf[0].Output), 3);
}

// A text box inside a band (VML, as Word writes it): AParas are its
// paragraphs; AAlt its alternative text ("Title: t - Description: d");
// floating text boxes are placed by position, the others sit in the text.
std::string Rpt2TextBox(const std::string& AId, const std::vector<std::string>& AParas, const std::string& AAlt,
                        bool AFloating) {
  // The XML ends up inside a JSON string, so each quote is written as a backslash and a quote in
  // the template, and Python's JSON reader removes the backslash. The paragraphs and the
  // alternative text are inserted as they are: a caller must pass them already escaped for XML and
  // JSON.
  std::string x = "<w:r><w:pict><v:shapetype id=\\\"_x0000_t202\\\" coordsize=\\\"21600,21600\\\" "
                  "path=\\\"m,l,21600r21600,l21600,xe\\\"><v:path gradientshapeok=\\\"t\\\"/></v:shapetype>"
                  "<v:shape id=\\\"" + AId + "\\\" type=\\\"#_x0000_t202\\\" style=\\\"" +
                  (AFloating ? "position:absolute;margin-left:200pt;" : "") + "width:120pt;height:40pt\\\"";
  if (!AAlt.empty()) x += " alt=\\\"" + AAlt + "\\\"";
  x += "><v:textbox><w:txbxContent>";
  // "{{name}}" in a paragraph is a merge field.
  for (const std::string& p : AParas) {
    x += "<w:p>";
    // Cuts the paragraph into text and fields. For "In box {{#1}}" open is 7 and close is 11: the
    // text is "In box ", the field name is the 2 characters from 9, "#1", and at becomes 13, the
    // length, which ends the loop. An opening "{{" without "}}" leaves close at npos, so the rest
    // is written as plain text and the loop stops.
    size_t at = 0;
    while (at < p.size()) {
      const size_t open = p.find("{{", at);
      const size_t close = open == std::string::npos ? open : p.find("}}", open);
      const std::string text = p.substr(at, close == std::string::npos ? std::string::npos : open - at);
      if (!text.empty()) x += "<w:r><w:t xml:space=\\\"preserve\\\">" + text + "</w:t></w:r>";
      if (close == std::string::npos) break;
      x += "<w:fldSimple w:instr=\\\" MERGEFIELD " + p.substr(open + 2, close - open - 2) +
           " \\\"><w:r><w:t>x</w:t></w:r></w:fldSimple>";
      at = close + 2;
    }
    x += "</w:p>";
  }
  return R"({"x": ")" + x + "</w:txbxContent></v:textbox></v:shape></w:pict></w:r>\"}";
}

// The text of each text box floating in the output body's paragraphs.
std::vector<std::string> Rpt2BoxTexts(TQELReport& AReport) {
  // Looks at the graphics attached to paragraphs, not at those that sit among the runs. The list
  // can be null for a paragraph without any, which the loop condition tests each time. The
  // paragraphs of one box are joined by CR LF, as in "In box AT\r\nof alpha".
  std::vector<std::string> texts;
  TQELLogParas* paras = AReport.DOCX()->GetLogParas();
  for (int32_t i = 0; i < paras->Count(); ++i) {
    TQELGraphicObjList* g = paras->GetParas(i)->GetGraphics();
    for (int32_t k = 0; g && k < g->Count(); ++k)
      if (g->GetItems(k)->Type_() == agtShape)
        texts.push_back(U8(GetTextboxEditor(g->GetItems(k))->GetLogParas()->GetPlainText()));
  }
  return texts;
}

// The band is declared in the text box's alternative text instead of a comment. Its lines are
// separated by "&#10;", because an XML parser turns a raw line break in an attribute into a space.
// The band has no data set of its own: "{{#1}}" takes the country passed by executeband, and
// "{{name}}" reads the record that Items stands on at that moment.
TEST_F(Rpt2BandTest, TextBoxBandsPrintOnlyThroughFormulasIntoTheirOwnTextBox) {
  Rpt2FillItems(Items, {{"1", "AT", "alpha"}, {"2", "FR", "beta"}});
  Load(R"J([
    {"comment": ["-band", "name: Items", "dataset: Items"],
     "runs": ["Row ", {"f": "name"}, )J" +
       Rpt2TextBox("box1", {"In box {{#1}}", "of {{name}}"}, "Title: -Band - Description: name: Box&#10;;no data set", true) +
       R"J(, {"f": "\"=executeband(\"box\", country)\""}]}
  ])J");
  ASSERT_EQ(Rpt2Messages(Report), "");
  ASSERT_NE(Report.Bands()->Find(u"Box", false), nullptr);
  EXPECT_EQ(Report.Bands()->Find(u"Box", false)->GetMode(), arbmTextBox);
  Report.CreateReport();
  // The ordinary loop skips the text-box band: its text appears only in
  // the text boxes each record's paragraph carries.
  // The executeband field itself prints its result.
  EXPECT_EQ(Rpt2Body(Report), "Row alphaTRUE\nRow betaTRUE\n");
  EXPECT_EQ(Rpt2BoxTexts(Report), (std::vector<std::string>{"In box AT\r\nof alpha", "In box FR\r\nof beta"}));
}

// The graphics of an output paragraph's runs, as "kind:width x height"
// (points, rounded) with a barcode's type and text.
std::vector<std::string> Rpt2RunGraphics(TQELLogPara* APara) {
  // Covers the graphics that stand in the text as runs; floating ones hang on the paragraph and
  // have to be checked separately. Sizes are rounded so that converting units does not disturb the
  // comparison. A barcode adds its type as a number, its text and its font size, as in
  // "barcode:120x40 15 400638133393 8".
  std::vector<std::string> out;
  for (int32_t k = 0; k < APara->Count(); ++k) {
    if (APara->GetItems(k)->Type_() != acrtGraphic) continue;
    TQELGraphicObj* g = static_cast<TQELCharRunGraphic*>(APara->GetItems(k))->GetGraphic();
    std::string s = g->Type_() == agtBarcode ? "barcode" : g->Type_() == agtPicture ? "picture" : "other";
    s += ":" + std::to_string(std::lround(g->GetWidth())) + "x" + std::to_string(std::lround(g->GetHeight()));
    if (auto* b = dynamic_cast<TQELGraphicBarcode*>(g))
      s += " " + std::to_string(int(b->FBarcodeType)) + " " + U8(b->GetText()) + " " + std::to_string(std::lround(b->FFontsize));
    out.push_back(s);
  }
  return out;
}

TEST_F(Rpt2BandTest, PicturesAndBarcodesTakeThePlaceOfTheirTextBoxes) {
  // A logo of 40 x 20 pixels.
  TQELRawImage img;
  // Four bytes per pixel make 3200 bytes, all set to 0xFF. The loop steps 8 bytes, two pixels, and
  // clears the first byte of every second pixel, so the picture is not a single colour. The 2 to 1
  // proportion is what the expected sizes further down are worked out from.
  img.Width = 40;
  img.Height = 20;
  img.Pixels.assign(size_t(40 * 20 * 4), 0xFF);
  for (size_t i = 0; i < img.Pixels.size(); i += 8) img.Pixels[i] = 0;
  const std::string png = EncodePNG(img);
  // The fields are set up by hand, because Rpt2FillItems has no blob field. The id is left unset,
  // as the template does not use it.
  Items.SetName(u"Goods");
  Items.AddFieldDef(u"id", ftInteger);
  Items.AddFieldDef(u"code", ftString, 20);
  Items.AddFieldDef(u"logo", ftBlob);
  Items.CreateDataSet();
  for (const char* code : {"400638133393", "978020137962"}) {
    Items.Append();
    Items.FieldByName(u"code")->SetAsString(U16(code));
    Items.FieldByName(u"logo")->SetAsBytes(png);
    Items.Post();
  }
  Load(R"J([
    {"comment": ["-band", "name: Goods", "dataset: Goods"],
     "runs": ["G ", )J" +
       Rpt2TextBox("pic", {"-picture", "field: logo", "width: 2cm"}, "", false) + "," +
       Rpt2TextBox("bar", {"-BARCODE", "type: ean13", "field: code", "fontsize: 8pt"}, "", false) + "," +
       Rpt2TextBox("float", {"-picture", "field: logo", "height: 1in"}, "", true) + R"J(,
       " blob ", {"f": "logo"}]},
    {"comment": ["-band", "name: Para", "dataset: Goods"],
     "runs": ["P ", {"f": "logo \\* fieldtype:parapicture \\* width:1in \\* align:right"}, "end"]}
  ])J");
  ASSERT_EQ(Rpt2Messages(Report), "");
  Report.CreateReport();
  // Pictures and barcodes add no characters, so the space after "G" meets the one before "blob".
  // The bands print one after the other, each through both records: paragraphs 0 and 1 belong to
  // Goods, 2 and 3 to Para, and the loops below use these indexes.
  EXPECT_EQ(Rpt2Body(Report), "G  blob \nG  blob \nP end\nP end\n");
  TQELLogParas* body = Report.DOCX()->GetLogParas();
  ASSERT_EQ(body->Count(), 4);
  // A paragraph-picture field floats its picture in the paragraph (here
  // right, 1 inch wide) and leaves nothing in the text.
  for (int32_t i = 2; i < 4; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(Rpt2RunGraphics(body->GetParas(i)), std::vector<std::string>{});
    TQELGraphicObjList* floating = body->GetParas(i)->GetGraphics();
    ASSERT_NE(floating, nullptr);
    ASSERT_EQ(floating->Count(), 1);
    // One inch is 72 points, and the logo is twice as wide as it is high, so the height given by
    // the proportions is 36.
    EXPECT_EQ(std::lround(floating->GetItems(0)->GetWidth()), 72);
    EXPECT_EQ(std::lround(floating->GetItems(0)->GetHeight()), 36);
    EXPECT_EQ(floating->GetItems(0)->FWrap, agow_ParaRight);
  }
  for (int32_t i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    TQELLogPara* p = body->GetParas(i);
    // 2 cm wide keeping the proportions; the barcode at its placeholder's
    // size; the blob field's picture at its own size.
    const std::string code = i == 0 ? "400638133393" : "978020137962";
    // The first picture is 2 cm wide, 56.7 points, rounded to 57; half of that is 28.3, rounded to
    // 28. The barcode keeps the 120 by 40 points that Rpt2TextBox writes into the shape's style.
    EXPECT_EQ(Rpt2RunGraphics(p), (std::vector<std::string>{"picture:57x28", "barcode:120x40 15 " + code + " 8",
                                                             "picture:40x20"}));
    // The floating placeholder became a floating picture 1 inch high;
    // no placeholder shape is left.
    TQELGraphicObjList* floating = p->GetGraphics();
    ASSERT_NE(floating, nullptr);
    ASSERT_EQ(floating->Count(), 1);
    EXPECT_EQ(floating->GetItems(0)->Type_(), agtPicture);
    // Here the height is given, 1 inch or 72 points, and the width follows from the proportions as
    // 72 * 40 / 20 = 144. The count of one above also shows that the picture replaced the
    // placeholder and was not added beside it.
    EXPECT_EQ(std::lround(floating->GetItems(0)->GetHeight()), 72);
    EXPECT_EQ(std::lround(floating->GetItems(0)->GetWidth()), 144);
    EXPECT_EQ(floating->GetItems(0)->FWrap, agow_ParaLeft);
  }
  // Every record shows the same logo: one picture in the output's store.
  std::vector<TQELPicture*> logos;
  // Gathers two inline pictures from each of the two records, the one from the text box and the
  // one from the blob field, which makes four. Comparing pointers shows that they share one stored
  // picture; equal content alone would not prove that.
  for (int32_t i = 0; i < 2; ++i)
    for (int32_t k = 0; k < body->GetParas(i)->Count(); ++k)
      if (body->GetParas(i)->GetItems(k)->Type_() == acrtGraphic)
        if (auto* g = dynamic_cast<TQELGraphicPicture*>(
                static_cast<TQELCharRunGraphic*>(body->GetParas(i)->GetItems(k))->GetGraphic());
            g && g->Type_() == agtPicture)
          logos.push_back(g->GetPicture());
  ASSERT_EQ(logos.size(), 4u);
  for (TQELPicture* logo : logos) EXPECT_EQ(logo, logos[0]);
}

TEST_F(Rpt2BandTest, ImageIndexFieldsShowTheImageListsPictures) {
  Rpt2FillItems(Items, {{"1", "AT", "a"}});
  // Two images give the valid indexes 0 and 1. The handler below gives the In band the last valid
  // index and the Out band the first one past the end, which prints "<<Image>>" in place of a
  // picture and does not stop the report.
  TImageList images;
  images.AddColor(0xFF0000);
  images.AddColor(0x00FF00);
  Report.SetImageList(&images);
  Load(R"J([
    {"comment": ["-band", "name: In", "userdataset: U1"], "runs": ["in ", {"f": "U1.img \\* fieldtype:imageindex"}]},
    {"comment": ["-band", "name: Out", "userdataset: U2"], "runs": ["out ", {"f": "U2.img \\* fieldtype:imageindex"}]}
  ])J");
  ASSERT_EQ(Rpt2Messages(Report), "");
  // A user data set has no records in the test's data; the handler supplies the value of its field
  // while the report runs. Both bands share the one handler, so it tells them apart by the data
  // set's name.
  Report.OnUserDataSet = [](TQELReport*, TQELReportBand*, TDataSet* ADataSet) {
    ADataSet->FieldByName(u"img")->SetAsInteger(ADataSet->GetName() == u"U1" ? 1 : 2);
  };
  Report.CreateReport();
  // Index 2 lies outside the list.
  EXPECT_EQ(Rpt2Body(Report), "in \nout <<Image>>\n");
  TQELLogParas* body = Report.DOCX()->GetLogParas();
  // The images are 16 pixels wide, and the expected size in points depends on the resolution of
  // the report's device: at 96 pixels per inch it would be 12. Working it out here keeps the test
  // independent of that setting.
  const double side = 16.0 / Report.GetGDI()->PixelsPerInchX() * 72;
  EXPECT_EQ(Rpt2RunGraphics(body->GetParas(0)),
            (std::vector<std::string>{"picture:" + std::to_string(std::lround(side)) + "x" +
                                      std::to_string(std::lround(side))}));
  TQELPicture* pic = Report.DOCX()->GetPictures()->FindByIdName(u"ReportImage1");
  ASSERT_NE(pic, nullptr);
  EXPECT_EQ(pic->GetWidth(), 16);
}

}  // namespace

namespace {

// The first table of a container, row by row: cell texts joined by "|".
std::vector<std::string> Rpt2TableRows(TQELLogParas* AParas) {
  // Stops after the first table, so a container with several shows just that one, and one without
  // a table gives an empty list. The separator goes in front of each cell but the first, so two
  // cells read "Header|H2" and an empty cell still shows as a gap between separators.
  std::vector<std::string> rows;
  for (int32_t i = 0; i < AParas->Count(); ++i) {
    if (AParas->GetItems(i)->Type_() != alptTable) continue;
    auto* t = static_cast<TQELTable*>(AParas->GetItems(i));
    for (int32_t r = 0; r < t->Count(); ++r) {
      std::string row;
      for (int32_t c = 0; c < t->GetRows(r)->Count(); ++c)
        row += (c ? "|" : "") + U8(t->GetRows(r)->GetCells(c)->GetParas()->GetPlainText());
      rows.push_back(row);
    }
    break;
  }
  return rows;
}

// The two bands stand in opposite corners of rows 1 and 2, and the block repeated per record is
// the rectangle around them, which also takes in the plain cells "fixed" and "note". With three
// records the output table has 1 + 3 * 2 = 7 rows. The child band Sub prints within its parent's
// record, so its country changes together with the name.
TEST_F(Rpt2BandTest, TableCellBandsRepeatTheirBlockOfRowsPerRecord) {
  ASSERT_TRUE(qeltest::RequireProgram("soffice", "libreoffice-writer"));
  Rpt2FillItems(Items, {{"1", "AT", "alpha"}, {"2", "FR", "beta"}, {"3", "DE", "gamma"}});
  // A block of two rows: the main band's cell, a child band's cell below
  // it and cells of plain text; the header row above is printed once.
  Load(R"J([{"table": [
      [["Header"], ["H2"]],
      [[{"cs": ["-band", "name: Card", "dataset: Items"]}, "N: ", {"f": "name"}, {"ce": 1}], ["fixed"]],
      [["note"], [{"cs": ["-band", "name: Sub", "parentband: Card"]}, "C: ", {"f": "country"}, {"ce": 1}]]
    ]}])J");
  ASSERT_EQ(Rpt2Messages(Report), "");
  ASSERT_EQ(Report.ReportTableCount(), 1);
  TQELReportTable* rt = Report.GetReportTable(0);
  EXPECT_EQ(rt->FSrcRow1, 1);
  EXPECT_EQ(rt->FSrcRow2, 2);
  EXPECT_EQ(rt->FSrcCol1, 0);
  EXPECT_EQ(rt->FSrcCol2, 1);
  ASSERT_EQ(rt->FTextCells.size(), 2u);  // "fixed" and "note"
  EXPECT_EQ(Report.Bands()->Find(u"Card", false)->GetMode(), arbmTableCell);
  Report.CreateReport();
  const std::vector<std::string> expected{"Header|H2",   "N: alpha|fixed", "note|C: AT", "N: beta|fixed",
                                          "note|C: FR", "N: gamma|fixed", "note|C: DE"};
  EXPECT_EQ(Rpt2TableRows(Report.DOCX()->GetLogParas()), expected);
  // LibreOffice reads the same table back.
  const std::string out = Dir + "/cells.docx";
  Report.SaveToFile(U16(out));
  const std::vector<qeltest::ConvertedFile> txt = qeltest::LibreOfficeConvert({out}, "txt:Text (encoded):UTF8");
  ASSERT_EQ(txt.size(), 1u);
  ASSERT_TRUE(txt[0].Ok()) << txt[0].Error;
  std::string text = qeltest::ReadFile(txt[0].Output);
  // The text export may separate cells by line ends or by tabs. Both become "|" and carriage
  // returns are dropped, so the check depends on the order of the cells and not on the layout. It
  // is a search within the text, so whatever stands before the first block does not matter.
  std::string flat;
  for (char ch : text)
    if (ch != '\r') flat += ch == '\n' || ch == '\t' ? '|' : ch;
  EXPECT_NE(flat.find("N: alpha|fixed|note|C: AT|N: beta|fixed|note|C: FR|N: gamma|fixed|note|C: DE"),
            std::string::npos)
      << text;
}

// Fills TQELReportTable by hand and calls DoCells directly, since a comment that crosses tables is
// already refused while a template loads. The template here has no bands and serves only to supply
// real tables and cells.
TEST_F(Rpt2BandTest, TableCellBandsInDifferentTablesOfOneReportTableAreAnError) {
  Rpt2FillItems(Items, {{"1", "AT", "a"}});
  Load(R"J([{"table": [[["one"]]]}, {"runs": ["between"]}, {"table": [[["two"], ["more"]]]}])J");
  std::vector<TQELTable*> tables;
  TQELLogParas* body = Report.Template()->GetLogParas();
  for (int32_t i = 0; i < body->Count(); ++i)
    if (body->GetItems(i)->Type_() == alptTable) tables.push_back(static_cast<TQELTable*>(body->GetItems(i)));
  ASSERT_EQ(tables.size(), 2u);
  TQELErrorManager errors;
  // A single band cell in the second column spans just that column. The cell "two" beside it lies
  // outside the block, so it is not collected as a text cell, and ColCount is 1. The error count
  // has to be 0 at this point, as the same collector is used for the second case.
  TQELReportTable same(&errors);
  same.FBandCells = {tables[1]->GetRows(0)->GetCells(1)};
  same.DoCells();
  EXPECT_EQ(errors.GetErrorCount(), 0);
  EXPECT_EQ(same.ColCount(), 1);
  ASSERT_EQ(same.FTextCells.size(), 0u);
  TQELReportTable split(&errors);
  split.FBandCells = {tables[0]->GetRows(0)->GetCells(0), tables[1]->GetRows(0)->GetCells(0)};
  split.DoCells();
  // The collector must hold exactly the one message from the split table before its first entry is
  // read. Its code is kept in the tag, the same place from which Rpt2Messages takes it.
  ASSERT_EQ(errors.GetErrorCount(), 1);
  EXPECT_EQ(U8(errors.GetText().GetStrings(0)), "All bands must be in the same table");
  EXPECT_EQ(errors.GetText().GetTag(0), 4503);
}

}  // namespace

namespace {

TEST(Rpt2Component, DesignTimeInstanceHoldsNothingAndRefusesToRun) {
  // The form is put into design mode before the report is created, so the report finds that state
  // in its owner from the start. The form also owns the report and deletes it, hence the plain new
  // without a delete.
  TComponent form(nullptr);
  form.SetDesigning(true);
  auto* report = new TQELReportVcl(&form);  // owned by the form
  EXPECT_TRUE(report->Designing());
  EXPECT_EQ(report->DOCX(), nullptr);
  EXPECT_EQ(report->Bands(), nullptr);
  TMemoryStream empty;
  // Loading, running and saving must each fail with the same clear message instead of touching the
  // documents that do not exist in design mode. ADD_FAILURE does not end the test, so one call
  // that fails to raise does not hide the others. Clear, by contrast, has to do nothing quietly.
  for (const std::function<void()>& call : std::vector<std::function<void()>>{
           [&] { report->LoadFromStream(empty); }, [&] { report->CreateReport(); },
           [&] { report->SaveToStream(empty); }}) {
    try {
      call();
      ADD_FAILURE() << "no exception";
    } catch (const QELException& e) {
      EXPECT_EQ(e.Message(), u"No document assigned");
    }
  }
  EXPECT_NO_THROW(report->Clear());
  // The report is the form's single component, so it has not registered helper components there
  // that a designer would show or store.
  EXPECT_EQ(form.ComponentCount(), 1);
}

// The report keeps only a pointer to an image list that others own, so it has to hear when the
// list goes away. Deleting the list while the report lives checks that the pointer is set to null
// and not left dangling.
TEST(Rpt2Component, ImageListGoingAwayIsForgotten) {
  TComponent form(nullptr);
  auto* report = new TQELReportVcl(&form);
  auto* images = new TImageList(&form);
  report->SetImageList(images);
  EXPECT_EQ(report->GetImageList(), images);
  delete images;  // leaves the form, tells its partners
  EXPECT_EQ(report->GetImageList(), nullptr);
  // A list set and replaced is no partner any more.
  TImageList first(nullptr), second(nullptr);
  report->SetImageList(&first);
  report->SetImageList(&second);
  EXPECT_EQ(report->GetImageList(), &second);
  // Outside design time the report works at once: no template, an empty
  // paragraph and no error.
  EXPECT_NO_THROW(report->CreateReport());
  EXPECT_EQ(report->DOCX()->GetLogParas()->GetPlainText(), u"");
  // The two local lists are destroyed before the form and the report it owns, because they were
  // declared later. Taking the list off here ends the link while both sides still exist.
  report->SetImageList(nullptr);
}

}  // namespace
