// Forms of the headless toolkit with their scripted user: modal loops
// answered by the test driver, popup menus, dialogs, and input routed to
// the focused, captured or hit control.
#include "Platform/Linux/Forms_Linux.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Platform/Linux/Dialogs_Linux.h"
#include "Platform/Linux/FormDescription_Linux.h"
#include "Platform/Linux/Menus_Linux.h"
#include "Platform/Linux/StdCtrls_Linux.h"
#include "Platform/Linux/TestDriver_Linux.h"
#include "Platform/Strings.h"

namespace {

// Parsed into the form that TTkFindForm holds, so several tests rest on its details. The label
// comes first but edFind is the control that gets the focus when the form shows. The OnChange and
// OnSelect names have to match the keys of options.Handlers. The third item of cbScope joins a
// character code and a quoted part into one string. Default and Cancel tie Return to mrOk and
// Escape to mrCancel.
const char16_t* const kTkFindDialog = uR"(
object FindDialog: TForm
  Caption = 'Find and Replace'
  Width = 400
  Height = 180
  object lblFind: TLabel
    Left = 8
    Top = 12
    Caption = 'Fi&nd what:'
    FocusControl = edFind
  end
  object edFind: TEdit
    Left = 90
    Top = 8
    Width = 200
    OnChange = FindChanged
  end
  object edPassword: TEdit
    Left = 90
    Top = 36
    PasswordChar = '*'
  end
  object cbScope: TComboBox
    Left = 90
    Top = 64
    Style = csDropDownList
    Items = 'Whole document', 'Selection', #$263A' smile'
    ItemIndex = 0
    OnSelect = ScopeSelected
  end
  object btnOK: TButton
    Left = 230
    Top = 140
    Caption = 'OK'
    ModalResult = mrOk
    Default = True
  end
  object btnCancel: TButton
    Left = 310
    Top = 140
    Caption = 'Cancel'
    ModalResult = mrCancel
    Cancel = True
  end
end
)";

// Owns a form read from kTkFindDialog and counts two of its events. The handlers capture this, so
// an instance has to stay where it was built: a moved one would still count into the old object.
struct TTkFindForm {
  std::unique_ptr<TForm> Form = std::make_unique<TForm>();
  int Changes = 0;
  int Selects = 0;
  TTkFindForm()
  {
    TQELFormReadOptions options;
    // The handlers go in before the read, since the description names them only as text and the
    // reader gets the table with that call.
    options.Handlers[u"FindChanged"] = [this](TObject*) { ++Changes; };
    options.Handlers[u"ScopeSelected"] = [this](TObject*) { ++Selects; };
    QELReadFormDescription(*Form, kTkFindDialog, options);
  }
  template <typename T>
  T* Get(const char16_t* AName)
  {
    // Gives null for an unknown name and also for a component of another class, so a wrong type
    // shows up as a missing control.
    return dynamic_cast<T*>(Form->FindComponent(AName));
  }
};

// A control that logs what reaches it.
class TTkProbe : public TQELLinuxControl {
 public:
  explicit TTkProbe(TComponent* AOwner, std::vector<std::string>& ALog) : TQELLinuxControl(AOwner), FLog(ALog)
  {
    // Tab moves the focus between probes in the input test, which needs them to be tab stops.
    SetTabStop(true);
  }
  bool WantArrows = false;

 protected:
  // Claims the left and right arrows only, and only while WantArrows is set. Tab is not claimed,
  // so it still moves the focus.
  bool WantSpecialKey(uint16_t AKey) override { return WantArrows && (AKey == VK_LEFT || AKey == VK_RIGHT); }
  void KeyDown(uint16_t AKey, uint32_t AKeyData) override
  {
    // Shift is read from the keyboard state and Alt from a bit of the key data, so one entry
    // checks both ways. Left with both held gives "a key 37 shift alt" for the probe named a.
    FLog.push_back(U8(Name()) + " key " + std::to_string(AKey) + (QELLinuxKeyboardState().Shift ? " shift" : "") +
                   ((AKeyData & kLinuxKeyDataAlt) ? " alt" : ""));
  }
  void KeyPress(char16_t AChar) override { FLog.push_back(U8(Name()) + " char " + std::to_string(int(AChar))); }
  void MouseDown(TQELLinuxMouseButton, uint16_t AShift, int32_t AX, int32_t AY) override
  {
    // The position is in the probe's own coordinates, and the double-click mark comes from a bit
    // in the shift state.
    FLog.push_back(U8(Name()) + " down " + std::to_string(AX) + "," + std::to_string(AY) +
                   ((AShift & kLinuxDouble) ? " double" : ""));
  }
  void MouseMove(uint16_t, int32_t AX, int32_t AY) override
  {
    FLog.push_back(U8(Name()) + " move " + std::to_string(AX) + "," + std::to_string(AY));
  }
  void MouseWheel(int32_t ADelta, uint16_t, int32_t, int32_t) override
  {
    FLog.push_back(U8(Name()) + " wheel " + std::to_string(ADelta));
  }
  void MouseLeave() override { FLog.push_back(U8(Name()) + " leave"); }
  void FocusReceived() override { FLog.push_back(U8(Name()) + " focus"); }

 private:
  // One log shared by all the probes of a test, which is what shows the order of events between
  // controls. It is a reference, so the vector has to be declared before the form that owns the
  // probes.
  std::vector<std::string>& FLog;
};

}  // namespace

TEST(ToolkitForms, ModalDialogFromADescriptionIsAnsweredByTheScript)
{
  TTkFindForm f;
  ASSERT_NE(f.Get<TEdit>(u"edFind"), nullptr);
  EXPECT_EQ(f.Form->Name(), u"FindDialog");
  EXPECT_EQ(f.Form->GetCaption(), u"Find and Replace");
  EXPECT_EQ(f.Get<TComboBox>(u"cbScope")->GetItems().GetStrings(2), u"\u263A smile");
  EXPECT_EQ(f.Get<TComboBox>(u"cbScope")->GetText(), u"Whole document");
  EXPECT_EQ(f.Get<TLabel>(u"lblFind")->GetFocusControl(), f.Get<TEdit>(u"edFind"));

  // Stands outside the form and holds the focus beforehand, so that the test can see the modal
  // loop give it back.
  TQELLinuxControl outside;
  outside.SetBounds(0, 0, 10, 10);
  outside.SetFocus();

  TQELTestDriver driver;
  // Only queues the step. The lambda runs later, inside ShowModal, while the form is visible and
  // modal.
  driver.ExpectModal(u"FindDialog", [&](TForm& AForm) {
    EXPECT_TRUE(AForm.GetVisible());
    EXPECT_TRUE(AForm.IsModal());
    // The first control in tab order has the focus when the form shows.
    EXPECT_EQ(TQELLinuxControl::FocusedControl(), f.Get<TEdit>(u"edFind"));
    TQELTestDriver::TypeText(AForm, u"edFind", u"needle");
    TQELTestDriver::TypeText(AForm, u"edPassword", u"s3cret");
    // The drop-down list opens with a click and a row is chosen by mouse.
    TComboBox* scope = f.Get<TComboBox>(u"cbScope");
    TQELTestDriver::Click(AForm, u"cbScope");
    // A failed assertion here leaves only the lambda. The form is then unanswered and ShowModal
    // raises, as in the "left open" case of the next test.
    ASSERT_TRUE(scope->GetDroppedDown());
    const TQELLinuxRect list = scope->DropDownRect();
    // Two row heights and two pixels below the list's top lies just inside the third row, index 2.
    // The list's rectangle is in the combo box's client coordinates, so the point is converted
    // before the click.
    const TQELLinuxPoint row = scope->ClientToScreen({10, list.Top + scope->GetItemHeight() * 2 + 2});
    TQELTestDriver::ClickAt(AForm, row.X, row.Y);
    EXPECT_FALSE(scope->GetDroppedDown());
    // Return clicks the default button.
    TQELTestDriver::PressKey(AForm, VK_RETURN);
  });
  // The script runs within this call, and Return on the default button supplies the result.
  EXPECT_EQ(f.Form->ShowModal(), mrOk);
  EXPECT_EQ(driver.PendingSteps(), 0) << U8(driver.PendingDescription());
  EXPECT_FALSE(f.Form->GetVisible());
  EXPECT_EQ(TQELLinuxControl::FocusedControl(), &outside);  // the focus came back
  EXPECT_EQ(f.Get<TEdit>(u"edFind")->GetText(), u"needle");
  // One change for each of the six characters of "needle"; edPassword has no OnChange and adds
  // nothing.
  EXPECT_EQ(f.Changes, 6);
  EXPECT_EQ(f.Get<TEdit>(u"edPassword")->DisplayText(), u"******");
  EXPECT_EQ(f.Get<TComboBox>(u"cbScope")->GetItemIndex(), 2);
  // Only the row clicked in the list counts. Setting ItemIndex to 0 while the description was read
  // did not raise OnSelect.
  EXPECT_EQ(f.Selects, 1);

  // Escape clicks the cancel button; a click on a button ends the loop too.
  driver.ExpectModal(u"FindDialog", [](TForm& AForm) { TQELTestDriver::PressKey(AForm, VK_ESCAPE); });
  // The same form is shown again after it was closed, with a new step queued for each run.
  EXPECT_EQ(f.Form->ShowModal(), mrCancel);
  driver.ExpectModalClick(u"", u"btnOK");
  EXPECT_EQ(f.Form->ShowModal(), mrOk);
  // One entry for each of the three modal runs.
  EXPECT_EQ(driver.Log().size(), 3u);
}

// Shows the dialog once per case with a script that does not answer it, and checks both the
// message of the exception and the state left behind.
TEST(ToolkitForms, UnansweredPromptsRaiseNamingWhatShowed)
{
  struct TCase {
    const char* What;
    std::function<void(TQELTestDriver*)> Script;  // nil: no driver at all
    const char16_t* Expected;
  };
  const TCase cases[] = {
      {"no host", nullptr, u"\"FindDialog\""},
      {"empty script", [](TQELTestDriver*) {}, u"\"FindDialog\""},
      {"other form expected", [](TQELTestDriver* d) { d->ExpectModalResult(u"FontDialog", mrOk); },
       u"FontDialog"},
      {"popup expected", [](TQELTestDriver* d) { d->ExpectPopupIndex(0); }, u"popup menu"},
      {"left open", [](TQELTestDriver* d) { d->ExpectModal(u"FindDialog", [](TForm&) {}); }, u"left the modal form"},
  };
  for (const TCase& c : cases) {
    // A new form for each case, so that state left by one failure cannot hide or cause another.
    TTkFindForm f;
    // Stays null when the case has no script, which is how the case without a host is made.
    // Declared after the form, so the driver goes first at the end of each pass.
    std::unique_ptr<TQELTestDriver> driver;
    if (c.Script) {
      driver = std::make_unique<TQELTestDriver>();
      c.Script(driver.get());
    }
    try {
      f.Form->ShowModal();
      // Reached only if ShowModal returned normally, which would mean that a prompt went
      // unnoticed.
      ADD_FAILURE() << c.What << ": no exception";
    } catch (const EQELNoUIHost& e) {
      EXPECT_NE(e.Message().find(c.Expected), std::u16string::npos) << c.What << ": " << U8(e.Message());
      // The form that showed is named in every case, even where the script waited for another form
      // or for a popup menu.
      EXPECT_NE(e.Message().find(u"FindDialog"), std::u16string::npos) << c.What;
    }
    // The exception leaves through the modal loop, so these checks make sure the form was hidden
    // and taken off the list of modal forms on the way out.
    EXPECT_FALSE(f.Form->IsModal()) << c.What;
    EXPECT_FALSE(f.Form->GetVisible()) << c.What;
    EXPECT_TRUE(QELLinuxModalForms().empty()) << c.What;
  }
  // The last driver was destroyed with its pass of the loop, and no host may stay registered after
  // it.
  EXPECT_EQ(QELLinuxUIHost(), nullptr);
}

TEST(ToolkitForms, PopupMenuItemsByIndexCountSeparators)
{
  TForm form;
  form.SetName(u"Main");
  std::vector<std::u16string> clicked;
  auto* menu = new TPopupMenu(&form);
  menu->SetName(u"pmEdit");
  // The menu owns each item, while AParent decides where it appears. The caption is read at the
  // time of the click, with its ampersand still in it.
  auto add = [&](TMenuItem* AParent, const char16_t* ACaption) {
    auto* item = new TMenuItem(menu);
    item->SetCaption(ACaption);
    item->OnClick = [&clicked, item](TObject*) { clicked.push_back(item->GetCaption()); };
    AParent->Add(item);
    return item;
  };
  // The top level becomes 0 Cut, 1 separator, 2 Copy, 3 Paste (disabled) and 4 More. Bold sits
  // under More and has no index at this level.
  add(menu->GetItems(), u"Cu&t");
  add(menu->GetItems(), u"-");
  TMenuItem* copy = add(menu->GetItems(), u"&Copy");
  add(menu->GetItems(), u"Paste")->SetEnabled(false);
  TMenuItem* more = add(menu->GetItems(), u"More");
  add(more, u"Bold");
  EXPECT_EQ(copy->MenuIndex(), 2);
  EXPECT_TRUE(menu->GetItems()->Items(1)->IsLine());

  TQELTestDriver driver;
  // The separator takes index 1, so Copy is 2. Popup returns the chosen item after its OnClick
  // ran.
  driver.ExpectPopupIndex(2);
  EXPECT_EQ(menu->Popup(10, 20), copy);
  // The bar separates the levels of the path, so this goes through More to the item below it.
  driver.ExpectPopupCaption(u"More|Bold");
  menu->Popup(0, 0);
  driver.ExpectPopupDismiss();
  EXPECT_EQ(menu->Popup(0, 0), nullptr);
  // Two entries for three popups: the dismissed one clicked nothing.
  EXPECT_EQ(clicked, (std::vector<std::u16string>{u"&Copy", u"Bold"}));

  // A separator or a disabled item cannot be chosen.
  for (int index : {1, 3, 9}) {
    driver.ExpectPopupIndex(index);
    EXPECT_THROW(menu->Popup(0, 0), EQELNoUIHost) << index;
  }

  // A right click on a control opens its (or its parent's) popup menu at
  // the screen point, with the control as the popup component.
  auto* panel = new TPanel(&form);
  panel->SetParent(&form);
  panel->SetBounds(20, 30, 100, 50);
  // The panel gets no menu of its own, so the click has to find the form's. The point 25,35 is
  // inside the panel, which spans 20 to 120 across and 30 to 80 down.
  form.SetPopupMenu(menu);
  form.SetVisible(true);
  driver.ExpectPopupIndex(0);
  TQELTestDriver::ClickAt(form, 25, 35, TQELLinuxMouseButton::Right);
  EXPECT_EQ(menu->GetPopupComponent(), panel);
  EXPECT_EQ(menu->GetPopupX(), 25);
  EXPECT_EQ(menu->GetPopupY(), 35);
  EXPECT_EQ(clicked.back(), u"Cu&t");
  // Zero also shows that the three steps which raised were used up and did not block the later
  // one.
  EXPECT_EQ(driver.PendingSteps(), 0);
}

TEST(ToolkitForms, InputGoesToTheFocusedCapturedOrHitControl)
{
  std::vector<std::string> log;
  TForm form;
  form.SetBounds(0, 0, 300, 200);
  auto* a = new TTkProbe(&form, log);
  a->SetName(u"a");
  a->SetParent(&form);
  a->SetBounds(10, 10, 100, 50);
  auto* b = new TTkProbe(&form, log);
  b->SetName(u"b");
  b->SetParent(&form);
  b->SetBounds(150, 10, 100, 50);
  auto* inner = new TTkProbe(&form, log);
  inner->SetName(u"inner");
  // A child of b, so its corner is at 160,20 on the form: 150 + 10 and 10 + 10.
  inner->SetParent(b);
  inner->SetBounds(10, 10, 20, 20);
  form.SetVisible(true);

  // Mouse: the deepest control under the point, in its own coordinates;
  // leaving a control tells it.
  form.InputMouseMove(0, 20, 20);
  // Over inner, which lies within b: 165 - 160 and 25 - 20 give 5,5. The next point, 200,50, is
  // outside inner but still in b and gives 50,40.
  form.InputMouseMove(0, 165, 25);
  form.InputMouseMove(0, 200, 50);
  EXPECT_EQ(log, (std::vector<std::string>{"a move 10,10", "a leave", "inner move 5,5", "inner leave", "b move 50,40"}));
  log.clear();

  // Capture: once a control captures the mouse it gets the moves outside it.
  b->SetCaptureMouseStyle(true);
  form.InputMouseDown(TQELLinuxMouseButton::Left, 0, 200, 50);
  EXPECT_TRUE(b->HasCapture());
  // This point is over a, yet b gets it as 20 - 150 and 20 - 10, that is -130,10. Neither a nor
  // inner logs anything.
  form.InputMouseMove(0, 20, 20);
  form.InputMouseUp(TQELLinuxMouseButton::Left, 0, 20, 20);
  // The release ends the capture. It leaves no log entry, because the probe does not override a
  // handler for it.
  EXPECT_FALSE(b->HasCapture());
  EXPECT_EQ(log, (std::vector<std::string>{"b down 50,40", "b move -130,10"}));
  log.clear();

  // Double click: the second press carries the double-click bit.
  int dbl = 0;
  a->OnDblClick = [&](TObject*) { ++dbl; };
  TQELTestDriver::DoubleClickAt(form, 30, 30);
  EXPECT_EQ(dbl, 1);
  EXPECT_EQ(log.back(), "a down 20,20 double");
  log.clear();

  // Keys and characters go to the focused control with the shift state;
  // Tab moves the focus in tab order unless the control wants the key.
  a->SetFocus();
  // Drops the entry that SetFocus itself logged, so the list below starts with the first key.
  log.clear();
  form.InputKeyDown(VK_LEFT, kLinuxShift | kLinuxAlt);
  form.InputChar(u'x');
  // The order is a, b, inner: two tabs go forward and Shift+Tab goes back to b. The Tab key itself
  // is not logged by a probe.
  form.InputKeyDown(VK_TAB, 0);
  form.InputKeyDown(VK_TAB, 0);
  form.InputKeyDown(VK_TAB, kLinuxShift);
  EXPECT_EQ(log, (std::vector<std::string>{"a key 37 shift alt", "a char 120", "b focus", "inner focus", "b focus"}));
  log.clear();
  // The focus is still on b from the last Shift+Tab, so b gets the key.
  b->WantArrows = true;
  form.InputKeyDown(VK_RIGHT, 0);
  EXPECT_EQ(log, (std::vector<std::string>{"b key 39"}));
  log.clear();

  // The wheel goes to the focused control, in 120ths of a notch.
  form.InputMouseWheel(-240, 0, 20, 20);
  EXPECT_EQ(log, (std::vector<std::string>{"b wheel -240"}));
  log.clear();

  // A hidden control gives up the focus; the hit test passes it by.
  b->SetVisible(false);
  EXPECT_EQ(TQELLinuxControl::FocusedControl(), nullptr);
  // The point was over inner; with its parent hidden, inner is skipped too and the form itself is
  // hit.
  EXPECT_EQ(form.ControlAtPos(165, 25), &form);
}

TEST(ToolkitForms, MainMenuShortcutsAndShortcutTexts)
{
  TForm form;
  auto* menu = new TMainMenu(&form);
  auto* file = new TMenuItem(menu);
  file->SetCaption(u"&Format");
  menu->GetItems()->Add(file);
  auto* bold = new TMenuItem(menu);
  bold->SetCaption(u"&Bold");
  bold->SetShortCut(ShortCut('B', kLinuxCtrl));
  bold->SetAutoCheck(true);
  // The item with the shortcut sits one level down, so the key has to be found in a sub-menu that
  // is not open.
  file->Add(bold);
  form.SetMenu(menu);
  form.SetVisible(true);
  int clicks = 0;
  bold->OnClick = [&](TObject*) { ++clicks; };
  TQELTestDriver::PressKey(form, 'B', kLinuxCtrl);
  EXPECT_EQ(clicks, 1);
  // The test's OnClick does not touch the check mark; AutoCheck turned it on.
  EXPECT_TRUE(bold->GetChecked());
  TQELTestDriver::PressKey(form, 'B', 0);  // without Ctrl it is not the shortcut
  EXPECT_EQ(clicks, 1);

  struct TCase {
    TShortCut ShortCut;
    const char16_t* Text;
  };
  // With two modifiers, Ctrl is written before Alt. A zero shortcut gives an empty text.
  const TCase cases[] = {
      {ShortCut('B', kLinuxCtrl), u"Ctrl+B"},
      {ShortCut(VK_F7, kLinuxShift), u"Shift+F7"},
      {ShortCut(VK_DELETE, kLinuxCtrl | kLinuxAlt), u"Ctrl+Alt+Del"},
      {ShortCut(VK_RETURN, 0), u"Enter"},
      {0, u""},
  };
  for (const TCase& c : cases) EXPECT_EQ(ShortCutToText(c.ShortCut), c.Text);
  // A single ampersand marks the hotkey and is dropped, while a doubled one stands for a literal
  // ampersand and leaves one.
  EXPECT_EQ(StripHotkey(u"&Save && Close"), u"Save & Close");
}

TEST(ToolkitForms, FileAndPrintDialogsFollowTheScript)
{
  TQELTestDriver driver;
  TOpenDialog open;
  open.SetName(u"dlgOpen");
  open.SetFilter(u"Word documents|*.docx|All files|*.*");
  // The four parts between the bars make two pairs of a name and a mask; index 1 is the second
  // pair.
  ASSERT_EQ(open.FilterPairs().size(), 2u);
  EXPECT_EQ(open.FilterPairs()[1].second, u"*.*");
  driver.ExpectOpenDialog(u"/tmp/in.docx", 2);
  EXPECT_TRUE(open.Execute());
  EXPECT_EQ(open.GetFileName(), u"/tmp/in.docx");
  EXPECT_EQ(open.GetFilterIndex(), 2);

  TSaveDialog save;
  driver.ExpectSaveDialog(u"");
  EXPECT_FALSE(save.Execute());

  TPrintDialog print;
  // The number is what the dialog returns, and the callback may change the dialog before Execute
  // comes back. The cast is to a reference, so a dialog of another class would throw instead of
  // giving null.
  driver.ExpectDialog(u"Print", 1, [](TCommonDialog& ADialog) {
    dynamic_cast<TPrintDialog&>(ADialog).SetCopies(3);
  });
  EXPECT_TRUE(print.Execute());
  EXPECT_EQ(print.GetCopies(), 3);

  driver.ExpectDialog(u"Message", mrNo);
  // The scripted result comes straight back as the function's value.
  EXPECT_EQ(MessageDlg(u"Save changes?", mtConfirmation, TMsgDlgButtons{mbYes, mbNo}), mrNo);

  // The order matters: a print dialog where an open dialog is scripted
  // raises, naming both.
  driver.ExpectOpenDialog(u"/tmp/x.docx");
  try {
    print.Execute();
    ADD_FAILURE() << "no exception";
  } catch (const EQELNoUIHost& e) {
    EXPECT_NE(e.Message().find(u"Print dialog"), std::u16string::npos) << U8(e.Message());
    EXPECT_NE(e.Message().find(u"Open"), std::u16string::npos) << U8(e.Message());
  }
}
