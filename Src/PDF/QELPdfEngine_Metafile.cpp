// Metafiles replayed onto the PDF canvas (a small emulation of a device
// context), metafile forms, and the document whose pages record drawing as
// metafiles.
//
// Coordinates. Every point of a record goes through one affine map from the
// record's logical units to PDF points: the world transform, the window to
// viewport mapping of the map mode, the metafile's device units (relative
// to its bounds) times the canvas's device scale, and the flip to PDF's
// upward y. Shapes are drawn as paths of mapped points (rectangles as four
// corners, ellipses and arcs as Bézier curves), so that any world transform
// — rotation and shear included — draws what the records describe.
//
// Path operators are collected in a buffer and written together with their
// painting operator after the colours are set, so that no colour operator
// ever falls inside a path's construction.
#include "PDF/QELPdfEngine.h"

#include <zlib.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "PDF/QELPdfEngine_Internal.h"
#include "Platform/CodePage.h"
#include "Platform/Emf.h"
#include "Platform/QELLimits.h"
#include "Platform/Strings.h"

namespace {

constexpr int kMaxSavedDC = 32;
constexpr uint32_t kEtoOpaque = 0x2, kEtoClipped = 0x4, kEtoGlyphIndex = 0x10, kEtoPdy = 0x2000;
constexpr uint32_t kTaUpdateCP = 1, kTaRight = 2, kTaCenter = 6, kTaBottom = 8, kTaBaseline = 24;

// Numbers of path operators: two decimals, trailing zeros dropped, no
// locale.
void AppendNumber(std::string& S, double AValue)
{
  if (!std::isfinite(AValue) || std::fabs(AValue) < 0.005) AValue = 0;
  AValue = std::clamp(AValue, -1e7, 1e7);
  char buf[48];
  auto res = std::to_chars(buf, buf + sizeof buf, AValue, std::chars_format::fixed, 2);
  std::string_view v(buf, size_t(res.ptr - buf));
  while (!v.empty() && v.back() == '0') v.remove_suffix(1);
  if (!v.empty() && v.back() == '.') v.remove_suffix(1);
  if (v == "-0") v = "0";
  S.append(v);
  S += ' ';
}

struct TEnumPoint {
  double X = 0;
  double Y = 0;
};

// x' = A x + C y + E, y' = B x + D y + F.
struct TEnumAffine {
  double A = 1, B = 0, C = 0, D = 1, E = 0, F = 0;
  TEnumPoint Apply(double x, double y) const { return {A * x + C * y + E, B * x + D * y + F}; }
};

struct TEnumPen {
  TPdfColor Color = 0;
  double Width = 0;  // logical units; 0: one device pixel
  uint32_t Style = 0;
  bool Null = false;
};

struct TEnumBrush {
  TPdfColor Color = 0xFFFFFF;
  bool Null = false;
  uint32_t Style = 0;
};

struct TEnumFont {
  TPdfLogFont Log;
  double EmPerCell = 0;  // em / cell height, measured on first use for positive heights
};

enum TEnumObjectKind { okFree, okPen, okBrush, okFont };

struct TEnumObject {
  TEnumObjectKind Kind = okFree;
  TEnumPen Pen;
  TEnumBrush Brush;
  TEnumFont Font;
};

// One device-context state.
struct TEnumDC {
  TEmfPointL Position;
  bool Moved = false;
  TEmfSizeL WinExt{1, 1}, ViewExt{1, 1};
  TEmfPointL WinOrg, ViewOrg;
  TEmfXForm World;
  uint32_t MapMode = 1;
  uint32_t PolyFillMode = 1;  // alternate
  uint32_t StretchMode = 1;
  bool CounterClockwise = true;
  TEnumPen Pen;
  TEnumBrush Brush;
  TPdfColor TextColor = 0;
  uint32_t TextAlign = 0;
  uint32_t BkMode = 2;  // opaque
  TPdfColor BkColor = 0xFFFFFF;
  TEnumFont Font;
  bool HasFont = false;
  bool HasClip = false;
  TPdfRect Clip;  // PDF points (Bottom < Top)
  bool MetaRgn = false;
};

TPdfColor RgbToColorRef(uint32_t ARgb)
{
  return TPdfColor(((ARgb & 0xFF) << 16) | (ARgb & 0xFF00) | ((ARgb >> 16) & 0xFF));
}

}  // namespace

// The replay of one metafile onto a canvas.
class TPdfEnum {
 public:
  TPdfEnum(TPdfCanvas& ACanvas, const TEmfReader& AMF);
  void Play();

 private:
  void Record(const TEmfRecord& R);
  void Header(const TEmfRecord& R);

  // Mapping.
  void Remap();
  TEnumPoint Map(double x, double y) const { return FMap.Apply(x, y); }
  double ScaleX() const { return std::hypot(FMap.A, FMap.B); }
  double ScaleY() const { return std::hypot(FMap.C, FMap.D); }
  TPdfRect MapRect(const TEmfRectL& R) const;

  // Paths.
  void PathMove(double x, double y);
  void PathLine(double x, double y);
  void PathCurve(double x1, double y1, double x2, double y2, double x3, double y3);
  void PathClose();
  void PathRect(const TEmfRectL& R);
  void PathEllipse(double l, double t, double r, double b);
  void PathRoundRect(const TEmfRectL& R, double cw, double ch);
  // An arc of the ellipse in the box from the radial through S to the one
  // through E, in the state's arc direction; answers the arc's end.
  TEnumPoint PathArc(const TEmfRectL& Box, TEmfPointL S, TEmfPointL E, bool AConnect);
  void PathPoints(const std::vector<TEmfPointL>& P, bool AFromCurrent, bool ABezier);
  void Paint(bool AFill, bool AStroke);
  void FlushPending();
  void Shape(bool AClosed);

  // State sent to the canvas.
  void SendStroke();
  void SendFill(TPdfColor AColor);
  void ForgetSent();
  bool BeginClip(const TPdfRect* AExtra);
  void EndClip(bool AClipped);
  void FillBox(const TPdfRect& ABox, TPdfColor AColor);

  // Objects.
  TEnumObject& Slot(uint32_t AHandle, const TEmfRecord& R);
  void Select(uint32_t AHandle, const TEmfRecord& R);

  // Records with more to do.
  void TextOut(const TEmfRecord& R, bool AUnicode);
  void Bitmap(const TEmfRecord& R, int32_t xDest, int32_t yDest, int32_t cxDest, int32_t cyDest, int32_t xSrc,
              int32_t ySrc, int32_t cxSrc, int32_t cySrc, uint32_t offBmi, uint32_t cbBmi, uint32_t offBits,
              uint32_t cbBits, bool ABottomUpSource, bool ATransparent, uint32_t ATransparentColor);
  void Comment(const TEmfRecord& R);
  void GradientFill(const TEmfRecord& R);
  void PolyDraw(const TEmfRecord& R, bool A16);
  void PolyPoly(const TEmfRecord& R, bool A16, bool APolygon);

  TPdfCanvas& Canvas;
  const TEmfReader& FMF;
  TPdfWrite* FW;
  std::vector<TEnumObject> obj;
  int nDC = 0;
  std::vector<TEnumDC> DC;
  TEnumAffine FMap;
  TEnumAffine fInitTransformMatrix;
  TPdfRect fInitMetaRgn;
  // Last values sent to the canvas (-1 when unknown).
  TPdfColor fStrokeColor = -1, fFillColor = -1;
  int64_t fPenStyle = -1;
  double fPenWidth = -1;
  bool fInLined = false;
  bool FInPath = false;
  bool FPathHasPoint = false;
  std::string FPath;
  double FPageHeight = 0;
};

TPdfEnum::TPdfEnum(TPdfCanvas& ACanvas, const TEmfReader& AMF) : Canvas(ACanvas), FMF(AMF), FW(ACanvas.W())
{
  DC.resize(kMaxSavedDC + 1);
  FPageHeight = ACanvas.FPage ? double(ACanvas.FPage->GetPageHeight()) : 0.0;
}

TEnumObject& TPdfEnum::Slot(uint32_t AHandle, const TEmfRecord& R)
{
  if (AHandle == 0 || AHandle >= obj.size())
    R.Fail("handle " + std::to_string(AHandle) + " beyond the table of " + std::to_string(obj.size()));
  return obj[AHandle];
}

void TPdfEnum::Remap()
{
  const TEnumDC& d = DC[size_t(nDC)];
  double vx = 1, vy = 1;
  const TEmfHeader& h = FMF.GetHeader();
  const double pxPerMMX = h.Millimeters.cx > 0 && h.Device.cx > 0 ? double(h.Device.cx) / h.Millimeters.cx : 96 / 25.4;
  const double pxPerMMY = h.Millimeters.cy > 0 && h.Device.cy > 0 ? double(h.Device.cy) / h.Millimeters.cy : 96 / 25.4;
  auto ratio = [](int32_t v, int32_t w) { return w != 0 ? double(v) / w : 1.0; };
  switch (d.MapMode) {
    case 2: vx = pxPerMMX * 0.1; vy = -pxPerMMY * 0.1; break;                     // 0.1 mm
    case 3: vx = pxPerMMX * 0.01; vy = -pxPerMMY * 0.01; break;                   // 0.01 mm
    case 4: vx = pxPerMMX * 0.254; vy = -pxPerMMY * 0.254; break;                 // 0.01 inch
    case 5: vx = pxPerMMX * 0.0254; vy = -pxPerMMY * 0.0254; break;               // 0.001 inch
    case 6: vx = pxPerMMX * 25.4 / 1440; vy = -pxPerMMY * 25.4 / 1440; break;     // twips
    case 7: {                                                                     // isotropic
      vx = ratio(d.ViewExt.cx, d.WinExt.cx);
      vy = ratio(d.ViewExt.cy, d.WinExt.cy);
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
  // World space to device units.
  TEnumAffine page{vx, 0, 0, vy, d.ViewOrg.X - d.WinOrg.X * vx, d.ViewOrg.Y - d.WinOrg.Y * vy};
  // Device units to PDF points.
  const double sx = Canvas.FDevScaleX, sy = Canvas.FDevScaleY;
  const TEmfRectL& b = h.Bounds;
  TEnumAffine dev{sx, 0, 0, -sy, Canvas.FOffsetX - b.Left * sx, FPageHeight - Canvas.FOffsetY + b.Top * sy};
  const TEmfXForm& w = d.World;
  TEnumAffine world{w.eM11, w.eM12, w.eM21, w.eM22, w.eDx, w.eDy};
  auto then = [](const TEnumAffine& P, const TEnumAffine& Q) {  // P first, then Q
    return TEnumAffine{Q.A * P.A + Q.C * P.B, Q.B * P.A + Q.D * P.B, Q.A * P.C + Q.C * P.D,
                       Q.B * P.C + Q.D * P.D, Q.A * P.E + Q.C * P.F + Q.E, Q.B * P.E + Q.D * P.F + Q.F};
  };
  FMap = then(then(world, page), dev);
  // The canvas's own fields follow, for code that reads them.
  Canvas.FWinSize = {d.WinExt.cx, d.WinExt.cy};
  Canvas.FViewSize = {d.ViewExt.cx, d.ViewExt.cy};
  Canvas.FWinOrg = {d.WinOrg.X, d.WinOrg.Y};
  Canvas.FViewOrg = {d.ViewOrg.X, d.ViewOrg.Y};
  Canvas.FMappingMode = int32_t(d.MapMode);
  Canvas.FWorldFactorX = w.eM11;
  Canvas.FWorldFactorY = w.eM22;
  Canvas.FWorldOffsetX = w.eDx;
  Canvas.FWorldOffsetY = w.eDy;
}

TPdfRect TPdfEnum::MapRect(const TEmfRectL& R) const
{
  const TEnumPoint p[4] = {Map(R.Left, R.Top), Map(R.Right, R.Top), Map(R.Left, R.Bottom), Map(R.Right, R.Bottom)};
  TPdfRect r{float(p[0].X), float(p[0].Y), float(p[0].X), float(p[0].Y)};
  for (const TEnumPoint& q : p) {
    r.Left = std::min(r.Left, float(q.X));
    r.Right = std::max(r.Right, float(q.X));
    r.Bottom = std::min(r.Bottom, float(q.Y));
    r.Top = std::max(r.Top, float(q.Y));
  }
  return r;
}

// ---- Paths ------------------------------------------------------------------

void TPdfEnum::PathMove(double x, double y)
{
  const TEnumPoint p = Map(x, y);
  AppendNumber(FPath, p.X);
  AppendNumber(FPath, p.Y);
  FPath += "m\n";
  FPathHasPoint = true;
}

void TPdfEnum::PathLine(double x, double y)
{
  if (!FPathHasPoint) {
    const TEmfPointL& c = DC[size_t(nDC)].Position;
    PathMove(c.X, c.Y);
  }
  const TEnumPoint p = Map(x, y);
  AppendNumber(FPath, p.X);
  AppendNumber(FPath, p.Y);
  FPath += "l\n";
}

void TPdfEnum::PathCurve(double x1, double y1, double x2, double y2, double x3, double y3)
{
  if (!FPathHasPoint) {
    const TEmfPointL& c = DC[size_t(nDC)].Position;
    PathMove(c.X, c.Y);
  }
  for (const TEnumPoint& p : {Map(x1, y1), Map(x2, y2), Map(x3, y3)}) {
    AppendNumber(FPath, p.X);
    AppendNumber(FPath, p.Y);
  }
  FPath += "c\n";
}

void TPdfEnum::PathClose()
{
  if (FPathHasPoint) FPath += "h\n";
}

void TPdfEnum::PathRect(const TEmfRectL& R)
{
  PathMove(R.Left, R.Top);
  PathLine(R.Right, R.Top);
  PathLine(R.Right, R.Bottom);
  PathLine(R.Left, R.Bottom);
  PathClose();
}

void TPdfEnum::PathEllipse(double l, double t, double r, double b)
{
  const double cx = (l + r) / 2, cy = (t + b) / 2, rx = (r - l) / 2, ry = (b - t) / 2;
  const double k = 0.5522847498;
  PathMove(cx + rx, cy);
  PathCurve(cx + rx, cy + ry * k, cx + rx * k, cy + ry, cx, cy + ry);
  PathCurve(cx - rx * k, cy + ry, cx - rx, cy + ry * k, cx - rx, cy);
  PathCurve(cx - rx, cy - ry * k, cx - rx * k, cy - ry, cx, cy - ry);
  PathCurve(cx + rx * k, cy - ry, cx + rx, cy - ry * k, cx + rx, cy);
  PathClose();
}

void TPdfEnum::PathRoundRect(const TEmfRectL& R, double cw, double ch)
{
  double l = R.Left, t = R.Top, r = R.Right, b = R.Bottom;
  if (l > r) std::swap(l, r);
  if (t > b) std::swap(t, b);
  const double rx = std::min(std::fabs(cw) / 2, (r - l) / 2), ry = std::min(std::fabs(ch) / 2, (b - t) / 2);
  const double k = 0.5522847498;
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

TEnumPoint TPdfEnum::PathArc(const TEmfRectL& Box, TEmfPointL S, TEmfPointL E, bool AConnect)
{
  const double cx = (double(Box.Left) + Box.Right) / 2, cy = (double(Box.Top) + Box.Bottom) / 2;
  const double rx = std::fabs(double(Box.Right) - Box.Left) / 2, ry = std::fabs(double(Box.Bottom) - Box.Top) / 2;
  auto angle = [&](TEmfPointL p) {
    if (rx == 0 || ry == 0 || (p.X == cx && p.Y == cy)) return 0.0;
    return std::atan2((p.Y - cy) / ry, (p.X - cx) / rx);
  };
  const double a1 = angle(S);
  double a2 = angle(E);
  // Logical y grows downwards: counter-clockwise on the page is a falling
  // angle. Equal radials draw the whole ellipse.
  if (DC[size_t(nDC)].CounterClockwise) {
    while (a2 >= a1) a2 -= 2 * M_PI;
  } else {
    while (a2 <= a1) a2 += 2 * M_PI;
  }
  const double sx = cx + rx * std::cos(a1), sy = cy + ry * std::sin(a1);
  if (AConnect)
    PathLine(sx, sy);
  else
    PathMove(sx, sy);
  const int n = std::max(1, int(std::ceil(std::fabs(a2 - a1) / (M_PI / 2) - 1e-9)));
  const double step = (a2 - a1) / n;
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

void TPdfEnum::PathPoints(const std::vector<TEmfPointL>& P, bool AFromCurrent, bool ABezier)
{
  size_t i = 0;
  if (!AFromCurrent) {
    if (P.empty()) return;
    PathMove(P[0].X, P[0].Y);
    i = 1;
  }
  TEnumDC& d = DC[size_t(nDC)];
  if (ABezier) {
    for (; i + 3 <= P.size(); i += 3) PathCurve(P[i].X, P[i].Y, P[i + 1].X, P[i + 1].Y, P[i + 2].X, P[i + 2].Y);
  } else {
    for (; i < P.size(); ++i) PathLine(P[i].X, P[i].Y);
  }
  if (!P.empty()) d.Position = P.back();
}

void TPdfEnum::SendStroke()
{
  const TEnumDC& d = DC[size_t(nDC)];
  const TEnumPen& p = d.Pen;
  if (p.Color != fStrokeColor) {
    Canvas.SetRGBStrokeColor(p.Color);
    fStrokeColor = p.Color;
  }
  const double scale = std::sqrt(std::fabs(FMap.A * FMap.D - FMap.B * FMap.C));
  double width = p.Width > 0 ? p.Width * scale : std::min(Canvas.FDevScaleX, Canvas.FDevScaleY);
  width = std::clamp(width, 0.0, 1e5);
  if (width != fPenWidth) {
    Canvas.SetLineWidth(width);
    fPenWidth = width;
  }
  if (int64_t(p.Style) != fPenStyle) {
    const double u = std::max(width, 0.5);
    std::vector<double> dash;
    switch (p.Style & 0xF) {
      case 1: dash = {3 * u, u}; break;
      case 2: dash = {u, u}; break;
      case 3: dash = {3 * u, u, u, u}; break;
      case 4: dash = {3 * u, u, u, u, u, u}; break;
      default: break;
    }
    Canvas.SetDash(dash, 0);
    switch (p.Style & 0xF00) {
      case 0x100: Canvas.SetLineCap(lcProjectingSquareEnd); break;
      case 0x200: Canvas.SetLineCap(lcButt_End); break;
      default: Canvas.SetLineCap(lcRound_End); break;
    }
    switch (p.Style & 0xF000) {
      case 0x1000: Canvas.SetLineJoin(ljBevelJoin); break;
      case 0x2000: Canvas.SetLineJoin(ljMiterJoin); break;
      default: Canvas.SetLineJoin(ljRoundJoin); break;
    }
    fPenStyle = int64_t(p.Style);
  }
}

void TPdfEnum::SendFill(TPdfColor AColor)
{
  if (AColor != fFillColor) {
    Canvas.SetRGBFillColor(AColor);
    fFillColor = AColor;
  }
}

void TPdfEnum::ForgetSent()
{
  fStrokeColor = fFillColor = -1;
  fPenStyle = -1;
  fPenWidth = -1;
  // The font is part of the graphics state a restore undoes.
  if (Canvas.FPage) Canvas.FPage->SetFont(nullptr);
}

void TPdfEnum::Paint(bool AFill, bool AStroke)
{
  if (FInPath) return;  // kept for the path's own painting record
  if (FPath.empty()) return;
  const TEnumDC& d = DC[size_t(nDC)];
  if (AStroke) SendStroke();
  if (AFill) SendFill(d.Brush.Color);
  if (FW) {
    FW->Add(std::string_view(FPath));
    const bool winding = d.PolyFillMode == 2;
    if (AFill && AStroke)
      FW->Add(winding ? "B\n" : "B*\n");
    else if (AFill)
      FW->Add(winding ? "f\n" : "f*\n");
    else if (AStroke)
      FW->Add("S\n");
    else
      FW->Add("n\n");
  }
  FPath.clear();
  FPathHasPoint = false;
}

void TPdfEnum::Shape(bool AClosed)
{
  const TEnumDC& d = DC[size_t(nDC)];
  Paint(AClosed && !d.Brush.Null, !d.Pen.Null);
}

void TPdfEnum::FlushPending()
{
  if (!fInLined) return;
  fInLined = false;
  Paint(false, !DC[size_t(nDC)].Pen.Null);
}

bool TPdfEnum::BeginClip(const TPdfRect* AExtra)
{
  const TEnumDC& d = DC[size_t(nDC)];
  if (!d.HasClip && !AExtra) return false;
  TPdfRect r = d.HasClip ? d.Clip : *AExtra;
  if (d.HasClip && AExtra) {
    r.Left = std::max(r.Left, AExtra->Left);
    r.Right = std::min(r.Right, AExtra->Right);
    r.Bottom = std::max(r.Bottom, AExtra->Bottom);
    r.Top = std::min(r.Top, AExtra->Top);
  }
  Canvas.GSave();
  Canvas.Rectangle(r.Left, r.Bottom, std::max(0.0f, r.Right - r.Left), std::max(0.0f, r.Top - r.Bottom));
  Canvas.Clip();
  Canvas.NewPath();
  Canvas.FNewPath = false;
  return true;
}

void TPdfEnum::EndClip(bool AClipped)
{
  if (!AClipped) return;
  Canvas.GRestore();
  ForgetSent();
}

void TPdfEnum::FillBox(const TPdfRect& ABox, TPdfColor AColor)
{
  SendFill(AColor);
  Canvas.Rectangle(ABox.Left, ABox.Bottom, ABox.Right - ABox.Left, ABox.Top - ABox.Bottom);
  Canvas.Fill();
}

// ---- Objects ------------------------------------------------------------------

void TPdfEnum::Select(uint32_t AHandle, const TEmfRecord& R)
{
  TEnumDC& d = DC[size_t(nDC)];
  if (AHandle & EMF_STOCK_OBJECT) {
    switch (AHandle) {
      case EMF_WHITE_BRUSH: d.Brush = {0xFFFFFF, false, 0}; break;
      case EMF_LTGRAY_BRUSH: d.Brush = {0xC0C0C0, false, 0}; break;
      case EMF_GRAY_BRUSH: d.Brush = {0x808080, false, 0}; break;
      case EMF_DKGRAY_BRUSH: d.Brush = {0x404040, false, 0}; break;
      case EMF_BLACK_BRUSH: d.Brush = {0, false, 0}; break;
      case EMF_NULL_BRUSH: d.Brush.Null = true; break;
      case EMF_WHITE_PEN: d.Pen = {0xFFFFFF, 0, 0, false}; break;
      case EMF_BLACK_PEN: d.Pen = {0, 0, 0, false}; break;
      case EMF_NULL_PEN: d.Pen.Null = true; d.Pen.Style = 5; break;
      case EMF_OEM_FIXED_FONT: case EMF_ANSI_FIXED_FONT: case EMF_ANSI_VAR_FONT: case EMF_SYSTEM_FONT:
      case EMF_DEVICE_DEFAULT_FONT: case EMF_SYSTEM_FIXED_FONT: case EMF_DEFAULT_GUI_FONT:
        d.HasFont = false;
        break;
      default: break;
    }
    return;
  }
  const TEnumObject& o = Slot(AHandle, R);
  switch (o.Kind) {
    case okPen: d.Pen = o.Pen; break;
    case okBrush: d.Brush = o.Brush; break;
    case okFont:
      d.Font = o.Font;
      d.HasFont = true;
      break;
    default: break;  // a free slot selects nothing
  }
}

// ---- Text -----------------------------------------------------------------------

void TPdfEnum::TextOut(const TEmfRecord& R, bool AUnicode)
{
  TEnumDC& d = DC[size_t(nDC)];
  const TEmfRectL bounds = R.RectL(0);
  (void)bounds;
  TEmfPointL ref = R.PointL(28);
  const uint32_t nChars = R.U32(36), offString = R.U32(40), options = R.U32(44);
  const TEmfRectL rcl = R.RectL(48);
  const uint32_t offDx = R.U32(64);
  if (offString < 8 && nChars > 0) R.Fail("text offset inside the record header");
  std::u16string text;
  std::vector<uint16_t> glyphs;
  if (nChars == 0) {
    // Nothing to read: an output that only fills its rectangle.
  } else if (options & kEtoGlyphIndex) {
    const std::u16string g = R.Utf16(offString - 8, nChars);
    glyphs.assign(g.begin(), g.end());
  } else if (AUnicode) {
    text = R.Utf16(offString - 8, nChars);
  } else {
    text = CodePageToUnicode(R.Bytes(offString - 8, nChars), 1252);
  }
  std::vector<int32_t> dx;
  if (offDx >= 8 && nChars > 0) {
    const uint64_t per = (options & kEtoPdy) ? 2 : 1;
    const std::string_view b = R.Bytes(offDx - 8, uint64_t(nChars) * 4 * per);
    dx.resize(nChars);
    for (uint32_t i = 0; i < nChars; ++i) {
      int32_t v;
      std::memcpy(&v, b.data() + size_t(i * per * 4), 4);
      dx[i] = v;
    }
  }
  const size_t count = glyphs.empty() ? text.size() : glyphs.size();
  if (count == 0 && !(options & kEtoOpaque)) return;
  if (d.TextAlign & kTaUpdateCP) ref = d.Position;

  // The font: em size in points.
  TEnumFont& font = d.Font;
  if (!d.HasFont) {
    font.Log = TPdfLogFont();
    font.Log.FaceName = u"Arial";
    font.Log.Height = -16;
    font.EmPerCell = 0;
  }
  const double sy = ScaleY(), sx = ScaleX();
  double height = std::fabs(double(font.Log.Height));
  if (height == 0) height = 16;
  const TPdfRect clipRect = MapRect(rcl);
  const bool explicitClip = (options & kEtoClipped) != 0;
  const TPdfRect* extra = nullptr;
  bool useState = false;
  switch (Canvas.fUseMetaFileTextClipping) {
    case tcNeverClip: break;
    case tcClipExplicit: extra = explicitClip ? &clipRect : nullptr; break;
    case tcAlwaysClip: useState = !d.MetaRgn; break;
    case tcClipReference: extra = explicitClip ? &clipRect : nullptr; useState = true; break;
  }
  const bool savedHasClip = d.HasClip;
  if (!useState) d.HasClip = false;
  // Every text output sits in its own graphics state: clip, colours and the
  // font are undone together afterwards.
  Canvas.GSave();
  const bool clipped = BeginClip(extra);
  d.HasClip = savedHasClip;

  // Opaque background first.
  if ((options & kEtoOpaque) || (d.BkMode == 2 && d.BkColor == d.Brush.Color))
    if (!d.Brush.Null && d.Brush.Color != 0xFFFFFF && rcl.Right > rcl.Left && rcl.Bottom > rcl.Top)
      FillBox(clipRect, d.Brush.Color);
  if (count == 0) {
    EndClip(clipped);
    Canvas.GRestore();
    ForgetSent();
    return;
  }

  // The face is asked for at a fixed em (the size is set apart), upright:
  // one PDF font per face and style, whatever sizes and angles use it.
  TPdfLogFont lf = font.Log;
  lf.Height = -1000;
  lf.Width = 0;
  lf.Escapement = lf.Orientation = 0;
  TPdfFont* pdfFont = Canvas.SetFont(nullptr, lf, 10);
  auto* ttf = dynamic_cast<TPdfFontTrueType*>(pdfFont);
  if (font.Log.Height > 0 && font.EmPerCell == 0) {
    font.EmPerCell = 1;
    if (ttf && ttf->GetTextMetric().tmHeight > 0) {
      const TPdfTextMetric& tm = ttf->GetTextMetric();
      font.EmPerCell = double(tm.tmHeight - tm.tmInternalLeading) / tm.tmHeight;
    }
  }
  const double em = font.Log.Height > 0 ? height * font.EmPerCell : height;
  const float size = float(std::clamp(em * sy, 0.1, 2000.0));
  Canvas.SetPDFFont(pdfFont, size);
  double ascent = 0.9 * size, descent = 0.2 * size;
  if (ttf && ttf->GetTextMetric().tmHeight > 0) {
    const TPdfTextMetric& tm = ttf->GetTextMetric();
    const double e = std::max(1, tm.tmHeight - tm.tmInternalLeading);
    ascent = size * tm.tmAscent / e;
    descent = size * tm.tmDescent / e;
  }

  // Widths in points.
  const double measured = glyphs.empty() ? Canvas.UnicodeTextWidth(text) : 0;
  double wanted = measured;
  bool haveWanted = false;
  if (!dx.empty()) {
    double sum = 0;
    for (int32_t v : dx) sum += v;
    wanted = sum * sx;
    haveWanted = true;
  }
  TPdfCanvasRenderMetaFileTextPositioning positioning = Canvas.fUseMetaFileTextPositioning;
  if (!haveWanted && positioning == tpExactTextCharacterPositining) positioning = tpSetTextJustification;

  // Direction of the baseline and of "up" on the page.
  const double angle = font.Log.Escapement / 10.0 * M_PI / 180.0;
  TEnumPoint dir{std::cos(angle), std::sin(angle)};
  if (FMap.A < 0) dir.X = -dir.X;  // a mirrored world keeps text readable
  const TEnumPoint up{-dir.Y, dir.X};
  TEnumPoint p = Map(ref.X, ref.Y);
  const uint32_t halign = d.TextAlign & kTaCenter;
  if (halign == kTaCenter) {
    p.X -= dir.X * wanted / 2;
    p.Y -= dir.Y * wanted / 2;
  } else if (halign == kTaRight) {
    p.X -= dir.X * wanted;
    p.Y -= dir.Y * wanted;
  }
  const uint32_t valign = d.TextAlign & kTaBaseline;
  if (valign == kTaBottom) {
    p.X += up.X * descent;
    p.Y += up.Y * descent;
  } else if (valign == 0) {  // top
    p.X -= up.X * ascent;
    p.Y -= up.Y * ascent;
  }

  SendFill(d.TextColor);
  auto begin = [&](const TEnumPoint& AAt) {
    Canvas.BeginText();
    if (angle != 0)
      Canvas.SetTextMatrix(dir.X, dir.Y, -dir.Y, dir.X, AAt.X, AAt.Y);
    else
      Canvas.MoveTextPoint(AAt.X, AAt.Y);
  };
  if (!glyphs.empty()) {
    begin(p);
    Canvas.ShowGlyph(glyphs.data(), int32_t(glyphs.size()));
    Canvas.EndText();
  } else if (positioning == tpExactTextCharacterPositining) {
    double along = 0;
    for (size_t i = 0; i < text.size(); ++i) {
      begin({p.X + dir.X * along, p.Y + dir.Y * along});
      Canvas.ShowText(std::u16string_view(text).substr(i, 1));
      Canvas.EndText();
      along += (i < dx.size() ? dx[i] : 0) * sx;
    }
  } else {
    if (haveWanted && measured > 0) {
      const double diff = wanted - measured;
      const size_t spaces = size_t(std::count(text.begin(), text.end(), u' '));
      bool scale = positioning == tpKerningFromAveragePosition;
      if (!scale) {
        if (spaces == 0 || diff < double(spaces))
          scale = true;
        else
          Canvas.SetWordSpace(float(std::max(0.0, diff / double(spaces))));
      }
      if (scale) {
        double h = wanted * 100 / measured;
        if (h >= Canvas.fKerningHScaleBottom && h <= Canvas.fKerningHScaleTop) h = 100;
        Canvas.SetHorizontalScaling(float(h));
      }
    }
    begin(p);
    Canvas.ShowText(text);
    Canvas.EndText();
  }
  // Underline and strike-out in the text colour.
  if (font.Log.Underline || font.Log.StrikeOut) {
    const double w = size / 15.0;
    Canvas.SetRGBStrokeColor(d.TextColor);
    Canvas.SetLineWidth(w);
    Canvas.SetDash({}, 0);
    for (int which = 0; which < 2; ++which) {
      if (which == 0 && !font.Log.Underline) continue;
      if (which == 1 && !font.Log.StrikeOut) continue;
      const double off = which == 0 ? -0.15 * size : 0.25 * size;
      const TEnumPoint a{p.X + up.X * off, p.Y + up.Y * off};
      Canvas.MoveTo(a.X, a.Y);
      Canvas.LineTo(a.X + dir.X * wanted, a.Y + dir.Y * wanted);
      Canvas.Stroke();
    }
  }
  if (Canvas.FPage) {
    Canvas.SetWordSpace(0);
    Canvas.SetHorizontalScaling(100);
  }
  EndClip(clipped);
  Canvas.GRestore();
  ForgetSent();
  if (d.TextAlign & kTaUpdateCP) {
    const double adv = sx > 0 ? wanted / sx : 0;
    d.Position.X = int32_t(std::clamp(double(d.Position.X) + adv, -2e9, 2e9));
  }
}

// ---- Bitmaps ----------------------------------------------------------------------

void TPdfEnum::Bitmap(const TEmfRecord& R, int32_t xDest, int32_t yDest, int32_t cxDest, int32_t cyDest, int32_t xSrc,
                      int32_t ySrc, int32_t cxSrc, int32_t cySrc, uint32_t offBmi, uint32_t cbBmi, uint32_t offBits,
                      uint32_t cbBits, bool ABottomUpSource, bool ATransparent, uint32_t ATransparentColor)
{
  TEmfBitmap b = EmfDecodeBitmap(R, offBmi, cbBmi, offBits, cbBits);
  // The source rectangle, when it is a proper part of the bitmap.
  int32_t x0 = 0, y0 = 0, w = b.Width, h = b.Height;
  if (cxSrc > 0 && cySrc > 0 && xSrc >= 0 && ySrc >= 0 && int64_t(xSrc) + cxSrc <= b.Width &&
      int64_t(ySrc) + cySrc <= b.Height) {
    x0 = xSrc;
    y0 = ABottomUpSource ? b.Height - ySrc - cySrc : ySrc;
    w = cxSrc;
    h = cySrc;
  }
  TPdfBitmap bmp(w, h, pf24bit);
  for (int32_t y = 0; y < h; ++y) {
    uint8_t* line = bmp.ScanLine(y);
    const uint32_t* src = b.Pixels.data() + size_t(y0 + y) * size_t(b.Width) + size_t(x0);
    for (int32_t x = 0; x < w; ++x) {
      line[3 * x] = uint8_t(src[x]);
      line[3 * x + 1] = uint8_t(src[x] >> 8);
      line[3 * x + 2] = uint8_t(src[x] >> 16);
    }
  }
  if (ATransparent) {
    bmp.Transparent = true;
    bmp.TransparentColor = RgbToColorRef(ATransparentColor) & 0xFFFFFF;
  }
  const std::string name = Canvas.GetDoc()->CreateOrGetImage(bmp);
  if (name.empty() || !FW) return;
  Canvas.PrepareXObject(name);
  // The unit square of the image onto the destination's corners.
  const TEnumPoint tl = Map(xDest, yDest), tr = Map(double(xDest) + cxDest, yDest),
                   bl = Map(xDest, double(yDest) + cyDest);
  const bool clipped = BeginClip(nullptr);
  Canvas.GSave();
  Canvas.ConcatToCTM(tr.X - tl.X, tr.Y - tl.Y, tl.X - bl.X, tl.Y - bl.Y, bl.X, bl.Y, 4);
  Canvas.ExecuteXObject(name);
  Canvas.GRestore();
  EndClip(clipped);
}

// ---- Comments, gradients, poly records ---------------------------------------------

void TPdfEnum::Comment(const TEmfRecord& R)
{
  try {
    const uint32_t cb = R.U32(0);
    const std::string_view data = R.Bytes(4, cb);
    if (data.empty()) return;
    const uint8_t kind = uint8_t(data[0]);
    TPdfDocument* doc = Canvas.GetDoc();
    const TEmfPointL& pos = DC[size_t(nDC)].Position;
    const double top = Map(pos.X, pos.Y).Y;
    switch (kind) {
      case pgcOutline: {
        if (data.size() < 2) return;
        std::string title(data.substr(2));
        while (!title.empty() && uint8_t(title.back()) <= ' ') title.pop_back();
        size_t s = 0;
        while (s < title.size() && uint8_t(title[s]) <= ' ') ++s;
        doc->CreateOutline(U16(title.substr(s)), int32_t(uint8_t(data[1])), top);
        break;
      }
      case pgcBookmark:
        doc->CreateBookMark(int32_t(std::lround(std::clamp(top, -1e9, 1e9))), std::string(data.substr(1)));
        break;
      case pgcLink:
      case pgcLinkNoBorder: {
        if (data.size() <= 17) return;
        int32_t v[4];
        std::memcpy(v, data.data() + 1, 16);
        const TPdfRect r = MapRect({v[0], v[1], v[2], v[3]});
        doc->CreateLink(r, std::string(data.substr(17)), kind == pgcLink ? abDashed : abSolid, 0);
        break;
      }
      default: break;
    }
  } catch (const std::exception&) {
    // A damaged engine comment is left out; the drawing goes on.
  }
}

void TPdfEnum::GradientFill(const TEmfRecord& R)
{
  const uint32_t nVer = R.U32(16), nTri = R.U32(20), mode = R.U32(24);
  const std::string_view verts = R.Bytes(28, uint64_t(nVer) * 16);
  const size_t at = 28 + size_t(nVer) * 16;
  const uint64_t per = mode == 2 ? 12 : 8;
  const std::string_view items = R.Bytes(at, uint64_t(nTri) * per);
  auto vertex = [&](uint32_t i, TEmfPointL& p, TPdfColor& c) {
    if (i >= nVer) R.Fail("gradient vertex " + std::to_string(i) + " beyond " + std::to_string(nVer));
    const char* v = verts.data() + size_t(i) * 16;
    int32_t xy[2];
    uint16_t rgb[3];
    std::memcpy(xy, v, 8);
    std::memcpy(rgb, v + 8, 6);
    p = {xy[0], xy[1]};
    c = TPdfColor((rgb[2] >> 8) << 16 | (rgb[1] >> 8) << 8 | (rgb[0] >> 8));
  };
  const TEnumDC& d = DC[size_t(nDC)];
  for (uint32_t k = 0; k < nTri; ++k) {
    uint32_t idx[3] = {0, 0, 0};
    std::memcpy(idx, items.data() + size_t(k * per), size_t(per));
    TEmfPointL p0, p1, p2;
    TPdfColor c0, c1, c2;
    vertex(idx[0], p0, c0);
    vertex(idx[1], p1, c1);
    if (mode == 2) {
      vertex(idx[2], p2, c2);
      PathMove(p0.X, p0.Y);
      PathLine(p1.X, p1.Y);
      PathLine(p2.X, p2.Y);
      PathClose();
      SendFill(c0);
    } else {
      PathRect({p0.X, p0.Y, p1.X, p1.Y});
      SendFill(d.Brush.Color);
    }
    if (FW) FW->Add(std::string_view(FPath)).Add("f\n");
    FPath.clear();
    FPathHasPoint = false;
  }
}

void TPdfEnum::PolyDraw(const TEmfRecord& R, bool A16)
{
  const uint32_t n = R.U32(16);
  const std::vector<TEmfPointL> pts = A16 ? R.PointsS(20, n) : R.PointsL(20, n);
  const std::string_view types = R.Bytes(20 + size_t(n) * (A16 ? 4 : 8), n);
  TEnumDC& d = DC[size_t(nDC)];
  TEmfPointL start = d.Position;
  for (uint32_t i = 0; i < n; ++i) {
    const uint8_t t = uint8_t(types[i]);
    switch (t & 6) {
      case 6:  // move
        PathMove(pts[i].X, pts[i].Y);
        start = pts[i];
        break;
      case 2: PathLine(pts[i].X, pts[i].Y); break;
      case 4:
        if (i + 2 >= n) R.Fail("curve points cut short");
        PathCurve(pts[i].X, pts[i].Y, pts[i + 1].X, pts[i + 1].Y, pts[i + 2].X, pts[i + 2].Y);
        i += 2;
        break;
      default: break;
    }
    if (t & 1) {
      PathClose();
      PathMove(start.X, start.Y);
    }
    d.Position = pts[std::min(i, n - 1)];
  }
  Shape(false);
}

void TPdfEnum::PolyPoly(const TEmfRecord& R, bool A16, bool APolygon)
{
  const uint32_t polys = R.U32(16), total = R.U32(20);
  const std::string_view counts = R.Bytes(24, uint64_t(polys) * 4);
  const std::vector<TEmfPointL> pts = A16 ? R.PointsS(24 + size_t(polys) * 4, total) : R.PointsL(24 + size_t(polys) * 4, total);
  uint64_t used = 0;
  for (uint32_t k = 0; k < polys; ++k) {
    uint32_t c;
    std::memcpy(&c, counts.data() + size_t(k) * 4, 4);
    if (c > total - used) R.Fail("polygon point counts exceed the total");
    if (c == 0) continue;
    PathMove(pts[size_t(used)].X, pts[size_t(used)].Y);
    for (uint32_t i = 1; i < c; ++i) PathLine(pts[size_t(used + i)].X, pts[size_t(used + i)].Y);
    if (APolygon) PathClose();
    used += c;
  }
  Shape(APolygon);
}

// ---- The record handler ------------------------------------------------------------

void TPdfEnum::Header(const TEmfRecord&)
{
  const uint32_t handles = std::max<uint32_t>(1, FMF.GetHeader().Handles);
  obj.assign(handles, TEnumObject());
  nDC = 0;
  DC[0] = TEnumDC();
  FMap = TEnumAffine();
  Remap();
  fInitTransformMatrix = FMap;
  const TEmfRectL& b = FMF.GetHeader().Bounds;
  fInitMetaRgn = MapRect(b);
}

void TPdfEnum::Play()
{
  TEmfReader reader = FMF;
  TEmfRecord r;
  while (reader.Next(r)) Record(r);
  FlushPending();
}

void TPdfEnum::Record(const TEmfRecord& R)
{
  if (R.Type != EMR_LINETO && R.Type != EMR_MOVETOEX) FlushPending();
  if (obj.empty() && R.Type != EMR_HEADER) Header(R);
  TEnumDC& d = DC[size_t(nDC)];
  switch (R.Type) {
    case EMR_HEADER: Header(R); break;

    case EMR_SETWINDOWEXTEX: d.WinExt = R.SizeL(0); Remap(); break;
    case EMR_SETWINDOWORGEX: d.WinOrg = R.PointL(0); Remap(); break;
    case EMR_SETVIEWPORTEXTEX: d.ViewExt = R.SizeL(0); Remap(); break;
    case EMR_SETVIEWPORTORGEX: d.ViewOrg = R.PointL(0); Remap(); break;
    case EMR_SETMAPMODE: d.MapMode = R.U32(0); Remap(); break;
    case EMR_SCALEVIEWPORTEXTEX:
    case EMR_SCALEWINDOWEXTEX: {
      const int32_t xn = R.I32(0), xd = R.I32(4), yn = R.I32(8), yd = R.I32(12);
      if (xd == 0 || yd == 0) break;
      TEmfSizeL& e = R.Type == EMR_SCALEVIEWPORTEXTEX ? d.ViewExt : d.WinExt;
      e.cx = int32_t(std::clamp(int64_t(e.cx) * xn / xd, int64_t(INT32_MIN), int64_t(INT32_MAX)));
      e.cy = int32_t(std::clamp(int64_t(e.cy) * yn / yd, int64_t(INT32_MIN), int64_t(INT32_MAX)));
      Remap();
      break;
    }
    case EMR_SAVEDC:
      if (nDC >= kMaxSavedDC) R.Fail("more than 32 saved states");
      DC[size_t(nDC) + 1] = d;
      ++nDC;
      break;
    case EMR_RESTOREDC:
      if (nDC <= 0) R.Fail("restore without a saved state");
      --nDC;
      Remap();
      break;
    case EMR_SETWORLDTRANSFORM: d.World = R.XForm(0); Remap(); break;
    case EMR_MODIFYWORLDTRANSFORM: {
      const TEmfXForm x = R.XForm(0);
      const TPdfXForm a{x.eM11, x.eM12, x.eM21, x.eM22, x.eDx, x.eDy};
      const TPdfXForm w{d.World.eM11, d.World.eM12, d.World.eM21, d.World.eM22, d.World.eDx, d.World.eDy};
      TPdfXForm r = w;
      switch (R.U32(24)) {
        case 1: r = TPdfXForm(); break;
        case 2: r = MultiplyXForm(a, w); break;  // left: the new one first
        case 3: r = MultiplyXForm(w, a); break;
        case 4: r = a; break;
        default: break;
      }
      d.World = {r.eM11, r.eM12, r.eM21, r.eM22, r.eDx, r.eDy};
      Remap();
      break;
    }
    case EMR_SETPOLYFILLMODE: d.PolyFillMode = R.U32(0); break;
    case EMR_SETSTRETCHBLTMODE: d.StretchMode = R.U32(0); break;
    case EMR_SETTEXTALIGN: d.TextAlign = R.U32(0); break;
    case EMR_SETTEXTCOLOR: d.TextColor = TPdfColor(R.U32(0) & 0xFFFFFF); break;
    case EMR_SETBKMODE: d.BkMode = R.U32(0); break;
    case EMR_SETBKCOLOR: d.BkColor = TPdfColor(R.U32(0) & 0xFFFFFF); break;
    case EMR_SETARCDIRECTION: d.CounterClockwise = R.U32(0) != 2; break;
    case EMR_SETMITERLIMIT: {
      float f = R.F32(0);
      if (!(f >= 1 && f <= 1000)) f = float(R.U32(0));
      if (f > 0.1f && f <= 1000) Canvas.SetMiterLimit(f);
      break;
    }

    case EMR_MOVETOEX:
      d.Position = R.PointL(0);
      d.Moved = true;
      if (FInPath || fInLined) PathMove(d.Position.X, d.Position.Y);
      break;
    case EMR_LINETO: {
      const TEmfPointL p = R.PointL(0);
      if (!FInPath && !fInLined) {
        FPath.clear();
        FPathHasPoint = false;
        PathMove(d.Position.X, d.Position.Y);
      }
      PathLine(p.X, p.Y);
      d.Position = p;
      if (!FInPath) fInLined = true;
      break;
    }
    case EMR_ARCTO: {
      const TEnumPoint end = PathArc(R.RectL(0), R.PointL(16), R.PointL(24), true);
      d.Position = {int32_t(std::lround(std::clamp(end.X, -2e9, 2e9))), int32_t(std::lround(std::clamp(end.Y, -2e9, 2e9)))};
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
    case EMR_ELLIPSE: {
      const TEmfRectL b = R.RectL(0);
      PathEllipse(b.Left, b.Top, b.Right, b.Bottom);
      Shape(true);
      break;
    }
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
      const TEnumPen saved = d.Pen;
      d.Pen = {TPdfColor(R.U32(8) & 0xFFFFFF), 1, 0, false};
      const TEnumPoint q = Map(p.X, p.Y);
      AppendNumber(FPath, q.X);
      AppendNumber(FPath, q.Y);
      FPath += "0.01 0.01 re\n";
      FPathHasPoint = true;
      Paint(false, true);
      d.Pen = saved;
      break;
    }

    case EMR_BEGINPATH:
      FPath.clear();
      FPathHasPoint = false;
      FInPath = true;
      break;
    case EMR_ENDPATH: FInPath = false; break;
    case EMR_CLOSEFIGURE: PathClose(); break;
    case EMR_ABORTPATH:
      FInPath = false;
      FPath.clear();
      FPathHasPoint = false;
      break;
    case EMR_FILLPATH: FInPath = false; Paint(!d.Brush.Null, false); break;
    case EMR_STROKEPATH: FInPath = false; Paint(false, !d.Pen.Null); break;
    case EMR_STROKEANDFILLPATH: FInPath = false; Paint(!d.Brush.Null, !d.Pen.Null); break;
    case EMR_FLATTENPATH:
    case EMR_WIDENPATH: break;

    case EMR_INTERSECTCLIPRECT: {
      const TPdfRect r = MapRect(R.RectL(0));
      if (d.HasClip) {
        d.Clip.Left = std::max(d.Clip.Left, r.Left);
        d.Clip.Right = std::min(d.Clip.Right, r.Right);
        d.Clip.Bottom = std::max(d.Clip.Bottom, r.Bottom);
        d.Clip.Top = std::min(d.Clip.Top, r.Top);
      } else {
        d.Clip = r;
        d.HasClip = true;
      }
      break;
    }
    case EMR_SETMETARGN: d.MetaRgn = true; break;
    case EMR_EXTSELECTCLIPRGN:
      if (R.U32(4) == 5) {  // copy: back to the whole picture
        d.HasClip = false;
        d.MetaRgn = false;
      }
      break;

    case EMR_CREATEPEN: {
      TEnumObject& o = Slot(R.U32(0), R);
      o = TEnumObject();
      o.Kind = okPen;
      o.Pen.Style = R.U32(4);
      o.Pen.Width = std::fabs(double(R.I32(8)));
      o.Pen.Color = TPdfColor(R.U32(16) & 0xFFFFFF);
      o.Pen.Null = (o.Pen.Style & 0xF) == 5;
      break;
    }
    case EMR_EXTCREATEPEN: {
      TEnumObject& o = Slot(R.U32(0), R);
      o = TEnumObject();
      o.Kind = okPen;
      o.Pen.Style = R.U32(20);
      o.Pen.Width = double(R.U32(24));
      o.Pen.Color = TPdfColor(R.U32(32) & 0xFFFFFF);
      o.Pen.Null = (o.Pen.Style & 0xF) == 5 || R.U32(28) == 1;
      break;
    }
    case EMR_CREATEBRUSHINDIRECT: {
      TEnumObject& o = Slot(R.U32(0), R);
      o = TEnumObject();
      o.Kind = okBrush;
      o.Brush.Style = R.U32(4);
      o.Brush.Color = TPdfColor(R.U32(8) & 0xFFFFFF);
      o.Brush.Null = o.Brush.Style == 1;
      break;
    }
    case EMR_CREATEDIBPATTERNBRUSHPT:
    case EMR_CREATEMONOBRUSH: {
      // Patterns are drawn in a middle grey: the slot must hold a brush.
      TEnumObject& o = Slot(R.U32(0), R);
      o = TEnumObject();
      o.Kind = okBrush;
      o.Brush.Color = 0x808080;
      break;
    }
    case EMR_EXTCREATEFONTINDIRECTW: {
      TEnumObject& o = Slot(R.U32(0), R);
      o = TEnumObject();
      o.Kind = okFont;
      TPdfLogFont& f = o.Font.Log;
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
      face.resize(std::min(face.find(u'\0'), face.size()));
      f.FaceName = face;
      break;
    }
    case EMR_SELECTOBJECT: Select(R.U32(0), R); break;
    case EMR_DELETEOBJECT: {
      const uint32_t h = R.U32(0);
      if (!(h & EMF_STOCK_OBJECT)) Slot(h, R) = TEnumObject();
      break;
    }

    case EMR_BITBLT:
    case EMR_STRETCHBLT: {
      const int32_t x = R.I32(16), y = R.I32(20), cx = R.I32(24), cy = R.I32(28);
      const uint32_t rop = R.U32(32);
      const uint32_t offBmi = R.U32(76), cbBmi = R.U32(80), offBits = R.U32(84), cbBits = R.U32(88);
      if (cbBmi == 0 || cbBits == 0) {
        TPdfColor c;
        if (rop == 0x00F00021)
          c = d.Brush.Color;  // PATCOPY
        else if (rop == 0x00000042)
          c = 0;  // BLACKNESS
        else if (rop == 0x00FF0062)
          c = 0xFFFFFF;  // WHITENESS
        else
          break;
        if (rop == 0x00F00021 && d.Brush.Null) break;
        auto edge = [](int32_t a, int32_t b) {
          return int32_t(std::clamp(int64_t(a) + b, int64_t(INT32_MIN), int64_t(INT32_MAX)));
        };
        PathRect({x, y, edge(x, cx), edge(y, cy)});
        SendFill(c);
        if (FW) FW->Add(std::string_view(FPath)).Add("f\n");
        FPath.clear();
        FPathHasPoint = false;
        break;
      }
      const bool stretch = R.Type == EMR_STRETCHBLT;
      Bitmap(R, x, y, cx, cy, R.I32(36), R.I32(40), stretch ? R.I32(92) : cx, stretch ? R.I32(96) : cy, offBmi, cbBmi,
             offBits, cbBits, false, false, 0);
      break;
    }
    case EMR_STRETCHDIBITS:
      Bitmap(R, R.I32(16), R.I32(20), R.I32(64), R.I32(68), R.I32(24), R.I32(28), R.I32(32), R.I32(36), R.U32(40),
             R.U32(44), R.U32(48), R.U32(52), true, false, 0);
      break;
    case EMR_SETDIBITSTODEVICE: {
      // Destination and source share the size: cxSrc, cySrc.
      const int32_t cx = R.I32(32), cy = R.I32(36);
      Bitmap(R, R.I32(16), R.I32(20), cx, cy, R.I32(24), R.I32(28), cx, cy, R.U32(40), R.U32(44), R.U32(48),
             R.U32(52), true, false, 0);
      break;
    }
    case EMR_TRANSPARENTBLT:
      Bitmap(R, R.I32(16), R.I32(20), R.I32(24), R.I32(28), R.I32(36), R.I32(40), R.I32(92), R.I32(96), R.U32(76),
             R.U32(80), R.U32(84), R.U32(88), false, true, R.U32(32));
      break;

    case EMR_FILLRGN: {
      const TEnumObject* o = nullptr;
      const uint32_t h = R.U32(20);
      TEnumBrush brush = d.Brush;
      if (h & EMF_STOCK_OBJECT) {
        const TEnumDC saved = d;
        Select(h, R);
        brush = d.Brush;
        d = saved;
      } else {
        o = &Slot(h, R);
        if (o->Kind == okBrush) brush = o->Brush;
      }
      if (brush.Null) break;
      const TEmfRectL rb = R.RectL(40);
      PathRect(rb);
      SendFill(brush.Color);
      if (FW) FW->Add(std::string_view(FPath)).Add("f\n");
      FPath.clear();
      FPathHasPoint = false;
      break;
    }
    case EMR_GRADIENTFILL: GradientFill(R); break;

    case EMR_EXTTEXTOUTW: TextOut(R, true); break;
    case EMR_EXTTEXTOUTA: TextOut(R, false); break;

    case EMR_GDICOMMENT: Comment(R); break;

    default: break;  // brush origin, end of file, raster operations, palettes, colour management, layout
  }
}

// ---- The canvas's entry point ---------------------------------------------------------

void TPdfCanvas::RenderMetaFile(const TEmfReader& MF, float ScaleX, float ScaleY, float XOff, float YOff,
                                TPdfCanvasRenderMetaFileTextPositioning TextPositioning, float KerningHScaleBottom,
                                float KerningHScaleTop, TPdfCanvasRenderMetaFileTextClipping TextClipping)
{
  FOffsetX = FOffsetXDef = XOff;
  FOffsetY = FOffsetYDef = YOff;
  FDevScaleX = ScaleX * FFactor;
  FDevScaleY = (ScaleY == 0 ? ScaleX : ScaleY) * FFactor;
  FEmfBounds = TPdfIntRect{0, 0, MF.GetWidth(), MF.GetHeight()};
  fUseMetaFileTextPositioning = TextPositioning;
  fUseMetaFileTextClipping = TextClipping;
  fKerningHScaleBottom = KerningHScaleBottom;
  fKerningHScaleTop = KerningHScaleTop;
  if (FDoc) {
    if (FDoc->FPrinterPxPerInch.X <= 0) {
      const TPdfPointI res = CurrentPrinterRes();
      FDoc->FPrinterPxPerInch = TPdfPointF{float(res.X), float(res.Y)};
    }
    FPrinterPxPerInch = FDoc->FPrinterPxPerInch;
  }
  GSave();
  try {
    TPdfEnum(*this, MF).Play();
  } catch (...) {
    GRestore();
    if (FPage) FPage->SetFont(nullptr);
    throw;
  }
  GRestore();
  if (FPage) FPage->SetFont(nullptr);
}

// ---- Metafile forms -------------------------------------------------------------------

namespace {

// The page a metafile form is drawn through: no document, but its height,
// which the replay needs to turn the metafile's downward y upwards.
class TPdfMetafileFormPage : public TPdfPage {
 public:
  TPdfMetafileFormPage(int32_t AW, int32_t AH) : TPdfPage(nullptr)
  {
    FMediaBox = new TPdfArray(nullptr, std::vector<int32_t>{0, 0, AW, AH});
    AddItem("MediaBox", FMediaBox);
    auto* resources = new TPdfDictionary(nullptr);
    resources->AddItem("XObject", new TPdfDictionary(nullptr));
    AddItem("Resources", resources);
  }
};

}  // namespace

TPdfForm::TPdfForm(TPdfDocument* ADoc, const TEmfReader& AMetaFile) : TPdfXObject(ADoc, true)
{
  if (!ADoc) TPdfDocument::RaiseInvalidOperation();
  const int32_t w = std::max(1, AMetaFile.GetWidth()), h = std::max(1, AMetaFile.GetHeight());
  TPdfXref* xref = ADoc->GetXref();
  auto* resources = new TPdfDictionary(xref);
  FFontList = new TPdfDictionary(xref);
  resources->AddItem("Font", FFontList);
  resources->AddItem("ProcSet", TPdfArray::CreateNames(xref, {"PDF", "Text", "ImageC"}).release());
  TPdfDictionary& a = GetAttributes();
  a.AddItem("Type", "XObject");
  a.AddItem("Subtype", "Form");
  a.AddItem("BBox", new TPdfArray(xref, std::vector<int32_t>{0, 0, w, h}));
  a.AddItem("Matrix", new TPdfRawText("[1 0 0 1 0 0]"));
  a.AddItem("Resources", resources);

  TPdfMetafileFormPage page(w, h);
  TPdfCanvas* canvas = ADoc->GetCanvas();
  const TPdfCanvas::TTarget saved = canvas->GetTarget();
  canvas->SetTarget(TPdfCanvas::TTarget{&page, FFontList, this, 1.0f});
  try {
    canvas->RenderMetaFile(AMetaFile, 1, 0, 0, 0, tpSetTextJustification, 99, 101, tcAlwaysClip);
  } catch (...) {
    canvas->SetTarget(saved);
    throw;
  }
  canvas->SetTarget(saved);
  qelpdfinternal::CopyPageResources(page, *resources);
}

// ---- Documents drawn through recording canvases ---------------------------------------

TPdfPageGDI::TPdfPageGDI(TPdfDocument* ADoc) : TPdfPage(ADoc) {}

TPdfPageGDI::~TPdfPageGDI() = default;

TEmfRecorder& TPdfPageGDI::CreateVCLCanvas()
{
  if (!fVCLCurrentCanvas) {
    const int32_t ppi = FDoc && FDoc->GetScreenLogPixels() > 0 ? FDoc->GetScreenLogPixels() : 96;
    fVCLCanvasSize = {int32_t(std::lround(GetPageWidth() * double(ppi) / 72)),
                      int32_t(std::lround(GetPageHeight() * double(ppi) / 72))};
    fVCLCurrentCanvas = std::make_unique<TEmfRecorder>(fVCLCanvasSize.cx, fVCLCanvasSize.cy, ppi);
  }
  return *fVCLCurrentCanvas;
}

void TPdfPageGDI::FlushVCLCanvas()
{
  if (!fVCLCurrentCanvas) return;
  const std::string emf = fVCLCurrentCanvas->Finish();
  fVCLCurrentCanvas.reset();
  uLongf size = compressBound(uLong(emf.size()));
  std::string packed(8 + size_t(size), '\0');
  const uint64_t raw = emf.size();
  std::memcpy(packed.data(), &raw, 8);
  if (compress2(reinterpret_cast<Bytef*>(packed.data() + 8), &size, reinterpret_cast<const Bytef*>(emf.data()),
                uLong(emf.size()), Z_BEST_SPEED) != Z_OK)
    throw EPdfInvalidOperation(u"FlushVCLCanvas");
  packed.resize(8 + size_t(size));
  fVCLMetaFileCompressed.push_back(std::move(packed));
}

std::vector<std::string> TPdfPageGDI::GetVCLMetaFiles(bool ATake)
{
  std::vector<std::string> r;
  for (const std::string& packed : fVCLMetaFileCompressed) {
    uint64_t raw = 0;
    if (packed.size() < 8) continue;
    std::memcpy(&raw, packed.data(), 8);
    if (raw > uint64_t(QELLimit(TQELLimit::MetafileBytes))) {
      QELLimitHit(TQELLimit::MetafileBytes);
      throw EQELLimitError(u"Recorded metafile is too large", u"PDF", 0);
    }
    std::string emf(size_t(raw), '\0');
    uLongf size = uLongf(raw);
    if (uncompress(reinterpret_cast<Bytef*>(emf.data()), &size, reinterpret_cast<const Bytef*>(packed.data() + 8),
                   uLong(packed.size() - 8)) != Z_OK ||
        size != raw)
      throw EPdfInvalidOperation(u"GetVCLMetaFiles");
    r.push_back(std::move(emf));
  }
  if (ATake) fVCLMetaFileCompressed.clear();
  return r;
}

TPdfDocumentGDI::TPdfDocumentGDI(bool AUseOutlines, uint32_t ACodePage, bool APDFA1,
                                 std::unique_ptr<TPdfEncryption> AEncryption,
                                 std::shared_ptr<TPdfFontProvider> AFontProvider)
    : TPdfDocument(AUseOutlines, ACodePage, APDFA1, std::move(AEncryption), std::move(AFontProvider))
{
}

TPdfPage* TPdfDocumentGDI::NewPageObject()
{
  return new TPdfPageGDI(this);
}

namespace {
TPdfPageGDI* LastGDIPage(TPdfDocument& ADoc)
{
  return ADoc.GetRawPages().empty() ? nullptr : dynamic_cast<TPdfPageGDI*>(ADoc.GetRawPages().back());
}
}  // namespace

TPdfPage* TPdfDocumentGDI::AddPage()
{
  if (TPdfPageGDI* last = LastGDIPage(*this)) last->FlushVCLCanvas();
  return TPdfDocument::AddPage();
}

TEmfRecorder& TPdfDocumentGDI::GetVCLCanvas()
{
  TPdfPageGDI* page = LastGDIPage(*this);
  if (!page) throw EPdfInvalidOperation(u"GetPage");
  return page->CreateVCLCanvas();
}

TPdfSizeI TPdfDocumentGDI::GetVCLCanvasSize()
{
  TPdfPageGDI* page = LastGDIPage(*this);
  if (!page) return TPdfSizeI{0, 0};
  page->CreateVCLCanvas();
  return page->GetVCLCanvasSize();
}

void TPdfDocumentGDI::RenderPage(TPdfPageGDI* APage)
{
  const std::vector<std::string> metafiles = APage->GetVCLMetaFiles(true);
  if (metafiles.empty()) return;
  GetCanvas()->SetPage(APage);
  for (const std::string& emf : metafiles) {
    const TEmfReader reader(emf);
    GetCanvas()->RenderMetaFile(reader, 1, 1, 0, 0, fUseMetaFileTextPositioning, fKerningHScaleBottom,
                                fKerningHScaleTop, fUseMetaFileTextClipping);
  }
}

void TPdfDocumentGDI::SaveToStream(TStream& AStream, TDateTime AForceModDate)
{
  GetCanvas()->GetPage();
  if (TPdfPageGDI* last = LastGDIPage(*this)) last->FlushVCLCanvas();
  SaveToStreamDirectBegin(AStream, AForceModDate);
  // Every page is replayed before anything is flushed: a flush writes the
  // content streams of all pages, including those not replayed yet.
  for (TPdfPage* p : GetRawPages())
    if (auto* page = dynamic_cast<TPdfPageGDI*>(p)) RenderPage(page);
  SaveToStreamDirectEnd();
}

void TPdfDocumentGDI::SaveToStreamDirectPageFlush(bool AFlushCurrentPageNow)
{
  if (TPdfPageGDI* last = LastGDIPage(*this)) {
    if (last->HasVCLCanvas()) last->FlushVCLCanvas();
    RenderPage(last);
  }
  TPdfDocument::SaveToStreamDirectPageFlush(AFlushCurrentPageNow);
}
