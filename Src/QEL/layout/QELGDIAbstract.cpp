/*
 * Gives the drawing device its shared behaviour: hooks that do little or nothing until a back end
 * overrides them, point and pixel conversion, and lines composed from the pure virtual primitives.
 * Integer forms round or widen their values and pass on to the double forms. Lines up to one pixel
 * wide become strokes in the line colour, while thicker ones become rectangles, which use the fill
 * colour too, so a caller sets both colours first. Dashed lines share FLSCounter across calls, and
 * a new pattern should be preceded by Reset, or it starts wherever the last line stopped.
 */
#include "QEL/layout/QELGDIAbstract.h"

#include <algorithm>

#include "Platform/Math.h"
#include "Platform/QELException.h"
#include "QEL/foundation/QELRootData.h"

TQELGDI::TQELGDI() : FFontData(std::make_unique<TQELFontData>()) {}

TQELGDI::~TQELGDI() = default;

bool TQELGDI::Ready() { return true; }

void TQELGDI::Reset() { FLSCounter = 0; }

void TQELGDI::BeginPrint(void*) { FPrinting = true; }

void TQELGDI::EndPrint() { FPrinting = false; }

void TQELGDI::BeginRow() {}

void TQELGDI::SaveHyperlink(double, double, double, double, const std::u16string&, bool) {}
void TQELGDI::SaveBookmark(double, double, const std::u16string&) {}

void TQELGDI::SetOpacity(uint8_t) {}

intptr_t TQELGDI::Handle() { return 0; }

// ---- Conversions -----------------------------------------------------------

double TQELGDI::PtToPixXF(double APoints) { return PixelsPerInchX() / 72.0 * APoints; }
// A point is 1/72 inch, so at 96 pixels per inch 12 points give 96 / 72 * 12 = 16 pixels.
double TQELGDI::PtToPixYF(double APoints) { return PixelsPerInchY() / 72.0 * APoints; }
double TQELGDI::PtToPixXF_NM(double APoints) { return PtToPixXF(APoints); }
double TQELGDI::PtToPixYF_NM(double APoints) { return PtToPixYF(APoints); }
// Rounds only the final product: 10 points at 96 pixels per inch are 13.33 and become 13, so sums
// of converted parts can differ from the converted sum.
int32_t TQELGDI::PtToPixX(double APoints) { return Round32(PtToPixXF(APoints)); }
int32_t TQELGDI::PtToPixY(double APoints) { return Round32(PtToPixYF(APoints)); }
// Inverse of PtToPixXF without rounding. The resolution is a divisor and must not be 0.
double TQELGDI::PixToPtX(double APixels) { return APixels / PixelsPerInchX() * 72.0; }
double TQELGDI::PixToPtY(double APixels) { return APixels / PixelsPerInchY() * 72.0; }

// ---- Integer forms ---------------------------------------------------------

int32_t TQELGDI::GetPenWidth() { return Round32(GetPenWidthF()); }

int32_t TQELGDI::TextWidth(const std::u16string& AText) { return Round32(TextWidthF(AText)); }

int32_t TQELGDI::SetTextJustification(int32_t ABreakExtra, int32_t ABreakCount)
{
  // The device answers the extra it really set, and the fraction of that answer is lost here. Code
  // that adds up advances precisely should use SetTextJustificationF.
  return Round32(SetTextJustificationF(ABreakExtra, ABreakCount));
}

// ---- Lines -----------------------------------------------------------------

void TQELGDI::LineHoriz(int32_t AX1, int32_t AX2, int32_t AY, int32_t AWidth)
{
  // AY is the top edge of a thick line, which grows downwards.
  if (AWidth > 1)
    Rectangle(AX1, AY, AX2, AY + AWidth);
  else
    LineF(AX1, AY, double(AX2) + 1, AY);
}

void TQELGDI::LineHorizCenter(int32_t AX1, int32_t AX2, int32_t AY, int32_t AWidth)
{
  if (AWidth > 1) {
    // The half width is truncated, so widths 4 and 5 both give h = 2 and the same rectangle from
    // AY - 2 to AY + 2.
    const int32_t h = AWidth / 2;
    Rectangle(AX1, AY - h, AX2, AY + h);
  } else {
    LineF(AX1, AY, double(AX2) + 1, AY);
  }
}

void TQELGDI::LineHorizF(double AX1, double AX2, double AY, double AWidth, bool ABottomLine)
{
  // Edges are rounded to whole pixels one by one instead of rounding the width. With AY = 10.4 and
  // AWidth = 1.5 a bottom line runs from 10 to Round(11.9) = 12. ABottomLine makes the line grow
  // down from AY; otherwise it grows up and ends at AY.
  if (AWidth <= 1) {
    const double y = double(Round(AY));
    LineF(double(Round(AX1)), y, double(Round(AX2)) + 1, y);
  } else if (ABottomLine) {
    RectangleF(double(Round(AX1)), double(Round(AY)), double(Round(AX2)), double(Round(AY + AWidth)));
  } else {
    RectangleF(double(Round(AX1)), double(Round(AY - AWidth)), double(Round(AX2)), double(Round(AY)));
  }
}

void TQELGDI::LineVert(int32_t AY1, int32_t AY2, int32_t AX, int32_t AWidth)
{
  // AX is the right edge here: a thick line grows to the left. DrawBarcode relies on this when it
  // places its first bar.
  if (AWidth > 1)
    Rectangle(AX - AWidth, AY1, AX, AY2);
  else
    LineF(AX, AY1, AX, AY2);
}

void TQELGDI::LineVertCenter(int32_t AY1, int32_t AY2, int32_t AX, int32_t AWidth)
{
  if (AWidth > 1) {
    const int32_t h = AWidth / 2;
    Rectangle(AX - h, AY1, AX + h, AY2);
  } else {
    // Drawn through the pen position, so the current point is left at AX, AY2.
    MoveToF(AX, AY1);
    LineToF(AX, AY2);
  }
}

void TQELGDI::LineVertF(double AY1, double AY2, double AX, double AWidth, bool ARightLine)
{
  // ARightLine makes the line grow right from AX; otherwise it grows left and ends at AX.
  if (AWidth <= 1) {
    const double x = double(Round(AX));
    LineF(x, double(Round(AY1)), x, double(Round(AY2)));
  } else if (ARightLine) {
    RectangleF(double(Round(AX)), double(Round(AY1)), double(Round(AX + AWidth)), double(Round(AY2)));
  } else {
    RectangleF(double(Round(AX - AWidth)), double(Round(AY1)), double(Round(AX)), double(Round(AY2)));
  }
}

namespace {

// Checks a dash pattern and brings the counter back into it.
void StartPattern(const TQELLineStyle& AStyle, int32_t& ACounter)
{
  // Even indexes are dashes and odd ones gaps. With three entries, index 2 would be followed by
  // index 0, two dashes in a row.
  if (AStyle.size() % 2 != 0) throw QELException(u"Invalid line style");
  // The counter may be left over from a longer pattern. For an empty pattern it becomes 0, which
  // is still no valid index, so callers return before reading an entry.
  if (ACounter < 0 || size_t(ACounter) >= AStyle.size()) ACounter = 0;
}

}  // namespace

void TQELGDI::LineHorizStyled(double AX1, double AX2, double AY, double AWidth, const TQELLineStyle& AStyle)
{
  // Pattern {3, 1} from 0 to 10 with the counter at 0 paints 0-3, 4-7 and 8-10, the last dash cut
  // at AX2. The counter then stands at 1, so the next piece starts with the gap; the cut part of a
  // dash is not carried over.
  StartPattern(AStyle, FLSCounter);
  if (AStyle.empty()) return;
  double x = AX1;
  while (x < AX2) {
    const int32_t d = AStyle[size_t(FLSCounter)];
    if (FLSCounter % 2 == 0) {
      // A one-pixel dash is a stroke across the line's thickness, because a rectangle includes its
      // corners and would come out wider.
      if (d == 1)
        LineF(x, AY, x, AY + AWidth);
      else
        RectangleF(x, AY, std::min(x + d, AX2), AY + AWidth);
    }
    // An entry of 0 or less would never advance: every entry moves at least
    // one pixel.
    x += std::max(d, 1);
    if (size_t(++FLSCounter) >= AStyle.size()) FLSCounter = 0;
  }
}

void TQELGDI::LineVertStyled(double AY1, double AY2, double AX, double AWidth, const TQELLineStyle& AStyle)
{
  StartPattern(AStyle, FLSCounter);
  if (AStyle.empty()) return;
  double y = AY1;
  while (y < AY2) {
    const int32_t d = AStyle[size_t(FLSCounter)];
    if (FLSCounter % 2 == 0) {
      if (d == 1)
        LineF(AX, y, AX + AWidth, y);
      else
        RectangleF(AX, y, AX + AWidth, std::min(y + d, AY2));
    }
    // The same one-pixel floor as in LineHorizStyled; without it a pattern of zeros would loop
    // forever.
    y += std::max(d, 1);
    if (size_t(++FLSCounter) >= AStyle.size()) FLSCounter = 0;
  }
}

void TQELGDI::LineHorizWave(int32_t AX1, int32_t AX2, int32_t AY, int32_t AWidth)
{
  // A step of 0 pixels (a tiny width at a small zoom) would never advance.
  const int32_t h = std::max(AWidth / 2, 1);
  // Each round draws back to AY and then out to AY + AWidth. Width 4 gives h = 2 and the points 0,
  // 2, 4, 6 across. The last stroke may end up to h pixels past AX2. The 64-bit x cannot overflow
  // near the end of the int32_t range.
  MoveToF(AX1, AY);
  for (int64_t x = AX1; x <= AX2; x += 2 * int64_t(h)) {
    LineToF(double(x), AY);
    LineToF(double(x + h), double(AY) + AWidth);
  }
}

void TQELGDI::LineHorizWaveSmall(int32_t AX1, int32_t AX2, int32_t AY, int32_t AWidth)
{
  // The step is the full width, not half of it, so strokes slope at 45 degrees and the wave is
  // longer than that of LineHorizWave.
  const int32_t w = std::max(AWidth, 1);
  MoveToF(AX1, AY);
  for (int64_t x = AX1; x <= AX2; x += 2 * int64_t(w)) {
    LineToF(double(x), AY);
    LineToF(double(x + w), double(AY) + AWidth);
  }
}
