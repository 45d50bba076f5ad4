/*
 * Keeps the tree of controls that the toolkit is built on and carries layout, painting, focus,
 * mouse capture, key and mouse input and the caret through it. Each control draws into a canvas of
 * its own, and PaintTree copies the canvases, parent first, onto a target. The Handle methods take
 * input and run the virtual method and the matching event; for keys the event comes first and can
 * swallow the key. Focus, capture and caret live in one record shared by the whole process, which
 * holds plain pointers that a dying control must clear. A scroll bar built on the same base class
 * follows.
 */
#include "Platform/Linux/Control_Linux.h"

#include <cairo.h>

#include <algorithm>
#include <limits>
#include <unordered_set>

#include "Platform/Linux/Forms_Linux.h"
#include "Platform/Linux/Menus_Linux.h"

namespace {

// The pointers are not owned. The control's destructor resets those that name it, so a field added
// here that points to a control needs the same treatment there.
struct TLinuxDesktop {
  TQELLinuxControl* Focus = nullptr;
  TQELLinuxControl* Capture = nullptr;
  TQELLinuxCaretState Caret;
  int32_t BlinkTime = 500;
};

// A local static is built on the first call, so controls created during static initialisation can
// use it too.
TLinuxDesktop& Desktop()
{
  static TLinuxDesktop desktop;
  return desktop;
}

// Membership tells whether a pointer still names a control without dereferencing it. A new control
// that lands on a freed address counts as alive again.
std::unordered_set<const TQELLinuxControl*>& TkLiveControls()
{
  static std::unordered_set<const TQELLinuxControl*> live;
  return live;
}

// Adds with saturation instead of overflow: 2147483647 plus 5 stays 2147483647. The delta is 64
// bits wide so that callers can subtract with -int64_t(x), which is defined even for the lowest
// int32_t, where -x is not.
int32_t ClampedAdd(int32_t AValue, int64_t ADelta)
{
  const int64_t v = int64_t(AValue) + ADelta;
  return int32_t(std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

// A rectangle without width or height is empty, and so is an inverted one, which TkIntersect
// relies on.
bool TkRectEmpty(const TQELLinuxRect& R) { return R.Right <= R.Left || R.Bottom <= R.Top; }

// Rectangles that do not meet give an inverted result: 0..10 and 20..30 yield Left 20, Right 10.
// Test the result with TkRectEmpty before using it as an area.
TQELLinuxRect TkIntersect(const TQELLinuxRect& A, const TQELLinuxRect& B)
{
  return {std::max(A.Left, B.Left), std::max(A.Top, B.Top), std::min(A.Right, B.Right), std::min(A.Bottom, B.Bottom)};
}

}  // namespace

// The returned reference is to the shared state itself. HandleKeyDown and HandleKeyUp read Shift
// and Ctrl from it when they call their events.
TQELLinuxKeyboardState& QELLinuxKeyboardState()
{
  static TQELLinuxKeyboardState state;
  return state;
}

// ---- TQELLinuxControl ------------------------------------------------------------

bool QELLinuxControlAlive(const TQELLinuxControl* AControl) { return AControl && TkLiveControls().count(AControl); }

TQELLinuxControl::TQELLinuxControl(TComponent* AOwner) : TComponent(AOwner) { TkLiveControls().insert(this); }

TQELLinuxControl::~TQELLinuxControl()
{
  // Goes first, so QELLinuxControlAlive already answers false while the rest of the teardown runs.
  TkLiveControls().erase(this);
  TLinuxDesktop& d = Desktop();
  if (d.Focus == this) d.Focus = nullptr;
  if (d.Capture == this) d.Capture = nullptr;
  if (d.Caret.Owner == this) d.Caret = TQELLinuxCaretState();
  // Invalidate posts messages that carry this pointer, so none may stay queued once the control is
  // gone.
  QELLinuxPurgeMessages(this);
  QELLinuxKillTimers(this);
  // Forms above forget this control as their active or hovered one.
  for (TQELLinuxControl* p = FParent; p; p = p->FParent)
    if (TForm* f = dynamic_cast<TForm*>(p)) f->ControlGone(this);
  if (TForm* self = dynamic_cast<TForm*>(this)) self->ControlGone(this);
  // Children are only detached, not freed: they live on without a parent.
  for (TQELLinuxControl* child : FChildren) child->FParent = nullptr;
  if (FParent) FParent->RemoveChild(this);
  // The menu is not owned. Taking back the registration made in SetPopupMenu keeps the menu from
  // notifying a dead control.
  if (FPopupMenu) FPopupMenu->RemoveFreeNotification(this);
}

// Negative sizes are stored as 0. Both comparisons must run before the fields are overwritten, and
// they use the limited size, so asking for -5 on a control of width 0 is no resize.
void TQELLinuxControl::SetBounds(int32_t ALeft, int32_t ATop, int32_t AWidth, int32_t AHeight)
{
  const bool resized = FWidth != std::max(AWidth, 0) || FHeight != std::max(AHeight, 0);
  const bool moved = resized || FLeft != ALeft || FTop != ATop;
  FLeft = ALeft;
  FTop = ATop;
  FWidth = std::max(AWidth, 0);
  FHeight = std::max(AHeight, 0);
  if (resized) {
    FInvalid = true;
    // Children are laid out before Resize, so an OnResize handler finds them in their new places,
    // unless a Realign of this control is already under way.
    Realign();
    Resize();
  }
  // An aligned control that changes its own bounds makes the parent lay out again. While the
  // parent's Realign is placing it, FAligning is set and the request is dropped, which stops the
  // two from calling each other endlessly.
  if (moved && FAlign != alNone && FParent && !FParent->FAligning) FParent->Realign();
}

// A null parent takes the control out of the tree. A new child goes last in both lists: on top of
// its siblings and at the end of the tab order.
void TQELLinuxControl::SetParent(TQELLinuxControl* AParent)
{
  if (AParent == FParent) return;
  // A control never becomes its own ancestor.
  for (TQELLinuxControl* p = AParent; p; p = p->FParent)
    if (p == this) return;
  TQELLinuxControl* old = FParent;
  if (FParent) FParent->RemoveChild(this);
  FParent = AParent;
  if (FParent) {
    FParent->FChildren.push_back(this);
    FParent->FTabList.push_back(this);
    if (FParentFont) FFont = FParent->FFont;
    if (FAlign != alNone) FParent->Realign();
    FParent->Invalidate();
  }
  // The old parent is laid out only after the child has left its list, so the remaining siblings
  // get the space.
  if (old && FAlign != alNone) old->Realign();
}

// The two lists hold the same controls in different orders: FChildren from back to front, FTabList
// by tab order. Nothing is freed, and an unknown child changes nothing.
void TQELLinuxControl::RemoveChild(TQELLinuxControl* AChild)
{
  FChildren.erase(std::remove(FChildren.begin(), FChildren.end(), AChild), FChildren.end());
  FTabList.erase(std::remove(FTabList.begin(), FTabList.end(), AChild), FTabList.end());
}

void TQELLinuxControl::SetVisible(bool AValue)
{
  if (FVisible == AValue) return;
  FVisible = AValue;
  if (!AValue) {
    // A hidden control gives up the focus and the capture.
    TLinuxDesktop& d = Desktop();
    // The walk starts at the focused control and climbs, so hiding a container also takes the
    // focus from a control nested deep inside it.
    for (TQELLinuxControl* c = d.Focus; c; c = c->FParent)
      if (c == this) {
        TQELLinuxControl* focused = d.Focus;
        // Cleared before the handlers run, so they no longer see the hidden control as focused and
        // may give the focus to another one.
        d.Focus = nullptr;
        FocusLostBy(focused);
        break;
      }
    if (d.Capture == this) ReleaseCapture();
  }
  Invalidate();
  if (FParent) {
    // Realign skips hidden children, so showing or hiding an aligned control changes the room its
    // siblings get.
    if (FAlign != alNone) FParent->Realign();
    FParent->Invalidate();
  }
}

bool TQELLinuxControl::Showing() const
{
  for (const TQELLinuxControl* c = this; c; c = c->FParent)
    if (!c->FVisible) return false;
  return true;
}

// Changing to alNone leaves the control where it is; only its siblings are laid out anew.
void TQELLinuxControl::SetAlign(TAlign AValue)
{
  if (FAlign == AValue) return;
  FAlign = AValue;
  if (FParent) FParent->Realign();
}

// Hands out the free area piece by piece. In a 100 x 100 area, an alTop child 20 high takes 0..20,
// an alLeft child 30 wide then gets 20..100 in height, and an alClient child gets the rest, 30,20
// to 100,100.
void TQELLinuxControl::Realign()
{
  if (FAligning) return;
  FAligning = true;
  TQELLinuxRect area = AlignArea();
  // The kind of alignment outranks the order of the children: an alTop child is placed before an
  // alLeft one even if it was added later. Within one kind, FChildren decides.
  static const TAlign kOrder[] = {alTop, alBottom, alLeft, alRight, alClient};
  for (TAlign kind : kOrder) {
    for (TQELLinuxControl* c : FChildren) {
      if (c->FAlign != kind || !c->FVisible) continue;
      const int32_t w = std::max(0, area.Right - area.Left), h = std::max(0, area.Bottom - area.Top);
      switch (kind) {
        case alTop:
          c->SetBounds(area.Left, area.Top, w, c->FHeight);
          // The edge never passes the opposite one. With Bottom at 50, a child 80 high moves Top
          // to 50, not 80, and later children get height 0.
          area.Top = std::min(area.Bottom, ClampedAdd(area.Top, c->FHeight));
          break;
        case alBottom:
          c->SetBounds(area.Left, area.Bottom - c->FHeight, w, c->FHeight);
          area.Bottom = std::max(area.Top, ClampedAdd(area.Bottom, -int64_t(c->FHeight)));
          break;
        case alLeft:
          c->SetBounds(area.Left, area.Top, c->FWidth, h);
          area.Left = std::min(area.Right, ClampedAdd(area.Left, c->FWidth));
          break;
        case alRight:
          c->SetBounds(area.Right - c->FWidth, area.Top, c->FWidth, h);
          area.Right = std::max(area.Left, ClampedAdd(area.Right, -int64_t(c->FWidth)));
          break;
        // alClient does not shrink the area, so several such children cover the same rectangle.
        default:
          c->SetBounds(area.Left, area.Top, w, h);
          break;
      }
    }
  }
  FAligning = false;
}

// Adds up the offsets below the top-level control, whose own Left and Top are left out. A control
// at 10,5 in a panel at 20,30 gives 30,35 wherever the form is, so the screen coordinates here are
// relative to the top-level control.
TQELLinuxPoint TQELLinuxControl::ClientOrigin() const
{
  TQELLinuxPoint p;
  for (const TQELLinuxControl* c = this; c && c->FParent; c = c->FParent) {
    p.X = ClampedAdd(p.X, c->FLeft);
    p.Y = ClampedAdd(p.Y, c->FTop);
  }
  return p;
}

TQELLinuxPoint TQELLinuxControl::ClientToScreen(TQELLinuxPoint APoint) const
{
  const TQELLinuxPoint o = ClientOrigin();
  return {ClampedAdd(APoint.X, o.X), ClampedAdd(APoint.Y, o.Y)};
}

TQELLinuxPoint TQELLinuxControl::ScreenToClient(TQELLinuxPoint APoint) const
{
  const TQELLinuxPoint o = ClientOrigin();
  return {ClampedAdd(APoint.X, -int64_t(o.X)), ClampedAdd(APoint.Y, -int64_t(o.Y))};
}

TQELLinuxControl* TQELLinuxControl::TopLevel()
{
  TQELLinuxControl* c = this;
  while (c->FParent) c = c->FParent;
  return c;
}

// The search starts with the control itself, so a form returns itself; the nearest form wins.
TForm* TQELLinuxControl::GetParentForm()
{
  for (TQELLinuxControl* c = this; c; c = c->FParent)
    if (TForm* f = dynamic_cast<TForm*>(c)) return f;
  return nullptr;
}

// Takes coordinates relative to this control and returns the deepest hit, or itself if no child is
// there. The right and bottom edges lie outside.
TQELLinuxControl* TQELLinuxControl::ControlAtPos(int32_t AX, int32_t AY)
{
  if (AX < 0 || AY < 0 || AX >= FWidth || AY >= FHeight) return nullptr;
  // Backwards, because the last child is painted last and so lies on top.
  for (auto it = FChildren.rbegin(); it != FChildren.rend(); ++it) {
    TQELLinuxControl* c = *it;
    // Hidden and disabled children let the point through to a sibling beneath or to this control.
    if (!c->FVisible || !c->FEnabled) continue;
    if (TQELLinuxControl* hit = c->ControlAtPos(ClampedAdd(AX, -int64_t(c->FLeft)), ClampedAdd(AY, -int64_t(c->FTop))))
      return hit;
  }
  return this;
}

// Changes the painting and hit order but not the tab order. The place in FChildren also decides
// which of several equally aligned controls the next Realign puts first.
void TQELLinuxControl::BringToFront()
{
  if (!FParent) return;
  auto& v = FParent->FChildren;
  v.erase(std::remove(v.begin(), v.end(), this), v.end());
  v.push_back(this);
  FParent->Invalidate();
}

void TQELLinuxControl::SendToBack()
{
  if (!FParent) return;
  auto& v = FParent->FChildren;
  v.erase(std::remove(v.begin(), v.end(), this), v.end());
  v.insert(v.begin(), this);
  FParent->Invalidate();
}

void TQELLinuxControl::SetEnabled(bool AValue)
{
  if (FEnabled == AValue) return;
  FEnabled = AValue;
  Invalidate();
}

void TQELLinuxControl::SetCaption(const std::u16string& AValue)
{
  if (FCaption == AValue) return;
  FCaption = AValue;
  Invalidate();
}

void TQELLinuxControl::SetFont(const TQELLinuxTextFont& AValue)
{
  FFont = AValue;
  FParentFont = false;
  // Children that follow their parent's font follow this one.
  for (TQELLinuxControl* c : FChildren)
    if (c->FParentFont) {
      c->SetFont(AValue);
      // The recursive SetFont clears the child's FParentFont. Without setting it again, the child
      // would ignore the parent's next font change.
      c->FParentFont = true;
    }
  Invalidate();
}

// The menu is only referenced. The free notification lets Notification clear the pointer when the
// menu is destroyed, so each assignment must end the old registration and start a new one.
void TQELLinuxControl::SetPopupMenu(TPopupMenu* AValue)
{
  if (FPopupMenu == AValue) return;
  if (FPopupMenu) FPopupMenu->RemoveFreeNotification(this);
  FPopupMenu = AValue;
  if (FPopupMenu) FPopupMenu->FreeNotification(this);
}

void TQELLinuxControl::Notification(TComponent* AComponent, TOperation AOperation)
{
  TComponent::Notification(AComponent, AOperation);
  if (AOperation == opRemove && AComponent && AComponent == static_cast<TComponent*>(FPopupMenu)) FPopupMenu = nullptr;
}

int32_t TQELLinuxControl::GetTabOrder() const
{
  if (!FParent) return -1;
  const auto& v = FParent->FTabList;
  return int32_t(std::find(v.begin(), v.end(), this) - v.begin());
}

void TQELLinuxControl::SetTabOrder(int32_t AValue)
{
  if (!FParent) return;
  auto& v = FParent->FTabList;
  v.erase(std::remove(v.begin(), v.end(), this), v.end());
  // The limit is taken after the control has left the list. With four siblings and a value of 9,
  // three remain, and the control goes in at index 3, the end.
  const int32_t i = std::clamp<int32_t>(AValue, 0, int32_t(v.size()));
  v.insert(v.begin() + i, this);
}

const std::vector<TQELLinuxControl*>& TQELLinuxControl::GetTabList() const { return FTabList; }

// FInvalid merges requests: until the next paint, further calls post no second WM_PAINT.
void TQELLinuxControl::Invalidate()
{
  if (FInvalid) return;
  FInvalid = true;
  QELLinuxPostMessage(this, WM_PAINT);
}

// Paints at once. A WM_PAINT still in the queue then finds FInvalid false and does nothing.
void TQELLinuxControl::Repaint() { HandlePaint(); }

void TQELLinuxControl::HandlePaint()
{
  // Cleared before Paint, so an Invalidate made while painting posts a new message instead of
  // being lost.
  FInvalid = false;
  Paint();
  if (OnPaint) OnPaint(this);
}

void TQELLinuxControl::Click()
{
  if (OnClick) OnClick(this);
}

void TQELLinuxControl::DblClick()
{
  if (OnDblClick) OnDblClick(this);
}

void TQELLinuxControl::MouseLeave()
{
  if (OnMouseLeave) OnMouseLeave(this);
}

void TQELLinuxControl::Resize()
{
  if (OnResize) OnResize(this);
}

void TQELLinuxControl::WndProc(TQELLinuxMessage& AMessage)
{
  switch (AMessage.Msg) {
    case WM_TIMER: Timer(uint32_t(AMessage.WParam)); break;
    case WM_CANCELMODE: CancelMode(); break;
    case WM_MOUSELEAVE: MouseLeave(); break;
    case WM_SETFOCUS: SetFocus(); break;
    case WM_KILLFOCUS:
      if (Focused()) {
        // As in SetVisible, the focus is given up before the control hears of it.
        Desktop().Focus = nullptr;
        FocusLostBy(this);
      }
      break;
    case WM_PAINT:
      if (FInvalid) HandlePaint();
      break;
    default: break;
  }
}

void TQELLinuxControl::FocusLostBy(TQELLinuxControl* AControl)
{
  if (!AControl) return;
  AControl->FocusLost();
  if (AControl->OnExit) AControl->OnExit(AControl);
}

bool TQELLinuxControl::CanFocus() const { return Showing() && FEnabled; }

// The new focus is recorded before the old control is told, so its FocusLost and OnExit already
// see the new one. The parent form learns of the move before FocusReceived and OnEnter run.
void TQELLinuxControl::SetFocus()
{
  TLinuxDesktop& d = Desktop();
  if (d.Focus == this) return;
  TQELLinuxControl* old = d.Focus;
  d.Focus = this;
  if (old) FocusLostBy(old);
  // FocusLost may have moved the focus on: only a control still focused
  // hears that it got it.
  if (d.Focus == this) {
    if (TForm* f = GetParentForm(); f && f != this) f->FocusMoved(this);
    FocusReceived();
    // FocusReceived may itself pass the focus on; OnEnter then stays silent.
    if (d.Focus == this && OnEnter) OnEnter(this);
  }
}

TQELLinuxControl* TQELLinuxControl::FocusedControl() { return Desktop().Focus; }

// The previous holder is told after the change, and not at all when it captures again itself.
void TQELLinuxControl::SetCapture()
{
  TLinuxDesktop& d = Desktop();
  TQELLinuxControl* old = d.Capture;
  d.Capture = this;
  if (old && old != this) old->CaptureChanged();
}

void TQELLinuxControl::ReleaseCapture()
{
  // A control that does not hold the capture cannot take it from another.
  if (Desktop().Capture == this) {
    Desktop().Capture = nullptr;
    CaptureChanged();
  }
}

TQELLinuxControl* TQELLinuxControl::CaptureControl() { return Desktop().Capture; }

// The canvas is made on demand, white and at least 1 x 1, so painting code works even at size 0. A
// change of size replaces it on the next call: the old drawing is lost and pointers returned
// earlier become invalid, so do not keep them.
TQELLinuxDC* TQELLinuxControl::GetCanvas()
{
  const int32_t w = std::max(FWidth, 1), h = std::max(FHeight, 1);
  if (!FCanvas || FCanvas->GetWidth() != w || FCanvas->GetHeight() != h) {
    FCanvas.reset();
    FCanvas = std::make_unique<TQELLinuxDC>(w, h);
    FCanvas->FillRect(TQELLinuxRect{0, 0, w, h}, 0xFFFFFF);
    FCanvas->SetTextFont(FFont);
  }
  return FCanvas.get();
}

void TQELLinuxControl::PaintTo(TQELLinuxDC& ATarget, int32_t AX, int32_t AY)
{
  PaintTree(ATarget, AX, AY, TQELLinuxRect{0, 0, ATarget.GetWidth(), ATarget.GetHeight()});
}

// AX, AY is this control's place on the target. The clip shrinks on the way down, so a child never
// draws outside its ancestors: one at 80,80 and 50 wide in a 100 wide parent shows only 80..100.
void TQELLinuxControl::PaintTree(TQELLinuxDC& ATarget, int32_t AX, int32_t AY, const TQELLinuxRect& AClip)
{
  if (!FVisible || FWidth <= 0 || FHeight <= 0) return;
  const TQELLinuxRect mine{AX, AY, ClampedAdd(AX, FWidth), ClampedAdd(AY, FHeight)};
  const TQELLinuxRect clip = TkIntersect(mine, AClip);
  if (TkRectEmpty(clip)) return;
  if (FInvalid || !FCanvas) {
    // GetCanvas sets the font only on a new canvas, so one that is reused needs the current font
    // before painting.
    GetCanvas()->SetTextFont(FFont);
    HandlePaint();
  }
  // Fetched again after HandlePaint, as a Paint that changed the size would have caused a new
  // canvas.
  TQELLinuxDC* canvas = GetCanvas();
  canvas->GetBits();  // finishes pending drawing
  cairo_t* cr = ATarget.GetCairo();
  cairo_save(cr);
  cairo_reset_clip(cr);
  cairo_rectangle(cr, clip.Left, clip.Top, double(clip.Right) - clip.Left, double(clip.Bottom) - clip.Top);
  cairo_clip(cr);
  // Replaces the target's pixels instead of blending with them.
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  cairo_set_source_surface(cr, canvas->GetSurface(), AX, AY);
  cairo_paint(cr);
  cairo_restore(cr);
  // Children come after their parent's pixels, and later ones cover earlier ones.
  for (TQELLinuxControl* c : FChildren)
    c->PaintTree(ATarget, ClampedAdd(AX, c->FLeft), ClampedAdd(AY, c->FTop), clip);
}

// The event runs first; a handler that sets the key to 0 keeps it from KeyDown. Shift and Ctrl
// come from the shared keyboard state, Alt from a bit in the key data.
void TQELLinuxControl::HandleKeyDown(uint16_t AKey, uint32_t AKeyData)
{
  if (OnKeyDown) {
    uint16_t shift = 0;
    if (QELLinuxKeyboardState().Shift) shift |= kLinuxShift;
    if (QELLinuxKeyboardState().Ctrl) shift |= kLinuxCtrl;
    if (AKeyData & kLinuxKeyDataAlt) shift |= kLinuxAlt;
    OnKeyDown(this, AKey, shift);
    if (AKey == 0) return;
  }
  KeyDown(AKey, AKeyData);
}

void TQELLinuxControl::HandleKeyUp(uint16_t AKey, uint32_t AKeyData)
{
  if (OnKeyUp) {
    uint16_t shift = 0;
    if (QELLinuxKeyboardState().Shift) shift |= kLinuxShift;
    if (QELLinuxKeyboardState().Ctrl) shift |= kLinuxCtrl;
    if (AKeyData & kLinuxKeyDataAlt) shift |= kLinuxAlt;
    OnKeyUp(this, AKey, shift);
    if (AKey == 0) return;
  }
  KeyUp(AKey, AKeyData);
}

// As with the keys, a handler that sets the character to 0 swallows it before KeyPress.
void TQELLinuxControl::HandleChar(char16_t AChar)
{
  if (OnKeyPress) {
    OnKeyPress(this, AChar);
    if (AChar == 0) return;
  }
  KeyPress(AChar);
}

// Unlike with keys, the virtual method runs before the event. A double click also sets FPressed,
// so its release still leads to Click after DblClick has run here.
void TQELLinuxControl::HandleMouseDown(TQELLinuxMouseButton AButton, uint16_t AShift, int32_t AX, int32_t AY)
{
  if (FCaptureMouseStyle) SetCapture();
  if (AButton == TQELLinuxMouseButton::Left) FPressed = true;
  MouseDown(AButton, AShift, AX, AY);
  if (OnMouseDown) OnMouseDown(this, AButton, AShift, AX, AY);
  if ((AShift & kLinuxDouble) && AButton == TQELLinuxMouseButton::Left) DblClick();
}

void TQELLinuxControl::HandleMouseMove(uint16_t AShift, int32_t AX, int32_t AY)
{
  MouseMove(AShift, AX, AY);
  if (OnMouseMove) OnMouseMove(this, AShift, AX, AY);
}

void TQELLinuxControl::HandleMouseUp(TQELLinuxMouseButton AButton, uint16_t AShift, int32_t AX, int32_t AY)
{
  MouseUp(AButton, AShift, AX, AY);
  if (OnMouseUp) OnMouseUp(this, AButton, AShift, AX, AY);
  // Released before Click, so click handlers start without this control's capture.
  if (FCaptureMouseStyle) ReleaseCapture();
  const bool inside = AX >= 0 && AY >= 0 && AX < FWidth && AY < FHeight;
  if (AButton == TQELLinuxMouseButton::Left) {
    // Click needs a left press and a release on the same control. FPressed is cleared first, so
    // the state is settled if the click handler causes more mouse input.
    const bool pressed = FPressed;
    FPressed = false;
    if (pressed && inside && FEnabled) Click();
  } else if (AButton == TQELLinuxMouseButton::Right && inside) {
    for (TQELLinuxControl* c = this; c; c = c->FParent)
      if (c->FPopupMenu) {
        // The nearest control with a menu decides: if its menu does not open by itself, menus
        // further up are not tried.
        if (!c->FPopupMenu->GetAutoPopup()) break;
        // The menu is told which control was clicked, even if the menu belongs to an ancestor.
        c->FPopupMenu->SetPopupComponent(this);
        const TQELLinuxPoint p = ClientToScreen({AX, AY});
        c->FPopupMenu->Popup(p.X, p.Y);
        break;
      }
  }
}

// ---- TQELLinuxScrollBar ----------------------------------------------------------

TQELLinuxScrollBar::TQELLinuxScrollBar(TKind AKind, TComponent* AOwner) : TQELLinuxControl(AOwner), FKind(AKind)
{
  if (AKind == TKind::Vertical)
    SetBounds(0, 0, kDefaultThickness, 121);
  else
    SetBounds(0, 0, 121, kDefaultThickness);
  SetTabStop(true);
}

// The bound set last wins and pushes the other along. With 0..100, SetMin(150) makes both bounds
// 150 and moves the position there, which runs OnChange. SetMax mirrors this.
void TQELLinuxScrollBar::SetMin(int32_t AValue)
{
  FMin = AValue;
  if (FMax < FMin) FMax = FMin;
  SetPosition(FPosition);
}

void TQELLinuxScrollBar::SetMax(int32_t AValue)
{
  FMax = AValue;
  if (FMin > FMax) FMin = FMax;
  SetPosition(FPosition);
}

void TQELLinuxScrollBar::SetPosition(int32_t AValue)
{
  // std::clamp requires FMin <= FMax, which SetMin and SetMax restore before they call this.
  const int32_t v = std::clamp(AValue, FMin, FMax);
  if (v == FPosition) return;
  FPosition = v;
  Invalidate();
  if (OnChange) OnChange();
}

// Steps saturate at the int32_t limits, and SetPosition then keeps the result, including a tracked
// position, within Min..Max.
void TQELLinuxScrollBar::UserScroll(TScrollCode ACode, int32_t ATrackPosition)
{
  switch (ACode) {
    case TScrollCode::LineUp: SetPosition(ClampedAdd(FPosition, -int64_t(FSmallChange))); break;
    case TScrollCode::LineDown: SetPosition(ClampedAdd(FPosition, FSmallChange)); break;
    case TScrollCode::PageUp: SetPosition(ClampedAdd(FPosition, -int64_t(FLargeChange))); break;
    case TScrollCode::PageDown: SetPosition(ClampedAdd(FPosition, FLargeChange)); break;
    case TScrollCode::Top: SetPosition(FMin); break;
    case TScrollCode::Bottom: SetPosition(FMax); break;
    case TScrollCode::Track: SetPosition(ATrackPosition); break;
  }
}

void TQELLinuxScrollBar::Paint()
{
  TQELLinuxDC* c = GetCanvas();
  const int32_t w = GetWidth(), h = GetHeight();
  c->FillRect({0, 0, w, h}, 0xF0F0F0);
  const bool vert = FKind == TKind::Vertical;
  const int32_t len = vert ? h : w, thick = vert ? w : h;
  const int32_t track = std::max(0, len - 2 * thick);
  // 64 bits, since Max - Min can exceed int32_t.
  const int64_t range = int64_t(FMax) - FMin;
  // The thumb's share of the track is the page's share of range plus page. With length 120 and
  // thickness 16 the track is 88; range 100 and page 25 give 88 * 25 / 125 = 17. Without a page
  // size it is as long as the bar is thick, limited by the track, and never below 8.
  const int32_t thumb = std::max(8, std::min(track, range > 0 && FPageSize > 0
                                                        ? int32_t(int64_t(track) * FPageSize / (range + FPageSize))
                                                        : thick));
  // Spreads the range over the track left free by the thumb: halfway, 50 * (88 - 17) / 100 = 35.
  // An empty range must not reach the division.
  const int32_t pos = range > 0 ? int32_t((int64_t(FPosition) - FMin) * (track - thumb) / range) : 0;
  const TQELLinuxRect r = vert ? TQELLinuxRect{1, thick + pos, w - 1, thick + pos + thumb}
                               : TQELLinuxRect{thick + pos, 1, thick + pos + thumb, h - 1};
  c->FillRect(r, 0xCDCDCD);
  // The end buttons are drawn last, so they cover a thumb that reaches into them on a very short
  // bar.
  c->FillRect(vert ? TQELLinuxRect{0, 0, w, thick} : TQELLinuxRect{0, 0, thick, h}, 0xE5E5E5);
  c->FillRect(vert ? TQELLinuxRect{0, h - thick, w, h} : TQELLinuxRect{w - thick, 0, w, h}, 0xE5E5E5);
}

// ---- caret ------------------------------------------------------------------------

const TQELLinuxCaretState& QELLinuxCaret() { return Desktop().Caret; }

// There is one caret for the process, and creating one drops the previous. It starts with
// HideCount 1, so it needs one QELLinuxShowCaret to appear. A null owner leaves no caret.
void QELLinuxCreateCaret(TQELLinuxControl* AOwner, int32_t AWidth, int32_t AHeight)
{
  TQELLinuxCaretState& c = Desktop().Caret;
  c = TQELLinuxCaretState();
  if (!AOwner) return;
  c.Owner = AOwner;
  c.Width = std::max(AWidth, 0);
  c.Height = std::max(AHeight, 0);
  c.HideCount = 1;
}

void QELLinuxDestroyCaret() { Desktop().Caret = TQELLinuxCaretState(); }

bool QELLinuxSetCaretPos(int32_t AX, int32_t AY)
{
  TQELLinuxCaretState& c = Desktop().Caret;
  if (!c.Owner) return false;
  c.X = AX;
  c.Y = AY;
  return true;
}

// Hides add up: after creation and one hide the count is 2, and two shows are needed. Extra shows
// are not saved up, as the count stops at 0.
bool QELLinuxShowCaret(TQELLinuxControl* AOwner)
{
  TQELLinuxCaretState& c = Desktop().Caret;
  if (!AOwner || c.Owner != AOwner) return false;
  if (c.HideCount > 0) --c.HideCount;
  return true;
}

bool QELLinuxHideCaret(TQELLinuxControl* AOwner)
{
  TQELLinuxCaretState& c = Desktop().Caret;
  if (!AOwner || c.Owner != AOwner) return false;
  // The upper limit keeps the counter from overflowing.
  if (c.HideCount < 1000000) ++c.HideCount;
  return true;
}

int32_t QELLinuxGetCaretBlinkTime() { return Desktop().BlinkTime; }

void QELLinuxSetCaretBlinkTime(int32_t AMilliseconds)
{
  // Values below 1 are ignored and the previous time stays.
  if (AMilliseconds >= 1) Desktop().BlinkTime = AMilliseconds;
}
