/*
 * Answers modal forms, popup menus and dialogs from a queued script, and feeds mouse, key and
 * character input to forms. The Expect methods append steps to FSteps. When the toolkit shows
 * something, it calls RunModal, RunPopup or RunDialog on the installed host, and these use Take to
 * log the request and remove the front step, or throw if that step does not fit. Steps must
 * therefore be queued in the order the prompts will appear. The static input methods use no script
 * state, so a modal step's action can call them on the form it receives.
 */
#include "Platform/Linux/TestDriver_Linux.h"

#include <algorithm>

#include "Platform/Linux/Dialogs_Linux.h"
#include "Platform/Linux/Menus_Linux.h"
#include "Platform/Strings.h"

namespace {

// Takes an int because TStepKind is private to the driver and cannot be named here. The case
// numbers must follow that enum's order: Modal 0, Popup 1, and Dialog through the default.
std::u16string TkStepKindName(int AKind)
{
  switch (AKind) {
    case 0: return u"modal form";
    case 1: return u"popup menu";
    default: return u"dialog";
  }
}

// Pumps at most this many rounds of messages while waiting for a modal
// result the script's action did not set at once (posted closes).
constexpr int32_t kTkModalPumps = 16;

}  // namespace

// Remembers the host it replaces, so drivers can nest as long as they are destroyed in reverse
// order.
TQELTestDriver::TQELTestDriver() { FPrevious = QELLinuxSetUIHost(this); }

TQELTestDriver::~TQELTestDriver()
{
  // Restores the previous host only while this driver is still the current one; otherwise a host
  // installed later would be displaced.
  if (QELLinuxUIHost() == this) QELLinuxSetUIHost(FPrevious);
}

void TQELTestDriver::ExpectModal(const std::u16string& AFormName, std::function<void(TForm&)> AAction)
{
  TStep s;
  s.Kind = TStepKind::Modal;
  s.Name = AFormName;
  s.ModalAction = std::move(AAction);
  FSteps.push_back(std::move(s));
}

void TQELTestDriver::ExpectModalResult(const std::u16string& AFormName, TModalResult AResult)
{
  // The result is captured by value because the action runs later, after this call has returned.
  ExpectModal(AFormName, [AResult](TForm& AForm) { AForm.SetModalResult(AResult); });
}

void TQELTestDriver::ExpectModalClick(const std::u16string& AFormName, const std::u16string& AButtonName)
{
  // Click is static, so the action needs no pointer to the driver. The name is copied because the
  // action outlives the argument.
  ExpectModal(AFormName, [AButtonName](TForm& AForm) { Click(AForm, AButtonName); });
}

void TQELTestDriver::ExpectPopupIndex(int32_t AIndex)
{
  TStep s;
  s.Kind = TStepKind::Popup;
  s.Name = u"";
  // An Index of 0 or more makes RunPopup choose by position. The caption variant leaves it at -1,
  // which selects the search by caption.
  s.Index = AIndex;
  FSteps.push_back(std::move(s));
}

void TQELTestDriver::ExpectPopupCaption(const std::u16string& ACaption)
{
  TStep s;
  s.Kind = TStepKind::Popup;
  s.Name = u"";
  s.Caption = ACaption;
  FSteps.push_back(std::move(s));
}

void TQELTestDriver::ExpectPopupDismiss()
{
  TStep s;
  s.Kind = TStepKind::Popup;
  s.Name = u"";
  s.Dismiss = true;
  FSteps.push_back(std::move(s));
}

void TQELTestDriver::ExpectOpenDialog(const std::u16string& AFileName, int32_t AFilterIndex)
{
  TStep s;
  s.Kind = TStepKind::Dialog;
  s.Name = u"Open";
  s.FileName = AFileName;
  s.FilterIndex = AFilterIndex;
  // RunDialog returns this value as a yes or no, so an empty file name turns into 0, the cancelled
  // answer, and any other name into 1.
  s.Result = AFileName.empty() ? 0 : 1;
  FSteps.push_back(std::move(s));
}

void TQELTestDriver::ExpectSaveDialog(const std::u16string& AFileName, int32_t AFilterIndex)
{
  TStep s;
  s.Kind = TStepKind::Dialog;
  s.Name = u"Save";
  s.FileName = AFileName;
  s.FilterIndex = AFilterIndex;
  s.Result = AFileName.empty() ? 0 : 1;
  FSteps.push_back(std::move(s));
}

void TQELTestDriver::ExpectDialog(const std::u16string& AKind, int32_t AResult,
                                  std::function<void(TCommonDialog&)> AAction)
{
  TStep s;
  s.Kind = TStepKind::Dialog;
  s.Name = AKind;
  s.Result = AResult;
  s.DialogAction = std::move(AAction);
  FSteps.push_back(std::move(s));
}

// Joins the steps still queued, front first, for example: modal form "Options", popup menu, dialog
// "Open". Steps without a name show just their kind.
std::u16string TQELTestDriver::PendingDescription() const
{
  std::u16string out;
  for (const TStep& s : FSteps) {
    if (!out.empty()) out += u", ";
    out += TkStepKindName(int(s.Kind));
    if (!s.Name.empty()) out += u" \"" + s.Name + u"\"";
  }
  return out;
}

TQELTestDriver::TStep TQELTestDriver::Take(TStepKind AKind, const std::u16string& AWhat, const std::u16string& AName)
{
  // Logged before any check, so a prompt that then fails is still in the log.
  FLog.push_back(AWhat);
  if (FSteps.empty()) throw EQELNoUIHost(u"No answer for " + AWhat + u": the script has no step left");
  TStep& front = FSteps.front();
  // An empty name in the step matches any form or dialog kind. Popup names are never compared,
  // because popup steps carry none.
  const bool nameOk = front.Name.empty() || AKind == TStepKind::Popup || front.Name == AName;
  // On a mismatch the step stays at the front of the queue, so PendingDescription still lists it
  // after the exception.
  if (front.Kind != AKind || !nameOk) {
    std::u16string expected = TkStepKindName(int(front.Kind));
    if (!front.Name.empty()) expected += u" \"" + front.Name + u"\"";
    throw EQELNoUIHost(u"No answer for " + AWhat + u": the script expects a " + expected + u" next");
  }
  // front refers into the deque, so the step has to be moved out before pop_front destroys the
  // element.
  TStep s = std::move(front);
  FSteps.pop_front();
  return s;
}

void TQELTestDriver::RunModal(TForm& AForm)
{
  const std::u16string what = u"the modal form \"" + AForm.Name() + u"\"";
  // The step leaves the queue before its action runs. If the action opens a second modal form,
  // that form takes the following step, so the outer form is scripted first and the inner one
  // after it.
  TStep step = Take(TStepKind::Modal, what, AForm.Name());
  if (step.ModalAction) step.ModalAction(AForm);
  // Stops as soon as a result appears or a round handles no message. The fixed limit keeps
  // messages that go on posting new ones from hanging the test.
  for (int32_t i = 0; i < kTkModalPumps && AForm.GetModalResult() == mrNone; ++i)
    if (QELLinuxProcessMessages() == 0) break;
  if (AForm.GetModalResult() == mrNone)
    throw EQELNoUIHost(u"The script left " + what + u" open (no modal result)");
}

namespace {

bool TkSelectable(TMenuItem* AItem) { return AItem && !AItem->IsLine() && AItem->GetEnabled() && AItem->GetVisible(); }

}  // namespace

// The popup position is ignored, since the choice comes from the script alone. Returning null
// means the menu was dismissed.
TMenuItem* TQELTestDriver::RunPopup(TPopupMenu& AMenu, int32_t, int32_t)
{
  const std::u16string what = u"the popup menu \"" + AMenu.Name() + u"\"";
  TStep step = Take(TStepKind::Popup, what, AMenu.Name());
  if (step.Dismiss) return nullptr;
  TMenuItem* root = AMenu.GetItems();
  TMenuItem* item = nullptr;
  if (step.Index >= 0) {
    if (!root || step.Index >= root->Count())
      throw EQELNoUIHost(what + u" has no item " + IntToStr(step.Index));
    item = root->Items(step.Index);
  } else {
    // "Parent|Child" walks into submenus.
    TMenuItem* level = root;
    std::u16string rest = step.Caption;
    // Each round looks up the text before the first bar at the current level. For "File|Open", bar
    // is 4, so "File" is found and becomes the level, and rest becomes "Open". The next round
    // finds no bar, looks up all of "Open" and stops. A part that is not found ends the walk with
    // a null item, and so does a menu without a root.
    while (level) {
      const size_t bar = rest.find(u'|');
      item = level->Find(rest.substr(0, bar));
      if (bar == std::u16string::npos || !item) break;
      rest = rest.substr(bar + 1);
      level = item;
    }
    if (!item) throw EQELNoUIHost(what + u" has no item \"" + step.Caption + u"\"");
  }
  if (!TkSelectable(item))
    throw EQELNoUIHost(u"The item \"" + item->GetCaption() + u"\" of " + what +
                       u" cannot be chosen (separator, disabled or hidden)");
  return item;
}

bool TQELTestDriver::RunDialog(TCommonDialog& ADialog)
{
  const std::u16string what = u"the " + ADialog.Kind() + u" dialog \"" + ADialog.Name() + u"\"";
  TStep step = Take(TStepKind::Dialog, what, ADialog.Kind());
  // An empty file name leaves the dialog's own name untouched, and a filter index of 0 keeps its
  // current filter.
  if (TOpenDialog* od = dynamic_cast<TOpenDialog*>(&ADialog); od && !step.FileName.empty()) {
    od->SetFileName(step.FileName);
    od->GetFiles() = {step.FileName};
    if (step.FilterIndex > 0) od->SetFilterIndex(step.FilterIndex);
  }
  // Runs after the file name is set, so the action sees the scripted choice and can still change
  // it.
  if (step.DialogAction) step.DialogAction(ADialog);
  // A message box reports its answer through Result, while the return value says just whether it
  // was positive: mrYes gives true, but mrNo is stored and gives false.
  if (TMessageDialog* md = dynamic_cast<TMessageDialog*>(&ADialog)) {
    md->Result = step.Result;
    return step.Result != mrNone && step.Result != mrCancel && step.Result != mrNo;
  }
  return step.Result != 0;
}

// ---- Acting on forms ---------------------------------------------------------------

namespace {

// Searches depth first: a child is compared before its own children, and its whole subtree before
// its next sibling, so the first match in that order wins. The depth limit ends the descent in a
// very deep or circular tree.
TQELLinuxControl* TkFindChild(TQELLinuxControl* AParent, const std::u16string& AName, int32_t ADepth)
{
  if (ADepth > 256) return nullptr;
  for (TQELLinuxControl* c : AParent->GetChildren()) {
    if (CompareText(c->Name(), AName) == 0) return c;
    if (TQELLinuxControl* found = TkFindChild(c, AName, ADepth + 1)) return found;
  }
  return nullptr;
}

}  // namespace

TQELLinuxControl* TQELTestDriver::FindControl(TForm& AForm, const std::u16string& AName)
{
  // A component with this name that is not a control fails the cast, and the search goes on among
  // the form's children.
  if (TQELLinuxControl* c = dynamic_cast<TQELLinuxControl*>(AForm.FindComponent(AName))) return c;
  if (TQELLinuxControl* c = TkFindChild(&AForm, AName, 0)) return c;
  throw EQELNoUIHost(u"The form \"" + AForm.Name() + u"\" has no control \"" + AName + u"\"");
}

void TQELTestDriver::Click(TForm& AForm, const std::u16string& AName)
{
  TQELLinuxControl* c = FindControl(AForm, AName);
  if (!c->Showing() || !c->GetEnabled())
    throw EQELNoUIHost(u"The control \"" + AName + u"\" cannot be clicked (hidden or disabled)");
  // Integer halves: a 75 x 25 button is clicked at 37, 12 in its own coordinates before the
  // conversion to screen coordinates.
  const TQELLinuxPoint p = c->ClientToScreen({c->GetWidth() / 2, c->GetHeight() / 2});
  ClickAt(AForm, p.X, p.Y);
}

void TQELTestDriver::ClickAt(TForm& AForm, int32_t AX, int32_t AY, TQELLinuxMouseButton AButton, uint16_t AShift)
{
  // The move comes first, as with a real mouse, so the form knows what is under the pointer before
  // the button goes down.
  AForm.InputMouseMove(AShift, AX, AY);
  AForm.InputMouseDown(AButton, AShift, AX, AY);
  AForm.InputMouseUp(AButton, AShift, AX, AY);
  // Handles messages the click posted, so their effects are in place when the caller goes on.
  QELLinuxProcessMessages();
}

void TQELTestDriver::DoubleClickAt(TForm& AForm, int32_t AX, int32_t AY)
{
  AForm.InputMouseMove(0, AX, AY);
  AForm.InputMouseDown(TQELLinuxMouseButton::Left, 0, AX, AY);
  AForm.InputMouseUp(TQELLinuxMouseButton::Left, 0, AX, AY);
  // The double click stands in for the second button down, so the sequence is down, up, double
  // click, up.
  AForm.InputDblClick(TQELLinuxMouseButton::Left, 0, AX, AY);
  AForm.InputMouseUp(TQELLinuxMouseButton::Left, 0, AX, AY);
  QELLinuxProcessMessages();
}

void TQELTestDriver::TypeText(TForm& AForm, const std::u16string& AName, const std::u16string& AText)
{
  if (!AName.empty()) {
    TQELLinuxControl* c = FindControl(AForm, AName);
    if (!c->CanFocus()) throw EQELNoUIHost(u"The control \"" + AName + u"\" cannot take the focus");
    c->SetFocus();
  }
  for (char16_t ch : AText) {
    // Line feeds are dropped so that "\r\n" types one Return. A line feed on its own types
    // nothing.
    if (ch == u'\n') continue;
    if (ch == u'\r' || ch == u'\t' || ch == 8 || ch == 27) {
      // These characters go through PressKey so that the form also gets the key down and up. Sent
      // by InputChar alone, they would not reach code that reacts to keys.
      PressKey(AForm, ch == u'\r' ? VK_RETURN : ch == u'\t' ? VK_TAB : ch == 8 ? VK_BACK : VK_ESCAPE);
      continue;
    }
    AForm.InputChar(ch);
  }
  QELLinuxProcessMessages();
}

// Sends key down, a character for the five keys listed, then key up. Other keys send no character,
// so letters are typed with TypeText. Ctrl or Alt suppresses the character, but Shift does not:
// Shift+Tab still sends the tab.
void TQELTestDriver::PressKey(TForm& AForm, uint16_t AKey, uint16_t AShift)
{
  AForm.InputKeyDown(AKey, AShift);
  // Keys that type a character do so between down and up, as a keyboard's do.
  if (!(AShift & (kLinuxCtrl | kLinuxAlt))) {
    char16_t ch = 0;
    if (AKey == VK_BACK) ch = 8;
    if (AKey == VK_RETURN) ch = u'\r';
    if (AKey == VK_TAB) ch = u'\t';
    if (AKey == VK_ESCAPE) ch = 27;
    if (AKey == VK_SPACE) ch = u' ';
    if (ch) AForm.InputChar(ch);
  }
  AForm.InputKeyUp(AKey, AShift);
  QELLinuxProcessMessages();
}
