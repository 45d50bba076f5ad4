/*
 * Tracks a place in a document as paragraph, character position and row index, and turns page
 * layout into such places and back. The plain position keeps a row index that may be stale or -1
 * and looks it up from the character position when needed; the caret wraps the moves in a snapshot
 * beforehand and a refresh afterwards. Pages hold the first and last position they cover, their
 * rows, graphics and hit areas. The page list fills these between BeginPage and EndPage, balances
 * section columns, and finds pages by binary search, which relies on the pages standing in
 * document order.
 */
#include "QEL/document/QELLogPhyPosition.h"

#include "QEL/document/QELDocumentHelpers.h"

#include <algorithm>
#include <cstdint>
#include <utility>

#include "Platform/QELException.h"
#include "Platform/Strings.h"
#include "QEL/foundation/QELCharRun.h"
#include "QEL/foundation/QELFramework.h"
#include "QEL/foundation/QELGraphics.h"
#include "QEL/foundation/QELPAP.h"
#include "QEL/foundation/QELSEP.h"

namespace {

// Counts 0 both for a missing paragraph and for one that has no row list yet, so callers can use
// the result as a bounds check without testing either pointer.
int32_t RowCount(const TQELLogPara* APara)
{
  return APara && APara->GetRows() ? APara->GetRows()->Count() : 0;
}

// Never returns less than 1, even for a missing section or an empty column list, which is why
// GetSectBreakY can divide by it.
int32_t ColCount(const TQELSEP* ASEP)
{
  return ASEP && ASEP->FCols ? std::max(1, ASEP->FCols->Count()) : 1;
}

// Returns null for a single-column section, so that callers fall back to the full width and a zero
// offset. A column index outside the list is clamped to the nearest existing column.
const TQELSEPCol* CurrentCol(const TQELSEP* ASEP, int32_t ACol)
{
  if (ColCount(ASEP) < 2) return nullptr;
  return ASEP->FCols->GetItems(std::clamp(ACol, 0, ASEP->FCols->Count() - 1));
}

}  // namespace

// ============================================================================
// Row-aware position
// ============================================================================

void TQELLogPhyPosition::SetCharPos(int32_t ACP)
{
  TQELLogPos::SetCharPos(ACP);
  InvalidateRow();
}

// Gives -1 for a paragraph without rows, which is also the value for an unknown row.
int32_t TQELLogPhyPosition::LastRowIndex() const { return RowCount(FPara) - 1; }

// Writes all three parts at once and keeps the given row index, where SetCharPos would drop it.
// Pass -1 when the row is not known; it is then looked up on demand. The character position is
// raised to at least 1 but not checked against the paragraph's end.
void TQELLogPhyPosition::SetPlace(TQELLogPara* APara, int32_t ACharPos, int32_t ARowIndex)
{
  FPara = APara;
  FCharPos = std::max(ACharPos, 1);
  FRowIndex = ARowIndex;
}

// Falls back to the last row when the row list finds none but the position is still within the
// paragraph, as it can be at its very end. The result is -1 only for a paragraph without rows or a
// position past EndOfParaPos().
int32_t TQELLogPhyPosition::FindRow(int32_t ACP) const
{
  const int32_t n = RowCount(FPara);
  if (n == 0) return -1;
  const int32_t r = FPara->GetRows()->FindRow(ACP);
  if (r >= 0) return r;
  return ACP > EndOfParaPos() ? -1 : n - 1;
}

// Raises when no row fits, and leaves FRowIndex at -1 in that case. Code that must not raise goes
// through KnownRow instead.
void TQELLogPhyPosition::SetRowFromPos()
{
  FRowIndex = FindRow(FCharPos);
  if (FRowIndex == -1) throw QELException(u"Can not find row. Pos=" + IntToStr(FCharPos));
}

// Only the range of the stored index is tested, not whether that row still holds FCharPos. Code
// that changes FCharPos directly therefore has to set or drop the row index as well.
int32_t TQELLogPhyPosition::GetRowIndex()
{
  // An index from before a re-layout may point past the rows: look it up.
  if (FRowIndex < 0 || FRowIndex >= RowCount(FPara)) SetRowFromPos();
  return FRowIndex;
}

TQELPhyRow* TQELLogPhyPosition::GetRow() { return FPara->GetRows()->GetItems(GetRowIndex()); }

namespace {
// The row of APos without raising: the stored one when usable, else looked up.
int32_t KnownRow(const TQELLogPhyPosition& APos)
{
  if (APos.FRowIndex >= 0 && APos.FRowIndex < RowCount(APos.FPara)) return APos.FRowIndex;
  return APos.FindRow(APos.FCharPos);
}
}  // namespace

// Returns 0 when no row is known. Character positions start at 1, so 0 cannot be mistaken for a
// real place.
int32_t TQELLogPhyPosition::BOLPos()
{
  const int32_t r = KnownRow(*this);
  return r < 0 ? 0 : BOLPos(r);
}

int32_t TQELLogPhyPosition::BOLPos(int32_t Index) const { return FPara->GetRows()->GetItems(Index)->FLogPos1; }

// Answers from the stored row index alone and returns 0 while that is unset or out of range;
// unlike EOLPlusPos() it does not look the row up.
int32_t TQELLogPhyPosition::EOLPos() const
{
  if (FRowIndex < 0 || FRowIndex >= RowCount(FPara)) return 0;
  return EOLPos(FRowIndex);
}

int32_t TQELLogPhyPosition::EOLPos(int32_t Index) const { return EOLPlusPos(Index) - 1; }

int32_t TQELLogPhyPosition::EOLPlusPos() const
{
  const int32_t r = KnownRow(*this);
  return r < 0 ? 0 : EOLPlusPos(r);
}

// A row ends where the next one starts; only the last row needs its own length. With rows starting
// at 1 and 11, the second 5 long, EOLPlusPos gives 11 and 16, and EOLPos, one less, gives 10 and
// 15.
int32_t TQELLogPhyPosition::EOLPlusPos(int32_t Index) const
{
  const TQELPhyRows* rows = FPara->GetRows();
  if (Index + 1 < rows->Count()) return rows->GetItems(Index + 1)->FLogPos1;
  const TQELPhyRow* row = rows->GetItems(Index);
  return row->FLogPos1 + row->Len();
}

// The result counts from 1 within the row: position 14 in a row starting at 11 gives 4. One past
// the row's end and the paragraph's end are accepted too. Any other mismatch means the stored row
// does not belong to FCharPos, and that raises.
int32_t TQELLogPhyPosition::RelativePos()
{
  const int32_t r = KnownRow(*this);
  if (r < 0) return 0;
  const int32_t bol = BOLPos(r);
  const bool inRow = FCharPos >= bol && FCharPos <= EOLPos(r);
  if (inRow || FCharPos == EOLPlusPos(r) || FCharPos == EndOfParaPos()) return FCharPos - bol + 1;
  throw QELException(u"Invalid char position");
}

bool TQELLogPhyPosition::RowIsAtBeginningOfPara() { return GetRowIndex() == 0; }

bool TQELLogPhyPosition::RowIsAtEndOfPara() { return GetRowIndex() == LastRowIndex(); }

bool TQELLogPhyPosition::RowIsAtBeginningOfDoc()
{
  TQELLogParaIterator* it = FPara ? FPara->GetIterator() : nullptr;
  return it && it->FirstPara() == FPara && RowIsAtBeginningOfPara();
}

bool TQELLogPhyPosition::RowIsAtEndOfDoc()
{
  TQELLogParaIterator* it = FPara ? FPara->GetIterator() : nullptr;
  return it && it->LastPara() == FPara && RowIsAtEndOfPara();
}

// The neighbouring paragraph matters only when the position is on the paragraph's last row; on an
// earlier row the next row is in the same paragraph.
bool TQELLogPhyPosition::HaveNextRow() { return !(RowIsAtEndOfPara() && !FPara->Next()); }

bool TQELLogPhyPosition::HavePrevRow() { return !(RowIsAtBeginningOfPara() && !FPara->Prev()); }

// Brings the character position into 1..EndOfParaPos(). The row is dropped first, since clamping
// may move the position to another row.
void TQELLogPhyPosition::MakeValid()
{
  InvalidateRow();
  if (FCharPos < 1) FCharPos = 1;
  if (FPara && FCharPos > EndOfParaPos()) FCharPos = EndOfParaPos();
}

// Copies the row index along with the place, because the source is row-aware; the overloads taking
// a plain position or a paragraph have no row to copy and drop it.
void TQELLogPhyPosition::Assign(const TQELLogPhyPosition* LPP)
{
  if (!LPP) {
    Clear();
    return;
  }
  FPara = LPP->FPara;
  FCharPos = LPP->FCharPos;
  FRowIndex = LPP->FRowIndex;
}

void TQELLogPhyPosition::Assign(const TQELLogPos* ALP)
{
  TQELLogPos::Assign(ALP);
  InvalidateRow();
}

void TQELLogPhyPosition::Assign(TQELLogPara* APara)
{
  TQELLogPos::Assign(APara);
  InvalidateRow();
}

void TQELLogPhyPosition::AssignEnd(TQELLogPara* APara)
{
  TQELLogPos::AssignEnd(APara);
  InvalidateRow();
}

// Leaves FCharPos as it was, so the caller has to set a position that lies on this row, as
// PlaceOnRow does.
void TQELLogPhyPosition::AssignRow(TQELLogPara* APara, int32_t ARowIndex)
{
  FPara = APara;
  FRowIndex = ARowIndex;
}

void TQELLogPhyPosition::AssignRow(TQELLogPara* APara, int32_t ARowIndex, int32_t ACharPos)
{
  AssignRow(APara, ARowIndex);
  SetCharPos(ACharPos);
}

// Only gives a starting place to a position that has none; a position already in a paragraph stays
// where it is.
void TQELLogPhyPosition::Reset(TQELLogPara* Para)
{
  if (FPara) return;
  SetPlace(Para, 1, -1);
}

// ---- Row order ----------------------------------------------------------------

namespace {
enum class TRowOp : uint8_t { Greater, GreaterEqual, Less, LessEqual };

// Compares by row and not by character, so two places on one row are equal here. A missing side
// makes every comparison false, including the "or equal" ones.
bool RowCompare(TQELLogPhyPosition& A, TQELLogPhyPosition* B, TRowOp AOp)
{
  if (!A.FPara || !B || !B->FPara) return false;
  // Paragraph indexes can be compared only within one container. Across containers, such as body
  // text and a table cell, the logical order of the positions decides.
  if (A.FPara->GetParas() != B->FPara->GetParas()) {
    switch (AOp) {
      case TRowOp::Greater: return A.Greater(B);
      case TRowOp::GreaterEqual: return A.GreaterEqual(B);
      case TRowOp::Less: return A.Less(B);
      case TRowOp::LessEqual: return A.LessEqual(B);
    }
  }
  int32_t a, b;
  // Different paragraphs are ordered by index alone, so rows are looked up only within one
  // paragraph. That lookup goes through GetRowIndex and can raise when a position has no row.
  if (A.FPara != B->FPara) {
    a = A.FPara->GetIndex();
    b = B->FPara->GetIndex();
  } else {
    a = A.GetRowIndex();
    b = B->GetRowIndex();
  }
  switch (AOp) {
    case TRowOp::Greater: return a > b;
    case TRowOp::GreaterEqual: return a >= b;
    case TRowOp::Less: return a < b;
    case TRowOp::LessEqual: return a <= b;
  }
  return false;
}
}  // namespace

bool TQELLogPhyPosition::EqualRow(TQELLogPhyPosition* LPP)
{
  return FPara && LPP && FPara == LPP->FPara && GetRowIndex() == LPP->GetRowIndex();
}

bool TQELLogPhyPosition::GreaterRow(TQELLogPhyPosition* LPP) { return RowCompare(*this, LPP, TRowOp::Greater); }
bool TQELLogPhyPosition::GreaterEqualRow(TQELLogPhyPosition* LPP)
{
  return RowCompare(*this, LPP, TRowOp::GreaterEqual);
}
bool TQELLogPhyPosition::LessRow(TQELLogPhyPosition* LPP) { return RowCompare(*this, LPP, TRowOp::Less); }
bool TQELLogPhyPosition::LessEqualRow(TQELLogPhyPosition* LPP) { return RowCompare(*this, LPP, TRowOp::LessEqual); }

// ---- Moves ----------------------------------------------------------------------

void TQELLogPhyPosition::MoveRelative(int32_t AOffset)
{
  if (!FPara || AOffset == 0) return;
  // The sum is made in 64 bits so that a large offset cannot overflow before it is clamped.
  int64_t target = int64_t(FCharPos) + AOffset;
  if (target < 1) target = 1;
  // Each paragraph left behind uses up EndOfParaPos() positions. From position 5 in a paragraph
  // ending at 6, an offset of 4 gives 9, and 9 - 6 = 3 is the place in the next paragraph. Past
  // the last paragraph the target stops at its end; a negative offset stops at position 1 of the
  // current paragraph.
  for (TQELLogPara* next = FPara->NextInParas(); next && target > EndOfParaPos(); next = FPara->NextInParas()) {
    target -= EndOfParaPos();
    FPara = next;
  }
  target = std::min<int64_t>(target, EndOfParaPos());
  SetCharPos(int32_t(std::max<int64_t>(target, 1)));
}

// The logical moves: a stored row would name a row the position may no
// longer be on, so it is forgotten.
#define QEL_LOGICAL_MOVE(Name)            \
  void TQELLogPhyPosition::Name()         \
  {                                       \
    TQELLogPos::Name();                   \
    InvalidateRow();                      \
  }
#define QEL_LOGICAL_MOVE_BOOL(Name)       \
  bool TQELLogPhyPosition::Name()         \
  {                                       \
    const bool result = TQELLogPos::Name(); \
    InvalidateRow();                      \
    return result;                        \
  }
QEL_LOGICAL_MOVE(MovePosNext)
QEL_LOGICAL_MOVE(MovePosPrev)
QEL_LOGICAL_MOVE(MoveCellDown)
QEL_LOGICAL_MOVE(MoveCellUp)
QEL_LOGICAL_MOVE(MoveCellLeft)
QEL_LOGICAL_MOVE(MoveCellRight)
QEL_LOGICAL_MOVE_BOOL(MoveWordNext)
QEL_LOGICAL_MOVE_BOOL(MoveWordPrev)
QEL_LOGICAL_MOVE_BOOL(MoveWordEnd)
QEL_LOGICAL_MOVE_BOOL(MoveRevisionNext)
QEL_LOGICAL_MOVE_BOOL(MoveRevisionPrev)
QEL_LOGICAL_MOVE_BOOL(MoveRevisionBeginning)
QEL_LOGICAL_MOVE_BOOL(MoveRevisionEnd)
QEL_LOGICAL_MOVE_BOOL(MoveEditNext)
QEL_LOGICAL_MOVE_BOOL(MoveEditPrev)
#undef QEL_LOGICAL_MOVE
#undef QEL_LOGICAL_MOVE_BOOL

void TQELLogPhyPosition::MoveEndOfPara()
{
  TQELLogPos::MoveEndOfPara();
  // Must follow the inherited move. The row is stored here because it is known to be the last one,
  // which saves a lookup; without rows it becomes -1, meaning unknown.
  FRowIndex = LastRowIndex();
}

void TQELLogPhyPosition::MoveBeginningOfPara()
{
  TQELLogPos::MoveBeginningOfPara();
  FRowIndex = 0;
}

void TQELLogPhyPosition::MoveEndOfDoc()
{
  TQELLogPos::MoveEndOfDoc();
  // Read only after the inherited move, since LastRowIndex() uses the paragraph the position has
  // arrived in.
  FRowIndex = LastRowIndex();
}

void TQELLogPhyPosition::MoveBeginningOfDoc()
{
  TQELLogPos::MoveBeginningOfDoc();
  FRowIndex = 0;
}

// FParaChanged tells the caller whether the paragraph really changed: it is cleared first and set
// only on success. After the last paragraph the position does not move at all.
void TQELLogPhyPosition::MoveParaNext()
{
  FParaChanged = false;
  TQELLogPara* next = FPara ? FPara->Next() : nullptr;
  if (!next) return;
  SetPlace(next, 1, -1);
  FParaChanged = true;
}

void TQELLogPhyPosition::MoveParaPrev()
{
  FParaChanged = false;
  if (!FPara) return;
  // From the first row, or when the row is unknown, the move goes to the previous paragraph. From
  // a later row it only returns to the start of the current paragraph, and FParaChanged then stays
  // false.
  if (KnownRow(*this) <= 0) {
    if (TQELLogPara* prev = FPara->Prev()) {
      FPara = prev;
      FParaChanged = true;
    }
  }
  SetPlace(FPara, 1, -1);
}

namespace {
// A cell a vertical merge covers below its first cell: its place shows the
// merge's text, its own paragraphs are never shown.
bool CoveredByMerge(const TQELLogPara* APara)
{
  const TQELTableCell* c = APara ? APara->Cell() : nullptr;
  return c && c->GetMerged() && !c->GetMergedRoot();
}

// From APara (a cell's first paragraph) on in the cells' order while it is
// in a covered cell; nil past the table's end.
TQELLogPara* PastCovered(TQELLogPara* APara, bool AForward)
{
  while (CoveredByMerge(APara)) APara = AForward ? APara->Cell()->NextCell() : APara->Cell()->PrevCell();
  return APara;
}
}  // namespace

// Tab's move: the next cell in reading order, passing the covered parts of
// vertical merges (the merge's text stands in its first cell); after the
// last cell a new row.
void TQELLogPhyPosition::MoveCellNext()
{
  TQELTableCell* cell = FPara ? FPara->Cell() : nullptr;
  if (!cell) return;
  // The table's cells are walked through their paragraphs, so a null result here means that the
  // table has no further visible cell.
  TQELLogPara* next = PastCovered(cell->NextCell(), true);
  if (!next) {
    TQELTable* table = cell->Table();
    table->Append();
    TQELTableRow* row = table->LastRow();
    // The new row's first cell can itself be covered by a merge, so covered cells are passed over
    // here as well.
    next = PastCovered(row && row->Count() ? row->GetCells(0)->FirstPara() : nullptr, true);
  }
  if (!next) return;
  SetPlace(next, 1, -1);
  FParaChanged = true;
}

void TQELLogPhyPosition::MoveCellPrev()
{
  TQELTableCell* cell = FPara ? FPara->Cell() : nullptr;
  if (!cell) return;
  // Before the table's first cell there is no cell: the position goes to
  // that cell's start and stays in the table.
  TQELLogPara* prev = PastCovered(cell->PrevCell(), false);
  if (!prev) prev = cell->FirstPara();
  if (!prev) return;
  SetPlace(prev, 1, -1);
  FParaChanged = true;
}

// Coordinates outside the table leave the position unchanged. The column is checked against the
// count of the chosen row, not of the table.
void TQELLogPhyPosition::MoveCell(int32_t ACol, int32_t ARow)
{
  TQELTableCell* cell = FPara ? FPara->Cell() : nullptr;
  if (!cell) return;
  TQELTable* table = cell->Table();
  if (ARow < 0 || ARow >= table->Count()) return;
  TQELTableRow* row = table->GetRows(ARow);
  if (ACol < 0 || ACol >= row->Count()) return;
  TQELLogPara* para = row->GetCells(ACol)->FirstPara();
  if (!para) return;
  SetPlace(para, 1, -1);
  FParaChanged = true;
}

void TQELLogPhyPosition::MoveCell(TQELTable* ATable, int32_t ACol, int32_t ARow)
{
  if (!ATable) return;
  // A table without content is removed, and the position goes to the item that takes its place.
  // With the table at index 2 of three items, two remain and min(2, 1) selects the item before it.
  // A container left empty first gets a new paragraph, so there is an item to go to.
  if (ATable->Empty()) {
    TQELLogParas* paras = qeldoc::ContainerOf(ATable);
    if (!paras) return;
    // Read before Delete, after which ATable must no longer be used.
    const int32_t index = ATable->GetIndex();
    paras->Delete(index);
    if (paras->Count() == 0) paras->AppendPara();
    TQELLogPos::Assign(paras->GetItems(std::min(index, paras->Count() - 1)), 1);
    InvalidateRow();
    FParaChanged = true;
    return;
  }
  ATable->SetWithinTable(ACol, ARow);
  TQELLogPara* para = ATable->GetCells(ACol, ARow)->FirstPara();
  if (!para) return;
  SetPlace(para, 1, -1);
  FParaChanged = true;
}

// Tries the next row of the paragraph, then the first row of the following paragraph. The
// character position goes to the start of the row reached, so the horizontal place has to be
// restored separately, for instance with UpdatePosRelative.
bool TQELLogPhyPosition::MoveRowNext()
{
  const int32_t n = RowCount(FPara);
  if (n == 0) return false;
  FParaChanged = false;
  const int32_t r = GetRowIndex();
  if (r < n - 1) {
    SetPlace(FPara, BOLPos(r + 1), r + 1);
    return true;
  }
  TQELLogPara* next = FPara->NextRow();
  if (next && RowCount(next) > 0) {
    SetPlace(next, next->GetRows()->First()->FLogPos1, 0);
    FParaChanged = true;
    return true;
  }
  // On the very last row the move goes to the paragraph's end once and reports true; a further
  // call finds the position there already and reports false.
  if (FCharPos == EndOfParaPos()) return false;
  SetPlace(FPara, EndOfParaPos(), r);
  return true;
}

// Mirrors MoveRowNext, except that on the very first row it returns false and leaves the position
// where it is.
bool TQELLogPhyPosition::MoveRowPrev()
{
  if (RowCount(FPara) == 0) return false;
  FParaChanged = false;
  const int32_t r = GetRowIndex();
  if (r > 0) {
    SetPlace(FPara, BOLPos(r - 1), r - 1);
    return true;
  }
  TQELLogPara* prev = FPara->PrevRow();
  if (!prev || RowCount(prev) == 0) return false;
  const int32_t last = RowCount(prev) - 1;
  SetPlace(prev, prev->GetRows()->GetItems(last)->FLogPos1, last);
  FParaChanged = true;
  return true;
}

void TQELLogPhyPosition::MoveBOL()
{
  FParaChanged = false;
  SetCharPos(BOLPos());
}

void TQELLogPhyPosition::MoveEOLPlus()
{
  FParaChanged = false;
  if (!FPara) return;
  const int32_t r = KnownRow(*this);
  if (r < 0) return;
  // On any row but the last, the position stops at the row's last character, because one further
  // is already the start of the next row. With rows starting at 1 and 11, the first row gives 10.
  SetPlace(FPara, r == LastRowIndex() ? EndOfParaPos() : EOLPos(r), r);
}

// Steps row by row but, unlike MoveRowNext, also stops at paragraphs that have no rows, entering
// them at position 1 with an unknown row. An unknown current row makes it go straight to the next
// paragraph. False means there is no next paragraph.
bool TQELLogPhyPosition::IterateNext()
{
  FParaChanged = false;
  if (!FPara) return false;
  const int32_t r = KnownRow(*this);
  if (r >= 0 && r < LastRowIndex()) {
    SetPlace(FPara, BOLPos(r + 1), r + 1);
    return true;
  }
  TQELLogPara* next = FPara->Next();
  if (!next) return false;
  if (RowCount(next) > 0)
    SetPlace(next, next->GetRows()->First()->FLogPos1, 0);
  else
    SetPlace(next, 1, -1);
  FParaChanged = true;
  return true;
}

// The backward counterpart of IterateNext. A previous paragraph is entered at the start of its
// last row, not at its end.
bool TQELLogPhyPosition::IteratePrev()
{
  FParaChanged = false;
  if (!FPara) return false;
  const int32_t r = KnownRow(*this);
  if (r > 0) {
    SetPlace(FPara, BOLPos(r - 1), r - 1);
    return true;
  }
  TQELLogPara* prev = FPara->Prev();
  if (!prev) return false;
  const int32_t last = RowCount(prev) - 1;
  if (last >= 0)
    SetPlace(prev, prev->GetRows()->GetItems(last)->FLogPos1, last);
  else
    SetPlace(prev, 1, -1);
  FParaChanged = true;
  return true;
}

void TQELLogPhyPosition::MoveToPos(const TQELLogPhyPosition* Pos) { Assign(Pos); }

void TQELLogPhyPosition::MoveToPos(const TQELLogPos* Pos)
{
  if (!Pos) return;
  // The stored row belonged to the old place.
  SetPlace(Pos->FPara, Pos->FCharPos, -1);
}

// ============================================================================
// Caret
// ============================================================================

TQELCaretLogPhyPosition::TQELCaretLogPhyPosition() : FCellList(std::make_unique<TQELTableCellList>()) {}

TQELCaretLogPhyPosition::TQELCaretLogPhyPosition(const TQELCHP* AMasterCHP, const TQELPAP* AMasterPAP)
    : TQELCaretLogPhyPosition()
{
  (void)AMasterCHP;
  (void)AMasterPAP;
}

TQELCaretLogPhyPosition::~TQELCaretLogPhyPosition() = default;

// Has to run before FPara, FCharPos or the row are touched, since PosChanged and RowChanged
// compare against what is stored here. The event fires before the snapshot, so a place changed by
// the handler counts as the old place.
void TQELCaretLogPhyPosition::BeforeMove()
{
  if (FBeforeMoveEvent) FBeforeMoveEvent(this);
  FOldPara = FPara;
  // The row actually shown, so that PosChanged / RowChanged compare rows
  // rather than "unknown" against a computed index.
  FOldRowIndex = FPara ? KnownRow(*this) : -1;
  FOldCharPos = FCharPos;
}

// Rebuilds what depends on the place: the character run, the field around the caret and the row.
// It has to follow every change of place, or these would still describe the old one.
void TQELCaretLogPhyPosition::AfterMove()
{
  FCharRun = GetCharRun();
  FEnterField = false;
  if (FCharRun && FCharRun->Type_() == acrtSimpleField) {
    TQELSimpleField* field = static_cast<TQELCharRunSimpleField*>(FCharRun)->GetSimpField();
    // True only when the caret comes into a field it was not in before. Moving on inside the same
    // field gives false; leaving it clears FField, so coming back counts as entering again.
    FEnterField = field != FField;
    FField = field;
  } else {
    FField = nullptr;
  }
  // Drops any row index the move has stored, so the handler below and later callers look the row
  // up from FCharPos.
  InvalidateRow();
  if (FAfterMoveEvent) FAfterMoveEvent(this);
}

// Expands to three statements, so it needs a braced body of its own. When the move raises,
// AfterMove does not run.
#define QEL_CARET_MOVE(Call) \
  BeforeMove();              \
  Call;                      \
  AfterMove()

// Declares a local and returns from the function, so it has to be the last thing in the body and
// can appear only once there.
#define QEL_CARET_MOVE_BOOL(Call) \
  BeforeMove();                   \
  const bool result = Call;       \
  AfterMove();                    \
  return result

// The base class name in this and the following calls is essential: an unqualified call would
// reach the caret's own method again and recurse without end.
void TQELCaretLogPhyPosition::MoveRelative(int32_t AOffset) { QEL_CARET_MOVE(TQELLogPhyPosition::MoveRelative(AOffset)); }
void TQELCaretLogPhyPosition::MovePosNext() { QEL_CARET_MOVE(TQELLogPhyPosition::MovePosNext()); }
void TQELCaretLogPhyPosition::MovePosPrev() { QEL_CARET_MOVE(TQELLogPhyPosition::MovePosPrev()); }
void TQELCaretLogPhyPosition::MoveEndOfPara() { QEL_CARET_MOVE(TQELLogPhyPosition::MoveEndOfPara()); }
void TQELCaretLogPhyPosition::MoveBeginningOfPara() { QEL_CARET_MOVE(TQELLogPhyPosition::MoveBeginningOfPara()); }
void TQELCaretLogPhyPosition::MoveEndOfDoc() { QEL_CARET_MOVE(TQELLogPhyPosition::MoveEndOfDoc()); }
void TQELCaretLogPhyPosition::MoveBeginningOfDoc() { QEL_CARET_MOVE(TQELLogPhyPosition::MoveBeginningOfDoc()); }
void TQELCaretLogPhyPosition::MoveParaNext() { QEL_CARET_MOVE(TQELLogPhyPosition::MoveParaNext()); }
void TQELCaretLogPhyPosition::MoveParaPrev() { QEL_CARET_MOVE(TQELLogPhyPosition::MoveParaPrev()); }
void TQELCaretLogPhyPosition::MoveCellNext() { QEL_CARET_MOVE(TQELLogPhyPosition::MoveCellNext()); }
void TQELCaretLogPhyPosition::MoveCellPrev() { QEL_CARET_MOVE(TQELLogPhyPosition::MoveCellPrev()); }
bool TQELCaretLogPhyPosition::MoveRevisionNext() { QEL_CARET_MOVE_BOOL(TQELLogPhyPosition::MoveRevisionNext()); }
bool TQELCaretLogPhyPosition::MoveRevisionPrev() { QEL_CARET_MOVE_BOOL(TQELLogPhyPosition::MoveRevisionPrev()); }
bool TQELCaretLogPhyPosition::MoveEditNext() { QEL_CARET_MOVE_BOOL(TQELLogPhyPosition::MoveEditNext()); }
bool TQELCaretLogPhyPosition::MoveEditPrev() { QEL_CARET_MOVE_BOOL(TQELLogPhyPosition::MoveEditPrev()); }
bool TQELCaretLogPhyPosition::MoveRowNext() { QEL_CARET_MOVE_BOOL(TQELLogPhyPosition::MoveRowNext()); }
bool TQELCaretLogPhyPosition::MoveRowPrev() { QEL_CARET_MOVE_BOOL(TQELLogPhyPosition::MoveRowPrev()); }
void TQELCaretLogPhyPosition::MoveCell(int32_t ACol, int32_t ARow)
{
  QEL_CARET_MOVE(TQELLogPhyPosition::MoveCell(ACol, ARow));
}
void TQELCaretLogPhyPosition::MoveCell(TQELTable* ATable, int32_t ACol, int32_t ARow)
{
  QEL_CARET_MOVE(TQELLogPhyPosition::MoveCell(ATable, ACol, ARow));
}
void TQELCaretLogPhyPosition::MoveBOL() { QEL_CARET_MOVE(TQELLogPhyPosition::MoveBOL()); }
void TQELCaretLogPhyPosition::MoveEOLPlus() { QEL_CARET_MOVE(TQELLogPhyPosition::MoveEOLPlus()); }
void TQELCaretLogPhyPosition::MoveToPos(const TQELLogPos* Pos) { QEL_CARET_MOVE(TQELLogPhyPosition::MoveToPos(Pos)); }

void TQELCaretLogPhyPosition::MoveToPos(const TQELLogPhyPosition* Pos)
{
  // Checked before BeforeMove, so a refused target fires no events and leaves the old-place
  // snapshot alone. The check applies only when both sides have a paragraph; a caret without one
  // may go anywhere.
  if (Pos && Pos->FPara && FPara && qeldoc::RootParasOf(Pos->FPara) != qeldoc::RootParasOf(FPara))
    throw QELException(u"Target position is in another document.");
  QEL_CARET_MOVE(TQELLogPhyPosition::MoveToPos(Pos));
}

#undef QEL_CARET_MOVE
#undef QEL_CARET_MOVE_BOOL

// Calls the base directly, without the before and after steps, so no move events fire.
void TQELCaretLogPhyPosition::Reset(TQELLogPara* Para) { TQELLogPhyPosition::Reset(Para); }

namespace {
// The caret's new place after a cell move: AParaTarget's paragraph, the
// character position kept (the editor re-validates it).
void GoToPara(TQELLogPhyPosition& APos, TQELLogPara* APara)
{
  APos.FPara = APara;
  APos.FRowIndex = -1;
  APos.FParaChanged = true;
}
}  // namespace

void TQELCaretLogPhyPosition::MoveCellDown()
{
  if (!FCell) return;
  BeforeMove();
  // FCell becomes null when there is no cell below. FPara still stands in the table at this
  // moment, which is how the branch below finds the table to leave. Once outside, FCell stays
  // null, and further calls return at once.
  FCell = FCell->CellDown();
  if (FCell) {
    if (TQELLogPara* p = FCell->FirstPara()) GoToPara(*this, p);
  } else if (TQELTable* table = FPara && FPara->Cell() ? FPara->Cell()->Table() : nullptr) {
    // Out of the table downwards, to the item after it (a table there is
    // entered at its first paragraph).
    TQELLogParas* paras = qeldoc::ContainerOf(table);
    if (paras && table->GetIndex() < paras->Count() - 1)
      if (TQELLogPara* p = paras->Next(table)) GoToPara(*this, p);
  }
  AfterMove();
}

// Mirrors MoveCellDown: from the top row the caret goes to the item before the table, if there is
// one.
void TQELCaretLogPhyPosition::MoveCellUp()
{
  if (!FCell) return;
  BeforeMove();
  FCell = FCell->CellUp();
  if (FCell) {
    if (TQELLogPara* p = FCell->FirstPara()) GoToPara(*this, p);
  } else if (TQELTable* table = FPara && FPara->Cell() ? FPara->Cell()->Table() : nullptr) {
    TQELLogParas* paras = qeldoc::ContainerOf(table);
    if (paras && table->GetIndex() > 0)
      if (TQELLogPara* p = paras->Prev(table)) GoToPara(*this, p);
  }
  AfterMove();
}

void TQELCaretLogPhyPosition::MoveCellLeft()
{
  // At the row's left edge there is no cell to take: the move is refused.
  TQELTableCell* cell = FCell ? FCell->CellLeft() : nullptr;
  // Tested before anything changes, so a refused move keeps FCell and fires no events, unlike the
  // vertical moves, which set FCell to null at the table's edge.
  if (!cell) return;
  BeforeMove();
  FCell = cell;
  if (TQELLogPara* p = cell->FirstPara()) GoToPara(*this, p);
  AfterMove();
}

void TQELCaretLogPhyPosition::MoveCellRight()
{
  TQELTableCell* cell = FCell ? FCell->CellRight() : nullptr;
  if (!cell) return;
  BeforeMove();
  FCell = cell;
  if (TQELLogPara* p = cell->FirstPara()) GoToPara(*this, p);
  AfterMove();
}

// The row is compared as well as the character position, because a new layout can put the same
// character on another row. The cheap comparisons come first to avoid the lookup.
bool TQELCaretLogPhyPosition::PosChanged()
{
  if (FCharPos != FOldCharPos || FPara != FOldPara) return true;
  return KnownRow(*this) != FOldRowIndex;
}

bool TQELCaretLogPhyPosition::RowChanged()
{
  if (FPara != FOldPara) return true;
  return KnownRow(*this) != FOldRowIndex;
}

// RelativePos counts from 1, the same way RelativePos() does, so the two together carry a column
// from one row to another. An unknown row leaves the caret in place.
void TQELCaretLogPhyPosition::UpdatePosRelative(int32_t RelativePos)
{
  const int32_t r = KnownRow(*this);
  if (r < 0) return;
  const int32_t bol = BOLPos(r);
  // One past a wrapped row's end is the next row's start, and past a page
  // break ending the paragraph is the next page: the caret would be drawn
  // in one place and type in another, so it stays before the row's last
  // character.
  const bool wholeRow = r == LastRowIndex() && !FPara->HasPageBreak();
  // For an empty row EOLPos is one less than bol; the max keeps the upper limit from falling below
  // the lower one, which std::clamp requires.
  const int32_t limit = wholeRow ? EOLPlusPos(r) : std::max(bol, EOLPos(r));
  // In a wrapped row of positions 11 to 20, a relative position of 4 gives 11 + 4 - 1 = 14, while
  // 50 gives 60 and is clamped to 20.
  const int64_t target = int64_t(bol) + RelativePos - 1;
  SetCharPos(int32_t(std::clamp<int64_t>(target, bol, limit)));
}

// Looks at the run at the caret and, when that is no picture, at the one directly after it, so a
// caret standing just before a picture finds it too.
TQELBitmap* TQELCaretLogPhyPosition::Bitmap() const
{
  TQELCharRun* run = GetCharRun();
  if (!run) return nullptr;
  if (run->Type_() != acrtPicture) run = run->Next();
  if (!run || run->Type_() != acrtPicture) return nullptr;
  return static_cast<TQELCharRunPicture*>(run)->GetBitmap();
}

// Must be called while the item still exists: the caret drops each pointer into it, so that none
// outlives the item. The indexes in FSavedCells are not pointers and stay, so RestorePos can still
// work after the item has gone.
void TQELCaretLogPhyPosition::ItemLeaving(const TQELLogParaItem* AItem)
{
  if (FPara && qeldoc::ItemHolds(AItem, FPara)) {
    Clear();
    FCharRun = nullptr;
    FField = nullptr;
  }
  if (FOldPara && qeldoc::ItemHolds(AItem, FOldPara)) FOldPara = nullptr;
  if (qeldoc::ItemHoldsCell(AItem, FCell)) FCell = nullptr;
  // One cell of the saved chain inside the item is enough to drop the whole chain; the loop ends
  // there because the list it walks is now empty.
  for (int32_t i = 0; i < FCellList->Count(); ++i)
    if (qeldoc::ItemHoldsCell(AItem, FCellList->GetItems(i))) {
      FCellList->Clear();
      break;
    }
}

void TQELCaretLogPhyPosition::SavePos() { SavePos(this); }

void TQELCaretLogPhyPosition::SavePos(const TQELLogPos* ALogPos)
{
  FCellList->Clear();
  FSavedCells.clear();
  if (!ALogPos || !ALogPos->FPara) return;
  // The index counts within the paragraph's own container, so for a paragraph in a cell it means
  // something only together with the cell chain saved below.
  FSavedParaIndex = ALogPos->FPara->GetIndex();
  FSavedCharPos = ALogPos->FCharPos;
  // A place in a cell comes back through the cells around it.
  for (TQELTableCell* cell = ALogPos->FPara->Cell(); cell; cell = qeldoc::CellOf(cell->Table())) {
    FCellList->Add(cell);
    // The walk goes from the innermost cell outwards, and inserting at the front turns that round:
    // for a nested table FSavedCells holds the outer cell first, then the inner one. RestorePos
    // descends in exactly this order.
    FSavedCells.insert(FSavedCells.begin(),
                       TSavedCell{cell->Table()->GetIndex(), cell->GetRow()->FIndex, cell->GetIndex()});
  }
}

// Works on indexes only and checks each against the tree as it is now, so it can be used after the
// content was rebuilt. When something saved no longer exists, the position ends at the nearest
// place still there.
void TQELCaretLogPhyPosition::RestorePos(TQELLogParas* ARootParas)
{
  if (!ARootParas || ARootParas->Count() == 0) return;
  // Down the saved cell chain by indexes (the saved cells themselves may be
  // gone after a rebuild), as far as the tree still has those cells.
  TQELLogParas* paras = ARootParas;
  for (const TSavedCell& saved : FSavedCells) {
    TQELLogParaItem* item =
        saved.TableIndex >= 0 && saved.TableIndex < paras->Count() ? paras->GetItems(saved.TableIndex) : nullptr;
    TQELTable* table = item && item->Type_() == alptTable ? static_cast<TQELTable*>(item) : nullptr;
    TQELTableRow* row = table && saved.Row >= 0 && saved.Row < table->Count() ? table->GetRows(saved.Row) : nullptr;
    // A cell without content is treated like a missing one, since the descent would otherwise
    // continue into an empty container.
    if (!row || saved.Col < 0 || saved.Col >= row->Count() || row->GetCells(saved.Col)->GetParas()->Count() == 0) {
      // The structure changed: the item now standing where the table was.
      TQELLogPos::Assign(paras->GetItems(std::clamp(saved.TableIndex, 0, paras->Count() - 1)), 1);
      InvalidateRow();
      return;
    }
    paras = row->GetCells(saved.Col)->GetParas();
  }
  const int32_t index = std::max(FSavedParaIndex, 0);
  // The container became shorter than it was when saved: the position goes to the end of its last
  // paragraph.
  if (index >= paras->Count()) {
    TQELLogPara* last = paras->Last();
    SetPlace(last, last ? last->EndOfParaPos() : 1, -1);
    return;
  }
  TQELLogParaItem* item = paras->GetItems(index);
  // A table now stands where the paragraph was. It cannot be cast to a paragraph, so the position
  // is assigned through the item at position 1.
  if (item->Type_() == alptTable) {
    TQELLogPos::Assign(item, 1);
    InvalidateRow();
    return;
  }
  auto* para = static_cast<TQELLogPara*>(item);
  // The text may have become shorter: a saved position of 30 in a paragraph that now ends at 12
  // becomes 12.
  SetPlace(para, std::clamp(FSavedCharPos, 1, para->EndOfParaPos()), -1);
}

// ============================================================================
// Hit areas
// ============================================================================

TQELHitArea::~TQELHitArea() = default;

// All four edges belong to the area, so a point on the border between two touching areas hits
// both.
bool TQELHitArea::Hit(double AX, double AY) const { return FX1 <= AX && AX <= FX2 && FY1 <= AY && AY <= FY2; }

// True when the other area lies wholly inside this one, tested by its two opposite corners. Two
// identical areas contain each other.
bool TQELHitArea::Hit(const TQELHitArea* AArea) const
{
  return AArea && Hit(AArea->FX1, AArea->FY1) && Hit(AArea->FX2, AArea->FY2);
}

TQELHitArea* TQELHitAreaList::Add()
{
  auto* area = new TQELHitArea();
  TObjectList<TQELHitArea>::Add(area);
  return area;
}

TQELHitArea* TQELHitAreaList::Add(TQELHitAreaType AType, double AX1, double AY1, double AX2, double AY2,
                                  TObject* AObject)
{
  auto* area = new TQELHitArea(AType, float(AX1), float(AY1), float(AX2), float(AY2), AObject);
  TObjectList<TQELHitArea>::Add(area);
  return area;
}

TQELHitArea* TQELHitAreaList::Find(TQELHitAreaType AType) const
{
  for (int32_t i = 0; i < Count(); ++i)
    if (GetItems(i)->FType == AType) return GetItems(i);
  return nullptr;
}

TQELHitArea* TQELHitAreaList::Find(const TObject* AObject) const
{
  for (int32_t i = 0; i < Count(); ++i)
    if (GetItems(i)->FObject == AObject) return GetItems(i);
  return nullptr;
}

// Prefers the innermost area at the point. With a table at (0,0)-(100,100) and a link at
// (10,10)-(20,20), the point (15,15) gives the link in whichever order they were added. Of
// identical areas the later wins; of areas that only overlap, the earlier.
TQELHitArea* TQELHitAreaList::Hit(double AX, double AY) const
{
  TQELHitArea* result = nullptr;
  for (int32_t i = 0; i < Count(); ++i) {
    TQELHitArea* area = GetItems(i);
    if (area->Hit(AX, AY) && (!result || result->Hit(area))) result = area;
  }
  return result;
}

void TQELHitAreaList::KillTimers()
{
  // The timer leaves its area before its event runs, so an event that frees
  // areas (and would have freed the timer with them) cannot pull the timer
  // or the running event out from under us; after each event the walk
  // starts over, because the list may have changed in any way. Each pass
  // takes one timer away, so the walk ends.
  int32_t budget = 0;
  // Counts the timers present at the start, so timers set up by the events themselves cannot keep
  // the loop running.
  for (int32_t i = 0; i < Count(); ++i)
    if (GetItems(i)->FTimer) ++budget;
  while (budget-- > 0) {
    TQELHitArea* area = nullptr;
    for (int32_t i = 0; i < Count() && !area; ++i)
      if (GetItems(i)->FTimer) area = GetItems(i);
    if (!area) return;
    // The local pointer keeps the timer alive until its event has returned and frees it at the end
    // of the pass. The event is copied out as well, so a handler that replaces it does not affect
    // the running call.
    std::unique_ptr<TQELTimer> timer = std::move(area->FTimer);
    timer->SetKillTimer(true);
    const TNotifyEvent event = timer->GetOnTimer();
    if (event) event(timer.get());
  }
}

TQELHitAreas::TQELHitAreas()
    : FByPaginate(std::make_unique<TQELHitAreaList>()), FByPaint(std::make_unique<TQELHitAreaList>())
{
}

TQELHitAreas::~TQELHitAreas()
{
  // An exception leaving a destructor would end the program, so it is caught here. The events run
  // while both lists still exist, because members are destroyed only after this body.
  try {
    FByPaginate->KillTimers();
    FByPaint->KillTimers();
  } catch (...) {
    // A timer's event failing while the page goes away changes nothing.
  }
}

std::unique_ptr<TQELHitArea> TQELHitAreas::Start(TQELHitAreaType AType, TObject* AObject, double AX, double AY,
                                                 int32_t AIndex)
{
  // The area begins as a single point with both corners alike; AddByPaginate later sets the second
  // corner and the end index. Until then the caller owns it.
  auto area = std::make_unique<TQELHitArea>(AType, float(AX), float(AY), float(AX), float(AY), AObject);
  area->FIndex1 = AIndex;
  return area;
}

TQELHitArea* TQELHitAreas::AddByPaginate(std::unique_ptr<TQELHitArea> AHitArea, double AX, double AY, int32_t AIndex)
{
  if (!AHitArea) return nullptr;
  AHitArea->FX2 = float(AX);
  AHitArea->FY2 = float(AY);
  AHitArea->FIndex2 = AIndex;
  // The plain pointer is taken before ownership moves into the list, because AHitArea is empty
  // afterwards. It stays valid only as long as the list keeps the area.
  TQELHitArea* area = AHitArea.get();
  FByPaginate->Add(std::move(AHitArea));
  return area;
}

TQELHitArea* TQELHitAreas::AddByPaginate(TQELHitAreaType AType, double AX1, double AY1, double AX2, double AY2,
                                         TObject* AObject)
{
  return FByPaginate->Add(AType, AX1, AY1, AX2, AY2, AObject);
}

TQELHitArea* TQELHitAreas::AddByPaint(TQELHitAreaType AType, double AX1, double AY1, double AX2, double AY2,
                                      TObject* AObject)
{
  return FByPaint->Add(AType, AX1, AY1, AX2, AY2, AObject);
}

void TQELHitAreas::RemoveByPaginate(TQELHitAreaType AType)
{
  // Runs backwards so that a deletion does not shift the entries still to be visited, and reads
  // the count again before each access.
  for (int32_t i = FByPaginate->Count() - 1; i >= 0; --i)
    if (i < FByPaginate->Count() && FByPaginate->GetItems(i)->FType == AType) FByPaginate->Delete(i);
}

TQELHitArea* TQELHitAreas::Find(TQELHitAreaType AType) const
{
  // Searches by type or object look at the pagination areas first, whereas Hit below asks the
  // painted ones first.
  TQELHitArea* area = FByPaginate->Find(AType);
  return area ? area : FByPaint->Find(AType);
}

TQELHitArea* TQELHitAreas::Find(const TObject* AObject) const
{
  TQELHitArea* area = FByPaginate->Find(AObject);
  return area ? area : FByPaint->Find(AObject);
}

TQELHitArea* TQELHitAreas::Hit(double AX, double AY) const
{
  // A painted area wins over a pagination area even when the latter is smaller, since size is
  // compared only within one list.
  TQELHitArea* area = FByPaint->Hit(AX, AY);
  return area ? area : FByPaginate->Hit(AX, AY);
}

// ============================================================================
// Page
// ============================================================================

TQELPhyPage::TQELPhyPage(TQELPhyPages* APages, TQELSEP* ASEP)
    : FPages(APages),
      FRows(std::make_unique<TQELPhyRowsList>()),
      FSEP(ASEP),
      FFirstPos(std::make_unique<TQELLogPhyPosition>()),
      FLastPos(std::make_unique<TQELLogPhyPosition>()),
      FHitAreas(std::make_unique<TQELHitAreas>()),
      FGrInFront(std::make_unique<TQELGraphicObjList>(nullptr, nullptr, false)),
      FGrBehind(std::make_unique<TQELGraphicObjList>(nullptr, nullptr, false)),
      FTxtBoxInline(std::make_unique<TQELGraphicObjList>(nullptr, nullptr, false)),
      FFootnotes(std::make_unique<TObjectList<TQELFootnoteItem>>(false))
{
}

TQELPhyPage::~TQELPhyPage() = default;

// In-line graphics share the front list with floating ones. Graphics wrapped to the left or right
// of a paragraph go into neither list, so HitGraphic and PrepareGraphics do not reach them through
// the page.
void TQELPhyPage::AddGraphic(TQELGraphicObj* AGr)
{
  if (!AGr) return;
  switch (AGr->FWrap) {
    case agowBehind: FGrBehind->Add(AGr); break;
    case agowInLine:
    case agowInFront: FGrInFront->Add(AGr); break;
    case agow_ParaLeft:
    case agow_ParaRight: break;
  }
}

void TQELPhyPage::AssignCoords(const TQELPhyPage* APage)
{
  if (!APage) return;
  FAbsX1 = APage->FAbsX1;
  FAbsY1 = APage->FAbsY1;
  FAbsX2 = APage->FAbsX2;
  FAbsY2 = APage->FAbsY2;
  FAbsCX1 = APage->FAbsCX1;
  FAbsCY1 = APage->FAbsCY1;
  FAbsCX2 = APage->FAbsCX2;
  FAbsCY2 = APage->FAbsCY2;
}

void TQELPhyPage::AssignClientY()
{
  FAbsY1 = FAbsCY1;
  FAbsY2 = FAbsCY2;
}

namespace {
// APos onto row ARowIndex of APara: at the row's start, or (AAtEnd) just
// after its last character.
void PlaceOnRow(TQELLogPhyPosition& APos, TQELLogPara* APara, int32_t ARowIndex, bool AAtEnd)
{
  // Sets the row through AssignRow and writes FCharPos directly below, since SetCharPos would drop
  // the row index again. For a row that does not exist the position is 1, and the out-of-range
  // index is looked up when it is needed.
  APos.AssignRow(APara, ARowIndex);
  const TQELPhyRow* row =
      ARowIndex >= 0 && ARowIndex < RowCount(APara) ? APara->GetRows()->GetItems(ARowIndex) : nullptr;
  APos.FCharPos = row ? std::max(AAtEnd ? row->LastPos() : row->FLogPos1, 1) : 1;
}
}  // namespace

void TQELPhyPage::UpdatePage(TQELLogPara* APara, int32_t ARowIndex) { PlaceOnRow(*FLastPos, APara, ARowIndex, true); }

double TQELPhyPage::GetFNotesHeight() const { return FFootnotes->Count() > 0 ? FFNotesHeight : 0; }

namespace {
double PickExHeight(int32_t AIndex, double AFirst, double AEven, double ADefault)
{
  // The index counts from 0, so an odd index is an even page: index 3 is the fourth page and takes
  // AEven. A negative value means none was set and falls back to the default; with AEven -1 and
  // ADefault 12 the result is 12. A negative default counts as 0.
  const double v = AIndex == 0 ? AFirst : (AIndex % 2 == 1 ? AEven : ADefault);
  return v < 0 ? std::max(0.0, ADefault) : v;
}
}  // namespace

double TQELPhyPage::HeaderExHeight() const
{
  return PickExHeight(FIndex, FFirstHdrExHeight, FEvenHdrExHeight, FDefHdrExHeight);
}

double TQELPhyPage::FooterExHeight() const
{
  return PickExHeight(FIndex, FFirstFtrExHeight, FEvenFtrExHeight, FDefFtrExHeight);
}

double TQELPhyPage::PageExtra() const { return HeaderExHeight() + FooterExHeight() + FFNotesHeight; }

bool TQELPhyPage::Hit(double AX, double AY) const
{
  return FAbsX1 <= AX && AX <= FAbsX2 && FAbsY1 <= AY && AY <= FAbsY2;
}

bool TQELPhyPage::HitClient(double AX, double AY) const
{
  return FAbsCX1 <= AX && AX <= FAbsCX2 && FAbsCY1 <= AY && AY <= FAbsCY2;
}

bool TQELPhyPage::HitFootnotes(double AX, double AY) const
{
  // The band starts FFNotesHeight above the bottom of the client area and reaches to the page's
  // bottom edge, over the full page width and not just the client width.
  return FAbsX1 <= AX && AX <= FAbsX2 && FAbsCY2 - FFNotesHeight <= AY && AY <= FAbsY2;
}

TQELGraphicObj* TQELPhyPage::HitGraphic(double AX, double AY) const
{
  TQELGraphicObj* gr = FGrInFront->Hit(AX, AY);
  return gr ? gr : FGrBehind->Hit(AX, AY);
}

// Gives the start of the row that holds the position, not the place of the character itself. The
// outputs are set only when the result is true, which needs the position to lie on this page.
bool TQELPhyPage::LogPosToXY(const TQELLogPos* APos, double& AX, double& AY) const
{
  if (!APos || !APos->FPara) return false;
  if (!(FFirstPos->LessEqual(APos) && APos->LessEqual(FLastPos.get()))) return false;
  const int32_t r = APos->FPara->GetRows()->FindRow(APos->FCharPos);
  if (r < 0) return false;
  const TQELPhyRow* row = APos->FPara->GetRows()->GetItems(r);
  AX = row->GetX();
  AY = row->FY;
  return true;
}

namespace {
// The table row of AArea (a table area of a page) at AY, page-client
// pixels, among the rows the area covers; the first and the last of them
// reach to the area's top and bottom edge, since a row the page edge cuts
// has its other edge on another page. Nil when none.
TQELTableRow* AreaTableRowAt(const TQELHitArea* AArea, double AY)
{
  const auto* table = AArea ? dynamic_cast<const TQELTable*>(AArea->FObject) : nullptr;
  if (!table) return nullptr;
  // The area's row range is limited to the rows the table has now; when nothing is left, the loop
  // does not run and the result is null.
  const int32_t first = std::max(AArea->FIndex1, 0), last = std::min(AArea->FIndex2, table->Count() - 1);
  for (int32_t i = first; i <= last; ++i) {
    TQELTableRow* row = table->GetRows(i);
    const double top = i == first ? double(AArea->FY1) : double(row->FPixY1);
    const double bottom = i == last ? double(AArea->FY2) : double(row->FPixY2);
    if (top <= AY && AY <= bottom) return row;
  }
  return nullptr;
}

// The cell of AArea's table under the point: of the row at AY, of the
// cells that show lines on the page (AShown; all of them when none does),
// the one whose column holds AX, else the nearest to it. A row cut by the
// page edge shows on this page only the lines some of its cells go on
// with. Nil when none.
template <typename TShown>
TQELTableCell* AreaTableCellAt(const TQELHitArea* AArea, double AX, double AY, TShown AShown)
{
  TQELTableRow* row = AreaTableRowAt(AArea, AY);
  if (!row) return nullptr;
  TQELTableCell* best = nullptr;
  std::pair<bool, double> bestD;
  for (int32_t i = 0; i < row->Count(); ++i) {
    TQELTableCell* c = row->GetCells(i);
    const double dx = AX < c->FPixX1 ? c->FPixX1 - AX : (AX > c->FPixX2 ? AX - c->FPixX2 : 0);
    // Pairs compare by their first part, and false comes before true, so a shown cell wins over an
    // unshown one at any distance: {false, 40} beats {true, 0}. Distance decides only among
    // equals, and a tie keeps the earlier cell.
    const std::pair<bool, double> d{!AShown(c), dx};
    if (!best || d < bestD) {
      best = c;
      bestD = d;
    }
  }
  return best;
}

// How far the point lies from ARow: vertically (0 on the line), then
// horizontally (0 within its text), so that of lines side by side in
// columns the one under the point wins.
std::pair<double, double> PhyRowDistance(const TQELPhyRow* ARow, double AX, double AY)
{
  const double y1 = ARow->GetY1(), y2 = ARow->GetY2();
  const double x1 = ARow->GetX(), x2 = x1 + ARow->FWidth;
  const double dy = AY < y1 ? y1 - AY : (AY > y2 ? AY - y2 : 0);
  const double dx = AX < x1 ? x1 - AX : (AX > x2 ? AX - x2 : 0);
  // The vertical part decides first: a line at the right height but 50 pixels to the side, {0,
  // 50}, beats one directly below by 3 pixels, {3, 0}.
  return {dy, dx};
}
}  // namespace

namespace {
// How far AY lies above or below the vertical span of AArea (0 within it).
double AreaDistanceY(const TQELHitArea* AArea, double AY)
{
  return AY < AArea->FY1 ? AArea->FY1 - AY : (AY > AArea->FY2 ? AY - AArea->FY2 : 0);
}
}  // namespace

// Only the vertical distance counts, so a point beside a table has distance 0. ADistance is also 0
// when there is no table, so the caller has to test the returned pointer.
TQELHitArea* TQELPhyPage::NearestTableArea(double AY, double& ADistance) const
{
  TQELHitArea* best = nullptr;
  ADistance = 0;
  for (int32_t i = 0; i < FHitAreas->FByPaginate->Count(); ++i) {
    TQELHitArea* a = FHitAreas->FByPaginate->GetItems(i);
    if (a->FType != ahatTable || !dynamic_cast<TQELTable*>(a->FObject)) continue;
    const double d = AreaDistanceY(a, AY);
    // Of areas equally near, the taller: a table around a nested one.
    if (!best || d < ADistance || (d == ADistance && a->FY2 - a->FY1 > best->FY2 - best->FY1)) {
      best = a;
      ADistance = d;
    }
  }
  return best;
}

// Works in three steps: decide whether the point belongs to a table, pick the cell in it, then
// take the nearest line of that cell or of the text outside tables. The position returned is the
// start of that line, not the character under AX. False means that no line or paragraph could be
// chosen.
bool TQELPhyPage::XYToLogPos(double AX, double AY, TQELLogPhyPosition& APos) const
{
  TQELHitArea* area = FHitAreas->Hit(AX, AY);
  bool inTable = area && area->FType == ahatTable && dynamic_cast<TQELTable*>(area->FObject);
  double cellY = AY;
  if (!inTable) {
    // Beside a table (in a margin, right of a narrow table) or nearer to
    // one than to any line outside tables: the table's nearest cell, at the
    // height of the point brought within the table.
    double tableD = 0;
    // This is also reached when the smallest area at the point is something else lying inside a
    // table; the table around it then has distance 0.
    if (TQELHitArea* near = NearestTableArea(AY, tableD)) {
      double bodyD = -1;
      for (int32_t i = 0; i < FRows->Count(); ++i) {
        const TQELPhyRow* row = FRows->GetItems(i);
        const auto* para = dynamic_cast<const TQELLogPara*>(row->FPara);
        if (!para || para->Cell()) continue;
        const double d = PhyRowDistance(row, AX, AY).first;
        if (bodyD < 0 || d < bodyD) bodyD = d;
      }
      // On a tie the line outside tables wins. A bodyD still at -1 means the page has no such
      // line, and the table is taken at any distance.
      if (bodyD < 0 || tableD < bodyD) {
        area = near;
        inTable = true;
        // Only the search for the cell uses the clamped height; the lines are still measured from
        // the real point.
        cellY = std::clamp(AY, double(near->FY1), double(near->FY2));
      }
    }
  }
  // The cell whose text a cell shows: the first of its vertical merge.
  auto shownCell = [](TQELTableCell* ACell) {
    if (ACell && ACell->GetMerged())
      if (TQELTableCell* root = ACell->MergeRoot()) return root;
    return ACell;
  };
  // A vertical merge's cell counts as shown everywhere it stands: a click
  // on its part of a later page goes into the merge, not a neighbour.
  auto shownOnPage = [&](TQELTableCell* ACell) {
    if (ACell->GetMerged() || ACell->GetMergedRoot()) return true;
    const TQELLogParas* paras = shownCell(ACell)->GetParas();
    for (int32_t i = 0; i < FRows->Count(); ++i) {
      const auto* para = dynamic_cast<const TQELLogPara*>(FRows->GetItems(i)->FPara);
      if (para && para->GetParas() == paras) return true;
    }
    return false;
  };
  // The cell under the point is exchanged for the first cell of its merge, because only that one
  // has the text shown there.
  TQELTableCell* cell = inTable ? shownCell(AreaTableCellAt(area, AX, cellY, shownOnPage)) : nullptr;
  if (inTable && !cell) return false;
  const TQELLogParas* cellParas = cell ? cell->GetParas() : nullptr;
  // The nearest of the page's lines of the cell's own paragraphs, or of
  // the paragraphs outside tables.
  TQELPhyRow* best = nullptr;
  std::pair<double, double> bestD;
  auto consider = [&](TQELPhyRow* ARow) {
    const std::pair<double, double> d = PhyRowDistance(ARow, AX, AY);
    if (!best || d < bestD) {
      best = ARow;
      bestD = d;
    }
  };
  for (int32_t i = 0; i < FRows->Count(); ++i) {
    TQELPhyRow* row = FRows->GetItems(i);
    const auto* para = dynamic_cast<const TQELLogPara*>(row->FPara);
    // Container identity is compared, so the lines of a table nested in the cell do not count as
    // the cell's own.
    if (para && (cellParas ? para->GetParas() == cellParas : para->Cell() == nullptr)) consider(row);
  }
  if (!best && cellParas && cell->GetMergedRoot()) {
    // A merge's part on a page after its text: the end of that text.
    if (TQELLogPara* last = cellParas->Last()) {
      const int32_t lastRow = RowCount(last) - 1;
      APos.AssignRow(last, lastRow, last->EndOfParaPos());
      return true;
    }
  } else if (!best && cellParas) {
    // The page lists none of the cell's lines: the nearest of them all.
    for (int32_t i = 0; i < cellParas->Count(); ++i)
      if (cellParas->GetItems(i)->Type_() == alptPara)
        if (TQELPhyRows* rows = static_cast<TQELLogPara*>(cellParas->GetItems(i))->GetRows())
          for (int32_t r = 0; r < rows->Count(); ++r) consider(rows->GetItems(r));
  } else if (!best) {
    // A page of tables only: its nearest line.
    for (int32_t i = 0; i < FRows->Count(); ++i)
      if (dynamic_cast<const TQELLogPara*>(FRows->GetItems(i)->FPara)) consider(FRows->GetItems(i));
  }
  if (best) {
    auto* para = static_cast<TQELLogPara*>(best->FPara);
    // The index is taken from the paragraph's own row list, since the page's list numbers its rows
    // differently.
    APos.AssignRow(para, para->GetRows()->IndexOf(best), std::max(best->FLogPos1, 1));
    return true;
  }
  if (!cellParas) return false;
  // A cell whose paragraphs have no lines: its last paragraph.
  TQELLogPara* last = cellParas->Last();
  if (!last) return false;
  const int32_t lastRow = RowCount(last) - 1;
  APos.AssignRow(last, lastRow, lastRow >= 0 ? std::max(last->GetRows()->GetItems(lastRow)->FLogPos1, 1) : 1);
  return true;
}

namespace {
TQELTableRow* RowOfCell(const TQELLogPhyPosition* APos)
{
  TQELTableCell* cell = APos && APos->FPara ? APos->FPara->Cell() : nullptr;
  return cell ? cell->GetRow() : nullptr;
}
}  // namespace

// Compares the table rows at the page's ends with those at the facing ends of the neighbouring
// pages; the same row on both sides of a page edge means that the edge cuts it. A place outside
// tables has no row and counts as not cut.
TQELPhyPageSplittedCell TQELPhyPage::HasSplittedCell() const
{
  TQELTableRow *top = nullptr, *prev = nullptr, *bottom = nullptr, *next = nullptr;
  const int32_t count = FPages ? FPages->Count() : 0;
  if (FIndex > 0 && FIndex - 1 < count) {
    TQELTableRow* mine = RowOfCell(FFirstPos.get());
    TQELTableRow* theirs = RowOfCell(FPages->GetItems(FIndex - 1)->FLastPos.get());
    if (mine && theirs) {
      top = mine;
      prev = theirs;
    }
  }
  if (FIndex >= 0 && FIndex + 1 < count) {
    TQELTableRow* mine = RowOfCell(FLastPos.get());
    TQELTableRow* theirs = RowOfCell(FPages->GetItems(FIndex + 1)->FFirstPos.get());
    if (mine && theirs) {
      bottom = mine;
      next = theirs;
    }
  }
  // When the previous page ends in the same row with which the next page begins, this whole page
  // lies inside that row. This is tested first because the next condition would hold as well. The
  // test of top keeps two null pointers from passing as equal.
  if (top && prev == next) return appscBoth;
  if (top && bottom && top == prev && next == bottom) return appscTopAndBottom;
  if (top && top == prev) return appscTop;
  if (bottom && bottom == next) return appscBottom;
  return appscNone;
}

void TQELPhyPage::GetSplittedRows(TQELTableRow*& ATopRow, TQELTableRow*& ABottomRow) const
{
  ATopRow = nullptr;
  ABottomRow = nullptr;
  switch (HasSplittedCell()) {
    case appscNone: break;
    case appscTop: ATopRow = RowOfCell(FFirstPos.get()); break;
    case appscBottom: ABottomRow = RowOfCell(FLastPos.get()); break;
    case appscTopAndBottom:
      ATopRow = RowOfCell(FFirstPos.get());
      ABottomRow = RowOfCell(FLastPos.get());
      break;
    case appscBoth:
      ATopRow = RowOfCell(FFirstPos.get());
      ABottomRow = ATopRow;
      break;
  }
}

void TQELPhyPage::PrepareGraphics(int32_t APPIX, int32_t APPIY)
{
  const double extra = PageExtra();
  for (int32_t i = 0; i < FGrInFront->Count(); ++i) ApplyGraphicPosition(FGrInFront->GetItems(i), APPIX, APPIY, extra);
  for (int32_t i = 0; i < FGrBehind->Count(); ++i) ApplyGraphicPosition(FGrBehind->GetItems(i), APPIX, APPIY, extra);
}

// Computes the graphic's place on the page in points from its position type, its reference and its
// anchor paragraph, and writes it to FCalcPosLeft and FCalcPosTop. It needs the anchor's rows, so
// it belongs after layout. Without a graphic or a section nothing is changed.
void TQELPhyPage::ApplyGraphicPosition(TQELGraphicObj* AGr, int32_t APPIX, int32_t APPIY, double AExHeight)
{
  const bool hdrFtr = FPages && (FPages->FDocType == aldtHeader || FPages->FDocType == aldtFooter);
  // A header's or footer's graphics stand on the body page it is painted
  // for (its owner page, while it is painted): that page's section gives
  // the page size and margins, not the header's own.
  const TQELPhyPage* on = hdrFtr && FPages->FOwnerPage ? FPages->FOwnerPage : this;
  const TQELSEP* S = on->FSEP ? on->FSEP : (on->FPages ? on->FPages->FMasterSEP : nullptr);
  if (!AGr || !S) return;
  const double W = AGr->GetWidth(), H = AGr->GetHeight();
  const double pageW = S->GetPageWidth(), pageH = S->GetPageHeight();
  const double margL = S->GetMargLeft(), margR = S->GetMargRight();
  const double margT = S->GetMargTop(), margB = S->GetMargBottom();
  // The bottom margin area is the section's own, also while the pages are
  // laid out with a changed bottom margin.
  const TQELPhyPages* laidOut = on->FPages;
  const double areaB = laidOut && laidOut->FKeptMargSEP == S ? laidOut->FKeptMargBottom : margB;
  const double clientW = S->GetClientWidth(), clientH = S->GetClientHeight();

  // The anchor paragraph's first row, in points.
  double rowX = 0, rowLeft = 0, rowTop = 0, paraY = 0;
  auto* para = dynamic_cast<TQELLogPara*>(AGr->FOwner);
  if (para && RowCount(para) > 0) {
    if (APPIX <= 0 || APPIY <= 0) throw EZeroDivide(u"Division by zero");
    // Row coordinates are in pixels, section and graphic sizes in points, 72 to the inch: at 96
    // pixels per inch, 48 pixels become 36 points.
    const auto ptX = [&](double v) { return v / APPIX * 72; };
    const auto ptY = [&](double v) { return v / APPIY * 72; };
    const TQELPhyRow* row = para->GetRows()->First();
    rowX = ptX(row->FXOffset);
    rowLeft = ptX(double(row->GetX()) - row->FXOffset);
    rowTop = ptY(double(row->FY) - row->FAscent);
    // The space before the paragraph is taken off, so rowTop marks where the paragraph begins
    // including that space and not where its text begins.
    if (const TQELPAPX* papx = para->GetPAPX()) rowTop -= papx->GetStyledSpaceBefore();
    paraY = ptY(para->GetRows()->GetY1());
  }
  // In a header or footer, paragraph heights count from 0; in body text they count from below the
  // top margin and the extra height passed in.
  const double baseY = hdrFtr ? 0 : margT + AExHeight;

  // A reference to the stored result: combinations below that assign nothing, such as a percentage
  // relative to a column, keep the value from before.
  double& L = AGr->FCalcPosLeft;
  switch (AGr->FHorizPosType) {
    case agoptAlignment: {
      L = margL + AGr->FPosLeft;
      const TQELGrObjHorizPos hp = AGr->FHorizPos;
      // Overwrites L only for left, centre and right; with an absolute alignment, L keeps the
      // margin plus offset set above.
      const auto pick = [&](double ALeft, double ACenter, double ARight) {
        if (hp == agohpLeft) L = ALeft;
        else if (hp == agohpCenter) L = ACenter;
        else if (hp == agohpRight) L = ARight;
      };
      switch (AGr->FHorizPosRel) {
        case agohprMargin:
        case agohprColumn:
          if (hp == agohpAbsolute) L += rowLeft;
          // On a page 600 wide with margins of 70 and 50 and a graphic 100 wide, left gives 70,
          // centre 300 - 50 = 250 and right 600 - 50 - 100 = 450.
          pick(margL, pageW / 2 - W / 2, pageW - margR - W);
          break;
        case agohprPage: pick(0, clientW / 2 + margL - W / 2, pageW - margR); break;
        case agohprCharacter: pick(margL, margL - W / 2, margL - W); break;
        case agohprLeftMargin:
        case agohprOutsideMargin: pick(0, margL / 2 - W / 2, margL - W); break;
        case agohprRightMargin:
        // The same page has its right margin area from 550 to 600: left gives 550, centre 600 - 25
        // - 50 = 525 and right 500. A graphic wider than the margin reaches into the text.
        case agohprInsideMargin: pick(pageW - margR, pageW - margR / 2 - W / 2, pageW - W); break;
      }
      break;
    }
    case agoptAbsolute:
      switch (AGr->FHorizPosRel) {
        case agohprMargin:
        case agohprCharacter: L = margL + AGr->FPosLeft; break;
        case agohprPage:
        case agohprLeftMargin:
        case agohprOutsideMargin: L = AGr->FPosLeft; break;
        // Relative to a column, the horizontal offset of the anchor's first row is added, so the
        // graphic follows the paragraph's indent.
        case agohprColumn: L = margL + AGr->FPosLeft + rowX; break;
        case agohprRightMargin:
        case agohprInsideMargin: L = pageW - margR + AGr->FPosLeft; break;
      }
      break;
    case agoptPercent: {
      // The percentage is a fraction, not a number out of 100: 0.25 of a client width of 480 with
      // a left margin of 70 gives 120 + 70 = 190.
      const double p = AGr->FPercentLeft;
      switch (AGr->FHorizPosRel) {
        case agohprMargin: L = clientW * p + margL; break;
        case agohprPage: L = pageW * p; break;
        case agohprLeftMargin:
        case agohprOutsideMargin: L = margL * p; break;
        case agohprRightMargin:
        case agohprInsideMargin: L = pageW - margR + margR * p; break;
        case agohprColumn:
        case agohprCharacter: break;
      }
      break;
    }
  }

  // The vertical place follows the same scheme as the horizontal one, and here too combinations
  // that assign nothing keep the earlier value.
  double& T = AGr->FCalcPosTop;
  switch (AGr->FVertPosType) {
    case agoptAlignment: {
      T = margT + AGr->FPosTop;
      const TQELGrObjVertPos vp = AGr->FVertPos;
      const auto pick = [&](double ATop, double ACenter, double ABottom) {
        if (vp == agovpTop) T = ATop;
        else if (vp == agovpCenter) T = ACenter;
        else if (vp == agovpBottom) T = ABottom;
      };
      switch (AGr->FVertPosRel) {
        case agovprMargin:
        case agovprParagraph:
          if (vp == agovpAbsolute && para) T = baseY + AGr->FPosTop + paraY;
          pick(margT, pageH / 2 - H / 2, pageH - margB - H);
          break;
        case agovprPage:
          if (vp == agovpAbsolute) T += rowTop;
          pick(margT - H, clientH / 2 + margT - H / 2, pageH - margB);
          break;
        case agovprLine: pick(margT, margT - H / 2, margT - H); break;
        case agovprTopMargin:
        case agovprOutsideMargin: pick(0, margT / 2 - H / 2, margT - H); break;
        case agovprBottomMargin:
        case agovprInsideMargin: pick(pageH - areaB, pageH - areaB / 2 - H / 2, pageH - H); break;
      }
      break;
    }
    case agoptAbsolute:
      switch (AGr->FVertPosRel) {
        case agovprMargin:
        case agovprLine: T = margT + AGr->FPosTop; break;
        case agovprPage:
        case agovprTopMargin:
        case agovprOutsideMargin: T = AGr->FPosTop; break;
        // With a top margin of 72, an extra height of 10, the paragraph at 100 and an offset of 5,
        // the top is 5 + 82 + 100 = 187.
        case agovprParagraph: T = AGr->FPosTop + baseY + paraY; break;
        case agovprBottomMargin:
        case agovprInsideMargin: T = pageH - areaB + AGr->FPosTop; break;
      }
      break;
    case agoptPercent: {
      const double p = AGr->FPercentTop;
      switch (AGr->FVertPosRel) {
        case agovprMargin: T = clientH * p + margT; break;
        case agovprPage: T = pageH * p; break;
        case agovprTopMargin:
        case agovprOutsideMargin: T = margT * p; break;
        case agovprBottomMargin:
        case agovprInsideMargin: T = pageH - areaB + areaB * p; break;
        case agovprParagraph:
        case agovprLine: break;
      }
      break;
    }
  }

  // Percent sizes last; SetWidth / SetHeight drop the percentage, which is
  // kept so the next layout (another page size) sizes the graphic again.
  if (const double p = AGr->FPercentWidth; p > 0) {
    double base = 0;
    switch (AGr->FWidthRel) {
      case agowrMargin: base = clientW; break;
      case agowrPage: base = pageW; break;
      case agowrLeftMargin:
      case agowrInsideMargin: base = margL; break;
      case agowrRightMargin:
      case agowrOutsideMargin: base = margR; break;
    }
    AGr->SetWidth(base * p);
    AGr->FPercentWidth = p;
  }
  if (const double p = AGr->FPercentHeight; p > 0) {
    double base = 0;
    switch (AGr->FHeightRel) {
      case agohrMargin: base = clientH; break;
      case agohrPage: base = pageH; break;
      case agohrTopMargin:
      case agohrInsideMargin: base = margT; break;
      case agohrBottomMargin:
      case agohrOutsideMargin: base = margB; break;
    }
    AGr->SetHeight(base * p);
    AGr->FPercentHeight = p;
  }
}

// ============================================================================
// Page list
// ============================================================================

TQELPhyPages::TQELPhyPages(TQELSEP* AMasterSEP, TQELLogDocType ADocType)
    : TObjectList<TQELPhyPage>(true), FDocType(ADocType), FMasterSEP(AMasterSEP), FCurrSEP(AMasterSEP)
{
}

TQELPhyPages::~TQELPhyPages() = default;

void TQELPhyPages::Clear()
{
  // The column state below refers to sections and paragraphs of the layout just removed, so it has
  // to be reset together with the pages. The widths set by BeginPages and BeginCell stay in force.
  TObjectList<TQELPhyPage>::Clear();
  FCurrSEP = FMasterSEP;
  FCurrCol = 0;
  FColFirstPara = nullptr;
  FColY = FColMaxY = FColsHeight = 0;
  FRowsInCols = 0;
  FDoSectionBreak = false;
  FDoingSectBreak = false;
}

void TQELPhyPages::ClearFrom(int32_t AIndex)
{
  // Deletes from the end so that the remaining indexes stay right; a negative index removes all
  // pages. Unlike Clear, this keeps the column state, so layout can go on from the pages that are
  // left.
  for (int32_t i = Count() - 1; i >= std::max(AIndex, 0); --i) Delete(i);
}

void TQELPhyPages::BeginPages(double APaginateWidth, bool ACanHaveCols)
{
  FPaginateWidth = APaginateWidth;
  FCanHaveCols = ACanHaveCols;
}

void TQELPhyPages::BeginCell(double AWidth)
{
  FCellWidth = AWidth;
  FUseCellWidth = true;
}

// Opens a page at the first row of APara and restarts the column measurements, but not the current
// column. The page's last position is still empty; until EndPage or UpdatePage sets it, the page
// covers no range.
TQELPhyPage* TQELPhyPages::BeginPage(TQELSEP* ASEP, TQELLogPara* APara)
{
  auto page = std::make_unique<TQELPhyPage>(this, ASEP);
  PlaceOnRow(*page->FFirstPos, APara, 0, false);
  FColY = FColMaxY = FColsHeight = 0;
  // Taken before Add, so the count is the index the page is about to get.
  page->FIndex = Count();
  TQELPhyPage* result = page.get();
  Add(std::move(page));
  return result;
}

void TQELPhyPages::EndPage(TQELLogPara* APara, TQELPhyRow* ARow)
{
  TQELPhyPage* page = Last();
  if (!page || !APara) return;
  // The row of APara on which ARow (the last row laid out) ends: ARow itself
  // when it is one of APara's rows, else the row showing its last character;
  // the paragraph's last row without ARow.
  const int32_t n = RowCount(APara);
  int32_t row = n - 1;
  if (ARow && n > 0) {
    row = APara->GetRows()->IndexOf(ARow);
    if (row < 0) {
      // LastPos() lies one past the row's last character, so one is subtracted to look up the
      // character itself; an empty first row would give 0 and is raised to 1.
      const int32_t found = APara->GetRows()->FindRow(std::max(ARow->LastPos() - 1, 1));
      row = found >= 0 ? found : n - 1;
    }
  }
  PlaceOnRow(*page->FLastPos, APara, row, true);
  page->FIndex = Count() - 1;
  // The floating graphics of the page's paragraphs.
  TQELLogPara* last = page->FLastPos->FPara;
  // Starts at the page's first paragraph and includes the last, so a paragraph running across a
  // page edge gives its graphics to both pages. The page lists refer to the same objects as the
  // paragraph's own list.
  for (TQELLogPara* p = page->FFirstPos->FPara; p; p = p->Next()) {
    if (TQELGraphicObjList* graphics = p->GetGraphics())
      for (int32_t i = 0; i < graphics->Count(); ++i) page->AddGraphic(graphics->GetItems(i));
    if (p == last) break;
  }
}

TQELSEP* TQELPhyPages::GetCurrSEP() const { return FCanHaveCols && FCurrSEP ? FCurrSEP : FMasterSEP; }

// The cell width set by BeginCell goes before everything else, then the current column's width,
// then the width given to BeginPages.
double TQELPhyPages::GetPaginateWidth() const
{
  if (FUseCellWidth) return FCellWidth;
  if (const TQELSEPCol* col = CurrentCol(GetCurrSEP(), FCurrCol)) return col->FWidth;
  return FPaginateWidth;
}

double TQELPhyPages::GetColXOffs() const
{
  const TQELSEPCol* col = CurrentCol(GetCurrSEP(), FCurrCol);
  return col ? col->FXOffs : 0;
}

// Starts the section of APara at height AColY in its first column. The result is false on every
// path; what the caller needs to know is left in FDoSectionBreak and in the flag read by
// GetColCountChanged.
bool TQELPhyPages::UpdateSEP(TQELLogPara* APara, double AColY)
{
  if (!FCanHaveCols || !APara || !APara->GetSEP()) return false;
  TQELSEP* sep = APara->GetSEP();
  FColY = AColY;
  FColMaxY = std::max(AColY, FColMaxY);
  FColsHeight = 0;
  FRowsInCols = 0;
  // Has to be computed before FCurrSEP is replaced, as it compares the old section with the new
  // one.
  FColCountChanged = ColCount(sep) != ColCount(FCurrSEP);
  FCurrSEP = sep;
  FCurrCol = 0;
  FColFirstPara = APara;
  // Only a continuous section with several columns asks for balancing.
  FDoSectionBreak = ColCount(sep) > 1 && sep->FType == astContinous;
  return false;
}

// Closes a column that ends at AColY. True means that the text goes on in another column beside
// it; false means that the columns are used up or there is just one. With three columns,
// successive calls give true, true, false, and FCurrCol runs 1, 2, 0.
bool TQELPhyPages::DoColHeight(double AColY)
{
  if (!FCanHaveCols) return false;
  const int32_t cols = ColCount(GetCurrSEP());
  if (cols < 2) return false;
  // Adds up the column heights for GetSectBreakY, but not during the balancing pass itself, where
  // the same text would be counted a second time.
  if (!FDoingSectBreak) FColsHeight += AColY - FColY;
  FColMaxY = std::max(AColY, FColMaxY);
  ++FCurrCol;
  if (FCurrCol < cols) return true;
  FCurrCol = 0;
  return false;
}

// The height at which the columns come out equal: starting at 100 with columns ending at 500, 400
// and 300, the total is 400 + 300 + 200 = 900, and 100 + 900 / 3 = 400.
double TQELPhyPages::GetSectBreakY() const { return FColY + FColsHeight / ColCount(GetCurrSEP()); }

// Prepares a second layout of the columns from row ARow. The request flag is cleared so the break
// is not asked for again, and FColMaxY restarts because the balanced columns end elsewhere.
void TQELPhyPages::BeforeDoingSectBreak(int32_t ARow)
{
  FColsStartRow = ARow;
  FCurrCol = 0;
  FDoSectionBreak = false;
  FColMaxY = 0;
}

int32_t TQELPhyPages::GetAndResetColsStartRow()
{
  // The start row can be taken once: a second call returns 0, the same as outside a balancing
  // pass, where the stored row is left untouched.
  if (!FDoingSectBreak) return 0;
  const int32_t row = FColsStartRow;
  FColsStartRow = 0;
  return row;
}

bool TQELPhyPages::GetColCountChanged()
{
  // Reading the flag clears it, so only the first caller after UpdateSEP sees the change.
  const bool changed = FColCountChanged;
  FColCountChanged = false;
  return changed;
}

// Compares by character, and a page's last position lies one past its last character. In a
// paragraph split between pages this can equal the next page's first position; the page probed
// first is then returned.
TQELPhyPage* TQELPhyPages::FindPage(const TQELLogPos* APos) const
{
  if (!APos) return nullptr;
  int32_t lo = 0, hi = Count() - 1;
  while (lo <= hi) {
    const int32_t mid = lo + (hi - lo) / 2;
    TQELPhyPage* page = GetItems(mid);
    if (page->FFirstPos->LessEqual(APos) && APos->LessEqual(page->FLastPos.get())) return page;
    if (APos->Less(page->FFirstPos.get())) hi = mid - 1; else lo = mid + 1;
  }
  return nullptr;
}

// Compares by row, so a place at the page edge belongs to the page that has its row. The
// comparison may look up and store the row in APos, which is why it is not const, and it can raise
// when there is none.
TQELPhyPage* TQELPhyPages::FindPage(TQELLogPhyPosition* APos) const
{
  if (!APos) return nullptr;
  int32_t lo = 0, hi = Count() - 1;
  while (lo <= hi) {
    const int32_t mid = lo + (hi - lo) / 2;
    TQELPhyPage* page = GetItems(mid);
    if (APos->GreaterEqualRow(page->FFirstPos.get()) && APos->LessEqualRow(page->FLastPos.get())) return page;
    if (page->FFirstPos->GreaterRow(APos)) hi = mid - 1; else lo = mid + 1;
  }
  return nullptr;
}

// Falls back to the page probed last when no page's range contains the paragraph, so the result is
// null only without a paragraph or without pages. For a paragraph on several pages it need not be
// the first of them.
TQELPhyPage* TQELPhyPages::FindPage(TQELLogPara* APara) const
{
  if (!APara) return nullptr;
  const int32_t index = APara->GetIndex();
  TQELPhyPage* probed = nullptr;
  int32_t lo = 0, hi = Count() - 1;
  while (lo <= hi) {
    const int32_t mid = lo + (hi - lo) / 2;
    probed = GetItems(mid);
    const TQELLogPara* first = probed->FFirstPos->FPara;
    const TQELLogPara* last = probed->FLastPos->FPara;
    const int32_t i1 = first ? first->GetIndex() : 0;
    const int32_t i2 = last ? last->GetIndex() : i1;
    if (i1 <= index && index <= i2) return probed;
    if (index < i1) hi = mid - 1; else lo = mid + 1;
  }
  // The last page probed is a neighbour of the place where the paragraph would belong.
  return probed;
}

TQELPhyPage* TQELPhyPages::FindPage(double AX, double AY) const
{
  if (Count() == 0) return nullptr;
  const TQELPhyPage* first = GetItems(0);
  // Only the first page's horizontal extent is tested, which relies on the pages standing below
  // one another at the same width. A point in the gap between two pages gives null.
  if (AX < first->FAbsX1 || AX > first->FAbsX2) return nullptr;
  int32_t lo = 0, hi = Count() - 1;
  while (lo <= hi) {
    const int32_t mid = lo + (hi - lo) / 2;
    TQELPhyPage* page = GetItems(mid);
    if (page->FAbsY1 <= AY && AY <= page->FAbsY2) return page;
    if (AY >= page->FAbsY1) lo = mid + 1; else hi = mid - 1;
  }
  return nullptr;
}

// Matches against the text on the page, from the top of the first row to one below the bottom of
// the last, and not against the page's edges. Pages without rows never match, and a height that
// matches no page raises instead of returning null.
TQELPhyPage* TQELPhyPages::FindPage(double AY) const
{
  int32_t lo = 0, hi = Count() - 1;
  while (lo <= hi) {
    const int32_t mid = lo + (hi - lo) / 2;
    TQELPhyPage* page = GetItems(mid);
    if (page->FRows->Count() > 0) {
      const TQELPhyRow* r1 = page->FRows->First();
      const TQELPhyRow* r2 = page->FRows->Last();
      const float y1 = r1->FY - r1->FAscent;
      const float y2 = r2->FY + r2->FDescent + 1;
      if (AY >= y1 && AY <= y2) return page;
    }
    // The direction still comes from the page's top edge, so the search can pass over pages that
    // have no rows.
    if (AY >= page->FAbsY1) lo = mid + 1; else hi = mid - 1;
  }
  throw QELException(u"Can not find caret page");
}
