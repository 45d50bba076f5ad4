#include "QEL/document/QELRevision.h"

#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <unordered_map>
#include <vector>

#include "Platform/DateTime.h"
#include "Platform/QELException.h"
#include "Platform/Strings.h"
#include "QEL/document/QELLogParas_Selection.h"
#include "QEL/foundation/QELCHP.h"
#include "QEL/foundation/QELPAP.h"

const std::array<uint32_t, 13> QELRevisionAuthorColor = {0xFF0000, 0x0000FF, 0x800000, 0x008380, 0xA4A000,
                                                         0x808080, 0xFF0101, 0x0101FF, 0x800080, 0xC85100,
                                                         0x008380, 0x1D5701, 0x8C8901};

namespace {

// One run of the document in reading order.
struct TRunEntry {
  TQELLogPara* Para;
  TQELCharRun* Run;
  bool ParaChanged;  // the first run of its paragraph
};

// Every run of AParas in reading order (cells and nested tables included).
// Every cell is walked, merged ones too: the editor's reading order steps
// over a merged cell, but its paragraph may still hold marked runs (a move
// range that ends after a table's last row ends in that row's last cell).
// Only pointers are gathered, so the result can be used to check whether a
// range still stands in the document without touching what it points to.
std::vector<TRunEntry> WalkRuns(TQELLogParas* AParas)
{
  std::vector<TRunEntry> res;
  if (!AParas) return res;
  // Containers being walked, each with its next item; a table's cells are
  // stacked last to first so that the first is walked next. The stack holds
  // no more than the cells of the tables being walked.
  std::vector<std::pair<TQELLogParas*, int32_t>> stack{{AParas, 0}};
  while (!stack.empty()) {
    auto& [paras, next] = stack.back();
    if (!paras || next >= paras->Count()) {
      stack.pop_back();
      continue;
    }
    TQELLogParaItem* item = paras->GetItems(next++);
    if (auto* para = dynamic_cast<TQELLogPara*>(item)) {
      // A paragraph without runs is stepped over.
      for (int32_t k = 0; k < para->Count(); ++k) res.push_back({para, para->GetItems(k), k == 0});
    } else if (auto* table = dynamic_cast<TQELTable*>(item)) {
      for (int32_t r = table->Count() - 1; r >= 0; --r) {
        TQELTableRow* row = table->GetRows(r);
        for (int32_t c = row ? row->Count() - 1 : -1; c >= 0; --c)
          if (TQELTableCell* cell = row->GetCells(c)) stack.emplace_back(cell->GetParas(), 0);
      }
    }
  }
  return res;
}

// The body (outermost container) APara stands in.
TQELLogParas* OutermostParas(TQELLogPara* APara)
{
  auto* ps = static_cast<TQELLogParas*>(APara->GetParas());
  // The chain of enclosing tables is finite; the guard stops a broken one.
  for (int guard = 0; ps && guard < 100000; ++guard) {
    TQELLogParaIterator* it = ps->GetIterator();
    TQELLogParaItem* owner = it ? it->GetOwnerItem() : nullptr;
    if (!owner) break;
    ps = static_cast<TQELLogParas*>(owner->GetParas());
  }
  return ps;
}

std::string EnvValue(const char* AName)
{
  const char* v = std::getenv(AName);
  return v ? std::string(v) : std::string();
}

// A format change is undone: the exceptions AOwn go back to the set the
// record kept from before the change (its member AFormer); without one only
// the record goes.
template <class TSet, class TRecord>
void RestoreFormer(TSet* AOwn, std::unique_ptr<TSet> TRecord::*AFormer)
{
  if (!AOwn) return;
  auto* rev = dynamic_cast<TRecord*>(AOwn->GetRevision());
  if (rev && rev->*AFormer) {
    // Copied out first: the former set belongs to the record that goes when
    // AOwn is overwritten. The carrier has no resolved record, so making it
    // announces no new set (which would be tracked as a change).
    TSet former(nullptr);
    former.Assign((rev->*AFormer).get(), nullptr);
    AOwn->Assign(&former, nullptr);
  }
  AOwn->RemoveRevision();
}

// Takes out a paragraph that lost its last run; the only item of its
// container keeps an empty run instead (a container is never empty), and
// so does a last paragraph after a table (a container ends with a
// paragraph). Answers whether the paragraph is gone.
bool DropIfEmpty(TQELLogPara* APara)
{
  if (APara->Count() > 0) return false;
  auto* paras = static_cast<TQELLogParas*>(APara->GetParas());
  const int32_t at = paras ? APara->GetIndex() : -1;
  const bool lastAfterTable = paras && at == paras->Count() - 1 && at > 0 && paras->GetItems(at - 1)->Type_() != alptPara;
  if (paras && paras->Count() > 1 && !lastAfterTable) {
    paras->Delete(at);
    return true;
  }
  APara->AppendPlainText(std::u16string());
  return false;
}

// Index of ACR among APara's runs, -1 when it is not there any more (found
// by address only, so a freed run is never touched).
int32_t IndexIn(const TQELLogPara* APara, const TQELCharRun* ACR)
{
  for (int32_t k = 0; k < APara->Count(); ++k)
    if (APara->GetItems(k) == ACR) return k;
  return -1;
}

bool IsRevisionMark(const TQELCharRun* ACR)
{
  auto* l = dynamic_cast<const TQELCharRunLinked*>(ACR);
  return l && l->GetLinkedType() == acrltRevision;
}

}  // namespace

std::u16string QELCurrentUserName()
{
  for (const char* name : {"USERNAME", "USER", "LOGNAME"}) {
    std::string v = EnvValue(name);
    if (!v.empty()) return U16(v);
  }
  long sz = sysconf(_SC_GETPW_R_SIZE_MAX);
  size_t bufSize = sz > 0 ? size_t(sz) : 16384;
  // The record of a user name is small; a larger buffer only on ERANGE, capped.
  while (bufSize <= (size_t(1) << 20)) {
    std::vector<char> buf(bufSize);
    passwd pw{};
    passwd* res = nullptr;
    int rc = getpwuid_r(geteuid(), &pw, buf.data(), buf.size(), &res);
    if (rc == ERANGE) {
      bufSize *= 2;
      continue;
    }
    if (rc == 0 && res && res->pw_name) return U16(res->pw_name);
    break;
  }
  return std::u16string();
}

// ============================================================================
// Range
// ============================================================================

void TQELRevisionRange::Update(TQELLogPara* APara, TQELCharRun* ACR)
{
  FPara2 = APara;
  FCR2 = ACR;
}

void TQELRevisionRange::CopyFirstTo(TQELLogPos* ALP) const
{
  ALP->Assign(FPara1, FCR1->GetStartPos());
}

void TQELRevisionRange::CopyLastTo(TQELLogPos* ALP) const
{
  const int32_t i = FCR2->GetIndex();
  if (i < 0 || i >= FPara2->Count() || FPara2->GetItems(i) != FCR2) throw QELException(u"Invalid char pos");
  ALP->Assign(FPara2, FCR2->GetEndPos());
}

void TQELRevisionRange::CopyTo(TQELLogSelection* ASel) const
{
  CopyFirstTo(ASel->GetFirst());
  CopyLastTo(ASel->GetLast());
}

std::u16string TQELRevisionRange::GetText() const
{
  TQELLogSelection sel;
  CopyTo(&sel);
  return sel.GetPlainText();
}

bool TQELRevisionRange::Hit(const TQELLogPos* ALP) const
{
  TQELLogPos p1, p2;
  CopyFirstTo(&p1);
  CopyLastTo(&p2);
  return p1.LessEqual(ALP) && p2.GreaterEqual(ALP);
}

namespace {

// The runs from AR's first to its last run, in reading order; empty when
// the last run is not met after the first.
std::vector<TRunEntry> RangeRuns(const TQELRevisionRange* AR)
{
  std::vector<TRunEntry> all = WalkRuns(OutermostParas(AR->FPara1));
  size_t i1 = all.size();
  for (size_t i = 0; i < all.size(); ++i) {
    if (i1 == all.size() && all[i].Run == AR->FCR1 && all[i].Para == AR->FPara1) i1 = i;
    if (i1 != all.size() && all[i].Run == AR->FCR2 && all[i].Para == AR->FPara2)
      return std::vector<TRunEntry>(all.begin() + std::ptrdiff_t(i1), all.begin() + std::ptrdiff_t(i) + 1);
  }
  return {};
}

// Calls AWork(para, run, index) for the range's runs from the last to the
// first. Work on one run may take others with it (a mark's partner, an
// emptied paragraph): those are passed over. Afterwards neighbouring runs
// that became equal are joined and the paragraphs laid out again.
template <class F>
void WorkBackwards(const TQELRevisionRange* AR, F AWork)
{
  std::vector<TRunEntry> runs = RangeRuns(AR);
  std::vector<TQELLogPara*> touched, dropped;
  for (const auto& e : runs)
    if (std::find(touched.begin(), touched.end(), e.Para) == touched.end()) touched.push_back(e.Para);
  for (size_t i = runs.size(); i-- > 0;) {
    TQELLogPara* para = runs[i].Para;
    if (std::find(dropped.begin(), dropped.end(), para) != dropped.end()) continue;
    const int32_t k = IndexIn(para, runs[i].Run);
    if (k < 0) continue;
    AWork(para, runs[i].Run, k);
    if (DropIfEmpty(para)) dropped.push_back(para);
  }
  for (TQELLogPara* p : touched) {
    if (std::find(dropped.begin(), dropped.end(), p) != dropped.end()) continue;
    p->CombineCharRuns();
    if (auto* paras = static_cast<TQELLogParas*>(p->GetParas())) paras->MakeDirty(p, p);
  }
}

void DeleteRun(TQELLogPara* APara, int32_t AIndex)
{
  APara->GetCharRuns()->Delete(AIndex);
}

// A run's change goes: the text keeps what it carried before it (another
// reviewer's insertion a deletion was made in), else no change at all.
void DropChange(TQELCharRun* ACR)
{
  TQELRevisionData* own = ACR->GetRevision();
  if (own && own->FPrior)
    ACR->AddRevision(std::move(own->FPrior));
  else
    ACR->RemoveRevision();
}

// The half of a move that stays: its revision marks go, its text stays
// without the change.
void SettleMoveHalf(TQELLogPara* APara, TQELCharRun* ACR, int32_t AIndex)
{
  if (IsRevisionMark(ACR))
    DeleteRun(APara, AIndex);
  else
    DropChange(ACR);
}

}  // namespace

void TQELRevisionRange::Accept()
{
  const TQELRevisionType type = RevType();
  WorkBackwards(this, [type](TQELLogPara* APara, TQELCharRun* ACR, int32_t AIndex) {
    // A run's own change of the range's kind, or the addition a deletion
    // of the run was made in (accepted, it leaves the deletion alone).
    TQELRevisionData* own = ACR->GetRevision();
    const bool mine = own && own->FRevType == type;
    const bool under = !mine && own && own->FPrior && own->FPrior->FRevType == type;
    switch (type) {
      case artInsert:
        if (mine)
          ACR->RemoveRevision();
        else if (under)
          own->FPrior.reset();
        break;
      case artDelete:
      case artMoveFrom:
        if (mine) DeleteRun(APara, AIndex);
        break;
      case artMoveTo:
        if (mine)
          SettleMoveHalf(APara, ACR, AIndex);
        else if (under)
          own->FPrior.reset();
        break;
      case artFormatCHPX:
        if (!ACR->GetRevisionCHPX()) break;
        if (TQELCHPX* x = ACR->GetCHPX()) x->RemoveRevision();
        ACR->DeleteCHPXIfEmpty();
        break;
      case artFormatPAPX:
        if (TQELPAPX* x = APara->GetPAPX()) x->RemoveRevision();
        break;
      default:
        break;
    }
  });
}

void TQELRevisionRange::Reject()
{
  const TQELRevisionType type = RevType();
  WorkBackwards(this, [type](TQELLogPara* APara, TQELCharRun* ACR, int32_t AIndex) {
    switch (type) {
      case artDelete:
        DropChange(ACR);
        break;
      case artMoveFrom:
        SettleMoveHalf(APara, ACR, AIndex);
        break;
      case artInsert:
      case artMoveTo:
        DeleteRun(APara, AIndex);
        break;
      case artFormatCHPX:
        RestoreFormer(ACR->GetCHPX(), &TQELRevisionDataCHPX::FCHPX);
        ACR->DeleteCHPXIfEmpty();
        break;
      case artFormatPAPX:
        RestoreFormer(APara->GetPAPX(), &TQELRevisionDataPAPX::FPAPX);
        break;
      default:
        break;
    }
  });
}

// ============================================================================
// Range list
// ============================================================================

TQELRevisionRange* TQELRevisionRanges::Add(TQELLogPara* APara, TQELCharRun* ACR, TQELRevisionData* ARevision)
{
  auto r = std::make_unique<TQELRevisionRange>(this);
  r->FRevision = ARevision;
  r->FPara1 = r->FPara2 = APara;
  r->FCR1 = r->FCR2 = ACR;
  r->FIndex = Count();
  r->FDocOrder = Count();
  TQELRevisionRange* res = r.get();
  TObjectList<TQELRevisionRange>::Add(std::move(r));
  return res;
}

TQELRevisionRange* TQELRevisionRanges::Find(const TQELLogPos* ALP) const
{
  for (const auto& r : *this)
    if (r->Hit(ALP)) return r.get();
  return nullptr;
}

TQELRevisionRange* TQELRevisionRanges::FindMove(const TQELRevisionRange* AFirst) const
{
  if (!AFirst || !AFirst->FRevision) return nullptr;
  for (const auto& r : *this) {
    if (r.get() == AFirst || !r->FRevision) continue;
    const TQELRevisionType t = r->FRevision->FRevType;
    if ((t == artMoveFrom || t == artMoveTo) && r->FRevision->FName == AFirst->FRevision->FName) return r.get();
  }
  return nullptr;
}

TQELRevisionRange* TQELRevisionRanges::FindNext(const TQELLogPos* ALP) const
{
  TQELLogPos p;
  for (const auto& r : *this) {
    r->CopyFirstTo(&p);
    if (p.GreaterEqual(ALP)) return r.get();
  }
  return nullptr;
}

TQELRevisionRange* TQELRevisionRanges::FindPrev(const TQELLogPos* ALP) const
{
  TQELLogPos p;
  for (int32_t i = Count() - 1; i >= 0; --i) {
    GetItems(i)->CopyLastTo(&p);
    if (p.LessEqual(ALP)) return GetItems(i);
  }
  return nullptr;
}

void TQELRevisionRanges::Reindex()
{
  for (int32_t i = 0; i < Count(); ++i) GetItems(i)->FIndex = i;
}

void TQELRevisionRanges::Remove(int32_t AIndex)
{
  Delete(AIndex);
  Reindex();
}

void TQELRevisionRanges::Sort(TQELRevisionRangeSortOrder AOrder)
{
  FSortOrder = AOrder;
  // Dates count days; compared in steps of 1/10000 day (8.64 seconds).
  auto dateKey = [](const TQELRevisionRange* R) { return std::nearbyint(R->FRevision->FDate * 10000.0); };
  switch (AOrder) {
    case arrsoDocument:
      TObjectList::Sort([](const TQELRevisionRange* A, const TQELRevisionRange* B) { return A->FDocOrder < B->FDocOrder; });
      break;
    case arrsoAuthor:
      TObjectList::Sort([](const TQELRevisionRange* A, const TQELRevisionRange* B) {
        return CompareText(A->FRevision->FAuthor, B->FRevision->FAuthor) < 0;
      });
      break;
    case arrsoDate:
      TObjectList::Sort([&](const TQELRevisionRange* A, const TQELRevisionRange* B) { return dateKey(A) < dateKey(B); });
      break;
    case arrsoType:
      TObjectList::Sort([](const TQELRevisionRange* A, const TQELRevisionRange* B) {
        return A->FRevision->FRevType < B->FRevision->FRevType;
      });
      break;
  }
  Reindex();
}

// ============================================================================
// Authors
// ============================================================================

void TQELRevisionAuthors::Clear()
{
  TObjectList<TQELRevisionAuthor>::Clear();
  FHash.Clear();
}

int32_t TQELRevisionAuthors::AddAuthor(const std::u16string& AAuthor)
{
  int32_t i = IndexOf(AAuthor);
  if (i >= 0) {
    TQELRevisionAuthor* a = GetItems(i);
    ++a->FUsage;
    a->FVisible = true;
    return i;
  }
  auto a = std::make_unique<TQELRevisionAuthor>();
  a->FName = AAuthor;
  a->FUsage = 1;
  i = TObjectList<TQELRevisionAuthor>::Add(std::move(a));
  FHash.Add(AAuthor);
  return i;
}

void TQELRevisionAuthors::KeepHidden(const std::u16string& AAuthor)
{
  if (IndexOf(AAuthor) >= 0) return;
  auto a = std::make_unique<TQELRevisionAuthor>();
  a->FName = AAuthor;
  a->FUsage = 0;
  a->FVisible = false;
  TObjectList<TQELRevisionAuthor>::Add(std::move(a));
  FHash.Add(AAuthor);
}

void TQELRevisionAuthors::DeleteAuthor(const std::u16string& AAuthor)
{
  const int32_t i = IndexOf(AAuthor);
  if (i < 0) return;
  TQELRevisionAuthor* a = GetItems(i);
  if (--a->FUsage < 1) {
    Delete(i);
    FHash.Delete(i);
  }
}

// ============================================================================
// Manager
// ============================================================================

TQELRevision::TQELRevision(TQELLogParas* AParas)
    : FParas(AParas), FSelf(std::make_shared<TQELRevision*>(this))
{
}

TQELRevision::~TQELRevision()
{
  *FSelf = nullptr;
}

std::unique_ptr<TQELRevisionData> TQELRevision::Add(const std::u16string& AAuthor, TQELRevisionType AType)
{
  const int32_t n = AddAuthor(AAuthor);
  std::unique_ptr<TQELRevisionData> d;
  if (AType == artFormatCHPX)
    d = std::make_unique<TQELRevisionDataCHPX>();
  else if (AType == artFormatPAPX)
    d = std::make_unique<TQELRevisionDataPAPX>();
  else
    d = std::make_unique<TQELRevisionData>();
  d->FId = -1;
  FInternalIdCnt = int32_t(uint32_t(FInternalIdCnt) + 1u);
  d->FName = u"name" + IntToStr(FInternalIdCnt);
  d->FDate = Now();
  d->FAuthor = AAuthor;
  d->FRevType = AType;
  d->FColor = QELRevisionAuthorColor[size_t(n - 1) % QELRevisionAuthorColor.size()];
  d->FDelEvent = RecordDeleteEvent();
  FInvalid = true;
  return d;
}

TNotifyEvent TQELRevision::RecordDeleteEvent() const
{
  // The record may outlive the manager (it belongs to the document): it
  // reaches the manager only while the manager exists, and never throws.
  std::shared_ptr<TQELRevision*> self = FSelf;
  return [self](TObject* ASender) {
    if (TQELRevision* m = *self) {
      try {
        m->RevisionDeleted(ASender);
      } catch (...) {
      }
    }
  };
}

void TQELRevision::SetParas(TQELLogParas* AParas)
{
  FParas = AParas;
  Clear();
  ForEachRecord([this](TQELRevisionData* R, bool) { R->FDelEvent = RecordDeleteEvent(); });
}

std::unique_ptr<TQELRevisionData> TQELRevision::FileAdd(int32_t AId, TDateTime ADate, const std::u16string& AAuthor,
                                                        TQELRevisionType AType)
{
  auto d = Add(AAuthor, AType);
  d->FId = AId;
  d->FDate = ADate;
  return d;
}

void TQELRevision::Clear()
{
  FIterRange = nullptr;
  FRanges.Clear();
  FAuthors.Clear();
  FInvalid = true;
}

void TQELRevision::Collect()
{
  if (FIsWorking) return;
  Clear();
  std::vector<TRunEntry> runs = WalkRuns(FParas);
  TQELRevisionRange* addRange = nullptr;
  TQELRevisionRange* runRange = nullptr;
  TQELRevisionRange* fmtRange = nullptr;
  for (size_t i = 0; i < runs.size(); ++i) {
    TQELLogPara* para = runs[i].Para;
    TQELCharRun* cr = runs[i].Run;
    if (runs[i].ParaChanged) {
      TQELPAPX* px = para->GetPAPX();
      if (TQELRevisionData* rev = px ? px->GetRevision() : nullptr) {
        if (rev->FEnabled) {
          TQELRevisionRange* r = FRanges.Add(para, para->CRFirst(), rev);
          r->Update(para, para->CRLast());
          rev->FObject = px;
          AddAuthor(rev->FAuthor);
        } else {
          FAuthors.KeepHidden(rev->FAuthor);
        }
      }
    }
    if (IsRevisionMark(cr) && cr->GetRevision() && cr->GetRevision()->FEnabled) {
      // A mark with its partner further on: one range over both; the walk
      // goes on after the partner. A partner that is missing or does not
      // follow gives a range over the mark alone.
      TQELRevisionRange* r = FRanges.Add(para, cr, cr->GetRevision());
      if (TQELCharRunLinked* partner = static_cast<TQELCharRunLinked*>(cr)->GetLinkedNext()) {
        for (size_t j = i + 1; j < runs.size(); ++j)
          if (runs[j].Run == partner) {
            r->Update(runs[j].Para, partner);
            i = j;
            break;
          }
      }
      continue;
    }
    // A run's own change and its format change each extend the open range
    // of their kind while equal, else start one; none or a hidden one closes it.
    auto extend = [&](TQELRevisionData* ARev, TQELRevisionRange*& AOpen, TObject* AObject) {
      if (!ARev || !ARev->FEnabled) {
        AOpen = nullptr;
        if (ARev) FAuthors.KeepHidden(ARev->FAuthor);
      } else if (AOpen && ARev->Equal(AOpen->FRevision)) {
        AOpen->Update(para, cr);
      } else {
        AOpen = FRanges.Add(para, cr, ARev);
        if (AObject) ARev->FObject = AObject;
        AddAuthor(ARev->FAuthor);
      }
    };
    // Text added by one reviewer and deleted by another carries both: the
    // addition continues the ranges of added text around it, the deletion
    // those of removed text.
    TQELRevisionData* own = cr->GetRevision();
    TQELRevisionData* added = own && own->Adds() ? own : nullptr;
    if (own && !added && own->FPrior && own->FPrior->Adds()) added = own->FPrior.get();
    extend(added, addRange, nullptr);
    extend(own && own != added ? own : nullptr, runRange, nullptr);
    extend(cr->GetRevisionCHPX(), fmtRange, cr->GetCHPX());
  }
  if (FRanges.GetSortOrder() != arrsoDocument) FRanges.Sort(FRanges.GetSortOrder());
  if (FChangedEvent) FChangedEvent(this);
}

bool TQELRevision::RangeIsLive(const TQELRevisionRange* ARange) const
{
  std::vector<TRunEntry> runs = WalkRuns(FParas);
  size_t i1 = runs.size();
  for (size_t i = 0; i < runs.size(); ++i) {
    if (i1 == runs.size() && runs[i].Run == ARange->FCR1 && runs[i].Para == ARange->FPara1) i1 = i;
    if (i1 != runs.size() && runs[i].Run == ARange->FCR2 && runs[i].Para == ARange->FPara2) return true;
  }
  return false;
}

void TQELRevision::CheckInvalid()
{
  bool stale = FInvalid;
  if (!stale && FRanges.Count() > 0) {
    // Edits the manager was not told about may have freed runs a range
    // points at: every range must still find its runs, in order.
    std::vector<TRunEntry> runs = WalkRuns(FParas);
    std::unordered_map<const TQELCharRun*, std::pair<const TQELLogPara*, size_t>> where;
    for (size_t i = 0; i < runs.size(); ++i) where.emplace(runs[i].Run, std::make_pair(runs[i].Para, i));
    for (const auto& r : FRanges) {
      auto a = where.find(r->FCR1), b = where.find(r->FCR2);
      if (a == where.end() || b == where.end() || a->second.first != r->FPara1 || b->second.first != r->FPara2 ||
          a->second.second > b->second.second) {
        stale = true;
        break;
      }
    }
  }
  if (stale) {
    Collect();
    FInvalid = false;
  }
}

void TQELRevision::BeginUpdate()
{
  FIsWorking = true;
  FTempCount = FRanges.Count();
}

void TQELRevision::EndUpdate()
{
  FIsWorking = false;
  if (FTempCount > 0) Collect();
  FTempCount = 0;
}

bool TQELRevision::BeginIterate(const TQELLogPos* ALP, bool ANext)
{
  CheckInvalid();
  FIterRange = ANext ? FRanges.FindNext(ALP) : FRanges.FindPrev(ALP);
  return FIterRange != nullptr;
}

bool TQELRevision::IterateNext()
{
  CheckInvalid();
  if (!FIterRange) return false;
  const int32_t i = FIterRange->FIndex;
  FIterRange = i + 1 < FRanges.Count() ? FRanges.GetItems(i + 1) : nullptr;
  return FIterRange != nullptr;
}

bool TQELRevision::IteratePrev()
{
  CheckInvalid();
  if (!FIterRange) return false;
  const int32_t i = FIterRange->FIndex;
  FIterRange = i > 0 ? FRanges.GetItems(i - 1) : nullptr;
  return FIterRange != nullptr;
}

void TQELRevision::DoAcceptOrReject(TQELRevisionRange* ARevRange, bool AAccept)
{
  if (!ARevRange) ARevRange = FIterRange;
  if (!ARevRange || FRanges.IndexOf(ARevRange) < 0 || FIsWorking) return;
  if (!RangeIsLive(ARevRange)) {
    Collect();
    FInvalid = false;
    return;
  }
  const int32_t index = ARevRange->FIndex;
  const bool wasIter = ARevRange == FIterRange;
  // Another current range is found again after collecting by its record
  // and first run (both outlive work on other ranges).
  const TQELRevisionData* iterRev = FIterRange && !wasIter ? FIterRange->FRevision : nullptr;
  const TQELCharRun* iterCR = FIterRange && !wasIter ? FIterRange->FCR1 : nullptr;
  // The manager's own work is not a change to record.
  const bool tracking = FTrackChanges;
  FTrackChanges = false;
  FIsWorking = true;
  try {
    if (AAccept) {
      const TQELRevisionType t = ARevRange->RevType();
      if (t == artMoveFrom || t == artMoveTo)
        if (TQELRevisionRange* partner = FRanges.FindMove(ARevRange))
          if (RangeIsLive(partner)) partner->Accept();
      ARevRange->Accept();
    } else {
      ARevRange->Reject();
      if (FRevDeleted) FRevDeleted(ARevRange);
    }
  } catch (...) {
    FIsWorking = false;
    FTrackChanges = tracking;
    Collect();
    FInvalid = false;
    throw;
  }
  FIsWorking = false;
  FTrackChanges = tracking;
  // The work freed and joined runs that other ranges may point at: the
  // ranges are collected again (the worked range is gone from them).
  Collect();
  FInvalid = false;
  if (wasIter) {
    FIterRange = index < FRanges.Count() ? FRanges.GetItems(index) : nullptr;
  } else if (iterRev) {
    for (const auto& r : FRanges)
      if (r->FRevision == iterRev && r->FCR1 == iterCR) FIterRange = r.get();
    if (!FIterRange)
      for (const auto& r : FRanges)
        if (r->FRevision == iterRev) {
          FIterRange = r.get();
          break;
        }
  }
}

void TQELRevision::Accept(TQELRevisionRange* ARevRange)
{
  DoAcceptOrReject(ARevRange, true);
}

void TQELRevision::Reject(TQELRevisionRange* ARevRange)
{
  DoAcceptOrReject(ARevRange, false);
}

void TQELRevision::AcceptAll()
{
  CheckInvalid();
  while (FRanges.Count() > 0) {
    const int32_t n = FRanges.Count();
    Accept(FRanges.GetItems(0));
    if (FRanges.Count() >= n) break;
  }
}

void TQELRevision::RejectAll()
{
  CheckInvalid();
  while (FRanges.Count() > 0) {
    const int32_t n = FRanges.Count();
    Reject(FRanges.GetItems(0));
    if (FRanges.Count() >= n) break;
  }
}

void TQELRevision::ForEachRecord(const std::function<void(TQELRevisionData*, bool ARunRevision)>& AProc)
{
  for (const TRunEntry& e : WalkRuns(FParas)) {
    if (e.ParaChanged)
      if (TQELPAPX* px = e.Para->GetPAPX())
        if (TQELRevisionData* r = px->GetRevision()) AProc(r, false);
    if (TQELRevisionData* r = e.Run->GetRevision()) {
      AProc(r, true);
      if (r->FPrior) AProc(r->FPrior.get(), true);
    }
    if (TQELRevisionData* r = e.Run->GetRevisionCHPX()) AProc(r, false);
  }
}

void TQELRevision::EnableAuthor(const std::u16string& AAuthor, bool AEnable)
{
  ForEachRecord([&](TQELRevisionData* R, bool) {
    if (R->FAuthor == AAuthor) R->FEnabled = AEnable;
  });
  Collect();
  if (FChangedEvent) FChangedEvent(this);
}

void TQELRevision::EnableAuthor(int32_t AIndex, bool AEnable)
{
  if (AIndex < 0 || AIndex >= FAuthors.Count()) return;
  const std::u16string name = FAuthors.GetItems(AIndex)->FName;
  EnableAuthor(name, AEnable);
}

void TQELRevision::EnableAuthors(bool AEnable)
{
  ForEachRecord([&](TQELRevisionData* R, bool ARunRevision) {
    if (ARunRevision) R->FEnabled = AEnable;
  });
  Collect();
  if (FChangedEvent) FChangedEvent(this);
}

void TQELRevision::RevisionDeleted(TObject* ASender)
{
  if (FIsWorking || FRanges.Count() == 0) return;
  FIterRange = nullptr;
  FRanges.Clear();
  if (auto* rev = dynamic_cast<TQELRevisionData*>(ASender)) DeleteAuthor(rev->FAuthor);
  FInvalid = true;
  if (FRevDeleted) FRevDeleted(nullptr);
}
