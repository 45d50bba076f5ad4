// The drawing half of the DOCX reader: DrawingML pictures (w:drawing),
// VML shapes of w:pict and w:object, DrawingML colours and the VML colour
// and length texts.
//
// Untrusted input: lengths come as 32-bit EMU and are turned into points;
// a barcode's canvas is made only while its pixel count stays under the
// image-pixel limit (a larger one is read as the plain picture it embeds);
// a shape type reference to an id that is not defined makes no object.
#include "QEL/docx/QELReadDOCX.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "Platform/QELException.h"
#include "Platform/QELLimits.h"
#include "Platform/Strings.h"
#include "QEL/document/QELLogDocEditor.h"
#include "QEL/document/QELLogPara.h"
#include "QEL/document/QELLogParas.h"
#include "QEL/formats/QELCSSParse.h"
#include "QEL/formula/QELBarcode.h"
#include "QEL/foundation/QELCharRun.h"
#include "QEL/foundation/QELGraphicTypes.h"
#include "QEL/foundation/QELGraphics.h"
#include "QEL/foundation/QELSEP.h"
#include "QEL/foundation/QELUtils.h"
#include "QEL/xml/xpgQELDrawingCommon.h"
#include "QEL/xml/xpgQELPXML.h"
#include "QEL/xml/xpgQELVML.h"
#include "QEL/xml/xpgQELWordDrawing.h"

namespace W = xpgQELDOCX;
namespace WD = xpgQELWordDrawing;
namespace DC = xpgQELDrawingCommon;
namespace V = xpgQELVML;

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr int32_t kNotSet = 0x7FFFFFF0;

double ShapesDegToRad(double ADeg)
{
  return ADeg * kPi / 180.0;
}

char16_t ShapesLower(char16_t C)
{
  return (C >= u'A' && C <= u'Z') ? char16_t(C + 32) : C;
}

std::u16string ShapesLowerStr(std::u16string_view S)
{
  std::u16string out(S);
  for (char16_t& c : out) c = ShapesLower(c);
  return out;
}

// The transforms of a colour choice's scheme or sRGB colour; nil when none.
const DC::TEG_ColorTransform* ShapesTransforms(const DC::TEG_ColorChoice* AColor)
{
  if (!AColor) return nullptr;
  if (AColor->FA_SchemeClr) return AColor->FA_SchemeClr->FA_EG_ColorTransform.get();
  if (AColor->FA_SrgbClr) return AColor->FA_SrgbClr->FA_EG_ColorTransform.get();
  return nullptr;
}

// Index into the default scheme of a scheme colour value; -1 for none.
int32_t ShapesSchemeIndex(DC::TST_SchemeColorVal AVal)
{
  switch (AVal) {
    case DC::stscvBg1:
    case DC::stscvLt1: return cscLt1;
    case DC::stscvTx1:
    case DC::stscvDk1: return cscDk1;
    case DC::stscvBg2:
    case DC::stscvLt2: return cscLt2;
    case DC::stscvTx2:
    case DC::stscvDk2: return cscDk2;
    case DC::stscvAccent1: return cscAccent1;
    case DC::stscvAccent2: return cscAccent1 + 1;
    case DC::stscvAccent3: return cscAccent1 + 2;
    case DC::stscvAccent4: return cscAccent1 + 3;
    case DC::stscvAccent5: return cscAccent1 + 4;
    case DC::stscvAccent6: return cscAccent1 + 5;
    case DC::stscvHlink: return cscAccent1 + 6;
    case DC::stscvFolHlink: return cscAccent1 + 7;
    case DC::stscvPhClr: return 12;
  }
  return -1;
}

// The outline, fill, flips of a picture's shape properties.
void ShapesSpPr(DC::TCT_ShapeProperties* ASpPr, TQELGraphicPicture* AGr)
{
  if (!ASpPr || !AGr) return;
  if (ASpPr->FA_Xfrm) {
    AGr->FFlipX = ASpPr->FA_Xfrm->FFlipH;
    AGr->FFlipY = ASpPr->FA_Xfrm->FFlipV;
  }
  if (DC::TCT_LineProperties* ln = ASpPr->FA_Ln.get()) {
    DC::TEG_LineFillProperties* lf = ln->FA_EG_LineFillProperties.get();
    AGr->FStroked = !(lf && lf->FA_NoFill);
    if (AGr->FStroked) {
      AGr->FStrokeWeight = double(ln->FW) / 12700.0;
      switch (ln->FCmpd) {
        case DC::stclSng: AGr->FLineStyle = agclsSingle; break;
        case DC::stclDbl: AGr->FLineStyle = agclsDouble; break;
        case DC::stclThickThin: AGr->FLineStyle = agclsThickThin; break;
        case DC::stclThinThick: AGr->FLineStyle = agclsThinThick; break;
        case DC::stclTri: AGr->FLineStyle = agclsTri; break;
        default: break;
      }
      if (lf && lf->FA_SolidFill) AGr->FStrokeColor = TQELReadDOCX::DoColor(lf->FA_SolidFill->FA_EG_ColorChoice.get());
      if (ln->FA_EG_LineDashProperties && ln->FA_EG_LineDashProperties->FA_PrstDash) {
        switch (ln->FA_EG_LineDashProperties->FA_PrstDash->FVal) {
          case DC::stpldvSolid: AGr->FLineDashStyle = agldsSolid; break;
          case DC::stpldvDot:
          case DC::stpldvSysDash: AGr->FLineDashStyle = agldsSquareDot; break;
          case DC::stpldvDash: AGr->FLineDashStyle = agldsDash; break;
          case DC::stpldvLgDash: AGr->FLineDashStyle = agldsLongDash; break;
          case DC::stpldvDashDot:
          case DC::stpldvSysDashDot: AGr->FLineDashStyle = agldsDashDot; break;
          case DC::stpldvLgDashDot:
          case DC::stpldvSysDashDotDot: AGr->FLineDashStyle = agldsLongDashDot; break;
          case DC::stpldvLgDashDotDot: AGr->FLineDashStyle = agldsLongDashDotDot; break;
          case DC::stpldvSysDot: AGr->FLineDashStyle = agldsRoundDot; break;
          default: break;
        }
      }
    }
  }
  if (ASpPr->FA_EG_FillProperties && ASpPr->FA_EG_FillProperties->FA_SolidFill) {
    const DC::TEG_ColorChoice* c = ASpPr->FA_EG_FillProperties->FA_SolidFill->FA_EG_ColorChoice.get();
    AGr->FFilled = true;
    AGr->FFillColor = TQELReadDOCX::DoColor(c);
    if (const DC::TEG_ColorTransform* t = ShapesTransforms(c)) {
      const double alpha = t->GetAsDouble(u"alpha");
      if (std::isfinite(alpha)) AGr->FFillAlpha = std::clamp(alpha / 100000.0, 0.0, 1.0);
    }
  }
}

// Size, angle, outer margins and crop shared by anchored and inline pictures.
void ShapesPictGeometry(TQELGraphicPicture* AGr, WD::TCT_PositiveSize2D* AExtent, WD::TCT_DrwPicture* APic,
                        int32_t ADistL, int32_t ADistT, int32_t ADistR, int32_t ADistB)
{
  if (AExtent) {
    AGr->SetWidth(EmuToPts(AExtent->FCx));
    AGr->SetHeight(EmuToPts(AExtent->FCy));
  }
  double rot = 0;
  if (APic->FSpPr && APic->FSpPr->FA_Xfrm) rot = APic->FSpPr->FA_Xfrm->FRot;
  AGr->SetAngle(ShapesDegToRad(-rot / 60000.0));
  if (ADistL != kNotSet) AGr->FOMargLeft = EmuToPts(ADistL);
  if (ADistT != kNotSet) AGr->FOMargTop = EmuToPts(ADistT);
  if (ADistR != kNotSet) AGr->FOMargRight = EmuToPts(ADistR);
  if (ADistB != kNotSet) AGr->FOMargBottom = EmuToPts(ADistB);
  if (APic->FBlipFill && APic->FBlipFill->FA_SrcRect) {
    const DC::TCT_RelativeRect* r = APic->FBlipFill->FA_SrcRect.get();
    AGr->FCropLeft = r->FL / 100000.0;
    AGr->FCropRight = r->FR / 100000.0;
    AGr->FCropTop = r->FT / 100000.0;
    AGr->FCropBottom = r->FB / 100000.0;
  }
}

std::u16string ShapesEmbed(WD::TCT_DrwPicture* APic)
{
  if (!APic || !APic->FBlipFill || !APic->FBlipFill->FA_Blip) return std::u16string();
  return APic->FBlipFill->FA_Blip->FR_Embed;
}

// The barcode an inline picture's name describes ("QELBarcode+kind+font
// size+text"); nil when the name is no barcode or its canvas would exceed
// the image-pixel limit.
std::unique_ptr<TQELGraphicPicture> ShapesBarcode(TQELPictures* APictures, const std::u16string& AName,
                                                  WD::TCT_PositiveSize2D* AExtent)
{
  if (!APictures || AName.size() < 10 || ShapesLowerStr(AName.substr(0, 10)) != u"qelbarcode") return nullptr;
  std::vector<std::u16string> parts;
  size_t start = 0;
  for (;;) {
    const size_t plus = AName.find(u'+', start);
    parts.push_back(AName.substr(start, plus == std::u16string::npos ? std::u16string::npos : plus - start));
    if (plus == std::u16string::npos) break;
    start = plus + 1;
  }
  auto part = [&parts](size_t AIndex) { return AIndex < parts.size() ? parts[AIndex] : std::u16string(); };
  const TQELBarcodeType type = QELBarcodeTypeByName(part(1));
  // The font size is read with "." whatever the locale.
  const double fontSize = StrToFloatDef(part(2), 0);
  const std::u16string text = part(3);

  double w = AExtent ? EmuToPts(AExtent->FCx) : 0;
  double h = AExtent ? EmuToPts(AExtent->FCy) : 0;
  if (!std::isfinite(w) || w < 0) w = 0;
  if (!std::isfinite(h) || h < 0) h = 0;
  const double pw = std::nearbyint(w), ph = std::nearbyint(h);
  if (pw * ph > double(QELLimit(TQELLimit::ImagePixels))) {
    QELLimitHit(TQELLimit::ImagePixels);
    return nullptr;
  }
  char buf[64];
  std::snprintf(buf, sizeof buf, "Barcode%.0fx%.0f", w, h);
  const std::u16string idName = U16(std::string(buf));
  TQELPicture* held = APictures->FindByIdName(idName);
  if (held && !dynamic_cast<TQELGraphicBMPCanvas*>(held)) return nullptr;
  TQELGraphicBMPCanvas* canvas = APictures->AddIfNotHas(idName, int32_t(pw), int32_t(ph));
  auto barcode = std::make_unique<TQELGraphicBarcode>(canvas, type);
  barcode->SetText(text);
  barcode->FFontsize = std::isfinite(fontSize) ? fontSize : 0;
  return barcode;
}

// Wrapping, anchor lock and place of an anchored drawing of AGr's size
// (set before): position offsets in EMU or alignments against the
// anchor's relations.
void ShapesAnchorPlace(TQELGraphicObj* AGr, WD::TCT_Anchor* AAnchor, const TQELSEP* ASEP)
{
  AGr->FLockAnchor = AAnchor->FLocked == 1;

  WD::TCT_PosH* posH = AAnchor->FPositionH.get();
  WD::TCT_PosV* posV = AAnchor->FPositionV.get();
  AGr->FWrap = agowInFront;
  if (WD::TEG_WrapType* wrap = AAnchor->FEG_WrapType.get()) {
    if (wrap->FWrapNone) {
      AGr->FWrap = AAnchor->FBehindDoc == 1 ? agowBehind : agowInFront;
    } else if (wrap->FWrapSquare) {
      const WD::TST_AlignH align = posH ? posH->FAlign : WD::stahUnassigned;
      if (align == WD::stahLeft) {
        AGr->FWrap = agow_ParaLeft;
      } else if (align == WD::stahRight) {
        AGr->FWrap = agow_ParaRight;
      } else {
        const double client = ASEP ? ASEP->GetClientWidth() : 0;
        double left = 0, right = client;
        if (posH && posH->FPosOffset != WD::cPosOffsetNotSet) {
          left = EmuToPts(posH->FPosOffset);
          right = left + AGr->GetWidth();
        }
        AGr->FWrap = client - right > left ? agow_ParaLeft : agow_ParaRight;
      }
    }
  }
  if (AGr->FWrap == agow_ParaLeft || AGr->FWrap == agow_ParaRight) {
    if (posH) posH->FPosOffset = 0;
    if (posV) posV->FPosOffset = 0;
  }
  if (posH) {
    if (posH->FPosOffset != WD::cPosOffsetNotSet) AGr->FPosLeft = EmuToPts(posH->FPosOffset);
    if (WD::ValidRelFromH(posH->FRelativeFrom)) AGr->FHorizPosRel = TQELGrObjHorizPosRelative(posH->FRelativeFrom);
    switch (posH->FAlign) {
      case WD::stahLeft: AGr->FHorizPos = agohpLeft; break;
      case WD::stahRight: AGr->FHorizPos = agohpRight; break;
      case WD::stahCenter: AGr->FHorizPos = agohpCenter; break;
      case WD::stahInside: AGr->FHorizPos = agohpInside; break;
      case WD::stahOutside: AGr->FHorizPos = agohpOutside; break;
      default: AGr->FHorizPos = agohpAbsolute; break;
    }
  }
  if (posV) {
    if (posV->FPosOffset != WD::cPosOffsetNotSet) AGr->FPosTop = EmuToPts(posV->FPosOffset);
    if (WD::ValidRelFromV(posV->FRelativeFrom)) AGr->FVertPosRel = TQELGrObjVertPosRelative(posV->FRelativeFrom);
    switch (posV->FAlign) {
      case WD::stavTop: AGr->FVertPos = agovpTop; break;
      case WD::stavBottom: AGr->FVertPos = agovpBottom; break;
      case WD::stavCenter: AGr->FVertPos = agovpCenter; break;
      case WD::stavInside: AGr->FVertPos = agovpInside; break;
      case WD::stavOutside: AGr->FVertPos = agovpOutside; break;
      default: AGr->FVertPos = agovpAbsolute; break;
    }
  }
  AGr->FHorizPosType = AGr->FHorizPos == agohpAbsolute ? agoptAbsolute : agoptAlignment;
  AGr->FVertPosType = AGr->FVertPos == agovpAbsolute ? agoptAbsolute : agoptAlignment;
}

}  // namespace

// ---- Colours and lengths --------------------------------------------------------------

uint32_t QELReadVmlColor(std::u16string_view AText)
{
  static constexpr std::pair<std::u16string_view, uint32_t> kNames[] = {
      {u"black", 0x000000}, {u"silver", 0xC0C0C0}, {u"gray", 0x808080},   {u"white", 0xFFFFFF},
      {u"maroon", 0x800000}, {u"red", 0xFF0000},   {u"purple", 0x800080}, {u"fuchsia", 0xFF00FF},
      {u"green", 0x008000}, {u"lime", 0x00FF00},   {u"olive", 0x808000},  {u"yellow", 0xFFFF00},
      {u"navy", 0x000080},  {u"blue", 0x0000FF},   {u"teal", 0x008080},   {u"aqua", 0x00FFFF},
  };
  const size_t blank = AText.find(u' ');
  const std::u16string s = ShapesLowerStr(AText.substr(0, blank));
  for (const auto& [name, value] : kNames)
    if (s == name) return value;
  if (s.empty() || s[0] != u'#') return 0;
  uint32_t v = 0;
  if (s.size() == 1 || s.size() > 9) return 0;
  for (size_t i = 1; i < s.size(); ++i) {
    const char16_t c = s[i];
    uint32_t d;
    if (c >= u'0' && c <= u'9')
      d = uint32_t(c - u'0');
    else if (c >= u'a' && c <= u'f')
      d = uint32_t(c - u'a' + 10);
    else
      return 0;
    v = (v << 4) | d;
  }
  return v & 0xFFFFFF;
}

double QELReadVmlLength(std::u16string_view AText)
{
  size_t n = 0;
  while (n < AText.size() && ((AText[n] >= u'0' && AText[n] <= u'9') || AText[n] == u'.')) ++n;
  double value = 0;
  if (n == 0 || !XmlTryStrToFloat(AText.substr(0, n), value) || !std::isfinite(value)) return 0;
  const std::u16string unit = ShapesLowerStr(AText.substr(n));
  if (unit == u"cm") return value * 72.0 / 2.54;
  if (unit == u"mm") return value * 7.2 / 2.54;
  if (unit == u"in") return value * 72.0;
  if (unit == u"pc") return value * 12.0;
  if (unit == u"pt") return value;
  return value / 12700.0;
}

uint32_t TQELReadDOCX::DoColor(const DC::TEG_ColorChoice* AColor)
{
  if (!AColor) return 0xFFFFFF;
  if (const DC::TCT_SchemeColor* sc = AColor->FA_SchemeClr.get()) {
    const int32_t index = ShapesSchemeIndex(sc->FVal);
    if (index < 0) return 0xFFFFFF;
    const uint32_t base = TQELMsoDefColorScheme[size_t(index)];
    const DC::TEG_ColorTransform* t = sc->FA_EG_ColorTransform.get();
    const double lumMod = t ? t->GetAsDouble(u"lumMod") : std::nan("");
    const double lumOff = t ? t->GetAsDouble(u"lumOff") : std::nan("");
    if (!std::isfinite(lumMod) && !std::isfinite(lumOff)) return base;
    // The luminance byte scaled by lumMod and raised by lumOff (both in
    // 1000ths of a percent of the full range), kept inside 0..255.
    TRGBRec rgb;
    rgb.Red = uint8_t(base >> 16);
    rgb.Green = uint8_t(base >> 8);
    rgb.Blue = uint8_t(base);
    THLSRec hls = RGBToHLS(rgb);
    double l = hls.L;
    if (std::isfinite(lumMod)) l = l * lumMod / 100000.0;
    if (std::isfinite(lumOff)) l = l + 255.0 * lumOff / 100000.0;
    hls.L = uint8_t(std::clamp(std::nearbyint(l), 0.0, 255.0));
    const TRGBRec out = HLSToRGB(hls);
    return (uint32_t(out.Red) << 16) | (uint32_t(out.Green) << 8) | uint32_t(out.Blue);
  }
  if (const DC::TCT_SRgbColor* rgb = AColor->FA_SrgbClr.get()) {
    if (rgb->FVal == xpgQELCommon::XPGHexNotSet) return 0xFFFFFF;
    return uint32_t(rgb->FVal) & 0xFFFFFF;
  }
  return 0xFFFFFF;
}

TQELPicture* TQELReadDOCX::GetPictureByRId(const std::u16string& ARId) const
{
  if (ARId.empty() || !FDoc->GetPictures()) return nullptr;
  const std::u16string target = FManager->FindPictTargetByRId(ARId);
  if (target.empty()) return nullptr;
  return FDoc->GetPictures()->FindByTarget(target);
}

// ---- DrawingML pictures ---------------------------------------------------------------

void TQELReadDOCX::DoPict(WD::TCT_WordDrawing* ADrawing, TQELLogPara* APara)
{
  if (!ADrawing || !APara) return;
  if (WD::TCT_Anchor* anchor = ADrawing->FAnchor.get(); anchor && anchor->FPict) {
    WD::TCT_DrwPicture* pic = anchor->FPict.get();
    TQELPicture* picture = GetPictureByRId(ShapesEmbed(pic));
    if (picture) {
      auto gr = std::make_unique<TQELGraphicPicture>(picture);
      ShapesPictGeometry(gr.get(), anchor->FExtent.get(), pic, anchor->FDistL, anchor->FDistT, anchor->FDistR,
                         anchor->FDistB);
      ShapesAnchorPlace(gr.get(), anchor, FDoc->GetSEP());
      ShapesSpPr(pic->FSpPr.get(), gr.get());
      if (anchor->FDocPr) gr->FDescription = anchor->FDocPr->FDescr;
      APara->AddGraphic(std::move(gr));
    }
  }
  if (WD::TCT_Inline* inl = ADrawing->FInline.get(); inl && inl->FPict) {
    WD::TCT_DrwPicture* pic = inl->FPict.get();
    TQELPicture* picture = GetPictureByRId(ShapesEmbed(pic));
    if (!picture) return;
    std::unique_ptr<TQELGraphicPicture> gr;
    if (pic->FNvPicPr && pic->FNvPicPr->FCNvPr)
      gr = ShapesBarcode(FDoc->GetPictures(), pic->FNvPicPr->FCNvPr->FName, inl->FExtent.get());
    if (!gr) gr = std::make_unique<TQELGraphicPicture>(picture);
    ShapesPictGeometry(gr.get(), inl->FExtent.get(), pic, inl->FDistL, inl->FDistT, inl->FDistR, inl->FDistB);
    ShapesSpPr(pic->FSpPr.get(), gr.get());
    if (inl->FDocPr) gr->FDescription = inl->FDocPr->FDescr;
    gr->FWrap = agowInLine;
    TQELCharRun* run = APara->GetCharRuns()->AddGraphic(std::move(gr));
    CheckRevision(APara, run);
  }
}

// ---- VML shapes -----------------------------------------------------------------------

namespace {

// A v:shapetype added to the document's shape types.
void ShapesAddShapeType(TQELShapeTypes* ATypes, V::TCT_Shapetype* AType)
{
  TStringList formulas;
  V::TEG_ShapeElements* el = AType->FV_EG_ShapeElements.get();
  if (el && el->FFormulas)
    for (int32_t i = 0; i < el->FFormulas->Count(); ++i) formulas.Add(el->FFormulas->GetItems(i));
  TQELShapeType* t = ATypes->Add(&formulas);
  t->SetId(AType->FId);
  t->FPath->SetAsString(AType->FPath);
  t->SetCoordSize(AType->FCoordsize);
  t->FAdjust->SetAsString(AType->FAdj);
  t->FFilled = AType->FFilled;
  if (el && el->FV_Path) {
    t->FConnectLocs->SetAsString(el->FV_Path->FO_Connectlocs);
    t->FTextBoxRect->SetAsString(el->FV_Path->FTextboxrect);
  }
  if (el && el->FV_Handles) {
    for (int32_t i = 0; i < el->FV_Handles->Count(); ++i) {
      const V::TCT_H* h = el->FV_Handles->GetItems(i);
      TQELGraphicHandle* gh = t->FHandles->Add();
      gh->FInvX = h->FInvx >= 0 && V::VmlIsTrue(h->FInvx);
      gh->FInvY = h->FInvy >= 0 && V::VmlIsTrue(h->FInvy);
      if (!h->FMap.empty()) gh->SetStrMap(h->FMap);
      if (!h->FPolar.empty()) gh->SetStrPolar(h->FPolar);
      if (!h->FPosition.empty()) gh->SetStrPosition(h->FPosition);
      if (!h->FRadiusrange.empty()) gh->SetStrRadRange(h->FRadiusrange);
      gh->FSwitchXY = h->FSwitch;
      if (!h->FXrange.empty()) gh->SetStrXRange(h->FXrange);
      if (!h->FYrange.empty()) gh->SetStrYRange(h->FYrange);
    }
    t->FAdjust->SetMinSize(t->FHandles->Count(), 0);
  }
}

template <typename E, size_t N>
E ShapesPick(const std::u16string& AText, const std::u16string_view (&ANames)[N])
{
  for (size_t i = 0; i < N; ++i)
    if (AText == ANames[i]) return E(i);
  return E(0);
}

void ShapesArrow(TQELGraphicArrow* AArrow, const std::u16string& AHead, const std::u16string& ALength,
                 const std::u16string& AWidth)
{
  static constexpr std::u16string_view kHeads[] = {u"none", u"block", u"classic", u"diamond", u"oval", u"open"};
  static constexpr std::u16string_view kLengths[] = {u"short", u"medium", u"long"};
  static constexpr std::u16string_view kWidths[] = {u"narrow", u"medium", u"wide"};
  AArrow->FHead = ShapesPick<TQELGraphicArrowHead>(AHead, kHeads);
  AArrow->FLength = ShapesPick<TQELGraphicArrowLength>(ALength, kLengths);
  AArrow->FWidth = ShapesPick<TQELGraphicArrowWidth>(AWidth, kWidths);
}

// Restores the sub-document being filled when a text box's content is read.
struct TShapesCurrDoc {
  TQELLogDocEditor*& Ref;
  TQELLogDocEditor* Saved;
  TShapesCurrDoc(TQELLogDocEditor*& ARef, TQELLogDocEditor* ANew) : Ref(ARef), Saved(ARef) { Ref = ANew; }
  ~TShapesCurrDoc() { Ref = Saved; }
  TShapesCurrDoc(const TShapesCurrDoc&) = delete;
  TShapesCurrDoc& operator=(const TShapesCurrDoc&) = delete;
};

// The value of the property AName (lower case) of a VML style, trimmed and
// lower-cased; empty when the style has none.
std::u16string ShapesStyleWord(const std::u16string& AStyle, std::u16string_view AName)
{
  std::u16string rest = AStyle;
  while (!rest.empty()) {
    std::u16string value = SplitAtChar(u';', rest);
    if (ShapesLowerStr(Trim(SplitAtChar(u':', value))) == AName) return ShapesLowerStr(Trim(value));
  }
  return std::u16string();
}

// The turn a VML style gives, in degrees: ACss (the style's rotation read
// as a CSS number) unless the value is in "fd", 65536ths of a degree, as
// Word writes the turn of the fallback of a rotated drawing.
double ShapesRotation(const std::u16string& AStyle, double ACss)
{
  const std::u16string text = ShapesStyleWord(AStyle, u"rotation");
  if (text.size() < 3 || text.compare(text.size() - 2, 2, u"fd") != 0) return ACss;
  const double v = XmlStrToFloatDef(text.substr(0, text.size() - 2), 0);
  return std::isfinite(v) ? std::fmod(v / 65536.0, 360.0) : 0;
}

// A straight connector (o:connectortype "straight", as Word joins shapes
// and draws the rules of its page-number galleries): a line.
bool ShapesStraightConnector(const V::TCT_ShapeStd* AShape)
{
  if (AShape->StdShapeType() != V::xsstShape) return false;
  for (const auto& [name, value] : AShape->FOtherAttributes)
    if (name == u"o:connectortype") return value == u"straight";
  return false;
}

// Sets ALine to run from (AX1, AY1) to (AX2, AY2), points with y growing
// down the page: its place is the start, its width and height the way to
// the end (either may be negative). The style's "flip" (x, y or both)
// mirrors the line in its box, exchanging the ends' x or y, as LibreOffice
// draws it; ARotation (clockwise degrees, 0 for none) then turns both
// ends about the box's centre.
void ShapesLineEnds(TQELGraphicLine* ALine, double AX1, double AY1, double AX2, double AY2, const std::u16string& AStyle,
                    double ARotation)
{
  double x1 = AX1, y1 = AY1, x2 = AX2, y2 = AY2;
  const std::u16string flip = ShapesStyleWord(AStyle, u"flip");
  if (flip.find(u'x') != std::u16string::npos) std::swap(x1, x2);
  if (flip.find(u'y') != std::u16string::npos) std::swap(y1, y2);
  if (std::isfinite(ARotation) && std::fmod(ARotation, 360.0) != 0) {
    const double cx = (x1 + x2) / 2, cy = (y1 + y2) / 2;
    const double c = std::cos(ShapesDegToRad(ARotation)), s = std::sin(ShapesDegToRad(ARotation));
    auto turn = [&](double& AX, double& AY) {
      const double dx = AX - cx, dy = AY - cy;
      AX = cx + dx * c - dy * s;
      AY = cy + dx * s + dy * c;
    };
    turn(x1, y1);
    turn(x2, y2);
  }
  ALine->FPosLeft = x1;
  ALine->FPosTop = y1;
  ALine->SetWidth(x2 - x1);
  ALine->SetHeight(y2 - y1);
}

// A straight connector's line: it runs from the top left corner of its box
// to the bottom right one, flipped and turned by its style (ShapesLineEnds).
// ALine holds the box on entry.
void ShapesConnectorEnds(TQELGraphicLine* ALine, const std::u16string& AStyle, double ARotation)
{
  const double x1 = ALine->FPosLeft, y1 = ALine->FPosTop;
  ShapesLineEnds(ALine, x1, y1, x1 + ALine->GetWidth(), y1 + ALine->GetHeight(), AStyle, ARotation);
}

// What a VML style says of AObj: place, size (not for a line), wrapping,
// position kinds and relations, z order and turn; AInLine and ATextAnchor
// receive what it says of them. The style parsed, nil when it is empty.
std::unique_ptr<TZoCSSSelector> ShapesApplyStyle(TQELGraphicObj* obj, const std::u16string& AStyle, V::TST_w10Wrap AWrap,
                                                 bool isLine, bool AIsHr, TQELGraphicRotate* rotate, double APageWidth,
                                                 bool& inLine, TZoCSSValue& textAnchor)
{
  if (AStyle.empty()) return nullptr;
  std::unique_ptr<TZoCSSSelector> sel = ZoCSSParseInline(AStyle);
  if (sel && sel->FProps) {
    const TZoCSSProperties& p = *sel->FProps;
    if (!isLine) {
      obj->SetWidth(CSSPropSizeToPt(p.GetWidth()));
      obj->SetHeight(CSSPropSizeToPt(p.GetHeight()));
      obj->FPosLeft = CSSPropSizeToPt(p.GetMarginLeft());
      obj->FPosTop = CSSPropSizeToPt(p.GetMarginTop());
    }
    const TZoCSSValue ph = p.GetMsoPositionHorizontal(), phr = p.GetMsoPositionHorizontalRelative();
    const TZoCSSValue pv = p.GetMsoPositionVertical(), pvr = p.GetMsoPositionVerticallRelative();
    // Placed absolutely against the character or the line, a shape stands
    // in the text line. Against both the column and the paragraph ("text")
    // with an absolute position it floats at its margins from there: so
    // Word writes the text boxes and rectangles it anchors to a paragraph
    // (the fallback of its drawings).
    const bool placedInText = p.GetPosition() == zocvABSOLUTE && phr == zocvTEXT && pvr == zocvTEXT;
    if (AIsHr) {
      inLine = true;
    } else if (ph == zocvABSOLUTE && (phr == zocvTEXT || phr == zocvChar) && pv == zocvABSOLUTE &&
               (pvr == zocvTEXT || pvr == zocvLine) && !placedInText) {
      inLine = true;
    } else {
      // A shape without w10:wrap is read like one that wraps "none": in
      // CSS terms it is placed by its position property.
      switch (AWrap) {
        case V::stw10wNone:
          if (p.GetZIndex() < 0)
            obj->FWrap = agowBehind;
          else if (p.Find(zocpPOSITION))
            obj->FWrap = agowInFront;
          else
            inLine = true;
          break;
        case V::stw10wSquare:
        case V::stw10wTight:
        case V::stw10wTrough:
        case V::stw10wTopAndBottom: obj->FWrap = agow_ParaLeft; break;
      }
    }
    if (p.Find(zocpMSO_LEFT_PERCENT)) {
      obj->FHorizPosType = agoptPercent;
      obj->FPercentLeft = p.GetMsoLeftPercent();
    } else {
      obj->FHorizPosType = (ph == zocvCENTER || ph == zocvLEFT || ph == zocvRIGHT) ? agoptAlignment : agoptAbsolute;
    }
    if (p.Find(zocpMSO_TOP_PERCENT)) {
      obj->FVertPosType = agoptPercent;
      obj->FPercentTop = p.GetMsoTopPercent();
    } else {
      obj->FVertPosType = (pv == zocvBOTTOM || pv == zocvCENTER || pv == zocvTOP) ? agoptAlignment : agoptAbsolute;
    }
    if (p.Find(zocpMSO_WIDTH_PERCENT)) obj->FPercentWidth = p.GetMsoWidthPercent();
    if (p.Find(zocpMSO_HEIGHT_PERCENT)) obj->FPercentHeight = p.GetMsoHeightPercent();
    switch (p.GetMsoWidthRelative()) {
      case zocvMargin: obj->FWidthRel = agowrMargin; break;
      case zocvPage: obj->FWidthRel = agowrPage; break;
      case zocvLeftMarginArea: obj->FWidthRel = agowrLeftMargin; break;
      case zocvRightMarginArea: obj->FWidthRel = agowrRightMargin; break;
      case zocvInnerMarginArea: obj->FWidthRel = agowrInsideMargin; break;
      case zocvOuterMarginArea: obj->FWidthRel = agowrOutsideMargin; break;
      default: break;
    }
    switch (p.GetMsoHeightRelative()) {
      case zocvMargin: obj->FHeightRel = agohrMargin; break;
      case zocvPage: obj->FHeightRel = agohrPage; break;
      case zocvTopMarginArea: obj->FHeightRel = agohrTopMargin; break;
      case zocvBottomMarginArea: obj->FHeightRel = agohrBottomMargin; break;
      case zocvInnerMarginArea: obj->FHeightRel = agohrInsideMargin; break;
      case zocvOuterMarginArea: obj->FHeightRel = agohrOutsideMargin; break;
      default: break;
    }
    switch (ph) {
      case zocvABSOLUTE: obj->FHorizPos = agohpAbsolute; break;
      case zocvLEFT: obj->FHorizPos = agohpLeft; break;
      case zocvCENTER: obj->FHorizPos = agohpCenter; break;
      case zocvRIGHT: obj->FHorizPos = agohpRight; break;
      case zocvINSIDE: obj->FHorizPos = agohpInside; break;
      case zocvOUTSIDE: obj->FHorizPos = agohpOutside; break;
      default: break;
    }
    switch (phr) {
      case zocvMargin: obj->FHorizPosRel = agohprMargin; break;
      case zocvPage: obj->FHorizPosRel = agohprPage; break;
      case zocvTEXT:
      case zocvChar:
      case zocvNONE:
        if (p.Find(zocpMSO_POSITION_HORIZONTAL_RELATIVE)) obj->FHorizPosRel = agohprColumn;
        break;
      case zocvLeftMarginArea: obj->FHorizPosRel = agohprLeftMargin; break;
      case zocvRightMarginArea: obj->FHorizPosRel = agohprRightMargin; break;
      case zocvInnerMarginArea: obj->FHorizPosRel = agohprInsideMargin; break;
      case zocvOuterMarginArea: obj->FHorizPosRel = agohprOutsideMargin; break;
      default: break;
    }
    switch (pv) {
      case zocvABSOLUTE: obj->FVertPos = agovpAbsolute; break;
      case zocvTOP: obj->FVertPos = agovpTop; break;
      case zocvCENTER: obj->FVertPos = agovpCenter; break;
      case zocvBOTTOM: obj->FVertPos = agovpBottom; break;
      case zocvINSIDE: obj->FVertPos = agovpInside; break;
      case zocvOUTSIDE: obj->FVertPos = agovpOutside; break;
      default: break;
    }
    switch (pvr) {
      case zocvMargin: obj->FVertPosRel = agovprMargin; break;
      case zocvPage: obj->FVertPosRel = agovprPage; break;
      case zocvTEXT:
      case zocvChar:
      case zocvNONE:
        if (p.Find(zocpMSO_POSITION_VERTICAL_RELATIVE)) obj->FVertPosRel = agovprParagraph;
        break;
      case zocvLine: obj->FVertPosRel = agovprLine; break;
      case zocvTopMarginArea: obj->FVertPosRel = agovprTopMargin; break;
      case zocvBottomMarginArea: obj->FVertPosRel = agovprBottomMargin; break;
      // Up and down, the inner and outer margin areas are where LibreOffice
      // puts them and what the writer writes back: the margins.
      case zocvInnerMarginArea:
      case zocvOuterMarginArea: obj->FVertPosRel = agovprMargin; break;
      default: break;
    }
    textAnchor = p.GetVTextAnchor();
    obj->FZIndex = p.GetZIndex();
    // VML rotation is clockwise degrees; the model turns counter-clockwise
    // in radians, as DrawingML's rot is read.
    if (rotate && !isLine) rotate->SetAngle(ShapesDegToRad(-ShapesRotation(AStyle, p.GetMsoRotation())));
    if ((obj->FWrap == agow_ParaLeft || obj->FWrap == agow_ParaRight) && !inLine &&
        p.GetMsoWrapStyle() == zocvSQUARE) {
      if (obj->FHorizPos != agohpAbsolute) {
        obj->FWrap = obj->FHorizPos == agohpRight ? agow_ParaRight : agow_ParaLeft;
      } else {
        const double page = APageWidth;
        obj->FWrap = page - (obj->FPosLeft + obj->GetWidth()) > obj->FPosLeft ? agow_ParaLeft : agow_ParaRight;
      }
    }
  }
  return sel;
}

// Positions and sizes a group gives its children stay within what a 32-bit
// EMU length holds, as DrawingML lengths are read; not a number is 0.
double ShapesClampPt(double APt)
{
  constexpr double kMaxPt = 2147483647.0 / 12700.0;
  if (!std::isfinite(APt)) return 0;
  return std::clamp(APt, -kMaxPt, kMaxPt);
}

// Groups nested deeper than this are not read: their shapes are left out.
constexpr int32_t kShapesMaxGroupDepth = 16;

// The "style" attribute of a group (kept among the attributes it has no
// field for); empty when it has none.
std::u16string ShapesGroupStyle(const V::TCT_Group* AGroup)
{
  for (const auto& [name, value] : AGroup->FOtherAttributes)
    if (name == u"style") return value;
  return std::u16string();
}

// The two numbers of a "x,y" pair (coordorigin, coordsize); a missing or
// unreadable one is ADefault.
void ShapesCoordPair(std::u16string AText, double ADefault, double& AX, double& AY)
{
  const std::u16string x = SplitAtChar(u',', AText);
  AX = XmlStrToFloatDef(Trim(x), ADefault);
  AY = XmlStrToFloatDef(Trim(AText), ADefault);
  if (!std::isfinite(AX)) AX = ADefault;
  if (!std::isfinite(AY)) AY = ADefault;
}

// A length of a style inside a group: a bare number is in the group's
// coordinate units; in, cm, mm, pc and px are turned into points, any
// other suffix keeps the number.
double ShapesStyleLength(std::u16string_view AText)
{
  size_t end = 0;
  while (end < AText.size() && ((AText[end] >= u'0' && AText[end] <= u'9') || AText[end] == u'.' ||
                                AText[end] == u'-' || AText[end] == u'+'))
    ++end;
  const double v = XmlStrToFloatDef(AText.substr(0, end), 0);
  if (!std::isfinite(v)) return 0;
  const std::u16string unit = ShapesLowerStr(Trim(AText.substr(end)));
  if (unit == u"in") return v * 72;
  if (unit == u"cm") return v / 2.54 * 72;
  if (unit == u"mm") return v / 25.4 * 72;
  if (unit == u"pc") return v * 12;
  if (unit == u"px") return v * 0.75;
  return v;
}

// A box as a style gives it (left and top with their margins, width,
// height), in the units of the coordinate space the element stands in.
struct TShapesBox {
  double Left = 0, Top = 0, Width = 0, Height = 0;
};

TShapesBox ShapesStyleBox(const std::u16string& AStyle)
{
  TShapesBox b;
  std::u16string rest = AStyle;
  while (!rest.empty()) {
    std::u16string value = SplitAtChar(u';', rest);
    const std::u16string name = ShapesLowerStr(Trim(SplitAtChar(u':', value)));
    const double v = ShapesStyleLength(Trim(value));
    if (name == u"left" || name == u"margin-left")
      b.Left += v;
    else if (name == u"top" || name == u"margin-top")
      b.Top += v;
    else if (name == u"width")
      b.Width = v;
    else if (name == u"height")
      b.Height = v;
  }
  return b;
}

// A v:shape on Word's picture-frame type (shape type 75) without an
// image: the frame a drawing canvas starts with, which draws nothing.
bool ShapesEmptyPictureFrame(const V::TCT_ShapeStd* AShape)
{
  if (AShape->StdShapeType() != V::xsstShape || AShape->FTextBox) return false;
  const V::TEG_ShapeElements* el = AShape->FV_EG_ShapeElements.get();
  if (el && el->FV_ImagedataXpgList && el->FV_ImagedataXpgList->Count() > 0) return false;
  const std::u16string& type = AShape->FType;
  return type.size() >= 4 && type.compare(type.size() - 4, 4, u"_t75") == 0;
}

// The extent of the area a relation places against, along one axis, whose
// start is where an absolute place counts from; false for the relations
// whose place is known only once the text is laid out (column, character,
// paragraph, line).
bool ShapesHorizArea(TQELGrObjHorizPosRelative ARel, const TQELSEP* ASep, double& AExtent)
{
  switch (ARel) {
    case agohprPage: AExtent = ASep->GetPageWidth(); return true;
    case agohprMargin: AExtent = ASep->GetClientWidth(); return true;
    case agohprLeftMargin:
    case agohprOutsideMargin: AExtent = ASep->GetMargLeft(); return true;
    case agohprRightMargin:
    case agohprInsideMargin: AExtent = ASep->GetMargRight(); return true;
    default: return false;
  }
}

bool ShapesVertArea(TQELGrObjVertPosRelative ARel, const TQELSEP* ASep, double& AExtent)
{
  switch (ARel) {
    case agovprPage: AExtent = ASep->GetPageHeight(); return true;
    case agovprMargin: AExtent = ASep->GetClientHeight(); return true;
    case agovprTopMargin:
    case agovprOutsideMargin: AExtent = ASep->GetMargTop(); return true;
    case agovprBottomMargin:
    case agovprInsideMargin: AExtent = ASep->GetMargBottom(); return true;
    default: return false;
  }
}

// The place of an outermost group given as a share of the page, the
// margins or a margin area, or as an alignment (left, centre, right; top,
// centre, bottom) in one of them, turned into its offset from the start of
// that area, which is where an absolute place counts from. The layout
// places each graphic by its own size; the children of a group go by the
// group's box this way.
void ShapesGroupPlaceInArea(TQELGraphicObj* AFrame, const TQELSEP* ASep, double AWidth, double AHeight,
                            double& ALeft, double& ATop)
{
  double extent = 0;
  const TQELGrObjHorizPos hp = AFrame->FHorizPos;
  const bool hAligned =
      AFrame->FHorizPosType == agoptAlignment && (hp == agohpLeft || hp == agohpCenter || hp == agohpRight);
  if ((hAligned || AFrame->FHorizPosType == agoptPercent) && ShapesHorizArea(AFrame->FHorizPosRel, ASep, extent)) {
    if (!hAligned)
      ALeft = extent * AFrame->FPercentLeft;
    else
      ALeft = hp == agohpLeft ? 0 : hp == agohpCenter ? (extent - AWidth) / 2 : extent - AWidth;
    ALeft = ShapesClampPt(ALeft);
    AFrame->FHorizPosType = agoptAbsolute;
    AFrame->FHorizPos = agohpAbsolute;
  }
  const TQELGrObjVertPos vp = AFrame->FVertPos;
  const bool vAligned =
      AFrame->FVertPosType == agoptAlignment && (vp == agovpTop || vp == agovpCenter || vp == agovpBottom);
  if ((vAligned || AFrame->FVertPosType == agoptPercent) && ShapesVertArea(AFrame->FVertPosRel, ASep, extent)) {
    if (!vAligned)
      ATop = extent * AFrame->FPercentTop;
    else
      ATop = vp == agovpTop ? 0 : vp == agovpCenter ? (extent - AHeight) / 2 : extent - AHeight;
    ATop = ShapesClampPt(ATop);
    AFrame->FVertPosType = agoptAbsolute;
    AFrame->FVertPos = agovpAbsolute;
  }
}

bool ShapesHasImage(const V::TEG_ShapeElements* AElements)
{
  return AElements && AElements->FV_ImagedataXpgList && AElements->FV_ImagedataXpgList->Count() > 0;
}

// The shape type AId of ATypes; made a plain frame (a rectangle without
// fill) when the part declares none, so that a picture in it shows.
TQELShapeType* ShapesPictureFrame(TQELShapeTypes* ATypes, const std::u16string& AId)
{
  if (TQELShapeType* type = ATypes->Find(AId)) return type;
  TQELShapeType* type = ATypes->Add(nullptr);
  type->SetId(AId);
  type->SetCoordSize(u"21600,21600");
  type->FPath->SetAsString(u"m0,0l21600,0,21600,21600,0,21600xe");
  type->FFilled = false;
  return type;
}

// The object a VML shape makes, with what the later steps ask of it.
struct TShapesVmlMade {
  std::unique_ptr<TQELGraphicObj> Obj;  // nil: the shape makes none
  TQELGraphicShape* Shape = nullptr;    // a shape drawn by its type
  TQELGraphicHorizLine* HorizLine = nullptr;
  bool IsLine = false;  // a line placed by its own ends
};

// A rectangle: a horizontal rule, a picture in a plain frame of the
// rectangle's size (as a picture shape shows it), or a rectangle.
void ShapesVmlRect(V::TCT_ShapeStd* AShape, TQELShapeTypes* ATypes, TShapesVmlMade& AMade)
{
  if (AShape->FO_Hr == u"t") {
    auto h = std::make_unique<TQELGraphicHorizLine>();
    if (!AShape->FO_Hralign.empty()) {
      const char16_t c = AShape->FO_Hralign[0];
      h->FAlign = c == u'c' ? agohatCentered : c == u'r' ? agohatRight : agohatLeft;
    }
    h->FIsFullWidth = AShape->FO_Hrstd == u"t";
    AMade.HorizLine = h.get();
    AMade.Obj = std::move(h);
  } else if (ATypes && ShapesHasImage(AShape->FV_EG_ShapeElements.get())) {
    auto gs = std::make_unique<TQELGraphicShape>(ShapesPictureFrame(ATypes, u"QELQELQEL_pictureframe"));
    gs->FShapeId = AShape->FId;
    AMade.Shape = gs.get();
    AMade.Obj = std::move(gs);
  } else {
    AMade.Obj = std::make_unique<TQELGraphicRectangle>();
  }
}

// The type a v:shape names (a picture's frame its part does not declare,
// because another part did or none, made a plain frame of that name), or
// the type of its own path; nil when it has neither.
TQELShapeType* ShapesVmlShapeType(V::TCT_ShapeStd* AShape, TQELShapeTypes* ATypes)
{
  if (!AShape->FType.empty()) {
    const size_t hash = AShape->FType.find(u'#');
    const std::u16string id = hash == std::u16string::npos ? AShape->FType : AShape->FType.substr(hash + 1);
    TQELShapeType* type = ATypes->Find(id);
    if (!type && ShapesHasImage(AShape->FV_EG_ShapeElements.get())) type = ShapesPictureFrame(ATypes, id);
    return type;
  }
  if (AShape->FPath.empty()) return nullptr;
  TQELShapeType* type = ATypes->Add(nullptr);
  type->SetId(u"QELQELQEL_" + IntToStr(ATypes->Count()));
  type->SetCoordSize(AShape->FCoordsize);
  type->FPath->SetAsString(AShape->FPath);
  return type;
}

// A v:shape drawn by its type, with its adjust values and arrow heads.
void ShapesVmlCustomShape(V::TCT_ShapeStd* AShape, TQELShapeTypes* ATypes, bool AArrowsOk, TShapesVmlMade& AMade)
{
  TQELShapeType* type = ATypes ? ShapesVmlShapeType(AShape, ATypes) : nullptr;
  if (!type) return;
  type->FArrowsOk = AArrowsOk;
  auto gs = std::make_unique<TQELGraphicShape>(type);
  gs->AddAdjust(type->FAdjust.get());
  gs->FShapeId = AShape->FId;
  gs->FIsWatermark = AShape->FId.compare(0, 24, u"PowerPlusWaterMarkObject") == 0;
  const V::TEG_ShapeElements* el = AShape->FV_EG_ShapeElements.get();
  if (V::TCT_StrokeChild* st = el ? el->FV_Stroke.get() : nullptr) {
    if (!st->FStartarrow.empty())
      ShapesArrow(gs->AddStartArrow(), st->FStartarrow, st->FStartarrowlength, st->FStartarrowwidth);
    if (!st->FEndarrow.empty()) ShapesArrow(gs->AddEndArrow(), st->FEndarrow, st->FEndarrowlength, st->FEndarrowwidth);
  }
  AMade.Shape = gs.get();
  AMade.Obj = std::move(gs);
}

// The object of a VML shape by its kind. A straight connector inside a
// group (the rules of Word's page-number galleries) is a line placed by
// its box as other shapes are (AConnector); on its own it stays the shape
// its type draws, as the editor's gallery inserts it.
TShapesVmlMade ShapesVmlObject(V::TCT_ShapeStd* AShape, TQELShapeTypes* ATypes, bool AConnector, bool AArrowsOk)
{
  TShapesVmlMade made;
  switch (AConnector ? V::xsstLine : AShape->StdShapeType()) {
    case V::xsstLine: {
      auto gl = std::make_unique<TQELGraphicLine>();
      if (!AConnector) {
        auto* line = static_cast<V::TCT_Line*>(AShape);
        ShapesLineEnds(gl.get(), line->FX1, line->FY1, line->FX2, line->FY2, AShape->FStyle, 0);
        made.IsLine = true;
      }
      made.Obj = std::move(gl);
      break;
    }
    case V::xsstOval: made.Obj = std::make_unique<TQELGraphicEllipse>(); break;
    case V::xsstRect: ShapesVmlRect(AShape, ATypes, made); break;
    case V::xsstRoundRect: {
      auto rr = std::make_unique<TQELGraphicRoundRect>();
      rr->SetStrArcSize(static_cast<V::TCT_RoundRect*>(AShape)->FArcsize);
      made.Obj = std::move(rr);
      break;
    }
    case V::xsstShape: ShapesVmlCustomShape(AShape, ATypes, AArrowsOk, made); break;
    default: break;
  }
  return made;
}

// The outline: whether it is drawn, its colour, weight, dashes and lines.
void ShapesVmlStroke(TQELGraphicLine* ALine, const V::TCT_ShapeStd* AShape)
{
  ALine->FStroked = AShape->FStroked;
  if (!AShape->FStrokeColor.empty()) ALine->FStrokeColor = QELReadVmlColor(AShape->FStrokeColor);
  if (!AShape->FStrokeWeight.empty()) ALine->FStrokeWeight = QELReadVmlLength(AShape->FStrokeWeight);
  const V::TEG_ShapeElements* el = AShape->FV_EG_ShapeElements.get();
  const V::TCT_StrokeChild* st = el ? el->FV_Stroke.get() : nullptr;
  if (!st) return;
  const std::u16string& d = st->FDashstyle;
  if (d == u"1 1")
    ALine->FLineDashStyle = st->FEndcap == u"round" ? agldsRoundDot : agldsSquareDot;
  else if (d == u"dash")
    ALine->FLineDashStyle = agldsDash;
  else if (d == u"dashDot")
    ALine->FLineDashStyle = agldsDashDot;
  else if (d == u"longDash")
    ALine->FLineDashStyle = agldsLongDash;
  else if (d == u"longDashDotDot")
    ALine->FLineDashStyle = agldsLongDashDotDot;
  const std::u16string& ls = st->FLinestyle;
  if (ls == u"thinThin")
    ALine->FLineStyle = agclsDouble;
  else if (ls == u"thinThick")
    ALine->FLineStyle = agclsThinThick;
  else if (ls == u"thickThin")
    ALine->FLineStyle = agclsThickThin;
  else if (ls == u"thickBetweenThin")
    ALine->FLineStyle = agclsTri;
}

// Where a text box's text stands: at the anchor its style names.
void ShapesTextAnchor(TQELGrTextBox* ABox, TZoCSSValue AAnchor)
{
  if (AAnchor == zocvBOTTOM)
    ABox->FVertAlign = atbvaBottom;
  else if (AAnchor == zocvMIDDLE)
    ABox->FVertAlign = atbvaCenter;
  else if (AAnchor == zocvTOP)
    ABox->FVertAlign = atbvaTop;
}

// The link, the object's own title and the fill. A shape's alternative-text
// title (SetAlt) is a field of the shape kind and stays as it was.
void ShapesVmlLinkAndFill(TQELGraphicObj* AObj, TQELGraphicRotate* ARotate, const V::TCT_ShapeStd* AShape)
{
  AObj->FURL = AShape->FHref;
  AObj->TQELGraphicObj::FTitle = AShape->FTitle;
  if (!ARotate) return;
  if (!AShape->FFillColor.empty()) ARotate->FFillColor = QELReadVmlColor(AShape->FFillColor);
  // filled="f": an outline only (text boxes over other shapes, frames);
  // the writer writes it, so it must come back.
  for (const auto& [name, value] : AShape->FOtherAttributes)
    if (name == u"filled") ARotate->FFilled = !(value == u"f" || value == u"false" || value == u"0");
}

}  // namespace

// Where a group puts its children: a child's coordinate x lands at
// FOffX + x * FScaleX points (y likewise); every child takes the outermost
// group's wrapping, position kinds, relations and z order (FFrame) and its
// in-line flag.
struct TQELReadDOCX::TVmlGroupPlace {
  const TQELGraphicObj* FFrame = nullptr;
  bool FInLine = false;
  double FOffX = 0, FOffY = 0, FScaleX = 1, FScaleY = 1;
  double MapX(double AX) const { return ShapesClampPt(FOffX + AX * FScaleX); }
  double MapY(double AY) const { return ShapesClampPt(FOffY + AY * FScaleY); }
};

TQELGraphicObj* TQELReadDOCX::DoShape(W::TVMLReader* AVML, W::TCT_TextBox* ATextBox, TQELLogPara* APara)
{
  if (!AVML || !APara) return nullptr;
  TQELShapeTypes* types = FDoc->GetShapeTypes();
  bool arrowsOk = false;
  if (types && AVML->FV_ShapetypeXpgList) {
    for (int32_t i = 0; i < AVML->FV_ShapetypeXpgList->Count(); ++i) {
      V::TCT_Shapetype* st = AVML->FV_ShapetypeXpgList->GetItems(i);
      ShapesAddShapeType(types, st);
      if (st->FV_EG_ShapeElements && st->FV_EG_ShapeElements->FV_Path) {
        const V::TST_TrueFalse ok = st->FV_EG_ShapeElements->FV_Path->FArrowok;
        arrowsOk = ok >= 0 && V::VmlIsTrue(ok);
      }
    }
  }
  // The last shape of the picture with the picture's text box, then every
  // group with the text boxes of its own shapes.
  TQELGraphicObj* first = nullptr;
  const bool hasGroups = AVML->FV_GroupXpgList && AVML->FV_GroupXpgList->Count() > 0;
  if (V::TCT_ShapeStd* shape = AVML->V_ShapeStd()) {
    W::TCT_TextBox* box = dynamic_cast<W::TCT_TextBox*>(shape->FTextBox);
    if (!box && !hasGroups) box = ATextBox;
    first = DoVmlShape(shape, box, APara, arrowsOk, nullptr);
  }
  if (hasGroups)
    for (int32_t i = 0; i < AVML->FV_GroupXpgList->Count(); ++i) {
      TQELGraphicObj* made = DoVmlGroup(AVML->FV_GroupXpgList->GetItems(i), APara, arrowsOk, nullptr, 0);
      if (!first) first = made;
    }
  return first;
}

TQELGraphicObj* TQELReadDOCX::DoVmlGroup(V::TCT_Group* AGroup, TQELLogPara* APara, bool AArrowsOk,
                                         const TVmlGroupPlace* AParent, int32_t ADepth)
{
  if (!AGroup || ADepth >= kShapesMaxGroupDepth) return nullptr;
  const std::u16string style = ShapesGroupStyle(AGroup);
  TVmlGroupPlace place;
  std::unique_ptr<TQELGraphicRectangle> frame;
  std::unique_ptr<TZoCSSSelector> sel;
  double left, top, width, height;
  if (AParent) {
    // A nested group: its box stands in the coordinates of the one around it.
    place = *AParent;
    const TShapesBox b = ShapesStyleBox(style);
    left = AParent->MapX(b.Left);
    top = AParent->MapY(b.Top);
    width = AParent->MapX(b.Left + b.Width) - left;
    height = AParent->MapY(b.Top + b.Height) - top;
  } else {
    // The outermost group is placed as a shape is; its children follow it.
    frame = std::make_unique<TQELGraphicRectangle>();
    bool inLine = false;
    TZoCSSValue anchor = zocvNONE;
    const double page = FDoc->GetSEP() ? FDoc->GetSEP()->GetPageWidth() : 0;
    sel = ShapesApplyStyle(frame.get(), style, V::stw10wNone, false, false, nullptr, page, inLine, anchor);
    place.FFrame = frame.get();
    place.FInLine = inLine;
    const TShapesBox b = ShapesStyleBox(style);
    left = ShapesClampPt(b.Left);
    top = ShapesClampPt(b.Top);
    width = ShapesClampPt(b.Width);
    height = ShapesClampPt(b.Height);
    // A group placed at a percentage of the page, the margins or a margin
    // area, or aligned in one of them: its children are placed at their
    // own offsets inside it, so the group's place is taken in points from
    // here on.
    if (const TQELSEP* sep = FDoc->GetSEP()) ShapesGroupPlaceInArea(frame.get(), sep, width, height, left, top);
  }
  double originX, originY, sizeX, sizeY;
  ShapesCoordPair(AGroup->FCoordorigin, 0, originX, originY);
  ShapesCoordPair(AGroup->FCoordsize, 1000, sizeX, sizeY);
  if (!(sizeX > 0)) sizeX = 1000;
  if (!(sizeY > 0)) sizeY = 1000;
  place.FScaleX = width / sizeX;
  place.FScaleY = height / sizeY;
  place.FOffX = left - originX * place.FScaleX;
  place.FOffY = top - originY * place.FScaleY;

  TQELShapeTypes* types = FDoc->GetShapeTypes();
  TQELGraphicObj* first = nullptr;
  const int32_t graphicsBefore = APara && APara->GetGraphics() ? APara->GetGraphics()->Count() : 0;
  const int32_t runsBefore = APara ? APara->GetCharRuns()->Count() : 0;
  for (xpgQELCommon::TXPGBase* item : AGroup->FOrder) {
    TQELGraphicObj* made = nullptr;
    if (auto* group = dynamic_cast<V::TCT_Group*>(item)) {
      made = DoVmlGroup(group, APara, AArrowsOk, &place, ADepth + 1);
    } else if (auto* shape = dynamic_cast<V::TCT_ShapeStd*>(item)) {
      // Every shape the reader knows, each with its own text box; the
      // empty picture frame a drawing canvas starts with shows nothing.
      if (!ShapesEmptyPictureFrame(shape))
        made = DoVmlShape(shape, dynamic_cast<W::TCT_TextBox*>(shape->FTextBox), APara, AArrowsOk, &place);
    } else if (auto* type = dynamic_cast<V::TCT_Shapetype*>(item)) {
      if (types) ShapesAddShapeType(types, type);
    }
    if (!first) first = made;
  }
  // The model keeps no group, only its shapes: those without a description
  // of their own carry the group's, so that it is written back with them.
  // The group's alternative text is read as a shape's (title and
  // description markers, else the whole text describes); a shape keeps its
  // own title.
  if (!AGroup->FAlt.empty() && APara) {
    auto describe = [&](TQELGraphicObj* AGraphic) {
      auto* shape = dynamic_cast<TQELGraphicShape*>(AGraphic);
      if (!shape || !shape->FDescription.empty()) return;
      const std::u16string title = std::move(shape->FTitle);
      shape->FTitle.clear();
      shape->SetAlt(AGroup->FAlt);
      if (shape->FTitle.empty() && shape->FDescription.empty()) shape->FDescription = AGroup->FAlt;
      shape->FTitle = title;
    };
    if (TQELGraphicObjList* graphics = APara->GetGraphics())
      for (int32_t i = graphicsBefore; i < graphics->Count(); ++i) describe(graphics->GetItems(i));
    TQELCharRuns* runs = APara->GetCharRuns();
    for (int32_t i = runsBefore; i < runs->Count(); ++i)
      if (auto* run = dynamic_cast<TQELCharRunGraphic*>(runs->GetItems(i))) describe(run->GetGraphic());
  }
  return first;
}

TQELGraphicObj* TQELReadDOCX::DoVmlShape(V::TCT_ShapeStd* AShape, W::TCT_TextBox* ATextBox, TQELLogPara* APara,
                                         bool AArrowsOk, const TVmlGroupPlace* APlace)
{
  if (!AShape || !APara) return nullptr;
  V::TCT_ShapeStd* shape = AShape;
  V::TEG_ShapeElements* el = shape->FV_EG_ShapeElements.get();

  // The object by kind.
  const bool connector = APlace && ShapesStraightConnector(shape);
  TShapesVmlMade made = ShapesVmlObject(shape, FDoc->GetShapeTypes(), connector, AArrowsOk);
  if (!made.Obj) return nullptr;
  std::unique_ptr<TQELGraphicObj>& obj = made.Obj;
  auto* rotate = dynamic_cast<TQELGraphicRotate*>(obj.get());

  // Its style: size, place, wrapping, rotation.
  bool inLine = false;
  TZoCSSValue textAnchor = zocvNONE;
  const double page = FDoc->GetSEP() ? FDoc->GetSEP()->GetPageWidth() : 0;
  const std::unique_ptr<TZoCSSSelector> sel =
      ShapesApplyStyle(obj.get(), shape->FStyle, shape->Fw10Wrap, made.IsLine, made.HorizLine != nullptr, rotate, page,
                       inLine, textAnchor);
  if (APlace) {
    VmlPlaceInGroup(obj.get(), shape, *APlace, made.IsLine);
    if (!made.HorizLine) inLine = APlace->FInLine;
  }
  if (connector) {
    ShapesConnectorEnds(static_cast<TQELGraphicLine*>(obj.get()), shape->FStyle,
                        ShapesRotation(shape->FStyle, sel && sel->FProps ? sel->FProps->GetMsoRotation() : 0));
    made.IsLine = true;
  }
  if (TQELGraphicShape* grShape = made.Shape) {
    grShape->SetAlt(shape->FAlt);
    // A picture's or a text box's alternative text without the title and
    // description markers describes it.
    if (grShape->FTitle.empty() && grShape->FDescription.empty() && (ShapesHasImage(el) || ATextBox))
      grShape->FDescription = shape->FAlt;
  }

  if (!shape->FAdj.empty()) obj->UpdateAdjust(shape->FAdj);
  ShapesVmlStroke(static_cast<TQELGraphicLine*>(obj.get()), shape);
  ShapesVmlLinkAndFill(obj.get(), rotate, shape);
  if (TQELGraphicShape* grShape = made.Shape) {
    // The picture the shape shows, and WordArt text.
    if (ShapesHasImage(el)) grShape->SetPicture(GetPictureByRId(el->FV_ImagedataXpgList->GetItems(0)->FO_Relid));
    if (el && el->FV_TextpathXpgList && el->FV_TextpathXpgList->Count() > 0)
      grShape->FTextPath = el->FV_TextpathXpgList->GetItems(0)->FString;
  }

  // Placement; the text box is made once the object has its holder.
  TQELGraphicObj* result = obj.get();
  if (inLine) {
    obj->FWrap = agowInLine;
    TQELCharRun* run = APara->GetCharRuns()->AddGraphic(std::move(obj));
    CheckRevision(APara, run);
  } else {
    APara->AddGraphic(std::move(obj));
  }
  if (ATextBox && ATextBox->FBlockContents && rotate && !made.IsLine) {
    TQELGrTextBox* tb = rotate->AddTextBox();
    tb->SetMargsAsString(ATextBox->Finset);
    ShapesTextAnchor(tb, textAnchor);
    DoTextBoxParas(APara, tb, ATextBox->FBlockContents.get());
  }
  return result;
}

void TQELReadDOCX::VmlPlaceInGroup(TQELGraphicObj* AObj, const V::TCT_ShapeStd* AShape, const TVmlGroupPlace& APlace,
                                   bool AIsLine)
{
  // Inside a group: the place and size map through the group's
  // coordinates; wrapping and position follow the outermost group.
  if (AIsLine) {
    // The ends were read as lengths, a bare number as EMU; inside a group
    // a bare number is in the group's units.
    const auto* l = static_cast<const V::TCT_Line*>(AShape);
    constexpr double kUnits = 12700;
    ShapesLineEnds(static_cast<TQELGraphicLine*>(AObj), APlace.MapX(l->FX1 * kUnits), APlace.MapY(l->FY1 * kUnits),
                   APlace.MapX(l->FX2 * kUnits), APlace.MapY(l->FY2 * kUnits), AShape->FStyle, 0);
  } else {
    const TShapesBox b = ShapesStyleBox(AShape->FStyle);
    const double x = APlace.MapX(b.Left), y = APlace.MapY(b.Top);
    AObj->FPosLeft = x;
    AObj->FPosTop = y;
    AObj->SetWidth(std::max(0.0, APlace.MapX(b.Left + b.Width) - x));
    AObj->SetHeight(std::max(0.0, APlace.MapY(b.Top + b.Height) - y));
  }
  const TQELGraphicObj& f = *APlace.FFrame;
  AObj->FWrap = f.FWrap;
  AObj->FHorizPosType = f.FHorizPosType;
  AObj->FVertPosType = f.FVertPosType;
  AObj->FHorizPos = f.FHorizPos;
  AObj->FHorizPosRel = f.FHorizPosRel;
  AObj->FVertPos = f.FVertPos;
  AObj->FVertPosRel = f.FVertPosRel;
  AObj->FZIndex = f.FZIndex;
}

void TQELReadDOCX::DoTextBoxParas(TQELLogPara* APara, TQELGrTextBox* ABox, W::TCT_BlockContents* AContents)
{
  if (TQELLogDocEditor* sub = FDoc->AddTextBox(APara, ABox)) {
    TShapesCurrDoc guard(FCurrDoc, sub);
    DoParas(sub->GetLogParas(), AContents);
    if (sub->GetLogParas()->Count() == 0) sub->GetLogParas()->AppendPara()->GetCharRuns()->Add();
  }
}

// ---- The editor's insert-shape markup ---------------------------------------------------

namespace {

std::u16string_view ShapesLocalName(std::u16string_view AName)
{
  const size_t colon = AName.find(u':');
  return colon == std::u16string_view::npos ? AName : AName.substr(colon + 1);
}

// The namespace declarations among AAttributes added to ABindings (a later
// declaration of a prefix replaces an earlier one).
void ShapesAddDeclarations(const W::TXPGBindings& AAttributes, W::TXPGBindings& ABindings)
{
  for (const auto& [name, value] : AAttributes) {
    std::u16string prefix;
    if (name == u"xmlns")
      prefix.clear();
    else if (name.rfind(u"xmlns:", 0) == 0)
      prefix = name.substr(6);
    else
      continue;
    auto it = std::find_if(ABindings.begin(), ABindings.end(), [&](const auto& b) { return b.first == prefix; });
    if (it != ABindings.end())
      it->second = value;
    else
      ABindings.emplace_back(prefix, value);
  }
}

// The part's root element declares the usual prefixes, and the kept
// element does not repeat those: they are bound as Word binds them where
// nothing nearer declares them.
void ShapesAddUsualPrefixes(W::TXPGBindings& ABindings)
{
  static const std::pair<const char16_t*, const char16_t*> kUsual[] = {
      {u"w", u"http://schemas.openxmlformats.org/wordprocessingml/2006/main"},
      {u"v", u"urn:schemas-microsoft-com:vml"},
      {u"o", u"urn:schemas-microsoft-com:office:office"},
      {u"w10", u"urn:schemas-microsoft-com:office:word"},
      {u"r", u"http://schemas.openxmlformats.org/officeDocument/2006/relationships"},
      {u"wp", u"http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing"},
      {u"a", u"http://schemas.openxmlformats.org/drawingml/2006/main"},
      {u"pic", u"http://schemas.openxmlformats.org/drawingml/2006/picture"},
      {u"m", u"http://schemas.openxmlformats.org/officeDocument/2006/math"},
      {u"mc", u"http://schemas.openxmlformats.org/markup-compatibility/2006"},
      {u"wps", u"http://schemas.microsoft.com/office/word/2010/wordprocessingShape"},
      {u"wpg", u"http://schemas.microsoft.com/office/word/2010/wordprocessingGroup"},
      {u"wp14", u"http://schemas.microsoft.com/office/word/2010/wordprocessingDrawing"},
      {u"w14", u"http://schemas.microsoft.com/office/word/2010/wordml"},
  };
  for (const auto& usual : kUsual)
    if (std::none_of(ABindings.begin(), ABindings.end(), [&](const auto& b) { return b.first == usual.first; }))
      ABindings.emplace_back(usual.first, usual.second);
}

// The prefix of a qualified name; empty when it has none.
std::u16string_view ShapesPrefix(std::u16string_view AName)
{
  const size_t colon = AName.find(u':');
  return colon == std::u16string_view::npos ? std::u16string_view() : AName.substr(0, colon);
}

// Adds to AAdded every prefix ANode and its content use that AScope (with
// the declarations of ANode and of the elements between) leaves unbound. The part's root element declares prefixes (w15, w16se ...) that
// no copy of the node carries; read again without a binding, the fallback
// would fail as a whole and its text boxes would be lost. Such a prefix is
// bound to a namespace of its own, so that its elements and attributes are
// read as those of any namespace the reader does not know.
void ShapesBindUnbound(const W::TXPGKeptNode& ANode, const W::TXPGBindings& AScope, W::TXPGBindings& AAdded)
{
  W::TXPGBindings scope = AScope;
  ShapesAddDeclarations(ANode.FAttributes, scope);
  auto bind = [&](std::u16string_view APrefix) {
    if (APrefix.empty() || APrefix == u"xml" || APrefix == u"xmlns") return;
    auto named = [&](const auto& b) { return b.first == APrefix; };
    if (std::any_of(scope.begin(), scope.end(), named) || std::any_of(AAdded.begin(), AAdded.end(), named)) return;
    AAdded.emplace_back(std::u16string(APrefix), u"urn:qel:unbound-prefix:" + std::u16string(APrefix));
  };
  bind(ShapesPrefix(ANode.FName));
  for (const auto& attribute : ANode.FAttributes) bind(ShapesPrefix(attribute.first));
  for (const auto& child : ANode.FChildren) ShapesBindUnbound(*child, scope, AAdded);
}

}  // namespace

bool TQELReadDOCX::DoAlternateFallback(W::TXPGKeptNode* AKept, TQELLogPara* APara)
{
  if (!AKept || !APara) return false;
  bool made = false;
  // The mc:Fallback is a child of the mc:AlternateContent (the kept node
  // itself); its w:pict and w:object children are what a run would hold.
  W::TXPGBindings bindings = AKept->FBindings;
  ShapesAddDeclarations(AKept->FAttributes, bindings);
  ShapesAddUsualPrefixes(bindings);
  for (const auto& branch : AKept->FChildren) {
    if (ShapesLocalName(branch->FName) != u"Fallback") continue;
    W::TXPGBindings inBranch = bindings;
    ShapesAddDeclarations(branch->FAttributes, inBranch);
    for (const auto& child : branch->FChildren) {
      const std::u16string_view local = ShapesLocalName(child->FName);
      if (local != u"pict" && local != u"object") continue;
      // Written out with the declarations in scope and read again as a
      // w:pict of its own.
      TMemoryStream xml;
      {
        const W::TXPGBindings own = std::move(child->FBindings);
        child->FBindings = inBranch;
        W::TXPGBindings unbound;
        ShapesBindUnbound(*child, inBranch, unbound);
        child->FBindings.insert(child->FBindings.end(), unbound.begin(), unbound.end());
        TXpgWriteXML writer;
        writer.SaveToStream(xml);
        child->Write(writer);
        writer.Flush();
        child->FBindings = own;
      }
      xml.SetPosition(0);
      W::TCT_Picture pict(nullptr);
      try {
        pict.LoadFromStream(xml);
      } catch (const QELException&) {
        // A prefix bound to something unusual at the part's root: the
        // fallback is left out, as before it was read at all.
        continue;
      }
      if (DoShape(pict.FVMLReader.get(), local == u"pict" ? pict.GetTextBox() : nullptr, APara)) made = true;
    }
    break;
  }
  return made;
}

// ---- DrawingML text boxes ------------------------------------------------------------

namespace {

// The first child of ANode whose local name is ALocal; nil when none.
const W::TXPGKeptNode* ShapesChild(const W::TXPGKeptNode* ANode, std::u16string_view ALocal)
{
  if (!ANode) return nullptr;
  for (const auto& child : ANode->FChildren)
    if (ShapesLocalName(child->FName) == ALocal) return child.get();
  return nullptr;
}

// The value of ANode's attribute of local name ALocal; "" when none.
std::u16string ShapesAttr(const W::TXPGKeptNode* ANode, std::u16string_view ALocal)
{
  if (ANode)
    for (const auto& [name, value] : ANode->FAttributes)
      if (ShapesLocalName(name) == ALocal) return value;
  return std::u16string();
}

// An EMU attribute as points; ADefault when missing or unreadable.
double ShapesEmuAttr(const W::TXPGKeptNode* ANode, std::u16string_view ALocal, double ADefault)
{
  const std::u16string text = ShapesAttr(ANode, ALocal);
  if (text.empty()) return ADefault;
  const double v = XmlStrToFloatDef(Trim(text), std::nan(""));
  return std::isfinite(v) ? ShapesClampPt(v / 12700.0) : ADefault;
}

// How a group's children map into the drawing: a child's x (EMU of the
// group's child space) lands at FOffX + x * FScaleX points from the
// drawing's top left corner (y likewise).
struct TShapesXform {
  double FOffX = 0, FOffY = 0, FScaleX = 1.0 / 12700.0, FScaleY = 1.0 / 12700.0;
  double X(double AX) const { return ShapesClampPt(FOffX + AX * FScaleX); }
  double Y(double AY) const { return ShapesClampPt(FOffY + AY * FScaleY); }
};

// One text box found in a drawing: the shape and its box in points from
// the drawing's top left corner.
struct TShapesDrawingBox {
  const W::TXPGKeptNode* Shape = nullptr;
  double Left = 0, Top = 0, Width = 0, Height = 0;
  // The declarations in scope at the shape (the part root's excepted).
  W::TXPGBindings Scope;
};

double ShapesNum(const W::TXPGKeptNode* ANode, std::u16string_view ALocal)
{
  const double v = XmlStrToFloatDef(Trim(ShapesAttr(ANode, ALocal)), 0);
  return std::isfinite(v) ? v : 0;
}

// The text boxes of ANode (a wps:wsp, or a group of them) under AXform,
// in document order; groups nested deeper than the cap are left out.
void ShapesCollectBoxes(const W::TXPGKeptNode* ANode, const TShapesXform& AXform, bool ATop, double AWidth,
                        double AHeight, const W::TXPGBindings& AScope, int32_t ADepth,
                        std::vector<TShapesDrawingBox>& ABoxes)
{
  if (!ANode || ADepth >= kShapesMaxGroupDepth) return;
  W::TXPGBindings scope = AScope;
  ShapesAddDeclarations(ANode->FAttributes, scope);
  const std::u16string_view local = ShapesLocalName(ANode->FName);
  if (local == u"wsp") {
    const W::TXPGKeptNode* content = ShapesChild(ShapesChild(ANode, u"txbx"), u"txbxContent");
    if (!content) return;
    TShapesDrawingBox box;
    box.Shape = ANode;
    box.Scope = std::move(scope);
    if (ATop) {
      // The drawing's only shape fills the drawing's extent.
      box.Width = AWidth;
      box.Height = AHeight;
    } else {
      const W::TXPGKeptNode* xfrm = ShapesChild(ShapesChild(ANode, u"spPr"), u"xfrm");
      const W::TXPGKeptNode* off = ShapesChild(xfrm, u"off");
      const W::TXPGKeptNode* ext = ShapesChild(xfrm, u"ext");
      const double x = ShapesNum(off, u"x"), y = ShapesNum(off, u"y");
      box.Left = AXform.X(x);
      box.Top = AXform.Y(y);
      box.Width = std::max(0.0, AXform.X(x + ShapesNum(ext, u"cx")) - box.Left);
      box.Height = std::max(0.0, AXform.Y(y + ShapesNum(ext, u"cy")) - box.Top);
    }
    ABoxes.push_back(std::move(box));
    return;
  }
  if (local != u"wgp" && local != u"grpSp") return;
  // The group's frame (off, ext) in its parent's space shows its child
  // space (chOff, chExt); the outermost group's frame is the drawing.
  const W::TXPGKeptNode* xfrm = ShapesChild(ShapesChild(ANode, u"grpSpPr"), u"xfrm");
  const W::TXPGKeptNode* off = ShapesChild(xfrm, u"off");
  const W::TXPGKeptNode* ext = ShapesChild(xfrm, u"ext");
  const W::TXPGKeptNode* chOff = ShapesChild(xfrm, u"chOff");
  const W::TXPGKeptNode* chExt = ShapesChild(xfrm, u"chExt");
  double left, top, width, height;
  if (ATop) {
    left = 0;
    top = 0;
    width = AWidth;
    height = AHeight;
  } else {
    const double x = ShapesNum(off, u"x"), y = ShapesNum(off, u"y");
    left = AXform.X(x);
    top = AXform.Y(y);
    width = AXform.X(x + ShapesNum(ext, u"cx")) - left;
    height = AXform.Y(y + ShapesNum(ext, u"cy")) - top;
  }
  double chX = chOff ? ShapesNum(chOff, u"x") : ShapesNum(off, u"x");
  double chY = chOff ? ShapesNum(chOff, u"y") : ShapesNum(off, u"y");
  double chW = chExt ? ShapesNum(chExt, u"cx") : ShapesNum(ext, u"cx");
  double chH = chExt ? ShapesNum(chExt, u"cy") : ShapesNum(ext, u"cy");
  TShapesXform inner;
  inner.FScaleX = chW > 0 ? width / chW : 1.0 / 12700.0;
  inner.FScaleY = chH > 0 ? height / chH : 1.0 / 12700.0;
  inner.FOffX = left - chX * inner.FScaleX;
  inner.FOffY = top - chY * inner.FScaleY;
  for (const auto& child : ANode->FChildren)
    ShapesCollectBoxes(child.get(), inner, false, 0, 0, scope, ADepth + 1, ABoxes);
}

// The colour of a:srgbClr under ANode (a fill or an outline); AOk false
// when it holds none.
uint32_t ShapesSrgb(const W::TXPGKeptNode* ANode, bool& AOk)
{
  const std::u16string text = ShapesAttr(ShapesChild(ANode, u"srgbClr"), u"val");
  AOk = text.size() == 6;
  if (!AOk) return 0;
  uint32_t v = 0;
  for (char16_t c : text) {
    const char16_t l = ShapesLower(c);
    const int d = (l >= u'0' && l <= u'9') ? l - u'0' : (l >= u'a' && l <= u'f') ? l - u'a' + 10 : -1;
    if (d < 0) {
      AOk = false;
      return 0;
    }
    v = (v << 4) | uint32_t(d);
  }
  return v;
}

}  // namespace

// The text boxes of ADrawing (AKept the w:drawing as read), in document
// order, each placed inside the drawing's extent.
static std::vector<TShapesDrawingBox> ShapesDrawingBoxes(WD::TCT_WordDrawing* ADrawing, const W::TXPGKeptNode* AKept)
{
  std::vector<TShapesDrawingBox> boxes;
  if (!ADrawing || !AKept) return boxes;
  WD::TCT_Anchor* anchor = ADrawing->FAnchor.get();
  WD::TCT_Inline* inl = anchor ? nullptr : ADrawing->FInline.get();
  if (!anchor && !inl) return boxes;

  // The declarations on the way down to the graphic data.
  const W::TXPGKeptNode* data = AKept;
  W::TXPGBindings scope = AKept->FBindings;
  ShapesAddDeclarations(data->FAttributes, scope);
  const W::TXPGKeptNode* frame = nullptr;
  for (std::u16string_view step : {anchor ? u"anchor" : u"inline", u"graphic", u"graphicData"}) {
    data = ShapesChild(data, step);
    if (!data) return boxes;
    if (!frame) frame = data;
    ShapesAddDeclarations(data->FAttributes, scope);
  }
  // The drawing's own extent (the read anchor's may be that of a picture
  // inside one of its text boxes).
  const W::TXPGKeptNode* extent = ShapesChild(frame, u"extent");
  const double width = ShapesEmuAttr(extent, u"cx", 0);
  const double height = ShapesEmuAttr(extent, u"cy", 0);
  for (const auto& child : data->FChildren)
    ShapesCollectBoxes(child.get(), TShapesXform(), true, width, height, scope, 0, boxes);
  return boxes;
}

bool TQELReadDOCX::DrawingHoldsTextBoxes(WD::TCT_WordDrawing* ADrawing, const W::TXPGKeptNode* AKept)
{
  return !ShapesDrawingBoxes(ADrawing, AKept).empty();
}

void TQELReadDOCX::DoDrawingTextBoxes(WD::TCT_WordDrawing* ADrawing, const W::TXPGKeptNode* AKept,
                                      TQELLogPara* APara)
{
  if (!APara) return;
  WD::TCT_Anchor* anchor = ADrawing ? ADrawing->FAnchor.get() : nullptr;
  std::vector<TShapesDrawingBox> boxes = ShapesDrawingBoxes(ADrawing, AKept);
  for (TShapesDrawingBox& b : boxes) {
    const W::TXPGKeptNode* spPr = ShapesChild(b.Shape, u"spPr");
    const std::u16string geometry = ShapesAttr(ShapesChild(spPr, u"prstGeom"), u"prst");
    std::unique_ptr<TQELGraphicRotate> obj;
    if (geometry == u"ellipse")
      obj = std::make_unique<TQELGraphicEllipse>();
    else if (geometry == u"roundRect")
      obj = std::make_unique<TQELGraphicRoundRect>();
    else
      obj = std::make_unique<TQELGraphicRectangle>();
    obj->SetWidth(b.Width);
    obj->SetHeight(b.Height);
    const W::TXPGKeptNode* xfrm = ShapesChild(spPr, u"xfrm");
    const double rot = ShapesNum(xfrm, u"rot");
    if (rot != 0) obj->SetAngle(ShapesDegToRad(-rot / 60000.0));
    // Fill and outline as the shape's own properties give them; a text box
    // without any is a plain white box with a thin black outline only when
    // its style refers to the theme's fill and line.
    const W::TXPGKeptNode* style = ShapesChild(b.Shape, u"style");
    bool ok = false;
    if (ShapesChild(spPr, u"noFill")) {
      obj->FFilled = false;
    } else if (const W::TXPGKeptNode* fill = ShapesChild(spPr, u"solidFill")) {
      obj->FFilled = true;
      const uint32_t c = ShapesSrgb(fill, ok);
      obj->FFillColor = ok ? c : 0xFFFFFF;
    } else {
      obj->FFilled = ShapesNum(ShapesChild(style, u"fillRef"), u"idx") > 0;
      obj->FFillColor = 0xFFFFFF;
    }
    const W::TXPGKeptNode* ln = ShapesChild(spPr, u"ln");
    if (ln && ShapesChild(ln, u"noFill")) {
      obj->FStroked = false;
    } else if (const W::TXPGKeptNode* lineFill = ShapesChild(ln, u"solidFill")) {
      obj->FStroked = true;
      const uint32_t c = ShapesSrgb(lineFill, ok);
      obj->FStrokeColor = ok ? c : 0;
      obj->FStrokeWeight = ShapesEmuAttr(ln, u"w", 0.75);
    } else {
      obj->FStroked = ShapesNum(ShapesChild(style, u"lnRef"), u"idx") > 0;
      obj->FStrokeColor = 0;
      obj->FStrokeWeight = ShapesEmuAttr(ln, u"w", 0.75);
    }

    TQELGraphicRotate* made = obj.get();
    if (anchor) {
      ShapesAnchorPlace(made, anchor, FDoc->GetSEP());
      // The box's place inside the groups, from the drawing's place.
      if (made->FHorizPosType == agoptAbsolute) made->FPosLeft = ShapesClampPt(made->FPosLeft + b.Left);
      if (made->FVertPosType == agoptAbsolute) made->FPosTop = ShapesClampPt(made->FPosTop + b.Top);
      if (anchor->FRelativeHeight != xpgQELCommon::XPGIntNotSet) made->FZIndex = anchor->FRelativeHeight;
      APara->AddGraphic(std::move(obj));
    } else {
      made->FWrap = agowInLine;
      TQELCharRun* run = APara->GetCharRuns()->AddGraphic(std::move(obj));
      CheckRevision(APara, run);
    }

    // The text box: its insets (EMU, Word's defaults when missing), its
    // vertical anchor, and its content read as a VML text box's would be.
    const W::TXPGKeptNode* body = ShapesChild(b.Shape, u"bodyPr");
    TQELGrTextBox* tb = made->AddTextBox();
    tb->FMargLeft = ShapesEmuAttr(body, u"lIns", 7.2);
    tb->FMargTop = ShapesEmuAttr(body, u"tIns", 3.6);
    tb->FMargRight = ShapesEmuAttr(body, u"rIns", 7.2);
    tb->FMargBottom = ShapesEmuAttr(body, u"bIns", 3.6);
    const std::u16string vert = ShapesAttr(body, u"anchor");
    tb->FVertAlign = vert == u"ctr" ? atbvaCenter : vert == u"b" ? atbvaBottom : atbvaTop;

    const W::TXPGKeptNode* content = ShapesChild(ShapesChild(b.Shape, u"txbx"), u"txbxContent");
    W::TXPGBindings bindings = b.Scope;
    ShapesAddDeclarations(ShapesChild(b.Shape, u"txbx")->FAttributes, bindings);
    ShapesAddUsualPrefixes(bindings);
    W::TXPGBindings unbound;
    ShapesBindUnbound(*content, bindings, unbound);
    bindings.insert(bindings.end(), unbound.begin(), unbound.end());
    // The content within a VML text box of a w:pict of its own, written
    // out and read again: the text box reader reads it as it reads any.
    W::TXPGKeptNode pictNode;
    pictNode.FName = u"w:pict";
    pictNode.FBindings = std::move(bindings);
    W::TXPGKeptNode* shapeNode = pictNode.AddChild(std::make_unique<W::TXPGKeptNode>());
    shapeNode->FName = u"v:shape";
    W::TXPGKeptNode* boxNode = shapeNode->AddChild(std::make_unique<W::TXPGKeptNode>());
    boxNode->FName = u"v:textbox";
    boxNode->AddChild(content->CopyAsWritten());
    TMemoryStream xml;
    {
      TXpgWriteXML writer;
      writer.SaveToStream(xml);
      pictNode.Write(writer);
      writer.Flush();
    }
    xml.SetPosition(0);
    W::TCT_Picture pict(nullptr);
    W::TCT_TextBox* read = nullptr;
    try {
      pict.LoadFromStream(xml);
      read = pict.GetTextBox();
    } catch (const QELException&) {
      read = nullptr;
    }
    DoTextBoxParas(APara, tb, read ? read->FBlockContents.get() : nullptr);
  }
}

TQELGraphicObj* QELReadXmlDefaultShape(TQELLogDocEditor* ADoc, int32_t AUnused1, int32_t AUnused2,
                                       const std::u16string& AXml, TQELLogPara* APara)
{
  (void)AUnused1;
  (void)AUnused2;
  if (!ADoc || !APara) return nullptr;
  const std::string bytes = U8(AXml);
  TMemoryStream stream;
  stream.Write(bytes.data(), int64_t(bytes.size()));
  stream.SetPosition(0);
  W::TCT_Picture pict(nullptr);
  pict.LoadFromStream(stream);
  TQELReadDOCX reader(ADoc);
  return reader.DoShape(pict.FVMLReader.get(), pict.GetTextBox(), APara);
}
