// Fonts of the Linux platform layer, measured the way the Windows graphics
// interface (GDI) measures them.
//
// A logical font (TQELLinuxLogFont: face name, height, weight, italic,
// underline, strike-out, character set, escapement) is matched by
// fontconfig under the library's own configuration (fonts.conf beside this
// file, compiled in): the Windows core fonts map to their metric twins
// (Times New Roman -> Liberation Serif, Arial -> Liberation Sans, Courier
// New -> Liberation Mono, Calibri -> Carlito, Cambria -> Caladea), every
// other name that is not installed to DejaVu, and only TrueType files are
// taken. Matching therefore does not depend on the user's fontconfig.
//
// Metrics follow GDI, in design units scaled by (em pixels / units per em)
// and rounded to whole pixels where GDI reports integers:
//  - ascent = OS/2 winAscent, descent = OS/2 winDescent, height = their sum;
//  - external leading = max(0, hhea lineGap - ((winAscent + winDescent) -
//    (hhea ascender - hhea descender)));
//  - advance widths are the unhinted design advances (hmtx), so a font made
//    with the em square as its height reports the design units exactly;
//  - a character the face lacks is taken from a fallback face that
//    fontconfig finds for it (same weight and slant), else the face's
//    missing-glyph (.notdef) is used. Control characters always use .notdef.
//
// Heights: a negative height asks for that em height in pixels, a positive
// one for that cell height (ascent + descent), 0 for 16 pixels.
//
// Faces are opened once per process and shared (FreeType faces and the
// Cairo font faces drawn with; a Cairo face keeps its FreeType face alive).
// Like the rest of the library, fonts are used from one thread at a time.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/QELException.h"

typedef struct _cairo_font_face cairo_font_face_t;

// No usable font at all (no TrueType font installed).
class EQELFontError : public QELException {
  using QELException::QELException;
};

// The text of the compiled-in fonts.conf.
std::string QELLinuxFontsConf();
// The fontconfig configuration (an FcConfig*) built from it, for other
// users of fontconfig in the platform layer (the toolkit's Pango text);
// nil when it could not be built.
void* QELLinuxFontConfigHandle();

// What fontconfig picks for a family and style under that configuration.
struct TQELLinuxFontMatch {
  std::string File;    // font file
  int32_t Index = 0;   // face index inside the file (collections)
  std::u16string Family;
  int32_t Weight = 400;   // the face's own weight (OS/2 usWeightClass)
  bool Italic = false;    // the face is italic or oblique
  bool SynthBold = false;    // bold was asked and the face is not bold
  bool SynthItalic = false;  // italic was asked and the face is upright
};

// AWeight 1..1000 (400 regular, 700 bold). Raises EQELFontError when no
// TrueType font is installed at all.
TQELLinuxFontMatch QELLinuxMatchFont(std::u16string_view AFamily, int32_t AWeight, bool AItalic);

// The face that text falls back to for AChar (the one the screen device
// draws AChar with when its own font lacks it): its file, family and its
// own weight and slant, which may differ from the style asked for when
// only another style of a family maps AChar (a bold request for a script
// only a regular face has); an empty File when no installed TrueType font
// maps AChar. The Synth flags stay false: a fallback face is drawn as it is.
TQELLinuxFontMatch QELLinuxFallbackFont(char32_t AChar, int32_t AWeight, bool AItalic);
// The TrueType faces fontconfig sorts for a family and style, best first
// (the family's own face leads when it is installed), at most AMax, each
// file once; empty when there is no configuration. The Synth flags stay
// false.
std::vector<TQELLinuxFontMatch> QELLinuxSortFonts(std::u16string_view AFamily, int32_t AWeight, bool AItalic,
                                                  size_t AMax);
// The family of QELLinuxFallbackFont; empty when there is none.
std::u16string QELLinuxFallbackFamily(char32_t AChar, int32_t AWeight, bool AItalic);

// The logical-font request (the LOGFONTW of GDI).
struct TQELLinuxLogFont {
  int32_t Height = 0;       // pixels: < 0 em height, > 0 cell height, 0: 16
  int32_t Width = 0;        // not used: glyphs keep their design aspect
  int32_t Escapement = 0;   // tenths of a degree, counter-clockwise
  int32_t Orientation = 0;  // not used
  int32_t Weight = 0;       // 0: 400
  bool Italic = false;
  bool Underline = false;
  bool StrikeOut = false;
  uint8_t CharSet = 0;      // kept and reported; matching does not use it
  std::u16string FaceName;  // only the first 31 code units count
  // When above 0 the exact em height in pixels, in place of Height
  // (fractional sizes, as the GDI+ stand-in needs them).
  double EmPixels = 0;
};

// The TEXTMETRICW of GDI, in pixels.
struct TQELLinuxTextMetric {
  int32_t Height = 0;
  int32_t Ascent = 0;
  int32_t Descent = 0;
  int32_t InternalLeading = 0;
  int32_t ExternalLeading = 0;
  int32_t AveCharWidth = 0;
  int32_t MaxCharWidth = 0;
  int32_t Weight = 0;
  int32_t Overhang = 0;
  char16_t FirstChar = 0;
  char16_t LastChar = 0;
  char16_t DefaultChar = 0;
  char16_t BreakChar = u' ';
  bool Italic = false;
  bool Underlined = false;
  bool StruckOut = false;
  uint8_t CharSet = 0;
};

// The OUTLINETEXTMETRICW of GDI, in pixels (EMSquare in design units).
struct TQELLinuxOutlineTextMetric {
  TQELLinuxTextMetric TextMetric;
  uint32_t EMSquare = 0;
  int32_t CharSlopeRise = 1;  // hhea caret slope: 1/0 upright
  int32_t CharSlopeRun = 0;
  int32_t Ascent = 0;  // OS/2 typographic values
  int32_t Descent = 0;
  int32_t LineGap = 0;
  int32_t MacAscent = 0;  // hhea values
  int32_t MacDescent = 0;
  int32_t MacLineGap = 0;
  int32_t CapEmHeight = 0;
  int32_t XHeight = 0;
  int32_t SubscriptSizeX = 0, SubscriptSizeY = 0;
  int32_t SubscriptOffsetX = 0, SubscriptOffsetY = 0;
  int32_t SuperscriptSizeX = 0, SuperscriptSizeY = 0;
  int32_t SuperscriptOffsetX = 0, SuperscriptOffsetY = 0;
  int32_t StrikeoutSize = 0;
  int32_t StrikeoutPosition = 0;
  int32_t UnderscoreSize = 0;
  int32_t UnderscorePosition = 0;  // negative: below the baseline
};

// A, B and C widths of one character (GetCharABCWidthsFloatW): A + B + C is
// the advance.
struct TQELLinuxABC {
  double A = 0;
  double B = 0;
  double C = 0;
};

// Size of a text (GetTextExtentPoint32W), in whole pixels.
struct TQELLinuxSize {
  int32_t cx = 0;
  int32_t cy = 0;
};

struct TQELLinuxFontFace;  // one opened face (internal)

// A created font (the HFONT of GDI): matched at construction, immutable.
class TQELLinuxFont {
 public:
  // One glyph as drawn: the face it comes from (0 = the font's own face,
  // 1.. fallback faces, see GetCairoFace), its glyph index and its advance
  // in pixels (unrounded).
  struct TGlyph {
    int32_t Face = 0;
    uint32_t Index = 0;
    double Advance = 0;
  };

  // Raises EQELFontError when no TrueType font is installed at all.
  explicit TQELLinuxFont(const TQELLinuxLogFont& ALogFont);
  ~TQELLinuxFont();
  TQELLinuxFont(const TQELLinuxFont&) = delete;
  TQELLinuxFont& operator=(const TQELLinuxFont&) = delete;

  const TQELLinuxLogFont& GetLogFont() const { return FLogFont; }
  const TQELLinuxFontMatch& GetMatch() const { return FMatch; }
  // Em height in pixels.
  double GetEmPixels() const { return FEmPixels; }
  // Every font this layer makes is an outline font.
  bool IsOutline() const { return true; }

  TQELLinuxTextMetric GetTextMetrics() const;
  TQELLinuxOutlineTextMetric GetOutlineTextMetrics() const;
  // The advance of each character AFirst..ALast in whole pixels
  // (GetCharWidthW); empty when ALast < AFirst or the range exceeds 65536.
  std::vector<int32_t> GetCharWidths(char32_t AFirst, char32_t ALast) const;
  // Unrounded advance in pixels.
  double GetAdvance(char32_t AChar) const;
  TQELLinuxABC GetCharABCWidthsFloat(char32_t AChar) const;
  // cx = the sum of the advances rounded once to whole pixels; cy = the
  // cell height. A surrogate pair counts as one character; a lone
  // surrogate as a missing one.
  TQELLinuxSize GetTextExtentPoint(std::u16string_view AText) const;
  // A raw table of the font file (GetFontData); ATag 0 gives the whole
  // file. False when the table is missing.
  bool GetFontData(uint32_t ATag, std::string& AData) const;

  TGlyph GetGlyph(char32_t AChar) const;
  // True when the font's own face maps the character.
  bool HasChar(char32_t AChar) const;
  // The Cairo face of face AFace of GetGlyph (borrowed; lives as long as the
  // font); nil for an unknown number.
  cairo_font_face_t* GetCairoFace(int32_t AFace) const;

 private:
  const TQELLinuxFontFace& Face(int32_t AFace) const;

  TQELLinuxLogFont FLogFont;
  TQELLinuxFontMatch FMatch;
  std::shared_ptr<TQELLinuxFontFace> FFace;
  double FEmPixels = 16;
  double FScale = 0;  // em pixels / units per em
  // Fallback faces in the order GetGlyph first needed them (mutable: filled
  // lazily; guarded by the layer's lock).
  mutable std::vector<std::shared_ptr<TQELLinuxFontFace>> FFallbacks;
};

// The tag of a table name: QELLinuxTableTag("OS/2").
constexpr uint32_t QELLinuxTableTag(const char (&AName)[5])
{
  return (uint32_t(uint8_t(AName[0])) << 24) | (uint32_t(uint8_t(AName[1])) << 16) |
         (uint32_t(uint8_t(AName[2])) << 8) | uint32_t(uint8_t(AName[3]));
}
