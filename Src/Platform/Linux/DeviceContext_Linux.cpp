/*
 * Draws lines, shapes, images and text by GDI-like rules on a Cairo surface, which is either an
 * image the context makes or a surface handed in. Drawing methods fetch the Cairo context through
 * Cairo(), which replaces a failed one, then work inside a saved state so that little but the clip
 * outlives a call. Pen, brush, clip, current position and dash phase are members that successive
 * calls share, so a pen must be set before its dashes. Text takes two paths: ExtTextOut places
 * glyphs of the selected font object, while DrawText and the measuring methods lay out FTextFont
 * through one process-wide Pango context.
 */
#include "Platform/Linux/DeviceContext_Linux.h"

#include <cairo.h>
#include <dlfcn.h>
#include <fontconfig/fontconfig.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <tuple>
#include <utility>

#include "Platform/Linux/QELImageCodecs_Linux.h"
#include "Platform/Streams.h"
#include "Platform/Strings.h"

namespace {

constexpr double kDCPi = 3.14159265358979323846;

// cairo_save / cairo_restore around one operation.
class TCairoState {
 public:
  // Pairs the save with a restore on every way out of a scope. The current path is not part of
  // Cairo's saved state, so a path left unfinished survives the restore.
  explicit TCairoState(cairo_t* ACR) : FCR(ACR) { cairo_save(FCR); }
  ~TCairoState() { cairo_restore(FCR); }
  TCairoState(const TCairoState&) = delete;
  TCairoState& operator=(const TCairoState&) = delete;

 private:
  cairo_t* FCR;
};

// Colours hold red in the lowest byte, then green, then blue: 0x0000FF is pure red and 0xFF0000
// pure blue. The source set here is opaque, and bits above the lower 24 are ignored.
void SetColorRef(cairo_t* ACR, uint32_t AColor)
{
  cairo_set_source_rgb(ACR, (AColor & 0xFF) / 255.0, ((AColor >> 8) & 0xFF) / 255.0, ((AColor >> 16) & 0xFF) / 255.0);
}

// Shapes reaching far beyond any surface are cut down to this: nothing
// beyond can show, and Cairo's curves would cost time for nothing.
int32_t ClampShape(int32_t AValue) { return std::clamp(AValue, -(1 << 24), 1 << 24); }

// Rounds halves upwards, so 2.5 gives 3 and -2.5 gives -2. NaN and infinities give 0, and the
// clamp to plus or minus 2^30 keeps the cast to int32_t defined.
int32_t RoundPix(double AValue)
{
  if (!std::isfinite(AValue)) return 0;
  return int32_t(std::clamp(std::floor(AValue + 0.5), -1073741824.0, 1073741824.0));
}

// A Cairo image surface over 32-bit pixels: directly when they are
// premultiplied and aligned, otherwise over a premultiplied copy.
class TImageSource {
 public:
  // FSurface stays null when the image is invalid or Cairo refuses it, so users must test
  // Surface(). In the direct case Cairo reads the caller's pixels in place, which must therefore
  // outlive this object.
  explicit TImageSource(const TQELLinuxImage& AImage)
  {
    if (!AImage.Valid()) return;
    const int32_t stride = cairo_format_stride_for_width(CAIRO_FORMAT_ARGB32, AImage.Width);
    if (AImage.Premultiplied && AImage.Stride % 4 == 0 && AImage.Stride >= stride) {
      FSurface = cairo_image_surface_create_for_data(const_cast<uint8_t*>(AImage.Bits), CAIRO_FORMAT_ARGB32,
                                                     AImage.Width, AImage.Height, AImage.Stride);
    } else {
      // The copy has Cairo's own row stride. FCopy must not be resized once the surface exists,
      // because Cairo keeps the raw pointer to its data.
      FCopy.resize(size_t(stride) * size_t(AImage.Height));
      for (int32_t y = 0; y < AImage.Height; ++y) {
        const uint8_t* src = AImage.Bits + size_t(y) * size_t(AImage.Stride);
        uint8_t* dst = FCopy.data() + size_t(y) * size_t(stride);
        for (int32_t x = 0; x < AImage.Width; ++x) {
          uint32_t p;
          std::memcpy(&p, src + 4 * x, 4);
          if (!AImage.Premultiplied) {
            const uint32_t a = p >> 24;
            // Scales a colour channel by alpha with rounding: c = 200 at a = 128 gives (25600 +
            // 127) / 255 = 100. Cairo's ARGB32 format expects this premultiplied form.
            auto mul = [a](uint32_t c) { return (c * a + 127) / 255; };
            p = (a << 24) | (mul((p >> 16) & 0xFF) << 16) | (mul((p >> 8) & 0xFF) << 8) | mul(p & 0xFF);
          }
          std::memcpy(dst + 4 * x, &p, 4);
        }
      }
      FSurface =
          cairo_image_surface_create_for_data(FCopy.data(), CAIRO_FORMAT_ARGB32, AImage.Width, AImage.Height, stride);
    }
    if (cairo_surface_status(FSurface) != CAIRO_STATUS_SUCCESS) {
      cairo_surface_destroy(FSurface);
      FSurface = nullptr;
    }
  }
  ~TImageSource()
  {
    // The surface goes first; FCopy, which it may point into, is freed after this body has run.
    if (FSurface) cairo_surface_destroy(FSurface);
  }
  TImageSource(const TImageSource&) = delete;
  TImageSource& operator=(const TImageSource&) = delete;

  cairo_surface_t* Surface() const { return FSurface; }

 private:
  cairo_surface_t* FSurface = nullptr;
  std::vector<uint8_t> FCopy;
};

// The on/off run lengths of a styled pen (empty: solid). Cosmetic pens
// (AWidth <= 1) use pixel patterns, geometric pens multiples of the width;
// a user pattern is taken as given.
std::vector<double> DCPenPattern(TQELLinuxPenStyle AStyle, int32_t AWidth, const std::vector<int32_t>& AUser)
{
  // Even entries are drawn and odd ones are gaps. A DashDot pen 5 wide gives 15, 5, 5, 5, while
  // the cosmetic one gives 9, 6, 3, 6 whatever its width of 0 or 1.
  const bool cosmetic = AWidth <= 1;
  const double w = std::max(1, AWidth);
  switch (AStyle) {
    case TQELLinuxPenStyle::Dot:
      return cosmetic ? std::vector<double>{3, 3} : std::vector<double>{w, w};
    case TQELLinuxPenStyle::Dash:
      return cosmetic ? std::vector<double>{18, 6} : std::vector<double>{3 * w, w};
    case TQELLinuxPenStyle::DashDot:
      return cosmetic ? std::vector<double>{9, 6, 3, 6} : std::vector<double>{3 * w, w, w, w};
    case TQELLinuxPenStyle::DashDotDot:
      return cosmetic ? std::vector<double>{9, 3, 3, 3, 3, 3} : std::vector<double>{3 * w, w, w, w, w, w};
    case TQELLinuxPenStyle::Alternate:
      return {1, 1};
    case TQELLinuxPenStyle::UserStyle: {
      std::vector<double> v;
      double sum = 0;
      for (int32_t d : AUser) {
        v.push_back(d);
        sum += d;
      }
      // A list without length counts as solid. Cairo rejects a dash array of zeros, and PenLine
      // would otherwise divide by a cycle of 0.
      if (sum <= 0) return {};
      if (v.size() % 2) v.push_back(0);  // an odd list ends with a zero gap
      return v;
    }
    // Styles without a case get no pattern and so stroke solid. The Null style is filtered out by
    // the callers before they stroke.
    default:
      return {};
  }
}

}  // namespace

bool TQELLinuxImage::Valid() const
{
  // The product is taken in 64 bits so that a huge width cannot wrap and pass the stride test.
  // Since the stride must be at least 4 bytes per pixel, a negative (bottom-up) stride fails too.
  return Bits && Width > 0 && Height > 0 && Stride >= 4 * int64_t(Width) && Width <= 1 << 24 && Height <= 1 << 24;
}

// ---- Construction ---------------------------------------------------------------

TQELLinuxDC::TQELLinuxDC(int32_t AWidth, int32_t AHeight, int32_t APixelsPerInchX, int32_t APixelsPerInchY)
    : FWidth(AWidth), FHeight(AHeight), FPixelsPerInchX(APixelsPerInchX), FPixelsPerInchY(APixelsPerInchY)
{
  CheckImageSize(AWidth, AHeight);
  FSurface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, AWidth, AHeight);
  // Cairo reports failure through the status of the returned surface, not through a null pointer.
  // The surface is released by hand because the destructor does not run when a constructor throws.
  if (cairo_surface_status(FSurface) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(FSurface);
    throw EQELImageError(u"Cannot create a drawing surface");
  }
  Init();
}

TQELLinuxDC::TQELLinuxDC(cairo_surface_t* ASurface, int32_t AWidth, int32_t AHeight, int32_t APixelsPerInchX,
                         int32_t APixelsPerInchY)
    : FSurface(ASurface ? cairo_surface_reference(ASurface) : nullptr),
      FWidth(AWidth),
      FHeight(AHeight),
      FPixelsPerInchX(APixelsPerInchX),
      FPixelsPerInchY(APixelsPerInchY)
{
  // The context took its own reference above, so the caller still has to release the one it holds.
  // With a null surface no Cairo context is made, and drawing calls do nothing.
  Init();
}

TQELLinuxDC::~TQELLinuxDC()
{
  if (FCR) cairo_destroy(FCR);
  if (FSurface) cairo_surface_destroy(FSurface);
}

void TQELLinuxDC::Init()
{
  // A resolution of zero or less counts as 96, since TextFontPixels multiplies by it: a Size of 9
  // points then gives 9 * 96 / 72 = 12 pixels.
  if (FPixelsPerInchX <= 0) FPixelsPerInchX = 96;
  if (FPixelsPerInchY <= 0) FPixelsPerInchY = 96;
  if (FSurface) FCR = cairo_create(FSurface);
}

// Gives drawing code a usable context, or null when there is no surface. It may replace the
// context, so the pointer is best fetched anew for each operation.
cairo_t* TQELLinuxDC::Cairo()
{
  if (!FCR) return nullptr;
  if (cairo_status(FCR) != CAIRO_STATUS_SUCCESS) {
    // A Cairo error sticks to its drawing state: start a fresh one.
    cairo_destroy(FCR);
    // The fresh context starts with Cairo's defaults. Just the clip has to be put back, because
    // colour, operator, line width and dashes are set by each drawing operation for itself.
    FCR = cairo_create(FSurface);
    ApplyClip();
  }
  return FCR;
}

cairo_t* TQELLinuxDC::GetCairo() { return Cairo(); }

// Starts an empty page. An image surface is replaced by a new transparent one, so a pointer from
// an earlier GetBits is dead afterwards; other surfaces emit the finished page and go on with the
// same context.
void TQELLinuxDC::NewPage(int32_t AWidth, int32_t AHeight)
{
  if (!FSurface) return;
  if (cairo_surface_get_type(FSurface) == CAIRO_SURFACE_TYPE_IMAGE) {
    CheckImageSize(AWidth, AHeight);
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, AWidth, AHeight);
    // The new surface is checked before the old one is let go, so a throw leaves the context, its
    // size and its pixels as they were.
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
      cairo_surface_destroy(surface);
      throw EQELImageError(u"Cannot create a drawing surface");
    }
    if (FCR) cairo_destroy(FCR);
    cairo_surface_destroy(FSurface);
    FSurface = surface;
    FCR = cairo_create(FSurface);
  } else if (cairo_t* cr = Cairo()) {
    cairo_show_page(cr);
  }
  FWidth = AWidth;
  FHeight = AHeight;
  // A new Cairo context has no clip, so the selected rectangle must be applied again for the next
  // page.
  ApplyClip();
}

// Returns premultiplied 32-bit pixels, alpha in the top byte, with rows GetStride() bytes apart;
// null unless the surface is an image. The flush makes pending drawing reach memory before it is
// read.
uint32_t* TQELLinuxDC::GetBits()
{
  if (!FSurface || cairo_surface_get_type(FSurface) != CAIRO_SURFACE_TYPE_IMAGE) return nullptr;
  cairo_surface_flush(FSurface);
  return reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(FSurface));
}

int32_t TQELLinuxDC::GetStride() const
{
  if (!FSurface || cairo_surface_get_type(FSurface) != CAIRO_SURFACE_TYPE_IMAGE) return 0;
  return cairo_image_surface_get_stride(FSurface);
}

// Must be called after writing through GetBits and before drawing again, as Cairo may otherwise
// work from what it knew of the old pixels.
void TQELLinuxDC::MarkDirty()
{
  if (FSurface) cairo_surface_mark_dirty(FSurface);
}

bool TQELLinuxDC::SaveToPNG(const std::string& AFileName)
{
  // Other surface types have no pixel memory to encode, so they give false without creating a
  // file.
  if (!FSurface || cairo_surface_get_type(FSurface) != CAIRO_SURFACE_TYPE_IMAGE) return false;
  return CairoSurfaceSavePNG(FSurface, AFileName);
}

bool TQELLinuxDC::GetPNGBytes(std::string& ABytes)
{
  if (!FSurface || cairo_surface_get_type(FSurface) != CAIRO_SURFACE_TYPE_IMAGE) return false;
  return CairoSurfacePNGBytes(FSurface, ABytes);
}

bool CairoSurfacePNGBytes(cairo_surface_t* ASurface, std::string& ABytes)
{
  return EncodeSurfacePNG(ASurface, ABytes);
}

bool CairoSurfaceSavePNG(cairo_surface_t* ASurface, const std::string& AFileName)
{
  return WriteSurfacePNG(ASurface, AFileName);
}

// ---- State ----------------------------------------------------------------------

void TQELLinuxDC::SetPen(TQELLinuxPenStyle AStyle, int32_t AWidth, uint32_t AColor)
{
  // Selecting a pen also resets the dash phase, the end cap and the join. Caps, joins and user
  // dashes therefore have to be set after this call, or they are lost.
  FPenStyle = AStyle;
  // A width of 0 is kept and is later treated like 1, the cosmetic pen.
  FPenWidth = std::clamp(AWidth, 0, 1 << 20);
  FPenColor = AColor & 0xFFFFFF;
  FDotPhase = 0;
  FPenEndCap = TQELLinuxPenEndCap::Flat;
  FPenJoin = TQELLinuxPenJoin::Miter;
}

void TQELLinuxDC::SetPenUserDashes(const std::vector<int32_t>& ADashes)
{
  FUserDashes.clear();
  // Takes at most 16 entries and raises each to at least 1, so a non-empty list has a positive
  // cycle. An empty list ends up as a solid line in DCPenPattern.
  for (size_t i = 0; i < ADashes.size() && i < 16; ++i) FUserDashes.push_back(std::clamp(ADashes[i], 1, 10000));
  FPenStyle = TQELLinuxPenStyle::UserStyle;
  FDotPhase = 0;
}

void TQELLinuxDC::SetBrush(bool ASolid, uint32_t AColor)
{
  // A brush that is not solid leaves interiors unfilled; the shape methods test this flag before
  // they fill.
  FBrushSolid = ASolid;
  FBrushColor = AColor & 0xFFFFFF;
}

void TQELLinuxDC::SelectFont(std::shared_ptr<const TQELLinuxFont> AFont) { FFont = std::move(AFont); }

void TQELLinuxDC::SelectClipRect(const TQELLinuxRect* ARect)
{
  // Null removes the clip. The rectangle is stored with its edges in order, because ApplyClip
  // needs it again whenever the Cairo context is replaced; an empty rectangle hides all drawing.
  FHasClip = ARect != nullptr;
  if (ARect) {
    FClip = *ARect;
    if (FClip.Right < FClip.Left) std::swap(FClip.Left, FClip.Right);
    if (FClip.Bottom < FClip.Top) std::swap(FClip.Top, FClip.Bottom);
  }
  ApplyClip();
}

bool TQELLinuxDC::GetClipRect(TQELLinuxRect& ARect) const
{
  if (FHasClip) ARect = FClip;
  return FHasClip;
}

void TQELLinuxDC::ApplyClip()
{
  if (!FCR) return;
  // cairo_clip intersects with the clip already in force, so without the reset a new rectangle
  // could shrink the visible area but not enlarge or move it.
  cairo_reset_clip(FCR);
  if (FHasClip) {
    // The sizes are computed as doubles because the difference of two extreme int32_t edges would
    // overflow.
    cairo_rectangle(FCR, FClip.Left, FClip.Top, double(FClip.Right) - FClip.Left, double(FClip.Bottom) - FClip.Top);
    cairo_clip(FCR);
  }
}

// ---- Shapes ---------------------------------------------------------------------

void TQELLinuxDC::BeginShape(cairo_t* ACR, uint32_t AColor)
{
  // Prepares operator, colour and fill rule for the fill or stroke that follows. These settings
  // stay in the context, so callers hold a TCairoState around it. Without antialiasing a pixel is
  // either painted or not, as with GDI.
  cairo_set_antialias(ACR, CAIRO_ANTIALIAS_NONE);
  cairo_set_fill_rule(ACR, CAIRO_FILL_RULE_WINDING);
  if (FROP2 == R2_NOTXORPEN) {
    // NOT (dest XOR colour) is dest XOR (NOT colour); for black and white
    // that is the difference from the inverted colour.
    cairo_set_operator(ACR, CAIRO_OPERATOR_DIFFERENCE);
    // A black pen becomes white here: on a white pixel the difference is 0, black, and drawing the
    // same line again gives white. That is how a rubber-band line is erased.
    SetColorRef(ACR, ~AColor & 0xFFFFFF);
  } else {
    cairo_set_operator(ACR, CAIRO_OPERATOR_OVER);
    SetColorRef(ACR, AColor);
  }
}

void TQELLinuxDC::PenLine(int32_t AX1, int32_t AY1, int32_t AX2, int32_t AY2)
{
  cairo_t* cr = Cairo();
  if (!cr || FPenStyle == TQELLinuxPenStyle::Null) return;
  // A line leaves out its end point, so one that starts and ends on the same pixel has nothing to
  // draw.
  if (AX1 == AX2 && AY1 == AY2) return;
  TCairoState state(cr);
  if (FPenWidth > 1) {
    // A geometric pen with flat ends, centred on the line.
    BeginShape(cr, FPenColor);
    cairo_set_line_width(cr, FPenWidth);
    cairo_set_line_cap(cr, FPenEndCap == TQELLinuxPenEndCap::Round    ? CAIRO_LINE_CAP_ROUND
                           : FPenEndCap == TQELLinuxPenEndCap::Square ? CAIRO_LINE_CAP_SQUARE
                                                                      : CAIRO_LINE_CAP_BUTT);
    const std::vector<double> pattern = DCPenPattern(FPenStyle, FPenWidth, FUserDashes);
    // Dashes of a wide pen start anew with each line. FDotPhase is used by the cosmetic branch
    // below, not here.
    if (!pattern.empty()) cairo_set_dash(cr, pattern.data(), int(pattern.size()), 0);
    // Integer coordinates name pixels, whose centres lie half a unit further in Cairo's space.
    // Without the shift a 3 wide line would not cover one whole pixel on either side of its own.
    cairo_move_to(cr, AX1 + 0.5, AY1 + 0.5);
    cairo_line_to(cr, AX2 + 0.5, AY2 + 0.5);
    cairo_stroke(cr);
    return;
  }

  // A cosmetic pen: the pixels of the line's Bresenham walk, the end point
  // left out, gathered into runs along the major axis.
  const std::vector<double> pattern = DCPenPattern(FPenStyle, 1, FUserDashes);
  const bool dotted = !pattern.empty();
  // Cumulative ends of the pattern's runs and its length.
  std::vector<int64_t> runEnds;
  // For the cosmetic Dot pattern 3, 3 the run ends are 3 and 6 and the cycle is 6.
  int64_t cycle = 0;
  for (double d : pattern) runEnds.push_back(cycle += int64_t(d));
  // Tells whether a pattern position is drawn, by the parity of the run it falls in. With run ends
  // 3 and 6, position 7 wraps to 1 and is drawn, while 4 falls in the gap. It divides by cycle, so
  // it may be called for dotted pens alone.
  auto onAt = [&](int64_t APos) {
    const int64_t p = APos % cycle;
    for (size_t i = 0; i < runEnds.size(); ++i)
      if (p < runEnds[i]) return i % 2 == 0;
    return false;
  };
  // Differences are taken in 64 bits because int32_t ends can lie almost 2^32 apart.
  const int64_t dx = std::abs(int64_t(AX2) - AX1), dy = std::abs(int64_t(AY2) - AY1);
  const int32_t sx = AX2 > AX1 ? 1 : -1, sy = AY2 > AY1 ? 1 : -1;
  // On an exact diagonal x counts as the major axis. The major difference is at least 1 here, as
  // equal end points have returned already, so the divisions below are defined.
  const bool xMajor = dx >= dy;
  const int64_t steps = xMajor ? dx : dy;
  // Only the steps whose pixels can show are walked: the step range is cut
  // to the surface (with a margin of two steps for the rounding).
  int64_t from = 0, to = steps;
  {
    // Each axis narrows the range of steps lo..hi. A line from x = -1000 to 1000 on a surface 100
    // wide gives 999..1100, widened to 997..1102, so 105 steps are walked instead of 2000.
    const double d = double(steps);
    const double minor = double(xMajor ? dy : dx);
    const int32_t majorFrom = xMajor ? AX1 : AY1, minorFrom = xMajor ? AY1 : AX1;
    const int32_t majorSign = xMajor ? sx : sy, minorSign = xMajor ? sy : sx;
    const double majorSize = xMajor ? FWidth : FHeight, minorSize = xMajor ? FHeight : FWidth;
    double lo = 0, hi = d;
    // Along the major axis: -1 <= from + sign * s <= size.
    if (majorSign > 0) {
      lo = std::max(lo, -1.0 - majorFrom);
      hi = std::min(hi, majorSize - majorFrom);
    } else {
      lo = std::max(lo, double(majorFrom) - majorSize);
      hi = std::min(hi, double(majorFrom) + 1.0);
    }
    // Along the minor axis: -1 <= from + sign * s * minor / d <= size.
    if (minor == 0) {
      // A line parallel to the major axis stays on one row or column, so it is either wholly
      // outside or needs no cut. It also has no slope to divide by.
      if (minorFrom < -1 || minorFrom > minorSize) return;
    } else if (minorSign > 0) {
      lo = std::max(lo, (-1.0 - minorFrom) * d / minor);
      hi = std::min(hi, (minorSize - minorFrom) * d / minor);
    } else {
      lo = std::max(lo, (double(minorFrom) - minorSize) * d / minor);
      hi = std::min(hi, (double(minorFrom) + 1.0) * d / minor);
    }
    // The two ranges do not meet, so no pixel can show. The dash phase stays as it was.
    if (lo > hi + 2) return;
    from = std::clamp<int64_t>(int64_t(std::floor(lo)) - 2, 0, steps);
    to = std::clamp<int64_t>(int64_t(std::ceil(hi)) + 2, 0, steps);
  }
  auto posAt = [&](int64_t s, int64_t& x, int64_t& y) {
    // The Bresenham position of step s, computed directly.
    using wide = __int128;
    // For dx = 5 and dy = 2 the minor offsets of steps 0 to 4 are 0, 0, 1, 1, 2. The product of
    // step and difference can exceed 64 bits for far ends, hence the 128-bit type.
    if (xMajor) {
      x = AX1 + sx * s;
      y = AY1 + sy * int64_t((2 * wide(s) * dy + dx) / (2 * wide(dx)));
    } else {
      y = AY1 + sy * s;
      x = AX1 + sx * int64_t((2 * wide(s) * dx + dy) / (2 * wide(dy)));
    }
  };
  // Clears a path that an earlier operation may have left, since the saved state does not cover it
  // and the fill below would paint it too.
  cairo_new_path(cr);
  bool haveBk = false;
  std::vector<std::pair<int64_t, int64_t>> gaps;
  int64_t runStart = -1, runX = 0, runY = 0, prevMinor = 0;
  // Turns the open run, which ends before step AEnd, into one rectangle; does nothing when
  // runStart is -1.
  auto flush = [&](int64_t AEnd) {
    if (runStart < 0) return;
    const int64_t len = AEnd - runStart;
    double x = double(runX), y = double(runY), w = 1, h = 1;
    if (xMajor) {
      w = double(len);
      // A run walked leftwards starts at its right end: from x = 10 with length 3 it covers 8 to
      // 10, so the rectangle begins at 10 - 3 + 1 = 8.
      if (sx < 0) x = double(runX) - double(len) + 1;
    } else {
      h = double(len);
      if (sy < 0) y = double(runY) - double(len) + 1;
    }
    cairo_rectangle(cr, x, y, w, h);
    runStart = -1;
  };
  for (int64_t s = from; s < to; ++s) {
    int64_t x, y;
    posAt(s, x, y);
    const bool on = !dotted || onAt(s + FDotPhase);
    const int64_t minor = xMajor ? y : x;
    // Gap pixels are kept aside one by one, as they belong to the background colour and are
    // painted only in OPAQUE mode.
    if (!on) {
      flush(s);
      gaps.emplace_back(x, y);
      haveBk = true;
      continue;
    }
    // A run is one pixel thick, so it ends where the line steps along the minor axis.
    if (runStart >= 0 && minor != prevMinor) flush(s);
    if (runStart < 0) {
      runStart = s;
      runX = x;
      runY = y;
    }
    prevMinor = minor;
  }
  // The last run has no following pixel to close it.
  flush(to);
  BeginShape(cr, FPenColor);
  cairo_fill(cr);
  // The pattern goes on where it stopped, so joined lines are dashed as one. After a visible Dot
  // line of 10 pixels the phase is 10 % 6 = 4, and the next line begins inside a gap.
  if (dotted) FDotPhase = int32_t((FDotPhase + (to - from)) % cycle);
  if (haveBk && FBkMode == OPAQUE) {
    cairo_new_path(cr);
    for (const auto& g : gaps) cairo_rectangle(cr, double(g.first), double(g.second), 1, 1);
    BeginShape(cr, FBkColor);
    cairo_fill(cr);
  }
}

void TQELLinuxDC::MoveTo(int32_t AX, int32_t AY) { FCurrent = {AX, AY}; }

void TQELLinuxDC::LineTo(int32_t AX, int32_t AY)
{
  PenLine(FCurrent.X, FCurrent.Y, AX, AY);
  // The current position moves even when nothing was drawn, for instance with a Null pen.
  FCurrent = {AX, AY};
}

void TQELLinuxDC::StrokeOutline(cairo_t* ACR)
{
  // Strokes and uses up the path the caller has built. Width, join and dashes stay set in the
  // context, so the caller must hold a TCairoState; it must also have ruled out the Null pen.
  BeginShape(ACR, FPenColor);
  cairo_set_line_width(ACR, std::max(1, FPenWidth));
  cairo_set_line_join(ACR, FPenJoin == TQELLinuxPenJoin::Round   ? CAIRO_LINE_JOIN_ROUND
                          : FPenJoin == TQELLinuxPenJoin::Bevel ? CAIRO_LINE_JOIN_BEVEL
                                                                : CAIRO_LINE_JOIN_MITER);
  // Dots along an outline are three pen widths long with equal gaps, unlike the single widths
  // DCPenPattern gives for a wide line. The pattern starts at the path's first point and leaves
  // FDotPhase alone.
  if (FPenStyle == TQELLinuxPenStyle::Dot) {
    const double w = std::max(1, FPenWidth);
    const double dash[2] = {3 * w, 3 * w};
    cairo_set_dash(ACR, dash, 2, 0);
  } else {
    const std::vector<double> pattern = DCPenPattern(FPenStyle, FPenWidth, FUserDashes);
    if (!pattern.empty()) cairo_set_dash(ACR, pattern.data(), int(pattern.size()), 0);
  }
  cairo_stroke(ACR);
}

void TQELLinuxDC::Rectangle(int32_t ALeft, int32_t ATop, int32_t ARight, int32_t ABottom)
{
  cairo_t* cr = Cairo();
  if (!cr) return;
  // Corners may come in either order. Right and bottom are exclusive, so a box from 0 to 10 covers
  // pixels 0 to 9.
  if (ARight < ALeft) std::swap(ALeft, ARight);
  if (ABottom < ATop) std::swap(ATop, ABottom);
  if (int64_t(ARight) - ALeft < 1 || int64_t(ABottom) - ATop < 1) return;
  const bool pen = FPenStyle != TQELLinuxPenStyle::Null;
  const double l = ALeft, t = ATop, r = ARight, b = ABottom;
  if (FBrushSolid) {
    TCairoState state(cr);
    double inset = 0, cut = 0;
    if (!pen)
      cut = 1;  // without a pen GDI fills one pixel less to the right and below
    else if (FPenWidth <= 1)
      inset = 1;  // inside the border
    // For a box of 10 by 10 the fill is 8 by 8 inside a thin border, and 9 by 9 at the top left
    // without a pen. Under a wide pen it is the full 10 by 10, whose rim the outline then covers.
    if (r - l - 2 * inset - cut > 0 && b - t - 2 * inset - cut > 0) {
      cairo_rectangle(cr, l + inset, t + inset, r - l - 2 * inset - cut, b - t - 2 * inset - cut);
      BeginShape(cr, FBrushColor);
      cairo_fill(cr);
    }
  }
  if (!pen) return;
  if (FPenWidth <= 1) {
    if (int64_t(ARight) - ALeft <= 2 || int64_t(ABottom) - ATop <= 2) {
      // Nothing inside: the border is the whole rectangle.
      TCairoState state(cr);
      cairo_rectangle(cr, l, t, r - l, b - t);
      BeginShape(cr, FPenColor);
      cairo_fill(cr);
      return;
    }
    // The four edges, each leaving out its end: every border pixel once.
    const TQELLinuxPoint saved = FCurrent;
    // The edges go through LineTo so that dashes run on round the corners. A 10 by 10 box gets
    // four edges of 9 pixels, 36 in all. Painting no pixel twice matters for the inverting mode,
    // where a second pass would undo the first.
    MoveTo(ALeft, ATop);
    LineTo(ARight - 1, ATop);
    LineTo(ARight - 1, ABottom - 1);
    LineTo(ALeft, ABottom - 1);
    LineTo(ALeft, ATop);
    FCurrent = saved;
    return;
  }
  TCairoState state(cr);
  // The path follows the centres of the border pixels, so a wide pen reaches out on both sides:
  // with width 3 and left edge 0 it covers x from -1 to 2.
  cairo_rectangle(cr, l + 0.5, t + 0.5, r - l - 1, b - t - 1);
  StrokeOutline(cr);
}

namespace {

void EllipsePath(cairo_t* ACR, double ACX, double ACY, double ARX, double ARY)
{
  // A scale of zero would make the matrix singular and put the context into its error state.
  // Leaving the path empty means the following fill or stroke draws nothing.
  if (ARX <= 0 || ARY <= 0) return;
  cairo_save(ACR);
  cairo_translate(ACR, ACX, ACY);
  cairo_scale(ACR, ARX, ARY);
  // Without a new sub-path Cairo would join the current point to the start of the arc with a line.
  cairo_new_sub_path(ACR);
  cairo_arc(ACR, 0, 0, 1, 0, 2 * kDCPi);
  cairo_close_path(ACR);
  // The scale is undone before anyone strokes, since otherwise the pen would be stretched with the
  // ellipse. The path itself keeps its shape, as Cairo stores transformed points.
  cairo_restore(ACR);
}

void RoundRectPath(cairo_t* ACR, double AL, double AT, double AR, double AB, double ARX, double ARY)
{
  // Radii are limited to half the box, so opposite corners meet instead of crossing. When a radius
  // is zero or less the corners are square.
  ARX = std::min(ARX, (AR - AL) / 2);
  ARY = std::min(ARY, (AB - AT) / 2);
  if (ARX <= 0 || ARY <= 0) {
    cairo_rectangle(ACR, AL, AT, AR - AL, AB - AT);
    return;
  }
  cairo_new_sub_path(ACR);
  // Adds a quarter turn starting at angle a1. With y pointing down the angles grow clockwise, so
  // the calls go top right, bottom right, bottom left, top left, and cairo_arc links them with the
  // straight sides.
  auto corner = [&](double cx, double cy, double a1) {
    cairo_save(ACR);
    cairo_translate(ACR, cx, cy);
    cairo_scale(ACR, ARX, ARY);
    cairo_arc(ACR, 0, 0, 1, a1, a1 + kDCPi / 2);
    cairo_restore(ACR);
  };
  corner(AR - ARX, AT + ARY, -kDCPi / 2);
  corner(AR - ARX, AB - ARY, 0);
  corner(AL + ARX, AB - ARY, kDCPi / 2);
  corner(AL + ARX, AT + ARY, kDCPi);
  cairo_close_path(ACR);
}

}  // namespace

void TQELLinuxDC::Ellipse(int32_t ALeft, int32_t ATop, int32_t ARight, int32_t ABottom)
{
  ALeft = ClampShape(ALeft), ATop = ClampShape(ATop), ARight = ClampShape(ARight), ABottom = ClampShape(ABottom);
  cairo_t* cr = Cairo();
  if (!cr) return;
  if (ARight < ALeft) std::swap(ALeft, ARight);
  if (ABottom < ATop) std::swap(ATop, ABottom);
  if (int64_t(ARight) - ALeft < 1 || int64_t(ABottom) - ATop < 1) return;
  const double cx = (double(ALeft) + ARight) / 2, cy = (double(ATop) + ABottom) / 2;
  const double rx = (double(ARight) - ALeft) / 2, ry = (double(ABottom) - ATop) / 2;
  const bool pen = FPenStyle != TQELLinuxPenStyle::Null;
  if (FBrushSolid) {
    TCairoState state(cr);
    // With a pen the fill stays half a pixel inside, so it does not show beyond the outline.
    const double inset = pen ? 0.5 : 0;
    EllipsePath(cr, cx, cy, rx - inset, ry - inset);
    BeginShape(cr, FBrushColor);
    cairo_fill(cr);
  }
  if (pen) {
    TCairoState state(cr);
    const double w = std::max(1, FPenWidth);
    // The path is drawn in by half the pen width so that the line stays inside the box: a radius
    // of 5 with a pen 2 wide gives 4, and the outer rim reaches 5. A pen thicker than the ellipse
    // leaves radius 0 and no outline.
    EllipsePath(cr, cx, cy, std::max(0.0, rx - w / 2), std::max(0.0, ry - w / 2));
    cairo_set_line_width(cr, w);
    StrokeOutline(cr);
  }
}

void TQELLinuxDC::RoundRect(int32_t ALeft, int32_t ATop, int32_t ARight, int32_t ABottom, int32_t AWidth,
                            int32_t AHeight)
{
  ALeft = ClampShape(ALeft), ATop = ClampShape(ATop), ARight = ClampShape(ARight), ABottom = ClampShape(ABottom);
  AWidth = ClampShape(AWidth), AHeight = ClampShape(AHeight);
  cairo_t* cr = Cairo();
  if (!cr) return;
  if (ARight < ALeft) std::swap(ALeft, ARight);
  if (ABottom < ATop) std::swap(ATop, ABottom);
  if (int64_t(ARight) - ALeft < 1 || int64_t(ABottom) - ATop < 1) return;
  // AWidth and AHeight are the full axes of the corner ellipse, so 8 gives a radius of 4; their
  // sign does not matter.
  const double rx = std::abs(double(AWidth)) / 2, ry = std::abs(double(AHeight)) / 2;
  const bool pen = FPenStyle != TQELLinuxPenStyle::Null;
  if (FBrushSolid) {
    TCairoState state(cr);
    const double inset = pen ? 0.5 : 0;
    RoundRectPath(cr, ALeft + inset, ATop + inset, ARight - inset, ABottom - inset, rx, ry);
    BeginShape(cr, FBrushColor);
    cairo_fill(cr);
  }
  if (pen) {
    TCairoState state(cr);
    // The outline moves in by half the pen width, which keeps it inside the box, while the corner
    // radii stay as given.
    const double h = std::max(1, FPenWidth) / 2.0;
    RoundRectPath(cr, ALeft + h, ATop + h, ARight - h, ABottom - h, rx, ry);
    StrokeOutline(cr);
  }
}

void TQELLinuxDC::ArcTo(int32_t ALeft, int32_t ATop, int32_t ARight, int32_t ABottom, int32_t AX1, int32_t AY1,
                        int32_t AX2, int32_t AY2)
{
  ALeft = ClampShape(ALeft), ATop = ClampShape(ATop), ARight = ClampShape(ARight), ABottom = ClampShape(ABottom);
  AX1 = ClampShape(AX1), AY1 = ClampShape(AY1), AX2 = ClampShape(AX2), AY2 = ClampShape(AY2);
  cairo_t* cr = Cairo();
  const double cx = (double(ALeft) + ARight) / 2, cy = (double(ATop) + ABottom) / 2;
  const double rx = std::abs(double(ARight) - ALeft) / 2, ry = std::abs(double(ABottom) - ATop) / 2;
  // A box without width or height has no ellipse to follow, and the angles below would divide by
  // zero; a straight line to the second point stands in.
  if (rx <= 0 || ry <= 0) {
    LineTo(AX2, AY2);
    return;
  }
  // Angles of the radials in the ellipse's own (scaled) space.
  const double t1 = std::atan2((AY1 - cy) / ry, (AX1 - cx) / rx);
  // Dividing by the radii turns the ellipse into a unit circle, where the angle is the one
  // cairo_arc uses after scaling. Points AX1, AY1 and AX2, AY2 give directions from the centre and
  // need not lie on the curve.
  double t2 = std::atan2((AY2 - cy) / ry, (AX2 - cx) / rx);
  // The end angle is moved by a full turn when it lies on the wrong side of the start. Equal
  // angles therefore give a whole ellipse in either direction, not an empty arc.
  if (FArcClockwise) {
    if (t2 <= t1) t2 += 2 * kDCPi;  // clockwise on the page: increasing
  } else if (t2 >= t1) {
    t2 -= 2 * kDCPi;  // counter-clockwise on the page: decreasing
  }
  const int32_t sx = RoundPix(cx + rx * std::cos(t1)), sy = RoundPix(cy + ry * std::sin(t1));
  const int32_t ex = RoundPix(cx + rx * std::cos(t2)), ey = RoundPix(cy + ry * std::sin(t2));
  // Joins the current position to the start of the arc with the current pen.
  LineTo(sx, sy);
  if (cr && FPenStyle != TQELLinuxPenStyle::Null) {
    TCairoState state(cr);
    cairo_new_path(cr);
    cairo_save(cr);
    cairo_translate(cr, cx + 0.5, cy + 0.5);
    cairo_scale(cr, rx, ry);
    if (FArcClockwise)
      cairo_arc(cr, 0, 0, 1, t1, t2);
    else
      cairo_arc_negative(cr, 0, 0, 1, t1, t2);
    cairo_restore(cr);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
    StrokeOutline(cr);
  }
  // The next LineTo goes on from the rounded end of the arc; this holds for a Null pen as well.
  FCurrent = {ex, ey};
}

// Paints with the given colour, whatever the brush and raster operation are. Right and bottom are
// exclusive, and reversed edges cover the same area.
void TQELLinuxDC::FillRect(const TQELLinuxRect& ARect, uint32_t AColor)
{
  cairo_t* cr = Cairo();
  if (!cr) return;
  TCairoState state(cr);
  cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
  cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
  SetColorRef(cr, AColor);
  cairo_rectangle(cr, ARect.Left, ARect.Top, double(ARect.Right) - ARect.Left, double(ARect.Bottom) - ARect.Top);
  cairo_fill(cr);
}

void TQELLinuxDC::SetPixel(int32_t AX, int32_t AY, uint32_t AColor)
{
  cairo_t* cr = Cairo();
  if (!cr) return;
  TCairoState state(cr);
  cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
  // Replaces the pixel, alpha included, and so ignores the raster operation like FillRect.
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  SetColorRef(cr, AColor);
  cairo_rectangle(cr, AX, AY, 1, 1);
  cairo_fill(cr);
}

uint32_t TQELLinuxDC::GetPixel(int32_t AX, int32_t AY)
{
  // 0xFFFFFFFF marks a point outside the surface or a surface without pixels; it cannot be a real
  // colour, as those use 24 bits.
  if (AX < 0 || AY < 0 || AX >= FWidth || AY >= FHeight) return 0xFFFFFFFF;
  const uint32_t* bits = GetBits();
  if (!bits) return 0xFFFFFFFF;
  // The stride is in bytes and is divided by 4 to step through 32-bit pixels; it may be larger
  // than the width.
  const uint32_t p = bits[size_t(AY) * size_t(GetStride() / 4) + size_t(AX)];
  const uint32_t a = p >> 24;
  if (a == 0) return 0;
  // Undoes the premultiplication: a stored 100 at alpha 128 gives (25500 + 64) / 128 = 199. A
  // fully transparent pixel has no colour left and was returned as 0 above.
  auto un = [a](uint32_t c) { return std::min<uint32_t>(255, (c * 255 + a / 2) / a); };
  const uint32_t r = un((p >> 16) & 0xFF), g = un((p >> 8) & 0xFF), b = un(p & 0xFF);
  return r | (g << 8) | (b << 16);
}

// ---- Text -----------------------------------------------------------------------

TQELLinuxSize TQELLinuxDC::GetTextExtentPoint(std::u16string_view AText) const
{
  if (!FFont) return {};
  return FFont->GetTextExtentPoint(AText);
}

void TQELLinuxDC::ExtTextOut(int32_t AX, int32_t AY, std::u16string_view AText, const int32_t* ADx)
{
  cairo_t* cr = Cairo();
  // This path needs a font chosen with SelectFont; FTextFont is not consulted here.
  if (!cr || !FFont || AText.empty()) return;
  const TQELLinuxFont& font = *FFont;
  const TQELLinuxTextMetric tm = font.GetTextMetrics();

  struct TPlaced {
    int32_t Face;
    cairo_glyph_t Glyph;
  };
  std::vector<TPlaced> glyphs;
  glyphs.reserve(AText.size());
  double pen = 0;
  for (size_t i = 0; i < AText.size(); ++i) {
    char32_t c = AText[i];
    size_t units = 1;
    // A valid surrogate pair becomes one character and one glyph. A lone half is looked up under
    // its own code.
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < AText.size() && AText[i + 1] >= 0xDC00 && AText[i + 1] < 0xE000) {
      c = 0x10000 + ((c - 0xD800) << 10) + (AText[i + 1] - 0xDC00);
      units = 2;
    }
    const TQELLinuxFont::TGlyph g = font.GetGlyph(c);
    // Glyphs are placed relative to the start of the text, since its alignment can be settled only
    // when the total width is known.
    glyphs.push_back({g.Face, {g.Index, pen, 0}});
    double advance;
    // ADx holds one advance per UTF-16 unit, not per character, so it needs as many entries as
    // AText; a surrogate pair moves on by the sum of both.
    if (ADx) {
      advance = ADx[i];
      if (units == 2) advance += ADx[i + 1];
    } else {
      // Rounded to whole pixels for each glyph: 5.6 counts as 6.
      advance = std::floor(g.Advance + 0.5);
    }
    pen += advance;
    i += units - 1;
  }
  const double width = pen;

  double x = AX, y = AY;
  if (FTextAlign & TA_UPDATECP) {
    x = FCurrent.X;
    y = FCurrent.Y;
  }
  double x0 = 0;
  // TA_CENTER contains the bit of TA_RIGHT, so the full mask must be compared first or centred
  // text would be taken for right-aligned. TA_BASELINE and TA_BOTTOM below overlap in the same
  // way.
  if ((FTextAlign & TA_CENTER) == TA_CENTER)
    x0 = -width / 2;
  else if (FTextAlign & TA_RIGHT)
    x0 = -width;
  // The baseline's distance below the reference point: the ascent when that point is the top of
  // the text, zero when it is the baseline, and minus the descent when it is the bottom.
  double baseline = tm.Ascent;
  if ((FTextAlign & TA_BASELINE) == TA_BASELINE)
    baseline = 0;
  else if (FTextAlign & TA_BOTTOM)
    baseline = -tm.Descent;

  {
    TCairoState state(cr);
    cairo_translate(cr, x, y);
    // Escapement counts tenths of a degree counter-clockwise, while positive Cairo angles turn
    // clockwise on a page with y down, hence the sign: 900 turns the text to read upwards.
    // Background and underline turn with it.
    if (font.GetLogFont().Escapement != 0)
      cairo_rotate(cr, -font.GetLogFont().Escapement / 10.0 * kDCPi / 180.0);
    cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
    if (FBkMode == OPAQUE) {
      cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
      SetColorRef(cr, FBkColor);
      cairo_rectangle(cr, x0, baseline - tm.Ascent, width, tm.Height);
      cairo_fill(cr);
    }
    SetColorRef(cr, FTextColor);
    if (font.GetEmPixels() > 0) {
      cairo_font_options_t* options = cairo_font_options_create();
      cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
      cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
      cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_SLIGHT);
      cairo_set_font_options(cr, options);
      cairo_font_options_destroy(options);
      std::vector<cairo_glyph_t> run;
      size_t i = 0;
      while (i < glyphs.size()) {
        const int32_t face = glyphs[i].Face;
        run.clear();
        // cairo_show_glyphs draws with one face, so neighbouring glyphs of the same face, such as
        // a stretch of a fallback font, go out together.
        for (; i < glyphs.size() && glyphs[i].Face == face; ++i) {
          cairo_glyph_t g = glyphs[i].Glyph;
          g.x += x0;
          g.y = baseline;
          run.push_back(g);
        }
        cairo_font_face_t* cf = font.GetCairoFace(face);
        // Glyphs whose face is unavailable are skipped, but their advances are already in the
        // positions, so the rest of the text stays in place. The index has moved past the run, so
        // the loop goes on.
        if (!cf) continue;
        cairo_set_font_face(cr, cf);
        cairo_set_font_size(cr, font.GetEmPixels());
        cairo_show_glyphs(cr, run.data(), int(run.size()));
      }
    }
    if (font.GetLogFont().Underline || font.GetLogFont().StrikeOut) {
      const TQELLinuxOutlineTextMetric otm = font.GetOutlineTextMetrics();
      cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
      if (font.GetLogFont().Underline) {
        // Small fonts may give less than one pixel, and the line would vanish. Positions count
        // upwards from the baseline, so a negative one lands below it.
        const double h = std::max(1, otm.UnderscoreSize);
        cairo_rectangle(cr, x0, std::floor(baseline - otm.UnderscorePosition - h / 2 + 0.5), width, h);
      }
      if (font.GetLogFont().StrikeOut) {
        const double h = std::max(1, otm.StrikeoutSize);
        cairo_rectangle(cr, x0, baseline - otm.StrikeoutPosition, width, h);
      }
      cairo_fill(cr);
    }
  }

  if (FTextAlign & TA_UPDATECP) {
    // Centred text leaves the current position alone; right-aligned text moves it back by the
    // width, other text forward.
    if ((FTextAlign & TA_CENTER) == TA_CENTER) {
    } else if (FTextAlign & TA_RIGHT) {
      FCurrent.X = RoundPix(x - width);
    } else {
      FCurrent.X = RoundPix(x + width);
    }
  }
}

// ---- Bitmaps --------------------------------------------------------------------

void TQELLinuxDC::DrawImage(int32_t ADstX, int32_t ADstY, int32_t ADstW, int32_t ADstH,
                            const TQELLinuxImage& AImage, int32_t ASrcX, int32_t ASrcY, int32_t ASrcW,
                            int32_t ASrcH, bool ASmooth, bool ACopy, double AAlpha)
{
  cairo_t* cr = Cairo();
  // Zero sizes are turned away because the scale divides by the destination size and a zero source
  // size makes a matrix that cannot be inverted.
  if (!cr || !AImage.Valid() || ADstW == 0 || ADstH == 0 || ASrcW == 0 || ASrcH == 0) return;
  TImageSource source(AImage);
  if (!source.Surface()) return;
  // Declared after the image source on purpose: the restore runs first and drops the context's
  // hold on the pattern before the pixel copy behind it is freed.
  TCairoState state(cr);
  cairo_pattern_t* pattern = cairo_pattern_create_for_surface(source.Surface());
  // Destination pixel (x, y) shows source pixel ASrcX + (x - ADstX) * sw / dw.
  cairo_matrix_t m;
  cairo_matrix_init_identity(&m);
  // Cairo applies the last call first: subtract the destination corner, scale, add the source
  // corner. With source x 10, width 25 and destination x 100, width 50, pixel 110 reads 10 * 0.5 +
  // 10 = 15.
  cairo_matrix_translate(&m, ASrcX, ASrcY);
  cairo_matrix_scale(&m, double(ASrcW) / ADstW, double(ASrcH) / ADstH);
  cairo_matrix_translate(&m, -ADstX, -ADstY);
  cairo_pattern_set_matrix(pattern, &m);
  // Filtering at the image's edge repeats the border pixels; otherwise it would mix in
  // transparency and leave a faint rim.
  cairo_pattern_set_extend(pattern, CAIRO_EXTEND_PAD);
  cairo_pattern_set_filter(pattern, ASmooth ? CAIRO_FILTER_GOOD : CAIRO_FILTER_NEAREST);
  // A negative width or height mirrors the image through the scale above, so the covered area has
  // to be put in order separately.
  const double x1 = std::min<double>(ADstX, double(ADstX) + ADstW), x2 = std::max<double>(ADstX, double(ADstX) + ADstW);
  const double y1 = std::min<double>(ADstY, double(ADstY) + ADstH), y2 = std::max<double>(ADstY, double(ADstY) + ADstH);
  cairo_rectangle(cr, x1, y1, x2 - x1, y2 - y1);
  cairo_clip(cr);
  cairo_set_source(cr, pattern);
  // A copy replaces the destination with the image's alpha and takes no account of AAlpha.
  cairo_set_operator(cr, ACopy ? CAIRO_OPERATOR_SOURCE : CAIRO_OPERATOR_OVER);
  if (ACopy)
    cairo_paint(cr);
  else
    cairo_paint_with_alpha(cr, AAlpha);
  cairo_pattern_destroy(pattern);
}

void TQELLinuxDC::StretchBlt(int32_t ADstX, int32_t ADstY, int32_t ADstW, int32_t ADstH,
                             const TQELLinuxImage& AImage, int32_t ASrcX, int32_t ASrcY, int32_t ASrcW,
                             int32_t ASrcH, bool AHalftone)
{
  DrawImage(ADstX, ADstY, ADstW, ADstH, AImage, ASrcX, ASrcY, ASrcW, ASrcH, AHalftone, true, 1.0);
}

void TQELLinuxDC::AlphaBlend(int32_t ADstX, int32_t ADstY, int32_t ADstW, int32_t ADstH,
                             const TQELLinuxImage& AImage, int32_t ASrcX, int32_t ASrcY, int32_t ASrcW,
                             int32_t ASrcH, uint8_t AAlpha)
{
  // The constant alpha multiplies the image's own: 128 gives about 0.5 on top of what each pixel
  // has.
  DrawImage(ADstX, ADstY, ADstW, ADstH, AImage, ASrcX, ASrcY, ASrcW, ASrcH, true, false, AAlpha / 255.0);
}

// ---- Figures ------------------------------------------------------------------------

void TQELLinuxDC::Polyline(const std::vector<TQELLinuxPoint>& APoints)
{
  if (APoints.size() < 2) return;
  // Going through LineTo carries dashes over the corners; the caller's current position is put
  // back afterwards.
  const TQELLinuxPoint saved = FCurrent;
  MoveTo(APoints[0].X, APoints[0].Y);
  for (size_t i = 1; i < APoints.size(); ++i) LineTo(APoints[i].X, APoints[i].Y);
  FCurrent = saved;
}

void TQELLinuxDC::Polygon(const std::vector<TQELLinuxPoint>& APoints)
{
  if (APoints.size() < 2) return;
  // Two points enclose nothing, so they skip the fill and are just drawn there and back.
  // Self-overlapping parts are filled as well, by the winding rule BeginShape sets.
  if (FBrushSolid && APoints.size() >= 3) {
    if (cairo_t* cr = Cairo()) {
      TCairoState state(cr);
      cairo_new_path(cr);
      cairo_move_to(cr, ClampShape(APoints[0].X), ClampShape(APoints[0].Y));
      for (size_t i = 1; i < APoints.size(); ++i) cairo_line_to(cr, ClampShape(APoints[i].X), ClampShape(APoints[i].Y));
      cairo_close_path(cr);
      BeginShape(cr, FBrushColor);
      cairo_fill(cr);
    }
  }
  std::vector<TQELLinuxPoint> closed = APoints;
  closed.push_back(APoints[0]);
  Polyline(closed);
}

void TQELLinuxDC::FrameRect(const TQELLinuxRect& ARect, uint32_t AColor)
{
  const int32_t l = std::min(ARect.Left, ARect.Right), r = std::max(ARect.Left, ARect.Right);
  const int32_t t = std::min(ARect.Top, ARect.Bottom), b = std::max(ARect.Top, ARect.Bottom);
  if (r <= l || b <= t) return;
  // Four strips one pixel thick, all inside the rectangle. Corners are painted twice, which does
  // not show because the colour is opaque.
  FillRect({l, t, r, t + 1}, AColor);
  FillRect({l, b - 1, r, b}, AColor);
  FillRect({l, t, l + 1, b}, AColor);
  FillRect({r - 1, t, r, b}, AColor);
}

// ---- Toolkit text (Pango) -------------------------------------------------------------

namespace {

// Pango's font map and context, made once per process: fonts come from the
// library's fontconfig configuration (when Pango takes one) and family
// names are resolved through it before they reach Pango, so Calibri is
// Carlito either way. Metrics are not hinted: widths follow the design
// advances.
PangoContext* DCPangoContext()
{
  // The static initialiser runs once, on first use, and the context lives until the process ends;
  // layouts share it.
  static PangoContext* context = [] {
    PangoFontMap* map = pango_cairo_font_map_new_for_font_type(CAIRO_FONT_TYPE_FT);
    if (!map) map = pango_cairo_font_map_new();
    using TSetConfig = void (*)(void*, FcConfig*);
    // The setter is looked up at run time, so the program also starts with a Pango that lacks it
    // and then keeps Pango's own configuration.
    if (void* config = QELLinuxFontConfigHandle())
      if (auto set = reinterpret_cast<TSetConfig>(dlsym(RTLD_DEFAULT, "pango_fc_font_map_set_config")))
        set(map, static_cast<FcConfig*>(config));
    PangoContext* c = pango_font_map_create_context(map);
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
    cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
    pango_cairo_context_set_font_options(c, options);
    cairo_font_options_destroy(options);
    // Glyphs may sit at fractions of a pixel; otherwise rounding would add up over a long text and
    // spoil the design widths.
    pango_context_set_round_glyph_positions(c, FALSE);
    return c;
  }();
  return context;
}

// UTF-8 of the text (a lone surrogate becomes U+FFFD) with the byte offset
// of each code unit (and one past the end).
std::string DCToUtf8(std::u16string_view AText, std::vector<int32_t>* AOffsets)
{
  std::string out;
  out.reserve(AText.size() * 3 / 2 + 1);
  if (AOffsets) AOffsets->assign(AText.size() + 1, 0);
  for (size_t i = 0; i < AText.size(); ++i) {
    if (AOffsets) (*AOffsets)[i] = int32_t(out.size());
    char32_t c = AText[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < AText.size() && AText[i + 1] >= 0xDC00 && AText[i + 1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (AText[i + 1] - 0xDC00);
      ++i;
      // Both halves of a pair get the offset of the character's first byte. The text a, U+1F600, b
      // gives the offsets 0, 1, 1, 5 and the end 6.
      if (AOffsets) (*AOffsets)[i] = int32_t(out.size());
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      c = 0xFFFD;
    } else if (c == 0) {
      c = 0xFFFD;  // Pango's text is NUL-terminated
    }
    if (c < 0x80) {
      out += char(c);
    } else if (c < 0x800) {
      out += char(0xC0 | (c >> 6));
      out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += char(0xE0 | (c >> 12));
      out += char(0x80 | ((c >> 6) & 0x3F));
      out += char(0x80 | (c & 0x3F));
    } else {
      out += char(0xF0 | (c >> 18));
      out += char(0x80 | ((c >> 12) & 0x3F));
      out += char(0x80 | ((c >> 6) & 0x3F));
      out += char(0x80 | (c & 0x3F));
    }
  }
  if (AOffsets) AOffsets->back() = int32_t(out.size());
  return out;
}

// The family Pango gets for a toolkit font name (memoised).
std::string DCResolvedFamily(const TQELLinuxTextFont& AFont)
{
  static std::map<std::tuple<std::u16string, bool, bool>, std::string> cache;
  const auto key = std::make_tuple(AFont.Name, AFont.Bold, AFont.Italic);
  if (auto it = cache.find(key); it != cache.end()) return it->second;
  std::string family;
  try {
    family = U8(QELLinuxMatchFont(AFont.Name, AFont.Bold ? 700 : 400, AFont.Italic).Family);
  } catch (const QELException&) {
    // A failed match still gives a name Pango can work with, and the fallback is remembered like a
    // real result.
    family = "sans";
  }
  if (family.empty()) family = "sans";
  // Beyond 256 entries families are still resolved but no longer stored, which bounds the memory
  // used.
  if (cache.size() < 256) cache.emplace(key, family);
  return family;
}

// A layout of AText in AFont at APixels; the caller unrefs it.
PangoLayout* DCMakeLayout(const TQELLinuxTextFont& AFont, double APixels, const std::string& AUtf8,
                          int32_t AUnderlineFrom = -1, int32_t AUnderlineTo = -1)
{
  PangoLayout* layout = pango_layout_new(DCPangoContext());
  PangoFontDescription* desc = pango_font_description_new();
  pango_font_description_set_family(desc, DCResolvedFamily(AFont).c_str());
  // An absolute size is in device units, so Pango does not apply a resolution of its own to the
  // pixels already computed.
  pango_font_description_set_absolute_size(desc, APixels * PANGO_SCALE);
  pango_font_description_set_weight(desc, AFont.Bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
  pango_font_description_set_style(desc, AFont.Italic ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
  pango_layout_set_font_description(layout, desc);
  pango_font_description_free(desc);
  pango_layout_set_text(layout, AUtf8.c_str(), int(AUtf8.size()));
  PangoAttrList* attrs = pango_attr_list_new();
  if (AFont.Underline) pango_attr_list_insert(attrs, pango_attr_underline_new(PANGO_UNDERLINE_SINGLE));
  if (AFont.StrikeOut) pango_attr_list_insert(attrs, pango_attr_strikethrough_new(TRUE));
  // Attribute ranges are byte positions in the UTF-8 text, the end exclusive; the defaults of -1
  // mean that no single character is underlined.
  if (AUnderlineFrom >= 0 && AUnderlineTo > AUnderlineFrom) {
    PangoAttribute* a = pango_attr_underline_new(PANGO_UNDERLINE_SINGLE);
    a->start_index = guint(AUnderlineFrom);
    a->end_index = guint(AUnderlineTo);
    pango_attr_list_insert(attrs, a);
  }
  pango_layout_set_attributes(layout, attrs);
  pango_attr_list_unref(attrs);
  return layout;
}

// Texts longer than this are cut: no caption needs more, and layout time
// stays bounded for hostile input.
constexpr size_t kDCMaxText = 65536;

}  // namespace

double TQELLinuxDC::TextFontPixels() const
{
  double px;
  // A Height other than 0 wins and is taken in pixels with its sign dropped; otherwise Size is in
  // points and scales with the vertical resolution. The clamp keeps layout meaningful for sizes of
  // zero or absurd ones.
  if (FTextFont.Height < 0)
    px = -double(FTextFont.Height);
  else if (FTextFont.Height > 0)
    px = FTextFont.Height;
  else
    px = FTextFont.Size * FPixelsPerInchY / 72.0;
  if (!std::isfinite(px)) px = 1;
  return std::clamp(px, 1.0, 2000.0);
}

TQELLinuxSize TQELLinuxDC::TextExtent(std::u16string_view AText) const
{
  if (AText.empty()) return {};
  AText = AText.substr(0, kDCMaxText);
  PangoLayout* layout = DCMakeLayout(FTextFont, TextFontPixels(), DCToUtf8(AText, nullptr));
  PangoRectangle logical;
  // Gives whole pixels and counts the logical box, spaces included, not the ink. TextWidthF
  // returns the same width unrounded.
  pango_layout_get_pixel_extents(layout, nullptr, &logical);
  g_object_unref(layout);
  return {logical.width, logical.height};
}

double TQELLinuxDC::TextWidthF(std::u16string_view AText) const
{
  if (AText.empty()) return 0;
  AText = AText.substr(0, kDCMaxText);
  PangoLayout* layout = DCMakeLayout(FTextFont, TextFontPixels(), DCToUtf8(AText, nullptr));
  PangoRectangle logical;
  pango_layout_get_extents(layout, nullptr, &logical);
  g_object_unref(layout);
  return double(logical.width) / PANGO_SCALE;
}

int32_t TQELLinuxDC::TextHeight(std::u16string_view AText) const
{
  // Empty text is measured by a sample so that it still has the height of one line; line breaks do
  // not add to the height in single-paragraph mode.
  const std::string probe = AText.empty() ? std::string("Xg") : DCToUtf8(AText.substr(0, kDCMaxText), nullptr);
  PangoLayout* layout = DCMakeLayout(FTextFont, TextFontPixels(), probe);
  pango_layout_set_single_paragraph_mode(layout, TRUE);
  PangoRectangle logical;
  pango_layout_get_pixel_extents(layout, nullptr, &logical);
  g_object_unref(layout);
  return logical.height;
}

void TQELLinuxDC::TextOutAt(int32_t AX, int32_t AY, std::u16string_view AText)
{
  // The empty rectangle serves as an anchor at the top left; DT_NOCLIP is needed, since clipping
  // to it would hide the text.
  TQELLinuxRect r{AX, AY, AX, AY};
  DrawText(AText, r, DT_SINGLELINE | DT_NOPREFIX | DT_NOCLIP);
}

int32_t TQELLinuxDC::DrawText(std::u16string_view AText, TQELLinuxRect& ARect, uint32_t AFlags)
{
  AText = AText.substr(0, kDCMaxText);
  // "&" marks the next character (underlined unless hidden); "&&" is "&".
  std::u16string text;
  int32_t prefixAt = -1;
  if (AFlags & DT_NOPREFIX) {
    text.assign(AText);
  } else {
    text.reserve(AText.size());
    // "&File && More" becomes "File & More" with prefixAt 0. Just the first mark counts; later
    // single marks and one at the very end are dropped.
    for (size_t i = 0; i < AText.size(); ++i) {
      if (AText[i] == u'&') {
        if (i + 1 < AText.size() && AText[i + 1] == u'&') {
          text += u'&';
          ++i;
        } else if (i + 1 < AText.size() && prefixAt < 0) {
          prefixAt = int32_t(text.size());
        }
        continue;
      }
      text += AText[i];
    }
  }
  if (AFlags & DT_HIDEPREFIX) prefixAt = -1;
  std::vector<int32_t> offsets;
  const std::string utf8 = DCToUtf8(text, &offsets);
  int32_t ulFrom = -1, ulTo = -1;
  if (prefixAt >= 0 && size_t(prefixAt) < text.size()) {
    ulFrom = offsets[size_t(prefixAt)];
    size_t next = size_t(prefixAt) + 1;
    // When the marked character is a surrogate pair the underline must span both halves, because
    // the second has the same byte offset as the first and the range would be empty.
    if (next < text.size() && text[next] >= 0xDC00 && text[next] <= 0xDFFF) ++next;
    ulTo = offsets[next];
  }
  PangoLayout* layout = DCMakeLayout(FTextFont, TextFontPixels(), utf8, ulFrom, ulTo);
  const bool single = AFlags & DT_SINGLELINE;
  const int32_t rectW = std::max(0, ARect.Right - ARect.Left), rectH = std::max(0, ARect.Bottom - ARect.Top);
  if (single) pango_layout_set_single_paragraph_mode(layout, TRUE);
  const bool wrap = (AFlags & DT_WORDBREAK) && !single;
  const bool ellipsis = AFlags & (DT_END_ELLIPSIS | DT_WORD_ELLIPSIS | DT_PATH_ELLIPSIS);
  // A width is set when text has to be wrapped or shortened. Measuring without wrapping is left
  // out, so DT_CALCRECT reports the natural width and not that of the incoming rectangle.
  if ((wrap || ellipsis) && !(AFlags & DT_CALCRECT && !wrap)) {
    pango_layout_set_width(layout, rectW * PANGO_SCALE);
    pango_layout_set_wrap(layout, PANGO_WRAP_WORD);
  }
  if (ellipsis && !(AFlags & DT_CALCRECT)) {
    pango_layout_set_ellipsize(layout, (AFlags & DT_PATH_ELLIPSIS) ? PANGO_ELLIPSIZE_MIDDLE : PANGO_ELLIPSIZE_END);
    // Wrapped text is cut at the rectangle's bottom; other text keeps one
    // line per paragraph.
    pango_layout_set_height(layout, wrap ? rectH * PANGO_SCALE : -1);
  }
  PangoRectangle logical;
  pango_layout_get_pixel_extents(layout, nullptr, &logical);
  const int32_t textH = text.empty() ? TextHeight(u"") : logical.height;
  // Measuring changes the right and bottom of ARect and draws nothing. Wrapped text reports at
  // least the width it was given.
  if (AFlags & DT_CALCRECT) {
    int32_t width = logical.width;
    if (wrap) width = std::max(width, rectW);
    ARect.Right = ARect.Left + width;
    ARect.Bottom = ARect.Top + textH;
    g_object_unref(layout);
    return textH;
  }
  int32_t top = ARect.Top;
  // Vertical placement applies to single-line text alone; other text starts at the top. In a
  // rectangle 30 high, text 20 high is centred 5 below its top.
  if (single && (AFlags & DT_VCENTER))
    top = ARect.Top + (rectH - textH) / 2;
  else if (single && (AFlags & DT_BOTTOM))
    top = ARect.Bottom - textH;
  cairo_t* cr = Cairo();
  if (cr) {
    TCairoState state(cr);
    if (!(AFlags & DT_NOCLIP)) {
      cairo_rectangle(cr, ARect.Left, ARect.Top, rectW, rectH);
      cairo_clip(cr);
    }
    // The shared context takes on the target's transformation and options, and the layout must
    // then be told, or it would keep line data computed for the earlier state.
    pango_cairo_update_context(cr, DCPangoContext());
    pango_layout_context_changed(layout);
    PangoLayoutIter* iter = pango_layout_get_iter(layout);
    // Lines are drawn one at a time, since each is aligned by its own width: 40 wide in a
    // rectangle of 100 starts 30 from the left when centred.
    do {
      PangoLayoutLine* line = pango_layout_iter_get_line_readonly(iter);
      PangoRectangle lineRect;
      pango_layout_iter_get_line_extents(iter, nullptr, &lineRect);
      const double lineW = double(lineRect.width) / PANGO_SCALE;
      double x = ARect.Left;
      if (AFlags & DT_CENTER)
        x = ARect.Left + (rectW - lineW) / 2;
      else if (AFlags & DT_RIGHT)
        x = ARect.Right - lineW;
      // Pango measures from the top of the layout in units of 1/PANGO_SCALE pixel, so the value is
      // scaled and moved to the chosen top.
      const double baseline = top + double(pango_layout_iter_get_baseline(iter)) / PANGO_SCALE;
      if (FBkMode == OPAQUE) {
        cairo_save(cr);
        cairo_rectangle(cr, x, top + double(lineRect.y) / PANGO_SCALE, lineW, double(lineRect.height) / PANGO_SCALE);
        SetColorRef(cr, FBkColor);
        cairo_fill(cr);
        cairo_restore(cr);
      }
      SetColorRef(cr, FTextColor);
      cairo_move_to(cr, x, baseline);
      pango_cairo_show_layout_line(cr, line);
    } while (pango_layout_iter_next_line(iter));
    pango_layout_iter_free(iter);
  }
  g_object_unref(layout);
  // The height of the text itself, without the offset that vertical alignment added; it is
  // returned even when there is no surface to draw on.
  return textH;
}
