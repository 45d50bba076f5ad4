// Metafiles replayed onto the PDF canvas, metafile forms, and the document
// whose pages record drawing as metafiles.
//
// The records are replayed by TEmfPlayer (Platform/EmfPlayer.h); TPdfEnum
// is its sink for the canvas. The player hands over points already mapped
// to PDF points: the base map takes the metafile's device units (relative
// to its bounds) times the canvas's device scale and flips them to PDF's
// upward y, so any world transform — rotation and shear included — draws
// what the records describe.
//
// A path is written together with its painting operator after the colours
// are set, so that no colour operator ever falls inside a path's
// construction. The clip sits in a graphics state of its own, ended and
// begun anew when the clip changes; the canvas's graphics state is
// balanced when the replay ends, whether it ends well or with an error.
#include "PDF/QELPdfEngine.h"

#include <zlib.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "PDF/QELPdfEngine_Internal.h"
#include "Platform/Emf.h"
#include "Platform/EmfPlayer.h"
#include "Platform/QELLimits.h"
#include "Platform/Strings.h"

namespace {

// Numbers of path operators: two decimals, trailing zeros dropped, no
// locale.
void AppendNumber(std::string& S, double AValue)
{
  if (!std::isfinite(AValue) || std::fabs(AValue) < 0.005) AValue = 0;
  AValue = std::clamp(AValue, -1e7, 1e7);
  char buf[48];
  auto res = std::to_chars(buf, buf + sizeof buf, AValue, std::chars_format::fixed, 2);
  std::string_view v(buf, size_t(res.ptr - buf));
  while (!v.empty() && v.back() == '0') v.remove_suffix(1);
  if (!v.empty() && v.back() == '.') v.remove_suffix(1);
  if (v == "-0") v = "0";
  S.append(v);
  S += ' ';
}

void AppendPoint(std::string& S, const TEmfPoint& P)
{
  AppendNumber(S, P.X);
  AppendNumber(S, P.Y);
}

// The path operators of a path.
std::string PathOperators(const TEmfPath& APath)
{
  std::string s;
  for (const TEmfPathOp& op : APath) switch (op.Kind) {
      case TEmfPathOp::Move: AppendPoint(s, op.P[0]); s += "m\n"; break;
      case TEmfPathOp::Line: AppendPoint(s, op.P[0]); s += "l\n"; break;
      case TEmfPathOp::Curve:
        for (const TEmfPoint& p : op.P) AppendPoint(s, p);
        s += "c\n";
        break;
      case TEmfPathOp::Close: s += "h\n"; break;
    }
  return s;
}

TPdfLogFont PdfLogFont(const TEmfLogFont& F)
{
  TPdfLogFont f;
  f.Height = F.Height;
  f.Width = F.Width;
  f.Escapement = F.Escapement;
  f.Orientation = F.Orientation;
  f.Weight = F.Weight;
  f.Italic = F.Italic;
  f.Underline = F.Underline;
  f.StrikeOut = F.StrikeOut;
  f.CharSet = F.CharSet;
  f.OutPrecision = F.OutPrecision;
  f.ClipPrecision = F.ClipPrecision;
  f.Quality = F.Quality;
  f.PitchAndFamily = F.PitchAndFamily;
  f.FaceName = F.FaceName;
  // The face is asked for at a fixed em (the size is set apart), upright:
  // one PDF font per face and style, whatever sizes and angles use it.
  f.Height = -1000;
  f.Width = 0;
  f.Escapement = f.Orientation = 0;
  return f;
}

}  // namespace

// The canvas as the metafile player's sink.
class TPdfEnum : public TEmfSink {
 public:
  explicit TPdfEnum(TPdfCanvas& ACanvas) : Canvas(ACanvas), FW(ACanvas.W()) {}
  // Ends the clip's graphics state, if any.
  void Finish();

  // The clip is a graphics state of its own.
  void SetClip(const std::vector<TEmfClip>& AClip) override;
  void DrawPath(const TEmfPath& APath, const TEmfFill* AFill, const TEmfStroke* AStroke) override;
  // Images become shared image objects.
  void DrawImage(const TEmfImage& AImage) override;
  // Text in the document's fonts, placed by the positioning the canvas asks for.
  void DrawText(const TEmfTextRun& ARun) override;
  TEmfFontMetrics FontMetrics(const TEmfLogFont& AFont) override;
  double TextWidth(const TEmfLogFont& AFont, double ASize, std::u16string_view AText) override;
  // Bookmarks, outlines and links the engine recorded, on a page of the
  // document (in a form they are left out: its page is only lent).
  void Comment(std::string_view AComment, const TEmfPlayer& APlayer) override;
  void MappingChanged(const TEmfPlayer& APlayer) override;

 private:
  void SendStroke(const TEmfStroke& AStroke);
  void SendFill(TPdfColor AColor);
  void ForgetSent();
  TPdfFont* UseFont(const TEmfLogFont& AFont);

  TPdfCanvas& Canvas;
  TPdfWrite* FW;
  bool FClipped = false;
  // Last values sent to the canvas (-1 when unknown).
  TPdfColor fStrokeColor = -1, fFillColor = -1;
  int64_t fPenStyle = -1;
  double fPenWidth = -1, fMiterLimit = -1;
};

void TPdfEnum::Finish()
{
  if (!FClipped) return;
  FClipped = false;
  Canvas.GRestore();
  ForgetSent();
}

void TPdfEnum::SendStroke(const TEmfStroke& AStroke)
{
  if (TPdfColor(AStroke.Color) != fStrokeColor) {
    fStrokeColor = TPdfColor(AStroke.Color);
    Canvas.SetRGBStrokeColor(fStrokeColor);
  }
  // The thinnest line is one device unit of the metafile.
  double width = AStroke.Width > 0 ? AStroke.Width : std::min(Canvas.FDevScaleX, Canvas.FDevScaleY);
  width = std::clamp(width, 0.0, 1e5);
  if (width != fPenWidth) {
    Canvas.SetLineWidth(width);
    fPenWidth = width;
  }
  if (AStroke.MiterLimit != fMiterLimit) {
    Canvas.SetMiterLimit(AStroke.MiterLimit);
    fMiterLimit = AStroke.MiterLimit;
  }
  if (int64_t(AStroke.Style) != fPenStyle) {
    Canvas.SetDash(EmfDashes(AStroke.Style, std::max(width, 0.5)), 0);
    switch (EmfLineCap(AStroke.Style)) {
      case elcSquare: Canvas.SetLineCap(lcProjectingSquareEnd); break;
      case elcFlat: Canvas.SetLineCap(lcButt_End); break;
      default: Canvas.SetLineCap(lcRound_End); break;
    }
    switch (EmfLineJoin(AStroke.Style)) {
      case eljBevel: Canvas.SetLineJoin(ljBevelJoin); break;
      case eljMiter: Canvas.SetLineJoin(ljMiterJoin); break;
      default: Canvas.SetLineJoin(ljRoundJoin); break;
    }
    fPenStyle = int64_t(AStroke.Style);
  }
}

void TPdfEnum::SendFill(TPdfColor AColor)
{
  if (AColor != fFillColor) {
    Canvas.SetRGBFillColor(AColor);
    fFillColor = AColor;
  }
}

void TPdfEnum::ForgetSent()
{
  fStrokeColor = fFillColor = -1;
  fPenStyle = -1;
  fPenWidth = fMiterLimit = -1;
  // The font is part of the graphics state a restore undoes.
  if (Canvas.FPage) Canvas.FPage->SetFont(nullptr);
}

void TPdfEnum::DrawPath(const TEmfPath& APath, const TEmfFill* AFill, const TEmfStroke* AStroke)
{
  if (APath.empty() || (!AFill && !AStroke)) return;
  if (AStroke) SendStroke(*AStroke);
  if (AFill) SendFill(TPdfColor(AFill->Color));
  if (!FW) return;
  FW->Add(std::string_view(PathOperators(APath)));
  const bool winding = AFill && AFill->Winding;
  if (AFill && AStroke)
    FW->Add(winding ? "B\n" : "B*\n");
  else if (AFill)
    FW->Add(winding ? "f\n" : "f*\n");
  else
    FW->Add("S\n");
}

void TPdfEnum::SetClip(const std::vector<TEmfClip>& AClip)
{
  Finish();
  if (AClip.empty()) return;
  Canvas.GSave();
  FClipped = true;
  if (!FW) return;
  for (const TEmfClip& c : AClip) {
    FW->Add(std::string_view(PathOperators(c.Path)));
    FW->Add(c.Winding ? "W n\n" : "W* n\n");
  }
}

// ---- Text -----------------------------------------------------------------------

TPdfFont* TPdfEnum::UseFont(const TEmfLogFont& AFont)
{
  return Canvas.SetFont(nullptr, PdfLogFont(AFont), 10);
}

TEmfFontMetrics TPdfEnum::FontMetrics(const TEmfLogFont& AFont)
{
  TEmfFontMetrics m;
  TPdfFont* used = UseFont(AFont);
  TPdfFontTrueType* ttf = used ? used->AsTrueType() : nullptr;
  if (ttf && ttf->GetTextMetric().tmHeight > 0) {
    const TPdfTextMetric& tm = ttf->GetTextMetric();
    const double em = std::max(1, tm.tmHeight - tm.tmInternalLeading);
    m.Ascent = tm.tmAscent / em;
    m.Descent = tm.tmDescent / em;
  }
  return m;
}

double TPdfEnum::TextWidth(const TEmfLogFont& AFont, double ASize, std::u16string_view AText)
{
  Canvas.SetPDFFont(UseFont(AFont), float(ASize));
  return Canvas.UnicodeTextWidth(AText);
}

void TPdfEnum::DrawText(const TEmfTextRun& ARun)
{
  // Every text output sits in its own graphics state: colours, spacing and
  // the font are undone together afterwards.
  Canvas.GSave();
  const float size = float(std::clamp(ARun.Size, 0.1, 2000.0));
  Canvas.SetPDFFont(UseFont(*ARun.Font), size);
  SendFill(TPdfColor(ARun.Color));
  const TEmfPoint& dir = ARun.Direction;
  auto begin = [&](double AAlong) {
    Canvas.BeginText();
    const double x = ARun.Origin.X + dir.X * AAlong, y = ARun.Origin.Y + dir.Y * AAlong;
    if (std::fabs(dir.Y) > 1e-9 || dir.X < 0)
      Canvas.SetTextMatrix(dir.X, dir.Y, ARun.Up.X, ARun.Up.Y, x, y);
    else
      Canvas.MoveTextPoint(x, y);
  };
  TPdfCanvasRenderMetaFileTextPositioning positioning = Canvas.fUseMetaFileTextPositioning;
  if (ARun.Advances.empty() && positioning == tpExactTextCharacterPositining) positioning = tpSetTextJustification;
  if (!ARun.Glyphs.empty()) {
    begin(0);
    Canvas.ShowGlyph(ARun.Glyphs.data(), int32_t(ARun.Glyphs.size()));
    Canvas.EndText();
  } else if (positioning == tpExactTextCharacterPositining) {
    double along = 0;
    for (size_t i = 0; i < ARun.Text.size(); ++i) {
      begin(along);
      Canvas.ShowText(std::u16string_view(ARun.Text).substr(i, 1));
      Canvas.EndText();
      along += i < ARun.Advances.size() ? ARun.Advances[i] : 0;
    }
  } else {
    const double measured = Canvas.UnicodeTextWidth(ARun.Text);
    if (!ARun.Advances.empty() && measured > 0) {
      // The run's advance from word spacing, else from horizontal scaling.
      const double diff = ARun.Width - measured;
      const size_t spaces = size_t(std::count(ARun.Text.begin(), ARun.Text.end(), u' '));
      bool scale = positioning == tpKerningFromAveragePosition;
      if (!scale) {
        if (spaces == 0 || diff < double(spaces))
          scale = true;
        else
          Canvas.SetWordSpace(float(std::max(0.0, diff / double(spaces))));
      }
      if (scale) {
        double h = ARun.Width * 100 / measured;
        if (h >= Canvas.fKerningHScaleBottom && h <= Canvas.fKerningHScaleTop) h = 100;
        Canvas.SetHorizontalScaling(float(std::clamp(h, 0.0, 1e4)));
      }
    }
    begin(0);
    Canvas.ShowText(ARun.Text);
    Canvas.EndText();
  }
  if (Canvas.FPage) {
    Canvas.SetWordSpace(0);
    Canvas.SetHorizontalScaling(100);
  }
  Canvas.GRestore();
  ForgetSent();
}

// ---- Bitmaps ----------------------------------------------------------------------

void TPdfEnum::DrawImage(const TEmfImage& AImage)
{
  const int32_t w = AImage.Width, h = AImage.Height;
  // Alpha that is only ever 0 or 255 becomes a transparent colour the
  // image does not use; other alpha is laid over white.
  bool keyed = AImage.Keyed;
  uint32_t key = AImage.Key;
  bool overWhite = AImage.HasAlpha;
  if (AImage.HasAlpha && !keyed &&
      std::all_of(AImage.Pixels.begin(), AImage.Pixels.end(), [](uint32_t px) { return px >> 24 == 0 || px >> 24 == 255; })) {
    for (uint32_t candidate : {0xFF00FEu, 0x01FE02u, 0xFE01FDu, 0x02FF01u, 0x7F017Eu}) {
      if (std::none_of(AImage.Pixels.begin(), AImage.Pixels.end(),
                       [&](uint32_t px) { return px >> 24 == 255 && (px & 0xFFFFFF) == candidate; })) {
        keyed = true;
        key = candidate;
        overWhite = false;
        break;
      }
    }
  }
  TPdfBitmap bmp(w, h, pf24bit);
  for (int32_t y = 0; y < h; ++y) {
    uint8_t* line = bmp.ScanLine(y);
    const uint32_t* src = AImage.Pixels.data() + size_t(y) * size_t(w);
    for (int32_t x = 0; x < w; ++x) {
      uint32_t px = src[x];
      if (AImage.HasAlpha && !overWhite) {
        if (px >> 24 == 0) px = key;
      } else if (overWhite) {
        const uint32_t a = px >> 24;
        uint32_t over = 0;
        for (int s = 0; s < 24; s += 8) over |= ((((px >> s) & 0xFF) * a + 255 * (255 - a) + 127) / 255) << s;
        px = over;
      }
      line[3 * x] = uint8_t(px);
      line[3 * x + 1] = uint8_t(px >> 8);
      line[3 * x + 2] = uint8_t(px >> 16);
    }
  }
  if (keyed) {
    bmp.Transparent = true;
    bmp.TransparentColor = key;  // both 0x00RRGGBB
  }
  const std::string name = Canvas.GetDoc()->CreateOrGetImage(bmp);
  if (name.empty() || !FW) return;
  Canvas.PrepareXObject(name);
  // The unit square of the image onto the destination's corners.
  const TEmfPoint &tl = AImage.TopLeft, &tr = AImage.TopRight, &bl = AImage.BottomLeft;
  Canvas.GSave();
  Canvas.ConcatToCTM(tr.X - tl.X, tr.Y - tl.Y, tl.X - bl.X, tl.Y - bl.Y, bl.X, bl.Y, 4);
  Canvas.ExecuteXObject(name);
  Canvas.GRestore();
}

// ---- The engine's comments and the canvas's mapping fields -----------------------

void TPdfEnum::Comment(std::string_view AComment, const TEmfPlayer& APlayer)
{
  // Only the engine's own comments mean anything here: those of a
  // document's pictures (Word's among them) are not bookmarks or links.
  std::string_view data;
  if (!qelpdfinternal::EngineCommentData(AComment, data)) return;
  // They belong to a page of the document: a form's page is only lent for
  // the form's making, and nothing made from it (an outline entry, a
  // bookmark, a link) may outlive it.
  TPdfDocument* doc = Canvas.FDoc;
  if (!doc || !Canvas.FPage || Canvas.FPage->GetDoc() != doc) return;
  try {
    const uint8_t kind = uint8_t(data[0]);
    const TEmfPointL& pos = APlayer.GetState().Position;
    const double top = APlayer.Map(pos.X, pos.Y).Y;
    switch (kind) {
      case pgcOutline: {
        if (data.size() < 2) return;
        std::string title(data.substr(2));
        while (!title.empty() && uint8_t(title.back()) <= ' ') title.pop_back();
        size_t s = 0;
        while (s < title.size() && uint8_t(title[s]) <= ' ') ++s;
        doc->CreateOutline(U16(title.substr(s)), int32_t(uint8_t(data[1])), top);
        break;
      }
      case pgcBookmark:
        doc->CreateBookMark(int32_t(std::lround(std::clamp(top, -1e9, 1e9))), std::string(data.substr(1)));
        break;
      case pgcLink:
      case pgcLinkNoBorder: {
        if (data.size() <= 17) return;
        int32_t v[4];
        std::memcpy(v, data.data() + 1, 16);
        const TEmfPoint a = APlayer.Map(v[0], v[1]), b = APlayer.Map(v[2], v[3]);
        const TPdfRect r{float(std::min(a.X, b.X)), float(std::max(a.Y, b.Y)), float(std::max(a.X, b.X)),
                         float(std::min(a.Y, b.Y))};
        doc->CreateLink(r, std::string(data.substr(17)), kind == pgcLink ? abDashed : abSolid, 0);
        break;
      }
      default: break;
    }
  } catch (const std::exception&) {
    // A damaged engine comment is left out; the drawing goes on.
  }
}

void TPdfEnum::MappingChanged(const TEmfPlayer& APlayer)
{
  // The canvas's own fields follow, for code that reads them.
  const TEmfDCState& d = APlayer.GetState();
  Canvas.FWinSize = {d.WinExt.cx, d.WinExt.cy};
  Canvas.FViewSize = {d.ViewExt.cx, d.ViewExt.cy};
  Canvas.FWinOrg = {d.WinOrg.X, d.WinOrg.Y};
  Canvas.FViewOrg = {d.ViewOrg.X, d.ViewOrg.Y};
  Canvas.FMappingMode = int32_t(d.MapMode);
  Canvas.FWorldFactorX = d.World.eM11;
  Canvas.FWorldFactorY = d.World.eM22;
  Canvas.FWorldOffsetX = d.World.eDx;
  Canvas.FWorldOffsetY = d.World.eDy;
}

// ---- The canvas's entry point ---------------------------------------------------------

void TPdfCanvas::RenderMetaFile(const TEmfReader& MF, float ScaleX, float ScaleY, float XOff, float YOff,
                                TPdfCanvasRenderMetaFileTextPositioning TextPositioning, float KerningHScaleBottom,
                                float KerningHScaleTop, TPdfCanvasRenderMetaFileTextClipping TextClipping)
{
  FOffsetX = FOffsetXDef = XOff;
  FOffsetY = FOffsetYDef = YOff;
  FDevScaleX = ScaleX * FFactor;
  FDevScaleY = (ScaleY == 0 ? ScaleX : ScaleY) * FFactor;
  FEmfBounds = TPdfIntRect{0, 0, MF.GetWidth(), MF.GetHeight()};
  fUseMetaFileTextPositioning = TextPositioning;
  fUseMetaFileTextClipping = TextClipping;
  fKerningHScaleBottom = KerningHScaleBottom;
  fKerningHScaleTop = KerningHScaleTop;
  if (FDoc) {
    if (FDoc->FPrinterPxPerInch.X <= 0) {
      const TPdfPointI res = CurrentPrinterRes();
      FDoc->FPrinterPxPerInch = TPdfPointF{float(res.X), float(res.Y)};
    }
    FPrinterPxPerInch = FDoc->FPrinterPxPerInch;
  }
  // Metafile device units to PDF points: the bounds' corner at the offset,
  // y turned upwards from the page's top.
  const double sx = FDevScaleX, sy = FDevScaleY;
  const TEmfRectL& b = MF.GetHeader().Bounds;
  const double pageHeight = FPage ? double(FPage->GetPageHeight()) : 0.0;
  const TEmfAffine base{sx, 0, 0, -sy, FOffsetX - b.Left * sx, pageHeight - FOffsetY + b.Top * sy};
  TEmfTextClip clip = etcStateAndExplicit;
  switch (TextClipping) {
    case tcNeverClip: clip = etcNever; break;
    case tcClipExplicit: clip = etcExplicit; break;
    case tcAlwaysClip: clip = etcState; break;
    case tcClipReference: clip = etcStateAndExplicit; break;
  }
  GSave();
  TPdfEnum sink(*this);
  try {
    TEmfPlayer(sink, MF, base, clip).Play();
  } catch (...) {
    sink.Finish();
    GRestore();
    if (FPage) FPage->SetFont(nullptr);
    throw;
  }
  sink.Finish();
  GRestore();
  if (FPage) FPage->SetFont(nullptr);
}

// ---- Metafile forms -------------------------------------------------------------------

namespace {

// The page a metafile form is drawn through: no document, but its height,
// which the replay needs to turn the metafile's downward y upwards.
class TPdfMetafileFormPage : public TPdfPage {
 public:
  TPdfMetafileFormPage(int32_t AW, int32_t AH) : TPdfPage(nullptr)
  {
    FMediaBox = new TPdfArray(nullptr, std::vector<int32_t>{0, 0, AW, AH});
    AddItem("MediaBox", FMediaBox);
    auto* resources = new TPdfDictionary(nullptr);
    resources->AddItem("XObject", new TPdfDictionary(nullptr));
    AddItem("Resources", resources);
  }
};

}  // namespace

TPdfForm::TPdfForm(TPdfDocument* ADoc, const TEmfReader& AMetaFile) : TPdfXObject(ADoc, true)
{
  if (!ADoc) TPdfDocument::RaiseInvalidOperation();
  const int32_t w = std::max(1, AMetaFile.GetWidth()), h = std::max(1, AMetaFile.GetHeight());
  TPdfXref* xref = ADoc->GetXref();
  auto* resources = new TPdfDictionary(xref);
  FFontList = new TPdfDictionary(xref);
  resources->AddItem("Font", FFontList);
  resources->AddItem("ProcSet", TPdfArray::CreateNames(xref, {"PDF", "Text", "ImageC"}).release());
  TPdfDictionary& a = GetAttributes();
  a.AddItem("Type", "XObject");
  a.AddItem("Subtype", "Form");
  a.AddItem("BBox", new TPdfArray(xref, std::vector<int32_t>{0, 0, w, h}));
  a.AddItem("Matrix", new TPdfRawText("[1 0 0 1 0 0]"));
  a.AddItem("Resources", resources);

  TPdfMetafileFormPage page(w, h);
  TPdfCanvas* canvas = ADoc->GetCanvas();
  const TPdfCanvas::TTarget saved = canvas->GetTarget();
  canvas->SetTarget(TPdfCanvas::TTarget{&page, FFontList, this, 1.0f});
  try {
    canvas->RenderMetaFile(AMetaFile, 1, 0, 0, 0, tpSetTextJustification, 99, 101, tcAlwaysClip);
  } catch (...) {
    canvas->SetTarget(saved);
    throw;
  }
  canvas->SetTarget(saved);
  qelpdfinternal::CopyPageResources(page, *resources);
}

// ---- Documents drawn through recording canvases ---------------------------------------

TPdfPageGDI::TPdfPageGDI(TPdfDocument* ADoc) : TPdfPage(ADoc) {}

TPdfPageGDI::~TPdfPageGDI() = default;

TEmfRecorder& TPdfPageGDI::CreateVCLCanvas()
{
  if (!fVCLCurrentCanvas) {
    const int32_t ppi = FDoc && FDoc->GetScreenLogPixels() > 0 ? FDoc->GetScreenLogPixels() : 96;
    fVCLCanvasSize = {int32_t(std::lround(GetPageWidth() * double(ppi) / 72)),
                      int32_t(std::lround(GetPageHeight() * double(ppi) / 72))};
    fVCLCurrentCanvas = std::make_unique<TEmfRecorder>(fVCLCanvasSize.cx, fVCLCanvasSize.cy, ppi);
  }
  return *fVCLCurrentCanvas;
}

void TPdfPageGDI::FlushVCLCanvas()
{
  if (!fVCLCurrentCanvas) return;
  const std::string emf = fVCLCurrentCanvas->Finish();
  fVCLCurrentCanvas.reset();
  uLongf size = compressBound(uLong(emf.size()));
  std::string packed(8 + size_t(size), '\0');
  const uint64_t raw = emf.size();
  std::memcpy(packed.data(), &raw, 8);
  if (compress2(reinterpret_cast<Bytef*>(packed.data() + 8), &size, reinterpret_cast<const Bytef*>(emf.data()),
                uLong(emf.size()), Z_BEST_SPEED) != Z_OK)
    throw EPdfInvalidOperation(u"FlushVCLCanvas");
  packed.resize(8 + size_t(size));
  fVCLMetaFileCompressed.push_back(std::move(packed));
}

std::vector<std::string> TPdfPageGDI::GetVCLMetaFiles(bool ATake)
{
  std::vector<std::string> r;
  for (const std::string& packed : fVCLMetaFileCompressed) {
    uint64_t raw = 0;
    if (packed.size() < 8) continue;
    std::memcpy(&raw, packed.data(), 8);
    if (raw > uint64_t(QELLimit(TQELLimit::MetafileBytes))) {
      QELLimitHit(TQELLimit::MetafileBytes);
      throw EQELLimitError(u"Recorded metafile is too large", u"PDF", 0);
    }
    std::string emf(size_t(raw), '\0');
    uLongf size = uLongf(raw);
    if (uncompress(reinterpret_cast<Bytef*>(emf.data()), &size, reinterpret_cast<const Bytef*>(packed.data() + 8),
                   uLong(packed.size() - 8)) != Z_OK ||
        size != raw)
      throw EPdfInvalidOperation(u"GetVCLMetaFiles");
    r.push_back(std::move(emf));
  }
  if (ATake) fVCLMetaFileCompressed.clear();
  return r;
}

TPdfDocumentGDI::TPdfDocumentGDI(bool AUseOutlines, uint32_t ACodePage, bool APDFA1,
                                 std::unique_ptr<TPdfEncryption> AEncryption,
                                 std::shared_ptr<TPdfFontProvider> AFontProvider)
    : TPdfDocument(AUseOutlines, ACodePage, APDFA1, std::move(AEncryption), std::move(AFontProvider))
{
}

TPdfPage* TPdfDocumentGDI::NewPageObject()
{
  return new TPdfPageGDI(this);
}

namespace {
TPdfPageGDI* LastGDIPage(TPdfDocument& ADoc)
{
  return ADoc.GetRawPages().empty() ? nullptr : dynamic_cast<TPdfPageGDI*>(ADoc.GetRawPages().back());
}
}  // namespace

TPdfPage* TPdfDocumentGDI::AddPage()
{
  if (TPdfPageGDI* last = LastGDIPage(*this)) last->FlushVCLCanvas();
  return TPdfDocument::AddPage();
}

TEmfRecorder& TPdfDocumentGDI::GetVCLCanvas()
{
  TPdfPageGDI* page = LastGDIPage(*this);
  if (!page) throw EPdfInvalidOperation(u"GetPage");
  return page->CreateVCLCanvas();
}

TPdfSizeI TPdfDocumentGDI::GetVCLCanvasSize()
{
  TPdfPageGDI* page = LastGDIPage(*this);
  if (!page) return TPdfSizeI{0, 0};
  page->CreateVCLCanvas();
  return page->GetVCLCanvasSize();
}

void TPdfDocumentGDI::RenderPage(TPdfPageGDI* APage)
{
  const std::vector<std::string> metafiles = APage->GetVCLMetaFiles(true);
  if (metafiles.empty()) return;
  GetCanvas()->SetPage(APage);
  for (const std::string& emf : metafiles) {
    const TEmfReader reader(emf);
    GetCanvas()->RenderMetaFile(reader, 1, 1, 0, 0, fUseMetaFileTextPositioning, fKerningHScaleBottom,
                                fKerningHScaleTop, fUseMetaFileTextClipping);
  }
}

void TPdfDocumentGDI::SaveToStream(TStream& AStream, TDateTime AForceModDate)
{
  GetCanvas()->GetPage();
  if (TPdfPageGDI* last = LastGDIPage(*this)) last->FlushVCLCanvas();
  // Every page is replayed before the save begins: a flush writes the
  // content streams of all pages, including those not replayed yet, and
  // the bookmarks the pages' comments make join the named destinations
  // the beginning writes.
  for (TPdfPage* p : GetRawPages())
    if (auto* page = dynamic_cast<TPdfPageGDI*>(p)) RenderPage(page);
  SaveToStreamDirectBegin(AStream, AForceModDate);
  SaveToStreamDirectEnd();
}

void TPdfDocumentGDI::SaveToStreamDirectPageFlush(bool AFlushCurrentPageNow)
{
  if (TPdfPageGDI* last = LastGDIPage(*this)) {
    if (last->HasVCLCanvas()) last->FlushVCLCanvas();
    RenderPage(last);
  }
  TPdfDocument::SaveToStreamDirectPageFlush(AFlushCurrentPageNow);
}
