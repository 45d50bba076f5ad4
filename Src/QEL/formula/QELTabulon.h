// The formula engine's evaluation context and its error kinds.
//
// Formulas here serve formula fields and report formulas: there is no
// worksheet, so the context carries an empty cell store. This unit holds the
// part of the context the document model needs to set up a field update;
// the formula engine fills in the cell-store interface and the A1 readers.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string_view>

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
extern const std::array<std::u16string_view, 9> Xc12CellErrorNames;

// The used range of a cell store (inclusive, 0-based).
struct TXLSCellArea {
  int32_t Row1 = 0;
  int32_t Row2 = 0;
  int32_t Col1 = 0;
  int32_t Col2 = 0;
};

// The cell store of a context. In this system it holds no cells: every cell
// reads as not existing and the used range is the single cell A1.
class TXLSCellMMU : public TObject {
 public:
  const TXLSCellArea& GetDimension() const { return FDimension; }

 private:
  TXLSCellArea FDimension;
};

// The evaluation context of one field update or one report: the error
// manager that tokenizer and encoder report to (not owned; it must outlive
// the context) and an empty cell store (owned).
class TXc12Manager : public TObject {
 public:
  explicit TXc12Manager(TQELErrorManager* AErrors);
  ~TXc12Manager() override;
  TXc12Manager(const TXc12Manager&) = delete;
  TXc12Manager& operator=(const TXc12Manager&) = delete;

  TQELErrorManager* GetErrors() const { return FErrors; }
  TXLSCellMMU* GetCells() const { return FCells.get(); }
  // Index of a named object (bookmark, sheet): 0 for every name here.
  int32_t FindBookmark(std::u16string_view AName) const;
  // Index of a table: -1 for every name here.
  int32_t FindTable(std::u16string_view AName) const;

 private:
  TQELErrorManager* FErrors;
  std::unique_ptr<TXLSCellMMU> FCells;
};
