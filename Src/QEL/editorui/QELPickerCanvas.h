// The drawing surface of the colour and border pickers.
//
// A picker paints through a TQELPickerCanvas: a device context with an
// origin (0, 0 for a control's own canvas; another point to paint a part
// at its place on a bigger surface). Colours are canvas colours,
// 0x00BBGGRR, like the device context's.
//
// Pens: a solid pen of a width (one pixel at width 1 or less, else a
// square-ended geometric line centred on the path), and StyledLine for the
// dashed geometric pens of the border styles: dash lengths in pixels, on
// and off alternating, the pattern starting at the line's first point, flat
// ends; a horizontal or vertical run of "on" pixels is exactly as long as
// its dash.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/Linux/DeviceContext_Linux.h"

namespace QELPickerCanvas {

// The font the pickers write their captions in (the form's default font:
// 8 points at 96 pixels per inch), shared by all of them.
std::shared_ptr<const TQELLinuxFont> PickerFont(bool ABold = false);

// Canvas order 0x00BBGGRR from 0x00RRGGBB and back (the same exchange).
constexpr uint32_t SwapRB(uint32_t AColor)
{
  return ((AColor & 0xFF) << 16) | (AColor & 0xFF00) | ((AColor >> 16) & 0xFF);
}

class TQELPickerCanvas {
 public:
  // Paints on ADC (not owned; nil paints nothing) with (AOriginX, AOriginY)
  // as the point 0, 0.
  TQELPickerCanvas(TQELLinuxDC* ADC, int32_t AOriginX = 0, int32_t AOriginY = 0);

  TQELLinuxDC* GetDC() const { return FDC; }
  int32_t GetOriginX() const { return FOX; }
  int32_t GetOriginY() const { return FOY; }

  // The pen: colour, width (pixels), solid.
  void SetPenColor(uint32_t AColor) { FPenColor = AColor & 0xFFFFFF; }
  void SetPenWidth(int32_t AWidth) { FPenWidth = AWidth < 1 ? 1 : AWidth; }
  uint32_t GetPenColor() const { return FPenColor; }
  int32_t GetPenWidth() const { return FPenWidth; }
  // A solid brush of AColor; SetBrushClear: a hollow one.
  void SetBrushColor(uint32_t AColor)
  {
    FBrushColor = AColor & 0xFFFFFF;
    FBrushSolid = true;
  }
  void SetBrushClear() { FBrushSolid = false; }
  void SetFontColor(uint32_t AColor) { FFontColor = AColor & 0xFFFFFF; }
  void SetFontBold(bool ABold) { FBold = ABold; }

  // Filled with the brush (when solid) and outlined with the pen; right
  // and bottom edges left out (ARight - 1, ABottom - 1 is the last pixel).
  void Rectangle(int32_t ALeft, int32_t ATop, int32_t ARight, int32_t ABottom);
  // The brush's colour over the rectangle, no outline.
  void FillRect(int32_t ALeft, int32_t ATop, int32_t ARight, int32_t ABottom);
  void MoveTo(int32_t AX, int32_t AY);
  // A pen line from the current point to AX, AY (left out).
  void LineTo(int32_t AX, int32_t AY);
  // Text in the font colour with a transparent background, its top-left
  // corner at AX, AY.
  void TextOut(int32_t AX, int32_t AY, std::u16string_view AText);
  int32_t TextHeight(std::u16string_view AText) const;
  int32_t TextWidth(std::u16string_view AText) const;
  // The dotted focus rectangle: every other pixel of its outline inverted.
  void DrawFocusRect(int32_t ALeft, int32_t ATop, int32_t ARight, int32_t ABottom);
  // A line from AX1, AY1 to AX2, AY2 (left out) AWidth pixels wide with
  // flat ends, in AColor, dashed by ADashes (empty: solid).
  void StyledLine(int32_t AX1, int32_t AY1, int32_t AX2, int32_t AY2, int32_t AWidth, uint32_t AColor,
                  const std::vector<double>& ADashes);

 private:
  TQELLinuxDC* FDC;
  int32_t FOX, FOY;
  int32_t FCurX = 0, FCurY = 0;
  uint32_t FPenColor = 0;
  int32_t FPenWidth = 1;
  uint32_t FBrushColor = 0xFFFFFF;
  bool FBrushSolid = true;
  uint32_t FFontColor = 0;
  bool FBold = false;
};

}  // namespace QELPickerCanvas
