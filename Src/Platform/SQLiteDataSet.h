// Data sets over SQLite databases.
//
// Safe forms: SQL text comes from the host only. Values of records (and of
// a master record feeding a detail query) are always bound as parameters,
// never pasted into SQL; the statements the data set writes itself
// (UPDATE, INSERT, DELETE) quote every identifier.
//
// A data set runs the host's SELECT when opened and holds its rows. Field
// types come from the declared column types ("INTEGER", "VARCHAR(40)",
// "REAL", "BLOB", "DATE" ...); a column without declaration takes the type
// of its first value. The record key is a result column named "_rowid_"
// (any case; it is no field), else a column that is the INTEGER PRIMARY
// KEY of the table written to (it stays a field). With a key an edited
// record is written back with UPDATE ... WHERE _rowid_ = ?; appended
// records are INSERTed. With only a table name and no SQL, the data set
// selects the table with its key.
//
// Master-detail: a detail's SQL names parameters (":customer_id"); each one
// is bound from the host's parameter of that name or else from the master's
// field of that name, and the detail query runs again for each master
// record.
//
// Data sets are read-only unless the host clears ReadOnly; the database
// must then be opened writable.
#pragma once

#include <map>
#include <string>

#include "Platform/DataSet.h"

struct sqlite3;

class TSQLiteDatabase : public TObject {
 public:
  TSQLiteDatabase() = default;
  ~TSQLiteDatabase() override;
  TSQLiteDatabase(const TSQLiteDatabase&) = delete;
  TSQLiteDatabase& operator=(const TSQLiteDatabase&) = delete;

  // Opens an existing database file (read-only unless AWritable). Raises
  // EDatabaseError with SQLite's message when it cannot be opened.
  void Open(const std::u16string& AFileName, bool AWritable = false);
  void Close();
  bool GetConnected() const { return FDb != nullptr; }
  // Runs host SQL text without result rows (several statements allowed).
  void ExecSQL(const std::u16string& ASQL);
  sqlite3* Handle() const { return FDb; }

 private:
  sqlite3* FDb = nullptr;
};

class TSQLiteDataSet : public TDataSet {
 public:
  TSQLiteDataSet();

  TSQLiteDatabase* GetDatabase() const { return FDatabase; }
  void SetDatabase(TSQLiteDatabase* ADatabase) { FDatabase = ADatabase; }
  const std::u16string& GetSQL() const { return FSQL; }
  void SetSQL(const std::u16string& ASQL) { FSQL = ASQL; }
  // The table written to by Post and Delete.
  const std::u16string& GetTableName() const { return FTableName; }
  void SetTableName(const std::u16string& AName) { FTableName = AName; }

  // A parameter value for the SQL (name without ":", "@" or "$"; any case).
  void SetParam(const std::u16string& AName, const TFieldValue& AValue);
  void ClearParams() { FParams.clear(); }

  // The double-quoted form of an identifier ("a""b" for a"b).
  static std::u16string QuoteIdentifier(const std::u16string& AName);

 protected:
  void InternalOpen() override;
  void InternalClose() override;
  void InternalPost(TRecord& ARec, bool AInserting) override;
  void InternalDelete(const TRecord& ARec) override;
  void MasterChanged() override;

 private:
  void LoadRows(bool ADefineFields);
  sqlite3* Db() const;

  TSQLiteDatabase* FDatabase = nullptr;
  std::u16string FSQL;
  std::u16string FTableName;
  std::map<std::u16string, TFieldValue> FParams;  // lower-cased names
  std::vector<int> FFieldColumn;                  // result column of each field
  bool FHasKey = false;
};
