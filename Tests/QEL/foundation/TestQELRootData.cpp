/*
 * Checks how layers of formatting resolve into one record, for text runs and for paragraphs.
 * SetupFontData fills the font record from the master character record, an optional paragraph
 * style, the character style and the run's own set. TQELParaData takes two steps in order: Reset
 * loads the master record, then Apply lays a set over it.
 */
#include "QEL/foundation/QELRootData.h"

#include <gtest/gtest.h>

#include "QEL/foundation/QELCharRun.h"
#include "QEL/foundation/QELTabsBorders.h"
#include "QEL/foundation/RootDataFixture.h"

namespace {

class FontDataTest : public ::testing::Test {
 protected:
  // Must stay before Runs, which takes the address of its root: members are built in this order
  // and destroyed in reverse.
  TTestRoot Doc;
  TQELCharRuns Runs{&Doc.Root};

  TQELFontDataDoc Resolve(TQELCharRun* ACR, const TQELPAPX* APAPX = nullptr)
  {
    TQELFontDataDoc fd;
    ACR->SetupFontData(&fd, nullptr, APAPX);
    return fd;
  }
};

TEST_F(FontDataTest, PlainRunTakesTheMasterRecord)
{
  TQELFontDataDoc fd = Resolve(Runs.Add());
  EXPECT_EQ(fd.FName, Doc.Styles.FMasterCHP->FFontName);
  EXPECT_DOUBLE_EQ(fd.FSize, Doc.Styles.FMasterCHP->FSize);
  EXPECT_EQ(fd.FHighlightColor, 0xFF000000u);
  EXPECT_EQ(fd.GetVisibleColor(), 0u);
}

TEST_F(FontDataTest, SubAndSuperscriptScaleOnce)
{
  struct Case {
    const char* Name;
    TQELChpSubSuperscript Own;      // set on the run
    TQELChpSubSuperscript ByStyle;  // set by its character style
    bool OwnBold;
    double Size, Offs;
  };
  // Size 10 becomes 8, with an offset of 2 for subscript and -3 for superscript. In the last row a
  // style and the run's own bold both apply; scaling once per layer would give 6.4.
  const Case cases[] = {
      {"subscript", zocssSubscript, zocssNone, false, 8.0, 2.0},
      {"superscript", zocssSuperscript, zocssNone, false, 8.0, -3.0},
      {"superscript from the style", zocssNone, zocssSuperscript, true, 8.0, -3.0},
  };
  TQELCharStyle* sup = Doc.Styles.AddChar(u"Sup");
  sup->FCHPX->SetSubSuperscript(zocssSuperscript);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TQELCharRun* r = Runs.Add();
    TQELCHPX* x = r->AddCHPX();
    x->SetSize(10);
    if (c.Own != zocssNone) x->SetSubSuperscript(c.Own);
    if (c.ByStyle != zocssNone) x->SetStyle(sup);
    if (c.OwnBold) x->SetBold(true);
    TQELFontDataDoc fd = Resolve(r);
    EXPECT_DOUBLE_EQ(fd.FSize, c.Size);
    EXPECT_DOUBLE_EQ(fd.FSubSuperOffs, c.Offs);
  }
}

TEST_F(FontDataTest, LayersOverrideInOrder)
{
  TQELParaStyle* ps = Doc.Styles.AddPara(u"Heading");
  ps->FCHPX->SetBold(true);
  ps->FCHPX->SetSize(20);
  TQELPAPX papx(Doc.Styles.FMasterPAP.get());
  papx.SetStyle(ps);
  TQELCharRun* r = Runs.Add();
  r->AddCHPX()->SetSize(11);
  r->GetCHPX()->SetEastAsia(u"MS Mincho");
  TQELFontDataDoc fd = Resolve(r, &papx);
  // Bold survives from the paragraph style because the run does not set it, while the run's size
  // 11 replaces the style's 20.
  EXPECT_TRUE(fd.FBold);
  EXPECT_DOUBLE_EQ(fd.FSize, 11);
  EXPECT_EQ(fd.FName, Doc.Styles.FMasterCHP->FFontName);  // East Asian name ignored
  EXPECT_EQ(G_FontDataLineNum().FName, u"Helvetica");
  EXPECT_DOUBLE_EQ(G_FontDataLineNum().FSize, 8.0);
}

TEST(ParaData, ResolvesColourAndBorders)
{
  TTestRoot doc;
  TQELParaData pd;
  pd.Reset(doc.Styles.FMasterPAP.get());
  TQELPAPX papx(doc.Styles.FMasterPAP.get());
  papx.SetIndentLeft(36);
  TQELDocPropBorder* left = papx.AddBorderLeft();
  left->FWidth = 0.5;
  left->_FSpace = 4;
  pd.Apply(&papx);
  EXPECT_EQ(pd.FColor, 0xFFFFFFu);
  EXPECT_DOUBLE_EQ(pd.FIndentLeft, 36);
  EXPECT_TRUE(pd.HasBorders());
  // Width 0.5 plus space 4 gives 4.5. There is no right border, so the horizontal total is the
  // same.
  EXPECT_DOUBLE_EQ(pd.MargLeft(), 4.5);
  EXPECT_DOUBLE_EQ(pd.MargHoriz(), 4.5);
}

}  // namespace
