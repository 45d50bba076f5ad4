// The ruler control: where its markers stand, what a mouse-down grabs, how
// drags change margins, indents, tabs and table edges (with the events a
// host sees), and that hostile values stay bounded.
#include "Platform/Ruler.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "Platform/QELException.h"

namespace {

// One inch is 2.54 cm and the ruler has 96 pixels to the inch, so 48 pixels are 1.27 cm.
constexpr double kRulerTestCmPerPx = 2.54 / 96;

// A horizontal ruler 800 x 25 with an A4 page 20 pixels in, 2.54 cm
// margins (96 pixels), the scale starting at the left margin.
class RulerFixture : public ::testing::Test {
 protected:
  TRuler R;
  std::vector<std::string> Events;

  // With these settings the page starts at pixel 20 and the scale's zero lies at 20 + 96 = 116,
  // the base of the pixel sums in the tests.
  RulerFixture()
  {
    R.SetBounds(0, 0, 800, 25);
    R.SetInset(20);
    R.SetLeftMargin(2.54);
    R.SetRightMargin(2.54);
    R.SetRulerOptions(RulerOption(roScaleRelativeToMargin));
    // Events become text so that a whole drag can be compared at once. Items appear as their enum
    // numbers, and "+" marks one that the mouse-down has just created.
    R.OnRulerItemSelect = [this](TRuler*, const TDragInfo& D, int32_t X) {
      Events.push_back("select " + std::to_string(D.Item) + "/" + std::to_string(D.Index) + (D.Added ? "+" : "") +
                       " " + std::to_string(X));
    };
    R.OnRulerItemMove = [this](TRuler*, const TDragInfo& D, int32_t X, bool) {
      Events.push_back("move " + std::to_string(D.Item) + " " + std::to_string(X));
    };
    R.OnRulerItemRelease = [this](TRuler*, const TDragInfo& D) {
      Events.push_back("release " + std::to_string(D.Item) + "/" + std::to_string(D.Index));
    };
  }
  // One single move between press and release, which is why a drag logs exactly one "move".
  void Drag(int32_t AX1, int32_t AY1, int32_t AX2, int32_t AY2)
  {
    R.HandleMouseDown(TQELLinuxMouseButton::Left, 0, AX1, AY1);
    R.HandleMouseMove(0, AX2, AY2);
    R.HandleMouseUp(TQELLinuxMouseButton::Left, 0, AX2, AY2);
  }
};

TEST_F(RulerFixture, MarkersStandWhereTheirLengthsSay)
{
  EXPECT_EQ(R.MarginPixel(kMarginLeading), 20 + 96);
  // 21 / 2.54 * 96 = 793.7, so the right page edge rounds to 794 and stands at pixel 814.
  EXPECT_EQ(R.PageToPixel(21.0), 20 + int32_t(std::nearbyint(21.0 / 2.54 * 96)));
  EXPECT_EQ(R.MarginPixel(kMarginTrailing), R.PageToPixel(21.0 - 2.54));
  R.SetFirstIndent(1.27);
  // The left indent counts from the first-line indent, not from the margin: 116 + 48 - 48 puts its
  // marker back on the margin.
  R.SetLeftIndent(-1.27);
  R.SetRightIndent(2.54);
  EXPECT_EQ(R.IndentPixel(kIndentFirst), 116 + 48);
  EXPECT_EQ(R.IndentPixel(kIndentLeft), 116);
  EXPECT_EQ(R.IndentPixel(kIndentRight), R.PageToPixel(21.0 - 2.54 - 2.54));
  // Without the margin-relative option the scale starts at the page edge.
  R.SetRulerOptions(0);
  EXPECT_EQ(R.IndentPixel(kIndentFirst), 20 + 48);
  // The inverse: 68 - 20 = 48 pixels from the page edge.
  EXPECT_NEAR(R.PixelToScale(68), 1.27, 1e-12);
}

TEST_F(RulerFixture, AMouseDownGrabsByBandAcrossTheRuler)
{
  R.SetFirstIndent(2.54);  // first-line marker 96 px right of the margin
  R.SetLeftIndent(0);      // hanging marker with it
  R.SetRightIndent(0);
  R.GetTabs().Add(5.08);
  R.GetTableEditor().Active = true;
  // 7.62 cm are 288 pixels, so the table starts at 116 + 288 = 404 and its two 96-pixel cells end
  // at 500 and 596.
  R.GetTableEditor().TableLeft = 7.62;
  R.GetTableEditor().AddCell(2.54);
  R.GetTableEditor().AddCell(2.54);
  struct Row {
    int32_t X, Y;
    TDragItem Item;
    int32_t Index;
  };
  const int32_t first = 116 + 96, margin = 116, right = R.MarginPixel(kMarginTrailing), tab = 116 + 192;
  const int32_t col1 = 116 + 288 + 96, col2 = col1 + 96;
  // At x = 212 the height alone decides: 3 grabs the first-line marker, 16 the hanging one, 22 the
  // box that moves both. Markers forgive a few pixels sideways: 4 off still grabs, 5 off at height
  // 16 does not. An inner cell edge is a column, the last one the table's border. Heights -1 and
  // 25 lie just outside the ruler.
  const Row rows[] = {
      {first, 3, diIndent, kIndentFirst},   {first + 4, 9, diIndent, kIndentFirst},
      {first, 16, diIndent, kIndentLeft},   {first, 22, diIndent, kIndentBoth},
      {first + 5, 16, diNone, -1},          {right, 16, diIndent, kIndentRight},
      {right, 11, diMarginGrip, kMarginTrailing}, {margin, 11, diMarginGrip, kMarginLeading},
      {margin, 3, diMarginGrip, kMarginLeading},  {tab, 20, diTab, 0},
      {col1, 12, diColumn, 0},              {col2 - 3, 3, diBorder, 1},
      {60, 12, diMargin, kMarginLeading},   {right + 20, 12, diMargin, kMarginTrailing},
      {10, 12, diNone, -1},                 {first, -1, diNone, -1},
      {first, 25, diNone, -1},
  };
  for (const Row& r : rows) {
    const TDragInfo d = R.HitTest(r.X, r.Y);
    EXPECT_EQ(d.Item, r.Item) << r.X << "," << r.Y;
    EXPECT_EQ(d.Index, r.Index) << r.X << "," << r.Y;
  }
}

TEST_F(RulerFixture, MarginGripDragMovesTheMarginAndReportsEachStep)
{
  Drag(116, 11, 164, 11);
  EXPECT_NEAR(R.GetLeftMargin(), 2.54 + 48 * kRulerTestCmPerPx, 1e-12);
  // The opposite margin must not follow.
  EXPECT_NEAR(R.GetRightMargin(), 2.54, 1e-12);
  const std::vector<std::string> expected = {"select 5/0 116", "move 5 164", "release 5/0"};
  EXPECT_EQ(Events, expected);
  // The grip stays on the page.
  Drag(R.MarginPixel(kMarginLeading), 11, -500, 11);
  // The pointer ends far left of the page, and the margin stops at 0 instead of going negative.
  EXPECT_DOUBLE_EQ(R.GetLeftMargin(), 0);
}

TEST_F(RulerFixture, IndentMarkersMoveAsWordProcessorsMoveThem)
{
  struct Row {
    const char* Name;
    int32_t Index, Across, Delta;
    double First, Left, Right;
  };
  // 24 pixels are 0.635 cm. As the left indent is relative to the first line, moving the first
  // line alone must take the same amount off the left indent, while moving both changes only the
  // first-line value.
  const double d = 24 * kRulerTestCmPerPx;
  // Start: first-line 1.27, left (relative) -1.27, right 0.
  const Row rows[] = {
      {"first-line alone; hanging stays", kIndentFirst, 3, 24, 1.27 + d, -1.27 - d, 0},
      {"hanging alone", kIndentLeft, 16, 24, 1.27, -1.27 + d, 0},
      {"box moves both", kIndentBoth, 22, 24, 1.27 + d, -1.27, 0},
      {"right marker leftwards grows the right indent", kIndentRight, 16, -24, 1.27, -1.27, d},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.Name);
    // Set anew for each row, because the drag of the row before has changed them; the marker's
    // pixel is read only afterwards.
    R.SetFirstIndent(1.27);
    R.SetLeftIndent(-1.27);
    R.SetRightIndent(0);
    const int32_t x = R.IndentPixel(r.Index);
    Drag(x, r.Across, x + r.Delta, r.Across);
    EXPECT_NEAR(R.GetFirstIndent(), r.First, 1e-12);
    EXPECT_NEAR(R.GetLeftIndent(), r.Left, 1e-12);
    EXPECT_NEAR(R.GetRightIndent(), r.Right, 1e-12);
  }
}

TEST_F(RulerFixture, AClickMakesATabInOrderAndDraggingItOffRemovesIt)
{
  R.GetTabs().Add(1.0);
  R.GetTabs().Add(5.0);
  const int32_t x = R.ScaleToPixel(3.0);
  R.HandleMouseDown(TQELLinuxMouseButton::Left, 0, x, 20);
  // The tab exists from the mouse-down on, before the button is released, and is sorted in between
  // 1.0 and 5.0.
  ASSERT_EQ(R.GetTabs().Count(), 3);
  // Compared with the pixel, not with 3.0: 3 cm are 113.39 pixels, which no whole pixel hits.
  EXPECT_NEAR(R.GetTabs().Items(1).Position, R.PixelToScale(x), 1e-12);
  ASSERT_FALSE(Events.empty());
  EXPECT_EQ(Events[0], "select 7/1+ " + std::to_string(x));
  R.HandleMouseUp(TQELLinuxMouseButton::Left, 0, x, 20);
  EXPECT_EQ(R.GetTabs().Count(), 3);

  // Moved sideways: its position follows; dragged far below: gone.
  Drag(x, 20, x + 10, 20);
  EXPECT_NEAR(R.GetTabs().Items(1).Position, R.PixelToScale(x) + 10 * kRulerTestCmPerPx, 1e-12);
  // Read again because the drag above moved the tab.
  const int32_t x2 = R.TabPixel(1);
  // One pixel beyond the removal distance, counted from the lower edge of the 25-pixel ruler.
  Drag(x2, 20, x2, 25 + TRuler::kTabRemoveDistance + 1);
  ASSERT_EQ(R.GetTabs().Count(), 2);
  // The tab from 5.0 has moved down into index 1.
  EXPECT_DOUBLE_EQ(R.GetTabs().Items(1).Position, 5.0);
  // No tab is made in the margins.
  R.HandleMouseDown(TQELLinuxMouseButton::Left, 0, 60, 20);
  R.HandleMouseUp(TQELLinuxMouseButton::Left, 0, 60, 20);
  EXPECT_EQ(R.GetTabs().Count(), 2);
}

TEST_F(RulerFixture, AColumnDragChangesOnlyThatColumn)
{
  TRulerTableEditor& te = R.GetTableEditor();
  te.Active = true;
  te.AddCell(2.0);
  te.AddCell(3.0);
  te.AddCell(4.0);
  // Set by hand to the sum of the cells, 2 + 3 + 4; a column drag then adds its own change to it.
  te.TableWidth = 9.0;
  const int32_t edge = R.TableEdgePixel(0);
  Drag(edge, 12, edge + 30, 12);
  EXPECT_NEAR(te.Cells(0).CellWidth, 2.0 + 30 * kRulerTestCmPerPx, 1e-12);
  EXPECT_DOUBLE_EQ(te.Cells(1).CellWidth, 3.0);
  EXPECT_DOUBLE_EQ(te.Cells(2).CellWidth, 4.0);
  EXPECT_NEAR(te.TableWidth, 9.0 + 30 * kRulerTestCmPerPx, 1e-12);
  // Never narrower than the minimum.
  const int32_t border = R.TableEdgePixel(2);
  // 1000 pixels are about 26 cm, far more than the cell is wide, so only the lower bound can stop
  // it.
  Drag(border, 12, border - 1000, 12);
  EXPECT_DOUBLE_EQ(te.Cells(2).CellWidth, TRuler::kMinCell);
  EXPECT_EQ(Events.back(), "release 1/2");  // the right border
}

TEST(RulerVertical, RowsAndMarginsFollowDragsDownwards)
{
  TRuler r;
  r.SetRulerType(rtVertical);
  // Turning the ruler vertical gives it this width by itself, before any bounds are set.
  EXPECT_EQ(r.GetWidth(), 25);
  r.SetBounds(0, 0, 25, 1200);
  r.SetRulerOptions(RulerOption(roScaleRelativeToMargin));
  r.SetTopMargin(2.54);
  r.GetTableEditor().Active = true;
  r.GetTableEditor().TableTop = 1.0;
  r.GetTableEditor().AddRow(1.0);
  r.GetTableEditor().AddRow(1.0);
  std::vector<TDragInfo> released;
  r.OnRulerItemRelease = [&](TRuler*, const TDragInfo& D) { released.push_back(D); };
  const int32_t row0 = r.TableEdgePixel(0);
  r.HandleMouseDown(TQELLinuxMouseButton::Left, 0, 12, row0);
  r.HandleMouseMove(0, 12, row0 + 19);
  r.HandleMouseUp(TQELLinuxMouseButton::Left, 0, 12, row0 + 19);
  // Fatal, as the next line reads the first element.
  ASSERT_EQ(released.size(), 1u);
  EXPECT_EQ(released[0].Item, diRow);
  EXPECT_NEAR(r.GetTableEditor().Rows(0).RowHeight, 1.0 + 19 * kRulerTestCmPerPx, 1e-12);
  const int32_t top = r.MarginPixel(kMarginLeading);
  r.HandleMouseDown(TQELLinuxMouseButton::Left, 0, 12, top);
  // No move comes before this release, so the mouse-up alone must carry the margin the last 48
  // pixels, 1.27 cm.
  r.HandleMouseUp(TQELLinuxMouseButton::Left, 0, 12, top + 48);
  ASSERT_EQ(released.size(), 2u);
  EXPECT_EQ(released[1].Item, diMarginGrip);
  EXPECT_NEAR(r.GetTopMargin(), 2.54 + 1.27, 1e-12);
  // A vertical ruler makes no tabs.
  r.HandleMouseDown(TQELLinuxMouseButton::Left, 0, 12, 600);
  EXPECT_EQ(r.GetTabs().Count(), 0);
}

TEST(RulerLimits, HostileValuesStayBounded)
{
  TRuler r;
  const double inf = std::numeric_limits<double>::infinity(), nan = std::numeric_limits<double>::quiet_NaN();
  r.SetPageWidth(inf);
  EXPECT_DOUBLE_EQ(r.GetPageWidth(), TRuler::kMaxLength);
  // NaN compares false with both bounds, so a plain clamp would let it through; it becomes 0
  // instead.
  r.SetLeftMargin(nan);
  EXPECT_DOUBLE_EQ(r.GetLeftMargin(), 0);
  r.SetFirstIndent(-inf);
  // Indents may be negative, so their lower bound is the negated maximum, not 0.
  EXPECT_DOUBLE_EQ(r.GetFirstIndent(), -TRuler::kMaxLength);
  r.SetPixelsPerInch(0);
  // Zero falls back to 96; scaling by it would otherwise collapse every length or divide by zero.
  EXPECT_EQ(r.GetPixelsPerInch(), 96);
  r.SetInset(std::numeric_limits<int32_t>::min());
  EXPECT_NO_THROW(r.HitTest(0, 5));
  // The last five additions exceed the cap and are dropped without raising.
  for (int i = 0; i < TRuler::kMaxItems + 5; ++i) r.GetTabs().Add(1.0);
  EXPECT_EQ(r.GetTabs().Count(), TRuler::kMaxItems);
  // A full list answers null, so the result of Add has to be checked before use.
  EXPECT_EQ(r.GetTabs().Add(1.0), nullptr);
  EXPECT_EQ(r.GetTableEditor().AddCell(nan)->CellWidth, TRuler::kMinCell);
  // One past the last valid index; for the rows below even 0 is too much, as none was added.
  EXPECT_THROW(r.GetTabs().Items(TRuler::kMaxItems), EListError);
  EXPECT_THROW(r.GetTableEditor().Rows(0), EListError);
  // The widest page in the finest unit paints in bounded time.
  r.SetInset(0);
  r.SetUnitsDisplay(ruPixels);
  // The page still has the maximum width it was clamped to at the start.
  EXPECT_NO_THROW(r.HandlePaint());
}

}  // namespace
