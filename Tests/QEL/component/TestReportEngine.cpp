// The report engine end to end: a template written as DOCX (comments that
// declare bands, merge fields) filled from SQLite data sets built by the
// sqlite3 program; totals are judged against sqlite3's GROUP BY.
#include <gtest/gtest.h>

#include <memory>

#include "OracleSupport.h"
#include "Platform/SQLiteDataSet.h"
#include "Platform/StringList.h"
#include "Platform/Strings.h"
#include "QEL/component/QELReport.h"
#include "QEL/document/QELLogDocEditor.h"
#include "QEL/document/QELLogParas.h"
#include "TestSupport.h"

namespace {

// Writes a DOCX whose paragraphs are given as (comment lines, runs) with
// Python's zipfile. A run starting with "{" is a merge field ("{name}");
// a paragraph with comment lines lies in that comment's range.
void RptMakeTemplate(const std::string& APath, const std::string& ASpec) {
  const std::string script = R"PY(
import sys, zipfile, json
from xml.sax.saxutils import escape, quoteattr
spec = json.loads(SPEC)
W = 'xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main"'
body, comments = '', ''
cid = 0
for para in spec:
    lines, runs = para['comment'], para['runs']
    inner = ''
    for r in runs:
        if r.startswith('{'):
            name = r[1:-1]
            instr = ' MERGEFIELD "%s" ' % name if ' ' in name or '=' in name else ' MERGEFIELD %s ' % name
            inner += '<w:fldSimple w:instr=%s><w:r><w:t>%s</w:t></w:r></w:fldSimple>' % (
                quoteattr(instr), escape('<<' + name + '>>'))
        else:
            inner += '<w:r><w:t xml:space="preserve">%s</w:t></w:r>' % escape(r)
    if lines:
        inner = ('<w:commentRangeStart w:id="%d"/>' % cid + inner + '<w:commentRangeEnd w:id="%d"/>' % cid +
                 '<w:r><w:commentReference w:id="%d"/></w:r>' % cid)
        comments += '<w:comment w:id="%d" w:author="t" w:initials="t">' % cid + ''.join(
            '<w:p><w:r><w:t xml:space="preserve">%s</w:t></w:r></w:p>' % escape(l) for l in lines) + '</w:comment>'
        cid += 1
    body += '<w:p>' + inner + '</w:p>'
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
  const qeltest::ProgramResult r = qeltest::RunProgram(
      {qeltest::DebianPython(), "-c", "import sys; d = sys.stdin.read().split('\\n---\\n', 1); SPEC = d[1]; exec(d[0])", APath},
      std::chrono::seconds(60), script + "\n---\n" + ASpec);
  ASSERT_TRUE(r.Succeeded()) << r.Describe();
}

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
  for (int32_t i = 0; i < lines.Count(); ++i) s += U8(lines.GetStrings(i)) + "\n";
  return s;
}

std::u16string RptEngineMessages(TQELReport& AReport) {
  std::u16string s;
  const TStringList& t = AReport.GetErrors()->GetText();
  for (int32_t i = 0; i < t.Count(); ++i) s += IntToStr(t.GetTag(i)) + u" " + t.GetStrings(i) + u"\n";
  return s;
}

class RptEngineTest : public ::testing::Test {
 protected:
  void SetUp() override {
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
    Orders.SetSQL(u"SELECT * FROM orders WHERE customer_id = :id ORDER BY id");
    Orders.SetMasterSource(&Customers);
  }
  void Load(const std::string& ASpec) {
    const std::string path = Dir + "/template" + std::to_string(++N) + ".docx";
    RptMakeTemplate(path, ASpec);
    Report.SetDataSet(&Customers);
    Report.LoadFromFile(U16(path));
  }

  std::string Dir, DbPath;
  int N = 0;
  TSQLiteDatabase Db;
  TSQLiteDataSet Customers, Orders;
  TQELReport Report;
};

TEST_F(RptEngineTest, MasterDetailWithTotalsPerCustomer) {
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
  ASSERT_EQ(Report.Bands()->Count(), 3);
  Report.CreateReport();
  const std::string text = RptBodyText(Report);
  EXPECT_EQ(text.find("outside"), std::string::npos);

  // The totals printed equal sqlite3's, customer by customer.
  std::string expected;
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
  for (size_t p = 0; p < rows.size();) {
    size_t e = rows.find('\n', p);
    std::string row = rows.substr(p, e - p);  // name|country|sum|count
    size_t a = row.find('|'), b = row.find('|', a + 1);
    sqliteTotals += row.substr(0, a) + " (" + row.substr(a + 1, b - a - 1) + ")|" + row.substr(b + 1) + "\n";
    p = e + 1;
  }
  EXPECT_EQ(totals, sqliteTotals) << text;
  EXPECT_NE(text.find("Order 3: 15.25\nTotal 215.75 in 3.00 orders, line 1.00\n"), std::string::npos) << text;
}

TEST_F(RptEngineTest, DuplicateBandNamesStopTheReport) {
  Load(R"J([
    {"comment": ["-band", "name: A"], "runs": ["one"]},
    {"comment": ["-band", "name: a"], "runs": ["two"]}
  ]  )J");
  EXPECT_EQ(RptEngineMessages(Report), u"4502 Band \"a\" is allready defined\n");
  try {
    Report.CreateReport();
    FAIL() << "no exception";
  } catch (const QELException& e) {
    EXPECT_EQ(e.Message(), u"Can not create report, there are errors");
  }
}

TEST_F(RptEngineTest, ParentLoopsAreErrors) {
  Load(R"J([
    {"comment": ["-band", "name: A", "parentband: a"], "runs": ["self"]}
  ]  )J");
  EXPECT_EQ(RptEngineMessages(Report), u"4500 Parent band \"a\" can not have child band \"A\"\n");
  Load(R"J([
    {"comment": ["-band", "name: A", "parentband: B"], "runs": ["a"]},
    {"comment": ["-band", "name: B", "parentband: A"], "runs": ["b"]}
  ]  )J");
  EXPECT_NE(RptEngineMessages(Report).find(u"4500 Parent band "), std::u16string::npos) << U8(RptEngineMessages(Report));
  EXPECT_THROW(Report.CreateReport(), QELException);
}

TEST_F(RptEngineTest, ExpressionsMaxRowsAndWarnings) {
  Load(R"J([
    {"comment": ["-band", "name: Big", "dataset: Orders", "expression: =amount>100", "colour: red", "name:"],
     "runs": ["Big ", "{amount}", " ", "{nosuchfield}", " ", "{=nosuchname+1}", " ", "{#1}"]},
    {"comment": ["-band", "name: Three", "dataset: Customers", "maxrows: 3", "maxrows: x"],
     "runs": ["C", "{id}"]}
  ]  )J");
  EXPECT_EQ(RptEngineMessages(Report),
            u"3508 Unknown parameter \"colour\" in band \"Big\"\n"
            u"3518 Invalid parameter \"name:\" in band \"Big\"\n"
            u"3503 Can not find Field \"nosuchfield\" in Data Set \"Orders\"\n"
            u"3505 Invalid value for integer parameter \"maxrows\"\n");
  Report.CreateReport();
  const std::string text = RptBodyText(Report);
  // Orders of the first customer only (the detail follows the master's
  // current record): 120.50 is the one above 100.
  // A merge field that makes no report field is copied as it stands.
  EXPECT_NE(text.find("Big 120.5 <<nosuchfield>> 1.00 \n"), std::string::npos) << text;
  EXPECT_EQ(text.find("Big 80"), std::string::npos) << text;
  EXPECT_NE(text.find("C1\nC2\nC3\n"), std::string::npos) << text;
  EXPECT_EQ(text.find("C4"), std::string::npos) << text;
  EXPECT_NE(RptEngineMessages(Report).find(u"3516 Unknown name \"nosuchname\""), std::u16string::npos);
}

TEST_F(RptEngineTest, ExecuteBandNestingIsCapped) {
  Load(R"J([
    {"comment": ["-band", "name: Main"], "runs": ["start ", "{=executeband(\"Loop\")}"]},
    {"comment": ["-band", "name: Loop", "enabled: false"], "runs": ["again ", "{=executeband(\"loop\")}"]}
  ]  )J");
  EXPECT_EQ(RptEngineMessages(Report), u"");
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
  EXPECT_NE(text.find("16711680.00|16744448.00|255.00|16711681.00|Bmk1|Bmk2|1.00/1|TRUE|TRUE|TRUE"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("sub x,7,\n"), std::string::npos) << text;
  EXPECT_NE(RptEngineMessages(Report).find(u"3520 Missing argument in formula \"executeband\""), std::u16string::npos);
  EXPECT_NE(RptEngineMessages(Report).find(u"3519 Unknown band \"none\""), std::u16string::npos);
}

TEST_F(RptEngineTest, LineBreaksInAValueStartParagraphs) {
  Load(R"J([
    {"comment": ["-band", "name: L"], "runs": ["x ", "{=\"a\"&CHAR(13)&CHAR(10)&\"b\"&CHAR(10)&\"c\"}", " y"]}
  ]  )J");
  EXPECT_EQ(RptEngineMessages(Report), u"");
  Report.CreateReport();
  EXPECT_NE(RptBodyText(Report).find("x a\nb\nc y\n"), std::string::npos) << RptBodyText(Report);
}

}  // namespace
