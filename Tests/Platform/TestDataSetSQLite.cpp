// The SQLite data set against databases built by the sqlite3 program, which
// also judges what the data set wrote back.
#include <gtest/gtest.h>

#include "Platform/SQLiteDataSet.h"
#include "Platform/Streams.h"
#include "Platform/Strings.h"
#include "TestSupport.h"

namespace {

// Runs sqlite3 on the database with one fixed SQL text; returns its output.
std::string RptSqlite(const std::string& ADb, const std::string& ASQL) {
  // The SQL goes through a file and not the command line, so the quotes in it, such as those in
  // the odd-name test, never meet the shell.
  std::string script = qeltest::TempDir() + "/q.sql";
  qeltest::WriteFile(script, ASQL + "\n");
  int rc = 0;
  // Standard error is merged into the result, so a complaint from sqlite3 shows up in the failure
  // message. Each printed row ends with a newline, which is why the expected strings in the tests
  // end with one too.
  std::string out = qeltest::RunCommand("sqlite3 -batch '" + ADb + "' < '" + script + "' 2>&1", &rc);
  // An EXPECT and not an ASSERT, because a fatal assertion needs a function that returns void.
  EXPECT_EQ(rc, 0) << out;
  return out;
}

// googletest builds a new fixture object for each test, so Db starts closed and the test chooses
// through OpenDb whether it may write. The data sets hold a pointer to Db; as locals of the test
// body they are gone before Db is destroyed.
class RptSQLiteTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure in SetUp keeps the test body from running, so a missing program gives this
    // one message and not a row of misleading ones.
    ASSERT_TRUE(qeltest::HaveProgram("sqlite3")) << "the sqlite3 program is missing: install the Debian package sqlite3";
    DbPath = qeltest::TempDir() + "/shop.db";
    // The sqlite3 program fills the database, not the classes under test, so what they read is
    // compared with data they had no part in writing.
    RptSqlite(DbPath, qeltest::ReadFile(qeltest::DataPath("report/customers.sql")));
  }
  void OpenDb(bool AWritable) { Db.Open(U16(DbPath), AWritable); }

  std::string DbPath;
  TSQLiteDatabase Db;
};

// len and half are expressions, for which SQLite has no declared type, yet they must still come
// out as an integer and a float field.
TEST_F(RptSQLiteTest, FieldTypesComeFromDeclaredColumns) {
  OpenDb(false);
  TSQLiteDataSet ds;
  ds.SetDatabase(&Db);
  ds.SetSQL(u"SELECT c.*, length(name) AS len, 1.5 AS half FROM customers c ORDER BY id");
  ds.Open();
  const std::pair<const char16_t*, TFieldType> expected[] = {
      {u"id", ftLargeint}, {u"name", ftString},  {u"country", ftString}, {u"city", ftMemo},
      {u"since", ftDate},  {u"vip", ftBoolean},  {u"rating", ftFloat},   {u"logo", ftBlob},
      {u"len", ftLargeint}, {u"half", ftFloat}};
  ASSERT_EQ(ds.FieldCount(), int(std::size(expected)));
  for (const auto& [name, type] : expected) {
    TField* f = ds.FindField(name);
    ASSERT_NE(f, nullptr) << U8(name);
    EXPECT_EQ(f->GetDataType(), type) << U8(name);
  }
  // The text has 13 characters, so 40 can't be taken from the value.
  EXPECT_EQ(ds.FieldByName(u"name")->GetSize(), 40);
  EXPECT_EQ(ds.FieldByName(u"name")->GetAsString(), u"Alpen Käse AG");
  EXPECT_EQ(DateTimeToISOText(ds.FieldByName(u"since")->GetAsDateTime(), ftDate), u"2019-03-01");
  EXPECT_TRUE(ds.FieldByName(u"vip")->GetAsBoolean());
  // Two steps lead from the first record to the third, whose rating is NULL. IsNull has to tell
  // that apart from 0.
  ds.Next();
  ds.Next();
  EXPECT_TRUE(ds.FieldByName(u"rating")->IsNull());
  EXPECT_EQ(ds.FieldByName(u"name")->GetAsString(), u"Côte d'Azur SARL");
}

TEST_F(RptSQLiteTest, BlobBytesEqualWhatSqliteHolds) {
  OpenDb(false);
  TSQLiteDataSet ds;
  ds.SetDatabase(&Db);
  ds.SetSQL(u"SELECT logo FROM customers WHERE id = 1");
  ds.Open();
  TMemoryStream s;
  ds.Fields(0)->SaveToStream(s);
  std::string hex = RptSqlite(DbPath, "SELECT hex(logo) FROM customers WHERE id = 1;");
  std::string mine;
  // Two upper-case digits per byte, as SQL hex() prints them. The bytes are unsigned, so 0xFF
  // becomes FF and not a negative number.
  for (uint8_t b : s.Bytes()) mine += U8(Format(u"%.2X", {int(b)}));
  EXPECT_EQ(mine + "\n", hex);
  // The size is checked as well, since two empty results would also compare equal.
  EXPECT_EQ(s.GetSize(), 73);
}

// Master-detail: the detail query runs once per customer with the
// customer's id bound; its counts and sums equal sqlite3's GROUP BY.
TEST_F(RptSQLiteTest, DetailQueryFollowsTheMasterRecord) {
  OpenDb(false);
  TSQLiteDataSet customers, orders;
  customers.SetName(u"Customers");
  customers.SetDatabase(&Db);
  customers.SetSQL(u"SELECT * FROM customers ORDER BY id");
  orders.SetName(u"Orders");
  orders.SetDatabase(&Db);
  // Nothing here calls SetParam: :id gets its value from the field of the same name in the master
  // record.
  orders.SetSQL(u"SELECT * FROM orders WHERE customer_id = :id ORDER BY id");
  orders.SetMasterSource(&customers);
  customers.Open();
  orders.Open();
  std::string mine;
  for (customers.First(); !customers.Eof(); customers.Next()) {
    int n = 0;
    double sum = 0;
    // The test never reopens orders. Moving customers has to be enough to make First start on the
    // new customer's rows.
    for (orders.First(); !orders.Eof(); orders.Next()) {
      ++n;
      sum += orders.FieldByName(u"amount")->GetAsFloat();
    }
    // GROUP BY gives no row for a customer without orders, such as customer 5, so such a customer
    // must not add a line here either.
    if (n) mine += U8(Format(u"%d|%d|%.2f\n", {customers.FieldByName(u"id")->GetAsInteger(), n, sum}));
  }
  std::string expected = RptSqlite(
      DbPath, "SELECT customer_id, count(*), printf('%.2f', sum(amount)) FROM orders GROUP BY customer_id;");
  EXPECT_EQ(mine, expected);
  ASSERT_EQ(customers.GetDetailDataSets().size(), 1u);
}

TEST_F(RptSQLiteTest, HostParameterIsBoundNotPasted) {
  OpenDb(false);
  TSQLiteDataSet ds;
  ds.SetDatabase(&Db);
  ds.SetSQL(u"SELECT name FROM customers WHERE name = :who");
  TFieldValue v;
  v.Kind = TFieldValue::vkText;
  // Pasted between quotes this would read name = 'x' OR '1'='1', which is true for every row.
  // Bound, it is just a name that no customer has, so the result is empty.
  v.Text = u"x' OR '1'='1";
  // The SQL says :who, so parameter names have to match without regard to case.
  ds.SetParam(u"WHO", v);
  ds.Open();
  EXPECT_TRUE(ds.IsEmpty());
  ds.Close();
  v.Text = u"Delta \"Quote\" Ltd";
  ds.SetParam(u"who", v);
  ds.Open();
  EXPECT_EQ(ds.GetRecordCount(), 1);
}

TEST_F(RptSQLiteTest, PostWritesQuotesAndSemicolonsUnchanged) {
  OpenDb(true);
  TSQLiteDataSet ds;
  ds.SetDatabase(&Db);
  // With a table name and no SQL the data set makes its own query.
  ds.SetTableName(u"customers");
  ds.SetReadOnly(false);
  ds.Open();
  EXPECT_EQ(ds.FindField(u"_rowid_"), nullptr);  // the key is no field
  // Moves to the second record; the checks below look for it as id 2.
  ds.Next();
  const std::u16string nasty = u"O'Brien \"Bob\"; DROP TABLE orders; --";
  ds.Edit();
  ds.FieldByName(u"name")->SetAsString(nasty);
  ds.FieldByName(u"rating")->SetAsString(u"1.75");
  ds.FieldByName(u"since")->SetAsString(u"2022-02-02");
  ds.Post();
  EXPECT_EQ(RptSqlite(DbPath, "SELECT name, rating, since FROM customers WHERE id = 2;"),
            U8(nasty) + "|1.75|2022-02-02\n");
  // All seven orders are still there, so the DROP TABLE inside the name was stored as text and not
  // run.
  EXPECT_EQ(RptSqlite(DbPath, "SELECT count(*) FROM orders;"), "7\n");

  // No id is set. SQLite assigns the next one, 6 after the five customers.
  ds.Append();
  ds.FieldByName(u"name")->SetAsString(u"New; 'one'");
  // The length is given because the data begins with a zero byte, where a plain C string would
  // end.
  ds.FieldByName(u"logo")->SetAsBytes(std::string("\0\1\2\xff", 4));
  ds.Post();
  EXPECT_EQ(RptSqlite(DbPath, "SELECT id, name, hex(logo) FROM customers WHERE id = 6;"),
            "6|New; 'one'|000102FF\n");
  ds.Edit();  // the new record can be edited again: it got its key
  ds.FieldByName(u"city")->SetAsString(u"Wien");
  ds.Post();
  EXPECT_EQ(RptSqlite(DbPath, "SELECT city FROM customers WHERE id = 6;"), "Wien\n");
  ds.Delete();
  EXPECT_EQ(RptSqlite(DbPath, "SELECT count(*) FROM customers;"), "5\n");
}

TEST_F(RptSQLiteTest, IntegerPrimaryKeyServesAsTheKey) {
  OpenDb(true);
  TSQLiteDataSet ds;
  ds.SetDatabase(&Db);
  ds.SetTableName(u"customers");
  // An INTEGER PRIMARY KEY is another name for the rowid, so the data set can't rely on finding a
  // result column called _rowid_ and has to accept id as the key.
  ds.SetSQL(u"SELECT _rowid_, name FROM customers WHERE id = 4");  // SQLite calls the column "id"
  ds.SetReadOnly(false);
  ds.Open();
  ASSERT_NE(ds.FindField(u"id"), nullptr);
  ds.Edit();
  ds.FieldByName(u"name")->SetAsString(u"Delta Ltd");
  ds.Post();
  EXPECT_EQ(RptSqlite(DbPath, "SELECT name FROM customers WHERE id = 4;"), "Delta Ltd\n");
}

TEST_F(RptSQLiteTest, EditOnAnEmptyResultInsertsIntoTheTable) {
  OpenDb(true);
  TSQLiteDataSet ds;
  ds.SetDatabase(&Db);
  ds.SetTableName(u"orders");
  ds.SetSQL(u"SELECT _rowid_, * FROM orders WHERE customer_id = 5");
  ds.SetReadOnly(false);
  ds.Open();
  ASSERT_TRUE(ds.IsEmpty());
  ds.Edit();
  // With no record to change, Edit starts an insert, and Post then adds a row.
  EXPECT_EQ(ds.GetState(), dsInsert);
  ds.FieldByName(u"customer_id")->SetAsInteger(5);
  ds.FieldByName(u"amount")->SetAsFloat(10);
  ds.FieldByName(u"ordered")->SetAsString(u"2026-06-01 10:20:30");
  ds.Post();
  // sqlite3 prints a stored real as 10.0, so the plain 10 shows that the amount ended up as an
  // integer.
  EXPECT_EQ(RptSqlite(DbPath, "SELECT amount, ordered FROM orders WHERE customer_id = 5;"),
            "10|2026-06-01 10:20:30\n");
}

TEST_F(RptSQLiteTest, QuotedIdentifiersReachOddNames) {
  RptSqlite(DbPath, "CREATE TABLE \"we\"\"ird\" (\"col \"\"x\"\"\" TEXT); INSERT INTO \"we\"\"ird\" VALUES ('a');");
  OpenDb(true);
  TSQLiteDataSet ds;
  ds.SetDatabase(&Db);
  // The name is given bare. The data set itself adds the outer quotes and doubles the inner one.
  ds.SetTableName(u"we\"ird");
  ds.SetReadOnly(false);
  ds.Open();
  ASSERT_EQ(ds.FieldCount(), 1);
  EXPECT_EQ(ds.Fields(0)->GetFieldName(), u"col \"x\"");
  ds.Edit();
  ds.Fields(0)->SetAsString(u"b");
  ds.Post();
  EXPECT_EQ(RptSqlite(DbPath, "SELECT * FROM \"we\"\"ird\";"), "b\n");
  EXPECT_EQ(TSQLiteDataSet::QuoteIdentifier(u"a\"b"), u"\"a\"\"b\"");
}

TEST_F(RptSQLiteTest, RefusesWhatItMayNotDo) {
  OpenDb(false);
  TSQLiteDataSet ds;
  ds.SetDatabase(&Db);
  ds.SetTableName(u"customers");
  ds.Open();
  EXPECT_THROW(ds.Edit(), EDatabaseError);  // read-only unless asked
  ds.Close();
  ds.SetReadOnly(false);
  ds.Open();
  ds.Edit();
  ds.FieldByName(u"name")->SetAsString(u"x");
  // There are two separate barriers: ReadOnly stops Edit, while the mode of the database stops the
  // write, which happens at Post.
  EXPECT_THROW(ds.Post(), EDatabaseError);  // the database was opened read-only
  ds.Cancel();

  TSQLiteDataSet bad;
  bad.SetDatabase(&Db);
  bad.SetSQL(u"DELETE FROM orders");
  EXPECT_THROW(bad.Open(), EDatabaseError);  // a data set only queries
  bad.SetSQL(u"SELEC nonsense");
  EXPECT_THROW(bad.Open(), EDatabaseError);
  EXPECT_FALSE(bad.GetActive());
  EXPECT_EQ(RptSqlite(DbPath, "SELECT count(*) FROM orders;"), "7\n");

  TSQLiteDataSet noKey;  // a query without _rowid_ can't update
  Db.Close();
  OpenDb(true);
  noKey.SetDatabase(&Db);
  noKey.SetSQL(u"SELECT name FROM customers");
  noKey.SetTableName(u"customers");
  noKey.SetReadOnly(false);
  noKey.Open();
  // Edit still succeeds; the missing key matters when Post has to find the row to update.
  noKey.Edit();
  noKey.Fields(0)->SetAsString(u"y");
  EXPECT_THROW(noKey.Post(), EDatabaseError);

  TSQLiteDatabase missing;
  // A missing file must raise an error and not leave a new, empty database behind.
  EXPECT_THROW(missing.Open(U16(qeltest::TempDir() + "/none.db")), EDatabaseError);
}

TEST_F(RptSQLiteTest, NotADatabaseGivesAnError) {
  std::string junk = qeltest::TempDir() + "/junk.db";
  // The content lacks the header that every SQLite database file starts with, so the first
  // statement that reads the file fails, not the opening of it.
  qeltest::WriteFile(junk, std::string(4096, 'x'));
  TSQLiteDatabase db;
  db.Open(U16(junk));  // SQLite opens lazily
  TSQLiteDataSet ds;
  ds.SetDatabase(&db);
  ds.SetSQL(u"SELECT * FROM t");
  EXPECT_THROW(ds.Open(), EDatabaseError);
}

}  // namespace
