/*
 * Holds, copies and compares border, tab stop and shading values. A border set keeps up to four
 * side borders behind raw pointers, and one ownership test, Frees, decides whether clearing a side
 * deletes the border or just drops the pointer. The stack saves and restores deep copies of such
 * sets, while the list fills its last set side by side and remembers the border it handed out
 * last. Tab stops are ordered by exact position but matched with a tolerance.
 */
#include "QEL/foundation/QELTabsBorders.h"

#include <algorithm>
#include <cmath>
#include <typeinfo>

#include "Platform/StringList.h"
#include "Platform/Strings.h"

namespace {

// Positions closer than this are the same tab stop.
constexpr double kTabTolerance = 0.1;

// Not transitive: 10.0 matches 10.08 and 10.08 matches 10.16, yet 10.0 does not match 10.16, so
// sorting must use PosLess instead. NaN matches nothing, itself included.
bool SamePos(double A, double B) { return std::fabs(A - B) <= kTabTolerance; }

// A strict weak order on exact positions with NaN after every number.
bool PosLess(double A, double B) {
  // With a plain < a NaN would tie with every number and break the ordering that sorting requires.
  // Here (5, NaN) gives true, while (NaN, 5) and (NaN, NaN) give false.
  const bool na = std::isnan(A);
  const bool nb = std::isnan(B);
  if (na || nb) return !na && nb;
  return A < B;
}

// Compares exactly, without tolerance, and dereferences both arguments, so callers must rule out
// null first.
bool SameBorderVals(const TQELDocPropBorder* A, const TQELDocPropBorder* B) {
  return A->FWidth == B->FWidth && A->FColor == B->FColor && A->FStyle == B->FStyle &&
         A->_FSpace == B->_FSpace;
}

// The field is taken by reference so that a new border lands in the set itself; an existing border
// is returned with its values untouched.
TQELDocPropBorder* AddSide(TQELDocPropBorder*& ASide) {
  if (!ASide) ASide = new TQELDocPropBorder();
  return ASide;
}

}  // namespace

// ---- TQELDocPropBorder ----------------------------------------------------------

std::unique_ptr<TQELDocPropOwnedObj> TQELDocPropBorder::CreateObj() const {
  return std::make_unique<TQELDocPropBorder>();
}

void TQELDocPropBorder::Assign(const TQELDocPropOwnedObj* ASrc) {
  // A source of another type casts to null, which the overload below ignores, leaving this border
  // unchanged.
  Assign(dynamic_cast<const TQELDocPropBorder*>(ASrc));
}

void TQELDocPropBorder::Assign(const TQELDocPropBorder* ABorder) {
  if (!ABorder) return;
  FWidth = ABorder->FWidth;
  FColor = ABorder->FColor;
  FStyle = ABorder->FStyle;
  _FSpace = ABorder->_FSpace;
}

bool TQELDocPropBorder::Equal(const TQELDocPropOwnedObj* AOther) const {
  // Requires the same exact type, so a derived object never equals a plain border; the static_cast
  // below relies on this test.
  if (!AOther || typeid(*AOther) != typeid(*this)) return false;
  return SameBorderVals(this, static_cast<const TQELDocPropBorder*>(AOther));
}

// Leaves the style at stbNone, not stbNil, so DeleteNil keeps a cleared border.
void TQELDocPropBorder::Clear() { SetVals(0, 0xFF000000, stbNone, 0); }

void TQELDocPropBorder::SetVals(double AWidth, uint32_t AColor, TST_Border AStyle, double ASpace) {
  FWidth = AWidth;
  FColor = AColor;
  FStyle = AStyle;
  _FSpace = ASpace;
}

void TQELDocPropBorder::ColorRGB(uint8_t R, uint8_t G, uint8_t B) { FColor = QELMakeRGB(R, G, B); }
uint32_t TQELDocPropBorder::GetTColor() const { return QELSwapRB(FColor); }
void TQELDocPropBorder::SetTColor(uint32_t AValue) { FColor = QELSwapRB(AValue); }

void TQELDocPropBorder::GetDebugList(const std::u16string& ACaption, TStringList* AList,
                                     const std::u16string& AIndent) const {
  if (!AList) return;
  // A style beyond the name table is printed as its number instead of indexing past the end.
  const size_t style = size_t(FStyle);
  const std::u16string styleName =
      style < TST_BorderStr.size() ? std::u16string(TST_BorderStr[style]) : IntToStr(int64_t(style));
  AList->Add(AIndent + u"*** " + ACaption + u" ***");
  AList->Add(AIndent + Format(u"  Width: %.1f", {FWidth}));
  AList->Add(AIndent + Format(u"  Color: %.8X", {FColor}));
  AList->Add(AIndent + u"  Style: " + styleName);
  AList->Add(AIndent + Format(u"  Space: %.1f", {_FSpace}));
}

// ---- TQELDocPropBorders ---------------------------------------------------------

TQELDocPropBorders::TQELDocPropBorders(bool AOwnsBorders, bool ADestroyBorders)
    : FOwnsBr(AOwnsBorders), FDestroyBr(ADestroyBorders) {
  if (FOwnsBr) AddAll();
}

TQELDocPropBorders::~TQELDocPropBorders() {
  if (Frees()) Clear();
}

TQELDocPropBorder* TQELDocPropBorders::AddLeft() { return AddSide(FLeft); }
TQELDocPropBorder* TQELDocPropBorders::AddTop() { return AddSide(FTop); }
TQELDocPropBorder* TQELDocPropBorders::AddRight() { return AddSide(FRight); }
TQELDocPropBorder* TQELDocPropBorders::AddBottom() { return AddSide(FBottom); }

void TQELDocPropBorders::AddAll() {
  AddLeft();
  AddTop();
  AddRight();
  AddBottom();
}

bool TQELDocPropBorders::Assigned() const { return FLeft || FTop || FRight || FBottom; }
bool TQELDocPropBorders::AllAssigned() const { return FLeft && FTop && FRight && FBottom; }

// AllAssigned has to come first because SameBorderVals dereferences its arguments.
bool TQELDocPropBorders::AllEqual() const {
  return AllAssigned() && SameBorderVals(FTop, FLeft) && SameBorderVals(FRight, FLeft) &&
         SameBorderVals(FBottom, FLeft);
}

// The field becomes null in both cases; a set that does not free leaves the border itself to its
// owner.
void TQELDocPropBorders::Forget(TQELDocPropBorder*& ASide) {
  if (Frees()) delete ASide;
  ASide = nullptr;
}

void TQELDocPropBorders::Clear() {
  Forget(FLeft);
  Forget(FTop);
  Forget(FRight);
  Forget(FBottom);
}

void TQELDocPropBorders::Assign(const TQELDocPropBorders* ABorders) {
  // Assigning a set to itself must stop here, since Clear would drop the very borders to be
  // copied. A null source changes nothing, whereas an empty one empties this set.
  if (!ABorders || ABorders == this) return;
  // Must run before FDestroyBr is switched on below; otherwise borders this set merely points at
  // would be deleted.
  Clear();
  // A pointing set gets copies it must free later: from here on it holds
  // its own borders.
  if (!Frees() && ABorders->Assigned()) FDestroyBr = true;
  if (ABorders->FLeft) AddLeft()->Assign(ABorders->FLeft);
  if (ABorders->FTop) AddTop()->Assign(ABorders->FTop);
  if (ABorders->FRight) AddRight()->Assign(ABorders->FRight);
  if (ABorders->FBottom) AddBottom()->Assign(ABorders->FBottom);
}

void TQELDocPropBorders::DeleteNil() {
  // Goes through the addresses of the fields so that Forget can null the field itself.
  for (TQELDocPropBorder** side : {&FLeft, &FTop, &FRight, &FBottom})
    if (*side && (*side)->FStyle == stbNil) Forget(*side);
}

// ---- TQELDocPropBordersStack ------------------------------------------------------

void TQELDocPropBordersStack::Push(const TQELDocPropBorders* ABorders) {
  // Starts without borders but frees the copies it receives. Pushing null still stores an empty
  // set, so each Push keeps its matching Pop.
  auto set = std::make_unique<TQELDocPropBorders>(false, true);
  set->Assign(ABorders);
  FItems.push_back(std::move(set));
}

// On an empty stack ABorders keeps its borders. Otherwise it receives copies, because the popped
// set is freed on return; passing null just discards the top.
void TQELDocPropBordersStack::Pop(TQELDocPropBorders* ABorders) {
  if (FItems.empty()) return;
  std::unique_ptr<TQELDocPropBorders> top = std::move(FItems.back());
  FItems.pop_back();
  if (ABorders) ABorders->Assign(top.get());
}

// The stack keeps ownership, so the result is valid only until that set is popped.
TQELDocPropBorders* TQELDocPropBordersStack::Peek() const {
  return FItems.empty() ? nullptr : FItems.back().get();
}

// ---- TQELDocPropBordersList ---------------------------------------------------------

TQELDocPropBorders* TQELDocPropBordersList::Add() {
  auto* set = new TQELDocPropBorders(false, true);
  TObjectList<TQELDocPropBorders>::Add(set);
  return set;
}

// Adding left, top, right and bottom fills one set, and a fifth call opens the next. Repeating a
// side while the set is incomplete returns that side's existing border.
TQELDocPropBorders* TQELDocPropBordersList::LastForSide() {
  if (Empty() || Last()->AllAssigned()) return Add();
  return Last();
}

TQELDocPropBorder* TQELDocPropBordersList::AddLeft() { return FLastAdded = LastForSide()->AddLeft(); }
TQELDocPropBorder* TQELDocPropBordersList::AddTop() { return FLastAdded = LastForSide()->AddTop(); }
TQELDocPropBorder* TQELDocPropBordersList::AddRight() { return FLastAdded = LastForSide()->AddRight(); }
TQELDocPropBorder* TQELDocPropBordersList::AddBottom() {
  return FLastAdded = LastForSide()->AddBottom();
}

TQELDocPropBorder* TQELDocPropBordersList::GetLastAdded() {
  // With nothing remembered, this appends a new set, even if the last one is incomplete, and uses
  // its top side.
  if (!FLastAdded) FLastAdded = Add()->AddTop();
  return FLastAdded;
}

// FLastAdded points into one of the sets, so it is dropped when that set leaves the list, before
// it can dangle.
void TQELDocPropBordersList::Notify(TQELDocPropBorders* AItem, TListNotification AAction) {
  if (AAction == lnAdded || !AItem || !FLastAdded) return;
  if (AItem->FLeft == FLastAdded || AItem->FTop == FLastAdded || AItem->FRight == FLastAdded ||
      AItem->FBottom == FLastAdded)
    FLastAdded = nullptr;
}

bool TQELDocPropBordersList::LastAllAssigned() const { return Empty() || Last()->AllAssigned(); }

void TQELDocPropBordersList::Assign(const TQELDocPropBordersList* ABorders) {
  if (!ABorders || ABorders == this) return;
  Clear();
  // Copying goes through the sets directly, so none of the copied borders becomes the last added
  // one.
  for (const auto& src : *ABorders) Add()->Assign(src.get());
}

// ---- Tab stops ----------------------------------------------------------------------

void TQELTabStop::Assign(const TQELTabStop* ATab) {
  if (!ATab) return;
  FPosition = ATab->FPosition;
  FAlignment = ATab->FAlignment;
  FLeader = ATab->FLeader;
}

bool TQELTabStop::Equal(const TQELTabStop* ATab) const {
  return ATab && SamePos(FPosition, ATab->FPosition) && FAlignment == ATab->FAlignment &&
         FLeader == ATab->FLeader;
}

std::unique_ptr<TQELDocPropOwnedObj> TQELTabStops::CreateObj() const {
  return std::make_unique<TQELTabStops>();
}

void TQELTabStops::Assign(const TQELDocPropOwnedObj* ASrc) {
  Assign(dynamic_cast<const TQELTabStops*>(ASrc));
}

void TQELTabStops::Assign(const TQELTabStops* ATabStops) {
  if (!ATabStops || ATabStops == this) return;
  FItems.Clear();
  // Appending all and sorting once orders exactly like adding one by one
  // with a sort after each (the sort is stable).
  for (const auto& src : ATabStops->FItems) {
    // The copy is created for this list; Assign then transfers just position, alignment and
    // leader.
    auto* tab = new TQELTabStop(this);
    tab->Assign(src.get());
    FItems.Add(tab);
  }
  Sort();
}

// Even a list compared with itself counts as different, so callers cannot use this to detect
// unchanged tabs.
bool TQELTabStops::Equal(const TQELDocPropOwnedObj*) const { return false; }

bool TQELTabStops::IsSorted() const {
  for (int32_t i = 1; i < FItems.Count(); ++i)
    if (PosLess(FItems[i]->FPosition, FItems[i - 1]->FPosition)) return false;
  return true;
}

TQELTabStop* TQELTabStops::Add(double APosition, TQELTabStopAlignment AAlignment,
                               TQELTabStopLeader ALeader) {
  auto* tab = new TQELTabStop(this);
  tab->FPosition = APosition;
  tab->FAlignment = AAlignment;
  tab->FLeader = ALeader;
  // The order is checked each time because Insert and the copying Add can leave the list unsorted.
  // In 10, 20, 20 a new 15 goes to index 1 and a new 20 to index 3.
  if (IsSorted()) {
    // Already ordered: put the new stop after every stop not later than it
    // (what a stable sort of the appended list gives), without resorting.
    int32_t at = FItems.Count();
    while (at > 0 && PosLess(APosition, FItems[at - 1]->FPosition)) --at;
    FItems.Insert(at, tab);
  } else {
    FItems.Add(tab);
    Sort();
  }
  return tab;
}

// Appends without sorting; the order is restored by Sort or by the next Add that takes a position.
TQELTabStop* TQELTabStops::Add(const TQELTabStop* ATab) {
  auto* tab = new TQELTabStop(this);
  tab->Assign(ATab);
  FItems.Add(tab);
  return tab;
}

void TQELTabStops::Add(const std::vector<double>& ATabs) {
  // Positions may come in any order, and duplicates are kept as separate stops.
  for (double pos : ATabs) Add(pos, atsaLeft, atslNone);
}

TQELTabStop* TQELTabStops::Insert(int32_t AIndex) {
  auto tab = std::make_unique<TQELTabStop>(this);
  FItems.Insert(AIndex, tab.get());
  // Ownership is given up only once Insert has returned, so an exception there still frees the
  // stop.
  return tab.release();
}

void TQELTabStops::Delete(int32_t AIndex) { FItems.Delete(AIndex); }

int32_t TQELTabStops::Find(double APosition) const {
  for (int32_t i = 0; i < FItems.Count(); ++i)
    if (SamePos(FItems[i]->FPosition, APosition)) return i;
  return -1;
}

void TQELTabStops::Sort() {
  FItems.Sort([](const TQELTabStop* A, const TQELTabStop* B) { return PosLess(A->FPosition, B->FPosition); });
}

// ---- Shading --------------------------------------------------------------------------

bool ThemeColorEqual(const TQELThemeColor& A, const TQELThemeColor& B) {
  // Compares the stored parts, so two colours that would look alike but differ in theme or tint
  // are unequal.
  return A.Color == B.Color && A.ThemeColor == B.ThemeColor && A.Tint == B.Tint && A.Shade == B.Shade;
}

std::unique_ptr<TQELDocPropOwnedObj> TQELPAPXShade::CreateObj() const {
  return std::make_unique<TQELPAPXShade>();
}

void TQELPAPXShade::Assign(const TQELDocPropOwnedObj* ASrc) {
  const auto* src = dynamic_cast<const TQELPAPXShade*>(ASrc);
  // A null source or one of another type leaves the shading as it was.
  if (!src) return;
  FPattern = src->FPattern;
  FColor = src->FColor;
  FFill = src->FFill;
}

bool TQELPAPXShade::Equal(const TQELDocPropOwnedObj* AOther) const {
  if (!AOther || typeid(*AOther) != typeid(*this)) return false;
  const auto* o = static_cast<const TQELPAPXShade*>(AOther);
  return FPattern == o->FPattern && ThemeColorEqual(FColor, o->FColor) && ThemeColorEqual(FFill, o->FFill);
}
