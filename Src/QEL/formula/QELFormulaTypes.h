// The built-in function table and the token size table.
//
// Every built-in function has an identifier (below 800 the identifier the
// binary spreadsheet file format gives it; from 800 on this library's own
// numbering), an upper-case name as written in formulas, a least and a
// greatest argument count (254 = no practical upper limit) and, for most
// rows, a record of argument classes. A row whose least and greatest count
// are equal is a fixed-argument function: the encoder writes its call
// without a count. The argument classes are published for callers; neither
// the encoder nor the evaluator reads them (each function reads its
// arguments itself).
//
// G_XLSExcelFuncNames() is the one process-wide table, built on first use
// and read-only afterwards, so any thread may read it. G_XLSPtgsSize holds
// the byte size of each token id of the token code format (see
// QELEncodeFmla.h), -1 for an id of variable or unknown size.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "Platform/Types.h"

class THashedStringList;

enum TXLSExcelFuncType : uint8_t { xeftNormal = 0, xeftArray = 1 };

// The class of one argument or of the result.
enum TXLSExcelFuncArgType : uint8_t {
  xefatNone = 0,
  xefatRef,    // a single-cell reference
  xefatArea,   // an area or an array
  xefatRange,  // a range given to criteria functions
  xefatValue,  // a plain value
};

inline constexpr int XLSExcelFuncMaxArgClasses = 11;
// ArgCount of a class record that classifies no argument (any number).
inline constexpr int32_t XLSExcelFuncAnyArgs = 255;

// The argument classes of one function.
struct TXLSExcelFuncArgs {
  int32_t FuncId;
  int32_t ArgCount;  // classified arguments; 255: any number, none classified
  TXLSExcelFuncArgType Result;
  std::array<TXLSExcelFuncArgType, XLSExcelFuncMaxArgClasses> Args;
};
using PXLSExcelFuncArgs = const TXLSExcelFuncArgs*;

// One row of the table.
struct TXc12FuncData {
  TXLSExcelFuncType Type_;  // only MINVERSE is xeftArray
  PXLSExcelFuncArgs Args;   // nil for the rows without classes
  int32_t Id;
  int32_t Min;
  int32_t Max;
  std::u16string_view Name;
};
using PXc12FuncData = const TXc12FuncData*;

inline constexpr int32_t XLSExcelFuncIdCount = 873;  // identifiers 0..872
inline constexpr int32_t XLSExcelFuncRowCount = 327;
inline constexpr int32_t XLSExcelFuncArgsCount = 261;

// The name list: entry i holds the name of identifier i and its row (an
// empty name and no row for an unused identifier). Names are found through
// a hash, without regard to case.
class TXLSExcelFuncNames : public TObject {
 public:
  TXLSExcelFuncNames();
  ~TXLSExcelFuncNames() override;
  TXLSExcelFuncNames(const TXLSExcelFuncNames&) = delete;
  TXLSExcelFuncNames& operator=(const TXLSExcelFuncNames&) = delete;

  // 873.
  int32_t Count() const;
  // The identifier of the function named AName (any case); -1 when no row
  // has that name.
  int32_t FindId(std::u16string_view AName) const;
  // The name of AId; '' for an unused identifier. Outside 0..872 raises
  // EStringListError "List index out of bounds (%d)".
  std::u16string FindName(int32_t AId) const;
  // AMin and AMax of the row; True when they are equal. ArgCount(AId) is the
  // row's Min. These and FixedArgs raise QELException
  // "Unknown function id "%d"" when the identifier has no row.
  bool ArgCount(int32_t AId, int32_t& AMin, int32_t& AMax) const;
  int32_t ArgCount(int32_t AId) const;
  bool FixedArgs(int32_t AId) const;
  // The row of identifier AIndex, nil for an unused one; outside 0..872
  // raises like FindName.
  PXc12FuncData GetItems(int32_t AIndex) const;
  // The row, nil for an unused identifier and for any AId outside 0..872
  // (never raises).
  PXc12FuncData Find(int32_t AId) const;

 private:
  PXc12FuncData RowOf(int32_t AId) const;  // raises "Unknown function id"

  std::unique_ptr<THashedStringList> FList;
  std::array<PXc12FuncData, XLSExcelFuncIdCount> FRows;  // the row of each identifier, nil if unused
};

// The process-wide table.
const TXLSExcelFuncNames& G_XLSExcelFuncNames();

// The constant data behind the table, in table order.
const std::array<TXc12FuncData, XLSExcelFuncRowCount>& XLSExcelFuncRows();
const std::array<TXLSExcelFuncArgs, XLSExcelFuncArgsCount>& XLSExcelFuncArgRecords();

// Byte size of each token id (id byte included); -1 for a token of variable
// size or an id without a fixed size.
extern const std::array<int32_t, 256> G_XLSPtgsSize;
