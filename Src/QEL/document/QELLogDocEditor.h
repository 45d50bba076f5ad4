// The document editor: the document as every reader, writer, painter, report
// and editor sees it. It extends the document root with a caret, selections,
// the layout result (pages), a revision manager and, for a main document,
// its sub-documents: headers and footers (three of each, made on demand),
// one footnotes and one endnotes editor, and one editor per text box. Each
// sub-document is itself a TQELLogDocEditor whose parent is the main editor
// and which shares the main editor's styles, section and stores.
//
// Multi-step changes are bracketed by BeginUpdate / EndUpdate; EndUpdate
// always leaves the caret valid, no selection and the document dirty. The
// dirty flag (re-layout needed) of a sub-editor propagates to the main
// editor, as does the repaint flag; the host clears them after layout and
// painting.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "Platform/Lists.h"
#include "QEL/document/QELLogDocument.h"
#include "QEL/document/QELLogParas_Selection.h"
#include "QEL/document/QELLogPhyPosition.h"
#include "QEL/foundation/QELKeys.h"
#include "QEL/foundation/QELNumbering.h"
#include "QEL/foundation/QELRevisionData.h"
#include "QEL/foundation/QELUtils.h"

class TQELBookmark;
class TQELComplexFields;
class TQELTabStops;
class TQELDocumentProperties;
class TQELFootnotesList;
class TQELGraphicObj;
class TQELGraphicPicture;
class TQELTable;
class TStream;
class TQELGrTextBox;
class TQELRevision;
class TQELLogDocEditor;

// The kind of a header or footer editor (its FSubDocType).
enum TQELHeaderFooterType : uint8_t { ahftNone = 0, ahftDefault = 1, ahftFirst = 2, ahftEven = 3 };

// What the host is asked to move a position to.
enum TQELPhyPosType : uint8_t { apstTopRow = 1, apstBottomRow = 2, apstPageUp = 3, apstPageDown = 4 };

// Asks the host to move APos within the visible window or by a page.
using TQELPhyPosEvent = std::function<void(TQELPhyPages* APages, TQELPhyPosType APosType, TQELLogPhyPosition* APos)>;
// Lets the host supply the text of a list number (AText, out).
using TQELNumberingEvent =
    std::function<void(TObject* Sender, TQELNumberingStyleExType AStyle, int32_t ALevel, std::u16string& AText)>;

// ---- Editor selections (the selection state of one editor) -------------------

enum TQELSelectionStatus : uint8_t { assNone = 0, assUpdating = 1 };

// The selected ranges of one editor plus the anchor a growing selection
// started from. Only the state the editor itself needs is here; the
// operations on all ranges at once come with the command handlers.
class TQELSelections : public TQELLogSelections {
 public:
  // ADoc and ACaret (not owned) must outlive the list; ADoc may be nil.
  TQELSelections(TQELLogDocEditor* ADoc, TQELCaretLogPhyPosition* ACaret);
  ~TQELSelections() override;

  // Empties the list (tables near the caret lose their cell selection),
  // drops the anchor and the cell selection state.
  void Clear() override;
  // A new selection, both ends at character 1 of the body's first paragraph
  // when the body has items.
  TQELLogSelection* Add() override;
  using TQELLogSelections::Add;

  bool HasSelection() const { return Count() > 0; }
  // There is a selection and the first one's ends are equal.
  bool IsEmpty() const;
  // The first selection's ends; nil without a selection.
  TQELLogPos* GetFirstPos() const;
  TQELLogPos* GetLastPos() const;
  // A cell selection is active (the caret's cell is set).
  bool GetCellMode() const;
  // The anchor := the caret; the selection grows from there.
  void DropAnchor();
  // FTempPos1/2 := the first selection's ends (nothing without one).
  void CopyToTemp();
  // Removes every empty selection.
  void ClearEmpty();
  // From character 1 of body paragraph AParaIndex1 to the end of
  // AParaIndex2; nil when either index is no paragraph of the body.
  TQELLogSelection* Add(int32_t AParaIndex1, int32_t AParaIndex2);
  // A selection at the beginning (end) of the document.
  TQELLogSelection* AddBeginning();
  TQELLogSelection* AddEnd();
  // A selection whose two ends are the caret (nil when the body is empty).
  TQELLogSelection* AddCaret();
  // The first selection's ends := the caret (a selection added when none).
  void SetToCaret();
  // The first selection := the range between anchor and caret, in order.
  void Normalize();
  // Normalize; an empty last selection is removed; with an anchor a range
  // that crosses table cells becomes a cell selection.
  void Update();
  // One selection over the revision manager's current range; with
  // ACaretLast the caret goes to its end, else to its start.
  void UpdateFromRevision(bool ACaretLast);

  // ---- Whole-document and word selections
  // Everything from the first to the end of the last paragraph; the caret
  // to the end of the first paragraph.
  void SelectAll();
  bool SelectWordAtCaret(bool AInsideWord);
  // One selection per AStartTag ... AEndTag pair in every paragraph (tables
  // included), tags included, case-sensitive. The end tag is looked for
  // after the start tag and the scan always advances, so equal or
  // overlapping tags end too. An empty start tag selects nothing.
  void SelectBetweenTags(const std::u16string& AStartTag, const std::u16string& AEndTag);
  // A bookmark per tagged range, named APrefix + the text between the tags
  // (the tags lie inside it); a name in use gets the range's number
  // (1-based) appended, then further numbers until one is free. The
  // selections are cleared before and after.
  void MakeBookmarksFromTags(const std::u16string& AStartTag, const std::u16string& AEndTag,
                             const std::u16string& APrefix);
  // One selection per run group of a hyperlink with address AAddress (any
  // hyperlink when empty) in the body's top-level paragraphs.
  void FindHyperlinks(const std::u16string& AAddress);

  // ---- Operations on every selection
  void Format(const TQELCHPX* ACHPX);
  // With the formatting waiting for typed text (the root data's scratch set).
  void Format();
  void MakeBullet(TQELBulletListStyle ABulletStyle);
  void MakeNumbering(TQELNumberingStyleType ANumberingStyle);
  void MakeMultilevelList(TQELMultilevelListStyle AMultilevelStyle);
  void ChangeMultilevelListLevel(int32_t ALevel);
  void IncMultilevelListLevel();
  void DecMultilevelListLevel();
  void RemoveBulletNumbering();
  void MergeCells();
  // At least one selection and each a rectangle of cells.
  bool CanMergeCells() const;

  // ---- Bookmarks and fields
  // At the caret without a selection, else over the last selection; nil
  // when the name is in use.
  TQELBookmark* MakeBookmark(const std::u16string& AName);
  // Gathers the complex fields of the body into the form-field list; answers their count.
  int32_t CollectFormFields();
  TQELComplexFields* GetFormFields() const { return FFormFields.get(); }

  // ---- Tables (the caret's table: the table of the cell holding the caret)
  // Anchor to cell (ACol1, ARow1), caret to (ACol2, ARow2), rows clamped to
  // the table; then Update.
  void TableSelect(TQELTable* ATable, int32_t ACol1, int32_t ARow1, int32_t ACol2, int32_t ARow2);
  void TableSelect(int32_t ACol1, int32_t ARow1, int32_t ACol2, int32_t ARow2);
  // The ATableN-th table (from 0) among the body's items; False when there are fewer.
  bool TableSelect(int32_t ATableN);
  void TableInsertRow(bool AAbove);
  void TableInsertRow(TQELTableCell* ACell, bool AAbove);
  void TableColWidth(int32_t ACol, double AWidth);
  void TableRowHeight(int32_t ARow, double AHeight);
  // A column at the caret's cell (left of it with ALeft); the caret moves
  // into the new column, which is selected whole.
  void TableInsertCol(bool ALeft);
  void TableInsertCol(TQELTableCell* ACell, bool ALeft);
  // Deletes the caret cell's column; the selections are cleared and the
  // caret lands at the former column and row (a table left empty goes).
  void TableDeleteCol(bool AKeepTblSize);
  void TableDeleteCol(TQELTableCell* ACell, bool AKeepTblSize);
  // Deletes the rows between anchor and caret when the anchor is in a
  // cell, else the caret cell's row; then as TableDeleteCol.
  void TableDeleteRow();
  void TableDeleteRow(TQELTableCell* ACell);

  // ---- Paragraph settings
  // The tab stops every selected paragraph shares (tables skipped); the
  // walk stops at the first paragraph without own stops. Without a
  // selection: the caret paragraph's own stops (ATabs unchanged without).
  void GetEqualTabStops(TQELTabStops* ATabs) const;
  // Every selected paragraph (else the caret's) gets own stops := ATabs.
  void SetTabStops(const TQELTabStops* ATabs);

  // ---- Sections
  // -1 with a selection; else the column count of the section governing
  // the caret's paragraph (1 without one).
  int32_t GetColumns() const;
  // The section governing the caret's paragraph becomes continuous.
  void InsertSectionBreak();
  // ACount columns (limited to 1..45, 35.4 points apart) for the caret's
  // section, for the selected whole paragraphs, or for a part of a
  // paragraph split off into paragraphs of its own (a continuous section).
  // Nothing with more than one selection.
  void SetColumns(int32_t ACount);

  TQELLogDocEditor* FDoc;  // not owned
  std::unique_ptr<TQELLogPos> FAnchor;
  TQELCaretLogPhyPosition* FCaretPos;  // not owned
  std::unique_ptr<TQELLogPos> FTempPos1;
  std::unique_ptr<TQELLogPos> FTempPos2;
  TQELTableCell* FAnchorCell = nullptr;  // not owned
  TQELRevision* FRevision = nullptr;     // not owned
  TQELSelectionStatus FStatus = assNone;

 private:
  // Turns a range that crosses table cells into a cell selection.
  void CheckForCells();
  // The table of the cell holding the caret; nil outside tables.
  TQELTable* CaretTable() const;
  // Each paragraph (tables skipped) from ASel's first to its last, by index
  // in the first one's container; stops when AProc answers False.
  static void ForEachPara(const TQELLogSelection* ASel, const std::function<bool(TQELLogPara*)>& AProc);
  // The selections are cleared and the caret let go before ADelete removes
  // cells it may stand in; then the caret goes to (ACol, ARow) of ATable.
  void DeleteInTable(TQELTable* ATable, int32_t ACol, int32_t ARow, const std::function<void()>& ADelete);
  std::unique_ptr<TQELComplexFields> FFormFields;
};

// ---- Sub-editor lists ------------------------------------------------------------

// The header (or footer) editors of a main editor: default, first page and
// even pages, each created on first request.
class TQELHeadersFooters : public TObject {
 public:
  // AParent (the main editor, not owned) must outlive the set; AType is
  // aldtHeader or aldtFooter, the type of the editors it creates.
  TQELHeadersFooters(TQELLogDocEditor* AParent, TQELLogDocType AType);
  ~TQELHeadersFooters() override;
  TQELHeadersFooters(const TQELHeadersFooters&) = delete;
  TQELHeadersFooters& operator=(const TQELHeadersFooters&) = delete;

  // The editor of that kind, created (with one empty paragraph) when
  // missing; the same editor on later calls.
  TQELLogDocEditor* AddDefault();
  TQELLogDocEditor* AddFirst();
  TQELLogDocEditor* AddEven();
  void DeleteDefault();
  void DeleteFirst();
  void DeleteEven();
  // Frees the three editors and zeroes the laid-out heights.
  void Clear();
  // For each kind AHdrsFtrs has (default, first, even), the same kind is
  // made here and becomes a copy of it (section, body with text,
  // bookmarks). Kinds AHdrsFtrs lacks are left as they are here.
  void Assign(const TQELHeadersFooters* AHdrsFtrs);

  TQELLogDocEditor* GetDefault() const { return FDefault.get(); }
  TQELLogDocEditor* GetFirst() const { return FFirst.get(); }
  TQELLogDocEditor* GetEven() const { return FEven.get(); }

  TQELLogDocEditor* FParent;  // not owned
  TQELLogDocType FType;
  double FPixHeightDef = 0;  // device pixels, kept by layout
  double FPixHeightFirst = 0;
  double FPixHeightEven = 0;

 private:
  TQELLogDocEditor* Make(std::unique_ptr<TQELLogDocEditor>& AField, TQELHeaderFooterType AKind);
  std::unique_ptr<TQELLogDocEditor> FDefault;
  std::unique_ptr<TQELLogDocEditor> FFirst;
  std::unique_ptr<TQELLogDocEditor> FEven;
};

// The text-box editors of a main editor (owned).
class TQELLogDocEditors : public TObjectList<TQELLogDocEditor> {
 public:
  explicit TQELLogDocEditors(TQELLogDocEditor* AOwner = nullptr) : TObjectList<TQELLogDocEditor>(true), FOwner(AOwner) {}
  using TObjectList<TQELLogDocEditor>::Add;
  // Removes and frees ADoc; nothing when it is not in the list.
  void Delete(TQELLogDocEditor* ADoc) { Remove(ADoc); }
  using TObjectList<TQELLogDocEditor>::Delete;

  TQELLogDocEditor* FOwner;  // not owned; not set by the main editor
};

// ---- The editor ----------------------------------------------------------------

class TQELLogDocEditor : public TQELLogDocument {
 public:
  // A main editor (aldtMain, no parent) creates the header and footer sets,
  // the text-box list, the footnotes and endnotes editors, the two note
  // lists and the document metadata, and holds the creation events of the
  // shared master character and paragraph records (formatting made while
  // tracking changes becomes a tracked format change). A sub-editor is
  // given the main editor as AParentDoc. The body starts empty.
  TQELLogDocEditor(TQELLogDocType AType, TQELErrorManager* AErrors, TQELLogDocument* AParentDoc);
  ~TQELLogDocEditor() override;

  // ---- Sub-documents
  // The editor of a text box anchored in AOwnerPara; with ACopyFrom its
  // body is a copy (with text) of the body of ACopyFrom's editor. Raises
  // "Document can not have sub docs" on a sub-editor.
  TQELLogDocEditor* AddTextBox(TQELLogPara* AOwnerPara, TQELGrTextBox* AGrTextBox,
                               TQELGrTextBox* ACopyFrom = nullptr);
  void DoAddTextBox(TQELLogPara* AOwnerPara, TQELGrTextBox* AGrTextBox, TQELGrTextBox* ACopyFrom) override;

  // ---- Emptying and filling
  // Empties the body, the selections, the caret and the revision ranges. A
  // main editor also resets the master paragraph record, frees the header,
  // footer and text-box editors, clears the note editors and lists and the
  // metadata, and clears the shared stores. The body is left without items.
  void Clear() override;
  // Clear, then one empty paragraph with the caret at its end.
  void NewDoc();
  // Clear, then one paragraph (inside an update bracket); the caret is left
  // without paragraph.
  void SetEmpty();
  // The body holds no item.
  bool IsEmpty() const;
  // Ready to append at the end: an empty body gets one paragraph; the caret
  // goes to the end of the document.
  void BeforeAppend();

  // ---- Update bracket (the body's; brackets do not nest: the first
  // EndUpdate ends it)
  void BeginUpdate();
  // Ends the body's bracket (items re-indexed); an unplaced caret goes to
  // character 1 of the first paragraph; the caret is made valid, any
  // selection cleared, and the document marked dirty.
  virtual void EndUpdate();

  // ---- Flags
  // True also marks the parent editor dirty; False also clears the dirty
  // flag of this editor's text-box editors (not of headers or notes).
  void SetDirty(bool Value) override;
  // The same propagation for the repaint flag.
  virtual void SetRepaint(bool Value);
  virtual void RepaintNow() { SetRepaint(true); }
  bool GetRepaint() const { return FRepaint; }

  // When there is a selection: tables lose their cell selection, its ends
  // are kept in the scratch positions, the selections are emptied and a
  // repaint is requested.
  void ClearSelection();

  // ---- Layout result
  // The first page; EListError without pages.
  TQELPhyPage* GetPage() const;
  // The page holding the caret; nil when none does.
  TQELPhyPage* GetCaretPage() const;
  // Pixels of the body's resolution to points; EZeroDivide for a
  // resolution of 0 or less.
  double PixelsToPointsX(double APixels) const;
  double PixelsToPointsY(double APixels) const;

  // ---- Tracked changes
  // A new record of AType by FAuthor from the revision manager.
  std::unique_ptr<TQELRevisionData> MakeRevision(TQELRevisionType AType);

  // ---- Building at the end of the body
  // The body's last paragraph; a new one when the body is empty.
  TQELLogPara* GetOrAddLastPara();
  TQELLogPara* AppendPara();
  TQELLogPara* AppendPara(const std::u16string& AText);
  void AppendPlainText(const std::u16string& AText);
  // Text with leading format codes (see the paragraph builder).
  void AppendFormattedText(const std::u16string& AText);
  // The UI forms run BeforeAppend and leave the caret at the end of the
  // document. Text goes in as plain text without own formatting: every
  // character is kept as it is, a TAB becomes a tab run and other control
  // characters below 32 are dropped.
  void AppendTextUI(const std::u16string& AText);
  void AppendTabUI();
  // Takes AGraphic; answers it.
  TQELGraphicObj* AppendGraphicUI(std::unique_ptr<TQELGraphicObj> AGraphic);
  // The picture store's picture with AFilename as id name, else the file
  // added to the store (the store's exceptions for a missing or unknown file).
  TQELGraphicPicture* AppendPictureUI(const std::u16string& AFilename);
  // A new empty paragraph at the end of the body, the caret at its end.
  void AppendParaUI();
  // An empty ACols x ARows table styled "TableGrid" (when the style sheet
  // has it) appended to the body; the caret goes to its first cell.
  TQELTable* AppendTableUI(int32_t ACols, int32_t ARows);
  // Bookmarks in the last paragraph; nil when the name exists (error 4100).
  TQELBookmark* AppendBookmark(const std::u16string& AName);
  TQELBookmark* AppendBookmark(const std::u16string& AName, const std::u16string& AText);
  // A note reference at the end of the body's last paragraph; answers the
  // note's paragraph in the notes editor. Main editor only.
  TQELLogPara* AppendFootnote();
  TQELLogPara* AppendEndnote();
  // The RTF (HTML) reader appends AStream to the body. Reader errors
  // propagate and leave the reader freed; the file forms raise the
  // platform's file error for a file that cannot be opened.
  void AppendRichText(TStream& AStream);
  void AppendRichText(const std::u16string& AFilename);
  void AppendHTMLText(TStream& AStream);
  void AppendHTMLText(const std::u16string& AFilename);
  // Automatic numbering of paragraphs appended afterwards.
  void BeginBullet();
  void BeginNumbering();
  void EndBulletNumbering();
  void ChangeNumberingLevel(int32_t ALevel);

  // ---- Bookmarks at positions (nil for an invalid position or a name in use)
  TQELBookmark* InsertBookmark(const TQELLogPos* ALogPos, const std::u16string& AName);
  TQELBookmark* InsertBookmark(const TQELLogPos* ALogPos, const std::u16string& AName, const std::u16string& AText);
  // From the selection's first to its last character position, in the
  // paragraph of its first end.
  TQELBookmark* InsertBookmark(const TQELLogSelection* ASelection, const std::u16string& AName);

  // ---- Copying documents (ADoc == this does nothing)
  // A main editor takes a copy of ADoc's style sheet; every editor copies
  // ADoc's section properties into its own (a sub-editor's are shared).
  void AssignProps(const TQELLogDocEditor* ADoc);
  void AppendProps(const TQELLogDocEditor* ADoc);
  // Replaces the body by a copy of ADoc's, with its bookmarks. The caret
  // and selections are emptied (they pointed into the old body).
  void Assign(const TQELLogDocEditor* ADoc, bool AAssignText);
  void Append(const TQELLogDocEditor* ADoc);
  // Recreates ADoc's bookmarks over the copy of its body that starts at
  // body item AIndex. Bookmarks outside ADoc's body, or whose copy is not
  // there, are skipped.
  void AssignBookmarks(const TQELLogDocEditor* ADoc, int32_t AIndex);

  // ---- Lookups and watermark
  // The first table, depth first, whose caption is exactly ACaption; nil when none.
  TQELTable* FindTable(const std::u16string& ACaption) const;
  std::u16string GetWatermark() const;
  // A new watermark shape floats on body item 0, which must be a paragraph
  // ("Para item is not para").
  void SetWatermark(const std::u16string& AText);

  // ---- Notes
  // A note reference at APos and its note paragraph in the notes editor,
  // in document order with the existing notes; answers the note paragraph
  // (nil for an invalid position). Raises "Document can not have sub docs"
  // on a sub-editor.
  TQELLogPara* DoInsertFootnoteEndnote(const TQELLogPos* APos, bool AEndnote);

  // ---- Accessors
  TQELLogDocType GetType() const { return FType; }
  TQELPhyPages* GetPages() const { return FPages.get(); }
  TQELCaretLogPhyPosition* GetCaretPos() const { return FCaretPos.get(); }
  TQELSelections* GetSelections() const { return FSelections.get(); }
  TQELRevision* GetRevision() const { return FRevision.get(); }
  TQELHeadersFooters* GetHeaders() const { return FHeaders.get(); }
  TQELHeadersFooters* GetFooters() const { return FFooters.get(); }
  TQELLogDocEditors* GetTextBoxes() const { return FTextBoxes.get(); }
  TQELLogDocEditor* GetFootnotes() const { return FFootnotes.get(); }
  TQELLogDocEditor* GetEndnotes() const { return FEndnotes.get(); }
  TQELFootnotesList* GetFootnotesList() const { return FFootnotesList.get(); }
  TQELFootnotesList* GetEndnotesList() const { return FEndnotesList.get(); }
  TQELDocumentProperties* GetDocumentProps() const { return FDocumentProps.get(); }
  TQELLogSelection* GetRestriction() const { return FRestriction.get(); }
  TQELLogPos* GetDebugPos() const { return FDebugPos.get(); }
  TQELLogPara* GetOwnerPara() const { return FOwnerPara; }
  TQELGrTextBox* GetTextBox() const { return FTextBox; }

  int32_t FSubDocType = 0;  // a TQELHeaderFooterType for header/footer editors
  bool FRestricted = false;  // the caret must stay inside FRestriction
  bool FFocused = false;     // this editor has the input focus
  std::u16string FRId;       // relationship id of a header/footer part
  std::u16string FAuthor;    // author of new revisions
  std::u16string FInitials;  // written with new comments
  TQELSysOptDistUnit FUnits = asoduPoints;  // for the host; not read here
  TQELCommand FCurrDeleteCmd = zocNone;

  // Before a selection's text is deleted (Sender: the selections).
  TNotifyEvent FDelTextEvent;
  // After typed or pasted text was inserted (Sender: a position at its start).
  TNotifyEvent FInsTextEvent;
  TQELPhyPosEvent FPhyPosEvent;
  TNotifyEvent FUpdateUIEvent;
  TQELNumberingEvent FEvNumbering;

 protected:
  // The body's run-change callback.
  void ParaChange(TQELLogPara* APara, TQELCharRun* ACharRun, TQELCharRunChange AChange);
  // Creation callbacks of the master records: while changes are tracked a
  // new set gets a format-change record by FAuthor.
  void DoOnCreateCHPX(TObject* ACHPX);
  void DoOnCreatePAPX(TObject* APAPX);
  // The caret, selections, debug position, restriction and revision ranges
  // pointed into the old body: all are emptied.
  void BodyReplaced() override;

  TQELLogDocType FType;
  std::unique_ptr<TQELPhyPages> FPages;
  std::unique_ptr<TQELCaretLogPhyPosition> FCaretPos;
  std::unique_ptr<TQELLogPos> FDebugPos;
  std::unique_ptr<TQELSelections> FSelections;
  bool FRepaint = true;
  TQELGrTextBox* FTextBox = nullptr;  // not owned
  std::unique_ptr<TQELHeadersFooters> FHeaders;
  std::unique_ptr<TQELHeadersFooters> FFooters;
  std::unique_ptr<TQELLogDocEditors> FTextBoxes;
  std::unique_ptr<TQELLogDocEditor> FFootnotes;
  std::unique_ptr<TQELLogDocEditor> FEndnotes;
  std::unique_ptr<TQELFootnotesList> FFootnotesList;
  std::unique_ptr<TQELFootnotesList> FEndnotesList;
  TQELLogPara* FOwnerPara = nullptr;  // not owned
  std::unique_ptr<TQELRevision> FRevision;
  std::unique_ptr<TQELLogSelection> FRestriction;
  std::unique_ptr<TQELDocumentProperties> FDocumentProps;

 private:
  // The master records' creation events point at this (main) editor.
  void AttachMasterEvents();
  void DetachMasterEvents();
  // Caret valid for its paragraph, selection cleared.
  void MoveCaretCurrent();
  // The caret to the end of the document; an unplaced caret to the end of
  // the body's last paragraph.
  void CaretToEndOfDoc();
  // BeforeAppend, then the paragraph the caret stands in (nil for an empty body).
  TQELLogPara* CaretParaForAppend();
  bool FInCreateEvent = false;  // a record being attached creates no record
};

// The text-box editor of a shape. Raises "Graphic is not Shape" for any
// other graphic and "Shape has no Text Box" for a shape without one.
TQELLogDocEditor* GetTextboxEditor(TQELGraphicObj* AGraphic);

// The index of ACell's row in its table; -1 for a cell outside a table.
int32_t QELRowIndexOf(const TQELTableCell* ACell);
