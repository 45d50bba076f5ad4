#include "Platform/X11/X11Host.h"

// The toolkit's headers come before X11's, whose macros (KeyPress, None,
// Status, Bool) would clash with their names.
#include "Platform/Linux/Dialogs_Linux.h"
#include "Platform/Linux/MenuView_Linux.h"
#include "Platform/Linux/Menus_Linux.h"
#include "Platform/Strings.h"
#include "Platform/X11/X11Dialogs.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <poll.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

using TX11Clock = std::chrono::steady_clock;

struct TX11Window {
  Window Id = 0;
  GC Gc = nullptr;
  TForm* Form = nullptr;
  std::u16string FormName;
  // Painting the form failed (reported once until it paints again).
  bool PaintFailed = false;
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

// X errors (a window gone between a request and its answer, a focus
// change refused) are not fatal to the program: Xlib's default handler
// would end the process.
int X11IgnoreError(Display*, XErrorEvent*) { return 0; }

std::u16string X11ErrorText(const std::exception& AError)
{
  if (const auto* e = dynamic_cast<const QELException*>(&AError)) return e->Message();
  return U16(AError.what());
}

}  // namespace

struct TQELX11Host::TImpl {
  TQELX11Host* Owner = nullptr;
  Display* Dpy = nullptr;
  int (*PreviousErrorHandler)(Display*, XErrorEvent*) = nullptr;
  int ReportDepth = 0;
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
    TQELLinuxDC* painted = nullptr;
    try {
      painted = &AWin.Form->RenderSurface();
      AWin.PaintFailed = false;
    } catch (const std::exception& e) {
      // Said once: a message box would fail to paint the same way.
      if (!AWin.PaintFailed) std::fprintf(stderr, "X11 host: painting a window failed: %s\n", e.what());
      AWin.PaintFailed = true;
      return;
    }
    TQELLinuxDC& surface = *painted;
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

  // While a modal form shows, only its window takes input.
  static bool Blocked(const TX11Window& AWin)
  {
    const std::vector<TForm*>& modal = QELLinuxModalForms();
    return !modal.empty() && modal.back() != AWin.Form;
  }

  // The window a new window is placed over: the innermost modal form's,
  // else the one that got the last input, else the first one; nil: none.
  TX11Window* Anchor(const TForm* AExcept)
  {
    const std::vector<TForm*>& modal = QELLinuxModalForms();
    for (auto it = modal.rbegin(); it != modal.rend(); ++it)
      if (*it != AExcept)
        if (TX11Window* w = ByForm(**it)) return w;
    if (LastInputForm && LastInputForm != AExcept && QELLinuxControlAlive(LastInputForm))
      if (TX11Window* w = ByForm(*LastInputForm)) return w;
    for (auto& [id, w] : Windows)
      if (w.Form != AExcept && QELLinuxControlAlive(w.Form)) return &w;
    return nullptr;
  }

  // Centres the form where its Position says (see the header) and keeps
  // it on the screen, smaller when it is larger than the screen.
  void Place(TForm& AForm)
  {
    const TPosition pos = AForm.GetPosition();
    const int screen = DefaultScreen(Dpy);
    const int32_t sw = DisplayWidth(Dpy, screen), sh = DisplayHeight(Dpy, screen);
    const int32_t w = std::min(AForm.GetWidth(), sw), h = std::min(AForm.GetHeight(), sh);
    int32_t left = AForm.GetLeft(), top = AForm.GetTop();
    if (pos != poDesigned || (left == 0 && top == 0)) {
      int32_t x0 = 0, y0 = 0, w0 = sw, h0 = sh;
      TX11Window* anchor = pos == poScreenCenter ? nullptr : Anchor(&AForm);
      if (anchor) {
        x0 = anchor->Form->GetLeft();
        y0 = anchor->Form->GetTop();
        w0 = anchor->Form->GetWidth();
        h0 = anchor->Form->GetHeight();
      }
      if (anchor || pos == poScreenCenter) {
        left = x0 + (w0 - w) / 2;
        top = y0 + (h0 - h) / 2;
      }
    }
    left = std::clamp(left, 0, sw - w);
    top = std::clamp(top, 0, sh - h);
    if (left != AForm.GetLeft() || top != AForm.GetTop() || w != AForm.GetWidth() || h != AForm.GetHeight())
      AForm.SetBounds(left, top, w, h);
  }

  void Destroy(Window AId)
  {
    auto it = Windows.find(AId);
    if (it == Windows.end()) return;
    const std::u16string name = it->second.FormName;
    XFreeGC(Dpy, it->second.Gc);
    XDestroyWindow(Dpy, AId);
    Windows.erase(it);
    XSync(Dpy, False);
    if (Owner->OnFormHidden) Owner->OnFormHidden(name);
  }

  // Windows follow the forms: hidden or freed forms lose theirs, visible
  // top-level forms without one get one.
  void Sync()
  {
    std::vector<Window> gone;
    for (auto& [id, w] : Windows)
      if (!QELLinuxControlAlive(w.Form) || !w.Form->GetVisible()) gone.push_back(id);
    for (Window id : gone) Destroy(id);
    const std::vector<TForm*> forms = QELLinuxForms();
    for (TForm* f : forms)
      if (QELLinuxControlAlive(f) && f->GetVisible() && !f->GetParent() && !ByForm(*f)) Owner->ShowForm(*f);
  }

  // An exception out of an event, a message or a timer: OnException, else
  // a message box (stderr when even that fails, or while one is showing
  // for an exception already).
  void Report(const std::exception& AError)
  {
    if (Owner->OnException) {
      try {
        Owner->OnException(AError);
        return;
      } catch (const std::exception& e) {
        std::fprintf(stderr, "X11 host: the exception handler failed: %s\n", e.what());
      } catch (...) {
        std::fprintf(stderr, "X11 host: the exception handler failed\n");
      }
    }
    if (ReportDepth > 0) {
      std::fprintf(stderr, "X11 host: %s\n", AError.what());
      return;
    }
    ++ReportDepth;
    try {
      TMessageDialog box;
      box.Message = X11ErrorText(AError);
      box.DlgType = mtError;
      box.Buttons = TMsgDlgButtons{mbOK};
      QELX11RunCommonDialog(box);
    } catch (const std::exception& e) {
      std::fprintf(stderr, "X11 host: %s (no message box: %s)\n", AError.what(), e.what());
    }
    --ReportDepth;
  }

  // Handle inside a guard: what escapes is reported.
  void HandleGuarded(XEvent& AEvent)
  {
    try {
      Handle(AEvent);
    } catch (const std::exception& e) {
      Report(e);
    } catch (...) {
      Report(QELException(u"An unknown error occurred"));
    }
  }

  void Handle(XEvent& AEvent)
  {
    const auto it = Windows.find(AEvent.xany.window);
    if (it == Windows.end()) return;
    TX11Window& w = it->second;
    if (!QELLinuxControlAlive(w.Form)) return;
    TForm& form = *w.Form;
    switch (AEvent.type) {
      case ClientMessage:
      case KeyPress:
      case KeyRelease:
      case ButtonPress:
      case ButtonRelease:
      case MotionNotify:
        if (Blocked(w)) return;
        break;
      default:
        break;
    }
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
  FImpl->Owner = this;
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
  FImpl->PreviousErrorHandler = XSetErrorHandler(X11IgnoreError);
}

TQELX11Host::~TQELX11Host()
{
  if (FImpl->Installed && QELLinuxUIHost() == this) QELLinuxSetUIHost(FImpl->Previous);
  for (auto& [id, w] : FImpl->Windows) {
    XFreeGC(FImpl->Dpy, w.Gc);
    XDestroyWindow(FImpl->Dpy, id);
  }
  if (FImpl->Dpy) {
    XCloseDisplay(FImpl->Dpy);
    XSetErrorHandler(FImpl->PreviousErrorHandler);
  }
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
  FImpl->Place(AForm);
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
  w.FormName = AForm.Name();
  FImpl->Windows[id] = w;
  if (AForm.IsModal())
    if (TX11Window* anchor = FImpl->Anchor(&AForm)) XSetTransientForHint(d, id, anchor->Id);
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
  if (OnFormShown && QELLinuxControlAlive(&AForm)) OnFormShown(AForm);
}

void TQELX11Host::HideForm(TForm& AForm)
{
  if (TX11Window* w = FImpl->ByForm(AForm)) FImpl->Destroy(w->Id);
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
    FImpl->HandleGuarded(e);
    ++handled;
  }
  const auto now = TX11Clock::now();
  const int64_t elapsed =
      std::chrono::duration_cast<std::chrono::milliseconds>(now - FImpl->LastTick).count();
  try {
    if (elapsed > 0) {
      FImpl->LastTick += std::chrono::milliseconds(elapsed);
      QELLinuxAdvanceClock(elapsed);
    } else {
      QELLinuxProcessMessages();
    }
    if (OnIdle) OnIdle();
  } catch (const std::exception& e) {
    FImpl->Report(e);
  }
  FImpl->Sync();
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
  Display* d = FImpl->Dpy;
  Window previousFocus = None;
  int revert = RevertToPointerRoot;
  XGetInputFocus(d, &previousFocus, &revert);
  if (previousFocus == None) previousFocus = PointerRoot;
  ShowForm(AForm);
  if (TX11Window* w = FImpl->ByForm(AForm)) XSetInputFocus(d, w->Id, RevertToPointerRoot, CurrentTime);
  while (QELLinuxControlAlive(&AForm) && AForm.GetModalResult() == mrNone) {
    // A modal form hidden by its own code ends its loop, cancelled.
    if (!AForm.GetVisible()) {
      AForm.SetModalResult(mrCancel);
      break;
    }
    Pump(50);
  }
  if (QELLinuxControlAlive(&AForm)) HideForm(AForm);
  // The keyboard goes back where it was (an error, when that window is
  // gone, is ignored and the server reverts the focus).
  XSetInputFocus(d, previousFocus, revert, CurrentTime);
  XSync(d, False);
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

bool TQELX11Host::RunDialog(TCommonDialog& ADialog) { return QELX11RunCommonDialog(ADialog); }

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
