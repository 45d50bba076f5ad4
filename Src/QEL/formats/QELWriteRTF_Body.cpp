// The RTF writer's body: paragraphs with list text, tabs, frames and
// paragraph properties; runs with character properties; hyperlink and
// simple fields, bookmarks, notes; pictures, shapes and text boxes; tables,
// nested ones with the nesting syntax every reader understands.
#include "QEL/formats/QELWriteRTF.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <numbers>
#include <span>
#include <vector>

#include "Platform/QELLimits.h"
#include "Platform/Streams.h"
#include "QEL/document/QELLogDocEditor.h"
#include "QEL/document/QELLogPara.h"
#include "QEL/document/QELLogParas.h"
#include "QEL/foundation/QELCHP.h"
#include "QEL/foundation/QELErrors.h"
#include "QEL/foundation/QELFields.h"
#include "QEL/foundation/QELFramework.h"
#include "QEL/foundation/QELGraphics.h"
#include "QEL/foundation/QELNumbering.h"
#include "QEL/foundation/QELPAP.h"
#include "QEL/foundation/QELRootData.h"
#include "QEL/foundation/QELSEP.h"
#include "QEL/foundation/QELStyles.h"
#include "QEL/foundation/QELTAP.h"
#include "QEL/foundation/QELTabsBorders.h"
#include "QEL/layout/QELBarcodePicture.h"

namespace {

int64_t RoundTw(double AValue)
{
  if (std::isnan(AValue)) return 0;
  const double r = std::nearbyint(AValue);
  if (r >= 9.0e18) return int64_t(9000000000000000000LL);
  if (r <= -9.0e18) return -int64_t(9000000000000000000LL);
  return int64_t(r);
}

const char* BorderStyleWord(TST_Border AStyle)
{
  switch (AStyle) {
    case stbNil:
    case stbNone: return nullptr;
    case stbSingle: return "brdrs";
    case stbThick: return "brdrth";
    case stbDouble: return "brdrdb";
    case stbDotted: return "brdrdot";
    case stbDashed: return "brdrdash";
    case stbDotDash: return "brdrdashd";
    case stbDotDotDash: return "brdrdashdd";
    case stbTriple: return "brdrtriple";
    case stbThinThickSmallGap: return "brdrthtnsg";
    case stbThickThinSmallGap: return "brdrtnthsg";
    case stbThinThickThinSmallGap: return "brdrtnthtnsg";
    case stbThinThickMediumGap: return "brdrthtnmg";
    case stbThickThinMediumGap: return "brdrtnthmg";
    case stbThinThickThinMediumGap: return "brdrtnthtnmg";
    case stbThinThickLargeGap: return "brdrthtnlg";
    case stbThickThinLargeGap: return "brdrtnthlg";
    case stbThinThickThinLargeGap: return "brdrtnthtnlg";
    case stbWave: return "brdrwavy";
    case stbDoubleWave: return "brdrwavydb";
    case stbDashSmallGap: return "brdrdashsm";
    case stbOutset: return "brdroutset";
    case stbInset: return "brdrinset";
    default: return "brdrs";
  }
}

const char* UnderlineWord(TQELChpUnderline AUnderline)
{
  switch (AUnderline) {
    case zocuNone: return nullptr;
    case zocuSingle: return "ul";
    case zocuWords: return "ulw";
    case zocuDouble: return "uldb";
    case zocuThick: return "ulth";
    case zocuDotted: return "uld";
    case zocuDottedHeavy: return "ulthd";
    case zocuDash: return "uldash";
    case zocuDashedHeavy: return "ulthdash";
    case zocuDashLong: return "ulldash";
    case zocuDashLongHeavy: return "ulthldash";
    case zocuDotDash: return "uldashd";
    case zocuDashDotHeavy: return "ulthdashd";
    case zocuDotDotDash: return "uldashdd";
    case zocuDashDotDotHeavy: return "ulthdashdd";
    case zocuWave: return "ulwave";
    case zocuWavyHeavy: return "ulhwave";
    case zocuWavyDouble: return "ululdbwave";
    default: return "ul";
  }
}

// The word that names a picture's kind; nil for the kinds RTF names none
// of (a BMP file, GIF and TIFF go as PNG where they can).
const char* PictTypeWord(TQELPictureType AType)
{
  switch (AType) {
    case aptJPG: return "jpegblip";
    case aptPNG: return "pngblip";
    case aptEMF: return "emfblip";
    case aptWMF: return "wmetafile8";
    default: return nullptr;
  }
}

// The bytes of a picture as RTF holds them, with the word of their kind:
// what the bytes are decides, never the type the model was told. A
// metafile goes without its placeable header, which RTF does not hold (a
// header before bytes that are no metafile makes no metafile); a picture
// of a kind RTF does not name goes as PNG when it has a bitmap to make one
// from. The bitmap is asked for only then (AGetBitmap may decode the
// picture). False, Word nil, for a picture RTF cannot hold: other readers
// (LibreOffice) refuse a whole file for one \pict whose bytes they cannot
// read, so such a picture is left out.
struct TRtfPictData {
  const char* Word = nullptr;
  std::string_view Bytes;
  TMemoryStream Png;
};

// The word of the kind RTF names the picture's bytes by, and the bytes RTF
// holds (a metafile's without its placeable header); nil for bytes of
// another kind.
const char* RtfPictWord(const TMemoryStream& AData, std::string_view& ABytes)
{
  const std::vector<uint8_t>& bytes = AData.Bytes();
  ABytes = std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  TQELPictureType kind = PictureTypeFromBytes(bytes);
  if (kind == aptWMF && bytes.size() > 22 && bytes[0] == 0xD7 && bytes[1] == 0xCD) {
    ABytes.remove_prefix(22);
    if (PictureTypeFromBytes(std::span<const uint8_t>(bytes).subspan(22)) != aptWMF) kind = aptUnknown;
  }
  return PictTypeWord(kind);
}

bool RtfPictData(const TMemoryStream& AData, const std::function<TQELBitmap*()>& AGetBitmap, TRtfPictData& AOut)
{
  AOut.Word = RtfPictWord(AData, AOut.Bytes);
  if (AOut.Word) return true;
  TQELBitmap* ABitmap = AGetBitmap();
  if (!ABitmap || ABitmap->GetPixWidth() <= 0 || ABitmap->GetPixHeight() <= 0) return false;
  try {
    ABitmap->SaveToStream(AOut.Png, aptPNG);
  } catch (const QELException&) {
    AOut.Png.Clear();
    return false;
  }
  const std::vector<uint8_t>& png = AOut.Png.Bytes();
  AOut.Word = "pngblip";
  AOut.Bytes = std::string_view(reinterpret_cast<const char*>(png.data()), png.size());
  return true;
}

// The picture a picture graphic shows (a barcode's own image, made here
// and held by AHold), as RtfPictData gives it; a picture decoded only to
// make its PNG is let go again. Nil picture or false: nothing to write.
TQELPicture* RtfGraphicPictData(TQELGraphicPicture* AGraphic, std::shared_ptr<TQELPicture>& AHold, TRtfPictData& AOut)
{
  // A barcode's canvas holds no painting of it: it gets an image of its own.
  AHold = QELBarcodePicture(AGraphic);
  TQELPicture* pic = AHold ? AHold.get() : AGraphic->GetPicture();
  if (!pic) return nullptr;
  AGraphic->BeforeSave();
  auto* bmp = dynamic_cast<TQELPictureBMP*>(pic);
  const bool decoded = bmp && bmp->IsDecoded();
  const bool held = RtfPictData(pic->GetOrigData(), [bmp] { return bmp ? bmp->GetBitmap() : nullptr; }, AOut);
  if (bmp && !decoded && bmp->IsDecoded()) bmp->ReleaseBitmap();
  return held ? pic : nullptr;
}

// Whether RTF can hold the picture a picture graphic shows, told without
// decoding it: bytes of a kind RTF names, or a bitmap whose header gives
// its size (a barcode always).
bool RtfGraphicPictHeld(TQELGraphicPicture* AGraphic)
{
  if (AGraphic->Type_() == agtBarcode) return true;
  TQELPicture* pic = AGraphic->GetPicture();
  std::string_view bytes;
  return pic && (RtfPictWord(pic->GetOrigData(), bytes) ||
                 (pic->IsBitmap() && pic->GetWidth() > 0 && pic->GetHeight() > 0));
}

// Run AIndex of the paragraph's logical order (AOrder: the paragraph's
// LogicalRunOrder when it holds its runs in visual order, else empty).
TQELCharRun* RtfRunAt(const TQELLogPara* APara, int32_t AIndex, const std::vector<int32_t>& AOrder)
{
  return APara->GetItems(AOrder.empty() ? AIndex : AOrder[size_t(AIndex)]);
}

// The run is one of those a hyperlink field encloses.
TQELHyperlink* HyperlinkOf(TQELCharRun* ARun)
{
  if (ARun->Type_() != acrtHyperlink) return nullptr;
  return static_cast<TQELCharRunHyperlink*>(ARun)->GetHyperlink();
}

// The complex field a run marks (its begin, separator or end), nil for
// any other run.
TQELCharRunLinked* RtfComplexMark(TQELCharRun* ARun)
{
  auto* mark = ARun->Type_() == acrtLinked ? static_cast<TQELCharRunLinked*>(ARun) : nullptr;
  return mark && mark->GetLinkedType() == acrltComplexField ? mark : nullptr;
}

// Whether the complex field begun at run AIndex ends in the same paragraph
// with no hyperlink run on the way: then it is written as a field group
// whose braces close inside the paragraph and the hyperlink fields.
bool RtfFieldInPara(const TQELLogPara* APara, int32_t AIndex, const std::vector<int32_t>& AOrder)
{
  TQELCharRunLinked* last = RtfComplexMark(RtfRunAt(APara, AIndex, AOrder));
  for (int32_t guard = 0; last && last->GetLinkedNext() && guard < 1000000; ++guard) last = last->GetLinkedNext();
  for (int32_t i = AIndex + 1; last && i < APara->Count(); ++i) {
    TQELCharRun* run = RtfRunAt(APara, i, AOrder);
    if (run == last) return true;
    if (HyperlinkOf(run)) return false;
  }
  return false;
}

}  // namespace

// ---- Containers and paragraphs ----------------------------------------------------------

void TQELWriteRTF::DoParas(TQELLogParas* AParas, bool AInTable, bool ACollect)
{
  if (!AParas) return;
  TQELCHP* master = ACollect ? FDoc->GetMasterCHP() : nullptr;
  const int32_t n = AParas->Count();
  // Outside tables every item but the last ends with \par (the last one
  // too when it carries its paragraph mark, as the last paragraph of a
  // selection that took the mark in does); in a cell the last paragraph
  // ends with the cell mark instead.
  auto writePara = [&](TQELLogPara* APara, bool ALast) {
    if (ACollect) CollectPara(APara, master);
    DoPara(APara);
    if (AInTable ? !ALast : (APara->FPilcrow || !ALast)) WProp("par");
  };
  for (int32_t i = 0; i < n; ++i) {
    TQELLogParaItem* item = AParas->GetItems(i);
    if (item->Type_() != alptTable) {
      writePara(static_cast<TQELLogPara*>(item), i == n - 1);
      continue;
    }
    auto* table = static_cast<TQELTable*>(item);
    if (FTableLevel < QELLimit(TQELLimit::RtfTableDepth)) {
      if (ACollect) CollectTable(table, 0);
      DoTable(table);
      continue;
    }
    // Nested deeper than the reader keeps: the table's paragraphs stand in
    // the cell around it.
    const std::vector<TQELLogPara*> flat = QELTableParasFlat(table);
    for (size_t k = 0; k < flat.size(); ++k) writePara(flat[k], i == n - 1 && k + 1 == flat.size());
  }
}

void TQELWriteRTF::DoPara(TQELLogPara* APara)
{
  if (TQELSEP* sep = APara->GetSEP()) {
    WProp("sectd");
    if (sep->FCols && sep->FCols->Count() > 1) {
      WProp("cols", int64_t(sep->FCols->Count()));
      WPropTwips("colsx", sep->FCols->AverageColSpace());
    }
  }
  WProp("pard");
  if (FTableLevel > 0) {
    WProp("intbl");
    if (FTableLevel > 1) WProp("itap", int64_t(FTableLevel));
  }
  TQELPAPX* papx = APara->GetPAPX();
  if (TQELNumberingBase* nb = papx ? papx->GetNumbering() : nullptr) {
    WStr("{\\listtext\\pard\\plain ");
    WStrUC(APara->FNumbText);
    WStr("\\tab}");
    auto* num = dynamic_cast<TQELNumbering*>(nb);
    const int32_t listPos = num && num->FNumList ? num->FNumList->Index() : 0;
    WProp("ls", int64_t(listPos) + 1);
    WProp("ilvl", int64_t(num ? num->FLevel : 0));
  }
  if (TQELTabStops* tabs = APara->GetTabStops()) {
    for (int32_t i = 0; i < tabs->Count(); ++i) {
      const TQELTabStop* t = tabs->GetItems(i);
      if (t->FAlignment == atsaClear) continue;  // RTF states stops only
      switch (t->FAlignment) {
        case atsaCenter: WProp("tqc"); break;
        case atsaRight: WProp("tqr"); break;
        case atsaDecimal: WProp("tqdec"); break;
        default: break;
      }
      switch (t->FLeader) {
        case atslDot: WProp("tldot"); break;
        case atslHyphen: WProp("tlhyph"); break;
        case atslUnderscore: WProp("tlul"); break;
        case atslHeavy: WProp("tlth"); break;
        case atslMiddleDot: WProp("tlmdot"); break;
        default: break;
      }
      WPropTwips("tx", t->FPosition);
    }
  }
  if (TQELParaFrame* frame = APara->GetFrame()) DoFrame(frame);
  DoPAPX(APara);

  // Runs in their logical order (a right-to-left body holds them in visual
  // order); hyperlink runs of one target share one field.
  std::vector<int32_t> order;
  if (APara->Count() > 1 && APara->RunsInVisualOrder()) APara->LogicalRunOrder(order);
  TQELHyperlink* openLink = nullptr;
  std::vector<TRtfOpenField> openFields;
  for (int32_t i = 0; i < APara->Count(); ++i) {
    TQELCharRun* run = RtfRunAt(APara, i, order);
    TQELHyperlink* link = HyperlinkOf(run);
    // A link to a bookmark the document lacks is its runs alone.
    std::u16string anchor;
    if (link && link->FType == ahtBookmark && FLinkTargets && (anchor = FLinkTargets->Target(link->FAddress)).empty())
      link = nullptr;
    if (openLink && link != openLink) {
      WStr("}}");
      openLink = nullptr;
    }
    if (link && !openLink) {
      std::string arg;
      if (link->FType == ahtBookmark) arg = "\\\\l " + QuoteFieldArg(anchor);
      else arg = QuoteFieldArg(link->FAddress);
      WBeginField("HYPERLINK", arg);
      openLink = link;
    }
    if (run->Type_() == acrtSimpleField) {
      i = DoSimpleField(APara, i, order);
      continue;
    }
    if (TQELCharRunLinked* mark = RtfComplexMark(run)) {
      DoComplexMark(APara, i, order, mark, openFields);
      continue;
    }
    DoCharRun(APara, run);
  }
  if (openLink) WStr("}}");

  if (TQELGraphicObjList* graphics = APara->GetGraphics()) {
    for (int32_t i = 0; i < graphics->Count(); ++i) {
      TQELGraphicObj* g = graphics->GetItems(i);
      if (dynamic_cast<TQELGraphicRotate*>(g)) DoGraphic(g);
    }
  }
}

void TQELWriteRTF::DoPAPX(TQELLogPara* APara)
{
  TQELParaData pd;
  APara->SetupParaData(&pd);
  switch (pd.FAlignment) {
    case zoptaLeft: WProp("ql"); break;
    case zoptaCenter: WProp("qc"); break;
    case zoptaRight: WProp("qr"); break;
    case zoptaJustify: WProp("qj"); break;
  }
  WShadingRef(pd.FColor);
  if (pd.FIndentLeft != 0) WPropPt("li", pd.FIndentLeft);
  if (pd.FIndentRight != 0) WPropPt("ri", pd.FIndentRight);
  if (pd.FIndentFirstLine != 0) WPropPt("fi", pd.FIndentFirstLine);
  if (pd.FIndentHanging != 0) WPropPt("fi", -pd.FIndentHanging);
  if (pd.FLineSpacing != 0) {
    if (pd.FLineSpacingType == aplstExactly) WProp("sl", RoundTw(-pd.FLineSpacing * 240.0));
    else WProp("sl", RoundTw(pd.FLineSpacing * 240.0));
    WProp("slmult", int64_t(pd.FLineSpacingType == aplstAtLeast || pd.FLineSpacingType == aplstExactly ? 0 : 1));
  }
  WPropTwipsNZ("sb", pd.FSpaceBefore);
  WPropTwipsNZ("sa", pd.FSpaceAfter);
  if (pd.FBorders) {
    if (pd.FBorders->FLeft) DoBorder("brdrl", pd.FBorders->FLeft);
    if (pd.FBorders->FTop) DoBorder("brdrt", pd.FBorders->FTop);
    if (pd.FBorders->FRight) DoBorder("brdrr", pd.FBorders->FRight);
    if (pd.FBorders->FBottom) DoBorder("brdrb", pd.FBorders->FBottom);
  }
}

void TQELWriteRTF::DoBorder(std::string_view AName, const TQELDocPropBorder* ABorder)
{
  WProp(AName);
  if (const char* w = BorderStyleWord(ABorder->FStyle)) WProp(w);
  WProp("brdrw", RoundTw(ABorder->FWidth * 20.0));
  WProp("brsp", RoundTw(ABorder->_FSpace * 20.0));
  WColorRef("brdrcf", ABorder->FColor);
}

void TQELWriteRTF::DoFrame(const TQELParaFrame* AFrame)
{
  constexpr int32_t kNotSet = 2147483647;
  switch (AFrame->FVAnchor) {
    case 0: WProp("pvpara"); break;
    case 1: WProp("pvmrg"); break;
    case 2: WProp("pvpg"); break;
    default: break;
  }
  switch (AFrame->FHAnchor) {
    case 0: WProp("phcol"); break;
    case 1: WProp("phmrg"); break;
    case 2: WProp("phpg"); break;
    default: break;
  }
  if (AFrame->FH > 0 && AFrame->FH != kNotSet) WProp("absh", int64_t(AFrame->FH));
  if (AFrame->FW > 0 && AFrame->FW != kNotSet) WProp("absw", int64_t(AFrame->FW));
  if (AFrame->FX != kNotSet) {
    if (AFrame->FX >= 0) WProp("posx", int64_t(AFrame->FX));
    else WProp("posnegx", int64_t(AFrame->FX));
  }
  if (AFrame->FY != kNotSet) {
    if (AFrame->FY >= 0) WProp("posy", int64_t(AFrame->FY));
    else WProp("posnegy", int64_t(AFrame->FY));
  }
  if (AFrame->FHSpace > 0 && AFrame->FHSpace != kNotSet) WProp("dxfrtext", int64_t(AFrame->FHSpace));
  switch (AFrame->FWrap) {
    case 0: WProp("wrapdefault"); break;
    case 1: WProp("overlay"); break;
    case 2: WProp("wraparound"); break;
    case 3: WProp("wraptight"); break;
    case 4: WProp("wrapthrough"); break;
    case 5: WProp("nowrap"); break;
    default: break;
  }
}

// ---- Runs -----------------------------------------------------------------------------

void TQELWriteRTF::DoCHPX(const TQELPAPX* APAPX, const TQELCHPX* ACHPX)
{
  TQELCHP* master = FDoc->GetMasterCHP();
  if (!ACHPX && (!APAPX || !APAPX->GetStyle())) {
    WFontRef(master ? master->FFontName : std::u16string());
    WProp("fs", RoundTw((master ? master->FSize : 10.0) * 2.0));
    return;
  }
  TQELFontDataDoc fd;
  if (master) fd.Apply(master);
  if (APAPX && APAPX->GetStyle()) fd.Apply(APAPX->GetStyle());
  if (APAPX && APAPX->FCHPX) fd.Apply(APAPX->FCHPX.get());
  if (ACHPX) fd.Apply(ACHPX);
  if (fd.FBold) WProp("b");
  if (fd.FItalic) WProp("i");
  if (fd.FStrikeOut) WProp("strike");
  if (fd.FHidden) WProp("v");
  WColorRef("cf", fd.FColor);
  if (const char* w = UnderlineWord(fd.FUnderline)) WProp(w);
  WColorRef("ulc", fd.FULColor);
  if (fd.FSubSuperscript == zocssSubscript) WProp("sub");
  else if (fd.FSubSuperscript == zocssSuperscript) {
    WProp("super");
    FSuperOn = true;
  }
  WProp("fs", RoundTw(fd.FSize * 2.0));
  if (ACHPX) {
    if (TQELCharStyle* cs = ACHPX->GetStyle()) {
      const int32_t idx = StyleIndex(cs);
      if (idx >= 0) WProp("cs", int64_t(idx));
    }
  }
  WFontRef(fd.FName);
}

void TQELWriteRTF::EndSuper()
{
  if (!FSuperOn) return;
  WProp("nosupersub");
  FSuperOn = false;
}

void TQELWriteRTF::DoCharRun(TQELLogPara* APara, TQELCharRun* ARun)
{
  const TQELCharRunType kind = ARun->Type_();
  if (kind == acrtText || kind == acrtHyperlink || kind == acrtSimpleField) {
    WProp("plain");
    WStr(FRunLang);
  }
  DoCHPX(APara->GetPAPX(), ARun->GetCHPX());
  switch (kind) {
    case acrtText:
    case acrtHyperlink:
      WStr(" ");
      WStrUC(ARun->GetText());
      break;
    case acrtTab:
      WProp("tab");
      // Only text runs begin with \plain: a hidden tab ends its \v itself.
      if (ARun->GetCHPX() && ARun->GetCHPX()->GetHidden()) WProp("v0");
      break;
    case acrtBreak:
      switch (static_cast<TQELCharRunBreak*>(ARun)->FBreakType) {
        case acrbtLineBreak: WProp("line"); break;
        case acrbtPageBreak: WProp("page"); break;
        case acrbtColumn: WProp("column"); break;
        default: break;
      }
      break;
    case acrtGraphic: {
      TQELGraphicObj* g = static_cast<TQELCharRunGraphic*>(ARun)->GetGraphic();
      if (!g || !dynamic_cast<TQELGraphicRotate*>(g)) break;
      if (!APara->GetFrame()) DoGraphic(g);
      else if (g->Type_() == agtPicture || g->Type_() == agtBarcode) DoPicture(static_cast<TQELGraphicPicture*>(g));
      break;
    }
    case acrtPicture:
      DoPicture(static_cast<TQELCharRunPicture*>(ARun));
      break;
    case acrtSimpleField:
      break;  // the paragraph's run loop writes fields through DoSimpleField
    case acrtLinked: {
      auto* mark = static_cast<TQELCharRunLinked*>(ARun);
      if (mark->GetLinkedType() != acrltBookmark) break;
      if (!mark->GetLinkedPrev()) {
        if (TQELBookmark* bm = mark->AsBookmark()) {
          WStr("{\\*\\bkmkstart ");
          WStrUC(bm->FName);
          WStr("}");
        }
      }
      if (!mark->GetLinkedNext()) {
        TQELCharRunLinked* first = mark->GetFirst();
        if (TQELBookmark* bm = first ? first->AsBookmark() : nullptr) {
          WStr("{\\*\\bkmkend ");
          WStrUC(bm->FName);
          WStr("}");
        }
      }
      break;
    }
    case acrtFootnoteRef: {
      auto* ref = static_cast<TQELCharRunFootnote*>(ARun);
      EndSuper();
      WStr("\\plain\\super\\chftn");
      WStr(ref->FIsEndnote ? "{\\footnote\\ftnalt" : "{\\footnote");
      WStr("{}\\super\\chftn\\nosupersub");
      if (auto* item = dynamic_cast<TQELFootnoteItem*>(ref->FFootnote)) {
        // The note's paragraphs, each ended with \par but the last.
        const int32_t level = FTableLevel;
        FTableLevel = 0;
        TQELLogPara* p = item->FStartPara;
        for (int32_t guard = 0; p && guard < 1000000; ++guard) {
          DoPara(p);
          if (p == item->FEndPara) break;
          WProp("par");
          p = ReadingNext(p);
        }
        FTableLevel = level;
      }
      WStr("}");
      FSuperOn = true;  // the anchor's
      break;
    }
    default:
      break;  // note marks, field characters and instructions write nothing more
  }
  EndSuper();
}

int32_t TQELWriteRTF::DoSimpleField(TQELLogPara* APara, int32_t AIndex, const std::vector<int32_t>& AOrder)
{
  auto* first = static_cast<TQELCharRunSimpleField*>(RtfRunAt(APara, AIndex, AOrder));
  TQELSimpleField* field = first->GetSimpField();
  WStr("{\\field{\\*\\fldinst ");
  WStrUC(u" " + (field ? field->GetInstrText() : std::u16string()));
  WStr("}{\\fldrslt ");
  int32_t last = AIndex;
  for (int32_t i = AIndex; i < APara->Count(); ++i) {
    TQELCharRun* run = RtfRunAt(APara, i, AOrder);
    if (run->Type_() != acrtSimpleField) break;
    if (i > AIndex && static_cast<TQELCharRunSimpleField*>(run)->GetSimpField() != field) break;
    WStr("{");
    WProp("plain");
    DoCHPX(APara->GetPAPX(), run->GetCHPX());
    WStr(" ");
    WStrUC(run->GetText());
    EndSuper();
    WStr("}");
    last = i;
  }
  WStr("}}");
  return last;
}

void TQELWriteRTF::DoComplexMark(TQELLogPara* APara, int32_t AIndex, const std::vector<int32_t>& AOrder,
                                 TQELCharRunLinked* AMark, std::vector<TRtfOpenField>& AOpen)
{
  // A complex field whose marks are all in this paragraph is a field group:
  // its instruction, then its result. One that spans paragraphs (a table
  // of contents) leaves its result as text.
  if (!AMark->GetLinkedPrev()) {
    if (!RtfFieldInPara(APara, AIndex, AOrder)) return;
    TQELComplexField* field = AMark->AsComplex();
    WStr("{\\field{\\*\\fldinst ");
    WStrUC(u" " + (field ? field->GetInstrText() : std::u16string()));
    WStr("}");
    AOpen.push_back({AMark, false});
    return;
  }
  TQELCharRunLinked* first = AMark->GetFirst();
  if (AOpen.empty() || AOpen.back().First != first) return;
  if (!AOpen.back().ResultOpen) {
    WStr("{\\fldrslt ");
    AOpen.back().ResultOpen = true;
  }
  if (!AMark->GetLinkedNext()) {
    WStr("}}");
    AOpen.pop_back();
  }
}

// ---- Pictures and graphics --------------------------------------------------------------

void TQELWriteRTF::PictureLeftOut(const void* APicture, const std::u16string& AName)
{
  if (std::find(FPicturesLeftOut.begin(), FPicturesLeftOut.end(), APicture) != FPicturesLeftOut.end()) return;
  FPicturesLeftOut.push_back(APicture);
  if (TQELErrorManager* errors = FDoc->GetErrors())
    errors->Warning({AName, u"its bytes are no picture of a kind RTF holds"}, QELWarnPictureLeftOut);
}

void TQELWriteRTF::DoPicture(TQELCharRunPicture* ARun)
{
  TQELBitmap* bmp = ARun->GetBitmap();
  TMemoryStream* orig = ARun->GetOrigData();
  TRtfPictData data;
  if (!orig || !RtfPictData(*orig, [bmp] { return bmp; }, data)) {
    PictureLeftOut(ARun, u"\\pict");
    return;
  }
  WStr("{\\pict");
  const int32_t pw = bmp ? bmp->GetPixWidth() : 0;
  const int32_t ph = bmp ? bmp->GetPixHeight() : 0;
  TQELRootData* root = FDoc->GetParaManager();
  const double ppix = root && root->FPPIX > 0 ? root->FPPIX : 96;
  const double ppiy = root && root->FPPIY > 0 ? root->FPPIY : 96;
  WPropTwips("picwgoal", pw * 72.0 / ppix);
  WPropTwips("pichgoal", ph * 72.0 / ppiy);
  WProp(data.Word);
  WProp("picw", int64_t(pw));
  WProp("pich", int64_t(ph));
  WStr(" ");
  WHex(data.Bytes);
  WStr("}");
}

void TQELWriteRTF::DoPicture(TQELGraphicPicture* AGraphic)
{
  std::shared_ptr<TQELPicture> barcode;
  TRtfPictData data;
  TQELPicture* pic = RtfGraphicPictData(AGraphic, barcode, data);
  if (!pic) {
    if (AGraphic->GetPicture()) PictureLeftOut(AGraphic->GetPicture(), AGraphic->GetPicture()->FUserName);
    return;
  }
  WStr("{\\pict");
  WPropTwips("picwgoal", AGraphic->GetWidth());
  WPropTwips("pichgoal", AGraphic->GetHeight());
  WProp(data.Word);
  WProp("picw", int64_t(pic->GetWidth()));
  WProp("pich", int64_t(pic->GetHeight()));
  // Crops are kept as fractions of the picture: RTF takes twips of the
  // shown size.
  WPropTwipsNZ("piccropl", AGraphic->FCropLeft * AGraphic->GetWidth());
  WPropTwipsNZ("piccropt", AGraphic->FCropTop * AGraphic->GetHeight());
  WPropTwipsNZ("piccropr", AGraphic->FCropRight * AGraphic->GetWidth());
  WPropTwipsNZ("piccropb", AGraphic->FCropBottom * AGraphic->GetHeight());
  WStr(" ");
  WHex(data.Bytes);
  WStr("}");
}

// A floating graphic, and any shape, is a shape instance: shape properties
// mean nothing outside one (a reader that doesn't know them shows their
// names and values as text). After the instance comes its result for
// readers without shapes: the picture itself, or the text of the text box
// as lines, so neither is lost there; readers that show the shape skip it.
void TQELWriteRTF::DoGraphic(TQELGraphicObj* AGraphic)
{
  auto* rot = dynamic_cast<TQELGraphicRotate*>(AGraphic);
  if (!rot) return;
  const bool floating = AGraphic->FWrap != agowInLine;
  const bool isShape = AGraphic->Type_() == agtShape;
  const bool isPicture = AGraphic->Type_() == agtPicture || AGraphic->Type_() == agtBarcode;
  // A picture RTF cannot hold goes with its shape.
  if (isPicture && !RtfGraphicPictHeld(static_cast<TQELGraphicPicture*>(AGraphic))) {
    if (TQELPicture* pic = static_cast<TQELGraphicPicture*>(AGraphic)->GetPicture())
      PictureLeftOut(pic, pic->FUserName);
    return;
  }
  // A graphic holding a text box (a shape, the frame of a DrawingML text
  // box) is a text box shape: its text goes with it.
  const bool hasBox = !isPicture && rot->GetTextBox();
  const bool instance = floating || isShape || hasBox;
  TQELLogDocEditor* boxText = nullptr;
  if (TQELGrTextBox* tb = hasBox ? rot->GetTextBox() : nullptr) boxText = dynamic_cast<TQELLogDocEditor*>(tb->FOwner);
  WStr("{");
  if (instance) {
    WProp("shp");
    WStr("{\\*\\shpinst");
    WPropTwips("shpleft", AGraphic->FPosLeft);
    WPropTwips("shptop", AGraphic->FPosTop);
    WPropTwips("shpright", AGraphic->FPosLeft + AGraphic->GetWidth());
    WPropTwips("shpbottom", AGraphic->FPosTop + AGraphic->GetHeight());
    if (hasBox)
      WShpProp("shapeType", AGraphic->Type_() == agtEllipse     ? "3"
                            : AGraphic->Type_() == agtRoundRect ? "2"
                                                                : "202");
    else if (isPicture)
      WShpProp("shapeType", "75");
    switch (AGraphic->FHorizPosRel) {
      case agohprMargin: WProp("shpbxmargin"); break;
      case agohprPage: WProp("shpbxpage"); break;
      default: WProp("shpbxcolumn"); break;
    }
    const bool paraWrap = AGraphic->FWrap == agow_ParaLeft || AGraphic->FWrap == agow_ParaRight;
    if (paraWrap) WProp("shpbxignore");
    switch (AGraphic->FVertPosRel) {
      case agovprMargin: WProp("shpbymargin"); break;
      case agovprPage: WProp("shpbypage"); break;
      default: WProp("shpbypara"); break;
    }
    if (paraWrap) WProp("shpbyignore");
    if (rot->GetAngle() != 0)
      WShpProp("rotation", RoundTw(rot->GetAngle() * -60000.0 * 180.0 / std::numbers::pi));
  }
  if (isShape || hasBox) {
    WShpProp("fillColor", int64_t(rot->GetFillTColor()));
    if (!rot->FFilled) WShpProp("fFilled", "0");
    WShpPropNZ("lineColor", int64_t(rot->GetStrokeTColor()));
    WShpPropNZ("lineWidth", RoundTw(rot->FStrokeWeight * 12700.0));
    if (!rot->FStroked) WShpProp("fLine", "0");
    if (hasBox) {
      WStr("{\\shptxt ");
      if (boxText) {
        const int32_t level = FTableLevel;
        FTableLevel = 0;
        DoParas(boxText->GetLogParas(), false);
        FTableLevel = level;
      }
      WStr("}");
    }
  } else if (isPicture) {
    // The wrap words belong to the shape instance: inside the picture
    // property's value they hide the picture from LibreOffice.
    if (floating) {
      WProp("shpwr", 2);
      WProp("shpwrk", 3);
      WBeginShpProp("pib", "");
    }
    DoPicture(static_cast<TQELGraphicPicture*>(AGraphic));
    if (floating) WEndGroup(2);
  }
  if (instance) {
    WStr("}");
    if (isPicture) {
      WStr("{\\shprslt ");
      DoPicture(static_cast<TQELGraphicPicture*>(AGraphic));
      WStr("}");
    } else if (boxText) {
      WStr("{\\shprslt ");
      std::u16string text = boxText->GetFileText();
      while (!text.empty() && (text.back() == u'\n' || text.back() == u'\r')) text.pop_back();
      size_t from = 0;
      for (;;) {
        const size_t end = text.find(u"\r\n", from);
        WStrUC(std::u16string_view(text).substr(from, end == std::u16string::npos ? std::u16string::npos : end - from));
        if (end == std::u16string::npos) break;
        WStr("\\line ");
        from = end + 2;
      }
      WStr("}");
    }
  }
  WStr("}");
}

// ---- Tables ---------------------------------------------------------------------------

void TQELWriteRTF::DoCellBorder(const TQELTAPX* ATableProps, const TQELTableCellProps* ACellProps, int32_t ASide)
{
  // Sides: 0 left, 1 top, 2 right, 3 bottom, 4 inner vertical, 5 inner horizontal.
  static const char* const kWords[6] = {"clbrdrl", "clbrdrt", "clbrdrr", "clbrdrb", "clbrdrr", "clbrdrb"};
  WProp(kWords[ASide]);
  const TQELDocPropBorder* b = nullptr;
  if (ACellProps) {
    const TQELDocPropBorders* bs = ACellProps->FBorders.get();
    switch (ASide) {
      case 0: b = bs ? bs->FLeft : nullptr; break;
      case 1: b = bs ? bs->FTop : nullptr; break;
      case 2: b = bs ? bs->FRight : nullptr; break;
      case 3: b = bs ? bs->FBottom : nullptr; break;
      case 4: b = ACellProps->FBorderInsideV.get(); break;
      default: b = ACellProps->FBorderInsideH.get(); break;
    }
  }
  if (!b && ATableProps) {
    switch (ASide) {
      case 0: b = ATableProps->GetBorderLeft(); break;
      case 1: b = ATableProps->GetBorderTop(); break;
      case 2: b = ATableProps->GetBorderRight(); break;
      case 3: b = ATableProps->GetBorderBottom(); break;
      case 4: b = ATableProps->GetBorderInsideVert(); break;
      default: b = ATableProps->GetBorderInsideHoriz(); break;
    }
  }
  if (!b) {
    WProp("brdrs");
    return;
  }
  if (b->FStyle == stbNone) return;
  DoBorder("brdrs", b);
}

void TQELWriteRTF::DoCellDefs(TQELTable* ATable, int32_t ARow)
{
  TQELTableRow* row = ATable->GetRows(ARow);
  const bool firstRow = ARow == 0;
  const bool lastRow = ARow == ATable->Count() - 1;
  WProp("trowd");
  WProp("trftsWidth", int64_t(3));
  WPropTwips("trwWidth", row->GetWidth());
  if (row->GetHeight() > 0) WPropTwips("trrh", row->GetHeight());
  const TQELTAPX* tapx = ATable->GetTAPX();
  const int32_t n = row->Count();
  double sum = 0;
  for (int32_t c = 0; c < n; ++c) {
    TQELTableCell* cell = row->GetCells(c);
    const TQELTableCellProps* props = cell->GetProps();
    if (c == 0) DoCellBorder(tapx, props, 0);
    if (c == n - 1) DoCellBorder(tapx, props, 2);
    if (c < n - 1) DoCellBorder(tapx, props, 4);
    if (firstRow) DoCellBorder(tapx, props, 1);
    if (lastRow) DoCellBorder(tapx, props, 3);
    else DoCellBorder(tapx, props, 5);
    if (cell->GetMergedRoot()) WProp("clvmgf");
    else if (cell->GetMerged() || cell->GetMergedLast()) WProp("clvmrg");
    const double w = cell->GetWidth();
    WProp("clftsWidth", int64_t(3));
    WPropTwips("clwWidth", w);
    sum += w;
    WPropTwips("cellx", std::nearbyint(sum));
  }
}

void TQELWriteRTF::DoTableRow(TQELTable* ATable, int32_t ARow)
{
  TQELTableRow* row = ATable->GetRows(ARow);
  const bool nested = FTableLevel > 1;
  if (!nested) {
    // A top-level row is one group: its definition, its cells, \row.
    WStr("{");
    WProp("pard");
    WProp("intbl");
    DoCellDefs(ATable, ARow);
  }
  for (int32_t c = 0; c < row->Count(); ++c) {
    TQELLogParas* content = row->GetCells(c)->GetParas();
    DoParas(content, true);
    if (content && content->_Last() && content->_Last()->Type_() == alptTable &&
        FTableLevel < QELLimit(TQELLimit::RtfTableDepth)) {
      // The cell mark ends a paragraph of this cell's level, never the
      // inner table's last row (a table written flat ends with its last
      // paragraph, which the cell mark ends).
      WProp("pard");
      WProp("intbl");
      if (nested) WProp("itap", int64_t(FTableLevel));
    }
    WProp(nested ? "nestcell" : "cell");
  }
  if (!nested) {
    WProp("row");
    WStr("}");
    return;
  }
  // A nested row keeps its definition in the destination that readers
  // without nesting skip, and a plain paragraph for those readers.
  WStr("{\\*\\nesttableprops");
  DoCellDefs(ATable, ARow);
  WProp("nestrow");
  WStr("}{\\nonesttables\\par}");
}

void TQELWriteRTF::DoTable(TQELTable* ATable)
{
  ++FTableLevel;
  try {
    for (int32_t r = 0; r < ATable->Count(); ++r) DoTableRow(ATable, r);
  } catch (...) {
    --FTableLevel;
    throw;
  }
  --FTableLevel;
}
