// The formatting half of the DOCX reader: document defaults and styles,
// numbering definitions, section properties and the property groups every
// other step uses (run, paragraph, table and cell properties, conditional
// table-style formatting, borders and colours).
#include "QEL/docx/QELReadDOCX.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "Platform/QELLimits.h"
#include "QEL/document/QELLogDocEditor.h"
#include "QEL/foundation/QELCHP.h"
#include "QEL/foundation/QELDOP.h"
#include "QEL/foundation/QELGraphics.h"
#include "QEL/foundation/QELNumbering.h"
#include "QEL/foundation/QELPAP.h"
#include "QEL/foundation/QELSEP.h"
#include "QEL/foundation/QELStyles.h"
#include "QEL/foundation/QELTAP.h"
#include "QEL/foundation/QELTabsBorders.h"
#include "QEL/foundation/QELUtils.h"

namespace W = xpgQELDOCX;

namespace {

constexpr int32_t kPropsNotSet = 0x7FFFFFF0;

bool PropsOn(const W::TCT_OnOff* AOnOff)
{
  return AOnOff && AOnOff->GetIsOn();
}

// Twips to points for a value the file may leave out.
bool PropsTwips(int32_t AValue, double& APoints)
{
  if (AValue == kPropsNotSet) return false;
  APoints = AValue / 20.0;
  return true;
}

// The style sheet's major (minor) font for a theme font choice; false when
// the choice names neither.
bool PropsThemeFont(W::TST_Theme ATheme, const TQELStyles* AStyles, std::u16string& AName)
{
  switch (ATheme) {
    case W::sttMajorAscii:
    case W::sttMajorHAnsi:
      AName = AStyles->FMajorFont;
      return true;
    case W::sttMinorAscii:
    case W::sttMinorHAnsi:
      AName = AStyles->FMinorFont;
      return true;
    default:
      return false;
  }
}

TQELPapTextAlign PropsJc(W::TST_Jc AJc, bool& AKnown)
{
  AKnown = true;
  switch (AJc) {
    case W::stjLeft:
      return zoptaLeft;
    case W::stjCenter:
      return zoptaCenter;
    case W::stjRight:
      return zoptaRight;
    case W::stjBoth:
    case W::stjDistribute:
      return zoptaJustify;
    default:
      AKnown = false;
      return zoptaLeft;
  }
}

// Numbering levels outside 0..8 are brought into it: a level number from
// the file never sizes anything.
int32_t PropsLevel(int32_t ALevel)
{
  if (ALevel == kPropsNotSet || ALevel < 0) return 0;
  return std::min(ALevel, QELMaxNumberingLevels - 1);
}

W::TEG_RPrBase* PropsRPrBase(W::TCT_RPr* R)
{
  return R && R->FEG_RPrContent ? R->FEG_RPrContent->FEG_RPrBase.get() : nullptr;
}

// The relationship id of the first v:imagedata in a picture bullet's
// kept content (names as read, with or without their prefix); empty when
// there is none. The walk is iterative: kept content may nest deeply.
std::u16string PictBulletRelId(const W::TCT_NumPicBullet* ABullet)
{
  if (!ABullet || !ABullet->FPict) return std::u16string();
  std::vector<const xpgQELCommon::TXPGAnyElements*> todo{&ABullet->FPict->FChildren};
  auto local = [](const std::u16string& AName) {
    const size_t colon = AName.rfind(u':');
    return colon == std::u16string::npos ? AName : AName.substr(colon + 1);
  };
  while (!todo.empty()) {
    const xpgQELCommon::TXPGAnyElements* list = todo.back();
    todo.pop_back();
    for (int32_t i = list->Count() - 1; i >= 0; --i) {
      xpgQELCommon::TXPGAnyElement* e = list->Items(i);
      if (local(e->FElementName) == u"imagedata") {
        for (int32_t a = 0; a < e->FAttributes.Count(); ++a) {
          const std::u16string n = e->FAttributes.GetAttributes(a);
          if (n == u"r:id" || n == u"id" || local(n) == u"id") return e->FAttributes.GetValues(a);
        }
      }
      if (e->FChildren) todo.push_back(e->FChildren.get());
    }
  }
  return std::u16string();
}

// The colour a shading shows: its pattern colour AColor laid over its fill
// AFill and seen from afar, as a share of the pattern colour. Percent
// patterns cover their percentage (the half-step ones 12.5, 37.5, 62.5 and
// 87.5), stripes and crosses a third. An automatic pattern colour is black,
// an automatic fill white; clear shading is its fill alone (none when
// automatic).
uint32_t PropsShadeFill(W::TST_Shd APattern, uint32_t AColor, uint32_t AFill)
{
  constexpr uint32_t kAuto = 0xFF000000u;
  double cover = 0;
  switch (APattern) {
    case W::stsNil:
    case W::stsClear:
      return AFill;
    case W::stsSolid:
      cover = 1;
      break;
    case W::stsPct12:
      cover = 0.125;
      break;
    case W::stsPct37:
      cover = 0.375;
      break;
    case W::stsPct62:
      cover = 0.625;
      break;
    case W::stsPct87:
      cover = 0.875;
      break;
    default:
      if (APattern >= W::stsHorzStripe && APattern <= W::stsThinDiagCross) {
        cover = 1.0 / 3;
      } else if (APattern >= W::stsPct5 && APattern <= W::stsPct95) {
        static constexpr int kPercent[] = {5,  10, 12, 15, 20, 25, 30, 35, 37, 40, 45, 50,
                                           55, 60, 62, 65, 70, 75, 80, 85, 87, 90, 95};
        cover = kPercent[APattern - W::stsPct5] / 100.0;
      } else {
        return AFill;
      }
  }
  const uint32_t fg = AColor == kAuto ? 0x000000u : AColor;
  const uint32_t bg = AFill == kAuto ? 0xFFFFFFu : AFill;
  uint32_t out = 0;
  for (int shift = 0; shift <= 16; shift += 8) {
    const double f = (fg >> shift) & 0xFF, b = (bg >> shift) & 0xFF;
    out |= uint32_t(std::lround(b + (f - b) * cover)) << shift;
  }
  return out;
}

// What a section's w:footnotePr or w:endnotePr says of note numbering.
template <class TNoteProps>
void ReadSectionNoteNumbering(const TNoteProps* AProps, TQELNoteNumbering& ANumbering)
{
  if (!AProps) return;
  const W::TEG_FtnEdnNumProps* num = AProps->FEG_FtnEdnNumProps.get();
  const int32_t start = num && num->FNumStart ? num->FNumStart->FVal : -1;
  DocxReadNoteNumbering(ANumbering, AProps->FNumFmt ? int32_t(AProps->FNumFmt->FVal) : -1,
                        start == kPropsNotSet ? -1 : start, num && num->FNumRestart ? int32_t(num->FNumRestart->FVal) : -1);
}

}  // namespace

uint32_t TQELReadDOCX::GetColor(const W::TST_HexColor& AColor)
{
  if (AColor.nVal == 1) return uint32_t(AColor.Val2) & 0x00FFFFFFu;
  return 0xFF000000u;
}

void TQELReadDOCX::DoThemeColor(const W::TCT_Color* AColor, TQELThemeColor& ADest)
{
  ADest.Color = 0xFF000000u;
  ADest.ThemeColor = atctNotUsed;
  ADest.Tint = 0x7FFFFFFF;
  ADest.Shade = 0x7FFFFFFF;
  if (!AColor) return;
  ADest.Color = GetColor(AColor->FVal);
  if (AColor->FThemeColor >= 0 && AColor->FThemeColor < int32_t(atctNotUsed))
    ADest.ThemeColor = TQELThemeColorType(AColor->FThemeColor);
  if (AColor->FThemeTint != xpgQELCommon::XPGHexNotSet) ADest.Tint = AColor->FThemeTint;
  if (AColor->FThemeShade != xpgQELCommon::XPGHexNotSet) ADest.Shade = AColor->FThemeShade;
}

void TQELReadDOCX::DoBorder(W::TCT_Border* ABorder, TQELDocPropBorder* ADest)
{
  if (!ABorder || !ADest) return;
  const int32_t style = ABorder->FVal;
  ADest->FStyle = (style < 0 || style >= TST_BorderCount) ? stbNil : TST_Border(style);
  if (ADest->FStyle == stbNil) return;
  const double sz = std::clamp(double(ABorder->FSz), 0.5, 200.0);
  ADest->FWidth = sz / 8.0;
  ADest->FColor = GetColor(ABorder->FColor);
  ADest->_FSpace = ABorder->FSpace;
}

void TQELReadDOCX::DoCHPX(W::TEG_RPrBase* ARPr, TQELCHPX* ACHPX, bool AComplexScript)
{
  if (!ACHPX) return;
  ACHPX->Clear();
  if (!ARPr) return;
  TQELStyles* styles = FDoc->GetStyles();

  if (W::TCT_Fonts* f = ARPr->FRFonts.get()) {
    // w:cs is the font of complex-script text only: Latin text in a run
    // that names w:cs alone (Word writes it so for many documents) stays
    // in the font the theme, the styles and the defaults give.
    std::u16string name;
    if (AComplexScript && !f->FCs.empty())
      name = f->FCs;
    else if (!f->FHAnsi.empty())
      name = f->FHAnsi;
    else if (!f->FAscii.empty())
      name = f->FAscii;
    else if (!PropsThemeFont(f->FHAnsiTheme, styles, name))
      PropsThemeFont(f->FAsciiTheme, styles, name);
    if (!name.empty()) ACHPX->SetFontName(name);
    if (!f->FAscii.empty()) ACHPX->SetAscii(f->FAscii);
    if (!f->FHAnsi.empty()) ACHPX->SethAnsi(f->FHAnsi);
    // The East Asian font is kept as such; Latin text keeps the ASCII or
    // high-ANSI font (East Asian characters a Latin font lacks are drawn
    // with a font that has them).
    if (!f->FEastAsia.empty()) ACHPX->SetEastAsia(f->FEastAsia);
  }
  if (ARPr->FSz && ARPr->FSz->FVal != kPropsNotSet && ARPr->FSz->FVal > 0) ACHPX->SetSize(ARPr->FSz->FVal / 2.0);
  if (ARPr->FB) ACHPX->SetBold(ARPr->FB->GetIsOn());
  if (ARPr->FI) ACHPX->SetItalic(ARPr->FI->GetIsOn());
  if (ARPr->FStrike) ACHPX->SetStrikeThrough(ARPr->FStrike->GetIsOn());
  // The model has one strike-through: a double one is shown struck.
  if (ARPr->FDstrike && (!ARPr->FStrike || !ARPr->FStrike->GetIsOn()))
    ACHPX->SetStrikeThrough(ARPr->FDstrike->GetIsOn());
  if (ARPr->FU) {
    const int32_t u = ARPr->FU->FVal;
    ACHPX->SetUnderline(u < 0 || u > int32_t(zocuWavyDouble) ? zocuSingle : TQELChpUnderline(u));
    ACHPX->SetUnderlineColor(GetColor(ARPr->FU->FColor));
  }
  if (ARPr->FVanish) ACHPX->SetHidden(ARPr->FVanish->GetIsOn());
  if (ARPr->FShadow) ACHPX->SetShadow(ARPr->FShadow->GetIsOn());
  if (ARPr->FOutline) ACHPX->SetOutline(ARPr->FOutline->GetIsOn());
  if (ARPr->FEmboss) ACHPX->SetEmboss(ARPr->FEmboss->GetIsOn());
  if (ARPr->FImprint) ACHPX->SetEngrave(ARPr->FImprint->GetIsOn());
  if (ARPr->FSmallCaps) ACHPX->SetSmallCaps(ARPr->FSmallCaps->GetIsOn());
  if (ARPr->FCaps) ACHPX->SetAllCaps(ARPr->FCaps->GetIsOn());
  if (ARPr->FColor) {
    // "auto" is black here, not the automatic colour.
    const W::TST_HexColor& c = ARPr->FColor->FVal;
    ACHPX->SetColor(c.nVal == 1 ? (uint32_t(c.Val2) & 0x00FFFFFFu) : 0u);
  }
  if (ARPr->FShd) ACHPX->SetFillColor(GetColor(ARPr->FShd->FFill->FVal));
  if (ARPr->FHighlight) {
    const int32_t h = ARPr->FHighlight->FVal;
    if (h >= 0 && h <= int32_t(ahcNone)) ACHPX->SetHighlightColor(TQELHighlighColor(h));
  }
  if (ARPr->FBdr) DoBorder(ARPr->FBdr.get(), ACHPX->AddBorder());
  if (ARPr->FVertAlign) {
    if (ARPr->FVertAlign->FVal == W::stvarSuperscript)
      ACHPX->SetSubSuperscript(zocssSuperscript);
    else if (ARPr->FVertAlign->FVal == W::stvarSubscript)
      ACHPX->SetSubSuperscript(zocssSubscript);
  }
  if (ARPr->FRStyle)
    ACHPX->SetStyle(dynamic_cast<TQELCharStyle*>(styles->GetCharRuns(ARPr->FRStyle->FVal)));
}

void TQELReadDOCX::DoPAPXBase(W::TCT_PPrBase* B, TQELPAPX* APAPX)
{
  if (!B || !APAPX) return;
  TQELStyles* styles = FDoc->GetStyles();
  // What the file states is kept even when it equals the document's
  // defaults: it still overrides the paragraph's style and its table's
  // style, which may say otherwise.
  if (W::TCT_Ind* ind = B->FInd.get()) {
    auto stated = [&](int32_t AId, int32_t AValue) {
      if (AValue != kPropsNotSet) APAPX->SetAsFloat(AId, AValue / 20.0);
    };
    stated(zopiIndentLeft, ind->FLeft);
    stated(zopiIndentRight, ind->FRight);
    // A first-line indent and a hanging one are one value: stating either
    // replaces both.
    if (ind->FFirstLine != kPropsNotSet || ind->FHanging != kPropsNotSet) {
      APAPX->SetAsFloat(zopiIndentFirstLine, ind->FFirstLine != kPropsNotSet ? ind->FFirstLine / 20.0 : 0.0);
      APAPX->SetAsFloat(zopiIndentHanging, ind->FHanging != kPropsNotSet ? ind->FHanging / 20.0 : 0.0);
    }
  }
  if (W::TCT_Shd* shd = B->FShd.get()) {
    if (shd->FVal == W::stsClear) {
      APAPX->SetColor(GetColor(shd->FFill->FVal));
    } else {
      TQELPAPXShade* s = APAPX->AddShade();
      s->FPattern = shd->FVal;
      DoThemeColor(shd->FColor.get(), s->FColor);
      DoThemeColor(shd->FFill.get(), s->FFill);
    }
  }
  if (B->FPStyle) APAPX->SetStyle(dynamic_cast<TQELParaStyle*>(styles->GetParas(B->FPStyle->FVal)));
  if (W::TCT_PBdr* b = B->FPBdr.get()) {
    if (b->FLeft) DoBorder(b->FLeft.get(), APAPX->AddBorderLeft());
    if (b->FTop) DoBorder(b->FTop.get(), APAPX->AddBorderTop());
    if (b->FRight) DoBorder(b->FRight.get(), APAPX->AddBorderRight());
    if (b->FBottom) DoBorder(b->FBottom.get(), APAPX->AddBorderBottom());
  }
  if (W::TCT_Spacing* sp = B->FSpacing.get()) {
    // Spacing of 1000 twips (50 pt) and more is read like any other value.
    double pts = 0;
    if (sp->FBefore >= 0 && PropsTwips(sp->FBefore, pts)) APAPX->SetSpaceBefore(pts);
    if (sp->FAfter >= 0 && PropsTwips(sp->FAfter, pts)) APAPX->SetSpaceAfter(pts);
    if (sp->FLine != kPropsNotSet) {
      // Both are kept as stated, also when they equal the document's
      // defaults: they override what the style (or the style it is based
      // on) says, as a single-spaced style based on an exactly spaced one.
      const TQELPAPLineSpacingType rule = sp->FLineRule == W::stlsrExact     ? aplstExactly
                                          : sp->FLineRule == W::stlsrAtLeast ? aplstAtLeast
                                                                             : aplstMultiple;
      APAPX->SetAsFloat(zopiLineSpacing, sp->FLine / 240.0);
      APAPX->SetAsInteger(zopiLineSpacingType, int32_t(rule));
    }
  }
  // contextualSpacing and keepNext honour their value (w:val="0" is off).
  if (B->FContextualSpacing) APAPX->SetAsBoolean(zopiContextualSpacing, B->FContextualSpacing->GetIsOn());
  if (B->FJc) {
    bool known = false;
    const TQELPapTextAlign a = PropsJc(B->FJc->FVal, known);
    if (known) APAPX->SetAsInteger(zopiAlignment, int32_t(a));
  }
  if (B->FOutlineLvl && B->FOutlineLvl->FVal != kPropsNotSet)
    APAPX->SetOutlineLevel(std::clamp(B->FOutlineLvl->FVal, 0, 9));
  if (B->FKeepNext) APAPX->SetKeepNext(B->FKeepNext->GetIsOn());
  if (B->FPageBreakBefore) APAPX->SetPageBreakBefore(B->FPageBreakBefore->GetIsOn());
  if (B->FNumPr && B->FNumPr->FNumId) {
    // A paragraph style's list without a level is at the level that names
    // the style (w:lvl/w:pStyle), else at level 0.
    const int32_t level = B->FNumPr->FIlvl                ? PropsLevel(B->FNumPr->FIlvl->FVal)
                          : !FStyleReading.empty()        ? StyleListLevel(B->FNumPr->FNumId->FVal, FStyleReading)
                                                          : 0;
    APAPX->SetNumbering(FindNumbering(B->FNumPr->FNumId->FVal, level));
  }
  if (B->FTabs && B->FTabs->FTabXpgList && B->FTabs->FTabXpgList->Count() > 0) {
    TQELTabStops* tabs = APAPX->AddTabStops(FDoc->GetDOP());
    W::TCT_TabStopXpgList* list = B->FTabs->FTabXpgList.get();
    for (int32_t i = 0; i < list->Count(); ++i) {
      W::TCT_TabStop* t = list->GetItems(i);
      if (t->FPos == kPropsNotSet) continue;
      // A clear stop is kept: it takes away the stop its style has there.
      TQELTabStopAlignment align = atsaLeft;
      switch (t->FVal) {
        case W::sttjClear:
          align = atsaClear;
          break;
        case W::sttjCenter:
          align = atsaCenter;
          break;
        case W::sttjRight:
          align = atsaRight;
          break;
        case W::sttjDecimal:
          align = atsaDecimal;
          break;
        case W::sttjNum:
          align = atsaNum;
          break;
        default:
          break;
      }
      const int32_t lead = t->FLeader;
      tabs->Add(t->FPos / 20.0, align,
                lead < 0 || lead > int32_t(atslMiddleDot) ? atslNone : TQELTabStopLeader(lead));
    }
  }
}

bool TQELReadDOCX::ParaRightToLeft(const W::TCT_PPr* APPr) const
{
  // Left to right is said with w:val "0", "false" or "off".
  if (const W::TCT_OnOff* bidi = APPr && APPr->FPPrBase ? APPr->FPPrBase->FBidi.get() : nullptr) return PropsOn(bidi);
  return FDoc->GetSEP() && FDoc->GetSEP()->FBiDi;
}

void TQELReadDOCX::DoPAPX(W::TCT_PPr* APPr, TQELPAPX* APAPX)
{
  if (!APPr || !APAPX) return;
  DoPAPXBase(APPr->FPPrBase.get(), APAPX);
  APAPX->FRTL = ParaRightToLeft(APPr);
  if (APPr->FRPr && APPr->FRPr->FEG_RPrBase) {
    TQELCHPX* chpx = APAPX->AddCHPX(FDoc->GetMasterCHP());
    DoCHPX(APPr->FRPr->FEG_RPrBase.get(), chpx);
  }
}

void TQELReadDOCX::DoTAPX(W::TCT_TblPrBase* T, TQELTAPX* ATAPX)
{
  if (!T || !ATAPX) return;
  TQELStyles* styles = FDoc->GetStyles();
  if (T->FTblStyle) {
    auto* st = dynamic_cast<TQELTableStyle*>(styles->GetTables(T->FTblStyle->FVal));
    ATAPX->SetStyle(st);
    if (st) st->Use();
  }
  if (W::TCT_TblCellMar* m = T->FTblCellMar.get()) {
    if (m->FLeft) ATAPX->SetCellMargLeft(m->FLeft->FW / 20.0);
    if (m->FTop) ATAPX->SetCellMargTop(m->FTop->FW / 20.0);
    if (m->FRight) ATAPX->SetCellMargRight(m->FRight->FW / 20.0);
    if (m->FBottom) ATAPX->SetCellMargBottom(m->FBottom->FW / 20.0);
  }
  if (W::TCT_TblBorders* b = T->FTblBorders.get()) {
    if (b->FLeft) DoBorder(b->FLeft.get(), ATAPX->AddBorderLeft());
    if (b->FTop) DoBorder(b->FTop.get(), ATAPX->AddBorderTop());
    if (b->FRight) DoBorder(b->FRight.get(), ATAPX->AddBorderRight());
    if (b->FBottom) DoBorder(b->FBottom.get(), ATAPX->AddBorderBottom());
    if (b->FInsideH) DoBorder(b->FInsideH.get(), ATAPX->AddBorderInsideHoriz());
    if (b->FInsideV) DoBorder(b->FInsideV.get(), ATAPX->AddBorderInsideVert());
  }
  if (T->FJc) {
    bool known = false;
    const TQELPapTextAlign a = PropsJc(T->FJc->FVal, known);
    if (known) ATAPX->SetAlignment(a);
  }
  if (W::TCT_TblWidth* w = T->FTblW.get()) {
    switch (w->FType) {
      case W::sttwPct:
        ATAPX->SetWidth(w->FW / 5000.0);
        ATAPX->SetWidthType(atwtPercent);
        break;
      case W::sttwDxa:
        ATAPX->SetWidth(w->FW / 20.0);
        ATAPX->SetWidthType(atwtPoints);
        break;
      case W::sttwAuto:
        ATAPX->SetWidthType(atwtAuto);
        break;
      default:
        ATAPX->SetWidthType(atwtNone);
        break;
    }
  }
  if (T->FTblInd && T->FTblInd->FType == W::sttwDxa) ATAPX->SetIndent(T->FTblInd->FW / 20.0);
  if (W::TCT_TblPPr* p = T->FTblpPr.get()) {
    TTAPXFloating* f = ATAPX->CreateFloating();
    f->FLeftFromText = p->FLeftFromText;
    f->FRightFromText = p->FRightFromText;
    f->FTopFromText = p->FTopFromText;
    f->FBottomFromText = p->FBottomFromText;
    f->FVertAnchor = p->FVertAnchor;
    f->FHorzAnchor = p->FHorzAnchor;
    f->FTblpXSpec = p->FTblpXSpec;
    f->FTblpX = p->FTblpX;
    f->FTblpYSpec = p->FTblpYSpec;
    f->FTblpY = p->FTblpY;
  }
  if (T->FTblCaption) ATAPX->FCaption = T->FTblCaption->FVal;
}

void TQELReadDOCX::DoCellProps(W::TCT_TcPr* C, TQELTableCellProps* AProps)
{
  if (!C || !AProps) return;
  if (W::TCT_TcBorders* b = C->FTcBorders.get()) {
    if (b->FLeft) DoBorder(b->FLeft.get(), AProps->AddBorderLeft());
    if (b->FTop) DoBorder(b->FTop.get(), AProps->AddBorderTop());
    if (b->FRight) DoBorder(b->FRight.get(), AProps->AddBorderRight());
    if (b->FBottom) DoBorder(b->FBottom.get(), AProps->AddBorderBottom());
    if (b->FInsideH) DoBorder(b->FInsideH.get(), AProps->AddBorderInsideH());
    if (b->FInsideV) DoBorder(b->FInsideV.get(), AProps->AddBorderInsideV());
    if (b->FTl2br) DoBorder(b->FTl2br.get(), AProps->AddBorderTl2br());
    if (b->FTr2bl) DoBorder(b->FTr2bl.get(), AProps->AddBorderTr2bl());
  }
  if (C->FShd)
    AProps->FFillColor = PropsShadeFill(C->FShd->FVal, GetColor(C->FShd->FColor->FVal), GetColor(C->FShd->FFill->FVal));
  if (W::TCT_TcMar* m = C->FTcMar.get()) {
    if (m->FLeft) AProps->SetMargLeft(m->FLeft->FW / 20.0);
    if (m->FTop) AProps->SetMargTop(m->FTop->FW / 20.0);
    if (m->FRight) AProps->SetMargRight(m->FRight->FW / 20.0);
    if (m->FBottom) AProps->SetMargBottom(m->FBottom->FW / 20.0);
  }
  if (W::TCT_TblWidth* w = C->FTcW.get()) {
    switch (w->FType) {
      case W::sttwPct:
        // A fraction of the table's width, as the cell's percent width is
        // held (0.5 for 2500).
        AProps->FWidth = std::clamp(w->FW / 5000.0, 0.0, 1.0);
        AProps->FWidthType = atwtPercent;
        break;
      case W::sttwDxa:
        AProps->FWidth = w->FW / 20.0;
        AProps->FWidthType = atwtPoints;
        break;
      case W::sttwAuto:
        AProps->FWidthType = atwtAuto;
        break;
      default:
        AProps->FWidthType = atwtNone;
        break;
    }
  }
}

void TQELReadDOCX::SetStyleVAlign(const TQELTableStyle* AStyle, int32_t APart, int8_t AValue)
{
  if (AValue < 0 || APart < 0 || APart > int32_t(atsptSwCell)) return;
  auto [it, added] = FStyleVAligns.try_emplace(AStyle);
  if (added) it->second.fill(-1);
  it->second[size_t(APart)] = AValue;
}

void TQELReadDOCX::DoTblStylePr(W::TCT_TblStylePrXpgList* AList, TQELTableStyle* AStyle)
{
  if (!AList || !AStyle) return;
  TQELStyles* styles = FDoc->GetStyles();
  TQELTableStyleProps* props = AStyle->AddProps();
  for (int32_t i = 0; i < AList->Count(); ++i) {
    W::TCT_TblStylePr* s = AList->GetItems(i);
    TQELTableStyleProp* p = props->Add();
    const int32_t t = s->FType;
    p->FType = t < 0 || t > int32_t(atsptSwCell) ? atsptWholeTable : TQELTableStylePropsType(t);
    if (s->FPPr) DoPAPX(s->FPPr.get(), p->AddPAPX(styles->FMasterPAP.get()));
    if (s->FRPr && s->FRPr->FEG_RPrContent)
      DoCHPX(s->FRPr->FEG_RPrContent->FEG_RPrBase.get(), p->AddCHPX(styles->FMasterCHP.get()));
    if (s->FTblPr) DoTAPX(s->FTblPr.get(), p->AddTAPX(styles->FMasterTAP.get()));
    if (s->FTrPr && s->FTrPr->FTrHeight && s->FTrPr->FTrHeight->FVal != kPropsNotSet)
      p->FRowHeight = s->FTrPr->FTrHeight->FVal / 20.0;
    if (s->FTcPr) DoCellProps(s->FTcPr.get(), p->AddCellProps());
    SetStyleVAlign(AStyle, p->FType, CellVAlign(s->FTcPr.get()));
  }
}

void TQELReadDOCX::DoStyles(TQELStyles* AStyles, W::TCT_Styles* ARoot)
{
  if (!AStyles || !ARoot) return;
  if (W::TCT_DocDefaults* dd = ARoot->FDocDefaults.get()) {
    if (dd->FPPrDefault) {
      AStyles->FMasterPAP->SetDefault(true);
      if (dd->FPPrDefault->FPPr) {
        TQELPAPX tmp(AStyles->FMasterPAP.get());
        DoPAPX(dd->FPPrDefault->FPPr.get(), &tmp);
        AStyles->FMasterPAP->Merge(&tmp);
      }
    }
    if (dd->FRPrDefault && dd->FRPrDefault->FRPr && dd->FRPrDefault->FRPr->FEG_RPrContent) {
      W::TEG_RPrBase* base = dd->FRPrDefault->FRPr->FEG_RPrContent->FEG_RPrBase.get();
      TQELCHPX tmp(AStyles->FMasterCHP.get());
      DoCHPX(base, &tmp);
      AStyles->FMasterCHP->Merge(&tmp);
      AStyles->FMasterCHP->F_HasDefaultFont = base && base->FRFonts && !base->FRFonts->FHAnsi.empty();
      // The document's language, kept for saving.
      if (TQELDOP* dop = FDoc->GetDOP(); dop && base && base->FLang) {
        dop->FDefaultLang = W::WriteUnionTST_Lang(base->FLang->FVal);
        dop->FDefaultLangEastAsia = W::WriteUnionTST_Lang(base->FLang->FEastAsia);
        dop->FDefaultLangBidi = W::WriteUnionTST_Lang(base->FLang->FBidi);
      }
    }
  }
  W::TCT_StyleXpgList* list = ARoot->FStyleXpgList.get();
  if (!list) return;

  // A style without w:name takes its id as name; one without w:styleId is
  // known by its name (references to it name it so).
  auto nameOf = [](W::TCT_Style* S) { return S->FName ? S->FName->FVal : S->FStyleId; };
  auto idOf = [](W::TCT_Style* S) { return S->FStyleId.empty() && S->FName ? S->FName->FVal : S->FStyleId; };

  for (int32_t i = 0; i < list->Count(); ++i) {
    W::TCT_Style* s = list->GetItems(i);
    const std::u16string id = idOf(s);
    TQELStyle* style = nullptr;
    switch (s->FType) {
      case W::ststCharacter: {
        auto* cs = dynamic_cast<TQELCharStyle*>(AStyles->GetCharRuns(id));
        if (!cs && !AStyles->Find(id)) cs = AStyles->AddChar(id, nameOf(s));
        if (!cs) break;
        if (s->FRPr) DoCHPX(PropsRPrBase(s->FRPr.get()), cs->FCHPX.get());
        style = cs;
        break;
      }
      case W::ststTable: {
        auto* ts = dynamic_cast<TQELTableStyle*>(AStyles->GetTables(id));
        if (!ts && !AStyles->Find(id)) ts = AStyles->AddTable(id, nameOf(s));
        if (!ts) break;
        if (s->FRPr) DoCHPX(PropsRPrBase(s->FRPr.get()), ts->FCHPX.get());
        if (s->FPPr) DoPAPX(s->FPPr.get(), ts->FPAPX.get());
        if (s->FTblPr) DoTAPX(s->FTblPr.get(), ts->FTAPX.get());
        if (s->FTcPr) DoCellProps(s->FTcPr.get(), ts->AddCellProps());
        SetStyleVAlign(ts, atsptWholeTable, CellVAlign(s->FTcPr.get()));
        if (s->FTblStylePrXpgList) DoTblStylePr(s->FTblStylePrXpgList.get(), ts);
        style = ts;
        break;
      }
      case W::ststNumbering:
        break;
      default: {
        auto* ps = dynamic_cast<TQELParaStyle*>(AStyles->GetParas(id));
        if (!ps && !AStyles->Find(id)) ps = AStyles->AddPara(id, nameOf(s));
        if (!ps) break;
        FStyleReading = id;
        if (s->FPPr) DoPAPX(s->FPPr.get(), ps->FPAPX.get());
        FStyleReading.clear();
        if (s->FRPr) DoCHPX(PropsRPrBase(s->FRPr.get()), ps->FCHPX.get());
        style = ps;
        break;
      }
    }
    if (!style) continue;
    if (W::XPGOnOffIsOn(s->FDefault)) AStyles->SetDefault(style);
    if (s->FUiPriority && s->FUiPriority->FVal != kPropsNotSet) style->FPriority = s->FUiPriority->FVal;
    if (s->FSemiHidden) style->FHidden = s->FSemiHidden->GetIsOn();
  }

  for (int32_t i = 0; i < list->Count(); ++i) {
    W::TCT_Style* s = list->GetItems(i);
    const std::u16string id = idOf(s);
    TQELStyle* style = AStyles->Find(id);
    if (!style) continue;
    if (s->FBasedOn) {
      TQELStyle* base = AStyles->Find(s->FBasedOn->FVal);
      // A style is never its own base, directly or through a chain.
      for (TQELStyle* b = base; b; b = b->FBasedOn)
        if (b == style) {
          base = nullptr;
          break;
        }
      style->FBasedOn = base;
    }
    if (s->FType == W::ststParagraph) {
      if (auto* ps = dynamic_cast<TQELParaStyle*>(style)) {
        if (s->FLink && !s->FLink->FVal.empty()) ps->FLink = AStyles->Find(s->FLink->FVal);
        if (s->FNext && !s->FNext->FVal.empty()) ps->FNext = AStyles->Find(s->FNext->FVal);
      }
    }
  }
}

void TQELReadDOCX::DoNumberingLevel(W::TCT_Lvl* ALvl, TQELNumbering* ALevel)
{
  ALevel->FStyleEx = anstxNone;
  ALevel->FAlign = zoptaLeft;
  if (ALvl->FLvlJc) {
    if (ALvl->FLvlJc->FVal == W::stjCenter)
      ALevel->FAlign = zoptaCenter;
    else if (ALvl->FLvlJc->FVal == W::stjRight)
      ALevel->FAlign = zoptaRight;
  }
  // Without w:numFmt a ALevel is decimal, as the format's default.
  const int32_t fmt = ALvl->FNumFmt ? int32_t(ALvl->FNumFmt->FVal) : int32_t(W::stnfDecimal);
  switch (fmt) {
    case W::stnfDecimal:
      ALevel->FStyle = anstDecimal;
      break;
    case W::stnfUpperRoman:
      ALevel->FStyle = anstUpperRoman;
      break;
    case W::stnfLowerRoman:
      ALevel->FStyle = anstLowerRoman;
      break;
    case W::stnfUpperLetter:
      ALevel->FStyle = anstUpperLetter;
      break;
    case W::stnfLowerLetter:
      ALevel->FStyle = anstLowerLetter;
      break;
    case W::stnfBullet:
      ALevel->FStyle = anstBullet;
      if (ALvl->FLvlText) ALevel->FText = ALvl->FLvlText->FVal;
      break;
    case W::stnfNone:
      ALevel->FStyle = anstNone;
      break;
    default:
      // Formats the model has no style of its own for ("ordinal",
      // "cardinalText", ...) count in decimals and keep their format.
      ALevel->FStyle = anstDecimal;
      if (fmt >= 0 && fmt <= int32_t(anstxThaiCounting)) ALevel->FStyleEx = TQELNumberingStyleExType(fmt);
      break;
  }
  if (ALvl->FSuff && ALvl->FSuff->FVal >= 0) ALevel->FSuffix = ALvl->FSuff->FVal;
  if (ALvl->FLvlText) ALevel->FText = ALvl->FLvlText->FVal;
  // A level without w:start starts at 0, as Word numbers it.
  ALevel->FStartVal = ALvl->FStart && ALvl->FStart->FVal != kPropsNotSet ? ALvl->FStart->FVal : 0;
  ALevel->FHasStart = true;
  ALevel->FLegal = ALvl->FIsLgl && ALvl->FIsLgl->GetIsOn();
  // w:lvlRestart: the level restarts after items of levels 0 .. n-1 only.
  const W::TCT_DecimalNumber* restart = ALvl->FLvlRestart.get();
  ALevel->FRestartAfter = restart && restart->FVal != kPropsNotSet && restart->FVal >= 0 ? restart->FVal : -1;
  if (ALvl->FLvlPicBulletId && ALvl->FLvlPicBulletId->FVal != kPropsNotSet) {
    auto it = FPictBullets.find(ALvl->FLvlPicBulletId->FVal);
    if (it != FPictBullets.end()) ALevel->AddPicture(it->second);
  }
  if (ALvl->FRPr && ALevel->FCHPX) DoCHPX(PropsRPrBase(ALvl->FRPr.get()), ALevel->FCHPX.get());
  if (ALvl->FPPr && ALvl->FPPr->FPPrBase && ALevel->FPAPX) DoPAPX(ALvl->FPPr.get(), ALevel->FPAPX.get());
}

void TQELReadDOCX::DoNumbering()
{
  FNums.clear();
  FAbstractNums.clear();
  FPictBullets.clear();
  FOverrideLists.clear();
  FNumberingStyles.clear();
  W::TDocxNumbering* part = FManager->FDocxNumbering.get();
  W::TCT_Numbering* root = part ? part->GetNumbering() : nullptr;
  if (!root || !root->FNumXpgList) return;
  TQELNumberings* numberings = FDoc->GetNumberings();
  if (!numberings) return;

  // Picture bullets by id; the first bullet of an id counts.
  if (root->FNumPicBulletXpgList && numberings->FPictBullets) {
    W::TCT_NumPicBulletXpgList* pl = root->FNumPicBulletXpgList.get();
    for (int32_t i = 0; i < pl->Count(); ++i) {
      W::TCT_NumPicBullet* b = pl->GetItems(i);
      const std::u16string rid = PictBulletRelId(b);
      if (rid.empty() || b->FNumPicBulletId < 0) continue;
      if (TQELPicture* picture = numberings->FPictBullets->FindByRId(rid))
        FPictBullets.emplace(b->FNumPicBulletId, picture);
    }
  }

  W::TCT_NumXpgList* nums = root->FNumXpgList.get();
  W::TCT_AbstractNumXpgList* abstracts = root->FAbstractNumXpgList.get();
  for (int32_t n = 0; n < nums->Count(); ++n) FNums.emplace(nums->GetItems(n)->FNumId, nums->GetItems(n));
  if (!abstracts) return;
  // The abstract lists by id (the first of an id counts), each read once
  // however many instances use it.
  std::unordered_map<int32_t, W::TCT_AbstractNum*> byId;
  for (int32_t a = 0; a < abstracts->Count(); ++a) byId.emplace(abstracts->GetItems(a)->FAbstractNumId, abstracts->GetItems(a));
  FAbstractNums = byId;
  // Numbering styles name the instance that defines them (the first style
  // of an id counts).
  if (W::TCT_Styles* styles = FManager->FDocxStyles ? FManager->FDocxStyles->GetStyles() : nullptr)
    if (W::TCT_StyleXpgList* list = styles->FStyleXpgList.get())
      for (int32_t i = 0; i < list->Count(); ++i) {
        W::TCT_Style* st = list->GetItems(i);
        W::TCT_PPrBase* base = st->FType == W::ststNumbering && st->FPPr ? st->FPPr->FPPrBase.get() : nullptr;
        if (base && base->FNumPr && base->FNumPr->FNumId && base->FNumPr->FNumId->FVal != kPropsNotSet)
          FNumberingStyles.emplace(st->FStyleId, base->FNumPr->FNumId->FVal);
      }
  for (int32_t n = 0; n < nums->Count(); ++n) {
    W::TCT_Num* num = nums->GetItems(n);
    if (!num->FAbstractNumId || num->FAbstractNumId->FVal == kPropsNotSet) continue;
    const int32_t absId = LinkedAbstractId(num->FAbstractNumId->FVal);
    auto it = byId.find(absId);
    if (it == byId.end() || !it->second) continue;
    W::TCT_AbstractNum* abs = it->second;
    it->second = nullptr;
    if (!abs->FLvlXpgList) continue;
    for (int32_t l = 0; l < abs->FLvlXpgList->Count(); ++l) {
      W::TCT_Lvl* lvl = abs->FLvlXpgList->GetItems(l);
      // w:ilvl is clamped to 0..8: Add creates every level up to it.
      if (TQELNumbering* level = numberings->Add(absId, PropsLevel(lvl->FIlvl))) DoNumberingLevel(lvl, level);
    }
  }
}

int32_t TQELReadDOCX::LinkedAbstractId(int32_t AAbstractId) const
{
  // A link leads to the list that defines the style, itself seldom linked
  // again; a longer chain than this is taken for a circle.
  constexpr int32_t kMaxLinks = 8;
  int32_t id = AAbstractId;
  for (int32_t step = 0; step <= kMaxLinks; ++step) {
    auto abs = FAbstractNums.find(id);
    if (abs == FAbstractNums.end() || !abs->second) return id;
    const W::TCT_String* link = abs->second->FNumStyleLink.get();
    if (!link || link->FVal.empty()) return id;
    auto style = FNumberingStyles.find(link->FVal);
    if (style == FNumberingStyles.end()) return id;
    auto num = FNums.find(style->second);
    if (num == FNums.end() || !num->second->FAbstractNumId || num->second->FAbstractNumId->FVal == kPropsNotSet ||
        num->second->FAbstractNumId->FVal == id)
      return id;
    id = num->second->FAbstractNumId->FVal;
  }
  return AAbstractId;
}

int32_t TQELReadDOCX::NumberingListId(W::TCT_Num* ANum)
{
  if (!ANum->FAbstractNumId || ANum->FAbstractNumId->FVal == kPropsNotSet) return -1;
  const int32_t absId = LinkedAbstractId(ANum->FAbstractNumId->FVal);
  W::TCT_NumLvlXpgList* overrides = ANum->FLvlOverrideXpgList.get();
  if (!overrides || overrides->Count() == 0) return absId;
  if (auto it = FOverrideLists.find(ANum->FNumId); it != FOverrideLists.end()) return it->second;
  TQELNumberings* numberings = FDoc->GetNumberings();
  // The instance's levels: a replacement level where the instance gives
  // one, else a copy of the abstract list's; then its start overrides.
  std::array<W::TCT_NumLvl*, QELMaxNumberingLevels> byLevel{};
  for (int32_t i = 0; i < overrides->Count(); ++i) {
    W::TCT_NumLvl* o = overrides->GetItems(i);
    byLevel[size_t(PropsLevel(o->FIlvl))] = o;
  }
  const int32_t id = numberings->NewListId();
  const TQELNumberingsList* absList = numberings->FindList(absId);
  const int32_t absCount = absList ? absList->Count() : 0;
  for (int32_t l = 0; l < QELMaxNumberingLevels; ++l) {
    W::TCT_NumLvl* o = byLevel[size_t(l)];
    if (o && o->FLvl) {
      numberings->Add(id, l);
      DoNumberingLevel(o->FLvl.get(), numberings->Find(id, l));
    } else if (l < absCount) {
      numberings->Add(id, l);
      numberings->Find(id, l)->Assign(numberings->Find(absId, l));
    }
  }
  // Its items count with the abstract list's; a start override starts its
  // level afresh at the instance's first item.
  TQELNumberingsList* own = numberings->FindList(id);
  if (own) own->FContinues = numberings->FindList(absId);
  for (W::TCT_NumLvl* o : byLevel)
    if (o && o->FStartOverride && o->FStartOverride->FVal != kPropsNotSet)
      if (TQELNumbering* level = numberings->Find(id, PropsLevel(o->FIlvl))) {
        level->FStartVal = o->FStartOverride->FVal;
        level->FHasStart = true;
        if (own) own->FRestartLevels |= uint16_t(1u << PropsLevel(o->FIlvl));
      }
  FOverrideLists.emplace(ANum->FNumId, id);
  return id;
}

int32_t TQELReadDOCX::StyleListLevel(int32_t ANumId, const std::u16string& AStyleId) const
{
  auto num = FNums.find(ANumId);
  if (num == FNums.end() || !num->second->FAbstractNumId) return 0;
  auto abs = FAbstractNums.find(LinkedAbstractId(num->second->FAbstractNumId->FVal));
  if (abs == FAbstractNums.end() || !abs->second->FLvlXpgList) return 0;
  W::TCT_LvlXpgList* levels = abs->second->FLvlXpgList.get();
  for (int32_t l = 0; l < levels->Count(); ++l) {
    W::TCT_Lvl* lvl = levels->GetItems(l);
    if (lvl->FPStyle && lvl->FPStyle->FVal == AStyleId) return PropsLevel(lvl->FIlvl);
  }
  return 0;
}

TQELNumbering* TQELReadDOCX::FindNumbering(int32_t ANumId, int32_t ALevel)
{
  if (!FDoc->GetNumberings()) return nullptr;
  auto it = FNums.find(ANumId);
  if (it == FNums.end()) return nullptr;
  const int32_t list = NumberingListId(it->second);
  return list < 0 ? nullptr : FDoc->GetNumberings()->Find(list, PropsLevel(ALevel));
}

void TQELReadDOCX::DoSEP(W::TCT_SectPr* ASectPr, TQELSEP* ASEP)
{
  if (!ASectPr || !ASEP) return;
  // The main document's sections in document order (its final section
  // last), with their header and footer references, which are read when
  // the whole body is known (DoHeadersFooters).
  if (FCurrDoc == FDoc && !FDoc->GetParentDoc()) {
    TSectionRefs section;
    section.Order = ASEP == FDoc->GetSEP() ? INT32_MAX : int32_t(FSectionRefs.size());
    W::TEG_SectPrContents* c = ASectPr->FEG_SectPrContents.get();
    section.TitlePg = c && PropsOn(c->FTitlePg.get());
    if (W::TEG_HdrFtrReferences* refs = ASectPr->FEG_HdrFtrReferences.get()) {
      if (W::TCT_HdrFtrRefXpgList* l = refs->FHeaderReferenceXpgList.get())
        for (int32_t i = 0; i < l->Count(); ++i) section.Refs.push_back({true, l->GetItems(i)->FR_Id, l->GetItems(i)->FType});
      if (W::TCT_HdrFtrRefXpgList* l = refs->FFooterReferenceXpgList.get())
        for (int32_t i = 0; i < l->Count(); ++i) section.Refs.push_back({false, l->GetItems(i)->FR_Id, l->GetItems(i)->FType});
    }
    FSectionRefs.push_back(std::move(section));
  }
  if (W::TEG_SectPrContents* c = ASectPr->FEG_SectPrContents.get()) {
    // The document's own (final) section numbers the notes of the whole
    // document, over what the settings say.
    if (ASEP == FDoc->GetSEP() && FCurrDoc == FDoc && FDoc->GetDOP()) {
      ReadSectionNoteNumbering(c->FFootnotePr.get(), FDoc->GetDOP()->FFootnoteNumbering);
      ReadSectionNoteNumbering(c->FEndnotePr.get(), FDoc->GetDOP()->FEndnoteNumbering);
    }
    if (c->FType) {
      switch (c->FType->FVal) {
        case W::stsmNextPage:
          ASEP->FType = astNextPage;
          break;
        case W::stsmNextColumn:
          ASEP->FType = astNextColumn;
          break;
        case W::stsmContinuous:
          ASEP->FType = astContinous;
          break;
        case W::stsmEvenPage:
          ASEP->FType = astEvenPage;
          break;
        case W::stsmOddPage:
          ASEP->FType = astOddPage;
          break;
        default:
          // Without a value the type's default.
          ASEP->FType = astNextPage;
          break;
      }
    }
    // Absent attributes keep the value the section had.
    double v = 0;
    if (W::TCT_PageSz* p = c->FPgSz.get()) {
      if (p->FCode != kPropsNotSet) ASEP->FPageCode = p->FCode;
      if (PropsTwips(p->FW, v) && v > 0) ASEP->FPageWidth = v;
      if (PropsTwips(p->FH, v) && v > 0) ASEP->FPageHeight = v;
      if (p->FOrient >= 0) ASEP->SetLandscape(p->FOrient == W::stpoLandscape);
    }
    if (W::TCT_PageMar* m = c->FPgMar.get()) {
      if (PropsTwips(m->FLeft, v)) ASEP->FMargLeft = v;
      if (PropsTwips(m->FTop, v)) ASEP->FMargTop = std::fabs(v);
      if (PropsTwips(m->FRight, v)) ASEP->FMargRight = v;
      if (PropsTwips(m->FBottom, v)) ASEP->FMargBottom = std::fabs(v);
      if (PropsTwips(m->FHeader, v)) ASEP->FMargHeader = v;
      if (PropsTwips(m->FFooter, v)) ASEP->FMargFooter = v;
      if (PropsTwips(m->FGutter, v)) ASEP->FGutter = v;
    }
    if (PropsOn(c->FTitlePg.get())) ASEP->FTitlePg = true;
    ASEP->FBiDi = PropsOn(c->FBidi.get());
    if (W::TCT_Columns* cols = c->FCols.get()) {
      const int64_t cap = QELLimit(TQELLimit::DocxColumns);
      int32_t num = cols->FNum;
      if (num > cap) {
        QELLimitHit(TQELLimit::DocxColumns);
        num = int32_t(cap);
      }
      if (num >= 1) ASEP->AddCols(num, std::max(0, cols->FSpace) / 20.0);
    }
  }
}
