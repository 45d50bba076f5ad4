// Lists of the run-time library, in C++ form.
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "Platform/QELException.h"
#include "Platform/Strings.h"
#include "Platform/Types.h"

enum TListNotification { lnAdded, lnExtracted, lnDeleted };

// Raises EListError "List index out of bounds (%d)".
[[noreturn]] void ListIndexError(int64_t AIndex);

// Deleter that frees only when the list owns its items: lets one list type
// hold std::unique_ptr whether it owns its items or merely refers to them.
template <typename T>
struct TListItemDeleter {
  bool Owns = true;
  void operator()(T* APtr) const {
    if (Owns) delete APtr;
  }
};

// An ordered list of objects that owns them unless created with
// AOwnsObjects false. Every change calls the virtual Notify after the list
// itself has changed (lnAdded for Add/Insert/replacement, lnExtracted for
// Extract, lnDeleted for Delete/Remove/Clear and the replaced item), as the
// run-time library's object list does. Notify must not throw.
// The destructor frees the items but, being a destructor, reaches only this
// class's Notify: a subclass that must see lnDeleted for every item calls
// Clear() in its own destructor.
template <typename T>
class TObjectList : public TObject {
 public:
  using Ptr = std::unique_ptr<T, TListItemDeleter<T>>;

  explicit TObjectList(bool AOwnsObjects = true) : FOwnsObjects(AOwnsObjects) {}
  TObjectList(const TObjectList&) = delete;
  TObjectList& operator=(const TObjectList&) = delete;
  ~TObjectList() override { Clear(); }

  bool OwnsObjects() const { return FOwnsObjects; }
  int32_t Count() const { return int32_t(FItems.size()); }
  bool Empty() const { return FItems.empty(); }

  T* GetItems(int32_t AIndex) const {
    Check(AIndex);
    return FItems[size_t(AIndex)].get();
  }
  T* operator[](int32_t AIndex) const { return GetItems(AIndex); }
  T* First() const { return GetItems(0); }
  T* Last() const { return GetItems(Count() - 1); }

  // Appends; returns the new index. An owning list takes ownership (also
  // when the append itself fails: the item is freed then).
  int32_t Add(T* AItem) {
    Ptr p(AItem, TListItemDeleter<T>{FOwnsObjects});
    FItems.push_back(std::move(p));
    const int32_t idx = Count() - 1;
    Notify(AItem, lnAdded);
    return idx;
  }
  int32_t Add(std::unique_ptr<T> AItem) { return Add(AItem.release()); }
  // AIndex 0..Count; a bad index raises EListError and leaves AItem with
  // the caller (the unique_ptr form frees it).
  void Insert(int32_t AIndex, T* AItem) {
    if (AIndex < 0 || AIndex > Count()) ListIndexError(AIndex);
    Ptr p(AItem, TListItemDeleter<T>{FOwnsObjects});
    FItems.insert(FItems.begin() + AIndex, std::move(p));
    Notify(AItem, lnAdded);
  }
  void Insert(int32_t AIndex, std::unique_ptr<T> AItem) {
    if (AIndex < 0 || AIndex > Count()) ListIndexError(AIndex);
    Insert(AIndex, AItem.release());
  }

  // Removes and (when owning) frees the item.
  void Delete(int32_t AIndex) {
    Check(AIndex);
    Ptr p = std::move(FItems[size_t(AIndex)]);
    FItems.erase(FItems.begin() + AIndex);
    Notify(p.get(), lnDeleted);
  }
  // Removes AItem when present; returns its former index or -1.
  int32_t Remove(T* AItem) {
    const int32_t i = IndexOf(AItem);
    if (i >= 0) Delete(i);
    return i;
  }
  // Removes without freeing; the caller takes ownership. Discarding the
  // result frees the item, hence [[nodiscard]]. On a list that does not own
  // its items the result must be release()d: the item belongs elsewhere.
  [[nodiscard]] std::unique_ptr<T> Extract(T* AItem) {
    const int32_t i = IndexOf(AItem);
    if (i < 0) return nullptr;
    return ExtractAt(i);
  }
  [[nodiscard]] std::unique_ptr<T> ExtractAt(int32_t AIndex) {
    Check(AIndex);
    T* p = FItems[size_t(AIndex)].release();
    FItems.erase(FItems.begin() + AIndex);
    Notify(p, lnExtracted);
    return std::unique_ptr<T>(p);
  }
  // Replaces the item at AIndex, freeing the old one when owning. Setting
  // the item that is already there changes nothing.
  void SetItems(int32_t AIndex, T* AItem) {
    Check(AIndex);
    if (FItems[size_t(AIndex)].get() == AItem) return;
    Ptr old = std::move(FItems[size_t(AIndex)]);
    FItems[size_t(AIndex)] = Ptr(AItem, TListItemDeleter<T>{FOwnsObjects});
    Notify(old.get(), lnDeleted);
    Notify(AItem, lnAdded);
  }
  void Clear() {
    while (!FItems.empty()) {
      Ptr p = std::move(FItems.back());
      FItems.pop_back();
      Notify(p.get(), lnDeleted);
    }
  }
  int32_t IndexOf(const T* AItem) const {
    for (size_t i = 0; i < FItems.size(); ++i)
      if (FItems[i].get() == AItem) return int32_t(i);
    return -1;
  }
  void Exchange(int32_t A, int32_t B) {
    Check(A);
    Check(B);
    std::swap(FItems[size_t(A)], FItems[size_t(B)]);
    Notify(nullptr, lnAdded);
  }
  void Move(int32_t AFrom, int32_t ATo) {
    Check(AFrom);
    Check(ATo);
    Ptr p = std::move(FItems[size_t(AFrom)]);
    FItems.erase(FItems.begin() + AFrom);
    FItems.insert(FItems.begin() + ATo, std::move(p));
    Notify(nullptr, lnAdded);
  }
  // Stable sort by ALess.
  void Sort(const std::function<bool(const T*, const T*)>& ALess) {
    std::stable_sort(FItems.begin(), FItems.end(),
                     [&](const Ptr& a, const Ptr& b) { return ALess(a.get(), b.get()); });
    Notify(nullptr, lnAdded);
  }

  auto begin() const { return FItems.begin(); }
  auto end() const { return FItems.end(); }

 protected:
  // Called after each change; AItem may be null for reorderings.
  virtual void Notify(T* AItem, TListNotification AAction) {
    (void)AItem;
    (void)AAction;
  }
  void Check(int32_t AIndex) const {
    if (AIndex < 0 || AIndex >= Count()) ListIndexError(AIndex);
  }

 private:
  bool FOwnsObjects;
  std::vector<Ptr> FItems;
};

// A list of pointer-sized integers. Index errors raise EListError.
class TIntPtrList : public TObject {
 public:
  int32_t Count() const { return int32_t(FItems.size()); }
  int32_t Add(intptr_t AValue) {
    FItems.push_back(AValue);
    return Count() - 1;
  }
  void Insert(int32_t AIndex, intptr_t AValue);
  void Delete(int32_t AIndex);
  void Clear() { FItems.clear(); }
  intptr_t Get(int32_t AIndex) const;
  void Put(int32_t AIndex, intptr_t AValue);
  int32_t IndexOf(intptr_t AValue) const;

 protected:
  std::vector<intptr_t> FItems;
};

// A stack of untyped pointers kept in a list (bottom = index 0).
class TPtrStack : public TObject {
 public:
  int32_t Count() const { return int32_t(FItems.size()); }
  bool AtLeast(int32_t ACount) const { return Count() >= ACount; }
  void* Push(void* AItem) {
    FItems.push_back(AItem);
    return AItem;
  }
  // Pop/Peek of an empty stack answer nullptr.
  void* Pop();
  void* Peek() const { return FItems.empty() ? nullptr : FItems.back(); }

 protected:
  std::vector<void*> FItems;
};
