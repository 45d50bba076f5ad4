/*
 * Keeps the process-wide lists of existing and modal forms, runs modal forms through an installed
 * host, and routes keys, mouse and wheel input to controls. An input entry point first picks a
 * target with KeyTarget or MouseTarget; a key may then be taken by the form's preview handler, a
 * menu shortcut or navigation before the target's own handler sees it. Closing takes two ways: on
 * a modal form Close only sets the result that ends the host's loop, while a modeless form is
 * hidden, or freed later by a posted message. Forms, menus and controls are held as borrowed
 * pointers, so destructors and notifications must clear them.
 */
#include "Platform/Linux/Forms_Linux.h"

#include <algorithm>

#include "Platform/Linux/Menus_Linux.h"
#include "Platform/Linux/StdCtrls_Linux.h"
#include "Platform/Strings.h"

namespace {

// The state shared by all forms of the process. It owns none of these pointers: a form enters and
// leaves Forms in its constructor and destructor, and Modal grows and shrinks within ShowModal.
struct TTkFormState {
  TQELLinuxUIHost* Host = nullptr;
  std::vector<TForm*> Forms;
  std::vector<TForm*> Modal;
};

// A function-local static is made on first use, so a form constructed during static initialisation
// already finds the lists.
TTkFormState& TkForms()
{
  static TTkFormState state;
  return state;
}

// Nested modal loops are limited: a form that shows itself modally from
// its own handlers cannot exhaust the stack.
constexpr size_t kTkMaxModalDepth = 32;

// Adds controls in pre-order, a container before its children. A hidden or disabled control drops
// out with its whole subtree, but one that merely lacks TabStop is still searched. A nested form
// may be listed itself, yet its controls are not.
void TkCollectTabList(TQELLinuxControl* AParent, std::vector<TQELLinuxControl*>& AList)
{
  for (TQELLinuxControl* c : AParent->GetTabList()) {
    if (!c->GetVisible() || !c->GetEnabled()) continue;
    if (c->GetTabStop()) AList.push_back(c);
    if (!dynamic_cast<TForm*>(c)) TkCollectTabList(c, AList);
  }
}

}  // namespace

TQELLinuxUIHost* QELLinuxSetUIHost(TQELLinuxUIHost* AHost)
{
  TQELLinuxUIHost* old = TkForms().Host;
  TkForms().Host = AHost;
  return old;
}

TQELLinuxUIHost* QELLinuxUIHost() { return TkForms().Host; }

const std::vector<TForm*>& QELLinuxForms() { return TkForms().Forms; }
const std::vector<TForm*>& QELLinuxModalForms() { return TkForms().Modal; }

// ---- TForm ------------------------------------------------------------------------

TForm::TForm(TComponent* AOwner) : TQELLinuxControl(AOwner)
{
  SetVisible(false);
  SetBounds(0, 0, 320, 240);
  TkForms().Forms.push_back(this);
}

TForm::~TForm()
{
  // The handler runs first, while the form is still in the lists and still has its menu.
  if (OnDestroy) OnDestroy(this);
  auto& forms = TkForms().Forms;
  forms.erase(std::remove(forms.begin(), forms.end(), this), forms.end());
  auto& modal = TkForms().Modal;
  modal.erase(std::remove(modal.begin(), modal.end(), this), modal.end());
  // Without this the menu would later notify a form that no longer exists.
  if (FMenu) FMenu->RemoveFreeNotification(this);
}

// Only compares addresses and never reads through AControl, so it works for a control whose
// destruction has already begun.
void TForm::ControlGone(TQELLinuxControl* AControl)
{
  if (FActiveControl == AControl) FActiveControl = nullptr;
  if (FHover == AControl) FHover = nullptr;
}

void TForm::FocusMoved(TQELLinuxControl* AControl) { FActiveControl = AControl; }

void TForm::SetActiveControl(TQELLinuxControl* AValue)
{
  // The choice is kept even when the focus cannot move yet; ShowModal applies it once the form is
  // visible.
  FActiveControl = AValue;
  if (AValue && Showing() && AValue->CanFocus()) AValue->SetFocus();
}

void TForm::SetMenu(TMainMenu* AValue)
{
  // The early return keeps exactly one notification request per menu. The old menu is released
  // before the new one is registered.
  if (FMenu == AValue) return;
  if (FMenu) FMenu->RemoveFreeNotification(this);
  FMenu = AValue;
  if (FMenu) FMenu->FreeNotification(this);
}

void TForm::Notification(TComponent* AComponent, TOperation AOperation)
{
  TQELLinuxControl::Notification(AComponent, AOperation);
  if (AOperation != opRemove || !AComponent) return;
  // A component being removed may be the menu, the active control or the hovered one; each match
  // is set to null so that no dangling pointer stays behind.
  if (AComponent == static_cast<TComponent*>(FMenu)) FMenu = nullptr;
  if (AComponent == static_cast<TComponent*>(FActiveControl)) FActiveControl = nullptr;
  if (AComponent == static_cast<TComponent*>(FHover)) FHover = nullptr;
}

TModalResult TForm::ShowModal()
{
  if (FModal || GetVisible())
    throw EInvalidOperation(u"Cannot make a visible window modal");
  TQELLinuxUIHost* host = QELLinuxUIHost();
  const std::u16string what = u"the modal form \"" + Name() + u"\"" +
                              (GetCaption().empty() ? std::u16string() : u" (" + GetCaption() + u")");
  if (!host) throw EQELNoUIHost(u"No answer for " + what + u": no UI host is installed");
  if (TkForms().Modal.size() >= kTkMaxModalDepth) throw EInvalidOperation(u"Too many nested modal forms");
  TQELLinuxControl* previousFocus = FocusedControl();
  // A result left from an earlier showing would end the host's loop at once.
  FModalResult = mrNone;
  FModal = true;
  TkForms().Modal.push_back(this);
  // The clean-up sits in a destructor so that it also runs when a handler or the host throws. The
  // form must therefore outlive this scope: a handler may not delete it directly.
  struct TModalEnd {
    TForm* Form;
    TQELLinuxControl* PreviousFocus;
    ~TModalEnd()
    {
      auto& modal = TkForms().Modal;
      modal.erase(std::remove(modal.begin(), modal.end(), Form), modal.end());
      Form->FModal = false;
      Form->SetVisible(false);
      // The focus goes back only to a control that still exists.
      if (PreviousFocus && QELLinuxControlAlive(PreviousFocus) && PreviousFocus->CanFocus()) PreviousFocus->SetFocus();
    }
  } end{this, previousFocus};
  SetVisible(true);
  if (FActiveControl && FActiveControl->CanFocus()) {
    FActiveControl->SetFocus();
  } else {
    const std::vector<TQELLinuxControl*> tabs = TabList();
    if (!tabs.empty())
      tabs.front()->SetFocus();
    else
      SetFocus();
  }
  if (OnShow) OnShow(this);
  if (OnActivate) OnActivate(this);
  host->RunModal(*this);
  // The action chosen here is not acted on: the form is hidden in any case, and caFree does not
  // release it. OnClose and OnHide run before the guard hides the form, and a ModalResult they
  // change is the one returned.
  TCloseAction action = caHide;
  if (OnClose) OnClose(this, action);
  if (OnHide) OnHide(this);
  return FModalResult;
}

void TForm::ShowForm()
{
  SetVisible(true);
  if (OnShow) OnShow(this);
}

bool TForm::CloseQuery()
{
  // Starts as true, so a form without a handler may close.
  bool canClose = true;
  if (OnCloseQuery) OnCloseQuery(this, canClose);
  return canClose;
}

void TForm::Close()
{
  // Setting the result is enough: the host's loop ends on it, and ShowModal then runs OnClose and
  // the hiding. A result already set, such as mrOk, is kept.
  if (FModal) {
    if (FModalResult == mrNone) FModalResult = mrCancel;
    return;
  }
  if (!CloseQuery()) return;
  TCloseAction action = caHide;
  if (OnClose) OnClose(this, action);
  // caMinimize counts as hiding here. With caNone the form stays visible and OnHide is not called.
  if (action == caHide || action == caFree || action == caMinimize) {
    SetVisible(false);
    if (OnHide) OnHide(this);
  }
  if (action == caFree) Release();
}

// Posting instead of deleting lets the handler that called Close or Release finish while the form
// still exists.
void TForm::Release() { QELLinuxPostMessage(this, CM_RELEASE); }

void TForm::WndProc(TQELLinuxMessage& AMessage)
{
  if (AMessage.Msg == CM_RELEASE) {
    // Owned forms leave their owner's list in the destructor.
    delete this;
    return;
  }
  if (AMessage.Msg == WM_CLOSE) {
    Close();
    return;
  }
  TQELLinuxControl::WndProc(AMessage);
}

void TForm::Paint()
{
  TQELLinuxDC* c = GetCanvas();
  c->FillRect(ClientRect(), GetColor());
}

std::vector<TQELLinuxControl*> TForm::TabList()
{
  std::vector<TQELLinuxControl*> list;
  TkCollectTabList(this, list);
  return list;
}

// Steps around the tab list and wraps at both ends. Going back from index 0 of 3 gives (0 + 3 - 1)
// % 3 = 2; adding the size first keeps the unsigned value from passing below zero. When the focus
// is outside the list, it starts at the first or last entry.
void TForm::SelectNext(bool AForward)
{
  const std::vector<TQELLinuxControl*> list = TabList();
  if (list.empty()) return;
  TQELLinuxControl* focused = FocusedControl();
  auto it = std::find(list.begin(), list.end(), focused);
  size_t i;
  if (it == list.end())
    i = AForward ? 0 : list.size() - 1;
  else if (AForward)
    i = (size_t(it - list.begin()) + 1) % list.size();
  else
    i = (size_t(it - list.begin()) + list.size() - 1) % list.size();
  list[i]->SetFocus();
}

// Never answers null: when the focus is on another form, or its control cannot take it now, the
// form itself gets the key.
TQELLinuxControl* TForm::KeyTarget()
{
  TQELLinuxControl* f = FocusedControl();
  // Keys go to the focused control when it is on this form.
  for (TQELLinuxControl* c = f; c; c = c->GetParent())
    if (c == this) return f->CanFocus() ? f : this;
  return this;
}

bool TForm::HandleShortCut(uint16_t AKey, uint16_t AShift)
{
  if (!FMenu || !(AShift & (kLinuxCtrl | kLinuxAlt))) return false;
  if (TMenuItem* item = FMenu->FindShortCut(ShortCut(AKey, AShift))) {
    item->Click();
    return true;
  }
  return false;
}

namespace {

uint32_t TkKeyData(uint16_t AShift) { return (AShift & kLinuxAlt) ? kLinuxKeyDataAlt : 0; }

// Called before any handler runs, so that handlers reading the keyboard state see the keys of this
// input. Alt is not stored here; TkKeyData passes it along with the key.
void TkSetKeyboard(uint16_t AShift)
{
  QELLinuxKeyboardState().Shift = AShift & kLinuxShift;
  QELLinuxKeyboardState().Ctrl = AShift & kLinuxCtrl;
}

// Depth-first search in child order, so the first matching button wins. Buttons inside a hidden or
// disabled container are not found, nor those of a nested form.
TButton* TkFindButton(TQELLinuxControl* AParent, bool ADefault)
{
  for (TQELLinuxControl* c : AParent->GetChildren()) {
    if (!c->GetVisible() || !c->GetEnabled()) continue;
    if (TButton* b = dynamic_cast<TButton*>(c); b && (ADefault ? b->GetDefault() : b->GetCancel())) return b;
    if (!dynamic_cast<TForm*>(c))
      if (TButton* b = TkFindButton(c, ADefault)) return b;
  }
  return nullptr;
}

}  // namespace

bool TForm::InputKeyDown(uint16_t AKey, uint16_t AShift)
{
  TkSetKeyboard(AShift);
  const uint32_t data = TkKeyData(AShift);
  TQELLinuxControl* target = KeyTarget();
  // The preview is skipped when the form is the target, since the key reaches it below anyway. A
  // key that comes back as 0 is used up; any other change to it holds for the steps that follow.
  if (FKeyPreview && target != this && OnKeyDown) {
    OnKeyDown(this, AKey, AShift);
    if (AKey == 0) return true;
  }
  if (HandleShortCut(AKey, AShift)) return true;
  // A control that wants the key gets it before Tab navigation and the default and cancel buttons,
  // but after the menu's shortcuts.
  const bool wants = target != this && target->HandleWantSpecialKey(AKey);
  if (!wants) {
    if (AKey == VK_TAB && !(AShift & (kLinuxCtrl | kLinuxAlt))) {
      SelectNext(!(AShift & kLinuxShift));
      return true;
    }
    if (AKey == VK_RETURN || AKey == VK_ESCAPE) {
      if (TButton* b = TkFindButton(this, AKey == VK_RETURN)) {
        b->PerformClick();
        return true;
      }
      // Escape ends a modal form even when it has no cancel button.
      if (AKey == VK_ESCAPE && FModal) {
        FModalResult = mrCancel;
        return true;
      }
    }
  }
  target->HandleKeyDown(AKey, data);
  return true;
}

void TForm::InputKeyUp(uint16_t AKey, uint16_t AShift)
{
  TkSetKeyboard(AShift);
  TQELLinuxControl* target = KeyTarget();
  if (FKeyPreview && target != this && OnKeyUp) {
    OnKeyUp(this, AKey, AShift);
    if (AKey == 0) return;
  }
  target->HandleKeyUp(AKey, TkKeyData(AShift));
}

void TForm::InputChar(char16_t AChar)
{
  TQELLinuxControl* target = KeyTarget();
  if (FKeyPreview && target != this && OnKeyPress) {
    OnKeyPress(this, AChar);
    if (AChar == 0) return;
  }
  // Tab, Return and Escape characters of navigation keys are not typed.
  if ((AChar == u'\t' || AChar == u'\r' || AChar == 27) && target != this) {
    // Uses the same question as InputKeyDown, so a Return that clicked the default button does not
    // also arrive as a character.
    const uint16_t key = AChar == u'\t' ? VK_TAB : AChar == u'\r' ? VK_RETURN : VK_ESCAPE;
    if (!target->HandleWantSpecialKey(key)) return;
  }
  target->HandleChar(AChar);
}

TQELLinuxControl* TForm::MouseTarget(int32_t AX, int32_t AY, TQELLinuxPoint& ALocal)
{
  TQELLinuxControl* target = CaptureControl();
  bool ours = false;
  for (TQELLinuxControl* c = target; c; c = c->GetParent())
    if (c == this) ours = true;
  // A capture held on another form is ignored here, and the control under the pointer is used.
  if (!target || !ours) target = ControlAtPos(AX, AY);
  if (!target) {
    ALocal = {AX, AY};
    return nullptr;
  }
  ALocal = target->ScreenToClient({AX, AY});
  return target;
}

void TForm::TrackHover(TQELLinuxControl* AControl)
{
  if (FHover == AControl) return;
  TQELLinuxControl* old = FHover;
  // Stored before the message goes out, so a handler of it already sees the new hover control.
  FHover = AControl;
  if (old) QELLinuxSendMessage(old, WM_MOUSELEAVE);
}

void TForm::InputMouseDown(TQELLinuxMouseButton AButton, uint16_t AShift, int32_t AX, int32_t AY)
{
  TkSetKeyboard(AShift);
  TQELLinuxPoint p;
  TQELLinuxControl* target = MouseTarget(AX, AY, p);
  if (!target) return;
  TrackHover(target);
  // Another control's drop-down closes when the user clicks elsewhere.
  if (TQELLinuxControl* f = FocusedControl(); f && f != target) QELLinuxSendMessage(f, WM_CANCELMODE);
  target->HandleMouseDown(AButton, AShift, p.X, p.Y);
}

void TForm::InputMouseMove(uint16_t AShift, int32_t AX, int32_t AY)
{
  TkSetKeyboard(AShift);
  TQELLinuxPoint p;
  TQELLinuxControl* target = MouseTarget(AX, AY, p);
  // While a control holds the capture the mouse counts as over it.
  TrackHover(target);
  if (target) target->HandleMouseMove(AShift, p.X, p.Y);
}

void TForm::InputMouseUp(TQELLinuxMouseButton AButton, uint16_t AShift, int32_t AX, int32_t AY)
{
  TkSetKeyboard(AShift);
  TQELLinuxPoint p;
  TQELLinuxControl* target = MouseTarget(AX, AY, p);
  if (target) target->HandleMouseUp(AButton, AShift, p.X, p.Y);
}

void TForm::InputDblClick(TQELLinuxMouseButton AButton, uint16_t AShift, int32_t AX, int32_t AY)
{
  InputMouseDown(AButton, uint16_t(AShift | kLinuxDouble), AX, AY);
}

void TForm::InputMouseWheel(int32_t ADelta, uint16_t AShift, int32_t AX, int32_t AY)
{
  TkSetKeyboard(AShift);
  TQELLinuxControl* target = KeyTarget();
  if (target == this) {
    TQELLinuxPoint p;
    target = MouseTarget(AX, AY, p);
    if (!target) return;
  }
  // Computed afresh because the target may be the focused control, away from the pointer.
  const TQELLinuxPoint p = target->ScreenToClient({AX, AY});
  target->HandleMouseWheel(ADelta, AShift, p.X, p.Y);
}

void TForm::InputMouseLeave() { TrackHover(nullptr); }

TQELLinuxDC& TForm::RenderSurface()
{
  // The surface is kept between calls and made anew only when the size changes; it is at least 1 x
  // 1 even for an empty form.
  const int32_t w = std::max(GetWidth(), 1), h = std::max(GetHeight(), 1);
  if (!FSurface || FSurface->GetWidth() != w || FSurface->GetHeight() != h)
    FSurface = std::make_unique<TQELLinuxDC>(w, h);
  // The form paints even while hidden: a host shows it after.
  const bool visible = GetVisible();
  // The visible flag is raised only for the painting and put back before returning.
  if (!visible) SetVisibleRaw(true);
  PaintTo(*FSurface, 0, 0);
  // Open drop-down lists reach past their boxes: they are painted last,
  // on top of every control.
  std::vector<TQELLinuxControl*> stack{this};
  while (!stack.empty()) {
    TQELLinuxControl* c = stack.back();
    stack.pop_back();
    // Skipping a hidden control leaves out its children too, so a list inside a hidden container
    // is not painted.
    if (!c->GetVisible()) continue;
    if (auto* combo = dynamic_cast<TComboBox*>(c); combo && combo->GetDroppedDown()) {
      const TQELLinuxRect list = combo->DropDownRect();
      const TQELLinuxPoint p = combo->ClientToScreen({list.Left, list.Top});
      combo->PaintDropDown(*FSurface, p.X, p.Y);
    }
    for (TQELLinuxControl* child : c->GetChildren()) stack.push_back(child);
  }
  if (!visible) SetVisibleRaw(false);
  return *FSurface;
}
