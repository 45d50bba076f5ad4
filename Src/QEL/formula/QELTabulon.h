// The formula engine's error kinds, its evaluation context and cell store,
// and the readers of A1 reference text.
//
// Formulas here serve formula fields and report formulas: there is no
// worksheet. The context therefore carries the empty cell store, in which
// every cell reads as not existing and the used range is the single cell A1.
// The store is an interface: the rest of the engine reads cells only through
// it, so a host (or a later spreadsheet layer) can plug in a store with
// cells through TXc12Manager::SetCells.
//
// All column and row indexes are 0-based: column 0 is A, row 0 is row 1.
// The A1 readers accept the large grid (columns 0..16383 = A..XFD, rows
// 0..1048575); they expect upper-case letters, callers upper-case first.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "Platform/FormatSettings.h"
#include "Platform/Types.h"

class TQELErrorManager;

// Formula error values, with their texts in Xc12CellErrorNames.
enum TXc12CellError : uint8_t {
  errUnknown = 0,  // also "no error" where a function answers an error kind
  errNull,
  errDiv0,
  errValue,
  errRef,
  errName,
  errNum,
  errNA,
  errGettingData,
};
inline constexpr int Xc12CellErrorCount = 9;
extern const std::array<std::u16string_view, Xc12CellErrorCount> Xc12CellErrorNames;

// The largest column and row index of the grid the A1 readers accept.
inline constexpr int32_t XLSMaxCol = 16383;
inline constexpr int32_t XLSMaxRow = 1048575;

// What a store reports for a cell. The formula kinds carry the formula's
// last result of the named kind.
enum TXLSCellType : uint8_t {
  xctNone = 0,
  xctBlank,
  xctBoolean,
  xctError,
  xctString,
  xctFloat,
  xctFloatFormula,
  xctStringFormula,
  xctBooleanFormula,
  xctErrorFormula,
};

// The used range of a cell store (inclusive, 0-based).
struct TXLSCellArea {
  int32_t Row1 = 0;
  int32_t Row2 = 0;
  int32_t Col1 = 0;
  int32_t Col2 = 0;
};

// An opaque handle to one cell: FindCell fills it, the per-cell getters
// take it. Only the store that filled it knows what the fields mean.
struct TXLSCellItem {
  const void* Data = nullptr;
  int64_t Index = 0;
};

// The cell store of a context. This base class is the empty store: no cell
// exists, every getter answers its empty value and the used range is A1.
// A store with cells overrides the virtual operations; the overloads by
// column and row are built on them.
class TXLSCellMMU : public TObject {
 public:
  TXLSCellMMU() = default;
  TXLSCellMMU(const TXLSCellMMU&) = delete;
  TXLSCellMMU& operator=(const TXLSCellMMU&) = delete;

  // True and ACell filled when the cell exists.
  virtual bool FindCell(int32_t ACol, int32_t ARow, TXLSCellItem& ACell) const;
  virtual TXLSCellType CellType(const TXLSCellItem& ACell) const;
  virtual bool GetBoolean(const TXLSCellItem& ACell) const;
  virtual double GetFloat(const TXLSCellItem& ACell) const;
  virtual TXc12CellError GetError(const TXLSCellItem& ACell) const;
  virtual std::u16string GetString(const TXLSCellItem& ACell) const;
  virtual bool GetFormulaValBoolean(const TXLSCellItem& ACell) const;
  virtual double GetFormulaValFloat(const TXLSCellItem& ACell) const;
  virtual TXc12CellError GetFormulaValError(const TXLSCellItem& ACell) const;
  virtual std::u16string GetFormulaValString(const TXLSCellItem& ACell) const;
  // The used range; all four bounds 0 for the empty store.
  virtual TXLSCellArea GetDimension() const;

  // By position. GetBoolean / GetError: True and AValue set when the cell
  // holds a logical value / an error (also as a formula result), else False
  // and AValue untouched. GetString: True when the cell holds text, AValue
  // the text ('' otherwise). GetFloat: the number of a number cell, 0.0
  // otherwise.
  bool GetBoolean(int32_t ACol, int32_t ARow, bool& AValue) const;
  bool GetError(int32_t ACol, int32_t ARow, TXc12CellError& AValue) const;
  double GetFloat(int32_t ACol, int32_t ARow) const;
  bool GetString(int32_t ACol, int32_t ARow, std::u16string& AValue) const;
  // The cell as a number: errUnknown (no error) and AIsEmpty True with 0.0
  // for a missing or blank cell; a logical value gives 1 or 0, a number
  // itself, an error cell its error; text is not a number here (AIsEmpty
  // True, 0.0).
  TXc12CellError AsFloat(int32_t ACol, int32_t ARow, double& AResult, bool& AIsEmpty) const;

  // The used range, as a property (the same as GetDimension).
  TXLSCellArea Dimension() const { return GetDimension(); }
};

// A cell store with cells, kept in memory: what a host (or a test) puts in
// is what formulas read. Formula cells carry their last result and its
// kind. The used range spans every cell put in (A1 while there is none).
class TXLSCellStore : public TXLSCellMMU {
 public:
  TXLSCellStore() = default;

  void SetBlank(int32_t ACol, int32_t ARow);
  void SetFloat(int32_t ACol, int32_t ARow, double AValue);
  void SetString(int32_t ACol, int32_t ARow, const std::u16string& AValue);
  void SetBoolean(int32_t ACol, int32_t ARow, bool AValue);
  void SetError(int32_t ACol, int32_t ARow, TXc12CellError AValue);
  // A formula cell's last result of the kind AType gives (one of the
  // formula kinds); the value of that kind is taken from the matching
  // argument.
  void SetFormulaResult(int32_t ACol, int32_t ARow, TXLSCellType AType, double AFloat, const std::u16string& AString,
                        bool ABoolean, TXc12CellError AError);
  // Removes a cell (the used range keeps its extent).
  void Delete(int32_t ACol, int32_t ARow);
  size_t Count() const { return FCells.size(); }

  bool FindCell(int32_t ACol, int32_t ARow, TXLSCellItem& ACell) const override;
  TXLSCellType CellType(const TXLSCellItem& ACell) const override;
  bool GetBoolean(const TXLSCellItem& ACell) const override;
  double GetFloat(const TXLSCellItem& ACell) const override;
  TXc12CellError GetError(const TXLSCellItem& ACell) const override;
  std::u16string GetString(const TXLSCellItem& ACell) const override;
  bool GetFormulaValBoolean(const TXLSCellItem& ACell) const override;
  double GetFormulaValFloat(const TXLSCellItem& ACell) const override;
  TXc12CellError GetFormulaValError(const TXLSCellItem& ACell) const override;
  std::u16string GetFormulaValString(const TXLSCellItem& ACell) const override;
  TXLSCellArea GetDimension() const override;

  using TXLSCellMMU::GetBoolean;
  using TXLSCellMMU::GetError;
  using TXLSCellMMU::GetFloat;
  using TXLSCellMMU::GetString;

 private:
  struct TCell {
    TXLSCellType Type = xctBlank;
    double Float = 0;
    bool Boolean = false;
    TXc12CellError Error = errUnknown;
    std::u16string String;
  };
  TCell& Put(int32_t ACol, int32_t ARow);
  static uint64_t Key(int32_t ACol, int32_t ARow) { return uint64_t(uint32_t(ARow)) << 32 | uint32_t(ACol); }
  const TCell* Cell(const TXLSCellItem& ACell) const { return static_cast<const TCell*>(ACell.Data); }

  std::map<uint64_t, TCell> FCells;
  TXLSCellArea FDimension;
  bool FHasCells = false;
};

// The evaluation context of one field update or one report: the error
// manager tokenizer, encoder and function dispatch report to (not owned; it
// must outlive the context), the cell store (owned; the empty store unless
// a caller plugs in another) and the locale settings the conversions
// between text and numbers use (default "." and ",").
class TXc12Manager : public TObject {
 public:
  explicit TXc12Manager(TQELErrorManager* AErrors);
  ~TXc12Manager() override;
  TXc12Manager(const TXc12Manager&) = delete;
  TXc12Manager& operator=(const TXc12Manager&) = delete;

  TQELErrorManager* GetErrors() const { return FErrors; }
  TXLSCellMMU* GetCells() const { return FCells.get(); }
  // Replaces the store (nil puts the empty store back). Values already
  // taken from the old store must not be used afterwards.
  void SetCells(std::unique_ptr<TXLSCellMMU> ACells);

  const TFormatSettings& GetFormatSettings() const { return FFormatSettings; }
  void SetFormatSettings(const TFormatSettings& AValue) { FFormatSettings = AValue; }

  // The moment NOW and TODAY read (local date and time as a day serial).
  // Unset, the system clock; tests set a fixed clock.
  TDateTime GetNow() const;
  void SetClock(std::function<TDateTime()> AClock) { FClock = std::move(AClock); }
  // RAND's generator, one per context: the next whole number in
  // 0..2147483646. Seeded from the system's random source unless a seed is
  // set (tests).
  uint32_t NextRandom();
  void SetRandomSeed(uint64_t ASeed);

  // Index of a named object (bookmark, sheet): 0 for every name here.
  virtual int32_t FindBookmark(std::u16string_view AName) const;
  // Index of a table: -1 for every name here.
  virtual int32_t FindTable(std::u16string_view AName) const;

 private:
  TQELErrorManager* FErrors;
  std::unique_ptr<TXLSCellMMU> FCells;
  TFormatSettings FFormatSettings;
  std::function<TDateTime()> FClock;
  uint64_t FRandomState = 0;
  bool FRandomSeeded = false;
};

// ---- A1 text readers ----------------------------------------------------------
// None raises; a malformed text answers False and the out values are then
// unspecified.

// Column letters, optionally after "$": one to three letters, index <= 16383.
bool ColStrToCol(std::u16string_view S, int32_t& ACol);
// Row digits, optionally after "$": digits only, index in 0..1048575.
bool RowStrToRow(std::u16string_view S, int32_t& ARow);
// One cell: 'A1', '$A1', 'A$1', '$A$1'.
bool RefStrToColRow(std::u16string_view S, int32_t& ACol, int32_t& ARow);
bool RefStrToColRow(std::u16string_view S, int32_t& ACol, int32_t& ARow, bool& AAbsCol, bool& AAbsRow);
// A cell, an area 'A1:B3', whole columns 'A:C' or whole rows '1:3', with an
// optional sheet prefix ('Sheet1!', ignored).
bool AreaStrToColRow(std::u16string_view S, int32_t& ACol1, int32_t& ARow1, int32_t& ACol2, int32_t& ARow2);
// Two cells joined by ":" only, with the "$" marks of both corners.
bool AreaStrToColRow(std::u16string_view S, int32_t& ACol1, int32_t& ARow1, int32_t& ACol2, int32_t& ARow2,
                     bool& AAbsCol1, bool& AAbsRow1, bool& AAbsCol2, bool& AAbsRow2);

// Both columns in 0..16383 and both rows in 0..1048575.
bool IsValidArea(int32_t ACol1, int32_t ARow1, int32_t ACol2, int32_t ARow2);
