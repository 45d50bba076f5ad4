// The common controls of the headless toolkit: up-down buttons, page
// controls with tab sheets, and tree views.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Platform/Linux/Control_Linux.h"

enum TUDBtnType : uint8_t { btNext, btPrev };
using TUDClickEvent = std::function<void(TObject* ASender, TUDBtnType AButton)>;
using TUDChangingEvent = std::function<void(TObject* ASender, bool& AAllowChange)>;

// An up-down control: Position in Min..Max moved by Increment with a click
// on its upper (btNext) or lower half (btPrev) or Up/Down keys, wrapping
// with Wrap. The associated control's text shows the position. OnChanging
// may refuse a move; OnClick runs after one.
class TUpDown : public TQELLinuxControl {
 public:
  // 17 x 21, Min 0, Max 100, Increment 1.
  explicit TUpDown(TComponent* AOwner = nullptr);
  int32_t GetMin() const { return FMin; }
  void SetMin(int32_t AValue);
  int32_t GetMax() const { return FMax; }
  void SetMax(int32_t AValue);
  int32_t GetPosition() const { return FPosition; }
  // Clamped; updates the associate. No event.
  void SetPosition(int32_t AValue);
  int32_t GetIncrement() const { return FIncrement; }
  void SetIncrement(int32_t AValue) { FIncrement = AValue; }
  bool GetWrap() const { return FWrap; }
  void SetWrap(bool AValue) { FWrap = AValue; }
  // The control whose text shows the position (not owned).
  TQELLinuxControl* GetAssociate() const { return FAssociate; }
  void SetAssociate(TQELLinuxControl* AValue);
  // The user's click on a half.
  void UserClick(TUDBtnType AButton);

  TUDClickEvent OnClickButton;
  TUDChangingEvent OnChanging;

 protected:
  bool WantSpecialKey(uint16_t AKey) override;
  void KeyDown(uint16_t AKey, uint32_t AKeyData) override;
  void MouseDown(TQELLinuxMouseButton AButton, uint16_t AShift, int32_t AX, int32_t AY) override;
  void Paint() override;
  void Notification(TComponent* AComponent, TOperation AOperation) override;

 private:
  int32_t FMin = 0, FMax = 100, FPosition = 0, FIncrement = 1;
  bool FWrap = false;
  TQELLinuxControl* FAssociate = nullptr;
};

class TPageControl;

// A page of a page control: its parent and PageControl are the page
// control; it fills the control below the tabs.
class TTabSheet : public TQELLinuxControl {
 public:
  explicit TTabSheet(TComponent* AOwner = nullptr);
  ~TTabSheet() override;
  TPageControl* GetPageControl() const { return FPageControl; }
  // Adds the sheet to APageControl (last page) / takes it out.
  void SetPageControl(TPageControl* APageControl);
  int32_t GetPageIndex() const;
  bool GetTabVisible() const { return FTabVisible; }
  void SetTabVisible(bool AValue);

 protected:
  void Paint() override;

 private:
  friend class TPageControl;
  TPageControl* FPageControl = nullptr;
  bool FTabVisible = true;
};

using TTabChangingEvent = std::function<void(TObject* ASender, bool& AAllowChange)>;

// Pages with a row of tabs (TabHeight high) at the top; only the active
// page shows. A click on a tab or Ctrl+Tab changes the page: OnChanging
// (may refuse), then OnChange; setting ActivePage runs neither.
class TPageControl : public TQELLinuxControl {
 public:
  // 289 x 193, tab stop.
  explicit TPageControl(TComponent* AOwner = nullptr);
  ~TPageControl() override;
  int32_t PageCount() const { return int32_t(FPages.size()); }
  // EListError outside.
  TTabSheet* Pages(int32_t AIndex) const;
  TTabSheet* GetActivePage() const { return FActivePage; }
  void SetActivePage(TTabSheet* APage);
  int32_t GetActivePageIndex() const;
  void SetActivePageIndex(int32_t AIndex);
  int32_t GetTabHeight() const;
  // The tab of a visible page; empty rectangle for a hidden tab.
  TQELLinuxRect TabRect(int32_t AIndex) const;
  // The page whose tab is at the point; -1.
  int32_t IndexOfTabAt(int32_t AX, int32_t AY) const;
  // The user selects the page (OnChanging, OnChange).
  void UserSelect(int32_t AIndex);

  TNotifyEvent OnChange;
  TTabChangingEvent OnChanging;

 protected:
  bool WantSpecialKey(uint16_t AKey) override;
  void KeyDown(uint16_t AKey, uint32_t AKeyData) override;
  void MouseDown(TQELLinuxMouseButton AButton, uint16_t AShift, int32_t AX, int32_t AY) override;
  void Paint() override;
  TQELLinuxRect AlignArea() const override;

 private:
  friend class TTabSheet;
  void InsertPage(TTabSheet* APage);
  void RemovePage(TTabSheet* APage);
  std::vector<TTabSheet*> FPages;
  TTabSheet* FActivePage = nullptr;
};

class TTreeView;
class TTreeNodes;

// A node of a tree view: text, data, image indexes, children, expanded.
class TTreeNode {
 public:
  const std::u16string& GetText() const { return FText; }
  void SetText(const std::u16string& AValue) { FText = AValue; }
  void* GetData() const { return FData; }
  void SetData(void* AValue) { FData = AValue; }
  int32_t GetImageIndex() const { return FImageIndex; }
  void SetImageIndex(int32_t AValue) { FImageIndex = AValue; }
  int32_t GetSelectedIndex() const { return FSelectedIndex; }
  void SetSelectedIndex(int32_t AValue) { FSelectedIndex = AValue; }
  bool GetExpanded() const { return FExpanded; }
  void SetExpanded(bool AValue);
  void Expand(bool ARecurse);
  void Collapse(bool ARecurse);
  TTreeNode* GetParent() const { return FParent; }
  int32_t Count() const { return int32_t(FChildren.size()); }
  bool HasChildren() const { return !FChildren.empty(); }
  // EListError outside.
  TTreeNode* Item(int32_t AIndex) const;
  int32_t Index() const;
  // 0 for a root node.
  int32_t Level() const;
  TTreeNode* GetFirstChild() const { return FChildren.empty() ? nullptr : FChildren.front().get(); }
  // The next node in depth-first order (children first); nil after the last.
  TTreeNode* GetNext() const;
  TTreeNode* GetNextSibling() const;
  TTreeNode* GetPrevSibling() const;
  bool GetSelected() const;
  // Makes it the tree's selected node (OnChange).
  void SetSelected(bool AValue);
  TTreeNodes* GetOwner() const { return FOwner; }
  // Frees the node and its children.
  void Delete();

 private:
  friend class TTreeNodes;
  TTreeNode(TTreeNodes* AOwner, TTreeNode* AParent, const std::u16string& AText)
      : FOwner(AOwner), FParent(AParent), FText(AText) {}
  TTreeNodes* FOwner;
  TTreeNode* FParent;
  std::u16string FText;
  void* FData = nullptr;
  int32_t FImageIndex = -1;
  int32_t FSelectedIndex = -1;
  bool FExpanded = false;
  std::vector<std::unique_ptr<TTreeNode>> FChildren;
};

// The nodes of a tree view.
class TTreeNodes {
 public:
  explicit TTreeNodes(TTreeView* AOwner) : FOwner(AOwner) {}
  // All nodes (depth first).
  int32_t Count() const;
  // The node at a depth-first index; EListError outside.
  TTreeNode* Item(int32_t AIndex) const;
  TTreeNode* GetFirstNode() const { return FRoots.empty() ? nullptr : FRoots.front().get(); }
  // A new root node after the last one / a new last child of AParent (nil:
  // a root node).
  TTreeNode* Add(TTreeNode* ASibling, const std::u16string& AText);
  TTreeNode* AddChild(TTreeNode* AParent, const std::u16string& AText);
  TTreeNode* AddObject(TTreeNode* ASibling, const std::u16string& AText, void* AData);
  TTreeNode* AddChildObject(TTreeNode* AParent, const std::u16string& AText, void* AData);
  void Delete(TTreeNode* ANode);
  void Clear();
  void BeginUpdate() { ++FUpdate; }
  void EndUpdate();
  TTreeView* GetOwner() const { return FOwner; }

 private:
  friend class TTreeNode;
  friend class TTreeView;
  std::vector<std::unique_ptr<TTreeNode>>& SiblingsOf(TTreeNode* AParent);
  TTreeView* FOwner;
  std::vector<std::unique_ptr<TTreeNode>> FRoots;
  int32_t FUpdate = 0;
};

using TTVChangedEvent = std::function<void(TObject* ASender, TTreeNode* ANode)>;

// A tree view: rows for the visible nodes (children of expanded nodes),
// indented by Indent per level; a click selects the row's node (on the
// +/- box: expands or collapses), Up/Down move the selection, Right/Left
// expand/collapse. OnChange follows every change of the selected node.
class TTreeView : public TQELLinuxControl {
 public:
  // 121 x 97, tab stop, white.
  explicit TTreeView(TComponent* AOwner = nullptr);
  ~TTreeView() override;
  TTreeNodes& GetItems() { return *FItems; }
  TTreeNode* GetSelected() const { return FSelected; }
  void SetSelected(TTreeNode* ANode);
  int32_t GetIndent() const { return FIndent; }
  void SetIndent(int32_t AValue) { FIndent = AValue < 0 ? 0 : AValue; }
  int32_t GetRowHeight() const;
  // The nodes shown, top to bottom.
  std::vector<TTreeNode*> VisibleNodes() const;
  // The node of the row at the point; nil.
  TTreeNode* GetNodeAt(int32_t AX, int32_t AY) const;
  void FullExpand();
  void FullCollapse();

  TTVChangedEvent OnChangeNode;
  TTVChangedEvent OnExpanded;
  TTVChangedEvent OnCollapsed;

 protected:
  bool WantSpecialKey(uint16_t AKey) override;
  void KeyDown(uint16_t AKey, uint32_t AKeyData) override;
  void MouseDown(TQELLinuxMouseButton AButton, uint16_t AShift, int32_t AX, int32_t AY) override;
  void Paint() override;

 private:
  friend class TTreeNode;
  friend class TTreeNodes;
  void NodeDeleting(TTreeNode* ANode);
  std::unique_ptr<TTreeNodes> FItems;
  TTreeNode* FSelected = nullptr;
  int32_t FIndent = 19;
  int32_t FTopRow = 0;
};
