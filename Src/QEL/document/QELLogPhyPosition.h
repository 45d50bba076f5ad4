// Row-aware positions, the caret, and the page list of a laid-out document.
//
// TQELLogPhyPosition is a logical position that also knows which laid-out
// row (TQELPhyRow, kept on the paragraph) holds it, so it can move by rows
// and be compared by rows. TQELCaretLogPhyPosition is the caret of a
// document editor: every move is wrapped in a before-move and an after-move
// step that remember where it was and track the run, simple field and cell
// under it. TQELPhyPages / TQELPhyPage hold what pagination produced: the
// pages with their rows, rectangles (pixels), first and last positions,
// floating graphics, footnotes and clickable regions (TQELHitAreas).
//
// Row indexes are 0-based; character positions 1-based. A row index of -1
// means "not known yet": it is looked up from the character position on
// first use. Row i shows the characters from its FLogPos1 up to the next
// row's FLogPos1 - 1; the last row ends at FLogPos1 + Len - 1.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "Platform/Lists.h"
#include "Platform/Types.h"
#include "QEL/document/QELLogParas.h"
#include "QEL/document/QELPhyRows.h"

class TQELBitmap;
class TQELCHP;
class TQELCharRun;
class TQELGraphicObj;
class TQELGraphicObjList;
class TQELPAP;
class TQELSEP;
class TQELSimpleField;
class TQELTimer;

// The kind of document editor (main text or one of its sub-documents). It
// is declared here because a page list is made for one kind; the document
// editor takes it from this unit.
enum TQELLogDocType : uint8_t {
  aldtMain = 0,
  aldtTextBox = 1,
  aldtHeader = 2,
  aldtFooter = 3,
  aldtFootnotes = 4,
  aldtEndnotes = 5
};

// ---- Row-aware position -------------------------------------------------------

class TQELLogPhyPosition : public TQELLogPos {
 public:
  TQELLogPhyPosition() = default;
  ~TQELLogPhyPosition() override = default;

  using TQELLogPos::Assign;

  void Clear() { TQELLogPos::Clear(); FRowIndex = -1; }
  void Invalidate() { Clear(); }
  void InvalidateRow() { FRowIndex = -1; }

  // "Invalid char pos" below 1; the row becomes unknown.
  void SetCharPos(int32_t ACP) override;

  // ---- Rows
  // The row of the paragraph showing ACP; when no row holds it: -1 beyond
  // the paragraph end, else the last row (-1 without rows).
  int32_t FindRow(int32_t ACP) const;
  // Raises "Can not find row. Pos=%d" when FindRow answers -1.
  void SetRowFromPos();
  // The row index, looked up first when unknown (or no longer in range):
  // raises "Can not find row. Pos=%d" when none holds the position.
  int32_t GetRowIndex();
  TQELPhyRow* GetRow();
  TQELPhyRows* Rows() const { return FPara ? FPara->GetRows() : nullptr; }
  // First character position of the position's row; 0 when no row holds it.
  int32_t BOLPos();
  int32_t BOLPos(int32_t Index) const;
  // Last character position of the row; 0 while the row is unknown.
  int32_t EOLPos() const;
  int32_t EOLPos(int32_t Index) const;
  // One past the row's end (the next row's start; for the last row its
  // start plus its length); 0 when no row holds the position.
  int32_t EOLPlusPos() const;
  int32_t EOLPlusPos(int32_t Index) const;
  // 1-based offset of the position in its row; 0 when no row holds it.
  // Raises "Invalid char position" for a position outside the row that is
  // neither one past its end nor the paragraph end.
  int32_t RelativePos();
  bool RowIsAtBeginningOfPara();
  bool RowIsAtEndOfPara();
  bool RowIsAtBeginningOfDoc();
  bool RowIsAtEndOfDoc();
  bool HaveNextRow();
  bool HavePrevRow();

  // A paragraph is set (the character position is not tested).
  bool Valid() const { return FPara != nullptr; }
  // Clamps the character position into 1 .. the paragraph end; row unknown.
  void MakeValid();

  // ---- Assignment (position and row index)
  void Assign(const TQELLogPhyPosition* LPP);
  void Assign(const TQELLogPos* ALP);
  void Assign(TQELLogPara* APara);
  void AssignEnd(TQELLogPara* APara);
  // Paragraph and row index; the character position is left as it is.
  void AssignRow(TQELLogPara* APara, int32_t ARowIndex);
  // Paragraph and row index, then SetCharPos(ACharPos) (row looked up again
  // on next use).
  void AssignRow(TQELLogPara* APara, int32_t ARowIndex, int32_t ACharPos);
  // Only when no paragraph is set: Para at 1 with an unknown row.
  virtual void Reset(TQELLogPara* Para);

  // ---- Row order. Positions in different containers compare logically;
  // in one container by paragraph index, in one paragraph by row index.
  bool EqualRow(TQELLogPhyPosition* LPP);
  bool GreaterRow(TQELLogPhyPosition* LPP);
  bool GreaterEqualRow(TQELLogPhyPosition* LPP);
  bool LessRow(TQELLogPhyPosition* LPP);
  bool LessEqualRow(TQELLogPhyPosition* LPP);

  // ---- Moves
  // Clamped at 1; carries over into the following paragraphs of the
  // container while the target lies beyond a paragraph's end.
  void MoveRelative(int32_t AOffset) override;
  void MovePosNext() override;
  void MovePosPrev() override;
  void MoveEndOfPara() override;
  void MoveBeginningOfPara() override;
  void MoveEndOfDoc() override;
  void MoveBeginningOfDoc() override;
  void MoveParaNext() override;
  void MoveParaPrev() override;
  // After a table's last cell a row is appended and the position goes to
  // its first cell.
  void MoveCellNext() override;
  void MoveCellPrev() override;
  // The remaining logical moves, which leave the row unknown.
  void MoveCellDown() override;
  void MoveCellUp() override;
  void MoveCellLeft() override;
  void MoveCellRight() override;
  bool MoveWordNext() override;
  bool MoveWordPrev() override;
  bool MoveWordEnd() override;
  bool MoveRevisionNext() override;
  bool MoveRevisionPrev() override;
  bool MoveRevisionBeginning() override;
  bool MoveRevisionEnd() override;
  bool MoveEditNext() override;
  bool MoveEditPrev() override;

  // Row 0 of the next paragraph after the last row; False when none.
  virtual bool IterateNext();
  virtual bool IteratePrev();
  // Start of the next row; from the last row into the next row's paragraph
  // (the cell below in a table), else to the paragraph end. False when
  // there are no rows or the position already stands at the end.
  virtual bool MoveRowNext();
  virtual bool MoveRowPrev();
  // Cell (ACol, ARow) of the position's table (only in a cell, when the
  // cell exists).
  virtual void MoveCell(int32_t ACol, int32_t ARow);
  // An empty ATable is removed from its container (an emptied container
  // gets a new paragraph) and the position goes to the item now at its
  // place; otherwise into the clamped cell.
  virtual void MoveCell(TQELTable* ATable, int32_t ACol, int32_t ARow);
  virtual void MoveBOL();
  // To the end of the row (the paragraph end on the last row); nothing
  // when no row holds the position.
  virtual void MoveEOLPlus();
  // Position and row index.
  virtual void MoveToPos(const TQELLogPhyPosition* Pos);
  // Paragraph and character position; the row becomes unknown.
  virtual void MoveToPos(const TQELLogPos* Pos);

  int32_t FRowIndex = -1;

 protected:
  // Sets paragraph, position and row without the move events.
  void SetPlace(TQELLogPara* APara, int32_t ACharPos, int32_t ARowIndex);
  int32_t LastRowIndex() const;
};

// ---- Caret --------------------------------------------------------------------

class TQELCaretLogPhyPosition : public TQELLogPhyPosition {
 public:
  TQELCaretLogPhyPosition();
  // The master records are accepted for compatibility and not kept.
  TQELCaretLogPhyPosition(const TQELCHP* AMasterCHP, const TQELPAP* AMasterPAP);
  ~TQELCaretLogPhyPosition() override;
  TQELCaretLogPhyPosition(const TQELCaretLogPhyPosition&) = delete;
  TQELCaretLogPhyPosition& operator=(const TQELCaretLogPhyPosition&) = delete;

  // Calls FBeforeMoveEvent, then remembers paragraph, row and position.
  void BeforeMove();
  // Tracks run and simple field at the caret, forgets the row and calls
  // FAfterMoveEvent.
  void AfterMove();
  void AfterMoveKeepPos() { AfterMove(); }

  // Every move below: BeforeMove, the row-aware move, AfterMove.
  void MoveRelative(int32_t AOffset) override;
  void MovePosNext() override;
  void MovePosPrev() override;
  void MoveEndOfPara() override;
  void MoveBeginningOfPara() override;
  void MoveEndOfDoc() override;
  void MoveBeginningOfDoc() override;
  void MoveParaNext() override;
  void MoveParaPrev() override;
  void MoveCellNext() override;
  void MoveCellPrev() override;
  // The cell moves follow FCell (nothing when it is nil). Down/up leave the
  // table to the item after/before it when there is no cell below/above.
  // Left/right at a row's edge leave the caret and FCell as they are.
  // The character position is left for the editor to re-validate.
  void MoveCellDown() override;
  void MoveCellUp() override;
  void MoveCellLeft() override;
  void MoveCellRight() override;
  bool MoveRevisionNext() override;
  bool MoveRevisionPrev() override;
  bool MoveEditNext() override;
  bool MoveEditPrev() override;
  // Without the move events.
  void Reset(TQELLogPara* Para) override;
  bool MoveRowNext() override;
  bool MoveRowPrev() override;
  void MoveCell(int32_t ACol, int32_t ARow) override;
  void MoveCell(TQELTable* ATable, int32_t ACol, int32_t ARow) override;
  void MoveBOL() override;
  void MoveEOLPlus() override;
  // Raises "Target position is in another document." (no move, no event)
  // when Pos lies in another root container.
  void MoveToPos(const TQELLogPhyPosition* Pos) override;
  void MoveToPos(const TQELLogPos* Pos) override;

  // Position or paragraph differs from before the last move, else the row.
  bool PosChanged();
  bool RowChanged();
  // To BOLPos + RelativePos - 1, at least BOLPos, at most EOLPlusPos on
  // the paragraph's last row and the row's last character on another
  // (whose EOLPlusPos is drawn on the next row) or before a page break
  // ending the paragraph; without the move events.
  // Nothing when no row holds the position.
  void UpdatePosRelative(int32_t RelativePos);
  // The bitmap of the picture run at the caret or right after it; nil.
  TQELBitmap* Bitmap() const;

  // AItem is leaving the text: whatever of the caret lies inside it (its
  // paragraph with the row, run and field there, its cell, the cells it
  // saved, the paragraph it stood in before its last move) is let go.
  void ItemLeaving(const TQELLogParaItem* AItem);

  // Remembers the paragraph index, character position and enclosing cells.
  void SavePos();
  void SavePos(const TQELLogPos* ALogPos);
  // Back to the saved place in ARootParas (clamped to what is there now).
  void RestorePos(TQELLogParas* ARootParas);

  TQELTableCell* FCell = nullptr;  // not owned
  std::unique_ptr<TQELTableCellList> FCellList;  // non-owning list
  TQELCharRun* FCharRun = nullptr;  // not owned
  TQELLogPara* FOldPara = nullptr;  // not owned
  int32_t FOldRowIndex = -1;
  int32_t FOldCharPos = -1;
  int32_t FSavedParaIndex = 0;
  int32_t FSavedCharPos = 1;
  TQELSimpleField* FField = nullptr;  // not owned
  bool FEnterField = false;
  TNotifyEvent FBeforeMoveEvent;
  TNotifyEvent FAfterMoveEvent;

 private:
  // The saved cell chain, outermost first, as (table index, row, column).
  struct TSavedCell {
    int32_t TableIndex, Row, Col;
  };
  std::vector<TSavedCell> FSavedCells;
};

// ---- Hit areas ----------------------------------------------------------------

enum TQELHitAreaType : uint8_t {
  ahatTable = 0,
  ahatTableSize,
  ahatTableSelect,
  ahatHyperlink,
  ahatFieldCheckBox,
  ahatFieldDropDown
};

// A clickable region of a page, in pixels.
class TQELHitArea : public TObject {
 public:
  TQELHitArea() = default;
  TQELHitArea(TQELHitAreaType AType, float AX1, float AY1, float AX2, float AY2, TObject* AObject)
      : FType(AType), FX1(AX1), FX2(AX2), FY1(AY1), FY2(AY2), FObject(AObject) {}
  ~TQELHitArea() override;
  TQELHitArea(const TQELHitArea&) = delete;
  TQELHitArea& operator=(const TQELHitArea&) = delete;

  // Edges included.
  bool Hit(double AX, double AY) const;
  // Both corners of AArea lie in this area: AArea is nested in it.
  bool Hit(const TQELHitArea* AArea) const;

  TQELHitAreaType FType = ahatTable;
  float FX1 = 0, FX2 = 0, FY1 = 0, FY2 = 0;
  int32_t FIndex1 = 0, FIndex2 = 0;  // for a table: first and last row covered
  TObject* FObject = nullptr;        // not owned
  std::unique_ptr<TQELTimer> FTimer;  // owned; nil when none
};

class TQELHitAreaList : public TObjectList<TQELHitArea> {
 public:
  TQELHitAreaList() : TObjectList<TQELHitArea>(true) {}
  using TObjectList<TQELHitArea>::Add;
  TQELHitArea* Add();
  TQELHitArea* Add(TQELHitAreaType AType, double AX1, double AY1, double AX2, double AY2, TObject* AObject);
  TQELHitArea* Find(TQELHitAreaType AType) const;
  TQELHitArea* Find(const TObject* AObject) const;
  // The innermost area holding the point (among equal rectangles the later
  // one); nil.
  TQELHitArea* Hit(double AX, double AY) const;
  // Each area's timer is taken from its area, marked killed and handed once
  // to its timeout event, then freed. The events may remove areas (and
  // their timers) from this list while it is walked.
  void KillTimers();
};

// The clickable regions of a page: those found by pagination and those
// found while painting.
class TQELHitAreas : public TObject {
 public:
  TQELHitAreas();
  // Kills the timers of both lists first.
  ~TQELHitAreas() override;
  TQELHitAreas(const TQELHitAreas&) = delete;
  TQELHitAreas& operator=(const TQELHitAreas&) = delete;

  // A new area with type, object, first corner and first row index; not in
  // any list yet: hand it to AddByPaginate (the caller owns it until then).
  std::unique_ptr<TQELHitArea> Start(TQELHitAreaType AType, TObject* AObject, double AX, double AY, int32_t AIndex);
  // Completes AHitArea with the second corner and last row index and
  // appends it to the pagination list (which owns it from now on).
  TQELHitArea* AddByPaginate(std::unique_ptr<TQELHitArea> AHitArea, double AX, double AY, int32_t AIndex);
  TQELHitArea* AddByPaginate(TQELHitAreaType AType, double AX1, double AY1, double AX2, double AY2, TObject* AObject);
  TQELHitArea* AddByPaint(TQELHitAreaType AType, double AX1, double AY1, double AX2, double AY2, TObject* AObject);
  // Removes and frees every pagination area of that type.
  void RemoveByPaginate(TQELHitAreaType AType);
  // Pagination list first, then the paint list.
  TQELHitArea* Find(TQELHitAreaType AType) const;
  TQELHitArea* Find(const TObject* AObject) const;
  // Paint list first, then the pagination list.
  TQELHitArea* Hit(double AX, double AY) const;

  std::unique_ptr<TQELHitAreaList> FByPaginate;
  std::unique_ptr<TQELHitAreaList> FByPaint;
};

// ---- Pages --------------------------------------------------------------------

enum TQELPhyPageSplittedCell : uint8_t { appscNone = 0, appscTop, appscBottom, appscTopAndBottom, appscBoth };

class TQELPhyPages;

// One laid-out page. Coordinates are pixels; graphic positions points.
class TQELPhyPage : public TObject {
 public:
  TQELPhyPage(TQELPhyPages* APages, TQELSEP* ASEP);
  ~TQELPhyPage() override;
  TQELPhyPage(const TQELPhyPage&) = delete;
  TQELPhyPage& operator=(const TQELPhyPage&) = delete;

  // Behind-text graphics to FGrBehind, in-line and in-front ones to
  // FGrInFront, those wrapped beside their paragraph to neither.
  void AddGraphic(TQELGraphicObj* AGr);
  // Copies the page and client rectangles.
  void AssignCoords(const TQELPhyPage* APage);
  // The page rectangle's top and bottom := the client rectangle's.
  void AssignClientY();
  // FLastPos := row ARowIndex of APara.
  void UpdatePage(TQELLogPara* APara, int32_t ARowIndex);

  double GetWidth() const { return FAbsX2 - FAbsX1; }
  double GetHeight() const { return FAbsY2 - FAbsY1; }
  double GetClientWidth() const { return FAbsCX2 - FAbsCX1; }
  double GetClientHeight() const { return FAbsCY2 - FAbsCY1; }
  // FFNotesHeight when the page shows footnotes, else 0.
  double GetFNotesHeight() const;
  double GetAbsDocCY2() const { return FAbsCY2 - FFNotesHeight; }
  double GetAbsAbsFNotesCY1() const { return FFNotesHeight > 0 ? FAbsCY2 - FFNotesHeight : FAbsCY1; }
  // Header (footer) height for this page's index: page 0 the first-page
  // one, odd indexes the even-page one, else the default; unmeasured
  // values fall back to max(0, default).
  double HeaderExHeight() const;
  double FooterExHeight() const;
  // Header + footer + FFNotesHeight.
  double PageExtra() const;
  double PageHeight(double ACY1, double ACY2) const { return ACY2 - ACY1 - PageExtra(); }

  bool Hit(double AX, double AY) const;
  bool HitClient(double AX, double AY) const;
  bool HitFootnotes(double AX, double AY) const;
  // The first in-front graphic hit, else the first behind-text one; nil.
  TQELGraphicObj* HitGraphic(double AX, double AY) const;

  // Left x and baseline of the row holding APos; False when APos is not on
  // this page or no row holds it.
  bool LogPosToXY(const TQELLogPos* APos, double& AX, double& AY) const;
  // The start of the row under the point (inside a table area: of the
  // nearest row in the cell under it); False when none.
  bool XYToLogPos(double AX, double AY, TQELLogPhyPosition& APos) const;
  // The table area of this page vertically nearest to AY (page-client
  // pixels) and that distance; nil on a page without tables.
  TQELHitArea* NearestTableArea(double AY, double& ADistance) const;
  // Whether a table row is split by this page's top and/or bottom edge.
  TQELPhyPageSplittedCell HasSplittedCell() const;
  void GetSplittedRows(TQELTableRow*& ATopRow, TQELTableRow*& ABottomRow) const;

  // Places every in-front, then every behind-text graphic (APPIX, APPIY:
  // the drawing device's pixels per inch).
  void PrepareGraphics(int32_t APPIX, int32_t APPIY);
  // Computes FCalcPosLeft / FCalcPosTop (points) of a floating graphic from
  // its position type, relation and alignment; a percent size is applied
  // afterwards. On a header's or footer's page painted for a body page (its
  // list's FOwnerPage), the body page's section gives the page and margins.
  // Raises EZeroDivide for a resolution of 0 or less.
  void ApplyGraphicPosition(TQELGraphicObj* AGr, int32_t APPIX, int32_t APPIY, double AExHeight);

  int32_t FIndex = 0;
  TQELPhyPages* FPages;  // not owned
  std::unique_ptr<TQELPhyRowsList> FRows;
  TQELSEP* FSEP;  // not owned
  std::unique_ptr<TQELLogPhyPosition> FFirstPos;
  std::unique_ptr<TQELLogPhyPosition> FLastPos;
  std::unique_ptr<TQELHitAreas> FHitAreas;
  double FAbsX1 = 0, FAbsY1 = 0, FAbsX2 = 0, FAbsY2 = 0;
  double FAbsCX1 = 0, FAbsCY1 = 0, FAbsCX2 = 0, FAbsCY2 = 0;
  double FDefHdrExHeight = -1.0, FFirstHdrExHeight = -1.0, FEvenHdrExHeight = -1.0;
  double FDefFtrExHeight = -1.0, FFirstFtrExHeight = -1.0, FEvenFtrExHeight = -1.0;
  std::unique_ptr<TQELGraphicObjList> FGrInFront;  // non-owning
  std::unique_ptr<TQELGraphicObjList> FGrBehind;   // non-owning
  std::unique_ptr<TQELGraphicObjList> FTxtBoxInline;  // non-owning
  // Footnotes shown on the page (non-owning).
  std::unique_ptr<TObjectList<TQELFootnoteItem>> FFootnotes;
  double FFNotesHeight = 20.0;
  TObject* FTempObject = nullptr;  // scratch reference for the caller
};

// The pages of one document editor, in document order, with the column and
// section-break state the paginator drives page by page.
class TQELPhyPages : public TObjectList<TQELPhyPage> {
 public:
  TQELPhyPages(TQELSEP* AMasterSEP, TQELLogDocType ADocType);
  ~TQELPhyPages() override;

  // Removes every page and resets the column state.
  void Clear();
  // Removes the pages from the last down to AIndex.
  void ClearFrom(int32_t AIndex);
  void BeginPages(double APaginateWidth, bool ACanHaveCols);
  void BeginCell(double AWidth);
  void EndCell() { FUseCellWidth = false; }
  // Appends a page for ASEP whose first position is row 0 of APara.
  TQELPhyPage* BeginPage(TQELSEP* ASEP, TQELLogPara* APara);
  // Closes the last page: its last position goes onto the row of APara
  // that ARow (the last row laid out) ends on; collects the floating
  // graphics of the page's paragraphs.
  void EndPage(TQELLogPara* APara, TQELPhyRow* ARow);
  TQELPhyPage* Last() const { return Count() > 0 ? GetItems(Count() - 1) : nullptr; }

  TQELSEP* GetCurrSEP() const;
  double GetPaginateWidth() const;
  double GetColXOffs() const;
  bool UpdateSEP(TQELLogPara* APara, double AColY);
  bool DoColHeight(double AColY);
  double GetSectBreakY() const;
  void BeforeDoingSectBreak(int32_t ARow);
  int32_t GetAndResetColsStartRow();
  bool GetColCountChanged();

  // Page lookups (binary searches; nil when not found unless stated).
  TQELPhyPage* FindPage(const TQELLogPos* APos) const;
  TQELPhyPage* FindPage(TQELLogPhyPosition* APos) const;
  // The last page probed when none matches; nil without pages.
  TQELPhyPage* FindPage(TQELLogPara* APara) const;
  // Nil when AX lies outside the x range of page 0.
  TQELPhyPage* FindPage(double AX, double AY) const;
  // Raises "Can not find caret page" when no page holds AY.
  TQELPhyPage* FindPage(double AY) const;

  TQELPhyPage* FOwnerPage = nullptr;  // not owned
  // While an export lays these pages out with a section's bottom margin
  // changed (the PDF export halves the main section's): that section and
  // its own bottom margin, which the bottom margin area of graphics keeps.
  const TQELSEP* FKeptMargSEP = nullptr;  // not owned
  double FKeptMargBottom = 0;
  TQELLogDocType FDocType;
  TQELSEP* FMasterSEP;  // not owned
  double FPaginateWidth = 0;
  double FCellWidth = 0;
  bool FUseCellWidth = false;
  bool FCanHaveCols = false;
  int32_t FCurrCol = 0;
  TQELLogPara* FColFirstPara = nullptr;  // not owned
  double FColY = 0;
  double FColMaxY = 0;
  double FColsHeight = 0;
  bool FColCountChanged = false;
  int32_t FColsStartRow = 0;
  int32_t FRowsInCols = 0;
  bool FDoSectionBreak = false;
  bool FDoingSectBreak = false;
  TQELSEP* FCurrSEP;  // not owned
};
