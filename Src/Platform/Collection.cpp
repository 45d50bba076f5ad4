/*
 * Keeps an ordered list of items that the collection owns, each pointing back to it. Every item
 * joins through InsertItem; it leaves through RemoveItem, except when the collection itself is
 * destroyed. Although FItems holds unique_ptrs, items are deleted by a plain delete: the item's
 * destructor calls RemoveItem, which releases the slot first. BeginUpdate and EndUpdate nest, and
 * Update is held back until the count returns to zero.
 */
#include "Platform/Collection.h"

#include <cxxabi.h>

#include <cstdlib>
#include <typeinfo>

#include "Platform/Lists.h"
#include "Platform/QELException.h"
#include "Platform/Strings.h"

namespace {

std::u16string CollectionClassName(const TObject* AObject)
{
  const char* mangled = typeid(*AObject).name();
  int status = 0;
  // The demangled name is allocated with malloc, hence free as the deleter. If demangling fails,
  // the raw type name is used.
  std::unique_ptr<char, decltype(&std::free)> name(abi::__cxa_demangle(mangled, nullptr, nullptr, &status),
                                                   &std::free);
  return U16(status == 0 && name ? name.get() : mangled);
}

}  // namespace

// ---------------------------------------------------------------------------
TCollectionItem::TCollectionItem(TCollection* ACollection)
{
  SetCollection(ACollection);
}

TCollectionItem::~TCollectionItem()
{
  // The derived part of the item is already destroyed here, so a handler of cnExtracting may rely
  // only on the base class.
  if (FCollection) FCollection->RemoveItem(this);
}

void TCollectionItem::SetCollection(TCollection* AValue)
{
  if (AValue == FCollection) return;
  // RemoveItem gives up ownership without deleting. With a null AValue the item then belongs to
  // the caller.
  if (FCollection) FCollection->RemoveItem(this);
  if (AValue) AValue->InsertItem(this);
}

int32_t TCollectionItem::Index() const
{
  if (!FCollection) return -1;
  for (size_t i = 0; i < FCollection->FItems.size(); ++i)
    if (FCollection->FItems[i].get() == this) return int32_t(i);
  return -1;
}

void TCollectionItem::SetIndex(int32_t AValue)
{
  if (!FCollection || AValue < 0) return;
  FCollection->MoveItem(this, AValue);
}

std::u16string TCollectionItem::GetDisplayName() const
{
  return CollectionClassName(this);
}

void TCollectionItem::Changed(bool AAllItems)
{
  if (FCollection && FCollection->FUpdateCount == 0) FCollection->Update(AAllItems ? nullptr : this);
}

// ---------------------------------------------------------------------------
TCollection::TCollection(TItemFactory AItemFactory) : FItemFactory(std::move(AItemFactory)) {}

TCollection::~TCollection()
{
  ++FUpdateCount;  // no Update calls from a dying collection
  while (!FItems.empty()) {
    TCollectionItem* item = FItems.back().release();
    FItems.pop_back();
    // Cleared before the delete so that the item's destructor does not call back into RemoveItem.
    // No notifications are sent on this path.
    item->FCollection = nullptr;
    delete item;
  }
}

TCollectionItem* TCollection::GetItems(int32_t AIndex) const
{
  if (AIndex < 0 || AIndex >= Count()) ListIndexError(AIndex);
  return FItems[size_t(AIndex)].get();
}

TCollectionItem* TCollection::Add()
{
  if (!FItemFactory) throw EListError(u"The collection has no item class");
  const size_t before = FItems.size();
  TCollectionItem* item = FItemFactory(this);
  // The factory must have added exactly one item, the one it returns, to this collection.
  if (!item || item->FCollection != this || FItems.size() != before + 1) {
    delete item;
    throw EListError(u"The item class did not join its collection");
  }
  return item;
}

TCollectionItem* TCollection::Insert(int32_t AIndex)
{
  if (AIndex < 0 || AIndex > Count()) ListIndexError(AIndex);
  BeginUpdate();
  TCollectionItem* item = nullptr;
  try {
    item = Add();
    // Add appends the item, then it moves into place; the update count merges both changes into
    // one Update.
    MoveItem(item, AIndex);
  } catch (...) {
    EndUpdate();
    throw;
  }
  EndUpdate();
  return item;
}

void TCollection::Delete(int32_t AIndex)
{
  TCollectionItem* item = GetItems(AIndex);
  // Sent while the item is still whole, unlike cnExtracting, which follows from its destructor.
  Notify(item, cnDeleting);
  delete item;  // leaves the list in its destructor
}

void TCollection::Clear()
{
  if (FItems.empty()) return;
  BeginUpdate();
  while (!FItems.empty()) {
    TCollectionItem* item = FItems.back().get();
    Notify(item, cnDeleting);
    delete item;
  }
  EndUpdate();
}

TCollectionItem* TCollection::FindItemID(int32_t AID) const
{
  for (const auto& item : FItems)
    if (item->FID == AID) return item.get();
  return nullptr;
}

void TCollection::BeginUpdate()
{
  ++FUpdateCount;
}

void TCollection::EndUpdate()
{
  if (FUpdateCount <= 0) return;
  if (--FUpdateCount == 0) Changed();
}

void TCollection::Assign(const TPersistent* ASource)
{
  const TCollection* src = dynamic_cast<const TCollection*>(ASource);
  if (!src || src == this) {
    if (src == this) return;
    TPersistent::Assign(ASource);
    return;
  }
  BeginUpdate();
  try {
    // The old items go first, so a copy that throws leaves only the items added up to then.
    Clear();
    for (const auto& item : src->FItems) Add()->Assign(item.get());
  } catch (...) {
    EndUpdate();
    throw;
  }
  EndUpdate();
}

void TCollection::Update(TCollectionItem*) {}

void TCollection::Notify(TCollectionItem*, TCollectionNotification) {}

void TCollection::InsertItem(TCollectionItem* AItem)
{
  FItems.emplace_back(AItem);
  AItem->FCollection = this;
  // Numbers only count up, so an item that leaves and joins again gets a new ID.
  AItem->FID = FNextID++;
  Notify(AItem, cnAdded);
  Changed();
}

void TCollection::RemoveItem(TCollectionItem* AItem)
{
  Notify(AItem, cnExtracting);
  for (size_t i = 0; i < FItems.size(); ++i)
    if (FItems[i].get() == AItem) {
      // Without the release, erase would delete an item that is merely leaving or already being
      // destroyed.
      FItems[i].release();
      FItems.erase(FItems.begin() + std::ptrdiff_t(i));
      break;
    }
  AItem->FCollection = nullptr;
  Changed();
}

void TCollection::MoveItem(TCollectionItem* AItem, int32_t ANewIndex)
{
  const int32_t cur = AItem->Index();
  if (cur < 0) return;
  if (ANewIndex >= Count()) ANewIndex = Count() - 1;
  if (ANewIndex == cur) return;
  std::unique_ptr<TCollectionItem> p = std::move(FItems[size_t(cur)]);
  FItems.erase(FItems.begin() + cur);
  // ANewIndex is the final position, counted after the removal: moving A to 2 in A B C D gives B C
  // A D.
  FItems.insert(FItems.begin() + ANewIndex, std::move(p));
  Changed();
}

void TCollection::Changed()
{
  if (FUpdateCount == 0) Update(nullptr);
}
