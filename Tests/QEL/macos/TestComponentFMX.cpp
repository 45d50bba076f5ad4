// The control bases: key, dialog-key, mouse and wheel routing into the
// hooks, the device following the control's size, the caret on the form,
// and design-time copies that do nothing.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "Platform/FmxShim/FmxControls.h"
#include "QEL/layout/QELGDIAbstract.h"
#include "QEL/macos/QELComponentFMX.h"
#include "QEL/macos/QELFMX.h"
#include "TestQELFMXSupport.h"
#include "TestSupport.h"

namespace {

using qelfmxtest::TFmxPackageScope;

// Records the hooks that are reached.
class TCtlProbe : public TQELControlScrollEditFmx {
 public:
  using TQELControlScrollEditFmx::TQELControlScrollEditFmx;
  // Hooks in the order they were reached. Setup calls can add entries too, so tests clear it right
  // before the step they check.
  std::vector<std::string> Log;
  // Returns false for every key, and the Return rows of the dialog-key test still expect the key
  // to be zeroed, so consuming it must not depend on this result.
  bool DoKeyDown(uint16_t AKey, Fmx::TShiftState) override
  {
    Log.push_back("down " + std::to_string(AKey));
    return false;
  }
  void DoKeyPress(char16_t AKey) override { Log.push_back("press " + std::to_string(int(AKey))); }
  void DoTheMouseWheel(int32_t ADelta) override { Log.push_back("wheel " + std::to_string(ADelta)); }
  // Only the position is recorded, after the control has turned it into whole pixels; button and
  // shift state are dropped.
  void _MouseDown(Fmx::TMouseButton, Fmx::TShiftState, int32_t AX, int32_t AY) override
  {
    Log.push_back("mdown " + std::to_string(AX) + "," + std::to_string(AY));
  }
  void BoundsChanged(int32_t AL, int32_t AT, int32_t AW, int32_t AH) override
  {
    Log.push_back("bounds " + std::to_string(AL) + "," + std::to_string(AT) + "," + std::to_string(AW) + "," +
                  std::to_string(AH));
  }
};

TEST(ComponentFMXInput, WheelDeltaBecomesWholeNotchesTowardTheUser)
{
  TFmxPackageScope scope;
  TCtlProbe probe(nullptr);
  struct TCase {
    int32_t Delta;
    int32_t Notches;
  };
  // One notch is 120 and the sign flips, so -240 gives 2. A part notch such as 119 is cut to 0.
  // INT_MIN / 120 is -17895697 after cutting; negating INT_MIN before the division would overflow
  // 32 bits.
  const TCase cases[] = {{-120, 1}, {119, 0}, {-240, 2}, {120, -1}, {-119, 0}, {INT_MIN, 17895697}};
  for (const TCase& c : cases) {
    probe.Log.clear();
    bool handled = false;
    probe.MouseWheel({}, c.Delta, handled);
    // The whole log is compared, so the hook must be reached exactly once, with a count of 0 as
    // well.
    EXPECT_EQ(probe.Log, std::vector<std::string>{"wheel " + std::to_string(c.Notches)}) << c.Delta;
    EXPECT_FALSE(handled);
  }
}

TEST(ComponentFMXInput, DialogKeysReachDoKeyDownOnlyForReturnAndWantedTabs)
{
  TFmxPackageScope scope;
  struct TCase {
    uint16_t Key;
    char16_t Char;
    bool WantTabs;
    std::vector<std::string> Log;
    bool KeepsFocus;
  };
  const TCase cases[] = {
      {Fmx::vkReturn, 0, true, {"down 13"}, true},    // consumed on the dialog-key path
      {Fmx::vkReturn, 0, false, {"down 13"}, true},   // Return whatever WantTabs says
      {Fmx::vkTab, 0, true, {"down 9"}, true},
      {Fmx::vkTab, 0, false, {}, false},              // the form moves the focus
      {65, u'a', true, {"down 65"}, true},            // an ordinary key: KeyDown
      {0, u'a', true, {"press 97"}, true},            // a character without key code
  };
  for (const TCase& c : cases) {
    // A new form for each row, because the refused Tab moves the focus and would change the start
    // of the next row. The form owns both probes, so nothing deletes them here.
    Fmx::TForm form(nullptr);
    auto* probe = new TCtlProbe(&form);
    // Gives the refused Tab somewhere to go; with one control alone, the focus could not be seen
    // to leave it.
    auto* next = new TCtlProbe(&form);
    probe->SetParent(&form);
    next->SetParent(&form);
    probe->SetWantTabs(c.WantTabs);
    probe->SetFocus();
    probe->Log.clear();
    const int repaints = form.RepaintRequests();
    // KeyDown takes key and character by reference and may zero them, so it works on copies of the
    // constant row; the key left afterwards shows whether it was consumed.
    uint16_t key = c.Key;
    char16_t ch = c.Char;
    form.KeyDown(key, ch, {});
    EXPECT_EQ(probe->Log, c.Log) << "key " << c.Key << " WantTabs " << c.WantTabs;
    EXPECT_EQ(form.Focused() == probe, c.KeepsFocus) << "key " << c.Key;
    if (c.Key == Fmx::vkReturn) {
      EXPECT_EQ(key, 0) << "Return is consumed";
      EXPECT_GT(form.RepaintRequests(), repaints);
    }
  }
  // Not focused: the dialog-key path passes nothing on.
  TCtlProbe loose(nullptr);
  // This probe has no parent and never gets the focus, so the key must come back unchanged and no
  // hook may run.
  uint16_t key = Fmx::vkReturn;
  loose.DialogKey(key, {});
  EXPECT_EQ(key, Fmx::vkReturn);
  EXPECT_TRUE(loose.Log.empty());
}

TEST(ComponentFMXInput, MousePositionsAreRoundedToWholePixels)
{
  TFmxPackageScope scope;
  TCtlProbe probe(nullptr);
  probe.MouseDown(Fmx::TMouseButton::mbLeft, {}, 10.4f, 20.6f);
  // 2.5 is the telling value: rounding halves up would give 3. 3.5 becomes 4 either way, but rules
  // out plain truncation.
  probe.MouseDown(Fmx::TMouseButton::mbLeft, {}, 2.5f, 3.5f);  // half to even
  EXPECT_EQ(probe.Log, (std::vector<std::string>{"mdown 10,21", "mdown 2,4"}));
}

TEST(ComponentFMXSize, TheDeviceFollowsTheControlLessTheBars)
{
  TFmxPackageScope scope;
  TCtlProbe probe(nullptr);
  EXPECT_EQ(probe.GetGDI()->FWidth, 200) << "200 x 200 until the first SetBounds";
  struct TCase {
    float W, H;
    int32_t DW, DH;
  };
  // The bars take 16 pixels of width and 18 of height: 300 - 16 = 284 and 200 - 18 = 182. A height
  // of 200.6 ends up as 183. Controls smaller than their bars would give a negative size, so the
  // device stops at 1 x 1.
  const TCase cases[] = {{300, 200, 284, 182}, {300.4f, 200.6f, 284, 183}, {10, 10, 1, 1}, {0, 0, 1, 1}};
  for (const TCase& c : cases) {
    probe.Log.clear();
    probe.SetBounds(3, 4, c.W, c.H);
    EXPECT_EQ(probe.GetGDI()->FWidth, c.DW) << c.W;
    EXPECT_EQ(probe.GetGDI()->FHeight, c.DH) << c.H;
    ASSERT_FALSE(probe.Log.empty());
    // Those 11 characters are exactly the text "bounds 3,4,"; the width and height after them
    // differ from row to row and are not compared.
    EXPECT_EQ(probe.Log.front().substr(0, 11), "bounds 3,4,");
  }
  // Back to a size with round results: the vertical bar starts where the view ends at x 284 and is
  // as high as the view, and the horizontal bar does the same at y 182.
  probe.SetBounds(0, 0, 300, 200);
  const TQELArea* area = probe.GetScrArea();
  EXPECT_EQ(area->GetX2(), 284);
  EXPECT_EQ(area->GetY2(), 182);
  EXPECT_EQ(probe.GetVertScroll()->GetX(), 284);
  EXPECT_EQ(probe.GetVertScroll()->GetHeight(), 182);
  EXPECT_EQ(probe.GetHorizScroll()->GetY(), 182);
  EXPECT_EQ(probe.GetHorizScroll()->GetWidth(), 284);
}

TEST(ComponentFMXPaint, TheDeviceImageAndTheCaretShowOnTheForm)
{
  TFmxPackageScope scope;
  Fmx::TForm form(nullptr);
  form.SetClientSize(200, 120);
  auto* probe = new TCtlProbe(&form);
  probe->SetParent(&form);
  probe->SetBounds(20, 10, 150, 100);
  form.Show();
  // A red block in the device's top-left corner shows at the control's
  // top-left corner in the window, upright.
  TQELGDI* gdi = probe->GetGDI();
  gdi->SetPaintColor(0xFFFFFF);
  // Painting the whole device white first gives the pixels outside the red block a known colour.
  gdi->RectangleF(0, 0, gdi->FWidth, gdi->FHeight);
  gdi->SetPaintColor(0xFF0000);  // red
  gdi->RectangleF(0, 0, 30, 10);
  probe->SetFocus();
  struct TCase {
    double X;
    bool Drawn;
  };
  // The caret is made visible in both rows, so the position alone decides whether it is drawn; at
  // x 0 it must not appear.
  const TCase cases[] = {{60, true}, {0, false}};
  for (const TCase& c : cases) {
    probe->GetCaret()->SetVisible(true);
    probe->SetCaretPos(c.X, 80, 20);
    form.Paint();
    // Form pixel (22, 12) is (2, 2) in the control, inside the 30 x 10 block; (22, 25) is (2, 15),
    // just below it. A picture turned upside down would show white at the first.
    const uint32_t corner = form.GetPixel(22, 12);
    EXPECT_EQ((corner >> 16) & 0xFF, 0xFFu);
    EXPECT_LT(corner & 0xFF, 0x40u);
    EXPECT_EQ(form.GetPixel(22, 25) & 0xFFFFFF, 0xFFFFFFu) << "below the block stays white";
    // The caret is two pixels wide, from its bottom (y 79) up.
    const uint32_t caret = form.GetPixel(20 + int(c.X), 10 + 70);
    const bool dark = ((caret >> 16) & 0xFF) < 0x80 && ((caret >> 8) & 0xFF) < 0x80 && (caret & 0xFF) < 0x80;
    EXPECT_EQ(dark, c.Drawn) << "caret at " << c.X;
  }
}

TEST(ComponentFMXDesign, DesignTimeCopiesHaveNoDeviceAndIgnoreInput)
{
  TFmxPackageScope scope;
  TComponent designer(nullptr);
  // Set before the probe is created with this owner, since the probe is expected to lack a device
  // from construction on.
  designer.SetDesigning(true);
  auto* probe = new TCtlProbe(&designer);
  EXPECT_EQ(probe->GetGDI(), nullptr);
  EXPECT_EQ(probe->GetCaret(), nullptr);
  EXPECT_EQ(probe->GetVertScroll(), nullptr);
  EXPECT_EQ(probe->GetWidth(), 200);
  uint16_t key = Fmx::vkReturn;
  char16_t ch = 0;
  probe->KeyDown(key, ch, {});
  bool handled = false;
  probe->MouseWheel({}, -120, handled);
  probe->SetBounds(0, 0, 50, 50);
  // Key, wheel and resize all have to stay silent; at run time the same SetBounds call reaches
  // BoundsChanged.
  EXPECT_TRUE(probe->Log.empty());
  TQELComponentFmx component(&designer);
  EXPECT_EQ(component.GetGDI(), nullptr);
  // Without a designing owner the same class does get a device, which shows that the null above
  // comes from design mode.
  TQELComponentFmx runtime(nullptr);
  EXPECT_NE(runtime.GetGDI(), nullptr);
}

TEST(ComponentFMXCapture, CaptureAndRelease)
{
  TFmxPackageScope scope;
  Fmx::TForm form(nullptr);
  auto* probe = new TCtlProbe(&form);
  probe->SetParent(&form);
  // Checked before the first Capture, so the later true can't come from the starting state.
  EXPECT_FALSE(probe->MouseCaptured());
  probe->Capture(true);
  EXPECT_TRUE(probe->MouseCaptured());
  probe->Capture(false);
  EXPECT_FALSE(probe->MouseCaptured());
}

}  // namespace
