/*
 * Draws the pickers' shapes and text on a device context shifted by an origin. Pen, brush and font
 * settings are kept in the object and put on the context again by the drawing calls that use them,
 * so other users of the same context do not disturb them. Coordinates are picker coordinates until
 * the moment of drawing, when FOX and FOY are added.
 */
#include "QEL/editorui/QELPickerCanvas.h"


#include <cmath>
#include <cstdlib>

namespace QELPickerCanvas {

// Each weight is made at its first use and kept for the rest of the run, so callers share one font
// per weight.
std::shared_ptr<const TQELLinuxFont> PickerFont(bool ABold)
{
  static std::shared_ptr<const TQELLinuxFont> normal, bold;
  std::shared_ptr<const TQELLinuxFont>& f = ABold ? bold : normal;
  if (!f) {
    TQELLinuxLogFont lf;
    // 8 * 96 / 72 is 10.67, rounded to 11. The negative sign asks for the character height, not
    // the cell height.
    lf.Height = -11;  // 8 points at 96 pixels per inch
    lf.Weight = ABold ? 700 : 400;
    lf.FaceName = u"Tahoma";
    f = std::make_shared<const TQELLinuxFont>(lf);
  }
  return f;
}

TQELPickerCanvas::TQELPickerCanvas(TQELLinuxDC* ADC, int32_t AOriginX, int32_t AOriginY)
    : FDC(ADC), FOX(AOriginX), FOY(AOriginY)
{
}

void TQELPickerCanvas::Rectangle(int32_t ALeft, int32_t ATop, int32_t ARight, int32_t ABottom)
{
  if (!FDC) return;
  FDC->SetROP2(TQELLinuxDC::R2_COPYPEN);
  FDC->SetPen(TQELLinuxPenStyle::Solid, FPenWidth, FPenColor);
  FDC->SetBrush(FBrushSolid, FBrushColor);
  FDC->Rectangle(ALeft + FOX, ATop + FOY, ARight + FOX, ABottom + FOY);
}

// A hollow brush paints nothing here.
void TQELPickerCanvas::FillRect(int32_t ALeft, int32_t ATop, int32_t ARight, int32_t ABottom)
{
  if (!FDC || !FBrushSolid) return;
  TQELLinuxRect r{ALeft + FOX, ATop + FOY, ARight + FOX, ABottom + FOY};
  FDC->FillRect(r, FBrushColor);
}

void TQELPickerCanvas::MoveTo(int32_t AX, int32_t AY)
{
  FCurX = AX;
  FCurY = AY;
}

// The current point moves even without a device context, so a chain of calls keeps its positions.
// It is stored without the origin.
void TQELPickerCanvas::LineTo(int32_t AX, int32_t AY)
{
  if (FDC) {
    FDC->SetROP2(TQELLinuxDC::R2_COPYPEN);
    FDC->SetPen(TQELLinuxPenStyle::Solid, FPenWidth, FPenColor);
    FDC->MoveTo(FCurX + FOX, FCurY + FOY);
    FDC->LineTo(AX + FOX, AY + FOY);
  }
  FCurX = AX;
  FCurY = AY;
}

void TQELPickerCanvas::TextOut(int32_t AX, int32_t AY, std::u16string_view AText)
{
  if (!FDC) return;
  FDC->SelectFont(PickerFont(FBold));
  FDC->SetBkMode(TQELLinuxDC::TRANSPARENT);
  FDC->SetTextColor(FFontColor);
  FDC->SetTextAlign(TQELLinuxDC::TA_LEFT | TQELLinuxDC::TA_TOP);
  FDC->TextOut(AX + FOX, AY + FOY, AText);
}

// Measures with the font itself, so it works without a device context too.
int32_t TQELPickerCanvas::TextHeight(std::u16string_view AText) const
{
  return PickerFont(FBold)->GetTextExtentPoint(AText).cy;
}

int32_t TQELPickerCanvas::TextWidth(std::u16string_view AText) const
{
  return PickerFont(FBold)->GetTextExtentPoint(AText).cx;
}

void TQELPickerCanvas::DrawFocusRect(int32_t ALeft, int32_t ATop, int32_t ARight, int32_t ABottom)
{
  if (!FDC || ARight <= ALeft || ABottom <= ATop) return;
  // Every other pixel along the outline, counted round from the top-left
  // corner; drawing the same rectangle again restores the pixels.
  auto invert = [this](int32_t x, int32_t y) {
    // 0xFFFFFFFF is the answer for a pixel that cannot be read, such as one outside the surface.
    // White, 0xFFFFFF, becomes 0 and a second pass turns it back.
    uint32_t c = FDC->GetPixel(x + FOX, y + FOY);
    if (c != 0xFFFFFFFF) FDC->SetPixel(x + FOX, y + FOY, ~c & 0xFFFFFF);
  };
  for (int32_t x = ALeft; x < ARight; x += 2) {
    invert(x, ATop);
    // With a height of one pixel the bottom row is the top row, and inverting it again would undo
    // the dots.
    if (ABottom - 1 > ATop) invert(x, ABottom - 1);
  }
  // Starts two pixels down and stops before the bottom row, because the corners belong to the loop
  // above.
  for (int32_t y = ATop + 2; y < ABottom - 1; y += 2) {
    invert(ALeft, y);
    if (ARight - 1 > ALeft) invert(ARight - 1, y);
  }
}

// Takes its own width and colour and leaves the object's pen and current point as they were.
void TQELPickerCanvas::StyledLine(int32_t AX1, int32_t AY1, int32_t AX2, int32_t AY2, int32_t AWidth, uint32_t AColor,
                                  const std::vector<double>& ADashes)
{
  if (!FDC || (AX1 == AX2 && AY1 == AY2)) return;
  if (AWidth < 1) AWidth = 1;
  FDC->SetPen(TQELLinuxPenStyle::Solid, AWidth, AColor);
  if (!ADashes.empty()) {
    std::vector<int32_t> dashes;
    // Dash lengths become whole pixels, halves away from zero: 2.5 becomes 3.
    for (double d : ADashes) dashes.push_back(int32_t(std::lround(d)));
    FDC->SetPenUserDashes(dashes);
  }
  FDC->SetPenEndCap(TQELLinuxPenEndCap::Flat);
  FDC->MoveTo(AX1 + FOX, AY1 + FOY);
  FDC->LineTo(AX2 + FOX, AY2 + FOY);
}

}  // namespace QELPickerCanvas
