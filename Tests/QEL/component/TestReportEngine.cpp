// The report engine end to end: a template written as DOCX (comments that
// declare bands, merge fields) filled from SQLite data sets built by the
// sqlite3 program; totals are judged against sqlite3's GROUP BY.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <memory>

#include "OracleSupport.h"
#include "Platform/SQLiteDataSet.h"
#include "Platform/StringList.h"
#include "Platform/Strings.h"
#include "QEL/component/QELReport.h"
#include "QEL/document/QELLogDocEditor.h"
#include "QEL/document/QELLogPara.h"
#include "QEL/document/QELLogParas.h"
#include "TestSupport.h"

namespace {

// Writes a DOCX whose paragraphs are given as (comment lines, runs) with
// Python's zipfile. A run starting with "{" is a merge field ("{name}");
// a paragraph with comment lines lies in that comment's range.
void RptMakeTemplate(const std::string& APath, const std::string& ATemplate) {
  // The template is a JSON array whose items are written in order. A paragraph has "comment" and
  // "runs", and may have "ppr" (raw XML put before its runs) or "open" and "close", which stretch
  // one comment over several items. A merge field shows its name between double angle brackets, so
  // "{=line()}" becomes MERGEFIELD "=line()" with the text <<=line()>>. Anything after " \*" moves
  // out of the name into the field's switches.
  const std::string script = R"PY(
import sys, zipfile, json
from xml.sax.saxutils import escape, quoteattr
template = json.loads(TEMPLATE)
W = 'xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main"'
body, comments = '', ''
cid = 0
def runs_xml(runs):
    inner = ''
    for r in runs:
        if r.startswith('{'):
            name, switches = r[1:-1], ''
            if ' \\*' in name:
                name, switches = name.split(' \\*', 1)
                switches = ' \\*' + switches
            instr = (' MERGEFIELD "%s"' % name if ' ' in name or '=' in name else ' MERGEFIELD %s' % name) + switches + ' '
            inner += '<w:fldSimple w:instr=%s><w:r><w:t>%s</w:t></w:r></w:fldSimple>' % (
                quoteattr(instr), escape('<<' + name + '>>'))
        else:
            inner += '<w:r><w:t xml:space="preserve">%s</w:t></w:r>' % escape(r)
    return inner
def add_comment(lines):
    global comments, cid
    comments += '<w:comment w:id="%d" w:author="t" w:initials="t">' % cid + ''.join(
        '<w:p><w:r><w:t xml:space="preserve">%s</w:t></w:r></w:p>' % escape(l) for l in lines) + '</w:comment>'
    cid += 1
    return cid - 1
# A table item: {"table": [{"comment": [...], "cells": [[runs], ...]}, ...]};
# a row's comment spans from its first cell's start to its last cell's end.
for para in template:
    if 'table' in para:
        rows = ''
        for row in para['table']:
            cells = [runs_xml(c) for c in row['cells']]
            if row['comment']:
                i = add_comment(row['comment'])
                cells[0] = '<w:commentRangeStart w:id="%d"/>' % i + cells[0]
                cells[-1] += '<w:commentRangeEnd w:id="%d"/><w:r><w:commentReference w:id="%d"/></w:r>' % (i, i)
            rows += '<w:tr>' + ''.join('<w:tc><w:tcPr><w:tcW w:w="2400" w:type="dxa"/></w:tcPr><w:p>%s</w:p></w:tc>' % c
                                       for c in cells) + '</w:tr>'
        ncols = max(len(r['cells']) for r in para['table'])
        body += ('<w:tbl><w:tblPr><w:tblW w:w="0" w:type="auto"/></w:tblPr><w:tblGrid>' +
                 '<w:gridCol w:w="2400"/>' * ncols + '</w:tblGrid>' + rows + '</w:tbl>')
        continue
    lines, runs = para['comment'], para['runs']
    inner = runs_xml(runs)
    if para.get('open'):
        # The comment goes on to the paragraph marked "close".
        opened = add_comment(lines)
        inner = '<w:commentRangeStart w:id="%d"/>' % opened + inner
    elif para.get('close'):
        inner += '<w:commentRangeEnd w:id="%d"/><w:r><w:commentReference w:id="%d"/></w:r>' % (opened, opened)
    elif lines:
        i = add_comment(lines)
        inner = ('<w:commentRangeStart w:id="%d"/>' % i + inner + '<w:commentRangeEnd w:id="%d"/>' % i +
                 '<w:r><w:commentReference w:id="%d"/></w:r>' % i)
    body += '<w:p>' + para.get('ppr', '') + inner + '</w:p>'
doc = '<?xml version="1.0" encoding="UTF-8"?><w:document %s><w:body>%s<w:sectPr/></w:body></w:document>' % (W, body)
com = '<?xml version="1.0" encoding="UTF-8"?><w:comments %s>%s</w:comments>' % (W, comments)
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
with zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_DEFLATED) as z:
    z.writestr('[Content_Types].xml', ct)
    z.writestr('_rels/.rels', rels)
    z.writestr('word/document.xml', doc)
    z.writestr('word/_rels/document.xml.rels', drels)
    z.writestr('word/comments.xml', com)
)PY";
  // Script and template travel together on standard input, parted by the first line that holds
  // only "---". The short bootstrap puts the second part into TEMPLATE before it executes the
  // first, which reads that name. The split happens once, so the script itself must not contain
  // such a line. APath arrives as sys.argv[1].
  const qeltest::ProgramResult r = qeltest::RunProgram(
      {qeltest::DebianPython(), "-c", "import sys; d = sys.stdin.read().split('\\n---\\n', 1); TEMPLATE = d[1]; exec(d[0])", APath},
      std::chrono::seconds(60), script + "\n---\n" + ATemplate);
  // A fatal assertion returns from the function it stands in, so it can only be used in a function
  // returning void. The helpers below return strings and use EXPECT_TRUE instead.
  ASSERT_TRUE(r.Succeeded()) << r.Describe();
}

// The statements go to sqlite3 on standard input. The answer is its plain list output: one line
// per row, columns parted by "|", which is the form the tests cut up or compare directly.
std::string RptEngineSqlite(const std::string& ADb, const std::string& ASQL) {
  const qeltest::ProgramResult r = qeltest::RunProgram({"sqlite3", "-batch", ADb}, std::chrono::seconds(30), ASQL + "\n");
  EXPECT_TRUE(r.Succeeded()) << r.Describe();
  return r.Out;
}

// The output body's paragraphs, one per line.
std::string RptBodyText(TQELReport& AReport) {
  TStringList lines;
  AReport.DOCX()->GetLogParas()->GetStrings(lines);
  std::string s;
  // Each paragraph gets its own "\n", the last one too, so a test can search for "Total 1.00\n"
  // and be sure that nothing follows in that paragraph.
  for (int32_t i = 0; i < lines.Count(); ++i) s += U8(lines.GetStrings(i)) + "\n";
  return s;
}

// Joins the report's messages as "number text", one per line, the number being kept as the
// string's tag. Tests that compare the whole result therefore also fail on an extra message or a
// changed order.
std::u16string RptEngineMessages(TQELReport& AReport) {
  std::u16string s;
  const TStringList& t = AReport.GetErrors()->GetText();
  for (int32_t i = 0; i < t.Count(); ++i) s += IntToStr(t.GetTag(i)) + u" " + t.GetStrings(i) + u"\n";
  return s;
}

// python-docx's reading of the DOCX at APath: APrint's value for each
// paragraph p, one line each.
std::string RptEachParagraph(const std::string& APath, const std::string& APrint) {
  // APrint is pasted between the brackets of Python's print call, so it may be one expression or
  // several parted by commas, which print joins with a space: "p.text, p.style.name" would give
  // the text, a space and the style name.
  const qeltest::ProgramResult r = qeltest::RunProgram(
      {qeltest::DebianPython(), "-c",
       "import sys, docx\nfor p in docx.Document(sys.argv[1]).paragraphs:\n    print(" + APrint + ")\n", APath},
      std::chrono::seconds(60));
  EXPECT_TRUE(r.Succeeded()) << r.Describe();
  return r.Out;
}

// Every test gets a fresh shop database and report. The usual path is Load, a look at the messages
// the template caused, CreateReport, then a comparison of the output body; messages that arise
// only while records are read are checked after CreateReport.
class RptEngineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure in SetUp keeps the test body from running, so without sqlite3 no test goes
    // on with an unfilled database.
    ASSERT_TRUE(qeltest::RequireProgram("sqlite3", "sqlite3"));
    Dir = qeltest::TempDir();
    DbPath = Dir + "/shop.db";
    RptEngineSqlite(DbPath, qeltest::ReadFile(qeltest::DataPath("report/customers.sql")));
    Db.Open(U16(DbPath));
    Customers.SetName(u"Customers");
    Customers.SetDatabase(&Db);
    Customers.SetSQL(u"SELECT * FROM customers ORDER BY id");
    Orders.SetName(u"Orders");
    Orders.SetDatabase(&Db);
    // The :id parameter is taken from the current record of the master, Customers. Without the
    // master source set below, the query would have no value to select by.
    Orders.SetSQL(u"SELECT * FROM orders WHERE customer_id = :id ORDER BY id");
    Orders.SetMasterSource(&Customers);
  }
  void Load(const std::string& ATemplate, TDataSet* AMain = nullptr) {
    // The counter gives each Load in a test its own file name, so a later template never
    // overwrites an earlier one.
    const std::string path = Dir + "/template" + std::to_string(++N) + ".docx";
    RptMakeTemplate(path, ATemplate);
    // The data set is assigned before the file is read, because loading already checks band and
    // field names and records messages about them. Without AMain the report runs over Customers.
    Report.SetDataSet(AMain ? AMain : &Customers);
    Report.LoadFromFile(U16(path));
  }

  // Members are destroyed in reverse order: the report goes first, then the detail, its master and
  // last the database they read from. Keep this order when adding members.
  std::string Dir, DbPath;
  int N = 0;
  TSQLiteDatabase Db;
  TSQLiteDataSet Customers, Orders;
  TQELReport Report;
};

TEST_F(RptEngineTest, MasterDetailWithTotalsPerCustomer) {
  // The keywords are written in mixed case on purpose ("-Band" and "-band", "sum" and "COUNT");
  // the empty message list below shows that both spellings are accepted.
  Load(R"J([
    {"comment": [], "runs": ["Customer list (outside every band)"]},
    {"comment": ["-Band", "name: Customers", "dataset: Customers"],
     "runs": ["Name: ", "{name}", " (", "{country}", ")"]},
    {"comment": ["-band", "name: Orders", "parentband: Customers", "dataset: Orders"],
     "runs": ["Order ", "{id}", ": ", "{amount}"]},
    {"comment": ["-band", "name: Total", "parentband: Customers"],
     "runs": ["Total ", "{=Orders.amount|sum}", " in ", "{=Orders.amount|COUNT}", " orders, line ", "{=line()}"]}
  ]  )J");
  EXPECT_EQ(RptEngineMessages(Report), u"");
  // The first paragraph has no comment and so makes no band, which leaves three. Its text must not
  // reach the output either, as the search for "outside" checks.
  ASSERT_EQ(Report.Bands()->Count(), 3);
  Report.CreateReport();
  const std::string text = RptBodyText(Report);
  EXPECT_EQ(text.find("outside"), std::string::npos);

  // The totals printed equal sqlite3's, customer by customer.
  std::string expected;
  // The LEFT JOIN keeps customers without orders, and coalesce turns their missing sum into 0. The
  // count is formatted with two decimals as well, because the report prints numbers from formulas
  // that way: 3 orders appear as 3.00.
  const std::string rows = RptEngineSqlite(
      DbPath,
      "SELECT c.name, c.country, printf('%.2f', coalesce(sum(o.amount), 0)), printf('%.2f', count(o.id)) "
      "FROM customers c LEFT JOIN orders o ON o.customer_id = c.id GROUP BY c.id ORDER BY c.id;");
  std::string totals;
  for (size_t p = 0; p < text.size();) {
    size_t e = text.find('\n', p);
    std::string line = text.substr(p, e - p);
    if (line.rfind("Name: ", 0) == 0) totals += line.substr(6) + "|";
    if (line.rfind("Total ", 0) == 0) {
      size_t in = line.find(" in ");
      totals += line.substr(6, in - 6) + "|" + line.substr(in + 4, line.find(" orders") - in - 4) + "\n";
    }
    p = e + 1;
  }
  std::string sqliteTotals;
  // Brings sqlite3's rows into the same form: "Alpen Käse AG|Austria|215.75|3.00" becomes "Alpen
  // Käse AG (Austria)|215.75|3.00". Only the first two bars are searched for, so the sum and count
  // are taken over together.
  for (size_t p = 0; p < rows.size();) {
    size_t e = rows.find('\n', p);
    std::string row = rows.substr(p, e - p);  // name|country|sum|count
    size_t a = row.find('|'), b = row.find('|', a + 1);
    sqliteTotals += row.substr(0, a) + " (" + row.substr(a + 1, b - a - 1) + ")|" + row.substr(b + 1) + "\n";
    p = e + 1;
  }
  EXPECT_EQ(totals, sqliteTotals) << text;
  // Also fixes the order: the total follows directly after the customer's last order. 120.50, 80
  // and 15.25 add up to 215.75. The field {id} and {amount} print the stored value, while formulas
  // get two decimals.
  EXPECT_NE(text.find("Order 3: 15.25\nTotal 215.75 in 3.00 orders, line 1.00\n"), std::string::npos) << text;
}

TEST_F(RptEngineTest, DuplicateBandNamesStopTheReport) {
  // The names differ only in case and still count as the same. The message quotes the second
  // band's spelling, since that is the one refused.
  Load(R"J([
    {"comment": ["-band", "name: A"], "runs": ["one"]},
    {"comment": ["-band", "name: a"], "runs": ["two"]}
  ]  )J");
  EXPECT_EQ(RptEngineMessages(Report), u"4502 Band \"a\" is allready defined\n");
  // The exception is caught by hand because its text matters too: loading only records the error,
  // and CreateReport then refuses to start.
  try {
    Report.CreateReport();
    FAIL() << "no exception";
  } catch (const QELException& e) {
    EXPECT_EQ(e.Message(), u"Can not create report, there are errors");
  }
}

TEST_F(RptEngineTest, ParentLoopsAreErrors) {
  // The shortest loop is a band that names itself. Case is ignored here as well: the message
  // quotes the parent as written in the parameter ("a") and the child by its own name ("A").
  Load(R"J([
    {"comment": ["-band", "name: A", "parentband: a"], "runs": ["self"]}
  ]  )J");
  EXPECT_EQ(RptEngineMessages(Report), u"4500 Parent band \"a\" can not have child band \"A\"\n");
  // A longer loop, A under B under A. Either band could be the one reported, so only the start of
  // the message is compared, and CreateReport must throw instead of running round the loop.
  Load(R"J([
    {"comment": ["-band", "name: A", "parentband: B"], "runs": ["a"]},
    {"comment": ["-band", "name: B", "parentband: A"], "runs": ["b"]}
  ]  )J");
  EXPECT_NE(RptEngineMessages(Report).find(u"4500 Parent band "), std::u16string::npos) << U8(RptEngineMessages(Report));
  EXPECT_THROW(Report.CreateReport(), QELException);
}

TEST_F(RptEngineTest, ExpressionsMaxRowsAndWarnings) {
  // Mixes faults that must not stop a report with valid parameters. The band without a parent
  // still reads Orders through its link to the current customer.
  Load(R"J([
    {"comment": ["-band", "name: Big", "dataset: Orders", "expression: =amount>100", "colour: red", "name:"],
     "runs": ["Big ", "{amount}", " ", "{nosuchfield}", " ", "{=nosuchname+1}", " ", "{#1}"]},
    {"comment": ["-band", "name: Three", "dataset: Customers", "maxrows: 3", "maxrows: x"],
     "runs": ["C", "{id}"]}
  ]  )J");
  // The messages come band by band: the parameters of "Big", then its fields, then the parameters
  // of "Three". The unknown name in the formula is not among them, because it is noticed only when
  // the formula is evaluated.
  EXPECT_EQ(RptEngineMessages(Report),
            u"3508 Unknown parameter \"colour\" in band \"Big\"\n"
            u"3518 Invalid parameter \"name:\" in band \"Big\"\n"
            u"3503 Can not find Field \"nosuchfield\" in Data Set \"Orders\" for band \"Big\"\n"
            u"3505 Invalid value for integer parameter \"maxrows\"\n");
  // With warnings only, the report runs. The unknown name counts as 0, so "nosuchname+1" prints
  // 1.00, and {#1} is empty because the band was not called with arguments, which leaves the blank
  // at the end of the line.
  Report.CreateReport();
  const std::string text = RptBodyText(Report);
  // Orders of the first customer only (the detail follows the master's
  // current record): 120.50 is the one above 100.
  // A merge field that makes no report field is copied as it stands.
  EXPECT_NE(text.find("Big 120.5 <<nosuchfield>> 1.00 \n"), std::string::npos) << text;
  EXPECT_EQ(text.find("Big 80"), std::string::npos) << text;
  // The invalid "maxrows: x" does not undo the valid "maxrows: 3" before it: the band still stops
  // after the third customer.
  EXPECT_NE(text.find("C1\nC2\nC3\n"), std::string::npos) << text;
  EXPECT_EQ(text.find("C4"), std::string::npos) << text;
  EXPECT_NE(RptEngineMessages(Report).find(u"3516 Unknown name \"nosuchname\""), std::u16string::npos);
}

TEST_F(RptEngineTest, ExecuteBandNestingIsCapped) {
  // "Main" starts "Loop", which then calls itself, written in another case. With "enabled: false"
  // a band does not print in its own turn but can still be run by executeband, so the recursion
  // starts from "Main" alone.
  Load(R"J([
    {"comment": ["-band", "name: Main"], "runs": ["start ", "{=executeband(\"Loop\")}"]},
    {"comment": ["-band", "name: Loop", "enabled: false"], "runs": ["again ", "{=executeband(\"loop\")}"]}
  ]  )J");
  EXPECT_EQ(RptEngineMessages(Report), u"");
  // Endless nesting must end in a QELException that names the band, not in an overflowing stack.
  try {
    Report.CreateReport();
    FAIL() << "no exception";
  } catch (const QELException& e) {
    EXPECT_NE(e.Message().find(u"Band \"Loop\""), std::u16string::npos) << U8(e.Message());
  }
  // The output document left its update bracket: it can be changed and saved.
  Report.DOCX()->GetLogParas()->AppendPara(u"after");
  TMemoryStream out;
  Report.SaveToStream(out);
  EXPECT_GT(out.GetSize(), 0);
}

TEST_F(RptEngineTest, ReportFunctions) {
  // The second band is disabled, so its only output comes from the executeband call. The arguments
  // after the band name become {#1}, {#2} and so on inside it.
  Load(R"J([
    {"comment": ["-band", "name: F"],
     "runs": ["{=rgb(255)}", "|", "{=rgb(255,128)}", "|", "{=rgb(0,0,255)}", "|", "{=rgb(300,-5,1)}", "|",
              "{=makebookmark()}", "|", "{=makebookmark()}", "|", "{=page()}", "/", "{=pages()}", "|",
              "{=executeband()}", "|", "{=executeband(\"none\")}", "|", "{=executeband(\"Sub\", \"x\", 7)}"]},
    {"comment": ["-band", "name: Sub", "enabled: false"], "runs": ["sub ", "{#1}", ",", "{#2}", ",", "{#3}"]}
  ]  )J");
  EXPECT_EQ(RptEngineMessages(Report), u"");
  Report.CreateReport();
  const std::string text = RptBodyText(Report);
  // rgb puts red in the highest byte and takes missing parts as 0: rgb(255,128) is 255*65536 +
  // 128*256 = 16744448. Parts outside 0 to 255 are clamped, so rgb(300,-5,1) counts as (255,0,1)
  // and gives 16711681. Each makebookmark call yields a new name. executeband prints TRUE even
  // when its band is missing or unknown; the messages below tell of those cases.
  EXPECT_NE(text.find("16711680.00|16744448.00|255.00|16711681.00|Bmk1|Bmk2|1.00/1|TRUE|TRUE|TRUE"),
            std::string::npos)
      << text;
  // Two arguments were passed, "x" and 7, so {#3} is empty and the line ends in the comma. The
  // number is printed as 7 here, without the two decimals of a formula result.
  EXPECT_NE(text.find("sub x,7,\n"), std::string::npos) << text;
  EXPECT_NE(RptEngineMessages(Report).find(u"3520 Missing argument in formula \"executeband\""), std::u16string::npos);
  EXPECT_NE(RptEngineMessages(Report).find(u"3519 Unknown band \"none\""), std::u16string::npos);
}

TEST_F(RptEngineTest, LineBreaksInAValueStartParagraphs) {
  // The pair CHAR(13), CHAR(10) counts as one break and a lone CHAR(10) as another, so the value
  // "a", "b", "c" makes three paragraphs. Text before the field stays with the first and text
  // after it joins the last: "x a", "b", "c y".
  Load(R"J([
    {"comment": ["-band", "name: L"], "runs": ["x ", "{=\"a\"&CHAR(13)&CHAR(10)&\"b\"&CHAR(10)&\"c\"}", " y"]}
  ]  )J");
  EXPECT_EQ(RptEngineMessages(Report), u"");
  Report.CreateReport();
  EXPECT_NE(RptBodyText(Report).find("x a\nb\nc y\n"), std::string::npos) << RptBodyText(Report);
}

// The body with tables spelled out: each table row as "[cell|cell]", each
// cell's paragraphs joined by "/", a paragraph per line.
std::string RptBodyWithTables(TQELLogParas* AParas) {
  // Works by recursion: a cell has its own paragraph list, which is put through this same
  // function, so tables within cells are spelled out too.
  std::string s;
  for (int32_t i = 0; i < AParas->Count(); ++i) {
    TQELLogParaItem* item = AParas->GetItems(i);
    if (item->Type_() == alptPara) {
      s += U8(static_cast<TQELLogPara*>(item)->GetPlainText()) + "\n";
      continue;
    }
    // Items that are neither paragraphs nor tables are passed over, and the type check makes the
    // cast below valid.
    if (item->Type_() != alptTable) continue;
    auto* t = static_cast<TQELTable*>(item);
    for (int32_t r = 0; r < t->Count(); ++r) {
      s += "[";
      for (int32_t c = 0; c < t->GetRows(r)->Count(); ++c) {
        std::string cell = RptBodyWithTables(t->GetRows(r)->GetCells(c)->GetParas());
        // The last line end is dropped before the others turn into "/", so a cell with one
        // paragraph gives "120.5" and one with two gives "a/b". A cell with one empty paragraph
        // becomes empty text, and a row of two such cells reads "[|]".
        if (!cell.empty() && cell.back() == '\n') cell.pop_back();
        for (char& ch : cell)
          if (ch == '\n') ch = '/';
        s += (c ? "|" : "") + cell;
      }
      s += "]\n";
    }
  }
  return s;
}

// A table-row band repeats its row once per order inside each customer's
// table; the table's header stays, its totals row sees all the customer's
// orders. Country and city groups: at a change the inner (city) footer
// closes before the outer (country) one, then the headers open outer
// first; the country footer's sum and count equal sqlite3's GROUP BY.
TEST_F(RptEngineTest, TableRowBandsInsideGroups) {
  // The group headers stand before the data band and the footers after it in reverse order, city
  // before country. The band named in the row's comment covers just that row; the header and
  // totals rows belong to the table around it, which is repeated for each customer.
  Load(R"J([
    {"comment": ["-band", "name: CountryHead", "type: groupheader", "condition: =country"],
     "runs": ["Country ", "{country}"]},
    {"comment": ["-band", "name: CityHead", "type: groupheader", "condition: =city"], "runs": ["City ", "{city}"]},
    {"comment": ["-band", "name: Customers", "dataset: Customers"], "runs": ["Customer ", "{name}"]},
    {"table": [
      {"comment": [], "cells": [["Order"], ["Amount"]]},
      {"comment": ["-band", "name: Orders", "parentband: Customers", "dataset: Orders",
                   "colors: (255,255,255)(230,230,230)"],
       "cells": [["{id}"], ["{amount}"]]},
      {"comment": [], "cells": [["Orders: ", "{=Orders.id|count}"], ["{=line()}"]]}
    ]},
    {"comment": [], "runs": ["after the table"]},
    {"comment": ["-band", "name: CityFoot", "type: groupfooter"], "runs": ["End of city"]},
    {"comment": ["-band", "name: CountryFoot", "type: groupfooter"],
     "runs": ["Total ", "{=Orders.amount|sum}", " in ", "{=Orders.amount|count}", " orders"]}
  ]  )J");
  EXPECT_EQ(RptEngineMessages(Report), u"");
  Report.CreateReport();
  const std::string text = RptBodyWithTables(Report.DOCX()->GetLogParas());
  // The same aggregates give different results by place: the totals row counts one customer's
  // orders (3.00, then 1.00), while the country footer covers both Austrian customers, 215.75 +
  // 300 = 515.75 in 4.00 orders. A customer without orders keeps the table's header and totals row
  // with zeros. "after the table" lies in no band and is not printed.
  const std::string expected =
      "Country Austria\nCity Graz\nCustomer Alpen Käse AG\n"
      "[Order|Amount]\n[1|120.5]\n[2|80]\n[3|15.25]\n[Orders: 3.00|3.00]\n"
      "End of city\nCity Linz\nCustomer Bergbau Linz\n"
      "[Order|Amount]\n[4|300]\n[Orders: 1.00|1.00]\n"
      "End of city\nTotal 515.75 in 4.00 orders\n"
      "Country France\nCity Nice\nCustomer Côte d'Azur SARL\n"
      "[Order|Amount]\n[5|42]\n[6|58]\n[Orders: 2.00|2.00]\n"
      "End of city\nCity Paris\nCustomer Delta \"Quote\" Ltd\n"
      "[Order|Amount]\n[7|999.99]\n[Orders: 1.00|1.00]\n"
      "End of city\nTotal 1099.99 in 3.00 orders\n"
      "Country Germany\nCity Bonn\nCustomer Empty Orders Inc\n"
      "[Order|Amount]\n[Orders: 0.00|0.00]\n"
      "End of city\nTotal 0.00 in 0.00 orders\n";
  // This is still a full comparison: if the text is longer than expected, so is the part cut from
  // it, and the two differ. The limit of 200 further bytes only keeps a failure message short.
  EXPECT_EQ(text.substr(0, std::min(text.size(), expected.size() + 200)), expected) << text;

  // The country totals equal sqlite3's.
  const std::string rows = RptEngineSqlite(
      DbPath,
      "SELECT printf('Total %.2f in %.2f orders', coalesce(sum(o.amount), 0), count(o.id)) "
      "FROM customers c LEFT JOIN orders o ON o.customer_id = c.id GROUP BY c.country ORDER BY c.country;");
  std::string totals;
  for (size_t p = 0; p < text.size();) {
    const size_t e = text.find('\n', p);
    // The copied part includes the line end, as sqlite3's rows do. Table rows begin with "[", so
    // only the footer paragraphs match.
    if (text.compare(p, 6, "Total ") == 0) totals += text.substr(p, e - p + 1);
    p = e + 1;
  }
  EXPECT_EQ(totals, rows);

  // Alternate records colour their cells, not a paragraph.
  TQELTable* first = nullptr;
  TQELLogParas* body = Report.DOCX()->GetLogParas();
  for (int32_t i = 0; i < body->Count() && !first; ++i)
    if (body->GetItems(i)->Type_() == alptTable) first = static_cast<TQELTable*>(body->GetItems(i));
  ASSERT_NE(first, nullptr);
  // Rows 1 to 3 are read next, the three orders of the first customer below the header row, so the
  // table must have at least four rows.
  ASSERT_GE(first->Count(), 4);
  // The two colours are used in turn and start again from the first: orders 1 and 3 get 255 (FF)
  // in each part, order 2 gets 230 (E6). The header row is outside the band and takes neither
  // colour.
  EXPECT_EQ(first->GetRows(1)->GetCells(1)->GetFillColor(), 0xFFFFFFu);
  EXPECT_EQ(first->GetRows(2)->GetCells(1)->GetFillColor(), 0xE6E6E6u);
  EXPECT_EQ(first->GetRows(3)->GetCells(0)->GetFillColor(), 0xFFFFFFu);
  EXPECT_EQ(first->GetRows(0)->GetCells(0)->GetFillColor(), 0xFF000000u);
}

// 'filltable: true' writes records into the rows the template table
// already has. Seven orders and four rows to fill: when a row with text
// follows, the report runs a second pass for the rest; without it the
// rest is not output.
TEST_F(RptEngineTest, FillTableRowsAndSecondPass) {
  TSQLiteDataSet all;
  all.SetName(u"All");
  all.SetDatabase(&Db);
  all.SetSQL(u"SELECT id, amount FROM orders ORDER BY id");
  // Four rows can be filled: the band's own and the three empty ones after it. The row with text
  // ends the fillable stretch and shows that the table goes on after it.
  const std::string withCarry = R"J([
    {"comment": ["-band", "name: Pass"], "runs": ["Pass"]},
    {"table": [
      {"comment": [], "cells": [["No"], ["Amount"]]},
      {"comment": ["-band", "name: Rows", "dataset: All", "filltable: true"], "cells": [["{id}"], ["{amount}"]]},
      {"comment": [], "cells": [[], []]},
      {"comment": [], "cells": [[], []]},
      {"comment": [], "cells": [[], []]},
      {"comment": [], "cells": [["Carried over"], []]}
    ]}
  ]  )J";
  Load(withCarry, &all);
  EXPECT_EQ(RptEngineMessages(Report), u"");
  Report.CreateReport();
  // Seven records make one pass of four and one of three. The second pass repeats the whole
  // template, the "Pass" paragraph included, and leaves its unused fourth row empty as "[|]".
  EXPECT_EQ(RptBodyWithTables(Report.DOCX()->GetLogParas()),
            "Pass\n[No|Amount]\n[1|120.5]\n[2|80]\n[3|15.25]\n[4|300]\n[Carried over|]\n"
            "Pass\n[No|Amount]\n[5|42]\n[6|58]\n[7|999.99]\n[|]\n[Carried over|]\n");

  std::string noCarry = withCarry;
  // The 16 characters replaced are exactly ["Carried over"] with its brackets and quotes. The last
  // row is then empty and can be filled like the others, so five orders fit and the sixth and
  // seventh are left out.
  noCarry.replace(noCarry.find("[\"Carried over\"]"), 16, "[]");
  Load(noCarry, &all);
  EXPECT_EQ(RptEngineMessages(Report), u"");
  Report.CreateReport();
  EXPECT_EQ(RptBodyWithTables(Report.DOCX()->GetLogParas()),
            "Pass\n[No|Amount]\n[1|120.5]\n[2|80]\n[3|15.25]\n[4|300]\n[5|42]\n");
}

// A table inside a normal band's range is copied per record with the
// fields of its cells filled.
TEST_F(RptEngineTest, TablesInsideNormalBands) {
  // The comment opens at the "Card" paragraph and closes at "end", so the band's range takes in
  // the table between them. The table rows carry no comments of their own and are copied whole; a
  // cell may mix several fields with plain text.
  Load(R"J([
    {"comment": [], "runs": ["outside"]},
    {"comment": ["-band", "name: Card", "dataset: Customers", "maxrows: 2"], "open": true,
     "runs": ["Card ", "{id}"]},
    {"table": [
      {"comment": [], "cells": [["Name"], ["{name}"]]},
      {"comment": [], "cells": [["Country"], ["{country}", " / ", "{city}"]]}
    ]},
    {"comment": [], "close": true, "runs": ["end"]}
  ]  )J");
  EXPECT_EQ(RptEngineMessages(Report), u"");
  Report.CreateReport();
  EXPECT_EQ(RptBodyWithTables(Report.DOCX()->GetLogParas()),
            "Card 1\n[Name|Alpen Käse AG]\n[Country|Austria / Graz]\nend\n"
            "Card 2\n[Name|Bergbau Linz]\n[Country|Austria / Linz]\nend\n");
}

// What a user writes first: each form either gives the right values or a
// warning that names the band or field and says what was printed.
TEST_F(RptEngineTest, FirstTriesGiveValuesOrSayWhy) {
  // An aggregate written as a data field prints each record's value.
  Load(R"J([
    {"comment": ["-band", "name: Customers", "dataset: Customers", "maxrows: 1"], "runs": ["{name}"]},
    {"comment": ["-band", "name: Orders", "parentband: Customers", "dataset: Orders"], "runs": ["{amount}"]},
    {"comment": ["-band", "name: Total", "parentband: Customers"],
     "runs": ["Total ", "{Orders.amount|sum}", " / ", "{=Orders.amount|sum}"]}
  ]  )J");
  // The same aggregate stands in the band twice, once as a data field and once as a formula. Only
  // the first is warned about, and the warning does not keep the report from running.
  EXPECT_EQ(RptEngineMessages(Report),
            u"3524 Field \"Orders.amount|sum\" in band \"Total\" prints each record's value, not the aggregate: "
            u"aggregates are read in formula fields (\"=Orders.amount|sum\")\n");
  Report.CreateReport();
  // 15.25 is the customer's last order, the record Orders stands on once its band has run; 215.75
  // is the true sum.
  EXPECT_NE(RptBodyText(Report).find("Total 15.25 / 215.75\n"), std::string::npos) << RptBodyText(Report);

  // A band naming a data set nobody has: printed once, and the warning
  // names the band, whatever the order of its lines.
  Load(R"J([
    {"comment": ["-band", "dataset: Invoices", "name: Lines"], "runs": ["line ", "{name}"]}
  ]  )J");
  EXPECT_EQ(RptEngineMessages(Report),
            u"3500 Can not find Data Set \"Invoices\" in band \"Lines\": the band is printed once, not once "
            u"per record, its fields showing the records their data sets stand on\n");
  Report.CreateReport();
  // Once, with the record the main data set stands on after the last run.
  EXPECT_EQ(RptBodyText(Report), "line Bergbau Linz\n");

  // A data set without records: nothing printed, and the band is named.
  TSQLiteDataSet none;
  none.SetName(u"NoOrders");
  none.SetDatabase(&Db);
  none.SetSQL(u"SELECT * FROM orders WHERE amount < 0");
  Load(R"J([
    {"comment": ["-band", "name: Lines", "dataset: NoOrders"], "runs": ["order ", "{amount}"]}
  ]  )J", &none);
  // Loading finds nothing wrong, as the data set exists and has the field. That it is empty shows
  // only when the records are read, so the message comes after CreateReport.
  EXPECT_EQ(RptEngineMessages(Report), u"");
  Report.CreateReport();
  EXPECT_EQ(RptEngineMessages(Report),
            u"3525 Band \"Lines\" printed nothing: its Data Set \"NoOrders\" has no records\n");

  // A detail empty for one master only is no news.
  Load(R"J([
    {"comment": ["-band", "name: Customers", "dataset: Customers"], "runs": ["{name}"]},
    {"comment": ["-band", "name: Orders", "parentband: Customers", "dataset: Orders"], "runs": ["{amount}"]}
  ]  )J");
  Report.CreateReport();
  // "Empty Orders Inc" has no orders, but the Orders band printed for other customers, so no
  // message says that it printed nothing.
  EXPECT_EQ(RptEngineMessages(Report), u"");
}

// A child band placed inside its parent's range prints with the parent's
// record too, showing the totals of the record before: warned, and the
// form that works (the child after the parent) gives each customer's own.
TEST_F(RptEngineTest, ChildBandInsideItsParentIsNamed) {
  Load(R"J([
    {"comment": ["-band", "name: Customers", "dataset: Customers"], "open": true, "runs": ["C ", "{name}"]},
    {"comment": ["-band", "name: Total", "parentband: Customers"], "runs": ["T ", "{=Orders.amount|sum}"]},
    {"comment": [], "close": true, "runs": ["end"]}
  ]  )J");
  // The warning comes from the layout alone, at loading, so this template is never run.
  EXPECT_EQ(RptEngineMessages(Report),
            u"3526 Band \"Total\" lies inside the range of its parent band \"Customers\": the parent copies the "
            u"child's text with every record, its fields showing the previous record; place the child band "
            u"after its parent\n");
  Load(R"J([
    {"comment": ["-band", "name: Customers", "dataset: Customers", "maxrows: 2"], "runs": ["C ", "{name}"]},
    {"comment": ["-band", "name: Orders", "parentband: Customers", "dataset: Orders"], "runs": ["{amount}"]},
    {"comment": ["-band", "name: Total", "parentband: Customers"], "runs": ["T ", "{=Orders.amount|sum}"]}
  ]  )J");
  // The empty list also shows that a new Load drops the messages of the template before it.
  EXPECT_EQ(RptEngineMessages(Report), u"");
  Report.CreateReport();
  const std::string text = RptBodyText(Report);
  EXPECT_NE(text.find("C Alpen Käse AG\n120.5\n80\n15.25\nT 215.75\nC Bergbau Linz\n"), std::string::npos) << text;
}

// Master and detail in memory: a detail linked only by SetMasterSource is
// not filtered (a client data set holds what the host put in); refilling
// it when the master scrolls, or a band expression over all details,
// gives each master its own records.
TEST_F(RptEngineTest, InMemoryMasterDetailForms) {
  // The fields must be defined before CreateDataSet, which builds the empty in-memory set from
  // them.
  auto define = [](TClientDataSet& ADs, const char16_t* AName, std::initializer_list<const char16_t*> AFields) {
    ADs.SetName(AName);
    for (const char16_t* f : AFields) ADs.AddFieldDef(f, ftString, 20);
    ADs.CreateDataSet();
  };
  // Values are assigned by position, in the order the fields were defined; Post stores the new
  // record.
  auto add = [](TClientDataSet& ADs, std::initializer_list<const char16_t*> AValues) {
    ADs.Append();
    int i = 0;
    for (const char16_t* v : AValues) ADs.Fields(i++)->SetAsString(v);
    ADs.Post();
  };
  const std::vector<std::array<const char16_t*, 2>> all = {{u"1", u"apples"}, {u"2", u"pears"}, {u"1", u"plums"}};
  TClientDataSet people, items, allItems;
  // People is filled before its AfterScroll handler is set, so adding these records does not start
  // a refill.
  define(people, u"People", {u"id", u"name"});
  add(people, {u"1", u"Ada"});
  add(people, {u"2", u"Grace"});
  define(items, u"Items", {u"owner", u"what"});
  define(allItems, u"AllItems", {u"owner", u"what"});
  for (const auto& r : all) add(allItems, {r[0], r[1]});
  // The refill: the detail holds the current master's records only.
  people.AfterScroll = [&](TDataSet* AMaster) {
    // At the end of the data there is no further person whose items could be looked up, so the
    // last detail records are left as they are.
    if (AMaster->Eof()) return;
    const std::u16string id = AMaster->FieldByName(u"id")->GetAsString();
    // Without emptying the set first, the second person would also get the first one's items.
    items.EmptyDataSet();
    for (const auto& r : all)
      if (id == r[0]) add(items, {r[0], r[1]});
  };
  items.SetMasterSource(&people);
  // AllItems keeps all three records for either person. The band expression compares owner and id
  // for each of them, so with Ada (1) it lets apples and plums through and with Grace (2) pears.
  allItems.SetMasterSource(&people);
  Load(R"J([
    {"comment": ["-band", "name: People", "dataset: People"], "runs": ["{name}"]},
    {"comment": ["-band", "name: Items", "parentband: People", "dataset: Items"], "runs": ["- ", "{what}"]},
    {"comment": ["-band", "name: Matching", "parentband: People", "dataset: AllItems",
                 "expression: =AllItems.owner=People.id"], "runs": ["= ", "{what}"]}
  ]  )J", &people);
  EXPECT_EQ(RptEngineMessages(Report), u"");
  Report.CreateReport();
  // Both forms must give the same items per person; "- " marks the refilled set and "= " the one
  // chosen by expression.
  EXPECT_EQ(RptBodyText(Report), "Ada\n- apples\n- plums\n= apples\n= plums\nGrace\n- pears\n= pears\n");
  // The handler refers to local objects, and items is destroyed before people. Taking the handler
  // away first means no late scroll can reach a data set that is gone.
  people.AfterScroll = nullptr;
}

// A template paragraph's "page break before" reaches the output DOCX.
TEST_F(RptEngineTest, PageBreakBeforeReachesTheOutput) {
  Load(R"J([
    {"comment": ["-band", "name: Customers", "dataset: Customers", "maxrows: 2"],
     "ppr": "<w:pPr><w:pageBreakBefore/></w:pPr>", "runs": ["{name}"]}
  ]  )J");
  Report.CreateReport();
  const std::string out = Dir + "/breaks.docx";
  Report.SaveToFile(U16(out));
  // The setting must be on both copies, not just the first: each record's paragraph takes over the
  // properties of the template paragraph.
  EXPECT_EQ(RptEachParagraph(out, "p.text, p.paragraph_format.page_break_before"),
            "Alpen Käse AG True\nBergbau Linz True\n");
}

// The field switches as the README shows them: a formula number with two
// decimals unless masked, bold from a formula (TRUE or a condition).
TEST_F(RptEngineTest, FieldSwitchesAsTheReadmeShowsThem) {
  Load(R"J([
    {"comment": ["-band", "name: Orders", "dataset: Orders"],
     "runs": ["{amount \\* bold:amount>100}", " p", "{=page()}", " q", "{=page() \\* mask:0}", " ",
              "{=Orders.amount|count \\* bold:TRUE}"]}
  ]  )J");
  EXPECT_EQ(RptEngineMessages(Report), u"");
  Report.CreateReport();
  // The mask "0" turns 1.00 into 1. The count stands inside the very band it counts and reads 1.00
  // on each line, not 1, 2, 3.
  EXPECT_EQ(RptBodyText(Report), "120.5 p1.00 q1 1.00\n80 p1.00 q1 1.00\n15.25 p1.00 q1 1.00\n");
  const std::string out = Dir + "/bold.docx";
  Report.SaveToFile(U16(out));
  // python-docx tells three states apart: True, False and None for a run that says nothing about
  // bold. A condition that fails writes False explicitly (80 is not above 100), while runs without
  // the switch stay None. Runs of blanks only are skipped.
  EXPECT_EQ(RptEachParagraph(out, "'|'.join('%s:%s' % (r.text, r.bold) for r in p.runs if r.text.strip())"),
            "120.5:True| p:None|1.00:None| q:None|1:None|1.00:True\n"
            "80:False| p:None|1.00:None| q:None|1:None|1.00:True\n"
            "15.25:False| p:None|1.00:None| q:None|1:None|1.00:True\n");
  // Switch values come lower-cased: "true" is the Boolean constant too; an
  // unknown name names its switch, field and band.
  Load(R"J([
    {"comment": ["-band", "name: Orders", "dataset: Orders", "maxrows: 1"],
     "runs": ["{amount \\* bold:true}", " ", "{amount \\* italic:yes}"]}
  ]  )J");
  Report.CreateReport();
  // The unknown name is reported while the report runs, and the field is printed all the same, as
  // the next check shows.
  EXPECT_EQ(RptEngineMessages(Report),
            u"3516 Unknown name \"yes\" in Formula \"yes\" of switch \"\\* italic:yes\" of field \"amount\" in band "
            u"\"Orders\": it names no field of the band's data set, no data set and no band\n");
  Report.SaveToFile(U16(out));
  // The second amount has only the italic switch, so its bold state stays None.
  EXPECT_EQ(RptEachParagraph(out, "'|'.join('%s:%s' % (r.text, r.bold) for r in p.runs if r.text.strip())"),
            "120.5:True|120.5:None\n");
}

}  // namespace
