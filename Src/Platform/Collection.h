// Collections: ordered, owning lists of items of one class, each item
// knowing its collection, its index and a lasting id. Property editors and
// form files see them as the published list properties of components.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Platform/Types.h"

class TCollection;

enum TCollectionNotification : uint8_t { cnAdded, cnExtracting, cnDeleting };

class TCollectionItem : public TPersistent {
 public:
  // With a collection the item joins it at the end (and gets the next id).
  explicit TCollectionItem(TCollection* ACollection);
  TCollectionItem(const TCollectionItem&) = delete;
  TCollectionItem& operator=(const TCollectionItem&) = delete;
  // Leaves its collection first.
  ~TCollectionItem() override;

  TCollection* Collection() const { return FCollection; }
  // Moves the item into ACollection (nil: out of any; the caller then owns
  // it).
  void SetCollection(TCollection* AValue);
  // 0-based position; -1 outside a collection.
  int32_t Index() const;
  // Moves the item inside its collection; an index out of range is clamped
  // to the last position, a negative one does nothing.
  virtual void SetIndex(int32_t AValue);
  // Lasting id given on insertion: the collection's counter, never reused.
  int32_t ID() const { return FID; }
  // The class name by default; subclasses name themselves.
  virtual std::u16string GetDisplayName() const;

 protected:
  // Tells the collection (Update(this), or Update(nil) when AAllItems).
  void Changed(bool AAllItems);

 private:
  friend class TCollection;
  TCollection* FCollection = nullptr;
  int32_t FID = 0;
};

class TCollection : public TPersistent {
 public:
  using TItemFactory = std::function<TCollectionItem*(TCollection* ACollection)>;

  // AItemFactory makes an item of the collection's item class inside the
  // collection (it must pass the collection to the item's constructor).
  explicit TCollection(TItemFactory AItemFactory);
  TCollection(const TCollection&) = delete;
  TCollection& operator=(const TCollection&) = delete;
  ~TCollection() override;

  int32_t Count() const { return int32_t(FItems.size()); }
  // Item at a 0-based index; EListError outside.
  TCollectionItem* GetItems(int32_t AIndex) const;
  TCollectionItem* Add();
  // A new item moved to AIndex (0..Count; EListError otherwise).
  TCollectionItem* Insert(int32_t AIndex);
  void Delete(int32_t AIndex);
  void Clear();
  TCollectionItem* FindItemID(int32_t AID) const;
  // Changes between BeginUpdate and the matching EndUpdate are announced
  // once, by EndUpdate, as Update(nil).
  void BeginUpdate();
  void EndUpdate();
  int32_t UpdateCount() const { return FUpdateCount; }
  // Replaces the items with new ones assigned from ASource's (a collection);
  // other sources raise EConvertError.
  void Assign(const TPersistent* ASource) override;
  // The component or object the collection belongs to; nil by default.
  virtual TPersistent* GetOwner() const { return nullptr; }

 protected:
  // After a change of AItem (nil: of the whole collection). Not called
  // while updating.
  virtual void Update(TCollectionItem* AItem);
  // cnAdded after an item joined; cnDeleting before Delete or Clear frees
  // an item; cnExtracting whenever an item leaves the list (also after
  // cnDeleting, and when an item is freed directly or moved to another
  // collection). A collection being destroyed frees its items silently.
  virtual void Notify(TCollectionItem* AItem, TCollectionNotification AAction);

 private:
  friend class TCollectionItem;
  void InsertItem(TCollectionItem* AItem);
  void RemoveItem(TCollectionItem* AItem);
  void MoveItem(TCollectionItem* AItem, int32_t ANewIndex);
  void Changed();

  TItemFactory FItemFactory;
  std::vector<std::unique_ptr<TCollectionItem>> FItems;
  int32_t FNextID = 0;
  int32_t FUpdateCount = 0;
};

// An owned collection: GetOwner answers the object given at creation.
class TOwnedCollection : public TCollection {
 public:
  TOwnedCollection(TPersistent* AOwner, TItemFactory AItemFactory)
      : TCollection(std::move(AItemFactory)), FOwner(AOwner) {}
  TPersistent* GetOwner() const override { return FOwner; }

 private:
  TPersistent* FOwner;
};
