/*
 * Checks laid-out text rows: the text and positions they report, lookup by position or point, and
 * stretching of spaces to a target width. Each test first calls Layout, which builds two rows by
 * hand over two character runs, so the expected numbers follow from the values set there.
 */
#include "QEL/document/QELPhyRows.h"

#include <gtest/gtest.h>

#include "QEL/foundation/QELCharRun.h"
#include "QEL/foundation/RootDataFixture.h"

namespace {

class PhyRowsTest : public ::testing::Test {
 protected:
  // Members are destroyed in reverse order, so the rows, which point into the runs, go before the
  // runs, and those before the root.
  TTestRoot Doc;
  TQELCharRuns Runs{&Doc.Root};
  TQELPhyRows Rows;

  // Two runs "hello world " and "again", two rows: "hello " | "world again".
  void Layout()
  {
    Runs.Add()->SetText(u"hello world ");
    Runs.Add()->SetText(u"again");
    TQELPhyRow* r1 = Rows.Add();
    r1->FCR1 = r1->FCR2 = Runs.GetItems(0);
    r1->FCRPos1 = 1;
    r1->FCRPos2 = 6;
    r1->FLogPos1 = 1;
    r1->FY = 10;
    r1->FAscent = 8;
    r1->FDescent = 2;
    r1->FWidth = 100;
    TQELPhyRow* r2 = Rows.Add();
    r2->FCR1 = Runs.GetItems(0);
    // This row spans both runs: characters 7 to 12 of the first, then 1 to 5 of the second, 11 in
    // all.
    r2->FCRPos1 = 7;
    r2->FCR2 = Runs.GetItems(1);
    r2->FCRPos2 = 5;
    r2->FLogPos1 = 7;
    r2->FY = 22;
    r2->FAscent = 8;
    r2->FDescent = 2;
    r2->FWidth = 90;
  }
};

TEST_F(PhyRowsTest, TextAndPositions)
{
  Layout();
  EXPECT_EQ(Rows.GetItems(0)->PlainText(), u"hello ");
  EXPECT_EQ(Rows.GetItems(1)->PlainText(), u"world again");
  EXPECT_EQ(Rows.GetItems(1)->Len(), 11);
  EXPECT_EQ(Rows.GetItems(1)->FirstPos(), 7);
  // One past the last character: 7 + 11.
  EXPECT_EQ(Rows.GetItems(1)->LastPos(), 18);
  struct {
    int32_t Pos, Row;
  } cases[] = {{0, -1}, {1, 0}, {6, 0}, {7, 1}, {18, 1}, {19, -1}};
  for (auto c : cases) EXPECT_EQ(Rows.FindRow(c.Pos), c.Row) << c.Pos;
  TQELPhyRows empty;
  EXPECT_EQ(empty.FindRow(1), -1);
}

TEST_F(PhyRowsTest, PointLookups)
{
  Layout();
  double best = 2147483647;
  int32_t bestRow = -1;
  EXPECT_EQ(Rows.Find(50, 5, best, bestRow), 0);
  EXPECT_EQ(Rows.Find(50, 20, best, bestRow), 1);
  // Right of every row: no hit, the nearest row is remembered.
  EXPECT_EQ(Rows.Find(500, 20, best, bestRow), -1);
  EXPECT_EQ(bestRow, 1);

  TQELPhyRowsList page;
  page.Add(&Rows);
  EXPECT_EQ(page.Find(-3), 0);
  EXPECT_EQ(page.Find(100), 1);
  EXPECT_EQ(page.Find(12), 0);  // between rows: the band of the upper one
  EXPECT_EQ(page.Find(20), 1);
  // Baseline distance 12 plus one row's ascent and descent, 10: from top 2 to bottom 24.
  EXPECT_DOUBLE_EQ(page.Height(), 22 - 10 + 10);
  TQELPhyRowsList none;
  EXPECT_EQ(none.Find(5), -1);
}

TEST_F(PhyRowsTest, JustificationAndAssign)
{
  Layout();
  TQELPhyRow* r = Rows.GetItems(1);  // "world again": one space
  // Width 90 leaves 10 to fill, all on the single space; for 120 the gap is 30.
  r->CollectBreakChars(100);
  EXPECT_FLOAT_EQ(r->FBreakCharExtra, 10);
  r->CollectBreakChars(120);  // 25 % short: not stretched
  EXPECT_FLOAT_EQ(r->FBreakCharExtra, 0);
  Rows.GetItems(0)->CollectBreakChars(105);  // only a trailing space
  EXPECT_FLOAT_EQ(Rows.GetItems(0)->FBreakCharExtra, 0);

  TQELPhyRow copy;
  copy.FY = 99;
  copy.FCol = 2;
  copy.FColX = 7;
  copy.Assign(r);
  // Assign leaves the target's own position and column alone but takes over the runs.
  EXPECT_FLOAT_EQ(copy.FY, 99);
  EXPECT_EQ(copy.FCol, 2);
  EXPECT_EQ(copy.FCR2, r->FCR2);
  Rows.SetFirstLast();
  EXPECT_TRUE(Rows.GetItems(0)->GetIsFirst());
  EXPECT_TRUE(Rows.GetItems(1)->FFlags.Contains(aprfLast));
  Rows.Clear();
  EXPECT_EQ(Rows.Count(), 0);
}

}  // namespace
