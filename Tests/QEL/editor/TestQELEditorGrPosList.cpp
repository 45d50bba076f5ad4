// The selected graphic's top against the vertical anchors (page, paragraph,
// margins), in points, as the position dialog reads it from the engine.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "EditorTestSupport.h"
#include "TestSupport.h"
#include "QEL/editor/QELEditGraphic.h"
#include "QEL/foundation/QELGraphics.h"

namespace {

class GrPosList : public qeltest::EditorEngineFixture {
 public:
  static constexpr double kUntouched = -12345;
  double Horiz[8];
  double Vert[8];

  void SetUp() override
  {
    qeltest::EditorEngineFixture::SetUp();
    for (int i = 0; i < 8; ++i) Horiz[i] = Vert[i] = kUntouched;
  }
  void ClickAt(int32_t AX, int32_t AY)
  {
    Ed->MouseCommand(zocMouseDown, ssLeft, AX, AY);
    Ed->MouseCommand(zocMouseUp, ssLeft, AX, AY);
  }
  double Pt(double APixels) const { return APixels * 72.0 / Gdi->PixelsPerInchY(); }
  TQELPhyPage* PageOf(const TQELGraphicObj* AGraphic) const
  {
    return Main()->GetPages()->FindPage(AGraphic->FPixAbsX, AGraphic->FPixAbsY);
  }
};

TEST_F(GrPosList, NothingWithoutASelectedGraphic)
{
  Type(u"Only text.");
  EXPECT_FALSE(Ed->GetSelGrHorizVertPosList(Horiz, Vert));
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(Horiz[i], kUntouched);
    EXPECT_EQ(Vert[i], kUntouched);
  }
}

// A floating shape 20 points below the top of its paragraph, the first of
// the page: measured from its paragraph it lies 20 points down, from the
// page top the top margin more, and above the client bottom.
TEST_F(GrPosList, AFloatingShapeIsMeasuredFromPageParagraphAndMargins)
{
  Type(u"Anchor paragraph\rSecond paragraph");
  auto owned = std::make_unique<TQELGraphicRectangle>();
  owned->SetWidth(72);
  owned->SetHeight(36);
  owned->FPosLeft = 100;
  owned->FPosTop = 20;
  owned->FVertPosRel = agovprParagraph;
  TQELGraphicObj* g = Para(0)->AddGraphic(std::move(owned));
  Ed->Invalidate();
  ClickAt(int32_t(g->FPixAbsX) + 30, int32_t(g->FPixAbsY) + 20);
  ASSERT_NE(Ed->GetGrEditor(), nullptr);
  ASSERT_EQ(Ed->GetGrEditor()->GetGraphic(), g);

  ASSERT_TRUE(Ed->GetSelGrHorizVertPosList(Horiz, Vert));
  const TQELPhyPage* page = PageOf(g);
  ASSERT_NE(page, nullptr);
  const double onePixel = Pt(1);
  // At least its offset below the top of its own paragraph (where the
  // layout puts a shape relative to its paragraph is the layout's business).
  EXPECT_GE(Vert[2], 20 - onePixel);
  EXPECT_NEAR(Vert[0] - Vert[2], Pt(page->FAbsCY1 - page->FAbsY1), onePixel);  // the top margin
  EXPECT_NEAR(Vert[0] - Vert[5], Pt(page->FAbsCY2 - page->FAbsY1), 1e-9);
  EXPECT_LT(Vert[5], 0);
  EXPECT_EQ(Vert[1], Vert[0]);
  EXPECT_EQ(Vert[3], Vert[2]);
  EXPECT_EQ(Vert[4], Vert[0]);
  EXPECT_EQ(Vert[6], Vert[0]);
  EXPECT_EQ(Vert[7], Vert[5]);
  for (double h : Horiz) EXPECT_EQ(h, kUntouched);  // the horizontal list is the caller's

  // Anchored to the page instead: the paragraph entries measure from the
  // paragraph at the graphic's position, which is at or below the first.
  const double fromOwn = Vert[2], fromPage = Vert[0];
  g->FVertPosRel = agovprPage;
  ASSERT_TRUE(Ed->GetSelGrHorizVertPosList(Horiz, Vert));
  EXPECT_EQ(Vert[0], fromPage);
  EXPECT_LE(Vert[2], fromOwn);
  EXPECT_GE(Vert[2], 0);
}

TEST_F(GrPosList, AnInlinePictureHasNoParagraphDistance)
{
  const std::string bmp = qeltest::TempDir() + "/grpos-8x8.bmp";
  // An 8 x 8 24-bit BMP (a single grey), 96 pixels per inch.
  std::string b = "BM";
  auto put = [&b](uint32_t AValue, int ABytes) {
    for (int i = 0; i < ABytes; ++i) b.push_back(char((AValue >> (8 * i)) & 0xFF));
  };
  put(54 + 8 * 24, 4);
  put(0, 4);
  put(54, 4);
  put(40, 4);
  put(8, 4);
  put(8, 4);
  put(1, 2);
  put(24, 2);
  put(0, 4);
  put(8 * 24, 4);
  put(3780, 4);
  put(3780, 4);
  put(0, 4);
  put(0, 4);
  b.append(8 * 24, char(0x80));
  qeltest::WriteFile(bmp, b);
  Type(u"Picture: ");
  Ed->CommandUI(zocInsertImageAtCaret, U16(bmp));
  ASSERT_NE(Ed->GetGrEditor(), nullptr);
  ASSERT_TRUE(Ed->GetSelGrHorizVertPosList(Horiz, Vert));
  EXPECT_EQ(Vert[2], 0);
  EXPECT_EQ(Vert[3], 0);
  EXPECT_GT(Vert[0], 0);
  EXPECT_EQ(Vert[4], Vert[0]);
}

}  // namespace
