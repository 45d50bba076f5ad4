// Data sets: a cursor over records of typed fields, as the host's database
// layer offers them to reports and form filling.
//
// TDataSet keeps its records in memory once opened; the back end decides
// where they come from (TClientDataSet: the host fills them; the SQLite data
// set: a query) and where a posted record goes. One record is current; the
// cursor moves with First/Next/Prior/Last and reports Eof/Bof.
//
// Editing follows the platform's state machine: Edit (or Append/Insert)
// opens a buffer of the current record (or a blank one), field writes go to
// that buffer, Post stores it and returns to browsing, Cancel drops it.
// Edit on an empty data set inserts a new record instead. Writing a field
// outside the edit or insert state raises EDatabaseError.
//
// A data set may have detail data sets (master-detail): each detail is told
// when its master's current record changes and refreshes itself from it.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Platform/QELException.h"
#include "Platform/Types.h"

class TStream;

class EDatabaseError : public QELException { using QELException::QELException; };

// Field types in the platform's order (a subset; the names are the
// platform's).
enum TFieldType : uint8_t {
  ftUnknown, ftString, ftSmallint, ftInteger, ftWord, ftBoolean, ftFloat, ftCurrency,
  ftBCD, ftDate, ftTime, ftDateTime, ftBytes, ftVarBytes, ftAutoInc, ftBlob, ftMemo,
  ftGraphic, ftFmtMemo, ftWideString, ftLargeint, ftVariant, ftTimeStamp, ftFMTBcd,
  ftWideMemo, ftLongWord, ftShortint, ftByte, ftExtended, ftTimeStampOffset, ftSingle
};

enum TDataSetState : uint8_t { dsInactive, dsBrowse, dsEdit, dsInsert };

// True for the integer, floating, currency, BCD, date/time and variant
// types (the ones a report aggregates and formats with number masks).
bool IsNumericFieldType(TFieldType AType);
// True for the types whose value is a byte or text stream (blob, memo,
// graphic, formatted and wide memo).
bool IsBlobFieldType(TFieldType AType);

// One value of a record: null, or an integer, float, Boolean, text or bytes
// according to the field's type.
struct TFieldValue {
  enum TKind : uint8_t { vkNull, vkInteger, vkFloat, vkBoolean, vkText, vkBytes };
  TKind Kind = vkNull;
  int64_t I = 0;
  double F = 0;
  bool B = false;
  std::u16string Text;
  std::string Bytes;
};

class TDataSet;

class TFieldDef {
 public:
  std::u16string Name;
  TFieldType DataType = ftUnknown;
  int Size = 0;  // characters of a string field; 0 otherwise
};

class TField : public TObject {
 public:
  TField(TDataSet* ADataSet, std::u16string AFieldName, TFieldType AType, int ASize, int AIndex);

  const std::u16string& GetFieldName() const { return FFieldName; }
  TFieldType GetDataType() const { return FDataType; }
  int GetSize() const { return FSize; }
  int GetIndex() const { return FIndex; }
  TDataSet* GetDataSet() const { return FDataSet; }
  bool IsBlob() const { return IsBlobFieldType(FDataType); }
  bool IsNumeric() const { return IsNumericFieldType(FDataType); }

  // Reads of the current record (or the edit buffer while editing). A null
  // value reads as "", 0, false. A text that is no number raises
  // EConvertError when read as a number.
  bool IsNull() const;
  std::u16string GetAsString() const;
  int64_t GetAsLargeInt() const;
  int32_t GetAsInteger() const;
  double GetAsFloat() const;
  bool GetAsBoolean() const;
  TDateTime GetAsDateTime() const;
  // The bytes of a blob field (text fields: their UTF-8 text).
  std::string GetAsBytes() const;
  // Writes the bytes of a blob field at AStream's position.
  void SaveToStream(TStream& AStream) const;

  // Writes need the edit or insert state. A string field keeps at most Size
  // characters when Size is above 0. A text written to a numeric, Boolean or
  // date field is converted (EConvertError when it is none).
  void SetAsString(const std::u16string& AValue);
  void SetAsInteger(int64_t AValue);
  void SetAsFloat(double AValue);
  void SetAsBoolean(bool AValue);
  void SetAsDateTime(TDateTime AValue);
  void SetAsBytes(const std::string& AValue);
  // Replaces the value with all bytes of AStream from its start.
  void LoadFromStream(TStream& AStream);
  void Clear();

  const TFieldValue& Value() const;
  void SetValue(const TFieldValue& AValue);

 private:
  TDataSet* FDataSet;
  std::u16string FFieldName;
  TFieldType FDataType;
  int FSize;
  int FIndex;
};

class TDataSet : public TObject {
 public:
  TDataSet();
  ~TDataSet() override;
  TDataSet(const TDataSet&) = delete;
  TDataSet& operator=(const TDataSet&) = delete;

  const std::u16string& GetName() const { return FName; }
  void SetName(const std::u16string& AName) { FName = AName; }

  // Field definitions; changing them needs an inactive data set.
  std::vector<TFieldDef>& FieldDefs() { return FFieldDefs; }
  const std::vector<TFieldDef>& FieldDefs() const { return FFieldDefs; }
  void AddFieldDef(const std::u16string& AName, TFieldType AType, int ASize = 0);
  // The definition named so (ignoring case) or nullptr.
  const TFieldDef* FindFieldDef(const std::u16string& AName) const;

  void Open();
  void Close();
  bool GetActive() const { return FState != dsInactive; }
  void SetActive(bool AValue);
  TDataSetState GetState() const { return FState; }

  void First();
  void Next();
  void Prior();
  void Last();
  bool Eof() const { return FEof; }
  bool Bof() const { return FBof; }
  bool IsEmpty() const { return FRecords.empty(); }
  int GetRecordCount() const { return int(FRecords.size()); }
  // 1-based number of the current record; 0 when there is none.
  int GetRecNo() const;

  void Edit();
  void Append();
  void Insert() { Append(); }
  void Post();
  void Cancel();
  // Removes the current record (the back end first).
  void Delete();

  int FieldCount() const { return int(FFields.size()); }
  TField* Fields(int AIndex) const;
  // The field named so, ignoring case, or nullptr.
  TField* FindField(const std::u16string& AName) const;
  // As FindField; raises EDatabaseError "Field '%s' not found" when none.
  TField* FieldByName(const std::u16string& AName) const;

  // Read-only data sets refuse Edit, Append and Delete.
  bool GetReadOnly() const { return FReadOnly; }
  void SetReadOnly(bool AValue) { FReadOnly = AValue; }

  // Master-detail. The master does not own its details; a detail detaches
  // itself when it dies or gets another master.
  TDataSet* GetMasterSource() const { return FMaster; }
  void SetMasterSource(TDataSet* AMaster);
  const std::vector<TDataSet*>& GetDetailDataSets() const { return FDetails; }

  // Called after every change of the current record (scroll, post, open).
  std::function<void(TDataSet*)> AfterScroll;

  // Internal access of the fields.
  const TFieldValue& CurrentValue(int AIndex) const;
  void SetCurrentValue(int AIndex, const TFieldValue& AValue);

 protected:
  // A record and which of its values were written while editing.
  struct TRecord {
    std::vector<TFieldValue> Values;
    std::vector<bool> Modified;
    int64_t Key = 0;  // back-end key (SQLite rowid)
  };

  // Back-end hooks. InternalOpen fills the field definitions (when the back
  // end knows them) and the records; InternalPost stores ARec (its key may
  // be set); InternalDelete removes the record from the store.
  virtual void InternalOpen() {}
  virtual void InternalClose() {}
  virtual void InternalPost(TRecord& ARec, bool AInserting) { (void)ARec; (void)AInserting; }
  virtual void InternalDelete(const TRecord& ARec) { (void)ARec; }
  // A master's current record changed: a detail reloads its records.
  virtual void MasterChanged() {}

  void CreateFields();
  std::vector<TRecord>& Records() { return FRecords; }
  // After the records were replaced: to the first record, notifications.
  void ResetCursor();
  void DoAfterScroll();
  [[noreturn]] void DatabaseError(const std::u16string& AMessage) const;

 private:
  void CheckActive() const;
  void CheckBrowse() const;
  void CheckModify() const;
  std::vector<TFieldValue>& Buffer();
  const std::vector<TFieldValue>& Buffer() const;

  std::u16string FName;
  std::vector<TFieldDef> FFieldDefs;
  std::vector<std::unique_ptr<TField>> FFields;
  std::vector<TRecord> FRecords;
  TRecord FEditRec;
  int FCur = -1;
  bool FEof = true;
  bool FBof = true;
  TDataSetState FState = dsInactive;
  bool FReadOnly = false;
  TDataSet* FMaster = nullptr;
  std::vector<TDataSet*> FDetails;
};

// A data set held in memory: the host defines its fields, calls
// CreateDataSet and appends records.
class TClientDataSet : public TDataSet {
 public:
  TClientDataSet() = default;
  // Opens the data set empty with the current field definitions.
  void CreateDataSet() { Open(); }
  // Removes every record (the data set stays open).
  void EmptyDataSet();
};

// Date and time values as ISO 8601 text ("2026-12-13", "08:15:00",
// "2026-12-13 08:15:00"; milliseconds as ".123" when not 0), the form a
// database stores them in. The reader takes any of these forms, also with
// "T" between date and time.
std::u16string DateTimeToISOText(TDateTime AValue, TFieldType AType);
bool TryISOTextToDateTime(std::u16string_view AText, TDateTime& AValue);
