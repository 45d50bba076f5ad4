/*
 * Up-down, tabbed page and tree controls that draw themselves and handle their own keys and
 * clicks. In the up-down and the page control, user input goes through UserClick and UserSelect,
 * which ask OnChanging before they call the plain setters; in the tree, selecting from code and by
 * hand share SetSelected and its event. Pages and their control point at each other, and
 * InsertPage and RemovePage keep both sides in step. A tree node is owned by its parent's child
 * list, or by the root list of TTreeNodes, which tells the view before a node goes so that the
 * selection is dropped in time.
 */
#include "Platform/Linux/ComCtrls_Linux.h"

#include <algorithm>

#include "Platform/Lists.h"
#include "Platform/Strings.h"

namespace {

TQELLinuxDC& TkComMeasure(const TQELLinuxTextFont& AFont)
{
  // One context serves all measuring and is kept for the life of the process; 1 by 1 pixel is
  // enough because nothing is drawn on it. It holds the font of the latest call, so a caller must
  // not keep the reference across a call for another font.
  static TQELLinuxDC* dc = new TQELLinuxDC(1, 1);
  dc->SetTextFont(AFont);
  return *dc;
}

TQELLinuxDC* TkComCanvas(TQELLinuxControl* AControl)
{
  TQELLinuxDC* c = AControl->GetCanvas();
  c->SetTextFont(AControl->GetFont());
  c->SetBkMode(TQELLinuxDC::TRANSPARENT);
  c->SetTextColor(AControl->GetEnabled() ? AControl->GetFont().Color : 0x6D6D6D);
  return c;
}

[[noreturn]] void TkComIndexError(int32_t AIndex)
{
  throw EListError(u"List index out of bounds (" + IntToStr(AIndex) + u")");
}

}  // namespace

// ---- TUpDown ---------------------------------------------------------------------------

TUpDown::TUpDown(TComponent* AOwner) : TQELLinuxControl(AOwner)
{
  SetBounds(0, 0, 17, 21);
  SetColor(0xE1E1E1);
}

void TUpDown::SetMin(int32_t AValue)
{
  FMin = AValue;
  // A new minimum pushes the maximum up when needed: with 0 to 100, SetMin(150) makes both 150 and
  // the position follows. SetPosition needs this order, since std::clamp requires the low bound
  // not to exceed the high one.
  if (FMax < FMin) FMax = FMin;
  SetPosition(FPosition);
}

void TUpDown::SetMax(int32_t AValue)
{
  FMax = AValue;
  if (FMin > FMax) FMin = FMax;
  SetPosition(FPosition);
}

void TUpDown::SetPosition(int32_t AValue)
{
  FPosition = std::clamp(AValue, FMin, FMax);
  // Data flows one way: the position is written into the associated control, but its text is not
  // read back here.
  if (FAssociate) FAssociate->SetText(IntToStr(FPosition));
  Invalidate();
}

void TUpDown::SetAssociate(TQELLinuxControl* AValue)
{
  if (FAssociate == AValue) return;
  // The free notifications move along with the link, so Notification can clear FAssociate when the
  // associated control is destroyed first.
  if (FAssociate) FAssociate->RemoveFreeNotification(this);
  FAssociate = AValue;
  if (FAssociate) {
    FAssociate->FreeNotification(this);
    FAssociate->SetText(IntToStr(FPosition));
  }
}

void TUpDown::Notification(TComponent* AComponent, TOperation AOperation)
{
  TQELLinuxControl::Notification(AComponent, AOperation);
  if (AOperation == opRemove && AComponent && AComponent == static_cast<TComponent*>(FAssociate)) FAssociate = nullptr;
}

void TUpDown::UserClick(TUDBtnType AButton)
{
  // Worked out in 64 bits so that a step past the int32_t range can't overflow before the limits
  // are applied. With range 0 to 10, position 9 and increment 3, the result 12 becomes 10, or 0
  // with FWrap: wrapping lands on the other end, not on the remainder.
  int64_t to = int64_t(FPosition) + (AButton == btNext ? int64_t(FIncrement) : -int64_t(FIncrement));
  if (to > FMax) to = FWrap ? FMin : FMax;
  if (to < FMin) to = FWrap ? FMax : FMin;
  bool allow = true;
  // The target is already fixed at this point, so a position set inside OnChanging is overwritten
  // when the step is allowed.
  if (OnChanging) OnChanging(this, allow);
  if (!allow) return;
  SetPosition(int32_t(to));
  if (OnClickButton) OnClickButton(this, AButton);
  TQELLinuxControl::Click();
}

bool TUpDown::WantSpecialKey(uint16_t AKey) { return AKey == VK_UP || AKey == VK_DOWN; }

void TUpDown::KeyDown(uint16_t AKey, uint32_t)
{
  if (AKey == VK_UP) UserClick(btNext);
  if (AKey == VK_DOWN) UserClick(btPrev);
}

void TUpDown::MouseDown(TQELLinuxMouseButton AButton, uint16_t, int32_t, int32_t AY)
{
  if (AButton != TQELLinuxMouseButton::Left) return;
  // The upper half steps up. At the default height of 21 that is y 0 to 9, and y from 10 on steps
  // down.
  UserClick(AY < GetHeight() / 2 ? btNext : btPrev);
}

void TUpDown::Paint()
{
  TQELLinuxDC* c = TkComCanvas(this);
  const int32_t w = GetWidth(), h = GetHeight();
  c->FillRect(ClientRect(), GetColor());
  c->FrameRect({0, 0, w, h / 2}, 0xADADAD);
  c->FrameRect({0, h / 2, w, h}, 0xADADAD);
  c->SetPen(TQELLinuxPenStyle::Solid, 1, 0x333333);
  c->SetBrush(true, 0x333333);
  c->Polygon({{w / 2 - 3, h / 4 + 2}, {w / 2 + 3, h / 4 + 2}, {w / 2, h / 4 - 1}});
  c->Polygon({{w / 2 - 3, 3 * h / 4 - 1}, {w / 2 + 3, 3 * h / 4 - 1}, {w / 2, 3 * h / 4 + 2}});
}

// ---- TTabSheet -------------------------------------------------------------------------

TTabSheet::TTabSheet(TComponent* AOwner) : TQELLinuxControl(AOwner)
{
  SetColor(0xFFFFFF);
  // A page starts hidden; SetActivePage is what shows it.
  SetVisible(false);
}

// Leaves the page control while this is still a whole TTabSheet, so that RemovePage can drop it
// from the list and activate a neighbour.
TTabSheet::~TTabSheet() { SetPageControl(nullptr); }

void TTabSheet::SetPageControl(TPageControl* APageControl)
{
  if (FPageControl == APageControl) return;
  // RemovePage clears FPageControl and InsertPage sets it again, so a page is taken out of its old
  // list before it joins the new one.
  if (FPageControl) FPageControl->RemovePage(this);
  if (APageControl) APageControl->InsertPage(this);
}

int32_t TTabSheet::GetPageIndex() const
{
  if (!FPageControl) return -1;
  const auto& v = FPageControl->FPages;
  return int32_t(std::find(v.begin(), v.end(), this) - v.begin());
}

void TTabSheet::SetTabVisible(bool AValue)
{
  FTabVisible = AValue;
  if (FPageControl) FPageControl->Invalidate();
}

void TTabSheet::Paint() { GetCanvas()->FillRect(ClientRect(), GetColor()); }

// ---- TPageControl ----------------------------------------------------------------------

TPageControl::TPageControl(TComponent* AOwner) : TQELLinuxControl(AOwner)
{
  SetBounds(0, 0, 289, 193);
  SetTabStop(true);
  SetColor(0xF0F0F0);
}

TPageControl::~TPageControl()
{
  // The back pointers are cleared first, so a page destroyed after this point finds no control and
  // doesn't call RemovePage on one that is going away.
  for (TTabSheet* p : FPages) p->FPageControl = nullptr;
  FPages.clear();
}

void TPageControl::InsertPage(TTabSheet* APage)
{
  FPages.push_back(APage);
  // Must be set before SetActivePage below, which ignores pages that belong to another control.
  // The first page inserted becomes the active one.
  APage->FPageControl = this;
  APage->SetParent(this);
  APage->SetAlign(alClient);
  APage->SetVisible(false);
  if (!FActivePage) SetActivePage(APage);
  Invalidate();
}

void TPageControl::RemovePage(TTabSheet* APage)
{
  const auto it = std::find(FPages.begin(), FPages.end(), APage);
  if (it == FPages.end()) return;
  // Taken before the erase so that the page moving into the gap can take over. Of A, B, C,
  // removing an active B activates C at index 1; removing an active C gives min(2, 1) and
  // activates B.
  const size_t index = size_t(it - FPages.begin());
  FPages.erase(it);
  APage->FPageControl = nullptr;
  if (FActivePage == APage) {
    // Cleared first so that SetActivePage doesn't hide or otherwise touch the page that is
    // leaving.
    FActivePage = nullptr;
    if (!FPages.empty()) SetActivePage(FPages[std::min(index, FPages.size() - 1)]);
  }
  Invalidate();
}

TTabSheet* TPageControl::Pages(int32_t AIndex) const
{
  if (AIndex < 0 || AIndex >= PageCount()) TkComIndexError(AIndex);
  return FPages[size_t(AIndex)];
}

void TPageControl::SetActivePage(TTabSheet* APage)
{
  // Null is allowed and leaves no page showing. The old page is hidden before the new one is
  // shown, and no event fires here, since OnChange belongs to UserSelect.
  if (APage && APage->FPageControl != this) return;
  if (FActivePage == APage) return;
  if (FActivePage) FActivePage->SetVisible(false);
  FActivePage = APage;
  if (APage) {
    APage->SetVisible(true);
    Realign();
  }
  Invalidate();
}

int32_t TPageControl::GetActivePageIndex() const { return FActivePage ? FActivePage->GetPageIndex() : -1; }

void TPageControl::SetActivePageIndex(int32_t AIndex)
{
  SetActivePage(AIndex >= 0 && AIndex < PageCount() ? FPages[size_t(AIndex)] : nullptr);
}

int32_t TPageControl::GetTabHeight() const { return TkComMeasure(GetFont()).TextHeight(u"") + 6; }

TQELLinuxRect TPageControl::AlignArea() const
{
  // The limits keep the edges in order on a very small control. At 289 by 193 with a tab height of
  // 19 the area runs from (2, 21) to (287, 191); at width 3 the right edge stops at 2 instead of
  // falling to 1.
  return {2, std::min(GetTabHeight() + 2, GetHeight()), std::max(2, GetWidth() - 2), std::max(GetHeight() - 2, 0)};
}

TQELLinuxRect TPageControl::TabRect(int32_t AIndex) const
{
  // A bad index or a hidden tab gives an empty rectangle, which IndexOfTabAt can't hit and Paint
  // skips.
  if (AIndex < 0 || AIndex >= PageCount() || !FPages[size_t(AIndex)]->GetTabVisible()) return {};
  TQELLinuxDC& m = TkComMeasure(GetFont());
  int32_t x = 2;
  // Tabs stand side by side, each its caption's width plus 12, and hidden ones take no room. With
  // captions 30 and 40 wide, the second tab runs from 2 + 42 = 44 to 96.
  for (int32_t i = 0; i < AIndex; ++i)
    if (FPages[size_t(i)]->GetTabVisible()) x += m.TextWidth(FPages[size_t(i)]->GetCaption()) + 12;
  return {x, 2, x + m.TextWidth(FPages[size_t(AIndex)]->GetCaption()) + 12, GetTabHeight() + 2};
}

int32_t TPageControl::IndexOfTabAt(int32_t AX, int32_t AY) const
{
  for (int32_t i = 0; i < PageCount(); ++i) {
    const TQELLinuxRect r = TabRect(i);
    if (AX >= r.Left && AX < r.Right && AY >= r.Top && AY < r.Bottom) return i;
  }
  return -1;
}

void TPageControl::UserSelect(int32_t AIndex)
{
  // Choosing the page that is already active fires neither event.
  if (AIndex < 0 || AIndex >= PageCount() || FPages[size_t(AIndex)] == FActivePage) return;
  bool allow = true;
  if (OnChanging) OnChanging(this, allow);
  if (!allow) return;
  SetActivePageIndex(AIndex);
  if (OnChange) OnChange(this);
}

bool TPageControl::WantSpecialKey(uint16_t AKey) { return AKey == VK_LEFT || AKey == VK_RIGHT; }

void TPageControl::KeyDown(uint16_t AKey, uint32_t)
{
  const int32_t n = PageCount();
  if (n == 0) return;
  const int32_t i = GetActivePageIndex();
  // Both directions wrap: with three pages and the first active, Left gives (0 + 3 - 1) % 3 = 2.
  // With no active page the index is -1 and Right gives 0. Ctrl+Shift+Tab fails this test because
  // of Shift and so falls through to the backward branch.
  if (AKey == VK_RIGHT || (AKey == VK_TAB && QELLinuxKeyboardState().Ctrl && !QELLinuxKeyboardState().Shift))
    UserSelect((i + 1) % n);
  else if (AKey == VK_LEFT || (AKey == VK_TAB && QELLinuxKeyboardState().Ctrl))
    UserSelect((i + n - 1) % n);
}

void TPageControl::MouseDown(TQELLinuxMouseButton AButton, uint16_t, int32_t AX, int32_t AY)
{
  if (AButton != TQELLinuxMouseButton::Left) return;
  const int32_t i = IndexOfTabAt(AX, AY);
  if (i >= 0) {
    if (CanFocus()) SetFocus();
    UserSelect(i);
  }
}

void TPageControl::Paint()
{
  TQELLinuxDC* c = TkComCanvas(this);
  c->FillRect(ClientRect(), GetColor());
  const int32_t th = GetTabHeight();
  c->FrameRect({0, th + 1, GetWidth(), GetHeight()}, 0xD9D9D9);
  for (int32_t i = 0; i < PageCount(); ++i) {
    TQELLinuxRect r = TabRect(i);
    if (r.Right <= r.Left) continue;
    const bool active = FPages[size_t(i)] == FActivePage;
    c->FillRect(r, active ? 0xFFFFFF : 0xF0F0F0);
    c->FrameRect(r, 0xD9D9D9);
    c->DrawText(FPages[size_t(i)]->GetCaption(), r,
                TQELLinuxDC::DT_CENTER | TQELLinuxDC::DT_VCENTER | TQELLinuxDC::DT_SINGLELINE);
  }
}

// ---- TTreeNode -------------------------------------------------------------------------

void TTreeNode::SetExpanded(bool AValue)
{
  if (FExpanded == AValue) return;
  FExpanded = AValue;
  // The state is already changed when the events run. The view pointer is null while the view is
  // being destroyed, and then there is nobody to tell.
  if (TTreeView* tv = FOwner->GetOwner()) {
    tv->Invalidate();
    if (AValue && tv->OnExpanded) tv->OnExpanded(tv, this);
    if (!AValue && tv->OnCollapsed) tv->OnCollapsed(tv, this);
  }
}

void TTreeNode::Expand(bool ARecurse)
{
  SetExpanded(true);
  if (ARecurse)
    for (auto& c : FChildren) c->Expand(true);
}

void TTreeNode::Collapse(bool ARecurse)
{
  SetExpanded(false);
  if (ARecurse)
    for (auto& c : FChildren) c->Collapse(true);
}

TTreeNode* TTreeNode::Item(int32_t AIndex) const
{
  if (AIndex < 0 || AIndex >= Count()) TkComIndexError(AIndex);
  return FChildren[size_t(AIndex)].get();
}

int32_t TTreeNode::Index() const
{
  // The position is searched for each time, not stored, so this and the sibling lookups built on
  // it take time in proportion to the number of siblings.
  const auto& v = FOwner->SiblingsOf(FParent);
  for (size_t i = 0; i < v.size(); ++i)
    if (v[i].get() == this) return int32_t(i);
  return -1;
}

int32_t TTreeNode::Level() const
{
  int32_t n = 0;
  for (TTreeNode* p = FParent; p; p = p->FParent) ++n;
  return n;
}

TTreeNode* TTreeNode::GetNextSibling() const
{
  const auto& v = FOwner->SiblingsOf(FParent);
  const int32_t i = Index();
  return i >= 0 && size_t(i) + 1 < v.size() ? v[size_t(i) + 1].get() : nullptr;
}

TTreeNode* TTreeNode::GetPrevSibling() const
{
  const auto& v = FOwner->SiblingsOf(FParent);
  const int32_t i = Index();
  return i > 0 ? v[size_t(i) - 1].get() : nullptr;
}

TTreeNode* TTreeNode::GetNext() const
{
  // Depth-first order: first child, else next sibling, else the next sibling of the nearest
  // ancestor that has one. For A with children B and C, followed by root D, the walk is A, B, C,
  // D. Expanded state plays no part.
  if (!FChildren.empty()) return FChildren.front().get();
  for (const TTreeNode* n = this; n; n = n->FParent)
    if (TTreeNode* s = n->GetNextSibling()) return s;
  return nullptr;
}

bool TTreeNode::GetSelected() const { return FOwner->GetOwner() && FOwner->GetOwner()->GetSelected() == this; }

void TTreeNode::SetSelected(bool AValue)
{
  TTreeView* tv = FOwner->GetOwner();
  if (!tv) return;
  if (AValue)
    tv->SetSelected(this);
  else if (tv->GetSelected() == this)
    tv->SetSelected(nullptr);
}

void TTreeNode::Delete() { FOwner->Delete(this); }

// ---- TTreeNodes ------------------------------------------------------------------------

std::vector<std::unique_ptr<TTreeNode>>& TTreeNodes::SiblingsOf(TTreeNode* AParent)
{
  return AParent ? AParent->FChildren : FRoots;
}

int32_t TTreeNodes::Count() const
{
  int32_t n = 0;
  for (TTreeNode* p = GetFirstNode(); p; p = p->GetNext()) ++n;
  return n;
}

TTreeNode* TTreeNodes::Item(int32_t AIndex) const
{
  // Counts along the GetNext order from the first root, so a loop by index over a large tree is
  // quadratic; walking with GetNext is not. A negative or too large index runs off the end and
  // raises.
  int32_t n = 0;
  for (TTreeNode* p = GetFirstNode(); p; p = p->GetNext())
    if (n++ == AIndex) return p;
  TkComIndexError(AIndex);
}

TTreeNode* TTreeNodes::Add(TTreeNode* ASibling, const std::u16string& AText)
{
  // The sibling only names the parent; the new node goes to the end of that parent's list, not
  // next to the sibling. Null adds a root.
  return AddChild(ASibling ? ASibling->GetParent() : nullptr, AText);
}

TTreeNode* TTreeNodes::AddObject(TTreeNode* ASibling, const std::u16string& AText, void* AData)
{
  TTreeNode* n = Add(ASibling, AText);
  n->SetData(AData);
  return n;
}

TTreeNode* TTreeNodes::AddChild(TTreeNode* AParent, const std::u16string& AText)
{
  auto& v = SiblingsOf(AParent);
  v.push_back(std::unique_ptr<TTreeNode>(new TTreeNode(this, AParent, AText)));
  if (FOwner && FUpdate == 0) FOwner->Invalidate();
  return v.back().get();
}

TTreeNode* TTreeNodes::AddChildObject(TTreeNode* AParent, const std::u16string& AText, void* AData)
{
  TTreeNode* n = AddChild(AParent, AText);
  n->SetData(AData);
  return n;
}

void TTreeNodes::Delete(TTreeNode* ANode)
{
  if (!ANode || ANode->FOwner != this) return;
  // Called while the node is still linked, because the view climbs the parent pointers to learn
  // whether its selection lies inside the part being deleted.
  if (FOwner) FOwner->NodeDeleting(ANode);
  auto& v = SiblingsOf(ANode->FParent);
  for (auto it = v.begin(); it != v.end(); ++it)
    if (it->get() == ANode) {
      // Children first (deepest last-in), without recursion.
      std::unique_ptr<TTreeNode> owned = std::move(*it);
      // The node was moved out first, so erasing removes an empty slot and does not destroy it
      // yet.
      v.erase(it);
      std::vector<std::unique_ptr<TTreeNode>> pending;
      pending.push_back(std::move(owned));
      while (!pending.empty()) {
        std::unique_ptr<TTreeNode> n = std::move(pending.back());
        pending.pop_back();
        // Each pass hands the node's children to the pending list and empties its own, so its
        // destructor finds nothing below it and a very deep tree doesn't use up the call stack.
        for (auto& c : n->FChildren) pending.push_back(std::move(c));
        n->FChildren.clear();
      }
      break;
    }
  if (FOwner) FOwner->Invalidate();
}

void TTreeNodes::Clear()
{
  while (!FRoots.empty()) Delete(FRoots.back().get());
}

void TTreeNodes::EndUpdate()
{
  // Only the outermost EndUpdate repaints, and a call without a matching begin does nothing.
  if (FUpdate > 0 && --FUpdate == 0 && FOwner) FOwner->Invalidate();
}

// ---- TTreeView -------------------------------------------------------------------------

TTreeView::TTreeView(TComponent* AOwner) : TQELLinuxControl(AOwner), FItems(std::make_unique<TTreeNodes>(this))
{
  SetBounds(0, 0, 121, 97);
  SetTabStop(true);
  SetColor(0xFFFFFF);
}

TTreeView::~TTreeView()
{
  FSelected = nullptr;
  // With the view detached, the Clear below makes no call back into it: no selection events and no
  // repaint from a control being destroyed.
  FItems->FOwner = nullptr;
  FItems->Clear();
}

void TTreeView::NodeDeleting(TTreeNode* ANode)
{
  // Climbs from the selection, so deleting any ancestor of the selected node clears it as well as
  // deleting the node itself.
  for (TTreeNode* p = FSelected; p; p = p->GetParent())
    if (p == ANode) {
      FSelected = nullptr;
      if (OnChangeNode) OnChangeNode(this, nullptr);
      break;
    }
}

void TTreeView::SetSelected(TTreeNode* ANode)
{
  if (ANode && ANode->GetOwner() != FItems.get()) return;
  if (FSelected == ANode) return;
  // Set before the parents open, so an OnExpanded handler that asks for the selection already sees
  // the new node.
  FSelected = ANode;
  // The parents of a selected node open.
  for (TTreeNode* p = ANode ? ANode->GetParent() : nullptr; p; p = p->GetParent()) p->SetExpanded(true);
  Invalidate();
  if (OnChangeNode) OnChangeNode(this, ANode);
}

int32_t TTreeView::GetRowHeight() const { return TkComMeasure(GetFont()).TextHeight(u"") + 2; }

std::vector<TTreeNode*> TTreeView::VisibleNodes() const
{
  std::vector<TTreeNode*> out;
  TTreeNode* n = FItems->GetFirstNode();
  while (n) {
    out.push_back(n);
    // Goes down only into expanded nodes. Otherwise the loop below climbs until some ancestor has
    // a next sibling, and climbing past a root ends the walk.
    if (n->GetExpanded() && n->HasChildren()) {
      n = n->GetFirstChild();
      continue;
    }
    while (n && !n->GetNextSibling()) n = n->GetParent();
    if (n) n = n->GetNextSibling();
  }
  return out;
}

TTreeNode* TTreeView::GetNodeAt(int32_t, int32_t AY) const
{
  if (AY < 0) return nullptr;
  const std::vector<TTreeNode*> rows = VisibleNodes();
  // Rows are counted from the first one shown: with FTopRow 2 and a row height of 15, y 31 is row
  // 4. The lower limit of 1 guards the division.
  const int64_t i = FTopRow + AY / std::max(GetRowHeight(), 1);
  return i < int64_t(rows.size()) ? rows[size_t(i)] : nullptr;
}

void TTreeView::FullExpand()
{
  // GetNext also visits children of closed nodes, so nodes at every depth are reached.
  for (TTreeNode* n = FItems->GetFirstNode(); n; n = n->GetNext()) n->SetExpanded(true);
}

void TTreeView::FullCollapse()
{
  for (TTreeNode* n = FItems->GetFirstNode(); n; n = n->GetNext()) n->SetExpanded(false);
}

bool TTreeView::WantSpecialKey(uint16_t AKey)
{
  return AKey == VK_UP || AKey == VK_DOWN || AKey == VK_LEFT || AKey == VK_RIGHT || AKey == VK_HOME ||
         AKey == VK_END;
}

void TTreeView::KeyDown(uint16_t AKey, uint32_t)
{
  const std::vector<TTreeNode*> rows = VisibleNodes();
  if (rows.empty()) return;
  const auto it = std::find(rows.begin(), rows.end(), FSelected);
  // -1 when nothing is selected or the selection sits under a closed parent. Up then gives max(-2,
  // 0) and Down min(0, last), so both start at the first row.
  const int32_t i = it == rows.end() ? -1 : int32_t(it - rows.begin());
  switch (AKey) {
    case VK_UP: SetSelected(rows[size_t(std::max(i - 1, 0))]); break;
    case VK_DOWN: SetSelected(rows[size_t(std::min<int64_t>(i + 1, int64_t(rows.size()) - 1))]); break;
    case VK_HOME: SetSelected(rows.front()); break;
    case VK_END: SetSelected(rows.back()); break;
    // Right opens a closed node first and moves to its first child on the next press; Left closes
    // an open node first and then moves to its parent.
    case VK_RIGHT:
      if (FSelected) {
        if (FSelected->HasChildren() && !FSelected->GetExpanded())
          FSelected->SetExpanded(true);
        else if (FSelected->HasChildren())
          SetSelected(FSelected->GetFirstChild());
      }
      break;
    case VK_LEFT:
      if (FSelected) {
        if (FSelected->GetExpanded())
          FSelected->SetExpanded(false);
        else if (FSelected->GetParent())
          SetSelected(FSelected->GetParent());
      }
      break;
    default: break;
  }
}

void TTreeView::MouseDown(TQELLinuxMouseButton AButton, uint16_t, int32_t AX, int32_t AY)
{
  if (CanFocus()) SetFocus();
  if (AButton != TQELLinuxMouseButton::Left) return;
  TTreeNode* n = GetNodeAt(AX, AY);
  if (!n) return;
  const int32_t boxLeft = n->Level() * FIndent;
  // The whole indent column before the text acts as the expand box: with an indent of 20, a level
  // 1 node toggles for x 20 to 39. Such a click leaves the selection as it is.
  if (n->HasChildren() && AX >= boxLeft && AX < boxLeft + FIndent) {
    n->SetExpanded(!n->GetExpanded());
    return;
  }
  SetSelected(n);
}

void TTreeView::Paint()
{
  TQELLinuxDC* c = TkComCanvas(this);
  c->FillRect(ClientRect(), GetColor());
  const int32_t h = std::max(GetRowHeight(), 1);
  const std::vector<TTreeNode*> rows = VisibleNodes();
  for (size_t i = size_t(std::max(FTopRow, 0)); i < rows.size(); ++i) {
    const int32_t y = int32_t(i - size_t(FTopRow)) * h;
    if (y >= GetHeight()) break;
    TTreeNode* n = rows[i];
    const int32_t x = n->Level() * FIndent;
    if (n->HasChildren()) {
      c->FrameRect({x + 4, y + h / 2 - 4, x + 13, y + h / 2 + 5}, 0x808080);
      c->FillRect({x + 6, y + h / 2, x + 11, y + h / 2 + 1}, 0);
      // The horizontal bar is drawn for both states; this vertical one turns it into a plus for a
      // closed node.
      if (!n->GetExpanded()) c->FillRect({x + 8, y + h / 2 - 2, x + 9, y + h / 2 + 3}, 0);
    }
    TQELLinuxRect t{x + FIndent, y, GetWidth(), y + h};
    if (n == FSelected) {
      TQELLinuxRect calc = t;
      // DT_CALCRECT only measures, working on a copy so that the row's own rectangle keeps its
      // full width. The highlight then covers just the text and 2 pixels more.
      c->DrawText(n->GetText(), calc, TQELLinuxDC::DT_CALCRECT | TQELLinuxDC::DT_SINGLELINE | TQELLinuxDC::DT_NOPREFIX);
      c->FillRect({t.Left, y, calc.Right + 2, y + h}, 0xD77800);
      c->SetTextColor(0xFFFFFF);
    } else {
      // Set again for each row, because the selected row leaves the colour white.
      c->SetTextColor(GetFont().Color);
    }
    c->DrawText(n->GetText(), t, TQELLinuxDC::DT_SINGLELINE | TQELLinuxDC::DT_VCENTER | TQELLinuxDC::DT_NOPREFIX);
  }
  c->FrameRect(ClientRect(), 0x7A7A7A);
}
