/*
 * Implements the drawing device on a TQELLinuxDC: text, lines, shapes, pictures, clipping and
 * rotation. SetSize makes an off-screen context that the device owns, and BeginPrint swaps in the
 * caller's context until EndPrint. SetContext is the single place where FDC changes, and it keeps
 * the FGDIP helper on the same context. A font has to be set before text is measured or drawn,
 * because widths come from a cached table in em fractions multiplied by the current pixel size.
 * Draw converts a graphic's points to pixels and picks the drawing call by the graphic's type. Pen
 * and brush are recorded here, so they can be selected into the context again.
 */
#include "QEL/windows/QELGDI_Win.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "Platform/Emf.h"
#include "Platform/EmfCairo.h"
#include "Platform/Math.h"
#include "QEL/foundation/QELFramework.h"
#include "QEL/foundation/QELRootData.h"
#include "QEL/foundation/QELUtils.h"
#include "QEL/windows/QELPlatform_Linux.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

// Round half to even, as Round does everywhere here, for pixel coordinates:
// out-of-range and undefined values are clamped instead of raising, so
// that a hostile size never stops painting.
int32_t RoundPix(double AValue)
{
  // The clamp below cannot handle NaN, so undefined values leave here as 0. The limit of 1e9 fits
  // in 32 bits, which keeps the cast defined.
  if (!std::isfinite(AValue)) return 0;
  return int32_t(Round(std::clamp(AValue, -1.0e9, 1.0e9)));
}

// GDI's MulDiv: A x B / C in 64 bits, rounded half away from zero; -1 for
// C = 0 or a result beyond 32 bits.
int32_t WinMulDiv(int32_t A, int32_t B, int32_t C)
{
  // Adding half the divisor, with the sign of the product, before the truncating division rounds
  // away from zero. For 11 x 96 / 72: 1056 + 36 = 1092, and 1092 / 72 gives 15; for -11 it is
  // -1092 / 72 = -15.
  if (C == 0) return -1;
  const int64_t p = int64_t(A) * int64_t(B);
  const int64_t c = C;
  const int64_t half = (c < 0 ? -c : c) / 2;
  const int64_t q = (p < 0) == (c < 0) ? (p + ((p < 0) ? -half : half)) / c : (p - ((p < 0) ? half : -half)) / c;
  if (q > INT32_MAX || q < INT32_MIN) return -1;
  return int32_t(q);
}

// Colour 0x00RRGGBB to GDI's 0x00BBGGRR and back (the same swap).
uint32_t ToColorRef(uint32_t AColor) { return RevRGB(AColor & 0xFFFFFF); }

// FGDIP takes colours with alpha in the top byte, in the order 0xAARRGGBB, unlike the context's
// swapped form.
uint32_t Opaque(uint32_t AColor) { return 0xFF000000u | (AColor & 0xFFFFFF); }

// The hook may be unset, in which case 96 is used. A result below 1 is raised to 1, so that sizes
// derived from the resolution never divide by or scale with zero.
int32_t ScreenPPIX() { return QELScreenPPIX ? std::max(1, QELScreenPPIX()) : 96; }
int32_t ScreenPPIY() { return QELScreenPPIY ? std::max(1, QELScreenPPIY()) : 96; }

// The source rectangle of a picture of AW0 x AH0 pixels after its cropping
// (fractions cut away on each side).
struct TCropRect {
  int32_t X = 0, Y = 0, W = 0, H = 0;
  // Cropping that removes the whole picture, such as 0.6 on the left and 0.5 on the right, gives a
  // width of zero or less. Callers test this before drawing.
  bool Valid() const { return W > 0 && H > 0; }
};

// The size is rounded from the unrounded difference, not from two rounded edges. A picture 200
// wide with 0.1 cut on the left and 0.2 on the right gives X = 20 and W = 160 - 20 = 140.
TCropRect CropRect(int32_t AW0, int32_t AH0, double ALeft, double ATop, double ARight, double ABottom)
{
  TCropRect r;
  r.X = RoundPix(AW0 * ALeft);
  r.Y = RoundPix(AH0 * ATop);
  r.W = RoundPix(AW0 * (1 - ARight) - AW0 * ALeft);
  r.H = RoundPix(AH0 * (1 - ABottom) - AH0 * ATop);
  return r;
}

}  // namespace

// ===== TQELFontCacheData ===========================================================

void TQELFontCacheData::AddFont(TQELLinuxDC* ADC, int32_t APPIY, const std::shared_ptr<const TQELLinuxFont>& AFontHandle)
{
  (void)APPIY;
  // The context is borrowed, not owned. It must be replaced through ReplaceDC before it is freed.
  FDC = ADC;
  if (!AFontHandle) return;
  TQELLinuxLogFont lf = AFontHandle->GetLogFont();
  // The incoming font has the size of its first use. Width and exact em are cleared so that the
  // height set below alone decides the size at which the font is measured.
  lf.Width = 0;
  lf.EmPixels = 0;
  if (AFontHandle->IsOutline()) {
    FEmSquare = int32_t(AFontHandle->GetOutlineTextMetrics().EMSquare);
    if (FEmSquare <= 0) return;
    // At a height of one em square, widths come back in the font's own design units, free of pixel
    // rounding. Dividing by the em square gives fractions that serve all sizes: 1024 units of 2048
    // become 0.5, which is 8 pixels at a size of 16.
    lf.Height = -FEmSquare;
    const TQELLinuxFont font(lf);
    const std::vector<int32_t> widths = font.GetCharWidths(0, 255);
    const TQELLinuxOutlineTextMetric otm = font.GetOutlineTextMetrics();
    // Returning here leaves FTM.Valid untouched; it is set to true only once the table and the
    // metrics are both filled.
    if (widths.size() != 256) return;
    const double e = FEmSquare;
    for (size_t i = 0; i < 256; ++i) FCharWidths[i] = float(widths[i] / e);
    const TQELLinuxTextMetric& tm = otm.TextMetric;
    FTM.UnderscoreSize = otm.UnderscoreSize / e;
    FTM.UnderscorePosition = otm.UnderscorePosition / e;
    FTM.SubscriptSize = otm.SubscriptSizeY / e;
    FTM.SubscriptOffset = otm.SubscriptOffsetY / e;
    FTM.SuperscriptSize = otm.SuperscriptSizeY / e;
    FTM.SuperscriptOffset = otm.SuperscriptOffsetY / e;
    FTM.Height = tm.Height / e;
    // The line height includes the external leading but not the 5 % added to the ascent below, so
    // ascent plus descent may differ from it.
    FTM.LineHeight = (double(tm.Height) + tm.ExternalLeading) / e;
    FTM.Ascent = tm.Ascent / e * 1.05;  // kept: every row gets 5 % more room above the baseline
    FTM.Descent = tm.Descent / e;
    FTM.BreakChar = tm.BreakChar;
    // A rise of 0 would divide by zero; the angle then keeps its earlier value.
    if (otm.CharSlopeRise != 0) FTM.ItalicCursorAngle = double(otm.CharSlopeRun) / otm.CharSlopeRise;
    FTM.Valid = true;
  } else {
    // A font without outlines is measured at a nominal em of 2048 units, so that its table has the
    // same em-relative form. The underscore gets fixed fractions, and the subscript and
    // superscript fields are left as they were.
    FEmSquare = 2048;
    lf.Height = -FEmSquare;
    const TQELLinuxFont font(lf);
    const std::vector<int32_t> widths = font.GetCharWidths(0, 255);
    const TQELLinuxTextMetric tm = font.GetTextMetrics();
    if (widths.size() != 256) return;
    for (size_t i = 0; i < 256; ++i) FCharWidths[i] = float(widths[i] / 2048.0);
    FTM.UnderscoreSize = 0.0732421875;
    FTM.UnderscorePosition = -0.10595703125;
    FTM.Height = tm.Height / 2048.0;
    FTM.LineHeight = (double(tm.Height) + tm.ExternalLeading) / 2048.0;
    FTM.Ascent = tm.Ascent / 2048.0 * 1.05;
    FTM.Descent = tm.Descent / 2048.0;
    FTM.BreakChar = tm.BreakChar;
    FTM.ItalicCursorAngle = 0;
    FTM.Valid = true;
  }
}

// The result is in pixels and may be fractional. -1 means that the character is outside the
// 256-entry table and has to be measured another way.
double TQELFontCacheData::CharWidth(double APixelSize, char16_t AChar) const
{
  if (AChar > 255) return -1.0;
  return FCharWidths[AChar] * APixelSize;
}

// Measures with the font selected in the context, already in pixels, so the result fits this
// record only while its own font is selected at the drawing size. The sum of A, B and C is the
// full advance including side bearings. Without a context or font, 10 pixels is assumed.
double TQELFontCacheData::UCCharWidth(char32_t AChar) const
{
  if (!FDC || !FDC->GetFont()) return 10.0;
  const TQELLinuxABC abc = FDC->GetFont()->GetCharABCWidthsFloat(AChar);
  return abc.A + abc.B + abc.C;
}

// One character above 255 makes the whole result -1, which tells TextWidthF to measure the
// complete string with the real font. The extra space of justification is not included.
double TQELFontCacheData::TextWidth(double APixelSize, const std::u16string& AText) const
{
  double width = 0;
  for (char16_t c : AText) {
    if (c > 255) return -1.0;
    width += FCharWidths[c] * APixelSize;
  }
  return width;
}

bool TQELFontCacheData::TextOut(TQELLinuxDC* ADC, double APixelSize, int32_t AX, int32_t AY,
                                const std::u16string& AText, double& AWidth)
{
  // AWidth returns only what justification added to the spaces, not the width of the text.
  // TextOutF uses it to shift the rest of the row.
  AWidth = 0;
  if (ADC) FDC = ADC;
  std::vector<int32_t> advances(AText.size(), 0);
  // p is the exact running position and q the last rounded one. Each advance is the difference of
  // rounded positions, so rounding errors do not add up: three characters of 7.4 pixels end at 7,
  // 15 and 22 and get advances 7, 8 and 7, where rounding each alone would give 21 in total.
  double p = 0;
  int64_t q = 0;
  for (size_t i = 0; i < AText.size(); ++i) {
    const char16_t c = AText[i];
    size_t last = i;
    if (c < 256) {
      p += FCharWidths[c] * APixelSize;
      if (FBrkCharExtra > 0 && c == u' ') {
        p += FBrkCharExtra;
        AWidth += FBrkCharExtra;
      }
    } else {
      char32_t cp = c;
      if (c >= 0xD800 && c < 0xDC00 && i + 1 < AText.size() && AText[i + 1] >= 0xDC00 && AText[i + 1] < 0xE000) {
        // Joins a surrogate pair into one code point: D83D DE00 gives 0x10000 + 0xF400 + 0x200 =
        // 0x1F600. A half without its partner is measured under its own value.
        cp = 0x10000 + ((char32_t(c) - 0xD800) << 10) + (char32_t(AText[i + 1]) - 0xDC00);
        last = i + 1;  // the low half gets no advance of its own
      }
      p += UCCharWidth(cp);
    }
    // An undefined width would make Round raise, so the running position starts again at 0. The
    // clamps on the next two lines keep the conversions to 64 and 32 bits in range.
    if (!std::isfinite(p)) p = 0;
    const int64_t r = Round(std::clamp(p, -1.0e12, 1.0e12));
    advances[i] = int32_t(std::clamp<int64_t>(r - q, INT32_MIN, INT32_MAX));
    q = r;
    // Skips the low half of a pair, whose entry in the advances stays 0; the list must still hold
    // one entry for each UTF-16 unit.
    i = last;
  }
  // Without a context nothing is drawn, but AWidth has still been computed.
  if (ADC) ADC->ExtTextOut(AX, AY, AText, advances.data());
  return true;
}

// ===== TQELFontCache ===============================================================

TQELFontCache::~TQELFontCache() = default;

// AName is the cache key. The font is measured only when its key is new, and AFontHandle is
// ignored afterwards; this works because the record is em-relative and size is not part of the
// key. The cache owns the record, and the returned pointer stays good while the entry exists,
// since the record itself does not move when others are added.
TQELFontCacheData* TQELFontCache::UpdateFont(TQELLinuxDC* ADC, int32_t APPIY,
                                             const std::shared_ptr<const TQELLinuxFont>& AFontHandle,
                                             const std::u16string& AName)
{
  auto it = FFonts.find(AName);
  if (it == FFonts.end()) {
    auto data = std::make_unique<TQELFontCacheData>();
    data->AddFont(ADC, APPIY, AFontHandle);
    it = FFonts.emplace(AName, std::move(data)).first;
  }
  // An existing record may still point to an earlier context, so the pointer is renewed on each
  // call.
  it->second->FDC = ADC;
  return it->second.get();
}

// Moves records off a context that is going away. Records on other contexts are left alone, and
// ANew may be null.
void TQELFontCache::ReplaceDC(TQELLinuxDC* AOld, TQELLinuxDC* ANew)
{
  for (auto& entry : FFonts)
    if (entry.second->FDC == AOld) entry.second->FDC = ANew;
}

TQELFontCacheData* TQELFontCache::Find(const std::u16string& AName) const
{
  const auto it = FFonts.find(AName);
  return it == FFonts.end() ? nullptr : it->second.get();
}

// ===== TQELGDIWin ==================================================================

TQELGDIWin::TQELGDIWin()
    : FGDIP(std::make_unique<TQELGDIPlusWin>(this)), FFontCache(std::make_unique<TQELFontCache>())
{
  // Double buffering on means that SetSize creates the pixel surface. Until then there is no
  // context, and drawing calls that need one do nothing.
  FZoom = 1.0;
  FDoubleBuf = true;
}

TQELGDIWin::~TQELGDIWin()
{
  // The font records and FGDIP hold plain pointers to the context, so they are destroyed before
  // the context they point to.
  FFontCache.reset();
  FGDIP.reset();
  FOwnDC.reset();
}

void TQELGDIWin::SetContext(TQELLinuxDC* ADC)
{
  // ADC is not owned and may be null. Pen, brush and font are not selected again here, whereas a
  // clip is; FSurfaceId changes on each call, also when the context becomes null.
  FDC = ADC;
  FGDIP->SetDC(ADC);
  ++FSurfaceId;
  // A clip in force goes on with the new context.
  if (FHRgn || FPaintRect) ApplyClipRects();
}

void TQELGDIWin::SelectPen()
{
  // FPen is the lasting record, kept even without a context; this copies it into the current one.
  // Its colour is already in the context's byte order.
  if (FDC) FDC->SetPen(FPen.Style, FPen.Width, FPen.Color);
}

void TQELGDIWin::SelectBrush()
{
  if (FDC) FDC->SetBrush(FBrush.Solid, FBrush.Color);
}

// ---- Colours, pens, brushes --------------------------------------------------------

uint32_t* TQELGDIWin::GetBitmap() { return FOwnDC ? FOwnDC->GetBits() : nullptr; }

// The record holds the swapped colour, and swapping it a second time gives back 0x00RRGGBB.
uint32_t TQELGDIWin::GetBrushColor() { return ToColorRef(FBrush.Color); }

// Text colour is kept only in the context, not in a field here, so without a context it reads as 0
// and setting it has no effect.
uint32_t TQELGDIWin::GetFontColor() { return FDC ? FDC->GetTextColor() : 0; }

uint32_t TQELGDIWin::GetPenColor() { return ToColorRef(FPen.Color); }

double TQELGDIWin::GetPenWidthF() { return FPen.Width; }

bool TQELGDIWin::GetTransparentMode() { return FDC && FDC->GetBkMode() == TQELLinuxDC::TRANSPARENT; }

// Sets both drawing paths, so that a shape has the same fill whichever draws it. Red, 0xFF0000, is
// recorded as 0x0000FF for the context and passed to FGDIP as 0xFFFF0000.
void TQELGDIWin::SetBrushColor(uint32_t AColor)
{
  FBrush.Solid = true;
  FBrush.Color = ToColorRef(AColor);
  SelectBrush();
  FGDIP->SetBrush(Opaque(AColor));
}

void TQELGDIWin::SetFontColor(uint32_t AColor)
{
  if (FDC) FDC->SetTextColor(ToColorRef(AColor));
}

// Pen and brush take the same colour, while the pen's width and style stay as they are.
void TQELGDIWin::SetPaintColor(uint32_t AColor)
{
  FPen.Color = ToColorRef(AColor);
  FBrush.Solid = true;
  FBrush.Color = ToColorRef(AColor);
  SelectPen();
  SelectBrush();
  FGDIP->SetPen(Opaque(AColor), FPen.Width);
  FGDIP->SetBrush(Opaque(AColor));
}

void TQELGDIWin::SetPenColor(uint32_t AColor)
{
  FPen.Color = ToColorRef(AColor);
  SelectPen();
  FGDIP->SetPen(Opaque(AColor), FPen.Width);
}

void TQELGDIWin::SetPenWidthF(double AWidth)
{
  // Widths become whole pixels, half going to the even number: both 1.5 and 2.5 give 2. Negative
  // and undefined widths give 0.
  FPen.Width = std::clamp(RoundPix(AWidth), 0, 1 << 20);
  // Setting a width always returns the pen to solid, so SetPenDotted has to come after
  // SetPenWidthF.
  FPen.Style = TQELLinuxPenStyle::Solid;
  SelectPen();
  FGDIP->SetPen(Opaque(ToColorRef(FPen.Color)), FPen.Width);
}

void TQELGDIWin::SetTransparentMode(bool AValue)
{
  if (FDC) FDC->SetBkMode(AValue ? TQELLinuxDC::TRANSPARENT : TQELLinuxDC::OPAQUE);
}

void TQELGDIWin::SetPenDotted(bool AValue)
{
  // Only the context's pen becomes dotted; FGDIP keeps the pen it was last given.
  FPen.Style = AValue ? TQELLinuxPenStyle::Dot : TQELLinuxPenStyle::Solid;
  SelectPen();
}

void TQELGDIWin::SetXorMode(bool AValue)
{
  // With the NOTXOR mode, drawing the same figure twice restores the pixels beneath it, which lets
  // a temporary mark be removed without a repaint.
  if (FDC) FDC->SetROP2(AValue ? TQELLinuxDC::R2_NOTXORPEN : TQELLinuxDC::R2_COPYPEN);
}

// ---- Surface, printing, transformation -------------------------------------------------

bool TQELGDIWin::Ready() { return FDC != nullptr; }

void TQELGDIWin::SetSize(int32_t AWidth, int32_t AHeight)
{
  // While printing, FDC is the caller's context, so the surface must not be replaced under it.
  if (FPrinting) return;
  if (!FDoubleBuf) {
    FWidth = AWidth;
    FHeight = AHeight;
    SetDefaultData();
    return;
  }
  // An unchanged size keeps the surface and its pixels. A real change starts a new surface, and
  // the old picture is not carried over.
  if (FOwnDC && AWidth == FWidth && AHeight == FHeight) return;
  FWidth = AWidth;
  FHeight = AHeight;
  TQELLinuxDC* old = FOwnDC.get();
  // The order matters: FDC, FGDIP and the font records must let go of the old context before it is
  // freed. Otherwise they would point to freed memory.
  SetContext(nullptr);
  FFontCache->ReplaceDC(old, nullptr);
  FOwnDC.reset();
  // A width or height below 1 leaves the device without a context, and Ready then returns false.
  if (AWidth >= 1 && AHeight >= 1) {
    FOwnDC = std::make_unique<TQELLinuxDC>(AWidth, AHeight, ScreenPPIX(), ScreenPPIY());
    SetContext(FOwnDC.get());
  }
  SetDefaultData();
}

void TQELGDIWin::BeginPrint(void* AHandle)
{
  TQELGDI::BeginPrint(AHandle);
  // Only one context can be saved, so calls to BeginPrint must not nest, and each needs its
  // EndPrint. AHandle has to point to a TQELLinuxDC, which the caller keeps owning.
  FSavedDC = FDC;
  SetContext(static_cast<TQELLinuxDC*>(AHandle));
}

void TQELGDIWin::EndPrint()
{
  TQELGDI::EndPrint();
  // The printer's context is remembered before the switch, because afterwards FDC is the saved one
  // that the font records are moved to.
  TQELLinuxDC* printer = FDC;
  SetContext(FSavedDC);
  FSavedDC = nullptr;
  // The printer's context is the caller's to free: no record may keep it.
  if (printer != FDC) FFontCache->ReplaceDC(printer, FDC);
}

void TQELGDIWin::BeginMatrix() { FMatrix = TQELLinuxMatrix(); }

// Turns about the centre of the rectangle. AAngle is in radians and is passed on negated in
// degrees: pi / 2 becomes -90, and a rectangle at 100 with width 50 turns about x = 125. Calls add
// to the same matrix until EndMatrix.
void TQELGDIWin::RotateMatrix(const TQELGrEditCoords* AGrCoords, double AAngle)
{
  if (!AGrCoords || !std::isfinite(AAngle)) return;
  // Starts from the identity when BeginMatrix was not called first.
  if (!FMatrix) FMatrix = TQELLinuxMatrix();
  FMatrix->RotateAt(-AAngle * 180.0 / kPi, AGrCoords->FX1 + AGrCoords->GetWidth() / 2.0,
                    AGrCoords->FY1 + AGrCoords->GetHeight() / 2.0);
  FGDIP->SetTransform(*FMatrix);
}

void TQELGDIWin::EndMatrix()
{
  FGDIP->ResetTransform();
  FMatrix.reset();
}

void TQELGDIWin::SetZoom(double AValue)
{
  // An undefined zoom is ignored and the old one kept; other values are limited to 0.1 to 8. Fonts
  // already set keep their pixel size until they are set again.
  if (!std::isfinite(AValue)) return;
  FZoom = std::clamp(AValue, 0.1, 8.0);
}

// The resolution follows the current context, so during printing it is the printer's. A 96 dpi
// surface at zoom 1.25 gives 120. The result is at least 1.
int32_t TQELGDIWin::PixelsPerInchX()
{
  const double base = FDC ? FDC->GetLogPixelsX() : ScreenPPIX();
  const double zoom = std::isfinite(FZoom) && FZoom > 0 ? FZoom : 1.0;
  return std::max(1, RoundPix(base * zoom));
}

int32_t TQELGDIWin::PixelsPerInchY()
{
  const double base = FDC ? FDC->GetLogPixelsY() : ScreenPPIY();
  const double zoom = std::isfinite(FZoom) && FZoom > 0 ? FZoom : 1.0;
  return std::max(1, RoundPix(base * zoom));
}

void TQELGDIWin::SetDefaultData()
{
  // Text is drawn without a filled background. This is a setting of the context, so it is made
  // again for each new surface.
  if (FDC) FDC->SetBkMode(TQELLinuxDC::TRANSPARENT);
}

void TQELGDIWin::SetPictAdjust(TQELGraphicPicture* AGraphic) { (void)AGraphic; }

// Writes to the device's own surface, also while another context is current. The value is merged
// into the alpha bits with OR, so 255 makes each pixel opaque whatever its alpha was.
void TQELGDIWin::SetOpacity(uint8_t AValue)
{
  if (!FOwnDC) return;
  uint32_t* bits = FOwnDC->GetBits();
  if (!bits) return;
  // The stride is in bytes and may exceed four times the width, so rows are stepped by stride / 4
  // words, not by width.
  const size_t rowWords = size_t(FOwnDC->GetStride() / 4);
  const uint32_t alpha = uint32_t(AValue) << 24;
  for (int32_t y = 0; y < FOwnDC->GetHeight(); ++y) {
    uint32_t* row = bits + size_t(y) * rowWords;
    for (int32_t x = 0; x < FOwnDC->GetWidth(); ++x) row[x] |= alpha;
  }
  // The pixels were changed directly and not through the context's drawing calls, so it has to be
  // told.
  FOwnDC->MarkDirty();
}

// ---- Text ------------------------------------------------------------------------

TQELLinuxLogFont TQELGDIWin::MakeLogFont(const TQELFontData* AData)
{
  TQELLinuxLogFont lf;
  const double size = std::isfinite(AData->FSize) ? std::clamp(AData->FSize, 0.0, 32767.0) : 0.0;
  // A negative height asks for the em height, as in GDI. The points are rounded here but not in
  // EmPixels: 10.5 points at 96 dpi give 10, so Height is -13, while EmPixels is exactly 14.
  lf.Height = -WinMulDiv(int32_t(Round(size)), PixelsPerInchY(), 72);
  lf.Weight = AData->FBold ? 700 : 400;
  lf.Italic = AData->FItalic;
  lf.StrikeOut = AData->FStrikeOut;
  lf.CharSet = AData->FName == u"Wingdings" ? 2 : 0;
  // GDI face names hold at most 31 characters plus the terminator. Only the name given to the font
  // is cut; the cache key uses the full one.
  lf.FaceName = AData->FName.substr(0, 31);
  // The font is made at the exact em of the device's pixel size, not at
  // the whole-pixel height: characters outside the cached table are then
  // measured and drawn at the same scale as the table's, so a text measures
  // the same whatever its characters.
  lf.EmPixels = PixelsPerInchY() * size / 72;
  return lf;
}

void TQELGDIWin::SetFont(const TQELFontData* AData)
{
  if (!AData) return;
  // The key separates the styles that change widths. Size, colour and strike-out are left out,
  // since one em-relative record covers them.
  std::u16string key = AData->FName;
  if (AData->FBold) key += u"Bold";
  if (AData->FItalic) key += u"Italic";
  const TQELLinuxLogFont lf = MakeLogFont(AData);
  FSubSuperOffs = 0;
  // The offset is converted from points to whole pixels, and TextOutF adds it to y, so a negative
  // value raises the text: -3 points at 96 dpi give -4.
  if (AData->FSubSuperOffs != 0 && std::isfinite(AData->FSubSuperOffs))
    FSubSuperOffs =
        WinMulDiv(int32_t(Round(std::clamp(AData->FSubSuperOffs, -32767.0, 32767.0))), PixelsPerInchY(), 72);
  FFontHandle = std::make_shared<const TQELLinuxFont>(lf);
  if (FDC) {
    // UCCharWidth measures with the font selected in the context, so the font must be selected
    // there as well as looked up in the cache.
    FDC->SelectFont(FFontHandle);
    FDC->SetTextColor(ToColorRef(AData->FColor));
  }
  const double size = std::isfinite(AData->FSize) ? std::clamp(AData->FSize, 0.0, 32767.0) : 0.0;
  // This factor turns the record's em fractions into pixels: 12 points at 96 dpi give 16, and a
  // character of 0.5 em measures 8.
  FCurrPixSize = PixelsPerInchY() * size / 72;
  FCurrFont = FFontCache->UpdateFont(FDC, PixelsPerInchY(), FFontHandle, key);
}

// Sets a font by name and size with no style, sharing the cache record of SetFont's plain style.
// FSubSuperOffs is not changed, so an offset set earlier still applies.
void TQELGDIWin::DoSetFont(const std::u16string& AName, uint32_t AColor, double ASize)
{
  const double size = std::isfinite(ASize) ? std::clamp(ASize, 0.0, 32767.0) : 0.0;
  TQELLinuxLogFont lf;
  lf.Height = -WinMulDiv(int32_t(Round(size)), PixelsPerInchY(), 72);
  lf.FaceName = AName.substr(0, 31);
  lf.EmPixels = PixelsPerInchY() * size / 72;  // as in MakeLogFont
  FFontHandle = std::make_shared<const TQELLinuxFont>(lf);
  if (FDC) {
    FDC->SelectFont(FFontHandle);
    FDC->SetTextColor(ToColorRef(AColor));
  }
  FCurrPixSize = PixelsPerInchY() * size / 72;
  FCurrFont = FFontCache->UpdateFont(FDC, PixelsPerInchY(), FFontHandle, AName);
}

void TQELGDIWin::GetTextMetric()
{
  if (!FCurrFont) {
    FTM = TQELTextmetrics();
    return;
  }
  // Works on a copy, because the cached record must stay em-relative for other sizes. The break
  // character and the italic angle are not lengths and are not scaled.
  FTM = *FCurrFont->GetTM();
  // Scaled to pixels at every size (the 512-pixel limit of the original
  // left large fonts em-relative, which no caller expects).
  const double s = FCurrPixSize;
  FTM.Height *= s;
  FTM.LineHeight *= s;
  FTM.Ascent *= s;
  FTM.Descent *= s;
  FTM.UnderscorePosition *= s;
  FTM.SubscriptSize *= s;
  FTM.SubscriptOffset *= s;
  FTM.SuperscriptSize *= s;
  FTM.SuperscriptOffset *= s;
  // An underscore is at least one pixel thick, so that it does not vanish at small sizes.
  FTM.UnderscoreSize = std::max(1.0, FTM.UnderscoreSize * s);
}

void TQELGDIWin::BeginRow() { FRowCRWidths = 0; }

void TQELGDIWin::TextOutF(double AX, double AY, const std::u16string& AText)
{
  if (!FCurrFont || !FDC) return;
  double w = 0;
  // FRowCRWidths is the extra space justification has already given to this row. TextWidthF leaves
  // that space out, so a later piece is shifted here: three spaces widened by 2 pixels each move
  // the next piece 6 pixels right.
  FCurrFont->TextOut(FDC, FCurrPixSize, RoundPix(AX + FRowCRWidths), RoundPix(FSubSuperOffs + AY), AText, w);
  FRowCRWidths += w;
}

void TQELGDIWin::TextLabel(const std::u16string& AText, int32_t AX, int32_t AY, TQELTextLableStyle AStyle)
{
  FGDIP->TextLabel(AText, AX, AY, AStyle);
}

double TQELGDIWin::TextWidthF(const std::u16string& AText)
{
  if (AText.empty() || !FCurrFont) return 0;
  // Table widths are fractional and need no context. A negative result means a character above
  // 255, and the whole text is then measured with the font itself.
  const double w = FCurrFont->TextWidth(FCurrPixSize, AText);
  if (w >= 0) return w;
  // A character outside the table: the extent of the selected font, in
  // whole pixels.
  const std::shared_ptr<const TQELLinuxFont>& font = FDC && FDC->GetFont() ? FDC->GetFont() : FFontHandle;
  return font ? font->GetTextExtentPoint(AText).cx : 0;
}

double TQELGDIWin::SetTextJustificationF(double ABreakExtra, int32_t ABreakCount)
{
  (void)ABreakCount;
  // The extra is stored in the shared record of the current font, so it must be set after the font
  // is chosen and cleared while the same font is current.
  if (FCurrFont) FCurrFont->FBrkCharExtra = ABreakExtra;
  // Clearing the justification ends the row: what its spaces gained moves
  // no later text (the next row's list number is painted before that row
  // begins).
  if (!(ABreakExtra > 0)) FRowCRWidths = 0;
  return ABreakExtra;
}

void TQELGDIWin::SetTextAlign(TXGDIHorizTextAlign HPos, TXGDIVertTextAlign VPos)
{
  // Horizontal and vertical alignment are separate flags combined into one value. Values not
  // tested for here mean left and top, and without a context the setting is not remembered.
  uint32_t flags;
  if (HPos == xhtaCenter)
    flags = TQELLinuxDC::TA_CENTER;
  else if (HPos == xhtaRight)
    flags = TQELLinuxDC::TA_RIGHT;
  else
    flags = TQELLinuxDC::TA_LEFT | TQELLinuxDC::TA_NOUPDATECP;
  if (VPos == xvtaBaseline)
    flags |= TQELLinuxDC::TA_BASELINE;
  else if (VPos == xvtaBottom)
    flags |= TQELLinuxDC::TA_BOTTOM;
  else
    flags |= TQELLinuxDC::TA_TOP;
  if (FDC) FDC->SetTextAlign(flags);
}

// Searches between 4 and 72 points for a size whose text fills 85 to 100 % of AWidth, and returns
// 8 if none is found. The last font tried stays selected, but FCurrFont and FCurrPixSize are not
// updated, so a font must be set again before text is drawn.
double TQELGDIWin::FitFontSize(const std::u16string& AText, int32_t AWidth)
{
  const int32_t lower = RoundPix(0.85 * AWidth);
  double lo = 4.0, hi = 72.0;
  TQELLinuxLogFont lf;
  if (FDC && FDC->GetFont())
    lf = FDC->GetFont()->GetLogFont();
  else if (FFontHandle)
    lf = FFontHandle->GetLogFont();
  while (lo <= hi) {
    const double mid = (lo + hi) / 2;
    lf.Height = -RoundPix(PixelsPerInchY() * mid / 72);
    // The exact em is cleared so that the height of this trial decides the size.
    lf.EmPixels = 0;
    FFontHandle = std::make_shared<const TQELLinuxFont>(lf);
    if (FDC) FDC->SelectFont(FFontHandle);
    const int32_t extent = FFontHandle->GetTextExtentPoint(AText).cx;
    if (lower <= extent && extent <= AWidth) return mid;
    // Each step moves a bound half a point past the middle, so the loop ends. The first trial is
    // 38 points; if that is too wide, hi becomes 37.5 and the next is 20.75.
    if (extent > AWidth)
      hi = mid - 0.5;
    else
      lo = mid + 0.5;
  }
  return 8.0;
}

// ---- Lines and shapes ---------------------------------------------------------------

void TQELGDIWin::MoveToF(double AX, double AY)
{
  // The unrounded position is recorded even without a context; the context itself gets whole
  // pixels.
  FCurrX = AX;
  FCurrY = AY;
  if (FDC) FDC->MoveTo(RoundPix(AX), RoundPix(AY));
}

void TQELGDIWin::LineToF(double AX, double AY)
{
  FCurrX = AX;
  FCurrY = AY;
  if (FDC) FDC->LineTo(RoundPix(AX), RoundPix(AY));
}

void TQELGDIWin::LineF(double AX1, double AY1, double AX2, double AY2)
{
  // The line goes through both the context's pen and FGDIP's, and the current position ends at the
  // second point.
  MoveToF(AX1, AY1);
  LineToF(AX2, AY2);
  FGDIP->LineF(float(AX1), float(AY1), float(AX2), float(AY2));
}

void TQELGDIWin::RectangleF(double AX1, double AY1, double AX2, double AY2)
{
  // GDI's Rectangle leaves out the right and bottom edges, so 1 is added to include them: corners
  // 10 and 20 cover pixels 10 to 20.
  if (FDC) FDC->Rectangle(RoundPix(AX1), RoundPix(AY1), RoundPix(AX2) + 1, RoundPix(AY2) + 1);
}

void TQELGDIWin::RectOutlineF(double AX1, double AY1, double AX2, double AY2)
{
  if (!FDC) return;
  const int32_t x1 = RoundPix(AX1), y1 = RoundPix(AY1), x2 = RoundPix(AX2), y2 = RoundPix(AY2);
  // Four lines are used because Rectangle would also fill the inside. GDI's LineTo omits its end
  // point, but the last line ends on the start pixel, which the first line has drawn.
  FDC->MoveTo(x1, y1);
  FDC->LineTo(x2, y1);
  FDC->LineTo(x2, y2);
  FDC->LineTo(x1, y2);
  FDC->LineTo(x1, y1);
}

void TQELGDIWin::CircleF(double AX, double AY, double ARadius)
{
  // A radius is turned into the bounding box that the context expects, and each edge is rounded by
  // itself.
  if (FDC) FDC->Ellipse(RoundPix(AX - ARadius), RoundPix(AY - ARadius), RoundPix(AX + ARadius), RoundPix(AY + ARadius));
}

void TQELGDIWin::CircleAlpha(double AX, double AY, double ARadius, double AAlpha, uint32_t AColor)
{
  FGDIP->CircleAlpha(AX, AY, ARadius, AAlpha, AColor);
}

void TQELGDIWin::EllipseF(double AX1, double AY1, double AX2, double AY2)
{
  FGDIP->Ellipse(AX1, AY1, AX2 - AX1, AY2 - AY1);
}

void TQELGDIWin::DrawGrip(int32_t AX, int32_t AY, const TQELGraphicGrip* AGrip) { FGDIP->DrawGrip(AX, AY, AGrip); }

void TQELGDIWin::DrawShape(double AX, double AY, double AXScale, double AYScale, TQELGraphicShape* AGraphic,
                           bool AOutline)
{
  FGDIP->DrawShape(RoundPix(AX), RoundPix(AY), AXScale, AYScale, AGraphic, AOutline);
}

void TQELGDIWin::BitBlt(double, double, void*, double, double, double, double) {}

void TQELGDIWin::BeginClip(double AX1, double AY1, double AX2, double AY2)
{
  // The corners may come in either order. A new clip replaces the one before, so calls do not
  // nest.
  TQELLinuxRect r{RoundPix(AX1), RoundPix(AY1), RoundPix(AX2), RoundPix(AY2)};
  if (r.Right < r.Left) std::swap(r.Left, r.Right);
  if (r.Bottom < r.Top) std::swap(r.Top, r.Bottom);
  FHRgn = r;
  ApplyClipRects();
}

void TQELGDIWin::EndClip()
{
  // A paint rectangle in force stays, and ApplyClipRects then clips to it alone.
  FHRgn.reset();
  ApplyClipRects();
}

void TQELGDIWin::BeginPaintRect(int32_t AX1, int32_t AY1, int32_t AX2, int32_t AY2)
{
  FPaintRect = TQELLinuxRect{std::min(AX1, AX2), std::min(AY1, AY2), std::max(AX1, AX2), std::max(AY1, AY2)};
  ApplyClipRects();
}

void TQELGDIWin::EndPaintRect()
{
  FPaintRect.reset();
  ApplyClipRects();
}

void TQELGDIWin::ApplyClipRects()
{
  // Without a context both rectangles stay recorded, and SetContext applies them later.
  if (!FDC) return;
  if (!FHRgn && !FPaintRect) {
    FDC->SelectClipRect(nullptr);
    return;
  }
  // The clip is worked out anew from both rectangles each time, so ending one brings back the full
  // extent of the other. Clip 10 to 100 with paint 50 to 200 leaves 50 to 100; 10 to 20 with 50 to
  // 60 gives right 20 below left 50, which becomes an empty 50 to 50.
  TQELLinuxRect r = FHRgn ? *FHRgn : *FPaintRect;
  if (FHRgn && FPaintRect) {
    r.Left = std::max(r.Left, FPaintRect->Left);
    r.Top = std::max(r.Top, FPaintRect->Top);
    r.Right = std::min(r.Right, FPaintRect->Right);
    r.Bottom = std::min(r.Bottom, FPaintRect->Bottom);
    // Rectangles that do not meet leave nothing to draw on.
    if (r.Right < r.Left) r.Right = r.Left;
    if (r.Bottom < r.Top) r.Bottom = r.Top;
  }
  FDC->SelectClipRect(&r);
}

void TQELGDIWin::Test()
{
  DoSetFont(u"Arial black", 0, 36);
  GetTextMetric();
  TextOutF(300, 200, u"Sample");
  DoSetFont(u"\u9ED1\u4F53", 0, 36);
  GetTextMetric();
  TextOutF(300, 250, u"Sample");
}

// ---- Pictures ----------------------------------------------------------------------

bool TQELGDIWin::PictureImage(TQELPicture* APicture, TQELBitmap*& ABitmap, TQELLinuxImage& AImage)
{
  // A result of true means the bitmap's scanlines are open, and the caller must call EndScanlines
  // on ABitmap. On false ABitmap is null and there is nothing to close.
  ABitmap = nullptr;
  auto* bmpPicture = dynamic_cast<TQELPictureBMP*>(APicture);
  if (!bmpPicture || !bmpPicture->GetBitmap()) return false;
  TQELBitmap* bmp = bmpPicture->GetBitmap();
  const int32_t w = bmp->GetPixWidth(), h = bmp->GetPixHeight();
  if (w <= 0 || h <= 0 || !bmp->BeginScanlines()) return false;
  ABitmap = bmp;
  AImage.Bits = bmp->GetScanline(0);
  AImage.Width = w;
  AImage.Height = h;
  // The bitmap gives the distance from the end of one row to the start of the next, so the row's
  // own 4 x w bytes are added. With w = 100 and an offset of -800 the stride is -400, for rows
  // stored bottom up.
  AImage.Stride = bmp->GetScanlineOffs() + 4 * w;
  AImage.Premultiplied = true;
  return true;
}

// AY is the bottom edge of the target, not the top: AY = 300 with a height of 100 draws from 200.
// The whole bitmap is scaled into the rectangle.
void TQELGDIWin::DrawF(double AX, double AY, double AWidth, double AHeight, TQELBitmap* ABitmap)
{
  if (!ABitmap) return;
  const int32_t w = ABitmap->GetPixWidth(), h = ABitmap->GetPixHeight();
  if (w <= 0 || h <= 0 || !ABitmap->BeginScanlines()) return;
  TQELLinuxImage image;
  image.Bits = ABitmap->GetScanline(0);
  image.Width = w;
  image.Height = h;
  image.Stride = ABitmap->GetScanlineOffs() + 4 * w;
  // Printing takes the screen's path: the bitmap is drawn on the page too.
  FGDIP->DrawImage(image, RoundPix(AX), RoundPix(AY - AHeight), RoundPix(AWidth), RoundPix(AHeight), 0, 0, w, h);
  ABitmap->EndScanlines();
}

void TQELGDIWin::DrawPlaceholder(double AX, double AY, double AW, double AH)
{
  // The device's brush and pen are changed and not restored, so callers must set their own again
  // afterwards.
  SetBrushColor(0xFFFFFF);
  SetPenColor(0x0000FF);
  SetPenWidthF(2);
  RectangleF(AX, AY, AX + AW, AY + AH);
  MoveToF(AX, AY);
  LineToF(AX + AW, AY + AH);
  MoveToF(AX + AW, AY);
  LineToF(AX, AY + AH);
}

void TQELGDIWin::DrawPict(double AX, double AY, double AW, double AH, TQELPicture* APicture)
{
  if (!APicture) return;
  // Only metafiles are handled here; other formats return without drawing, not even the
  // placeholder.
  if (APicture->FOrigType != aptEMF && APicture->FOrigType != aptWMF) return;
  // The metafile's records are replayed into the picture's rectangle. One
  // that cannot be read shows the placeholder drawn for any
  // picture that cannot be shown; a bad record ends the replay, keeping what was
  // drawn before it.
  std::unique_ptr<TEmfReader> reader;
  // The reader also stays null when there is no context or no stored data, and those cases take
  // the same way out as an unreadable file.
  try {
    if (FDC && APicture->FOrigData) reader = std::make_unique<TEmfReader>(APicture->FOrigData->AsString());
  } catch (const QELException&) {
    reader.reset();
  }
  if (!reader) {
    DrawPlaceholder(AX, AY, AW, AH);
    return;
  }
  try {
    EmfPlayCairo(FDC->GetCairo(), *reader, AX, AY, AW, AH);
  } catch (const QELException&) {
  }
}

void TQELGDIWin::DrawPictAlt(int32_t AX, int32_t AY, TQELGraphicPicture* AGraphic)
{
  if (!AGraphic || !FDC) return;
  TQELBitmap* bmp = nullptr;
  TQELLinuxImage image;
  if (!PictureImage(AGraphic->GetPicture(), bmp, image)) return;
  // The position in points is rounded to pixels before the offset is added.
  const int32_t left = RoundPix(PtToPixXF(AGraphic->FCalcPosLeft)) + AX;
  const int32_t top = RoundPix(PtToPixYF(AGraphic->FCalcPosTop)) + AY;
  const int32_t w = RoundPix(PtToPixXF(AGraphic->GetWidth()));
  const int32_t h = RoundPix(PtToPixYF(AGraphic->GetHeight()));
  const TCropRect src =
      CropRect(image.Width, image.Height, AGraphic->FCropLeft, AGraphic->FCropTop, AGraphic->FCropRight, AGraphic->FCropBottom);
  // An empty crop draws nothing, but the scanlines opened by PictureImage are still closed below.
  if (src.Valid()) FDC->StretchBlt(left, top, w, h, image, src.X, src.Y, src.W, src.H, true);
  bmp->EndScanlines();
}

void TQELGDIWin::DrawSelectedBitmap(TQELGraphicPicture* AGraphic, const TQELGrEditCoords* AGrCoords)
{
  if (!AGraphic || !AGrCoords) return;
  SetPenColor(0x7F7F7F);
  SetPenWidthF(2);
  TQELPicture* picture = AGraphic->GetPicture();
  if (picture && picture->IsBitmap()) {
    TQELBitmap* bmp = nullptr;
    TQELLinuxImage image;
    if (PictureImage(picture, bmp, image)) {
      // Position, size and cropping come from the editing rectangle, not from the values stored in
      // the graphic, so a change in progress is shown before it is applied. Only the mirroring is
      // read from the graphic.
      const TCropRect src = CropRect(image.Width, image.Height, AGrCoords->FCropLeft, AGrCoords->FCropTop,
                                     AGrCoords->FCropRight, AGrCoords->FCropBottom);
      if (src.Valid())
        FGDIP->DrawImage(image, AGrCoords->FX1, AGrCoords->FY1, AGrCoords->GetWidth(), AGrCoords->GetHeight(), src.X,
                         src.Y, src.W, src.H, AGraphic->FFlipX);
      bmp->EndScanlines();
    }
  } else if (picture) {
    DrawPict(AGrCoords->FX1, AGrCoords->FY1, AGrCoords->GetWidth(), AGrCoords->GetHeight(), picture);
  }
  SetPenWidthF(1);
}

void TQELGDIWin::DrawAlpha(double AX, double AY, double AWidth, double AHeight, TQELGraphicPicture* AGraphic,
                           double AAlpha)
{
  if (!AGraphic || !FDC) return;
  TQELBitmap* bmp = nullptr;
  TQELLinuxImage image;
  if (!PictureImage(AGraphic->GetPicture(), bmp, image)) return;
  // The opacity of 0 to 1 becomes 0 to 255: 0.5 gives 127.5, which rounds to 128. An undefined
  // value makes the picture invisible. The whole image is used, without cropping.
  const double a = std::isfinite(AAlpha) ? std::clamp(AAlpha, 0.0, 1.0) : 0.0;
  FDC->AlphaBlend(RoundPix(AX), RoundPix(AY), RoundPix(AWidth), RoundPix(AHeight), image, 0, 0, image.Width,
                  image.Height, uint8_t(RoundPix(a * 255)));
  bmp->EndScanlines();
}

// The caller owns the new bitmap. The result is null for a missing graphic, a picture that is not
// a bitmap, or one without width.
std::unique_ptr<TQELBitmap> TQELGDIWin::MakeBitmap(TQELGraphicPicture* AGraphic)
{
  if (!AGraphic) return nullptr;
  auto* picture = dynamic_cast<TQELPictureBMP*>(AGraphic->GetPicture());
  if (!picture || !picture->GetBitmap() || picture->GetBitmap()->GetPixWidth() <= 0) return nullptr;
  return picture->GetBitmap()->CreateSame();
}

void TQELGDIWin::Draw(int32_t AX, int32_t AY, TQELGraphicObj* AGraphic)
{
  if (!AGraphic) return;
  // Positions are kept in points while AX and AY are pixels, so conversion comes before the
  // addition.
  const int32_t left = RoundPix(PtToPixXF(AGraphic->FCalcPosLeft) + AX);
  const int32_t top = RoundPix(PtToPixYF(AGraphic->FCalcPosTop) + AY);
  const int32_t w = RoundPix(PtToPixXF(AGraphic->GetWidth()));
  const int32_t h = RoundPix(PtToPixYF(AGraphic->GetHeight()));
  // Drawing also writes the pixel position and the rotated size back into the graphic, so these
  // fields hold the values of its latest drawing.
  AGraphic->FPixRotWidth = PixelsPerInchX() / 72.0 * AGraphic->FRotWidth;
  AGraphic->FPixRotHeight = PtToPixYF(AGraphic->FRotHeight);
  AGraphic->FPixAbsX = left;
  AGraphic->FPixAbsY = top;

  auto* rotate = dynamic_cast<TQELGraphicRotate*>(AGraphic);
  if (rotate && rotate->GetAngle() != 0 && std::isfinite(rotate->GetAngle())) {
    TQELLinuxMatrix m;
    // The angle is in radians, negated and turned into degrees as in RotateMatrix, about the
    // centre of the pixel rectangle. The transform must be in place before the drawing below and
    // is removed at the end.
    m.RotateAt(-rotate->GetAngle() * 180.0 / kPi, left + w / 2.0, top + h / 2.0);
    FGDIP->SetTransform(m);
  }

  switch (AGraphic->Type_()) {
    case agtLine: {
      auto* line = static_cast<TQELGraphicLine*>(AGraphic);
      SetPenWidthF(RoundPix(PtToPixXF(line->FStrokeWeight)));
      SetPenColor(line->FStrokeColor);
      LineF(left, top, double(left) + w, double(top) + h);
      break;
    }
    case agtShape: {
      auto* shape = static_cast<TQELGraphicShape*>(AGraphic);
      if (TQELPicture* picture = shape->GetPicture()) {
        if (picture->IsBitmap()) {
          if (auto* bmp = dynamic_cast<TQELPictureBMP*>(picture))
            DrawF(left, double(top) + h, w, h, bmp->GetBitmap());
        } else {
          DrawPict(left, top, w, h, picture);
        }
      } else if (shape->FIsWatermark) {
        // The watermark always uses this font, colour and size. It replaces the device's current
        // font, so text drawn later needs its own font set again.
        DoSetFont(u"Calibri", 0xC0C0C0, 72);
        TextOutF(left, top, shape->FTextPath);
      } else {
        FGDIP->DrawShape(left, top, 1.0, 1.0, shape, false);
      }
      break;
    }
    case agtPicture:
    case agtBarcode: {
      auto* pict = static_cast<TQELGraphicPicture*>(AGraphic);
      // The fill goes first, so that it lies behind the picture and shows through its transparent
      // parts.
      if (pict->FFilled) FGDIP->RectAlpha(left, top, w, h, pict->FFillAlpha, pict->FFillColor);
      bool stroke = true;
      if (AGraphic->Type_() == agtBarcode) {
        SetPaintColor(pict->FFillColor);
        DrawBarcode(left, top, w, h, static_cast<TQELGraphicBarcode*>(AGraphic));
      } else if (TQELPicture* picture = pict->GetPicture()) {
        if (picture->IsBitmap()) {
          if (FAltPictDraw) {
            DrawPictAlt(AX, AY, pict);
            // On this path the picture is drawn without its outline.
            stroke = false;
          } else {
            TQELBitmap* bmp = nullptr;
            TQELLinuxImage image;
            if (PictureImage(picture, bmp, image)) {
              const TCropRect src = CropRect(image.Width, image.Height, pict->FCropLeft, pict->FCropTop,
                                             pict->FCropRight, pict->FCropBottom);
              // Printed pictures take the screen's path: drawn, and flipped as
              // on screen.
              if (src.Valid()) FGDIP->DrawImage(image, left, top, w, h, src.X, src.Y, src.W, src.H, pict->FFlipX);
              bmp->EndScanlines();
            }
          }
        } else {
          DrawPict(left, top, w, h, picture);
        }
      }
      if (stroke && pict->FStroked) {
        const int32_t s = RoundPix(PtToPixXF(pict->FStrokeWeight));
        FGDIP->SetPen(Opaque(pict->FStrokeColor), s, pict->FLineDashStyle, pict->FLineStyle);
        // The outline is moved out by half the pen's width on each side, so that it covers less of
        // the picture: with s = 4, left 100 and w 50 it starts at 98 and is 54 wide. The halves
        // are whole numbers, so s = 3 moves it by 1.
        FGDIP->OutlineRect(left - s / 2, top - s / 2, w + 2 * (s / 2), h + 2 * (s / 2));
        FGDIP->ClearPen();
      }
      break;
    }
    case agtRectangle: {
      auto* rect = static_cast<TQELGraphicRotate*>(AGraphic);
      if (rect->FFilled) {
        // The pen takes the fill colour too, since Rectangle also draws a border; the real outline
        // follows separately, on top of the fill.
        SetPaintColor(rect->FFillColor);
        RectangleF(left, top, double(left) + w, double(top) + h);
      }
      if (rect->FStroked) {
        SetPaintColor(rect->FStrokeColor);
        SetPenWidthF(RoundPix(PtToPixXF(rect->FStrokeWeight)));
        RectOutlineF(left, top, double(left) + w, double(top) + h);
      }
      break;
    }
    case agtHorizLine:
      DrawHorizLine(left, top, static_cast<TQELGraphicHorizLine*>(AGraphic));
      break;
    case agtRoundRect:
    case agtEllipse: {
      auto* shape = static_cast<TQELGraphicRotate*>(AGraphic);
      SetBrushColor(shape->FFillColor);
      SetPenColor(shape->FStrokeColor);
      SetPenWidthF(shape->FStroked ? RoundPix(PtToPixXF(shape->FStrokeWeight)) : 0);
      if (FDC) {
        // A graphic without fill or outline leaves that part out.
        if (!shape->FFilled) FDC->SetBrush(false, FBrush.Color);
        if (!shape->FStroked) FDC->SetPen(TQELLinuxPenStyle::Null, 0, FPen.Color);
        if (AGraphic->Type_() == agtRoundRect) {
          const double arc = static_cast<TQELGraphicRoundRect*>(AGraphic)->GetArcSize();
          // The arc size is a fraction of the shorter side used as a radius, while RoundRect takes
          // the full width of the corner ellipse, hence the doubling. For 200 x 100 and 0.25 the
          // corner is 50, a radius of 25.
          const int32_t corner = int32_t(std::clamp(std::trunc(std::min(w, h) * arc * 2), -1.0e9, 1.0e9));
          FDC->RoundRect(left, top, left + w, top + h, corner, corner);
        } else {
          FDC->Ellipse(left, top, left + w, top + h);
        }
        // The empty brush and pen above went straight to the context and not into FPen and FBrush,
        // so selecting the records again restores the drawing state.
        SelectPen();
        SelectBrush();
      }
      break;
    }
    default:
      break;
  }
  // This runs for each type, rotated or not, so it also ends a transform that RotateMatrix had
  // given to FGDIP.
  FGDIP->ResetTransform();
  SetPenWidthF(1);
}

void TQELGDIWin::DrawF(double AX, double AY, TQELGraphicObj* AGraphic) { Draw(RoundPix(AX), RoundPix(AY), AGraphic); }

// ---- Operations without callers -------------------------------------------------------

void TQELGDIWin::QuarterArc(int32_t AX, int32_t AY, int32_t ARX, int32_t ARY, int32_t AQuadrant)
{
  if (!FDC) return;
  // From one axis point to the next, counter-clockwise on the page.
  const int32_t r = AX + ARX, l = AX - ARX, t = AY - ARY, b = AY + ARY;
  // With centre 100, 100 and radii 50 and 30, quadrant 0 runs from 150, 100 to 100, 70. Numbers
  // other than 1 to 3 are treated as 0.
  int32_t x1 = r, y1 = AY, x2 = AX, y2 = t;  // quadrant 0: right to top
  switch (AQuadrant) {
    case 1:  // bottom to right
      x1 = AX, y1 = b, x2 = r, y2 = AY;
      break;
    case 2:  // left to bottom
      x1 = l, y1 = AY, x2 = AX, y2 = b;
      break;
    case 3:  // top to left
      x1 = AX, y1 = t, x2 = l, y2 = AY;
      break;
    default:
      break;
  }
  FDC->SetArcDirection(false);
  FDC->ArcTo(l, t, r, b, x1, y1, x2, y2);
}

void TQELGDIWin::QuarterArc(int32_t AX1, int32_t AY1, int32_t AX2, int32_t AY2, bool AXDir)
{
  if (!FDC) return;
  // The centre lies on the first point's horizontal (AXDir) or vertical.
  const int32_t cx = AXDir ? AX2 : AX1, cy = AXDir ? AY1 : AY2;
  const int32_t rx = std::abs(AX2 - AX1), ry = std::abs(AY2 - AY1);
  // The sign of the cross product tells which way the short arc turns; as y grows downward, a
  // positive value means clockwise. From 0, 0 to 10, 10 with AXDir the centre is 10, 0 and the
  // product is -100, so the arc runs counter-clockwise. The products are taken in 64 bits to avoid
  // overflow.
  const int64_t cross = int64_t(AX1 - cx) * (AY2 - cy) - int64_t(AY1 - cy) * (AX2 - cx);
  FDC->SetArcDirection(cross > 0);
  FDC->ArcTo(cx - rx, cy - ry, cx + rx, cy + ry, AX1, AY1, AX2, AY2);
  // Puts the direction back to counter-clockwise, so that it does not carry over into later arcs.
  FDC->SetArcDirection(false);
}

void TQELGDIWin::Point(int32_t AX, int32_t AY)
{
  if (FDC) FDC->Ellipse(AX - 3, AY - 3, AX + 3, AY + 3);
}

int32_t TQELGDIWin::GetQuadrant(int32_t ACX, int32_t ACY, int32_t AX, int32_t AY)
{
  // The numbers match those of QuarterArc: 0 upper right, 1 lower right, 2 lower left, 3 upper
  // left, with y growing downward. Points on an axis count as right or below, so the centre itself
  // is in 1.
  if (AX >= ACX) return AY >= ACY ? 1 : 0;
  return AY < ACY ? 3 : 2;
}

// ===== Registration ================================================================

void QELGDIWinRegister()
{
  // The class factory then makes this device for the name TQELGDI, so registration has to run
  // before the first control or component asks for one. Each request gets a new device, owned by
  // the one who asked.
  QELLinuxRegisterClass(u"TQELGDI", [] { return std::make_unique<TQELGDIWin>(); });
}
