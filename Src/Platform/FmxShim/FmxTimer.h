// Timers of the toolkit stand-in on a clock the host drives.
//
// There is no message loop: the host (or a test) calls
// TimerLoop().ProcessTimers() from its own loop. Time comes from the loop's
// clock, the monotonic clock unless a test installs its own, so a test
// moves time forward without sleeping.
#pragma once

#include <cstdint>
#include <functional>
#include <map>

#include "Platform/Component.h"

namespace Fmx {

class TTimer;

class TTimerLoop {
 public:
  using TClock = std::function<int64_t()>;  // milliseconds

  int64_t Now() const;
  // Nil: the monotonic clock again.
  void SetClock(TClock AClock) { FClock = std::move(AClock); }
  // Fires every enabled timer due at ANow, earliest deadline first, each at
  // most once per call; its next deadline is ANow + its interval. A handler
  // may free or change timers. A call from inside a handler does nothing.
  // Answers the number of events called.
  int ProcessTimers(int64_t ANow);
  int ProcessTimers() { return ProcessTimers(Now()); }
  // Live timers.
  int32_t Count() const { return int32_t(FTimers.size()); }

 private:
  friend class TTimer;
  uint64_t Register(TTimer* ATimer);
  void Unregister(uint64_t AId);

  TClock FClock;
  std::map<uint64_t, TTimer*> FTimers;
  uint64_t FNextId = 1;
  bool FInProcess = false;
};

TTimerLoop& TimerLoop();

// A timer component: enabled with an interval of 1000 ms when made; the
// interval counts from the moment it is enabled or its interval set. An
// interval of 0 never fires.
class TTimer : public TComponent {
 public:
  explicit TTimer(TComponent* AOwner);
  ~TTimer() override;

  uint32_t GetInterval() const { return FInterval; }
  void SetInterval(uint32_t AValue);
  bool GetEnabled() const { return FEnabled; }
  void SetEnabled(bool AValue);
  intptr_t GetTag() const { return FTag; }
  void SetTag(intptr_t AValue) { FTag = AValue; }
  int64_t GetDeadline() const { return FDeadline; }

  TNotifyEvent OnTimer;

 private:
  friend class TTimerLoop;
  void Restart();

  uint64_t FId = 0;
  uint32_t FInterval = 1000;
  bool FEnabled = true;
  intptr_t FTag = 0;
  int64_t FDeadline = 0;
};

}  // namespace Fmx
