// Helpers shared by the fuzz targets: how a target reports a broken promise
// (as opposed to the expected QELException on bad input).
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace qelfuzz {

// UTF-16 to printable ASCII for reports (other characters as "?").
inline std::string Printable(std::u16string_view S, size_t AMax = 400) {
  std::string r;
  for (char16_t c : S) {
    if (r.size() >= AMax) {
      r += "...";
      break;
    }
    r += c >= 0x20 && c < 0x7F ? char(c) : '?';
  }
  return r;
}

// A promise the target checks was broken: print what and stop the process
// the way libFuzzer (and the replay program) record as a crash.
[[noreturn]] inline void Fail(std::string_view AWhat, std::string_view ADetail = {}) {
  std::fprintf(stderr, "\n*** FUZZ FINDING: %.*s\n", int(AWhat.size()), AWhat.data());
  if (!ADetail.empty()) std::fprintf(stderr, "%.*s\n", int(ADetail.size()), ADetail.data());
  std::fflush(stderr);
  std::abort();
}

}  // namespace qelfuzz
