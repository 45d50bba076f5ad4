/*
 * Turns a logical font request into an opened TrueType face and measures text with it as GDI
 * would. A process-wide registry holds the FreeType library, the fontconfig configuration and
 * caches of matches, faces and fallbacks behind one mutex. Constructing a font matches the
 * request, opens the file and fixes the scale from design units to pixels, which the metric
 * methods then apply. GetGlyph resolves characters, going to a numbered fallback face when the
 * font's own face lacks one. The mutex is not recursive: helpers that take the registry as a
 * parameter expect it held, so they must not call methods that lock it.
 */
#include "Platform/Linux/FontFace_Linux.h"

#include <cairo-ft.h>
#include <cairo.h>
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_ADVANCES_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>
#include <tuple>

#include "Platform/Strings.h"

// One opened face: the FreeType face, the Cairo face drawn with, and the
// design metrics GDI reports, read once.
struct TQELLinuxFontFace {
  // Owned: one FreeType reference, given back by the destructor. The glyph slot inside it is
  // shared by every font using this record, so glyph loads need the registry lock.
  FT_Face Face = nullptr;
  cairo_font_face_t* Cairo = nullptr;
  std::string File;
  int32_t Index = 0;
  bool SymbolCmap = false;  // only a Windows symbol cmap (codes at U+F0xx)

  // Used as a divisor by the scaling code; OpenFace rejects faces that report 0, so a record it
  // hands out has a nonzero value here.
  int32_t UnitsPerEm = 2048;
  int32_t WinAscent = 0, WinDescent = 0;
  int32_t HheaAscender = 0, HheaDescender = 0, HheaLineGap = 0, AdvanceWidthMax = 0;
  int32_t CaretSlopeRise = 1, CaretSlopeRun = 0;
  int32_t TypoAscender = 0, TypoDescender = 0, TypoLineGap = 0;
  int32_t AvgCharWidth = 0, WeightClass = 400;
  int32_t XHeight = 0, CapHeight = 0;
  int32_t SubXSize = 0, SubYSize = 0, SubXOffset = 0, SubYOffset = 0;
  int32_t SupXSize = 0, SupYSize = 0, SupXOffset = 0, SupYOffset = 0;
  int32_t StrikeoutSize = 0, StrikeoutPosition = 0;
  int32_t UnderlinePosition = 0, UnderlineThickness = 0;
  // These defaults stay in force when the font has no OS/2 table; the default and break characters
  // also stay when that table is older than version 2.
  char16_t FirstChar = 0, LastChar = 0xFFFF, DefaultChar = 0, BreakChar = u' ';

  TQELLinuxFontFace() = default;
  TQELLinuxFontFace(const TQELLinuxFontFace&) = delete;
  TQELLinuxFontFace& operator=(const TQELLinuxFontFace&) = delete;
  // Each handle gives back its own reference. The test for null matters for records dropped
  // halfway through OpenFace, before the Cairo face exists or when the file did not open.
  ~TQELLinuxFontFace()
  {
    if (Cairo) cairo_font_face_destroy(Cairo);
    if (Face) FT_Done_Face(Face);
  }

  // Returns 0, the missing glyph, when the face does not map the character. In a symbol font the
  // codes below 0x100 are moved to the private area first: 'A' (0x41) is looked up as 0xF041.
  // Higher codes, U+F041 itself included, are looked up unchanged.
  uint32_t GlyphIndex(char32_t AChar) const
  {
    if (SymbolCmap && AChar < 0x100) return FT_Get_Char_Index(Face, 0xF000 | AChar);
    return FT_Get_Char_Index(Face, AChar);
  }

  // Unscaled advance in design units.
  int32_t Advance(uint32_t AGlyph) const
  {
    FT_Fixed adv = 0;
    // FT_LOAD_NO_SCALE yields font units and needs no pixel size set on the face, so fonts of
    // different sizes can share one record. A failed lookup counts as zero width.
    if (FT_Get_Advance(Face, AGlyph, FT_LOAD_NO_SCALE, &adv) != 0) return 0;
    return int32_t(adv);
  }
};

namespace {

const char kFontsConfText[] =
#include "Platform/Linux/FontsConf.inc"
    ;

// Caches that grow with the names a document uses are emptied past this.
constexpr size_t kMaxCacheEntries = 4096;
// The largest em height drawn and measured, in pixels.
constexpr double kMaxEmPixels = 32767;
// The largest table GetFontData hands out.
constexpr unsigned long kMaxTableBytes = 64ul << 20;

// Lock guards the members below and the glyph slots of the shared faces. Faces is keyed by file,
// index and synthesis bits, Matches by lower-cased family, weight and italic, and Fallbacks by
// character, weight and italic. A null value in Fallbacks is a remembered failure.
struct TFontRegistry {
  std::mutex Lock;
  FT_Library Library = nullptr;
  FcConfig* Config = nullptr;
  std::map<std::tuple<std::string, int32_t, int32_t>, std::shared_ptr<TQELLinuxFontFace>> Faces;
  std::map<std::tuple<std::u16string, int32_t, bool>, TQELLinuxFontMatch> Matches;
  std::map<std::tuple<char32_t, int32_t, bool>, std::shared_ptr<TQELLinuxFontFace>> Fallbacks;
};

// Process-wide and never freed: Cairo's own caches may hold faces until exit.
TFontRegistry& Registry()
{
  // The static's initializer runs once, even with several threads arriving together. A failure in
  // it is not retried: Library or Config stays null for the life of the process, and the functions
  // below test for that.
  static TFontRegistry* registry = [] {
    auto* r = new TFontRegistry;
    if (FT_Init_FreeType(&r->Library) != 0) r->Library = nullptr;
    FcConfig* config = FcConfigCreate();
    // The configuration is published when both the parse and the font scan succeed; otherwise it
    // is destroyed, so a half-built one is not used for matching.
    if (config && FcConfigParseAndLoadFromMemory(config, reinterpret_cast<const FcChar8*>(kFontsConfText), FcTrue) &&
        FcConfigBuildFonts(config)) {
      r->Config = config;
    } else if (config) {
      FcConfigDestroy(config);
    }
    return r;
  }();
  return *registry;
}

// Halves go towards positive infinity: 2.5 gives 3 and -2.5 gives -2. Infinities and NaN give 0,
// and values outside the 32-bit range saturate, because converting them directly would be
// undefined behaviour.
int32_t RoundHalfUp(double AValue)
{
  if (!std::isfinite(AValue)) return 0;
  const double v = std::floor(AValue + 0.5);
  if (v > 2147483647.0) return 2147483647;
  if (v < -2147483648.0) return -2147483647 - 1;
  return int32_t(v);
}

// Covers U+0000 to U+001F and U+007F to U+009F. The no-break space U+00A0 is not a control
// character here and is looked up normally.
bool IsControl(char32_t C) { return C < 0x20 || (C >= 0x7F && C < 0xA0); }

// Folds ASCII letters alone, for the cache key. "ARIAL" and "Arial" share an entry, while names
// differing in the case of an accented letter get separate ones.
std::string LowerFamily(std::u16string_view AFamily)
{
  std::string s = U8(AFamily);
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  return s;
}

// Has the signature Cairo wants for a user-data destructor; it releases the extra reference taken
// in OpenFace.
void DestroyFTFace(void* AFace) { FT_Done_Face(static_cast<FT_Face>(AFace)); }

// Cairo identifies user data by the address of this key, so its contents do not matter.
const cairo_user_data_key_t kFTFaceKey = {};

// Opens (or finds) a face; nil when the file cannot be opened as an sfnt.
// Called with the registry locked.
std::shared_ptr<TQELLinuxFontFace> OpenFace(TFontRegistry& R, const std::string& AFile, int32_t AIndex,
                                            int32_t ASynth)
{
  // The synthesis bits belong in the key because they are set on the Cairo face itself: a regular
  // face and its emboldened form must be separate records even though they come from one file.
  const auto key = std::make_tuple(AFile, AIndex, ASynth);
  const auto it = R.Faces.find(key);
  if (it != R.Faces.end()) return it->second;
  if (!R.Library) return nullptr;

  // From here on an early return drops the record, and its destructor closes whatever was opened.
  auto rec = std::make_shared<TQELLinuxFontFace>();
  if (FT_New_Face(R.Library, AFile.c_str(), AIndex, &rec->Face) != 0) {
    rec->Face = nullptr;
    return nullptr;
  }
  FT_Face f = rec->Face;
  // The metrics below come from sfnt tables, and a zero em would make every later scale a division
  // by zero.
  if (!FT_IS_SFNT(f) || f->units_per_EM == 0) return nullptr;
  // FreeType selects a Unicode charmap by itself when it opens a face. With none selected, a
  // Microsoft symbol charmap is taken if there is one, and GlyphIndex then shifts the low codes.
  if (!f->charmap) {
    for (int i = 0; i < f->num_charmaps; ++i)
      if (f->charmaps[i]->encoding == FT_ENCODING_MS_SYMBOL) {
        FT_Set_Charmap(f, f->charmaps[i]);
        break;
      }
  }
  rec->SymbolCmap = f->charmap && f->charmap->encoding == FT_ENCODING_MS_SYMBOL;
  rec->File = AFile;
  rec->Index = AIndex;
  rec->UnitsPerEm = f->units_per_EM;

  // The table pointers belong to the face, so the values are copied into the record rather than
  // the pointers kept.
  const auto* hhea = static_cast<const TT_HoriHeader*>(FT_Get_Sfnt_Table(f, FT_SFNT_HHEA));
  if (hhea) {
    rec->HheaAscender = hhea->Ascender;
    rec->HheaDescender = hhea->Descender;
    rec->HheaLineGap = hhea->Line_Gap;
    rec->AdvanceWidthMax = hhea->advance_Width_Max;
    rec->CaretSlopeRise = hhea->caret_Slope_Rise;
    rec->CaretSlopeRun = hhea->caret_Slope_Run;
  } else {
    rec->HheaAscender = f->ascender;
    rec->HheaDescender = f->descender;
  }
  const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(f, FT_SFNT_OS2));
  // FreeType marks an absent OS/2 table with version 0xFFFF, so a non-null pointer alone does not
  // prove that the fields are filled.
  if (os2 && os2->version != 0xFFFF) {
    rec->WinAscent = os2->usWinAscent;
    rec->WinDescent = os2->usWinDescent;
    rec->TypoAscender = os2->sTypoAscender;
    rec->TypoDescender = os2->sTypoDescender;
    rec->TypoLineGap = os2->sTypoLineGap;
    rec->AvgCharWidth = os2->xAvgCharWidth;
    rec->WeightClass = os2->usWeightClass;
    rec->SubXSize = os2->ySubscriptXSize;
    rec->SubYSize = os2->ySubscriptYSize;
    rec->SubXOffset = os2->ySubscriptXOffset;
    rec->SubYOffset = os2->ySubscriptYOffset;
    rec->SupXSize = os2->ySuperscriptXSize;
    rec->SupYSize = os2->ySuperscriptYSize;
    rec->SupXOffset = os2->ySuperscriptXOffset;
    rec->SupYOffset = os2->ySuperscriptYOffset;
    rec->StrikeoutSize = os2->yStrikeoutSize;
    rec->StrikeoutPosition = os2->yStrikeoutPosition;
    rec->FirstChar = os2->usFirstCharIndex;
    rec->LastChar = os2->usLastCharIndex;
    // These four fields entered the table with version 2; for older tables the record keeps its
    // defaults, so x-height and cap height read as 0.
    if (os2->version >= 2) {
      rec->XHeight = os2->sxHeight;
      rec->CapHeight = os2->sCapHeight;
      rec->DefaultChar = os2->usDefaultChar;
      rec->BreakChar = os2->usBreakChar;
    }
  }
  if (rec->WinAscent + rec->WinDescent <= 0) {
    // No usable OS/2 table: the horizontal header stands in.
    rec->WinAscent = std::max(0, rec->HheaAscender);
    // The horizontal header counts depth below the baseline as negative, the Windows descent as
    // positive: -250 becomes 250.
    rec->WinDescent = std::max(0, -rec->HheaDescender);
    // With no usable height anywhere, the whole em becomes the ascent. The sum is therefore above
    // 0 for every face returned, which the constructor relies on when it divides by it.
    if (rec->WinAscent + rec->WinDescent <= 0) rec->WinAscent = rec->UnitsPerEm;
  }
  const auto* post = static_cast<const TT_Postscript*>(FT_Get_Sfnt_Table(f, FT_SFNT_POST));
  if (post) {
    rec->UnderlinePosition = post->underlinePosition;
    rec->UnderlineThickness = post->underlineThickness;
  } else {
    rec->UnderlinePosition = f->underline_position;
    rec->UnderlineThickness = f->underline_thickness;
  }

  // The Cairo face keeps its own reference to the FreeType face, so the
  // face lives as long as either needs it.
  rec->Cairo = cairo_ft_font_face_create_for_ft_face(f, FT_LOAD_DEFAULT);
  // If Cairo could not make its face, the record is still returned: measuring goes through
  // FreeType and does not need it.
  if (cairo_font_face_status(rec->Cairo) == CAIRO_STATUS_SUCCESS) {
    // The second reference is owned by the Cairo face and returned through DestroyFTFace when
    // Cairo destroys that face, possibly after this record is gone. If attaching fails, no
    // callback will run, so the reference is given back at once.
    FT_Reference_Face(f);
    if (cairo_font_face_set_user_data(rec->Cairo, &kFTFaceKey, f, DestroyFTFace) != CAIRO_STATUS_SUCCESS)
      FT_Done_Face(f);
    // Bit 1 asks for bold and bit 2 for oblique, so 3 means both. This alters what Cairo draws;
    // Advance reads the FreeType face and still reports the plain design width.
    unsigned synth = 0;
    if (ASynth & 1) synth |= CAIRO_FT_SYNTHESIZE_BOLD;
    if (ASynth & 2) synth |= CAIRO_FT_SYNTHESIZE_OBLIQUE;
    if (synth) cairo_ft_font_face_set_synthesize(rec->Cairo, synth);
  }

  // Clearing drops the cache's references alone. Fonts and fallback entries that hold a face keep
  // it alive, and the next request for that file opens a new record.
  if (R.Faces.size() >= kMaxCacheEntries) R.Faces.clear();
  R.Faces.emplace(key, rec);
  return rec;
}

// Takes the first family name of the pattern; an empty string when it has none.
std::u16string PatternFamily(FcPattern* APattern)
{
  FcChar8* family = nullptr;
  if (FcPatternGetString(APattern, FC_FAMILY, 0, &family) == FcResultMatch && family)
    return U16(reinterpret_cast<const char*>(family));
  return {};
}

// Asks for TrueType outlines and applies the library's configuration to a
// pattern before matching. Called with the registry locked.
bool PreparePattern(TFontRegistry& R, FcPattern* APattern)
{
  // Format and scalability are preferences that fontconfig weighs, not filters, so another kind of
  // font can still come back; MatchOf checks the format for that reason.
  FcPatternAddString(APattern, FC_FONTFORMAT, reinterpret_cast<const FcChar8*>("TrueType"));
  FcPatternAddBool(APattern, FC_SCALABLE, FcTrue);
  // The order matters: the configuration's rules must see the pattern as requested, before
  // FcDefaultSubstitute fills in the values left unset.
  if (!FcConfigSubstitute(R.Config, APattern, FcMatchPattern)) return false;
  FcDefaultSubstitute(APattern);
  return true;
}

// Runs a match under the library's configuration; the caller destroys the
// result. Called with the registry locked.
FcPattern* MatchPattern(TFontRegistry& R, FcPattern* APattern)
{
  if (!PreparePattern(R, APattern)) return nullptr;
  FcResult result = FcResultNoMatch;
  return FcFontMatch(R.Config, APattern, &result);
}

// The file, face index, family and style of a font's pattern; an empty
// File when the font is not a TrueType font.
TQELLinuxFontMatch MatchOf(FcPattern* APattern)
{
  // Accepts a null pattern, so callers can pass a failed match straight in. Strings are copied
  // out, and the result outlives the pattern. The synthesis flags stay false, since they depend on
  // the requested style, which is not known here.
  TQELLinuxFontMatch m;
  FcChar8* file = nullptr;
  FcChar8* format = nullptr;
  if (!APattern || FcPatternGetString(APattern, FC_FILE, 0, &file) != FcResultMatch || !file ||
      FcPatternGetString(APattern, FC_FONTFORMAT, 0, &format) != FcResultMatch || !format ||
      std::string_view(reinterpret_cast<const char*>(format)) != "TrueType")
    return m;
  m.File = reinterpret_cast<const char*>(file);
  int index = 0;
  FcPatternGetInteger(APattern, FC_INDEX, 0, &index);
  m.Index = index;
  m.Family = PatternFamily(APattern);
  int weight = FC_WEIGHT_REGULAR;
  // Fontconfig has its own weight scale, where bold is 200; the conversion gives the OpenType 700
  // that the rest of the code compares against.
  if (FcPatternGetInteger(APattern, FC_WEIGHT, 0, &weight) == FcResultMatch) m.Weight = FcWeightToOpenType(weight);
  int slant = FC_SLANT_ROMAN;
  FcPatternGetInteger(APattern, FC_SLANT, 0, &slant);
  // Both italic and oblique count as italic; a pattern without a slant is taken as upright.
  m.Italic = slant != FC_SLANT_ROMAN;
  return m;
}

void AddStyle(FcPattern* APattern, int32_t AWeight, bool AItalic)
{
  // The clamp is needed because QELLinuxMatchFont passes weights above 1000 through unchanged, and
  // fontconfig's conversion does not accept them.
  FcPatternAddInteger(APattern, FC_WEIGHT, FcWeightFromOpenType(std::clamp(AWeight, 1, 1000)));
  FcPatternAddInteger(APattern, FC_SLANT, AItalic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
}

// Called with the registry locked. Successful matches are cached; failures throw before reaching
// the cache, so they are tried again on the next call.
TQELLinuxFontMatch MatchLocked(TFontRegistry& R, std::u16string_view AFamily, int32_t AWeight, bool AItalic)
{
  const auto key = std::make_tuple(U16(LowerFamily(AFamily)), AWeight, AItalic);
  const auto it = R.Matches.find(key);
  if (it != R.Matches.end()) return it->second;
  if (!R.Config) throw EQELFontError(u"The font configuration could not be loaded");

  FcPattern* pattern = FcPatternCreate();
  if (!pattern) throw EQELFontError(u"Out of memory matching a font");
  const std::string family = U8(AFamily);
  // An empty family is left out of the pattern, which lets the configuration choose by style
  // alone.
  if (!family.empty()) FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
  AddStyle(pattern, AWeight, AItalic);
  FcPattern* match = MatchPattern(R, pattern);
  FcPatternDestroy(pattern);

  TQELLinuxFontMatch m = MatchOf(match);
  if (match) FcPatternDestroy(match);
  if (m.File.empty()) throw EQELFontError(u"No TrueType font is installed");
  // 600 is the border between regular and bold. Asking for 700 and getting 400 sets the flag;
  // getting 600 does not, nor does asking for 500 and getting 400.
  m.SynthBold = AWeight >= 600 && m.Weight < 600;
  m.SynthItalic = AItalic && !m.Italic;

  if (R.Matches.size() >= kMaxCacheEntries) R.Matches.clear();
  R.Matches.emplace(key, m);
  return m;
}

// A face that maps AChar in the style asked for; nil when there is none.
// Called with the registry locked.
std::shared_ptr<TQELLinuxFontFace> FallbackLocked(TFontRegistry& R, char32_t AChar, int32_t AWeight, bool AItalic)
{
  const auto key = std::make_tuple(AChar, AWeight, AItalic);
  const auto it = R.Fallbacks.find(key);
  // May return a remembered null, which spares a full fontconfig match each time a character that
  // no face covers turns up again.
  if (it != R.Fallbacks.end()) return it->second;

  std::shared_ptr<TQELLinuxFontFace> face;
  if (R.Config) {
    FcPattern* pattern = FcPatternCreate();
    FcCharSet* charset = FcCharSetCreate();
    if (pattern && charset && FcCharSetAddChar(charset, AChar)) {
      FcPatternAddCharSet(pattern, FC_CHARSET, charset);
      AddStyle(pattern, AWeight, AItalic);
      FcPattern* match = MatchPattern(R, pattern);
      FcChar8* file = nullptr;
      FcCharSet* has = nullptr;
      // FcFontMatch returns the nearest font even when it lacks the character, so the coverage of
      // the result has to be checked.
      if (match && FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch && file &&
          FcPatternGetCharSet(match, FC_CHARSET, 0, &has) == FcResultMatch && FcCharSetHasChar(has, AChar)) {
        int index = 0;
        FcPatternGetInteger(match, FC_INDEX, 0, &index);
        face = OpenFace(R, reinterpret_cast<const char*>(file), index, 0);
        // Fontconfig's coverage is confirmed against the charmap OpenFace selected, since that is
        // the one GetGlyph will use.
        if (face && face->GlyphIndex(AChar) == 0) face.reset();
      }
      if (match) FcPatternDestroy(match);
    }
    if (charset) FcCharSetDestroy(charset);
    if (pattern) FcPatternDestroy(pattern);
  }
  // The limit is 16 * 4096 = 65536 entries, larger than for the other caches because the key holds
  // a single character.
  if (R.Fallbacks.size() >= 16 * kMaxCacheEntries) R.Fallbacks.clear();
  R.Fallbacks.emplace(key, face);
  return face;
}

}  // namespace

std::string QELLinuxFontsConf() { return kFontsConfText; }

// Borrowed: the registry keeps ownership, so the caller must not destroy it. The first call builds
// the registry.
void* QELLinuxFontConfigHandle() { return Registry().Config; }

TQELLinuxFontMatch QELLinuxMatchFont(std::u16string_view AFamily, int32_t AWeight, bool AItalic)
{
  TFontRegistry& R = Registry();
  std::lock_guard<std::mutex> guard(R.Lock);
  return MatchLocked(R, AFamily, AWeight <= 0 ? 400 : AWeight, AItalic);
}

TQELLinuxFontMatch QELLinuxFallbackFont(char32_t AChar, int32_t AWeight, bool AItalic)
{
  TFontRegistry& R = Registry();
  std::lock_guard<std::mutex> guard(R.Lock);
  const std::shared_ptr<TQELLinuxFontFace> face =
      FallbackLocked(R, AChar, AWeight <= 0 ? 400 : std::min(AWeight, 1000), AItalic);
  TQELLinuxFontMatch m;
  // A face without a family name is reported like no face at all, with an empty File.
  if (!face || !face->Face || !face->Face->family_name) return m;
  m.File = face->File;
  m.Index = face->Index;
  m.Family = U16(std::string(face->Face->family_name));
  // Describes the face found, not the style asked for; 400 when the font has no OS/2 table.
  m.Weight = face->WeightClass;
  m.Italic = (face->Face->style_flags & FT_STYLE_FLAG_ITALIC) != 0;
  return m;
}

std::vector<TQELLinuxFontMatch> QELLinuxSortFonts(std::u16string_view AFamily, int32_t AWeight, bool AItalic,
                                                  size_t AMax)
{
  TFontRegistry& R = Registry();
  std::lock_guard<std::mutex> guard(R.Lock);
  std::vector<TQELLinuxFontMatch> list;
  if (!R.Config || AMax == 0) return list;
  FcPattern* pattern = FcPatternCreate();
  if (!pattern) return list;
  const std::string family = U8(AFamily);
  if (!family.empty()) FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
  AddStyle(pattern, AWeight <= 0 ? 400 : std::min(AWeight, 1000), AItalic);
  FcFontSet* set = nullptr;
  if (PreparePattern(R, pattern)) {
    FcResult result = FcResultNoMatch;
    // FcFalse turns trimming off, so fonts that add no new characters to those before them stay in
    // the list.
    set = FcFontSort(R.Config, pattern, FcFalse, nullptr, &result);
  }
  FcPatternDestroy(pattern);
  for (int i = 0; set && i < set->nfont && list.size() < AMax; ++i) {
    TQELLinuxFontMatch m = MatchOf(set->fonts[i]);
    // Skips fonts that are not TrueType and repeats of the same file and index; two faces of one
    // collection count as different. Skipped fonts do not use up AMax.
    if (m.File.empty() || std::any_of(list.begin(), list.end(), [&m](const TQELLinuxFontMatch& e) {
          return e.File == m.File && e.Index == m.Index;
        }))
      continue;
    list.push_back(std::move(m));
  }
  if (set) FcFontSetDestroy(set);
  return list;
}

std::u16string QELLinuxFallbackFamily(char32_t AChar, int32_t AWeight, bool AItalic)
{
  return QELLinuxFallbackFont(AChar, AWeight, AItalic).Family;
}

// ---- TQELLinuxFont ------------------------------------------------------------

TQELLinuxFont::TQELLinuxFont(const TQELLinuxLogFont& ALogFont) : FLogFont(ALogFont)
{
  // The cut to 31 units comes first, then the cut at the first null, as for a fixed-size name
  // buffer. GetLogFont returns the shortened name.
  if (FLogFont.FaceName.size() > 31) FLogFont.FaceName.resize(31);
  const size_t nul = FLogFont.FaceName.find(u'\0');
  if (nul != std::u16string::npos) FLogFont.FaceName.resize(nul);
  // The normalized weight is used for matching; the value in FLogFont stays as the caller gave it.
  const int32_t weight = FLogFont.Weight <= 0 ? 400 : std::min(FLogFont.Weight, 1000);

  TFontRegistry& R = Registry();
  std::lock_guard<std::mutex> guard(R.Lock);
  FMatch = MatchLocked(R, FLogFont.FaceName, weight, FLogFont.Italic);
  // The bits OpenFace expects: 1 for bold, 2 for oblique.
  const int32_t synth = (FMatch.SynthBold ? 1 : 0) | (FMatch.SynthItalic ? 2 : 0);
  FFace = OpenFace(R, FMatch.File, FMatch.Index, synth);
  if (!FFace) throw EQELFontError(u"Cannot open the font file " + U16(FMatch.File));

  const TQELLinuxFontFace& f = *FFace;
  double em = 16;
  // An exact em size wins over Height. A negative height is the em itself, negated as a double so
  // that the smallest integer cannot overflow. A positive height is a cell height: with 1000 units
  // per em and ascent plus descent of 1150, a height of 23 gives 23 * 1000 / 1150 = 20 pixels.
  // Height 0 leaves 16.
  if (FLogFont.EmPixels > 0 && std::isfinite(FLogFont.EmPixels))
    em = FLogFont.EmPixels;
  else if (FLogFont.Height < 0)
    em = -double(FLogFont.Height);
  else if (FLogFont.Height > 0)
    em = RoundHalfUp(double(FLogFont.Height) * f.UnitsPerEm / double(f.WinAscent + f.WinDescent));
  FEmPixels = std::clamp(em, 0.0, kMaxEmPixels);
  FScale = FEmPixels / f.UnitsPerEm;
}

TQELLinuxFont::~TQELLinuxFont() = default;

// Number 0 and unknown numbers give the font's own face; number 1 is the first entry of
// FFallbacks. Callers hold the registry lock, since GetGlyph may extend that list.
const TQELLinuxFontFace& TQELLinuxFont::Face(int32_t AFace) const
{
  if (AFace <= 0 || size_t(AFace) > FFallbacks.size()) return *FFace;
  return *FFallbacks[size_t(AFace) - 1];
}

TQELLinuxTextMetric TQELLinuxFont::GetTextMetrics() const
{
  const TQELLinuxFontFace& f = *FFace;
  TQELLinuxTextMetric tm;
  // Ascent and descent are rounded separately and then added, so 10.5 and 3.5 give 11 + 4 = 15
  // although their sum is 14.
  tm.Ascent = RoundHalfUp(f.WinAscent * FScale);
  tm.Descent = RoundHalfUp(f.WinDescent * FScale);
  tm.Height = tm.Ascent + tm.Descent;
  // The part of the cell beyond the em: a cell of 23 pixels with an em of 20 leaves 3.
  tm.InternalLeading = std::max(0, tm.Height - RoundHalfUp(FEmPixels));
  const int32_t hheaHeight = f.HheaAscender - f.HheaDescender;
  // The line gap counts only where the Windows cell does not already cover it. With a gap of 100,
  // a Windows height of 1150 and a header height of 1100, 100 - 50 = 50 units remain; a header
  // height of 1000 leaves none.
  const int32_t extra = std::max(0, f.HheaLineGap - ((f.WinAscent + f.WinDescent) - hheaHeight));
  tm.ExternalLeading = RoundHalfUp(extra * FScale);
  tm.AveCharWidth = RoundHalfUp(f.AvgCharWidth * FScale);
  // Fonts without a usable average use the width of 'x'. GetAdvance takes the registry lock, so
  // this method must be called without it.
  if (tm.AveCharWidth <= 0) tm.AveCharWidth = RoundHalfUp(GetAdvance(U'x'));
  tm.MaxCharWidth = RoundHalfUp(f.AdvanceWidthMax * FScale);
  tm.Weight = FMatch.SynthBold ? 700 : FMatch.Weight;
  tm.FirstChar = f.FirstChar;
  tm.LastChar = f.LastChar;
  tm.DefaultChar = f.DefaultChar;
  tm.BreakChar = f.BreakChar;
  tm.Italic = FLogFont.Italic || FMatch.Italic;
  tm.Underlined = FLogFont.Underline;
  tm.StruckOut = FLogFont.StrikeOut;
  tm.CharSet = FLogFont.CharSet;
  return tm;
}

TQELLinuxOutlineTextMetric TQELLinuxFont::GetOutlineTextMetrics() const
{
  const TQELLinuxFontFace& f = *FFace;
  // Rounds each value on its own, with the same rule as the text metrics.
  auto s = [this](int32_t AUnits) { return RoundHalfUp(AUnits * FScale); };
  TQELLinuxOutlineTextMetric otm;
  otm.TextMetric = GetTextMetrics();
  otm.EMSquare = uint32_t(f.UnitsPerEm);
  // The slope is a ratio of two numbers, so both parts are passed on unscaled.
  otm.CharSlopeRise = f.CaretSlopeRise;
  otm.CharSlopeRun = f.CaretSlopeRun;
  otm.Ascent = s(f.TypoAscender);
  otm.Descent = s(f.TypoDescender);
  otm.LineGap = s(f.TypoLineGap);
  otm.MacAscent = s(f.HheaAscender);
  otm.MacDescent = s(f.HheaDescender);
  otm.MacLineGap = s(f.HheaLineGap);
  otm.CapEmHeight = s(f.CapHeight);
  otm.XHeight = s(f.XHeight);
  otm.SubscriptSizeX = s(f.SubXSize);
  otm.SubscriptSizeY = s(f.SubYSize);
  otm.SubscriptOffsetX = s(f.SubXOffset);
  otm.SubscriptOffsetY = s(f.SubYOffset);
  otm.SuperscriptSizeX = s(f.SupXSize);
  otm.SuperscriptSizeY = s(f.SupYSize);
  otm.SuperscriptOffsetX = s(f.SupXOffset);
  otm.SuperscriptOffsetY = s(f.SupYOffset);
  otm.StrikeoutSize = s(f.StrikeoutSize);
  otm.StrikeoutPosition = s(f.StrikeoutPosition);
  otm.UnderscoreSize = s(f.UnderlineThickness);
  otm.UnderscorePosition = s(f.UnderlinePosition);
  return otm;
}

bool TQELLinuxFont::HasChar(char32_t AChar) const
{
  // Rejects control characters, surrogate code points and values beyond Unicode before any lookup,
  // matching what GetGlyph treats as having no character. Fallback faces are not consulted.
  if (IsControl(AChar) || (AChar >= 0xD800 && AChar < 0xE000) || AChar > 0x10FFFF) return false;
  TFontRegistry& R = Registry();
  std::lock_guard<std::mutex> guard(R.Lock);
  return FFace->GlyphIndex(AChar) != 0;
}

TQELLinuxFont::TGlyph TQELLinuxFont::GetGlyph(char32_t AChar) const
{
  TFontRegistry& R = Registry();
  std::lock_guard<std::mutex> guard(R.Lock);
  // Starts as face 0, glyph 0, the font's own missing glyph; this is what remains when the
  // character is invalid or no fallback is found.
  TGlyph g;
  const bool noChar = IsControl(AChar) || (AChar >= 0xD800 && AChar < 0xE000) || AChar > 0x10FFFF;
  if (!noChar) {
    g.Index = FFace->GlyphIndex(AChar);
    if (g.Index == 0) {
      // The fallback is sought in the style the font shows, so a synthesized bold asks for 700
      // rather than the weight of the file.
      const int32_t weight = FMatch.SynthBold ? 700 : FMatch.Weight;
      const bool italic = FLogFont.Italic || FMatch.Italic;
      std::shared_ptr<TQELLinuxFontFace> fb = FallbackLocked(R, AChar, weight, italic);
      if (fb && fb != FFace) {
        // Faces are compared by pointer and entries are not removed, so a number once handed out
        // keeps meaning the same face for the life of the font.
        const auto pos = std::find(FFallbacks.begin(), FFallbacks.end(), fb);
        if (pos == FFallbacks.end()) {
          FFallbacks.push_back(fb);
          g.Face = int32_t(FFallbacks.size());
        } else {
          g.Face = int32_t(pos - FFallbacks.begin()) + 1;
        }
        g.Index = fb->GlyphIndex(AChar);
        // The fallback may have a different em square, so FScale does not apply: at 20 pixels,
        // 1024 of 2048 units and 500 of 1000 units both make 10.
        g.Advance = fb->Advance(g.Index) * (FEmPixels / fb->UnitsPerEm);
        return g;
      }
    }
  }
  g.Advance = FFace->Advance(g.Index) * FScale;
  return g;
}

double TQELLinuxFont::GetAdvance(char32_t AChar) const { return GetGlyph(AChar).Advance; }

std::vector<int32_t> TQELLinuxFont::GetCharWidths(char32_t AFirst, char32_t ALast) const
{
  std::vector<int32_t> widths;
  // A difference of 65535 is the largest allowed, so U+0000 to U+FFFF gives the full 65536 widths.
  if (ALast < AFirst || ALast - AFirst >= 65536) return widths;
  widths.reserve(ALast - AFirst + 1);
  // The end test follows the push so that the last character is included and the loop ends even if
  // ALast is the largest 32-bit value, where a "c <= ALast" condition would wrap around.
  for (char32_t c = AFirst;; ++c) {
    widths.push_back(RoundHalfUp(GetAdvance(c)));
    if (c == ALast) break;
  }
  return widths;
}

TQELLinuxABC TQELLinuxFont::GetCharABCWidthsFloat(char32_t AChar) const
{
  // Must come before the lock below, because GetGlyph takes the same non-recursive mutex.
  const TGlyph g = GetGlyph(AChar);
  TQELLinuxABC abc;
  // If the glyph cannot be loaded, A and C stay 0 and B is the whole advance, so the three still
  // add up.
  abc.B = g.Advance;
  TFontRegistry& R = Registry();
  std::lock_guard<std::mutex> guard(R.Lock);
  const TQELLinuxFontFace& f = Face(g.Face);
  const double scale = FEmPixels / f.UnitsPerEm;
  // The load overwrites the glyph slot of a face shared between fonts; the lock must be held until
  // its metrics are read.
  if (FT_Load_Glyph(f.Face, g.Index, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) == 0) {
    const FT_Glyph_Metrics& m = f.Face->glyph->metrics;
    abc.A = double(m.horiBearingX) * scale;
    abc.B = double(m.width) * scale;
    // Taken as the remainder, and negative when the glyph reaches past its advance: an advance of
    // 10 with A = 1 and B = 10 gives -1.
    abc.C = g.Advance - abc.A - abc.B;
  }
  return abc;
}

TQELLinuxSize TQELLinuxFont::GetTextExtentPoint(std::u16string_view AText) const
{
  double sum = 0;
  for (size_t i = 0; i < AText.size(); ++i) {
    char32_t c = AText[i];
    // Joins a high surrogate with the low one after it: D83D DE00 gives 0x10000 + (0x3D << 10) +
    // 0x200 = 0x1F600. An unpaired surrogate passes through unchanged, and GetGlyph measures it as
    // the missing glyph.
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < AText.size() && AText[i + 1] >= 0xDC00 && AText[i + 1] < 0xE000) {
      c = 0x10000 + ((c - 0xD800) << 10) + (AText[i + 1] - 0xDC00);
      ++i;
    }
    sum += GetAdvance(c);
  }
  TQELLinuxSize size;
  // Rounding once avoids accumulated error: three advances of 3.4 give 10, where rounding each
  // would give 9. Empty text has width 0 but still the full cell height.
  size.cx = RoundHalfUp(sum);
  size.cy = GetTextMetrics().Height;
  return size;
}

bool TQELLinuxFont::GetFontData(uint32_t ATag, std::string& AData) const
{
  AData.clear();
  TFontRegistry& R = Registry();
  std::lock_guard<std::mutex> guard(R.Lock);
  FT_ULong length = 0;
  // With no buffer and a length of 0, FreeType reports the table's size. Empty tables and those
  // above 64 MiB are refused before any memory is reserved; the limit also applies to a whole
  // file.
  if (FT_Load_Sfnt_Table(FFace->Face, ATag, 0, nullptr, &length) != 0 || length == 0 || length > kMaxTableBytes)
    return false;
  AData.resize(length);
  // A failed read clears the buffer, so the caller does not see a partly filled table.
  if (FT_Load_Sfnt_Table(FFace->Face, ATag, 0, reinterpret_cast<FT_Byte*>(AData.data()), &length) != 0) {
    AData.clear();
    return false;
  }
  AData.resize(length);
  return true;
}

cairo_font_face_t* TQELLinuxFont::GetCairoFace(int32_t AFace) const
{
  TFontRegistry& R = Registry();
  std::lock_guard<std::mutex> guard(R.Lock);
  // Unknown numbers are turned away here, because Face would answer them with the font's own face.
  if (AFace < 0 || size_t(AFace) > FFallbacks.size()) return nullptr;
  return Face(AFace).Cairo;
}
