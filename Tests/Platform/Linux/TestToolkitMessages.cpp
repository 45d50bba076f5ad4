// The toolkit's message queue, window timers on the virtual clock, the
// cooperation hook for other timer loops, cancel mode and released forms.
#include "Platform/Linux/Messages_Linux.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Platform/Linux/Forms_Linux.h"
#include "Platform/Linux/StdCtrls_Linux.h"
#include "Platform/Linux/TestDriver_Linux.h"

namespace {

// Logs timers and private messages with the clock's time.
class TTkClockProbe : public TQELLinuxControl {
 public:
  // The log is held by reference and shared between probes, so it has to be declared before them.
  // The tag tells their entries apart.
  explicit TTkClockProbe(std::vector<std::string>& ALog, std::string ATag) : FLog(ALog), FTag(std::move(ATag)) {}

 protected:
  void Timer(uint32_t AId) override
  {
    // The time is read while the timer fires, so the log shows whether the clock stood at the
    // deadline or already at the end of the advance.
    FLog.push_back(FTag + " timer " + std::to_string(AId) + " at " + std::to_string(QELLinuxNow()));
    // A timer repeats until it is killed. This one is killed from inside its own callback, which
    // has to work while timers are being run.
    if (AId == 7) QELLinuxKillTimer(this, 7);  // a one-shot timer
  }
  void WndProc(TQELLinuxMessage& AMessage) override
  {
    if (AMessage.Msg == WM_USER + 1) {
      FLog.push_back(FTag + " user+1 " + std::to_string(AMessage.WParam));
      // Handed back to the caller of QELLinuxSendMessage. Other messages go on to the base class
      // and keep their normal handling.
      AMessage.Result = 42;
      return;
    }
    TQELLinuxControl::WndProc(AMessage);
  }

 private:
  std::vector<std::string>& FLog;
  std::string FTag;
};

}  // namespace

TEST(ToolkitMessages, TimersFireOnTheVirtualClockInDeadlineOrder)
{
  std::vector<std::string> log;
  TTkClockProbe a(log, "a"), b(log, "b");
  // The tests share one clock that is not reset here, so times are counted from this reading.
  const int64_t t0 = QELLinuxNow();
  QELLinuxSetTimer(&a, 1001, 300);
  QELLinuxSetTimer(&b, 7, 250);
  QELLinuxSetTimer(&b, 2, 100);
  // Stops 1 ms short of b's timer 7. Timer 2 has fired at 100 and 200.
  QELLinuxAdvanceClock(249);
  EXPECT_EQ(log.size(), 2u);  // b's 100 ms timer, twice
  // 249 + 151 = 400. At t0 + 300 two timers are due at once, and a's is expected first.
  QELLinuxAdvanceClock(151);  // to t0 + 400
  std::vector<std::string> expected = {
      "b timer 2 at " + std::to_string(t0 + 100), "b timer 2 at " + std::to_string(t0 + 200),
      "b timer 7 at " + std::to_string(t0 + 250), "a timer 1001 at " + std::to_string(t0 + 300),
      "b timer 2 at " + std::to_string(t0 + 300), "b timer 2 at " + std::to_string(t0 + 400),
  };
  EXPECT_EQ(log, expected);
  EXPECT_FALSE(QELLinuxTimerRunning(&b, 7));
  EXPECT_TRUE(QELLinuxKillTimer(&b, 2));
  // The first kill removed it, so the second finds nothing and says so.
  EXPECT_FALSE(QELLinuxKillTimer(&b, 2));
  // Setting a running timer again restarts it from now.
  log.clear();
  QELLinuxAdvanceClock(150);  // a's deadline is t0 + 600
  // Now at t0 + 550, so the new deadline is 550 + 300 = 850 and the old one at 600 is dropped. The
  // next advance ends at 849, with nothing logged.
  QELLinuxSetTimer(&a, 1001, 300);
  QELLinuxAdvanceClock(299);
  EXPECT_TRUE(log.empty());
  QELLinuxAdvanceClock(1);
  EXPECT_EQ(log, (std::vector<std::string>{"a timer 1001 at " + std::to_string(t0 + 850)}));
  QELLinuxKillTimers(&a);
}

TEST(ToolkitMessages, PostedMessagesWaitForThePumpAndDieWithTheirControl)
{
  std::vector<std::string> log;
  TTkClockProbe a(log, "a");
  {
    TTkClockProbe gone(log, "gone");
    // Queued first, yet it must not arrive: the control is destroyed at the end of this block, and
    // its message and timer go with it.
    QELLinuxPostMessage(&gone, WM_USER + 1, 1);
    QELLinuxPostMessage(&a, WM_USER + 1, 2);
    QELLinuxSetTimer(&gone, 5, 10);
  }
  QELLinuxPostMessage(&a, WM_USER + 1, 3);
  EXPECT_TRUE(log.empty());
  EXPECT_EQ(QELLinuxPendingMessages(), 2);
  // Returns how many messages were delivered, here the two for a, in the order they were posted.
  EXPECT_EQ(QELLinuxProcessMessages(), 2);
  EXPECT_EQ(log, (std::vector<std::string>{"a user+1 2", "a user+1 3"}));
  // Sending skips the queue and calls the control at once, so the result is there on return. This
  // adds the third log entry.
  EXPECT_EQ(QELLinuxSendMessage(&a, WM_USER + 1, 4), 42);
  QELLinuxAdvanceClock(50);  // the freed control's timer is gone
  EXPECT_EQ(log.size(), 3u);
  EXPECT_FALSE(QELLinuxPostMessage(nullptr, WM_USER));
}

TEST(ToolkitMessages, AnotherTimerLoopSharesTheClockThroughTheHook)
{
  std::vector<std::string> log;
  TTkClockProbe a(log, "a");
  const int64_t t0 = QELLinuxNow();
  // A loop with deadlines t0 + 150 and t0 + 450, as the back end's timer
  // loop would report them.
  std::vector<int64_t> due = {t0 + 150, t0 + 450};
  // The first function tells the next deadline, or -1 for none. The second runs what is due and
  // has to remove it, or the same deadline would be reported again.
  QELLinuxSetClockHook({[&](int64_t) -> int64_t { return due.empty() ? -1 : due.front(); },
                        [&](int64_t ANow) {
                          log.push_back("loop at " + std::to_string(ANow));
                          due.erase(due.begin());
                        }});
  QELLinuxSetTimer(&a, 1, 300);
  QELLinuxAdvanceClock(500);
  // The hook's lambdas refer to local variables, so it is taken out before they go.
  QELLinuxSetClockHook({});
  QELLinuxKillTimers(&a);
  EXPECT_EQ(log, (std::vector<std::string>{"loop at " + std::to_string(t0 + 150),
                                           "a timer 1 at " + std::to_string(t0 + 300),
                                           "loop at " + std::to_string(t0 + 450)}));
  // The clock goes on to the full 500 although the last event was at 450.
  EXPECT_EQ(QELLinuxNow(), t0 + 500);
}

TEST(ToolkitMessages, CancelModeClosesADropDownAndReleaseFreesAForm)
{
  // Made with new because Release frees it; the combo box and the button belong to the form and go
  // with it.
  TForm* form = new TForm;
  form->SetBounds(0, 0, 300, 200);
  auto* combo = new TComboBox(form);
  combo->SetParent(form);
  combo->SetBounds(10, 10, 120, 21);
  combo->GetItems().SetText(u"one\ntwo");
  auto* other = new TButton(form);
  other->SetParent(form);
  other->SetBounds(10, 150, 75, 25);
  form->SetVisible(true);
  combo->SetFocus();
  combo->SetDroppedDown(true);
  EXPECT_TRUE(combo->HasCapture());
  // Sent, not posted, so the list is closed and the capture given up by the time this returns.
  QELLinuxSendMessage(combo, WM_CANCELMODE);
  EXPECT_FALSE(combo->GetDroppedDown());
  EXPECT_FALSE(combo->HasCapture());

  int destroyed = 0;
  form->OnDestroy = [&](TObject*) { ++destroyed; };
  // Only asks for the form to be freed. That happens in the pump, so the form can still be used
  // until then.
  form->Release();
  EXPECT_EQ(destroyed, 0);
  QELLinuxProcessMessages();
  EXPECT_EQ(destroyed, 1);
  // Compares the pointer's value only; the form is gone and must not be used through it.
  EXPECT_TRUE(std::find(QELLinuxForms().begin(), QELLinuxForms().end(), form) == QELLinuxForms().end());
}
