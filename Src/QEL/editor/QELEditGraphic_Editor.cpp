// The graphic editor: grips, adjust handles, snapping, resizing, cropping,
// rotating and moving a selected graphic, and the commit of a gesture.
#include "QEL/editor/QELEditGraphic.h"

#include <cmath>
#include <cstdlib>
#include <numbers>

#include "Platform/QELException.h"
#include "QEL/document/QELLogDocEditor.h"
#include "QEL/document/QELLogParas_Selection.h"
#include "QEL/foundation/QELGraphics.h"
#include "QEL/layout/QELGDIAbstract.h"

namespace {

// Pixel coordinates are kept within +-2^28: sums and differences of a few
// of them stay inside 32 bits whatever a document or the mouse says.
constexpr int32_t kCoordLimit = 1 << 28;
// Adjust values a handle may address: shape types name a handful; a
// larger index from a broken file is ignored rather than allocated.
constexpr int32_t kMaxAdjustIndex = 64;

// The input is 64-bit so that callers can add or subtract 32-bit values first and clamp
// afterwards. The sum itself cannot overflow before the limit is applied.
int32_t ClampCoord(int64_t AValue)
{
  if (AValue < -kCoordLimit) return -kCoordLimit;
  if (AValue > kCoordLimit) return kCoordLimit;
  return int32_t(AValue);
}

// Rounded half to even (the device's rounding), NaN as 0, clamped.
int32_t RoundCoord(double AValue)
{
  // NaN has to be caught first: it fails both limit comparisons below and would reach the integer
  // conversion, which is undefined for it.
  if (std::isnan(AValue)) return 0;
  // The limits are applied before the cast because converting a double outside the range of
  // int32_t is undefined. Infinities end at the limits too.
  if (AValue < -kCoordLimit) return -kCoordLimit;
  if (AValue > kCoordLimit) return kCoordLimit;
  // In the default rounding mode nearbyint takes ties to the even neighbour: 2.5 gives 2 and 3.5
  // gives 4.
  return int32_t(std::nearbyint(AValue));
}

int64_t Abs64(int64_t AValue) { return AValue < 0 ? -AValue : AValue; }

// The grip place of an edit point for a W x H rectangle.
void PlaceGrip(TQELGraphicGrip& AGrip, TQELGrEditPoint APoint, int32_t AW, int32_t AH, int32_t AYOffset, bool ASmall)
{
  // In the small style sides and corners look the same. Otherwise corners are round and sides
  // square.
  const TQELGrGripStyle side = ASmall ? aggsSmallSquare : aggsSquare;
  const TQELGrGripStyle corner = ASmall ? aggsSmallSquare : aggsRound;
  int32_t x = 0, y = 0;
  TQELGrGripStyle style = side;
  TQELGrGripHit hit = aghNone;
  switch (APoint) {
    // Offsets count from the rectangle's FX1/FY1 corner. For a 100 x 60 rectangle with AYOffset 8,
    // N lands at (50, -8) and S at (50, 68). The offset is applied to y only, so E and W stay on
    // their edges.
    case agepN: x = AW / 2, y = -AYOffset, hit = aghN; break;
    case agepS: x = AW / 2, y = AH + AYOffset, hit = aghS; break;
    case agepE: x = AW, y = AH / 2, hit = aghE; break;
    case agepW: x = 0, y = AH / 2, hit = aghW; break;
    case agepNW: x = 0, y = -AYOffset, style = corner, hit = aghNW; break;
    case agepSW: x = 0, y = AH + AYOffset, style = corner, hit = aghSW; break;
    case agepNE: x = AW, y = -AYOffset, style = corner, hit = aghNE; break;
    case agepSE: x = AW, y = AH + AYOffset, style = corner, hit = aghSE; break;
    // Crop grips stand 15 pixels inside their edge and share the hit codes of the sizing grips.
    // Only the style aggsCrop tells the two apart, and GripDrag and the commit methods test for
    // it.
    case agepCropN: x = AW / 2, y = 15, style = aggsCrop, hit = aghN; break;
    case agepCropS: x = AW / 2, y = AH - 15, style = aggsCrop, hit = aghS; break;
    case agepCropW: x = 15, y = AH / 2, style = aggsCrop, hit = aghW; break;
    case agepCropE: x = AW - 15, y = AH / 2, style = aggsCrop, hit = aghE; break;
    case agepRotate: x = AW / 2, y = -30, style = aggsRound, hit = aghRotate; break;
  }
  AGrip.DragX = x;
  AGrip.DragY = y;
  AGrip.Style = style;
  AGrip.Hit = hit;
  AGrip.Handle = 0;
}

// Which way from an anchor a dragged coordinate lies: the mouse's side,
// or the side it started on when the mouse is level with the anchor.
int32_t SideOf(int64_t ADelta, int64_t AStartDelta)
{
  // Example: with the anchor at 200 and the corner starting at 100, AStartDelta is -100. A mouse
  // at 230 gives 1, one at 150 gives -1, and one at exactly 200 falls back to the starting side,
  // -1.
  if (ADelta > 0) return 1;
  if (ADelta < 0) return -1;
  return AStartDelta < 0 ? -1 : 1;
}

}  // namespace

// Update comes last because it needs both coordinate records, FYOffset and FHandles in place. A
// null graphic is refused before anything dereferences it.
TQELGraphicEditor::TQELGraphicEditor(TQELLogDocEditor* ALogEditor, TQELGDI* AGDI, TQELGraphicObj* AGraphic,
                                     bool ACanDrag)
    : TQELMouseResponder(ALogEditor, AGDI), FGraphic(AGraphic), FCanDrag(ACanDrag)
{
  if (!AGraphic) throw QELException(u"No graphic to edit");
  FOrigCoords = std::make_unique<TQELGrEditCoords>();
  FCurrCoords = std::make_unique<TQELGrEditCoords>(FOrigCoords.get());
  FYOffset = FGraphic->FEditSyle == agesSmallGrips ? 8 : 0;
  // FHandles is set only for a TQELGraphicShape whose type has at least one handle. CalcGrips
  // relies on this when it casts the graphic without a check.
  if (auto* shape = dynamic_cast<TQELGraphicShape*>(FGraphic))
    if (TQELShapeType* type = shape->GetShapeType(); type && type->FHandles && type->FHandles->Count() > 0)
      FHandles = type->FHandles.get();
  FGraphic->FState = agosSelected;
  Update();
}

TQELGraphicEditor::~TQELGraphicEditor() { FGraphic->FState = agosNormal; }

// Example: 48 pixels at 96 pixels per inch are 36 points. Without a device 96 is assumed, and a
// resolution of 0 or less returns the pixels unconverted instead of dividing by it.
double TQELGraphicEditor::PixToPtX(double APixels) const
{
  const int32_t ppi = FGDI ? FGDI->PixelsPerInchX() : 96;
  return ppi > 0 ? APixels * 72.0 / ppi : APixels;
}

double TQELGraphicEditor::PixToPtY(double APixels) const
{
  const int32_t ppi = FGDI ? FGDI->PixelsPerInchY() : 96;
  return ppi > 0 ? APixels * 72.0 / ppi : APixels;
}

const TQELGraphicGrip* TQELGraphicEditor::GripAt(int32_t AIndex) const
{
  // The returned pointer refers to the editor's own storage. One into FGrips is valid only until
  // CalcGrips resizes the vector, so copy what is needed before calling anything that may do so.
  if (AIndex == kHandleGrip) return &FHandleGrip;
  if (AIndex >= 0 && size_t(AIndex) < FGrips.size()) return &FGrips[size_t(AIndex)];
  return nullptr;
}

// ---- Geometry ------------------------------------------------------------------------

void TQELGraphicEditor::Update()
{
  FGraphic->Precalc();
  const int32_t ppiX = FGDI ? FGDI->PixelsPerInchX() : 96, ppiY = FGDI ? FGDI->PixelsPerInchY() : 96;
  TQELGrEditCoords& o = *FOrigCoords;
  // The reverse of PixToPtX: 144 points at 96 pixels per inch become 192 pixels. Rounding to whole
  // pixels happens here, so the starting rectangle can differ from the exact size by up to half a
  // pixel.
  const int32_t w = RoundCoord(FGraphic->GetWidth() * ppiX / 72.0);
  const int32_t h = RoundCoord(FGraphic->GetHeight() * ppiY / 72.0);
  o.FX1 = RoundCoord(FGraphic->FPixAbsX);
  o.FY1 = RoundCoord(FGraphic->FPixAbsY);
  o.FX2 = ClampCoord(int64_t(o.FX1) + w);
  o.FY2 = ClampCoord(int64_t(o.FY1) + h);
  const auto* rot = dynamic_cast<const TQELGraphicRotate*>(FGraphic);
  // Graphics that cannot rotate, and angles that are infinite or NaN, count as unrotated.
  o.FAngle = rot && std::isfinite(rot->GetAngle()) ? rot->GetAngle() : 0;
  const auto* pict = dynamic_cast<const TQELGraphicPicture*>(FGraphic);
  if (pict) {
    o.FCropLeft = pict->FCropLeft;
    o.FCropTop = pict->FCropTop;
    o.FCropRight = pict->FCropRight;
    o.FCropBottom = pict->FCropBottom;
  } else {
    o.FCropLeft = o.FCropTop = o.FCropRight = o.FCropBottom = 0;
  }
  // A rectangle without height has no aspect: it is then resized freely.
  o.FAspect = o.GetHeight() != 0 ? double(o.GetWidth()) / o.GetHeight() : 0;
  // Both rectangles agree after this, which discards whatever an unfinished gesture left in the
  // current one.
  FCurrCoords->Assign(FOrigCoords.get());
  // Crops that leave nothing (or less) of the picture would divide by
  // zero: the uncropped size is then taken as the shown one.
  const double keepW = 1 - o.FCropLeft - o.FCropRight, keepH = 1 - o.FCropTop - o.FCropBottom;
  // The crops are fractions of the uncropped size, so the shown width is that size times keepW.
  // With left and right crops of 0.25 each and 100 pixels shown, keepW is 0.5 and the uncropped
  // width is 200.
  FUnCroppedW = std::isfinite(keepW) && keepW > 1e-9 ? w / keepW : w;
  FUnCroppedH = std::isfinite(keepH) && keepH > 1e-9 ? h / keepH : h;
  CalcGrips(false);
  // The screen places too, so that a hit test works before the next paint.
  CalcRealGrips();
}

void TQELGraphicEditor::CalcGrips(bool AisDragging)
{
  // The number of edit points is read again each time, so the grip list follows the graphic. A
  // grip index kept from before may then be out of range, which GripAt answers with null.
  const int32_t n = FGraphic->EditPointCount();
  FGrips.resize(size_t(n));
  const int32_t w = FCurrCoords->GetWidth(), h = FCurrCoords->GetHeight();
  const bool small = FGraphic->FEditSyle == agesSmallGrips;
  for (int32_t i = 0; i < n; ++i) {
    TQELGraphicGrip& g = FGrips[size_t(i)];
    PlaceGrip(g, FGraphic->GetEditPoint(i), w, h, FYOffset, small);
    // During a drag only the Drag offsets follow the rectangle. The Orig offsets stay as they were
    // at the last Update, and those are what CalcRealGrips turns into screen places.
    if (!AisDragging) {
      g.OrigX = g.DragX;
      g.OrigY = g.DragY;
    }
  }
  if (FHandles) {
    try {
      // The cast holds because FHandles is only ever set for a TQELGraphicShape.
      FHandles->Calc(AisDragging, static_cast<const TQELGraphicShape*>(FGraphic), w, h);
    } catch (const QELException&) {
      // A shape type without a coordinate space (or with formulas the
      // evaluator refuses) keeps its handles where they were.
    }
  }
}

void TQELGraphicEditor::CalcRealGrips()
{
  const TQELGrEditCoords& c = *FCurrCoords;
  const double angle = std::isfinite(c.FAngle) ? c.FAngle : 0;
  // Without rotation the places are plain integer sums, with no detour through sine and cosine and
  // no rounding.
  if (angle == 0) {
    for (TQELGraphicGrip& g : FGrips) {
      g.RX = ClampCoord(int64_t(g.OrigX) + c.FX1);
      g.RY = ClampCoord(int64_t(g.OrigY) + c.FY1);
    }
    return;
  }
  // Half sizes are whole pixels here, and the same hw and hh are added back below, so the offset
  // removed and the offset restored match exactly.
  const int32_t hw = c.GetWidth() / 2, hh = c.GetHeight() / 2;
  for (TQELGraphicGrip& g : FGrips) {
    const double dx = double(g.OrigX) - hw, dy = double(g.OrigY) - hh;
    const double r = std::hypot(dx, dy);
    // A zero distance would make the divisions below 0/0.
    if (r <= 0) continue;  // the centre itself stays where it was
    // The sideways offset is the first argument, so the angle is measured from straight down,
    // matching x = r sin and y = r cos below. A grip r above the centre has a = pi; turned by pi/2
    // it gets sin(3pi/2) = -1 and cos = 0, which is r to the left of the centre. Rotate gives the
    // same pi/2 for a mouse on the left.
    const double a = std::atan2(dx / r, dy / r);
    g.RX = ClampCoord(int64_t(RoundCoord(r * std::sin(angle + a))) + c.FX1 + hw);
    g.RY = ClampCoord(int64_t(RoundCoord(r * std::cos(angle + a))) + c.FY1 + hh);
  }
}

bool TQELGraphicEditor::Cropped() const
{
  const TQELGrEditCoords& c = *FCurrCoords;
  return c.FCropLeft != 0 || c.FCropTop != 0 || c.FCropRight != 0 || c.FCropBottom != 0;
}

bool TQELGraphicEditor::GetFlipX() const { return FCurrCoords->FX2 < FCurrCoords->FX1; }
bool TQELGraphicEditor::GetFlipY() const { return FCurrCoords->FY2 < FCurrCoords->FY1; }

// ---- Hit tests -----------------------------------------------------------------------

int32_t TQELGraphicEditor::HitIndex(int32_t AX, int32_t AY)
{
  // Every hit test drops the grip being dragged, so a caller that starts a drag has to store the
  // returned index itself, as MouseDown does.
  FCurrGrip = kNoGrip;
  for (size_t i = 0; i < FGrips.size(); ++i) {
    const TQELGraphicGrip& g = FGrips[i];
    // The test is inclusive and works on each axis separately: a grip 7 pixels away both ways is
    // hit, one 8 pixels away on either axis is not. This uses the places last set by
    // CalcRealGrips.
    if (Abs64(int64_t(AX) - g.RX) <= GripHitDistance && Abs64(int64_t(AY) - g.RY) <= GripHitDistance)
      return int32_t(i);
  }
  if (FHandles) {
    for (int32_t i = 0; i < FHandles->Count(); ++i) {
      const TQELGraphicHandle* h = FHandles->GetItems(i);
      const int64_t hx = int64_t(h->FOrigX) + FOrigCoords->FX1, hy = int64_t(h->FOrigY) + FOrigCoords->FY1;
      if (Abs64(AX - hx) <= GripHitDistance && Abs64(AY - hy) <= GripHitDistance) {
        // There is one shared record for all adjust handles. It is cleared and refilled at each
        // hit, so an earlier handle's pointer now describes the new handle.
        FHandleGrip = TQELGraphicGrip{};
        FHandleGrip.OrigX = FHandleGrip.DragX = h->FOrigX;
        FHandleGrip.OrigY = FHandleGrip.DragY = h->FOrigY;
        FHandleGrip.RX = ClampCoord(hx);
        FHandleGrip.RY = ClampCoord(hy);
        FHandleGrip.Style = aggsAdjust;
        FHandleGrip.Hit = aghAdjust;
        // DragAdjust finds the handle again through this index.
        FHandleGrip.Handle = i;
        return kHandleGrip;
      }
    }
  }
  return kNoGrip;
}

const TQELGraphicGrip* TQELGraphicEditor::GripHit(int32_t AX, int32_t AY) { return GripAt(HitIndex(AX, AY)); }

// ---- Dragging ------------------------------------------------------------------------

void TQELGraphicEditor::CalcWidthHeighKeepAspect(int32_t ADX, int32_t ADY, int32_t& AW, int32_t& AH) const
{
  // Signs are dropped here. The callers put the direction back with SideOf or by placing the
  // result around the centre.
  const int64_t w = Abs64(ADX), h = Abs64(ADY);
  const double aspect = FOrigCoords->FAspect;
  if (dynamic_cast<const TQELGraphicPicture*>(FGraphic) && std::isfinite(aspect) && aspect > 0) {
    // Example with a starting size of 200 x 100, aspect 2: distances 150 and 50 give ratio 3, so
    // the width leads and the result is 150 x 75. Distances 100 and 80 give 1.25, so the height
    // leads and the result is 160 x 80. A zero height is replaced by 1 only for this comparison.
    const double ratio = double(w) / double(h == 0 ? 1 : h);
    if (ratio > aspect) {
      AW = ClampCoord(w);
      AH = RoundCoord(double(w) / aspect);
    } else {
      AW = RoundCoord(double(h) * aspect);
      AH = ClampCoord(h);
    }
    return;
  }
  AW = ClampCoord(w);
  AH = ClampCoord(h);
}

void TQELGraphicEditor::GripDrag(int32_t AX, int32_t AY, bool ASizeAtCenter)
{
  // The pointer goes into FGrips, and CalcGrips at the end may resize that vector. It is therefore
  // read only before that call.
  const TQELGraphicGrip* grip = GetCurrGrip();
  if (!grip) return;
  AX = ClampCoord(AX);
  AY = ClampCoord(AY);
  FGripX = AX;
  FGripY = AY;
  TQELGrEditCoords& c = *FCurrCoords;
  const TQELGrEditCoords& s = *FOrigCoords;
  // Each mouse event starts again from the starting rectangle. Moves do not add up, rounding does
  // not build up, and pressing or releasing Ctrl in mid-drag takes effect cleanly.
  c.Assign(&s);
  // The comparison is strict, so 5 pixels snap and 6 do not. The far edges are tested after the
  // near ones and see the already snapped value, so in a rectangle narrower than 6 pixels the far
  // edge wins.
  if (FGraphic->FEditSyle == agesNormal) {
    if (Abs64(int64_t(s.FX1) - AX) < SnapDistance) AX = s.FX1;
    if (Abs64(int64_t(s.FY1) - AY) < SnapDistance) AY = s.FY1;
    if (Abs64(int64_t(s.FX2) - AX) < SnapDistance) AX = s.FX2;
    if (Abs64(int64_t(s.FY2) - AY) < SnapDistance) AY = s.FY2;
  }
  const TQELGrGripHit hit = grip->Hit;
  if (grip->Style == aggsCrop) {
    // Crops are fractions of the uncropped size; a picture without size
    // keeps its crops.
    const double uw = FUnCroppedW, uh = FUnCroppedH;
    // The dragged edge sets how much remains shown, and what is missing beyond the opposite crop
    // becomes this side's crop. With an uncropped height of 200, FY2 at 200, the mouse at 50 and
    // no bottom crop, 150 pixels remain and the top crop is (200 - 150) / 200 = 0.25. The edge
    // itself is moved by the sizing code below.
    switch (hit) {
      case aghN:
        if (uh != 0) c.FCropTop = (uh - (double(s.FY2) - AY)) / uh - c.FCropBottom;
        break;
      case aghS:
        if (uh != 0) c.FCropBottom = (uh - (double(AY) - s.FY1)) / uh - c.FCropTop;
        break;
      case aghE:
        if (uw != 0) c.FCropRight = (uw - (double(AX) - s.FX1)) / uw - c.FCropLeft;
        break;
      case aghW:
        if (uw != 0) c.FCropLeft = (uw - (double(s.FX2) - AX)) / uw - c.FCropRight;
        break;
      default: break;
    }
  }
  if (ASizeAtCenter) {
    const int32_t cx = s.GetCentreX(), cy = s.GetCentreY();
    switch (hit) {
      // The opposite edge mirrors the dragged one, which keeps the sum of both and so the centre.
      // With FY1 = 100 and FY2 = 200, dragging the top to 80 puts the bottom at 220.
      case aghN: c.FY1 = AY, c.FY2 = ClampCoord(int64_t(s.FY2) + s.FY1 - AY); break;
      case aghS: c.FY2 = AY, c.FY1 = ClampCoord(int64_t(s.FY1) + s.FY2 - AY); break;
      case aghE: c.FX2 = AX, c.FX1 = ClampCoord(int64_t(s.FX1) + s.FX2 - AX); break;
      case aghW: c.FX1 = AX, c.FX2 = ClampCoord(int64_t(s.FX2) + s.FX1 - AX); break;
      case aghNW:
      case aghSW:
      case aghNE:
      case aghSE: {
        int32_t w = 0, h = 0;
        // The distances are measured from the centre, so w and h are half sizes. The aspect rule
        // works on them unchanged because halving both sides keeps the ratio.
        CalcWidthHeighKeepAspect(ClampCoord(int64_t(AX) - cx), ClampCoord(int64_t(AY) - cy), w, h);
        // Since w and h are not negative, the left and top edges never pass the right and bottom
        // ones here: a corner dragged about the centre does not flip the graphic.
        c.FX1 = ClampCoord(int64_t(cx) - w);
        c.FX2 = ClampCoord(int64_t(cx) + w);
        c.FY1 = ClampCoord(int64_t(cy) - h);
        c.FY2 = ClampCoord(int64_t(cy) + h);
        break;
      }
      default: break;
    }
  } else {
    switch (hit) {
      case aghN: c.FY1 = AY; break;
      case aghS: c.FY2 = AY; break;
      case aghE: c.FX2 = AX; break;
      case aghW: c.FX1 = AX; break;
      case aghNW:
      case aghSW:
      case aghNE:
      case aghSE: {
        // The opposite corner stays put.
        const bool west = hit == aghNW || hit == aghSW, north = hit == aghNW || hit == aghNE;
        // The anchor is the corner opposite the grip. For a west grip with FX1 = 100 and FX2 =
        // 200, a mouse at 150 gives dx = -50 and a free width of 50, so the new FX1 is 150. At 230
        // the side turns to 1 and FX1 becomes 230, right of FX2, which GetFlipX reports as a flip.
        const int32_t ax = west ? s.FX2 : s.FX1, ay = north ? s.FY2 : s.FY1;
        const int32_t cornerX = west ? s.FX1 : s.FX2, cornerY = north ? s.FY1 : s.FY2;
        const int64_t dx = int64_t(AX) - ax, dy = int64_t(AY) - ay;
        int32_t w = 0, h = 0;
        CalcWidthHeighKeepAspect(ClampCoord(dx), ClampCoord(dy), w, h);
        const int32_t x = ClampCoord(ax + int64_t(SideOf(dx, int64_t(cornerX) - ax)) * w);
        const int32_t y = ClampCoord(ay + int64_t(SideOf(dy, int64_t(cornerY) - ay)) * h);
        (west ? c.FX1 : c.FX2) = x;
        (north ? c.FY1 : c.FY2) = y;
        break;
      }
      default: break;
    }
  }
  // Passing true moves the grips along with the rectangle but keeps their starting offsets.
  CalcGrips(true);
}

void TQELGraphicEditor::Rotate(int32_t AX, int32_t AY)
{
  TQELGrEditCoords& c = *FCurrCoords;
  // The widening keeps the difference of the edges within range before it is halved.
  const double cx = c.FX1 + (int64_t(c.FX2) - c.FX1) / 2, cy = c.FY1 + (int64_t(c.FY2) - c.FY1) / 2;
  const double dx = cx - AX, dy = cy - AY;
  const double h = std::hypot(dx, dy);
  // On the centre no direction is given: the angle stays.
  if (!(h > 0)) return;
  constexpr double pi = std::numbers::pi;
  // The vector runs from the mouse to the centre. A mouse straight above gives dx = 0, dy > 0 and
  // pi/2 - pi/2 = 0; on the left it gives pi/2 - 0 = pi/2; straight below it gives pi/2 + pi/2 =
  // pi.
  double angle = pi / 2 - std::atan2(dy / h, dx / h);
  // The right angles, in the order they are tried. The angle runs from
  // just above -pi/2 to 3pi/2, so -pi/2 (the mouse right of the centre)
  // is one of them too: otherwise a mouse just above that line would not
  // snap while one just below it would.
  for (double target : {0.0, pi / 2, pi, 3 * pi / 2, -pi / 2}) {
    if (std::fabs(angle - target) < RotateSnap) {
      angle = target;
      break;
    }
  }
  c.FAngle = angle;
}

// Unlike the other grips, an adjust handle writes to the shape at every mouse move rather than to
// FCurrCoords. CommitGrip therefore has nothing left to send for it at mouse-up.
void TQELGraphicEditor::DragAdjust(int32_t AX, int32_t AY)
{
  auto* shape = dynamic_cast<TQELGraphicShape*>(FGraphic);
  TQELShapeType* type = shape ? shape->GetShapeType() : nullptr;
  if (!FHandles || !type || FHandleGrip.Handle < 0 || FHandleGrip.Handle >= FHandles->Count()) return;
  const TQELGraphicHandle* handle = FHandles->GetItems(FHandleGrip.Handle);
  const TQELGrEditCoords& c = *FCurrCoords;
  const int32_t w = c.GetWidth(), h = c.GetHeight();
  // The list is created only when a value is first stored, so a shape whose handles were not
  // touched keeps having none.
  auto store = [&](int32_t AIndex, int32_t AValue) {
    if (!shape->FAdjust) shape->FAdjust = std::make_unique<TQELIntegerList>();
    // Values not set yet keep the shape type's default.
    shape->FAdjust->SetMinSize(AIndex + 1, TQELIntegerList::EmptyEntry);
    shape->FAdjust->SetItems(AIndex, AValue);
  };
  // The horizontal value is stored before the vertical one is computed. If the second calculation
  // throws, the first change remains.
  try {
    const int32_t ix = handle->GetAdjustX(), iy = handle->GetAdjustY();
    // A negative index means there is nothing to store for this axis, and a rectangle without
    // width gives no scale to convert the mouse position with.
    if (ix >= 0 && ix < kMaxAdjustIndex && w != 0)
      store(ix, handle->CalcAdjustX(ClampCoord(int64_t(AX) - c.FX1), w, type->FCoordsWidth));
    if (iy >= 0 && iy < kMaxAdjustIndex && h != 0)
      store(iy, handle->CalcAdjustY(ClampCoord(int64_t(AY) - c.FY1), h, type->FCoordsHeight));
  } catch (const QELException&) {
    // A range the evaluator cannot compute leaves the value as it was.
  }
}

// ---- Mouse ---------------------------------------------------------------------------

bool TQELGraphicEditor::MouseDown(TQELShiftState AShiftState, int32_t AX, int32_t AY)
{
  AX = ClampCoord(AX);
  AY = ClampCoord(AY);
  FCurrGrip = kNoGrip;
  FGrDrag = false;
  FClickX = AX;
  FClickY = AY;
  // Only the left button picks up a grip.
  if (AShiftState & ssLeft) FCurrGrip = HitIndex(AX, AY);
  const bool gripHit = FCurrGrip != kNoGrip;
  // A grip takes precedence over the body beneath it, and the graphic's own hit test is not called
  // when one was found.
  const bool bodyHit = !gripHit && FCanDrag && FGraphic->Hit(AX, AY);
  if (!gripHit && FCanDrag) FGrDrag = bodyHit;
  FGraphic->FState = gripHit ? agosGripHit : agosDrag;
  return gripHit || bodyHit;
}

bool TQELGraphicEditor::MouseMove(TQELShiftState AShiftState, int32_t AX, int32_t AY)
{
  AX = ClampCoord(AX);
  AY = ClampCoord(AY);
  // A grip drag comes first, then a move of the whole graphic. Only with neither in progress is
  // the mouse hovering.
  if (const TQELGraphicGrip* grip = GetCurrGrip()) {
    switch (grip->Hit) {
      case aghNone: break;
      case aghRotate: Rotate(AX, AY); break;
      case aghAdjust: DragAdjust(AX, AY); break;
      default: GripDrag(AX, AY, (AShiftState & ssCtrl) != 0); break;
    }
  } else if (FGrDrag) {
    // The offset always counts from the mouse-down point, so the rectangle is put back to its
    // start before it is moved.
    FCurrCoords->Assign(FOrigCoords.get());
    FCurrCoords->Move(ClampCoord(int64_t(AX) - FClickX), ClampCoord(int64_t(AY) - FClickY));
  } else {
    // This runs only while nothing is dragged, so the cursor shape keeps to the grip last hovered
    // over during a whole gesture.
    FCursorGrip = HitIndex(AX, AY);
  }
  return true;
}

bool TQELGraphicEditor::MouseUp(TQELShiftState, int32_t AX, int32_t AY)
{
  AX = ClampCoord(AX);
  AY = ClampCoord(AY);
  FGraphic->FState = agosSelected;
  bool result = false;
  if (const TQELGraphicGrip* grip = GetCurrGrip()) {
    // A copy is used because a pointer into FGrips would not survive the vector being resized
    // while the change is committed.
    const TQELGraphicGrip g = *grip;
    CommitGrip(g);
    FCurrGrip = kNoGrip;
    result = true;
  } else if (FGrDrag) {
    const int32_t dx = ClampCoord(int64_t(AX) - FClickX), dy = ClampCoord(int64_t(AY) - FClickY);
    if (FLogEditor) {
      TQELLogSelections* sels = FLogEditor->GetSelections();
      // The move command works on the selected graphic of the document, so the selection is
      // corrected first if it is something else.
      if (sels->IsGraphic() != FGraphic) {
        sels->Clear();
        sels->Select(FGraphic);
      }
      FLogEditor->CmdGraphic(zocGraphicMove, PixToPtX(dx), PixToPtY(dy));
      FLogEditor->SetDirty(true);
    }
    FGrDrag = false;
    FGrDragged = true;
    // Kept in pixels for readers of the finished gesture, together with FGrDragged.
    FNewTopY = ClampCoord(int64_t(RoundCoord(FGraphic->FPixAbsY)) + dy);
    FNewLeftX = ClampCoord(int64_t(RoundCoord(FGraphic->FPixAbsX)) + dx);
    result = true;
  }
  // This must follow the commit, which still reads the dragged rectangle. Re-reading the graphic
  // then makes the grips show what was really stored, also when a zero dimension was ignored.
  Update();
  return result;
}

bool TQELGraphicEditor::MouseCaptured() { return FCurrGrip != kNoGrip || FGrDrag; }

int32_t TQELGraphicEditor::Cursor()
{
  const TQELGraphicGrip* grip = GetCursorGrip();
  if (!grip) return 2;
  switch (grip->Hit) {
    case aghN:
    case aghS: return 7;
    case aghE:
    case aghW: return 9;
    case aghNW:
    case aghSE: return 8;
    case aghSW:
    case aghNE: return 6;
    case aghRotate: return 1000;
    default: return 0;
  }
}

// ---- Commit --------------------------------------------------------------------------

void TQELGraphicEditor::CommitGrip(const TQELGraphicGrip& AGrip)
{
  if (AGrip.Hit == aghNone || AGrip.Hit == aghAdjust) return;  // adjust values changed while moving
  const bool crop = AGrip.Style == aggsCrop && Cropped();
  // Graphics behind or in front of the text are changed directly, but a crop with any value left
  // goes through commands for them as well.
  if (!crop && (FGraphic->FWrap == agowBehind || FGraphic->FWrap == agowInFront)) {
    CommitDirect(AGrip);
  } else {
    if (!FLogEditor) return;
    // The commands change the focus document's selected graphic: make
    // sure that is this one.
    TQELLogSelections* sels = FLogEditor->GetSelections();
    if (sels->IsGraphic() != FGraphic) {
      sels->Clear();
      sels->Select(FGraphic);
    }
    CommitCommands(AGrip);
  }
  if (FLogEditor) {
    FLogEditor->SetDirty(true);
    FLogEditor->SetRepaint(true);
  }
}

void TQELGraphicEditor::CommitDirect(const TQELGraphicGrip& AGrip)
{
  const TQELGrEditCoords& c = *FCurrCoords;
  const TQELGrEditCoords& s = *FOrigCoords;
  auto* pict = dynamic_cast<TQELGraphicPicture*>(FGraphic);
  const int32_t w = c.GetWidth(), h = c.GetHeight();
  // A side dragged onto the opposite one would leave a graphic without
  // size, which could never be selected again: that dimension stays.
  auto top = [&] { FGraphic->FPosTop += PixToPtY(double(c.FY1) - s.FY1); };
  // The position changes by the distance the edge travelled, converted to points: 24 pixels to the
  // right at 96 pixels per inch add 18 points.
  auto left = [&] { FGraphic->FPosLeft += PixToPtX(double(c.FX1) - s.FX1); };
  auto height = [&] {
    if (h == 0) return;
    FGraphic->SetHeight(PixToPtY(std::abs(double(h))));
    // The flag is toggled, not set, so dragging an edge across the opposite one a second time, in
    // a later gesture, restores the original orientation.
    if (pict && GetFlipY()) pict->FFlipY = !pict->FFlipY;
  };
  auto width = [&] {
    if (w == 0) return;
    FGraphic->SetWidth(PixToPtX(std::abs(double(w))));
    if (pict && GetFlipX()) pict->FFlipX = !pict->FFlipX;
  };
  switch (AGrip.Hit) {
    case aghN: top(), height(); break;
    case aghS: height(); break;
    case aghE: width(); break;
    case aghW: left(), width(); break;
    case aghNW: top(), height(), left(), width(); break;
    case aghSW: height(), left(), width(); break;
    case aghNE: top(), height(), width(); break;
    case aghSE: height(), width(); break;
    case aghRotate:
      // The angle is stored as it is in radians; only graphics derived from TQELGraphicRotate have
      // one.
      if (auto* rot = dynamic_cast<TQELGraphicRotate*>(FGraphic)) rot->SetAngle(c.FAngle);
      break;
    default: break;
  }
}

void TQELGraphicEditor::CommitCommands(const TQELGraphicGrip& AGrip)
{
  const TQELGrEditCoords& c = *FCurrCoords;
  TQELLogDocEditor* doc = FLogEditor;
  const int32_t w = c.GetWidth(), h = c.GetHeight();
  // The sizes are absolute values because an edge dragged past its opposite makes w or h negative.
  // The sign is reported separately by the flip commands.
  const double wPt = PixToPtX(std::abs(double(w))), hPt = PixToPtY(std::abs(double(h)));
  // A crop sends the new size along the dragged axis, then the fraction of the one side that
  // moved. A size of zero is left out, while the crop is still sent.
  if (AGrip.Style == aggsCrop && Cropped()) {
    switch (AGrip.Hit) {
      case aghN:
        if (h != 0) doc->CmdGraphic(zocGraphicHeight, hPt);
        doc->CmdGraphic(zocGraphicCropTop, c.FCropTop);
        break;
      case aghS:
        if (h != 0) doc->CmdGraphic(zocGraphicHeight, hPt);
        doc->CmdGraphic(zocGraphicCropBottom, c.FCropBottom);
        break;
      case aghE:
        if (w != 0) doc->CmdGraphic(zocGraphicWidth, wPt);
        doc->CmdGraphic(zocGraphicCropRight, c.FCropRight);
        break;
      case aghW:
        if (w != 0) doc->CmdGraphic(zocGraphicWidth, wPt);
        doc->CmdGraphic(zocGraphicCropLeft, c.FCropLeft);
        break;
      default: break;
    }
    return;
  }
  // As for direct changes, a dimension dragged to nothing stays.
  auto height = [&] {
    if (h == 0) return;
    doc->CmdGraphic(zocGraphicHeight, hPt);
  };
  auto width = [&] {
    if (w == 0) return;
    doc->CmdGraphic(zocGraphicWidth, wPt);
  };
  // The arguments choose which axes may be flipped. An axis dragged to nothing is left alone, in
  // step with the size commands that skip it.
  auto flips = [&](bool AX, bool AY) {
    if (AX && w != 0 && GetFlipX()) doc->CmdGraphic(zocGraphicFlipX);
    if (AY && h != 0 && GetFlipY()) doc->CmdGraphic(zocGraphicFlipY);
  };
  switch (AGrip.Hit) {
    case aghN:
    case aghS: height(), flips(false, true); break;
    case aghE:
    case aghW: width(), flips(true, true); break;
    case aghNW:
    case aghSW:
    case aghNE:
    // A corner changes both sizes and may flip on both axes. The flips follow the sizes as
    // separate commands.
    case aghSE: height(), width(), flips(true, true); break;
    case aghRotate: doc->CmdGraphic(zocGraphicRotate, c.FAngle); break;
    default: break;
  }
}
