// A small headless window-system stand-in of the Linux platform layer: the
// part of a desktop toolkit's control that a drawing surface needs, without
// a display.
//
// TQELLinuxControl has bounds, a parent, visibility, the keyboard focus and
// the mouse capture (one of each per process, as on a desktop), a canvas (a
// device context on a Cairo image surface of the control's size: the
// window's pixels) and virtual handlers for key, character, mouse, wheel,
// paint, focus, timer and size messages. A host (a test, an X11 shell, a
// fuzzer) delivers input through the Handle... entry points; the control
// never reads input by itself.
//
// TQELLinuxScrollBar is a control with a range and a position; the user's
// moves arrive through UserScroll. The system caret (one per process, owned
// by a control) and the keyboard state are process-wide like their desktop
// counterparts.
//
// Nothing here knows the document library: shift states use their own bits
// (equal to the library's key-map bits), and time is the host's business
// (timers are delivered through HandleTimer).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "Platform/Linux/DeviceContext_Linux.h"

// Shift-state bits of input messages.
inline constexpr uint16_t kLinuxShift = 1;
inline constexpr uint16_t kLinuxAlt = 2;
inline constexpr uint16_t kLinuxCtrl = 4;
inline constexpr uint16_t kLinuxLeftButton = 8;
inline constexpr uint16_t kLinuxRightButton = 16;
inline constexpr uint16_t kLinuxMiddleButton = 32;

enum class TQELLinuxMouseButton : uint8_t { Left, Right, Middle };

// Virtual-key codes the controls care about (the desktop's values).
inline constexpr uint16_t kLinuxVkBack = 8;
inline constexpr uint16_t kLinuxVkTab = 9;
inline constexpr uint16_t kLinuxVkEscape = 27;
inline constexpr uint16_t kLinuxVkPrior = 33;
inline constexpr uint16_t kLinuxVkDown = 40;

// Which modifier keys are held down now; the host keeps it current. Key
// handlers read Shift and Ctrl from here, Alt from the key data.
struct TQELLinuxKeyboardState {
  bool Shift = false;
  bool Ctrl = false;
};
TQELLinuxKeyboardState& QELLinuxKeyboardState();

// Bit 29 of a key message's data: the Alt key was down.
inline constexpr uint32_t kLinuxKeyDataAlt = 1u << 29;

class TQELLinuxControl {
 public:
  // Left 0, top 0, width and height 0, visible, no parent.
  TQELLinuxControl();
  // Gives up focus, capture and the caret, and leaves the parent.
  virtual ~TQELLinuxControl();
  TQELLinuxControl(const TQELLinuxControl&) = delete;
  TQELLinuxControl& operator=(const TQELLinuxControl&) = delete;

  // ---- Placement -----------------------------------------------------------
  // Negative sizes count as 0; descendants override it to follow size
  // changes (call the base first).
  virtual void SetBounds(int32_t ALeft, int32_t ATop, int32_t AWidth, int32_t AHeight);
  int32_t GetLeft() const { return FLeft; }
  int32_t GetTop() const { return FTop; }
  int32_t GetWidth() const { return FWidth; }
  int32_t GetHeight() const { return FHeight; }
  void SetWidth(int32_t AValue) { SetBounds(FLeft, FTop, AValue, FHeight); }
  void SetHeight(int32_t AValue) { SetBounds(FLeft, FTop, FWidth, AValue); }
  // The parent does not own its children; a child leaves its parent when
  // either is destroyed.
  virtual void SetParent(TQELLinuxControl* AParent);
  TQELLinuxControl* GetParent() const { return FParent; }
  const std::vector<TQELLinuxControl*>& GetChildren() const { return FChildren; }
  bool GetVisible() const { return FVisible; }
  void SetVisible(bool AValue) { FVisible = AValue; }
  // Position of the control's top-left corner relative to its top-level
  // ancestor.
  TQELLinuxPoint ClientOrigin() const;

  // ---- Focus and capture ------------------------------------------------------
  // Makes this the focused control: the previous one gets FocusLost, this
  // one FocusReceived. Nothing when it has the focus already.
  void SetFocus();
  bool Focused() const { return FocusedControl() == this; }
  static TQELLinuxControl* FocusedControl();
  // Mouse input goes to this control until ReleaseCapture.
  void SetCapture();
  void ReleaseCapture();
  bool HasCapture() const { return CaptureControl() == this; }
  static TQELLinuxControl* CaptureControl();
  // With this style a mouse-down captures the mouse and the last button's
  // release frees it (a toolkit's "capture mouse" control style).
  void SetCaptureMouseStyle(bool AValue) { FCaptureMouseStyle = AValue; }
  bool GetCaptureMouseStyle() const { return FCaptureMouseStyle; }

  // ---- Canvas --------------------------------------------------------------------
  // The window's pixels: a context of the control's size (at least 1 x 1),
  // white when made; made again, white, when the size changed. Never nil.
  TQELLinuxDC* GetCanvas();
  bool HasCanvas() const { return FCanvas != nullptr; }

  // ---- Entry points of the host ------------------------------------------------
  // Whether the control takes AKey itself instead of letting the host use
  // it for dialog navigation (Tab, arrows, Escape ...).
  bool HandleWantSpecialKey(uint16_t AKey) { return WantSpecialKey(AKey); }
  void HandleKeyDown(uint16_t AKey, uint32_t AKeyData) { KeyDown(AKey, AKeyData); }
  void HandleKeyUp(uint16_t AKey, uint32_t AKeyData) { KeyUp(AKey, AKeyData); }
  void HandleChar(char16_t AChar) { KeyPress(AChar); }
  // Mouse positions are client coordinates. A mouse-down on a control with
  // the capture-mouse style captures the mouse before MouseDown runs; the
  // release after MouseUp.
  void HandleMouseDown(TQELLinuxMouseButton AButton, uint16_t AShift, int32_t AX, int32_t AY);
  void HandleMouseMove(uint16_t AShift, int32_t AX, int32_t AY) { MouseMove(AShift, AX, AY); }
  void HandleMouseUp(TQELLinuxMouseButton AButton, uint16_t AShift, int32_t AX, int32_t AY);
  // ADelta: 120 per notch, positive when the wheel turns away from the user.
  void HandleMouseWheel(int32_t ADelta, uint16_t AShift, int32_t AX, int32_t AY)
  {
    MouseWheel(ADelta, AShift, AX, AY);
  }
  // The control paints its canvas.
  void HandlePaint() { Paint(); }
  // A timer of the control (its id) expired.
  void HandleTimer(uint32_t AId) { Timer(AId); }

 protected:
  // ---- Handlers (base: nothing; WantSpecialKey: false) -------------------------
  virtual bool WantSpecialKey(uint16_t) { return false; }
  virtual void KeyDown(uint16_t, uint32_t) {}
  virtual void KeyUp(uint16_t, uint32_t) {}
  virtual void KeyPress(char16_t) {}
  virtual void MouseDown(TQELLinuxMouseButton, uint16_t, int32_t, int32_t) {}
  virtual void MouseMove(uint16_t, int32_t, int32_t) {}
  virtual void MouseUp(TQELLinuxMouseButton, uint16_t, int32_t, int32_t) {}
  virtual void MouseWheel(int32_t, uint16_t, int32_t, int32_t) {}
  virtual void Paint() {}
  virtual void Timer(uint32_t) {}
  virtual void FocusReceived() {}
  virtual void FocusLost() {}

 private:
  void RemoveChild(TQELLinuxControl* AChild);

  int32_t FLeft = 0, FTop = 0, FWidth = 0, FHeight = 0;
  bool FVisible = true;
  bool FCaptureMouseStyle = false;
  TQELLinuxControl* FParent = nullptr;
  std::vector<TQELLinuxControl*> FChildren;
  std::unique_ptr<TQELLinuxDC> FCanvas;
};

// A scroll bar: a range Min..Max, a position kept inside it, small and
// large steps and a page size. Its size is the desktop's default thickness
// (17 pixels) across and 121 along.
class TQELLinuxScrollBar : public TQELLinuxControl {
 public:
  enum class TKind : uint8_t { Horizontal, Vertical };
  // What the user did to the bar.
  enum class TScrollCode : uint8_t { LineUp, LineDown, PageUp, PageDown, Top, Bottom, Track };
  static constexpr int32_t kDefaultThickness = 17;

  explicit TQELLinuxScrollBar(TKind AKind);

  TKind GetKind() const { return FKind; }
  int32_t GetMin() const { return FMin; }
  int32_t GetMax() const { return FMax; }
  int32_t GetPosition() const { return FPosition; }
  int32_t GetSmallChange() const { return FSmallChange; }
  int32_t GetLargeChange() const { return FLargeChange; }
  int32_t GetPageSize() const { return FPageSize; }
  bool GetTabStop() const { return FTabStop; }
  void SetTabStop(bool AValue) { FTabStop = AValue; }
  // Min above Max is lowered/raised to the other; the position is clamped
  // into the new range (firing OnChange when it moves).
  void SetMin(int32_t AValue);
  void SetMax(int32_t AValue);
  void SetSmallChange(int32_t AValue) { FSmallChange = AValue; }
  void SetLargeChange(int32_t AValue) { FLargeChange = AValue; }
  void SetPageSize(int32_t AValue) { FPageSize = AValue < 0 ? 0 : AValue; }
  // Clamped into Min..Max; OnChange fires when the stored value changes.
  void SetPosition(int32_t AValue);
  // A user's scroll: moves by the step the code names (Track: to
  // ATrackPosition), clamped, firing OnChange when it moved.
  void UserScroll(TScrollCode ACode, int32_t ATrackPosition = 0);
  // Called after the position changed; detached by assigning nil.
  std::function<void()> OnChange;

 private:
  TKind FKind;
  int32_t FMin = 0, FMax = 100, FPosition = 0;
  int32_t FSmallChange = 1, FLargeChange = 1, FPageSize = 0;
  bool FTabStop = true;
};

// The system caret: one per process, owned by one control. Like the
// desktop's it is made hidden (ShowCaret makes it visible; hide and show
// calls nest), and its blink time is a process-wide setting (500 ms).
struct TQELLinuxCaretState {
  TQELLinuxControl* Owner = nullptr;  // nil: no caret
  int32_t Width = 0, Height = 0;
  int32_t X = 0, Y = 0;
  int32_t HideCount = 0;
  bool Visible() const { return Owner && HideCount <= 0; }
};
const TQELLinuxCaretState& QELLinuxCaret();
// Replaces the caret of any control by a hidden one of AOwner at 0, 0.
void QELLinuxCreateCaret(TQELLinuxControl* AOwner, int32_t AWidth, int32_t AHeight);
// Destroys the caret (whoever owns it).
void QELLinuxDestroyCaret();
// The caret's top-left corner; False without a caret.
bool QELLinuxSetCaretPos(int32_t AX, int32_t AY);
// Show and hide act only on AOwner's caret; False otherwise.
bool QELLinuxShowCaret(TQELLinuxControl* AOwner);
bool QELLinuxHideCaret(TQELLinuxControl* AOwner);
int32_t QELLinuxGetCaretBlinkTime();
// Values below 1 are ignored.
void QELLinuxSetCaretBlinkTime(int32_t AMilliseconds);
