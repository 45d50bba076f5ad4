// The X11 host's windows as a desktop keeps them, under a virtual X server
// with clicks through XTEST: an error that escapes a click is shown in a
// message box (its window centred over the form, the only one taking
// input while it shows) and the program goes on; a modeless form gets a
// window while it is visible and loses it when hidden.
//
// The test program starts itself again in a virtual X server; the inner run
// (QEL_X11_INNER set) talks to that server.
#include "Platform/X11/X11Host.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Platform/Linux/StdCtrls_Linux.h"
#include "Platform/X11/X11Dialogs.h"
#include "TestSupport.h"
#include "X11TestSupport.h"

namespace {

TButton* X11WinButton(TForm& AForm, int32_t ALeft, int32_t ATop, const std::u16string& ACaption)
{
  auto* b = new TButton(&AForm);
  b->SetParent(&AForm);
  b->SetBounds(ALeft, ATop, 100, 30);
  b->SetCaption(ACaption);
  return b;
}

// The screen point in the middle of a control of a shown form.
TQELLinuxPoint X11WinMiddle(TForm& AForm, TQELLinuxControl& AControl)
{
  const TQELLinuxPoint p = AControl.ClientToScreen({AControl.GetWidth() / 2, AControl.GetHeight() / 2});
  return {AForm.GetLeft() + p.X, AForm.GetTop() + p.Y};
}

}  // namespace

TEST(X11Windows, EscapedErrorsShowInAModalMessageBoxAndModelessFormsFollowTheirVisibility)
{
  if (!qelx11test::InsideVirtualServer("X11Windows", "800x600x24", {"Xvfb", "xauth"}, "xvfb and xauth")) return;

  TQELX11Host host;
  host.Install();
  TForm form;
  form.SetName(u"Main");
  form.SetCaption(u"Main");
  form.SetBounds(100, 50, 500, 400);
  TButton* boom = X11WinButton(form, 20, 20, u"Boom");
  boom->OnClick = [](TObject*) { throw QELException(u"The pump broke down"); };
  TButton* count = X11WinButton(form, 20, 80, u"Count");
  int32_t counted = 0;
  count->OnClick = [&](TObject*) { ++counted; };
  host.ShowForm(form);

  // The error's message box: while it shows, a click on the form counts
  // nothing; its OK button closes it.
  std::vector<std::u16string> shown, hidden;
  std::u16string message;
  TQELLinuxRect boxPlace;
  host.OnFormHidden = [&](const std::u16string& AName) { hidden.push_back(AName); };
  host.OnFormShown = [&](TForm& AForm) {
    shown.push_back(AForm.Name());
    auto* box = dynamic_cast<TQELX11MessageForm*>(&AForm);
    if (!box) return;
    message = box->lblMessage->GetCaption();
    boxPlace = AForm.BoundsRect();
    const TQELLinuxPoint c = X11WinMiddle(form, *count), ok = X11WinMiddle(AForm, *box->Buttons.front());
    host.FakeClick(c.X, c.Y);
    host.FakeClick(ok.X, ok.Y);
  };
  const TQELLinuxPoint b = X11WinMiddle(form, *boom);
  host.FakeClick(b.X, b.Y);
  ASSERT_TRUE(host.PumpUntil([&] { return !hidden.empty(); }, 10000)) << "no message box came and went";
  EXPECT_EQ(shown, std::vector<std::u16string>{u"QELMessageDialog"});
  EXPECT_EQ(hidden, std::vector<std::u16string>{u"QELMessageDialog"});
  EXPECT_EQ(message, u"The pump broke down");
  EXPECT_EQ(counted, 0) << "the form took a click while the message box showed";
  // Centred over the form (to the pixel an odd size leaves).
  EXPECT_NEAR((boxPlace.Left + boxPlace.Right) / 2, 100 + 250, 1);
  EXPECT_NEAR((boxPlace.Top + boxPlace.Bottom) / 2, 50 + 200, 1);
  // The form goes on.
  const TQELLinuxPoint c = X11WinMiddle(form, *count);
  host.FakeClick(c.X, c.Y);
  EXPECT_TRUE(host.PumpUntil([&] { return counted == 1; }, 5000));

  // A modeless form: a window while visible, none once hidden.
  TForm pane;
  pane.SetName(u"Pane");
  pane.SetCaption(u"Pane");
  pane.SetBounds(0, 0, 200, 150);
  pane.ShowForm();
  EXPECT_TRUE(host.PumpUntil([&] { return host.WindowOf(pane) != 0; }, 5000));
  EXPECT_EQ(pane.GetLeft(), 100 + 150);
  EXPECT_EQ(pane.GetTop(), 50 + 125);
  pane.Hide();
  EXPECT_TRUE(host.PumpUntil([&] { return host.WindowOf(pane) == 0; }, 5000));
  EXPECT_EQ(hidden.back(), u"Pane");
  host.OnFormShown = nullptr;
  host.OnFormHidden = nullptr;
  host.HideForm(form);
}
