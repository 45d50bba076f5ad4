// The RTF writer's frame: primitives with their escaping, the two passes,
// header, font, colour and style tables, list tables, headers and footers.
#include "QEL/formats/QELWriteRTF.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>

#include "Platform/CodePage.h"
#include "Platform/Streams.h"
#include "QEL/document/QELLogDocEditor.h"
#include "QEL/document/QELLogPara.h"
#include "QEL/document/QELLogParas.h"
#include "QEL/foundation/QELCHP.h"
#include "QEL/foundation/QELDOP.h"
#include "QEL/foundation/QELDefs.h"
#include "QEL/foundation/QELFields.h"
#include "QEL/foundation/QELGraphics.h"
#include "QEL/foundation/QELNumbering.h"
#include "QEL/foundation/QELPAP.h"
#include "QEL/foundation/QELRootData.h"
#include "QEL/foundation/QELSEP.h"
#include "QEL/foundation/QELStyles.h"
#include "QEL/foundation/QELTAP.h"
#include "QEL/foundation/QELTabsBorders.h"

namespace {

// Round half to even into a 64-bit integer; NaN gives 0 and values beyond
// the range are clamped, so no conversion is ever undefined.
int64_t RoundI64(double AValue)
{
  if (std::isnan(AValue)) return 0;
  const double r = std::nearbyint(AValue);
  if (r >= 9.0e18) return int64_t(9000000000000000000LL);
  if (r <= -9.0e18) return -int64_t(9000000000000000000LL);
  return int64_t(r);
}

// The output is flushed to the stream in pieces of about this size.
constexpr size_t kFlushSize = 1 << 16;

// A name inside a table entry ends at ';': a name holding one keeps it as
// a hex escape.
std::string EscapeTableName(std::u16string_view AName)
{
  std::string s = TQELWriteRTF::EscapeUC(AName);
  std::string out;
  out.reserve(s.size());
  for (char c : s) {
    if (c == ';') out += "\\'3b";
    else out += c;
  }
  return out;
}

// The Windows-1252 byte of a code unit of 128 or more; -1 when the page
// has none.
int Cp1252Byte(char16_t AChar)
{
  if (AChar >= 0xA0 && AChar <= 0xFF) return int(AChar);
  static constexpr char16_t kHigh[32] = {
      0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
      0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
      0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};
  for (int i = 0; i < 32; ++i)
    if (kHigh[i] != 0 && kHigh[i] == AChar) return 0x80 + i;
  return -1;
}

// Appends S with the escaping EscapeUC describes, a block of code units at
// a time through a local buffer.
void AppendEscapedUC(std::string& AOut, std::u16string_view S)
{
  static const char kHex[] = "0123456789abcdef";
  constexpr size_t kBlock = 256;
  constexpr size_t kMaxPerUnit = 13;  // \u-32768 and \'hh
  char buf[kBlock * kMaxPerUnit];
  for (size_t from = 0; from < S.size(); from += kBlock) {
    const size_t to = std::min(S.size(), from + kBlock);
    char* p = buf;
    for (size_t i = from; i < to; ++i) {
      const char16_t u = S[i];
      if (u == u'\\' || u == u'{' || u == u'}') {
        *p++ = '\\';
        *p++ = char(u);
      } else if (u == u'\u2011' || u == u'\u00AD') {
        // The non-breaking and the optional hyphen have control symbols.
        *p++ = '\\';
        *p++ = u == u'\u2011' ? '_' : '-';
      } else if (u < 128) {
        *p++ = char(u);
      } else {
        const int32_t v = u > 32767 ? int32_t(u) - 65536 : int32_t(u);
        *p++ = '\\';
        *p++ = 'u';
        p = std::to_chars(p, p + 6, v).ptr;
        *p++ = ' ';
        // The fallback a reader without Unicode shows: the character's byte
        // in the declared page (Windows-1252), else a question mark.
        const int fb = Cp1252Byte(u);
        if (fb < 0) {
          *p++ = '?';
        } else {
          *p++ = '\\';
          *p++ = '\'';
          *p++ = kHex[fb >> 4];
          *p++ = kHex[fb & 15];
        }
      }
    }
    AOut.append(buf, size_t(p - buf));
  }
}

// The RTF codes of the WordprocessingML formats from koreanDigital on, in
// that list's order (koreanDigital ... thaiCounting); the formats before
// it have the code of their position.
constexpr int32_t kRtfNfcFromKorean[] = {41, 42, 43, 44, 56, 58, 59, 255, 57, 45,
                                         47, 46, 48, 49, 50, 51, 52, 53, 54, 55};
constexpr int32_t kRtfFirstKoreanFormat = 40;

// A list level's text as the two groups RTF keeps it in: "%n" of the
// level text stands for the number of level n (a placeholder byte n - 1 in
// \leveltext, its position in \levelnumbers), every other character for
// itself (";" as a hex escape: the group ends at one). False when the text
// holds nothing or more characters than the length byte counts.
bool RtfLevelText(std::u16string_view AText, std::string& ALevelText, std::string& ALevelNumbers)
{
  static const char kHex[] = "0123456789abcdef";
  auto hexByte = [](size_t AValue) { return std::string("\\'") + kHex[(AValue >> 4) & 15] + kHex[AValue & 15]; };
  std::string body, numbers;
  size_t count = 0;
  for (size_t i = 0; i < AText.size(); ++i) {
    const char16_t c = AText[i];
    if (c == u'%' && i + 1 < AText.size() && AText[i + 1] >= u'1' && AText[i + 1] <= u'9') {
      body += hexByte(size_t(AText[i + 1] - u'1'));
      numbers += hexByte(count + 1);
      ++i;
    } else if (c == u';') {
      body += "\\'3b";
    } else {
      AppendEscapedUC(body, AText.substr(i, 1));
    }
    ++count;
  }
  if (count == 0 || count > 255) return false;
  ALevelText = "{\\leveltext" + hexByte(count) + body + ";}";
  ALevelNumbers = "{\\levelnumbers" + numbers + ";";
  return true;
}

}  // namespace

int64_t EMU(double x) { return RoundI64(x * 12700.0); }

TQELWriteRTF::TQELWriteRTF(TQELLogDocEditor* ADoc) : FDoc(ADoc) {}

TQELWriteRTF::~TQELWriteRTF() = default;

// ---- Escaping -------------------------------------------------------------------------

int32_t QELRtfLevelNfc(int32_t AFormat)
{
  if (AFormat < 0 || AFormat > int32_t(anstxThaiCounting)) return 0;
  if (AFormat < kRtfFirstKoreanFormat) return AFormat;
  return kRtfNfcFromKorean[AFormat - kRtfFirstKoreanFormat];
}

int32_t QELRtfFormatOfNfc(int32_t ANfc)
{
  if (ANfc >= 0 && ANfc < kRtfFirstKoreanFormat) return ANfc;
  for (size_t i = 0; i < std::size(kRtfNfcFromKorean); ++i)
    if (kRtfNfcFromKorean[i] == ANfc) return kRtfFirstKoreanFormat + int32_t(i);
  return -1;
}

std::string TQELWriteRTF::EscapeUC(std::u16string_view S)
{
  std::string out;
  out.reserve(S.size());
  AppendEscapedUC(out, S);
  return out;
}

std::string TQELWriteRTF::QuoteFieldArg(std::u16string_view S)
{
  std::u16string q;
  q.reserve(S.size() + 2);
  q += u'"';
  for (char16_t u : S) {
    if (u == u'"' || u == u'\\') q += u'\\';
    q += u;
  }
  q += u'"';
  return EscapeUC(q);
}

// ---- Primitives -----------------------------------------------------------------------

void TQELWriteRTF::WStr(std::string_view S)
{
  FBuffer.append(S);
  if (FBuffer.size() >= kFlushSize) FlushBuffer();
}

void TQELWriteRTF::FlushBuffer()
{
  if (FInBody) {
    FBodyBytes += FBuffer.size();
    FBody.push_back(std::move(FBuffer));
    FBuffer = std::string();
    FBuffer.reserve(kFlushSize + kFlushSize / 4);
  } else if (FStream && !FBuffer.empty()) {
    FStream->WriteBuffer(FBuffer.data(), int64_t(FBuffer.size()));
    FBuffer.clear();
  }
}

void TQELWriteRTF::WProp(std::string_view AName)
{
  WStr("\\");
  WStr(AName);
}

void TQELWriteRTF::WProp(std::string_view AName, int64_t AValue)
{
  char num[24];
  const auto r = std::to_chars(num, num + sizeof num, AValue);
  FBuffer += '\\';
  FBuffer.append(AName);
  WStr(std::string_view(num, size_t(r.ptr - num)));
}

void TQELWriteRTF::WProp(std::string_view AName, std::string_view AText)
{
  WProp(AName);
  WStr(AText);
}

void TQELWriteRTF::WPropIfGreater(std::string_view AName, int64_t A, int64_t B)
{
  if (A > B) WProp(AName, A);
}

void TQELWriteRTF::WPropTwips(std::string_view AName, double AValue) { WProp(AName, RoundI64(AValue * 20.0)); }

void TQELWriteRTF::WPropTwipsNZ(std::string_view AName, double AValue)
{
  if (AValue != 0) WPropTwips(AName, AValue);
}

void TQELWriteRTF::WPropPt(std::string_view AName, double AValue) { WProp(AName, RoundI64(AValue * 20.0)); }

void TQELWriteRTF::WBeginGroup() { WStr("{"); }

void TQELWriteRTF::WBeginGroup(std::string_view AName)
{
  WStr("{");
  WProp(AName);
}

void TQELWriteRTF::WBeginGroup(std::string_view AName, int64_t AValue)
{
  WStr("{");
  WProp(AName, AValue);
}

void TQELWriteRTF::WBeginGroup(std::string_view AName, std::string_view AText)
{
  WStr("{");
  WProp(AName, AText);
}

void TQELWriteRTF::WEndGroup(int32_t ACount)
{
  for (int32_t i = 0; i < ACount; ++i) WStr("}");
}

void TQELWriteRTF::WShpProp(std::string_view AName, std::string_view AValue)
{
  WStr("{\\sp {\\sn ");
  WStr(AName);
  WStr("}{\\sv ");
  WStr(AValue);
  WStr("}}");
}

void TQELWriteRTF::WShpProp(std::string_view AName, int64_t AValue) { WShpProp(AName, std::to_string(AValue)); }

void TQELWriteRTF::WShpPropNZ(std::string_view AName, int64_t AValue)
{
  if (AValue != 0) WShpProp(AName, AValue);
}

void TQELWriteRTF::WBeginShpProp(std::string_view AName, std::string_view AValue)
{
  WStr("{\\sp {\\sn ");
  WStr(AName);
  WStr("}{\\sv ");
  WStr(AValue);
}

void TQELWriteRTF::WBeginField(std::string_view AInstruction, std::string_view AArgument)
{
  WStr("{\\field{\\*\\fldinst ");
  WStr(AInstruction);
  WStr(" ");
  WStr(AArgument);
  WStr("}{\\fldrslt ");
}

void TQELWriteRTF::WChar(char C) { WStr(std::string_view(&C, 1)); }

void TQELWriteRTF::WHex(std::string_view ABytes)
{
  for (size_t from = 0; from < ABytes.size(); from += 4096) {
    const std::string_view part = ABytes.substr(from, 4096);
    const size_t at = FBuffer.size();
    FBuffer.resize(at + 2 * part.size());
    char* out = FBuffer.data() + at;
    for (size_t i = 0; i < part.size(); ++i, out += 2) {
      const std::string_view h = HexStrs255[uint8_t(part[i])];
      out[0] = h[0];
      out[1] = h[1];
    }
    WStr({});
  }
}

void TQELWriteRTF::WStrUC(std::u16string_view S)
{
  AppendEscapedUC(FBuffer, S);
  WStr({});
}

// ---- References into the tables --------------------------------------------------------

void TQELWriteRTF::WFontRef(const std::u16string& AName)
{
  if (FLastFontIndex < 0 || AName != FLastFont) {
    auto it = FFontIndex.find(AName);
    if (it == FFontIndex.end()) {
      if (FInBody) {
        TQELRtfGap gap;
        gap.Pos = FBodyBytes + FBuffer.size();
        gap.Kind = TQELRtfGap::gkFont;
        gap.Font = AName;
        FGaps.push_back(std::move(gap));
      } else {
        WProp("f", int64_t(0));
      }
      return;
    }
    // A number once given never changes: safe to keep.
    FLastFont = AName;
    FLastFontIndex = it->second;
  }
  WProp("f", int64_t(FLastFontIndex));
}

void TQELWriteRTF::WColorRef(std::string_view AWord, uint32_t AColor)
{
  // "Automatic" and black are the table's entry 0, now and later.
  const uint32_t rgb = AColor & 0x00FFFFFFu;
  if (AColor != 0xFF000000u && rgb != 0) {
    auto it = FColorIndex.find(rgb);
    if (it != FColorIndex.end()) {
      WProp(AWord, int64_t(it->second));
      return;
    }
    if (FInBody) {
      TQELRtfGap gap;
      gap.Pos = FBodyBytes + FBuffer.size();
      gap.Kind = TQELRtfGap::gkColor;
      gap.Word = AWord;
      gap.Color = AColor;
      FGaps.push_back(std::move(gap));
      return;
    }
  }
  WProp(AWord, int64_t(0));
}

void TQELWriteRTF::WShadingRef(uint32_t AColor)
{
  const uint32_t rgb = AColor & 0x00FFFFFFu;
  if (AColor == 0xFF000000u || rgb == 0) return;
  auto it = FColorIndex.find(rgb);
  if (it != FColorIndex.end()) {
    WProp("cbpat", int64_t(it->second));
  } else if (FInBody) {
    TQELRtfGap gap;
    gap.Pos = FBodyBytes + FBuffer.size();
    gap.Kind = TQELRtfGap::gkShading;
    gap.Color = AColor;
    FGaps.push_back(std::move(gap));
  }
}

void TQELWriteRTF::WGap(const TQELRtfGap& AGap)
{
  switch (AGap.Kind) {
    case TQELRtfGap::gkFont: WFontRef(AGap.Font); break;
    case TQELRtfGap::gkColor: WColorRef(AGap.Word, AGap.Color); break;
    case TQELRtfGap::gkShading: WShadingRef(AGap.Color); break;
  }
}

void TQELWriteRTF::WriteBody()
{
  // Every gap lies at or after the start of the piece it is filled into:
  // gaps at a piece's end come before the next piece.
  size_t g = 0;
  uint64_t start = 0;
  for (std::string& piece : FBody) {
    const uint64_t end = start + piece.size();
    size_t from = 0;
    for (; g < FGaps.size() && FGaps[g].Pos < end; ++g) {
      const size_t at = size_t(FGaps[g].Pos - start);
      WStr(std::string_view(piece).substr(from, at - from));
      WGap(FGaps[g]);
      from = at;
    }
    const std::string_view rest = std::string_view(piece).substr(from);
    if (rest.size() >= kFlushSize / 4) {
      // Large runs of bytes go straight on, not through the buffer.
      FlushBuffer();
      if (FStream) FStream->WriteBuffer(rest.data(), int64_t(rest.size()));
    } else {
      WStr(rest);
    }
    start = end;
    std::string().swap(piece);  // written: its memory goes back at once
  }
  for (; g < FGaps.size(); ++g) WGap(FGaps[g]);
  FBody.clear();
  FGaps.clear();
  FBodyBytes = 0;
}

// ---- Entry points ---------------------------------------------------------------------

void TQELWriteRTF::SaveToFile(const std::u16string& AFilename, TQELLogSelection* ASelection)
{
  TMemoryStream out;
  SaveToStream(out, ASelection);
  WriteFileAtomic(AFilename, out.AsString());
}

void TQELWriteRTF::SaveToStream(TStream& AStream, TQELLogSelection* ASelection)
{
  FStream = &AStream;
  FBuffer.clear();
  if (!ASelection) {
    DoMainDocument(FDoc->GetLogParas());
  } else {
    TQELLogParas copy(FDoc->GetParaManager(), FDoc);
    ASelection->CopyContent(&copy);
    DoMainDocument(&copy);
  }
  if (!FBuffer.empty()) AStream.WriteBuffer(FBuffer.data(), int64_t(FBuffer.size()));
  FBuffer.clear();
  FStream = nullptr;
}

// ---- Collecting -----------------------------------------------------------------------

void TQELWriteRTF::AddFont(const std::u16string& AName)
{
  // Runs mostly repeat the font just seen: no hashing then.
  if (FLastFontIndex >= 0 && AName == FLastFont) return;
  auto it = FFontIndex.find(AName);
  if (it == FFontIndex.end()) {
    it = FFontIndex.emplace(AName, int32_t(FFontTable.size())).first;
    FFontTable.push_back(AName);
  }
  FLastFont = AName;
  FLastFontIndex = it->second;
}

void TQELWriteRTF::AddColor(uint32_t AColor)
{
  // Black is the automatic entry; "automatic" itself is no colour.
  if (AColor == 0 || AColor == 0xFF000000u) return;
  AColor &= 0x00FFFFFFu;
  if (AColor == 0 || FColorIndex.count(AColor)) return;
  FColorTable.push_back(AColor);
  FColorIndex.emplace(AColor, int32_t(FColorTable.size()));
}

int32_t TQELWriteRTF::StyleIndex(const TQELStyle* AStyle) const
{
  auto it = FStyleIndex.find(AStyle);
  return it == FStyleIndex.end() ? -1 : it->second;
}

void TQELWriteRTF::CollectBorder(const TQELDocPropBorder* ABorder)
{
  if (ABorder && ABorder->FStyle > stbNone) AddColor(ABorder->FColor);
}

void TQELWriteRTF::CollectPAPX(const TQELPAPX* APAPX)
{
  if (!APAPX) return;
  AddColor(APAPX->GetColor());
  CollectBorder(APAPX->GetBorderLeft());
  CollectBorder(APAPX->GetBorderTop());
  CollectBorder(APAPX->GetBorderRight());
  CollectBorder(APAPX->GetBorderBottom());
  if (APAPX->FCHPX) CollectCHPX(APAPX->FCHPX.get());
}

void TQELWriteRTF::CollectCHPX(const TQELCHPX* ACHPX)
{
  if (!ACHPX) return;
  AddFont(ACHPX->GetFontName());
  AddColor(ACHPX->GetColor());
  AddColor(ACHPX->GetUnderlineColor());
}

void TQELWriteRTF::CollectTable(TQELTable* ATable, int32_t ADepth)
{
  if (TQELTAPX* t = ATable->GetTAPX()) {
    CollectBorder(t->GetBorderLeft());
    CollectBorder(t->GetBorderTop());
    CollectBorder(t->GetBorderRight());
    CollectBorder(t->GetBorderBottom());
    CollectBorder(t->GetBorderInsideVert());
    CollectBorder(t->GetBorderInsideHoriz());
  }
  for (int32_t r = 0; r < ATable->Count(); ++r) {
    TQELTableRow* row = ATable->GetRows(r);
    for (int32_t c = 0; c < row->Count(); ++c) {
      TQELTableCell* cell = row->GetCells(c);
      if (TQELTableCellProps* p = cell->GetProps()) {
        if (p->FBorders) {
          CollectBorder(p->FBorders->FLeft);
          CollectBorder(p->FBorders->FTop);
          CollectBorder(p->FBorders->FRight);
          CollectBorder(p->FBorders->FBottom);
        }
        CollectBorder(p->FBorderInsideH.get());
        CollectBorder(p->FBorderInsideV.get());
        CollectBorder(p->FBorderTl2br.get());
        CollectBorder(p->FBorderTr2bl.get());
      }
      CollectParas(cell->GetParas(), ADepth + 1);
    }
  }
}

void TQELWriteRTF::CollectPara(TQELLogPara* APara, TQELCHP* AMaster)
{
  TQELPAPX* papx = APara->GetPAPX();
  if (papx) {
    CollectPAPX(papx);
    if (papx->GetNumbering()) FHasNumbering = true;
  }
  for (int32_t r = 0; r < APara->Count(); ++r) {
    TQELCharRun* run = APara->GetItems(r);
    if (!run->GetCHPX()) continue;
    CollectCHPX(run->GetCHPX());
    // What DoCHPX will write: the fully resolved font of the run.
    TQELFontDataDoc fd;
    fd.Apply(AMaster);
    if (papx && papx->GetStyle()) fd.Apply(papx->GetStyle());
    if (papx && papx->FCHPX) fd.Apply(papx->FCHPX.get());
    fd.Apply(run->GetCHPX());
    AddFont(fd.FName);
    AddColor(fd.FColor);
    AddColor(fd.FULColor);
  }
}

void TQELWriteRTF::CollectParas(TQELLogParas* AParas, int32_t ADepth)
{
  if (!AParas) return;
  TQELCHP* master = FDoc->GetMasterCHP();
  for (int32_t i = 0; i < AParas->Count(); ++i) {
    TQELLogParaItem* item = AParas->GetItems(i);
    if (item->Type_() == alptTable) CollectTable(static_cast<TQELTable*>(item), ADepth);
    else CollectPara(static_cast<TQELLogPara*>(item), master);
  }
}

// ---- The document ---------------------------------------------------------------------

void TQELWriteRTF::DoMainDocument(TQELLogParas* AParas)
{
  FFontTable.clear();
  FFontIndex.clear();
  FColorTable.clear();
  FColorIndex.clear();
  FStyles.clear();
  FStyleIndex.clear();
  FHasNumbering = false;
  FTableLevel = 0;
  FInBody = false;
  FBody.clear();
  FBodyBytes = 0;
  FGaps.clear();
  FPicturesLeftOut.clear();
  FLinkTargets = std::make_unique<TQELLinkTargets>(FDoc->GetBookmarks(), FDoc->GetErrors());
  FLastFont.clear();
  FLastFontIndex = -1;
  // The words of the document's languages each run's \\plain is followed by
  // (the body is collected before the header is written): readers such as
  // LibreOffice take a paragraph's language from its text, not from
  // \\deflang. The complex-script language is the header's \\adeflang
  // alone: runs have none of their own, and a bare \\alang is taken by
  // LibreOffice as the run's Western language.
  FRunLang.clear();
  if (const TQELDOP* dop = FDoc->GetDOP()) {
    if (const uint32_t lang = LanguageTagLcid(dop->FDefaultLang)) FRunLang += "\\lang" + std::to_string(lang);
    if (const uint32_t fe = LanguageTagLcid(dop->FDefaultLangEastAsia)) FRunLang += "\\langfe" + std::to_string(fe);
  }

  if (TQELBookmarks* bms = FDoc->GetBookmarks()) bms->Reindex();
  TQELCHP* master = FDoc->GetMasterCHP();
  AddFont(master ? master->FFontName : std::u16string());
  // Style numbers are the sheet's order: known before anything is collected.
  TQELStyles* styles = FDoc->GetStyles();
  if (styles) {
    for (int32_t i = 0; i < styles->Count(); ++i) {
      TQELStyle* st = styles->GetStyle(i);
      FStyleIndex.emplace(st, int32_t(FStyles.size()));
      FStyles.push_back(st);
    }
  }

  // The body walk: collecting in the order of the document's content (a
  // selection's copy after the whole document), writing into memory. The
  // rest is collected after it, in this order: headers and footers,
  // styles, lists.
  if (AParas != FDoc->GetLogParas()) CollectParas(FDoc->GetLogParas(), 0);
  TStream* const stream = FStream;
  FlushBuffer();
  FStream = nullptr;
  FInBody = true;
  DoParas(AParas, false, true);
  FlushBuffer();
  FInBody = false;
  FStream = stream;

  const bool isMain = FDoc->GetType() == aldtMain;
  if (isMain) {
    for (TQELHeadersFooters* hf : {FDoc->GetHeaders(), FDoc->GetFooters()}) {
      if (!hf) continue;
      for (TQELLogDocEditor* ed : {hf->GetDefault(), hf->GetFirst(), hf->GetEven()})
        if (ed) CollectParas(ed->GetLogParas(), 0);
    }
  }
  if (styles) {
    for (TQELStyle* st : FStyles) {
      switch (st->Type_()) {
        case astPara: {
          auto* ps = static_cast<TQELParaStyle*>(st);
          CollectPAPX(ps->FPAPX.get());
          CollectCHPX(ps->FCHPX.get());
          break;
        }
        case astCharRun:
          CollectCHPX(static_cast<TQELCharStyle*>(st)->FCHPX.get());
          break;
        case astTable:
          CollectPAPX(static_cast<TQELTableStyle*>(st)->FPAPX.get());
          break;
        default:
          break;
      }
    }
  }
  if (TQELNumberings* nums = FDoc->GetNumberings()) {
    for (int32_t l = 0; l < nums->Count(); ++l) {
      TQELNumberingsList* list = nums->GetItems(l);
      for (int32_t v = 0; v < list->Count(); ++v) {
        TQELNumbering* lev = list->GetItems(v);
        CollectPAPX(lev->FPAPX.get());
        CollectCHPX(lev->FCHPX.get());
      }
    }
  }

  // Header and page.
  WStr("{\\rtf1\\fbidis\\ansi\\ansicpg1252\\uc1\\deff0\\fet2");
  // The document's languages: readers number ordinal and counting lists,
  // and hyphenate, in them (the runs say them too, see FRunLang).
  if (const TQELDOP* dop = FDoc->GetDOP()) {
    if (const uint32_t lang = LanguageTagLcid(dop->FDefaultLang)) WProp("deflang", int64_t(lang));
    if (const uint32_t fe = LanguageTagLcid(dop->FDefaultLangEastAsia)) WProp("deflangfe", int64_t(fe));
    if (const uint32_t bidi = LanguageTagLcid(dop->FDefaultLangBidi)) WProp("adeflang", int64_t(bidi));
  }
  if (TQELSEP* sep = FDoc->GetSEP()) {
    WPropTwips("paperw", sep->GetPageWidth());
    WPropTwips("paperh", sep->GetPageHeight());
    WPropTwips("margl", sep->GetMargLeft());
    WPropTwips("margt", sep->GetMargTop());
    WPropTwips("margr", sep->GetMargRight());
    WPropTwips("margb", sep->GetMargBottom());
  }
  // How the notes are numbered: said for a kind the document has notes of,
  // and where it is not the default.
  if (const TQELDOP* dop = isMain ? FDoc->GetDOP() : nullptr)
    for (const bool endnote : {false, true}) {
      const TQELNoteNumbering& n = dop->NoteNumbering(endnote);
      const TQELFootnotesList* notes = endnote ? FDoc->GetEndnotesList() : FDoc->GetFootnotesList();
      const TQELNoteNumbering byDefault = TQELNoteNumbering::Default(endnote);
      if (n == byDefault && !(notes && notes->Count() > 0)) continue;
      const std::string prefix = endnote ? "aftn" : "ftn";
      std::string_view format = "nar";
      switch (n.FFormat) {
        case anstxLowerLetter: format = "nalc"; break;
        case anstxUpperLetter: format = "nauc"; break;
        case anstxLowerRoman: format = "nrlc"; break;
        case anstxUpperRoman: format = "nruc"; break;
        case anstxChicago: format = "nchi"; break;
        default: break;
      }
      WProp(prefix + std::string(format));
      if (n.FStart != byDefault.FStart) WProp(prefix + "start", n.FStart);
      if (n.FRestart == anrEachSection) WProp(prefix + "restart");
      if (n.FRestart == anrEachPage && !endnote) WProp("ftnrstpg");
    }
  WStr("{\\*\\ftnsep\\pard\\plain\\chftnsep }");
  WStr("{\\*\\ftnsepc\\pard\\plain\\chftnsepc}");
  DoFontTable();
  DoColorTable();
  DoStyleSheet();
  WStr("{\\*\\generator Verso_2.00.49}");
  if (FHasNumbering) DoNumberings();
  if (isMain) DoHeadersFooters();
  WriteBody();
  WStr("}");
}

void TQELWriteRTF::DoFontTable()
{
  WStr("{\\fonttbl");
  for (size_t i = 0; i < FFontTable.size(); ++i) {
    WStr("{\\f" + std::to_string(i) + "\\fnil\\fcharset0 ");
    WStr(EscapeTableName(FFontTable[i]));
    WStr(";}");
  }
  WStr("}");
}

void TQELWriteRTF::DoColorTable()
{
  if (FColorTable.empty()) return;
  WStr("{\\colortbl;");
  for (uint32_t c : FColorTable) {
    WProp("red", int64_t((c >> 16) & 0xFF));
    WProp("green", int64_t((c >> 8) & 0xFF));
    WProp("blue", int64_t(c & 0xFF));
    WStr(";");
  }
  WStr("}");
}

void TQELWriteRTF::DoStyleSheet()
{
  if (FStyles.empty()) return;
  WStr("{\\stylesheet");
  for (size_t i = 0; i < FStyles.size(); ++i) {
    TQELStyle* st = FStyles[i];
    if (st->Type_() != astCharRun) continue;
    WStr("{\\*\\cs" + std::to_string(i) + " ");
    DoCHPX(nullptr, static_cast<TQELCharStyle*>(st)->FCHPX.get());
    WStr(" ");
    WStr(EscapeTableName(st->FName));
    WStr(";}");
  }
  WStr("}");
}

int32_t QELRtfLevelNfcOf(const TQELNumbering* ALevel)
{
  switch (ALevel->FStyle) {
    case anstNone: return 255;
    case anstBullet: return 23;
    // A decimal level counts in its WordprocessingML format when it has
    // one (ordinals, words, East Asian counting ...).
    case anstDecimal:
    case anstDecimalParen: return ALevel->FStyleEx == anstxNone ? 0 : QELRtfLevelNfc(ALevel->FStyleEx);
    case anstLowerRoman: return 2;
    case anstUpperRoman: return 1;
    case anstLowerLetter: return 4;
    case anstUpperLetter: return 3;
    // The parenthesis forms count as their plain forms; the level text
    // brings the parenthesis.
    case anstLowerLetterParen: return 4;
    default: return -1;
  }
}

int32_t QELRtfLevelJcOf(const TQELNumbering* ALevel)
{
  return ALevel->FAlign == zoptaCenter ? 1 : ALevel->FAlign == zoptaRight ? 2 : 0;
}

const TQELPicture* QELRtfLevelPicture(const TQELNumbering* ALevel)
{
  const TQELGraphicPicture* g = ALevel->FStyle == anstBullet ? ALevel->GetPicture() : nullptr;
  return g ? g->GetPicture() : nullptr;
}

void TQELWriteRTF::DoNumberings()
{
  TQELNumberings* nums = FDoc->GetNumberings();
  if (!nums) return;
  WStr("{\\*\\listtable");
  // The levels' picture bullets, each picture once, in the order
  // \levelpicture counts them.
  std::vector<const TQELPicture*> pictures;
  for (int32_t n = 0; n < nums->Count(); ++n)
    for (int32_t l = 0; l < nums->GetItems(n)->Count(); ++l) {
      TQELNumbering* lev = nums->GetItems(n)->GetItems(l);
      const TQELPicture* p = QELRtfLevelPicture(lev);
      if (p && std::find(pictures.begin(), pictures.end(), p) == pictures.end()) {
        if (pictures.empty()) WStr("{\\*\\listpicture");
        pictures.push_back(p);
        WStr("{\\*\\shppict");
        DoPicture(lev->GetPicture());
        WStr("}");
      }
    }
  if (!pictures.empty()) WStr("}");
  for (int32_t n = 0; n < nums->Count(); ++n) {
    TQELNumberingsList* list = nums->GetItems(n);
    WStr("{\\list");
    for (int32_t l = 0; l < list->Count(); ++l) {
      TQELNumbering* lev = list->GetItems(l);
      WStr("{\\listlevel");
      if (const int32_t nfc = QELRtfLevelNfcOf(lev); nfc >= 0) WProp("levelnfc", int64_t(nfc));
      if (const int32_t jc = QELRtfLevelJcOf(lev); jc != 0) WProp("leveljc", int64_t(jc));
      const TQELPAPX* lp = lev->FPAPX.get();
      const double left = lp ? lp->GetIndentLeft() : 0;
      const double first = lp ? lp->GetIndentFirstLine() : 0;
      const double hanging = lp ? lp->GetIndentHanging() : 0;
      WPropTwips("li", left);
      // A level keeps its hanging indent as a negative first-line indent,
      // as paragraphs do.
      WPropTwips("fi", hanging != 0 ? -hanging : first);
      WProp("jclisttab");
      WPropTwips("tx", left);
      WProp("levelstartat", lev->StartValue());
      const int32_t levelNo = l < 0 ? 0 : (l > 8 ? 8 : l);
      // The level's own text ("%1.%2." shows the numbers of levels 1 and 2,
      // a bullet its character) when it has one.
      std::string levelText, levelNumbers;
      const bool bulletText = lev->FStyle <= anstBullet && lev->FText.size() == 1 && lev->FText[0] != u'%';
      if (const TQELPicture* p = QELRtfLevelPicture(lev)) {
        // The picture bullet, and a plain bullet for readers without
        // pictures: never the character its level text names in a symbol
        // font.
        WProp("levelpicture", int64_t(std::find(pictures.begin(), pictures.end(), p) - pictures.begin()));
        WStr("{\\leveltext\\'01\\u8226 ?;}");
        WStr("{\\levelnumbers;");
      } else if ((lev->FStyle > anstBullet || bulletText) && RtfLevelText(lev->FText, levelText, levelNumbers)) {
        WStr(levelText);
        WStr(levelNumbers);
      } else if (lev->FStyle > anstBullet) {
        // Number placeholder of this level, then its punctuation.
        const char* punct = (lev->FStyle == anstDecimalParen || lev->FStyle == anstLowerLetterParen) ? ")" : ".";
        WStr("{\\leveltext\\'02\\'0" + std::to_string(levelNo) + punct + ";}");
        WStr("{\\levelnumbers\\'01;");
      } else if (lev->FStyle == anstNone) {
        // No number and no bullet: an empty text.
        WStr("{\\leveltext\\'00;}");
        WStr("{\\levelnumbers;");
      } else {
        WStr("{\\leveltext\\'01\\u183 \\'b7;}");
        WStr("{\\levelnumbers;");
      }
      WStr("}");
      DoCHPX(lev->FPAPX.get(), lev->FCHPX.get());
      WStr("}");
    }
    WProp("listid", int64_t(QELRtfListIdBase) + n);
    WStr("}");
  }
  WStr("}");
  WStr("{\\*\\listoverridetable");
  for (int32_t n = 0; n < nums->Count(); ++n) {
    WStr("{\\listoverride");
    WProp("listid", int64_t(QELRtfListIdBase) + n);
    WProp("listoverridecount", int64_t(0));
    WProp("ls", int64_t(n) + 1);
    WStr("}");
  }
  WStr("}");
}

void TQELWriteRTF::DoHeadersFooters()
{
  struct Kind {
    TQELHeadersFooters* Set;
    const char* First;
    const char* Default;
    const char* Even;
  };
  for (const Kind& k : {Kind{FDoc->GetHeaders(), "headerf", "header", "headerl"},
                        Kind{FDoc->GetFooters(), "footerf", "footer", "footerl"}}) {
    if (!k.Set) continue;
    // \titlepg and \facingp are section and document properties: written
    // before the group so that a reader keeps them after the group ends.
    if (TQELLogDocEditor* ed = k.Set->GetFirst()) {
      WStr("\\titlepg {\\");
      WStr(k.First);
      WStr(" ");
      DoParas(ed->GetLogParas(), false);
      WStr("}");
    }
    if (TQELLogDocEditor* ed = k.Set->GetDefault()) {
      WStr("{\\");
      WStr(k.Default);
      WStr(" ");
      DoParas(ed->GetLogParas(), false);
      WStr("}");
    }
    if (TQELLogDocEditor* ed = k.Set->GetEven()) {
      WStr("\\facingp {\\");
      WStr(k.Even);
      WStr(" ");
      DoParas(ed->GetLogParas(), false);
      WStr("}");
    }
  }
}
