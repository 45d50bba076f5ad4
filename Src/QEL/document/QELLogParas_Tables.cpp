// Tables: widths, borders as a cell sees them, selection, hit tests on a

#include "QEL/document/QELDocumentHelpers.h"
// laid-out table, spans and the cell-to-cell walks that the container's
// own file leaves out.
#include "QEL/document/QELLogParas.h"

#include <algorithm>
#include <functional>
#include <utility>
#include <vector>
#include <cmath>

#include "Platform/QELException.h"
#include "QEL/foundation/QELRootData.h"
#include "QEL/foundation/QELStyles.h"
#include "QEL/foundation/QELTAP.h"

namespace {

// A border that is painted: present and of a style other than nil or none.
bool Drawn(const TQELDocPropBorder* B) { return B && B->FStyle != stbNil && B->FStyle != stbNone; }

// A border that is missing, nil or none measures 0 whatever width it stores, so callers can halve
// the result or take a maximum without testing the border first.
double DrawnWidth(const TQELDocPropBorder* B) { return Drawn(B) ? B->FWidth : 0; }

// The paragraph that stands before AItem in its container when moving up:
// a paragraph itself, a table the last paragraph of its last row's first
// cell; nil at the container's start.
TQELLogPara* ItemAbove(const TQELLogParaItem* AItem)
{
  // A null item ends up with index -1, like the first item of a container, so both leave through
  // the same test with nil.
  const TQELLogParasBase* ps = AItem ? AItem->GetParas() : nullptr;
  const int32_t i = AItem ? AItem->GetIndex() - 1 : -1;
  if (!ps || i < 0 || i >= ps->Count()) return nullptr;
  TQELLogParaItem* it = ps->GetItems(i);
  if (it->Type_() == alptPara) return static_cast<TQELLogPara*>(it);
  return static_cast<TQELTable*>(it)->LastRowCell0LastPara();
}

// Sides: 0 left, 1 top, 2 right, 3 bottom.
TQELDocPropBorder* SideOf(const TQELDocPropBorders* B, int ASide)
{
  // A missing set of borders reads as "no border on this side", which lets SideBorder go on to the
  // row and then to the table.
  if (!B) return nullptr;
  switch (ASide) {
    case 0: return B->FLeft;
    case 1: return B->FTop;
    case 2: return B->FRight;
    default: return B->FBottom;
  }
}

// A cell's border on one side: its own; else its row's (the row's outer
// border at the table's edge, its inside border elsewhere), where the row
// has that side; else the table's the same way.
TQELDocPropBorder* SideBorder(const TQELTableCell* C, int ASide)
{
  // What counts is that the border is present, not that it is painted. A cell border of style none
  // still wins here, and so switches off the line the row or table would give.
  if (TQELDocPropBorder* own = SideOf(C->GetProps()->FBorders.get(), ASide)) return own;
  const TQELTableRow* row = C->GetRow();
  const bool vertical = ASide == 0 || ASide == 2;
  // Inside the table the two neighbours share a line, so the inside border applies; at the table's
  // rim the outer one does. A cell without a row counts as standing at the top and bottom rim.
  bool edge = true;
  switch (ASide) {
    case 0: edge = C->IsLeft(); break;
    case 1: edge = !row || row->IsTop(); break;
    case 2: edge = C->IsRight(); break;
    default: edge = !row || row->IsBottom(); break;
  }
  if (const TQELTableRowProps* rp = row ? row->GetProps() : nullptr) {
    TQELDocPropBorder* b = edge ? SideOf(rp->FBorders.get(), ASide)
                                : (vertical ? rp->FBorderInsideV.get() : rp->FBorderInsideH.get());
    // Only a side the row really has ends the search. A row that sets just its top border still
    // takes the other sides from the table.
    if (b) return b;
  }
  const TQELTable* t = C->Table();
  if (!t) return nullptr;
  const TQELTAPX* x = t->GetTAPX();
  if (!edge) return vertical ? x->GetBorderInsideVert() : x->GetBorderInsideHoriz();
  switch (ASide) {
    case 0: return x->GetBorderLeft();
    case 1: return x->GetBorderTop();
    case 2: return x->GetBorderRight();
    default: return x->GetBorderBottom();
  }
}

}  // namespace

// ============================================================================
// Cell
// ============================================================================

uint32_t TQELTableCell::GetFillColor() const { return FProps ? FProps->FFillColor : 0xFF000000u; }

void TQELTableCell::SetFillColor(uint32_t AValue) { FProps->FFillColor = AValue; }

void TQELTableCell::SetPcWidth(double AValue)
{
  // NaN has no place in an ordering, so std::clamp can't bring it into range; it is turned into 0
  // beforehand.
  FProps->FWidth = std::isnan(AValue) ? 0 : std::clamp(AValue, 0.0, 1.0);
  FProps->FWidthType = atwtPercent;
  // Any negative layout width means "not laid out". Without this reset CalculatedWidth would go on
  // returning the old measured width and never look at the new fraction. The table's grid is
  // dropped as well, since it was made for the old widths.
  FLayoutWidth = -1;
  if (TQELTable* t = Table()) t->FGrid.clear();
}

// A width of another type gives 0, not a converted fraction. Check FWidthType before scaling the
// result, as SetWidthPercent does.
double TQELTableCell::GetPcWidth() const { return FProps->FWidthType == atwtPercent ? FProps->FWidth : 0; }

// Three sources in falling order: the width from the last layout (0 counts as one), a fraction of
// the table's width, then the stored width. With FWidth 0.25 in a table 400 wide the result is
// 100. A percent cell asks the table, which may be summing its cells at that moment; the flag in
// TQELTable::CalculatedWidth stops that circle.
double TQELTableCell::CalculatedWidth() const
{
  if (FLayoutWidth >= 0) return FLayoutWidth;
  TQELTable* t = Table();
  if (FProps->FWidthType == atwtPercent) return t ? t->CalculatedWidth() * FProps->FWidth : 0;
  // The stored width is cut to the table's maximum, but a maximum of 1 or less counts as not set.
  if (t && t->FMaxWidth > 1) return std::min(FProps->FWidth, t->FMaxWidth);
  return FProps->FWidth;
}

// With a table its properties settle which margins apply to this cell; a cell without a table can
// only take off the margins it stores itself.
double TQELTableCell::GetClientWidth() const
{
  const TQELTable* t = Table();
  const TQELTAPX* tapx = t ? t->GetTAPX() : nullptr;
  if (!tapx) return CalculatedWidth() - FProps->FMargLeft - FProps->FMargRight;
  return CalculatedWidth() - tapx->CalcCellMargLeft(FProps.get()) - tapx->CalcCellMargRight(FProps.get());
}

// The cell's own margin when set, else the table's: the same margins the
// client width takes off.
double TQELTableCell::TextWidth() const { return GetClientWidth(); }

int32_t TQELTableCell::CalcGridSpan() const
{
  const TQELTable* t = Table();
  if (!t || !FRow) return 1;
  TQELTableRow* other = nullptr;
  if (FRow->FIndex > 0)
    other = t->GetRows(FRow->FIndex - 1);
  else if (t->Count() > 1)
    other = t->GetRows(1);
  if (!other) return 1;
  TQELTableCell* c = other->HitWidth(GetLeft() + GetWidth());
  return c ? c->GetIndex() + 1 : 1;
}

// Grid columns count spans, so cells of different rows can be matched even when their indexes
// differ. With FGridBefore 1 and two cells of span 2 and 1 before it, the third cell starts at
// column 1 + 2 + 1 = 4. A span below 1 counts as 1. CellAtGridCol is the way back.
int32_t TQELTableCell::GridCol() const
{
  if (!FRow) return 0;
  int32_t g = FRow->FGridBefore;
  for (int32_t i = 0; i < FIndex; ++i) g += std::max(1, FRow->GetCells(i)->GetGridSpan());
  return g;
}

// Walks up the rows at this cell's starting grid column until it meets the root. The chain must be
// unbroken: a cell outside any merge, or a row with no cell at that column, gives nil. The root
// itself also gives nil, so test GetMergedRoot first.
TQELTableCell* TQELTableCell::MergeRoot() const
{
  const TQELTable* t = Table();
  if (!GetMerged() || GetMergedRoot() || !t) return nullptr;
  const int32_t col = GridCol();
  for (int32_t r = FRow->FIndex - 1; r >= 0; --r) {
    TQELTableCell* c = t->GetRows(r)->CellAtGridCol(col);
    if (!c || (!c->GetMerged() && !c->GetMergedRoot())) return nullptr;
    if (c->GetMergedRoot()) return c;
  }
  return nullptr;
}

// The counterpart of MergeRoot, to be asked of the root only; any other cell gives nil. A root
// with nothing merged below it returns itself.
TQELTableCell* TQELTableCell::MergeLast() const
{
  const TQELTable* t = Table();
  if (!GetMergedRoot() || !t) return nullptr;
  const int32_t col = GridCol();
  const TQELTableCell* last = this;
  for (int32_t r = FRow->FIndex + 1; r < t->Count(); ++r) {
    TQELTableCell* c = t->GetRows(r)->CellAtGridCol(col);
    // Another root at the same column starts a merge of its own, so it ends this one just as an
    // unmerged cell does.
    if (!c || !c->GetMerged() || c->GetMergedRoot()) break;
    last = c;
  }
  return const_cast<TQELTableCell*>(last);
}

// The result is positive when ACell comes after this cell: from row 1 to row 3 it is 2, whatever
// the columns. Indexes are compared only within one row. A null cell or one of another table
// raises.
int32_t TQELTableCell::Compare(const TQELTableCell* ACell) const
{
  if (!ACell || Table() != ACell->Table()) throw QELException(u"Cell is not in the same table");
  if (FRow == ACell->FRow) return ACell->GetIndex() - GetIndex();
  return ACell->FRow->FIndex - FRow->FIndex;
}

TQELTableCell* TQELTableCell::ParentCell() const { return qeldoc::CellOf(Table()); }

TQELTableCell* TQELTableCell::ParentCell(int32_t ALevel) const
{
  TQELTable* t = nullptr;
  return ParentCell(ALevel, t);
}

// Climbs out of nested tables until the cell's table is at level ALevel or less. ATable receives
// the last table left on the way, the one standing in the returned cell, and stays nil when no
// climb was needed. From level 3 to level 1 it passes 3 and then 2, so ATable is the level 2
// table. A cell whose table lies above ALevel gives nil.
TQELTableCell* TQELTableCell::ParentCell(int32_t ALevel, TQELTable*& ATable) const
{
  ATable = nullptr;
  const TQELTable* own = Table();
  if (!own || own->Level() < ALevel) return nullptr;
  auto* c = const_cast<TQELTableCell*>(this);
  while (c && c->Table() && c->Table()->Level() > ALevel) {
    ATable = c->Table();
    c = c->ParentCell();
  }
  return c;
}

// Follows the containing cells outwards and returns the table that stands in no cell, seen as an
// item of its container.
TQELLogParaItem* TQELTableCell::RootPara() const
{
  TQELTable* t = Table();
  while (TQELTableCell* c = qeldoc::CellOf(t)) t = c->Table();
  return t;
}

// True only for an empty paragraph right after a table at the end of the cell. A cell holding
// nothing but one empty paragraph doesn't qualify, which is why at least two items are required.
bool TQELTableCell::LastParaIsAutoHidden() const
{
  const int32_t n = FParas->Count();
  if (n < 2) return false;
  TQELLogParaItem* last = FParas->GetItems(n - 1);
  return last->Type_() == alptPara && static_cast<TQELLogPara*>(last)->IsZeroLength() &&
         FParas->GetItems(n - 2)->Type_() == alptTable;
}

TQELDocPropBorder* TQELTableCell::BorderLeft() const { return SideBorder(this, 0); }
TQELDocPropBorder* TQELTableCell::BorderTop() const { return SideBorder(this, 1); }
TQELDocPropBorder* TQELTableCell::BorderRight() const { return SideBorder(this, 2); }
TQELDocPropBorder* TQELTableCell::BorderBottom() const { return SideBorder(this, 3); }

double TQELTableCell::TopHalfBorderHeight() const { return DrawnWidth(BorderTop()) / 2; }

double TQELTableCell::BottomHalfBorderHeight() const { return DrawnWidth(BorderBottom()) / 2; }

// Neighbours share an edge but each stores its own border for it, and SideBorder prefers a cell's
// own. Copying the left border to the cell before and the top border to the cell above keeps both
// sides of the edge alike. Changes to the right and bottom border are not passed on.
void TQELTableCell::BorderChanged(TQELDocPropBorder* ABorder, bool ALeft, bool ATop, bool, bool)
{
  if (!ABorder || !FRow) return;
  if (ALeft && FIndex > 0) FRow->GetCells(FIndex - 1)->FProps->AddBorderRight()->Assign(ABorder);
  if (ATop && FRow->FIndex > 0 && Table()) {
    TQELTableRow* above = Table()->GetRows(FRow->FIndex - 1);
    if (TQELTableCell* c = above->GetCells(FIndex)) c->FProps->AddBorderBottom()->Assign(ABorder);
  }
}

const TQELTableStyle* TQELTableCell::GetTableStyle(TQELTableStyleParts& AParts)
{
  const TQELTable* t = Table();
  const TQELTableStyle* st = t ? t->GetTAPX()->GetStyle() : nullptr;
  // A table without a style of its own has the table style the document
  // marks as its default (a file's "Normal Table"), as the word processor
  // gives it; without such a mark it has none.
  if (!st && t)
    if (const TQELRootData* root = FParas->GetRootData(); root && root->FStyles)
      if (const TQELTableStyle* d = root->FStyles->DefaultTable(); d && d->FDefault) st = d;
  // AParts is written only when a style was found; otherwise the caller's value stays as it was.
  // The indexes and counts tell where the cell stands in its row and table, so FRow must be set.
  if (st) AParts = TQELTableStyleParts(t->GetTAPX()->GetLook(), FRow->FIndex, t->Count(), FIndex, FRow->Count());
  return st;
}

// Looks in widening circles: the next item of this cell, the cell below, then whatever follows the
// table in its own container. A null AItem skips the first step and leaves the cell at once.
TQELLogPara* TQELTableCell::NextRow(TQELLogParaItem* AItem)
{
  if (AItem && AItem->GetIndex() + 1 < FParas->Count()) return FParas->Next(AItem);
  if (TQELTableCell* c = CellDown()) return c->FirstPara();
  TQELTable* t = Table();
  auto* ps = t ? static_cast<TQELLogParas*>(t->GetParas()) : nullptr;
  if (!ps) return nullptr;
  // A container with an iterator lets that decide what follows the table; its own order of items
  // is used only without one.
  if (ps->GetIterator()) return ps->GetIterator()->NextRow(t);
  return ps->Next(t);
}

// The upward walk: the item before AItem in this cell, then the last paragraph of the cell above,
// then what stands before the table. A null AItem starts at the cell above.
TQELLogPara* TQELTableCell::PrevRow(TQELLogParaItem* AItem)
{
  if (AItem && AItem->GetIndex() > 0) return ItemAbove(AItem);
  if (TQELTableCell* c = CellUp()) return c->LastPara();
  TQELTable* t = Table();
  if (!t) return nullptr;
  if (t->GetIndex() > 0) return ItemAbove(t);
  if (TQELTableRow* r = FRow->PrevRow(); r && r->Count() > 0) return r->GetCells(0)->LastPara();
  // The table opens its container, so there is nothing above it there. The climb goes on until
  // some enclosing table has an item before it; when none has, the document starts here and the
  // result is nil.
  for (TQELTableCell* c = ParentCell(); c; c = c->ParentCell())
    if (TQELTable* outer = c->Table(); outer && outer->GetIndex() > 0) return ItemAbove(outer);
  return nullptr;
}

// ============================================================================
// Row
// ============================================================================

TQELTableRow::TQELTableRow(TQELTable* ATable) : FTable(ATable) {}

// The list takes the cell over from the unique_ptr; the returned pointer is only for use and must
// not be deleted. A null cell is ignored.
TQELTableCell* TQELTableRow::Add(std::unique_ptr<TQELTableCell> ACell)
{
  if (!ACell) return nullptr;
  TQELTableCell* c = ACell.get();
  TQELIndexObjectList::Add(ACell.release());
  return c;
}

TQELLogPara* TQELTableRow::FirstPara() const { return Count() ? GetCells(0)->FirstPara() : nullptr; }

TQELLogPara* TQELTableRow::LastPara() const { return Count() ? Last()->LastPara() : nullptr; }

// The properties are made on first use. Code that only reads must expect a row without any, as
// SideBorder does.
TQELTableRowProps* TQELTableRow::AddProps()
{
  if (!FProps) FProps = std::make_unique<TQELTableRowProps>();
  return FProps.get();
}

// Only the two height fields are taken over; the widths belong to the cells and are not touched
// here.
void TQELTableRow::AssignWidthHeight(const TQELTableRow* ARow)
{
  if (!ARow) return;
  FHeight = ARow->FHeight;
  FAHeight = ARow->FAHeight;
}

// The copy names the same table but isn't in its row list yet. Its FIndex says nothing about its
// place until the list has taken it in, as TQELTable::Append arranges.
std::unique_ptr<TQELTableRow> TQELTableRow::Clone() const
{
  auto r = std::make_unique<TQELTableRow>(FTable);
  r->AssignWidthHeight(this);
  for (int32_t i = 0; i < Count(); ++i) r->Add(GetCells(i)->Clone(r.get()));
  return r;
}

void TQELTableRow::ClearContent()
{
  for (int32_t i = 0; i < Count(); ++i) GetCells(i)->ClearContent();
}

// A row without cells counts as selected, because no cell speaks against it.
bool TQELTableRow::GetSelected() const
{
  for (int32_t i = 0; i < Count(); ++i)
    if (!GetCells(i)->GetSelected()) return false;
  return true;
}

bool TQELTableRow::HasText() const
{
  for (int32_t i = 0; i < Count(); ++i)
    if (GetCells(i)->GetParas()->HasText()) return true;
  return false;
}

bool TQELTableRow::IsBottom() const { return FTable && FIndex == FTable->Count() - 1; }

bool TQELTableRow::IsMergedChild(int32_t AIndex) const
{
  if (FIndex <= 0 || !FTable || AIndex < 0 || AIndex >= Count()) return false;
  const TQELTableRow* above = FTable->GetRows(FIndex - 1);
  if (above->Count() == 0) return false;
  return GetCells(AIndex) == above->GetCells(std::min(AIndex, above->Count() - 1));
}

// After the last row of a nested table the search goes on from the row holding that table. The
// last row of a table nested in row 2 is thus followed by row 3 of the outer table. Nil comes only
// after the last row of the outermost table.
TQELTableRow* TQELTableRow::NextRow() const
{
  if (!FTable) return nullptr;
  if (FIndex + 1 < FTable->Count()) return FTable->GetRows(FIndex + 1);
  TQELTableCell* c = qeldoc::CellOf(FTable);
  return c && c->GetRow() ? c->GetRow()->NextRow() : nullptr;
}

// Works like NextRow in the other direction: the first row of a nested table is preceded by the
// row before the one that holds the table.
TQELTableRow* TQELTableRow::PrevRow() const
{
  if (!FTable) return nullptr;
  if (FIndex > 0) return FTable->GetRows(FIndex - 1);
  TQELTableCell* c = qeldoc::CellOf(FTable);
  return c && c->GetRow() ? c->GetRow()->PrevRow() : nullptr;
}

namespace {
// A cell of a vertical merge that goes on in the row below: no edge stands
// between the two rows there, only the merged cell's text.
bool MergeGoesOnBelow(const TQELTableCell* ACell)
{
  if (!ACell->GetMerged() && !ACell->GetMergedRoot()) return false;
  const TQELTableRow* row = ACell->GetRow();
  const TQELTable* t = ACell->Table();
  if (!row || !t || row->FIndex + 1 >= t->Count()) return false;
  const TQELTableCell* below = t->GetRows(row->FIndex + 1)->CellAtGridCol(ACell->GridCol());
  // A root below begins a new merge, so the edge between the two rows stands in that case.
  return below && below->GetMerged() && !below->GetMergedRoot();
}
}  // namespace

// AY matters only for the top and bottom edges, so the caller has to find the row by height first,
// as TQELTable::Hit does. ACell is set to each cell tried: on amchNone it is the row's last cell,
// not nil, and for a row without cells it keeps the caller's value.
TQELMouseCellHit TQELTableRow::Hit(double AX, double AY, TQELTableCell*& ACell) const
{
  for (int32_t i = 0; i < Count(); ++i) {
    TQELTableCell* c = GetCells(i);
    ACell = c;
    const bool inX = c->FPixX1 <= AX && AX <= c->FPixX2;
    if (i == 0 && std::fabs(AX - c->FPixX1) <= 3) return amchLeftEdge;
    // Side edges are tested before the inside, and an inner edge belongs to the cell on its left.
    // With cells at 0..100 and 100..200, a point at 102 is the right edge of the first cell. Only
    // the first cell of a row has a left edge of its own.
    if (std::fabs(AX - c->FPixX2) <= 3) return amchRightEdge;
    if (inX && IsTop() && std::fabs(AY - FPixY1) <= 6) return amchTopEdge;
    if (inX && std::fabs(AY - FPixY2) <= 3 && !MergeGoesOnBelow(c)) return amchBottomEdge;
    if (inX) return amchInside;
  }
  return amchNone;
}

// AWidth is measured from the row's left end. A value on a boundary belongs to the cell ending
// there, with a small tolerance for rounding in the sum. With two cells of 100, the value 100
// finds the first and 150 the second; anything beyond the row finds the last.
TQELTableCell* TQELTableRow::HitWidth(double AWidth) const
{
  double x = 0;
  for (int32_t i = 0; i < Count(); ++i) {
    x += GetCells(i)->GetWidth();
    if (std::fabs(x - AWidth) < 0.00001 || x > AWidth) return GetCells(i);
  }
  return Last();
}

// With FGridBefore 1 and spans 2 and 1, columns 1 and 2 give the first cell and column 3 the
// second. Column 0 lies before the cells and column 4 after them; both give nil.
TQELTableCell* TQELTableRow::CellAtGridCol(int32_t ACol) const
{
  int32_t g = FGridBefore;
  for (int32_t i = 0; i < Count() && g <= ACol; ++i) {
    TQELTableCell* c = GetCells(i);
    g += std::max(1, c->GetGridSpan());
    if (ACol < g) return c;
  }
  return nullptr;
}

namespace {

// The widest drawn top (ATop) or bottom border over a row's cells: a cell's
// own border, else the table's inside border (AIsInside) or outer border;
// a table without that outer border counts as a thin 0.5 pt line.
double BorderMaxSize(const TQELTableRow* ARow, bool ATop, bool AIsInside)
{
  const TQELTable* t = ARow->GetTable();
  const TQELTAPX* tapx = t ? t->GetTAPX() : nullptr;
  const TQELDocPropBorder* outer = tapx ? (ATop ? tapx->GetBorderTop() : tapx->GetBorderBottom()) : nullptr;
  const TQELDocPropBorder* inside = tapx ? tapx->GetBorderInsideHoriz() : nullptr;
  double m = 0;
  for (int32_t i = 0; i < ARow->Count(); ++i) {
    const TQELDocPropBorders* b = ARow->GetCells(i)->GetProps()->FBorders.get();
    const TQELDocPropBorder* own = b ? (ATop ? b->FTop : b->FBottom) : nullptr;
    double w = 0.5;
    // The cell's own border decides even when it isn't painted: it then counts as 0 and not as the
    // thin default line.
    if (own)
      w = DrawnWidth(own);
    else if (AIsInside && inside)
      w = DrawnWidth(inside);
    else if (outer)
      w = DrawnWidth(outer);
    m = std::max(m, w);
  }
  return m;
}

}  // namespace

double TQELTableRow::TopBorderMaxSize(bool AIsInside) const { return BorderMaxSize(this, true, AIsInside); }

double TQELTableRow::BottomBorderMaxSize(bool AIsInside) const { return BorderMaxSize(this, false, AIsInside); }

// ============================================================================
// Row list
// ============================================================================

TQELTableRow* TQELTableRows::Add()
{
  auto* r = new TQELTableRow(FTable);
  Add(r);
  return r;
}

TQELTableRow* TQELTableRows::Insert(int32_t AIndex)
{
  // An index equal to Count() appends. The check comes before the row is created, so nothing is
  // left behind when it raises.
  if (AIndex < 0 || AIndex > Count()) ListIndexError(AIndex);
  auto* r = new TQELTableRow(FTable);
  Insert(AIndex, r);
  return r;
}

// FIndex is what the row and cell walks, the edge tests and the merge search rely on, so it must
// match the list after every change.
void TQELTableRows::Reindex()
{
  for (int32_t i = 0; i < Count(); ++i) GetItems(i)->FIndex = i;
}

void TQELTableRows::Notify(TQELTableRow* AItem, TListNotification AAction)
{
  // Appending or taking off the last row leaves the others where they were.
  if (AAction == lnAdded && AItem && Count() > 0 && Last() == AItem) {
    AItem->FIndex = Count() - 1;
    return;
  }
  // The count has already dropped here. Taking row 4 out of five leaves 4, and 4 >= 4 means no row
  // stood behind it; taking out row 1 moves the others and needs the full pass.
  if (AAction != lnAdded && AItem && AItem->FIndex >= Count()) return;
  Reindex();
}

void TQELTableRows::ClearContent()
{
  for (int32_t i = 0; i < Count(); ++i) GetItems(i)->ClearContent();
}

void TQELTableRows::Assign(const TQELTableRows* ARows, bool AAssignText)
{
  if (ARows) Assign(ARows, 0, ARows->Count() - 1, AAssignText);
}

// Replaces this list's rows by copies of rows ARow1 to ARow2. The list is cleared first, so
// copying from itself has to be refused or the source would be gone. The range is cut to what
// exists: -1 to 10 of a three-row list copies rows 0 to 2, and a reversed range leaves the list
// empty.
void TQELTableRows::Assign(const TQELTableRows* ARows, int32_t ARow1, int32_t ARow2, bool AAssignText)
{
  if (!ARows || ARows == this) return;
  Clear();
  ARow1 = std::max(ARow1, 0);
  ARow2 = std::min(ARow2, ARows->Count() - 1);
  for (int32_t r = ARow1; r <= ARow2; ++r) Add()->Assign(ARows->GetItems(r), AAssignText);
}

// ============================================================================
// Table: structure
// ============================================================================

TQELTableCell* TQELTable::FirstCell() const { return Count() && FRows[0]->Count() ? FRows[0]->GetCells(0) : nullptr; }

TQELTableCell* TQELTable::LastCell() const { return Count() ? LastRow()->Last() : nullptr; }

int32_t TQELTable::MaxCells() const
{
  int32_t n = 0;
  for (const auto& row : FRows) n = std::max(n, row->Count());
  return n;
}

// One row without cells is enough to count as empty. False therefore guarantees that every row has
// a first and a last cell.
bool TQELTable::Empty() const
{
  if (FRows.Empty()) return true;
  for (const auto& row : FRows)
    if (row->Count() == 0) return true;
  return false;
}

// Goes outwards from this table to the one that stands directly in AParas, which may be this table
// itself. Nil means AParas holds none of the enclosing tables.
TQELTable* TQELTable::IsTableInParas(const TQELLogParasBase* AParas)
{
  for (TQELTable* t = this; t;) {
    if (t->GetParas() == AParas) return t;
    TQELTableCell* c = qeldoc::CellOf(t);
    t = c ? c->Table() : nullptr;
  }
  return nullptr;
}

void TQELTable::IncNested() { IncNested(1); }

void TQELTable::DecNested() { IncNested(-1); }

TQELTableRow* TQELTable::Append()
{
  // The new row is copied from the last one, so a table without rows has no pattern to offer.
  if (FRows.Empty()) throw QELException(u"Empty table");
  FRows.Add(LastRow()->Clone());
  return FRows.Last();
}

void TQELTable::Assign(const TQELTable* ATable, int32_t ARow1, int32_t ARow2, bool AAssignText)
{
  if (!ATable || ATable == this) return;
  FTAPX->Assign(ATable->FTAPX.get(), nullptr);
  FGrid = ATable->FGrid;
  FRows.Assign(&ATable->FRows, ARow1, ARow2, AAssignText);
}

void TQELTable::ClearContent() { FRows.ClearContent(); }

void TQELTable::DeleteCol(TQELTableCell* ACell, bool AKeepSize)
{
  if (!ACell || !ACell->GetRow()) return;
  DeleteCol(ACell->GetIndex(), ACell->GetRow()->FIndex, AKeepSize);
}

void TQELTable::DeleteRow(TQELTableCell* ACell)
{
  // A cell of another table is ignored, since its row index would name an unrelated row here.
  if (ACell && ACell->GetRow() && ACell->Table() == this) DeleteRow(ACell->GetRow()->FIndex);
}

namespace {

// Calls AProc for the cells of the rectangle ACell1 and ACell2 span in ATable.
void ForEachCellIn(const TQELTable* ATable, TQELTableCell* ACell1, TQELTableCell* ACell2,
                   const std::function<void(TQELTableCell*)>& AProc)
{
  // The two cells are opposite corners in any order: row 2, cell 0 with row 0, cell 1 gives rows 0
  // to 2 and cells 0 to 1. Columns are cell indexes, not grid columns, and a shorter row adds only
  // the cells it has.
  if (!ACell1 || !ACell2 || !ACell1->GetRow() || !ACell2->GetRow()) return;
  const int32_t c1 = std::min(ACell1->GetIndex(), ACell2->GetIndex());
  const int32_t c2 = std::max(ACell1->GetIndex(), ACell2->GetIndex());
  const int32_t r1 = std::max(0, std::min(ACell1->GetRow()->FIndex, ACell2->GetRow()->FIndex));
  const int32_t r2 = std::min(ATable->Count() - 1, std::max(ACell1->GetRow()->FIndex, ACell2->GetRow()->FIndex));
  for (int32_t r = r1; r <= r2; ++r) {
    TQELTableRow* row = ATable->GetRows(r);
    for (int32_t c = c1; c <= c2 && c < row->Count(); ++c) AProc(row->GetCells(c));
  }
}

}  // namespace

void TQELTable::SetEmpty(TQELTableCell* ACell1, TQELTableCell* ACell2)
{
  ForEachCellIn(this, ACell1, ACell2, [](TQELTableCell* ACell) { ACell->GetParas()->SetEmptyKeepStyles(); });
}

void TQELTable::DeleteText(TQELTableCell* ACell1, TQELTableCell* ACell2, const TQELRevisionData* ARevision)
{
  // Every paragraph of each cell, those of the tables nested there too:
  // what the untracked deletion takes away with the cell's content.
  ForEachCellIn(this, ACell1, ACell2, [ARevision](TQELTableCell* ACell) {
    TQELLogParas* paras = ACell->GetParas();
    TQELLogPara* last = paras ? paras->_LastPara() : nullptr;
    // A cell without a last paragraph starts the loop with nil, so nothing is done for it.
    for (TQELLogPara* para = last ? paras->_FirstPara() : nullptr; para; para = RangeNext(para)) {
      para->DeleteText(1, para->EndOfParaPos(), ARevision);
      // A paragraph left with no runs gets an empty text, so that it still holds something.
      if (para->Count() == 0) para->AppendPlainText(std::u16string());
      // The test stands after the work so that the last paragraph is treated too. It also ends the
      // walk at this cell, before RangeNext can lead out of it.
      if (para == last) break;
    }
  });
}

// The row is settled first because the limit for the column depends on it. Column 5, row 9 in a
// table of three rows whose last row has four cells becomes column 3, row 2. In an empty table
// both become 0, though no such cell exists.
void TQELTable::SetWithinTable(int32_t& ACol, int32_t& ARow) const
{
  ARow = std::clamp(ARow, 0, std::max(0, Count() - 1));
  const int32_t cells = Count() ? GetRows(ARow)->Count() : 0;
  ACol = std::clamp(ACol, 0, std::max(0, cells - 1));
}

void TQELTable::ApplyRevision(const TQELRevisionData* ARevision)
{
  for (const auto& row : FRows)
    for (int32_t c = 0; c < row->Count(); ++c) row->GetCells(c)->GetParas()->ApplyRevision(ARevision);
}

// ============================================================================
// Table: widths
// ============================================================================

double TQELTable::CalculatedWidth() const
{
  // A percent cell asks its table, and an auto table sums its cells: while
  // the table is being measured, such cells count as nothing instead of
  // asking again without end.
  if (FCalculatingWidth) return 0;
  // The switch returns from several places and calls other code, so a destructor resets the flag
  // on every way out, exceptions included. A flag left set would make each later call return 0.
  struct TGuard {
    bool& F;
    explicit TGuard(bool& AF) : F(AF) { F = true; }
    ~TGuard() { F = false; }
  } guard(FCalculatingWidth);
  const double margs = FTAPX->GetCellMargLeft() + FTAPX->GetCellMargRight();
  switch (FTAPX->GetWidthType()) {
    case atwtAuto:
      return PixWidth() - margs;
    case atwtPercent:
      // The fraction refers to the cell holding the table, or at the top level to what
      // FParentWidth reports; 0.5 of 500 gives 250. Without that callback a fixed 400 stands in.
      // Cell margins are not taken off here, unlike for the auto and points types.
      if (TQELTableCell* c = qeldoc::CellOf(this)) return c->CalculatedWidth() * FTAPX->GetWidth();
      return FParentWidth ? FParentWidth() * FTAPX->GetWidth() : 400;
    case atwtPoints:
      return FTAPX->GetWidth() - margs;
    default:
      return 400;
  }
}

// Columns start at their minimum. If those don't fit into ARoom, the widest are cut; otherwise the
// spare room goes first to columns with an own width, then to the rest up to their maximum. What
// is still left is handed out only with AFill, so without it the sum may stay below ARoom.
std::vector<double> QELAutoColumnWidths(const std::vector<TQELColumnCell>& ACells, size_t AColumns, double ARoom,
                                        bool AFill)
{
  // Sizes that are negative, NaN or infinite count as 0, so an infinite ARoom means no room and
  // not unlimited room. The upper bound keeps the sums finite.
  auto sane = [](double V) { return std::isfinite(V) && V > 0 ? std::min(V, 1e7) : 0.0; };
  std::vector<double> mins(AColumns, 0), maxs(AColumns, 0), owns(AColumns, 0);
  std::vector<const TQELColumnCell*> spanning;
  for (const TQELColumnCell& c : ACells) {
    if (c.Col >= AColumns) continue;
    // A spanning cell that starts in the last column has only that one to cover, so it is treated
    // as an ordinary cell. Cells starting beyond the last column were dropped above.
    if (c.Span > 1 && c.Col + 1 < AColumns) {
      spanning.push_back(&c);
      continue;
    }
    mins[c.Col] = std::max(mins[c.Col], sane(c.Min));
    maxs[c.Col] = std::max({maxs[c.Col], sane(c.Max), sane(c.Min)});
    owns[c.Col] = std::max(owns[c.Col], sane(c.Own));
  }
  // Spanning cells after the others, the narrower spans first: what they
  // need beyond the columns they cover is shared evenly among those.
  std::stable_sort(spanning.begin(), spanning.end(),
                   [](const TQELColumnCell* A, const TQELColumnCell* B) { return A->Span < B->Span; });
  for (const TQELColumnCell* c : spanning) {
    // A span running past the last column is cut there, and the need is shared among the columns
    // that exist.
    const size_t to = std::min(AColumns, c->Col + c->Span);
    const double n = double(to - c->Col);
    // Only the shortage is handed out. Columns of 40 and 20 under a cell that needs 100 lack 40,
    // so they become 60 and 40. Columns that already have enough stay as they are.
    auto widen = [&](std::vector<double>& AWidths, double ANeed) {
      double have = 0;
      for (size_t i = c->Col; i < to; ++i) have += AWidths[i];
      if (ANeed > have)
        for (size_t i = c->Col; i < to; ++i) AWidths[i] += (ANeed - have) / n;
    };
    widen(mins, sane(c->Min));
    widen(maxs, std::max(sane(c->Max), sane(c->Min)));
    // A column with no own width can gain one from a spanning cell. It then counts among the
    // columns with an own width in the steps below.
    widen(owns, sane(c->Own));
  }
  const double room = sane(ARoom);
  double sumMin = 0;
  for (size_t i = 0; i < AColumns; ++i) {
    // Minimum and maximum were widened separately, so a minimum may have overtaken its maximum;
    // this restores the order.
    maxs[i] = std::max(maxs[i], mins[i]);
    sumMin += mins[i];
  }
  std::vector<double> widths = mins;
  if (sumMin >= room) {
    // Not even the narrowest widths fit: the narrow columns keep theirs and
    // the widest are cut to one width that fills the room, so that only
    // what is widest (a nested table, a long word) gives way and the words
    // of the other columns stay whole.
    std::vector<double> sorted = mins;
    std::sort(sorted.begin(), sorted.end());
    double rest = room, cap = 0;
    for (size_t k = 0; k < sorted.size(); ++k) {
      const double open = double(sorted.size() - k);
      // Goes from narrow to wide, asking whether all columns still open would fill the rest at
      // this width. Minimums 30, 50 and 200 in a room of 180: 30 x 3 is below 180 and leaves 150,
      // 50 x 2 is below 150 and leaves 100, 200 reaches 100. The cap is 100 and the widths 30, 50
      // and 100 fill the room.
      if (sorted[k] * open >= rest) {
        cap = rest / open;
        break;
      }
      rest -= sorted[k];
    }
    for (double& w : widths) w = std::min(w, cap);
    return widths;
  }
  double left = room - sumMin;
  // Grows the columns AWhich answers for towards ATarget, in proportion to
  // what each lacks, with what is left.
  auto grow = [&](auto AWhich, const std::vector<double>& ATarget) {
    double need = 0;
    for (size_t i = 0; i < AColumns; ++i)
      if (AWhich(i)) need += std::max(0.0, ATarget[i] - widths[i]);
    if (need <= 0 || left <= 0) return;
    // Capped at 1 so that no column passes its target. Widths of 50 and 50 with targets 100 and
    // 300 lack 300 in all; with 200 left each gets two thirds of its lack, ending near 83 and 217.
    const double share = std::min(1.0, left / need);
    for (size_t i = 0; i < AColumns; ++i)
      if (AWhich(i)) {
        const double add = std::max(0.0, ATarget[i] - widths[i]) * share;
        widths[i] += add;
        left -= add;
      }
    left = std::max(left, 0.0);
  };
  // The order gives own widths the first claim on the spare room. An own width smaller than the
  // column's minimum changes nothing, as columns only grow here.
  grow([&](size_t i) { return owns[i] > 0; }, owns);
  grow([&](size_t i) { return owns[i] <= 0; }, maxs);
  if (AFill && left > 0) {
    double weight = 0;
    size_t open = 0;
    for (size_t i = 0; i < AColumns; ++i)
      if (owns[i] <= 0) {
        weight += maxs[i];
        ++open;
      }
    if (open == 0) {
      // Only columns of their own width: they all widen alike.
      double total = 0;
      for (double w : widths) total += w;
      for (double& w : widths) w += total > 0 ? left * w / total : left / double(AColumns);
    } else {
      // The rest goes to the columns without an own width, by their maximums: 80 left over for
      // maximums of 100 and 300 adds 20 and 60. When all those maximums are 0 they share evenly.
      for (size_t i = 0; i < AColumns; ++i)
        if (owns[i] <= 0) widths[i] += weight > 0 ? left * maxs[i] / weight : left / double(open);
    }
  }
  return widths;
}

// Scales each row by itself, keeping the proportions of its cells: in a row 400 wide, cells of 100
// and 300 become 50 and 150 for AWidth 200. Rows and cells without a width are passed over, as
// there is no proportion to keep.
void TQELTable::SetWidth(double AWidth)
{
  for (const auto& row : FRows) {
    const double R = row->GetWidth();
    if (R <= 0) continue;
    // All widths are read before the first is changed, because a cell's width can depend on the
    // table's and so on its neighbours.
    std::vector<double> widths;
    for (int32_t i = 0; i < row->Count(); ++i) widths.push_back(row->GetCells(i)->GetWidth());
    for (int32_t i = 0; i < row->Count(); ++i)
      if (widths[size_t(i)] > 0) row->GetCells(i)->SetWidth(AWidth * (widths[size_t(i)] / R));
  }
}

// APercent is a factor, so 1.5 means half as wide again. Percent cells go through SetPcWidth and
// stop at the full table width: 0.8 x 1.5 is stored as 1. Other cells are scaled without a limit.
void TQELTable::SetWidthPercent(double APercent)
{
  FGrid.clear();
  for (const auto& row : FRows)
    for (int32_t i = 0; i < row->Count(); ++i) {
      TQELTableCell* c = row->GetCells(i);
      if (c->GetProps()->FWidthType == atwtPercent) {
        c->SetPcWidth(c->GetPcWidth() * APercent);
      } else {
        c->GetProps()->FWidth *= APercent;
        // Writing FWidth directly bypasses the reset a setter would do, and a kept layout width
        // would hide the new value from CalculatedWidth.
        c->FLayoutWidth = -1;
      }
    }
}

void TQELTable::SetHeightPercent(double APercent)
{
  for (const auto& row : FRows) row->FAHeight = APercent * row->GetHeight();
}

void TQELTable::SetColWidth(int32_t ACol, double AValue)
{
  if (ACol < 0) return;
  for (const auto& row : FRows)
    if (ACol < row->Count()) row->GetCells(ACol)->SetWidth(AValue);
}

// Moves one vertical edge by AValue. Only rows whose cell at Index ends at AX take part, so rows
// divided elsewhere keep their shape. The next cell gives up what this one gains: 100 and 100 with
// AValue 10 become 110 and 90. Behind the last cell there is nothing to take from, so the row
// itself grows.
void TQELTable::SetColDeltaWidth(int32_t Index, double AX, double AValue)
{
  if (Index < 0) return;
  for (const auto& row : FRows) {
    TQELTableCell* c = row->GetCells(Index);
    if (!c || std::fabs(double(c->FPixX2) - AX) >= 0.00001) continue;
    c->SetWidth(c->GetWidth() + AValue);
    if (c->GetIndex() + 1 < row->Count()) {
      TQELTableCell* next = row->GetCells(c->GetIndex() + 1);
      next->SetWidth(next->GetWidth() - AValue);
    }
  }
}

// Only forgets the widths and computes none. Until a layout measures the cells again,
// CalculatedWidth returns 0 for them.
void TQELTable::AutoSizeColumns()
{
  FGrid.clear();
  for (const auto& row : FRows)
    for (int32_t i = 0; i < row->Count(); ++i) {
      row->GetCells(i)->GetProps()->FWidth = 0;
      row->GetCells(i)->GetProps()->FWidthType = atwtAuto;
      row->GetCells(i)->FLayoutWidth = -1;
    }
}

double TQELTable::ColPaginatedPixWidth(int32_t ACol) const
{
  double w = 0;
  for (const auto& row : FRows)
    if (row->Count()) w = std::max(w, row->GetCells(std::max(ACol, 0))->GetParas()->PaginatedPixWidth());
  return w;
}

// Taken from the first row's pixel positions alone, so it means something only after a layout.
double TQELTable::PixWidth2() const
{
  if (FRows.Empty() || FRows[0]->Count() == 0) return 0;
  return double(FRows[0]->Last()->FPixX2) - double(FRows[0]->GetCells(0)->FPixX1);
}

double TQELTable::GetColWidth(int32_t ACol) const
{
  double w = 0;
  if (ACol < 0) return w;
  for (const auto& row : FRows)
    if (ACol < row->Count()) w = std::max(w, row->GetCells(ACol)->GetWidth());
  return w;
}

// ============================================================================
// Table: selection and hit tests
// ============================================================================

void TQELTable::Select(bool ASelect)
{
  for (const auto& row : FRows)
    for (int32_t i = 0; i < row->Count(); ++i) {
      TQELTableCell* c = row->GetCells(i);
      c->SetSelected(ASelect);
      // Deselecting reaches into nested tables, selecting does not. The count of nested tables
      // spares the search where there are none.
      if (!ASelect && FNestedCount > 0) c->GetParas()->ClearSelectedTables();
    }
  FAnySelected = ASelect;
}

void TQELTable::Select(int32_t ARow1, int32_t ARow2)
{
  // An earlier selection is dropped first, so this call replaces it and does not add to it.
  Select(false);
  if (ARow1 > ARow2) std::swap(ARow1, ARow2);
  ARow1 = std::max(ARow1, 0);
  ARow2 = std::min(ARow2, Count() - 1);
  for (int32_t r = ARow1; r <= ARow2; ++r)
    for (int32_t i = 0; i < GetRows(r)->Count(); ++i) GetRows(r)->GetCells(i)->SetSelected(true);
  FAnySelected = true;
}

void TQELTable::Select(int32_t ACol1, int32_t ARow1, int32_t ACol2, int32_t ARow2)
{
  // Replaces the earlier selection. The rows may come in either order, but ACol1 must not be
  // greater than ACol2, or no cell is marked. Columns are cell indexes, cut to each row's length.
  Select(false);
  if (ARow1 > ARow2) std::swap(ARow1, ARow2);
  ARow1 = std::max(ARow1, 0);
  ARow2 = std::min(ARow2, Count() - 1);
  for (int32_t r = ARow1; r <= ARow2; ++r) {
    TQELTableRow* row = GetRows(r);
    for (int32_t c = std::max(ACol1, 0); c <= std::min(ACol2, row->Count() - 1); ++c)
      row->GetCells(c)->SetSelected(true);
  }
  FAnySelected = true;
}

// Earlier marks are kept here, unlike in the overloads for rows and blocks, so repeated calls add
// up to several columns.
void TQELTable::Select(int32_t ACol)
{
  for (const auto& row : FRows)
    if (row->Count()) row->GetCells(std::max(ACol, 0))->SetSelected(true);
  FAnySelected = true;
}

// Halves the range at each step, which needs the rows from AFirst to ALast to be laid out in
// ascending order of height.
TQELTableRow* TQELTable::Hit(double AY, int32_t AFirst, int32_t ALast) const
{
  int32_t lo = std::max(AFirst, 0), hi = std::min(ALast, Count() - 1);
  while (lo <= hi) {
    const int32_t mid = lo + (hi - lo) / 2;
    TQELTableRow* row = GetRows(mid);
    // Each row's band is moved down by 3, so a point just below an edge still belongs to the row
    // above and can be reported there as its bottom edge. With rows at 80..100 and 100..120, a
    // height of 101 finds the first and 103 the second.
    if (row->FPixY1 + 3 <= AY && AY < row->FPixY2 + 3) return row;
    if (AY < row->FPixY2)
      hi = mid - 1;
    else
      lo = mid + 1;
  }
  return nullptr;
}

TQELLogParas* TQELTable::Hit(double AX, double AY, int32_t AFirst, int32_t ALast) const
{
  TQELTableRow* row = Hit(AY, AFirst, ALast);
  if (!row) return nullptr;
  for (int32_t i = 0; i < row->Count(); ++i) {
    TQELTableCell* c = row->GetCells(i);
    // Both bounds count, so a point on a shared edge goes to the left cell. A point beside the
    // cells gives nil even though the row was found.
    if (c->FPixX1 <= AX && AX <= c->FPixX2) return c->GetParas();
  }
  return nullptr;
}

std::vector<TQELLogPara*> QELTableParasFlat(TQELTable* ATable)
{
  // Collects the paragraphs in reading order, row by row and cell by cell; those of a nested table
  // appear where that table stands among its cell's items. A null table gives an empty list.
  std::vector<TQELLogPara*> paras;
  // Depth first, without recursion: the cells still to read, the next one
  // last, and in each the next item.
  std::vector<std::pair<TQELLogParas*, int32_t>> stack;
  auto pushCells = [&](TQELTable* ATab) {
    const size_t at = stack.size();
    for (int32_t r = 0; r < ATab->Count(); ++r)
      for (int32_t c = 0; c < ATab->GetRows(r)->Count(); ++c)
        if (TQELLogParas* p = ATab->GetRows(r)->GetCells(c)->GetParas()) stack.emplace_back(p, 0);
    // Only the cells just pushed are turned round, so that the first of them lies on top and is
    // read next. The enclosing cells below keep their order.
    std::reverse(stack.begin() + std::ptrdiff_t(at), stack.end());
  };
  if (ATable) pushCells(ATable);
  while (!stack.empty()) {
    TQELLogParas* cell = stack.back().first;
    const int32_t next = stack.back().second;
    if (next >= cell->Count()) {
      stack.pop_back();
      continue;
    }
    // The position moves on before a nested table is pushed, since afterwards another entry is on
    // top and the storage may have moved. When the nested cells are done, reading resumes behind
    // the table.
    ++stack.back().second;
    TQELLogParaItem* item = cell->GetItems(next);
    if (item->Type_() == alptTable)
      pushCells(static_cast<TQELTable*>(item));
    else
      paras.push_back(static_cast<TQELLogPara*>(item));
  }
  return paras;
}
