// Command dispatch, caret moves and selection commands of the document editor.
#include "QEL/document/QELLogDocEditor.h"

#include <algorithm>

#include "QEL/document/QELDocumentHelpers.h"
#include "QEL/foundation/QELCharRun.h"
#include "QEL/foundation/QELFields.h"

namespace {

// A word move of APos: to the previous (next) word start in its paragraph,
// else to the end of the previous (start of the next) paragraph of the same
// container. A paragraph in a table cell therefore stays in its cell, and
// the first (last) paragraph of a container stays where it is.
void MoveWord(TQELLogPhyPosition& APos, bool ARight)
{
  TQELLogPara* p = APos.FPara;
  if (!p) return;
  int32_t cp = APos.FCharPos;
  if (!(ARight ? p->FindNextWord(cp) : p->FindPrevWord(cp))) {
    auto* paras = dynamic_cast<TQELLogParas*>(p->GetParas());
    if (!paras) return;
    const int32_t index = p->GetIndex();
    if (ARight)
      p = index < paras->Count() - 1 ? paras->Next(p) : nullptr;
    else
      p = index > 0 ? paras->Prev(p) : nullptr;
    if (!p) return;
    cp = ARight ? 1 : p->EndOfParaPos();
  }
  APos.FPara = p;
  APos.FCharPos = cp;
  APos.InvalidateRow();
}

// A row holds APos (without layout nothing does, and row moves are void).
bool HasRow(const TQELLogPhyPosition& APos) { return APos.FPara && APos.FindRow(APos.FCharPos) >= 0; }

// The kind of host request of a window or page move; 0 for other commands.
int WindowMoveKind(TQELCommand ACmd)
{
  switch (ACmd) {
    case zocMoveTopOfWindow: return apstTopRow;
    case zocMoveEndOfWindow: return apstBottomRow;
    case zocMovePgUp: return apstPageUp;
    case zocMovePgDown: return apstPageDown;
    default: return 0;
  }
}

// Ctrl+Home and Ctrl+End: the start (end) of the sub-document, also from a
// table cell, whose own first (last) paragraph the logical move would stop
// at. Answers whether APos moved that way.
bool MoveOutOfCells(TQELLogPhyPosition& APos, bool AToEnd)
{
  if (!APos.FPara || !APos.FPara->Cell()) return false;
  TQELLogParas* root = qeldoc::RootParasOf(APos.FPara);
  TQELLogPara* to = root ? (AToEnd ? root->Last() : root->First()) : nullptr;
  if (!to) return false;
  TQELLogPos target;
  target.Assign(to, 1);
  if (AToEnd)
    target.MoveEndOfDoc();
  else
    target.MoveBeginningOfDoc();
  const TQELLogPara* from = APos.FPara;
  APos.MoveToPos(&target);
  APos.FParaChanged = APos.FPara != from;
  return true;
}

// The moves that a caret and a scratch copy of it carry out alike.
// Answers False for the commands it does not handle.
bool CommonMove(TQELLogPhyPosition& APos, TQELCommand ACmd)
{
  switch (ACmd) {
    case zocMoveParaUp: APos.MoveParaPrev(); return true;
    case zocMoveParaDown: APos.MoveParaNext(); return true;
    case zocMoveEndOfLine: APos.MoveEOLPlus(); return true;
    case zocMoveBeginningOfLine:
      if (HasRow(APos)) APos.MoveBOL();
      return true;
    case zocMoveEndOfDoc:
      if (!MoveOutOfCells(APos, true)) APos.MoveEndOfDoc();
      return true;
    case zocMoveBeginningOfDoc:
      if (!MoveOutOfCells(APos, false)) APos.MoveBeginningOfDoc();
      return true;
    case zocMoveCellNext: APos.MoveCellNext(); return true;
    case zocMoveCellPrev: APos.MoveCellPrev(); return true;
    case zocMoveCellDown: APos.MoveCellDown(); return true;
    case zocMoveCellUp: APos.MoveCellUp(); return true;
    case zocMoveBeginningOfPara: APos.MoveBeginningOfPara(); return true;
    case zocMoveEndOfPara: APos.MoveEndOfPara(); return true;
    default: return false;
  }
}

// The select command's move command; zocNone when it has none.
TQELCommand SelectMove(TQELCommand ACmd)
{
  switch (ACmd) {
    case zocSelectCharLeft: return zocMoveCharLeft;
    case zocSelectCharRight: return zocMoveCharRight;
    case zocSelectWordLeft: return zocMoveWordLeft;
    case zocSelectWordRight: return zocMoveWordRight;
    case zocSelectParaUp: return zocMoveParaUp;
    case zocSelectParaDown: return zocMoveParaDown;
    case zocSelectLineUp: return zocMoveLineUp;
    case zocSelectLineDown: return zocMoveLineDown;
    case zocSelectBeginningOfLine: return zocMoveBeginningOfLine;
    case zocSelectPgUp: return zocMovePgUp;
    case zocSelectPgDown: return zocMovePgDown;
    case zocSelectTopOfNextPg: return zocMoveTopOfNextPg;
    case zocSelectTopOfPrevPg: return zocMoveTopOfPrevPg;
    case zocSelectEndOfDoc: return zocMoveEndOfDoc;
    case zocSelectBeginningOfDoc: return zocMoveBeginningOfDoc;
    default: return zocNone;
  }
}

TQELFieldSelectionImpl* BookmarkRange(TQELBookmark* ABookmark)
{
  return ABookmark ? dynamic_cast<TQELFieldSelectionImpl*>(ABookmark->GetSelection()) : nullptr;
}

}  // namespace

// ---- Dispatch ------------------------------------------------------------------------

void TQELLogDocEditor::Command(TQELCommand ACmd)
{
  switch (CommandClass(ACmd)) {
    case zoccControl: CmdControl(ACmd); break;
    case zoccMove: CmdMove(ACmd); break;
    case zoccFormat: CmdFormat(ACmd); break;
    case zoccClipboard: CmdClipboard(ACmd, acfNone); break;
    case zoccSelect: CmdSelect(ACmd); break;
    case zoccDelete: CmdDelete(ACmd); break;
    case zoccInsert: CmdInsert(ACmd); break;
    case zoccTable: CmdTable(ACmd); break;
    case zoccGraphic: CmdGraphic(ACmd); break;
    case zoccRevision: CmdRevision(ACmd); break;
    default: break;  // none, external, find/replace, layout, setting, unknown
  }
}

void TQELLogDocEditor::Command(TQELCommand ACmd, const std::u16string& AString)
{
  switch (CommandClass(ACmd)) {
    case zoccMove: CmdMove(ACmd, AString); break;
    case zoccSelect: CmdSelect(ACmd, AString); break;
    case zoccInsert: CmdInsert(ACmd, AString); break;
    default: break;
  }
}

void TQELLogDocEditor::Command(TQELCommand ACmd, const TQELLogPos* ALogPos)
{
  switch (CommandClass(ACmd)) {
    case zoccMove: CmdMove(ACmd, ALogPos); break;
    case zoccSelect: CmdSelect(ACmd, ALogPos); break;
    // The object form of insert: a position is no object to insert.
    case zoccInsert: CmdInsert(ACmd, const_cast<TQELLogPos*>(ALogPos)); break;
    default: break;
  }
}

void TQELLogDocEditor::Command(TQELCommand ACmd, const TQELLogSelection* ASelection)
{
  switch (CommandClass(ACmd)) {
    case zoccSelect: CmdSelect(ACmd, ASelection); break;
    case zoccDelete: CmdDelete(ACmd, ASelection); break;
    case zoccInsert: CmdInsert(ACmd, const_cast<TQELLogSelection*>(ASelection)); break;
    default: break;
  }
}

void TQELLogDocEditor::Command(TQELCommand ACmd, int32_t AVal1, int32_t AVal2)
{
  if (CommandClass(ACmd) == zoccInsert) CmdInsert(ACmd, AVal1, AVal2);
}

void TQELLogDocEditor::Command(TQELCommand ACmd, TObject* AObject)
{
  if (CommandClass(ACmd) == zoccInsert) CmdInsert(ACmd, AObject);
}

void TQELLogDocEditor::Command(TQELCommand ACmd, const std::u16string& AString, const TQELLogPos* ALogPos)
{
  if (CommandClass(ACmd) == zoccInsert) CmdInsert(ACmd, AString, ALogPos);
}

void TQELLogDocEditor::Command(TQELCommand ACmd, int32_t AVal)
{
  if (CommandClass(ACmd) == zoccMove) CmdMove(ACmd, AVal);
}

void TQELLogDocEditor::Command(TQELCommand ACmd, double AVal)
{
  if (CommandClass(ACmd) == zoccGraphic) CmdGraphic(ACmd, AVal);
}

// ---- Caret moves ------------------------------------------------------------------------

void TQELLogDocEditor::CmdMove(TQELCommand ACmd)
{
  if (FSelections->HasSelection() && (ACmd == zocMoveCharLeft || ACmd == zocMoveCharRight)) {
    // Left and right collapse the selection onto its edge.
    const TQELLogSelection* last = FSelections->Last();
    TQELLogPos edge;
    edge.Assign(ACmd == zocMoveCharLeft ? last->GetFirst() : last->GetLast());
    CmdMove(zocMovePos, &edge);
  } else {
    DoMoveCaret(ACmd);
  }
  ClearSelection();
}

void TQELLogDocEditor::CmdMove(TQELCommand ACmd, int32_t AVal)
{
  ClearSelection();
  if (ACmd == zocMoveRelative && FCaretPos->FPara) FCaretPos->MoveRelative(AVal);
}

void TQELLogDocEditor::CmdMove(TQELCommand ACmd, const TQELLogPos* ALogPos)
{
  // ALogPos may be an end of our selection, which clearing frees.
  TQELLogPos target;
  if (ALogPos && !qeldoc::PosIn(FLogParas.get(), ALogPos)) return;
  if (ALogPos) target.Assign(ALogPos);
  ClearSelection();
  if (ACmd == zocMovePos && target.FPara) FCaretPos->MoveToPos(&target);
}

void TQELLogDocEditor::CmdMove(TQELCommand ACmd, const std::u16string& AName)
{
  if (ACmd != zocMoveBookmark) return;
  TQELBookmark* bm = GetBookmarks() ? GetBookmarks()->Find(AName) : nullptr;
  if (!bm) return;
  ClearSelection();
  DoMoveCaret(bm);
}

void TQELLogDocEditor::DoMoveCaret(TQELCommand ACmd)
{
  if (FLogParas->Count() == 0) return;
  if (FRestricted && !TestRestriction(ACmd)) return;
  TQELCaretLogPhyPosition& caret = *FCaretPos;
  if (!caret.FPara) caret.Reset(FLogParas->First());
  // With cells selected, character and line moves step from cell to cell;
  // a selected row turns cell left/right into up/down. Only these moves
  // look at the caret's cell.
  const bool cellMode = FSelections->GetCellMode();
  auto rowSelected = [&caret, cellMode] {
    return cellMode && caret.FCell->GetRow() && caret.FCell->GetRow()->GetSelected();
  };
  if (cellMode) {
    switch (ACmd) {
      case zocMoveCharLeft: ACmd = zocMoveCellLeft; break;
      case zocMoveCharRight: ACmd = zocMoveCellRight; break;
      case zocMoveLineUp: ACmd = zocMoveCellUp; break;
      case zocMoveLineDown: ACmd = zocMoveCellDown; break;
      default: break;
    }
  }
  if (CommonMove(caret, ACmd)) return;
  switch (ACmd) {
    case zocMoveCurrent:
      caret.BeforeMove();
      caret.MakeValid();
      caret.AfterMove();
      break;
    case zocMoveCharLeft: caret.MovePosPrev(); break;
    case zocMoveCharRight: caret.MovePosNext(); break;
    case zocMoveLineUp: caret.MoveRowPrev(); break;
    case zocMoveLineDown: caret.MoveRowNext(); break;
    case zocMoveCellRight:
      if (rowSelected())
        caret.MoveCellDown();
      else
        caret.MoveCellRight();
      break;
    case zocMoveCellLeft:
      if (rowSelected())
        caret.MoveCellUp();
      else
        caret.MoveCellLeft();
      break;
    case zocMoveWordLeft:
    case zocMoveWordRight:
      caret.BeforeMove();
      MoveWord(caret, ACmd == zocMoveWordRight);
      caret.AfterMove();
      break;
    case zocMoveTopOfWindow:
    case zocMoveEndOfWindow:
    case zocMovePgUp:
    case zocMovePgDown:
      // Only the host knows the window and the page size.
      if (FPhyPosEvent) {
        TQELLogPhyPosition target;
        target.Assign(static_cast<const TQELLogPhyPosition*>(&caret));
        FPhyPosEvent(FPages.get(), TQELPhyPosType(WindowMoveKind(ACmd)), &target);
        caret.MoveToPos(&target);
      }
      break;
    case zocMoveEditNext: caret.MoveEditNext(); break;
    case zocMoveEditPrev: caret.MoveEditPrev(); break;
    default: break;  // page-top, last-location, mouse and positional commands
  }
}

void TQELLogDocEditor::DoMoveCaret(TQELBookmark* ABookmark)
{
  if (FLogParas->Count() == 0) return;
  ClearSelection();
  TQELFieldSelectionImpl* range = BookmarkRange(ABookmark);
  if (!range || !range->FFirstPara || !range->FFirstRun) return;
  TQELLogPara* para = range->FFirstPara;
  if (para->Count() < 2) return;
  TQELLogPos target;
  if (TQELCharRun* next = range->FFirstRun->Next())
    target.Assign(para, next);
  else
    target.AssignEnd(para, range->FFirstRun);
  if (!FCaretPos->FPara) FCaretPos->Reset(FLogParas->First());
  FCaretPos->MoveToPos(&target);
}

void TQELLogDocEditor::UpdateSelection(TQELCommand Direction)
{
  if (FSelections->FStatus == assNone) FSelections->DropAnchor();
  DoMoveCaret(Direction);
  FSelections->Update();
}

bool TQELLogDocEditor::TestRestriction(TQELCommand ACmd)
{
  TQELLogPhyPosition pos;
  pos.Assign(static_cast<const TQELLogPhyPosition*>(FCaretPos.get()));
  if (!pos.FPara && FLogParas->Count() > 0) pos.Reset(FLogParas->First());
  if (!CommonMove(pos, ACmd)) {
    switch (ACmd) {
      case zocMoveCharLeft: pos.MovePosPrev(); break;
      case zocMoveCharRight: pos.MovePosNext(); break;
      case zocMoveLineUp: pos.MoveRowPrev(); break;
      case zocMoveLineDown: pos.MoveRowNext(); break;
      case zocMoveCellRight: pos.MoveCellRight(); break;
      case zocMoveCellLeft: pos.MoveCellLeft(); break;
      // A caret past its paragraph's end (text deleted under it) is judged
      // where the move puts it, or it could never be made valid again.
      case zocMoveCurrent: pos.MakeValid(); break;
      case zocMoveWordLeft:
      case zocMoveWordRight: MoveWord(pos, ACmd == zocMoveWordRight); break;
      default:
        if (const int kind = WindowMoveKind(ACmd); kind && FPhyPosEvent)
          FPhyPosEvent(FPages.get(), TQELPhyPosType(kind), &pos);
        break;  // edit moves and ignored commands stay
    }
  }
  // A notes document's limits are the paragraphs of a page's notes; a
  // deletion may since have joined one into its neighbour (compared by
  // address only, never read): then they no longer hold.
  if (FParentDoc)
    for (const TQELLogPos* limit : {FRestriction->GetFirst(), FRestriction->GetLast()})
      if (!limit || !limit->FPara || FLogParas->IndexOf(limit->FPara) < 0) return true;
  return InRestriction(&pos);
}

bool TQELLogDocEditor::InRestriction(const TQELLogPos* APos) const
{
  TQELLogPos first, last;
  first.Assign(FRestriction->GetFirst());
  last.Assign(FRestriction->GetLast());
  if (first.FPara) first.FCharPos = std::clamp(first.FCharPos, 1, std::max(first.FPara->EndOfParaPos(), 1));
  if (last.FPara) last.FCharPos = std::clamp(last.FCharPos, 1, std::max(last.FPara->EndOfParaPos(), 1));
  return APos && first.LessEqual(APos) && APos->LessEqual(&last);
}

// ---- Selection commands --------------------------------------------------------------------

void TQELLogDocEditor::CmdSelect(TQELCommand ACmd)
{
  // Nothing to select in an empty body; an unplaced caret starts at the top.
  if (FLogParas->Count() == 0) return;
  if (!FCaretPos->FPara) FCaretPos->Reset(FLogParas->First());
  TQELSelections& sels = *FSelections;
  // A collapsed selection a command left at the caret (a format key with
  // nothing selected) selects nothing: the selection grows from the caret,
  // never from an anchor an earlier selection left behind.
  if (sels.HasSelection() && sels.IsEmpty()) sels.Clear();
  if (sels.HasSelection()) {
    sels.CopyToTemp();
    // A selection made without the anchor (select all, a find) grows from
    // its end away from the caret.
    if (!sels.FAnchor->FPara)
      sels.FAnchor->Assign(FCaretPos->Equal(sels.GetFirstPos()) ? sels.GetLastPos() : sels.GetFirstPos());
  } else {
    sels.DropAnchor();
  }
  TQELCaretLogPhyPosition& caret = *FCaretPos;
  switch (ACmd) {
    case zocSelectClear:
      ClearSelection();
      sels.DropAnchor();
      break;
    case zocSelectEndOfLine:
      // A wrapped line's end goes past the character that ends it (its
      // space); the paragraph's last line stops before the paragraph mark.
      DoMoveCaret(zocMoveEndOfLine);
      if (caret.FPara && caret.FCharPos < caret.EndOfParaPos()) DoMoveCaret(zocMoveCharRight);
      break;
    case zocSelectWord: {
      int32_t cp1 = 0, cp2 = 0;
      if (caret.FPara->WordAtPos(caret.FCharPos, cp1, cp2)) {
        sels.Clear();
        caret.BeforeMove();
        caret.FCharPos = cp1;
        sels.DropAnchor();
        caret.FCharPos = cp2;
        caret.AfterMove();
      }
      break;
    }
    case zocSelectLine: {
      if (!HasRow(caret)) break;
      TQELPhyRow* row = caret.GetRow();
      if (row->LastPos() < 1) break;
      sels.Clear();
      caret.BeforeMove();
      caret.SetCharPos(std::max(1, row->FirstPos()));
      sels.DropAnchor();
      caret.SetCharPos(row->LastPos());
      caret.AfterMove();
      break;
    }
    case zocSelectPara:
      sels.FAnchor->MoveBeginningOfPara();
      DoMoveCaret(zocMoveEndOfPara);
      break;
    case zocSelectAll: {
      // The anchor at the start of the sub-document and the caret at its
      // end, also from a table cell and where a table begins or ends it.
      TQELLogPhyPosition start;
      start.Assign(caret.FPara, caret.FCharPos);
      if (!MoveOutOfCells(start, false)) start.MoveBeginningOfDoc();
      sels.FAnchor->Assign(static_cast<const TQELLogPos*>(&start));
      if (!MoveOutOfCells(caret, true)) caret.MoveEndOfDoc();
      break;
    }
    default:
      if (const TQELCommand move = SelectMove(ACmd); move != zocNone) {
        DoMoveCaret(move);
        break;
      }
      return;  // not a selection command of this form
  }
  sels.Update();
  SetRepaint(true);
}

void TQELLogDocEditor::CmdSelect(TQELCommand, const TQELLogPos* ALogPos)
{
  if (!qeldoc::PosIn(FLogParas.get(), ALogPos)) return;
  if (FSelections->HasSelection())
    FSelections->CopyToTemp();
  else
    FSelections->DropAnchor();
  FCaretPos->MoveToPos(ALogPos);
  FSelections->Update();
  SetRepaint(true);
}

void TQELLogDocEditor::CmdSelect(TQELCommand ACmd, const TQELLogSelection* ASelection)
{
  if (ACmd != zocSelectSelection || !ASelection || !qeldoc::PosIn(FLogParas.get(), ASelection->GetFirst()) ||
      !qeldoc::PosIn(FLogParas.get(), ASelection->GetLast()))
    return;
  // ASelection may be one of ours, which clearing frees: keep its ends.
  TQELLogPos first, last;
  first.Assign(ASelection->GetFirst());
  last.Assign(ASelection->GetLast());
  FSelections->Clear();
  CmdMove(zocMovePos, &first);
  CmdSelect(zocSelectToPos, &last);
}

void TQELLogDocEditor::CmdSelect(TQELCommand ACmd, const std::u16string& AName)
{
  if (ACmd != zocSelectBookmark) return;
  TQELBookmark* bm = GetBookmarks() ? GetBookmarks()->Find(AName) : nullptr;
  if (!bm) return;
  ClearSelection();
  DoMoveCaret(bm);
  TQELFieldSelectionImpl* range = BookmarkRange(bm);
  if (!range || !range->FFirstRun || range->FFirstRun->Position() == acrlpSingle) return;
  if (!range->FLastPara || !range->FLastRun || !FCaretPos->FPara) return;
  FSelections->DropAnchor();
  // The selection ends after the bookmarked text, just before the end mark.
  TQELLogPos target;
  if (TQELCharRun* before = range->FLastRun->Prev())
    target.AssignEnd(range->FLastPara, before);
  else
    target.Assign(range->FLastPara, range->FLastRun);
  FCaretPos->MoveToPos(&target);
  FSelections->Update();
  SetRepaint(true);
}
