#include "QEL/document/QELLogParas_Selection.h"

#include "QEL/document/QELDocumentHelpers.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>
#include <utility>
#include <vector>

#include "Platform/QELException.h"
#include "Platform/Strings.h"
#include "QEL/foundation/QELCHP.h"
#include "QEL/foundation/QELHTMLUtils.h"
#include "QEL/foundation/QELPAP.h"
#include "QEL/foundation/QELRevisionData.h"
#include "QEL/foundation/QELRootData.h"
#include "QEL/foundation/QELStyles.h"

namespace {

// The item of AParas that holds APara (APara itself, or the table around
// it); nil when APara does not lie inside AParas.
TQELLogParaItem* ItemIn(const TQELLogParas* AParas, TQELLogPara* APara)
{
  TQELLogParaItem* item = APara;
  while (item && item->GetParas() != AParas) {
    TQELTableCell* cell = item->GetParas() ? item->GetParas()->Cell() : nullptr;
    item = cell ? static_cast<TQELLogParaItem*>(cell->Table()) : nullptr;
  }
  return item;
}

// The innermost container holding both AP1 and AP2, and the items of it
// that hold each (the paragraph itself, or the table around it); false
// when no container holds both.
bool SpanOf(TQELLogPara* AP1, TQELLogPara* AP2, TQELLogParas*& ACommon, TQELLogParaItem*& AItem1,
            TQELLogParaItem*& AItem2)
{
  ACommon = qeldoc::ContainerOf(AP1);
  while (ACommon && !ItemIn(ACommon, AP2)) {
    TQELTableCell* cell = ACommon->Cell();
    ACommon = cell && cell->Table() ? dynamic_cast<TQELLogParas*>(cell->Table()->GetParas()) : nullptr;
  }
  if (!ACommon) return false;
  AItem1 = ItemIn(ACommon, AP1);
  AItem2 = ItemIn(ACommon, AP2);
  return AItem1 && AItem2;
}

// The cell of ATable that AItem lies in, right in it or in a table nested
// there (nil when it lies outside ATable).
TQELTableCell* CellIn(const TQELTable* ATable, const TQELLogParaItem* AItem)
{
  TQELTableCell* cell = nullptr;
  for (const TQELLogParaItem* i = AItem; i && i != ATable; i = cell ? cell->Table() : nullptr)
    cell = i->GetParas() ? i->GetParas()->Cell() : nullptr;
  return cell && cell->Table() == ATable ? cell : nullptr;
}

// Copies into AParas what lies from AFirst to ALast, where the two may
// stand in different containers: in different cells of one table, the
// block of cells between them as a table of its own; otherwise the items
// of the innermost container holding both, a table an end lies in copied
// whole.
void CopyItems(TQELLogParas* AParas, const TQELLogPos* AFirst, const TQELLogPos* ALast)
{
  TQELLogPara* p1 = AFirst->FPara;
  TQELLogPara* p2 = ALast->FPara;
  TQELLogParas* c1 = qeldoc::ContainerOf(p1);
  if (c1 == qeldoc::ContainerOf(p2)) {
    c1->Clone(AParas, AFirst, ALast);
    return;
  }
  TQELLogParas* common;
  TQELLogParaItem *item1, *item2;
  if (!SpanOf(p1, p2, common, item1, item2)) return;
  if (item1 == item2) {
    // Two cells of one table: the block of cells between them.
    auto* table = static_cast<TQELTable*>(item1);
    TQELTableCell* cell1 = CellIn(table, p1);
    TQELTableCell* cell2 = CellIn(table, p2);
    if (!cell1 || !cell2 || !cell1->GetRow() || !cell2->GetRow()) return;
    // From the start of the table's first cell to the end of its last: the
    // whole table, also where its rows hold different numbers of cells (a
    // row merged across), which a block of cell indexes would cut short.
    if (AFirst->FCharPos == 1 && table->FirstCell() && table->LastCell() &&
        p1 == table->FirstCell()->GetParas()->_FirstPara() &&
        p2 == table->LastCell()->GetParas()->_LastPara() && ALast->FCharPos >= p2->EndOfParaPos()) {
      table->Clone(AParas);
      return;
    }
    const int32_t col1 = std::min(cell1->GetIndex(), cell2->GetIndex());
    const int32_t col2 = std::max(cell1->GetIndex(), cell2->GetIndex());
    const int32_t row1 = std::min(cell1->GetRow()->FIndex, cell2->GetRow()->FIndex);
    const int32_t row2 = std::max(cell1->GetRow()->FIndex, cell2->GetRow()->FIndex);
    auto* block = static_cast<TQELTable*>(table->Clone(AParas));
    if (!block) return;
    for (int32_t r = block->Count() - 1; r >= 0; --r) {
      if (r < row1 || r > row2) {
        block->DeleteRow(r);
        continue;
      }
      TQELTableRow* row = block->GetRows(r);
      for (int32_t c = row->Count() - 1; c >= 0; --c)
        if (c < col1 || c > col2) row->Delete(c);
    }
    return;
  }
  const bool whole1 = item1 != p1, whole2 = item2 != p2;
  if (whole1)
    item1->Clone(AParas);
  else
    p1->Clone(AParas, AFirst->FCharPos, p1->EndOfParaPos());
  for (int32_t i = item1->GetIndex() + 1; i < item2->GetIndex() && i < common->Count(); ++i)
    common->GetItems(i)->Clone(AParas);
  if (whole2)
    item2->Clone(AParas);
  else
    p2->Clone(AParas, 1, ALast->FCharPos);
}

// The paragraph item (a table raises "Invalid para type").
TQELLogPara* CheckPara(TQELLogParaItem* AItem)
{
  if (AItem && AItem->Type_() != alptPara) throw QELException(u"Invalid para type");
  return static_cast<TQELLogPara*>(AItem);
}

// ---- Lists ------------------------------------------------------------------

TQELNumbering* NumberingOf(const TQELLogPara* APara)
{
  return APara && APara->GetPAPX() ? static_cast<TQELNumbering*>(APara->GetPAPX()->GetNumbering()) : nullptr;
}

// Level ALevel (clamped into the list) of ANumbering's list.
TQELNumbering* LevelOf(const TQELNumbering* ANumbering, int32_t ALevel)
{
  TQELNumberingsList* list = ANumbering->FNumList;
  if (!list || list->Count() == 0) return const_cast<TQELNumbering*>(ANumbering);
  return list->GetItems(std::clamp(ALevel, 0, list->Count() - 1));
}

std::u16string BulletText(TQELBulletListStyle AStyle)
{
  switch (AStyle) {
    case ablsCircle: return u"\uF0A1";
    case ablsSquare: return u"\uF070";
    case ablsCheck: return u"\uF0FC";
    case ablsRight: return u"\uF0D8";
    default: return u"\uF06C";
  }
}

// ---- Text and runs ----------------------------------------------------------

// Gives [ACharPos1, ACharPos2) of APara exactly the format ACHPX (nil: none).
void SetRangeFormat(TQELLogPara* APara, int32_t ACharPos1, int32_t ACharPos2, const TQELCHPX* ACHPX)
{
  if (ACharPos2 <= ACharPos1) return;
  TQELCharRun* first = APara->MakeInsertionPoint(ACharPos1, false);
  TQELCharRun* last = APara->MakeInsertionPoint(ACharPos2, true);
  if (!first || !last) return;
  for (int32_t i = first->GetIndex(); i <= last->GetIndex() && i < APara->Count(); ++i)
    APara->GetItems(i)->SetCHPX(ACHPX);
  APara->CombineCharRuns();
}

// Deletes [AFirst, ALast) in AFirst's container. When the first paragraph
// goes away with its text, AFirst moves to the start of the paragraph that
// took its place (the old last paragraph), so it never points at a freed
// paragraph.
void DeleteRange(TQELLogPos* AFirst, const TQELLogPos* ALast, const TQELRevisionData* ARevision)
{
  TQELLogParas* ps = qeldoc::ContainerOf(AFirst->FPara);
  TQELLogPara* last = ALast->FPara;
  const TQELLogParaItem* lastItem = last;  // compared only: a merge frees it
  const int32_t firstIndex = AFirst->FPara->GetIndex();
  const bool sameContainer = AFirst->FPara != last && last->GetParas() == ps;
  ps->DeleteText(AFirst, ALast, ARevision);
  if (!sameContainer) return;
  // The item now at the first paragraph's index is either the first
  // paragraph (kept, maybe merged with the last) or the last paragraph
  // (the first one was removed).
  if (firstIndex < ps->Count() && ps->GetItems(firstIndex) == lastItem) {
    AFirst->FPara = last;
    AFirst->FCharPos = 1;
  }
}

// Where a deletion from AP1 to AP2 across tables ends in their common
// container: in AP2 itself, or at the start of the paragraph after the
// last table taken whole (nil when the container ends with that table).
TQELLogPara* SpanEndPara(TQELLogParas* ACommon, TQELLogParaItem* AItem2, TQELLogPara* AP2)
{
  if (AItem2 == AP2) return AP2;
  const int32_t i = AItem2->GetIndex() + 1;
  return i > 0 && i < ACommon->Count() ? dynamic_cast<TQELLogPara*>(ACommon->GetItems(i)) : nullptr;
}

// Deletes from AFirst to ALast where the ends lie in different containers
// (not two cells of one table): in the innermost container holding both,
// what CopyItems copies goes, a table an end lies in whole, with every
// item between; a paragraph an end lies in loses its part of the range,
// and the first one joins what follows the range, as within one
// container. With ARevision nothing goes: the text, the tables' too, is
// marked.
void DeleteAcross(const TQELLogPos* AFirst, const TQELLogPos* ALast, const TQELRevisionData* ARevision)
{
  TQELLogParas* common;
  TQELLogParaItem *item1, *item2;
  if (!SpanOf(AFirst->FPara, ALast->FPara, common, item1, item2) || item1 == item2) return;
  // The ends may belong to a selection that lets go of them as items leave.
  TQELLogPos first, last;
  first.Assign(AFirst);
  last.Assign(ALast);
  common->Validate();
  const int32_t i1 = item1->GetIndex(), i2 = item2->GetIndex();
  if (i1 < 0 || i1 > i2 || i2 >= common->Count()) return;
  auto paraAt = [common](int32_t AIndex) {
    return AIndex >= 0 && AIndex < common->Count() ? dynamic_cast<TQELLogPara*>(common->GetItems(AIndex)) : nullptr;
  };
  // The end: in the last paragraph, or at the start of the paragraph after
  // the last table (none of it taken).
  TQELLogPos end;
  if (item2->Type_() == alptPara)
    end.Assign(&last);
  else if (TQELLogPara* after = SpanEndPara(common, item2, last.FPara))
    end.Assign(after, 1);
  if (ARevision) {
    for (int32_t i = i1; i <= i2; ++i)
      if (auto* t = dynamic_cast<TQELTable*>(common->GetItems(i)); t && t->FirstCell() && t->LastCell())
        t->DeleteText(t->FirstCell(), t->LastCell(), ARevision);
    TQELLogPos from, to;
    if (item1->Type_() == alptPara) {
      from.Assign(&first);
    } else {
      for (int32_t i = i1 + 1; i <= i2 && !from.FPara; ++i)
        if (TQELLogPara* p = paraAt(i)) from.Assign(p, 1);
    }
    if (item2->Type_() == alptPara) {
      to.Assign(&last);
    } else {
      for (int32_t i = i2 - 1; i >= i1 && !to.FPara; --i)
        if (TQELLogPara* p = paraAt(i)) to.Assign(p, p->EndOfParaPos());
    }
    if (from.FPara && to.FPara && from.FPara->GetIndex() <= to.FPara->GetIndex())
      common->DeleteText(&from, &to, ARevision);
    return;
  }
  if (!end.FPara) {
    // No paragraph follows the last table (the container ends with it, or
    // another table stands next): everything from the first end up to it
    // goes, the first paragraph keeping its head and its mark.
    for (int32_t i = i2; i > i1; --i) common->Delete(i);
    if (item1->Type_() == alptPara) {
      first.FPara->DeleteText(first.FCharPos, first.FPara->EndOfParaPos(), nullptr);
    } else {
      common->Delete(i1);
      // The range began with a table too: where no paragraph is left at its
      // place (another table stands there, or the container ends after a
      // table or is empty), an empty one takes it, for the caret and what
      // is typed or pasted there; undo puts the tables back before it.
      if (!paraAt(i1) && (i1 < common->Count() || !paraAt(i1 - 1))) common->Insert(i1);
    }
    common->Validate();
    return;
  }
  TQELLogPos from;
  if (item1->Type_() == alptPara) {
    from.Assign(&first);
  } else {
    // The tables the range begins with go whole; it goes on from the start
    // of the paragraph after them.
    while (i1 < common->Count() && common->GetItems(i1)->Type_() != alptPara) common->Delete(i1);
    common->Validate();
    from.Assign(paraAt(i1), 1);
  }
  if (from.FPara) common->DeleteText(&from, &end, nullptr);
  common->Validate();
}

// A bookmark from (APara1, ACharPos1) to (APara2, ACharPos2).
TQELBookmark* RangeBookmark(TQELLogPara* APara1, int32_t ACharPos1, TQELLogPara* APara2, int32_t ACharPos2,
                            const std::u16string& AName)
{
  TQELBookmark* bm = InsertBookmark(APara1, ACharPos1, AName);
  if (!bm) return nullptr;
  auto* sel = dynamic_cast<TQELFieldSelectionImpl*>(bm->GetSelection());
  if (!sel || !sel->FFirstRun) return bm;
  TQELCharRuns* runs = APara2->GetCharRuns();
  TQELCharRun* left = ACharPos2 < APara2->EndOfParaPos() ? APara2->MakeInsertionPoint(ACharPos2, true) : nullptr;
  const int32_t idx = left ? left->GetIndex() + 1 : runs->Count();
  TQELCharRunLinked* end = sel->FFirstRun->InsertNext(runs, idx);
  APara2->DoInheritCHPX(end);
  sel->FLastRun = end;
  sel->FLastPara = APara2;
  return bm;
}

bool IsMailto(const std::u16string& S)
{
  static const std::u16string kMailto = u"mailto:";
  if (S.size() <= kMailto.size()) return false;
  for (size_t i = 0; i < kMailto.size(); ++i) {
    char16_t c = S[i];
    if (c >= u'A' && c <= u'Z') c = char16_t(c - u'A' + u'a');
    if (c != kMailto[i]) return false;
  }
  return true;
}

}  // namespace

// ============================================================================
// One selection
// ============================================================================

TQELLogSelection::TQELLogSelection(TQELLogSelections* AParent)
    : FParent(AParent), FFirst(std::make_unique<TQELLogPos>()), FLast(std::make_unique<TQELLogPos>())
{
}

TQELLogSelection::~TQELLogSelection() = default;

void TQELLogSelection::Clear()
{
  FFirst->Clear();
  FLast->Clear();
}

bool TQELLogSelection::Assigned() const { return FFirst->Assigned() && FLast->Assigned(); }

bool TQELLogSelection::Valid() const { return FFirst->Valid() && FLast->Valid() && FFirst->LessEqual(FLast.get()); }

void TQELLogSelection::Assign(const TQELLogSelection* ASelection)
{
  if (!ASelection) {
    Clear();
    return;
  }
  FFirst->Assign(ASelection->FFirst.get());
  FLast->Assign(ASelection->FLast.get());
}

void TQELLogSelection::Assign(TQELLogPara* APara)
{
  FFirst->Assign(APara);
  FLast->Assign(APara);
}

void TQELLogSelection::Assign(TQELLogParas* AParas)
{
  if (!AParas) {
    Clear();
    return;
  }
  FFirst->Assign(AParas->First());
  FLast->Assign(AParas->Last());
}

void TQELLogSelection::Assign(TQELBookmark* ABookmark)
{
  Clear();
  auto* sel = ABookmark ? dynamic_cast<TQELFieldSelectionImpl*>(ABookmark->GetSelection()) : nullptr;
  if (!sel || !sel->FFirstPara || !sel->FFirstRun) return;
  FFirst->FPara = sel->FFirstPara;
  FFirst->FCharPos = std::max(1, sel->FFirstRun->GetStartPos());
  FLast->Assign(FFirst.get());
  if (ABookmark->IsRange() && sel->FLastPara && sel->FLastRun) {
    // The end mark stands right after the bookmarked text: the range ends
    // there (exclusive), so the last character is inside.
    FLast->FPara = sel->FLastPara;
    FLast->FCharPos = std::max(1, sel->FLastRun->GetStartPos());
  }
}

void TQELLogSelection::SetToBeginningOfDoc()
{
  if (!FFirst->Valid()) return;
  TQELLogParas* ps = qeldoc::ContainerOf(FFirst->FPara);
  FFirst->Assign(ps->First());
  FLast->Assign(FFirst.get());
}

void TQELLogSelection::SetToEndOfDoc()
{
  if (!FFirst->Valid()) return;
  TQELLogParas* ps = qeldoc::ContainerOf(FFirst->FPara);
  FFirst->AssignEnd(ps->Last());
  FLast->Assign(FFirst.get());
}

bool TQELLogSelection::SamePara() const { return FFirst->FPara && FFirst->FPara == FLast->FPara; }

bool TQELLogSelection::IsEmpty() const
{
  return !Assigned() || (FFirst->Valid() && FLast->Valid() && FFirst->Equal(FLast.get()));
}

bool TQELLogSelection::IsEntirePara() const
{
  return SamePara() && FFirst->FCharPos == 1 && FLast->FCharPos == FLast->EndOfParaPos();
}

bool TQELLogSelection::IsEntireParas() const
{
  if (IsEmpty() || FFirst->FPara->GetParas() != FLast->FPara->GetParas()) return false;
  TQELLogParas* ps = qeldoc::ContainerOf(FFirst->FPara);
  return FFirst->FCharPos == 1 && ps->_First() == FFirst->FPara && ps->_Last() == FLast->FPara &&
         FLast->FCharPos == FLast->EndOfParaPos();
}

bool TQELLogSelection::IsEntireCell() const { return IsEntireParas() && FFirst->FPara->Cell(); }

bool TQELLogSelection::IsCells() const
{
  return (FFirst->FPara && FFirst->FPara->Cell()) || (FLast->FPara && FLast->FPara->Cell());
}

bool TQELLogSelection::HasPara() const { return !IsEmpty() && (!SamePara() || IsEntirePara()); }

bool TQELLogSelection::IsText() const { return Valid() && !Trim(GetPlainText()).empty(); }

TQELSelectionMode TQELLogSelection::SelectionMode() const
{
  TQELTableCell* c1 = FFirst->FPara ? FFirst->FPara->Cell() : nullptr;
  TQELTableCell* c2 = FLast->FPara ? FLast->FPara->Cell() : nullptr;
  if (!c1 || !c2) return zosmText;
  if (c1 == c2) return zosmCells;
  if (c1->Table() == c2->Table()) return zosmText;
  return zosmRows;
}

int32_t TQELLogSelection::Len() const
{
  return FFirst->Valid() && FLast->Valid() ? FLast->FCharPos - FFirst->FCharPos : 0;
}

bool TQELLogSelection::Hit(const TQELLogPos* APos) const
{
  return APos && FFirst->LessEqual(APos) && APos->LessEqual(FLast.get());
}

bool TQELLogSelection::Hit(TQELLogParaItem* APara, int32_t ACharPos, bool ACmpEqual) const
{
  TQELLogPos p;
  p.FPara = CheckPara(APara);
  p.SetCharPos(ACharPos);
  if (ACmpEqual) return Hit(&p);
  return FFirst->Less(&p) && p.Less(FLast.get());
}

TQELLogSelectionHit TQELLogSelection::Hit(const TQELLogSelection* ASelection) const
{
  if (ASelection->FLast->Less(FFirst.get())) return alshBothLess;
  if (ASelection->FFirst->Greater(FLast.get())) return alshBothGreater;
  const bool first = Hit(ASelection->FFirst.get());
  const bool last = Hit(ASelection->FLast.get());
  if (first && last) return alshFirstAndLast;
  if (first) return alshFirst;
  if (last) return alshLast;
  return alshFirstLessLastGreater;
}

std::u16string TQELLogSelection::GetPlainText() const
{
  if (!Valid()) return std::u16string();
  TQELLogPara* p1 = FFirst->FPara;
  TQELLogPara* p2 = FLast->FPara;
  if (p1 == p2) return p1->AsPlainText(FFirst->FCharPos, FLast->FCharPos - 1);
  std::u16string s = p1->AsPlainTextRight(FFirst->FCharPos) + u"\r\n";
  TQELLogPara* p = ReadingNext(p1);
  for (; p && p != p2; p = ReadingNext(p)) s += p->GetPlainText() + u"\r\n";
  if (!p) return s;
  // A range ending at the paragraph mark takes in the whole last paragraph.
  s += FLast->FCharPos >= p2->EndOfParaPos() ? p2->GetPlainText() : p2->AsPlainTextLeft(FLast->FCharPos);
  return s;
}

bool TQELLogSelection::CharRuns(TQELCharRun*& ACharRun1, TQELCharRun*& ACharRun2) const
{
  ACharRun1 = ACharRun2 = nullptr;
  if (!Valid()) return false;
  ACharRun1 = FFirst->GetCharRun();
  TQELLogPos before;
  before.Assign(FLast.get());
  before.MovePosPrev();
  ACharRun2 = before.GetCharRun();
  return true;
}

TQELRevisionData* TQELLogSelection::IsRevision() const
{
  if (!Valid() || !SamePara()) return nullptr;
  TQELCharRun* r = FFirst->FPara->GetCharRuns()->FindAbsolute(FFirst->FCharPos, true);
  if (!r || !r->GetRevision()) return nullptr;
  if (FFirst->FCharPos != r->GetStartPos() || FLast->FCharPos != r->GetEndPos()) return nullptr;
  return r->GetRevision();
}

bool TQELLogSelection::IterateCharRuns(const TQELCharRunIterEvent& AProc)
{
  if (!Valid() || !AProc) return false;
  bool cont = false;
  TQELLogPara* p = FFirst->FPara;
  const TQELCharRun* stop = FLast->GetCharRun();
  TQELCharRun* cr = FFirst->GetCharRun();
  int32_t i = cr ? cr->GetIndex() : p->Count();
  while (p) {
    for (; i < p->Count(); ++i) {
      TQELCharRun* run = p->GetItems(i);
      AProc(run, cont);
      if (!cont || run == stop) return cont;
    }
    if (p == FLast->FPara) break;
    p = ReadingNext(p);
    i = 0;
  }
  return cont;
}

void TQELLogSelection::SetPlainText(const std::u16string& AText)
{
  // Text is replaced within one container only (a range reaching into a
  // table cell is left alone rather than cut at the wrong place).
  if (!Valid() || FFirst->FPara->GetParas() != FLast->FPara->GetParas()) return;
  const int32_t len = int32_t(AText.size());
  const bool wasSamePara = SamePara();
  if (FParent && wasSamePara) FParent->Adjust(this, FLast->FCharPos, len + FFirst->FCharPos - FLast->FCharPos);
  // The new text takes the format of the selection's start (at the
  // paragraph end: of the last run).
  std::unique_ptr<TQELCHPX> chpx;
  if (TQELCharRun* r = FFirst->GetCharRun(); r && r->GetCHPX()) {
    chpx = std::make_unique<TQELCHPX>(r->GetCHPX()->FCHP);
    chpx->Assign(r->GetCHPX(), nullptr);
  }
  const TQELLogPara* oldLastPara = FLast->FPara;  // compared only: it may be gone after the delete
  const int32_t oldLastPos = FLast->FCharPos;
  DeleteRange(FFirst.get(), FLast.get(), nullptr);
  TQELLogPara* p = FFirst->FPara;
  p->InsertText(AText, FFirst->FCharPos, true);
  FLast->FPara = p;
  FLast->FCharPos = FFirst->FCharPos + len;
  SetRangeFormat(p, FFirst->FCharPos, FLast->FCharPos, chpx.get());
  if (!FParent || wasSamePara) return;
  // Sibling ends in the old last paragraph now lie in this one: those after
  // the replaced range keep their distance to it, those inside it go to the
  // end of the new text. Siblings of the first paragraph stay where they are.
  const int32_t delta = len + FFirst->FCharPos - oldLastPos;
  for (const auto& s : *FParent) {
    if (s.get() == this) continue;
    for (TQELLogPos* e : {s->GetFirst(), s->GetLast()}) {
      if (e->FPara != oldLastPara) continue;
      e->FPara = p;
      e->SetCharPos(e->FCharPos >= oldLastPos ? e->FCharPos + delta : FLast->FCharPos);
    }
  }
}

void TQELLogSelection::Delete(const TQELRevisionData* ARevision)
{
  if (Valid()) {
    TQELTableCell* c1 = FFirst->FPara->Cell();
    TQELTableCell* c2 = FLast->FPara->Cell();
    if ((!c1 && !c2) || c1 == c2) {
      DeleteKeepingEndMarks(FFirst.get(), FLast.get(), [&] { DeleteRange(FFirst.get(), FLast.get(), ARevision); });
    } else if (EndCells(c1, c2)) {
      TQELRootData* root = qeldoc::RootDataOf(FFirst->FPara);
      if (!root || !root->ProtectionEnforced()) {
        if (ARevision)
          c1->Table()->DeleteText(c1, c2, ARevision);  // tracked: the text stays, marked
        else
          c1->Table()->SetEmpty(c1, c2);
      }
    } else {
      TQELRootData* root = qeldoc::RootDataOf(FFirst->FPara);
      if (!root || !root->ProtectionEnforced())
        DeleteKeepingEndMarks(FFirst.get(), FLast.get(), [&] { DeleteAcross(FFirst.get(), FLast.get(), ARevision); });
    }
    Clear();
    return;
  }
  // A paragraph selected together with its mark: the paragraph goes.
  if (FFirst->FPara && FLast->FPara && FLast->FCharPos == FLast->FPara->EndOfParaPos() + 1) {
    TQELLogPara* p = FFirst->FPara;
    TQELLogParas* ps = qeldoc::ContainerOf(p);
    Clear();
    ps->Delete(p->GetIndex());
    ps->Validate();
  }
}

void TQELLogSelection::SplitParas()
{
  if (!Valid() || FFirst->FPara->GetParas() != FLast->FPara->GetParas()) return;
  TQELLogParas* ps = qeldoc::ContainerOf(FFirst->FPara);
  TQELLogPara* first;
  TQELLogPara* last;
  // A split that answers the paragraph it was asked to split did not
  // happen (protected text): the selection then stays as it is.
  if (FFirst->FCharPos == 1) {
    first = FFirst->FPara;
    TQELLogPara* after = ps->SplitAtPos(FLast.get());
    if (after == FLast->FPara) return;
    last = ps->Prev(after);
  } else if (FLast->FCharPos == FLast->EndOfParaPos()) {
    const bool same = SamePara();
    first = ps->SplitAtPos(FFirst.get());
    if (first == FFirst->FPara) return;
    // In one paragraph the selected text moved on with the split.
    last = same ? first : FLast->FPara;
  } else {
    TQELLogPara* after = ps->SplitAtPos(FLast.get());
    if (after == FLast->FPara) return;
    first = ps->SplitAtPos(FFirst.get());
    if (first == FFirst->FPara) return;
    last = ps->Prev(after);
  }
  if (!first || !last) return;
  FFirst->Assign(first);
  FLast->AssignEnd(last);
}

bool TQELLogSelection::SpansTables() const
{
  if (!Valid()) return false;
  const TQELTableCell* c1 = FFirst->FPara->Cell();
  const TQELTableCell* c2 = FLast->FPara->Cell();
  TQELTableCell *cell1, *cell2;
  return c1 != c2 && !EndCells(cell1, cell2);
}

bool TQELLogSelection::EndCells(TQELTableCell*& ACell1, TQELTableCell*& ACell2) const
{
  ACell1 = ACell2 = nullptr;
  if (!Valid() || !FFirst->FPara->Cell() || !FLast->FPara->Cell() || FFirst->FPara->Cell() == FLast->FPara->Cell())
    return false;
  TQELLogParas* common;
  TQELLogParaItem *item1, *item2;
  if (!SpanOf(FFirst->FPara, FLast->FPara, common, item1, item2) || item1 != item2 || item1->Type_() != alptTable)
    return false;
  ACell1 = CellIn(static_cast<TQELTable*>(item1), FFirst->FPara);
  ACell2 = CellIn(static_cast<TQELTable*>(item1), FLast->FPara);
  return ACell1 && ACell2 && ACell1 != ACell2;
}

bool TQELLogSelection::SpanStart(TQELLogParas*& AParas, int32_t& AIndex, int32_t& ACharPos) const
{
  TQELLogParaItem *item1, *item2;
  if (!SpansTables() || !SpanOf(FFirst->FPara, FLast->FPara, AParas, item1, item2)) return false;
  AIndex = item1->GetIndex();
  ACharPos = item1 == FFirst->FPara ? FFirst->FCharPos : 1;
  return true;
}

TQELLogPara* TQELLogSelection::JoinedPara() const
{
  if (!Valid()) return nullptr;
  if (!SpansTables()) return FLast->FPara;
  TQELLogParas* common;
  TQELLogParaItem *item1, *item2;
  if (!SpanOf(FFirst->FPara, FLast->FPara, common, item1, item2) || item1 == item2) return nullptr;
  return SpanEndPara(common, item2, FLast->FPara);
}

bool TQELLogSelection::CopyContent(TQELLogParas* AParas)
{
  if (!AParas || IsEmpty() || !Valid()) return false;
  // The marks are tagged for the copy only: the document keeps its own.
  std::vector<std::pair<TQELLogPara*, bool>> marks;
  for (TQELLogPara* p = FFirst->FPara; p; p = p == FLast->FPara ? nullptr : ReadingNext(p))
    marks.emplace_back(p, p->FPilcrow);
  TagPilcrow();
  // The mark of the last paragraph of a container (the body, a cell) can
  // never be selected: a selection up to that paragraph's end holds its
  // text and no paragraph break, also when it is empty. A selection that
  // ends at the start of any other paragraph holds the mark before it;
  // where a table stands before it, the copy ends with the table and none
  // of that paragraph, its mark neither.
  const bool toContainerEnd = FLast->FCharPos == FLast->FPara->EndOfParaPos() &&
                              qeldoc::ContainerOf(FLast->FPara)->_Last() == FLast->FPara;
  // An end inside a table that the other end lies outside of holds that
  // table whole (a deletion takes it whole too): no stepping back out of it.
  TQELLogParas* common = nullptr;
  TQELLogParaItem *item1 = nullptr, *item2 = nullptr;
  const bool spans = SpansTables() && SpanOf(FFirst->FPara, FLast->FPara, common, item1, item2);
  const bool lastTableWhole = spans && item2 != FLast->FPara;
  // Nor from the start of the paragraph after the table the first end lies
  // in: that table is all the range holds of what stands before it.
  const int32_t lastIndex = FLast->FPara->GetIndex();
  const bool afterFirstTable =
      spans && item1 != FFirst->FPara && lastIndex > 0 && common->GetItems(lastIndex - 1) == item1;
  TQELLogPos last;
  last.Assign(FLast.get());
  if (last.FCharPos == 1 && !toContainerEnd && !lastTableWhole && !afterFirstTable) last.MovePosPrev();
  const bool noMark = toContainerEnd || (last.FCharPos == 1 && last.FPara == FLast->FPara);
  {
    // A copy changes no format: the property sets it makes start no
    // tracked change (the events are back however the copy ends).
    TQELRootData* root = qeldoc::RootDataOf(FFirst->FPara);
    struct TQuiet {
      TQELCHP* CHP;
      TQELPAP* PAP;
      TNotifyEvent OnCHPX, OnPAPX;
      ~TQuiet()
      {
        if (CHP) CHP->FCreateCHPXEvent = std::move(OnCHPX);
        if (PAP) PAP->FCreatePAPXEvent = std::move(OnPAPX);
      }
    } quiet{root ? root->FMasterCHP : nullptr, root ? root->FMasterPAP : nullptr, nullptr, nullptr};
    if (quiet.CHP) quiet.OnCHPX = std::exchange(quiet.CHP->FCreateCHPXEvent, nullptr);
    if (quiet.PAP) quiet.OnPAPX = std::exchange(quiet.PAP->FCreatePAPXEvent, nullptr);
    CopyItems(AParas, FFirst.get(), &last);
  }
  for (auto& [p, mark] : marks) p->FPilcrow = mark;
  TQELLogParaItem* lastCopied = AParas->_Last();
  if (lastCopied && lastCopied->Type_() == alptPara && noMark)
    static_cast<TQELLogPara*>(lastCopied)->FPilcrow = false;
  return true;
}

void TQELLogSelection::Format(const TQELCHPX* ACHPX)
{
  if (!Valid()) return;
  TQELLogPara* p1 = FFirst->FPara;
  TQELLogPara* p2 = FLast->FPara;
  if (p1 == p2) {
    p1->FormatRange(ACHPX, FFirst->FCharPos, FLast->FCharPos);
    return;
  }
  TQELLogParas* ps = qeldoc::ContainerOf(p1);
  TQELLogParaItem* lastItem = ItemIn(ps, p2);
  const int32_t stop = lastItem ? lastItem->GetIndex() : ps->Count();
  p1->FormatRange(ACHPX, FFirst->FCharPos, p1->EndOfParaPos());
  // Whole items between, tables included (a table formats all its cells).
  for (int32_t i = p1->GetIndex() + 1; i < stop && i < ps->Count(); ++i) ps->GetItems(i)->FormatAll(ACHPX);
  p2->FormatRange(ACHPX, 1, FLast->FCharPos);
}

bool TQELLogSelection::IsRectCells() const
{
  TQELTableCell* c1 = FFirst->FPara ? FFirst->FPara->Cell() : nullptr;
  TQELTableCell* c2 = FLast->FPara ? FLast->FPara->Cell() : nullptr;
  if (!c1 || !c2 || c1->Table() != c2->Table() || c1 == c2) return true;
  const int32_t r1 = c1->GetRow()->FIndex;
  const int32_t r2 = c2->GetRow()->FIndex;
  if (r2 < r1) return true;
  TQELTable* t = c1->Table();
  // Laid-out pixel edges; before layout (no pixel span yet) the edges
  // follow from the cell widths in points.
  const bool laidOut = c1->FPixX2 > c1->FPixX1;
  auto leftOf = [laidOut](const TQELTableCell* C) { return laidOut ? double(C->FPixX1) : C->GetLeft(); };
  auto rightOf = [laidOut](const TQELTableCell* C) {
    return laidOut ? double(C->FPixX2) : C->GetLeft() + C->GetWidth();
  };
  const double left = leftOf(c1);
  const double right = rightOf(c2);
  for (int32_t r = r1; r <= r2 && r < t->Count(); ++r) {
    TQELTableRow* row = t->GetRows(r);
    if (row->Count() == 0) return false;
    if (std::fabs(leftOf(row->GetCells(c1->GetIndex())) - left) > 1e-5) return false;
    if (std::fabs(rightOf(row->GetCells(c2->GetIndex())) - right) > 1e-5) return false;
  }
  return true;
}

void TQELLogSelection::MergeCells()
{
  if (!Valid()) return;
  TQELTableCell* c1 = FFirst->FPara->Cell();
  TQELTableCell* c2 = FLast->FPara->Cell();
  if (!c1 || !c2 || c1 == c2 || c1->Table() != c2->Table() || !IsRectCells()) return;
  c1->Table()->MergeCells(c1->GetIndex(), c1->GetRow()->FIndex, c2->GetIndex(), c2->GetRow()->FIndex);
}

TQELBookmark* TQELLogSelection::MakeBookmark(const std::u16string& AName)
{
  if (!FFirst->Valid() || !FLast->Valid()) return nullptr;
  if (FFirst->Equal(FLast.get())) return InsertBookmark(FFirst->FPara, FFirst->FCharPos, AName);
  if (!FFirst->Less(FLast.get())) return nullptr;
  return RangeBookmark(FFirst->FPara, FFirst->FCharPos, FLast->FPara, FLast->FCharPos, AName);
}

TQELHyperlink* TQELLogSelection::MakeHyperlink(const std::u16string& AAddress, TQELHyperlinkType AType)
{
  if (!FFirst->Valid() || !FLast->Valid() || !SamePara() || FFirst->FCharPos >= FLast->FCharPos) return nullptr;
  TQELLogPara* p = FFirst->FPara;
  TQELRootData* root = qeldoc::RootDataOf(p);
  if (!root || !root->FHyperlinks) return nullptr;
  const TQELHyperlinkType kind = IsURL(AAddress) || IsMailto(AAddress) ? ahtURL : AType;
  TQELHyperlink* h = root->FHyperlinks->Add(AAddress, kind);
  TQELCharRun* r1 = p->MakeInsertionPoint(FFirst->FCharPos, false);
  TQELCharRun* r2 = p->MakeInsertionPoint(FLast->FCharPos, true);
  if (!r1 || !r2) return h;
  TQELCharRuns* runs = p->GetCharRuns();
  // Converting a run frees it: work by index.
  const int32_t i1 = r1->GetIndex(), i2 = r2->GetIndex();
  for (int32_t i = i1; i <= i2 && i < runs->Count(); ++i) {
    TQELCharRun* r = runs->GetItems(i);
    // Only text turns into link text: tabs, breaks, graphics and marks stay.
    if (r->Type_() != acrtText || r->GetRawText().empty()) continue;
    p->UseStyle(runs->MakeHyperlink(h, i), u"Hyperlink");
  }
  p->CombineCharRuns();
  return h;
}

bool TQELLogSelection::SelectWordAtFirstPos(bool AInsideWord)
{
  if (!FFirst->Valid()) return false;
  int32_t p1 = 0, p2 = 0;
  if (!FFirst->FPara->WordAtPos(FFirst->FCharPos, p1, p2)) return false;
  if (AInsideWord) {
    if (FFirst->FCharPos <= p1) return false;
    FFirst->FCharPos = p1;
    FLast->FPara = FFirst->FPara;
    FLast->FCharPos = p2;
    return true;
  }
  FFirst->FCharPos = p1;
  FLast->FPara = FFirst->FPara;
  FLast->FCharPos = p2 + 1;
  return true;
}

bool TQELLogSelection::SelectHyperlinkAtFirstPos()
{
  if (!FFirst->Valid()) return false;
  TQELCharRun* r = FFirst->GetCharRun();
  if (!r || r->Type_() != acrtHyperlink) return false;
  TQELHyperlink* h = static_cast<TQELCharRunHyperlink*>(r)->GetHyperlink();
  TQELLogPara* p = FFirst->FPara;
  auto same = [&](int32_t i) {
    TQELCharRun* x = p->GetItems(i);
    return x->Type_() == acrtHyperlink && static_cast<TQELCharRunHyperlink*>(x)->GetHyperlink() == h;
  };
  int32_t i1 = r->GetIndex(), i2 = r->GetIndex();
  while (i1 > 0 && same(i1 - 1)) --i1;
  while (i2 + 1 < p->Count() && same(i2 + 1)) ++i2;
  FFirst->FCharPos = p->GetItems(i1)->GetStartPos();
  FLast->FPara = p;
  FLast->FCharPos = p->GetItems(i2)->GetEndPos();
  return true;
}

bool TQELLogSelection::MoveWordNext()
{
  if (!Valid()) return false;
  FFirst->Assign(FLast.get());
  FFirst->MoveCharNext();
  if (!FFirst->MoveStartOfCharType(actNotPunctuation)) return false;
  FLast->Assign(FFirst.get());
  if (!FLast->MoveEndOfCharType(actNotPunctuation)) return false;
  FLast->MoveCharNext();
  return true;
}

bool TQELLogSelection::MoveWordPrev()
{
  if (!Valid()) return false;
  FLast->Assign(FFirst.get());
  FLast->MoveCharPrev();
  if (!FLast->MoveEndOfCharType(actNotPunctuation)) return false;
  FFirst->Assign(FLast.get());
  if (!FFirst->MoveStartOfCharType(actNotPunctuation)) return false;
  FLast->MoveCharNext();
  return true;
}

// ---- Lists ----------------------------------------------------------------------

namespace {

// Every paragraph from ASel's first to its last end, taken by index in the
// first end's container (tables between are skipped).
template <class F>
void ForEachSelectedPara(const TQELLogSelection& ASel, F AProc)
{
  TQELLogPara* p1 = ASel.GetFirst()->FPara;
  TQELLogParas* ps = qeldoc::ContainerOf(p1);
  TQELLogParaItem* lastItem = ItemIn(ps, ASel.GetLast()->FPara);
  const int32_t stop = lastItem ? lastItem->GetIndex() : p1->GetIndex();
  for (int32_t i = p1->GetIndex(); i <= stop && i < ps->Count(); ++i) {
    TQELLogParaItem* it = ps->GetItems(i);
    if (it->Type_() != alptPara) continue;
    auto* p = static_cast<TQELLogPara*>(it);
    AProc(p);
    if (ps->FDirtyParaEvent) ps->FDirtyParaEvent(p);
  }
}

// APara one list level deeper (ADelta 1) or higher (-1), within its list.
void ShiftListLevel(TQELLogPara* APara, int32_t ADelta)
{
  TQELNumbering* num = NumberingOf(APara);
  if (!num || !num->FNumList) return;
  const int32_t level = num->FLevel + ADelta;
  if (level >= 0 && level < num->FNumList->Count()) APara->GetPAPX()->SetNumbering(num->FNumList->GetItems(level));
}

// The paragraph before the selection's first paragraph.
TQELNumbering* PrevNumbering(const TQELLogSelection& ASel)
{
  return NumberingOf(ASel.GetFirst()->FPara->Prevpara());
}

}  // namespace

void TQELLogSelection::MakeBullet(TQELBulletListStyle ABulletStyle)
{
  if (!Valid() || ABulletStyle == ablsNone) return;
  const std::u16string text = BulletText(ABulletStyle);
  TQELNumbering* num;
  if (TQELNumbering* prev = PrevNumbering(*this)) {
    if (prev->FStyle == anstBullet)
      num = prev;
    else
      num = LevelOf(prev->FOwner->AddNewBullet(text), prev->FLevel);
  } else {
    num = qeldoc::NumberingsOf(FFirst->FPara)->AddNewBullet(text);
  }
  ForEachSelectedPara(*this, [num](TQELLogPara* p) { ::MakeNumbering(p, num); });
}

void TQELLogSelection::MakeNumbering(TQELNumberingStyleType ANumberingStyle)
{
  if (!Valid()) return;
  TQELNumbering* num;
  if (TQELNumbering* prev = PrevNumbering(*this)) {
    if (prev->FStyle == anstBullet)
      num = prev->FOwner->AddNewNumbering(ANumberingStyle);
    else
      num = LevelOf(prev, 0);
  } else {
    num = qeldoc::NumberingsOf(FFirst->FPara)->AddNewNumbering(ANumberingStyle);
  }
  ForEachSelectedPara(*this, [num](TQELLogPara* p) { ::MakeNumbering(p, num); });
}

void TQELLogSelection::MakeMultilevelList(TQELMultilevelListStyle AMultilevelStyle, int32_t ALevel)
{
  if (!Valid()) return;
  TQELNumbering* num;
  if (TQELNumbering* prev = PrevNumbering(*this)) {
    if (prev->FStyle == anstBullet)
      num = LevelOf(prev->FOwner->AddNewMultilevel(AMultilevelStyle), ALevel);
    else
      num = LevelOf(prev, ALevel);
  } else {
    num = LevelOf(qeldoc::NumberingsOf(FFirst->FPara)->AddNewMultilevel(AMultilevelStyle), ALevel);
  }
  ForEachSelectedPara(*this, [num](TQELLogPara* p) { ::MakeNumbering(p, num); });
}

void TQELLogSelection::ChangeMultilevelListLevel(int32_t ALevel)
{
  if (!Valid() || ALevel < 0) return;
  ForEachSelectedPara(*this, [ALevel](TQELLogPara* p) {
    TQELNumbering* num = NumberingOf(p);
    if (!num || num->FStyle <= anstBullet || !num->FNumList) return;
    // Every existing level can be reached, the last (8 of 0-8) included.
    if (ALevel < num->FNumList->Count()) p->GetPAPX()->SetNumbering(num->FNumList->GetItems(ALevel));
  });
}

void TQELLogSelection::IncMultilevelListLevel()
{
  if (Valid()) ForEachSelectedPara(*this, [](TQELLogPara* p) { ShiftListLevel(p, 1); });
}

void TQELLogSelection::DecMultilevelListLevel()
{
  if (Valid()) ForEachSelectedPara(*this, [](TQELLogPara* p) { ShiftListLevel(p, -1); });
}

void TQELLogSelection::RemoveBulletNumbering()
{
  if (!Valid()) return;
  ForEachSelectedPara(*this, [](TQELLogPara* p) { ::RemoveBulletNumbering(p); });
}

bool TQELLogSelection::LastPosIsPilcrow() const
{
  if (!FFirst->Valid() || !FLast->Valid() || !FFirst->Less(FLast.get())) return false;
  if (FLast->FCharPos == 1) return true;
  TQELLogParas* ps = qeldoc::ContainerOf(FLast->FPara);
  return ps->_Last() == FLast->FPara && FLast->FCharPos == FLast->EndOfParaPos();
}

void TQELLogSelection::TagPilcrow()
{
  if (!Valid()) return;
  TQELLogPara* p = FFirst->FPara;
  for (; p && p != FLast->FPara; p = ReadingNext(p)) p->FPilcrow = true;
  FLast->FPara->FPilcrow = LastPosIsPilcrow();
}

// ============================================================================
// The list of selections
// ============================================================================

void TQELLogSelections::Clear()
{
  TObjectList<TQELLogSelection>::Clear();
  Select(nullptr);
}

void TQELLogSelections::Select(TQELGraphicObj* AGraphic)
{
  FGraphic = AGraphic;
  FGraphicLifetime = AGraphic ? AGraphic->Lifetime() : std::weak_ptr<const void>();
}

TQELLogSelection* TQELLogSelections::Add()
{
  auto s = std::make_unique<TQELLogSelection>(this);
  TQELLogSelection* p = s.get();
  TObjectList<TQELLogSelection>::Add(std::move(s));
  return p;
}

TQELLogSelection* TQELLogSelections::Add(const TQELLogSelection* ASelection)
{
  TQELLogSelection* s = Add();
  s->Assign(ASelection);
  return s;
}

TQELLogSelection* TQELLogSelections::Add(TQELLogPara* APara1, TQELLogPara* APara2)
{
  TQELLogSelection* s = Add();
  s->GetFirst()->Assign(APara1);
  s->GetLast()->AssignEnd(APara2);
  return s;
}

TQELLogSelection* TQELLogSelections::Add(TQELLogParaItem* APara1, int32_t ACharPos1, TQELLogParaItem* APara2,
                                         int32_t ACharPos2)
{
  // Both ends are checked before anything is added.
  TQELLogPos first, last;
  first.FPara = CheckPara(APara1);
  first.SetCharPos(ACharPos1);
  last.FPara = CheckPara(APara2);
  last.SetCharPos(ACharPos2);
  TQELLogSelection* s = Add();
  s->GetFirst()->Assign(&first);
  s->GetLast()->Assign(&last);
  return s;
}

bool TQELLogSelections::HasText() const
{
  for (const auto& s : *this)
    if (s->IsText()) return true;
  return false;
}

TQELGraphicObj* TQELLogSelections::IsGraphic() const
{
  if (Count() == 1) {
    TQELLogSelection* s = First();
    if (s->Valid() && s->SamePara() && s->Len() == 1)
      if (TQELCharRun* r = s->GetFirst()->GetCharRun(); r && r->Type_() == acrtGraphic)
        return static_cast<TQELCharRunGraphic*>(r)->GetGraphic();
  }
  return SelectedGraphic();
}

void TQELLogSelections::Assign(const TQELBookmarks* ABookmarks)
{
  if (!ABookmarks) return;
  for (int32_t i = 0; i < ABookmarks->Count(); ++i)
    if (TQELBookmark* bm = ABookmarks->GetItems(i); bm && bm->IsRange()) Add()->Assign(bm);
}

void TQELLogSelections::SetPlainText(const std::u16string& AText)
{
  for (int32_t i = 0; i < Count(); ++i) GetItems(i)->SetPlainText(AText);
}

void TQELLogSelections::Delete(const TQELRevisionData* ARevision)
{
  for (int32_t i = Count() - 1; i >= 0; --i) GetItems(i)->Delete(ARevision);
  Clear();
}

bool TQELLogSelections::IterateCharRuns(const TQELCharRunIterEvent& AProc)
{
  bool res = false;
  for (int32_t i = 0; i < Count(); ++i) {
    res = GetItems(i)->IterateCharRuns(AProc);
    if (!res) break;
  }
  return res;
}

void TQELLogSelections::Adjust(const TQELLogSelection* ASelection, int32_t ACharPos, int32_t ADelta)
{
  if (!ASelection) return;
  const TQELLogPara* para = ASelection->GetFirst()->FPara;
  for (const auto& s : *this) {
    if (s.get() == ASelection || s->GetFirst()->FPara != para || s->GetLast()->FPara != para) continue;
    // A selection starting right at the changed range's end moves too.
    if (s->GetFirst()->FCharPos < ACharPos) continue;
    s->GetFirst()->SetCharPos(s->GetFirst()->FCharPos + ADelta);
    s->GetLast()->SetCharPos(s->GetLast()->FCharPos + ADelta);
  }
}

void TQELLogSelections::ReplacePara(const TQELLogPara* AOldPara, TQELLogPara* ANewPara)
{
  for (const auto& s : *this) {
    if (s->GetFirst()->FPara == AOldPara) s->GetFirst()->FPara = ANewPara;
    if (s->GetLast()->FPara == AOldPara) s->GetLast()->FPara = ANewPara;
  }
}

bool TQELLogSelections::SetPosToOutside(TQELLogPos* APos) const
{
  if (!APos || !APos->FPara) return false;
  TQELLogParas* ps = qeldoc::ContainerOf(APos->FPara);
  TQELLogPos start, end, a, b;
  start.Assign(ps->GetFirstPos());
  end.Assign(ps->GetLastPos());
  if (!start.Valid() || !end.Valid()) return false;
  a.Assign(&end);
  b.Assign(&start);
  for (const auto& s : *this) {
    if (s->GetFirst()->Valid() && s->GetFirst()->Less(&a)) a.Assign(s->GetFirst());
    if (s->GetLast()->Valid() && s->GetLast()->Greater(&b)) b.Assign(s->GetLast());
  }
  // Room before the earliest start?
  if (a.Greater(&start)) {
    APos->Assign(&a);
    return true;
  }
  if (b.GreaterEqual(&end)) return false;
  APos->Assign(&b);
  return true;
}

void DeleteKeepingEndMarks(const TQELLogPos* AFirst, const TQELLogPos* ALast, const std::function<void()>& ADelete)
{
  TQELLogPara* p1 = AFirst ? AFirst->FPara : nullptr;
  TQELLogPara* p2 = ALast ? ALast->FPara : nullptr;
  if (!p1 || !p2 || (p1 == p2 && ALast->FCharPos <= AFirst->FCharPos)) {
    ADelete();
    return;
  }
  const int32_t cp1 = std::max(1, AFirst->FCharPos);
  const int32_t cp2 = std::min(ALast->FCharPos, p2->EndOfParaPos());
  // The marks of a field, bookmark or comment standing at each end.
  auto marksAt = [](TQELLogPara* APara, int32_t ACP) {
    std::unordered_set<const TQELCharRun*> out;
    TQELCharRuns* runs = APara->GetCharRuns();
    runs->Reindex();
    runs->Sync(0);
    for (int32_t i = 0; i < runs->Count(); ++i) {
      const TQELCharRun* r = runs->GetItems(i);
      if (r->Type_() == acrtLinked && r->Len() == 0 && r->GetStartPos() == ACP) out.insert(r);
    }
    return out;
  };
  const std::unordered_set<const TQELCharRun*> lead = marksAt(p1, cp1), trail = marksAt(p2, cp2);
  if (lead.empty() && trail.empty()) {
    ADelete();
    return;
  }
  // The run lists of the paragraphs between the ends, gathered once asked.
  std::unordered_set<const TQELCharRuns*> between;
  bool gathered = false;
  auto inside = [&](const TQELCharRun* AMark) {
    const TQELCharRuns* runs = AMark->GetParent();
    const int32_t at = AMark->GetStartPos();
    const bool inFirst = runs == p1->GetCharRuns(), inLast = runs == p2->GetCharRuns();
    if (inFirst || inLast) return (!inFirst || at >= cp1) && (!inLast || at <= cp2);
    if (!gathered && p1 != p2) {
      // Not reached (the ends in containers read apart): none counts.
      gathered = true;
      TQELLogPara* p = ReadingNext(p1);
      for (; p && p != p2; p = ReadingNext(p)) between.insert(p->GetCharRuns());
      if (!p) between.clear();
    }
    return between.count(runs) > 0;
  };
  TQELDeletionEndMarks ends;
  for (const auto* side : {&lead, &trail})
    for (const TQELCharRun* mark : *side) {
      // Wholly in the range: every mark of its chain in it, and not all
      // of them at one end (a bookmark without text at an end stays).
      bool whole = true, oneEnd = true;
      for (const TQELCharRunLinked* m = static_cast<const TQELCharRunLinked*>(mark)->GetFirst(); m && whole;
           m = m->GetLinkedNext()) {
        if (!m->GetParent()) continue;  // a keeper held for undo stands nowhere
        whole = side->count(m) > 0 || inside(m);
        if (!side->count(m)) oneEnd = false;
      }
      (whole && !oneEnd ? ends.Take : ends.Keep).insert(mark);
    }
  ADelete();
}

void DeleteText(TQELLogParas* AParas, const TQELLogSelection* ASelection, const TQELRevisionData* ARevision)
{
  if (!AParas || !ASelection) return;
  DeleteKeepingEndMarks(ASelection->GetFirst(), ASelection->GetLast(), [&] {
    if (ASelection->SpansTables())
      DeleteAcross(ASelection->GetFirst(), ASelection->GetLast(), ARevision);
    else
      AParas->DeleteText(ASelection->GetFirst(), ASelection->GetLast(), ARevision);
  });
}

TQELNumberings* qeldoc::NumberingsOf(const TQELLogPara* APara)
{
  TQELRootData* root = RootDataOf(APara);
  // A paragraph not yet placed in a container knows its document through
  // its character runs.
  if (!root && APara && APara->GetCharRuns()) root = APara->GetCharRuns()->GetRootData();
  if (!root || !root->FNumberings) throw QELException(u"Document has no numberings");
  return root->FNumberings;
}
