/*
 * Reads SQLite query results into the records of an in-memory data set and writes single changed
 * records back. Calls to SQLite go through a function table loaded at run time. Opening runs a
 * load that binds parameters, finds a key column, builds the field list and reads every row; a
 * change of the master runs the same load again but keeps the field list. Posting and deleting
 * address a row by the rowid kept in its record, so they depend on the key the last load found.
 * Failures reported by SQLite surface as EDatabaseError carrying SQLite's own message.
 */
#include "Platform/SQLiteDataSet.h"

#include <sqlite3.h>

#include "Platform/Linux/SharedLibrary.h"
#include "Platform/Strings.h"

namespace {

// SQLite's functions, loaded the first time a database is opened (see
// Platform/Linux/SharedLibrary.h).
#define QEL_SQLITE_FUNCTIONS(X)                                                                              \
  X(sqlite3_prepare_v2) X(sqlite3_errmsg) X(sqlite3_finalize) X(sqlite3_column_text) X(sqlite3_column_bytes) \
  X(sqlite3_column_type) X(sqlite3_column_int64) X(sqlite3_column_double) X(sqlite3_column_blob)             \
  X(sqlite3_bind_null) X(sqlite3_bind_int64) X(sqlite3_bind_text) X(sqlite3_bind_double) X(sqlite3_bind_int) \
  X(sqlite3_bind_blob64) X(sqlite3_stricmp) X(sqlite3_open_v2) X(sqlite3_close) X(sqlite3_close_v2)          \
  X(sqlite3_exec) X(sqlite3_free) X(sqlite3_stmt_readonly) X(sqlite3_bind_parameter_count)                   \
  X(sqlite3_bind_parameter_name) X(sqlite3_column_count) X(sqlite3_column_name) X(sqlite3_column_table_name) \
  X(sqlite3_column_origin_name) X(sqlite3_table_column_metadata) X(sqlite3_column_decltype) X(sqlite3_step)  \
  X(sqlite3_last_insert_rowid)

// The one function list is expanded twice, here into fields and in SqliteApi into the bindings
// that fill them, so a new SQLite function has to be added to the list before it can be called.
struct TSqliteApi {
  QEL_SQLITE_FUNCTIONS(QEL_SHARED_LIBRARY_FIELD)
};

// The table; a missing library raises EDatabaseError (naming the library and
// its package) like any other failure to open a database.
const TSqliteApi& SqliteApi()
{
  static TSharedLibraryApi<TSqliteApi> api("libsqlite3.so.0", "libsqlite3-0",
                                           [](TSharedLibrary& ALib, TSqliteApi& AApi) {
                                             QEL_SQLITE_FUNCTIONS(QEL_SHARED_LIBRARY_BIND)
                                           });
  return api.GetAs<EDatabaseError>();
}

// Frees a prepared statement on every path.
class TStmt {
 public:
  TStmt(sqlite3* ADb, const std::u16string& ASQL) {
    std::string sql = U8(ASQL);
    // A constructor that throws gets no destructor call, so the failing path finalizes the
    // statement itself. The message is copied first, because it belongs to the connection and a
    // later call may overwrite it.
    if (SqliteApi().sqlite3_prepare_v2(ADb, sql.c_str(), int(sql.size()), &FStmt, nullptr) != SQLITE_OK) {
      std::string msg = SqliteApi().sqlite3_errmsg(ADb);
      SqliteApi().sqlite3_finalize(FStmt);
      FStmt = nullptr;
      throw EDatabaseError(U16(msg));
    }
    // SQLite reports success with a null statement for text that is blank or only a comment, so
    // this needs its own check; after the constructor Get() is never null.
    if (!FStmt) throw EDatabaseError(u"The SQL text holds no statement");
  }
  ~TStmt() { SqliteApi().sqlite3_finalize(FStmt); }
  TStmt(const TStmt&) = delete;
  TStmt& operator=(const TStmt&) = delete;
  sqlite3_stmt* Get() const { return FStmt; }

 private:
  sqlite3_stmt* FStmt = nullptr;
};

// Passes the three codes that mean progress or success and throws on the others. The text comes
// from the connection's last error, so call this directly after the failing call, before anything
// else uses the connection.
void CheckRc(sqlite3* ADb, int ARc) {
  if (ARc != SQLITE_OK && ARc != SQLITE_DONE && ARc != SQLITE_ROW)
    throw EDatabaseError(U16(SqliteApi().sqlite3_errmsg(ADb)));
}

// A field type from a declared column type (SQLite's affinity rules, with
// the names hosts use for dates, Booleans and text sizes).
TFieldType TypeFromDecl(const std::u16string& ADecl, int& ASize) {
  std::u16string d = UpperCase(Trim(ADecl));
  ASize = 0;
  if (d.empty()) return ftUnknown;
  if (d.find(u"BOOL") != std::u16string::npos) return ftBoolean;
  if (d.find(u"DATETIME") != std::u16string::npos || d.find(u"TIMESTAMP") != std::u16string::npos)
    return ftDateTime;
  if (d.find(u"DATE") != std::u16string::npos) return ftDate;
  if (d.find(u"TIME") != std::u16string::npos) return ftTime;
  if (d.find(u"INT") != std::u16string::npos) return ftLargeint;
  if (d.find(u"CHAR") != std::u16string::npos) {
    // Takes the size from the parentheses: VARCHAR(40) has them at 7 and 10, so the two characters
    // from 8 give ASize 40. A missing, non-numeric or out-of-range size leaves ASize 0.
    size_t open = d.find(u'(');
    if (open != std::u16string::npos) {
      size_t close = d.find(u')', open);
      int n = 0;
      if (close != std::u16string::npos && TryStrToInt(Trim(d.substr(open + 1, close - open - 1)), n) &&
          n > 0 && n <= 65535)
        ASize = n;
    }
    return ftString;
  }
  if (d.find(u"CLOB") != std::u16string::npos || d.find(u"TEXT") != std::u16string::npos) return ftMemo;
  if (d.find(u"BLOB") != std::u16string::npos) return ftBlob;
  if (d.find(u"REAL") != std::u16string::npos || d.find(u"FLOA") != std::u16string::npos ||
      d.find(u"DOUB") != std::u16string::npos)
    return ftFloat;
  if (d.find(u"NUMERIC") != std::u16string::npos || d.find(u"DECIMAL") != std::u16string::npos ||
      d.find(u"MONEY") != std::u16string::npos)
    return ftFloat;
  return ftString;
}

// Never returns ftUnknown: a NULL falls to the default and becomes ftString, like text.
TFieldType TypeFromStorage(int AStorage) {
  switch (AStorage) {
    case SQLITE_INTEGER: return ftLargeint;
    case SQLITE_FLOAT: return ftFloat;
    case SQLITE_BLOB: return ftBlob;
    default: return ftString;
  }
}

bool IsDateField(TFieldType AType) {
  return AType == ftDate || AType == ftTime || AType == ftDateTime || AType == ftTimeStamp;
}

// SQLite's Julian day numbers count from noon of 4714 BC; TDateTime from
// 1899-12-30.
constexpr double JulianDayOfDateTimeZero = 2415018.5;

std::u16string ColumnText(sqlite3_stmt* AStmt, int ACol) {
  // The text is asked for before the byte count, since fetching it may convert the value and the
  // count must describe the converted form. Using the count keeps text with embedded zero
  // characters whole.
  const unsigned char* t = SqliteApi().sqlite3_column_text(AStmt, ACol);
  int n = SqliteApi().sqlite3_column_bytes(AStmt, ACol);
  if (!t) return u"";
  return U16(std::string_view(reinterpret_cast<const char*>(t), size_t(n)));
}

// Converts by the field's type but looks at the storage class first, as SQLite lets any row hold
// another class than the column declares. The class must be read before any text is fetched,
// because a conversion makes it undefined.
TFieldValue ReadColumn(sqlite3_stmt* AStmt, int ACol, TFieldType AType) {
  TFieldValue v;
  int storage = SqliteApi().sqlite3_column_type(AStmt, ACol);
  if (storage == SQLITE_NULL) return v;
  switch (AType) {
    case ftLargeint: case ftInteger: case ftSmallint: case ftWord: case ftAutoInc:
    case ftLongWord: case ftShortint: case ftByte:
      if (storage == SQLITE_TEXT || storage == SQLITE_BLOB) {
        int64_t i = 0;
        std::u16string t = ColumnText(AStmt, ACol);
        // Text in a whole-number field is converted when it parses, so " 42 " becomes 42.
        // Otherwise the original, untrimmed text is kept as vkText, so a value such as "n/a" is
        // not lost or turned into 0. Float fields do the same.
        if (!TryStrToInt64(Trim(t), i)) {
          v.Kind = TFieldValue::vkText;
          v.Text = t;
          return v;
        }
        v.Kind = TFieldValue::vkInteger;
        v.I = i;
        return v;
      }
      v.Kind = TFieldValue::vkInteger;
      v.I = SqliteApi().sqlite3_column_int64(AStmt, ACol);
      return v;
    case ftFloat: case ftCurrency: case ftBCD: case ftFMTBcd: case ftExtended: case ftSingle:
      if (storage == SQLITE_TEXT || storage == SQLITE_BLOB) {
        double d = 0;
        std::u16string t = ColumnText(AStmt, ACol);
        if (!TryStrToFloat(Trim(t), d)) {
          v.Kind = TFieldValue::vkText;
          v.Text = t;
          return v;
        }
        v.Kind = TFieldValue::vkFloat;
        v.F = d;
        return v;
      }
      v.Kind = TFieldValue::vkFloat;
      v.F = SqliteApi().sqlite3_column_double(AStmt, ACol);
      return v;
    case ftDate: case ftTime: case ftDateTime: case ftTimeStamp:
      if (storage == SQLITE_INTEGER || storage == SQLITE_FLOAT) {
        v.Kind = TFieldValue::vkFloat;
        // A number in a date field is taken as a Julian day: 2451544.5, midnight of 2000-01-01,
        // minus 2415018.5 gives 36526 days since 1899-12-30.
        v.F = SqliteApi().sqlite3_column_double(AStmt, ACol) - JulianDayOfDateTimeZero;
        return v;
      } else {
        std::u16string t = ColumnText(AStmt, ACol);
        double d = 0;
        if (TryISOTextToDateTime(t, d)) {
          v.Kind = TFieldValue::vkFloat;
          v.F = d;
        } else {
          v.Kind = TFieldValue::vkText;  // kept as written; reads convert or raise
          v.Text = t;
        }
        return v;
      }
    case ftBoolean:
      if (storage == SQLITE_TEXT) {
        std::u16string t = LowerCase(Trim(ColumnText(AStmt, ACol)));
        v.Kind = TFieldValue::vkBoolean;
        // Text other than the listed false words and the empty string counts as true, so "x" or
        // "1" is true while " No " is false after trimming and lower-casing.
        v.B = t == u"true" || t == u"t" || t == u"yes" || (t != u"0" && t != u"false" && t != u"f" &&
                                                           t != u"no" && !t.empty());
        return v;
      }
      v.Kind = TFieldValue::vkBoolean;
      v.B = SqliteApi().sqlite3_column_int64(AStmt, ACol) != 0;
      return v;
    case ftBlob: case ftGraphic: case ftBytes: case ftVarBytes: {
      const void* b = SqliteApi().sqlite3_column_blob(AStmt, ACol);
      int n = SqliteApi().sqlite3_column_bytes(AStmt, ACol);
      v.Kind = TFieldValue::vkBytes;
      // SQLite returns a null pointer for a zero-length blob. The kind is already vkBytes by then,
      // so an empty blob stays distinct from a NULL, which returned earlier.
      if (b && n > 0) v.Bytes.assign(static_cast<const char*>(b), size_t(n));
      return v;
    }
    default:
      v.Kind = TFieldValue::vkText;
      v.Text = ColumnText(AStmt, ACol);
      return v;
  }
}

// Binds by the value's kind; AType matters only for vkFloat, where a date type turns the number
// into ISO text. AIndex counts from 1, as SQLite's parameters do.
void BindValue(sqlite3* ADb, sqlite3_stmt* AStmt, int AIndex, const TFieldValue& AValue,
               TFieldType AType) {
  int rc = SQLITE_OK;
  switch (AValue.Kind) {
    case TFieldValue::vkNull: rc = SqliteApi().sqlite3_bind_null(AStmt, AIndex); break;
    case TFieldValue::vkInteger: rc = SqliteApi().sqlite3_bind_int64(AStmt, AIndex, AValue.I); break;
    case TFieldValue::vkFloat:
      if (IsDateField(AType)) {
        std::string t = U8(DateTimeToISOText(AValue.F, AType));
        // SQLITE_TRANSIENT makes SQLite take its own copy, which is needed because t is gone
        // before the statement is stepped.
        rc = SqliteApi().sqlite3_bind_text(AStmt, AIndex, t.data(), int(t.size()), SQLITE_TRANSIENT);
      } else {
        rc = SqliteApi().sqlite3_bind_double(AStmt, AIndex, AValue.F);
      }
      break;
    case TFieldValue::vkBoolean: rc = SqliteApi().sqlite3_bind_int(AStmt, AIndex, AValue.B ? 1 : 0); break;
    case TFieldValue::vkText: {
      std::string t = U8(AValue.Text);
      rc = SqliteApi().sqlite3_bind_text(AStmt, AIndex, t.data(), int(t.size()), SQLITE_TRANSIENT);
      break;
    }
    case TFieldValue::vkBytes:
      rc = SqliteApi().sqlite3_bind_blob64(AStmt, AIndex, AValue.Bytes.data(), AValue.Bytes.size(), SQLITE_TRANSIENT);
      break;
  }
  CheckRc(ADb, rc);
}

bool IsKeyColumn(const char* AName) { return AName && SqliteApi().sqlite3_stricmp(AName, "_rowid_") == 0; }

}  // namespace

// ---- TSQLiteDatabase --------------------------------------------------------

TSQLiteDatabase::~TSQLiteDatabase() { Close(); }

// Closes the old connection first, so after a failed open the object is disconnected rather than
// still on the previous file. Neither flag set includes SQLITE_OPEN_CREATE, so a missing file is
// an error and is not created.
void TSQLiteDatabase::Open(const std::u16string& AFileName, bool AWritable) {
  Close();
  std::string name = U8(AFileName);
  int flags = AWritable ? SQLITE_OPEN_READWRITE : SQLITE_OPEN_READONLY;
  sqlite3* db = nullptr;
  int rc = SqliteApi().sqlite3_open_v2(name.c_str(), &db, flags, nullptr);
  if (rc != SQLITE_OK) {
    // SQLite normally hands back a handle even when opening fails; it holds the message and must
    // still be closed. It is null only when no memory was left for it, and closing null does
    // nothing.
    std::u16string msg = db ? U16(SqliteApi().sqlite3_errmsg(db)) : u"out of memory";
    SqliteApi().sqlite3_close(db);
    throw EDatabaseError(u"Cannot open database '" + AFileName + u"': " + msg);
  }
  FDb = db;
}

void TSQLiteDatabase::Close() {
  if (FDb) {
    // The v2 form accepts a connection with statements still unfinalized and frees it once the
    // last of them is finalized.
    SqliteApi().sqlite3_close_v2(FDb);
    FDb = nullptr;
  }
}

void TSQLiteDatabase::ExecSQL(const std::u16string& ASQL) {
  if (!FDb) throw EDatabaseError(u"Database not connected");
  std::string sql = U8(ASQL);
  char* err = nullptr;
  // The text may hold several statements; they run in order up to the first failure, and err is
  // memory owned by SQLite that has to be copied and then freed with sqlite3_free.
  if (SqliteApi().sqlite3_exec(FDb, sql.c_str(), nullptr, nullptr, &err) != SQLITE_OK) {
    std::u16string msg = err ? U16(err) : U16(SqliteApi().sqlite3_errmsg(FDb));
    SqliteApi().sqlite3_free(err);
    throw EDatabaseError(msg);
  }
}

// ---- TSQLiteDataSet ---------------------------------------------------------

TSQLiteDataSet::TSQLiteDataSet() { SetReadOnly(true); }

sqlite3* TSQLiteDataSet::Db() const {
  if (!FDatabase || !FDatabase->Handle()) DatabaseError(u"Database not connected");
  return FDatabase->Handle();
}

// Doubles inner quotes so that a name cannot end its own quoting: a"b becomes "a""b".
std::u16string TSQLiteDataSet::QuoteIdentifier(const std::u16string& AName) {
  return u"\"" + StringReplace(AName, u"\"", u"\"\"", rfReplaceAll) + u"\"";
}

void TSQLiteDataSet::SetParam(const std::u16string& AName, const TFieldValue& AValue) {
  // Lower-cased here and again at the lookup in LoadRows, so names match in any case. The name is
  // stored without the ":" or "@" prefix, and a new value takes effect at the next load.
  FParams[LowerCase(AName)] = AValue;
}

void TSQLiteDataSet::InternalOpen() { LoadRows(true); }

void TSQLiteDataSet::InternalClose() {
  FFieldColumn.clear();
  FHasKey = false;
}

// Cancel has to come before the load, which clears the records an edit would refer to, and the
// cursor is reset afterwards because it pointed into the old rows. The fields stay as defined,
// since the query is the same and only its parameters differ.
void TSQLiteDataSet::MasterChanged() {
  if (!GetActive()) return;
  Cancel();
  LoadRows(false);
  ResetCursor();
}

// ADefineFields is true on opening and false on a reload, which reads rows through the existing
// FFieldColumn map and field types.
void TSQLiteDataSet::LoadRows(bool ADefineFields) {
  sqlite3* db = Db();
  std::u16string sql = FSQL;
  if (Trim(sql).empty()) {
    if (FTableName.empty()) DatabaseError(u"No SQL statement and no table name");
    // The rowid is selected explicitly because * does not include it; the alias gives it the name
    // that the key search below looks for.
    sql = u"SELECT _rowid_ AS \"_rowid_\", * FROM " + QuoteIdentifier(FTableName);
  }
  TStmt stmt(db, sql);
  sqlite3_stmt* s = stmt.Get();
  // Checked before the first step, so a statement that would write is refused without having run.
  if (SqliteApi().sqlite3_stmt_readonly(s) == 0) DatabaseError(u"The SQL text of a data set must be a query");

  // Parameters: the host's value, else the master's field of that name.
  int np = SqliteApi().sqlite3_bind_parameter_count(s);
  for (int i = 1; i <= np; ++i) {
    const char* pn = SqliteApi().sqlite3_bind_parameter_name(s, i);
    if (!pn || !*pn) continue;  // "?": positional, left null
    // Skips the prefix character, so ":CustNo" is looked up as "custno".
    std::u16string name = LowerCase(U16(pn + 1));
    auto it = FParams.find(name);
    if (it != FParams.end()) {
      BindValue(db, s, i, it->second, ftUnknown);
    } else if (GetMasterSource()) {
      // With the master inactive or lacking the field, the parameter stays unbound, which SQLite
      // treats as NULL; a filter such as "id = :id" then matches no row.
      TField* f = GetMasterSource()->GetActive() ? GetMasterSource()->FindField(name) : nullptr;
      if (f) BindValue(db, s, i, f->Value(), f->GetDataType());
    }
  }

  int cols = SqliteApi().sqlite3_column_count(s);
  // The key: a column named "_rowid_", else a column that is the rowid
  // alias (INTEGER PRIMARY KEY) of the table written to, which stays a field.
  int keyCol = -1;
  bool keyIsField = false;
  for (int c = 0; c < cols && keyCol < 0; ++c)
    if (IsKeyColumn(SqliteApi().sqlite3_column_name(s, c))) keyCol = c;
  if (keyCol < 0 && !FTableName.empty()) {
    std::string table = U8(FTableName);
    for (int c = 0; c < cols && keyCol < 0; ++c) {
      const char* tn = SqliteApi().sqlite3_column_table_name(s, c);
      const char* on = SqliteApi().sqlite3_column_origin_name(s, c);
      // Expressions have no table or origin column, and columns joined in from other tables cannot
      // identify a row of FTableName.
      if (!tn || !on || SqliteApi().sqlite3_stricmp(tn, table.c_str()) != 0) continue;
      const char* type = nullptr;
      int notNull = 0, primary = 0, autoInc = 0;
      // The declared type must be exactly INTEGER, in any case, for a primary key to be an alias
      // of the rowid; a column declared INT PRIMARY KEY is stored separately from it.
      if (SqliteApi().sqlite3_table_column_metadata(db, nullptr, tn, on, &type, nullptr, &notNull, &primary,
                                                    &autoInc) == SQLITE_OK &&
          primary && type && SqliteApi().sqlite3_stricmp(type, "INTEGER") == 0) {
        keyCol = c;
        keyIsField = true;
      }
    }
  }
  if (ADefineFields) {
    FieldDefs().clear();
    FFieldColumn.clear();
    for (int c = 0; c < cols; ++c) {
      // Leaving out a pure key column shifts the numbering, which is why FFieldColumn exists: with
      // the generated SELECT, column 0 is the rowid and field 0 reads column 1.
      if (c == keyCol && !keyIsField) continue;
      const char* cn = SqliteApi().sqlite3_column_name(s, c);
      int size = 0;
      const char* decl = SqliteApi().sqlite3_column_decltype(s, c);
      TFieldType t = TypeFromDecl(decl ? U16(decl) : u"", size);
      FieldDefs().push_back(TFieldDef{cn ? U16(cn) : u"", t, size});
      FFieldColumn.push_back(c);
    }
  }
  FHasKey = keyCol >= 0;

  std::vector<TRecord>& recs = Records();
  recs.clear();
  bool first = true;
  for (;;) {
    int rc = SqliteApi().sqlite3_step(s);
    if (rc == SQLITE_DONE) break;
    if (rc != SQLITE_ROW) CheckRc(db, rc);
    // This has to run before ReadColumn touches the row, since it needs the unconverted storage
    // classes. Later rows are then read as the type the first row set.
    if (first && ADefineFields) {
      // Columns without declared type take the type of their first value.
      for (size_t f = 0; f < FieldDefs().size(); ++f)
        if (FieldDefs()[f].DataType == ftUnknown)
          FieldDefs()[f].DataType = TypeFromStorage(SqliteApi().sqlite3_column_type(s, FFieldColumn[f]));
    }
    first = false;
    TRecord r;
    r.Values.reserve(FFieldColumn.size());
    for (size_t f = 0; f < FFieldColumn.size() && f < FieldDefs().size(); ++f)
      r.Values.push_back(ReadColumn(s, FFieldColumn[f], FieldDefs()[f].DataType));
    // One flag per value, all clear after loading; InternalPost writes only the values whose flag
    // is set.
    r.Modified.assign(r.Values.size(), false);
    if (keyCol >= 0) r.Key = SqliteApi().sqlite3_column_int64(s, keyCol);
    recs.push_back(std::move(r));
  }
  // Types are still unknown here only when the query returned no rows, as the first row settles
  // each of them.
  if (ADefineFields)
    for (TFieldDef& d : FieldDefs())
      if (d.DataType == ftUnknown) d.DataType = ftString;
}

// Builds a statement from the modified values only. With fields b and d changed, an update reads
// SET "b" = ?, "d" = ? WHERE _rowid_ = ?, so the values take parameters 1 and 2 and the key takes
// 3. Field names are used as column names, so they must be those of the table.
void TSQLiteDataSet::InternalPost(TRecord& ARec, bool AInserting) {
  sqlite3* db = Db();
  if (FTableName.empty()) DatabaseError(u"No table to write the record to");
  std::vector<size_t> changed;
  for (size_t i = 0; i < ARec.Values.size() && i < ARec.Modified.size(); ++i)
    if (ARec.Modified[i]) changed.push_back(i);
  std::u16string sql;
  if (AInserting) {
    if (changed.empty()) {
      // SQLite has no form of INSERT with an empty column list, so a record without changes needs
      // DEFAULT VALUES.
      sql = u"INSERT INTO " + QuoteIdentifier(FTableName) + u" DEFAULT VALUES";
    } else {
      std::u16string names, marks;
      for (size_t k = 0; k < changed.size(); ++k) {
        if (k) {
          names += u", ";
          marks += u", ";
        }
        names += QuoteIdentifier(FieldDefs()[changed[k]].Name);
        marks += u"?";
      }
      sql = u"INSERT INTO " + QuoteIdentifier(FTableName) + u" (" + names + u") VALUES (" + marks + u")";
    }
  } else {
    if (changed.empty()) return;
    if (!FHasKey) DatabaseError(u"The record has no _rowid_ column to update it by");
    sql = u"UPDATE " + QuoteIdentifier(FTableName) + u" SET ";
    for (size_t k = 0; k < changed.size(); ++k) {
      if (k) sql += u", ";
      sql += QuoteIdentifier(FieldDefs()[changed[k]].Name) + u" = ?";
    }
    sql += u" WHERE _rowid_ = ?";
  }
  TStmt stmt(db, sql);
  int idx = 1;
  // Walks changed in the same order as the loops that wrote the marks; idx ends one past the last
  // value, which is the key's position in an update.
  for (size_t k : changed) BindValue(db, stmt.Get(), idx++, ARec.Values[k], FieldDefs()[k].DataType);
  if (!AInserting) CheckRc(db, SqliteApi().sqlite3_bind_int64(stmt.Get(), idx, ARec.Key));
  int rc = SqliteApi().sqlite3_step(stmt.Get());
  // CheckRc lets SQLITE_ROW pass, so a row coming back from a write is handed over as SQLITE_ERROR
  // to make it throw.
  if (rc != SQLITE_DONE) CheckRc(db, rc == SQLITE_ROW ? SQLITE_ERROR : rc);
  // Stores the new rowid in the record so that a later update or delete can find the row.
  if (AInserting) ARec.Key = SqliteApi().sqlite3_last_insert_rowid(db);
}

// Uses nothing of the record but its key. A key that no longer matches a row raises no error,
// because the DELETE still completes.
void TSQLiteDataSet::InternalDelete(const TRecord& ARec) {
  sqlite3* db = Db();
  if (FTableName.empty()) DatabaseError(u"No table to delete the record from");
  if (!FHasKey) DatabaseError(u"The record has no _rowid_ column to delete it by");
  TStmt stmt(db, u"DELETE FROM " + QuoteIdentifier(FTableName) + u" WHERE _rowid_ = ?");
  CheckRc(db, SqliteApi().sqlite3_bind_int64(stmt.Get(), 1, ARec.Key));
  CheckRc(db, SqliteApi().sqlite3_step(stmt.Get()));
}
