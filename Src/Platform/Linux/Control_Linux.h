// A small headless window-system stand-in of the Linux platform layer: the
// part of a desktop toolkit's control that forms, dialogs and drawing
// surfaces need, without a display.
//
// TQELLinuxControl is a component (owner, name; made by the form builder by
// class name) and a window: bounds, a parent, alignment inside the parent,
// visibility, enabled state, caption, font, colour, cursor, popup menu, the
// keyboard focus and the mouse capture (one of each per process, as on a
// desktop), a canvas (a device context on a Cairo image surface of the
// control's size: the window's pixels) and virtual handlers for key,
// character, mouse, wheel, paint, focus, timer, cancel-mode, mouse-leave
// and size messages. A host (a form's input entry points, a test, an X11
// shell, a fuzzer) delivers input through the Handle... entry points; the
// control never reads input by itself. Posted messages and window timers
// (Messages_Linux.h) reach the control through WndProc.
//
// TQELLinuxScrollBar is a control with a range and a position; the user's
// moves arrive through UserScroll. The system caret (one per process, owned
// by a control) and the keyboard state are process-wide like their desktop
// counterparts.
//
// Nothing here knows the document library: shift states use their own bits
// (equal to the library's key-map bits), and time is the toolkit's virtual
// clock.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Platform/Component.h"
#include "Platform/Linux/DeviceContext_Linux.h"
#include "Platform/Linux/Messages_Linux.h"

class TPopupMenu;
class TForm;

// Shift-state bits of input messages.
inline constexpr uint16_t kLinuxShift = 1;
inline constexpr uint16_t kLinuxAlt = 2;
inline constexpr uint16_t kLinuxCtrl = 4;
inline constexpr uint16_t kLinuxLeftButton = 8;
inline constexpr uint16_t kLinuxRightButton = 16;
inline constexpr uint16_t kLinuxMiddleButton = 32;
// The mouse-down is the second click of a double click.
inline constexpr uint16_t kLinuxDouble = 64;

enum class TQELLinuxMouseButton : uint8_t { Left, Right, Middle };

// Virtual-key codes the controls care about (the desktop's values; the
// full set is in Messages_Linux.h).
inline constexpr uint16_t kLinuxVkBack = 8;
inline constexpr uint16_t kLinuxVkTab = 9;
inline constexpr uint16_t kLinuxVkEscape = 27;
inline constexpr uint16_t kLinuxVkPrior = 33;
inline constexpr uint16_t kLinuxVkDown = 40;

// Which modifier keys are held down now; the host keeps it current (a
// form's input entry points set it from the shift state they are given).
// Key handlers read Shift and Ctrl from here, Alt from the key data.
struct TQELLinuxKeyboardState {
  bool Shift = false;
  bool Ctrl = false;
};
TQELLinuxKeyboardState& QELLinuxKeyboardState();

// Bit 29 of a key message's data: the Alt key was down.
inline constexpr uint32_t kLinuxKeyDataAlt = 1u << 29;

// Where a control places itself inside its parent's client area.
enum TAlign : uint8_t { alNone, alTop, alBottom, alLeft, alRight, alClient, alCustom };

// Cursor numbers (the desktop's standard cursors).
using TCursor = int32_t;
inline constexpr TCursor crDefault = 0;
inline constexpr TCursor crNone = -1;
inline constexpr TCursor crArrow = -2;
inline constexpr TCursor crCross = -3;
inline constexpr TCursor crIBeam = -4;
inline constexpr TCursor crSizeNESW = -6;
inline constexpr TCursor crSizeNS = -7;
inline constexpr TCursor crSizeNWSE = -8;
inline constexpr TCursor crSizeWE = -9;
inline constexpr TCursor crUpArrow = -10;
inline constexpr TCursor crHourGlass = -11;
inline constexpr TCursor crDrag = -12;
inline constexpr TCursor crNoDrop = -13;
inline constexpr TCursor crHSplit = -14;
inline constexpr TCursor crVSplit = -15;
inline constexpr TCursor crMultiDrag = -16;
inline constexpr TCursor crSQLWait = -17;
inline constexpr TCursor crNo = -18;
inline constexpr TCursor crAppStart = -19;
inline constexpr TCursor crHelp = -20;
inline constexpr TCursor crHandPoint = -21;
inline constexpr TCursor crSizeAll = -22;

// (Sender, Button, Shift, X, Y) of the mouse events; (Sender, var Key,
// Shift) and (Sender, var Key) of the key events.
using TQELLinuxMouseEvent =
    std::function<void(TObject* ASender, TQELLinuxMouseButton AButton, uint16_t AShift, int32_t AX, int32_t AY)>;
using TQELLinuxMouseMoveEvent = std::function<void(TObject* ASender, uint16_t AShift, int32_t AX, int32_t AY)>;
using TQELLinuxKeyEvent = std::function<void(TObject* ASender, uint16_t& AKey, uint16_t AShift)>;
using TQELLinuxKeyPressEvent = std::function<void(TObject* ASender, char16_t& AKey)>;

class TQELLinuxControl : public TComponent {
 public:
  // Left 0, top 0, width and height 0, visible, enabled, no parent; owned
  // by AOwner when given (which then frees it).
  explicit TQELLinuxControl(TComponent* AOwner = nullptr);
  // Gives up focus, capture, the caret, its timers and queued messages,
  // and leaves the parent.
  ~TQELLinuxControl() override;
  TQELLinuxControl(const TQELLinuxControl&) = delete;
  TQELLinuxControl& operator=(const TQELLinuxControl&) = delete;

  // ---- Placement -----------------------------------------------------------
  // Negative sizes count as 0; descendants override it to follow size
  // changes (call the base first). Aligned children are placed again.
  virtual void SetBounds(int32_t ALeft, int32_t ATop, int32_t AWidth, int32_t AHeight);
  int32_t GetLeft() const { return FLeft; }
  int32_t GetTop() const { return FTop; }
  int32_t GetWidth() const { return FWidth; }
  int32_t GetHeight() const { return FHeight; }
  void SetLeft(int32_t AValue) { SetBounds(AValue, FTop, FWidth, FHeight); }
  void SetTop(int32_t AValue) { SetBounds(FLeft, AValue, FWidth, FHeight); }
  void SetWidth(int32_t AValue) { SetBounds(FLeft, FTop, AValue, FHeight); }
  void SetHeight(int32_t AValue) { SetBounds(FLeft, FTop, FWidth, AValue); }
  TQELLinuxRect BoundsRect() const { return {FLeft, FTop, FLeft + FWidth, FTop + FHeight}; }
  TQELLinuxRect ClientRect() const { return {0, 0, FWidth, FHeight}; }
  // The parent does not own its children; a child leaves its parent when
  // either is destroyed. A control never becomes its own ancestor.
  virtual void SetParent(TQELLinuxControl* AParent);
  TQELLinuxControl* GetParent() const { return FParent; }
  const std::vector<TQELLinuxControl*>& GetChildren() const { return FChildren; }
  bool GetVisible() const { return FVisible; }
  void SetVisible(bool AValue);
  void Show() { SetVisible(true); }
  void Hide() { SetVisible(false); }
  // Visible, and every ancestor too.
  bool Showing() const;
  // Alignment in the parent: alTop/alBottom take the full width at the top
  // or bottom, alLeft/alRight the remaining height at a side, alClient what
  // is left; placed in the order the children were added, as on a
  // desktop.
  TAlign GetAlign() const { return FAlign; }
  void SetAlign(TAlign AValue);
  // Places the aligned children again.
  void Realign();
  // Position of the control's top-left corner relative to its top-level
  // ancestor (the form: its "screen").
  TQELLinuxPoint ClientOrigin() const;
  TQELLinuxPoint ClientToScreen(TQELLinuxPoint APoint) const;
  TQELLinuxPoint ScreenToClient(TQELLinuxPoint APoint) const;
  // The top-level ancestor (this control when it has no parent).
  TQELLinuxControl* TopLevel();
  // The form the control is on (itself when it is one); nil when none.
  TForm* GetParentForm();
  // The deepest visible, enabled child (grandchildren first, last added
  // on top) at the client point; this control when none; nil when the point
  // is outside.
  TQELLinuxControl* ControlAtPos(int32_t AX, int32_t AY);
  // Moves the control last (on top) among its siblings / first.
  void BringToFront();
  void SendToBack();

  // ---- Properties of every control ---------------------------------------------
  bool GetEnabled() const { return FEnabled; }
  void SetEnabled(bool AValue);
  const std::u16string& GetCaption() const { return FCaption; }
  // Caption and Text are one value, as on a desktop.
  virtual void SetCaption(const std::u16string& AValue);
  const std::u16string& GetText() const { return FCaption; }
  void SetText(const std::u16string& AValue) { SetCaption(AValue); }
  uint32_t GetColor() const { return FColor; }
  void SetColor(uint32_t AValue) { FColor = AValue & 0xFFFFFF; Invalidate(); }
  // The font captions are drawn in; a child made afterwards starts with
  // its parent's (ParentFont).
  const TQELLinuxTextFont& GetFont() const { return FFont; }
  void SetFont(const TQELLinuxTextFont& AValue);
  TCursor GetCursor() const { return FCursor; }
  void SetCursor(TCursor AValue) { FCursor = AValue; }
  // The popup menu a right click opens (not owned; forgotten when freed).
  TPopupMenu* GetPopupMenu() const { return FPopupMenu; }
  void SetPopupMenu(TPopupMenu* AValue);
  bool GetTabStop() const { return FTabStop; }
  void SetTabStop(bool AValue) { FTabStop = AValue; }
  int32_t GetTabOrder() const;
  // The children in tab order.
  const std::vector<TQELLinuxControl*>& GetTabList() const;
  // Moves the control to that place among its siblings in tab order.
  void SetTabOrder(int32_t AValue);
  const std::u16string& GetHint() const { return FHint; }
  void SetHint(const std::u16string& AValue) { FHint = AValue; }
  intptr_t GetTag() const { return FTag; }
  void SetTag(intptr_t AValue) { FTag = AValue; }
  // The control changed and wants painting: Paint runs at the next
  // PaintControl / PaintTo (a form's surface) and WM_PAINT is posted.
  void Invalidate();
  bool NeedsPaint() const { return FInvalid; }
  // Paints now (Paint on the canvas) and clears the flag.
  void Repaint();

  // ---- Events ------------------------------------------------------------------
  TNotifyEvent OnClick;
  TNotifyEvent OnDblClick;
  TNotifyEvent OnEnter;
  TNotifyEvent OnExit;
  TNotifyEvent OnResize;
  TQELLinuxMouseEvent OnMouseDown;
  TQELLinuxMouseEvent OnMouseUp;
  TQELLinuxMouseMoveEvent OnMouseMove;
  TNotifyEvent OnMouseLeave;
  TQELLinuxKeyEvent OnKeyDown;
  TQELLinuxKeyEvent OnKeyUp;
  TQELLinuxKeyPressEvent OnKeyPress;
  // Runs after the control painted itself (the canvas is the control's).
  TNotifyEvent OnPaint;

  // ---- Focus and capture ------------------------------------------------------
  // Makes this the focused control: the previous one gets FocusLost, this
  // one FocusReceived. Nothing when it has the focus already.
  void SetFocus();
  bool Focused() const { return FocusedControl() == this; }
  // Showing and enabled (a form's controls take the focus through this).
  virtual bool CanFocus() const;
  static TQELLinuxControl* FocusedControl();
  // Mouse input goes to this control until ReleaseCapture; a control that
  // loses the capture to another hears CaptureChanged.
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
  // Paints the control when invalid, then its visible children, and copies
  // the result into ATarget with the control's top-left corner at AX, AY
  // (children clipped to the control). The surface a host shows.
  void PaintTo(TQELLinuxDC& ATarget, int32_t AX, int32_t AY);

  // ---- Entry points of the host ------------------------------------------------
  // Whether the control takes AKey itself instead of letting the host use
  // it for dialog navigation (Tab, arrows, Escape, Return ...).
  bool HandleWantSpecialKey(uint16_t AKey) { return WantSpecialKey(AKey); }
  // OnKeyDown / OnKeyUp / OnKeyPress run first and may clear the key (0).
  void HandleKeyDown(uint16_t AKey, uint32_t AKeyData);
  void HandleKeyUp(uint16_t AKey, uint32_t AKeyData);
  void HandleChar(char16_t AChar);
  // Mouse positions are client coordinates. A mouse-down on a control with
  // the capture-mouse style captures the mouse before MouseDown runs; the
  // release after MouseUp. A left button released over the control that
  // got its press clicks it (Click); a right button released opens the
  // popup menu of the control or its nearest ancestor that has one.
  // AShift with kLinuxDouble: the second press of a double click (DblClick
  // runs after MouseDown).
  void HandleMouseDown(TQELLinuxMouseButton AButton, uint16_t AShift, int32_t AX, int32_t AY);
  void HandleMouseMove(uint16_t AShift, int32_t AX, int32_t AY);
  void HandleMouseUp(TQELLinuxMouseButton AButton, uint16_t AShift, int32_t AX, int32_t AY);
  // ADelta: 120 per notch, positive when the wheel turns away from the user.
  void HandleMouseWheel(int32_t ADelta, uint16_t AShift, int32_t AX, int32_t AY)
  {
    MouseWheel(ADelta, AShift, AX, AY);
  }
  // The control paints its canvas (and OnPaint runs).
  void HandlePaint();
  // A timer of the control (its id) expired.
  void HandleTimer(uint32_t AId) { Timer(AId); }
  // Delivers a message: the base turns WM_TIMER, WM_CANCELMODE,
  // WM_MOUSELEAVE, WM_SETFOCUS, WM_KILLFOCUS and WM_PAINT into the
  // handlers; others are left to descendants (Result 0).
  void Perform(TQELLinuxMessage& AMessage) { WndProc(AMessage); }
  // Clicks the control as the user would (OnClick and what the control
  // does on a click).
  void PerformClick() { Click(); }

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
  // The base runs OnClick / OnDblClick.
  virtual void Click();
  virtual void DblClick();
  // The mouse left the control (after it moved over it).
  virtual void MouseLeave();
  // Another control took the mouse or a drop-down must close.
  virtual void CancelMode() {}
  // The control lost the capture.
  virtual void CaptureChanged() {}
  // After SetBounds changed the size (the base runs OnResize).
  virtual void Resize();
  // Every message passes here (see Perform).
  virtual void WndProc(TQELLinuxMessage& AMessage);
  void Notification(TComponent* AComponent, TOperation AOperation) override;
  // The part of the client area aligned children share; descendants leave
  // room (a page control's tabs, a group box's caption).
  virtual TQELLinuxRect AlignArea() const { return ClientRect(); }
  // FocusLost and OnExit of AControl (nil: nothing).
  static void FocusLostBy(TQELLinuxControl* AControl);
  // Visibility without the side effects of SetVisible (painting a hidden
  // form for a host).
  void SetVisibleRaw(bool AValue) { FVisible = AValue; }

 private:
  void RemoveChild(TQELLinuxControl* AChild);
  void PaintTree(TQELLinuxDC& ATarget, int32_t AX, int32_t AY, const TQELLinuxRect& AClip);

  int32_t FLeft = 0, FTop = 0, FWidth = 0, FHeight = 0;
  bool FVisible = true;
  bool FEnabled = true;
  bool FCaptureMouseStyle = false;
  bool FTabStop = false;
  bool FInvalid = true;
  bool FPressed = false;  // the left button went down on this control
  bool FAligning = false;
  TAlign FAlign = alNone;
  uint32_t FColor = 0xF0F0F0;
  TCursor FCursor = crDefault;
  intptr_t FTag = 0;
  std::u16string FCaption;
  std::u16string FHint;
  TQELLinuxTextFont FFont;
  TPopupMenu* FPopupMenu = nullptr;
  TQELLinuxControl* FParent = nullptr;
  bool FParentFont = true;  // the font follows the parent's until set
  std::vector<TQELLinuxControl*> FChildren;  // z-order, last on top
  std::vector<TQELLinuxControl*> FTabList;   // tab order
  std::unique_ptr<TQELLinuxDC> FCanvas;
};

// True while AControl exists (between its constructor and destructor).
bool QELLinuxControlAlive(const TQELLinuxControl* AControl);

// A scroll bar: a range Min..Max, a position kept inside it, small and
// large steps and a page size. Its size is the desktop's default thickness
// (17 pixels) across and 121 along.
class TQELLinuxScrollBar : public TQELLinuxControl {
 public:
  enum class TKind : uint8_t { Horizontal, Vertical };
  // What the user did to the bar.
  enum class TScrollCode : uint8_t { LineUp, LineDown, PageUp, PageDown, Top, Bottom, Track };
  static constexpr int32_t kDefaultThickness = 17;

  explicit TQELLinuxScrollBar(TKind AKind, TComponent* AOwner = nullptr);

  TKind GetKind() const { return FKind; }
  // Changes the kind (the size is left alone).
  void SetKind(TKind AValue) { FKind = AValue; Invalidate(); }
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

 protected:
  void Paint() override;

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
