#include "Platform/EmfCairo.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "Platform/CodePage.h"
#include "Platform/Strings.h"

namespace {

constexpr double kEmfCairoPi = 3.14159265358979323846;
constexpr int kEmfCairoMaxSaved = 32;

// ExtTextOut options and text alignment flags as stored.
constexpr uint32_t kEcEtoOpaque = 0x2, kEcEtoClipped = 0x4, kEcEtoGlyphIndex = 0x10, kEcEtoPdy = 0x2000;
constexpr uint32_t kEcTaUpdateCP = 1, kEcTaRight = 2, kEcTaCenter = 6, kEcTaBottom = 8, kEcTaBaseline = 24;

struct TEcPen {
  uint32_t Color = 0;  // 0x00BBGGRR
  double Width = 0;    // logical units; 0 is one device pixel
  uint32_t Style = 0;
  bool Null = false;
};
struct TEcBrush {
  uint32_t Color = 0xFFFFFF;
  bool Null = false;
};
struct TEcFont {
  std::u16string Face = u"Arial";
  int32_t Height = -16;
  int32_t Escapement = 0;
  int32_t Weight = 400;
  bool Italic = false, Underline = false, StrikeOut = false;
};
enum TEcKind { ekFree, ekPen, ekBrush, ekFont };
struct TEcObject {
  TEcKind Kind = ekFree;
  TEcPen Pen;
  TEcBrush Brush;
  TEcFont Font;
};

struct TEcState {
  TEmfPointL Position;
  TEmfSizeL WinExt{1, 1}, ViewExt{1, 1};
  TEmfPointL WinOrg, ViewOrg;
  TEmfXForm World;
  uint32_t MapMode = 1;
  uint32_t PolyFillMode = 1;
  uint32_t StretchMode = 1;
  bool CounterClockwise = true;
  TEcPen Pen;
  TEcBrush Brush;
  uint32_t TextColor = 0;
  uint32_t TextAlign = 0;
  uint32_t BkMode = 2;
  uint32_t BkColor = 0xFFFFFF;
  TEcFont Font;
  double MiterLimit = 10;
};

void EcSetColor(cairo_t* cr, uint32_t AColorRef)
{
  cairo_set_source_rgb(cr, (AColorRef & 0xFF) / 255.0, ((AColorRef >> 8) & 0xFF) / 255.0,
                       ((AColorRef >> 16) & 0xFF) / 255.0);
}

struct TEcCairoFree {
  void operator()(cairo_t* cr) const { cairo_destroy(cr); }
};
struct TEcSurfaceFree {
  void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
};

class TEcPlayer {
 public:
  TEcPlayer(cairo_t* ADevice, const TEmfReader& AMF, double AX, double AY, double AW, double AH);
  void Play();

 private:
  void Record(const TEmfRecord& R);
  void Remap();
  bool Usable() const { return FUsable; }
  TEcState& D() { return FStates.back(); }
  TEcObject& Slot(uint32_t AHandle, const TEmfRecord& R);
  void Select(uint32_t AHandle, const TEmfRecord& R);
  void BaseClip();

  // Path building in logical units.
  void Move(double x, double y) { cairo_move_to(FCr, x, y); }
  void Line(double x, double y);
  void Points(const std::vector<TEmfPointL>& P, bool AFromCurrent, bool ABezier);
  void Arc(const TEmfRectL& Box, TEmfPointL S, TEmfPointL E, bool AConnect);
  void Ellipse(const TEmfRectL& B);
  void RoundRect(const TEmfRectL& R, double cw, double ch);
  void PolyPoly(const TEmfRecord& R, bool A16, bool APolygon);
  void PolyDraw(const TEmfRecord& R, bool A16);

  void Paint(bool AFill, bool AStroke);
  void Shape(bool AClosed) { Paint(AClosed && !D().Brush.Null, !D().Pen.Null); }
  void FillRect(const TEmfRectL& R, uint32_t AColor);

  void Text(const TEmfRecord& R, bool AUnicode);
  void Bitmap(const TEmfRecord& R, int32_t xDest, int32_t yDest, int32_t cxDest, int32_t cyDest, int32_t xSrc,
              int32_t ySrc, int32_t cxSrc, int32_t cySrc, uint32_t offBmi, uint32_t cbBmi, uint32_t offBits,
              uint32_t cbBits, bool ABottomUpSource, bool ATransparent, uint32_t ATransparentColor);

  const TEmfReader& FMF;
  std::unique_ptr<cairo_t, TEcCairoFree> FOwn;
  cairo_t* FCr;
  cairo_matrix_t FBase;  // device units of the metafile to the caller's device
  cairo_matrix_t FMap;   // logical units to the caller's device
  double FX, FY, FW, FH;
  std::vector<cairo_rectangle_t> FBaseClip;  // the caller's clip, device space
  bool FBaseClipKnown = false;
  bool FUsable = true;   // False while the mapping is degenerate
  bool FInPath = false;
  std::vector<TEcObject> FObjects;
  std::vector<TEcState> FStates;
};

TEcPlayer::TEcPlayer(cairo_t* ADevice, const TEmfReader& AMF, double AX, double AY, double AW, double AH)
    : FMF(AMF), FOwn(cairo_create(cairo_get_target(ADevice))), FCr(FOwn.get()), FX(AX), FY(AY), FW(AW), FH(AH)
{
  cairo_matrix_t user;
  cairo_get_matrix(ADevice, &user);
  // The caller's clip, in device space.
  cairo_identity_matrix(ADevice);
  if (cairo_rectangle_list_t* list = cairo_copy_clip_rectangle_list(ADevice)) {
    if (list->status == CAIRO_STATUS_SUCCESS) {
      FBaseClip.assign(list->rectangles, list->rectangles + list->num_rectangles);
      FBaseClipKnown = true;
    }
    cairo_rectangle_list_destroy(list);
  }
  cairo_set_matrix(ADevice, &user);
  cairo_set_antialias(FCr, cairo_get_antialias(ADevice));
  // Metafile device units (the bounds) onto the destination rectangle.
  const TEmfRectL& b = AMF.GetHeader().Bounds;
  const double sx = AW / std::max(1, AMF.GetWidth()), sy = AH / std::max(1, AMF.GetHeight());
  cairo_matrix_t toRect;
  cairo_matrix_init(&toRect, sx, 0, 0, sy, AX - b.Left * sx, AY - b.Top * sy);
  cairo_matrix_multiply(&FBase, &toRect, &user);
  FMap = FBase;
  FStates.emplace_back();
  cairo_save(FCr);  // the level every saved state sits on
  BaseClip();
}

void TEcPlayer::BaseClip()
{
  cairo_reset_clip(FCr);
  cairo_identity_matrix(FCr);
  if (FBaseClipKnown) {
    for (const cairo_rectangle_t& r : FBaseClip) cairo_rectangle(FCr, r.x, r.y, r.width, r.height);
    cairo_clip(FCr);
  }
  // The picture never paints outside its rectangle.
  cairo_set_matrix(FCr, &FBase);
  const TEmfRectL& b = FMF.GetHeader().Bounds;
  cairo_rectangle(FCr, b.Left, b.Top, std::max(1, FMF.GetWidth()), std::max(1, FMF.GetHeight()));
  cairo_clip(FCr);
  cairo_set_matrix(FCr, &FMap);
}

TEcObject& TEcPlayer::Slot(uint32_t AHandle, const TEmfRecord& R)
{
  if (AHandle == 0 || AHandle >= FObjects.size())
    R.Fail("handle " + std::to_string(AHandle) + " beyond the table of " + std::to_string(FObjects.size()));
  return FObjects[AHandle];
}

void TEcPlayer::Remap()
{
  const TEcState& d = D();
  const TEmfHeader& h = FMF.GetHeader();
  const double pxPerMMX = h.Millimeters.cx > 0 && h.Device.cx > 0 ? double(h.Device.cx) / h.Millimeters.cx : 96 / 25.4;
  const double pxPerMMY = h.Millimeters.cy > 0 && h.Device.cy > 0 ? double(h.Device.cy) / h.Millimeters.cy : 96 / 25.4;
  auto ratio = [](int32_t v, int32_t w) { return w != 0 ? double(v) / w : 1.0; };
  double vx = 1, vy = 1;
  switch (d.MapMode) {
    case 2: vx = pxPerMMX * 0.1; vy = -pxPerMMY * 0.1; break;
    case 3: vx = pxPerMMX * 0.01; vy = -pxPerMMY * 0.01; break;
    case 4: vx = pxPerMMX * 0.254; vy = -pxPerMMY * 0.254; break;
    case 5: vx = pxPerMMX * 0.0254; vy = -pxPerMMY * 0.0254; break;
    case 6: vx = pxPerMMX * 25.4 / 1440; vy = -pxPerMMY * 25.4 / 1440; break;
    case 7: {  // isotropic: the smaller scale both ways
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
  cairo_matrix_t world, page, wp;
  const TEmfXForm& w = d.World;
  cairo_matrix_init(&world, w.eM11, w.eM12, w.eM21, w.eM22, w.eDx, w.eDy);
  cairo_matrix_init(&page, vx, 0, 0, vy, d.ViewOrg.X - d.WinOrg.X * vx, d.ViewOrg.Y - d.WinOrg.Y * vy);
  cairo_matrix_multiply(&wp, &world, &page);
  cairo_matrix_multiply(&FMap, &wp, &FBase);
  // A degenerate or non-finite mapping draws nothing until a later record
  // mends it: cairo would otherwise stop drawing for good.
  cairo_matrix_t inv = FMap;
  const double v[6] = {FMap.xx, FMap.yx, FMap.xy, FMap.yy, FMap.x0, FMap.y0};
  FUsable = std::all_of(v, v + 6, [](double x) { return std::isfinite(x) && std::fabs(x) < 1e12; }) &&
            cairo_matrix_invert(&inv) == CAIRO_STATUS_SUCCESS;
  if (FUsable) cairo_set_matrix(FCr, &FMap);
}

void TEcPlayer::Select(uint32_t AHandle, const TEmfRecord& R)
{
  TEcState& d = D();
  if (AHandle & EMF_STOCK_OBJECT) {
    switch (AHandle) {
      case EMF_WHITE_BRUSH: d.Brush = {0xFFFFFF, false}; break;
      case EMF_LTGRAY_BRUSH: d.Brush = {0xC0C0C0, false}; break;
      case EMF_GRAY_BRUSH: d.Brush = {0x808080, false}; break;
      case EMF_DKGRAY_BRUSH: d.Brush = {0x404040, false}; break;
      case EMF_BLACK_BRUSH: d.Brush = {0, false}; break;
      case EMF_NULL_BRUSH: d.Brush.Null = true; break;
      case EMF_WHITE_PEN: d.Pen = {0xFFFFFF, 0, 0, false}; break;
      case EMF_BLACK_PEN: d.Pen = {0, 0, 0, false}; break;
      case EMF_NULL_PEN: d.Pen.Null = true; break;
      case EMF_OEM_FIXED_FONT: case EMF_ANSI_FIXED_FONT: case EMF_ANSI_VAR_FONT: case EMF_SYSTEM_FONT:
      case EMF_DEVICE_DEFAULT_FONT: case EMF_SYSTEM_FIXED_FONT: case EMF_DEFAULT_GUI_FONT:
        d.Font = TEcFont();
        break;
      default: break;
    }
    return;
  }
  const TEcObject& o = Slot(AHandle, R);
  switch (o.Kind) {
    case ekPen: d.Pen = o.Pen; break;
    case ekBrush: d.Brush = o.Brush; break;
    case ekFont: d.Font = o.Font; break;
    default: break;
  }
}

// ---- Paths ---------------------------------------------------------------------------

void TEcPlayer::Line(double x, double y)
{
  if (!cairo_has_current_point(FCr)) Move(D().Position.X, D().Position.Y);
  cairo_line_to(FCr, x, y);
}

void TEcPlayer::Points(const std::vector<TEmfPointL>& P, bool AFromCurrent, bool ABezier)
{
  size_t i = 0;
  if (!AFromCurrent) {
    if (P.empty()) return;
    Move(P[0].X, P[0].Y);
    i = 1;
  } else if (!cairo_has_current_point(FCr)) {
    Move(D().Position.X, D().Position.Y);
  }
  if (ABezier) {
    for (; i + 3 <= P.size(); i += 3)
      cairo_curve_to(FCr, P[i].X, P[i].Y, P[i + 1].X, P[i + 1].Y, P[i + 2].X, P[i + 2].Y);
  } else {
    for (; i < P.size(); ++i) cairo_line_to(FCr, P[i].X, P[i].Y);
  }
  if (!P.empty()) D().Position = P.back();
}

void TEcPlayer::Arc(const TEmfRectL& Box, TEmfPointL S, TEmfPointL E, bool AConnect)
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
  const bool ccw = D().CounterClockwise;
  if (ccw) {
    while (a2 >= a1) a2 -= 2 * kEmfCairoPi;
  } else {
    while (a2 <= a1) a2 += 2 * kEmfCairoPi;
  }
  const double sx = cx + rx * std::cos(a1), sy = cy + ry * std::sin(a1);
  if (AConnect)
    Line(sx, sy);
  else
    Move(sx, sy);
  if (rx == 0 || ry == 0) return;  // no ellipse: cairo's scale must stay invertible
  cairo_save(FCr);
  cairo_translate(FCr, cx, cy);
  cairo_scale(FCr, rx, ry);
  if (ccw)
    cairo_arc_negative(FCr, 0, 0, 1, a1, a2);
  else
    cairo_arc(FCr, 0, 0, 1, a1, a2);
  cairo_restore(FCr);
}

void TEcPlayer::Ellipse(const TEmfRectL& B)
{
  const double cx = (double(B.Left) + B.Right) / 2, cy = (double(B.Top) + B.Bottom) / 2;
  const double rx = std::fabs(double(B.Right) - B.Left) / 2, ry = std::fabs(double(B.Bottom) - B.Top) / 2;
  if (rx == 0 || ry == 0) return;
  cairo_new_sub_path(FCr);
  cairo_save(FCr);
  cairo_translate(FCr, cx, cy);
  cairo_scale(FCr, rx, ry);
  cairo_arc(FCr, 0, 0, 1, 0, 2 * kEmfCairoPi);
  cairo_restore(FCr);
  cairo_close_path(FCr);
}

void TEcPlayer::RoundRect(const TEmfRectL& R, double cw, double ch)
{
  double l = R.Left, t = R.Top, r = R.Right, b = R.Bottom;
  if (l > r) std::swap(l, r);
  if (t > b) std::swap(t, b);
  const double rx = std::min(std::fabs(cw) / 2, (r - l) / 2), ry = std::min(std::fabs(ch) / 2, (b - t) / 2);
  if (rx <= 0 || ry <= 0) {
    cairo_rectangle(FCr, l, t, r - l, b - t);
    return;
  }
  const double k = 0.5522847498;
  Move(l + rx, t);
  cairo_line_to(FCr, r - rx, t);
  cairo_curve_to(FCr, r - rx + rx * k, t, r, t + ry - ry * k, r, t + ry);
  cairo_line_to(FCr, r, b - ry);
  cairo_curve_to(FCr, r, b - ry + ry * k, r - rx + rx * k, b, r - rx, b);
  cairo_line_to(FCr, l + rx, b);
  cairo_curve_to(FCr, l + rx - rx * k, b, l, b - ry + ry * k, l, b - ry);
  cairo_line_to(FCr, l, t + ry);
  cairo_curve_to(FCr, l, t + ry - ry * k, l + rx - rx * k, t, l + rx, t);
  cairo_close_path(FCr);
}

void TEcPlayer::PolyPoly(const TEmfRecord& R, bool A16, bool APolygon)
{
  const uint32_t polys = R.U32(16), total = R.U32(20);
  const std::string_view counts = R.Bytes(24, uint64_t(polys) * 4);
  const std::vector<TEmfPointL> pts =
      A16 ? R.PointsS(24 + size_t(polys) * 4, total) : R.PointsL(24 + size_t(polys) * 4, total);
  uint64_t used = 0;
  for (uint32_t k = 0; k < polys; ++k) {
    uint32_t c;
    std::memcpy(&c, counts.data() + size_t(k) * 4, 4);
    if (c > total - used) R.Fail("polygon point counts exceed the total");
    if (c == 0) continue;
    Move(pts[size_t(used)].X, pts[size_t(used)].Y);
    for (uint32_t i = 1; i < c; ++i) cairo_line_to(FCr, pts[size_t(used + i)].X, pts[size_t(used + i)].Y);
    if (APolygon) cairo_close_path(FCr);
    used += c;
  }
  Shape(APolygon);
}

void TEcPlayer::PolyDraw(const TEmfRecord& R, bool A16)
{
  const uint32_t n = R.U32(16);
  const std::vector<TEmfPointL> pts = A16 ? R.PointsS(20, n) : R.PointsL(20, n);
  const std::string_view types = R.Bytes(20 + size_t(n) * (A16 ? 4 : 8), n);
  TEcState& d = D();
  for (uint32_t i = 0; i < n; ++i) {
    const uint8_t t = uint8_t(types[i]);
    switch (t & 6) {
      case 6: Move(pts[i].X, pts[i].Y); break;
      case 2: Line(pts[i].X, pts[i].Y); break;
      case 4:
        if (i + 2 >= n) R.Fail("curve points cut short");
        if (!cairo_has_current_point(FCr)) Move(d.Position.X, d.Position.Y);
        cairo_curve_to(FCr, pts[i].X, pts[i].Y, pts[i + 1].X, pts[i + 1].Y, pts[i + 2].X, pts[i + 2].Y);
        i += 2;
        break;
      default: break;
    }
    if (t & 1) cairo_close_path(FCr);
    d.Position = pts[std::min(i, n - 1)];
  }
  Shape(false);
}

// ---- Painting -------------------------------------------------------------------------

void TEcPlayer::Paint(bool AFill, bool AStroke)
{
  if (FInPath) return;  // kept for the path's own painting record
  const TEcState& d = D();
  if (AFill) {
    EcSetColor(FCr, d.Brush.Color);
    cairo_set_fill_rule(FCr, d.PolyFillMode == 2 ? CAIRO_FILL_RULE_WINDING : CAIRO_FILL_RULE_EVEN_ODD);
    cairo_fill_preserve(FCr);
  }
  if (AStroke) {
    const TEcPen& p = d.Pen;
    EcSetColor(FCr, p.Color);
    // A geometric pen's width is logical units under the mapping; a
    // cosmetic one (width 0) is one device pixel.
    const bool cosmetic = p.Width <= 0;
    cairo_save(FCr);
    if (cosmetic) cairo_identity_matrix(FCr);
    const double w = cosmetic ? 1.0 : std::min(p.Width, 1e6);
    cairo_set_line_width(FCr, w);
    const double u = std::max(w, 1.0);
    switch (p.Style & 0xF) {
      case 1: { const double dash[] = {3 * u, u}; cairo_set_dash(FCr, dash, 2, 0); break; }
      case 2: { const double dash[] = {u, u}; cairo_set_dash(FCr, dash, 2, 0); break; }
      case 3: { const double dash[] = {3 * u, u, u, u}; cairo_set_dash(FCr, dash, 4, 0); break; }
      case 4: { const double dash[] = {3 * u, u, u, u, u, u}; cairo_set_dash(FCr, dash, 6, 0); break; }
      default: cairo_set_dash(FCr, nullptr, 0, 0); break;
    }
    switch (p.Style & 0xF00) {
      case 0x100: cairo_set_line_cap(FCr, CAIRO_LINE_CAP_SQUARE); break;
      case 0x200: cairo_set_line_cap(FCr, CAIRO_LINE_CAP_BUTT); break;
      default: cairo_set_line_cap(FCr, CAIRO_LINE_CAP_ROUND); break;
    }
    switch (p.Style & 0xF000) {
      case 0x1000: cairo_set_line_join(FCr, CAIRO_LINE_JOIN_BEVEL); break;
      case 0x2000: cairo_set_line_join(FCr, CAIRO_LINE_JOIN_MITER); break;
      default: cairo_set_line_join(FCr, CAIRO_LINE_JOIN_ROUND); break;
    }
    cairo_set_miter_limit(FCr, d.MiterLimit);
    cairo_stroke_preserve(FCr);
    cairo_restore(FCr);
  }
  cairo_new_path(FCr);
}

void TEcPlayer::FillRect(const TEmfRectL& R, uint32_t AColor)
{
  cairo_new_path(FCr);
  cairo_rectangle(FCr, R.Left, R.Top, double(R.Right) - R.Left, double(R.Bottom) - R.Top);
  EcSetColor(FCr, AColor);
  cairo_fill(FCr);
}

// ---- Text -----------------------------------------------------------------------------

void TEcPlayer::Text(const TEmfRecord& R, bool AUnicode)
{
  TEcState& d = D();
  TEmfPointL ref = R.PointL(28);
  const uint32_t nChars = R.U32(36), offString = R.U32(40), options = R.U32(44);
  const TEmfRectL rcl = R.RectL(48);
  const uint32_t offDx = R.U32(64);
  if (offString < 8 && nChars > 0) R.Fail("text offset inside the record header");
  std::u16string text;
  if (nChars > 0 && !(options & kEcEtoGlyphIndex))
    text = AUnicode ? R.Utf16(offString - 8, nChars) : CodePageToUnicode(R.Bytes(offString - 8, nChars), 1252);
  std::vector<int32_t> dx;
  if (offDx >= 8 && nChars > 0) {
    const uint64_t per = (options & kEcEtoPdy) ? 2 : 1;
    const std::string_view b = R.Bytes(offDx - 8, uint64_t(nChars) * 4 * per);
    dx.resize(nChars);
    for (uint32_t i = 0; i < nChars; ++i) std::memcpy(&dx[i], b.data() + size_t(i * per * 4), 4);
  }
  if (d.TextAlign & kEcTaUpdateCP) ref = d.Position;
  const bool hasRect = rcl.Right > rcl.Left && rcl.Bottom > rcl.Top;

  cairo_save(FCr);
  cairo_new_path(FCr);
  if ((options & kEcEtoClipped) && hasRect) {
    cairo_rectangle(FCr, rcl.Left, rcl.Top, double(rcl.Right) - rcl.Left, double(rcl.Bottom) - rcl.Top);
    cairo_clip(FCr);
  }
  if ((options & kEcEtoOpaque) && hasRect) FillRect(rcl, d.BkColor);
  if (text.empty()) {
    cairo_restore(FCr);
    return;
  }

  // Text is set in device space, upright, at the mapped reference point.
  double px = ref.X, py = ref.Y;
  cairo_user_to_device(FCr, &px, &py);
  const double sx = std::hypot(FMap.xx, FMap.yx), sy = std::hypot(FMap.xy, FMap.yy);
  cairo_identity_matrix(FCr);
  const TEcFont& f = d.Font;
  const std::string face = U8(f.Face.empty() ? std::u16string(u"Arial") : f.Face);
  cairo_select_font_face(FCr, face.c_str(), f.Italic ? CAIRO_FONT_SLANT_ITALIC : CAIRO_FONT_SLANT_NORMAL,
                         f.Weight >= 600 ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
  double height = std::fabs(double(f.Height));
  if (height == 0) height = 16;
  double em = height;
  cairo_font_extents_t fe;
  if (f.Height > 0) {  // a cell height: the em is the cell less the internal leading
    cairo_set_font_size(FCr, 1);
    cairo_font_extents(FCr, &fe);
    if (fe.ascent + fe.descent > 0) em = height / (fe.ascent + fe.descent);
  }
  const double size = std::clamp(em * sy, 0.1, 5000.0);
  cairo_set_font_size(FCr, size);
  cairo_font_extents(FCr, &fe);

  const std::string utf8 = U8(text);
  cairo_text_extents_t te;
  cairo_text_extents(FCr, utf8.c_str(), &te);
  double wanted = te.x_advance;
  if (!dx.empty()) {
    double sum = 0;
    for (int32_t v : dx) sum += v;
    wanted = sum * sx;
  }
  const double angle = f.Escapement / 10.0 * kEmfCairoPi / 180.0;
  cairo_translate(FCr, px, py);
  cairo_rotate(FCr, -angle);
  double x = 0, y = 0;
  const uint32_t halign = d.TextAlign & kEcTaCenter;
  if (halign == kEcTaCenter)
    x -= wanted / 2;
  else if (halign == kEcTaRight)
    x -= wanted;
  const uint32_t valign = d.TextAlign & kEcTaBaseline;
  if (valign == kEcTaBottom)
    y -= fe.descent;
  else if (valign == 0)
    y += fe.ascent;
  EcSetColor(FCr, d.TextColor);
  if (!dx.empty()) {
    double along = 0;
    for (size_t i = 0; i < text.size(); ++i) {
      cairo_move_to(FCr, x + along, y);
      cairo_show_text(FCr, U8(std::u16string_view(text).substr(i, 1)).c_str());
      along += (i < dx.size() ? dx[i] : 0) * sx;
    }
  } else {
    cairo_move_to(FCr, x, y);
    cairo_show_text(FCr, utf8.c_str());
  }
  if (f.Underline || f.StrikeOut) {
    cairo_set_line_width(FCr, std::max(1.0, size / 15));
    if (f.Underline) {
      cairo_move_to(FCr, x, y + 0.15 * size);
      cairo_rel_line_to(FCr, wanted, 0);
    }
    if (f.StrikeOut) {
      cairo_move_to(FCr, x, y - 0.25 * size);
      cairo_rel_line_to(FCr, wanted, 0);
    }
    cairo_stroke(FCr);
  }
  cairo_restore(FCr);
  if (d.TextAlign & kEcTaUpdateCP) {
    const double adv = sx > 0 ? wanted / sx : 0;
    d.Position.X = int32_t(std::clamp(double(d.Position.X) + adv, -2e9, 2e9));
  }
}

// ---- Bitmaps ----------------------------------------------------------------------------

void TEcPlayer::Bitmap(const TEmfRecord& R, int32_t xDest, int32_t yDest, int32_t cxDest, int32_t cyDest,
                       int32_t xSrc, int32_t ySrc, int32_t cxSrc, int32_t cySrc, uint32_t offBmi, uint32_t cbBmi,
                       uint32_t offBits, uint32_t cbBits, bool ABottomUpSource, bool ATransparent,
                       uint32_t ATransparentColor)
{
  const TEmfBitmap b = EmfDecodeBitmap(R, offBmi, cbBmi, offBits, cbBits);
  int32_t x0 = 0, y0 = 0, w = b.Width, h = b.Height;
  if (cxSrc > 0 && cySrc > 0 && xSrc >= 0 && ySrc >= 0 && int64_t(xSrc) + cxSrc <= b.Width &&
      int64_t(ySrc) + cySrc <= b.Height) {
    x0 = xSrc;
    y0 = ABottomUpSource ? b.Height - ySrc - cySrc : ySrc;
    w = cxSrc;
    h = cySrc;
  }
  if (w <= 0 || h <= 0 || cxDest == 0 || cyDest == 0) return;
  std::unique_ptr<cairo_surface_t, TEcSurfaceFree> img(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h));
  if (cairo_surface_status(img.get()) != CAIRO_STATUS_SUCCESS) return;
  cairo_surface_flush(img.get());
  unsigned char* bits = cairo_image_surface_get_data(img.get());
  const int stride = cairo_image_surface_get_stride(img.get());
  // The transparent colour is a COLORREF; pixels are 0x00RRGGBB.
  const uint32_t key = ((ATransparentColor & 0xFF) << 16) | (ATransparentColor & 0xFF00) |
                       ((ATransparentColor >> 16) & 0xFF);
  for (int32_t y = 0; y < h; ++y) {
    auto* row = reinterpret_cast<uint32_t*>(bits + size_t(y) * size_t(stride));
    const uint32_t* src = b.Pixels.data() + size_t(y0 + y) * size_t(b.Width) + size_t(x0);
    for (int32_t x = 0; x < w; ++x) {
      const uint32_t px = src[x] & 0xFFFFFF;
      row[x] = ATransparent && px == key ? 0 : 0xFF000000u | px;
    }
  }
  cairo_surface_mark_dirty(img.get());
  cairo_save(FCr);
  cairo_new_path(FCr);
  cairo_translate(FCr, xDest, yDest);
  cairo_scale(FCr, double(cxDest) / w, double(cyDest) / h);
  cairo_rectangle(FCr, 0, 0, w, h);
  cairo_set_source_surface(FCr, img.get(), 0, 0);
  cairo_pattern_set_extend(cairo_get_source(FCr), CAIRO_EXTEND_PAD);
  // Stretched bitmaps keep hard pixel edges unless the metafile asks for
  // halftone stretching.
  if (D().StretchMode != 4) cairo_pattern_set_filter(cairo_get_source(FCr), CAIRO_FILTER_NEAREST);
  cairo_fill(FCr);
  cairo_restore(FCr);
}

// ---- Records ------------------------------------------------------------------------------

void TEcPlayer::Play()
{
  TEmfReader reader = FMF;
  TEmfRecord r;
  while (reader.Next(r)) Record(r);
}

void TEcPlayer::Record(const TEmfRecord& R)
{
  if (FObjects.empty()) FObjects.assign(std::max<uint32_t>(1, FMF.GetHeader().Handles), TEcObject());
  TEcState& d = D();
  // Records that only change the state are read even while the mapping is
  // degenerate; drawing waits for a usable one.
  switch (R.Type) {
    case EMR_SETWINDOWEXTEX: d.WinExt = R.SizeL(0); Remap(); return;
    case EMR_SETWINDOWORGEX: d.WinOrg = R.PointL(0); Remap(); return;
    case EMR_SETVIEWPORTEXTEX: d.ViewExt = R.SizeL(0); Remap(); return;
    case EMR_SETVIEWPORTORGEX: d.ViewOrg = R.PointL(0); Remap(); return;
    case EMR_SETMAPMODE: d.MapMode = R.U32(0); Remap(); return;
    case EMR_SCALEVIEWPORTEXTEX:
    case EMR_SCALEWINDOWEXTEX: {
      const int32_t xn = R.I32(0), xd = R.I32(4), yn = R.I32(8), yd = R.I32(12);
      if (xd == 0 || yd == 0) return;
      TEmfSizeL& e = R.Type == EMR_SCALEVIEWPORTEXTEX ? d.ViewExt : d.WinExt;
      e.cx = int32_t(std::clamp(int64_t(e.cx) * xn / xd, int64_t(INT32_MIN), int64_t(INT32_MAX)));
      e.cy = int32_t(std::clamp(int64_t(e.cy) * yn / yd, int64_t(INT32_MIN), int64_t(INT32_MAX)));
      Remap();
      return;
    }
    case EMR_SETWORLDTRANSFORM: d.World = R.XForm(0); Remap(); return;
    case EMR_MODIFYWORLDTRANSFORM: {
      const TEmfXForm x = R.XForm(0);
      cairo_matrix_t a, w, r;
      cairo_matrix_init(&a, x.eM11, x.eM12, x.eM21, x.eM22, x.eDx, x.eDy);
      cairo_matrix_init(&w, d.World.eM11, d.World.eM12, d.World.eM21, d.World.eM22, d.World.eDx, d.World.eDy);
      switch (R.U32(24)) {
        case 1: cairo_matrix_init_identity(&r); break;
        case 2: cairo_matrix_multiply(&r, &a, &w); break;  // the new one first
        case 3: cairo_matrix_multiply(&r, &w, &a); break;
        case 4: r = a; break;
        default: return;
      }
      d.World = {float(r.xx), float(r.yx), float(r.xy), float(r.yy), float(r.x0), float(r.y0)};
      Remap();
      return;
    }
    case EMR_SAVEDC:
      if (FStates.size() > size_t(kEmfCairoMaxSaved)) R.Fail("more than 32 saved states");
      FStates.push_back(d);
      cairo_save(FCr);
      return;
    case EMR_RESTOREDC: {
      const int32_t level = R.I32(0);
      const int64_t depth = int64_t(FStates.size()) - 1;
      const int64_t target = level < 0 ? depth + level : level;
      if (target < 0 || target >= depth) return;  // nothing to restore: ignored, as devices do
      while (int64_t(FStates.size()) - 1 > target) {
        FStates.pop_back();
        cairo_restore(FCr);
      }
      Remap();
      return;
    }
    case EMR_SETPOLYFILLMODE: d.PolyFillMode = R.U32(0); return;
    case EMR_SETSTRETCHBLTMODE: d.StretchMode = R.U32(0); return;
    case EMR_SETTEXTALIGN: d.TextAlign = R.U32(0); return;
    case EMR_SETTEXTCOLOR: d.TextColor = R.U32(0) & 0xFFFFFF; return;
    case EMR_SETBKMODE: d.BkMode = R.U32(0); return;
    case EMR_SETBKCOLOR: d.BkColor = R.U32(0) & 0xFFFFFF; return;
    case EMR_SETARCDIRECTION: d.CounterClockwise = R.U32(0) != 2; return;
    case EMR_SETMITERLIMIT: {
      float f = R.F32(0);
      if (!(f >= 1 && f <= 1000)) f = float(R.U32(0));
      if (f >= 1 && f <= 1000) d.MiterLimit = f;
      return;
    }
    case EMR_MOVETOEX:
      d.Position = R.PointL(0);
      if (FInPath && FUsable) Move(d.Position.X, d.Position.Y);
      return;
    case EMR_CREATEPEN: {
      TEcObject& o = Slot(R.U32(0), R);
      o = TEcObject();
      o.Kind = ekPen;
      o.Pen.Style = R.U32(4);
      o.Pen.Width = std::fabs(double(R.I32(8)));
      o.Pen.Color = R.U32(16) & 0xFFFFFF;
      o.Pen.Null = (o.Pen.Style & 0xF) == 5;
      return;
    }
    case EMR_EXTCREATEPEN: {
      TEcObject& o = Slot(R.U32(0), R);
      o = TEcObject();
      o.Kind = ekPen;
      o.Pen.Style = R.U32(20);
      // A cosmetic pen (type bits 0) is one pixel whatever its width says.
      o.Pen.Width = (o.Pen.Style & 0xF0000) ? double(R.U32(24)) : 0;
      o.Pen.Color = R.U32(32) & 0xFFFFFF;
      o.Pen.Null = (o.Pen.Style & 0xF) == 5 || R.U32(28) == 1;
      return;
    }
    case EMR_CREATEBRUSHINDIRECT: {
      TEcObject& o = Slot(R.U32(0), R);
      o = TEcObject();
      o.Kind = ekBrush;
      o.Brush.Color = R.U32(8) & 0xFFFFFF;
      o.Brush.Null = R.U32(4) == 1;
      return;
    }
    case EMR_CREATEDIBPATTERNBRUSHPT:
    case EMR_CREATEMONOBRUSH: {
      TEcObject& o = Slot(R.U32(0), R);
      o = TEcObject();
      o.Kind = ekBrush;
      o.Brush.Color = 0x808080;
      return;
    }
    case EMR_EXTCREATEFONTINDIRECTW: {
      TEcObject& o = Slot(R.U32(0), R);
      o = TEcObject();
      o.Kind = ekFont;
      TEcFont& f = o.Font;
      f.Height = R.I32(4);
      if (f.Height == INT32_MIN) f.Height = INT32_MAX;
      f.Escapement = R.I32(12);
      f.Weight = R.I32(20);
      f.Italic = R.U8(24) != 0;
      f.Underline = R.U8(25) != 0;
      f.StrikeOut = R.U8(26) != 0;
      std::u16string face = R.Utf16(32, 32);
      face.resize(std::min(face.find(u'\0'), face.size()));
      f.Face = face;
      return;
    }
    case EMR_SELECTOBJECT: Select(R.U32(0), R); return;
    case EMR_DELETEOBJECT: {
      const uint32_t h = R.U32(0);
      if (!(h & EMF_STOCK_OBJECT)) Slot(h, R) = TEcObject();
      return;
    }
    case EMR_BEGINPATH:
      cairo_new_path(FCr);
      FInPath = true;
      return;
    case EMR_ENDPATH: FInPath = false; return;
    case EMR_ABORTPATH:
      FInPath = false;
      cairo_new_path(FCr);
      return;
    case EMR_SETMETARGN: return;
    case EMR_EXTSELECTCLIPRGN:
      if (R.U32(4) == 5) {  // copy with no region: back to the whole picture
        cairo_new_path(FCr);
        BaseClip();
      }
      return;
    default: break;
  }
  if (!FUsable) {
    if (!FInPath) cairo_new_path(FCr);
    return;
  }
  switch (R.Type) {
    case EMR_LINETO: {
      const TEmfPointL p = R.PointL(0);
      if (!FInPath) {
        cairo_new_path(FCr);
        Move(d.Position.X, d.Position.Y);
      }
      Line(p.X, p.Y);
      d.Position = p;
      if (!FInPath) Paint(false, !d.Pen.Null);
      break;
    }
    case EMR_ARCTO: {
      if (!FInPath) {
        cairo_new_path(FCr);
        Move(d.Position.X, d.Position.Y);
      }
      Arc(R.RectL(0), R.PointL(16), R.PointL(24), true);
      double x = 0, y = 0;
      if (cairo_has_current_point(FCr)) cairo_get_current_point(FCr, &x, &y);
      d.Position = {int32_t(std::lround(std::clamp(x, -2e9, 2e9))), int32_t(std::lround(std::clamp(y, -2e9, 2e9)))};
      Shape(false);
      break;
    }
    case EMR_POLYLINE:
    case EMR_POLYGON:
    case EMR_POLYBEZIER:
      if (!FInPath) cairo_new_path(FCr);
      Points(R.PointsL(20, R.U32(16)), false, R.Type == EMR_POLYBEZIER);
      if (R.Type == EMR_POLYGON) cairo_close_path(FCr);
      Shape(R.Type == EMR_POLYGON);
      break;
    case EMR_POLYLINE16:
    case EMR_POLYGON16:
    case EMR_POLYBEZIER16:
      if (!FInPath) cairo_new_path(FCr);
      Points(R.PointsS(20, R.U32(16)), false, R.Type == EMR_POLYBEZIER16);
      if (R.Type == EMR_POLYGON16) cairo_close_path(FCr);
      Shape(R.Type == EMR_POLYGON16);
      break;
    case EMR_POLYLINETO:
    case EMR_POLYBEZIERTO:
      if (!FInPath) cairo_new_path(FCr);
      Points(R.PointsL(20, R.U32(16)), true, R.Type == EMR_POLYBEZIERTO);
      Shape(false);
      break;
    case EMR_POLYLINETO16:
    case EMR_POLYBEZIERTO16:
      if (!FInPath) cairo_new_path(FCr);
      Points(R.PointsS(20, R.U32(16)), true, R.Type == EMR_POLYBEZIERTO16);
      Shape(false);
      break;
    case EMR_POLYPOLYLINE:
    case EMR_POLYPOLYGON:
    case EMR_POLYPOLYLINE16:
    case EMR_POLYPOLYGON16:
      if (!FInPath) cairo_new_path(FCr);
      PolyPoly(R, R.Type == EMR_POLYPOLYLINE16 || R.Type == EMR_POLYPOLYGON16,
               R.Type == EMR_POLYPOLYGON || R.Type == EMR_POLYPOLYGON16);
      break;
    case EMR_POLYDRAW:
    case EMR_POLYDRAW16:
      if (!FInPath) cairo_new_path(FCr);
      PolyDraw(R, R.Type == EMR_POLYDRAW16);
      break;
    case EMR_RECTANGLE: {
      const TEmfRectL b = R.RectL(0);
      if (!FInPath) cairo_new_path(FCr);
      cairo_rectangle(FCr, b.Left, b.Top, double(b.Right) - b.Left, double(b.Bottom) - b.Top);
      Shape(true);
      break;
    }
    case EMR_ELLIPSE:
      if (!FInPath) cairo_new_path(FCr);
      Ellipse(R.RectL(0));
      Shape(true);
      break;
    case EMR_ROUNDRECT: {
      const TEmfSizeL c = R.SizeL(16);
      if (!FInPath) cairo_new_path(FCr);
      RoundRect(R.RectL(0), c.cx, c.cy);
      Shape(true);
      break;
    }
    case EMR_ARC:
    case EMR_CHORD:
    case EMR_PIE: {
      const TEmfRectL b = R.RectL(0);
      if (!FInPath) cairo_new_path(FCr);
      if (R.Type == EMR_PIE) {
        Move((double(b.Left) + b.Right) / 2, (double(b.Top) + b.Bottom) / 2);
        Arc(b, R.PointL(16), R.PointL(24), true);
      } else {
        cairo_new_sub_path(FCr);
        Arc(b, R.PointL(16), R.PointL(24), false);
      }
      if (R.Type != EMR_ARC) cairo_close_path(FCr);
      Shape(R.Type != EMR_ARC);
      break;
    }
    case EMR_SETPIXELV: {
      const TEmfPointL p = R.PointL(0);
      FillRect({p.X, p.Y, p.X + 1, p.Y + 1}, R.U32(8) & 0xFFFFFF);
      break;
    }
    case EMR_CLOSEFIGURE:
      if (cairo_has_current_point(FCr)) cairo_close_path(FCr);
      break;
    case EMR_FILLPATH: FInPath = false; Paint(!d.Brush.Null, false); break;
    case EMR_STROKEPATH: FInPath = false; Paint(false, !d.Pen.Null); break;
    case EMR_STROKEANDFILLPATH: FInPath = false; Paint(!d.Brush.Null, !d.Pen.Null); break;
    case EMR_SELECTCLIPPATH:
      FInPath = false;
      cairo_set_fill_rule(FCr, d.PolyFillMode == 2 ? CAIRO_FILL_RULE_WINDING : CAIRO_FILL_RULE_EVEN_ODD);
      cairo_clip(FCr);
      break;
    case EMR_INTERSECTCLIPRECT: {
      const TEmfRectL b = R.RectL(0);
      cairo_new_path(FCr);
      cairo_rectangle(FCr, b.Left, b.Top, double(b.Right) - b.Left, double(b.Bottom) - b.Top);
      cairo_clip(FCr);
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
        FillRect({x, y, int32_t(std::clamp(int64_t(x) + cx, int64_t(INT32_MIN), int64_t(INT32_MAX))),
                  int32_t(std::clamp(int64_t(y) + cy, int64_t(INT32_MIN), int64_t(INT32_MAX)))},
                 c);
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
      const uint32_t h = R.U32(20);
      TEcBrush brush = d.Brush;
      if (h & EMF_STOCK_OBJECT) {
        const TEcState saved = d;
        Select(h, R);
        brush = D().Brush;
        D() = saved;
      } else if (const TEcObject& o = Slot(h, R); o.Kind == ekBrush) {
        brush = o.Brush;
      }
      if (!brush.Null) FillRect(R.RectL(40), brush.Color);
      break;
    }
    case EMR_EXTTEXTOUTW: Text(R, true); break;
    case EMR_EXTTEXTOUTA: Text(R, false); break;
    default: break;  // comments, palettes, colour management, raster modes, end of file
  }
}

}  // namespace

void EmfPlayCairo(cairo_t* ACairo, const TEmfReader& AMF, double AX, double AY, double AW, double AH)
{
  if (!ACairo || cairo_status(ACairo) != CAIRO_STATUS_SUCCESS) return;
  if (!(std::isfinite(AX) && std::isfinite(AY) && std::isfinite(AW) && std::isfinite(AH)) || AW <= 0 || AH <= 0)
    return;
  TEcPlayer player(ACairo, AMF, AX, AY, AW, AH);
  player.Play();
}
