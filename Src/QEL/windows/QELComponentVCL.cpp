/*
 * Connects the host's window control to the editor: it owns the drawing device, scroll bars and
 * caret, and turns host events into the Do... and underscore-named handlers. A resize lays out the
 * bars and view area and then sizes the device, and painting copies the device's bitmap to the
 * canvas beside the gutters. A control made for design time creates none of these parts, so
 * methods test FDesigning or the pointers first. Key presses speed up the caret blink until a
 * timer restores it. The last class holds just a device, for components without a window.
 */
#include "QEL/windows/QELComponentVCL.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "Platform/Math.h"
#include "QEL/foundation/QELUtils.h"
#include "QEL/layout/QELGDIAbstract.h"
#include "QEL/windows/QELVCL.h"

namespace {

// Caret blink times while typing and at rest, and the typing pause after
// which the caret blinks at rest again.
constexpr int32_t kFastBlinkMs = 100;
constexpr int32_t kNormalBlinkMs = 500;
constexpr int32_t kTypingPauseMs = 300;

// Makes any double fit for Round32: NaN and infinities become 0, and 5e12 is cut to 1000000000,
// which fits in 32 bits.
int32_t CaretRound(double AValue)
{
  if (!std::isfinite(AValue)) return 0;
  return Round32(std::clamp(AValue, -1e9, 1e9));
}

// A - B, saturating (positions from the host may be anything).
int32_t GutterSub(int32_t A, int32_t B)
{
  // The subtraction is done in 64 bits, as -2147483648 minus a gutter of 5 would overflow 32; the
  // result is then held at the lowest value.
  const int64_t v = int64_t(A) - B;
  return int32_t(std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

// The drawing device of the class factory.
std::unique_ptr<TQELGDI> CreateComponentGDI()
{
  std::unique_ptr<TObject> obj = QELCreateObject(u"TQELGDI");
  auto* gdi = dynamic_cast<TQELGDI*>(obj.get());
  if (!gdi) throw QELException(u"Class factory made a wrong class for TQELGDI");
  // Ownership moves only after the cast has succeeded. An object of the wrong class is still held
  // by obj and is destroyed when the exception leaves.
  obj.release();
  return std::unique_ptr<TQELGDI>(gdi);
}

}  // namespace

// ---- TQELControlVCL ---------------------------------------------------------------------

TQELControlVCL::TQELControlVCL(TComponent* AOwner, bool ADesigning)
    : TQELLinuxControl(AOwner), FDesigning(ADesigning)
{
  // The base version is called by name because this class's SetBounds would also run
  // BoundsChanged, while the device and bars do not exist yet.
  TQELLinuxControl::SetBounds(0, 0, 200, 200);
  if (FDesigning) return;
  FGDI = CreateComponentGDI();
  FGDI->SetSize(200, 200);
  FVertScroll = std::make_unique<TQELLinuxScrollBar>(TQELLinuxScrollBar::TKind::Vertical);
  FHorizScroll = std::make_unique<TQELLinuxScrollBar>(TQELLinuxScrollBar::TKind::Horizontal);
  for (TQELLinuxScrollBar* bar : {FVertScroll.get(), FHorizScroll.get()}) {
    bar->SetParent(this);
    bar->SetPosition(0);
    bar->SetLargeChange(10);
    bar->SetTabStop(false);
  }
  FScrArea = std::make_unique<TQELArea>();
}

TQELControlVCL::~TQELControlVCL()
{
  // The timer goes first since its callback uses this object. The bars follow while the control
  // that is their parent still exists.
  FTypingTimer.reset();
  FVertScroll.reset();
  FHorizScroll.reset();
}

void TQELControlVCL::CalcAreas()
{
  if (!FScrArea) return;
  FScrArea->SetX1(0);
  FScrArea->SetY1(0);
  // The area is measured from the inner corner of the gutters, so it starts at 0 and loses their
  // size. Width 200 with a left gutter of 20 and a visible bar of 16 gives X2 = 164.
  FScrArea->SetX2(double(GetWidth()) - FLeftGutterSz);
  FScrArea->SetY2(double(GetHeight()) - FTopGutterSz);
  if (!FVertScroll || !FHorizScroll) return;
  if (FVertScroll->GetVisible()) FScrArea->SetX2(FScrArea->GetX2() - FVertScroll->GetWidth());
  if (FHorizScroll->GetVisible()) FScrArea->SetY2(FScrArea->GetY2() - FHorizScroll->GetHeight());
  // Unlike the area above, the bars' own places are computed as if both were showing, which keeps
  // the bottom right corner free of either. With a top gutter of 20 the vertical bar starts at 21.
  const int32_t vw = FVertScroll->GetWidth(), hh = FHorizScroll->GetHeight();
  FVertScroll->SetBounds(GetWidth() - vw, FTopGutterSz == 0 ? 0 : FTopGutterSz + 1, vw,
                         GetHeight() - FTopGutterSz - hh);
  FHorizScroll->SetBounds(FLeftGutterSz, GetHeight() - hh, GetWidth() - vw - FLeftGutterSz, hh);
}

void TQELControlVCL::SetBounds(int32_t ALeft, int32_t ATop, int32_t AWidth, int32_t AHeight)
{
  TQELLinuxControl::SetBounds(ALeft, ATop, AWidth, AHeight);
  if (FDesigning) return;
  BoundsChanged(ALeft, ATop, AWidth, AHeight);
  // Without a parent the areas and the device keep their earlier size. The device covers the
  // gutters too and is held to at least 1 x 1, even when the control is smaller than its bars.
  if (FGDI && GetParent()) {
    CalcAreas();
    FGDI->SetSize(std::max(GetWidth() - FVertScroll->GetWidth(), 1),
                  std::max(GetHeight() - FHorizScroll->GetHeight(), 1));
  }
}

void TQELControlVCL::DoGDIPaint(bool)
{
  if (FDesigning || !FGDI) return;
  // Runs before the bitmap is fetched, so that whatever an override draws there is part of this
  // paint.
  BeforeGDIPaint();
  const uint32_t* bits = FGDI->GetBitmap();
  if (!bits) return;
  // The bitmap's top left corner lands just inside the gutters, so its last columns and rows are
  // cut by the gutter size. A device 184 wide with a gutter of 20 shows 164 columns from x = 20.
  // Source and target sizes are equal, so nothing is scaled.
  const int32_t w = FGDI->FWidth - FLeftGutterSz, h = FGDI->FHeight - FTopGutterSz;
  if (w <= 0 || h <= 0) return;
  TQELLinuxImage image;
  image.Bits = reinterpret_cast<const uint8_t*>(bits);
  image.Width = FGDI->FWidth;
  image.Height = FGDI->FHeight;
  image.Stride = FGDI->FWidth * 4;
  image.Premultiplied = true;
  GetCanvas()->StretchBlt(FLeftGutterSz, FTopGutterSz, w, h, image, 0, 0, w, h, false);
}

void TQELControlVCL::DoBeginPrint(void* AHandle)
{
  if (FGDI) FGDI->BeginPrint(AHandle);
}

void TQELControlVCL::DoEndPrint()
{
  if (FGDI) FGDI->EndPrint();
}

uint16_t TQELControlVCL::KeyDataToShiftState(uint32_t AKeyData)
{
  uint16_t shift = 0;
  // Shift and Ctrl come from the current keyboard state, but Alt comes from the key event's own
  // data.
  const TQELLinuxKeyboardState& keys = QELLinuxKeyboardState();
  if (keys.Shift) shift |= kLinuxShift;
  if (keys.Ctrl) shift |= kLinuxCtrl;
  if (AKeyData & kLinuxKeyDataAlt) shift |= kLinuxAlt;
  return shift;
}

bool TQELControlVCL::TypingTimerRunning() const { return FTypingTimer && FTypingTimer->GetEnabled(); }

bool TQELControlVCL::WantSpecialKey(uint16_t AKey)
{
  if (FDesigning) return false;
  // Escape and the codes from Prior to Down are claimed for the control; Tab is claimed only when
  // FWantTabs is set.
  if (AKey == kLinuxVkEscape || (AKey >= kLinuxVkPrior && AKey <= kLinuxVkDown)) return true;
  return AKey == kLinuxVkTab && FWantTabs;
}

void TQELControlVCL::KeyDown(uint16_t AKey, uint32_t AKeyData)
{
  if (FDesigning) return;
  QELLinuxSetCaretBlinkTime(kFastBlinkMs);
  // The timer is made at the first key press and then kept. Each press sets the 300 ms timeout
  // again, and Timer brings back the resting blink.
  if (!FTypingTimer) {
    FTypingTimer = std::make_unique<TQELTimerVcl>();
    FTypingTimer->SetOnTimer([this](TObject*) { HandleTimer(kQELTypingTimerId); });
  }
  FTypingTimer->SetTimeout(kTypingPauseMs);
  DoKeyDown(AKey, KeyDataToShiftState(AKeyData));
}

void TQELControlVCL::KeyUp(uint16_t AKey, uint32_t AKeyData)
{
  if (FDesigning) return;
  DoKeyUp(AKey, KeyDataToShiftState(AKeyData));
}

void TQELControlVCL::Timer(uint32_t)
{
  if (FDesigning) return;
  // A timeout of 0 ends the typing pause, and the next KeyDown sets it anew.
  if (FTypingTimer) FTypingTimer->SetTimeout(0);
  QELLinuxSetCaretBlinkTime(kNormalBlinkMs);
}

void TQELControlVCL::MouseWheel(int32_t ADelta, uint16_t, int32_t, int32_t)
{
  if (FDesigning) return;
  // One step per 120 units with the sign turned round: 240 gives -2. The integer division drops
  // remainders, so 60 gives 0.
  DoTheMouseWheel(-(ADelta / 120));
}

void TQELControlVCL::KeyPress(char16_t AChar)
{
  if (FDesigning) return;
  // The control codes for Backspace (8) and Delete (127) are not passed on as typed text.
  if (AChar == 8 || AChar == 127) return;
  DoKeyPress(AChar);
}

void TQELControlVCL::MouseDown(TQELLinuxMouseButton AButton, uint16_t AShift, int32_t AX, int32_t AY)
{
  if (FDesigning) return;
  // Positions are passed on relative to the inner corner, so a click at x = 15 with a gutter of 20
  // arrives as -5. Focus is requested after the handler has run.
  _MouseDown(AButton, AShift, GutterSub(AX, FLeftGutterSz), GutterSub(AY, FTopGutterSz));
  SetFocus();
}

void TQELControlVCL::MouseMove(uint16_t AShift, int32_t AX, int32_t AY)
{
  if (FDesigning) return;
  _MouseMove(AShift, GutterSub(AX, FLeftGutterSz), GutterSub(AY, FTopGutterSz));
}

void TQELControlVCL::MouseUp(TQELLinuxMouseButton AButton, uint16_t AShift, int32_t AX, int32_t AY)
{
  if (FDesigning) return;
  _MouseUp(AButton, AShift, GutterSub(AX, FLeftGutterSz), GutterSub(AY, FTopGutterSz));
}

// ---- TQELCaretVCL -----------------------------------------------------------------------

void TQELCaretVCL::SetX(double AValue)
{
  // An unchanged value keeps the existing caret. A changed one clears FValid, which makes the next
  // SetPos create the caret again.
  if (AValue == FX) return;
  FX = AValue;
  FValid = false;
}

void TQELCaretVCL::SetY(double AValue)
{
  if (AValue == FY) return;
  FY = AValue;
  FValid = false;
}

void TQELCaretVCL::SetHeight(double AValue)
{
  if (AValue == FHeight) return;
  FHeight = AValue;
  FValid = false;
}

void TQELCaretVCL::SetWidth(int32_t AValue)
{
  if (AValue == FWidth) return;
  FWidth = AValue;
  FValid = false;
}

void TQELCaretVCL::CreateCaret()
{
  // The destroy call names no control, so it removes whatever caret exists before one is made for
  // FHandle.
  QELLinuxDestroyCaret();
  QELLinuxCreateCaret(FHandle, FWidth, CaretRound(FHeight));
  FValid = true;
}

void TQELCaretVCL::DestroyCaret()
{
  QELLinuxDestroyCaret();
  FValid = false;
}

void TQELCaretVCL::SetPos(double AX, double AY, double AHeight)
{
  SetX(AX);
  SetY(AY);
  SetHeight(AHeight);
  if (!FValid) CreateCaret();
  // AY marks the caret's lower end: Y 100 with height 12 places it at 88. The difference is taken
  // before rounding, so the two values are not rounded apart.
  QELLinuxSetCaretPos(CaretRound(FX), CaretRound(FY - FHeight));
  ShowCaret();
}

void TQELCaretVCL::ShowCaret() { QELLinuxShowCaret(FHandle); }

void TQELCaretVCL::HideCaret() { QELLinuxHideCaret(FHandle); }

void TQELCaretVCL::ShowCaret(bool AValue)
{
  if (AValue)
    ShowCaret();
  else
    HideCaret();
}

// ---- TQELControlEditVCL -----------------------------------------------------------------

TQELControlEditVCL::TQELControlEditVCL(TComponent* AOwner, bool ADesigning) : TQELControlVCL(AOwner, ADesigning)
{
  if (FDesigning) return;
  SetCaptureMouseStyle(true);
  FCaret = std::make_unique<TQELCaretVCL>();
}

TQELControlEditVCL::~TQELControlEditVCL() = default;

void TQELControlEditVCL::SetParent(TQELLinuxControl* AParent)
{
  TQELControlVCL::SetParent(AParent);
  // The caret can name this control only while it has a parent; removing the parent clears the
  // handle.
  if (FCaret) FCaret->FHandle = AParent ? this : nullptr;
}

void TQELControlEditVCL::DoGDIPaint(bool AFull)
{
  if (FDesigning) return;
  // The caret is hidden while the bitmap is copied, so the copy does not draw over a visible
  // caret, and is shown again afterwards.
  QELLinuxHideCaret(this);
  TQELControlVCL::DoGDIPaint(AFull);
  QELLinuxShowCaret(this);
}

void TQELControlEditVCL::SetCaretPos(double AX, double AY, double AHeight)
{
  if (FCaret) FCaret->SetPos(AX, AY, AHeight);
}

void TQELControlEditVCL::FocusReceived()
{
  // The caret exists only for the focused control: it is made here at its last known size and
  // destroyed in FocusLost. Its position is set by the next SetCaretPos.
  if (FCaret) FCaret->CreateCaret();
}

void TQELControlEditVCL::FocusLost()
{
  if (FCaret) FCaret->DestroyCaret();
}

// ---- TQELComponentVCL -------------------------------------------------------------------

TQELComponentVCL::TQELComponentVCL() : FGDI(CreateComponentGDI()) { FGDI->SetSize(200, 200); }

// Defined here, where TQELGDI is a complete type, as deleting the device requires.
TQELComponentVCL::~TQELComponentVCL() = default;
