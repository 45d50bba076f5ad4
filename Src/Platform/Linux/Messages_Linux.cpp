/*
 * Keeps one process-wide state: a message queue, a timer list and a clock that moves only when it
 * is advanced. A post appends to the queue and a pump hands the entries to their target's Perform,
 * while a send calls Perform directly and skips the queue. Advancing the clock turns each due
 * timer into a posted WM_TIMER and pumps before looking for the next one. Queue and timers hold
 * plain control pointers, so both have to be cleared of a control before it goes away.
 */
#include "Platform/Linux/Messages_Linux.h"

#include <algorithm>
#include <deque>
#include <vector>

#include "Platform/Linux/Control_Linux.h"

namespace {

constexpr size_t kTkMaxQueued = 100000;
constexpr int32_t kTkMaxFirings = 100000;

struct TTkQueued {
  TQELLinuxControl* Target;
  TQELLinuxMessage Message;
};

struct TTkTimer {
  TQELLinuxControl* Target;
  uint32_t Id;
  int32_t Interval;
  int64_t Deadline;
  // Order of creation, which settles equal deadlines; restarting a timer keeps its number.
  uint64_t Seq;
};

struct TTkMessageState {
  std::deque<TTkQueued> Queue;
  std::vector<TTkTimer> Timers;
  int64_t Now = 0;
  uint64_t NextSeq = 1;
  TQELLinuxClockHook Hook;
};

TTkMessageState& TkMessages()
{
  static TTkMessageState state;
  return state;
}

}  // namespace

bool QELLinuxPostMessage(TQELLinuxControl* AControl, uint32_t AMsg, uintptr_t AWParam, intptr_t ALParam)
{
  if (!AControl) return false;
  TTkMessageState& s = TkMessages();
  if (s.Queue.size() >= kTkMaxQueued) return false;
  TQELLinuxMessage m;
  m.Msg = AMsg;
  m.WParam = AWParam;
  m.LParam = ALParam;
  s.Queue.push_back({AControl, m});
  return true;
}

intptr_t QELLinuxSendMessage(TQELLinuxControl* AControl, uint32_t AMsg, uintptr_t AWParam, intptr_t ALParam)
{
  if (!AControl) return 0;
  TQELLinuxMessage m;
  m.Msg = AMsg;
  m.WParam = AWParam;
  m.LParam = ALParam;
  AControl->Perform(m);
  return m.Result;
}

int32_t QELLinuxProcessMessages(int32_t AMaxMessages)
{
  TTkMessageState& s = TkMessages();
  int32_t n = 0;
  while (!s.Queue.empty() && n < AMaxMessages) {
    // Copied and removed before delivery, because Perform may post, purge or pump again and so
    // change the queue.
    TTkQueued q = s.Queue.front();
    s.Queue.pop_front();
    ++n;
    q.Target->Perform(q.Message);
  }
  return n;
}

int32_t QELLinuxPendingMessages() { return int32_t(TkMessages().Queue.size()); }

void QELLinuxPurgeMessages(TQELLinuxControl* AControl)
{
  auto& q = TkMessages().Queue;
  q.erase(std::remove_if(q.begin(), q.end(), [&](const TTkQueued& e) { return e.Target == AControl; }), q.end());
}

int64_t QELLinuxNow() { return TkMessages().Now; }

void QELLinuxAdvanceClock(int64_t AMilliseconds)
{
  // Zero or less leaves the clock alone but still delivers what is queued.
  if (AMilliseconds <= 0) {
    QELLinuxProcessMessages();
    return;
  }
  TTkMessageState& s = TkMessages();
  // Stops at INT64_MAX instead of overflowing.
  const int64_t target = s.Now > INT64_MAX - AMilliseconds ? INT64_MAX : s.Now + AMilliseconds;
  // The search starts afresh each round, since handlers run by the pump may start, stop or restart
  // timers. With one 10 ms timer set at 0, advancing by 25 fires at 10 and 20, leaves the clock at
  // 25 and the next deadline at 30.
  for (int32_t firings = 0; firings < kTkMaxFirings; ++firings) {
    // The earliest due timer (ties: the older timer first).
    const TTkTimer* next = nullptr;
    for (const TTkTimer& t : s.Timers)
      if (t.Deadline <= target && (!next || t.Deadline < next->Deadline ||
                                   (t.Deadline == next->Deadline && t.Seq < next->Seq)))
        next = &t;
    int64_t hookAt = -1;
    if (s.Hook.Next) {
      hookAt = s.Hook.Next(s.Now);
      // An overdue hook deadline counts as due now, and one past the target is left for a later
      // call.
      if (hookAt >= 0 && hookAt < s.Now) hookAt = s.Now;
      if (hookAt > target) hookAt = -1;
    }
    if (!next && hookAt < 0) break;
    // On equal times the window timer goes before the hook.
    if (next && (hookAt < 0 || next->Deadline <= hookAt)) {
      s.Now = std::max(s.Now, next->Deadline);
      TQELLinuxControl* target_ = next->Target;
      const uint32_t id = next->Id;
      // The next expiry counts from now, as a desktop timer does.
      for (TTkTimer& t : s.Timers)
        if (t.Target == target_ && t.Id == id) t.Deadline = s.Now + t.Interval;
      QELLinuxPostMessage(target_, WM_TIMER, id, 0);
    } else {
      s.Now = std::max(s.Now, hookAt);
      if (s.Hook.Fire) s.Hook.Fire(s.Now);
    }
    QELLinuxProcessMessages();
  }
  s.Now = std::max(s.Now, target);
  QELLinuxProcessMessages();
}

bool QELLinuxSetTimer(TQELLinuxControl* AControl, uint32_t AId, int32_t AInterval)
{
  if (!AControl) return false;
  TTkMessageState& s = TkMessages();
  // At least 1 ms, so that each expiry puts the next deadline past the current time and the loop
  // in QELLinuxAdvanceClock can move on.
  const int32_t interval = std::max(AInterval, 1);
  for (TTkTimer& t : s.Timers)
    if (t.Target == AControl && t.Id == AId) {
      t.Interval = interval;
      t.Deadline = s.Now + interval;
      return true;
    }
  s.Timers.push_back({AControl, AId, interval, s.Now + interval, s.NextSeq++});
  return true;
}

bool QELLinuxKillTimer(TQELLinuxControl* AControl, uint32_t AId)
{
  auto& v = TkMessages().Timers;
  const auto it = std::find_if(v.begin(), v.end(), [&](const TTkTimer& t) { return t.Target == AControl && t.Id == AId; });
  if (it == v.end()) return false;
  v.erase(it);
  return true;
}

bool QELLinuxTimerRunning(const TQELLinuxControl* AControl, uint32_t AId)
{
  for (const TTkTimer& t : TkMessages().Timers)
    if (t.Target == AControl && t.Id == AId) return true;
  return false;
}

void QELLinuxKillTimers(const TQELLinuxControl* AControl)
{
  auto& v = TkMessages().Timers;
  v.erase(std::remove_if(v.begin(), v.end(), [&](const TTkTimer& t) { return t.Target == AControl; }), v.end());
}

void QELLinuxSetClockHook(TQELLinuxClockHook AHook) { TkMessages().Hook = std::move(AHook); }
