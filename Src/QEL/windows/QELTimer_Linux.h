// Timers of the Linux back end. There is no message loop here: the host
// pumps the process's timer loop (QELTimerLoop().ProcessTimers()) from its
// own event loop, using NextTimeout() as its poll timeout. Time comes from
// the loop's clock, the monotonic clock unless a test installs its own.
#pragma once

#include <cstdint>
#include <functional>
#include <map>

#include "QEL/foundation/QELFramework.h"

class TQELTimerLinux;

class TQELTimerLoop {
 public:
  using TClock = std::function<int64_t()>;  // milliseconds

  // Milliseconds of the loop's clock.
  int64_t Now() const;
  // Replaces the clock (nil: the monotonic clock again). Deadlines already
  // set keep their values.
  void SetClock(TClock AClock) { FClock = std::move(AClock); }

  // Fires every enabled timer whose deadline is at or before ANow, earliest
  // first, each at most once per call (missed intervals are not caught up);
  // a fired timer's next deadline is ANow + its interval. Timers freed or
  // changed by a handler are respected. Answers the number of events called.
  // A call from inside a timer handler does nothing.
  int ProcessTimers(int64_t ANow);
  int ProcessTimers() { return ProcessTimers(Now()); }
  // Milliseconds from ANow to the next deadline (0 when one is due), -1
  // when no timer is enabled.
  int64_t NextTimeout(int64_t ANow) const;
  int64_t NextTimeout() const { return NextTimeout(Now()); }
  // Number of live timers.
  int32_t Count() const { return int32_t(FTimers.size()); }

 private:
  friend class TQELTimerLinux;
  uint64_t Register(TQELTimerLinux* ATimer);
  void Unregister(uint64_t AId);

  TClock FClock;
  std::map<uint64_t, TQELTimerLinux*> FTimers;  // by creation order
  uint64_t FNextId = 1;
  bool FInProcess = false;
};

// The process's timer loop.
TQELTimerLoop& QELTimerLoop();

// A timer driven by QELTimerLoop(). Like a toolkit timer it is enabled from
// creation with an interval of 1000 ms; setting Timeout restarts it, and a
// Timeout of 0 or less stops it.
class TQELTimerLinux : public TQELTimer {
 public:
  TQELTimerLinux();
  ~TQELTimerLinux() override;

  int32_t GetTag() override { return FTag; }
  void SetTag(int32_t AValue) override { FTag = AValue; }
  int32_t GetTimeout() override { return FInterval; }
  void SetTimeout(int32_t AValue) override;

  bool GetEnabled() const { return FInterval > 0; }
  // The loop-clock time of the next expiry.
  int64_t GetDeadline() const { return FDeadline; }

 private:
  friend class TQELTimerLoop;
  uint64_t FId = 0;
  int32_t FTag = 0;
  int32_t FInterval = 1000;
  int64_t FDeadline = 0;
};
