// Heap counting for the benchmarks: replaces the global operator new and
// delete. Include it in exactly one source file of a benchmark program.
// While gCounting is on (the benchmarks are single threaded) it counts the
// allocations made (gAllocs) and the heap in use (gInUse, sizes from
// malloc_usable_size) with its peak (gPeak). A block allocated before
// counting began and freed inside may make the in-use figure drift down a
// little, never up.
#pragma once

#include <malloc.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <new>

namespace {
bool gCounting = false;
int64_t gAllocs = 0;
int64_t gInUse = 0;
int64_t gPeak = 0;

void* CountedAlloc(size_t ASize)
{
  void* p = std::malloc(ASize ? ASize : 1);
  if (!p) throw std::bad_alloc();
  if (gCounting) {
    ++gAllocs;
    gInUse += int64_t(malloc_usable_size(p));
    gPeak = std::max(gPeak, gInUse);
  }
  return p;
}

void CountedFree(void* P)
{
  if (!P) return;
  if (gCounting) gInUse -= int64_t(malloc_usable_size(P));
  std::free(P);
}
}  // namespace

void* operator new(size_t ASize) { return CountedAlloc(ASize); }
void* operator new[](size_t ASize) { return CountedAlloc(ASize); }
void operator delete(void* P) noexcept { CountedFree(P); }
void operator delete[](void* P) noexcept { CountedFree(P); }
void operator delete(void* P, size_t) noexcept { CountedFree(P); }
void operator delete[](void* P, size_t) noexcept { CountedFree(P); }
