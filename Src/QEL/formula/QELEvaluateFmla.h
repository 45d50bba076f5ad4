// The formula value, the value stack, criteria comparison and the formula
// evaluator.
//
// TXLSFormulaEvaluator runs token code (QELEncodeFmla.h) on a TValueStack
// and delivers one value. Operators are applied here; built-in function
// calls go through the function dispatch (DoFunction by id); functions the
// table does not hold and bare names go to the host's OnUserFunction
// handler; INDIRECT is resolved here.
//
// Formula errors are values, never exceptions. Only inconsistent token code
// or stack states raise QELException: "Illegal ptgs" (id 0, an id without
// an action, a token running past the given size), "Empty stack",
// "Missing operand in expression", "Unknown function id "%d"", "Invalid ref
// type in calc formula".
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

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
  // An array of values, made only inside SUMPRODUCT's arguments by an
  // operator or a function of values given an area or another array: its
  // node in the stack's array store (TValueStack::ArrayAt); -1 for every
  // other value. It carries #VALUE! as its value, so whatever else
  // receives it reads an error.
  int32_t Array = -1;
};

// The value of a blank argument (the missing-argument token): a plain value
// of no kind.
inline bool XLSIsMissingArg(const TXLSFormulaValue& AValue)
{
  return AValue.RefType == xfrtNone && AValue.ValType == xfvtUnknown && !AValue.Empty && AValue.Array < 0;
}

// The one rule of a blank argument wherever a value is counted, compared,
// chosen by or read as a number or a logical value: it is the number 0
// (so FALSE). Readers of text take it as the empty text instead.
inline void XLSMissingAsZero(TXLSFormulaValue& AValue)
{
  if (!XLSIsMissingArg(AValue)) return;
  AValue.ValType = xfvtFloat;
  AValue.vFloat = 0;
}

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

class TValueStack;
class TXLSFormulaEvaluator;

// ---- Text as a number ---------------------------------------------------------

// What a text read as a number was written as.
enum TXLSTextNumberKind : uint8_t { xtnNumber = 0, xtnDate, xtnTime };

// The one conversion of a text into a number, wherever a formula wants a
// number or a date from a text (operators, function arguments, criteria,
// VALUE, DATEVALUE and the date functions). Blanks around are ignored.
// Accepted: a number in AFS's format, with thousands separators in groups
// of three, a currency sign (AFS.CurrencyString or "$") before it and a
// sign before either, and a "%" after it (a hundredth), or in parentheses
// for a negative amount ("(1,000)"); a whole number with a fraction ("1
// 1/2"); a date in AFS's order with its separator, or "yyyy-mm-dd", or with
// a month name ("15-Jan-2024", "15 January 2024", "Jan 15, 2024", "Jan
// 2024" for the month's first day), optionally followed by a time; a time
// alone, also of 24 hours or more ("25:00" is a day and an hour). A year of one or two digits is 2000-2029 for 0
// to 29 and 1930-1999 for 30 to 99, as spreadsheets read them. AKind: what
// the text was.
bool XLSTextToNumber(std::u16string_view AText, double& ANumber, const TFormatSettings& AFS,
                     TXLSTextNumberKind* AKind = nullptr);

// -1, 0 or 1 as A is below, equal to or above B. Numbers that differ only
// in their last bits (a relative difference below 2^-48) are equal, as a
// spreadsheet compares them: 0.1 + 0.2 = 0.3. The comparison operators,
// criteria and the lookups compare numbers with it.
int XLSCompareNumbers(double A, double B);

// ---- Sizes and positions of areas -------------------------------------------

// The columns and rows of an area, 0 when its corners are reversed; 1 for
// a plain value or one cell. Counted in 64 bits: corners anywhere in the
// 32-bit range never overflow.
int64_t XLSAreaCols(const TXLSFormulaValue& AValue);
int64_t XLSAreaRows(const TXLSFormulaValue& AValue);

// The positions of arguments walked side by side. Position k is the k-th
// cell of each area counted row by row, left to right, in the area's own
// shape (a plain value or one cell is position 0 alone), so the cells that
// stand at the same place pair up whatever each area's used part is.
// Next visits, in increasing order, only the positions where at least one
// argument has a cell inside its store's used range (or is a plain value
// or one cell): everywhere else every area is empty. A walk therefore
// costs no more than the used range's cuts of its areas, even for whole
// columns or sheets.
class TXLSPositionWalk {
 public:
  // Adds an argument; ASource: the store its area reads (nil: no cells).
  void Add(const TXLSFormulaValue& AValue, const TXLSCellMMU* ASource);
  // The next position to visit; False when none is left.
  bool Next(int64_t& APosition);
  // The cell of AValue's area at APosition; False when AValue is no area or
  // the position lies outside it.
  static bool CellAt(const TXLSFormulaValue& AValue, int64_t APosition, int32_t& ACol, int32_t& ARow);

 private:
  // An argument's cells inside its used range, relative to its area: rows
  // Row..LastRow (Row advances as the walk goes on), columns
  // FirstCol..LastCol, each row Width positions long.
  struct TSide {
    int64_t Width = 1;
    int64_t Row = 0;
    int64_t LastRow = -1;
    int64_t FirstCol = 0;
    int64_t LastCol = -1;
  };
  std::vector<TSide> FSides;
  int64_t FNext = 0;  // the next position to look at
  int64_t FEnd = -1;  // the last position of the stretch being visited
};

// ---- Iterating the values of an argument -----------------------------------

// Walks the values of one argument: a plain value or one cell yields one
// item, an area its cells row by row, left to right, cut to the used range
// of its store. A linked iterator walks a second argument in step: both
// are walked by position (TXLSPositionWalk), a cell outside its used range
// reading as empty, so each item is paired with the cell at the same place
// of the other argument.
class TValStackIterator : public TObject {
 public:
  explicit TValStackIterator(TValueStack* AOwner);
  ~TValStackIterator() override;
  TValStackIterator(const TValStackIterator&) = delete;
  TValStackIterator& operator=(const TValStackIterator&) = delete;

  // Starts a walk over AValue and frees any linked iterator. With
  // AHaltOnError (and errors not ignored) an error item ends the walk after
  // it has been delivered.
  void BeginIterate(const TXLSFormulaValue& AValue, bool AHaltOnError);
  // Starts this iterator over AValue1 and a linked one over AValue2, both
  // walked by position. With errors ignored, a position where either holds
  // an error is passed over.
  void BeginIterate(const TXLSFormulaValue& AValue1, const TXLSFormulaValue& AValue2, bool AHaltOnError);
  // The next item of this iterator and, if linked, the linked one's item at
  // the same position; True while there is one.
  bool Next();
  // Next until ResIsFloat / ResIsFloatA / ResIsNotEmpty holds; False at the end.
  bool NextFloat();
  bool NextFloatA();
  bool NextNotEmpty();
  // The current item is a number (and so is the linked one's).
  bool ResIsFloat() const;
  // A number, a logical value or a text (and so is the linked one's).
  bool ResIsFloatA() const;
  // Has a value, and the linked iterator's current item is a number.
  bool ResIsNotEmpty() const;
  // The current item, or else the linked one's, is an error.
  bool ResIsError(TXc12CellError& AError) const;
  // The current number; a logical TRUE gives 1, anything else 0.
  double AsFloatA() const;
  void AddLinked();
  void Clear();

  const TXLSFormulaValue& GetResult() const { return FResult; }
  TValStackIterator* GetLinked() const { return FLinked.get(); }
  bool GetIgnoreHidden() const { return FIgnoreHidden; }
  void SetIgnoreHidden(bool AValue) { FIgnoreHidden = AValue; }
  bool GetIgnoreError() const { return FIgnoreError; }
  void SetIgnoreError(bool AValue) { FIgnoreError = AValue; }

 private:
  bool Step();
  // Both items at the next position of the paired walk.
  bool StepPaired();
  // The item of this iterator's argument at APosition of a paired walk.
  void ReadAt(int64_t APosition);

  TValueStack* FOwner;
  TXLSCellArea FDimension;
  bool FIgnoreHidden = false;  // no hidden cells in these stores
  bool FIgnoreError = false;
  const TXLSCellMMU* FSource = nullptr;
  TXLSFormulaValue FFV;
  int32_t FCol = 0;
  int32_t FRow = 0;
  int32_t FIndex = 0;
  TXLSFormulaValue FResult;
  bool FDone = true;
  bool FHaltOnError = false;
  std::unique_ptr<TValStackIterator> FLinked;
  // With a linked iterator: the positions both are walked by.
  bool FPaired = false;
  TXLSPositionWalk FPositions;
  // The walk's bounds: the area cut to the used range.
  int32_t FFirstCol = 0;
  int32_t FLastCol = -1;
  int32_t FLastRow = -1;
};

// ---- The value stack ---------------------------------------------------------

// The working store of the evaluator, with the conversions operators and
// functions apply to their operands.
//
// The argument protocol: a function called with n arguments finds them in
// the n topmost entries, the first argument deepest. SetResult(n) makes
// the top the next argument to take and drops the top index below the
// first argument; the PopRes family then takes the LAST argument first.
// The function pushes exactly one value, which lands in the first
// argument's slot. A PopRes conversion that fails has already pushed the
// error as that one result and answers False; the function returns at once.
class TValueStack : public TObject {
 public:
  explicit TValueStack(TXc12Manager* AManager);
  ~TValueStack() override;
  TValueStack(const TValueStack&) = delete;
  TValueStack& operator=(const TValueStack&) = delete;

  // Sets sheet and evaluation cell, takes the context's cell store and
  // empties the stack and the garbage list.
  void Clear(int32_t ASheetIndex, int32_t ACol, int32_t ARow);
  // Top index minus 1; "Missing operand in expression" below -1.
  void DecStackPtr();
  // Opens the argument window of ACount arguments; "Empty stack" when the
  // stack holds fewer.
  void SetResult(int32_t ACount);
  // The top entry becomes the plain error AError.
  void SetError(TXc12CellError AError);
  // SetError unless AError is errUnknown; True when it is errUnknown.
  bool HandleError(TXc12CellError AError);

  TXLSFormulaValue Pop();
  TXLSFormulaValue Peek(int32_t ALevel) const;
  TXLSFormulaValue PeekRes(int32_t ALevel) const;
  // The entry ALevel below the top as a number; on an error pushes it, on
  // no value pushes #VALUE!, and answers False.
  bool PeekFloat(int32_t ALevel, double& AValue);
  TXLSFormulaValue PopRes();

  // Pushes. Push() is a missing argument (no value).
  void Push();
  void Push(const TXLSFormulaValue& AValue);
  void Push(double AValue);
  void Push(bool AValue);
  void Push(TXc12CellError AValue);
  void Push(const std::u16string& AValue);
  void Push(const char16_t* AValue) { Push(std::u16string(AValue)); }
  void Push(int) = delete;  // a number is pushed as a double
  // A one-cell reference with the cell's value read now. The sheet index is
  // not kept (there is one store).
  void Push(int32_t ACol, int32_t ARow);
  void Push(int32_t ASheetIndex, int32_t ACol, int32_t ARow);
  void Push(const TXLSCellMMU* ACells, int32_t ACol, int32_t ARow);
  // An area of the context's store.
  void Push(int32_t ACol1, int32_t ARow1, int32_t ACol2, int32_t ARow2);
  void Push(int32_t ASheetIndex, int32_t ACol1, int32_t ARow1, int32_t ACol2, int32_t ARow2);

  // Taking arguments. No value reads as 0 (numbers) or '' (text).
  bool PopResFloat(double& AValue);
  // Truncated toward zero; a number outside the 32-bit range pushes #NUM!.
  // An area is read at the evaluation cell (none there: #VALUE!).
  bool PopResInt(int32_t& AValue);
  // As PopResInt; a number below AOkNum pushes #VALUE!.
  bool PopResPosInt(int32_t& AValue, int32_t AOkNum);
  bool PopResBoolean(bool& AValue);
  // AEmptyOk False: an empty text pushes #VALUE!.
  bool PopResStr(std::u16string& AValue, bool AEmptyOk);
  // A day serial in 1..2958465 (9999-12-31), else #VALUE!.
  bool PopResDateTime(double& AValue);

  // Conversions; they never change the stack.
  // True when a value was there; AError the value's error, errValue for an
  // area without intersection or a text that is no number or date.
  bool GetAsFloat(const TXLSFormulaValue& AValue, double& ANumber, TXc12CellError& AError) const;
  // A value or one cell as a number, a cell's text read as the same text
  // typed in the formula; an area raises "Invalid ref type in calc formula".
  bool GetAsFloatNum(const TXLSFormulaValue& AValue, double& ANumber, TXc12CellError& AError) const;
  TXc12CellError GetAsBoolean(const TXLSFormulaValue& AValue, bool& ABool) const;
  TXc12CellError GetAsString(const TXLSFormulaValue& AValue, std::u16string& AText) const;
  TXc12CellError GetAsError(const TXLSFormulaValue& AValue) const;
  TXc12CellError GetAsValueType(const TXLSFormulaValue& AValue, TXLSFormulaValueType& AType) const;

  // Implicit intersection of an area with the position ACol, ARow: a
  // one-column area meets the rows it spans (ACol becomes its column), a
  // one-row area the columns it spans (ARow becomes its row); any other
  // area meets nothing. An area of one cell meets that cell everywhere.
  // Inside SUMPRODUCT's arguments (GetArrayContext) an area is an array,
  // never one of its cells: one of more cells meets nothing there.
  bool Intersect(const TXLSFormulaValue& AValue, int32_t& ACol, int32_t& ARow) const;
  // An area becomes the one-cell reference at its intersection with the
  // evaluation cell, its value read; False (unchanged) otherwise.
  bool MakeIntersect(TXLSFormulaValue& AValue) const;
  // An area exactly one column or one row wide, not both.
  bool IsVector(const TXLSFormulaValue& AValue) const;
  // Cuts an area to its first (AFirst) or last row or column, along the
  // longer side.
  void MakeVector(TXLSFormulaValue& AValue, bool AFirst) const;
  // Cells of an area; 1 for a plain value or one cell.
  int64_t AreaCellCount(const TXLSFormulaValue& AValue) const;
  // Both references (one cell or area) with the same number of cells.
  bool AreasEqualSize(const TXLSFormulaValue& AValue1, const TXLSFormulaValue& AValue2) const;

  // Reads one cell into AValue as a plain value of its kind; Empty when the
  // cell does not exist.
  static void GetCellValue(const TXLSCellMMU* ACells, int32_t ACol, int32_t ARow, TXLSFormulaValue& AValue);
  TXc12CellError GetCellValueFloat(const TXLSCellMMU* ACells, int32_t ACol, int32_t ARow, double& AResult,
                                   bool& AIsEmpty) const;
  TXc12CellError GetCellValueFloat(const TXLSCellMMU* ACells, int32_t ACol, int32_t ARow, bool& AIsEmpty,
                                   double& AResult, bool AReadValue) const;
  static bool GetCellBlank(const TXLSCellMMU* ACells, int32_t ACol, int32_t ARow);
  static TXLSFormulaValueType GetCellType(const TXLSCellMMU* ACells, int32_t ACol, int32_t ARow);

  // Number collection for the function routines: the next argument's
  // numbers are appended to AResult. False (its error pushed as the
  // result) at the first error value. What counts is CollectedNumber's.
  bool DoCollectValues(std::vector<double>& AResult);
  bool DoCollectValuesA(std::vector<double>& AResult);
  // AArgCount arguments, the last first; False without pushing for
  // AArgCount <= 0.
  bool DoCollectAllValues(int32_t AArgCount, std::vector<double>& AResult);
  bool DoCollectAllValuesA(int32_t AArgCount, std::vector<double>& AResult);
  // How every function that collects numbers reads one item of an
  // argument: True with ANumber when the item counts; AError its error
  // value (errUnknown when none). ADirect: the argument is a value (typed
  // or computed), not a reference. A number always counts. In a range or
  // through a reference a logical value and a text are skipped; the A
  // forms (AAll) count a logical value as 1 or 0 and a text as 0. A value
  // given directly counts a logical value as 1 or 0 and a text that reads
  // as a number (TextToNumber) as that number; any other text is #VALUE!,
  // or 0 for the A forms. A blank argument (the missing argument) is made
  // the number 0 by XLSMissingAsZero before its items are read.
  bool CollectedNumber(const TXLSFormulaValue& AItem, bool ADirect, bool AAll, double& ANumber,
                       TXc12CellError& AError) const;
  // Walks AArg's values as the number collection reads them, AOnNumber
  // for each one that counts; answers the first error value (errUnknown
  // when none).
  template <typename F>
  TXc12CellError EachCollected(const TXLSFormulaValue& AArg, bool AAll, F&& AOnNumber)
  {
    const bool LDirect = AArg.RefType == xfrtNone;
    TValStackIterator& LIt = *FIterator;
    LIt.Clear();
    LIt.SetIgnoreError(false);
    if (XLSIsMissingArg(AArg)) {
      TXLSFormulaValue LZero = AArg;
      XLSMissingAsZero(LZero);
      LIt.BeginIterate(LZero, true);
    } else {
      LIt.BeginIterate(AArg, true);
    }
    while (LIt.Next()) {
      double LNumber;
      TXc12CellError LError;
      if (CollectedNumber(LIt.GetResult(), LDirect, AAll, LNumber, LError)) AOnNumber(LNumber);
      if (LError != errUnknown) return LError;
    }
    return errUnknown;
  }

  // Arrays: the values an operator or a function of values gives over an
  // area (or another array) inside SUMPRODUCT's arguments, kept as the
  // operator or function and its operands and read one position at a
  // time, so an array costs no more memory than its formula. A position is
  // counted as TXLSPositionWalk counts it.
  //
  // The columns and rows of AValue as an array argument: an array's
  // shape, an area's, 1 by 1 for anything else.
  void ArrayShape(const TXLSFormulaValue& AValue, int64_t& ACols, int64_t& ARows) const;
  // The operator AId (a binary operator's token id, xptgUMinus or
  // xptgPercent) over ALeft and ARight (ignored for the unary ones) as an
  // array into AResult (which may be either operand). Operands of equal
  // shape pair up by position; a single value or one cell stands at every
  // position; other shapes give #N/A, as the places one of them lacks.
  void MakeArray(uint8_t AId, const TXLSFormulaValue& ALeft, const TXLSFormulaValue& ARight,
                 TXLSFormulaValue& AResult);
  // The call of the built-in function AFuncId (AFixed: the fixed-argument
  // call) on the AArgCount topmost entries as an array, taken element by
  // element: at each position the function is called on each argument's
  // value there (an area's cell as a one-cell reference, a single value
  // or one cell as it is). The array replaces the arguments, as a
  // function's result does. Shapes pair as MakeArray pairs them. False,
  // the stack untouched, when none of the arguments AArgs names (a bit
  // each, from the first) is an array or an area of more than one cell.
  bool MakeCallArray(int32_t AFuncId, bool AFixed, int32_t AArgCount, uint32_t AArgs);
  // AValue's value at APosition: an array's element, an area's cell (its
  // only cell for one cell), a plain value or one cell as it is.
  void ArrayAt(const TXLSFormulaValue& AValue, int64_t APosition, TXLSFormulaValue& AResult);
  // Adds the areas AValue reads (itself or an array's operands) to AWalk.
  void AddArrayAreas(const TXLSFormulaValue& AValue, TXLSPositionWalk& AWalk) const;

  // Objects a routine wants freed with the next Clear.
  void AddGarbage(std::unique_ptr<TObject> AObject) { FGarbage.push_back(std::move(AObject)); }

  int32_t GetStackPtr() const { return FStackPtr; }
  int32_t GetResultPtr() const { return FResultPtr; }
  TXc12Manager* GetManager() const { return FManager; }
  TXLSCellMMU* GetCells() const { return FCells; }
  int32_t GetSheetIndex() const { return FSheetIndex; }
  int32_t GetCol() const { return FCol; }
  int32_t GetRow() const { return FRow; }
  // Set while a function or an operator inside SUMPRODUCT's arguments
  // runs (see Intersect).
  bool GetArrayContext() const { return FArrayContext; }
  TValStackIterator* GetIterator() const { return FIterator.get(); }
  const TFormatSettings& GetFormatSettings() const;

 private:
  friend class TXLSFormulaEvaluator;  // its operators work on the slots in place

  TXLSFormulaValue& NewTop();
  bool TextToFloat(const std::u16string& AText, double& ANumber) const;
  bool DoCollect(std::vector<double>& AResult, bool AAll);

  int32_t FStackPtr = -1;
  int32_t FResultPtr = -1;
  TXc12Manager* FManager;
  int32_t FCol = 0;
  int32_t FRow = 0;
  TXLSCellMMU* FCells = nullptr;
  int32_t FSheetIndex = 0;
  std::vector<std::unique_ptr<TObject>> FGarbage;
  std::vector<TXLSFormulaValue> FStack;
  std::unique_ptr<TValStackIterator> FIterator;
  TXLSFormulaEvaluator* FEvaluator = nullptr;  // the evaluator the stack belongs to, if any
  bool FArrayContext = false;
  // One array: the operator (Func < 0) or the function and its operands,
  // its shape, and the first array it reads (the arrays it reads are the
  // ones from First up to itself).
  struct TArrayNode {
    uint8_t Op = 0;
    int32_t Func = -1;
    bool Fixed = false;
    std::vector<TXLSFormulaValue> Args;
    int64_t Cols = 1;
    int64_t Rows = 1;
    int32_t First = 0;
  };
  // The shape of an array of AArgs; False when two of them, neither a
  // single value, differ in shape.
  bool ArrayArgsShape(const std::vector<TXLSFormulaValue>& AArgs, int64_t& ACols, int64_t& ARows) const;
  // A new array node of AOp or AFunc over AArgs (ACols by ARows) into
  // AResult.
  void AddArrayNode(uint8_t AOp, int32_t AFunc, bool AFixed, std::vector<TXLSFormulaValue> AArgs, int64_t ACols,
                    int64_t ARows, TXLSFormulaValue& AResult);
  std::vector<TArrayNode> FArrays;
  std::vector<TXLSFormulaValue> FArrayValues;  // ArrayAt's working values
};

// ---- Criteria ------------------------------------------------------------------

// The operator of a criterion.
enum TXLSDbCondOperator : uint8_t {
  xdcoNone = 0,
  xdcoLT,
  xdcoLE,
  xdcoEQ,
  xdcoGE,
  xdcoGT,
  xdcoNE,
  xdcoError,
};

// One value without reference.
struct TXLSVarValue {
  bool Empty = false;
  std::u16string vStr;
  TXLSFormulaValueType ValType = xfvtUnknown;
  double vFloat = 0;
  bool vBool = false;
  TXc12CellError vErr = errUnknown;
};

// A plain value or a one-cell reference holding a value: True with its kind
// and value; otherwise AVar becomes #VALUE! and the answer is False.
bool FVToVarValue(const TXLSFormulaValue& AValue, TXLSVarValue& AVar);
// A criterion value: a number, a date or time (a day serial), exactly
// "TRUE" / "FALSE", an error text ("#" and any case; an unknown one leaves
// AVar as it was), else the text itself. AFS: the locale of numbers and
// dates.
void StrToVarValue(const std::u16string& S, TXLSVarValue& AVar,
                   const TFormatSettings& AFS = TFormatSettings::Default());
// Splits a criterion into its operator (<=, <>, <, =, >=, >) and value. A
// text shorter than two characters is a value alone, AOperator untouched,
// but for "=" alone: equal to the blank, a value marked Empty without a
// kind, which only an empty cell meets. False (nothing changed) when a
// longer text starts with no operator.
bool ConditionStrToVarValue(const std::u16string& S, TXLSDbCondOperator& AOperator, TXLSVarValue& AVar,
                            const TFormatSettings& AFS = TFormatSettings::Default());
// Compares a value (AValue1) with a criterion value (AValue2). Different
// kinds never match, except that <> holds between them; = on texts is a
// wildcard match (XLSWildcardMatch); <> on texts a plain comparison
// ignoring ASCII case.
bool CompareVarValue(const TXLSVarValue& AValue1, const TXLSVarValue& AValue2, TXLSDbCondOperator AOperator);
// Whether AText fits the spreadsheet wildcard pattern APattern as a whole:
// "*" any run of characters, "?" any one character, "~" takes the next
// character as it is ("~*", "~?", "~~"); letter case is ignored.
bool XLSWildcardMatch(std::u16string_view AText, std::u16string_view APattern);
// The first position (0-based) at or after AStart where a part of AText
// fits APattern as XLSWildcardMatch reads it; npos when none.
size_t XLSWildcardFind(std::u16string_view AText, std::u16string_view APattern, size_t AStart);
// Both converted with FVToVarValue; False when either fails.
bool CompareFVValue(const TXLSFormulaValue& AValue1, const TXLSFormulaValue& AValue2,
                    TXLSDbCondOperator AOperator);

// ---- User functions ----------------------------------------------------------------

// What a user-function handler sees: the arguments, the LAST written
// argument at index 0, and the result (#NAME? until the handler sets one).
// Every Index outside the arguments raises "Index out of range".
class TXLSUserFuncData : public TObject {
 public:
  TXLSUserFuncData();
  ~TXLSUserFuncData() override;

  int32_t ArgCount() const { return int32_t(FArgs.size()); }
  TXLSFormulaRefType GetRefType(int32_t Index) const;
  TXLSFormulaValueType GetArgType(int32_t Index) const;
  // Width and height of an area (0 when its corners are reversed, at most
  // the largest 32-bit number); 1 for a value or one cell.
  int32_t GetCols(int32_t Index) const;
  int32_t GetRows(int32_t Index) const;
  // An area's corners; all 0 for a value or one cell.
  void Dimensions(int32_t AIndex, int32_t& ACol1, int32_t& ARow1, int32_t& ACol2, int32_t& ARow2) const;
  // A plain value of the kind, a neutral value for other plain values, a
  // one-cell argument read from its store; an area raises "Argument is not
  // a single cell".
  bool GetAsBoolean(int32_t Index) const;
  double GetAsFloat(int32_t Index) const;
  // GetAsFloat rounded half to even; outside the 32-bit range raises.
  int32_t GetAsInteger(int32_t Index) const;
  // Numbers in the general format, logical values as "True" / "False".
  std::u16string GetAsString(int32_t Index) const;
  TXc12CellError GetAsError(int32_t Index) const;
  // As the plain getters; for an area the cell ACol, ARow of its store
  // (absolute indexes, not limited to the area).
  bool GetAreaAsBoolean(int32_t Index, int32_t ACol, int32_t ARow) const;
  double GetAreaAsFloat(int32_t Index, int32_t ACol, int32_t ARow) const;
  std::u16string GetAreaAsString(int32_t Index, int32_t ACol, int32_t ARow) const;
  TXc12CellError GetAreaAsError(int32_t Index, int32_t ACol, int32_t ARow) const;

  void SetResultAsBoolean(bool AValue);
  void SetResultAsFloat(double AValue);
  void SetResultAsString(const std::u16string& AValue);
  void SetResultAsError(TXc12CellError AValue);
  const TXLSFormulaValue& GetResult() const { return FResult; }
  bool GetHasResult() const { return FHasResult; }
  bool GetIsName() const { return FIsName; }
  void SetIsName(bool AValue) { FIsName = AValue; }
  bool GetPostProcess() const { return FPostProcess; }
  void SetPostProcess(bool AValue) { FPostProcess = AValue; }

  // The argument as stored (for hosts that walk areas themselves).
  const TXLSFormulaValue& GetArg(int32_t Index) const;
  // Drops the arguments and clears HasResult.
  void Clear();
  void Assign(const TXLSUserFuncData& AFuncData);
  // Used by the evaluator to hand over the arguments.
  void AddArg(const TXLSFormulaValue& AValue) { FArgs.push_back(AValue); }

 private:
  const TXLSFormulaValue& CheckedArg(int32_t Index) const;
  // The argument as one plain value: plain values as they are, one cell
  // read from its store, ACol/ARow of an area's store when AAreaOk.
  TXLSFormulaValue PlainArg(int32_t Index, bool AAreaOk, int32_t ACol, int32_t ARow) const;

  std::vector<TXLSFormulaValue> FArgs;
  TXLSFormulaValue FResult;
  bool FHasResult = false;
  bool FIsName = false;
  bool FPostProcess = false;
};

// The host's handler of functions the table does not hold and of bare
// names: AName as written, AData with the arguments and the result.
using TUserFunctionEvent = std::function<void(const std::u16string& AName, TXLSUserFuncData* AData)>;

// ---- The evaluator -------------------------------------------------------------------

// Evaluates token code over a context (not owned; it must outlive the
// evaluator). One evaluator may run any number of formulas in turn; each
// Evaluate starts from an empty stack. The evaluator never recurses per
// token: nesting costs stack entries, not call frames.
class TXLSFormulaEvaluator : public TObject {
 public:
  explicit TXLSFormulaEvaluator(TXc12Manager* AManager);
  ~TXLSFormulaEvaluator() override;
  TXLSFormulaEvaluator(const TXLSFormulaEvaluator&) = delete;
  TXLSFormulaEvaluator& operator=(const TXLSFormulaEvaluator&) = delete;

  // Runs APtgsSize bytes of token code at APtgs for the evaluation cell
  // (ASheetIndex, ACol, ARow); this system passes 0, 0, 0. The result is the
  // top entry (a value without kind becomes the number 0; references are
  // returned as they are, a range of one cell as that cell's reference).
  // Intersection, union and range operators, array constants, sheet-range
  // references and a stray list separator give #VALUE! and end the
  // evaluation.
  TXLSFormulaValue Evaluate(int32_t ASheetIndex, int32_t ACol, int32_t ARow, const uint8_t* APtgs,
                            int32_t APtgsSize);
  // Evaluate, then the result as text (an error as its text).
  std::u16string EvaluateStr(int32_t ASheetIndex, int32_t ACol, int32_t ARow, const uint8_t* APtgs,
                             int32_t APtgsSize);

  // The built-in function call with the row's fixed argument count.
  void DoFunction(int32_t AFuncId);
  // The variable-argument call. A count outside the row's range reports
  // 4020 (too few) or 4021 (too many) with "NAME(limit)", removes the
  // arguments and leaves #VALUE! as the one result. One evaluation reports
  // at most the FormulaErrors limit's count of these (QELLimits.h).
  void DoFunction(int32_t AFuncId, int32_t AArgCount);
  // A function the table does not hold, or a bare name (AIsName): handed to
  // OnUserFunction; #NAME? without a handler.
  void DoFunction(const std::u16string& AName, int32_t AArgCount, bool AIsName);
  // INDIRECT(text, [a1]) with AArgCount arguments in the open window.
  void DoIndirect(int32_t AArgCount);
  // The call of the built-in function AFuncId on the values AArgs, one
  // position of an array (TValueStack::MakeCallArray); the stack is left
  // as it was. The result is a plain value (a reference is read).
  void CallOnValues(int32_t AFuncId, bool AFixed, const std::vector<TXLSFormulaValue>& AArgs,
                    TXLSFormulaValue& AResult);

  TXc12Manager* GetManager() const { return FManager; }
  TValueStack* GetStack() const { return FStack.get(); }
  const TUserFunctionEvent& GetOnUserFunction() const { return FUserFuncEvent; }
  void SetOnUserFunction(TUserFunctionEvent AValue) { FUserFuncEvent = std::move(AValue); }
  // Set by functions whose result depends on the moment or on chance;
  // cleared at the start of every evaluation.
  bool GetVolatile() const { return FVolatile; }
  void SetVolatile(bool AValue) { FVolatile = AValue; }
  // Set when a user-function handler asks for post-processing; only the
  // caller clears it.
  bool GetPostProcess() const { return FPostProcess; }
  void SetPostProcess(bool AValue) { FPostProcess = AValue; }

 private:
  void DoArithmetic(uint8_t AId);
  void DoCompare(uint8_t AId);
  void DoConcat();
  void DoUnary(uint8_t AId);
  // An operator inside SUMPRODUCT's arguments: over an area or an array
  // it makes an array (TValueStack::MakeArray).
  void DoArrayOperator(uint8_t AId);
  // A call of a built-in function, fixed (AArgCount -1) or variable;
  // AArrays: inside SUMPRODUCT's arguments.
  void DoBuiltIn(int32_t AFuncId, int32_t AArgCount, bool AArrays);
  // A call after its arguments were counted: AArrays inside SUMPRODUCT's
  // arguments. A function of values given an area or an array there is
  // taken element by element (TValueStack::MakeCallArray); otherwise its
  // arguments that are one value each are read as one value (an area by
  // its cell, #VALUE! without one), an error value given directly is the
  // result (but for the functions that take errors as values), and its
  // routine runs.
  void CallFunction(int32_t AFuncId, int32_t AArgCount, bool AFixed, bool AArrays);
  void RunRoutine(int32_t AFuncId, int32_t AArgCount, bool AFixed);
  void DropArguments(int32_t AArgCount);

  TXc12Manager* FManager;
  int32_t FSheetIndex = 0;
  int32_t FCol = 0;
  int32_t FRow = 0;
  TUserFunctionEvent FUserFuncEvent;
  std::unique_ptr<TValueStack> FStack;
  bool FVolatile = false;
  bool FPostProcess = false;
  bool FBusy = false;  // inside Evaluate
  int64_t FErrorCount = 0;  // errors reported by the current evaluation
};

// The routines of built-in functions, by identifier. A routine works on
// the evaluator's stack with the argument window open (AArgCount
// arguments) and pushes exactly one value. The dispatch consults this table
// for the identifiers of its routing lists; an identifier without a
// routine yields #N/A.
using TXLSFunctionRoutine = void (*)(TXLSFormulaEvaluator& AEvaluator, int32_t AArgCount);
// The routine of AFuncId for the fixed-argument (AFixed) or the
// variable-argument call; nil when none is routed.
TXLSFunctionRoutine XLSFunctionRoutine(int32_t AFuncId, bool AFixed);
// One routine of a function family, by the function's name. Each family
// unit (QELEvaluateFmla_Math and its siblings) lists its routines so; the
// dispatch routes a name of its lists to the routine of that name.
struct TXLSRoutineEntry {
  std::u16string_view Name;
  TXLSFunctionRoutine Routine;
};
// The names of the routing lists, as the dispatch serves them.
const std::vector<std::u16string_view>& XLSFixedArgRouting();
const std::vector<std::u16string_view>& XLSVarArgRouting();
