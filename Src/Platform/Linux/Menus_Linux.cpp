/*
 * Keeps menus as trees of items in which parent and child point at each other; Insert, Remove and
 * the destructor change both ends together. An item can take its caption, state and shortcut from
 * an action, which reports its changes to the item. A menu holds the root item, where shortcut
 * searches start and from which items find their menu. A popup is run by the installed UI host,
 * and the item it returns is clicked here. The helpers at the end handle shortcut values and
 * caption marks.
 */
#include "Platform/Linux/Menus_Linux.h"

#include <algorithm>

#include "Platform/Linux/Control_Linux.h"
#include "Platform/Linux/Forms_Linux.h"
#include "Platform/Linux/ImgList_Linux.h"
#include "Platform/Lists.h"
#include "Platform/Strings.h"

// ---- TMenuItem ---------------------------------------------------------------------

TMenuItem::TMenuItem(TComponent* AOwner) : TComponent(AOwner) {}

// Undoes the links in both directions. The action would otherwise still call back into this item,
// and children that live on would call Remove on a freed parent.
TMenuItem::~TMenuItem()
{
  SetAction(nullptr);
  OnClick = nullptr;
  for (TMenuItem* item : FItems) item->FParent = nullptr;
  FItems.clear();
  if (FParent) FParent->Remove(this);
}

void TMenuItem::SetChecked(bool AValue)
{
  // Only checking touches the siblings, and their fields are written directly, without recursion.
  // Checking the second of three radio items in group 1 clears the other two and leaves group 2
  // alone.
  FChecked = AValue;
  if (AValue && FRadioItem && FParent)
    for (TMenuItem* sibling : FParent->FItems)
      if (sibling != this && sibling->FRadioItem && sibling->FGroupIndex == FGroupIndex) sibling->FChecked = false;
}

void TMenuItem::SetAction(TAction* AValue)
{
  if (FAction == AValue) return;
  if (FAction) {
    FAction->RemoveChangeReceiver(this);
    FAction->RemoveFreeNotification(this);
  }
  FAction = AValue;
  if (FAction) {
    FAction->FreeNotification(this);
    // The callback holds this, so it has to be removed before the item dies or changes its action.
    // Setting no action keeps the values copied last.
    FAction->AddChangeReceiver(this, [this](TObject*) { ActionChanged(); });
    ActionChanged();
  }
}

void TMenuItem::ActionChanged()
{
  if (!FAction) return;
  FCaption = FAction->Caption();
  FHint = FAction->Hint();
  FChecked = FAction->Checked();
  FEnabled = FAction->Enabled();
  FVisible = FAction->Visible();
  FImageIndex = FAction->ImageIndex();
  FShortCut = FAction->ShortCut();
  // Held to the range of the byte: 300 becomes 255 and -1 becomes 0, where a plain cast would give
  // 44 and 255.
  FGroupIndex = uint8_t(std::clamp(FAction->GroupIndex(), 0, 255));
  FAutoCheck = FAction->AutoCheck();
}

void TMenuItem::Notification(TComponent* AComponent, TOperation AOperation)
{
  TComponent::Notification(AComponent, AOperation);
  if (AOperation == opRemove && AComponent && AComponent == static_cast<TComponent*>(FAction)) FAction = nullptr;
}

TMenuItem* TMenuItem::Items(int32_t AIndex) const
{
  if (AIndex < 0 || AIndex >= Count()) throw EListError(u"List index out of bounds (" + IntToStr(AIndex) + u")");
  return FItems[size_t(AIndex)];
}

int32_t TMenuItem::MenuIndex() const
{
  if (!FParent) return -1;
  const auto& v = FParent->FItems;
  return int32_t(std::find(v.begin(), v.end(), this) - v.begin());
}

void TMenuItem::Add(TMenuItem* AItem) { Insert(Count(), AItem); }

void TMenuItem::Insert(int32_t AIndex, TMenuItem* AItem)
{
  if (!AItem || AItem == this) return;
  // An item never becomes its own ancestor.
  for (TMenuItem* p = this; p; p = p->FParent)
    if (p == AItem) return;
  // Unlinked before the index is clamped, because a move within one parent shortens the list
  // first. With A, B, C, Insert(3, A) removes A, clamps 3 to 2 and gives B, C, A.
  if (AItem->FParent) AItem->FParent->Remove(AItem);
  AIndex = std::clamp(AIndex, 0, Count());
  FItems.insert(FItems.begin() + AIndex, AItem);
  AItem->FParent = this;
}

void TMenuItem::Remove(TMenuItem* AItem)
{
  const auto it = std::find(FItems.begin(), FItems.end(), AItem);
  if (it == FItems.end()) return;
  FItems.erase(it);
  AItem->FParent = nullptr;
}

// Frees the item only when this item owns it; one with another owner is just unlinked.
void TMenuItem::Delete(int32_t AIndex)
{
  TMenuItem* item = Items(AIndex);
  Remove(item);
  if (item->Owner() == this) delete item;
}

void TMenuItem::Clear()
{
  while (Count() > 0) Delete(Count() - 1);
}

// Looks at direct children only. "&Open" and "Open" are equal here, case counts, and the first
// match wins.
TMenuItem* TMenuItem::Find(const std::u16string& ACaption) const
{
  const std::u16string wanted = StripHotkey(ACaption);
  for (TMenuItem* item : FItems)
    if (StripHotkey(item->FCaption) == wanted) return item;
  return nullptr;
}

TMenu* TMenuItem::GetMenu() const
{
  const TMenuItem* root = this;
  while (root->FParent) root = root->FParent;
  return root->FMenu;
}

void TMenuItem::Click()
{
  if (!FEnabled) return;
  // With an action the checked state is the action's and is copied by ActionChanged. A radio item
  // clicked twice stays checked.
  if (FAutoCheck && !FAction) SetChecked(FRadioItem ? true : !FChecked);
  if (FAction) {
    FAction->Execute();
    return;
  }
  if (OnClick) OnClick(this);
}

// ---- TMenu -----------------------------------------------------------------------

TMenu::TMenu(TComponent* AOwner) : TComponent(AOwner), FItems(new TMenuItem(this)) { FItems->FMenu = this; }

TMenu::~TMenu()
{
  if (FImages) FImages->RemoveFreeNotification(this);
}

void TMenu::SetImages(TImageList* AValue)
{
  if (FImages == AValue) return;
  if (FImages) FImages->RemoveFreeNotification(this);
  FImages = AValue;
  if (FImages) FImages->FreeNotification(this);
}

void TMenu::Notification(TComponent* AComponent, TOperation AOperation)
{
  TComponent::Notification(AComponent, AOperation);
  if (AOperation != opRemove || !AComponent) return;
  if (AComponent == static_cast<TComponent*>(FImages)) FImages = nullptr;
  if (AComponent == static_cast<TComponent*>(FItems)) FItems = nullptr;
}

namespace {

// Searches depth first, each item before its own sub-items, so the first of two equal shortcuts
// wins. A hidden or disabled item takes its whole subtree out of the search.
TMenuItem* TkFindShortCut(TMenuItem* AItem, TShortCut AShortCut, int32_t ADepth)
{
  if (!AItem || ADepth > 64) return nullptr;
  for (int32_t i = 0; i < AItem->Count(); ++i) {
    TMenuItem* item = AItem->Items(i);
    if (!item->GetVisible() || !item->GetEnabled()) continue;
    if (item->GetShortCut() == AShortCut && !item->IsLine()) return item;
    if (TMenuItem* found = TkFindShortCut(item, AShortCut, ADepth + 1)) return found;
  }
  return nullptr;
}

}  // namespace

TMenuItem* TMenu::FindShortCut(TShortCut AShortCut) const
{
  // 0 stands for no shortcut; without this test the first item lacking one could match.
  if (AShortCut == 0) return nullptr;
  return TkFindShortCut(FItems, AShortCut, 0);
}

// ---- TPopupMenu ------------------------------------------------------------------

TPopupMenu::TPopupMenu(TComponent* AOwner) : TMenu(AOwner) {}

void TPopupMenu::Notification(TComponent* AComponent, TOperation AOperation)
{
  TMenu::Notification(AComponent, AOperation);
  if (AOperation == opRemove && AComponent == FPopupComponent) FPopupComponent = nullptr;
}

TMenuItem* TPopupMenu::Popup(int32_t AX, int32_t AY)
{
  FPopupX = AX;
  FPopupY = AY;
  // Runs before the host is asked, so the handler can still change the items about to be shown.
  if (OnPopup) OnPopup(this);
  TQELLinuxUIHost* host = QELLinuxUIHost();
  if (!host) throw EQELNoUIHost(u"No answer for the popup menu \"" + Name() + u"\": no UI host is installed");
  TMenuItem* item = host->RunPopup(*this, AX, AY);
  if (item) item->Click();
  return item;
}

// ---- Shortcuts ---------------------------------------------------------------------

TShortCut ShortCut(uint16_t AKey, uint16_t AShift)
{
  TShortCut s = TShortCut(AKey & 0xFF);
  if (AShift & kLinuxShift) s |= scShift;
  if (AShift & kLinuxCtrl) s |= scCtrl;
  if (AShift & kLinuxAlt) s |= scAlt;
  return s;
}

// Modifiers come in a fixed order, so "S" with scCtrl and scShift gives "Shift+Ctrl+S". A key
// without a name gives an empty text, even with modifiers.
std::u16string ShortCutToText(TShortCut AShortCut)
{
  const uint16_t key = AShortCut & 0xFF;
  if (key == 0) return u"";
  std::u16string name;
  if ((key >= '0' && key <= '9') || (key >= 'A' && key <= 'Z')) {
    name = std::u16string(1, char16_t(key));
  } else if (key >= VK_F1 && key < VK_F1 + 24) {
    name = u"F" + IntToStr(key - VK_F1 + 1);
  } else {
    switch (key) {
      case VK_BACK: name = u"BkSp"; break;
      case VK_TAB: name = u"Tab"; break;
      case VK_RETURN: name = u"Enter"; break;
      case VK_ESCAPE: name = u"Esc"; break;
      case VK_SPACE: name = u"Space"; break;
      case VK_PRIOR: name = u"PgUp"; break;
      case VK_NEXT: name = u"PgDn"; break;
      case VK_END: name = u"End"; break;
      case VK_HOME: name = u"Home"; break;
      case VK_LEFT: name = u"Left"; break;
      case VK_UP: name = u"Up"; break;
      case VK_RIGHT: name = u"Right"; break;
      case VK_DOWN: name = u"Down"; break;
      case VK_INSERT: name = u"Ins"; break;
      case VK_DELETE: name = u"Del"; break;
      default: return u"";
    }
  }
  std::u16string prefix;
  if (AShortCut & scShift) prefix += u"Shift+";
  if (AShortCut & scCtrl) prefix += u"Ctrl+";
  if (AShortCut & scAlt) prefix += u"Alt+";
  return prefix + name;
}

// "Save && E&xit" gives "Save & Exit". A single "&" at the very end is dropped.
std::u16string StripHotkey(const std::u16string& ACaption)
{
  std::u16string out;
  out.reserve(ACaption.size());
  for (size_t i = 0; i < ACaption.size(); ++i) {
    if (ACaption[i] == u'&') {
      if (i + 1 < ACaption.size() && ACaption[i + 1] == u'&') {
        out += u'&';
        ++i;
      }
      continue;
    }
    out += ACaption[i];
  }
  return out;
}
