#include "Platform/Linux/Control_Linux.h"

#include <algorithm>
#include <limits>

namespace {

struct TLinuxDesktop {
  TQELLinuxControl* Focus = nullptr;
  TQELLinuxControl* Capture = nullptr;
  TQELLinuxCaretState Caret;
  int32_t BlinkTime = 500;
};

TLinuxDesktop& Desktop()
{
  static TLinuxDesktop desktop;
  return desktop;
}

int32_t ClampedAdd(int32_t AValue, int64_t ADelta)
{
  const int64_t v = int64_t(AValue) + ADelta;
  return int32_t(std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

}  // namespace

TQELLinuxKeyboardState& QELLinuxKeyboardState()
{
  static TQELLinuxKeyboardState state;
  return state;
}

// ---- TQELLinuxControl ------------------------------------------------------------

TQELLinuxControl::TQELLinuxControl() = default;

TQELLinuxControl::~TQELLinuxControl()
{
  TLinuxDesktop& d = Desktop();
  if (d.Focus == this) d.Focus = nullptr;
  if (d.Capture == this) d.Capture = nullptr;
  if (d.Caret.Owner == this) d.Caret = TQELLinuxCaretState();
  for (TQELLinuxControl* child : FChildren) child->FParent = nullptr;
  if (FParent) FParent->RemoveChild(this);
}

void TQELLinuxControl::SetBounds(int32_t ALeft, int32_t ATop, int32_t AWidth, int32_t AHeight)
{
  FLeft = ALeft;
  FTop = ATop;
  FWidth = std::max(AWidth, 0);
  FHeight = std::max(AHeight, 0);
}

void TQELLinuxControl::SetParent(TQELLinuxControl* AParent)
{
  if (AParent == FParent) return;
  // A control never becomes its own ancestor.
  for (TQELLinuxControl* p = AParent; p; p = p->FParent)
    if (p == this) return;
  if (FParent) FParent->RemoveChild(this);
  FParent = AParent;
  if (FParent) FParent->FChildren.push_back(this);
}

void TQELLinuxControl::RemoveChild(TQELLinuxControl* AChild)
{
  FChildren.erase(std::remove(FChildren.begin(), FChildren.end(), AChild), FChildren.end());
}

TQELLinuxPoint TQELLinuxControl::ClientOrigin() const
{
  TQELLinuxPoint p;
  for (const TQELLinuxControl* c = this; c && c->FParent; c = c->FParent) {
    p.X = ClampedAdd(p.X, c->FLeft);
    p.Y = ClampedAdd(p.Y, c->FTop);
  }
  return p;
}

void TQELLinuxControl::SetFocus()
{
  TLinuxDesktop& d = Desktop();
  if (d.Focus == this) return;
  TQELLinuxControl* old = d.Focus;
  d.Focus = this;
  if (old) old->FocusLost();
  // FocusLost may have moved the focus on: only a control still focused
  // hears that it got it.
  if (d.Focus == this) FocusReceived();
}

TQELLinuxControl* TQELLinuxControl::FocusedControl() { return Desktop().Focus; }

void TQELLinuxControl::SetCapture() { Desktop().Capture = this; }

void TQELLinuxControl::ReleaseCapture()
{
  if (Desktop().Capture == this) Desktop().Capture = nullptr;
}

TQELLinuxControl* TQELLinuxControl::CaptureControl() { return Desktop().Capture; }

TQELLinuxDC* TQELLinuxControl::GetCanvas()
{
  const int32_t w = std::max(FWidth, 1), h = std::max(FHeight, 1);
  if (!FCanvas || FCanvas->GetWidth() != w || FCanvas->GetHeight() != h) {
    FCanvas.reset();
    FCanvas = std::make_unique<TQELLinuxDC>(w, h);
    FCanvas->FillRect(TQELLinuxRect{0, 0, w, h}, 0xFFFFFF);
  }
  return FCanvas.get();
}

void TQELLinuxControl::HandleMouseDown(TQELLinuxMouseButton AButton, uint16_t AShift, int32_t AX, int32_t AY)
{
  if (FCaptureMouseStyle) SetCapture();
  MouseDown(AButton, AShift, AX, AY);
}

void TQELLinuxControl::HandleMouseUp(TQELLinuxMouseButton AButton, uint16_t AShift, int32_t AX, int32_t AY)
{
  MouseUp(AButton, AShift, AX, AY);
  if (FCaptureMouseStyle) ReleaseCapture();
}

// ---- TQELLinuxScrollBar ----------------------------------------------------------

TQELLinuxScrollBar::TQELLinuxScrollBar(TKind AKind) : FKind(AKind)
{
  if (AKind == TKind::Vertical)
    SetBounds(0, 0, kDefaultThickness, 121);
  else
    SetBounds(0, 0, 121, kDefaultThickness);
}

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
  const int32_t v = std::clamp(AValue, FMin, FMax);
  if (v == FPosition) return;
  FPosition = v;
  if (OnChange) OnChange();
}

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

// ---- caret ------------------------------------------------------------------------

const TQELLinuxCaretState& QELLinuxCaret() { return Desktop().Caret; }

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
  if (c.HideCount < 1000000) ++c.HideCount;
  return true;
}

int32_t QELLinuxGetCaretBlinkTime() { return Desktop().BlinkTime; }

void QELLinuxSetCaretBlinkTime(int32_t AMilliseconds)
{
  if (AMilliseconds >= 1) Desktop().BlinkTime = AMilliseconds;
}
