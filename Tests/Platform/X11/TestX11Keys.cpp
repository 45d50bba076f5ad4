// Key translation of the X11 host: key presses made by the X server's XTEST
// extension (from a second client connection, as a keyboard would) reach a
// TEdit on a shown form as virtual keys with their shift state and as the
// characters they type. A table of key sequences and the text they leave.
//
// The test program starts itself again in a virtual X server; the inner run
// (QEL_X11_INNER set) talks to that server.
#include "Platform/X11/X11Host.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "Platform/Linux/Messages_Linux.h"
#include "Platform/Linux/StdCtrls_Linux.h"
#include "Platform/Strings.h"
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

// One key of a sequence: a key symbol, pressed with Shift and/or Control.
struct X11KeyStroke {
  KeySym Sym;
  bool Shift = false;
  bool Ctrl = false;
};

class X11KeyTyper {
 public:
  X11KeyTyper() : FDpy(XOpenDisplay(nullptr)) {}
  ~X11KeyTyper()
  {
    if (FDpy) XCloseDisplay(FDpy);
  }
  X11KeyTyper(const X11KeyTyper&) = delete;
  X11KeyTyper& operator=(const X11KeyTyper&) = delete;
  bool Ok() const { return FDpy != nullptr; }

  void MovePointer(int AX, int AY)
  {
    XTestFakeMotionEvent(FDpy, DefaultScreen(FDpy), AX, AY, 0);
    XSync(FDpy, 0);
  }
  void Stroke(const X11KeyStroke& AKey)
  {
    const KeyCode shift = XKeysymToKeycode(FDpy, XK_Shift_L);
    const KeyCode ctrl = XKeysymToKeycode(FDpy, XK_Control_L);
    const KeyCode code = XKeysymToKeycode(FDpy, AKey.Sym);
    if (AKey.Shift) XTestFakeKeyEvent(FDpy, shift, 1, 0);
    if (AKey.Ctrl) XTestFakeKeyEvent(FDpy, ctrl, 1, 0);
    XTestFakeKeyEvent(FDpy, code, 1, 0);
    XTestFakeKeyEvent(FDpy, code, 0, 0);
    if (AKey.Ctrl) XTestFakeKeyEvent(FDpy, ctrl, 0, 0);
    if (AKey.Shift) XTestFakeKeyEvent(FDpy, shift, 0, 0);
    XSync(FDpy, 0);
  }

 private:
  Display* FDpy;
};

}  // namespace

TEST(X11Keys, XTestKeyPressesBecomeKeysAndCharactersOfAnEdit)
{
  if (!qelx11test::InsideVirtualServer("X11Keys", "640x480x24", {"Xvfb", "xauth"}, "xvfb and xauth")) return;

  TQELX11Host host;
  host.Install();
  X11KeyTyper typer;
  ASSERT_TRUE(typer.Ok());
  TForm form;
  form.SetName(u"Keys");
  form.SetCaption(u"Keys");
  form.SetBounds(0, 0, 400, 120);
  auto* edit = new TEdit(&form);
  edit->SetParent(&form);
  edit->SetBounds(10, 10, 300, 24);
  std::vector<std::pair<uint16_t, uint16_t>> downs;
  edit->OnKeyDown = [&](TObject*, uint16_t& AKey, uint16_t AShift) {
    downs.push_back({AKey, uint16_t(AShift & (kLinuxShift | kLinuxCtrl | kLinuxAlt))});
  };
  host.ShowForm(form);
  edit->SetFocus();
  // Without a window manager the keyboard follows the pointer.
  typer.MovePointer(200, 60);
  host.Pump(50);

  struct Case {
    const char* Name;
    std::vector<X11KeyStroke> Keys;
    std::u16string Text;
    std::vector<std::pair<uint16_t, uint16_t>> Downs;  // checked when not empty
  };
  const Case cases[] = {
      {"letters", {{XK_a}, {XK_b}, {XK_c}}, u"abc", {{'A', 0}, {'B', 0}, {'C', 0}}},
      {"shift gives capitals", {{XK_a, true}, {XK_b}}, u"Ab", {{VK_SHIFT, kLinuxShift}, {'A', kLinuxShift}, {'B', 0}}},
      {"digits, space, punctuation", {{XK_1}, {XK_space}, {XK_2}, {XK_comma}, {XK_period}}, u"1 2,.", {}},
      {"backspace", {{XK_h}, {XK_e}, {XK_l}, {XK_l}, {XK_BackSpace}, {XK_BackSpace}}, u"he", {}},
      {"left arrow then insert", {{XK_a}, {XK_c}, {XK_Left}, {XK_b}}, u"abc", {}},
      {"shift+left selects, typing replaces", {{XK_x}, {XK_y}, {XK_Left, true}, {XK_z}}, u"xz", {}},
      {"control keys type nothing", {{XK_a}, {XK_b, false, true}, {XK_F5}}, u"a",
       {{'A', 0}, {VK_CONTROL, kLinuxCtrl}, {'B', kLinuxCtrl}, {VK_F5, 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    edit->SetText(u"");
    downs.clear();
    for (const X11KeyStroke& k : c.Keys) typer.Stroke(k);
    // The last key's release has been handled once the text is complete
    // or the time is up.
    host.PumpUntil([&] { return edit->GetText() == c.Text; }, 3000);
    host.Pump(30);
    EXPECT_EQ(U8(edit->GetText()), U8(c.Text));
    if (!c.Downs.empty()) {
      EXPECT_EQ(downs, c.Downs);
    }
  }
  host.HideForm(form);
}
