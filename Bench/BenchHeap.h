// Heap settings for benchmarks that time in-process runs of growing
// documents: freed memory stays in the heap (no trimming, no separate
// mappings below 32 MiB). Otherwise every run of a larger document faults
// its buffers in afresh, and on a virtual machine those page faults alone
// make 300 pages look more than three times as dear as 100.
// `--malloc-default` on the command line keeps the C library's settings;
// the option is taken out of argv.
#pragma once

#include <malloc.h>

#include <algorithm>
#include <cstring>

namespace qelbench {

inline void SteadyHeapUnlessAsked(int& argc, char** argv)
{
  for (int i = 1; i < argc; ++i)
    if (std::strcmp(argv[i], "--malloc-default") == 0) {
      std::copy(argv + i + 1, argv + argc, argv + i);
      --argc;
      return;
    }
  mallopt(M_TRIM_THRESHOLD, 1 << 30);
  mallopt(M_MMAP_THRESHOLD, 32 << 20);
}

}  // namespace qelbench
