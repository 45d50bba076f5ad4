/*
 * Replays an enhanced metafile's records as paths, images and text runs sent to a TEmfSink. Play
 * reads the records in order and passes each to Record, which lets StateRecord change the drawing
 * state first and draws only if that did not apply. Shapes gather already mapped points in FPath;
 * Shape and Paint send them with the selected brush and pen and then empty the path. The state
 * stack, the object table and the current map FMap are shared by the methods, so a change to a
 * mapping field must be followed by Remap, and the wanted clip must be sent before anything is
 * drawn.
 */
#include "Platform/EmfPlayer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "Platform/CodePage.h"

namespace {

constexpr double kEmfPlayerPi = 3.14159265358979323846;
constexpr size_t kMaxSavedStates = 32;
constexpr size_t kMaxClipPaths = 64;
constexpr size_t kMaxPathOps = size_t(1) << 20;
// A quarter ellipse as one Bézier curve: the control points' distance.
constexpr double kEmfKappa = 0.5522847498;

// ExtTextOut options and text alignment flags as stored.
constexpr uint32_t kEtoOpaque = 0x2, kEtoClipped = 0x4, kEtoGlyphIndex = 0x10, kEtoPdy = 0x2000;
constexpr uint32_t kTaUpdateCP = 1, kTaRight = 2, kTaCenter = 6, kTaBottom = 8, kTaBaseline = 24;

// Rounds positions that come out of floating-point arithmetic. The value is first limited to plus
// or minus 2e9, which fits a 32-bit long and int32_t, so neither lround nor the cast can overflow:
// 3e9 gives 2000000000. NaN and infinity give 0.
int32_t ClampToInt32(double AValue)
{
  if (!std::isfinite(AValue)) return 0;
  return int32_t(std::lround(std::clamp(AValue, -2e9, 2e9)));
}

// Adds in 64 bits and saturates, so an edge at INT32_MAX plus 1 stays there instead of wrapping to
// the far negative side.
int32_t EmfAddClamped(int32_t A, int32_t B)
{
  return int32_t(std::clamp(int64_t(A) + B, int64_t(INT32_MIN), int64_t(INT32_MAX)));
}

TEmfAffine AffineOf(const TEmfXForm& X) { return {X.eM11, X.eM12, X.eM21, X.eM22, X.eDx, X.eDy}; }

TEmfPoint Unit(TEmfPoint V)
{
  const double n = std::hypot(V.X, V.Y);
  if (!(n > 0) || !std::isfinite(n)) return {1, 0};
  return {V.X / n, V.Y / n};
}

}  // namespace

// ---- Affine maps and pen styles ----------------------------------------------------------

TEmfAffine TEmfAffine::Then(const TEmfAffine& Q) const
{
  // Composes the maps so that this one acts first and Q second: a scale by 2 followed by a shift
  // of 5 sends 3 to 11, while the other order would give 16. Remap and EMR_MODIFYWORLDTRANSFORM
  // depend on this order.
  return {Q.A * A + Q.C * B, Q.B * A + Q.D * B, Q.A * C + Q.C * D,
          Q.B * C + Q.D * D, Q.A * E + Q.C * F + Q.E, Q.B * E + Q.D * F + Q.F};
}

// The six numbers must be finite and below 1e12 in size, and the determinant must not be
// practically zero, as that would flatten shapes onto a line or a point. Record skips drawing
// records while FMap fails this test.
bool TEmfAffine::Usable() const
{
  const double v[6] = {A, B, C, D, E, F};
  if (!std::all_of(v, v + 6, [](double x) { return std::isfinite(x) && std::fabs(x) < 1e12; })) return false;
  const double det = A * D - B * C;
  return std::isfinite(det) && std::fabs(det) > 1e-300;
}

// Dash and gap lengths in turn, as multiples of AUnit, chosen by the low four bits of the style: a
// dash with a unit of 2 gives 6 drawn and 2 blank. Other styles give an empty list, meaning no
// dashes.
std::vector<double> EmfDashes(uint32_t AStyle, double AUnit)
{
  const double u = AUnit;
  switch (AStyle & 0xF) {
    case 1: return {3 * u, u};                      // dash
    case 2: return {u, u};                          // dot
    case 3: return {3 * u, u, u, u};                // dash dot
    case 4: return {3 * u, u, u, u, u, u};          // dash dot dot
    default: return {};
  }
}

TEmfLineCap EmfLineCap(uint32_t AStyle)
{
  switch (AStyle & 0xF00) {
    case 0x100: return elcSquare;
    case 0x200: return elcFlat;
    default: return elcRound;
  }
}

TEmfLineJoin EmfLineJoin(uint32_t AStyle)
{
  switch (AStyle & 0xF000) {
    case 0x1000: return eljBevel;
    case 0x2000: return eljMiter;
    default: return eljRound;
  }
}

// ---- The player ---------------------------------------------------------------------------

TEmfPlayer::TEmfPlayer(TEmfSink& ASink, const TEmfReader& AMF, const TEmfAffine& ABase, TEmfTextClip ATextClip)
    : FSink(ASink), FMF(AMF), FBase(ABase), FMap(ABase), FTextClip(ATextClip)
{
  // The state in force is the last entry of FStates, so one must exist before D() is used;
  // EMR_RESTOREDC keeps at least this first one.
  FStates.emplace_back();
  FObjects.assign(std::max<uint32_t>(1, AMF.GetHeader().Handles), TEmfObject());
}

// Continues from the state the members are in and does not reset it, so a player serves for one
// replay. It steps through a copy of the reader and leaves FMF where it was.
void TEmfPlayer::Play()
{
  Remap();
  TEmfReader reader = FMF;
  TEmfRecord r;
  while (reader.Next(r)) {
    FRecord = &r;
    Record(r);
  }
  FRecord = nullptr;
  // Lines from the last EMR_LINETO records are still waiting if no other record followed them.
  FlushLines();
}

// Checks a handle before it is used as an index. Handle 0 belongs to the metafile itself, so valid
// ones run from 1 to the table size less 1.
TEmfObject& TEmfPlayer::Slot(uint32_t AHandle, const TEmfRecord& R)
{
  if (AHandle == 0 || AHandle >= FObjects.size())
    R.Fail("handle " + std::to_string(AHandle) + " beyond the table of " + std::to_string(FObjects.size()));
  return FObjects[AHandle];
}

// Rebuilds FMap, which takes logical units through the world transform, then the page mapping,
// then FBase to sink units. It has to run after a change to the map mode, extents, origins or
// world transform and after a restore, since FMap is a cached product and not part of the saved
// state.
void TEmfPlayer::Remap()
{
  const TEmfDCState& d = D();
  const TEmfHeader& h = FMF.GetHeader();
  // Pixels per millimetre of the recording device: 1920 pixels over 508 mm give about 3.78.
  // Without usable sizes in the header, 96 dots per inch are assumed.
  const double pxPerMMX = h.Millimeters.cx > 0 && h.Device.cx > 0 ? double(h.Device.cx) / h.Millimeters.cx : 96 / 25.4;
  const double pxPerMMY = h.Millimeters.cy > 0 && h.Device.cy > 0 ? double(h.Device.cy) / h.Millimeters.cy : 96 / 25.4;
  auto ratio = [](int32_t v, int32_t w) { return w != 0 ? double(v) / w : 1.0; };
  double vx = 1, vy = 1;
  switch (d.MapMode) {
    case 2: vx = pxPerMMX * 0.1; vy = -pxPerMMY * 0.1; break;                  // 0.1 mm
    case 3: vx = pxPerMMX * 0.01; vy = -pxPerMMY * 0.01; break;                // 0.01 mm
    case 4: vx = pxPerMMX * 0.254; vy = -pxPerMMY * 0.254; break;              // 0.01 inch
    case 5: vx = pxPerMMX * 0.0254; vy = -pxPerMMY * 0.0254; break;            // 0.001 inch
    case 6: vx = pxPerMMX * 25.4 / 1440; vy = -pxPerMMY * 25.4 / 1440; break;  // twips
    case 7: {  // isotropic: the smaller scale both ways
      vx = ratio(d.ViewExt.cx, d.WinExt.cx);
      vy = ratio(d.ViewExt.cy, d.WinExt.cy);
      // Scales of 2 and -0.5 become 0.5 and -0.5: both take the smaller size but keep their own
      // sign, so a flipped axis stays flipped.
      const double m = std::min(std::fabs(vx), std::fabs(vy));
      vx = vx < 0 ? -m : m;
      vy = vy < 0 ? -m : m;
      break;
    }
    case 8:
      vx = ratio(d.ViewExt.cx, d.WinExt.cx);
      vy = ratio(d.ViewExt.cy, d.WinExt.cy);
      break;
    default: break;
  }
  // Puts the window origin on the viewport origin. With a scale of 2, a window origin of 10 and a
  // viewport origin of 5, the offset is 5 - 10 * 2 = -15, and logical 10 lands on 20 - 15 = 5.
  const TEmfAffine page{vx, 0, 0, vy, d.ViewOrg.X - d.WinOrg.X * vx, d.ViewOrg.Y - d.WinOrg.Y * vy};
  FMap = AffineOf(d.World).Then(page).Then(FBase);
  FUsable = FMap.Usable();
  FSink.MappingChanged(*this);
}

// Copies an object's values into the state, so deleting or reusing its slot later does not disturb
// what is selected. Stock objects have no slot and are marked by a bit in the handle, so they must
// be dealt with before Slot would refuse them.
void TEmfPlayer::Select(uint32_t AHandle, const TEmfRecord& R)
{
  TEmfDCState& d = D();
  if (AHandle & EMF_STOCK_OBJECT) {
    switch (AHandle) {
      case EMF_WHITE_BRUSH: d.Brush = {0xFFFFFF, false, ehNone}; break;
      case EMF_LTGRAY_BRUSH: d.Brush = {0xC0C0C0, false, ehNone}; break;
      case EMF_GRAY_BRUSH: d.Brush = {0x808080, false, ehNone}; break;
      case EMF_DKGRAY_BRUSH: d.Brush = {0x404040, false, ehNone}; break;
      case EMF_BLACK_BRUSH: d.Brush = {0, false, ehNone}; break;
      case EMF_NULL_BRUSH: d.Brush.Null = true; break;
      case EMF_WHITE_PEN: d.Pen = {0xFFFFFF, 0, 0, false}; break;
      case EMF_BLACK_PEN: d.Pen = {0, 0, 0, false}; break;
      case EMF_NULL_PEN: d.Pen = {0, 0, 5, true}; break;
      case EMF_OEM_FIXED_FONT: case EMF_ANSI_FIXED_FONT: case EMF_ANSI_VAR_FONT: case EMF_SYSTEM_FONT:
      case EMF_DEVICE_DEFAULT_FONT: case EMF_SYSTEM_FIXED_FONT: case EMF_DEFAULT_GUI_FONT:
        d.Font = TEmfLogFont();
        break;
      default: break;
    }
    return;
  }
  const TEmfObject& o = Slot(AHandle, R);
  switch (o.Kind) {
    case TEmfObject::okPen: d.Pen = o.Pen; break;
    case TEmfObject::okBrush: d.Brush = o.Brush; break;
    case TEmfObject::okFont: d.Font = o.Font; break;
    default: break;  // a free slot selects nothing
  }
}

// ---- Paths ----------------------------------------------------------------------------------

void TEmfPlayer::NewPath()
{
  FPath.clear();
  FPathHasPoint = false;
}

// Maps the four corners one by one, so a rotation or skew gives a parallelogram and not an upright
// box. Callers pass FMap for logical rectangles and FBase for those in device units.
TEmfPath TEmfPlayer::RectPath(const TEmfRectL& R, const TEmfAffine& AMap)
{
  const TEmfPoint c[4] = {AMap.Apply(R.Left, R.Top), AMap.Apply(R.Right, R.Top), AMap.Apply(R.Right, R.Bottom),
                          AMap.Apply(R.Left, R.Bottom)};
  TEmfPath path(5);
  for (int k = 0; k < 4; ++k) {
    path[size_t(k)].Kind = k == 0 ? TEmfPathOp::Move : TEmfPathOp::Line;
    path[size_t(k)].P[0] = c[k];
  }
  path[4].Kind = TEmfPathOp::Close;
  return path;
}

// Runs before an operation is added to FPath and bounds its size. At the limit, a run of
// EMR_LINETO records is painted so far and continued in a new path; other paths cannot be cut
// without changing their fill or breaking their bracket, so they fail.
void TEmfPlayer::Grow()
{
  if (FPath.size() < kMaxPathOps) return;
  if (FLines && !FInPath) {
    // Must be read before Paint, which empties FPath. A line run holds only moves and lines, so
    // P[0] of the last operation is where the run has got to.
    const TEmfPoint at = FPath.back().P[0];
    FLines = false;
    Paint(false, !D().Pen.Null);
    FLines = true;
    FPath.push_back(TEmfPathOp{TEmfPathOp::Move, {at}});
    FPathHasPoint = true;
    return;
  }
  if (FRecord) FRecord->Fail("a path of more than " + std::to_string(kMaxPathOps) + " points");
  throw EEmfError(u"EMF: a path of too many points");
}

void TEmfPlayer::PathMove(double x, double y)
{
  Grow();
  TEmfPathOp op;
  op.Kind = TEmfPathOp::Move;
  // Points are mapped as they are added, so a later change to the mapping does not move the part
  // of a path already built.
  op.P[0] = Map(x, y);
  FPath.push_back(op);
  FPathHasPoint = true;
}

void TEmfPlayer::PathLine(double x, double y)
{
  // A path without a point yet starts at the current position; this is how records that continue
  // from it get their first point.
  if (!FPathHasPoint) PathMove(D().Position.X, D().Position.Y);
  Grow();
  TEmfPathOp op;
  op.Kind = TEmfPathOp::Line;
  op.P[0] = Map(x, y);
  FPath.push_back(op);
}

void TEmfPlayer::PathCurve(double x1, double y1, double x2, double y2, double x3, double y3)
{
  if (!FPathHasPoint) PathMove(D().Position.X, D().Position.Y);
  Grow();
  TEmfPathOp op;
  op.Kind = TEmfPathOp::Curve;
  op.P[0] = Map(x1, y1);
  op.P[1] = Map(x2, y2);
  op.P[2] = Map(x3, y3);
  FPath.push_back(op);
}

void TEmfPlayer::PathClose()
{
  if (!FPathHasPoint) return;
  Grow();
  TEmfPathOp op;
  op.Kind = TEmfPathOp::Close;
  FPath.push_back(op);
}

void TEmfPlayer::PathRect(const TEmfRectL& R)
{
  PathMove(R.Left, R.Top);
  PathLine(R.Right, R.Top);
  PathLine(R.Right, R.Bottom);
  PathLine(R.Left, R.Bottom);
  PathClose();
}

// Four Bézier quarters whose control points lie kEmfKappa of a radius from the ends: 55.2 for a
// radius of 100. A box without width or height adds nothing.
void TEmfPlayer::PathEllipse(const TEmfRectL& B)
{
  const double l = B.Left, t = B.Top, r = B.Right, b = B.Bottom;
  const double cx = (l + r) / 2, cy = (t + b) / 2, rx = (r - l) / 2, ry = (b - t) / 2;
  if (rx == 0 || ry == 0) return;
  const double k = kEmfKappa;
  PathMove(cx + rx, cy);
  PathCurve(cx + rx, cy + ry * k, cx + rx * k, cy + ry, cx, cy + ry);
  PathCurve(cx - rx * k, cy + ry, cx - rx, cy + ry * k, cx - rx, cy);
  PathCurve(cx - rx, cy - ry * k, cx - rx * k, cy - ry, cx, cy - ry);
  PathCurve(cx + rx * k, cy - ry, cx + rx, cy - ry * k, cx + rx, cy);
  PathClose();
}

// cw and ch are the full size of the corner ellipse, so they are halved, then limited to half the
// side: corners 300 wide on a rectangle 100 wide get a radius of 50. A zero radius either way
// gives a plain rectangle.
void TEmfPlayer::PathRoundRect(const TEmfRectL& R, double cw, double ch)
{
  double l = R.Left, t = R.Top, r = R.Right, b = R.Bottom;
  // The radii are added to l and t and taken from r and b, which needs the edges in ascending
  // order.
  if (l > r) std::swap(l, r);
  if (t > b) std::swap(t, b);
  const double rx = std::min(std::fabs(cw) / 2, (r - l) / 2), ry = std::min(std::fabs(ch) / 2, (b - t) / 2);
  if (rx <= 0 || ry <= 0) {
    PathRect({int32_t(l), int32_t(t), int32_t(r), int32_t(b)});
    return;
  }
  const double k = kEmfKappa;
  PathMove(l + rx, t);
  PathLine(r - rx, t);
  PathCurve(r - rx + rx * k, t, r, t + ry - ry * k, r, t + ry);
  PathLine(r, b - ry);
  PathCurve(r, b - ry + ry * k, r - rx + rx * k, b, r - rx, b);
  PathLine(l + rx, b);
  PathCurve(l + rx - rx * k, b, l, b - ry + ry * k, l, b - ry);
  PathLine(l, t + ry);
  PathCurve(l, t + ry - ry * k, l + rx - rx * k, t, l + rx, t);
  PathClose();
}

// Adds the part of the box's ellipse between the radials through S and E and returns its end,
// which EMR_ARCTO makes the current position. AConnect draws a line to the start of the arc;
// without it the arc begins a new figure.
TEmfPoint TEmfPlayer::PathArc(const TEmfRectL& Box, TEmfPointL S, TEmfPointL E, bool AConnect)
{
  const double cx = (double(Box.Left) + Box.Right) / 2, cy = (double(Box.Top) + Box.Bottom) / 2;
  const double rx = std::fabs(double(Box.Right) - Box.Left) / 2, ry = std::fabs(double(Box.Bottom) - Box.Top) / 2;
  // S and E only give directions and need not lie on the ellipse. Dividing by the radii turns the
  // ellipse into a circle, so atan2 yields the parameter that cos and sin need below, not the
  // plain angle. A point at the centre or a flat box has no direction and counts as 0.
  auto angle = [&](TEmfPointL p) {
    if (rx == 0 || ry == 0 || (p.X == cx && p.Y == cy)) return 0.0;
    return std::atan2((p.Y - cy) / ry, (p.X - cx) / rx);
  };
  const double a1 = angle(S);
  // Whole turns are added or taken until the sweep has the wanted sign. From 0 to pi / 2 is a
  // quarter turn one way, but the other way the end becomes -3 pi / 2, three quarters.
  double a2 = angle(E);
  // Logical y grows downwards: counter-clockwise on the page is a falling
  // angle. Equal radials draw the whole ellipse.
  if (D().CounterClockwise) {
    while (a2 >= a1) a2 -= 2 * kEmfPlayerPi;
  } else {
    while (a2 <= a1) a2 += 2 * kEmfPlayerPi;
  }
  const double sx = cx + rx * std::cos(a1), sy = cy + ry * std::sin(a1);
  if (AConnect)
    PathLine(sx, sy);
  else
    PathMove(sx, sy);
  if (rx == 0 || ry == 0) return {sx, sy};
  // One curve covers at most a quarter turn, where the approximation is close. The small
  // subtraction keeps rounding noise from splitting an exact quarter in two; a sweep of 3 pi / 2
  // gives 3.
  const int n = std::max(1, int(std::ceil(std::fabs(a2 - a1) / (kEmfPlayerPi / 2) - 1e-9)));
  const double step = (a2 - a1) / n;
  // Length of the tangent handles as a part of the radius: a quarter turn gives 4 / 3 * tan(pi /
  // 8), about 0.5523. It takes the sign of step, so the handles point the right way in both
  // directions.
  const double alpha = 4.0 / 3.0 * std::tan(step / 4);
  double a = a1;
  for (int i = 0; i < n; ++i) {
    const double b = a + step;
    const double x0 = cx + rx * std::cos(a), y0 = cy + ry * std::sin(a);
    const double x3 = cx + rx * std::cos(b), y3 = cy + ry * std::sin(b);
    PathCurve(x0 - alpha * rx * std::sin(a), y0 + alpha * ry * std::cos(a), x3 + alpha * rx * std::sin(b),
              y3 - alpha * ry * std::cos(b), x3, y3);
    a = b;
  }
  return {cx + rx * std::cos(a2), cy + ry * std::sin(a2)};
}

// With AFromCurrent every point is a target, reached from where the path stands; without it the
// first point is a move. Bézier points are taken in threes, and one or two left over add no curve.
void TEmfPlayer::PathPoints(const std::vector<TEmfPointL>& P, bool AFromCurrent, bool ABezier)
{
  size_t i = 0;
  if (!AFromCurrent) {
    if (P.empty()) return;
    PathMove(P[0].X, P[0].Y);
    i = 1;
  }
  if (ABezier) {
    for (; i + 3 <= P.size(); i += 3) PathCurve(P[i].X, P[i].Y, P[i + 1].X, P[i + 1].Y, P[i + 2].X, P[i + 2].Y);
  } else {
    for (; i < P.size(); ++i) PathLine(P[i].X, P[i].Y);
  }
  if (!P.empty()) D().Position = P.back();
}

// The record holds the number of polygons, the total of points, a count for each polygon and then
// the points. They all go into one path painted by one call, so the fill mode works across them
// and an inner polygon can be a hole in an outer one.
void TEmfPlayer::PolyPoly(const TEmfRecord& R, bool A16, bool APolygon)
{
  const uint32_t polys = R.U32(16), total = R.U32(20);
  const std::string_view counts = R.Bytes(24, uint64_t(polys) * 4);
  const std::vector<TEmfPointL> pts =
      A16 ? R.PointsS(24 + size_t(polys) * 4, total) : R.PointsL(24 + size_t(polys) * 4, total);
  uint64_t used = 0;
  for (uint32_t k = 0; k < polys; ++k) {
    uint32_t c;
    std::memcpy(&c, counts.data() + size_t(k) * 4, 4);
    // used never exceeds total, so the subtraction cannot wrap. Counts of 3 and 5 with a total of
    // 7 fail at the second, as 5 > 7 - 3.
    if (c > total - used) R.Fail("polygon point counts exceed the total");
    if (c == 0) continue;
    PathMove(pts[size_t(used)].X, pts[size_t(used)].Y);
    for (uint32_t i = 1; i < c; ++i) PathLine(pts[size_t(used + i)].X, pts[size_t(used + i)].Y);
    if (APolygon) PathClose();
    used += c;
  }
  Shape(APolygon);
}

// The type bytes follow the points, which take 4 bytes each in the 16-bit record and 8 in the
// other. A point's type picks move, line or curve; a curve uses three points, so the index skips
// two more.
void TEmfPlayer::PolyDraw(const TEmfRecord& R, bool A16)
{
  const uint32_t n = R.U32(16);
  const std::vector<TEmfPointL> pts = A16 ? R.PointsS(20, n) : R.PointsL(20, n);
  const std::string_view types = R.Bytes(20 + size_t(n) * (A16 ? 4 : 8), n);
  TEmfDCState& d = D();
  for (uint32_t i = 0; i < n; ++i) {
    const uint8_t t = uint8_t(types[i]);
    switch (t & 6) {
      case 6: PathMove(pts[i].X, pts[i].Y); break;
      case 2: PathLine(pts[i].X, pts[i].Y); break;
      case 4:
        if (i + 2 >= n) R.Fail("curve points cut short");
        PathCurve(pts[i].X, pts[i].Y, pts[i + 1].X, pts[i + 1].Y, pts[i + 2].X, pts[i + 2].Y);
        i += 2;
        break;
      default: break;
    }
    if (t & 1) PathClose();
    d.Position = pts[std::min(i, n - 1)];
  }
  Shape(false);
}

// ---- Painting -------------------------------------------------------------------------------

TEmfStroke TEmfPlayer::Stroke(const TEmfPen& APen) const
{
  TEmfStroke s;
  s.Color = APen.Color;
  s.Style = APen.Style;
  s.MiterLimit = GetState().MiterLimit;
  // A geometric pen's width is logical units under the mapping; a cosmetic
  // one (width 0) is the device's thinnest line.
  const double scale = std::sqrt(std::fabs(FMap.A * FMap.D - FMap.B * FMap.C));
  // The scale is the root of the map's area factor, one width for both axes: x scaled by 2 and y
  // by 8 give 4, so a pen of 3 becomes 12. The limit and the test below keep infinite and NaN
  // widths from the sink.
  s.Width = APen.Width > 0 ? std::min(APen.Width * scale, 1e6) : 0;
  if (!std::isfinite(s.Width)) s.Width = 0;
  return s;
}

void TEmfPlayer::UseStateClip()
{
  static const std::vector<TEmfClip> none;
  const TEmfDCState& d = D();
  SendClip(d.ClipId, d.Clip ? *d.Clip : none);
}

// Compares only the identity with the last one sent, not the lists. This works only while equal
// numbers mean equal clips, so a new or changed list needs a fresh one from FNextClipId; 0 stands
// for no clip.
void TEmfPlayer::SendClip(uint64_t AId, const std::vector<TEmfClip>& AClip)
{
  if (AId == FSentClipId) return;
  FSink.SetClip(AClip);
  FSentClipId = AId;
}

// Sends FPath to the sink and empties it. Inside a bracket it does nothing and keeps the points,
// so a record that paints a path must clear FInPath before calling it.
void TEmfPlayer::Paint(bool AFill, bool AStroke)
{
  if (FInPath) return;  // kept for the path's own painting record
  if (FPath.empty()) return;
  const TEmfDCState& d = D();
  if (AFill && d.Brush.Hatch != ehNone) {
    // A hatched brush: the background (when opaque), the lines, the pen.
    UseStateClip();
    if (d.BkMode == 2) {
      const TEmfFill back{d.BkColor, d.PolyFillMode == 2};
      FSink.DrawPath(FPath, &back, nullptr);
    }
    Hatch(FPath, d.PolyFillMode == 2, d.Brush.Hatch, d.Brush.Color);
    // The brush is done and only the pen may be left. UseStateClip is needed again below, because
    // Hatch has sent a clip of its own.
    AFill = false;
  }
  if (AFill || AStroke) {
    UseStateClip();
    TEmfFill fill{d.Brush.Color, d.PolyFillMode == 2};
    const TEmfStroke stroke = Stroke(d.Pen);
    FSink.DrawPath(FPath, AFill ? &fill : nullptr, AStroke ? &stroke : nullptr);
  }
  NewPath();
}

// Draws parallel lines across the whole box of APath and lets a clip made from APath trim them to
// its shape.
void TEmfPlayer::Hatch(const TEmfPath& APath, bool AWinding, int32_t AHatch, uint32_t AColor)
{
  // The path's box in sink units.
  double l = 1e300, t = 1e300, r = -1e300, b = -1e300;
  // Control points count too. They can make the box larger than the curve but never smaller, so no
  // part goes without lines.
  for (const TEmfPathOp& op : APath)
    for (int k = 0; k < (op.Kind == TEmfPathOp::Curve ? 3 : op.Kind == TEmfPathOp::Close ? 0 : 1); ++k) {
      l = std::min(l, op.P[k].X);
      r = std::max(r, op.P[k].X);
      t = std::min(t, op.P[k].Y);
      b = std::max(b, op.P[k].Y);
    }
  if (!(r >= l && b >= t)) return;
  // Lines eight device pixels of the metafile apart through the middle of
  // pixels, anchored at its origin so that neighbouring shapes continue
  // each other's lines.
  const TEmfPoint right = Unit(FBase.ApplyVector(1, 0)), down = Unit(FBase.ApplyVector(0, 1));
  const TEmfPoint anchor = FBase.Apply(0.5, 0.5);
  const double radius = std::hypot(r - l, b - t) / 2 + 1;
  const TEmfPoint centre{(l + r) / 2, (t + b) / 2};
  double step = 8 * std::sqrt(std::fabs(FBase.A * FBase.D - FBase.B * FBase.C));
  if (!(step > 0) || !std::isfinite(step)) return;
  // A step of 8 with a radius of 10,000 is widened to 10, which gives 2 * 10,000 / 10 = 2,000
  // lines.
  step = std::max(step, radius / 1000);  // at most about 2,000 lines a direction
  std::vector<TEmfPoint> dirs;
  const TEmfPoint diagDown = Unit({right.X + down.X, right.Y + down.Y}), diagUp = Unit({right.X - down.X, right.Y - down.Y});
  if (AHatch == ehHorizontal || AHatch == ehCross) dirs.push_back(right);
  if (AHatch == ehVertical || AHatch == ehCross) dirs.push_back(down);
  if (AHatch == ehFDiagonal || AHatch == ehDiagCross) dirs.push_back(diagDown);
  if (AHatch == ehBDiagonal || AHatch == ehDiagCross) dirs.push_back(diagUp);
  TEmfPath lines;
  for (const TEmfPoint& u : dirs) {
    const TEmfPoint n{-u.Y, u.X};
    // The box's centre seen from the anchor, across the lines and along them. Line k lies k steps
    // from the anchor: with across 100, radius 20 and step 8 the loop runs from floor(80 / 8) = 10
    // to ceil(120 / 8) = 15.
    const double across = (centre.X - anchor.X) * n.X + (centre.Y - anchor.Y) * n.Y;
    const double along = (centre.X - anchor.X) * u.X + (centre.Y - anchor.Y) * u.Y;
    for (double k = std::floor((across - radius) / step); k <= std::ceil((across + radius) / step); ++k) {
      const TEmfPoint o{anchor.X + n.X * k * step, anchor.Y + n.Y * k * step};
      lines.push_back(TEmfPathOp{TEmfPathOp::Move, {{o.X + u.X * (along - radius), o.Y + u.Y * (along - radius)}}});
      lines.push_back(TEmfPathOp{TEmfPathOp::Line, {{o.X + u.X * (along + radius), o.Y + u.Y * (along + radius)}}});
    }
  }
  const TEmfDCState& d = D();
  // The state's clip must still hold, so the path is added to a copy of its list. The fresh number
  // makes the next UseStateClip send the state's own clip again.
  std::vector<TEmfClip> clip = d.Clip ? *d.Clip : std::vector<TEmfClip>();
  clip.push_back(TEmfClip{APath, AWinding});
  SendClip(FNextClipId++, clip);
  TEmfStroke stroke;
  stroke.Color = AColor;
  stroke.Style = 0x200;  // flat ends
  FSink.DrawPath(lines, nullptr, &stroke);
}

// Paints what a shape record has just added: the fill only for closed shapes, and neither part
// when its brush or pen is null. Within a bracket Paint holds everything back.
void TEmfPlayer::Shape(bool AClosed)
{
  const TEmfDCState& d = D();
  Paint(AClosed && !d.Brush.Null, !d.Pen.Null);
}

// Ends a run of EMR_LINETO records and strokes it as one path, so its corners are joins and not
// separate line ends.
void TEmfPlayer::FlushLines()
{
  if (!FLines) return;
  FLines = false;
  Paint(false, !D().Pen.Null);
}

void TEmfPlayer::FillRect(const TEmfRectL& R, uint32_t AColor)
{
  UseStateClip();
  const TEmfFill fill{AColor, true};
  FSink.DrawPath(RectPath(R, FMap), &fill, nullptr);
}

// Adds a clipping path to the state (or makes it the only one).
void TEmfPlayer::AddClip(const TEmfRecord& R, TEmfClip AClip, bool AReplace)
{
  TEmfDCState& d = D();
  // A new list is built instead of extending the old one, since saved states may share that
  // through the pointer and a restore must find it unchanged.
  auto clip = std::make_shared<std::vector<TEmfClip>>();
  if (d.Clip && !AReplace) *clip = *d.Clip;
  if (clip->size() >= kMaxClipPaths) R.Fail("more than 64 clipping paths");
  clip->push_back(std::move(AClip));
  d.Clip = std::move(clip);
  d.ClipId = FNextClipId++;
}

// A region of device-unit rectangles as the record stores it, combined with
// the clip: copy replaces it, and intersects it, no region (with copy) lifts
// it. Other combinations keep the clip as it is.
void TEmfPlayer::DeviceRegionClip(const TEmfRecord& R)
{
  TEmfDCState& d = D();
  const uint32_t cbRgn = R.U32(0), mode = R.U32(4);
  if (mode != 1 && mode != 5) return;
  if (cbRgn < 32) {
    if (mode == 5) {
      d.Clip.reset();
      d.ClipId = 0;
    }
    return;
  }
  const uint32_t count = R.U32(16);
  // Checked in 64 bits, so a huge count cannot wrap. Region data of 64 bytes has room for (64 -
  // 32) / 16 = 2 rectangles.
  if (uint64_t(count) * 16 > uint64_t(cbRgn) - 32) R.Fail("region rectangles exceed the region data");
  TEmfClip clip;
  clip.Winding = true;
  for (uint32_t i = 0; i < count; ++i) {
    const TEmfPath rect = RectPath(R.RectL(40 + size_t(i) * 16), FBase);
    clip.Path.insert(clip.Path.end(), rect.begin(), rect.end());
  }
  AddClip(R, std::move(clip), mode == 5);
}

// ---- Text -----------------------------------------------------------------------------------


void TEmfPlayer::Text(const TEmfRecord& R, bool AUnicode)
{
  TEmfDCState& d = D();
  TEmfPointL ref = R.PointL(28);
  const uint32_t nChars = R.U32(36), offString = R.U32(40), options = R.U32(44);
  const TEmfRectL rcl = R.RectL(48);
  const uint32_t offDx = R.U32(64);
  // Offsets count from the start of the record, but the parameters begin after its 8 bytes of type
  // and size, hence the subtractions of 8 below. A smaller offset would wrap to a huge unsigned
  // number.
  if (offString < 8 && nChars > 0) R.Fail("text offset inside the record header");
  TEmfTextRun run;
  std::vector<uint32_t> byteOfUnit;
  if (nChars == 0) {
    // Nothing to read: an output that only fills its rectangle.
  } else if (options & kEtoGlyphIndex) {
    const std::u16string g = R.Utf16(offString - 8, nChars);
    run.Glyphs.assign(g.begin(), g.end());
  } else if (AUnicode) {
    run.Text = R.Utf16(offString - 8, nChars);
  } else {
    // 8-bit text is in the code page of its font's character set.
    const int cp = CharSetCodePage(d.Font.CharSet);
    run.Text = CodePageToUnicode(R.Bytes(offString - 8, nChars), cp > 0 && IsSupportedCodePage(cp) ? cp : 1252,
                                 &byteOfUnit);
  }
  std::vector<int32_t> dx;
  if (offDx >= 8 && nChars > 0) {
    const uint64_t per = (options & kEtoPdy) ? 2 : 1;
    const std::string_view b = R.Bytes(offDx - 8, uint64_t(nChars) * 4 * per);
    dx.resize(nChars);
    // With kEtoPdy each character has a pair of advances, and only the first, along the line, is
    // used.
    for (uint32_t i = 0; i < nChars; ++i) std::memcpy(&dx[i], b.data() + size_t(i * per * 4), 4);
    // The advances are given per byte: a character of two bytes moves by both.
    if (!byteOfUnit.empty() && byteOfUnit.size() != dx.size()) dx = EmfAdvancesPerUnit(dx, byteOfUnit);
  }
  // A symbol font's codes are drawn as the characters they show, in a face
  // that has them, as runs of a document are.
  TEmfLogFont symbolStandIn;
  if (run.Glyphs.empty() && SymbolFontText(d.Font.FaceName, run.Text)) {
    symbolStandIn = d.Font;
    symbolStandIn.FaceName = std::u16string(kSymbolFontStandIn);
    symbolStandIn.CharSet = 0;
  }
  if (d.TextAlign & kTaUpdateCP) ref = d.Position;
  const bool hasRect = rcl.Right > rcl.Left && rcl.Bottom > rcl.Top;
  const size_t count = run.Glyphs.empty() ? run.Text.size() : run.Glyphs.size();

  // The clip: the state's, the record's rectangle, both or none.
  const bool stateClip = FTextClip == etcStateAndExplicit || (FTextClip == etcState && !d.MetaRgn);
  const bool explicitClip = (options & kEtoClipped) && hasRect &&
                            (FTextClip == etcExplicit || FTextClip == etcStateAndExplicit);
  if (explicitClip) {
    std::vector<TEmfClip> clip = stateClip && d.Clip ? *d.Clip : std::vector<TEmfClip>();
    clip.push_back(TEmfClip{RectPath(rcl, FMap), true});
    SendClip(FNextClipId++, clip);
  } else if (stateClip) {
    UseStateClip();
  } else {
    SendClip(0, {});
  }
  // Comes before the text, which must lie on top, and before the test for an empty run, since a
  // record without characters may still fill its rectangle.
  if ((options & kEtoOpaque) && hasRect) {
    const TEmfFill fill{d.BkColor, true};
    FSink.DrawPath(RectPath(rcl, FMap), &fill, nullptr);
  }
  if (count == 0) return;

  // The em in logical units: a positive height is the cell, the em less the
  // face's internal leading.
  const TEmfLogFont& f = symbolStandIn.FaceName == kSymbolFontStandIn ? symbolStandIn : d.Font;
  // The run only points to the font, which is either the state's or the local symbolStandIn; both
  // outlive the DrawText call.
  run.Font = &f;
  const TEmfFontMetrics m = FSink.FontMetrics(f);
  double height = std::fabs(double(f.Height));
  if (height == 0) height = 16;
  const double cell = m.Ascent + m.Descent;
  // The metrics are fractions of the em. A height of 22 with ascent 0.9 and descent 0.2 gives an
  // em of 22 / 1.1 = 20, while a height of -22 is the em itself, 22.
  const double em = f.Height > 0 && cell > 0 ? height / cell : height;
  // Lengths of the mapped x and y unit vectors, so they hold under rotation too. Advances are
  // scaled by the first, the font size by the second.
  const double sx = std::hypot(FMap.A, FMap.B), sy = std::hypot(FMap.C, FMap.D);
  run.Size = std::clamp(em * sy, 0.1, 5000.0);
  if (!dx.empty()) {
    double sum = 0;
    run.Advances.resize(dx.size());
    for (size_t i = 0; i < dx.size(); ++i) {
      run.Advances[i] = dx[i] * sx;
      sum += dx[i];
    }
    run.Width = sum * sx;
  } else if (run.Glyphs.empty()) {
    run.Width = FSink.TextWidth(f, run.Size, run.Text);
  }

  // The baseline on the device: the escapement turns it counter-clockwise
  // from the device's x axis. Text stays upright and readable on the device
  // whatever the mapping mirrors.
  const TEmfPoint right = Unit(FBase.ApplyVector(1, 0));
  const TEmfPoint down = Unit(FBase.ApplyVector(0, 1));
  const TEmfPoint up{-down.X, -down.Y};
  const double angle = f.Escapement / 10.0 * kEmfPlayerPi / 180.0;
  const double ca = std::cos(angle), sa = std::sin(angle);
  // Escapement is in tenths of a degree. At 900 the cosine is 0 and the sine 1, so the text runs
  // along up.
  run.Direction = {right.X * ca + up.X * sa, right.Y * ca + up.Y * sa};
  run.Up = {up.X * ca - right.X * sa, up.Y * ca - right.Y * sa};
  TEmfPoint p = Map(ref.X, ref.Y);
  const uint32_t halign = d.TextAlign & kTaCenter;
  // Centred text moves back by half its width, right-aligned text by all of it. The centre value 6
  // contains the right value 2, so the masked bits are compared as a whole.
  const double back = halign == kTaCenter ? run.Width / 2 : halign == kTaRight ? run.Width : 0;
  p.X -= run.Direction.X * back;
  p.Y -= run.Direction.Y * back;
  const uint32_t valign = d.TextAlign & kTaBaseline;
  // The origin lies on the baseline, so top-aligned text goes down by the ascent and
  // bottom-aligned text up by the descent. Baseline alignment needs no shift.
  const double lift = valign == kTaBottom ? m.Descent * run.Size : valign == 0 ? -m.Ascent * run.Size : 0;
  p.X += run.Up.X * lift;
  p.Y += run.Up.Y * lift;
  run.Origin = p;
  run.Color = d.TextColor;
  FSink.DrawText(run);

  // Underline and strike-out in the text colour.
  if ((f.Underline || f.StrikeOut) && run.Width != 0) {
    TEmfStroke line;
    line.Color = d.TextColor;
    line.Width = run.Size / 15;
    line.Style = 0x200;  // flat ends
    TEmfPath path;
    for (int which = 0; which < 2; ++which) {
      if (which == 0 ? !f.Underline : !f.StrikeOut) continue;
      // Measured along Up from the baseline: at a size of 30 the underline lies 4.5 below and the
      // strike-out 7.5 above, both 2 thick.
      const double off = which == 0 ? -0.15 * run.Size : 0.25 * run.Size;
      const TEmfPoint a{p.X + run.Up.X * off, p.Y + run.Up.Y * off};
      path.push_back(TEmfPathOp{TEmfPathOp::Move, {a}});
      path.push_back(TEmfPathOp{
          TEmfPathOp::Line, {{a.X + run.Direction.X * run.Width, a.Y + run.Direction.Y * run.Width}}});
    }
    FSink.DrawPath(path, nullptr, &line);
  }
  if (d.TextAlign & kTaUpdateCP) {
    // The width is in sink units but the position in logical ones: a width of 50 at a scale of 0.5
    // moves it by 100.
    const double adv = sx > 0 ? run.Width / sx : 0;
    d.Position.X = ClampToInt32(double(d.Position.X) + adv);
  }
}

// ---- Bitmaps and gradients -----------------------------------------------------------------

void TEmfPlayer::Bitmap(const TEmfRecord& R, int32_t xDest, int32_t yDest, int32_t cxDest, int32_t cyDest,
                        int32_t xSrc, int32_t ySrc, int32_t cxSrc, int32_t cySrc, uint32_t offBmi, uint32_t cbBmi,
                        uint32_t offBits, uint32_t cbBits, bool ABottomUpSource, bool ATransparent,
                        uint32_t ATransparentColor, int32_t AConstantAlpha, bool APixelAlpha)
{
  const TEmfBitmap b = EmfDecodeBitmap(R, offBmi, cbBmi, offBits, cbBits, APixelAlpha);
  // The source rectangle, when it is a proper part of the bitmap.
  int32_t x0 = 0, y0 = 0, w = b.Width, h = b.Height;
  // The sums are made in 64 bits, since large 32-bit values could wrap and pass the test. A source
  // rectangle that is empty or reaches outside leaves the defaults, the whole bitmap.
  if (cxSrc > 0 && cySrc > 0 && xSrc >= 0 && ySrc >= 0 && int64_t(xSrc) + cxSrc <= b.Width &&
      int64_t(ySrc) + cySrc <= b.Height) {
    x0 = xSrc;
    // The decoded rows run from the top, but a bottom-up source counts ySrc from the bottom: in a
    // bitmap 100 high, ySrc 10 and cySrc 20 start at row 100 - 10 - 20 = 70.
    y0 = ABottomUpSource ? b.Height - ySrc - cySrc : ySrc;
    w = cxSrc;
    h = cySrc;
  }
  if (w <= 0 || h <= 0 || cxDest == 0 || cyDest == 0) return;
  TEmfImage img;
  img.Width = w;
  img.Height = h;
  if (x0 == 0 && y0 == 0 && w == b.Width && h == b.Height) {
    img.Pixels = b.Pixels;
  } else {
    img.Pixels.reserve(size_t(w) * size_t(h));
    for (int32_t y = 0; y < h; ++y) {
      const uint32_t* src = b.Pixels.data() + size_t(y0 + y) * size_t(b.Width) + size_t(x0);
      img.Pixels.insert(img.Pixels.end(), src, src + w);
    }
  }
  if (AConstantAlpha >= 0 || b.HasAlpha) {
    // Blended: the constant alpha times each pixel's own, whose colour is
    // stored premultiplied.
    img.HasAlpha = true;
    const uint32_t k = AConstantAlpha >= 0 ? uint32_t(AConstantAlpha) : 255;
    for (uint32_t& px : img.Pixels) {
      const uint32_t a = b.HasAlpha ? px >> 24 : 255;
      uint32_t rgb = px & 0xFFFFFF;
      if (b.HasAlpha) {
        // Undoes the premultiplication with rounding: a stored 64 under alpha 128 gives (64 * 255
        // + 64) / 128 = 128. The limit of 255 catches colours larger than their alpha, and alpha 0
        // gives black instead of a division by zero.
        uint32_t straight = 0;
        for (int s = 0; s < 24; s += 8)
          straight |= (a ? std::min<uint32_t>(255, (((rgb >> s) & 0xFF) * 255 + a / 2) / a) : 0) << s;
        rgb = straight;
      }
      px = ((a * k + 127) / 255) << 24 | rgb;
    }
  }
  if (ATransparent) {
    img.Keyed = true;
    // The transparent colour is a COLORREF; pixels are 0x00RRGGBB.
    img.Key = ((ATransparentColor & 0xFF) << 16) | (ATransparentColor & 0xFF00) | ((ATransparentColor >> 16) & 0xFF);
  }
  // Stretched bitmaps keep hard pixel edges unless the metafile asks for
  // halftone stretching.
  img.Smooth = D().StretchMode == 4;
  // Three mapped corners describe rotation, skew and mirroring alike. A negative cxDest or cyDest
  // puts the far corner on the other side and so flips the picture. Adding in double avoids
  // overflow.
  img.TopLeft = Map(xDest, yDest);
  img.TopRight = Map(double(xDest) + cxDest, yDest);
  img.BottomLeft = Map(xDest, double(yDest) + cyDest);
  UseStateClip();
  FSink.DrawImage(img);
}

// Approximates a gradient by small polygons of one colour each. The record holds a table of
// 16-byte vertices, then three indexes for each triangle or two opposite corners for each
// rectangle.
void TEmfPlayer::GradientFill(const TEmfRecord& R)
{
  const uint32_t nVer = R.U32(16), nTri = R.U32(20), mode = R.U32(24);
  const std::string_view verts = R.Bytes(28, uint64_t(nVer) * 16);
  const size_t at = 28 + size_t(nVer) * 16;
  const uint64_t per = mode == 2 ? 12 : 8;
  const std::string_view items = R.Bytes(at, uint64_t(nTri) * per);
  // Indexes come from the record, so each is checked before use. Colour parts are 16 bits wide and
  // only their high byte is kept: 0x8000 becomes 0x80.
  auto vertex = [&](uint32_t i, TEmfPointL& p, uint32_t& c) {
    if (i >= nVer) R.Fail("gradient vertex " + std::to_string(i) + " beyond " + std::to_string(nVer));
    const char* v = verts.data() + size_t(i) * 16;
    int32_t xy[2];
    uint16_t rgb[3];
    std::memcpy(xy, v, 8);
    std::memcpy(rgb, v + 8, 6);
    p = {xy[0], xy[1]};
    c = uint32_t((rgb[2] >> 8) << 16 | (rgb[1] >> 8) << 8 | (rgb[0] >> 8));
  };
  // Colours mixed in the weights w0, w1, w2 (summing to 1).
  auto mix = [](uint32_t a, uint32_t b, uint32_t c, double w0, double w1, double w2) {
    uint32_t r = 0;
    for (int s = 0; s < 24; s += 8) {
      const double v = ((a >> s) & 0xFF) * w0 + ((b >> s) & 0xFF) * w1 + ((c >> s) & 0xFF) * w2;
      r |= uint32_t(std::clamp(std::lround(v), 0L, 255L)) << s;
    }
    return r;
  };
  // Bands (rectangles) or small triangles, each of one colour: at most
  // 256 bands a rectangle, 64 triangles a triangle while there are few.
  const int split = mode == 2 && nTri <= 64 ? 8 : 1;
  for (uint32_t k = 0; k < nTri; ++k) {
    uint32_t idx[3] = {0, 0, 0};
    std::memcpy(idx, items.data() + size_t(k * per), size_t(per));
    TEmfPointL p0, p1, p2;
    uint32_t c0, c1, c2 = 0;
    vertex(idx[0], p0, c0);
    vertex(idx[1], p1, c1);
    if (mode == 2) {
      vertex(idx[2], p2, c2);
      // Barycentric grid: point (i, j) is p0 + (p1 - p0) i / n + (p2 - p0) j / n.
      const double n = split;
      auto at = [&](double i, double j) {
        return TEmfPoint{p0.X + (double(p1.X) - p0.X) * i / n + (double(p2.X) - p0.X) * j / n,
                         p0.Y + (double(p1.Y) - p0.Y) * i / n + (double(p2.Y) - p0.Y) * j / n};
      };
      auto colourAt = [&](double i, double j) { return mix(c0, c1, c2, 1 - (i + j) / n, i / n, j / n); };
      for (int i = 0; i < split; ++i)
        for (int j = 0; i + j < split; ++j) {
          // With a split of 8 the grid has 36 upright and 28 inverted triangles, 64 in all. Each
          // takes the colour at its centre of gravity; with a split of 1 that is an equal mix of
          // the three vertex colours.
          FillPolygon({at(i, j), at(i + 1, j), at(i, j + 1)}, colourAt(i + 1.0 / 3, j + 1.0 / 3));
          if (i + j + 2 <= split)
            FillPolygon({at(i + 1, j), at(i + 1, j + 1), at(i, j + 1)}, colourAt(i + 2.0 / 3, j + 2.0 / 3));
        }
      continue;
    }
    // Rectangles: mode 0 varies along x, mode 1 along y.
    const bool alongX = mode == 0;
    const TEmfPoint span = FMap.ApplyVector(alongX ? double(p1.X) - p0.X : 0, alongX ? 0 : double(p1.Y) - p0.Y);
    const double length = std::hypot(span.X, span.Y);
    const double most = std::clamp(65536.0 / nTri, 1.0, 256.0);  // bounded work per record
    // About one band for each sink unit of length: 100.3 gives 101. In a record of 1,024
    // rectangles the limit is 65536 / 1024 = 64. An infinite or NaN length cannot become a count
    // and gets a single band.
    const int bands = std::isfinite(length) ? int(std::clamp(std::ceil(length), 1.0, most)) : 1;
    for (int i = 0; i < bands; ++i) {
      // Each band reaches half a band into the next, so no seam shows.
      const double f0 = double(i) / bands, f1 = std::min(1.0, (i + 1.5) / bands);
      const double x0 = alongX ? p0.X + (double(p1.X) - p0.X) * f0 : p0.X;
      const double x1 = alongX ? p0.X + (double(p1.X) - p0.X) * f1 : p1.X;
      const double y0 = alongX ? p0.Y : p0.Y + (double(p1.Y) - p0.Y) * f0;
      const double y1 = alongX ? p1.Y : p0.Y + (double(p1.Y) - p0.Y) * f1;
      const double f = (i + 0.5) / bands;
      FillPolygon({{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}, mix(c0, c1, 0, 1 - f, f, 0));
    }
  }
}

// Builds a path of its own, so FPath is left alone. The points are doubles because GradientFill
// cuts shapes at fractions of a logical unit.
void TEmfPlayer::FillPolygon(std::initializer_list<TEmfPoint> APoints, uint32_t AColor)
{
  TEmfPath path;
  for (const TEmfPoint& p : APoints)
    path.push_back(TEmfPathOp{path.empty() ? TEmfPathOp::Move : TEmfPathOp::Line, {Map(p.X, p.Y)}});
  path.push_back(TEmfPathOp{TEmfPathOp::Close, {}});
  UseStateClip();
  const TEmfFill fill{AColor, true};
  FSink.DrawPath(path, &fill, nullptr);
}

// ---- Records --------------------------------------------------------------------------------

// Records that only change the state: read even while the mapping is
// degenerate. Answers False for the others.
bool TEmfPlayer::StateRecord(const TEmfRecord& R)
{
  // This refers into FStates, so the cases that push to or resize the stack must not use it
  // afterwards.
  TEmfDCState& d = D();
  switch (R.Type) {
    case EMR_SETWINDOWEXTEX: d.WinExt = R.SizeL(0); Remap(); return true;
    case EMR_SETWINDOWORGEX: d.WinOrg = R.PointL(0); Remap(); return true;
    case EMR_SETVIEWPORTEXTEX: d.ViewExt = R.SizeL(0); Remap(); return true;
    case EMR_SETVIEWPORTORGEX: d.ViewOrg = R.PointL(0); Remap(); return true;
    case EMR_SETMAPMODE: d.MapMode = R.U32(0); Remap(); return true;
    case EMR_SCALEVIEWPORTEXTEX:
    case EMR_SCALEWINDOWEXTEX: {
      const int32_t xn = R.I32(0), xd = R.I32(4), yn = R.I32(8), yd = R.I32(12);
      if (xd == 0 || yd == 0) return true;
      TEmfSizeL& e = R.Type == EMR_SCALEVIEWPORTEXTEX ? d.ViewExt : d.WinExt;
      // Multiplying in 64 bits before dividing keeps the precision and cannot overflow: 1000
      // scaled by 3 / 2 gives 1500.
      e.cx = int32_t(std::clamp(int64_t(e.cx) * xn / xd, int64_t(INT32_MIN), int64_t(INT32_MAX)));
      e.cy = int32_t(std::clamp(int64_t(e.cy) * yn / yd, int64_t(INT32_MIN), int64_t(INT32_MAX)));
      Remap();
      return true;
    }
    case EMR_SETWORLDTRANSFORM: d.World = R.XForm(0); Remap(); return true;
    case EMR_MODIFYWORLDTRANSFORM: {
      const TEmfAffine a = AffineOf(R.XForm(0)), w = AffineOf(d.World);
      TEmfAffine r;
      switch (R.U32(24)) {
        case 1: break;                  // identity
        case 2: r = a.Then(w); break;   // the new one first
        case 3: r = w.Then(a); break;
        case 4: r = a; break;
        default: return true;
      }
      d.World = {float(r.A), float(r.B), float(r.C), float(r.D), float(r.E), float(r.F)};
      Remap();
      return true;
    }
    case EMR_SAVEDC:
      if (FStates.size() > kMaxSavedStates) R.Fail("more than 32 saved states");
      FStates.push_back(d);
      return true;
    case EMR_RESTOREDC: {
      // A negative level counts back from the current state; a positive
      // one names the state by its number (1 the first saved).
      const int32_t level = R.I32(0);
      const int64_t depth = int64_t(FStates.size()) - 1;
      // With three states saved the depth is 3: level -1 gives index 2, the latest saved, and
      // level 1 gives index 0. The resize drops everything after that entry, which makes it the
      // current one.
      const int64_t target = level < 0 ? depth + level : int64_t(level) - 1;
      if (level == 0 || target < 0 || target >= depth) R.Fail("restore without a saved state");
      FStates.resize(size_t(target) + 1);
      // FMap still belongs to the state just dropped. The clip needs no step here, as its number
      // came back with the state and SendClip compares it at the next drawing.
      Remap();
      return true;
    }
    case EMR_SETPOLYFILLMODE: d.PolyFillMode = R.U32(0); return true;
    case EMR_SETSTRETCHBLTMODE: d.StretchMode = R.U32(0); return true;
    case EMR_SETTEXTALIGN: d.TextAlign = R.U32(0); return true;
    case EMR_SETTEXTCOLOR: d.TextColor = R.U32(0) & 0xFFFFFF; return true;
    case EMR_SETBKMODE: d.BkMode = R.U32(0); return true;
    case EMR_SETBKCOLOR: d.BkColor = R.U32(0) & 0xFFFFFF; return true;
    case EMR_SETARCDIRECTION: d.CounterClockwise = R.U32(0) != 2; return true;
    case EMR_SETMITERLIMIT: {
      float f = R.F32(0);
      // The limit may be stored as an integer: 10 read as a float is about 1.4e-44, fails the
      // range test and is then taken as 10. A value out of range both ways changes nothing.
      if (!(f >= 1 && f <= 1000)) f = float(R.U32(0));
      if (f >= 1 && f <= 1000) d.MiterLimit = f;
      return true;
    }
    case EMR_MOVETOEX:
      d.Position = R.PointL(0);
      // An open path or line run must record the jump. Otherwise the position is enough, since the
      // next line starts from it.
      if ((FInPath || FLines) && FUsable) PathMove(d.Position.X, d.Position.Y);
      return true;
    case EMR_CREATEPEN: {
      TEmfObject& o = Slot(R.U32(0), R);
      o = TEmfObject();
      o.Kind = TEmfObject::okPen;
      o.Pen.Style = R.U32(4);
      // Converted to double first, because the absolute value of INT32_MIN does not fit 32 bits.
      o.Pen.Width = std::fabs(double(R.I32(8)));
      o.Pen.Color = R.U32(16) & 0xFFFFFF;
      o.Pen.Null = (o.Pen.Style & 0xF) == 5;
      return true;
    }
    case EMR_EXTCREATEPEN: {
      TEmfObject& o = Slot(R.U32(0), R);
      o = TEmfObject();
      o.Kind = TEmfObject::okPen;
      o.Pen.Style = R.U32(20);
      // A cosmetic pen (type bits 0) is the thinnest line whatever its
      // width says.
      o.Pen.Width = (o.Pen.Style & 0xF0000) ? double(R.U32(24)) : 0;
      o.Pen.Color = R.U32(32) & 0xFFFFFF;
      o.Pen.Null = (o.Pen.Style & 0xF) == 5 || R.U32(28) == 1;
      return true;
    }
    case EMR_CREATEBRUSHINDIRECT: {
      TEmfObject& o = Slot(R.U32(0), R);
      o = TEmfObject();
      o.Kind = TEmfObject::okBrush;
      const uint32_t style = R.U32(4);
      o.Brush.Color = R.U32(8) & 0xFFFFFF;
      o.Brush.Null = style == 1;
      if (style == 2) {
        const uint32_t hatch = R.U32(12);
        o.Brush.Hatch = hatch <= 5 ? int32_t(hatch) : ehNone;
      }
      return true;
    }
    case EMR_CREATEDIBPATTERNBRUSHPT:
    case EMR_CREATEMONOBRUSH: {
      // Patterns are drawn in a middle grey: the slot must hold a brush.
      TEmfObject& o = Slot(R.U32(0), R);
      o = TEmfObject();
      o.Kind = TEmfObject::okBrush;
      o.Brush.Color = 0x808080;
      return true;
    }
    case EMR_EXTCREATEFONTINDIRECTW: {
      TEmfObject& o = Slot(R.U32(0), R);
      o = TEmfObject();
      o.Kind = TEmfObject::okFont;
      TEmfLogFont& f = o.Font;
      f.Height = R.I32(4);
      if (f.Height == INT32_MIN) f.Height = INT32_MAX;
      f.Width = R.I32(8);
      f.Escapement = R.I32(12);
      f.Orientation = R.I32(16);
      f.Weight = R.I32(20);
      f.Italic = R.U8(24) != 0;
      f.Underline = R.U8(25) != 0;
      f.StrikeOut = R.U8(26) != 0;
      f.CharSet = R.U8(27);
      f.OutPrecision = R.U8(28);
      f.ClipPrecision = R.U8(29);
      f.Quality = R.U8(30);
      f.PitchAndFamily = R.U8(31);
      std::u16string face = R.Utf16(32, 32);
      // The name ends at the first zero. If there is none, find returns npos and the minimum keeps
      // the full length.
      face.resize(std::min(face.find(u'\0'), face.size()));
      f.FaceName = face;
      return true;
    }
    case EMR_SELECTOBJECT: Select(R.U32(0), R); return true;
    case EMR_DELETEOBJECT: {
      const uint32_t h = R.U32(0);
      if (!(h & EMF_STOCK_OBJECT)) Slot(h, R) = TEmfObject();
      return true;
    }
    case EMR_BEGINPATH:
      NewPath();
      FInPath = true;
      return true;
    case EMR_ENDPATH: FInPath = false; return true;
    case EMR_ABORTPATH:
      FInPath = false;
      NewPath();
      return true;
    case EMR_SETMETARGN: d.MetaRgn = true; return true;
    case EMR_EXTSELECTCLIPRGN: DeviceRegionClip(R); return true;
    case EMR_GDICOMMENT: {
      // A comment whose size does not fit the record is left out.
      const uint32_t cb = R.U32(0);
      // The size is widened before the addition, so a value near the 32-bit limit cannot wrap and
      // pass. The sink also gets the player, so it can ask for the state at this point.
      if (uint64_t(cb) + 4 <= R.Params.size()) FSink.Comment(R.Params.substr(4, cb), *this);
      return true;
    }
    default: return false;
  }
}

void TEmfPlayer::Record(const TEmfRecord& R)
{
  // Pending lines must be stroked before this record can change the pen, clip or other state they
  // were drawn with. Further lines and moves stay in the same run.
  if (R.Type != EMR_LINETO && R.Type != EMR_MOVETOEX) FlushLines();
  if (StateRecord(R)) return;
  if (!FUsable) {
    // Drops leftover points while nothing can be mapped, but keeps those of an open bracket.
    if (!FInPath) NewPath();
    return;
  }
  TEmfDCState& d = D();
  // Outside a path bracket a shape starts a path of its own; a closed
  // bracket's path waits for the record that paints or clips with it.
  switch (R.Type) {
    case EMR_FILLPATH: case EMR_STROKEPATH: case EMR_STROKEANDFILLPATH: case EMR_SELECTCLIPPATH:
    case EMR_CLOSEFIGURE: case EMR_FLATTENPATH: case EMR_WIDENPATH:
      break;
    default:
      if (!FInPath && !FLines) NewPath();
      break;
  }
  switch (R.Type) {
    case EMR_LINETO: {
      const TEmfPointL p = R.PointL(0);
      if (!FInPath && !FLines) {
        // Starts a run that is not painted here; FlushLines does that when another kind of record
        // or the end arrives.
        PathMove(d.Position.X, d.Position.Y);
        FLines = true;
      }
      PathLine(p.X, p.Y);
      d.Position = p;
      break;
    }
    case EMR_ARCTO: {
      const TEmfPoint end = PathArc(R.RectL(0), R.PointL(16), R.PointL(24), true);
      d.Position = {ClampToInt32(end.X), ClampToInt32(end.Y)};
      Shape(false);
      break;
    }
    case EMR_POLYLINE:
    case EMR_POLYGON:
    case EMR_POLYBEZIER:
      PathPoints(R.PointsL(20, R.U32(16)), false, R.Type == EMR_POLYBEZIER);
      if (R.Type == EMR_POLYGON) PathClose();
      Shape(R.Type == EMR_POLYGON);
      break;
    case EMR_POLYLINE16:
    case EMR_POLYGON16:
    case EMR_POLYBEZIER16:
      PathPoints(R.PointsS(20, R.U32(16)), false, R.Type == EMR_POLYBEZIER16);
      if (R.Type == EMR_POLYGON16) PathClose();
      Shape(R.Type == EMR_POLYGON16);
      break;
    case EMR_POLYLINETO:
    case EMR_POLYBEZIERTO:
      PathPoints(R.PointsL(20, R.U32(16)), true, R.Type == EMR_POLYBEZIERTO);
      Shape(false);
      break;
    case EMR_POLYLINETO16:
    case EMR_POLYBEZIERTO16:
      PathPoints(R.PointsS(20, R.U32(16)), true, R.Type == EMR_POLYBEZIERTO16);
      Shape(false);
      break;
    case EMR_POLYPOLYLINE: PolyPoly(R, false, false); break;
    case EMR_POLYPOLYGON: PolyPoly(R, false, true); break;
    case EMR_POLYPOLYLINE16: PolyPoly(R, true, false); break;
    case EMR_POLYPOLYGON16: PolyPoly(R, true, true); break;
    case EMR_POLYDRAW: PolyDraw(R, false); break;
    case EMR_POLYDRAW16: PolyDraw(R, true); break;
    case EMR_RECTANGLE: PathRect(R.RectL(0)); Shape(true); break;
    case EMR_ELLIPSE: PathEllipse(R.RectL(0)); Shape(true); break;
    case EMR_ROUNDRECT: {
      const TEmfSizeL c = R.SizeL(16);
      PathRoundRect(R.RectL(0), c.cx, c.cy);
      Shape(true);
      break;
    }
    case EMR_ARC:
    case EMR_CHORD:
    case EMR_PIE: {
      const TEmfRectL b = R.RectL(0);
      if (R.Type == EMR_PIE) {
        // The line from the centre to the arc makes one straight edge of the pie, and closing the
        // figure makes the other.
        PathMove((double(b.Left) + b.Right) / 2, (double(b.Top) + b.Bottom) / 2);
        PathArc(b, R.PointL(16), R.PointL(24), true);
      } else {
        PathArc(b, R.PointL(16), R.PointL(24), false);
      }
      if (R.Type != EMR_ARC) PathClose();
      Shape(R.Type != EMR_ARC);
      break;
    }
    case EMR_SETPIXELV: {
      const TEmfPointL p = R.PointL(0);
      FillRect({p.X, p.Y, EmfAddClamped(p.X, 1), EmfAddClamped(p.Y, 1)}, R.U32(8) & 0xFFFFFF);
      break;
    }
    case EMR_CLOSEFIGURE: PathClose(); break;
    case EMR_FILLPATH: FInPath = false; Paint(!d.Brush.Null, false); break;
    case EMR_STROKEPATH: FInPath = false; Paint(false, !d.Pen.Null); break;
    case EMR_STROKEANDFILLPATH: FInPath = false; Paint(!d.Brush.Null, !d.Pen.Null); break;
    case EMR_FLATTENPATH:
    case EMR_WIDENPATH: break;
    case EMR_SELECTCLIPPATH:
      FInPath = false;
      // The points are already mapped, so the path can serve as a clip as it stands. Mode 5
      // replaces the old clip.
      if (!FPath.empty()) AddClip(R, TEmfClip{FPath, d.PolyFillMode == 2}, R.U32(0) == 5);
      NewPath();
      break;
    case EMR_INTERSECTCLIPRECT: AddClip(R, TEmfClip{RectPath(R.RectL(0), FMap), true}, false); break;
    case EMR_EXCLUDECLIPRECT: {
      // The picture's bounds with the rectangle cut out (even-odd).
      const TEmfRectL& b = FMF.GetHeader().Bounds;
      // The bounds include their last pixel, hence the added 1. They are in device units and go
      // through FBase, while the record's rectangle is logical and goes through FMap.
      TEmfClip clip{RectPath({b.Left, b.Top, EmfAddClamped(b.Right, 1), EmfAddClamped(b.Bottom, 1)}, FBase), false};
      const TEmfPath cut = RectPath(R.RectL(0), FMap);
      clip.Path.insert(clip.Path.end(), cut.begin(), cut.end());
      AddClip(R, std::move(clip), false);
      break;
    }
    case EMR_BITBLT:
    case EMR_STRETCHBLT: {
      const int32_t x = R.I32(16), y = R.I32(20), cx = R.I32(24), cy = R.I32(28);
      const uint32_t rop = R.U32(32);
      const uint32_t offBmi = R.U32(76), cbBmi = R.U32(80), offBits = R.U32(84), cbBits = R.U32(88);
      if (cbBmi == 0 || cbBits == 0) {  // no source: a fill by the raster operation
        uint32_t c;
        if (rop == 0x00F00021 && !d.Brush.Null)
          c = d.Brush.Color;  // pattern copy
        else if (rop == 0x00000042)
          c = 0;  // blackness
        else if (rop == 0x00FF0062)
          c = 0xFFFFFF;  // whiteness
        else
          break;
        FillRect({x, y, EmfAddClamped(x, cx), EmfAddClamped(y, cy)}, c);
        break;
      }
      const bool stretch = R.Type == EMR_STRETCHBLT;
      // Only EMR_STRETCHBLT stores a source size, at 92 and 96; for EMR_BITBLT the destination
      // size serves for both.
      Bitmap(R, x, y, cx, cy, R.I32(36), R.I32(40), stretch ? R.I32(92) : cx, stretch ? R.I32(96) : cy, offBmi, cbBmi,
             offBits, cbBits, false, false, 0);
      break;
    }
    case EMR_STRETCHDIBITS:
      Bitmap(R, R.I32(16), R.I32(20), R.I32(64), R.I32(68), R.I32(24), R.I32(28), R.I32(32), R.I32(36), R.U32(40),
             R.U32(44), R.U32(48), R.U32(52), true, false, 0);
      break;
    case EMR_SETDIBITSTODEVICE: {
      // Destination and source share the size.
      const int32_t cx = R.I32(32), cy = R.I32(36);
      Bitmap(R, R.I32(16), R.I32(20), cx, cy, R.I32(24), R.I32(28), cx, cy, R.U32(40), R.U32(44), R.U32(48),
             R.U32(52), true, false, 0);
      break;
    }
    case EMR_TRANSPARENTBLT:
      // The field at 32, a raster operation in EMR_BITBLT, holds the transparent colour here.
      Bitmap(R, R.I32(16), R.I32(20), R.I32(24), R.I32(28), R.I32(36), R.I32(40), R.I32(92), R.I32(96), R.U32(76),
             R.U32(80), R.U32(84), R.U32(88), false, true, R.U32(32));
      break;
    case EMR_ALPHABLEND:
      // The same field holds the blending values here: byte 34 is the constant alpha, and byte 35
      // is 1 when the pixels carry their own.
      Bitmap(R, R.I32(16), R.I32(20), R.I32(24), R.I32(28), R.I32(36), R.I32(40), R.I32(92), R.I32(96), R.U32(76),
             R.U32(80), R.U32(84), R.U32(88), false, false, 0, R.U8(34), R.U8(35) == 1);
      break;
    case EMR_FILLRGN: {
      const uint32_t h = R.U32(20);
      TEmfBrush brush = d.Brush;
      if (h & EMF_STOCK_OBJECT) {
        // Select writes into the state, so a stock brush is selected, read out and the state put
        // back.
        const TEmfDCState saved = d;
        Select(h, R);
        brush = D().Brush;
        D() = saved;
      } else if (const TEmfObject& o = Slot(h, R); o.Kind == TEmfObject::okBrush) {
        brush = o.Brush;
      }
      if (!brush.Null) FillRect(R.RectL(40), brush.Color);
      break;
    }
    case EMR_GRADIENTFILL: GradientFill(R); break;
    case EMR_EXTTEXTOUTW: Text(R, true); break;
    case EMR_EXTTEXTOUTA: Text(R, false); break;
    default: break;  // palettes, colour management, raster modes, end of file
  }
}
