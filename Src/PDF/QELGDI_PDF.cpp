#include "PDF/QELGDI_PDF.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "PDF/QELPdfEngine.h"
#include "Platform/Linux/Graphics_Linux.h"
#include "Platform/QELException.h"
#include "Platform/Strings.h"
#include "QEL/foundation/QELFramework.h"
#include "QEL/foundation/QELGraphicTypes.h"
#include "QEL/foundation/QELGraphics.h"
#include "QEL/foundation/QELRootData.h"
#include "QEL/windows/QELGDI_Win.h"

namespace {

// The largest font size used for metrics and widths; the engine refuses
// sizes above 2000 points outright.
constexpr double kMaxFontSize = 512.0;
constexpr double kMaxCanvasFontSize = 2000.0;
// Coordinates beyond this many points are clamped: no page is that large,
// and hostile values must not become NaN or infinities in the file.
constexpr double kMaxCoord = 1.0e7;

// Round half to even, clamped into ALo..AHi; 0 for NaN. Never throws:
// document values reach here unchecked.
double SafeRound(double AValue, double ALo, double AHi)
{
  if (!std::isfinite(AValue)) return AValue > 0 ? AHi : (AValue < 0 ? ALo : 0.0);
  return std::clamp(std::nearbyint(AValue), ALo, AHi);
}

double Coord(double AValue)
{
  if (!std::isfinite(AValue)) return 0;
  return std::clamp(AValue, -kMaxCoord, kMaxCoord);
}

// 0x00RRGGBB (any alpha byte dropped) to the canvas's 0x00BBGGRR.
TPdfColor PdfColorOf(uint32_t AColor)
{
  return TPdfColor(((AColor & 0xFFu) << 16) | (AColor & 0xFF00u) | ((AColor >> 16) & 0xFFu));
}

// The cropped part of a picture: the fractions cut at each side must leave
// something, else nothing is drawn.
bool KeptPart(double ALeft, double ATop, double ARight, double ABottom, double& AKeepW, double& AKeepH)
{
  AKeepW = 1.0 - ARight - ALeft;
  AKeepH = 1.0 - ABottom - ATop;
  return std::isfinite(AKeepW) && std::isfinite(AKeepH) && AKeepW > 1e-6 && AKeepH > 1e-6;
}

}  // namespace

TQELGDIPDF::TQELGDIPDF(TPdfCanvas* ACanvas) : FCanvas(ACanvas) {}

TQELGDIPDF::~TQELGDIPDF() = default;

// ---- Colours and pen -----------------------------------------------------------

void TQELGDIPDF::SetBrushColor(uint32_t AColor)
{
  FBrushColor = AColor;
  if (FCanvas) FCanvas->SetRGBFillColor(PdfColorOf(AColor));
}

void TQELGDIPDF::SetFontColor(uint32_t AColor)
{
  FFontColor = AColor;
  if (FCanvas) FCanvas->SetRGBFillColor(PdfColorOf(AColor));
}

void TQELGDIPDF::SetPaintColor(uint32_t AColor)
{
  SetPenColor(AColor);
  SetBrushColor(AColor);
}

void TQELGDIPDF::SetPenColor(uint32_t AColor)
{
  FPenColor = AColor;
  if (FCanvas) FCanvas->SetRGBStrokeColor(PdfColorOf(AColor));
}

void TQELGDIPDF::SetPenWidthF(double AWidth)
{
  FPenWidth = std::isfinite(AWidth) ? std::clamp(AWidth, 0.0, 1000.0) : 1.0;
  if (FCanvas) FCanvas->SetLineWidth(FPenWidth);
}

void TQELGDIPDF::SetDashStyle(TQELGrLineDashStyle AStyle, double AWidth)
{
  if (!FCanvas) return;
  std::vector<double> pattern;
  switch (AStyle) {
    case agldsRoundDot: pattern = {1, 1}; break;
    case agldsSquareDot: pattern = {3, 1}; break;
    case agldsDash: pattern = {4, 3}; break;
    case agldsDashDot: pattern = {4, 3, 1, 3}; break;
    case agldsLongDash: pattern = {8, 3}; break;
    case agldsLongDashDot: pattern = {8, 3, 1, 3}; break;
    case agldsLongDashDotDot: pattern = {8, 3, 1, 3, 1, 3}; break;
    default: break;  // solid, and values past the known styles
  }
  // A hairline (width 0) still gets a visible pattern: one point per unit.
  const double unit = std::isfinite(AWidth) && AWidth >= 1 ? AWidth : 1.0;
  for (double& v : pattern) v *= unit;
  FCanvas->SetDash(pattern, 0);
}

// ---- Size and rows ----------------------------------------------------------------

void TQELGDIPDF::SetSize(int32_t AWidth, int32_t AHeight) { SetSizeF(AWidth, AHeight); }

void TQELGDIPDF::SetSizeF(double AWidth, double AHeight)
{
  FWidth = Coord(AWidth);
  FHeight = Coord(AHeight);
}

void TQELGDIPDF::BeginRow() { FRowCRWidths = 0; }

// ---- Text -------------------------------------------------------------------------

void TQELGDIPDF::SetFontLF(const TQELFontData* AData)
{
  if (!AData) return;
  const std::u16string_view face = std::u16string_view(AData->FName).substr(0, 31);
  FLogFont.Height = -int32_t(SafeRound(AData->FSize, 0, kMaxCanvasFontSize));
  FLogFont.Weight = AData->FBold ? 700 : 400;
  FLogFont.Italic = AData->FItalic;
  FLogFont.StrikeOut = AData->FStrikeOut;
  if (FLogFont.FaceName != face) FLogFont.FaceName.assign(face);
  FSubSuperOffs = AData->FSubSuperOffs != 0 ? SafeRound(AData->FSubSuperOffs, -kMaxCoord, kMaxCoord) : 0.0;
  FFontColor = AData->FColor;
  const double size = std::isfinite(AData->FSize) ? std::clamp(AData->FSize, 0.0, kMaxCanvasFontSize) : 0.0;
  if (!FCanvas) return;
  // Runs come in a few fonts: a request met before on this canvas, with no
  // font registered or freed since, finds the font it found then, which is
  // only made current again at the new size.
  TPdfDocument* doc = FCanvas->GetDocOrNil();
  if (!doc) {
    FFont = nullptr;
    return;
  }
  if (FCanvas != FChoicesCanvas || doc->GetFontsVersion() != FChoicesVersion) FFontChoices.clear();
  for (const TFontChoice& c : FFontChoices)
    if (c.Weight == FLogFont.Weight && c.Italic == FLogFont.Italic && c.StrikeOut == FLogFont.StrikeOut &&
        c.Face == face) {
      FFont = c.Font;
      FCanvas->SetPDFFont(FFont, float(size));
      return;
    }
  FFont = FCanvas->SetFont(nullptr, FLogFont, float(size));
  if (!FFont) return;
  if (FCanvas != FChoicesCanvas || doc->GetFontsVersion() != FChoicesVersion) FFontChoices.clear();
  FChoicesCanvas = FCanvas;
  FChoicesVersion = doc->GetFontsVersion();
  if (FFontChoices.size() < 32)
    FFontChoices.push_back({std::u16string(face), FLogFont.Weight, FLogFont.Italic, FLogFont.StrikeOut, FFont});
}

void TQELGDIPDF::SetFont(const TQELFontData* AData)
{
  if (!AData) return;
  SetFontLF(AData);
  const double size = PtToPixYF(AData->FSize);
  FFontSize = std::isfinite(size) ? std::clamp(size, 0.0, kMaxFontSize) : 0.0;
  if (FCanvas) FCanvas->SetRGBFillColor(PdfColorOf(AData->FColor));
  GetTextMetric();
}

void TQELGDIPDF::GetTextMetric()
{
  if (auto* tt = FFont ? FFont->AsTrueType() : nullptr) {
    // The engine takes a TrueType font's metrics at an em of 1000 units.
    const TPdfTextMetric& tm = tt->GetTextMetric();
    const TPdfOutlineTextMetric& otm = tt->GetOutlineTextMetric();
    const double s = FFontSize / 1000;
    FTM.Height = tm.tmHeight * s;
    FTM.LineHeight = (double(tm.tmHeight) + tm.tmExternalLeading) * s;
    FTM.Ascent = tm.tmAscent * s;
    FTM.Descent = tm.tmDescent * s;
    FTM.BreakChar = tm.tmBreakChar;
    FTM.UnderscoreSize = otm.otmsUnderscoreSize * s;
    FTM.UnderscorePosition = otm.otmsUnderscorePosition * s * 2;
    FTM.ItalicCursorAngle =
        otm.otmsCharSlopeRise != 0 ? double(otm.otmsCharSlopeRun) / otm.otmsCharSlopeRise : 0.0;
  } else {
    // A standard font (no installed TrueType font matched).
    FTM.Height = FFontSize;
    FTM.Ascent = FFont ? std::abs(FFont->GetAscent()) * FFontSize / 1000 : FFontSize * 0.8;
    FTM.Descent = FFont ? std::abs(FFont->GetDescent()) * FFontSize / 1000 : FFontSize * 0.2;
    FTM.UnderscoreSize = 1;
    FTM.UnderscorePosition = 0.25 * FFontSize;
    FTM.SubscriptSize = FTM.SubscriptOffset = FTM.SuperscriptSize = FTM.SuperscriptOffset = 0.5 * FFontSize;
  }
  FTM.Valid = true;
}

double TQELGDIPDF::TextWidthF(const std::u16string& AText)
{
  if (AText.empty() || !FCanvas) return 0;
  return FCanvas->UnicodeTextWidth(AText);
}

double TQELGDIPDF::SetTextJustificationF(double ABreakExtra, int32_t)
{
  // PDF word spacing cannot be negative here (the engine refuses it); rows
  // are never justified narrower than laid out.
  FBreakExtra = std::isfinite(ABreakExtra) ? std::clamp(ABreakExtra, 0.0, kMaxCoord) : 0.0;
  if (FCanvas) FCanvas->SetWordSpace(float(FBreakExtra));
  return 0.0;
}

int32_t TQELGDIPDF::SetTextJustification(int32_t, int32_t) { return 0; }

void TQELGDIPDF::TextOutF(double AX, double AY, const std::u16string& AText)
{
  if (!FCanvas || AText.empty()) return;
  FCanvas->SetRGBFillColor(PdfColorOf(FFontColor));
  const double x = Coord(AX + FRowCRWidths), y = Coord(MapY(AY) - FSubSuperOffs);
  FCanvas->TextOutW(x, y, AText);
  const double spaces = FBreakExtra > 0 ? double(std::count(AText.begin(), AText.end(), u' ')) : 0.0;
  // A struck-out font strikes its text through, as a screen font does: a
  // bar of the font's strike-out thickness at its strike-out height, over
  // the text and the word spacing it took.
  if (FLogFont.StrikeOut) {
    double pos = 0.25 * FFontSize, size = std::max(FFontSize / 20, 0.5);
    if (auto* tt = FFont ? FFont->AsTrueType() : nullptr) {
      const TPdfOutlineTextMetric& otm = tt->GetOutlineTextMetric();
      if (otm.otmsStrikeoutSize > 0) {
        pos = otm.otmsStrikeoutPosition * FFontSize / 1000;
        size = otm.otmsStrikeoutSize * FFontSize / 1000;
      }
    }
    const double w = TextWidthF(AText) + spaces * double(float(FBreakExtra));
    if (std::isfinite(w) && w > 0 && std::isfinite(pos) && std::isfinite(size)) {
      FCanvas->NewPath();
      // The strike-out position is the top of the bar.
      FCanvas->Rectangle(x, Coord(y + pos - size), Coord(w), Coord(size));
      FCanvas->Fill();
    }
  }
  // The word spacing widened every space of this text; later texts of the
  // row start that much further right, as on the screen device (which
  // counts every space of the text, the last one included).
  if (FBreakExtra > 0) FRowCRWidths += spaces * double(float(FBreakExtra));
}

double TQELGDIPDF::FitFontSize(const std::u16string& AText, int32_t AWidth)
{
  if (!FCanvas) throw EPdfInvalidOperation(u"GetDoc");
  TPdfDocument* doc = FCanvas->GetDoc();
  const double lower = std::nearbyint(0.85 * AWidth);
  double lo = 4.0, hi = 72.0;
  TPdfLogFont lf = FLogFont;
  while (lo <= hi) {
    const double mid = (lo + hi) / 2;
    lf.Height = -int32_t(std::nearbyint(PixelsPerInchY() * mid / 72));
    const double extent = std::nearbyint(doc->MeasureTextExtent(lf, AText));
    if (lower <= extent && extent <= AWidth) return mid;
    if (extent > AWidth)
      hi = mid - 0.5;
    else
      lo = mid + 0.5;
  }
  return 8.0;
}

// ---- Lines and shapes ---------------------------------------------------------------

void TQELGDIPDF::PaintPath(bool AFill, bool AStroke, bool AEvenOdd)
{
  if (AFill && AStroke)
    AEvenOdd ? FCanvas->EofillStroke() : FCanvas->FillStroke();
  else if (AFill)
    AEvenOdd ? FCanvas->EoFill() : FCanvas->Fill();
  else if (AStroke)
    FCanvas->Stroke();
  else
    FCanvas->NewPath();
}

void TQELGDIPDF::MoveToF(double AX, double AY)
{
  FCurrX = AX;
  FCurrY = AY;
}

void TQELGDIPDF::LineToF(double AX, double AY)
{
  if (!FCanvas) return;
  FCanvas->NewPath();
  FCanvas->MoveTo(Coord(FCurrX), Coord(MapY(FCurrY)));
  FCurrX = AX;
  FCurrY = AY;
  FCanvas->LineTo(Coord(AX), Coord(MapY(AY)));
  FCanvas->Stroke();
}

void TQELGDIPDF::LineF(double AX1, double AY1, double AX2, double AY2)
{
  MoveToF(AX1, AY1);
  LineToF(AX2, AY2);
}

void TQELGDIPDF::RectangleF(double AX1, double AY1, double AX2, double AY2)
{
  if (!FCanvas) return;
  FCanvas->NewPath();
  FCanvas->Rectangle(Coord(AX1), Coord(MapY(AY1)), Coord(AX2 - AX1), Coord(-(AY2 - AY1)));
  FCanvas->FillStroke();
}

void TQELGDIPDF::RectOutlineF(double AX1, double AY1, double AX2, double AY2)
{
  if (!FCanvas) return;
  const double x1 = Coord(AX1), x2 = Coord(AX2), y1 = Coord(MapY(AY1)), y2 = Coord(MapY(AY2));
  FCanvas->NewPath();
  FCanvas->MoveTo(x1, y1);
  FCanvas->LineTo(x2, y1);
  FCanvas->LineTo(x2, y2);
  FCanvas->LineTo(x1, y2);
  FCanvas->LineTo(x1, y1);
  FCanvas->Stroke();
}

void TQELGDIPDF::CircleF(double AX, double AY, double ARadius)
{
  if (!FCanvas) return;
  const double r = Coord(ARadius);
  FCanvas->NewPath();
  FCanvas->Ellipse(Coord(AX - r), Coord(MapY(AY) - r), 2 * r, 2 * r);
  FCanvas->FillStroke();
}

void TQELGDIPDF::CircleAlpha(double AX, double AY, double ARadius, double, uint32_t AColor)
{
  const uint32_t kept = FBrushColor;
  SetBrushColor(AColor);
  CircleF(AX, AY, ARadius);
  SetBrushColor(kept);
}

void TQELGDIPDF::EllipseF(double AX1, double AY1, double AX2, double AY2)
{
  if (!FCanvas) return;
  FCanvas->NewPath();
  FCanvas->Ellipse(Coord(AX1), Coord(MapY(AY2)), Coord(AX2 - AX1), Coord(AY2 - AY1));
  FCanvas->FillStroke();
}

void TQELGDIPDF::AddPath(const TQELLinuxPath& APath)
{
  // The platform path hands its elements to Cairo only; Cairo gives them
  // back unflattened (moves, lines, cubic curves, closes).
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_A8, 1, 1);
  cairo_t* cr = cairo_create(surface);
  APath.Emit(cr);
  cairo_path_t* path = cairo_copy_path(cr);
  if (path && path->status == CAIRO_STATUS_SUCCESS) {
    for (int i = 0; i < path->num_data; i += path->data[i].header.length) {
      const cairo_path_data_t* d = &path->data[i];
      if (d->header.length <= 0) break;
      const int next = i + d->header.length;
      switch (d->header.type) {
        case CAIRO_PATH_MOVE_TO:
          // Cairo starts a new subpath after every close; one that nothing
          // follows draws nothing and is left out.
          if (next < path->num_data && path->data[next].header.type != CAIRO_PATH_MOVE_TO)
            FCanvas->MoveTo(Coord(d[1].point.x), Coord(MapY(d[1].point.y)));
          break;
        case CAIRO_PATH_LINE_TO:
          FCanvas->LineTo(Coord(d[1].point.x), Coord(MapY(d[1].point.y)));
          break;
        case CAIRO_PATH_CURVE_TO:
          FCanvas->CurveToC(Coord(d[1].point.x), Coord(MapY(d[1].point.y)), Coord(d[2].point.x),
                            Coord(MapY(d[2].point.y)), Coord(d[3].point.x), Coord(MapY(d[3].point.y)));
          break;
        case CAIRO_PATH_CLOSE_PATH:
          FCanvas->Closepath();
          break;
      }
    }
  }
  if (path) cairo_path_destroy(path);
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
}

void TQELGDIPDF::DrawShape(double AX, double AY, double AXScale, double AYScale, TQELGraphicShape* AShape,
                           bool AOutline)
{
  if (!AShape || !FCanvas) return;
  TQELShapeType* type = AShape->GetShapeType();
  if (!type || !type->FPath) return;
  if (!AOutline) {
    SetPenColor(AShape->FStrokeColor);
    SetPenWidthF(AShape->FStrokeWeight * PixelsPerInchX() / 72);
    SetBrushColor(AShape->FFillColor);
  }
  try {
    type->Calc(AShape->FAdjust.get());
  } catch (const QELException&) {
    // Formulas without an answer (a division by zero, say): nothing to draw.
    SetPenWidthF(1);
    return;
  }
  const bool dashed = !AOutline && AShape->FLineDashStyle != agldsSolid;
  if (dashed) SetDashStyle(AShape->FLineDashStyle, FPenWidth);

  // Shape coordinates to points; the horizontal resolution serves both.
  const double sx = type->FCoordsWidth * AXScale, sy = type->FCoordsHeight * AYScale;
  const double kx = sx != 0 && std::isfinite(sx) ? PixelsPerInchX() / 72.0 * AShape->GetWidth() / sx : 0.0;
  const double ky = sy != 0 && std::isfinite(sy) ? PixelsPerInchX() / 72.0 * AShape->GetHeight() / sy : 0.0;
  auto value = [type](const TQELGrShapePathCoordItem& AItem) -> double {
    if (!AItem.IsFmla) return AItem.Val;
    if (AItem.Val < 0 || size_t(AItem.Val) >= type->FFormulas.size()) return 0;
    return type->FFormulas[size_t(AItem.Val)].Res;
  };
  auto relX = [&](const TQELGrShapePathCoordItem& AItem) { return Coord(value(AItem) * kx); };
  auto relY = [&](const TQELGrShapePathCoordItem& AItem) { return Coord(value(AItem) * ky); };
  auto point = [&](const TQELGrShapePathCoord* ACoord) {
    return TQELLinuxPointF{AX + relX(ACoord->FX), AY + relY(ACoord->FY)};
  };

  // The path is built in layout coordinates with the platform's path
  // object by the walker the screen device's GDI+ class uses, and written
  // flipped by AddPath.
  TQELLinuxPath path;
  const TQELGDIPlusWin::TShapePathMap map{value, relX, relY, point};
  TQELGDIPlusWin::BuildShapePath(type, TQELLinuxPointF{AX, AY}, map, path, [&](bool AFill, bool AStroke) {
    FCanvas->NewPath();
    AddPath(path);
    // The path's own "nf"/"ns" and the shape's filled/stroked both count,
    // as on the screen device: a shape without line or fill draws none.
    PaintPath(!AOutline && AFill && AShape->FFilled, AStroke && (AOutline || AShape->FStroked), true);
  });
  if (dashed) SetDashStyle(agldsSolid, 1);
  SetPenWidthF(1);
}

void TQELGDIPDF::OutlinePicture(double AX, double AY, double AW, double AH, TQELGraphicPicture* APicture)
{
  if (!APicture->FStroked) return;
  // The screen's box: the stroke's inner half covers the picture's edge.
  const double s = SafeRound(PtToPixXF(APicture->FStrokeWeight), 0, 1000);
  const double half = std::trunc(s / 2);
  SetPenColor(APicture->FStrokeColor);
  SetPenWidthF(s);
  SetDashStyle(APicture->FLineDashStyle, s);
  RectOutlineF(AX - half, AY - half, AX + AW + half, AY + AH + half);
  if (APicture->FLineDashStyle != agldsSolid) SetDashStyle(agldsSolid, 1);
  SetPenWidthF(1);
}

// ---- Pictures and graphics ------------------------------------------------------------

void TQELGDIPDF::DrawImage(const std::u16string& AName, double AX, double APageY, double AW, double AH,
                           double AClipX, double AClipY, double AClipW, double AClipH)
{
  if (!FCanvas || AName.empty()) return;
  const std::string name = U8(AName);
  // A name left from another document's export is not drawn.
  if (!FCanvas->GetDoc()->GetXObject(name)) return;
  FCanvas->DrawXObjectEx(Coord(AX), Coord(APageY), Coord(AW), Coord(AH), Coord(AClipX), Coord(AClipY),
                         Coord(AClipW), Coord(AClipH), name);
}

void TQELGDIPDF::DrawF(double AX, double AY, double AWidth, double AHeight, TQELBitmap* ABitmap)
{
  if (!ABitmap || ABitmap->GetTempName().empty()) return;
  const double w = ABitmap->GetWidth() > 0 ? ABitmap->GetWidth() : AWidth;
  const double h = ABitmap->GetHeight() > 0 ? ABitmap->GetHeight() : AHeight;
  DrawImage(ABitmap->GetTempName(), AX, MapY(AY), w, h, AX, MapY(AY), AWidth, AHeight);
}

void TQELGDIPDF::DrawF(double AX, double AY, TQELGraphicObj* AGraphic)
{
  if (!AGraphic || !FCanvas) return;
  const double x = AX + AGraphic->FCalcPosLeft, y = AY + AGraphic->FCalcPosTop;
  const double w = AGraphic->GetWidth(), h = AGraphic->GetHeight();
  auto* rotate = dynamic_cast<TQELGraphicRotate*>(AGraphic);
  const double angle = rotate ? rotate->GetAngle() : 0.0;
  if (angle != 0 && std::isfinite(angle)) {
    // Turned about the centre of its box, counter-clockwise on the page.
    const double cx = Coord(x + w / 2), cy = Coord(MapY(y + h / 2));
    const double c = std::cos(angle), s = std::sin(angle);
    FCanvas->GSave();
    FCanvas->ConcatToCTM(c, s, -s, c, cx - c * cx + s * cy, cy - s * cx - c * cy);
    DrawGraphic(x, y, w, h, AGraphic);
    FCanvas->GRestore();
    return;
  }
  DrawGraphic(x, y, w, h, AGraphic);
}

void TQELGDIPDF::DrawGraphic(double x, double y, double w, double h, TQELGraphicObj* AGraphic)
{
  switch (AGraphic->Type_()) {
    case agtLine: {
      auto* line = static_cast<TQELGraphicLine*>(AGraphic);
      if (!line->FStroked) break;
      SetPenWidthF(SafeRound(PtToPixXF(line->FStrokeWeight), 0, 1000));
      SetPenColor(line->FStrokeColor);
      LineF(x, y, x + w, y + h);
      break;
    }
    case agtShape: {
      auto* shape = static_cast<TQELGraphicShape*>(AGraphic);
      if (TQELPicture* picture = shape->GetPicture()) {
        DrawImage(picture->FTempName, x, MapY(y) - h, w, h, x, MapY(y) - h, w, h);
      } else if (!shape->FIsWatermark) {
        DrawShape(x, y, 1.0, 1.0, shape, false);
      }
      break;
    }
    case agtBarcode:
      // Bars and text drawn as vector graphics, as on the screen device.
      SetPaintColor(static_cast<TQELGraphicPicture*>(AGraphic)->FFillColor);
      DrawBarcode(int32_t(SafeRound(x, -kMaxCoord, kMaxCoord)), int32_t(SafeRound(y, -kMaxCoord, kMaxCoord)),
                  int32_t(SafeRound(w, 0, kMaxCoord)), int32_t(SafeRound(h, 0, kMaxCoord)),
                  static_cast<TQELGraphicBarcode*>(AGraphic));
      OutlinePicture(x, y, w, h, static_cast<TQELGraphicPicture*>(AGraphic));
      break;
    case agtPicture: {
      auto* pict = static_cast<TQELGraphicPicture*>(AGraphic);
      TQELPicture* picture = pict->GetPicture();
      double kw = 0, kh = 0;
      if (!picture || picture->FTempName.empty() ||
          !KeptPart(pict->FCropLeft, pict->FCropTop, pict->FCropRight, pict->FCropBottom, kw, kh)) {
        OutlinePicture(x, y, w, h, pict);
        break;
      }
      // The whole image is scaled so that the kept part measures w x h and
      // placed so that the kept part covers the object's box; the box clips.
      const double W = w / kw, H = h / kh;
      const double left = x - W * pict->FCropLeft;
      const double bottom = MapY(y) - h - H * pict->FCropBottom;
      const bool flip = pict->FFlipX || pict->FFlipY;
      if (flip) {
        // Mirrored about the centre of the object's box, as on screen.
        const double sx = pict->FFlipX ? -1 : 1, sy = pict->FFlipY ? -1 : 1;
        const double cx = Coord(x + w / 2), cy = Coord(MapY(y) - h / 2);
        FCanvas->GSave();
        FCanvas->ConcatToCTM(sx, 0, 0, sy, cx - sx * cx, cy - sy * cy);
      }
      DrawImage(picture->FTempName, left, bottom, W, H, x, MapY(y) - h, w, h);
      if (flip) FCanvas->GRestore();
      OutlinePicture(x, y, w, h, pict);
      break;
    }
    case agtRectangle: {
      auto* rect = static_cast<TQELGraphicRotate*>(AGraphic);
      if (rect->FFilled) {
        SetPaintColor(rect->FFillColor);
        RectangleF(x, y, x + w, y + h);
      }
      if (rect->FStroked) {
        SetPaintColor(rect->FStrokeColor);
        SetPenWidthF(SafeRound(PtToPixXF(rect->FStrokeWeight), 0, 1000));
        RectOutlineF(x, y, x + w, y + h);
      }
      break;
    }
    case agtHorizLine:
      DrawHorizLine(x, y, static_cast<TQELGraphicHorizLine*>(AGraphic));
      break;
    case agtRoundRect:
    case agtEllipse: {
      auto* shape = static_cast<TQELGraphicRotate*>(AGraphic);
      if (!shape->FFilled && !shape->FStroked) break;
      SetBrushColor(shape->FFillColor);
      SetPenColor(shape->FStrokeColor);
      SetPenWidthF(shape->FStroked ? SafeRound(PtToPixXF(shape->FStrokeWeight), 0, 1000) : 0);
      FCanvas->NewPath();
      if (AGraphic->Type_() == agtRoundRect) {
        const double arc = static_cast<TQELGraphicRoundRect*>(AGraphic)->GetArcSize();
        const double corner = std::isfinite(arc) ? std::clamp(std::trunc(std::min(w, h) * arc * 2), 0.0, kMaxCoord)
                                                 : 0.0;
        FCanvas->RoundRect(Coord(x), Coord(MapY(y)), Coord(x + w), Coord(MapY(y + h)), corner, corner);
      } else {
        FCanvas->Ellipse(Coord(x), Coord(MapY(y + h)), Coord(w), Coord(h));
      }
      PaintPath(shape->FFilled, shape->FStroked);
      break;
    }
    default:
      break;
  }
}

// ---- Links ------------------------------------------------------------------------------

void TQELGDIPDF::SaveHyperlink(double AX1, double AY1, double AX2, double AY2, const std::u16string& AAddress,
                               bool AIsURL)
{
  if (!FCanvas) throw EPdfInvalidOperation(u"GetDoc");
  TPdfDocument* doc = FCanvas->GetDoc();
  const TPdfRect rect = PdfRect(float(Coord(AX1)), float(Coord(MapY(AY1))), float(Coord(AX2)),
                                float(Coord(MapY(AY2))));
  // No visible border (a border width of 0).
  if (AIsURL)
    doc->CreateHyperLink(rect, U8(AAddress), abSolid, 0);
  else
    doc->CreateLink(rect, U8(AAddress), abSolid, 0);
}

void TQELGDIPDF::SaveBookmark(double AX, double AY, const std::u16string& AName)
{
  (void)AX;
  if (!FCanvas) throw EPdfInvalidOperation(u"GetDoc");
  TPdfDocument* doc = FCanvas->GetDoc();
  const std::string name = U8(AName);
  if (name.empty() || doc->HasBookMark(name)) return;
  const double top = MapY(AY);
  doc->CreateBookMark(std::isfinite(top) ? int32_t(std::lround(std::clamp(top, -1e9, 1e9))) : 0, name);
}
