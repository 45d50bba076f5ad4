// Control, delete, insert and typing commands of the document editor.

#include "QEL/document/QELDocumentHelpers.h"
//
// Deleting goes through the selection: a character or word command first
// selects the range (anchor at the caret, caret moved), then the selection
// is deleted. Under change tracking the text stays, marked deleted, and the
// marked range is handed to the move tracking so that pasting the same text
// back becomes a move.
#include "QEL/document/QELLogDocEditor.h"

#include <algorithm>
#include <functional>

#include "Platform/Streams.h"
#include "Platform/Strings.h"
#include "QEL/document/QELRevision.h"
#include "QEL/foundation/QELCHP.h"
#include "QEL/foundation/QELCharRun.h"
#include "QEL/foundation/QELDefs.h"
#include "QEL/foundation/QELGraphics.h"
#include "QEL/foundation/QELPAP.h"
#include "QEL/foundation/QELRootData.h"
#include "QEL/foundation/QELSEP.h"
#include "QEL/foundation/QELStyles.h"
#include "QEL/foundation/QELTAP.h"

namespace {

bool HasListLevel(const TQELLogPara* APara)
{
  return APara && APara->GetPAPX() && APara->GetPAPX()->GetNumbering();
}

// A list item counts as empty when no run shows text (tabs, breaks, marks
// and field codes do not count).
bool IsEmptyListItem(const TQELLogPara* APara) { return HasListLevel(APara) && !APara->HasText(); }

// A cell's paragraph after another paragraph of the same cell: Backspace at
// its start joins the two (a new paragraph made in the cell is taken back
// so), where at a cell's first paragraph it has nothing to join.
bool FollowsParaInCell(const TQELLogPara* APara)
{
  const TQELLogParas* paras = qeldoc::ContainerOf(APara);
  const int32_t index = paras ? APara->GetIndex() : -1;
  return index > 0 && paras->GetItems(index - 1)->Type_() == alptPara;
}

int32_t ListLevelIndex(const TQELLogPara* APara)
{
  auto* lvl = dynamic_cast<TQELNumbering*>(APara->GetPAPX()->GetNumbering());
  return lvl ? lvl->FLevel : 0;
}

// The caret stands at character 1 of a paragraph that shows content: a
// split there leaves the caret on the text, which needs no further move.
bool AtStartOfContent(const TQELLogPos* APos)
{
  const TQELLogPara* p = APos->FPara;
  if (!p || APos->FCharPos != 1) return false;
  return p->Count() > 1 || (p->Count() == 1 && !p->GetItems(0)->GetText().empty());
}

// The table whose first cell (column 0, row 0) starts with APara, when
// that table is the first item of its container; nil otherwise.
TQELTable* LeadingTableOfFirstCell(const TQELLogPara* APara)
{
  TQELTableCell* cell = APara && APara->GetIndex() == 0 ? APara->Cell() : nullptr;
  if (!cell || !cell->GetRow() || cell->GetRow()->FIndex != 0 || cell->GetIndex() != 0) return nullptr;
  TQELTable* table = cell->Table();
  if (!table || table->GetIndex() != 0 || table->GetRows(0)->GetCells(0) != cell) return nullptr;
  return table;
}

TQELTableStyle* TableGridStyle(TQELRootData* ARoot)
{
  return ARoot && ARoot->FStyles ? dynamic_cast<TQELTableStyle*>(ARoot->FStyles->Find(u"TableGrid")) : nullptr;
}

// APara is the last item of its container (the body or a cell) and holds
// no text (no runs, or one empty run): a table inserted there goes before
// it.
bool IsEmptyLastPara(const TQELLogPara* APara)
{
  const TQELLogParas* paras = qeldoc::ContainerOf(APara);
  return paras && APara == paras->_Last() &&
         (APara->Count() == 0 || (APara->Count() == 1 && APara->GetItems(0)->GetText().empty()));
}

}  // namespace

// ---- Control commands ------------------------------------------------------------------

void TQELLogDocEditor::CmdControl(TQELCommand ACmd)
{
  switch (ACmd) {
    case zocUpdateUI:
      SetRepaint(true);
      if (FUpdateUIEvent) FUpdateUIEvent(this);
      break;
    case zocControlNewPara: NewParaAtCaret(); break;
    case zocControlLineBreak: InsertLineBreakUI(); break;
    case zocControlPageBreak: InsertPageBreakUI(); break;
    case zocControlSectionBreak:
      FSelections->InsertSectionBreak();
      FDirty = true;
      break;
    case zocControlTab:
    case zocControlShiftTab: {
      const bool forward = ACmd == zocControlTab;
      if (FLogParas->GetRootData() && FLogParas->GetRootData()->ProtectionEnforced())
        CmdMove(forward ? zocMoveEditNext : zocMoveEditPrev);
      else if (FCaretPos->FPara && FCaretPos->FPara->Cell())
        CmdMove(forward ? zocMoveCellNext : zocMoveCellPrev);
      else if (forward)
        InsertTabUI();
      else
        ListLevelUp();
      break;
    }
    case zocControlBullet:
      ::BeginBullet(FCaretPos->FPara);
      SetDirty(true);
      break;
    case zocControlNumbering:
      ::BeginNumbering(FCaretPos->FPara, anstDecimal);
      SetDirty(true);
      break;
    case zocControlUpdateFields: UpdateFields(); break;
    case zocControl_F10: FDebugPos->Assign(FCaretPos.get()); break;
    case zocControl_F11:
      if (FDebugPos->FPara) G_QELDebug->SetText2(IntToStr(FDebugPos->Compare(FCaretPos.get())));
      break;
    default: break;
  }
  SetRepaint(true);
}

void TQELLogDocEditor::NewParaAtCaret()
{
  TQELLogPara* para = FCaretPos->FPara;
  if (!para) return;
  if (FSelections->HasSelection()) {
    CmdDelete(zocDelSelection);
    para = FCaretPos->FPara;
    if (!para) return;
  }
  if (IsEmptyListItem(para)) {
    const int32_t level = ListLevelIndex(para);
    if (level > 0) {
      ::ChangeMultilevelLevel(para, level - 1);
      FDirty = true;
    } else {
      ::RemoveBulletNumbering(para);
    }
    return;
  }
  TQELTable* leading = FCaretPos->FCharPos == 1 ? LeadingTableOfFirstCell(para) : nullptr;
  if (leading) {
    auto* outer = dynamic_cast<TQELLogParas*>(leading->GetParas());
    if (!outer) return;
    TQELLogPara* before = outer->_Insert(0, nullptr, std::u16string());
    if (outer->Cell()) {
      // A nested table: the caret goes into the new paragraph and then on
      // to the next position, back into the first cell.
      FCaretPos->BeforeMove();
      FCaretPos->TQELLogPos::Assign(before);
      FCaretPos->InvalidateRow();
      FCaretPos->AfterMove();
      if (!AtStartOfContent(FCaretPos.get())) CmdMove(zocMoveCharRight);
    }
    // A leading table of the body: the caret stays at the start of the cell.
    return;
  }
  TQELLogParas* paras = qeldoc::ContainerOf(para);
  if (!paras) return;
  paras->SplitAtPos(FCaretPos.get());
  if (!AtStartOfContent(FCaretPos.get())) CmdMove(zocMoveCharRight);
}

// ---- Delete commands -------------------------------------------------------------------

void TQELLogDocEditor::CmdDelete(TQELCommand ACmd)
{
  // Selects from the caret to where AMove takes it, then deletes that.
  auto selectAndDelete = [this, ACmd](const std::function<void()>& AMove, bool ARemember) {
    FSelections->DropAnchor();
    AMove();
    FSelections->Update();
    if (ARemember) FCurrDeleteCmd = ACmd;
    DeleteSelection();
  };
  switch (ACmd) {
    case zocDelCharLeft: {
      TQELLogPara* para = FCaretPos->FPara;
      // A selection is what Backspace removes, like every other delete key.
      if (FSelections->HasSelection() || FLogParas->Count() == 0 || !para ||
          (FCaretPos->FCharPos == 1 && para->Cell() && !FollowsParaInCell(para))) {
        DeleteSelection();
        break;
      }
      if (FCaretPos->FCharPos == 1 && HasListLevel(para)) {
        ::RemoveBulletNumbering(para);
        SetRepaint(true);
        break;
      }
      selectAndDelete([this] { FCaretPos->MovePosPrev(); }, true);
      break;
    }
    case zocDelCharRight:
      if (!FCaretPos->FPara || AtEndOfCell()) break;
      selectAndDelete([this] { FCaretPos->MovePosNext(); }, true);
      break;
    case zocDelAtCaret:
      if (FSelections->HasSelection())
        DeleteSelection();
      else if (FCaretPos->FPara && !AtEndOfCell())
        selectAndDelete([this] { FCaretPos->MovePosNext(); }, true);
      break;
    case zocDelWordLeft:
    case zocDelWordRight:
      if (FSelections->HasSelection()) {
        DeleteSelection();
      } else if (FCaretPos->FPara && !(ACmd == zocDelWordRight && AtEndOfCell())) {
        const bool left = ACmd == zocDelWordLeft;
        selectAndDelete(
            [this, left] {
              FCaretPos->BeforeMove();
              left ? FCaretPos->MoveWordPrev() : FCaretPos->MoveWordNext();
              FCaretPos->AfterMove();
            },
            false);
      }
      break;
    case zocDelSelection: DeleteSelection(); break;
    default: break;
  }
}

bool TQELLogDocEditor::AtEndOfCell() const
{
  // Deleting forward from here would reach into the next cell and take
  // both cells' text: like Backspace at a cell's start, it deletes nothing.
  TQELLogPara* para = FCaretPos->FPara;
  if (!para || !para->Cell() || FCaretPos->FCharPos < para->EndOfParaPos()) return false;
  TQELLogParas* paras = qeldoc::ContainerOf(para);
  return paras && para->GetIndex() == paras->Count() - 1;
}

void TQELLogDocEditor::DeleteSelection()
{
  if (!FSelections->HasSelection()) {
    FCurrDeleteCmd = zocNone;
    return;
  }
  // A selection from a cell out of its table (or from the text into a
  // table, from one table into another) holds the tables its ends lie in
  // whole and takes them with it; the caret comes back where the range
  // began, in the container holding both ends.
  TQELLogParas* spanParas = nullptr;
  int32_t spanIndex = 0, spanPos = 1;
  if (FSelections->First()->SpansTables() && !FSelections->First()->SpanStart(spanParas, spanIndex, spanPos)) {
    FCurrDeleteCmd = zocNone;
    ClearSelection();
    return;
  }
  const bool tracked = FRevision->GetTrackChanges();
  FRevision->BeginUpdate();
  try {
    if (FDelTextEvent) FDelTextEvent(FSelections.get());
    TQELLogSelection* sel = FSelections->First();
    TQELLogPara* firstPara = sel->GetFirst()->FPara;
    TQELLogPara* lastPara = sel->GetLast()->FPara;
    // The caret comes back by paragraph index, in the container of the
    // paragraph it returns to (the ends may lie in different cells).
    TQELLogParas* firstParas = qeldoc::ContainerOf(firstPara);
    TQELLogParas* lastParas = qeldoc::ContainerOf(lastPara);
    if (!firstParas) firstParas = FLogParas.get();
    if (!lastParas) lastParas = firstParas;
    TQELLogParas* paras = firstParas;
    // Over cells of one table from a table nested in the first cell:
    // emptying the block takes the nested table, the caret goes to the
    // start of that cell.
    TQELTableCell *cell1 = nullptr, *cell2 = nullptr;
    const bool fromNested = sel->EndCells(cell1, cell2) && firstPara->Cell() != cell1;
    FCaretPos->Invalidate();

    const int32_t firstIndex = firstPara ? firstPara->GetIndex() : 0;
    const int32_t lastIndex = lastPara ? lastPara->GetIndex() : 0;
    const int32_t firstPos = sel->GetFirst()->FCharPos;
    const int32_t lastPos = sel->GetLast()->FCharPos;
    int32_t targetIndex = firstIndex;
    int32_t targetPos = firstPos;
    bool textStayed = false;
    // Tracked, text this session inserted is really removed, the rest only
    // marked: what the last paragraph lost went from before the last end,
    // so the marked range ends that much earlier.
    const int32_t endBefore = lastPara ? lastPara->EndOfParaPos() : 0;
    auto markedEndIn = [endBefore, lastPos](const TQELLogPara* AP2) {
      return std::clamp(lastPos - std::max(0, endBefore - AP2->EndOfParaPos()), 1, AP2->EndOfParaPos());
    };
    if (spanParas) {
      paras = spanParas;
      targetIndex = spanIndex;
      targetPos = spanPos;
      if (tracked) {
        // Nothing goes: the caret to the range's end, and the marks the
        // range's undo takes away again first.
        std::unique_ptr<TQELRevisionData> rev = MakeRevision(artDelete);
        FSelections->Delete(rev.get());
        auto stands = [](TQELLogParas* AParas, int32_t AIndex, TQELLogPara* APara) {
          return AIndex >= 0 && AIndex < AParas->Count() && AParas->GetItems(AIndex) == APara;
        };
        // Text this session inserted is really removed: a paragraph that
        // held only that is gone, and nothing is announced over it.
        if (stands(firstParas, firstIndex, firstPara) && stands(lastParas, lastIndex, lastPara)) {
          paras = lastParas;
          targetIndex = lastIndex;
          targetPos = markedEndIn(lastPara);
          AnnounceMarkedText(firstPara, std::min(firstPos, firstPara->EndOfParaPos()), lastPara, targetPos);
        }
      } else {
        FSelections->Delete(nullptr);
      }
      // Whole tables went (also from inside a cell, which tells the body
      // nothing): the layout is laid out again before it is painted.
      SetDirty(true);
      SetRepaint(true);
    } else if (tracked) {
      // How much the last paragraph shrank tells which text went.
      {
        std::unique_ptr<TQELRevisionData> rev = MakeRevision(artDelete);
        FSelections->Delete(rev.get());
      }
      auto paraAt = [](TQELLogParas* AParas, int32_t AIndex) {
        return AIndex >= 0 && AIndex < AParas->Count() ? dynamic_cast<TQELLogPara*>(AParas->GetItems(AIndex))
                                                       : nullptr;
      };
      TQELLogPara* p1 = paraAt(firstParas, firstIndex);
      TQELLogPara* p2 = paraAt(lastParas, lastIndex);
      if (p1 == firstPara && p2 == lastPara && p2) {
        paras = lastParas;
        const int32_t markedEnd = markedEndIn(p2);
        textStayed = endBefore == p2->EndOfParaPos();
        targetIndex = lastIndex;
        targetPos = markedEnd;
        if (p1 != p2 || markedEnd > firstPos) {
          TQELCharRun* run1 = p1->GetCharRuns()->FindAbsolute(firstPos, true);
          TQELCharRun* run2 = p2->GetCharRuns()->FindAbsolute(std::max(1, markedEnd - 1), true);
          if (run1 && run2) TrackDeletedRange(p1, p2, run1, run2);
          AnnounceMarkedText(p1, firstPos, p2, markedEnd);
        }
      } else if (p2 == lastPara && p2 && firstPos == 1 && firstParas == lastParas && p1) {
        // The first paragraph held only text this session inserted and
        // went with it: what stayed, marked, starts the next one.
        AnnounceMarkedText(p1, 1, p2, markedEndIn(p2));
      }
    } else {
      FSelections->Delete(nullptr);
      if (fromNested) {
        paras = cell1->GetParas();
        targetIndex = 0;
        targetPos = 1;
      }
    }
    if (targetIndex >= 0 && targetIndex < paras->Count())
      FCaretPos->TQELLogPos::Assign(paras->GetItems(targetIndex), targetPos);
    else if (TQELLogPos* last = paras->GetLastPos())
      FCaretPos->TQELLogPos::Assign(last);
    FCaretPos->InvalidateRow();
    CmdMove(zocMoveCurrent);
    if (tracked && textStayed && FCurrDeleteCmd == zocDelCharLeft) FCaretPos->MovePosPrev();
    // The cells the deletion emptied are no longer selected (nor drawn so).
    FLogParas->ClearSelectedTables();
  } catch (...) {
    FRevision->EndUpdate();
    FCurrDeleteCmd = zocNone;
    throw;
  }
  FRevision->EndUpdate();
  FCurrDeleteCmd = zocNone;
}

void TQELLogDocEditor::AnnounceMarkedText(TQELLogPara* APara1, int32_t ACP1, TQELLogPara* APara2, int32_t ACP2)
{
  if (!FInsTextEvent || (APara1 == APara2 && ACP2 <= ACP1)) return;
  // A tracked deletion puts marked text where the text was: for undo that
  // is text put in over the range, which goes again before the text that
  // was there comes back.
  TQELLogSelection marked;
  marked.GetFirst()->Assign(APara1, ACP1);
  marked.GetLast()->Assign(APara2, ACP2);
  FInsTextEvent(&marked);
}

void TQELLogDocEditor::CmdDelete(TQELCommand ACmd, const TQELLogSelection* ASelection)
{
  if (ACmd != zocDelSelection || !ASelection || !ASelection->Assigned()) return;
  if (!qeldoc::PosIn(FLogParas.get(), ASelection->GetFirst()) || !qeldoc::PosIn(FLogParas.get(), ASelection->GetLast()))
    return;
  FCaretPos->SavePos(ASelection->GetFirst());
  // The caret may stand in a paragraph the deletion frees: it lets go
  // first and comes back through the saved place.
  FCaretPos->Clear();
  FCaretPos->FCell = nullptr;
  TQELLogParas* paras = qeldoc::ContainerOf(ASelection->GetFirst()->FPara);
  const bool spansTables = ASelection->SpansTables();
  ::DeleteText(paras ? paras : FLogParas.get(), ASelection, nullptr);
  FLogParas->ClearSelectedTables();
  FSelections->Clear();
  if (spansTables) SetDirty(true);
  SetRepaint(true);
  FCaretPos->RestorePos(FLogParas.get());
  if (FCaretPos->FCharPos > 1) {
    // The selections are empty: these moves are the plain caret steps.
    const int32_t before = FCaretPos->FCharPos;
    CmdMove(zocMoveCharLeft);
    if (FCaretPos->FCharPos > 0 && FCaretPos->FCharPos < before) CmdMove(zocMoveCharRight);
  }
  CmdMove(zocMoveCurrent);
}

// ---- Typing ----------------------------------------------------------------------------

void TQELLogDocEditor::InsertTextUI(const std::u16string& AText, bool InCRLeft)
{
  // Typed over a selection, the text takes the format of the selection's
  // first character, as the format buttons showed it.
  std::unique_ptr<TQELCHPX> over;
  if (FSelections->HasSelection() && !FSelections->IsEmpty() && !FRevision->GetTrackChanges()) {
    over = std::make_unique<TQELCHPX>(GetMasterCHP());
    over->TQELPropList::Assign(FormatAtCaret(), nullptr);
  }
  if (FSelections->HasSelection()) CmdDelete(zocDelSelection);
  if (FLogParas->Count() > 0) {
    if (!FCaretPos->FPara) FCaretPos->Reset(FLogParas->First());
    TQELLogPara* at = FCaretPos->FPara;
    const int32_t cp = FCaretPos->FCharPos;
    if (over) {
      // Formats switched on earlier and not typed with wait no more (their
      // empty runs go; the runs with text stay as they are).
      at->CombineCharRuns(0, 0);
      const TQELCharRun* typing = at->TypingRun(cp);
      const TQELCHPX* now = typing ? typing->GetValidCHPX() : nullptr;
      if (!now || !now->Equal(over.get())) {
        at->FormatRange(over.get(), cp, cp);
        if (TQELCharRun* waiting = at->TypingRun(cp)) waiting->SetCHPX(over.get());
      }
    }
    FCaretPos->FPara->InsertText(AText, FCaretPos->FCharPos, InCRLeft);
  } else {
    InsertParaUI(AText);
    FCaretPos->Clear();
    FCaretPos->Reset(FLogParas->Last());
  }
  TQELLogPara* para = FCaretPos->FPara;
  const int32_t len = int32_t(AText.size());
  if (FRevision->GetTrackChanges() && para) {
    std::unique_ptr<TQELRevisionData> rev = MakeRevision(artInsert);
    para->ApplyRevision(rev.get(), FCaretPos->FCharPos, FCaretPos->FCharPos + len);
  }
  if (para) {
    // A run of typed text only (a format switched on, a tracked insertion)
    // joins the runs beside it where they are alike; text typed into a run
    // leaves the runs as they are, so runs the paragraph holds apart stay
    // apart (and come back so from undo).
    const int32_t from = FCaretPos->FCharPos, to = from + len;
    int32_t i1 = -1, i2 = -1;
    for (int32_t i = 0; i < para->Count(); ++i) {
      const TQELCharRun* r = para->GetItems(i);
      if (r->Len() == 0 || r->GetStartPos() < from || r->GetEndPos() > to) continue;
      if (i1 < 0) i1 = i;
      i2 = i;
    }
    if (i1 < 0)
      para->CombineCharRuns(0, 0);
    else
      para->CombineCharRuns(i1 - 1, i2 + 1);
  }
  TQELLogPos start;
  start.Assign(FCaretPos.get());
  CmdMove(zocMoveRelative, len);
  AnnounceTyped(start, len);
  SetRepaint(true);
}

void TQELLogDocEditor::AnnounceTyped(const TQELLogPos& AStart, int32_t ALen)
{
  if (!FInsTextEvent) return;
  // Where the caret ended just after the text, undo takes the text away
  // from there; where it did not follow the text (at a note's end), the
  // text's own range goes.
  if (AStart.FPara && (FCaretPos->FPara != AStart.FPara || FCaretPos->FCharPos != AStart.FCharPos + ALen))
    AnnounceMarkedText(AStart.FPara, AStart.FCharPos, AStart.FPara, AStart.FCharPos + ALen);
  else {
    TQELLogPos start;
    start.Assign(&AStart);
    FInsTextEvent(&start);
  }
}

void TQELLogDocEditor::InsertTabUI()
{
  if (FSelections->HasSelection()) CmdDelete(zocDelSelection);
  if (TQELLogPara* para = FCaretPos->FPara) {
    TypedAtom(para, para->InsertTab(FCaretPos->FCharPos));
  }
  SetRepaint(true);
}

void TQELLogDocEditor::InsertLineBreakUI()
{
  if (FSelections->HasSelection()) CmdDelete(zocDelSelection);
  if (TQELLogPara* para = FCaretPos->FPara) {
    TypedAtom(para, para->InsertBreak(acrbtLineBreak, FCaretPos->FCharPos));
  }
  SetRepaint(true);
}

void TQELLogDocEditor::TypedAtom(TQELLogPara* APara, TQELCharRun* ARun)
{
  // A typed tab or line break is typed text: marked inserted while changes
  // are tracked, and announced like typing so that undo takes it away. It
  // may have gone after an atom at the caret: the caret goes after it.
  const int32_t at = ARun && ARun->GetParent() == APara->GetCharRuns() ? ARun->GetStartPos() : FCaretPos->FCharPos;
  if (FRevision->GetTrackChanges()) {
    std::unique_ptr<TQELRevisionData> rev = MakeRevision(artInsert);
    APara->ApplyRevision(rev.get(), at, at + 1);
  }
  TQELLogPos start;
  start.Assign(APara, at);
  FCaretPos->TQELLogPos::Assign(APara, at);
  FCaretPos->InvalidateRow();
  CmdMove(zocMoveCharRight);
  AnnounceTyped(start, 1);
}

void TQELLogDocEditor::ListLevelUp()
{
  // Shift+Tab outside a table types nothing: a list item below the list's
  // first level goes one level up, other text stays as it is.
  TQELLogPara* para = FCaretPos->FPara;
  if (!HasListLevel(para)) return;
  const int32_t level = ListLevelIndex(para);
  if (level <= 0) return;
  ::ChangeMultilevelLevel(para, level - 1);
  FDirty = true;
}

void TQELLogDocEditor::InsertPageBreakUI()
{
  if (FSelections->HasSelection()) CmdDelete(zocDelSelection);
  // The caret's own container splits the paragraph: in a cell that is the
  // cell's, not the body's.
  if (TQELLogParas* paras = qeldoc::ContainerOf(FCaretPos->FPara)) {
    paras->InsertPageBreak(FCaretPos.get());
    FCaretPos->MovePosNext();
    CmdMove(zocMoveCharRight);
  }
  SetRepaint(true);
}

void TQELLogDocEditor::InsertParaUI(const std::u16string& AText)
{
  TQELLogParas* paras = qeldoc::ContainerOf(FCaretPos->FPara);
  TQELLogPara* para = paras ? paras->_Insert(FCaretPos->FPara->GetIndex(), nullptr, std::u16string())
                            : FLogParas->AppendPara();
  para->AppendPlainText(AText);
}

// ---- Insert commands -------------------------------------------------------------------

void TQELLogDocEditor::CmdInsert(TQELCommand ACmd)
{
  TQELLogPara* para = FCaretPos->FPara;
  switch (ACmd) {
    case zocGraphicInsertTextBox:
      if (para && !para->Cell()) {
        TQELGraphicShape* shape = ::AddTextBox(para);
        if (shape) {
          const double client = FSEP ? FSEP->GetClientWidth() : Width();
          shape->FPosLeft = client / 2 - shape->GetWidth() / 2;
          shape->FPosTop = 50;
          TQELGrTextBox* box = shape->GetTextBox();
          if (auto* ed = box ? dynamic_cast<TQELLogDocEditor*>(box->FOwner) : nullptr) {
            ed->GetLogParas()->AppendPara();
            ed->GetLogParas()->Validate();
          }
        }
      }
      break;
    case zocInsertHorizLineAtCaret:
      if (para) ::InsertHorizontalLine(para, FCaretPos->FCharPos, agohatCentered, 2);
      break;
    case zocInsertFootnote:
    case zocInsertEndnote:
      if (TQELLogPara* note = DoInsertFootnoteEndnote(FCaretPos.get(), ACmd == zocInsertEndnote)) {
        // The note's text is one space after its mark, which stays.
        note->AppendPlainText(u" ");
      }
      break;
    default: break;
  }
  SetDirty(true);
  SetRepaint(true);
}

void TQELLogDocEditor::CmdInsert(TQELCommand ACmd, int32_t AVal1, int32_t AVal2)
{
  TQELLogPara* para = FCaretPos->FPara;
  // The sizes a table may have; anything else inserts nothing.
  const bool sizeOk = AVal1 >= 1 && AVal1 <= 63 && AVal2 >= 1 && AVal2 <= 32767;
  if (ACmd == zocInsertTableAtCaret && para && sizeOk) {
    TQELTableCell* cell = para->Cell();
    const double width = cell ? cell->GetClientWidth() : Width();
    TQELLogParas* paras = qeldoc::ContainerOf(para);
    TQELTable* table = nullptr;
    if (paras && IsEmptyLastPara(para)) {
      // The table goes before the empty last paragraph, which then follows
      // it.
      table = paras->InsertTable(para->GetIndex());
    } else if (paras) {
      // Inside the text the paragraph is split first: the table goes
      // between the two halves.
      TQELLogPos at;
      at.Assign(FCaretPos.get());
      if (!at.AtStart() && !at.AtEnd()) at.Assign(paras->SplitAtPos(&at), 1);
      table = paras->InsertTableAtPos(&at);
      // A paragraph always follows a table, in a cell as in the body: the
      // caret can leave the table, and a cell ends with a paragraph.
      // Like every paragraph it holds a run, or it would have no line to
      // show or click.
      if (table && table->GetIndex() == paras->Count() - 1) paras->Insert(paras->Count())->AppendPlainText(std::u16string());
    }
    if (table) {
      table->SetDimension(AVal1, AVal2);
      if (TQELTableStyle* grid = TableGridStyle(FLogParas->GetRootData())) {
        table->GetTAPX()->SetStyle(grid);
      } else {
        // A document without the grid style (read from RTF or ODT) still
        // shows the table's lines.
        TQELTAPX* tapx = table->GetTAPX();
        tapx->SetDefaultBorders();
        tapx->AddBorderInsideVert()->SetVals(0.5, 0, stbSingle, 0);
        tapx->AddBorderInsideHoriz()->SetVals(0.5, 0, stbSingle, 0);
      }
      table->SetWidth(width);
      if (TQELLogPara* first = table->FirstPara()) {
        FCaretPos->TQELLogPos::Assign(first, 1);
        FCaretPos->InvalidateRow();
      }
      CmdMove(zocMoveCurrent);
      SetRepaint(true);
    }
  }
  SetDirty(true);
}

TQELGraphicObj* TQELLogDocEditor::CmdInsert(TQELCommand ACmd, const std::u16string& AString)
{
  TQELGraphicObj* result = nullptr;
  TQELLogPara* para = FCaretPos->FPara;
  switch (ACmd) {
    case zocInsertAtCaret: InsertTextUI(AString, false); break;
    case zocInsertImageAtCaret:
      if (para) {
        result = ::InsertPicture(para, FPictures->AddPicture(AString), FCaretPos->FCharPos);
        SetRepaint(true);
      }
      break;
    case zocInsertImageAtCaretPara:
      if (para) {
        result = ::AddPicture(para, FPictures->AddPicture(AString), true);
        SetRepaint(true);
      }
      break;
    default: break;
  }
  SetDirty(true);
  return result;
}

TQELGraphicObj* TQELLogDocEditor::CmdInsert(TQELCommand ACmd, const std::u16string& AString, const TQELLogPos* ALogPos)
{
  TQELCommand atCaret = zocNone;
  switch (ACmd) {
    case zocInsertAtPos: atCaret = zocInsertAtCaret; break;
    case zocInsertImageAtPos: atCaret = zocInsertImageAtCaret; break;
    case zocInsertImageAtPosPara: atCaret = zocInsertImageAtCaretPara; break;
    default: return nullptr;
  }
  CmdMove(zocMovePos, ALogPos);
  return CmdInsert(atCaret, AString);
}

void TQELLogDocEditor::CmdInsert(TQELCommand ACmd, TObject* AObject)
{
  TQELLogPara* para = FCaretPos->FPara;
  if (para && (ACmd == zocInsertImageAtCaret || ACmd == zocInsertImageAtCaretPara)) {
    if (auto* stream = dynamic_cast<TStream*>(AObject)) {
      if (TQELPicture* picture = FPictures->AddPicture(*stream)) {
        if (ACmd == zocInsertImageAtCaret)
          ::InsertPicture(para, picture, FCaretPos->FCharPos);
        else
          ::AddPicture(para, picture, true);
      }
    } else if (auto* canvas = dynamic_cast<TQELGraphicBMPCanvas*>(AObject); canvas && ACmd == zocInsertImageAtCaret) {
      ::InsertPicture(para, canvas, FCaretPos->FCharPos);
    }
  }
  SetDirty(true);
}
