// TQELGDIScaled: a device of one resolution painting on a device of another.
#include <cmath>

#include "QEL/foundation/QELGraphicTypes.h"
#include "QEL/foundation/QELGraphics.h"
#include "QEL/foundation/QELRootData.h"
#include "QEL/layout/QELGDIAbstract.h"

// A resolution of zero or less is replaced by 72, so the divisions in SX and SY never have a zero
// divisor. ATarget may be null: the methods test it and then return a default or do nothing on the
// target. FPrinting and FSysOptions are copied here once; after that only BeginPrint and EndPrint
// change FPrinting.
TQELGDIScaled::TQELGDIScaled(TQELGDI* ATarget, int32_t APixelsPerInchX, int32_t APixelsPerInchY)
    : FTarget(ATarget), FPPIX(APixelsPerInchX > 0 ? APixelsPerInchX : 72),
      FPPIY(APixelsPerInchY > 0 ? APixelsPerInchY : 72)
{
  FPrinting = FTarget && FTarget->FPrinting;
  FSysOptions = FTarget ? FTarget->FSysOptions : nullptr;
}

// Target pixels for one pixel of this device: a target of 600 per inch under a device of 96 gives
// 6.25. The ratio is worked out on each call, so it follows a target whose resolution changes.
double TQELGDIScaled::SX()
{
  const double s = FTarget ? double(FTarget->PixelsPerInchX()) / FPPIX : 1.0;
  // GetPenWidthF, TextWidthF and GetTextMetric divide by the scale, so a zero, negative or
  // non-finite ratio must not get out; 1.0 leaves coordinates as they are.
  return std::isfinite(s) && s > 0 ? s : 1.0;
}

double TQELGDIScaled::SY()
{
  const double s = FTarget ? double(FTarget->PixelsPerInchY()) / FPPIY : 1.0;
  return std::isfinite(s) && s > 0 ? s : 1.0;
}

// The far edge of a filled area. When enlarging, one pixel here covers several target pixels and
// the edge must be the last of them: at scale 2 pixel 9 covers 18 and 19, and (9 + 1) * 2 - 1
// gives 19 where plain scaling would stop at 18.
double TQELGDIScaled::EndX(double AX)
{
  const double s = SX();
  return s > 1 ? (AX + 1) * s - 1 : AX * s;
}

double TQELGDIScaled::EndY(double AY)
{
  const double s = SY();
  return s > 1 ? (AY + 1) * s - 1 : AY * s;
}

uint32_t* TQELGDIScaled::GetBitmap() { return FTarget ? FTarget->GetBitmap() : nullptr; }
uint32_t TQELGDIScaled::GetBrushColor() { return FTarget ? FTarget->GetBrushColor() : 0; }
uint32_t TQELGDIScaled::GetFontColor() { return FTarget ? FTarget->GetFontColor() : 0; }
uint32_t TQELGDIScaled::GetPenColor() { return FTarget ? FTarget->GetPenColor() : 0; }
// Divides by the same factor SetPenWidthF multiplies by, so a width reads back in this device's
// pixels: 3 at scale 2 is sent as 6 and returned as 3.
double TQELGDIScaled::GetPenWidthF() { return FTarget ? FTarget->GetPenWidthF() / SX() : 0; }
bool TQELGDIScaled::GetTransparentMode() { return FTarget && FTarget->GetTransparentMode(); }

void TQELGDIScaled::SetBrushColor(uint32_t AColor)
{
  if (FTarget) FTarget->SetBrushColor(AColor);
}

void TQELGDIScaled::SetFontColor(uint32_t AColor)
{
  if (FTarget) FTarget->SetFontColor(AColor);
}

void TQELGDIScaled::SetPaintColor(uint32_t AColor)
{
  if (FTarget) FTarget->SetPaintColor(AColor);
}

void TQELGDIScaled::SetPenColor(uint32_t AColor)
{
  if (FTarget) FTarget->SetPenColor(AColor);
}

// A pen has one width for both directions, so the horizontal scale alone is used.
void TQELGDIScaled::SetPenWidthF(double AWidth)
{
  if (FTarget) FTarget->SetPenWidthF(AWidth * SX());
}

void TQELGDIScaled::SetTransparentMode(bool AValue)
{
  if (FTarget) FTarget->SetTransparentMode(AValue);
}

void TQELGDIScaled::SetPenDotted(bool AValue)
{
  if (FTarget) FTarget->SetPenDotted(AValue);
}

void TQELGDIScaled::SetXorMode(bool AValue)
{
  if (FTarget) FTarget->SetXorMode(AValue);
}

void TQELGDIScaled::DrawGrip(int32_t AX, int32_t AY, const TQELGraphicGrip* AGrip)
{
  if (FTarget) FTarget->DrawGrip(int32_t(std::lround(AX * SX())), int32_t(std::lround(AY * SY())), AGrip);
}

void TQELGDIScaled::DrawSelectedBitmap(TQELGraphicPicture* AGraphic, const TQELGrEditCoords* AGrCoords)
{
  if (!FTarget || !AGrCoords) return;
  // The scaling is done on a local copy, so the caller's coordinates stay in this device's pixels
  // and can be used again.
  TQELGrEditCoords c;
  c.Assign(AGrCoords);
  c.FX1 = int32_t(std::lround(c.FX1 * SX()));
  c.FY1 = int32_t(std::lround(c.FY1 * SY()));
  c.FX2 = int32_t(std::lround(c.FX2 * SX()));
  c.FY2 = int32_t(std::lround(c.FY2 * SY()));
  FTarget->DrawSelectedBitmap(AGraphic, &c);
}

bool TQELGDIScaled::Ready() { return FTarget && FTarget->Ready(); }

void TQELGDIScaled::SetSize(int32_t AWidth, int32_t AHeight)
{
  // The size is remembered in this device's pixels, while the target gets its own: 100 wide at
  // scale 1.5 asks the target for 150.
  FWidth = AWidth;
  FHeight = AHeight;
  if (FTarget)
    FTarget->SetSize(int32_t(std::lround(AWidth * SX())), int32_t(std::lround(AHeight * SY())));
}

void TQELGDIScaled::Reset()
{
  TQELGDI::Reset();
  if (FTarget) FTarget->Reset();
}

void TQELGDIScaled::BeginPrint(void* AHandle)
{
  // The flag is kept here as well as on the target because painters read FPrinting from the device
  // they were given, for instance to choose between saved links and hit areas.
  if (FTarget) FTarget->BeginPrint(AHandle);
  FPrinting = true;
}

void TQELGDIScaled::EndPrint()
{
  if (FTarget) FTarget->EndPrint();
  FPrinting = false;
}

void TQELGDIScaled::BeginMatrix()
{
  if (FTarget) FTarget->BeginMatrix();
}

// Only the rectangle is converted, on a copy; the angle has no unit of length and passes
// unchanged.
void TQELGDIScaled::RotateMatrix(const TQELGrEditCoords* AGrCoords, double AAngle)
{
  if (!FTarget || !AGrCoords) return;
  TQELGrEditCoords c;
  c.Assign(AGrCoords);
  c.FX1 = int32_t(std::lround(c.FX1 * SX()));
  c.FY1 = int32_t(std::lround(c.FY1 * SY()));
  c.FX2 = int32_t(std::lround(c.FX2 * SX()));
  c.FY2 = int32_t(std::lround(c.FY2 * SY()));
  FTarget->RotateMatrix(&c, AAngle);
}

void TQELGDIScaled::EndMatrix()
{
  if (FTarget) FTarget->EndMatrix();
}

void TQELGDIScaled::BeginRow()
{
  if (FTarget) FTarget->BeginRow();
}

void TQELGDIScaled::TextOutF(double AX, double AY, const std::u16string& AText)
{
  if (FTarget) FTarget->TextOutF(AX * SX(), AY * SY(), AText);
}

void TQELGDIScaled::TextLabel(const std::u16string& AText, int32_t AX, int32_t AY, TQELTextLableStyle AStyle)
{
  if (FTarget) FTarget->TextLabel(AText, int32_t(std::lround(AX * SX())), int32_t(std::lround(AY * SY())), AStyle);
}

// The target measures with its own font and the result is brought back, so widths agree with what
// it will paint: 300 target pixels at 6.25 are 48 here.
double TQELGDIScaled::TextWidthF(const std::u16string& AText)
{
  return FTarget ? FTarget->TextWidthF(AText) / SX() : 0;
}

// The extra space is a length and is converted both ways, in and out; the break count is a number
// of places and is not.
double TQELGDIScaled::SetTextJustificationF(double ABreakExtra, int32_t ABreakCount)
{
  if (!FTarget) return 0;
  return FTarget->SetTextJustificationF(ABreakExtra * SX(), ABreakCount) / SX();
}

// The font goes to the target unscaled, and its metrics are read only after that, since they must
// describe the new font. A null AData leaves the current font in place.
void TQELGDIScaled::SetFont(const TQELFontData* AData)
{
  if (!AData) return;
  FFontData->Assign(AData);
  if (FTarget) FTarget->SetFont(AData);
  GetTextMetric();
}

// Copies the target's metrics whole, then brings the vertical ones to this device's pixels: a
// height of 50 at scale 2.5 becomes 20. A metric added to the structure needs its own line here if
// it is a length. Without a target FTM keeps its old values.
void TQELGDIScaled::GetTextMetric()
{
  if (!FTarget) return;
  FTarget->GetTextMetric();
  FTM = FTarget->FTM;
  const double sy = SY();
  FTM.UnderscoreSize /= sy;
  FTM.UnderscorePosition /= sy;
  FTM.SubscriptSize /= sy;
  FTM.SubscriptOffset /= sy;
  FTM.SuperscriptSize /= sy;
  FTM.SuperscriptOffset /= sy;
  FTM.Height /= sy;
  FTM.LineHeight /= sy;
  FTM.Ascent /= sy;
  FTM.Descent /= sy;
}

void TQELGDIScaled::SetTextAlign(TXGDIHorizTextAlign HPos, TXGDIVertTextAlign VPos)
{
  if (FTarget) FTarget->SetTextAlign(HPos, VPos);
}

// The width is converted but the returned size is not, as it is a font size and SetFont passes
// fonts unscaled.
double TQELGDIScaled::FitFontSize(const std::u16string& AText, int32_t AWidth)
{
  return FTarget ? FTarget->FitFontSize(AText, int32_t(std::lround(AWidth * SX()))) : 8.0;
}

// The current point is stored unscaled, with or without a target; LineToF and LineF move it the
// same way.
void TQELGDIScaled::MoveToF(double AX, double AY)
{
  FCurrX = AX;
  FCurrY = AY;
  if (FTarget) FTarget->MoveToF(AX * SX(), AY * SY());
}

void TQELGDIScaled::LineToF(double AX, double AY)
{
  FCurrX = AX;
  FCurrY = AY;
  if (FTarget) FTarget->LineToF(AX * SX(), AY * SY());
}

void TQELGDIScaled::LineF(double AX1, double AY1, double AX2, double AY2)
{
  FCurrX = AX2;
  FCurrY = AY2;
  if (FTarget) FTarget->LineF(AX1 * SX(), AY1 * SY(), AX2 * SX(), AY2 * SY());
}

// The far corner goes through EndX and EndY so that a fill covers the whole of its last pixel when
// enlarged.
void TQELGDIScaled::RectangleF(double AX1, double AY1, double AX2, double AY2)
{
  if (FTarget) FTarget->RectangleF(AX1 * SX(), AY1 * SY(), EndX(AX2), EndY(AY2));
}

void TQELGDIScaled::RectOutlineF(double AX1, double AY1, double AX2, double AY2)
{
  if (FTarget) FTarget->RectOutlineF(AX1 * SX(), AY1 * SY(), AX2 * SX(), AY2 * SY());
}

// One radius takes one scale, the horizontal, so the shape remains a circle even where SX and SY
// differ.
void TQELGDIScaled::CircleF(double AX, double AY, double ARadius)
{
  if (FTarget) FTarget->CircleF(AX * SX(), AY * SY(), ARadius * SX());
}

void TQELGDIScaled::CircleAlpha(double AX, double AY, double ARadius, double AAlpha, uint32_t AColor)
{
  if (FTarget) FTarget->CircleAlpha(AX * SX(), AY * SY(), ARadius * SX(), AAlpha, AColor);
}

void TQELGDIScaled::EllipseF(double AX1, double AY1, double AX2, double AY2)
{
  if (FTarget) FTarget->EllipseF(AX1 * SX(), AY1 * SY(), AX2 * SX(), AY2 * SY());
}

void TQELGDIScaled::DrawF(double AX, double AY, double AWidth, double AHeight, TQELBitmap* ABitmap)
{
  if (FTarget) FTarget->DrawF(AX * SX(), AY * SY(), AWidth * SX(), AHeight * SY(), ABitmap);
}

void TQELGDIScaled::DrawF(double AX, double AY, TQELGraphicObj* AGraphic)
{
  if (!FTarget || !AGraphic) return;
  // The target places the graphic from its size in points at its own
  // resolution and records where, in its pixels: those records are turned
  // back into this device's pixels, which the painters work in.
  const double sx = SX(), sy = SY();
  FTarget->DrawF(AX * sx, AY * sy, AGraphic);
  AGraphic->FPixAbsX /= sx;
  AGraphic->FPixAbsY /= sy;
  AGraphic->FPixRotWidth /= sx;
  AGraphic->FPixRotHeight /= sy;
}

// Only the position is converted; AXScale and AYScale are factors, not lengths, and pass as given.
void TQELGDIScaled::DrawShape(double AX, double AY, double AXScale, double AYScale, TQELGraphicShape* AGraphic,
                              bool AOutline)
{
  if (FTarget) FTarget->DrawShape(AX * SX(), AY * SY(), AXScale, AYScale, AGraphic, AOutline);
}

void TQELGDIScaled::BitBlt(double AX, double AY, void* AContext, double AX1, double AY1, double AX2, double AY2)
{
  if (FTarget)
    FTarget->BitBlt(AX * SX(), AY * SY(), AContext, AX1 * SX(), AY1 * SY(), AX2 * SX(), AY2 * SY());
}

void TQELGDIScaled::BeginClip(double AX1, double AY1, double AX2, double AY2)
{
  if (FTarget) FTarget->BeginClip(AX1 * SX(), AY1 * SY(), AX2 * SX(), AY2 * SY());
}

void TQELGDIScaled::EndClip()
{
  if (FTarget) FTarget->EndClip();
}

void TQELGDIScaled::SaveHyperlink(double AX1, double AY1, double AX2, double AY2, const std::u16string& AAddress,
                                  bool AIsURL)
{
  if (FTarget) FTarget->SaveHyperlink(AX1 * SX(), AY1 * SY(), AX2 * SX(), AY2 * SY(), AAddress, AIsURL);
}

void TQELGDIScaled::SaveBookmark(double AX, double AY, const std::u16string& AName)
{
  if (FTarget) FTarget->SaveBookmark(AX * SX(), AY * SY(), AName);
}

void TQELGDIScaled::SetOpacity(uint8_t AValue)
{
  if (FTarget) FTarget->SetOpacity(AValue);
}

intptr_t TQELGDIScaled::Handle() { return FTarget ? FTarget->Handle() : 0; }
