// Filling forms and bookmarks from a database record and reading a filled
// form back: LibreOffice's text export judges the filled document, sqlite3
// judges what came back into the database.
#include <gtest/gtest.h>

#include <memory>

#include "OracleSupport.h"
#include "Platform/DataSet.h"
#include "Platform/SQLiteDataSet.h"
#include "Platform/Strings.h"
#include "QEL/component/QELFormFill.h"
#include "QEL/docx/QELReadDOCX.h"
#include "QEL/docx/QELWriteDOCX.h"
#include "QEL/document/QELLogDocEditor.h"
#include "QEL/foundation/QELErrors.h"
#include "QEL/foundation/QELFields.h"
#include "TestSupport.h"

namespace {

// Writes a DOCX with text form fields named name, city and country, a
// bookmark "Since" over the text "unknown", with Python's zipfile.
void RptMakeFormDocx(const std::string& APath) {
  // The three form fields each show five spaces as their result, and the bookmark encloses a plain
  // run, so both kinds of target start with a text that the fill has to replace. The package holds
  // just the content types, the root relationship and the main document part.
  const std::string script = R"PY(
import sys, zipfile
def field(name):
    return ('<w:r><w:fldChar w:fldCharType="begin"><w:ffData><w:name w:val="%s"/><w:enabled/>'
            '<w:calcOnExit w:val="0"/><w:textInput/></w:ffData></w:fldChar></w:r>'
            '<w:r><w:instrText xml:space="preserve"> FORMTEXT </w:instrText></w:r>'
            '<w:r><w:fldChar w:fldCharType="separate"/></w:r><w:r><w:t xml:space="preserve">     </w:t></w:r>'
            '<w:r><w:fldChar w:fldCharType="end"/></w:r>') % name
def para(label, inner):
    return '<w:p><w:r><w:t xml:space="preserve">%s: </w:t></w:r>%s</w:p>' % (label, inner)
body = (para('Name', field('name')) + para('City', field('city')) + para('Country', field('country')) +
        para('Since', '<w:bookmarkStart w:id="0" w:name="Since"/><w:r><w:t>unknown</w:t></w:r>'
                      '<w:bookmarkEnd w:id="0"/>'))
doc = ('<?xml version="1.0" encoding="UTF-8" standalone="yes"?>'
       '<w:document xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main">'
       '<w:body>' + body + '<w:sectPr/></w:body></w:document>')
ct = ('<?xml version="1.0" encoding="UTF-8"?><Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">'
      '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>'
      '<Default Extension="xml" ContentType="application/xml"/>'
      '<Override PartName="/word/document.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml"/>'
      '</Types>')
rels = ('<?xml version="1.0" encoding="UTF-8"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
        '<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="word/document.xml"/>'
        '</Relationships>')
with zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_DEFLATED) as z:
    z.writestr('[Content_Types].xml', ct)
    z.writestr('_rels/.rels', rels)
    z.writestr('word/document.xml', doc)
)PY";
  // The "-" argument makes Python read its program from standard input, where the script is sent,
  // and APath reaches it as sys.argv[1].
  const qeltest::ProgramResult r = qeltest::RunProgram({qeltest::DebianPython(), "-", APath}, {
      std::chrono::seconds(60), script, {}, "", std::size_t{1} << 20});
  // ASSERT_TRUE needs a function that returns void and leaves only this helper; the calling test
  // carries on with the failure recorded.
  ASSERT_TRUE(r.Succeeded()) << r.Describe();
}

// Runs ASQL through the command line tool and returns what it prints: one line per row, columns
// joined by "|". The check is an EXPECT because a function that returns a value cannot use ASSERT.
std::string RptSqlite3(const std::string& ADb, const std::string& ASQL) {
  const qeltest::ProgramResult r = qeltest::RunProgram({"sqlite3", "-batch", ADb}, std::chrono::seconds(30), ASQL + "\n");
  EXPECT_TRUE(r.Succeeded()) << r.Describe();
  return r.Out;
}

// A loaded document with its error collector.
struct RptFormDoc {
  // Declared before Doc, which is given its address: members are destroyed in reverse order, so
  // the collector outlives the document.
  TQELErrorManager Errors;
  std::unique_ptr<TQELLogDocEditor> Doc = std::make_unique<TQELLogDocEditor>(aldtMain, &Errors, nullptr);
  void Load(const std::string& APath) {
    TQELReadDOCX reader(Doc.get());
    reader.LoadFromFile(U16(APath));
    Doc->GetSelections()->CollectFormFields();
  }
  void Save(const std::string& APath) {
    TQELWriteDOCX writer(Doc.get());
    writer.SaveToFile(U16(APath));
  }
};

// The field prefix is matched without regard to case, cut off, and the form prefix put in front:
// "DB_City" with "db_" and "x" loses three characters and gives "xCity". A field that equals its
// prefix still maps, leaving the form prefix alone, while one without the prefix, or shorter than
// it, is refused.
TEST(RptFormFill, NamesFollowThePrefixes) {
  struct Case {
    std::u16string Field, FieldPrefix, FormPrefix;
    bool Mapped;
    std::u16string Name;
  };
  const Case cases[] = {
      {u"Name", u"", u"frm", true, u"frmName"},
      {u"db_City", u"db_", u"", true, u"City"},
      {u"DB_City", u"db_", u"x", true, u"xCity"},
      {u"db_", u"db_", u"frm", true, u"frm"},
      {u"Age", u"db_", u"", false, u""},  // no longer cut blindly: skipped
      {u"ab", u"db_", u"", false, u""},
  };
  for (const Case& c : cases) {
    std::u16string name;
    // The returned name is compared only for mapped fields, so its content after a refusal is left
    // open.
    EXPECT_EQ(QELFormFillName(c.Field, c.FieldPrefix, c.FormPrefix, name), c.Mapped) << U8(c.Field);
    if (c.Mapped) {
      EXPECT_EQ(name, c.Name);
    }
  }
}

// Builds the customers database with the sqlite3 program before each test, so the starting data
// does not depend on the data set classes being tested.
class RptFormFillDbTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure in SetUp keeps the test body from running, so no test works on a missing
    // database.
    ASSERT_TRUE(qeltest::RequireProgram("sqlite3", "sqlite3"));
    Dir = qeltest::TempDir();
    DbPath = Dir + "/shop.db";
    RptSqlite3(DbPath, qeltest::ReadFile(qeltest::DataPath("report/customers.sql")));
  }
  std::string Dir, DbPath;
};

TEST_F(RptFormFillDbTest, FormAndBookmarkShowTheRecordAndEditsGoBack) {
  ASSERT_TRUE(qeltest::RequireProgram("soffice", "libreoffice-writer"));
  const std::string form = Dir + "/form.docx";
  RptMakeFormDocx(form);
  RptFormDoc doc;
  doc.Load(form);
  // The form calls this field "city", so the lookup must ignore case. The check also guards the
  // later lookup, whose result is dereferenced directly.
  ASSERT_NE(doc.Doc->GetSelections()->GetFormFields()->GetFields(u"CITY"), nullptr);

  TSQLiteDatabase db;
  db.Open(U16(DbPath), true);
  TSQLiteDataSet ds;
  ds.SetDatabase(&db);
  ds.SetTableName(u"customers");
  // _rowid_ is SQLite's built-in row key. No form field or bookmark has that name, so it must not
  // show up in the exported text.
  ds.SetSQL(u"SELECT _rowid_, name, city, country, since FROM customers WHERE id = 3");
  ds.SetReadOnly(false);
  ds.Open();
  // With both prefixes empty, column names are used as they stand. This call serves name, city and
  // country; the next one serves since, which has to find the bookmark "Since" despite the
  // capital.
  FillFormFromDataSet(doc.Doc->GetSelections()->GetFormFields(), &ds, u"", u"");
  FillBookmarksFromDataSet(doc.Doc->GetBookmarks(), &ds, u"", u"");
  const std::string filled = Dir + "/filled.docx";
  doc.Save(filled);

  const auto txt = qeltest::LibreOfficeConvert({filled}, "txt:Text (encoded):UTF8");
  ASSERT_TRUE(txt[0].Ok()) << txt[0].Error;
  // The whole text is compared, so labels must survive, the five spaces and "unknown" must be
  // gone, and the date must appear as month/day/year.
  EXPECT_TRUE(qeltest::TextsMatch("Name: Côte d'Azur SARL\nCity: Nice\nCountry: France\nSince: 1/31/2018\n",
                                  qeltest::ReadFile(txt[0].Output), {.DropBom = true}));

  // The user edits the form; the record takes the texts back.
  doc.Doc->GetSelections()->GetFormFields()->GetFields(u"city")->SetPlainText(u"Lyon; \"centre\"");
  // The record must be in an edit state before the form is read back, otherwise
  // FillDataSetFromForm throws EDatabaseError. Post then ends the edit, before the database is
  // queried.
  ds.Edit();
  FillDataSetFromForm(&ds, doc.Doc->GetSelections()->GetFormFields(), u"", u"");
  ds.Post();
  // A separate process reads the file, so it sees only what was really written. The semicolon and
  // quotes must arrive unchanged, and the untouched name must survive its trip through the form.
  EXPECT_EQ(RptSqlite3(DbPath, "SELECT name, city FROM customers WHERE id = 3;"),
            "Côte d'Azur SARL|Lyon; \"centre\"\n");
}

TEST_F(RptFormFillDbTest, LegacyFormFieldsOfAnotherWriter) {
  ASSERT_TRUE(qeltest::RequireProgram("soffice", "libreoffice-writer"));
  RptFormDoc doc;
  doc.Load(qeltest::DataPath("corpus-extra/docx/docx4j-LegacyForms.docx"));
  ASSERT_NE(doc.Doc->GetSelections()->GetFormFields()->GetFields(u"Text1"), nullptr);
  TSQLiteDatabase db;
  db.Open(U16(DbPath));
  TSQLiteDataSet ds;
  ds.SetDatabase(&db);
  // The aliases tie columns to the form's own names: "db_text1" loses the prefix given as "DB_"
  // and becomes "text1", which meets the field "Text1". Case differs at both steps.
  ds.SetSQL(u"SELECT name AS db_text1, country AS db_check1 FROM customers WHERE id = 4");
  ds.Open();
  FillFormFromDataSet(doc.Doc->GetSelections()->GetFormFields(), &ds, u"DB_", u"");
  const std::string filled = Dir + "/legacy.docx";
  doc.Save(filled);
  const auto txt = qeltest::LibreOfficeConvert({filled}, "txt:Text (encoded):UTF8");
  ASSERT_TRUE(txt[0].Ok()) << txt[0].Error;
  // A substring is enough here, because only the filled value matters and not the rest of the
  // document's text.
  EXPECT_NE(qeltest::ReadFile(txt[0].Output).find("Delta \"Quote\" Ltd"), std::string::npos)
      << qeltest::ReadFile(txt[0].Output);
}

TEST(RptFormFill, ReadingBackNeedsAnEditState) {
  TQELErrorManager errors;
  TQELLogDocEditor doc(aldtMain, &errors, nullptr);
  TQELComplexFields fields;
  TQELComplexField f(nullptr);
  f.FName = u"Total";
  fields.Add(&f);
  TClientDataSet ds;
  ds.AddFieldDef(u"Total", ftInteger);
  ds.AddFieldDef(u"Other", ftInteger);
  ds.CreateDataSet();
  // CreateDataSet leaves the set open but not editing, so reading back must throw; Append then
  // starts a new record and the same call goes through.
  EXPECT_THROW(FillDataSetFromForm(&ds, &fields, u"", u""), EDatabaseError);
  ds.Append();
  FillDataSetFromForm(&ds, &fields, u"", u"");  // a field without range reads as empty text
  // Empty text stored in an integer field gives null, not zero or a conversion error. "Other" has
  // no form field of that name and keeps the null of the new record.
  EXPECT_TRUE(ds.FieldByName(u"Total")->IsNull());
  EXPECT_TRUE(ds.FieldByName(u"Other")->IsNull());
}

}  // namespace
