// Controls and forms of the toolkit stand-in.
//
// TControl: a component with single-precision bounds in its parent, a
// parent (a form or another control) and children, visibility, the
// keyboard focus and the mouse capture (one of each per form), and virtual
// handlers for keys (KeyDown(var Key, var KeyChar)), dialog keys, the mouse
// and the wheel, and painting. The handlers are public so that a form (or a
// test standing in for one) can deliver input; a control never reads input
// by itself.
//
// TForm: the top-level window. Its window is made by Show (or
// CreateWindow): a Cairo image surface of the client size with a flipped
// Core Graphics context over it, the "port" controls draw into (origin top
// left, y down, one unit a pixel). Paint draws the form's background and
// then every visible control, parents before children, each under a
// transform that puts (0, 0) at its top-left corner and a clip to its
// bounds, with Canvas() valid for the duration. SaveToPNG paints and writes
// the window's pixels.
//
// Input arrives through the form's entry points (KeyDown, KeyUp,
// MouseDown, MouseMove, MouseUp, MouseWheel): keys go to the focused
// control, first as a dialog key (DialogKey; Tab still set afterwards moves
// the focus to the next control that can take it), then, unless the key
// was consumed, as KeyDown; mouse input goes to the control holding the
// capture, else to the topmost visible control under the point, in its own
// coordinates. A mouse-down focuses a control that can take the focus and
// captures the mouse for it; the capture ends at the mouse-up. The wheel
// goes to the control under the mouse position last seen (the focused one
// when there is none) and then up the parent chain until one handles it.
//
// Repaint only asks for a paint: the form counts the requests (a host paints
// by calling Paint; tests read RepaintRequests).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Platform/Component.h"
#include "Platform/FmxShim/FmxGraphics.h"
#include "Platform/FmxShim/FmxTypes.h"
#include "Platform/MacShim/CoreGraphics.h"

namespace Fmx {

class TForm;
class TControl;

// What forms and controls share: a parent and a list of children (not
// owned: ownership is the component owner's). Either side's destruction
// unlinks them.
class TFmxObject : public TComponent {
 public:
  explicit TFmxObject(TComponent* AOwner);
  ~TFmxObject() override;

  TFmxObject* GetParent() const { return FParent; }
  // Nil detaches. A control never becomes its own ancestor (ignored).
  virtual void SetParent(TFmxObject* AParent);
  const std::vector<TControl*>& Children() const { return FChildren; }
  // The form this object sits on (itself for a form); nil when none.
  TForm* Root() const;

 protected:
  void AddChild(TControl* AChild);
  void RemoveChild(const TFmxObject* AChild);
  // The form forgets focus, capture and hover of AControl and its children.
  static void LeaveForm(TForm* AForm, TControl* AControl);

  TFmxObject* FParent = nullptr;
  bool FIsForm = false;  // a whole TForm (cleared while it is destroyed)
  std::vector<TControl*> FChildren;
};

using TMouseEvent = std::function<void(TObject* ASender, TMouseButton AButton, TShiftState AShift, float AX, float AY)>;
using TKeyEvent = std::function<void(TObject* ASender, uint16_t& AKey, char16_t& AKeyChar, TShiftState AShift)>;

class TControl : public TFmxObject {
 public:
  explicit TControl(TComponent* AOwner);
  ~TControl() override;

  // ---- Placement ------------------------------------------------------------------
  // Negative sizes count as 0; not finite values are refused (ignored).
  virtual void SetBounds(float AX, float AY, float AWidth, float AHeight);
  float GetX() const { return FX; }
  float GetY() const { return FY; }
  float GetWidth() const { return FWidth; }
  float GetHeight() const { return FHeight; }
  void SetWidth(float AValue) { SetBounds(FX, FY, AValue, FHeight); }
  void SetHeight(float AValue) { SetBounds(FX, FY, FWidth, AValue); }
  void SetPosition(float AX, float AY) { SetBounds(AX, AY, FWidth, FHeight); }
  TRectF LocalRect() const { return RectF(0, 0, FWidth, FHeight); }
  // Top-left corner in the form's client coordinates.
  TPointF AbsolutePosition() const;
  TAlignLayout GetAlign() const { return FAlign; }
  void SetAlign(TAlignLayout AValue);
  // Places the aligned children in this control's area.
  void Realign();
  bool GetVisible() const { return FVisible; }
  void SetVisible(bool AValue);
  // Visible, and every control up to the form too.
  bool IsShowing() const;
  TComponent* GetPopupMenu() const { return FPopupMenu; }
  void SetPopupMenu(TComponent* AValue) { FPopupMenu = AValue; }

  // ---- Focus and capture ----------------------------------------------------
  bool GetCanFocus() const { return FCanFocus; }
  void SetCanFocus(bool AValue) { FCanFocus = AValue; }
  // Takes the form's focus when it can take the focus and sits on a form.
  void SetFocus();
  void ResetFocus();
  bool IsFocused() const;
  // The form's mouse capture; ReleaseCapture ends it when this control
  // holds it.
  void Capture();
  void ReleaseCapture();
  bool HasCapture() const;

  // ---- Painting -------------------------------------------------------------------
  // Asks the form for a paint (counted; nothing without a form).
  void Repaint();
  // The form's canvas while this control is painted; nil otherwise.
  TCanvas* Canvas() const;
  // Base: the OnPaint event.
  virtual void Paint();

  // ---- Input handlers (the form calls them; base: the events) ---------------
  virtual void KeyDown(uint16_t& AKey, char16_t& AKeyChar, TShiftState AShift);
  virtual void KeyUp(uint16_t& AKey, char16_t& AKeyChar, TShiftState AShift);
  // Base: nothing (a dialog key is not consumed).
  virtual void DialogKey(uint16_t& AKey, TShiftState AShift);
  virtual void MouseDown(TMouseButton AButton, TShiftState AShift, float AX, float AY);
  virtual void MouseMove(TShiftState AShift, float AX, float AY);
  virtual void MouseUp(TMouseButton AButton, TShiftState AShift, float AX, float AY);
  // AWheelDelta: 120 per notch, positive when turned away from the user.
  virtual void MouseWheel(TShiftState AShift, int32_t AWheelDelta, bool& AHandled);

  TKeyEvent OnKeyDown;
  TMouseEvent OnMouseDown;
  std::function<void(TObject* ASender, TCanvas* ACanvas)> OnPaint;

 protected:
  // Called by SetBounds after the change (base: realigns the children).
  virtual void Resize();
  void Notification(TComponent* AComponent, TOperation AOperation) override;

 private:
  friend class TForm;
  void PaintTree(TCanvas* ACanvas);

  float FX = 0, FY = 0, FWidth = 0, FHeight = 0;
  TAlignLayout FAlign = TAlignLayout::None;
  bool FVisible = true;
  bool FCanFocus = false;
  TComponent* FPopupMenu = nullptr;  // borrowed
  TCanvas* FPaintCanvas = nullptr;   // while painted
};

class TForm : public TFmxObject {
 public:
  // Client size 640 x 480, white background, no window yet.
  explicit TForm(TComponent* AOwner);
  ~TForm() override;

  float GetClientWidth() const { return FClientWidth; }
  float GetClientHeight() const { return FClientHeight; }
  // Resizes the client area (and the window when there is one); aligned
  // controls follow. Sizes beyond the library's image limits raise
  // EBitmapError and keep the old size.
  void SetClientSize(float AWidth, float AHeight);
  TAlphaColor GetFill() const { return FFill; }
  void SetFill(TAlphaColor AValue) { FFill = AValue; }

  // ---- Window --------------------------------------------------------------
  // Makes the window (surface and port) when there is none.
  void CreateWindow();
  void DestroyWindow();
  void Show() { CreateWindow(); }
  bool HasWindow() const { return FPort != nullptr; }
  // The window's flipped Core Graphics context; nil without a window.
  CGContextRef Port() const { return FPort; }
  // Paints the whole form into the window (nothing without one).
  void Paint();
  // Paints, then writes the window's pixels as a PNG file (as every file,
  // through WriteFileAtomic); False when there is no window or the file
  // cannot be written, which then keeps its old bytes.
  bool SaveToPNG(const std::string& APath);
  // Straight colour of a window pixel (0 outside or without a window).
  TAlphaColor GetPixel(int32_t AX, int32_t AY);
  int32_t RepaintRequests() const { return FRepaintRequests; }
  TCanvas* PaintingCanvas() const { return FCanvas.get(); }

  // ---- Focus and capture -----------------------------------------------------
  TControl* Focused() const { return FFocused; }
  void SetFocused(TControl* AControl);
  TControl* Captured() const { return FCaptured; }
  void SetCaptured(TControl* AControl) { FCaptured = AControl; }
  // Moves the focus to the next control (in tree order) that can take it.
  void FocusNext();

  // ---- Input entry points (form client coordinates) --------------------------
  void KeyDown(uint16_t& AKey, char16_t& AKeyChar, TShiftState AShift);
  void KeyUp(uint16_t& AKey, char16_t& AKeyChar, TShiftState AShift);
  void MouseDown(TMouseButton AButton, TShiftState AShift, float AX, float AY);
  void MouseMove(TShiftState AShift, float AX, float AY);
  void MouseUp(TMouseButton AButton, TShiftState AShift, float AX, float AY);
  void MouseWheel(TShiftState AShift, int32_t AWheelDelta);
  // The topmost visible control under a point (nil: the form itself).
  TControl* ControlAt(float AX, float AY);

  // Places the aligned controls in the client area.
  void Realign();

 private:
  friend class TControl;
  friend class TFmxObject;
  void RequestRepaint() { ++FRepaintRequests; }
  void Forget(const TFmxObject* AObject);

  float FClientWidth = 640;
  float FClientHeight = 480;
  TAlphaColor FFill = claWhite;
  cairo_surface_t* FSurface = nullptr;
  CGContextRef FPort = nullptr;
  std::unique_ptr<TCanvas> FCanvas;  // while painting
  TControl* FFocused = nullptr;
  TControl* FCaptured = nullptr;
  TControl* FHovered = nullptr;
  int32_t FRepaintRequests = 0;
};

// A scroll bar: Min, Max, Value (clamped to Min .. Max - ViewportSize, never
// below Min), SmallChange and ViewportSize, with an OnChange event fired
// whenever Value changes. A vertical bar is 16 wide by default, a
// horizontal one 16 high. UserScroll stands for the user moving the thumb.
class TScrollBar : public TControl {
 public:
  explicit TScrollBar(TComponent* AOwner);

  TOrientation GetOrientation() const { return FOrientation; }
  void SetOrientation(TOrientation AValue);
  float GetMin() const { return FMin; }
  void SetMin(float AValue);
  float GetMax() const { return FMax; }
  void SetMax(float AValue);
  float GetValue() const { return FValue; }
  void SetValue(float AValue);
  float GetSmallChange() const { return FSmallChange; }
  void SetSmallChange(float AValue) { FSmallChange = AValue; }
  float GetViewportSize() const { return FViewportSize; }
  void SetViewportSize(float AValue);
  void UserScroll(float AValue) { SetValue(AValue); }

  TNotifyEvent OnChange;

  // Track and thumb.
  void Paint() override;

 private:
  float Clamp(float AValue) const;

  TOrientation FOrientation = TOrientation::Horizontal;
  float FMin = 0, FMax = 100, FValue = 0, FSmallChange = 1, FViewportSize = 0;
};

}  // namespace Fmx
