/*
 * Draws an enhanced metafile into a rectangle of a cairo context. The entry point checks its
 * arguments, builds a sink from the caller's context and hands it, with the matrix the sink
 * computed, to a TEmfPlayer, which calls back with paths, images, text and clips. The sink paints
 * through a second context on the same target surface, so the caller's source, path and line
 * settings stay untouched. Colour, stroke and font settings persist in that second context, so a
 * drawing call sets again those it needs.
 */
#include "Platform/EmfCairo.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "Platform/EmfPlayer.h"
#include "Platform/Strings.h"

namespace {

struct TEcCairoFree {
  void operator()(cairo_t* cr) const { cairo_destroy(cr); }
};
struct TEcSurfaceFree {
  void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
};

// A colour reference keeps red in its lowest byte, the reverse of the 0x00RRGGBB pixels in images:
// 0x00FF8000 gives red 0, green 128, blue 255.
void EcSetColor(cairo_t* cr, uint32_t AColorRef)
{
  cairo_set_source_rgb(cr, (AColorRef & 0xFF) / 255.0, ((AColorRef >> 8) & 0xFF) / 255.0,
                       ((AColorRef >> 16) & 0xFF) / 255.0);
}

// The sink: every point arrives in device space, so the context's matrix
// stays the identity except while text and images are set.
class TEcSink : public TEmfSink {
 public:
  TEcSink(cairo_t* ADevice, const TEmfReader& AMF, double AX, double AY, double AW, double AH);
  const TEmfAffine& GetBase() const { return FBase; }

  void DrawPath(const TEmfPath& APath, const TEmfFill* AFill, const TEmfStroke* AStroke) override;
  void SetClip(const std::vector<TEmfClip>& AClip) override;
  void DrawImage(const TEmfImage& AImage) override;
  TEmfFontMetrics FontMetrics(const TEmfLogFont& AFont) override;
  double TextWidth(const TEmfLogFont& AFont, double ASize, std::u16string_view AText) override;
  void DrawText(const TEmfTextRun& ARun) override;

 private:
  void AddPath(const TEmfPath& APath);
  void SelectFont(const TEmfLogFont& AFont, double ASize);

  // Must stay declared before FCr: members are initialised in declaration order, and FCr takes its
  // pointer from here.
  std::unique_ptr<cairo_t, TEcCairoFree> FOwn;
  cairo_t* FCr;
  TEmfAffine FBase;  // the metafile's device units to the caller's device
  // Kept as a four-corner path because the caller's matrix may rotate or shear the rectangle.
  TEmfPath FBounds;  // the picture's rectangle, device space
  std::vector<cairo_rectangle_t> FBaseClip;  // the caller's clip, device space
  bool FBaseClipKnown = false;
};

TEcSink::TEcSink(cairo_t* ADevice, const TEmfReader& AMF, double AX, double AY, double AW, double AH)
    : FOwn(cairo_create(cairo_get_target(ADevice))), FCr(FOwn.get())
{
  cairo_matrix_t user;
  cairo_get_matrix(ADevice, &user);
  // The caller's clip, in device space.
  cairo_identity_matrix(ADevice);
  // Cairo answers the clip rectangles in user space, so the identity matrix set just before makes
  // them device coordinates. The caller's matrix is put back right after the list is read.
  if (cairo_rectangle_list_t* list = cairo_copy_clip_rectangle_list(ADevice)) {
    if (list->status == CAIRO_STATUS_SUCCESS) {
      FBaseClip.assign(list->rectangles, list->rectangles + list->num_rectangles);
      FBaseClipKnown = true;
    }
    cairo_rectangle_list_destroy(list);
  }
  cairo_set_matrix(ADevice, &user);
  cairo_set_antialias(FCr, cairo_get_antialias(ADevice));
  // Metafile device units (the bounds) onto the destination rectangle,
  // then the caller's matrix.
  const TEmfRectL& b = AMF.GetHeader().Bounds;
  // The extents count both edges, so bounds 0 to 99 give 100; the floor of 1 keeps the divisions
  // below from dividing by zero or a negative extent.
  const double w = std::max(1, AMF.GetWidth()), h = std::max(1, AMF.GetHeight());
  const double sx = AW / w, sy = AH / h;
  // Scales, then shifts so that the bounds' top left lands on AX, AY. With Left 10, width 100, AX
  // 5 and AW 200, sx is 2 and the shift is -15: x 10 goes to 5 and x 110 to 205.
  const TEmfAffine toRect{sx, 0, 0, sy, AX - b.Left * sx, AY - b.Top * sy};
  FBase = toRect.Then(TEmfAffine{user.xx, user.yx, user.xy, user.yy, user.x0, user.y0});
  const TEmfPoint c[4] = {FBase.Apply(b.Left, b.Top), FBase.Apply(b.Left + w, b.Top),
                          FBase.Apply(b.Left + w, b.Top + h), FBase.Apply(b.Left, b.Top + h)};
  for (int k = 0; k < 4; ++k) FBounds.push_back(TEmfPathOp{k == 0 ? TEmfPathOp::Move : TEmfPathOp::Line, {c[k]}});
  FBounds.push_back(TEmfPathOp{TEmfPathOp::Close, {}});
  // Puts the base clip in force before the first drawing call; it reads FBaseClip and FBounds, so
  // both must be filled by now.
  SetClip({});
}

void TEcSink::AddPath(const TEmfPath& APath)
{
  for (const TEmfPathOp& op : APath) switch (op.Kind) {
      case TEmfPathOp::Move: cairo_move_to(FCr, op.P[0].X, op.P[0].Y); break;
      case TEmfPathOp::Line: cairo_line_to(FCr, op.P[0].X, op.P[0].Y); break;
      case TEmfPathOp::Curve:
        cairo_curve_to(FCr, op.P[0].X, op.P[0].Y, op.P[1].X, op.P[1].Y, op.P[2].X, op.P[2].Y);
        break;
      case TEmfPathOp::Close: cairo_close_path(FCr); break;
    }
}

void TEcSink::SetClip(const std::vector<TEmfClip>& AClip)
{
  // A cairo clip can only shrink, so each call starts from none and intersects the caller's
  // rectangles, the picture's outline and then each path given. cairo_clip also consumes the
  // current path, which leaves it empty for the next one.
  cairo_reset_clip(FCr);
  cairo_new_path(FCr);
  if (FBaseClipKnown) {
    // With no rectangles in a known clip the path stays empty, and clipping to it shuts out all
    // drawing, as the caller's empty clip did.
    for (const cairo_rectangle_t& r : FBaseClip) cairo_rectangle(FCr, r.x, r.y, r.width, r.height);
    cairo_clip(FCr);
  }
  // The picture never paints outside its rectangle.
  AddPath(FBounds);
  cairo_set_fill_rule(FCr, CAIRO_FILL_RULE_WINDING);
  cairo_clip(FCr);
  for (const TEmfClip& c : AClip) {
    AddPath(c.Path);
    cairo_set_fill_rule(FCr, c.Winding ? CAIRO_FILL_RULE_WINDING : CAIRO_FILL_RULE_EVEN_ODD);
    cairo_clip(FCr);
  }
}

void TEcSink::DrawPath(const TEmfPath& APath, const TEmfFill* AFill, const TEmfStroke* AStroke)
{
  cairo_new_path(FCr);
  AddPath(APath);
  if (AFill) {
    EcSetColor(FCr, AFill->Color);
    cairo_set_fill_rule(FCr, AFill->Winding ? CAIRO_FILL_RULE_WINDING : CAIRO_FILL_RULE_EVEN_ODD);
    // Keeps the path for the stroke, which comes second so that the outline lies over the fill.
    cairo_fill_preserve(FCr);
  }
  if (AStroke) {
    EcSetColor(FCr, AStroke->Color);
    // The thinnest line is one device pixel.
    const double w = AStroke->Width > 0 ? AStroke->Width : 1.0;
    cairo_set_line_width(FCr, w);
    // The dashes are asked for a width of at least 1 even when the line is thinner: a width of 0.3
    // strokes at 0.3 with the dashes of width 1.
    const std::vector<double> dash = EmfDashes(AStroke->Style, std::max(w, 1.0));
    // An empty pattern has to be set too, as a count of 0 turns off the dashes left by an earlier
    // stroke.
    cairo_set_dash(FCr, dash.empty() ? nullptr : dash.data(), int(dash.size()), 0);
    switch (EmfLineCap(AStroke->Style)) {
      case elcSquare: cairo_set_line_cap(FCr, CAIRO_LINE_CAP_SQUARE); break;
      case elcFlat: cairo_set_line_cap(FCr, CAIRO_LINE_CAP_BUTT); break;
      default: cairo_set_line_cap(FCr, CAIRO_LINE_CAP_ROUND); break;
    }
    switch (EmfLineJoin(AStroke->Style)) {
      case eljBevel: cairo_set_line_join(FCr, CAIRO_LINE_JOIN_BEVEL); break;
      case eljMiter: cairo_set_line_join(FCr, CAIRO_LINE_JOIN_MITER); break;
      default: cairo_set_line_join(FCr, CAIRO_LINE_JOIN_ROUND); break;
    }
    cairo_set_miter_limit(FCr, AStroke->MiterLimit);
    cairo_stroke_preserve(FCr);
  }
  cairo_new_path(FCr);
}

void TEcSink::DrawImage(const TEmfImage& AImage)
{
  const int32_t w = AImage.Width, h = AImage.Height;
  // Image pixels onto the destination corners; nothing for a degenerate one.
  cairo_matrix_t m;
  // Pixel (w, 0) goes to TopRight and (0, h) to BottomLeft, so the image may be mirrored, rotated
  // or sheared.
  cairo_matrix_init(&m, (AImage.TopRight.X - AImage.TopLeft.X) / w, (AImage.TopRight.Y - AImage.TopLeft.Y) / w,
                    (AImage.BottomLeft.X - AImage.TopLeft.X) / h, (AImage.BottomLeft.Y - AImage.TopLeft.Y) / h,
                    AImage.TopLeft.X, AImage.TopLeft.Y);
  cairo_matrix_t inv = m;
  // The inverse serves only as a test: transforming by a singular matrix would put the context
  // into an error state that cairo never clears, and later drawing would be lost.
  if (cairo_matrix_invert(&inv) != CAIRO_STATUS_SUCCESS) return;
  std::unique_ptr<cairo_surface_t, TEcSurfaceFree> img(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h));
  if (cairo_surface_status(img.get()) != CAIRO_STATUS_SUCCESS) return;
  cairo_surface_flush(img.get());
  unsigned char* bits = cairo_image_surface_get_data(img.get());
  const int stride = cairo_image_surface_get_stride(img.get());
  for (int32_t y = 0; y < h; ++y) {
    // Rows are found by cairo's stride, which may be larger than w * 4.
    auto* row = reinterpret_cast<uint32_t*>(bits + size_t(y) * size_t(stride));
    const uint32_t* src = AImage.Pixels.data() + size_t(y) * size_t(w);
    for (int32_t x = 0; x < w; ++x) {
      // The key is compared without the top byte, so a stored alpha does not stop a match.
      const uint32_t px = src[x] & 0xFFFFFF;
      if (AImage.Keyed && px == AImage.Key) {
        row[x] = 0;
      } else if (AImage.HasAlpha) {
        // Cairo's pixels are premultiplied.
        const uint32_t a = src[x] >> 24;
        // Adding 127 rounds to nearest: c 200 at alpha 128 gives 25727 / 255 = 100, and alpha 255
        // leaves c unchanged.
        const auto pre = [a](uint32_t c) { return (c * a + 127) / 255; };
        row[x] = a << 24 | pre((px >> 16) & 0xFF) << 16 | pre((px >> 8) & 0xFF) << 8 | pre(px & 0xFF);
      } else {
        row[x] = 0xFF000000u | px;
      }
    }
  }
  // Cairo must be told that the pixels were written directly, or it may use an outdated copy of
  // them.
  cairo_surface_mark_dirty(img.get());
  cairo_save(FCr);
  cairo_new_path(FCr);
  cairo_transform(FCr, &m);
  cairo_rectangle(FCr, 0, 0, w, h);
  // The source is fixed to the matrix in force at this call, so it has to follow cairo_transform.
  cairo_set_source_surface(FCr, img.get(), 0, 0);
  // Repeats the border pixels outward, so filtering at the edges does not mix in transparency.
  cairo_pattern_set_extend(cairo_get_source(FCr), CAIRO_EXTEND_PAD);
  if (!AImage.Smooth) cairo_pattern_set_filter(cairo_get_source(FCr), CAIRO_FILTER_NEAREST);
  cairo_fill(FCr);
  cairo_restore(FCr);
}

void TEcSink::SelectFont(const TEmfLogFont& AFont, double ASize)
{
  const std::string face = U8(AFont.FaceName.empty() ? std::u16string(u"Arial") : AFont.FaceName);
  // Cairo's simple font selection knows two weights, so 600 and up becomes bold and the rest
  // normal.
  cairo_select_font_face(FCr, face.c_str(), AFont.Italic ? CAIRO_FONT_SLANT_ITALIC : CAIRO_FONT_SLANT_NORMAL,
                         AFont.Weight >= 600 ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
  cairo_set_font_size(FCr, ASize);
}

// Measures the face at size 1; when the extents are not positive and finite, the defaults of
// TEmfFontMetrics stay.
TEmfFontMetrics TEcSink::FontMetrics(const TEmfLogFont& AFont)
{
  SelectFont(AFont, 1);
  cairo_font_extents_t fe;
  cairo_font_extents(FCr, &fe);
  TEmfFontMetrics m;
  if (fe.ascent + fe.descent > 0 && std::isfinite(fe.ascent + fe.descent)) {
    m.Ascent = fe.ascent;
    m.Descent = fe.descent;
  }
  return m;
}

double TEcSink::TextWidth(const TEmfLogFont& AFont, double ASize, std::u16string_view AText)
{
  SelectFont(AFont, ASize);
  cairo_text_extents_t te;
  cairo_text_extents(FCr, U8(AText).c_str(), &te);
  // The advance, unlike the ink width, counts trailing spaces.
  return te.x_advance;
}

void TEcSink::DrawText(const TEmfTextRun& ARun)
{
  if (ARun.Text.empty() && ARun.Glyphs.empty()) return;
  cairo_save(FCr);
  cairo_new_path(FCr);
  // Glyph space: x along the baseline, y down from it.
  cairo_matrix_t m;
  // Up is negated because glyph y grows downward. Level text with Direction (1, 0) and Up (0, -1)
  // gives the axes (1, 0) and (0, 1), an upright run starting at Origin.
  cairo_matrix_init(&m, ARun.Direction.X, ARun.Direction.Y, -ARun.Up.X, -ARun.Up.Y, ARun.Origin.X, ARun.Origin.Y);
  cairo_transform(FCr, &m);
  SelectFont(*ARun.Font, ARun.Size);
  EcSetColor(FCr, ARun.Color);
  if (!ARun.Glyphs.empty()) {
    // Glyph indexes of the face, at the advances given or the face's own.
    std::vector<cairo_glyph_t> glyphs(ARun.Glyphs.size());
    double along = 0;
    for (size_t i = 0; i < glyphs.size(); ++i) {
      // Each glyph sits at the sum of the advances before it: 10 and 12 put three glyphs at 0, 10
      // and 22.
      glyphs[i] = cairo_glyph_t{ARun.Glyphs[i], along, 0};
      if (i < ARun.Advances.size()) {
        along += ARun.Advances[i];
      } else {
        cairo_text_extents_t te;
        cairo_glyph_extents(FCr, &glyphs[i], 1, &te);
        along += te.x_advance;
      }
    }
    cairo_show_glyphs(FCr, glyphs.data(), int(glyphs.size()));
  } else if (!ARun.Advances.empty()) {
    double along = 0;
    for (size_t i = 0; i < ARun.Text.size(); ++i) {
      // Overrides the point where the previous cairo_show_text ended, so the given advances decide
      // the spacing and not the font's.
      cairo_move_to(FCr, along, 0);
      cairo_show_text(FCr, U8(std::u16string_view(ARun.Text).substr(i, 1)).c_str());
      along += i < ARun.Advances.size() ? ARun.Advances[i] : 0;
    }
  } else {
    cairo_move_to(FCr, 0, 0);
    cairo_show_text(FCr, U8(ARun.Text).c_str());
  }
  cairo_restore(FCr);
}

}  // namespace

void EmfPlayCairo(cairo_t* ACairo, const TEmfReader& AMF, double AX, double AY, double AW, double AH)
{
  if (!ACairo || cairo_status(ACairo) != CAIRO_STATUS_SUCCESS) return;
  // NaN passes both comparisons with 0, so the finite test is what stops it.
  if (!(std::isfinite(AX) && std::isfinite(AY) && std::isfinite(AW) && std::isfinite(AH)) || AW <= 0 || AH <= 0)
    return;
  TEcSink sink(ACairo, AMF, AX, AY, AW, AH);
  // The player gets the same matrix the sink used for its outline, so drawing and clip line up.
  TEmfPlayer(sink, AMF, sink.GetBase()).Play();
}
