/*
 * Holds the out-of-line bodies of the integer list and the pointer stack; indexes are checked
 * before the vector is touched, and a bad one leaves through ListIndexError, which throws.
 */
#include "Platform/Lists.h"

#include <string>

void ListIndexError(int64_t AIndex)
{
  throw EListError(u"List index out of bounds (" + IntToStr(AIndex) + u")");
}

void TIntPtrList::Insert(int32_t AIndex, intptr_t AValue)
{
  // Count() itself is a valid index here and appends: with three items 0..3 pass, while Delete,
  // Get and Put stop at 2.
  if (AIndex < 0 || AIndex > Count()) ListIndexError(AIndex);
  FItems.insert(FItems.begin() + AIndex, AValue);
}

void TIntPtrList::Delete(int32_t AIndex)
{
  if (AIndex < 0 || AIndex >= Count()) ListIndexError(AIndex);
  FItems.erase(FItems.begin() + AIndex);
}

intptr_t TIntPtrList::Get(int32_t AIndex) const
{
  if (AIndex < 0 || AIndex >= Count()) ListIndexError(AIndex);
  return FItems[size_t(AIndex)];
}

void TIntPtrList::Put(int32_t AIndex, intptr_t AValue)
{
  if (AIndex < 0 || AIndex >= Count()) ListIndexError(AIndex);
  FItems[size_t(AIndex)] = AValue;
}

int32_t TIntPtrList::IndexOf(intptr_t AValue) const
{
  for (size_t i = 0; i < FItems.size(); ++i)
    if (FItems[i] == AValue) return int32_t(i);
  return -1;
}

void* TPtrStack::Pop()
{
  if (FItems.empty()) return nullptr;
  void* p = FItems.back();
  FItems.pop_back();
  return p;
}
