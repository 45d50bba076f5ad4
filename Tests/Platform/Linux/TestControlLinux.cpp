// The headless control base: parents, focus and capture, the canvas, scroll
// bars, the system caret, and a device context's new page.
#include "Platform/Linux/Control_Linux.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

namespace {

// Writes focus changes and mouse-downs to a log that several controls share, so the order between
// controls can be checked as well. The log is held by reference and must outlive every recorder.
class FocusRecorder : public TQELLinuxControl {
 public:
  explicit FocusRecorder(std::vector<std::string>& ALog, std::string AName) : FLog(ALog), FName(std::move(AName)) {}
  ~FocusRecorder() override = default;

 protected:
  void FocusReceived() override { FLog.push_back(FName + " in"); }
  void FocusLost() override { FLog.push_back(FName + " out"); }
  void MouseDown(TQELLinuxMouseButton, uint16_t, int32_t, int32_t) override
  {
    // Asked inside the handler, so the entry tells whether the capture was taken before MouseDown
    // ran.
    FLog.push_back(FName + (HasCapture() ? " down captured" : " down"));
  }

 private:
  std::vector<std::string>& FLog;
  std::string FName;
};

}  // namespace

TEST(LinuxControl, ParentsKnowTheirChildrenUntilEitherGoes)
{
  TQELLinuxControl form;
  form.SetBounds(10, 20, 300, 200);
  auto child = std::make_unique<TQELLinuxControl>();
  child->SetParent(&form);
  child->SetBounds(5, 6, -3, 40);
  EXPECT_EQ(child->GetWidth(), 0);  // negative sizes count as 0
  ASSERT_EQ(form.GetChildren().size(), 1u);
  // Lives on the stack and outlasts its parent, so the parent's end must unlink it and not free
  // it.
  TQELLinuxControl grandchild;
  grandchild.SetParent(child.get());
  grandchild.SetBounds(1, 1, 10, 10);
  // Only the offsets below the form add up: 5 + 1 = 6 across and 6 + 1 = 7 down.
  EXPECT_EQ(grandchild.ClientOrigin().X, 6);  // the top-level form's own place does not count
  EXPECT_EQ(grandchild.ClientOrigin().Y, 7);
  // The form is already above grandchild, so this would close a loop. The call is ignored, not
  // thrown on.
  form.SetParent(&grandchild);  // no cycles
  EXPECT_EQ(form.GetParent(), nullptr);
  child.reset();
  EXPECT_TRUE(form.GetChildren().empty());
  EXPECT_EQ(grandchild.GetParent(), nullptr);
}

TEST(LinuxControl, OneFocusAndOneCaptureForTheProcess)
{
  std::vector<std::string> log;
  {
    FocusRecorder a(log, "a"), b(log, "b");
    a.SetFocus();
    a.SetFocus();
    b.SetFocus();
    EXPECT_TRUE(b.Focused());
    // The repeated SetFocus on a adds nothing, and the control losing the focus hears of it before
    // the one gaining it.
    EXPECT_EQ(log, std::vector<std::string>({"a in", "a out", "b in"}));
    // With this style a mouse-down takes the capture and the mouse-up gives it back.
    b.SetCaptureMouseStyle(true);
    b.HandleMouseDown(TQELLinuxMouseButton::Left, 0, 1, 1);
    EXPECT_EQ(TQELLinuxControl::CaptureControl(), &b);
    a.ReleaseCapture();  // only the capturing control releases
    EXPECT_TRUE(b.HasCapture());
    b.HandleMouseUp(TQELLinuxMouseButton::Left, 0, 1, 1);
    EXPECT_EQ(TQELLinuxControl::CaptureControl(), nullptr);
    a.HandleMouseDown(TQELLinuxMouseButton::Left, 0, 1, 1);  // no capture style
    EXPECT_EQ(log.back(), "a down");
    // At the end of the block a holds the capture and b the focus, so the destructors have both to
    // clear.
    a.SetCapture();
  }
  // Freed controls hold neither.
  EXPECT_EQ(TQELLinuxControl::FocusedControl(), nullptr);
  EXPECT_EQ(TQELLinuxControl::CaptureControl(), nullptr);
}

TEST(LinuxControl, TheCanvasIsWhiteAndFollowsTheSize)
{
  TQELLinuxControl c;
  TQELLinuxDC* canvas = c.GetCanvas();  // 0 x 0: still a 1 x 1 canvas
  EXPECT_EQ(canvas->GetWidth(), 1);
  c.SetBounds(0, 0, 40, 30);
  // Fetched again after the resize; the pointer from before is not used any more.
  canvas = c.GetCanvas();
  EXPECT_EQ(canvas->GetWidth(), 40);
  EXPECT_EQ(canvas->GetHeight(), 30);
  EXPECT_EQ(canvas->GetPixel(39, 29), 0xFFFFFFu);
  canvas->SetPixel(1, 1, 0);
  EXPECT_EQ(c.GetCanvas()->GetPixel(1, 1), 0u);  // kept while the size stays
}

TEST(LinuxScrollBar, PositionsStayInTheRangeAndChangesAreReported)
{
  TQELLinuxScrollBar bar(TQELLinuxScrollBar::TKind::Horizontal);
  EXPECT_EQ(bar.GetHeight(), TQELLinuxScrollBar::kDefaultThickness);
  int changes = 0;
  bar.OnChange = [&] { ++changes; };
  using Code = TQELLinuxScrollBar::TScrollCode;
  bar.SetLargeChange(30);
  // Each step starts where the last one ended: 0 + 1 = 1, 1 + 30 = 31, then 500 is cut to 100 and
  // 100 - 30 = 70. Track matters only for the Track action.
  const struct {
    Code Action;
    int32_t Track, Position;
  } steps[] = {{Code::LineDown, 0, 1},  {Code::PageDown, 0, 31}, {Code::Track, 500, 100}, {Code::LineDown, 0, 100},
               {Code::PageUp, 0, 70},   {Code::Top, 0, 0},       {Code::LineUp, 0, 0},     {Code::Bottom, 0, 100}};
  for (const auto& s : steps) {
    bar.UserScroll(s.Action, s.Track);
    EXPECT_EQ(bar.GetPosition(), s.Position);
  }
  // Eight actions, but LineDown at 100 and LineUp at 0 move nothing and are not reported.
  EXPECT_EQ(changes, 6);
  bar.SetMax(50);  // the position follows the range
  EXPECT_EQ(bar.GetPosition(), 50);
  // A minimum above the maximum of 50 pushes the maximum up, and the position with it.
  bar.SetMin(80);
  EXPECT_EQ(bar.GetMax(), 80);
  EXPECT_EQ(bar.GetPosition(), 80);
  bar.SetMin(INT_MIN);
  bar.SetSmallChange(INT_MAX);
  // 80 - INT_MAX still fits in 32 bits; the second step down would not.
  bar.UserScroll(Code::LineUp);
  bar.UserScroll(Code::LineUp);  // saturates instead of wrapping
  EXPECT_EQ(bar.GetPosition(), INT_MIN);
}

TEST(LinuxCaret, OneCaretMadeHiddenAndShownByItsOwnerOnly)
{
  TQELLinuxControl owner, other;
  EXPECT_FALSE(QELLinuxSetCaretPos(1, 1));  // no caret yet
  // A new caret starts hidden, so its owner has to show it once.
  QELLinuxCreateCaret(&owner, 2, 18);
  EXPECT_FALSE(QELLinuxCaret().Visible());
  EXPECT_FALSE(QELLinuxShowCaret(&other));
  EXPECT_TRUE(QELLinuxShowCaret(&owner));
  EXPECT_TRUE(QELLinuxCaret().Visible());
  // Two hides need two shows: the first show below leaves one hide open, the second makes the
  // caret visible.
  QELLinuxHideCaret(&owner);
  QELLinuxHideCaret(&owner);
  QELLinuxShowCaret(&owner);
  EXPECT_FALSE(QELLinuxCaret().Visible());  // hides and shows nest
  QELLinuxShowCaret(&owner);
  EXPECT_TRUE(QELLinuxSetCaretPos(10, 20));
  EXPECT_EQ(QELLinuxCaret().Y, 20);
  QELLinuxCreateCaret(&other, 1, 1);  // the other control takes it over
  EXPECT_EQ(QELLinuxCaret().Owner, &other);
  QELLinuxSetCaretBlinkTime(0);  // ignored
  EXPECT_GT(QELLinuxGetCaretBlinkTime(), 0);
}

TEST(LinuxCaret, GoesWithItsOwner)
{
  {
    TQELLinuxControl owner;
    QELLinuxCreateCaret(&owner, 2, 10);
  }
  // The owner's destructor drops the caret, so no pointer to a dead control stays behind.
  EXPECT_EQ(QELLinuxCaret().Owner, nullptr);
}

TEST(LinuxDCNewPage, AMemoryContextGetsAFreshPageAndKeepsItsState)
{
  TQELLinuxDC dc(20, 10, 72, 72);
  dc.SetPen(TQELLinuxPenStyle::Solid, 3, 0x0000FF);
  const TQELLinuxRect clip{0, 0, 5, 5};
  dc.SelectClipRect(&clip);
  // The clip lets only the 5 x 5 corner turn white. Pixel (1, 1) lies in it, so reading 0 there
  // later proves the page is new.
  dc.FillRect({0, 0, 20, 10}, 0xFFFFFF);
  dc.NewPage(30, 40);
  EXPECT_EQ(dc.GetWidth(), 30);
  EXPECT_EQ(dc.GetHeight(), 40);
  EXPECT_EQ(dc.GetPixel(1, 1), 0u);  // all zero again
  EXPECT_EQ(dc.GetPenWidth(), 3);
  TQELLinuxRect kept;
  EXPECT_TRUE(dc.GetClipRect(kept));
  // Covers the whole new page, so a pixel left at 0 can only be the work of the clip.
  dc.FillRect({0, 0, 30, 40}, 0xFFFFFF);
  EXPECT_EQ(dc.GetPixel(10, 10), 0u);  // the clip still holds
  EXPECT_EQ(dc.GetPixel(2, 2), 0xFFFFFFu);
  EXPECT_ANY_THROW(dc.NewPage(0, 10));
  EXPECT_EQ(dc.GetWidth(), 30);  // the old page stays
}
