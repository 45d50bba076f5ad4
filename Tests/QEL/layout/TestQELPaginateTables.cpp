// Table columns on the trace device (72 pixels per inch, every character 6
// points wide; cell margins 5.6 points on each side): widths from the grid,
// from percent and fixed cell widths, from content for automatic cells;
// empty grid columns, alignment, nested tables, and widths set by hand.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "LayoutTestSupport.h"
#include "QEL/document/QELLogPara.h"
#include "QEL/document/QELLogParas.h"
#include "QEL/foundation/QELTAP.h"
#include "QEL/layout/QELPaginateDoc.h"

namespace {

constexpr double kColsMargins = 11.2;  // both cell margins

class TableColumns : public qeltest::LayoutFixture {
 public:
  TQELClientArea Area;
  TQELPaginatorDoc Pag{&Doc, &Gdi, &Area};

  // A table of ACols x ARows cells of automatic width holding ATexts row by
  // row (missing texts leave cells empty).
  static TQELTable* Build(TQELLogParas* AParas, int32_t ACols, int32_t ARows, const std::vector<std::u16string>& ATexts)
  {
    TQELTable* t = AParas->AddTable();
    t->SetDimension(ACols, ARows);
    for (int32_t r = 0; r < ARows; ++r)
      for (int32_t c = 0; c < ACols; ++c) {
        TQELTableCell* cell = t->GetCells(c, r);
        cell->GetProps()->FWidth = 0;
        cell->GetProps()->FWidthType = atwtAuto;
        const size_t i = size_t(r * ACols + c);
        if (i < ATexts.size()) cell->GetParas()->First()->AppendPlainText(ATexts[i]);
      }
    return t;
  }
  TQELTable* Build(int32_t ACols, int32_t ARows, const std::vector<std::u16string>& ATexts)
  {
    return Build(Doc.GetLogParas(), ACols, ARows, ATexts);
  }
  static double W(TQELTable* ATable, int32_t ACol, int32_t ARow) { return ATable->GetCells(ACol, ARow)->FLayoutWidth; }
};

}  // namespace

TEST_F(TableColumns, GridColumnsWidenForTheLongestWordWithinTheRoom)
{
  TQELTable* t = Build(2, 1, {u"abcdefghij klm", u"x"});
  t->FGrid = {50, 50};
  Pag.DoTableColumns(t, 400);
  EXPECT_NEAR(W(t, 0, 0), 60 + kColsMargins, 1e-9) << "ten letters";
  EXPECT_NEAR(W(t, 1, 0), 50, 1e-9) << "room enough: the other column keeps its width";
  EXPECT_EQ(t->GetCells(1, 0)->GetWidth(), W(t, 1, 0)) << "the laid-out width is the cell's width";

  // In 100 points the widened column takes from the other what it can
  // spare above its own content (one letter).
  Pag.DoTableColumns(t, 100);
  EXPECT_NEAR(W(t, 0, 0), 60 + kColsMargins, 1e-9);
  EXPECT_NEAR(W(t, 0, 0) + W(t, 1, 0), 100, 1e-9);
  EXPECT_GE(W(t, 1, 0), 6 + kColsMargins);
}

TEST_F(TableColumns, PercentTableStretchesItsGridAndPercentCellsShareIt)
{
  TQELTable* t = Build(2, 1, {u"a", u"b"});
  t->FGrid = {100, 300};
  t->GetTAPX()->SetWidthType(atwtPercent);
  t->GetTAPX()->SetWidth(0.5);
  Pag.DoTableColumns(t, 400);
  EXPECT_NEAR(W(t, 0, 0), 50, 1e-9);
  EXPECT_NEAR(W(t, 1, 0), 150, 1e-9);

  // Without a grid: a quarter for the percent cell, the rest shared by the
  // automatic ones in proportion to their content.
  TQELTable* u = Build(3, 1, {u"p", u"abc", u"abcdef"});
  u->GetTAPX()->SetWidthType(atwtPercent);
  u->GetTAPX()->SetWidth(1.0);
  u->GetCells(0, 0)->SetPcWidth(0.25);
  Pag.DoTableColumns(u, 400);
  EXPECT_NEAR(W(u, 0, 0), 100, 1e-9);
  const double a = 18 + kColsMargins, b = 36 + kColsMargins;
  EXPECT_NEAR(W(u, 1, 0), 300 * a / (a + b), 1e-9);
  EXPECT_NEAR(W(u, 2, 0), 300 * b / (a + b), 1e-9);
}

TEST_F(TableColumns, AutomaticTableWithoutWidthsTakesItsContent)
{
  // Each column as wide as the widest content of its cells, in every row.
  TQELTable* t = Build(2, 2, {u"abc", u"de", u"a b c d", u""});
  Pag.DoTableColumns(t, 400);
  EXPECT_NEAR(W(t, 0, 0), 42 + kColsMargins, 1e-9) << "unbroken: seven characters";
  EXPECT_NEAR(W(t, 0, 1), 42 + kColsMargins, 1e-9);
  EXPECT_NEAR(W(t, 1, 0), 12 + kColsMargins, 1e-9);
  EXPECT_NEAR(W(t, 1, 1), 12 + kColsMargins, 1e-9) << "an empty cell takes its column's width";
}

// Rows of cells with widths of their own keep them row by row, also where a
// cell's width is missing (a damaged file's cell boundaries) rather than
// declared automatic: only declared automatic cells line up as columns.
TEST_F(TableColumns, RowsOfOwnWidthsKeepThemBesideACellWithoutWidth)
{
  TQELTable* t = Build(2, 2, {u"a", u"b", u"c", u"d"});
  const double kWidths[2][2] = {{100, 0}, {50, 50}};
  for (int32_t r = 0; r < 2; ++r)
    for (int32_t c = 0; c < 2; ++c) {
      t->GetCells(c, r)->GetProps()->FWidthType = atwtNone;
      t->GetCells(c, r)->GetProps()->FWidth = kWidths[r][c];
    }
  Pag.DoTableColumns(t, 400);
  EXPECT_NEAR(W(t, 0, 0), 100, 1e-9);
  EXPECT_NEAR(W(t, 0, 1), 50, 1e-9) << "the second row keeps its own widths";
  EXPECT_NEAR(W(t, 1, 1), 50, 1e-9);
  EXPECT_NEAR(W(t, 1, 0), 6 + kColsMargins, 1e-9) << "the cell without width takes its content's";
}

// Where not even the narrowest widths fit, the narrow columns keep theirs
// (their words stay whole) and the widest are cut to one width that fills
// the room.
TEST_F(TableColumns, WhereTheNarrowestWidthsDoNotFitOnlyTheWidestGiveWay)
{
  const std::u16string w40(40, u'w'), w50(50, u'v'), w60(60, u'x');
  const struct {
    const char* Name;
    std::vector<std::u16string> Texts;
    double Room;
    std::vector<double> Widths;
  } kCases[] = {
      {"a word beside a long word", {u"abc de", w60}, 200, {18 + kColsMargins, 200 - 18 - kColsMargins}},
      {"two long words share what the short one leaves",
       {u"ab", w40, w50},
       300,
       {12 + kColsMargins, (300 - 12 - kColsMargins) / 2, (300 - 12 - kColsMargins) / 2}},
      {"the longer word alone gives way",
       {u"ab", w40, w50},
       560,
       {12 + kColsMargins, 240 + kColsMargins, 560 - 252 - 2 * kColsMargins}},
      {"words alike share the room alike", {w40, w40}, 300, {150, 150}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.Name);
    TQELTable* t = Build(int32_t(c.Texts.size()), 1, c.Texts);
    Pag.DoTableColumns(t, c.Room);
    for (size_t k = 0; k < c.Widths.size(); ++k) EXPECT_NEAR(W(t, int32_t(k), 0), c.Widths[k], 1e-9) << "column " << k;
  }
}

TEST_F(TableColumns, EmptyGridColumnsAndCentring)
{
  TQELTable* t = Build(3, 2, {u"a", u"b", u"c", u"d", u"e"});
  t->FGrid = {30, 40, 50};
  TQELTableRow* second = t->GetRows(1);
  second->Delete(2);
  second->FGridBefore = 1;
  t->GetTAPX()->SetAlignment(zoptaCenter);
  Pag.DoTableColumns(t, 400);
  EXPECT_EQ(second->GetCells(0)->FLayoutCol, 1);
  EXPECT_NEAR(second->FLayoutBefore, 30, 1e-9);
  EXPECT_NEAR(W(t, 0, 1), 40, 1e-9);
  EXPECT_NEAR(W(t, 1, 1), 50, 1e-9);
  // The table's box (120 points, its first cell's margin left of the text)
  // in the middle of 400 points.
  EXPECT_NEAR(t->FLayoutShift, (400 - 120) / 2.0 + 5.6, 1e-9);
}

TEST_F(TableColumns, NestedTableSizesItsCell)
{
  TQELTable* outer = Build(2, 1, {u"", u"x"});
  TQELTable* inner = Build(outer->GetCells(0, 0)->GetParas(), 1, 1, {u"in"});
  inner->FGrid = {120};
  Pag.DoTableColumns(outer, 400);
  EXPECT_NEAR(W(outer, 0, 0), 120 + kColsMargins, 1e-9) << "the nested grid and the cell's margins";
}

TEST_F(TableColumns, AWidthSetByHandOutdatesTheGrid)
{
  TQELTable* t = Build(2, 1, {u"a", u"b"});
  t->FGrid = {50, 50};
  Pag.DoTableColumns(t, 400);
  EXPECT_NEAR(W(t, 0, 0), 50, 1e-9);
  t->GetCells(0, 0)->SetWidth(80);
  EXPECT_TRUE(t->FGrid.empty());
  EXPECT_EQ(t->GetCells(0, 0)->GetWidth(), 80) << "until the next layout the width set";
  t->GetCells(1, 0)->SetWidth(50);
  Pag.DoTableColumns(t, 400);
  EXPECT_NEAR(W(t, 0, 0), 80, 1e-9);
  EXPECT_NEAR(W(t, 1, 0), 50, 1e-9);
}
