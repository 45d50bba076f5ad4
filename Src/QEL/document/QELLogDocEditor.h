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
#include <vector>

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
class TQELFindReplaceText;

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
  // AItem is leaving the text: every selection with an end inside it is
  // emptied, and the anchor, the saved ends, the anchor cell, the selected
  // graphic and the collected form fields that lie inside it go.
  void ItemLeaving(const TQELLogParaItem* AItem);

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
  // The default one holds text of the document's own flow (a web page's
  // header or footer element), which the text file carries in its place:
  // a header before the body, a footer after it.
  bool FInText = false;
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

// ---- Find and replace ------------------------------------------------------------

// Searches the text of one editor paragraph by paragraph (table cells in
// reading order), optionally inside a search range, and selects, collects
// or replaces the matches. The search inside a paragraph is the
// paragraph's own (only the match-case option changes the matching there;
// the wildcard option raises "Wildcard search is not supported").
//
// The positions kept here point into the editor's body: the editor forgets
// them (Forget) whenever it empties or replaces its body.
// What a paste did to the paragraph it landed in, told to FInsTextEvent
// (as its sender): the position where the pasted text starts (a handler
// that knows only positions reads it as one), that paragraph as it was,
// and the items that stand in its place now (the pasted ones and the
// paragraph's two halves). FCharPos is where in the paragraph it landed.
class TQELPastedItems : public TQELLogPos {
 public:
  std::unique_ptr<TQELLogParas> FFormer;  // the paragraphs as they were
  TQELLogParaItem* FFirst = nullptr;      // not owned: the first item now
  int32_t FCount = 0;                     // the items now in its place
};

class TQELFindReplaceText : public TObject {
 public:
  // AEditor (not owned) must outlive the object.
  explicit TQELFindReplaceText(TQELLogDocEditor* AEditor);
  ~TQELFindReplaceText() override;
  TQELFindReplaceText(const TQELFindReplaceText&) = delete;
  TQELFindReplaceText& operator=(const TQELFindReplaceText&) = delete;

  bool GetOptMatchCase() const { return FOptions.Contains(aftoMatchCase); }
  bool GetOptWholeWordsOnly() const { return FOptions.Contains(aftoWholeWordsOnly); }
  bool GetOptWildcards() const { return FOptions.Contains(aftoWildcards); }
  // Options apply from the next restart of a paragraph search.
  void SetOptMatchCase(bool Value);
  void SetOptWholeWordsOnly(bool Value);
  void SetOptWildcards(bool Value);

  // Starts searching AFindText at the search range's first position when
  // the range is set, else at the start of the body.
  void BeginFind(const std::u16string& AFindText);
  // As BeginFind, but without a search range from the first position of
  // the editor's selection when there is exactly one, else from the caret.
  void BeginFindUI(const std::u16string& AFindText);
  void BeginReplaceUI(const std::u16string& AFindText, const std::u16string& AReplaceText);
  // Ends the running paragraph search.
  void EndFind();
  // EndFind; with a search text the search starts again at the range's
  // first position (when set), else at APos.
  void Restart(const TQELLogPos* APos);
  // The next match becomes the current match (GetCurrSel). False at the
  // end of the document or past the search range; the search then stops
  // and the next call starts again at the editor's caret.
  bool FindNext();
  // FindNext; a match is selected in the editor.
  bool FindNextAndSelect();
  // Adds a copy of every further match to ASelections (nil: the editor's
  // selections); without a valid search range from the start of the body.
  // Answers whether ASelections holds any selection.
  bool FindAll(TQELLogSelections* ASelections);
  bool FindAll(const std::u16string& AFindText, TQELLogSelections* ASelections);
  // The current match becomes the replacement text; the caret goes after
  // it and the search continues after it.
  void Replace();
  // Every match (from the start of the body, or within the search range)
  // replaced inside one update bracket; answers their number.
  int32_t ReplaceAll();
  // Drops every position into the body without touching the paragraphs:
  // for a body that is being emptied or replaced.
  void Forget();
  // AItem is leaving the editor's text (the editor tells every object on
  // it): the positions inside it are dropped, and the next search starts
  // again from the caret.
  void ItemLeaving(const TQELLogParaItem* AItem);

  TQELLogSelection* GetSearchRange() const { return FSearchRange.get(); }
  TQELLogSelection* GetCurrSel() const { return FCurrSel.get(); }
  TQELLogPos* GetCurrPos() const { return FCurrPos.get(); }
  const std::u16string& GetCurrFind() const { return FCurrFind; }
  const std::u16string& GetCurrReplace() const { return FCurrReplace; }
  bool GetLastFound() const { return FLastFound; }
  int32_t GetLastReplace() const { return FLastReplace; }

  TQELFindTextOptions FOptions;

 private:
  // The paragraph of the current position begins a search from AStart
  // (1-based) when the position lies inside it.
  void StartParaSearch(int32_t AStart);
  // The search begins at the range's first position when set, else at APos.
  void StartAt(const TQELLogPos* APos);

  TQELLogDocEditor* FEditor;  // not owned
  std::unique_ptr<TQELLogSelection> FSearchRange;
  std::u16string FCurrFind;
  std::u16string FCurrReplace;
  std::unique_ptr<TQELLogPos> FCurrPos;
  std::unique_ptr<TQELLogSelection> FCurrSel;
  bool FLastFound = false;
  int32_t FLastReplace = 0;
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
  // Takes over ASource's content, which ASource gets this editor's former
  // content for (to free with itself): for a main editor the body, every
  // shared store (styles, lists, pictures, shape types, bookmarks,
  // hyperlinks, comments, permissions, section and document settings), the
  // header, footer, note and text-box editors, the note lists, the document
  // metadata but its file name, and change tracking being on or off; for a
  // sub-editor only the body, and only from another sub-editor of the same
  // main editor (else "Content can only move between documents of the
  // same kind"). This editor is cleared first; everything that knew its
  // owner (paragraphs, tables, sub-editors, revision records, the run
  // lists' callbacks) knows its new one. Kept: the editor object itself,
  // its caret, selections, pages and revision manager (emptied, now on
  // the new body), its events and the host's settings (author, initials,
  // units, resolutions). The caret ends at the start of the body; the
  // editor is marked dirty and for repaint. Anything outside that held
  // positions, rows or master records of the old content must let go.
  void MoveContentFrom(TQELLogDocEditor& ASource);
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
  // The list definitions of the document from position AFrom on (those a
  // command added, when its undo is over) that no paragraph of the document, its notes,
  // headers, footers and text boxes, no kept copy of changes, no style and
  // no other list uses any more are dropped.
  void DropListsUnusedFrom(int32_t AFrom);
  // The styles of the document's sheet from position AFrom on (those a
  // command added, when its undo is over) that nothing refers to any more:
  // no paragraph, run or table of the document and its parts, no kept copy
  // of changes, no list level and no style that stays.
  void DropStylesUnusedFrom(int32_t AFrom);
  // Every text of the document this one belongs to: the main text first,
  // then both notes' texts, the headers, the footers and the text boxes.
  std::vector<TQELLogDocEditor*> AllTexts();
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

  // ---- Command dispatch: each overload hands ACmd to the handler of its
  // command class (CommandClass); other classes do nothing.
  void Command(TQELCommand ACmd);
  void Command(TQELCommand ACmd, const std::u16string& AString);
  void Command(TQELCommand ACmd, const TQELLogPos* ALogPos);
  void Command(TQELCommand ACmd, const TQELLogSelection* ASelection);
  void Command(TQELCommand ACmd, int32_t AVal1, int32_t AVal2);
  void Command(TQELCommand ACmd, TObject* AObject);
  void Command(TQELCommand ACmd, const std::u16string& AString, const TQELLogPos* ALogPos);
  void Command(TQELCommand ACmd, int32_t AVal);
  void Command(TQELCommand ACmd, double AVal);

  // ---- Caret moves and selection commands (QELLogDocEditor_Commands.cpp)
  // Every move ends without selection. Character left/right with a
  // selection only collapse it onto its first/last position.
  void CmdMove(TQELCommand ACmd);
  // zocMoveRelative: AVal characters on (back when negative).
  void CmdMove(TQELCommand ACmd, int32_t AVal);
  // zocMovePos: to ALogPos (which may be an end of the selection).
  void CmdMove(TQELCommand ACmd, const TQELLogPos* ALogPos);
  // zocMoveBookmark: to the start of the bookmarked text; an unknown name
  // does nothing.
  void CmdMove(TQELCommand ACmd, const std::u16string& AName);
  // The selection grows from its anchor by the move of the same name, or
  // becomes the word, row, paragraph or document (zocSelectAll) at the
  // caret. Nothing happens in an empty body.
  void CmdSelect(TQELCommand ACmd);
  // From the anchor (the caret when nothing is selected) to ALogPos; the
  // command value is not looked at.
  void CmdSelect(TQELCommand ACmd, const TQELLogPos* ALogPos);
  // zocSelectSelection: ASelection (which may be one of ours) becomes the
  // selection, the caret at its end.
  void CmdSelect(TQELCommand ACmd, const TQELLogSelection* ASelection);
  // zocSelectBookmark: the bookmarked text (a point bookmark only moves
  // the caret); an unknown name does nothing.
  void CmdSelect(TQELCommand ACmd, const std::u16string& AName);
  // Carries out a move command on the caret (no selection handling). Does
  // nothing on an empty body, or when the restriction is active and the
  // move would leave it. Word moves that find no word in the caret's
  // paragraph go to the end of the previous (start of the next) paragraph
  // of the same container: inside a table cell they stay in that cell.
  void DoMoveCaret(TQELCommand ACmd);
  // The caret to the start of the bookmarked text (see CmdMove).
  void DoMoveCaret(TQELBookmark* ABookmark);
  // Grows the selection from the anchor (dropped at the caret when none)
  // by the move Direction.
  void UpdateSelection(TQELCommand Direction);
  // Whether the move ACmd keeps the caret inside the restriction range;
  // computed on a copy, the caret is never moved.
  bool TestRestriction(TQELCommand ACmd);
  // APos lies inside FRestriction, whose last limit stands for the end of
  // its paragraph however far the text has grown since it was set.
  bool InRestriction(const TQELLogPos* APos) const;
  // -- end of caret moves and selection commands

  // ---- Format commands and value queries (QELLogDocEditor_Format.cpp)
  // The scratch record of a value query: the first run visited, its value
  // by type, and whether every run so far had that value.
  class TQELIterateCharRunData {
   public:
    TQELCharRun* FCR = nullptr;  // not owned; nil before the first run
    TQELChpId FPropId = zociNone;
    bool FVBool = false;
    double FVFloat = 0;
    int32_t FVInteger = 0;
    std::u16string FVString;
    bool FResult = false;
    // Starts a query of Value.
    void SetPropId(TQELChpId Value);
  };

  // Every CmdFormat acts on the selection; without one a collapsed
  // selection at the caret is made first, so character formats reach the
  // whole word around the caret. Each requests a repaint. Commands that
  // read the caret's own format do nothing while the caret has no paragraph.
  void CmdFormat(TQELCommand ACmd);
  void CmdFormat(TQELCommand ACmd, int32_t AValue);
  // AValue (points) is clamped to 0..300000; NaN changes nothing.
  void CmdFormat(TQELCommand ACmd, double AValue);
  void CmdFormat(TQELCommand ACmd, const std::u16string& AValue);
  void CmdFormat(TQELCommand ACmd, TObject* AObject);
  // The current value of a character property: over every selected run
  // (False when they differ; AValue is then the first run's value), else
  // at the caret. A command without a query answers True and leaves AValue
  // unchanged (the string form empties it).
  bool CmdFormatValue(TQELCommand ACmd, bool& AValue);
  // The character format a format toggle reads and a button shows: with a
  // selection its first character's, else that of the text typed next at
  // the caret (TQELLogPara.TypingRun); the master record's when none.
  const TQELCHPX* FormatAtCaret() const;
  bool CmdFormatValue(TQELCommand ACmd, int32_t& AValue);
  bool CmdFormatValue(TQELCommand ACmd, double& AValue);
  bool CmdFormatValue(TQELCommand ACmd, std::u16string& AValue);
  // One character property over the first selection (the word around a
  // collapsed one). The boolean form toggles Id (a TQELChpId), judged by
  // the format at the range's start; the word's selection is then dropped.
  void ApplyChpxBoolean(int32_t Id);
  void ApplyChpxFloat(int32_t Id, double Value);
  void ApplyChpxInteger(int32_t Id, int32_t Value);
  void ApplyChpxString(int32_t Id, const std::u16string& Value);
  // One paragraph property (a TQELPapId) merged into every paragraph from
  // the first selection's first to its last, table cells included. An
  // object is stored only under an id that holds objects.
  void ApplyPapxFloat(int32_t Id, double Value);
  void ApplyPapxInt(int32_t Id, int32_t Value);
  void ApplyPapxObj(int32_t Id, TObject* Value);
  // The run callbacks of the value queries (see FIterateCRData).
  void DoOnIterateCharRunBool(TQELCharRun* ACharRun, bool& AContinue);
  void DoOnIterateCharRunFloat(TQELCharRun* ACharRun, bool& AContinue);
  void DoOnIterateCharRunInteger(TQELCharRun* ACharRun, bool& AContinue);
  void DoOnIterateCharRunString(TQELCharRun* ACharRun, bool& AContinue);
  // Merges ACHPX into [LPP1, LPP2): within one container through the
  // container, else paragraph by paragraph in reading order.
  void FormatRange(const TQELCHPX* ACHPX, const TQELLogPos* LPP1, const TQELLogPos* LPP2);
  TQELIterateCharRunData* GetIterateCRData() { return &FIterateCRData; }
  TQELIterateCharRunData FIterateCRData;
  // -- end of format commands

  // ---- Control, delete, insert and typing commands (QELLogDocEditor_Typing.cpp)
  // Every control command ends with a repaint request. Enter on an empty
  // list item climbs one list level (at level 0 it leaves the list) instead
  // of adding a paragraph.
  void CmdControl(TQELCommand ACmd);
  // Deleting characters and words works through the selection: the range
  // is selected, then deleted. Under change tracking the text stays, marked
  // deleted, and the range is handed to the move tracking. Backspace at
  // character 1 of a list item leaves the list and deletes nothing; at
  // character 1 of a cell paragraph it deletes nothing.
  void CmdDelete(TQELCommand ACmd);
  // zocDelSelection only: ASelection's text is removed (never tracked).
  void CmdDelete(TQELCommand ACmd, const TQELLogSelection* ASelection);
  void CmdInsert(TQELCommand ACmd);
  // Answers the new picture graphic for the picture commands, else nil. A
  // missing file or unknown picture type raises the picture store's error.
  TQELGraphicObj* CmdInsert(TQELCommand ACmd, const std::u16string& AString);
  // A stream (a picture of a known type) or a canvas picture of the store;
  // other objects insert nothing.
  void CmdInsert(TQELCommand ACmd, TObject* AObject);
  // zocInsertTableAtCaret: AVal1 columns, AVal2 rows.
  void CmdInsert(TQELCommand ACmd, int32_t AVal1, int32_t AVal2);
  // The caret moves to ALogPos first.
  TQELGraphicObj* CmdInsert(TQELCommand ACmd, const std::u16string& AString, const TQELLogPos* ALogPos);
  // Types AText at the caret, replacing a selection; under change tracking
  // the text is marked inserted. The caret ends after the text and
  // FInsTextEvent receives a position at its start.
  void InsertTextUI(const std::u16string& AText, bool InCRLeft);
  // A tab run, a line break, a page break at the caret (a selection is
  // replaced); the caret ends after it.
  void InsertTabUI();
  void InsertLineBreakUI();
  void InsertPageBreakUI();
  // A new paragraph holding AText (plain) before the caret's paragraph, or
  // appended when the caret has none; no selection handling, no repaint.
  void InsertParaUI(const std::u16string& AText);

 private:
  // Enter at the caret.
  void NewParaAtCaret();
  // Deletes the selections (tracked while changes are tracked) and places
  // the caret where the deleted text was; FCurrDeleteCmd ends as zocNone.
  // The caret stands at the end of the last paragraph of a table cell.
  bool AtEndOfCell() const;
  void DeleteSelection();
  // After a tab or line break (ARun) went into APara: tracked as
  // inserted, the caret after it, FInsTextEvent told.
  void TypedAtom(TQELLogPara* APara, TQELCharRun* ARun);
  // Shift+Tab in body text.
  void ListLevelUp();
  // Tells FInsTextEvent of ALen characters typed at AStart: from the caret
  // after them, or as their range where the caret did not follow them.
  void AnnounceTyped(const TQELLogPos& AStart, int32_t ALen);
  // Tells FInsTextEvent of the marked text a tracked deletion left from
  // (APara1, ACP1) to (APara2, ACP2).
  void AnnounceMarkedText(TQELLogPara* APara1, int32_t ACP1, TQELLogPara* APara2, int32_t ACP2);

 public:
  // -- end of control, delete, insert and typing commands

  // ---- Clipboard commands and move tracking (QELLogDocEditor_Clipboard.cpp)
  // Copy, cut, paste (AFormat, or the best format held that can be read
  // when acfNone) and paste as plain text, through G_QELClipboard. The
  // clipboard is closed again on every path; a chosen format the
  // clipboard does not hold inserts nothing.
  void CmdClipboard(TQELCommand ACmd, TQELClipboardFormat AFormat);
  void DoClipboardPaste(TQELClipboardFormat AFormat);
  // A tracked deletion just marked the runs ARun1 (in APara1) .. ARun2 (in
  // APara2) deleted: the range is remembered (replacing any earlier one) so
  // that pasting the same text from our own clipboard becomes a move.
  void TrackDeletedRange(TQELLogPara* APara1, TQELLogPara* APara2, TQELCharRun* ARun1, TQELCharRun* ARun2);
  // The remembered ranges (made on first use).
  class TQELObservers* GetObservers();
  void ClearObservers();
  // A run of the body changed (is being freed): an observer whose range
  // starts or ends with it is forgotten.
  void ObserversRunChanged(TQELLogPara* APara, TQELCharRun* ACharRun, TQELCharRunChange AChange);
  std::shared_ptr<TQELObservers> FObservers;  // made by GetObservers
  // What the last copy took, where it holds tracked changes (their marks
  // go into no clipboard format), and the clipboard write id of that
  // copy: a paste of it from our own clipboard pastes these items.
  std::unique_ptr<TQELLogParas> FCopiedChanges;
  int32_t FCopiedChangesId = -1;
  // -- end of clipboard commands

  // ---- Table, graphic, revision and setting commands (QELLogDocEditor_TableCmds.cpp)
  // On the table at the caret (the selections' table operations).
  void CmdTable(TQELCommand ACmd);
  // The selected cells become one; the caret goes to the first of them.
  void MergeSelectedCells();
  // Deletes ACell's column (zocTableDeleteCol, zocTableDeleteColKeepTblSize).
  void CmdTable(TQELCommand ACmd, TQELTableCell* ACell);
  // Width of column AIndex (zocTableColWidth) or height of row AIndex
  // (zocTableRowHeight) of the caret's table, in points.
  void CmdTable(TQELCommand ACmd, int32_t AIndex, double AValue);
  // The graphic handlers act on the selected graphic (the selections', else
  // the selected floating graphic of the caret's paragraph); without one
  // they change nothing. Lengths in points.
  void CmdGraphic(TQELCommand ACmd);
  void CmdGraphic(TQELCommand ACmd, double AVal);
  // Enumerations, colours: a number that names no value of the field's
  // enumeration is ignored. Marks the document dirty even without a graphic.
  void CmdGraphic(TQELCommand ACmd, int32_t AVal);
  void CmdGraphic(TQELCommand ACmd, bool AVal);
  void CmdGraphic(TQELCommand ACmd, double AX, double AY);
  // Revision commands: tracking on/off, stepping, accepting and rejecting.
  // Accepting or rejecting drops the selections; the caret keeps its
  // paragraph number and position (its paragraph may have gone).
  void CmdRevision(TQELCommand ACmd);
  // Switches change tracking to AValue, whatever the command.
  void CmdRevision(TQELCommand ACmd, bool AValue);
  void DoCmdRevision(TQELCommand ACmd);
  // Page settings of the editor's section (points).
  void CmdSetting(TQELCommand ACmd, double AValue);
  void CmdSetting(TQELCommand ACmd, bool AValue);
  // The current value of a page setting; 0 (False) for other commands.
  double CmdSettingValFloat(TQELCommand ACmd) const;
  bool CmdSettingValBool(TQELCommand ACmd) const;
  // -- end of table, graphic, revision and setting commands

  // ---- Find and replace (QELLogDocEditor_Find.cpp)
  // zocReplaceSelection: the selection is deleted and AText typed at the
  // caret; other commands do nothing.
  void CmdFindReplace(TQELCommand ACmd, const std::u16string& AText);
  TQELFindReplaceText* GetFindReplace() const { return FFindReplace.get(); }
  // The find-and-replace objects on this editor (their constructor and
  // destructor call these): each hears of every item leaving the body.
  void AttachFindReplace(TQELFindReplaceText* AFind);
  void DetachFindReplace(TQELFindReplaceText* AFind);
  std::unique_ptr<TQELFindReplaceText> FFindReplace;
  // -- end of find and replace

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
  // After typed or pasted text was inserted (Sender: a position at its
  // start, the caret after it; a TQELPastedItems after a paste), or after
  // a tracked deletion left marked text in place of the deleted (Sender: a
  // selection over that text).
  TNotifyEvent FInsTextEvent;
  // After a command changed the document in a way no undo record takes
  // back (accepting or rejecting tracked changes, replacing found text):
  // records made before it would replay over text they never saw, so the
  // history ends there (Sender: this editor).
  TNotifyEvent FUnrecordedEvent;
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
  // A paragraph or table is leaving the body (deleted, a host emptying
  // the body, or extracted): the caret, the selections, the debug
  // position, the restriction and every find-and-replace object on this
  // editor let go of what lies inside it, so that no later call reaches a
  // paragraph that is gone.
  void ItemLeaving(TQELLogParaItem* AItem) override;
  // The body's run-change callback and the revision manager follow the body.
  void AttachBody() override;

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
  std::vector<TQELFindReplaceText*> FFindReplaces;  // not owned
  // Set while the editor is freed: nothing is told of the body's items then.
  bool FFreeing = false;

  // The master records' creation events point at this (main) editor.
  void AttachMasterEvents();
  void DetachMasterEvents();
  // Connects (or parts) the note lists and their editors' paragraphs.
  void AttachNotesEvents(bool AAttach);
  // Sub-editors, page layout, master records and caret after the content
  // changed hands (MoveContentFrom).
  void AdoptContent();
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
