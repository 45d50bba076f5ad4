// Table, graphic, revision and setting commands of the document editor.
#include "QEL/document/QELLogDocEditor.h"

#include <algorithm>
#include <climits>

#include "QEL/document/QELRevision.h"
#include "QEL/foundation/QELDOP.h"
#include "QEL/foundation/QELGraphics.h"
#include "QEL/foundation/QELSEP.h"

namespace {

// The graphic the graphic commands change: the one the selections hold,
// else the selected floating graphic of the caret's paragraph.
TQELGraphicObj* GraphicToChange(const TQELSelections* ASelections, const TQELCaretLogPhyPosition* ACaret)
{
  if (TQELGraphicObj* g = ASelections->IsGraphic()) return g;
  if (ACaret->FPara && ACaret->FPara->GetGraphics()) return ACaret->FPara->GetGraphics()->Selected();
  return nullptr;
}

// Stores AValue in an enumeration field when it names one of its values
// (0 .. ALast); other numbers leave the field alone.
template <class E>
void SetEnum(E& AField, int32_t AValue, E ALast)
{
  // Both bounds are tested on the plain integer before the cast, so the field can't receive a
  // number past ALast. If ALast has the value 3, then 3 is stored, while 4 and -1 change nothing.
  // This relies on the enumeration running from 0 to ALast without gaps.
  if (AValue >= 0 && AValue <= int32_t(ALast)) AField = E(AValue);
}

// The caret's place by paragraph number in reading order (tables
// included), so it can be found again after work that may free its
// paragraph.
int32_t ParaOrdinal(TQELLogParas* ABody, const TQELLogPara* APara)
{
  // Counts from 0 along the reading order. A null APara matches no paragraph, so it gives -1 just
  // like one that isn't in the body.
  int32_t n = 0;
  for (TQELLogPara* p = ABody->First(); p; p = ReadingNext(p), ++n)
    if (p == APara) return n;
  return -1;
}

// The paragraph at AOrdinal in reading order; the last one when there are fewer.
TQELLogPara* ParaAtOrdinal(TQELLogParas* ABody, int32_t AOrdinal)
{
  // Remembers the last paragraph passed, so an ordinal beyond the end still finds a place: with
  // three paragraphs, ordinal 5 gives the third. An empty body gives null. A negative ordinal
  // would also run through to the last paragraph, which is why DoCmdRevision raises it to 0 first.
  TQELLogPara* last = nullptr;
  int32_t n = 0;
  for (TQELLogPara* p = ABody->First(); p; p = ReadingNext(p), ++n) {
    if (n == AOrdinal) return p;
    last = p;
  }
  return last;
}

}  // namespace

// ---- Tables -------------------------------------------------------------------------------

void TQELLogDocEditor::CmdTable(TQELCommand ACmd)
{
  // Cases that break out share the dirty and repaint calls at the end. Merging returns early
  // because MergeSelectedCells does its own caret refresh, and an unknown command returns with
  // both flags untouched.
  switch (ACmd) {
    case zocTableMergeCells:
      MergeSelectedCells();
      return;
    case zocTableInsertColsLeft:
      FSelections->TableInsertCol(true);
      break;
    case zocTableInsertColsRight:
      FSelections->TableInsertCol(false);
      break;
    case zocTableDeleteCol:
      FSelections->TableDeleteCol(false);
      break;
    case zocTableDeleteColKeepTblSize:
      FSelections->TableDeleteCol(true);
      break;
    case zocTableDeleteRow:
      FSelections->TableDeleteRow();
      break;
    case zocTableInsertRowsAbove:
      FSelections->TableInsertRow(true);
      break;
    case zocTableInsertRowsBelow:
      FSelections->TableInsertRow(false);
      break;
    case zocTableSelect:
      // The far corner is given as the largest integer, so the call needs no knowledge of how many
      // rows and columns the table has.
      FSelections->TableSelect(0, 0, INT_MAX, INT_MAX);
      break;
    default:
      return;
  }
  SetDirty(true);
  SetRepaint(true);
}

void TQELLogDocEditor::MergeSelectedCells()
{
  // Merging frees cells the caret and the selections may stand in: the
  // caret lets go first and then takes the merged range's first cell (the
  // first position of the first selection); the selections go.
  TQELLogPos first;
  // Stays null unless both ends of the selection lie in cells of the same table; the code below
  // uses it as the sign that a merge can take place.
  TQELTable* table = nullptr;
  int32_t col = 0, row = 0;
  if (FSelections->HasSelection()) {
    first.Assign(FSelections->GetFirstPos());
    TQELTableCell* c1 = first.FPara ? first.FPara->Cell() : nullptr;
    TQELLogPos* last = FSelections->GetLastPos();
    TQELTableCell* c2 = last->FPara ? last->FPara->Cell() : nullptr;
    if (c1 && c2 && c1->Table() == c2->Table()) {
      table = c1->Table();
      // Column and row are reduced separately because the selection may run between any two
      // corners. From column 3, row 0 to column 1, row 2 the target is column 1, row 0, a cell in
      // which neither end stands.
      col = std::min(c1->GetIndex(), c2->GetIndex());
      row = std::min(QELRowIndexOf(c1), QELRowIndexOf(c2));
    }
  }
  if (!table) {
    FSelections->MergeCells();  // nothing to merge outside one table
  } else {
    // The order matters: column and row were read while the cells still existed, the caret lets go
    // before the merge, and the selections are cleared only after it, since MergeCells takes its
    // range from them.
    FCaretPos->Clear();
    FCaretPos->FCell = nullptr;
    FSelections->MergeCells();
    // The cell is looked up by its numbers, not through c1 or c2, which the merge may have freed.
    FCaretPos->MoveCell(table, col, row);
    FSelections->Clear();
  }
  // Only on the path without a common table is the paragraph in first still used; after a real
  // merge it may be gone, and MoveCell has already placed the caret.
  if (first.FPara && !table) FCaretPos->Assign(&first);
  CmdMove(zocMoveCurrent);
}

void TQELLogDocEditor::CmdTable(TQELCommand ACmd, TQELTableCell* ACell)
{
  // Of the table commands only the two column deletions take an explicit cell; others, and a cell
  // that is null or has no table, leave before anything is changed.
  if (ACmd != zocTableDeleteCol && ACmd != zocTableDeleteColKeepTblSize) return;
  TQELTable* table = ACell ? ACell->Table() : nullptr;
  if (!table) return;
  const bool keepSize = ACmd == zocTableDeleteColKeepTblSize;
  // The caret may stand in a cell of the column that goes (also inside a
  // table nested there): it lets go first and comes back to the same
  // column and row afterwards, so nothing reads a freed paragraph.
  TQELTableCell* caretCell = FCaretPos->FPara ? FCaretPos->FPara->Cell() : nullptr;
  while (caretCell && caretCell->Table() != table) caretCell = caretCell->ParentCell();
  // The climb through the parent cells ends either at the caret's cell in this very table or at
  // null. A caret in a table nested in column 2 is thus treated as standing in column 2; null
  // means the caret is outside the table.
  if (caretCell) {
    // Read before the deletion, while caretCell is still valid. With the caret in column 2, row 1
    // and column 0 deleted, the caret is sent to column 2, row 1 again, which now shows what used
    // to be column 3.
    const int32_t col = caretCell->GetIndex();
    const int32_t row = QELRowIndexOf(caretCell);
    // The selections can go first here because the column to delete comes from ACell, not from
    // them.
    FSelections->Clear();
    FCaretPos->Clear();
    FCaretPos->FCell = nullptr;
    FSelections->TableDeleteCol(ACell, keepSize);
    FCaretPos->MoveCell(table, col, row);
  } else {
    FSelections->TableDeleteCol(ACell, keepSize);
  }
  SetDirty(true);
  SetRepaint(true);
}

void TQELLogDocEditor::CmdTable(TQELCommand ACmd, int32_t AIndex, double AValue)
{
  // AIndex is a column number for the width command and a row number for the height command. Any
  // other command returns before the flags are set.
  if (ACmd == zocTableColWidth)
    FSelections->TableColWidth(AIndex, AValue);
  else if (ACmd == zocTableRowHeight)
    FSelections->TableRowHeight(AIndex, AValue);
  else
    return;
  SetDirty(true);
  SetRepaint(true);
}

// ---- Graphics ---------------------------------------------------------------------------------

void TQELLogDocEditor::CmdGraphic(TQELCommand ACmd, double AX, double AY)
{
  TQELGraphicObj* g = GraphicToChange(FSelections.get(), FCaretPos.get());
  if (!g) return;
  if (ACmd == zocGraphicMove) {
    // AX and AY are distances, not a new place: a graphic at 10, 20 moved by 5, -3 ends at 15, 17.
    g->FPosLeft += AX;
    g->FPosTop += AY;
  }
  SetRepaint(true);
}

void TQELLogDocEditor::CmdGraphic(TQELCommand ACmd, bool AVal)
{
  TQELGraphicObj* g = GraphicToChange(FSelections.get(), FCaretPos.get());
  if (!g) return;
  // The anchor lock works on every kind of graphic, the stroke switch only on those that are a
  // TQELGraphicLine; for others the cast gives null and the value is dropped.
  if (ACmd == zocGraphicLockAnchor)
    g->FLockAnchor = AVal;
  else if (ACmd == zocGraphicStroked)
    if (auto* line = dynamic_cast<TQELGraphicLine*>(g)) line->FStroked = AVal;
  SetRepaint(true);
}

void TQELLogDocEditor::CmdGraphic(TQELCommand ACmd)
{
  // dynamic_cast passes null through, so one test below covers both "no graphic" and "not a
  // picture".
  auto* pict = dynamic_cast<TQELGraphicPicture*>(GraphicToChange(FSelections.get(), FCaretPos.get()));
  if (!pict || pict->Type_() != agtPicture) return;
  // Flips toggle, so the same command given twice restores the picture.
  if (ACmd == zocGraphicFlipX)
    pict->FFlipX = !pict->FFlipX;
  else if (ACmd == zocGraphicFlipY)
    pict->FFlipY = !pict->FFlipY;
  SetRepaint(true);
}

void TQELLogDocEditor::CmdGraphic(TQELCommand ACmd, int32_t AVal)
{
  TQELGraphicObj* g = GraphicToChange(FSelections.get(), FCaretPos.get());
  // g may be null here; both casts then give null and the two blocks below are skipped, though the
  // flags at the end are still set.
  auto* line = dynamic_cast<TQELGraphicLine*>(g);
  auto* rot = dynamic_cast<TQELGraphicRotate*>(g);
  if (line) {
    switch (ACmd) {
      case zocGraphicWrap:
        // The third argument must name the highest value of the field's enumeration. A value added
        // after it is ignored until the argument is changed too; the same goes for the cases
        // below.
        SetEnum(line->FWrap, AVal, agowInFront);
        break;
      case zocGraphicHorizPosType:
        SetEnum(line->FHorizPosType, AVal, agoptPercent);
        break;
      case zocGraphicVertPosType:
        SetEnum(line->FVertPosType, AVal, agoptPercent);
        break;
      case zocGraphicHorizPos:
        SetEnum(line->FHorizPos, AVal, agohpOutside);
        break;
      case zocGraphicHorizPosRelative:
        SetEnum(line->FHorizPosRel, AVal, agohprOutsideMargin);
        break;
      case zocGraphicVertPos:
        SetEnum(line->FVertPos, AVal, agovpOutside);
        break;
      case zocGraphicVertPosRelative:
        SetEnum(line->FVertPosRel, AVal, agovprOutsideMargin);
        break;
      case zocGraphicWidthRelative:
        SetEnum(line->FWidthRel, AVal, agowrOutsideMargin);
        break;
      case zocGraphicHeightRelative:
        SetEnum(line->FHeightRel, AVal, agohrOutsideMargin);
        break;
      case zocGraphicStrokeColor:
        // Colours are taken as raw bits without a range test: -1 becomes 0xFFFFFFFF.
        line->FStrokeColor = uint32_t(AVal);
        break;
      case zocGraphicCompoundLine:
        SetEnum(line->FLineStyle, AVal, agclsTri);
        break;
      case zocGraphicLineDashStyle:
        SetEnum(line->FLineDashStyle, AVal, agldsLongDashDotDot);
        break;
      default:
        break;
    }
  }
  // A separate test rather than an else, since one graphic may pass both casts: its line settings
  // are handled above, its fill and text box here.
  if (rot) {
    if (ACmd == zocGraphicFillColor)
      rot->FFillColor = uint32_t(AVal);
    else if (ACmd == zocGraphicTextBoxVertAlign && rot->GetTextBox())
      SetEnum(rot->GetTextBox()->FVertAlign, AVal, atbvaBottom);
  }
  SetDirty(true);
  SetRepaint(true);
}

void TQELLogDocEditor::CmdGraphic(TQELCommand ACmd, double AVal)
{
  TQELGraphicObj* g = GraphicToChange(FSelections.get(), FCaretPos.get());
  if (!g) return;
  auto* line = dynamic_cast<TQELGraphicLine*>(g);
  auto* rot = dynamic_cast<TQELGraphicRotate*>(g);
  // Null for graphics that can't rotate and for those without a text box, so the margin cases
  // below test box alone.
  TQELGrTextBox* box = rot ? rot->GetTextBox() : nullptr;
  auto* pict = g->Type_() == agtPicture ? dynamic_cast<TQELGraphicPicture*>(g) : nullptr;
  switch (ACmd) {
    case zocGraphicWidth:
      // Width, height and angle go through setters, while the margins, percentages and positions
      // are written straight into their fields, as given and without a range check.
      g->SetWidth(AVal);
      break;
    case zocGraphicHeight:
      g->SetHeight(AVal);
      break;
    case zocGraphiOuterMargLeft:
      g->FOMargLeft = AVal;
      break;
    case zocGraphiOuterMargTop:
      g->FOMargTop = AVal;
      break;
    case zocGraphiOuterMargRight:
      g->FOMargRight = AVal;
      break;
    case zocGraphiOuterMargBottom:
      g->FOMargBottom = AVal;
      break;
    case zocGraphicPercentLeft:
      g->FPercentLeft = AVal;
      break;
    case zocGraphicPercentTop:
      g->FPercentTop = AVal;
      break;
    case zocGraphicPercentWidth:
      g->FPercentWidth = AVal;
      break;
    case zocGraphicPercentHeight:
      g->FPercentHeight = AVal;
      break;
    case zocGraphicLeft:
      if (line) line->FPosLeft = AVal;
      break;
    case zocGraphicTop:
      if (line) line->FPosTop = AVal;
      break;
    case zocGraphicStrokeWeight:
      if (line) line->FStrokeWeight = AVal;
      break;
    case zocGraphicRotate:
      if (rot) rot->SetAngle(AVal);
      break;
    case zocGraphicFillAlpha:
      if (rot) rot->FFillAlpha = AVal;
      break;
    case zocGraphicTextBoxMargLeft:
      if (box) box->FMargLeft = AVal;
      break;
    case zocGraphicTextBoxMargTop:
      if (box) box->FMargTop = AVal;
      break;
    case zocGraphicTextBoxMargRight:
      if (box) box->FMargRight = AVal;
      break;
    case zocGraphicTextBoxMargBottom:
      if (box) box->FMargBottom = AVal;
      break;
    case zocGraphicCropLeft:
      if (pict) pict->FCropLeft = AVal;
      break;
    case zocGraphicCropTop:
      if (pict) pict->FCropTop = AVal;
      break;
    case zocGraphicCropRight:
      if (pict) pict->FCropRight = AVal;
      break;
    case zocGraphicCropBottom:
      if (pict) pict->FCropBottom = AVal;
      break;
    // Only a bitmap takes a brightness; other pictures keep theirs. A value of 5 arrives at the
    // setter as 1.0.
    case zocGraphicPictBrightness:
      // Clamped before narrowing: the setter's range is -1..1 anyway, and
      // a double beyond float's range must not be converted.
      if (pict && pict->GetPicture() && pict->GetPicture()->IsBitmap())
        pict->SetBrightness(float(std::clamp(AVal, -1.0, 1.0)));
      break;
    default:
      break;  // the other picture adjustments change nothing here
  }
  SetRepaint(true);
}

// ---- Revisions -----------------------------------------------------------------------------------

void TQELLogDocEditor::CmdRevision(TQELCommand ACmd, bool AValue)
{
  (void)ACmd;
  // Sets the given state whatever the document holds; the empty-document and restriction tests of
  // the overload below don't apply here.
  FRevision->SetTrackChanges(AValue);
}

void TQELLogDocEditor::CmdRevision(TQELCommand ACmd)
{
  if (IsEmpty()) return;
  // Revision commands test the caret where it stands.
  if (FRestricted && !InRestriction(FCaretPos.get())) return;
  // Commands are recognised by their place in the enumeration, so the ones handled below must be
  // declared between these two. One declared outside the range would be dropped here without
  // reaching the switch.
  if (ACmd < zocRevisionTrackChanges || ACmd > zocRevisionRejectAll) return;
  switch (ACmd) {
    case zocRevisionTrackChanges:
      // Without a value the command toggles, where the overload above sets the state it is given.
      FRevision->SetTrackChanges(!FRevision->GetTrackChanges());
      break;
    case zocMoveRevisionNext:
      FCaretPos->MoveRevisionNext();
      break;
    case zocMoveRevisionPrev:
      FCaretPos->MoveRevisionPrev();
      break;
    case zocMoveRevisionBeginning:
      FCaretPos->MoveRevisionBeginning();
      break;
    case zocMoveRevisionEnd:
      FCaretPos->MoveRevisionEnd();
      break;
    default:
      DoCmdRevision(ACmd);
      break;
  }
}

void TQELLogDocEditor::DoCmdRevision(TQELCommand ACmd)
{
  // Accepting or rejecting may free the paragraph the caret or a selection
  // stands in: the selections go, and the caret lets go and comes back to
  // the same paragraph number and character position afterwards.
  // AWork answers whether it changed anything.
  auto acceptOrReject = [this](const std::function<bool()>& AWork) {
    // The place is kept as numbers because the paragraph pointer may be dangling once AWork has
    // run.
    const int32_t ordinal = ParaOrdinal(FLogParas.get(), FCaretPos->FPara);
    const int32_t charPos = FCaretPos->FCharPos;
    FSelections->Clear();
    FCaretPos->Clear();
    FCaretPos->FCell = nullptr;
    // Accepting and rejecting keep no undo record: the history ends here.
    if (AWork() && FUnrecordedEvent) FUnrecordedEvent(this);
    // A caret that had no paragraph gives ordinal -1, raised to 0, and so lands in the first
    // paragraph. If the body is empty afterwards, the caret stays cleared.
    if (TQELLogPara* p = ParaAtOrdinal(FLogParas.get(), std::max(0, ordinal))) {
      FCaretPos->BeforeMove();
      FCaretPos->Assign(p, charPos);
      // charPos dates from before the work, and the paragraph may be shorter now, for instance
      // when rejected insertions have left it, so the position goes through MakeValid before the
      // move is completed.
      FCaretPos->MakeValid();
      FCaretPos->AfterMove();
    }
  };

  if (ACmd == zocRevisionAcceptAll || ACmd == zocRevisionRejectAll) {
    acceptOrReject([this, ACmd] {
      FRevision->Collect();
      // Counted right after collecting and before the work, which may use the ranges up. With no
      // ranges the result is false and the undo history is kept.
      const bool any = FRevision->GetRanges()->Count() > 0;
      if (ACmd == zocRevisionAcceptAll)
        FRevision->AcceptAll();
      else
        FRevision->RejectAll();
      return any;
    });
    SetDirty(true);
    SetRepaint(true);
    return;
  }

  // Tells the second half how to go on after the command. Accept or reject with a current range
  // acts and then only refreshes; without one it selects the next revision, so the first call
  // shows the change and a second call can act on it.
  TQELCommand step = ACmd;
  if (ACmd == zocRevisionAccept || ACmd == zocRevisionReject) {
    if (FRevision->GetIterRange()) {
      acceptOrReject([this, ACmd] {
        if (ACmd == zocRevisionAccept)
          FRevision->Accept(nullptr);
        else
          FRevision->Reject(nullptr);
        // A current range was tested for above, so this counts as a change without looking at the
        // ranges again.
        return true;
      });
      SetDirty(true);
      step = zocNone;  // a plain refresh: neither next nor previous
    } else {
      step = zocSelectRevisionNext;
    }
  }

  // False for the previous command and also for the plain refresh after accepting or rejecting.
  const bool forward = step == zocSelectRevisionNext;
  bool found;
  // Ranges marked invalid can't be stepped through, so the iteration starts anew from the caret,
  // which acceptOrReject has already put back in place by then.
  if (FRevision->GetInvalid())
    found = FRevision->BeginIterate(FCaretPos.get(), forward);
  else if (step == zocSelectRevisionNext)
    found = FRevision->IterateNext();
  else if (step == zocSelectRevisionPrev)
    found = FRevision->IteratePrev();
  else
    found = FRevision->GetRanges()->Count() > 0;

  // found alone isn't enough: in the refresh case it only says that ranges exist, not that one of
  // them is current.
  if (found && FRevision->GetIterRange())
    FSelections->UpdateFromRevision(forward);
  else
    FSelections->Clear();
  SetRepaint(true);
}

// ---- Page settings --------------------------------------------------------------------------------

void TQELLogDocEditor::CmdSetting(TQELCommand ACmd, double AValue)
{
  // Without section properties the value is dropped, yet the flags below are still set.
  TQELSEP* sep = GetSEP();
  if (sep) {
    switch (ACmd) {
      case zocSettingPaperWidth:
        // The page size goes through setters, the margins straight into the fields; none of the
        // values is checked here.
        sep->SetPageWidth(AValue);
        break;
      case zocSettingPaperHeight:
        sep->SetPageHeight(AValue);
        break;
      case zocSettingPageMargLeft:
        sep->FMargLeft = AValue;
        break;
      case zocSettingPageMargTop:
        sep->FMargTop = AValue;
        break;
      case zocSettingPageMargRight:
        sep->FMargRight = AValue;
        break;
      case zocSettingPageMargBottom:
        sep->FMargBottom = AValue;
        break;
      case zocSettingHeaderMarg:
        sep->FMargHeader = AValue;
        break;
      case zocSettingFooterMarg:
        sep->FMargFooter = AValue;
        break;
      default:
        break;
    }
  }
  SetDirty(true);
  FRepaint = true;
}

void TQELLogDocEditor::CmdSetting(TQELCommand ACmd, bool AValue)
{
  // Orientation belongs to the section, the table outline to the document as a whole. This
  // overload itself sets neither the dirty nor the repaint flag, unlike the one for numbers.
  if (ACmd == zocSettingPageLandscape) {
    if (TQELSEP* sep = GetSEP()) sep->SetLandscape(AValue);
  } else if (ACmd == zocSettingTblShowOutline) {
    if (TQELDOP* dop = GetDOP()) dop->FShowTableOutline = AValue;
  }
}

double TQELLogDocEditor::CmdSettingValFloat(TQELCommand ACmd) const
{
  const TQELSEP* sep = GetSEP();
  // Zero stands for a missing section and, at the end of the switch, for an unknown command too,
  // so a caller can't tell either from a margin that really is 0.
  if (!sep) return 0;
  switch (ACmd) {
    case zocSettingPaperWidth:
      return sep->GetPageWidth();
    case zocSettingPaperHeight:
      return sep->GetPageHeight();
    case zocSettingPageMargLeft:
      return sep->GetMargLeft();
    case zocSettingPageMargTop:
      return sep->GetMargTop();
    case zocSettingPageMargRight:
      return sep->GetMargRight();
    case zocSettingPageMargBottom:
      return sep->GetMargBottom();
    case zocSettingHeaderMarg:
      return sep->GetMargHeader();
    case zocSettingFooterMarg:
      return sep->GetMargFooter();
    default:
      return 0;
  }
}

bool TQELLogDocEditor::CmdSettingValBool(TQELCommand ACmd) const
{
  const TQELDOP* dop = GetDOP();
  // The null test has to come before the field is read. Any other command gives false, including
  // zocSettingPageLandscape, which can be set above but not read back here.
  return ACmd == zocSettingTblShowOutline && dop && dop->FShowTableOutline;
}
