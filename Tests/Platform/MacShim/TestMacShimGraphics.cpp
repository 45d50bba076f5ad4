// The Core Graphics stand-in: orientation of bitmap and flipped contexts,
// images, blend modes, graphics state, limits and untrusted image data.
#include <gtest/gtest.h>

#include <cairo.h>

#include <cmath>
#include <cstring>
#include <string>

#include "Platform/Linux/QELImageCodecs_Linux.h"
#include "Platform/MacShim/MacShim.h"
#include "Platform/QELLimits.h"

namespace {

// A bitmap context of AW x AH pixels (owned memory) and its pixel reader.
struct TGraphicsBitmap {
  // Owned by this struct and released in the destructor. Mem reads through it without a null
  // check, so the context must have been created.
  CGContextRef Ctx = nullptr;
  TGraphicsBitmap(size_t AW, size_t AH)
  {
    CGColorSpaceRef cs = CGColorSpaceCreateDeviceRGB();
    // Null data and a row length of 0 leave the buffer and its stride to the context.
    Ctx = CGBitmapContextCreate(nullptr, AW, AH, 8, 0, cs, kCGImageAlphaPremultipliedLast);
    CGColorSpaceRelease(cs);
  }
  ~TGraphicsBitmap() { CGContextRelease(Ctx); }
  // Premultiplied 0xAARRGGBB at column AX of memory row ARow (0 = first).
  uint32_t Mem(size_t AX, size_t ARow) const
  {
    const auto* base = static_cast<const uint8_t*>(CGBitmapContextGetData(Ctx));
    uint32_t p;
    // The row offset uses the context's own stride, which may be longer than the width times 4.
    // memcpy reads the four bytes as one native word without alignment or aliasing trouble.
    std::memcpy(&p, base + ARow * CGBitmapContextGetBytesPerRow(Ctx) + AX * 4, 4);
    return p;
  }
};

TEST(MacShimGraphics, BitmapContextHasItsOriginBottomLeftAndRowsTopDownInMemory)
{
  TGraphicsBitmap b(8, 6);
  ASSERT_NE(b.Ctx, nullptr);
  EXPECT_EQ(CGBitmapContextGetWidth(b.Ctx), 8u);
  EXPECT_EQ(CGBitmapContextGetHeight(b.Ctx), 6u);
  // Eight pixels of 4 bytes need 32 bytes; padding beyond that is allowed.
  EXPECT_GE(CGBitmapContextGetBytesPerRow(b.Ctx), 32u);
  CGContextSetRGBFillColor(b.Ctx, 1, 0, 0, 1);
  CGContextFillRect(b.Ctx, CGRectMake(0, 0, 2, 1));  // user row y 0..1: bottom of the picture
  EXPECT_EQ(b.Mem(0, 5), 0xFFFF0000u);
  EXPECT_EQ(b.Mem(1, 5), 0xFFFF0000u);
  EXPECT_EQ(b.Mem(2, 5), 0u);
  EXPECT_EQ(b.Mem(0, 0), 0u);
  // The CTM stacks on the bitmap's own y-up space.
  CGContextTranslateCTM(b.Ctx, 4, 5);
  CGContextSetRGBFillColor(b.Ctx, 0, 0, 1, 1);
  // With the origin moved to (4, 5), the unit square covers user y 5 to 6. That is the top of the
  // six rows, so it lands in memory row 0, column 4.
  CGContextFillRect(b.Ctx, CGRectMake(0, 0, 1, 1));
  EXPECT_EQ(b.Mem(4, 0), 0xFF0000FFu);
}

TEST(MacShimGraphics, AFlippedContextHasItsOriginTopLeft)
{
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 8, 6);
  CGContextRef c = QELCGContextCreateFlipped(s, 8, 6);
  ASSERT_NE(c, nullptr);
  CGContextSetRGBFillColor(c, 0, 1, 0, 1);
  CGContextFillRect(c, CGRectMake(1, 0, 1, 1));
  // Cairo requires pending drawing to be flushed before the surface's bytes are read directly.
  QELCGContextFlush(c);
  const auto* row0 = reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(s));
  // Here y grows downwards like the memory rows, so the square at x 1, y 0 is the second pixel of
  // the first row.
  EXPECT_EQ(row0[1], 0xFF00FF00u);
  // No clip has been set, so the box is the whole surface in user units.
  const CGRect box = CGContextGetClipBoundingBox(c);
  EXPECT_DOUBLE_EQ(box.size.width, 8);
  EXPECT_DOUBLE_EQ(box.size.height, 6);
  CGContextRelease(c);
  // The test holds its own reference to the surface and drops it after the context that draws on
  // it.
  cairo_surface_destroy(s);
}

// An image keeps its first row on top of the rectangle in a bitmap context
// (maxY is up) and comes out upside down in a flipped one, as the original.
TEST(MacShimGraphics, ImagesPutTheirFirstRowAtTheRectanglesMaxY)
{
  TGraphicsBitmap src(2, 2);
  CGContextSetRGBFillColor(src.Ctx, 1, 0, 0, 1);
  // User y 1 to 2 is the upper row of this 2 x 2 bitmap and thus memory row 0, which becomes image
  // row 0.
  CGContextFillRect(src.Ctx, CGRectMake(0, 1, 2, 1));  // top half red
  CGImageRef img = CGBitmapContextCreateImage(src.Ctx);
  ASSERT_NE(img, nullptr);
  EXPECT_EQ(QELCGImageGetPixel(img, 0, 0), 0xFFFF0000u);
  EXPECT_EQ(QELCGImageGetPixel(img, 0, 1), 0u);

  TGraphicsBitmap dst(4, 4);
  // Without interpolation each source pixel becomes a hard-edged 2 x 2 block, so exact colours can
  // be compared.
  CGContextSetInterpolationQuality(dst.Ctx, kCGInterpolationNone);
  CGContextDrawImage(dst.Ctx, CGRectMake(0, 0, 4, 4), img);
  EXPECT_EQ(dst.Mem(1, 0), 0xFFFF0000u);  // top rows red, upright
  EXPECT_EQ(dst.Mem(1, 3), 0u);

  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 4, 4);
  CGContextRef flipped = QELCGContextCreateFlipped(s, 4, 4);
  CGContextSetInterpolationQuality(flipped, kCGInterpolationNone);
  CGContextDrawImage(flipped, CGRectMake(0, 0, 4, 4), img);
  QELCGContextFlush(flipped);
  const auto* px = reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(s));
  // Cairo gives the stride in bytes; dividing by 4 turns it into a step for the uint32_t pointer.
  const int stride = cairo_image_surface_get_stride(s) / 4;
  // The largest y is at the bottom of a flipped context, so the red row ends up in memory row 3
  // and the empty half in row 0.
  EXPECT_EQ(px[0], 0u);
  EXPECT_EQ(px[3 * stride], 0xFFFF0000u);
  CGContextRelease(flipped);
  cairo_surface_destroy(s);
  CGImageRelease(img);
}

// Blend mode 25 is Porter-Duff XOR: where both are opaque the result is
// transparent, elsewhere the painted colour shows.
TEST(MacShimGraphics, BlendModeXorIsPorterDuffXor)
{
  ASSERT_EQ(static_cast<int>(kCGBlendModeXOR), 25);
  TGraphicsBitmap b(4, 1);
  CGContextSetRGBFillColor(b.Ctx, 0, 0, 1, 1);
  CGContextFillRect(b.Ctx, CGRectMake(0, 0, 2, 1));
  CGContextSetBlendMode(b.Ctx, kCGBlendModeXOR);
  CGContextSetRGBFillColor(b.Ctx, 1, 0, 0, 1);
  // Blue covers columns 0 and 1, red covers 1 and 2. Only column 1 has both, and column 3 has
  // neither.
  CGContextFillRect(b.Ctx, CGRectMake(1, 0, 2, 1));
  EXPECT_EQ(b.Mem(0, 0), 0xFF0000FFu);
  EXPECT_EQ(b.Mem(1, 0), 0u);
  EXPECT_EQ(b.Mem(2, 0), 0xFFFF0000u);
  EXPECT_EQ(b.Mem(3, 0), 0u);
}

TEST(MacShimGraphics, RestoreBringsBackLineWidthBlendModeClipAndCTM)
{
  TGraphicsBitmap b(10, 10);
  CGContextSetLineWidth(b.Ctx, 3);
  // The width 3 set before this line is what the restore must bring back; the four changes after
  // it must all vanish.
  CGContextSaveGState(b.Ctx);
  CGContextSetLineWidth(b.Ctx, 7);
  CGContextSetBlendMode(b.Ctx, kCGBlendModeXOR);
  CGContextTranslateCTM(b.Ctx, 5, 5);
  CGContextClipToRect(b.Ctx, CGRectMake(0, 0, 1, 1));
  CGContextRestoreGState(b.Ctx);
  CGContextRestoreGState(b.Ctx);  // unbalanced: nothing happens
  EXPECT_DOUBLE_EQ(QELCGContextGetLineWidth(b.Ctx), 3);
  EXPECT_EQ(QELCGContextGetBlendMode(b.Ctx), kCGBlendModeNormal);
  // The CTM reads as the identity again, although y in a bitmap context runs against the order of
  // its memory rows.
  EXPECT_TRUE(CGAffineTransformEqualToTransform(CGContextGetCTM(b.Ctx), CGAffineTransformIdentity));
  CGContextSetRGBFillColor(b.Ctx, 0, 0, 0, 1);
  CGContextFillRect(b.Ctx, CGRectMake(0, 0, 10, 10));  // the clip is gone
  // These are opposite corners. A leftover clip of one unit at (5, 5) would have kept both clear.
  EXPECT_EQ(b.Mem(0, 0), 0xFF000000u);
  EXPECT_EQ(b.Mem(9, 9), 0xFF000000u);
}

TEST(MacShimGraphics, DashesLeaveGapsAndAnEmptyPatternIsSolid)
{
  TGraphicsBitmap b(20, 3);
  // Four units on and four off, starting at x 0, paint 0 to 4 and 8 to 12. Pixels 1 and 9 are
  // therefore inked and pixel 5 lies in a gap.
  const CGFloat dash[] = {4, 4};
  CGContextSetLineDash(b.Ctx, 0, dash, 2);
  CGContextSetLineWidth(b.Ctx, 1);
  CGContextSetRGBStrokeColor(b.Ctx, 0, 0, 0, 1);
  CGContextBeginPath(b.Ctx);
  // A line of width 1 centred on y 1.5 covers the middle row exactly, so alpha is the full 255 and
  // not a blend over two rows.
  CGContextMoveToPoint(b.Ctx, 0, 1.5);
  CGContextAddLineToPoint(b.Ctx, 16, 1.5);
  CGContextStrokePath(b.Ctx);
  EXPECT_EQ(b.Mem(1, 1) >> 24, 255u);
  EXPECT_EQ(b.Mem(5, 1) >> 24, 0u);
  EXPECT_EQ(b.Mem(9, 1) >> 24, 255u);
  const CGFloat bad[] = {-1, 2};
  // A pattern with a negative length does not leave the earlier 4, 4 dashes in force: the stroke
  // comes out solid.
  CGContextSetLineDash(b.Ctx, 0, bad, 2);
  CGContextBeginPath(b.Ctx);
  CGContextMoveToPoint(b.Ctx, 0, 0.5);
  CGContextAddLineToPoint(b.Ctx, 16, 0.5);
  CGContextStrokePath(b.Ctx);
  // User y 0.5 is the bottom row, memory row 2. Column 5 was a gap in the dashed line and is inked
  // here.
  EXPECT_EQ(b.Mem(5, 2) >> 24, 255u);
}

TEST(MacShimGraphics, AffineTransformsComposeAsTheOriginal)
{
  // Scale and Translate apply the new step to the point before the transform they are given. In
  // the first row (1, 1) is scaled to (2, 3) and then moved to (12, 23); in the second it is moved
  // to (11, 21) and then scaled to (22, 63). Concat applies its first argument first: (1, 1)
  // becomes (2, 2), then (3, 2).
  struct Case {
    const char* Name;
    CGAffineTransform T;
    CGPoint In, Out;
  } cases[] = {
      {"translate then scale", CGAffineTransformScale(CGAffineTransformMakeTranslation(10, 20), 2, 3), {1, 1}, {12, 23}},
      {"scale then translate", CGAffineTransformTranslate(CGAffineTransformMakeScale(2, 3), 10, 20), {1, 1}, {22, 63}},
      {"concat: first, then second", CGAffineTransformConcat(CGAffineTransformMakeScale(2, 2), CGAffineTransformMakeTranslation(1, 0)), {1, 1}, {3, 2}},
      {"rotation by 90 degrees", CGAffineTransformMakeRotation(M_PI / 2), {1, 0}, {0, 1}},
      {"inverse", CGAffineTransformInvert(CGAffineTransformMake(2, 0, 0, 4, 6, 8)), {8, 12}, {1, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    const CGPoint p = CGPointApplyAffineTransform(c.In, c.T);
    // The tolerance is needed because the cosine of M_PI / 2 is not exactly 0 in floating point.
    EXPECT_NEAR(p.x, c.Out.x, 1e-9);
    EXPECT_NEAR(p.y, c.Out.y, 1e-9);
  }
}

TEST(MacShimGraphics, BitmapContextsOutsideTheLimitsAreRefusedWithoutMemory)
{
  CGColorSpaceRef cs = CGColorSpaceCreateDeviceRGB();
  // The third row has more than a billion pixels although each side is shorter than 32768. In the
  // last row ten pixels of 4 bytes need 40 bytes, and only 12 are offered.
  struct Case {
    size_t W, H, Bpc, Bpr;
    uint32_t Info;
  } cases[] = {
      {0, 0, 8, 0, kCGImageAlphaPremultipliedLast},
      {100000, 100000, 8, 0, kCGImageAlphaPremultipliedLast},
      {32767, 32767, 8, 0, kCGImageAlphaPremultipliedLast},  // side fits, pixel count does not
      {10, 10, 16, 0, kCGImageAlphaPremultipliedLast},
      {10, 10, 8, 0, kCGImageAlphaLast},                      // straight alpha: not a bitmap context kind
      {10, 10, 8, 12, kCGImageAlphaPremultipliedLast},        // rows shorter than the pixels
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.W) + "x" + std::to_string(c.H));
    EXPECT_EQ(CGBitmapContextCreate(nullptr, c.W, c.H, c.Bpc, c.Bpr, cs, c.Info), nullptr);
  }
  CGColorSpaceRelease(cs);
  // Functions handed the missing context do nothing.
  CGContextFillRect(nullptr, CGRectMake(0, 0, 1, 1));
  // For the drawing calls, getting past them without a crash is the test; only the image call has
  // a result to compare.
  CTLineDraw(nullptr, nullptr);
  EXPECT_EQ(CGBitmapContextCreateImage(nullptr), nullptr);
}

TEST(MacShimGraphics, NonFiniteAndDegenerateInputDrawsNothingAndKeepsTheContextUsable)
{
  TGraphicsBitmap b(4, 4);
  CGContextSetRGBFillColor(b.Ctx, 0, 0, 0, 1);
  CGContextFillRect(b.Ctx, CGRectMake(NAN, 0, 2, 2));
  CGContextFillEllipseInRect(b.Ctx, CGRectMake(0, 0, 0, 3));
  // The zero scale below cannot be undone by another scale, so only this saved state leads back to
  // a usable CTM.
  CGContextSaveGState(b.Ctx);
  CGContextScaleCTM(b.Ctx, 0, 1);  // not invertible
  CGContextFillRect(b.Ctx, CGRectMake(0, 0, 4, 4));
  CGContextRestoreGState(b.Ctx);
  EXPECT_EQ(b.Mem(1, 1), 0u);
  // A cairo context that has entered an error state ignores further drawing, so this ordinary fill
  // shows that none of the inputs above caused one.
  CGContextFillRect(b.Ctx, CGRectMake(0, 0, 4, 4));
  EXPECT_EQ(b.Mem(1, 1), 0xFF000000u);
}

TEST(MacShimGraphics, PngAndJpegDataDecodeAndBrokenDataGivesNil)
{
  TQELRawImage raw;
  raw.Width = 3;
  raw.Height = 2;
  // Straight RGBA, row by row: red, green and blue, then a clear pixel, an opaque dark one and
  // white at alpha 128.
  raw.Pixels = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 0, 0, 0, 0, 10, 20, 30, 255, 255, 255, 255, 128};
  const std::string png = EncodePNG(raw);
  const std::string jpeg = EncodeJPEG(raw, 95);
  // No release callback is given: the bytes still belong to the string, which has to outlive the
  // provider.
  CGDataProviderRef p = CGDataProviderCreateWithData(nullptr, png.data(), png.size(), nullptr);
  CGImageRef img = CGImageCreateWithPNGDataProvider(p, nullptr, false, kCGRenderingIntentDefault);
  ASSERT_NE(img, nullptr);
  EXPECT_EQ(CGImageGetWidth(img), 3u);
  EXPECT_EQ(CGImageGetHeight(img), 2u);
  EXPECT_EQ(QELCGImageGetPixel(img, 0, 0), 0xFFFF0000u);
  EXPECT_EQ(QELCGImageGetPixel(img, 2, 0), 0xFF0000FFu);
  EXPECT_EQ(QELCGImageGetPixel(img, 0, 1), 0u);
  // Only the alpha byte of the half-transparent white pixel is compared.
  EXPECT_EQ(QELCGImageGetPixel(img, 2, 1) >> 24, 128u);
  // The rectangle asks for five columns from column 1, but the image ends after column 2. The part
  // is cut to a width of 2 and begins with the green pixel.
  CGImageRef part = CGImageCreateWithImageInRect(img, CGRectMake(1, 0, 5, 1));
  ASSERT_NE(part, nullptr);
  EXPECT_EQ(CGImageGetWidth(part), 2u);
  EXPECT_EQ(QELCGImageGetPixel(part, 0, 0), 0xFF00FF00u);
  // A rectangle wholly outside the image gives null, not an empty image.
  EXPECT_EQ(CGImageCreateWithImageInRect(img, CGRectMake(5, 5, 1, 1)), nullptr);
  CGImageRelease(part);
  CGImageRelease(img);
  CGDataProviderRelease(p);

  p = CGDataProviderCreateWithData(nullptr, jpeg.data(), jpeg.size(), nullptr);
  img = CGImageCreateWithJPEGDataProvider(p, nullptr, false, kCGRenderingIntentDefault);
  ASSERT_NE(img, nullptr);
  // JPEG is lossy and has no alpha, so the size is checked and the pixels are not.
  EXPECT_EQ(CGImageGetWidth(img), 3u);
  CGImageRelease(img);
  CGDataProviderRelease(p);

  // Half a PNG, the first four bytes of a JPEG, a PNG signature with nothing after it, and 100
  // zero bytes. Each goes to both decoders, so each also meets data of a foreign kind.
  const std::string broken[] = {png.substr(0, png.size() / 2), jpeg.substr(0, 4), std::string("\x89PNG\r\n\x1a\n", 8),
                                std::string(100, '\0')};
  for (const std::string& bytes : broken) {
    CGDataProviderRef bp = CGDataProviderCreateWithData(nullptr, bytes.data(), bytes.size(), nullptr);
    EXPECT_EQ(CGImageCreateWithPNGDataProvider(bp, nullptr, false, kCGRenderingIntentDefault), nullptr);
    EXPECT_EQ(CGImageCreateWithJPEGDataProvider(bp, nullptr, false, kCGRenderingIntentDefault), nullptr);
    CGDataProviderRelease(bp);
  }
}

}  // namespace
