/*
 * Keeps a tree of controls under a form, lays it out, paints it into an off-screen Cairo surface
 * and routes keys and mouse to it. The form holds the shared state: its focus, capture and hover
 * pointers are borrowed, so a control that leaves the tree or dies must first be forgotten there.
 * Size changes run down the tree, as SetBounds calls Resize, which realigns the children. Painting
 * needs a window first, and walks children first to last; hit testing walks them backwards, so the
 * control drawn on top gets the mouse.
 */
#include "Platform/FmxShim/FmxControls.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>

#include "Platform/Linux/QELImageCodecs_Linux.h"
#include "Platform/QELLimits.h"

namespace Fmx {

namespace {

bool FmxFinite(float AValue) { return std::isfinite(AValue); }

// Depth-first, parents before children: every control under AObject.
void CollectControls(const TFmxObject* AObject, std::vector<TControl*>& AList)
{
  for (TControl* c : AObject->Children()) {
    // Adding a control before its own children gives tree order, which FocusNext uses as the tab
    // order.
    AList.push_back(c);
    CollectControls(c, AList);
  }
}

}  // namespace

// ---- TFmxObject ----------------------------------------------------------------------

TFmxObject::TFmxObject(TComponent* AOwner) : TComponent(AOwner) {}

TFmxObject::~TFmxObject()
{
  // The form must be looked up before any link is cut. When the object is itself a form, its
  // destructor has already cleared FIsForm, so this gives nil.
  TForm* form = Root();
  for (TControl* c : FChildren) {
    LeaveForm(form, c);
    // Children are not owned here: they live on without a parent.
    c->FParent = nullptr;
  }
  FChildren.clear();
  if (FParent) {
    // The derived part of this object is already gone, so Forget and RemoveChild take the base
    // pointer and just compare addresses.
    if (form) form->Forget(this);
    FParent->RemoveChild(this);
  }
  FParent = nullptr;
}

TForm* TFmxObject::Root() const
{
  const TFmxObject* o = this;
  while (o->FParent) o = o->FParent;
  // FIsForm guards the cast: controls still linked to a form that is being destroyed get nil, not
  // a half-destroyed form.
  return o->FIsForm ? static_cast<TForm*>(const_cast<TFmxObject*>(o)) : nullptr;
}

void TFmxObject::SetParent(TFmxObject* AParent)
{
  if (AParent == FParent || AParent == this) return;
  // Refuses a new parent that lies below this object. Such a cycle would make the upward loop in
  // Root endless.
  for (const TFmxObject* o = AParent; o; o = o->FParent)
    if (o == this) return;
  // Only controls have parents; a form stays top-level.
  if (FIsForm) return;
  // Forms have returned above, so the object is taken to be a control from here on.
  auto* self = static_cast<TControl*>(this);
  if (FParent) {
    // Must come before the parent link changes, since Root climbs through it. Focus, capture and
    // hover are lost even when the new parent is on the same form.
    LeaveForm(Root(), self);
    FParent->RemoveChild(self);
  }
  FParent = AParent;
  // The child goes to the end of the list, so it is painted over its siblings and comes after them
  // in tab order.
  if (AParent) AParent->AddChild(self);
}

void TFmxObject::AddChild(TControl* AChild) { FChildren.push_back(AChild); }

void TFmxObject::RemoveChild(const TFmxObject* AChild)
{
  FChildren.erase(std::remove_if(FChildren.begin(), FChildren.end(),
                                 [AChild](const TControl* c) { return static_cast<const TFmxObject*>(c) == AChild; }),
                  FChildren.end());
}

void TFmxObject::LeaveForm(TForm* AForm, TControl* AControl)
{
  if (!AForm || !AControl) return;
  // The whole subtree leaves with the control, so a focused grandchild must be forgotten too.
  std::vector<TControl*> all{AControl};
  CollectControls(AControl, all);
  for (TControl* c : all) AForm->Forget(c);
}

// ---- TControl --------------------------------------------------------------------

TControl::TControl(TComponent* AOwner) : TFmxObject(AOwner) {}

TControl::~TControl()
{
  // Owned controls go while this one is whole.
  Destroying();
}

void TControl::Notification(TComponent* AComponent, TOperation AOperation)
{
  if (AOperation == opRemove && AComponent == FPopupMenu) FPopupMenu = nullptr;
  TFmxObject::Notification(AComponent, AOperation);
}

void TControl::SetBounds(float AX, float AY, float AWidth, float AHeight)
{
  if (!FmxFinite(AX) || !FmxFinite(AY) || !FmxFinite(AWidth) || !FmxFinite(AHeight)) return;
  // Compared before the fields are overwritten. A plain move doesn't call Resize, as children are
  // placed relative to this corner.
  const bool resized = AWidth != FWidth || AHeight != FHeight;
  FX = AX;
  FY = AY;
  FWidth = std::max(AWidth, 0.0f);
  FHeight = std::max(AHeight, 0.0f);
  if (resized) Resize();
}

void TControl::Resize() { Realign(); }

// Adds up the offsets of the parent chain; the form itself adds none. A control at (10, 20) in a
// panel at (100, 50) gives (110, 70).
TPointF TControl::AbsolutePosition() const
{
  TPointF p{FX, FY};
  const TFmxObject* o = FParent;
  while (o) {
    if (const auto* c = dynamic_cast<const TControl*>(o)) {
      p.X += c->FX;
      p.Y += c->FY;
    }
    o = o->GetParent();
  }
  return p;
}

void TControl::SetAlign(TAlignLayout AValue)
{
  FAlign = AValue;
  // The parent lays out all its children again, since one child's strip changes the room left for
  // those after it.
  if (TForm* f = dynamic_cast<TForm*>(FParent)) f->Realign();
  else if (auto* c = dynamic_cast<TControl*>(FParent)) c->Realign();
}

void TControl::Realign()
{
  // The rectangle still free. Children take strips from it in list order, hidden ones too: in 200
  // x 100, a Top child 20 high, then a Left one 50 wide, leave a Client child (50, 20) with size
  // 150 x 80.
  float l = 0, t = 0, r = FWidth, b = FHeight;
  for (TControl* c : FChildren) {
    switch (c->FAlign) {
      case TAlignLayout::None: break;
      case TAlignLayout::Top: c->SetBounds(l, t, r - l, c->FHeight); t += c->FHeight; break;
      case TAlignLayout::Bottom: c->SetBounds(l, b - c->FHeight, r - l, c->FHeight); b -= c->FHeight; break;
      case TAlignLayout::Left: c->SetBounds(l, t, c->FWidth, b - t); l += c->FWidth; break;
      case TAlignLayout::Right: c->SetBounds(r - c->FWidth, t, c->FWidth, b - t); r -= c->FWidth; break;
      // Client takes what is left but doesn't shrink it, so an aligned child later in the list is
      // placed over it.
      case TAlignLayout::Client: c->SetBounds(l, t, std::max(r - l, 0.0f), std::max(b - t, 0.0f)); break;
    }
  }
}

void TControl::SetVisible(bool AValue)
{
  if (FVisible == AValue) return;
  FVisible = AValue;
  if (!AValue) {
    if (TForm* f = Root()) {
      if (f->FFocused == this) f->FFocused = nullptr;
      if (f->FCaptured == this) f->FCaptured = nullptr;
    }
  }
  Repaint();
}

bool TControl::IsShowing() const
{
  for (const TFmxObject* o = this; o; o = o->GetParent()) {
    const auto* c = dynamic_cast<const TControl*>(o);
    // The first ancestor that is no control ends the climb; Root then tells whether it is a form
    // still whole.
    if (!c) return Root() != nullptr;
    if (!c->FVisible) return false;
  }
  // Reached when the chain ends at a control without a parent.
  return false;
}

void TControl::SetFocus()
{
  TForm* f = Root();
  if (f && FCanFocus && IsShowing()) f->SetFocused(this);
}

void TControl::ResetFocus()
{
  TForm* f = Root();
  if (f && f->FFocused == this) f->SetFocused(nullptr);
}

bool TControl::IsFocused() const
{
  const TForm* f = Root();
  return f && f->FFocused == this;
}

void TControl::Capture()
{
  if (TForm* f = Root()) f->FCaptured = this;
}

void TControl::ReleaseCapture()
{
  TForm* f = Root();
  // Another control's capture is left alone.
  if (f && f->FCaptured == this) f->FCaptured = nullptr;
}

bool TControl::HasCapture() const
{
  const TForm* f = Root();
  return f && f->FCaptured == this;
}

void TControl::Repaint()
{
  if (TForm* f = Root()) f->RequestRepaint();
}

TCanvas* TControl::Canvas() const { return FPaintCanvas; }

void TControl::Paint()
{
  if (OnPaint && FPaintCanvas) OnPaint(this, FPaintCanvas);
}

void TControl::PaintTree(TCanvas* ACanvas)
{
  if (!FVisible || FWidth <= 0 || FHeight <= 0) return;
  CGContextRef port = ACanvas->Handle();
  CGContextSaveGState(port);
  // Moving the origin before clipping lets the clip be given in the control's own coordinates.
  // Children are painted inside the same saved state, so they can't draw outside their parent.
  CGContextTranslateCTM(port, FX, FY);
  CGContextClipToRect(port, CGRectMake(0, 0, FWidth, FHeight));
  FPaintCanvas = ACanvas;
  try {
    Paint();
  } catch (...) {
    // When Paint throws, neither the canvas pointer nor this control's saved state may stay
    // behind.
    FPaintCanvas = nullptr;
    CGContextRestoreGState(port);
    throw;
  }
  // Cleared before the children are painted: Canvas() is valid during this control's own Paint
  // alone.
  FPaintCanvas = nullptr;
  // Children may be removed by a paint handler: walk a copy.
  const std::vector<TControl*> children = FChildren;
  for (TControl* c : children) c->PaintTree(ACanvas);
  CGContextRestoreGState(port);
}

void TControl::KeyDown(uint16_t& AKey, char16_t& AKeyChar, TShiftState AShift)
{
  if (OnKeyDown) OnKeyDown(this, AKey, AKeyChar, AShift);
}

void TControl::KeyUp(uint16_t&, char16_t&, TShiftState) {}

void TControl::DialogKey(uint16_t&, TShiftState) {}

void TControl::MouseDown(TMouseButton AButton, TShiftState AShift, float AX, float AY)
{
  if (OnMouseDown) OnMouseDown(this, AButton, AShift, AX, AY);
}

void TControl::MouseMove(TShiftState, float, float) {}

void TControl::MouseUp(TMouseButton, TShiftState, float, float) {}

void TControl::MouseWheel(TShiftState, int32_t, bool&) {}

// ---- TForm ---------------------------------------------------------------------------

TForm::TForm(TComponent* AOwner) : TFmxObject(AOwner) { FIsForm = true; }

TForm::~TForm()
{
  // The controls the form owns go while it is whole; then the window.
  Destroying();
  FFocused = FCaptured = FHovered = nullptr;
  // From here Root no longer returns this form, so controls unlinked later by the base destructor
  // don't reach into its dead members.
  FIsForm = false;
  DestroyWindow();
}

void TForm::SetClientSize(float AWidth, float AHeight)
{
  if (!FmxFinite(AWidth) || !FmxFinite(AHeight)) return;
  const int64_t side = QELLimit(TQELLimit::ImageSide);
  // Checked before any field changes, so a refused size leaves the form as it was. Sides are
  // rounded up as CreateWindow does: 100.2 x 50 counts as 101 x 50 = 5050 pixels.
  if (AWidth < 0 || AHeight < 0 || AWidth > side || AHeight > side ||
      std::ceil(double(AWidth)) * std::ceil(double(AHeight)) > double(QELLimit(TQELLimit::ImagePixels))) {
    QELLimitHit(TQELLimit::ImagePixels);
    throw EBitmapError(u"Window is too large");
  }
  FClientWidth = AWidth;
  FClientHeight = AHeight;
  if (HasWindow()) {
    // A surface can't grow, so a new one is made. A Port() fetched earlier is invalid afterwards,
    // and the new window is blank until Paint.
    DestroyWindow();
    CreateWindow();
  }
  Realign();
}

void TForm::CreateWindow()
{
  if (FPort) return;
  // Part pixels round up (640.5 gives 641), and an empty client area still gets a surface of one
  // pixel.
  const int w = std::max(1, int(std::ceil(FClientWidth)));
  const int h = std::max(1, int(std::ceil(FClientHeight)));
  FSurface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
  // Cairo reports failure through the status of a surface object, not by a null pointer, and that
  // object is still to be destroyed.
  if (cairo_surface_status(FSurface) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(FSurface);
    FSurface = nullptr;
    throw EBitmapError(u"Window cannot be created");
  }
  FPort = QELCGContextCreateFlipped(FSurface, w, h);
  if (!FPort) {
    // Surface and port exist together or not at all; HasWindow looks at the port alone.
    cairo_surface_destroy(FSurface);
    FSurface = nullptr;
    throw EBitmapError(u"Window cannot be created");
  }
}

void TForm::DestroyWindow()
{
  // The port draws into the surface, so it goes first. Nulling both makes a second call do
  // nothing.
  if (FPort) CGContextRelease(FPort);
  FPort = nullptr;
  if (FSurface) cairo_surface_destroy(FSurface);
  FSurface = nullptr;
}

void TForm::Realign()
{
  // The same strip rules as in TControl::Realign, applied to the client area: a Bottom child 30
  // high in 480 lands at y = 450, and later children end there.
  float l = 0, t = 0, r = FClientWidth, b = FClientHeight;
  for (TControl* c : FChildren) {
    switch (c->FAlign) {
      case TAlignLayout::None: break;
      case TAlignLayout::Top: c->SetBounds(l, t, r - l, c->FHeight); t += c->FHeight; break;
      case TAlignLayout::Bottom: c->SetBounds(l, b - c->FHeight, r - l, c->FHeight); b -= c->FHeight; break;
      case TAlignLayout::Left: c->SetBounds(l, t, c->FWidth, b - t); l += c->FWidth; break;
      case TAlignLayout::Right: c->SetBounds(r - c->FWidth, t, c->FWidth, b - t); r -= c->FWidth; break;
      case TAlignLayout::Client: c->SetBounds(l, t, std::max(r - l, 0.0f), std::max(b - t, 0.0f)); break;
    }
  }
}

void TForm::Paint()
{
  if (!FPort) return;
  FCanvas = std::make_unique<TCanvas>(FPort);
  FCanvas->Fill.Color = FFill;
  CGContextSaveGState(FPort);
  // Copy mode replaces the old pixels, so a translucent fill doesn't mix with the previous frame.
  // The restore below brings back the former mode for the controls.
  CGContextSetBlendMode(FPort, kCGBlendModeCopy);
  FCanvas->FillRect(RectF(0, 0, FClientWidth, FClientHeight), 1);
  CGContextRestoreGState(FPort);
  try {
    const std::vector<TControl*> children = FChildren;
    for (TControl* c : children) c->PaintTree(FCanvas.get());
  } catch (...) {
    FCanvas.reset();
    throw;
  }
  FCanvas.reset();
  QELCGContextFlush(FPort);
}

bool TForm::SaveToPNG(const std::string& APath)
{
  if (!FPort) return false;
  Paint();
  return WriteSurfacePNG(FSurface, APath);
}

TAlphaColor TForm::GetPixel(int32_t AX, int32_t AY)
{
  if (!FSurface) return 0;
  // Drawing still pending in Cairo must reach memory before the bytes are read directly.
  cairo_surface_flush(FSurface);
  const int w = cairo_image_surface_get_width(FSurface);
  const int h = cairo_image_surface_get_height(FSurface);
  if (AX < 0 || AY < 0 || AX >= w || AY >= h) return 0;
  const unsigned char* data = cairo_image_surface_get_data(FSurface);
  // Rows are a stride apart, which may be more than 4 bytes times the width.
  const uint32_t p =
      *reinterpret_cast<const uint32_t*>(data + size_t(AY) * size_t(cairo_image_surface_get_stride(FSurface)) + size_t(AX) * 4);
  const uint32_t a = p >> 24;
  // Also keeps the division below from dividing by zero.
  if (a == 0) return 0;
  // ARGB32 stores colours multiplied by alpha; this divides it out, rounding to nearest. With
  // alpha 128, a stored 64 gives (16320 + 64) / 128 = 128.
  auto un = [a](uint32_t c) { return std::min<uint32_t>(255, (c * 255 + a / 2) / a); };
  return (a << 24) | (un((p >> 16) & 0xFF) << 16) | (un((p >> 8) & 0xFF) << 8) | un(p & 0xFF);
}

// Takes the control as given, nil included; visibility and CanFocus are tested in
// TControl::SetFocus.
void TForm::SetFocused(TControl* AControl) { FFocused = AControl; }

void TForm::Forget(const TFmxObject* AObject)
{
  // Compares addresses and never looks into AObject, which may be in the middle of its
  // destruction.
  auto same = [AObject](const TControl* c) { return c && static_cast<const TFmxObject*>(c) == AObject; };
  if (same(FFocused)) FFocused = nullptr;
  if (same(FCaptured)) FCaptured = nullptr;
  if (same(FHovered)) FHovered = nullptr;
}

void TForm::FocusNext()
{
  std::vector<TControl*> all;
  CollectControls(this, all);
  std::vector<TControl*> able;
  for (TControl* c : all)
    if (c->FCanFocus && c->IsShowing()) able.push_back(c);
  // With no candidate the focus stays where it is.
  if (able.empty()) return;
  auto it = std::find(able.begin(), able.end(), FFocused);
  // Wraps around: of A, B and C, C is followed by A. A focus that is nil or not in the list also
  // goes to A.
  FFocused = it == able.end() || it + 1 == able.end() ? able.front() : *(it + 1);
}

void TForm::KeyDown(uint16_t& AKey, char16_t& AKeyChar, TShiftState AShift)
{
  TControl* target = FFocused;
  if (!target) return;
  // The key goes by reference: a handler that sets it to 0 consumes it, and a Tab consumed this
  // way doesn't move the focus.
  if (AKey != 0) target->DialogKey(AKey, AShift);
  if (AKey == vkTab) {
    FocusNext();
    AKey = 0;
    return;
  }
  // The dialog-key handler may have removed the focus (or the control).
  if (FFocused != target) return;
  // A key character still set is delivered even when DialogKey has zeroed the key.
  if (AKey != 0 || AKeyChar != 0) target->KeyDown(AKey, AKeyChar, AShift);
}

void TForm::KeyUp(uint16_t& AKey, char16_t& AKeyChar, TShiftState AShift)
{
  if (FFocused) FFocused->KeyUp(AKey, AKeyChar, AShift);
}

TControl* TForm::ControlAt(float AX, float AY)
{
  // The last child painted is on top: search children from the end.
  TControl* found = nullptr;
  std::function<void(const TFmxObject*, float, float)> walk = [&](const TFmxObject* AParent, float AOx, float AOy) {
    for (auto it = AParent->Children().rbegin(); it != AParent->Children().rend(); ++it) {
      TControl* c = *it;
      if (!c->FVisible) continue;
      const float x = AOx + c->FX, y = AOy + c->FY;
      // Left and top edges count, right and bottom don't: x 10 with width 20 covers 10 up to, but
      // not including, 30. Neighbours thus never share a point.
      if (AX >= x && AY >= y && AX < x + c->FWidth && AY < y + c->FHeight) {
        found = c;
        // Goes on among the children of the hit control; a deeper hit replaces it. Siblings
        // beneath aren't tried, and a child is found only inside its parent's bounds, as with the
        // paint clip.
        walk(c, x, y);
        return;
      }
    }
  };
  walk(this, 0, 0);
  return found;
}

void TForm::MouseDown(TMouseButton AButton, TShiftState AShift, float AX, float AY)
{
  TControl* c = FCaptured ? FCaptured : ControlAt(AX, AY);
  FHovered = c;
  if (!c) return;
  // A click on a control that can't take the focus leaves the focus where it was.
  if (c->FCanFocus) c->SetFocus();
  FCaptured = c;
  const TPointF p = c->AbsolutePosition();
  // Handlers get local coordinates: a click at (115, 80) on a control at (110, 70) arrives as (5,
  // 10).
  c->MouseDown(AButton, AShift, AX - p.X, AY - p.Y);
}

void TForm::MouseMove(TShiftState AShift, float AX, float AY)
{
  TControl* c = FCaptured ? FCaptured : ControlAt(AX, AY);
  // Remembered for the wheel. During a capture this is the capturing control, wherever the mouse
  // is.
  FHovered = c;
  if (!c) return;
  const TPointF p = c->AbsolutePosition();
  c->MouseMove(AShift, AX - p.X, AY - p.Y);
}

void TForm::MouseUp(TMouseButton AButton, TShiftState AShift, float AX, float AY)
{
  TControl* c = FCaptured ? FCaptured : ControlAt(AX, AY);
  // Ended before the handler runs, so a capture the handler takes itself stays.
  FCaptured = nullptr;
  if (!c) return;
  const TPointF p = c->AbsolutePosition();
  c->MouseUp(AButton, AShift, AX - p.X, AY - p.Y);
}

void TForm::MouseWheel(TShiftState AShift, int32_t AWheelDelta)
{
  TControl* c = FHovered ? FHovered : FFocused;
  bool handled = false;
  while (c && !handled) {
    c->MouseWheel(AShift, AWheelDelta, handled);
    if (handled) break;
    // The handler may have freed nothing above it; walk up the parents.
    c = dynamic_cast<TControl*>(c->GetParent());
  }
}

// ---- TScrollBar ------------------------------------------------------------------------

TScrollBar::TScrollBar(TComponent* AOwner) : TControl(AOwner) { SetBounds(0, 0, 100, 16); }

void TScrollBar::SetOrientation(TOrientation AValue)
{
  // Without this test, setting the same orientation again would swap the sides: 100 x 16 becomes
  // 16 x 100 on a real change.
  if (AValue == FOrientation) return;
  FOrientation = AValue;
  // The thickness stays; length and thickness swap places.
  SetBounds(GetX(), GetY(), GetHeight(), GetWidth());
}

float TScrollBar::Clamp(float AValue) const
{
  if (!FmxFinite(AValue)) return FMin;
  // The outer max lets Min win when the viewport exceeds the range. For 0 to 100, a viewport of 10
  // turns 95 into 90, and one of 120 gives 0.
  return std::max(FMin, std::min(AValue, FMax - FViewportSize));
}

void TScrollBar::SetMin(float AValue)
{
  if (!FmxFinite(AValue)) return;
  FMin = AValue;
  // Keeps Min <= Max by pushing Max up; SetMax instead raises its own value to Min.
  if (FMax < FMin) FMax = FMin;
  // Fits the old value into the new range; OnChange fires only if that moves it.
  SetValue(FValue);
}

void TScrollBar::SetMax(float AValue)
{
  if (!FmxFinite(AValue)) return;
  FMax = std::max(AValue, FMin);
  SetValue(FValue);
}

void TScrollBar::SetViewportSize(float AValue)
{
  if (!FmxFinite(AValue)) return;
  FViewportSize = std::max(AValue, 0.0f);
  SetValue(FValue);
}

void TScrollBar::SetValue(float AValue)
{
  const float v = Clamp(AValue);
  // Also stops a recursion when an OnChange handler sets the same value again.
  if (v == FValue) return;
  // Stored before the event, so the handler reads the new value.
  FValue = v;
  if (OnChange) OnChange(this);
  Repaint();
}

void TScrollBar::Paint()
{
  TCanvas* canvas = Canvas();
  if (!canvas) return;
  canvas->Fill.Color = 0xFFE0E0E0;
  canvas->FillRect(LocalRect(), 1);
  const float range = FMax - FMin;
  const bool vertical = FOrientation == TOrientation::Vertical;
  const float length = vertical ? GetHeight() : GetWidth();
  // The thumb's share of the bar is the viewport's share of the range, at least 5%: viewport 25 of
  // 100 on a bar of 200 gives 50.
  float thumb = range > 0 ? length * std::clamp(FViewportSize / range, 0.05f, 1.0f) : length;
  // At least 8 long, unless the bar itself is shorter.
  thumb = std::max(thumb, std::min(length, 8.0f));
  const float span = range - FViewportSize;
  // Maps the value onto the free track: with that thumb of 50, value 30 of span 75 starts at 30 /
  // 75 * 150 = 60. When the viewport covers the range, the thumb stays at the start.
  const float start = span > 0 ? (FValue - FMin) / span * (length - thumb) : 0;
  canvas->Fill.Color = 0xFF909090;
  canvas->FillRect(vertical ? RectF(2, start, GetWidth() - 2, start + thumb)
                            : RectF(start, 2, start + thumb, GetHeight() - 2),
                   1);
}

}  // namespace Fmx
