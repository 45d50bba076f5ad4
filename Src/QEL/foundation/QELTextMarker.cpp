/*
 * Orders marks by paragraph and then end position, and finds those lying inside a given stretch.
 * Find wraps the stretch in a temporary mark, steers a binary search with Greater, tests
 * candidates with Hit and puts pointers to the matches in a second, non-owning list. The search
 * relies on the marks already being in Greater's order; nothing here sorts them. Notify keeps
 * those borrowed pointers from outliving their marks.
 */
#include "QEL/foundation/QELTextMarker.h"

TQELTextMark::TQELTextMark(int32_t APara, int32_t AStartLogPos, int32_t AEndLogPos)
    : FStart{APara, AStartLogPos}, FEnd{APara, AEndLogPos} {}

void TQELTextMark::SetPara(int32_t Value) {
  FStart.Para = Value;
  FEnd.Para = Value;
}

bool TQELTextMark::Greater(const TQELTextMark* AMark) const {
  if (FStart.Para == AMark->FStart.Para) return FEnd.LogPos > AMark->FEnd.LogPos;
  return FStart.Para > AMark->FStart.Para;
}

bool TQELTextMark::GreaterEqual(const TQELTextMark* AMark) const {
  return FStart.Para == AMark->FStart.Para && AMark->FEnd.LogPos >= FEnd.LogPos;
}

bool TQELTextMark::Lesser(const TQELTextMark* AMark) const {
  return FStart.Para == AMark->FStart.Para && AMark->FStart.LogPos < FStart.LogPos;
}

bool TQELTextMark::Hit(const TQELTextMark* AMark) const {
  return FStart.Para == AMark->FStart.Para && AMark->FStart.LogPos >= FStart.LogPos &&
         AMark->FEnd.LogPos <= FEnd.LogPos;
}

TQELTextMarks::TQELTextMarks(bool AOwnsObject) : TObjectList<TQELTextMark>(true) {
  (void)AOwnsObject;
  // The tag constructor leaves the new list's own FResult empty; building it with the public
  // constructor would create result lists without end.
  FResult.reset(new TQELTextMarks(TResultTag{}));
}

TQELTextMarks::TQELTextMarks(TResultTag) : TObjectList<TQELTextMark>(false) {}

TQELTextMarks::~TQELTextMarks() {
  // The result list goes first, so freeing the marks need not keep it
  // up to date.
  FResult.reset();
}

std::unique_ptr<TQELTextMark> TQELTextMarks::Add(int32_t APara, int32_t AStartLogPos,
                                                 int32_t AEndLogPos) const {
  return std::make_unique<TQELTextMark>(APara, AStartLogPos, AEndLogPos);
}

TQELTextMarks* TQELTextMarks::GetResult() {
  if (!FResult) FResult.reset(new TQELTextMarks(TResultTag{}));
  return FResult.get();
}

void TQELTextMarks::Notify(TQELTextMark* AItem, TListNotification AAction) {
  // A mark freed here must not linger in the result list (nor in the result
  // of a search made within that result list).
  if (AAction != lnDeleted || !AItem || !OwnsObjects()) return;
  // Result lists can be chained, since searching one gives it a result list too, so the mark is
  // removed at every level.
  for (TQELTextMarks* r = FResult.get(); r; r = r->FResult.get()) r->Remove(AItem);
}

bool TQELTextMarks::Find(int32_t APara, int32_t AStartLogPos, int32_t AEndLogPos) {
  TQELTextMarks* result = GetResult();
  result->Clear();
  const TQELTextMark probe(APara, AStartLogPos, AEndLogPos);
  int32_t lo = 0;
  int32_t hi = Count() - 1;
  while (lo <= hi) {
    const int32_t mid = lo + (hi - lo) / 2;
    TQELTextMark* mark = GetItems(mid);
    if (probe.Hit(mark)) {
      // With marks ending at 12, 15 and 18, all inside a probe of 10..20, the middle one is met
      // first and the result reads 15, 12, 18. Each walk stops at its first miss.
      result->Add(mark);
      for (int32_t i = mid - 1; i >= 0 && probe.Hit(GetItems(i)); --i) result->Add(GetItems(i));
      for (int32_t i = mid + 1; i < Count() && probe.Hit(GetItems(i)); ++i)
        result->Add(GetItems(i));
      return true;
    }
    if (mark->Greater(&probe))
      hi = mid - 1;
    else
      lo = mid + 1;
  }
  return false;
}
