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
class TQELTAPX;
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
  void AssignEnd(TQELLogPara* APara);
  // Raises "Invalid char pos" below 1; no upper bound.
  virtual void SetCharPos(int32_t ACP);
  virtual int32_t EndOfParaPos() const { return FPara ? FPara->EndOfParaPos() : 1; }
  bool AtStart() const { return FCharPos <= 1; }
  bool AtEnd() const { return FPara && FCharPos >= FPara->EndOfParaPos(); }
  bool Valid() const { return FPara && FCharPos >= 1 && FCharPos <= FPara->EndOfParaPos(); }
  void SetWithinLimits();
  bool CPIsAtBOP() const { return FCharPos == 1; }
  bool CPIsAtEOP() const { return FCharPos == EndOfParaPos(); }
  bool IsAtBeginningOfDoc() const;
  bool IsAtEndOfDoc() const;
  TQELCharType CharType() const;
  TQELCharRun* GetCharRun() const;

  // ---- Compare: positive when ALP lies after this position.
  int32_t Compare(const TQELLogPos* ALP, TQELPosCompareData* AData) const;
  int32_t Compare(const TQELLogPos* ALP) const;
  bool Equal(const TQELLogPos* ALP) const;
  bool Greater(const TQELLogPos* ALP) const;
  bool GreaterEqual(const TQELLogPos* ALP) const;
  bool Less(const TQELLogPos* ALP) const;
  bool LessEqual(const TQELLogPos* ALP) const;

  // ---- Moves
  virtual void MoveRelative(int32_t AOffset) { FCharPos += AOffset; }
  virtual void MovePosNext();
  virtual void MovePosPrev();
  virtual void MoveEndOfPara();
  virtual void MoveBeginningOfPara();
  virtual void MoveParaNext();
  virtual void MoveParaPrev();
  virtual bool MoveWordNext();
  virtual bool MoveWordPrev();
  virtual bool MoveWordEnd();
  virtual bool MoveRevisionNext();
  virtual bool MoveEditNext();
  virtual bool MoveEditPrev();
  bool MoveCharNext();
  bool MoveCharPrev();
  bool MoveCharRunNext(TQELCharRun*& ACR);
  bool MoveCharRunPrev(TQELCharRun*& ACR);

  int32_t FCharPos = 1;
  TQELLogPara* FPara = nullptr;  // not owned
  bool FParaChanged = true;
};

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
  // Items joined by CR LF; a table contributes its file text.
  std::u16string GetPlainText() const;
  bool HasText() const;

  // ---- Structure
  void Validate();
  // Returns the paragraph that continues after APos.
  TQELLogPara* SplitAtPos(const TQELLogPos* APos);
  // Pastes a fragment at ALogPos.
  void Insert(const TQELLogPos* ALogPos, const TQELLogParas* AParas);
  // A copy of ATable (with text) before the paragraph at ALogPos (split
  // there unless at its start); answers the copy.
  TQELTable* Insert(const TQELLogPos* ALogPos, const TQELTable* ATable);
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

  // ---- Lookups
  // From item AStartIndex on (cells included): the first marker break AId.
  bool FindMarker(int32_t AStartIndex, int32_t AId, TQELLogPara*& APara, TQELCharRun*& ACharRun);

  // ---- Layout support
  void ClearRows();
  void MakeDirty(const TQELLogPara* APara1, const TQELLogPara* APara2);
  double PixHeight() const;
  double PixWidth() const;

  void BeginUpdate() { SetUpdating(true); }
  void EndUpdate() { SetUpdating(false); }

  // ---- Tables
  TQELTable* GetTables(int32_t AIndex) const;  // raises "Para item is not table"
  // A new empty table appended (width callback from FWidthEvent).
  TQELTable* AddTable();
  // nil unless 1 <= ACols <= 63 and 1 <= ARows <= 32767.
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

class TQELTableCell : public TQELLogParaIterator {
 public:
  explicit TQELTableCell(TQELTableRow* ARow);
  ~TQELTableCell() override;

  TQELLogParas* GetParas() const { return FParas.get(); }
  TQELTableRow* GetRow() const { return FRow; }
  TQELTable* Table() const;
  TQELTableCellProps* GetProps() const { return FProps.get(); }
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

  // Points.
  void SetWidth(double AValue);
  double CalculatedWidth() const;
  double GetWidth() const { return CalculatedWidth(); }
  double GetLeft() const;
  // Row height; a merge root adds the rows it covers.
  double GetHeight() const;
  int32_t CalcRowSpan() const;
  bool IsLeft() const { return FIndex == 0; }
  bool IsRight() const;

  // ---- Iterator operations (reading order through rows and nested tables)
  TQELTableCell* GetTableCell() override { return this; }
  TQELLogParaItem* GetOwnerItem() override;
  TQELLogPara* FirstPara() override;
  TQELLogPara* LastPara() override;
  TQELLogPara* NextPara(TQELLogParaItem* AItem) override;
  TQELLogPara* PrevPara(TQELLogParaItem* AItem) override;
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
  explicit TQELTableRow(TQELTable* ATable) : FTable(ATable) {}
  ~TQELTableRow() override;
  TQELTable* GetTable() const { return FTable; }
  TQELTableCell* Add();
  TQELTableCell* Insert(int32_t ACol);
  // An index at or past the end answers the last cell (nil when empty).
  TQELTableCell* GetCells(int32_t Index) const;
  TQELTableCell* Last() const { return Count() ? GetCells(Count() - 1) : nullptr; }
  void Assign(const TQELTableRow* ARow, bool AAssignText);
  double GetHeight() const { return std::max(FHeight, FAHeight); }
  double GetWidth() const;
  // Merges columns ACol1..ACol2 (clamped) into the first.
  void MergeCells(int32_t ACol1, int32_t ACol2);
  void MakeDirty(TQELLogPara* APara);

  double FHeight = 0;
  double FAHeight = 0;
  int32_t FIndex = 0;  // position in the table, kept by the table

 private:
  TQELTable* FTable;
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
  void ClearRows() override {}
  // Whole-table formatting reaches every paragraph, nested tables included.
  void FormatAll(const TQELCHPX* ACHPX) override;
  void FormatAllUncond(const TQELCHPX* ACHPX) override;
  void FormatRange(const TQELCHPX* ACHPX, int32_t CP1, int32_t CP2) override;
  int32_t EndOfParaPos() const override;
  void CombineCharRuns() override;
  double PixHeight() const override;
  double PixWidth() const override;

  int32_t Count() const { return int32_t(FRows.size()); }
  TQELTableRow* GetRows(int32_t Index) const;
  TQELTableCell* GetCells(int32_t ACol, int32_t ARow) const;
  TQELTableRow* LastRow() const { return Count() ? FRows.back().get() : nullptr; }
  TQELLogPara* FirstPara() const;
  TQELLogPara* LastPara() const;
  TQELLogPara* LastRowCell0LastPara() const;
  int32_t Level() const;
  TQELTableRow* Add();
  TQELTableRow* Insert(int32_t AIndex);
  void AddRow(int32_t ACols);
  void AddRows(int32_t ACols, int32_t ARows);
  void SetDimension(int32_t ACols, int32_t ARows);
  void Assign(const TQELTable* ATable, bool AAssignText);
  void InsertCol(TQELTableCell* ACell, bool ALeft);
  void DeleteCol(int32_t ACol, int32_t ARow, bool AKeepSize);
  void InsertRow(TQELTableCell* ACell, bool AAbove);
  void DeleteRow(int32_t ARow);
  void MergeCells(int32_t ACol1, int32_t ARow1, int32_t ACol2, int32_t ARow2);
  void MakeDirty(TQELLogPara* APara);
  void Reindex();

  TQELTAPX* GetTAPX() const { return FTAPX.get(); }
  int32_t FNestedCount = 0;
  std::u16string FName;
  std::function<double()> FParentWidth;

 private:
  void IncNested(int32_t ADelta);
  std::unique_ptr<TQELTAPX> FTAPX;
  std::vector<std::unique_ptr<TQELTableRow>> FRows;
};

// ---- Notes, field ranges, walkers and typed lists ---------------------------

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
  // the same kind (footnote or endnote).
  void CalcLimits();
  double Height() const;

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
  void Reindex();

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
