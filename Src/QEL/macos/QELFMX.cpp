/*
 * Wraps the toolkit's caret timer, scroll bar, timer, printer and bitmap behind the interfaces
 * that the rest of the package uses. Control flows both ways: setters pass values down to the
 * toolkit object, and toolkit events come back through lambdas that capture the wrapper, so each
 * wrapper detaches its event or deletes its timer before it goes away. The initialization routine
 * must run before the class factory can supply bitmaps and timers or G_QELPrinter holds the
 * printer made here. Finalization withdraws that printer again.
 */
#include "QEL/macos/QELFMX.h"

#include <algorithm>
#include <cmath>

#include "Platform/FmxShim/FmxPrinter.h"
#include "Platform/Math.h"
#include "Platform/Streams.h"
#include "QEL/foundation/QELSEP.h"
#include "QEL/macos/QELGDI_Mac.h"

namespace {

// Blink interval of the caret.
constexpr uint32_t kCaretBlinkMs = 500;

// Halves go to the even neighbour in the default rounding mode, so 2.5 gives 2 and 3.5 gives 4.
// NaN and the infinities give 0. The clamp comes before the cast because converting an
// out-of-range double to int32_t is undefined.
int32_t FmxRound(double AValue)
{
  if (!std::isfinite(AValue)) return 0;
  return int32_t(std::nearbyint(std::clamp(AValue, -2147483648.0, 2147483647.0)));
}

// The printer this unit put into G_QELPrinter.
std::unique_ptr<TQELPrinterFmx>& FmxUnitPrinter()
{
  // A function-local static is built on first use, so it does not depend on the order in which
  // other units' globals are constructed.
  static std::unique_ptr<TQELPrinterFmx> printer;
  return printer;
}

}  // namespace

// ---- TQELCaretFMX -----------------------------------------------------------------

TQELCaretFMX::TQELCaretFMX(TComponent* AOwner) : FOwner(AOwner) {}

TQELCaretFMX::~TQELCaretFMX()
{
  // The timer's handler captures this caret, so the timer must not outlive it.
  delete FTimer;
  FTimer = nullptr;
}

void TQELCaretFMX::SetEnabled(bool AValue)
{
  // Without this test a second enable would create another timer and lose the pointer to the
  // first.
  if (AValue == FEnabled) return;
  FEnabled = AValue;
  if (AValue) {
    FTimer = new Fmx::TTimer(FOwner);
    FTimer->SetInterval(kCaretBlinkMs);
    FTimer->OnTimer = [this](TObject* ASender) { HandleTimer(ASender); };
    FTimer->SetEnabled(true);
  } else {
    delete FTimer;
    FTimer = nullptr;
  }
}

void TQELCaretFMX::HandleTimer(TObject*)
{
  // Only the blink phase flips here; FVisible stays as the caller set it. A hidden or steady caret
  // lets the tick pass without a repaint.
  if (FVisible && FBlink) {
    FIsVisible = !FIsVisible;
    PaintCaret();
  }
}

void TQELCaretFMX::PaintCaret()
{
  if (FPaintEvent) FPaintEvent(this);
}

void TQELCaretFMX::SetVisible(bool AValue)
{
  if (AValue == FVisible) return;
  FVisible = AValue;
  // A caret that has just been shown starts in its lit phase instead of waiting for the next tick.
  FIsVisible = AValue;
  PaintCaret();
}

void TQELCaretFMX::SetBlink(bool AValue)
{
  // Resetting the phase keeps a caret whose blinking stops during its dark half from staying dark.
  // No repaint is requested here.
  FBlink = AValue;
  FIsVisible = true;
}

void TQELCaretFMX::SetCaret(double AX, double AY, double AHeight)
{
  FX = AX;
  FY = AY - 1.0;
  FHeight = AHeight - 2.0;
}

// ---- TQELScrollBarFmx ------------------------------------------------------------

TQELScrollBarFmx::~TQELScrollBarFmx()
{
  if (FLinked) FLinked->OnChange = nullptr;
}

void TQELScrollBarFmx::AttachLinked()
{
  FLinked->OnChange = [this](TObject* ASender) { LinkedChangedEvent(ASender); };
}

void TQELScrollBarFmx::SetLinked(Fmx::TScrollBar* AScrollBar)
{
  // The old bar's handler points at this model, so it is detached before the pointer to that bar
  // is lost.
  if (FLinked && FLinked != AScrollBar) FLinked->OnChange = nullptr;
  FLinked = AScrollBar;
  if (!FLinked) return;
  AttachLinked();
  FMin = FmxRound(FLinked->GetMin());
  FMax = FmxRound(FLinked->GetMax());
  FSmallChange = FmxRound(FLinked->GetSmallChange());
  // Written straight to the field, since going through SetPosition would call OnChange and move
  // the bar. The page size is not read from the bar; FPageSize keeps its value.
  FPosition = FmxRound(FLinked->GetValue());
}

void TQELScrollBarFmx::SetMin(int32_t AValue)
{
  // The field is set before the bar is told, so a change event the bar may raise in response is
  // clamped against the new limit. FPosition itself is not clamped again here.
  FMin = AValue;
  if (FLinked) FLinked->SetMin(float(AValue));
}

void TQELScrollBarFmx::SetMax(int32_t AValue)
{
  FMax = AValue;
  if (FLinked) FLinked->SetMax(float(AValue));
}

void TQELScrollBarFmx::SetSmallChange(int32_t AValue)
{
  FSmallChange = AValue;
  if (FLinked) FLinked->SetSmallChange(float(AValue));
}

void TQELScrollBarFmx::SetPageSize(double AValue)
{
  FPageSize = AValue;
  // A page size of 0.25 gives a viewport of 25. A value that is not finite is kept in the model
  // but not passed on.
  if (FLinked && std::isfinite(AValue)) FLinked->SetViewportSize(float(AValue * 100));
}

void TQELScrollBarFmx::SetPosition(int32_t AValue)
{
  int32_t v = AValue;
  // The upper limit is applied last, so FMax wins if the limits are ever crossed. With 0 to 100
  // and the position at 100, a request for 150 becomes 100 and returns below without an event.
  if (v < FMin) v = FMin;
  if (v > FMax) v = FMax;
  if (v == FPosition) return;
  FPosition = v;
  if (FOnChange) FOnChange(this);
  if (FLinked) {
    // Detached while the bar is moved, so that SetValue does not come back through
    // LinkedChangedEvent. The handler is attached again on the exception path too; otherwise the
    // bar would stay silent from then on.
    FLinked->OnChange = nullptr;
    try {
      FLinked->SetValue(float(v));
    } catch (...) {
      AttachLinked();
      throw;
    }
    AttachLinked();
  }
}

int32_t TQELScrollBarFmx::GetWidth() const { return FLinked ? FmxRound(FLinked->GetWidth()) : 0; }

int32_t TQELScrollBarFmx::GetHeight() const { return FLinked ? FmxRound(FLinked->GetHeight()) : 0; }

void TQELScrollBarFmx::ClickSmall()
{
  // The sum is formed in 64 bits because FPosition + FSmallChange can pass the int32_t range;
  // SetPosition then applies the real limits.
  SetPosition(int32_t(std::clamp(int64_t(FPosition) + FSmallChange, int64_t(INT32_MIN), int64_t(INT32_MAX))));
}

void TQELScrollBarFmx::ClickLarge()
{
  SetPosition(int32_t(std::clamp(int64_t(FPosition) + GetLargeChange(), int64_t(INT32_MIN), int64_t(INT32_MAX))));
}

void TQELScrollBarFmx::LinkedChangedEvent(TObject*)
{
  // The bar works in fractions and the model in whole steps. Dragging from 12 to 12.6 gives 13,
  // and SetPosition then puts the bar on 13 as well.
  if (FLinked) SetPosition(FmxRound(FLinked->GetValue()));
}

// ---- TQELTimerFmx -------------------------------------------------------------------

TQELTimerFmx::TQELTimerFmx() : FTimer(std::make_unique<Fmx::TTimer>(nullptr))
{
  FTimer->OnTimer = [this](TObject*) {
    if (FTimeoutEvent) FTimeoutEvent(this);
  };
}

TQELTimerFmx::~TQELTimerFmx()
{
  // Cleared before the members are destroyed, so a late tick finds no handler that refers to this
  // object.
  FTimer->OnTimer = nullptr;
}

int32_t TQELTimerFmx::GetTag() { return int32_t(FTimer->GetTag()); }

void TQELTimerFmx::SetTag(int32_t AValue) { FTimer->SetTag(AValue); }

// The toolkit's interval is unsigned; limiting it keeps a very long one from turning negative in
// the cast.
int32_t TQELTimerFmx::GetTimeout() { return int32_t(std::min<uint32_t>(FTimer->GetInterval(), INT32_MAX)); }

void TQELTimerFmx::SetTimeout(int32_t AValue) { FTimer->SetInterval(AValue > 0 ? uint32_t(AValue) : 0); }

// ---- TQELPrinterFmx -----------------------------------------------------------------

int32_t TQELPrinterFmx::GetPageHeight() { return Fmx::Printer().PageHeight(); }

int32_t TQELPrinterFmx::GetPageNumber() { return Fmx::Printer().PageNumber(); }

int32_t TQELPrinterFmx::GetPageWidth() { return Fmx::Printer().PageWidth(); }

bool TQELPrinterFmx::GetPortrait() { return Fmx::Printer().GetOrientation() == Fmx::TPrinterOrientation::poPortrait; }

std::u16string TQELPrinterFmx::GetTitle() { return Fmx::Printer().GetTitle(); }

void TQELPrinterFmx::SetPortrait(bool AValue)
{
  Fmx::Printer().SetOrientation(AValue ? Fmx::TPrinterOrientation::poPortrait : Fmx::TPrinterOrientation::poLandscape);
}

void TQELPrinterFmx::SetTitle(const std::u16string& AValue) { Fmx::Printer().SetTitle(AValue); }

void TQELPrinterFmx::Abort() { Fmx::Printer().Abort(); }

void TQELPrinterFmx::BeginDoc() { Fmx::Printer().BeginDoc(); }

void TQELPrinterFmx::EndDoc() { Fmx::Printer().EndDoc(); }

void TQELPrinterFmx::NewPage(TObject* ASEP)
{
  // Stored before the handler runs, so that an OnNewPage handler can find out which section starts
  // the page.
  FSEP = ASEP;
  if (FNewPage) {
    FNewPage(this);
    return;
  }
  // A section starts its page on its own paper.
  if (const auto* sep = dynamic_cast<const TQELSEP*>(ASEP))
    Fmx::Printer().NewPage(sep->GetPageWidth(), sep->GetPageHeight());
  else
    Fmx::Printer().NewPage();
}

void TQELPrinterFmx::Refresh() { Fmx::Printer().Refresh(); }

bool TQELPrinterFmx::Aborted() { return Fmx::Printer().Aborted(); }

int32_t TQELPrinterFmx::Copies() { return Fmx::Printer().GetCopies(); }

TStringList* TQELPrinterFmx::Fonts() { return Fmx::Printer().Fonts(); }

bool TQELPrinterFmx::Printing() { return Fmx::Printer().Printing(); }

void* TQELPrinterFmx::Handle() { return Fmx::Printer().Context(); }

// ---- TQELBitmapFmx -------------------------------------------------------------------

TQELBitmapFmx::TQELBitmapFmx() : FBMP(std::make_unique<Fmx::TBitmap>()) {}

TQELBitmapFmx::~TQELBitmapFmx()
{
  // Closes a mapping left open by a BeginScanlines without its EndScanlines, while the bitmap
  // still exists.
  if (FBMP->Mapped()) FBMP->Unmap(FBMData);
}

void* TQELBitmapFmx::GetHandle() { return FBMP->IsEmpty() ? nullptr : FBMP->Handle(); }

uint8_t* TQELBitmapFmx::GetScanline(int32_t ARow)
{
  // A bitmap that is not mapped and a row for which the map answers null end in the same
  // exception.
  uint8_t* row = FBMP->Mapped() ? FBMData.GetScanline(ARow) : nullptr;
  if (!row) throw QELException(u"Scan line index out of range");
  return row;
}

int32_t TQELBitmapFmx::GetPixHeight() { return FBMP->Height(); }

int32_t TQELBitmapFmx::GetPixWidth() { return FBMP->Width(); }

void TQELBitmapFmx::SetPixSize(int32_t APixWidth, int32_t APixHeight) { FBMP->SetSize(APixWidth, APixHeight); }

void TQELBitmapFmx::LoadFromStream(TStream& AStream, TQELPictureType)
{
  // Whatever the type: the toolkit looks at the bytes. A stream it cannot
  // read leaves the bitmap as it was.
  try {
    AStream.SetPosition(0);
    FBMP->LoadFromStream(AStream);
  } catch (const std::exception&) {
  }
}

void TQELBitmapFmx::SaveToStream(TStream& AStream, TQELPictureType) { FBMP->SaveToStream(AStream); }

void TQELBitmapFmx::Assign(TQELBitmap* ABMP)
{
  // A null ABMP also fails the cast and raises.
  auto* other = dynamic_cast<TQELBitmapFmx*>(ABMP);
  if (!other) throw QELException(u"Cannot assign this bitmap to a TQELBitmapFmx");
  if (other == this) return;
  FBMP->Assign(*other->FBMP);
  FWidth = other->FWidth;
  FHeight = other->FHeight;
}

std::unique_ptr<TQELBitmap> TQELBitmapFmx::CreateSame()
{
  auto copy = std::make_unique<TQELBitmapFmx>();
  copy->Assign(this);
  return copy;
}

bool TQELBitmapFmx::BeginScanlines()
{
  // A second call keeps the mapping already open, so row pointers handed out earlier stay usable;
  // one EndScanlines ends it.
  if (!FBMP->Mapped()) FBMP->Map(Fmx::TMapAccess::ReadWrite, FBMData);
  return true;
}

int32_t TQELBitmapFmx::GetScanlineOffs()
{
  // The padding that brings a row of 4-byte pixels to a multiple of 16 bytes. Width 5 gives (4 -
  // 1) x 4 = 12, and 20 + 12 = 32; width 8 gives 16, which means no padding.
  const int32_t offs = (4 - (FBMP->Width() & 3)) * 4;
  return offs == 16 ? 0 : offs;
}

void TQELBitmapFmx::EndScanlines()
{
  if (FBMP->Mapped()) FBMP->Unmap(FBMData);
}

// ---- Logo ------------------------------------------------------------------------------

void PaintLogoFMX(Fmx::TCanvas* ACanvas, const std::u16string&, const std::u16string& AText)
{
  if (!ACanvas) return;
  Fmx::TTextLayout layout;
  float x = 5, y = 5;
  layout.Font.Size = 26;
  layout.Font.Style = Fmx::TFontStyles{Fmx::TFontStyle::fsBold};
  layout.Color = 0xFF808080;
  layout.TopLeft = {x, y};
  layout.Text = u"QEL";
  layout.RenderLayout(ACanvas);
  x += layout.Width();
  // The blank is only measured, never drawn: its width is the gap between the two words, and the
  // bar stands in the middle of it, 6 units short of the line's height at each end.
  layout.Text = u" ";
  const float sw = layout.Width();
  const float h = layout.Height();
  ACanvas->DrawLine({x + sw / 2, y + 6}, {x + sw / 2, y + h - 6}, 1.0f);
  x += sw;
  layout.Color = 0xFFF5A200;
  layout.TopLeft = {x, y};
  layout.Text = u"Quorvane";
  layout.RenderLayout(ACanvas);
  if (!AText.empty()) {
    x = 5;
    // The height must be read while the layout still holds the 26-point text; the smaller size set
    // below would move the second line up.
    y += layout.Height();
    layout.Color = 0xFF808080;
    layout.Font.Size = 16;
    layout.TopLeft = {x, y};
    layout.Text = AText;
    layout.RenderLayout(ACanvas);
  }
}

// ---- Unit start-up ----------------------------------------------------------------------

void QELFMX_Initialization()
{
  // The class factory in QELGDI_Mac calls these makers for its bitmap and timer classes, which
  // keeps that unit free of the toolkit types.
  QELFmxBitmapMaker = []() -> std::unique_ptr<TQELBitmap> { return std::make_unique<TQELBitmapFmx>(); };
  QELFmxTimerMaker = []() -> std::unique_ptr<TQELTimer> { return std::make_unique<TQELTimerFmx>(); };
  G_QELClassFactory = QELClassFactoryFmx;
  FmxUnitPrinter() = std::make_unique<TQELPrinterFmx>();
  // G_QELPrinter only borrows the pointer; the static behind FmxUnitPrinter owns the object.
  G_QELPrinter = FmxUnitPrinter().get();
}

void QELFMX_Finalization()
{
  // Cleared only while it still points to this unit's printer, so one installed by someone else
  // stays. This comes before the reset, which would leave the global dangling.
  if (G_QELPrinter == FmxUnitPrinter().get()) G_QELPrinter = nullptr;
  FmxUnitPrinter().reset();
}
