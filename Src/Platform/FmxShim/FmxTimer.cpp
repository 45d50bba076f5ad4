/*
 * Keeps a table of live timers by id and fires the due ones when the host asks. A timer enters the
 * table in its constructor and leaves it in its destructor, so the raw pointers there point at
 * live timers. ProcessTimers collects the due ids first and fires from that list, so handlers can
 * add, free or change timers without upsetting the walk.
 */
#include "Platform/FmxShim/FmxTimer.h"

#include <algorithm>
#include <chrono>
#include <vector>

namespace Fmx {

int64_t TTimerLoop::Now() const
{
  if (FClock) return FClock();
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

uint64_t TTimerLoop::Register(TTimer* ATimer)
{
  const uint64_t id = FNextId++;
  FTimers[id] = ATimer;
  return id;
}

void TTimerLoop::Unregister(uint64_t AId) { FTimers.erase(AId); }

int TTimerLoop::ProcessTimers(int64_t ANow)
{
  if (FInProcess) return 0;
  FInProcess = true;
  // Due timers by deadline, then creation order; each is looked up again
  // before it fires, since an earlier handler may have freed it.
  std::vector<std::pair<int64_t, uint64_t>> due;
  for (const auto& [id, t] : FTimers)
    if (t->FEnabled && t->FInterval > 0 && t->FDeadline <= ANow) due.emplace_back(t->FDeadline, id);
  std::sort(due.begin(), due.end());
  int fired = 0;
  try {
    for (const auto& d : due) {
      auto it = FTimers.find(d.second);
      if (it == FTimers.end()) continue;
      TTimer* t = it->second;
      if (!t->FEnabled || t->FInterval == 0 || t->FDeadline > ANow) continue;
      // Moved on before the handler runs, so a handler that sets a new interval has the last word.
      // Missed periods are not made up: deadline 1000, interval 100 and ANow 1350 give one event
      // and next deadline 1450.
      t->FDeadline = ANow + t->FInterval;
      if (t->OnTimer) {
        ++fired;
        TNotifyEvent handler = t->OnTimer;  // the timer may be freed by it
        handler(t);
      }
    }
  } catch (...) {
    FInProcess = false;
    throw;
  }
  FInProcess = false;
  return fired;
}

TTimerLoop& TimerLoop()
{
  static TTimerLoop loop;
  return loop;
}

TTimer::TTimer(TComponent* AOwner) : TComponent(AOwner)
{
  FId = TimerLoop().Register(this);
  Restart();
}

TTimer::~TTimer() { TimerLoop().Unregister(FId); }

void TTimer::Restart() { FDeadline = TimerLoop().Now() + FInterval; }

void TTimer::SetInterval(uint32_t AValue)
{
  FInterval = AValue;
  Restart();
}

void TTimer::SetEnabled(bool AValue)
{
  if (AValue == FEnabled) return;
  FEnabled = AValue;
  if (AValue) Restart();
}

}  // namespace Fmx
