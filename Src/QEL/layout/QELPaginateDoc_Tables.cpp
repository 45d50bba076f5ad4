// Table columns: the width every cell of a table gets before its paragraphs
// are broken.
//
// A table read from a file that gives its grid (the widths of its columns)
// is laid out on that grid: each cell covers as many columns as it spans,
// after the empty columns its row leaves before the first cell. A table
// given a percent width stretches its grid to that share of the room it
// stands in. A table without a grid (built in the editor, or read from a
// format without one) and without cells it declares automatic lays out
// each row by its cells' widths: fixed ones as they are, percent ones as a
// share of the table. One with cells declared automatic lays out columns
// that line up from row to row, each from its cells' content
// (QELAutoColumnWidths).
//
// A cell whose own width is automatic (or missing) is never narrower than
// its content needs where the room allows: its widest word, inline picture
// or nested table. Without a width from anywhere it takes its content's
// unbroken width, as far as the room lets it; the room a fixed or percent
// table leaves over is shared among such cells. No column is ever dropped:
// a column without width and without content stays in the grid at width 0.
//
// Widths are points here; the results are the cells' FLayoutWidth and
// FLayoutCol, the rows' FLayoutBefore and the table's FLayoutShift (where
// its alignment puts it).
#include "QEL/layout/QELPaginateDoc.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "QEL/document/QELLogPara.h"
#include "QEL/document/QELLogParas.h"
#include "QEL/foundation/QELTAP.h"
#include "QEL/layout/QELGDIAbstract.h"

namespace {

// A width the layout can use: finite and not negative.
double ColsSane(double AValue) { return std::isfinite(AValue) && AValue > 0 ? AValue : 0; }

// A cell's own width when it states one the layout can use: fixed points,
// or a share of ABase for a percent width (0 when ABase is unknown); 0 for
// an automatic, missing or empty width.
double ColsOwnWidth(const TQELTableCell* ACell, double ABase)
{
  const TQELTableCellProps* p = ACell->GetProps();
  const double w = ColsSane(p->FWidth);
  switch (p->FWidthType) {
    case atwtPercent:
      return w * ColsSane(ABase);
    case atwtPoints:
    case atwtNone:
      return w;
    default:
      return 0;
  }
}

// The cell's width is automatic: none of its own to keep to.
bool ColsAutoCell(const TQELTableCell* ACell) { return ColsOwnWidth(ACell, 1) <= 0; }

// The document declares the cell's width automatic (a width that is only
// missing or empty, as a damaged file's, is not a declaration).
bool ColsDeclaredAuto(const TQELTableCell* ACell) { return ACell->GetProps()->FWidthType == atwtAuto; }

// Both horizontal margins of a cell (its own, else the table's), points.
double ColsMargins(const TQELTableCell* ACell, const TQELTAPX* ATAPX)
{
  const TQELTableCellProps* p = ACell->GetProps();
  if (!ATAPX) return ColsSane(p->FMargLeft) + ColsSane(p->FMargRight);
  return ColsSane(ATAPX->CalcCellMargLeft(p)) + ColsSane(ATAPX->CalcCellMargRight(p));
}

// Widens the columns AFrom..ATo - 1 of AWidths so that together they reach
// ANeed: what is missing is shared evenly.
void ColsWiden(std::vector<double>& AWidths, size_t AFrom, size_t ATo, double ANeed)
{
  if (ATo <= AFrom) return;
  double have = 0;
  for (size_t i = AFrom; i < ATo; ++i) have += AWidths[i];
  if (have >= ANeed) return;
  const double add = (ANeed - have) / double(ATo - AFrom);
  for (size_t i = AFrom; i < ATo; ++i) AWidths[i] += add;
}

// Narrows AWidths to a total of ALimit as far as each column's floor
// AFloors allows, taking from each in proportion to what it has above its
// floor.
void ColsShrink(std::vector<double>& AWidths, const std::vector<double>& AFloors, double ALimit)
{
  double total = 0, slack = 0;
  for (size_t i = 0; i < AWidths.size(); ++i) {
    total += AWidths[i];
    slack += std::max(0.0, AWidths[i] - AFloors[i]);
  }
  const double over = total - ALimit;
  if (over <= 0 || slack <= 0) return;
  const double share = std::min(1.0, over / slack);
  for (size_t i = 0; i < AWidths.size(); ++i) AWidths[i] -= std::max(0.0, AWidths[i] - AFloors[i]) * share;
}

// One cell as the column layout sees it.
struct TColsCell {
  TQELTableCell* Cell;
  size_t Row;
  size_t Col;   // first grid column
  size_t Span;  // grid columns covered, at least 1
};

}  // namespace

void TQELPaginatorDoc::CellContentWidths(TQELTableCell* ACell, double& AMin, double& AMax)
{
  AMin = AMax = 0;
  TQELLogParas* paras = ACell->GetParas();
  const double k = FGDI->PixelsPerInchX() / 72.0;
  for (int32_t i = 0; i < paras->Count(); ++i) {
    TQELLogParaItem* item = paras->GetItems(i);
    double mn = 0, mx = 0;
    if (item->Type_() == alptPara) {
      FPaginator->MeasureContent(FGDI, static_cast<TQELLogPara*>(item), mn, mx);
      mn /= k;
      mx /= k;
    } else {
      TableContentWidths(static_cast<TQELTable*>(item), mn, mx);
    }
    AMin = std::max(AMin, ColsSane(mn));
    AMax = std::max(AMax, ColsSane(mx));
  }
  const TQELTable* t = ACell->Table();
  const double margins = ColsMargins(ACell, t ? t->GetTAPX() : nullptr);
  AMin += margins;
  AMax += margins;
}

void TQELPaginatorDoc::TableContentWidths(TQELTable* ATable, double& AMin, double& AMax)
{
  if (auto it = FTableContent.find(ATable); it != FTableContent.end()) {
    AMin = it->second.first;
    AMax = it->second.second;
    return;
  }
  AMin = AMax = 0;
  const TQELTAPX* tapx = ATable->GetTAPX();
  double grid = 0;
  for (double w : ATable->FGrid) grid += ColsSane(w);
  const bool percent = tapx && tapx->GetWidthType() == atwtPercent;
  if (tapx && tapx->GetWidthType() == atwtPoints) grid = std::max(grid, ColsSane(tapx->GetWidth()));
  for (int32_t r = 0; r < ATable->Count(); ++r) {
    TQELTableRow* row = ATable->GetRows(r);
    double mn = 0, mx = 0;
    for (int32_t c = 0; c < row->Count(); ++c) {
      TQELTableCell* cell = row->GetCells(c);
      double cmn = 0, cmx = 0;
      CellContentWidths(cell, cmn, cmx);
      // A fixed cell asks for its width whatever its content.
      const double own = ColsOwnWidth(cell, 0);
      mn += own > 0 ? std::max(own, cmn) : cmn;
      mx += own > 0 ? std::max(own, cmx) : cmx;
    }
    AMin = std::max(AMin, mn);
    AMax = std::max(AMax, mx);
  }
  // A fixed grid is what the table asks for, unless its content needs more;
  // a percent table takes what it is given.
  if (grid > 0 && !percent) {
    AMin = std::max(AMin, grid);
    AMax = std::max(AMax, grid);
  }
  FTableContent[ATable] = {AMin, AMax};
}

void TQELPaginatorDoc::DoTableColumns(TQELTable* ATable, double AWidth)
{
  if (!ATable || ATable->Count() == 0) return;
  const TQELTAPX* tapx = ATable->GetTAPX();
  const double room = ColsSane(AWidth);
  // The width the table asks for: a share of the room, fixed, or none.
  double tableWidth = 0;
  const TQELTAPWidthType widthType = tapx ? tapx->GetWidthType() : atwtAuto;
  if (widthType == atwtPercent)
    tableWidth = std::min(ColsSane(tapx->GetWidth()), 10.0) * room;
  else if (widthType == atwtPoints)
    tableWidth = ColsSane(tapx->GetWidth());

  // Where each cell stands in the grid.
  std::vector<TColsCell> cells;
  size_t columns = 0;
  for (int32_t r = 0; r < ATable->Count(); ++r) {
    TQELTableRow* row = ATable->GetRows(r);
    size_t g = size_t(std::max(0, row->FGridBefore));
    for (int32_t c = 0; c < row->Count(); ++c) {
      TQELTableCell* cell = row->GetCells(c);
      const size_t span = size_t(std::max(1, cell->GetGridSpan()));
      cell->FLayoutCol = int32_t(g);
      cells.push_back({cell, size_t(r), g, span});
      g += span;
    }
    columns = std::max(columns, g + size_t(std::max(0, row->FGridAfter)));
  }

  double gridSum = 0;
  for (double w : ATable->FGrid) gridSum += ColsSane(w);
  if (gridSum > 0) {
    // ---- On the grid.
    columns = std::max(columns, ATable->FGrid.size());
    std::vector<double> widths(columns, 0);
    for (size_t i = 0; i < ATable->FGrid.size(); ++i) widths[i] = ColsSane(ATable->FGrid[i]);
    // Columns the grid leaves without width take those of the cells that
    // cover them alone, then what spanning cells ask for.
    const double base = tableWidth > 0 ? tableWidth : gridSum;
    for (const TColsCell& c : cells)
      if (c.Span == 1 && widths[c.Col] <= 0) widths[c.Col] = ColsOwnWidth(c.Cell, base);
    for (const TColsCell& c : cells)
      if (c.Span > 1) {
        const double own = ColsOwnWidth(c.Cell, base);
        size_t open = 0;
        double have = 0;
        for (size_t i = c.Col; i < c.Col + c.Span; ++i) widths[i] > 0 ? have += widths[i] : ++open;
        if (open > 0 && own > have)
          for (size_t i = c.Col; i < c.Col + c.Span; ++i)
            if (widths[i] <= 0) widths[i] = (own - have) / double(open);
      }
    double total = 0;
    for (double w : widths) total += w;
    // A percent table stretches its grid to its share of the room.
    if (widthType == atwtPercent && tableWidth > 0 && total > 0)
      for (double& w : widths) w *= tableWidth / total;
    // Automatic cells: at least what their content cannot do without;
    // empty columns without width take the content's unbroken width.
    std::vector<double> floors(columns, 0);
    bool widened = false;
    for (int pass = 0; pass < 2; ++pass)
      for (const TColsCell& c : cells) {
        if ((c.Span == 1) != (pass == 0) || !ColsAutoCell(c.Cell)) continue;
        double have = 0;
        for (size_t i = c.Col; i < c.Col + c.Span; ++i) have += widths[i];
        double mn = 0, mx = 0;
        CellContentWidths(c.Cell, mn, mx);
        const double want = have <= 0 ? std::min(mx, std::max(mn, room)) : mn;
        if (c.Span == 1) floors[c.Col] = std::max(floors[c.Col], mn);
        if (want > have) {
          ColsWiden(widths, c.Col, c.Col + c.Span, want);
          widened = true;
        }
      }
    if (widened) {
      // What was widened is taken back from columns with room to spare, so
      // that the table stays within the room (or its former width when it
      // was wider already).
      ColsShrink(widths, floors, std::max(room, tableWidth > 0 ? tableWidth : total));
    }
    for (const TColsCell& c : cells) {
      double w = 0;
      for (size_t i = c.Col; i < c.Col + c.Span; ++i) w += widths[i];
      c.Cell->FLayoutWidth = w;
    }
    for (int32_t r = 0; r < ATable->Count(); ++r) {
      TQELTableRow* row = ATable->GetRows(r);
      double before = 0;
      for (size_t i = 0; i < size_t(std::max(0, row->FGridBefore)) && i < widths.size(); ++i) before += widths[i];
      row->FLayoutBefore = before;
    }
  } else if (std::any_of(cells.begin(), cells.end(), [](const TColsCell& c) { return ColsDeclaredAuto(c.Cell); })) {
    // ---- By columns, from the cells' content: the columns of automatic
    // cells line up from row to row, each as wide as its content asks
    // within the room (a table without a width of its own as narrow as its
    // content).
    const double base = tableWidth > 0 ? tableWidth : room;
    double before = 0;
    for (int32_t r = 0; r < ATable->Count(); ++r) before = std::max(before, ColsSane(ATable->GetRows(r)->FWBefore));
    std::vector<TQELColumnCell> layout;
    layout.reserve(cells.size());
    for (const TColsCell& c : cells) {
      TQELColumnCell lc;
      lc.Col = c.Col;
      lc.Span = c.Span;
      lc.Own = ColsOwnWidth(c.Cell, base);
      CellContentWidths(c.Cell, lc.Min, lc.Max);
      layout.push_back(lc);
    }
    const std::vector<double> widths = QELAutoColumnWidths(layout, columns, std::max(0.0, base - before), tableWidth > 0);
    for (const TColsCell& c : cells) {
      double w = 0;
      for (size_t i = c.Col; i < c.Col + c.Span && i < widths.size(); ++i) w += widths[i];
      c.Cell->FLayoutWidth = w;
    }
    for (int32_t r = 0; r < ATable->Count(); ++r) {
      TQELTableRow* row = ATable->GetRows(r);
      double w = ColsSane(row->FWBefore);
      for (size_t i = 0; i < size_t(std::max(0, row->FGridBefore)) && i < widths.size(); ++i) w += widths[i];
      row->FLayoutBefore = w;
    }
  } else {
    // ---- Row by row, by the cells' own widths.
    const double base = tableWidth > 0 ? tableWidth : room;
    size_t from = 0;
    while (from < cells.size()) {
      size_t to = from;
      while (to < cells.size() && cells[to].Row == cells[from].Row) ++to;
      double known = 0, sumMin = 0, sumMax = 0;
      std::vector<double> mins, maxs;
      for (size_t i = from; i < to; ++i) {
        const double own = ColsOwnWidth(cells[i].Cell, base);
        double mn = 0, mx = 0;
        if (own <= 0) CellContentWidths(cells[i].Cell, mn, mx);
        mins.push_back(mn);
        maxs.push_back(mx);
        known += own;
        sumMin += mn;
        sumMax += mx;
        cells[i].Cell->FLayoutWidth = own;
      }
      TQELTableRow* row = cells[from].Cell->GetRow();
      row->FLayoutBefore = ColsSane(row->FWBefore);
      const double left = std::max(0.0, base - known - row->FLayoutBefore);
      for (size_t i = from; i < to; ++i) {
        if (ColsOwnWidth(cells[i].Cell, base) > 0) continue;
        const double mn = mins[i - from], mx = maxs[i - from];
        double w = mn;
        if (left >= sumMax)
          w = tableWidth > 0 && sumMax > 0 ? mx * left / sumMax : (tableWidth > 0 ? left / double(to - from) : mx);
        else if (left > sumMin && sumMax > sumMin)
          w = mn + (left - sumMin) * (mx - mn) / (sumMax - sumMin);
        cells[i].Cell->FLayoutWidth = w;
      }
      from = to;
    }
  }

  // Where the table's alignment puts it: its box (cell borders, the first
  // cell's left margin included) centred or at the right of the room.
  ATable->FLayoutShift = 0;
  if (tapx && (tapx->GetAlignment() == zoptaCenter || tapx->GetAlignment() == zoptaRight)) {
    double widest = 0;
    for (int32_t r = 0; r < ATable->Count(); ++r) {
      const TQELTableRow* row = ATable->GetRows(r);
      double w = row->FLayoutBefore;
      for (int32_t c = 0; c < row->Count(); ++c) w += row->GetCells(c)->FLayoutWidth;
      widest = std::max(widest, w);
    }
    const double free = room - widest;
    if (free > 0) {
      const double margin = ColsSane(tapx->GetCellMargLeft());
      ATable->FLayoutShift = (tapx->GetAlignment() == zoptaCenter ? free / 2 : free) + margin;
    }
  }
}
