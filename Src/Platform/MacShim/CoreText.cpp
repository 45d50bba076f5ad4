/*
 * Resolves fonts by PostScript name or family, shapes attributed strings into lines of positioned
 * glyphs with HarfBuzz, and paints those lines through Cairo. Opened faces live in one locked
 * registry keyed by file and index, so equal faces share one pointer and run splitting can compare
 * pointers. Creating a line does the font fallback, shaping and measuring once; drawing only maps
 * the stored glyph origins through the context's text matrix and then moves the text position.
 * Metrics stay in design units until a getter scales them by size over units per em.
 */
#include "Platform/MacShim/CoreText.h"

#include <cairo-ft.h>
#include <cairo.h>
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H
#include <hb.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>
#include <tuple>

#include "Platform/Linux/FontFace_Linux.h"
#include "Platform/MacShim/MacShimObjects.h"
#include "Platform/Strings.h"
#include "Platform/Unicode.h"

// One opened font file face, shared by every font made of it; never freed
// (Cairo's caches may hold it until exit).
struct TQELMacFace {
  std::string File;
  int32_t Index = 0;
  // Released by CTDoneFace once Cairo drops its last reference to the font face below; freeing it
  // directly while Cairo still holds it would leave Cairo with a dangling face.
  FT_Face Face = nullptr;
  cairo_font_face_t* Cairo = nullptr;
  // Scaled to Upem units per em, so its advances and offsets are in design units and need Size /
  // Upem to become text space.
  hb_font_t* Hb = nullptr;
  unsigned Upem = 1000;
  double Ascender = 0, Descender = 0, LineGap = 0;  // design units, descender positive
  // Also design units. CapHeight and XHeight stay 0 when the font's OS/2 table is absent or older
  // than version 2.
  double UnderlinePos = 0, UnderlineThick = 0, CapHeight = 0, XHeight = 0;
  std::u16string Family, PostScript, Full;
  bool Bold = false, Italic = false, Mono = false;
  int32_t Weight = 400;
};

// A size and family on top of a shared face; several fonts of different sizes can point to the
// same TQELMacFace.
struct __CTFont : TQELMacObject {
  std::shared_ptr<TQELMacFace> Face;
  double Size = 12;
  // Kept apart from the face's own family name because the bold and italic variants are looked up
  // with this one.
  std::u16string Family;  // the family the font was resolved in
};

// One shaped stretch of a line: one face, size and colour.
struct TQELMacGlyphRun {
  std::shared_ptr<TQELMacFace> Face;
  double Size = 12;
  // Copied from the attribute's colour, or opaque black without one, so drawing needs neither the
  // string nor its colour object.
  CGFloat Color[4] = {0, 0, 0, 1};
  std::vector<unsigned long> Glyphs;
  std::vector<double> X, Y;  // glyph origins in text space, from the line start
  double Width = 0;
};

// Holds everything drawing needs: the runs share their faces and carry their own sizes and
// colours. Ascent, Descent and Leading are each the largest value among the attribute runs' fonts,
// so they may come from different fonts.
struct __CTLine : TQELMacObject {
  std::vector<TQELMacGlyphRun> Runs;
  double Width = 0;
  double Ascent = 0, Descent = 0, Leading = 0;
  CFIndex GlyphCount = 0;
};

namespace {

// The largest font size made, in points (as the Linux layer's em limit).
constexpr double kCTMaxSize = 32767;
// Glyphs drawn larger than this many device pixels to the em are filled as
// outlines instead of through Cairo's glyph rasters.
constexpr double kCTMaxRasterEm = 1024;
// The fallback cache is emptied past this many characters.
constexpr size_t kCTMaxFallbacks = 4096;

// Lock guards both maps and the FreeType and fontconfig calls made through the registry. It is not
// recursive: CTOpenFace and CTFindPostScript expect it held, whereas CTMatch and CTFallbackFace
// take it themselves and must be called without it.
struct TCTRegistry {
  std::mutex Lock;
  FT_Library Library = nullptr;
  FcConfig* Config = nullptr;
  std::map<std::pair<std::string, int32_t>, std::shared_ptr<TQELMacFace>> Faces;
  // Keyed by character, weight and italic. A nil entry records that no fallback was found, which
  // spares the search next time.
  std::map<std::tuple<char32_t, int32_t, bool>, std::shared_ptr<TQELMacFace>> Fallbacks;
};

TCTRegistry& CTReg()
{
  // Allocated once and never destroyed, so faces remain valid for objects still alive during exit.
  // A failed start leaves Library or Config nil, and the functions that use them then return nil.
  static TCTRegistry* reg = [] {
    auto* r = new TCTRegistry;
    if (FT_Init_FreeType(&r->Library) != 0) r->Library = nullptr;
    const std::string conf = QELLinuxFontsConf();
    FcConfig* config = FcConfigCreate();
    // The configuration comes from the text QELLinuxFontsConf returns instead of fontconfig's
    // default one. The fonts must be built before FcFontList can list any of them.
    if (config && FcConfigParseAndLoadFromMemory(config, reinterpret_cast<const FcChar8*>(conf.c_str()), FcTrue) &&
        FcConfigBuildFonts(config))
      r->Config = config;
    else if (config)
      FcConfigDestroy(config);
    return r;
  }();
  return *reg;
}

void CTDoneFace(void* AFace) { FT_Done_Face(static_cast<FT_Face>(AFace)); }
// Cairo identifies user data by the key's address, so the contents do not matter.
const cairo_user_data_key_t kCTFaceKey = {};

// Opens a face; nil when the file is no usable sfnt. Registry locked.
std::shared_ptr<TQELMacFace> CTOpenFace(TCTRegistry& R, const std::string& AFile, int32_t AIndex)
{
  // One entry per file and index. Only successes are stored, so a file that failed to open is
  // tried again on the next request.
  auto key = std::make_pair(AFile, AIndex);
  if (auto it = R.Faces.find(key); it != R.Faces.end()) return it->second;
  if (!R.Library) return nullptr;
  FT_Face face = nullptr;
  if (FT_New_Face(R.Library, AFile.c_str(), AIndex, &face) != 0 || !face) return nullptr;
  if (!FT_IS_SFNT(face) || face->units_per_EM == 0) {
    FT_Done_Face(face);
    return nullptr;
  }
  // HarfBuzz reads the file through its own blob and shares nothing with the FreeType face. The
  // font keeps the hb_face alive and that keeps the blob, which is why both local references can
  // be dropped here.
  hb_blob_t* blob = hb_blob_create_from_file_or_fail(AFile.c_str());
  if (!blob) {
    FT_Done_Face(face);
    return nullptr;
  }
  hb_face_t* hbFace = hb_face_create(blob, static_cast<unsigned>(AIndex));
  hb_blob_destroy(blob);
  auto f = std::make_shared<TQELMacFace>();
  f->File = AFile;
  f->Index = AIndex;
  f->Face = face;
  f->Upem = face->units_per_EM;
  f->Hb = hb_font_create(hbFace);
  hb_face_destroy(hbFace);
  // With the scale equal to Upem, one HarfBuzz unit is one design unit, and the same hb_font
  // serves every font size.
  hb_font_set_scale(f->Hb, static_cast<int>(f->Upem), static_cast<int>(f->Upem));
  f->Cairo = cairo_ft_font_face_create_for_ft_face(face, 0);
  // Hands the FreeType face over to Cairo's lifetime. If attaching fails, the callback was not
  // registered, so the face has to be closed by hand, after the Cairo face that uses it.
  if (cairo_font_face_set_user_data(f->Cairo, &kCTFaceKey, face, CTDoneFace) != CAIRO_STATUS_SUCCESS) {
    cairo_font_face_destroy(f->Cairo);
    FT_Done_Face(face);
    hb_font_destroy(f->Hb);
    return nullptr;
  }
  if (auto* hhea = static_cast<TT_HoriHeader*>(FT_Get_Sfnt_Table(face, FT_SFNT_HHEA))) {
    f->Ascender = hhea->Ascender;
    // The table stores the descender as negative below the baseline; here it is turned positive,
    // so ascent plus descent gives the height.
    f->Descender = -static_cast<double>(hhea->Descender);
    f->LineGap = hhea->Line_Gap;
  } else {
    f->Ascender = face->ascender;
    f->Descender = -static_cast<double>(face->descender);
  }
  f->UnderlinePos = face->underline_position;
  f->UnderlineThick = face->underline_thickness;
  if (auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2))) {
    f->Weight = os2->usWeightClass;
    // The Windows ascent and descent, with the line gap that is left over,
    // as the Linux platform layer measures: both back ends lay out alike.
    if (os2->version != 0xFFFF && os2->usWinAscent + os2->usWinDescent > 0) {
      // Whatever the Windows values add to the height is taken out of the gap. With 1800 + 400 and
      // a gap of 100 in hhea, and 1850 + 430 in OS/2, the height grows by 80 and the gap shrinks
      // to 20; it never goes below 0.
      const double hheaSpan = f->Ascender + f->Descender;
      f->Ascender = os2->usWinAscent;
      f->Descender = os2->usWinDescent;
      f->LineGap = std::max(0.0, f->LineGap - ((f->Ascender + f->Descender) - hheaSpan));
    }
    // Only version 2 and later of the table carry these two heights; 0xFFFF is FreeType's mark for
    // a missing table.
    if (os2->version >= 2 && os2->version != 0xFFFF) {
      f->CapHeight = os2->sCapHeight;
      f->XHeight = os2->sxHeight;
    }
  }
  f->Bold = (face->style_flags & FT_STYLE_FLAG_BOLD) != 0;
  f->Italic = (face->style_flags & FT_STYLE_FLAG_ITALIC) != 0;
  f->Mono = FT_IS_FIXED_WIDTH(face);
  f->Family = U16(face->family_name ? face->family_name : "");
  const char* ps = FT_Get_Postscript_Name(face);
  f->PostScript = U16(ps ? ps : "");
  f->Full = f->Family;
  // "Regular" is left out of the full name, while a style such as Bold is appended after a space.
  if (face->style_name && std::string_view(face->style_name) != "Regular") f->Full += u" " + U16(face->style_name);
  R.Faces.emplace(key, f);
  return f;
}

// A face whose PostScript name is exactly AName. Registry locked.
std::shared_ptr<TQELMacFace> CTFindPostScript(TCTRegistry& R, const std::u16string& AName)
{
  // PostScript names contain no spaces, so a name with one can only be a family and is left to
  // CTMatch.
  if (!R.Config || AName.empty() || AName.find(u' ') != std::u16string::npos) return nullptr;
  const std::string name = U8(AName);
  FcPattern* pat = FcPatternCreate();
  FcPatternAddString(pat, FC_POSTSCRIPT_NAME, reinterpret_cast<const FcChar8*>(name.c_str()));
  FcObjectSet* os = FcObjectSetBuild(FC_FILE, FC_INDEX, FC_FONTFORMAT, nullptr);
  FcFontSet* set = FcFontList(R.Config, pat, os);
  std::shared_ptr<TQELMacFace> found;
  for (int i = 0; set && i < set->nfont && !found; ++i) {
    FcChar8* file = nullptr;
    FcChar8* format = nullptr;
    int index = 0;
    if (FcPatternGetString(set->fonts[i], FC_FILE, 0, &file) != FcResultMatch) continue;
    // Known formats other than TrueType are skipped; an entry that states no format is still
    // tried.
    if (FcPatternGetString(set->fonts[i], FC_FONTFORMAT, 0, &format) == FcResultMatch &&
        std::string_view(reinterpret_cast<const char*>(format)) != "TrueType")
      continue;
    FcPatternGetInteger(set->fonts[i], FC_INDEX, 0, &index);
    found = CTOpenFace(R, reinterpret_cast<const char*>(file), index);
  }
  if (set) FcFontSetDestroy(set);
  FcObjectSetDestroy(os);
  FcPatternDestroy(pat);
  return found;
}

// The face fontconfig picks for a family and style; nil when none.
// AExact: nil unless a real face of that weight and slant exists.
std::shared_ptr<TQELMacFace> CTMatch(const std::u16string& AFamily, int32_t AWeight, bool AItalic, bool AExact,
                                     std::u16string* AResolvedFamily)
{
  TQELLinuxFontMatch m;
  // A matcher that raises is turned into a nil result, so callers have a single failure to test
  // for.
  try {
    m = QELLinuxMatchFont(AFamily, AWeight, AItalic);
  } catch (const QELException&) {
    return nullptr;
  }
  // A synthetic bold or italic means the family has no such real face, which an exact request must
  // not accept.
  if (AExact && (m.SynthBold || m.SynthItalic)) return nullptr;
  if (AResolvedFamily) *AResolvedFamily = m.Family;
  TCTRegistry& r = CTReg();
  std::lock_guard<std::mutex> lock(r.Lock);
  return CTOpenFace(r, m.File, m.Index);
}

CTFontRef CTMakeFont(std::shared_ptr<TQELMacFace> AFace, double ASize, std::u16string AFamily)
{
  if (!AFace) return nullptr;
  auto* f = new __CTFont;
  f->Face = std::move(AFace);
  f->Size = ASize;
  f->Family = std::move(AFamily);
  return f;
}

double CTCleanSize(CGFloat ASize)
{
  // NaN, infinite, zero and negative sizes become 12, and 40000 is cut to 32767, so later scaling
  // works with a finite positive size.
  if (!std::isfinite(ASize) || ASize <= 0) return 12;
  return std::min(ASize, kCTMaxSize);
}

CTFontRef CTDefaultFont()
{
  // Made on first use and kept for good. A nil result is kept too, in which case text without a
  // font attribute is left out of lines.
  static CTFontRef font = [] {
    CFStringRef name = CFStringCreateWithCString(nullptr, "Helvetica", kCFStringEncodingUTF8);
    CTFontRef f = CTFontCreateWithName(name, 12, nullptr);
    CFRelease(name);
    return f;
  }();
  return font;
}

bool CTHasGlyph(const TQELMacFace& AFace, char32_t C)
{
  hb_codepoint_t g = 0;
  // Glyph 0 is the font's missing-character shape, so a mapping to it counts as not having the
  // character.
  return hb_font_get_nominal_glyph(AFace.Hb, C, &g) && g != 0;
}

std::shared_ptr<TQELMacFace> CTFallbackFace(char32_t C, int32_t AWeight, bool AItalic)
{
  TCTRegistry& r = CTReg();
  const auto key = std::make_tuple(C, AWeight, AItalic);
  {
    // The lock is held only for the lookup, because CTMatch below locks the same mutex and would
    // deadlock. Two threads may therefore search for the same character at once; the later one
    // simply overwrites the entry.
    std::lock_guard<std::mutex> lock(r.Lock);
    if (auto it = r.Fallbacks.find(key); it != r.Fallbacks.end()) return it->second;
  }
  std::shared_ptr<TQELMacFace> face;
  const std::u16string family = QELLinuxFallbackFamily(C, AWeight, AItalic);
  if (!family.empty()) face = CTMatch(family, AWeight, AItalic, false, nullptr);
  // The suggested family may resolve to a face without the character, so the face itself is
  // checked before it is accepted.
  if (face && !CTHasGlyph(*face, C)) face = nullptr;
  std::lock_guard<std::mutex> lock(r.Lock);
  // Emptying this map closes no face: the face registry holds its own references.
  if (r.Fallbacks.size() >= kCTMaxFallbacks) r.Fallbacks.clear();
  r.Fallbacks[key] = face;
  return face;
}

bool CTIsControl(char32_t C) { return C < 0x20 || (C >= 0x7F && C < 0xA0); }

// Shapes AText[AStart, AEnd) in one face into ARun.
void CTShape(const std::u16string& AText, size_t AStart, size_t AEnd, TQELMacGlyphRun& ARun, double& APen)
{
  const TQELMacFace& face = *ARun.Face;
  hb_buffer_t* buf = hb_buffer_create();
  // The whole string is passed with the stretch marked inside it, so HarfBuzz can see the
  // neighbouring characters as context while producing glyphs for the stretch alone.
  hb_buffer_add_utf16(buf, reinterpret_cast<const uint16_t*>(AText.data()), static_cast<int>(AText.size()),
                      static_cast<unsigned>(AStart), static_cast<int>(AEnd - AStart));
  // Must come before the guess, which fills in only what is still unset; otherwise a right-to-left
  // script would choose its own direction.
  hb_buffer_set_direction(buf, HB_DIRECTION_LTR);
  hb_buffer_guess_segment_properties(buf);
  // Kerning and both kinds of ligature are switched off for the whole buffer.
  static const hb_feature_t kFeatures[] = {
      {HB_TAG('k', 'e', 'r', 'n'), 0, HB_FEATURE_GLOBAL_START, HB_FEATURE_GLOBAL_END},
      {HB_TAG('l', 'i', 'g', 'a'), 0, HB_FEATURE_GLOBAL_START, HB_FEATURE_GLOBAL_END},
      {HB_TAG('c', 'l', 'i', 'g'), 0, HB_FEATURE_GLOBAL_START, HB_FEATURE_GLOBAL_END},
  };
  hb_shape(face.Hb, buf, kFeatures, 3);
  unsigned n = 0;
  const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buf, &n);
  const hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buf, &n);
  // Design units to text space: an advance of 1024 at size 12 in a face of 2048 units per em moves
  // the pen by 6.
  const double scale = ARun.Size / face.Upem;
  const double runStart = APen;
  for (unsigned i = 0; i < n; ++i) {
    // After shaping, this field holds a glyph index and no longer a character.
    ARun.Glyphs.push_back(info[i].codepoint);
    ARun.X.push_back(APen + pos[i].x_offset * scale);
    ARun.Y.push_back(pos[i].y_offset * scale);
    APen += pos[i].x_advance * scale;
  }
  ARun.Width += APen - runStart;
  hb_buffer_destroy(buf);
}

}  // namespace

// Attributes are matched by the text of these names and not by pointer, so an equal string made
// elsewhere works as a key too.
const CFStringRef kCTFontAttributeName = qelmac::MakeString(u"NSFont");
const CFStringRef kCTForegroundColorAttributeName = qelmac::MakeString(u"CTForegroundColor");

// ---- Fonts ------------------------------------------------------------------------

CTFontRef CTFontCreateWithName(CFStringRef AName, CGFloat ASize, const CGAffineTransform*)
{
  std::u16string name = AName ? AName->Text : std::u16string(u"Helvetica");
  if (name.size() > 255) name.resize(255);
  const double size = CTCleanSize(ASize);
  {
    // A PostScript match wins over a family match. The block ends before CTMatch is called because
    // that function takes the same lock.
    TCTRegistry& r = CTReg();
    std::lock_guard<std::mutex> lock(r.Lock);
    if (auto face = CTFindPostScript(r, name)) {
      std::u16string family = face->Family;
      return CTMakeFont(std::move(face), size, std::move(family));
    }
  }
  std::u16string family;
  // Not an exact request, so a near match is accepted; the family that was actually resolved is
  // stored in the font.
  auto face = CTMatch(name, 400, false, false, &family);
  return CTMakeFont(std::move(face), size, std::move(family));
}

CTFontRef CTFontCreateCopyWithSymbolicTraits(CTFontRef AFont, CGFloat ASize, const CGAffineTransform*,
                                             CTFontSymbolicTraits AValue, CTFontSymbolicTraits AMask)
{
  if (!AFont) return nullptr;
  // A size that is not a positive finite number keeps the size of the source font.
  const double size = (std::isfinite(ASize) && ASize > 0) ? CTCleanSize(ASize) : AFont->Size;
  bool bold = AFont->Face->Bold, italic = AFont->Face->Italic;
  // Only traits named in the mask change. Asking for italic on a bold font with just the italic
  // bit in the mask looks for weight 700 italic.
  if (AMask & kCTFontTraitBold) bold = (AValue & kCTFontTraitBold) != 0;
  if (AMask & kCTFontTraitItalic) italic = (AValue & kCTFontTraitItalic) != 0;
  std::u16string family;
  auto face = CTMatch(AFont->Family, bold ? 700 : 400, italic, true, &family);
  // The opened face must itself report the wanted style; otherwise the answer is nil and the
  // caller keeps its old font.
  if (!face || face->Bold != bold || face->Italic != italic) return nullptr;
  return CTMakeFont(std::move(face), size, std::move(family));
}

CGFloat CTFontGetSize(CTFontRef F) { return F ? F->Size : 0; }
// The metric getters share one formula, design units times size over Upem: 1536 units at size 12
// and 2048 per em give 9. A nil font gives 0.
CGFloat CTFontGetAscent(CTFontRef F) { return F ? F->Face->Ascender * F->Size / F->Face->Upem : 0; }
CGFloat CTFontGetDescent(CTFontRef F) { return F ? F->Face->Descender * F->Size / F->Face->Upem : 0; }
CGFloat CTFontGetLeading(CTFontRef F) { return F ? F->Face->LineGap * F->Size / F->Face->Upem : 0; }
CGFloat CTFontGetUnderlinePosition(CTFontRef F) { return F ? F->Face->UnderlinePos * F->Size / F->Face->Upem : 0; }
CGFloat CTFontGetUnderlineThickness(CTFontRef F)
{
  return F ? F->Face->UnderlineThick * F->Size / F->Face->Upem : 0;
}
CGFloat CTFontGetCapHeight(CTFontRef F) { return F ? F->Face->CapHeight * F->Size / F->Face->Upem : 0; }
CGFloat CTFontGetXHeight(CTFontRef F) { return F ? F->Face->XHeight * F->Size / F->Face->Upem : 0; }
unsigned CTFontGetUnitsPerEm(CTFontRef F) { return F ? F->Face->Upem : 0; }
CTFontSymbolicTraits CTFontGetSymbolicTraits(CTFontRef F)
{
  if (!F) return 0;
  return (F->Face->Italic ? kCTFontTraitItalic : 0) | (F->Face->Bold ? kCTFontTraitBold : 0) |
         (F->Face->Mono ? kCTFontTraitMonoSpace : 0);
}
// The name comes from the face itself, which can differ from the family the font was resolved in.
CFStringRef CTFontCopyFamilyName(CTFontRef F) { return F ? qelmac::MakeString(F->Face->Family) : nullptr; }
CFStringRef CTFontCopyPostScriptName(CTFontRef F) { return F ? qelmac::MakeString(F->Face->PostScript) : nullptr; }
CFStringRef CTFontCopyFullName(CTFontRef F) { return F ? qelmac::MakeString(F->Face->Full) : nullptr; }

// ---- Lines -------------------------------------------------------------------------

CTLineRef CTLineCreateWithAttributedString(CFAttributedStringRef AString)
{
  if (!AString) return nullptr;
  auto* line = new __CTLine;
  const std::u16string& text = AString->Text->Text;
  double pen = 0;
  size_t start = 0;
  bool anyFont = false;
  // Runs carry lengths only, so start and end are summed up along the text. The pen carries on
  // across runs, which places all glyph origins relative to the start of the line.
  for (const TQELMacAttrRun& ar : AString->Runs) {
    const size_t end = start + static_cast<size_t>(ar.Length);
    CTFontRef font = nullptr;
    const CGColor* color = nullptr;
    for (const auto& a : ar.Attrs) {
      if (a.first == kCTFontAttributeName->Text) font = static_cast<CTFontRef>(a.second);
      if (a.first == kCTForegroundColorAttributeName->Text) color = static_cast<const CGColor*>(a.second);
    }
    if (!font) font = CTDefaultFont();
    // Without any usable font the text of this run is skipped, but start still advances so that
    // later runs stay aligned with their characters.
    if (!font) {
      start = end;
      continue;
    }
    anyFont = true;
    line->Ascent = std::max(line->Ascent, CTFontGetAscent(font));
    line->Descent = std::max(line->Descent, CTFontGetDescent(font));
    line->Leading = std::max(line->Leading, CTFontGetLeading(font));
    const int32_t weight = font->Face->Bold ? 700 : 400;
    // Split the attribute run where the face changes (own face or fallback).
    size_t i = start;
    while (i < end) {
      std::shared_ptr<TQELMacFace> face;
      size_t j = i;
      while (j < end) {
        size_t k = j;
        // The view ends at the attribute run's end, so a surrogate pair split by that boundary is
        // not read across it.
        const char32_t c = NextCodePoint(std::u16string_view(text).substr(0, end), k);
        std::shared_ptr<TQELMacFace> f = font->Face;
        // Control characters stay in the run's own face instead of triggering a fallback search.
        // So does a character for which no fallback exists, which then shows the font's missing
        // glyph.
        if (!CTIsControl(c) && !CTHasGlyph(*font->Face, c)) {
          if (auto fb = CTFallbackFace(c, weight, font->Face->Italic)) f = fb;
        }
        // The first character fixes the face, so it always passes the test below and each round
        // consumes at least one character. One fallback character between two ordinary ones yields
        // three glyph runs.
        if (!face) face = f;
        if (f != face) break;
        j = k;
      }
      TQELMacGlyphRun run;
      run.Face = face;
      run.Size = font->Size;
      if (color) std::copy(color->Components, color->Components + 4, run.Color);
      CTShape(text, i, j, run, pen);
      line->GlyphCount += static_cast<CFIndex>(run.Glyphs.size());
      line->Runs.push_back(std::move(run));
      i = j;
    }
    start = end;
  }
  (void)anyFont;
  line->Width = pen;
  return line;
}

void CTLineDraw(CTLineRef ALine, CGContextRef C)
{
  if (!ALine || !C) return;
  // A reference, because the final step writes the new text position back into the context.
  CGAffineTransform& tm = C->TextMatrix;
  const CGTextDrawingMode mode = C->G.TextMode;
  const bool fill = mode == kCGTextFill || mode == kCGTextFillStroke || mode == kCGTextFillClip ||
                    mode == kCGTextFillStrokeClip;
  const bool stroke = mode == kCGTextStroke || mode == kCGTextFillStroke || mode == kCGTextStrokeClip ||
                      mode == kCGTextFillStrokeClip;
  const CGAffineTransform& ctm = C->G.CTM;
  // A CTM that cannot be inverted would put the Cairo context into a lasting error state, so
  // painting is skipped while the text position still moves.
  const bool usable = C->Cr && cairo_status(C->Cr) == CAIRO_STATUS_SUCCESS &&
                      std::isfinite(ctm.a * ctm.d - ctm.b * ctm.c) && (ctm.a * ctm.d - ctm.b * ctm.c) != 0;
  if ((fill || stroke) && usable) {
    cairo_t* cr = C->Cr;
    // Outlined and stroked glyphs go through Cairo's current path, so the caller's path is set
    // aside here and put back after the last run.
    cairo_path_t* savedPath = cairo_copy_path(cr);
    cairo_new_path(cr);
    cairo_font_options_t* opts = cairo_font_options_create();
    // Hinting is off so that glyph shapes and metrics scale evenly and agree with the unhinted
    // advances the line was laid out with.
    cairo_font_options_set_hint_metrics(opts, CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_hint_style(opts, CAIRO_HINT_STYLE_NONE);
    cairo_set_font_options(cr, opts);
    cairo_font_options_destroy(opts);
    std::vector<cairo_glyph_t> glyphs;
    for (const TQELMacGlyphRun& run : ALine->Runs) {
      if (run.Glyphs.empty()) continue;
      const double s = run.Size;
      cairo_matrix_t fm;
      // Cairo's glyph space has y downwards and text space has y upwards, hence the negated c and
      // d. An identity text matrix at size 12 gives xx = 12 and yy = -12. The translation is 0
      // because the glyph origins already include it.
      cairo_matrix_init(&fm, tm.a * s, tm.b * s, -tm.c * s, -tm.d * s, 0, 0);
      const double det = fm.xx * fm.yy - fm.xy * fm.yx;
      // A degenerate or absurdly large glyph size draws nothing (bounded
      // glyph rasters).
      const double devScale = std::sqrt(std::fabs(det * (ctm.a * ctm.d - ctm.b * ctm.c)));
      if (!std::isfinite(det) || det == 0 || !(devScale < kCTMaxSize)) continue;
      cairo_set_font_face(cr, run.Face->Cairo);
      cairo_set_font_matrix(cr, &fm);
      glyphs.resize(run.Glyphs.size());
      for (size_t i = 0; i < run.Glyphs.size(); ++i) {
        // Applies the text position along with any scale or rotation of the text matrix, giving
        // user-space origins for Cairo.
        const CGPoint p = CGPointApplyAffineTransform(CGPointMake(run.X[i], run.Y[i]), tm);
        glyphs[i] = cairo_glyph_t{run.Glyphs[i], p.x, p.y};
      }
      cairo_set_operator(cr, static_cast<cairo_operator_t>(qelmac::CairoOperator(C->G.Blend)));
      if (fill && devScale > kCTMaxRasterEm) {
        // Very large glyphs are filled as outlines: no glyph raster of that
        // size is ever made.
        cairo_set_source_rgba(cr, run.Color[0], run.Color[1], run.Color[2], run.Color[3] * C->G.Alpha);
        cairo_new_path(cr);
        cairo_glyph_path(cr, glyphs.data(), static_cast<int>(glyphs.size()));
        cairo_fill(cr);
      } else if (fill) {
        // The fill colour is the run's own, multiplied by the context's global alpha; the
        // context's fill colour plays no part.
        cairo_set_source_rgba(cr, run.Color[0], run.Color[1], run.Color[2], run.Color[3] * C->G.Alpha);
        // Glyphs only: a PDF's text then comes from the fonts' own character
        // maps, as in the Linux device's output (a character the font lacks
        // reads as the replacement character there, not as itself).
        cairo_show_glyphs(cr, glyphs.data(), static_cast<int>(glyphs.size()));
      }
      if (stroke) {
        cairo_new_path(cr);
        cairo_glyph_path(cr, glyphs.data(), static_cast<int>(glyphs.size()));
        qelmac::PrepareStroke(C);
        // Set after PrepareStroke so that this width is the one in force; a width of 0 or less is
        // drawn as 1.
        cairo_set_line_width(cr, C->G.LineWidth > 0 ? C->G.LineWidth : 1);
        cairo_stroke(cr);
      }
    }
    cairo_new_path(cr);
    if (savedPath) {
      // Appending a path that carries an error would pass that error on to the Cairo context, so a
      // failed copy is dropped.
      if (savedPath->status == CAIRO_STATUS_SUCCESS) cairo_append_path(cr, savedPath);
      cairo_path_destroy(savedPath);
    }
  }
  // The text position moves to the end of the line in every mode.
  tm.tx += tm.a * ALine->Width;
  tm.ty += tm.b * ALine->Width;
}

double CTLineGetTypographicBounds(CTLineRef ALine, CGFloat* AAscent, CGFloat* ADescent, CGFloat* ALeading)
{
  // Each output pointer may be nil. A nil line reports zeros, so the caller's variables are always
  // set.
  if (AAscent) *AAscent = ALine ? ALine->Ascent : 0;
  if (ADescent) *ADescent = ALine ? ALine->Descent : 0;
  if (ALeading) *ALeading = ALine ? ALine->Leading : 0;
  return ALine ? ALine->Width : 0;
}

// Counts glyphs after shaping, which need not equal the number of characters or UTF-16 units.
CFIndex CTLineGetGlyphCount(CTLineRef ALine) { return ALine ? ALine->GlyphCount : 0; }
