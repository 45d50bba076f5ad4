// Fonts: the standard Type 1 fonts, and TrueType fonts as a WinAnsi half
// plus an Identity-H half, with widths, ToUnicode maps and subsets.
#include "PDF/QELPdfEngine.h"

#include <hb-subset.h>
#include <hb.h>

#include <algorithm>
#include <cmath>

#include "PDF/QELPdfEngine_Internal.h"
#include "Platform/CodePage.h"
#include "Platform/Strings.h"

using namespace qelpdfinternal;

namespace {

// Four-byte table tags as numbers, in the form the face's GetFontData and ReadFontTableWords calls
// below take them.
constexpr uint32_t kTagCmap = PdfTableTag("cmap");
constexpr uint32_t kTagHead = PdfTableTag("head");
constexpr uint32_t kTagHhea = PdfTableTag("hhea");
constexpr uint32_t kTagHmtx = PdfTableTag("hmtx");
constexpr uint32_t kTagName = PdfTableTag("name");
constexpr uint32_t kTagOS2 = PdfTableTag("OS/2");
constexpr uint32_t kTagPost = PdfTableTag("post");
constexpr uint32_t kTagTtcf = PdfTableTag("ttcf");

// A word of a table, 0 outside it.
uint16_t WordAt(const std::vector<uint16_t>& T, size_t AIndex)
{
  // TPdfTTF reads glyph numbers through this, so a cmap whose offsets point past its end yields
  // glyph 0, the missing glyph, and not a read outside the vector.
  return AIndex < T.size() ? T[AIndex] : 0;
}

// Digits are filled from the right, four bits a turn: 0x41 gives "0041" and 0x20AC gives "20AC".
// Bits above the low sixteen are dropped, which suits the two-byte codes of the ToUnicode map.
std::string Hex4(uint32_t AValue)
{
  static const char digits[] = "0123456789ABCDEF";
  std::string r(4, '0');
  for (int i = 3; i >= 0; --i, AValue >>= 4) r[size_t(i)] = digits[AValue & 15];
  return r;
}

// A subset of a TrueType font keeping the given characters and glyphs, with
// the glyph numbers unchanged (Identity-H shows glyph numbers), and the
// glyphs it holds (those asked for and the parts of composite glyphs), in
// ascending order. Empty when the subsetter refuses the font.
std::string SubsetFont(const std::string& AData, int32_t AIndex, const std::vector<uint32_t>& AUnicodes,
                       const std::vector<uint32_t>& AGlyphs, std::vector<uint32_t>& AKept)
{
  AKept.clear();
  // The blob refers to the caller's bytes without copying them, so AData must stay unchanged until
  // the face is destroyed at the end.
  hb_blob_t* blob = hb_blob_create(AData.data(), unsigned(AData.size()), HB_MEMORY_MODE_READONLY, nullptr, nullptr);
  hb_face_t* face = hb_face_create(blob, unsigned(std::max(0, AIndex)));
  hb_blob_destroy(blob);
  std::string result;
  hb_subset_input_t* input = hb_subset_input_create_or_fail();
  if (input) {
    hb_set_t* unicodes = hb_subset_input_unicode_set(input);
    for (uint32_t u : AUnicodes) hb_set_add(unicodes, u);
    hb_set_t* glyphs = hb_subset_input_glyph_set(input);
    for (uint32_t g : AGlyphs) hb_set_add(glyphs, g);
    // Without retained glyph numbers the subsetter would renumber the glyphs, and the numbers
    // already written in page text, the W array and the ToUnicode map would point at other shapes.
    hb_subset_input_set_flags(input, HB_SUBSET_FLAGS_RETAIN_GIDS);
    // Layout tables serve shaping, which a PDF reader does not do.
    hb_set_t* drop = hb_subset_input_set(input, HB_SUBSET_SETS_DROP_TABLE_TAG);
    for (const char* tag : {"GSUB", "GPOS", "GDEF", "JSTF", "BASE", "MATH"})
      hb_set_add(drop, hb_tag_from_string(tag, 4));
    hb_subset_plan_t* plan = hb_subset_plan_create_or_fail(face, input);
    hb_face_t* sub = plan ? hb_subset_plan_execute_or_fail(plan) : nullptr;
    if (sub) {
      // The plan's map covers more than the glyphs asked for: it includes the parts that composite
      // glyphs pull in. It belongs to the plan, so it is read before the plan is destroyed.
      const hb_map_t* kept = hb_subset_plan_old_to_new_glyph_mapping(plan);
      const unsigned count = std::min(hb_face_get_glyph_count(face), 65536u);
      for (hb_codepoint_t g = 0; g < count; ++g)
        if (hb_map_has(kept, g)) AKept.push_back(hb_map_get(kept, g));
      // Embed takes the last element as the largest glyph number when it sizes the CIDSet, so this
      // order matters.
      std::sort(AKept.begin(), AKept.end());
      hb_blob_t* out = hb_face_reference_blob(sub);
      unsigned len = 0;
      const char* bytes = hb_blob_get_data(out, &len);
      // The bytes belong to the blob and have to be copied before it is released.
      if (bytes && len > 0) result.assign(bytes, len);
      hb_blob_destroy(out);
      hb_face_destroy(sub);
    }
    if (plan) hb_subset_plan_destroy(plan);
    hb_subset_input_destroy(input);
  }
  hb_face_destroy(face);
  return result;
}

// The PostScript name (name ID 6) of a "name" table in platform 3,
// encoding 1, language 1033, as UTF-8; empty when there is none.
std::string PostScriptNameOf(const std::string& T)
{
  const uint16_t count = Be16(T, 2), storage = Be16(T, 4);
  for (size_t i = 0; i < count; ++i) {
    // Records of 12 bytes follow a 6-byte header: platform, encoding, language, name ID, length
    // and offset, two bytes each. Record 2 therefore starts at byte 30.
    const size_t rec = 6 + 12 * i;
    if (rec + 12 > T.size()) break;
    if (Be16(T, rec) != 3 || Be16(T, rec + 2) != 1 || Be16(T, rec + 4) != 1033 || Be16(T, rec + 6) != 6) continue;
    // The record's offset counts from the string storage area, whose own offset comes from the
    // table header.
    const size_t len = Be16(T, rec + 8), off = size_t(storage) + Be16(T, rec + 10);
    // A matching record whose text runs past the table ends the search with an empty name, the
    // same answer as no record at all.
    if (off + len > T.size()) return "";
    std::u16string u;
    // The text is big-endian UTF-16. An odd last byte is left out because it makes no full unit.
    for (size_t k = 0; k + 1 < len; k += 2) u.push_back(char16_t(Be16(T, off + k)));
    return U8(u);
  }
  return "";
}

// Sets the name value AKey of a dictionary in place (the key keeps its place).
void RenameItem(TPdfDictionary* ADict, std::string_view AKey, const std::string& AName)
{
  // Does nothing when the dictionary is null, the key is absent or its value is not a name.
  if (auto* n = ADict ? dynamic_cast<TPdfName*>(ADict->ValueByName(AKey)) : nullptr) n->SetValue(AName);
}

}  // namespace

// Reads the fsType word of the OS/2 table. A face without a usable table counts as free to subset.
// The tests run from the strictest answer down, so 0x0300, with both the bitmap-only and the
// no-subsetting bit, gives pfeBitmapOnly.
TPdfFontEmbedding PdfFontEmbedding(TPdfFontFace& AFace)
{
  std::string os2;
  if (!AFace.GetFontData(kTagOS2, os2) || os2.size() < 10) return pfeSubset;
  // With fsType 0x0002 the masked value is 2 and the font is restricted. With 0x0006 it is 6, so
  // the milder bit 2 wins and the later tests decide.
  const uint16_t fsType = Be16(os2, 8);
  // Bits 0-3 name the kind of embedding (the least restrictive bit set
  // wins); 2 alone is restricted-licence embedding.
  if ((fsType & 0x000F) == 2) return pfeRestricted;
  if (fsType & 0x0200) return pfeBitmapOnly;
  if (fsType & 0x0100) return pfeWhole;
  return pfeSubset;
}

// Combines the caller's hints with the font's own tables. The hints can be added to but not taken
// back: a true AFixedPitch or AItalic stays true whatever the tables say. Each table is read only
// if it is long enough for the fields used, so a missing one just adds nothing.
int32_t PdfFontDescriptorFlags(TPdfFontFace* AFace, bool ASymbol, bool AFixedPitch, bool AItalic)
{
  // The PDF format wants exactly one of these two flags set.
  int32_t flags = ASymbol ? pdfFlagSymbolic : pdfFlagNonsymbolic;
  bool fixed = AFixedPitch, italic = AItalic;
  if (AFace) {
    std::string os2, post, head;
    AFace->GetFontData(kTagOS2, os2);
    AFace->GetFontData(kTagPost, post);
    AFace->GetFontData(kTagHead, head);
    // post: italicAngle (16.16) at 4, isFixedPitch at 12.
    if (post.size() >= 16) {
      fixed = fixed || Be32(post, 12) != 0;
      italic = italic || Be32(post, 4) != 0;
    }
    // head: macStyle at 44, bit 1 italic.
    if (head.size() >= 46) italic = italic || (Be16(head, 44) & 2) != 0;
    // OS/2: sFamilyClass at 30 (class in the high byte), panose at 32
    // (family kind, serif style, weight, proportion ...), fsSelection at 62.
    if (os2.size() >= 42) {
      // The family class decides first, and panose is consulted for serif and script only when the
      // class is 0, unclassified. A font of class 8 with panose serif style 5 therefore gets no
      // serif flag, while class 0 with the same panose and family kind 2 does.
      const int familyClass = uint8_t(os2[30]);
      const uint8_t panoseFamily = uint8_t(os2[32]), panoseSerif = uint8_t(os2[33]), panoseProportion = uint8_t(os2[35]);
      // Latin text: proportion 9 is monospaced; serif styles 2 (cove) to
      // 10 (triangle) have serifs, 11 and up are sans faces.
      if (panoseFamily == 2 && panoseProportion == 9) fixed = true;
      if (familyClass == 10 || (familyClass == 0 && panoseFamily == 3)) flags |= pdfFlagScript;
      if ((familyClass >= 1 && familyClass <= 5) || familyClass == 7)
        flags |= pdfFlagSerif;
      else if (familyClass == 0 && panoseFamily == 2 && panoseSerif >= 2 && panoseSerif <= 10)
        flags |= pdfFlagSerif;
    }
    if (os2.size() >= 64) italic = italic || (Be16(os2, 62) & 1) != 0;
  }
  if (fixed) flags |= pdfFlagFixedPitch;
  if (italic) flags |= pdfFlagItalic;
  return flags;
}

// The text is a clause that callers put after "is not embedded:" or in brackets. Values that
// permit embedding give an empty string.
std::u16string PdfFontEmbeddingReason(TPdfFontEmbedding AValue)
{
  switch (AValue) {
    case pfeRestricted: return u"its licence forbids embedding it (restricted-licence embedding)";
    case pfeBitmapOnly: return u"its licence allows embedding only its bitmaps, which this PDF cannot use";
    default: return u"";
  }
}

// ---- TPdfFont -------------------------------------------------------------

TPdfFont::TPdfFont(TPdfXref* AXref, const std::string& AName) : FName(AName)
{
  auto* d = new TPdfDictionary(AXref);
  AXref->AddObject(d);
  SetData(d);
}

// The base class knows no widths. TPdfFontWinAnsi overrides this with its table.
int32_t TPdfFont::GetAnsiCharWidth(std::string_view, size_t)
{
  return 0;
}

// APos counts from 1, so position 1 reads AText[0]. A position outside the text gives the default
// width and reads nothing.
int32_t TPdfFontWinAnsi::GetAnsiCharWidth(std::string_view AText, size_t APos)
{
  if (APos < 1 || APos > AText.size()) return FDefaultWidth;
  return WinAnsiWidth(uint8_t(AText[APos - 1]));
}

// The table starts at the space, so 'A' (65) is entry 33. Control bytes, and fonts that have no
// table, get the default width.
int32_t TPdfFontWinAnsi::WinAnsiWidth(uint8_t AChar) const
{
  if (AChar >= 32 && FWinAnsiWidth) return (*FWinAnsiWidth)[AChar - 32];
  return FDefaultWidth;
}

TPdfFontType1::TPdfFontType1(TPdfXref* AXref, const std::string& AName, const int16_t* AWidthArray)
    : TPdfFontWinAnsi(AXref, AName)
{
  TPdfDictionary* d = GetData();
  d->AddItem("Type", "Font");
  d->AddItem("Subtype", "Type1");
  d->AddItem("Encoding", "WinAnsiEncoding");
  d->AddItem("FirstChar", 32);
  d->AddItem("LastChar", 255);
  d->AddItem("BaseFont", AName);
  // Without a width array the font is treated as fixed pitch: FWinAnsiWidth stays unset, so
  // WinAnsiWidth answers 600 for each byte.
  if (!AWidthArray) {
    FDefaultWidth = 600;
    FAscent = 833;
    FDescent = -300;
    return;
  }
  // The array holds the ascent, the descent and then 224 widths for bytes 32 to 255, so it must
  // have at least 226 entries.
  FAscent = AWidthArray[0];
  FDescent = AWidthArray[1];
  auto* widths = new TPdfArray(AXref);
  for (int i = 0; i < 224; ++i) widths->AddItem(new TPdfNumber(AWidthArray[2 + i]));
  // Kept for measuring; readers know the standard fonts' widths.
  d->AddItem("Widths", widths, true);
  FWinAnsiWidth = std::make_unique<std::array<uint16_t, 224>>();
  FWinAnsiWidth->fill(FDefaultWidth);
  // A negative width becomes 0 here, since the cast to an unsigned type would turn -1 into 65535.
  for (int i = 0; i < 224; ++i) (*FWinAnsiWidth)[size_t(i)] = uint16_t(std::max<int16_t>(0, AWidthArray[2 + i]));
}

// ---- TPdfFontTrueType -------------------------------------------------------

TPdfFontTrueType::TPdfFontTrueType(TPdfDocument* ADoc, int32_t AFontIndex, TPdfFontStyles AStyle,
                                   const TPdfLogFont& ALogFont, TPdfFontTrueType* AWinAnsiFont)
    : TPdfFontWinAnsi(ADoc->GetXref(), ""), FStyle(AStyle), FDoc(ADoc), FLogFont(ALogFont)
{
  FAsTrueType = this;
  // Stored counting from 1, so code that looks up the document's font list subtracts 1 again.
  FTrueTypeFontsIndex = AFontIndex + 1;
  TPdfDictionary* d = GetData();
  // A font passed in means this object is the second half of a pair. It shares that font's face
  // and copies its name and metrics, so the WinAnsi half must be fully built first.
  if (AWinAnsiFont) {
    // The Unicode half: glyph numbers through Identity-H.
    FHGDI = AWinAnsiFont->FHGDI;
    FName = AWinAnsiFont->FName;
    FFixedWidth = AWinAnsiFont->FFixedWidth;
    FDefaultWidth = AWinAnsiFont->FDefaultWidth;
    FM = AWinAnsiFont->FM;
    FOTM = AWinAnsiFont->FOTM;
    FAscent = AWinAnsiFont->FAscent;
    FDescent = AWinAnsiFont->FDescent;
    FIsSymbolFont = AWinAnsiFont->FIsSymbolFont;
    FEmbedding = AWinAnsiFont->FEmbedding;
    FUnicode = true;
    FWinAnsiFont = AWinAnsiFont;
    FUnicodeFont = this;
    d->AddItem("Type", "Font");
    d->AddItem("BaseFont", FName);
    d->AddItem("Subtype", "Type0");
    d->AddItem("Encoding", "Identity-H");
    // The reader object is temporary: its constructor fills this font's FUsedWideChar and
    // FUsedWide with the font's whole character map. In the Unicode half those arrays are thus a
    // lookup table, while in the WinAnsi half the same fields list the characters really used.
    TPdfTTF ttf(this);
    AWinAnsiFont->FUnicodeFont = this;
    ADoc->RegisterFont(this);
    return;
  }
  // Pointing at itself lets the shared methods reach the WinAnsi half through FWinAnsiFont from
  // either half.
  FWinAnsiFont = this;
  FHGDI = std::shared_ptr<TPdfFontFace>(ADoc->GetFontProvider().CreateFace(ALogFont));
  // The face has to exist before this call, because a family name outside ASCII is replaced by the
  // PostScript name read from the face.
  FName = ADoc->TTFFontPostcriptName(AFontIndex, AStyle, this);
  // A family whose name gives no PostScript name still needs one.
  if (FName.empty()) FName = "TrueTypeFont" + std::to_string(AFontIndex);
  d->AddItem("Type", "Font");
  d->AddItem("BaseFont", FName);
  d->AddItem("Subtype", "TrueType");
  d->AddItem("Encoding", "WinAnsiEncoding");
  // The widths start at zero and stay so when the provider returns no face. The font object is
  // still usable then, but Embed will have nothing to write.
  FWinAnsiWidth = std::make_unique<std::array<uint16_t, 224>>();
  FWinAnsiWidth->fill(0);
  if (FHGDI) {
    FEmbedding = PdfFontEmbedding(*FHGDI);
    FHGDI->GetTextMetrics(FM);
    FHGDI->GetOutlineTextMetrics(FOTM);
    for (int b = 32; b < 256; ++b) {
      const int32_t w = FHGDI->GetCharWidth(WinAnsiChar(uint8_t(b)));
      (*FWinAnsiWidth)[size_t(b - 32)] = uint16_t(std::clamp<int32_t>(w, 0, 65535));
    }
  }
  // Entry 0 is the space, so its width becomes the default. This must come before the fixed-pitch
  // step, which copies it to the whole table.
  FDefaultWidth = (*FWinAnsiWidth)[0];
  // Bit 0 of the pitch clear: a fixed-pitch font.
  if (FHGDI && !(FM.tmPitchAndFamily & 1)) {
    FFixedWidth = true;
    FWinAnsiWidth->fill(FDefaultWidth);
  }
  // A first answer from the character set. Building the Unicode half may replace it with what the
  // font's cmap table says.
  FIsSymbolFont = FM.tmCharSet == 2;
  // This dictionary is not final here: Embed adds FontFile2 to it, renames FontName for a subset
  // and may add CIDSet. Both halves end up referring to this one descriptor.
  auto* fd = new TPdfDictionary(ADoc->GetXref());
  ADoc->GetXref()->AddObject(fd);
  fd->SetSaveAtTheEnd(true);
  fd->AddItem("Type", "FontDescriptor");
  fd->AddItem("FontName", FName);
  fd->AddItem("Ascent", FOTM.otmAscent);
  fd->AddItem("CapHeight", 666);
  fd->AddItem("Descent", FOTM.otmDescent);
  // The outline metrics give tenths of a degree.
  fd->AddItem("ItalicAngle", new TPdfReal(FOTM.otmItalicAngle / 10.0));
  fd->AddItem("StemV", 87);
  fd->AddItem("Flags", PdfFontDescriptorFlags(FHGDI.get(), FIsSymbolFont, FFixedWidth,
                                              (FStyle & PdfStyle(pfsItalic)) != 0));
  // A PDF rectangle is given as left, bottom, right, top, hence the order of the fields.
  fd->AddItem("FontBBox", new TPdfArray(ADoc->GetXref(), std::vector<int32_t>{FOTM.otmrcFontBox.Left,
                                                                               FOTM.otmrcFontBox.Bottom,
                                                                               FOTM.otmrcFontBox.Right,
                                                                               FOTM.otmrcFontBox.Top}));
  FFontDescriptor = fd;
  d->AddItem("FontDescriptor", fd);
  FAscent = FOTM.otmAscent;
  FDescent = FOTM.otmDescent;
  ADoc->RegisterFont(this);
}

TPdfFontTrueType::~TPdfFontTrueType() = default;

// Made on demand, once, and only from the WinAnsi half. The new pointer is not kept here because
// the constructor itself sets FUnicodeFont on this font and registers the object with the
// document.
void TPdfFontTrueType::CreateAssociatedUnicodeFont()
{
  if (FUnicode || FUnicodeFont) return;
  new TPdfFontTrueType(FDoc, FTrueTypeFontsIndex - 1, FStyle, FLogFont, this);
}

// A binary search, valid because FUsedWideChar is kept in ascending order in both halves. The
// result is an index that also fits FUsedWide, or -1.
int32_t TPdfFontTrueType::FindWideChar(char16_t AWideChar) const
{
  const auto it = std::lower_bound(FUsedWideChar.begin(), FUsedWideChar.end(), AWideChar);
  if (it == FUsedWideChar.end() || *it != AWideChar) return -1;
  return int32_t(it - FUsedWideChar.begin());
}

// Returns the character's index in the WinAnsi half's used list, inserting it if needed. The index
// holds only until the next insertion, as a lower character shifts those after it: adding U+0416
// to {U+0100, U+20AC} gives 1 and moves U+20AC to 2.
int32_t TPdfFontTrueType::FindOrAddUsedWideChar(char16_t AWideChar)
{
  // Use is recorded in one place, the WinAnsi half. The Unicode half's own arrays are the full
  // character map and must not be altered.
  if (FUnicode && FWinAnsiFont) return FWinAnsiFont->FindOrAddUsedWideChar(AWideChar);
  const auto it = std::lower_bound(FUsedWideChar.begin(), FUsedWideChar.end(), AWideChar);
  const size_t at = size_t(it - FUsedWideChar.begin());
  if (it != FUsedWideChar.end() && *it == AWideChar) return int32_t(at);
  CreateAssociatedUnicodeFont();
  TPdfUsedWide entry;
  if (FUnicodeFont) {
    int32_t i = FUnicodeFont->FindWideChar(AWideChar);
    // Symbol fonts keep their glyphs at U+F000 plus a byte. A character that turns into one code
    // page byte is tried there: byte 0x41 is looked up as U+F041.
    if (i < 0 && FIsSymbolFont) {
      const std::string b = UnicodeToCodePage(std::u16string_view(&AWideChar, 1), int(FDoc->GetCodePage()));
      if (b.size() == 1) i = FUnicodeFont->FindWideChar(char16_t(0xF000 + uint8_t(b[0])));
    }
    // A font that may not be embedded cannot show glyph numbers.
    if (i >= 0 && GetMayEmbed()) entry = FUnicodeFont->FUsedWide[size_t(i)];
  }
  // The width and glyph arrays grow by 100 entries at a time.
  if (FUsedWide.size() == FUsedWide.capacity()) {
    FUsedWide.reserve(FUsedWide.size() + 100);
    FUsedWideChar.reserve(FUsedWide.size() + 100);
  }
  // Both arrays get their new element at the same index, which keeps them parallel and sorted. The
  // character is recorded even when no glyph was found, so the caller gets a valid index in any
  // case.
  FUsedWideChar.insert(FUsedWideChar.begin() + std::ptrdiff_t(at), AWideChar);
  FUsedWide.insert(FUsedWide.begin() + std::ptrdiff_t(at), entry);
  return int32_t(at);
}

// Returns AGlyph when this font can show it and 0 when it cannot. Use is recorded by character, so
// a glyph that no character maps to is refused even if the font file contains it.
uint16_t TPdfFontTrueType::GetAndMarkGlyphAsUsed(uint16_t AGlyph)
{
  if (FUnicode && FWinAnsiFont) return FWinAnsiFont->GetAndMarkGlyphAsUsed(AGlyph);
  // Glyph numbers mean something only with the font file embedded, so a font that may not be
  // embedded refuses them.
  if (!GetMayEmbed()) return 0;
  for (const TPdfUsedWide& u : FUsedWide)
    if (u.Glyph == AGlyph) return AGlyph;
  CreateAssociatedUnicodeFont();
  if (!FUnicodeFont) return 0;
  // Walks the character map backwards from glyph to character. When several characters share the
  // glyph, the lowest one is recorded, because the map is sorted by character.
  for (size_t i = 0; i < FUnicodeFont->FUsedWide.size(); ++i)
    if (FUnicodeFont->FUsedWide[i].Glyph == AGlyph) {
      FindOrAddUsedWideChar(FUnicodeFont->FUsedWideChar[i]);
      return AGlyph;
    }
  return 0;
}

// Characters with a WinAnsi byte are answered from the width table. Others go through the used
// list, so merely measuring such a character records it and brings it into the saved font.
int32_t TPdfFontTrueType::GetWideCharWidth(char16_t AWideChar)
{
  TPdfFontTrueType* w = FWinAnsiFont ? FWinAnsiFont : this;
  const int32_t b = WinAnsiByte(AWideChar);
  if (b >= 0) return b >= 32 ? w->WinAnsiWidth(uint8_t(b)) : w->FDefaultWidth;
  const int32_t i = w->FindOrAddUsedWideChar(AWideChar);
  return w->FUsedWide[size_t(i)].Width;
}

void TPdfFontTrueType::PrepareForSaving()
{
  if (FUnicode)
    PrepareUnicodeHalf();
  else
    PrepareWinAnsiHalf();
}

// Completes the Type0 dictionary with its CID font, widths and ToUnicode map. Nearly all of the
// data comes from the WinAnsi half, which holds the list of used characters.
void TPdfFontTrueType::PrepareUnicodeHalf()
{
  TPdfFontTrueType* w = FWinAnsiFont;
  TPdfXref* xref = FDoc->GetXref();
  auto* desc = new TPdfDictionary(xref);
  xref->AddObject(desc);
  desc->AddItem("Type", "Font");
  desc->AddItem("Subtype", "CIDFontType2");
  // The name is taken as it stands now. Embed changes FName in both halves when it makes a subset,
  // so the WinAnsi half has to be prepared first for the subset tag to appear here.
  desc->AddItem("BaseFont", FName);
  if (FDoc->GetPDFA1()) desc->AddItem("CIDToGIDMap", "Identity");
  auto* info = new TPdfDictionary(xref);
  info->AddItem("Supplement", 0);
  info->AddItemText("Ordering", "Identity");
  info->AddItemText("Registry", "Adobe");
  desc->AddItem("CIDSystemInfo", info);
  desc->AddItem("DW", int32_t(w->FDefaultWidth));
  const std::vector<char16_t>& chars = w->FUsedWideChar;
  const std::vector<TPdfUsedWide>& used = w->FUsedWide;
  // In a fixed-pitch font the default width DW already covers the glyphs, so the W array is left
  // out, except in PDF/A-1 files, where it is written regardless.
  if (FDoc->GetPDFA1() || !w->FFixedWidth) {
    std::string wa = "[";
    // A character no font has is shown as the missing glyph, which the
    // canvas measures 600 units wide.
    if (std::any_of(used.begin(), used.end(), [](const TPdfUsedWide& u) { return u.Glyph == 0 && u.Width == 0; }))
      wa += "0[600]";
    // Each entry is a glyph number and a list of one width: glyph 36 with width 722 is written as
    // "36[722]".
    for (const TPdfUsedWide& u : used)
      if (u.Width != 0 || u.Glyph != 0) wa += std::to_string(u.Glyph) + "[" + std::to_string(u.Width) + "]";
    wa += "]";
    desc->AddItem("W", new TPdfRawText(wa));
  }
  if (w->FFontDescriptor) desc->AddItem("FontDescriptor", w->FFontDescriptor);
  auto* descendants = new TPdfArray(xref);
  descendants->AddItem(desc);
  GetData()->AddItem("DescendantFonts", descendants);
  if (!used.empty()) {
    FFirstChar = used.front().Glyph;
    FLastChar = used.back().Glyph;
  }

  // The ToUnicode map leads from the glyph numbers in the page text back to characters. Without it
  // a reader could draw the text but could not search or copy it reliably.
  auto* cmap = new TPdfStream(FDoc);
  TPdfWrite& t = cmap->GetWriter();
  t.Add("/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n/CIDSystemInfo\n<<\n/Registry (")
      .Add(FShortCut)
      .Add("+0)\n/Ordering (UCS)\n/Supplement 0\n>> def\n/CMapName /")
      .Add(FShortCut)
      .Add("+0 def\n/CMapType 2 def\n1 begincodespacerange\n");
  // Identity-H codes are two bytes each: the whole two-byte range.
  t.Add("<0000> <FFFF>\nendcodespacerange\n");
  // A bfchar block may hold at most 100 entries, so the list is cut into runs of 99: 250
  // characters make blocks of up to 99, 99 and 52.
  for (size_t from = 0; from < used.size(); from += 99) {
    const size_t to = std::min(used.size(), from + 99);
    int32_t count = 0;
    // The count stands before the entries, so they are counted first. This condition must match
    // that of the writing loop below, or the block would announce a wrong number. An entry reads
    // "<0024> <0041>" for glyph 36 and 'A'.
    for (size_t i = from; i < to; ++i)
      if (used[i].Width != 0 || used[i].Glyph != 0) ++count;
    // A run in which no character has a glyph writes no block at all.
    if (count == 0) continue;
    t.Add(count).Add(" beginbfchar\n");
    for (size_t i = from; i < to; ++i)
      if (used[i].Width != 0 || used[i].Glyph != 0) t.Add('<').Add(Hex4(used[i].Glyph)).Add("> <").Add(Hex4(chars[i])).Add(">\n");
    t.Add("endbfchar\n");
  }
  t.Add("endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend");
  GetData()->AddItem("ToUnicode", cmap);
}

// Writes the byte range and widths, then decides whether the font file goes into the PDF. The
// range must be stored before Embed runs, as Embed walks it to collect the characters of the
// subset.
void TPdfFontTrueType::PrepareWinAnsiHalf()
{
  int first = -1, last = -1;
  for (int b = 32; b < 256; ++b)
    if (WinAnsiCharUsed(uint8_t(b))) {
      if (first < 0) first = b;
      last = b;
    }
  // A font dictionary without widths is not a valid TrueType font: an
  // unused WinAnsi half lists the space.
  if (first < 0) {
    AddUsedWinAnsiChar(32);
    first = last = 32;
  }
  FFirstChar = first;
  FLastChar = last;
  TPdfDictionary* d = GetData();
  d->AddItem("FirstChar", first);
  d->AddItem("LastChar", last);
  // Widths needs one number for each code from FirstChar to LastChar, so gaps are filled with 0.
  // With only 'A' and 'C' used the range is 65 to 67 and the middle entry is 0.
  std::string widths = "[";
  for (int b = first; b <= last; ++b)
    widths += WinAnsiCharUsed(uint8_t(b)) ? std::to_string(WinAnsiWidth(uint8_t(b))) + " " : std::string("0 ");
  widths += "]";
  d->AddItem("Widths", new TPdfRawText(widths));
  // Glyph numbers (Identity-H) address this very font file: a reader with
  // another font of the name would show other glyphs or none, so a font
  // that shows them is embedded whatever the settings and the ignore list.
  // Fonts that show only WinAnsi text may stay unembedded: every reader
  // finds such text's glyphs by character in a font of its own.
  bool embed = FDoc->GetPDFA1() || GetShowsGlyphNumbers();
  // The user's settings count only when nothing forces embedding. The ignore list is matched
  // against the exact family name.
  if (!embed && FDoc->GetEmbeddedTTF()) {
    const std::string& family = FDoc->GetTrueTypeFonts()[size_t(FTrueTypeFontsIndex - 1)];
    const auto& ignore = FDoc->GetEmbeddedTTFIgnore();
    embed = std::find(ignore.begin(), ignore.end(), family) == ignore.end();
  }
  // The licence overrides the decision just made. The value of embed is still needed here, to tell
  // whether the licence changed anything worth a warning.
  if (!GetMayEmbed()) {
    // Said only where the licence changed the file: a font that would have
    // been embedded, or whose other characters went to other fonts.
    if (embed || WideCharUsed()) {
      std::u16string text = u"Font \"" + U16(FDoc->GetTrueTypeFonts()[size_t(FTrueTypeFontsIndex - 1)]) +
                            u"\" is not embedded: " + PdfFontEmbeddingReason(FEmbedding);
      if (WideCharUsed()) text += u"; its characters outside Windows-1252 are drawn in fonts that may be embedded";
      FDoc->AddWarning(text);
    }
    return;
  }
  if (embed) Embed();
}

void TPdfFontTrueType::Embed()
{
  // Without a face there is no data to embed, and without a descriptor there is nowhere to attach
  // it.
  if (!FHGDI || !FFontDescriptor) return;
  std::string data;
  int32_t index = 0;
  // The collection is asked for first because its data holds several fonts, and the index is then
  // needed to pick the right one. Tag 0 asks for the whole file of a single font.
  if (FHGDI->GetFontData(kTagTtcf, data)) {
    // A collection: the font's own index inside it.
    index = FHGDI->GetCollectionIndex();
  } else if (!FHGDI->GetFontData(0, data)) {
    return;  // no font data: the font stays unembedded
  }
  // A subset is named with a tag of its own ("ABCDEF+Name"); the whole
  // font keeps its plain name. Both halves show this one font file.
  bool subset = false;
  std::vector<uint32_t> kept;
  // A font whose licence forbids subsetting (pfeWhole) skips this block and is embedded complete,
  // as it is when the document asks for whole fonts.
  if (!FDoc->GetEmbeddedWholeTTF() && FEmbedding == pfeSubset) {
    std::vector<uint32_t> unicodes;
    for (int b = FFirstChar; b <= FLastChar && b < 256; ++b)
      if (b >= 32 && WinAnsiCharUsed(uint8_t(b))) unicodes.push_back(WinAnsiChar(uint8_t(b)));
    // Glyph 0 is kept in any case, since characters without a glyph are shown as the missing
    // glyph.
    std::vector<uint32_t> glyphs = {0};
    for (size_t i = 0; i < FUsedWideChar.size(); ++i) {
      // Both the character and its glyph are requested. In a symbol font the glyph may have been
      // found at U+F000 plus a byte, so the character alone would not lead the subsetter to it.
      unicodes.push_back(FUsedWideChar[i]);
      if (FUsedWide[i].Glyph) glyphs.push_back(FUsedWide[i].Glyph);
    }
    std::sort(unicodes.begin(), unicodes.end());
    unicodes.erase(std::unique(unicodes.begin(), unicodes.end()), unicodes.end());
    // If the subsetter fails, data is left as it was and subset stays false, so the full data is
    // embedded under the plain name.
    std::string small = SubsetFont(data, index, unicodes, glyphs, kept);
    if (!small.empty()) {
      data = std::move(small);
      subset = true;
    }
  }
  FFontFile2 = new TPdfStream(FDoc);
  FFontFile2->GetWriter().Add(data);
  // Length1 is the length of the font program before any stream compression.
  FFontFile2->GetAttributes().AddItem("Length1", int32_t(data.size()));
  FFontDescriptor->AddItem("FontFile2", FFontFile2);
  if (!subset) return;
  // The tag is computed from the subset's own bytes, so it can be made only after subsetting.
  FName = FDoc->NewSubsetTag(data) + "+" + FName;
  RenameItem(GetData(), "BaseFont", FName);
  RenameItem(FFontDescriptor, "FontName", FName);
  if (!FUnicodeFont) return;
  // The Unicode half copied the name when it was built, so it has to be told of the new one
  // separately.
  FUnicodeFont->FName = FName;
  RenameItem(FUnicodeFont->GetData(), "BaseFont", FName);
  // PDF/A-1 wants a CID font subset to list the CIDs (here the glyph
  // numbers) its file holds: one bit each, the highest bit of the first
  // byte for CID 0.
  if (!FDoc->GetPDFA1() || kept.empty()) return;
  // Relies on kept being ascending. For glyphs 0, 3 and 36 the string has 36 / 8 + 1 = 5 bytes:
  // the first becomes 0x80 | 0x10 = 0x90 and the last 0x08.
  std::string bits(kept.back() / 8 + 1, '\0');
  for (uint32_t g : kept) bits[g / 8] = char(uint8_t(bits[g / 8]) | (0x80 >> (g % 8)));
  auto* cidSet = new TPdfStream(FDoc);
  cidSet->GetWriter().Add(bits);
  FFontDescriptor->AddItem("CIDSet", cidSet);
}

// ---- TPdfTTF --------------------------------------------------------------

TPdfTTF::TPdfTTF(TPdfFontTrueType* AUnicodeTTF)
{
  // Fills the font's character map from the cmap table. On each early return below the map stays
  // empty, and characters looked up later are then found to have no glyph.
  TPdfFontFace* face = AUnicodeTTF->FHGDI.get();
  if (!face) return;
  fcmap = ReadFontTableWords(*face, kTagCmap);
  if (fcmap.size() < 3) return;
  // The Unicode (3, 1) subtable; (3, 0) marks a symbol font.
  size_t subtable = 0;
  bool found = false;
  // Word 1 of the table is the number of subtables.
  const uint16_t tables = WordAt(fcmap, 1);
  for (size_t i = 0; i < tables; ++i) {
    // Tables are held as 16-bit words here. Subtable records take four words after a two-word
    // header: platform, encoding and the two halves of a byte offset.
    const size_t rec = 2 + 4 * i;
    if (rec + 3 >= fcmap.size()) break;
    if (fcmap[rec] != 3) continue;
    const size_t offset = (size_t(fcmap[rec + 2]) << 16) | fcmap[rec + 3];
    // A symbol subtable is only remembered, and the search goes on, so that a later Unicode
    // subtable can replace it. A Unicode one ends the search at once.
    if (fcmap[rec + 1] == 0) {
      AUnicodeTTF->FIsSymbolFont = true;
      subtable = offset;
      found = true;
    } else if (fcmap[rec + 1] == 1) {
      AUnicodeTTF->FIsSymbolFont = false;
      subtable = offset;
      found = true;
      break;
    }
  }
  // Passed on before the checks that may return early, because the WinAnsi half uses this flag
  // when it looks up characters.
  if (AUnicodeTTF->FWinAnsiFont) AUnicodeTTF->FWinAnsiFont->FIsSymbolFont = AUnicodeTTF->FIsSymbolFont;
  // The byte offset is halved to index words, which works only if it is even, and the seven header
  // words of the subtable must lie inside the table.
  if (!found || (subtable & 1) || subtable / 2 + 7 >= fcmap.size()) return;
  const size_t base = subtable / 2;
  // Only format 4, the segment layout for 16-bit characters, is understood.
  if (fcmap[base] != 4) return;
  fhead = ReadFontTableWords(*face, kTagHead);
  fhhea = ReadFontTableWords(*face, kTagHhea);
  fhmtx = ReadFontTableWords(*face, kTagHmtx);
  // These sizes cover the fields read below: word 9 of head, word 17 of hhea and at least one pair
  // in hmtx.
  if (fhead.size() < 27 || fhhea.size() < 18 || fhmtx.size() < 2) return;
  const size_t segCount = fcmap[base + 3] / 2;
  // Four parallel arrays follow the header, with one padding word after endCode, hence the + 1.
  // With base 14 and 3 segments they start at words 21, 25, 28 and 31.
  const size_t endCode = base + 7, startCode = endCode + segCount + 1, idDelta = startCode + segCount,
               idRangeOffset = idDelta + segCount;
  if (segCount == 0 || idRangeOffset + segCount > fcmap.size()) return;

  std::vector<std::pair<char16_t, TPdfUsedWide>> entries;
  for (size_t s = 0; s < segCount; ++s) {
    const uint32_t start = fcmap[startCode + s], end = fcmap[endCode + s];
    const uint16_t delta = fcmap[idDelta + s], range = fcmap[idRangeOffset + s];
    if (end < start) continue;
    // The counter is wider than 16 bits on purpose: a segment ending at 0xFFFF would otherwise
    // wrap to 0 and loop without end.
    for (uint32_t c = start; c <= end; ++c) {
      uint16_t glyph;
      if (range == 0) {
        // The sum is meant to wrap at 65536: character 32 with delta 65507 gives 65539, which is
        // glyph 3.
        glyph = uint16_t(c + delta);
      } else {
        // The range offset is in bytes and counts from its own position in the array, so half of
        // it is added to that word's index. At word 33, with range 4 and the third character of
        // the segment, the glyph is at 33 + 2 + 2 = 37.
        const size_t at = idRangeOffset + s + range / 2 + (c - start);
        const uint16_t g = WordAt(fcmap, at);
        // A stored 0 means no glyph and must stay 0, so delta is not added to it.
        glyph = g != 0 ? uint16_t(g + delta) : 0;
      }
      entries.push_back({char16_t(c), TPdfUsedWide{0, glyph}});
    }
  }
  // Malformed fonts may repeat or misorder segments: keep each character once.
  std::stable_sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  // The sort was stable, so of repeated characters the one from the earliest segment survives.
  // FindWideChar depends on the sorted order.
  entries.erase(std::unique(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return a.first == b.first; }),
                entries.end());

  // Widths in 1/1000 em: round(advance x 1000 / unitsPerEm).
  const uint16_t unitsPerEm = fhead[9];
  const size_t numberOfHMetrics = fhhea[17];
  // The count in hhea may promise more than hmtx holds, so it is limited to the pairs (advance and
  // left bearing) really present.
  const size_t metrics = std::min(numberOfHMetrics, fhmtx.size() / 2);
  if (unitsPerEm != 0 && metrics > 0) {
    auto scaled = [&](uint16_t adv) {
      // An advance of 1366 at 2048 units per em is 666.99 and becomes 667. The cap keeps the
      // result within 16 bits.
      return uint16_t(std::min(65535.0, std::nearbyint(double(adv) * 1000.0 / unitsPerEm)));
    };
    // Glyphs beyond the metrics share the last advance.
    const uint16_t lastAdvance = fhmtx[2 * (metrics - 1)];
    for (auto& e : entries) {
      if (AUnicodeTTF->FWinAnsiFont && AUnicodeTTF->FWinAnsiFont->FFixedWidth) {
        // A fixed-pitch font gives all its entries the first advance, even those without a glyph.
        e.second.Width = scaled(fhmtx[0]);
      } else if (e.second.Glyph != 0) {
        // Entries with glyph 0 are passed over and keep width 0. Both values being 0 is the sign
        // PrepareUnicodeHalf uses for a character the font does not have.
        e.second.Width = scaled(e.second.Glyph < metrics ? fhmtx[2 * size_t(e.second.Glyph)] : lastAdvance);
      }
    }
  }
  AUnicodeTTF->FUsedWideChar.reserve(entries.size());
  AUnicodeTTF->FUsedWide.reserve(entries.size());
  for (const auto& e : entries) {
    AUnicodeTTF->FUsedWideChar.push_back(e.first);
    AUnicodeTTF->FUsedWide.push_back(e.second);
  }
}

// ---- Names ----------------------------------------------------------------

std::string TPdfDocument::NewSubsetTag(std::string_view AData)
{
  // FNV-1a over the data; a tag already given draws the next number.
  uint64_t h = 14695981039346656037ull;
  // Hashing the data makes the tag repeatable: the same bytes lead to the same first choice in
  // another run.
  for (char c : AData) h = (h ^ uint8_t(c)) * 1099511628211ull;
  for (;;) {
    std::string tag(6, 'A');
    uint64_t v = h;
    for (char& c : tag) {
      // The number is written in base 26 with the lowest digit first, so 27 would give "BBAAAA".
      c = char('A' + v % 26);
      v /= 26;
    }
    // The insert fails when the document has already given out this tag. The hash is then moved on
    // and another tag is made from it.
    if (FSubsetTags.insert(tag).second) return tag;
    h = h * 6364136223846793005ull + 1442695040888963407ull;
  }
}

// Repeated texts are dropped, so a condition met many times is reported once, in the order of
// first appearance.
void TPdfDocument::AddWarning(const std::u16string& AText)
{
  if (std::find(FWarnings.begin(), FWarnings.end(), AText) == FWarnings.end()) FWarnings.push_back(AText);
}

// Returns the family to use when the font must be embedded: AIndex itself if its licence allows
// that, otherwise the first substitute that may be embedded. Results are cached, since each check
// creates a face.
int32_t TPdfDocument::EmbeddableFontIndex(int32_t AIndex, TPdfFontStyles AStyle)
{
  const TPdfFontStyles boldItalic = PdfStyle(pfsBold) | PdfStyle(pfsItalic);
  // Only bold and italic select another face, so other style bits are removed and do not split the
  // cache.
  const auto key = std::make_pair(AIndex, TPdfFontStyles(AStyle & boldItalic));
  if (const auto it = FEmbeddableIndex.find(key); it != FEmbeddableIndex.end()) return it->second;
  // An index outside the list is handed back unchanged and is not cached.
  if (AIndex < 0 || AIndex >= int32_t(FTrueTypeFonts.size())) return AIndex;
  const bool bold = AStyle & PdfStyle(pfsBold), italic = AStyle & PdfStyle(pfsItalic);
  // The licence of the face a family gives in this style (subset when no
  // face matches: the font code copes with a missing face).
  auto embeddingOf = [&](int32_t AFamily) {
    TPdfLogFont lf;
    lf.Height = -1000;
    lf.Weight = bold ? 700 : 400;
    lf.Italic = italic;
    lf.FaceName = U16(FTrueTypeFonts[size_t(AFamily)]);
    const std::unique_ptr<TPdfFontFace> face = FFontProvider->CreateFace(lf);
    return face ? PdfFontEmbedding(*face) : pfeSubset;
  };
  const TPdfFontEmbedding own = embeddingOf(AIndex);
  int32_t chosen = AIndex;
  if (own == pfeRestricted || own == pfeBitmapOnly) {
    std::vector<std::string> candidates;
    for (const TPdfFallbackFace& f : FFontProvider->GetSubstituteFaces(FTrueTypeFonts[size_t(AIndex)], bold ? 700 : 400,
                                                                       italic))
      candidates.push_back(f.Family);
    // The fallback font comes last, so it is tried only after the provider's own suggestions for
    // this family and style.
    if (FFontFallBackIndex >= 0) candidates.push_back(FTrueTypeFonts[size_t(FFontFallBackIndex)]);
    chosen = -1;
    for (const std::string& c : candidates) {
      const int32_t i = GetTrueTypeFontIndex(c);
      // Skips candidates that are not in the document's font list, and the refused font itself.
      if (i < 0 || i == AIndex) continue;
      const TPdfFontEmbedding e = embeddingOf(i);
      if (e == pfeSubset || e == pfeWhole) {
        chosen = i;
        break;
      }
    }
    const std::u16string family = U16(FTrueTypeFonts[size_t(AIndex)]);
    // The exception leaves before the cache is written, so a later call for this font searches
    // again and throws again if nothing has changed.
    if (chosen < 0)
      throw EPdfInvalidOperation(u"PDF/A-1 needs every font embedded, but font \"" + family + u"\" may not be (" +
                                 PdfFontEmbeddingReason(own) + u") and no other installed font may be either");
    AddWarning(u"Font \"" + family + u"\" is not embedded: " + PdfFontEmbeddingReason(own) +
               u"; PDF/A needs every font embedded, so its text is drawn in \"" +
               U16(FTrueTypeFonts[size_t(chosen)]) + u"\"");
  }
  FEmbeddableIndex.emplace(key, chosen);
  return chosen;
}

// Builds the base font name from the family and a style suffix: "Times New Roman" in bold gives
// "TimesNewRoman,Bold". The result is empty when no printable ASCII character is left.
std::string TPdfDocument::TTFFontPostcriptName(int32_t AFontIndex, TPdfFontStyles AStyle, TPdfFont* AFont)
{
  std::string family;
  if (AFontIndex >= 0 && AFontIndex < int32_t(FTrueTypeFonts.size())) family = FTrueTypeFonts[size_t(AFontIndex)];
  bool ascii = true;
  for (char c : family) ascii = ascii && uint8_t(c) <= 126;
  std::string source = family;
  if (!ascii) {
    // A family name outside ASCII cannot serve directly, so the PostScript name in the font's name
    // table takes its place. Without a face or such a name, source stays empty.
    source.clear();
    auto* ttf = AFont ? AFont->AsTrueType() : nullptr;
    std::string table;
    if (ttf && ttf->GetFace() && ttf->GetFace()->GetFontData(kTagName, table)) source = PostScriptNameOf(table);
  }
  std::string name;
  for (char c : source)
    if (c >= '!' && c <= '~') name += c;
  // Returned before the suffix is added, so the caller can tell that there is no name and make one
  // up.
  if (name.empty()) return name;
  const bool bold = AStyle & PdfStyle(pfsBold), italic = AStyle & PdfStyle(pfsItalic);
  if (bold && italic)
    name += ",BoldItalic";
  else if (italic)
    name += ",Italic";
  else if (bold)
    name += ",Bold";
  return name;
}

// Finds a font's position in its collection file by name. On failure AIndex is left untouched, so
// the caller's value survives.
bool FontCollectionIndex(std::string_view AName, int32_t& AIndex, int32_t ACount)
{
  // The row number is the index inside the collection. Names are in lower case, in English and as
  // UTF-8 in their own script. A row must end with a null pointer, which stops the search, and so
  // has room for 15 names.
  static const char* const rows[4][16] = {
      {"batang", "\xEB\xB0\x94\xED\x83\x95", "cambria", "gulim", "\xEA\xB5\xB4\xEB\xA6\xBC", "mingliu",
       "\xE7\xB4\xB0\xE6\x98\x8E\xE9\xAB\x94", "mingliu-extb", "\xE7\xB4\xB0\xE6\x98\x8E\xE9\xAB\x94-extb",
       "ms gothic", "\xEF\xBC\xAD\xEF\xBC\xB3 \xE3\x82\xB4\xE3\x82\xB7\xE3\x83\x83\xE3\x82\xAF", "ms mincho",
       "\xEF\xBC\xAD\xEF\xBC\xB3 \xE6\x98\x8E\xE6\x9C\x9D", "simsun", "\xE5\xAE\x8B\xE4\xBD\x93", nullptr},
      {"batangche", "\xEB\xB0\x94\xED\x83\x95\xEC\xB2\xB4", "cambria math", "gulimche",
       "\xEA\xB5\xB4\xEB\xA6\xBC\xEC\xB2\xB4", "pmingliu", "\xE6\x96\xB0\xE7\xB4\xB0\xE6\x98\x8E\xE9\xAB\x94",
       "pmingliu-extb", "\xE6\x96\xB0\xE7\xB4\xB0\xE6\x98\x8E\xE9\xAB\x94-extb", "ms pgothic",
       "\xEF\xBC\xAD\xEF\xBC\xB3 \xEF\xBC\xB0\xE3\x82\xB4\xE3\x82\xB7\xE3\x83\x83\xE3\x82\xAF", "ms pmincho",
       "\xEF\xBC\xAD\xEF\xBC\xB3 \xEF\xBC\xB0\xE6\x98\x8E\xE6\x9C\x9D", "nsimsun",
       "\xE6\x96\xB0\xE5\xAE\x8B\xE4\xBD\x93", nullptr},
      {"gungsuh", "\xEA\xB6\x81\xEC\x84\x9C", "dotum", "\xEB\x8F\x8B\xEC\x9B\x80", "mingliu_hkscs",
       "\xE7\xB4\xB0\xE6\x98\x8E\xE9\xAB\x94_hkscs", "mingliu_hkscs-extb",
       "\xE7\xB4\xB0\xE6\x98\x8E\xE9\xAB\x94-extb_hkscs", "ms ui gothic", nullptr},
      {"gungsuhche", "\xEA\xB6\x81\xEC\x84\x9C\xEC\xB2\xB4", "dotumche", "\xEB\x8F\x8B\xEC\x9B\x80\xEC\xB2\xB4",
       nullptr},
  };
  std::string lower(AName);
  // Only ASCII letters are lowered. The bytes of UTF-8 names lie outside that range and pass
  // through unchanged.
  for (char& c : lower)
    if (c >= 'A' && c <= 'Z') c = char(c + 32);
  for (int32_t index = 0; index < 4; ++index)
    for (const char* const* n = rows[index]; *n; ++n)
      if (lower == *n) {
        // A known name is still refused when the collection has too few fonts: "MS PGothic" is in
        // row 1, so it fails with an ACount of 1.
        if (index >= ACount) return false;
        AIndex = index;
        return true;
      }
  return false;
}
