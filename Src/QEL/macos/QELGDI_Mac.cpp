/*
 * Draws text, lines, pictures and vector shapes through Core Graphics and Core Text, with y
 * growing downward. Output goes to FContext, normally a bitmap the device owns; between BeginPrint
 * and EndPrint it is the printer's context, and the bitmap waits in FSavedContext. Pen, brush,
 * font and alignment live in fields, and the drawing methods hand the colours to the context just
 * before they paint. Graphic objects enter through DrawF, which turns points into pixels at
 * FActivePPI and picks the drawing by kind. The class factory at the end creates this device and
 * calls the installed makers for bitmaps and timers.
 */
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

// Both makers are empty until another unit assigns them; the class factory tests them before each
// call.
std::function<std::unique_ptr<TQELBitmap>()> QELFmxBitmapMaker;
std::function<std::unique_ptr<TQELTimer>()> QELFmxTimerMaker;

namespace {

// Rounds to the nearest integer, halves to the even neighbour; clamped to
// the Integer range (0 for NaN).
int32_t MacRound(double AValue)
{
  // Infinities give 0 as well; they are not clamped to the ends of the range.
  if (!std::isfinite(AValue)) return 0;
  const double r = std::nearbyint(AValue);
  // The limits are compared as doubles because a cast of a value outside the int32_t range is
  // undefined.
  if (r >= 2147483647.0) return 2147483647;
  if (r <= -2147483648.0) return -2147483647 - 1;
  return static_cast<int32_t>(r);
}

// A CGRect of two corners (width and height may be negative, as given).
CGRect MacRect(double AX1, double AY1, double AX2, double AY2) { return CGRectMake(AX1, AY1, AX2 - AX1, AY2 - AY1); }

constexpr double kMacPi = 3.14159265358979323846;

// Adds an arc of the ellipse about (ACX, ACY) with radii ARX, ARY from
// AStart through ASweep degrees (angles grow clockwise on a top-down page)
// as cubic pieces of at most 90 degrees. The arc's start begins a figure
// when AMove, else a line joins it to the path. AEndX, AEndY: where it
// ends. A sweep past a full turn draws one turn; values that are not
// numbers draw nothing.
void MacAddEllipseArc(CGContextRef AContext, double ACX, double ACY, double ARX, double ARY, double AStart,
                      double ASweep, bool AMove, double& AEndX, double& AEndY)
{
  // If nothing is drawn, the end reported is the centre, so the caller always gets a defined
  // point.
  AEndX = ACX;
  AEndY = ACY;
  if (!std::isfinite(ACX) || !std::isfinite(ACY) || !std::isfinite(ARX) || !std::isfinite(ARY) ||
      !std::isfinite(AStart) || !std::isfinite(ASweep))
    return;
  const double sweep = std::clamp(ASweep, -360.0, 360.0) * kMacPi / 180;
  double a = std::fmod(AStart, 360.0) * kMacPi / 180;
  // The small allowance keeps rounding noise from adding a piece: a quarter turn that computes as
  // a hair over 1 still gives one. A sweep of 200 degrees gives three pieces of about 66.7, and a
  // zero sweep still gives one, which keeps the division below valid.
  const int pieces = std::max(1, static_cast<int>(std::ceil(std::fabs(sweep) / (kMacPi / 2) - 1e-9)));
  const double step = sweep / pieces;
  // The usual handle length for a cubic that approximates an arc: about 0.5523 of the radius for
  // 90 degrees. It takes the sign of the step, so the same formulas serve both directions.
  const double k = 4.0 / 3.0 * std::tan(step / 4);
  double x0 = ACX + ARX * std::cos(a), y0 = ACY + ARY * std::sin(a);
  if (AMove)
    CGContextMoveToPoint(AContext, x0, y0);
  else
    CGContextAddLineToPoint(AContext, x0, y0);
  for (int i = 0; i < pieces; ++i) {
    const double a1 = a + step;
    const double x1 = ACX + ARX * std::cos(a1), y1 = ACY + ARY * std::sin(a1);
    // The handles lie on the tangents, whose direction at angle a is (-sin a, cos a) scaled by the
    // radii. The first is added to the piece's start and the second subtracted from its end, which
    // makes neighbouring pieces join smoothly.
    CGContextAddCurveToPoint(AContext, x0 - k * ARX * std::sin(a), y0 + k * ARY * std::cos(a),
                             x1 + k * ARX * std::sin(a1), y1 - k * ARY * std::cos(a1), x1, y1);
    a = a1;
    x0 = x1;
    y0 = y1;
  }
  AEndX = x0;
  AEndY = y0;
}

// A copy of AImage in grey (luma) when AGrey, lightened by ABright (-1..1:
// that part of white added) and with its contrast about the middle grey
// scaled by 1 + AContrast (-1..1). Nil when no copy can be made.
CGImageRef MacAdjustedImage(CGImageRef AImage, bool AGrey, double ABright, double AContrast)
{
  const size_t w = CGImageGetWidth(AImage), h = CGImageGetHeight(AImage);
  CGColorSpaceRef space = CGColorSpaceCreateDeviceRGB();
  // With a null data pointer the context allocates its own pixel memory, which lives until the
  // context is released.
  CGContextRef bc = CGBitmapContextCreate(nullptr, w, h, 8, 0, space, kCGImageAlphaPremultipliedLast);
  CGColorSpaceRelease(space);
  if (!bc) return nullptr;
  CGContextDrawImage(bc, CGRectMake(0, 0, static_cast<double>(w), static_cast<double>(h)), AImage);
  // Comes between the drawing and the direct access to the pixel memory below.
  QELCGContextFlush(bc);
  auto* rows = static_cast<uint8_t*>(CGBitmapContextGetData(bc));
  const size_t bpr = CGBitmapContextGetBytesPerRow(bc);
  // Values that are not finite count as no change. The contrast factor ends between 0, where
  // everything becomes middle grey, and 2.
  const double bright = std::isfinite(ABright) ? std::clamp(ABright, -1.0, 1.0) : 0.0;
  const double contrast = 1 + (std::isfinite(AContrast) ? std::clamp(AContrast, -1.0, 1.0) : 0.0);
  for (size_t y = 0; rows && y < h; ++y) {
    auto* row = reinterpret_cast<uint32_t*>(rows + y * bpr);
    for (size_t x = 0; x < w; ++x) {
      const uint32_t p = row[x];
      const double a = p >> 24;
      double c[3] = {double((p >> 16) & 0xFF), double((p >> 8) & 0xFF), double(p & 0xFF)};
      // The weights add up to 1, so this also holds for premultiplied values: a pixel whose three
      // channels equal its alpha keeps them.
      if (AGrey) c[0] = c[1] = c[2] = 0.299 * c[0] + 0.587 * c[1] + 0.114 * c[2];
      uint32_t out = p & 0xFF000000u;
      // For an opaque pixel with a channel at 100, brightness 0.2 and contrast 0.5: (100 + 51 -
      // 127.5) x 1.5 + 127.5 = 162.75, stored as 163.
      for (int i = 0; i < 3; ++i) {
        // Premultiplied: white and middle grey are a and a / 2.
        const double v = (c[i] + bright * a - a / 2) * contrast + a / 2;
        // The upper limit is the pixel's alpha, not 255, because a premultiplied channel must not
        // exceed its alpha. The shift returns the channel to the byte it was read from.
        out |= static_cast<uint32_t>(std::lround(std::clamp(v, 0.0, a))) << (16 - 8 * i);
      }
      row[x] = out;
    }
  }
  // The image is independent of the context, which can be released right after. The caller owns
  // the image and must release it.
  CGImageRef made = CGBitmapContextCreateImage(bc);
  CGContextRelease(bc);
  return made;
}

std::u16string MacSizeText(int32_t AWidth, int32_t AHeight)
{
  // The text is plain ASCII, so widening it byte by byte gives valid UTF-16.
  std::string s = std::to_string(AWidth) + " x " + std::to_string(AHeight);
  return std::u16string(s.begin(), s.end());
}

}  // namespace

// ---- Construction ----------------------------------------------------------------

TQELGDIMac::TQELGDIMac()
{
  CreateCTFont();
  SetFontColor(0);
  // Gives the device a bitmap from the start, since most drawing and pen methods use FContext
  // without testing it.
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
  // Outside printing this pointer is null, which CGContextRelease accepts.
  CGContextRelease(FSavedContext);
}

// ---- Colours and pen ----------------------------------------------------------------

TQELGDIMacRGB TQELGDIMac::RGBToMacColor(uint32_t AColor)
{
  // The top byte of AColor is ignored and the result is opaque: 0xFF8000 gives red 1.0, green
  // about 0.502 and blue 0.
  TQELGDIMacRGB c;
  c.r = static_cast<float>(((AColor >> 16) & 0xFF) / 255.0);
  c.g = static_cast<float>(((AColor >> 8) & 0xFF) / 255.0);
  c.b = static_cast<float>((AColor & 0xFF) / 255.0);
  c.a = 1.0f;
  return c;
}

uint32_t TQELGDIMac::MacColorToRGB(const TQELGDIMacRGB& AColor)
{
  // Rounding instead of truncating lets each byte survive the trip through float. The alpha byte
  // is included, so a pen set to 0x112233 reads back as 0xFF112233.
  auto byte = [](float V) { return static_cast<uint32_t>(std::clamp(MacRound(V * 255.0), 0, 255)); };
  return (byte(AColor.a) << 24) | (byte(AColor.r) << 16) | (byte(AColor.g) << 8) | byte(AColor.b);
}

uint32_t* TQELGDIMac::GetBitmap()
{
  // While printing, FContext is the printer's context and has no pixel memory that belongs to this
  // device.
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
  // CGColor objects cannot be changed, so a new one replaces the old. CreateAttrString picks it up
  // for the next text.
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
  // Remembered because the blend mode belongs to the context; SetSize sets it again on a new
  // bitmap.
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
  // During printing the resize must reach the waiting bitmap and leave the printer's context
  // alone. The reference lets the code below replace whichever pointer holds the bitmap.
  CGContextRef& bitmap = FPrinting ? FSavedContext : FContext;
  // The same size keeps the bitmap and what is drawn on it. A different size starts a new one, and
  // the old content is not copied over.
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
  // A new context has default state, so text direction, line width and blend mode are applied
  // again. The negative y scale turns the glyphs upright in coordinates that grow downward.
  CGContextSetTextMatrix(made, CGAffineTransformMakeScale(1, -1));
  CGContextSetLineWidth(made, FPenWidth);
  if (FXorMode) CGContextSetBlendMode(made, kCGBlendModeXOR);
}

void TQELGDIMac::Reset() { FLSCounter = 0; }

void TQELGDIMac::BeginPrint(void* AHandle)
{
  // A second start without an end closes the first job; otherwise FSavedContext would be
  // overwritten with the printer's context and the bitmap lost.
  if (FPrinting) EndPrint();
  FPrinting = true;
  FSavedContext = FContext;
  // AHandle must be a CGContextRef. The reference taken here is given back by EndPrint, or by the
  // destructor if the job is still open.
  FContext = CGContextRetain(static_cast<CGContextRef>(AHandle));
  CGContextSetTextMatrix(FContext, CGAffineTransformMakeScale(1, -1));
  FActivePPI = FPrintPPI;
  // At 300 pixels per inch the scale is 0.24, so 300 device units cover 72 points, one inch.
  if (FActivePPI != 72) {
    // Device pixels to the context's points; EndPrint scales back. Not a
    // saved state: a restore the engine does not balance must not undo it.
    CGContextScaleCTM(FContext, 72.0 / FActivePPI, 72.0 / FActivePPI);
    // The font's size is in device pixels, so it must be built again at the new resolution: 12
    // points become 50 pixels at 300 per inch. The cached metrics belong to the old font and are
    // dropped.
    CreateCTFont();
    FTM.Valid = false;
  }
}

void TQELGDIMac::EndPrint()
{
  if (!FPrinting) return;
  // Undone by the inverse factor, 300 / 72 in the example of BeginPrint. This must happen while
  // FContext is still the printer's.
  if (FActivePPI != 72) CGContextScaleCTM(FContext, FActivePPI / 72.0, FActivePPI / 72.0);
  CGContextSetTextMatrix(FContext, CGAffineTransformMakeScale(1, 1));
  CGContextRelease(FContext);
  FPrinting = false;
  FContext = FSavedContext;
  FSavedContext = nullptr;
  // The resolution is reset only now because the scaling above still needed it. Screen work is
  // fixed at 72, where a point is a pixel; FPrintPPI stays for the next job.
  if (FActivePPI != 72) {
    FActivePPI = 72;
    CreateCTFont();
    FTM.Valid = false;
  }
}

// Takes effect at the next BeginPrint, which copies it to FActivePPI; a job already running keeps
// its resolution.
void TQELGDIMac::SetPrintPixelsPerInch(int32_t APixelsPerInch) { FPrintPPI = std::clamp(APixelsPerInch, 72, 1200); }

// Saves the whole graphics state, not just the matrix, so clip, colours, line width and blend mode
// return with EndMatrix. The two calls must be paired.
void TQELGDIMac::BeginMatrix() { CGContextSaveGState(FContext); }
void TQELGDIMac::RotateMatrix(const TQELGrEditCoords*, double) {}
void TQELGDIMac::EndMatrix() { CGContextRestoreGState(FContext); }

void TQELGDIMac::BeginClip(double AX1, double AY1, double AX2, double AY2)
{
  // Clipping can only narrow the present clip area, so the saved state is the way back to the
  // wider one. Nested clips therefore intersect, and each needs its own EndClip.
  CGContextSaveGState(FContext);
  CGContextClipToRect(FContext, MacRect(AX1, AY1, AX2, AY2));
}

void TQELGDIMac::EndClip() { CGContextRestoreGState(FContext); }

void TQELGDIMac::BitBlt(double AX, double AY, void* AContext, double AX1, double AY1, double AX2, double AY2)
{
  if (!AContext) return;
  CGContextRef target = static_cast<CGContextRef>(AContext);
  // The source is the device's bitmap even during printing, when it sits in FSavedContext.
  CGImageRef image = CGBitmapContextCreateImage(FPrinting ? FSavedContext : FContext);
  if (!image) return;
  CGContextSetInterpolationQuality(target, kCGInterpolationNone);
  // The whole image is fitted into the target rectangle; the last four coordinates supply only its
  // width and height.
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
  // The font's size in device pixels (points at 72 pixels per inch).
  FCTFontRef = CTFontCreateWithName(cfName, FFontData->FSize * FActivePPI / 72.0, nullptr);
  CFRelease(cfName);
  CTFontSymbolicTraits traits = 0;
  // Each trait is its own bit and is added at most once, so adding works like a bitwise or.
  if (FFontData->FItalic) traits += kCTFontTraitItalic;
  if (FFontData->FBold) traits += kCTFontTraitBold;
  if (traits != 0 && FCTFontRef) {
    // The size 0 keeps the font's present size. If the family has no such style the result is
    // null, and the plain font stays in use.
    if (CTFontRef styled = CTFontCreateCopyWithSymbolicTraits(FCTFontRef, 0, nullptr, traits, traits)) {
      CFRelease(FCTFontRef);
      FCTFontRef = styled;
    }
  }
}

void TQELGDIMac::SetFont(const TQELFontData* AData)
{
  if (!AData) return;
  // The comparison must come before Assign, which overwrites the old colour. SetFontColor also
  // rebuilds the colour object that the text uses.
  if (AData->FColor != FFontData->FColor) SetFontColor(AData->FColor);
  FFontData->Assign(AData);
  CreateCTFont();
  FTM.Valid = false;
}

void TQELGDIMac::CreateAttrString(const std::u16string& AText)
{
  CFRelease(FCFAttrStr);
  FCFAttrStr = nullptr;
  // Leaves FCFAttrStr null for empty text; TextOutF and TextWidthF test for that and stop.
  if (AText.empty()) return;
  CFStringRef text =
      CFStringCreateWithCharacters(nullptr, reinterpret_cast<const UniChar*>(AText.data()), static_cast<CFIndex>(AText.size()));
  FCFAttrStr = CFAttributedStringCreateMutable(nullptr, 0);
  CFAttributedStringReplaceString(FCFAttrStr, CFRangeMake(0, 0), text);
  const CFRange all = CFRangeMake(0, CFStringGetLength(text));
  // The string takes the colour and font as they are at this moment, so a later SetFont affects
  // only strings built after it.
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
  // Core Text draws from the left edge, so the alignment is turned into a shift: centred at 100
  // with a width of 40, the text starts at 80.
  if (FHorizAlign == xhtaCenter)
    AX -= width / 2;
  else if (FHorizAlign == xhtaRight)
    AX -= width;
  // Fills FTM, whose ascent the steps below need.
  GetTextMetric();
  // The text is drawn from its baseline. With an ascent of 10, a top at 50 puts the baseline at
  // 60; a subscript then goes to 65 and a superscript to 54. Other vertical alignments take AY as
  // the baseline itself.
  if (FVertAlign == xvtaTop) AY += FTM.Ascent;
  if (FFontData->FSubSuperscript == zocssSubscript)
    AY += 0.5 * FTM.Ascent;
  else if (FFontData->FSubSuperscript == zocssSuperscript)
    AY -= 0.6 * FTM.Ascent;
  CGContextSetTextPosition(FContext, AX, AY);
  CGContextSetTextDrawingMode(FContext, kCGTextFill);
  CTLineDraw(line, FContext);
  CFRelease(line);
  // The line runs a quarter of the ascent above the baseline, over the text's full width. It is
  // drawn with the device's pen, which afterwards keeps the text colour and width 1.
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
  // The line is drawn invisibly from x = 0, so the text position afterwards is the width. This
  // changes the context's text position and drawing mode, which TextOutF sets anew before it
  // draws.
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
  // The metrics are computed on demand and kept until a font or resolution change clears Valid.
  if (FTM.Valid) return;
  FTM = TQELTextmetrics();
  FTM.Ascent = CTFontGetAscent(FCTFontRef);
  FTM.Descent = CTFontGetDescent(FCTFontRef);
  // The height is ascent plus descent, and the line height adds the font's leading: 9 + 3 gives
  // 12, and with a leading of 1 the lines are 13 apart.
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
int32_t TQELGDIMac::PixelsPerInchX() { return FActivePPI; }
int32_t TQELGDIMac::PixelsPerInchY() { return FActivePPI; }

// ---- Conversions ----------------------------------------------------------------------

int32_t TQELGDIMac::PtToPixX(double APoints)
{
  const int32_t r = MacRound(PixelsPerInchX() / 72.0 * APoints);
  // A positive measure never shrinks to nothing: 0.1 point at 72 per inch rounds to 0 and becomes
  // 1. At 300 per inch 10 points are 41.67, rounded to 42. Zero and negative values are only
  // rounded.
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
  // The fraction is kept, so 0.25 point at 72 per inch stays 0.25, where PtToPixX answers 1.
  return (APoints > 0 && r == 0.0) ? 1.0 : r;
}
double TQELGDIMac::PtToPixYF(double APoints)
{
  const double r = PixelsPerInchY() / 72.0 * APoints;
  return (APoints > 0 && r == 0.0) ? 1.0 : r;
}
double TQELGDIMac::PtToPixXF_NM(double APoints) { return PixelsPerInchX() / 72.0 * APoints; }
double TQELGDIMac::PtToPixYF_NM(double APoints) { return PixelsPerInchY() / 72.0 * APoints; }
// The reverse conversion, without rounding: 150 pixels at 300 per inch are 36 points.
double TQELGDIMac::PixToPtX(double APixels) { return APixels / PixelsPerInchX() * 72; }
double TQELGDIMac::PixToPtY(double APixels) { return APixels / PixelsPerInchY() * 72; }

// ---- Lines, rectangles, ellipses ------------------------------------------------------------

void TQELGDIMac::StrokeSegment(double AX1, double AY1, double AX2, double AY2)
{
  CGContextBeginPath(FContext);
  CGContextSetRGBStrokeColor(FContext, FPenColor.r, FPenColor.g, FPenColor.b, FPenColor.a);
  // The half-pixel shift puts a one-pixel line on a whole row: at y = 10 its centre is 9.5 and it
  // covers 9 to 10, instead of half of two rows.
  CGContextMoveToPoint(FContext, AX1 - 0.5, AY1 - 0.5);
  CGContextAddLineToPoint(FContext, AX2 - 0.5, AY2 - 0.5);
  CGContextClosePath(FContext);
  CGContextStrokePath(FContext);
}

void TQELGDIMac::MoveToF(double AX, double AY)
{
  // The current point is kept in fields, because StrokeSegment starts a new path for each segment
  // and the context remembers none between calls.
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
  // Fills with the brush and then outlines with the pen, whereas the integer Rectangle below only
  // fills.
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
  // The second corner belongs to the rectangle, hence the added 1: from 10 to 19 is 10 pixels. The
  // subtraction is done in double, so extreme coordinates do not overflow.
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
  // An opacity that is not finite counts as 0, which leaves the circle invisible.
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
  // The part is a new image that must be released below. When none can be made, nothing is drawn.
  CGImageRef part =
      CGImageCreateWithImageInRect(image, CGRectMake(0, 0, ABitmap->GetPixWidth(), ABitmap->GetPixHeight()));
  if (!part) return;
  // The flip and the interpolation quality apply to this one image and end with the restore.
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
  // A picture that is not a bitmap picture, or that has no bitmap, draws nothing.
  auto* picture = dynamic_cast<TQELPictureBMP*>(graphic->GetPicture());
  if (!picture || !picture->GetBitmap()) return;
  CGImageRef image = QuartzBitmapGetImage(QuartzBitmapFromHandle(picture->GetBitmap()->GetHandle()));
  // The crop: fractions of the picture cut away at each side (0..1; not a
  // number: nothing cut); nothing left draws nothing.
  auto fraction = [](double AValue) { return std::isfinite(AValue) ? std::clamp(AValue, 0.0, 1.0) : 0.0; };
  const double pw = picture->GetWidth(), ph = picture->GetHeight();
  // Edges are rounded to whole pixels before the size is taken. For a picture 200 wide with 0.1
  // cut at the left and 0.25 at the right, the part starts at 20 and is 150 - 20 = 130 wide.
  const double cropX = std::round(pw * fraction(graphic->FCropLeft)), cropY = std::round(ph * fraction(graphic->FCropTop));
  const double cropW = std::round(pw * (1 - fraction(graphic->FCropRight))) - cropX;
  const double cropH = std::round(ph * (1 - fraction(graphic->FCropBottom))) - cropY;
  if (!(cropW > 0) || !(cropH > 0)) return;
  CGImageRef part = CGImageCreateWithImageInRect(image, CGRectMake(cropX, cropY, cropW, cropH));
  if (!part) return;
  // The pixel copy is made only when an adjustment is asked for; otherwise the cropped image is
  // drawn directly.
  if (graphic->FGrayscale || graphic->GetBrightness() != 0 || graphic->GetContrast() != 0) {
    CGImageRef adjusted = MacAdjustedImage(part, graphic->FGrayscale, graphic->GetBrightness(), graphic->GetContrast());
    CGImageRelease(part);
    part = adjusted;
    if (!part) return;
  }
  BeginMatrix();
  // Set inside the saved state, so the opacity ends with this picture. One that is not a number
  // counts as 0.
  CGContextSetAlpha(FContext, fraction(graphic->GetAlpha()));
  CGContextSetInterpolationQuality(FContext, kCGInterpolationDefault);
  CGAffineTransform t = CGAffineTransformIdentity;
  const double angle = graphic->GetAngle();
  if (angle != 0 && std::isfinite(angle)) {
    const double cx = AX + AW / 2, cy = AY + AH / 2;
    // Each call puts its step in front of the earlier ones, so a point is first moved so that the
    // centre is the origin, then turned, then moved back. The angle is in radians.
    t = CGAffineTransformTranslate(t, cx, cy);
    t = CGAffineTransformRotate(t, -angle);
    t = CGAffineTransformTranslate(t, -cx, -cy);
  }
  // Images are drawn with y upward, so the unflipped picture needs the negative y scale, and a
  // vertical flip is simply its absence.
  t = CGAffineTransformScale(t, graphic->FFlipX ? -1 : 1, graphic->FFlipY ? 1 : -1);
  CGContextConcatCTM(FContext, t);
  // The negative scale mirrors about the origin, so the rectangle is negated to land in place:
  // with AX = 10 and AW = 50 it starts at -60, covers -60 to -10, and mirrors back to 10 to 60.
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
    // Pen and brush get the same colour because RectangleF uses both, one for the outline and one
    // for the inside.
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
      // FFullWidth is used unconverted, as pixels: with 500 available and a line of 200, the line
      // starts 150 to the right of AX.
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

void TQELGDIMac::DrawWatermarkText(double AX, double AY, const std::u16string& AText)
{
  // The engine's font, colour and alignment stay as they were.
  TQELFontData saved;
  saved.Assign(&*FFontData);
  const TXGDIHorizTextAlign h = FHorizAlign;
  const TXGDIVertTextAlign v = FVertAlign;
  TQELFontData data;
  data.FName = u"Calibri";
  data.FSize = 72;
  data.FColor = 0xC0C0C0;
  SetFont(&data);
  // With baseline alignment AY is the text's baseline and not its top.
  SetTextAlign(xhtaLeft, xvtaBaseline);
  TextOutF(AX, AY, AText);
  SetTextAlign(h, v);
  // Restores the colour object too, because SetFont sees that the saved colour differs from the
  // watermark's.
  SetFont(&saved);
}

void TQELGDIMac::DrawF(double AX, double AY, TQELGraphicObj* AGraphic)
{
  if (!AGraphic) return;
  // The graphic's own position is in points, while AX and AY are added after the conversion and so
  // must already be pixels.
  const double x = PtToPixX(AGraphic->FCalcPosLeft) + AX;
  const double y = PtToPixY(AGraphic->FCalcPosTop) + AY;
  const double w = PtToPixXF(AGraphic->GetWidth());
  const double h = PtToPixXF(AGraphic->GetHeight());
  // Writes the pixel size and position back into the graphic on each call, including for kinds
  // that the switch does not draw.
  AGraphic->FPixRotWidth = PtToPixXF(AGraphic->FRotWidth);
  AGraphic->FPixRotHeight = PtToPixXF(AGraphic->FRotHeight);
  AGraphic->FPixAbsX = x;
  AGraphic->FPixAbsY = y;
  // Frames, ellipses, lines and shapes turn about their box's centre, as
  // pictures do (those turn in the picture drawing); a watermark's text
  // stays level, as the Linux device shows it.
  const TQELGraphicType kind = AGraphic->Type_();
  // Null for graphics that are not derived from TQELGraphicRotate, which are then drawn level.
  auto* rotate = dynamic_cast<TQELGraphicRotate*>(AGraphic);
  const bool watermark = kind == agtShape && static_cast<TQELGraphicShape*>(AGraphic)->FIsWatermark;
  const bool turned = rotate && kind != agtPicture && kind != agtBarcode && !watermark && rotate->GetAngle() != 0 &&
                      std::isfinite(rotate->GetAngle());
  if (turned) {
    BeginMatrix();
    // The step issued last acts on the points first: the box's centre moves to the origin, the box
    // is turned, and the centre moves back.
    CGContextTranslateCTM(FContext, x + w / 2, y + h / 2);
    CGContextRotateCTM(FContext, -rotate->GetAngle());
    CGContextTranslateCTM(FContext, -(x + w / 2), -(y + h / 2));
  }
  switch (kind) {
    case agtShape: {
      auto* shape = static_cast<TQELGraphicShape*>(AGraphic);
      // Only a watermark without a picture is drawn as text; one with a picture takes the same
      // route as other shapes.
      if (shape->FIsWatermark && !shape->GetPicture())
        DrawWatermarkText(x, y, shape->FTextPath);
      else
        DrawShape(x, y, 1.0, 1.0, shape, false);
      break;
    }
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
    case agtRoundRect: {
      // Corners of radius arc size x the shorter side; filled when filled,
      // outlined when stroked.
      auto* r = static_cast<TQELGraphicRoundRect*>(AGraphic);
      const double arc = std::isfinite(r->GetArcSize()) ? std::clamp(r->GetArcSize(), 0.0, 0.5) : 0.0;
      // For a box of 100 by 40 an arc size of 0.25 gives a radius of 10. The limit of 0.5 gives
      // 20, where the two corners of a short side just meet.
      const double rad = std::min(std::fabs(w), std::fabs(h)) * arc;
      auto outline = [&] {
        // The four arcs run clockwise from the top of the upper right corner. Each arc after the
        // first is joined to the path by a line, which forms the sides, and closing the path adds
        // the last one.
        double ex = 0, ey = 0;
        CGContextBeginPath(FContext);
        MacAddEllipseArc(FContext, x + w - rad, y + rad, rad, rad, -90, 90, true, ex, ey);
        MacAddEllipseArc(FContext, x + w - rad, y + h - rad, rad, rad, 0, 90, false, ex, ey);
        MacAddEllipseArc(FContext, x + rad, y + h - rad, rad, rad, 90, 90, false, ex, ey);
        MacAddEllipseArc(FContext, x + rad, y + rad, rad, rad, 180, 90, false, ex, ey);
        CGContextClosePath(FContext);
      };
      if (r->FFilled) {
        SetBrushColor(r->FFillColor);
        CGContextSetRGBFillColor(FContext, FBrushColor.r, FBrushColor.g, FBrushColor.b, FBrushColor.a);
        outline();
        CGContextFillPath(FContext);
      }
      if (r->FStroked) {
        SetPenColor(r->FStrokeColor);
        SetPenWidth(PtToPixX(r->FStrokeWeight));
        CGContextSetRGBStrokeColor(FContext, FPenColor.r, FPenColor.g, FPenColor.b, FPenColor.a);
        // Built a second time because filling the path consumed it.
        outline();
        CGContextStrokePath(FContext);
      }
      break;
    }
    case agtRectangle:
    case agtRotate: {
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
  // Pairs with the BeginMatrix above, so the cases of the switch must leave by break and not by
  // return.
  if (turned) EndMatrix();
}

void TQELGDIMac::DrawShape(double AX, double AY, double AXScale, double AYScale, TQELGraphicShape* AGraphic,
                           bool AOutline)
{
  if (!AGraphic) return;
  TQELShapeType* type = AGraphic->GetShapeType();
  if (!type || !type->FPath) return;
  // Both start on and can only be turned off, by AOutline or by the path's own commands; once off,
  // they stay off for the rest of the path.
  bool fill = true, stroke = true;
  // In outline mode the stroke colour and width are left as the caller set them in the context.
  if (AOutline) {
    fill = false;
  } else {
    const TQELGDIMacRGB sc = RGBToMacColor(AGraphic->FStrokeColor);
    const TQELGDIMacRGB fc = RGBToMacColor(AGraphic->FFillColor);
    CGContextSetRGBStrokeColor(FContext, sc.r, sc.g, sc.b, sc.a);
    CGContextSetLineWidth(FContext, PtToPixXF(AGraphic->FStrokeWeight));
    // The fill's opacity is the shape's (0..1; not a number: transparent).
    const double alpha = std::isfinite(AGraphic->FFillAlpha) ? std::clamp(AGraphic->FFillAlpha, 0.0, 1.0) : 0.0;
    CGContextSetRGBFillColor(FContext, fc.r, fc.g, fc.b, alpha);
  }
  try {
    // Computes the formula results from the shape's adjustments. It must come before the path is
    // walked, since the coordinates read those results.
    type->Calc(AGraphic->FAdjust.get());
  } catch (const QELException&) {
    // Formulas without an answer (a division by zero, say): nothing to draw.
    SetPenWidth(1);
    return;
  }
  // In a coordinate space 21600 wide on a shape 108 pixels wide, 10800 lands at 54. The scale
  // enlarges the space, so a scale of 2 halves the result to 27.
  const double sx = type->FCoordsWidth * AXScale, sy = type->FCoordsHeight * AYScale;
  const double pw = PtToPixXF(AGraphic->GetWidth()), ph = PtToPixXF(AGraphic->GetHeight());
  auto value = [type](const TQELGrShapePathCoordItem& AItem) -> double {
    // A coordinate is either a plain number or the index of a formula; an index outside the list
    // counts as 0.
    if (!AItem.IsFmla) return AItem.Val;
    if (AItem.Val < 0 || static_cast<size_t>(AItem.Val) >= type->FFormulas.size()) return 0;
    return type->FFormulas[static_cast<size_t>(AItem.Val)].Res;
  };
  // A coordinate space with a zero side maps every coordinate to 0.
  auto scaleX = [&](const TQELGrShapePathCoordItem& AItem) { return sx != 0 ? value(AItem) * pw / sx : 0.0; };
  auto scaleY = [&](const TQELGrShapePathCoordItem& AItem) { return sy != 0 ? value(AItem) * ph / sy : 0.0; };
  auto pointX = [&](const TQELGrShapePathCoord* ACoord) { return AX + scaleX(ACoord->FX); };
  auto pointY = [&](const TQELGrShapePathCoord* ACoord) { return AY + scaleY(ACoord->FY); };
  // Path points are shifted by half a pixel, as the device's lines are.
  auto moveTo = [&](double AX1, double AY1) { CGContextMoveToPoint(FContext, AX1 - 0.5, AY1 - 0.5); };
  auto lineTo = [&](double AX1, double AY1) { CGContextAddLineToPoint(FContext, AX1 - 0.5, AY1 - 0.5); };
  // The current point in device pixels, without the half-pixel shift. The commands that draw or
  // move keep it up to date, because the relative forms and the quarter ellipses start from it.
  double cx = AX, cy = AY;
  // A segment after a figure was begun with no point yet starts at the
  // current point.
  auto joinFromCurrent = [&] {
    // Painting empties the path, and Core Graphics cannot add a segment to a path that has no
    // point.
    if (CGContextIsPathEmpty(FContext)) moveTo(cx, cy);
  };
  CGContextBeginPath(FContext);
  const TQELGrShapePath& path = *type->FPath;
  for (int32_t i = 0; i < path.Count(); ++i) {
    const TQELGrShapePathItem* item = path[i];
    const TQELGrShapePathCoords* coords = item->FCoords.get();
    const int32_t n = coords ? coords->Count() : 0;
    switch (item->FCommand) {
      case agspcMoveTo:
        if (n < 1) break;
        cx = pointX((*coords)[0]);
        cy = pointY((*coords)[0]);
        // Starting a new path drops figures that no end command has painted; the relative move
        // further down keeps them.
        CGContextBeginPath(FContext);
        moveTo(cx, cy);
        break;
      case agspcLineTo:
        for (int32_t k = 0; k < n; ++k) {
          cx = pointX((*coords)[k]);
          cy = pointY((*coords)[k]);
          lineTo(cx, cy);
        }
        break;
      case agspcCurveTo:
      case agspcRelCurveTo:
        // Cubic curves in triples of pairs (control, control, end); the
        // relative form counts each pair from the current point.
        for (int32_t k = 0; k + 2 < n; k += 3) {
          const bool rel = item->FCommand == agspcRelCurveTo;
          // The origin is fixed for the whole triple, so in the relative form all three pairs
          // count from the point where the curve begins. In the absolute form the shape's corner
          // takes that place.
          const double ox = rel ? cx : AX, oy = rel ? cy : AY;
          const double x1 = ox + scaleX((*coords)[k]->FX), y1 = oy + scaleY((*coords)[k]->FY);
          const double x2 = ox + scaleX((*coords)[k + 1]->FX), y2 = oy + scaleY((*coords)[k + 1]->FY);
          // Must come before the next two lines, which replace the current point with the curve's
          // end.
          joinFromCurrent();
          cx = ox + scaleX((*coords)[k + 2]->FX);
          cy = oy + scaleY((*coords)[k + 2]->FY);
          CGContextAddCurveToPoint(FContext, x1 - 0.5, y1 - 0.5, x2 - 0.5, y2 - 0.5, cx - 0.5, cy - 0.5);
        }
        break;
      case agspcRelLineTo:
        // The relative move: a new figure from the current point moved by
        // each pair; the path goes on.
        for (int32_t k = 0; k < n; ++k) {
          cx += scaleX((*coords)[k]->FX);
          cy += scaleY((*coords)[k]->FY);
          moveTo(cx, cy);
        }
        break;
      case agspcQuadraticBezier: {
        // Control points with on-curve points halfway between them; the
        // last pair ends the curve. One pair alone is a line.
        if (n < 1) break;
        joinFromCurrent();
        if (n == 1) {
          cx = pointX((*coords)[0]);
          cy = pointY((*coords)[0]);
          lineTo(cx, cy);
          break;
        }
        for (int32_t k = 0; k + 1 < n; ++k) {
          const double qx = pointX((*coords)[k]), qy = pointY((*coords)[k]);
          const double nx = pointX((*coords)[k + 1]), ny = pointY((*coords)[k + 1]);
          // With x values 10, 30 and 50, the first curve has its control at 10 and ends at 20,
          // halfway to the next; the second has its control at 30 and ends at 50, the last pair.
          const double ex = k + 2 == n ? nx : (qx + nx) / 2, ey = k + 2 == n ? ny : (qy + ny) / 2;
          CGContextAddQuadCurveToPoint(FContext, qx - 0.5, qy - 0.5, ex - 0.5, ey - 0.5);
          cx = ex;
          cy = ey;
        }
        break;
      }
      case agspcAngleEllipseTo:
      case agspcAngleEllipse:
        // Triples: centre, radii, then start and sweep angle in 1/65536
        // degree. The plain form begins a new figure at its first arc.
        for (int32_t k = 0; k + 2 < n; k += 3) {
          const double ex = pointX((*coords)[k]), ey = pointY((*coords)[k]);
          // Radii are lengths, so they are scaled without the shape's offset, and their sign is
          // dropped.
          const double rx = std::fabs(scaleX((*coords)[k + 1]->FX)), ry = std::fabs(scaleY((*coords)[k + 1]->FY));
          // 5898240 / 65536 is 90 degrees.
          const double start = value((*coords)[k + 2]->FX) / 65536.0, sweep = value((*coords)[k + 2]->FY) / 65536.0;
          // Only the first triple of the plain form begins a figure; later ones are joined by a
          // line to the arc before.
          const bool move = item->FCommand == agspcAngleEllipse && k == 0;
          if (!move) joinFromCurrent();
          MacAddEllipseArc(FContext, ex - 0.5, ey - 0.5, rx, ry, start, sweep, move, cx, cy);
          // The arc was built around a shifted centre, so its reported end carries the shift too.
          // Adding the half back returns the current point to unshifted coordinates.
          cx += 0.5;
          cy += 0.5;
        }
        break;
      case agspcArcTo:
      case agspcArc:
      case agspcClockWiseArcTo:
      case agspcClockWiseArc: {
        // Quadruples: the bounding box's two corners, then the radials
        // through the start and the end point; counter-clockwise on the
        // page unless the clockwise forms. The plain forms begin a figure.
        const bool cw = item->FCommand == agspcClockWiseArcTo || item->FCommand == agspcClockWiseArc;
        // Unlike the angle ellipses above, each quadruple of the plain forms begins its own
        // figure.
        const bool move = item->FCommand == agspcArc || item->FCommand == agspcClockWiseArc;
        for (int32_t k = 0; k + 3 < n; k += 4) {
          const double x1 = pointX((*coords)[k]), y1 = pointY((*coords)[k]);
          const double x2 = pointX((*coords)[k + 1]), y2 = pointY((*coords)[k + 1]);
          const double x3 = pointX((*coords)[k + 2]), y3 = pointY((*coords)[k + 2]);
          const double x4 = pointX((*coords)[k + 3]), y4 = pointY((*coords)[k + 3]);
          const double ex = (x1 + x2) / 2, ey = (y1 + y2) / 2;
          // Angles of the radials with y up, in degrees.
          const double a1 = std::atan2(ey - y3, x3 - ex) * 180 / kMacPi;
          const double a2 = std::atan2(ey - y4, x4 - ex) * 180 / kMacPi;
          const double d = a2 - a1;
          // From a start at the right (0) to an end at the top (90), d is 90. Counter-clockwise
          // that is a sweep of -90, and clockwise it is the remaining 270, since MacAddEllipseArc
          // counts clockwise as positive. For the same reason the start angle is passed as -a1.
          const double sweep = cw ? (d < 0 ? -d : 360 - d) : (d < 0 ? -(d + 360) : -d);
          if (!move) joinFromCurrent();
          MacAddEllipseArc(FContext, ex - 0.5, ey - 0.5, std::fabs(x2 - x1) / 2, std::fabs(y2 - y1) / 2, -a1, sweep,
                           move, cx, cy);
          cx += 0.5;
          cy += 0.5;
        }
        break;
      }
      case agspcEllipticalQudrantX:
      case agspcEllipticalQudrantY: {
        // Quarter ellipses to each pair, leaving the current point
        // horizontally and vertically in turn (the first as the command
        // says); a pair level with the current point is a line.
        bool xFirst = item->FCommand == agspcEllipticalQudrantX;
        for (int32_t k = 0; k < n; ++k) {
          const double px = pointX((*coords)[k]), py = pointY((*coords)[k]);
          joinFromCurrent();
          const double rx = std::fabs(px - cx), ry = std::fabs(py - cy);
          if (rx == 0 || ry == 0) {
            lineTo(px, py);
          } else if (xFirst) {
            // Centre below or above the start: (cx, py).
            const double start = cy > py ? 90 : -90;
            const double sweep = start < 0 ? (px > cx ? 90 : -90) : (px > cx ? -90 : 90);
            double ex = 0, ey = 0;
            MacAddEllipseArc(FContext, cx - 0.5, py - 0.5, rx, ry, start, sweep, false, ex, ey);
          } else {
            // Centre left or right of the start: (px, cy).
            const double start = cx < px ? 180 : 0;
            const double sweep = start > 0 ? (py < cy ? 90 : -90) : (py > cy ? 90 : -90);
            double ex = 0, ey = 0;
            MacAddEllipseArc(FContext, px - 0.5, cy - 0.5, rx, ry, start, sweep, false, ex, ey);
          }
          // Taken from the pair itself and not from the arc's computed end, so rounding errors do
          // not add up along a chain of quarters.
          cx = px;
          cy = py;
          xFirst = !xFirst;
        }
        break;
      }
      case agspcClose:
        CGContextClosePath(FContext);
        break;
      case agspcEnd:
        // Paints the figures gathered since the path was begun, and painting also empties the
        // path. When neither fill nor stroke is on, the path is emptied by hand so that its
        // figures do not join the next ones.
        if (fill && stroke)
          CGContextDrawPath(FContext, kCGPathFillStroke);
        else if (fill)
          CGContextDrawPath(FContext, kCGPathFill);
        else if (stroke)
          CGContextDrawPath(FContext, kCGPathStroke);
        else
          CGContextBeginPath(FContext);
        break;
      // Draws a line to the current point moved by the first pair; further pairs are not read.
      case agspcRelMoveTo:
        if (n < 1) break;
        cx += scaleX((*coords)[0]->FX);
        cy += scaleY((*coords)[0]->FY);
        lineTo(cx, cy);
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
  // Discards figures that were not followed by an end command, so they do not leak into the next
  // drawing.
  CGContextBeginPath(FContext);
  // The stroke width was set directly on the context, so this brings the context and FPenWidth
  // back to the same value.
  SetPenWidth(1);
}

// ---- Class factory and unit ----------------------------------------------------------------

std::unique_ptr<TObject> QELClassFactoryFmx(const std::u16string& AClassName)
{
  if (AClassName == u"TQELGDI") return std::make_unique<TQELGDIMac>();
  // An empty maker makes the test fail, so a request made before the makers are installed ends in
  // the exception below. The same holds for a class name that does not match exactly.
  if (AClassName == u"TQELBitmap" && QELFmxBitmapMaker) return QELFmxBitmapMaker();
  if (AClassName == u"TQELTimer" && QELFmxTimerMaker) return QELFmxTimerMaker();
  throw QELException(u"Don't know how to create class " + AClassName);
}

void QELGDI_Mac_Initialization() {}
void QELGDI_Mac_Finalization() {}
