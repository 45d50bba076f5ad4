// Section properties: inheritance from the master, web layout, clamping
// and columns.
#include "QEL/foundation/QELSEP.h"

#include <gtest/gtest.h>

#include <cmath>

#include "Platform/QELException.h"
#include "Platform/QELLimits.h"

namespace {

// Checks how a document section resolves its page size, margins and columns. FMaster holds real
// values and FSection starts largely unset, so a getter on FSection falls back on FMaster where
// the stored value is -1. Both point at the same FDOP, whose web layout switch overrides size and
// margins for the two together. The member order matters, because FMaster is built with the
// address of FDOP and FSection with the address of FMaster.
class SEPTest : public ::testing::Test {
 protected:
  SEPTest() : FMaster(nullptr, &FDOP), FSection(&FMaster, &FDOP) {
    FMaster.SetPageWidth(595.3);
    FMaster.SetPageHeight(841.9);
    FMaster.FMargLeft = FMaster.FMargTop = FMaster.FMargRight = FMaster.FMargBottom = 72;
    FMaster.FMargHeader = 36;
    FMaster.FGutter = 5;
  }
  TQELDOP FDOP;
  TQELSEP FMaster;
  TQELSEP FSection;
};

TEST_F(SEPTest, UnsetValuesComeFromTheMaster) {
  EXPECT_EQ(FSection.GetPageWidth(), 595.3);
  EXPECT_EQ(FSection.GetPageHeight(), 841.9);
  EXPECT_EQ(FSection.GetMargLeft(), 72);
  EXPECT_EQ(FSection.GetMargBottom(), 72);
  EXPECT_EQ(FSection.GetClientWidth(), 595.3 - 144);
  EXPECT_EQ(FSection.GetMargHeader(), 0);  // stored 0 is this section's own
  // -1 is the mark for not set, and it has to be written here because a new section's header
  // margin starts at 0.
  FSection.FMargHeader = -1;
  EXPECT_EQ(FSection.GetMargHeader(), 36);
  FSection.FGutter = -1;
  EXPECT_EQ(FSection.GetGutter(), 5);
  FSection.FPageCode = -1;
  FMaster.FPageCode = 9;
  EXPECT_EQ(FSection.GetPageCode(), 9);

  FSection.SetPageWidth(612);
  EXPECT_EQ(FSection.GetPageWidth(), 612);
  EXPECT_EQ(FMaster.GetPageWidth(), 595.3);
  // The underscore getter returns the stored value, so the height still shows its -1 after the
  // width alone was set.
  EXPECT_EQ(FSection._GetPageHeight(), -1);
  EXPECT_EQ(FSection.GetHeightHeader(), -1 - -1);  // stored values, no inheritance
  FSection.FMargTop = 50;
  FSection.FMargHeader = 20;
  EXPECT_EQ(FSection.GetHeightHeader(), 30);
}

TEST_F(SEPTest, WebLayoutUsesTheDocumentSizeAndTheWebMargin) {
  FDOP.FWebLayout = true;
  FDOP.FScreenWidth = 800;
  FDOP.FWebHeight = 600;
  for (const TQELSEP* s : {&FMaster, &FSection}) {
    EXPECT_EQ(s->GetPageWidth(), 800);
    EXPECT_EQ(s->GetPageHeight(), 600);
    EXPECT_EQ(s->GetMargLeft(), 18);
    EXPECT_EQ(s->GetMargTop(), 18);
    EXPECT_EQ(s->GetMargRight(), 18);
    EXPECT_EQ(s->GetMargBottom(), 18);
  }
  // The web margin is a field of the section: 800 - 2 * 10 = 780.
  FSection.FMargWeb = 10;
  EXPECT_EQ(FSection.GetClientWidth(), 780);
}

TEST_F(SEPTest, CheckValuesClamps) {
  struct Case {
    double width, height, left, right, top, header;
    double eWidth, eHeight, eLeft, eRight, eTop, eHeader;
  };
  const double nan = std::nan("");
  // Page sizes are raised to at least 100, the width is capped at 300000, and margins end between
  // 0 and half the page. NaN goes to the lower bound. The size has to be clamped first: in the
  // first row width 50 becomes 100, and left 400 is then cut to 100 / 2 = 50, not to 25.
  const Case cases[] = {
      {50, 842, 400, 10, 10, -1, 100, 842, 50, 10, 10, 0},
      {595, 842, 400, -3, 500, 900, 595, 842, 297.5, 0, 421, 421},
      {400000, nan, 10, 10, 10, 10, 300000, 100, 10, 10, 10, 10},
      {-1, -1, -1, -1, -1, -1, 100, 100, 0, 0, 0, 0},
      {600, 800, nan, 1e300, 0, 0, 600, 800, 0, 300, 0, 0},
  };
  for (const Case& c : cases) {
    TQELSEP s(&FMaster, &FDOP);
    s.FPageWidth = c.width;
    s.FPageHeight = c.height;
    s.FMargLeft = c.left;
    s.FMargRight = c.right;
    s.FMargTop = c.top;
    s.FMargHeader = c.header;
    s.CheckValues();
    EXPECT_EQ(s.FPageWidth, c.eWidth);
    EXPECT_EQ(s.FPageHeight, c.eHeight);
    EXPECT_EQ(s.FMargLeft, c.eLeft);
    EXPECT_EQ(s.FMargRight, c.eRight);
    EXPECT_EQ(s.FMargTop, c.eTop);
    EXPECT_EQ(s.FMargHeader, c.eHeader);
    EXPECT_GE(s.FMargBottom, 0);
    EXPECT_GE(s.FMargFooter, 0);
  }
}

TEST_F(SEPTest, ColumnsAreSpreadOverTheClientWidth) {
  FSection.SetPageWidth(612);  // client 612 - 144 = 468
  // One column is the plain layout and is stored as an empty list.
  FSection.AddCols(1, 36);
  EXPECT_EQ(FSection.FCols->Count(), 0);
  // The two gaps come off first: (468 - 2 * 36) / 3 = 132, and the columns start 132 + 36 = 168
  // apart. The last column keeps a space of 36 too.
  FSection.AddCols(3, 36);
  ASSERT_EQ(FSection.FCols->Count(), 3);
  const double offsets[] = {0, 168, 336};
  for (int32_t i = 0; i < 3; ++i) {
    EXPECT_EQ(FSection.FCols->GetItems(i)->FWidth, 132);
    EXPECT_EQ(FSection.FCols->GetItems(i)->FSpace, 36);
    EXPECT_EQ(FSection.FCols->GetItems(i)->FXOffs, offsets[i]);
  }
  EXPECT_EQ(FSection.FCols->AverageColSpace(), 36);
  FSection.ClearCols();
  EXPECT_EQ(FSection.FCols->AverageColSpace(), 0);

  EXPECT_THROW(FSection.AddCols(int32_t(QELLimit(TQELLimit::SectionColumns)) + 1, 0), EQELLimitError);
  // A negative count is accepted and gives no columns, while a count above the limit throws.
  FSection.AddCols(-5, 10);
  EXPECT_EQ(FSection.FCols->Count(), 0);
}

TEST(SEPCols, UnequalColumnsGetRunningOffsets) {
  TQELSEPCols cols;
  cols.Add(100, 10);
  cols.Add(200, 20);
  cols.Add(50, 0);
  EXPECT_EQ(cols.GetItems(0)->FXOffs, 0);
  EXPECT_EQ(cols.GetItems(1)->FXOffs, 110);  // after the first column and its space
  EXPECT_EQ(cols.GetItems(2)->FXOffs, 330);
  // (10 + 20 + 0) / 3 = 10, so the last column's space counts as well.
  EXPECT_EQ(cols.AverageColSpace(), 10);

  TQELSEPCols copy;
  copy.Assign(&cols);
  EXPECT_TRUE(copy.Equal(&cols));
  EXPECT_EQ(copy.GetItems(2)->FXOffs, 330);
  copy.GetItems(1)->FSpace = 21;
  EXPECT_FALSE(copy.Equal(&cols));
  copy.GetItems(1)->FSpace = 20;
  copy.GetItems(1)->FXOffs = 999;  // offsets are not compared
  EXPECT_TRUE(copy.Equal(&cols));
}

TEST_F(SEPTest, AssignCloneEqualAndLandscape) {
  FSection.SetPageWidth(595);
  FSection.SetPageHeight(842);
  FSection.FGutter = 18;
  FSection.FTitlePg = true;
  FSection.FMargFooter = 30;
  FSection.AddCols(2, 10);
  TQELSEP copy(&FMaster, nullptr);
  copy.FGutter = 4;
  copy.Assign(&FSection);
  EXPECT_EQ(copy.FGutter, 4);  // not copied
  EXPECT_FALSE(copy.FTitlePg);
  EXPECT_EQ(copy.FMargFooter, 30);
  EXPECT_EQ(copy.FDOP, &FDOP);
  EXPECT_EQ(copy.FCols->Count(), 2);
  EXPECT_FALSE(copy.Equal(&FSection));  // the gutters differ
  copy.FGutter = 18;
  // FTitlePg still differs here: Equal looks at the gutter but not at the title page flag.
  EXPECT_TRUE(copy.Equal(&FSection));

  auto clone = FSection.Clone();
  EXPECT_EQ(clone->FMasterSEP, &FMaster);
  EXPECT_EQ(clone->FGutter, 0);
  clone->FGutter = 18;
  EXPECT_TRUE(clone->Equal(&FSection));

  EXPECT_FALSE(FSection.GetLandscape());
  FSection.SetLandscape(true);
  EXPECT_EQ(FSection._GetPageWidth(), 842);
  EXPECT_EQ(FSection._GetPageHeight(), 595);
  // Asking for the orientation the page already has must not swap the sides again.
  FSection.SetLandscape(true);
  EXPECT_EQ(FSection._GetPageWidth(), 842);
  EXPECT_TRUE(FSection.GetLandscape());
  FSection.SetLandscape(false);
  EXPECT_EQ(FSection._GetPageWidth(), 595);

  FSection.ZeroMargs();
  EXPECT_EQ(FSection.GetMargLeft(), 0);
  // ZeroMargs stored real zeros, which hide the master. Clear goes back to unset, so the left
  // margin reads 72 again.
  FSection.Clear();
  EXPECT_EQ(FSection.FCols->Count(), 0);
  EXPECT_EQ(FSection.GetMargLeft(), 72);
  EXPECT_EQ(FSection.FMargFooter, 30);  // kept
}

}  // namespace
