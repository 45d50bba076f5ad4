// Helpers for tests of the input limits (Platform/QELLimits.h).
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "Platform/QELLimits.h"
#include "Platform/Strings.h"

namespace qeltest {

// Starts a test with every limit at its default and every hit count at zero,
// optionally lowering one limit, and puts all of them back when it goes, so
// that no test sees another's settings.
class TLimitGuard {
 public:
  TLimitGuard() { Restore(); }
  TLimitGuard(TQELLimit ALimit, int64_t AValue)
  {
    Restore();
    QELLimitSettings().Set(ALimit, AValue);
  }
  ~TLimitGuard() { Restore(); }
  TLimitGuard(const TLimitGuard&) = delete;
  TLimitGuard& operator=(const TLimitGuard&) = delete;

 private:
  static void Restore()
  {
    QELLimitSettings().Reset();
    QELLimitSettings().ResetHits();
  }
};

// Success when ALimit has been hit exactly ACount times since the guard was
// made and no other limit at all.
inline ::testing::AssertionResult OnlyHit(TQELLimit ALimit, uint64_t ACount = 1)
{
  std::string wrong;
  for (const TQELLimitInfo& r : QELLimitTable()) {
    const uint64_t hits = QELLimitSettings().Hits(r.Limit);
    const uint64_t expected = r.Limit == ALimit ? ACount : 0;
    if (hits != expected)
      wrong += " " + ::U8(r.Key) + "=" + std::to_string(hits) + " (expected " + std::to_string(expected) + ")";
  }
  if (wrong.empty()) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "hit counts:" << wrong;
}

}  // namespace qeltest
