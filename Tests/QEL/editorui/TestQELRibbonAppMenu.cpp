// The ribbon's application menu on a form: its height from the item count,
// the right list following the hovered item 300 ms later on the toolkit
// clock, item and recent-file clicks, closing by the posted message, by a
// click on the ribbon and by focus, and the recent-file list's order and
// cap under many additions.
#include "QEL/editorui/QELRibbon.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "Platform/Actions.h"
#include "Platform/Linux/Forms_Linux.h"
#include "Platform/Linux/Messages_Linux.h"
#include "Platform/Linux/TestDriver_Linux.h"
#include "Platform/StringList.h"
#include "Platform/Strings.h"

namespace {

// Copies the list into a plain vector, so that a whole list, order included, is compared in one
// expectation. The copy keeps what the list held at that moment, however the list changes
// afterwards.
std::vector<std::u16string> Rib2AppList(const TStringList& AList)
{
  std::vector<std::u16string> out;
  for (int32_t i = 0; i < AList.Count(); ++i) out.push_back(AList.GetStrings(i));
  return out;
}

// The form is the ribbon's owner and goes only after a test body has ended. A TAction on a test's
// stack therefore dies before the ribbon does, which is why the tests take such actions off their
// items and buttons, or delete the ribbon, before they return.
class Rib2AppMenuForm : public ::testing::Test {
 protected:
  std::unique_ptr<TForm> F = std::make_unique<TForm>();
  TQELRibbon* R = nullptr;
  TQELRibbonAppMenuItems* Items = nullptr;

  void SetUp() override
  {
    F->SetBounds(0, 0, 900, 700);
    F->SetVisible(true);  // its controls take the focus and keys
    R = new TQELRibbon(F.get());
    R->SetParent(F.get());
    // Tab 0 is the one whose click opens the application menu. "Home", at index 1, is the selected
    // page that the tests expect to find unchanged behind the open menu.
    R->GetPages()->Add()->SetCaption(u"File");
    R->GetPages()->Add()->SetCaption(u"Home");
    R->GetSelectedPage()->GetGroups()->Add()->SetCaption(u"Clipboard");
    Items = R->GetApplicationMenu();
    F->RenderSurface();      // the metrics of the first paint ...
    R->SetupMetrics(16, 7);  // ... replaced: row height 26, tab height 32
    F->RenderSurface();
  }
  // Clicks tab 0 as a user does.
  void ClickTab(int32_t AIndex)
  {
    // The tab's rectangle is in the ribbon's coordinates. It serves as a form position only
    // because the ribbon sits at the form's top left corner here; a control aligned above it would
    // need the ribbon's offset added.
    const TQELLinuxRect r = R->GetPages()->GetTabs()->GetItem(AIndex)->FRect;
    const int32_t x = (r.Left + r.Right) / 2, y = (r.Top + r.Bottom) / 2;
    F->InputMouseMove(0, x, y);
    F->InputMouseDown(TQELLinuxMouseButton::Left, 0, x, y);
    F->InputMouseUp(TQELLinuxMouseButton::Left, 0, x, y);
  }
  // The middle of a row of one of the menu's lists, on the form.
  static std::pair<int32_t, int32_t> RowPoint(TQELRHooverListBox* ALb, int32_t ARow)
  {
    // ItemRect counts from the list's own corner, so the list's origin on the form is added. The
    // row has to be in view, as nothing here scrolls to it.
    const TQELLinuxPoint o = ALb->ClientOrigin();
    const TQELLinuxRect r = ALb->ItemRect(ARow);
    return {o.X + 20, o.Y + (r.Top + r.Bottom) / 2};
  }
  // Only moves the pointer. The right list still shows the old page afterwards, until the caller
  // advances the clock by 300 ms.
  void HoverRow(TQELRHooverListBox* ALb, int32_t ARow)
  {
    auto [x, y] = RowPoint(ALb, ARow);
    F->InputMouseMove(0, x, y);
  }
  // Any action of the row has run when this returns, but the menu is still open: its closing waits
  // in the message queue until QELLinuxProcessMessages.
  void ClickRow(TQELRHooverListBox* ALb, int32_t ARow)
  {
    auto [x, y] = RowPoint(ALb, ARow);
    F->InputMouseMove(0, x, y);
    F->InputMouseDown(TQELLinuxMouseButton::Left, 0, x, y);
    F->InputMouseUp(TQELLinuxMouseButton::Left, 0, x, y);
  }
};

TEST_F(Rib2AppMenuForm, HeightFollowsTheItemCountAndTabZeroShowsSelectedWhileOpen)
{
  // From five items on the height is 53 for each item: 5 * 53 = 265 and 10 * 53 = 530. Four items
  // would come to 212, which is under the minimum of 216, so shorter menus, even an empty one, get
  // 216.
  struct Case {
    int32_t Items, Height;
  } cases[] = {{0, 216}, {3, 216}, {4, 216}, {5, 265}, {10, 530}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Items);
    Items->Clear();
    for (int32_t i = 0; i < c.Items; ++i) Items->Add()->SetCaption(u"Item " + IntToStr(i));
    ClickTab(0);
    TQELRibbonAppMenu* menu = R->GetAppMenu();
    ASSERT_NE(menu, nullptr);
    EXPECT_TRUE(menu->Showing());
    EXPECT_EQ(menu->GetParent(), F.get());
    EXPECT_EQ(menu->GetHeight(), c.Height);
    EXPECT_EQ(menu->GetWidth(), 500);
    EXPECT_EQ(menu->GetLeft(), 0);
    EXPECT_EQ(menu->GetTop(), R->GetPages()->GetTabs()->GetItem(0)->FRect.Bottom);
    EXPECT_EQ(Rib2AppList(menu->GetMenuList()->GetItems()).size(), size_t(c.Items));
    EXPECT_TRUE(menu->GetMenuList()->Focused());
    EXPECT_EQ(menu->GetMenuList()->GetItemHeight(), 52);
    EXPECT_EQ(menu->GetMenuList()->GetWidth(), 150);
    // Only the tab strip's selection moves to tab 0. The selected page is kept apart from it and
    // stays at 1, which lets closing restore the strip.
    EXPECT_EQ(R->GetPages()->GetTabs()->FSelected, R->GetPages()->GetTabs()->GetItem(0));
    EXPECT_EQ(R->GetSelectedPageIndex(), 1) << "the page stays";
    // The close message: the tab selected before comes back.
    QELLinuxPostMessage(R, TQELRibbon::kCloseAppMenuMessage);
    // The message is only queued by the post; the menu closes when the queue is worked off here.
    QELLinuxProcessMessages();
    EXPECT_EQ(R->GetAppMenu(), nullptr);
    // Reads through the pointer taken while the menu was open, so closing may hide the menu and
    // make the ribbon forget it, but must not have freed it by this point.
    EXPECT_FALSE(menu->Showing());
    EXPECT_EQ(R->GetPages()->GetTabs()->FSelected, R->GetPages()->GetTabs()->GetItem(1));
  }
}

TEST_F(Rib2AppMenuForm, TheRightListFollowsTheHoveredItem300MsLater)
{
  TQELRibbonAppMenuItem* recent = Items->Add();
  recent->SetCaption(u"Open");
  recent->SetShowMRU(true);
  TQELRibbonAppMenuItem* save = Items->Add();
  save->SetCaption(u"Save As");
  for (const char16_t* s : {u"Word Document", u"PDF"}) {
    TQELRibbonAppSubMenuItem* sub = save->GetSubMenu()->Add();
    sub->SetCaption(s);
    sub->SetDescription(u"Save in this format");
  }
  // Each addition goes to the front, so the files are added in reverse to read a, b, c.
  for (const char16_t* f : {u"/tmp/c.docx", u"/tmp/b.docx", u"/tmp/a.docx"}) Items->AddMRU(f);
  const std::vector<std::u16string> mru = {u"/tmp/a.docx", u"/tmp/b.docx", u"/tmp/c.docx"};
  ClickTab(0);
  TQELRibbonAppMenu* menu = R->GetAppMenu();
  ASSERT_NE(menu, nullptr);
  TQELRHooverListBox* page = menu->GetPageList();
  // Opened with entry 0's page filled at once, no entry hovered.
  EXPECT_EQ(Rib2AppList(page->GetItems()), mru);
  EXPECT_EQ(page->GetItemHeight(), 26);
  EXPECT_EQ(menu->GetMenuList()->GetHooverItem(), -1);

  // The steps of 299 and 1 ms pin the delay from both sides: nothing may change at 299, and the
  // page must be there at exactly 300.
  HoverRow(menu->GetMenuList(), 1);
  QELLinuxAdvanceClock(299);
  EXPECT_EQ(Rib2AppList(page->GetItems()), mru) << "not before 300 ms";
  QELLinuxAdvanceClock(1);
  EXPECT_EQ(Rib2AppList(page->GetItems()), (std::vector<std::u16string>{u"Word Document", u"PDF"}));
  EXPECT_EQ(page->GetItemHeight(), 52);
  // Each sub-item row carries its sub-item as the row's object, in the same order, so row 1 leads
  // back to the second sub-item.
  EXPECT_EQ(page->GetItems().GetObjects(1), save->GetSubMenu()->GetItem(1));
  // The timer runs once for a hover. Left on, it would fill the same page again every 300 ms.
  EXPECT_FALSE(menu->GetMenuList()->GetTimerEnabled());

  // Going back must restore the row height as well as the texts: sub-items with a description take
  // rows of 52, recent files rows of 26.
  HoverRow(menu->GetMenuList(), 0);
  QELLinuxAdvanceClock(300);
  EXPECT_EQ(Rib2AppList(page->GetItems()), mru);
  EXPECT_EQ(page->GetItemHeight(), 26);
  // The painted menu (both styles of rows) on the form.
  F->RenderSurface();
}

TEST_F(Rib2AppMenuForm, ItemAndSubItemClicksRunTheirActionsThenTheMenuCloses)
{
  TAction save(nullptr), pdf(nullptr);
  save.SetCaption(u"Save");
  save.SetImageIndex(4);
  pdf.SetCaption(u"Export PDF");
  int32_t saves = 0, pdfs = 0;
  bool openDuring = false;
  save.OnExecute = [&](TObject*) {
    ++saves;
    // Noted inside the action, because the menu is expected to be open still while the action runs
    // and to close only with the message handled later.
    openDuring = R->GetAppMenu() != nullptr;
  };
  pdf.OnExecute = [&](TObject*) { ++pdfs; };
  TQELRibbonAppMenuItem* it = Items->Add();
  it->SetAction(&save);
  EXPECT_EQ(it->GetCaption(), u"Save");
  EXPECT_EQ(it->GetImageIndex(), 4) << "taken while the item has none";
  save.SetCaption(u"Save Document");
  EXPECT_EQ(it->GetCaption(), u"Save Document") << "follows the action";
  TQELRibbonAppMenuItem* exp = Items->Add();
  exp->SetCaption(u"Export");
  exp->GetSubMenu()->Add()->SetAction(&pdf);
  Items->Add()->SetCaption(u"No action");

  ClickTab(0);
  ClickRow(R->GetAppMenu()->GetMenuList(), 0);
  EXPECT_EQ(saves, 1);
  EXPECT_TRUE(openDuring);
  QELLinuxProcessMessages();
  EXPECT_EQ(R->GetAppMenu(), nullptr);

  // Sub-item: hover the item, wait for its page, click the sub-item.
  ClickTab(0);
  TQELRibbonAppMenu* menu = R->GetAppMenu();
  HoverRow(menu->GetMenuList(), 1);
  QELLinuxAdvanceClock(300);
  // Stops the test if the page is not the expected one, since the click below would then land on a
  // row of some other list.
  ASSERT_EQ(Rib2AppList(menu->GetPageList()->GetItems()), (std::vector<std::u16string>{u"Export PDF"}));
  ClickRow(menu->GetPageList(), 0);
  EXPECT_EQ(pdfs, 1);
  QELLinuxProcessMessages();
  EXPECT_EQ(R->GetAppMenu(), nullptr);

  // An item without action only closes.
  ClickTab(0);
  ClickRow(R->GetAppMenu()->GetMenuList(), 2);
  QELLinuxProcessMessages();
  EXPECT_EQ(R->GetAppMenu(), nullptr);
  EXPECT_EQ(saves, 1);
  EXPECT_EQ(pdfs, 1);
  // Both actions are locals of this test and the items outlive them, so the links are cut first.
  it->SetAction(nullptr);
  exp->GetSubMenu()->GetItem(0)->SetAction(nullptr);
}

TEST_F(Rib2AppMenuForm, RecentFileClickRunsTheMRUActionWhileGetMRUStringAnswers)
{
  Items->Add()->SetCaption(u"Open");
  // This item never has SetShowMRU called, yet the clicks below count on its page listing the
  // recent files. Row 2 of that page is "c".
  for (const char16_t* f : {u"d", u"c", u"b", u"a"}) Items->AddMRU(f);  // a b c d
  TAction open(nullptr);
  std::vector<std::u16string> asked;
  open.OnExecute = [&](TObject*) { asked.push_back(R->GetMRUString()); };

  // Without an MRU action: closes, changes nothing.
  ClickTab(0);
  ClickRow(R->GetAppMenu()->GetPageList(), 2);
  QELLinuxProcessMessages();
  EXPECT_EQ(R->GetAppMenu(), nullptr);
  EXPECT_EQ(Rib2AppList(*Items->GetMRU()), (std::vector<std::u16string>{u"a", u"b", u"c", u"d"}));

  R->SetMRUAction(&open);
  ClickTab(0);
  ClickRow(R->GetAppMenu()->GetPageList(), 2);
  // Checked before the messages are processed, so the action must have run within the click
  // itself.
  ASSERT_EQ(asked, std::vector<std::u16string>{u"c"}) << "the clicked file, while the action runs";
  // The file opened swaps places with the first.
  EXPECT_EQ(Rib2AppList(*Items->GetMRU()), (std::vector<std::u16string>{u"c", u"b", u"a", u"d"}));
  // The string was "c" during the action and is "a" now, because the swap put "a" into the clicked
  // row 2. An action that needs the file name has to ask for it while it runs.
  EXPECT_EQ(R->GetMRUString(), u"a") << "still open until the posted message";
  QELLinuxProcessMessages();
  EXPECT_EQ(R->GetAppMenu(), nullptr);
  EXPECT_EQ(R->GetMRUString(), u"") << "empty once closed";
  R->SetMRUAction(nullptr);
}

TEST_F(Rib2AppMenuForm, ClosesByClicksOnTheRibbonAndByFocus)
{
  Items->Add()->SetCaption(u"Open");
  auto* edit = new TEdit(F.get());
  edit->SetParent(F.get());
  edit->SetBounds(600, 600, 100, 21);
  TAction act(nullptr);
  int32_t ran = 0;
  act.OnExecute = [&](TObject*) { ++ran; };
  TQELRibbonButton* b = R->GetSelectedPage()->GetGroups()->GetItem(0)->GetLargeButtons()->Add(u"Paste", -1, &act);
  // Lays out the new button; the ribbon button case below reads its FRect to know where to press.
  F->RenderSurface();
  struct Case {
    const char* Name;
    std::function<void()> Close;
    bool TabZero;
  } cases[] = {
      {"tab 0 again", [&] { ClickTab(0); }, true},
      {"another tab", [&] { ClickTab(1); }, false},
      // The menu covers the page, so the ribbon is told directly.
      {"a ribbon button",
       [&] {
         const int32_t x = (b->FRect.Left + b->FRect.Right) / 2, y = (b->FRect.Top + b->FRect.Bottom) / 2;
         R->HandleMouseMove(0, x, y);
         R->HandleMouseDown(TQELLinuxMouseButton::Left, 0, x, y);
         // Unlike the other ways of closing, the press itself must have closed the menu, before
         // the release and without any message being processed. The release that follows then runs
         // the button's action.
         EXPECT_EQ(R->GetAppMenu(), nullptr) << "closed at once";
         R->HandleMouseUp(TQELLinuxMouseButton::Left, 0, x, y);
       },
       false},
      {"focus to another control", [&] { edit->SetFocus(); }, false},
      {"focus to the right list keeps it", [&] { R->GetAppMenu()->GetPageList()->SetFocus(); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    ClickTab(0);
    ASSERT_NE(R->GetAppMenu(), nullptr);
    c.Close();
    QELLinuxProcessMessages();
    // The case that leaves the menu open is recognised by the word "keeps" in its name, so
    // renaming a case can change what is expected of it.
    const bool keeps = std::string(c.Name).find("keeps") != std::string::npos;
    EXPECT_EQ(R->GetAppMenu() != nullptr, keeps);
    // Closes the menu that the "keeps" case leaves open. A menu still open here would turn the
    // next case's click on tab 0 into a closing click.
    R->HideAppMenu();
  }
  EXPECT_EQ(ran, 1) << "the button under the click ran once";
  b->SetAction(nullptr);
}

TEST(Rib2RecentFiles, OrderCapAndSwapUnderManyAdditions)
{
  TQELRibbon ribbon;
  TQELRibbonAppMenuItems* items = ribbon.GetApplicationMenu();
  for (int32_t i = 1; i <= 16; ++i) items->AddMRU(u"f" + IntToStr(i));
  std::vector<std::u16string> expect;
  // Sixteen additions leave f16 down to f2, fifteen names, with f1 gone.
  for (int32_t i = 16; i >= 2; --i) expect.push_back(u"f" + IntToStr(i));
  EXPECT_EQ(Rib2AppList(*items->GetMRU()), expect) << "the sixteenth drops the oldest";
  // A file already third becomes first, the first goes third, ignoring case.
  items->AddMRU(u"F14");
  std::swap(expect[0], expect[2]);
  EXPECT_EQ(Rib2AppList(*items->GetMRU()), expect);

  // 1,000 seeded additions from 40 names: at most 15, each once, the last
  // one added always first.
  std::mt19937 rng(36);
  std::uniform_int_distribution<int32_t> pick(0, 39);
  for (int32_t n = 0; n < 1000; ++n) {
    const std::u16string name = u"/docs/file" + IntToStr(pick(rng)) + u".docx";
    items->AddMRU(name);
    const std::vector<std::u16string> now = Rib2AppList(*items->GetMRU());
    ASSERT_LE(now.size(), 15u);
    ASSERT_TRUE(SameText(now[0], name));
    for (size_t i = 0; i < now.size(); ++i)
      for (size_t j = i + 1; j < now.size(); ++j) ASSERT_FALSE(SameText(now[i], now[j]));
  }
  EXPECT_EQ(items->GetMRU()->Count(), 15);
}

TEST_F(Rib2AppMenuForm, SeededInputStormOverRibbonAndMenuStaysSound)
{
  // Buttons of every kind, a menu with sub-items and recent files; then
  // random moves, clicks, keys and clock steps.
  TAction act(nullptr);
  act.OnExecute = [](TObject*) {};
  TQELRibbonGroup* g = R->GetSelectedPage()->GetGroups()->GetItem(0);
  for (TQELRibbonButtonStyle s : {arbsNormal, arbsDropDown, arbsSplit, arbsSplitThemeColors})
    g->GetLargeButtons()->Add(u"Big", -1, &act)->SetStyle(s);
  TStringList combo;
  combo.Add(u"8");
  combo.Add(u"10");
  for (TQELRibbonButtonStyle s : {arbsComboBox, arbsFontComboBox, arbsCheckBox, arbsBreak, arbsNormal}) {
    TQELRibbonButton* b = g->GetSmallButtons()->Add(u"Small", -1, &act);
    b->SetStyle(s);
    b->SetComboItems(&combo);
  }
  g->SetContentButton(true);
  g->SetContentAction(&act);
  R->SetMRUAction(&act);
  // Items 1 and 3 get a sub-item and items 0 and 2 none, so hovering switches the right list
  // between different kinds of page.
  for (int32_t i = 0; i < 4; ++i) {
    TQELRibbonAppMenuItem* it = Items->Add();
    it->SetAction(&act);
    if (i % 2) it->GetSubMenu()->Add()->SetAction(&act);
  }
  for (int32_t i = 0; i < 20; ++i) Items->AddMRU(u"file" + IntToStr(i));
  std::mt19937 rng(5000);
  // The ranges reach 20 pixels beyond each edge of the 900 by 700 form, so some input falls
  // outside it.
  std::uniform_int_distribution<int32_t> kind(0, 9), px(-20, 920), py(-20, 720), key(0, 5);
  const uint16_t keys[] = {VK_DOWN, VK_UP, VK_RETURN, VK_ESCAPE, VK_TAB, VK_SPACE};
  for (int32_t n = 0; n < 3000; ++n) {
    // A quarter of the range gives y from -5 to 180.
    const int32_t x = px(rng), y = py(rng) / 4;  // mostly the ribbon and the menu
    switch (kind(rng)) {
      case 0:
      case 1:
      case 2: F->InputMouseMove(0, x, y); break;
      case 3:
      case 4:
        F->InputMouseMove(0, x, y);
        F->InputMouseDown(TQELLinuxMouseButton::Left, 0, x, y);
        F->InputMouseUp(TQELLinuxMouseButton::Left, 0, x, y);
        break;
      // A press without its release, and in the next case a release without its press, each at a y
      // drawn afresh over the full height. The ribbon and its lists must cope with unpaired
      // buttons.
      case 5: F->InputMouseDown(TQELLinuxMouseButton::Left, 0, x, py(rng)); break;
      case 6: F->InputMouseUp(TQELLinuxMouseButton::Left, 0, x, py(rng)); break;
      case 7: TQELTestDriver::PressKey(*F, keys[key(rng)], 0); break;
      // Half of the hover delay, so a timer may be restarted or stopped by other input between two
      // steps, or fire at the second.
      case 8: QELLinuxAdvanceClock(150); break;
      default: F->RenderSurface(); break;
    }
    QELLinuxProcessMessages();
    ASSERT_LE(Items->GetMRU()->Count(), 15);
  }
  R->HideAppMenu();
  QELLinuxProcessMessages();
  SUCCEED();
  R->SetMRUAction(nullptr);
  // The items belong to the ribbon, so this has to come before the ribbon is deleted. The
  // sub-items and buttons still refer to the action, which is why the ribbon must go while the
  // action is alive.
  for (int32_t i = 0; i < Items->Count(); ++i) Items->GetItem(i)->SetAction(nullptr);
  delete R;  // before the action on the stack
  R = nullptr;
}

}  // namespace
