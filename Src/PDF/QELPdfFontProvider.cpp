/*
 * Finds a font for a logical-font request and reads its tables, metrics and advances through
 * FreeType. A provider picks a font file, either by fontconfig matching or from a list given by
 * the host, and OpenFace turns that file into a face scaled to the request. A face works out its
 * scale once, when built, and its metrics and widths are font units multiplied by that scale.
 * Providers and faces share ownership of one FreeType library, so a face stays usable after its
 * provider is gone. Failure to open a font shows as a null face, not as an exception.
 */
#include "PDF/QELPdfFontProvider.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H
#include FT_ADVANCES_H

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <mutex>
#include <set>

#include "Platform/Linux/FontFace_Linux.h"
#include "Platform/Linux/Fonts_Linux.h"
#include "Platform/QELLimits.h"
#include "Platform/StringList.h"
#include "Platform/Strings.h"
#include "Platform/Unicode.h"

namespace {

// Folds ASCII letters only. The bytes of a multi-byte UTF-8 character lie outside A to Z and must
// match exactly, so accented capitals and small letters count as different.
bool SameNoCase(std::string_view A, std::string_view B)
{
  if (A.size() != B.size()) return false;
  for (size_t i = 0; i < A.size(); ++i) {
    char a = A[i], b = B[i];
    if (a >= 'A' && a <= 'Z') a = char(a + 32);
    if (b >= 'A' && b <= 'Z') b = char(b + 32);
    if (a != b) return false;
  }
  return true;
}

// One FreeType library for the faces of a provider (FreeType objects are
// not shared between threads; the engine runs on one).
class TFTLibrary {
 public:
  TFTLibrary()
  {
    // A failed start leaves a null handle instead of throwing. OpenFace tests for it and then
    // gives no face.
    if (FT_Init_FreeType(&FLib) != 0) FLib = nullptr;
  }
  ~TFTLibrary()
  {
    if (FLib) FT_Done_FreeType(FLib);
  }
  // A copy would hold the same handle and free it a second time.
  TFTLibrary(const TFTLibrary&) = delete;
  TFTLibrary& operator=(const TFTLibrary&) = delete;
  FT_Library Get() const { return FLib; }

 private:
  FT_Library FLib = nullptr;
};

// Rounds to the nearest integer, with halves going to the even neighbour in the default rounding
// mode: 1.5 and 2.5 both give 2.
int32_t RoundScaled(double AValue, double AScale)
{
  const double v = std::nearbyint(AValue * AScale);
  // The test is written in the negative so that NaN, which fails each comparison, also ends as 0.
  // Converting such a value to int32_t would be undefined.
  if (!(v > -2e9 && v < 2e9)) return 0;
  return int32_t(v);
}

// A font file face at the size of a logical-font request.
class TPdfFontFaceFT : public TPdfFontFace {
 public:
  // Takes ownership of AFace. The scale is pixels of em per font unit. With 2048 units per em and
  // a Windows cell of 1854 + 434 = 2288 units, Height -12 gives an em of 12, while Height 12 gives
  // 12 * 2048 / 2288, about 10.74, so that the whole cell fills 12.
  TPdfFontFaceFT(std::shared_ptr<TFTLibrary> ALib, FT_Face AFace, int32_t AIndex, const TPdfLogFont& ALogFont)
      : FLib(std::move(ALib)), FFace(AFace), FIndex(AIndex), FLogFont(ALogFont)
  {
    const double upem = FFace->units_per_EM ? FFace->units_per_EM : 1000;
    const TT_OS2* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(FFace, FT_SFNT_OS2));
    double cell = upem;
    // A zero sum would make the division for positive heights fail, so the em stands in for the
    // cell then.
    if (os2 && os2->usWinAscent + os2->usWinDescent > 0) cell = double(os2->usWinAscent) + os2->usWinDescent;
    double em = 1000;
    if (ALogFont.Height < 0)
      em = -double(ALogFont.Height);
    else if (ALogFont.Height > 0)
      em = double(ALogFont.Height) * upem / cell;
    FScale = em / upem;
    FEm = em;
  }
  ~TPdfFontFaceFT() override
  {
    // Runs before the members are destroyed, so FLib still keeps the library alive while the face
    // is released.
    if (FFace) FT_Done_Face(FFace);
  }

  bool GetFontData(uint32_t ATag, std::string& AData) override
  {
    AData.clear();
    if (ATag == 0x74746366) {  // "ttcf": the whole collection, when there is one
      FT_Byte head[4];
      FT_ULong four = 4;
      // Tag 0 reads from the start of the file, and a collection begins with the letters ttcf.
      // Only the four signature bytes are read here; after a match the request goes on as one for
      // the whole file.
      if (FT_Load_Sfnt_Table(FFace, 0, 0, head, &four) != 0 || std::memcmp(head, "ttcf", 4) != 0) return false;
      ATag = 0;
    }
    FT_ULong length = 0;
    // With a length of zero and no buffer FreeType only reports the size, which lets the limit be
    // checked before any memory is taken.
    if (FT_Load_Sfnt_Table(FFace, ATag, 0, nullptr, &length) != 0 || length == 0) return false;
    if (int64_t(length) > QELLimit(TQELLimit::FontFileBytes)) {
      QELLimitHit(TQELLimit::FontFileBytes);
      return false;
    }
    AData.resize(length);
    if (FT_Load_Sfnt_Table(FFace, ATag, 0, reinterpret_cast<FT_Byte*>(AData.data()), &length) != 0) {
      AData.clear();
      return false;
    }
    AData.resize(length);
    return true;
  }

  int32_t GetCollectionIndex() override { return FIndex; }

  bool GetTextMetrics(TPdfTextMetric& M) override
  {
    const TT_OS2* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(FFace, FT_SFNT_OS2));
    const TT_HoriHeader* hhea = static_cast<TT_HoriHeader*>(FT_Get_Sfnt_Table(FFace, FT_SFNT_HHEA));
    const TT_Postscript* post = static_cast<TT_Postscript*>(FT_Get_Sfnt_Table(FFace, FT_SFNT_POST));
    if (!hhea) return false;
    M = TPdfTextMetric();
    // Windows takes the cell from OS/2 winAscent and winDescent.
    const double winAsc = os2 ? os2->usWinAscent : hhea->Ascender;
    // The hhea descender is negative below the baseline, while usWinDescent is a positive
    // distance, hence the sign change.
    const double winDesc = os2 ? os2->usWinDescent : -double(hhea->Descender);
    M.tmAscent = RoundScaled(winAsc, FScale);
    M.tmDescent = RoundScaled(winDesc, FScale);
    // Sums the rounded parts, so height equals ascent plus descent exactly. In the 2288-unit
    // example at Height 12, ascent 9.72 becomes 10 and descent 2.28 becomes 2, giving 12; the em
    // rounds to 11, which leaves an internal leading of 1.
    M.tmHeight = M.tmAscent + M.tmDescent;
    M.tmInternalLeading = M.tmHeight - int32_t(std::nearbyint(FEm));
    const double hheaHeight = double(hhea->Ascender) - hhea->Descender;
    // The line gap counts only as far as the Windows cell has not already used it up. A gap of 67
    // units with a cell 50 units taller than the hhea height leaves 17; a cell 80 units taller
    // leaves 0, not a negative leading.
    M.tmExternalLeading = std::max(0, RoundScaled(hhea->Line_Gap - ((winAsc + winDesc) - hheaHeight), FScale));
    M.tmAveCharWidth = os2 ? RoundScaled(os2->xAvgCharWidth, FScale) : 0;
    M.tmMaxCharWidth = RoundScaled(hhea->advance_Width_Max, FScale);
    // A bold request reports 700 whatever weight the matched file declares.
    M.tmWeight = FLogFont.Weight >= 600 ? 700 : (os2 ? os2->usWeightClass : 400);
    M.tmItalic = FLogFont.Italic;
    M.tmUnderlined = FLogFont.Underline;
    M.tmStruckOut = FLogFont.StrikeOut;
    const bool fixed = post && post->isFixedPitch != 0;
    // Bit 0 set means variable pitch; 2 and 4: vector and TrueType.
    M.tmPitchAndFamily = uint8_t((fixed ? 0 : 1) | 2 | 4);
    // 2 is the Windows symbol character set; it overrides the one requested.
    M.tmCharSet = IsSymbolFont() ? 2 : FLogFont.CharSet;
    M.tmFirstChar = os2 ? os2->usFirstCharIndex : 32;
    M.tmLastChar = os2 ? os2->usLastCharIndex : 0xFFFF;
    M.tmDefaultChar = 0;
    M.tmBreakChar = 32;
    return true;
  }

  bool GetOutlineTextMetrics(TPdfOutlineTextMetric& M) override
  {
    M = TPdfOutlineTextMetric();
    // Also guarantees that the hhea table exists, so hhea is used below without another test.
    if (!GetTextMetrics(M.otmTextMetrics)) return false;
    const TT_OS2* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(FFace, FT_SFNT_OS2));
    const TT_HoriHeader* hhea = static_cast<TT_HoriHeader*>(FT_Get_Sfnt_Table(FFace, FT_SFNT_HHEA));
    const TT_Postscript* post = static_cast<TT_Postscript*>(FT_Get_Sfnt_Table(FFace, FT_SFNT_POST));
    M.otmEMSquare = FFace->units_per_EM;
    // The table holds the angle as 16.16 fixed point: -12 degrees is stored as -786432 and comes
    // out as -120.
    if (post) M.otmItalicAngle = int32_t(std::nearbyint(double(post->italicAngle) / 65536.0 * 10));
    if (os2) {
      M.otmAscent = RoundScaled(os2->sTypoAscender, FScale);
      M.otmDescent = RoundScaled(os2->sTypoDescender, FScale);
      M.otmLineGap = RoundScaled(os2->sTypoLineGap, FScale);
      // These two fields exist in the OS/2 table only from version 2 on.
      M.otmsXHeight = os2->version >= 2 ? RoundScaled(os2->sxHeight, FScale) : 0;
      M.otmsCapEmHeight = os2->version >= 2 ? RoundScaled(os2->sCapHeight, FScale) : 0;
      M.otmsStrikeoutSize = RoundScaled(os2->yStrikeoutSize, FScale);
      M.otmsStrikeoutPosition = RoundScaled(os2->yStrikeoutPosition, FScale);
    } else {
      // Without an OS/2 table the hhea values stand in, and x-height, capital height and strikeout
      // stay 0.
      M.otmAscent = RoundScaled(hhea->Ascender, FScale);
      M.otmDescent = RoundScaled(hhea->Descender, FScale);
      M.otmLineGap = RoundScaled(hhea->Line_Gap, FScale);
    }
    M.otmrcFontBox.Left = RoundScaled(FFace->bbox.xMin, FScale);
    M.otmrcFontBox.Top = RoundScaled(FFace->bbox.yMax, FScale);
    M.otmrcFontBox.Right = RoundScaled(FFace->bbox.xMax, FScale);
    M.otmrcFontBox.Bottom = RoundScaled(FFace->bbox.yMin, FScale);
    M.otmMacAscent = RoundScaled(hhea->Ascender, FScale);
    M.otmMacDescent = RoundScaled(hhea->Descender, FScale);
    M.otmsCharSlopeRise = hhea->caret_Slope_Rise;
    M.otmsCharSlopeRun = hhea->caret_Slope_Run;
    // A slope of 0 over 0 has no direction, so an upright caret is reported.
    if (M.otmsCharSlopeRise == 0 && M.otmsCharSlopeRun == 0) M.otmsCharSlopeRise = 1;
    if (post) {
      M.otmsUnderscoreSize = RoundScaled(post->underlineThickness, FScale);
      M.otmsUnderscorePosition = RoundScaled(post->underlinePosition, FScale);
    }
    return true;
  }

  int32_t GetCharWidth(char32_t AChar) override { return RoundScaled(Advance(AChar), FScale); }

  // Rounds nothing, so it can differ from the sum of GetCharWidth. At 12 units per 2048, an
  // advance of 1139 is 6.67: ten such characters measure 66.74 here, but 70 as rounded widths.
  double GetTextExtent(std::u16string_view AText) override
  {
    double sum = 0;
    // NextCodePoint moves i forward itself, which is why the loop has no step of its own.
    for (size_t i = 0; i < AText.size();) sum += Advance(NextCodePoint(AText, i));
    return sum * FScale;
  }

  std::string GetFamilyName() override { return FFace->family_name ? FFace->family_name : ""; }

 private:
  // The unscaled advance of a character's glyph (the missing glyph's when
  // the font has none).
  double Advance(char32_t AChar)
  {
    FT_UInt glyph = FT_Get_Char_Index(FFace, AChar);
    // Symbol fonts commonly place their characters at 0xF000 and up, so 0x41 is tried again as
    // 0xF041. Glyph 0 means not found.
    if (glyph == 0 && IsSymbolFont() && AChar < 0x100) glyph = FT_Get_Char_Index(FFace, 0xF000 + AChar);
    FT_Fixed adv = 0;
    if (FT_Get_Advance(FFace, glyph, FT_LOAD_NO_SCALE, &adv) != 0) return 0;
    return double(adv);
  }

  // Worked out on first use and kept in FSymbol, where -1 means not yet known. The second loop
  // must come last: a Microsoft Unicode charmap (3, 1) outweighs a symbol one (3, 0), whatever
  // their order in the font.
  bool IsSymbolFont()
  {
    if (FSymbol < 0) {
      FSymbol = 0;
      for (int i = 0; i < FFace->num_charmaps; ++i)
        if (FFace->charmaps[i]->platform_id == 3 && FFace->charmaps[i]->encoding_id == 0) FSymbol = 1;
      for (int i = 0; i < FFace->num_charmaps; ++i)
        if (FFace->charmaps[i]->platform_id == 3 && FFace->charmaps[i]->encoding_id == 1) FSymbol = 0;
    }
    return FSymbol == 1;
  }

  std::shared_ptr<TFTLibrary> FLib;
  FT_Face FFace;
  int32_t FIndex;
  TPdfLogFont FLogFont;
  double FScale = 1;
  double FEm = 1000;
  int FSymbol = -1;
};

// Owns the FreeType face until the returned object takes it over, so a rejected face has to be
// released here.
std::unique_ptr<TPdfFontFace> OpenFace(const std::shared_ptr<TFTLibrary>& ALib, const std::string& APath,
                                       int32_t AIndex, const TPdfLogFont& ALogFont)
{
  if (!ALib || !ALib->Get()) return nullptr;
  FT_Face face = nullptr;
  if (FT_New_Face(ALib->Get(), APath.c_str(), AIndex, &face) != 0 || !face) return nullptr;
  // The metrics come from sfnt tables and the scale divides by the em, so other formats and a zero
  // em are refused.
  if (!FT_IS_SFNT(face) || face->units_per_EM == 0) {
    FT_Done_Face(face);
    return nullptr;
  }
  // A font without a Unicode charmap, as a symbol font may be, gets its first charmap so that
  // character lookups have one to work on.
  if (FT_Select_Charmap(face, FT_ENCODING_UNICODE) != 0 && face->num_charmaps > 0)
    FT_Set_Charmap(face, face->charmaps[0]);
  return std::make_unique<TPdfFontFaceFT>(ALib, face, AIndex, ALogFont);
}

// Installed fonts, matched by the platform layer's font matching (the
// project's own fontconfig file, TrueType files only), so that a family and
// style give the PDF the very font file the screen and printer device lays
// text out with: widths measured for line breaking and widths written into
// the PDF come from the same font.
class TPdfFontProviderFc : public TPdfFontProvider {
 public:
  TPdfFontProviderFc() : FLib(std::make_shared<TFTLibrary>()) {}

  std::vector<std::string> GetFamilies() override
  {
    TStringList list;
    QELLinuxGetAvailableFonts(list);
    // The set drops repeated names and leaves the result sorted.
    std::set<std::string> names;
    for (int32_t i = 0; i < list.Count(); ++i) names.insert(U8(list.GetStrings(i)));
    return std::vector<std::string>(names.begin(), names.end());
  }

  // The face the screen device falls back to for AChar (fontconfig's
  // choice under the project's configuration).
  TPdfFallbackFace GetFallbackFace(char32_t AChar, int32_t AWeight, bool AItalic) override
  {
    TPdfFallbackFace face;
    try {
      const TQELLinuxFontMatch m = QELLinuxFallbackFont(AChar, AWeight, AItalic);
      face.Family = U8(m.Family);
      face.Bold = m.Weight >= 600;
      face.Italic = m.Italic;
    } catch (...) {
      // Clears what may already be filled in, since an empty Family is the sign for no fallback.
      face = TPdfFallbackFace();
    }
    return face;
  }

  // fontconfig's order of faces for the family under the project's
  // configuration.
  std::vector<TPdfFallbackFace> GetSubstituteFaces(const std::string& AFamily, int32_t AWeight, bool AItalic) override
  {
    std::vector<TPdfFallbackFace> faces;
    try {
      for (const TQELLinuxFontMatch& m : QELLinuxSortFonts(U16(AFamily), AWeight, AItalic, 48))
        faces.push_back({U8(m.Family), m.Weight >= 600, m.Italic});
    } catch (...) {
      // An error part way through gives an empty list, not a shortened one.
      faces.clear();
    }
    return faces;
  }

  std::unique_ptr<TPdfFontFace> CreateFace(const TPdfLogFont& ALogFont) override
  {
    // Keeps at most 31 characters and ends at the first NUL, as a name from a fixed Windows buffer
    // would.
    std::u16string family = ALogFont.FaceName.substr(0, 31);
    const size_t nul = family.find(u'\0');
    if (nul != std::u16string::npos) family.resize(nul);
    TQELLinuxFontMatch match;
    try {
      // A weight of 0 or less means none was asked for and becomes normal, 400; larger ones are
      // capped at 1000.
      match = QELLinuxMatchFont(family, ALogFont.Weight <= 0 ? 400 : std::min(ALogFont.Weight, 1000),
                                ALogFont.Italic);
    } catch (const QELException&) {
      return nullptr;  // no TrueType font at all: the engine falls back
    }
    if (match.File.empty()) return nullptr;
    return OpenFace(FLib, match.File, match.Index, ALogFont);
  }

 private:
  std::shared_ptr<TFTLibrary> FLib;
};

// Fonts named by the host: family to file.
class TPdfFontProviderFiles : public TPdfFontProvider {
 public:
  explicit TPdfFontProviderFiles(std::vector<TPdfFontFileEntry> AFiles)
      : FLib(std::make_shared<TFTLibrary>()), FFiles(std::move(AFiles))
  {
  }

  std::vector<std::string> GetFamilies() override
  {
    std::set<std::string> names;
    for (const TPdfFontFileEntry& e : FFiles) names.insert(e.Family);
    return std::vector<std::string>(names.begin(), names.end());
  }

  // Picks among the entries of the family by style. Matching boldness scores 2 and matching slant
  // 1, so for bold italic a bold upright entry (2) beats a regular italic one (1).
  std::unique_ptr<TPdfFontFace> CreateFace(const TPdfLogFont& ALogFont) override
  {
    const std::string family = U8(ALogFont.FaceName.substr(0, 31));
    const bool bold = ALogFont.Weight >= 600;
    const TPdfFontFileEntry* best = nullptr;
    int bestScore = -1;
    for (const TPdfFontFileEntry& e : FFiles) {
      if (!SameNoCase(e.Family, family)) continue;
      const int score = (e.Bold == bold ? 2 : 0) + (e.Italic == ALogFont.Italic ? 1 : 0);
      // Starting from -1 lets an entry with score 0 win, so a family with no fitting style still
      // gives a font. On equal scores the earlier entry stays.
      if (score > bestScore) {
        best = &e;
        bestScore = score;
      }
    }
    // If the chosen file cannot be opened the result is null; the next best entry is not tried.
    return best ? OpenFace(FLib, best->Path, best->Index, ALogFont) : nullptr;
  }

 private:
  std::shared_ptr<TFTLibrary> FLib;
  std::vector<TPdfFontFileEntry> FFiles;
};

}  // namespace

// The lock covers making the provider and copying the pointer, not later use of the provider. The
// static pointer keeps it for the rest of the process, so callers share one FreeType library.
std::shared_ptr<TPdfFontProvider> QELPdfDefaultFontProvider()
{
  static std::mutex lock;
  static std::shared_ptr<TPdfFontProvider> provider;
  std::lock_guard<std::mutex> guard(lock);
  if (!provider) provider = std::make_shared<TPdfFontProviderFc>();
  return provider;
}

// Each call makes a separate provider with its own FreeType library and its own list. The files
// are opened only when a face is asked for, so a bad path shows up there as a null face.
std::shared_ptr<TPdfFontProvider> QELPdfFileFontProvider(std::vector<TPdfFontFileEntry> AFiles)
{
  return std::make_shared<TPdfFontProviderFiles>(std::move(AFiles));
}
