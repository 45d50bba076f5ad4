// The ribbon's structure, metrics, layout and hit testing, and how its
// buttons follow actions and react to the mouse. Layout numbers are checked
// against the rules with the ribbon's own text measurements; the font list
// is judged by fontconfig's fc-list.
#include "QEL/editorui/QELRibbon.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "Platform/Actions.h"
#include "Platform/Linux/Forms_Linux.h"
#include "Platform/Linux/Menus_Linux.h"
#include "Platform/StringList.h"
#include "Platform/Strings.h"
#include "TestSupport.h"

namespace {

// Holds a ribbon with two tabs and one group on the selected page, and measures text with the
// ribbon's own canvas so that expected widths hold for whatever font is in use. Rectangles are
// valid only after Layout, so a test adds and styles its buttons first, then calls Layout, then
// reads FRect or sends mouse positions.
class RibbonLayout : public ::testing::Test {
 protected:
  std::unique_ptr<TQELRibbon> R = std::make_unique<TQELRibbon>();
  TQELRibbonGroup* G = nullptr;

  void SetUp() override
  {
    R->GetPages()->Add()->SetCaption(u"File");
    R->GetPages()->Add()->SetCaption(u"Home");
    // Adding a page selects it, so this group lands on "Home", the page added last.
    G = R->GetSelectedPage()->GetGroups()->Add();
    G->SetCaption(u"Clipboard");
  }
  TQELLinuxDC* C() { return R->MeasureCanvas(); }
  int32_t W(const std::u16string& S) { return C()->TextWidth(S); }
  void Layout() { R->Calc(C()); }
  static int32_t Width(const TQELLinuxRect& AR) { return AR.Right - AR.Left; }
};

// With H = 16: a row is 1.6 * 16 = 25.6, rounded to 26; a tab is 2 * 16 = 32; the caption strip is
// 1.2 * 16 = 19.2, rounded to 19. The page is three rows plus the caption, 3 * 26 + 19 = 97, and
// the ribbon is tab, page and one line, 32 + 97 + 1 = 130.
TEST(RibbonMetrics, FollowFromTextHeightAndCharWidth)
{
  struct Row {
    int32_t H, Wc, RowH, TabH, CapH, PageH, Height;
  } rows[] = {
      {16, 7, 26, 32, 19, 97, 130},  // the worked example
      {10, 5, 16, 20, 12, 60, 81},
      {15, 6, 24, 30, 18, 90, 121},
      {13, 6, 21, 26, 16, 79, 106},  // 20.8 and 15.6 round to nearest
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.H);
    TQELRibbon ribbon;
    // The sizes are passed in directly, so these numbers do not depend on the installed fonts.
    ribbon.SetupMetrics(r.H, r.Wc);
    EXPECT_EQ(ribbon.FRowHeight, r.RowH);
    EXPECT_EQ(ribbon.FTabHeight, r.TabH);
    EXPECT_EQ(ribbon.FGrpCapSize, r.CapH);
    EXPECT_EQ(ribbon.FPageHeight, r.PageH);
    EXPECT_EQ(ribbon.GetHeight(), r.Height);
    EXPECT_EQ(ribbon.GetWidth(), 200);
    EXPECT_EQ(ribbon.FTextMargin, r.Wc);
    EXPECT_EQ(ribbon.FTabMargin, 2 * r.Wc);
    EXPECT_EQ(ribbon.FSmallSplitSz, 2 * r.Wc);
    EXPECT_EQ(ribbon.FContentSize, r.H);
    EXPECT_EQ(ribbon.FCheckBoxSz, r.H);
    // These four stay the same in every row of the table: they do not scale with the text.
    EXPECT_EQ(ribbon.FLargeWidth, 44);
    EXPECT_EQ(ribbon.FSmallImgSz, 16);
    EXPECT_EQ(ribbon.FLargeImgSz, 32);
    EXPECT_EQ(ribbon.FLineWidth, 1);
  }
}

TEST(RibbonMetrics, AreTakenOnceFromTheRibbonFont)
{
  TQELRibbon ribbon;
  EXPECT_EQ(ribbon.GetFont().Name, u"Calibri");
  EXPECT_EQ(ribbon.GetFont().Size, 10);
  // The metrics are not ready after construction; the first Calc takes them.
  EXPECT_FALSE(ribbon.GetSetupDone());
  ribbon.Calc(ribbon.MeasureCanvas());
  ASSERT_TRUE(ribbon.GetSetupDone());
  const int32_t h = ribbon.FTextHeight;
  // Calibri 10 (Carlito through the project's font configuration) at 96 dpi.
  EXPECT_GE(h, 14);
  EXPECT_LE(h, 18);
  EXPECT_GT(ribbon.FCharWidth, 3);
  // Doubling the font size after that first Calc must leave the text height as it was, because a
  // later Calc does not measure again.
  TQELLinuxTextFont big = ribbon.GetFont();
  big.Size = 20;
  ribbon.SetFont(big);
  ribbon.Calc(ribbon.MeasureCanvas());
  EXPECT_EQ(ribbon.FTextHeight, h);
}

TEST_F(RibbonLayout, TabsAndLargeButtonsFollowTheirCaptions)
{
  TQELRibbonButtons* large = G->GetLargeButtons();
  struct Row {
    std::u16string Caption;
    TQELRibbonButtonStyle Style;
  } rows[] = {
      {u"Paste Special", arbsNormal}, {u"Paste Special", arbsSplit}, {u" Leading", arbsNormal},
      {u"", arbsNormal},              {u"Bullets", arbsDropDown},    {u"A much longer caption", arbsSplitThemeColors},
      {u"Sep", arbsSeparator},        {u"Check", arbsCheckBox},      {u"Combo", arbsComboBox},
  };
  for (const Row& r : rows) {
    TQELRibbonButton* b = large->Add();
    b->SetCaption(r.Caption);
    b->SetStyle(r.Style);
  }
  Layout();
  const int32_t margin = R->FTextMargin, rowH = R->FRowHeight;
  // Tabs: caption plus two tab margins each, side by side.
  TQELRibbonTabs* tabs = R->GetPages()->GetTabs();
  EXPECT_EQ(tabs->GetItem(0)->FRect.Left, 0);
  EXPECT_EQ(tabs->GetItem(0)->FRect.Right, W(u"File") + 2 * R->FTabMargin);
  EXPECT_EQ(tabs->GetItem(1)->FRect.Left, tabs->GetItem(0)->FRect.Right);
  EXPECT_EQ(tabs->GetItem(1)->FRect.Bottom, R->FTabHeight);

  // x is the running left edge. Each button starts 2 to the right of it, and the next x is one
  // past the button's right edge.
  int32_t x = 0;
  const int32_t y = R->FTabHeight;
  for (int32_t i = 0; i < large->Count(); ++i) {
    const Row& r = rows[i];
    SCOPED_TRACE(std::string(r.Caption.begin(), r.Caption.end()));
    TQELRibbonButton* b = large->GetItem(i);
    int32_t right = 0;
    if (r.Style == arbsSeparator) {
      // A separator ignores its caption and the minimum width of 44; it ends one character width
      // after x.
      right = x + R->FCharWidth;
    } else if (r.Style == arbsCheckBox || r.Style == arbsComboBox) {
      // These two styles get an empty rectangle and leave x alone, so the next button would follow
      // as if they were not there.
      EXPECT_EQ(Width(b->FRect), 0);  // no place in the large row
      continue;
    } else {
      // The caption wraps at its last blank into two lines and the wider one decides: "A much
      // longer caption" becomes "A much longer" and "caption". Split styles add 10 to the second
      // line only, so the addition counts just when that line is then the wider one.
      int32_t a = 0;
      if (r.Caption == u"Paste Special")
        a = std::max(W(u"Paste"), W(u"Special") + (r.Style == arbsNormal ? 0 : 10)) + 2 * margin;
      else if (r.Caption == u"A much longer caption")
        a = std::max(W(u"A much longer"), W(u"caption") + 10) + 2 * margin;
      else if (!r.Caption.empty())
        a = W(r.Caption) + 2 * margin;  // " Leading": its only blank leads, one line
      // 44 is the least width, measured from x. The empty caption leaves a at 0 and so gets
      // exactly this width.
      right = x + std::max(44, a);
    }
    EXPECT_EQ(b->FRect.Left, x + 2);
    EXPECT_EQ(b->FRect.Top, y + 2);
    EXPECT_EQ(b->FRect.Right, right);
    // A large button is as tall as three small rows, less the 2 left free at its top.
    EXPECT_EQ(b->FRect.Bottom, y + 3 * rowH);
    if (r.Style == arbsSplit || r.Style == arbsSplitThemeColors) {
      ASSERT_NE(b->GetSplitBtn(), nullptr);
      // The split part takes the lower two text lines of the button; the rest above it belongs to
      // the main button.
      EXPECT_EQ(b->GetSplitBtn()->FRect.Top, b->FRect.Bottom - 2 * R->FTextHeight);
      EXPECT_EQ(b->GetSplitBtn()->FRect.Right, b->FRect.Right);
    }
    x = right + 1;
  }
  // The group spans the large row (its caption is narrower) and is a page high.
  EXPECT_EQ(G->FRect.Left, 0);
  // x is already one past the last visible button, here the separator, since the check box and the
  // combo box did not move it.
  EXPECT_EQ(G->FRect.Right, x);
  EXPECT_EQ(G->FRect.Bottom, y + R->FPageHeight);
}

// The space of three rows is shared out by the number of rows used. With a row height of 26, one
// row starts 26 down, in the middle. Two rows have gaps of 26 / 3 = 8 and start at 8 and 8 + 26 +
// 8 = 42. Three rows fill the space without gaps.
TEST_F(RibbonLayout, SmallRowsAreCentredOrSplitByBreaks)
{
  struct Row {
    int32_t Breaks;
    // 3 stands for a whole row height, 1 for a third of it. Four rows also have gap 0, so the
    // fourth lies below the three-row space.
    int32_t Gap;  // in row heights / 3
  } rows[] = {{0, 3}, {1, 1}, {2, 0}, {3, 0}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.Breaks);
    TQELRibbonButtons* small = G->GetSmallButtons();
    // The group is reused for each case, so buttons and breaks of the previous one must go first.
    small->Clear();
    for (int32_t k = 0; k <= r.Breaks; ++k) {
      // Breaks go between buttons, never first or last: two breaks give button, break, button,
      // break, button.
      if (k > 0) small->Add()->SetStyle(arbsBreak);
      small->Add(u"Cut", -1, nullptr);
    }
    Layout();
    const int32_t rowH = R->FRowHeight;
    const int32_t g = r.Gap == 3 ? rowH : r.Gap == 1 ? rowH / 3 : 0;
    int32_t top = R->FTabHeight + g;
    for (int32_t i = 0, row = 0; i < small->Count(); ++i) {
      TQELRibbonButton* b = small->GetItem(i);
      if (b->GetStyle() == arbsBreak) {
        ++row;
        // A break takes no width; it only moves the next row down by one row and one gap.
        top += rowH + g;
        continue;
      }
      EXPECT_EQ(b->FRect.Top, top + 1) << "row " << row;
      EXPECT_EQ(b->FRect.Bottom, top + rowH);
      EXPECT_EQ(b->FRect.Left, 1);  // every row starts at the group's left
      // This is the width rule for a button with a caption and no image, starting from x = 0: the
      // right edge is -1 plus the text and two margins.
      EXPECT_EQ(b->FRect.Right, W(u"Cut") + 2 * R->FTextMargin - 1);
    }
  }
}

TEST_F(RibbonLayout, SmallButtonWidthsByStyle)
{
  TQELRibbonButtons* small = G->GetSmallButtons();
  struct Row {
    TQELRibbonButtonStyle Style;
    std::u16string Caption;
    bool ShowCaption;
    int32_t Image;
  } rows[] = {
      {arbsNormal, u"Cut", false, -1},     {arbsNormal, u"Cut", true, -1},     {arbsNormal, u"Cut", true, 3},
      {arbsDropDown, u"Copy", true, -1},   {arbsCheckBox, u"Ruler", false, -1}, {arbsSplit, u"Colour", true, 2},
      {arbsComboBox, u"Calibri", true, -1}, {arbsFontComboBox, u"", true, -1},  {arbsSeparator, u"", true, -1},
  };
  for (const Row& r : rows) {
    TQELRibbonButton* b = small->Add(r.Caption, r.Image, nullptr);
    // The style is set after the caption flag on purpose: the check box style turns the caption on
    // again, which the check further down relies on after passing false here.
    b->SetShowCaption(r.ShowCaption);
    b->SetStyle(r.Style);
  }
  Layout();
  const int32_t rowH = R->FRowHeight, m = R->FTextMargin;
  int32_t x = 0;
  for (int32_t i = 0; i < small->Count(); ++i) {
    const Row& r = rows[i];
    SCOPED_TRACE(i);
    TQELRibbonButton* b = small->GetItem(i);
    const int32_t left = x + 1;
    // An image moves the right edge by rowH + 2 compared with a button without one. The additions
    // for the style come on top of either start value.
    int32_t right = r.Image >= 0 ? x + rowH + 1 : x - 1;
    // The flag is read from the button and not from the table, because the style may have changed
    // it.
    const bool caption = b->GetShowCaption() && !r.Caption.empty();
    switch (r.Style) {
      case arbsNormal: right += caption ? W(r.Caption) + 2 * m : 0; break;
      case arbsDropDown: right += (caption ? W(r.Caption) + 2 * m : 0) + R->FCharWidth; break;
      case arbsCheckBox: right += W(r.Caption) + 16 + 2 * m; break;
      // A split button has one text margin where the other captioned styles have two; its split
      // part follows directly.
      case arbsSplit: right += (caption ? W(r.Caption) + m : 0) + R->FSmallSplitSz; break;
      case arbsComboBox:
      // Combo boxes have a fixed text field of eight character widths, so a long font name does
      // not widen them.
      case arbsFontComboBox: right += R->FCharWidth * 8 + 2 * m + R->FSmallSplitSz + 2; break;
      // A separator is a quarter of the small image size wide, 16 / 4 = 4, and replaces the start
      // value instead of adding to it.
      case arbsSeparator: right = left + 16 / 4; break;
      default: break;
    }
    // Everything but a separator is at least as wide as a row is high, so a button with neither
    // image nor caption can still be hit.
    if (r.Style != arbsSeparator && right - left < rowH) right = left + rowH;
    EXPECT_EQ(b->FRect.Left, left);
    EXPECT_EQ(b->FRect.Right, right);
    if (r.Style == arbsCheckBox) {
      EXPECT_TRUE(b->GetShowCaption());
      EXPECT_TRUE(b->GetAutoCheck());
    }
    x = right + 1;
  }
  // The no-caption, no-image push button is exactly a row height wide.
  EXPECT_EQ(Width(small->GetItem(0)->FRect), rowH);
}

TEST_F(RibbonLayout, AnEmptyGroupIsItsMinimalWidthAndGroupsFollowOneAnother)
{
  G->SetCaption(u"");
  TQELRibbonGroup* second = R->GetSelectedPage()->GetGroups()->Add();
  second->SetCaption(u"Font");
  second->SetContentButton(true);
  Layout();
  // Room for the content button is reserved even though this group has none; an empty caption
  // still leaves its two margins.
  EXPECT_EQ(Width(G->FRect), 2 * R->FTextMargin + R->FContentSize);
  EXPECT_EQ(second->FRect.Left, G->FRect.Right + 1);
  EXPECT_EQ(Width(second->FRect), W(u"Font") + 2 * R->FTextMargin + R->FContentSize);
  const TQELLinuxRect c = second->GetContent()->FRect;
  EXPECT_EQ(c.Right, second->FRect.Right);
  EXPECT_EQ(c.Bottom, second->FRect.Bottom);
  // The content button lies inside the group's rectangle at the bottom right, so both cover the
  // point tested next and the order of the hit test decides.
  EXPECT_EQ(Width(c), R->FContentSize);
  // The content button answers first, the group where nothing else does.
  EXPECT_EQ(R->HitTest(c.Left + 1, c.Top + 1), second->GetContent());
  EXPECT_EQ(R->HitTest(second->FRect.Left + 1, second->FRect.Top + 1), second);
  second->SetContentButton(false);
  EXPECT_EQ(second->GetContent(), nullptr);
}

TEST_F(RibbonLayout, SplitPartsComeAndGoWithTheStyleAndAnswerHitTests)
{
  TQELRibbonButton* b = G->GetLargeButtons()->Add(u"Paste", -1, nullptr);
  EXPECT_EQ(b->GetSplitBtn(), nullptr);
  // All four styles own a split part. Going from one to the next must not lose it, and only
  // arbsNormal removes it.
  for (TQELRibbonButtonStyle s : {arbsSplit, arbsSplitThemeColors, arbsComboBox, arbsFontComboBox}) {
    b->SetStyle(s);
    EXPECT_NE(b->GetSplitBtn(), nullptr) << int(s);
  }
  b->SetStyle(arbsNormal);
  EXPECT_EQ(b->GetSplitBtn(), nullptr);
  b->SetStyle(arbsSplit);
  ASSERT_NE(b->GetSplitBtn(), nullptr);
  EXPECT_EQ(b->GetSplitBtn()->GetButton(), b);
  // The split part was created by the last style change, so it has no usable rectangle before this
  // layout.
  Layout();
  const TQELLinuxRect s = b->GetSplitBtn()->FRect;
  // HitTest also records whether the split part was hit. That flag belongs to the latest call, so
  // it is read right after each one.
  EXPECT_EQ(R->HitTest(s.Left + 3, s.Bottom - 1), b->GetSplitBtn());
  EXPECT_TRUE(b->GetSplitHit());
  EXPECT_EQ(R->HitTest(b->FRect.Left + 3, b->FRect.Top + 3), b);
  EXPECT_FALSE(b->GetSplitHit());
  // Edges count; a disabled button answers nothing (its group does).
  EXPECT_EQ(R->HitTest(b->FRect.Left, b->FRect.Top), b);
  b->SetEnabled(false);
  // The disabled button is passed over and the group behind it answers, so the result is not null.
  EXPECT_EQ(R->HitTest(b->FRect.Left + 3, b->FRect.Top + 3), G);
  // Tabs are hit where the page has nothing.
  TQELRibbonTab* tab = R->GetPages()->GetTabs()->GetItem(1);
  EXPECT_EQ(R->HitTest(tab->FRect.Left + 1, tab->FRect.Top + 1), tab);
}

TEST(RibbonPages, DeletingTheSelectedPageMovesTheSelectionFirst)
{
  // Which neighbour takes over depends on the position: with four pages, deleting page 2 selects
  // p1, but deleting page 1 selects p2. The row {4, 3, 1} deletes another page, and p3 stays
  // selected although its index drops from 3 to 2. Captions are compared for that reason, not
  // indexes.
  struct Row {
    int32_t Count, Selected, Deleted;
    const char16_t* Expected;  // caption of the selected page after, "" for none
  } rows[] = {
      {4, 2, 2, u"p1"}, {4, 1, 1, u"p2"}, {3, 1, 1, u"p2"}, {2, 1, 1, u"p0"},
      {2, 0, 0, u"p1"}, {1, 0, 0, u""},   {4, 3, 1, u"p3"}, {3, 0, 0, u"p1"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Message() << r.Count << " pages, selected " << r.Selected << ", delete " << r.Deleted);
    TQELRibbon ribbon;
    TQELRibbonPages* pages = ribbon.GetPages();
    for (int32_t i = 0; i < r.Count; ++i) {
      TQELRibbonPage* p = pages->Add();
      p->SetCaption(u"p" + IntToStr(i));
      EXPECT_EQ(ribbon.GetSelectedPage(), p);  // a new page is selected
    }
    ribbon.SetSelectedPageIndex(r.Selected);
    pages->Delete(r.Deleted);
    EXPECT_EQ(pages->Count(), r.Count - 1);
    EXPECT_EQ(pages->GetTabs()->Count(), r.Count - 1);
    TQELRibbonPage* sel = ribbon.GetSelectedPage();
    // After the last page is deleted there is no selected page, and the null pointer is matched to
    // the empty caption in the table.
    EXPECT_EQ(sel ? sel->GetCaption() : std::u16string(), r.Expected);
    // Each page kept its own tab.
    for (int32_t i = 0; i < pages->Count(); ++i) EXPECT_EQ(pages->GetItem(i)->GetTab(), pages->GetTabs()->GetItem(i));
    if (sel) {
      // The tab list keeps its own selection, which has to move along with the selected page.
      EXPECT_EQ(pages->GetTabs()->FSelected, sel->GetTab());
    }
  }
}

TEST(RibbonPages, SelectedIndexOutsideTheRangeIsIgnoredAndTabsSelectTheirPage)
{
  TQELRibbon ribbon;
  // Without pages the index reads 0, not -1, so it does not tell whether a page exists.
  EXPECT_EQ(ribbon.GetSelectedPageIndex(), 0);
  for (int32_t i = 0; i < 3; ++i) ribbon.GetPages()->Add();
  ribbon.SetSelectedPageIndex(1);
  // With three pages, 3 is the first index past the end. Bad values are dropped, not moved to the
  // nearest valid one, so page 1 stays selected.
  for (int32_t bad : {-1, 3, 100}) {
    ribbon.SetSelectedPageIndex(bad);
    EXPECT_EQ(ribbon.GetSelectedPageIndex(), 1);
  }
  TQELRibbonTab* tab = ribbon.GetPages()->GetTabs()->GetItem(2);
  EXPECT_EQ(tab->GetCaption(), u"Ribbon Tab");
  // The page changes on the press, without waiting for the release. The tab is called directly, so
  // the position does not matter here.
  tab->MouseDown(TQELLinuxMouseButton::Left, 0, 0, 0);
  EXPECT_EQ(ribbon.GetSelectedPageIndex(), 2);
}

TEST_F(RibbonLayout, EveryButtonAndMenuItemOfAnActionFollowsIt)
{
  TAction action(nullptr);
  action.SetCaption(u"Bold");
  action.SetImageIndex(7);
  action.SetGroupIndex(3);
  action.SetChecked(true);
  // Binding the action replaces the caption "x" passed beside it and takes over the group index
  // and the checked state.
  TQELRibbonButton* big = G->GetLargeButtons()->Add(u"x", 1, &action);
  EXPECT_EQ(big->GetCaption(), u"Bold");
  EXPECT_EQ(big->GetImageIndex(), 1);  // a large button keeps its image
  EXPECT_EQ(big->GetGroupIndex(), 3);
  EXPECT_TRUE(big->GetChecked());
  TQELRibbonButton* small = G->GetSmallButtons()->Add(u"y", 2, &action);
  EXPECT_EQ(small->GetImageIndex(), 7);  // a small one takes the action's
  action.SetCaption(u"Strong");
  action.SetChecked(false);
  EXPECT_EQ(small->GetCaption(), u"Strong");
  EXPECT_FALSE(small->GetChecked());
  // Every button bound to the action follows it, and so does a menu item
  // bound after them (a Format menu beside the ribbon).
  EXPECT_EQ(big->GetCaption(), u"Strong");
  EXPECT_FALSE(big->GetChecked());
  {
    // The item lives only in this inner block, so it is destroyed while the action goes on, and
    // the action must forget it before its next change.
    TMenuItem item;
    item.SetAction(&action);
    action.SetChecked(true);
    EXPECT_TRUE(item.GetChecked());
    EXPECT_TRUE(small->GetChecked());
    EXPECT_TRUE(big->GetChecked());
  }
  // A menu item or button going away stops following; the others go on.
  action.SetChecked(false);
  EXPECT_FALSE(small->GetChecked());
  EXPECT_FALSE(big->GetChecked());
  // The small button is gone after this line and is not read again; the next change has to reach
  // only the large one.
  G->GetSmallButtons()->Delete(0);
  action.SetChecked(true);
  EXPECT_TRUE(big->GetChecked());
  G->GetLargeButtons()->Delete(0);
  // With the last bound button deleted, the action holds no receiver. This also means no button is
  // left that refers to the action when it ends with the test.
  EXPECT_FALSE(action.HasChangeReceiver());
}

TEST_F(RibbonLayout, MouseTrackingHoversPressesAndRunsTheButtonUnderTheRelease)
{
  TAction a1(nullptr), a2(nullptr);
  int32_t ran1 = 0, ran2 = 0;
  a1.OnExecute = [&](TObject*) { ++ran1; };
  a2.OnExecute = [&](TObject*) { ++ran2; };
  TQELRibbonButton* b1 = G->GetLargeButtons()->Add(u"One", -1, &a1);
  TQELRibbonButton* b2 = G->GetLargeButtons()->Add(u"Two", -1, &a2);
  Layout();
  auto mid = [](const TQELLinuxRect& AR) { return std::pair<int32_t, int32_t>{(AR.Left + AR.Right) / 2, (AR.Top + AR.Bottom) / 2}; };
  auto [x1, y1] = mid(b1->FRect);
  auto [x2, y2] = mid(b2->FRect);
  // Positions go through the ribbon, which finds the item with the same rectangles as the hit
  // test, so Layout has to run before this.
  R->HandleMouseMove(0, x1, y1);
  EXPECT_EQ(b1->FState, amsHoover);
  // The count is taken after the first hover, so the difference covers just one move: one repaint
  // for the button left and one for the button entered.
  const int32_t repaints = R->FRepaintCount;
  R->HandleMouseMove(0, x2, y2);
  EXPECT_EQ(b1->FState, amsNormal);
  EXPECT_EQ(b2->FState, amsHoover);
  EXPECT_EQ(R->FRepaintCount, repaints + 2);  // both repainted
  // Press and release on two: its action runs, it is hovered again.
  R->HandleMouseDown(TQELLinuxMouseButton::Left, 0, x2, y2);
  EXPECT_EQ(b2->FState, amsDown);
  // The action runs on the release, not on the press, and the button returns to hovered because
  // the mouse is still over it.
  R->HandleMouseUp(TQELLinuxMouseButton::Left, 0, x2, y2);
  EXPECT_EQ(ran2, 1);
  EXPECT_EQ(b2->FState, amsHoover);
  R->HandleMouseLeave();
  EXPECT_EQ(b2->FState, amsNormal);
  EXPECT_EQ(R->GetCurrItem(), nullptr);
  // The first button was hovered but never pressed, so its action must not have run.
  EXPECT_EQ(ran1, 0);
}

TEST_F(RibbonLayout, GroupIndexChecksOneButtonOfItsRow)
{
  TQELRibbonButtons* row = G->GetSmallButtons();
  TQELRibbonButton* left = row->Add(u"Left", -1, nullptr);
  TQELRibbonButton* centre = row->Add(u"Centre", -1, nullptr);
  TQELRibbonButton* other = row->Add(u"Other", -1, nullptr);
  TQELRibbonButton* toggle = row->Add(u"Toggle", -1, nullptr);
  // Three buttons share group 2. The fourth sits in the same row with group 5, so it shows that a
  // click unchecks only buttons with an equal index.
  for (TQELRibbonButton* b : {left, centre, toggle}) b->SetGroupIndex(2);
  other->SetGroupIndex(5);
  other->SetChecked(true);
  toggle->SetAutoCheck(true);
  Layout();
  // Sends the full move, press and release, as a real click would, so the checking is done by the
  // ribbon's mouse handling and not by the test.
  auto click = [this](TQELRibbonButton* B) {
    const int32_t x = (B->FRect.Left + B->FRect.Right) / 2, y = (B->FRect.Top + B->FRect.Bottom) / 2;
    R->HandleMouseMove(0, x, y);
    R->HandleMouseDown(TQELLinuxMouseButton::Left, 0, x, y);
    R->HandleMouseUp(TQELLinuxMouseButton::Left, 0, x, y);
  };
  struct Step {
    TQELRibbonButton* Clicked;
    // The third step ends with nothing checked: the click on toggle makes it the group's checked
    // button, which unchecks centre, and its auto-check then turns toggle off as well.
    bool Left, Centre, Toggle;
  } steps[] = {{left, true, false, false}, {centre, false, true, false}, {toggle, false, false, false}};
  for (const Step& s : steps) {
    click(s.Clicked);
    EXPECT_EQ(left->GetChecked(), s.Left);
    EXPECT_EQ(centre->GetChecked(), s.Centre);
    // Checked by its group, then flipped by its auto-check.
    EXPECT_EQ(toggle->GetChecked(), s.Toggle);
    EXPECT_TRUE(other->GetChecked());
  }
}

TEST(RibbonFonts, TheFontListHoldsEveryFcListFamilyOnceSorted)
{
  ASSERT_TRUE(qeltest::HaveProgram("fc-list")) << "fc-list missing: install the Debian package fontconfig";
  int code = 0;
  // Each output line is one font and can hold several family names separated by commas, so lines
  // are cut first and names second.
  const std::string out = qeltest::RunCommand("fc-list : family", &code);
  ASSERT_EQ(code, 0);
  std::set<std::u16string> expected;  // upper-cased for a case-blind match
  std::set<std::u16string> names;
  size_t start = 0;
  while (start < out.size()) {
    size_t end = out.find('\n', start);
    // Takes in a last line that does not end with a newline.
    if (end == std::string::npos) end = out.size();
    std::string line = out.substr(start, end - start);
    start = end + 1;
    size_t p = 0;
    // p moves to one past the line's end after the last name, which ends the loop. For "A,B" it
    // takes the values 0, 2 and 4, and 4 is beyond the length of 3.
    while (p <= line.size()) {
      size_t q = line.find(',', p);
      if (q == std::string::npos) q = line.size();
      std::string name = line.substr(p, q - p);
      p = q + 1;
      // fc-list escapes some characters with a backslash.
      name.erase(std::remove(name.begin(), name.end(), '\\'), name.end());
      // Names that start with '@' are left out, as the ribbon's list must not hold them either.
      // The set absorbs families that several fonts report.
      if (!name.empty() && name[0] != '@') expected.insert(AnsiUpperCase(U16(name)));
    }
  }
  ASSERT_FALSE(expected.empty());
  TStringList list;
  TQELRibbon::InstalledFontFamilies(&list);
  std::set<std::u16string> got;
  for (int32_t i = 0; i < list.Count(); ++i) {
    EXPECT_NE(list[i][0], u'@');
    // insert reports false when the name is already there, so two entries that differ only in case
    // count as a duplicate.
    EXPECT_TRUE(got.insert(AnsiUpperCase(list[i])).second) << "twice: " << std::string(list[i].begin(), list[i].end());
    if (i > 0) {
      EXPECT_LE(CompareText(list[i - 1], list[i]), 0);
    }
  }
  // Comparing whole sets catches both a missing family and one that fc-list does not know.
  EXPECT_EQ(got, expected);
  // Choosing a family from the font combo runs the font action with it.
  TQELRibbon ribbon;
  ribbon.GetPages()->Add();
  TQELRibbonButton* combo = ribbon.GetSelectedPage()->GetGroups()->Add()->GetSmallButtons()->Add();
  combo->SetStyle(arbsFontComboBox);
  TAction act(nullptr);
  std::u16string applied;
  // The action receives the chosen family through its own caption, which therefore must be set
  // before it is executed.
  act.OnExecute = [&](TObject*) { applied = act.Caption(); };
  combo->SetAction(&act);
  combo->SetCaption(list[0]);
  // Opening the list fills the combo's items and looks up the current caption in them; list[0] was
  // set above, hence index 0 below.
  ribbon.ShowListBox(combo, 0, 0, true);
  EXPECT_EQ(combo->GetComboItems()->Count(), list.Count());
  EXPECT_EQ(combo->FComboItemIndex, 0);
  // Uses the second entry, so the test needs at least two installed families.
  combo->ListBoxClicked(1, list[1]);
  EXPECT_EQ(applied, list[1]);
  EXPECT_EQ(combo->GetCaption(), list[1]);
  // Row -1 means that no entry was chosen: the text passed with it is not used and the caption
  // stays.
  combo->ListBoxClicked(-1, u"ignored");
  EXPECT_EQ(combo->GetCaption(), list[1]);
}

// The colour ImageMagick reads at (X, Y) of a PNG, as "r,g,b".
std::string RibbonPngPixel(const std::string& APath, int32_t X, int32_t Y)
{
  const std::string p = "p{" + std::to_string(X) + "," + std::to_string(Y) + "}";
  int code = 0;
  // The fx expression gives channels from 0 to 1, so they are scaled by 255 and rounded to compare
  // as whole numbers.
  std::string out = qeltest::RunCommand("convert '" + APath + "' -format '%[fx:round(255*" + p + ".r)],%[fx:round(255*" +
                                            p + ".g)],%[fx:round(255*" + p + ".b)]' info:",
                                        &code);
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
  // A failed run returns text that cannot equal a colour, so the failing check prints what the
  // program wrote.
  return code == 0 ? out : "error " + out;
}

TEST(RibbonPaint, HoverAndPressRepaintTheButtonInTheSchemeColours)
{
  ASSERT_TRUE(qeltest::HaveProgram("convert")) << "convert missing: install the Debian package imagemagick";
  TForm form;
  form.SetBounds(0, 0, 500, 200);
  auto* ribbon = new TQELRibbon(&form);
  ribbon->SetParent(&form);
  ribbon->GetPages()->Add()->SetCaption(u"File");
  ribbon->GetPages()->Add()->SetCaption(u"Home");
  TQELRibbonGroup* group = ribbon->GetSelectedPage()->GetGroups()->Add();
  group->SetCaption(u"Clipboard");
  TQELRibbonButton* one = group->GetLargeButtons()->Add(u"One", -1, nullptr);
  TQELRibbonButton* two = group->GetLargeButtons()->Add(u"Two", -1, nullptr);
  // The first rendering also does the layout. The probes below read button rectangles, so it has
  // to come before them.
  form.RenderSurface();
  ASSERT_TRUE(ribbon->GetSetupDone());
  const std::string dir = qeltest::TempDir();
  // The probes run in this order on the same ribbon and build on each other: the release needs the
  // press before it, and the press needs the hover.
  struct Probe {
    const char* Name;
    std::function<void()> Act;
    const char *One, *Two;
  } probes[] = {
      {"normal", [] {}, "241,241,241", "241,241,241"},
      {"hover-one", [&] { ribbon->HandleMouseMove(0, one->FRect.Left + 5, one->FRect.Top + 5); }, "197,197,197",
       "241,241,241"},
      {"hover-two", [&] { ribbon->HandleMouseMove(0, two->FRect.Left + 5, two->FRect.Top + 5); }, "241,241,241",
       "197,197,197"},
      {"press-two",
       [&] { ribbon->HandleMouseDown(TQELLinuxMouseButton::Left, 0, two->FRect.Left + 5, two->FRect.Top + 5); },
       "241,241,241", "174,174,174"},
      {"release-two",
       [&] { ribbon->HandleMouseUp(TQELLinuxMouseButton::Left, 0, two->FRect.Left + 5, two->FRect.Top + 5); },
       "241,241,241", "197,197,197"},
      {"leave", [&] { ribbon->HandleMouseLeave(); }, "241,241,241", "241,241,241"},
  };
  for (const Probe& p : probes) {
    SCOPED_TRACE(p.Name);
    p.Act();
    const std::string png = dir + "/ribbon-" + p.Name + ".png";
    ASSERT_TRUE(form.RenderSurface().SaveToPNG(png));
    // Three pixels in from the corner is inside the button but clear of its caption, so the
    // background colour is read.
    EXPECT_EQ(RibbonPngPixel(png, one->FRect.Left + 3, one->FRect.Top + 3), p.One);
    EXPECT_EQ(RibbonPngPixel(png, two->FRect.Left + 3, two->FRect.Top + 3), p.Two);
    // The tab strip, the selected tab and the bottom line keep their colours.
    EXPECT_EQ(RibbonPngPixel(png, 450, 2), "42,87,154");
    TQELRibbonTab* home = ribbon->GetPages()->GetTabs()->GetItem(1);
    EXPECT_EQ(RibbonPngPixel(png, home->FRect.Left + 1, home->FRect.Top + 1), "241,241,241");
    // The ribbon sits at the form's top, so its own height gives the row in the picture; the last
    // row is the single line below the page.
    EXPECT_EQ(RibbonPngPixel(png, 450, ribbon->GetHeight() - 1), "213,213,213");
  }
}

TEST_F(RibbonLayout, PaintingWithoutCanvasFailsClearly)
{
  TQELRibbonButton* b = G->GetLargeButtons()->Add();
  Layout();
  // The exception is caught by hand because its text is checked as well. Layout has already run,
  // so the null canvas is the only thing that can stop the painting.
  try {
    b->Paint(nullptr);
    FAIL() << "no exception";
  } catch (const QELException& e) {
    EXPECT_EQ(e.Message(), u"Canvas is Nil");
  }
}

}  // namespace
