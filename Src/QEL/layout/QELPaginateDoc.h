// Document pagination and field evaluation at layout.
//
// TQELPaginatorDoc lays out a whole document editor: it breaks every
// paragraph into rows (through its own TQELPaginatorImpl), numbers list
// paragraphs, lays out text boxes, headers, footers and the footnote
// document, and stacks rows and tables into pages, giving each row its
// page position, attaching footnotes to pages and recording table hit
// areas. The results stay in the model: rows on each paragraph, pages on
// the document editor. Row and page positions are device pixels of the
// paginator's device; y is measured from the top of the current page's
// text area.
//
// TQELPaginatorImpl is the line breaker with field evaluation: a simple
// field's result is recomputed from the document before it is measured, so
// rows are broken with the text that will be painted. Page numbers are not
// known while paragraphs are broken: page and page-count fields measure
// as "88" and get their value when painted.
//
// Sections: each body page carries the section of the paragraphs it
// starts with (the section a paragraph belongs to is ended by the next
// paragraph that holds a section record, or is the document's own last
// section). A section that does not continue on the same page begins a new
// page; the body paragraphs of a section other than the document's are
// broken for that section's text width, and its pages hold that section's
// text height.
//
// What the paginator does not do: widow and orphan control, keep-with-next
// and keep-together, repeated table header rows, space before paragraphs
// and multi-column pages (one column).
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "Platform/Lists.h"
#include "Platform/Types.h"
#include "QEL/layout/QELPaginate.h"

class TQELLogDocEditor;
class TQELLogParas;
class TQELLogPara;
class TQELTable;
class TQELTableCell;
class TQELPhyPage;
class TQELPhyPages;
class TQELPhyRow;
class TQELClientArea;
class TQELFootnoteItem;
class TQELSEP;
class TQELGraphicObj;
class TQELNumberingsList;

// The list counters of one document's pagination, in document order
// (table cells included): per list, each level's current number and
// whether the level has counted since a shallower level of its list last
// did (an item at a level starts its deeper levels afresh).
struct TQELListCounters {
  struct TList {
    std::array<int64_t, 9> Value{};
    std::array<bool, 9> Started{};
  };
  std::unordered_map<const void*, TList> Lists;  // key: the list (or a lone level)
  // Lists that continue another and have had an item (see
  // TQELNumberingsList::FContinues).
  std::unordered_set<const void*> Begun;
};

// The line breaker of a document, with field evaluation.
class TQELPaginatorImpl : public TQELPaginator {
 public:
  // On AMainDoc's master character and paragraph records.
  explicit TQELPaginatorImpl(TQELLogDocEditor* AMainDoc);

  // Clear, and the 16 outline counters back to 0.
  void ClearFieldData();
  // Sets the field run's result text by the field's kind.
  void CalcField(TQELLogPara* APara, TQELCharRunSimpleField* ACR) override;

  void DoAuthor(TQELCharRunSimpleField* ACR);
  void DoAutonumLGL(TQELLogPara* APara, TQELCharRunSimpleField* ACR);
  void DoDate(TQELCharRunSimpleField* ACR);
  void DoSavedate(TQELCharRunSimpleField* ACR);
  void DoFilename(TQELCharRunSimpleField* ACR);
  void DoRef(TQELCharRunSimpleField* ACR);

  TQELLogDocEditor* FMainDoc;  // borrowed
  std::array<int32_t, 16> FOutlineLevels{};
};

// A date and time in a field's date picture: d dd ddd dddd, M MM MMM MMMM
// (capital M: month), yy yyyy, h hh (12-hour), H HH (24-hour), m mm (small
// m: minutes), s ss, AM/PM am/pm A/P a/p, 'quoted' literals; anything else
// is kept as it is. Day and year letters may be written either case.
std::u16string QELFormatFieldDate(std::u16string_view APicture, TDateTime ADateTime);

// The section the main document's body begins in: the section record of
// the first body paragraph that holds one, else the document's own. The
// first page of a pagination carries it; asked of the model, so it never
// names a section of pages laid out before an edit.
TQELSEP* QELFirstSection(TQELLogDocEditor* ADoc);

// A graphic wrapped beside its paragraph (left or right) that is placed on
// the page rather than at the paragraph: its vertical place is taken from
// the page or its margins, at a percentage, an alignment or an offset of
// its own. Such a graphic is painted at its place with the graphics in
// front of the text and narrows no row of its paragraph.
bool QELWrappedOnPage(const TQELGraphicObj* AGraphic);

// A table cell's top and bottom margins (its own, else its table's), in
// points.
double QELCellMargTop(const TQELTableCell* ACell);
double QELCellMargBottom(const TQELTableCell* ACell);

// The room above the endnotes for their separator line, in device pixels
// at APixelsPerInchY (20 points).
double QELEndnoteSeparatorRoom(int32_t APixelsPerInchY);
// The main document's endnotes as printed pages show them: the endnote
// document when it holds notes, else nil.
TQELLogDocEditor* QELPrintedEndnotes(TQELLogDocEditor* AMainDoc);

class TQELPaginatorDoc : public TObject {
 public:
  // AMainDoc, AGDI and AArea are borrowed; AArea's FCY1 and FCY2 bound the
  // page height available for text.
  TQELPaginatorDoc(TQELLogDocEditor* AMainDoc, TQELGDI* AGDI, TQELClientArea* AArea);
  ~TQELPaginatorDoc() override;
  TQELPaginatorDoc(const TQELPaginatorDoc&) = delete;
  TQELPaginatorDoc& operator=(const TQELPaginatorDoc&) = delete;

  // Lays ADoc out for a text width of AWidth points, starting at x = y = 0.
  // ACanHaveColumns is accepted and not used: pages have one column.
  void Paginate(TQELLogDocEditor* ADoc, double AWidth, bool ACanHaveColumns);
  // The same with the first row at y = AY; AY returns the y after the last
  // item. AX is handed on to headers and footers and moves nothing.
  void Paginate(TQELLogDocEditor* ADoc, double AWidth, double& AX, double& AY, bool ACanHaveColumns);
  // FPaginateCount := 0.
  void Clear();
  // Nothing.
  void DoDocHeight() {}
  // Measures on ANewGDI until RestoreGDI puts the current device back.
  void SaveGDI(TQELGDI* ANewGDI);
  void RestoreGDI();

  // ---- Steps (public for the painters and tests)
  // Breaks every paragraph of AParas (table cells included) for AWidth points.
  void DoPaginate(TQELLogParas* AParas, double AWidth);
  // Places the items of AParas from APage, AY on; True when a new page began.
  bool DoParasHeight(TQELPhyPage*& APage, double& AY, TQELLogParas* AParas, double AXOffset);
  bool DoParaHeight(TQELPhyPage*& APage, double& AY, TQELLogPara* APara, double AXOffset);
  bool DoTableHeight(TQELPhyPage*& APage, double& AY, TQELTable* ATable, double AXOffset);
  // Gives every cell of ATable its width for a room of AWidth points (the
  // text width the table stands in), before its paragraphs are broken.
  void DoTableColumns(TQELTable* ATable, double AWidth);
  // Space after a paragraph (pixels); space before is not added.
  double ParaSpacing(TQELLogPara* APara);
  TQELPhyPage* AddPage(TQELLogDocEditor* ADoc, TQELLogPara* APara);
  void DoHeadersFooters(double AWidth, double AX, double AY);
  // Positions the rows of the notes relative to the top of the page's
  // footnote area (20 pixels of room for the separator first).
  void DoFootnotesHeight(TObjectList<TQELFootnoteItem>* AList);
  // Closes the current column set at AY (kept for column layout; not called
  // while pages have one column).
  void DoSectionBreak(TQELPhyPages* APages, TQELLogParas* AParas, double& AY, int32_t& ARowsInCols,
                      double& AColY);
  // Counts a list paragraph (bullets too) in ACounters and sets the number
  // text of a numbered one: each "%n" of its level text is level n's
  // number in level n's own format. Items of one list count on across
  // other paragraphs and lists; a list's first item, and the first item at
  // a level after a shallower one, takes the level's start value (1 when
  // none is set); a level shown before it has counted takes its start
  // value and counts from there.
  void DoParaNumbering(TQELLogPara* APara, TQELListCounters& ACounters);

  std::unique_ptr<TQELPaginatorImpl> FPaginator;
  TQELGDI* FGDI;             // borrowed
  TQELClientArea* FArea;     // borrowed
  TQELLogDocEditor* FMainDoc;  // borrowed
  int32_t FPaginateCount = 0;

 private:
  // A new page for APara, whose rows from ARowIndex on go there.
  TQELPhyPage* NewPage(TQELPhyPage* APage, TQELLogPara* APara, int32_t ARowIndex);
  double PageHeight(const TQELPhyPage* APage) const;
  // Printing: the endnotes follow the body from APage, AY on, below the
  // room of their separator (QELEndnoteSeparatorRoom), broken for AWidth
  // points.
  void DoEndnotesHeight(TQELPhyPage*& APage, double& AY, double AWidth);
  // Sections of the main document's body items (empty when the body is one
  // section or in web layout): FItemSections[i] is item i's section.
  void FindSections(TQELLogDocEditor* ADoc);
  // The section of AParas' item AIndex: nullptr unless AParas is the
  // main document's body with several sections.
  TQELSEP* ItemSection(const TQELLogParas* AParas, int32_t AIndex) const;

  // The narrowest width (points) a cell's content needs, its widest piece
  // no row can break, and its unbroken width; margins included.
  void CellContentWidths(TQELTableCell* ACell, double& AMin, double& AMax);
  // The same for a nested table as a whole (remembered per pagination).
  void TableContentWidths(TQELTable* ATable, double& AMin, double& AMax);

  std::unordered_map<const TQELTable*, std::pair<double, double>> FTableContent;
  std::vector<TQELSEP*> FItemSections;
  TQELSEP* FPageSEP = nullptr;   // the section new body pages take
  // A body paragraph ended with a page break: the next body item begins a
  // page.
  bool FBreakPending = false;
  bool FWeb = false;  // the main document is laid out as one web page
  // Laid-out heights (pixels, space before included) of the default, first
  // and even header, then footer, when FHFMeasured (this pagination).
  std::array<double, 6> FHFHeights{};
  // Limits APage's header and footer growth (pixels) so that the body
  // keeps its least room on a page of ASep.
  void KeepBodyRoom(TQELPhyPage* APage, const TQELSEP& ASep) const;
  bool FHFMeasured = false;
  bool FLayingOutHF = false;  // a header or footer is being laid out

  TQELLogDocEditor* FDoc = nullptr;  // the document being laid out
  TQELListCounters FListCounters;     // of the document being laid out
  TQELGDI* FSavedGDI = nullptr;
  int32_t FDepth = 0;  // nested Paginate calls (headers, footers, notes, text boxes)
  // The last row placed on a page and its paragraph: where a page ends.
  TQELLogPara* FLastPara = nullptr;
  TQELPhyRow* FLastRow = nullptr;
};
