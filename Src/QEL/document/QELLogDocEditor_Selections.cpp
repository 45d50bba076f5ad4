// The selection state of an editor: growing a range from the anchor,
// turning ranges across table cells into cell selections, whole-document
// and tag selections, and the operations that act on every selected range.
#include "QEL/document/QELLogDocEditor.h"

#include <algorithm>
#include <climits>
#include <vector>

#include "Platform/QELException.h"
#include "QEL/document/QELRevision.h"
#include "QEL/foundation/QELCharRun.h"
#include "QEL/foundation/QELFields.h"
#include "QEL/foundation/QELRootData.h"
#include "QEL/foundation/QELSEP.h"
#include "QEL/foundation/QELTabsBorders.h"

namespace {

// 1-based position of ANeedle in AText from AFrom on (1-based); 0 when none.
int32_t FindFrom(const std::u16string& AText, const std::u16string& ANeedle, int32_t AFrom)
{
  // An empty needle would match at every position, and a start below 1 would wrap to a huge
  // unsigned offset. A start past the text's end simply finds nothing. In u"ab<t>", the needle
  // u"<t>" from 1 is found at offset 2, so the answer is 3.
  if (ANeedle.empty() || AFrom < 1) return 0;
  const size_t at = AText.find(ANeedle, size_t(AFrom - 1));
  return at == std::u16string::npos ? 0 : int32_t(at) + 1;
}

}  // namespace

// Finds the row by identity, walking the table's rows from the top. The answer is -1 for a nil
// cell, a cell outside a table, or a row that is not in the table's list.
int32_t QELRowIndexOf(const TQELTableCell* ACell)
{
  TQELTable* t = ACell ? ACell->Table() : nullptr;
  if (!t) return -1;
  for (int32_t row = 0; row < t->Count(); ++row)
    if (t->GetRows(row) == ACell->GetRow()) return row;
  return -1;
}

// ---- State ----------------------------------------------------------------------

void TQELSelections::ClearEmpty()
{
  // Runs from the end, so that removing an item does not shift the ones still to be looked at.
  for (int32_t i = Count() - 1; i >= 0; --i)
    if (GetItems(i)->IsEmpty()) TObjectList<TQELLogSelection>::Delete(i);
}

// The indexes count the items of the document body, where tables take a place too. An index that
// lands on something other than a paragraph gives nil, just as one out of range does, and then no
// range is added.
TQELLogSelection* TQELSelections::Add(int32_t AParaIndex1, int32_t AParaIndex2)
{
  if (!FDoc) return nullptr;
  TQELLogParas* body = FDoc->GetLogParas();
  if (AParaIndex1 < 0 || AParaIndex2 < 0 || AParaIndex1 >= body->Count() || AParaIndex2 >= body->Count())
    return nullptr;
  auto* p1 = dynamic_cast<TQELLogPara*>(body->GetItems(AParaIndex1));
  auto* p2 = dynamic_cast<TQELLogPara*>(body->GetItems(AParaIndex2));
  if (!p1 || !p2) return nullptr;
  return TQELLogSelections::Add(p1, p2);
}

TQELLogSelection* TQELSelections::AddBeginning()
{
  TQELLogSelection* sel = Add();
  sel->SetToBeginningOfDoc();
  return sel;
}

TQELLogSelection* TQELSelections::AddEnd()
{
  TQELLogSelection* sel = Add();
  sel->SetToEndOfDoc();
  return sel;
}

// Both ends are put on the caret, so the new range is empty. ClearEmpty would remove it again.
TQELLogSelection* TQELSelections::AddCaret()
{
  if (!FDoc || FDoc->GetLogParas()->Count() == 0 || !FCaretPos) return nullptr;
  TQELLogSelection* sel = TQELLogSelections::Add();
  sel->GetFirst()->Assign(FCaretPos);
  sel->GetLast()->Assign(FCaretPos);
  return sel;
}

void TQELSelections::SetToCaret()
{
  if (Count() == 0) Add();
  if (FCaretPos) {
    First()->GetFirst()->Assign(FCaretPos);
    First()->GetLast()->Assign(FCaretPos);
  }
  FStatus = assUpdating;
}

// Sets the first range from the anchor and the caret in reading order, whichever way the user
// moved. With the anchor at 8 and the caret at 3 of one paragraph, the range runs from 3 to 8, and
// swapping the two gives the same range. Any further ranges stay as they are. The limits are
// applied to local copies, so the caret and the anchor keep their own values.
void TQELSelections::Normalize()
{
  if (Count() == 0) Add();
  if (!FCaretPos) return;
  TQELLogSelection* sel = First();
  // A move from cell to cell keeps the character position it had (the
  // caret is put within its paragraph after the move): the selection's
  // ends are taken within theirs, or an end past its paragraph's end would
  // compare as no position at all and turn the selection round.
  TQELLogPos caret, anchor;
  caret.Assign(FCaretPos);
  anchor.Assign(FAnchor.get());
  caret.SetWithinLimits();
  anchor.SetWithinLimits();
  if (caret.GreaterEqual(&anchor)) {
    sel->GetFirst()->Assign(&anchor);
    sel->GetLast()->Assign(&caret);
  } else {
    sel->GetFirst()->Assign(&caret);
    sel->GetLast()->Assign(&anchor);
  }
}

// The order matters: Normalize makes a range even when the caret is on the anchor, and the next
// step drops it again if it is empty. The cell check comes last and works from the caret and the
// anchor, so it does not need that range.
void TQELSelections::Update()
{
  Normalize();
  if (Count() > 0 && Last()->IsEmpty()) TObjectList<TQELLogSelection>::Delete(Count() - 1);
  if (FAnchor->FPara) CheckForCells();
}

void TQELSelections::UpdateFromRevision(bool ACaretLast)
{
  if (!FRevision || !FRevision->GetIterRange() || !FCaretPos) return;
  // Normalize writes to the first range only, so exactly one must be present before it runs.
  if (Count() != 1) {
    TQELLogSelections::Clear();
    Add();
  }
  TQELRevisionRange* range = FRevision->GetIterRange();
  // Both branches lead to the same range once Normalize has ordered the ends. They differ in where
  // the caret is left: at the end of the revision, or at its start with the anchor at the end.
  if (ACaretLast) {
    range->CopyFirstTo(FAnchor.get());
    range->CopyLastTo(FCaretPos);
  } else {
    range->CopyFirstTo(FCaretPos);
    range->CopyLastTo(FAnchor.get());
  }
  Normalize();
  if (FAnchor->FPara) CheckForCells();
}

// Turns a range that touches tables into a selection of rows or cells. Compare reports how the
// anchor and the caret lie to each other and fills in the cells and items involved, and each case
// selects accordingly. FAnchorCell also serves as a latch: three of the cases act only while it is
// nil, so a cell selection already begun is not started afresh. The cases for positions that share
// a container set it back to nil.
void TQELSelections::CheckForCells()
{
  if (!FCaretPos || !FCaretPos->FPara || !FAnchor->FPara) return;
  TQELPosCompareData d;
  const int32_t res = FAnchor->Compare(FCaretPos, &d);
  switch (d.CompareRes) {
    case apcrParaInSameParas: {
      if (FCaretPos->FPara->GetIndex() >= FAnchor->FPara->GetIndex()) {
        auto* paras = dynamic_cast<TQELLogParas*>(FAnchor->FPara->GetParas());
        // Indexes can be walked only within one container, so both paragraphs must belong to it.
        // With the anchor's paragraph at 2 and the caret's at 5, tables at 3 and 4 are selected
        // whole.
        if (paras && FCaretPos->FPara->GetParas() == paras)
          for (int32_t i = FAnchor->FPara->GetIndex(); i <= FCaretPos->FPara->GetIndex(); ++i)
            if (auto* t = dynamic_cast<TQELTable*>(paras->GetItems(i))) t->Select(true);
      }
      FAnchorCell = nullptr;
      FCaretPos->FCell = nullptr;
      break;
    }
    // The selection enters the table from above, so whole rows are taken from the top down to the
    // row of Cell1. If that row is 2, rows 0 to 2 are selected and the table's first cell becomes
    // the anchor cell.
    case apcrRootParasAndTable:
      if (!FAnchorCell && d.Cell1) {
        FCaretPos->FCell = d.Cell1;
        TQELTable* t = d.Cell1->Table();
        FAnchorCell = t->GetCells(0, 0);
        t->Select(0, QELRowIndexOf(d.Cell1));
      }
      break;
    case apcrTableAndRootPara:
      if (!FAnchorCell && d.Cell1) {
        FCaretPos->FCell = d.Cell1;
        FAnchorCell = d.Cell1;
        d.Cell1->Table()->Select(QELRowIndexOf(d.Cell1), res <= 0 ? 0 : INT_MAX);
      }
      break;
    case apcrCellAndParaInSameCell:
      // The order of the two items within their container decides the side. If the first item
      // stands before the second, the table is selected from row 0 to the cell's row, otherwise
      // from the cell's row onward.
      if (d.Cell2 && d.ParaItem1 && d.ParaItem2) {
        TQELTable* t = d.Cell2->Table();
        const int32_t row = QELRowIndexOf(d.Cell2);
        if (d.ParaItem1->GetIndex() < d.ParaItem2->GetIndex())
          t->Select(0, row);
        else
          t->Select(row, INT_MAX);
      }
      FAnchorCell = nullptr;
      FCaretPos->FCell = nullptr;
      break;
    // FAnchorCell is not tested here but reset, so the rows are selected anew on each call.
    case apcrParaAndCellInSameCell:
      if (d.Cell2) {
        d.Cell2->Table()->Select(0, QELRowIndexOf(d.Cell2));
        FCaretPos->FCell = d.Cell2;
        FAnchorCell = nullptr;
      }
      break;
    case apcrDifferentCells:
      // Selects a rectangle, with each corner given as column and then row. If Cell2 is at column
      // 1, row 0 and Cell1 at column 3, row 2, the call is Select(1, 0, 3, 2).
      if (!FAnchorCell && d.Cell1 && d.Cell2) {
        FCaretPos->FCell = d.Cell1;
        FAnchorCell = d.Cell2;
        d.Cell2->Table()->Select(d.Cell2->GetIndex(), QELRowIndexOf(d.Cell2), d.Cell1->GetIndex(),
                                 QELRowIndexOf(d.Cell1));
      }
      break;
    case apcrDifferentTables: {
      auto* t1 = dynamic_cast<TQELTable*>(d.ParaItem1);
      auto* t2 = dynamic_cast<TQELTable*>(d.ParaItem2);
      // Each table is selected from its own cell toward the other table, so both tables and both
      // cells must be known before either one is changed.
      if (!t1 || !t2 || !d.Cell1 || !d.Cell2) break;
      if (res <= 0) {
        t2->Select(QELRowIndexOf(d.Cell2), 0);
        t1->Select(QELRowIndexOf(d.Cell1), INT_MAX);
      } else {
        t2->Select(QELRowIndexOf(d.Cell2), INT_MAX);
        t1->Select(0, QELRowIndexOf(d.Cell1));
      }
      break;
    }
  }
}

// ---- Whole-document and word selections ----------------------------------------------

void TQELSelections::SelectAll()
{
  // Clearing comes first, so an empty document ends up without any range.
  Clear();
  if (!FDoc || FDoc->GetLogParas()->Count() == 0) return;
  TQELLogParas* body = FDoc->GetLogParas();
  TQELLogPara* first = body->First();
  TQELLogPara* last = body->Last();
  if (!first || !last) return;
  TQELLogSelection* sel = TQELLogSelections::Add();
  sel->GetFirst()->Assign(first, 1);
  sel->GetLast()->Assign(last, last->EndOfParaPos());
  // The caret goes to the end of the first paragraph, not to the end of the range. The range is
  // therefore set directly and not through Normalize, which would cut it down to what lies between
  // the anchor and the caret.
  if (FCaretPos) {
    FCaretPos->Assign(first, 1);
    FCaretPos->MoveEndOfPara();
  }
}

bool TQELSelections::SelectWordAtCaret(bool AInsideWord)
{
  if (!FCaretPos || !FCaretPos->FPara) return false;
  // The word is looked for in a temporary range, so the current selection survives when there is
  // no word at the caret.
  TQELLogSelection temp;
  temp.GetFirst()->Assign(FCaretPos);
  temp.GetLast()->Assign(FCaretPos);
  if (!temp.SelectWordAtFirstPos(AInsideWord)) return false;
  Clear();
  TQELLogSelections::Add(&temp);
  return true;
}

// Adds a range for each pair of tags, with the tags themselves included, to the ranges already
// there. A pair must lie within one paragraph, since each paragraph's text is searched by itself.
// In u"<a>x</a>" the start tag is at 1 and the end tag at 5, so the range runs from 1 to 9, just
// past the last character.
void TQELSelections::SelectBetweenTags(const std::u16string& AStartTag, const std::u16string& AEndTag)
{
  if (!FDoc || AStartTag.empty() || AEndTag.empty()) return;
  TQELLogParas* body = FDoc->GetLogParas();
  for (TQELLogPara* p = body->Count() > 0 ? body->First() : nullptr; p; p = p->Next()) {
    const std::u16string text = p->PlaceText();
    int32_t offset = 1;
    for (;;) {
      const int32_t start = FindFrom(text, AStartTag, offset);
      if (start == 0) break;
      const int32_t end = FindFrom(text, AEndTag, start + int32_t(AStartTag.size()));
      // Without an end tag after it, this start tag is skipped. Moving past it keeps the loop from
      // finding it again.
      if (end == 0) {
        offset = start + int32_t(AStartTag.size());
        continue;
      }
      TQELLogSelection* sel = TQELLogSelections::Add();
      sel->GetFirst()->Assign(p, start);
      sel->GetLast()->Assign(p, end + int32_t(AEndTag.size()));
      // The end tag may open the next pair; it lies after the start tag,
      // so the scan always advances.
      offset = end;
    }
  }
}

void TQELSelections::MakeBookmarksFromTags(const std::u16string& AStartTag, const std::u16string& AEndTag,
                                           const std::u16string& APrefix)
{
  // The loop below makes a bookmark of every range in the list, so ranges from an earlier
  // selection must go first.
  Clear();
  SelectBetweenTags(AStartTag, AEndTag);
  TQELBookmarks* bookmarks = FDoc ? FDoc->GetBookmarks() : nullptr;
  for (int32_t i = 0; bookmarks && i < Count(); ++i) {
    TQELLogSelection* sel = GetItems(i);
    const std::u16string text = sel->GetPlainText();
    const size_t tags = AStartTag.size() + AEndTag.size();
    // Takes the tags off both ends. For u"<a>x</a>" the tags count 7 of 8 characters, which leaves
    // u"x". When nothing stands between them the size equals the tags, and the test keeps the
    // unsigned subtraction from wrapping. The name is then the prefix alone. If the second range
    // also holds u"x" and the prefix is u"p", the name px is taken and px2 is tried next.
    const std::u16string inner =
        text.size() > tags ? text.substr(AStartTag.size(), text.size() - tags) : std::u16string();
    std::u16string name = APrefix + inner;
    // A name in use gets the range's number, then the next free number.
    for (int64_t n = int64_t(i) + 1; bookmarks->Find(name); ++n) name = APrefix + inner + IntToStr(n);
    ::InsertBookmark(sel->GetFirst()->FPara, sel->GetFirst()->FCharPos, sel->GetLast()->FCharPos, name);
  }
  // The ranges were only working data, so nothing stays selected.
  Clear();
}

// Adds one range per hyperlink to the list, without clearing it. An empty address accepts every
// link.
void TQELSelections::FindHyperlinks(const std::u16string& AAddress)
{
  if (!FDoc) return;
  TQELLogParas* body = FDoc->GetLogParas();
  for (int32_t i = 0; i < body->Count(); ++i) {
    auto* p = dynamic_cast<TQELLogPara*>(body->GetItems(i));
    if (!p) continue;  // hyperlinks of the top-level paragraphs only
    int32_t r = 0;
    while (r < p->Count()) {
      auto* h = dynamic_cast<TQELCharRunHyperlink*>(p->GetItems(r));
      TQELHyperlink* link = h ? h->GetHyperlink() : nullptr;
      if (!link || (!AAddress.empty() && link->FAddress != AAddress)) {
        ++r;
        continue;
      }
      int32_t last = r;
      // A link may be spread over several runs, which are joined while they share the same link
      // object. If runs 1 to 3 belong to one link, they give a single range and the search goes on
      // at run 4. Neighbouring links with equal addresses but separate objects stay separate
      // ranges.
      while (last + 1 < p->Count()) {
        auto* n = dynamic_cast<TQELCharRunHyperlink*>(p->GetItems(last + 1));
        if (!n || n->GetHyperlink() != link) break;
        ++last;
      }
      TQELLogSelections::Add(p, p->GetItems(r)->GetStartPos(), p, p->GetItems(last)->GetEndPos());
      r = last + 1;
    }
  }
}

// ---- Operations on every selection -----------------------------------------------------------

void TQELSelections::Format(const TQELCHPX* ACHPX)
{
  for (int32_t i = 0; i < Count(); ++i) GetItems(i)->Format(ACHPX);
}

void TQELSelections::Format()
{
  // Applies whatever the document's temporary character properties hold at the time of the call.
  if (FDoc) Format(FDoc->GetTempCHPX());
}

void TQELSelections::MakeBullet(TQELBulletListStyle ABulletStyle)
{
  for (int32_t i = 0; i < Count(); ++i) GetItems(i)->MakeBullet(ABulletStyle);
}

void TQELSelections::MakeNumbering(TQELNumberingStyleType ANumberingStyle)
{
  for (int32_t i = 0; i < Count(); ++i) GetItems(i)->MakeNumbering(ANumberingStyle);
}

void TQELSelections::MakeMultilevelList(TQELMultilevelListStyle AMultilevelStyle)
{
  for (int32_t i = 0; i < Count(); ++i) GetItems(i)->MakeMultilevelList(AMultilevelStyle, 0);
}

void TQELSelections::ChangeMultilevelListLevel(int32_t ALevel)
{
  for (int32_t i = 0; i < Count(); ++i) GetItems(i)->ChangeMultilevelListLevel(ALevel);
}

void TQELSelections::IncMultilevelListLevel()
{
  for (int32_t i = 0; i < Count(); ++i) GetItems(i)->IncMultilevelListLevel();
}

void TQELSelections::DecMultilevelListLevel()
{
  for (int32_t i = 0; i < Count(); ++i) GetItems(i)->DecMultilevelListLevel();
}

void TQELSelections::RemoveBulletNumbering()
{
  for (int32_t i = 0; i < Count(); ++i) GetItems(i)->RemoveBulletNumbering();
}

void TQELSelections::MergeCells()
{
  for (int32_t i = 0; i < Count(); ++i) GetItems(i)->MergeCells();
}

bool TQELSelections::CanMergeCells() const
{
  // Without this test the loop would find no objection in an empty list and answer True.
  // MergeCells does not ask this method itself.
  if (Count() == 0) return false;
  for (int32_t i = 0; i < Count(); ++i)
    if (!GetItems(i)->IsRectCells()) return false;
  return true;
}

// ---- Bookmarks and fields --------------------------------------------------------------------

TQELBookmark* TQELSelections::MakeBookmark(const std::u16string& AName)
{
  if (!FDoc) return nullptr;
  // Without a range the bookmark goes to the caret, and the cast picks the overload that takes a
  // position. With several ranges, only the last one is bookmarked.
  if (Count() == 0) return FDoc->InsertBookmark(static_cast<const TQELLogPos*>(FCaretPos), AName);
  return FDoc->InsertBookmark(Last(), AName);
}

int32_t TQELSelections::CollectFormFields()
{
  // The list is rebuilt on each call, and without a document it is left empty.
  FFormFields->Clear();
  if (!FDoc) return 0;
  TQELCharRunIterator it(FDoc->GetLogParas());
  // The iterator already stands on the first run, so that run is handled before the first step. A
  // document without runs skips the loop.
  for (bool more = it.GetCurrCharRun() != nullptr; more; more = it.IterateNext()) {
    TQELCharRun* r = it.GetCurrCharRun();
    if (r && r->IsComplexField())
      if (TQELComplexField* f = static_cast<TQELCharRunLinked*>(r)->AsComplex()) FFormFields->Add(f);
  }
  return FFormFields->Count();
}

// ---- Tables -------------------------------------------------------------------------------------

TQELTable* TQELSelections::CaretTable() const
{
  TQELTableCell* cell = FCaretPos && FCaretPos->FPara ? FCaretPos->FPara->Cell() : nullptr;
  return cell ? cell->Table() : nullptr;
}

// Selects cells by placing the anchor and the caret at the start of the two corner cells and
// letting Update derive the selection. Rows are brought into range, so INT_MAX means the last row:
// in a table of 4 rows it becomes 3. Columns are passed on as given. If a cell or its first
// paragraph is not found, the anchor and the caret stay where they are.
void TQELSelections::TableSelect(TQELTable* ATable, int32_t ACol1, int32_t ARow1, int32_t ACol2, int32_t ARow2)
{
  if (!ATable || ATable->Count() == 0 || !FCaretPos) return;
  const int32_t last = ATable->Count() - 1;
  TQELTableCell* c1 = ATable->GetCells(ACol1, std::min(std::max(ARow1, 0), last));
  TQELTableCell* c2 = ATable->GetCells(ACol2, std::min(std::max(ARow2, 0), last));
  if (!c1 || !c2 || !c1->GetParas()->First() || !c2->GetParas()->First()) return;
  FAnchor->Assign(c1->GetParas()->First(), 1);
  FCaretPos->Assign(c2->GetParas()->First(), 1);
  Update();
}

void TQELSelections::TableSelect(int32_t ACol1, int32_t ARow1, int32_t ACol2, int32_t ARow2)
{
  TableSelect(CaretTable(), ACol1, ARow1, ACol2, ARow2);
}

// ATableN counts from 0 over the tables standing directly in the body, so tables nested in cells
// are not counted. True means that the table was found.
bool TQELSelections::TableSelect(int32_t ATableN)
{
  if (!FDoc || ATableN < 0) return false;
  TQELLogParas* body = FDoc->GetLogParas();
  int32_t n = 0;
  for (int32_t i = 0; i < body->Count(); ++i)
    if (auto* t = dynamic_cast<TQELTable*>(body->GetItems(i))) {
      if (n == ATableN) {
        // Both corners are the same cell, so this places the caret at the start of the table and
        // spans no cells.
        TableSelect(t, 0, 0, 0, 0);
        return true;
      }
      ++n;
    }
  return false;
}

void TQELSelections::TableInsertRow(bool AAbove)
{
  TQELTableCell* cell = FCaretPos && FCaretPos->FPara ? FCaretPos->FPara->Cell() : nullptr;
  if (cell) TableInsertRow(cell, AAbove);
}

void TQELSelections::TableInsertRow(TQELTableCell* ACell, bool AAbove)
{
  if (ACell && ACell->Table()) ACell->Table()->InsertRow(ACell, AAbove);
}

void TQELSelections::TableColWidth(int32_t ACol, double AWidth)
{
  if (TQELTable* t = CaretTable()) t->SetColWidth(ACol, AWidth);
}

void TQELSelections::TableRowHeight(int32_t ARow, double AHeight)
{
  TQELTable* t = CaretTable();
  if (t && ARow >= 0 && ARow < t->Count()) t->GetRows(ARow)->FAHeight = AHeight;
}

void TQELSelections::TableInsertCol(bool ALeft)
{
  TQELTableCell* cell = FCaretPos && FCaretPos->FPara ? FCaretPos->FPara->Cell() : nullptr;
  if (!cell) return;
  // The table is remembered now because the caret leaves this cell below.
  TQELTable* table = cell->Table();
  TableInsertCol(cell, ALeft);
  if (ALeft)
    FCaretPos->MoveCellPrev();
  else
    FCaretPos->MoveCellNext();
  // The column number is read from the cell the caret has reached, because the insertion shifts
  // the numbers. Inserting to the left of column 1 makes the old column 2 and the new one 1. The
  // whole new column is then selected, with INT_MAX standing for the last row.
  TQELTableCell* now = FCaretPos->FPara ? FCaretPos->FPara->Cell() : nullptr;
  if (!now) return;
  const int32_t col = now->GetIndex();
  TableSelect(table, col, 0, col, INT_MAX);
}

void TQELSelections::TableInsertCol(TQELTableCell* ACell, bool ALeft)
{
  if (ACell && ACell->Table()) ACell->Table()->InsertCol(ACell, ALeft);
}

// Shared frame for deletions at the caret. The callers have checked that the caret stands in a
// cell, and they pass its column and row as numbers because the cell itself may be gone once
// ADelete returns. ADelete is called once, before this method returns, so it may capture the
// caller's locals by reference.
void TQELSelections::DeleteInTable(TQELTable* ATable, int32_t ACol, int32_t ARow, const std::function<void()>& ADelete)
{
  Clear();
  // The caret may stand in a cell that goes: it lets go first and is
  // placed again afterwards, so nothing reads a freed paragraph.
  FCaretPos->Clear();
  FCaretPos->FCell = nullptr;
  ADelete();
  FCaretPos->MoveCell(ATable, ACol, ARow);
}

void TQELSelections::TableDeleteCol(bool AKeepTblSize)
{
  TQELTableCell* cell = FCaretPos && FCaretPos->FPara ? FCaretPos->FPara->Cell() : nullptr;
  if (!cell) return;
  TQELTable* table = cell->Table();
  DeleteInTable(table, cell->GetIndex(), QELRowIndexOf(cell), [&] { table->DeleteCol(cell, AKeepTblSize); });
}

// Works on the table alone. Unlike the form without a cell, it does not move the caret or clear
// the ranges.
void TQELSelections::TableDeleteCol(TQELTableCell* ACell, bool AKeepTblSize)
{
  if (ACell && ACell->Table()) ACell->Table()->DeleteCol(ACell, AKeepTblSize);
}

void TQELSelections::TableDeleteRow()
{
  TQELTableCell* cell = FCaretPos && FCaretPos->FPara ? FCaretPos->FPara->Cell() : nullptr;
  if (!cell) return;
  TQELTable* table = cell->Table();
  const int32_t row = QELRowIndexOf(cell);
  // If the anchor stands in the same table, every row between it and the caret is deleted,
  // otherwise just the caret's row. Both row numbers must be read before the deletion begins.
  TQELTableCell* anchorCell = FAnchor->FPara ? FAnchor->FPara->Cell() : nullptr;
  const int32_t anchorRow = anchorCell && anchorCell->Table() == table ? QELRowIndexOf(anchorCell) : -1;
  DeleteInTable(table, cell->GetIndex(), row, [&] {
    if (anchorRow >= 0) {
      // Goes from the bottom up, so that the numbers of the rows still to be deleted do not shift.
      // With the caret in row 3 and the anchor in row 1, rows 3, 2 and 1 go in that order.
      for (int32_t r = std::max(row, anchorRow); r >= std::min(row, anchorRow); --r) table->DeleteRow(r);
    } else {
      table->DeleteRow(cell);
    }
  });
}

void TQELSelections::TableDeleteRow(TQELTableCell* ACell)
{
  if (ACell && ACell->Table()) ACell->Table()->DeleteRow(ACell);
}

// ---- Sections ---------------------------------------------------------------------------------

int32_t TQELSelections::GetColumns() const
{
  // A selection has no single column count to report here, so the answer is -1. A missing section
  // or column list counts as one column.
  if (HasSelection()) return -1;
  TQELSEP* sep = FCaretPos && FCaretPos->FPara ? FCaretPos->FPara->FindPrevSEP() : nullptr;
  const int32_t n = sep && sep->FCols ? sep->FCols->Count() : 0;
  return n > 0 ? n : 1;
}

void TQELSelections::InsertSectionBreak()
{
  TQELSEP* sep = FCaretPos && FCaretPos->FPara ? FCaretPos->FPara->FindPrevSEP() : nullptr;
  if (sep && sep->FType != astContinous) sep->FType = astContinous;
}

// ---- Paragraph settings ---------------------------------------------------------------------

void TQELSelections::ForEachPara(const TQELLogSelection* ASel, const std::function<bool(TQELLogPara*)>& AProc)
{
  if (!ASel || !ASel->Valid()) return;
  TQELLogPara* first = ASel->GetFirst()->FPara;
  TQELLogParasBase* paras = first->GetParas();
  const int32_t last = ASel->GetLast()->FPara->GetParas() == paras ? ASel->GetLast()->FPara->GetIndex() : first->GetIndex();
  for (int32_t i = first->GetIndex(); i <= last && i < paras->Count(); ++i)
    if (auto* p = dynamic_cast<TQELLogPara*>(paras->GetItems(i)))
      if (!AProc(p)) return;
}

void TQELSelections::GetEqualTabStops(TQELTabStops* ATabs) const
{
  if (!ATabs) return;
  if (!HasSelection()) {
    TQELTabStops* own = FCaretPos && FCaretPos->FPara ? FCaretPos->FPara->GetTabStops() : nullptr;
    if (own) ATabs->Assign(own);
    return;
  }
  // The result starts as the first paragraph's stops, and positions that another paragraph lacks
  // are then removed. Stops at 36, 72 and 108 meeting a paragraph with 72 and 108 leave those two.
  // Only positions are compared, so the other settings of a stop come from the first paragraph.
  if (First()->Valid())
    if (TQELTabStops* own = First()->GetFirst()->FPara->GetTabStops()) ATabs->Assign(own);
  // AProc's False ends the walk of one range only, so this flag carries the stop to the outer
  // loop.
  bool more = true;
  for (int32_t s = 0; s < Count() && more; ++s)
    ForEachPara(GetItems(s), [&](TQELLogPara* APara) {
      TQELTabStops* own = APara->GetTabStops();
      if (!own) return more = false;
      for (int32_t i = ATabs->Count() - 1; i >= 0; --i)
        if (own->Find(ATabs->GetItems(i)->FPosition) < 0) ATabs->Delete(i);
      return true;
    });
}

void TQELSelections::SetTabStops(const TQELTabStops* ATabs)
{
  if (!ATabs) return;
  if (!HasSelection()) {
    if (FCaretPos && FCaretPos->FPara) FCaretPos->FPara->AddTabStops()->Assign(ATabs);
    return;
  }
  for (int32_t s = 0; s < Count(); ++s)
    ForEachPara(GetItems(s), [&](TQELLogPara* APara) {
      APara->AddTabStops()->Assign(ATabs);
      return true;
    });
}

namespace {

// The paragraph standing right after APara in its container; nil when the
// next item is a table or there is none.
TQELLogPara* ParaAfter(TQELLogPara* APara)
{
  TQELLogParasBase* paras = APara ? APara->GetParas() : nullptr;
  const int32_t next = APara ? APara->GetIndex() + 1 : 0;
  return paras && next < paras->Count() ? dynamic_cast<TQELLogPara*>(paras->GetItems(next)) : nullptr;
}

}  // namespace

// Sets the column count, held between 1 and 45, for a section. Without a usable range, or when the
// range covers whole paragraphs, the section is found or made at paragraph bounds. A range that
// starts or ends inside a paragraph is first split off and then gets a section of its own. Several
// ranges at once are not handled.
void TQELSelections::SetColumns(int32_t ACount)
{
  ACount = std::clamp(ACount, 1, 45);
  if (Count() > 1 || !FDoc || !FCaretPos || !FCaretPos->FPara) return;
  TQELLogSelection* work = Count() == 1 && !First()->IsEmpty() && First()->Valid() ? First() : nullptr;
  TQELSEP* master = FDoc->GetSEP();
  TQELLogPara* caretPara = FCaretPos->FPara;
  TQELSEP* sep = nullptr;
  // A range from position 1 of one paragraph to the end of a later one counts as whole, while one
  // starting at position 3 does not.
  const bool whole = !work || (work->GetFirst()->FCharPos == 1 && work->GetLast()->CPIsAtEOP());
  if (whole) {
    sep = caretPara->FindPrevSEP();
    if (sep) {
      if (caretPara->Next() && !caretPara->FindNextSEP()) sep->FType = astUndefined;
    } else {
      // No section precedes the caret, so one is put on the first paragraph of its container. If a
      // table stands there, the caret's paragraph takes it.
      TQELLogParasBase* paras = caretPara->GetParas();
      TQELLogPara* first = paras->Count() > 0 ? dynamic_cast<TQELLogPara*>(paras->GetItems(0)) : nullptr;
      if (!first) first = caretPara;
      sep = first->AddSEP(master, nullptr, astUndefined);
    }
    TQELLogPara* lastPara = work ? work->GetLast()->FPara : nullptr;
    // Text follows the range, so the next paragraph gets a section of its own, which ends the
    // columns there. One that already has a section keeps it.
    if (lastPara && lastPara->GetIndex() < lastPara->GetParas()->Count() - 1) {
      sep->FType = astContinous;
      TQELLogPara* after = ParaAfter(lastPara);
      if (after && !after->GetSEP()) after->AddSEP(master, nullptr, astUndefined);
    }
  } else {
    // A section belongs to whole paragraphs, so the split comes first, and the first paragraph is
    // read from the range only afterwards.
    work->SplitParas();
    TQELLogPara* first = work->GetFirst()->FPara;
    if (!first) return;
    TQELSEP* own = first->GetSEP();
    if (ACount == 1 && (!own || (own->FCols && own->FCols->Count() == 1))) return;
    // Sections inside the range would break it up, so all are removed. This must come before the
    // new one is added, or that would be removed too.
    ForEachPara(work, [](TQELLogPara* APara) {
      APara->ClearSEP();
      return true;
    });
    sep = first->AddSEP(master, nullptr, astContinous);
    TQELLogPara* after = ParaAfter(work->GetLast()->FPara);
    if (after && !after->GetSEP()) after->AddSEP(master, nullptr, astContinous);
    FCaretPos->MoveToPos(work->GetFirst());
  }
  if (!sep) return;
  // A single column is stored as no columns at all, which GetColumns reads back as 1.
  if (ACount == 1)
    sep->ClearCols();
  else
    sep->AddCols(ACount, 35.4);
}
