// The paragraph container (TQELLogParas) and the logical position
// (TQELLogPos). A container is the ordered, owning list of the items
// (paragraphs and tables) of the document body, a table cell or a
// sub-document. It creates paragraphs with inherited properties, keeps the
// structural invariants (at least one item, every paragraph at least one
// run), splits and merges paragraphs, pastes fragments, deletes ranges with
// or without tracked changes, formats ranges and converts to and from plain
// text. Character positions are 1-based.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>
#include <algorithm>

#include "QEL/document/QELLogPara.h"
#include "QEL/foundation/QELFields.h"
#include "QEL/foundation/QELNumbering.h"

class TQELLogParas;
class TQELRevisionData;
class TQELTable;
class TQELTableRow;
class TQELTableCellProps;
class TQELTableRowProps;
class TQELDocPropBorder;
class TQELTAPX;
class TQELDOP;
class TQELParaStyle;
class TQELGraphicShape;
class TStringList;

enum TQELPosCompareResult : uint8_t {
  apcrParaInSameParas = 0,
  apcrRootParasAndTable,
  apcrTableAndRootPara,
  apcrCellAndParaInSameCell,
  apcrParaAndCellInSameCell,
  apcrDifferentCells,
  apcrDifferentTables
};

// What a detailed compare found (1: the argument position, 2: this one).
struct TQELPosCompareData {
  int32_t Level1 = 0, Level2 = 0;
  TQELTableCell* Cell1 = nullptr;
  TQELTableCell* Cell2 = nullptr;
  TQELLogParaItem* ParaItem1 = nullptr;
  TQELLogParaItem* ParaItem2 = nullptr;
  TQELPosCompareResult CompareRes = apcrParaInSameParas;
};
using PQELPosCompareData = TQELPosCompareData*;

// A paragraph and a 1-based character position in it. Owns nothing; the
// position is not kept valid when the text under it changes. Moves go
// through the paragraph's owner (document or table cell).
class TQELLogPos : public TObject {
 public:
  TQELLogPos() = default;
  TQELLogPos(TQELLogPara* APara, int32_t ACharPos) : FCharPos(ACharPos), FPara(APara) {}

  void Clear() { FPara = nullptr; FCharPos = 1; }
  void Invalidate() { Clear(); }
  bool Assigned() const { return FPara != nullptr; }
  // Copies paragraph and character position.
  void Assign(const TQELLogPos* ALP);
  void Assign(TQELLogPara* APara) { FPara = APara; FCharPos = 1; }
  // A table item goes to its first paragraph at 1; raises "Invalid char pos" for ACP < 1.
  void Assign(TQELLogParaItem* AItem, int32_t ACP);
  // Raises "Invalid para type" for a table, "Invalid char pos" for ACP < 1.
  void Assign(TQELLogPara* APara, int32_t ACP);
  // The start (AssignEnd: just after the end) of ACR; 1 when ACR is nil.
  void Assign(TQELLogPara* APara, TQELCharRun* ACR);
  void AssignEnd(TQELLogPara* APara, TQELCharRun* ACR);
  // The cell's first paragraph at 1.
  void Assign(TQELTableCell* ACell);
  // The start of the bookmark's first mark; cleared when the bookmark has no range.
  void Assign(TQELBookmark* ABookmark);
  void AssignEnd(TQELLogPara* APara);
  // Raises "Invalid char pos" below 1; no upper bound.
  virtual void SetCharPos(int32_t ACP);
  virtual int32_t EndOfParaPos() const { return FPara ? FPara->EndOfParaPos() : 1; }
  // FCharPos - 1, never below 1; the position itself is not changed.
  int32_t CharPosDec() const { return FCharPos > 1 ? FCharPos - 1 : 1; }
  // Unchecked steps (wrapping at the 32-bit limits, never overflowing).
  void IncPos() { FCharPos = int32_t(uint32_t(FCharPos) + 1u); }
  void DecPos() { FCharPos = int32_t(uint32_t(FCharPos) - 1u); }
  bool AtStart() const { return FCharPos <= 1; }
  bool AtEnd() const { return FPara && FCharPos >= FPara->EndOfParaPos(); }
  bool Valid() const { return FPara && FCharPos >= 1 && FCharPos <= FPara->EndOfParaPos(); }
  void SetWithinLimits();
  bool CPIsAtBOP() const { return FCharPos == 1; }
  bool CPIsAtEOP() const { return FCharPos == EndOfParaPos(); }
  bool IsAtEndOfPara() const { return CPIsAtEOP(); }
  bool CPIsAtLastChar() const { return int64_t(FCharPos) + 1 == EndOfParaPos(); }
  bool CPIsAtPilcrow() const { return int64_t(FCharPos) == int64_t(EndOfParaPos()) + 1; }
  // At 1 (at the end) of the first (last) item of the container.
  bool IsAtBeginningOfParas() const;
  bool IsAtEndOfParas() const;
  bool IsAtBeginningOfDoc() const;
  bool IsAtEndOfDoc() const;
  TQELCharType CharType() const;
  // CR (13) at or past the paragraph mark.
  char16_t GetCharAtPos() const;
  TQELCharRun* GetCharRun() const;
  // The run's own exceptions, else the master character exceptions; nil
  // without a paragraph.
  TQELCHPX* GetCHPX() const;
  // As GetCHPX with the run's effective exceptions.
  TQELCHPX* Get_CHPX() const;
  TQELPAPX* GetPAPX() const { return FPara ? FPara->GetPAPX() : nullptr; }
  // The hyperlink of the run at a valid position; nil otherwise.
  TQELHyperlink* GetHyperlink() const;
  // The run at a valid position when it carries a run or format revision.
  TQELCharRun* IsInRevision() const;
  // Types AText at a valid position (nothing otherwise).
  void InsertText(const std::u16string& AText);
  // Places AGraphic inline at a valid position and answers it; an invalid
  // position frees the graphic and answers nil.
  TQELGraphicObj* InsertGraphic(std::unique_ptr<TQELGraphicObj> AGraphic);
  bool SameCell(const TQELLogPos* ALP) const;
  bool SameTable(const TQELLogPos* ALP) const;

  // ---- Compare: positive when ALP lies after this position; 0 when either
  // is unassigned. Both must lie in one document tree: two top-level
  // positions of different containers raise "Positions are in different documents".
  int32_t Compare(const TQELLogPos* ALP, TQELPosCompareData* AData) const;
  int32_t Compare(const TQELLogPos* ALP) const;
  bool Equal(const TQELLogPos* ALP) const;
  bool Greater(const TQELLogPos* ALP) const;
  bool GreaterEqual(const TQELLogPos* ALP) const;
  bool Less(const TQELLogPos* ALP) const;
  bool LessEqual(const TQELLogPos* ALP) const;

  // ---- Moves (the row-aware position and the caret override these)
  // Unchecked (wrapping at the 32-bit limits, never overflowing).
  virtual void MoveRelative(int32_t AOffset) { FCharPos = int32_t(uint32_t(FCharPos) + uint32_t(AOffset)); }
  virtual void MovePosNext();
  virtual void MovePosPrev();
  virtual void MoveEndOfPara();
  virtual void MoveBeginningOfPara();
  // First / last paragraph of the owner (the cell when in a table);
  // FParaChanged tells whether the paragraph changed.
  virtual void MoveEndOfDoc();
  virtual void MoveBeginningOfDoc();
  virtual void MoveParaNext();
  virtual void MoveParaPrev();
  // The cell moves act only inside a table cell and land at position 1.
  virtual void MoveCellNext();
  virtual void MoveCellPrev();
  // In the bottom row the position leaves the table downwards, out of
  // nested tables as needed, or stays where it is when nothing lies below;
  // in the top row MoveCellUp follows the cell's PrevRow.
  virtual void MoveCellDown();
  virtual void MoveCellUp();
  virtual void MoveCellLeft();
  virtual void MoveCellRight();
  virtual bool MoveWordNext();
  virtual bool MoveWordPrev();
  virtual bool MoveWordEnd();
  virtual bool MoveRevisionNext();
  virtual bool MoveRevisionPrev();
  // To the start (end) of the neighbouring runs of this paragraph whose run
  // revision has the same id as the one at the position.
  virtual bool MoveRevisionBeginning();
  virtual bool MoveRevisionEnd();
  virtual bool MoveEditNext();
  virtual bool MoveEditPrev();
  bool MoveCharNext();
  bool MoveCharPrev();
  bool MoveCharRunNext(TQELCharRun*& ACR);
  bool MoveCharRunPrev(TQELCharRun*& ACR);
  // To the first (last) character of class ACharType from here on (back),
  // continuing in the following (preceding) paragraphs; False, with the
  // paragraph cleared, when they run out.
  bool MoveStartOfCharType(TQELCharType ACharType);
  bool MoveEndOfCharType(TQELCharType ACharType);

  int32_t FCharPos = 1;
  TQELLogPara* FPara = nullptr;  // not owned
  bool FParaChanged = true;
};

// The paragraph after / before P in reading order, through P's owner (the
// document or a table cell), or through P's container alone when it has no
// owner; nil at either end and for nil.
TQELLogPara* ReadingNext(TQELLogPara* P);
TQELLogPara* ReadingPrev(TQELLogPara* P);
// The paragraph after P in the order of the document's items: every cell
// of a row in turn, those a vertical merge covers (which the reading walk
// steps over) included, into and out of tables at any depth; nil at the
// end of P's outermost container. This is the walk of a range's paragraphs
// for the commands that change each of them (formats) and for the undo
// records that keep what those commands change.
TQELLogPara* RangeNext(TQELLogPara* P);

class TQELLogParas : public TQELLogParasBase {
 public:
  TQELLogParas(TQELRootData* ARootData, TQELLogParaIterator* AIterator);
  ~TQELLogParas() override;

  // ---- Item access
  TQELLogParaItem* _First() const { return Count() > 0 ? GetItems(0) : nullptr; }
  TQELLogParaItem* _Last() const { return Count() > 0 ? GetItems(Count() - 1) : nullptr; }
  // First / last paragraph, descending into a table at that end; nil when empty.
  TQELLogPara* First() const;
  TQELLogPara* Last() const;
  // The item after / before AItem as a paragraph (tables descend); nil at the ends.
  TQELLogPara* Next(const TQELLogParaItem* AItem) const;
  TQELLogPara* Prev(const TQELLogParaItem* AItem) const;
  TQELLogPara* Prev(int32_t AIndex) const;
  TQELLogPara* ParaAtIndex(int32_t AIndex) const;
  // As First / Last, descending into the first / last cell's container.
  TQELLogPara* _FirstPara() const;
  TQELLogPara* _LastPara() const;
  int32_t TextLength() const;
  // Number of enclosing tables (0 at top level).
  int32_t Level() const;
  TQELLogParas* RootParas();
  TQELLogPos* GetFirstPos();
  TQELLogPos* GetLastPos();

  // ---- Creating items
  // A new paragraph for position AIndex (-1: append), not inserted: inherits
  // the previous paragraph's exceptions and tab stops, takes the numbering step.
  std::unique_ptr<TQELLogPara> CreatePara(int32_t AIndex);
  TQELLogPara* AppendPara();
  TQELLogPara* AppendPara(const TQELPAPX* APAPX);
  // AText is cleaned of control characters and appended as one plain run.
  TQELLogPara* AppendPara(const std::u16string& AText);
  TQELLogPara* Insert(int32_t AIndex);
  TQELLogPara* InsertPara(int32_t AIndex) override { return Insert(AIndex); }
  TQELLogPara* _Add();
  TQELLogPara* _Add(const TQELPAPX* APAPX);
  // Takes APara (owned from now on) and makes this its container.
  TQELLogPara* _Add(std::unique_ptr<TQELLogPara> APara);
  TQELLogPara* _Insert(int32_t AIndex, const TQELLogPara* AInheritFrom, const std::u16string& AText);
  // A new paragraph at AIndex holding the runs of ARuns (moved; ARuns ends empty).
  TQELLogPara* _Insert(int32_t AIndex, TQELCharRuns* ARuns);
  // A list item of level ALevel (1-based) of ANumberings, appended with APAPX.
  TQELLogPara* AddBullet(TQELNumberings* ANumberings, const TQELPAPX* APAPX, int32_t ALevel);
  // A table-of-contents line: text, tab and a PAGEREF field.
  TQELLogPara* AddTOCItem(TQELParaStyle* AStyle, const std::u16string& AText);
  // The heading a TOC line refers to, bookmarked with the line's PAGEREF id,
  // and a further paragraph for the text that follows (answered). nil when
  // ATOCPara holds no PAGEREF instruction.
  TQELLogPara* AddTOCReference(const TQELLogPara* ATOCPara, TQELParaStyle* AStyle, const std::u16string& AText);
  // Copies (with text) of the paragraphs of AParas inserted from AIndex on;
  // a table in AParas raises "Para item is not para".
  void Insert(int32_t AIndex, const TQELLogParas* AParas);
  void ApplyPreviousStyle(TQELPAPX* ANew, const TQELPAPX* APrev) const;
  // Copies of every item of AParas appended.
  void Append(const TQELLogParas* AParas);
  void Assign(const TQELLogParas* AParas, bool AAssignText);
  // Copies the range [ALogPos1, ALogPos2) into AParas.
  void Clone(TQELLogParas* AParas, const TQELLogPos* ALogPos1, const TQELLogPos* ALogPos2) const;

  // ---- Text
  // One paragraph per line; GetStrings adds each paragraph's plain text (tables skipped).
  void AppendStrings(const TStringList& AStrings);
  void SetStrings(const TStringList& AStrings);
  void GetStrings(TStringList& AStrings) const;
  void SetPlainText(const std::u16string& AText);
  void SetEmpty();
  // CR starts a paragraph, TAB gives a tab run, LF and other controls are dropped.
  void SetFileText(const std::u16string& AText);
  // Every item followed by CR LF; tabs as TAB.
  std::u16string GetFileText() const;
  // The text a text file of the document holds, appended to AOut as UTF-8:
  // the file text, and where the container is one paragraph with nothing in
  // its line, the text of its floating text boxes after it (their
  // paragraphs as lines).
  void AppendFileTextUtf8(std::string& AOut) const;
  // Items joined by CR LF; a table contributes its file text.
  std::u16string GetPlainText() const;
  bool HasText() const;

  // ---- Structure
  void Validate();
  // Returns the paragraph that continues after APos.
  TQELLogPara* SplitAtPos(const TQELLogPos* APos);
  // Pastes a fragment at ALogPos. Each whole paragraph of the fragment
  // takes its properties over those of the paragraph it lands in; with
  // AOwnProps it has exactly its own (none where it has none), as when
  // text taken out is put back.
  // AEnd, when given, receives the place just after the inserted content.
  void Insert(const TQELLogPos* ALogPos, const TQELLogParas* AParas, bool AOwnProps = false,
              TQELLogPos* AEnd = nullptr);
  // A copy of ATable (with text) before the paragraph at ALogPos (split
  // there unless at its start); answers the copy.
  TQELTable* Insert(const TQELLogPos* ALogPos, const TQELTable* ATable);
  // Inserts a copy of ATable at APos, which then stands at the start of
  // the paragraph after it.
  void InsertTableAt(TQELLogPos& APos, const TQELTable* ATable);
  // A new table after APos's paragraph when APos is at its end (or the
  // container is empty), before it at its start, else nil.
  TQELTable* InsertTableAtPos(const TQELLogPos* APos);
  void InsertPageBreak(const TQELLogPos* APos);
  // Every run of every paragraph (cells included) gets a copy of ARevision.
  void ApplyRevision(const TQELRevisionData* ARevision);
  void ClearMisspelled();
  void CompactCHPXPAPX();
  // Deletes [AFirstPos, ALastPos); with ARevision the change is tracked.
  void DeleteText(const TQELLogPos* AFirstPos, const TQELLogPos* ALastPos, const TQELRevisionData* ARevision);
  void MergeNext(int32_t Index);

  // ---- Formatting
  void FormatAll(const TQELCHPX* ACHPX);
  void FormatRange(const TQELCHPX* ACHPX, const TQELLogPos* APos1, const TQELLogPos* APos2);
  void ApplyParaFormat(const TQELPAPX* APAPX, const TQELLogPara* APara1, const TQELLogPara* APara2);
  void CombineCharRuns();
  // As FormatRange, replacing formats; the end position taken one lower.
  void FormatRangeUncond(const TQELCHPX* ACHPX, const TQELLogPos* APos1, const TQELLogPos* APos2);
  // Flips a character property (a TQELChpId) over the range, judged by the
  // format at APos1: underline toggles single/none, boolean ids negate.
  // Other ids change nothing.
  void ToggleFormat(int32_t Id, const TQELLogPos* APos1, const TQELLogPos* APos2);
  // Items AIndex1..AIndex2 (clamped) combine their runs.
  void CombineCharRuns(int32_t AIndex1, int32_t AIndex2);

  // ---- Lookups
  // From item AStartIndex on (cells included): the first marker break AId.
  bool FindMarker(int32_t AStartIndex, int32_t AId, TQELLogPara*& APara, TQELCharRun*& ACharRun);
  // The first graphic run holding AGraphic (cells searched column by column
  // within each row); ALP receives its paragraph and position.
  bool FindGraphic(const TQELGraphicObj* AGraphic, TQELLogPos* ALP);
  // The first watermark shape floating on a top-level paragraph; nil when none.
  TQELGraphicShape* FindWatermark() const;

  // ---- Layout support
  void ClearRows();
  void MakeDirty(const TQELLogPara* APara1, const TQELLogPara* APara2);
  double PixHeight() const;
  double PixWidth() const;
  // Widest laid-out paragraph or table.
  double PaginatedPixWidth() const;
  // Styled space before the first / after the last paragraph when it has
  // own exceptions, else 0 (points).
  double SpaceBefore() const;
  double SpaceAfter() const;
  // Every table's cells unselected.
  void ClearSelectedTables();

  // ---- Settings kept by the root data
  int32_t GetPPIX() const;
  void SetPPIX(int32_t AValue);
  int32_t GetPPIY() const;
  void SetPPIY(int32_t AValue);
  bool GetInheritCHPX() const;
  void SetInheritCHPX(bool AValue);
  TNotifyEvent GetDeleteCREvent() const;
  void SetDeleteCREvent(TNotifyEvent AValue);
  TQELDOP* GetFDOP() const;
  TQELPAP* GetMasterPAP() const;

  void BeginUpdate() { SetUpdating(true); }
  void EndUpdate() { SetUpdating(false); }

  // ---- Tables
  TQELTable* GetTables(int32_t AIndex) const;  // raises "Para item is not table"
  // A new empty table appended (width callback from FWidthEvent).
  TQELTable* AddTable();
  // nil unless 1 <= ACols <= 63 and 1 <= ARows <= 32767; style "TableGrid" when the document has it.
  TQELTable* AddTable(int32_t ACols, int32_t ARows);
  TQELTable* InsertTable(int32_t AIndex);
  // Moves every item of AParas here; AParas keeps one new empty paragraph.
  void SnatchParas(TQELLogParas* AParas);
  // Only the first paragraph stays, with one empty run in its first run's format.
  void SetEmptyKeepStyles();
  // Adopts an item made for this container (owned from now on).
  void AdoptItem(TQELLogParaItem* AItem);

  std::function<double()> FWidthEvent;
  TQELBulletListStyle FBulletStyle = ablsDefault;
  TQELNumberingStyleType FAutoNumbering = anstNone;
  int32_t FNumberingLevel = 0;

 protected:
  void DoNumbering(TQELLogPara* ANew, const TQELLogPara* APrevious);

  TQELLogPos FFirstPos;
  TQELLogPos FLastPos;
};

// ---- Tables -----------------------------------------------------------------

enum TQELTableCellFlag : uint8_t { atcfSelected = 0, atcfMerged, atcfMergedRoot, atcfMergedLast };
enum TQELTableCellAlignVert : uint8_t { atcavTop = 0, atcavCenter, atcavBottom, atcavBoth };
// Where a pixel point falls on a laid-out row.
enum TQELMouseCellHit : uint8_t {
  amchNone = 0,
  amchInside,
  amchLeftEdge,
  amchTopEdge,
  amchRightEdge,
  amchBottomEdge
};

class TQELTableCell : public TQELLogParaIterator {
 public:
  explicit TQELTableCell(TQELTableRow* ARow);
  ~TQELTableCell() override;

  TQELLogParas* GetParas() const { return FParas.get(); }
  TQELTableRow* GetRow() const { return FRow; }
  TQELTable* Table() const;
  TQELTableCellProps* GetProps() const { return FProps.get(); }
  // The properties always exist: nothing to do.
  void AddProps() {}
  void ClearContent();
  void Assign(const TQELTableCell* ACell, bool AAssignText);
  // A new cell of ARow, one empty paragraph formatted as this cell's last.
  std::unique_ptr<TQELTableCell> Clone(TQELTableRow* ARow) const;

  bool GetSelected() const { return FFlags & (1u << atcfSelected); }
  void SetSelected(bool V) { SetFlag(atcfSelected, V); }
  bool GetMerged() const { return FFlags & (1u << atcfMerged); }
  void SetMerged(bool V) { SetFlag(atcfMerged, V); }
  bool GetMergedRoot() const { return FFlags & (1u << atcfMergedRoot); }
  void SetMergedRoot(bool V) { SetFlag(atcfMergedRoot, V); }
  bool GetMergedLast() const { return FFlags & (1u << atcfMergedLast); }
  void SetMergedLast(bool V) { SetFlag(atcfMergedLast, V); }
  int32_t GetGridSpan() const { return FGridSpan; }
  void SetGridSpan(int32_t V) { FGridSpan = V <= 1 ? 0 : V; }
  // 0xFF000000 (automatic) when not set.
  uint32_t GetFillColor() const;
  void SetFillColor(uint32_t AValue);

  // Points.
  void SetWidth(double AValue);
  // A fraction of the table width, clamped to 0..1.
  void SetPcWidth(double AValue);
  double GetPcWidth() const;
  // The laid-out width once layout has placed the cell (FLayoutWidth);
  // before that, percent widths resolve against the table and fixed widths
  // are limited to the table's maximum width when that is above 1.
  double CalculatedWidth() const;
  double GetWidth() const { return CalculatedWidth(); }
  // Width less the table's resolved cell margins for this cell.
  double GetClientWidth() const;
  // Width less the cell's own margins (the table's where not set).
  double TextWidth() const;
  double GetLeft() const;
  // Row height; a merge root adds the rows it covers.
  double GetHeight() const;
  int32_t CalcRowSpan() const;
  // Grid columns up to and including this cell, judged from the row above
  // (the row below for the first row); 1 without a neighbouring row.
  int32_t CalcGridSpan() const;
  bool IsLeft() const { return FIndex == 0; }
  bool IsRight() const;
  // The first grid column the cell covers: the row's empty columns before
  // its first cell plus the spans of the cells to its left.
  int32_t GridCol() const;
  // For a cell a vertical merge covers (atcfMerged): the merge's first cell,
  // up the same grid column; nil for other cells or when there is none.
  TQELTableCell* MergeRoot() const;
  // For a merge root: the merge's last cell, down the same grid column
  // (itself when no cell below continues it); nil for other cells.
  TQELTableCell* MergeLast() const;
  // Same row: ACell's column minus this one's; else the row difference.
  // Raises "Cell is not in the same table" for cells of different tables.
  int32_t Compare(const TQELTableCell* ACell) const;
  // The cell holding this cell's table (nil at level 1).
  TQELTableCell* ParentCell() const;
  // The enclosing cell at table level ALevel (itself at its own level; nil
  // when this cell's level is below ALevel). ATable: the table last stepped
  // out of.
  TQELTableCell* ParentCell(int32_t ALevel) const;
  TQELTableCell* ParentCell(int32_t ALevel, TQELTable*& ATable) const;
  // The top-level item that holds the cell.
  TQELLogParaItem* RootPara() const;
  // At least two items, the last a zero-length paragraph after a table.
  bool LastParaIsAutoHidden() const;

  // ---- Borders as the cell sees them (own, else row's, else table's; may be nil)
  TQELDocPropBorder* BorderLeft() const;
  TQELDocPropBorder* BorderTop() const;
  TQELDocPropBorder* BorderRight() const;
  TQELDocPropBorder* BorderBottom() const;
  double TopHalfBorderHeight() const;
  double BottomHalfBorderHeight() const;
  // Keeps the neighbours' shared edges equal when a left or top border is set.
  void BorderChanged(TQELDocPropBorder* ABorder, bool ALeft, bool ATop, bool ARight, bool ABottom);

  // ---- Iterator operations (reading order through rows and nested tables)
  TQELTableCell* GetTableCell() override { return this; }
  TQELLogParaItem* GetOwnerItem() override;
  TQELLogPara* FirstPara() override;
  TQELLogPara* LastPara() override;
  TQELLogPara* NextPara(TQELLogParaItem* AItem) override;
  TQELLogPara* PrevPara(TQELLogParaItem* AItem) override;
  TQELLogPara* NextRow(TQELLogParaItem* AItem) override;
  TQELLogPara* PrevRow(TQELLogParaItem* AItem) override;
  // A cell gives text boxes no sub-document: nothing to do.
  void DoAddTextBox(TQELLogPara*, TQELGrTextBox*, TQELGrTextBox*) override {}
  const TQELTableStyle* GetTableStyle(TQELTableStyleParts& AParts) override;
  TQELLogPara* NextCell() override;
  TQELLogPara* PrevCell() override;
  TQELLogPara* NextCellDown() override;
  TQELLogPara* NextCellUp() override;
  TQELLogPara* NextCellLeft() override;
  TQELLogPara* NextCellRight() override;
  TQELTableCell* CellRight() const;
  TQELTableCell* CellLeft() const;
  TQELTableCell* CellDown() const;
  TQELTableCell* CellUp() const;

  TQELTableCellAlignVert FAlignVert = atcavTop;
  bool FReadOnly = true;
  uint16_t FCnfStyle = 0;
  float FPixX1 = 0, FPixX2 = 0;  // laid-out horizontal span (written by layout)
  int32_t FPermId = 0;
  // Written by layout: the width in points its columns give the cell
  // (negative until laid out; setting a width clears it) and the first grid
  // column the cell covers.
  double FLayoutWidth = -1;
  int32_t FLayoutCol = 0;

 private:
  void SetFlag(TQELTableCellFlag F, bool V) { V ? FFlags |= (1u << F) : FFlags &= ~(1u << F); }
  std::unique_ptr<TQELLogParas> FParas;
  TQELTableRow* FRow;
  uint32_t FFlags = 0;
  std::unique_ptr<TQELTableCellProps> FProps;
  int32_t FGridSpan = 0;
};

class TQELTableRow : public TQELIndexObjectList {
 public:
  explicit TQELTableRow(TQELTable* ATable);
  ~TQELTableRow() override;
  TQELTable* GetTable() const { return FTable; }
  TQELTableCell* Add();
  // Takes ACell (owned from now on).
  TQELTableCell* Add(std::unique_ptr<TQELTableCell> ACell);
  TQELTableCell* Insert(int32_t ACol);
  // An index at or past the end answers the last cell (nil when empty).
  TQELTableCell* GetCells(int32_t Index) const;
  // ACol, or the last index when ACol is past the end.
  int32_t CellN(int32_t ACol) const { return ACol >= Count() ? Count() - 1 : ACol; }
  TQELTableCell* Last() const { return Count() ? GetCells(Count() - 1) : nullptr; }
  TQELLogPara* FirstPara() const;
  TQELLogPara* LastPara() const;
  TQELTableRowProps* GetProps() const { return FProps.get(); }
  TQELTableRowProps* AddProps();
  void Assign(const TQELTableRow* ARow, bool AAssignText);
  void AssignWidthHeight(const TQELTableRow* ARow);
  // A new row of the same table with both heights and cloned cells.
  std::unique_ptr<TQELTableRow> Clone() const;
  void ClearContent();
  double GetHeight() const { return std::max(FHeight, FAHeight); }
  double PixHeight() const { return double(FPixY2) - double(FPixY1); }
  double GetWidth() const;
  // Every cell selected (True without cells).
  bool GetSelected() const;
  bool HasText() const;
  bool IsTop() const { return FIndex == 0; }
  bool IsBottom() const;
  // The cell at AIndex is the very object the row above holds there.
  bool IsMergedChild(int32_t AIndex) const;
  // The next / previous row, leaving the table through enclosing cells.
  TQELTableRow* NextRow() const;
  TQELTableRow* PrevRow() const;
  // Merges columns ACol1..ACol2 (clamped) into the first.
  void MergeCells(int32_t ACol1, int32_t ACol2);
  void MakeDirty(TQELLogPara* APara);
  // Pixels; ACell receives each cell tried (the hit one when not amchNone).
  TQELMouseCellHit Hit(double AX, double AY, TQELTableCell*& ACell) const;
  // The first cell whose running width reaches AWidth (points); else the last.
  TQELTableCell* HitWidth(double AWidth) const;
  // The cell covering grid column ACol (counting the empty columns before
  // the first cell and each cell's span); nil when none does.
  TQELTableCell* CellAtGridCol(int32_t ACol) const;
  // Widest drawn top / bottom border over the cells (points).
  double TopBorderMaxSize(bool AIsInside) const;
  double BottomBorderMaxSize(bool AIsInside) const;

  double FHeight = 0;
  double FAHeight = 0;
  double FMHeight = 0;          // measured content height (written by layout)
  float FPixY1 = 0, FPixY2 = 0;  // laid-out vertical span (written by layout)
  bool FRptData = false;
  uint16_t FCnfStyle = 0;
  bool FPermission = false;
  int32_t FIndex = 0;  // position in the table, kept by the table
  // Grid columns left empty before the first cell and after the last one,
  // and the widths the file gives that room (points; 0 when not given).
  int32_t FGridBefore = 0, FGridAfter = 0;
  double FWBefore = 0, FWAfter = 0;
  // Written by layout: the room in points before the first cell.
  double FLayoutBefore = 0;

 private:
  TQELTable* FTable;
  std::unique_ptr<TQELTableRowProps> FProps;
};

// The rows of a table in order; every change keeps each row's FIndex current.
class TQELTableRows : public TObjectList<TQELTableRow> {
 public:
  explicit TQELTableRows(TQELTable* ATable) : FTable(ATable) {}
  using TObjectList<TQELTableRow>::Add;
  using TObjectList<TQELTableRow>::Insert;
  // A new empty row of this table appended / inserted at AIndex.
  TQELTableRow* Add();
  TQELTableRow* Insert(int32_t AIndex);
  void Reindex();
  // Every cell's container emptied.
  void ClearContent();
  void Assign(const TQELTableRows* ARows, bool AAssignText);
  // Replaces the rows by new rows assigned from rows ARow1..ARow2 of ARows.
  void Assign(const TQELTableRows* ARows, int32_t ARow1, int32_t ARow2, bool AAssignText);

  TQELTable* FTable;  // not owned

 protected:
  void Notify(TQELTableRow* AItem, TListNotification AAction) override;
};

class TQELTable : public TQELLogParaItem {
 public:
  explicit TQELTable(TQELLogParas* AParas);
  ~TQELTable() override;

  TQELLogParaType Type_() const override { return alptTable; }
  // A table has no plain text: "Error Message".
  std::u16string GetPlainText() const override;
  // Per row CR LF, then per cell TAB and the cell's file text.
  std::u16string GetFileText() const override;
  TQELLogParaItem* Clone(TQELLogParasBase* AParas) const override;
  // A table is not copied by range: raises "Not implemented".
  TQELLogParaItem* Clone(TQELLogParasBase* AParas, int32_t ALogPos1, int32_t ALogPos2) const override;
  void ClearRows() override {}
  // Whole-table formatting reaches every paragraph, nested tables included.
  void FormatAll(const TQELCHPX* ACHPX) override;
  void FormatAllUncond(const TQELCHPX* ACHPX) override;
  void FormatRange(const TQELCHPX* ACHPX, int32_t CP1, int32_t CP2) override;
  int32_t EndOfParaPos() const override;
  void CombineCharRuns() override;
  double PixHeight() const override;
  double PixWidth() const override;

  int32_t Count() const { return FRows.Count(); }
  TQELTableRows* GetRowList() { return &FRows; }
  TQELTableRow* GetRows(int32_t Index) const;
  TQELTableCell* GetCells(int32_t ACol, int32_t ARow) const;
  TQELTableRow* LastRow() const { return Count() ? FRows.Last() : nullptr; }
  // nil when the table or its first / last row is empty.
  TQELTableCell* FirstCell() const;
  TQELTableCell* LastCell() const;
  TQELLogPara* FirstPara() const;
  TQELLogPara* LastPara() const;
  TQELLogPara* LastRowCell0LastPara() const;
  int32_t MaxCells() const;
  // No rows, or some row without cells.
  bool Empty() const;
  int32_t Level() const;
  // This table or the enclosing one (walking outwards) whose container is AParas.
  TQELTable* IsTableInParas(const TQELLogParasBase* AParas);
  TQELTableRow* Add();
  TQELTableRow* Insert(int32_t AIndex);
  // A clone of the last row appended; raises "Empty table" without rows.
  TQELTableRow* Append();
  void AddRow(int32_t ACols);
  void AddRows(int32_t ACols, int32_t ARows);
  void SetDimension(int32_t ACols, int32_t ARows);
  void Assign(const TQELTable* ATable, bool AAssignText);
  // Rows ARow1..ARow2 of ATable only.
  void Assign(const TQELTable* ATable, int32_t ARow1, int32_t ARow2, bool AAssignText);
  void ClearContent();
  void InsertCol(TQELTableCell* ACell, bool ALeft);
  void DeleteCol(int32_t ACol, int32_t ARow, bool AKeepSize);
  void DeleteCol(TQELTableCell* ACell, bool AKeepSize);
  void InsertRow(TQELTableCell* ACell, bool AAbove);
  void DeleteRow(int32_t ARow);
  void DeleteRow(TQELTableCell* ACell);
  void MergeCells(int32_t ACol1, int32_t ARow1, int32_t ACol2, int32_t ARow2);
  // Every cell in the rectangle of the two cells keeps only its first paragraph's format.
  void SetEmpty(TQELTableCell* ACell1, TQELTableCell* ACell2);
  // A tracked deletion of the same cells: their text (that of the tables
  // nested in them too) stays, marked deleted with ARevision (text its own
  // author inserted goes).
  void DeleteText(TQELTableCell* ACell1, TQELTableCell* ACell2, const TQELRevisionData* ARevision);
  // Clamps ARow to the rows, then ACol to that row's cells.
  void SetWithinTable(int32_t& ACol, int32_t& ARow) const;
  void MakeDirty(TQELLogPara* APara);
  void Reindex();
  void ApplyRevision(const TQELRevisionData* ARevision);

  // ---- Widths (points unless Pix)
  // By the table's width type: auto and fixed less the cell margins,
  // percent of the enclosing cell or of the parent width (400 without one).
  double CalculatedWidth() const;
  // Cells keep their share of each row.
  void SetWidth(double AWidth);
  void SetWidthPercent(double APercent);
  void SetHeightPercent(double APercent);
  void SetColWidth(int32_t ACol, double AValue);
  // Moves the edge at pixel AX right of column Index by AValue points.
  void SetColDeltaWidth(int32_t Index, double AX, double AValue);
  void AutoSizeColumns();
  double ColPaginatedPixWidth(int32_t ACol) const;
  double PixWidth2() const;
  // The widest cell at column ACol over the rows that have one; 0 when none.
  double GetColWidth(int32_t ACol) const;

  // ---- Selection
  void Select(bool ASelect);
  void Select(int32_t ARow1, int32_t ARow2);
  void Select(int32_t ACol1, int32_t ARow1, int32_t ACol2, int32_t ARow2);
  // Adds column ACol (clamped per row) to the selection.
  void Select(int32_t ACol);
  // Rows AFirst..ALast: the row whose laid-out span holds AY (pixels); nil when none.
  TQELTableRow* Hit(double AY, int32_t AFirst, int32_t ALast) const;
  // The container of the cell of that row spanning AX; nil when none.
  TQELLogParas* Hit(double AX, double AY, int32_t AFirst, int32_t ALast) const;

  void IncNested();
  void DecNested();

  TQELTAPX* GetTAPX() const { return FTAPX.get(); }
  int32_t FNestedCount = 0;
  std::u16string FName;
  std::function<double()> FParentWidth;
  double FYPos = 0;          // written by layout
  bool FAnySelected = false;
  TObject* FReportData = nullptr;  // not owned; the report engine's slot
  double FMaxWidth = 0;      // above 1: fixed cell widths are limited to it
  // The widths of the grid columns in points as the file gives them (empty
  // when it gives none): cells cover them by their grid spans.
  std::vector<double> FGrid;
  // Written by layout: how far (points) the table's alignment moves it right.
  double FLayoutShift = 0;

 private:
  void IncNested(int32_t ADelta);
  mutable bool FCalculatingWidth = false;
  std::unique_ptr<TQELTAPX> FTAPX;
  TQELTableRows FRows{this};
};

// One cell as the automatic column layout of a table sees it: the grid
// columns it covers, the narrowest and the widest width of its content
// (points, margins included), and its own width (0: none).
struct TQELColumnCell {
  size_t Col = 0;
  size_t Span = 1;
  double Min = 0, Max = 0;
  double Own = 0;
};

// The widths of AColumns grid columns whose cells are ACells, laid out in
// ARoom points as a browser lays out a table of automatic layout. A column
// is never narrower than its narrowest content (its widest word, picture or
// nested table) while the narrowest widths of all fit; room over that goes
// first to columns with a width of their own, up to it, then to the others,
// up to their content's widest width, each in proportion to what it lacks.
// With AFill (a table of a fixed or percent width) the room left after that
// widens the columns without a width of their own in proportion to their
// widest content; without it the table stays as narrow as its content. When
// not even the narrowest widths fit, the widest columns are cut to one width
// filling ARoom. A cell spanning columns widens those it covers to its needs.
std::vector<double> QELAutoColumnWidths(const std::vector<TQELColumnCell>& ACells, size_t AColumns, double ARoom,
                                        bool AFill);

// ---- Notes, field ranges, walkers and typed lists ---------------------------

class TQELFootnotesList;

// One footnote or endnote in the notes sub-document.
class TQELFootnoteItem : public TQELFootnoteBaseItem {
 public:
  explicit TQELFootnoteItem(bool AIsEndnote = false) : FIsEndnote(AIsEndnote) {}
  std::u16string GetPlainText() override;
  void SetPlainText(const std::u16string&) override {}
  // Mark, start and end paragraph all := Value.
  void SetFNotePara(TQELLogPara* Value) { FFNotePara = FStartPara = FEndPara = Value; }
  // The note's text runs from its mark paragraph (the first note also takes
  // the paragraphs before it) up to the paragraph before the next mark of
  // the same kind (footnote or endnote) or, given the notes' list AList,
  // before the next paragraph another of its notes begins at (a note whose
  // mark was deleted from its text still begins at the paragraph it had).
  void CalcLimits(const TQELFootnotesList* AList = nullptr);
  double Height() const;
  // AItem is leaving the notes container (see FItemRemovedEvent). When it is
  // or holds one of the note's paragraphs, the note moves on to what is left:
  // its mark paragraph to the neighbour the mark went to (joined paragraphs),
  // its first and last paragraph to the nearest remaining ones; a note whose
  // mark is gone keeps no paragraph at all. So none of the three ever names
  // a freed paragraph.
  void ItemRemoved(TQELLogParaItem* AItem);

  TQELLogPara* FFNotePara = nullptr;  // not owned
  TQELLogPara* FStartPara = nullptr;  // not owned
  TQELLogPara* FEndPara = nullptr;    // not owned
  bool FIsEndnote;
};

class TQELFootnotesList : public TObjectList<TQELFootnoteItem> {
 public:
  explicit TQELFootnotesList(bool AIsEndnote = false) : FIsEndnote(AIsEndnote) {}
  TQELFootnoteItem* Add();
  // Takes AFootnote.
  TQELFootnoteItem* Add(std::unique_ptr<TQELFootnoteItem> AFootnote);
  TQELFootnoteItem* Insert(int32_t AIndex);
  TQELLogPara* FirstPara() const { return Count() ? First()->FStartPara : nullptr; }
  TQELLogPara* LastPara() const { return Count() ? Last()->FEndPara : nullptr; }
  TQELFootnoteItem* FindByFileId(int32_t AFileId) const;
  // Whether a note other than AExcept has APara as its mark paragraph.
  bool BeginsOtherNote(const TQELLogPara* APara, const TQELFootnoteItem* AExcept) const;
  void Reindex();
  // Each note's mark paragraph is the first paragraph of AText (the notes'
  // text) holding its own mark, wherever edits took the mark (a mark
  // brought back by undo or a paste gives its note its text again); a note
  // whose mark is nowhere keeps no paragraph.
  void Relink(TQELLogParas* AText);
  // Tells every note that AItem leaves the notes container.
  void ItemRemoved(TQELLogParaItem* AItem);

  TQELFootnoteItem* FLastAdded = nullptr;
  bool FIsEndnote;
};

// The text range of a field, bookmark or comment between two marks.
class TQELFieldSelectionImpl : public TQELFieldSelection {
 public:
  std::u16string GetPlainText() override;
  void SetPlainText(const std::u16string& S) override;
  bool IsRange() override { return FFirstPara && FLastPara && FFirstRun && FLastRun && FFirstRun != FLastRun; }
  bool SamePara() override { return FFirstPara == FLastPara; }

  TQELCharRunLinked* FFirstRun = nullptr;  // not owned
  TQELLogPara* FFirstPara = nullptr;       // not owned
  TQELCharRunLinked* FLastRun = nullptr;   // not owned; nil while open
  TQELLogPara* FLastPara = nullptr;        // not owned; nil while open
};

// Reports every paragraph, run, table and cell of a container, depth first.
class TQELLogParasIterator {
 public:
  void Iterate(TQELLogParas* AParas);
  std::function<void(TObject*)> FParaEvent, FTableEvent, FCellEvent, FCharRunEvent;
};

// Steps run by run across paragraphs (and through tables, as the owners do).
class TQELCharRunIterator {
 public:
  explicit TQELCharRunIterator(TQELLogParas* AParas) : FParas(AParas) { BeginIterate(); }
  void BeginIterate();
  void BeginIterate(TQELLogPara* APara, TQELCharRun* ACR) { FCurrPara = APara; FCurrCharRun = ACR; }
  bool IterateNext();
  bool IteratePrev();
  TQELLogPara* GetCurrPara() const { return FCurrPara; }
  TQELCharRun* GetCurrCharRun() const { return FCurrCharRun; }
  bool GetParaChanged() const { return FParaChanged; }

 private:
  TQELLogParas* FParas;
  TQELLogPara* FCurrPara = nullptr;
  TQELCharRun* FCurrCharRun = nullptr;
  bool FParaChanged = true;
};

class TQELLogParaList : public TObjectList<TQELLogParaItem> {
 public:
  TQELLogParaList() : TObjectList<TQELLogParaItem>(false) {}
};

class TQELTableCellList : public TObjectList<TQELTableCell> {
 public:
  TQELTableCellList() : TObjectList<TQELTableCell>(false) {}
};

class TQELTableStack {
 public:
  void Push(TQELTable* ATable) { FItems.push_back(ATable); }
  // nil when empty.
  TQELTable* Pop();
  TQELTable* Peek() const { return FItems.empty() ? nullptr : FItems.back(); }
  int32_t Count() const { return int32_t(FItems.size()); }

 private:
  std::vector<TQELTable*> FItems;
};

// ---- Paragraph content builders and search ----------------------------------
// Builders of a paragraph's fields, form fields and bookmarks (the paragraph
// class keeps its own run placement; these build on it).

// Opens a bookmark AName at ACharPos. A name the document already has is
// reported as error 4100 and answers nil (the paragraph is unchanged).
TQELBookmark* InsertBookmark(TQELLogPara* APara, int32_t ACharPos, const std::u16string& AName);
// As above, closed at once around AText.
TQELBookmark* InsertBookmark(TQELLogPara* APara, int32_t ACharPos, const std::u16string& AName,
                             const std::u16string& AText);
TQELBookmark* AppendBookmark(TQELLogPara* APara, const std::u16string& AName);
TQELBookmark* AppendBookmark(TQELLogPara* APara, const std::u16string& AName, const std::u16string& AText);
// Closes ABookmark in APara (end mark appended).
void EndBookmark(TQELLogPara* APara, TQELBookmark* ABookmark);

// Form fields: begin mark, separator, result text, end mark. The field is
// owned by its begin mark.
TQELComplexField* AppendFormFieldText(TQELLogPara* APara, const TQELCHPX* ACHPX, const std::u16string& AName,
                                      int32_t AMaxLength, const std::u16string& ADefault);
TQELComplexField* AppendFormFieldCheckBox(TQELLogPara* APara, const TQELCHPX* ACHPX, const std::u16string& AName,
                                          bool ADefault);
// AValues as comma text; result: the value at ADefault, or four spaces.
TQELComplexField* AppendFormFieldComboBox(TQELLogPara* APara, const TQELCHPX* ACHPX, const std::u16string& AName,
                                          const std::u16string& AValues, int32_t ADefault);

enum TQELFindTextOption : uint8_t { aftoMatchCase = 0, aftoWholeWordsOnly, aftoWildcards };
using TQELFindTextOptions = TSet<TQELFindTextOption>;

// The running search over one paragraph (held by the paragraph's FFind).
class QELLogParaFindData : public TQELLogParaFindDataBase {
 public:
  void Invalidate(TQELLogPara* APara) override;

  TQELLogPara* FPara = nullptr;  // not owned
  std::u16string FFindText;
  std::u16string FFindSrcText;
  int32_t FFindCharPos = 1;
  TQELFindTextOptions FFindOptions;
};

// Starts a search for AText from ACharPos (1-based). Wildcards are not
// supported: the option raises "Wildcard search is not supported".
void BeginFindText(TQELLogPara* APara, const std::u16string& AText, int32_t ACharPos, TQELFindTextOptions AOptions);
// The next hit's 1-based position (0 when none); whole-word searches skip
// hits inside words.
bool FindTextNext(TQELLogPara* APara, int32_t& ACharPos);
void EndFindText(TQELLogPara* APara);

// ---- List numbering of a paragraph -------------------------------------------
// Level 0 of a new bullet list unless already in a list; the container's
// bullet style picks the glyph; auto numbering becomes bullets when off.
void BeginBullet(TQELLogPara* APara);
// Level 0 of a new numbered list of AListStyle unless already in a list.
void BeginNumbering(TQELLogPara* APara, TQELNumberingStyleType AListStyle);
void BeginMultilevel(TQELLogPara* APara, TQELMultilevelListStyle AListStyle);
// Leaves the list; auto numbering off; a "ListParagraph" style is cleared.
void EndBulletNumbering(TQELLogPara* APara);
// Leaves the list like EndBulletNumbering but keeps the container's auto
// numbering; the paragraph reports itself changed.
void RemoveBulletNumbering(TQELLogPara* APara);
// Moves a paragraph that is in a list to level ALevel (0..8) of the same list.
void ChangeMultilevelLevel(TQELLogPara* APara, int32_t ALevel);
// Puts the paragraph on list level ANumbering, styled "ListParagraph".
void MakeNumbering(TQELLogPara* APara, TQELNumberingBase* ANumbering);
// A paragraph outside a list between list paragraphs takes the exceptions
// and list level of the previous (else the next) list paragraph.
void CheckNumbering(TQELLogPara* APara);

// ---- More content builders -----------------------------------------------------
// ACharPos is 1-based; 2147483647 means the end of the paragraph. Builders
// that take a run, field or graphic own it from then on (the paragraph's
// runs hold it).

class TQELPicture;
class TQELGraphicPicture;
class TQELGraphicShape;
class TStream;
enum TQELGrObjHorizAlignmentType : uint8_t;

// A merge field (kind asftMergeField, instruction AInstr) in a run of its
// own after the run holding ACP, else appended; answers the field.
TQELSimpleField* InsertField(TQELLogPara* APara, const TQELCHPX* ACHPX, int32_t ACP, const std::u16string& AText,
                             const std::u16string& AInstr);
TQELSimpleField* AppendField(TQELLogPara* APara, const TQELCHPX* ACHPX, const std::u16string& AText,
                             const std::u16string& AInstr);
TQELSimpleField* AppendField(TQELLogPara* APara, const std::u16string& AText, const std::u16string& AInstr);
TQELCharRunFldChar* AppendComplexField(TQELLogPara* APara, const std::u16string& AText, const std::u16string& ACode);
TQELCharRunFldChar* BeginTOC(TQELLogPara* APara, const std::u16string& AText, const std::u16string& ACode);
TQELCharRunFldChar* EndTOC(TQELLogPara* APara);

// Form fields without exceptions and inserted at a position. An insert at a
// position no run holds adds nothing and answers nil.
TQELComplexField* AppendFormFieldText(TQELLogPara* APara, const std::u16string& AName, int32_t AMaxLength,
                                      const std::u16string& ADefault);
TQELComplexField* InsertFormFieldText(TQELLogPara* APara, int32_t ACharPos, const std::u16string& AName,
                                      int32_t AMaxLength, const std::u16string& ADefault);
TQELComplexField* AppendFormFieldCheckBox(TQELLogPara* APara, const std::u16string& AName, bool ADefault);
TQELComplexField* InsertFormFieldCheckBox(TQELLogPara* APara, int32_t ACharPos, const std::u16string& AName,
                                          bool ADefault);
TQELComplexField* AppendFormFieldComboBox(TQELLogPara* APara, const TQELCHPX* ACHPX, const std::u16string& AName,
                                          const TStringList& AValues, int32_t ADefault);
TQELComplexField* AppendFormFieldComboBox(TQELLogPara* APara, const std::u16string& AName,
                                          const std::u16string& AValues, int32_t ADefault);
TQELComplexField* AppendFormFieldComboBox(TQELLogPara* APara, const std::u16string& AName,
                                          const TStringList& AValues, int32_t ADefault);
TQELComplexField* InsertFormFieldComboBox(TQELLogPara* APara, int32_t ACharPos, const std::u16string& AName,
                                          const std::u16string& AValues, int32_t ADefault);
TQELComplexField* InsertFormFieldComboBox(TQELLogPara* APara, int32_t ACharPos, const std::u16string& AName,
                                          const TStringList& AValues, int32_t ADefault);

// A bookmark from ACharPos1 to ACharPos2 (both 1-based, inclusive); nil
// when ACharPos1 is at or past the paragraph end or the name exists
// (error 4100).
TQELBookmark* InsertBookmark(TQELLogPara* APara, int32_t ACharPos1, int32_t ACharPos2, const std::u16string& AName);

// A comment opened at the end of the paragraph (its start mark is also the
// range's last run until EndComment); owned by its marks.
TQELComment* AppendComment(TQELLogPara* APara, const TQELCHPX* ACHPX, const std::u16string& AAuthor,
                           const std::u16string& AText);
TQELComment* AppendComment(TQELLogPara* APara, const std::u16string& AAuthor, const std::u16string& AText);
TQELComment* AppendComment(TQELLogPara* APara, const TQELCHPX* ACHPX, const std::u16string& AAuthor,
                           const TStringList& AStrings);
TQELComment* AppendComment(TQELLogPara* APara, const std::u16string& AAuthor, const TStringList& AStrings);
// Closes AComment in APara (end mark appended).
void EndComment(TQELLogPara* APara, TQELComment* AComment);

// Hyperlinks: by address (the document's hyperlink of that address reused,
// else a new URL link) or with a hyperlink of the document; inserted ones
// get the character style "Hyperlink".
TQELHyperlink* InsertHyperlink(TQELLogPara* APara, const TQELCHPX* ACHPX, const std::u16string& AAddress,
                               const std::u16string& AText, int32_t ACharPos);
TQELHyperlink* InsertHyperlink(TQELLogPara* APara, const std::u16string& AAddress, const std::u16string& AText,
                               int32_t ACharPos);
TQELHyperlink* InsertHyperlink(TQELLogPara* APara, const TQELCHPX* ACHPX, TQELHyperlink* AHyperlink,
                               const std::u16string& AText, int32_t ACharPos);
TQELHyperlink* InsertHyperlink(TQELLogPara* APara, TQELHyperlink* AHyperlink, const std::u16string& AText,
                               int32_t ACharPos);
// Always a new hyperlink of the document: a URL link when AAddress is a
// URL, else a bookmark link; styled "Hyperlink".
TQELHyperlink* AppendHyperlink(TQELLogPara* APara, const TQELCHPX* ACHPX, const std::u16string& AAddress,
                               const std::u16string& AText);
TQELHyperlink* AppendHyperlink(TQELLogPara* APara, const std::u16string& AAddress, const std::u16string& AText);
// A run of AHyperlink appended; no style applied.
TQELHyperlink* AppendHyperlink(TQELLogPara* APara, const TQELCHPX* ACHPX, TQELHyperlink* AHyperlink,
                               const std::u16string& AText);
TQELHyperlink* AppendHyperlink(TQELLogPara* APara, TQELHyperlink* AHyperlink, const std::u16string& AText);

// The paragraph position that a run placed at ACharPos by the builders
// below (graphics, notes, hyperlinks) takes: after an atom run standing
// there, the paragraph's end where they append, else ACharPos.
int32_t PlacedCharPos(TQELLogPara* APara, int32_t ACharPos);
// Inline graphics: a graphic run at ACharPos (after an atom run, taking its
// exceptions; else after splitting the text run); answers the graphic.
TQELGraphicObj* InsertGraphic(TQELLogPara* APara, std::unique_ptr<TQELGraphicObj> AGraphic, int32_t ACharPos,
                              bool AFullWidth);
TQELGraphicObj* AppendGraphic(TQELLogPara* APara, std::unique_ptr<TQELGraphicObj> AGraphic);
// APicture must be held by the document's picture store. The file forms
// raise the store's exceptions for a missing file or an unknown type; the
// stream form answers nil for data of no known image type.
TQELGraphicPicture* InsertPicture(TQELLogPara* APara, TQELPicture* APicture, int32_t ACharPos);
TQELGraphicPicture* InsertPicture(TQELLogPara* APara, const std::u16string& AFilename, int32_t ACharPos);
TQELGraphicPicture* InsertPicture(TQELLogPara* APara, TStream& AStream, TQELPictureType APictType, int32_t ACP);
TQELGraphicPicture* AppendPicture(TQELLogPara* APara, TQELPicture* APicture);
TQELGraphicPicture* AppendPicture(TQELLogPara* APara, const std::u16string& AFilename);
TQELGraphicPicture* AppendPicture(TQELLogPara* APara, TStream& AStream, TQELPictureType APictType);
// A full-width horizontal rule (AHeight points thick, 100 % long).
TQELGraphicObj* InsertHorizontalLine(TQELLogPara* APara, int32_t ACharPos, TQELGrObjHorizAlignmentType AAlign,
                                     double AHeight);
TQELCharRunGraphic* _AppendHorizontalLine(TQELLogPara* APara, TQELGrObjHorizAlignmentType AAlign, double AHeight);
TQELCharRunGraphic* AppendHorizontalLine(TQELLogPara* APara, TQELGrObjHorizAlignmentType AAlign, double AHeight);
// Floating pictures anchored to the paragraph, wrapped left or right of it;
// the one-argument file form floats in front of the text.
TQELGraphicPicture* AddPicture(TQELLogPara* APara, TQELPicture* APicture, bool ALeft);
TQELGraphicPicture* AddPicture(TQELLogPara* APara, const std::u16string& AFilename, bool ALeft);
TQELGraphicPicture* AddPicture(TQELLogPara* APara, const std::u16string& AFilename);
// Text boxes: a shape of the store's text-box type with a text box that the
// paragraph's owner registers; floating (AddTextBox) or inline.
TQELGraphicShape* AddTextBox(TQELLogPara* APara);
TQELGraphicShape* InsertTextBox(TQELLogPara* APara, int32_t ACharPos);
TQELGraphicShape* AppendTextBox(TQELLogPara* APara);

TQELCharRunBreak* AppendBreak(TQELLogPara* APara, TQELCharRunBreakType ABreakType);
// A footnote (reference) run placed as inline graphics are; answered.
TQELCharRunFootnote* InsertFootnote(TQELLogPara* APara, int32_t ACharPos);
TQELCharRunFootnote* InsertFootnoteRef(TQELLogPara* APara, int32_t ACharPos);
// From the run holding ACP on, then through the following paragraphs: the
// first note reference run whose endnote flag is AEndnote; nil when none.
TQELCharRunFootnote* FindNextFootnoteRef(TQELLogPara* APara, int32_t ACP, bool AEndnote);

// Text with leading format codes (\B \b \I \i \U \u \CRRGGBB \sNN \F"name")
// placed at ACharPos, one run per formatted piece, in text order.
void InsertFormattedText(TQELLogPara* APara, const TQELCHPX* ACHPX, int32_t ACharPos, const std::u16string& AText);
void InsertFormattedText(TQELLogPara* APara, int32_t ACharPos, const std::u16string& AText);
void AppendFormattedText(TQELLogPara* APara, const TQELCHPX* ACHPX, const std::u16string& AText);
void AppendFormattedText(TQELLogPara* APara, const std::u16string& AText);

// The paragraphs of ATable's cells, row by row and cell by cell, those of
// the tables nested in them in their places: how a writer writes a table
// nested deeper than its format's reader keeps tables (in the cell around
// it), so that it never writes a table deeper than that.
std::vector<TQELLogPara*> QELTableParasFlat(TQELTable* ATable);

#include "QEL/document/QELLogParas_Selection.h"
