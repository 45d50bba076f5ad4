// Core Graphics stand-in over Cairo: colours, bitmap contexts, images and a
// graphics state with transform, paths, fills, strokes, dashes, clipping,
// blend modes and text positioning.
//
// Coordinates. A context's user space starts as the context defines it:
//  - a bitmap context (CGBitmapContextCreate) has its origin at the bottom
//    left and y growing upwards; its memory holds the rows top-down, so
//    user-space row y = 0 is the last row in memory;
//  - a flipped context (QELCGContextCreateFlipped, the window port and the
//    print context of PrintCore.h) has its origin at the top left and y
//    growing downwards, as a toolkit canvas has.
// The current transformation matrix (CTM) is applied on top of that.
//
// Images. CGContextDrawImage places an image so that its first row lies at
// the top of the rectangle in user space (maxY): in a bitmap context images
// come out upright, in a flipped context upside down unless the caller
// flips the CTM first, exactly as the original behaves.
//
// Pixels. Bitmap contexts and images keep 32-bit premultiplied pixels in the
// host's word order 0xAARRGGBB (Cairo's ARGB32; on little-endian bytes B, G,
// R, A). The alpha-info part of the bitmap info decides only whether alpha
// counts (kCGImageAlphaNone* ignore it); the byte-order flag is accepted and
// ignored.
//
// Untrusted sizes: a bitmap context or image beyond the library's limits
// (Platform/QELLimits.h: ImagePixels, ImageSide) is refused (nil), before
// any memory is taken. Functions given a nil context do nothing.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Platform/MacShim/CoreFoundation.h"

typedef double CGFloat;

struct CGPoint {
  CGFloat x;
  CGFloat y;
};
struct CGSize {
  CGFloat width;
  CGFloat height;
};
struct CGRect {
  CGPoint origin;
  CGSize size;
};
inline CGPoint CGPointMake(CGFloat AX, CGFloat AY) { return CGPoint{AX, AY}; }
inline CGSize CGSizeMake(CGFloat AW, CGFloat AH) { return CGSize{AW, AH}; }
inline CGRect CGRectMake(CGFloat AX, CGFloat AY, CGFloat AW, CGFloat AH) { return CGRect{{AX, AY}, {AW, AH}}; }

// x' = a x + c y + tx, y' = b x + d y + ty.
struct CGAffineTransform {
  CGFloat a, b, c, d, tx, ty;
};
extern const CGAffineTransform CGAffineTransformIdentity;
CGAffineTransform CGAffineTransformMake(CGFloat a, CGFloat b, CGFloat c, CGFloat d, CGFloat tx, CGFloat ty);
CGAffineTransform CGAffineTransformMakeScale(CGFloat sx, CGFloat sy);
CGAffineTransform CGAffineTransformMakeTranslation(CGFloat tx, CGFloat ty);
// AAngle in radians, counter-clockwise in a y-up space.
CGAffineTransform CGAffineTransformMakeRotation(CGFloat AAngle);
// T' = transformation(...) followed by T, as the original defines them.
CGAffineTransform CGAffineTransformTranslate(CGAffineTransform T, CGFloat tx, CGFloat ty);
CGAffineTransform CGAffineTransformScale(CGAffineTransform T, CGFloat sx, CGFloat sy);
CGAffineTransform CGAffineTransformRotate(CGAffineTransform T, CGFloat AAngle);
// T1 followed by T2.
CGAffineTransform CGAffineTransformConcat(CGAffineTransform T1, CGAffineTransform T2);
// T itself when it cannot be inverted.
CGAffineTransform CGAffineTransformInvert(CGAffineTransform T);
bool CGAffineTransformEqualToTransform(CGAffineTransform T1, CGAffineTransform T2);
CGPoint CGPointApplyAffineTransform(CGPoint P, CGAffineTransform T);

typedef struct CGContext* CGContextRef;
typedef struct CGColorSpace* CGColorSpaceRef;
typedef struct CGColor* CGColorRef;
typedef struct CGImage* CGImageRef;
typedef struct CGDataProvider* CGDataProviderRef;

// ---- Colour spaces and colours --------------------------------------------
CGColorSpaceRef CGColorSpaceCreateDeviceRGB();
void CGColorSpaceRelease(CGColorSpaceRef ASpace);
// AComponents: r, g, b, a in 0..1 (clamped).
CGColorRef CGColorCreate(CGColorSpaceRef ASpace, const CGFloat* AComponents);
CGColorRef CGColorCreateGenericRGB(CGFloat r, CGFloat g, CGFloat b, CGFloat a);
void CGColorRelease(CGColorRef AColor);
CGColorRef CGColorRetain(CGColorRef AColor);
// 4.
size_t CGColorGetNumberOfComponents(CGColorRef AColor);
// r, g, b, a, kept by the colour.
const CGFloat* CGColorGetComponents(CGColorRef AColor);

// ---- Bitmap contexts -------------------------------------------------------
enum CGImageAlphaInfo : uint32_t {
  kCGImageAlphaNone = 0,
  kCGImageAlphaPremultipliedLast = 1,
  kCGImageAlphaPremultipliedFirst = 2,
  kCGImageAlphaLast = 3,
  kCGImageAlphaFirst = 4,
  kCGImageAlphaNoneSkipLast = 5,
  kCGImageAlphaNoneSkipFirst = 6,
  kCGImageAlphaOnly = 7
};
typedef uint32_t CGBitmapInfo;
inline constexpr CGBitmapInfo kCGBitmapAlphaInfoMask = 0x1F;
inline constexpr CGBitmapInfo kCGBitmapByteOrderDefault = 0;
inline constexpr CGBitmapInfo kCGBitmapByteOrder32Little = 2u << 12;
inline constexpr CGBitmapInfo kCGBitmapByteOrder32Big = 4u << 12;

// A bitmap context of AWidth x AHeight pixels, all transparent black.
// ABitsPerComponent must be 8; the alpha info must be one of the premultiplied
// or skip kinds (not Last/First/Only). AData nil: the context owns its memory
// and ABytesPerRow may be 0 (chosen by the stand-in, a multiple of 4 x width).
// AData given: it must hold AHeight rows of ABytesPerRow bytes (>= 4 x width,
// a multiple of 4) and outlive the context. Nil for a zero or negative size,
// a size beyond the limits, or any other parameter the stand-in does not
// support.
CGContextRef CGBitmapContextCreate(void* AData, size_t AWidth, size_t AHeight, size_t ABitsPerComponent,
                                   size_t ABytesPerRow, CGColorSpaceRef ASpace, uint32_t ABitmapInfo);
// Pixel memory (rows top-down); nil for a context that is not a bitmap.
void* CGBitmapContextGetData(CGContextRef AContext);
size_t CGBitmapContextGetWidth(CGContextRef AContext);
size_t CGBitmapContextGetHeight(CGContextRef AContext);
size_t CGBitmapContextGetBytesPerRow(CGContextRef AContext);
CGBitmapInfo CGBitmapContextGetBitmapInfo(CGContextRef AContext);
// A snapshot of the pixels (copied now); nil for a context that is not a
// bitmap.
CGImageRef CGBitmapContextCreateImage(CGContextRef AContext);

CGContextRef CGContextRetain(CGContextRef AContext);
void CGContextRelease(CGContextRef AContext);

// ---- Graphics state --------------------------------------------------------
// Saves CTM, clip, colours, line width, cap, join, dash, blend mode, alpha,
// interpolation quality, antialiasing and text drawing mode. The text
// matrix, the text position and the current path are not part of it.
void CGContextSaveGState(CGContextRef AContext);
// Unbalanced restores do nothing.
void CGContextRestoreGState(CGContextRef AContext);

void CGContextScaleCTM(CGContextRef AContext, CGFloat sx, CGFloat sy);
void CGContextTranslateCTM(CGContextRef AContext, CGFloat tx, CGFloat ty);
void CGContextRotateCTM(CGContextRef AContext, CGFloat AAngle);
void CGContextConcatCTM(CGContextRef AContext, CGAffineTransform T);
// The transform on top of the context's own user space (identity at first,
// for bitmap and flipped contexts alike).
CGAffineTransform CGContextGetCTM(CGContextRef AContext);

// ---- Paths -----------------------------------------------------------------
// Points are in user space at the time they are added.
void CGContextBeginPath(CGContextRef AContext);
void CGContextMoveToPoint(CGContextRef AContext, CGFloat x, CGFloat y);
void CGContextAddLineToPoint(CGContextRef AContext, CGFloat x, CGFloat y);
void CGContextAddCurveToPoint(CGContextRef AContext, CGFloat cp1x, CGFloat cp1y, CGFloat cp2x, CGFloat cp2y,
                              CGFloat x, CGFloat y);
void CGContextAddQuadCurveToPoint(CGContextRef AContext, CGFloat cpx, CGFloat cpy, CGFloat x, CGFloat y);
// Arc about (x, y) from AStartAngle to AEndAngle (radians); AClockwise = 1
// runs clockwise in a y-up space.
void CGContextAddArc(CGContextRef AContext, CGFloat x, CGFloat y, CGFloat ARadius, CGFloat AStartAngle,
                     CGFloat AEndAngle, int AClockwise);
void CGContextClosePath(CGContextRef AContext);
void CGContextAddRect(CGContextRef AContext, CGRect ARect);
void CGContextAddEllipseInRect(CGContextRef AContext, CGRect ARect);
bool CGContextIsPathEmpty(CGContextRef AContext);
// The current point of the path in user space; (0, 0) without one.
CGPoint CGContextGetPathCurrentPoint(CGContextRef AContext);

enum CGPathDrawingMode : int32_t { kCGPathFill, kCGPathEOFill, kCGPathStroke, kCGPathFillStroke, kCGPathEOFillStroke };
// Painting consumes the current path.
void CGContextDrawPath(CGContextRef AContext, CGPathDrawingMode AMode);
void CGContextFillPath(CGContextRef AContext);
void CGContextEOFillPath(CGContextRef AContext);
void CGContextStrokePath(CGContextRef AContext);
// The rectangle functions leave the current path alone.
void CGContextFillRect(CGContextRef AContext, CGRect ARect);
void CGContextStrokeRect(CGContextRef AContext, CGRect ARect);
// Makes the rectangle transparent black.
void CGContextClearRect(CGContextRef AContext, CGRect ARect);
void CGContextFillEllipseInRect(CGContextRef AContext, CGRect ARect);
void CGContextStrokeEllipseInRect(CGContextRef AContext, CGRect ARect);

// ---- Paint settings --------------------------------------------------------
void CGContextSetRGBFillColor(CGContextRef AContext, CGFloat r, CGFloat g, CGFloat b, CGFloat a);
void CGContextSetRGBStrokeColor(CGContextRef AContext, CGFloat r, CGFloat g, CGFloat b, CGFloat a);
void CGContextSetFillColorWithColor(CGContextRef AContext, CGColorRef AColor);
void CGContextSetStrokeColorWithColor(CGContextRef AContext, CGColorRef AColor);
// Global alpha 0..1 for everything painted.
void CGContextSetAlpha(CGContextRef AContext, CGFloat AAlpha);
// In user-space units; 1.0 at first.
void CGContextSetLineWidth(CGContextRef AContext, CGFloat AWidth);
// The line width of the current graphics state.
CGFloat QELCGContextGetLineWidth(CGContextRef AContext);
enum CGLineCap : int32_t { kCGLineCapButt, kCGLineCapRound, kCGLineCapSquare };
enum CGLineJoin : int32_t { kCGLineJoinMiter, kCGLineJoinRound, kCGLineJoinBevel };
void CGContextSetLineCap(CGContextRef AContext, CGLineCap ACap);
void CGContextSetLineJoin(CGContextRef AContext, CGLineJoin AJoin);
void CGContextSetMiterLimit(CGContextRef AContext, CGFloat ALimit);
// ACount lengths (dash, gap, ...) starting APhase into the pattern; ACount 0
// or nil lengths: solid. Negative lengths or an all-zero pattern: solid.
void CGContextSetLineDash(CGContextRef AContext, CGFloat APhase, const CGFloat* ALengths, size_t ACount);

enum CGBlendMode : int32_t {
  kCGBlendModeNormal = 0,
  kCGBlendModeMultiply,
  kCGBlendModeScreen,
  kCGBlendModeOverlay,
  kCGBlendModeDarken,
  kCGBlendModeLighten,
  kCGBlendModeColorDodge,
  kCGBlendModeColorBurn,
  kCGBlendModeSoftLight,
  kCGBlendModeHardLight,
  kCGBlendModeDifference,
  kCGBlendModeExclusion,
  kCGBlendModeHue,
  kCGBlendModeSaturation,
  kCGBlendModeColor,
  kCGBlendModeLuminosity,
  kCGBlendModeClear,
  kCGBlendModeCopy,
  kCGBlendModeSourceIn,
  kCGBlendModeSourceOut,
  kCGBlendModeSourceAtop,
  kCGBlendModeDestinationOver,
  kCGBlendModeDestinationIn,
  kCGBlendModeDestinationOut,
  kCGBlendModeDestinationAtop,
  kCGBlendModeXOR,  // 25: Porter-Duff XOR (R = S (1 - Da) + D (1 - Sa))
  kCGBlendModePlusDarker,
  kCGBlendModePlusLighter
};
// Unknown values act as kCGBlendModeNormal.
void CGContextSetBlendMode(CGContextRef AContext, CGBlendMode AMode);
CGBlendMode QELCGContextGetBlendMode(CGContextRef AContext);

enum CGInterpolationQuality : int32_t {
  kCGInterpolationDefault = 0,
  kCGInterpolationNone = 1,
  kCGInterpolationLow = 2,
  kCGInterpolationHigh = 3,
  kCGInterpolationMedium = 4
};
void CGContextSetInterpolationQuality(CGContextRef AContext, CGInterpolationQuality AQuality);
CGInterpolationQuality CGContextGetInterpolationQuality(CGContextRef AContext);
void CGContextSetShouldAntialias(CGContextRef AContext, bool AValue);

// ---- Clipping --------------------------------------------------------------
// Intersect the clip with the rectangle / the current path (consumed).
void CGContextClipToRect(CGContextRef AContext, CGRect ARect);
void CGContextClip(CGContextRef AContext);
void CGContextEOClip(CGContextRef AContext);
// The clip's bounding box in user space.
CGRect CGContextGetClipBoundingBox(CGContextRef AContext);

// ---- Text positioning (drawing: CTLineDraw in CoreText.h) -----------------
enum CGTextDrawingMode : int32_t {
  kCGTextFill,
  kCGTextStroke,
  kCGTextFillStroke,
  kCGTextInvisible,  // glyphs are not painted; the text position still advances
  kCGTextFillClip,
  kCGTextStrokeClip,
  kCGTextFillStrokeClip,
  kCGTextClip
};
// The text matrix maps text space to user space; its tx, ty are the text
// position. Identity in a new context.
void CGContextSetTextMatrix(CGContextRef AContext, CGAffineTransform T);
CGAffineTransform CGContextGetTextMatrix(CGContextRef AContext);
void CGContextSetTextPosition(CGContextRef AContext, CGFloat x, CGFloat y);
CGPoint CGContextGetTextPosition(CGContextRef AContext);
void CGContextSetTextDrawingMode(CGContextRef AContext, CGTextDrawingMode AMode);

// ---- Images ----------------------------------------------------------------
typedef void (*CGDataProviderReleaseDataCallback)(void* AInfo, const void* AData, size_t ASize);
// A provider over ASize bytes at AData; the bytes are copied, so the release
// callback (may be nil) is called before this function returns.
CGDataProviderRef CGDataProviderCreateWithData(void* AInfo, const void* AData, size_t ASize,
                                               CGDataProviderReleaseDataCallback ARelease);
CGDataProviderRef CGDataProviderCreateWithCFData(CFDataRef AData);
void CGDataProviderRelease(CGDataProviderRef AProvider);

enum CGColorRenderingIntent : int32_t {
  kCGRenderingIntentDefault,
  kCGRenderingIntentAbsoluteColorimetric,
  kCGRenderingIntentRelativeColorimetric,
  kCGRenderingIntentPerceptual,
  kCGRenderingIntentSaturation
};
// Decoded PNG / JPEG; nil for data that is not a valid image of that kind or
// exceeds the limits (never raises). ADecode and the intent are ignored.
CGImageRef CGImageCreateWithPNGDataProvider(CGDataProviderRef AProvider, const CGFloat* ADecode,
                                            bool AShouldInterpolate, CGColorRenderingIntent AIntent);
CGImageRef CGImageCreateWithJPEGDataProvider(CGDataProviderRef AProvider, const CGFloat* ADecode,
                                             bool AShouldInterpolate, CGColorRenderingIntent AIntent);
// Raw pixels: 8 bits per component, 32 bits per pixel, premultiplied or
// skip alpha as for bitmap contexts (host word order 0xAARRGGBB); the
// provider must hold AHeight rows of ABytesPerRow bytes. Nil otherwise.
CGImageRef CGImageCreate(size_t AWidth, size_t AHeight, size_t ABitsPerComponent, size_t ABitsPerPixel,
                         size_t ABytesPerRow, CGColorSpaceRef ASpace, CGBitmapInfo ABitmapInfo,
                         CGDataProviderRef AProvider, const CGFloat* ADecode, bool AShouldInterpolate,
                         CGColorRenderingIntent AIntent);
// The part of AImage inside ARect (pixel units, origin top-left of the image,
// rounded outwards and clipped to the image); nil when nothing is left.
CGImageRef CGImageCreateWithImageInRect(CGImageRef AImage, CGRect ARect);
size_t CGImageGetWidth(CGImageRef AImage);
size_t CGImageGetHeight(CGImageRef AImage);
CGImageRef CGImageRetain(CGImageRef AImage);
void CGImageRelease(CGImageRef AImage);
// Scales the whole image into ARect; its first row lies at ARect's maxY.
void CGContextDrawImage(CGContextRef AContext, CGRect ARect, CGImageRef AImage);

// ---- Stand-in extras (not in the original) -------------------------------
typedef struct _cairo_surface cairo_surface_t;

// A context whose user space has its origin at the top left and y growing
// downwards (as a window port or a toolkit canvas), drawing onto ASurface
// (any Cairo surface: image, PDF ...; referenced while the context lives).
// AWidth x AHeight is the size in user units the context reports through
// CGContextGetClipBoundingBox. Nil for a nil or failed surface.
CGContextRef QELCGContextCreateFlipped(cairo_surface_t* ASurface, CGFloat AWidth, CGFloat AHeight);
// The Cairo surface a context draws onto (borrowed).
cairo_surface_t* QELCGContextGetSurface(CGContextRef AContext);
// Finishes pending drawing of the context onto its surface.
void QELCGContextFlush(CGContextRef AContext);
// Writes the image as a PNG file (rows in the image's own order, first row
// on top) through WriteFileAtomic; false on failure, the old file whole.
bool QELCGImageWritePNG(CGImageRef AImage, const char* APath);
// The pixel of an image at column AX, row AY (0: first row) as straight
// 0xAARRGGBB; 0 outside the image.
uint32_t QELCGImageGetPixel(CGImageRef AImage, size_t AX, size_t AY);
