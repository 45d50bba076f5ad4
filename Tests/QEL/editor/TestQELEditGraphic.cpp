// The default mouse responder and the guide line of border drags.
#include "QEL/editor/QELEditGraphic.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "EditorTestSupport.h"
#include "QEL/document/QELLogPhyPosition.h"
#include "QEL/foundation/QELDOP.h"
#include "QEL/foundation/QELFields.h"

namespace {

// Both axes run through the same inputs, since SetX and SetY must snap and clamp alike. The line
// starts at 200 with limits 100 and 500, and Width is the signed distance from that start, so it
// turns negative when the line is dragged back.
TEST(SizeLine, SnapsBackNearItsStartToTheGridBeyondAndFollowsWithoutSnapping)
{
  // This comes to about 9.449 px. The snap-back distance tested below, 3.543 px, is 0.375 of it
  // and still counts as near.
  const double grid = 7.086614173228346 * 96 / 72;  // 2.5 mm at 96 ppi
  struct Case {
    const char* Name;
    double To;
    bool Snap;
    double Expected;
  };
  const Case cases[] = {
      {"within 3.54 px snaps back", 203.5, true, 200},
      {"exactly 3.543 px snaps back", 200 + 3.543307086614173, true, 200},
      {"beyond: down to the grid", 230, true, std::trunc(230 / grid) * grid},
      {"Alt: follows", 230, false, 230},
      {"clamped to the maximum", 900, false, 500},
      {"clamped to the raised minimum", 10, false, 100 * 1.005},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TQELGrSizeLine line(200, 200, 100, 500);
    line.FSnap = grid;
    line.FSnapEnabled = c.Snap;
    line.SetX(c.To);
    line.SetY(c.To);
    EXPECT_DOUBLE_EQ(line.FX, c.Expected);
    EXPECT_DOUBLE_EQ(line.FY, c.Expected);
    EXPECT_DOUBLE_EQ(line.Width(), c.Expected - 200);
  }
}

TEST(SizeLine, WithoutAGridTheLineIsOnlyClamped)
{
  TQELGrSizeLine line(50, 60, 0, 2147483647.0);
  // 1.5 px from the start would snap back if a grid were set; with FSnap left alone the line stays
  // at 51.5, even though snapping is enabled by default.
  line.SetX(51.5);
  EXPECT_DOUBLE_EQ(line.FX, 51.5);
  EXPECT_EQ(line.FColor, 0xFF0000u);
  EXPECT_TRUE(line.FSnapEnabled);
}

using Responder = qeltest::EditorEngineFixture;

TEST_F(Responder, AMouseUpWithoutAGestureChangesNothing)
{
  TQELDefaultMouseResponder* r = Ed->GetDefMouseResponder();
  EXPECT_FALSE(r->MouseUp(ssLeft, 10, 10));
  EXPECT_EQ(r->GetSelState(), amssNone);
  EXPECT_FALSE(r->MouseCaptured());
}

TEST_F(Responder, CursorsFollowTheHoveredState)
{
  TQELDefaultMouseResponder* r = Ed->GetDefMouseResponder();
  struct Case {
    TQELMouseSelState State;
    int32_t Cursor;
  };
  const Case cases[] = {{amssSizeRow, 15},    {amssSizeColLeft, 14}, {amssSizeColRight, 14}, {amssSelectCol, 1001},
                        {amssSelectTable, 21}, {amssHyperlink, 21},   {amssSizeTable, 22},    {amssInsertGraphic, 3},
                        {amssCtrlClick, 0}};
  for (const Case& c : cases) {
    // The state is set directly, so the cursor choice is tested without any layout or mouse
    // position.
    r->FCursorState = c.State;
    EXPECT_EQ(r->Cursor(), c.Cursor) << int(c.State);
  }
  // With no state, being over text alone decides between cursor 4 and 0.
  r->FCursorState = amssNone;
  r->FIsOverText = true;
  EXPECT_EQ(r->Cursor(), 4);
  r->FIsOverText = false;
  EXPECT_EQ(r->Cursor(), 0);
}

TEST_F(Responder, AMouseMoveOverTheTextIsAnIBeamAndOutsideNothing)
{
  Type(u"text");
  TQELPhyPage* page = Main()->GetPages()->GetItems(0);
  Ed->MouseCommand(zocMouseMove, 0, int32_t(page->FAbsCX1 + 5), int32_t(page->FAbsCY1 + 5));
  EXPECT_EQ(Ed->GetCursor(), 4);
  // Far below the page's bottom edge, so the hover state must fall back to none.
  Ed->MouseCommand(zocMouseMove, 0, int32_t(page->FAbsCX1 + 5), int32_t(page->FAbsY2 + 500000));
  EXPECT_EQ(Ed->GetDefMouseResponder()->GetCursorState(), amssNone);
}

}  // namespace

namespace {

// A painted link is followed by a click by the document's hyperlink mode:
// 1 always, 0 only with Ctrl, any other mode never; the URL goes to the
// host's hyperlink event only.
TEST_F(Responder, LinksFollowTheHyperlinkMode)
{
  Type(u"see ");
  // The command takes the shown text and the address in one string, parted by character 8.
  Ed->CommandUI(zocInsertHyperlink, std::u16string(u"Example") + char16_t(8) + u"https://example.com/");
  // The hit area looked up below is noted during painting, so the view must be painted after the
  // insertion.
  Ed->Invalidate();
  TQELPhyPage* page = Main()->GetPages()->GetItems(0);
  TQELHitArea* area = page->FHitAreas->Find(ahatHyperlink);
  ASSERT_NE(area, nullptr) << "the painter notes the link";
  // Hit areas are relative to the page's content origin, while mouse commands take view
  // coordinates; the click aims at the middle of the link.
  const int32_t x = int32_t(page->FAbsCX1 + (area->FX1 + area->FX2) / 2);
  const int32_t y = int32_t(page->FAbsCY1 + (area->FY1 + area->FY2) / 2);
  struct Case {
    int Mode;
    uint16_t Shift;
    bool Followed;
  };
  const Case cases[] = {{1, ssLeft, true}, {0, ssLeft, false}, {0, ssLeft | ssCtrl, true}, {2, ssLeft | ssCtrl, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE("mode " + std::to_string(c.Mode) + " shift " + std::to_string(c.Shift));
    Main()->GetDOP()->FHyperlinkMode = TQELDopHLinkSelMode(c.Mode);
    // Starts empty on each pass, so an empty string afterwards means the event did not fire. The
    // handler captures it by reference and is therefore set again each time.
    std::u16string followed;
    Ed->SetHLinkEvent([&](TQELHyperlink* ALink) { followed = ALink->FAddress; });
    Ed->MouseCommand(zocMouseDown, c.Shift, x, y);
    Ed->MouseCommand(zocMouseUp, c.Shift, x, y);
    EXPECT_EQ(followed.empty(), !c.Followed);
    if (c.Followed) {
      EXPECT_EQ(followed, u"https://example.com/");
    }
  }
}

}  // namespace
