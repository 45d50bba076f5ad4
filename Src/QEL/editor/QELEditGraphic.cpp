/*
 * Turns mouse events over the laid-out pages into selections, table sizing and hyperlink clicks.
 * MouseHitTest does the recognising and leaves its findings in FCurrPage, FCurrHitArea and
 * FObject; MouseMove keeps the state for Cursor, and MouseDown acts on it. A sizing drag begins in
 * MouseDown with a new FGrSizeLine and FSelState, moves only that line while it lasts, and is
 * applied to the table in MouseUp. Pointing at a table also adds select and size handles to the
 * page's hit areas, and a timer takes them away again once the mouse has left.
 */
#include "QEL/editor/QELEditGraphic.h"

#include <algorithm>
#include <cmath>

#include "Platform/QELException.h"
#include "QEL/document/QELLogDocEditor.h"
#include "QEL/document/QELLogParas.h"
#include "QEL/document/QELLogPhyPosition.h"
#include "QEL/foundation/QELDOP.h"
#include "QEL/foundation/QELFramework.h"
#include "QEL/foundation/QELTAP.h"
#include "QEL/foundation/QELUtils.h"
#include "QEL/layout/QELGDIAbstract.h"

namespace {

// The 2.5 mm grid of border drags, in points.
constexpr double kSizeGridPoints = 7.086614173228346;
// How close to its start a dragged line snaps back, in pixels.
constexpr double kSnapBackPixels = 3.543307086614173;

bool HasBit(TQELShiftState AState, uint16_t ABit) { return (AState & ABit) != 0; }

}  // namespace

// ---- Base ------------------------------------------------------------------------

bool TQELMouseResponder::MouseDown(TQELShiftState, int32_t, int32_t) { return false; }
bool TQELMouseResponder::MouseMove(TQELShiftState, int32_t, int32_t) { return false; }
bool TQELMouseResponder::MouseUp(TQELShiftState, int32_t, int32_t) { return false; }
bool TQELMouseResponder::MouseCaptured() { return false; }
void TQELMouseResponder::Update() {}
int32_t TQELMouseResponder::Cursor() { return 0; }

// ---- Size line -------------------------------------------------------------------

TQELGrSizeLine::TQELGrSizeLine(double AOrigX, double AOrigY, double AMin, double AMax)
    : FOrigX(AOrigX), FOrigY(AOrigY), FX(AOrigX), FY(AOrigY), FMin(AMin * 1.005), FMax(AMax)
{
}

double TQELGrSizeLine::Snap(double AValue, double AOrig) const
{
  // std::clamp requires its lower bound not to exceed the upper. The limits are sorted because
  // they can arrive crossed, for instance when columns leave no room or the 1.005 factor lifts
  // FMin past FMax.
  double v = std::clamp(AValue, std::min(FMin, FMax), std::max(FMin, FMax));
  if (FSnap > 0 && FSnapEnabled) {
    // Close to the start the value returns to it exactly, so such a drag can count as no movement
    // in MouseUp. Further away it is cut down to a multiple of FSnap counted from 0: with a step
    // of 9.45 and a start at 150, 100 becomes 94.5.
    if (std::fabs(v - AOrig) <= kSnapBackPixels)
      v = AOrig;
    else
      v = std::trunc(v / FSnap) * FSnap;
  }
  return v;
}

void TQELGrSizeLine::SetX(double AX) { FX = Snap(AX, FOrigX); }

void TQELGrSizeLine::SetY(double AY) { FY = Snap(AY, FOrigY); }

// ---- Default responder -------------------------------------------------------------

TQELDefaultMouseResponder::TQELDefaultMouseResponder(TQELClientArea* AArea, TQELPhyPages* APages,
                                                     TQELLogDocEditor* ALogEditor, TQELGDI* AGDI)
    : TQELMouseResponder(ALogEditor, AGDI), FArea(AArea), FPages(APages)
{
}

TQELDefaultMouseResponder::~TQELDefaultMouseResponder()
{
  // The handles' timer points back here: take it down first.
  try {
    // An exception leaving a destructor would end the program, so whatever is raised here is
    // swallowed.
    RemoveTableTimer();
  } catch (...) {
  }
}

void TQELDefaultMouseResponder::Repaint()
{
  if (FRepaintEvent) FRepaintEvent();
}

TQELPhyPage* TQELDefaultMouseResponder::PageAt(double AX, double AY) const
{
  if (!FPages || FPages->Count() == 0) return nullptr;
  return FPages->FindPage(AX, AY);
}

TQELMouseSelState TQELDefaultMouseResponder::MouseHitTest(TQELShiftState AShiftState, int32_t AX, int32_t AY)
{
  // During a drag only the line follows the mouse. FCurrPage and FObject stay as they were at the
  // press, so MouseUp changes the object the drag began on.
  switch (FSelState) {
    case amssSizeRow:
    case amssSizeColLeft:
    case amssSizeColRight:
    case amssSizeTable:
      if (FGrSizeLine) {
        // Holding Alt turns the grid off. The flag is set before SetX and SetY because both read
        // it while snapping.
        FGrSizeLine->FSnapEnabled = !HasBit(AShiftState, ssAlt);
        FGrSizeLine->SetX(AX);
        FGrSizeLine->SetY(AY);
      }
      return FSelState;
    case amssInsertGraphic: return FSelState;
    case amssNone: break;
    default: return amssNone;
  }
  FCurrPage = PageAt(AX, AY);
  if (!FCurrPage) {
    FCurrHitArea = nullptr;
    return amssNone;
  }
  // Cursor uses this to choose between its two results when no other state applies.
  FIsOverText = FCurrPage->HitClient(AX, AY);
  // Hit areas are kept relative to the page's client area: with FAbsCX1 at 100, an AX of 150
  // becomes 50.
  const double x = AX - FCurrPage->FAbsCX1, y = AY - FCurrPage->FAbsCY1;
  FCurrHitArea = FCurrPage->FHitAreas ? FCurrPage->FHitAreas->Hit(x, y) : nullptr;
  if (!FCurrHitArea) return amssNone;
  switch (FCurrHitArea->FType) {
    case ahatTable: {
      auto* table = dynamic_cast<TQELTable*>(FCurrHitArea->FObject);
      if (!table) return amssNone;
      TQELHitArea* sizeArea = FCurrPage->FHitAreas->Find(ahatTableSize);
      // Handles are set up when there are none, and moved when those on this page belong to
      // another table. If they still stand on another page, neither branch runs, and they stay
      // until the timer removes them.
      if (!sizeArea && !FTimerPage) {
        SetupTableTimer(table);
      } else if (sizeArea && sizeArea->FObject != table) {
        RemoveTableTimer();
        SetupTableTimer(table);
      }
      TQELTableRow* row = table->Hit(y, FCurrHitArea->FIndex1, FCurrHitArea->FIndex2);
      if (!row) return amssNone;
      TQELTableCell* cell = nullptr;
      // A cell's top edge selects its column, its right edge sizes the column, and the bottom edge
      // sizes the row. FObject gets the cell or row to match, and MouseDown casts it back to that
      // type.
      switch (row->Hit(x, y, cell)) {
        case amchTopEdge:
          if (!cell) return amssNone;
          FObject = cell;
          return amssSelectCol;
        case amchRightEdge:
          if (!cell) return amssNone;
          FObject = cell;
          return amssSizeColRight;
        case amchBottomEdge: FObject = row; return amssSizeRow;
        default: return amssNone;
      }
    }
    case ahatTableSize: FObject = FCurrHitArea->FObject; return amssSizeTable;
    case ahatTableSelect: FObject = FCurrHitArea->FObject; return amssSelectTable;
    case ahatHyperlink: {
      const TQELDOP* dop = FLogEditor ? FLogEditor->GetDOP() : nullptr;
      const int mode = dop ? int(dop->FHyperlinkMode) : 0;
      // Mode 1 follows a link on a plain click, and mode 0, also used when there is no DOP, needs
      // Ctrl. With another mode the click is left unhandled.
      if (mode == 1 || (mode == 0 && HasBit(AShiftState, ssCtrl))) return amssHyperlink;
      return amssNone;
    }
    default: return amssNone;
  }
}

bool TQELDefaultMouseResponder::MouseMove(TQELShiftState AShiftState, int32_t AX, int32_t AY)
{
  FCursorState = MouseHitTest(AShiftState, AX, AY);
  return FCursorState != amssNone;
}

bool TQELDefaultMouseResponder::MouseDown(TQELShiftState AShiftState, int32_t AX, int32_t AY)
{
  FClickX = AX;
  FClickY = AY;
  // The test is repeated at the press, so FObject and the hit area belong to this point and not to
  // the last move.
  const TQELMouseSelState state = MouseHitTest(AShiftState, AX, AY);
  if (state == amssNone) return false;
  const double ppiX = FGDI ? FGDI->PixelsPerInchX() : 96, ppiY = FGDI ? FGDI->PixelsPerInchY() : 96;
  switch (state) {
    case amssSizeRow: {
      // If the cast fails no drag starts, but the press still counts as handled, as in the other
      // cases.
      auto* row = dynamic_cast<TQELTableRow*>(FObject);
      if (!row || !FCurrPage) break;
      // The row's top edge is the lower limit, which keeps the new height from turning negative;
      // downwards there is in effect no limit. With the page at 50 and the row at 200, the minimum
      // passed is 250.
      FGrSizeLine = std::make_unique<TQELGrSizeLine>(AX, AY, FCurrPage->FAbsCY1 + row->FPixY1, 2147483647.0);
      FGrSizeLine->FSelState = amssSizeRow;
      FGrSizeLine->SetY(AY);
      // The grid is defined in points, so it is converted to pixels: about 9.45 at 96 pixels per
      // inch.
      FGrSizeLine->FSnap = kSizeGridPoints * ppiY / 72;
      FSelState = amssSizeRow;
      break;
    }
    case amssSizeColRight: {
      auto* cell = dynamic_cast<TQELTableCell*>(FObject);
      TQELTable* table = cell ? cell->Table() : nullptr;
      if (!table || !FCurrPage) break;
      const TQELTAPX* tapx = table->GetTAPX();
      // This is the sum of both cell margins in pixels; two margins of 5.4 points at 96 pixels per
      // inch make 14.4.
      const double m = tapx ? (tapx->GetCellMargLeft() + tapx->GetCellMargRight()) * ppiX / 72 : 0;
      const double left = FCurrPage->FAbsCX1;
      // The line may not make this column, nor the one to its right, narrower than its paginated
      // width plus margins. With left 100, FPixX1 50, a width of 30 and m 14.4, the minimum is
      // 194.4. A neighbour ending at 300 with a width of 40 gives a maximum of 345.6. The last
      // column may reach the edge of the client area.
      const double min = table->ColPaginatedPixWidth(cell->GetIndex()) + left + cell->FPixX1 + m;
      double max;
      if (TQELTableCell* next = cell->CellRight())
        max = left + next->FPixX2 - m - table->ColPaginatedPixWidth(next->GetIndex());
      else
        max = FCurrPage->FAbsX1 + (FArea ? FArea->GetCX2() : FCurrPage->GetWidth());
      FGrSizeLine = std::make_unique<TQELGrSizeLine>(AX, AY, min, max);
      FGrSizeLine->FSelState = amssSizeColRight;
      FGrSizeLine->FSnap = kSizeGridPoints * ppiX / 72;
      FGrSizeLine->SetX(AX);
      FSelState = amssSizeColRight;
      break;
    }
    case amssSelectCol: {
      auto* cell = dynamic_cast<TQELTableCell*>(FObject);
      TQELTable* table = cell ? cell->Table() : nullptr;
      if (table && FLogEditor) {
        // Earlier selections go first, so that the column ends up as the only one. The range runs
        // from row 0 to the last row of the same column.
        FLogEditor->GetSelections()->Clear();
        FLogEditor->GetSelections()->TableSelect(table, cell->GetIndex(), 0, cell->GetIndex(), table->Count() - 1);
        Repaint();
      }
      break;
    }
    case amssSelectTable: {
      auto* table = dynamic_cast<TQELTable*>(FObject);
      // An empty table is passed over, as its last row index would be -1.
      if (table && FLogEditor && table->Count() > 0) {
        FLogEditor->GetSelections()->Clear();
        FLogEditor->GetSelections()->TableSelect(table, 0, 0, table->MaxCells() - 1, table->Count() - 1);
        Repaint();
      }
      break;
    }
    case amssSizeTable:
      FGrSizeLine = std::make_unique<TQELGrSizeLine>(AX, AY, 0, 2147483647.0);
      FGrSizeLine->FSelState = amssSizeTable;
      FGrSizeLine->SetX(AX);
      FGrSizeLine->SetY(AY);
      FSelState = amssSizeTable;
      break;
    case amssHyperlink:
      // The link comes from the hit area because MouseHitTest does not set FObject for hyperlinks.
      // FSelState is not set either, so the release that follows is not handled here.
      if (FHLinkEvent && FCurrHitArea)
        if (auto* link = dynamic_cast<TQELHyperlink*>(FCurrHitArea->FObject)) FHLinkEvent(link);
      break;
    default: break;
  }
  return true;
}

bool TQELDefaultMouseResponder::MouseUp(TQELShiftState, int32_t, int32_t)
{
  // A copy is kept because FSelState is reset before the last test below still needs the old
  // value.
  const TQELMouseSelState state = FSelState;
  if (state == amssNone) return false;
  const double ppiX = FGDI ? FGDI->PixelsPerInchX() : 96, ppiY = FGDI ? FGDI->PixelsPerInchY() : 96;
  // A press and release without a move between them sizes nothing: the
  // document stays as it was.
  if (FGrSizeLine && FGrSizeLine->Width() == 0 && FGrSizeLine->Height() == 0) {
    if (state == amssSizeTable) RemoveTableTimer();
    FGrSizeLine.reset();
  }
  if (FGrSizeLine) {
    switch (state) {
      case amssSizeRow:
        if (auto* row = dynamic_cast<TQELTableRow*>(FObject)) {
          // The line moves in pixels while heights are in points: 32 pixels at 96 per inch add 24
          // points.
          row->FAHeight = row->GetHeight() + FGrSizeLine->Height() * 72 / ppiY;
          if (FLogEditor) FLogEditor->SetDirty(true);
        }
        break;
      case amssSizeColRight:
        if (auto* cell = dynamic_cast<TQELTableCell*>(FObject)) {
          // Widths convert with the horizontal resolution.
          const double d = FGrSizeLine->Width() * 72 / ppiX;
          TQELSelections* sels = FLogEditor ? FLogEditor->GetSelections() : nullptr;
          // With one whole cell selected, only that cell and its right neighbour change, and what
          // one gains the other loses, so the row keeps its width. Otherwise the whole column is
          // moved.
          if (sels && sels->Count() == 1 && sels->First()->IsEntireCell()) {
            cell->SetWidth(cell->GetWidth() + d);
            if (TQELTableCell* next = cell->CellRight()) next->SetWidth(next->GetWidth() - d);
          } else if (TQELTable* table = cell->Table()) {
            table->SetColDeltaWidth(cell->GetIndex(), cell->FPixX2, d);
          }
          if (FLogEditor) FLogEditor->SetDirty(true);
        }
        break;
      case amssSizeTable:
        // This can clear FCurrHitArea, so the table is taken from FObject below.
        RemoveTableTimer();
        if (auto* table = dynamic_cast<TQELTable*>(FObject)) {
          TQELTableCell* first = table->FirstCell();
          if (first && FCurrPage) {
            // The table's top left corner is put into the same coordinates as the line. With x0 at
            // 100 and a width of 400, releasing at 300 gives a scale of 0.5, and 500 gives 1,
            // which keeps the size.
            const double x0 = FCurrPage->FAbsCX1 + first->FPixX1;
            const double y0 = FCurrPage->FAbsCY1 + table->GetRows(0)->FPixY1;
            const double w = table->PixWidth(), h = table->PixHeight();
            // Both scales are new size over old size, in pixels.
            if (w > 0) table->SetWidthPercent((FGrSizeLine->FX - x0) / w);
            if (h > 0) table->SetHeightPercent((FGrSizeLine->FY - y0) / h);
            if (FLogEditor) FLogEditor->SetDirty(true);
          }
        }
        break;
      default: break;
    }
    FGrSizeLine.reset();
  }
  FSelState = amssNone;
  // The event comes last, with the drag state already cleared, so a handler that calls back or
  // sets a new state is not overwritten.
  if (state == amssInsertGraphic && FMouseUpEvent) FMouseUpEvent(this);
  return true;
}

int32_t TQELDefaultMouseResponder::Cursor()
{
  switch (FCursorState) {
    case amssNone: return FIsOverText ? 4 : 0;
    case amssSizeRow: return 15;
    case amssSizeColLeft:
    case amssSizeColRight: return 14;
    case amssSelectCol: return 1001;
    case amssSelectTable:
    case amssHyperlink: return 21;
    case amssSizeTable: return 22;
    case amssInsertGraphic: return 3;
    default: return 0;
  }
}

void TQELDefaultMouseResponder::SetupTableTimer(TQELTable* ATable)
{
  if (!FCurrPage || !FCurrHitArea || !ATable) return;
  // Four points in whole pixels, which is 5 at 96 per inch. The select handle measures twice this
  // and sits outside the top left corner; the size handle sits outside the bottom right one.
  const double e = std::nearbyint(4.0 * (FGDI ? FGDI->PixelsPerInchX() : 96) / 72);
  FTimerPage = FCurrPage;
  TQELHitAreas* areas = FTimerPage->FHitAreas.get();
  const TQELHitArea* a = FCurrHitArea;
  areas->AddByPaginate(ahatTableSelect, a->FX1 - 2 * e, a->FY1 - 2 * e, a->FX1, a->FY1, ATable);
  TQELHitArea* size = areas->AddByPaginate(ahatTableSize, a->FX2, a->FY2, a->FX2 + e, a->FY2 + e, ATable);
  try {
    std::unique_ptr<TQELTimer> timer = QELCreate<TQELTimer>();
    timer->SetTimeout(800);
    timer->SetTag(0);
    timer->SetOnTimer([this](TObject* ASender) { TableTimer(ASender); });
    // The size area takes ownership of the timer, which ties the timer's life to that handle.
    size->FTimer = std::move(timer);
  } catch (const QELException&) {
    // Without a platform timer the handles stay until the mouse leaves.
  }
  Repaint();
}

void TQELDefaultMouseResponder::TableTimer(TObject* ASender)
{
  auto* timer = dynamic_cast<TQELTimer*>(ASender);
  // When the kill flag is set only the note of the page is dropped, and the page's areas are not
  // touched.
  if (timer && timer->GetKillTimer()) {
    FTimerPage = nullptr;
    return;
  }
  if (timer && timer->GetTag() != 0) return;
  // The handles stay as long as the last hit test found a table or one of the handles themselves;
  // otherwise they are removed and the view is repainted.
  if (FCurrHitArea &&
      (FCurrHitArea->FType == ahatTable || FCurrHitArea->FType == ahatTableSize || FCurrHitArea->FType == ahatTableSelect))
    return;
  RemoveTableTimer();
  Repaint();
}

void TQELDefaultMouseResponder::RemoveTableTimer()
{
  if (!FTimerPage) return;
  TQELPhyPage* page = FTimerPage;
  // Cleared before anything else, so the early return below also leaves no page noted and a
  // repeated call does nothing.
  FTimerPage = nullptr;
  if (FPages) {
    bool alive = false;
    // A new layout may have destroyed the page, so its pointer is only compared with the current
    // pages and not followed until it is found among them.
    for (int32_t i = 0; i < FPages->Count() && !alive; ++i) alive = FPages->GetItems(i) == page;
    if (!alive) return;  // the page went with a new layout, and its areas with it
  }
  // The area under the mouse may be one of the two about to be removed, which would leave
  // FCurrHitArea pointing at nothing valid.
  if (FCurrHitArea && (FCurrHitArea->FType == ahatTableSize || FCurrHitArea->FType == ahatTableSelect))
    FCurrHitArea = nullptr;
  page->FHitAreas->RemoveByPaginate(ahatTableSize);
  page->FHitAreas->RemoveByPaginate(ahatTableSelect);
}
