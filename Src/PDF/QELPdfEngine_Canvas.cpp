// The canvas: content-stream operators, font selection, text showing with
// glyph runs and font fallback, shapes, XObjects and the coordinate helpers
// of metafile rendering.
#include "PDF/QELPdfEngine.h"

#include <hb.h>
#include <unicode/ubidi.h>
#include <unicode/uchar.h>
#include <unicode/uscript.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "PDF/QELPdfEngine_Internal.h"
#include "Platform/CodePage.h"
#include "Platform/Math.h"
#include "Platform/Strings.h"

using namespace qelpdfinternal;

namespace {

// The Bezier constant of quarter ellipses, as a single-precision value.
constexpr float kBezierK = 0.5522847498f;

// Fills the four digits from the last to the first, taking the low four bits each time, so bits
// above the sixteenth are dropped and short values keep leading zeros: 0x1AF gives "01AF". Glyph
// numbers rely on this fixed width, since the hex strings they go into have no separators.
std::string Hex4Canvas(uint32_t AValue)
{
  static const char digits[] = "0123456789ABCDEF";
  std::string r(4, '0');
  for (int i = 3; i >= 0; --i, AValue >>= 4) r[size_t(i)] = digits[AValue & 15];
  return r;
}

// Folds only S to upper case, and only its ASCII letters, so APrefix must already be given in
// upper case, as in "TIMES"; a lower-case letter in it could not match.
bool StartsWithNoCase(std::string_view S, std::string_view APrefix)
{
  if (S.size() < APrefix.size()) return false;
  for (size_t i = 0; i < APrefix.size(); ++i) {
    char c = S[i];
    if (c >= 'a' && c <= 'z') c = char(c - 32);
    if (c != APrefix[i]) return false;
  }
  return true;
}

// Unlike StartsWithNoCase this folds both sides, so either may be in any case. Bytes outside a to
// z are compared as they are.
bool SameNoCaseCanvas(std::string_view A, std::string_view B)
{
  if (A.size() != B.size()) return false;
  for (size_t i = 0; i < A.size(); ++i) {
    char a = A[i], b = B[i];
    if (a >= 'a' && a <= 'z') a = char(a - 32);
    if (b >= 'a' && b <= 'z') b = char(b - 32);
    if (a != b) return false;
  }
  return true;
}

// The TrueType font in use, as its WinAnsi half (nil for other fonts).
TPdfFontTrueType* WinAnsiHalf(TPdfFont* AFont)
{
  // A TrueType font may come as two linked objects, one for single-byte text and one for glyph
  // numbers. When the glyph-number half is selected its partner is returned, otherwise the font
  // itself, so callers can start from either half.
  TPdfFontTrueType* t = AFont ? AFont->AsTrueType() : nullptr;
  if (!t) return nullptr;
  return t->GetWinAnsiFont() ? t->GetWinAnsiFont() : t;
}

// Shaping data of a font: its file for HarfBuzz.
struct TPdfShaper {
  // Blob points straight into these bytes, so the string must stay alive and unchanged for as long
  // as the HarfBuzz objects exist.
  std::string Data;
  hb_blob_t* Blob = nullptr;
  hb_face_t* Face = nullptr;
  hb_font_t* Font = nullptr;
  ~TPdfShaper()
  {
    // The objects go in the reverse order of their creation. The destructor body runs before Data
    // is destroyed, so the blob does not outlive its bytes.
    if (Font) hb_font_destroy(Font);
    if (Face) hb_face_destroy(Face);
    if (Blob) hb_blob_destroy(Blob);
  }
};

// Scripts whose text needs shaping (reordering, joining, reordered marks).
bool IsComplexScript(UScriptCode AScript)
{
  // One such script anywhere in a text is enough for ShowShaped to take over the whole text;
  // left-to-right text without any of them goes to ShowPlain.
  switch (AScript) {
    case USCRIPT_ARABIC: case USCRIPT_HEBREW: case USCRIPT_SYRIAC: case USCRIPT_THAANA: case USCRIPT_NKO:
    case USCRIPT_DEVANAGARI: case USCRIPT_BENGALI: case USCRIPT_GURMUKHI: case USCRIPT_GUJARATI:
    case USCRIPT_ORIYA: case USCRIPT_TAMIL: case USCRIPT_TELUGU: case USCRIPT_KANNADA: case USCRIPT_MALAYALAM:
    case USCRIPT_SINHALA: case USCRIPT_THAI: case USCRIPT_LAO: case USCRIPT_TIBETAN: case USCRIPT_MYANMAR:
    case USCRIPT_KHMER: case USCRIPT_MONGOLIAN: case USCRIPT_HANGUL:
      return true;
    default:
      return false;
  }
}

// One item of text to shape: a stretch of one direction and one script.
struct TShapeItem {
  // Start and Length count UTF-16 units within the whole text, not within the bidi run.
  int32_t Start;
  int32_t Length;
  bool RightToLeft;
  UScriptCode Script;
};

}  // namespace

// ---- World transforms -----------------------------------------------------

void IdentityXForm(TPdfXForm& AXForm)
{
  AXForm = TPdfXForm();
}

// Points are row vectors, so the result applies A first and then B. With A a shift by 10 in x and
// B a scaling by 2, eDx becomes 10 * 2 = 20; the other way round it would stay 10.
TPdfXForm MultiplyXForm(const TPdfXForm& A, const TPdfXForm& B)
{
  TPdfXForm r;
  r.eM11 = A.eM11 * B.eM11 + A.eM12 * B.eM21;
  r.eM12 = A.eM11 * B.eM12 + A.eM12 * B.eM22;
  r.eM21 = A.eM21 * B.eM11 + A.eM22 * B.eM21;
  r.eM22 = A.eM21 * B.eM12 + A.eM22 * B.eM22;
  r.eDx = A.eDx * B.eM11 + A.eDy * B.eM21 + B.eDx;
  r.eDy = A.eDx * B.eM12 + A.eDy * B.eM22 + B.eDy;
  return r;
}

// Reduces a transform to a scale and an offset per axis. The cross terms eM12 and eM21 are not
// read, so rotation and shear do not reach the caller. A null transform counts as the identity.
void XFormScaleOffset(const TPdfXForm* AXForm, float& AScaleX, float& AScaleY, float& AOffsetX, float& AOffsetY)
{
  if (!AXForm) {
    AScaleX = AScaleY = 1;
    AOffsetX = AOffsetY = 0;
    return;
  }
  AScaleX = AXForm->eM11;
  AScaleY = AXForm->eM22;
  AOffsetX = AXForm->eDx;
  AOffsetY = AXForm->eDy;
}

// ---- Life cycle -----------------------------------------------------------

TPdfCanvas::TPdfCanvas(TPdfDocument* APdfDoc) : FDoc(APdfDoc)
{
  // The factor turns screen pixels into points, 72 to the inch: at 96 pixels per inch it is 0.75.
  // Without a document, or with a resolution that is not positive, 96 is assumed.
  const int32_t ppi = APdfDoc && APdfDoc->GetScreenLogPixels() > 0 ? APdfDoc->GetScreenLogPixels() : 96;
  FFactor = FFactorX = FFactorY = 72.0f / float(ppi);
}

void TPdfCanvas::SetPage(TPdfPage* APage)
{
  // Ties the canvas to the page's own objects. The cast yields null when the page has no Contents
  // entry or it is not a stream; W() then returns null and the operators write nothing. A null
  // page detaches the canvas in the same way.
  FPage = APage;
  FPageFontList = APage ? APage->GetResources("Font") : nullptr;
  FContents = APage ? dynamic_cast<TPdfStream*>(APage->ValueByName("Contents")) : nullptr;
  const int32_t ppi = FDoc && FDoc->GetScreenLogPixels() > 0 ? FDoc->GetScreenLogPixels() : 96;
  FFactor = FFactorX = FFactorY = 72.0f / float(ppi);
}

TPdfPage* TPdfCanvas::GetPage()
{
  // Throws where W() would quietly return null, for callers that cannot go on without a page.
  if (!FPage) throw EPdfInvalidOperation(u"GetPage");
  return FPage;
}

TPdfDocument* TPdfCanvas::GetDoc()
{
  if (!FDoc) throw EPdfInvalidOperation(u"GetDoc");
  return FDoc;
}

TPdfWrite* TPdfCanvas::W()
{
  // The single way to the content stream. Null means there is nothing to write to, which each
  // operator tests for before it writes.
  return FContents ? &FContents->GetWriter() : nullptr;
}

// ---- Operators ------------------------------------------------------------

void TPdfCanvas::GSave() { if (auto* w = W()) w->Add("q\n"); }
// Q takes back the graphics state saved by the matching q, so the two calls must be balanced
// within the content stream, as the drawing methods below do.
void TPdfCanvas::GRestore() { if (auto* w = W()) w->Add("Q\n"); }

// The matrix multiplies the current one instead of replacing it, so it is normally placed between
// GSave and GRestore. ADecimals sets the precision of all six numbers.
void TPdfCanvas::ConcatToCTM(double a, double b, double c, double d, double e, double f, int ADecimals)
{
  if (auto* w = W())
    w->AddWithSpace(a, ADecimals).AddWithSpace(b, ADecimals).AddWithSpace(c, ADecimals).AddWithSpace(d, ADecimals)
        .AddWithSpace(e, ADecimals).AddWithSpace(f, ADecimals).Add("cm\n");
}

void TPdfCanvas::SetFlat(int32_t AFlatness) { if (auto* w = W()) w->Add(AFlatness).Add(" i\n"); }
// The enumerator's own number is the operand, so the enum must keep the values PDF defines for J;
// the same holds for the line join and the text rendering mode.
void TPdfCanvas::SetLineCap(TLineCapStyle ALineCap) { if (auto* w = W()) w->Add(int32_t(ALineCap)).Add(" J\n"); }
void TPdfCanvas::SetLineJoin(TLineJoinStyle ALineJoin) { if (auto* w = W()) w->Add(int32_t(ALineJoin)).Add(" j\n"); }

void TPdfCanvas::SetDash(const std::vector<double>& AArray, int32_t APhase)
{
  auto* w = W();
  if (!w) return;
  w->Add('[');
  // An empty array, or one that begins with 0, leaves the brackets empty, which PDF reads as a
  // solid line. So {3, 2} dashes, while {0, 2} does not.
  if (!AArray.empty() && AArray[0] != 0)
    for (double v : AArray) w->AddWithSpace(v);
  w->Add("] ").Add(APhase).Add(" d\n");
}

void TPdfCanvas::SetLineWidth(double AWidth) { if (auto* w = W()) w->AddWithSpace(AWidth).Add("w\n"); }
void TPdfCanvas::SetMiterLimit(double AMiterLimit) { if (auto* w = W()) w->AddWithSpace(AMiterLimit).Add("M\n"); }
void TPdfCanvas::MoveTo(double x, double y) { if (auto* w = W()) w->AddWithSpace(x).AddWithSpace(y).Add("m\n"); }
void TPdfCanvas::LineTo(double x, double y) { if (auto* w = W()) w->AddWithSpace(x).AddWithSpace(y).Add("l\n"); }

void TPdfCanvas::CurveToC(double x1, double y1, double x2, double y2, double x3, double y3)
{
  if (auto* w = W())
    w->AddWithSpace(x1).AddWithSpace(y1).AddWithSpace(x2).AddWithSpace(y2).AddWithSpace(x3).AddWithSpace(y3).Add("c\n");
}

// The v form has no first control point: the current point takes that role.
void TPdfCanvas::CurveToV(double x2, double y2, double x3, double y3)
{
  if (auto* w = W()) w->AddWithSpace(x2).AddWithSpace(y2).AddWithSpace(x3).AddWithSpace(y3).Add("v\n");
}

// The y form has no second control point: the end point x3, y3 serves as both.
void TPdfCanvas::CurveToY(double x1, double y1, double x3, double y3)
{
  if (auto* w = W()) w->AddWithSpace(x1).AddWithSpace(y1).AddWithSpace(x3).AddWithSpace(y3).Add("y\n");
}

void TPdfCanvas::Rectangle(double x, double y, double width, double height)
{
  if (auto* w = W()) w->AddWithSpace(x).AddWithSpace(y).AddWithSpace(width).AddWithSpace(height).Add("re\n");
}

void TPdfCanvas::Closepath() { if (auto* w = W()) w->Add("h\n"); }

// Ends the path without painting it. It also completes a clip, because W and W* only mark the path
// and the clipping takes effect with the path-ending operator that follows.
void TPdfCanvas::NewPath()
{
  if (auto* w = W()) w->Add("n\n");
  // The flag is set even when there is no stream to write to; DrawXObjectEx clears it again after
  // using a path just for clipping.
  FNewPath = true;
}

// A painting operator also consumes the path. A shape that is to be both filled and stroked
// therefore needs one combined operator such as B, not f followed by S.
void TPdfCanvas::Stroke() { if (auto* w = W()) w->Add("S\n"); }
void TPdfCanvas::ClosePathStroke() { if (auto* w = W()) w->Add("s\n"); }
void TPdfCanvas::Fill() { if (auto* w = W()) w->Add("f\n"); }
// The starred operators use the even-odd rule, by which an inner outline leaves a hole whatever
// its direction; the plain ones use the nonzero winding rule.
void TPdfCanvas::EoFill() { if (auto* w = W()) w->Add("f*\n"); }
void TPdfCanvas::FillStroke() { if (auto* w = W()) w->Add("B\n"); }
void TPdfCanvas::ClosepathFillStroke() { if (auto* w = W()) w->Add("b\n"); }
void TPdfCanvas::EofillStroke() { if (auto* w = W()) w->Add("B*\n"); }
void TPdfCanvas::ClosepathEofillStroke() { if (auto* w = W()) w->Add("b*\n"); }
// Must follow the path construction and come before the operator that ends the path, as in the
// sequence Clip, NewPath.
void TPdfCanvas::Clip() { if (auto* w = W()) w->Add("W\n"); }
void TPdfCanvas::EoClip() { if (auto* w = W()) w->Add("W*\n"); }

// The page remembers the last value, so the operator is written only on a change. Word space,
// scaling and leading work the same way. W() needs no test here because FContents has just been
// checked.
void TPdfCanvas::SetCharSpace(float ACharSpace)
{
  if (!FContents || !FPage || FPage->GetCharSpace() == ACharSpace) return;
  FPage->SetCharSpace(ACharSpace);
  W()->AddWithSpace(double(ACharSpace)).Add("Tc\n");
}

void TPdfCanvas::SetWordSpace(float AWordSpace)
{
  if (!FContents || !FPage || FPage->GetWordSpace() == AWordSpace) return;
  FPage->SetWordSpace(AWordSpace);
  W()->AddWithSpace(double(AWordSpace)).Add("Tw\n");
}

void TPdfCanvas::SetHorizontalScaling(float AHScaling)
{
  if (!FContents || !FPage || FPage->GetHorizontalScaling() == AHScaling) return;
  FPage->SetHorizontalScaling(AHScaling);
  W()->Add(double(AHScaling)).Add(" Tz\n");
}

// This distance is what T* and the ' operator move down by, and MultilineTextRect reads it back
// from the page to follow the text position.
void TPdfCanvas::SetLeading(float ALeading)
{
  if (!FContents || !FPage || FPage->GetLeading() == ALeading) return;
  FPage->SetLeading(ALeading);
  W()->AddWithSpace(double(ALeading)).Add("TL\n");
}

// Writes the operator alone and leaves the page's record of the current font and the font
// resources as they are. SetPDFFont is the method that keeps all three in step.
void TPdfCanvas::SetFontAndSize(std::string_view AFontShortcut, float ASize)
{
  if (auto* w = W()) w->Add('/').Add(AFontShortcut).Add(' ').AddWithSpace(double(ASize)).Add("Tf\n");
}

void TPdfCanvas::SetTextRenderingMode(TTextRenderingMode AMode) { if (auto* w = W()) w->Add(int32_t(AMode)).Add(" Tr\n"); }
void TPdfCanvas::SetTextRise(float ARise) { if (auto* w = W()) w->Add(double(ARise)).Add(" Ts\n"); }
void TPdfCanvas::BeginText() { if (auto* w = W()) w->Add("BT\n"); }
void TPdfCanvas::EndText() { if (auto* w = W()) w->Add("ET\n"); }
// The offset is relative to the start of the current text line. Right after BeginText that is the
// origin, which is why TextOut can pass page coordinates.
void TPdfCanvas::MoveTextPoint(double tx, double ty) { if (auto* w = W()) w->AddWithSpace(tx).AddWithSpace(ty).Add("Td\n"); }

// Replaces the text matrix and the line matrix instead of multiplying them, unlike ConcatToCTM.
void TPdfCanvas::SetTextMatrix(double a, double b, double c, double d, double x, double y)
{
  if (auto* w = W())
    w->AddWithSpace(a).AddWithSpace(b).AddWithSpace(c).AddWithSpace(d).AddWithSpace(x).AddWithSpace(y).Add("Tm\n");
}

void TPdfCanvas::MoveToNextLine() { if (auto* w = W()) w->Add("T*\n"); }
void TPdfCanvas::ExecuteXObject(std::string_view AName) { if (auto* w = W()) w->Add('/').Add(AName).Add(" Do\n"); }
void TPdfCanvas::SetRGBFillColor(TPdfColor AValue) { if (auto* w = W()) w->AddColorStr(AValue).Add("rg\n"); }
void TPdfCanvas::SetRGBStrokeColor(TPdfColor AValue) { if (auto* w = W()) w->AddColorStr(AValue).Add("RG\n"); }

// The components are percentages: 50 is written as 0.5. Values are not clamped, so callers must
// stay within 0 to 100.
void TPdfCanvas::SetCMYKFillColor(int32_t C, int32_t M, int32_t Y, int32_t K)
{
  if (auto* w = W())
    w->AddWithSpace(C / 100.0).AddWithSpace(M / 100.0).AddWithSpace(Y / 100.0).AddWithSpace(K / 100.0).Add("k\n");
}

void TPdfCanvas::SetCMYKStrokeColor(int32_t C, int32_t M, int32_t Y, int32_t K)
{
  if (auto* w = W())
    w->AddWithSpace(C / 100.0).AddWithSpace(M / 100.0).AddWithSpace(Y / 100.0).AddWithSpace(K / 100.0).Add("K\n");
}

// ---- Fonts ----------------------------------------------------------------

void TPdfCanvas::SetPDFFont(TPdfFont* AFont, float ASize)
{
  if (!AFont || !FPage) return;
  // Selecting the same font at the same size again writes nothing, so callers can call this before
  // each piece of text without swelling the stream.
  if (FPage->GetFont() == AFont && FPage->GetFontSize() == ASize) return;
  FPage->SetFontSize(ASize);
  // The name in the Tf operator is looked up in the page's Font resources, so the font is entered
  // there the first time this page uses it. The lookup beforehand prevents a second entry under
  // the same name.
  if (FPageFontList && !FPageFontList->ValueByName(AFont->GetShortCut())) {
    FPageFontList->AddItem(AFont->GetShortCut(), AFont->GetData());
    if (TPdfFontTrueType* t = AFont->AsTrueType()) t->FOnPage = true;
  }
  SetFontAndSize(AFont->GetShortCut(), ASize);
  FPage->SetFont(AFont);
}

// Finds or creates a font and selects it. With AForceTTF at 0 or above, AName is ignored and the
// font at that index is returned without being selected, which lets FallBackFont inspect a font in
// the middle of a glyph run without writing a Tf.
TPdfFont* TPdfCanvas::SetFont(const std::string& AName, float ASize, TPdfFontStyles AStyle, int32_t ACharSet,
                              int32_t AForceTTF, bool AIsFixedWidth)
{
  if (!FDoc) return nullptr;
  int32_t f;
  if (AForceTTF >= 0) {
    f = AForceTTF;
  } else {
    if (FDoc->GetCharSet() == 0 && FDoc->GetStandardFontsReplace()) {
      // The standard Type 1 fonts stand in for their TrueType look-alikes.
      static const char* const names[3][4] = {
          {"Times-Roman", "Times-Bold", "Times-Italic", "Times-BoldItalic"},
          {"Helvetica", "Helvetica-Bold", "Helvetica-Oblique", "Helvetica-BoldOblique"},
          {"Courier", "Courier-Bold", "Courier-Oblique", "Courier-BoldOblique"}};
      // There is no row for Courier: its fonts are created with a null width table.
      static const int16_t* const widths[2][4] = {
          {kStdWidthsTimesRoman, kStdWidthsTimesBold, kStdWidthsTimesItalic, kStdWidthsTimesBoldItalic},
          {kStdWidthsHelvetica, kStdWidthsHelveticaBold, kStdWidthsHelveticaOblique, kStdWidthsHelveticaBoldOblique}};
      int family = -1;
      if (SameNoCaseCanvas(AName, "Times") || SameNoCaseCanvas(AName, "Times New Roman")) family = 0;
      if (SameNoCaseCanvas(AName, "Helvetica") || SameNoCaseCanvas(AName, "Arial")) family = 1;
      if (SameNoCaseCanvas(AName, "Courier") || SameNoCaseCanvas(AName, "Courier New")) family = 2;
      if (family >= 0) {
        // Bold adds 1 and italic adds 2, which matches the column order of both tables: bold
        // italic gives 3, "Times-BoldItalic" for family 0.
        const int variant = ((AStyle & PdfStyle(pfsBold)) ? 1 : 0) + ((AStyle & PdfStyle(pfsItalic)) ? 2 : 0);
        const std::string ps = names[family][variant];
        // The font is shared by the whole document under its PostScript name, so it is created on
        // the first request only.
        TPdfFont* font = FDoc->GetRegisteredNotTrueTypeFont(ps);
        if (!font) {
          std::vector<int16_t> table;
          if (family < 2) {
            // The table starts with two values that depend on the family, followed by the 224
            // widths; EnsureFont builds the Helvetica table in the same layout.
            table.push_back(family == 0 ? 891 : 905);
            table.push_back(family == 0 ? -216 : -212);
            table.insert(table.end(), widths[family][variant], widths[family][variant] + 224);
          }
          auto owned = std::make_unique<TPdfFontType1>(FDoc->GetXref(), ps, table.empty() ? nullptr : table.data());
          font = owned.get();
          // The unique_ptr gives up the font here and the document takes it over, so the raw
          // pointer is what the rest of the method uses.
          FDoc->RegisterFont(owned.release());
        }
        SetPDFFont(font, ASize);
        return font;
      }
    }
    // Only names that had to be substituted are remembered, so a run of text in a family that is
    // not installed does not repeat the whole search. An empty name does not match, even while
    // nothing has been remembered.
    if (!AName.empty() && AName == FPreviousRasterFontName) {
      f = FPreviousRasterFontIndex;
    } else {
      f = FDoc->GetTrueTypeFontIndex(AName);
      if (f < 0) {
        // The substitutes are tried in order and the first hit stays: fixed pitch first, then the
        // look-alike for the name, then the fallback family, then Arial. "Helvetica Neue", if
        // missing and not fixed pitch, thus becomes Arial when that is installed.
        if (AIsFixedWidth) f = FDoc->GetTrueTypeFontIndex("Courier New");
        if (f < 0 && StartsWithNoCase(AName, "TIMES")) f = FDoc->GetTrueTypeFontIndex("Times New Roman");
        if (f < 0 && StartsWithNoCase(AName, "HELVETICA")) f = FDoc->GetTrueTypeFontIndex("Arial");
        if (f < 0 && StartsWithNoCase(AName, "COURIER")) f = FDoc->GetTrueTypeFontIndex("Courier New");
        if (f < 0) f = FDoc->GetFontFallBackIndex();
        if (f < 0) f = FDoc->GetTrueTypeFontIndex("Arial");
        if (f < 0) return nullptr;
        FPreviousRasterFontName = AName;
        FPreviousRasterFontIndex = f;
      }
    }
  }
  // Also covers a forced index, which comes from the caller and has not been checked against the
  // list yet.
  if (f < 0 || f >= int32_t(FDoc->GetTrueTypeFonts().size())) return nullptr;
  // PDF/A-1 embeds every font: a family whose licence forbids that is
  // replaced by one that allows it.
  if (FDoc->GetPDFA1()) f = FDoc->EmbeddableFontIndex(f, AStyle);
  // A negative character set means the document's own. It is part of the lookup key, so one family
  // and style can exist once per character set.
  const uint8_t charSet = uint8_t(ACharSet < 0 ? FDoc->GetCharSet() : ACharSet);
  // The lookup takes the family index plus one, whereas the constructor below gets the zero-based
  // index.
  TPdfFontTrueType* font = FDoc->GetRegisteredTrueTypeFont(f + 1, AStyle, charSet);
  if (!font) {
    TPdfLogFont lf;
    lf.Height = -1000;
    lf.Weight = (AStyle & PdfStyle(pfsBold)) ? 700 : 400;
    lf.Italic = AStyle & PdfStyle(pfsItalic);
    lf.Underline = AStyle & PdfStyle(pfsUnderline);
    lf.StrikeOut = AStyle & PdfStyle(pfsStrikeOut);
    lf.CharSet = charSet;
    lf.FaceName = U16(FDoc->GetTrueTypeFonts()[size_t(f)]);
    // The font registers itself with the document, which owns it.
    font = new TPdfFontTrueType(FDoc, f, AStyle, lf, nullptr);
  }
  // A forced font is only handed back; selecting it is left to the caller.
  if (AForceTTF < 0) SetPDFFont(font, ASize);
  return font;
}

// The device argument is not used. A font already registered for this description is taken
// directly; otherwise the description is broken down into name, style, character set and pitch for
// the other SetFont.
TPdfFont* TPdfCanvas::SetFont(void*, const TPdfLogFont& ALogFont, float ASize)
{
  if (!FDoc) return nullptr;
  if (TPdfFontTrueType* f = FDoc->GetRegisteredTrueTypeFont(ALogFont)) {
    SetPDFFont(f, ASize);
    return f;
  }
  TPdfFontStyles style = 0;
  // Weights are reduced to regular or bold at 600, so a semibold request of 600 becomes bold and
  // 500 stays regular.
  if (ALogFont.Weight >= 600) style |= PdfStyle(pfsBold);
  if (ALogFont.Italic) style |= PdfStyle(pfsItalic);
  if (ALogFont.Underline) style |= PdfStyle(pfsUnderline);
  if (ALogFont.StrikeOut) style |= PdfStyle(pfsStrikeOut);
  // The face name is limited to 31 characters, as in a Windows LOGFONT. The low two bits of
  // PitchAndFamily hold the pitch, and 1 means fixed pitch.
  return SetFont(U8(ALogFont.FaceName.substr(0, 31)), ASize, style, ALogFont.CharSet, -1,
                 (ALogFont.PitchAndFamily & 3) == 1);
}

// ---- Text -----------------------------------------------------------------

void TPdfCanvas::TextOut(double X, double Y, std::string_view AText)
{
  // Td and the text showing operators are valid only between BT and ET, so each call writes a text
  // object of its own.
  BeginText();
  MoveTextPoint(X, Y);
  ShowText(AText);
  EndText();
}

void TPdfCanvas::TextOutW(double X, double Y, std::u16string_view AText)
{
  BeginText();
  MoveTextPoint(X, Y);
  ShowText(AText);
  EndText();
}

void TPdfCanvas::EnsureFont()
{
  if (!FPage || FPage->GetFont()) return;
  // No font could be selected (no installed family matched): text is shown
  // in the standard Helvetica, so the page stays valid and readable. PDF/A-1
  // needs embedded fonts and has none to embed.
  if (FDoc->GetPDFA1())
    throw EPdfInvalidOperation(
        u"PDFA/1 expects font fallback to be enabled, and the required font is not available on this system");
  TPdfFont* font = FDoc->GetRegisteredNotTrueTypeFont("Helvetica");
  if (!font) {
    std::vector<int16_t> table = {905, -212};
    table.insert(table.end(), kStdWidthsHelvetica, kStdWidthsHelvetica + 224);
    auto owned = std::make_unique<TPdfFontType1>(FDoc->GetXref(), "Helvetica", table.data());
    font = owned.get();
    FDoc->RegisterFont(owned.release());
  }
  // Keeps the size the page already has; 12 is used when none was set.
  SetPDFFont(font, FPage->GetFontSize() > 0 ? FPage->GetFontSize() : 12);
}

// Chooses one of three ways to write the bytes: a literal string, a conversion to Unicode for
// TrueType fonts, or raw hex for other fonts.
void TPdfCanvas::ShowText(std::string_view AText, bool ANextLine)
{
  auto* w = W();
  if (!w || AText.empty() || !FPage) return;
  EnsureFont();
  // Bytes up to 126 are taken to mean the same in every character set, so such text is written
  // literally without any conversion.
  bool low = true;
  for (char c : AText) low = low && uint8_t(c) <= 126;
  if (FDoc->GetCharSet() == 0 || low) {
    TPdfFont* font = FPage->GetFont();
    // The Unicode half reads its strings as four-digit glyph numbers, so single-byte text would
    // come out as wrong glyphs. The WinAnsi half is selected before the string is written.
    if (TPdfFontTrueType* t = font ? font->AsTrueType() : nullptr; t && t->GetUnicode() && t->GetWinAnsiFont()) {
      SetPDFFont(t->GetWinAnsiFont(), FPage->GetFontSize());
      font = t->GetWinAnsiFont();
    }
    // The ' operator moves to the next line and then shows the string; Tj shows it at the current
    // position.
    w->Add('(').AddEscapeText(AText, font).Add(ANextLine ? ") '\n" : ") Tj\n");
    return;
  }
  if (FPage->GetFont() && FPage->GetFont()->AsTrueType()) {
    ShowUnicode(CodePageToUnicode(AText, int(FDoc->GetCodePage())), ANextLine);
    return;
  }
  w->Add('<').AddHex(AText).Add(ANextLine ? "> '\n" : "> Tj\n");
}

void TPdfCanvas::ShowText(std::u16string_view AText, bool ANextLine)
{
  ShowUnicode(AText, ANextLine);
}

// The common path for UTF-16 text. ShowShaped returns false only before it has written anything,
// so ShowPlain can then start on the same text with ANextLine still as the caller gave it.
void TPdfCanvas::ShowUnicode(std::u16string_view AText, bool ANextLine)
{
  if (!W() || AText.empty() || !FPage) return;
  EnsureFont();
  TPdfFontTrueType* f = WinAnsiHalf(FPage->GetFont());
  // Shaped text is shown by glyph number, which a font that may not be
  // embedded cannot do: its text goes character by character, with fallback.
  if (FDoc->GetUseUniscribe() && f && f->GetMayEmbed() && ShowShaped(AText, ANextLine)) return;
  ShowPlain(AText, ANextLine);
}

// Closes the open hex string, if there is one. Clearing ANextLine makes sure that only the first
// string of a text moves to the next line, since the others must continue on the same line.
void TPdfCanvas::FlushGlyphs(bool& ANextLine)
{
  TPdfWrite* w = W();
  if (!w || w->GetAddGlyphFont() == fNone) return;
  w->Add(ANextLine ? "> '\n" : "> Tj\n");
  ANextLine = false;
  w->SetAddGlyphFont(fNone);
}

// Looks for a font that has AChar. AGlyph is 0 if none was found, even when a font is returned, so
// callers must check both: the returned font then serves to draw the missing glyph.
TPdfFontTrueType* TPdfCanvas::FallBackFont(TPdfFontTrueType* AMain, char16_t AChar, uint16_t& AGlyph)
{
  AGlyph = 0;
  if (!FDoc->GetUseFontFallBack() || FDoc->GetFontFallBackIndex() < 0) return nullptr;
  // The glyph is read from the font's table of used characters, so asking for a character also
  // enters it there.
  auto glyphOf = [AChar](TPdfFontTrueType* AFont) -> uint16_t {
    return AFont ? AFont->GetUsedWide()[size_t(AFont->FindOrAddUsedWideChar(AChar))].Glyph : 0;
  };
  // With a forced index the empty name and the size 0 have no effect, and the current font of the
  // page stays selected.
  TPdfFontTrueType* fb = WinAnsiHalf(SetFont("", 0, AMain->GetStyle(), -1, FDoc->GetFontFallBackIndex()));
  AGlyph = glyphOf(fb);
  // A surrogate half ends the search here, because one half of a pair does not identify a
  // character for which a face could be asked.
  if (AGlyph != 0 || (AChar >= 0xD800 && AChar <= 0xDFFF)) return fb;
  // The general fallback family lacks it too, at least in this style
  // (Chinese, Japanese or Korean text, Indic scripts, say): the face the
  // screen device draws it with, in that face's own style.
  const TPdfFontStyles boldItalic = PdfStyle(pfsBold) | PdfStyle(pfsItalic);
  const bool bold = AMain->GetStyle() & PdfStyle(pfsBold), italic = AMain->GetStyle() & PdfStyle(pfsItalic);
  const TPdfFallbackFace face = FDoc->GetFontProvider().GetFallbackFace(AChar, bold ? 700 : 400, italic);
  // A face is usable only if its family is in the document's own font list; otherwise the general
  // fallback font stands.
  const int32_t index = face.Family.empty() ? -1 : FDoc->GetTrueTypeFontIndex(face.Family);
  if (index < 0) return fb;
  // Bold and italic are taken from the face that was found, while underline and strikeout stay as
  // in the main font.
  TPdfFontStyles style = TPdfFontStyles(AMain->GetStyle() & ~boldItalic);
  if (face.Bold) style |= PdfStyle(pfsBold);
  if (face.Italic) style |= PdfStyle(pfsItalic);
  TPdfFontTrueType* second = WinAnsiHalf(SetFont("", 0, style, -1, index));
  // If the search leads back to the same font, its answer is already known to be glyph 0.
  if (!second || second == fb) return fb;
  const uint16_t glyph = glyphOf(second);
  if (glyph == 0) return fb;
  AGlyph = glyph;
  return second;
}

// Wraps the shown string in a marked-content span whose ActualText holds the real characters as
// UTF-16 with a byte order mark. AShown must include its own delimiters, such as "(?)" or
// "<0000>". The caller selects the fitting font first and leaves no glyph run open.
void TPdfCanvas::ShowMissing(std::u16string_view AText, std::string_view AShown, bool& ANextLine)
{
  TPdfWrite* w = W();
  w->Add("/Span<</ActualText<FEFF").AddUnicodeHex(AText.data(), AText.size()).Add(">>>BDC\n");
  w->Add(AShown).Add(ANextLine ? " '\nEMC\n" : " Tj\nEMC\n");
  ANextLine = false;
}

// Splits the text into runs and writes each in the form its font half expects. For "A", a Cyrillic
// letter and "B", the output is a literal string, a hex string and another literal string, with
// the font switched between them.
void TPdfCanvas::ShowPlain(std::u16string_view AText, bool& ANextLine)
{
  TPdfWrite* w = W();
  TPdfFontTrueType* f = WinAnsiHalf(FPage->GetFont());
  const float size = FPage->GetFontSize();
  const bool symbol = f ? (f->GetUnicodeFont() ? f->GetUnicodeFont()->GetIsSymbolFont() : f->GetIsSymbolFont()) : false;
  const size_t n = AText.size();
  // Each character's code page 1252 byte, or -1: in the canvas's own
  // buffer, which keeps its room from one text to the next.
  std::vector<int32_t>& codes = FPlainCodes;
  // The reference is used until the loop ends, so nothing called from here may enter ShowPlain
  // again.
  codes.resize(n);
  for (size_t i = 0; i < n; ++i) codes[i] = WinAnsiByte(AText[i]);
  // Starts with no hex string open, which is what FlushGlyphs and the run logic below assume.
  w->SetAddGlyphFont(fNone);
  size_t i = 0;
  while (i < n) {
    // A literal run of code page 1252 characters in the WinAnsi half.
    if (codes[i] >= 0 && !symbol) {
      // The glyph run before this may have left a Unicode half selected, even that of a fallback
      // font, so the text's own font is set again.
      if (f && FPage->GetFont() != f) SetPDFFont(f, size);
      TPdfFont* used = f ? static_cast<TPdfFont*>(f) : FPage->GetFont();
      std::string& bytes = FPlainBytes;
      bytes.clear();
      while (i < n && codes[i] >= 0) bytes.push_back(char(codes[i++]));
      // A NUL ends a content string: it is not shown.
      bytes.erase(std::remove(bytes.begin(), bytes.end(), '\0'), bytes.end());
      w->Add('(').AddEscapeText(bytes, used).Add(ANextLine ? ") '\n" : ") Tj\n");
      ANextLine = false;
    }
    if (i >= n) break;
    if (!f) {
      // No TrueType font (none installed): each character outside code
      // page 1252 shows as "?" and is kept for text extraction.
      const size_t from = i;
      while (i < n && codes[i] < 0) ++i;
      if (TPdfFont* font = FPage->GetFont()) font->AddUsedWinAnsiChar('?');
      ShowMissing(AText.substr(from, i - from), "(" + std::string(i - from, '?') + ")", ANextLine);
      continue;
    }
    // A glyph run: characters outside code page 1252 (with a symbol font,
    // this character whatever its code), by glyph number.
    bool first = true;
    TPdfFontTrueType* runFont = nullptr;  // the font of the open glyph run
    // With a symbol font, first lets one character through even if it has a code page byte.
    // Without that neither branch would consume it and the outer loop would not advance.
    while (i < n && (codes[i] < 0 || (symbol && first))) {
      first = false;
      const char16_t c = AText[i++];
      const int32_t idx = f->FindOrAddUsedWideChar(c);
      uint16_t glyph = f->GetUsedWide()[size_t(idx)].Glyph;
      const bool canFallBack = FDoc->GetUseFontFallBack() && FDoc->GetFontFallBackIndex() >= 0;
      // PDF/A-1 does not allow the missing glyph, and without fallback there is no other font to
      // turn to, so the text is refused.
      if (glyph == 0 && FDoc->GetPDFA1() && !canFallBack)
        throw EPdfInvalidOperation(
            u"PDFA/1 expects font fallback to be enabled, and the required font is not available on this system");
      TPdfFontTrueType* target = f;
      // The fallback font becomes the target even if it lacks the character too; glyph is then
      // still 0 and the missing-glyph branch below uses that font.
      if (glyph == 0 && canFallBack) {
        uint16_t fbGlyph = 0;
        if (TPdfFontTrueType* fb = FallBackFont(f, c, fbGlyph)) {
          target = fb;
          glyph = fbGlyph;
        }
      }
      // A change of font ends the open run.
      if (w->GetAddGlyphFont() != fNone && target != runFont) FlushGlyphs(ANextLine);
      runFont = target;
      const TPdfAddGlyphFont state = target == f ? fMain : fFallBack;
      // Glyph numbers are shown through the Unicode half, which has to exist before GetUnicodeFont
      // is used further down.
      target->CreateAssociatedUnicodeFont();
      if (glyph == 0) {
        // No installed font has it: the missing glyph is shown (a pair of
        // surrogates as two, as it was measured) and the character kept
        // for text extraction and search. PDF/A forbids showing the
        // missing glyph, and a font that may not be embedded shows no
        // glyph numbers: there a "?" of the text's own font stands in.
        FlushGlyphs(ANextLine);
        // Forgets the run that has just been closed, so the next glyph opens a string and selects
        // its font anew.
        runFont = nullptr;
        size_t units = 1;
        // i already points past c. When a low surrogate follows, it is consumed as well, so that
        // ActualText gets the complete pair and not two separate halves.
        if (c >= 0xD800 && c < 0xDC00 && i < n && AText[i] >= 0xDC00 && AText[i] < 0xE000) {
          ++i;
          units = 2;
        }
        if (FDoc->GetPDFA1() || (target == f && !f->GetMayEmbed())) {
          SetPDFFont(f, size);
          f->AddUsedWinAnsiChar('?');
          // The backslashes keep the compiler from reading two question marks and the closing
          // bracket as a trigraph.
          ShowMissing(AText.substr(i - units, units), units == 2 ? "(\?\?)" : "(?)", ANextLine);
        } else {
          SetPDFFont(target->GetUnicodeFont(), size);
          ShowMissing(AText.substr(i - units, units), units == 2 ? "<00000000>" : "<0000>", ANextLine);
        }
        continue;
      }
      const bool open = w->GetAddGlyphFont() != fNone;
      // The font has to be selected before the opening bracket, because a Tf operator cannot stand
      // inside a string.
      if (!open) SetPDFFont(target->GetUnicodeFont(), size);
      if (!open) w->Add('<');
      w->SetAddGlyphFont(state);
      w->Add(Hex4Canvas(glyph));
    }
    // The run must be closed before the next turn, which may write a literal string or change the
    // font.
    FlushGlyphs(ANextLine);
  }
}

// Writes glyph numbers as one hex string, leaving out the entries marked in AZeroWidth; a null
// AZeroWidth keeps them all.
void TPdfCanvas::AddGlyphs(const uint16_t* AGlyphs, size_t ACount, const uint8_t* AZeroWidth)
{
  TPdfWrite* w = W();
  TPdfFontTrueType* f = FPage ? WinAnsiHalf(FPage->GetFont()) : nullptr;
  if (!w || !f || !AGlyphs) return;
  f->CreateAssociatedUnicodeFont();
  if (!f->GetMayEmbed()) {
    // Glyph numbers need the font embedded: the characters of the glyphs
    // are shown instead, with fallback.
    const TPdfFontTrueType* u = f->GetUnicodeFont();
    // Goes back from glyph to character through the two parallel tables of used characters. The
    // first match wins, and glyphs without an entry, as well as glyph 0, are dropped.
    std::u16string text;
    for (size_t i = 0; u && i < ACount; ++i) {
      if (AZeroWidth && AZeroWidth[i]) continue;
      for (size_t k = 0; k < u->GetUsedWide().size(); ++k)
        if (u->GetUsedWide()[k].Glyph == AGlyphs[i] && AGlyphs[i] != 0) {
          text += u->GetUsedWideChar()[k];
          break;
        }
    }
    bool nextLine = false;
    if (!text.empty()) ShowPlain(text, nextLine);
    return;
  }
  SetPDFFont(f->GetUnicodeFont(), FPage->GetFontSize());
  bool open = false;
  for (size_t i = 0; i < ACount; ++i) {
    if (AZeroWidth && AZeroWidth[i]) continue;
    // The number to write is the one returned here, not the one passed in, and the call records
    // the glyph as used.
    const uint16_t g = f->GetAndMarkGlyphAsUsed(AGlyphs[i]);
    // The string is opened with the first glyph that is kept, so a list of nothing but zero-width
    // glyphs writes no empty string.
    if (!open) w->Add('<');
    open = true;
    w->Add(Hex4Canvas(g));
  }
  if (open) w->Add("> Tj\n");
}

void TPdfCanvas::ShowGlyph(const uint16_t* AGlyphs, int32_t ACount)
{
  // The test comes before the cast because a negative count would turn into a huge size.
  if (ACount > 0) AddGlyphs(AGlyphs, size_t(ACount), nullptr);
}

// Shows text that needs bidi ordering or shaping. False means the text is left to ShowPlain and
// nothing has been written; from the first write on the method handles everything itself and
// returns true.
bool TPdfCanvas::ShowShaped(std::u16string_view AText, bool ANextLine)
{
  TPdfFontTrueType* f = WinAnsiHalf(FPage->GetFont());
  // ICU and HarfBuzz count in 32-bit integers, so the length is limited before it is converted.
  if (!f || !f->GetFace() || AText.size() > size_t(INT32_MAX / 4)) return false;
  const int32_t len = int32_t(AText.size());
  const UChar* text = reinterpret_cast<const UChar*>(AText.data());
  UErrorCode err = U_ZERO_ERROR;
  UBiDi* bidi = ubidi_openSized(len, 0, &err);
  if (U_FAILURE(err)) return false;
  // Level 1 forces a right-to-left paragraph. Otherwise the first strong character decides the
  // direction, and left to right applies if there is none.
  ubidi_setPara(bidi, text, len, fRightToLeftText ? 1 : UBIDI_DEFAULT_LTR, nullptr, &err);
  if (U_FAILURE(err)) {
    ubidi_close(bidi);
    return false;
  }
  // Items in visual order: bidi runs, split where the script changes.
  std::vector<TShapeItem> items;
  bool needed = false;
  const int32_t runs = ubidi_countRuns(bidi, &err);
  for (int32_t r = 0; U_SUCCESS(err) && r < runs; ++r) {
    int32_t start = 0, length = 0;
    const bool rtl = ubidi_getVisualRun(bidi, r, &start, &length) == UBIDI_RTL;
    needed = needed || rtl;
    std::vector<TShapeItem> inRun;
    UScriptCode current = USCRIPT_COMMON;
    // Common and inherited characters such as spaces, digits and marks do not start an item:
    // leading ones join the first script, later ones stay with the script before them. "1 a"
    // followed by a Devanagari letter gives an item of length 3 and one of length 1.
    int32_t itemStart = start;
    for (int32_t i = start; i < start + length;) {
      UChar32 c;
      // U16_NEXT moves i past the whole character, surrogate pair or not, so the start is kept
      // here for a split to fall exactly between two characters.
      const int32_t at = i;
      U16_NEXT(text, i, start + length, c);
      UErrorCode e = U_ZERO_ERROR;
      UScriptCode s = uscript_getScript(c, &e);
      if (s == USCRIPT_COMMON || s == USCRIPT_INHERITED) continue;
      if (current == USCRIPT_COMMON) {
        current = s;
      } else if (s != current) {
        inRun.push_back({itemStart, at - itemStart, rtl, current});
        itemStart = at;
        current = s;
      }
    }
    // Adds the rest of the run. If it held nothing but common characters, the item keeps the
    // script USCRIPT_COMMON.
    inRun.push_back({itemStart, start + length - itemStart, rtl, current});
    for (const TShapeItem& it : inRun) needed = needed || IsComplexScript(it.Script);
    // Items were collected in reading order. In a right-to-left run the last one stands leftmost,
    // and strings are written from left to right.
    if (rtl) std::reverse(inRun.begin(), inRun.end());
    items.insert(items.end(), inRun.begin(), inRun.end());
  }
  ubidi_close(bidi);
  // Left-to-right text in simple scripts gains nothing here and goes to ShowPlain, which writes it
  // as literal strings.
  if (U_FAILURE(err) || !needed) return false;

  // The font's data for HarfBuzz, read once per font.
  auto shaper = std::static_pointer_cast<TPdfShaper>(f->FShaper);
  if (!shaper) {
    shaper = std::make_shared<TPdfShaper>();
    int32_t index = 0;
    // A font from a collection is read as the whole collection file, and index picks the face
    // inside it. For a single font this request fails, and table 0 then stands for the whole file,
    // with index 0.
    if (f->GetFace()->GetFontData(PdfTableTag("ttcf"), shaper->Data))
      index = f->GetFace()->GetCollectionIndex();
    else
      f->GetFace()->GetFontData(0, shaper->Data);
    // The blob refers to the bytes without copying them. That is why Data belongs to the shaper
    // and must be filled before this point.
    shaper->Blob = hb_blob_create(shaper->Data.data(), unsigned(shaper->Data.size()), HB_MEMORY_MODE_READONLY,
                                  nullptr, nullptr);
    shaper->Face = hb_face_create(shaper->Blob, unsigned(index));
    shaper->Font = hb_font_create(shaper->Face);
    // Kept with the font, so later texts in it skip the reading and setup.
    f->FShaper = shaper;
  }
  // The strings below are shown with Tj, which does not move down, so the line change is written
  // once ahead of them.
  if (ANextLine) MoveToNextLine();
  for (const TShapeItem& it : items) {
    if (it.Length <= 0) continue;
    hb_buffer_t* buf = hb_buffer_create();
    // HarfBuzz gets the whole text with the item as a range in it, so letters at the item's edges
    // can take their neighbours into account. The cluster values are then positions in the whole
    // text, which the lookup in AText below depends on.
    hb_buffer_add_utf16(buf, reinterpret_cast<const uint16_t*>(text), len, unsigned(it.Start), it.Length);
    hb_buffer_set_direction(buf, it.RightToLeft ? HB_DIRECTION_RTL : HB_DIRECTION_LTR);
    hb_buffer_set_script(buf, hb_script_from_string(uscript_getShortName(it.Script), -1));
    // Fills in only what has not been set yet, such as the language; direction and script stay as
    // given.
    hb_buffer_guess_segment_properties(buf);
    hb_shape(shaper->Font, buf, nullptr, 0);
    unsigned count = 0;
    const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buf, &count);
    const hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buf, &count);
    // After shaping, codepoint holds a glyph number, and 0 is the missing glyph. One of them, or
    // no glyph at all, sends the whole item to ShowPlain.
    bool missing = count == 0;
    std::vector<uint16_t> glyphs(count);
    std::vector<uint8_t> zeroWidth(count, 0);
    for (unsigned g = 0; g < count; ++g) {
      missing = missing || info[g].codepoint == 0;
      glyphs[g] = uint16_t(info[g].codepoint);
      // Zero-width glyphs that are not marks (joiners, controls) are dropped.
      const char16_t c = info[g].cluster < AText.size() ? AText[info[g].cluster] : 0;
      const int8_t type = u_charType(c);
      // Marks often have no advance but must stay visible, so they are exempt from the dropping.
      zeroWidth[g] = pos[g].x_advance == 0 && type != U_NON_SPACING_MARK && type != U_ENCLOSING_MARK;
    }
    // The info and position arrays belong to the buffer, so it may go only after the glyphs have
    // been copied out.
    hb_buffer_destroy(buf);
    if (missing) {
      // The script is not in the font: shown character by character, with fallback.
      bool noLine = false;
      ShowPlain(AText.substr(size_t(it.Start), size_t(it.Length)), noLine);
    } else {
      AddGlyphs(glyphs.data(), glyphs.size(), zeroWidth.data());
    }
  }
  return true;
}

// AIndex counts from 1 and is moved past the returned word, which keeps its trailing space or CR
// LF. With "ab cd" and index 1 the result is "ab " and the index becomes 4; the next call returns
// "cd" and sets 6, beyond the length, which ends the caller's loop.
std::string TPdfCanvas::GetNextWord(std::string_view S, size_t& AIndex)
{
  if (AIndex < 1) AIndex = 1;
  const size_t from = AIndex - 1;
  size_t i = from;
  while (i < S.size()) {
    if (S[i] == ' ') {
      ++i;
      break;
    }
    if (S[i] == '\r' && i + 1 < S.size() && S[i + 1] == '\n') {
      i += 2;
      break;
    }
    ++i;
  }
  AIndex = i + 1;
  return std::string(S.substr(from, i - from));
}

float TPdfCanvas::TextWidth(std::string_view AText)
{
  return FPage ? FPage->TextWidth(AText) : 0;
}

int32_t TPdfCanvas::MeasureText(std::string_view AText, float AWidth)
{
  return FPage ? FPage->MeasureText(AText, AWidth) : 0;
}

// Adds up widths in thousandths of the font size, following the font choice of ShowPlain so that
// measured and shown text agree.
float TPdfCanvas::UnicodeTextWidth(std::u16string_view AText)
{
  if (!FPage || !FPage->GetFont()) return 0;
  TPdfFontTrueType* f = WinAnsiHalf(FPage->GetFont());
  if (!f) {
    const std::string bytes = UnicodeToCodePage(AText, CP_ACP);
    double sum = 0;
    // GetAnsiCharWidth takes a position that counts from 1, hence i + 1.
    for (size_t i = 0; i < bytes.size(); ++i) sum += FPage->GetFont()->GetAnsiCharWidth(bytes, i + 1);
    return float(sum * FPage->GetFontSize() / 1000);
  }
  const bool canFallBack = FDoc->GetUseFontFallBack() && FDoc->GetFontFallBackIndex() >= 0;
  double sum = 0;
  for (char16_t c : AText) {
    int32_t w = f->GetWideCharWidth(c);
    if (w == 0 && canFallBack) {
      // Measured with the font the text is shown with (ShowPlain).
      uint16_t glyph = 0;
      if (TPdfFontTrueType* fb = FallBackFont(f, c, glyph)) w = fb->GetWideCharWidth(c);
    }
    // A character without a width in any font counts as 600. At size 10, widths of 500 and 0 give
    // (500 + 600) * 10 / 1000 = 11.
    sum += w == 0 ? 600 : w;
  }
  return float(sum * FPage->GetFontSize() / 1000);
}

void TPdfCanvas::TextRect(const TPdfRect& ARect, std::string_view AText, TPdfAlignment AAlignment, bool AClipping)
{
  if (!W() || !FPage) return;
  const double width = TextWidth(AText);
  double offset = 0;
  // For a rectangle 100 wide and a text 40.4 wide, right alignment shifts by 100 - 40 = 60 and
  // centring by Round(29.8) = 30. Any other alignment keeps the offset 0.
  if (AAlignment == paRightJustify)
    offset = (ARect.Right - ARect.Left) - double(Round(width));
  else if (AAlignment == paCenter)
    offset = double(Round((ARect.Right - ARect.Left - width) / 2));
  // The rectangle becomes the clip path. Saving the state first is what allows GRestore to lift
  // the clipping after the text.
  if (AClipping) {
    GSave();
    MoveTo(ARect.Left, ARect.Top);
    LineTo(ARect.Left, ARect.Bottom);
    LineTo(ARect.Right, ARect.Bottom);
    LineTo(ARect.Right, ARect.Top);
    Closepath();
    Clip();
    NewPath();
  }
  BeginText();
  // The position is that of the baseline, set 0.85 of the font size below the top edge: with top
  // 700 and size 10 it is 691.5.
  MoveTextPoint(ARect.Left + offset, ARect.Top - FPage->GetFontSize() * 0.85);
  ShowText(AText);
  EndText();
  if (AClipping) GRestore();
}

// The line distance comes from the page's leading, which must be set beforehand. With a leading of
// 0 the lines would all land on one baseline and the bottom check would not stop the output.
void TPdfCanvas::MultilineTextRect(const TPdfRect& ARect, std::string_view AText, bool AWordWrap)
{
  if (!W() || !FPage) return;
  const float size = FPage->GetFontSize();
  double top = ARect.Top - size * 0.85;
  BeginText();
  MoveTextPoint(ARect.Left, top);
  const float width = ARect.Right - ARect.Left;
  size_t index = 1;
  std::string line;
  // Takes the line by value because it trims it. The result tells whether another line still has
  // room.
  auto showLine = [&](std::string l) {
    if (!l.empty() && l.back() == '\n') l.pop_back();
    if (!l.empty() && l.back() == '\r') l.pop_back();
    const int32_t fit = MeasureText(l, width);
    // A result from 1 to the length of the line cuts the line to one byte less than that number;
    // other results leave it whole.
    if (fit > 0 && size_t(fit) <= l.size()) l.resize(size_t(fit) - 1);
    ShowText(l);
    // Written even when the line was empty and ShowText wrote nothing, so blank lines keep their
    // height. Lowering top by the same leading keeps it equal to the real baseline.
    MoveToNextLine();
    top -= FPage->GetLeading();
    // The next baseline must be at least one font size above the bottom edge. With bottom 100 and
    // size 10, a baseline at 110 is still used and one at 109 is not.
    return !(ARect.Bottom + size > top);
  };
  while (index <= AText.size()) {
    const std::string word = GetNextWord(AText, index);
    const bool crlf = word.size() >= 2 && word.compare(word.size() - 2, 2, "\r\n") == 0;
    std::string candidate = line + word;
    // A break comes only before a word that follows something on the line. A single word wider
    // than the rectangle therefore stays on its own line instead of causing endless empty ones.
    if (AWordWrap && !line.empty() && TextWidth(candidate) > width) {
      if (!showLine(line)) {
        // Clearing the line keeps the final showLine after the loop from drawing it a second time.
        line.clear();
        break;
      }
      candidate = word;
    }
    line = candidate;
    // A CR LF ends the line whether or not words are wrapped; without wrapping it is the only
    // thing that starts a new one.
    if (crlf) {
      if (!showLine(line)) {
        line.clear();
        break;
      }
      line.clear();
    }
  }
  if (!line.empty()) showLine(line);
  EndText();
}

// ---- Shapes ---------------------------------------------------------------

void TPdfCanvas::Ellipse(double x, double y, double width, double height)
{
  // Four quarter curves run from the left middle point through the middle of the y edge and back.
  // The control points lie kBezierK times the radius from the quarter points, about 5.52 for a
  // radius of 10. Painting is left to the caller.
  const double rx = width / 2, ry = height / 2, cx = x + rx, cy = y + ry;
  const double k = kBezierK;
  MoveTo(x, cy);
  CurveToC(x, cy - ry * k, cx - rx * k, y, cx, y);
  CurveToC(cx + rx * k, y, x + width, cy - ry * k, x + width, cy);
  CurveToC(x + width, cy + ry * k, cx + rx * k, y + height, cx, y + height);
  CurveToC(cx - rx * k, y + height, x, cy + ry * k, x, cy);
}

void TPdfCanvas::RoundRect(double x1, double y1, double x2, double y2, double cx, double cy)
{
  // cx and cy are the full width and height of the corner ellipse, so half of each is the radius.
  const double rx = cx / 2, ry = cy / 2, k = kBezierK;
  // The signs point from the first corner to the second, so for positive cx and cy the corners may
  // come in any order. With cx = 20, x from 0 to 100 starts the edge at 10, and x from 100 to 0
  // starts it at 90.
  const double sy = y2 >= y1 ? 1 : -1, sx = x2 >= x1 ? 1 : -1;
  MoveTo(x1 + rx * sx, y1);
  LineTo(x2 - rx * sx, y1);
  CurveToC(x2 - rx * sx + rx * k * sx, y1, x2, y1 + ry * sy - ry * k * sy, x2, y1 + ry * sy);
  LineTo(x2, y2 - ry * sy);
  CurveToC(x2, y2 - ry * sy + ry * k * sy, x2 - rx * sx + rx * k * sx, y2, x2 - rx * sx, y2);
  LineTo(x1 + rx * sx, y2);
  CurveToC(x1 + rx * sx - rx * k * sx, y2, x1, y2 - ry * sy + ry * k * sy, x1, y2 - ry * sy);
  LineTo(x1, y1 + ry * sy);
  CurveToC(x1, y1 + ry * sy - ry * k * sy, x1 + rx * sx - rx * k * sx, y1, x1 + rx * sx, y1);
  Closepath();
}

// ---- XObjects -------------------------------------------------------------

void TPdfCanvas::PrepareXObject(std::string_view AXObjectName)
{
  // The Do operator finds the object by name in the page's resources, so it must be entered there
  // before it is drawn. Unknown names throw, and repeated drawing on one page adds a single entry.
  TPdfObject* xobject = GetDoc()->GetXObject(AXObjectName);
  if (!xobject) throw EPdfInvalidValue(u"DrawXObject: unknown " + U16(AXObjectName));
  TPdfDictionary* resources = GetPage()->GetResources("XObject");
  if (!resources) throw EPdfInvalidValue(u"DrawXObject: no XObject");
  if (!resources->ValueByName(AXObjectName)) resources->AddItem(std::string(AXObjectName), xobject);
  PdfAddFormFonts(xobject, FPageFontList);
}

void TPdfCanvas::DrawXObject(double X, double Y, double AWidth, double AHeight, std::string_view AXObjectName)
{
  if (!W()) return;
  PrepareXObject(AXObjectName);
  GSave();
  // An image fills the unit square in PDF, so scaling by width and height and moving by X, Y puts
  // it into the target box. GSave and GRestore keep this matrix from affecting what follows.
  ConcatToCTM(AWidth, 0, 0, AHeight, X, Y, 6);
  ExecuteXObject(AXObjectName);
  GRestore();
}

void TPdfCanvas::DrawXObjectEx(double X, double Y, double AWidth, double AHeight, double ClipX, double ClipY,
                               double ClipWidth, double ClipHeight, std::string_view AXObjectName)
{
  if (!W()) return;
  PrepareXObject(AXObjectName);
  GSave();
  // The clip path is written before the matrix, so it is in the coordinates of the page and is not
  // scaled along with the object.
  Rectangle(ClipX, ClipY, ClipWidth, ClipHeight);
  Clip();
  NewPath();
  // NewPath has set the flag, but this path served only for clipping, so the flag is taken back.
  FNewPath = false;
  ConcatToCTM(AWidth, 0, 0, AHeight, X, Y, 6);
  ExecuteXObject(AXObjectName);
  GRestore();
}

// ---- Metafile coordinates -----------------------------------------------------

float TPdfCanvas::ViewOffsetX(float x) const
{
  // A window extent of 0 is replaced by 1 to avoid dividing by zero. With window origin 0 and size
  // 1000, view size 500 and view origin 10, x = 200 gives 200 * 500 / 1000 + 10 = 110.
  const float win = FWinSize.cx != 0 ? float(FWinSize.cx) : 1.0f;
  return (x - float(FWinOrg.X)) * float(FViewSize.cx) / win + float(FViewOrg.X);
}

float TPdfCanvas::ViewOffsetY(float y) const
{
  const float win = FWinSize.cy != 0 ? float(FWinSize.cy) : 1.0f;
  return (y - float(FWinOrg.Y)) * float(FViewSize.cy) / win + float(FViewOrg.Y);
}

// Applies the mappings in a fixed order: window to view, world factor and offset, then device
// scale and the default offset. The offset added last is therefore already in page units.
float TPdfCanvas::I2X(float x) const
{
  return (FWorldFactorX * ViewOffsetX(x) + FWorldOffsetX) * FDevScaleX + FOffsetXDef;
}

float TPdfCanvas::I2Y(float y)
{
  // PDF counts y upwards from the bottom while metafiles count downwards, so the mapped value is
  // subtracted from the page height. With neutral factors and a page 842 high, y = 100 becomes
  // 742.
  const float height = FPage ? float(FPage->GetPageHeight()) : 0.0f;
  return height - FOffsetYDef - (FWorldFactorY * ViewOffsetY(y) + FWorldOffsetY) * FDevScaleY;
}

void TPdfCanvas::MoveToI(float x, float y) { MoveTo(I2X(x), I2Y(y)); }
void TPdfCanvas::LineToI(float x, float y) { LineTo(I2X(x), I2Y(y)); }

void TPdfCanvas::CurveToCI(float x1, float y1, float x2, float y2, float x3, float y3)
{
  CurveToC(I2X(x1), I2Y(y1), I2X(x2), I2Y(y2), I2X(x3), I2Y(y3));
}

void TPdfCanvas::RoundRectI(float x1, float y1, float x2, float y2, float cx, float cy)
{
  RoundRect(I2X(x1), I2Y(y1), I2X(x2), I2Y(y2), cx * FDevScaleX * FWorldFactorX, -cy * FDevScaleY * FWorldFactorY);
}

void TPdfCanvas::PointI(float x, float y)
{
  // Adds a tiny square to the path; it becomes visible only with a painting operator that follows.
  Rectangle(I2X(x), I2Y(y), 0.01, 0.01);
}

TPdfRect TPdfCanvas::RectI(const TPdfIntRect& ARect, bool ANormalize)
{
  // The right and bottom edges of the integer rectangle are exclusive, so the last pixel inside is
  // used: 0 to 10 maps the points 0 and 9.
  TPdfRect r{I2X(float(ARect.Left)), I2Y(float(ARect.Top)), I2X(float(ARect.Right - 1)), I2Y(float(ARect.Bottom - 1))};
  if (ANormalize) {
    // Afterwards Left is not greater than Right and Bottom is not greater than Top, in
    // upward-growing page coordinates, even if the mapping mirrors an axis.
    if (r.Left > r.Right) std::swap(r.Left, r.Right);
    if (r.Bottom > r.Top) std::swap(r.Bottom, r.Top);
  }
  return r;
}

TPdfBox TPdfCanvas::BoxI(const TPdfIntRect& ARect, bool ANormalize)
{
  const TPdfRect r = RectI(ARect, ANormalize);
  // The y kept is the top edge, and the height is measured from there down to the bottom. Without
  // normalizing, width and height can be negative.
  return TPdfBox{r.Left, r.Top, r.Right - r.Left, r.Top - r.Bottom};
}

// Draws from a1 to a2 and goes backwards if a2 is smaller. It writes curves only, so the current
// point must already be at angle a1. The angles and radii are in metafile units, and I2X and I2Y
// are applied to the finished points.
void TPdfCanvas::ArcSegments(double cx, double cy, double rx, double ry, double a1, double a2)
{
  // Halve the segments until each spans at most a quarter turn and the
  // cubic's distance from the ellipse (the circle estimate on the larger
  // radius, doubled for safety) is at most half a unit.
  const double sweep = a2 - a1;
  const double r = std::max(std::fabs(rx), std::fabs(ry));
  int n = 1;
  // For a full circle the quarter-turn limit asks for 4 segments, whose estimated error is about
  // 0.000545 times the radius. A radius of 10 stops there; a radius of 1000 gives 0.545, above the
  // limit, and takes 8. The count cannot pass 512.
  while (n < 512) {
    const double d = std::fabs(sweep) / n;
    const double s = std::sin(d / 4), c = std::cos(d / 4);
    const double error = 2 * r * 2 * std::pow(s, 6) / (27 * c * c);
    if (d <= M_PI / 2 + 1e-9 && error <= 0.5) break;
    n *= 2;
  }
  // Signed this time, unlike the d in the loop: a negative sweep makes alpha negative too, which
  // keeps the control points on the right side when drawing backwards.
  const double d = sweep / n;
  const double t = std::tan(d / 2);
  // The length of the control arms relative to the tangent vectors. For a quarter turn it is
  // (sqrt(4 + 3) - 1) / 3, about 0.549.
  const double alpha = std::sin(d) * (std::sqrt(4 + 3 * t * t) - 1) / 3;
  double a = a1;
  double x = cx + rx * std::cos(a), y = cy + ry * std::sin(a);
  for (int i = 0; i < n; ++i) {
    const double b = a + d;
    // The derivatives of the ellipse at both ends of the segment. Placing the control points along
    // them makes neighbouring segments join without a corner.
    const double dx1 = -rx * std::sin(a), dy1 = ry * std::cos(a);
    const double x2 = cx + rx * std::cos(b), y2 = cy + ry * std::sin(b);
    const double dx2 = -rx * std::sin(b), dy2 = ry * std::cos(b);
    CurveToC(I2X(float(x + alpha * dx1)), I2Y(float(y + alpha * dy1)), I2X(float(x2 - alpha * dx2)),
             I2Y(float(y2 - alpha * dy2)), I2X(float(x2)), I2Y(float(y2)));
    a = b;
    x = x2;
    y = y2;
  }
}

void TPdfCanvas::ARCI(float left, float top, float right, float bottom, float x1, float y1, float x2, float y2,
                      bool ACounterClockwise, TPdfCanvasArcType AType, TPdfPointF& APosition)
{
  const double cx = (double(left) + right) / 2, cy = (double(top) + bottom) / 2;
  // One unit less than the box, because its right and bottom edges are exclusive as in RectI.
  const double rx = (double(right) - left - 1) / 2, ry = (double(bottom) - top - 1) / 2;
  // A degenerate box or radial point at the centre draws a straight line.
  auto angleOf = [&](double px, double py) {
    if (rx == 0 || ry == 0) return 0.0;
    // Dividing by the radii gives the angle as the ellipse formula uses it, so the radial points
    // need not lie on the ellipse; only their direction from the centre counts.
    return std::atan2((py - cy) / ry, (px - cx) / rx);
  };
  // Two points in the same direction give equal angles, which the loop below widens by a full
  // turn, so the whole ellipse is drawn.
  double a1 = angleOf(x1, y1), a2 = angleOf(x2, y2);
  if (!ACounterClockwise) std::swap(a1, a2);
  // The arc runs from a1 to a2 in the direction of growing angles.
  while (a2 <= a1) a2 += 2 * M_PI;
  const double sx = cx + rx * std::cos(a1), sy = cy + ry * std::sin(a1);
  const double ex = cx + rx * std::cos(a2), ey = cy + ry * std::sin(a2);
  const bool reversed = !ACounterClockwise;
  auto drawArc = [&]() {
    if (reversed)
      ArcSegments(cx, cy, rx, ry, a2, a1);
    else
      ArcSegments(cx, cy, rx, ry, a1, a2);
  };
  // Start and end follow the order in which drawArc runs, so the point set by MoveToI or LineToI
  // is the one where the first curve begins.
  const double startX = reversed ? ex : sx, startY = reversed ? ey : sy;
  const double endX = reversed ? sx : ex, endY = reversed ? sy : ey;
  switch (AType) {
    case acArc:
    case acArcAngle:
      MoveToI(float(startX), float(startY));
      drawArc();
      break;
    // Joins the arc to the current point with a line and reports the end in metafile coordinates,
    // so that the caller can continue from there. The other types leave APosition untouched.
    case acArcTo:
      LineToI(float(startX), float(startY));
      drawArc();
      APosition = TPdfPointF{float(endX), float(endY)};
      break;
    // Runs from the centre to the arc and back, which closes the outline with explicit lines
    // instead of a closepath operator.
    case acPie:
      MoveToI(float(cx), float(cy));
      LineToI(float(startX), float(startY));
      drawArc();
      LineToI(float(cx), float(cy));
      break;
    case acChoord:
      MoveToI(float(startX), float(startY));
      drawArc();
      // The line back to the start is the chord.
      LineToI(float(startX), float(startY));
      break;
  }
}
