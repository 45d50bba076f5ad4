/*
 * Draws Quartz-style calls with cairo. A context pairs a cairo_t with a graphics state G: colours,
 * alpha, blend mode, line width and CTM live in G and reach cairo just before painting or through
 * ApplyCTM, while path, clip, dash, caps and joins live in cairo alone. Drawing passes CGUsable,
 * then a step that sets source and operator, then a fill, stroke or paint. Images hold
 * premultiplied 32-bit pixels and get a cairo surface on first use. Saving and restoring moves G
 * and cairo's own state together, so the two must stay in step.
 */
#include "Platform/MacShim/CoreGraphics.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "Platform/Linux/QELImageCodecs_Linux.h"
#include "Platform/MacShim/MacShimObjects.h"
#include "Platform/QELLimits.h"

namespace {

bool CGFinite(CGFloat A) { return std::isfinite(A); }
bool CGFinite(CGFloat A, CGFloat B) { return std::isfinite(A) && std::isfinite(B); }
bool CGFiniteRect(const CGRect& R)
{
  return CGFinite(R.origin.x, R.origin.y) && CGFinite(R.size.width, R.size.height);
}

// Infinity and NaN both become 0, not the nearer end, so colours and alpha stored through here lie
// within 0..1.
CGFloat CGClamp01(CGFloat A) { return std::isfinite(A) ? std::clamp(A, 0.0, 1.0) : 0.0; }

cairo_matrix_t CGToCairo(const CGAffineTransform& T)
{
  cairo_matrix_t m;
  // Both libraries use x' = a*x + c*y + tx and y' = b*x + d*y + ty, so the six numbers pass over
  // in the same order.
  cairo_matrix_init(&m, T.a, T.b, T.c, T.d, T.tx, T.ty);
  return m;
}

// The context can take drawing: it exists, Cairo is healthy and the
// transform can be inverted (a degenerate CTM draws nothing, as in the
// original).
bool CGUsable(CGContextRef C)
{
  if (!C || !C->Cr || cairo_status(C->Cr) != CAIRO_STATUS_SUCCESS) return false;
  const CGAffineTransform& t = C->G.CTM;
  const double det = t.a * t.d - t.b * t.c;
  return std::isfinite(det) && det != 0 && std::isfinite(t.tx) && std::isfinite(t.ty);
}

// Runs AFunc with the current path put aside, so that the rectangle
// functions leave it alone.
template <class F>
void CGWithPathAside(CGContextRef C, F AFunc)
{
  // Cairo's save and restore do not cover the path, hence the copy. It is in user coordinates, so
  // AFunc must leave the matrix as it found it, or the path would come back elsewhere.
  cairo_path_t* saved = cairo_copy_path(C->Cr);
  cairo_new_path(C->Cr);
  AFunc();
  cairo_new_path(C->Cr);
  if (saved) {
    if (saved->status == CAIRO_STATUS_SUCCESS) cairo_append_path(C->Cr, saved);
    cairo_path_destroy(saved);
  }
}

bool CGUnbounded(CGBlendMode AMode)
{
  // With cairo's IN, OUT, DEST_IN and DEST_ATOP a plain fill also changes pixels outside the
  // shape. CGFillCurrent sends these modes, and clear and copy with them, through a clip.
  switch (AMode) {
    case kCGBlendModeClear:
    case kCGBlendModeCopy:
    case kCGBlendModeSourceIn:
    case kCGBlendModeSourceOut:
    case kCGBlendModeDestinationIn:
    case kCGBlendModeDestinationAtop:
      return true;
    default:
      return false;
  }
}

// Fills the current path (kept when APreserve); unbounded operators act
// only inside the path, as the original's do.
void CGFillCurrent(CGContextRef C, bool AEvenOdd, bool APreserve)
{
  cairo_t* cr = C->Cr;
  qelmac::PrepareFill(C);
  cairo_set_fill_rule(cr, AEvenOdd ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
  if (CGUnbounded(C->G.Blend)) {
    cairo_save(cr);
    // The path becomes a clip and the paint covers just that area. The restore lifts the clip but
    // leaves the path, which is why it is dropped separately.
    cairo_clip_preserve(cr);
    cairo_paint(cr);
    cairo_restore(cr);
    if (!APreserve) cairo_new_path(cr);
  } else if (APreserve) {
    cairo_fill_preserve(cr);
  } else {
    cairo_fill(cr);
  }
}

void CGStrokeCurrent(CGContextRef C)
{
  cairo_t* cr = C->Cr;
  qelmac::PrepareStroke(C);
  double w = C->G.LineWidth;
  if (!(w > 0)) {
    // Width 0: the thinnest line the device shows (one device pixel).
    double dx = 1, dy = 0;
    // Asks how long one device pixel is in user units: under a scale of 2 the vector (1, 0)
    // becomes (0.5, 0) and w is 0.5. Doing this at stroke time takes the current matrix into
    // account.
    cairo_device_to_user_distance(cr, &dx, &dy);
    w = std::hypot(dx, dy);
  }
  cairo_set_line_width(cr, w);
  cairo_stroke(cr);
}

void CGDrawCurrent(CGContextRef C, CGPathDrawingMode AMode)
{
  // The fill comes first and keeps the path, then the stroke paints over its edge and uses it up.
  // Whatever the mode, the path is empty afterwards; an unknown one paints nothing.
  switch (AMode) {
    case kCGPathFill:
    case kCGPathEOFill:
      CGFillCurrent(C, AMode == kCGPathEOFill, false);
      break;
    case kCGPathStroke:
      CGStrokeCurrent(C);
      break;
    case kCGPathFillStroke:
    case kCGPathEOFillStroke:
      CGFillCurrent(C, AMode == kCGPathEOFillStroke, true);
      CGStrokeCurrent(C);
      break;
    default:
      cairo_new_path(C->Cr);
  }
}

void CGAddEllipse(cairo_t* cr, const CGRect& R)
{
  // A zero side would make the scale below singular and put the cairo context into a lasting error
  // state.
  if (R.size.width == 0 || R.size.height == 0) return;
  cairo_save(cr);
  // A unit circle is stretched to the rectangle: {10, 20, 40, 20} gives the centre (30, 30) and
  // the factors 20 and 10. The matrix is restored before a stroke, so the pen is not stretched
  // along with the shape.
  cairo_translate(cr, R.origin.x + R.size.width / 2, R.origin.y + R.size.height / 2);
  cairo_scale(cr, R.size.width / 2, R.size.height / 2);
  // Without a new sub-path cairo would draw a line from an existing current point to the start of
  // the arc.
  cairo_new_sub_path(cr);
  cairo_arc(cr, 0, 0, 1, 0, 2 * M_PI);
  cairo_close_path(cr);
  cairo_restore(cr);
}

bool CGImageSizeOk(size_t AWidth, size_t AHeight)
{
  const int64_t side = QELLimit(TQELLimit::ImageSide);
  const int64_t pixels = QELLimit(TQELLimit::ImagePixels);
  if (AWidth == 0 || AHeight == 0) return false;
  if (AWidth > static_cast<size_t>(side) || AHeight > static_cast<size_t>(side)) {
    QELLimitHit(TQELLimit::ImageSide);
    return false;
  }
  if (static_cast<uint64_t>(AWidth) * AHeight > static_cast<uint64_t>(pixels)) {
    QELLimitHit(TQELLimit::ImagePixels);
    return false;
  }
  return true;
}

bool CGAlphaKnown(uint32_t AInfo, bool& AHasAlpha)
{
  // The alpha bits decide: premultiplied alpha counts, skipped or absent alpha means opaque. Other
  // values are refused and leave AHasAlpha as the caller set it.
  switch (AInfo & kCGBitmapAlphaInfoMask) {
    case kCGImageAlphaPremultipliedLast:
    case kCGImageAlphaPremultipliedFirst:
      AHasAlpha = true;
      return true;
    case kCGImageAlphaNoneSkipLast:
    case kCGImageAlphaNoneSkipFirst:
    case kCGImageAlphaNone:
      AHasAlpha = false;
      return true;
    default:
      return false;
  }
}

CGImageRef CGImageFromRaw(TQELRawImage& ARaw)
{
  const size_t w = static_cast<size_t>(ARaw.Width), h = static_cast<size_t>(ARaw.Height);
  if (!CGImageSizeOk(w, h) || ARaw.Pixels.size() < w * h * 4) return nullptr;
  auto* img = new CGImage;
  img->Width = w;
  img->Height = h;
  img->Pixels.resize(w * h);
  const uint8_t* p = ARaw.Pixels.data();
  bool anyAlpha = false;
  for (size_t i = 0; i < w * h; ++i, p += 4) {
    uint32_t r = p[0], g = p[1], b = p[2];
    const uint32_t a = p[3];
    // Straight colours are premultiplied, rounding to nearest: red 200 at alpha 128 gives (25600 +
    // 127) / 255 = 100. At alpha 255 the step would change nothing and is skipped.
    if (!ARaw.Premultiplied && a != 255) {
      r = (r * a + 127) / 255;
      g = (g * a + 127) / 255;
      b = (b * a + 127) / 255;
    }
    anyAlpha |= a != 255;
    img->Pixels[i] = (a << 24) | (r << 16) | (g << 8) | b;
  }
  // An image whose pixels are all opaque is marked as having no alpha, so Surface() gives cairo
  // the RGB24 format.
  img->HasAlpha = anyAlpha;
  return img;
}

template <class D>
CGImageRef CGDecodeWith(CGDataProviderRef AProvider, D ADecode)
{
  if (!AProvider) return nullptr;
  try {
    TQELRawImage raw = ADecode(std::string_view(AProvider->Bytes));
    return CGImageFromRaw(raw);
  } catch (...) {
    // The original answers nil for data it cannot decode; so does the stand-in.
    return nullptr;
  }
}

}  // namespace

// ---- Objects -------------------------------------------------------------------

CGImage::~CGImage()
{
  // Runs before the members are destroyed, so this reference goes while the pixels behind the
  // surface still exist.
  if (FSurface) cairo_surface_destroy(FSurface);
}

cairo_surface_t* CGImage::Surface()
{
  if (!FSurface) {
    // The surface borrows Pixels without copying, so the vector must not be resized once this has
    // run. On failure cairo answers an error surface rather than null, so the status has to be
    // looked at, as CGContextDrawImage does.
    FSurface = cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(Pixels.data()),
                                                   HasAlpha ? CAIRO_FORMAT_ARGB32 : CAIRO_FORMAT_RGB24,
                                                   static_cast<int>(Width), static_cast<int>(Height),
                                                   static_cast<int>(Width * 4));
  }
  return FSurface;
}

CGContext::~CGContext()
{
  if (Cr) cairo_destroy(Cr);
  if (Surface) {
    // Finishing cuts the surface off from the pixel memory, which goes away with the context or
    // belongs to the caller, even if someone else still holds a reference to the surface. A
    // surface passed in from outside is merely released.
    if (IsBitmap) cairo_surface_finish(Surface);
    cairo_surface_destroy(Surface);
  }
}

void CGContext::ApplyCTM()
{
  if (!Cr) return;
  const CGAffineTransform& t = G.CTM;
  const double det = t.a * t.d - t.b * t.c;
  // A singular matrix would put cairo into a lasting error state. The old matrix stays instead,
  // and CGUsable holds drawing back until the CTM can be inverted again.
  if (!std::isfinite(det) || det == 0 || !std::isfinite(t.tx) || !std::isfinite(t.ty)) return;
  cairo_matrix_t base, ctm, result;
  // The CTM is applied first, the base second. For a bitmap 100 high the base is y' = 100 - y, so
  // user y 0 lands on the bottom edge and y 100 on the top one.
  cairo_matrix_init(&base, 1, 0, 0, BaseYY, 0, BaseY0);
  ctm = CGToCairo(t);
  cairo_matrix_multiply(&result, &ctm, &base);
  cairo_set_matrix(Cr, &result);
}

namespace qelmac {

int CairoOperator(CGBlendMode AMode)
{
  switch (AMode) {
    case kCGBlendModeMultiply: return CAIRO_OPERATOR_MULTIPLY;
    case kCGBlendModeScreen: return CAIRO_OPERATOR_SCREEN;
    case kCGBlendModeOverlay: return CAIRO_OPERATOR_OVERLAY;
    case kCGBlendModeDarken: return CAIRO_OPERATOR_DARKEN;
    case kCGBlendModeLighten: return CAIRO_OPERATOR_LIGHTEN;
    case kCGBlendModeColorDodge: return CAIRO_OPERATOR_COLOR_DODGE;
    case kCGBlendModeColorBurn: return CAIRO_OPERATOR_COLOR_BURN;
    case kCGBlendModeSoftLight: return CAIRO_OPERATOR_SOFT_LIGHT;
    case kCGBlendModeHardLight: return CAIRO_OPERATOR_HARD_LIGHT;
    case kCGBlendModeDifference: return CAIRO_OPERATOR_DIFFERENCE;
    case kCGBlendModeExclusion: return CAIRO_OPERATOR_EXCLUSION;
    case kCGBlendModeHue: return CAIRO_OPERATOR_HSL_HUE;
    case kCGBlendModeSaturation: return CAIRO_OPERATOR_HSL_SATURATION;
    case kCGBlendModeColor: return CAIRO_OPERATOR_HSL_COLOR;
    case kCGBlendModeLuminosity: return CAIRO_OPERATOR_HSL_LUMINOSITY;
    case kCGBlendModeClear: return CAIRO_OPERATOR_CLEAR;
    case kCGBlendModeCopy: return CAIRO_OPERATOR_SOURCE;
    case kCGBlendModeSourceIn: return CAIRO_OPERATOR_IN;
    case kCGBlendModeSourceOut: return CAIRO_OPERATOR_OUT;
    case kCGBlendModeSourceAtop: return CAIRO_OPERATOR_ATOP;
    case kCGBlendModeDestinationOver: return CAIRO_OPERATOR_DEST_OVER;
    case kCGBlendModeDestinationIn: return CAIRO_OPERATOR_DEST_IN;
    case kCGBlendModeDestinationOut: return CAIRO_OPERATOR_DEST_OUT;
    case kCGBlendModeDestinationAtop: return CAIRO_OPERATOR_DEST_ATOP;
    case kCGBlendModeXOR: return CAIRO_OPERATOR_XOR;
    // Cairo has no "plus darker"; the nearest is multiplying.
    case kCGBlendModePlusDarker: return CAIRO_OPERATOR_MULTIPLY;
    case kCGBlendModePlusLighter: return CAIRO_OPERATOR_ADD;
    default: return CAIRO_OPERATOR_OVER;
  }
}

void PrepareFill(CGContext* C)
{
  // Cairo has a single source shared by fills and strokes, so the colour is set again before each
  // use. The context alpha multiplies the colour's own: 0.5 and 0.5 paint at 0.25.
  cairo_set_source_rgba(C->Cr, C->G.Fill[0], C->G.Fill[1], C->G.Fill[2], C->G.Fill[3] * C->G.Alpha);
  cairo_set_operator(C->Cr, static_cast<cairo_operator_t>(CairoOperator(C->G.Blend)));
}

void PrepareStroke(CGContext* C)
{
  cairo_set_source_rgba(C->Cr, C->G.Stroke[0], C->G.Stroke[1], C->G.Stroke[2], C->G.Stroke[3] * C->G.Alpha);
  cairo_set_operator(C->Cr, static_cast<cairo_operator_t>(CairoOperator(C->G.Blend)));
}

}  // namespace qelmac

// ---- Affine transforms -----------------------------------------------------------

const CGAffineTransform CGAffineTransformIdentity = {1, 0, 0, 1, 0, 0};

CGAffineTransform CGAffineTransformMake(CGFloat a, CGFloat b, CGFloat c, CGFloat d, CGFloat tx, CGFloat ty)
{
  return CGAffineTransform{a, b, c, d, tx, ty};
}
CGAffineTransform CGAffineTransformMakeScale(CGFloat sx, CGFloat sy) { return {sx, 0, 0, sy, 0, 0}; }
CGAffineTransform CGAffineTransformMakeTranslation(CGFloat tx, CGFloat ty) { return {1, 0, 0, 1, tx, ty}; }
CGAffineTransform CGAffineTransformMakeRotation(CGFloat AAngle)
{
  const double c = std::cos(AAngle), s = std::sin(AAngle);
  // A quarter turn takes (1, 0) to (0, 1): growing angles run counter-clockwise when y points up.
  return {c, s, -s, c, 0, 0};
}
CGAffineTransform CGAffineTransformConcat(CGAffineTransform T1, CGAffineTransform T2)
{
  // T1 acts first, then T2. Scaling by 2 and then moving by 10 gives a = 2 and tx = 10, so x = 3
  // ends at 16; the other way round it would be 26.
  return {T1.a * T2.a + T1.b * T2.c,
          T1.a * T2.b + T1.b * T2.d,
          T1.c * T2.a + T1.d * T2.c,
          T1.c * T2.b + T1.d * T2.d,
          T1.tx * T2.a + T1.ty * T2.c + T2.tx,
          T1.tx * T2.b + T1.ty * T2.d + T2.ty};
}
CGAffineTransform CGAffineTransformTranslate(CGAffineTransform T, CGFloat tx, CGFloat ty)
{
  // The new step goes in front of T, so it works in the coordinates that T takes as input; scaling
  // and rotating below do the same.
  return CGAffineTransformConcat(CGAffineTransformMakeTranslation(tx, ty), T);
}
CGAffineTransform CGAffineTransformScale(CGAffineTransform T, CGFloat sx, CGFloat sy)
{
  return CGAffineTransformConcat(CGAffineTransformMakeScale(sx, sy), T);
}
CGAffineTransform CGAffineTransformRotate(CGAffineTransform T, CGFloat AAngle)
{
  return CGAffineTransformConcat(CGAffineTransformMakeRotation(AAngle), T);
}
CGAffineTransform CGAffineTransformInvert(CGAffineTransform T)
{
  const double det = T.a * T.d - T.b * T.c;
  if (!std::isfinite(det) || det == 0) return T;
  const double a = T.d / det, b = -T.b / det, c = -T.c / det, d = T.a / det;
  // The offset is carried through the inverted part and negated: scale 2 with tx 10 gives a = 0.5
  // and tx = -5, which takes 16 back to 3.
  return {a, b, c, d, -(T.tx * a + T.ty * c), -(T.tx * b + T.ty * d)};
}
bool CGAffineTransformEqualToTransform(CGAffineTransform T1, CGAffineTransform T2)
{
  return T1.a == T2.a && T1.b == T2.b && T1.c == T2.c && T1.d == T2.d && T1.tx == T2.tx && T1.ty == T2.ty;
}
CGPoint CGPointApplyAffineTransform(CGPoint P, CGAffineTransform T)
{
  return {T.a * P.x + T.c * P.y + T.tx, T.b * P.x + T.d * P.y + T.ty};
}

// ---- Colour spaces and colours -----------------------------------------------------

CGColorSpaceRef CGColorSpaceCreateDeviceRGB() { return new CGColorSpace; }
void CGColorSpaceRelease(CGColorSpaceRef ASpace) { CFRelease(ASpace); }

CGColorRef CGColorCreate(CGColorSpaceRef, const CGFloat* AComponents)
{
  if (!AComponents) return nullptr;
  // Four components are read, alpha last, whatever colour space is passed, so the array must hold
  // at least four.
  return CGColorCreateGenericRGB(AComponents[0], AComponents[1], AComponents[2], AComponents[3]);
}
CGColorRef CGColorCreateGenericRGB(CGFloat r, CGFloat g, CGFloat b, CGFloat a)
{
  auto* c = new CGColor;
  // Clamped once here, so the setters that take a colour object can copy its components as they
  // are.
  c->Components[0] = CGClamp01(r);
  c->Components[1] = CGClamp01(g);
  c->Components[2] = CGClamp01(b);
  c->Components[3] = CGClamp01(a);
  return c;
}
void CGColorRelease(CGColorRef AColor) { CFRelease(AColor); }
CGColorRef CGColorRetain(CGColorRef AColor)
{
  CFRetain(AColor);
  return AColor;
}
size_t CGColorGetNumberOfComponents(CGColorRef AColor) { return AColor ? 4 : 0; }
const CGFloat* CGColorGetComponents(CGColorRef AColor) { return AColor ? AColor->Components : nullptr; }

// ---- Bitmap contexts ---------------------------------------------------------------

CGContextRef CGBitmapContextCreate(void* AData, size_t AWidth, size_t AHeight, size_t ABitsPerComponent,
                                   size_t ABytesPerRow, CGColorSpaceRef, uint32_t ABitmapInfo)
{
  bool hasAlpha = true;
  if (ABitsPerComponent != 8 || !CGAlphaKnown(ABitmapInfo, hasAlpha)) return nullptr;
  if (!CGImageSizeOk(AWidth, AHeight)) return nullptr;
  // A row size of 0 asks for the tightest one, which is accepted only when the context allocates
  // the pixels itself.
  if (ABytesPerRow == 0) {
    if (AData) return nullptr;
    ABytesPerRow = AWidth * 4;
  }
  // Cairo needs a row size that is a multiple of 4. Up to 4096 bytes of padding are accepted: a
  // width of 100 allows 400 to 4496 bytes.
  if (ABytesPerRow < AWidth * 4 || ABytesPerRow % 4 != 0 || ABytesPerRow > AWidth * 4 + 4096) return nullptr;
  auto ctx = std::make_unique<CGContext>();
  ctx->IsBitmap = true;
  ctx->Width = AWidth;
  ctx->Height = AHeight;
  ctx->BytesPerRow = ABytesPerRow;
  ctx->Info = ABitmapInfo;
  if (AData) {
    // The caller's memory is used in place and must outlive the context, which does not free it.
    ctx->Data = static_cast<uint8_t*>(AData);
  } else {
    // The trailing parentheses zero the pixels, so drawing starts from a known state. A failed
    // allocation gives null here instead of throwing.
    ctx->OwnedData.reset(new (std::nothrow) uint8_t[AHeight * ABytesPerRow]());
    if (!ctx->OwnedData) return nullptr;
    ctx->Data = ctx->OwnedData.get();
  }
  ctx->Surface = cairo_image_surface_create_for_data(ctx->Data, hasAlpha ? CAIRO_FORMAT_ARGB32 : CAIRO_FORMAT_RGB24,
                                                     static_cast<int>(AWidth), static_cast<int>(AHeight),
                                                     static_cast<int>(ABytesPerRow));
  // The early returns need no cleanup of their own: the unique_ptr destroys the context, and its
  // destructor releases what was created so far.
  if (cairo_surface_status(ctx->Surface) != CAIRO_STATUS_SUCCESS) return nullptr;
  ctx->Cr = cairo_create(ctx->Surface);
  if (cairo_status(ctx->Cr) != CAIRO_STATUS_SUCCESS) return nullptr;
  // Cairo puts y 0 at the top; these two values turn the axis so that it lies at the bottom.
  ctx->BaseYY = -1;
  ctx->BaseY0 = static_cast<double>(AHeight);
  ctx->ReportedWidth = static_cast<CGFloat>(AWidth);
  ctx->ReportedHeight = static_cast<CGFloat>(AHeight);
  ctx->ApplyCTM();
  return ctx.release();
}

void* CGBitmapContextGetData(CGContextRef AContext)
{
  if (!AContext || !AContext->IsBitmap) return nullptr;
  // Drawing that cairo still holds back is written out before the caller sees the memory.
  cairo_surface_flush(AContext->Surface);
  return AContext->Data;
}
size_t CGBitmapContextGetWidth(CGContextRef AContext) { return AContext && AContext->IsBitmap ? AContext->Width : 0; }
size_t CGBitmapContextGetHeight(CGContextRef AContext)
{
  return AContext && AContext->IsBitmap ? AContext->Height : 0;
}
size_t CGBitmapContextGetBytesPerRow(CGContextRef AContext)
{
  return AContext && AContext->IsBitmap ? AContext->BytesPerRow : 0;
}
CGBitmapInfo CGBitmapContextGetBitmapInfo(CGContextRef AContext)
{
  return AContext && AContext->IsBitmap ? AContext->Info : 0;
}

CGImageRef CGBitmapContextCreateImage(CGContextRef AContext)
{
  if (!AContext || !AContext->IsBitmap) return nullptr;
  cairo_surface_flush(AContext->Surface);
  bool hasAlpha = true;
  CGAlphaKnown(AContext->Info, hasAlpha);
  auto* img = new CGImage;
  img->Width = AContext->Width;
  img->Height = AContext->Height;
  img->HasAlpha = hasAlpha;
  img->Pixels.resize(img->Width * img->Height);
  // Rows are copied singly because the context's may carry padding while the image's are packed.
  // The copy makes the image independent of later drawing.
  for (size_t y = 0; y < img->Height; ++y) {
    uint32_t* dst = img->Pixels.data() + y * img->Width;
    std::memcpy(dst, AContext->Data + y * AContext->BytesPerRow, img->Width * 4);
    // The top byte means nothing in an RGB24 surface, so it is set to 255 for code that reads
    // alpha from Pixels, such as QELCGImageGetPixel.
    if (!hasAlpha)
      for (size_t x = 0; x < img->Width; ++x) dst[x] |= 0xFF000000u;
  }
  return img;
}

CGContextRef CGContextRetain(CGContextRef AContext)
{
  CFRetain(AContext);
  return AContext;
}
void CGContextRelease(CGContextRef AContext) { CFRelease(AContext); }

// ---- Graphics state -----------------------------------------------------------------

void CGContextSaveGState(CGContextRef C)
{
  if (!C || !C->Cr) return;
  // Both stacks are pushed together: G holds colours, line width and CTM, cairo holds clip, dash,
  // caps and joins. TextMatrix and the current path are in neither.
  C->Stack.push_back(C->G);
  cairo_save(C->Cr);
}

void CGContextRestoreGState(CGContextRef C)
{
  // A restore without a matching save is ignored; passed on, it would leave cairo in an error
  // state.
  if (!C || !C->Cr || C->Stack.empty()) return;
  C->G = C->Stack.back();
  C->Stack.pop_back();
  cairo_restore(C->Cr);
  C->ApplyCTM();
}

void CGContextConcatCTM(CGContextRef C, CGAffineTransform T)
{
  if (!C) return;
  // T goes in front of the CTM, so the latest call acts on coordinates first: after a translation
  // by 10, a scale by 2 takes x = 3 to 6 and then to 16.
  C->G.CTM = CGAffineTransformConcat(T, C->G.CTM);
  C->ApplyCTM();
}
void CGContextScaleCTM(CGContextRef C, CGFloat sx, CGFloat sy)
{
  CGContextConcatCTM(C, CGAffineTransformMakeScale(sx, sy));
}
void CGContextTranslateCTM(CGContextRef C, CGFloat tx, CGFloat ty)
{
  CGContextConcatCTM(C, CGAffineTransformMakeTranslation(tx, ty));
}
void CGContextRotateCTM(CGContextRef C, CGFloat AAngle)
{
  CGContextConcatCTM(C, CGAffineTransformMakeRotation(AAngle));
}
CGAffineTransform CGContextGetCTM(CGContextRef C) { return C ? C->G.CTM : CGAffineTransformIdentity; }

// ---- Paths -----------------------------------------------------------------------------

void CGContextBeginPath(CGContextRef C)
{
  if (C && C->Cr) cairo_new_path(C->Cr);
}
void CGContextMoveToPoint(CGContextRef C, CGFloat x, CGFloat y)
{
  // Points pass through the CTM when they are added, so a later change of the matrix does not move
  // them. Non-finite coordinates are ignored, here and in the other calls that add to the path.
  if (CGUsable(C) && CGFinite(x, y)) cairo_move_to(C->Cr, x, y);
}
void CGContextAddLineToPoint(CGContextRef C, CGFloat x, CGFloat y)
{
  if (CGUsable(C) && CGFinite(x, y)) cairo_line_to(C->Cr, x, y);
}
void CGContextAddCurveToPoint(CGContextRef C, CGFloat cp1x, CGFloat cp1y, CGFloat cp2x, CGFloat cp2y, CGFloat x,
                              CGFloat y)
{
  if (CGUsable(C) && CGFinite(cp1x, cp1y) && CGFinite(cp2x, cp2y) && CGFinite(x, y))
    cairo_curve_to(C->Cr, cp1x, cp1y, cp2x, cp2y, x, y);
}
void CGContextAddQuadCurveToPoint(CGContextRef C, CGFloat cpx, CGFloat cpy, CGFloat x, CGFloat y)
{
  if (!CGUsable(C) || !CGFinite(cpx, cpy) || !CGFinite(x, y)) return;
  double x0 = x, y0 = y;
  if (cairo_has_current_point(C->Cr)) cairo_get_current_point(C->Cr, &x0, &y0);
  // Cairo has only cubic curves; each control point lies two thirds of the way from an end to the
  // quadratic one. From (0, 0) over (3, 6) to (6, 0) they are (2, 4) and (4, 4).
  cairo_curve_to(C->Cr, x0 + 2.0 / 3 * (cpx - x0), y0 + 2.0 / 3 * (cpy - y0), x + 2.0 / 3 * (cpx - x),
                 y + 2.0 / 3 * (cpy - y), x, y);
}
void CGContextAddArc(CGContextRef C, CGFloat x, CGFloat y, CGFloat ARadius, CGFloat AStartAngle, CGFloat AEndAngle,
                     int AClockwise)
{
  if (!CGUsable(C) || !CGFinite(x, y) || !CGFinite(ARadius) || !CGFinite(AStartAngle, AEndAngle)) return;
  // Cairo would shrink an arc of negative radius to a point, so the size alone counts. If there is
  // a current point, a line joins it to the start of the arc.
  ARadius = std::fabs(ARadius);
  // Counter-clockwise in a y-up space is the direction of growing angles.
  if (AClockwise)
    cairo_arc_negative(C->Cr, x, y, ARadius, AStartAngle, AEndAngle);
  else
    cairo_arc(C->Cr, x, y, ARadius, AStartAngle, AEndAngle);
}
void CGContextClosePath(CGContextRef C)
{
  if (CGUsable(C)) cairo_close_path(C->Cr);
}
void CGContextAddRect(CGContextRef C, CGRect R)
{
  if (CGUsable(C) && CGFiniteRect(R)) cairo_rectangle(C->Cr, R.origin.x, R.origin.y, R.size.width, R.size.height);
}
void CGContextAddEllipseInRect(CGContextRef C, CGRect R)
{
  if (CGUsable(C) && CGFiniteRect(R)) CGAddEllipse(C->Cr, R);
}
bool CGContextIsPathEmpty(CGContextRef C)
{
  if (!C || !C->Cr) return true;
  cairo_path_t* p = cairo_copy_path(C->Cr);
  const bool empty = !p || p->num_data == 0;
  if (p) cairo_path_destroy(p);
  return empty;
}
CGPoint CGContextGetPathCurrentPoint(CGContextRef C)
{
  CGPoint p{0, 0};
  if (C && C->Cr && cairo_has_current_point(C->Cr)) cairo_get_current_point(C->Cr, &p.x, &p.y);
  return p;
}

void CGContextDrawPath(CGContextRef C, CGPathDrawingMode AMode)
{
  if (!C || !C->Cr) return;
  // The path is used up even when nothing can be drawn, so it does not turn up in the next shape.
  if (!CGUsable(C)) {
    cairo_new_path(C->Cr);
    return;
  }
  CGDrawCurrent(C, AMode);
}
void CGContextFillPath(CGContextRef C) { CGContextDrawPath(C, kCGPathFill); }
void CGContextEOFillPath(CGContextRef C) { CGContextDrawPath(C, kCGPathEOFill); }
void CGContextStrokePath(CGContextRef C) { CGContextDrawPath(C, kCGPathStroke); }

void CGContextFillRect(CGContextRef C, CGRect R)
{
  if (!CGUsable(C) || !CGFiniteRect(R)) return;
  CGWithPathAside(C, [&] {
    cairo_rectangle(C->Cr, R.origin.x, R.origin.y, R.size.width, R.size.height);
    CGFillCurrent(C, false, false);
  });
}
void CGContextStrokeRect(CGContextRef C, CGRect R)
{
  if (!CGUsable(C) || !CGFiniteRect(R)) return;
  CGWithPathAside(C, [&] {
    cairo_rectangle(C->Cr, R.origin.x, R.origin.y, R.size.width, R.size.height);
    CGStrokeCurrent(C);
  });
}
void CGContextClearRect(CGContextRef C, CGRect R)
{
  if (!CGUsable(C) || !CGFiniteRect(R)) return;
  CGWithPathAside(C, [&] {
    cairo_save(C->Cr);
    cairo_rectangle(C->Cr, R.origin.x, R.origin.y, R.size.width, R.size.height);
    // Clip and operator are changed between save and restore, so neither reaches later drawing.
    // The context's blend mode and alpha play no part in clearing.
    cairo_clip(C->Cr);
    cairo_set_operator(C->Cr, CAIRO_OPERATOR_CLEAR);
    cairo_paint(C->Cr);
    cairo_restore(C->Cr);
  });
}
void CGContextFillEllipseInRect(CGContextRef C, CGRect R)
{
  if (!CGUsable(C) || !CGFiniteRect(R)) return;
  CGWithPathAside(C, [&] {
    CGAddEllipse(C->Cr, R);
    CGFillCurrent(C, false, false);
  });
}
void CGContextStrokeEllipseInRect(CGContextRef C, CGRect R)
{
  if (!CGUsable(C) || !CGFiniteRect(R)) return;
  CGWithPathAside(C, [&] {
    CGAddEllipse(C->Cr, R);
    CGStrokeCurrent(C);
  });
}

// ---- Paint settings -------------------------------------------------------------------

void CGContextSetRGBFillColor(CGContextRef C, CGFloat r, CGFloat g, CGFloat b, CGFloat a)
{
  if (!C) return;
  // The colour is just stored; PrepareFill hands it to cairo at the next fill.
  C->G.Fill[0] = CGClamp01(r);
  C->G.Fill[1] = CGClamp01(g);
  C->G.Fill[2] = CGClamp01(b);
  C->G.Fill[3] = CGClamp01(a);
}
void CGContextSetRGBStrokeColor(CGContextRef C, CGFloat r, CGFloat g, CGFloat b, CGFloat a)
{
  if (!C) return;
  C->G.Stroke[0] = CGClamp01(r);
  C->G.Stroke[1] = CGClamp01(g);
  C->G.Stroke[2] = CGClamp01(b);
  C->G.Stroke[3] = CGClamp01(a);
}
void CGContextSetFillColorWithColor(CGContextRef C, CGColorRef AColor)
{
  if (C && AColor) std::copy(AColor->Components, AColor->Components + 4, C->G.Fill);
}
void CGContextSetStrokeColorWithColor(CGContextRef C, CGColorRef AColor)
{
  if (C && AColor) std::copy(AColor->Components, AColor->Components + 4, C->G.Stroke);
}
void CGContextSetAlpha(CGContextRef C, CGFloat AAlpha)
{
  if (C) C->G.Alpha = CGClamp01(AAlpha);
}
void CGContextSetLineWidth(CGContextRef C, CGFloat AWidth)
{
  // A negative width becomes 0, which CGStrokeCurrent draws one device pixel wide; a non-finite
  // one leaves the old width.
  if (C && CGFinite(AWidth)) C->G.LineWidth = std::max(0.0, AWidth);
}
CGFloat QELCGContextGetLineWidth(CGContextRef C) { return C ? C->G.LineWidth : 0; }
void CGContextSetLineCap(CGContextRef C, CGLineCap ACap)
{
  if (!C || !C->Cr) return;
  cairo_set_line_cap(C->Cr, ACap == kCGLineCapRound    ? CAIRO_LINE_CAP_ROUND
                            : ACap == kCGLineCapSquare ? CAIRO_LINE_CAP_SQUARE
                                                       : CAIRO_LINE_CAP_BUTT);
}
void CGContextSetLineJoin(CGContextRef C, CGLineJoin AJoin)
{
  if (!C || !C->Cr) return;
  cairo_set_line_join(C->Cr, AJoin == kCGLineJoinRound   ? CAIRO_LINE_JOIN_ROUND
                             : AJoin == kCGLineJoinBevel ? CAIRO_LINE_JOIN_BEVEL
                                                         : CAIRO_LINE_JOIN_MITER);
}
void CGContextSetMiterLimit(CGContextRef C, CGFloat ALimit)
{
  if (C && C->Cr && CGFinite(ALimit) && ALimit > 0) cairo_set_miter_limit(C->Cr, ALimit);
}
void CGContextSetLineDash(CGContextRef C, CGFloat APhase, const CGFloat* ALengths, size_t ACount)
{
  if (!C || !C->Cr) return;
  // Lengths that are negative or add up to 0 would put cairo into an error state, so they give a
  // solid line, as do a missing pattern, a non-finite number and more than 1024 entries. {3, 0}
  // passes with a sum of 3, {0, 0} does not.
  bool solid = !ALengths || ACount == 0 || ACount > 1024 || !CGFinite(APhase);
  double sum = 0;
  for (size_t i = 0; !solid && i < ACount; ++i) {
    if (!CGFinite(ALengths[i]) || ALengths[i] < 0) solid = true;
    else sum += ALengths[i];
  }
  if (solid || !(sum > 0)) {
    cairo_set_dash(C->Cr, nullptr, 0, 0);
    return;
  }
  cairo_set_dash(C->Cr, ALengths, static_cast<int>(ACount), APhase);
}

void CGContextSetBlendMode(CGContextRef C, CGBlendMode AMode)
{
  if (!C) return;
  // Values outside the two ends of the range become normal. A mode numbered beyond them would need
  // both this test and CairoOperator extended.
  C->G.Blend = (AMode >= kCGBlendModeNormal && AMode <= kCGBlendModePlusLighter) ? AMode : kCGBlendModeNormal;
}
CGBlendMode QELCGContextGetBlendMode(CGContextRef C) { return C ? C->G.Blend : kCGBlendModeNormal; }

void CGContextSetInterpolationQuality(CGContextRef C, CGInterpolationQuality AQuality)
{
  if (C) C->G.Interpolation = AQuality;
}
CGInterpolationQuality CGContextGetInterpolationQuality(CGContextRef C)
{
  return C ? C->G.Interpolation : kCGInterpolationDefault;
}
void CGContextSetShouldAntialias(CGContextRef C, bool AValue)
{
  if (C && C->Cr) cairo_set_antialias(C->Cr, AValue ? CAIRO_ANTIALIAS_DEFAULT : CAIRO_ANTIALIAS_NONE);
}

// ---- Clipping --------------------------------------------------------------------------

void CGContextClipToRect(CGContextRef C, CGRect R)
{
  if (!CGUsable(C) || !CGFiniteRect(R)) return;
  CGWithPathAside(C, [&] {
    cairo_rectangle(C->Cr, R.origin.x, R.origin.y, R.size.width, R.size.height);
    // cairo_clip follows the current fill rule, and an earlier even-odd fill may have left its own
    // behind, so the rule is set each time.
    cairo_set_fill_rule(C->Cr, CAIRO_FILL_RULE_WINDING);
    cairo_clip(C->Cr);
  });
}
void CGContextClip(CGContextRef C)
{
  if (!CGUsable(C)) return;
  cairo_set_fill_rule(C->Cr, CAIRO_FILL_RULE_WINDING);
  // The new area is intersected with the present clip and the path is used up. A clip can only
  // shrink this way; restoring a saved state widens it again.
  cairo_clip(C->Cr);
}
void CGContextEOClip(CGContextRef C)
{
  if (!CGUsable(C)) return;
  cairo_set_fill_rule(C->Cr, CAIRO_FILL_RULE_EVEN_ODD);
  cairo_clip(C->Cr);
}
CGRect CGContextGetClipBoundingBox(CGContextRef C)
{
  if (!CGUsable(C)) return CGRectMake(0, 0, 0, 0);
  double x1, y1, x2, y2;
  cairo_clip_extents(C->Cr, &x1, &y1, &x2, &y2);
  if (C->IsBitmap || C->ReportedWidth > 0) {
    // Surfaces without extents (PDF) report the whole plane: bound it by
    // the context's own size.
    CGPoint corners[4] = {{0, 0}, {C->ReportedWidth, 0}, {0, C->ReportedHeight}, {C->ReportedWidth, C->ReportedHeight}};
    // The CTM has an inverse here because CGUsable checked it. In a 200 x 100 context scaled by 2,
    // the corner (200, 100) maps to (100, 50), which bounds the answer; under a rotation the box
    // around the four mapped corners is used.
    const CGAffineTransform inv = CGAffineTransformInvert(C->G.CTM);
    double bx1 = INFINITY, by1 = INFINITY, bx2 = -INFINITY, by2 = -INFINITY;
    for (CGPoint p : corners) {
      // The context's own user space is the CTM's input at identity.
      p = CGPointApplyAffineTransform(p, inv);
      bx1 = std::min(bx1, p.x);
      by1 = std::min(by1, p.y);
      bx2 = std::max(bx2, p.x);
      by2 = std::max(by2, p.y);
    }
    x1 = std::max(x1, bx1);
    y1 = std::max(y1, by1);
    x2 = std::min(x2, bx2);
    y2 = std::min(y2, by2);
  }
  if (x2 < x1 || y2 < y1) return CGRectMake(0, 0, 0, 0);
  return CGRectMake(x1, y1, x2 - x1, y2 - y1);
}

// ---- Text positioning -------------------------------------------------------------------

void CGContextSetTextMatrix(CGContextRef C, CGAffineTransform T)
{
  // Kept outside G, so saving and restoring the graphics state leaves it alone; the drawing mode
  // set below is in G and does follow.
  if (C) C->TextMatrix = T;
}
CGAffineTransform CGContextGetTextMatrix(CGContextRef C) { return C ? C->TextMatrix : CGAffineTransformIdentity; }
void CGContextSetTextPosition(CGContextRef C, CGFloat x, CGFloat y)
{
  if (!C || !CGFinite(x, y)) return;
  // Only the offset is replaced; scale and slant of the text matrix stay.
  C->TextMatrix.tx = x;
  C->TextMatrix.ty = y;
}
CGPoint CGContextGetTextPosition(CGContextRef C)
{
  return C ? CGPointMake(C->TextMatrix.tx, C->TextMatrix.ty) : CGPointMake(0, 0);
}
void CGContextSetTextDrawingMode(CGContextRef C, CGTextDrawingMode AMode)
{
  if (C) C->G.TextMode = AMode;
}

// ---- Images --------------------------------------------------------------------------------

CGDataProviderRef CGDataProviderCreateWithData(void* AInfo, const void* AData, size_t ASize,
                                               CGDataProviderReleaseDataCallback ARelease)
{
  if (!AData && ASize > 0) return nullptr;
  auto* p = new CGDataProvider;
  if (ASize > 0) p->Bytes.assign(static_cast<const char*>(AData), ASize);
  // The bytes were copied, so the callback runs at once, before the provider is returned, and the
  // caller's buffer is not used again. When the arguments are refused above, the callback does not
  // run.
  if (ARelease) ARelease(AInfo, AData, ASize);
  return p;
}
CGDataProviderRef CGDataProviderCreateWithCFData(CFDataRef AData)
{
  if (!AData) return nullptr;
  return CGDataProviderCreateWithData(nullptr, CFDataGetBytePtr(AData), static_cast<size_t>(CFDataGetLength(AData)),
                                      nullptr);
}
void CGDataProviderRelease(CGDataProviderRef AProvider) { CFRelease(AProvider); }

CGImageRef CGImageCreateWithPNGDataProvider(CGDataProviderRef AProvider, const CGFloat*, bool, CGColorRenderingIntent)
{
  return CGDecodeWith(AProvider, [](std::string_view D) { return DecodePNG(D); });
}
CGImageRef CGImageCreateWithJPEGDataProvider(CGDataProviderRef AProvider, const CGFloat*, bool, CGColorRenderingIntent)
{
  return CGDecodeWith(AProvider, [](std::string_view D) { return DecodeJPEG(D); });
}

CGImageRef CGImageCreate(size_t AWidth, size_t AHeight, size_t ABitsPerComponent, size_t ABitsPerPixel,
                         size_t ABytesPerRow, CGColorSpaceRef, CGBitmapInfo ABitmapInfo, CGDataProviderRef AProvider,
                         const CGFloat*, bool, CGColorRenderingIntent)
{
  bool hasAlpha = true;
  if (!AProvider || ABitsPerComponent != 8 || ABitsPerPixel != 32 || !CGAlphaKnown(ABitmapInfo, hasAlpha))
    return nullptr;
  if (!CGImageSizeOk(AWidth, AHeight) || ABytesPerRow < AWidth * 4) return nullptr;
  // Dividing the buffer size avoids a product that could overflow: 4000 bytes and 10 rows allow up
  // to 400 bytes per row. AHeight is not 0 here, as CGImageSizeOk refuses that.
  if (ABytesPerRow > AProvider->Bytes.size() / AHeight) return nullptr;  // rows must be in the provider
  auto* img = new CGImage;
  img->Width = AWidth;
  img->Height = AHeight;
  img->HasAlpha = hasAlpha;
  img->Pixels.resize(AWidth * AHeight);
  for (size_t y = 0; y < AHeight; ++y) {
    uint32_t* dst = img->Pixels.data() + y * AWidth;
    std::memcpy(dst, AProvider->Bytes.data() + y * ABytesPerRow, AWidth * 4);
    if (!hasAlpha)
      for (size_t x = 0; x < AWidth; ++x) dst[x] |= 0xFF000000u;
  }
  return img;
}

CGImageRef CGImageCreateWithImageInRect(CGImageRef AImage, CGRect R)
{
  if (!AImage || !CGFiniteRect(R)) return nullptr;
  // A negative width or height is turned round, and the edges move outwards to whole pixels: x 1.2
  // with width 2.5 covers columns 1 to 3.
  double x1 = std::floor(std::min(R.origin.x, R.origin.x + R.size.width));
  double y1 = std::floor(std::min(R.origin.y, R.origin.y + R.size.height));
  double x2 = std::ceil(std::max(R.origin.x, R.origin.x + R.size.width));
  double y2 = std::ceil(std::max(R.origin.y, R.origin.y + R.size.height));
  // Clipped while still in floating point, since converting a negative or oversized double to
  // size_t is undefined.
  x1 = std::max(x1, 0.0);
  y1 = std::max(y1, 0.0);
  x2 = std::min(x2, static_cast<double>(AImage->Width));
  y2 = std::min(y2, static_cast<double>(AImage->Height));
  if (x2 <= x1 || y2 <= y1) return nullptr;
  const size_t ix = static_cast<size_t>(x1), iy = static_cast<size_t>(y1);
  const size_t w = static_cast<size_t>(x2) - ix, h = static_cast<size_t>(y2) - iy;
  auto* img = new CGImage;
  img->Width = w;
  img->Height = h;
  img->HasAlpha = AImage->HasAlpha;
  img->Pixels.resize(w * h);
  for (size_t y = 0; y < h; ++y)
    std::memcpy(img->Pixels.data() + y * w, AImage->Pixels.data() + (iy + y) * AImage->Width + ix, w * 4);
  return img;
}

size_t CGImageGetWidth(CGImageRef AImage) { return AImage ? AImage->Width : 0; }
size_t CGImageGetHeight(CGImageRef AImage) { return AImage ? AImage->Height : 0; }
CGImageRef CGImageRetain(CGImageRef AImage)
{
  CFRetain(AImage);
  return AImage;
}
void CGImageRelease(CGImageRef AImage) { CFRelease(AImage); }

void CGContextDrawImage(CGContextRef C, CGRect R, CGImageRef AImage)
{
  if (!CGUsable(C) || !AImage || !CGFiniteRect(R) || R.size.width == 0 || R.size.height == 0) return;
  cairo_surface_t* src = AImage->Surface();
  if (cairo_surface_status(src) != CAIRO_STATUS_SUCCESS) return;
  cairo_t* cr = C->Cr;
  CGWithPathAside(C, [&] {
    cairo_save(cr);
    // Row 0 of the image at the rectangle's maxY.
    cairo_translate(cr, R.origin.x, R.origin.y + R.size.height);
    // The negative y factor turns the image upright in a y-up space. For a 100 x 50 image in {10,
    // 20, 200, 100} the origin is (10, 120) and the factors are 2 and -2, so the lower edge of the
    // last row lands at y 20.
    cairo_scale(cr, R.size.width / static_cast<double>(AImage->Width),
                -R.size.height / static_cast<double>(AImage->Height));
    // The source is set after the matrix because cairo ties a pattern to the user space in force
    // at that moment.
    cairo_set_source_surface(cr, src, 0, 0);
    cairo_pattern_t* pat = cairo_get_source(cr);
    // Padding repeats the edge pixels, so smoothing at the border does not mix in transparency
    // from outside the image.
    cairo_pattern_set_extend(pat, CAIRO_EXTEND_PAD);
    cairo_pattern_set_filter(pat, C->G.Interpolation == kCGInterpolationNone ? CAIRO_FILTER_NEAREST
                                  : C->G.Interpolation == kCGInterpolationHigh ? CAIRO_FILTER_BEST
                                                                               : CAIRO_FILTER_GOOD);
    cairo_set_operator(cr, static_cast<cairo_operator_t>(qelmac::CairoOperator(C->G.Blend)));
    // Clipping and then painting keeps the unbounded operators inside the image and lets the
    // context alpha apply, for which cairo_fill has no parameter. The restore also drops the image
    // as cairo's source.
    cairo_rectangle(cr, 0, 0, static_cast<double>(AImage->Width), static_cast<double>(AImage->Height));
    cairo_clip(cr);
    cairo_paint_with_alpha(cr, C->G.Alpha);
    cairo_restore(cr);
  });
}

// ---- Stand-in extras -----------------------------------------------------------------------

CGContextRef QELCGContextCreateFlipped(cairo_surface_t* ASurface, CGFloat AWidth, CGFloat AHeight)
{
  if (!ASurface || cairo_surface_status(ASurface) != CAIRO_STATUS_SUCCESS) return nullptr;
  auto ctx = std::make_unique<CGContext>();
  ctx->Surface = cairo_surface_reference(ASurface);
  ctx->Cr = cairo_create(ASurface);
  if (cairo_status(ctx->Cr) != CAIRO_STATUS_SUCCESS) return nullptr;
  // Bad sizes become 0, and with a width of 0 CGContextGetClipBoundingBox does not bound cairo's
  // extents.
  ctx->ReportedWidth = CGFinite(AWidth) ? std::max(0.0, AWidth) : 0;
  ctx->ReportedHeight = CGFinite(AHeight) ? std::max(0.0, AHeight) : 0;
  ctx->ApplyCTM();
  return ctx.release();
}

cairo_surface_t* QELCGContextGetSurface(CGContextRef C) { return C ? C->Surface : nullptr; }

void QELCGContextFlush(CGContextRef C)
{
  if (C && C->Surface) cairo_surface_flush(C->Surface);
}

bool QELCGImageWritePNG(CGImageRef AImage, const char* APath)
{
  if (!AImage || !APath) return false;
  return WriteSurfacePNG(AImage->Surface(), APath);
}

uint32_t QELCGImageGetPixel(CGImageRef AImage, size_t AX, size_t AY)
{
  if (!AImage || AX >= AImage->Width || AY >= AImage->Height) return 0;
  const uint32_t p = AImage->Pixels[AY * AImage->Width + AX];
  const uint32_t a = p >> 24;
  // A fully transparent pixel has no colour left to recover, and the division below needs an alpha
  // above 0.
  if (a == 0) return 0;
  if (a == 255) return p;
  // Undoes the premultiplication with rounding: 100 at alpha 128 gives (25500 + 64) / 128 = 199,
  // one less than the 200 it may have come from. The cap holds a component larger than its alpha
  // at 255.
  auto un = [a](uint32_t C) { return std::min<uint32_t>(255, (C * 255 + a / 2) / a); };
  return (a << 24) | (un((p >> 16) & 255) << 16) | (un((p >> 8) & 255) << 8) | un(p & 255);
}
