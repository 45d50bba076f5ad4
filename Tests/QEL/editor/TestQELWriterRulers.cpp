// The rulers of the word-processor control: what they show of the page,
// the caret's paragraph and its table, and what synthetic drags on them
// change in the saved DOCX (judged by xmllint; table grid columns by
// LibreOffice's reading of the file).
#include "QEL/editor/QELWriterVcl.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "OracleSupport.h"
#include "Platform/Ruler.h"
#include "QEL/document/QELLogPhyPosition.h"
#include "QEL/foundation/QELPAP.h"
#include "QEL/foundation/QELSEP.h"
#include "QEL/foundation/QELTabsBorders.h"
#include "TestQELWriterSupport.h"
#include "TestSupport.h"

namespace {

using qelwritertest::DocxXPath;
using qelwritertest::L;

// One ruler pixel in points at 96 pixels per inch.
constexpr double kRulersPtPerPx = 72.0 / 96.0;

// Converts points to the text of a whole number of twips, twenty to the point, so it can be
// compared directly with the attribute strings read back from the saved DOCX. For example, a
// 48-pixel drag is 48 * 0.75 = 36 points and gives "720".
std::string Twips(double APoints) { return std::to_string(int64_t(std::nearbyint(APoints * 20))); }

// Gives the ruler tests their shared steps: the control's two rulers, a synthetic drag, and two
// ways to judge the outcome. Papx reads the live paragraph properties, while Attr reads what was
// written to the saved file.
class WriterRulers : public qelwritertest::WriterFixture {
 protected:
  TRuler* H() const { return W->GetHorizRule(); }
  TRuler* V() const { return W->GetVertRuler(); }
  // Sends the whole gesture as press, a move to the halfway point, a move to the end, and release,
  // all in the ruler's own pixels. Equal start and end points make a press and release without
  // travel, which the indent tests use to check that nothing shifts.
  void DragRuler(TRuler* ARuler, int32_t AX1, int32_t AY1, int32_t AX2, int32_t AY2)
  {
    ARuler->HandleMouseDown(TQELLinuxMouseButton::Left, 0, AX1, AY1);
    ARuler->HandleMouseMove(0, (AX1 + AX2) / 2, (AY1 + AY2) / 2);
    ARuler->HandleMouseMove(0, AX2, AY2);
    ARuler->HandleMouseUp(TQELLinuxMouseButton::Left, 0, AX2, AY2);
  }
  // An attribute of the first element found by APath in document.xml.
  std::string Attr(const std::string& ADocx, const std::string& APath, const std::string& AAttr)
  {
    std::string out;
    // The parentheses around the path make [1] choose the first match in the whole document, not
    // the first under each parent. Matching on local-name() avoids namespace prefixes. In XPath,
    // string() of no match is empty, so a missing attribute shows up as an empty result in the
    // caller's comparison.
    EXPECT_TRUE(DocxXPath(ADocx, "word/document.xml", "string((" + APath + ")[1]/@*[local-name()='" + AAttr + "'])", out));
    return out;
  }
  const TQELPAPX* Papx(int32_t AIndex) const { return Para(AIndex)->GetPAPX(); }
};

TEST_F(WriterRulers, ShowThePageAroundTheCaret)
{
  const TQELSEP* sep = Main()->GetSEP();
  // The section stores points and the ruler holds centimetres, hence / 72 * 2.54: a margin of 72
  // points must read 2.54.
  EXPECT_NEAR(H()->GetPageWidth(), sep->GetPageWidth() / 72 * 2.54, 1e-9);
  EXPECT_NEAR(H()->GetLeftMargin(), sep->GetMargLeft() / 72 * 2.54, 1e-9);
  EXPECT_NEAR(V()->GetTopMargin(), sep->GetMargTop() / 72 * 2.54, 1e-9);
  EXPECT_TRUE(H()->HasOption(roScaleRelativeToMargin));
  EXPECT_EQ(V()->GetRulerType(), rtVertical);
  EXPECT_EQ(V()->GetMarginSettings().DragCursor, crSizeNS);
  // The page's left edge on the horizontal ruler is the view's page edge
  // plus the gutter.
  TQELPhyPage* page = Main()->GetPages()->GetItems(0);
  EXPECT_EQ(H()->GetInset(), int32_t(std::nearbyint(page->FAbsX1)) + W->GetLeftGutterSz());
  EXPECT_EQ(V()->GetInset(), int32_t(std::nearbyint(page->FAbsY1)));
  EXPECT_EQ(H()->GetUnitsDisplay(), ruCentimeters);
  W->GetSysOptions()->SetUnits(asoduInches);
  // The new unit is set on the options object first; the rulers are checked only after this call
  // has applied it to both.
  W->UpdateOptions();
  EXPECT_EQ(H()->GetUnitsDisplay(), ruInches);
  EXPECT_EQ(V()->GetUnitsDisplay(), ruInches);
}

// Left, Hanging and FirstLine are in points. The expected ruler values follow from them:
// RulerFirst is Left - Hanging + FirstLine, and RulerLeft is measured from the first-line marker,
// not from the margin. With 36, 18 and 0 the first line starts at 18 points, 0.635 cm, and the
// left marker sits another 0.635 cm along. With only a first-line indent of 18, RulerLeft is
// therefore negative.
struct IndentExample {
  const char* Name;
  double Left, Hanging, FirstLine;
  double RulerFirst, RulerLeft;  // centimetres
};

class WriterRulerIndents : public WriterRulers, public ::testing::WithParamInterface<IndentExample> {};

TEST_P(WriterRulerIndents, MarkersShowTheIndentsAndAnUnchangedReleaseKeepsThem)
{
  const IndentExample& c = GetParam();
  Type(u"text");
  W->GetEditor()->CommandUI(zocFormatParaIndentLeft, c.Left);
  W->GetEditor()->CommandUI(zocFormatParaIndentHanging, c.Hanging);
  W->GetEditor()->CommandUI(zocFormatParaIndentFirstLine, c.FirstLine);
  // A right indent that no marker expectation mentions, set so that the release below must also
  // leave it alone.
  W->GetEditor()->CommandUI(zocFormatParaIndentRight, 9.0);
  W->SetupRuler();
  EXPECT_NEAR(H()->GetFirstIndent(), c.RulerFirst, 1e-9);
  EXPECT_NEAR(H()->GetLeftIndent(), c.RulerLeft, 1e-9);
  // The hanging marker a hanging indent's width right of the first-line one.
  if (c.Hanging != 0) {
    // An 18-point hanging indent is 18 / 0.75 = 24 pixels at 96 pixels per inch; the examples use
    // no other nonzero hanging value, so a new one would need this number derived.
    EXPECT_EQ(H()->IndentPixel(kIndentLeft) - H()->IndentPixel(kIndentFirst), 24);
  }

  const int32_t x = H()->IndentPixel(kIndentLeft);
  // Press and release on the same pixel. The stored indents must come back to within 1e-9 points,
  // so a value rounded to whole pixels on the way would fail unless it happened to fall on one.
  DragRuler(H(), x, 16, x, 16);
  EXPECT_NEAR(Papx(0)->GetIndentLeft(), c.Left, 1e-9);
  EXPECT_NEAR(Papx(0)->GetIndentHanging(), c.Hanging, 1e-9);
  EXPECT_NEAR(Papx(0)->GetIndentFirstLine(), c.FirstLine, 1e-9);
  EXPECT_NEAR(Papx(0)->GetIndentRight(), 9.0, 1e-9);
}

// GoogleTest builds the test names from Name, so each must be unique in its suite and contain only
// letters and digits.
INSTANTIATE_TEST_SUITE_P(Examples, WriterRulerIndents,
                         ::testing::Values(IndentExample{"LeftAndHanging", 36, 18, 0, 0.635, 0.635},
                                           IndentExample{"FirstLineOnly", 0, 0, 18, 0.635, -0.635},
                                           IndentExample{"LeftOnly", 36, 0, 0, 1.27, 0},
                                           IndentExample{"NoIndent", 0, 0, 0, 0, 0}),
                         [](const ::testing::TestParamInfo<IndentExample>& AInfo) {
                           return std::string(AInfo.param.Name);
                         });

TEST_F(WriterRulers, IndentMarkersFollowTheCaretMovedByKeys)
{
  Type(u"a");
  Key(qelwritertest::kVkReturn, false, false, u'\r');
  Type(u"b");
  W->GetEditor()->CommandUI(zocFormatParaIndentLeft, 36.0);
  // SetupRuler is deliberately not called in this test: the markers must follow the command, and
  // then the caret key, by the control's own updating.
  EXPECT_NEAR(H()->GetFirstIndent(), 1.27, 1e-9);
  Key(0x26);  // up into the first paragraph
  // Confirms that the key really moved the caret to the first paragraph; otherwise the marker
  // check after it would say nothing about following the caret.
  ASSERT_EQ(W->GetEditor()->GetFocusDoc()->GetCaretPos()->FPara, Para(0));
  EXPECT_NEAR(H()->GetFirstIndent(), 0, 1e-9);
}

// Across is the y at which the marker is grabbed and Delta the horizontal travel, both in pixels.
// Attr names the w:ind attribute to read, and Points is the value expected there before conversion
// to twips.
struct IndentDrag {
  const char* Name;
  int32_t Marker, Across, Delta;
  const char* Attr;
  double Points;
};

class WriterRulerIndentDrags : public WriterRulers, public ::testing::WithParamInterface<IndentDrag> {};

TEST_P(WriterRulerIndentDrags, ChangeWInd)
{
  const IndentDrag& c = GetParam();
  Type(u"indented");
  W->SetupRuler();
  const int32_t x = H()->IndentPixel(c.Marker);
  DragRuler(H(), x, c.Across, x + c.Delta, c.Across);
  const std::string docx = SaveDocx();
  EXPECT_EQ(Attr(docx, "//" + L("body") + "/" + L("p") + "/" + L("pPr") + "/" + L("ind"), c.Attr), Twips(c.Points));
}

// Each drag starts from a paragraph without indents, so the distance alone gives the result. The
// two Hanging rows repeat one drag to check both attributes: left and hanging each become 36
// points, which keeps the first line where it was. The right marker moves by -32 pixels, and going
// left enlarges that indent to 24 points, "480".
INSTANTIATE_TEST_SUITE_P(Drags, WriterRulerIndentDrags,
                         ::testing::Values(IndentDrag{"FirstLine", kIndentFirst, 3, 48, "firstLine", 48 * kRulersPtPerPx},
                                           IndentDrag{"Hanging", kIndentLeft, 16, 48, "hanging", 48 * kRulersPtPerPx},
                                           IndentDrag{"HangingMovesLeft", kIndentLeft, 16, 48, "left", 48 * kRulersPtPerPx},
                                           IndentDrag{"Box", kIndentBoth, 22, 40, "left", 40 * kRulersPtPerPx},
                                           IndentDrag{"Right", kIndentRight, 16, -32, "right", 32 * kRulersPtPerPx}),
                         [](const ::testing::TestParamInfo<IndentDrag>& AInfo) {
                           return std::string(AInfo.param.Name);
                         });

TEST_F(WriterRulers, MarginGripsChangeWPgMarWithoutUndo)
{
  Type(u"margins");
  const TQELSEP* sep = Main()->GetSEP();
  // Copies taken before any drag, since the expected values below are the old margins plus the
  // distance dragged.
  const double left = sep->GetMargLeft(), right = sep->GetMargRight(), top = sep->GetMargTop();
  // Empties the undo list after typing, so that the later Empty() check speaks only of the margin
  // drags.
  W->GetEditor()->GetUndo()->Clear();
  int32_t x = H()->MarginPixel(kMarginLeading);
  DragRuler(H(), x, 11, x + 48, 11);
  x = H()->MarginPixel(kMarginTrailing);
  // Dragging the trailing grip 24 pixels to the left widens the right margin by 18 points, so the
  // expected value adds the distance although the travel is negative.
  DragRuler(H(), x, 11, x - 24, 11);
  const int32_t y = V()->MarginPixel(kMarginLeading);
  DragRuler(V(), 11, y, 11, y + 32);
  EXPECT_TRUE(W->GetEditor()->GetUndo()->Empty());
  const std::string docx = SaveDocx();
  const std::string pgMar = "//" + L("body") + "/" + L("sectPr") + "/" + L("pgMar");
  EXPECT_EQ(Attr(docx, pgMar, "left"), Twips(left + 48 * kRulersPtPerPx));
  EXPECT_EQ(Attr(docx, pgMar, "right"), Twips(right + 24 * kRulersPtPerPx));
  EXPECT_EQ(Attr(docx, pgMar, "top"), Twips(top + 32 * kRulersPtPerPx));
}

TEST_F(WriterRulers, ANewAndAMovedTabChangeWTabs)
{
  Type(u"a\tb\tc");
  W->SetupRuler();
  // A click on the scale makes a tab stop of the paragraph at once.
  const int32_t x1 = H()->ScaleToPixel(3.0);
  H()->HandleMouseDown(TQELLinuxMouseButton::Left, 0, x1, 20);
  // Checked between press and release, because the tab stop must already exist on the press.
  ASSERT_NE(Papx(0)->GetTabStops(), nullptr);
  ASSERT_EQ(Papx(0)->GetTabStops()->Count(), 1);
  // The position is worked back from the whole pixel that was clicked. 3.0 cm is about 113.4
  // pixels, so comparing with 3.0 itself would miss the 1e-9 tolerance.
  const double tab1 = H()->PixelToScale(x1) / 2.54 * 72;
  EXPECT_NEAR(Papx(0)->GetTabStops()->GetItems(0)->FPosition, tab1, 1e-9);
  H()->HandleMouseUp(TQELLinuxMouseButton::Left, 0, x1, 20);
  // A second tab further right, then moved 24 pixels right.
  const int32_t x2 = H()->ScaleToPixel(6.0);
  H()->HandleMouseDown(TQELLinuxMouseButton::Left, 0, x2, 20);
  H()->HandleMouseUp(TQELLinuxMouseButton::Left, 0, x2, 20);
  const double tab2 = H()->PixelToScale(x2) / 2.54 * 72;
  // Tab indexes count from zero, so this is the second tab. Its pixel is asked of the ruler again,
  // so that the drag grabs the marker where it now stands.
  const int32_t at = H()->TabPixel(1);
  DragRuler(H(), at, 20, at + 24, 20);
  const std::string docx = SaveDocx();
  const std::string tabs = "//" + L("body") + "/" + L("p") + "/" + L("pPr") + "/" + L("tabs") + "/" + L("tab");
  std::string count;
  ASSERT_TRUE(DocxXPath(docx, "word/document.xml", "count(" + tabs + ")", count));
  EXPECT_EQ(count, "2");
  EXPECT_EQ(Attr(docx, tabs, "pos"), Twips(tab1));
  // The inner parentheses make [2] count over all matched tabs in document order. The 24-pixel
  // move adds 18 points, or 360 twips, to the position.
  EXPECT_EQ(Attr(docx, "(" + tabs + ")[2]", "pos"), Twips(tab2 + 24 * kRulersPtPerPx));
  EXPECT_EQ(Attr(docx, tabs, "val"), "left");
}

TEST_F(WriterRulers, ATabDraggedOffTheRulerIsRemoved)
{
  Type(u"x");
  W->SetupRuler();
  const int32_t x = H()->ScaleToPixel(4.0);
  H()->HandleMouseDown(TQELLinuxMouseButton::Left, 0, x, 20);
  H()->HandleMouseUp(TQELLinuxMouseButton::Left, 0, x, 20);
  ASSERT_EQ(Papx(0)->GetTabStops()->Count(), 1);
  const int32_t at = H()->TabPixel(0);
  // The x stays the same and only y leaves the ruler, so the removal cannot come from sideways
  // movement.
  DragRuler(H(), at, 20, at, 80);
  // Removing the last tab leaves an empty list in the paragraph's properties, not a null one.
  ASSERT_NE(Papx(0)->GetTabStops(), nullptr);
  EXPECT_EQ(Papx(0)->GetTabStops()->Count(), 0);
}

TEST_F(WriterRulers, ATableColumnDragChangesThatColumnOnly)
{
  W->GetEditor()->CommandUI(zocInsertTableAtCaret, 3, 2);
  ASSERT_TRUE(H()->GetTableEditor().Active);
  ASSERT_TRUE(V()->GetTableEditor().Active);
  ASSERT_EQ(H()->GetTableEditor().CellCount(), 3);
  ASSERT_EQ(V()->GetTableEditor().RowCount(), 2);
  // Widths in centimetres, copied before the drag because the ruler's table data is reloaded after
  // it.
  const double w0 = H()->GetTableEditor().Cells(0).CellWidth, w1 = H()->GetTableEditor().Cells(1).CellWidth;
  const double w2 = H()->GetTableEditor().Cells(2).CellWidth;
  W->SetupRuler();
  const int32_t edge = H()->TableEdgePixel(0);
  DragRuler(H(), edge, 12, edge + 40, 12);
  // The old width converted to points plus the 40 pixels dragged, which are 30 points. The ruler
  // check converts it back to centimetres and the file check to twips.
  const double want0 = w0 / 2.54 * 72 + 40 * kRulersPtPerPx;
  // The ruler was reloaded from the table after the release.
  EXPECT_NEAR(H()->GetTableEditor().Cells(0).CellWidth, want0 / 72 * 2.54, 1e-6);
  EXPECT_NEAR(H()->GetTableEditor().Cells(1).CellWidth, w1, 1e-6);
  EXPECT_NEAR(H()->GetTableEditor().Cells(2).CellWidth, w2, 1e-6);

  const std::string docx = SaveDocx("table.docx");
  const std::string tcW = "//" + L("tbl") + "/" + L("tr") + "[1]/" + L("tc");
  EXPECT_EQ(Attr(docx, tcW + "[1]/" + L("tcPr") + "/" + L("tcW"), "w"), Twips(want0));
  EXPECT_EQ(Attr(docx, tcW + "[2]/" + L("tcPr") + "/" + L("tcW"), "w"), Twips(w1 / 2.54 * 72));

  // LibreOffice reads the cells and writes grid columns from them (scaled
  // to the text width when the table is wider): their proportions are ours.
  const auto lo = qeltest::LibreOfficeConvert({docx}, "docx:MS Word 2007 XML");
  ASSERT_EQ(lo.size(), 1u);
  ASSERT_TRUE(lo[0].Ok()) << lo[0].Error;
  double grid[3] = {0, 0, 0};
  for (int i = 0; i < 3; ++i) {
    std::string out;
    ASSERT_TRUE(DocxXPath(lo[0].Output, "word/document.xml",
                          "string((//" + L("tblGrid") + "/" + L("gridCol") + ")[" + std::to_string(i + 1) +
                              "]/@*[local-name()='w'])",
                          out));
    // std::stod throws on an empty string, so a missing grid column must stop the test here.
    ASSERT_FALSE(out.empty());
    grid[i] = std::stod(out);
  }
  // A ratio is compared because scaling all columns by one factor cancels out, while absolute
  // widths would differ.
  EXPECT_NEAR(grid[0] / grid[1], want0 / (w1 / 2.54 * 72), 0.005);
  // LibreOffice rounds each scaled column on its own: a few twips apart.
  EXPECT_NEAR(grid[1] / grid[2], 1.0, 0.005);
}

TEST_F(WriterRulers, ADraggedMarkerShowsARedGuideLine)
{
  Type(u"guide");
  W->SetupRuler();
  const int32_t x = H()->MarginPixel(kMarginLeading);
  H()->HandleMouseDown(TQELLinuxMouseButton::Left, 0, x, 11);
  H()->HandleMouseMove(0, x + 30, 11);
  // The guide line is red in the window, at the marker's x, and goes with
  // the release.
  TQELLinuxDC* dc = W->GetCanvas();
  // Counts red pixels in the single column at the dragged marker's x, over 395 rows starting 5
  // below the top gutter. It reads the canvas anew on each call, so the same count serves during
  // the drag and after the release.
  auto redPixels = [&]() {
    int n = 0;
    for (int32_t y = W->GetTopGutterSz() + 5; y < W->GetTopGutterSz() + 400; ++y)
      if (dc->GetPixel(x + 30, y) == 0x0000FF) ++n;  // COLORREF red
    return n;
  };
  // Must run before the release, since the line exists only while the button is held.
  EXPECT_GT(redPixels(), 50);
  H()->HandleMouseUp(TQELLinuxMouseButton::Left, 0, x + 30, 11);
  EXPECT_EQ(redPixels(), 0);
}

}  // namespace
