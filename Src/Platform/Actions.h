// Actions: named commands shared by menus, buttons and keys. An action lists
// itself in an action list, which can handle execution and update of all its
// actions centrally. Every control or menu item showing an action is one of
// its change receivers, each told whenever a shown property changes.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "Platform/Component.h"

class TActionList;
class TAction;
class TImageList;

// (AAction, var AHandled): the list's handler for one of its actions.
using TActionEvent = std::function<void(TAction* AAction, bool& AHandled)>;

// A key with its shift state as one number (virtual key in the low byte).
using TShortCut = uint16_t;

class TAction : public TComponent {
 public:
  explicit TAction(TComponent* AOwner);
  // Leaves its action list.
  ~TAction() override;

  TActionList* ActionList() const { return FActionList; }
  // Moves the action to another list (nil: none).
  void SetActionList(TActionList* AValue);
  // Position in its list; -1 without one.
  int32_t Index() const;

  const std::u16string& Category() const { return FCategory; }
  void SetCategory(const std::u16string& AValue);
  const std::u16string& Caption() const { return FCaption; }
  void SetCaption(const std::u16string& AValue);
  const std::u16string& Hint() const { return FHint; }
  void SetHint(const std::u16string& AValue);
  bool Checked() const { return FChecked; }
  // Checking an action of a group (GroupIndex > 0) unchecks the other
  // actions of that group in the same list.
  void SetChecked(bool AValue);
  bool Enabled() const { return FEnabled; }
  void SetEnabled(bool AValue);
  bool Visible() const { return FVisible; }
  void SetVisible(bool AValue);
  int32_t ImageIndex() const { return FImageIndex; }
  void SetImageIndex(int32_t AValue);
  TShortCut ShortCut() const { return FShortCut; }
  void SetShortCut(TShortCut AValue);
  int32_t GroupIndex() const { return FGroupIndex; }
  void SetGroupIndex(int32_t AValue);
  bool AutoCheck() const { return FAutoCheck; }
  void SetAutoCheck(bool AValue) { FAutoCheck = AValue; }
  intptr_t Tag() const { return FTag; }
  void SetTag(intptr_t AValue) { FTag = AValue; }

  // Change receivers, known by their address: adding one again replaces
  // its event; a receiver removes itself before it goes away. A receiver
  // removed (or added) while the action tells of a change is told no more
  // (not yet) of that change.
  void AddChangeReceiver(const void* AReceiver, TNotifyEvent AEvent);
  void RemoveChangeReceiver(const void* AReceiver);
  // The receiver without an address: a new one replaces the old, an empty
  // function removes it.
  void SetOnChange(TNotifyEvent AValue);
  bool HasChangeReceiver() const { return !FReceivers.empty(); }
  TNotifyEvent OnExecute;
  TNotifyEvent OnUpdate;

  // Runs the action: Update first; a disabled action does nothing and
  // answers False; an auto-checking action toggles Checked; then the list's
  // OnExecute may handle it, else the action's own OnExecute runs. True
  // when a handler ran.
  virtual bool Execute();
  // Refreshes the shown state: the list's OnUpdate may handle it, else the
  // action's own OnUpdate runs. True when a handler ran.
  virtual bool Update();

 protected:
  // Tells the change receiver.
  virtual void Change();
  void Notification(TComponent* AComponent, TOperation AOperation) override;

 private:
  friend class TActionList;
  TActionList* FActionList = nullptr;
  std::u16string FCategory;
  std::u16string FCaption;
  std::u16string FHint;
  bool FChecked = false;
  bool FEnabled = true;
  bool FVisible = true;
  bool FAutoCheck = false;
  int32_t FImageIndex = -1;
  int32_t FGroupIndex = 0;
  TShortCut FShortCut = 0;
  intptr_t FTag = 0;
  std::vector<std::pair<const void*, TNotifyEvent>> FReceivers;
};

enum TActionListState : uint8_t { asNormal, asSuspended, asSuspendedEnabled };

class TActionList : public TComponent {
 public:
  explicit TActionList(TComponent* AOwner);
  // Frees its actions, the last first (they leave their owners too).
  ~TActionList() override;

  int32_t ActionCount() const { return int32_t(FActions.size()); }
  // Action at a 0-based index; EListError outside.
  TAction* GetActions(int32_t AIndex) const;
  // The action of that name (ignoring ASCII case); nil when none.
  TAction* FindAction(const std::u16string& AName) const;

  TActionListState State() const { return FState; }
  // Suspended lists execute nothing; asSuspendedEnabled also enables every
  // action once.
  void SetState(TActionListState AValue);

  // The images the actions' ImageIndex refers to (not owned; forgotten
  // when the image list is freed).
  TImageList* Images() const { return FImages; }
  void SetImages(TImageList* AValue);

  TActionEvent OnExecute;
  TActionEvent OnUpdate;
  // Any action of the list was added, removed or changed.
  TNotifyEvent OnChange;

  // The list's handlers for AAction: True when they handled it.
  virtual bool ExecuteAction(TAction* AAction);
  virtual bool UpdateAction(TAction* AAction);

 protected:
  void Notification(TComponent* AComponent, TOperation AOperation) override;
  virtual void Change();

 private:
  friend class TAction;
  void AddAction(TAction* AAction);
  void RemoveAction(TAction* AAction);

  std::vector<TAction*> FActions;  // not owned until the list is destroyed
  TActionListState FState = asNormal;
  TImageList* FImages = nullptr;
};
