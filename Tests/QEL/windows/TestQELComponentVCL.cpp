// The control base classes on the headless control base: wheel notches,
// gutters, special keys, the caret, the typing timer on a test clock, the
// areas and scroll bars, and copying the device's pixels to the window.
#include "QEL/windows/QELComponentVCL.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Platform/Linux/Control_Linux.h"
#include "QEL/foundation/QELUtils.h"
#include "QEL/layout/QELGDIAbstract.h"
#include "QEL/windows/QELVCL.h"

namespace {

// An editing control that records the hooks it receives.
class HookRecorder : public TQELControlEditVCL {
 public:
  using TQELControlEditVCL::TQELControlEditVCL;
  std::vector<std::string> Calls;

  void _MouseDown(TQELLinuxMouseButton, uint16_t AShift, int32_t AX, int32_t AY) override
  {
    Calls.push_back("down " + std::to_string(AShift) + " " + std::to_string(AX) + " " + std::to_string(AY));
  }
  void _MouseMove(uint16_t, int32_t AX, int32_t AY) override
  {
    Calls.push_back("move " + std::to_string(AX) + " " + std::to_string(AY));
  }
  void _MouseUp(TQELLinuxMouseButton, uint16_t, int32_t AX, int32_t AY) override
  {
    Calls.push_back("up " + std::to_string(AX) + " " + std::to_string(AY));
  }
  void DoKeyDown(uint16_t AKey, uint16_t AShift) override
  {
    Calls.push_back("keydown " + std::to_string(AKey) + " " + std::to_string(AShift));
  }
  void DoKeyUp(uint16_t AKey, uint16_t) override { Calls.push_back("keyup " + std::to_string(AKey)); }
  void DoKeyPress(char16_t AKey) override { Calls.push_back("char " + std::to_string(int(AKey))); }
  void DoTheMouseWheel(int32_t ADelta) override { Calls.push_back("wheel " + std::to_string(ADelta)); }
  void BoundsChanged(int32_t, int32_t, int32_t AW, int32_t AH) override
  {
    Calls.push_back("bounds " + std::to_string(AW) + " " + std::to_string(AH));
  }
};

class ControlBase : public ::testing::Test {
 protected:
  TQELLinuxControl Form;
  HookRecorder Control;
  int64_t Now = 1000;

  ControlBase()
  {
    Form.SetBounds(0, 0, 800, 600);
    Control.SetParent(&Form);
    QELTimerLoop().SetClock([this] { return Now; });
    QELLinuxKeyboardState() = TQELLinuxKeyboardState();
    QELLinuxSetCaretBlinkTime(500);
  }
  ~ControlBase() override
  {
    QELTimerLoop().SetClock(nullptr);
    QELLinuxKeyboardState() = TQELLinuxKeyboardState();
    QELLinuxSetCaretBlinkTime(500);
  }
  void RunTimersAt(int64_t ATime)
  {
    Now = ATime;
    QELTimerLoop().ProcessTimers();
  }
};

}  // namespace

TEST_F(ControlBase, WheelDeltasBecomeWholeNotchesTowardTheUser)
{
  const struct {
    int32_t Delta;
    int32_t Notches;
  } cases[] = {{120, -1}, {60, 0}, {-120, 1}, {-240, 2}, {-119, 0}, {360, -3}};
  for (const auto& c : cases) {
    Control.Calls.clear();
    Control.HandleMouseWheel(c.Delta, 0, 10, 10);
    EXPECT_EQ(Control.Calls, std::vector<std::string>({"wheel " + std::to_string(c.Notches)})) << c.Delta;
  }
}

TEST_F(ControlBase, MousePositionsLoseTheGuttersAndAClickTakesTheFocus)
{
  Control.SetLeftGutterSz(20);
  Control.SetTopGutterSz(25);
  TQELLinuxControl other;
  other.SetFocus();
  Control.HandleMouseDown(TQELLinuxMouseButton::Left, kLinuxShift, 50, 40);
  EXPECT_TRUE(Control.Focused());
  EXPECT_TRUE(Control.HasCapture());  // an editing control captures the mouse
  Control.HandleMouseMove(0, 10, 5);
  Control.HandleMouseUp(TQELLinuxMouseButton::Left, 0, 50, 40);
  EXPECT_FALSE(Control.HasCapture());
  EXPECT_EQ(Control.Calls, std::vector<std::string>({"down 1 30 15", "move -10 -20", "up 30 15"}));
}

TEST_F(ControlBase, SpecialKeysFollowWantTabs)
{
  const struct {
    uint16_t Key;
    bool WithTabs, WithoutTabs;
  } cases[] = {{kLinuxVkTab, true, false}, {kLinuxVkEscape, true, true}, {32, false, false}, {33, true, true},
               {37, true, true},           {40, true, true},            {41, false, false}, {'A', false, false}};
  EXPECT_TRUE(Control.GetWantTabs());
  for (const auto& c : cases) EXPECT_EQ(Control.HandleWantSpecialKey(c.Key), c.WithTabs) << c.Key;
  Control.SetWantTabs(false);
  for (const auto& c : cases) EXPECT_EQ(Control.HandleWantSpecialKey(c.Key), c.WithoutTabs) << c.Key;
}

TEST_F(ControlBase, KeysCarryTheShiftStateAndBackspaceCharactersAreDropped)
{
  QELLinuxKeyboardState().Ctrl = true;
  Control.HandleKeyDown('C', 0);
  QELLinuxKeyboardState() = TQELLinuxKeyboardState{true, false};
  Control.HandleKeyDown('C', kLinuxKeyDataAlt);
  Control.HandleKeyUp('C', 0);
  for (const char16_t c : {u'a', char16_t(8), char16_t(127), u'\u00E9'}) Control.HandleChar(c);
  EXPECT_EQ(Control.Calls, std::vector<std::string>({"keydown 67 4", "keydown 67 3", "keyup 67", "char 97",
                                                     "char 233"}));
}

TEST_F(ControlBase, TypingBlinksFastUntil300msAfterTheLastKey)
{
  Now = 0;
  Control.HandleKeyDown('A', 0);
  EXPECT_EQ(QELLinuxGetCaretBlinkTime(), 100);
  EXPECT_TRUE(Control.TypingTimerRunning());
  RunTimersAt(200);
  Control.HandleKeyDown('B', 0);  // restarts the timer: due at 500
  RunTimersAt(300);
  EXPECT_EQ(QELLinuxGetCaretBlinkTime(), 100);
  RunTimersAt(499);
  EXPECT_EQ(QELLinuxGetCaretBlinkTime(), 100);
  RunTimersAt(500);
  EXPECT_EQ(QELLinuxGetCaretBlinkTime(), 500);
  EXPECT_FALSE(Control.TypingTimerRunning());
  RunTimersAt(5000);  // stopped: nothing more
  EXPECT_EQ(QELLinuxGetCaretBlinkTime(), 500);
}

TEST_F(ControlBase, TheCaretIsPlacedByItsBottomAndLivesWithTheFocus)
{
  Control.SetFocus();
  ASSERT_EQ(QELLinuxCaret().Owner, &Control);
  EXPECT_FALSE(QELLinuxCaret().Visible());  // made hidden
  Control.SetCaretPos(100, 200, 18);
  EXPECT_EQ(QELLinuxCaret().X, 100);
  EXPECT_EQ(QELLinuxCaret().Y, 182);
  EXPECT_EQ(QELLinuxCaret().Width, 2);
  EXPECT_EQ(QELLinuxCaret().Height, 18);
  EXPECT_TRUE(QELLinuxCaret().Visible());
  EXPECT_TRUE(Control.GetCaret()->FValid);
  Control.GetCaret()->SetX(100);  // equal: still valid
  EXPECT_TRUE(Control.GetCaret()->FValid);
  Control.GetCaret()->SetX(101.4);
  EXPECT_FALSE(Control.GetCaret()->FValid);
  Control.SetCaretPos(100.6, 200.4, 18.2);
  EXPECT_EQ(QELLinuxCaret().X, 101);
  EXPECT_EQ(QELLinuxCaret().Y, 182);
  // Painting hides the caret for the copy and shows it again.
  Control.HandlePaint();
  EXPECT_TRUE(QELLinuxCaret().Visible());
  Control.GetCaret()->ShowCaret(false);
  EXPECT_FALSE(QELLinuxCaret().Visible());
  TQELLinuxControl other;
  other.SetFocus();
  EXPECT_EQ(QELLinuxCaret().Owner, nullptr);
  // Without a parent the caret has no window.
  Control.SetParent(nullptr);
  EXPECT_EQ(Control.GetCaret()->FHandle, nullptr);
}

TEST_F(ControlBase, AreasAndScrollBarsFollowTheBoundsAndGutters)
{
  Control.SetLeftGutterSz(20);
  Control.SetTopGutterSz(25);
  Control.Calls.clear();
  Control.SetBounds(10, 10, 300, 200);
  EXPECT_EQ(Control.Calls, std::vector<std::string>({"bounds 300 200"}));
  const TQELArea* area = Control.GetScrArea();
  EXPECT_EQ(area->GetX2(), 300 - 20 - 17);
  EXPECT_EQ(area->GetY2(), 200 - 25 - 17);
  const TQELLinuxScrollBar* v = Control.GetVertScroll();
  const TQELLinuxScrollBar* h = Control.GetHorizScroll();
  EXPECT_EQ(v->GetParent(), &Control);
  EXPECT_FALSE(v->GetTabStop());
  EXPECT_EQ(v->GetLargeChange(), 10);
  EXPECT_EQ(std::vector<int32_t>({v->GetLeft(), v->GetTop(), v->GetWidth(), v->GetHeight()}),
            std::vector<int32_t>({283, 26, 17, 158}));
  EXPECT_EQ(std::vector<int32_t>({h->GetLeft(), h->GetTop(), h->GetWidth(), h->GetHeight()}),
            std::vector<int32_t>({20, 183, 263, 17}));
  EXPECT_EQ(Control.GetGDI()->FWidth, 283);
  EXPECT_EQ(Control.GetGDI()->FHeight, 183);
  // Without a top gutter the vertical bar starts at the top; a hidden bar
  // leaves its room to the area.
  Control.SetTopGutterSz(0);
  Control.GetHorizScroll()->SetVisible(false);
  Control.CalcAreas();
  EXPECT_EQ(v->GetTop(), 0);
  EXPECT_EQ(area->GetY2(), 200);
}

TEST_F(ControlBase, PaintingCopiesTheDevicePixelsBelowTheGutters)
{
  Control.SetLeftGutterSz(10);
  Control.SetTopGutterSz(5);
  Control.SetBounds(0, 0, 117, 117);  // a 100 x 100 device
  TQELGDI* gdi = Control.GetGDI();
  gdi->SetPaintColor(0x0000FF);  // blue, 0x00RRGGBB
  gdi->RectangleF(0, 0, 100, 100);
  Control.HandlePaint();
  TQELLinuxDC* canvas = Control.GetCanvas();
  EXPECT_EQ(canvas->GetPixel(10, 5), 0xFF0000u);  // COLORREF blue
  EXPECT_EQ(canvas->GetPixel(99, 99), 0xFF0000u);
  EXPECT_EQ(canvas->GetPixel(9, 50), 0xFFFFFFu);   // the gutters stay as they were
  EXPECT_EQ(canvas->GetPixel(50, 4), 0xFFFFFFu);
  EXPECT_EQ(canvas->GetPixel(100, 50), 0xFFFFFFu);  // width less the gutter
}

TEST(ControlBaseDesigning, ADesignersCopyHasNoDeviceAndIgnoresInput)
{
  HookRecorder designing(true);
  EXPECT_TRUE(designing.IsDesigning());
  EXPECT_EQ(designing.GetGDI(), nullptr);
  EXPECT_EQ(designing.GetVertScroll(), nullptr);
  EXPECT_EQ(designing.GetCaret(), nullptr);
  EXPECT_EQ(designing.GetWidth(), 200);
  designing.HandleKeyDown('A', 0);
  designing.HandleMouseWheel(120, 0, 0, 0);
  designing.HandleMouseDown(TQELLinuxMouseButton::Left, 0, 1, 1);
  designing.SetBounds(0, 0, 50, 50);
  designing.HandlePaint();
  EXPECT_TRUE(designing.Calls.empty());
  EXPECT_FALSE(designing.HandleWantSpecialKey(kLinuxVkEscape));
}

TEST(ComponentVcl, OwnsA200By200Device)
{
  TQELComponentVCL component;
  ASSERT_NE(component.GetGDI(), nullptr);
  EXPECT_EQ(component.GetGDI()->FWidth, 200);
  EXPECT_EQ(component.GetGDI()->FHeight, 200);
}
