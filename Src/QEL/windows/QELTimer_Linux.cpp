#include "QEL/windows/QELTimer_Linux.h"

#include <algorithm>
#include <chrono>
#include <utility>
#include <vector>

// ---- TQELTimerLoop ------------------------------------------------------------

int64_t TQELTimerLoop::Now() const
{
  if (FClock) return FClock();
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

uint64_t TQELTimerLoop::Register(TQELTimerLinux* ATimer)
{
  const uint64_t id = FNextId++;
  FTimers.emplace(id, ATimer);
  return id;
}

void TQELTimerLoop::Unregister(uint64_t AId)
{
  FTimers.erase(AId);
}

int TQELTimerLoop::ProcessTimers(int64_t ANow)
{
  if (FInProcess) return 0;
  FInProcess = true;
  // Due timers by (deadline, creation order), collected first: handlers may
  // create, free or restart timers while we call them.
  std::vector<std::pair<int64_t, uint64_t>> due;
  for (const auto& [id, timer] : FTimers)
    if (timer->GetEnabled() && timer->FDeadline <= ANow) due.emplace_back(timer->FDeadline, id);
  std::sort(due.begin(), due.end());
  int fired = 0;
  try {
    for (const auto& [deadline, id] : due) {
      auto it = FTimers.find(id);
      if (it == FTimers.end()) continue;  // freed by an earlier handler
      TQELTimerLinux* timer = it->second;
      if (!timer->GetEnabled() || timer->FDeadline > ANow) continue;  // stopped or restarted meanwhile
      timer->FDeadline = ANow + timer->FInterval;
      ++fired;
      // Copy: the handler may free the timer and with it the event.
      const TNotifyEvent event = timer->GetOnTimer();
      if (event) event(timer);
    }
  } catch (...) {
    FInProcess = false;
    throw;
  }
  FInProcess = false;
  return fired;
}

int64_t TQELTimerLoop::NextTimeout(int64_t ANow) const
{
  int64_t best = -1;
  for (const auto& entry : FTimers) {
    const TQELTimerLinux* timer = entry.second;
    if (!timer->GetEnabled()) continue;
    const int64_t wait = std::max<int64_t>(0, timer->FDeadline - ANow);
    if (best < 0 || wait < best) best = wait;
  }
  return best;
}

TQELTimerLoop& QELTimerLoop()
{
  // Never destroyed: timers owned by static objects may outlive any static
  // loop and still unregister at exit.
  static TQELTimerLoop* const loop = new TQELTimerLoop;
  return *loop;
}

// ---- TQELTimerLinux -----------------------------------------------------------

TQELTimerLinux::TQELTimerLinux()
{
  TQELTimerLoop& loop = QELTimerLoop();
  FDeadline = loop.Now() + FInterval;
  FId = loop.Register(this);
}

TQELTimerLinux::~TQELTimerLinux()
{
  QELTimerLoop().Unregister(FId);
}

void TQELTimerLinux::SetTimeout(int32_t AValue)
{
  FInterval = AValue;
  if (AValue > 0) FDeadline = QELTimerLoop().Now() + AValue;
}
