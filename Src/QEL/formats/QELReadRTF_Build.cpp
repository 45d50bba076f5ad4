// The RTF reader's document building: character and paragraph state, the
// group stack, property words, paragraphs, runs, frames and tables.
#include "QEL/formats/QELReadRTF.h"

#include <algorithm>

#include "Platform/CodePage.h"
#include "Platform/QELLimits.h"
#include "QEL/document/QELLogDocEditor.h"
#include "QEL/document/QELLogParas.h"
#include "QEL/formats/QELWriteRTF.h"
#include "QEL/foundation/QELDOP.h"
#include "QEL/foundation/QELErrors.h"
#include "QEL/foundation/QELFields.h"
#include "QEL/foundation/QELNumbering.h"
#include "QEL/foundation/QELSEP.h"
#include "QEL/foundation/QELStyles.h"
#include "QEL/foundation/QELTAP.h"

// ---- Character state -------------------------------------------------------------

TRtfCHP::TRtfCHP(TQELCHP* ACHP, TRtfDestColorTable* AColorTable, TRtfDestFontTable* AFontTable)
    : TQELCHPX(ACHP), FColorTable(AColorTable), FFontTable(AFontTable)
{
}

TRtfCHP::~TRtfCHP() = default;

// The border object is destroyed here while the reader may still hold a raw pointer to it, so a
// call on the live state must be followed by BorderOwnerChanged(TBorderOwner::Char), as the \plain
// case does.
void TRtfCHP::Clear()
{
  TQELCHPX::Clear();
  FCurrBorder.reset();
  FFontId = -1;
}

// Copies the property list and the font id but not FCurrBorder: a border still being described
// stays with the state it was started on.
void TRtfCHP::AssignState(const TRtfCHP* ASource)
{
  TQELPropList::Assign(ASource, nullptr);
  FFontId = ASource->FFontId;
}

// Made on first use and owned by this state; the returned pointer is good until Clear.
TQELDocPropBorder* TRtfCHP::ActiveBorder()
{
  if (!FCurrBorder) FCurrBorder = std::make_unique<TQELDocPropBorder>();
  return FCurrBorder.get();
}

// True means the word is a character word and needs no further handler, even when its value is out
// of range and changes nothing. False lets ecApplyPropChange try its own cases.
bool TRtfCHP::ApplyKeyword(TRtfIPROP AIprop, int32_t AValue)
{
  switch (AIprop) {
    case ipropBold:
      // Only the value 1 turns bold on; 0 and any other number turn it off. Italic below follows
      // the same rule.
      SetBold(AValue == 1);
      return true;
    case ipropItalic:
      SetItalic(AValue == 1);
      return true;
    case ipropUnderline:
      SetUnderline(zocuSingle);
      return true;
    case ipropUnderlineNone:
      SetUnderline(zocuNone);
      return true;
    case ipropULType: {
      // The remainder is shifted by one to reach the enum: 130 % 128 = 2 gives underline value 3.
      // A remainder of 0, a negative one or one above 16 leaves the underline as it is.
      const int32_t v = AValue % 128;
      if (v >= 1 && v <= 16) SetUnderline(TQELChpUnderline(v + 1));
      return true;
    }
    case ipropUnderlineColor:
      // FCHP, the base properties, may be null; a fixed colour is then passed in place of the
      // current one. The two colour cases below do the same.
      SetUnderlineColor(FColorTable->Color(AValue, FCHP ? FCHP->FUnderlineColor : 0));
      return true;
    case ipropFontColor:
      SetColor(FColorTable->Color(AValue, FCHP ? FCHP->FColor : 0));
      return true;
    case ipropChCbPat:
      SetFillColor(FColorTable->Color(AValue, FCHP ? FCHP->FFillColor : 0xFF000000));
      return true;
    case ipropFontSize: {
      // The word counts in half points, so 25 means 12.5 points.
      const double size = AValue / 2.0;
      if (!FCHP || size != FCHP->FSize) SetSize(size);
      return true;
    }
    case ipropSub:
      SetSubSuperscript(zocssSubscript);
      return true;
    case ipropSuper:
      SetSubSuperscript(zocssSuperscript);
      return true;
    case ipropNoSuperSub:
      SetSubSuperscript(zocssNone);
      return true;
    case ipropStrikeTrough:
      SetStrikeThrough(true);
      return true;
    case ipropHidden:
      SetHidden(AValue != 0);
      return true;
    case ipropFont:
      // A font entry without a name names no font: the text keeps the
      // document's (its character set still decodes the text).
      if (const std::u16string& name = FFontTable->GetFont(AValue)->FName; !name.empty()) SetFontName(name);
      // Kept beside the property list, so even a nameless font changes it; that is why AssignState
      // and TRtfGroupState::Same handle it on its own.
      FFontId = AValue;
      return true;
    default:
      return false;
  }
}

// ---- Paragraph state -------------------------------------------------------------

TRtfPAP::TRtfPAP(TQELPAP* APAP, TRtfDestColorTable* AColorTable) : TQELPAPX(APAP), FColorTable(AColorTable) {}

// Nesting starts at 1, not 0, so a paragraph that is only marked as being in a table, with no
// depth given, lands in a table of the first level.
void TRtfPAP::Clear()
{
  TQELPAPX::Clear();
  FInTable = false;
  FTblNesting = 1;
}

void TRtfPAP::AssignState(const TRtfPAP* ASource)
{
  TQELPropList::Assign(ASource, nullptr);
  FInTable = ASource->FInTable;
  FTblNesting = ASource->FTblNesting;
}

// Same contract as the character version: true ends the search for a handler. Indents and spacing
// arrive in twips, twentieths of a point, so 720 becomes 36 points.
bool TRtfPAP::ApplyKeyword(TRtfIPROP AIprop, int32_t AValue)
{
  switch (AIprop) {
    case ipropLeftInd:
      SetIndentLeft(AValue / 20.0);
      return true;
    case ipropRightInd:
      SetIndentRight(AValue / 20.0);
      return true;
    case ipropFirstInd:
      // The sign chooses the property: 360 is a first-line indent of 18 points, -360 a hanging
      // indent of 18 points. The hanging value is stored as a positive size, and zero takes the
      // hanging branch.
      if (AValue > 0) {
        SetIndentFirstLine(AValue / 20.0);
      } else {
        SetIndentHanging(-double(AValue) / 20.0);
      }
      return true;
    case ipropJust:
      // The range check comes before the cast, so no number outside the four alignments reaches
      // the enum; such a word is still reported as handled.
      if (AValue >= 0 && AValue <= 3) SetAlignment(TQELPapTextAlign(AValue));
      return true;
    case ipropSpaceBefore:
      SetSpaceBefore(AValue / 20.0);
      return true;
    case ipropSpaceAfter:
      SetSpaceAfter(AValue / 20.0);
      return true;
    case ipropLineSpacing:
      // A negative value means an exact height: -480 is stored as 2.0 with the type set to exact.
      // A positive value is a multiple in 240ths, so 360 gives 1.5.
      if (AValue < 0) {
        SetLineSpacing(-double(AValue) / 240.0);
        SetLineSpacingType(aplstExactly);
      } else {
        SetLineSpacing(AValue / 240.0);
      }
      return true;
    case ipropParaColor:
      SetColor(FColorTable->Color(AValue, GetColor()));
      return true;
    default:
      return false;
  }
}

// ---- Group stack -----------------------------------------------------------------

TRtfGroupState::TRtfGroupState(const TRtfCHP* ACHP, const TRtfPAP* APAP)
    : FCHP(ACHP->FCHP, ACHP->FColorTable, ACHP->FFontTable), FPAP(APAP->FPAP, APAP->FColorTable)
{
  // Takes a snapshot of the live state on the same base properties. Later words change the live
  // state and not this copy, which is what a closing group needs to get its formatting back.
  FCHP.AssignState(ACHP);
  FPAP.AssignState(APAP);
}

namespace {

// The two lists hold the same items: ids and values alike, owned values
// (borders) by their own comparison.
bool RtfSameItems(const TQELPropList& A, const TQELPropList& B)
{
  // Items are compared position by position, so equal items in a different order count as a
  // difference.
  if (A.Count() != B.Count()) return false;
  for (int32_t i = 0; i < A.Count(); ++i) {
    const TQELPropItem* a = A.GetItems(i);
    const TQELPropItem* b = B.GetItems(i);
    // Once the ids and the kinds of value agree, an owned object in one list is known to face an
    // owned object in the other, which the Equal call below relies on.
    if (a->Id != b->Id || a->Value.index() != b->Value.index()) return false;
    const TQELDocPropOwnedObj* owned = a->ValOwnedObj();
    if (owned ? !owned->Equal(b->ValOwnedObj()) : a->Value != b->Value) return false;
  }
  return true;
}

}  // namespace

// Tells whether the live state still matches the snapshot, in which case the same shared const
// snapshot can serve again. The plain fields are compared first as they are cheaper than the
// lists. FCurrBorder takes no part, just as AssignState doesn't copy it.
bool TRtfGroupState::Same(const TRtfCHP* ACHP, const TRtfPAP* APAP) const
{
  return FCHP.FFontId == ACHP->FFontId && FPAP.FInTable == APAP->FInTable &&
         FPAP.FTblNesting == APAP->FTblNesting && RtfSameItems(FCHP, *ACHP) && RtfSameItems(FPAP, *APAP);
}

TRTFStackItem::TRTFStackItem(TQELReadRTF* AOwner, TRtfRDS ARDS, TRtfRIS ARIS,
                             std::shared_ptr<const TRtfGroupState> AState)
    : FOwner(AOwner), FRDS(ARDS), FRIS(ARIS), FState(std::move(AState))
{
}

TRTFStackItem::~TRTFStackItem() = default;

// The stack owns the item; the returned pointer stays good until that item is popped and released.
TRTFStackItem* TRTFStack::Push(std::unique_ptr<TRTFStackItem> AItem)
{
  FItems.push_back(std::move(AItem));
  return FItems.back().get();
}

// Hands ownership to the caller, or null when the stack is empty. FCurrDest is not touched here;
// FindDest gives the destination that holds for the groups left.
std::unique_ptr<TRTFStackItem> TRTFStack::Pop()
{
  if (FItems.empty()) return nullptr;
  std::unique_ptr<TRTFStackItem> item = std::move(FItems.back());
  FItems.pop_back();
  return item;
}

// Looks at that one item and doesn't search outwards: idestNil can mean that there is no such item
// or that its group set no destination of its own.
TRtfIDEST TRTFStack::PeekDestTypeL2() const
{
  const TRTFStackItem* item = PeekL2();
  return item && item->FDest ? item->FDest->FType : idestNil;
}

// Searches from the innermost group outwards, since a group that sets no destination belongs to
// the nearest enclosing one that does.
TRtfDestination* TRTFStack::FindDest() const
{
  for (auto it = FItems.rbegin(); it != FItems.rend(); ++it)
    if ((*it)->FDest) return (*it)->FDest;
  return nullptr;
}

// FCurrDest is a cached copy, updated even when the stack is empty, so it must change together
// with the top item.
void TRTFStack::SetTOSDest(TRtfDestination* ADest)
{
  if (TRTFStackItem* top = Peek()) top->FDest = ADest;
  FCurrDest = ADest;
}

// ---- Property words --------------------------------------------------------------

namespace {
// The largest page side taken from a file, in points (as the section's own
// value check allows).
constexpr double kRtfMaxPagePoints = 300000.0;
}  // namespace

void TQELReadRTF::TurnPage(TQELSEP* ASEP) const
{
  // Only a page whose both sizes are known is turned (a size not yet given
  // would be swapped into the other).
  if ((FDocLandscape || FSectLandscape) && ASEP->_GetPageWidth() > 0 && ASEP->_GetPageHeight() > 0)
    ASEP->SetLandscape(true);
}

// Routes one property word. A destination without document text takes it first; otherwise buffered
// text is flushed and the word is offered to the paragraph state, the character state, the cases
// below and last the table words. The result is 0 or an error code; a table error noted by GetPara
// surfaces through FTableError.
int32_t TQELReadRTF::ecApplyPropChange(TRtfIPROP AIprop, int32_t AValue)
{
  TRtfDestination* dest = FStack->CurrDest();
  if (dest && !dest->HasDocText()) {
    if (FRDS == rdsSkip) return 0;
    // RTF writes the code unit as a signed 16-bit number, so -3913 stands for 65536 - 3913 =
    // 61623, which is 0xF0B7.
    if (AIprop == ipropUnicode) {
      // Names, instructions and comments may hold \u characters; their
      // fallback characters are dropped as in the text.
      dest->AddUnicode(char16_t(AValue < 0 ? 65536 + AValue : AValue));
      FSkipCount = FUCValue;
      return 0;
    }
    if (AIprop == ipropUnicodeGroup) FUCValue = std::max(AValue, 0);
    dest->ApplyKeyword(AIprop, AValue);
    return 0;
  }
  if (AIprop == ipropUnicode) {
    if (FRDS == rdsSkip) return 0;
    // A \u character is a code unit of its own: it never passes through a
    // code page. The bytes before it are decoded first.
    FLastUnicodeChar = char16_t(AValue < 0 ? 65536 + AValue : AValue);
    ecPrintChar(FLastUnicodeChar);
    FSkipCount = FUCValue;
    return 0;
  }
  // Text collected so far belongs to the formatting before this word, so it must become a run
  // before any state changes. Moving this below the ApplyKeyword calls would give the new
  // formatting to old text.
  AddText();
  if (FRDS == rdsSkip) return 0;
  if (FPAP->ApplyKeyword(AIprop, AValue)) return 0;
  if (FCHP->ApplyKeyword(AIprop, AValue)) return 0;
  switch (AIprop) {
    case ipropUnicodeGroup:
      FUCValue = std::max(AValue, 0);
      break;
    case ipropAnsiCodePage:
      FCodePage = AValue;
      break;
    case ipropCharSetPage:
      FCharSetPage = AValue;
      break;
    case ipropDefLang:
    case ipropDefLangFE:
    case ipropDefLangBidi:
      // The document's languages, as a language tag ("fr-FR").
      if (FModifyLayout)
        if (TQELDOP* dop = FDoc->GetDOP())
          if (const std::u16string tag = LcidLanguageTag(uint32_t(AValue)); !tag.empty())
            (AIprop == ipropDefLang     ? dop->FDefaultLang
             : AIprop == ipropDefLangFE ? dop->FDefaultLangEastAsia
                                        : dop->FDefaultLangBidi) = tag;
      break;
    case ipropPlain:
      FCHP->Clear();
      // Has to follow Clear: the selected character border no longer exists, and border words are
      // dropped until a new border is chosen.
      BorderOwnerChanged(TBorderOwner::Char);
      break;
    case ipropPard:
      FPAP->Clear();
      BorderOwnerChanged(TBorderOwner::Para);
      FParas->FAutoNumbering = anstNone;
      // The next paragraph is then made with _Add and not AppendPara. GetPara sets the flag again,
      // so this holds for one paragraph after each \pard.
      FInheritPara = false;
      FListLs = 0;
      FListIlvl = 0;
      break;
    case ipropPar: {
      // Without an open paragraph one is made just to be ended, so two \par in a row give an empty
      // paragraph. Clearing FCurrPara afterwards makes the next text start a new one.
      TQELLogPara* para = FCurrPara ? FCurrPara : GetPara();
      if (!para) return FTableError;
      para->FPilcrow = true;
      FCurrPara = nullptr;
      break;
    }
    case ipropTab:
      if (TQELLogPara* para = GetPara()) {
        TQELCharRunTab* tab = para->GetCharRuns()->AddTab();
        // A hidden tab moves nothing on the page.
        if (tab && FCHP->Find(zociHidden) >= 0 && FCHP->GetHidden()) tab->AddCHPX()->SetHidden(true);
      }
      break;
    case ipropPageBreak:
      if (TQELLogPara* para = GetPara()) para->GetCharRuns()->AddBreak(acrbtPageBreak);
      break;
    case ipropLineBreak:
      if (TQELLogPara* para = GetPara()) para->GetCharRuns()->AddBreak(acrbtLineBreak);
      break;
    case ipropTabC:
      FTabAlignment = atsaCenter;
      break;
    case ipropTabR:
      FTabAlignment = atsaRight;
      break;
    case ipropTabDec:
      FTabAlignment = atsaDecimal;
      break;
    case ipropTabLDot:
      FTabLeader = atslDot;
      break;
    case ipropTabLHyph:
      FTabLeader = atslHyphen;
      break;
    case ipropTabLULine:
      FTabLeader = atslUnderscore;
      break;
    case ipropTabLThick:
      FTabLeader = atslHeavy;
      break;
    case ipropTabPos:
      // Alignment and leader words come before the position they describe and wait in
      // FTabAlignment and FTabLeader. A right tab with dots at 9000 becomes a stop at 450 points;
      // both fields are then reset so that the next stop doesn't take them over.
      if (TQELLogPara* para = GetPara()) {
        TQELTabStop* tab = para->AddTabStops()->Add(AValue / 20.0, atsaLeft, atslNone);
        if (tab) {
          if (FTabLeader != atslNone) tab->FLeader = FTabLeader;
          if (FTabAlignment != atsaLeft) tab->FAlignment = FTabAlignment;
        }
      }
      FTabAlignment = atsaLeft;
      FTabLeader = atslNone;
      break;
    case ipropBrdrt:
      // This only picks the side; the style, width, space and colour words that follow fill it in
      // through TargetBorder. The id lets BorderOwnerChanged find the same side again after the
      // paragraph's list is replaced.
      SelectBorder(FPAP->AddBorderTop(), TBorderOwner::Para, zopiBorderTop);
      break;
    case ipropBrdrb:
      SelectBorder(FPAP->AddBorderBottom(), TBorderOwner::Para, zopiBorderBottom);
      break;
    case ipropBrdrl:
      SelectBorder(FPAP->AddBorderLeft(), TBorderOwner::Para, zopiBorderLeft);
      break;
    case ipropBrdrr:
      SelectBorder(FPAP->AddBorderRight(), TBorderOwner::Para, zopiBorderRight);
      break;
    case ipropChBrdr:
      // The character border lives as long as the character state's
      // (until \plain), not only for this group.
      SelectBorder(FCHP->ActiveBorder(), TBorderOwner::Char);
      // Must come after SelectBorder, which stores the current group's number.
      FCurrBorderGroup = 0;
      break;
    case ipropBorderStyle:
      // The value is not looked at: whatever style word leads here gives a single line.
      if (TQELDocPropBorder* b = TargetBorder()) b->FStyle = stbSingle;
      break;
    case ipropBrdrw:
      if (TQELDocPropBorder* b = TargetBorder()) b->FWidth = AValue / 20.0;
      break;
    case ipropBrsp:
      if (TQELDocPropBorder* b = TargetBorder()) b->_FSpace = AValue / 20.0;
      break;
    case ipropBrdrcf:
      if (TQELDocPropBorder* b = TargetBorder()) b->FColor = FColorTable->Color(AValue, b->FColor);
      break;
    // Page size and orientation: the document's words and the section's
    // (the last section's are the document's own section; each \sect
    // gives the paragraph that ends a section a copy of the words so far).
    case ipropXaPage:
    case ipropYaPage:
      // Zero and negative sizes are ignored and large ones are capped. 12240 becomes 612 points.
      // Without FModifyLayout the document's page setup is left alone.
      if (FModifyLayout && AValue > 0)
        if (TQELSEP* sep = FDoc->GetSEP()) {
          const double v = std::min(AValue / 20.0, kRtfMaxPagePoints);
          if (AIprop == ipropXaPage)
            sep->SetPageWidth(v);
          else
            sep->SetPageHeight(v);
          // Tried after each size word as well as after the landscape word, so the page is turned
          // whichever of them arrives last.
          TurnPage(sep);
        }
      break;
    case ipropLandscape:
      // The value tells the two words apart: 0 is the document's, anything else the section's.
      // They are kept separately because \sectd takes back the section's alone.
      if (AValue == 0)
        FDocLandscape = true;
      else
        FSectLandscape = true;
      if (FModifyLayout)
        if (TQELSEP* sep = FDoc->GetSEP()) TurnPage(sep);
      break;
    case ipropSbk:
      // The range is checked before the cast so that a stray number can't become a section type.
      if (FModifyLayout && AValue >= astUndefined && AValue <= astNextPage)
        if (TQELSEP* sep = FDoc->GetSEP()) sep->FType = TQELSEPType(AValue);
      break;
    case ipropSectd:
      // The page sizes and margins read so far are not reset here, only the section's landscape
      // flag and its type.
      FSectLandscape = false;
      if (FModifyLayout)
        if (TQELSEP* sep = FDoc->GetSEP()) sep->FType = astUndefined;
      break;
    case ipropSect:
      // A section can end only in the document's main text, so the word is passed over inside
      // tables and in other paragraph lists.
      if (FModifyLayout && !FPAP->FInTable && FParas && FParas == FDoc->GetLogParas()) {
        // The section ends with the paragraph being written, else with the
        // last one ended.
        TQELLogPara* para = FCurrPara;
        if (!para && FParas->Count() > 0 && FParas->_Last()->Type_() == alptPara)
          para = static_cast<TQELLogPara*>(FParas->_Last());
        if (!para) para = GetPara();
        if (!para) return FTableError;
        para->FPilcrow = true;
        FCurrPara = nullptr;
        // A second \sect with no text in between finds the same last paragraph, which already has
        // its section, and adds nothing. The clone keeps later page words, which change the
        // document's section, from altering the section just ended.
        if (!para->GetSEP())
          if (TQELSEP* sep = FDoc->GetSEP()) para->AddSEP(sep, sep->Clone(), astUndefined);
      }
      break;
    case ipropXaLeft:
    case ipropXaRight:
    case ipropYaTop:
    case ipropYaBottom:
      if (FModifyLayout) {
        if (TQELSEP* sep = FDoc->GetSEP()) {
          const double v = AValue / 20.0;
          if (AIprop == ipropXaLeft) sep->FMargLeft = v;
          if (AIprop == ipropXaRight) sep->FMargRight = v;
          if (AIprop == ipropYaTop) sep->FMargTop = v;
          if (AIprop == ipropYaBottom) sep->FMargBottom = v;
        }
      }
      break;
    case ipropLS:
    case ipropListLevel:
      ApplyListWord(AIprop, AValue);
      break;
    case ipropAbsH:
    case ipropAbsW:
    case ipropPosX:
    case ipropPosNegX:
    case ipropPosY:
    case ipropPosNegY:
    case ipropPhCol:
    case ipropPhMrg:
    case ipropPhPg:
    case ipropPvPara:
    case ipropPvMrg:
    case ipropPvPg:
      DoFrame(AIprop, AValue);
      break;
    case ipropCharRunStyle: {
      // An unknown style number or a style of another type is ignored; the type check is also what
      // makes the cast below valid.
      const auto it = FStyles.find(AValue);
      if (it != FStyles.end() && it->second && it->second->Type_() == astCharRun)
        FCHP->SetStyle(static_cast<TQELCharStyle*>(it->second));
      break;
    }
    default:
      // Words that no handler knows end up here too, and pass through without effect.
      return ApplyTableWord(AIprop, AValue);
  }
  return FTableError;
}

// ---- Lists ----------------------------------------------------------------------

void TQELReadRTF::ApplyListWord(TRtfIPROP AIprop, int32_t AValue)
{
  // The list number and the level may come in either order. Both are remembered, and either word
  // applies the numbering again once a list number is known.
  if (AIprop == ipropLS)
    FListLs = AValue;
  else
    FListIlvl = std::clamp<int32_t>(AValue, 0, QELMaxNumberingLevels - 1);
  // With no list number the level is just stored for later; 0 doesn't take away numbering already
  // set.
  if (FListLs == 0) return;
  TQELNumberingsList* list = ListOf(FListLs);
  if (!list) {
    // No list table says what the list is (an older writer's file): a bullet.
    if (AIprop == ipropLS) FParas->FAutoNumbering = anstBullet;
    return;
  }
  FParas->FAutoNumbering = anstNone;
  // The level is cut to those the list has: level 5 of a list with one level uses level 0. ListOf
  // doesn't return an empty list, so the index can't be negative.
  FPAP->SetNumbering(list->GetItems(std::min(FListIlvl, list->Count() - 1)));
}

namespace {

// The model's number style of an RTF number format (\levelnfc); the
// formats it has no style of its own for count in decimals and keep their
// WordprocessingML format.
void RtfLevelFormat(int32_t ANfc, TQELNumbering* ALevel)
{
  // Reset first, so that the extended style is set only when the default branch finds one.
  ALevel->FStyleEx = anstxNone;
  switch (ANfc) {
    case 0: ALevel->FStyle = anstDecimal; break;
    case 1: ALevel->FStyle = anstUpperRoman; break;
    case 2: ALevel->FStyle = anstLowerRoman; break;
    case 3: ALevel->FStyle = anstUpperLetter; break;
    case 4: ALevel->FStyle = anstLowerLetter; break;
    case 23: ALevel->FStyle = anstBullet; break;
    case 255: ALevel->FStyle = anstNone; break;
    default:
      ALevel->FStyle = anstDecimal;
      if (const int32_t format = QELRtfFormatOfNfc(ANfc); format > 0 && format <= int32_t(anstxThaiCounting))
        ALevel->FStyleEx = TQELNumberingStyleExType(format);
      break;
  }
}

// The model's level text ("%1.") of an RTF level text, whose codes 0-8
// stand for the numbers of levels 1-9.
std::u16string RtfReadLevelText(const std::u16string& AText)
{
  std::u16string out;
  for (char16_t c : AText) {
    // Example: the codes 0 and 1, each followed by a full stop, become "%1.%2.". Other characters
    // are copied unchanged.
    if (c < 9) {
      out += u'%';
      out += char16_t(u'1' + c);
    } else {
      out += c;
    }
  }
  return out;
}

// The model's level text of a level read from the list table (its text
// after the length).
std::u16string RtfReadLevelText(const TRtfListLevel& ALevel)
{
  // The first character is the length and is dropped. An empty text is caught beforehand because
  // substr(1) would throw on it.
  return ALevel.Text.empty() ? std::u16string() : RtfReadLevelText(ALevel.Text.substr(1));
}

}  // namespace

TQELNumberingsList* TQELReadRTF::ListWrittenFrom(const TRtfList& ADef) const
{
  // Finds the document's own list that the definition was written from. The id less the base is
  // the list's index: base + 2 means list 2. Lists added during this read lie at or past
  // FListsBefore and don't count. The subtraction is done in 64 bits so that no id can overflow
  // it.
  TQELNumberings* numberings = FDoc ? FDoc->GetNumberings() : nullptr;
  const int64_t at = int64_t(ADef.Id) - QELRtfListIdBase;
  if (!numberings || at < 0 || at >= std::min(FListsBefore, numberings->Count())) return nullptr;
  TQELNumberingsList* list = numberings->GetItems(int32_t(at));
  // The index alone proves nothing, as another document may use the same ids. The number of levels
  // and then each level's format, start, alignment and text or picture must agree, or the list is
  // read as a new one.
  if (!list || size_t(list->Count()) != ADef.Levels.size()) return nullptr;
  for (int32_t i = 0; i < list->Count(); ++i) {
    const TQELNumbering* level = list->GetItems(i);
    const TRtfListLevel& src = ADef.Levels[size_t(i)];
    if (QELRtfLevelNfcOf(level) != src.Nfc || level->StartValue() != src.StartAt || QELRtfLevelJcOf(level) != src.Jc)
      return nullptr;
    // A picture bullet is written with a plain bullet's text; any other
    // level with its own text.
    const bool picture = QELRtfLevelPicture(level) != nullptr;
    // A picture bullet matches only a picture bullet; its text is not compared.
    if (picture != (src.Picture >= 0)) return nullptr;
    if (!picture && level->FStyle != anstNone && level->FText != RtfReadLevelText(src)) return nullptr;
  }
  return list;
}

TQELNumberingsList* TQELReadRTF::ListOf(int32_t ALs)
{
  // Lists are made on first use and remembered by \ls number, so all paragraphs of one number
  // share one list. A null result from a failed build is remembered too.
  if (const auto made = FListsMade.find(ALs); made != FListsMade.end()) return made->second;
  const auto over = FListOverrides.find(ALs);
  if (over == FListOverrides.end()) return nullptr;
  const TRtfList* def = nullptr;
  // The loop runs to the end, so of several definitions with the same id the last one counts.
  for (const TRtfList& l : FLists)
    if (l.Id == over->second) def = &l;
  TQELNumberings* numberings = FDoc ? FDoc->GetNumberings() : nullptr;
  if (!def || def->Levels.empty() || !numberings) return nullptr;
  // Taken once, before the first list is added; ListWrittenFrom needs it to tell the document's
  // earlier lists from those made here.
  if (FListsBefore < 0) FListsBefore = numberings->Count();
  // Paragraphs copied and pasted within one document stay in their list:
  // a copy of it would count them apart and add a definition per paste.
  if (TQELNumberingsList* own = ListWrittenFrom(*def)) return FListsMade[ALs] = own;
  const int32_t id = numberings->NewListId();
  for (size_t i = 0; i < def->Levels.size(); ++i) {
    const TRtfListLevel& src = def->Levels[i];
    TQELNumbering* level = numberings->Add(id, int32_t(i));
    // A level that could not be added is left out and the remaining ones are still tried.
    if (!level) continue;
    RtfLevelFormat(src.Nfc, level);
    // The text after its length; a bullet's character in the level's font.
    level->FText = level->FStyle == anstNone ? std::u16string() : RtfReadLevelText(src);
    level->FStartVal = src.StartAt;
    level->FHasStart = true;
    level->FAlign = src.Jc == 1 ? zoptaCenter : src.Jc == 2 ? zoptaRight : zoptaLeft;
    if (src.Picture >= 0 && size_t(src.Picture) < FListPictures.size() && FListPictures[size_t(src.Picture)])
      level->AddPicture(FListPictures[size_t(src.Picture)]);
    // A bullet's font, when the font table has it; a character of the
    // symbol fonts' private-use range without one is Symbol's.
    const TRtfFont* font = src.FontId >= 0 ? FFontTable->GetFont(src.FontId) : nullptr;
    // The table's default font, recognised by its address, counts as having no font.
    if (font == &FFontTable->FDefaultFont) font = nullptr;
    if (level->FCHPX) {
      if (font && !font->FName.empty())
        level->FCHPX->SetFontName(font->FName);
      else if (level->FStyle == anstBullet && level->FText.size() == 1 && level->FText[0] >= 0xF000 &&
               level->FText[0] <= 0xF0FF)
        level->FCHPX->SetFontName(u"Symbol");
    }
    if (level->FPAPX) {
      if (src.HasLeft) level->FPAPX->SetIndentLeft(src.Left / 20.0);
      if (src.HasFirst) {
        // As with paragraphs, the sign chooses between hanging and first-line: -360 hangs by 18
        // points. Zero goes to the first-line side here.
        if (src.First < 0)
          level->FPAPX->SetIndentHanging(-double(src.First) / 20.0);
        else
          level->FPAPX->SetIndentFirstLine(src.First / 20.0);
      }
    }
  }
  TQELNumberingsList* list = numberings->FindList(id);
  // A list that got no levels is turned into null, so ApplyListWord, which takes the last level by
  // Count() - 1, is never given an empty one.
  if (list && list->Count() == 0) list = nullptr;
  FListsMade[ALs] = list;
  return list;
}

void TQELReadRTF::SelectBorder(TQELDocPropBorder* ABorder, TBorderOwner AOwner, int32_t AParaId)
{
  // The pointer is borrowed, not owned. The owner kind and the side's id are stored with it so
  // that it can be found again or dropped when the owning list is cleared or replaced. The group
  // number tells where the choice was made.
  FCurrBorder = ABorder;
  FCurrBorderGroup = cGroup;
  FCurrBorderOwner = ABorder ? AOwner : TBorderOwner::None;
  FCurrBorderParaId = AParaId;
}

TQELDocPropBorder* TQELReadRTF::TargetBorder()
{
  // A character border belongs to the character state of the moment, which
  // may have been cleared or replaced since \chbrdr chose it.
  if (FCurrBorder && FCurrBorderOwner == TBorderOwner::Char) FCurrBorder = FCHP->ActiveBorder();
  // Null when no border is selected; the border words then do nothing.
  return FCurrBorder;
}

void TQELReadRTF::BorderOwnerChanged(TBorderOwner AOwner)
{
  // To be called right after the owner's borders were cleared or replaced. A selection that
  // belongs to another owner is not affected.
  if (!FCurrBorder || FCurrBorderOwner != AOwner) return;
  // A paragraph side survives in the new list when that list has it.
  FCurrBorder = nullptr;
  if (AOwner == TBorderOwner::Para) {
    // Get and not Add: the side is looked up and not created. Character and cell borders have no
    // such lookup here and simply lose the selection.
    switch (FCurrBorderParaId) {
      case zopiBorderTop: FCurrBorder = FPAP->GetBorderTop(); break;
      case zopiBorderBottom: FCurrBorder = FPAP->GetBorderBottom(); break;
      case zopiBorderLeft: FCurrBorder = FPAP->GetBorderLeft(); break;
      case zopiBorderRight: FCurrBorder = FPAP->GetBorderRight(); break;
      default: break;
    }
  }
  if (!FCurrBorder) FCurrBorderOwner = TBorderOwner::None;
}

void TQELReadRTF::DoFrame(TRtfIPROP AIprop, int32_t AValue)
{
  // The frame belongs to the paragraph, so a frame word before any text opens one. Later frame
  // words find the same open paragraph and add to its frame.
  TQELLogPara* para = GetPara();
  if (!para) return;
  TQELParaFrame* frame = para->GetFrame();
  if (!frame) frame = para->AddFrame();
  frame->FVAnchor = 0;
  frame->FHAnchor = 2;
  switch (AIprop) {
    case ipropAbsH:
      // Frame sizes and positions are stored as read, not divided by 20 like the indents.
      frame->FH = AValue;
      break;
    case ipropAbsW:
      frame->FW = AValue;
      break;
    case ipropPosX:
    case ipropPosNegX:
      frame->FX = AValue;
      break;
    case ipropPosY:
    case ipropPosNegY:
      frame->FY = AValue;
      break;
    case ipropPhCol:
      frame->FHAnchor = 0;
      break;
    case ipropPhMrg:
      frame->FHAnchor = 1;
      break;
    case ipropPhPg:
      frame->FHAnchor = 2;
      break;
    case ipropPvPara:
      frame->FVAnchor = 0;
      break;
    case ipropPvMrg:
      frame->FVAnchor = 1;
      break;
    case ipropPvPg:
      frame->FVAnchor = 2;
      break;
    default:
      break;
  }
}

// ---- Paragraphs and runs ---------------------------------------------------------

TQELLogPara* TQELReadRTF::GetPara()
{
  // Returns the paragraph that takes the next text, first bringing the open tables in line with
  // the paragraph state. Null means that a table could not be opened; the code is then in
  // FTableError, and callers must check for null.
  TQELLogParas* paras = FParas;
  if (FPAP->FInTable) {
    const int32_t ec = CheckTable();
    if (ec != 0) {
      FTableError = ec;
      return nullptr;
    }
    if (FCurrCell) paras = FCurrCell->GetParas();
  } else {
    // A paragraph outside tables ends all open ones, so table text after it starts a new table.
    FTableStack->Clear();
    FCurrTable = nullptr;
    FCurrRow = nullptr;
    FCurrCell = nullptr;
  }
  // FCurrPara serves here as a sign that a paragraph is open; the pointer itself is taken anew
  // from the end of the chosen list, which may have changed with the cell. If a table stands last,
  // a new paragraph is made after it.
  if (FCurrPara && paras->Count() > 0) {
    TQELLogParaItem* last = paras->_Last();
    if (last->Type_() == alptPara) {
      FCurrPara = static_cast<TQELLogPara*>(last);
      return FCurrPara;
    }
  }
  TQELLogPara* para = FInheritPara ? paras->AppendPara() : paras->_Add();
  FInheritPara = true;
  if (FPAP->Count() > 0) {
    TQELPAPX* papx = para->AddPAPX();
    // Read before Assign replaces the property list, then put back when the paragraph state has no
    // numbering of its own. Otherwise the numbering the new paragraph came with would be lost.
    TQELNumberingBase* numbering = papx->GetNumbering();
    papx->TQELPropList::Assign(FPAP.get(), nullptr);
    if (numbering && !FPAP->GetNumbering()) papx->SetNumbering(numbering);
  }
  FCurrPara = para;
  return para;
}

void TQELReadRTF::AddText()
{
  // Bytes still waiting for their code page are decoded first, so they join the text before the
  // formatting or the font changes.
  if (!FPendingBytes.empty()) FText += DecodePending();
  // Leaving here keeps formatting words without text from opening a paragraph.
  if (FText.empty()) return;
  TQELLogPara* para = GetPara();
  // There is no place for the text, so it is dropped; keeping it would put it into a later
  // paragraph.
  if (!para) {
    FText.clear();
    return;
  }
  TQELCharRuns* runs = para->GetCharRuns();
  TQELCharRun* run = nullptr;
  if (FCharRunType == acrtHyperlink && FCurrHyperlink) {
    run = runs->AddHyperlink(nullptr, FCurrHyperlink);
  } else if (FCharRunType == acrtSimpleField && FCurrSimpField) {
    // The first run that shows the field owns it; later runs of the same
    // result share it.
    const bool owns = FPendingSimpField != nullptr;
    run = runs->AddSimpleField(nullptr, FCurrSimpField, owns);
    // The run owns the field now, so the pending pointer lets go without deleting it. The next run
    // finds it null and shares the field.
    if (owns) (void)FPendingSimpField.release();
  } else {
    run = runs->Add();
  }
  // The border is put into the state's list shortly before the run takes its properties, so
  // SetCHPX has to stay below this block. A copy is stored because later border words go on
  // changing the live object.
  if (FCHP->FCurrBorder) {
    FCHP->FCurrBorder->FStyle = stbSingle;
    FCHP->SetAsOwnedObject(zociBorder, FCHP->FCurrBorder->Copy());
  }
  run->Append(FText);
  // Counted in UTF-16 units, so a surrogate pair adds 2; it must be read before the text is
  // cleared.
  FTextAdded += FText.size();
  FText.clear();
  if (FCHP->Count() > 0) run->SetCHPX(FCHP.get());
}

void TQELReadRTF::AddText(std::u16string_view AText)
{
  // The first call writes out what is buffered, in its proper place before AText; the second makes
  // AText a run of its own. AText must not point into FText, which the first call empties.
  AddText();
  FText = AText;
  AddText();
}

// ---- Tables ----------------------------------------------------------------------

TRtfTableStackItem::TRtfTableStackItem() = default;
TRtfTableStackItem::~TRtfTableStackItem() = default;

// FCell is left out on purpose of the copy: it is the place to return to, not part of the row
// definition, and Push sets it itself.
void TRtfTableStackItem::Assign(const TRtfTableStackItem* ASource)
{
  FCellX = ASource->FCellX;
  FCellColor = ASource->FCellColor;
  FBorders.Assign(&ASource->FBorders);
  FRowHeight = ASource->FRowHeight;
}

void TRtfTableStackItem::Clear()
{
  FCell = nullptr;
  FCellX.clear();
  FCellColor.clear();
  FBorders.Clear();
  FRowHeight = 0;
}

TRtfTableStack::TRtfTableStack(TRtfDestColorTable* AColorTable)
    : FColorTable(AColorTable), FCurrItem(std::make_unique<TRtfTableStackItem>())
{
}

TRtfTableStack::~TRtfTableStack() = default;

void TRtfTableStack::Push(TQELTableCell* ACell)
{
  // Saves the current row definition together with the cell that will hold the new table. ACell is
  // null for an outermost table.
  auto item = std::make_unique<TRtfTableStackItem>();
  item->Assign(FCurrItem.get());
  item->FCell = ACell;
  FItems.push_back(std::move(item));
  // A nested table starts its own row definition (RTF gives it after the
  // cells, in \nesttableprops); the outermost table keeps the one read
  // before its first cell.
  if (ACell) FCurrItem->Clear();
}

// Goes back to the enclosing table: the saved row definition is restored, and the row and table
// are found through the saved cell. All three results are null when the stack is empty or the
// outermost table was closed.
void TRtfTableStack::Pop(TQELTable*& ATable, TQELTableRow*& ARow, TQELTableCell*& ACell)
{
  ATable = nullptr;
  ARow = nullptr;
  ACell = nullptr;
  if (FItems.empty()) return;
  std::unique_ptr<TRtfTableStackItem> item = std::move(FItems.back());
  FItems.pop_back();
  FCurrItem->Assign(item.get());
  ACell = item->FCell;
  if (ACell) {
    ARow = ACell->GetRow();
    ATable = ARow ? ARow->GetTable() : nullptr;
  }
}

void TRtfTableStack::ApplyOnRow(TQELTableRow* ARow)
{
  if (!ARow) return;
  const TRtfTableStackItem* def = FCurrItem.get();
  const int32_t cells = ARow->Count();
  // Definitions and cells may differ in number; the surplus on either side is ignored, here and
  // for the colours and borders below.
  const int32_t nx = std::min<int32_t>(int32_t(def->FCellX.size()), cells);
  double left = 0;
  for (int32_t i = 0; i < nx; ++i) {
    // The values are right edges in twips, so a width is the distance from the edge before. Edges
    // 1440 and 4320 are 72 and 216 points and give widths of 72 and 144.
    const double right = def->FCellX[size_t(i)] / 20.0;
    ARow->GetCells(i)->SetWidth(right - left);
    left = right;
  }
  const int32_t nc = std::min<int32_t>(int32_t(def->FCellColor.size()), cells);
  for (int32_t i = 0; i < nc; ++i) {
    const int32_t index = def->FCellColor[size_t(i)];
    // A negative entry stands for a cell without shading, which keeps the fill it has.
    if (index >= 0) ARow->GetCells(i)->GetProps()->FFillColor = FColorTable->Color(index, 0xFF000000);
  }
  const int32_t nb = std::min<int32_t>(def->FBorders.Count(), cells);
  for (int32_t i = 0; i < nb; ++i) {
    const TQELDocPropBorders* set = def->FBorders.GetItems(i);
    if (set && set->Assigned()) ARow->GetCells(i)->GetProps()->FBorders->Assign(set);
  }
  if (def->FRowHeight > 0) ARow->FAHeight = def->FRowHeight;
}

int32_t TQELReadRTF::AddTable(TQELLogParas* AParas)
{
  // Opens a table one level deeper and makes its first row and cell at once. At the depth limit it
  // reports the limit and returns 9, with nothing changed.
  if (FTableStack->Count() >= QELLimit(TQELLimit::RtfTableDepth)) {
    QELLimitHit(TQELLimit::RtfTableDepth);
    return 9;
  }
  // The order counts: the outer table must have a cell before Push saves it as the place to return
  // to. The border selection is dropped next because it may point into the outer row definition.
  CheckCell();
  FTableStack->Push(FCurrCell);
  BorderOwnerChanged(TBorderOwner::Cell);
  TQELLogParas* paras = AParas;
  // Inside an open table the new one goes into that table's last cell, whatever list was passed.
  if (FCurrTable) {
    if (TQELTableCell* last = FCurrTable->LastCell()) paras = last->GetParas();
  }
  TQELTable* table = paras->AddTable();
  table->GetTAPX()->SetDefaultBorders();
  FCurrTable = table;
  FCurrRow = table->Add();
  FCurrCell = FCurrRow->Add();
  return 0;
}

void TQELReadRTF::CheckCell()
{
  // Adds the row or cell that is missing. The cell and row marks only clear the pointers, so the
  // next cell appears when something needs it and no empty one is left behind the last mark.
  if (!FCurrTable) return;
  if (!FCurrRow) {
    FCurrRow = FCurrTable->Add();
    FCurrCell = nullptr;
  }
  if (!FCurrCell) FCurrCell = FCurrRow->Add();
}

int32_t TQELReadRTF::CheckTable()
{
  auto container = [this]() -> TQELLogParas* {
    if (FCurrTable) {
      if (TQELTableCell* last = FCurrTable->LastCell()) return last->GetParas();
    }
    return FParas;
  };
  // A negative depth (\itap-2 in a damaged file) is the body's: no table.
  // Beyond the limit, the text stands in the deepest table kept (the
  // deeper tables' cell marks end its paragraphs).
  const int32_t depth =
      int32_t(std::clamp<int64_t>(FPAP->FTblNesting, 0, QELLimit(TQELLimit::RtfTableDepth)));
  // Opens the missing levels one by one: with one table open and a depth of 3, two more are added,
  // each inside the last cell of the one before.
  while (FTableStack->Count() < depth) {
    const int32_t ec = AddTable(container());
    if (ec != 0) return ec;
  }
  // Closes the deeper tables and returns to the cell that held them, along with its row
  // definition. A selected cell border belonged to the closed table's definition and is dropped.
  while (FTableStack->Count() > depth) {
    FTableStack->Pop(FCurrTable, FCurrRow, FCurrCell);
    BorderOwnerChanged(TBorderOwner::Cell);
  }
  if (!FCurrTable) {
    const int32_t ec = AddTable(container());
    if (ec != 0) return ec;
  }
  CheckCell();
  return 0;
}

namespace {

// No paragraph, or one without text, pictures or marks.
bool RtfCellIsEmpty(const TQELTableCell* ACell)
{
  // A missing cell counts as not empty, and so does a cell with several paragraphs even if they
  // hold no text. This errs towards keeping cells, since the row mark deletes those reported as
  // empty.
  const TQELLogParas* paras = ACell ? ACell->GetParas() : nullptr;
  if (!paras || paras->Count() > 1) return false;
  if (paras->Count() == 0) return true;
  if (paras->GetItems(0)->Type_() != alptPara) return false;
  const auto* para = static_cast<const TQELLogPara*>(paras->GetItems(0));
  // Anything but a text run, such as a tab or a break, counts as content.
  for (int32_t i = 0; i < para->Count(); ++i)
    if (para->GetItems(i)->Type_() != acrtText || para->GetItems(i)->Len() > 0) return false;
  return !para->GetGraphics() || para->GetGraphics()->Count() == 0;
}

}  // namespace

int32_t TQELReadRTF::ApplyTableWord(TRtfIPROP AIprop, int32_t AValue)
{
  // Stays valid through the CheckTable calls below, as Push and Pop change the current definition
  // in place and don't replace it.
  TRtfTableStackItem* def = FTableStack->FCurrItem.get();
  // The two words that set the depth are let through; otherwise the reader could not get back out
  // of the flattened tables.
  if (FPAP->FTblNesting > QELLimit(TQELLimit::RtfTableDepth) && AIprop != ipropIntbl && AIprop != ipropITap) {
    // A table nested deeper than kept is read flat: its cell marks end
    // paragraphs of the deepest table kept, its row and cell definitions
    // mean nothing.
    if (AIprop == ipropCell || AIprop == ipropNestCell) {
      const int32_t ec = CheckTable();
      if (ec != 0) return ec;
      AddText();
      if (TQELLogPara* para = FCurrPara ? FCurrPara : GetPara()) para->FPilcrow = true;
      FCurrPara = nullptr;
    }
    return FTableError;
  }
  switch (AIprop) {
    case ipropIntbl:
      FPAP->FInTable = true;
      break;
    case ipropITap:
      FPAP->FTblNesting = AValue;
      // A depth of 0 or less also takes the paragraph out of the table.
      FPAP->FInTable = AValue > 0;
      if (AValue > QELLimit(TQELLimit::RtfTableDepth))
        QELSayTablesFlattened(FDoc->GetErrors(), TQELLimit::RtfTableDepth, FTablesFlatSaid);
      break;
    case ipropTrowD:
      // Clears the row definition, and with it the borders that a selection may point to; hence
      // the call after it.
      FTableStack->ClearRow();
      BorderOwnerChanged(TBorderOwner::Cell);
      break;
    case ipropCellX:
      // One right edge per cell, in order; ApplyOnRow matches them to the cells by index, and the
      // row mark uses their number as the row's cell count.
      def->FCellX.push_back(AValue);
      break;
    case ipropCellBorderL:
      SelectBorder(def->FBorders.AddLeft(), TBorderOwner::Cell);
      // Overrides the group number SelectBorder has just stored, as for the character border, so
      // the choice isn't tied to the current group. The other three sides do the same.
      FCurrBorderGroup = 0;
      break;
    case ipropCellBorderT:
      SelectBorder(def->FBorders.AddTop(), TBorderOwner::Cell);
      FCurrBorderGroup = 0;
      break;
    case ipropCellBorderR:
      SelectBorder(def->FBorders.AddRight(), TBorderOwner::Cell);
      FCurrBorderGroup = 0;
      break;
    case ipropCellBorderB:
      SelectBorder(def->FBorders.AddBottom(), TBorderOwner::Cell);
      FCurrBorderGroup = 0;
      break;
    case ipropCellColor:
      def->FCellColor.push_back(AValue);
      break;
    case ipropCellNoShading:
      def->FCellColor.push_back(-1);
      // Holds the cell's place so that later colours don't slip to the wrong cell: colour 3, none,
      // colour 5 is stored as 3, -1, 5.
      break;
    case ipropCellVAlign:
      if (FCurrCell && AValue >= 0 && AValue <= 2) FCurrCell->FAlignVert = TQELTableCellAlignVert(AValue);
      break;
    case ipropRowHeight:
      def->FRowHeight = AValue / 20.0;
      break;
    case ipropTblCellMargL:
      if (FCurrTable) FCurrTable->GetTAPX()->SetCellMargLeft(AValue / 20.0);
      break;
    case ipropTblCellMargT:
      if (FCurrTable) FCurrTable->GetTAPX()->SetCellMargTop(AValue / 20.0);
      break;
    case ipropTblCellMargR:
      if (FCurrTable) FCurrTable->GetTAPX()->SetCellMargRight(AValue / 20.0);
      break;
    case ipropTblCellMargB:
      if (FCurrTable) FCurrTable->GetTAPX()->SetCellMargBottom(AValue / 20.0);
      break;
    case ipropCell:
    case ipropNestCell: {
      // The table is brought to the right depth first, so that the mark ends a cell of the proper
      // table. CheckCell then makes the cell if no text did, so an empty cell still counts.
      // Clearing both pointers sends the next text to a new cell.
      const int32_t ec = CheckTable();
      if (ec != 0) return ec;
      AddText();
      CheckCell();
      FCurrCell = nullptr;
      FCurrPara = nullptr;
      break;
    }
    case ipropRow:
    case ipropNestRow:
      if (FCurrRow) {
        // A cell past the row definition's cells that holds nothing is no
        // cell of the row (LibreOffice ends the cell that holds a nested
        // table with one \cell more than the row has).
        const auto defined = int32_t(def->FCellX.size());
        // With two edges defined and three cells, the third is deleted if it is empty; the loop
        // stops at the first cell with content. A row without any defined edges is not trimmed.
        while (defined > 0 && FCurrRow->Count() > defined && RtfCellIsEmpty(FCurrRow->Last()))
          FCurrRow->Delete(FCurrRow->Count() - 1);
        // Applied at the end of the row, when its cells exist, which also suits nested tables
        // whose definition comes after the cells.
        FTableStack->ApplyOnRow(FCurrRow);
      }
      AddText();
      // FCurrTable is kept, so further cells start a new row of the same table.
      FCurrCell = nullptr;
      FCurrRow = nullptr;
      FCurrPara = nullptr;
      break;
    default:
      break;
  }
  return FTableError;
}
