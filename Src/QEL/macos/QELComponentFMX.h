// Base classes of the macOS package's controls and components.
//
// TQELControlFmx is a toolkit control that owns a drawing device (from the
// class factory) and a caret, shows the device's image on its form when it
// paints, and turns the toolkit's key, mouse and wheel handlers into the
// simple virtual hooks its descendants override. TQELControlScrollFmx adds
// two scroll bars and the view area left beside them; the device follows
// the control's size less the bars. TQELControlScrollEditFmx adds the
// blinking caret and mouse capture; TQELComponentFmx is the non-visual base
// that only owns a device.
//
// A control created under a designing owner stands for a form designer's
// copy: no device, caret or scroll bars, and its handlers do nothing.
//
// Dialog keys: Return always reaches DoKeyDown through the dialog-key path
// (and is consumed); Tab does so only when WantTabs is set, and otherwise
// stays for the form's focus navigation.
#pragma once

#include <cstdint>
#include <memory>

#include "Platform/Component.h"
#include "Platform/FmxShim/FmxControls.h"
#include "QEL/foundation/QELFramework.h"

class TQELGDI;
class TQELArea;
class TQELCaretFMX;

class TQELControlFmx : public Fmx::TControl {
 public:
  explicit TQELControlFmx(TComponent* AOwner);
  ~TQELControlFmx() override;

  bool IsDesigning() const { return Designing(); }
  TQELGDI* GetGDI() const { return FGDI.get(); }
  TQELCaretFMX* GetCaret() const { return FCaret.get(); }
  bool GetWantTabs() const { return FWantTabs; }
  void SetWantTabs(bool AValue) { FWantTabs = AValue; }
  bool GetAltPictDraw() const;
  void SetAltPictDraw(bool AValue);

  // Passes to the caret's SetCaret.
  void SetCaretPos(double AX, double AY, double AHeight);
  // XORs the caret into the device image (not called by the base classes).
  void PaintCaret();
  // The caret's paint event: repaints the control.
  void CaretPaint(TObject* ASender);
  // Shows the device image on the form's port and, when visible and
  // focused, the two-pixel caret. Nothing without a form window.
  void DoGDIPaint();
  void DoBeginPrint(void* AHandle);
  void DoEndPrint();

  // ---- Hooks for descendants (base: nothing / False) ----------------------
  virtual bool DoKeyDown(uint16_t AKey, Fmx::TShiftState AShift);
  virtual bool DoKeyUp(uint16_t AKey, Fmx::TShiftState AShift);
  virtual void DoKeyPress(char16_t AKey);
  // Notches, positive when the wheel turns toward the user.
  virtual void DoTheMouseWheel(int32_t ADelta);
  virtual void BoundsChanged(int32_t ALeft, int32_t ATop, int32_t AWidth, int32_t AHeight);
  virtual void _MouseDown(Fmx::TMouseButton AButton, Fmx::TShiftState AShift, int32_t AX, int32_t AY);
  virtual void _MouseMove(Fmx::TShiftState AShift, int32_t AX, int32_t AY);
  virtual void _MouseUp(Fmx::TMouseButton AButton, Fmx::TShiftState AShift, int32_t AX, int32_t AY);
  virtual void BeforeGDIPaint() {}

  // ---- Toolkit handlers ------------------------------------------------------------
  void MouseDown(Fmx::TMouseButton AButton, Fmx::TShiftState AShift, float AX, float AY) override;
  void MouseMove(Fmx::TShiftState AShift, float AX, float AY) override;
  void MouseUp(Fmx::TMouseButton AButton, Fmx::TShiftState AShift, float AX, float AY) override;
  // DoTheMouseWheel(-AWheelDelta div 120); Handled is left as it was.
  void MouseWheel(Fmx::TShiftState AShift, int32_t AWheelDelta, bool& AHandled) override;
  // Key 0: DoKeyPress(KeyChar); otherwise DoKeyDown (a repaint when True).
  void KeyDown(uint16_t& AKey, char16_t& AKeyChar, Fmx::TShiftState AShift) override;
  void KeyUp(uint16_t& AKey, char16_t& AKeyChar, Fmx::TShiftState AShift) override;
  void DialogKey(uint16_t& AKey, Fmx::TShiftState AShift) override;
  void Paint() override;
  void SetBounds(float AX, float AY, float AWidth, float AHeight) override;

 protected:
  std::unique_ptr<TQELGDI> FGDI;
  std::unique_ptr<TQELCaretFMX> FCaret;
  bool FWantTabs = true;
};

class TQELControlScrollFmx : public TQELControlFmx {
 public:
  explicit TQELControlScrollFmx(TComponent* AOwner);
  ~TQELControlScrollFmx() override;

  Fmx::TScrollBar* GetVertScroll() const { return FVertScroll; }
  Fmx::TScrollBar* GetHorizScroll() const { return FHorizScroll; }
  TQELArea* GetScrArea() const { return FScrArea.get(); }
  int32_t GetTopGutterSz() const { return FTopGutterSz; }
  int32_t GetLeftGutterSz() const { return FLeftGutterSz; }
  bool GetShowGutter() const { return FShowGutter; }

  // The view area and the places of the two bars.
  void CalcAreas();
  // The base; at run time the device takes the control's size less the
  // bars (visible or not), then CalcAreas.
  void SetBounds(float AX, float AY, float AWidth, float AHeight) override;

 protected:
  Fmx::TScrollBar* FVertScroll = nullptr;   // child; owned by the control's owner (or the control)
  Fmx::TScrollBar* FHorizScroll = nullptr;
  std::unique_ptr<TQELArea> FScrArea;
  int32_t FTopGutterSz = 0;
  int32_t FLeftGutterSz = 0;
  bool FShowGutter = false;
};

class TQELControlScrollEditFmx : public TQELControlScrollFmx {
 public:
  // At run time the caret's blink timer starts.
  explicit TQELControlScrollEditFmx(TComponent* AOwner);

  // True captures the mouse; False releases it when this control holds it.
  void Capture(bool AValue);
  // True when any control of the form holds the mouse capture.
  bool MouseCaptured() const;
};

class TQELComponentFmx : public TComponent {
 public:
  explicit TQELComponentFmx(TComponent* AOwner);
  ~TQELComponentFmx() override;

  TQELGDI* GetGDI() const { return FGDI.get(); }

 protected:
  std::unique_ptr<TQELGDI> FGDI;
};

// The unit's start-up and finish in the package's unit table: nothing to do,
// defined so that every unit of the table is there to be referenced.
void QELComponentFMX_Initialization();
void QELComponentFMX_Finalization();
