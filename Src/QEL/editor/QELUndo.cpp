#include "QEL/editor/QELUndo.h"

#include <algorithm>
#include <cstdint>
#include <unordered_map>
#include <unordered_set>

#include "Platform/QELException.h"
#include "QEL/document/QELDocumentHelpers.h"
#include "QEL/document/QELLogDocEditor.h"
#include "QEL/document/QELLogPara.h"
#include "QEL/document/QELLogParas.h"
#include "QEL/document/QELLogParas_Selection.h"
#include "QEL/document/QELRevision.h"
#include "QEL/foundation/QELCHP.h"
#include "QEL/foundation/QELCharRun.h"
#include "QEL/foundation/QELGraphics.h"
#include "QEL/foundation/QELFields.h"
#include "QEL/foundation/QELPAP.h"
#include "QEL/foundation/QELTAP.h"

namespace {

TQELLogParas* UndoContainerOf(const TQELLogParaItem* AItem)
{
  return AItem ? dynamic_cast<TQELLogParas*>(AItem->GetParas()) : nullptr;
}

// A selection over two paths of ADoc.
void UndoFillSelection(TQELLogSelection& ASel, TQELLogDocEditor* ADoc, const TQELParaPath& APath1, int32_t ACP1,
                       const TQELParaPath& APath2, int32_t ACP2)
{
  ASel.GetFirst()->Assign(APath1.Para(ADoc), std::max(ACP1, 1));
  ASel.GetLast()->Assign(APath2.Para(ADoc), std::max(ACP2, 1));
}

// Adds AItem's value to AList by the kind AType of its id; a nil object
// (a paragraph that had no list) adds nothing.
void UndoAddItem(TQELPropList& AList, TQELPropIdType AType, const TQELPropItem& AItem)
{
  if (std::holds_alternative<std::monostate>(AItem.Value)) return;
  switch (AType) {
    case zocitBoolean: AList.AddBoolean(AItem.Id, AItem.ValBool()); break;
    case zocitInteger: AList.AddInteger(AItem.Id, AItem.ValInt()); break;
    case zocitFloat: AList.AddFloat(AItem.Id, AItem.ValFloat()); break;
    case zocitObject:
      if (AItem.ValObj()) AList.AddObject(AItem.Id, AItem.ValObj());
      break;
    default: break;
  }
}

// Gives every run of APara exactly the character set ARuns lists for it
// again (see TQELUndoDataDocPropSel::FFormer), with the format changes they
// recorded: what the paragraph had before a format command. The empty runs
// the command left go, the empty runs that were (a format waiting for
// typing) come back at their places, and runs that became equal are
// joined. The replay runs untracked (ReplayLast).
void UndoRestoreRuns(TQELLogPara* APara, const std::vector<TQELUndoDataDocPropSel::TFormerSet>& ARuns)
{
  TQELCharRuns* runs = APara->GetCharRuns();
  APara->ClearRows();
  for (int32_t i = runs->Count() - 1; i >= 0 && runs->Count() > 1; --i)
    if (runs->GetItems(i)->CanDelete()) runs->Delete(i);
  runs->Sync(0);
  // A format command neither adds nor removes marks without a place (a
  // field's characters, a bookmark's or comment's ends): the paragraph's
  // marks are the recorded ones, in the same order.
  const auto isMark = [](const TQELCharRun* r) { return r->Len() == 0 && !r->CanDelete(); };
  std::vector<const TQELUndoDataDocPropSel::TFormerSet*> marks;
  for (const auto& piece : ARuns)
    if (piece.Mark) marks.push_back(&piece);
  size_t mark = 0;
  // The runs with text, piece by piece: a run longer than its piece is cut
  // at the piece's end (an atom never is: it was one piece).
  size_t k = 0;
  int64_t pieceStart = 0, at = 0;
  for (int32_t i = 0; i < runs->Count(); ++i) {
    TQELCharRun* r = runs->GetItems(i);
    if (r->Len() == 0) {
      if (isMark(r) && mark < marks.size()) r->SetCHPX(marks[mark++]->CHPX.get());
      continue;
    }
    while (k < ARuns.size() && pieceStart + ARuns[k].Len <= at) pieceStart += ARuns[k++].Len;
    if (k == ARuns.size()) continue;
    const int64_t pieceEnd = pieceStart + ARuns[k].Len;
    if (at + r->Len() > pieceEnd && r->IsNotAtom()) runs->SplitAndInsert(r, r->GetStartPos() + int32_t(pieceEnd - at));
    r->SetCHPX(ARuns[k].CHPX.get());
    at += r->Len();
  }
  // Runs that make up one recorded run are joined again; runs recorded
  // apart stay apart, though of one format.
  {
    std::vector<size_t> pieceOf(size_t(runs->Count()), SIZE_MAX);
    size_t piece = 0;
    int64_t start = 0, pos = 0;
    for (int32_t i = 0; i < runs->Count(); ++i) {
      const TQELCharRun* r = runs->GetItems(i);
      if (r->Len() == 0) continue;
      while (piece < ARuns.size() && start + ARuns[piece].Len <= pos) start += ARuns[piece++].Len;
      pieceOf[size_t(i)] = piece;
      pos += r->Len();
    }
    for (int32_t last = runs->Count() - 1; last > 0; --last) {
      if (pieceOf[size_t(last)] == SIZE_MAX) continue;
      int32_t first = last;
      while (first > 0 && pieceOf[size_t(first - 1)] == pieceOf[size_t(last)]) --first;
      APara->CombineCharRuns(first, last);
      last = first;
    }
  }
  // The empty runs: each before the text and the marks that followed it.
  // A paragraph without text keeps one run, which takes the first one's
  // set.
  bool keptRun = APara->EndOfParaPos() <= 1 && runs->Count() == 1 && runs->GetItems(0)->CanDelete();
  at = 0;
  size_t marksBefore = 0;
  for (const auto& piece : ARuns) {
    if (piece.Len > 0 || piece.Mark) {
      at += piece.Len;
      marksBefore += piece.Mark;
      continue;
    }
    if (keptRun) {
      runs->GetItems(0)->SetCHPX(piece.CHPX.get());
      keptRun = false;
      continue;
    }
    int32_t index = runs->Count();
    int64_t start = 0;
    size_t marksPassed = 0;
    for (int32_t i = 0; i < runs->Count(); ++i) {
      TQELCharRun* r = runs->GetItems(i);
      if (isMark(r)) {
        if (marksPassed++ < marksBefore) continue;
        index = i;
        break;
      }
      if (start + r->Len() > at) {
        index = i;
        if (start < at && r->IsNotAtom()) {
          runs->SplitAndInsert(r, r->GetStartPos() + int32_t(at - start));
          index = i + 1;
        }
        break;
      }
      start += r->Len();
    }
    runs->Insert(index)->SetCHPX(piece.CHPX.get());
  }
  runs->Sync(0);
  APara->ClearRows();
}

// Undo of an insertion in APara that ended at ACP takes away what was
// inserted and nothing more. A deletion takes the marks without a place
// (a field's characters, a bookmark's or comment's ends) standing at its
// end with it, and text typed at a paragraph's end went in before the
// marks that end it: those marks stand aside while ADelete runs and come
// back where the inserted text began. Marks a tracked deletion marked go
// with the range.
void UndoKeepMarksAfter(TQELLogPara* APara, int32_t ACP, const std::function<void()>& ADelete)
{
  TQELCharRuns* runs = APara ? APara->GetCharRuns() : nullptr;
  std::vector<std::unique_ptr<TQELCharRun>> kept;
  if (runs && ACP > 1) {
    runs->Reindex();
    runs->Sync(0);
    for (int32_t i = runs->Count() - 1; i > 0; --i) {
      const TQELCharRun* r = runs->GetItems(i);
      const TQELRevisionData* rev = r->GetRevision();
      if (r->GetStartPos() == ACP && r->Len() == 0 && !r->CanDelete() && !(rev && rev->Removes()))
        kept.insert(kept.begin(), runs->Detach(i));
    }
    runs->Reindex();
    runs->Sync(0);
  }
  if (kept.empty()) {
    ADelete();
    return;
  }
  const int32_t endBefore = APara->EndOfParaPos();
  ADelete();
  // Where the inserted text began; a run that now holds that place is
  // split there.
  const int32_t at = std::max(1, ACP - (endBefore - APara->EndOfParaPos()));
  runs->Reindex();
  runs->Sync(0);
  int32_t index = runs->Count();
  for (int32_t i = 0; i < runs->Count(); ++i) {
    TQELCharRun* r = runs->GetItems(i);
    if (r->Len() == 0 || r->GetEndPos() <= at) continue;
    index = i;
    if (r->GetStartPos() < at && r->IsNotAtom()) index = runs->SplitAndInsert(r, at)->GetIndex();
    break;
  }
  for (auto& mark : kept) runs->Insert(index++, mark.release());
  runs->Reindex();
  runs->Sync(0);
  APara->ClearRows();
}

}  // namespace

// ---- Paths ---------------------------------------------------------------------

namespace {

// The item's place in its list. Indexes are brought up to date when a list
// is validated; a record may be made in the middle of a change, so a stale
// index is looked up again.
int32_t UndoIndexOf(const TQELLogParaItem* AItem)
{
  const TQELLogParasBase* list = AItem->GetParas();
  const int32_t i = AItem->GetIndex();
  if (!list || (i >= 0 && i < list->Count() && list->GetItems(i) == AItem)) return i;
  for (int32_t k = 0; k < list->Count(); ++k)
    if (list->GetItems(k) == AItem) return k;
  return i;
}

int32_t UndoCellIndexOf(const TQELTableCell* ACell)
{
  const TQELTableRow* row = ACell->GetRow();
  const int32_t i = ACell->GetIndex();
  if (!row || (i >= 0 && i < row->Count() && row->GetCells(i) == ACell)) return i;
  for (int32_t k = 0; k < row->Count(); ++k)
    if (row->GetCells(k) == ACell) return k;
  return i;
}

int32_t UndoRowIndexOf(const TQELTableRow* ARow)
{
  const TQELTable* table = ARow->GetTable();
  const int32_t i = ARow->FIndex;
  if (!table || (i >= 0 && i < table->Count() && table->GetRows(i) == ARow)) return i;
  for (int32_t k = 0; k < table->Count(); ++k)
    if (table->GetRows(k) == ARow) return k;
  return i;
}

}  // namespace

TQELParaPath TQELParaPath::Of(const TQELLogParaItem* AItem)
{
  TQELParaPath path;
  if (!AItem) return path;
  path.Index = UndoIndexOf(AItem);
  const TQELLogParaItem* cur = AItem;
  while (cur && cur->GetParas()) {
    TQELTableCell* cell = cur->GetParas()->Cell();
    if (!cell || !cell->GetRow() || !cell->GetRow()->GetTable()) break;
    TQELTable* table = cell->GetRow()->GetTable();
    path.Cells.push_back({UndoIndexOf(table), UndoRowIndexOf(cell->GetRow()), UndoCellIndexOf(cell)});
    cur = table;
  }
  std::reverse(path.Cells.begin(), path.Cells.end());
  return path;
}

TQELLogParas* TQELParaPath::Container(TQELLogDocEditor* ADoc) const
{
  TQELLogParas* paras = ADoc ? ADoc->GetLogParas() : nullptr;
  if (!paras) throw QELException(u"Para item is not para");
  for (const TCellStep& step : Cells) {
    if (step.Table < 0 || step.Table >= paras->Count() || paras->GetItems(step.Table)->Type_() != alptTable)
      throw QELException(u"Para item is not table");
    TQELTable* table = static_cast<TQELTable*>(paras->GetItems(step.Table));
    if (step.Row < 0 || step.Row >= table->Count()) throw QELException(u"Para item is not table");
    TQELTableRow* row = table->GetRows(step.Row);
    if (step.Cell < 0 || step.Cell >= row->Count()) throw QELException(u"Para item is not table");
    paras = row->GetCells(step.Cell)->GetParas();
  }
  return paras;
}

TQELLogPara* TQELParaPath::Para(TQELLogDocEditor* ADoc) const
{
  TQELLogParas* paras = Container(ADoc);
  if (Index < 0 || Index >= paras->Count() || paras->GetItems(Index)->Type_() != alptPara)
    throw QELException(u"Para item is not para");
  return static_cast<TQELLogPara*>(paras->GetItems(Index));
}

// ---- Records ---------------------------------------------------------------------

TQELUndoDataParas::TQELUndoDataParas(TQELCommand ACmd, int32_t AGroup, std::unique_ptr<TQELLogParas> AParas)
    : TQELUndoData(ACmd, AGroup), FParas(std::move(AParas))
{
}

TQELUndoDataPaste::TQELUndoDataPaste(int32_t AGroup, std::unique_ptr<TQELLogParas> AFormer, const TQELParaPath& APath,
                                     int32_t ACount, int32_t ACharPos)
    : TQELUndoDataParas(zocClipboardPaste, AGroup, std::move(AFormer)), FPath(APath), FCount(ACount),
      FCharPos(ACharPos)
{
}

TQELUndoDataParas::~TQELUndoDataParas() = default;

std::vector<std::unique_ptr<TQELCharRun>> TQELUndoDataParas::DetachRuns()
{
  std::vector<std::unique_ptr<TQELCharRun>> runs;
  if (!FParas) return runs;
  for (int32_t i = 0; i < FParas->Count(); ++i) {
    if (FParas->GetItems(i)->Type_() != alptPara) continue;
    TQELLogPara* para = static_cast<TQELLogPara*>(FParas->GetItems(i));
    while (para->Count() > 0) runs.push_back(para->GetCharRuns()->Detach(0));
  }
  return runs;
}

TQELUndoDataCharRun::TQELUndoDataCharRun(TQELCommand ACmd, int32_t AGroup, std::unique_ptr<TQELCharRun> ACR)
    : TQELUndoData(ACmd, AGroup), FCharRun(std::move(ACR))
{
}

TQELUndoDataCharRun::~TQELUndoDataCharRun() = default;

TQELUndoDataLogPos::TQELUndoDataLogPos(TQELCommand ACmd, int32_t AGroup, const TQELLogPos* ALogPos)
    : TQELUndoData(ACmd, AGroup)
{
  if (!ALogPos) return;
  FCharPos = ALogPos->FCharPos;
  FParaIndex = ALogPos->FPara ? ALogPos->FPara->GetIndex() : 0;
  FPath = TQELParaPath::Of(ALogPos->FPara);
}

bool TQELUndoDataLogPos::Equal(const TQELLogPos* ALogPos) const
{
  return ALogPos && ALogPos->FPara && ALogPos->FCharPos == FCharPos && TQELParaPath::Of(ALogPos->FPara) == FPath;
}

TQELUndoDataLogPosTable::TQELUndoDataLogPosTable(TQELCommand ACmd, int32_t AGroup, const TQELLogPos* ALogPos)
    : TQELUndoDataLogPos(ACmd, AGroup, ALogPos)
{
  if (FPath.Cells.empty()) return;
  FTableIndex = FPath.Cells.back().Table;
  FRowIndex = FPath.Cells.back().Row;
  FCellIndex = FPath.Cells.back().Cell;
}

bool TQELUndoDataLogPosTable::Equal(const TQELLogPos* ALogPos) const { return TQELUndoDataLogPos::Equal(ALogPos); }

TQELUndoDataDelete::TQELUndoDataDelete(TQELCommand ACmd, int32_t AGroup, const TQELLogPos* ALogPos1,
                                       const TQELLogPos* ALogPos2)
    : TQELUndoData(ACmd, AGroup)
{
  if (ALogPos1) {
    FCharPos1 = ALogPos1->FCharPos;
    FParaIndex1 = ALogPos1->FPara ? ALogPos1->FPara->GetIndex() : 0;
    FPath1 = TQELParaPath::Of(ALogPos1->FPara);
  }
  if (ALogPos2) {
    FCharPos2 = ALogPos2->FCharPos;
    FParaIndex2 = ALogPos2->FPara ? ALogPos2->FPara->GetIndex() : 0;
    FPath2 = TQELParaPath::Of(ALogPos2->FPara);
  }
}

TQELUndoDataSelection::TQELUndoDataSelection(TQELCommand ACmd, int32_t AGroup, const TQELLogSelection* ASelection)
    : TQELUndoDataDelete(ACmd, AGroup, ASelection ? ASelection->GetFirst() : nullptr,
                         ASelection ? ASelection->GetLast() : nullptr)
{
}

TQELUndoDataCell::TQELUndoDataCell(TQELCommand ACmd, int32_t AGroup, TQELTableCell* ACell)
    : TQELUndoData(ACmd, AGroup), FCell(ACell)
{
  if (ACell && ACell->GetParas() && ACell->GetParas()->Count() > 0)
    FCellPath = TQELParaPath::Of(ACell->GetParas()->GetItems(0));
}

TQELTableCell* TQELUndoDataCell::CellIn(TQELLogDocEditor* ADoc) const
{
  TQELLogParas* paras = FCellPath.Container(ADoc);
  return paras ? paras->Cell() : nullptr;
}

namespace {

// ADest takes exactly ASource's borders, shading, margins (set or not) and width.
void UndoCopyCellProps(TQELTableCellProps* ADest, const TQELTableCellProps* ASource)
{
  ADest->Clear();
  ADest->FBorderTl2br.reset();
  ADest->FBorderTr2bl.reset();
  ADest->Assign(ASource);
  ADest->FMargLeftSet = ASource->FMargLeftSet;
  ADest->FMargTopSet = ASource->FMargTopSet;
  ADest->FMargRightSet = ASource->FMargRightSet;
  ADest->FMargBottomSet = ASource->FMargBottomSet;
}

}  // namespace

// ---- Linked marks ------------------------------------------------------------------

namespace {

// The marks undo puts back into their chains: fields, comments, bookmarks
// and permissions (the paragraph marks of revisions name paragraphs, which
// the text records give back themselves).
TQELCharRunLinked* KeptMark(TQELCharRun* ARun)
{
  auto* mark = dynamic_cast<TQELCharRunLinked*>(ARun);
  return mark && mark->GetLinkedType() != acrltRevision ? mark : nullptr;
}

TQELFieldSelectionImpl* FieldRangeOf(const TObject* AField)
{
  TQELFieldSelection* sel = nullptr;
  if (auto* markup = dynamic_cast<const TQELMarkup*>(AField))
    sel = markup->GetSelection();
  else if (auto* field = dynamic_cast<const TQELComplexField*>(AField))
    sel = field->GetSelection();
  return dynamic_cast<TQELFieldSelectionImpl*>(sel);
}

// The first (or last) paragraph of the outermost table around APara, or
// APara outside tables.
TQELLogPara* OutermostEnd(TQELLogPara* APara, bool AFirst)
{
  TQELLogParaItem* item = APara;
  while (item && item->GetParas() && item->GetParas()->Cell() && item->GetParas()->Cell()->Table())
    item = item->GetParas()->Cell()->Table();
  while (item && item->Type_() == alptTable) {
    auto* table = static_cast<TQELTable*>(item);
    TQELTableCell* cell = AFirst ? table->FirstCell() : table->LastCell();
    TQELLogParas* paras = cell ? cell->GetParas() : nullptr;
    if (!paras || paras->Count() == 0) return APara;
    item = AFirst ? paras->GetItems(0) : paras->_Last();
  }
  return item ? static_cast<TQELLogPara*>(item) : APara;
}

// The paragraphs a deletion of ASel's range takes text from, in the order
// of the document's items (cells a vertical merge covers too: a table taken
// whole takes them with it); over tables, those of the tables its ends lie
// in whole.
std::vector<TQELLogPara*> MarkRangeParas(const TQELLogSelection* ASel)
{
  std::vector<TQELLogPara*> paras;
  if (!ASel || !ASel->Valid()) return paras;
  TQELLogPara* p1 = ASel->GetFirst()->FPara;
  TQELLogPara* p2 = ASel->GetLast()->FPara;
  if (ASel->SpansTables()) {
    p1 = OutermostEnd(p1, true);
    p2 = OutermostEnd(p2, false);
  }
  for (TQELLogPara* p = p1; p; p = RangeNext(p)) {
    paras.push_back(p);
    if (p == p2) break;
  }
  return paras;
}

// The first mark of every chain with a mark in AParas, once each.
std::vector<TQELCharRunLinked*> ChainsIn(const std::vector<TQELLogPara*>& AParas)
{
  std::vector<TQELCharRunLinked*> firsts;
  std::unordered_set<const TQELCharRunLinked*> seen;
  for (TQELLogPara* p : AParas)
    for (int32_t i = 0; i < p->Count(); ++i)
      if (TQELCharRunLinked* mark = KeptMark(p->GetItems(i)))
        if (seen.insert(mark->GetFirst()).second) firsts.push_back(mark->GetFirst());
  return firsts;
}

}  // namespace

TQELUndoDataTableFormats::TQELUndoDataTableFormats(TQELCommand ACmd, int32_t AGroup, TQELTableCell* ACell)
    : TQELUndoDataCell(ACmd, AGroup, ACell)
{
  TQELTable* table = ACell ? ACell->Table() : nullptr;
  if (!table) return;
  if (const TQELTAPX* own = table->GetTAPX()) {
    // Copied outside any document, as the paragraph sets of format records.
    FTAPX = std::make_unique<TQELTAPX>(nullptr);
    FTAPX->Assign(own, nullptr);
  }
  for (int32_t r = 0; r < table->Count(); ++r) {
    TQELTableRow* row = table->GetRows(r);
    FCellProps.emplace_back();
    for (int32_t c = 0; row && c < row->Count(); ++c) {
      auto props = std::make_unique<TQELTableCellProps>();
      if (const TQELTableCellProps* own = row->GetCells(c)->GetProps()) UndoCopyCellProps(props.get(), own);
      FCellProps.back().push_back(std::move(props));
    }
  }
}

TQELUndoDataTableFormats::~TQELUndoDataTableFormats() = default;

TQELUndoDataMarks::TQELUndoDataMarks(TQELCommand ACmd, int32_t AGroup) : TQELUndoData(ACmd, AGroup) {}

// A keeper still holding its field frees it: no mark in the text names it.
TQELUndoDataMarks::~TQELUndoDataMarks() = default;

bool TQELUndo::AddMarks(TQELCommand ACmd, const TQELLogSelection* ASel)
{
  if (!ShallAdd() || !FFocusDoc) return false;
  const std::vector<TQELLogPara*> range = MarkRangeParas(ASel);
  const std::vector<TQELCharRunLinked*> firsts = ChainsIn(range);
  if (firsts.empty()) return false;
  auto rec = std::make_unique<TQELUndoDataMarks>(ACmd, FGroupCount);
  std::unordered_map<const TQELCharRuns*, TQELLogPara*> owners;
  for (TQELLogPara* p : range) owners[p->GetCharRuns()] = p;
  bool scanned = false;
  std::unordered_map<const TQELLogPara*, int32_t> paraIndex;
  std::unordered_map<const TQELCharRunLinked*, std::pair<int32_t, int32_t>> where;
  auto addPara = [&](TQELLogPara* APara) {
    if (paraIndex.count(APara)) return;
    const int32_t pi = int32_t(rec->FParas.size());
    TQELUndoDataMarks::TPara entry;
    entry.Path = TQELParaPath::Of(APara);
    for (int32_t i = 0; i < APara->Count(); ++i) {
      TQELCharRunLinked* mark = KeptMark(APara->GetItems(i));
      if (!mark) continue;
      TQELUndoDataMarks::TMark m;
      m.Kind = mark->GetLinkedType();
      m.CharPos = mark->GetStartPos();
      m.ReadOnly = mark->GetReadOnly();
      if (const TQELCHPX* x = mark->GetCHPX()) {
        m.CHPX = std::make_unique<TQELCHPX>(x->FCHP);
        m.CHPX->Assign(x, nullptr);
      }
      where[mark] = {pi, int32_t(entry.Marks.size())};
      entry.Marks.push_back(std::move(m));
    }
    paraIndex[APara] = pi;
    rec->FParas.push_back(std::move(entry));
  };
  for (TQELLogPara* p : range) addPara(p);
  for (TQELCharRunLinked* first : firsts) {
    TQELUndoDataMarks::TChain chain;
    std::vector<TQELCharRunLinked*> members;
    for (TQELCharRunLinked* m = first; m; m = m->GetLinkedNext()) {
      if (!m->GetParent()) continue;  // the keeper of an earlier record
      auto w = where.find(m);
      if (w == where.end()) {
        // A mark of the chain outside the range: its paragraph is looked
        // up in the whole document (once).
        auto o = owners.find(m->GetParent());
        if (o == owners.end() && !scanned) {
          scanned = true;
          TQELLogParasIterator all;
          all.FParaEvent = [&owners](TObject* AItem) {
            auto* p = static_cast<TQELLogPara*>(AItem);
            owners[p->GetCharRuns()] = p;
          };
          all.Iterate(FFocusDoc->GetLogParas());
          o = owners.find(m->GetParent());
        }
        if (o == owners.end()) {
          members.clear();  // a chain reaching out of the document
          break;
        }
        addPara(o->second);
        w = where.find(m);
        if (w == where.end()) {
          members.clear();
          break;
        }
      }
      if (m->GetField() && (!chain.Field || m->GetOwnsField())) {
        chain.Field = m->GetField();
        chain.Holder = int32_t(members.size());
      }
      chain.Members.push_back(w->second);
      members.push_back(m);
    }
    if (members.empty() || !chain.Field) continue;
    if (TQELFieldSelectionImpl* sel = FieldRangeOf(chain.Field))
      for (size_t i = 0; i < members.size(); ++i) {
        if (sel->FFirstRun == members[i]) chain.RangeFirst = int32_t(i);
        if (sel->FLastRun == members[i]) chain.RangeLast = int32_t(i);
      }
    chain.Keeper = TQELCharRunLinked::NewKeeper(first);
    const int32_t ci = int32_t(rec->FChains.size());
    for (const auto& [pi, mi] : chain.Members) rec->FParas[size_t(pi)].Marks[size_t(mi)].Chain = ci;
    rec->FChains.push_back(std::move(chain));
  }
  if (rec->FChains.empty()) return false;
  Append(std::move(rec));
  return true;
}

bool TQELUndo::AddPasteMarks(TQELLogDocEditor* ADoc)
{
  if (!ADoc || ADoc != FFocusDoc) return false;
  TQELLogSelection range;
  TQELLogSelections* sels = ADoc->GetSelections();
  const TQELLogSelection* sel = sels->Count() > 0 ? sels->GetItems(sels->Count() - 1) : nullptr;
  if (sel && sel->Valid() && !sel->IsEmpty()) {
    range.Assign(sel);
  } else {
    TQELLogPara* para = ADoc->GetCaretPos()->FPara;
    if (!para) return false;
    range.GetFirst()->Assign(para, 1);
    range.GetLast()->Assign(para, para->EndOfParaPos());
  }
  return AddMarks(zocClipboardPaste, &range);
}

void TQELUndo::SettleMarks()
{
  for (int32_t i = FUndoData->Count() - 1; i >= 0; --i) {
    TQELUndoData* rec = FUndoData->GetItems(i);
    if (rec->FGroup != FGroupCount) break;
    auto* marks = dynamic_cast<TQELUndoDataMarks*>(rec);
    if (!marks || marks->FSettled) continue;
    marks->FSettled = true;
    // A chain that kept a mark in the text keeps its field there: the
    // keeper hands it back (when the last mark gave it to it) and goes.
    for (auto& chain : marks->FChains)
      if (chain.Keeper && chain.Keeper->GetLinkedPrev()) chain.Keeper.reset();
  }
}

void TQELUndo::KeepFieldsOver(const std::vector<TQELLogPara*>& AParas, const std::function<void()>& ADelete)
{
  const size_t from = FReplayKeepers.size();
  for (TQELCharRunLinked* first : ChainsIn(AParas)) FReplayKeepers.push_back(TQELCharRunLinked::NewKeeper(first));
  ADelete();
  for (size_t i = FReplayKeepers.size(); i-- > from;)
    if (FReplayKeepers[i]->GetLinkedPrev()) FReplayKeepers.erase(FReplayKeepers.begin() + std::ptrdiff_t(i));
}

void TQELUndo::DropMarkCopies(TQELLogParas* ACopy)
{
  TQELLogParasIterator all;
  all.FParaEvent = [](TObject* AItem) {
    TQELCharRuns* runs = static_cast<TQELLogPara*>(AItem)->GetCharRuns();
    for (int32_t i = runs->Count() - 1; i >= 0 && runs->Count() > 1; --i) {
      TQELCharRun* r = runs->GetItems(i);
      if (r->Type_() == acrtLinked || r->CanDelete()) runs->Detach(i);
    }
    runs->Reindex();
  };
  all.Iterate(ACopy);
}

void TQELUndo::UndoMarks(TQELUndoDataMarks* AUndo)
{
  TQELLogDocEditor* doc = AUndo->FDoc;
  // Every paragraph's marks as recorded, matched in order against those it
  // has now; a missing one is made again at its place.
  std::vector<std::vector<TQELCharRunLinked*>> live(AUndo->FParas.size());
  std::vector<TQELLogPara*> paras(AUndo->FParas.size(), nullptr);
  std::unordered_set<const TQELCharRunLinked*> made;
  for (size_t pi = 0; pi < AUndo->FParas.size(); ++pi) {
    const auto& entry = AUndo->FParas[pi];
    live[pi].assign(entry.Marks.size(), nullptr);
    TQELLogPara* para;
    try {
      para = entry.Path.Para(doc);
    } catch (const QELException&) {
      continue;  // the paragraph is gone: its chains are left as they are
    }
    paras[pi] = para;
    TQELCharRuns* runs = para->GetCharRuns();
    runs->Reindex();
    std::vector<TQELCharRunLinked*> now;
    for (int32_t i = 0; i < para->Count(); ++i)
      if (TQELCharRunLinked* mark = KeptMark(para->GetItems(i))) now.push_back(mark);
    size_t j = 0;
    TQELCharRunLinked* before = nullptr;  // the mark last matched or made
    for (size_t mi = 0; mi < entry.Marks.size(); ++mi) {
      const auto& m = entry.Marks[mi];
      // Marks the paragraph has beyond those recorded are passed over.
      size_t k = j;
      while (k < now.size() && !(now[k]->GetLinkedType() == m.Kind && now[k]->GetStartPos() == m.CharPos)) ++k;
      if (k < now.size()) {
        live[pi][mi] = before = now[k];
        j = k + 1;
        continue;
      }
      if (m.Chain < 0) continue;
      // After the mark before it when that stands at the same place, else
      // before the first run from its place on, a run holding it split.
      int32_t index = runs->Count();
      if (before && before->GetParent() == runs && before->GetStartPos() == m.CharPos) {
        index = before->GetIndex() + 1;
      } else {
        for (int32_t k = 0; k < runs->Count(); ++k) {
          TQELCharRun* r = runs->GetItems(k);
          if (r->Len() > 0 && r->GetStartPos() < m.CharPos && r->GetEndPos() > m.CharPos && r->IsNotAtom()) {
            runs->SplitAndInsert(r, m.CharPos);
            index = k + 1;
            break;
          }
          if (r->GetStartPos() >= m.CharPos) {
            index = k;
            break;
          }
        }
        if (before && before->GetParent() == runs) index = std::max(index, before->GetIndex() + 1);
      }
      TQELCharRunLinked* mark = runs->InsertLinked(nullptr, index, m.Kind);
      mark->SetCHPX(m.CHPX.get());
      mark->SetReadOnly(m.ReadOnly);
      runs->Reindex();
      made.insert(mark);
      live[pi][mi] = before = mark;
    }
  }
  // Each chain linked again, its field with the mark that held it: the
  // record's keeper holds it when every mark had gone, else a mark in the
  // text, else a keeper of this undo's own deletions.
  for (auto& chain : AUndo->FChains) {
    std::vector<TQELCharRunLinked*> members;
    std::vector<TQELLogPara*> memberParas;
    for (const auto& [pi, mi] : chain.Members) {
      TQELCharRunLinked* mark = live[size_t(pi)][size_t(mi)];
      if (!mark) break;
      members.push_back(mark);
      memberParas.push_back(paras[size_t(pi)]);
    }
    // Every mark in the text linked with them now: one that is no member
    // (left over from an edit undo did not take back) leaves the chain.
    std::vector<TQELCharRunLinked*> linked;
    std::unordered_set<const TQELCharRunLinked*> seen;
    for (TQELCharRunLinked* member : members)
      for (TQELCharRunLinked* m = member->GetFirst(); m; m = m->GetLinkedNext())
        if (m->GetParent() && seen.insert(m).second) linked.push_back(m);
    TObject* field = nullptr;
    if (members.size() == chain.Members.size()) {
      if (chain.Keeper && !chain.Keeper->GetLinkedPrev() && !chain.Keeper->GetLinkedNext())
        field = chain.Keeper->ReleaseField();
      for (size_t i = 0; !field && i < linked.size(); ++i)
        if (linked[i]->GetOwnsField() && linked[i]->GetField() == chain.Field) field = linked[i]->ReleaseField();
      for (size_t i = 0; !field && i < FReplayKeepers.size(); ++i)
        if (FReplayKeepers[i]->GetField() == chain.Field) {
          field = FReplayKeepers[i]->ReleaseField();
          FReplayKeepers.erase(FReplayKeepers.begin() + std::ptrdiff_t(i));
        }
    }
    chain.Keeper.reset();
    if (!field) {
      // The chain cannot be whole again: the marks made for it go.
      for (TQELCharRunLinked* mark : members)
        if (made.count(mark) && mark->GetParent()) mark->GetParent()->Delete(mark->GetIndex());
      continue;
    }
    TQELCharRunLinked::LinkChain(members, size_t(chain.Holder), field);
    const std::unordered_set<const TQELCharRunLinked*> kept(members.begin(), members.end());
    for (TQELCharRunLinked* m : linked)
      if (!kept.count(m)) {
        TQELCharRunLinked::LinkChain({m}, 1, nullptr);
        TQELCharRuns* runs = m->GetParent();
        runs->Delete(m->GetIndex());
        // The text it stood between is one run again (a mark a deletion
        // left at its place has text undo put back on both sides).
        runs->Reindex();
        runs->Combine2();
      }
    if (TQELFieldSelectionImpl* sel = FieldRangeOf(field)) {
      if (chain.RangeFirst >= 0) {
        sel->FFirstRun = members[size_t(chain.RangeFirst)];
        sel->FFirstPara = memberParas[size_t(chain.RangeFirst)];
      }
      if (chain.RangeLast >= 0) {
        sel->FLastRun = members[size_t(chain.RangeLast)];
        sel->FLastPara = memberParas[size_t(chain.RangeLast)];
      }
    }
  }
  for (TQELLogPara* para : paras)
    if (para) {
      para->InvalidateFind();
      para->ClearRows();
    }
  doc->SetDirty(true);
}

// ---- The recorder ------------------------------------------------------------------

TQELUndo::TQELUndo() : FUndoData(std::make_unique<TQELUndoDataList>()) {}

TQELUndo::~TQELUndo() = default;

void TQELUndo::Clear()
{
  ++FClearStamp;
  FUndoData->Clear();
  FGroupCount = 0;
  FRecordUndo = 0;
}

void TQELUndo::EndUndo()
{
  SettleMarks();
  if (FEnabled) ++FGroupCount;
}

void TQELUndo::NoteCaretAfter(const TQELLogPos* ACaret)
{
  if (!ShallAdd() || !ACaret || !ACaret->FPara) return;
  for (int32_t i = FUndoData->Count() - 1; i >= 0; --i) {
    const TQELUndoData* rec = FUndoData->GetItems(i);
    if (rec->FGroup != FGroupCount) return;
    if (rec->FDoc == FFocusDoc && ChangesContent(rec->Type_())) {
      Add(zocMoveCurrent, ACaret);
      return;
    }
  }
}

bool TQELUndo::ChangesContent(TQELUndoDataType AType)
{
  return AType != audtLogPos && AType != audtLogPosTable && AType != audtSelection && AType != audtFocusDoc;
}

TQELUndoData* TQELUndo::Append(std::unique_ptr<TQELUndoData> AUndo)
{
  if (!AUndo->FDoc) AUndo->FDoc = FFocusDoc;
  if (ChangesContent(AUndo->Type_())) ++FChangeStamp;
  TQELUndoData* rec = AUndo.get();
  FUndoData->Add(std::move(AUndo));
  return rec;
}

void TQELUndo::Add(TQELLogDocEditor* AFocusDoc)
{
  FFocusDoc = AFocusDoc;
  if (ShallAdd()) Append(std::make_unique<TQELUndoDataFocusDoc>(FGroupCount, AFocusDoc));
}

void TQELUndo::Add(TQELCommand ACmd)
{
  if (!ShallAdd()) return;
  if (ACmd == zocFormatCHPX || CommandIsCHPX(ACmd)) {
    AddCHP(ACmd);
  } else if (ACmd == zocFormat) {
    std::vector<const TQELTable*> tables;
    for (TQELLogPara* p : RangeParas()) {
      AddParaProps(zocFormatPAPX, p);
      AddCHPPara(zocFormatCHPX, p);
      // The formats of the tables the range reaches into, each once.
      TQELTableCell* cell = p->Cell();
      TQELTable* table = cell ? cell->Table() : nullptr;
      if (!table || std::find(tables.begin(), tables.end(), table) != tables.end()) continue;
      tables.push_back(table);
      if (table->Count() > 0 && table->GetRows(0)->Count() > 0)
        Append(std::make_unique<TQELUndoDataTableFormats>(zocFormat, FGroupCount, table->GetRows(0)->GetCells(0)));
    }
  } else if (CommandIsPAPX(ACmd))
    AddPAP(ACmd);
  else
    Append(std::make_unique<TQELUndoData>(ACmd, FGroupCount));
}

void TQELUndo::Add(TQELCommand ACmd, char16_t AChar)
{
  if (ShallAdd()) Append(std::make_unique<TQELUndoDataChar>(ACmd, FGroupCount, AChar));
}

void TQELUndo::Add(TQELCommand ACmd, const std::u16string& AText)
{
  if (ShallAdd()) Append(std::make_unique<TQELUndoDataText>(ACmd, FGroupCount, AText));
}

void TQELUndo::Add(TQELCommand ACmd, std::unique_ptr<TQELCharRun> ACR, bool AJoinsBefore, bool AJoinsAfter)
{
  if (!ShallAdd() || !ACR) return;
  auto rec = std::make_unique<TQELUndoDataCharRun>(ACmd, FGroupCount, std::move(ACR));
  rec->FJoinsBefore = AJoinsBefore;
  rec->FJoinsAfter = AJoinsAfter;
  Append(std::move(rec));
}

void TQELUndo::Add(TQELCommand ACmd, const TQELLogPos* ALogPos)
{
  if (!ShallAdd() || !ALogPos || !ALogPos->FPara) return;
  // The caret record closing a command (NoteCaretAfter) is that command's
  // own: the next command still notes where it found the caret, so that
  // its undo ends there.
  TQELUndoData* last = FUndoData->Last();
  if (last && last->FGroup != FGroupCount && last->FCmd == zocMoveCurrent) last = nullptr;
  if (ALogPos->FPara->Cell()) {
    if (last && last->Type_() == audtLogPosTable && last->FDoc == FFocusDoc &&
        static_cast<TQELUndoDataLogPosTable*>(last)->Equal(ALogPos))
      return;
    Append(std::make_unique<TQELUndoDataLogPosTable>(ACmd, FGroupCount, ALogPos));
  } else {
    if (last && last->Type_() == audtLogPos && last->FDoc == FFocusDoc &&
        static_cast<TQELUndoDataLogPos*>(last)->Equal(ALogPos))
      return;
    Append(std::make_unique<TQELUndoDataLogPos>(ACmd, FGroupCount, ALogPos));
  }
}

void TQELUndo::Add(TQELCommand ACmd, const TQELLogSelection* ASelection)
{
  if (ShallAdd() && ASelection) Append(std::make_unique<TQELUndoDataSelection>(ACmd, FGroupCount, ASelection));
}

void TQELUndo::Add(TQELCommand ACmd, const TQELLogPos* ALogPos1, const TQELLogPos* ALogPos2)
{
  if (ShallAdd()) Append(std::make_unique<TQELUndoDataDelete>(ACmd, FGroupCount, ALogPos1, ALogPos2));
}

void TQELUndo::Add(TQELCommand ACmd, std::unique_ptr<TQELLogParas> AParas)
{
  if (ShallAdd() && AParas) Append(std::make_unique<TQELUndoDataParas>(ACmd, FGroupCount, std::move(AParas)));
}

void TQELUndo::AddPaste(const TQELLogParaItem* AFirst, int32_t ACount, int32_t ACharPos,
                        std::unique_ptr<TQELLogParas> AFormer)
{
  if (!ShallAdd() || !AFirst || ACount < 1 || !AFormer || AFormer->Count() < 1) return;
  int32_t from = FUndoData->Count();
  while (from > 0) {
    const TQELUndoData* rec = FUndoData->GetItems(from - 1);
    if (rec->FGroup != FGroupCount || ChangesContent(rec->Type_())) break;
    --from;
  }
  DeleteCaretRecordsFrom(from);
  // With the marks of the paragraph recorded before the paste, the
  // paragraph as it was needs no stand-ins for them.
  for (int32_t i = FUndoData->Count() - 1; i >= 0 && FUndoData->GetItems(i)->FGroup == FGroupCount; --i)
    if (FUndoData->GetItems(i)->Type_() == audtMarks) {
      DropMarkCopies(AFormer.get());
      break;
    }
  Append(std::make_unique<TQELUndoDataPaste>(FGroupCount, std::move(AFormer), TQELParaPath::Of(AFirst), ACount,
                                             ACharPos));
}

bool TQELUndo::AddListsBefore(TQELLogDocEditor* ADoc, int32_t AFrom, int32_t ACount, int32_t AStyleCount)
{
  if (!ShallAdd() || !ADoc || AFrom < 0 || AFrom >= FUndoData->Count()) return false;
  // First of the command's records: its replay comes after every other
  // record of it.
  auto rec = std::make_unique<TQELUndoDataLists>(FUndoData->GetItems(AFrom)->FGroup, ACount, AStyleCount);
  rec->FDoc = ADoc;
  FUndoData->Insert(AFrom, std::move(rec));
  return true;
}

std::vector<TQELUndoDataNoteLinks::TNotes> TQELUndo::NoteLinks(TQELLogDocEditor* ADoc)
{
  std::vector<TQELUndoDataNoteLinks::TNotes> links;
  if (!ADoc) return links;
  for (const bool endnote : {false, true}) {
    TQELFootnotesList* list = endnote ? ADoc->GetEndnotesList() : ADoc->GetFootnotesList();
    TQELLogDocEditor* notes = endnote ? ADoc->GetEndnotes() : ADoc->GetFootnotes();
    if (!list || !notes || list->Count() == 0) continue;
    TQELUndoDataNoteLinks::TNotes kind;
    kind.Endnote = endnote;
    for (int32_t i = 0; i < list->Count(); ++i) {
      const TQELLogPara* para = list->GetItems(i)->FFNotePara;
      if (para && qeldoc::RootParasOf(para) == notes->GetLogParas())
        kind.Paras.emplace_back(TQELParaPath::Of(para));
      else
        kind.Paras.emplace_back();
    }
    links.push_back(std::move(kind));
  }
  return links;
}

bool TQELUndo::AddNoteLinksBefore(TQELLogDocEditor* ADoc, int32_t AFrom,
                                  std::vector<TQELUndoDataNoteLinks::TNotes> ALinks)
{
  if (!ShallAdd() || !ADoc || ALinks.empty() || AFrom < 0 || AFrom >= FUndoData->Count()) return false;
  auto rec = std::make_unique<TQELUndoDataNoteLinks>(FUndoData->GetItems(AFrom)->FGroup, std::move(ALinks));
  rec->FDoc = ADoc;
  FUndoData->Insert(AFrom, std::move(rec));
  return true;
}

void TQELUndo::UndoNoteLinks(TQELUndoDataNoteLinks* AUndo)
{
  TQELLogDocEditor* doc = AUndo->FDoc;
  for (const TQELUndoDataNoteLinks::TNotes& kind : AUndo->FNotes) {
    TQELFootnotesList* list = kind.Endnote ? doc->GetEndnotesList() : doc->GetFootnotesList();
    TQELLogDocEditor* notes = kind.Endnote ? doc->GetEndnotes() : doc->GetFootnotes();
    // The command's own notes are gone again (their records came first):
    // the notes are those the record knew.
    if (!list || !notes || list->Count() != int32_t(kind.Paras.size())) continue;
    for (int32_t i = 0; i < list->Count(); ++i) {
      TQELLogPara* para = nullptr;
      if (kind.Paras[size_t(i)]) try {
          para = kind.Paras[size_t(i)]->Para(notes);
        } catch (const QELException&) {
          para = nullptr;
        }
      list->GetItems(i)->SetFNotePara(para);
    }
  }
  // The ranges follow when the undo relinks the notes.
}

void TQELUndo::Add(TQELCommand ACmd, TQELTableCell* ACell)
{
  if (ShallAdd() && ACell) Append(std::make_unique<TQELUndoDataCell>(ACmd, FGroupCount, ACell));
}

void TQELUndo::AddParaProps(TQELCommand ACmd, const TQELLogPara* APara, bool ABreak)
{
  if (!ShallAdd() || !APara) return;
  auto rec = std::make_unique<TQELUndoDataDocProp>(ACmd, FGroupCount, TQELParaPath::Of(APara));
  rec->FWhole = true;
  rec->FSetsBreak = ABreak;
  if (ABreak && APara->GetSEP()) rec->FFormerSEP = APara->GetSEP()->Clone();
  if (const TQELPAPX* own = APara->GetPAPX()) {
    // Copied outside any document, as the character sets of format records.
    rec->FFormerPAPX = std::make_unique<TQELPAPX>(nullptr);
    rec->FFormerPAPX->Assign(own, nullptr);
  }
  Append(std::move(rec));
}

void TQELUndo::AddNote(TQELLogDocEditor* ADoc, int32_t AIndex, bool AEndnote)
{
  if (!ShallAdd() || !ADoc || AIndex < 0) return;
  auto rec = std::make_unique<TQELUndoDataNote>(AEndnote ? zocInsertEndnote : zocInsertFootnote, FGroupCount, AIndex,
                                                AEndnote);
  rec->FDoc = ADoc;
  Append(std::move(rec));
}

void TQELUndo::AddNewPara(const TQELParaPath& APath, bool AJoins)
{
  if (!ShallAdd()) return;
  auto rec = std::make_unique<TQELUndoDataNewPara>(FGroupCount, APath);
  rec->FJoins = AJoins;
  Append(std::move(rec));
}

void TQELUndo::AddGraphic(TQELCommand ACmd, const TQELLogPara* APara, int32_t AIndex)
{
  if (ShallAdd() && APara && AIndex >= 0)
    Append(std::make_unique<TQELUndoDataGraphic>(ACmd, FGroupCount, TQELParaPath::Of(APara), AIndex));
}

void TQELUndo::AddTableInsert(TQELTableCell* AFirstCell, TQELTableInsertMode AMode)
{
  if (!ShallAdd() || !AFirstCell) return;
  auto* rec = static_cast<TQELUndoDataCell*>(
      Append(std::make_unique<TQELUndoDataCell>(zocInsertTableAtCaret, FGroupCount, AFirstCell)));
  rec->FMode = AMode;
}

TQELPropItem* TQELUndo::Add(TQELCommand ACmd, const TQELLogPara* APara)
{
  if (!ShallAdd() || !APara) return nullptr;
  auto* rec =
      static_cast<TQELUndoDataDocProp*>(Append(std::make_unique<TQELUndoDataDocProp>(ACmd, FGroupCount, TQELParaPath::Of(APara))));
  return rec->GetProp();
}

TQELPropItem* TQELUndo::Add(TQELCommand ACmd, const TQELLogPara* APara, int32_t ACP1, int32_t ACP2)
{
  if (!ShallAdd() || !APara) return nullptr;
  auto* rec = static_cast<TQELUndoDataDocPropSel*>(
      Append(std::make_unique<TQELUndoDataDocPropSel>(ACmd, FGroupCount, TQELParaPath::Of(APara), ACP1, ACP2)));
  return rec->GetProp();
}

TQELUndoDataType TQELUndo::PeekUndo() const
{
  return FUndoData->Count() ? FUndoData->Last()->Type_() : audtNone;
}

int32_t TQELUndo::PeekGroup() const { return FUndoData->Count() ? FUndoData->Last()->FGroup : -1; }

TQELCommand TQELUndo::PeekCommand() const { return FUndoData->Count() ? FUndoData->Last()->FCmd : zocNone; }

void TQELUndo::DeleteLast()
{
  if (FUndoData->Count()) FUndoData->Delete(FUndoData->Count() - 1);
}

bool TQELUndo::ChangedFrom(int32_t AFrom, const TQELLogDocEditor* ADoc) const
{
  for (int32_t i = std::max(AFrom, 0); i < FUndoData->Count(); ++i) {
    const TQELUndoData* rec = FUndoData->GetItems(i);
    if (rec->FDoc == ADoc && ChangesContent(rec->Type_())) return true;
  }
  return false;
}

void TQELUndo::DeleteFrom(int32_t AFrom)
{
  while (FUndoData->Count() > std::max(AFrom, 0)) DeleteLast();
}

void TQELUndo::DeleteCaretRecordsFrom(int32_t AFrom)
{
  for (int32_t i = FUndoData->Count() - 1; i >= std::max(AFrom, 0); --i) {
    const TQELUndoDataType t = FUndoData->GetItems(i)->Type_();
    if (t == audtLogPos || t == audtLogPosTable) FUndoData->Delete(i);
  }
}

const TQELUndoData* TQELUndo::FindRange() const
{
  for (int32_t i = FUndoData->Count() - 1; i >= 0; --i) {
    const TQELUndoData* rec = FUndoData->GetItems(i);
    const TQELUndoDataType t = rec->Type_();
    // A caret that stood in a table cell is a caret record as well.
    if (t == audtLogPos || t == audtLogPosTable || t == audtSelection) return rec;
  }
  return nullptr;
}

std::vector<TQELLogPara*> TQELUndo::RangeParas() const
{
  std::vector<TQELLogPara*> paras;
  const TQELUndoData* rec = FindRange();
  if (!rec || !rec->FDoc) return paras;
  TQELParaPath path1, path2;
  if (rec->Type_() == audtSelection) {
    path1 = static_cast<const TQELUndoDataSelection*>(rec)->FPath1;
    path2 = static_cast<const TQELUndoDataSelection*>(rec)->FPath2;
  } else {
    path1 = path2 = static_cast<const TQELUndoDataLogPos*>(rec)->FPath;
  }
  TQELLogPara* p1;
  TQELLogPara* p2;
  try {
    p1 = path1.Para(rec->FDoc);
    p2 = path2.Para(rec->FDoc);
  } catch (const QELException&) {
    return paras;  // the range is gone: nothing to capture
  }
  // The walk of the format commands: every cell the range reaches, those
  // a vertical merge covers too.
  for (TQELLogPara* p = p1; p; p = RangeNext(p)) {
    paras.push_back(p);
    if (p == p2) break;
  }
  return paras;
}

void TQELUndo::GetCharPos(int32_t& ACP1, int32_t& ACP2) const
{
  ACP1 = ACP2 = 1;
  const TQELUndoData* rec = FindRange();
  if (!rec) return;
  if (rec->Type_() == audtSelection) {
    ACP1 = static_cast<const TQELUndoDataSelection*>(rec)->FCharPos1;
    ACP2 = static_cast<const TQELUndoDataSelection*>(rec)->FCharPos2;
  } else {
    ACP1 = ACP2 = static_cast<const TQELUndoDataLogPos*>(rec)->FCharPos;
  }
}

void TQELUndo::GetParas(int32_t& AIndex1, int32_t& AIndex2) const
{
  AIndex1 = AIndex2 = 0;
  const TQELUndoData* rec = FindRange();
  if (!rec) return;
  if (rec->Type_() == audtSelection) {
    AIndex1 = static_cast<const TQELUndoDataSelection*>(rec)->FParaIndex1;
    AIndex2 = static_cast<const TQELUndoDataSelection*>(rec)->FParaIndex2;
  } else {
    AIndex1 = AIndex2 = static_cast<const TQELUndoDataLogPos*>(rec)->FParaIndex;
  }
}

void TQELUndo::GetSelection(TQELLogSelection* ASelection) const
{
  if (!ASelection) return;
  ASelection->Clear();
  const TQELUndoData* rec = FindRange();
  if (!rec) return;
  if (rec->Type_() == audtSelection) {
    auto* s = static_cast<const TQELUndoDataSelection*>(rec);
    UndoFillSelection(*ASelection, rec->FDoc, s->FPath1, s->FCharPos1, s->FPath2, s->FCharPos2);
  } else {
    auto* p = static_cast<const TQELUndoDataLogPos*>(rec);
    UndoFillSelection(*ASelection, rec->FDoc, p->FPath, p->FCharPos, p->FPath, p->FCharPos);
  }
}

// ---- Capture of old formats ----------------------------------------------------------

namespace {

// The item of the property ACmd changes, with AChpx's value; false for
// the commands that change no single property of that kind (font name,
// highlight, clear all, a whole set).
bool UndoCHPItem(TQELCommand ACmd, const TQELCHPX* AChpx, TQELPropItem& AItem)
{
  switch (ACmd) {
    case zocFormatColor: AItem.Id = zociColor, AItem.Value = int32_t(AChpx->GetColor()); break;
    case zocFormatBold: AItem.Id = zociBold, AItem.Value = AChpx->GetBold(); break;
    case zocFormatItalic: AItem.Id = zociItalic, AItem.Value = AChpx->GetItalic(); break;
    case zocFormatUnderline: AItem.Id = zociUnderline, AItem.Value = int32_t(AChpx->GetUnderline()); break;
    case zocFormatSubscript:
    case zocFormatSuperscript:
    case zocFormatSubSuperscript: AItem.Id = zociSubSuperscript, AItem.Value = int32_t(AChpx->GetSubSuperscript()); break;
    case zocFormatStrikeThrough: AItem.Id = zociStrikeThrough, AItem.Value = AChpx->GetStrikeThrough(); break;
    case zocFormatFontSize:
    case zocFormatDecFont:
    case zocFormatIncFont: AItem.Id = zociSize, AItem.Value = AChpx->GetSize(); break;
    default: return false;
  }
  return true;
}

}  // namespace

void TQELUndo::AddCHP(TQELCommand ACmd)
{
  // What a command formats depends on where the caret stands (the word
  // around it, an empty run waiting for typing, the runs of a selection,
  // split at its ends and joined again): every paragraph the range
  // reaches is recorded whole, in reading order into and out of table
  // cells, as the commands walk them.
  for (TQELLogPara* p : RangeParas()) AddCHPPara(ACmd, p);
}

void TQELUndo::AddCHPPara(TQELCommand ACmd, const TQELLogPara* APara)
{
  TQELCharRuns* runs = APara->GetCharRuns();
  std::unique_ptr<TQELCHPX> master;
  const TQELCHPX* chpx = runs->Count() ? runs->GetItems(0)->GetCHPX() : nullptr;
  if (!chpx) {
    master = std::make_unique<TQELCHPX>(FFocusDoc ? FFocusDoc->GetMasterCHP() : nullptr);
    chpx = master.get();
  }
  // The property's old value where the command has one; the runs' sets
  // are what the replay gives back.
  TQELPropItem item;
  item.Id = -1;
  UndoCHPItem(ACmd, chpx, item);
  TQELPropItem* dst = Add(ACmd, APara, 1, APara->EndOfParaPos());
  if (!dst) return;
  dst->Id = item.Id;
  dst->Value = std::move(item.Value);
  auto* rec = static_cast<TQELUndoDataDocPropSel*>(FUndoData->Last());
  for (int32_t i = 0; i < runs->Count(); ++i) {
    const TQELCharRun* r = runs->GetItems(i);
    // Each run's own set as it is, copied outside any document (making
    // the copy announces no new set).
    TQELUndoDataDocPropSel::TFormerSet former;
    former.Len = r->Len();
    former.Mark = r->Len() == 0 && !r->CanDelete();
    if (const TQELCHPX* own = r->GetCHPX()) {
      former.CHPX = std::make_unique<TQELCHPX>(nullptr);
      former.CHPX->Assign(own, nullptr);
    }
    rec->FFormer.push_back(std::move(former));
  }
}

void TQELUndo::AddPAP(TQELCommand ACmd)
{
  switch (ACmd) {
    case zocFormatParaColor:
    case zocFormatParaLeft:
    case zocFormatParaCenter:
    case zocFormatParaRight:
    case zocFormatParaJustify:
    case zocFormatParaIncIndentLeft:
    case zocFormatParaDecIndentLeft:
    case zocFormatParaIndentLeft:
    case zocFormatParaIncIndentHanging:
    case zocFormatParaDecIndentHanging:
    case zocFormatParaIndentHanging:
    case zocFormatParaIndentRight:
    case zocFormatParaIndentFirstLine:
    case zocFormatParaLineSpacing:
    case zocFormatParaSpaceBefore:
    case zocFormatParaSpaceAfter:
    case zocFormatParaBulletNumbering:
    case zocFormatRemoveBulletNumbering: break;
    default: return;
  }
  // Every paragraph the range reaches, in reading order into and out of
  // table cells (a block of cells, the cells of a table inside the range),
  // keeps all its own properties as they are: the replay gives each
  // exactly its set again, a tracked format change with it, and none to a
  // paragraph that had none.
  for (TQELLogPara* p : RangeParas()) AddParaProps(zocFormatPAPX, p);
}

// ---- Replay ------------------------------------------------------------------------------

void TQELUndo::UndoCHP(TQELUndoDataDocPropSel* AUndo)
{
  TQELLogDocEditor* doc = AUndo->FDoc;
  TQELLogPara* para = AUndo->FPath.Para(doc);
  if (!AUndo->FFormer.empty()) {
    UndoRestoreRuns(para, AUndo->FFormer);
    return;
  }
  if (AUndo->FProp.Id < 0) return;  // a paragraph without runs
  // A record that knows only the property's old value: it goes back over
  // its stretch, or the word at an empty one.
  int32_t cp1 = AUndo->FCharPos1, cp2 = AUndo->FCharPos2;
  if (cp1 == cp2) {
    int32_t w1 = cp1, w2 = cp2;
    if (para->WordAtPos(cp1, w1, w2)) cp1 = w1, cp2 = w2;
  }
  TQELCHPX chpx(doc->GetMasterCHP());
  UndoAddItem(chpx, ChpxVarType(AUndo->FProp.Id), AUndo->FProp);
  TQELLogSelection sel;
  sel.GetFirst()->Assign(para, std::max(cp1, 1));
  sel.GetLast()->Assign(para, std::max(cp2, 1));
  sel.Format(&chpx);
}

void TQELUndo::UndoPAP(TQELUndoDataDocProp* AUndo)
{
  TQELLogPara* para = AUndo->FPath.Para(AUndo->FDoc);
  if (AUndo->FWhole) {
    if (AUndo->FFormerPAPX)
      para->AddPAPX()->Assign(AUndo->FFormerPAPX.get(), nullptr);
    else if (TQELPAPX* own = para->GetPAPX())
      own->Clear();
    if (AUndo->FSetsBreak) {
      if (AUndo->FFormerSEP)
        para->AddSEP(nullptr, AUndo->FFormerSEP->Clone(), AUndo->FFormerSEP->FType);
      else
        para->ClearSEP();
    }
    para->InvalidateFind();
    if (TQELLogParasBase* list = para->GetParas(); list && list->FDirtyParaEvent) list->FDirtyParaEvent(para);
    para->ClearRows();
    return;
  }
  TQELPAPX* papx = para->GetPAPX() ? para->GetPAPX() : para->AddPAPX();
  const int32_t id = AUndo->FProp.Id;
  if (id < 0) return;
  papx->Remove(id);
  UndoAddItem(*papx, PapxVarType(id), AUndo->FProp);
  para->ClearRows();
}

namespace {

// Clears the selections and the caret, so that nothing points into text a
// record is about to remove; the caller puts the caret back afterwards.
TQELCaretLogPhyPosition* ForgetPlaces(TQELLogDocEditor* ADoc)
{
  ADoc->GetSelections()->Clear();
  TQELCaretLogPhyPosition* caret = ADoc->GetCaretPos();
  caret->Clear();
  caret->FCell = nullptr;
  caret->FCharRun = nullptr;
  return caret;
}

}  // namespace

bool TQELUndo::ReplayLast()
{
  TQELUndoData* rec = FUndoData->Last();
  TQELLogDocEditor* doc = rec->FDoc;
  if (!doc || (FDocAlive && !FDocAlive(doc))) return true;
  TQELCaretLogPhyPosition* caret = doc->GetCaretPos();
  // Putting back what was is no new change: nothing the replay does is
  // tracked, in the record's document nor in the engine's others (the
  // sub-documents' new paragraphs report their formats to the main one).
  struct TUntracked {
    std::vector<TQELRevision*> Off;
    ~TUntracked()
    {
      for (TQELRevision* r : Off) r->SetTrackChanges(true);
    }
    void Stop(TQELLogDocEditor* ADoc)
    {
      TQELRevision* r = ADoc ? ADoc->GetRevision() : nullptr;
      if (!r || !r->GetTrackChanges()) return;
      r->SetTrackChanges(false);
      Off.push_back(r);
    }
  } untracked;
  untracked.Stop(doc);
  if (FForEachDoc) FForEachDoc([&untracked](TQELLogDocEditor* AOther) { untracked.Stop(AOther); });
  switch (rec->Type_()) {
    case audtFocusDoc:
      // Every record names its own document: the target stays the engine's.
      break;
    case audtCommand:
      if (auto* split = dynamic_cast<TQELUndoDataNewPara*>(rec))
        UndoSplit(split);
      else if (rec->FCmd == zocControlNewPara)
        UndoNewPara(doc);
      else if (rec->FCmd == zocDelAtCaret)
        UndoKeepMarksAfter(caret->FPara, caret->FCharPos, [doc] { doc->CmdDelete(zocDelCharLeft); });
      break;
    case audtDocProp: UndoPAP(static_cast<TQELUndoDataDocProp*>(rec)); break;
    case audtDocPropSel: UndoCHP(static_cast<TQELUndoDataDocPropSel*>(rec)); break;
    case audtChar:
      if (caret->FPara) caret->FPara->InsertText(std::u16string(1, static_cast<TQELUndoDataChar*>(rec)->FChar), caret->FCharPos);
      break;
    case audtText:
      if (caret->FPara) {
        const std::u16string& text = static_cast<TQELUndoDataText*>(rec)->FText;
        caret->FPara->InsertText(text, caret->FCharPos);
        caret->SetCharPos(caret->FCharPos + int32_t(text.size()));
      }
      break;
    case audtParas: {
      if (auto* paste = dynamic_cast<TQELUndoDataPaste*>(rec)) {
        UndoPaste(paste);
        break;
      }
      auto* p = static_cast<TQELUndoDataParas*>(rec);
      TQELLogParas* list = caret->FPara ? UndoContainerOf(caret->FPara) : nullptr;
      if (list && p->FParas && p->FParas->Count() > 0) {
        const int32_t caretIndex = caret->FPara->GetIndex();
        const int32_t count = p->FParas->Count();
        TQELLogPos at, end;
        at.Assign(caret);
        list->Insert(&at, p->FParas.get(), true, &end);
        TQELLogParaItem* lastItem = p->FParas->GetItems(count - 1);
        // The text put back meets the text around it as it did: runs that
        // were apart stay apart, though of one format.
        if (!p->FJoinsBefore && p->FParas->GetItems(0)->Type_() == alptPara) caret->FPara->SplitRunAt(caret->FCharPos);
        if (!p->FJoinsAfter && end.FPara && lastItem->Type_() == alptPara && !static_cast<TQELLogPara*>(lastItem)->FPilcrow)
          end.FPara->SplitRunAt(end.FCharPos);
        if (lastItem->Type_() == alptPara && !static_cast<TQELLogPara*>(lastItem)->FPilcrow) {
          const int32_t idx = count + caretIndex - 1;
          if (idx >= 0 && idx < list->Count() && list->GetItems(idx)->Type_() == alptPara)
            static_cast<TQELLogPara*>(list->GetItems(idx))->Assign(static_cast<TQELLogPara*>(lastItem), false);
        } else if (lastItem->Type_() != alptPara && !p->FItemAfterTable) {
          // Text that ended with a table no paragraph followed (the end of
          // its container, or another table): the empty paragraph the
          // insertion split off after it was not there before.
          const int32_t idx = count + caretIndex;
          auto* left = idx > 0 && idx < list->Count() ? dynamic_cast<TQELLogPara*>(list->GetItems(idx)) : nullptr;
          if (left && left->Empty()) {
            ForgetPlaces(doc);
            list->Delete(idx);
            if (TQELLogPara* first = list->_FirstPara()) caret->Reset(first);
          }
        }
        list->Validate();
        doc->SetDirty(true);
      }
      break;
    }
    case audtCharRun: {
      auto* r = static_cast<TQELUndoDataCharRun*>(rec);
      if (caret->FPara && r->FCharRun) {
        // The run joins those beside it where it was one with them, not
        // the runs held apart elsewhere.
        TQELLogPara* p = caret->FPara;
        const TQELCharRun* put = p->InsertCharRun(caret->FCharPos, r->FCharRun.release());
        int32_t at = 0;
        while (at < p->Count() && p->GetItems(at) != put) ++at;
        p->CombineCharRuns(std::max(0, r->FJoinsBefore ? at - 1 : at), std::min(p->Count() - 1, r->FJoinsAfter ? at + 1 : at));
      }
      break;
    }
    case audtLogPos:
    case audtLogPosTable: {
      auto* p = static_cast<TQELUndoDataLogPos*>(rec);
      TQELLogPos pos;
      pos.Assign(p->FPath.Para(doc), std::max(p->FCharPos, 1));
      pos.SetWithinLimits();
      doc->CmdMove(zocMovePos, &pos);
      break;
    }
    case audtSelection:
    case audtDelete: {
      auto* d = static_cast<TQELUndoDataDelete*>(rec);
      TQELLogSelection sel;
      UndoFillSelection(sel, doc, d->FPath1, d->FCharPos1, d->FPath2, d->FCharPos2);
      if (rec->Type_() == audtSelection)
        doc->CmdSelect(zocSelectSelection, &sel);
      else {
        // A range within one paragraph is text put in there (typed, or
        // marked by a tracked deletion).
        TQELLogPara* last = sel.GetLast()->FPara;
        const auto deleteRange = [this, doc, &sel] {
          KeepFieldsOver(MarkRangeParas(&sel), [doc, &sel] { doc->CmdDelete(zocDelSelection, &sel); });
        };
        if (last && last == sel.GetFirst()->FPara)
          UndoKeepMarksAfter(last, sel.GetLast()->FCharPos, deleteRange);
        else
          deleteRange();
      }
      break;
    }
    case audtCell: {
      auto* c = static_cast<TQELUndoDataCell*>(rec);
      if (c->FCmd == zocInsertTableAtCaret) {
        UndoTableInsert(c);
      } else if (c->FCmd == zocTableInsertRowsBelow) {
        UndoRowAdded(c);
      } else if (c->FCmd == zocDelSelection) {
        UndoEmptyCell(c);
      } else if (c->FCmd == zocMovePos) {
        // The caret to the start of the cell as it is now: a deletion that
        // emptied it took the tables it began with.
        TQELTableCell* cell = c->CellIn(doc);
        if (TQELLogPara* first = cell ? cell->GetParas()->_FirstPara() : nullptr) {
          TQELLogPos pos;
          pos.Assign(first, 1);
          doc->CmdMove(zocMovePos, &pos);
        }
      } else if (auto* formats = dynamic_cast<TQELUndoDataTableFormats*>(c)) {
        UndoTableFormats(formats);
      } else if (c->FCmd == zocTableInsertColsLeft) {
        TQELTableCell* cell = c->CellIn(doc);
        if (cell) doc->CmdTable(zocTableDeleteCol, cell);
      }
      break;
    }
    case audtNote: UndoNote(static_cast<TQELUndoDataNote*>(rec)); break;
    case audtGraphic: UndoGraphic(static_cast<TQELUndoDataGraphic*>(rec)); break;
    case audtMarks: UndoMarks(static_cast<TQELUndoDataMarks*>(rec)); break;
    case audtNoteLinks: UndoNoteLinks(static_cast<TQELUndoDataNoteLinks*>(rec)); break;
    case audtLists: {
      // Styles first: a style's paragraph set may name a list.
      auto* added = static_cast<TQELUndoDataLists*>(rec);
      doc->DropStylesUnusedFrom(added->FStyleCount);
      doc->DropListsUnusedFrom(added->FCount);
      break;
    }
    case audtNone: break;
  }
  // The pieces of a change the edit split are one change again where the
  // replay joined runs (its joins do that), not all over the paragraph:
  // runs of one change that stood apart stay apart.
  if (ChangesContent(rec->Type_()) && caret->FPara) caret->FCharRun = caret->GetCharRun();
  return true;
}

void TQELUndo::UndoTableInsert(TQELUndoDataCell* AUndo)
{
  TQELLogDocEditor* doc = AUndo->FDoc;
  TQELTableCell* cell = AUndo->CellIn(doc);
  TQELTable* table = cell ? cell->Table() : nullptr;
  TQELLogParas* list = table ? UndoContainerOf(table) : nullptr;
  if (!list) throw QELException(u"Para item is not table");
  const int32_t at = table->GetIndex();
  // Nothing may point into the table once it is gone.
  TQELCaretLogPhyPosition* caret = ForgetPlaces(doc);
  list->Delete(at);
  TQELLogPara* land = nullptr;
  if (AUndo->FMode == atimParaAdded) {
    // The paragraph added after the table goes with it.
    if (at > 0 && at == list->Count() - 1 && list->GetItems(at)->Type_() == alptPara) list->Delete(at);
  } else if (AUndo->FMode == atimSplitPara && at > 0 && at < list->Count() &&
             list->GetItems(at - 1)->Type_() == alptPara && list->GetItems(at)->Type_() == alptPara) {
    list->MergeNext(at - 1);
    land = static_cast<TQELLogPara*>(list->GetItems(at - 1));
  }
  list->Validate();
  if (!land && list->Count() > 0) {
    const int32_t i = std::min(at, list->Count() - 1);
    if (list->GetItems(i)->Type_() == alptPara) land = static_cast<TQELLogPara*>(list->GetItems(i));
  }
  if (!land) land = doc->GetLogParas()->First();
  if (land) caret->Reset(land);
  doc->SetDirty(true);
}

void TQELUndo::UndoPaste(TQELUndoDataPaste* AUndo)
{
  TQELLogDocEditor* doc = AUndo->FDoc;
  TQELLogParas* list = AUndo->FPath.Container(doc);
  const int32_t at = AUndo->FPath.Index;
  const int32_t formerCount = AUndo->FParas ? AUndo->FParas->Count() : 0;
  if (at < 0 || AUndo->FCount < 1 || at + AUndo->FCount > list->Count() || formerCount < 1 ||
      AUndo->FParas->GetItems(0)->Type_() != alptPara)
    throw QELException(u"Para item is not para");
  // Nothing may point into the pasted items once they are gone; the older
  // records put the caret back where it was.
  TQELCaretLogPhyPosition* caret = ForgetPlaces(doc);
  std::vector<TQELLogPara*> pasted;
  TQELLogParasIterator inTables;
  inTables.FParaEvent = [&pasted](TObject* AItem) { pasted.push_back(static_cast<TQELLogPara*>(AItem)); };
  for (int32_t i = at; i < at + AUndo->FCount; ++i) {
    TQELLogParaItem* item = list->GetItems(i);
    if (item->Type_() == alptPara) {
      pasted.push_back(static_cast<TQELLogPara*>(item));
      continue;
    }
    auto* table = static_cast<TQELTable*>(item);
    for (int32_t r = 0; r < table->Count(); ++r)
      for (int32_t c = 0; c < table->GetRows(r)->Count(); ++c) inTables.Iterate(table->GetRows(r)->GetCells(c)->GetParas());
  }
  // A section break a pasted paragraph ends would move on to the paragraph
  // after them as they go; the paragraphs put back bring their own.
  TQELLogPara* after = nullptr;
  for (int32_t i = at + AUndo->FCount; i < list->Count() && !after; ++i)
    if (list->GetItems(i)->Type_() == alptPara) after = static_cast<TQELLogPara*>(list->GetItems(i));
  const bool afterHadBreak = after && after->GetSEP();
  KeepFieldsOver(pasted, [list, at, AUndo] {
    for (int32_t i = at + AUndo->FCount - 1; i >= at; --i) list->Delete(i);
  });
  if (after && !afterHadBreak) after->ClearSEP();
  list->Insert(at, AUndo->FParas.get());
  list->Validate();
  // Exactly their own properties again, none where they had none (a
  // paragraph made in a list starts from its neighbour's).
  for (int32_t i = 0; i < formerCount && at + i < list->Count(); ++i) {
    auto* former = dynamic_cast<const TQELLogPara*>(AUndo->FParas->GetItems(i));
    auto* now = dynamic_cast<TQELLogPara*>(list->GetItems(at + i));
    if (!former || !now) continue;
    if (TQELPAPX* own = now->GetPAPX()) own->Clear();
    if (const TQELPAPX* props = former->GetPAPX(); props && props->Count() > 0)
      now->AddPAPX()->Assign(props, nullptr);
  }
  auto* para = static_cast<TQELLogPara*>(list->GetItems(at));
  caret->Reset(para);
  caret->TQELLogPos::Assign(para, std::clamp(AUndo->FCharPos, 1, para->EndOfParaPos()));
  caret->InvalidateRow();
  doc->CmdMove(zocMoveCurrent);
  doc->SetDirty(true);
}

void TQELUndo::UndoTableFormats(TQELUndoDataTableFormats* AUndo)
{
  TQELTableCell* cell = AUndo->CellIn(AUndo->FDoc);
  TQELTable* table = cell ? cell->Table() : nullptr;
  if (!table) return;
  if (TQELTAPX* own = table->GetTAPX()) {
    // The set's floating record is no format a command here changes.
    std::unique_ptr<TTAPXFloating> floating = std::move(own->FFloating);
    if (AUndo->FTAPX)
      own->Assign(AUndo->FTAPX.get(), nullptr);
    else
      own->Clear();
    own->FFloating = std::move(floating);
  }
  for (int32_t r = 0; r < table->Count() && size_t(r) < AUndo->FCellProps.size(); ++r) {
    TQELTableRow* row = table->GetRows(r);
    const auto& former = AUndo->FCellProps[size_t(r)];
    for (int32_t c = 0; c < row->Count() && size_t(c) < former.size(); ++c)
      if (TQELTableCellProps* props = row->GetCells(c)->GetProps()) UndoCopyCellProps(props, former[size_t(c)].get());
  }
  AUndo->FDoc->SetDirty(true);
}

void TQELUndo::UndoGraphic(TQELUndoDataGraphic* AUndo)
{
  TQELLogPara* para = AUndo->FPath.Para(AUndo->FDoc);
  TQELGraphicObjList* list = para->GetGraphics();
  if (!list || AUndo->FIndex >= list->Count()) return;
  // No selection may hold the object once it is gone (the caret stands in
  // the text).
  AUndo->FDoc->GetSelections()->Clear();
  para->SnatchGraphic(list->GetItems(AUndo->FIndex)).reset();
  AUndo->FDoc->SetDirty(true);
  AUndo->FDoc->SetRepaint(true);
}

namespace {

// Whether a run in AParas (through its cells) names ANote: a reference
// only, or with AMarks also a note's own mark. Copied references share
// their note.
bool NamesNote(TQELLogParas* AParas, const TQELFootnoteItem* ANote, bool AMarks = false)
{
  bool found = false;
  TQELLogParasIterator it;
  it.FCharRunEvent = [&found, ANote, AMarks](TObject* ARun) {
    if (auto* run = dynamic_cast<TQELCharRunFootnote*>(ARun); run && (run->FIsRef || AMarks) && run->FFootnote == ANote)
      found = true;
  };
  if (AParas) it.Iterate(AParas);
  return found;
}

// Whether ADoc's text (body, cells, both kinds of notes) still refers to ANote.
bool NoteStillReferenced(TQELLogDocEditor* ADoc, const TQELFootnoteItem* ANote)
{
  return NamesNote(ADoc->GetLogParas(), ANote) ||
         (ADoc->GetFootnotes() && NamesNote(ADoc->GetFootnotes()->GetLogParas(), ANote)) ||
         (ADoc->GetEndnotes() && NamesNote(ADoc->GetEndnotes()->GetLogParas(), ANote));
}

// Takes every run naming ANote out of AParas (through its cells); a
// paragraph left without runs keeps an empty one. Whether any went.
bool DropRunsNaming(TQELLogParas* AParas, const TQELFootnoteItem* ANote)
{
  bool dropped = false;
  TQELLogParasIterator all;
  all.FParaEvent = [ANote, &dropped](TObject* AItem) {
    TQELCharRuns* runs = static_cast<TQELLogPara*>(AItem)->GetCharRuns();
    bool here = false;
    for (int32_t i = runs->Count() - 1; i >= 0; --i)
      if (auto* run = dynamic_cast<TQELCharRunFootnote*>(runs->GetItems(i)); run && run->FFootnote == ANote) {
        if (runs->Count() == 1) runs->Add();
        runs->Detach(i);
        here = true;
      }
    if (!here) return;
    runs->Reindex();
    static_cast<TQELLogPara*>(AItem)->ClearRows();
    dropped = true;
  };
  if (AParas) all.Iterate(AParas);
  return dropped;
}

}  // namespace

void TQELUndo::RelinkNotes(TQELLogDocEditor* ADoc)
{
  if (!ADoc) return;
  TQELLogDocEditor* main = ADoc->AllTexts().front();
  if (main->GetFootnotesList() && main->GetFootnotes())
    main->GetFootnotesList()->Relink(main->GetFootnotes()->GetLogParas());
  if (main->GetEndnotesList() && main->GetEndnotes())
    main->GetEndnotesList()->Relink(main->GetEndnotes()->GetLogParas());
}

void TQELUndo::UndoNote(TQELUndoDataNote* AUndo)
{
  TQELLogDocEditor* doc = AUndo->FDoc;
  TQELFootnotesList* list = AUndo->FEndnote ? doc->GetEndnotesList() : doc->GetFootnotesList();
  TQELLogDocEditor* notes = AUndo->FEndnote ? doc->GetEndnotes() : doc->GetFootnotes();
  if (!list || !notes || AUndo->FIndex >= list->Count()) return;
  TQELFootnoteItem* item = list->GetItems(AUndo->FIndex);
  // The insertion's own reference is gone already (its deletion record is
  // replayed first); a copy of it still in the text keeps the note and its
  // text, as a note a copy refers to was never taken back.
  if (NoteStillReferenced(doc, item)) return;
  // The kept copies of copied changes go with the note they refer to (a
  // paste then takes the clipboard's own formats).
  const std::vector<TQELLogDocEditor*> docs = doc->AllTexts();
  for (TQELLogDocEditor* d : docs)
    if (NamesNote(d->FCopiedChanges.get(), item, true)) {
      d->FCopiedChanges.reset();
      d->FCopiedChangesId = -1;
    }
  // The note's paragraph is where its mark is now (edits of the notes'
  // text may have taken the mark away and brought it back).
  list->Relink(notes->GetLogParas());
  TQELLogParas* body = notes->GetLogParas();
  // The paragraph goes before the note: its mark still names the note.
  if (TQELLogPara* para = item->FFNotePara; para && para->GetParas() == body) {
    TQELCaretLogPhyPosition* caret = ForgetPlaces(notes);
    body->Delete(para->GetIndex());
    // Notes without any note hold no paragraph, as they were.
    if (body->Count() > 0) body->Validate();
    if (TQELLogPara* first = body->_FirstPara()) caret->Reset(first);
  }
  // No copy of its mark outlives the note.
  for (TQELLogDocEditor* d : docs) {
    TQELLogParas* text = d->GetLogParas();
    if (!NamesNote(text, item, true)) continue;
    TQELCaretLogPhyPosition* caret = ForgetPlaces(d);
    DropRunsNaming(text, item);
    if (TQELLogPara* first = text->_FirstPara()) caret->Reset(first);
    d->SetDirty(true);
  }
  if (list->FLastAdded == item) list->FLastAdded = nullptr;
  list->Delete(AUndo->FIndex);
  list->Reindex();
  list->Relink(body);
  notes->SetDirty(true);
  doc->SetDirty(true);
}

void TQELUndo::UndoRowAdded(TQELUndoDataCell* AUndo)
{
  TQELLogDocEditor* doc = AUndo->FDoc;
  TQELTableCell* cell = AUndo->CellIn(doc);
  TQELTable* table = cell ? cell->Table() : nullptr;
  if (!table || table->Count() < 2) return;
  // Nothing may point into the row once it is gone; the older records put
  // the caret back where it was.
  TQELCaretLogPhyPosition* caret = ForgetPlaces(doc);
  table->DeleteRow(cell);
  TQELTableRow* last = table->GetRows(table->Count() - 1);
  TQELLogParas* paras = last && last->Count() > 0 ? last->GetCells(0)->GetParas() : nullptr;
  if (TQELLogPara* land = paras ? paras->_FirstPara() : nullptr) caret->Reset(land);
  doc->SetDirty(true);
}

void TQELUndo::UndoEmptyCell(TQELUndoDataCell* AUndo)
{
  TQELLogDocEditor* doc = AUndo->FDoc;
  TQELTableCell* cell = AUndo->CellIn(doc);
  TQELLogParas* paras = cell ? cell->GetParas() : nullptr;
  if (!paras || !paras->_LastPara()) return;
  TQELCaretLogPhyPosition* caret = ForgetPlaces(doc);
  // The cell's tables go whole (its text comes back with them), then the
  // text of its own paragraphs.
  bool tables = false;
  for (int32_t i = paras->Count() - 1; i >= 0; --i)
    if (paras->GetItems(i)->Type_() == alptTable) {
      paras->Delete(i);
      tables = true;
    }
  if (tables) paras->Validate();
  TQELLogPara* first = paras->_FirstPara();
  TQELLogPara* last = paras->_LastPara();
  if (!first || !last) return;
  TQELLogSelection all;
  all.GetFirst()->Assign(first, 1);
  all.GetLast()->Assign(last, last->EndOfParaPos());
  KeepFieldsOver(MarkRangeParas(&all), [paras, &all] { ::DeleteText(paras, &all, nullptr); });
  if (TQELLogPara* land = paras->_FirstPara()) {
    land->ClearRows();
    caret->Reset(land);
  }
  doc->SetDirty(true);
}

void TQELUndo::UndoParaBeforeTable(TQELLogDocEditor* ADoc, TQELLogPara* APara)
{
  // Return at the start of a table that opened its container put an empty
  // paragraph before it; the caret stayed in (or came back to) the first
  // cell.
  TQELTableCell* cell = APara->Cell();
  TQELTable* table = cell->Table();
  TQELLogParas* outer = table ? UndoContainerOf(table) : nullptr;
  if (!outer || UndoIndexOf(table) != 1 || table->GetRows(0)->GetCells(0) != cell) return;
  auto* before = dynamic_cast<TQELLogPara*>(outer->GetItems(0));
  if (!before || !before->Empty()) return;
  const int32_t charPos = ADoc->GetCaretPos()->FCharPos;
  TQELCaretLogPhyPosition* caret = ForgetPlaces(ADoc);
  outer->Delete(0);
  outer->Validate();
  caret->TQELLogPos::Assign(APara, std::max(charPos, 1));
  caret->InvalidateRow();
  ADoc->CmdMove(zocMoveCurrent);
  ADoc->SetDirty(true);
}

void TQELUndo::UndoNewPara(TQELLogDocEditor* ADoc)
{
  // Not Backspace: at the start of a list item that would take its number
  // away and leave the split.
  TQELCaretLogPhyPosition* caret = ADoc->GetCaretPos();
  TQELLogPara* para = caret->FPara;
  TQELLogParas* list = para ? UndoContainerOf(para) : nullptr;
  const int32_t at = list ? UndoIndexOf(para) : -1;
  if (at == 0 && para->Cell()) {
    UndoParaBeforeTable(ADoc, para);
    return;
  }
  if (at < 1 || list->GetItems(at - 1)->Type_() != alptPara) return;
  TQELLogPara* before = static_cast<TQELLogPara*>(list->GetItems(at - 1));
  const int32_t join = before->EndOfParaPos();
  ForgetPlaces(ADoc);
  list->MergeNext(at - 1);
  list->Validate();
  caret->TQELLogPos::Assign(before, join);
  caret->InvalidateRow();
  ADoc->CmdMove(zocMoveCurrent);
  ADoc->SetDirty(true);
}

void TQELUndo::UndoSplit(TQELUndoDataNewPara* AUndo)
{
  TQELLogDocEditor* doc = AUndo->FDoc;
  TQELLogParas* list = AUndo->FPath.Container(doc);
  const int32_t at = AUndo->FPath.Index;
  TQELLogPara* first = AUndo->FPath.Para(doc);
  if (at + 1 >= list->Count() || list->GetItems(at + 1)->Type_() != alptPara)
    throw QELException(u"Para item is not para");
  const int32_t join = first->EndOfParaPos();
  TQELCaretLogPhyPosition* caret = ForgetPlaces(doc);
  list->MergeNext(at);
  // The halves meet as they did: one run again (pieces of one change too),
  // or two runs, though of one format.
  if (!AUndo->FJoins) {
    first->SplitRunAt(join);
  } else {
    // (Runs of a change each: the join of the paragraphs left them apart.)
    for (int32_t i = 1; i < first->Count() && first->GetItems(i)->GetStartPos() <= join; ++i)
      if (first->GetItems(i)->GetStartPos() == join && first->GetItems(i)->Len() > 0) {
        first->CombineCharRunsAt(i);
        break;
      }
  }
  list->Validate();
  caret->TQELLogPos::Assign(first, join);
  caret->InvalidateRow();
  doc->CmdMove(zocMoveCurrent);
  doc->SetDirty(true);
}

void TQELUndo::Undo()
{
  if (Empty()) return;
  SettleMarks();
  // The fields this undo's own deletions kept and no record took back
  // named no mark any more: they go when it is over.
  struct TKept {
    std::vector<std::unique_ptr<TQELCharRunLinked>>& Keepers;
    ~TKept() { Keepers.clear(); }
  } kept{FReplayKeepers};
  SetRecordUndo(true);
  try {
    const int32_t group = PeekGroup();
    bool go = true;
    while (go && !Empty() && PeekGroup() == group) {
      try {
        if (ChangesContent(FUndoData->Last()->Type_())) ++FChangeStamp;
        go = ReplayLast();
      } catch (...) {
        // A record that cannot be replayed is dropped, so the next Undo
        // goes on with the older ones.
        DeleteLast();
        throw;
      }
      DeleteLast();
    }
    // The notes' marks the undo brought back or moved name their notes'
    // paragraphs again.
    RelinkNotes(FFocusDoc);
  } catch (...) {
    SetRecordUndo(false);
    throw;
  }
  SetRecordUndo(false);
}
