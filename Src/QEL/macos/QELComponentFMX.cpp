/*
 * Base classes for visual controls that show the image of a drawing device. Painting copies the
 * device to the form's port and strokes the caret on top, so the caret does not become part of
 * that image. Mouse, key and bounds events are converted to whole pixels or notches where needed
 * and passed to hook methods, which do nothing here. The scrolling control adds two bars and
 * refits device and scroll area whenever its bounds are set. At design time device, caret, bars
 * and scroll area are not made, so event handlers stop early and other methods test the pointers.
 */
#include "QEL/macos/QELComponentFMX.h"

#include <algorithm>
#include <cmath>

#include "QEL/foundation/QELUtils.h"
#include "QEL/layout/QELGDIAbstract.h"
#include "QEL/macos/QELFMX.h"

namespace {

// Converts a coordinate to a whole pixel. Clamping comes before the cast because casting an
// out-of-range double to int32_t is undefined. In the default rounding mode halves go to the even
// neighbour: 2.5 gives 2, 3.5 gives 4.
int32_t CtlRound(double AValue)
{
  if (!std::isfinite(AValue)) return 0;
  return int32_t(std::nearbyint(std::clamp(AValue, -2147483648.0, 2147483647.0)));
}

// The device's size for a control of AWidth x AHeight less the bars; never
// below one pixel, so that a small control keeps a device.
int32_t DeviceSide(double AValue) { return std::max(CtlRound(AValue), 1); }

// A drawing device from the class factory.
std::unique_ptr<TQELGDI> CtlCreateGDI()
{
  std::unique_ptr<TObject> obj = QELCreateObject(u"TQELGDI");
  auto* gdi = dynamic_cast<TQELGDI*>(obj.get());
  if (!gdi) throw QELException(u"Class factory made a wrong class for TQELGDI");
  // Ownership is given up only after the cast has succeeded; on the throw above, obj still frees
  // the wrong object.
  obj.release();
  return std::unique_ptr<TQELGDI>(gdi);
}

}  // namespace

// ---- TQELControlFmx ----------------------------------------------------------------

TQELControlFmx::TQELControlFmx(TComponent* AOwner) : Fmx::TControl(AOwner)
{
  // FGDI and FCaret stay null from here on at design time.
  if (Designing()) {
    Fmx::TControl::SetBounds(GetX(), GetY(), 200, 200);
    return;
  }
  FGDI = CtlCreateGDI();
  FGDI->SetSize(200, 200);
  FCaret = std::make_unique<TQELCaretFMX>(this);
  FCaret->SetVisible(false);
  FCaret->SetWidth(2);
  FCaret->SetOnPaint([this](TObject* ASender) { CaretPaint(ASender); });
  SetCanFocus(true);
}

TQELControlFmx::~TQELControlFmx()
{
  // The caret's timer is owned by this control: it goes with the caret,
  // before the owned components.
  FCaret.reset();
  FGDI.reset();
}

// The flag lives in the device alone: without one it reads as false and the setter drops the
// value.
bool TQELControlFmx::GetAltPictDraw() const { return FGDI && FGDI->FAltPictDraw; }

void TQELControlFmx::SetAltPictDraw(bool AValue)
{
  if (FGDI) FGDI->FAltPictDraw = AValue;
}

void TQELControlFmx::SetCaretPos(double AX, double AY, double AHeight)
{
  if (FCaret) FCaret->SetCaret(AX, AY, AHeight);
}

// Draws the caret into the device itself, unlike DoGDIPaint. Y is the caret's lower end: with x
// 50, y 100, height 20 and width 2, lines run from 100 up to 80 at x 50 and 51. XOR mode is
// switched off afterwards so that later drawing is not affected.
void TQELControlFmx::PaintCaret()
{
  if (!FGDI || !FCaret || !FGDI->Ready()) return;
  const double x = CtlRound(FCaret->GetX());
  const double y = CtlRound(FCaret->GetY());
  const double h = CtlRound(FCaret->GetHeight());
  FGDI->SetPenColor(0);
  FGDI->SetXorMode(true);
  for (int32_t i = 0; i < FCaret->GetWidth(); ++i) {
    FGDI->MoveToF(x + i, y);
    FGDI->LineToF(x + i, y - h);
  }
  FGDI->SetXorMode(false);
}

// Nothing is erased by hand: the repaint copies the device image over the old caret, and
// DoGDIPaint then draws it again or leaves it out.
void TQELControlFmx::CaretPaint(TObject*) { Repaint(); }

void TQELControlFmx::DoGDIPaint()
{
  if (!FGDI) return;
  // Only a control placed directly on a form with a window shows its image.
  auto* form = dynamic_cast<Fmx::TForm*>(GetParent());
  if (!form || !form->HasWindow()) return;
  CGContextRef port = form->Port();
  if (!port) return;
  FGDI->BitBlt(0, 0, port, 0, 0, FGDI->FWidth, FGDI->FHeight);
  // A caret at x 0 or less is not drawn, nor one in a control without the focus.
  if (FCaret && FCaret->GetVisible() && FCaret->GetIsVisible() && FCaret->GetX() > 0 && IsFocused()) {
    if (Fmx::TCanvas* canvas = Canvas()) {
      canvas->Stroke.Color = Fmx::claBlack;
      const auto x = float(FCaret->GetX()), y = float(FCaret->GetY()), h = float(FCaret->GetHeight());
      // Two strokes side by side, reaching two units above the caret's height: y 100 and height 20
      // give a line from 100 to 78.
      for (int i = 0; i <= 1; ++i) canvas->DrawLine({x + float(i), y}, {x + float(i), y - h - 2}, 1.0f);
    }
  }
}

void TQELControlFmx::DoBeginPrint(void* AHandle)
{
  if (FGDI) FGDI->BeginPrint(AHandle);
}

void TQELControlFmx::DoEndPrint()
{
  if (FGDI) FGDI->EndPrint();
}

// A true result makes KeyDown repaint the control; DialogKey ignores the result.
bool TQELControlFmx::DoKeyDown(uint16_t, Fmx::TShiftState) { return false; }

bool TQELControlFmx::DoKeyUp(uint16_t, Fmx::TShiftState) { return false; }

void TQELControlFmx::DoKeyPress(char16_t) {}

void TQELControlFmx::DoTheMouseWheel(int32_t) {}

void TQELControlFmx::BoundsChanged(int32_t, int32_t, int32_t, int32_t) {}

void TQELControlFmx::_MouseDown(Fmx::TMouseButton, Fmx::TShiftState, int32_t, int32_t) {}

void TQELControlFmx::_MouseMove(Fmx::TShiftState, int32_t, int32_t) {}

void TQELControlFmx::_MouseUp(Fmx::TMouseButton, Fmx::TShiftState, int32_t, int32_t) {}

void TQELControlFmx::MouseDown(Fmx::TMouseButton AButton, Fmx::TShiftState AShift, float AX, float AY)
{
  Fmx::TControl::MouseDown(AButton, AShift, AX, AY);
  if (Designing()) return;
  _MouseDown(AButton, AShift, CtlRound(AX), CtlRound(AY));
}

void TQELControlFmx::MouseMove(Fmx::TShiftState AShift, float AX, float AY)
{
  Fmx::TControl::MouseMove(AShift, AX, AY);
  if (Designing()) return;
  _MouseMove(AShift, CtlRound(AX), CtlRound(AY));
}

void TQELControlFmx::MouseUp(Fmx::TMouseButton AButton, Fmx::TShiftState AShift, float AX, float AY)
{
  Fmx::TControl::MouseUp(AButton, AShift, AX, AY);
  if (Designing()) return;
  _MouseUp(AButton, AShift, CtlRound(AX), CtlRound(AY));
}

// The sign is reversed: a delta of 120 gives -1 and -240 gives 2. Less than a full notch, such as
// 119, still calls the hook, with 0.
void TQELControlFmx::MouseWheel(Fmx::TShiftState, int32_t AWheelDelta, bool&)
{
  if (Designing()) return;
  // Whole notches, truncated toward zero; computed wide so that the most
  // negative delta cannot overflow.
  DoTheMouseWheel(int32_t(-int64_t(AWheelDelta) / 120));
}

void TQELControlFmx::KeyDown(uint16_t& AKey, char16_t& AKeyChar, Fmx::TShiftState AShift)
{
  Fmx::TControl::KeyDown(AKey, AKeyChar, AShift);
  if (Designing()) return;
  // The inherited handler receives both values by reference, so this tests what it left in them. A
  // non-zero key code goes to DoKeyDown only; the character is passed on just when the code is 0.
  if (AKey != 0) {
    if (DoKeyDown(AKey, AShift)) Repaint();
  } else {
    DoKeyPress(AKeyChar);
  }
}

void TQELControlFmx::KeyUp(uint16_t& AKey, char16_t& AKeyChar, Fmx::TShiftState AShift)
{
  Fmx::TControl::KeyUp(AKey, AKeyChar, AShift);
  if (Designing()) return;
  if (AKey != 0 && DoKeyUp(AKey, AShift)) Repaint();
}

void TQELControlFmx::DialogKey(uint16_t& AKey, Fmx::TShiftState AShift)
{
  Fmx::TControl::DialogKey(AKey, AShift);
  if (Designing() || !IsFocused()) return;
  // Tab is taken only with FWantTabs set; otherwise its code is left as it is for the caller.
  if (AKey == Fmx::vkReturn || (AKey == Fmx::vkTab && FWantTabs)) {
    DoKeyDown(AKey, AShift);
    // Zeroing the code marks the key as used, so that the caller does not act on it too.
    AKey = 0;
    Repaint();
  }
}

void TQELControlFmx::Paint()
{
  Fmx::TControl::Paint();
  if (Designing()) return;
  DoGDIPaint();
}

void TQELControlFmx::SetBounds(float AX, float AY, float AWidth, float AHeight)
{
  Fmx::TControl::SetBounds(AX, AY, AWidth, AHeight);
  if (Designing()) return;
  BoundsChanged(CtlRound(AX), CtlRound(AY), CtlRound(AWidth), CtlRound(AHeight));
}

// ---- TQELControlScrollFmx ----------------------------------------------------------

TQELControlScrollFmx::TQELControlScrollFmx(TComponent* AOwner) : TQELControlFmx(AOwner)
{
  if (Designing()) return;
  // The bars belong to the control, so they outlive the scroll-bar models
  // that descendants link to them.
  FVertScroll = new Fmx::TScrollBar(this);
  FVertScroll->SetOrientation(Fmx::TOrientation::Vertical);
  FVertScroll->SetParent(this);
  FVertScroll->SetValue(0);
  FHorizScroll = new Fmx::TScrollBar(this);
  FHorizScroll->SetOrientation(Fmx::TOrientation::Horizontal);
  FHorizScroll->SetParent(this);
  FHorizScroll->SetValue(0);
  FHorizScroll->SetHeight(18);
  // Until this object exists CalcAreas returns at once.
  FScrArea = std::make_unique<TQELArea>();
  FShowGutter = false;
  FTopGutterSz = 0;
  FLeftGutterSz = 0;
}

TQELControlScrollFmx::~TQELControlScrollFmx() { FScrArea.reset(); }

void TQELControlScrollFmx::SetBounds(float AX, float AY, float AWidth, float AHeight)
{
  // The inherited call runs BoundsChanged first, so that hook still sees the old device size and
  // scroll area.
  TQELControlFmx::SetBounds(AX, AY, AWidth, AHeight);
  if (Designing() || !FGDI) return;
  // The bars' thickness comes off each side: width 300 with a bar of 18 gives 282. Height 10 with
  // a bar of 18 would give -8 and is raised to 1.
  FGDI->SetSize(DeviceSide(double(GetWidth()) - CtlRound(FVertScroll->GetWidth())),
                DeviceSide(double(GetHeight()) - CtlRound(FHorizScroll->GetHeight())));
  CalcAreas();
}

// Sets the scroll area's edges, then places the bars. For a 400 x 300 control with a left gutter
// of 20, no top gutter, and visible bars 16 wide and 18 high, the area runs from (20, 0) to (384,
// 282). A hidden bar takes nothing off the area.
void TQELControlScrollFmx::CalcAreas()
{
  if (!FScrArea) return;
  FScrArea->SetX1(FLeftGutterSz);
  FScrArea->SetY1(FTopGutterSz);
  FScrArea->SetX2(CtlRound(GetWidth()));
  FScrArea->SetY2(CtlRound(GetHeight()));
  if (!FVertScroll || !FHorizScroll) return;
  if (FVertScroll->GetVisible()) FScrArea->SetX2(FScrArea->GetX2() - CtlRound(FVertScroll->GetWidth()));
  if (FHorizScroll->GetVisible()) FScrArea->SetY2(FScrArea->GetY2() - CtlRound(FHorizScroll->GetHeight()));
  // The thickness is read before the bars are moved and passed back unchanged; only position and
  // length follow the control. Lengths stop at 0 when the control is smaller than its bars.
  const float vw = FVertScroll->GetWidth(), hh = FHorizScroll->GetHeight();
  FVertScroll->SetBounds(GetWidth() - vw, FTopGutterSz > 0 ? float(FTopGutterSz + 1) : 0.0f, vw,
                         std::max(GetHeight() - float(FTopGutterSz) - hh, 0.0f));
  FHorizScroll->SetBounds(0, GetHeight() - hh, std::max(GetWidth() - vw, 0.0f), hh);
}

// ---- TQELControlScrollEditFmx ------------------------------------------------------

TQELControlScrollEditFmx::TQELControlScrollEditFmx(TComponent* AOwner) : TQELControlScrollFmx(AOwner)
{
  if (Designing()) return;
  // The base constructor makes the caret only outside design mode, so the return above also
  // protects this pointer.
  FCaret->SetEnabled(true);
}

void TQELControlScrollEditFmx::Capture(bool AValue)
{
  if (AValue)
    Fmx::TControl::Capture();
  else
    ReleaseCapture();
}

bool TQELControlScrollEditFmx::MouseCaptured() const
{
  const Fmx::TForm* form = Root();
  // True when the form has a captured control at all, without comparing it with this one; false
  // when there is no root form.
  return form && form->Captured() != nullptr;
}

// ---- TQELComponentFmx -----------------------------------------------------------------

TQELComponentFmx::TQELComponentFmx(TComponent* AOwner) : TComponent(AOwner)
{
  // The device gets no size here, and at design time FGDI stays null.
  if (!Designing()) FGDI = CtlCreateGDI();
}

TQELComponentFmx::~TQELComponentFmx() { FGDI.reset(); }

void QELComponentFMX_Initialization() {}

void QELComponentFMX_Finalization() {}
