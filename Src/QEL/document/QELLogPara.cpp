#include "QEL/document/QELLogPara.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "Platform/QELException.h"
#include "Platform/Strings.h"
#include "QEL/document/QELLogDocEditor.h"
#include "QEL/document/QELLogParas.h"
#include "QEL/foundation/QELDOP.h"
#include "QEL/foundation/QELGraphics.h"
#include "QEL/foundation/QELRootData.h"
#include "QEL/foundation/QELSEP.h"
#include "QEL/foundation/QELStyles.h"
#include "QEL/foundation/QELTabsBorders.h"

namespace {

[[noreturn]] void AbstractError() { throw QELException(u"Abstract Error"); }

bool IsTextLike(const TQELCharRun* R)
{
  const TQELCharRunType t = R->Type_();
  return t == acrtText || t == acrtHyperlink || t == acrtSimpleField;
}

bool IsEmptyCHPX(const TQELCHPX* X) { return !X || X->Count() == 0; }

// A copy of the piece [ACP1, ACP2) of ASrc made in ADest's document.
std::unique_ptr<TQELCharRun> CopyRunPiece(TQELCharRuns* ADest, const TQELCharRun* ASrc, int32_t ACP1,
                                          int32_t ACP2, bool AWhole)
{
  std::unique_ptr<TQELCharRun> r = ADest->CreateSame(ASrc);
  r->Assign(ASrc);
  if (!AWhole) {
    switch (ASrc->Type_()) {
      case acrtText:
      case acrtHyperlink:
      case acrtSimpleField: r->SetRawText(ASrc->CopyText(ACP1, ACP2)); break;
      default: break;
    }
  }
  return r;
}

// The run of this list at CP (a chain's last mark may live elsewhere: then
// this list's last run stands for it).
TQELCharRun* FindRun(TQELCharRuns* ARuns, int32_t CP, bool AExact)
{
  TQELCharRun* r = ARuns->FindAbsolute(CP, AExact);
  if (r && r->GetParent() != ARuns) r = ARuns->Last();
  return r;
}

}  // namespace

// ============================================================================
// Items, iterator, container base
// ============================================================================

std::u16string TQELLogParaItem::GetPlainText() const { AbstractError(); }
std::u16string TQELLogParaItem::GetFileText() const { AbstractError(); }
TQELLogParaItem* TQELLogParaItem::Clone(TQELLogParasBase*) const { AbstractError(); }
TQELLogParaItem* TQELLogParaItem::Clone(TQELLogParasBase*, int32_t, int32_t) const { AbstractError(); }
void TQELLogParaItem::ClearRows() { AbstractError(); }
void TQELLogParaItem::FormatAll(const TQELCHPX*) { AbstractError(); }
void TQELLogParaItem::FormatRange(const TQELCHPX*, int32_t, int32_t) { AbstractError(); }
void TQELLogParaItem::FormatAllUncond(const TQELCHPX*) { AbstractError(); }
int32_t TQELLogParaItem::EndOfParaPos() const { AbstractError(); }
void TQELLogParaItem::CombineCharRuns() { AbstractError(); }
double TQELLogParaItem::PixHeight() const { AbstractError(); }
double TQELLogParaItem::PixWidth() const { AbstractError(); }

TQELCHPX* TQELLogParaItem::GetTempCHPX() const
{
  TQELRootData* root = FParas ? FParas->GetRootData() : nullptr;
  return root ? root->FTempCHPX.get() : nullptr;
}

TQELPAPX* TQELLogParaItem::GetTempPAPX() const
{
  TQELRootData* root = FParas ? FParas->GetRootData() : nullptr;
  return root ? root->FTempPAPX.get() : nullptr;
}

void TQELLogParaIterator::DoAddTextBox(TQELLogPara*, TQELGrTextBox*, TQELGrTextBox*) { AbstractError(); }
TQELLogPara* TQELLogParaIterator::FirstPara() { AbstractError(); }
TQELLogPara* TQELLogParaIterator::LastPara() { AbstractError(); }
TQELLogPara* TQELLogParaIterator::NextPara(TQELLogParaItem*) { AbstractError(); }
TQELLogPara* TQELLogParaIterator::PrevPara(TQELLogParaItem*) { AbstractError(); }
TQELLogPara* TQELLogParaIterator::NextRow(TQELLogParaItem*) { AbstractError(); }
TQELLogPara* TQELLogParaIterator::PrevRow(TQELLogParaItem*) { AbstractError(); }
TQELLogPara* TQELLogParaIterator::NextCell() { AbstractError(); }
TQELLogPara* TQELLogParaIterator::PrevCell() { AbstractError(); }
TQELLogPara* TQELLogParaIterator::NextCellDown() { AbstractError(); }
TQELLogPara* TQELLogParaIterator::NextCellUp() { AbstractError(); }
TQELLogPara* TQELLogParaIterator::NextCellLeft() { AbstractError(); }
TQELLogPara* TQELLogParaIterator::NextCellRight() { AbstractError(); }

void TQELLogParaIterator::ItemLeaving(TQELLogParaItem*) {}

TQELLogParasBase::TQELLogParasBase(TQELRootData* ARootData, TQELLogParaIterator* AIterator)
    : TQELIndexObjectList(true), FRootData(ARootData), FIterator(AIterator), FTempTabStop(std::make_unique<TQELTabStop>())
{
}

TQELLogParasBase::~TQELLogParasBase()
{
  FDirtyParaEvent = nullptr;
  FParaChangeEvent = nullptr;
  FItemRemovedEvent = nullptr;
  FUpdating = true;
  Clear();
}

void TQELLogParasBase::Notify(TQELIndexObject* AItem, TListNotification AAction)
{
  FSectionsValid = false;
  TQELIndexObjectList::Notify(AItem, AAction);
  if (!AItem || (AAction != lnDeleted && AAction != lnExtracted)) return;
  // An item taken out may go to another container: it leaves this one's
  // content controls behind.
  static_cast<TQELLogParaItem*>(AItem)->SetContentControl(nullptr);
  // Up through the cells to the outermost container, which holds the event;
  // the depth cap only guards against a malformed chain.
  const TQELLogParasBase* top = this;
  for (int32_t depth = 0; depth < 4096; ++depth) {
    TQELTableCell* cell = top->Cell();
    TQELTable* table = cell ? cell->Table() : nullptr;
    if (!table || !table->GetParas()) break;
    top = table->GetParas();
  }
  if (top->FItemRemovedEvent) top->FItemRemovedEvent(static_cast<TQELLogParaItem*>(AItem));
  if (top->FIterator) top->FIterator->ItemLeaving(static_cast<TQELLogParaItem*>(AItem));
}

TQELContentControl* TQELLogParasBase::AddContentControl(const TQELContentControl* AParent)
{
  FContentControls.push_back(std::make_unique<TQELContentControl>());
  FContentControls.back()->FParent = AParent;
  return FContentControls.back().get();
}

const std::vector<TQELLogParasBase::TSectionPara>& TQELLogParasBase::SectionParas() const
{
  if (!FSectionsValid) {
    FSections.clear();
    for (int32_t i = 0; i < Count(); ++i) {
      TQELLogParaItem* item = GetItems(i);
      if (item && item->Type_() == alptPara && static_cast<TQELLogPara*>(item)->GetSEP())
        FSections.push_back({i, static_cast<TQELLogPara*>(item)});
    }
    FSectionsValid = true;
  }
  return FSections;
}

TQELLogParaItem* TQELLogParasBase::GetItems(int32_t AIndex) const
{
  return static_cast<TQELLogParaItem*>(TQELIndexObjectList::GetItems(AIndex));
}

TQELLogPara* TQELLogParasBase::GetParas(int32_t AIndex) const
{
  TQELLogParaItem* item = GetItems(AIndex);
  if (item->Type_() != alptPara) throw QELException(u"Para item is not para");
  return static_cast<TQELLogPara*>(item);
}

TQELLogPara* TQELLogParasBase::InsertPara(int32_t AIndex)
{
  if (AIndex < 0 || AIndex > Count()) ListIndexError(AIndex);
  auto* p = new TQELLogPara(this, FIterator);
  TObjectList<TQELIndexObject>::Insert(AIndex, p);
  return p;
}

// ============================================================================
// Paragraph: life
// ============================================================================

TQELLogPara::TQELLogPara(TQELLogParasBase* AOwner, TQELLogParaIterator* AIterator)
    : TQELLogParaItem(AOwner), FIterator(AIterator)
{
  TQELRootData* root = Root();
  FPAPX = std::make_unique<TQELPAPX>(root ? root->FMasterPAP : nullptr);
  FCharRuns = std::make_unique<TQELCharRuns>(root);
  FRows = std::make_unique<TQELPhyRows>();
  if (root) FCharRuns->FDeleteCREvent = root->FDeleteCREvent;
  FCharRuns->FDirtyCREvent = [this](TObject*) { FireDirty(); };
  FCharRuns->FChangeEvent = [this](TQELCharRun* ACR, TQELCharRunChange AChange) {
    if (FParas && FParas->FParaChangeEvent) FParas->FParaChangeEvent(this, ACR, AChange);
  };
  FireDirty();
}

TQELLogPara::~TQELLogPara()
{
  // The section break this paragraph ended moves to the next paragraph of
  // the container (past any tables) that has none; otherwise it goes.
  // This paragraph has already left the list, so FIndex names its follower.
  if (FSEP && FParas) {
    for (int32_t i = std::max(0, FIndex); i < FParas->Count(); ++i) {
      auto* item = static_cast<TQELLogParaItem*>(FParas->TQELIndexObjectList::GetItems(i));
      if (item == this || item->Type_() != alptPara) continue;
      auto* next = static_cast<TQELLogPara*>(item);
      if (!next->FSEP) {
        next->FSEP = std::move(FSEP);
        FParas->SectionsChanged();
      }
      break;
    }
  }
}

TQELRootData* TQELLogPara::Root() const { return FParas ? FParas->GetRootData() : nullptr; }

void TQELLogPara::FireDirty()
{
  if (FParas && FParas->FDirtyParaEvent) FParas->FDirtyParaEvent(this);
}

void TQELLogPara::InvalidateFind()
{
  if (FFind) FFind->Invalidate(this);
}

// ============================================================================
// Item operations
// ============================================================================

std::u16string TQELLogPara::GetPlainText() const
{
  std::u16string s;
  for (int32_t i = 0; i < Count(); ++i) s += GetItems(i)->GetPlainText();
  return s;
}

std::u16string TQELLogPara::GetFileText() const
{
  std::u16string s;
  AppendFileText(s);
  return s;
}

void TQELLogPara::AppendFileText(std::u16string& AText) const
{
  const int32_t n = Count();
  std::vector<int32_t> order;
  if (n > 1 && RunsInVisualOrder()) LogicalRunOrder(order);
  bool anything = false;  // some run before this one wrote something
  for (int32_t k = 0; k < n; ++k) {
    const TQELCharRun* r = GetItems(order.empty() ? k : order[size_t(k)]);
    const size_t before = AText.size();
    switch (r->Type_()) {
      case acrtText:
      case acrtHyperlink:
      case acrtSimpleField: {
        // The stored text (a simple field's: the result it holds) unless a
        // capitals transform is in effect: no copy of it is made for the
        // common run.
        const TQELCHPX* chpx = r->GetCHPX();
        if (chpx && chpx->FTextTransform)
          AText += r->GetText();
        else
          AText += r->GetRawText();
        break;
      }
      case acrtTab: AText += u'\t'; break;
      case acrtBreak:
        // A line break ends a line; a page or column break does too where
        // it breaks the paragraph's text (one opening the paragraph only
        // starts the page).
        switch (static_cast<const TQELCharRunBreak*>(r)->FBreakType) {
          case acrbtLineBreak: AText += u"\r\n"; break;
          case acrbtPageBreak:
          case acrbtColumn:
            if (anything) AText += u"\r\n";
            break;
          default: break;
        }
        break;
      default: break;
    }
    anything = anything || AText.size() > before;
  }
}

void TQELLogPara::LogicalRunOrder(std::vector<int32_t>& AIndexes) const
{
  if (RunsInVisualOrder()) {
    ReversedRunGroups(AIndexes);
    return;
  }
  AIndexes.clear();
  for (int32_t i = 0; i < Count(); ++i) AIndexes.push_back(i);
}

void TQELLogPara::PutRunsInVisualOrder()
{
  if (Count() < 2) return;
  std::vector<int32_t> order;
  ReversedRunGroups(order);
  // The permutation is taken apart into exchanges: the run wanted at
  // place k is looked up where it stands now.
  TQELCharRuns* runs = GetCharRuns();
  std::vector<int32_t> where(order.size()), at(order.size());
  for (size_t i = 0; i < order.size(); ++i) where[i] = at[i] = int32_t(i);
  const bool updating = runs->GetUpdating();
  runs->SetUpdating(true);
  for (size_t k = 0; k < order.size(); ++k) {
    const int32_t from = where[size_t(order[k])];
    if (from == int32_t(k)) continue;
    runs->Exchange(int32_t(k), from);
    const int32_t moved = at[k];  // the run that stood at k goes to from
    at[size_t(from)] = moved;
    where[size_t(moved)] = from;
    at[k] = order[k];
    where[size_t(order[k])] = int32_t(k);
  }
  runs->SetUpdating(updating);
}

void TQELLogPara::ReversedRunGroups(std::vector<int32_t>& AIndexes) const
{
  const int32_t n = Count();
  AIndexes.clear();
  AIndexes.reserve(size_t(n));
  // join[i]: runs i and i + 1 are of one group, kept in its own order.
  std::vector<bool> join(size_t(std::max(n - 1, 0)), false);
  for (int32_t i = 0; i + 1 < n; ++i) {
    const TQELCharRun* a = GetItems(i);
    const TQELCharRun* b = GetItems(i + 1);
    if (a->Type_() != b->Type_()) continue;
    if (a->Type_() == acrtHyperlink)
      join[size_t(i)] = static_cast<const TQELCharRunHyperlink*>(a)->GetHyperlink() ==
                        static_cast<const TQELCharRunHyperlink*>(b)->GetHyperlink();
    else if (a->Type_() == acrtSimpleField)
      join[size_t(i)] = static_cast<const TQELCharRunSimpleField*>(a)->GetSimpField() ==
                        static_cast<const TQELCharRunSimpleField*>(b)->GetSimpField();
  }
  // A field whose begin stands before its end was kept in the file's order
  // (a field inside a hyperlink: a line of a table of contents); it stays
  // one group with the runs of the hyperlinks it shares, so that it keeps
  // begin, instruction, separator, result and end in their order.
  std::vector<std::pair<int32_t, int32_t>> spans;
  {
    std::vector<int32_t> open;
    std::unordered_map<const TQELCharRun*, int32_t> index;
    for (int32_t i = 0; i < n; ++i) {
      const TQELCharRun* r = GetItems(i);
      if (r->Type_() == acrtFldChar) {
        const auto type = static_cast<const TQELCharRunFldChar*>(r)->FFldCharType;
        if (type == acrfctBegin) {
          open.push_back(i);
        } else if (type == acrfctEnd && !open.empty()) {
          spans.emplace_back(open.back(), i);
          open.pop_back();
        }
      } else if (r->Type_() == acrtLinked) {
        const auto* linked = static_cast<const TQELCharRunLinked*>(r);
        if (linked->GetLinkedType() != acrltComplexField) continue;
        if (linked->Position() == acrlpFirst) {
          index[r] = i;
        } else if (linked->Position() == acrlpLast) {
          const auto it = index.find(linked->GetFirst());
          if (it != index.end()) spans.emplace_back(it->second, i);
        }
      }
    }
  }
  if (!spans.empty()) {
    // Where each hyperlink's runs begin and end.
    std::unordered_map<const TQELHyperlink*, std::pair<int32_t, int32_t>> links;
    for (int32_t i = 0; i < n; ++i)
      if (GetItems(i)->Type_() == acrtHyperlink) {
        const TQELHyperlink* h = static_cast<const TQELCharRunHyperlink*>(GetItems(i))->GetHyperlink();
        auto [it, added] = links.try_emplace(h, i, i);
        if (!added) it->second.second = i;
      }
    // Spans widen to their hyperlinks' runs and merge until nothing
    // changes (a bounded number of rounds, however odd the paragraph).
    bool changed = true;
    for (int32_t round = 0; changed && round < 64; ++round) {
      changed = false;
      std::sort(spans.begin(), spans.end());
      std::vector<std::pair<int32_t, int32_t>> merged;
      for (auto span : spans) {
        for (int32_t i = span.first; i <= span.second; ++i)
          if (GetItems(i)->Type_() == acrtHyperlink) {
            const auto& range = links[static_cast<const TQELCharRunHyperlink*>(GetItems(i))->GetHyperlink()];
            if (range.first < span.first || range.second > span.second) {
              span.first = std::min(span.first, range.first);
              span.second = std::max(span.second, range.second);
              changed = true;
            }
          }
        if (!merged.empty() && span.first <= merged.back().second) {
          merged.back().second = std::max(merged.back().second, span.second);
          changed = true;
        } else {
          merged.push_back(span);
        }
      }
      spans.swap(merged);
    }
    for (const auto& span : spans)
      for (int32_t i = span.first; i < span.second; ++i) join[size_t(i)] = true;
  }
  // From the end: each group's first run is found, then the group is taken
  // in its own order.
  int32_t end = n;
  while (end > 0) {
    int32_t start = end - 1;
    while (start > 0 && join[size_t(start - 1)]) --start;
    for (int32_t i = start; i < end; ++i) AIndexes.push_back(i);
    end = start;
  }
  // The two marks of a range (a bookmark, a comment) that opens and closes
  // in this paragraph take each other's places: its start stays before its
  // end in both orders, around the same runs.
  std::unordered_map<const TQELCharRun*, int32_t> firsts;  // first mark -> place
  for (int32_t k = 0; k < n; ++k) {
    const TQELCharRun* r = GetItems(AIndexes[size_t(k)]);
    if (r->Type_() != acrtLinked) continue;
    const auto* linked = static_cast<const TQELCharRunLinked*>(r);
    if (linked->GetLinkedType() == acrltComplexField) continue;
    if (linked->Position() == acrlpFirst) firsts[r] = k;
  }
  if (firsts.empty()) return;
  for (int32_t k = 0; k < n; ++k) {
    const TQELCharRun* r = GetItems(AIndexes[size_t(k)]);
    if (r->Type_() != acrtLinked) continue;
    const auto* linked = static_cast<const TQELCharRunLinked*>(r);
    if (linked->GetLinkedType() == acrltComplexField || linked->Position() != acrlpLast) continue;
    const auto it = firsts.find(linked->GetFirst());
    if (it != firsts.end() && it->second > k) std::swap(AIndexes[size_t(k)], AIndexes[size_t(it->second)]);
  }
}

bool TQELLogPara::RunsInVisualOrder() const
{
  // A paragraph of its own left to right keeps its runs in order.
  if (const TQELPAPX* papx = GetPAPX(); papx && !papx->FRTL) return false;
  // A text box's paragraphs go by the paragraph that holds the box; boxes
  // inside boxes are followed a bounded number of steps.
  const TQELLogPara* para = this;
  for (int32_t step = 0; para && step < 16; ++step) {
    // The container at the root, up through table cells.
    const TQELLogParasBase* ps = para->FParas;
    while (ps && ps->GetIterator()) {
      TQELLogParaItem* owner = ps->GetIterator()->GetOwnerItem();
      if (!owner || !owner->GetParas()) break;
      ps = owner->GetParas();
    }
    auto* doc = ps ? dynamic_cast<const TQELLogDocEditor*>(ps->GetIterator()) : nullptr;
    if (!doc) return false;
    if (doc->GetType() == aldtTextBox) {
      para = doc->GetOwnerPara();
      continue;
    }
    return !doc->GetParentDoc() && doc->GetSEP() && doc->GetSEP()->FBiDi;
  }
  return false;
}

TQELLogParaItem* TQELLogPara::Clone(TQELLogParasBase* AParas) const
{
  if (!AParas) return nullptr;
  TQELLogPara* p = AParas->InsertPara(AParas->Count());
  // Exactly this paragraph's own properties, none inherited from the
  // paragraph before it in the copy.
  if (TQELPAPX* own = p->GetPAPX()) own->Clear();
  p->Assign(this, true);
  return p;
}

TQELLogPara* TQELLogPara::Clone(TQELLogParasBase* AParas, int32_t ALogPos1, int32_t ALogPos2) const
{
  if (!AParas) return nullptr;
  TQELLogPara* p = AParas->InsertPara(AParas->Count());
  if (TQELPAPX* own = p->GetPAPX()) own->Clear();
  p->Assign(this, false);
  p->FPilcrow = FPilcrow;
  TQELCharRun* r1 = FindRun(FCharRuns.get(), ALogPos1, true);
  TQELCharRun* r2 = FindRun(FCharRuns.get(), ALogPos2, true);
  if (!r1 || !r2) return p;
  TQELCharRuns* dst = p->FCharRuns.get();
  // From the paragraph's end the lookup finds the last run, which holds
  // none of the range: a break or picture run would be copied whole.
  const bool firstEmpty = ALogPos1 > r1->GetLastPos() && r1->Len() > 0;
  // Nor does an empty range hold the picture, note mark or break at its
  // place, which a piece would copy whole (text gives an empty piece that
  // keeps the format).
  const bool holdsNone = ALogPos2 <= ALogPos1 && r1->Len() > 0 && r1->Type_() != acrtText &&
                         r1->Type_() != acrtHyperlink && r1->Type_() != acrtSimpleField;
  dst->BeginUpdate();
  if (r1 == r2) {
    if (!firstEmpty && !holdsNone) dst->Add(CopyRunPiece(dst, r1, ALogPos1, ALogPos2, false).release());
  } else {
    if (!firstEmpty) dst->Add(CopyRunPiece(dst, r1, ALogPos1, r1->GetEndPos(), false).release());
    for (int32_t i = r1->GetIndex() + 1; i < r2->GetIndex(); ++i)
      dst->Add(CopyRunPiece(dst, GetItems(i), 0, 0, true).release());
    if (ALogPos2 > r2->GetStartPos())
      dst->Add(CopyRunPiece(dst, r2, r2->GetStartPos(), ALogPos2, false).release());
  }
  dst->EndUpdate();
  return p;
}

// ============================================================================
// Navigation
// ============================================================================

TQELLogPara* TQELLogPara::First() const { return FIterator ? FIterator->FirstPara() : nullptr; }
TQELLogPara* TQELLogPara::Last() const { return FIterator ? FIterator->LastPara() : nullptr; }
TQELLogPara* TQELLogPara::Next() { return FIterator ? FIterator->NextPara(this) : nullptr; }
TQELLogPara* TQELLogPara::Prev() { return FIterator ? FIterator->PrevPara(this) : nullptr; }
TQELLogPara* TQELLogPara::NextRow() { return FIterator ? FIterator->NextRow(this) : nullptr; }
TQELLogPara* TQELLogPara::PrevRow() { return FIterator ? FIterator->PrevRow(this) : nullptr; }

TQELLogPara* TQELLogPara::NextInParas()
{
  TQELLogPara* p = Next();
  return p && p->FParas == FParas ? p : nullptr;
}

TQELLogPara* TQELLogPara::PrevInParas()
{
  TQELLogPara* p = Prev();
  return p && p->FParas == FParas ? p : nullptr;
}

TQELLogPara* TQELLogPara::Prevpara() const
{
  if (!FParas) return nullptr;
  for (int32_t i = std::min(FIndex, FParas->Count()) - 1; i >= 0; --i)
    if (FParas->GetItems(i)->Type_() == alptPara) return static_cast<TQELLogPara*>(FParas->GetItems(i));
  return nullptr;
}

bool TQELLogPara::NextIsTable() const
{
  return FParas && FIndex + 1 < FParas->Count() && FIndex >= 0 &&
         FParas->GetItems(FIndex + 1)->Type_() == alptTable;
}

TQELTableCell* TQELLogPara::Cell() const { return FParas ? FParas->Cell() : nullptr; }

int32_t TQELLogPara::RootIndex() const
{
  const TQELLogParaItem* item = this;
  // Nesting depth is bounded by the tables' own limit; the guard only
  // protects against a broken owner chain.
  for (int guard = 0; guard < 1000; ++guard) {
    TQELLogParasBase* paras = item->GetParas();
    TQELLogParaIterator* owner = paras ? paras->GetIterator() : nullptr;
    TQELLogParaItem* outer = owner ? owner->GetOwnerItem() : nullptr;
    if (!outer) break;
    item = outer;
  }
  return item->GetIndex();
}

// ============================================================================
// Runs and text queries
// ============================================================================


TQELCHPX* TQELLogPara::LastCHPX() const { return CRLast() ? CRLast()->GetCHPX() : nullptr; }

int32_t TQELLogPara::Len() const { return CRLast() ? CRLast()->GetLastPos() : 0; }

std::u16string TQELLogPara::GetText() const
{
  std::u16string s;
  for (int32_t i = 0; i < Count(); ++i) s += GetItems(i)->GetText();
  return s;
}

std::u16string TQELLogPara::PlaceText() const
{
  std::u16string s;
  for (int32_t i = 0; i < Count(); ++i) {
    const TQELCharRun* r = GetItems(i);
    if (r->IsNoteMark())
      s.append(size_t(r->Len()), u'\x0002');
    else
      s += r->GetText();
  }
  return s;
}

bool TQELLogPara::Empty() const { return Count() == 0 || (Count() == 1 && GetItems(0)->GetText().empty()); }

bool TQELLogPara::IsZeroLength() const
{
  if (Count() != 1) return false;
  switch (GetItems(0)->Type_()) {
    case acrtBreak:
    case acrtLinked:
    case acrtFldChar:
    case acrtInstrText: return true;
    default: return GetItems(0)->GetText().empty();
  }
}

bool TQELLogPara::HasText() const
{
  for (int32_t i = 0; i < Count(); ++i) {
    TQELCharRun* r = GetItems(i);
    switch (r->Type_()) {
      case acrtText:
      case acrtGraphic:
      case acrtPicture:
      case acrtHyperlink:
      case acrtSimpleField:
      case acrtFootnote:
      case acrtFootnoteRef:
        if (!r->GetText().empty()) return true;
        break;
      default: break;
    }
  }
  return false;
}

bool TQELLogPara::HasPageBreak() const { return CRLast() && CRLast()->IsPageBreak(); }

char16_t TQELLogPara::CharAtPos(int32_t CP) const
{
  if (CP >= EndOfParaPos()) return 13;
  TQELCharRun* r = FindRun(FCharRuns.get(), CP, true);
  if (!r) return 13;
  const std::u16string t = r->GetText();
  const int64_t k = int64_t(CP) - r->GetStartPos();
  return k >= 0 && k < int64_t(t.size()) ? t[size_t(k)] : char16_t(13);
}

char16_t TQELLogPara::GetChar(int32_t P) const
{
  TQELCharRun* r = FindRun(FCharRuns.get(), P, true);
  if (!r) return 0;
  const std::u16string t = r->GetText();
  const int64_t k = int64_t(P) - r->GetStartPos();
  return k >= 0 && k < int64_t(t.size()) ? t[size_t(k)] : char16_t(0);
}

TQELCHPX* TQELLogPara::CHPXAtPos(int32_t CP) const
{
  TQELCharRun* r = FindRun(FCharRuns.get(), CP, true);
  return r ? r->GetCHPX() : nullptr;
}

TQELCharType TQELLogPara::CharTypeAtPos(int32_t CP) const
{
  if (CP >= EndOfParaPos() || !FindRun(FCharRuns.get(), CP, true)) return actInvalid;
  const char16_t c = CharAtPos(CP);
  if (CharIsWhitespace(c)) return actWhitespace;
  if (CharIsPunctuation(c)) return actPunctuation;
  if (CharIsBreakingChar(c)) return actBreak;
  return actNotPunctuation;
}

// ---- Extracts ----------------------------------------------------------------------------------

std::u16string TQELLogPara::AsPlainText(int32_t ACharPos1, int32_t ACharPos2) const
{
  if (ACharPos1 < 1 || ACharPos2 < ACharPos1 || Count() == 0) return std::u16string();
  // Run by run over the places: a note mark in the range gives its number.
  std::u16string s;
  for (int32_t i = 0; i < Count(); ++i) {
    const TQELCharRun* r = GetItems(i);
    const int32_t from = std::max(ACharPos1, r->GetStartPos()), to = std::min(ACharPos2, r->GetLastPos());
    if (from > to) continue;
    const std::u16string t = r->GetText();
    if (r->IsNoteMark())
      s += t;
    else
      s += t.substr(std::min(t.size(), size_t(from - r->GetStartPos())), size_t(to - from + 1));
  }
  return s;
}

std::u16string TQELLogPara::AsPlainTextLeft(int32_t ACharPos) const
{
  TQELCharRun* r = FindRun(FCharRuns.get(), ACharPos, true);
  if (!r) return std::u16string();
  std::u16string s;
  for (int32_t i = 0; i < r->GetIndex(); ++i) s += GetItems(i)->GetPlainText();
  const std::u16string p = r->GetPlainText();
  const int32_t k = std::clamp(ACharPos - r->GetStartPos(), 0, int32_t(p.size()));
  return s + p.substr(0, size_t(k));
}

std::u16string TQELLogPara::AsPlainTextRight(int32_t ACharPos) const
{
  TQELCharRun* r = FindRun(FCharRuns.get(), ACharPos, true);
  if (!r) return std::u16string();
  const std::u16string t = r->GetText();
  const int32_t k = std::clamp(ACharPos - r->GetStartPos(), 0, int32_t(t.size()));
  std::u16string s = t.substr(size_t(k));
  for (int32_t i = r->GetIndex() + 1; i < Count(); ++i) s += GetItems(i)->GetPlainText();
  return s;
}

// ============================================================================
// Editing
// ============================================================================

TQELCharRun* TQELLogPara::MakeInsertionPoint(int32_t ACP, bool AReturnLeftPart)
{
  TQELCharRuns* runs = FCharRuns.get();
  if (ACP <= 1) return runs->Insert(0);
  if (ACP == EndOfParaPos()) {
    TQELCharRun* r = runs->Add();
    DoInheritCHPX(r);
    return r;
  }
  TQELCharRun* r = FindRun(runs, ACP, true);
  if (!r) return nullptr;
  if (r->GetStartPos() < ACP && r->GetLastPos() >= ACP) {
    TQELCharRun* right = runs->SplitAndInsert(r, ACP);
    return AReturnLeftPart ? r : right;
  }
  if (ACP == r->GetStartPos() && AReturnLeftPart && r->GetIndex() > 0) return runs->GetItems(r->GetIndex() - 1);
  return r;
}

bool TQELLogPara::RunsMeetAt(int32_t ACP) const
{
  if (ACP <= 1 || ACP >= EndOfParaPos()) return true;
  const TQELCharRun* r = FindRun(FCharRuns.get(), ACP, true);
  return !r || r->GetStartPos() >= ACP;
}

void TQELLogPara::SplitRunAt(int32_t ACP)
{
  if (RunsMeetAt(ACP)) return;
  TQELCharRun* r = FindRun(FCharRuns.get(), ACP, true);
  if (r && r->IsNotAtom() && r->GetParent() == FCharRuns.get()) FCharRuns->SplitAndInsert(r, ACP);
}

TQELCharRun* TQELLogPara::TypingRun(int32_t CP) const
{
  TQELCharRuns* runs = FCharRuns.get();
  if (Count() == 0) return nullptr;
  TQELCharRun* r = FindRun(runs, CP, true);
  if (!r) return nullptr;
  // At the paragraph's end the last run stands there; inside, the run
  // just before the one holding CP.
  TQELCharRun* waiting = CP >= EndOfParaPos() ? r : r->GetIndex() > 0 ? runs->GetItems(r->GetIndex() - 1) : nullptr;
  if (waiting && waiting->GetParent() == runs && waiting->Type_() == acrtText && waiting->Len() == 0 &&
      waiting->GetStartPos() == CP)
    return waiting;
  if (CP == r->GetStartPos() && r->GetIndex() > 0) {
    TQELCharRun* left = runs->GetItems(r->GetIndex() - 1);
    if (IsTextLike(left)) return left;  // typing at a boundary extends the left run
  }
  return r;
}

void TQELLogPara::InsertText(const std::u16string& S, int32_t ACP, bool InCRLeft)
{
  (void)InCRLeft;
  TQELCharRuns* runs = FCharRuns.get();
  TQELCharRun* r = nullptr;
  if (Count() > 0) {
    r = TypingRun(ACP);
    if (!r) r = MakeInsertionPoint(ACP, true);
  } else {
    r = runs->Add();
  }
  if (!r) return;
  if (r->IsAtom()) {
    // Next to an atom the text goes into a run of its own, with the format
    // the caret shows there: the atom's.
    std::unique_ptr<TQELCHPX> shown;
    if (const TQELCHPX* own = r->GetCHPX()) {
      shown = std::make_unique<TQELCHPX>(nullptr);
      shown->Assign(own, nullptr);
    }
    r = MakeInsertionPoint(ACP, true);
    if (!r) return;
    if (r->IsAtom()) r = runs->Insert(r->GetIndex() + 1);
    if (r->Len() == 0 && !r->GetCHPX()) r->SetCHPX(shown.get());
  }
  // The typed characters go into the stored text as typed: a run shown in
  // capitals keeps its own case.
  std::u16string t = r->GetRawText();
  const int64_t at = std::clamp<int64_t>(int64_t(ACP) - r->GetStartPos(), 0, int64_t(t.size()));
  t.insert(size_t(at), S);
  r->SetText(t);
  InvalidateFind();
  FireDirty();
}

TQELCharRun* TQELLogPara::InsertCharRun(int32_t ACP)
{
  TQELCharRuns* runs = FCharRuns.get();
  TQELCharRun* n = nullptr;
  if (ACP <= 1) {
    n = runs->Insert(0);
  } else if (ACP >= EndOfParaPos()) {
    n = runs->Add();
  } else {
    TQELCharRun* r = FindRun(runs, ACP, true);
    if (!r) {
      n = runs->Add();
    } else {
      int32_t at = r->GetIndex();
      if (ACP != r->GetStartPos() && r->IsNotAtom()) at = runs->SplitAndInsert(r, ACP)->GetIndex();
      n = runs->Insert(at);
    }
  }
  DoInheritCHPX(n);
  return n;
}

void TQELLogPara::InsertPlainText(int32_t ACharPos, const std::u16string& AText)
{
  TQELCharRun* r = InsertCharRun(ACharPos);
  // A run this operation made itself gets its text also under protection.
  r->SetRawText(AText);
  TQELCharRun* prev = r->Prev();
  if (prev && r->CanCombineLeft(prev) && TQELCharRuns::IsEqualCHPX(prev, r) && !prev->GetReadOnlyActive()) {
    prev->SetRawText(prev->GetRawText() + r->GetRawText());
    FCharRuns->TObjectList<TQELIndexObject>::Delete(r->GetIndex());
  }
  InvalidateFind();
  FireDirty();
}

void TQELLogPara::InsertFileText(int32_t ACharPos, const std::u16string& AText)
{
  TQELLogPara* para = this;
  int32_t pos = ACharPos;
  bool appending = false;
  std::u16string pending;
  auto flush = [&] {
    if (pending.empty()) return;
    if (appending) {
      para->AppendPlainText(pending);
    } else {
      para->InsertPlainText(pos, pending);
      pos += int32_t(pending.size());
    }
    pending.clear();
  };
  for (char16_t c : AText) {
    if (c == u'\t') {
      flush();
      if (appending) {
        para->AppendTab(1);
      } else {
        para->InsertTab(pos);
        ++pos;
      }
    } else if (c == u'\r') {
      flush();
      if (!FParas) break;
      para = FParas->InsertPara(para->GetIndex() + 1);
      appending = true;
    } else if (c >= 32) {
      pending += c;
    }
  }
  flush();
  if (para->Count() == 0) para->FCharRuns->Add();
}

namespace {
enum class TPlace { Tab, Break, CharRun, CharRuns };
}  // namespace

// Where a new atom or given runs go at ACP (see InsertTab ... InsertCharRuns).
static int32_t PlaceIndex(TQELLogPara* APara, TQELCharRuns* ARuns, int32_t ACP, TPlace AKind,
                          TQELCharRun** AAtomBefore)
{
  *AAtomBefore = nullptr;
  TQELCharRun* r = FindRun(ARuns, ACP, false);
  (void)APara;
  // Empty runs in front of a run stand at its start only: a place inside
  // the run is that run's own.
  if (r && r->Len() == 0 && !r->IsAtom() && ACP > r->GetStartPos()) r = FindRun(ARuns, ACP, true);
  if (!r) return ARuns->Count();
  if (r->IsAtom()) {
    // Past the paragraph's last atom (a page break ending it) is after it.
    const bool before = ACP <= r->GetStartPos();
    if (before && AKind == TPlace::CharRun) return r->GetIndex();
    if (before && AKind == TPlace::Break && r->Type_() == acrtTab) return r->GetIndex();
    *AAtomBefore = r;
    return r->GetIndex() + 1;
  }
  if (AKind == TPlace::CharRuns && ARuns->Count() == 1 && r->Len() == 1) return 0;
  TQELCharRun* right = ARuns->SplitAndInsert(r, ACP);
  return right ? right->GetIndex() : r->GetIndex() + 1;
}

// The format a tab or break put at ACP takes: an atom's just before it,
// else the one typing takes there (an empty run's waiting format, or the
// text run typing extends), as a typed character would.
static std::unique_ptr<TQELCHPX> AtomFormat(const TQELLogPara* APara, const TQELCharRun* AAtomBefore, int32_t ACP)
{
  const TQELCharRun* from = AAtomBefore;
  if (!from) {
    from = APara->TypingRun(ACP);
    if (from && from->Type_() != acrtText) from = nullptr;
  }
  const TQELCHPX* x = from ? from->GetCHPX() : nullptr;
  if (!x) return nullptr;
  auto copy = std::make_unique<TQELCHPX>(x->FCHP);
  copy->Assign(x, nullptr);
  return copy;
}

TQELCharRunTab* TQELLogPara::InsertTab(int32_t ACharPos)
{
  // The typing format is read before the place is made: making it may
  // split the run it comes from.
  std::unique_ptr<TQELCHPX> format = AtomFormat(this, nullptr, ACharPos);
  TQELCharRun* atom = nullptr;
  const int32_t at = PlaceIndex(this, FCharRuns.get(), ACharPos, TPlace::Tab, &atom);
  TQELCharRunTab* t = FCharRuns->InsertTab(at);
  if (atom) format = AtomFormat(this, atom, ACharPos);
  if (format) t->SetCHPX(format.get());
  InvalidateFind();
  FireDirty();
  return t;
}

TQELCharRunBreak* TQELLogPara::InsertBreak(TQELCharRunBreakType ABreakType, int32_t ACharPos)
{
  std::unique_ptr<TQELCHPX> format = AtomFormat(this, nullptr, ACharPos);
  TQELCharRun* atom = nullptr;
  const int32_t at = PlaceIndex(this, FCharRuns.get(), ACharPos, TPlace::Break, &atom);
  TQELCharRunBreak* b = FCharRuns->InsertBreak(ABreakType, at);
  if (atom) format = AtomFormat(this, atom, ACharPos);
  if (format) b->SetCHPX(format.get());
  InvalidateFind();
  FireDirty();
  return b;
}

TQELCharRun* TQELLogPara::InsertCharRun(int32_t ACP, TQELCharRun* ACR)
{
  if (!ACR) return nullptr;
  std::unique_ptr<TQELCharRun> keep(ACR);
  TQELCharRun* atom = nullptr;
  const int32_t at = PlaceIndex(this, FCharRuns.get(), ACP, TPlace::CharRun, &atom);
  TQELCharRun* r = FCharRuns->Insert(at, keep.release());
  InvalidateFind();
  FireDirty();
  return r;
}

void TQELLogPara::InsertCharRuns(int32_t ACP, TQELCharRuns* ARuns)
{
  if (!ARuns || ARuns == FCharRuns.get() || ARuns->Count() == 0) return;
  TQELCharRun* atom = nullptr;
  int32_t at = PlaceIndex(this, FCharRuns.get(), ACP, TPlace::CharRuns, &atom);
  FCharRuns->BeginUpdate();
  ARuns->BeginUpdate();
  while (ARuns->Count() > 0) {
    std::unique_ptr<TQELCharRun> r = ARuns->Detach(0);
    FCharRuns->Insert(std::min(at, FCharRuns->Count()), r.release());
    ++at;
  }
  ARuns->EndUpdate();
  FCharRuns->EndUpdate();
  InvalidateFind();
  FireDirty();
}

void TQELLogPara::AppendPlainText(const TQELCHPX* ACHPX, const std::u16string& AText)
{
  TQELCharRun* last = CRLast();
  const bool same = last && IsTextLike(last) && TQELCharRuns::IsSameFormat(last->GetCHPX(), ACHPX);
  if (same) {
    last->Append(AText);
  } else {
    TQELCharRun* r = FCharRuns->Add(ACHPX);
    r->SetRawText(AText);  // a fresh run gets its text also under protection
    DoInheritCHPX(r);
    if (!IsEmptyCHPX(ACHPX)) r->AddCHPX()->Merge(ACHPX);
  }
  if (Count() > 1) CRLast()->SetStartPos(GetItems(Count() - 2)->GetEndPos());
  InvalidateFind();
}

void TQELLogPara::AppendPlainText(const std::u16string& AText)
{
  TQELCHPX* temp = GetTempCHPX();
  AppendPlainText(IsEmptyCHPX(temp) ? nullptr : temp, AText);
}

TQELCharRun* TQELLogPara::AppendTextUncond(const TQELCHPX* ACHPX, const std::u16string& S)
{
  TQELCharRun* r = FCharRuns->Add(ACHPX);
  r->SetRawText(S);
  return r;
}

void TQELLogPara::AppendTab(int32_t ACount)
{
  for (int32_t i = 0; i < ACount; ++i) DoInheritCHPX(FCharRuns->AddTab());
}

void TQELLogPara::AppendTextWithTabs(std::u16string_view AText)
{
  std::u16string buf;
  for (char16_t c : AText) {
    if (c == u'\t') {
      if (!buf.empty()) AppendPlainText(buf);
      buf.clear();
      AppendTab(1);
    } else if (c >= 0x20) {
      buf += c;
    }
  }
  if (!buf.empty()) AppendPlainText(buf);
}

void TQELLogPara::AppendCharRun(TQELCharRun* ACR)
{
  if (!ACR) return;
  TQELCharRun* prev = CRLast();
  FCharRuns->Add(ACR);
  FCharRuns->Combine(prev, ACR);
}

void TQELLogPara::Append(const TQELLogPara* Para)
{
  if (!Para || Para == this) return;
  const int32_t n = Count();
  FCharRuns->Append(Para->FCharRuns.get());
  CombineSeam(n);
}

void TQELLogPara::Append(TQELCharRuns* ARuns)
{
  if (!ARuns || ARuns == FCharRuns.get()) return;
  const int32_t n = Count();
  FCharRuns->Add(ARuns);
  CombineSeam(n);
}

void TQELLogPara::CombineSeam(int32_t AIndex)
{
  // Only where the runs meet: those on each side stay as they were (a
  // paragraph joined again by an undo has its runs back one for one).
  if (AIndex >= 1 && AIndex < Count()) {
    int32_t lo, hi;
    SeamRange(AIndex, lo, hi);
    if (!GetItems(AIndex - 1)->IsAtom() && !GetItems(AIndex)->IsAtom()) FCharRuns->Combine(lo, hi);
    // The empty runs from the seam on go, but the last run.
    DropEmptyTextRuns(std::min(AIndex - 1, Count() - 1), true);
  }
  // The join may remove runs the laid-out rows still name.
  ForgetRemovedRuns();
}

void TQELLogPara::SetPlainText(const std::u16string& S)
{
  ClearText();
  FCharRuns->Add()->SetRawText(S);
  InvalidateFind();
}

void TQELLogPara::ClearText()
{
  FCharRuns->Clear();
  RemoveTabStops();
}

void TQELLogPara::Clear()
{
  FCharRuns->Clear();
  FPAPX->Clear();
  if (FSEP && FParas) FParas->SectionsChanged();
  FSEP.reset();
  FGraphics.reset();
  FFind.reset();
  FNumbText.clear();
  FName.clear();
  FRows->Clear();
}

TQELCharRun* TQELLogPara::SplitAndInsertCR(TQELCharRun* CR, int32_t CP1, int32_t CP2)
{
  if (!CR || CR->IsAtom()) return CR;
  const bool firstInside = CP1 > CR->GetStartPos() && CP1 <= CR->GetLastPos();
  const bool lastInside = CP2 < CR->GetLastPos();
  if (firstInside && lastInside) {
    TQELCharRun* mid = FCharRuns->SplitAndInsert(CR, CP1);
    FCharRuns->SplitAndInsert(mid, CP2 + 1);
    return mid;
  }
  if (firstInside) return FCharRuns->SplitAndInsert(CR, CP1);
  if (lastInside && CP2 + 1 > CR->GetStartPos()) {
    FCharRuns->SplitAndInsert(CR, CP2 + 1);
    return CR;
  }
  return CR;
}

void TQELLogPara::DeleteText(int32_t ACharPos1, int32_t ACharPos2, const TQELRevisionData* ARevision)
{
  if (Count() == 0 || ACharPos2 <= ACharPos1) return;
  TQELCharRuns* runs = FCharRuns.get();
  TQELRootData* root = Root();
  if (root && root->ProtectionEnforced()) {
    TQELCharRun* a = FindRun(runs, ACharPos1, true);
    TQELCharRun* b = FindRun(runs, ACharPos2, true);
    const int32_t i1 = a ? a->GetIndex() : 0;
    const int32_t i2 = b ? b->GetIndex() : Count() - 1;
    for (int32_t i = std::min(i1, i2); i <= std::max(i1, i2); ++i)
      if (GetItems(i)->GetReadOnlyActive()) return;
  }
  TQELCharRun* first = MakeInsertionPoint(ACharPos1, false);
  TQELCharRun* last = MakeInsertionPoint(ACharPos2, true);
  if (!first || !last || first->GetParent() != runs || last->GetParent() != runs) return;
  int32_t i1 = first->GetIndex();
  int32_t i2 = last->GetIndex();
  const TQELDeletionEndMarks* ends = TQELDeletionEndMarks::Current();
  if (ends) {
    while (i1 > 0 && ends->Take.count(runs->GetItems(i1 - 1))) --i1;
    while (i2 + 1 < Count() && ends->Take.count(runs->GetItems(i2 + 1))) ++i2;
  }
  // The runs after the range, to find where it was once it is done.
  const int32_t after = Count() - 1 - i2;
  // A paragraph whose every run goes keeps one, empty, in the format of
  // the first text deleted: otherwise the run it is given again inherits
  // the paragraph before's format, which text typed there then takes.
  std::unique_ptr<TQELCHPX> kept;
  for (int32_t i = std::max(i1, 0); i <= i2 && !kept; ++i) {
    const TQELCharRun* r = runs->GetItems(i);
    if (r->GetText().empty()) continue;
    if (const TQELCHPX* x = r->GetCHPX()) {
      kept = std::make_unique<TQELCHPX>(x->FCHP);
      kept->Assign(x, nullptr);
    }
    break;
  }
  if (i2 >= i1) {
    runs->BeginUpdate();
    for (int32_t i = i2; i >= i1; --i) {
      TQELCharRun* r = runs->GetItems(i);
      if (ends && ends->Keep.count(r)) continue;
      if (!ARevision) {
        runs->Delete(i);
        continue;
      }
      const TQELRevisionData* own = r->GetRevision();
      if (own && own->FRevType == artInsert && own->FAuthor == ARevision->FAuthor) {
        runs->Delete(i);  // the reviewer's own insertion simply goes
      } else if (own && own->Removes()) {
        // already on its way out: stays as it is
      } else {
        // Another reviewer's addition stays recorded under the deletion.
        std::unique_ptr<TQELRevisionData> rec = ARevision->Clone();
        if (own && own->Adds()) rec->FPrior = own->Clone();
        r->AddRevision(std::move(rec));
      }
    }
    runs->EndUpdate();
  }
  if (runs->Count() == 0) runs->Add(kept.get());
  // Runs join only where the deletion was: those the paragraph holds apart
  // elsewhere stay apart (its undo gives the paragraph back run for run).
  CombineCharRuns(std::max(0, i1 - 1), std::min(Count() - 1, Count() - after));
  InvalidateFind();
  FireDirty();
}

namespace {
thread_local const TQELDeletionEndMarks* tDeletionEndMarks = nullptr;
}

TQELDeletionEndMarks::TQELDeletionEndMarks() : FOuter(tDeletionEndMarks) { tDeletionEndMarks = this; }
TQELDeletionEndMarks::~TQELDeletionEndMarks() { tDeletionEndMarks = FOuter; }
const TQELDeletionEndMarks* TQELDeletionEndMarks::Current() { return tDeletionEndMarks; }

void TQELLogPara::ForgetRemovedRuns()
{
  // Laid-out rows point at runs; rows of runs just removed would dangle
  // until the next layout, and a caret move before it reads them.
  if (!FRows || FRows->Count() == 0) return;
  std::unordered_set<const TQELCharRun*> alive;
  for (int32_t i = 0; i < Count(); ++i) alive.insert(GetItems(i));
  for (int32_t i = 0; i < FRows->Count(); ++i) {
    TQELPhyRow* row = FRows->GetItems(i);
    if ((row->FCR1 && !alive.count(row->FCR1)) || (row->FCR2 && !alive.count(row->FCR2))) {
      row->FCR1 = nullptr;
      row->FCR2 = nullptr;
    }
  }
}

void TQELLogPara::CombineCharRuns()
{
  FCharRuns->Combine2();
  ForgetRemovedRuns();
}

void TQELLogPara::CombineCharRuns(int32_t AIndex1, int32_t AIndex2)
{
  // The range reaches over the empty text runs at its ends (a format
  // waiting there): the runs beyond them are its neighbours.
  int32_t lo = std::max(AIndex1, 0), hi = std::min(AIndex2, Count() - 1);
  while (lo > 0 && lo < Count() && IsEmptyTextRun(lo)) --lo;
  while (hi >= 0 && hi + 1 < Count() && IsEmptyTextRun(hi)) ++hi;
  if (lo < hi) {
    const int32_t before = Count();
    FCharRuns->Combine2(lo, hi);
    // Pieces of one change from a file (Combine2 leaves those apart) are
    // one change again within the range.
    hi -= before - Count();
    bool joined = false;
    FCharRuns->BeginUpdate();
    for (int32_t i = std::min(hi, Count() - 1) - 1; i >= lo; --i) joined = JoinRevisionPiece(i) || joined;
    FCharRuns->EndUpdate();
    if (joined) InvalidateFind();
  }
  // No empty text run stays beside others, as after a join of the whole
  // paragraph.
  DropEmptyTextRuns(0, false);
  ForgetRemovedRuns();
}

bool TQELLogPara::IsEmptyTextRun(int32_t AIndex) const
{
  return GetItems(AIndex)->Type_() == acrtText && GetItems(AIndex)->GetRawText().empty();
}

void TQELLogPara::SeamRange(int32_t AIndex, int32_t& ALo, int32_t& AHi) const
{
  // The seam reaches over the empty text runs on both sides of it.
  ALo = AIndex - 1;
  AHi = AIndex;
  while (ALo > 0 && IsEmptyTextRun(ALo)) --ALo;
  while (AHi + 1 < Count() && IsEmptyTextRun(AHi)) ++AHi;
}

void TQELLogPara::DropEmptyTextRuns(int32_t AFrom, bool AKeepLast)
{
  auto empty = [this](int32_t i) {
    const TQELCharRun* r = GetItems(i);
    return r->Type_() == acrtText && r->GetRawText().empty() && !r->GetReadOnlyActive();
  };
  bool other = false;
  for (int32_t i = 0; i < Count() && !other; ++i) other = !empty(i);
  const int32_t last = Count() - (AKeepLast || !other ? 2 : 1);
  bool dropped = false;
  FCharRuns->BeginUpdate();
  for (int32_t i = last; i >= std::max(AFrom, 0); --i)
    if (empty(i)) {
      FCharRuns->TObjectList<TQELIndexObject>::Delete(i);
      dropped = true;
    }
  FCharRuns->EndUpdate();
  if (dropped) ForgetRemovedRuns();
}

void TQELLogPara::CombineCharRunsAt(int32_t AIndex)
{
  if (AIndex >= 1 && AIndex < Count()) {
    int32_t lo, hi;
    SeamRange(AIndex, lo, hi);
    const int32_t before = Count();
    FCharRuns->Combine2(lo, hi);
    ForgetRemovedRuns();
    // Left apart by Combine2 (a file's change and its piece): joined as
    // pieces of one change.
    if (Count() != before - (hi - lo) && lo + 1 < Count()) CombineRevisionPieces(lo + 1);
  }
  // No empty text run stays beside others (one of a paragraph of only
  // empty runs does), as a join of the whole paragraph would leave it.
  DropEmptyTextRuns(0, false);
}

bool TQELLogPara::JoinRevisionPiece(int32_t AIndex)
{
  auto same = [](const TQELRevisionData* A, const TQELRevisionData* B) {
    if (!A || !B) return A == B;
    if (!A->Equal(B)) return false;
    return (!A->FPrior && !B->FPrior) || (A->FPrior && B->FPrior && A->FPrior->Equal(B->FPrior.get()));
  };
  TQELCharRun* a = GetItems(AIndex);
  TQELCharRun* b = GetItems(AIndex + 1);
  if (a->Type_() != acrtText || b->Type_() != acrtText || !a->GetRevision() || !same(a->GetRevision(), b->GetRevision()) ||
      !same(a->GetRevisionCHPX(), b->GetRevisionCHPX()) || !TQELCharRuns::IsEqualCHPX(a, b) ||
      a->GetReadOnlyActive() || b->GetReadOnlyActive())
    return false;
  a->SetRawText(a->GetRawText() + b->GetRawText());
  FCharRuns->TObjectList<TQELIndexObject>::Delete(AIndex + 1);
  return true;
}

void TQELLogPara::CombineRevisionPieces(int32_t AIndex)
{
  bool joined = false;
  FCharRuns->BeginUpdate();
  if (AIndex >= 0) {
    if (AIndex >= 1 && AIndex < Count()) joined = JoinRevisionPiece(AIndex - 1);
  } else {
    for (int32_t i = Count() - 2; i >= 0; --i) joined = JoinRevisionPiece(i) || joined;
  }
  FCharRuns->EndUpdate();
  if (!joined) return;
  ForgetRemovedRuns();
  InvalidateFind();
  FireDirty();
}

void TQELLogPara::DeleteTextToEnd(int32_t ACharPos) { DeleteText(ACharPos, Len() + 1, nullptr); }

void TQELLogPara::Assign(const TQELLogPara* APara, bool AAssignText)
{
  if (!APara || APara == this) return;
  TQELRootData* root = Root();
  TQELRootData* srcRoot = APara->Root();
  if (AAssignText) {
    FCharRuns->Assign(APara->FCharRuns.get());
    FPilcrow = APara->FPilcrow;
  }
  if (APara->FPAPX && APara->FPAPX->Count() > 0) {
    TQELStyles* styles = root ? root->FStyles : nullptr;
    TQELStyles* srcStyles = srcRoot ? srcRoot->FStyles : nullptr;
    if (styles && srcStyles && styles != srcStyles)
      AddPAPX()->Assign(APara->FPAPX.get(), styles, srcStyles);
    else
      AddPAPX()->Assign(APara->FPAPX.get(), nullptr);
  }
  if (APara->FSEP) {
    auto sep = std::make_unique<TQELSEP>(root ? root->FMasterSEP : nullptr, root ? root->FDOP : nullptr);
    sep->Assign(APara->FSEP.get());
    FSEP = std::move(sep);
    if (FParas) FParas->SectionsChanged();
  }
  if (FParas && APara->FGraphics && APara->FGraphics->Count() > 0) {
    FGraphics = std::make_unique<TQELGraphicObjList>(root ? root->FPictures : nullptr,
                                                     root ? root->FShapeTypes : nullptr, true);
    FGraphics->Assign(APara->FGraphics.get());
    const bool sameCount = FGraphics->Count() == APara->FGraphics->Count();
    for (int32_t i = 0; i < FGraphics->Count(); ++i) {
      TQELGraphicObj* g = FGraphics->GetItems(i);
      g->FOwner = this;
      auto* rot = dynamic_cast<TQELGraphicRotate*>(g);
      if (g->Type_() > agtLine && rot && rot->GetTextBox() && FIterator) {
        TQELGrTextBox* src = nullptr;
        if (AAssignText && sameCount)
          if (auto* srot = dynamic_cast<TQELGraphicRotate*>(APara->FGraphics->GetItems(i))) src = srot->GetTextBox();
        FIterator->DoAddTextBox(this, rot->GetTextBox(), src);
      }
    }
  }
  FireDirty();
}

void TQELLogPara::Insert(int32_t ADestCharPos, TQELLogPara* ASrcPara, int32_t ASrcCharPos1, int32_t ASrcCharPos2)
{
  if (!ASrcPara || ASrcPara == this || ASrcCharPos2 <= ASrcCharPos1) return;
  if (!FindRun(FCharRuns.get(), ADestCharPos, true)) return;
  TQELCharRun* s1 = ASrcPara->MakeInsertionPoint(ASrcCharPos1, false);
  TQELCharRun* s2 = ASrcPara->MakeInsertionPoint(ASrcCharPos2, true);
  if (!s1 || !s2) return;
  TQELCharRun* left = MakeInsertionPoint(ADestCharPos, true);
  if (!left) return;
  // After the left part, so that the copy lands at ADestCharPos.
  const int32_t base = left->GetIndex() + 1;
  FCharRuns->BeginUpdate();
  for (int32_t i = s1->GetIndex(); i <= s2->GetIndex(); ++i)
    FCharRuns->Insert(base + (i - s1->GetIndex()),
                      CopyRunPiece(FCharRuns.get(), ASrcPara->GetItems(i), 0, 0, true).release());
  FCharRuns->EndUpdate();
  CombineCharRuns();
  ASrcPara->CombineCharRuns();
  InvalidateFind();
  FireDirty();
}

// ============================================================================
// Formatting
// ============================================================================

void TQELLogPara::FormatAll(const TQELCHPX* ACHPX)
{
  if (IsEmptyCHPX(ACHPX)) return;
  for (int32_t i = 0; i < Count(); ++i) {
    TQELCharRun* r = GetItems(i);
    r->AddCHPX()->Merge(ACHPX);
    r->GetCHPX()->CheckTextTransform();
    r->DeleteCHPXIfEmpty();
    FireDirty();
  }
  FCharRuns->Combine2(0, Count() - 1);
  ForgetRemovedRuns();
}

void TQELLogPara::FormatRange(const TQELCHPX* ACHPX, int32_t CP1, int32_t CP2)
{
  if (!ACHPX) return;
  if (CP1 == CP2) {
    // An empty run carries the format for text typed there.
    TQELCharRun* left = MakeInsertionPoint(CP1, true);
    if (!left) return;
    TQELCharRun* r = FCharRuns->Insert(left->GetIndex() + 1);
    r->SetCHPX(left->GetCHPX());
    r->AddCHPX()->Merge(ACHPX);
    r->GetCHPX()->CheckTextTransform();
    FireDirty();
    return;
  }
  TQELCharRun* first = MakeInsertionPoint(CP1, false);
  TQELCharRun* last = MakeInsertionPoint(CP2, true);
  if (!first || !last) return;
  for (int32_t i = first->GetIndex(); i <= last->GetIndex() && i < Count(); ++i) {
    TQELCharRun* r = GetItems(i);
    r->AddCHPX()->Merge(ACHPX);
    r->GetCHPX()->CheckTextTransform();
    r->DeleteCHPXIfEmpty();
  }
  FCharRuns->Sync(0);
  ForgetRemovedRuns();
  FireDirty();
}

void TQELLogPara::FormatAllUncond(const TQELCHPX* ACHPX)
{
  if (IsEmptyCHPX(ACHPX)) return;
  for (int32_t i = 0; i < Count(); ++i) GetItems(i)->SetCHPX(ACHPX);
  FCharRuns->Combine2(0, Count() - 1);
  ForgetRemovedRuns();
  FireDirty();
}

void TQELLogPara::FormatRangeUncond(const TQELCHPX* ACHPX, int32_t ACharPos1, int32_t ACharPos2)
{
  if (IsEmptyCHPX(ACHPX)) return;
  if (!FindRun(FCharRuns.get(), ACharPos1, true) || !FindRun(FCharRuns.get(), ACharPos2, true)) return;
  TQELCharRun* first = MakeInsertionPoint(ACharPos1, false);
  TQELCharRun* last = MakeInsertionPoint(ACharPos2, true);
  if (!first || !last) return;
  const int32_t i1 = first->GetIndex(), i2 = last->GetIndex();
  for (int32_t i = i1; i <= i2 && i < Count(); ++i) GetItems(i)->SetCHPX(ACHPX);
  FCharRuns->Combine2(std::max(0, i1 - 1), std::min(Count() - 1, i2 + 1));
  ForgetRemovedRuns();
  FireDirty();
}

void TQELLogPara::SetFormat(const TQELCHPX* ACHPX, int32_t ACharPos)
{
  if (IsEmptyCHPX(ACHPX)) return;
  TQELCharRun* run = FindRun(FCharRuns.get(), ACharPos, true);
  // The run found for a position past the end is the last one: only a run
  // that really holds ACharPos is changed.
  if (!run || ACharPos < run->GetStartPos() || ACharPos > run->GetLastPos()) return;
  run->SetCHPX(ACHPX);
  const int32_t i = run->GetIndex();
  FCharRuns->Combine2(std::max(0, i - 1), std::min(Count() - 1, i + 1));
  FireDirty();
}

bool TQELLogPara::FormatWord(const TQELCHPX* ACHPX, int32_t ACharPos)
{
  int32_t p1 = 0, p2 = 0;
  TQELCharRun *cr1 = nullptr, *cr2 = nullptr;
  if (!WordAtPos(ACharPos, p1, p2, cr1, cr2)) return false;
  const char16_t before = cr1->CPGetChar(ACharPos - 1);
  if (before == 0 || CharIsWhitespace(before)) return false;
  if (CharIsWhitespace(CharAtPos(p2))) ++p2;
  FormatRange(ACHPX, p1, p2);
  return true;
}

void TQELLogPara::ApplyRevision(const TQELRevisionData* ARevision)
{
  if (!ARevision) return;
  for (int32_t i = 0; i < Count(); ++i) GetItems(i)->AddRevision(ARevision->Clone());
  FireDirty();
}

void TQELLogPara::ApplyRevision(const TQELRevisionData* ARevision, int32_t ACharPos1, int32_t ACharPos2)
{
  if (!ARevision) return;
  TQELCharRun* first = MakeInsertionPoint(ACharPos1, false);
  TQELCharRun* last = MakeInsertionPoint(ACharPos2, true);
  if (!first || !last) return;
  const int32_t i1 = first->GetIndex(), i2 = last->GetIndex();
  // The range's characters are marked, not the marks without a place that
  // stand before its first one or after its last one (those ending a
  // paragraph that text typed there went in before, those starting one
  // that text typed at its start went in after).
  int32_t firstText = -1, lastText = i1;
  for (int32_t i = i1; i <= i2 && i < Count(); ++i)
    if (GetItems(i)->Len() > 0) {
      if (firstText < 0) firstText = i;
      lastText = i;
    }
  for (int32_t i = i1; i <= i2 && i < Count(); ++i) {
    TQELCharRun* r = GetItems(i);
    if ((i > lastText || i < firstText) && r->Len() == 0 && !r->CanDelete()) continue;
    r->AddRevision(ARevision->Clone());
  }
  FCharRuns->Combine2(std::max(0, i1 - 1), std::min(Count() - 1, i2 + 1));
  ForgetRemovedRuns();
  FireDirty();
}

void TQELLogPara::UseStyle(TQELCharRun* ACR, const std::u16string& AStyleName)
{
  TQELRootData* root = Root();
  if (!ACR || !root || !root->FStyles) return;
  TQELStyle* s = root->FStyles->FindByName(AStyleName, astCharRun);
  if (!s) s = root->FStyles->Find(AStyleName);
  auto* cs = dynamic_cast<TQELCharStyle*>(s);
  if (!cs) return;
  TQELCHPX* x = ACR->AddCHPX();
  if (x->Find(zociStyle) >= 0 && x->GetStyle()) {
    if (cs->FCHPX) x->Merge(cs->FCHPX.get());
  } else {
    x->SetStyle(cs);
  }
}

void TQELLogPara::DoInheritCHPX(TQELCharRun* ACR)
{
  TQELRootData* root = Root();
  if (!ACR || !root || !root->FInheritCHPX) return;
  auto skip = [](const TQELCharRun* R) { return R->Type_() == acrtFootnote || R->Type_() == acrtFootnoteRef; };
  const TQELCharRun* src = nullptr;
  for (int32_t i = ACR->GetIndex() - 1; i >= 0 && !src; --i)
    if (!skip(GetItems(i))) src = GetItems(i);
  if (!src) {
    if (TQELLogPara* prev = Prevpara())
      for (int32_t i = prev->Count() - 1; i >= 0 && !src; --i)
        if (!skip(prev->GetItems(i))) src = prev->GetItems(i);
  }
  if (src && src->GetCHPX()) {
    ACR->AddCHPX()->Inherit(src->GetCHPX());
    ACR->GetCHPX()->CheckTextTransform();
  }
}

// ============================================================================
// Properties
// ============================================================================

TQELPAPX* TQELLogPara::AddPAPX()
{
  if (!FPAPX) {
    TQELRootData* root = Root();
    FPAPX = std::make_unique<TQELPAPX>(root ? root->FMasterPAP : nullptr);
  }
  return FPAPX.get();
}

void TQELLogPara::TakeSectionBreak(TQELLogPara* AOther)
{
  if (!AOther || AOther == this || !AOther->FSEP || FSEP) return;
  FSEP = std::move(AOther->FSEP);
  if (FParas) FParas->SectionsChanged();
}

TQELSEP* TQELLogPara::AddSEP(TQELSEP* AMasterSEP, std::unique_ptr<TQELSEP> ASEP, TQELSEPType AType)
{
  if (FParas) FParas->SectionsChanged();
  if (ASEP) {
    FSEP = std::move(ASEP);
  } else {
    TQELRootData* root = Root();
    FSEP = std::make_unique<TQELSEP>(AMasterSEP, root ? root->FDOP : nullptr);
    FSEP->FType = AType;
  }
  return FSEP.get();
}

void TQELLogPara::ClearSEP()
{
  if (FSEP && FParas) FParas->SectionsChanged();
  FSEP.reset();
}

TQELSEP* TQELLogPara::FindPrevSEP() const
{
  if (FSEP) return FSEP.get();
  if (!FParas) return nullptr;
  // The last paragraph with a section before this one's position.
  const auto& sections = FParas->SectionParas();
  const int32_t before = std::min(FIndex, FParas->Count());
  auto it = std::lower_bound(sections.begin(), sections.end(), before,
                             [](const TQELLogParasBase::TSectionPara& S, int32_t I) { return S.Index < I; });
  return it == sections.begin() ? nullptr : std::prev(it)->Para->GetSEP();
}

TQELSEP* TQELLogPara::FindNextSEP() const
{
  if (FSEP) return FSEP.get();
  if (!FParas) return nullptr;
  // The first paragraph with a section after this one's position.
  const auto& sections = FParas->SectionParas();
  const int32_t after = std::max(0, FIndex + 1);
  auto it = std::lower_bound(sections.begin(), sections.end(), after,
                             [](const TQELLogParasBase::TSectionPara& S, int32_t I) { return S.Index < I; });
  return it == sections.end() ? nullptr : it->Para->GetSEP();
}

TQELTabStops* TQELLogPara::AddTabStops()
{
  TQELRootData* root = Root();
  return AddPAPX()->AddTabStops(root ? root->FDOP : nullptr);
}

void TQELLogPara::RemoveTabStops()
{
  if (FPAPX) FPAPX->RemoveTabStops();
}

TQELTabStops* TQELLogPara::GetTabStops() const { return FPAPX ? FPAPX->GetTabStops() : nullptr; }

void TQELLogPara::GetTabs(double APaperWidth, std::vector<double>& ATabs) const
{
  ATabs.clear();
  const TQELTabStops* own = GetTabStops();
  if (own && own->Count() > 0) {
    for (int32_t i = 0; i < own->Count(); ++i) {
      if (own->GetItems(i)->FAlignment == atsaClear) continue;
      if (own->GetItems(i)->FPosition > APaperWidth) break;
      ATabs.push_back(own->GetItems(i)->FPosition);
    }
    return;
  }
  TQELRootData* root = Root();
  const double w = root && root->FDOP ? root->FDOP->GetTabWidth() : 0;
  ATabs.push_back(0);
  if (w <= 0) return;
  for (double x = w; x <= APaperWidth; x += w) ATabs.push_back(x);
}

void TQELLogPara::CollectTabStops(std::vector<const TQELTabStop*>& AStops) const
{
  AStops.clear();
  const TQELPAPX* papx = FPAPX.get();
  if (!papx) return;
  // The style chain from the style the others are based on to the
  // paragraph's own style, then the paragraph: each adds its stops, its
  // clear stops take away what lies at their positions, a stop replaces
  // one at its position.
  std::vector<const TQELTabStops*> layers;
  const TQELStyle* s = papx->GetStyle();
  for (int32_t steps = s ? s->ChainLimit() : 0; s && steps > 0; s = s->FBasedOn, --steps)
    if (const auto* style = dynamic_cast<const TQELParaStyle*>(s); style && style->FPAPX)
      if (const TQELTabStops* stops = style->FPAPX->GetTabStops()) layers.push_back(stops);
  std::reverse(layers.begin(), layers.end());
  if (const TQELTabStops* own = papx->GetTabStops()) layers.push_back(own);
  for (const TQELTabStops* layer : layers)
    for (int32_t i = 0; i < layer->Count(); ++i) {
      const TQELTabStop* stop = layer->GetItems(i);
      if (!std::isfinite(stop->FPosition)) continue;
      std::erase_if(AStops, [&](const TQELTabStop* A) { return std::abs(A->FPosition - stop->FPosition) < 0.1; });
      if (stop->FAlignment != atsaClear) AStops.push_back(stop);
    }
  std::stable_sort(AStops.begin(), AStops.end(),
                   [](const TQELTabStop* A, const TQELTabStop* B) { return A->FPosition < B->FPosition; });
}

double TQELLogPara::TabIndentLeft() const
{
  const TQELPAPX* papx = FPAPX.get();
  if (!papx) return 0;
  // As the line breaker indents the text: a list level's left indent
  // stands in for the style's unless the paragraph states one of its own.
  double own = 0;
  if (const TQELNumberingBase* num = papx->GetNumbering())
    if (const TQELPAPX* level = num->GetLevelPAPX())
      if (!(papx->GetValue(zopiIndentLeft, own) && own != 0) &&
          (level->Find(zopiIndentLeft) >= 0 || level->GetIndentLeft() != 0))
        return level->GetIndentLeft();
  return papx->GetStyledIndentLeft();
}

const TQELTabStop* TQELLogPara::MapTab(double AWidth, double& APixelPos, bool AIsFirstTabAndFirstRow)
{
  TQELRootData* root = Root();
  const double k = (root ? root->FPPIX : 96) / 72.0;
  TQELDOP* dop = root ? root->FDOP : nullptr;
  const TQELTabStop* answer = dop ? dop->FDefTab.get() : nullptr;
  // Laying out reads the paragraph's properties and makes none (made while
  // changes are tracked, a set would count as a format change).
  const TQELPAPX* papx = FPAPX.get();
  const TQELTabStops* own = papx ? papx->GetTabStops() : nullptr;
  bool ownStops = false;
  for (int32_t i = 0; own && i < own->Count() && !ownStops; ++i) ownStops = own->GetItems(i)->FAlignment != atsaClear;
  if (AIsFirstTabAndFirstRow && papx && papx->Count() > 0 && !ownStops && papx->GetStyledIndentHanging() != 0 &&
      papx->GetStyledIndentLeft() != 0 && FParas) {
    // A hanging first line: its first tab goes to the left indent.
    TQELTabStop* temp = FParas->GetTempTabStop();
    temp->FPosition = papx->GetStyledIndentLeft();
    APixelPos += k * papx->GetStyledIndentLeft();
    return temp;
  }
  APixelPos = 0;
  // Stops are measured from the page's text edge, the row from the left
  // indent the text stands at (a list level's when the paragraph takes it).
  std::vector<const TQELTabStop*> stops;
  CollectTabStops(stops);
  const double left = TabIndentLeft();
  const double step = k * (dop ? dop->GetTabWidth() : 0);
  size_t i = 0;
  while (APixelPos <= AWidth + 0.0001) {
    if (i < stops.size()) {
      const TQELTabStop* stop = stops[i++];
      APixelPos = k * (stop->FPosition - left);
      answer = stop;
    } else {
      if (step <= 0) break;  // no default interval: nothing further to reach
      APixelPos += step;
      answer = dop->FDefTab.get();
    }
  }
  return answer;
}

const TQELTabStop* TQELLogPara::MapTab(const TQELCharRunTab* ATab, double ARowWidth, double AWidth,
                                       double& APixelPos, bool AIsFirstTabAndFirstRow)
{
  if (!ATab || !ATab->FPositional || !FParas) return MapTab(AWidth, APixelPos, AIsFirstTabAndFirstRow);
  const TQELPositionalTab& tab = *ATab->FPositional;
  TQELRootData* root = Root();
  const double k = (root ? root->FPPIX : 96) / 72.0;
  const double indent = TabIndentLeft();
  // The row starts at the left indent; the margins lie the indents beyond.
  double left = 0, right = std::max(ARowWidth, 0.0);
  if (!tab.RelativeToIndent) {
    const TQELParaData* data = FRows ? FRows->FParaData.get() : nullptr;
    left = -k * std::max(indent, 0.0);
    right += k * (data ? std::max(data->FIndentRight, 0.0) : 0.0);
  }
  double at = left;
  if (tab.Alignment == atsaRight)
    at = right;
  else if (tab.Alignment == atsaCenter)
    at = (left + right) / 2;
  TQELTabStop* stop = FParas->GetTempTabStop();
  stop->FAlignment = tab.Alignment;
  stop->FLeader = tab.Leader;
  if (!(at >= AWidth)) {
    at = AWidth;
    stop->FAlignment = atsaLeft;
  }
  stop->FPosition = indent + at / k;
  APixelPos = at;
  return stop;
}

void TQELLogPara::SetupParaData(TQELParaData* AParaData) const
{
  if (!AParaData) return;
  TQELRootData* root = Root();
  AParaData->Reset(root ? root->FMasterPAP : nullptr);
  // In a table cell the table style's paragraph formatting comes between
  // the document's and the paragraph's own; a table without any style
  // starts its paragraphs with no space before or after.
  if (FIterator && FIterator->GetTableCell()) {
    TQELTableStyleParts parts;
    if (const TQELTableStyle* style = FIterator->GetTableStyle(parts)) {
      // The whole table's sets, then those of the parts that reach the
      // cell; the character sets are kept for the runs.
      style->VisitParts(parts, [&](const TQELTableStyle& AStyle, const TQELTableStyleProp* APart) {
        if (const TQELPAPX* p = APart ? APart->FPAPX.get() : AStyle.FPAPX.get()) AParaData->Apply(p);
        if (const TQELCHPX* c = APart ? APart->FCHPX.get() : AStyle.FCHPX.get(); c && c->Count() > 0)
          AParaData->FTableCHPX.push_back(c);
      });
    } else {
      AParaData->FSpaceBefore = 0;
      AParaData->FSpaceAfter = 0;
    }
  }
  AParaData->Apply(FPAPX.get());
  if (FPAPX)
    if (TQELNumberingBase* num = FPAPX->GetNumbering())
      if (TQELPAPX* level = num->GetLevelPAPX()) AParaData->Apply(level);
}

TQELGraphicObj* TQELLogPara::AddGraphic(std::unique_ptr<TQELGraphicObj> AGraphic)
{
  if (!AGraphic) return nullptr;
  if (!FGraphics) {
    TQELRootData* root = Root();
    FGraphics = std::make_unique<TQELGraphicObjList>(root ? root->FPictures : nullptr,
                                                     root ? root->FShapeTypes : nullptr, true);
  }
  TQELGraphicObj* g = AGraphic.get();
  g->FOwner = this;
  FGraphics->Add(AGraphic.release());
  FireDirty();
  return g;
}

std::unique_ptr<TQELGraphicObj> TQELLogPara::SnatchGraphic(TQELGraphicObj* AGraphic)
{
  if (!FGraphics || !AGraphic || !FGraphics->Snatch(AGraphic)) return nullptr;
  if (FGraphics->Count() == 0) FGraphics.reset();
  AGraphic->FOwner = nullptr;
  return std::unique_ptr<TQELGraphicObj>(AGraphic);
}

TQELParaFrame* TQELLogPara::AddFrame()
{
  if (!FFrame) FFrame = std::make_unique<TQELParaFrame>();
  return FFrame.get();
}

// ============================================================================
// Words and character classes
// ============================================================================

bool TQELLogPara::FindNextWord(int32_t& CP) const
{
  const int32_t end = EndOfParaPos();
  if (Count() == 0 || CP >= end) return false;
  TQELCharRun* r = FindRun(FCharRuns.get(), CP, true);
  if (!r) return false;
  if (IsTextLike(r)) {
    int32_t p = CP;
    while (p < end && !CharIsWhitespace(CharAtPos(p))) ++p;
    while (p < end && CharIsWhitespace(CharAtPos(p))) ++p;
    CP = p;
    return true;
  }
  if (r->Next()) {
    ++CP;
    return true;
  }
  return false;
}

bool TQELLogPara::FindPrevWord(int32_t& CP) const
{
  if (Count() == 0 || CP <= 1) return false;
  TQELCharRun* r = FindRun(FCharRuns.get(), CP, true);
  if (!r) return false;
  if (IsTextLike(r)) {
    int32_t p = CP - 1;
    while (p >= 1 && CharIsWhitespace(CharAtPos(p))) --p;
    while (p >= 1 && !CharIsWhitespace(CharAtPos(p))) --p;
    CP = p + 1;
    return true;
  }
  if (r->Prev()) {
    --CP;
    return true;
  }
  return false;
}

bool TQELLogPara::WordAtPos(int32_t CP, int32_t& P1, int32_t& P2, TQELCharRun*& CR1, TQELCharRun*& CR2) const
{
  TQELCharRun* r = FindRun(FCharRuns.get(), CP, true);
  if (!r || CP >= EndOfParaPos()) return false;
  P1 = P2 = CP;
  CR1 = FCharRuns->FindBeginningOfWord(P1, r);
  CR2 = FCharRuns->FindEndOfWord(P2, r);
  return CR1 && CR2;
}

bool TQELLogPara::WordAtPos(int32_t CP, int32_t& CP1, int32_t& CP2) const
{
  TQELCharRun *a = nullptr, *b = nullptr;
  return WordAtPos(CP, CP1, CP2, a, b);
}

namespace {
bool OfClass(TQELCharType AType, char16_t C)
{
  switch (AType) {
    case actWhitespace: return CharIsWhitespace(C);
    case actNotWhitespace: return !CharIsWhitespace(C);
    case actBreak: return CharIsBreakingChar(C);
    case actPunctuation: return CharIsPunctuation(C) || CharIsWhitespace(C);
    case actNotPunctuation: return !CharIsPunctuation(C) && !CharIsWhitespace(C);
    default: return false;
  }
}
}  // namespace

bool TQELLogPara::FindFirstCharOfCharType(TQELCharType ACharType, int32_t& ACharPos) const
{
  const int32_t end = EndOfParaPos();
  if (end == 0) return false;
  ACharPos = std::clamp(ACharPos, 1, end);
  if (ACharPos < end && OfClass(ACharType, CharAtPos(ACharPos))) {
    while (ACharPos >= 1 && OfClass(ACharType, CharAtPos(ACharPos))) --ACharPos;
    ACharPos = std::min(ACharPos + 1, end);
  } else {
    while (ACharPos < end && !OfClass(ACharType, CharAtPos(ACharPos))) ++ACharPos;
  }
  return ACharPos < end && OfClass(ACharType, CharAtPos(ACharPos));
}

bool TQELLogPara::FindLastCharOfCharType(TQELCharType ACharType, int32_t& ACharPos) const
{
  const int32_t end = EndOfParaPos();
  if (end == 0) return false;
  ACharPos = std::clamp(ACharPos, 1, end);
  if (ACharPos < end && OfClass(ACharType, CharAtPos(ACharPos))) {
    while (ACharPos < end && OfClass(ACharType, CharAtPos(ACharPos))) ++ACharPos;
    ACharPos = std::max(ACharPos - 1, 1);
  } else {
    while (ACharPos >= 1 && !OfClass(ACharType, CharAtPos(ACharPos))) --ACharPos;
  }
  return ACharPos > 0;
}
