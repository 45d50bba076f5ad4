// The macOS platform classes on the toolkit (here the stand-in of
// Platform/FmxShim): bitmap, timer and printer for the class factory and
// G_QELPrinter, the caret and scroll-bar helpers of the controls, and the
// design-time logo.
//
// The unit's start-up (QELFMX_Initialization, run by the package's unit
// table after QELPlatform_Mac and QELGDI_Mac) installs the class factory
// QELClassFactoryFmx with this unit's bitmap and timer makers and puts a
// TQELPrinterFmx in G_QELPrinter; its shut-down frees that printer.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "Platform/Component.h"
#include "Platform/FmxShim/FmxControls.h"
#include "Platform/FmxShim/FmxGraphics.h"
#include "Platform/FmxShim/FmxTimer.h"
#include "QEL/foundation/QELFramework.h"

// ---- Caret -------------------------------------------------------------------------

// A blinking caret its owner draws: OnPaint is called whenever the caret
// must be drawn again. While enabled, a 500 ms timer owned by the owner
// component inverts the blink phase (when visible and blinking). The owner
// must outlive the caret.
class TQELCaretFMX : public TObject {
 public:
  explicit TQELCaretFMX(TComponent* AOwner);
  ~TQELCaretFMX() override;
  TQELCaretFMX(const TQELCaretFMX&) = delete;
  TQELCaretFMX& operator=(const TQELCaretFMX&) = delete;

  // X = AX, Y = AY - 1 (the caret's bottom), Height = AHeight - 2.
  void SetCaret(double AX, double AY, double AHeight);
  void PaintCaret();
  void HandleTimer(TObject* ASender);

  double GetX() const { return FX; }
  double GetY() const { return FY; }
  double GetHeight() const { return FHeight; }
  int32_t GetWidth() const { return FWidth; }
  void SetWidth(int32_t AValue) { FWidth = AValue; }
  uint32_t GetColor() const { return FColor; }
  void SetColor(uint32_t AValue) { FColor = AValue; }
  bool GetIsVisible() const { return FIsVisible; }
  bool GetEnabled() const { return FEnabled; }
  void SetEnabled(bool AValue);
  bool GetVisible() const { return FVisible; }
  void SetVisible(bool AValue);
  bool GetBlink() const { return FBlink; }
  void SetBlink(bool AValue);
  const TNotifyEvent& GetOnPaint() const { return FPaintEvent; }
  void SetOnPaint(TNotifyEvent AValue) { FPaintEvent = std::move(AValue); }
  // The blink timer while enabled (test view).
  Fmx::TTimer* GetTimer() const { return FTimer; }

 private:
  TComponent* FOwner;
  Fmx::TTimer* FTimer = nullptr;  // owned by FOwner when there is one, else by the caret
  double FX = 0;
  double FY = 0;
  int32_t FWidth = 3;
  double FHeight = 20.0;
  uint32_t FColor = 0;
  bool FVisible = false;
  bool FIsVisible = false;
  bool FBlink = true;
  bool FEnabled = false;
  TNotifyEvent FPaintEvent;
};

// ---- Scroll-bar model -----------------------------------------------------------

// Range and position of a scroll bar, kept in step with a linked toolkit
// scroll bar. The model's own fields are what the getters read. A linked
// bar must outlive the model or be unlinked (SetLinked(nil)) first.
class TQELScrollBarFmx : public TObject {
 public:
  TQELScrollBarFmx() = default;
  ~TQELScrollBarFmx() override;
  TQELScrollBarFmx(const TQELScrollBarFmx&) = delete;
  TQELScrollBarFmx& operator=(const TQELScrollBarFmx&) = delete;

  Fmx::TScrollBar* GetLinked() const { return FLinked; }
  // Links the bar: its change event reaches this model, and its minimum,
  // maximum, small change and value (rounded) are copied without OnChange.
  // Nil unlinks (the old bar's event is detached).
  void SetLinked(Fmx::TScrollBar* AScrollBar);
  int32_t GetMin() const { return FMin; }
  void SetMin(int32_t AValue);
  int32_t GetMax() const { return FMax; }
  void SetMax(int32_t AValue);
  int32_t GetSmallChange() const { return FSmallChange; }
  void SetSmallChange(int32_t AValue);
  int32_t GetPosition() const { return FPosition; }
  // Clamped to Min .. Max; a changed position is stored, OnChange is
  // called, and the linked bar moves without calling back.
  void SetPosition(int32_t AValue);
  double GetPageSize() const { return FPageSize; }
  // The linked bar's viewport becomes AValue x 100.
  void SetPageSize(double AValue);
  int32_t GetLargeChange() const { return 1; }
  void SetLargeChange(int32_t) {}
  // The linked bar's size, rounded (0 without one).
  int32_t GetWidth() const;
  int32_t GetHeight() const;
  void ClickSmall();
  void ClickLarge();
  void LinkedChangedEvent(TObject* ASender);

  const TNotifyEvent& GetOnChange() const { return FOnChange; }
  void SetOnChange(TNotifyEvent AValue) { FOnChange = std::move(AValue); }

 private:
  void AttachLinked();

  Fmx::TScrollBar* FLinked = nullptr;  // borrowed
  int32_t FMin = 0;
  int32_t FMax = 100;
  int32_t FSmallChange = 1;
  int32_t FPosition = 0;
  double FPageSize = 0;
  TNotifyEvent FOnChange;
};

// ---- Timer, printer, bitmap ------------------------------------------------------

// A TQELTimer over a toolkit timer (enabled, 1000 ms, until Timeout is set);
// each tick calls OnTimer with this object. KillTimer is not consulted.
class TQELTimerFmx : public TQELTimer {
 public:
  TQELTimerFmx();
  ~TQELTimerFmx() override;

  int32_t GetTag() override;
  void SetTag(int32_t AValue) override;
  int32_t GetTimeout() override;
  // Milliseconds; 0 or less stops the timer.
  void SetTimeout(int32_t AValue) override;

  Fmx::TTimer* GetTimer() const { return FTimer.get(); }

 private:
  std::unique_ptr<Fmx::TTimer> FTimer;
};

// The printer object of G_QELPrinter: every call goes to the toolkit's
// printer (Fmx::Printer()). NewPage keeps the section and calls OnNewPage
// when assigned, otherwise the toolkit printer's NewPage, on the paper of
// the section when it is one (TQELSEP). Handle answers
// the current page's Core Graphics context (nil outside a job).
class TQELPrinterFmx : public TQELPrinter {
 public:
  TQELPrinterFmx() = default;
  ~TQELPrinterFmx() override = default;

  int32_t GetPageHeight() override;
  int32_t GetPageNumber() override;
  int32_t GetPageWidth() override;
  bool GetPortrait() override;
  std::u16string GetTitle() override;
  void SetPageHeight(int32_t) override {}
  void SetPageNumber(int32_t) override {}
  void SetPageWidth(int32_t) override {}
  void SetPortrait(bool AValue) override;
  void SetTitle(const std::u16string& AValue) override;
  void Abort() override;
  void BeginDoc() override;
  void EndDoc() override;
  void NewPage(TObject* ASEP) override;
  void Refresh() override;
  bool Aborted() override;
  int32_t Copies() override;
  int32_t _Count() override { return 0; }
  TStringList* Fonts() override;
  bool Printing() override;
  void* Handle() override;
};

// A TQELBitmap over a toolkit bitmap. GetHandle answers the bitmap's
// TQuartzBitmap* (nil while empty); GetDC answers nil. Rows are addressed
// between BeginScanlines and EndScanlines only (GetScanline raises
// "Scan line index out of range" otherwise). LoadFromStream rewinds the
// stream and reads PNG or JPEG whatever the type given; anything it cannot
// read leaves the bitmap as it was and raises nothing. SaveToStream writes
// PNG whatever the type given.
class TQELBitmapFmx : public TQELBitmap {
 public:
  static const char16_t* ClassName() { return u"TQELBitmapFmx"; }

  TQELBitmapFmx();
  ~TQELBitmapFmx() override;

  void* GetHandle() override;
  void* GetDC() override { return nullptr; }
  uint8_t* GetScanline(int32_t ARow) override;
  int32_t GetPixHeight() override;
  int32_t GetPixWidth() override;
  void SetPixSize(int32_t APixWidth, int32_t APixHeight) override;
  void LoadFromStream(TStream& AStream, TQELPictureType APictType) override;
  void SaveToStream(TStream& AStream, TQELPictureType APictType) override;
  // ABMP must be a TQELBitmapFmx (QELException otherwise).
  void Assign(TQELBitmap* ABMP) override;
  std::unique_ptr<TQELBitmap> CreateSame() override;
  bool BeginScanlines() override;
  // (4 - (width and 3)) x 4, with 16 counted as 0.
  int32_t GetScanlineOffs() override;
  void EndScanlines() override;

  Fmx::TBitmap* BMP() const { return FBMP.get(); }

 private:
  std::unique_ptr<Fmx::TBitmap> FBMP;
  Fmx::TBitmapData FBMData;
};

// The design-time logo: grey "QEL", a stroke bar, orange "Quorvane" (26 pt
// bold) and, when AText is not empty, AText in grey 16 pt bold below. AName
// is not used.
void PaintLogoFMX(Fmx::TCanvas* ACanvas, const std::u16string& AName, const std::u16string& AText);

// ---- Unit start-up ----------------------------------------------------------------
void QELFMX_Initialization();
void QELFMX_Finalization();
