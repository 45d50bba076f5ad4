// A report template written in LibreOffice (a flat ODF text converted to
// DOCX by LibreOffice itself: its comments, merge fields and table) filled
// from an SQLite database built by sqlite3; LibreOffice reads the result
// back as text, and the totals are judged against sqlite3's GROUP BY.
#include <gtest/gtest.h>

#include <string>

#include "OracleSupport.h"
#include "Platform/SQLiteDataSet.h"
#include "Platform/StringList.h"
#include "Platform/Strings.h"
#include "QEL/component/QELReport.h"
#include "TestSupport.h"

namespace {

std::string RptAccSqlite(const std::string& ADb, const std::string& ASQL) {
  const qeltest::ProgramResult r = qeltest::RunProgram({"sqlite3", "-batch", ADb}, std::chrono::seconds(30), ASQL + "\n");
  EXPECT_TRUE(r.Succeeded()) << r.Describe();
  return r.Out;
}

std::u16string RptAccMessages(TQELReport& AReport) {
  std::u16string s;
  const TStringList& t = AReport.GetErrors()->GetText();
  for (int32_t i = 0; i < t.Count(); ++i) s += IntToStr(t.GetTag(i)) + u" " + t.GetStrings(i) + u"\n";
  return s;
}

TEST(RptAcceptance, CustomersByCountryFromALibreOfficeTemplate) {
  ASSERT_TRUE(qeltest::RequireProgram("sqlite3", "sqlite3"));
  const std::string dir = qeltest::TempDir();
  const std::string db = dir + "/shop.db";
  RptAccSqlite(db, qeltest::ReadFile(qeltest::DataPath("report/customers.sql")));

  const std::vector<qeltest::ConvertedFile> tmpl = qeltest::LibreOfficeConvert(
      {qeltest::DataPath("report/customers-template.fodt")}, "docx:MS Word 2007 XML");
  ASSERT_EQ(tmpl.size(), 1u);
  ASSERT_TRUE(tmpl[0].Ok()) << tmpl[0].Error;

  TSQLiteDatabase base;
  base.Open(U16(db));
  TSQLiteDataSet customers, orders;
  customers.SetName(u"Customers");
  customers.SetDatabase(&base);
  customers.SetSQL(u"SELECT * FROM customers ORDER BY country, id");
  orders.SetName(u"Orders");
  orders.SetDatabase(&base);
  orders.SetSQL(u"SELECT * FROM orders WHERE customer_id = :id ORDER BY id");
  orders.SetMasterSource(&customers);

  TQELReport report;
  report.SetDataSet(&customers);
  report.LoadFromFile(U16(tmpl[0].Output));
  EXPECT_EQ(RptAccMessages(report), u"");
  report.CreateReport();
  const std::string out = dir + "/customers-report.docx";
  report.SaveToFile(U16(out));

  const std::vector<qeltest::ConvertedFile> txt = qeltest::LibreOfficeConvert({out}, "txt:Text (encoded):UTF8");
  ASSERT_EQ(txt.size(), 1u);
  ASSERT_TRUE(txt[0].Ok()) << txt[0].Error;
  const std::string text = qeltest::ReadFile(txt[0].Output);

  // Headers open outer first (country, then city); at a change the inner
  // footer (city) closes before the outer one. Each customer's orders are
  // one table row each below the table's heading row. A group closes when
  // the next record's condition value differs; its footer's data fields
  // still show the group's own last record ("End of Graz" closes Graz).
  const std::string expected =
      "Country Austria\nCity Graz\n"
      "Customer Alpen Käse AG (Graz)\n"
      "Order\nAmount\n1\n120.5\n2\n80\n3\n15.25\n"
      "End of Graz\nCity Linz\n"
      "Customer Bergbau Linz (Linz)\n"
      "Order\nAmount\n4\n300\n"
      "End of Linz\nTotal 515.75 in 4.00 orders\n"
      "Country France\nCity Nice\n"
      "Customer Côte d'Azur SARL (Nice)\n"
      "Order\nAmount\n5\n42\n6\n58\n"
      "End of Nice\nCity Paris\n"
      "Customer Delta \"Quote\" Ltd (Paris)\n"
      "Order\nAmount\n7\n999.99\n"
      "End of Paris\nTotal 1099.99 in 3.00 orders\n"
      "Country Germany\nCity Bonn\n"
      "Customer Empty Orders Inc (Bonn)\n"
      "Order\nAmount\n"
      "End of Bonn\nTotal 0.00 in 0.00 orders\n";
  // LibreOffice's text export starts with a byte-order mark.
  const qeltest::TextNormalization rules{.DropBom = true};
  EXPECT_TRUE(qeltest::TextsMatch(expected, text, rules));

  // The totals LibreOffice shows equal sqlite3's, country by country.
  const std::string sums = RptAccSqlite(
      db,
      "SELECT printf('Total %.2f in %.2f orders', coalesce(sum(o.amount), 0), count(o.id)) "
      "FROM customers c LEFT JOIN orders o ON o.customer_id = c.id GROUP BY c.country ORDER BY c.country;");
  std::string totals;
  const std::string norm = qeltest::NormalizeText(text, rules);
  for (size_t p = 0; p < norm.size();) {
    size_t e = norm.find('\n', p);
    if (e == std::string::npos) e = norm.size();
    if (norm.compare(p, 6, "Total ") == 0) totals += norm.substr(p, e - p) + "\n";
    p = e + 1;
  }
  EXPECT_EQ(totals, sums);
}

}  // namespace
