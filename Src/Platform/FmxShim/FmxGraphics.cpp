/*
 * Draws rectangles, lines and single text lines through Core Graphics and Core Text, and keeps
 * bitmaps in premultiplied 32-bit pixels. Canvas and layout share one text path: a Core Text line
 * is built from string, font and colour, then measured or drawn, and released by whoever asked for
 * it. Bitmap size changes go through Resize, which swaps in a new context only once it exists.
 * While a bitmap is mapped, calls that would replace its context raise an error, so the pointer
 * handed out stays good. Code that writes pixels invalidates the cached image afterwards.
 */
#include "Platform/FmxShim/FmxGraphics.h"

#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "Platform/MacShim/CoreFoundation.h"
#include "Platform/MacShim/CoreText.h"
#include "Platform/QELLimits.h"
#include "Platform/Streams.h"

namespace Fmx {

namespace {

void SetFillColor(CGContextRef AContext, TAlphaColor AColor, float AOpacity)
{
  const double a = double((AColor >> 24) & 0xFF) / 255.0 * std::clamp(double(AOpacity), 0.0, 1.0);
  CGContextSetRGBFillColor(AContext, double((AColor >> 16) & 0xFF) / 255.0, double((AColor >> 8) & 0xFF) / 255.0,
                           double(AColor & 0xFF) / 255.0, a);
}

void SetStrokeColor(CGContextRef AContext, TAlphaColor AColor, float AOpacity)
{
  const double a = double((AColor >> 24) & 0xFF) / 255.0 * std::clamp(double(AOpacity), 0.0, 1.0);
  CGContextSetRGBStrokeColor(AContext, double((AColor >> 16) & 0xFF) / 255.0, double((AColor >> 8) & 0xFF) / 255.0,
                             double(AColor & 0xFF) / 255.0, a);
}

// The caller owns the result and must release it. The length counts UTF-16 units, so a surrogate
// pair counts as two.
CFStringRef MakeCFString(const std::u16string& AText)
{
  return CFStringCreateWithCharacters(kCFAllocatorDefault, reinterpret_cast<const UniChar*>(AText.data()),
                                      CFIndex(AText.size()));
}

// The font of AFont (the bold face when asked for and there is one).
CTFontRef MakeFont(const TFont& AFont)
{
  // An empty family falls back to Arial, and a size that is zero, negative or not finite falls
  // back to 12.
  CFStringRef name = MakeCFString(AFont.Family.empty() ? std::u16string(u"Arial") : AFont.Family);
  const double size = std::isfinite(AFont.Size) && AFont.Size > 0 ? AFont.Size : 12.0;
  CTFontRef font = CTFontCreateWithName(name, size, nullptr);
  CFRelease(name);
  CTFontSymbolicTraits traits = 0;
  if (AFont.Style.Contains(TFontStyle::fsBold)) traits |= kCTFontTraitBold;
  if (AFont.Style.Contains(TFontStyle::fsItalic)) traits |= kCTFontTraitItalic;
  if (font && traits != 0) {
    // The traits serve as both value and mask, so only the requested bits change. When no such
    // face exists the call gives nil and the plain font stays; bold and italic are asked for
    // together, so they are gained or lost together.
    if (CTFontRef styled = CTFontCreateCopyWithSymbolicTraits(font, size, nullptr, traits, traits)) {
      CFRelease(font);
      font = styled;
    }
  }
  return font;
}

// A Core Text line of AText in AFont and AColor; nil for an empty text.
CTLineRef MakeLine(const std::u16string& AText, const TFont& AFont, TAlphaColor AColor)
{
  if (AText.empty()) return nullptr;
  CTFontRef font = MakeFont(AFont);
  if (!font) return nullptr;
  CFStringRef text = MakeCFString(AText);
  CFMutableAttributedStringRef attr = CFAttributedStringCreateMutable(kCFAllocatorDefault, 0);
  // The text must go in before the attributes: they are set over the range 0 to len, which is
  // measured from the string just inserted.
  CFAttributedStringReplaceString(attr, CFRangeMake(0, 0), text);
  const CFIndex len = CFAttributedStringGetLength(attr);
  CFAttributedStringSetAttribute(attr, CFRangeMake(0, len), kCTFontAttributeName, font);
  CGColorRef color = CGColorCreateGenericRGB(double((AColor >> 16) & 0xFF) / 255.0, double((AColor >> 8) & 0xFF) / 255.0,
                                             double(AColor & 0xFF) / 255.0, double((AColor >> 24) & 0xFF) / 255.0);
  CFAttributedStringSetAttribute(attr, CFRangeMake(0, len), kCTForegroundColorAttributeName, color);
  CTLineRef line = CTLineCreateWithAttributedString(attr);
  // The finished line keeps what it needs, so the parts can be released here. The line itself
  // belongs to the caller.
  CGColorRelease(color);
  CFRelease(attr);
  CFRelease(text);
  CFRelease(font);
  return line;
}

// Draws ALine with its top at (AX, AY) of a flipped context.
void DrawLineAt(CGContextRef AContext, CTLineRef ALine, double AX, double AY, float AOpacity)
{
  CGFloat ascent = 0, descent = 0, leading = 0;
  CTLineGetTypographicBounds(ALine, &ascent, &descent, &leading);
  CGContextSaveGState(AContext);
  // This alpha multiplies the one already in the line's colour. Saving the state first keeps it
  // from affecting later drawing.
  CGContextSetAlpha(AContext, std::clamp(double(AOpacity), 0.0, 1.0));
  // Glyphs are drawn y-up: the text matrix turns them upright in the
  // flipped space.
  CGContextSetTextMatrix(AContext, CGAffineTransformMakeScale(1, -1));
  // Core Text positions the baseline, not the top, so the ascent is added: a top of 20 with an
  // ascent of 11 puts the baseline at 31.
  CGContextSetTextPosition(AContext, AX, AY + ascent);
  CTLineDraw(ALine, AContext);
  CGContextRestoreGState(AContext);
}

// Zero sides pass, as an empty bitmap is valid. The product is taken in 64 bits because 65536 x
// 65536 would overflow 32. When both limits are exceeded, the side limit is the one reported.
void CheckBitmapSize(int32_t AWidth, int32_t AHeight)
{
  if (AWidth < 0 || AHeight < 0) throw EBitmapError(u"Invalid bitmap size");
  const int64_t side = QELLimit(TQELLimit::ImageSide);
  const int64_t pixels = QELLimit(TQELLimit::ImagePixels);
  if (AWidth > side || AHeight > side || int64_t(AWidth) * AHeight > pixels) {
    QELLimitHit(AWidth > side || AHeight > side ? TQELLimit::ImageSide : TQELLimit::ImagePixels);
    throw EBitmapError(u"Bitmap is too large");
  }
}

CGContextRef NewBitmapContext(int32_t AWidth, int32_t AHeight)
{
  CGColorSpaceRef space = CGColorSpaceCreateDeviceRGB();
  // Zero bytes per row lets Core Graphics choose the stride, which may exceed width * 4, so other
  // code has to ask the context for it. The format makes each pixel a little-endian word
  // 0xAARRGGBB with premultiplied colours.
  CGContextRef context = CGBitmapContextCreate(nullptr, size_t(AWidth), size_t(AHeight), 8, 0, space,
                                               kCGImageAlphaPremultipliedFirst | kCGBitmapByteOrder32Little);
  CGColorSpaceRelease(space);
  if (!context) throw EBitmapError(u"Bitmap is too large");
  return context;
}

// Does no range check: GetPixel and SetPixel test the coordinates first. The row offset is in
// bytes, while AX is added after the cast and so counts whole pixels.
uint32_t* PixelAt(CGContextRef AContext, int32_t AX, int32_t AY)
{
  auto* rows = static_cast<uint8_t*>(CGBitmapContextGetData(AContext));
  if (!rows) return nullptr;
  return reinterpret_cast<uint32_t*>(rows + size_t(AY) * CGBitmapContextGetBytesPerRow(AContext)) + AX;
}

}  // namespace

// ---- TCanvas -----------------------------------------------------------------------

TCanvas::TCanvas(CGContextRef AContext) : FContext(AContext) {}

void TCanvas::FillRect(const TRectF& ARect, float AOpacity)
{
  if (!FContext) return;
  SetFillColor(FContext, Fill.Color, AOpacity);
  CGContextFillRect(FContext, CGRectMake(ARect.Left, ARect.Top, ARect.Width(), ARect.Height()));
}

void TCanvas::DrawLine(TPointF AFrom, TPointF ATo, float AOpacity)
{
  if (!FContext) return;
  SetStrokeColor(FContext, Stroke.Color, AOpacity);
  // A thickness of zero or less is drawn as 1.
  CGContextSetLineWidth(FContext, Stroke.Thickness > 0 ? Stroke.Thickness : 1);
  CGContextBeginPath(FContext);
  CGContextMoveToPoint(FContext, AFrom.X, AFrom.Y);
  CGContextAddLineToPoint(FContext, ATo.X, ATo.Y);
  CGContextStrokePath(FContext);
}

void TCanvas::FillText(TPointF ATopLeft, const std::u16string& AText, float AOpacity)
{
  if (!FContext) return;
  // Fill's own alpha travels in the line's colour; AOpacity is applied separately when the line is
  // drawn.
  CTLineRef line = MakeLine(AText, Font, Fill.Color);
  if (!line) return;
  DrawLineAt(FContext, line, ATopLeft.X, ATopLeft.Y, AOpacity);
  CFRelease(line);
}

float TCanvas::TextWidth(const std::u16string& AText)
{
  // Measuring through a temporary layout uses the same line building as FillText, so the measured
  // and drawn text agree. The colour is not copied because it does not affect the size.
  TTextLayout layout;
  layout.Font = Font;
  layout.Text = AText;
  return layout.Width();
}

float TCanvas::TextHeight(const std::u16string& AText)
{
  TTextLayout layout;
  layout.Font = Font;
  layout.Text = AText;
  return layout.Height();
}

void TCanvas::SaveState()
{
  if (FContext) CGContextSaveGState(FContext);
}

void TCanvas::RestoreState()
{
  if (FContext) CGContextRestoreGState(FContext);
}

// ---- TTextLayout -----------------------------------------------------------------

void TTextLayout::Measure(double& AWidth, double& AAscent, double& ADescent, double& ALeading)
{
  AWidth = AAscent = ADescent = ALeading = 0;
  CTLineRef line = MakeLine(Text, Font, Color);
  if (!line) return;
  CGFloat a = 0, d = 0, l = 0;
  AWidth = CTLineGetTypographicBounds(line, &a, &d, &l);
  AAscent = a;
  ADescent = d;
  ALeading = l;
  CFRelease(line);
}

float TTextLayout::Width()
{
  double w, a, d, l;
  Measure(w, a, d, l);
  return float(w);
}

float TTextLayout::Height()
{
  double w, a, d, l;
  Measure(w, a, d, l);
  return float(a + d + l);
}

void TTextLayout::RenderLayout(TCanvas* ACanvas)
{
  if (!ACanvas || !ACanvas->Handle()) return;
  CTLineRef line = MakeLine(Text, Font, Color);
  if (!line) return;
  // The layout has no opacity of its own; transparency comes from Color's alpha alone.
  DrawLineAt(ACanvas->Handle(), line, TopLeft.X, TopLeft.Y, 1.0f);
  CFRelease(line);
}

// ---- TBitmapData / TBitmap --------------------------------------------------------

uint8_t* TBitmapData::GetScanline(int32_t ARow) const
{
  // The multiplication below uses Pitch, not Width * 4, since rows may be padded.
  if (!Data || ARow < 0 || ARow >= Height) return nullptr;
  return Data + size_t(ARow) * size_t(Pitch);
}

TBitmap::TBitmap(int32_t AWidth, int32_t AHeight) { SetSize(AWidth, AHeight); }

TBitmap::~TBitmap() { QuartzBitmapClear(&FHandle); }

// Does not look at FMapped; its callers do that before coming here. If either side is 0 the bitmap
// becomes 0 x 0, so 10 x 0 does not keep the width 10.
void TBitmap::Resize(int32_t AWidth, int32_t AHeight)
{
  CheckBitmapSize(AWidth, AHeight);
  // Both steps that can throw come before the old bitmap is cleared, so a failure leaves the
  // previous pixels and size in place.
  CGContextRef context = AWidth > 0 && AHeight > 0 ? NewBitmapContext(AWidth, AHeight) : nullptr;
  QuartzBitmapClear(&FHandle);
  FHandle.Context = context;
  FWidth = context ? AWidth : 0;
  FHeight = context ? AHeight : 0;
}

void TBitmap::SetSize(int32_t AWidth, int32_t AHeight)
{
  if (FMapped) throw EBitmapError(u"Bitmap is mapped");
  Resize(AWidth, AHeight);
}

// The access mode is ignored: each mapping exposes the live pixels directly, with no copy to write
// back. AData is reset first, so a false result leaves it empty.
bool TBitmap::Map(TMapAccess, TBitmapData& AData)
{
  AData = TBitmapData{};
  if (FMapped || !FHandle.Context) return false;
  AData.Data = static_cast<uint8_t*>(CGBitmapContextGetData(FHandle.Context));
  AData.Pitch = int32_t(CGBitmapContextGetBytesPerRow(FHandle.Context));
  AData.Width = FWidth;
  AData.Height = FHeight;
  FMapped = AData.Data != nullptr;
  return FMapped;
}

void TBitmap::Unmap(TBitmapData& AData)
{
  // The caller's pointer is cleared even when nothing is mapped, so it cannot be used after a
  // later resize frees the pixels.
  AData = TBitmapData{};
  if (!FMapped) return;
  FMapped = false;
  QuartzBitmapInvalidate(&FHandle);
}

void TBitmap::LoadFromStream(TStream& AStream)
{
  if (FMapped) throw EBitmapError(u"Bitmap is mapped");
  const int64_t pos = AStream.GetPosition();
  const int64_t size = AStream.GetSize();
  // A position at or past the end counts as no data, which ends in the "cannot be read" error
  // below. The limit is checked before the buffer is allocated.
  const int64_t count = size > pos ? size - pos : 0;
  if (count > QELLimit(TQELLimit::ImageStreamBytes)) {
    QELLimitHit(TQELLimit::ImageStreamBytes);
    throw EBitmapError(u"Image is too large");
  }
  std::string bytes(size_t(count), '\0');
  if (count > 0) AStream.ReadBuffer(bytes.data(), count);
  CGImageRef image = nullptr;
  CFDataRef data = CFDataCreate(kCFAllocatorDefault, reinterpret_cast<const uint8_t*>(bytes.data()), CFIndex(count));
  CGDataProviderRef provider = CGDataProviderCreateWithCFData(data);
  // The leading bytes choose the decoder. With neither signature, or when decoding fails, image
  // stays nil and the bitmap has not been touched yet.
  if (bytes.size() >= 8 && std::memcmp(bytes.data(), "\x89PNG\r\n\x1A\n", 8) == 0)
    image = CGImageCreateWithPNGDataProvider(provider, nullptr, false, kCGRenderingIntentDefault);
  else if (bytes.size() >= 3 && std::memcmp(bytes.data(), "\xFF\xD8\xFF", 3) == 0)
    image = CGImageCreateWithJPEGDataProvider(provider, nullptr, false, kCGRenderingIntentDefault);
  CGDataProviderRelease(provider);
  CFRelease(data);
  if (!image) throw EBitmapError(u"Image cannot be read");
  const auto w = int32_t(CGImageGetWidth(image));
  const auto h = int32_t(CGImageGetHeight(image));
  // The image is a plain reference that nothing releases automatically, so a size error must free
  // it before passing on.
  try {
    Resize(w, h);
  } catch (...) {
    CGImageRelease(image);
    throw;
  }
  if (FHandle.Context) {
    // Copy mode stores the image's pixels, alpha included, without blending them with what is
    // there. Normal mode is put back for later drawing in this context.
    CGContextSetBlendMode(FHandle.Context, kCGBlendModeCopy);
    CGContextDrawImage(FHandle.Context, CGRectMake(0, 0, w, h), image);
    CGContextSetBlendMode(FHandle.Context, kCGBlendModeNormal);
  }
  CGImageRelease(image);
  QuartzBitmapInvalidate(&FHandle);
}

void TBitmap::SaveToStream(TStream& AStream)
{
  if (IsEmpty()) throw EBitmapError(u"Bitmap is empty");
  // Straight RGBA rows for the encoder.
  std::vector<uint8_t> rgba(size_t(FWidth) * size_t(FHeight) * 4);
  for (int32_t y = 0; y < FHeight; ++y)
    for (int32_t x = 0; x < FWidth; ++x) {
      // GetPixel undoes the premultiplication, as PNG stores straight colour. The shifts then
      // reorder 0xAARRGGBB into R, G, B, A bytes.
      const TAlphaColor c = GetPixel(x, y);
      uint8_t* p = &rgba[(size_t(y) * size_t(FWidth) + size_t(x)) * 4];
      p[0] = uint8_t(c >> 16);
      p[1] = uint8_t(c >> 8);
      p[2] = uint8_t(c);
      p[3] = uint8_t(c >> 24);
    }
  png_image image;
  std::memset(&image, 0, sizeof(image));
  image.version = PNG_IMAGE_VERSION;
  image.width = png_uint_32(FWidth);
  image.height = png_uint_32(FHeight);
  image.format = PNG_FORMAT_RGBA;
  png_alloc_size_t len = 0;
  // With no buffer the first call only computes the encoded size in len; the second call writes
  // into a buffer of that size. The stream is written only after both succeed.
  if (!png_image_write_to_memory(&image, nullptr, &len, 0, rgba.data(), 0, nullptr) || len == 0)
    throw EBitmapError(u"Image cannot be written");
  std::vector<uint8_t> out(len);
  if (!png_image_write_to_memory(&image, out.data(), &len, 0, rgba.data(), 0, nullptr))
    throw EBitmapError(u"Image cannot be written");
  AStream.WriteBuffer(out.data(), int64_t(len));
}

void TBitmap::Assign(const TBitmap& ASource)
{
  // Without this test, Resize would discard the very pixels to be copied.
  if (&ASource == this) return;
  if (FMapped) throw EBitmapError(u"Bitmap is mapped");
  Resize(ASource.FWidth, ASource.FHeight);
  if (FHandle.Context && ASource.FHandle.Context) {
    const size_t bpr = CGBitmapContextGetBytesPerRow(FHandle.Context);
    const size_t srcBpr = CGBitmapContextGetBytesPerRow(ASource.FHandle.Context);
    auto* dst = static_cast<uint8_t*>(CGBitmapContextGetData(FHandle.Context));
    const auto* src = static_cast<const uint8_t*>(CGBitmapContextGetData(ASource.FHandle.Context));
    // Copied row by row because the two strides may differ; only the FWidth * 4 pixel bytes of a
    // row are taken, not its padding.
    for (int32_t y = 0; y < FHeight; ++y)
      std::memcpy(dst + size_t(y) * bpr, src + size_t(y) * srcBpr, size_t(FWidth) * 4);
  }
  QuartzBitmapInvalidate(&FHandle);
}

TAlphaColor TBitmap::GetPixel(int32_t AX, int32_t AY) const
{
  if (!FHandle.Context || AX < 0 || AY < 0 || AX >= FWidth || AY >= FHeight) return 0;
  const uint32_t p = *PixelAt(FHandle.Context, AX, AY);
  const uint32_t a = p >> 24;
  if (a == 0) return 0;
  // Divides by alpha with rounding: a stored 64 at alpha 128 gives (64 * 255 + 64) / 128 = 128.
  // The cap at 255 covers mapped pixels whose colour exceeds their alpha. Alpha 0 has returned
  // already, so there is no division by zero.
  auto un = [a](uint32_t c) { return std::min<uint32_t>(255, (c * 255 + a / 2) / a); };
  return (a << 24) | (un((p >> 16) & 0xFF) << 16) | (un((p >> 8) & 0xFF) << 8) | un(p & 0xFF);
}

void TBitmap::SetPixel(int32_t AX, int32_t AY, TAlphaColor AColor)
{
  if (!FHandle.Context || AX < 0 || AY < 0 || AX >= FWidth || AY >= FHeight) return;
  const uint32_t a = AColor >> 24;
  // Premultiplies with rounding: 128 at alpha 128 gives (16384 + 127) / 255 = 64, which GetPixel
  // turns back into 128. At low alpha, different colours can share one stored value, so the round
  // trip is not always exact.
  auto pre = [a](uint32_t c) { return (c * a + 127) / 255; };
  *PixelAt(FHandle.Context, AX, AY) =
      (a << 24) | (pre((AColor >> 16) & 0xFF) << 16) | (pre((AColor >> 8) & 0xFF) << 8) | pre(AColor & 0xFF);
  QuartzBitmapInvalidate(&FHandle);
}

}  // namespace Fmx
