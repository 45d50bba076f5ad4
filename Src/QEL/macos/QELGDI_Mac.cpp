#include "QEL/macos/QELGDI_Mac.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "Platform/MacShim/QuartzBitmap.h"
#include "QEL/foundation/QELFramework.h"
#include "QEL/foundation/QELGraphicTypes.h"
#include "QEL/foundation/QELGraphics.h"
#include "QEL/foundation/QELRootData.h"

std::function<std::unique_ptr<TQELBitmap>()> QELFmxBitmapMaker;
std::function<std::unique_ptr<TQELTimer>()> QELFmxTimerMaker;

namespace {

// Rounds to the nearest integer, halves to the even neighbour; clamped to
// the Integer range (0 for NaN).
int32_t MacRound(double AValue)
{
  if (!std::isfinite(AValue)) return 0;
  const double r = std::nearbyint(AValue);
  if (r >= 2147483647.0) return 2147483647;
  if (r <= -2147483648.0) return -2147483647 - 1;
  return static_cast<int32_t>(r);
}

// A CGRect of two corners (width and height may be negative, as given).
CGRect MacRect(double AX1, double AY1, double AX2, double AY2) { return CGRectMake(AX1, AY1, AX2 - AX1, AY2 - AY1); }

std::u16string MacSizeText(int32_t AWidth, int32_t AHeight)
{
  std::string s = std::to_string(AWidth) + " x " + std::to_string(AHeight);
  return std::u16string(s.begin(), s.end());
}

}  // namespace

// ---- Construction ----------------------------------------------------------------

TQELGDIMac::TQELGDIMac()
{
  CreateCTFont();
  SetFontColor(0);
  SetSize(100, 100);
}

TQELGDIMac::~TQELGDIMac()
{
  CFRelease(FCFAttrStr);
  CFRelease(FCTFontRef);
  CGColorRelease(FTextColor);
  // While printing FContext is the printer's (retained by BeginPrint) and
  // the bitmap waits in FSavedContext: release both.
  CGContextRelease(FContext);
  CGContextRelease(FSavedContext);
}

// ---- Colours and pen ----------------------------------------------------------------

TQELGDIMacRGB TQELGDIMac::RGBToMacColor(uint32_t AColor)
{
  TQELGDIMacRGB c;
  c.r = static_cast<float>(((AColor >> 16) & 0xFF) / 255.0);
  c.g = static_cast<float>(((AColor >> 8) & 0xFF) / 255.0);
  c.b = static_cast<float>((AColor & 0xFF) / 255.0);
  c.a = 1.0f;
  return c;
}

uint32_t TQELGDIMac::MacColorToRGB(const TQELGDIMacRGB& AColor)
{
  auto byte = [](float V) { return static_cast<uint32_t>(std::clamp(MacRound(V * 255.0), 0, 255)); };
  return (byte(AColor.a) << 24) | (byte(AColor.r) << 16) | (byte(AColor.g) << 8) | byte(AColor.b);
}

uint32_t* TQELGDIMac::GetBitmap()
{
  if (FPrinting) return nullptr;
  return static_cast<uint32_t*>(CGBitmapContextGetData(FContext));
}

uint32_t TQELGDIMac::GetBrushColor() { return MacColorToRGB(FBrushColor); }
uint32_t TQELGDIMac::GetFontColor() { return FFontData->FColor; }
uint32_t TQELGDIMac::GetPenColor() { return MacColorToRGB(FPenColor); }
double TQELGDIMac::GetPenWidthF() { return FPenWidth; }
bool TQELGDIMac::GetTransparentMode() { return FTransparent; }
void TQELGDIMac::SetBrushColor(uint32_t AColor) { FBrushColor = RGBToMacColor(AColor); }

void TQELGDIMac::SetFontColor(uint32_t AColor)
{
  FFontData->FColor = AColor;
  CGColorRelease(FTextColor);
  const TQELGDIMacRGB c = RGBToMacColor(AColor);
  CGColorSpaceRef space = CGColorSpaceCreateDeviceRGB();
  const CGFloat comps[4] = {c.r, c.g, c.b, c.a};
  FTextColor = CGColorCreate(space, comps);
  CGColorSpaceRelease(space);
}

void TQELGDIMac::SetPaintColor(uint32_t AColor)
{
  SetPenColor(AColor);
  SetBrushColor(AColor);
}

void TQELGDIMac::SetPenColor(uint32_t AColor) { FPenColor = RGBToMacColor(AColor); }

void TQELGDIMac::SetPenWidthF(double AWidth)
{
  CGContextSetLineWidth(FContext, AWidth);
  FPenWidth = MacRound(AWidth);
}

void TQELGDIMac::SetPenWidth(int32_t AWidth)
{
  CGContextSetLineWidth(FContext, AWidth);
  FPenWidth = AWidth;
}

void TQELGDIMac::SetTransparentMode(bool AValue) { FTransparent = AValue; }
void TQELGDIMac::SetDefaultData() { SetTransparentMode(true); }
void TQELGDIMac::SetPenDotted(bool) {}

void TQELGDIMac::SetXorMode(bool AValue)
{
  FXorMode = AValue;
  CGContextSetBlendMode(FContext, AValue ? kCGBlendModeXOR : kCGBlendModeNormal);
}

void TQELGDIMac::DrawGrip(int32_t, int32_t, const TQELGraphicGrip*) {}
void TQELGDIMac::DrawSelectedBitmap(TQELGraphicPicture*, const TQELGrEditCoords*) {}
void TQELGDIMac::Test() {}

// ---- Surface -----------------------------------------------------------------------

bool TQELGDIMac::Ready() { return FContext != nullptr; }

void TQELGDIMac::SetSize(int32_t AWidth, int32_t AHeight)
{
  if (AWidth <= 0 || AHeight <= 0)
    throw EQELGDIMacError(u"Invalid drawing device size " + MacSizeText(AWidth, AHeight));
  CGContextRef& bitmap = FPrinting ? FSavedContext : FContext;
  if (bitmap && AWidth == FWidth && AHeight == FHeight) return;
  CGColorSpaceRef space = CGColorSpaceCreateDeviceRGB();
  CGContextRef made = CGBitmapContextCreate(nullptr, static_cast<size_t>(AWidth), static_cast<size_t>(AHeight), 8, 0,
                                            space, kCGImageAlphaPremultipliedLast);
  CGColorSpaceRelease(space);
  // The previous surface stays when the new one cannot be made.
  if (!made) throw EQELGDIMacError(u"Drawing device size " + MacSizeText(AWidth, AHeight) + u" is too large");
  CGContextRelease(bitmap);
  bitmap = made;
  FWidth = AWidth;
  FHeight = AHeight;
  CGContextSetTextMatrix(made, CGAffineTransformMakeScale(1, -1));
  CGContextSetLineWidth(made, FPenWidth);
  if (FXorMode) CGContextSetBlendMode(made, kCGBlendModeXOR);
}

void TQELGDIMac::Reset() { FLSCounter = 0; }

void TQELGDIMac::BeginPrint(void* AHandle)
{
  if (FPrinting) EndPrint();
  FPrinting = true;
  FSavedContext = FContext;
  FContext = CGContextRetain(static_cast<CGContextRef>(AHandle));
  CGContextSetTextMatrix(FContext, CGAffineTransformMakeScale(1, -1));
}

void TQELGDIMac::EndPrint()
{
  if (!FPrinting) return;
  CGContextSetTextMatrix(FContext, CGAffineTransformMakeScale(1, 1));
  CGContextRelease(FContext);
  FPrinting = false;
  FContext = FSavedContext;
  FSavedContext = nullptr;
}

void TQELGDIMac::BeginMatrix() { CGContextSaveGState(FContext); }
void TQELGDIMac::RotateMatrix(const TQELGrEditCoords*, double) {}
void TQELGDIMac::EndMatrix() { CGContextRestoreGState(FContext); }

void TQELGDIMac::BeginClip(double AX1, double AY1, double AX2, double AY2)
{
  CGContextSaveGState(FContext);
  CGContextClipToRect(FContext, MacRect(AX1, AY1, AX2, AY2));
}

void TQELGDIMac::EndClip() { CGContextRestoreGState(FContext); }

void TQELGDIMac::BitBlt(double AX, double AY, void* AContext, double AX1, double AY1, double AX2, double AY2)
{
  if (!AContext) return;
  CGContextRef target = static_cast<CGContextRef>(AContext);
  CGImageRef image = CGBitmapContextCreateImage(FPrinting ? FSavedContext : FContext);
  if (!image) return;
  CGContextSetInterpolationQuality(target, kCGInterpolationNone);
  CGContextDrawImage(target, CGRectMake(AX, AY, AX2 - AX1, AY2 - AY1), image);
  CGImageRelease(image);
}

void TQELGDIMac::BitBlt(double AX, double AY, void* AContext, const CGRect& ARect)
{
  BitBlt(AX, AY, AContext, 0, 0, ARect.size.width, ARect.size.height);
}

uint8_t* TQELGDIMac::GetScanline(int32_t) { return nullptr; }

void TQELGDIMac::SetPixels(int32_t, int32_t, uint32_t) { throw EQELGDIMacError(u"TODO SetPixels"); }

// ---- Fonts and text -----------------------------------------------------------------

void TQELGDIMac::CreateCTFont()
{
  CFRelease(FCTFontRef);
  FCTFontRef = nullptr;
  const std::u16string& name = FFontData->FName;
  CFStringRef cfName =
      CFStringCreateWithCharacters(nullptr, reinterpret_cast<const UniChar*>(name.data()), static_cast<CFIndex>(name.size()));
  FCTFontRef = CTFontCreateWithName(cfName, FFontData->FSize, nullptr);
  CFRelease(cfName);
  CTFontSymbolicTraits traits = 0;
  if (FFontData->FItalic) traits += kCTFontTraitItalic;
  if (FFontData->FBold) traits += kCTFontTraitBold;
  if (traits != 0 && FCTFontRef) {
    if (CTFontRef styled = CTFontCreateCopyWithSymbolicTraits(FCTFontRef, 0, nullptr, traits, traits)) {
      CFRelease(FCTFontRef);
      FCTFontRef = styled;
    }
  }
}

void TQELGDIMac::SetFont(const TQELFontData* AData)
{
  if (!AData) return;
  if (AData->FColor != FFontData->FColor) SetFontColor(AData->FColor);
  FFontData->Assign(AData);
  CreateCTFont();
  FTM.Valid = false;
}

void TQELGDIMac::CreateAttrString(const std::u16string& AText)
{
  CFRelease(FCFAttrStr);
  FCFAttrStr = nullptr;
  if (AText.empty()) return;
  CFStringRef text =
      CFStringCreateWithCharacters(nullptr, reinterpret_cast<const UniChar*>(AText.data()), static_cast<CFIndex>(AText.size()));
  FCFAttrStr = CFAttributedStringCreateMutable(nullptr, 0);
  CFAttributedStringReplaceString(FCFAttrStr, CFRangeMake(0, 0), text);
  const CFRange all = CFRangeMake(0, CFStringGetLength(text));
  CFAttributedStringSetAttribute(FCFAttrStr, all, kCTForegroundColorAttributeName, FTextColor);
  CFAttributedStringSetAttribute(FCFAttrStr, all, kCTFontAttributeName, FCTFontRef);
  CFRelease(text);
}

void TQELGDIMac::TextOutF(double AX, double AY, const std::u16string& AText)
{
  CreateAttrString(AText);
  if (!FCFAttrStr) return;
  CTLineRef line = CTLineCreateWithAttributedString(FCFAttrStr);
  const double width = CTLineGetTypographicBounds(line, nullptr, nullptr, nullptr);
  if (FHorizAlign == xhtaCenter)
    AX -= width / 2;
  else if (FHorizAlign == xhtaRight)
    AX -= width;
  GetTextMetric();
  if (FVertAlign == xvtaTop) AY += FTM.Ascent;
  if (FFontData->FSubSuperscript == zocssSubscript)
    AY += 0.5 * FTM.Ascent;
  else if (FFontData->FSubSuperscript == zocssSuperscript)
    AY -= 0.6 * FTM.Ascent;
  CGContextSetTextPosition(FContext, AX, AY);
  CGContextSetTextDrawingMode(FContext, kCGTextFill);
  CTLineDraw(line, FContext);
  CFRelease(line);
  if (FFontData->FStrikeOut) {
    SetPenColor(FFontData->FColor);
    SetPenWidth(1);
    const double y = AY - 0.25 * FTM.Ascent;
    LineF(AX, y, AX + width, y);
  }
}

void TQELGDIMac::TextLabel(const std::u16string&, int32_t, int32_t, TQELTextLableStyle) {}

double TQELGDIMac::TextWidthF(const std::u16string& AText)
{
  if (!FContext) throw EQELGDIMacError(u"Context is Nil");
  CreateAttrString(AText);
  if (!FCFAttrStr) return 0.0;
  CTLineRef line = CTLineCreateWithAttributedString(FCFAttrStr);
  CGContextSetTextPosition(FContext, 0, 0);
  CGContextSetTextDrawingMode(FContext, kCGTextInvisible);
  CTLineDraw(line, FContext);
  const double width = CGContextGetTextPosition(FContext).x;
  CFRelease(line);
  return width;
}

int32_t TQELGDIMac::TextWidth(const std::u16string& AText) { return MacRound(TextWidthF(AText)); }

double TQELGDIMac::SetTextJustificationF(double, int32_t) { return 0.0; }
int32_t TQELGDIMac::SetTextJustification(int32_t, int32_t) { return 0; }

void TQELGDIMac::GetTextMetric()
{
  if (FTM.Valid) return;
  FTM = TQELTextmetrics();
  FTM.Ascent = CTFontGetAscent(FCTFontRef);
  FTM.Descent = CTFontGetDescent(FCTFontRef);
  FTM.Height = FTM.Ascent + FTM.Descent;
  FTM.LineHeight = CTFontGetLeading(FCTFontRef) + FTM.Height;
  FTM.UnderscorePosition = CTFontGetUnderlinePosition(FCTFontRef);
  FTM.UnderscoreSize = CTFontGetUnderlineThickness(FCTFontRef);
  FTM.BreakChar = u' ';
  FTM.Valid = true;
}

void TQELGDIMac::SetTextAlign(TXGDIHorizTextAlign HPos, TXGDIVertTextAlign VPos)
{
  FHorizAlign = HPos;
  FVertAlign = VPos;
}

double TQELGDIMac::FitFontSize(const std::u16string&, int32_t) { return 10.0; }
int32_t TQELGDIMac::PixelsPerInchX() { return 72; }
int32_t TQELGDIMac::PixelsPerInchY() { return 72; }

// ---- Conversions ----------------------------------------------------------------------

int32_t TQELGDIMac::PtToPixX(double APoints)
{
  const int32_t r = MacRound(PixelsPerInchX() / 72.0 * APoints);
  return (APoints > 0 && r == 0) ? 1 : r;
}
int32_t TQELGDIMac::PtToPixY(double APoints)
{
  const int32_t r = MacRound(PixelsPerInchY() / 72.0 * APoints);
  return (APoints > 0 && r == 0) ? 1 : r;
}
double TQELGDIMac::PtToPixXF(double APoints)
{
  const double r = PixelsPerInchX() / 72.0 * APoints;
  return (APoints > 0 && r == 0.0) ? 1.0 : r;
}
double TQELGDIMac::PtToPixYF(double APoints)
{
  const double r = PixelsPerInchY() / 72.0 * APoints;
  return (APoints > 0 && r == 0.0) ? 1.0 : r;
}
double TQELGDIMac::PtToPixXF_NM(double APoints) { return PixelsPerInchX() / 72.0 * APoints; }
double TQELGDIMac::PtToPixYF_NM(double APoints) { return PixelsPerInchY() / 72.0 * APoints; }
double TQELGDIMac::PixToPtX(double APixels) { return APixels / PixelsPerInchX() * 72; }
double TQELGDIMac::PixToPtY(double APixels) { return APixels / PixelsPerInchY() * 72; }

// ---- Lines, rectangles, ellipses ------------------------------------------------------------

void TQELGDIMac::StrokeSegment(double AX1, double AY1, double AX2, double AY2)
{
  CGContextBeginPath(FContext);
  CGContextSetRGBStrokeColor(FContext, FPenColor.r, FPenColor.g, FPenColor.b, FPenColor.a);
  CGContextMoveToPoint(FContext, AX1 - 0.5, AY1 - 0.5);
  CGContextAddLineToPoint(FContext, AX2 - 0.5, AY2 - 0.5);
  CGContextClosePath(FContext);
  CGContextStrokePath(FContext);
}

void TQELGDIMac::MoveToF(double AX, double AY)
{
  FCurrX = AX;
  FCurrY = AY;
}

void TQELGDIMac::LineToF(double AX, double AY)
{
  StrokeSegment(FCurrX, FCurrY, AX, AY);
  FCurrX = AX;
  FCurrY = AY;
}

void TQELGDIMac::LineF(double AX1, double AY1, double AX2, double AY2) { StrokeSegment(AX1, AY1, AX2, AY2); }

void TQELGDIMac::RectangleF(double AX1, double AY1, double AX2, double AY2)
{
  const double w = AX2 - AX1, h = AY2 - AY1;
  CGContextSetRGBFillColor(FContext, FBrushColor.r, FBrushColor.g, FBrushColor.b, FBrushColor.a);
  CGContextFillRect(FContext, CGRectMake(AX1, AY1, w, h));
  MoveToF(AX1, AY1);
  LineToF(AX1 + w, AY1);
  LineToF(AX1 + w, AY1 + h);
  LineToF(AX1, AY1 + h);
  LineToF(AX1, AY1);
}

void TQELGDIMac::Rectangle(int32_t AX1, int32_t AY1, int32_t AX2, int32_t AY2)
{
  CGContextSetRGBFillColor(FContext, FBrushColor.r, FBrushColor.g, FBrushColor.b, FBrushColor.a);
  CGContextFillRect(FContext, CGRectMake(AX1, AY1, double(AX2) - AX1 + 1, double(AY2) - AY1 + 1));
}

void TQELGDIMac::RectOutlineF(double AX1, double AY1, double AX2, double AY2)
{
  MoveToF(AX1, AY1);
  LineToF(AX2, AY1);
  LineToF(AX2, AY2);
  LineToF(AX1, AY2);
  LineToF(AX1, AY1);
}

void TQELGDIMac::EllipseF(double AX1, double AY1, double AX2, double AY2)
{
  CGContextSetRGBFillColor(FContext, FBrushColor.r, FBrushColor.g, FBrushColor.b, FBrushColor.a);
  CGContextFillEllipseInRect(FContext, MacRect(AX1, AY1, AX2, AY2));
}

void TQELGDIMac::CircleF(double AX, double AY, double ARadius)
{
  EllipseF(AX - ARadius, AY - ARadius, AX + ARadius, AY + ARadius);
}

void TQELGDIMac::CircleAlpha(double AX, double AY, double ARadius, double AAlpha, uint32_t AColor)
{
  // The box at (AX, AY) of side ARadius, as the Linux device fills it.
  const TQELGDIMacRGB c = RGBToMacColor(AColor);
  const double a = std::isfinite(AAlpha) ? std::clamp(AAlpha, 0.0, 1.0) : 0.0;
  CGContextSetRGBFillColor(FContext, c.r, c.g, c.b, a);
  CGContextFillEllipseInRect(FContext, CGRectMake(AX, AY, ARadius, ARadius));
}

// ---- Bitmaps, pictures and graphics ---------------------------------------------------

void TQELGDIMac::DrawF(double AX, double AY, double AWidth, double AHeight, TQELBitmap* ABitmap)
{
  if (!ABitmap) return;
  const double w = PtToPixXF(AWidth);
  const double h = PtToPixXF(AHeight);
  CGImageRef image = QuartzBitmapGetImage(QuartzBitmapFromHandle(ABitmap->GetHandle()));
  CGImageRef part =
      CGImageCreateWithImageInRect(image, CGRectMake(0, 0, ABitmap->GetPixWidth(), ABitmap->GetPixHeight()));
  if (!part) return;
  CGContextSaveGState(FContext);
  CGContextSetInterpolationQuality(FContext, kCGInterpolationDefault);
  CGContextScaleCTM(FContext, 1, -1);
  CGContextDrawImage(FContext, CGRectMake(AX, -AY, w, h), part);
  CGImageRelease(part);
  CGContextRestoreGState(FContext);
}

void TQELGDIMac::DrawF(double, double, double, double, TQELGraphicObj*) {}

void TQELGDIMac::DrawPictureGraphic(double AX, double AY, double AW, double AH, TQELGraphicObj* AGraphic)
{
  auto* graphic = static_cast<TQELGraphicPicture*>(AGraphic);
  auto* picture = dynamic_cast<TQELPictureBMP*>(graphic->GetPicture());
  if (!picture || !picture->GetBitmap()) return;
  CGImageRef image = QuartzBitmapGetImage(QuartzBitmapFromHandle(picture->GetBitmap()->GetHandle()));
  CGImageRef part = CGImageCreateWithImageInRect(image, CGRectMake(0, 0, picture->GetWidth(), picture->GetHeight()));
  if (!part) return;
  BeginMatrix();
  CGContextSetInterpolationQuality(FContext, kCGInterpolationDefault);
  CGAffineTransform t = CGAffineTransformIdentity;
  const double angle = graphic->GetAngle();
  if (angle != 0 && std::isfinite(angle)) {
    const double cx = AX + AW / 2, cy = AY + AH / 2;
    t = CGAffineTransformTranslate(t, cx, cy);
    t = CGAffineTransformRotate(t, -angle);
    t = CGAffineTransformTranslate(t, -cx, -cy);
  }
  t = CGAffineTransformScale(t, graphic->FFlipX ? -1 : 1, graphic->FFlipY ? 1 : -1);
  CGContextConcatCTM(FContext, t);
  const double x = graphic->FFlipX ? -(AX + AW) : AX;
  const double y = graphic->FFlipY ? AY : -(AY + AH);
  CGContextDrawImage(FContext, CGRectMake(x, y, AW, AH), part);
  CGImageRelease(part);
  EndMatrix();
}

void TQELGDIMac::DrawHorizLineGraphic(double AX, double AY, TQELGraphicObj* AGraphic)
{
  auto* line = static_cast<TQELGraphicHorizLine*>(AGraphic);
  double t;
  if (line->FStroked) {
    SetPaintColor(line->FStrokeColor);
    t = PtToPixY(line->FStrokeWeight);
  } else {
    SetPaintColor(line->FFillColor);
    t = PtToPixY(line->GetHeight());
  }
  double x = AX, w;
  switch (line->FAlign) {
    case agohatCentered:
      w = PtToPixYF(line->GetWidth());
      x = AX + (line->FFullWidth - w) / 2;
      break;
    case agohatRight:
      x = AX + line->FFullWidth - PtToPixY(line->GetWidth());
      w = PtToPixY(line->GetWidth());
      break;
    default:
      w = PtToPixY(line->GetWidth());
      break;
  }
  RectangleF(x, AY, x + w, std::max(AY + t - 1, 1.0));
}

void TQELGDIMac::DrawF(double AX, double AY, TQELGraphicObj* AGraphic)
{
  if (!AGraphic) return;
  const double x = PtToPixX(AGraphic->FCalcPosLeft) + AX;
  const double y = PtToPixY(AGraphic->FCalcPosTop) + AY;
  const double w = PtToPixXF(AGraphic->GetWidth());
  const double h = PtToPixXF(AGraphic->GetHeight());
  AGraphic->FPixRotWidth = PtToPixXF(AGraphic->FRotWidth);
  AGraphic->FPixRotHeight = PtToPixXF(AGraphic->FRotHeight);
  AGraphic->FPixAbsX = x;
  AGraphic->FPixAbsY = y;
  switch (AGraphic->Type_()) {
    case agtShape:
      DrawShape(x, y, 1.0, 1.0, static_cast<TQELGraphicShape*>(AGraphic), false);
      break;
    case agtPicture:
      DrawPictureGraphic(x, y, w, h, AGraphic);
      break;
    case agtBarcode:
      DrawBarcode(MacRound(x), MacRound(y), MacRound(AGraphic->GetWidth()), MacRound(AGraphic->GetHeight()),
                  static_cast<TQELGraphicBarcode*>(AGraphic));
      break;
    case agtHorizLine:
      DrawHorizLineGraphic(x, y, AGraphic);
      break;
    case agtEllipse: {
      auto* e = static_cast<TQELGraphicRotate*>(AGraphic);
      SetBrushColor(e->FFillColor);
      SetPenColor(e->FStrokeColor);
      SetPenWidth(e->FStroked ? PtToPixX(e->FStrokeWeight) : 0);
      EllipseF(x, y, x + w, y + h);
      break;
    }
    case agtRectangle: {
      // Plain frames are drawn like the Linux device draws them: filled
      // when filled, outlined with the stroke when stroked.
      auto* r = static_cast<TQELGraphicRotate*>(AGraphic);
      if (r->FFilled) {
        SetBrushColor(r->FFillColor);
        CGContextSetRGBFillColor(FContext, FBrushColor.r, FBrushColor.g, FBrushColor.b, FBrushColor.a);
        CGContextFillRect(FContext, CGRectMake(x, y, w, h));
      }
      if (r->FStroked) {
        SetPenColor(r->FStrokeColor);
        SetPenWidth(PtToPixX(r->FStrokeWeight));
        RectOutlineF(x, y, x + w, y + h);
      }
      break;
    }
    case agtLine: {
      auto* l = static_cast<TQELGraphicLine*>(AGraphic);
      SetPenColor(l->FStrokeColor);
      SetPenWidth(PtToPixX(l->FStrokeWeight));
      LineF(x, y, x + w, y + h);
      break;
    }
    default:
      break;
  }
}

void TQELGDIMac::DrawShape(double AX, double AY, double AXScale, double AYScale, TQELGraphicShape* AGraphic,
                           bool AOutline)
{
  if (!AGraphic) return;
  TQELShapeType* type = AGraphic->GetShapeType();
  if (!type || !type->FPath) return;
  bool fill = true, stroke = true;
  if (AOutline) {
    fill = false;
  } else {
    const TQELGDIMacRGB sc = RGBToMacColor(AGraphic->FStrokeColor);
    const TQELGDIMacRGB fc = RGBToMacColor(AGraphic->FFillColor);
    CGContextSetRGBStrokeColor(FContext, sc.r, sc.g, sc.b, sc.a);
    CGContextSetLineWidth(FContext, PtToPixXF(AGraphic->FStrokeWeight));
    CGContextSetRGBFillColor(FContext, fc.r, fc.g, fc.b, fc.a);
  }
  try {
    type->Calc(AGraphic->FAdjust.get());
  } catch (const QELException&) {
    // Formulas without an answer (a division by zero, say): nothing to draw.
    SetPenWidth(1);
    return;
  }
  const double sx = type->FCoordsWidth * AXScale, sy = type->FCoordsHeight * AYScale;
  const double pw = PtToPixXF(AGraphic->GetWidth()), ph = PtToPixXF(AGraphic->GetHeight());
  auto value = [type](const TQELGrShapePathCoordItem& AItem) -> double {
    if (!AItem.IsFmla) return AItem.Val;
    if (AItem.Val < 0 || static_cast<size_t>(AItem.Val) >= type->FFormulas.size()) return 0;
    return type->FFormulas[static_cast<size_t>(AItem.Val)].Res;
  };
  // A coordinate space with a zero side maps every coordinate to 0.
  auto scaleX = [&](const TQELGrShapePathCoordItem& AItem) { return sx != 0 ? value(AItem) * pw / sx : 0.0; };
  auto scaleY = [&](const TQELGrShapePathCoordItem& AItem) { return sy != 0 ? value(AItem) * ph / sy : 0.0; };
  double cx = AX, cy = AY;
  CGContextBeginPath(FContext);
  const TQELGrShapePath& path = *type->FPath;
  for (int32_t i = 0; i < path.Count(); ++i) {
    const TQELGrShapePathItem* item = path[i];
    const TQELGrShapePathCoords* coords = item->FCoords.get();
    const int32_t n = coords ? coords->Count() : 0;
    switch (item->FCommand) {
      case agspcMoveTo:
        if (n < 1) break;
        cx = AX + scaleX((*coords)[0]->FX);
        cy = AY + scaleY((*coords)[0]->FY);
        CGContextBeginPath(FContext);
        CGContextMoveToPoint(FContext, cx - 0.5, cy - 0.5);
        break;
      case agspcLineTo:
        for (int32_t k = 0; k < n; ++k) {
          cx = AX + scaleX((*coords)[k]->FX);
          cy = AY + scaleY((*coords)[k]->FY);
          CGContextAddLineToPoint(FContext, cx - 0.5, cy - 0.5);
        }
        break;
      case agspcCurveTo:
        // Cubic curves in triples of pairs (control, control, end).
        for (int32_t k = 0; k + 2 < n; k += 3) {
          const double x1 = AX + scaleX((*coords)[k]->FX), y1 = AY + scaleY((*coords)[k]->FY);
          const double x2 = AX + scaleX((*coords)[k + 1]->FX), y2 = AY + scaleY((*coords)[k + 1]->FY);
          cx = AX + scaleX((*coords)[k + 2]->FX);
          cy = AY + scaleY((*coords)[k + 2]->FY);
          CGContextAddCurveToPoint(FContext, x1 - 0.5, y1 - 0.5, x2 - 0.5, y2 - 0.5, cx - 0.5, cy - 0.5);
        }
        break;
      case agspcClose:
        CGContextClosePath(FContext);
        break;
      case agspcEnd:
        if (fill && stroke)
          CGContextDrawPath(FContext, kCGPathFillStroke);
        else if (fill)
          CGContextDrawPath(FContext, kCGPathFill);
        else if (stroke)
          CGContextDrawPath(FContext, kCGPathStroke);
        else
          CGContextBeginPath(FContext);
        break;
      case agspcRelMoveTo:
        if (n < 1) break;
        cx += scaleX((*coords)[0]->FX);
        cy += scaleY((*coords)[0]->FY);
        CGContextAddLineToPoint(FContext, cx - 0.5, cy - 0.5);
        break;
      case agspcNoFill:
        fill = false;
        break;
      case agspcNoStroke:
        stroke = false;
        break;
      default:
        break;
    }
  }
  CGContextBeginPath(FContext);
  SetPenWidth(1);
}

// ---- Class factory and unit ----------------------------------------------------------------

std::unique_ptr<TObject> QELClassFactoryFmx(const std::u16string& AClassName)
{
  if (AClassName == u"TQELGDI") return std::make_unique<TQELGDIMac>();
  if (AClassName == u"TQELBitmap" && QELFmxBitmapMaker) return QELFmxBitmapMaker();
  if (AClassName == u"TQELTimer" && QELFmxTimerMaker) return QELFmxTimerMaker();
  throw QELException(u"Don't know how to create class " + AClassName);
}

void QELGDI_Mac_Initialization() {}
void QELGDI_Mac_Finalization() {}
