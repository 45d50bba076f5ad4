/*
 * Tests how QEL log tables measure, edit, draw, hit-test, select, nest and copy their rows and
 * cells. Each test runs on one fixture that holds a document root, a table body and a paragraph
 * list, and most tests build a small table in that list with a helper that gives cells known
 * widths and names. Two sizes live side by side: widths stored in cells, which sizing calls read
 * and write, and pixel edges from layout, which hit tests and column dragging read. No layout
 * engine runs here, so a test that needs pixel edges must set them itself first. Checks within a
 * test build on the state left by earlier ones, so their order matters.
 */
#include <gtest/gtest.h>

#include <functional>
#include <utility>
#include <vector>

#include "QEL/document/BodyFixture.h"
#include "Platform/QELException.h"
#include "QEL/document/QELLogPara.h"
#include "QEL/document/QELLogParas.h"
#include "QEL/foundation/QELPAP.h"
#include "QEL/foundation/QELRevisionData.h"
#include "QEL/foundation/QELRootData.h"
#include "QEL/foundation/QELSEP.h"
#include "QEL/foundation/QELTAP.h"
#include "QEL/foundation/RootDataFixture.h"

namespace {

// The body's row moves are its paragraph moves.
class TTableBody : public TTestBody {
 public:
  TQELLogPara* NextRow(TQELLogParaItem* AItem) override { return P->Next(AItem); }
  TQELLogPara* PrevRow(TQELLogParaItem* AItem) override { return P->Prev(AItem); }
};

class TableOpsTest : public ::testing::Test {
 protected:
  TTestRoot Doc;
  TTableBody Body;
  // Takes the addresses of Doc.Root and Body, so it must stay declared after both: members are
  // built in this order and destroyed in reverse, which keeps the two alive for as long as the
  // list exists.
  TQELLogParas Paras{&Doc.Root, &Body};
  // The list needs the body and the body needs the list. The list gets its pointer at
  // construction, and the link back can only be set once both exist; row moves go through it.
  TableOpsTest() { Body.P = &Paras; }

  // A table of ACols x ARows cells, every cell AWidth points wide and
  // holding its name ("A1", "B1", ...).
  TQELTable* Grid(int32_t ACols, int32_t ARows, double AWidth = 100)
  {
    TQELTable* t = Paras.AddTable(ACols, ARows);
    for (int32_t r = 0; r < ARows; ++r)
      for (int32_t c = 0; c < ACols; ++c) {
        // GetCells takes the column first and the row second, here and in every test below.
        t->GetCells(c, r)->SetWidth(AWidth);
        t->GetCells(c, r)->GetParas()->SetFileText(Name(c, r));
      }
    return t;
  }
  static std::u16string Name(int32_t C, int32_t R)
  {
    // One letter and one digit, so column 1, row 0 gives "B1". Rows past index 8 would run beyond
    // the digit 9, so keep grids small.
    return std::u16string(1, char16_t(u'A' + C)) + std::u16string(1, char16_t(u'1' + R));
  }
  // A null paragraph becomes a readable string, so a move that finds nothing shows up as a failed
  // comparison and not as a crash.
  static std::u16string Text(const TQELLogPara* P) { return P ? P->GetText() : u"<nil>"; }
  // Lays a row out at y1..y2 with cells of AWidth pixels from x = 0.
  static void Layout(TQELTableRow* ARow, float AY1, float AY2, float AWidth)
  {
    ARow->FPixY1 = AY1;
    ARow->FPixY2 = AY2;
    // Neighbours share an edge: with a width of 40 the cells cover 0..40, 40..80 and so on. The
    // cells' stored widths are left alone, so a test that needs both to agree must pass the same
    // number to Grid and Layout.
    for (int32_t i = 0; i < ARow->Count(); ++i) {
      ARow->GetCells(i)->FPixX1 = AWidth * float(i);
      ARow->GetCells(i)->FPixX2 = AWidth * float(i + 1);
    }
  }
};

TEST_F(TableOpsTest, TableWidthByWidthType)
{
  TQELTable* t = Grid(2, 1, 150);  // rows 300 wide; cell margins 5.6 each side
  TQELTAPX* tapx = t->GetTAPX();
  struct Case {
    const char* Name;
    TQELTAPWidthType Type;
    double Width;
    bool Callback;
    double Expected;
  } cases[] = {
      {"auto", atwtAuto, 0, false, 300 - 11.2},
      {"points", atwtPoints, 250, false, 250 - 11.2},
      {"percent of parent", atwtPercent, 0.5, true, 320},
      {"percent without parent", atwtPercent, 0.5, false, 400},
      {"none", atwtNone, 0, false, 400},
  };
  // Auto and points lose both margins, 300 to 288.8 and 250 to 238.8. A percent width does not:
  // half of 640 is the full 320. Without a parent to ask, percent gives the same 400 as no width
  // type.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    tapx->SetWidthType(c.Type);
    tapx->SetWidth(c.Width);
    // Assigning nullptr also clears the callback of the case before, so "percent without parent"
    // really runs without one.
    t->FParentWidth = c.Callback ? std::function<double()>([] { return 640.0; }) : nullptr;
    EXPECT_NEAR(t->CalculatedWidth(), c.Expected, 1e-9);
  }

  // A percent table inside a cell takes its share of that cell.
  tapx->SetWidthType(atwtPoints);
  tapx->SetWidth(500);
  TQELTable* inner = t->GetCells(0, 0)->GetParas()->AddTable(1, 1);
  inner->GetTAPX()->SetWidthType(atwtPercent);
  inner->GetTAPX()->SetWidth(0.5);
  // Half of the full 150 of the cell around it. Taking the cell's margins off first would give
  // 69.4.
  EXPECT_NEAR(inner->CalculatedWidth(), 75, 1e-9);

  // Percent cells resolve against the table; fixed cells obey the maximum width.
  TQELTableCell* cell = t->GetCells(1, 0);
  cell->SetPcWidth(0.25);
  EXPECT_DOUBLE_EQ(cell->GetPcWidth(), 0.25);
  // The table offers 500 - 11.2 = 488.8, and a quarter of that is 122.2.
  EXPECT_NEAR(cell->CalculatedWidth(), (500 - 11.2) * 0.25, 1e-9);
  // Shares are capped at 1, the whole table. The next check shows that a cell with a fixed width
  // reports a share of 0.
  cell->SetPcWidth(7);
  EXPECT_DOUBLE_EQ(cell->GetPcWidth(), 1);
  EXPECT_DOUBLE_EQ(t->GetCells(0, 0)->GetPcWidth(), 0);
  // Cell A1 is 150 wide, so a limit of 120 cuts it; the stored width is untouched and returns
  // below once the limit is lifted.
  t->FMaxWidth = 120;
  EXPECT_DOUBLE_EQ(t->GetCells(0, 0)->CalculatedWidth(), 120);
  t->FMaxWidth = 1;  // 1 and below: no limit
  EXPECT_DOUBLE_EQ(t->GetCells(0, 0)->CalculatedWidth(), 150);
}

TEST_F(TableOpsTest, NewTableSharesThePageWidth)
{
  TQELSEP page(nullptr, &Doc.DOP);
  page.FPageWidth = 600;
  page.FMargLeft = page.FMargRight = 72;
  Doc.Root.FMasterSEP = &page;
  // The page leaves 600 - 72 - 72 = 456 points, so each of the 3 columns gets 152.
  TQELTable* t = Paras.AddTable(3, 2);
  // The section lives on this function's stack while the root belongs to the fixture, so the
  // pointer is cleared before the section goes away. The widths checked below were already fixed
  // when the table was added.
  Doc.Root.FMasterSEP = nullptr;
  for (int32_t r = 0; r < 2; ++r)
    for (int32_t c = 0; c < 3; ++c) EXPECT_DOUBLE_EQ(t->GetCells(c, r)->GetWidth(), 152);
  EXPECT_DOUBLE_EQ(t->PixWidth(), 456);
}

TEST_F(TableOpsTest, PercentCellsInAnAutoTableTerminate)
{
  // The auto width sums the cells and a percent cell asks the table: the
  // percent cell counts as nothing while the table is measured.
  TQELTable* t = Grid(2, 1, 100);
  t->GetTAPX()->SetWidthType(atwtAuto);
  t->GetCells(1, 0)->SetPcWidth(0.5);
  // 100 for the fixed cell plus 0 for the percent cell, less the margins, is 88.8. The percent
  // cell then resolves against that result, giving 44.4.
  EXPECT_NEAR(t->CalculatedWidth(), 100 - 11.2, 1e-9);
  EXPECT_NEAR(t->GetCells(1, 0)->CalculatedWidth(), (100 - 11.2) * 0.5, 1e-9);
}

TEST_F(TableOpsTest, CellMarginsAndClientWidth)
{
  TQELTable* t = Grid(1, 1, 200);
  TQELTableCell* c = t->GetCells(0, 0);
  EXPECT_NEAR(c->GetClientWidth(), 200 - 11.2, 1e-9);  // the table's margins
  // Only the left side is overridden; the right one still comes from the table, so 200 - 10 - 5.6
  // = 184.4.
  c->GetProps()->SetMargLeft(10);
  EXPECT_NEAR(c->GetClientWidth(), 200 - 10 - 5.6, 1e-9);  // own left margin wins
  EXPECT_NEAR(c->TextWidth(), c->GetClientWidth(), 1e-12);
}

TEST_F(TableOpsTest, WidthOperationsKeepShares)
{
  TQELTable* t = Grid(3, 2, 10);
  t->GetCells(0, 0)->SetWidth(20);  // row 0: 20 10 10, row 1: 10 10 10
  // Each row is scaled by its own sum. Row 0 adds up to 40 and grows tenfold, to 200, 100 and 100;
  // row 1 adds up to 30, so its cells become 133.33 each.
  t->SetWidth(400);
  EXPECT_NEAR(t->GetCells(0, 0)->GetWidth(), 200, 1e-9);
  EXPECT_NEAR(t->GetCells(1, 0)->GetWidth(), 100, 1e-9);
  EXPECT_NEAR(t->GetRows(1)->GetWidth(), 400, 1e-9);

  t->SetWidthPercent(0.5);
  EXPECT_NEAR(t->GetRows(0)->GetWidth(), 200, 1e-9);
  EXPECT_NEAR(t->GetCells(0, 0)->GetWidth(), 100, 1e-9);

  // The two rows start from different height fields. Row 0 has its 10 in FHeight, yet the doubled
  // 20 lands in FAHeight; row 1 goes from 30 to 60.
  t->GetRows(0)->FHeight = 10;
  t->GetRows(1)->FAHeight = 30;
  t->SetHeightPercent(2);
  EXPECT_DOUBLE_EQ(t->GetRows(0)->FAHeight, 20);
  EXPECT_DOUBLE_EQ(t->GetRows(1)->GetHeight(), 60);

  t->SetColWidth(2, 33);
  t->SetColWidth(-1, 99);  // nothing
  EXPECT_DOUBLE_EQ(t->GetCells(2, 0)->GetWidth(), 33);
  EXPECT_DOUBLE_EQ(t->GetCells(2, 1)->GetWidth(), 33);
  EXPECT_DOUBLE_EQ(t->GetColWidth(2), 33);
  // The rows disagree on this column, 100 in row 0 and about 66.67 in row 1, and the answer is
  // 100. A column past the end has width 0.
  EXPECT_DOUBLE_EQ(t->GetColWidth(0), 100);
  EXPECT_DOUBLE_EQ(t->GetColWidth(9), 0);

  t->AutoSizeColumns();
  EXPECT_EQ(t->GetCells(1, 1)->GetProps()->FWidthType, atwtAuto);
  // Auto cells keep no width of their own, so the row's sum drops to 0.
  EXPECT_DOUBLE_EQ(t->GetRows(1)->GetWidth(), 0);
}

TEST_F(TableOpsTest, DraggingAColumnEdge)
{
  TQELTable* t = Grid(3, 2, 50);
  Layout(t->GetRows(0), 0, 20, 50);
  Layout(t->GetRows(1), 20, 40, 50);
  t->GetRows(1)->GetCells(0)->FPixX2 = 60;  // row 1's first edge lies elsewhere
  // The second argument is the pixel position of the dragged edge, and only rows with an edge
  // there follow. Row 0 gives 8 from its second cell to its first and stays 150 wide; row 1 has
  // its edge at 60 and keeps its widths.
  t->SetColDeltaWidth(0, 50, 8);
  EXPECT_DOUBLE_EQ(t->GetCells(0, 0)->GetWidth(), 58);
  EXPECT_DOUBLE_EQ(t->GetCells(1, 0)->GetWidth(), 42);
  EXPECT_DOUBLE_EQ(t->GetRows(0)->GetWidth(), 150);
  EXPECT_DOUBLE_EQ(t->GetCells(0, 1)->GetWidth(), 50);
  t->SetColDeltaWidth(2, 150, 5);  // last column: no neighbour narrows
  EXPECT_DOUBLE_EQ(t->GetCells(2, 0)->GetWidth(), 55);
  // This follows the laid-out edges, which still end at 150, although row 0's stored widths now
  // add up to 58 + 42 + 55 = 155.
  EXPECT_DOUBLE_EQ(t->PixWidth2(), 150);
}

TEST_F(TableOpsTest, BordersAsTheCellSeesThem)
{
  TQELTable* t = Grid(3, 3);
  TQELTAPX* tapx = t->GetTAPX();
  TQELDocPropBorder* tLeft = tapx->AddBorderLeft();
  TQELDocPropBorder* tInV = tapx->AddBorderInsideVert();
  TQELDocPropBorder* tTop = tapx->AddBorderTop();
  TQELDocPropBorder* tInH = tapx->AddBorderInsideHoriz();
  TQELDocPropBorder* tBottom = tapx->AddBorderBottom();
  TQELDocPropBorder* tRight = tapx->AddBorderRight();
  // The row sets just its inside vertical border, so its other sides have to be found on the
  // table.
  TQELTableRowProps* rp = t->GetRows(1)->AddProps();
  TQELDocPropBorder* rInV = rp->AddBorderInsideV();
  TQELDocPropBorder* own = t->GetCells(2, 2)->GetProps()->AddBorderBottom();
  struct Case {
    int32_t Col, Row;
    TQELDocPropBorder *Left, *Top, *Right, *Bottom;
  } cases[] = {
      {0, 0, tLeft, tTop, tInV, tInH},
      {1, 0, tInV, tTop, tInV, tInH},
      {2, 0, tInV, tTop, tRight, tInH},
      // The row's inside border replaces the table's; the sides the row
      // leaves out still show the table's.
      {0, 1, tLeft, tInH, rInV, tInH},
      {1, 1, rInV, tInH, rInV, tInH},
      {2, 2, tInV, tInH, tRight, own},
      {1, 2, tInV, tInH, tInV, tBottom},
  };
  // The checks compare pointers, so they prove which object supplies a side and not merely that
  // two borders look alike. A cell's own border wins, then the row's, then the table's. Position
  // picks the outer or inside border: cell 2,2 is in the last row and would show tBottom but for
  // its own.
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.Col << "," << c.Row);
    TQELTableCell* cell = t->GetCells(c.Col, c.Row);
    EXPECT_EQ(cell->BorderLeft(), c.Left);
    EXPECT_EQ(cell->BorderTop(), c.Top);
    EXPECT_EQ(cell->BorderRight(), c.Right);
    EXPECT_EQ(cell->BorderBottom(), c.Bottom);
  }

  tTop->SetVals(3, 0, stbSingle, 0);
  // A border of style none counts as 0 whatever its width, so row 1 measures 0 although the width
  // here is 1.
  tInH->SetVals(1, 0, stbNone, 0);  // not drawn
  EXPECT_DOUBLE_EQ(t->GetCells(0, 0)->TopHalfBorderHeight(), 1.5);
  EXPECT_DOUBLE_EQ(t->GetCells(0, 1)->TopHalfBorderHeight(), 0);
  EXPECT_DOUBLE_EQ(t->GetRows(0)->TopBorderMaxSize(false), 3);
  EXPECT_DOUBLE_EQ(t->GetRows(1)->TopBorderMaxSize(true), 0);
  // The row takes the widest top border among its cells: one cell with its own border of 2 raises
  // the whole row from 0 to 2.
  t->GetCells(1, 1)->GetProps()->AddBorderTop()->SetVals(2, 0, stbDouble, 0);
  EXPECT_DOUBLE_EQ(t->GetRows(1)->TopBorderMaxSize(true), 2);
  TQELTable* bare = Grid(1, 1);
  EXPECT_DOUBLE_EQ(bare->GetRows(0)->TopBorderMaxSize(false), 0.5);  // no table border at all
  EXPECT_DOUBLE_EQ(bare->GetRows(0)->BottomBorderMaxSize(false), 0.5);
}

TEST_F(TableOpsTest, SettingALeftOrTopBorderUpdatesTheNeighbours)
{
  TQELTable* t = Grid(2, 2);
  TQELTableCellProps* p = t->GetCells(1, 1)->GetProps();
  // Adding a side with values also writes it to the cell across that edge: the left of B2 becomes
  // the right of A2, and the top of B2 becomes the bottom of B1.
  p->AddBorderLeft(2, 0xFF, stbDouble, 0);
  p->AddBorderTop(1.5, 0x00FF00, stbDashed, 0);
  TQELDocPropBorder* right = t->GetCells(0, 1)->GetProps()->FBorders->FRight;
  TQELDocPropBorder* bottom = t->GetCells(1, 0)->GetProps()->FBorders->FBottom;
  // Both pointers are dereferenced below, so the test has to stop here if a neighbour received
  // nothing.
  ASSERT_NE(right, nullptr);
  ASSERT_NE(bottom, nullptr);
  EXPECT_DOUBLE_EQ(right->FWidth, 2);
  EXPECT_EQ(right->FStyle, stbDouble);
  EXPECT_EQ(bottom->FColor, 0x00FF00u);
  // The first column and the first row have no neighbour there.
  t->GetCells(0, 0)->GetProps()->AddBorderLeft(1, 0, stbSingle, 0);
  t->GetCells(0, 0)->GetProps()->AddBorderTop(1, 0, stbSingle, 0);
  // Right and bottom sides change nothing elsewhere.
  t->GetCells(0, 0)->GetProps()->AddBorderRight(4, 0, stbSingle, 0);
  EXPECT_EQ(t->GetCells(1, 0)->GetProps()->FBorders->FLeft, nullptr);
}

TEST_F(TableOpsTest, RowHitTests)
{
  TQELTable* t = Grid(3, 2, 40);
  Layout(t->GetRows(0), 100, 120, 40);
  Layout(t->GetRows(1), 120, 140, 40);
  struct Case {
    int32_t Row;
    double X, Y;
    TQELMouseCellHit Hit;
    int32_t Cell;
  } cases[] = {
      {0, 1, 110, amchLeftEdge, 0},    {0, 41, 110, amchRightEdge, 0},  // one pixel right of an edge
      {0, 60, 110, amchInside, 1},     {0, 60, 95, amchTopEdge, 1},     // 6 px above the first row
      {1, 60, 116, amchInside, 1},     {0, 60, 121, amchBottomEdge, 1},
      {1, 100, 139, amchBottomEdge, 2}, {0, 200, 110, amchNone, 2},
  };
  // The cell is filled in even on a miss: x = 200 lies past the last edge at 120, which gives
  // amchNone together with the last cell. A point 4 pixels above row 1 counts as inside, while one
  // just above row 0 is a top edge, because only the first row has nothing above it.
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.X << "," << c.Y);
    TQELTableCell* cell = nullptr;
    EXPECT_EQ(t->GetRows(c.Row)->Hit(c.X, c.Y, cell), c.Hit);
    EXPECT_EQ(cell, t->GetCells(c.Cell, c.Row));
  }
  TQELTableRow* row = t->GetRows(0);
  // HitWidth adds up stored widths and ignores the layout, so the cells now end at 40, 60 and 100.
  // A position past the end gives the last cell, and a row without cells gives null.
  row->GetCells(1)->SetWidth(20);  // 40 20 40
  EXPECT_EQ(row->HitWidth(60), row->GetCells(1));      // exactly on an edge
  EXPECT_EQ(row->HitWidth(60.000001), row->GetCells(1));  // within the tolerance
  EXPECT_EQ(row->HitWidth(61), row->GetCells(2));
  EXPECT_EQ(row->HitWidth(1000), row->GetCells(2));
  EXPECT_EQ(TQELTableRow(t).HitWidth(5), nullptr);
}

TEST_F(TableOpsTest, TableHitTests)
{
  TQELTable* t = Grid(2, 4, 40);
  for (int32_t r = 0; r < 4; ++r) Layout(t->GetRows(r), 20.0f * r, 20.0f * (r + 1), 40);
  struct Case {
    double Y;
    int32_t Row;  // -1: none
  } cases[] = {{-10, -1}, {2, -1}, {3, 0}, {22, 0}, {23, 1}, {45, 2}, {79, 3}, {82, 3}, {83, -1}};
  // Every row answers for a band 3 pixels below its own: row 0 covers 0..20 but is hit from 3 up
  // to just before 23. So 22 still finds row 0, 82 finds the last row and 83 finds none.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Y);
    TQELTableRow* hit = t->Hit(c.Y, 0, t->Count() - 1);
    EXPECT_EQ(hit, c.Row < 0 ? nullptr : t->GetRows(c.Row));
  }
  EXPECT_EQ(t->Hit(45, 0, 1), nullptr);  // outside the rows searched
  // With an x the answer is the cell's paragraph list: 50 falls in the second column and 45 in the
  // third row. Unlike the row's own hit test, an x past the last cell gives null.
  EXPECT_EQ(t->Hit(50, 45, 0, 3), t->GetCells(1, 2)->GetParas());
  EXPECT_EQ(t->Hit(500, 45, 0, 3), nullptr);
}

TEST_F(TableOpsTest, Selection)
{
  TQELTable* t = Grid(3, 3);
  // Lists the selected cells row by row, so an expected string shows the whole selection at once.
  auto selected = [&]() {
    std::u16string s;
    for (int32_t r = 0; r < t->Count(); ++r)
      for (int32_t c = 0; c < t->GetRows(r)->Count(); ++c)
        if (t->GetCells(c, r)->GetSelected()) s += Name(c, r);
    return s;
  };
  t->Select(2, 0);  // rows put in order
  EXPECT_EQ(selected(), u"A1B1C1A2B2C2A3B3C3");
  EXPECT_TRUE(t->FAnySelected);
  EXPECT_TRUE(t->GetRows(1)->GetSelected());
  // The new block replaces the old selection. Row 1 then no longer counts as selected, since A2 is
  // outside the block.
  t->Select(1, 1, 5, 9);  // columns past a row's end stop at its last cell
  EXPECT_EQ(selected(), u"B2C2B3C3");
  EXPECT_FALSE(t->GetRows(1)->GetSelected());
  // An integer picks the column overload, a bool the whole-table one. The column is added to what
  // is there: A1, A2 and A3 join B2, C2, B3 and C3.
  t->Select(0);
  EXPECT_EQ(selected(), u"A1A2B2C2A3B3C3");
  t->Select(false);
  EXPECT_EQ(selected(), u"");
  EXPECT_FALSE(t->FAnySelected);
  t->Select(true);
  // Nine cells with names of two characters each.
  EXPECT_EQ(selected().size(), 18u);

  // Clearing reaches tables nested in the cells.
  TQELTable* inner = t->GetCells(1, 1)->GetParas()->AddTable(2, 1);
  inner->Select(true);
  Paras.ClearSelectedTables();
  EXPECT_FALSE(inner->GetCells(0, 0)->GetSelected());
  EXPECT_FALSE(inner->FAnySelected);
  EXPECT_EQ(selected(), u"");
}

TEST_F(TableOpsTest, SpansAndRelations)
{
  // Row 0: 4 cells of 25; row 1: merged 0..2 (75) and 25.
  TQELTable* t = Grid(4, 2, 25);
  t->MergeCells(0, 1, 2, 1);
  // The span is not the cell's own width in columns. It is the place, counted from 1, of the cell
  // in the neighbouring row that reaches the same right edge: the merged cell ends at 75, where
  // row 0 has its third cell, and the cell after it ends at 100, the fourth.
  EXPECT_EQ(t->GetCells(0, 1)->CalcGridSpan(), 3);
  EXPECT_EQ(t->GetCells(1, 1)->CalcGridSpan(), 4);
  // The first row asks the row below: its merged cell spans to 75.
  EXPECT_EQ(t->GetCells(0, 0)->CalcGridSpan(), 1);
  EXPECT_EQ(t->GetCells(2, 0)->CalcGridSpan(), 1);
  EXPECT_EQ(t->GetCells(3, 0)->CalcGridSpan(), 2);
  TQELTable* single = Grid(2, 1, 25);
  // With no other row to compare against, the span is 1 even for the second cell.
  EXPECT_EQ(single->GetCells(1, 0)->CalcGridSpan(), 1);

  // Counts the steps in reading order: A1 to D1 is 3, and from D1 the first cell of the next row
  // is 1 further. Cells of different tables have no such distance, so that throws.
  EXPECT_EQ(t->GetCells(0, 0)->Compare(t->GetCells(3, 0)), 3);
  EXPECT_EQ(t->GetCells(3, 0)->Compare(t->GetCells(0, 1)), 1);
  EXPECT_THROW(t->GetCells(0, 0)->Compare(single->GetCells(0, 0)), QELException);

  // Nesting: t / B1 holds n; n / A1 holds m.
  TQELTable* n = t->GetCells(1, 0)->GetParas()->AddTable(2, 1);
  TQELTable* m = n->GetCells(0, 0)->GetParas()->AddTable(1, 1);
  TQELTableCell* deep = m->GetCells(0, 0);
  // Levels count from 1 at the outermost table, and the nested count on t includes tables at every
  // depth, here n and m.
  EXPECT_EQ(m->Level(), 3);
  EXPECT_EQ(t->FNestedCount, 2);
  EXPECT_EQ(deep->ParentCell(), n->GetCells(0, 0));
  // The argument is a level: 1 gives the cell in the outermost table, 3 is the cell's own level
  // and returns the cell itself, and 4 lies deeper than the nesting and gives null.
  EXPECT_EQ(deep->ParentCell(1), t->GetCells(1, 0));
  EXPECT_EQ(deep->ParentCell(3), deep);
  EXPECT_EQ(deep->ParentCell(4), nullptr);
  TQELTable* out = nullptr;
  // The second argument receives the table that sits inside the returned cell on the way down.
  EXPECT_EQ(deep->ParentCell(2, out), n->GetCells(0, 0));
  EXPECT_EQ(out, m);
  EXPECT_EQ(t->GetCells(0, 0)->ParentCell(), nullptr);
  EXPECT_EQ(deep->RootPara(), t);
  // Climbs from m to the enclosing table that lies directly in the given list: t for the outer
  // list, n for the cell B1, and null for a cell that is not on the path.
  EXPECT_EQ(m->IsTableInParas(&Paras), t);
  EXPECT_EQ(m->IsTableInParas(t->GetCells(1, 0)->GetParas()), n);
  EXPECT_EQ(m->IsTableInParas(t->GetCells(0, 0)->GetParas()), nullptr);

  // Rows continue through the enclosing levels.
  EXPECT_EQ(m->GetRows(0)->NextRow(), t->GetRows(1));
  EXPECT_EQ(m->GetRows(0)->PrevRow(), nullptr);
  EXPECT_EQ(t->GetRows(1)->PrevRow(), t->GetRows(0));

  TQELLogParas* cell = t->GetCells(1, 0)->GetParas();
  EXPECT_FALSE(t->GetCells(1, 0)->LastParaIsAutoHidden());  // the table is last
  // An empty paragraph that closes the cell right after a table is hidden; text in it makes it
  // show again.
  cell->AppendPara(u"");
  EXPECT_TRUE(t->GetCells(1, 0)->LastParaIsAutoHidden());
  cell->Last()->AppendPlainText(u"x");
  EXPECT_FALSE(t->GetCells(1, 0)->LastParaIsAutoHidden());
  // Called on the inner table, yet the count on the outermost one changes, so the two calls must
  // stay paired.
  m->DecNested();
  EXPECT_EQ(t->FNestedCount, 1);
  m->IncNested();
  EXPECT_EQ(t->FNestedCount, 2);
}

TEST_F(TableOpsTest, CaretRowsUpAndDown)
{
  // before | A1 B1 / A2 [B2: x, nested (n1 | n2)] | after
  Paras.AppendPara(u"before");
  TQELTable* t = Grid(2, 2);
  TQELLogParas* b2 = t->GetCells(1, 1)->GetParas();
  b2->SetFileText(u"x");
  TQELTable* n = b2->AddTable(2, 1);
  n->GetCells(0, 0)->GetParas()->SetFileText(u"n1");
  n->GetCells(1, 0)->GetParas()->SetFileText(u"n2");
  Paras.AppendPara(u"after");
  auto first = [](TQELTableCell* C) { return C->GetParas()->GetParas(0); };
  struct Case {
    const char* Name;
    TQELLogPara* From;
    const char16_t* Down;
    const char16_t* Up;
  } cases[] = {
      {"A1", first(t->GetCells(0, 0)), u"A2", u"before"},
      {"B1", first(t->GetCells(1, 1 - 1)), u"x", u"before"},
      {"A2", first(t->GetCells(0, 1)), u"after", u"A1"},
      {"x", first(t->GetCells(1, 1)), u"n1", u"B1"},
      {"n1", first(n->GetCells(0, 0)), u"after", u"x"},
  };
  // A move keeps the column, so B1 goes down to x and x goes up to B1. Within a cell the nested
  // table comes before the next outer row: x goes down to n1. From n1, the last row at both
  // levels, the move leaves the outer table for "after".
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(Text(c.From->NextRow()), c.Down);
    EXPECT_EQ(Text(c.From->PrevRow()), c.Up);
  }
}

TEST_F(TableOpsTest, RowsAppendAssignAndEmpty)
{
  TQELTable empty(&Paras);
  // Append models the new row on the last one, and an empty table has none.
  EXPECT_THROW(empty.Append(), QELException);
  EXPECT_TRUE(empty.Empty());
  EXPECT_EQ(empty.FirstCell(), nullptr);
  EXPECT_EQ(empty.LastCell(), nullptr);

  TQELTable* t = Grid(3, 2, 30);
  t->GetRows(1)->FHeight = 12;
  t->GetRows(1)->FAHeight = 18;
  t->GetCells(2, 1)->GetParas()->GetParas(0)->GetPAPX()->SetSpaceAfter(7);
  TQELTableRow* r = t->Append();
  EXPECT_EQ(r->FIndex, 2);
  EXPECT_EQ(r->Count(), 3);
  EXPECT_DOUBLE_EQ(r->FHeight, 12);
  EXPECT_DOUBLE_EQ(r->FAHeight, 18);
  EXPECT_DOUBLE_EQ(r->GetWidth(), 90);
  EXPECT_FALSE(r->HasText());  // clones carry the format, not the text
  EXPECT_TRUE(t->GetRows(0)->HasText());
  EXPECT_DOUBLE_EQ(r->GetCells(2)->GetParas()->GetParas(0)->GetPAPX()->GetSpaceAfter(), 7);
  EXPECT_EQ(t->MaxCells(), 3);
  EXPECT_EQ(t->FirstCell(), t->GetCells(0, 0));
  EXPECT_EQ(t->LastCell(), r->Last());
  EXPECT_TRUE(r->IsBottom());
  EXPECT_FALSE(t->GetRows(1)->IsMergedChild(0));

  t->GetRows(1)->AddProps()->AddBorderInsideV()->SetVals(2, 0, stbSingle, 0);
  TQELTable* copy = Paras.AddTable();
  // Copies from row 1 on; the end of 99 stops at the last row, so two rows arrive and A2 becomes
  // the first cell.
  copy->Assign(t, 1, 99, true);
  ASSERT_EQ(copy->Count(), 2);
  EXPECT_EQ(copy->GetCells(0, 0)->GetParas()->GetFileText(), u"A2\r\n");
  // A copied row keeps its own borders.
  ASSERT_NE(copy->GetRows(0)->GetProps(), nullptr);
  ASSERT_NE(copy->GetRows(0)->GetProps()->FBorderInsideV, nullptr);
  EXPECT_DOUBLE_EQ(copy->GetRows(0)->GetProps()->FBorderInsideV->FWidth, 2);
  // This row was appended before row 1 got its props, so it has none to copy.
  EXPECT_EQ(copy->GetRows(1)->GetProps(), nullptr);

  t->SetEmpty(t->GetCells(2, 1), t->GetCells(1, 0));  // corners in any order
  // Each row starts with a line break and each cell is a tab, its text and a line break. The
  // cleared block is B1 to C2, which leaves A1 and A2; the appended third row was empty already.
  EXPECT_EQ(t->GetFileText(), u"\r\n\tA1\r\n\t\r\n\t\r\n\r\n\tA2\r\n\t\r\n\t\r\n\r\n\t\r\n\t\r\n\t\r\n");

  int32_t col = 7, row = -3;
  // Both arguments are changed in place and pulled to the nearest valid index: 7 becomes 2 and -3
  // becomes 0.
  t->SetWithinTable(col, row);
  EXPECT_EQ(row, 0);
  EXPECT_EQ(col, 2);

  t->GetRows(0)->GetCells(1)->SetFillColor(0x123456);
  EXPECT_EQ(t->GetCells(1, 0)->GetFillColor(), 0x123456u);
  EXPECT_EQ(t->GetCells(0, 0)->GetFillColor(), 0xFF000000u);

  t->DeleteRow(t->GetCells(0, 1));
  EXPECT_EQ(t->Count(), 2);
  t->DeleteCol(t->GetCells(0, 0), false);
  EXPECT_EQ(t->MaxCells(), 2);
  // Rows and cells stay, but the cells end up with no paragraphs at all, so code that takes a
  // cell's first paragraph must check the count.
  t->ClearContent();
  EXPECT_EQ(t->GetCells(0, 0)->GetParas()->Count(), 0);
}

TEST_F(TableOpsTest, RowListKeepsIndexes)
{
  TQELTable* t = Grid(1, 3);
  TQELTableRows* rows = t->GetRowList();
  TQELTableRow* mid = rows->Insert(1);
  EXPECT_EQ(mid->GetTable(), t);
  // A row's stored index must match its place in the list after every insert, delete and exchange.
  auto check = [&]() {
    for (int32_t i = 0; i < t->Count(); ++i) EXPECT_EQ(t->GetRows(i)->FIndex, i);
  };
  check();
  EXPECT_TRUE(mid->IsBottom() == false && t->GetRows(3)->IsBottom());
  rows->Delete(0);
  check();
  // Deleting the first row moves the inserted one from 1 to 0, which makes it the top row.
  EXPECT_TRUE(mid->IsTop());
  rows->Exchange(0, 2);
  check();
  EXPECT_THROW(rows->Insert(9), std::exception);
}

TEST_F(TableOpsTest, WholeTableRevisionsAndFormatReachNestedTables)
{
  TQELTable* t = Grid(2, 1);
  TQELTable* n = t->GetCells(0, 0)->GetParas()->AddTable(1, 1);
  n->GetCells(0, 0)->GetParas()->SetFileText(u"deep");
  TQELRevisionData rev;
  rev.FRevType = artInsert;
  EXPECT_NO_THROW(t->ApplyRevision(&rev));
  TQELLogPara* deep = n->GetCells(0, 0)->GetParas()->GetParas(0);
  // The text sits two tables down, so a revision here shows that the call descended through the
  // cell.
  ASSERT_NE(deep->GetItems(0)->GetRevision(), nullptr);
  TQELCHPX bold(Doc.Root.FMasterCHP);
  bold.SetBold(true);
  EXPECT_NO_THROW(t->FormatAllUncond(&bold));
  ASSERT_NE(deep->GetItems(0)->GetCHPX(), nullptr);
  EXPECT_TRUE(deep->GetItems(0)->GetCHPX()->GetBold());
  EXPECT_THROW(t->FormatRange(&bold, 1, 2), QELException);
  EXPECT_THROW(t->EndOfParaPos(), QELException);
}

}  // namespace

TEST_F(TableOpsTest, ParagraphOnlyOperationsRefuseATable)
{
  TQELTable* t = Grid(2, 1);
  // The calls go through the base type, so they reach the table by virtual dispatch.
  TQELLogParaItem* item = t;
  auto message = [](const std::function<void()>& AFn) -> std::string {
    try {
      AFn();
    } catch (const QELException& e) {
      return e.what();
    }
    // Differs from every expected message, so a call that quietly succeeds fails the check. Other
    // exception types are not caught here.
    return "(no exception)";
  };
  EXPECT_EQ(message([&] { item->Clone(&Paras, 1, 2); }), "Not implemented");
  EXPECT_EQ(message([&] { item->FormatRange(nullptr, 1, 2); }), "Can not do this with a table");
  EXPECT_EQ(message([&] { item->GetPlainText(); }), "Error Message");
  EXPECT_EQ(message([&] { item->EndOfParaPos(); }), "Error Message");
}

// Paragraph spacing in a cell: the table's style when it has one, else the
// style the document marks as its default table style, else none at all
// (the document's spacing stops at the table).
TEST_F(TableOpsTest, CellParagraphSpacingFromTheTableStyleOrTheDefaultOne)
{
  Doc.Styles.FMasterPAP->FSpaceBefore = 4;
  Doc.Styles.FMasterPAP->FSpaceAfter = 8;
  TQELTable* t = Grid(1, 1);
  const TQELLogPara* p = t->GetCells(0, 0)->GetParas()->GetParas(0);
  // Works the spacing out anew on every call, so each check below sees the style changes made just
  // before it.
  auto spacing = [p] {
    TQELParaData d;
    p->SetupParaData(&d);
    return std::pair{d.FSpaceBefore, d.FSpaceAfter};
  };
  EXPECT_EQ(spacing(), std::pair(0.0, 0.0)) << "no table style anywhere";

  TQELTableStyle* plain = Doc.Styles.AddTable(u"TableGrid", u"Table Grid");
  plain->FPAPX->SetSpaceAfter(2);
  EXPECT_EQ(spacing(), std::pair(0.0, 0.0)) << "a table style not marked default is not the default";

  TQELTableStyle* normal = Doc.Styles.AddTable(u"TableNormal", u"Normal Table");
  Doc.Styles.SetDefault(normal);
  EXPECT_EQ(spacing(), std::pair(4.0, 8.0)) << "an empty default style leaves the document's spacing";
  normal->FPAPX->SetSpaceBefore(1);
  // Values are merged one by one: before is the style's own 1, after is still the document's 8.
  EXPECT_EQ(spacing(), std::pair(1.0, 8.0)) << "the default style's own spacing";

  t->GetTAPX()->SetStyle(plain);
  // Only one table style takes part. After is 2 from this style, and before falls back to the
  // document's 4, not to the default style's 1.
  EXPECT_EQ(spacing(), std::pair(4.0, 2.0)) << "the table's own style comes first";
}

// The grid a file gives goes stale once the columns are edited: a column
// inserted or deleted, or widths set by hand, drops it so layout takes the
// cells' own widths (a stale grid would lose the new column).
TEST_F(TableOpsTest, EditingColumnsDropsTheFileGrid)
{
  const std::vector<std::pair<const char*, std::function<void(TQELTable*)>>> edits = {
      {"InsertCol", [](TQELTable* T) { T->InsertCol(T->GetCells(0, 0), false); }},
      {"DeleteCol", [](TQELTable* T) { T->DeleteCol(1, 0, false); }},
      {"SetWidth", [](TQELTable* T) { T->GetCells(1, 1)->SetWidth(40); }},
      {"SetPcWidth", [](TQELTable* T) { T->GetCells(1, 1)->SetPcWidth(0.3); }},
      {"SetWidthPercent", [](TQELTable* T) { T->SetWidthPercent(0.5); }},
      {"AutoSizeColumns", [](TQELTable* T) { T->AutoSizeColumns(); }},
  };
  for (const auto& [name, edit] : edits) {
    TQELTable* t = Grid(2, 2);
    // Has to come after Grid, which sets cell widths and would itself drop the grid. A fresh table
    // for every edit ties the result to that edit alone.
    t->FGrid = {100, 100};
    edit(t);
    EXPECT_TRUE(t->FGrid.empty()) << name;
  }
  TQELTable* t = Grid(2, 2);
  t->FGrid = {100, 100};
  TQELTable* copy = Paras.AddTable();
  copy->Assign(t, true);
  EXPECT_EQ(copy->FGrid, t->FGrid) << "a copy keeps the grid";
}
