// Menus drawn into a form: chosen by the form's mouse and key input (a
// table of input scripts), painted on the form's surface and gone again
// after, and a menu bar whose chosen item is clicked after the input.
#include "Platform/Linux/MenuView_Linux.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Platform/Linux/Messages_Linux.h"
#include "Platform/Linux/StdCtrls_Linux.h"

namespace {

// One input of a script, in form coordinates for the mouse; a row is
// named by its level and row index.
struct MenuViewStep {
  // The kind decides what A and B mean: Key and Char use only A, MoveToRow and UpOnRow take a
  // level and a row, and DownAt takes x and y. UpOnRow and DownAt each send a press and a release.
  enum Kind { Key, Char, MoveToRow, UpOnRow, DownAt } What;
  int32_t A = 0;  // key, char, level or x
  int32_t B = 0;  // row or y
};

// Gives each test a form with a focused edit and a popup menu, and drives a menu session through
// the form's input methods. The controls and the menu are created with Form as their owner.
class MenuViewFixture : public ::testing::Test {
 protected:
  TForm Form;
  TEdit* Edit = nullptr;
  TPopupMenu* Menu = nullptr;
  // Filled by the items' OnClick. A session only reports its choice, so this has to stay empty in
  // the script test.
  std::vector<std::u16string> Clicked;

  void SetUp() override
  {
    Form.SetBounds(0, 0, 400, 300);
    // White, so that a pixel the menu has left reads 0xFFFFFF and differs from the menu's face,
    // 0xF9F9F9.
    Form.SetColor(0xFFFFFF);
    Form.SetVisible(true);
    Edit = new TEdit(&Form);
    Edit->SetParent(&Form);
    Edit->SetBounds(10, 250, 200, 22);
    // The edit holds the focus before a session opens, which lets the tests see that closing gives
    // it back.
    Edit->SetFocus();
    Menu = new TPopupMenu(&Form);
    // The rows are 0 Open, 1 Save, 2 separator, 3 Recent, 4 Disabled and 5 Exit. The scripts below
    // count on these numbers, so a new item in between shifts them.
    Add(Menu->GetItems(), u"&Open");
    Add(Menu->GetItems(), u"Save");
    Add(Menu->GetItems(), u"-");
    TMenuItem* recent = Add(Menu->GetItems(), u"Recent");
    Add(recent, u"a.docx");
    Add(recent, u"b.docx");
    Add(Menu->GetItems(), u"Disabled")->SetEnabled(false);
    Add(Menu->GetItems(), u"E&xit");
  }
  // Delivers what is still queued while the form and its controls exist; the members are destroyed
  // after this.
  void TearDown() override { QELLinuxProcessMessages(); }

  TMenuItem* Add(TMenuItem* AParent, const std::u16string& ACaption)
  {
    auto* it = new TMenuItem(Menu);
    it->SetCaption(ACaption);
    // The caption is copied into the handler, ampersand included, so the log holds the text as it
    // was given here.
    it->OnClick = [this, ACaption](TObject*) { Clicked.push_back(ACaption); };
    AParent->Add(it);
    return it;
  }

  // The form point in the middle of a row.
  static TQELLinuxPoint RowPoint(TQELMenuSession& ASession, int32_t ALevel, int32_t ARow)
  {
    TQELMenuView* v = ASession.Level(ALevel);
    EXPECT_NE(v, nullptr) << "level " << ALevel;
    // An ASSERT cannot be used in a function that returns a value, so a missing level is reported
    // above and a point off the form is returned.
    if (!v) return {-1, -1};
    const TQELLinuxRect r = v->RowRect(ARow);
    // RowRect counts from the view's corner, and the view's position is added to get form
    // coordinates.
    return {v->GetLeft() + (r.Left + r.Right) / 2, v->GetTop() + (r.Top + r.Bottom) / 2};
  }

  // Plays the steps in order through the form, just as a user's input would arrive, without
  // calling the session itself.
  void Run(TQELMenuSession& ASession, const std::vector<MenuViewStep>& ASteps)
  {
    for (const MenuViewStep& s : ASteps) {
      switch (s.What) {
        case MenuViewStep::Key:
          Form.InputKeyDown(uint16_t(s.A), 0);
          Form.InputKeyUp(uint16_t(s.A), 0);
          break;
        case MenuViewStep::Char:
          Form.InputChar(char16_t(s.A));
          break;
        case MenuViewStep::MoveToRow: {
          // The point is worked out when the step runs, not when the table is built, because a
          // sub-menu's view exists only after an earlier step opened it.
          const TQELLinuxPoint p = RowPoint(ASession, s.A, s.B);
          Form.InputMouseMove(0, p.X, p.Y);
          break;
        }
        case MenuViewStep::UpOnRow: {
          const TQELLinuxPoint p = RowPoint(ASession, s.A, s.B);
          Form.InputMouseDown(TQELLinuxMouseButton::Left, 0, p.X, p.Y);
          Form.InputMouseUp(TQELLinuxMouseButton::Left, 0, p.X, p.Y);
          break;
        }
        case MenuViewStep::DownAt:
          Form.InputMouseDown(TQELLinuxMouseButton::Left, 0, s.A, s.B);
          Form.InputMouseUp(TQELLinuxMouseButton::Left, 0, s.A, s.B);
          break;
      }
      // Pumped after each step, so that work a step has queued is done before the next one looks
      // for a row.
      QELLinuxProcessMessages();
    }
  }
};

using MenuViewS = MenuViewStep;

TEST_F(MenuViewFixture, InputScriptsChooseOrDismiss)
{
  struct Case {
    const char* Name;
    std::vector<MenuViewStep> Steps;
    const char16_t* Chosen;  // nullptr: dismissed; u"?" still open
  };
  // Nothing is highlighted at first: Down goes to row 0 and Up to row 5. The separator is skipped,
  // so three Downs give 0, 1, 3. A disabled row does take the highlight, so three Ups give 5, 4,
  // 3. Right opens the sub-menu with its first item highlighted, and one Down more reaches b.docx.
  // After Left, Up goes from 3 over the separator to 1, Save. The letter x is marked in Exit and
  // chooses at once, while s is only the first letter of Save.
  const Case cases[] = {
      {"down down return", {{MenuViewS::Key, VK_DOWN}, {MenuViewS::Key, VK_DOWN}, {MenuViewS::Key, VK_RETURN}}, u"Save"},
      {"up wraps to the last item", {{MenuViewS::Key, VK_UP}, {MenuViewS::Key, VK_RETURN}}, u"E&xit"},
      {"separator skipped, right opens, down, return",
       {{MenuViewS::Key, VK_DOWN}, {MenuViewS::Key, VK_DOWN}, {MenuViewS::Key, VK_DOWN}, {MenuViewS::Key, VK_RIGHT}, {MenuViewS::Key, VK_DOWN},
        {MenuViewS::Key, VK_RETURN}},
       u"b.docx"},
      {"left closes the sub-menu",
       {{MenuViewS::Key, VK_UP}, {MenuViewS::Key, VK_UP}, {MenuViewS::Key, VK_UP}, {MenuViewS::Key, VK_RIGHT}, {MenuViewS::Key, VK_LEFT},
        {MenuViewS::Key, VK_UP}, {MenuViewS::Key, VK_RETURN}},
       u"Save"},
      {"marked letter", {{MenuViewS::Char, 'x'}}, u"E&xit"},
      {"first letter highlights only", {{MenuViewS::Char, 's'}}, u"?"},
      {"first letter then return", {{MenuViewS::Char, 's'}, {MenuViewS::Key, VK_RETURN}}, u"Save"},
      {"escape", {{MenuViewS::Key, VK_ESCAPE}}, nullptr},
      {"escape closes the sub-menu first",
       {{MenuViewS::Key, VK_UP}, {MenuViewS::Key, VK_UP}, {MenuViewS::Key, VK_UP}, {MenuViewS::Key, VK_RIGHT}, {MenuViewS::Key, VK_ESCAPE}},
       u"?"},
      {"disabled item does nothing", {{MenuViewS::UpOnRow, 0, 4}}, u"?"},
      {"separator does nothing", {{MenuViewS::UpOnRow, 0, 2}}, u"?"},
      {"click", {{MenuViewS::MoveToRow, 0, 1}, {MenuViewS::UpOnRow, 0, 1}}, u"Save"},
      {"hover opens the sub-menu, click in it", {{MenuViewS::MoveToRow, 0, 3}, {MenuViewS::UpOnRow, 1, 1}}, u"b.docx"},
      {"press outside", {{MenuViewS::DownAt, 390, 10}}, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    Clicked.clear();
    // A new session for each case, opened with its corner at 50,40, so the press at 390,10 falls
    // outside it.
    TQELMenuSession session(Form, *Menu->GetItems(), 50, 40);
    ASSERT_TRUE(session.IsOpen());
    // The session takes the focus and the mouse on opening, which is why input sent to the form
    // reaches the menu.
    EXPECT_TRUE(session.Level(0)->Focused());
    EXPECT_TRUE(session.Level(0)->HasCapture());
    Run(session, c.Steps);
    // Made into a string so that the text is compared and not the pointers. Cases that end open
    // skip the checks below, and the session's destructor has to clean up before the next case
    // opens its own.
    if (c.Chosen && std::u16string(c.Chosen) == u"?") {
      EXPECT_TRUE(session.IsOpen());
      continue;
    }
    EXPECT_FALSE(session.IsOpen());
    if (c.Chosen) {
      // Stops here on null, since the next line goes through the pointer.
      ASSERT_NE(session.GetChosen(), nullptr);
      EXPECT_EQ(session.GetChosen()->GetCaption(), c.Chosen);
    } else {
      EXPECT_EQ(session.GetChosen(), nullptr);
    }
    // The session never clicks; the focus is back and nothing holds the
    // mouse.
    EXPECT_TRUE(Clicked.empty());
    EXPECT_TRUE(Edit->Focused());
    EXPECT_EQ(TQELLinuxControl::CaptureControl(), nullptr);
    // The levels can still be asked for after closing, so each one is checked to be hidden.
    for (int32_t l = 0; l < session.LevelCount(); ++l) EXPECT_FALSE(session.Level(l)->GetVisible());
  }
}

TEST_F(MenuViewFixture, MenuIsPaintedOnTheFormSurfaceAndGoneAfter)
{
  // A session near the form's right and bottom edges is moved inside.
  auto session = std::make_unique<TQELMenuSession>(Form, *Menu->GetItems(), 390, 290);
  TQELMenuView* v = session->Level(0);
  EXPECT_LE(v->GetLeft() + v->GetWidth(), Form.GetWidth());
  EXPECT_LE(v->GetTop() + v->GetHeight(), Form.GetHeight());
  // Moves the highlight from nothing to row 0, whose colour is checked below.
  Form.InputKeyDown(VK_DOWN, 0);
  QELLinuxProcessMessages();
  TQELLinuxDC& s = Form.RenderSurface();
  // Copied now, because the same points are read again after the menu has closed.
  const int32_t x = v->GetLeft(), y = v->GetTop();
  // The border, the highlighted first row, and plain menu face beside a
  // row's text.
  EXPECT_EQ(s.GetPixel(x, y + 5) & 0xFFFFFF, 0x999999u);
  const TQELLinuxRect r0 = v->RowRect(0);
  // Three pixels in from the row's right end and halfway down, where no caption reaches.
  EXPECT_EQ(s.GetPixel(x + r0.Right - 3, y + (r0.Top + r0.Bottom) / 2) & 0xFFFFFF, 0xF7E0CCu);
  const TQELLinuxRect r1 = v->RowRect(1);
  EXPECT_EQ(s.GetPixel(x + r1.Right - 3, y + (r1.Top + r1.Bottom) / 2) & 0xFFFFFF, 0xF9F9F9u);
  // Some pixels of the rows are dark: the captions.
  int32_t dark = 0;
  // Counts from the right of the gutter to two pixels short of the edge. The low byte has to be
  // under 0x60, which leaves out the face (0xF9), the highlight (0xCC) and the border (0x99), so
  // only text is counted.
  for (int32_t yy = y; yy < y + v->GetHeight(); ++yy)
    for (int32_t xx = x + TQELMenuView::kGutter; xx < x + v->GetWidth() - 2; ++xx)
      if ((s.GetPixel(xx, yy) & 0xFF) < 0x60) ++dark;
  EXPECT_GT(dark, 50);
  session->Cancel();
  QELLinuxProcessMessages();
  // The surface is asked for again after the pump, and the points that showed border and highlight
  // have to be the form's white.
  TQELLinuxDC& after = Form.RenderSurface();
  EXPECT_EQ(after.GetPixel(x, y + 5) & 0xFFFFFF, 0xFFFFFFu);
  EXPECT_EQ(after.GetPixel(x + r0.Right - 3, y + (r0.Top + r0.Bottom) / 2) & 0xFFFFFF, 0xFFFFFFu);
  session.reset();
  EXPECT_TRUE(Edit->Focused());
}

TEST(MenuViewBar, ChosenItemIsClickedAfterTheInput)
{
  TForm form;
  form.SetBounds(0, 0, 500, 300);
  form.SetVisible(true);
  auto* menu = new TMainMenu(&form);
  auto* bar = new TQELMenuBar(&form);
  bar->SetParent(&form);
  bar->SetMenu(menu);
  auto* edit = new TEdit(&form);
  edit->SetParent(&form);
  edit->SetBounds(10, 100, 100, 22);
  edit->SetFocus();
  std::vector<std::u16string> clicked;
  auto add = [&](TMenuItem* AParent, const std::u16string& ACaption) {
    auto* it = new TMenuItem(menu);
    it->SetCaption(ACaption);
    it->OnClick = [&clicked, ACaption](TObject*) { clicked.push_back(ACaption); };
    AParent->Add(it);
    return it;
  };
  TMenuItem* file = add(menu->GetItems(), u"&File");
  add(file, u"&Save");
  add(file, u"E&xit");
  add(menu->GetItems(), u"&Help");
  // The bar was given no bounds: it aligns itself to the top and takes the form's width of 500.
  EXPECT_EQ(bar->GetAlign(), alTop);
  EXPECT_EQ(bar->GetWidth(), 500);
  // Only the top level counts: File, which has two items below it, and Help, which has none.
  ASSERT_EQ(bar->TopItems().size(), 2u);

  const TQELLinuxRect f = bar->ItemRect(0);
  form.InputMouseDown(TQELLinuxMouseButton::Left, 0, f.Left + 5, 10);
  form.InputMouseUp(TQELLinuxMouseButton::Left, 0, f.Left + 5, 10);
  QELLinuxProcessMessages();
  ASSERT_NE(bar->GetSession(), nullptr);
  ASSERT_TRUE(bar->GetSession()->IsOpen());
  EXPECT_EQ(bar->GetOpenIndex(), 0);
  TQELMenuView* v = bar->GetSession()->Level(0);
  // The drop-down starts right below the bar, which is at the top of the form.
  EXPECT_EQ(v->GetTop(), TQELMenuBar::kBarHeight);
  // The release over "File" that follows the press chose nothing.
  EXPECT_TRUE(clicked.empty());
  const TQELLinuxRect r = v->RowRect(0);
  // Row 0 of the drop-down is Save; the row's middle is moved from the view's coordinates to the
  // form's.
  const int32_t x = v->GetLeft() + 20, y = v->GetTop() + (r.Top + r.Bottom) / 2;
  form.InputMouseMove(0, x, y);
  form.InputMouseDown(TQELLinuxMouseButton::Left, 0, x, y);
  form.InputMouseUp(TQELLinuxMouseButton::Left, 0, x, y);
  // Clicked by the queue, not inside the input.
  EXPECT_TRUE(clicked.empty());
  QELLinuxProcessMessages();
  EXPECT_EQ(clicked, std::vector<std::u16string>{u"&Save"});
  // No top item is open any more, which is -1 and not 0, since 0 is File.
  EXPECT_EQ(bar->GetOpenIndex(), -1);
  EXPECT_TRUE(edit->Focused());

  // A top item without items is clicked at once; the keyboard's marked
  // letter works in the drop-down.
  const TQELLinuxRect h = bar->ItemRect(1);
  form.InputMouseDown(TQELLinuxMouseButton::Left, 0, h.Left + 5, 10);
  form.InputMouseUp(TQELLinuxMouseButton::Left, 0, h.Left + 5, 10);
  QELLinuxProcessMessages();
  // Opened by a call this time, with no mouse involved, so the letter x has to reach the menu by
  // focus alone.
  bar->DropDown(0);
  form.InputChar(u'x');
  QELLinuxProcessMessages();
  // Help comes before Exit because its click needed no drop-down; no item was clicked twice.
  EXPECT_EQ(clicked, (std::vector<std::u16string>{u"&Save", u"&Help", u"E&xit"}));
  // Freeing the menu while its drop-down is open closes it.
  bar->DropDown(0);
  delete menu;
  EXPECT_EQ(bar->GetMenu(), nullptr);
  EXPECT_EQ(bar->GetSession(), nullptr);
  EXPECT_TRUE(edit->Focused());
  QELLinuxProcessMessages();
}

}  // namespace
