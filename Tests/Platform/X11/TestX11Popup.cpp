// Popup menus in the X11 host: the menu is drawn into the form's window
// (tesseract reads its captions in a screenshot taken while it is open) and
// is worked with X input made by XTEST from a second client connection:
// a click on a row, or keys queued before the menu opened.
//
// The test program starts itself again in a virtual X server; the inner run
// (QEL_X11_INNER set) talks to that server.
#include "Platform/X11/X11Host.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "Platform/Linux/MenuView_Linux.h"
#include "Platform/Linux/Messages_Linux.h"
#include "Platform/Linux/StdCtrls_Linux.h"
#include "TestSupport.h"
#include "X11TestSupport.h"

// The test's own X client; X11's macros stay below the toolkit's headers.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
// Test files of this folder share unity batches: X11's macros that clash
// with the toolkit's names must not reach the files after this one.
#undef KeyPress
#undef KeyRelease
#undef ButtonPress
#undef ButtonRelease
#undef FocusIn
#undef FocusOut
#undef None
#undef Status
#undef Bool
#undef True
#undef False
#undef Always
#undef Success

namespace {

std::string X11PopupLower(std::string S)
{
  std::transform(S.begin(), S.end(), S.begin(), [](unsigned char c) { return char(std::tolower(c)); });
  return S;
}

// A second X client that acts as the user's mouse and keyboard.
class X11PopupUser {
 public:
  X11PopupUser() : FDpy(XOpenDisplay(nullptr)) {}
  ~X11PopupUser()
  {
    if (FDpy) XCloseDisplay(FDpy);
  }
  X11PopupUser(const X11PopupUser&) = delete;
  X11PopupUser& operator=(const X11PopupUser&) = delete;
  bool Ok() const { return FDpy != nullptr; }
  void Move(int AX, int AY)
  {
    XTestFakeMotionEvent(FDpy, DefaultScreen(FDpy), AX, AY, 0);
    XSync(FDpy, 0);
  }
  void Click(int AX, int AY)
  {
    Move(AX, AY);
    XTestFakeButtonEvent(FDpy, 1, 1, 0);
    XTestFakeButtonEvent(FDpy, 1, 0, 0);
    XSync(FDpy, 0);
  }
  void Key(KeySym ASym)
  {
    const KeyCode code = XKeysymToKeycode(FDpy, ASym);
    XTestFakeKeyEvent(FDpy, code, 1, 0);
    XTestFakeKeyEvent(FDpy, code, 0, 0);
    XSync(FDpy, 0);
  }

 private:
  Display* FDpy;
};

// A control whose window timer acts while a popup menu runs its loop.
class X11PopupActor : public TQELLinuxControl {
 public:
  using TQELLinuxControl::TQELLinuxControl;
  std::function<void()> OnTimer;

 protected:
  void Timer(uint32_t AId) override
  {
    QELLinuxKillTimer(this, AId);
    if (OnTimer) OnTimer();
  }
};

// The open menu's first level on the form (nil: none).
TQELMenuView* X11PopupOpenView(TForm& AForm)
{
  for (TQELLinuxControl* c : AForm.GetChildren())
    if (auto* v = dynamic_cast<TQELMenuView*>(c); v && v->GetVisible()) return v;
  return nullptr;
}

}  // namespace

TEST(X11Popup, DrawnPopupIsReadByOcrAndChosenByXInput)
{
  if (!qelx11test::InsideVirtualServer("X11Popup", "640x480x24", {"Xvfb", "xauth", "import", "tesseract"},
                                       "xvfb, xauth, imagemagick and tesseract-ocr"))
    return;

  TQELX11Host host;
  host.Install();
  X11PopupUser user;
  ASSERT_TRUE(user.Ok());
  TForm form;
  form.SetName(u"Popups");
  form.SetCaption(u"Popups");
  form.SetBounds(0, 0, 500, 360);
  form.SetColor(0xFFFFFF);
  TQELLinuxTextFont font;
  font.Name = u"Liberation Sans";
  font.Height = -20;
  form.SetFont(font);
  auto* actor = new X11PopupActor(&form);
  actor->SetParent(&form);
  actor->SetBounds(0, 0, 1, 1);
  auto* edit = new TEdit(&form);
  edit->SetParent(&form);
  edit->SetBounds(300, 300, 150, 30);
  auto* pm = new TPopupMenu(&form);
  pm->SetName(u"EditMenu");
  std::vector<std::u16string> clicked;
  for (const char16_t* caption : {u"Cut", u"Copy", u"-", u"Paste", u"Delete"}) {
    auto* it = new TMenuItem(pm);
    it->SetCaption(caption);
    it->OnClick = [&clicked, caption](TObject*) { clicked.push_back(caption); };
    pm->GetItems()->Add(it);
  }
  pm->SetPopupComponent(edit);
  host.ShowForm(form);
  edit->SetFocus();
  user.Move(250, 200);
  host.Pump(50);

  // While the menu is open: a screenshot for tesseract, then a click on
  // "Paste" (row 3, the separator counted).
  const std::string dir = qeltest::TempDir();
  std::string ocr;
  bool viewSeen = false;
  actor->OnTimer = [&] {
    TQELMenuView* v = X11PopupOpenView(form);
    if (!v) return;
    viewSeen = true;
    host.Flush();
    int rc = -1;
    qeltest::RunCommand("import -window root '" + dir + "/popup.png' 2>&1", &rc);
    ocr = qeltest::RunCommand("OMP_THREAD_LIMIT=1 tesseract '" + dir + "/popup.png' stdout 2>/dev/null", &rc);
    const TQELLinuxRect r = v->RowRect(3);
    user.Click(v->GetLeft() + (r.Left + r.Right) / 2, v->GetTop() + (r.Top + r.Bottom) / 2);
  };
  QELLinuxSetTimer(actor, 1, 100);
  TMenuItem* chosen = pm->Popup(40, 30);
  EXPECT_TRUE(viewSeen);
  ASSERT_NE(chosen, nullptr);
  EXPECT_EQ(chosen->GetCaption(), u"Paste");
  EXPECT_EQ(clicked, std::vector<std::u16string>{u"Paste"});
  for (const char* word : {"cut", "copy", "paste", "delete"})
    EXPECT_NE(X11PopupLower(ocr).find(word), std::string::npos) << word << " not read in:\n" << ocr;
  EXPECT_TRUE(edit->Focused());
  EXPECT_EQ(X11PopupOpenView(form), nullptr);

  // Keys typed before the menu opens reach it once it runs its loop.
  struct Case {
    const char* Name;
    std::vector<KeySym> Keys;
    const char16_t* Chosen;  // nullptr: dismissed
  };
  const Case cases[] = {
      {"down down return", {XK_Down, XK_Down, XK_Return}, u"Copy"},
      {"up skips nothing but the separator", {XK_Up, XK_Up, XK_Return}, u"Paste"},
      {"first letter then space", {XK_d, XK_space}, u"Delete"},
      {"escape", {XK_Escape}, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    clicked.clear();
    for (KeySym k : c.Keys) user.Key(k);
    TMenuItem* got = pm->Popup(40, 30);
    if (c.Chosen) {
      ASSERT_NE(got, nullptr);
      EXPECT_EQ(got->GetCaption(), c.Chosen);
      EXPECT_EQ(clicked, std::vector<std::u16string>{c.Chosen});
    } else {
      EXPECT_EQ(got, nullptr);
      EXPECT_TRUE(clicked.empty());
    }
  }
  host.HideForm(form);
}
