// Menus of the headless toolkit: menu items in a tree, the main menu of a
// form and popup menus.
//
// An item whose caption is "-" is a separator; it counts in indexes like
// every other item (MenuIndex, Items(i)). An item linked to an action
// shows the action's caption, checked and enabled state, image and
// shortcut, and clicking it executes the action. Popup shows a popup menu
// through the UI host (Forms_Linux.h), which answers the chosen item; the
// item is then clicked. Menu items are components: the item that owns
// another is its owner as well as its parent in the tree, unless the item
// was made by a form builder with the form as owner and added later.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Platform/Actions.h"
#include "Platform/Component.h"

class TImageList;
class TMenu;
class TQELLinuxControl;

class TMenuItem : public TComponent {
 public:
  explicit TMenuItem(TComponent* AOwner = nullptr);
  // Leaves its parent item and frees the items it holds that it owns.
  ~TMenuItem() override;

  const std::u16string& GetCaption() const { return FCaption; }
  void SetCaption(const std::u16string& AValue) { FCaption = AValue; }
  // A separator line ("-").
  bool IsLine() const { return FCaption == u"-"; }
  bool GetChecked() const { return FChecked; }
  // Checking a radio item unchecks the other radio items of its group
  // among its siblings.
  void SetChecked(bool AValue);
  bool GetEnabled() const { return FEnabled; }
  void SetEnabled(bool AValue) { FEnabled = AValue; }
  bool GetVisible() const { return FVisible; }
  void SetVisible(bool AValue) { FVisible = AValue; }
  bool GetRadioItem() const { return FRadioItem; }
  void SetRadioItem(bool AValue) { FRadioItem = AValue; }
  bool GetAutoCheck() const { return FAutoCheck; }
  void SetAutoCheck(bool AValue) { FAutoCheck = AValue; }
  uint8_t GetGroupIndex() const { return FGroupIndex; }
  void SetGroupIndex(uint8_t AValue) { FGroupIndex = AValue; }
  bool GetDefault() const { return FDefault; }
  void SetDefault(bool AValue) { FDefault = AValue; }
  int32_t GetImageIndex() const { return FImageIndex; }
  void SetImageIndex(int32_t AValue) { FImageIndex = AValue; }
  TShortCut GetShortCut() const { return FShortCut; }
  void SetShortCut(TShortCut AValue) { FShortCut = AValue; }
  const std::u16string& GetHint() const { return FHint; }
  void SetHint(const std::u16string& AValue) { FHint = AValue; }
  intptr_t GetTag() const { return FTag; }
  void SetTag(intptr_t AValue) { FTag = AValue; }
  // Links an action (nil: none): its properties are copied now and on
  // every change; the item becomes the action's change receiver.
  TAction* GetAction() const { return FAction; }
  void SetAction(TAction* AValue);

  // ---- The tree ---------------------------------------------------------------
  int32_t Count() const { return int32_t(FItems.size()); }
  // The item at a 0-based index; EListError outside.
  TMenuItem* Items(int32_t AIndex) const;
  TMenuItem* GetParent() const { return FParent; }
  // Position among the parent's items (separators counted); -1 without.
  int32_t MenuIndex() const;
  // Adds AItem last / at AIndex (clamped); it leaves its old parent. An
  // item never becomes its own ancestor (such a call does nothing).
  void Add(TMenuItem* AItem);
  void Insert(int32_t AIndex, TMenuItem* AItem);
  // Takes AItem out of the tree without freeing it.
  void Remove(TMenuItem* AItem);
  // Takes the item at AIndex out and frees it when this item owns it.
  void Delete(int32_t AIndex);
  // Deletes every item.
  void Clear();
  // The first item with that caption ("&" ignored); nil.
  TMenuItem* Find(const std::u16string& ACaption) const;
  // The menu the item is in (nil when not in one).
  TMenu* GetMenu() const;
  // Runs the item as a click does: enabled only; auto-check toggles;
  // the action executes, else OnClick.
  virtual void Click();

  TNotifyEvent OnClick;

 protected:
  void Notification(TComponent* AComponent, TOperation AOperation) override;

 private:
  friend class TMenu;
  void ActionChanged();

  std::u16string FCaption;
  std::u16string FHint;
  bool FChecked = false;
  bool FEnabled = true;
  bool FVisible = true;
  bool FRadioItem = false;
  bool FAutoCheck = false;
  bool FDefault = false;
  uint8_t FGroupIndex = 0;
  int32_t FImageIndex = -1;
  TShortCut FShortCut = 0;
  intptr_t FTag = 0;
  TAction* FAction = nullptr;
  TMenuItem* FParent = nullptr;
  TMenu* FMenu = nullptr;  // set on the root item of a menu
  std::vector<TMenuItem*> FItems;  // not owned (owned through TComponent)
};

class TMenu : public TComponent {
 public:
  explicit TMenu(TComponent* AOwner = nullptr);
  ~TMenu() override;
  // The root item (not named, owned by the menu).
  TMenuItem* GetItems() const { return FItems; }
  TImageList* GetImages() const { return FImages; }
  void SetImages(TImageList* AValue);
  // The enabled, visible item (at any depth) whose shortcut is AShortCut;
  // nil.
  TMenuItem* FindShortCut(TShortCut AShortCut) const;

 protected:
  void Notification(TComponent* AComponent, TOperation AOperation) override;

 private:
  TMenuItem* FItems;
  TImageList* FImages = nullptr;
};

class TMainMenu : public TMenu {
 public:
  explicit TMainMenu(TComponent* AOwner = nullptr) : TMenu(AOwner) {}
};

enum TPopupAlignment : uint8_t { paLeft, paRight, paCenter };

class TPopupMenu : public TMenu {
 public:
  explicit TPopupMenu(TComponent* AOwner = nullptr);
  // OnPopup, then the host shows the menu at the screen point and answers
  // the chosen item (nil: dismissed), which is clicked. Answers the chosen
  // item. EQELNoUIHost when nobody can answer.
  TMenuItem* Popup(int32_t AX, int32_t AY);
  // The control whose right click opened the menu (nil otherwise).
  TComponent* GetPopupComponent() const { return FPopupComponent; }
  void SetPopupComponent(TComponent* AValue) { FPopupComponent = AValue; }
  bool GetAutoPopup() const { return FAutoPopup; }
  void SetAutoPopup(bool AValue) { FAutoPopup = AValue; }
  TPopupAlignment GetAlignment() const { return FAlignment; }
  void SetAlignment(TPopupAlignment AValue) { FAlignment = AValue; }
  // Where the last Popup showed the menu.
  int32_t GetPopupX() const { return FPopupX; }
  int32_t GetPopupY() const { return FPopupY; }

  TNotifyEvent OnPopup;

 protected:
  void Notification(TComponent* AComponent, TOperation AOperation) override;

 private:
  TComponent* FPopupComponent = nullptr;
  bool FAutoPopup = true;
  TPopupAlignment FAlignment = paLeft;
  int32_t FPopupX = 0, FPopupY = 0;
};

// "Ctrl+B", "Shift+F7", "Ctrl+Alt+Del" ... for a shortcut; "" for 0.
std::u16string ShortCutToText(TShortCut AShortCut);
// The shortcut of a key (low byte) and shift-state bits (kLinuxShift ...).
TShortCut ShortCut(uint16_t AKey, uint16_t AShift);
// The caption without its "&" markers ("&&" stays "&").
std::u16string StripHotkey(const std::u16string& ACaption);
