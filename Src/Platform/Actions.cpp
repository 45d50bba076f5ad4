/*
 * Links actions to the list that holds them and carries their changes outward. A property setter
 * returns early when the value is unchanged, so handlers that set it back do not loop; otherwise
 * it stores the value and calls Change, which tells the action's receivers first and its list
 * last. Execution runs the other way: the action asks its list's handler first and falls back to
 * its own. Membership is held on both sides, in FActions and FActionList, and AddAction and
 * RemoveAction change the two together.
 */
#include "Platform/Actions.h"

#include <algorithm>

#include "Platform/Linux/ImgList_Linux.h"
#include "Platform/Lists.h"
#include "Platform/Strings.h"

TAction::TAction(TComponent* AOwner) : TComponent(AOwner) {}

TAction::~TAction()
{
  // Emptied before leaving the list, because RemoveAction runs the list's OnChange while this
  // action is already being destroyed.
  FReceivers.clear();
  if (FActionList) FActionList->RemoveAction(this);
}

void TAction::SetActionList(TActionList* AValue)
{
  if (AValue == FActionList) return;
  // RemoveAction clears FActionList, so the old list's OnChange runs while the action belongs to
  // no list. The new list then appends it at its end.
  if (FActionList) FActionList->RemoveAction(this);
  if (AValue) AValue->AddAction(this);
}

int32_t TAction::Index() const
{
  if (!FActionList) return -1;
  const auto& list = FActionList->FActions;
  const auto it = std::find(list.begin(), list.end(), this);
  return it == list.end() ? -1 : int32_t(it - list.begin());
}

void TAction::SetCategory(const std::u16string& AValue)
{
  if (FCategory == AValue) return;
  FCategory = AValue;
  // Only the list hears of a new category; the change receivers are not called.
  if (FActionList) FActionList->Change();
}

void TAction::SetCaption(const std::u16string& AValue)
{
  if (FCaption == AValue) return;
  FCaption = AValue;
  Change();
}

void TAction::SetHint(const std::u16string& AValue)
{
  if (FHint == AValue) return;
  FHint = AValue;
  Change();
}

void TAction::SetChecked(bool AValue)
{
  if (FChecked == AValue) return;
  FChecked = AValue;
  // FChecked is already set here, and the nested calls pass False, so they never enter this loop.
  // With A checked in group 1, checking B runs A's Change first and B's last.
  if (AValue && FGroupIndex > 0 && FActionList)
    for (TAction* other : FActionList->FActions)
      if (other != this && other->FGroupIndex == FGroupIndex) other->SetChecked(false);
  Change();
}

void TAction::SetEnabled(bool AValue)
{
  if (FEnabled == AValue) return;
  FEnabled = AValue;
  Change();
}

void TAction::SetVisible(bool AValue)
{
  if (FVisible == AValue) return;
  FVisible = AValue;
  Change();
}

void TAction::SetImageIndex(int32_t AValue)
{
  if (FImageIndex == AValue) return;
  FImageIndex = AValue;
  Change();
}

void TAction::SetShortCut(TShortCut AValue)
{
  if (FShortCut == AValue) return;
  FShortCut = AValue;
  Change();
}

void TAction::SetGroupIndex(int32_t AValue)
{
  if (FGroupIndex == AValue) return;
  // The newcomer wins: if A is checked in group 2 and a checked B moves from group 0 to 2, A is
  // unchecked.
  FGroupIndex = AValue;
  // A checked action entering a group keeps the group to one checked.
  if (FChecked && FGroupIndex > 0 && FActionList)
    for (TAction* other : FActionList->FActions)
      if (other != this && other->FGroupIndex == FGroupIndex) other->SetChecked(false);
  Change();
}

bool TAction::Execute()
{
  // Both suspended states stop here, before Update or the toggle.
  if (FActionList && FActionList->FState != asNormal) return false;
  Update();
  if (!FEnabled) return false;
  // The toggle comes before the handlers, so they see the new Checked value, and it stays even
  // when no handler runs and the answer is False.
  if (FAutoCheck) SetChecked(!FChecked);
  if (FActionList && FActionList->ExecuteAction(this)) return true;
  if (OnExecute) {
    OnExecute(this);
    return true;
  }
  return false;
}

bool TAction::Update()
{
  if (FActionList && FActionList->UpdateAction(this)) return true;
  if (OnUpdate) {
    OnUpdate(this);
    return true;
  }
  return false;
}

void TAction::AddChangeReceiver(const void* AReceiver, TNotifyEvent AEvent)
{
  // An empty event is never stored, since Change calls the stored events without testing them.
  if (!AEvent) {
    RemoveChangeReceiver(AReceiver);
    return;
  }
  for (auto& r : FReceivers)
    if (r.first == AReceiver) {
      r.second = std::move(AEvent);
      return;
    }
  FReceivers.emplace_back(AReceiver, std::move(AEvent));
}

void TAction::RemoveChangeReceiver(const void* AReceiver)
{
  std::erase_if(FReceivers, [AReceiver](const auto& r) { return r.first == AReceiver; });
}

void TAction::SetOnChange(TNotifyEvent AValue) { AddChangeReceiver(nullptr, std::move(AValue)); }

void TAction::Change()
{
  // A receiver may remove itself or others while it is told: each is looked
  // up again before its turn, and called through a copy of its event.
  std::vector<const void*> receivers;
  receivers.reserve(FReceivers.size());
  for (const auto& r : FReceivers) receivers.push_back(r.first);
  for (const void* receiver : receivers) {
    const auto it = std::find_if(FReceivers.begin(), FReceivers.end(),
                                 [receiver](const auto& r) { return r.first == receiver; });
    if (it == FReceivers.end()) continue;
    const TNotifyEvent event = it->second;
    event(this);
  }
  if (FActionList) FActionList->Change();
}

void TAction::Notification(TComponent* AComponent, TOperation AOperation)
{
  TComponent::Notification(AComponent, AOperation);
  if (AOperation == opRemove && AComponent && AComponent == FActionList) {
    FActionList->RemoveAction(this);
  }
}

// ---------------------------------------------------------------------------
TActionList::TActionList(TComponent* AOwner) : TComponent(AOwner) {}

TActionList::~TActionList()
{
  // Each deletion below goes through RemoveAction and Change, which would otherwise call OnChange
  // on a half-destroyed list.
  OnChange = nullptr;
  OnExecute = nullptr;
  OnUpdate = nullptr;
  while (!FActions.empty()) delete FActions.back();  // each leaves the list in its destructor
}

TAction* TActionList::GetActions(int32_t AIndex) const
{
  if (AIndex < 0 || AIndex >= ActionCount()) ListIndexError(AIndex);
  return FActions[size_t(AIndex)];
}

TAction* TActionList::FindAction(const std::u16string& AName) const
{
  if (AName.empty()) return nullptr;
  for (TAction* a : FActions)
    if (SameText(a->Name(), AName)) return a;
  return nullptr;
}

void TActionList::SetState(TActionListState AValue)
{
  if (FState == AValue) return;
  FState = AValue;
  // The earlier Enabled values are not kept, so a return to asNormal does not restore them.
  if (FState == asSuspendedEnabled)
    for (TAction* a : FActions) a->SetEnabled(true);
}

bool TActionList::ExecuteAction(TAction* AAction)
{
  bool handled = false;
  if (OnExecute) OnExecute(AAction, handled);
  return handled;
}

bool TActionList::UpdateAction(TAction* AAction)
{
  bool handled = false;
  if (FState == asNormal && OnUpdate) OnUpdate(AAction, handled);
  return handled;
}

void TActionList::Notification(TComponent* AComponent, TOperation AOperation)
{
  TComponent::Notification(AComponent, AOperation);
  if (AOperation == opRemove) {
    if (AComponent && AComponent == static_cast<TComponent*>(FImages)) FImages = nullptr;
    if (TAction* a = dynamic_cast<TAction*>(AComponent); a && a->FActionList == this) RemoveAction(a);
  }
}

void TActionList::SetImages(TImageList* AValue)
{
  if (AValue == FImages) return;
  // The registration follows the pointer: Notification clears FImages when the image list is
  // freed, and the old one must stop reporting here.
  if (FImages) FImages->RemoveFreeNotification(this);
  FImages = AValue;
  if (FImages) FImages->FreeNotification(this);
  Change();
}

void TActionList::Change()
{
  if (OnChange) OnChange(this);
}

void TActionList::AddAction(TAction* AAction)
{
  FActions.push_back(AAction);
  AAction->FActionList = this;
  AAction->FreeNotification(this);
  Change();
}

void TActionList::RemoveAction(TAction* AAction)
{
  const auto it = std::find(FActions.begin(), FActions.end(), AAction);
  // Destructor, SetActionList and Notification can all lead here, so an action that has already
  // left is ignored and OnChange is not repeated.
  if (it == FActions.end()) return;
  FActions.erase(it);
  AAction->FActionList = nullptr;
  AAction->RemoveFreeNotification(this);
  Change();
}
