// The ribbon's drop-downs on a form, worked through the form's own input:
// the combo list chooses through the button's action and closes in every
// way a drop-down closes, the font list offers the installed families, the
// colour picker sends the colour as an integer, the hover list tracks rows
// and the popup actions' shared menu shows the items of the button asking.
#include "QEL/editorui/QELRibbon.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ActionTestSupport.h"
#include "Platform/Actions.h"
#include "Platform/Linux/Forms_Linux.h"
#include "Platform/Linux/Menus_Linux.h"
#include "Platform/Linux/Messages_Linux.h"
#include "Platform/Linux/TestDriver_Linux.h"
#include "Platform/StringList.h"
#include "Platform/Strings.h"

namespace {

struct Rib2Point {
  int32_t X, Y;
};

Rib2Point Rib2Mid(const TQELLinuxRect& R) { return {(R.Left + R.Right) / 2, (R.Top + R.Bottom) / 2}; }

void Rib2Click(TForm& AForm, Rib2Point P)
{
  AForm.InputMouseMove(0, P.X, P.Y);
  AForm.InputMouseDown(TQELLinuxMouseButton::Left, 0, P.X, P.Y);
  AForm.InputMouseUp(TQELLinuxMouseButton::Left, 0, P.X, P.Y);
}

// A form with a ribbon (page "File" for the menu, page "Home" with one group)
// and an action that records what it ran with.
class Rib2DropForm : public ::testing::Test {
 protected:
  std::unique_ptr<TForm> F = std::make_unique<TForm>();
  TQELRibbon* R = nullptr;
  TQELRibbonGroup* G = nullptr;
  TAction* Act = nullptr;
  std::vector<std::u16string> Ran;  // the action's caption at each run

  void SetUp() override
  {
    F->SetBounds(0, 0, 900, 600);
    F->SetVisible(true);  // its controls take the focus and keys
    // A bar above the ribbon, as a menu bar is: drop-downs still open
    // under their buttons.
    auto* bar = new TPanel(F.get());
    bar->SetParent(F.get());
    bar->SetAlign(alTop);
    bar->SetHeight(22);
    R = new TQELRibbon(F.get());
    R->SetParent(F.get());
    R->GetPages()->Add()->SetCaption(u"File");
    R->GetPages()->Add()->SetCaption(u"Home");
    G = R->GetSelectedPage()->GetGroups()->Add();
    G->SetCaption(u"Font");
    Act = new TAction(F.get());
    Act->SetCaption(u"10");
    Act->OnExecute = [this](TObject*) { Ran.push_back(Act->Caption()); };
  }
  // Lays the ribbon out as its first paint does.
  void Layout() { F->RenderSurface(); }
  TQELRibbonButton* Combo(TQELRibbonButtonStyle AStyle, std::initializer_list<const char16_t*> AItems)
  {
    TQELRibbonButton* b = G->GetSmallButtons()->Add(u"", -1, Act);
    b->SetStyle(AStyle);
    TStringList items;
    for (const char16_t* s : AItems) items.Add(s);
    b->SetComboItems(&items);
    Layout();
    return b;
  }
  // The middle of a ribbon rectangle on the form.
  Rib2Point OnForm(const TQELLinuxRect& AR) const
  {
    const Rib2Point m = Rib2Mid(AR);
    return {R->GetLeft() + m.X, R->GetTop() + m.Y};
  }
  // The list's row on the form.
  Rib2Point Row(int32_t AIndex) const
  {
    TQELRListBox* lb = R->GetListBox();
    const TQELLinuxRect r = lb->ItemRect(AIndex);
    return {lb->GetLeft() + 10, lb->GetTop() + (r.Top + r.Bottom) / 2};
  }
};

TEST_F(Rib2DropForm, ComboListOpensUnderTheButtonAndChoosesThroughTheAction)
{
  TQELRibbonButton* b = Combo(arbsComboBox, {u"8", u"10", u"14", u"28"});
  Rib2Click(*F, OnForm(b->FRect));
  TQELRListBox* lb = R->GetListBox();
  ASSERT_NE(lb, nullptr);
  EXPECT_TRUE(lb->GetVisible());
  EXPECT_TRUE(lb->Focused());
  EXPECT_TRUE(b->GetChecked());
  EXPECT_EQ(lb->GetButton(), b);
  EXPECT_EQ(lb->GetQELStyle(), ahlbsNormal);
  ASSERT_EQ(R->GetTop(), 22);
  EXPECT_EQ(lb->GetLeft(), b->FRect.Left);
  EXPECT_EQ(lb->GetTop(), 22 + b->FRect.Bottom + 1);
  EXPECT_EQ(lb->GetWidth(), R->FCharWidth * b->GetComboWidth() * 3);
  EXPECT_EQ(lb->GetHeight(), 10 * R->FTextHeight);
  EXPECT_EQ(lb->GetFont().Size, 8);
  // The button's caption (the action's "10") is the selected row.
  EXPECT_EQ(lb->GetItems().Count(), 4);
  EXPECT_EQ(lb->GetItemIndex(), 1);
  EXPECT_TRUE(Ran.empty()) << "opening runs nothing";

  Rib2Click(*F, Row(2));
  EXPECT_FALSE(lb->GetVisible());
  EXPECT_FALSE(b->GetChecked());
  ASSERT_EQ(Ran.size(), 1u);
  EXPECT_EQ(Ran[0], u"14");
  EXPECT_EQ(b->GetCaption(), u"14");

  // Reopened, the list selects the new caption; typing searches afresh
  // (even within a second of the last opening's keys); Return chooses the
  // row the keys moved to.
  Rib2Click(*F, OnForm(b->FRect));
  EXPECT_EQ(lb->GetItemIndex(), 2);
  F->InputChar(u'1');
  EXPECT_EQ(lb->GetItemIndex(), 1);
  TQELTestDriver::PressKey(*F, VK_ESCAPE, 0);
  Rib2Click(*F, OnForm(b->FRect));
  F->InputChar(u'8');
  EXPECT_EQ(lb->GetItemIndex(), 0);
  TQELTestDriver::PressKey(*F, VK_DOWN, 0);
  TQELTestDriver::PressKey(*F, VK_RETURN, 0);
  EXPECT_FALSE(lb->GetVisible());
  ASSERT_EQ(Ran.size(), 2u);
  EXPECT_EQ(Ran[1], u"10");
}

TEST_F(Rib2DropForm, ComboListClosesWithoutChoosing)
{
  TQELRibbonButton* b = Combo(arbsComboBox, {u"8", u"10", u"14"});
  auto* edit = new TEdit(F.get());
  edit->SetParent(F.get());
  edit->SetBounds(600, 400, 100, 21);
  struct Case {
    const char* Name;
    std::function<void()> Close;
  } cases[] = {
      {"Escape", [&] { TQELTestDriver::PressKey(*F, VK_ESCAPE, 0); }},
      {"click elsewhere", [&] { Rib2Click(*F, {800, 550}); }},
      {"click on another control", [&] { Rib2Click(*F, {650, 410}); }},
      {"focus moved", [&] { edit->SetFocus(); }},
      {"click below the rows", [&] {
         TQELRListBox* lb = R->GetListBox();
         Rib2Click(*F, {lb->GetLeft() + 5, lb->GetTop() + lb->GetHeight() - 2});
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    Rib2Click(*F, OnForm(b->FRect));
    ASSERT_TRUE(R->GetListBox()->GetVisible());
    ASSERT_TRUE(b->GetChecked());
    c.Close();
    QELLinuxProcessMessages();
    EXPECT_FALSE(R->GetListBox()->GetVisible());
    EXPECT_FALSE(b->GetChecked());
    EXPECT_EQ(R->FDropButton, nullptr);
  }
  EXPECT_TRUE(Ran.empty());
  EXPECT_EQ(b->GetCaption(), u"10");
}

// A choice from a combo list or the colour picker, or a list closed
// without one, gives the keys back to the control that had them before the
// list opened (the document, whose Ctrl+Z must reach it); where the user
// moved the focus away, it stays there.
TEST_F(Rib2DropForm, ClosingADropDownGivesTheFocusBackToTheControlThatHadIt)
{
  TQELRibbonButton* combo = Combo(arbsComboBox, {u"8", u"10", u"14"});
  TQELRibbonButton* colour = G->GetLargeButtons()->Add(u"Font Color", -1, Act);
  colour->SetStyle(arbsSplitThemeColors);
  Layout();
  auto* doc = new TEdit(F.get());
  doc->SetParent(F.get());
  doc->SetBounds(100, 400, 300, 21);
  auto* other = new TEdit(F.get());
  other->SetParent(F.get());
  other->SetBounds(600, 400, 100, 21);
  struct Case {
    const char* Name;
    TQELRibbonButton* Button;
    std::function<void()> Close;
    TQELLinuxControl* Focus;  // where the keys go after it
  };
  auto openList = [&] { Rib2Click(*F, OnForm(combo->FRect)); };
  const std::vector<Case> cases = {
      {"a row clicked", combo, [&] { Rib2Click(*F, Row(2)); }, doc},
      {"a row chosen by Return", combo, [&] { TQELTestDriver::PressKey(*F, VK_RETURN, 0); }, doc},
      {"Escape", combo, [&] { TQELTestDriver::PressKey(*F, VK_ESCAPE, 0); }, doc},
      {"a click on another control", combo, [&] { Rib2Click(*F, {650, 410}); }, other},
      {"a colour chosen", colour, [&] { R->ColorPickerSelected(R->GetColorPicker()); }, doc},
      {"the picker dismissed by a click elsewhere", colour, [&] { Rib2Click(*F, {850, 550}); }, doc},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    doc->SetFocus();
    ASSERT_TRUE(doc->Focused());
    if (c.Button == combo) openList();
    else Rib2Click(*F, OnForm(colour->GetSplitBtn()->FRect));
    ASSERT_FALSE(doc->Focused()) << "the drop-down took no keys";
    c.Close();
    QELLinuxProcessMessages();
    EXPECT_EQ(TQELLinuxControl::FocusedControl(), c.Focus);
  }
}

TEST_F(Rib2DropForm, FontComboListsTheInstalledFamiliesAndRunsTheFontAction)
{
  TQELRibbonButton* b = Combo(arbsFontComboBox, {});
  Rib2Click(*F, OnForm(b->FRect));
  TQELRListBox* lb = R->GetListBox();
  ASSERT_NE(lb, nullptr);
  EXPECT_EQ(lb->GetQELStyle(), ahlbsFonts);
  EXPECT_EQ(lb->GetHeight(), 24 * R->FTextHeight);
  EXPECT_EQ(lb->GetFont().Size, 12);
  TStringList families;
  TQELRibbon::InstalledFontFamilies(&families);
  ASSERT_GT(families.Count(), 0);
  ASSERT_EQ(lb->GetItems().Count(), families.Count());
  for (int32_t i = 0; i < families.Count(); ++i) EXPECT_EQ(lb->GetItems().GetStrings(i), families.GetStrings(i));
  const int32_t serif = families.IndexOf(u"Liberation Serif");
  ASSERT_GE(serif, 0) << "Liberation Serif missing: install the Debian package fonts-liberation";
  // Typing finds a family by its start (ignoring case); after a pause the
  // search starts again.
  for (char16_t c : std::u16string(u"liberation se")) F->InputChar(c);
  EXPECT_EQ(lb->GetItemIndex(), serif);
  QELLinuxAdvanceClock(1001);
  F->InputChar(u'l');
  EXPECT_TRUE(lb->GetItems().GetStrings(lb->GetItemIndex())[0] == u'L' ||
              lb->GetItems().GetStrings(lb->GetItemIndex())[0] == u'l');
  EXPECT_LE(lb->GetItemIndex(), serif);
  // Scroll the family into view and click it.
  lb->SetItemIndex(serif);
  const TQELLinuxRect r = lb->ItemRect(serif);
  Rib2Click(*F, {lb->GetLeft() + 10, lb->GetTop() + (r.Top + r.Bottom) / 2});
  ASSERT_EQ(Ran.size(), 1u);
  EXPECT_EQ(Ran[0], u"Liberation Serif");
  EXPECT_EQ(b->GetCaption(), u"Liberation Serif");
}

TEST_F(Rib2DropForm, ColourPickerSendsTheChosenColourAsAnInteger)
{
  TQELRibbonButton* b = G->GetLargeButtons()->Add(u"Font Color", -1, Act);
  b->SetStyle(arbsSplitThemeColors);
  Layout();
  Rib2Click(*F, OnForm(b->GetSplitBtn()->FRect));
  TQELRMultiColorPicker* picker = R->GetColorPicker();
  ASSERT_NE(picker, nullptr);
  EXPECT_TRUE(picker->GetVisible());
  EXPECT_EQ(picker->GetLeft(), b->FRect.Left);
  EXPECT_EQ(picker->GetTop(), 22 + b->FRect.Bottom + 1);
  EXPECT_EQ(picker->GetButton(), b);
  EXPECT_TRUE(Ran.empty());
  // Find the pure red swatch on the composed form, as a user sees it.
  TQELLinuxDC& surface = F->RenderSurface();
  Rib2Point red{-1, -1};
  for (int32_t y = picker->GetTop(); y < picker->GetTop() + picker->GetHeight() && red.X < 0; ++y)
    for (int32_t x = picker->GetLeft(); x < picker->GetLeft() + picker->GetWidth(); ++x)
      if (surface.GetPixel(x, y) == QELRibbonColors::Rgb(0xFF0000) &&
          surface.GetPixel(x + 3, y + 3) == QELRibbonColors::Rgb(0xFF0000)) {
        red = {x + 3, y + 3};
        break;
      }
  ASSERT_GE(red.X, 0) << "no red swatch painted";
  Rib2Click(*F, red);
  ASSERT_EQ(Ran.size(), 1u);
  EXPECT_EQ(Ran[0], u"16711680");  // 0xFF0000
  EXPECT_FALSE(picker->GetVisible());
  // Opened again and dismissed by a click elsewhere: nothing runs.
  Rib2Click(*F, OnForm(b->GetSplitBtn()->FRect));
  EXPECT_TRUE(picker->GetVisible());
  Rib2Click(*F, {850, 550});
  EXPECT_FALSE(picker->GetVisible());
  EXPECT_EQ(Ran.size(), 1u);
}

TEST_F(Rib2DropForm, ButtonsGoingWhileTheirListIsOpenAreForgotten)
{
  TQELRibbonButton* b = Combo(arbsComboBox, {u"a", u"b"});
  Rib2Click(*F, OnForm(b->FRect));
  ASSERT_TRUE(R->GetListBox()->GetVisible());
  G->GetSmallButtons()->Delete(0);
  EXPECT_EQ(R->GetListBox()->GetButton(), nullptr);
  EXPECT_FALSE(R->GetListBox()->GetVisible());
  // The ribbon going first leaves the list (owned by the form) harmless.
  delete R;
  R = nullptr;
  F->RenderSurface();
}

TEST(Rib2HooverList, TracksTheRowItsSplitEndAndTheMenuTimer)
{
  TQELRibbon ribbon;
  ribbon.SetupMetrics(16, 7);  // row height 26
  TForm form;
  form.SetBounds(0, 0, 400, 400);
  auto* lb = new TQELRHooverListBox(&form, &ribbon);
  lb->SetParent(&form);
  lb->SetBounds(0, 0, 200, 200);
  lb->SetItemHeight(20);
  for (const char16_t* s : {u"one", u"two", u"three"}) lb->GetItems().Add(s);
  int32_t fired = 0;
  struct Move {
    int32_t X, Y, Hoover;
    bool Split;
  } moves[] = {
      {10, 5, 0, false},  {10, 25, 1, false}, {174, 25, 1, true},  // within 26 of the right edge
      {173, 25, 1, false}, {199, 45, 2, true}, {10, 65, -1, false},  // below the last row
  };
  for (TQELRHooverListBoxStyle style : {ahlbsNormal, ahlbsMenu}) {
    SCOPED_TRACE(int(style));
    lb->SetQELStyle(style);
    lb->FTimerEvent = [&] {
      ++fired;
      lb->SetTimerEnabled(false);
    };
    for (const Move& m : moves) {
      form.InputMouseMove(0, m.X, m.Y);
      EXPECT_EQ(lb->GetHooverItem(), m.Hoover) << m.X << "," << m.Y;
      if (m.Hoover >= 0) {
        EXPECT_EQ(lb->GetHooverSplit(), m.Split) << m.X << "," << m.Y;
      }
    }
    EXPECT_FALSE(lb->GetTimerEnabled()) << "stopped below the rows";
    // A new row starts the timer in the menu style only; it fires 300 ms on.
    form.InputMouseMove(0, 10, 5);
    EXPECT_EQ(lb->GetTimerEnabled(), style == ahlbsMenu);
    const int32_t before = fired;
    QELLinuxAdvanceClock(299);
    EXPECT_EQ(fired, before);
    QELLinuxAdvanceClock(1);
    EXPECT_EQ(fired, before + (style == ahlbsMenu ? 1 : 0));
    form.InputMouseLeave();
    EXPECT_EQ(lb->GetHooverItem(), -1);
    form.InputMouseMove(0, 10, 65);
  }
  // Without a handler the timer only stops itself.
  lb->FTimerEvent = nullptr;
  form.InputMouseMove(0, 10, 25);
  ASSERT_TRUE(lb->GetTimerEnabled());
  QELLinuxAdvanceClock(300);
  EXPECT_FALSE(lb->GetTimerEnabled());
}

// Popup actions of one list share one menu: each drop-down asks its own
// action to fill it.
class Rib2SharedMenu : public qeltest::ActionFormFixture {
 public:
  Rib2SharedMenu()
  {
    OnForm(u"Bullets", u"TQELActionParaBullet");
    OnForm(u"Numbering", u"TQELActionParaNumbering");
  }
};

TEST_F(Rib2SharedMenu, BulletsNumberingBulletsShowsTheBulletItemsAgain)
{
  auto* bullets = Find<TAction>(u"Bullets");
  auto* numbering = Find<TAction>(u"Numbering");
  ASSERT_NE(bullets, nullptr);
  ASSERT_NE(numbering, nullptr);
  auto* ribbon = new TQELRibbon(Form);
  ribbon->SetParent(Form);
  ribbon->GetPages()->Add()->SetCaption(u"File");
  ribbon->GetPages()->Add()->SetCaption(u"Home");
  TQELRibbonGroup* g = ribbon->GetSelectedPage()->GetGroups()->Add();
  TQELRibbonButton* bb = g->GetLargeButtons()->Add(u"", -1, bullets);
  bb->SetStyle(arbsDropDown);
  TQELRibbonButton* nb = g->GetLargeButtons()->Add(u"", -1, numbering);
  nb->SetStyle(arbsDropDown);
  auto captions = [](TQELRibbonButton* B) {
    std::vector<std::u16string> out;
    TPopupMenu* m = B->GetDropDownMenu();
    for (int32_t i = 0; m && i < m->GetItems()->Count(); ++i) out.push_back(m->GetItems()->Items(i)->GetCaption());
    return out;
  };
  TQELTestDriver drv;
  std::vector<std::vector<std::u16string>> seen;
  int32_t nested = 0;
  for (TQELRibbonButton* b : {bb, nb, bb}) {
    drv.ExpectPopupDismiss();
    EXPECT_TRUE(b->DoDropDown());
    EXPECT_FALSE(b->GetChecked());
    seen.push_back(captions(b));
    // While a menu runs its loop, another button's drop-down opens nothing
    // (it would fill the shared menu under the open one).
    b->GetDropDownMenu()->OnPopup = [&](TObject*) {
      ++nested;
      EXPECT_FALSE(nb->DoDropDown());
    };
  }
  EXPECT_EQ(nested, 2);
  bb->GetDropDownMenu()->OnPopup = nullptr;
  EXPECT_EQ(drv.PendingSteps(), 0);
  EXPECT_EQ(bb->GetDropDownMenu(), nb->GetDropDownMenu()) << "one shared menu";
  ASSERT_FALSE(seen[0].empty());
  EXPECT_NE(seen[0], seen[1]);
  EXPECT_EQ(seen[2], seen[0]);
  // A button whose action offers no menu shows nothing.
  TAction plain(nullptr);
  TQELRibbonButton* pb = g->GetLargeButtons()->Add(u"Plain", -1, &plain);
  pb->SetStyle(arbsDropDown);
  EXPECT_FALSE(pb->DoDropDown());
  pb->SetAction(nullptr);
}

}  // namespace
