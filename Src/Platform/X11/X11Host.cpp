#include "Platform/X11/X11Host.h"

// The toolkit's headers come before X11's, whose macros (KeyPress, None,
// Status, Bool) would clash with their names.
#include "Platform/Linux/Dialogs_Linux.h"
#include "Platform/Linux/MenuView_Linux.h"
#include "Platform/Linux/Menus_Linux.h"
#include "Platform/Strings.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <poll.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <vector>

namespace {

using TX11Clock = std::chrono::steady_clock;

struct TX11Window {
  Window Id = 0;
  GC Gc = nullptr;
  TForm* Form = nullptr;
  // The last press, to tell a double click.
  Time LastPressTime = 0;
  int LastPressX = -1000, LastPressY = -1000;
  unsigned LastPressButton = 0;
  bool PressWasDouble = false;
};

uint16_t X11ShiftState(unsigned AState)
{
  uint16_t s = 0;
  if (AState & ShiftMask) s |= kLinuxShift;
  if (AState & ControlMask) s |= kLinuxCtrl;
  if (AState & Mod1Mask) s |= kLinuxAlt;
  if (AState & Button1Mask) s |= kLinuxLeftButton;
  if (AState & Button3Mask) s |= kLinuxRightButton;
  if (AState & Button2Mask) s |= kLinuxMiddleButton;
  return s;
}

// The virtual key of an X key symbol; 0 for keys the toolkit has no code for.
uint16_t X11VirtualKey(KeySym ASym)
{
  if (ASym >= XK_a && ASym <= XK_z) return uint16_t('A' + (ASym - XK_a));
  if (ASym >= XK_A && ASym <= XK_Z) return uint16_t('A' + (ASym - XK_A));
  if (ASym >= XK_0 && ASym <= XK_9) return uint16_t('0' + (ASym - XK_0));
  if (ASym >= XK_F1 && ASym <= XK_F24) return uint16_t(VK_F1 + (ASym - XK_F1));
  switch (ASym) {
    case XK_BackSpace: return VK_BACK;
    case XK_Tab:
    case XK_ISO_Left_Tab: return VK_TAB;
    case XK_Return:
    case XK_KP_Enter: return VK_RETURN;
    case XK_Escape: return VK_ESCAPE;
    case XK_space: return VK_SPACE;
    case XK_Prior: return VK_PRIOR;
    case XK_Next: return VK_NEXT;
    case XK_End: return VK_END;
    case XK_Home: return VK_HOME;
    case XK_Left: return VK_LEFT;
    case XK_Up: return VK_UP;
    case XK_Right: return VK_RIGHT;
    case XK_Down: return VK_DOWN;
    case XK_Insert: return VK_INSERT;
    case XK_Delete: return VK_DELETE;
    case XK_Shift_L:
    case XK_Shift_R: return VK_SHIFT;
    case XK_Control_L:
    case XK_Control_R: return VK_CONTROL;
    case XK_Alt_L:
    case XK_Alt_R: return VK_MENU;
    case XK_Menu: return VK_APPS;
    default: return 0;
  }
}

// The character a key types (0: none): Latin-1 key symbols are their code
// points, Unicode key symbols carry theirs.
char32_t X11KeyChar(KeySym ASym)
{
  if (ASym == XK_BackSpace) return 8;
  if (ASym == XK_Tab || ASym == XK_ISO_Left_Tab) return u'\t';
  if (ASym == XK_Return || ASym == XK_KP_Enter) return u'\r';
  if (ASym == XK_Escape) return 27;
  if ((ASym >= 0x20 && ASym <= 0x7E) || (ASym >= 0xA0 && ASym <= 0xFF)) return char32_t(ASym);
  if ((ASym & 0xFF000000) == 0x01000000) return char32_t(ASym & 0x00FFFFFF);
  return 0;
}

}  // namespace

struct TQELX11Host::TImpl {
  Display* Dpy = nullptr;
  Atom WmDelete = 0;
  std::map<Window, TX11Window> Windows;
  TQELLinuxUIHost* Previous = nullptr;
  bool Installed = false;
  TX11Clock::time_point LastTick = TX11Clock::now();
  // The form that got the last key or button (a popup without a control
  // shows there).
  TForm* LastInputForm = nullptr;

  TX11Window* ByForm(const TForm& AForm)
  {
    for (auto& [id, w] : Windows)
      if (w.Form == &AForm) return &w;
    return nullptr;
  }

  void Draw(TX11Window& AWin)
  {
    if (!QELLinuxControlAlive(AWin.Form)) return;
    TQELLinuxDC& surface = AWin.Form->RenderSurface();
    uint32_t* bits = surface.GetBits();
    if (!bits) return;
    const int screen = DefaultScreen(Dpy);
    XImage* image = XCreateImage(Dpy, DefaultVisual(Dpy, screen), unsigned(DefaultDepth(Dpy, screen)), ZPixmap, 0,
                                 reinterpret_cast<char*>(bits), unsigned(surface.GetWidth()),
                                 unsigned(surface.GetHeight()), 32, surface.GetStride());
    if (!image) return;
    XPutImage(Dpy, AWin.Id, AWin.Gc, image, 0, 0, 0, 0, unsigned(surface.GetWidth()), unsigned(surface.GetHeight()));
    image->data = nullptr;  // the pixels are the surface's
    XDestroyImage(image);
  }

  void Handle(XEvent& AEvent)
  {
    const auto it = Windows.find(AEvent.xany.window);
    if (it == Windows.end()) return;
    TX11Window& w = it->second;
    if (!QELLinuxControlAlive(w.Form)) return;
    TForm& form = *w.Form;
    switch (AEvent.type) {
      case Expose:
        if (AEvent.xexpose.count == 0) Draw(w);
        break;
      case ConfigureNotify:
        if (AEvent.xconfigure.width != form.GetWidth() || AEvent.xconfigure.height != form.GetHeight())
          form.SetBounds(form.GetLeft(), form.GetTop(), AEvent.xconfigure.width, AEvent.xconfigure.height);
        break;
      case ClientMessage:
        if (Atom(AEvent.xclient.data.l[0]) == WmDelete) form.Close();
        break;
      case KeyPress:
      case KeyRelease: {
        char buffer[16];
        KeySym sym = NoSymbol;
        XLookupString(&AEvent.xkey, buffer, sizeof buffer, &sym, nullptr);
        uint16_t shift = X11ShiftState(AEvent.xkey.state);
        const uint16_t key = X11VirtualKey(sym);
        // X reports the modifiers as they were before the event; a
        // desktop counts a modifier key's own press as held.
        const uint16_t own = key == VK_SHIFT     ? kLinuxShift
                             : key == VK_CONTROL ? kLinuxCtrl
                             : key == VK_MENU    ? kLinuxAlt
                                                 : 0;
        if (AEvent.type == KeyPress)
          shift |= own;
        else
          shift &= uint16_t(~own);
        LastInputForm = &form;
        if (AEvent.type == KeyRelease) {
          if (key) form.InputKeyUp(key, shift);
          break;
        }
        if (key) form.InputKeyDown(key, shift);
        // The key may have run a nested loop (a popup menu, a modal form)
        // in which the form went away.
        if (!QELLinuxControlAlive(&form)) break;
        const char32_t ch = X11KeyChar(sym);
        if (ch && !(shift & (kLinuxCtrl | kLinuxAlt))) {
          if (ch >= 0x10000) {
            form.InputChar(char16_t(0xD800 + ((ch - 0x10000) >> 10)));
            form.InputChar(char16_t(0xDC00 + ((ch - 0x10000) & 0x3FF)));
          } else {
            form.InputChar(char16_t(ch));
          }
        }
        break;
      }
      case ButtonPress:
      case ButtonRelease: {
        LastInputForm = &form;
        const unsigned b = AEvent.xbutton.button;
        const int x = AEvent.xbutton.x, y = AEvent.xbutton.y;
        const uint16_t shift = X11ShiftState(AEvent.xbutton.state);
        if (b >= 4 && b <= 7) {
          // Buttons 4 and 5 are the wheel (6 and 7 its sideways tilt).
          if (AEvent.type == ButtonPress && b <= 5) form.InputMouseWheel(b == 4 ? 120 : -120, shift, x, y);
          break;
        }
        const TQELLinuxMouseButton button = b == 1   ? TQELLinuxMouseButton::Left
                                            : b == 3 ? TQELLinuxMouseButton::Right
                                                     : TQELLinuxMouseButton::Middle;
        if (AEvent.type == ButtonRelease) {
          form.InputMouseUp(button, shift, x, y);
          break;
        }
        const bool dbl = !w.PressWasDouble && b == w.LastPressButton && AEvent.xbutton.time - w.LastPressTime <= 500 &&
                         std::abs(x - w.LastPressX) <= 4 && std::abs(y - w.LastPressY) <= 4;
        w.LastPressButton = b;
        w.LastPressTime = AEvent.xbutton.time;
        w.LastPressX = x;
        w.LastPressY = y;
        w.PressWasDouble = dbl;
        if (dbl)
          form.InputDblClick(button, shift, x, y);
        else
          form.InputMouseDown(button, shift, x, y);
        break;
      }
      case MotionNotify:
        form.InputMouseMove(X11ShiftState(AEvent.xmotion.state), AEvent.xmotion.x, AEvent.xmotion.y);
        break;
      case LeaveNotify:
        form.InputMouseLeave();
        break;
      default:
        break;
    }
  }
};

TQELX11Host::TQELX11Host(const std::string& ADisplay) : FImpl(std::make_unique<TImpl>())
{
  FImpl->Dpy = XOpenDisplay(ADisplay.empty() ? nullptr : ADisplay.c_str());
  if (!FImpl->Dpy)
    throw EQELX11Error(u"Cannot open the X display " + U16(ADisplay.empty() ? std::string("$DISPLAY") : ADisplay));
  const int screen = DefaultScreen(FImpl->Dpy);
  Visual* visual = DefaultVisual(FImpl->Dpy, screen);
  const int depth = DefaultDepth(FImpl->Dpy, screen);
  if (!visual || visual->c_class != TrueColor || (depth != 24 && depth != 32) || visual->red_mask != 0xFF0000 ||
      visual->blue_mask != 0xFF) {
    XCloseDisplay(FImpl->Dpy);
    FImpl->Dpy = nullptr;
    throw EQELX11Error(u"The X display needs a 24-bit TrueColor visual");
  }
  FImpl->WmDelete = XInternAtom(FImpl->Dpy, "WM_DELETE_WINDOW", False);
}

TQELX11Host::~TQELX11Host()
{
  if (FImpl->Installed && QELLinuxUIHost() == this) QELLinuxSetUIHost(FImpl->Previous);
  for (auto& [id, w] : FImpl->Windows) {
    XFreeGC(FImpl->Dpy, w.Gc);
    XDestroyWindow(FImpl->Dpy, id);
  }
  if (FImpl->Dpy) XCloseDisplay(FImpl->Dpy);
}

void TQELX11Host::Install()
{
  if (FImpl->Installed) return;
  FImpl->Previous = QELLinuxSetUIHost(this);
  FImpl->Installed = true;
}

void TQELX11Host::ShowForm(TForm& AForm)
{
  AForm.SetVisible(true);
  if (FImpl->ByForm(AForm)) {
    Flush();
    return;
  }
  Display* d = FImpl->Dpy;
  const int screen = DefaultScreen(d);
  const unsigned width = unsigned(std::clamp(AForm.GetWidth(), 1, 16384));
  const unsigned height = unsigned(std::clamp(AForm.GetHeight(), 1, 16384));
  Window id = XCreateSimpleWindow(d, RootWindow(d, screen), AForm.GetLeft(), AForm.GetTop(), width, height, 0,
                                  BlackPixel(d, screen), WhitePixel(d, screen));
  XSelectInput(d, id,
               ExposureMask | KeyPressMask | KeyReleaseMask | ButtonPressMask | ButtonReleaseMask | PointerMotionMask |
                   LeaveWindowMask | StructureNotifyMask);
  XSetWMProtocols(d, id, &FImpl->WmDelete, 1);
  const std::string title = U8(AForm.GetCaption());
  XStoreName(d, id, title.c_str());
  TX11Window w;
  w.Id = id;
  w.Gc = XCreateGC(d, id, 0, nullptr);
  w.Form = &AForm;
  FImpl->Windows[id] = w;
  XMapRaised(d, id);
  // Wait until the window is on screen before the first drawing.
  for (int i = 0; i < 200; ++i) {
    XEvent e;
    if (XCheckTypedWindowEvent(d, id, MapNotify, &e)) break;
    XSync(d, False);
    pollfd p{ConnectionNumber(d), POLLIN, 0};
    poll(&p, 1, 10);
  }
  Flush();
}

void TQELX11Host::HideForm(TForm& AForm)
{
  TX11Window* w = FImpl->ByForm(AForm);
  if (!w) return;
  XFreeGC(FImpl->Dpy, w->Gc);
  XDestroyWindow(FImpl->Dpy, w->Id);
  FImpl->Windows.erase(w->Id);
  XSync(FImpl->Dpy, False);
}

unsigned long TQELX11Host::WindowOf(const TForm& AForm) const
{
  const TX11Window* w = FImpl->ByForm(AForm);
  return w ? w->Id : 0;
}

void TQELX11Host::Flush()
{
  for (auto& [id, w] : FImpl->Windows) FImpl->Draw(w);
  XSync(FImpl->Dpy, False);
}

int32_t TQELX11Host::Pump(int32_t ATimeoutMs)
{
  Display* d = FImpl->Dpy;
  int32_t handled = 0;
  if (XPending(d) == 0 && ATimeoutMs > 0) {
    pollfd p{ConnectionNumber(d), POLLIN, 0};
    const int64_t timer = QELLinuxPendingMessages() > 0 ? 0 : ATimeoutMs;
    poll(&p, 1, int(std::clamp<int64_t>(timer, 0, ATimeoutMs)));
  }
  while (XPending(d) > 0 && handled < 10000) {
    XEvent e;
    XNextEvent(d, &e);
    FImpl->Handle(e);
    ++handled;
  }
  const auto now = TX11Clock::now();
  const int64_t elapsed =
      std::chrono::duration_cast<std::chrono::milliseconds>(now - FImpl->LastTick).count();
  if (elapsed > 0) {
    FImpl->LastTick += std::chrono::milliseconds(elapsed);
    QELLinuxAdvanceClock(elapsed);
  } else {
    QELLinuxProcessMessages();
  }
  Flush();
  return handled;
}

bool TQELX11Host::PumpUntil(const std::function<bool()>& APredicate, int32_t ATimeoutMs)
{
  const auto until = TX11Clock::now() + std::chrono::milliseconds(ATimeoutMs);
  while (!APredicate()) {
    if (TX11Clock::now() >= until) return false;
    Pump(20);
  }
  return true;
}

void TQELX11Host::RunModal(TForm& AForm)
{
  ShowForm(AForm);
  while (QELLinuxControlAlive(&AForm) && AForm.GetModalResult() == mrNone) Pump(50);
  if (QELLinuxControlAlive(&AForm)) HideForm(AForm);
}

TMenuItem* TQELX11Host::RunPopup(TPopupMenu& AMenu, int32_t AX, int32_t AY)
{
  // The menu is drawn into a shown form: the one of the control it was
  // opened for, else the one with the focus, else the one that got the
  // last input, else the first one shown.
  auto shown = [this](TForm* AForm) { return AForm && QELLinuxControlAlive(AForm) && FImpl->ByForm(*AForm); };
  TForm* form = nullptr;
  if (auto* c = dynamic_cast<TQELLinuxControl*>(AMenu.GetPopupComponent())) form = c->GetParentForm();
  if (!shown(form))
    if (TQELLinuxControl* f = TQELLinuxControl::FocusedControl()) form = f->GetParentForm();
  if (!shown(form)) form = FImpl->LastInputForm;
  if (!shown(form)) form = FImpl->Windows.empty() ? nullptr : FImpl->Windows.begin()->second.Form;
  if (!shown(form))
    throw EQELNoUIHost(u"The X11 host shows no form for the popup menu \"" + AMenu.Name() + u"\"");
  TQELMenuSession session(*form, *AMenu.GetItems(), AX, AY);
  Flush();
  while (session.IsOpen() && shown(form) && form->GetVisible()) Pump(50);
  if (session.IsOpen()) session.Cancel();
  return session.GetChosen();
}

bool TQELX11Host::RunDialog(TCommonDialog&)
{
  throw EQELNoUIHost(u"The X11 host does not show common dialogs");
}

void TQELX11Host::FakeClick(int32_t AScreenX, int32_t AScreenY)
{
  Display* d = FImpl->Dpy;
  int eventBase, errorBase, major, minor;
  if (!XTestQueryExtension(d, &eventBase, &errorBase, &major, &minor))
    throw EQELX11Error(u"The X server has no XTEST extension");
  XTestFakeMotionEvent(d, DefaultScreen(d), AScreenX, AScreenY, CurrentTime);
  XTestFakeButtonEvent(d, 1, True, CurrentTime);
  XTestFakeButtonEvent(d, 1, False, CurrentTime);
  XSync(d, False);
}
