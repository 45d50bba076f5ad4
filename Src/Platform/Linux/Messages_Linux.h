// Messages, virtual keys, window timers and the virtual clock of the
// headless toolkit.
//
// Nothing here waits or sleeps. Messages posted to a control wait in one
// process-wide queue until the host (an X11 shell, a test) pumps it with
// QELLinuxProcessMessages; a control that is destroyed takes its queued
// messages and its timers with it. Time is the toolkit's own clock in
// milliseconds: it only moves when the host advances it
// (QELLinuxAdvanceClock), and every window timer due on the way fires in
// deadline order, each followed by a pump of the queue, so a test drives
// blink and scroll timers exactly.
//
// The message numbers are the desktop's, so code written against them (a
// private message WM_USER + 1, a release message, cancel mode, mouse leave)
// reads the same.
#pragma once

#include <cstdint>
#include <functional>

class TQELLinuxControl;

// ---- Message numbers -------------------------------------------------------
inline constexpr uint32_t WM_SETFOCUS = 0x0007;
inline constexpr uint32_t WM_KILLFOCUS = 0x0008;
inline constexpr uint32_t WM_PAINT = 0x000F;
inline constexpr uint32_t WM_CLOSE = 0x0010;
inline constexpr uint32_t WM_CANCELMODE = 0x001F;
inline constexpr uint32_t WM_TIMER = 0x0113;
inline constexpr uint32_t WM_MOUSELEAVE = 0x02A3;
inline constexpr uint32_t WM_USER = 0x0400;
// The toolkit's own notifications.
inline constexpr uint32_t CM_BASE = 0xB000;
inline constexpr uint32_t CM_RELEASE = CM_BASE + 33;  // the form frees itself
inline constexpr uint32_t CM_MOUSEENTER = CM_BASE + 19;
inline constexpr uint32_t CM_MOUSELEAVE = CM_BASE + 20;

// ---- Virtual-key codes (the desktop's values) ------------------------------
inline constexpr uint16_t VK_LBUTTON = 0x01;
inline constexpr uint16_t VK_RBUTTON = 0x02;
inline constexpr uint16_t VK_MBUTTON = 0x04;
inline constexpr uint16_t VK_BACK = 0x08;
inline constexpr uint16_t VK_TAB = 0x09;
inline constexpr uint16_t VK_RETURN = 0x0D;
inline constexpr uint16_t VK_SHIFT = 0x10;
inline constexpr uint16_t VK_CONTROL = 0x11;
inline constexpr uint16_t VK_MENU = 0x12;
inline constexpr uint16_t VK_PAUSE = 0x13;
inline constexpr uint16_t VK_CAPITAL = 0x14;
inline constexpr uint16_t VK_ESCAPE = 0x1B;
inline constexpr uint16_t VK_SPACE = 0x20;
inline constexpr uint16_t VK_PRIOR = 0x21;
inline constexpr uint16_t VK_NEXT = 0x22;
inline constexpr uint16_t VK_END = 0x23;
inline constexpr uint16_t VK_HOME = 0x24;
inline constexpr uint16_t VK_LEFT = 0x25;
inline constexpr uint16_t VK_UP = 0x26;
inline constexpr uint16_t VK_RIGHT = 0x27;
inline constexpr uint16_t VK_DOWN = 0x28;
inline constexpr uint16_t VK_INSERT = 0x2D;
inline constexpr uint16_t VK_DELETE = 0x2E;
// '0'..'9' and 'A'..'Z' are their ASCII codes.
inline constexpr uint16_t VK_APPS = 0x5D;
inline constexpr uint16_t VK_F1 = 0x70;  // VK_F1 + n - 1 is Fn (n <= 24)
inline constexpr uint16_t VK_F2 = 0x71;
inline constexpr uint16_t VK_F3 = 0x72;
inline constexpr uint16_t VK_F4 = 0x73;
inline constexpr uint16_t VK_F5 = 0x74;
inline constexpr uint16_t VK_F7 = 0x76;
inline constexpr uint16_t VK_F10 = 0x79;
inline constexpr uint16_t VK_F12 = 0x7B;

// A menu shortcut: the key in the low byte and these bits for the shift
// state (the desktop's ShortCut values, e.g. Ctrl+B = scCtrl | 'B').
inline constexpr uint16_t scShift = 0x2000;
inline constexpr uint16_t scCtrl = 0x4000;
inline constexpr uint16_t scAlt = 0x8000;

// ---- Messages ----------------------------------------------------------------
struct TQELLinuxMessage {
  uint32_t Msg = 0;
  uintptr_t WParam = 0;
  intptr_t LParam = 0;
  intptr_t Result = 0;
};

// Queues a message for AControl (nothing for nil); it is delivered by the
// next pump, in posting order, through the control's WndProc. The queue
// holds at most 100000 messages; beyond that a post is dropped and
// answers False.
bool QELLinuxPostMessage(TQELLinuxControl* AControl, uint32_t AMsg, uintptr_t AWParam = 0, intptr_t ALParam = 0);
// Delivers at once and answers the message's Result (0 for nil).
intptr_t QELLinuxSendMessage(TQELLinuxControl* AControl, uint32_t AMsg, uintptr_t AWParam = 0, intptr_t ALParam = 0);
// Delivers every queued message, also those posted meanwhile, up to
// AMaxMessages (a control that keeps posting to itself cannot hang the
// host). Answers the number delivered.
int32_t QELLinuxProcessMessages(int32_t AMaxMessages = 100000);
// Messages waiting.
int32_t QELLinuxPendingMessages();
// Drops the queued messages of AControl (done by its destructor).
void QELLinuxPurgeMessages(TQELLinuxControl* AControl);

// ---- Virtual clock and window timers ------------------------------------------
// Milliseconds of the toolkit's clock (starts at 0).
int64_t QELLinuxNow();
// Moves the clock forward by AMilliseconds (negative: nothing). Each timer
// due on the way fires at its deadline (the clock stands there while it
// runs) in deadline order, then the queue is pumped; a timer fires again
// every interval. At most 100000 firings per call.
void QELLinuxAdvanceClock(int64_t AMilliseconds);
// Starts or restarts the timer AId of AControl: WM_TIMER with WParam = AId
// every AInterval ms (below 1: 1) from now. False for nil.
bool QELLinuxSetTimer(TQELLinuxControl* AControl, uint32_t AId, int32_t AInterval);
// Stops it; False when it did not run.
bool QELLinuxKillTimer(TQELLinuxControl* AControl, uint32_t AId);
bool QELLinuxTimerRunning(const TQELLinuxControl* AControl, uint32_t AId);
// Stops every timer of AControl (done by its destructor).
void QELLinuxKillTimers(const TQELLinuxControl* AControl);

// Other timer loops (the back end's) cooperate through one hook: when set,
// AdvanceClock also stops at the deadline the hook's Next answers (an
// absolute clock time, or -1 for none) and calls Fire with the time, so
// both kinds of timers fire in one order on one clock.
struct TQELLinuxClockHook {
  std::function<int64_t(int64_t ANow)> Next;
  std::function<void(int64_t ANow)> Fire;
};
void QELLinuxSetClockHook(TQELLinuxClockHook AHook);
