// Logical positions: assignment, reading helpers, the compare, and the
// character, word, paragraph, document, cell, revision, edit-field and
// character-class moves.
#include "QEL/document/QELLogParas.h"

#include <algorithm>

#include "Platform/QELException.h"
#include "QEL/foundation/QELCHP.h"
#include "QEL/foundation/QELGraphics.h"
#include "QEL/foundation/QELRevisionData.h"
#include "QEL/foundation/QELRootData.h"

TQELLogPara* ReadingNext(TQELLogPara* P)
{
  if (!P) return nullptr;
  if (P->GetIterator()) return P->Next();
  auto* ps = dynamic_cast<TQELLogParas*>(P->GetParas());
  return ps ? ps->Next(P) : nullptr;
}

TQELLogPara* ReadingPrev(TQELLogPara* P)
{
  if (!P) return nullptr;
  if (P->GetIterator()) return P->Prev();
  auto* ps = dynamic_cast<TQELLogParas*>(P->GetParas());
  return ps ? ps->Prev(P) : nullptr;
}

namespace {

TQELLogPara* FirstParaFrom(TQELLogParasBase* AParas, int32_t AIndex);

// The first paragraph of ATable's cells from (ARow, ACol) on, row by row
// and every cell a row holds, those a vertical merge covers too.
TQELLogPara* FirstCellParaFrom(TQELTable* ATable, int32_t ARow, int32_t ACol)
{
  for (int32_t r = std::max(ARow, 0); r < ATable->Count(); ++r, ACol = 0) {
    TQELTableRow* row = ATable->GetRows(r);
    for (int32_t c = std::max(ACol, 0); c < row->Count(); ++c)
      if (TQELLogPara* p = FirstParaFrom(row->GetCells(c)->GetParas(), 0)) return p;
  }
  return nullptr;
}

// The first paragraph of AParas's items from AIndex on, a table entered at
// its first cell holding one.
TQELLogPara* FirstParaFrom(TQELLogParasBase* AParas, int32_t AIndex)
{
  for (int32_t i = std::max(AIndex, 0); AParas && i < AParas->Count(); ++i) {
    TQELLogParaItem* it = AParas->GetItems(i);
    if (it->Type_() == alptPara) return static_cast<TQELLogPara*>(it);
    if (TQELLogPara* p = FirstCellParaFrom(static_cast<TQELTable*>(it), 0, 0)) return p;
  }
  return nullptr;
}

}  // namespace

TQELLogPara* RangeNext(TQELLogPara* P)
{
  if (!P) return nullptr;
  TQELLogParasBase* ps = P->GetParas();
  int32_t from = P->GetIndex() + 1;
  // Nesting is bounded by the tree; the guard protects against a broken chain.
  for (int guard = 0; ps && guard < 100000; ++guard) {
    if (TQELLogPara* p = FirstParaFrom(ps, from)) return p;
    TQELTableCell* cell = ps->Cell();
    TQELTable* table = cell ? cell->Table() : nullptr;
    if (!table || !cell->GetRow()) return nullptr;
    if (TQELLogPara* p = FirstCellParaFrom(table, cell->GetRow()->FIndex, cell->GetIndex() + 1)) return p;
    ps = table->GetParas();
    from = table->GetIndex() + 1;
  }
  return nullptr;
}

namespace {

TQELCHPX* MasterCHPX(const TQELLogPara* APara)
{
  TQELRootData* root = APara->GetCharRuns()->GetRootData();
  return root && root->FMasterCHP ? root->FMasterCHP->FCHPX.get() : nullptr;
}

// The paragraph just below a table, leaving enclosing tables as needed: the
// item after the table in its container (a table there is entered at its
// first paragraph), else the first paragraph of the cell below the
// enclosing cell; nil when the walk reaches the end of the document.
TQELLogPara* ParaBelowTable(TQELTable* ATable)
{
  // Nesting is bounded by the tree; the guard protects against a broken chain.
  for (int guard = 0; ATable && guard < 100000; ++guard) {
    TQELLogParasBase* ps = ATable->GetParas();
    if (!ps) return nullptr;
    const int32_t idx = ATable->GetIndex() + 1;
    if (idx < ps->Count()) {
      TQELLogParaItem* it = ps->GetItems(idx);
      return it->Type_() == alptPara ? static_cast<TQELLogPara*>(it) : static_cast<TQELTable*>(it)->FirstPara();
    }
    TQELTableCell* outer = ps->Cell();
    if (!outer) return nullptr;
    if (TQELTableCell* n = outer->CellDown()) return n->FirstPara();
    ATable = outer->Table();
  }
  return nullptr;
}

// A cell move lands at 1 of ATarget; nothing happens without one.
void LandInCell(TQELLogPos& APos, TQELLogPara* ATarget)
{
  if (!ATarget) return;
  APos.FPara = ATarget;
  APos.FCharPos = 1;
}

int32_t CellLevel(const TQELTableCell* C) { return C && C->Table() ? C->Table()->Level() : 0; }

// The enclosing cell of C at nesting level ALevel (C itself at its own level).
TQELTableCell* AncestorCell(TQELTableCell* C, int32_t ALevel)
{
  while (C && CellLevel(C) > ALevel) {
    TQELLogParasBase* ps = C->Table() ? C->Table()->GetParas() : nullptr;
    C = ps ? ps->Cell() : nullptr;
  }
  return C && CellLevel(C) == ALevel ? C : nullptr;
}

// The cell holding C's table (nil at top level).
TQELTableCell* ParentCell(TQELTableCell* C)
{
  TQELLogParasBase* ps = C && C->Table() ? C->Table()->GetParas() : nullptr;
  return ps ? ps->Cell() : nullptr;
}

// Cells of one table: ACell's place minus ACellThis's (same row: column difference).
int32_t CompareCells(const TQELTableCell* AThis, const TQELTableCell* ACell)
{
  if (AThis->Table() != ACell->Table()) throw QELException(u"Cell is not in the same table");
  if (AThis->GetRow() == ACell->GetRow()) return ACell->GetIndex() - AThis->GetIndex();
  return ACell->GetRow()->FIndex - AThis->GetRow()->FIndex;
}

bool IsEditStop(TQELCharRun* CR)
{
  if (CR->Type_() == acrtLinked) {
    auto* l = static_cast<TQELCharRunLinked*>(CR);
    return l->Position() == acrlpFirst &&
           (l->GetLinkedType() == acrltPermission || l->GetLinkedType() == acrltComplexField);
  }
  return CR->Type_() == acrtText && !CR->GetReadOnly();
}

bool IsEditOpen(TQELCharRun* CR)
{
  if (CR->Type_() != acrtLinked) return false;
  auto* l = static_cast<TQELCharRunLinked*>(CR);
  return l->Position() == acrlpFirst &&
         (l->GetLinkedType() == acrltPermission || l->GetLinkedType() == acrltComplexField);
}

}  // namespace

// ---- Assignment, compare, character, word and edit moves -----------------------

void TQELLogPos::Assign(const TQELLogPos* ALP)
{
  if (!ALP) {
    Clear();
    return;
  }
  FPara = ALP->FPara;
  FCharPos = ALP->FCharPos;
}

void TQELLogPos::Assign(TQELLogParaItem* AItem, int32_t ACP)
{
  if (!AItem) {
    Clear();
    return;
  }
  if (AItem->Type_() != alptPara) {
    FPara = static_cast<TQELTable*>(AItem)->FirstPara();
    ACP = 1;
  } else {
    FPara = static_cast<TQELLogPara*>(AItem);
  }
  SetCharPos(ACP);
}

void TQELLogPos::SetCharPos(int32_t ACP)
{
  if (ACP <= 0) throw QELException(u"Invalid char pos");
  FCharPos = ACP;
}

void TQELLogPos::AssignEnd(TQELLogPara* APara)
{
  FPara = APara;
  SetCharPos(APara ? APara->EndOfParaPos() : 1);
}


void TQELLogPos::SetWithinLimits()
{
  if (!FPara) return;
  if (FPara->GetIndex() < 0 && FPara->GetIterator()) FPara = FPara->GetIterator()->FirstPara();
  if (!FPara) return;
  if (FCharPos <= 0) FCharPos = 1;
  TQELLogPara* last = FPara->GetIterator() ? FPara->GetIterator()->LastPara() : nullptr;
  if (last && last->GetParas() == FPara->GetParas() && last->GetIndex() < FPara->GetIndex()) {
    AssignEnd(last);
    return;
  }
  if (FCharPos > FPara->EndOfParaPos()) FCharPos = FPara->EndOfParaPos();
}

bool TQELLogPos::IsAtBeginningOfDoc() const
{
  return FPara && FCharPos == 1 && FPara->GetIndex() == 0 && !FPara->Cell();
}

bool TQELLogPos::IsAtEndOfDoc() const
{
  return FPara && FCharPos == EndOfParaPos() && FPara->GetParas() &&
         FPara->GetIndex() == FPara->GetParas()->Count() - 1 && !FPara->Cell();
}

TQELCharType TQELLogPos::CharType() const
{
  if (!Valid()) return actInvalid;
  return CharacterType(FPara->CharAtPos(FCharPos));
}

TQELCharRun* TQELLogPos::GetCharRun() const
{
  return FPara ? FPara->GetCharRuns()->FindAbsolute(FCharPos, false) : nullptr;
}

int32_t TQELLogPos::Compare(const TQELLogPos* ALP) const
{
  TQELPosCompareData d;
  return Compare(ALP, &d);
}

int32_t TQELLogPos::Compare(const TQELLogPos* ALP, TQELPosCompareData* AData) const
{
  TQELPosCompareData& D = *AData;
  D = TQELPosCompareData();
  // Unassigned positions compare equal (the Boolean compares test validity first).
  if (!ALP || !ALP->FPara || !FPara) return 0;
  if (ALP->FPara->GetParas() == FPara->GetParas()) {
    D.CompareRes = apcrParaInSameParas;
    // Wraps like the unchecked position steps instead of overflowing.
    if (ALP->FPara == FPara) return int32_t(uint32_t(ALP->FCharPos) - uint32_t(FCharPos));
    return ALP->FPara->GetIndex() - FPara->GetIndex();
  }
  TQELTableCell* c1 = ALP->FPara->Cell();
  TQELTableCell* c2 = FPara->Cell();
  D.Level1 = CellLevel(c1);
  D.Level2 = CellLevel(c2);
  // Two top-level paragraphs of different containers lie in different
  // documents (body, header, note ...): there is no order between them.
  if (D.Level1 == 0 && D.Level2 == 0) throw QELException(u"Positions are in different documents");
  if (D.Level1 == 0) {
    D.Cell1 = AncestorCell(c2, 1);
    D.CompareRes = apcrTableAndRootPara;
    return ALP->FPara->GetIndex() - D.Cell1->Table()->GetIndex();
  }
  if (D.Level2 == 0) {
    D.Cell1 = AncestorCell(c1, 1);
    D.CompareRes = apcrRootParasAndTable;
    return D.Cell1->Table()->GetIndex() - FPara->GetIndex();
  }
  TQELTableCell* remembered = nullptr;
  if (D.Level2 < D.Level1) {
    D.Cell1 = AncestorCell(c1, D.Level2);
    D.ParaItem1 = AncestorCell(c1, D.Level2 + 1)->Table();
    D.Cell2 = c2;
    D.ParaItem2 = FPara;
    D.CompareRes = apcrParaAndCellInSameCell;
    remembered = AncestorCell(c1, D.Level2 + 1);
  } else if (D.Level1 < D.Level2) {
    D.Cell2 = AncestorCell(c2, D.Level1);
    D.ParaItem2 = AncestorCell(c2, D.Level1 + 1)->Table();
    D.Cell1 = c1;
    D.ParaItem1 = ALP->FPara;
    D.CompareRes = apcrCellAndParaInSameCell;
    remembered = AncestorCell(c2, D.Level1 + 1);
  } else {
    D.Cell1 = c1;
    D.Cell2 = c2;
    // Two tables standing in one cell: told apart like paragraphs of that cell.
    D.ParaItem1 = ALP->FPara;
    D.ParaItem2 = FPara;
    D.CompareRes = apcrParaInSameParas;
  }
  // Nesting is bounded by the tree; the guard protects against a broken chain.
  for (int guard = 0; D.Cell1 && D.Cell2 && guard < 100000; ++guard) {
    if (D.Cell1 == D.Cell2) {
      D.Cell2 = remembered;
      return D.ParaItem1->GetIndex() - D.ParaItem2->GetIndex();
    }
    if (D.Cell1->Table() == D.Cell2->Table()) {
      D.CompareRes = apcrDifferentCells;
      return CompareCells(D.Cell2, D.Cell1);
    }
    D.ParaItem1 = D.Cell1->Table();
    D.ParaItem2 = D.Cell2->Table();
    D.Cell1 = ParentCell(D.Cell1);
    D.Cell2 = ParentCell(D.Cell2);
  }
  D.Cell1 = AncestorCell(c1, 1);
  D.Cell2 = AncestorCell(c2, 1);
  D.CompareRes = apcrDifferentTables;
  return D.ParaItem1->GetIndex() - D.ParaItem2->GetIndex();
}

bool TQELLogPos::Equal(const TQELLogPos* ALP) const { return Valid() && ALP && ALP->Valid() && Compare(ALP) == 0; }
bool TQELLogPos::Greater(const TQELLogPos* ALP) const { return Valid() && ALP && ALP->Valid() && Compare(ALP) < 0; }
bool TQELLogPos::GreaterEqual(const TQELLogPos* ALP) const { return Valid() && ALP && ALP->Valid() && Compare(ALP) <= 0; }
bool TQELLogPos::Less(const TQELLogPos* ALP) const { return Valid() && ALP && ALP->Valid() && Compare(ALP) > 0; }
bool TQELLogPos::LessEqual(const TQELLogPos* ALP) const { return Valid() && ALP && ALP->Valid() && Compare(ALP) >= 0; }

void TQELLogPos::MoveEndOfPara()
{
  FCharPos = EndOfParaPos();
  FParaChanged = false;
}

void TQELLogPos::MoveBeginningOfPara()
{
  FCharPos = 1;
  FParaChanged = false;
}

void TQELLogPos::MoveParaNext()
{
  if (!Valid()) {
    FPara = nullptr;
    return;
  }
  FPara = ReadingNext(FPara);
  FCharPos = 1;
}

void TQELLogPos::MoveParaPrev()
{
  if (!Valid()) return;
  TQELLogPara* p = ReadingPrev(FPara);
  FPara = p;
  if (p) FCharPos = p->EndOfParaPos();
}

void TQELLogPos::MovePosNext()
{
  FParaChanged = false;
  if (!FPara) return;
  const int32_t E = EndOfParaPos();
  if (FCharPos < E) {
    if (FCharPos <= 0) FCharPos = 1;
    FCharPos = std::min(FCharPos + 1, E);
    return;
  }
  if (FCharPos == E && FPara->Cell()) {
    if (TQELLogPara* n = ReadingNext(FPara)) {
      FPara = n;
      FCharPos = 1;
      FParaChanged = true;
    }
    return;
  }
  if (TQELLogPara* n = ReadingNext(FPara); n && n->GetParas() == FPara->GetParas()) {
    FPara = n;
    FCharPos = 1;
    FParaChanged = true;
    return;
  }
  // The next item is a table: the caret layer reads position 2 at the end
  // of the paragraph as the step into it.
  if (FPara->NextIsTable()) FCharPos = 2;
}

void TQELLogPos::MovePosPrev()
{
  FParaChanged = false;
  if (!FPara) return;
  if (FCharPos > 1) {
    --FCharPos;
    return;
  }
  TQELLogPara* p = ReadingPrev(FPara);
  if (!p) return;
  if (FCharPos == 1 && FPara->Cell()) {
    FPara = p;
    FCharPos = p->EndOfParaPos();
    FParaChanged = true;
    return;
  }
  if (p->GetParas() == FPara->GetParas()) {
    FPara = p;
    FCharPos = p->EndOfParaPos();
    FParaChanged = true;
  }
}

bool TQELLogPos::MoveCharNext()
{
  ++FCharPos;
  if (FPara && FPara->GetCharRuns()->FindAbsolute(FCharPos, false)) return true;
  FPara = ReadingNext(FPara);
  FCharPos = 1;
  return FPara != nullptr;
}

bool TQELLogPos::MoveCharPrev()
{
  --FCharPos;
  if (FPara && FCharPos >= 1 && FPara->GetCharRuns()->FindAbsolute(FCharPos, false)) return true;
  TQELLogPara* p = ReadingPrev(FPara);
  if (!p) {
    FPara = nullptr;
    return false;
  }
  FPara = p;
  FCharPos = p->EndOfParaPos();
  return true;
}

bool TQELLogPos::MoveCharRunNext(TQELCharRun*& ACR)
{
  if (ACR && ACR->GetIndex() + 1 < FPara->Count()) {
    ACR = FPara->GetItems(ACR->GetIndex() + 1);
    return true;
  }
  FPara = ReadingNext(FPara);
  ACR = FPara && FPara->Count() ? FPara->CRFirst() : nullptr;
  return ACR != nullptr;
}

bool TQELLogPos::MoveCharRunPrev(TQELCharRun*& ACR)
{
  if (ACR && ACR->GetIndex() > 0) {
    ACR = FPara->GetItems(ACR->GetIndex() - 1);
    return true;
  }
  FPara = ReadingPrev(FPara);
  ACR = FPara && FPara->Count() ? FPara->CRLast() : nullptr;
  return ACR != nullptr;
}

bool TQELLogPos::MoveWordNext()
{
  if (!Valid() || IsAtEndOfDoc()) return false;
  MoveCharNext();
  if (Valid() && CharType() == actAny) {
    while (Valid() && CharType() == actAny) MoveCharNext();
    while (Valid() && CharType() != actAny && !IsAtEndOfDoc()) MoveCharNext();
  } else {
    while (Valid() && CharType() != actAny && !IsAtEndOfDoc()) MoveCharNext();
  }
  return Valid();
}

bool TQELLogPos::MoveWordPrev()
{
  if (!Valid() || IsAtBeginningOfDoc()) return false;
  MoveCharPrev();
  if (Valid() && CharType() == actAny) {
    while (Valid() && !IsAtBeginningOfDoc() && CharType() == actAny) MoveCharPrev();
  } else {
    while (Valid() && !IsAtBeginningOfDoc() && CharType() != actAny) MoveCharPrev();
    while (Valid() && !IsAtBeginningOfDoc() && CharType() == actAny) MoveCharPrev();
  }
  if (Valid() && CharType() != actAny) MoveCharNext();
  return Valid();
}

bool TQELLogPos::MoveWordEnd()
{
  if (!Valid() || IsAtEndOfDoc()) return false;
  const int32_t start = FCharPos;
  while (Valid() && CharType() == actAny) MoveCharNext();
  return FCharPos != start;
}

bool TQELLogPos::MoveEditNext()
{
  if (!Valid()) return false;
  TQELLogPara* start = FPara;
  TQELCharRun* cr = GetCharRun();
  while (MoveCharRunNext(cr)) {
    if (IsEditStop(cr)) {
      FCharPos = cr->GetStartPos();
      return true;
    }
  }
  FPara = start;
  return false;
}

bool TQELLogPos::MoveEditPrev()
{
  if (!Valid()) return false;
  TQELLogPara* start = FPara;
  TQELCharRun* cr = GetCharRun();
  bool ok = cr != nullptr;
  while (ok && cr->Type_() == acrtText) ok = MoveCharRunPrev(cr);
  while (ok && cr->Type_() == acrtLinked) ok = MoveCharRunPrev(cr);
  while (ok) {
    if (IsEditOpen(cr)) {
      FCharPos = cr->GetStartPos();
      return true;
    }
    ok = MoveCharRunPrev(cr);
  }
  FPara = start;
  return false;
}

// ---- Assignment -----------------------------------------------------------------

void TQELLogPos::Assign(TQELLogPara* APara, int32_t ACP)
{
  if (APara && APara->Type_() != alptPara) throw QELException(u"Invalid para type");
  FPara = APara;
  SetCharPos(ACP);
}

void TQELLogPos::Assign(TQELLogPara* APara, TQELCharRun* ACR)
{
  FPara = APara;
  FCharPos = ACR ? ACR->GetStartPos() : 1;
}

void TQELLogPos::AssignEnd(TQELLogPara* APara, TQELCharRun* ACR)
{
  FPara = APara;
  FCharPos = ACR ? ACR->GetEndPos() : 1;
}

void TQELLogPos::Assign(TQELTableCell* ACell)
{
  FPara = ACell ? ACell->FirstPara() : nullptr;
  FCharPos = 1;
}

void TQELLogPos::Assign(TQELBookmark* ABookmark)
{
  auto* sel = ABookmark ? dynamic_cast<TQELFieldSelectionImpl*>(ABookmark->GetSelection()) : nullptr;
  if (!sel || !sel->FFirstPara || !sel->FFirstRun) {
    Clear();
    return;
  }
  Assign(sel->FFirstPara, sel->FFirstRun);
}

// ---- Reading --------------------------------------------------------------------

bool TQELLogPos::IsAtBeginningOfParas() const { return FPara && FCharPos == 1 && FPara->GetIndex() == 0; }

bool TQELLogPos::IsAtEndOfParas() const
{
  return FPara && FCharPos == EndOfParaPos() && FPara->GetParas() &&
         FPara->GetIndex() == FPara->GetParas()->Count() - 1;
}

char16_t TQELLogPos::GetCharAtPos() const { return FPara ? FPara->CharAtPos(FCharPos) : u'\r'; }

TQELCHPX* TQELLogPos::GetCHPX() const
{
  if (!FPara) return nullptr;
  TQELCharRun* cr = GetCharRun();
  return cr && cr->GetCHPX() ? cr->GetCHPX() : MasterCHPX(FPara);
}

TQELCHPX* TQELLogPos::Get_CHPX() const
{
  if (!FPara) return nullptr;
  TQELCharRun* cr = GetCharRun();
  return cr ? cr->GetValidCHPX() : MasterCHPX(FPara);
}

TQELHyperlink* TQELLogPos::GetHyperlink() const
{
  if (!Valid()) return nullptr;
  TQELCharRun* cr = GetCharRun();
  return cr && cr->Type_() == acrtHyperlink ? static_cast<TQELCharRunHyperlink*>(cr)->GetHyperlink() : nullptr;
}

TQELCharRun* TQELLogPos::IsInRevision() const
{
  if (!Valid()) return nullptr;
  TQELCharRun* cr = GetCharRun();
  return cr && (cr->GetRevision() || cr->GetRevisionCHPX()) ? cr : nullptr;
}

void TQELLogPos::InsertText(const std::u16string& AText)
{
  if (Valid()) FPara->InsertText(AText, FCharPos, false);
}

TQELGraphicObj* TQELLogPos::InsertGraphic(std::unique_ptr<TQELGraphicObj> AGraphic)
{
  if (!Valid()) return nullptr;
  return ::InsertGraphic(FPara, std::move(AGraphic), FCharPos, false);
}

bool TQELLogPos::SameCell(const TQELLogPos* ALP) const
{
  TQELTableCell* c = FPara ? FPara->Cell() : nullptr;
  return c && ALP && ALP->FPara && ALP->FPara->Cell() == c;
}

bool TQELLogPos::SameTable(const TQELLogPos* ALP) const
{
  TQELTableCell* c1 = FPara ? FPara->Cell() : nullptr;
  TQELTableCell* c2 = ALP && ALP->FPara ? ALP->FPara->Cell() : nullptr;
  return c1 && c2 && c1->Table() == c2->Table();
}

// ---- Document and cell moves ----------------------------------------------------

void TQELLogPos::MoveBeginningOfDoc()
{
  if (!FPara) return;
  auto* ps = dynamic_cast<TQELLogParas*>(FPara->GetParas());
  TQELLogPara* first = FPara->GetIterator() ? FPara->First() : ps ? ps->First() : nullptr;
  if (!first) return;
  FParaChanged = first != FPara;
  FPara = first;
  FCharPos = 1;
}

void TQELLogPos::MoveEndOfDoc()
{
  if (!FPara) return;
  auto* ps = dynamic_cast<TQELLogParas*>(FPara->GetParas());
  TQELLogPara* last = FPara->GetIterator() ? FPara->Last() : ps ? ps->Last() : nullptr;
  if (!last) return;
  FParaChanged = last != FPara;
  FPara = last;
  // Its end, after whatever it holds: a paragraph of nothing but a tab or
  // a break ends after them too.
  FCharPos = std::max(1, last->EndOfParaPos());
}

void TQELLogPos::MoveCellNext()
{
  if (FPara && FPara->Cell()) LandInCell(*this, FPara->Next());
}

void TQELLogPos::MoveCellPrev()
{
  if (FPara && FPara->Cell()) LandInCell(*this, FPara->Prev());
}

void TQELLogPos::MoveCellLeft()
{
  if (TQELTableCell* cell = FPara ? FPara->Cell() : nullptr) {
    TQELLogPara* p = cell->NextCellLeft();
    LandInCell(*this, p ? p : FPara->Prev());
  }
}

void TQELLogPos::MoveCellRight()
{
  if (TQELTableCell* cell = FPara ? FPara->Cell() : nullptr) {
    TQELLogPara* p = cell->NextCellRight();
    LandInCell(*this, p ? p : FPara->Next());
  }
}

// In the top row the cell's row-wise walk upwards takes over.
void TQELLogPos::MoveCellUp()
{
  if (TQELTableCell* cell = FPara ? FPara->Cell() : nullptr) {
    TQELLogPara* p = cell->NextCellUp();
    LandInCell(*this, p ? p : cell->PrevRow(FPara));
  }
}

void TQELLogPos::MoveCellDown()
{
  if (TQELTableCell* cell = FPara ? FPara->Cell() : nullptr) {
    FCharPos = 1;
    TQELLogPara* p = cell->NextCellDown();
    LandInCell(*this, p ? p : ParaBelowTable(cell->Table()));
  }
}

// ---- Revision moves -------------------------------------------------------------

namespace {

// Run by run forwards (backwards) to the next run with an enabled run
// revision: its start (end); the paragraph is restored when none is found.
bool SeekRevision(TQELLogPos& APos, bool AForward)
{
  if (!APos.Valid()) return false;
  TQELLogPara* start = APos.FPara;
  TQELCharRun* cr = APos.GetCharRun();
  while (AForward ? APos.MoveCharRunNext(cr) : APos.MoveCharRunPrev(cr)) {
    if (cr->HasEnabledRevision()) {
      APos.FCharPos = AForward ? cr->GetStartPos() : cr->GetEndPos();
      return true;
    }
  }
  APos.FPara = start;
  return false;
}

// Over the neighbouring runs of the same paragraph whose run revision has
// the id of the one at the position: to the start of the first (AForward
// False) or the end of the last.
bool SpanRevision(TQELLogPos& APos, bool AForward)
{
  if (!APos.Valid()) return false;
  TQELCharRun* cr = APos.GetCharRun();
  if (!cr || !cr->GetRevision()) return false;
  const int32_t id = cr->GetRevision()->FId;
  for (TQELCharRun* n = AForward ? cr->Next() : cr->Prev(); n && n->GetRevision() && n->GetRevision()->FId == id;
       n = AForward ? n->Next() : n->Prev())
    cr = n;
  APos.FCharPos = AForward ? cr->GetEndPos() : cr->GetStartPos();
  return true;
}

}  // namespace

bool TQELLogPos::MoveRevisionNext() { return SeekRevision(*this, true); }
bool TQELLogPos::MoveRevisionPrev() { return SeekRevision(*this, false); }
bool TQELLogPos::MoveRevisionBeginning() { return SpanRevision(*this, false); }
bool TQELLogPos::MoveRevisionEnd() { return SpanRevision(*this, true); }

// ---- Character-class moves ------------------------------------------------------

namespace {

// To the first (AForward) or last character of class ACharType, going on
// paragraph by paragraph in reading order; the paragraph is cleared when
// they run out.
bool SeekCharType(TQELLogPos& APos, TQELCharType ACharType, bool AForward)
{
  if (!APos.Valid()) return false;
  while (APos.FPara) {
    int32_t cp = APos.FCharPos;
    if (AForward ? APos.FPara->FindFirstCharOfCharType(ACharType, cp)
                 : APos.FPara->FindLastCharOfCharType(ACharType, cp)) {
      APos.FCharPos = cp;
      return true;
    }
    APos.FPara = AForward ? ReadingNext(APos.FPara) : ReadingPrev(APos.FPara);
    if (APos.FPara) APos.FCharPos = AForward ? 1 : APos.FPara->EndOfParaPos();
  }
  return false;
}

}  // namespace

bool TQELLogPos::MoveStartOfCharType(TQELCharType ACharType) { return SeekCharType(*this, ACharType, true); }
bool TQELLogPos::MoveEndOfCharType(TQELCharType ACharType) { return SeekCharType(*this, ACharType, false); }
