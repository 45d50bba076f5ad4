/*
 * Resolves character and paragraph formatting by laying layers over one another, later layers
 * overwriting what they set. ApplyRun starts a font from the master record, adds table sets,
 * paragraph style and run set, and scales sub- and superscript at the end. TQELParaData starts
 * with Reset and then takes a style or a property set. In both, a style is expanded along its
 * based-on chain, ancestors first, and a set applies its named style before its own items. Borders
 * and revisions are held by pointer, so the sets they come from must outlive the resolved data.
 */
#include "QEL/foundation/QELRootData.h"

#include "QEL/foundation/QELDOP.h"
#include "QEL/foundation/QELRevisionData.h"
#include "QEL/foundation/QELStyles.h"
#include "QEL/foundation/QELTabsBorders.h"

namespace {

// Walks at most this many based-on steps: a longer chain can only be a cycle.
constexpr int CMaxStyleChain = 64;

}  // namespace

// ---- Font data ----------------------------------------------------------------------

void TQELFontData::Clear()
{
  FName = u"Times New Roman";
  FSize = 12.0;
  FRotation = 0;
  FBold = FItalic = false;
  FUnderline = zocuNone;
  FULColor = 0;
  FULPos = FULSize = 0;
  FCharSet = 0;
  FStrikeOut = false;
  FHidden = false;
  FSmallCaps = FAllCaps = false;
  FSubSuperOffs = 0;
  FSubSuperscript = zocssNone;
  FColor = 0;
  // The same value stands in when a property set holds a highlight index outside the colour table.
  FHighlightColor = 0xFF000000u;
  FBorder = nullptr;
  FRevision = nullptr;
}

void TQELFontData::Assign(const TQELFontData* AFontData)
{
  if (!AFontData || AFontData == this) return;
  const bool superscript = FSuperscript;
  TQELRevisionData* revision = FRevision;
  FName = AFontData->FName;
  FSize = AFontData->FSize;
  FRotation = AFontData->FRotation;
  FBold = AFontData->FBold;
  FItalic = AFontData->FItalic;
  FUnderline = AFontData->FUnderline;
  FULColor = AFontData->FULColor;
  FULPos = AFontData->FULPos;
  FULSize = AFontData->FULSize;
  FCharSet = AFontData->FCharSet;
  FStrikeOut = AFontData->FStrikeOut;
  FHidden = AFontData->FHidden;
  FSmallCaps = AFontData->FSmallCaps;
  FAllCaps = AFontData->FAllCaps;
  FSubSuperOffs = AFontData->FSubSuperOffs;
  FSubSuperscript = AFontData->FSubSuperscript;
  FColor = AFontData->FColor;
  FFillColor = AFontData->FFillColor;
  FHighlightColor = AFontData->FHighlightColor;
  // Only the pointer is copied, so both font objects refer to the same border.
  FBorder = AFontData->FBorder;
  FSuperscript = superscript;
  FRevision = revision;
}

void TQELFontDataDoc::Apply(const TQELCHP* ACHP)
{
  if (!ACHP) return;
  FName = ACHP->FFontName;
  FSize = ACHP->FSize;
  FBold = ACHP->FBold;
  FItalic = ACHP->FItalic;
  FUnderline = ACHP->FUnderline;
  FULColor = ACHP->FUnderlineColor;
  FStrikeOut = ACHP->FStrikeTrough;
  FHidden = ACHP->FHidden;
  FSmallCaps = ACHP->FSmallCaps;
  FAllCaps = ACHP->FAllCaps;
  FColor = ACHP->FColor;
  FFillColor = ACHP->FFillColor;
  FSubSuperscript = ACHP->FSubSuperscript;
  // These fields are not taken from the record, so they are reset to keep an earlier run's values
  // from leaking into this one. FULPos, FULSize and FCharSet are left as they are.
  FRotation = 0;
  // An index beyond the table falls back to the ahcNone entry instead of reading past its end.
  FHighlightColor = QELHighlighColorVals[size_t(ACHP->FHighlightColor) < QELHighlighColorVals.size()
                                             ? size_t(ACHP->FHighlightColor)
                                             : size_t(ahcNone)];
  FSubSuperOffs = 0;
  FBorder = nullptr;
  FRevision = nullptr;
}

void TQELFontDataDoc::Apply(const TQELStyle* AStyle)
{
  if (!AStyle) return;
  // Root of the chain first.
  const TQELStyle* chain[CMaxStyleChain];
  // The chain is collected from the style upwards and applied backwards. For C based on B based on
  // A it holds C, B, A and is applied as A, B, C, so C has the last word. In a cycle the walk
  // stops at 64 entries, and the requested style, at index 0, is still applied last.
  int n = 0;
  for (const TQELStyle* s = AStyle; s && n < CMaxStyleChain; s = s->FBasedOn) chain[n++] = s;
  for (int i = n - 1; i >= 0; --i) {
    const TQELStyle* s = chain[i];
    // The type decides the downcast, so Type_() must agree with the real class. Styles of other
    // types add nothing to the font.
    if (s->Type_() == astCharRun)
      Apply(static_cast<const TQELCharStyle*>(s)->FCHPX.get());
    else if (s->Type_() == astPara)
      Apply(static_cast<const TQELParaStyle*>(s)->FCHPX.get());
  }
}

void TQELFontDataDoc::Apply(const TQELCHPX* ACHPX)
{
  if (!ACHPX) return;
  // The character style goes in before the loop, so the set's own items override it wherever the
  // style item stands in the list. The switch therefore needs no case for zociStyle.
  if (TQELCharStyle* style = ACHPX->GetStyle(); style && ACHPX->Assigned(zociStyle)) Apply(style);
  for (int32_t i = 0; i < ACHPX->Count(); ++i) {
    const TQELPropItem* item = ACHPX->GetItems(i);
    switch (item->Id) {
      // Any value other than 1 clears the flag, so a set can turn off what a style below it turned
      // on. A set without the item leaves the flag alone.
      case zociBold: FBold = item->ValInt() == 1; break;
      case zociItalic: FItalic = item->ValInt() == 1; break;
      case zociStrikeThrough: FStrikeOut = item->ValInt() == 1; break;
      case zociHidden: FHidden = item->ValInt() == 1; break;
      case zociSmallCaps: FSmallCaps = item->ValInt() == 1; break;
      case zociAllCaps: FAllCaps = item->ValInt() == 1; break;
      case zociColor: FColor = item->ValDWord(); break;
      case zociFillColor: FFillColor = item->ValDWord(); break;
      case zociHighlightColor: {
        // The unsigned cast lets one comparison reject both ends: -1 becomes 4294967295 and fails
        // the size test.
        const uint32_t v = uint32_t(item->ValInt());
        FHighlightColor = v < QELHighlighColorVals.size() ? QELHighlighColorVals[v] : 0xFF000000u;
        break;
      }
      case zociUnderline: {
        const int32_t v = item->ValInt();
        // An out-of-range value is ignored and the lower layer's underline stays, whereas a bad
        // highlight index replaces the lower layer's colour.
        if (v >= 0 && v <= int32_t(zocuWavyDouble)) FUnderline = TQELChpUnderline(v);
        break;
      }
      case zociUnderlineColor: FULColor = item->ValDWord(); break;
      case zociSubSuperscript: {
        const int32_t v = item->ValInt();
        if (v >= 0 && v <= int32_t(zocssSuperscript)) FSubSuperscript = TQELChpSubSuperscript(v);
        break;
      }
      case zociSize: FSize = item->ValFloat(); break;
      // The font data takes this pointer, and the revision's below, without owning it; neither may
      // be used after its object is gone.
      case zociBorder: FBorder = ACHPX->GetBorder(); break;
      case zociRevision: FRevision = ACHPX->GetRevision(); break;
      case zociFontName: FName = ACHPX->GetFontName(); break;
      default: break;
    }
  }
}

void TQELFontDataDoc::FinishScript()
{
  // The offset must be taken from the full size before that is reduced. At 10 points, subscript
  // gives offset 2 and size 8, superscript offset -3 and size 8. A second call would shrink 8 to
  // 6.4.
  if (FSubSuperscript == zocssSubscript) {
    FSubSuperOffs = FSize * 0.2;
    FSize = FSize * 0.8;
  } else if (FSubSuperscript == zocssSuperscript) {
    FSubSuperOffs = FSize * -0.2 * 1.5;
    FSize = FSize * 0.8;
  }
}

void TQELFontDataDoc::ApplyRun(const TQELCHP* AMasterCHP, const TQELParaData* ALaid, const TQELPAPX* APAPX,
                               const TQELCHPX* ARunCHPX)
{
  // Without a master record the layers start from whatever this object already holds, so a reused
  // object should be cleared first.
  Apply(AMasterCHP);
  // The conversion happens before the other layers, so a style or run that sets black explicitly
  // keeps 0 and stays distinct from automatic.
  if (AMasterCHP && AMasterCHP->FColor == 0) FColor = 0xFF000000u;
  if (ALaid)
    for (const TQELCHPX* set : ALaid->FTableCHPX) Apply(set);
  if (APAPX)
    if (const TQELParaStyle* style = APAPX->GetStyle()) Apply(static_cast<const TQELStyle*>(style));
  if (ARunCHPX) Apply(ARunCHPX);
  FinishScript();
}

const TQELFontData& G_FontDataLineNum()
{
  // Built once on the first call and shared by all callers, who get it as const.
  static const TQELFontData data = [] {
    TQELFontData d;
    d.FName = u"Helvetica";
    d.FSize = 8.0;
    return d;
  }();
  return data;
}

// ---- Paragraph data ------------------------------------------------------------------------

TQELParaData::TQELParaData() : FBorders(std::make_unique<TQELDocPropBorders>(false, false)) {}
// Defined here because the header only forward-declares TQELDocPropBorders, and the unique_ptr
// needs the complete type to delete it.
TQELParaData::~TQELParaData() = default;

void TQELParaData::Reset(const TQELPAP* APAP)
{
  // A null record keeps the present metrics, yet the borders and table sets below are dropped all
  // the same.
  if (APAP) {
    FAlignment = APAP->FAlignment;
    FIndentLeft = APAP->FIndentLeft;
    FIndentRight = APAP->FIndentRight;
    FIndentFirstLine = APAP->FIndentFirstLine;
    FIndentHanging = APAP->FIndentHanging;
    FLineSpacing = APAP->FLineSpacing;
    FLineSpacingType = APAP->FLineSpacingType;
    FSpaceBefore = APAP->FSpaceBefore;
    FSpaceAfter = APAP->FSpaceAfter;
    FColor = APAP->FColor;
  }
  // The sides point into sets applied earlier; left in place, a reused object would show the
  // previous paragraph's borders. FTableCHPX is emptied too, so it must be filled after Reset.
  FBorders->FLeft = FBorders->FTop = FBorders->FRight = FBorders->FBottom = nullptr;
  FTableCHPX.clear();
}

void TQELParaData::Apply(const TQELStyle* AStyle)
{
  if (!AStyle) return;
  const TQELStyle* chain[CMaxStyleChain];
  int n = 0;
  for (const TQELStyle* s = AStyle; s && n < CMaxStyleChain; s = s->FBasedOn) chain[n++] = s;
  // Ancestors come first, as for fonts, under the same 64-step limit. Character styles in the
  // chain are skipped, as they carry no paragraph set.
  for (int i = n - 1; i >= 0; --i)
    if (chain[i]->Type_() == astPara) Apply(static_cast<const TQELParaStyle*>(chain[i])->FPAPX.get());
}

void TQELParaData::Apply(const TQELPAPX* APAPX)
{
  if (!APAPX) return;
  // The style is expanded first so that the set's own items win over it. This calls back into this
  // method once for each paragraph style in the chain.
  if (APAPX->Find(zopiStyle) >= 0)
    if (const TQELParaStyle* style = APAPX->GetStyle()) Apply(static_cast<const TQELStyle*>(style));
  for (int32_t i = 0; i < APAPX->Count(); ++i) {
    switch (APAPX->GetItems(i)->Id) {
      case zopiAlignment: FAlignment = APAPX->GetAlignment(); break;
      case zopiColor: FColor = APAPX->GetColor(); break;
      case zopiLineSpacingType: FLineSpacingType = APAPX->GetLineSpacingType(); break;
      case zopiIndentLeft: FIndentLeft = APAPX->GetIndentLeft(); break;
      case zopiIndentRight: FIndentRight = APAPX->GetIndentRight(); break;
      case zopiIndentFirstLine: FIndentFirstLine = APAPX->GetIndentFirstLine(); break;
      case zopiIndentHanging: FIndentHanging = APAPX->GetIndentHanging(); break;
      case zopiLineSpacing: FLineSpacing = APAPX->GetLineSpacing(); break;
      case zopiSpaceBefore: FSpaceBefore = APAPX->GetSpaceBefore(); break;
      case zopiSpaceAfter: FSpaceAfter = APAPX->GetSpaceAfter(); break;
      case zopiBorderLeft: FBorders->FLeft = APAPX->GetBorderLeft(); break;
      case zopiBorderTop: FBorders->FTop = APAPX->GetBorderTop(); break;
      case zopiBorderRight: FBorders->FRight = APAPX->GetBorderRight(); break;
      case zopiBorderBottom: FBorders->FBottom = APAPX->GetBorderBottom(); break;
      default: break;
    }
  }
  // Automatic becomes white here, matching GetVisibleColor. Sets applied through a style also end
  // on this line, so the layers after them already start from 0xFFFFFF.
  if (FColor == 0xFF000000u) FColor = 0xFFFFFFu;
}

bool TQELParaData::HasBorders() const
{
  return FBorders->FLeft || FBorders->FTop || FBorders->FRight || FBorders->FBottom;
}

// A side without a border adds no margin: with a left margin of 4 and no right border, MargHoriz
// gives 4.
double TQELParaData::MargLeft() const { return FBorders->FLeft ? FBorders->FLeft->Margin() : 0; }
double TQELParaData::MargRight() const { return FBorders->FRight ? FBorders->FRight->Margin() : 0; }

// ---- Root data ---------------------------------------------------------------------------------

TQELRootData::TQELRootData(TQELTAP* AMasterTAP, TQELPAP* AMasterPAP, TQELCHP* AMasterCHP,
                           TQELSEP* AMasterSEP, TQELHyperlinks* AHyperlinks, TQELNumberings* ANumberings,
                           TQELBookmarks* ABookmarks, TQELStyles* AStyles, TQELPictures* APictures,
                           TQELShapeTypes* AShapeTypes, TQELErrorManager* AErrors)
    : FMasterTAP(AMasterTAP),
      FMasterPAP(AMasterPAP),
      FMasterCHP(AMasterCHP),
      FMasterSEP(AMasterSEP),
      FTempCHPX(std::make_unique<TQELCHPX>(AMasterCHP)),
      FTempPAPX(std::make_unique<TQELPAPX>(AMasterPAP)),
      FErrors(AErrors),
      FHyperlinks(AHyperlinks),
      FNumberings(ANumberings),
      FBookmarks(ABookmarks),
      FStyles(AStyles),
      FPictures(APictures),
      FShapeTypes(AShapeTypes)
{
}

TQELRootData::~TQELRootData() = default;

bool TQELRootData::ProtectionEnforced() const
{
  // FDOP starts as null and is set after construction, so each link is tested before it is
  // followed.
  return FDOP && FDOP->FProtection && FDOP->FProtection->FEnforcement;
}
