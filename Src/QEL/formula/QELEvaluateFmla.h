// The formula value and the formula evaluator.
//
// So far this unit carries what the document model needs to update formula
// fields: the value record, and an evaluator it can create over a context
// and call. Running token code is the formula engine's, which fills in
// Evaluate without changing its callers. Until then Evaluate answers, like
// the full evaluator will for these inputs:
//  - empty token code: QELException "Empty stack" (nothing to take a result from);
//  - a token id 0: QELException "Illegal ptgs";
// and for any other token code it raises EXLSFormulaNotAvailable
// ("Formula evaluation is not available"), so a caller sees a clear failure
// rather than a made-up value.
#pragma once

#include <cstdint>
#include <string>

#include "Platform/QELException.h"
#include "Platform/Types.h"
#include "QEL/formula/QELEncodeFmla.h"
#include "QEL/formula/QELTabulon.h"

// What a formula value holds.
enum TXLSFormulaValueType : uint8_t {
  xfvtUnknown = 0,  // no value (an empty cell, a missing argument)
  xfvtFloat,
  xfvtBoolean,
  xfvtError,
  xfvtString,
};

// Whether a value is plain or a reference.
enum TXLSFormulaRefType : uint8_t { xfrtNone = 0, xfrtRef, xfrtArea };

// One formula value, copied by value. A plain value carries its kind and
// value; a one-cell reference its coordinates and the cell's value; an area
// only its inclusive corners.
struct TXLSFormulaValue {
  bool Empty = false;  // a cell reference: the cell does not exist
  TXLSFormulaRefType RefType = xfrtNone;
  TXLSCellMMU* Cells = nullptr;  // the store a reference points into (not owned)
  int32_t Col1 = 0;
  int32_t Col2 = 0;
  int32_t Row1 = 0;
  int32_t Row2 = 0;
  std::u16string vStr;
  TXLSFormulaValueType ValType = xfvtUnknown;
  double vFloat = 0;
  bool vBool = false;
  TXc12CellError vErr = errUnknown;
};

// ---- A1 text writers ----------------------------------------------------------
// Column letters: 0..25 one letter, 26..701 two, from 702 three ('XFD' is
// 16383). The writers do not check the range.

std::u16string ColToRefStr(int32_t ACol, bool AAbsolute);
std::u16string RowToRefStr(int32_t ARow, bool AAbsolute);
std::u16string ColRowToRefStr(int32_t ACol, int32_t ARow);
std::u16string ColRowToRefStr(int32_t ACol, int32_t ARow, bool AAbsCol, bool AAbsRow);
// '$A:$C' / '$1:$3'.
std::u16string ColsToRefStr(int32_t ACol1, int32_t ACol2, bool AAbsolute);
std::u16string RowsToRefStr(int32_t ARow1, int32_t ARow2, bool AAbsolute);
// 'A1:B3'.
std::u16string AreaToRefStr(int32_t ACol1, int32_t ARow1, int32_t ACol2, int32_t ARow2);
std::u16string AreaToRefStr(int32_t ACol1, int32_t ARow1, int32_t ACol2, int32_t ARow2, bool AAbsCol1,
                            bool AAbsRow1, bool AAbsCol2, bool AAbsRow2);
// One cell when both corners are equal, else as AreaToRefStr.
std::u16string ShortAreaToRefStr(int32_t ACol1, int32_t ARow1, int32_t ACol2, int32_t ARow2);

// Token code the evaluator cannot run (yet).
class EXLSFormulaNotAvailable : public QELException {
  using QELException::QELException;
};

// Evaluates token code over a context (not owned; it must outlive the
// evaluator). One evaluator may run any number of formulas in turn.
class TXLSFormulaEvaluator : public TObject {
 public:
  explicit TXLSFormulaEvaluator(TXc12Manager* AManager);
  ~TXLSFormulaEvaluator() override;
  TXLSFormulaEvaluator(const TXLSFormulaEvaluator&) = delete;
  TXLSFormulaEvaluator& operator=(const TXLSFormulaEvaluator&) = delete;

  // Runs APtgsSize bytes of token code at APtgs for the evaluation cell
  // (ASheetIndex, ACol, ARow); this system passes 0, 0, 0. See the unit's
  // comment for what raises.
  TXLSFormulaValue Evaluate(int32_t ASheetIndex, int32_t ACol, int32_t ARow, const uint8_t* APtgs,
                            int32_t APtgsSize);

  TXc12Manager* GetManager() const { return FManager; }
  // Set by functions whose result depends on the moment or on chance;
  // cleared at the start of every evaluation.
  bool GetVolatile() const { return FVolatile; }

 private:
  TXc12Manager* FManager;
  int32_t FSheetIndex = 0;
  int32_t FCol = 0;
  int32_t FRow = 0;
  bool FVolatile = false;
};
