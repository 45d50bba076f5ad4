// The command frame of the editor engine, every CommandUI and Command
// form, typed characters and the current-value queries.
#include "QEL/editor/QELEditor.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "Platform/QELException.h"
#include "Platform/Strings.h"
#include "QEL/document/QELDocumentHelpers.h"
#include "QEL/document/QELLogPara.h"
#include "QEL/document/QELLogParas.h"
#include "QEL/document/QELLogPhyPosition.h"
#include "QEL/editor/QELUndo.h"
#include "QEL/formats/QELReadRTF.h"
#include "QEL/foundation/QELCHP.h"
#include "QEL/foundation/QELCharRun.h"
#include "QEL/foundation/QELDOP.h"
#include "QEL/foundation/QELGraphics.h"
#include "QEL/foundation/QELNumbering.h"
#include "QEL/foundation/QELSEP.h"
#include "QEL/foundation/QELStyles.h"
#include "QEL/foundation/QELUtils.h"
#include "QEL/layout/QELGDIAbstract.h"
#include "QEL/layout/QELPaginateDoc.h"
#include "QEL/layout/QELPaintDoc.h"

namespace {

// The rows of ATable (none without one), to find those a command adds.
std::vector<const TQELTableRow*> RowsOf(const TQELTable* ATable)
{
  std::vector<const TQELTableRow*> rows;
  for (int32_t r = 0; ATable && r < ATable->Count(); ++r) rows.push_back(ATable->GetRows(r));
  return rows;
}

// Each row of ATable not among ABefore gets a record that takes it away
// again. The record names the added row itself, wherever the caret went (it
// stays in its cell when the new row's cells continue a vertical merge);
// undo takes the last added first, so the others keep their places.
void RecordAddedRows(TQELUndo* AUndo, const TQELTable* ATable, const std::vector<const TQELTableRow*>& ABefore)
{
  for (int32_t r = 0; ATable && r < ATable->Count(); ++r) {
    TQELTableRow* row = ATable->GetRows(r);
    if (row->Count() > 0 && std::find(ABefore.begin(), ABefore.end(), row) == ABefore.end())
      AUndo->Add(zocTableInsertRowsBelow, row->GetCells(0));
  }
}

// A clipboard command; before a paste, the marks of the paragraphs it lands
// in are recorded for its undo (kept only when the paste changed something).
void Paste(TQELUndo* AUndo, TQELLogDocEditor* ADoc, TQELCommand ACmd, TQELClipboardFormat AFormat)
{
  if (ACmd != zocClipboardPaste) {
    ADoc->CmdClipboard(ACmd, AFormat);
    return;
  }
  const int32_t mark = AUndo->GetUndoData()->Count();
  const bool marks = AUndo->AddPasteMarks(ADoc);
  const int64_t stamp = AUndo->GetChangeStamp();
  ADoc->CmdClipboard(ACmd, AFormat);
  if (marks && AUndo->GetChangeStamp() == stamp) AUndo->DeleteFrom(mark);
}

// Closes a command frame on every way out, exceptions included.
class EditorFrameGuard {
 public:
  // ACmd: the command the frame runs; one that changes the document marks
  // it modified.
  EditorFrameGuard(TQELEditor* AEditor, TQELCommand ACmd) : FEditor(AEditor)
  {
    // Undo and the delete keys change the document only when they find
    // something to undo or delete (nothing to undo, Backspace at the
    // document's start): with undo recording, its records tell.
    TQELUndo* undo = FEditor->GetUndo();
    if ((ACmd == zocControlUndo || CommandClass(ACmd) == zoccDelete) && undo->ShallAdd()) {
      FUndo = undo;
      FStamp = undo->GetChangeStamp();
    } else if (TQELEditor::ChangesDocument(ACmd)) {
      FEditor->SetModified(true);
    }
    if (ACmd != zocNone && !TQELEditor::IsVerticalMove(ACmd)) FEditor->EndVerticalMoves();
    FEditor->BeforeCommand();
  }
  ~EditorFrameGuard()
  {
    if (FUndo && FUndo->GetChangeStamp() != FStamp) FEditor->SetModified(true);
    try {
      FEditor->AfterCommand();
    } catch (...) {
    }
  }
  EditorFrameGuard(const EditorFrameGuard&) = delete;
  EditorFrameGuard& operator=(const EditorFrameGuard&) = delete;

 private:
  TQELEditor* FEditor;
  TQELUndo* FUndo = nullptr;  // watched when the command may change nothing
  int64_t FStamp = 0;
};

// A place a command names for the caret or a selection lies in the focus
// document; one in the body while the focus is elsewhere (the find
// dialog's match while the caret stands in a note) gives the body the
// focus first, so that no document's caret or selection ever points into
// another's text. False for a place neither holds.
bool EditorFocusPlace(TQELEditor* AEditor, const TQELLogPara* APara)
{
  TQELLogParas* root = APara ? qeldoc::RootParasOf(APara) : nullptr;
  if (!root) return false;
  if (root == AEditor->GetFocusDoc()->GetLogParas()) return true;
  if (root != AEditor->GetMainDoc()->GetLogParas()) return false;
  AEditor->SetFocusDoc(AEditor->GetMainDoc());
  return true;
}

bool EditorIsPictureBitmap(TQELGraphicObj* AGraphic)
{
  auto* pict = dynamic_cast<TQELGraphicPicture*>(AGraphic);
  return pict && pict->Type_() == agtPicture && pict->GetPicture() && pict->GetPicture()->IsBitmap();
}

}  // namespace

// ---- The frame ---------------------------------------------------------------------

void TQELEditor::BeforeCommand()
{
  if (FActiveCommandCount == 0) {
    FListsBefore = FMainDoc->GetNumberings() ? FMainDoc->GetNumberings()->Count() : 0;
    FStylesBefore = FMainDoc->GetStyles() ? FMainDoc->GetStyles()->Count() : 0;
    FUndoRecordsBefore = FUndo->GetUndoData()->Count();
    FUndoClearsBefore = FUndo->GetClearStamp();
    FNoteLinksBefore = TQELUndo::NoteLinks(FMainDoc);
  }
  ++FActiveCommandCount;
  FCurrCmdIsMouseMove = false;
  FUndo->BeginUndo();
}

void TQELEditor::AfterCommand()
{
  FUndo->NoteCaretAfter(FFocusDoc->GetCaretPos());
  // Undo of a command that added list definitions or styles (a list
  // begun, a paste, a paragraph made in a list) takes back those nothing
  // uses any more.
  if (FActiveCommandCount == 1) {
    const TQELNumberings* lists = FMainDoc->GetNumberings();
    const TQELStyles* styles = FMainDoc->GetStyles();
    if ((lists && lists->Count() > FListsBefore) || (styles && styles->Count() > FStylesBefore))
      FUndo->AddListsBefore(FMainDoc, FUndoRecordsBefore, FListsBefore, FStylesBefore);
    // A command that changed the text of the notes leaves each note's text
    // running from its mark's paragraph up to the next note's, as an undo
    // does: a paragraph made at the end of a note's text is the note's.
    // Its undo gives every note the paragraph it began at again. A command
    // that ended the history (Accept or Reject All, Replace All) leaves no
    // record to tell: the notes are linked again all the same, before
    // anything saves them.
    if (FUndo->GetClearStamp() != FUndoClearsBefore) {
      FUndo->RelinkNotes(FMainDoc);
    } else {
      for (TQELLogDocEditor* notes : {FMainDoc->GetFootnotes(), FMainDoc->GetEndnotes()})
        if (notes && FUndo->ChangedFrom(FUndoRecordsBefore, notes)) {
          FUndo->AddNoteLinksBefore(FMainDoc, FUndoRecordsBefore, std::move(FNoteLinksBefore));
          FUndo->RelinkNotes(FMainDoc);
          break;
        }
    }
    FNoteLinksBefore.clear();
  }
  FUndo->EndUndo();
  if (FActiveCommandCount > 0) --FActiveCommandCount;
  if (FActiveCommandCount == 0 && FPendingUpdateUI) UpdateUI();
}

void TQELEditor::UpdateUI()
{
  if (FActiveCommandCount != 0) {
    FPendingUpdateUI = true;
    return;
  }
  FPendingUpdateUI = false;
  FPaintDoc->CalcArea();
  if (FMainDoc->GetDirty()) PaginateAll();
  CalcPagesScroll();
  PaintPages(true);
  // The caret follows its row's new layout, also while a graphic is
  // being edited (a picture just put in at the caret widens the row).
  if (!FCurrCmdIsMouseMove) CaretPosChanged();
  if (FMouseResponder != FDefMouseResponder.get() && FUpdateGr) {
    FUpdateGr = false;
    FMouseResponder->Update();
    if (FPaintScreenEvent) FPaintScreenEvent(nullptr);
  }
  if (FPendingCommand != zocNone) {
    const TQELCommand cmd = FPendingCommand;
    FPendingCommand = zocNone;
    CommandUI(cmd);
  }
  if (FCaretPosEvent) {
    FCaretPosEvent(this);
    FLastCaretPos->Assign(static_cast<const TQELLogPos*>(FFocusDoc->GetCaretPos()));
  }
  // A listener may remove itself (or add another) while it is told.
  for (size_t i = 0; i < FCommandListeners.size(); ++i) {
    TQELExternalCommandEvent ev = FCommandListeners[i].Event;
    if (!ev) continue;
    bool result = false;
    ev(this, zocFormat, result);
  }
}

void TQELEditor::Invalidate()
{
  FMainDoc->SetDirty(true);
  FMainDoc->SetRepaint(true);
  UpdateUI();
}

void TQELEditor::RepaintUI() { PaintPages(true); }

void TQELEditor::DoUndo()
{
  // Putting paragraphs back makes them afresh, and a container that numbers
  // what it makes (a list was begun there) starts lists for them before
  // they take their former properties: an undo leaves no list or style
  // of its own that nothing uses.
  const int32_t lists = FMainDoc->GetNumberings() ? FMainDoc->GetNumberings()->Count() : 0;
  const int32_t styles = FMainDoc->GetStyles() ? FMainDoc->GetStyles()->Count() : 0;
  FUndo->Undo();
  FMainDoc->DropStylesUnusedFrom(styles);
  FMainDoc->DropListsUnusedFrom(lists);
  // An undo that took away the text of a sub-document the caret stood in
  // (a note just added) gives the focus back to the main document, its
  // caret where the undo left it.
  if (FFocusDoc != FMainDoc && !FFocusDoc->GetCaretPos()->FPara) {
    TQELLogPos at;
    at.Assign(static_cast<const TQELLogPos*>(FMainDoc->GetCaretPos()));
    FUndo->SetRecordUndo(true);
    try {
      SetFocusDoc(FMainDoc);
      if (at.FPara) FMainDoc->CmdMove(zocMovePos, &at);
    } catch (...) {
      FUndo->SetRecordUndo(false);
      throw;
    }
    FUndo->SetRecordUndo(false);
  }
  CheckSelGraphic();
  FMainDoc->SetRepaint(true);
  FMainDoc->SetDirty(true);
}

void TQELEditor::PlayMacro()
{
  if (FMacro->GetRecording()) return;
  const int32_t n = FMacro->Count();
  for (int32_t i = 0; i < n && i < FMacro->Count(); ++i) {
    TQELMacroCmd* item = FMacro->GetItems(i);
    if (item->Type_() == amitChar)
      KeyPress(static_cast<TQELMacroCmdChar*>(item)->FChar);
    else
      CommandUI(item->FCmd);
  }
}

void TQELEditor::BeforeCommandFormat(TQELCommand ACmd)
{
  if (ACmd == zocControlUndo) return;
  TQELSelections* sels = FFocusDoc->GetSelections();
  if (sels->HasSelection())
    FUndo->Add(zocSelectSelection, static_cast<const TQELLogSelection*>(sels->Last()));
  else
    FUndo->Add(zocSelectSelection, static_cast<const TQELLogPos*>(FFocusDoc->GetCaretPos()));
  // The record names the command that undoes the list change.
  TQELCommand rec = ACmd;
  if (ACmd == zocFormatParaBullet || ACmd == zocFormatParaNumbering || ACmd == zocFormatParaMultilevel)
    rec = zocFormatRemoveBulletNumbering;
  else if (ACmd == zocFormatRemoveBulletNumbering)
    rec = zocFormatParaBulletNumbering;
  FUndo->Add(rec);
}

bool TQELEditor::EditFormats(const std::function<bool()>& AEdit)
{
  if (FIsUpdating || !AEdit) return false;
  EditorFrameGuard frame(this, zocNone);
  ClearGrEditor();
  const int32_t mark = FUndo->GetUndoData()->Count();
  BeforeCommandFormat(zocFormat);
  bool changed = false;
  try {
    changed = AEdit();
  } catch (...) {
    FUndo->DeleteFrom(mark);
    throw;
  }
  if (changed) {
    SetModified(true);
    FFocusDoc->SetDirty(true);
    FMainDoc->SetDirty(true);
    FMainDoc->SetRepaint(true);
  } else {
    FUndo->DeleteFrom(mark);
  }
  UpdateUI();
  return changed;
}

void TQELEditor::InsertAtCaret(TQELLogDocEditor* ADoc, const std::function<void()>& AInsert)
{
  TQELCaretLogPhyPosition* caret = ADoc->GetCaretPos();
  TQELLogPara* para = caret->FPara;
  // Records name places of the recorder's target document.
  if (!para || !FUndo->ShallAdd() || ADoc != FUndo->GetFocusDoc()) {
    AInsert();
    return;
  }
  // What is put in goes where the builders place it: after an atom (a tab,
  // a break, a note mark) that stands at the caret.
  const int32_t at = ::PlacedCharPos(para, caret->FCharPos), length = para->EndOfParaPos();
  TQELFootnotesList* const notes[2] = {ADoc->GetFootnotesList(), ADoc->GetEndnotesList()};
  const int32_t noteCounts[2] = {notes[0] ? notes[0]->Count() : 0, notes[1] ? notes[1]->Count() : 0};
  auto floating = [para] { return para->GetGraphics() ? para->GetGraphics()->Count() : 0; };
  const int32_t floatingBefore = floating();
  FUndo->Add(zocMovePos, static_cast<const TQELLogPos*>(caret));
  // What is put in takes its format from the runs around it, and taking
  // it out again hands its format on to what stays (under tracking, with
  // a change of format): the replay gives the paragraph's runs their own
  // sets back once it took the insertion out.
  FUndo->Add(zocFormatCHPX);
  const int64_t stamp = FUndo->GetChangeStamp();
  AInsert();
  if (FUndo->GetChangeStamp() != stamp) return;
  // A floating object (a picture beside the text, a text box) joins the
  // paragraph's objects, outside its text (the newest goes first on undo).
  for (int32_t i = floatingBefore; i < floating(); ++i) FUndo->AddGraphic(zocInsertAtCaret, para, i);
  // A note made goes after its mark (the replay goes backwards).
  for (int k = 0; k < 2; ++k)
    if (notes[k] && notes[k]->Count() == noteCounts[k] + 1 && notes[k]->FLastAdded)
      FUndo->AddNote(ADoc, notes[k]->IndexOf(notes[k]->FLastAdded), k == 1);
  const int32_t added = para->EndOfParaPos() - length;
  if (added > 0) {
    TQELLogPos from, to;
    from.Assign(para, at);
    to.Assign(para, at + added);
    FUndo->Add(zocDelSelection, &from, &to);
  }
}

void TQELEditor::CheckSelGraphic()
{
  TQELSelections* sels = FFocusDoc->GetSelections();
  TQELGraphicObj* g = sels->IsGraphic();
  if (!g || sels->Count() == 0) return;
  TQELLogPara* para = sels->First()->GetFirst()->FPara;
  if (para && FFocusDoc->GetPages() && FFocusDoc->GetPages()->FindPage(para)) CreateGrEditor(g, false);
}

// ---- Changes ---------------------------------------------------------------------------

bool TQELEditor::ChangesDocument(TQELCommand ACmd)
{
  switch (CommandClass(ACmd)) {
    case zoccFormat:
    case zoccDelete:
    case zoccInsert:
    case zoccTable:
    case zoccLayout:
    case zoccGraphic:
    case zoccSetting: return true;
    case zoccFindReplace: return ACmd == zocReplaceSelection || ACmd == zocReplaceFromPos || ACmd == zocReplaceNext;
    case zoccClipboard: return ACmd != zocClipboardCopy;
    case zoccRevision:
      return ACmd == zocRevisionTrackChanges || ACmd == zocRevisionAccept || ACmd == zocRevisionReject ||
             ACmd == zocRevisionAcceptAll || ACmd == zocRevisionRejectAll;
    case zoccControl:
      switch (ACmd) {
        case zocControlUndo:
        case zocControlNewPara:
        case zocControlLineBreak:
        case zocControlPageBreak:
        case zocControlSectionBreak:
        case zocControlTab:
        case zocControlShiftTab:
        case zocControlBullet:
        case zocControlNumbering:
        case zocControlUpdateFields: return true;
        default: return false;
      }
    default: return false;
  }
}

// ---- CommandUI with a bare command ---------------------------------------------------------

void TQELEditor::CommandUI(TQELCommand ACmd)
{
  if (FIsUpdating) return;
  EditorFrameGuard frame(this, ACmd);
  if (ACmd != zocControlMacroRecord && ACmd != zocControlMacroPlay) FMacro->Add(ACmd);
  if (ACmd == zocDelAtCaret && IsEditingGraphic()) {
    TQELGraphicObj* g = SelectedGraphic();
    if (g && dynamic_cast<TQELLogPara*>(g->FOwner)) {
      DeleteGraphic(g);
      UpdateUI();
      return;
    }
  }
  if (ACmd != zocExternalEditGraphic) ClearGrEditor();
  if (ACmd == zocNone) return;
  DispatchCommand(ACmd);
  UpdateUI();
}

void TQELEditor::DispatchCommand(TQELCommand ACmd)
{
  switch (CommandClass(ACmd)) {
    case zoccExternal:
      if (FExtCmdEvent) DoExternal(ACmd);
      break;
    case zoccControl: DoControl(ACmd); break;
    case zoccMove: {
      const bool vertical = IsVerticalMove(ACmd);
      FMainDoc->SetRepaint(FFocusDoc->GetSelections()->HasSelection());
      if (vertical) KeepCaretX();
      const TQELLogPara* fromPara = FFocusDoc->GetCaretPos()->FPara;
      const int32_t fromRow = fromPara ? FFocusDoc->GetCaretPos()->FindRow(FFocusDoc->GetCaretPos()->FCharPos) : -1;
      TQELLogPhyPosition* measured = FCaretRow->GetPos();
      int32_t oldCol = -1;
      if (measured && measured->FPara && measured->FRowIndex >= 0 && measured->GetRow()) oldCol = measured->GetRow()->FCol;
      FFocusDoc->CmdMove(ACmd);
      TQELCaretLogPhyPosition* caret = FFocusDoc->GetCaretPos();
      TQELPhyRow* newRow = nullptr;
      if (caret->FPara && caret->Rows() && caret->Rows()->Count() > 0) {
        const int32_t ri = caret->FindRow(caret->FCharPos);
        if (ri >= 0) newRow = caret->Rows()->GetItems(ri);
      }
      if (newRow && oldCol >= 0 && newRow->FCol >= 0 && newRow->FCol != oldCol) FCaretRow->SaveX(newRow->FColX);
      if (vertical) AimCaretAtX(fromPara, fromRow);
      break;
    }
    case zoccFormat:
      BeforeCommandFormat(ACmd);
      FFocusDoc->CmdFormat(ACmd);
      break;
    case zoccClipboard: Paste(FUndo.get(), FFocusDoc, ACmd, acfNone); break;
    case zoccSelect:
      if (IsVerticalMove(ACmd)) {
        KeepCaretX();
        TQELCaretLogPhyPosition* caret = FFocusDoc->GetCaretPos();
        const TQELLogPara* fromPara = caret->FPara;
        const int32_t fromRow = fromPara ? caret->FindRow(caret->FCharPos) : -1;
        FFocusDoc->CmdSelect(ACmd);
        AimCaretAtX(fromPara, fromRow);
      } else {
        FFocusDoc->CmdSelect(ACmd);
      }
      FMainDoc->SetRepaint(FMainDoc->GetRepaint() || FFocusDoc->GetSelections()->HasSelection());
      CheckSelGraphic();
      break;
    case zoccDelete: {
      // Backspace at a list item's start takes it out of the list.
      TQELCaretLogPhyPosition* caret = FFocusDoc->GetCaretPos();
      if (ACmd == zocDelCharLeft && caret->FPara && caret->FCharPos == 1 &&
          !FFocusDoc->GetSelections()->HasSelection() && caret->FPara->GetPAPX() &&
          caret->FPara->GetPAPX()->GetNumbering())
        FUndo->AddParaProps(ACmd, caret->FPara);
      FFocusDoc->CmdDelete(ACmd);
      FMainDoc->SetRepaint(true);
      break;
    }
    case zoccInsert:
      // Notes go into the body's text only (not into a note, a header or
      // a text box).
      if ((ACmd == zocInsertFootnote || ACmd == zocInsertEndnote) && FFocusDoc != FMainDoc) break;
      if (ACmd == zocInsertFootnote) {
        InsertAtCaret(FMainDoc, [this] { FMainDoc->CmdInsert(zocInsertFootnote); });
        TQELLogDocEditor* notes = FMainDoc->GetFootnotes();
        if (!notes) break;
        SetFocusDoc(notes);
        TQELFootnotesList* list = FMainDoc->GetFootnotesList();
        TQELLogPara* para = list && list->FLastAdded ? list->FLastAdded->FFNotePara : nullptr;
        if (para) {
          // The note's text goes after its number and the space after it.
          TQELLogPos pos;
          pos.Assign(para, para->EndOfParaPos());
          FFocusDoc->CmdMove(zocMovePos, &pos);
        }
      } else {
        InsertAtCaret(FFocusDoc, [this, ACmd] { FFocusDoc->CmdInsert(ACmd); });
      }
      break;
    case zoccTable: {
      TQELCaretLogPhyPosition* caret = FFocusDoc->GetCaretPos();
      if (!caret->FPara || !caret->FPara->Cell()) break;
      TQELTable* table = caret->FPara->Cell()->Table();
      const std::vector<const TQELTableRow*> rows = RowsOf(table);
      FFocusDoc->CmdTable(ACmd);
      TQELCaretLogPhyPosition* after = FFocusDoc->GetCaretPos();
      if (ACmd == zocTableInsertRowsAbove || ACmd == zocTableInsertRowsBelow)
        RecordAddedRows(FUndo.get(), table, rows);
      else if (after->FPara && after->FPara->Cell())
        FUndo->Add(ACmd, after->FPara->Cell());
      FFocusDoc->SetDirty(true);
      break;
    }
    case zoccRevision:
      FFocusDoc->CmdRevision(ACmd);
      FMainDoc->SetRepaint(true);
      break;
    default: break;  // these classes take arguments
  }
}

bool TQELEditor::IsVerticalMove(TQELCommand ACmd)
{
  switch (ACmd) {
    case zocMoveLineUp:
    case zocMoveLineDown:
    case zocMovePgUp:
    case zocMovePgDown:
    case zocSelectLineUp:
    case zocSelectLineDown:
    case zocSelectPgUp:
    case zocSelectPgDown: return true;
    default: return false;
  }
}

void TQELEditor::KeepCaretX()
{
  TQELCaretLogPhyPosition* caret = FFocusDoc->GetCaretPos();
  if (FDoRestoreX && caret->FPara == FXRunPara && caret->FCharPos == FXRunCharPos) return;
  FDoRestoreX = false;
  if (!caret->FPara) return;
  FCaretRow->RowChanged(caret);
  FCaretRow->SaveX();
  FDoRestoreX = true;
}

void TQELEditor::AimCaretAtX(const TQELLogPara* AFromPara, int32_t AFromRow)
{
  TQELCaretLogPhyPosition* caret = FFocusDoc->GetCaretPos();
  if (!FDoRestoreX || !caret->FPara) return;
  FCaretRow->RowChanged(caret);
  // A move that found no other row (the first or last line) keeps its place.
  const bool otherRow = caret->FPara != AFromPara || caret->FRowIndex != AFromRow;
  if (otherRow && caret->FRowIndex >= 0) {
    FCaretRow->RestoreX();
    // The caret's run follows its new place.
    caret->FCharRun = caret->GetCharRun();
    TQELSelections* sels = FFocusDoc->GetSelections();
    if (sels->HasSelection()) {
      // The end of the selection that the move took along goes with it.
      TQELLogSelection* last = sels->Last();
      if (caret->GreaterEqual(last->GetLast()))
        last->GetLast()->Assign(static_cast<const TQELLogPos*>(caret));
      else
        last->GetFirst()->Assign(static_cast<const TQELLogPos*>(caret));
    }
    FCaretRow->RowChanged(caret);
  }
  FXRunPara = caret->FPara;
  FXRunCharPos = caret->FCharPos;
}

void TQELEditor::DoExternal(TQELCommand ACmd)
{
  bool result = false;
  switch (ACmd) {
    case zocExternalFindNext: {
      TQELFindReplaceText* find = FFocusDoc->GetFindReplace();
      if (!find || find->GetCurrFind().empty()) {
        FExtCmdEvent(this, zocExternalFind, result);
      } else if (find->FindNext()) {
        CommandUI(zocSelectSelection, static_cast<const TQELLogSelection*>(find->GetCurrSel()));
      } else {
        FExtCmdEvent(this, zocExternalFindNotFound, result);
      }
      break;
    }
    case zocExternalSpellCheckWords: {
      // The frame closes at once so that every step below paints; a frame
      // is opened again at the end for CommandUI to close.
      AfterCommand();
      struct Reopen {
        TQELEditor* Ed;
        ~Reopen() { Ed->BeforeCommand(); }
      } reopen{this};
      if (!FSpellChecker->GetSSImpl()->GetReady() && !FSpellChecker->GetSSImpl()->Initiate(u"")) break;
      TQELSelections* sels = FFocusDoc->GetSelections();
      if (sels->Count() == 0 || !sels->Last()->Valid()) {
        sels->Clear();
        sels->AddCaret();
      }
      result = true;
      while (result && sels->Count() > 0) {
        TQELLogSelection* sel = sels->Last();
        const TQELLogPos first(*sel->GetFirst()), last(*sel->GetLast());
        if (!sel->MoveWordNext()) break;
        // A selection that didn't move on would be asked about for ever.
        if (sel->GetFirst()->FPara == first.FPara && sel->GetFirst()->FCharPos == first.FCharPos &&
            sel->GetLast()->FPara == last.FPara && sel->GetLast()->FCharPos == last.FCharPos)
          break;
        if (!FSpellChecker->Check(sel->GetPlainText())) FExtCmdEvent(this, zocExternalSpellCheckWords, result);
        if (sels->Count() == 0) break;
        FFocusDoc->GetCaretPos()->Assign(static_cast<const TQELLogPos*>(sels->Last()->GetFirst()));
        FMainDoc->SetRepaint(true);
        UpdateUI();
      }
      break;
    }
    case zocExternalEditGraphic: {
      TQELGraphicObj* g = SelectedGraphic();
      if (!g) break;
      const TQELGrObjWrap before = g->FWrap;
      FExtCmdEvent(this, zocExternalEditGraphic, result);
      if (!result) break;
      FUpdateGr = true;
      TQELCaretLogPhyPosition* caret = FFocusDoc->GetCaretPos();
      if (before != agowInLine && g->FWrap == agowInLine) {
        auto* para = dynamic_cast<TQELLogPara*>(g->FOwner);
        if (para && caret->FPara) {
          std::unique_ptr<TQELGraphicObj> taken = para->SnatchGraphic(g);
          if (taken) caret->InsertGraphic(std::move(taken));
        }
      } else if (before == agowInLine && g->FWrap != agowInLine) {
        auto* run = dynamic_cast<TQELCharRunGraphic*>(g->FOwner);
        if (run && run->GetParent() && caret->FPara) {
          std::unique_ptr<TQELGraphicObj> taken = run->ReleaseGraphic();
          run->GetParent()->SnatchGraphic(g);
          if (taken) caret->FPara->AddGraphic(std::move(taken));
        }
      }
      FMainDoc->SetDirty(true);
      break;
    }
    default: FExtCmdEvent(this, ACmd, result); break;
  }
}

void TQELEditor::DoControl(TQELCommand ACmd)
{
  switch (ACmd) {
    case zocControlEscape: break;
    case zocControlUndo:
      DoUndo();
      UpdateUI();
      break;
    case zocControlNewDoc:
      // The history of the document replaced would undo into the new one,
      // and its records hold runs that name the old notes: it goes first,
      // as when a file is read, and the focus returns to the main text.
      ClearGrEditor();
      if (FFocusDoc != FMainDoc) SetFocusDoc(FMainDoc);
      FUndo->Clear();
      FMainDoc->NewDoc();
      FLastCaretPos->Clear();
      FModified = false;
      FMainDoc->SetDirty(true);
      FMainDoc->SetRepaint(true);
      break;
    case zocControlNewPara: {
      // Undo gives back the paragraph as it was: one paragraph again when
      // Return split it, its list level when Return changed that.
      if (FFocusDoc->GetSelections()->HasSelection()) FFocusDoc->CmdDelete(zocDelSelection);
      TQELLogPara* para = FFocusDoc->GetCaretPos()->FPara;
      TQELLogParas* list = para ? dynamic_cast<TQELLogParas*>(para->GetParas()) : nullptr;
      const int32_t before = list ? list->Count() : 0;
      // Return at the start of a table that opens its container adds the
      // paragraph before the table, to the table's own list.
      TQELTable* table = para && para->Cell() ? para->Cell()->Table() : nullptr;
      TQELLogParas* outer = table ? dynamic_cast<TQELLogParas*>(table->GetParas()) : nullptr;
      const int32_t outerBefore = outer ? outer->Count() : 0;
      if (para) FUndo->AddParaProps(zocControlNewPara, para);
      // The halves of a split stand where the paragraph stood and after it,
      // whichever of them the caret ends in.
      const TQELParaPath split = TQELParaPath::Of(para);
      const int32_t records = FUndo->GetUndoData()->Count();
      const bool oneRun = para && !para->RunsMeetAt(FFocusDoc->GetCaretPos()->FCharPos);
      FFocusDoc->CmdControl(zocControlNewPara);
      if (list && list->Count() > before) {
        FUndo->AddNewPara(split, oneRun);
      } else if (outer && outer->Count() > outerBefore) {
        // The caret's moves over the new paragraph are no places to go
        // back to: its undo takes the paragraph away first.
        FUndo->DeleteCaretRecordsFrom(records);
        FUndo->Add(zocControlNewPara);
      }
      break;
    }
    case zocControlBullet:
    case zocControlNumbering:
      // The paragraph starts a list: undo takes it out again.
      if (TQELLogPara* para = FFocusDoc->GetCaretPos()->FPara) FUndo->AddParaProps(ACmd, para);
      FFocusDoc->CmdControl(ACmd);
      break;
    case zocControlTab: {
      // Tab in a table's last cell adds a row: undo takes it away again.
      TQELLogPara* para = FFocusDoc->GetCaretPos()->FPara;
      TQELTable* table = para && para->Cell() ? para->Cell()->Table() : nullptr;
      const std::vector<const TQELTableRow*> rows = RowsOf(table);
      FFocusDoc->CmdControl(ACmd);
      RecordAddedRows(FUndo.get(), table, rows);
      break;
    }
    case zocControlShiftTab: {
      // Shift+Tab may take a list item a level up: undo puts it back.
      TQELLogPara* para = FFocusDoc->GetCaretPos()->FPara;
      if (para && !para->Cell() && para->GetPAPX() && para->GetPAPX()->GetNumbering())
        FUndo->AddParaProps(zocControlShiftTab, para);
      FFocusDoc->CmdControl(ACmd);
      break;
    }
    case zocControlPageBreak: InsertPageBreak(); break;
    case zocControlLayoutPrint:
    case zocControlLayoutWeb:
      if (FMainDoc->GetDOP()) FMainDoc->GetDOP()->FWebLayout = ACmd == zocControlLayoutWeb;
      FMainDoc->SetDirty(true);
      FMainDoc->SetRepaint(true);
      break;
    case zocControlMacroRecord: FMacro->SetRecording(!FMacro->GetRecording()); break;
    case zocControlMacroPlay: PlayMacro(); break;
    case zocControlSpellSheckAll: {
      TQELSSDictionaries* dicts = FSpellChecker->GetSSImpl()->GetDictionaries();
      if (dicts->Count() == 0) dicts->AddAll(FSysOptions ? FSysOptions->GetSpellCheckerDictPath() : u"");
      if (!FSpellChecker->BeginCheck(FSysOptions ? FSysOptions->GetSpellSelectedLanguage() : u""))
        throw QELException(u"Spell checker not ready. Please check dictionaies");
      FSpellChecker->Check(FMainDoc->GetLogParas());
      FSpellChecker->EndCheck();
      FMainDoc->SetRepaint(true);
      UpdateUI();
      break;
    }
    case zocControlSpellSheckClear:
      FMainDoc->GetLogParas()->ClearMisspelled();
      FMainDoc->SetRepaint(true);
      break;
    case zocControlEditHeader:
    case zocControlEditFooter: {
      TQELHeadersFooters* set = ACmd == zocControlEditHeader ? FMainDoc->GetHeaders() : FMainDoc->GetFooters();
      if (!set) break;
      TQELLogDocEditor* doc = set->GetDefault() ? set->GetDefault() : set->AddDefault();
      SetFocusDoc(doc);
      FMainDoc->SetDirty(true);
      FMainDoc->SetRepaint(true);
      break;
    }
    default: FFocusDoc->CmdControl(ACmd); break;
  }
}

void TQELEditor::InsertPageBreak()
{
  TQELLogDocEditor* doc = FFocusDoc;
  if (doc->GetSelections()->HasSelection()) doc->CmdDelete(zocDelSelection);
  TQELCaretLogPhyPosition* caret = doc->GetCaretPos();
  TQELLogPara* para = caret->FPara;
  auto* paras = para ? dynamic_cast<TQELLogParas*>(para->GetParas()) : nullptr;
  if (!paras) return;
  // The text after the caret goes to a paragraph of its own that opens with
  // the page break: the layout starts a new page for such a paragraph, and
  // the saved file has the break between the two texts. (A break left at
  // the end of a paragraph, with typed text joining it there, starts no
  // page.)
  const bool split = caret->FCharPos > 1;
  TQELLogPara* target = split ? paras->SplitAtPos(caret) : para;
  // A protected run at the caret is not split.
  if (!target || (split && target == para)) return;
  target->GetCharRuns()->InsertBreak(acrbtPageBreak, 0);
  paras->Validate();
  TQELLogPos at;
  at.Assign(target, 2);
  doc->CmdMove(zocMovePos, &at);
  // Undo, newest first: back after the break, delete it, then join the
  // paragraphs again from the start of the second one.
  if (split) {
    TQELLogPos start;
    start.Assign(target, 1);
    FUndo->Add(zocControlNewPara);
    FUndo->Add(zocMovePos, &start);
  }
  FUndo->Add(zocDelAtCaret);
  FUndo->Add(zocMovePos, &at);
  doc->SetDirty(true);
  FMainDoc->SetDirty(true);
  FMainDoc->SetRepaint(true);
}

void TQELEditor::KeyPress(char16_t Key)
{
  EditorFrameGuard frame(this, Key > 31 ? zocInsertCharAtCaret : zocNone);
  ClearGrEditor();
  FMacro->Add(zocInsertCharAtCaret, Key);
  if (Key > 31) {
    FFocusDoc->InsertTextUI(std::u16string(1, Key), true);
    UpdateUI();
  }
}

// ---- CommandUI with arguments ------------------------------------------------------------

void TQELEditor::CommandUI(TQELCommand ACmd, TObject* AObject)
{
  EditorFrameGuard frame(this, ACmd);
  ClearGrEditor();
  if (ACmd == zocInsertRTFStreamAtCaret) {
    if (auto* stream = dynamic_cast<TStream*>(AObject)) {
      TQELCaretLogPhyPosition* caret = FFocusDoc->GetCaretPos();
      TQELLogParas* paras =
          caret->FPara ? dynamic_cast<TQELLogParas*>(caret->FPara->GetParas()) : FFocusDoc->GetLogParas();
      // What is read goes after the container's last item: its undo takes
      // it away and gives that paragraph back as it was, as a paste's does.
      const int32_t countBefore = paras ? paras->Count() : 0;
      auto* last = countBefore > 0 ? dynamic_cast<TQELLogPara*>(paras->GetItems(countBefore - 1)) : nullptr;
      std::unique_ptr<TQELLogParas> former;
      int32_t caretAfterUndo = 1;
      if (last && FUndo->ShallAdd() && FFocusDoc == FUndo->GetFocusDoc()) {
        former = std::make_unique<TQELLogParas>(FFocusDoc->GetLogParas()->GetRootData(), nullptr);
        last->Clone(former.get());
        caretAfterUndo = caret->FPara == last ? caret->FCharPos : last->EndOfParaPos();
      }
      TQELReadRTF reader(FFocusDoc);
      reader.LoadFromStream(*stream, paras, false);
      if (former && paras->Count() > countBefore && paras->GetItems(countBefore - 1) == last)
        FUndo->AddPaste(last, paras->Count() - countBefore + 1, caretAfterUndo, std::move(former));
      FFocusDoc->SetDirty(true);
      FMainDoc->SetRepaint(true);
    }
  } else if (ACmd == zocInsertImageAtCaret || ACmd == zocInsertImageAtCaretPara) {
    InsertAtCaret(FFocusDoc, [this, ACmd, AObject] { FFocusDoc->CmdInsert(ACmd, AObject); });
  }
  UpdateUI();
}

void TQELEditor::CommandUI(TQELCommand ACmd, int32_t AVal)
{
  if (FIsUpdating) return;
  EditorFrameGuard frame(this, ACmd);
  ClearGrEditor();
  const TQELCommandClass cls = CommandClass(ACmd);
  if (cls == zoccFormat) {
    BeforeCommandFormat(ACmd);
    FFocusDoc->CmdFormat(ACmd, AVal);
  } else {
    switch (ACmd) {
      case zocControlZoom: FGDI->FZoom = AVal; break;
      case zocClipboardPaste: Paste(FUndo.get(), FFocusDoc, ACmd, TQELClipboardFormat(AVal)); break;
      case zocGraphicInsertShapeAtMouse:
      case zocGraphicInsertTextBoxAtMouse:
        if (FMouseResponder == FDefMouseResponder.get()) {
          FCurrShapeId = uint32_t(AVal);
          FDefMouseResponder->InsertGraphic();
        }
        break;
      case zocGraphicInsertShapeAtPosPara:
        if (FFocusDoc->GetCaretPos()->FPara) InsertShape(FFocusDoc->GetCaretPos()->FPara, AVal);
        break;
      case zocLayoutColumns: FFocusDoc->GetSelections()->SetColumns(AVal); break;
      default:
        if (cls == zoccGraphic) FFocusDoc->CmdGraphic(ACmd, AVal);
        break;
    }
  }
  FMainDoc->SetDirty(true);
  FMainDoc->SetRepaint(true);
  UpdateUI();
}

void TQELEditor::CommandUI(TQELCommand ACmd, double AValue)
{
  if (FIsUpdating) return;
  EditorFrameGuard frame(this, ACmd);
  ClearGrEditor();
  switch (CommandClass(ACmd)) {
    case zoccFormat:
      BeforeCommandFormat(ACmd);
      FFocusDoc->CmdFormat(ACmd, AValue);
      break;
    case zoccGraphic: FFocusDoc->CmdGraphic(ACmd, AValue); break;
    case zoccSetting:
      FMainDoc->CmdSetting(ACmd, AValue);
      FMainDoc->SetDirty(true);
      break;
    default:
      if (ACmd == zocControlZoom && std::isfinite(AValue) && AValue > 0) {
        FGDI->FZoom = AValue;
        FMainDoc->SetRepaint(true);
        FMainDoc->SetDirty(true);
      }
      break;
  }
  UpdateUI();
}

void TQELEditor::CommandUI(TQELCommand ACmd, bool AVal)
{
  if (FIsUpdating) return;
  EditorFrameGuard frame(this, ACmd);
  ClearGrEditor();
  switch (CommandClass(ACmd)) {
    case zoccGraphic: FFocusDoc->CmdGraphic(ACmd, AVal); break;
    case zoccRevision: FFocusDoc->CmdRevision(ACmd, AVal); break;
    case zoccSetting:
      FFocusDoc->CmdSetting(ACmd, AVal);
      FMainDoc->SetDirty(true);
      break;
    default: break;  // format commands are toggled by the bare form
  }
  UpdateUI();
}

void TQELEditor::CommandUI(TQELCommand ACmd, int32_t AVal1, int32_t AVal2)
{
  if (FIsUpdating) return;
  EditorFrameGuard frame(this, ACmd);
  ClearGrEditor();
  if (ACmd == zocInsertTableAtCaret) {
    // What the insertion will do at the caret, for its undo.
    TQELCaretLogPhyPosition* caret = FFocusDoc->GetCaretPos();
    TQELTableInsertMode mode = atimBetween;
    TQELLogParas* list = caret->FPara ? dynamic_cast<TQELLogParas*>(caret->FPara->GetParas()) : nullptr;
    const int32_t itemsBefore = list ? list->Count() : 0;
    if (caret->FPara && !caret->AtStart() && !caret->AtEnd()) mode = atimSplitPara;
    TQELTableCell* before = caret->FPara ? caret->FPara->Cell() : nullptr;
    // Undo takes the table away and returns the caret to where it stood;
    // the caret's moves into the new table are not kept.
    if (FUndo->GetEnabled()) FUndo->Add(zocMovePos, static_cast<const TQELLogPos*>(caret));
    const int32_t mark = FUndo->GetUndoData()->Count();
    FFocusDoc->CmdInsert(ACmd, AVal1, AVal2);
    FUndo->DeleteCaretRecordsFrom(mark);
    TQELCaretLogPhyPosition* after = FFocusDoc->GetCaretPos();
    TQELTableCell* cell = after->FPara ? after->FPara->Cell() : nullptr;
    // Two items more without a split: a paragraph came after the table.
    if (mode == atimBetween && list && list->Count() == itemsBefore + 2) mode = atimParaAdded;
    if (cell && cell != before) FUndo->AddTableInsert(cell, mode);
  }
  UpdateUI();
}

void TQELEditor::CommandUI(TQELCommand ACmd, const TQELLogPos* ALogPos)
{
  if (FIsUpdating) return;
  EditorFrameGuard frame(this, ACmd);
  ClearGrEditor();
  if (ALogPos && ALogPos->FPara && !EditorFocusPlace(this, ALogPos->FPara)) return;
  switch (CommandClass(ACmd)) {
    case zoccMove:
      FFocusDoc->CmdMove(ACmd, ALogPos);
      FCaretRow->RowChanged(FFocusDoc->GetCaretPos());
      FCaretRow->SaveX();
      break;
    case zoccSelect: FFocusDoc->CmdSelect(ACmd, ALogPos); break;
    default: break;
  }
  UpdateUI();
}

void TQELEditor::CommandUI(TQELCommand ACmd, const TQELLogSelection* ASelection)
{
  if (FIsUpdating) return;
  EditorFrameGuard frame(this, ACmd);
  ClearGrEditor();
  if (ASelection && ASelection->GetFirst()->FPara &&
      (!EditorFocusPlace(this, ASelection->GetFirst()->FPara) ||
       qeldoc::RootParasOf(ASelection->GetLast()->FPara) != FFocusDoc->GetLogParas()))
    return;
  if (ACmd == zocSelectSelection)
    FFocusDoc->CmdSelect(ACmd, ASelection);
  else if (ACmd == zocDelSelection)
    FFocusDoc->CmdDelete(ACmd, ASelection);
  UpdateUI();
}

void TQELEditor::CommandUI(TQELCommand ACmd, const std::u16string& AString, const TQELLogPos* ALogPos)
{
  if (FIsUpdating) return;
  EditorFrameGuard frame(this, ACmd);
  ClearGrEditor();
  if (ACmd == zocInsertImageAtPos && ALogPos) {
    // The caret goes there first: the insertion is recorded at the caret.
    FFocusDoc->CmdMove(zocMovePos, ALogPos);
    InsertAtCaret(FFocusDoc, [&] { FFocusDoc->CmdInsert(zocInsertImageAtCaret, AString); });
  }
  UpdateUI();
}

void TQELEditor::CommandUI(TQELCommand ACmd, const std::u16string& AString)
{
  if (FIsUpdating) return;
  EditorFrameGuard frame(this, ACmd);
  ClearGrEditor();
  switch (ACmd) {
    case zocControlSpellSheckAll: {
      // AString names the dictionary; when it cannot be opened nothing
      // happens (no exception, unlike the bare command).
      TQELSSDictionaries* dicts = FSpellChecker->GetSSImpl()->GetDictionaries();
      if (dicts->Count() == 0) dicts->AddAll(FSysOptions ? FSysOptions->GetSpellCheckerDictPath() : u"");
      if (!FSpellChecker->BeginCheck(AString)) break;
      FSpellChecker->Check(FFocusDoc->GetLogParas());
      FSpellChecker->EndCheck();
      FMainDoc->SetRepaint(true);
      break;
    }
    case zocReplaceSelection: FFocusDoc->CmdFindReplace(ACmd, AString); break;
    case zocMoveBookmark: FFocusDoc->CmdMove(ACmd, AString); break;
    case zocFormatFontName:
      BeforeCommandFormat(ACmd);
      FFocusDoc->CmdFormat(ACmd, AString);
      break;
    case zocSelectBookmark: FFocusDoc->CmdSelect(ACmd, AString); break;
    case zocInsertAtCaret:
      FFocusDoc->CmdInsert(ACmd, AString);
      FMainDoc->SetRepaint(true);
      break;
    case zocInsertImageAtCaret:
    case zocInsertImageAtCaretPara: {
      TQELGraphicObj* g = nullptr;
      InsertAtCaret(FFocusDoc, [&] { g = FFocusDoc->CmdInsert(ACmd, AString); });
      if (auto* pict = dynamic_cast<TQELGraphicPicture*>(g)) {
        if (TQELPicture* p = pict->GetPicture()) {
          const double ppiX = FGDI->PixelsPerInchX(), ppiY = FGDI->PixelsPerInchY();
          if (ppiX > 0 && ppiY > 0) {
            pict->SetWidth(p->GetWidth() / ppiX * 72);
            pict->SetHeight(p->GetHeight() / ppiY * 72);
          }
        }
      }
      if (g) {
        ClearGrEditor();
        CreateGrEditor(g, false);
        FUpdateGr = true;
      }
      FMainDoc->SetRepaint(true);
      break;
    }
    case zocInsertHyperlink: {
      const size_t at = AString.find(char16_t(8));
      if (at != std::u16string::npos) {
        const std::u16string text = AString.substr(0, at), address = AString.substr(at + 1);
        TQELCaretLogPhyPosition* caret = FFocusDoc->GetCaretPos();
        if (!text.empty() && !address.empty() && caret->FPara) {
          TQELCHPX chpx(FFocusDoc->GetMasterCHP());
          chpx.SetColor(0x0000FF);
          chpx.SetUnderline(zocuSingle);
          InsertAtCaret(FFocusDoc, [&] { ::InsertHyperlink(caret->FPara, &chpx, address, text, caret->FCharPos); });
          FFocusDoc->SetDirty(true);
        }
      }
      FMainDoc->SetRepaint(true);
      break;
    }
    default: break;
  }
  UpdateUI();
}

// ---- Command: no frame ------------------------------------------------------------------

void TQELEditor::Command(TQELCommand ACmd) { FFocusDoc->Command(ACmd); }
void TQELEditor::Command(TQELCommand ACmd, const TQELLogPos* ALogPos) { FFocusDoc->Command(ACmd, ALogPos); }
void TQELEditor::Command(TQELCommand ACmd, const TQELLogSelection* ASelection) { FFocusDoc->Command(ACmd, ASelection); }
void TQELEditor::Command(TQELCommand ACmd, const std::u16string& AString) { FFocusDoc->Command(ACmd, AString); }
void TQELEditor::Command(TQELCommand ACmd, const std::u16string& AString, const TQELLogPos* ALogPos)
{
  FFocusDoc->Command(ACmd, AString, ALogPos);
}
void TQELEditor::Command(TQELCommand ACmd, int32_t AVal1, int32_t AVal2) { FFocusDoc->Command(ACmd, AVal1, AVal2); }
void TQELEditor::Command(TQELCommand ACmd, TObject* AObject) { FFocusDoc->Command(ACmd, AObject); }

void TQELEditor::Command(TQELCommand ACmd, int32_t AVal)
{
  if (CommandClass(ACmd) == zoccGraphic)
    FFocusDoc->CmdGraphic(ACmd, AVal);
  else
    FFocusDoc->Command(ACmd, AVal);
}

void TQELEditor::Command(TQELCommand ACmd, double AVal)
{
  switch (CommandClass(ACmd)) {
    case zoccFormat: FFocusDoc->CmdFormat(ACmd, AVal); break;
    case zoccGraphic: FFocusDoc->CmdGraphic(ACmd, AVal); break;
    case zoccSetting: FMainDoc->CmdSetting(ACmd, AVal); break;
    default: FFocusDoc->Command(ACmd, AVal); break;
  }
}

void TQELEditor::Command(TQELCommand ACmd, bool AVal)
{
  switch (CommandClass(ACmd)) {
    case zoccGraphic: FFocusDoc->CmdGraphic(ACmd, AVal); break;
    case zoccRevision: FFocusDoc->CmdRevision(ACmd, AVal); break;
    case zoccSetting: FFocusDoc->CmdSetting(ACmd, AVal); break;
    default: break;
  }
}

void TQELEditor::Command(TQELCommand ACmd, int32_t AIndex, double AVal)
{
  if (CommandClass(ACmd) == zoccTable) FFocusDoc->CmdTable(ACmd, AIndex, AVal);
}

// ---- Current values --------------------------------------------------------------------

bool TQELEditor::CmdFormatValue(TQELCommand ACmd, bool& AValue)
{
  switch (CommandClass(ACmd)) {
    case zoccFormat: return FFocusDoc->CmdFormatValue(ACmd, AValue);
    case zoccGraphic: {
      TQELGraphicObj* g = SelectedGraphic();
      if (!g) return true;
      if (ACmd == zocGraphicLockAnchor) {
        AValue = g->FLockAnchor;
        return true;
      }
      if (auto* line = dynamic_cast<TQELGraphicLine*>(g)) {
        if (ACmd == zocGraphicStroked) AValue = line->FStroked;
        return true;
      }
      return false;
    }
    case zoccSetting: AValue = FMainDoc->CmdSettingValBool(ACmd); return true;
    default: return false;
  }
}

bool TQELEditor::CmdFormatValue(TQELCommand ACmd, int32_t& AValue)
{
  AValue = 0;
  const TQELCommandClass cls = CommandClass(ACmd);
  if (cls == zoccFormat) return FFocusDoc->CmdFormatValue(ACmd, AValue);
  TQELGraphicObj* g = cls == zoccGraphic ? SelectedGraphic() : nullptr;
  if (!g) return true;
  auto* line = dynamic_cast<TQELGraphicLine*>(g);
  auto* rot = dynamic_cast<TQELGraphicRotate*>(g);
  auto* pict = dynamic_cast<TQELGraphicPicture*>(g);
  switch (ACmd) {
    case zocGraphicWrap: AValue = g->FWrap; break;
    case zocGraphicHorizPosType: AValue = g->FHorizPosType; break;
    case zocGraphicVertPosType: AValue = g->FVertPosType; break;
    case zocGraphicWidthType: AValue = g->FPercentWidth > 0 ? 1 : 0; break;
    case zocGraphicHeightType: AValue = g->FPercentHeight > 0 ? 1 : 0; break;
    case zocGraphicHorizPos: AValue = g->FHorizPos; break;
    case zocGraphicHorizPosRelative: AValue = g->FHorizPosRel; break;
    case zocGraphicVertPos: AValue = g->FVertPos; break;
    case zocGraphicVertPosRelative: AValue = g->FVertPosRel; break;
    case zocGraphicWidthRelative: AValue = g->FWidthRel; break;
    case zocGraphicHeightRelative: AValue = g->FHeightRel; break;
    case zocGraphicStrokeColor:
      if (line) AValue = int32_t(line->FStrokeColor);
      break;
    case zocGraphicCompoundLine:
      if (line) AValue = line->FLineStyle;
      break;
    case zocGraphicLineDashStyle:
      if (line) AValue = line->FLineDashStyle;
      break;
    case zocGraphicFillColor:
      if (rot) AValue = int32_t(rot->FFillColor);
      break;
    case zocGraphicPictOrigWidth:
      if (pict && pict->GetPicture()) AValue = pict->GetPicture()->GetWidth();
      break;
    case zocGraphicPictOrigHeight:
      if (pict && pict->GetPicture()) AValue = pict->GetPicture()->GetHeight();
      break;
    case zocGraphicTextBoxVertAlign:
      if (rot && rot->GetTextBox()) AValue = rot->GetTextBox()->FVertAlign;
      break;
    default: break;
  }
  return true;
}

bool TQELEditor::CmdFormatValue(TQELCommand ACmd, double& AValue)
{
  AValue = 0;
  const TQELCommandClass cls = CommandClass(ACmd);
  if (cls == zoccFormat) return FFocusDoc->CmdFormatValue(ACmd, AValue);
  if (cls == zoccSetting) {
    AValue = FMainDoc->CmdSettingValFloat(ACmd);
    return true;
  }
  TQELGraphicObj* g = cls == zoccGraphic ? SelectedGraphic() : nullptr;
  if (!g) return true;
  auto* line = dynamic_cast<TQELGraphicLine*>(g);
  auto* rot = dynamic_cast<TQELGraphicRotate*>(g);
  TQELGrTextBox* box = rot ? rot->GetTextBox() : nullptr;
  auto* pict = EditorIsPictureBitmap(g) ? static_cast<TQELGraphicPicture*>(g) : nullptr;
  switch (ACmd) {
    case zocGraphicWidth: AValue = g->GetWidth(); break;
    case zocGraphicHeight: AValue = g->GetHeight(); break;
    case zocGraphiOuterMargLeft: AValue = g->FOMargLeft; break;
    case zocGraphiOuterMargTop: AValue = g->FOMargTop; break;
    case zocGraphiOuterMargRight: AValue = g->FOMargRight; break;
    case zocGraphiOuterMargBottom: AValue = g->FOMargBottom; break;
    case zocGraphicPercentLeft: AValue = g->FPercentLeft; break;
    case zocGraphicPercentTop: AValue = g->FPercentTop; break;
    case zocGraphicPercentWidth: AValue = g->FPercentWidth; break;
    case zocGraphicPercentHeight: AValue = g->FPercentHeight; break;
    case zocGraphicLeft:
      if (line) AValue = g->FPosLeft;
      break;
    case zocGraphicTop:
      if (line) AValue = g->FPosTop;
      break;
    case zocGraphicStrokeWeight:
      if (line) AValue = line->FStrokeWeight;
      break;
    case zocGraphicRotate:
      if (rot) AValue = rot->GetAngle();
      break;
    case zocGraphicFillAlpha:
      if (rot) AValue = rot->FFillAlpha;
      break;
    case zocGraphicTextBoxMargLeft:
      if (box) AValue = box->FMargLeft;
      break;
    case zocGraphicTextBoxMargTop:
      if (box) AValue = box->FMargTop;
      break;
    case zocGraphicTextBoxMargRight:
      if (box) AValue = box->FMargRight;
      break;
    case zocGraphicTextBoxMargBottom:
      if (box) AValue = box->FMargBottom;
      break;
    case zocGraphicCropLeft:
      if (pict) AValue = pict->FCropLeft;
      break;
    case zocGraphicCropTop:
      if (pict) AValue = pict->FCropTop;
      break;
    case zocGraphicCropRight:
      if (pict) AValue = pict->FCropRight;
      break;
    case zocGraphicCropBottom:
      if (pict) AValue = pict->FCropBottom;
      break;
    case zocGraphicPictAlpha:
      if (pict) AValue = pict->GetAlpha();
      break;
    case zocGraphicPictBrightness:
      if (pict) AValue = pict->GetBrightness();
      break;
    case zocGraphicPictContrast:
      if (pict) AValue = pict->GetContrast();
      break;
    case zocGraphicPictSaturation:
      if (pict) AValue = pict->GetSaturation();
      break;
    case zocGraphicPictRed:
      if (pict) AValue = pict->GetRed();
      break;
    case zocGraphicPictGreen:
      if (pict) AValue = pict->GetGreen();
      break;
    case zocGraphicPictBlue:
      if (pict) AValue = pict->GetBlue();
      break;
    default: break;
  }
  return true;
}

bool TQELEditor::CmdFormatValue(TQELCommand ACmd, std::u16string& AValue)
{
  AValue.clear();
  if (CommandClass(ACmd) == zoccFormat) return FFocusDoc->CmdFormatValue(ACmd, AValue);
  return true;
}

void TQELEditor::CommandUILive(TQELCommand ACmd, double AVal)
{
  if (CommandClass(ACmd) != zoccGraphic) return;
  TQELGraphicObj* g = SelectedGraphic();
  if (EditorIsPictureBitmap(g)) {
    auto* pict = static_cast<TQELGraphicPicture*>(g);
    const float v = float(AVal);
    switch (ACmd) {
      case zocGraphicPictAlpha: pict->SetAlpha(v); break;
      case zocGraphicPictBrightness: pict->SetBrightness(v); break;
      case zocGraphicPictContrast: pict->SetContrast(v); break;
      case zocGraphicPictSaturation: pict->SetSaturation(v); break;
      case zocGraphicPictRed: pict->SetRed(v); break;
      case zocGraphicPictGreen: pict->SetGreen(v); break;
      case zocGraphicPictBlue: pict->SetBlue(v); break;
      case zocGraphicPictGrayscale: pict->FGrayscale = AVal == 1; break;
      default: break;
    }
  }
  if (FPaintScreenEvent) FPaintScreenEvent(nullptr);
}

bool TQELEditor::GetSelGrHorizVertPosList(double (&)[8], double (&AVertList)[8])
{
  // The horizontal list stays as the caller passed it. The vertical one is
  // filled only when the graphic's painted position lies on a page of the
  // main document and inside its text.
  TQELGraphicEditor* editor = GetGrEditor();
  if (!IsEditingGraphic() || !editor) return false;
  TQELGraphicObj* graphic = editor->GetGraphic();
  TQELPhyPages* pages = FMainDoc ? FMainDoc->GetPages() : nullptr;
  if (!graphic || !pages || pages->Count() == 0 || !FGDI) return true;
  const double x = std::round(graphic->FPixAbsX), y = std::round(graphic->FPixAbsY);
  TQELPhyPage* page = pages->FindPage(x, y);
  TQELLogPhyPosition pos;
  if (!page || !XYToLogPos(FMainDoc, page, x, y, &pos) || !pos.FPara) return true;
  const int32_t ppiY = FGDI->PixelsPerInchY();
  if (ppiY <= 0) return true;
  // The graphic's top below APixelY, in points.
  auto below = [&](double APixelY) { return (graphic->FPixAbsY - APixelY) * 72.0 / ppiY; };
  // The top of a paragraph's first row on the page.
  auto paraTop = [&](const TQELLogPara* APara) {
    const TQELPhyRows* rows = APara->GetRows();
    const double rowTop = rows && rows->Count() > 0 ? double(rows->GetItems(0)->GetY1()) : 0.0;
    return rowTop + page->FAbsCY1;
  };
  const double fromPage = below(page->FAbsY1);
  double fromPara = 0;
  auto* ownPara = dynamic_cast<TQELLogPara*>(graphic->FOwner);  // floating graphics hang on a paragraph
  if (graphic->FVertPosRel == agovprParagraph)
    fromPara = ownPara ? below(paraTop(ownPara)) : 0.0;  // in line: no distance
  else
    fromPara = below(paraTop(pos.FPara));
  AVertList[0] = AVertList[1] = fromPage;
  AVertList[2] = AVertList[3] = fromPara;
  AVertList[4] = AVertList[6] = fromPage;
  AVertList[5] = AVertList[7] = below(page->FAbsCY2);
  return true;
}
