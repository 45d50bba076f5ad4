// Where the PDF engine gets its fonts from.
//
// The engine writes installed TrueType fonts into PDF files: it needs the
// list of installed families, a font matched to a logical-font request, the
// font's metrics in the request's units, advance widths, and the raw bytes
// of the font file and its tables. TPdfFontProvider is that whole seam; the
// engine asks nothing else of the system about fonts.
//
// QELPdfDefaultFontProvider() answers the provider built on the platform
// layer's font matching (Platform/Linux/FontFace_Linux.h: the project's own
// fontconfig file, TrueType files only) and FreeType: families are those the
// platform lists, including the Windows names documents use for their
// metric twins (Times New Roman, Arial, Courier New, Calibri, Cambria); a
// request is matched by family, weight and slant exactly as the screen and
// printer device matches it, so the PDF carries the font that line breaking
// measured. Metrics are derived from the font tables the way Windows
// derives them (cell height from OS/2 winAscent and winDescent, outline
// ascent and descent from the typographic values).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// A logical-font request. Height < 0 asks for an em of -Height units; Height
// > 0 for a cell (ascent + descent) of Height units; 0 for 1000 units.
// Weight 700 and above is bold, as are 600 and above for matching.
struct TPdfLogFont {
  int32_t Height = 0;
  int32_t Width = 0;
  int32_t Escapement = 0;
  int32_t Orientation = 0;
  int32_t Weight = 400;
  bool Italic = false;
  bool Underline = false;
  bool StrikeOut = false;
  uint8_t CharSet = 0;
  uint8_t OutPrecision = 0;
  uint8_t ClipPrecision = 0;
  uint8_t Quality = 0;
  uint8_t PitchAndFamily = 0;  // low two bits: 1 fixed pitch, 2 variable pitch
  std::u16string FaceName;     // at most 31 characters are used
};

// Text metrics of a matched font in the units of its request (rounded), as
// the Windows text metrics give them.
struct TPdfTextMetric {
  int32_t tmHeight = 0;
  int32_t tmAscent = 0;
  int32_t tmDescent = 0;
  int32_t tmInternalLeading = 0;
  int32_t tmExternalLeading = 0;
  int32_t tmAveCharWidth = 0;
  int32_t tmMaxCharWidth = 0;
  int32_t tmWeight = 0;
  char16_t tmFirstChar = 0;
  char16_t tmLastChar = 0;
  char16_t tmDefaultChar = 0;
  char16_t tmBreakChar = 32;
  uint8_t tmItalic = 0;
  uint8_t tmUnderlined = 0;
  uint8_t tmStruckOut = 0;
  // Bit 0 set: variable pitch (the Windows meaning, the reverse of its name).
  uint8_t tmPitchAndFamily = 0;
  uint8_t tmCharSet = 0;
};

struct TPdfIntRect {
  int32_t Left = 0;
  int32_t Top = 0;
  int32_t Right = 0;
  int32_t Bottom = 0;
};

// Outline text metrics in the units of the request (rounded).
struct TPdfOutlineTextMetric {
  TPdfTextMetric otmTextMetrics;
  int32_t otmItalicAngle = 0;  // tenths of a degree, counter-clockwise from vertical
  uint32_t otmEMSquare = 0;    // design units per em
  int32_t otmAscent = 0;       // typographic ascent
  int32_t otmDescent = 0;      // typographic descent (negative below the baseline)
  int32_t otmLineGap = 0;
  int32_t otmsCapEmHeight = 0;
  int32_t otmsXHeight = 0;
  TPdfIntRect otmrcFontBox;    // Left, Top (= yMax), Right, Bottom (= yMin)
  int32_t otmMacAscent = 0;
  int32_t otmMacDescent = 0;
  int32_t otmsCharSlopeRise = 1;
  int32_t otmsCharSlopeRun = 0;
  int32_t otmsUnderscoreSize = 0;
  int32_t otmsUnderscorePosition = 0;
  int32_t otmsStrikeoutSize = 0;
  int32_t otmsStrikeoutPosition = 0;
};

// The four-letter tag of a font table as the number GetFontData takes
// ("cmap" -> 0x636D6170).
constexpr uint32_t PdfTableTag(const char (&ATag)[5])
{
  return (uint32_t(uint8_t(ATag[0])) << 24) | (uint32_t(uint8_t(ATag[1])) << 16) |
         (uint32_t(uint8_t(ATag[2])) << 8) | uint32_t(uint8_t(ATag[3]));
}

// One matched font at the size of its request. Never throws.
class TPdfFontFace {
 public:
  TPdfFontFace() = default;
  virtual ~TPdfFontFace() = default;
  TPdfFontFace(const TPdfFontFace&) = delete;
  TPdfFontFace& operator=(const TPdfFontFace&) = delete;

  // The bytes of one table of the font (ATag 0: the font's whole file; the
  // tag "ttcf": the whole collection file when the font lives in one, False
  // otherwise). False when the table is missing or larger than the limit
  // FontFileBytes (Platform/QELLimits.h).
  virtual bool GetFontData(uint32_t ATag, std::string& AData) = 0;
  // The index of the font inside its collection file (0 for a lone font).
  virtual int32_t GetCollectionIndex() = 0;
  virtual bool GetTextMetrics(TPdfTextMetric& AMetric) = 0;
  virtual bool GetOutlineTextMetrics(TPdfOutlineTextMetric& AMetric) = 0;
  // The advance width of a character (its glyph, or the missing glyph's) in
  // the request's units, rounded: what A + B + C spacing adds up to.
  virtual int32_t GetCharWidth(char32_t AChar) = 0;
  // The advance of a text (sum of the characters' unrounded advances, no
  // kerning) in the request's units.
  virtual double GetTextExtent(std::u16string_view AText) = 0;
  // The family the font file declares (for messages and tests).
  virtual std::string GetFamilyName() = 0;
};

// A family and the style of the face in it that shows a character.
struct TPdfFallbackFace {
  std::string Family;
  bool Bold = false;
  bool Italic = false;
};

class TPdfFontProvider {
 public:
  TPdfFontProvider() = default;
  virtual ~TPdfFontProvider() = default;
  TPdfFontProvider(const TPdfFontProvider&) = delete;
  TPdfFontProvider& operator=(const TPdfFontProvider&) = delete;

  // The installed family names (UTF-8), each once, in any order.
  virtual std::vector<std::string> GetFamilies() = 0;
  // The font for a request whose face name is one of GetFamilies(); nil
  // when nothing fits. Never throws.
  virtual std::unique_ptr<TPdfFontFace> CreateFace(const TPdfLogFont& ALogFont) = 0;
  // A face of GetFamilies() that maps AChar, for text whose font lacks it
  // (Chinese, Japanese or Korean text in a Latin font, Devanagari in Arial,
  // say), with the face's own style: a script that only the regular face of
  // a family has is drawn regular in bold text. An empty Family when the
  // provider knows none. Never throws.
  virtual TPdfFallbackFace GetFallbackFace(char32_t AChar, int32_t AWeight, bool AItalic)
  {
    (void)AChar;
    (void)AWeight;
    (void)AItalic;
    return TPdfFallbackFace();
  }
  // The faces of GetFamilies() that stand in for a family, best first (as
  // fontconfig orders them for the family and style; the family itself
  // leads when installed), at most a few dozen; empty when the provider
  // knows no order. Never throws.
  virtual std::vector<TPdfFallbackFace> GetSubstituteFaces(const std::string& AFamily, int32_t AWeight, bool AItalic)
  {
    (void)AFamily;
    (void)AWeight;
    (void)AItalic;
    return {};
  }
};

// The process's provider on fontconfig and FreeType (made on first use).
std::shared_ptr<TPdfFontProvider> QELPdfDefaultFontProvider();

// A provider with the given family names mapped to font files (each entry:
// family, file path, collection index); for hosts that ship their own fonts
// and for tests that need a fixed or empty font list.
struct TPdfFontFileEntry {
  std::string Family;
  std::string Path;
  int32_t Index = 0;
  bool Bold = false;
  bool Italic = false;
};
std::shared_ptr<TPdfFontProvider> QELPdfFileFontProvider(std::vector<TPdfFontFileEntry> AFiles);
