/*
 * Draws shapes, images and text on a Cairo context with GDI+ style pens, matrices and fonts.
 * Shapes are collected as figures in a path object, whose items are replayed into Cairo only when
 * the path is stroked or filled. Each drawing call brackets its work with Begin, which saves the
 * context and sets up the transform, and End, which restores it; when Begin answers null nothing
 * is drawn and End must not be called. Coordinates are limited before they reach Cairo, and
 * helpers at the top flatten and shift paths for pens made of several parallel bands.
 */
#include "Platform/Linux/Graphics_Linux.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <memory>

namespace {

constexpr double kGdipPi = 3.14159265358979323846;
// Coordinates beyond this are clamped: Cairo's fixed-point arithmetic has no
// room for them, and nothing beyond can show.
constexpr double kMaxCoord = 4.0e6;

double Safe(double AValue)
{
  // NaN and infinities become 0 first, because clamp would let a NaN through.
  if (!std::isfinite(AValue)) return 0;
  return std::clamp(AValue, -kMaxCoord, kMaxCoord);
}

void SetARGB(cairo_t* ACR, uint32_t AColor)
{
  // Takes 0xAARRGGBB with straight alpha, as Cairo multiplies the alpha in by itself: 0x80FF0000
  // gives red 1.0 and alpha 128 / 255, about 0.5.
  cairo_set_source_rgba(ACR, ((AColor >> 16) & 0xFF) / 255.0, ((AColor >> 8) & 0xFF) / 255.0, (AColor & 0xFF) / 255.0,
                        (AColor >> 24) / 255.0);
}

// The point of the ellipse (centre, radii) at page angle ADegrees (the
// angle of the radial, clockwise on the page), as a parametric angle.
double ParamAngle(double ARX, double ARY, double ADegrees)
{
  // For radii 2 and 1 and 45 degrees the result is atan2(0.707, 0.354), about 63.4 degrees. The
  // ellipse point there is (0.894, 0.894), which does lie on the 45 degree ray; using 45 degrees
  // directly would give (1.414, 0.707).
  const double a = ADegrees * kGdipPi / 180.0;
  return std::atan2(std::sin(a) / ARY, std::cos(a) / ARX);
}

// One figure of a flattened path. Closed means that the last point joins the first, without the
// first being repeated by this flag.
struct TPolyline {
  std::vector<TQELLinuxPointF> Points;
  bool Closed = false;
};

// The flattened current path of ACR (user space).
std::vector<TPolyline> FlatPath(cairo_t* ACR)
{
  std::vector<TPolyline> lines;
  cairo_path_t* path = cairo_copy_path_flat(ACR);
  if (!path) return lines;
  if (path->status == CAIRO_STATUS_SUCCESS) {
    // Each element is a header followed by its points, and header.length counts both, so the first
    // point sits at i + 1 and the step leads to the next header.
    for (int i = 0; i < path->num_data; i += path->data[i].header.length) {
      const cairo_path_data_t& d = path->data[i];
      switch (d.header.type) {
        case CAIRO_PATH_MOVE_TO:
          lines.emplace_back();
          lines.back().Points.push_back({path->data[i + 1].point.x, path->data[i + 1].point.y});
          break;
        case CAIRO_PATH_LINE_TO:
          if (lines.empty()) lines.emplace_back();
          lines.back().Points.push_back({path->data[i + 1].point.x, path->data[i + 1].point.y});
          break;
        case CAIRO_PATH_CLOSE_PATH:
          if (!lines.empty()) lines.back().Closed = true;
          break;
        case CAIRO_PATH_CURVE_TO:
          break;  // a flat path has none
      }
    }
  }
  // Needed also when the status reports an error.
  cairo_path_destroy(path);
  return lines;
}

// The polyline moved sideways by ADistance (positive: to the right of the
// direction of travel on the page), with mitred corners.
TPolyline OffsetPolyline(const TPolyline& ALine, double ADistance)
{
  std::vector<TQELLinuxPointF> p;
  // Repeated points are dropped, since a segment of length zero has no direction and would divide
  // by zero below. For a closed line, an end point equal to the start goes as well.
  for (const TQELLinuxPointF& q : ALine.Points)
    if (p.empty() || std::hypot(q.X - p.back().X, q.Y - p.back().Y) > 1e-9) p.push_back(q);
  if (ALine.Closed && p.size() > 2 && std::hypot(p.front().X - p.back().X, p.front().Y - p.back().Y) <= 1e-9)
    p.pop_back();
  TPolyline out;
  out.Closed = ALine.Closed;
  const size_t n = p.size();
  if (n < 2) return out;
  // A closed line has one more segment, from the last point back to the first.
  const size_t segs = ALine.Closed ? n : n - 1;
  std::vector<TQELLinuxPointF> normal(segs);
  for (size_t i = 0; i < segs; ++i) {
    const TQELLinuxPointF& a = p[i];
    const TQELLinuxPointF& b = p[(i + 1) % n];
    const double len = std::hypot(b.X - a.X, b.Y - a.Y);
    // The direction turned a quarter: travel to the right (1, 0) gives (0, 1), which is down on
    // the page and so to the right of the travel.
    normal[i] = {-(b.Y - a.Y) / len, (b.X - a.X) / len};
  }
  for (size_t i = 0; i < n; ++i) {
    TQELLinuxPointF m;
    // The ends of an open line have a single neighbouring segment and simply use its normal.
    if (!ALine.Closed && i == 0) {
      m = normal[0];
    } else if (!ALine.Closed && i == n - 1) {
      m = normal[segs - 1];
    } else {
      const TQELLinuxPointF& na = normal[(i + segs - 1) % segs];
      const TQELLinuxPointF& nb = normal[i % segs];
      TQELLinuxPointF sum = {na.X + nb.X, na.Y + nb.Y};
      const double len = std::hypot(sum.X, sum.Y);
      // The line doubles back on itself here: the two normals cancel and have no middle direction,
      // so the next segment's normal is used.
      if (len < 1e-9) {
        m = nb;
      } else {
        sum = {sum.X / len, sum.Y / len};
        // Dividing by the cosine of half the turn keeps both shifted edges at the full distance.
        // At a right angle the cosine is 0.707 and the corner moves 1.414 times the distance; the
        // floor of 0.25 limits that to 4 times.
        const double cosHalf = std::max(0.25, sum.X * nb.X + sum.Y * nb.Y);  // miter limit 4
        m = {sum.X / cosHalf, sum.Y / cosHalf};
      }
    }
    out.Points.push_back({p[i].X + m.X * ADistance, p[i].Y + m.Y * ADistance});
  }
  return out;
}

}  // namespace

// ---- TQELLinuxMatrix -----------------------------------------------------------------

void TQELLinuxMatrix::RotateAt(double ADegrees, double AX, double AY)
{
  const double a = ADegrees * kGdipPi / 180.0;
  const double c = std::cos(a), s = std::sin(a);
  // R about (AX, AY): p' = R (p - c) + c, applied after this matrix.
  auto apply = [&](double& AXX, double& AYX) {
    const double x = AXX, y = AYX;
    AXX = c * x - s * y;
    AYX = s * x + c * y;
  };
  // Each column of the matrix turns as a vector; only the translation depends on the centre. With
  // 90 degrees about (10, 0) and an identity matrix, the translation becomes (10, -10), and the
  // point (10, 0) stays in place.
  apply(XX, YX);
  apply(XY, YY);
  double x0 = X0 - AX, y0 = Y0 - AY;
  apply(x0, y0);
  X0 = x0 + AX;
  Y0 = y0 + AY;
}

// ---- TQELLinuxPath -------------------------------------------------------------------

void TQELLinuxPath::StartFigure() { FOpen = false; }

// Adds a closing item only for an open figure, so closing twice or closing an empty path does
// nothing.
void TQELLinuxPath::CloseFigure()
{
  if (FOpen && !FItems.empty()) FItems.push_back({TKind::Close, {}});
  FOpen = false;
}

void TQELLinuxPath::Reset()
{
  FItems.clear();
  FOpen = false;
}

// Fails when no figure is open, so a point from before a close or a StartFigure is not handed out.
// A curve ends at its third point, the other kinds at their first.
bool TQELLinuxPath::GetLastPoint(TQELLinuxPointF& APoint) const
{
  if (!FOpen || FItems.empty()) return false;
  const TItem& it = FItems.back();
  APoint = it.Kind == TKind::Curve ? it.P[2] : it.P[0];
  return true;
}

// Joins a new piece to the path: the first point of a figure starts it, while a later one draws a
// line from where the figure stands. This is how lines and arcs added one after another become a
// single figure.
void TQELLinuxPath::Connect(double AX, double AY)
{
  if (!FOpen)
    FItems.push_back({TKind::Start, {{Safe(AX), Safe(AY)}}});
  else
    FItems.push_back({TKind::Line, {{Safe(AX), Safe(AY)}}});
  FOpen = true;
}

void TQELLinuxPath::AddLine(double AX1, double AY1, double AX2, double AY2)
{
  Connect(AX1, AY1);
  FItems.push_back({TKind::Line, {{Safe(AX2), Safe(AY2)}}});
}

void TQELLinuxPath::AddBezier(double AX1, double AY1, double AX2, double AY2, double AX3, double AY3, double AX4,
                              double AY4)
{
  Connect(AX1, AY1);
  FItems.push_back({TKind::Curve, {{Safe(AX2), Safe(AY2)}, {Safe(AX3), Safe(AY3)}, {Safe(AX4), Safe(AY4)}}});
}

void TQELLinuxPath::AddArc(double AX, double AY, double AWidth, double AHeight, double AStartAngle,
                           double ASweepAngle)
{
  if (!std::isfinite(AStartAngle) || !std::isfinite(ASweepAngle)) return;
  // The radii lose the sign but the centre uses the signed size, so a negative width spans the
  // same box to the left of AX.
  const double rx = std::abs(Safe(AWidth)) / 2, ry = std::abs(Safe(AHeight)) / 2;
  const double cx = Safe(AX) + Safe(AWidth) / 2, cy = Safe(AY) + Safe(AHeight) / 2;
  if (rx <= 0 || ry <= 0) {
    // A flat ellipse: the arc is a line along its axis.
    const double a1 = AStartAngle * kGdipPi / 180, a2 = (AStartAngle + ASweepAngle) * kGdipPi / 180;
    AddLine(cx + rx * std::cos(a1), cy + ry * std::sin(a1), cx + rx * std::cos(a2), cy + ry * std::sin(a2));
    return;
  }
  const double t1 = ParamAngle(rx, ry, AStartAngle);
  double t2 = ParamAngle(rx, ry, AStartAngle + ASweepAngle);
  // atan2 answers within one turn, so the end angle is shifted by whole turns until it lies on the
  // side the sweep points to. On a circle, start 90 and sweep 180 give t1 = 90 and t2 = -90
  // degrees, which becomes 270. Sweeps of a full turn or more are cut to exactly one turn.
  if (ASweepAngle >= 360) {
    t2 = t1 + 2 * kGdipPi;
  } else if (ASweepAngle <= -360) {
    t2 = t1 - 2 * kGdipPi;
  } else if (ASweepAngle > 0) {
    while (t2 <= t1) t2 += 2 * kGdipPi;
  } else if (ASweepAngle < 0) {
    while (t2 >= t1) t2 -= 2 * kGdipPi;
  } else {
    t2 = t1;
  }
  // Cubic Béziers of at most a quarter turn each.
  const int n = std::max(1, int(std::ceil(std::abs(t2 - t1) / (kGdipPi / 2) - 1e-9)));
  const double step = (t2 - t1) / n;
  // The control point distance, for a unit circle, that makes a cubic follow the arc: about 0.5523
  // for a quarter turn. It takes the sign of the step, so sweeps in either direction work.
  const double k = 4.0 / 3.0 * std::tan(step / 4);
  double t = t1;
  Connect(cx + rx * std::cos(t), cy + ry * std::sin(t));
  for (int i = 0; i < n; ++i) {
    const double u = t + step;
    const double c1 = std::cos(t), s1 = std::sin(t), c2 = std::cos(u), s2 = std::sin(u);
    FItems.push_back({TKind::Curve,
                      {{cx + rx * (c1 - k * s1), cy + ry * (s1 + k * c1)},
                       {cx + rx * (c2 + k * s2), cy + ry * (s2 - k * c2)},
                       {cx + rx * c2, cy + ry * s2}}});
    t = u;
  }
}

// Starting and closing the figure here keeps the ellipse from being joined by a line to whatever
// was added before or comes after.
void TQELLinuxPath::AddEllipse(double AX, double AY, double AWidth, double AHeight)
{
  StartFigure();
  AddArc(AX, AY, AWidth, AHeight, 0, 360);
  CloseFigure();
}

void TQELLinuxPath::AddRectangle(double AX, double AY, double AWidth, double AHeight)
{
  StartFigure();
  Connect(AX, AY);
  FItems.push_back({TKind::Line, {{Safe(AX + AWidth), Safe(AY)}}});
  FItems.push_back({TKind::Line, {{Safe(AX + AWidth), Safe(AY + AHeight)}}});
  FItems.push_back({TKind::Line, {{Safe(AX), Safe(AY + AHeight)}}});
  CloseFigure();
}

// Adds to the context's current path under its current matrix, so Begin must have run first. The
// items stay unchanged and can be replayed again.
void TQELLinuxPath::Emit(cairo_t* ACR) const
{
  for (const TItem& it : FItems) {
    switch (it.Kind) {
      case TKind::Start:
        cairo_move_to(ACR, it.P[0].X, it.P[0].Y);
        break;
      case TKind::Line:
        cairo_line_to(ACR, it.P[0].X, it.P[0].Y);
        break;
      case TKind::Curve:
        cairo_curve_to(ACR, it.P[0].X, it.P[0].Y, it.P[1].X, it.P[1].Y, it.P[2].X, it.P[2].Y);
        break;
      case TKind::Close:
        cairo_close_path(ACR);
        break;
    }
  }
}

// ---- TQELLinuxGraphics ---------------------------------------------------------------

TQELLinuxGraphics::TQELLinuxGraphics(TQELLinuxDC* ADC) : FDC(ADC) {}

// Answers null without touching the context when there is no surface or the matrix cannot be
// inverted; such a matrix would put the Cairo context into a lasting error state. Otherwise the
// caller must call End on the result.
cairo_t* TQELLinuxGraphics::Begin()
{
  cairo_t* cr = FDC ? FDC->GetCairo() : nullptr;
  if (!cr) return nullptr;
  const TQELLinuxMatrix& m = FMatrix;
  const double det = m.XX * m.YY - m.XY * m.YX;
  if (!std::isfinite(det) || std::abs(det) < 1e-12 || !std::isfinite(m.X0) || !std::isfinite(m.Y0)) return nullptr;
  cairo_save(cr);
  // Integer coordinates name pixel centres.
  cairo_translate(cr, 0.5, 0.5);
  cairo_matrix_t cm;
  cairo_matrix_init(&cm, m.XX, m.YX, m.XY, m.YY, Safe(m.X0), Safe(m.Y0));
  // Comes after the half pixel shift, so points pass through the matrix first and the shift stays
  // half a device pixel at every scale.
  cairo_transform(cr, &cm);
  cairo_set_antialias(cr, FSmoothing ? CAIRO_ANTIALIAS_DEFAULT : CAIRO_ANTIALIAS_NONE);
  cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
  cairo_new_path(cr);
  return cr;
}

void TQELLinuxGraphics::End(cairo_t* ACR)
{
  // The current path is not part of what cairo_restore brings back, so it has to be cleared
  // separately.
  cairo_new_path(ACR);
  cairo_restore(ACR);
}

void TQELLinuxGraphics::StrokeCurrentPath(cairo_t* ACR, const TQELLinuxPen& APen)
{
  // A zero, negative or non-finite width draws as 1 unit wide, in the coordinates of the matrix.
  const double width = APen.Width > 0 && std::isfinite(APen.Width) ? std::min(APen.Width, kMaxCoord) : 1.0;
  cairo_set_line_cap(ACR, CAIRO_LINE_CAP_BUTT);
  cairo_set_line_join(ACR, APen.RoundJoin ? CAIRO_LINE_JOIN_ROUND : CAIRO_LINE_JOIN_MITER);
  cairo_set_miter_limit(ACR, 10);
  SetARGB(ACR, APen.Color);
  std::vector<double> dashes;
  double total = 0;
  // Pattern entries are multiples of the pen width: {3, 1} with width 2 means 6 on and 2 off. One
  // negative or non-finite entry drops the whole pattern.
  for (double d : APen.DashPattern) {
    if (!std::isfinite(d) || d < 0) {
      dashes.clear();
      total = 0;
      break;
    }
    dashes.push_back(d * width);
    total += d;
  }
  // Cairo treats an all-zero pattern as an error that sticks to the context, so the line stays
  // solid then; an odd number of entries also gives a solid line.
  if (total > 0 && dashes.size() % 2 == 0)
    cairo_set_dash(ACR, dashes.data(), int(dashes.size()), 0);

  std::vector<std::pair<double, double>> bands;
  // Pairs mark inked parts across the width, from 0 at one edge to 1 at the other. Empty or
  // reversed pairs and an unpaired last value are left out.
  for (size_t i = 0; i + 1 < APen.CompoundArray.size(); i += 2) {
    const double a = std::clamp(APen.CompoundArray[i], 0.0, 1.0), b = std::clamp(APen.CompoundArray[i + 1], 0.0, 1.0);
    if (b > a) bands.emplace_back(a, b);
  }
  if (bands.empty()) {
    cairo_set_line_width(ACR, width);
    cairo_stroke(ACR);
    return;
  }
  // A compound line: each inked band is the path moved sideways to the
  // band's middle, stroked as wide as the band.
  const std::vector<TPolyline> lines = FlatPath(ACR);
  for (const auto& band : bands) {
    // Measured from the middle of the pen: with width 6 and the band 0 to 1/3 the offset is -2 and
    // the band is 2 wide, covering -3 to -1.
    const double offset = ((band.first + band.second) / 2 - 0.5) * width;
    cairo_new_path(ACR);
    for (const TPolyline& line : lines) {
      const TPolyline moved = OffsetPolyline(line, offset);
      // Also skips the single-point line that comes from the move Cairo records after a closed
      // figure.
      if (moved.Points.size() < 2) continue;
      cairo_move_to(ACR, moved.Points[0].X, moved.Points[0].Y);
      for (size_t i = 1; i < moved.Points.size(); ++i) cairo_line_to(ACR, moved.Points[i].X, moved.Points[i].Y);
      if (moved.Closed) cairo_close_path(ACR);
    }
    cairo_set_line_width(ACR, (band.second - band.first) * width);
    cairo_stroke(ACR);
  }
}

void TQELLinuxGraphics::DrawLine(const TQELLinuxPen& APen, double AX1, double AY1, double AX2, double AY2)
{
  TQELLinuxPath path;
  path.AddLine(AX1, AY1, AX2, AY2);
  DrawPath(APen, path);
}

void TQELLinuxGraphics::DrawRectangle(const TQELLinuxPen& APen, double AX, double AY, double AWidth, double AHeight)
{
  TQELLinuxPath path;
  path.AddRectangle(AX, AY, AWidth, AHeight);
  DrawPath(APen, path);
}

void TQELLinuxGraphics::FillRectangle(uint32_t AColor, double AX, double AY, double AWidth, double AHeight)
{
  TQELLinuxPath path;
  path.AddRectangle(AX, AY, AWidth, AHeight);
  FillPath(AColor, path);
}

void TQELLinuxGraphics::DrawEllipse(const TQELLinuxPen& APen, double AX, double AY, double AWidth, double AHeight)
{
  TQELLinuxPath path;
  path.AddEllipse(AX, AY, AWidth, AHeight);
  DrawPath(APen, path);
}

void TQELLinuxGraphics::FillEllipse(uint32_t AColor, double AX, double AY, double AWidth, double AHeight)
{
  TQELLinuxPath path;
  path.AddEllipse(AX, AY, AWidth, AHeight);
  FillPath(AColor, path);
}

void TQELLinuxGraphics::DrawPath(const TQELLinuxPen& APen, const TQELLinuxPath& APath)
{
  if (APath.IsEmpty()) return;
  cairo_t* cr = Begin();
  if (!cr) return;
  APath.Emit(cr);
  StrokeCurrentPath(cr, APen);
  End(cr);
}

void TQELLinuxGraphics::FillPath(uint32_t AColor, const TQELLinuxPath& APath)
{
  if (APath.IsEmpty()) return;
  cairo_t* cr = Begin();
  if (!cr) return;
  APath.Emit(cr);
  // Overlapping figures of one path cancel out, so a small rectangle inside a larger one leaves a
  // hole.
  cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
  SetARGB(cr, AColor);
  cairo_fill(cr);
  End(cr);
}

void TQELLinuxGraphics::DrawImage(const TQELLinuxImage& AImage, double ADstX, double ADstY, double ADstW,
                                  double ADstH, double ASrcX, double ASrcY, double ASrcW, double ASrcH, bool AFlipX,
                                  bool AFlipY)
{
  if (!AImage.Valid()) return;
  // The scale below divides by the target size, and a zero source size would make the pattern
  // matrix impossible to invert, so both are rejected here along with non-finite values.
  for (double v : {ADstX, ADstY, ADstW, ADstH, ASrcX, ASrcY, ASrcW, ASrcH})
    if (!std::isfinite(v)) return;
  if (std::abs(ADstW) < 1e-9 || std::abs(ADstH) < 1e-9 || std::abs(ASrcW) < 1e-9 || std::abs(ASrcH) < 1e-9) return;
  // A surface over the pixels; straight or unaligned pixels are copied
  // premultiplied first.
  const int32_t stride = 4 * AImage.Width;
  // Cairo uses the pixels in place, so this buffer has to live until the surface is destroyed at
  // the end.
  std::vector<uint8_t> copy;
  const uint8_t* bits = AImage.Bits;
  int32_t useStride = AImage.Stride;
  if (!AImage.Premultiplied || AImage.Stride % 4 != 0) {
    copy.resize(size_t(stride) * size_t(AImage.Height));
    for (int32_t y = 0; y < AImage.Height; ++y)
      for (int32_t x = 0; x < AImage.Width; ++x) {
        const uint8_t* s = AImage.Bits + size_t(y) * size_t(AImage.Stride) + 4 * size_t(x);
        uint8_t* d = copy.data() + size_t(y) * size_t(stride) + 4 * size_t(x);
        uint32_t p = uint32_t(s[0]) | (uint32_t(s[1]) << 8) | (uint32_t(s[2]) << 16) | (uint32_t(s[3]) << 24);
        if (!AImage.Premultiplied) {
          const uint32_t a = p >> 24;
          // Rounds to the nearest value: colour 200 at alpha 128 gives (25600 + 127) / 255 = 100.
          auto mul = [a](uint32_t c) { return (c * a + 127) / 255; };
          p = (a << 24) | (mul((p >> 16) & 0xFF) << 16) | (mul((p >> 8) & 0xFF) << 8) | mul(p & 0xFF);
        }
        d[0] = uint8_t(p);
        d[1] = uint8_t(p >> 8);
        d[2] = uint8_t(p >> 16);
        d[3] = uint8_t(p >> 24);
      }
    bits = copy.data();
    useStride = stride;
  }
  cairo_surface_t* surface = cairo_image_surface_create_for_data(const_cast<uint8_t*>(bits), CAIRO_FORMAT_ARGB32,
                                                                 AImage.Width, AImage.Height, useStride);
  if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(surface);
    return;
  }
  // Only the source rectangle is sampled (as GDI+ clamps to it): smoothing
  // at its edges repeats its own edge pixels instead of blending in the
  // neighbours the crop cut away. The rectangle is in the flipped image;
  // taken back to the stored pixels and widened to whole pixels.
  double srcX = AFlipX ? AImage.Width - (ASrcX + ASrcW) : ASrcX;
  // A flipped rectangle is counted from the opposite edge: in an image 100 high, 10 rows from row
  // 4 are the stored rows 86 to 96.
  double srcY = AFlipY ? AImage.Height - (ASrcY + ASrcH) : ASrcY;
  const double x0 = std::min(srcX, srcX + ASrcW), x1 = std::max(srcX, srcX + ASrcW);
  const double y0 = std::min(srcY, srcY + ASrcH), y1 = std::max(srcY, srcY + ASrcH);
  // The crop is kept inside the image and at least one pixel wide and high, even when the source
  // rectangle lies wholly outside. As the start is at most the size minus 1, the bounds of the
  // clamps below stay in order.
  const int32_t cropX0 = int32_t(std::clamp(std::floor(x0), 0.0, double(AImage.Width - 1)));
  const int32_t cropY0 = int32_t(std::clamp(std::floor(y0), 0.0, double(AImage.Height - 1)));
  const int32_t cropX1 = int32_t(std::clamp(std::ceil(x1), double(cropX0 + 1), double(AImage.Width)));
  const int32_t cropY1 = int32_t(std::clamp(std::ceil(y1), double(cropY0 + 1), double(AImage.Height)));
  cairo_surface_t* crop =
      cairo_surface_create_for_rectangle(surface, cropX0, cropY0, cropX1 - cropX0, cropY1 - cropY0);
  // A failed crop skips Begin and the drawing, but both surfaces are still released below.
  cairo_t* cr = cairo_surface_status(crop) == CAIRO_STATUS_SUCCESS ? Begin() : nullptr;
  if (cr) {
    // Images are placed on pixel edges, not centres.
    cairo_translate(cr, -0.5, -0.5);
    cairo_pattern_t* pattern = cairo_pattern_create_for_surface(crop);
    cairo_matrix_t m;
    // A pattern matrix leads from the target to the source, and the calls take effect in reverse
    // order: subtract the target origin, scale, add the source origin. With a target at 10, 20
    // wide, and a source at 4, 10 wide, x = 20 becomes (20 - 10) * 0.5 + 4 = 9.
    cairo_matrix_init_translate(&m, Safe(ASrcX), Safe(ASrcY));
    cairo_matrix_scale(&m, ASrcW / ADstW, ASrcH / ADstH);
    cairo_matrix_translate(&m, -Safe(ADstX), -Safe(ADstY));
    if (AFlipX || AFlipY) {
      cairo_matrix_t flip;
      cairo_matrix_init(&flip, AFlipX ? -1 : 1, 0, 0, AFlipY ? -1 : 1, AFlipX ? AImage.Width : 0,
                        AFlipY ? AImage.Height : 0);
      // The flip comes after the mapping: in an image 100 wide, source position 9 becomes 91.
      cairo_matrix_multiply(&m, &m, &flip);
    }
    cairo_matrix_t toCrop;
    // The pattern's own origin is the corner of the crop, so this shift has to come last.
    cairo_matrix_init_translate(&toCrop, -cropX0, -cropY0);
    cairo_matrix_multiply(&m, &m, &toCrop);
    cairo_matrix_t inverse = m;
    // The inverse serves only as a test; the pattern gets m itself, and a matrix without an
    // inverse draws nothing.
    if (cairo_matrix_invert(&inverse) == CAIRO_STATUS_SUCCESS) {
      cairo_pattern_set_matrix(pattern, &m);
      cairo_pattern_set_extend(pattern, CAIRO_EXTEND_PAD);
      cairo_pattern_set_filter(pattern, CAIRO_FILTER_GOOD);
      cairo_rectangle(cr, Safe(ADstX), Safe(ADstY), Safe(ADstW), Safe(ADstH));
      // Painting with a padded pattern would cover the whole surface, so the target rectangle
      // limits it.
      cairo_clip(cr);
      cairo_set_source(cr, pattern);
      cairo_paint(cr);
    }
    cairo_pattern_destroy(pattern);
    End(cr);
  }
  cairo_surface_destroy(crop);
  cairo_surface_destroy(surface);
}

// ---- Text --------------------------------------------------------------------------

namespace {

std::unique_ptr<TQELLinuxFont> MakeGdipFont(const TQELLinuxGdipFont& AFont, int32_t APixelsPerInch)
{
  TQELLinuxLogFont lf;
  lf.FaceName = AFont.Family;
  // Points to pixels: 12 points at 96 pixels per inch are 16 pixels. A size of zero or less ends
  // up as a tiny positive em, so the font never gets a height of zero.
  lf.EmPixels = std::clamp(AFont.SizePoints, 0.0, 10000.0) * APixelsPerInch / 72.0;
  if (lf.EmPixels <= 0) lf.EmPixels = 0.001;
  lf.Weight = AFont.Bold ? 700 : 400;
  lf.Italic = AFont.Italic;
  lf.Underline = AFont.Underline;
  lf.StrikeOut = AFont.Strikeout;
  return std::make_unique<TQELLinuxFont>(lf);
}

double TextAdvance(const TQELLinuxFont& AFont, std::u16string_view AText)
{
  double sum = 0;
  for (size_t i = 0; i < AText.size(); ++i) {
    char32_t c = AText[i];
    // Joins a surrogate pair into one character: D83D DE00 gives 0x10000 + 0xF400 + 0x200 =
    // 0x1F600. A half without its partner is looked up by its own value.
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < AText.size() && AText[i + 1] >= 0xDC00 && AText[i + 1] < 0xE000) {
      c = 0x10000 + ((c - 0xD800) << 10) + (AText[i + 1] - 0xDC00);
      ++i;
    }
    sum += AFont.GetAdvance(c);
  }
  return sum;
}

}  // namespace

TQELLinuxSizeF TQELLinuxGraphics::MeasureString(std::u16string_view AText, const TQELLinuxGdipFont& AFont,
                                                bool ATypographic)
{
  const std::unique_ptr<TQELLinuxFont> font = MakeGdipFont(AFont, FDC ? FDC->GetLogPixelsY() : 96);
  const TQELLinuxTextMetric tm = font->GetTextMetrics();
  TQELLinuxSizeF size;
  size.Width = TextAdvance(*font, AText);
  // Room of a sixth of an em on each side, matching the shift DrawString applies on the left. An
  // empty text therefore still measures a third of an em wide and one line high.
  if (!ATypographic) size.Width += font->GetEmPixels() / 3;
  size.Height = tm.Height + tm.ExternalLeading;
  return size;
}

// Expects a context from Begin, whose half pixel shift it takes back, and leaves the clean-up to
// the caller's End. AY is the top of the line, and the baseline lies the ascent below it.
void TQELLinuxGraphics::DrawText(cairo_t* ACR, std::u16string_view AText, const TQELLinuxGdipFont& AFont,
                                 uint32_t AColor, double AX, double AY)
{
  const std::unique_ptr<TQELLinuxFont> font = MakeGdipFont(AFont, FDC ? FDC->GetLogPixelsY() : 96);
  const TQELLinuxTextMetric tm = font->GetTextMetrics();
  // Glyphs hang from pixel edges like images.
  cairo_translate(ACR, -0.5, -0.5);
  const double baseline = Safe(AY) + tm.Ascent;
  SetARGB(ACR, AColor);
  cairo_font_options_t* options = cairo_font_options_create();
  cairo_font_options_set_antialias(options, FSmoothing ? CAIRO_ANTIALIAS_GRAY : CAIRO_ANTIALIAS_NONE);
  // Keeps Cairo from rounding the advances to whole pixels.
  cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
  cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_SLIGHT);
  cairo_set_font_options(ACR, options);
  cairo_font_options_destroy(options);
  double x = Safe(AX);
  const double x0 = x;
  std::vector<cairo_glyph_t> run;
  int32_t runFace = -1;
  // Glyphs are gathered as long as they come from the same face and are shown together. A face
  // that cannot be had leaves its glyphs out, but their advances still count.
  auto flush = [&] {
    if (run.empty()) return;
    if (cairo_font_face_t* cf = font->GetCairoFace(runFace)) {
      cairo_set_font_face(ACR, cf);
      cairo_set_font_size(ACR, font->GetEmPixels());
      cairo_show_glyphs(ACR, run.data(), int(run.size()));
    }
    run.clear();
  };
  for (size_t i = 0; i < AText.size(); ++i) {
    char32_t c = AText[i];
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < AText.size() && AText[i + 1] >= 0xDC00 && AText[i + 1] < 0xE000) {
      c = 0x10000 + ((c - 0xD800) << 10) + (AText[i + 1] - 0xDC00);
      ++i;
    }
    const TQELLinuxFont::TGlyph g = font->GetGlyph(c);
    if (g.Face != runFace) {
      flush();
      runFace = g.Face;
    }
    run.push_back({g.Index, x, baseline});
    x += g.Advance;
  }
  // The last run has no change of face after it to trigger its drawing.
  flush();
  if (AFont.Underline || AFont.Strikeout) {
    // Positions count upwards from the baseline, so a negative one lies below it. The bars span
    // the summed advances and are at least one unit thick.
    const TQELLinuxOutlineTextMetric otm = font->GetOutlineTextMetrics();
    if (AFont.Underline)
      cairo_rectangle(ACR, x0, baseline - otm.UnderscorePosition, x - x0, std::max(1, otm.UnderscoreSize));
    if (AFont.Strikeout)
      cairo_rectangle(ACR, x0, baseline - otm.StrikeoutPosition, x - x0, std::max(1, otm.StrikeoutSize));
    cairo_fill(ACR);
  }
}

void TQELLinuxGraphics::DrawString(std::u16string_view AText, const TQELLinuxGdipFont& AFont, uint32_t AColor,
                                   double AX, double AY, bool ATypographic)
{
  if (AText.empty()) return;
  cairo_t* cr = Begin();
  if (!cr) return;
  double x = AX;
  // A sixth of an em: 12 points at 96 pixels per inch move the text 16 / 6, about 2.67 units.
  if (!ATypographic) x += std::clamp(AFont.SizePoints, 0.0, 10000.0) * (FDC->GetLogPixelsY() / 72.0) / 6;
  DrawText(cr, AText, AFont, AColor, x, AY);
  End(cr);
}

void TQELLinuxGraphics::DrawStringCentred(std::u16string_view AText, const TQELLinuxGdipFont& AFont, uint32_t AColor,
                                          double AX, double AY, double AWidth, double AHeight)
{
  (void)AHeight;
  if (AText.empty()) return;
  // Measured without the side room, which would push the text off centre.
  const TQELLinuxSizeF size = MeasureString(AText, AFont, true);
  cairo_t* cr = Begin();
  if (!cr) return;
  // Centred across the width only: a text 40 wide in 100 starts 30 in, and one wider than the box
  // sticks out equally on both sides. AY stays the top of the line.
  DrawText(cr, AText, AFont, AColor, AX + (AWidth - size.Width) / 2, AY);
  End(cr);
}
