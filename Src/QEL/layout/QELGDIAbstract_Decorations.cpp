// The composite operations of TQELGDI: barcodes, horizontal rules and the
// decoration of a selected graphic, built only of the device's primitives.
#include "QEL/layout/QELGDIAbstract.h"

#include <ZXing/BarcodeFormat.h>
#include <ZXing/BitMatrix.h>
#include <ZXing/CharacterSet.h>
#include <ZXing/MultiFormatWriter.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <stdexcept>
#include <vector>

#include "Platform/QELException.h"
#include "Platform/Strings.h"
#include "QEL/formula/QELBarcode.h"
#include "QEL/foundation/QELGraphicTypes.h"
#include "QEL/foundation/QELGraphics.h"
#include "QEL/foundation/QELRootData.h"
#include "QEL/foundation/QELUtils.h"
#include "QEL/layout/QELPaginate.h"

namespace {

// The QR modules of AText (quiet zone of 4 modules included), or nothing
// when the encoder refuses the text. Text beyond Latin-1 is encoded as UTF-8.
std::optional<ZXing::BitMatrix> EncodeQR(const std::u16string& AText)
{
  const std::string utf8 = U8(AText);
  // This try leaves the encoding at the writer's default. Size 0 x 0 yields one matrix cell per
  // module, which lets DrawBarcode choose the scale itself.
  try {
    return ZXing::MultiFormatWriter(ZXing::BarcodeFormat::QRCode).setEccLevel(1).setMargin(4).encode(utf8, 0, 0);
  } catch (const std::exception&) {
  }
  // Reached only when the first try threw. A second failure ends in nullopt, which DrawBarcode
  // shows as the invalid box.
  try {
    return ZXing::MultiFormatWriter(ZXing::BarcodeFormat::QRCode)
        .setEncoding(ZXing::CharacterSet::UTF8)
        .setEccLevel(1)
        .setMargin(4)
        .encode(utf8, 0, 0);
  } catch (const std::exception&) {
  }
  return std::nullopt;
}

// Part of the text the bars carry: APos is 1-based.
std::u16string TextField(const std::u16string& AText, size_t APos, size_t ALen)
{
  // A position past the end gives an empty field, where substr would throw. Position 0 wraps to
  // the largest size_t and also gives an empty field.
  return APos - 1 < AText.size() ? AText.substr(APos - 1, ALen) : std::u16string();
}

}  // namespace

// QR codes are drawn from a module matrix, other kinds from a list of equally wide columns. Font
// and colours stay as the drawing left them, so a caller that goes on drawing must set its own.
void TQELGDI::DrawBarcode(int32_t AX, int32_t AY, int32_t AWidth, int32_t AHeight, TQELGraphicBarcode* AGrBarcode)
{
  if (!AGrBarcode) return;
  TQELFontData font;
  font.FName = u"Arial";
  // Makes the shared font bold, which is harmless to the bar text only because both callers return
  // right afterwards.
  auto invalidBox = [&]() {
    font.FBold = true;
    SetFont(&font);
    SetBrushColor(0xFFFFFF);
    SetPenColor(0);
    SetTextAlign(xhtaCenter, xvtaBaseline);
    Rectangle(AX, AY, AX + AWidth, AY + AHeight);
    // Must follow SetFont, since FTM.Height of the bold font sets the distance to the second line.
    GetTextMetric();
    TextOutF(AX + AWidth / 2, AY + AHeight / 2, u"Invalid ");
    TextOutF(AX + AWidth / 2, AY + AHeight / 2 + QELPixRound(FTM.Height), u"Barcode");
    SetTextAlign(xhtaDefault, xvtaBaseline);
  };

  if (AGrBarcode->FBarcodeType == abctQR) {
    const std::optional<ZXing::BitMatrix> bits = EncodeQR(AGrBarcode->GetText());
    if (!bits || bits->width() <= 0 || bits->height() <= 0) {
      invalidBox();
      return;
    }
    const int32_t rows = bits->height(), cols = bits->width();
    // Whole pixels per module keep the modules equal. A 100 x 100 box with 29 modules gives s = 3
    // and a code of 87 pixels, with the remainder left free at the right and bottom.
    const int32_t s = std::min(AWidth, AHeight) / std::min(rows, cols);
    // Black modules on whatever is under them.
    SetPaintColor(0);
    for (int32_t r = 0; r < rows; ++r)
      for (int32_t c = 0; c < cols; ++c)
        if (bits->get(c, r)) {
          const int32_t x = AX + c * s, y = AY + r * s;
          // The rectangle covers its end pixels too, hence the - 1: with s = 3 it fills x to x + 2
          // and does not run into the next module.
          Rectangle(x, y, x + s - 1, y + s - 1);
        }
    return;
  }

  TQELBarcode gen;
  gen.FType = AGrBarcode->FBarcodeType;
  gen.SetText(AGrBarcode->GetText());
  std::u16string data;
  // A refused text is turned into the FValid flag, so it ends in the same box as other invalid
  // input and the exception does not reach the painter.
  try {
    data = gen.MakeData();
  } catch (const QELException&) {
    gen.FValid = false;
  }
  if (!gen.FValid || data.empty()) {
    invalidBox();
    return;
  }
  SetPaintColor(0);
  std::vector<int32_t> lines;
  gen.DoLines(data, lines);
  const int32_t n = int32_t(lines.size());
  // Column width in whole pixels: 300 pixels for 95 columns give 3, so 285 are used. The minimum
  // of 1 means that a box with fewer pixels than columns is overrun on the right.
  const int32_t m = std::max<int32_t>(1, int32_t(std::trunc(double(AWidth) / n)));
  // LineVert grows left from its x, so starting one column in makes a thick first bar begin at AX.
  const int32_t x0 = AX + m;
  const std::u16string& cs = gen.FTextCS;
  // Where the human-readable fields go, relative to x0.
  int32_t g = 0, o = m * n, h = 0, l = 0;
  bool ean = true;
  std::u16string field1, field2, leftDigit, rightDigit;
  // For the EAN and UPC kinds, g to o and h to l bound the white strips cut into the foot of the
  // bars for the digits. For EAN-8 with n = 67 and m = 2 they run from 5 to 58 and from 67 to 123,
  // leaving the bars at the edges and in the middle long.
  switch (gen.FType) {
    case abctEAN8:
      g = 2 * m + 1, o = m * (n / 2 - 4), h = m * (n / 2) + 1, l = m * (n - 5) - 1;
      field1 = TextField(cs, 1, 4), field2 = TextField(cs, 5, 4);
      break;
    case abctEAN13:
      g = 2 * m + 1, o = m * (n / 2 - 4) - 1, h = m * (n / 2), l = m * (n - 5) - 1;
      // The 13 digits split 1 + 6 + 6, the first standing left of the bars.
      leftDigit = TextField(cs, 1, 1), field1 = TextField(cs, 2, 6), field2 = TextField(cs, 8, 6);
      break;
    case abctUPC_A:
      // The 12 digits split 1 + 5 + 5 + 1 with the outer ones beside the bars, so the strips begin
      // further in than for EAN-13.
      g = 8 * m + 1, o = m * (n / 2 - 4) - 1, h = m * (n / 2), l = m * (n - 12) - 1;
      leftDigit = TextField(cs, 1, 1), field1 = TextField(cs, 2, 5), field2 = TextField(cs, 7, 5);
      rightDigit = TextField(cs, 12, 1);
      break;
    case abctUPC_E0:
    case abctUPC_E1:
      // h and l stay 0, which later suppresses the second strip.
      g = 2 * m + 1, o = m * (n - 6) - 1;
      field1 = TextField(cs, 1, 6), rightDigit = TextField(cs, 7, 1);
      break;
    default:
      // Here g stays 0 and o stays m * n, so the text is fitted to the full bar width and no strip
      // is cut.
      ean = false;
      field1 = cs;
      break;
  }
  // SetFont comes first because FitFontSize measures in the current font. Only field1 is fitted;
  // the other fields take over its size.
  if (AGrBarcode->FFontsize <= 0 || FPrinting) {
    SetFont(&font);
    const double fitted = FitFontSize(field1, QELPixRound((o - g) * QELBarcodeTextWidthAdjust[gen.FType]));
    // A size that is not finite or not positive becomes 1 point. The stored value is therefore
    // positive, and later painting on screen reuses it without fitting again.
    AGrBarcode->FFontsize = std::isfinite(fitted) && fitted > 0 ? fitted : 1.0;
  }
  font.FSize = AGrBarcode->FFontsize;
  SetFont(&font);
  GetTextMetric();
  const int32_t th = QELPixRound(FTM.Height);
  // Keeps one text row free below the bars: height 100 with th = 20 gives bars of 80. For the EAN
  // and UPC kinds the strip and its digits start at 70, overlapping the bars by half a row.
  const int32_t H = AHeight - th;
  int32_t x = x0;
  // 255 is a bar of full height and 127 one that starts at 0.6 of it, at 48 for H = 80. Other
  // values draw nothing, but x still advances, which makes the gap.
  for (int32_t v : lines) {
    if (v == 255)
      LineVert(AY, AY + H, x, m);
    else if (v == 127)
      LineVert(AY + QELPixRound(0.6 * H), AY + H, x, m);
    x += m;
  }
  // The strips have to be painted after the bars in order to cover them. This sets line and fill
  // colour only; the digits use the font colour.
  SetPaintColor(0xFFFFFF);
  const int32_t half = th / 2;
  if (ean) {
    SetTextAlign(xhtaLeft, xvtaTop);
    Rectangle(x0 + g, AY + H - half, x0 + o, AY + H + half);
    if (h != 0 || l != 0) Rectangle(x0 + h, AY + H - half, x0 + l, AY + H + half);
    const int32_t ty = AY + H - half;
    TextOutF(x0 + g + 1, ty, field1);
    if (!field2.empty()) TextOutF(x0 + h + 1, ty, field2);
    // The width of one digit is reserved to the left of x0; the right digit starts just behind the
    // last column.
    if (!leftDigit.empty()) TextOutF(x0 - TextWidthF(u"8"), ty, leftDigit);
    if (!rightDigit.empty()) TextOutF(x0 + m * n, ty, rightDigit);
  } else {
    SetTextAlign(xhtaCenter, xvtaTop);
    // g is 0 here, so this is the middle of the bars.
    TextOutF(x0 + (o - g) / 2, AY + H, field1);
  }
  SetTextAlign(xhtaDefault, xvtaBaseline);
}

void TQELGDI::DrawHorizLine(double AX, double AY, TQELGraphicHorizLine* AHorizLine)
{
  if (!AHorizLine) return;
  // A stroked rule takes both colour and thickness from its stroke; otherwise the fill colour goes
  // with the object's height.
  const uint32_t color = AHorizLine->FStroked ? AHorizLine->FStrokeColor : AHorizLine->FFillColor;
  const double weight = AHorizLine->FStroked ? AHorizLine->FStrokeWeight : AHorizLine->GetHeight();
  SetPaintColor(color);
  const double t = QELPixRound(PtToPixYF(weight));
  // FFullWidth is used as pixels without conversion, and the percentage is a fraction: 0.5 of 400
  // gives 200. The rule's own width, in points, counts only when neither of the first two cases
  // applies.
  double w = 0;
  if (AHorizLine->FIsFullWidth)
    w = AHorizLine->FFullWidth;
  else if (AHorizLine->GetPercent() > 0)
    w = AHorizLine->GetPercent() * AHorizLine->FFullWidth;
  else
    w = QELPixRound(PtToPixYF(AHorizLine->GetWidth()));
  double x = AX;
  if (AHorizLine->FAlign == agohatCentered)
    x = AX + AHorizLine->FFullWidth / 2.0 - w / 2;
  else if (AHorizLine->FAlign == agohatRight)
    x = AX + QELPixRound(PtToPixYF(AHorizLine->GetWidth())) - w;
  RectangleF(x, AY, x + w, std::max(1.0, AY + t));
}

void TQELGDI::DrawRotateBox(const TQELGrEditCoords* AGrCoords)
{
  if (!AGrCoords) return;
  // Works from the half diagonal r and its angle phi. Two neighbouring corners are enough, as the
  // others mirror them through the centre and the absolute values cover those. An 80 x 60 graphic
  // has r = 50; turned by 90 degrees it gives ex = 30 and ey = 40, a 60 x 80 box.
  const double a = AGrCoords->GetWidth() / 2.0, b = AGrCoords->GetHeight() / 2.0;
  const double r = std::hypot(b, a);
  // A graphic of zero size would divide by r = 0.
  const double phi = r > 0 ? std::atan2(b / r, a / r) : 0;
  const double angle = AGrCoords->FAngle;
  const double ex = std::max(std::abs(std::cos(phi + angle)), std::abs(std::cos(angle - phi))) * r;
  const double ey = std::max(std::abs(std::sin(phi + angle)), std::abs(std::sin(angle - phi))) * r;
  const double left = QELPixRound(AGrCoords->FX1 + a - ex), top = QELPixRound(AGrCoords->FY1 + b - ey);
  const double right = left + QELPixRound(2 * ex), bottom = top + QELPixRound(2 * ey);
  LineF(left, top, right, top);
  LineF(right, top, right, bottom);
  LineF(right, bottom, left, bottom);
  LineF(left, bottom, left, top);
}

void TQELGDI::DrawHandle(int32_t AX, int32_t AY, const TQELGraphicHandle* AHandle)
{
  if (!AHandle) return;
  SetPenColor(0x7F7F7F);
  SetPenWidth(2);
  SetBrushColor(0xFF00FF);
  // Centres an 8-pixel square on the handle: origin 100 and offset 20 give 116 to 124.
  const double x = double(AX) + AHandle->FOrigX - 4, y = double(AY) + AHandle->FOrigY - 4;
  RectangleF(x, y, x + 8, y + 8);
  // Only the pen width is put back; the pen and brush colours stay changed.
  SetPenWidth(1);
}

void TQELGDI::Dot(double AX, double AY, uint32_t AColor)
{
  SetPaintColor(AColor);
  CircleF(AX, AY, 4.0);
}

void TQELGDI::DrawSelected(double AX, double AY, TQELGraphicObj* AGraphic, const TQELGrEditCoords* AGrCoords,
                           const std::vector<TQELGraphicGrip>& AGrips, TQELGraphicHandles* AHandles)
{
  (void)AX;
  (void)AY;
  // Returning before BeginMatrix keeps it paired with EndMatrix.
  if (!AGraphic || !AGrCoords) return;
  const int32_t ox = QELPixRound(AGraphic->FPixAbsX), oy = QELPixRound(AGraphic->FPixAbsY);
  BeginMatrix();
  // Drawn before RotateMatrix because DrawRotateBox already computes the turned extent; afterwards
  // it would be turned twice. The wrap test depends on the order of the enum's values.
  if (AGraphic->Type_() == agtPicture && AGraphic->FWrap < agowBehind && FSysOptions &&
      FSysOptions->GetGraphicShowRotateBox())
    DrawRotateBox(AGrCoords);
  // From here to EndMatrix everything turns with the graphic, including labels, grips and handles.
  if (AGrCoords->FAngle != 0) RotateMatrix(AGrCoords, AGrCoords->FAngle);
  if (AGraphic->Type_() == agtPicture) {
    DrawSelectedBitmap(static_cast<TQELGraphicPicture*>(AGraphic), AGrCoords);
  } else if (AGraphic->Type_() == agtShape && (AGraphic->FState == agosGripHit || AGraphic->FState == agosDrag)) {
    // A shape is redrawn, as an outline, only while a grip is held or it is dragged.
    DrawShape(AGrCoords->FX1, AGrCoords->FY1, AGrCoords->XScale(), AGrCoords->YScale(),
              static_cast<TQELGraphicShape*>(AGraphic), true);
  }
  if (AGraphic->FState != agosDrag && FSysOptions && FSysOptions->GetGraphicShowSizeLabels()) {
    const int32_t w = AGrCoords->GetWidth(), h = AGrCoords->GetHeight();
    TextLabel(FSysOptions->ValToUnitStr(PixToPtX(w), false), AGrCoords->FX1 + w / 2, AGrCoords->FY1 + h,
              atlsHorizBottom);
    TextLabel(FSysOptions->ValToUnitStr(PixToPtY(h), false), AGrCoords->FX1 + w, AGrCoords->FY1 + h / 2,
              atlsVertLeft);
    // FAngle is positive counter-clockwise, so the label counts clockwise: -pi / 2 shows 90.
    double degrees = std::nearbyint(-AGrCoords->FAngle * 180.0 / M_PI);
    if (!std::isfinite(degrees) || degrees == 0) degrees = 0;
    // The clamp keeps the value within int64_t, as converting a larger double is undefined.
    TextLabel(IntToStr(int64_t(std::clamp(degrees, -1e15, 1e15))) + u" \u00B0", AGrCoords->FX1 + w / 2, AGrCoords->FY1,
              atlsRotate);
  }
  // Grips and handles come last so that they lie on top of the picture or outline.
  for (const TQELGraphicGrip& grip : AGrips) DrawGrip(ox, oy, &grip);
  if (AHandles)
    for (int32_t i = 0; i < AHandles->Count(); ++i) DrawHandle(ox, oy, AHandles->GetItems(i));
  EndMatrix();
}
