// Base classes of the back end's components.
//
// TQELControlVCL is a control (on the headless control base of
// Platform/Linux/Control_Linux.h) that owns a drawing device from the class
// factory, two scroll bars and optional top and left gutters (room for
// rulers). It turns the control's messages into a few virtual hooks its
// descendants override, and paints by copying the device's pixels to its
// canvas. TQELControlEditVCL adds the system caret (TQELCaretVCL) and
// mouse capture; TQELComponentVCL is the non-visual base that only owns a
// drawing device.
//
// Typing makes the system caret blink fast: each key press sets the caret
// blink time to 100 ms and restarts the control's timer 1001 at 300 ms; when
// the timer fires it is stopped and the blink time set back to 500 ms. The
// timer runs on the back end's timer loop (QELVCL.h), so a test
// clock drives it.
//
// A control made "designing" stands for a form designer's copy: it keeps
// only its platform part (no device, scroll bars, area or caret), and its
// handlers do nothing.
#pragma once

#include <cstdint>
#include <memory>

#include "Platform/Linux/Control_Linux.h"
#include "QEL/foundation/QELFramework.h"

class TQELGDI;
class TQELArea;
class TQELTimerVcl;

// The window timer that ends the fast caret blink.
inline constexpr uint32_t kQELTypingTimerId = 1001;

class TQELControlVCL : public TQELLinuxControl {
 public:
  // Width and height 200, WantTabs on. At run time also: gutters 0, a
  // device from the class factory sized 200 x 200, a vertical and a
  // horizontal scroll bar (children, position 0, large change 10, no tab
  // stop) and the screen area.
  explicit TQELControlVCL(bool ADesigning = false) : TQELControlVCL(nullptr, ADesigning) {}
  // The same, owned by AOwner (which then frees it).
  TQELControlVCL(TComponent* AOwner, bool ADesigning);
  ~TQELControlVCL() override;

  bool IsDesigning() const { return FDesigning; }
  TQELLinuxScrollBar* GetVertScroll() const { return FVertScroll.get(); }
  TQELLinuxScrollBar* GetHorizScroll() const { return FHorizScroll.get(); }
  TQELGDI* GetGDI() const { return FGDI.get(); }
  TQELArea* GetScrArea() const { return FScrArea.get(); }
  bool GetWantTabs() const { return FWantTabs; }
  void SetWantTabs(bool AValue) { FWantTabs = AValue; }
  int32_t GetTopGutterSz() const { return FTopGutterSz; }
  int32_t GetLeftGutterSz() const { return FLeftGutterSz; }
  void SetTopGutterSz(int32_t AValue) { FTopGutterSz = AValue < 0 ? 0 : AValue; }
  void SetLeftGutterSz(int32_t AValue) { FLeftGutterSz = AValue < 0 ? 0 : AValue; }

  // Places the scroll bars and sets FScrArea to what they leave of the
  // client area below and right of the gutters.
  void CalcAreas();
  // Base positioning; at run time then BoundsChanged and, with a device
  // and a parent, CalcAreas and the device sized to the control less the
  // scroll bars.
  void SetBounds(int32_t ALeft, int32_t ATop, int32_t AWidth, int32_t AHeight) override;
  // Copies the device's pixels to the canvas at the gutters (after
  // BeforeGDIPaint). AFull is not used.
  virtual void DoGDIPaint(bool AFull);
  void DoBeginPrint(void* AHandle);
  void DoEndPrint();
  void SetupGDIPlus() {}
  // Shift and Ctrl from the keyboard state, Alt from bit 29 of AKeyData.
  static uint16_t KeyDataToShiftState(uint32_t AKeyData);

  // ---- Hooks for descendants (base: nothing) ---------------------------------------
  virtual void _MouseMove(uint16_t, int32_t, int32_t) {}
  virtual void _MouseDown(TQELLinuxMouseButton, uint16_t, int32_t, int32_t) {}
  virtual void _MouseUp(TQELLinuxMouseButton, uint16_t, int32_t, int32_t) {}
  virtual void DoKeyDown(uint16_t, uint16_t) {}
  virtual void DoKeyUp(uint16_t, uint16_t) {}
  virtual void DoKeyPress(char16_t) {}
  virtual void BoundsChanged(int32_t, int32_t, int32_t, int32_t) {}
  // ADelta in notches, positive when the wheel turns toward the user.
  virtual void DoTheMouseWheel(int32_t) {}
  virtual void BeforeGDIPaint() {}

  // Whether the typing timer runs (test view).
  bool TypingTimerRunning() const;

 protected:
  // ---- Messages ---------------------------------------------------------------------
  // Escape, Page Up .. Down arrow, and Tab when WantTabs.
  bool WantSpecialKey(uint16_t AKey) override;
  void KeyDown(uint16_t AKey, uint32_t AKeyData) override;
  void KeyUp(uint16_t AKey, uint32_t AKeyData) override;
  // Backspace (8) and Delete (127) arrive as key-downs and are dropped here.
  void KeyPress(char16_t AChar) override;
  // Positions less the gutters; a mouse-down then takes the focus.
  void MouseDown(TQELLinuxMouseButton AButton, uint16_t AShift, int32_t AX, int32_t AY) override;
  void MouseMove(uint16_t AShift, int32_t AX, int32_t AY) override;
  void MouseUp(TQELLinuxMouseButton AButton, uint16_t AShift, int32_t AX, int32_t AY) override;
  // Minus the delta in whole notches (120 each, truncated).
  void MouseWheel(int32_t ADelta, uint16_t AShift, int32_t AX, int32_t AY) override;
  void Paint() override { DoGDIPaint(false); }
  // Any timer: the typing timer stops and the blink time is 500 ms again.
  void Timer(uint32_t AId) override;

  const bool FDesigning;
  std::unique_ptr<TQELGDI> FGDI;
  uint16_t FLastShift = 0;  // not used by the base
  int32_t FTopGutterSz = 0;
  int32_t FLeftGutterSz = 0;
  std::unique_ptr<TQELLinuxScrollBar> FVertScroll;
  std::unique_ptr<TQELLinuxScrollBar> FHorizScroll;
  std::unique_ptr<TQELArea> FScrArea;
  bool FWantTabs = true;

 private:
  std::unique_ptr<TQELTimerVcl> FTypingTimer;  // made on the first key press
};

// The system caret of an editing control, y being the caret's bottom.
class TQELCaretVCL : public TObject {
 public:
  TQELCaretVCL() = default;
  ~TQELCaretVCL() override = default;
  TQELCaretVCL(const TQELCaretVCL&) = delete;
  TQELCaretVCL& operator=(const TQELCaretVCL&) = delete;

  // A changed value clears FValid; an equal one changes nothing.
  void SetX(double AValue);
  void SetY(double AValue);
  void SetHeight(double AValue);
  void SetWidth(int32_t AValue);
  // Replaces the system caret by a solid one of round(FWidth) x
  // round(FHeight) pixels for FHandle; sets FValid.
  void CreateCaret();
  void DestroyCaret();
  // Stores the position (re-creating the caret when anything changed) and
  // shows the caret with its top-left corner at (round(AX), round(AY - AHeight)).
  void SetPos(double AX, double AY, double AHeight);
  void ShowCaret();
  void HideCaret();
  void ShowCaret(bool AValue);

  TQELLinuxControl* FHandle = nullptr;  // the window the caret belongs to
  double FX = 0, FY = 0;
  int32_t FWidth = 2;
  double FHeight = 12.0;
  bool FValid = false;
};

class TQELControlEditVCL : public TQELControlVCL {
 public:
  // At run time: the capture-mouse style and the caret.
  explicit TQELControlEditVCL(bool ADesigning = false) : TQELControlEditVCL(nullptr, ADesigning) {}
  TQELControlEditVCL(TComponent* AOwner, bool ADesigning);
  ~TQELControlEditVCL() override;

  // At run time the caret belongs to this control while it has a parent.
  void SetParent(TQELLinuxControl* AParent) override;
  // Hides the caret while the pixels are copied.
  void DoGDIPaint(bool AFull) override;
  void Capture(bool AValue) { FCaptured = AValue; }
  bool MouseCaptured() const { return FCaptured; }
  void SetCaretPos(double AX, double AY, double AHeight);
  TQELCaretVCL* GetCaret() const { return FCaret.get(); }

 protected:
  void FocusReceived() override;
  void FocusLost() override;

  std::unique_ptr<TQELCaretVCL> FCaret;
  bool FCaptured = false;
};

// A non-visual component owning a drawing device from the class factory,
// sized 200 x 200.
class TQELComponentVCL : public TObject {
 public:
  TQELComponentVCL();
  ~TQELComponentVCL() override;
  TQELComponentVCL(const TQELComponentVCL&) = delete;
  TQELComponentVCL& operator=(const TQELComponentVCL&) = delete;

  TQELGDI* GetGDI() const { return FGDI.get(); }

 protected:
  std::unique_ptr<TQELGDI> FGDI;
};
