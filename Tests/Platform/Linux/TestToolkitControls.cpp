// The standard and common controls of the toolkit driven as a user drives
// them, image lists and action images, the form surface, and form
// descriptions that are wrong.
#include "Platform/Linux/StdCtrls_Linux.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Platform/Actions.h"
#include "Platform/Linux/ComCtrls_Linux.h"
#include "Platform/Linux/FormDescription_Linux.h"
#include "Platform/Linux/Forms_Linux.h"
#include "Platform/Linux/ImgList_Linux.h"
#include "Platform/Linux/Menus_Linux.h"
#include "Platform/Linux/TestDriver_Linux.h"
#include "Platform/Strings.h"

namespace {

// A shown form of 400 x 300 with controls made by the caller.
struct TTkCtlForm {
  // Passed as owner to each control that Add creates, so the tests keep plain pointers and mostly
  // leave them undeleted.
  TForm Form;
  TTkCtlForm()
  {
    Form.SetName(u"Host");
    Form.SetBounds(0, 0, 400, 300);
    Form.SetVisible(true);
  }
  // T needs a constructor taking the form as owner. The bounds are relative to the form, so a test
  // that clicks inside a control adds the control's left and top to the point it wants.
  template <typename T>
  T* Add(const char16_t* AName, int32_t AX, int32_t AY, int32_t AW, int32_t AH)
  {
    T* c = new T(&Form);
    c->SetName(AName);
    c->SetParent(&Form);
    c->SetBounds(AX, AY, AW, AH);
    return c;
  }
};

}  // namespace

TEST(ToolkitControls, EditsTakeTypingSelectionAndLimits)
{
  TTkCtlForm f;
  auto* ed = f.Add<TEdit>(u"ed", 10, 10, 150, 21);
  int changes = 0;
  ed->OnChange = [&](TObject*) { ++changes; };
  TQELTestDriver::TypeText(f.Form, u"ed", u"Hello");
  EXPECT_EQ(ed->GetText(), u"Hello");
  // One OnChange per typed character: five letters, five calls.
  EXPECT_EQ(changes, 5);
  TQELTestDriver::PressKey(f.Form, VK_BACK);
  // Backspace left "Hell" with the caret at 4, so Shift+Home selects characters 0 to 4.
  TQELTestDriver::PressKey(f.Form, VK_HOME, kLinuxShift);  // selects back to the start
  EXPECT_EQ(ed->GetSelText(), u"Hell");
  // Typing over a selection replaces it, so "J" takes the place of the four selected letters.
  TQELTestDriver::TypeText(f.Form, u"", u"J");
  EXPECT_EQ(ed->GetText(), u"J");
  TQELTestDriver::PressKey(f.Form, 'A', kLinuxCtrl);
  TQELTestDriver::PressKey(f.Form, VK_DELETE);
  EXPECT_EQ(ed->GetText(), u"");

  // The limit cuts typing off rather than refusing it whole: of six letters the first three stay.
  ed->SetMaxLength(3);
  TQELTestDriver::TypeText(f.Form, u"", u"abcdef");
  EXPECT_EQ(ed->GetText(), u"abc");
  // The mask changes what is displayed, not what is stored; GetText below still returns "abc".
  ed->SetPasswordChar(u'*');
  EXPECT_EQ(ed->DisplayText(), u"***");
  ed->SetReadOnly(true);
  TQELTestDriver::PressKey(f.Form, VK_BACK);
  EXPECT_EQ(ed->GetText(), u"abc");

  // A click puts the caret between the characters nearest to it.
  ed->SetReadOnly(false);
  ed->SetPasswordChar(0);
  ed->SetMaxLength(0);
  ed->SetText(u"iiiiWWWW");
  // A one-pixel canvas will do, because it measures and never draws. It takes the edit's own font
  // so that both agree on the character widths.
  TQELLinuxDC dc(1, 1);
  dc.SetTextFont(ed->GetFont());
  // The text is taken to start 3 pixels inside the edit. The five characters "iiiiW" end at x, and
  // the click goes one pixel past that, so the nearest gap is the one after character 5. Mixing
  // narrow and wide letters means an average character width would give the wrong caret.
  const int32_t x = 3 + dc.TextWidth(u"iiiiW");
  TQELTestDriver::ClickAt(f.Form, 10 + x + 1, 20);
  EXPECT_EQ(ed->GetSelStart(), 5);

  // A memo keeps its lines and its text in step; Return breaks a line.
  auto* memo = f.Add<TMemo>(u"memo", 10, 50, 200, 100);
  TQELTestDriver::TypeText(f.Form, u"memo", u"one\rtwo");
  ASSERT_EQ(memo->GetLines().Count(), 2);
  EXPECT_EQ(memo->GetLines().GetStrings(1), u"two");
  // A line added through the list has to show up in the text too, joined with CR LF and with no
  // break after the last line.
  memo->GetLines().Add(u"three");
  EXPECT_EQ(memo->GetText(), u"one\r\ntwo\r\nthree");
}

TEST(ToolkitControls, ListsComboUpDownPagesAndTrees)
{
  TTkCtlForm f;
  // List box: a click chooses the row under it, keys move, OnClick follows.
  auto* lb = f.Add<TListBox>(u"lb", 10, 10, 120, 100);
  lb->GetItems().SetText(u"a\nb\nc\nd");
  int clicks = 0;
  lb->OnClick = [&](TObject*) { ++clicks; };
  // ItemRect is relative to the list box, so the click adds the box's top of 10 and then one pixel
  // to be inside the row.
  const TQELLinuxRect row2 = lb->ItemRect(2);
  TQELTestDriver::ClickAt(f.Form, 20, 10 + row2.Top + 1);
  EXPECT_EQ(lb->GetItemIndex(), 2);
  TQELTestDriver::PressKey(f.Form, VK_DOWN);
  TQELTestDriver::PressKey(f.Form, VK_DOWN);  // already the last row: nothing
  EXPECT_EQ(lb->GetItemIndex(), 3);
  // The mouse click counts once and the first Down, from row 2 to 3, once more. The second Down
  // moves nothing and must not fire.
  EXPECT_EQ(clicks, 2);

  // Editable combo box: typing picks the equal item, Up/Down choose.
  auto* cb = f.Add<TComboBox>(u"cb", 150, 10, 120, 21);
  cb->GetItems().SetText(u"8\n10.5\n11\n12");
  int selects = 0;
  cb->OnSelect = [&](TObject*) { ++selects; };
  TQELTestDriver::TypeText(f.Form, u"cb", u"10.5");
  EXPECT_EQ(cb->GetItemIndex(), 1);
  TQELTestDriver::PressKey(f.Form, VK_DOWN);
  EXPECT_EQ(cb->GetText(), u"11");
  // Typing "10.5" matched item 1 without firing OnSelect; the one call comes from the Down key
  // that moved on to "11".
  EXPECT_EQ(selects, 1);
  TQELTestDriver::PressKey(f.Form, VK_DOWN, kLinuxAlt);
  EXPECT_TRUE(cb->GetDroppedDown());
  TQELTestDriver::PressKey(f.Form, VK_ESCAPE);
  EXPECT_FALSE(cb->GetDroppedDown());
  TQELTestDriver::TypeText(f.Form, u"cb", u"13");
  // No item equals the text now, so the index drops to -1 instead of keeping the earlier choice.
  EXPECT_EQ(cb->GetItemIndex(), -1);

  // Up-down with its associate and wrapping.
  auto* ed = f.Add<TEdit>(u"edSize", 150, 50, 50, 21);
  auto* ud = f.Add<TUpDown>(u"ud", 200, 50, 17, 21);
  ud->SetMin(1);
  ud->SetMax(3);
  ud->SetWrap(true);
  // Linked before the position is set, so that SetPosition writes "3" into the edit.
  ud->SetAssociate(ed);
  ud->SetPosition(3);
  EXPECT_EQ(ed->GetText(), u"3");
  TQELTestDriver::ClickAt(f.Form, 205, 52);  // upper half: next, wraps to Min
  EXPECT_EQ(ud->GetPosition(), 1);
  // The control spans y 50 to 71, so 69 is in the lower half: one step down from Min 1 wraps to
  // Max 3.
  TQELTestDriver::ClickAt(f.Form, 205, 69);
  EXPECT_EQ(ud->GetPosition(), 3);
  EXPECT_EQ(ed->GetText(), u"3");

  // Page control: a click on a tab changes the page unless refused.
  auto* pc = f.Add<TPageControl>(u"pc", 10, 120, 300, 150);
  auto* p1 = new TTabSheet(&f.Form);
  p1->SetCaption(u"Font");
  p1->SetPageControl(pc);
  auto* p2 = new TTabSheet(&f.Form);
  p2->SetCaption(u"Advanced");
  p2->SetPageControl(pc);
  // The first sheet attached becomes the active page, and attaching a second one leaves it active
  // but hidden itself.
  EXPECT_EQ(pc->GetActivePage(), p1);
  EXPECT_TRUE(p1->GetVisible());
  EXPECT_FALSE(p2->GetVisible());
  bool allow = false;
  int changes = 0;
  // The handler reads allow by reference, so the same handler refuses the first click and lets the
  // second through.
  pc->OnChanging = [&](TObject*, bool& AAllow) { AAllow = allow; };
  pc->OnChange = [&](TObject*) { ++changes; };
  const TQELLinuxRect tab = pc->TabRect(1);
  TQELTestDriver::ClickAt(f.Form, 10 + tab.Left + 3, 120 + tab.Top + 3);
  EXPECT_EQ(pc->GetActivePageIndex(), 0);
  allow = true;
  TQELTestDriver::ClickAt(f.Form, 10 + tab.Left + 3, 120 + tab.Top + 3);
  EXPECT_EQ(pc->GetActivePageIndex(), 1);
  // The refused click must not fire OnChange, so two clicks give one call.
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(p2->GetTop(), pc->GetTabHeight() + 2);  // the page sits below the tabs
  // The active page is deleted while still attached, so the page control has to drop it and fall
  // back to the page that is left.
  delete p2;
  EXPECT_EQ(pc->GetActivePage(), p1);

  // Tree view: keys walk the visible nodes, Right opens, Left closes.
  auto* tv = f.Add<TTreeView>(u"tv", 300, 10, 90, 100);
  TTreeNode* body = tv->GetItems().AddChild(nullptr, u"Body");
  tv->GetItems().AddChild(body, u"Paragraph 1");
  tv->GetItems().AddChild(body, u"Paragraph 2");
  // Add makes a sibling of Body, where AddChild made children: Body and Headers are at level 0,
  // the two paragraphs at level 1.
  tv->GetItems().Add(body, u"Headers");
  std::vector<std::u16string> seen;
  // The node is null when the selection is cleared; that is recorded as "-" and checked after the
  // delete below.
  tv->OnChangeNode = [&](TObject*, TTreeNode* ANode) { seen.push_back(ANode ? ANode->GetText() : u"-"); };
  // PressKey names no control, so the tree must hold the focus before the keys are sent.
  tv->SetFocus();
  TQELTestDriver::PressKey(f.Form, VK_HOME);
  TQELTestDriver::PressKey(f.Form, VK_DOWN);  // Body is closed: Headers
  TQELTestDriver::PressKey(f.Form, VK_UP);
  TQELTestDriver::PressKey(f.Form, VK_RIGHT);  // opens Body
  TQELTestDriver::PressKey(f.Form, VK_DOWN);
  // Five keys give four entries, because Right opens Body without moving the selection.
  EXPECT_EQ(seen, (std::vector<std::u16string>{u"Body", u"Headers", u"Body", u"Paragraph 1"}));
  EXPECT_EQ(tv->GetItems().Count(), 4);
  EXPECT_EQ(tv->GetSelected()->Level(), 1);
  // This frees the selected child as well, so neither body nor the old selection may be used
  // afterwards.
  body->Delete();  // the selected node goes with its parent
  EXPECT_EQ(tv->GetSelected(), nullptr);
  EXPECT_EQ(seen.back(), u"-");
}

TEST(ToolkitControls, ImageListsServeMenusAndActions)
{
  TForm form;
  auto* images = new TImageList(&form);
  images->SetSize(8, 8);
  // Colours keep red in the low byte, so 0x0000FF is red and 0x00FF00 green. AddColor returns the
  // index of the new picture.
  EXPECT_EQ(images->AddColor(0x0000FF), 0);  // red
  EXPECT_EQ(images->AddColor(0x00FF00), 1);
  TQELLinuxDC dc(20, 20);
  dc.FillRect({0, 0, 20, 20}, 0xFFFFFF);
  images->Draw(&dc, 2, 2, 0);
  EXPECT_EQ(dc.GetPixel(2, 2), 0xFFFFFFu);  // the transparent border
  // Drawn at (2, 2), the picture has its own pixel (3, 3) here, inside the border. The check at
  // (13, 13) below reads the same spot of the picture drawn at (10, 10).
  EXPECT_EQ(dc.GetPixel(5, 5), 0x0000FFu);
  images->Draw(&dc, 10, 10, 1, false);  // disabled: a grey half as strong
  const uint32_t grey = dc.GetPixel(13, 13);
  EXPECT_EQ(grey & 0xFF, (grey >> 8) & 0xFF);
  EXPECT_NE(grey, 0xFFFFFFu);
  images->Draw(&dc, 0, 0, 5);  // outside the list: nothing

  auto* actions = new TActionList(&form);
  actions->SetImages(images);
  auto* bold = new TAction(&form);
  bold->SetCaption(u"&Bold");
  bold->SetImageIndex(1);
  bold->SetAutoCheck(true);
  bold->SetShortCut(ShortCut('B', kLinuxCtrl));
  bold->SetActionList(actions);
  int executed = 0;
  bold->OnExecute = [&](TObject*) { ++executed; };

  auto* menu = new TPopupMenu(&form);
  menu->SetImages(images);
  auto* item = new TMenuItem(menu);
  menu->GetItems()->Add(item);
  // The item was given no caption, picture or shortcut of its own; the values checked next come
  // from the action.
  item->SetAction(bold);
  EXPECT_EQ(item->GetCaption(), u"&Bold");
  EXPECT_EQ(item->GetImageIndex(), 1);
  EXPECT_EQ(ShortCutToText(item->GetShortCut()), u"Ctrl+B");
  // The click runs the action, which calls OnExecute and, through AutoCheck, turns its check mark
  // on.
  item->Click();
  EXPECT_EQ(executed, 1);
  EXPECT_TRUE(item->GetChecked());  // follows the action
  // A change made after linking must reach the item as well, not just the values present at
  // SetAction.
  bold->SetEnabled(false);
  EXPECT_FALSE(item->GetEnabled());

  delete images;  // everyone forgets it
  EXPECT_EQ(actions->Images(), nullptr);
  EXPECT_EQ(menu->GetImages(), nullptr);
  // The item outlives its action here, so its link has to become null rather than dangle.
  delete bold;
  EXPECT_EQ(item->GetAction(), nullptr);
}

TEST(ToolkitControls, TheFormSurfaceShowsTheControls)
{
  TTkCtlForm f;
  f.Form.SetColor(0xF0F0F0);
  auto* label = f.Add<TLabel>(u"lbl", 20, 20, 10, 10);
  TQELLinuxTextFont font;
  font.Name = u"Liberation Sans";
  font.Height = -20;
  label->SetFont(font);
  label->SetCaption(u"Hello toolkit");  // auto-size
  // The label was made 10 pixels wide, so a width above 100 shows that setting the caption resized
  // it.
  EXPECT_GT(label->GetWidth(), 100);
  auto* panel = f.Add<TPanel>(u"pnl", 0, 0, 50, 40);
  panel->SetAlign(alBottom);
  // Aligned to the bottom, the 40-pixel panel sits at 300 - 40 = 260 and its width of 50 stretches
  // to the form's 400.
  EXPECT_EQ(panel->GetTop(), 260);
  EXPECT_EQ(panel->GetWidth(), 400);
  panel->SetColor(0x00FF00);
  TQELLinuxDC& surface = f.Form.RenderSurface();
  EXPECT_EQ(surface.GetPixel(5, 5), 0xF0F0F0u);
  EXPECT_EQ(surface.GetPixel(200, 280), 0x00FF00u);
  // Any pixel in the label's box that differs from the form colour counts as ink. The panel starts
  // at y 260, well below, and cannot add to the count.
  int ink = 0;
  for (int y = 20; y < 20 + label->GetHeight(); ++y)
    for (int x = 20; x < 20 + label->GetWidth(); ++x)
      if (surface.GetPixel(x, y) != 0xF0F0F0u) ++ink;
  EXPECT_GT(ink, 100);
}

TEST(ToolkitControls, WrongDescriptionsNameTheirLine)
{
  struct TCase {
    const char* What;
    std::u16string Text;
    // A piece of the message, not the whole of it.
    const char16_t* Expected;
  };
  const std::u16string head = u"object F: TForm\n";
  // The duplicate name case uses "B" and "b", so names must compare without regard to case. The
  // too deep case opens 70 panels and closes none, so the depth limit has to be reported before
  // the missing "end".
  const TCase cases[] = {
      {"unterminated string", head + u"  Caption = 'abc\nend\n", u"line 2"},
      {"missing end", head + u"  object B: TButton\n  end\n", u"\"end\" is missing"},
      {"unknown class", head + u"  object B: TNoSuchThing\n  end\nend\n", u"TNoSuchThing"},
      {"unknown property", head + u"  Colour = clRed\nend\n", u"line 2"},
      {"bad enum", head + u"  object B: TButton\n    ModalResult = mrMaybe\n  end\nend\n", u"line 3"},
      {"link to nothing", head + u"  object L: TLabel\n    FocusControl = Nowhere\n  end\nend\n", u"Nowhere"},
      {"link of the wrong class", head +
           u"  object L: TLabel\n    Caption = 'x'\n  end\n  object U: TUpDown\n    Associate = L\n  end\n"
           u"  object M: TButton\n    PopupMenu = U\n  end\nend\n",
       u"not of the right class"},
      {"number too big", head + u"  Width = 99999999999\nend\n", u"out of range"},
      {"unknown handler", head + u"  OnShow = Nobody\nend\n", u"Nobody"},
      {"duplicate name", head + u"  object B: TButton\n  end\n  object b: TButton\n  end\nend\n", u"line 4"},
      {"too deep", head + [] {
         std::u16string s;
         for (int i = 0; i < 70; ++i) s += u"object P" + IntToStr(i) + u": TPanel\n";
         return s;
       }(),
       u"nested too deeply"},
      {"text after end", head + u"end\nend\n", u"after the last"},
  };
  for (const TCase& c : cases) {
    // A fresh form for each case, so that objects built before an error cannot disturb the next
    // one.
    TForm form;
    try {
      QELReadFormDescription(form, c.Text);
      ADD_FAILURE() << c.What << ": no exception";
    } catch (const EQELFormDescriptionError& e) {
      EXPECT_NE(e.Message().find(c.Expected), std::u16string::npos) << c.What << ": " << U8(e.Message());
    }
    // The reader leaves by an exception partway through and must still switch the loading state
    // off.
    EXPECT_FALSE(form.Loading()) << c.What;
  }
  // Strings joined from pieces and codes, sets, colours and a property
  // hook for classes the toolkit does not know.
  TForm form;
  TQELFormReadOptions options;
  std::vector<std::u16string> hooked;
  // Returning true claims the property as handled. Each call is recorded first, so the single
  // entry expected below also shows that the hook is not asked about properties the form knows.
  options.PropertyHook = [&](TComponent*, const std::u16string& AProp, const TQELFormValue& AValue, TFormBuilder&) {
    hooked.push_back(AProp + u"=" + AValue.Str);
    return AProp == u"Special";
  };
  QELReadFormDescription(form,
                         u"object F: TForm\n  Caption = 'It''s'#32 + 'here'#$263A\n  Color = clWindow\n"
                         u"  Font.Style = [fsBold, fsItalic]\n  Special = Thing\nend\n",
                         options);
  // The doubled quote gives one apostrophe, #32 is a space, "+" joins the pieces and #$263A is a
  // character code in hexadecimal.
  EXPECT_EQ(form.GetCaption(), u"It's here\u263A");
  EXPECT_EQ(form.GetColor(), 0xFFFFFFu);
  EXPECT_TRUE(form.GetFont().Bold);
  EXPECT_TRUE(form.GetFont().Italic);
  EXPECT_EQ(hooked, (std::vector<std::u16string>{u"Special=Thing"}));
}
