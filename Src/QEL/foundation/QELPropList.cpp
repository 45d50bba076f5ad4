/*
 * Keeps formatting properties as a vector of id/value items sorted by ascending id, so a lookup is
 * a binary search and two lists can be compared position by position. Adds go through InsertItem
 * and sets by id through SetById; reads go through Find or a checked index and then the item's Val
 * readers, which convert loosely and give zero, nil or empty on a mismatch. IdType asks the
 * concrete list's predicates what kind an id has, and that kind, not the stored alternative,
 * decides how an item is copied, merged or compared. Whole-list changes call AfterChanged, while
 * edits of a single item do not. The free functions at the end judge items by fixed id ranges and
 * need no list.
 */
#include "QEL/foundation/QELPropList.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Platform/Lists.h"
#include "Platform/QELException.h"
#include "Platform/StringList.h"
#include "QEL/foundation/QELRevisionData.h"
#include "QEL/foundation/QELStyles.h"
#include "QEL/foundation/QELTabsBorders.h"

// Indexed by the ordinal of TQELCharRunBreakType, so the order here must follow that enumeration:
// ordinal 3, acrbMarker, gives "Marker".
const std::array<std::u16string_view, 6> QELCharRunBreakTypeName = {
    u"LineBreak", u"PageBreak", u"Column", u"Marker", u"Separator", u"ContinuationSeparator"};

namespace {

// ValStr returns a reference, so its "no string" answer needs an object that outlives the call.
const std::u16string kEmpty;

// A copy of a value: scalars, strings and references as they are, owned
// values as new copies.
TQELPropValue CopyValue(const TQELPropValue& AValue) {
  // Handled before the visit because a unique_ptr cannot be copied. An owned value that is null
  // stays an owned null rather than turning into the empty alternative.
  if (const auto* owned = std::get_if<std::unique_ptr<TQELDocPropOwnedObj>>(&AValue)) {
    if (*owned) return (*owned)->Copy();
    return std::unique_ptr<TQELDocPropOwnedObj>();
  }
  return std::visit(
      [](const auto& v) -> TQELPropValue {
        using V = std::decay_t<decltype(v)>;
        // The lambda is compiled for each alternative, and returning v would not compile for the
        // unique_ptr. This branch is there for the compiler; owned values have already returned
        // above.
        if constexpr (std::is_same_v<V, std::unique_ptr<TQELDocPropOwnedObj>>)
          return std::unique_ptr<TQELDocPropOwnedObj>();
        else
          return v;
      },
      AValue);
}

}  // namespace

// ---- TQELDocPropOwnedObj ------------------------------------------------------

std::unique_ptr<TQELDocPropOwnedObj> TQELDocPropOwnedObj::Copy() const {
  // CreateObj and Assign are virtual, so the copy gets the receiver's real kind although the
  // caller sees only the base. CreateObj must not return null, since the result is dereferenced at
  // once.
  std::unique_ptr<TQELDocPropOwnedObj> r = CreateObj();
  r->Assign(this);
  return r;
}

// ---- TQELPropItem ----------------------------------------------------------------

int32_t TQELPropItem::ValInt() const {
  if (const auto* v = std::get_if<int32_t>(&Value)) return *v;
  // Values above 0x7FFFFFFF come out negative: 0xFFFFFFFF reads as -1, and ValDWord turns a stored
  // -1 back into 0xFFFFFFFF.
  if (const auto* v = std::get_if<uint32_t>(&Value)) return int32_t(*v);
  if (const auto* v = std::get_if<bool>(&Value)) return *v ? 1 : 0;
  if (const auto* v = std::get_if<std::u16string>(&Value)) return int32_t(v->size());
  return 0;
}

// Unlike ValInt there is no string case: an item holding "abc" reads as 3 there and as 0 here.
uint32_t TQELPropItem::ValDWord() const {
  if (const auto* v = std::get_if<uint32_t>(&Value)) return *v;
  if (const auto* v = std::get_if<int32_t>(&Value)) return uint32_t(*v);
  if (const auto* v = std::get_if<bool>(&Value)) return *v ? 1u : 0u;
  return 0;
}

bool TQELPropItem::ValBool() const {
  if (const auto* v = std::get_if<bool>(&Value)) return *v;
  // Toggle depends on this conversion, since it stores the integer 1 under a boolean id.
  if (const auto* v = std::get_if<int32_t>(&Value)) return *v != 0;
  if (const auto* v = std::get_if<uint32_t>(&Value)) return *v != 0;
  return false;
}

// Integers are not converted: an item holding the int32_t 12 reads as 0.0, so float ids have to be
// written through the float adders and setters.
double TQELPropItem::ValFloat() const {
  if (const auto* v = std::get_if<double>(&Value)) return *v;
  return 0.0;
}

TObject* TQELPropItem::ValObj() const {
  if (const auto* v = std::get_if<TObject*>(&Value)) return *v;
  return nullptr;
}

// The pointer is borrowed. The item keeps ownership, and the object is gone once the item is
// removed or its value replaced.
TQELDocPropOwnedObj* TQELPropItem::ValOwnedObj() const {
  if (const auto* v = std::get_if<std::unique_ptr<TQELDocPropOwnedObj>>(&Value)) return v->get();
  return nullptr;
}

// The reference points into the item itself or at the shared empty string, so copy it before
// changing the item or the list.
const std::u16string& TQELPropItem::ValStr() const {
  if (const auto* v = std::get_if<std::u16string>(&Value)) return *v;
  return kEmpty;
}

// ---- TQELPropList: storage ------------------------------------------------------

void TQELPropList::CheckIndex(int32_t AIndex) const {
  // Callers cast the index to size_t right after this check, and a negative one would turn into a
  // huge position, hence the test of both ends.
  if (AIndex < 0 || AIndex >= Count()) ListIndexError(AIndex);
}

int32_t TQELPropList::InsertItem(int32_t AId, TQELPropValue AValue) {
  // After every item of the same or a smaller id: the list stays sorted.
  auto it = std::upper_bound(FItems.begin(), FItems.end(), AId,
                             [](int32_t id, const TQELPropItem& item) { return id < item.Id; });
  // With ids 1, 5, 5, 9 a new 5 lands at index 3, before the 9. The insert may reallocate, so the
  // iterator is taken anew from its result, and item pointers handed out earlier must not be used
  // any more.
  it = FItems.insert(it, TQELPropItem{AId, std::move(AValue)});
  return int32_t(it - FItems.begin());
}

void TQELPropList::SetById(int32_t AId, TQELPropValue AValue) {
  // An existing item keeps its position and only its value changes. If the id occurs more than
  // once, just the one Find hits is replaced and its duplicates stay.
  const int32_t i = Find(AId);
  if (i >= 0)
    FItems[size_t(i)].Value = std::move(AValue);
  else
    InsertItem(AId, std::move(AValue));
}

void TQELPropList::DeleteAt(int32_t AIndex) {
  CheckIndex(AIndex);
  // Move the item out first so that whatever it owns is freed after the
  // list is consistent again.
  TQELPropItem old = std::move(FItems[size_t(AIndex)]);
  FItems.erase(FItems.begin() + AIndex);
}

// ---- Adding and setting ---------------------------------------------------------

void TQELPropList::AddEmpty(int32_t AId) { InsertItem(AId, std::monostate{}); }
void TQELPropList::AddBoolean(int32_t AId, bool AValue) { InsertItem(AId, AValue); }
void TQELPropList::AddInteger(int32_t AId, int32_t AValue) { InsertItem(AId, AValue); }
void TQELPropList::AddFloat(int32_t AId, double AValue) { InsertItem(AId, AValue); }
void TQELPropList::AddString(int32_t AId, std::u16string_view AValue) {
  // The view is turned into an owned string here, so the caller's buffer need not outlive the
  // call.
  InsertItem(AId, std::u16string(AValue));
}
void TQELPropList::AddObject(int32_t AId, TObject* AValue) { InsertItem(AId, AValue); }
void TQELPropList::AddOwnedObject(int32_t AId, const TQELDocPropOwnedObj* AValue) {
  // A null AValue still adds an item, holding an owned null. The id then counts as present
  // although GetAsOwnedObject returns nullptr.
  InsertItem(AId, AValue ? AValue->Copy() : std::unique_ptr<TQELDocPropOwnedObj>());
}

void TQELPropList::SetAsBoolean(int32_t AId, bool AValue) { SetById(AId, AValue); }
void TQELPropList::SetAsInteger(int32_t AId, int32_t AValue) { SetById(AId, AValue); }
void TQELPropList::SetAsFloat(int32_t AId, double AValue) { SetById(AId, AValue); }
void TQELPropList::SetAsString(int32_t AId, std::u16string_view AValue) {
  SetById(AId, std::u16string(AValue));
}
void TQELPropList::SetAsObject(int32_t AId, TObject* AValue) { SetById(AId, AValue); }
void TQELPropList::SetAsOwnedObject(int32_t AId, std::unique_ptr<TQELDocPropOwnedObj> AValue) {
  SetById(AId, std::move(AValue));
}

// None of the setters by index compares the new value with the kind of the item's id. The caller
// must pick the matching one, or typed reads fall back to zero or empty.
void TQELPropList::SetString(int32_t AIndex, std::u16string_view S) {
  CheckIndex(AIndex);
  FItems[size_t(AIndex)].Value = std::u16string(S);
}
void TQELPropList::SetFloatVal(int32_t AIndex, double AValue) {
  CheckIndex(AIndex);
  FItems[size_t(AIndex)].Value = AValue;
}
void TQELPropList::SetObjectVal(int32_t AIndex, TObject* AValue) {
  CheckIndex(AIndex);
  FItems[size_t(AIndex)].Value = AValue;
}
void TQELPropList::SetOwnedObjectVal(int32_t AIndex, std::unique_ptr<TQELDocPropOwnedObj> AValue) {
  CheckIndex(AIndex);
  FItems[size_t(AIndex)].Value = std::move(AValue);
}

// ---- Reading ------------------------------------------------------------------

int32_t TQELPropList::Find(int32_t AId) const {
  // For id 7 in 2, 4, 7, 9: mid is 1 (id 4), so lo becomes 2; mid is then 2 and index 2 is
  // returned. An empty list starts with hi at -1 and skips the loop. Among duplicates the hit need
  // not be the first: in 5, 5, 5 it is index 1.
  int32_t lo = 0;
  int32_t hi = Count() - 1;
  while (hi >= lo) {
    // Written as lo plus half the distance so that the sum of two large indexes cannot overflow.
    const int32_t mid = lo + (hi - lo) / 2;
    const int32_t id = FItems[size_t(mid)].Id;
    if (id == AId) return mid;
    if (AId < id)
      hi = mid - 1;
    else
      lo = mid + 1;
  }
  return -1;
}

bool TQELPropList::GetAsBoolean(int32_t AId) const {
  const int32_t i = Find(AId);
  return i >= 0 && FItems[size_t(i)].ValBool();
}
// An absent id and a stored 0 look the same here; use GetValue or Find where the difference
// matters. The other GetAs readers of plain values behave alike.
int32_t TQELPropList::GetAsInteger(int32_t AId) const {
  const int32_t i = Find(AId);
  return i >= 0 ? FItems[size_t(i)].ValInt() : 0;
}
double TQELPropList::GetAsFloat(int32_t AId) const {
  const int32_t i = Find(AId);
  return i >= 0 ? FItems[size_t(i)].ValFloat() : 0.0;
}
std::u16string TQELPropList::GetAsString(int32_t AId) const {
  const int32_t i = Find(AId);
  return i >= 0 ? FItems[size_t(i)].ValStr() : std::u16string();
}
TObject* TQELPropList::GetAsObject(int32_t AId) const {
  const int32_t i = Find(AId);
  return i >= 0 ? FItems[size_t(i)].ValObj() : nullptr;
}
TQELDocPropOwnedObj* TQELPropList::GetAsOwnedObject(int32_t AId) const {
  const int32_t i = Find(AId);
  return i >= 0 ? FItems[size_t(i)].ValOwnedObj() : nullptr;
}
// The caller may change the value through this pointer but must leave Id alone, because Find
// relies on the sort order.
PQELPropItem TQELPropList::GetAsProp(int32_t AId) {
  const int32_t i = Find(AId);
  return i >= 0 ? &FItems[size_t(i)] : nullptr;
}
const TQELPropItem* TQELPropList::GetAsProp(int32_t AId) const {
  const int32_t i = Find(AId);
  return i >= 0 ? &FItems[size_t(i)] : nullptr;
}

// The result reports presence, not a matching kind: an item of an unrelated kind gives True with
// AValue set to 0. As an absent id leaves AValue alone, callers can preload their default.
bool TQELPropList::GetValue(int32_t AId, int32_t& AValue) const {
  const TQELPropItem* p = GetAsProp(AId);
  if (p) AValue = p->ValInt();
  return p != nullptr;
}
bool TQELPropList::GetValue(int32_t AId, double& AValue) const {
  const TQELPropItem* p = GetAsProp(AId);
  if (p) AValue = p->ValFloat();
  return p != nullptr;
}
bool TQELPropList::GetValue(int32_t AId, bool& AValue) const {
  const TQELPropItem* p = GetAsProp(AId);
  if (p) AValue = p->ValBool();
  return p != nullptr;
}
bool TQELPropList::GetValue(int32_t AId, std::u16string& AValue) const {
  const TQELPropItem* p = GetAsProp(AId);
  // Assigned in both cases, so a default preloaded by the caller does not survive a missing id,
  // unlike in the other overloads.
  AValue = p ? p->ValStr() : std::u16string();
  return p != nullptr;
}
bool TQELPropList::GetValue(int32_t AId, uint32_t& AValue) const {
  const TQELPropItem* p = GetAsProp(AId);
  if (p) AValue = p->ValDWord();
  return p != nullptr;
}
bool TQELPropList::GetValue(int32_t AId, TObject*& AValue) const {
  const TQELPropItem* p = GetAsProp(AId);
  if (p) AValue = p->ValObj();
  return p != nullptr;
}

PQELPropItem TQELPropList::GetItems(int32_t AIndex) {
  CheckIndex(AIndex);
  return &FItems[size_t(AIndex)];
}
const TQELPropItem* TQELPropList::GetItems(int32_t AIndex) const {
  CheckIndex(AIndex);
  return &FItems[size_t(AIndex)];
}
// The typed readers by index get their bounds check from GetItems.
bool TQELPropList::BoolValue(int32_t AIndex) const { return GetItems(AIndex)->ValBool(); }
std::u16string TQELPropList::GetString(int32_t AIndex) const { return GetItems(AIndex)->ValStr(); }
double TQELPropList::GetFloatVal(int32_t AIndex) const { return GetItems(AIndex)->ValFloat(); }
TObject* TQELPropList::GetObjectVal(int32_t AIndex) const { return GetItems(AIndex)->ValObj(); }
TQELDocPropOwnedObj* TQELPropList::GetOwnedObjectVal(int32_t AIndex) const {
  return GetItems(AIndex)->ValOwnedObj();
}
TQELPropIdType TQELPropList::GetValueType(int32_t AIndex) const {
  // The answer comes from the id alone: an item added by AddEmpty under a boolean id still reports
  // zocitBoolean.
  return IdType(GetItems(AIndex)->Id);
}

// The first predicate that says yes wins, so their order matters if a concrete list lets two of
// them overlap.
TQELPropIdType TQELPropList::IdType(int32_t AId) const {
  if (IsBoolean(AId)) return zocitBoolean;
  if (IsInteger(AId)) return zocitInteger;
  if (IsFloat(AId)) return zocitFloat;
  if (IsString(AId)) return zocitString;
  // zocitObject stands for references the list does not own, which is why Assign still checks by
  // dynamic_cast whether the object really is a style.
  if (IsStyle(AId)) return zocitObject;
  if (IsOwnedObject(AId)) return zocitOwnedObject;
  return zocitUnknown;
}

// ---- Removing -----------------------------------------------------------------

void TQELPropList::Remove(int32_t AId) {
  // Takes out one item per call; a duplicate of the same id stays in the list.
  const int32_t i = Find(AId);
  if (i >= 0) DeleteAt(i);
}

void TQELPropList::Clear() {
  // Free what the items own first, let AfterChanged see the ids, then empty.
  for (TQELPropItem& item : FItems) {
    // Only these two alternatives hold resources of their own. Scalars and object references stay
    // readable for AfterChanged, while the freed items read as empty.
    if (std::holds_alternative<std::u16string>(item.Value) ||
        std::holds_alternative<std::unique_ptr<TQELDocPropOwnedObj>>(item.Value))
      item.Value = std::monostate{};
  }
  // Has to run before the vector is emptied, or an override would find no ids. Items an override
  // adds at this point are lost on the next line.
  AfterChanged();
  FItems.clear();
}

// ---- Whole-list operations -------------------------------------------------------

void TQELPropList::Assign(const TQELPropList* AList, TQELStyles* AStyles) {
  // Assigning a list to itself must stop here, because Clear would empty the source before it is
  // read. A null AList leaves the present content in place.
  if (!AList || AList == this) return;
  Clear();
  for (const TQELPropItem& item : AList->FItems) {
    // The kinds are those of the receiving list, not of AList.
    switch (IdType(item.Id)) {
      case zocitUnknown:
        // The items copied before the unknown id remain in the list, and the closing AfterChanged
        // is not reached.
        throw QELException(u"Unknown PropList item");
      case zocitBoolean:
      case zocitInteger:
      case zocitFloat:
      case zocitString:
        InsertItem(item.Id, CopyValue(item.Value));
        break;
      case zocitObject: {
        TObject* obj = item.ValObj();
        auto* style = dynamic_cast<TQELStyle*>(obj);
        if (AStyles && style) {
          TQELStyle* target = AStyles->Find(style->FId);
          if (!target) {
            // A style the target sheet lacks: copy it in (same kind, id and
            // name) so the reference survives.
            target = AStyles->Add(style->FId, style->FName, style->Type_());
            target->Assign(style, AStyles);
          }
          InsertItem(item.Id, static_cast<TObject*>(target));
        } else {
          // Without a style sheet, or for an object that is not a style, both lists end up sharing
          // the same pointer, so the object has to outlive both.
          InsertItem(item.Id, obj);
        }
        break;
      }
      case zocitOwnedObject:
        AddOwnedObject(item.Id, item.ValOwnedObj());
        break;
    }
  }
  AfterChanged();
}

void TQELPropList::Assign(const TQELPropList* AList, TQELStyles* AStyles, TQELStyles* ASrcStyles) {
  if (!AList || AList == this) return;
  Clear();
  for (const TQELPropItem& item : AList->FItems) {
    switch (IdType(item.Id)) {
      case zocitUnknown:
        throw QELException(u"Unknown PropList item");
      case zocitBoolean:
      case zocitInteger:
      case zocitFloat:
      case zocitString:
        InsertItem(item.Id, CopyValue(item.Value));
        break;
      case zocitObject: {
        auto* style = dynamic_cast<TQELStyle*>(item.ValObj());
        // Other references are dropped, so this list can end up with fewer items than AList.
        if (AStyles && style)
          InsertItem(item.Id, static_cast<TObject*>(AStyles->AddIfNotHas(style, ASrcStyles)));
        break;
      }
      case zocitOwnedObject:
        AddOwnedObject(item.Id, item.ValOwnedObj());
        break;
    }
  }
  AfterChanged();
}

bool TQELPropList::Equal(const TQELPropList* AList) const {
  // Equal counts let the loop use one index for both lists; the sort order then puts matching ids
  // at the same positions.
  if (!AList || Count() != AList->Count() || Count() == 0) return false;
  for (size_t i = 0; i < FItems.size(); ++i) {
    const TQELPropItem& a = FItems[i];
    const TQELPropItem& b = AList->FItems[i];
    if (a.Id != b.Id) return false;
    bool same = false;
    switch (IdType(a.Id)) {
      case zocitBoolean:
        same = a.ValBool() == b.ValBool();
        break;
      case zocitInteger:
        same = a.ValInt() == b.ValInt();
        break;
      case zocitObject:
        // Compares identity, not content: two styles with the same settings in different sheets
        // are different here.
        same = a.ValObj() == b.ValObj();
        break;
      case zocitFloat:
        // 12.0 and 12.000005 count as equal, 12.0 and 12.0001 do not.
        same = std::fabs(a.ValFloat() - b.ValFloat()) <= 1e-5;
        break;
      case zocitString:
        same = a.ValStr() == b.ValStr();
        break;
      case zocitOwnedObject: {
        const TQELDocPropOwnedObj* obj = a.ValOwnedObj();
        // The cast of a null pointer yields null, so an owned null leaves same at false, as do
        // owned values of other kinds. A list holding one is therefore not even equal to itself.
        if (dynamic_cast<const TQELDocPropBorder*>(obj) ||
            dynamic_cast<const TQELRevisionDataCHPX*>(obj))
          same = obj->Equal(b.ValOwnedObj());
        break;
      }
      case zocitUnknown:
        throw QELException(u"Unhandled prop value");
    }
    if (!same) return false;
  }
  return true;
}

void TQELPropList::Inherit(const TQELPropList* AList) {
  if (!AList) return;
  for (const TQELPropItem& item : AList->FItems) {
    const TQELPropIdType t = IdType(item.Id);
    // Ids of unknown kind are skipped here and in Merge, where Assign raises an exception.
    if (t == zocitUnknown || t == zocitOwnedObject) continue;
    // Present ids win: {1: True} inheriting {1: False, 13: 5} becomes {1: True, 13: 5}. If AList
    // is this very list, each id is found and nothing is inserted, so the loop's iterators stay
    // valid.
    if (Find(item.Id) < 0) InsertItem(item.Id, CopyValue(item.Value));
  }
  AfterChanged();
}

void TQELPropList::Merge(const TQELPropList* AList) {
  if (!AList || AList == this) return;
  for (const TQELPropItem& item : AList->FItems) {
    const TQELPropIdType t = IdType(item.Id);
    if (t == zocitUnknown || t == zocitOwnedObject) continue;
    // The incoming value wins: {1: True} merged with {1: False, 13: 5} becomes {1: False, 13: 5}.
    // Object references are taken over as they are, without re-binding to another style sheet.
    SetById(item.Id, CopyValue(item.Value));
  }
  AfterChanged();
}

void TQELPropList::Toggle(int32_t AId) {
  if (!IsBoolean(AId)) throw QELException(u"Can not toggle this type");
  // Presence decides, not the value: an item that holds False is removed as well, which leaves the
  // id "not set here" rather than True.
  const int32_t i = Find(AId);
  if (i >= 0)
    DeleteAt(i);
  else
    AddInteger(AId, 1);
}

std::u16string TQELPropList::GetAsText() const {
  TStringList list;
  GetDebugList(&list, std::u16string());
  std::u16string r;
  for (int32_t i = 0; i < list.Count(); ++i) {
    // The separator goes in front of each line but the first, so no trailing ", " is left and no
    // lines give an empty string.
    if (i > 0) r += u", ";
    r += list.GetStrings(i);
  }
  return r;
}

// ---- Functions over items -------------------------------------------------------

TQELPropIdType ChpxVarType(int32_t AId) {
  // The range tests rest on the declaration order of TQELChpId: zociHidden is 4 and lies between
  // zociBold (1) and zociRTL (12), hence Boolean. A new id must be placed inside the block of its
  // kind, or the bounds here must change. zociNone matches no test and is unknown.
  if (AId >= zociBold && AId <= zociRTL) return zocitBoolean;
  if (AId >= zociColor && AId <= zociColorHLinkVisited) return zocitInteger;
  if (AId == zociSize) return zocitFloat;
  if (AId == zociStyle) return zocitObject;
  if (AId == zociBorder || AId == zociRevision) return zocitOwnedObject;
  if (AId >= zociFontName && AId <= zocihAnsi) return zocitString;
  return zocitUnknown;
}

TQELPropIdType PapxVarType(int32_t AId) {
  if (AId >= zopiContextualSpacing && AId <= zopiKeepNext) return zocitBoolean;
  if (AId >= zopiAlignment && AId <= zopiLineSpacingType) return zocitInteger;
  if (AId >= zopiIndentLeft && AId <= zopiSpaceAfter) return zocitFloat;
  if (AId == zopiStyle || AId == zopiNumbering) return zocitObject;
  if (AId >= zopiBorderLeft && AId <= zopiRevision) return zocitOwnedObject;
  // This boolean id is declared at the end of TQELPapId, outside the leading boolean block, and so
  // needs its own test.
  if (AId == zopiPageBreakBefore) return zocitBoolean;
  return zocitUnknown;
}

TQELPropIdType TapxVarType(int32_t AId) {
  // Ids mean something only within their own set: 0 is unknown to ChpxVarType, Boolean to
  // PapxVarType and Integer here. Callers must pick the function that fits the list the item came
  // from.
  if (AId == zotiAlignment || AId == zotiWidthType || AId == zotiLook) return zocitInteger;
  if (AId >= zotiIndent && AId <= zotiCellMargBottom) return zocitFloat;
  if (AId == zotiStyle) return zocitObject;
  if (AId >= zotiBorderLeft && AId <= zotiBorderInsideHoriz) return zocitOwnedObject;
  return zocitUnknown;
}

bool CmpDocPropChpx(const TQELPropItem* A, const TQELPropItem* B) {
  if (!A || !B) return false;
  // Only the kinds are matched, not the ids: a bold item and an italic item that are both True
  // compare equal, so the caller has to pair up the ids.
  const TQELPropIdType ta = ChpxVarType(A->Id);
  if (ta != ChpxVarType(B->Id)) return false;
  switch (ta) {
    case zocitBoolean:
      return A->ValBool() == B->ValBool();
    case zocitInteger:
      return A->ValInt() == B->ValInt();
    case zocitObject:
      return A->ValObj() == B->ValObj();
    case zocitFloat:
      // Exact, unlike TQELPropList::Equal: 12.0 and 12.000005 differ here.
      return A->ValFloat() == B->ValFloat();
    case zocitString:
      return A->ValStr() == B->ValStr();
    case zocitOwnedObject: {
      const TQELDocPropOwnedObj* a = A->ValOwnedObj();
      const TQELDocPropOwnedObj* b = B->ValOwnedObj();
      // Two nulls are equal and a null never equals an object; past this line both pointers can be
      // dereferenced.
      if (!a || !b) return a == b;
      return a->Equal(b);
    }
    case zocitUnknown:
      return false;
  }
  return false;
}

void CopyDocPropPapx(const TQELPropItem* ASrc, TQELPropItem* ADst) {
  if (!ASrc || !ADst || ASrc == ADst) return;
  // The id is taken over before the ranges are tested, so it changes even where the value is left
  // alone.
  ADst->Id = ASrc->Id;
  // Covers ids 0 to 15, the scalars and the style and numbering references; the references are
  // copied as pointers, so both items then refer to the same object.
  if (ASrc->Id >= zopiContextualSpacing && ASrc->Id <= zopiNumbering) {
    ADst->Value = CopyValue(ASrc->Value);
  } else if (ASrc->Id >= zopiBorderLeft && ASrc->Id <= zopiShade) {
    const TQELDocPropOwnedObj* obj = ASrc->ValOwnedObj();
    ADst->Value = obj ? obj->Copy() : std::unique_ptr<TQELDocPropOwnedObj>();
  }
  // Tab stops and revision: ADst's value stays as it was.
}
