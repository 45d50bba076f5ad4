// TQELGDIPlusWin: the anti-aliased, transparent and rotated drawing of the
// device, on the GDI+ stand-in of the platform layer.
#include "QEL/windows/QELGDI_Win.h"

#include <algorithm>
#include <cmath>

#include "Platform/Math.h"
#include "Platform/QELException.h"
#include "QEL/foundation/QELGraphicTypes.h"
#include "QEL/foundation/QELRootData.h"

namespace {

constexpr double kPiPlus = 3.14159265358979323846;

// Turns NaN and infinities into 0 and limits the rest to plus or minus 1e9, because converting a
// double outside the int32 range is undefined in C++.
int32_t RoundPlus(double AValue)
{
  if (!std::isfinite(AValue)) return 0;
  return int32_t(Round(std::clamp(AValue, -1.0e9, 1.0e9)));
}

// GDI's MulDiv (rounded; -1 for a zero divisor or a result beyond 32 bits).
int32_t MulDivPlus(int32_t A, int32_t B, int32_t C)
{
  if (C == 0) return -1;
  // The product is formed in double, so it may pass 32 bits on the way: 100000 * 100000 / 50000
  // gives 200000 although the product is 10000000000. Halves go away from zero, 2.5 to 3 and -2.5
  // to -3.
  const double q = std::round(double(A) * double(B) / double(C));
  if (q > 2147483647.0 || q < -2147483648.0) return -1;
  return int32_t(q);
}

// Builds an ARGB value from an opacity of 0 to 1 and the low 24 bits of AColor; the top byte of
// AColor is dropped. Opacity 0.2 gives 0.2 * 255 = 51, so 0x123456 becomes 0x33123456. A
// non-finite opacity counts as fully transparent.
uint32_t AlphaColor(double AAlpha, uint32_t AColor)
{
  const double a = std::isfinite(AAlpha) ? std::clamp(AAlpha, 0.0, 1.0) : 0.0;
  return (uint32_t(RoundPlus(a * 255)) << 24) | (AColor & 0xFFFFFF);
}

}  // namespace

TQELGDIPlusWin::TQELGDIPlusWin(TQELGDIWin* AGDI) : FGDI(AGDI)
{
  // These are starting values for use before SetPen and SetFont. FFontRect serves TextRect and
  // TextLabel and is not touched by SetFont, which replaces FFont, the font of TextOut and
  // TextWidth.
  FPen.Color = 0xFF7F7F7F;
  FPen.Width = 1;
  FFontRect.Family = u"Calibri";
  FFontRect.SizePoints = 8;
  FFontRect.Bold = true;
  FFont.Family = u"Arial";
  FFont.SizePoints = 10;
}

TQELGDIPlusWin::~TQELGDIPlusWin() = default;

// Binds the drawing to a device context, or unbinds it for null. While FGDIP is empty the drawing
// methods return without effect, so callers need no check of their own. The matrix goes back to
// its default here, so a transform has to be set after this call.
void TQELGDIPlusWin::SetDC(TQELLinuxDC* ADC)
{
  // The old graphics object goes before the new one is made, so two of them never exist side by
  // side.
  FGDIP.reset();
  FMatrix = TQELLinuxMatrix();
  if (ADC) {
    FGDIP = std::make_unique<TQELLinuxGraphics>(ADC);
    FGDIP->SetSmoothing(true);
  }
}

void TQELGDIPlusWin::SetTransform(const TQELLinuxMatrix& AMatrix)
{
  // The matrix is remembered even when there is no graphics object to receive it.
  FMatrix = AMatrix;
  if (FGDIP) FGDIP->SetTransform(AMatrix);
}

void TQELGDIPlusWin::ResetTransform()
{
  FMatrix = TQELLinuxMatrix();
  if (FGDIP) FGDIP->ResetTransform();
}

// ---- Pens, brushes, fonts -------------------------------------------------------------

void TQELGDIPlusWin::SetPen(uint32_t AARGB, double AWidth)
{
  // Changes colour and width alone. Dash pattern, compound array and join stay as an earlier call
  // left them; ClearPen removes those.
  FPen.Color = AARGB;
  FPen.Width = AWidth;
}

// Adds dash and stripe patterns to the plain pen. Solid and single assign nothing, so a caller
// that wants a plain line must start from a cleared pen, as DrawShape makes sure by clearing it
// when it ends.
void TQELGDIPlusWin::SetPen(uint32_t AARGB, double AWidth, TQELGrLineDashStyle ADashStyle,
                            TQELGrCompoundLineStyle ACompoundStyle)
{
  SetPen(AARGB, AWidth);
  FPen.RoundJoin = true;
  // The entries are lengths of dash and gap in turn: {4, 3, 1, 3} is a dash of 4, a gap of 3, a
  // dot of 1 and a gap of 3, then it repeats.
  switch (ADashStyle) {
    case agldsRoundDot: FPen.DashPattern = {1, 1}; break;
    case agldsSquareDot: FPen.DashPattern = {3, 1}; break;
    case agldsDash: FPen.DashPattern = {4, 3}; break;
    case agldsDashDot: FPen.DashPattern = {4, 3, 1, 3}; break;
    case agldsLongDash: FPen.DashPattern = {8, 3}; break;
    case agldsLongDashDot: FPen.DashPattern = {8, 3, 1, 3}; break;
    case agldsLongDashDotDot: FPen.DashPattern = {8, 3, 1, 3, 1, 3}; break;
    case agldsSolid: break;  // the pen keeps its pattern
  }
  // The entries are pairs of start and end positions across the pen's width, as fractions of it.
  // {0, 0.5, 0.75, 1} paints the first half and the last quarter, which makes one thick and one
  // thin stripe with a gap of a quarter between them.
  switch (ACompoundStyle) {
    case agclsDouble: FPen.CompoundArray = {0, 0.333, 0.666, 1}; break;
    case agclsThickThin: FPen.CompoundArray = {0, 0.5, 0.75, 1}; break;
    case agclsThinThick: FPen.CompoundArray = {0, 0.25, 0.5, 1}; break;
    case agclsTri: FPen.CompoundArray = {0, 0.18, 0.3, 0.7, 0.82, 1}; break;
    case agclsSingle: break;  // the pen keeps its compound array
  }
}

void TQELGDIPlusWin::ClearPen() { FPen = TQELLinuxPen(); }

void TQELGDIPlusWin::SetBrush(uint32_t AARGB) { FBrush = AARGB; }

void TQELGDIPlusWin::SetFont(const TQELFontData* AData, int32_t APPIY)
{
  (void)APPIY;
  // Without font data the previous font and text colour stay in force.
  if (!AData) return;
  // Starting from a fresh font keeps settings of the previous one from leaking into fields that
  // are not assigned below.
  FFont = TQELLinuxGdipFont();
  FFont.Family = AData->FName;
  FFont.SizePoints = AData->FSize;
  FFont.Bold = AData->FBold;
  FFont.Italic = AData->FItalic;
  FFont.Strikeout = AData->FStrikeOut;
  // The top byte of the stored colour is replaced by FF, so text set up here is drawn opaque.
  FFontBrush = 0xFF000000u | (AData->FColor & 0xFFFFFF);
}

// ---- Simple shapes --------------------------------------------------------------------

void TQELGDIPlusWin::Line(int32_t AX1, int32_t AY1, int32_t AX2, int32_t AY2)
{
  if (FGDIP) FGDIP->DrawLine(FPen, AX1, AY1, AX2, AY2);
}

void TQELGDIPlusWin::LineF(float AX1, float AY1, float AX2, float AY2)
{
  if (FGDIP) FGDIP->DrawLine(FPen, AX1, AY1, AX2, AY2);
}

void TQELGDIPlusWin::Rect(double AX, double AY, double AW, double AH)
{
  if (FGDIP) FGDIP->FillRectangle(FBrush, AX, AY, AW, AH);
}

void TQELGDIPlusWin::OutlineRect(double AX, double AY, double AW, double AH)
{
  if (FGDIP) FGDIP->DrawRectangle(FPen, AX, AY, AW, AH);
}

void TQELGDIPlusWin::Ellipse(double AX, double AY, double AW, double AH)
{
  if (!FGDIP) return;
  // The fill comes first; the other way round it would cover the inner half of the outline.
  FGDIP->FillEllipse(FBrush, AX, AY, AW, AH);
  FGDIP->DrawEllipse(FPen, AX, AY, AW, AH);
}

void TQELGDIPlusWin::RectAlpha(double AX, double AY, double AW, double AH, double AAlpha, uint32_t AColor)
{
  if (FGDIP) FGDIP->FillRectangle(AlphaColor(AAlpha, AColor), AX, AY, AW, AH);
}

void TQELGDIPlusWin::CircleAlpha(double AX, double AY, double ARadius, double AAlpha, uint32_t AColor)
{
  // AX and AY are the corner of the bounding box and ARadius is its full width and height, so a
  // value of 10 draws a circle 10 units across.
  if (FGDIP) FGDIP->FillEllipse(AlphaColor(AAlpha, AColor), AX, AY, ARadius, ARadius);
}

// Lays a translucent black or white sheet over the area between two corners. Level 0.2 gives black
// with alpha 255 - 102 = 153, level 0.8 gives white with alpha 510 * 0.3 = 153, and 0.5 leaves the
// picture unchanged.
void TQELGDIPlusWin::BrightenRect(double ALevel, double AX1, double AY1, double AX2, double AY2)
{
  if (!FGDIP) return;
  // A non-finite level falls back to 0.5, the neutral value, rather than blackening or whitening
  // the area.
  const double level = std::isfinite(ALevel) ? std::clamp(ALevel, 0.0, 1.0) : 0.5;
  uint32_t color;
  if (level <= 0.5)
    color = uint32_t(RoundPlus(255 - 510 * level)) << 24;  // darkening with black, none at 0.5
  else
    color = (uint32_t(RoundPlus(510 * (level - 0.5))) << 24) | 0xFFFFFF;  // lightening with white
  // FillRectangle wants a size, so the second corner is converted to width and height.
  FGDIP->FillRectangle(color, AX1, AY1, AX2 - AX1, AY2 - AY1);
}

void TQELGDIPlusWin::DrawImage(const TQELLinuxImage& ABMP, double AX, double AY, double AW, double AH, double ACX,
                               double ACY, double ACW, double ACH, bool AFlipX)
{
  if (FGDIP) FGDIP->DrawImage(ABMP, AX, AY, AW, AH, ACX, ACY, ACW, ACH, AFlipX);
}

// ---- Text ------------------------------------------------------------------------------

void TQELGDIPlusWin::TextOut(const std::u16string& AText, double AX, double AY)
{
  if (FGDIP) FGDIP->DrawString(AText, FFont, FFontBrush, AX, AY, true);
}

double TQELGDIPlusWin::TextWidth(const std::u16string& AText)
{
  if (!FGDIP) {
    // Measuring works without a device context too: a temporary graphics object on a null context
    // stands in, so text can be laid out before SetDC.
    TQELLinuxGraphics measure(nullptr);
    return measure.MeasureString(AText, FFont, false).Width;
  }
  return FGDIP->MeasureString(AText, FFont, false).Width;
}

void TQELGDIPlusWin::TextRect(const std::u16string& AText, double AX, double AY, double AW, double AH)
{
  if (!FGDIP) return;
  FGDIP->FillRectangle(0xFFFFFFFF, AX, AY, AW, AH);
  // A local pen with default settings draws the frame, so FPen is left as the caller set it;
  // TextLabel, by contrast, changes FPen.
  TQELLinuxPen black;
  FGDIP->DrawRectangle(black, AX, AY, AW, AH);
  FGDIP->DrawStringCentred(AText, FFontRect, 0xFF000000, AX, AY, AW, AH);
}

// Draws a filled label with centred text beside the point AX, AY. The box is measured from the
// text, with a tenth added to the width as a margin, and AStyle decides on which side of the point
// it lies.
void TQELGDIPlusWin::TextLabel(const std::u16string& AText, int32_t AX, int32_t AY, TQELTextLableStyle AStyle)
{
  if (!FGDIP) return;
  const TQELLinuxSizeF size = FGDIP->MeasureString(AText, FFontRect, false);
  const double w = size.Width * 1.1, h = size.Height;
  double left, top;
  // For text 50 wide and 10 high the box is 55 by 10. The vertical style puts it 4 to the right
  // and centred on AY, the rotate style 4 to the right with its bottom 4 above AY, and the
  // horizontal style centred on AX and 4 below.
  switch (AStyle) {
    case atlsVertLeft:
      left = AX + 0.4 * h;
      top = AY - h / 2;
      break;
    case atlsRotate:
      left = AX + 0.4 * h;
      top = AY - 1.4 * h;
      break;
    case atlsHorizBottom:
    default:
      left = AX - w / 2;
      top = AY + 0.4 * h;
      break;
  }
  FGDIP->FillRectangle(0xFF000000, left, top, w, h);
  FPen.Color = 0xFF7F7F7F;
  FPen.Width = 1;
  FGDIP->DrawRectangle(FPen, left, top, w, h);
  FGDIP->DrawStringCentred(AText, FFontRect, 0xFFFFFFFF, left, top, w, h);
}

// ---- Grips and handles ------------------------------------------------------------------

void TQELGDIPlusWin::DrawGrip(int32_t AX, int32_t AY, const TQELGraphicGrip* AGrip)
{
  if (!FGDIP || !AGrip) return;
  // The grip's own position is relative to the graphic's corner AX, AY. The point px, py is the
  // grip's centre, and the box starts out as 8 by 8 around it.
  const double px = double(AX) + AGrip->OrigX, py = double(AY) + AGrip->OrigY;
  double bx = px - 4, by = py - 4, bs = 8;
  // Small squares are 6 wide, and the shift of 3 is half of that, so the box ends up with its edge
  // on the border: for the north grip it covers py to py + 6.
  if (AGrip->Style == aggsSmallSquare) {
    bs = 6;
    bx = px - 3;
    by = py - 3;
    // Moved 3 pixels toward the inside of the graphic.
    switch (AGrip->Hit) {
      case aghN: by += 3; break;
      case aghS: by -= 3; break;
      case aghE: bx -= 3; break;
      case aghW: bx += 3; break;
      case aghNW: bx += 3, by += 3; break;
      case aghNE: bx -= 3, by += 3; break;
      case aghSW: bx += 3, by -= 3; break;
      case aghSE: bx -= 3, by -= 3; break;
      default: break;
    }
  }
  // Shared pen for the styles below; the crop style overrides it with a thin black one.
  FPen.Color = 0xFF7F7F7F;
  FPen.Width = 2;
  switch (AGrip->Style) {
    case aggsSquare:
      FBrush = 0xFFA6CAF0;
      FGDIP->FillRectangle(FBrush, bx, by, bs, bs);
      FGDIP->DrawRectangle(FPen, bx, by, bs, bs);
      break;
    case aggsSmallSquare:
      FBrush = 0xFF668AB0;
      FGDIP->FillRectangle(FBrush, bx, by, bs, bs);
      break;
    case aggsRound:
      // The rotate grip is tied to the graphic by a vertical line from its centre to the height
      // AY. The line is drawn before the circle, so the circle covers its end.
      if (AGrip->Hit == aghRotate) {
        FBrush = 0xFF00FF00;
        FGDIP->DrawLine(FPen, px, py, px, AY);
      } else {
        FBrush = 0xFFA6CAF0;
      }
      FGDIP->FillEllipse(FBrush, bx, by, bs, bs);
      FGDIP->DrawEllipse(FPen, bx, by, bs, bs);
      break;
    case aggsCrop:
      FPen.Color = 0xFF000000;
      FPen.Width = 1;
      // The crop bar runs along the edge it moves: horizontal for north and south, vertical for
      // the other hits, reaching 16 to each side of the centre.
      if (AGrip->Hit == aghN || AGrip->Hit == aghS)
        FGDIP->DrawLine(FPen, px - 16, py, px + 16, py);
      else
        FGDIP->DrawLine(FPen, px, py - 16, px, py + 16);
      FBrush = 0xFFAF0000;
      FGDIP->FillRectangle(FBrush, bx, by, bs, bs);
      FGDIP->DrawRectangle(FPen, bx, by, bs, bs);
      break;
    case aggsAdjust:
      break;
  }
  // Puts back the width alone; the colour of FPen and FBrush keep the values set for this grip.
  FPen.Width = 1;
}

void TQELGDIPlusWin::DrawHandle(int32_t AX, int32_t AY, const TQELGraphicHandle* AHandle)
{
  if (!FGDIP || !AHandle) return;
  FPen.Color = 0xFF7F7F7F;
  FPen.Width = 2;
  FBrush = 0xFFFF00FF;
  // The 8 by 8 box is centred on the handle: with AX 100 and FOrigX 10 it covers 106 to 114.
  const double x = double(AX) + AHandle->FOrigX - 4, y = double(AY) + AHandle->FOrigY - 4;
  FGDIP->FillRectangle(FBrush, x, y, 8, 8);
  FGDIP->DrawRectangle(FPen, x, y, 8, 8);
  FPen.Width = 1;
}

// ---- Path pieces of shapes --------------------------------------------------------------

TQELLinuxPointF TQELGDIPlusWin::Arc(TQELLinuxPath& APath, double AX1, double AY1, double AX2, double AY2, double AX3,
                                    double AY3, double AX4, double AY4, bool CW)
{
  // The first two points are corners of the ellipse's bounding box. The third and fourth give just
  // the directions in which the arc begins and ends, so they need not lie on the ellipse.
  const double cx = (AX1 + AX2) / 2, cy = (AY1 + AY2) / 2;
  // Angles of the two radials in mathematical orientation (y up).
  const double a1 = std::atan2(cy - AY3, AX3 - cx) * 180 / kPiPlus;
  const double a2 = std::atan2(cy - AY4, AX4 - cx) * 180 / kPiPlus;
  // AddArc counts clockwise as positive because y grows downwards, hence the changed sign. From
  // the right (0 degrees) to the top (90), d is 90: counter-clockwise this is a sweep of -90,
  // clockwise the long way round of 270. A negative d is first brought into the right turn.
  const double d = a2 - a1;
  double sweep;
  if (CW)
    sweep = d < 0 ? -d : 360 - d;
  else
    sweep = d < 0 ? -(d + 360) : -d;
  // 360 - a1 turns the mathematical angle into a clockwise one: 90, straight up, becomes 270.
  APath.AddArc(AX1, AY1, std::abs(AX2 - AX1), std::abs(AY2 - AY1), 360 - a1, sweep);
  TQELLinuxPointF end{AX4, AY4};
  // The fourth point may lie off the ellipse, so the end is taken from the path itself; the next
  // segment must go on from there or a gap would show.
  APath.GetLastPoint(end);
  return end;
}

void TQELGDIPlusWin::EllipticalQudrantX(TQELLinuxPath& APath, double AX1, double AY1, double AX2, double AY2)
{
  const double rx = std::abs(AX2 - AX1), ry = std::abs(AY2 - AY1);
  // With no extent in one direction there is no ellipse to follow, and a straight line still takes
  // the path to the end point.
  if (rx == 0 || ry == 0) {
    APath.AddLine(AX1, AY1, AX2, AY2);
    return;
  }
  // Centred at (AX1, AY2), leaving the start point horizontally.
  const double start = AY1 > AY2 ? 90 : -90;
  // The sign of the sweep selects the quarter that ends at the second point. From (0, 0) to (10,
  // 20) the centre is (0, 20), the start angle -90 and the sweep 90, which ends at angle 0, that
  // is (10, 20).
  double sweep;
  if (start < 0)
    sweep = AX2 > AX1 ? 90 : -90;
  else
    sweep = AX2 > AX1 ? -90 : 90;
  APath.AddArc(AX1 - rx, AY2 - ry, 2 * rx, 2 * ry, start, sweep);
}

void TQELGDIPlusWin::EllipticalQudrantY(TQELLinuxPath& APath, double AX1, double AY1, double AX2, double AY2)
{
  const double rx = std::abs(AX2 - AX1), ry = std::abs(AY2 - AY1);
  if (rx == 0 || ry == 0) {
    APath.AddLine(AX1, AY1, AX2, AY2);
    return;
  }
  // Centred at (AX2, AY1), leaving the start point vertically.
  const double start = AX1 < AX2 ? 180 : 0;
  // From (0, 20) to (10, 0) the centre is (10, 20), the start angle 180 and the sweep 90, which
  // ends at 270 degrees, that is (10, 0).
  double sweep;
  if (start > 0)
    sweep = AY2 < AY1 ? 90 : -90;
  else
    sweep = AY2 > AY1 ? 90 : -90;
  APath.AddArc(AX2 - rx, AY1 - ry, 2 * rx, 2 * ry, start, sweep);
}

// Runs through the path commands of a shape type and collects figures in APath, calling APaint
// whenever a set of them is complete. AMap converts shape coordinates, so no scaling is done here.
// APaint must read the same path object that is passed as APath, and it must do so during the
// call, since the path is emptied right after.
void TQELGDIPlusWin::BuildShapePath(const TQELShapeType* AType, TQELLinuxPointF AOrigin, const TShapePathMap& AMap,
                                    TQELLinuxPath& APath, const std::function<void(bool AFill, bool AStroke)>& APaint)
{
  if (!AType || !AType->FPath) return;
  TQELLinuxPath& path = APath;
  const auto& value = AMap.Value;
  const auto& relX = AMap.RelX;
  const auto& relY = AMap.RelY;
  const auto& point = AMap.Point;
  const TQELShapeType* type = AType;
  bool fill = true, stroke = true;
  // The current point is tracked apart from the path because it has to outlive path.Reset and
  // moves. figureStart is the point to which a close command returns.
  TQELLinuxPointF cur = AOrigin;
  TQELLinuxPointF figureStart = cur;
  auto paint = [&] {
    if (!path.IsEmpty()) APaint(fill, stroke);
    path.Reset();
  };
  // A segment that continues from the current point; after a move the
  // current point opens the figure.
  auto joinFromCurrent = [&] {
    TQELLinuxPointF last;
    if (!path.GetLastPoint(last)) {
      path.StartFigure();
      // The zero-length line puts the current point into the path, so that a curve or arc added
      // next is connected to it.
      path.AddLine(cur.X, cur.Y, cur.X, cur.Y);
      figureStart = cur;
    }
  };

  const int32_t itemCount = type->FPath->Count();
  // An unknown command ends the walk, but what was collected before it is still painted after the
  // loop.
  bool stop = false;
  for (int32_t k = 0; k < itemCount && !stop; ++k) {
    const TQELGrShapePathItem* item = type->FPath->GetItems(k);
    if (!item) continue;
    const TQELGrShapePathCoords* coords = item->FCoords.get();
    // Without coordinates n is 0, and that keeps at() from being called on a null list.
    const int32_t n = coords ? coords->Count() : 0;
    auto at = [coords](int32_t i) { return coords->GetItems(i); };
    switch (item->FCommand) {
      case agspcMoveTo:
        for (int32_t i = 0; i < n; ++i) {
          cur = point(at(i));
          path.StartFigure();
          figureStart = cur;
        }
        break;
      case agspcLineTo:
        for (int32_t i = 0; i < n; ++i) {
          const TQELLinuxPointF p = point(at(i));
          joinFromCurrent();
          path.AddLine(cur.X, cur.Y, p.X, p.Y);
          cur = p;
        }
        break;
      case agspcCurveTo:
        // Works on complete groups of three points; of five points the last two are ignored.
        for (int32_t i = 0; i + 2 < n; i += 3) {
          const TQELLinuxPointF p1 = point(at(i)), p2 = point(at(i + 1)), p3 = point(at(i + 2));
          joinFromCurrent();
          path.AddBezier(cur.X, cur.Y, p1.X, p1.Y, p2.X, p2.Y, p3.X, p3.Y);
          cur = p3;
        }
        break;
      case agspcRelMoveTo:  // VML's relative line
        for (int32_t i = 0; i < n; ++i) {
          // Each offset counts from the point reached before it: from (10, 10) the offsets (5, 0)
          // and (0, 5) lead to (15, 10) and (15, 15). relX and relY are used because point would
          // add the shape's origin again.
          const TQELLinuxPointF p{cur.X + relX(at(i)->FX), cur.Y + relY(at(i)->FY)};
          joinFromCurrent();
          path.AddLine(cur.X, cur.Y, p.X, p.Y);
          cur = p;
        }
        break;
      case agspcRelLineTo:  // VML's relative move: a new figure, the path goes on
        for (int32_t i = 0; i < n; ++i) {
          cur = {cur.X + relX(at(i)->FX), cur.Y + relY(at(i)->FY)};
          path.StartFigure();
          figureStart = cur;
        }
        break;
      case agspcRelCurveTo:
        for (int32_t i = 0; i + 2 < n; i += 3) {
          // All three points are relative to the start of the segment, so cur must not move until
          // the curve has been added.
          const TQELLinuxPointF p1{cur.X + relX(at(i)->FX), cur.Y + relY(at(i)->FY)};
          const TQELLinuxPointF p2{cur.X + relX(at(i + 1)->FX), cur.Y + relY(at(i + 1)->FY)};
          const TQELLinuxPointF p3{cur.X + relX(at(i + 2)->FX), cur.Y + relY(at(i + 2)->FY)};
          joinFromCurrent();
          path.AddBezier(cur.X, cur.Y, p1.X, p1.Y, p2.X, p2.Y, p3.X, p3.Y);
          cur = p3;
        }
        break;
      case agspcQuadraticBezier: {
        // Control points with on-curve points halfway between them; the
        // last point ends the curve. Drawn as cubic segments.
        if (n == 0) break;
        joinFromCurrent();
        std::vector<TQELLinuxPointF> pts;
        for (int32_t i = 0; i < n; ++i) pts.push_back(point(at(i)));
        if (pts.size() == 1) {
          path.AddLine(cur.X, cur.Y, pts[0].X, pts[0].Y);
          cur = pts[0];
          break;
        }
        // Of the points A, B, C the first segment uses A as control point and ends halfway between
        // A and B, the second uses B and ends at C.
        for (size_t i = 0; i + 1 < pts.size(); ++i) {
          const TQELLinuxPointF c = pts[i];
          const TQELLinuxPointF e = i + 2 == pts.size()
                                        ? pts[i + 1]
                                        : TQELLinuxPointF{(pts[i].X + pts[i + 1].X) / 2, (pts[i].Y + pts[i + 1].Y) / 2};
          // A quadratic curve equals the cubic whose control points lie two thirds of the way from
          // each end to the quadratic one. From (0, 0) by (3, 3) to (6, 0) these are (2, 2) and
          // (4, 2).
          path.AddBezier(cur.X, cur.Y, cur.X + 2.0 / 3 * (c.X - cur.X), cur.Y + 2.0 / 3 * (c.Y - cur.Y),
                         e.X + 2.0 / 3 * (c.X - e.X), e.Y + 2.0 / 3 * (c.Y - e.Y), e.X, e.Y);
          cur = e;
        }
        break;
      }
      case agspcClose:
        path.CloseFigure();
        // Relative commands after a close count from the figure's first point.
        cur = figureStart;
        break;
      case agspcEnd:
        // Figures collected since the last end are painted together as one path; the current point
        // survives for the commands that follow.
        paint();
        break;
      case agspcNoFill:
        fill = false;
        break;
      case agspcNoStroke:
        stroke = false;
        break;
      case agspcAngleEllipseTo:
      case agspcAngleEllipse:
        // Centre, radii, then start and sweep angle in 1/65536 degree.
        for (int32_t i = 0; i + 2 < n; i += 3) {
          const TQELLinuxPointF c = point(at(i));
          const double rx = std::abs(relX(at(i + 1)->FX)), ry = std::abs(relY(at(i + 1)->FY));
          // The angles are read with value, not relX or relY, because they must not be scaled with
          // the shape: 5898240 / 65536 is 90 degrees.
          const double start = value(at(i + 2)->FX) / 65536.0, sweep = value(at(i + 2)->FY) / 65536.0;
          if (item->FCommand == agspcAngleEllipse && i == 0)
            path.StartFigure();
          else
            joinFromCurrent();
          path.AddArc(c.X - rx, c.Y - ry, 2 * rx, 2 * ry, start, sweep);
          path.GetLastPoint(cur);
          if (item->FCommand == agspcAngleEllipse && i == 0) {
            // The figure starts where the arc starts.
            const double a = start * kPiPlus / 180;
            figureStart = {c.X + rx * std::cos(a), c.Y + ry * std::sin(a)};
          }
        }
        break;
      case agspcArcTo:
      case agspcArc:
      case agspcClockWiseArcTo:
      case agspcClockWiseArc: {
        const bool cw = item->FCommand == agspcClockWiseArcTo || item->FCommand == agspcClockWiseArc;
        const bool newFigure = item->FCommand == agspcArc || item->FCommand == agspcClockWiseArc;
        // Each arc takes four points: two corners of the bounding box, then the start and end
        // directions for Arc.
        for (int32_t i = 0; i + 3 < n; i += 4) {
          const TQELLinuxPointF p1 = point(at(i)), p2 = point(at(i + 1)), p3 = point(at(i + 2)), p4 = point(at(i + 3));
          if (newFigure)
            path.StartFigure();
          else
            joinFromCurrent();
          cur = Arc(path, p1.X, p1.Y, p2.X, p2.Y, p3.X, p3.Y, p4.X, p4.Y, cw);
        }
        break;
      }
      case agspcEllipticalQudrantX:
      case agspcEllipticalQudrantY: {
        bool xFirst = item->FCommand == agspcEllipticalQudrantX;
        for (int32_t i = 0; i < n; ++i) {
          const TQELLinuxPointF p = point(at(i));
          joinFromCurrent();
          if (xFirst)
            EllipticalQudrantX(path, cur.X, cur.Y, p.X, p.Y);
          else
            EllipticalQudrantY(path, cur.X, cur.Y, p.X, p.Y);
          cur = p;
          // Quarters alternate between leaving horizontally and leaving vertically, so a list of
          // points gives a smoothly joined curve.
          xFirst = !xFirst;
        }
        break;
      }
      case agspUnknown:
      default:
        stop = true;
        break;
    }
  }
  // A path not ended by its own end command is painted as well.
  paint();
}

// ---- Shapes ------------------------------------------------------------------------------

void TQELGDIPlusWin::DrawShape(int32_t AX, int32_t AY, double AXScale, double AYScale, TQELGraphicShape* AShape,
                               bool AOutline)
{
  if (!AShape || !FGDI) return;
  TQELShapeType* type = AShape->GetShapeType();
  if (!type || !type->FPath) return;
  // The outline mode is a grey dashed preview that ignores the shape's own colours and, further
  // down, its fill.
  if (AOutline) {
    FPen = TQELLinuxPen();
    FPen.Color = 0xFF7F7F7F;
    FPen.Width = 1;
    FPen.DashPattern = {3, 1};
  } else {
    SetPen(0xFF000000u | (AShape->FStrokeColor & 0xFFFFFF), RoundPlus(FGDI->PtToPixXF(AShape->FStrokeWeight)),
           AShape->FLineDashStyle, AShape->FLineStyle);
    FBrush = AlphaColor(AShape->FFillAlpha, AShape->FFillColor);
  }
  try {
    // Has to run before the path is built, because value reads the results that the formulas leave
    // in Res.
    type->Calc(AShape->FAdjust.get());
  } catch (const QELException&) {
    // Formulas without an answer (a division by zero, say): nothing to draw.
    ClearPen();
    return;
  }

  // Shape coordinates to pixels; the horizontal resolution serves both.
  const int32_t pixW = RoundPlus(FGDI->PtToPixXF(AShape->GetWidth()));
  const int32_t pixH = RoundPlus(FGDI->PtToPixXF(AShape->GetHeight()));
  // The scale enlarges the coordinate space and so shrinks the drawing: with a width of 21600 and
  // 100 pixels, the value 10800 lands at 50 for scale 1 and at 25 for scale 2.
  const int32_t coordW = RoundPlus(type->FCoordsWidth * AXScale);
  const int32_t coordH = RoundPlus(type->FCoordsHeight * AYScale);
  // A coordinate is either a plain number or an index into the formulas; an index outside the list
  // counts as 0.
  auto value = [type](const TQELGrShapePathCoordItem& AItem) -> int32_t {
    if (!AItem.IsFmla) return AItem.Val;
    if (AItem.Val < 0 || size_t(AItem.Val) >= type->FFormulas.size()) return 0;
    return type->FFormulas[size_t(AItem.Val)].Res;
  };
  // MulDivPlus rounds, so mapped coordinates fall on whole pixels.
  auto relX = [&](const TQELGrShapePathCoordItem& AItem) { return double(MulDivPlus(value(AItem), pixW, coordW)); };
  auto relY = [&](const TQELGrShapePathCoordItem& AItem) { return double(MulDivPlus(value(AItem), pixH, coordH)); };
  auto point = [&](const TQELGrShapePathCoord* ACoord) {
    return TQELLinuxPointF{AX + relX(ACoord->FX), AY + relY(ACoord->FY)};
  };

  TQELLinuxPath path;
  const TShapePathMap map{[&](const TQELGrShapePathCoordItem& AItem) { return double(value(AItem)); }, relX, relY,
                          point};
  BuildShapePath(type, TQELLinuxPointF{double(AX), double(AY)}, map, path, [&](bool AFill, bool AStroke) {
    if (!FGDIP) return;
    // The path's own "nf"/"ns" and the shape's filled/stroked both count.
    if (!AOutline && AFill && AShape->FFilled) FGDIP->FillPath(FBrush, path);
    // The stroke follows the fill, so the line stays visible over it.
    if (AStroke && (AOutline || AShape->FStroked)) FGDIP->DrawPath(FPen, path);
  });
  // Leaves no dash or stripe pattern behind, which a following solid or single pen would otherwise
  // inherit.
  ClearPen();
}
