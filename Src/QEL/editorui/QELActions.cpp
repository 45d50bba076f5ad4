/*
 * Connects user-interface actions to the engine of a linked writer, in both directions. Executing
 * an action sends its command, with a menu position where there is one, to the engine through
 * CommandUI. The engine's command listener then makes the list refresh captions and check marks
 * from the format at the caret. Popup actions share the single menu their list owns, so each must
 * prepare it before adding items. List, writer, actions and menu hold plain pointers to each
 * other, and these are cleared on unlinking or destruction.
 */
#include "QEL/editorui/QELActions.h"

#include <algorithm>
#include <cmath>

#include "Platform/Linux/ImgList_Linux.h"
#include "Platform/Linux/Menus_Linux.h"
#include "Platform/Strings.h"
#include "QEL/document/QELLogDocEditor.h"
#include "QEL/document/QELLogParas.h"
#include "QEL/document/QELLogPhyPosition.h"
#include "QEL/document/QELRevision.h"
#include "QEL/editor/QELEditor.h"
#include "QEL/editor/QELWriterVcl.h"
#include "QEL/foundation/QELCHP.h"
#include "QEL/foundation/QELPAP.h"
#include "QEL/foundation/QELUtils.h"

namespace {

// The size shown for the caret: rounded to one decimal (ties to even);
// whole sizes without decimals ("11"), others with one ("10.5").
std::u16string FontSizeCaption(double ASize, const TFormatSettings& AFS)
{
  // NaN and the infinities skip the rounding and go to FloatToStr as they are.
  if (!std::isfinite(ASize)) return FloatToStr(ASize, AFS);
  // With the default rounding mode 10.25 becomes 102.5, then 102, and shows as 10.2, while 10.75
  // becomes 107.5, then 108, and shows as 10.8. The whole-number test follows the rounding, so
  // 10.96 shows as "11" and not "11.0".
  const double x = std::nearbyint(ASize * 10.0) / 10.0;
  if (x == std::trunc(x)) return FloatToStr(x, AFS);
  return Format(u"%.1f", TFormatArgs(x), AFS);
}

// Checked for a toggle by its command; false when the command has no rule.
bool ToggleRule(TQELCommand ACmd, const TQELCHPX* AChpx, const TQELPAPX* APapx, TQELEditor* AEditor,
                bool& AChecked)
{
  // A false result means the state is unknown, for example without a caret format, and the caller
  // then leaves the button as it was. AChecked is set just on the paths that return true.
  switch (ACmd) {
    case zocFormatBold: if (!AChpx) return false; AChecked = AChpx->GetBold(); return true;
    case zocFormatItalic: if (!AChpx) return false; AChecked = AChpx->GetItalic(); return true;
    case zocFormatSubscript:
      if (!AChpx) return false;
      AChecked = AChpx->GetSubSuperscript() == zocssSubscript;
      return true;
    case zocFormatSuperscript:
      if (!AChpx) return false;
      AChecked = AChpx->GetSubSuperscript() == zocssSuperscript;
      return true;
    case zocFormatStrikeThrough: if (!AChpx) return false; AChecked = AChpx->GetStrikeThrough(); return true;
    case zocFormatParaLeft: if (!APapx) return false; AChecked = APapx->GetAlignment() == zoptaLeft; return true;
    case zocFormatParaCenter: if (!APapx) return false; AChecked = APapx->GetAlignment() == zoptaCenter; return true;
    case zocFormatParaRight: if (!APapx) return false; AChecked = APapx->GetAlignment() == zoptaRight; return true;
    case zocFormatParaJustify:
      if (!APapx) return false;
      AChecked = APapx->GetAlignment() == zoptaJustify;
      return true;
    // Change tracking is read from the main document, even while the focus is in another one.
    case zocRevisionTrackChanges: {
      TQELLogDocEditor* doc = AEditor->GetMainDoc();
      if (!doc || !doc->GetRevision()) return false;
      AChecked = doc->GetRevision()->GetTrackChanges();
      return true;
    }
    default: return false;
  }
}

}  // namespace

// ===========================================================================
// TQELActionList

TQELActionList::TQELActionList(TComponent* AOwner) : TQELActionListBase(AOwner)
{
  FPopup = new TPopupMenu(this);
}

TQELActionList::~TQELActionList()
{
  // Goes first: the engine's listener captures this list, so it must be gone before the members
  // are torn down.
  Unlink();
  // Actions can outlive the list, and their destructor calls back through FRegisteredWith. The
  // pointer is cleared directly because RemoveComponent would erase from the vector during this
  // walk.
  for (TAction* a : FComponents)
    if (auto* qa = dynamic_cast<TQELAction*>(a)) qa->FRegisteredWith = nullptr;
  FComponents.clear();
  SetLargeImages(nullptr);
  // Must run while FPopup is still there, since the items are reached through it.
  ClearPopup();
  delete FPopup;  // leaves the list's components first
  FPopup = nullptr;
}

void TQELActionList::ClearPopup()
{
  // Both ends of the link are cleared, even when the menu is already gone, so the action's
  // destructor has no stale list to call.
  if (FPreparedBy) {
    FPreparedBy->FPreparedIn = nullptr;
    FPreparedBy = nullptr;
  }
  if (!FPopup) return;
  // The items belong to the owner of the action that added them: each is
  // freed here, which also takes it out of its owner and of the menu.
  TMenuItem* root = FPopup->GetItems();
  while (root->Count() > 0) delete root->Items(root->Count() - 1);
}

void TQELActionList::Unlink()
{
  if (!FQELWriter) return;
  TQELWriter* writer = FQELWriter;
  // Cleared before the writer is called, so a call back into Unlink or SetQELWriter(nullptr)
  // returns at once.
  FQELWriter = nullptr;
  if (TQELEditor* ed = writer->GetEditor()) ed->RemoveCmdListener(this);
  writer->RemoveFreeNotice(this);
  // The writer must not keep pointing at a list that no longer serves it.
  writer->ActionListRemoved(this);
}

void TQELActionList::WriterGoing(TObject* ASender)
{
  // The writer's engine goes with it: forget the writer, touch nothing.
  if (ASender == FQELWriter) FQELWriter = nullptr;
}

void TQELActionList::SetQELWriter(TObject* AObject)
{
  TQELWriter* writer = nullptr;
  if (AObject) {
    // An object of the wrong class raises here, before anything has changed, so the present link
    // survives.
    writer = dynamic_cast<TQELWriter*>(AObject);
    if (!writer) throw QELException(u"Object is not TQELWriter");
  }
  // Setting the same writer again must stop here, otherwise the listener and the notice would be
  // dropped and added anew.
  if (writer == FQELWriter) return;
  Unlink();
  FQELWriter = writer;
  if (!FQELWriter) return;
  // Asked for at design time too, because FQELWriter is a plain pointer there as well; just the
  // command listener is left out.
  FQELWriter->AddFreeNotice(this, [this](TObject* ASender) { WriterGoing(ASender); });
  if (!Designing()) {
    if (TQELEditor* ed = FQELWriter->GetEditor())
      ed->AddCmdListener(this, [this](TObject* ASender, TQELCommand ACommand, bool& AResult) {
        DoQELCommand(ASender, ACommand, AResult);
      });
  }
}

void TQELActionList::Notification(TComponent* AComponent, TOperation AOperation)
{
  TQELActionListBase::Notification(AComponent, AOperation);
  if (AOperation != opRemove || !AComponent) return;
  // The images are not owned and may be freed elsewhere; a kept pointer would be used by the next
  // SetLargeImages.
  if (AComponent == FLargeImages) FLargeImages = nullptr;
  if (AComponent == FPopup) FPopup = nullptr;
}

void TQELActionList::AddComponent(TAction* AAction)
{
  if (!AAction) return;
  // Removing first prevents duplicates; an action added again moves to the end.
  RemoveComponent(AAction);
  FComponents.push_back(AAction);
  if (auto* qa = dynamic_cast<TQELAction*>(AAction)) {
    // An action is registered with one list at a time. The old list clears FRegisteredWith as it
    // lets go, so the new value has to be set afterwards.
    if (qa->FRegisteredWith && qa->FRegisteredWith != this) qa->FRegisteredWith->RemoveComponent(qa);
    qa->FRegisteredWith = this;
  }
}

void TQELActionList::RemoveComponent(TAction* AAction)
{
  if (!AAction) return;
  // An action that is not registered is ignored, so destructors may call this without checking.
  const auto it = std::find(FComponents.begin(), FComponents.end(), AAction);
  if (it == FComponents.end()) return;
  FComponents.erase(it);
  if (auto* qa = dynamic_cast<TQELAction*>(AAction))
    if (qa->FRegisteredWith == this) qa->FRegisteredWith = nullptr;
}

TAction* TQELActionList::GetRegistered(int32_t AIndex) const
{
  if (AIndex < 0 || AIndex >= RegisteredCount()) ListIndexError(AIndex);
  return FComponents[size_t(AIndex)];
}

void TQELActionList::SetLargeImages(TImageList* AValue)
{
  if (AValue == FLargeImages) return;
  if (FLargeImages) FLargeImages->RemoveFreeNotification(this);
  FLargeImages = AValue;
  if (FLargeImages) FLargeImages->FreeNotification(this);
}

const TFormatSettings& TQELActionList::CaptionFormat() const
{
  // Without a writer, or with one that has no options, the default format settings apply.
  if (FQELWriter)
    if (TQELSysOptions* o = FQELWriter->GetSysOptions()) return o->GetFormatSettings();
  return TFormatSettings::Default();
}

// The command itself is not looked at: whatever ran, the registered actions are refreshed from the
// caret. The result flag is left untouched.
void TQELActionList::DoQELCommand(TObject*, TQELCommand, bool&)
{
  if (!FQELWriter) return;
  TQELEditor* ed = FQELWriter->GetEditor();
  if (!ed) return;
  TQELLogPos* caret = ed->GetCaretPos();
  // The character buttons show what a toggle or the next typed letter
  // meets, the same format the engine reads.
  const TQELCHPX* chpx = caret && ed->GetFocusDoc() ? ed->GetFocusDoc()->FormatAtCaret() : nullptr;
  const TQELPAPX* papx = caret ? caret->GetPAPX() : nullptr;
  const TFormatSettings& fs = CaptionFormat();
  // A caption setter may run host code; a copy keeps the walk safe when
  // that code registers or removes actions.
  const std::vector<TAction*> actions = FComponents;
  for (TAction* a : actions) {
    // Compares pointers without following them. A destroyed action has taken itself out of
    // FComponents, so its copy is skipped here.
    if (std::find(FComponents.begin(), FComponents.end(), a) == FComponents.end()) continue;
    if (dynamic_cast<TQELActionFontName*>(a)) {
      if (chpx) a->SetCaption(chpx->GetFontName());
    } else if (dynamic_cast<TQELActionFontSize*>(a)) {
      if (chpx) a->SetCaption(FontSizeCaption(chpx->GetSize(), fs));
    } else if (auto* t = dynamic_cast<TQELActionCmdToggle*>(a)) {
      bool checked = false;
      if (ToggleRule(t->GetCommand(), chpx, papx, ed, checked)) t->SetChecked(checked);
    }
  }
}

// ===========================================================================
// TQELAction

TQELAction::TQELAction(TComponent* AOwner) : TQELActionBase(AOwner)
{
  SetLargeImageIndex(-1);
  OnExecute = [this](TObject* Sender) { DummyExecute(Sender); };
}

TQELAction::~TQELAction()
{
  // Uses the remembered list and not QELList(), since the action may have been moved to another
  // list after it registered.
  if (FRegisteredWith) FRegisteredWith->RemoveComponent(this);
}

TQELActionList* TQELAction::QELList() const { return dynamic_cast<TQELActionList*>(ActionList()); }

bool TQELAction::CanExecute() const
{
  TQELActionList* list = QELList();
  // A design-time writer has no engine: nothing to execute on.
  return list && list->GetQELWriter() && list->GetQELWriter()->GetEditor() && Enabled();
}

TQELWriter* TQELAction::GetQELWriter() const
{
  TQELActionList* list = QELList();
  return list ? list->GetQELWriter() : nullptr;
}

TQELEditor* TQELAction::Editor() const
{
  TQELWriter* w = GetQELWriter();
  return w ? w->GetEditor() : nullptr;
}

void TQELAction::DummyExecute(TObject*) {}

void TQELAction::RegisterIfExecutable()
{
  // Does nothing while list, writer or engine is missing or the action is disabled. Repeating the
  // call is harmless, as AddComponent removes the action first.
  if (CanExecute()) QELList()->AddComponent(this);
}

// ===========================================================================
// TQELActionCmd

TQELActionCmd::TQELActionCmd(TComponent* AOwner) : TQELAction(AOwner) {}

void TQELActionCmd::SetValue(double) {}
void TQELActionCmd::SetValue(int32_t) {}
void TQELActionCmd::SetValue(const std::u16string&) {}

// True means that the command was handed to the engine, not that it changed something.
bool TQELActionCmd::Execute()
{
  if (!CanExecute() || FCommand == zocNone) return false;
  TQELEditor* ed = Editor();
  if (!ed) return false;
  ed->CommandUI(FCommand);
  return true;
}

// ===========================================================================
// TQELActionCmdToggle

TQELActionCmdToggle::TQELActionCmdToggle(TComponent* AOwner) : TQELActionCmd(AOwner) {}

TQELActionCmdToggle::~TQELActionCmdToggle()
{
  // Leaves the list while the object is still a toggle. If CanExecute is false here, the base
  // destructor does the removal.
  if (CanExecute()) QELList()->RemoveComponent(this);
}

void TQELActionCmdToggle::Loaded()
{
  TQELActionCmd::Loaded();
  // Registration waits for loading to finish because it depends on the links to list and writer.
  RegisterIfExecutable();
}

// ===========================================================================
// TQELActionCmdPopup

TQELActionCmdPopup::TQELActionCmdPopup(TComponent* AOwner) : TQELActionCmd(AOwner) {}

TQELActionCmdPopup::~TQELActionCmdPopup()
{
  // The menu items' click handlers capture this action, so they must not outlive it. If another
  // action has prepared the menu since, FPreparedIn is already null and that action's items stay.
  if (FPreparedIn && FPreparedIn->FPreparedBy == this) FPreparedIn->ClearPopup();
}

TObject* TQELActionCmdPopup::HasObject(const std::type_info& AClass)
{
  if (AClass != typeid(TPopupMenu)) return nullptr;
  // The menu is the list's: answered only while the action is in that list.
  TQELActionList* list = QELList();
  return list && list->GetPopup() == FPop ? FPop : nullptr;
}

void TQELActionCmdPopup::Prepare()
{
  TQELActionCmd::Prepare();
  TQELActionList* list = QELList();
  FPop = list ? list->GetPopup() : nullptr;
  FAutoCheck = false;
  if (!FPop) return;
  // Must come before the two assignments below, because it clears the link of whichever action
  // prepared the menu last, which may be this one.
  list->ClearPopup();
  list->FPreparedBy = this;
  FPreparedIn = list;
}

TMenuItem* TQELActionCmdPopup::AddMenuItem(const std::u16string& ACaption, bool AChecked)
{
  TQELActionList* list = QELList();
  // Gives nullptr before Prepare, or when the action has since moved to a list with another menu;
  // callers must check the result.
  if (!FPop || !list || list->GetPopup() != FPop) return nullptr;
  auto* item = new TMenuItem(Owner());
  item->SetCaption(ACaption);
  item->SetChecked(AChecked);
  item->SetAutoCheck(FAutoCheck);
  item->OnClick = [this](TObject* Sender) { MenuItemExecuted(Sender); };
  FPop->GetItems()->Add(item);
  return item;
}

int32_t TQELActionCmdPopup::ItemIndex(TObject* Sender) const
{
  auto* item = dynamic_cast<TMenuItem*>(Sender);
  TQELActionList* list = QELList();
  // Gives -1 unless the sender sits directly in the menu this action prepared; items of submenus
  // are refused too.
  if (!FPop || !item || !list || list->GetPopup() != FPop || item->GetParent() != FPop->GetItems()) return -1;
  return item->MenuIndex();
}

void TQELActionCmdPopup::MenuItemExecuted(TObject* Sender)
{
  if (!CanExecute()) return;
  const int32_t index = ItemIndex(Sender);
  // The position goes along as the command's value: the third item added sends 2. Editor() needs
  // no check, since CanExecute has already found an engine.
  if (index >= 0) Editor()->CommandUI(FCommand, index);
}

// ===========================================================================

TComponentClassEntry QELActionListClass() { return ComponentClass<TQELActionList>(u"TQELActionList"); }
