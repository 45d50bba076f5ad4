/*
 * Lays out, paints and drives a ribbon of tabs, pages, groups and buttons. Each Paint first runs
 * Calc, which passes a running X through tabs, groups and buttons and stores every placed item's
 * rectangle; hit testing then reads those rectangles. MouseMove picks the current item, and
 * presses and releases go to that item, not to a fresh hit, so an item that dies has to be
 * forgotten by the ribbon. Buttons mirror a bound action: menus and lists open on the press, the
 * action runs on the release. Metrics come from the font once, in Setup, before the first layout.
 */
#include "QEL/editorui/QELRibbon.h"

#include <algorithm>
#include <cmath>
#include <typeinfo>
#include <utility>
#include <vector>

#include <fontconfig/fontconfig.h>

#include "Platform/Actions.h"
#include "Platform/Linux/ImgList_Linux.h"
#include "Platform/Linux/Menus_Linux.h"
#include "Platform/QELException.h"
#include "Platform/StringList.h"
#include "Platform/Strings.h"
#include "QEL/editor/QELActionsBase.h"
#include "QEL/editorui/QELActions.h"

using namespace QELRibbonColors;

namespace {

// All four edges count as inside. Neighbours that share an edge both match there, and the one
// tested first wins.
bool InRect(const TQELLinuxRect& R, int32_t X, int32_t Y)
{
  return X >= R.Left && X <= R.Right && Y >= R.Top && Y <= R.Bottom;
}

// Ties go to the even number in the default rounding mode: 2.5 gives 2 and 3.5 gives 4.
int32_t RoundHalfEven(double AValue) { return int32_t(std::nearbyint(AValue)); }

// The caption split at its last blank when that blank is at (1-based)
// position 2 or later; false when it stays on one line.
bool SplitCaption(const std::u16string& ACaption, std::u16string& AFirst, std::u16string& ASecond)
{
  // "Insert Table Row" splits into "Insert Table" and "Row". A blank at the very start does not
  // count, since the first line would be empty. When the result is false both outputs are left
  // untouched.
  const size_t p = ACaption.rfind(u' ');
  if (p == std::u16string::npos || p < 1) return false;
  AFirst = ACaption.substr(0, p);
  ASecond = ACaption.substr(p + 1);
  return true;
}

void CheckCanvas(const TQELLinuxDC* ACanvas)
{
  if (!ACanvas) throw QELException(u"Canvas is Nil");
}

// A button background: checked buttons are darker; a checked button under
// the mouse is outlined.
void PaintButtonBack(TQELLinuxDC* ACanvas, const TQELLinuxRect& R, TQELRMouseState AState, bool AChecked)
{
  CheckCanvas(ACanvas);
  // The checked case returns before the state colours are looked at, so a checked button looks the
  // same pressed or not.
  if (AChecked) {
    ACanvas->FillRect(R, kDown);
    if (AState == amsHoover) ACanvas->FrameRect(R, kCheckedOutline);
    return;
  }
  ACanvas->FillRect(R, AState == amsHoover ? kHoover : AState == amsDown ? kDown : kBack);
}

// X, Y is the middle of the top edge: for 10, 5 the corners are 7, 5 and 13, 5 and 10, 8.
void DownArrow(TQELLinuxDC* ACanvas, int32_t X, int32_t Y, uint32_t AColor)
{
  ACanvas->SetPen(TQELLinuxPenStyle::Solid, 1, AColor);
  ACanvas->SetBrush(true, AColor);
  ACanvas->Polygon({{X - 3, Y}, {X + 3, Y}, {X, Y + 3}});
}

void Line(TQELLinuxDC* ACanvas, int32_t X1, int32_t Y1, int32_t X2, int32_t Y2, uint32_t AColor, int32_t AWidth = 1)
{
  ACanvas->SetPen(TQELLinuxPenStyle::Solid, AWidth, AColor);
  ACanvas->MoveTo(X1, Y1);
  ACanvas->LineTo(X2, Y2);
}

// DT_NOPREFIX keeps an ampersand in a caption as a plain character instead of turning it into an
// underline.
void Text(TQELLinuxDC* ACanvas, const std::u16string& S, TQELLinuxRect R, uint32_t AColor, uint32_t AFlags)
{
  ACanvas->SetBkMode(TQELLinuxDC::TRANSPARENT);
  ACanvas->SetTextColor(AColor);
  ACanvas->DrawText(S, R, AFlags | TQELLinuxDC::DT_NOPREFIX);
}

// Popup menus of the ribbon's buttons running their loops (user-interface
// thread only).
int32_t& DropDownDepth()
{
  // One counter for all ribbons, because different buttons may be given the same popup menu.
  static int32_t depth = 0;
  return depth;
}
bool DropDownRunning() { return DropDownDepth() > 0; }
// Counts a running menu for as long as the object lives. The destructor also runs when Popup
// throws, so the count cannot stay raised and block later drop-downs.
class DropDownGuard {
 public:
  DropDownGuard() { ++DropDownDepth(); }
  ~DropDownGuard() { --DropDownDepth(); }
  DropDownGuard(const DropDownGuard&) = delete;
  DropDownGuard& operator=(const DropDownGuard&) = delete;
};

// Vertical centring takes effect only together with DT_SINGLELINE, so the flags have to stay
// together.
constexpr uint32_t kCentred = TQELLinuxDC::DT_CENTER | TQELLinuxDC::DT_VCENTER | TQELLinuxDC::DT_SINGLELINE;
constexpr uint32_t kLeft = TQELLinuxDC::DT_LEFT | TQELLinuxDC::DT_VCENTER | TQELLinuxDC::DT_SINGLELINE;

}  // namespace

// ============================================================================
// Item framework
// ============================================================================

TQELRCollectionItem* TQELRCollectionItem::Hit(int32_t X, int32_t Y)
{
  // A disabled item is never hit, so it cannot become the current item and gets no mouse calls.
  return FEnabled && InRect(FRect, X, Y) ? this : nullptr;
}

void TQELRCollectionItem::MouseEnter()
{
  if (FEnabled) FState = amsHoover;
}

void TQELRCollectionItem::MouseLeave()
{
  if (FEnabled) FState = amsNormal;
}

void TQELRCollectionItem::Calc(TQELLinuxDC*, int32_t&, int32_t&) {}
void TQELRCollectionItem::Paint(TQELLinuxDC*) {}

void TQELRCollectionItem::MouseDown(TQELLinuxMouseButton, uint16_t, int32_t, int32_t) { FState = amsDown; }

void TQELRCollectionItem::MouseUp(TQELLinuxMouseButton, uint16_t, int32_t X, int32_t Y)
{
  // Hit is virtual: for a split button released over its split part it returns the part, not the
  // button, so the button goes back to normal instead of to hover.
  FState = Hit(X, Y) == this ? amsHoover : amsNormal;
}

TQELRCollectionItem* TQELRCollection::Hit(int32_t X, int32_t Y)
{
  // The first match in index order wins, which settles points on an edge shared by two items.
  for (int32_t i = 0; i < Count(); ++i)
    if (TQELRCollectionItem* it = static_cast<TQELRCollectionItem*>(GetItems(i))->Hit(X, Y)) return it;
  return nullptr;
}

// ---- Sub-buttons -----------------------------------------------------------------------

TQELRibbonSubButton::TQELRibbonSubButton(TQELRibbon* ARibbon, TQELRibbonButton* AButton)
    : TQELRCollectionItem(nullptr), FRibbon(ARibbon), FButton(AButton)
{
}

TQELRibbonSubButton::~TQELRibbonSubButton()
{
  // The mouse may be over this part when it goes, for example when a style change drops it, and
  // FCurrItem would then dangle.
  if (FRibbon) FRibbon->ForgetItem(this);
}

void TQELRibbonSubButton::Paint(TQELLinuxDC* ACanvas)
{
  // The part has no look of its own; whoever made it supplies the painting through the event.
  if (FPaintEvent) FPaintEvent(ACanvas);
}

void TQELRibbonSubButton::MouseDown(TQELLinuxMouseButton AButton, uint16_t AShift, int32_t X, int32_t Y)
{
  TQELRCollectionItem::MouseDown(AButton, AShift, X, Y);
  // The drop-down opens on the press. A group's content button has no FButton and acts on the
  // release alone.
  if (FButton) FButton->SplitClicked();
}

void TQELRibbonSubButton::MouseUp(TQELLinuxMouseButton AButton, uint16_t AShift, int32_t X, int32_t Y)
{
  TQELRCollectionItem::MouseUp(AButton, AShift, X, Y);
  if (FAction) FAction->Execute();
}

// ============================================================================
// Tabs and pages
// ============================================================================

void TQELRibbonTab::Calc(TQELLinuxDC* ACanvas, int32_t& X, int32_t& Y)
{
  auto* ribbon = static_cast<TQELRCollection*>(Collection())->GetRibbon();
  // The tab is its caption plus a margin on both sides: a 40 pixel text with a margin of 14 gives
  // 68. The next tab starts exactly at the right edge of this one.
  FRect = {X, Y, X + ACanvas->TextWidth(FCaption) + 2 * ribbon->FTabMargin, Y + ribbon->FTabHeight};
  X = FRect.Right;
}

void TQELRibbonTab::Paint(TQELLinuxDC* ACanvas)
{
  CheckCanvas(ACanvas);
  auto* tabs = static_cast<TQELRibbonTabs*>(Collection());
  const bool selected = tabs && tabs->FSelected == this;
  const uint32_t back = selected ? kBack : FState == amsHoover ? kTabHoover : kTabStrip;
  ACanvas->FillRect(FRect, back);
  Text(ACanvas, FCaption, FRect, selected ? kTabStrip : kWhite, kCentred);
}

// Pages change on the press, not the release. The event is the one LinkTab installs.
void TQELRibbonTab::MouseDown(TQELLinuxMouseButton AButton, uint16_t AShift, int32_t X, int32_t Y)
{
  TQELRCollectionItem::MouseDown(AButton, AShift, X, Y);
  if (FClickEvent) FClickEvent(this);
}

// The factory makes every item of this collection a TQELRibbonTab, which is what the static casts
// in this class depend on.
TQELRibbonTabs::TQELRibbonTabs(TQELRibbon* ARibbon)
    : TQELRCollection(ARibbon, [](TCollection* C) -> TCollectionItem* { return new TQELRibbonTab(C); })
{
}

TQELRibbonTab* TQELRibbonTabs::Add()
{
  auto* tab = static_cast<TQELRibbonTab*>(TCollection::Add());
  // A new tab becomes the selected one, in step with TQELRibbonPages::Add, which selects the new
  // page.
  FSelected = tab;
  return tab;
}

void TQELRibbonTabs::Calc(TQELLinuxDC* ACanvas, int32_t& X, int32_t& Y)
{
  for (int32_t i = 0; i < Count(); ++i) GetItem(i)->Calc(ACanvas, X, Y);
}

void TQELRibbonTabs::Paint(TQELLinuxDC* ACanvas)
{
  for (int32_t i = 0; i < Count(); ++i) GetItem(i)->Paint(ACanvas);
}

TQELRibbonGroups::TQELRibbonGroups(TQELRibbon* ARibbon, TQELRibbonPage* APage)
    : TQELRCollection(ARibbon, [](TCollection* C) -> TCollectionItem* { return new TQELRibbonGroup(C); }),
      FPage(APage)
{
}

TQELRibbonGroup* TQELRibbonGroups::GetItem(int32_t AIndex) const
{
  return static_cast<TQELRibbonGroup*>(GetItems(AIndex));
}

TQELRibbonGroup* TQELRibbonGroups::Add() { return static_cast<TQELRibbonGroup*>(TCollection::Add()); }

// A page made without a TQELRibbonPages collection gets groups without a ribbon and no tab; its
// caption then reads as empty and setting it stores nothing.
TQELRibbonPage::TQELRibbonPage(TCollection* ACollection) : TQELRCollectionItem(ACollection)
{
  auto* pages = dynamic_cast<TQELRibbonPages*>(ACollection);
  FGroups = std::make_unique<TQELRibbonGroups>(pages ? pages->GetRibbon() : nullptr, this);
  if (pages) pages->LinkTab(this);
}

TQELRibbonPage::~TQELRibbonPage()
{
  // Leave the collection first, so that the tab goes while this page is whole.
  SetCollection(nullptr);
  FGroups.reset();
}

// The caption is stored in the tab alone, so the page and its tab cannot disagree.
std::u16string TQELRibbonPage::GetCaption() const { return FTab ? FTab->GetCaption() : std::u16string(); }

void TQELRibbonPage::SetCaption(const std::u16string& AValue)
{
  if (FTab) FTab->SetCaption(AValue);
  if (FGroups->GetRibbon()) FGroups->GetRibbon()->Invalidate();
}

void TQELRibbonPage::Calc(TQELLinuxDC* ACanvas, int32_t& X, int32_t& Y)
{
  for (int32_t i = 0; i < FGroups->Count(); ++i) FGroups->GetItem(i)->Calc(ACanvas, X, Y);
}

// The answer comes from the groups; the page itself is never returned as the item under the mouse.
TQELRCollectionItem* TQELRibbonPage::Hit(int32_t X, int32_t Y) { return FEnabled ? FGroups->Hit(X, Y) : nullptr; }

void TQELRibbonPage::Paint(TQELLinuxDC* ACanvas)
{
  for (int32_t i = 0; i < FGroups->Count(); ++i) FGroups->GetItem(i)->Paint(ACanvas);
}

TQELRibbonPages::TQELRibbonPages(TQELRibbon* ARibbon)
    : TQELRCollection(ARibbon, [](TCollection* C) -> TCollectionItem* { return new TQELRibbonPage(C); }),
      FTabs(std::make_unique<TQELRibbonTabs>(ARibbon))
{
}

TQELRibbonPages::~TQELRibbonPages()
{
  // The pages go before their tabs.
  FSelected = nullptr;
  // Clearing has to happen in this destructor: Notify still reaches this class's override here and
  // FTabs still exists. Left to the base class, the pages would go without their tabs being
  // dropped.
  Clear();
}

// Tabs and pages run in parallel, page i belonging to tab i, because each page adds its tab while
// it is being made.
void TQELRibbonPages::LinkTab(TQELRibbonPage* APage)
{
  TQELRibbonTab* tab = FTabs->Add();
  APage->FTab = tab;
  tab->FClickEvent = [this, tab](TObject*) {
    // The index is read at the time of the click, so it stays right after earlier pages have been
    // deleted.
    const int32_t i = tab->Index();
    if (i >= 0 && i < Count()) SetSelectedPage(GetItem(i));
    if (FRibbon) FRibbon->Invalidate();
  };
}

TQELRibbonPage* TQELRibbonPages::Add()
{
  auto* page = static_cast<TQELRibbonPage*>(TCollection::Add());
  SetSelectedPage(page);
  if (FRibbon) FRibbon->Invalidate();
  return page;
}

// Keeps tabs and pages in step when a page leaves by any route that notifies the collection, not
// just through Delete.
void TQELRibbonPages::Notify(TCollectionItem* AItem, TCollectionNotification AAction)
{
  TCollection::Notify(AItem, AAction);
  // An added page is told while it is still being made: its own
  // constructor links its tab (LinkTab).
  if (AAction == cnDeleting || AAction == cnExtracting) {
    auto* page = static_cast<TQELRibbonPage*>(AItem);
    // Its tab (the one with the page's index) goes with it.
    if (FSelected == page) FSelected = nullptr;
    if (TQELRibbonTab* tab = page->FTab) {
      // References to the tab are cleared before it is deleted: the page's link, the selection and
      // the ribbon's current item, which may be this tab if the mouse is on it.
      page->FTab = nullptr;
      if (FTabs->FSelected == tab) FTabs->FSelected = nullptr;
      if (FRibbon) FRibbon->ForgetItem(tab);
      const int32_t i = tab->Index();
      if (i >= 0 && i < FTabs->Count()) FTabs->Delete(i);
    }
    if (FRibbon) FRibbon->ForgetItem(page);
  }
}

void TQELRibbonPages::Delete(int32_t AIndex)
{
  if (AIndex < 0 || AIndex >= Count()) {
    TCollection::Delete(AIndex);  // raises the list error
    return;
  }
  TQELRibbonPage* page = GetItem(AIndex);
  if (page == FSelected) {
    // The selection moves first: to page 1 with three or more pages, to
    // page 0 with two, to nothing with one; when that is the page going,
    // to the page that takes its index.
    TQELRibbonPage* next = Count() >= 3 ? GetItem(1) : Count() == 2 ? GetItem(0) : nullptr;
    // With three pages and page 1 selected, deleting page 1 first proposes page 1 itself and so
    // moves on to page 2. Deleting page 0 of two proposes page 0 and ends on page 1.
    if (next == page) next = AIndex + 1 < Count() ? GetItem(AIndex + 1) : nullptr;
    SetSelectedPage(next);
  }
  // The selection is held as pointers, so the shift of the later indices does not disturb the
  // choice made above.
  TCollection::Delete(AIndex);
  if (FRibbon) FRibbon->Invalidate();
}

// Keeps the selected page and the selected tab together; null clears both. It does not ask for a
// repaint, which the callers do themselves.
void TQELRibbonPages::SetSelectedPage(TQELRibbonPage* APage)
{
  FSelected = APage;
  TQELRibbonTab* tab = nullptr;
  if (APage) {
    const int32_t i = APage->Index();
    if (i >= 0 && i < FTabs->Count()) tab = FTabs->GetItem(i);
  }
  FTabs->FSelected = tab;
}

// The selected page is asked before the tabs, so on the line where the strip and the page meet the
// page's items win. Items of hidden pages are not asked, though they have rectangles too.
TQELRCollectionItem* TQELRibbonPages::Hit(int32_t X, int32_t Y)
{
  if (FSelected)
    if (TQELRCollectionItem* it = FSelected->Hit(X, Y)) return it;
  return FTabs->Hit(X, Y);
}

void TQELRibbonPages::Calc(TQELLinuxDC* ACanvas, int32_t& X, int32_t& Y)
{
  FTabs->Calc(ACanvas, X, Y);
  for (int32_t i = 0; i < Count(); ++i) {
    // All pages are laid out, each from the left edge under the tab strip, so a page that gets
    // selected already has its rectangles.
    int32_t x = 0, y = FRibbon->FTabHeight;
    GetItem(i)->Calc(ACanvas, x, y);
  }
}

void TQELRibbonPages::Paint(TQELLinuxDC* ACanvas)
{
  FTabs->Paint(ACanvas);
  if (FSelected) FSelected->Paint(ACanvas);
}

// ============================================================================
// Groups
// ============================================================================

TQELRibbonGroup::TQELRibbonGroup(TCollection* ACollection) : TQELRCollectionItem(ACollection)
{
  // The base constructor has already set the collection, which is how the ribbon can be found
  // here.
  TQELRibbon* ribbon = GetRibbon();
  FLarge = std::make_unique<TQELRibbonButtons>(ribbon, this, true);
  FSmall = std::make_unique<TQELRibbonButtons>(ribbon, this, false);
}

// The rows and the content button are destroyed while the group is still whole, and each of their
// items takes its own leave of the ribbon.
TQELRibbonGroup::~TQELRibbonGroup()
{
  if (TQELRibbon* r = GetRibbon()) r->ForgetItem(this);
  FContent.reset();
  FLarge.reset();
  FSmall.reset();
}

TQELRibbon* TQELRibbonGroup::GetRibbon() const
{
  auto* c = static_cast<TQELRCollection*>(Collection());
  return c ? c->GetRibbon() : nullptr;
}

void TQELRibbonGroup::SetCaption(const std::u16string& AValue)
{
  FCaption = AValue;
  if (TQELRibbon* r = GetRibbon()) r->Invalidate();
}

void TQELRibbonGroup::SetContentButton(bool AValue)
{
  // Asking for the present state changes nothing, so an existing content button keeps its action.
  if (AValue == bool(FContent)) return;
  if (AValue) {
    // The null button makes this a plain part: a press calls no split handling, and its own action
    // runs on the release.
    FContent = std::make_unique<TQELRibbonSubButton>(GetRibbon(), nullptr);
    FContent->FPaintEvent = [this](TQELLinuxDC* ACanvas) { PaintContent(ACanvas); };
    if (TQELRibbon* r = GetRibbon())
      FContent->FRect = {FRect.Right - r->FContentSize, FRect.Bottom - r->FContentSize, FRect.Right, FRect.Bottom};
  } else {
    FContent.reset();
  }
  if (TQELRibbon* r = GetRibbon()) r->Invalidate();
}

TAction* TQELRibbonGroup::GetContentAction() const { return FContent ? FContent->GetAction() : nullptr; }

void TQELRibbonGroup::SetContentAction(TAction* AValue)
{
  // Without a content button the action is dropped silently, so SetContentButton has to come
  // first.
  if (FContent) FContent->SetAction(AValue);
}

// Places the large buttons first and the small ones to their right, both from the same top. X
// comes back moved past the group, ready for the next one; Y is left alone.
void TQELRibbonGroup::Calc(TQELLinuxDC* ACanvas, int32_t& X, int32_t& Y)
{
  TQELRibbon* r = GetRibbon();
  const int32_t x0 = X, y0 = Y;
  int32_t x = X, y = Y;
  FLarge->Calc(ACanvas, x, y);
  y = y0;
  FSmall->Calc(ACanvas, x, y);
  const int32_t w = x - x0;
  // The caption, its margins and the content button's corner set a minimum width, whether or not
  // there is a content button. With an 80 pixel caption, a margin of 7 and a content size of 15
  // this is 109, so buttons 90 pixels wide still give a group of 109.
  const int32_t minW = ACanvas->TextWidth(FCaption) + 2 * r->FTextMargin + r->FContentSize;
  FRect = {x0, y0, x0 + std::max(w, minW), y0 + r->FPageHeight};
  if (FRect.Right - FRect.Left <= 0) FRect.Right = x0 + 150;
  if (FContent)
    FContent->FRect = {FRect.Right - r->FContentSize, FRect.Bottom - r->FContentSize, FRect.Right, FRect.Bottom};
  // Leaves room for the separator line that Paint draws at FRect.Right.
  X = FRect.Right + r->FLineWidth;
}

TQELRCollectionItem* TQELRibbonGroup::Hit(int32_t X, int32_t Y)
{
  if (!FEnabled) return nullptr;
  // The parts are asked before the group, since the group's rectangle covers them all. The group
  // itself is the answer for the gaps between them, and MouseMove treats that as no item.
  if (FContent)
    if (TQELRCollectionItem* it = FContent->Hit(X, Y)) return it;
  if (TQELRCollectionItem* it = FLarge->Hit(X, Y)) return it;
  if (TQELRCollectionItem* it = FSmall->Hit(X, Y)) return it;
  return TQELRCollectionItem::Hit(X, Y);
}

void TQELRibbonGroup::Paint(TQELLinuxDC* ACanvas)
{
  CheckCanvas(ACanvas);
  TQELRibbon* r = GetRibbon();
  ACanvas->FillRect({FRect.Left, FRect.Top, FRect.Right, FRect.Bottom - r->FRowHeight}, kBack);
  Line(ACanvas, FRect.Right, FRect.Top, FRect.Right, FRect.Bottom, kLine);
  FLarge->Paint(ACanvas);
  FSmall->Paint(ACanvas);
  TQELLinuxRect band{FRect.Left, FRect.Bottom - r->FGrpCapSize, FRect.Right, FRect.Bottom};
  // The caption is centred in what the content button leaves free, so the two do not overlap.
  if (FContent) band.Right -= r->FContentSize;
  ACanvas->FillRect(band, kBack);
  Text(ACanvas, FCaption, band, kCaption, kCentred);
  if (FContent) FContent->Paint(ACanvas);
}

void TQELRibbonGroup::PaintContent(TQELLinuxDC* ACanvas)
{
  CheckCanvas(ACanvas);
  TQELRibbon* r = GetRibbon();
  const uint32_t back = FContent->FState == amsHoover ? kContentHoover : FContent->FState == amsDown ? kContentDown : kBack;
  ACanvas->FillRect(FContent->FRect, back);
  // Centres a glyph of 7 by 7 pixels in the corner: with a caption band of 18, k is 5 and the
  // glyph starts 12 pixels in from the right and bottom edges.
  const int32_t k = (r->FGrpCapSize - 7) / 2;
  const int32_t x = FRect.Right - k - 7, y = FRect.Bottom - k - 7;
  ACanvas->SetPen(TQELLinuxPenStyle::Solid, 1, kCaption);
  ACanvas->Polyline({{x, y + 5}, {x, y}, {x + 6, y}});
  ACanvas->Polyline({{x + 3, y + 6}, {x + 6, y + 6}, {x + 6, y + 2}});
  ACanvas->Polyline({{x + 4, y + 5}, {x + 5, y + 5}, {x + 5, y + 3}});
  ACanvas->Polyline({{x + 4, y + 4}, {x + 2, y + 2}});
}

// ============================================================================
// Buttons
// ============================================================================

TQELRibbonButtons::TQELRibbonButtons(TQELRibbon* ARibbon, TQELRibbonGroup* AGroup, bool ALarge)
    : TQELRCollection(ARibbon, [](TCollection* C) -> TCollectionItem* { return new TQELRibbonButton(C); }),
      FGroup(AGroup), FLarge(ALarge)
{
}

TQELRibbonButton* TQELRibbonButtons::GetItem(int32_t AIndex) const
{
  return static_cast<TQELRibbonButton*>(GetItems(AIndex));
}

TQELRibbonButton* TQELRibbonButtons::Add()
{
  auto* b = static_cast<TQELRibbonButton*>(TCollection::Add());
  if (FRibbon) FRibbon->Invalidate();
  return b;
}

// The action goes in last, and with it the button takes over the action's caption, and in the
// small row its image index. ACaption therefore lasts only when AAction is null, while a large
// button keeps AImageIndex.
TQELRibbonButton* TQELRibbonButtons::Add(const std::u16string& ACaption, int32_t AImageIndex, TAction* AAction)
{
  TQELRibbonButton* b = Add();
  b->SetCaption(ACaption);
  b->SetImageIndex(AImageIndex);
  b->SetAction(AAction);
  return b;
}

// Large buttons form one line over three rows. Small buttons run in lines divided by arbsBreak
// items, and the block is as wide as its widest line. X returns the right end in both cases.
void TQELRibbonButtons::Calc(TQELLinuxDC* ACanvas, int32_t& X, int32_t& Y)
{
  TQELRibbon* r = FRibbon;
  if (FLarge) {
    const int32_t x0 = X;
    for (int32_t i = 0; i < Count(); ++i) GetItem(i)->CalcLarge(ACanvas, X, Y);
    FRect = {x0, Y, X, Y + 3 * r->FRowHeight};
    return;
  }
  // The breaks have to be counted before anything is placed, because their number decides the gap
  // above the first line.
  FBreakCount = 0;
  for (int32_t i = 0; i < Count(); ++i)
    if (GetItem(i)->GetStyle() == arbsBreak) ++FBreakCount;
  // Spreads the lines over the three rows. With a row height of 24 and no break, the single line
  // has 24 above and below. One break gives gaps of 8 and lines at 8 and 40; two breaks give lines
  // at 0, 24 and 48.
  const int32_t g = FBreakCount == 0 ? r->FRowHeight : FBreakCount == 1 ? r->FRowHeight / 3 : 0;
  const int32_t x0 = X;
  int32_t top = Y + g, widest = X;
  for (int32_t i = 0; i < Count(); ++i) {
    TQELRibbonButton* b = GetItem(i);
    if (b->GetStyle() == arbsBreak) {
      // The width of the finished line is noted before X goes back to the left edge.
      widest = std::max(widest, X);
      X = x0;
      top += r->FRowHeight + g;
      continue;
    }
    b->CalcSmall(ACanvas, X, top);
  }
  widest = std::max(widest, X);
  FRect = {x0, Y, widest, Y + 3 * r->FRowHeight};
  // X still stands at the end of the last line, which may be shorter than an earlier one; the next
  // block has to start after the widest.
  X = widest;
}

void TQELRibbonButtons::Paint(TQELLinuxDC* ACanvas)
{
  for (int32_t i = 0; i < Count(); ++i) GetItem(i)->Paint(ACanvas);
}

TQELRibbonButton::TQELRibbonButton(TCollection* ACollection)
    : TQELRCollectionItem(ACollection),
      FRibbon(ACollection ? static_cast<TQELRCollection*>(ACollection)->GetRibbon() : nullptr),
      FComboItems(std::make_unique<TStringList>())
{
}

// The action is let go first so that it cannot call back into a dying button. The ribbon then
// drops its references before the split part goes, which reports its own end.
TQELRibbonButton::~TQELRibbonButton()
{
  DetachAction();
  if (FRibbon) {
    FRibbon->ForgetButton(this);
    FRibbon->ForgetItem(this);
  }
  FSplitBtn.reset();
}

void TQELRibbonButton::DetachAction()
{
  // The action holds a receiver under this button's pointer; leaving it there would have the
  // action call a button that is gone or shows another action.
  if (FAction) FAction->RemoveChangeReceiver(this);
  FAction = nullptr;
}

// For an action that is already being destroyed: pointers are compared and cleared and the action
// itself is not called, unlike in DetachAction.
void TQELRibbonButton::ForgetAction(const void* AAction)
{
  if (static_cast<const void*>(FAction) == AAction) FAction = nullptr;
  if (FSplitBtn && static_cast<const void*>(FSplitBtn->GetAction()) == AAction) FSplitBtn->SetAction(nullptr);
}

void TQELRibbonButton::Repaint()
{
  if (FRibbon) FRibbon->PaintItem(this);
}

void TQELRibbonButton::SetCaption(const std::u16string& AValue)
{
  FCaption = AValue;
  if (FRibbon) FRibbon->Invalidate();
}

void TQELRibbonButton::SetShowCaption(bool AValue)
{
  FShowCaption = AValue;
  if (FRibbon) FRibbon->Invalidate();
}

void TQELRibbonButton::SetComboWidth(int32_t AValue)
{
  // Bounded, so that a list width stays a sane number.
  FComboWidth = std::clamp(AValue, 0, 10000);
  if (FRibbon) FRibbon->Invalidate();
}

void TQELRibbonButton::SetStyle(TQELRibbonButtonStyle AValue)
{
  FStyle = AValue;
  // These styles have a second part with its own rectangle and mouse state. Changing from one of
  // them to another keeps the part, and with it its action; any other style destroys it.
  const bool split = AValue == arbsSplit || AValue == arbsSplitThemeColors || AValue == arbsComboBox ||
                     AValue == arbsFontComboBox;
  if (split && !FSplitBtn) {
    FSplitBtn = std::make_unique<TQELRibbonSubButton>(FRibbon, this);
    FSplitBtn->FPaintEvent = [this](TQELLinuxDC* ACanvas) { Paint(ACanvas); };
  } else if (!split && FSplitBtn) {
    FSplitBtn.reset();
  }
  // A check box needs its caption and toggles by itself. Changing to another style later does not
  // take these two settings back.
  if (AValue == arbsCheckBox) {
    FShowCaption = true;
    FAutoCheck = true;
  }
  if (FRibbon) FRibbon->Invalidate();
}

void TQELRibbonButton::SetImageIndex(int32_t AValue)
{
  FImageIndex = AValue;
  Repaint();
}

void TQELRibbonButton::SetEnabled(bool AValue)
{
  FEnabled = AValue;
  Repaint();
}

void TQELRibbonButton::SetChecked(bool AValue)
{
  FChecked = AValue;
  Repaint();
}

void TQELRibbonButton::SetGroupIndex(int32_t AValue)
{
  FGroupIndex = AValue;
  Repaint();
}

void TQELRibbonButton::SetComboItems(const TStringList* AValue)
{
  // The strings are copied, so the caller keeps its list; null simply empties this one.
  FComboItems->Clear();
  if (AValue) FComboItems->AddStrings(*AValue);
}

TAction* TQELRibbonButton::GetSplitAction() const { return FSplitBtn ? FSplitBtn->GetAction() : nullptr; }

void TQELRibbonButton::SetSplitAction(TAction* AValue)
{
  // Ignored while the style has no split part, so SetStyle has to come before this call.
  if (FSplitBtn) FSplitBtn->SetAction(AValue);
}

void TQELRibbonButton::SetAction(TAction* AValue)
{
  // Setting the same action again returns early, so the receiver is not registered twice.
  if (AValue == FAction) return;
  DetachAction();
  FAction = AValue;
  if (!FAction) return;
  // Every button and menu item showing the action follows it.
  FAction->AddChangeReceiver(this, [this](TObject*) { HandleActionChange(); });
  // The ribbon asks to be told when the action is freed; its Notification then has the buttons
  // drop the pointer through ForgetAction.
  if (FRibbon) FRibbon->FreeNotification(FAction);
  HandleActionChange();
}

// Copies the action's state into the button, both when the action is set and on each later change,
// so a caption or check state set directly on the button lasts only until then.
void TQELRibbonButton::HandleActionChange()
{
  if (!FAction) return;
  FCaption = FAction->Caption();
  FAutoCheck = FAction->AutoCheck();
  FChecked = FAction->Checked();
  // Only small buttons take the action's image index; a large button keeps the one set on it.
  if (auto* row = GetButtons(); row && !row->IsLarge()) FImageIndex = FAction->ImageIndex();
  // A group index of 0 on the action leaves the button's own group index in place.
  if (FAction->GroupIndex() > 0) FGroupIndex = FAction->GroupIndex();
  if (FRibbon) FRibbon->Invalidate();
}

// Sets the button's rectangle over the three rows and moves X past it. The width is the larger of
// FLargeWidth and the caption with its margins.
void TQELRibbonButton::CalcLarge(TQELLinuxDC* ACanvas, int32_t& X, int32_t Y)
{
  const TQELRibbon* r = FRibbon;
  switch (FStyle) {
    case arbsNormal:
    case arbsDropDown:
    case arbsSplit:
    case arbsSplitThemeColors: {
      int32_t a = 0;
      if (!FCaption.empty()) {
        // A caption with a blank takes two lines, and the wider one counts. For lines of 28 and 31
        // pixels on a drop-down button, the second needs 41 with its arrow; margins of 7 make 55,
        // which beats a minimum of 44.
        std::u16string first, second;
        if (SplitCaption(FCaption, first, second))
          a = std::max(ACanvas->TextWidth(first), ACanvas->TextWidth(second) + (FStyle != arbsNormal ? 10 : 0));
        else
          a = ACanvas->TextWidth(FCaption);
        a += 2 * r->FTextMargin;
      }
      FRect = {X + 2, Y + 2, X + std::max(r->FLargeWidth, a), Y + 3 * r->FRowHeight};
      // The split part is the caption area, two text lines high across the whole width; the image
      // above it is the main part.
      if (FSplitBtn) FSplitBtn->FRect = {FRect.Left, FRect.Bottom - 2 * r->FTextHeight, FRect.Right, FRect.Bottom};
      X = FRect.Right + 1;
      break;
    }
    case arbsSeparator:
      FRect = {X + 2, Y + 2, X + r->FCharWidth, Y + 3 * r->FRowHeight};
      X = FRect.Right + 1;
      break;
    default:
      // Check boxes, combo boxes and breaks have no place in the large row.
      FRect = {};
      break;
  }
}

void TQELRibbonButton::CalcSmall(TQELLinuxDC* ACanvas, int32_t& X, int32_t T)
{
  const TQELRibbon* r = FRibbon;
  // Starts with next to no width; image, caption and arrow each push the right edge out. With X at
  // 100, a row height of 24, an image, a 40 pixel caption and margins of 7, a normal button ends
  // at 125 + 54 = 179 and the next starts at 180.
  FRect = {X + 1, T + 1, X - 1, T + r->FRowHeight};
  if (FImageIndex >= 0) FRect.Right = X + r->FRowHeight + 1;
  const bool caption = FShowCaption && !FCaption.empty();
  switch (FStyle) {
    case arbsNormal:
    case arbsDropDown:
      if (caption) FRect.Right += ACanvas->TextWidth(FCaption) + 2 * r->FTextMargin;
      if (FStyle == arbsDropDown) FRect.Right += r->FCharWidth;
      break;
    case arbsCheckBox:
      FRect.Right += ACanvas->TextWidth(FCaption) + r->FSmallImgSz + 2 * r->FTextMargin;
      break;
    case arbsSplit:
    case arbsSplitThemeColors:
      if (caption) FRect.Right += ACanvas->TextWidth(FCaption) + r->FTextMargin;
      FRect.Right += r->FSmallSplitSz;
      if (FSplitBtn) FSplitBtn->FRect = {FRect.Right - r->FSmallSplitSz, FRect.Top, FRect.Right, FRect.Bottom};
      break;
    case arbsComboBox:
    case arbsFontComboBox:
      // FComboWidth counts average characters, not pixels: 10 of them at 7 pixels with margins of
      // 7 give a text field of 84.
      FRect.Right += r->FCharWidth * FComboWidth + 2 * r->FTextMargin;
      FRect.Right += r->FSmallSplitSz + 2;
      if (FSplitBtn) FSplitBtn->FRect = {FRect.Right - r->FSmallSplitSz - 2, FRect.Top, FRect.Right, FRect.Bottom};
      break;
    case arbsSeparator:
      FRect.Right = FRect.Left + r->FSmallImgSz / 4;
      break;
    default:
      break;
  }
  // Nothing but a separator gets narrower than the row is high, so a button without image and
  // caption can still be clicked.
  if (FStyle != arbsSeparator && FRect.Right - FRect.Left < r->FRowHeight) FRect.Right = FRect.Left + r->FRowHeight;
  X = FRect.Right + 1;
}

TQELRCollectionItem* TQELRibbonButton::Hit(int32_t X, int32_t Y)
{
  TQELRCollectionItem* it = TQELRCollectionItem::Hit(X, Y);
  if (!it) return nullptr;
  // Items outside their row (a check box in the large row) have no place.
  if (FRect.Right <= FRect.Left) return nullptr;
  // Split styles answer with their split part when the point lies on it, and FSplitHit records
  // which half it was. Combo boxes have a part as well but answer with the whole button, so the
  // text field and the arrow open the same list.
  FSplitHit = false;
  if ((FStyle == arbsSplit || FStyle == arbsSplitThemeColors) && FSplitBtn && FSplitBtn->Hit(X, Y)) {
    FSplitHit = true;
    return FSplitBtn.get();
  }
  return this;
}

void TQELRibbonButton::PaintSplit(TQELLinuxDC* ACanvas)
{
  // In the large row the split part lies at the bottom and spans the width, so the main part loses
  // its lower end; in the small row it lies at the right, and the main part loses that side.
  TQELLinuxRect main = FRect;
  const TQELLinuxRect& s = FSplitBtn->FRect;
  // The main part is the button less the split part (which spans one side).
  if (s.Top > FRect.Top && s.Left <= FRect.Left && s.Right >= FRect.Right) main.Bottom = s.Top;
  else if (s.Left > FRect.Left) main.Right = s.Left;
  PaintButtonBack(ACanvas, main, FState, FChecked);
  PaintButtonBack(ACanvas, s, FSplitBtn->FState, FChecked);
  // When either half is active both get one common outline, which shows that they belong together.
  if (FState != amsNormal || FSplitBtn->FState != amsNormal) {
    ACanvas->SetPen(TQELLinuxPenStyle::Solid, 1, kHoover);
    ACanvas->Polyline({{FRect.Left, FRect.Top},
                       {FRect.Right - 1, FRect.Top},
                       {FRect.Right - 1, FRect.Bottom - 1},
                       {FRect.Left, FRect.Bottom - 1},
                       {FRect.Left, FRect.Top}});
  }
}

void TQELRibbonButton::PaintLargeCaption(TQELLinuxDC* ACanvas)
{
  const TQELRibbon* r = FRibbon;
  TImageList* images = r->GetLargeImages();
  // An index past the end of the image list draws nothing, and the caption is still painted.
  if (FImageIndex >= 0 && images && FImageIndex < images->Count())
    images->Draw(ACanvas, FRect.Left + (FRect.Right - FRect.Left - r->FLargeImgSz) / 2, FRect.Top + 2, FImageIndex,
                 FEnabled);
  if (FCaption.empty()) return;
  const uint32_t color = FEnabled ? kText : kDisabledText;
  const bool arrow = FStyle == arbsDropDown || FStyle == arbsSplit || FStyle == arbsSplitThemeColors;
  const uint32_t flags = TQELLinuxDC::DT_CENTER | TQELLinuxDC::DT_TOP | TQELLinuxDC::DT_SINGLELINE;
  TQELLinuxRect area{FRect.Left, FRect.Bottom - 2 * r->FTextHeight, FRect.Right, FRect.Bottom};
  std::u16string first, second;
  // A one-line caption leaves the second line free, so the arrow is centred there. With two lines
  // the arrow stands to the right of the second.
  if (!SplitCaption(FCaption, first, second)) {
    Text(ACanvas, FCaption, area, color, flags);
    if (arrow) DownArrow(ACanvas, (area.Left + area.Right) / 2, area.Top + r->FTextHeight + 5, kCaption);
    return;
  }
  Text(ACanvas, first, area, color, flags);
  area.Top += r->FTextHeight;
  // The 10 pixels given up for the arrow are the same 10 that CalcLarge adds to the second line;
  // the two have to change together.
  if (arrow) area.Right -= 10;
  Text(ACanvas, second, area, color, flags);
  if (arrow) DownArrow(ACanvas, area.Right, area.Top + 5, kCaption);
}

// Draws the image centred in the row height and moves X past it. X moves even when the index lies
// past the end of the list, so the caption keeps its place; without an index or a list X stays.
void TQELRibbonButton::PaintSmallImage(TQELLinuxDC* ACanvas, int32_t& X)
{
  const TQELRibbon* r = FRibbon;
  TImageList* images = r->GetSmallImages();
  if (FImageIndex < 0 || !images) return;
  const int32_t h = FRect.Bottom - FRect.Top;
  if (FImageIndex < images->Count())
    images->Draw(ACanvas, X + (h - r->FSmallImgSz) / 2 + 1, FRect.Top + (h - r->FSmallImgSz) / 2, FImageIndex,
                 FEnabled);
  X += r->FSmallImgSz;
}

void TQELRibbonButton::Paint(TQELLinuxDC* ACanvas)
{
  CheckCanvas(ACanvas);
  const TQELRibbon* r = FRibbon;
  auto* row = GetButtons();
  // An empty rectangle means the layout gave this item no place, as with a check box in the large
  // row.
  if (!r || !row || FRect.Right <= FRect.Left) return;
  const bool large = row->IsLarge();
  const uint32_t color = FEnabled ? kText : kDisabledText;
  if (FStyle == arbsSeparator) {
    const int32_t x = FRect.Left + (FRect.Right - FRect.Left) / 2;
    Line(ACanvas, x, FRect.Top, x, FRect.Bottom, kLine);
    return;
  }
  if (large) {
    if (FStyle == arbsNormal || FStyle == arbsDropDown) {
      PaintButtonBack(ACanvas, FRect, FState, FChecked);
      PaintLargeCaption(ACanvas);
    } else if ((FStyle == arbsSplit || FStyle == arbsSplitThemeColors) && FSplitBtn) {
      PaintSplit(ACanvas);
      PaintLargeCaption(ACanvas);
    }
    return;
  }
  const int32_t h = FRect.Bottom - FRect.Top;
  switch (FStyle) {
    case arbsNormal:
    case arbsDropDown: {
      PaintButtonBack(ACanvas, FRect, FState, FChecked);
      int32_t x = FRect.Left;
      PaintSmallImage(ACanvas, x);
      TQELLinuxRect area{x, FRect.Top, FRect.Right, FRect.Bottom};
      // The arrow's room is taken off the area before the caption is centred in what is left.
      if (FStyle == arbsDropDown) {
        area.Right -= r->FCharWidth / 2;
        DownArrow(ACanvas, area.Right - r->FCharWidth / 2, FRect.Top + h / 2, kCaption);
      }
      if (FShowCaption) Text(ACanvas, FCaption, area, color, kCentred);
      break;
    }
    case arbsSplit:
    case arbsSplitThemeColors: {
      if (!FSplitBtn) break;
      PaintSplit(ACanvas);
      int32_t x = FRect.Left;
      PaintSmallImage(ACanvas, x);
      if (FShowCaption && !FCaption.empty())
        Text(ACanvas, FCaption, {x + r->FTextMargin, FRect.Top, FRect.Right - r->FSmallSplitSz, FRect.Bottom}, color,
             kLeft);
      DownArrow(ACanvas, FRect.Right - r->FSmallSplitSz / 2, FRect.Top + r->FRowHeight / 2, kCaption);
      break;
    }
    case arbsCheckBox: {
      ACanvas->FillRect(FRect, kBack);
      // Centres the box vertically: a button 23 pixels high with a box size of 15 has 4 pixels
      // above and below.
      const int32_t inset = (h - r->FCheckBoxSz) / 2;
      const TQELLinuxRect box{FRect.Left + r->FTextMargin / 2, FRect.Top + inset,
                              FRect.Left + r->FTextMargin / 2 + r->FCheckBoxSz, FRect.Bottom - inset};
      ACanvas->FillRect(box, FState == amsHoover ? kHoover : FState == amsDown ? kDown : kWhite);
      ACanvas->FrameRect(box, kText);
      if (FChecked) {
        const TQELLinuxRect c{box.Left + 3, box.Top + 3, box.Right - 3, box.Bottom - 3};
        Line(ACanvas, c.Left, c.Top, c.Right - 1, c.Bottom - 1, kText, 2);
        Line(ACanvas, c.Right - 1, c.Top, c.Left, c.Bottom - 1, kText, 2);
      }
      if (FShowCaption) Text(ACanvas, FCaption, {FRect.Left + r->FSmallImgSz, FRect.Top, FRect.Right, FRect.Bottom}, color, kCentred);
      break;
    }
    case arbsComboBox:
    case arbsFontComboBox: {
      if (!FSplitBtn) break;
      ACanvas->FillRect(FRect, kWhite);
      ACanvas->FrameRect(FRect, FState == amsHoover ? kDown : kHoover);
      TQELLinuxRect arrow = FSplitBtn->FRect;
      arrow = {arrow.Left + 1, arrow.Top + 1, arrow.Right - 1, arrow.Bottom - 1};
      // The arrow reacts to the mouse over any part of the box, since Hit returns the whole
      // button. FChecked, set when the list opens, keeps it dark.
      const TQELRMouseState s = FSplitBtn->FState;
      ACanvas->FillRect(arrow, FChecked || s == amsDown || FState == amsDown ? kDown
                                 : s == amsHoover || FState == amsHoover   ? kHoover
                                                                           : kWhite);
      DownArrow(ACanvas, (arrow.Left + arrow.Right) / 2, (arrow.Top + arrow.Bottom) / 2 - 1, kCaption);
      Text(ACanvas, FCaption, {FRect.Left + 1 + r->FTextMargin / 2, FRect.Top + 1, arrow.Left - 1, FRect.Bottom - 1},
           color, kLeft);
      break;
    }
    default:
      break;
  }
}

// Opens drop-downs and lists on the press. The button's own action waits for MouseUp.
void TQELRibbonButton::MouseDown(TQELLinuxMouseButton AButton, uint16_t AShift, int32_t X, int32_t Y)
{
  if (!FEnabled) return;
  TQELRCollectionItem::MouseDown(AButton, AShift, X, Y);
  if (FStyle == arbsDropDown) {
    DoDropDown();
  } else if ((FStyle == arbsComboBox || FStyle == arbsFontComboBox) && FRibbon) {
    // Set before the list is shown, so the box is painted in its open state.
    FChecked = true;
    FRibbon->ShowListBox(this, FRect.Left, FRect.Bottom + 1, FStyle == arbsFontComboBox);
  }
}

void TQELRibbonButton::MouseUp(TQELLinuxMouseButton AButton, uint16_t AShift, int32_t X, int32_t Y)
{
  if (!FEnabled) return;
  TQELRCollectionItem::MouseUp(AButton, AShift, X, Y);
  // Buttons with the same positive group index behave like radio buttons, but only within this
  // row; the group's other row is not searched.
  if (FGroupIndex > 0) {
    if (TQELRibbonButtons* row = GetButtons())
      for (int32_t i = 0; i < row->Count(); ++i) {
        TQELRibbonButton* b = row->GetItem(i);
        if (b != this && b->FGroupIndex == FGroupIndex) b->FChecked = false;
      }
    FChecked = true;
    if (FRibbon) FRibbon->Invalidate();
  }
  if (FAutoCheck) FChecked = !FChecked;
  // Combo boxes run their action from ListBoxClicked once an entry has been picked; running it
  // here would fire it with the old value.
  if (FAction && FStyle != arbsComboBox && FStyle != arbsFontComboBox) FAction->Execute();
}

// A popup menu has the first claim on a split button; the list comes next, when no menu was shown.
void TQELRibbonButton::SplitClicked()
{
  if (FStyle == arbsSplit) {
    if (DoDropDown()) return;
    // The event comes before the count is tested, so a handler can fill the list at the last
    // moment.
    if (FRibbon && FRibbon->OnBeforeShowListBox) FRibbon->OnBeforeShowListBox(this);
    if (FComboItems->Count() > 0 && FRibbon) {
      FChecked = true;
      FRibbon->ShowListBox(this, FRect.Left, FRect.Bottom + 1, false);
    }
  } else if (FStyle == arbsSplitThemeColors && FRibbon) {
    FRibbon->ShowColorPicker(this, FRect.Left, FRect.Bottom + 1);
  }
}

bool TQELRibbonButton::DoDropDown()
{
  // One drop-down at a time: a press on another button while a menu runs
  // its loop must not fill the shared menu again under the open one.
  if (DropDownRunning()) return false;
  // The popup actions of one list share one menu: ask the action for it
  // before every drop-down, unless the host set a menu of its own.
  if (!FDropDownMenu || FMenuFromAction)
    if (auto* base = dynamic_cast<TQELActionBase*>(FAction)) {
      base->Prepare();
      // FMenuFromAction marks the menu as borrowed, so it is fetched again for the next drop-down,
      // while a menu set by the host is kept.
      FDropDownMenu = dynamic_cast<TPopupMenu*>(base->HasObject(typeid(TPopupMenu)));
      FMenuFromAction = true;
    }
  if (!FDropDownMenu) return false;
  DropDownGuard guard;
  // Shows the button dark while the menu is open. Both ways out below undo it, and the catch
  // branch does so before passing the exception on.
  FChecked = true;
  Repaint();
  // Popup wants screen coordinates, while the rectangle is in the ribbon's own.
  TQELLinuxPoint p{FRect.Left, FRect.Bottom + 1};
  if (FRibbon) p = FRibbon->ClientToScreen(p);
  try {
    FDropDownMenu->Popup(p.X, p.Y);
  } catch (...) {
    FChecked = false;
    Repaint();
    throw;
  }
  FChecked = false;
  Repaint();
  return true;
}

// Takes over an entry picked from the list; a negative index means no pick and changes nothing.
void TQELRibbonButton::ListBoxClicked(int32_t AIndex, const std::u16string& AText)
{
  if (AIndex < 0) return;
  FCaption = AText;
  Repaint();
  if (!FAction) return;
  FAction->SetCaption(AText);
  // Index and text are stored before Execute so that the action can read them while it runs. An
  // action of another class finds the text in its caption alone.
  if (auto* base = dynamic_cast<TQELActionBase*>(FAction)) {
    base->FValInteger = AIndex;
    base->FValString = AText;
  }
  FAction->Execute();
}

void TQELRibbonButton::ColorPickerClicked(uint32_t ARGB)
{
  if (!FAction) return;
  // The colour travels to the action as a decimal number in its caption: 0xFF0000 arrives as
  // "16711680".
  FAction->SetCaption(IntToStr(int64_t(ARGB)));
  FAction->Execute();
}

// ============================================================================
// The ribbon
// ============================================================================

TQELRibbon::TQELRibbon(TComponent* AOwner) : TQELLinuxControl(AOwner)
{
  TQELLinuxTextFont font;
  font.Name = u"Calibri";
  font.Size = 10;
  SetFont(font);
  // A placeholder size; SetupMetrics sets the real height once the font has been measured.
  SetBounds(0, 0, 100, 100);
  SetAlign(alTop);
  FPages = std::make_unique<TQELRibbonPages>(this);
  FApplicationMenu = std::make_unique<TQELRibbonAppMenuItems>(this);
}

// Outside links are cut first and the items go last. Button destructors still call back into the
// ribbon, so the pages have to go here in the body, after the drop-down pointers have been
// cleared.
TQELRibbon::~TQELRibbon()
{
  SetQELActions(nullptr);
  FCurrItem = nullptr;
  // The drop-downs and menus belong to the owner and may outlive the
  // ribbon: they forget it.
  if (FListBox) {
    FListBox->SetRibbon(nullptr);
    FListBox->SetButton(nullptr);
  }
  if (FColorPicker) {
    FColorPicker->SetRibbon(nullptr);
    FColorPicker->SetButton(nullptr);
  }
  if (FAppMenu) FAppMenu->SetRibbon(nullptr);
  for (TQELRibbonAppMenu* m : FClosedMenus) m->SetRibbon(nullptr);
  FAppMenu = nullptr;
  FClosedMenus.clear();
  FListBox = nullptr;
  FColorPicker = nullptr;
  FApplicationMenu.reset();
  FPages.reset();
}

// Called by items on their way out, so it compares the pointer and nothing more.
void TQELRibbon::ForgetItem(TQELRCollectionItem* AItem)
{
  if (FCurrItem == AItem) FCurrItem = nullptr;
}

void TQELRibbon::SetQELActions(TQELActionList* AValue)
{
  if (FQELActions) FQELActions->RemoveFreeNotification(this);
  FQELActions = AValue;
  if (AValue) {
    // The list's images fill in only where none are set. The flags record which pointers were
    // lent, because Notification has to drop those when the list goes.
    if (!FSmallImages) {
      FSmallImages = AValue->GetSmallImages();
      FSmallFromList = FSmallImages != nullptr;
    }
    if (!FLargeImages) {
      FLargeImages = AValue->GetLargeImages();
      FLargeFromList = FLargeImages != nullptr;
    }
    AValue->FreeNotification(this);
  } else {
    FSmallImages = nullptr;
    FLargeImages = nullptr;
    FSmallFromList = FLargeFromList = false;
  }
}

// The action list's images take precedence; FSmallImages is the fallback when there is no list or
// the list has none.
TImageList* TQELRibbon::GetSmallImages() const
{
  if (FQELActions && FQELActions->GetSmallImages()) return FQELActions->GetSmallImages();
  return FSmallImages;
}

TImageList* TQELRibbon::GetLargeImages() const
{
  if (FQELActions && FQELActions->GetLargeImages()) return FQELActions->GetLargeImages();
  return FLargeImages;
}

// Clears each pointer the ribbon holds to a component that is being removed. Such a component may
// be partly destroyed, so its address is compared and none of its members are called.
void TQELRibbon::Notification(TComponent* AComponent, TOperation AOperation)
{
  TQELLinuxControl::Notification(AComponent, AOperation);
  if (AOperation != opRemove) return;
  // The list is already being destroyed: what it lent is known from when
  // it was set.
  if (FQELActions && static_cast<const void*>(AComponent) == static_cast<const void*>(FQELActions)) {
    if (FSmallFromList) FSmallImages = nullptr;
    if (FLargeFromList) FLargeImages = nullptr;
    FSmallFromList = FLargeFromList = false;
    FQELActions = nullptr;
  }
  if (static_cast<const void*>(AComponent) == static_cast<const void*>(FMRUAction)) FMRUAction = nullptr;
  // The drop-downs and menus the owner frees first.
  if (static_cast<const void*>(AComponent) == static_cast<const void*>(FListBox)) FListBox = nullptr;
  if (static_cast<const void*>(AComponent) == static_cast<const void*>(FColorPicker)) FColorPicker = nullptr;
  if (static_cast<const void*>(AComponent) == static_cast<const void*>(FAppMenu)) FAppMenu = nullptr;
  FClosedMenus.erase(std::remove_if(FClosedMenus.begin(), FClosedMenus.end(),
                                    [AComponent](const TQELRibbonAppMenu* M) {
                                      return static_cast<const void*>(M) == static_cast<const void*>(AComponent);
                                    }),
                     FClosedMenus.end());
  // An action that goes (it is already being destroyed, so it is known by
  // its address only) is forgotten by every button and part bound to it.
  const void* gone = AComponent;
  // This can arrive while the ribbon is being built or torn down, when the menu or the pages do
  // not exist, hence the tests in the loop conditions.
  for (int32_t i = 0; FApplicationMenu && i < FApplicationMenu->Count(); ++i)
    FApplicationMenu->GetItem(i)->ForgetAction(gone);
  for (int32_t p = 0; FPages && p < FPages->Count(); ++p) {
    TQELRibbonGroups* groups = FPages->GetItem(p)->GetGroups();
    for (int32_t g = 0; g < groups->Count(); ++g) {
      TQELRibbonGroup* group = groups->GetItem(g);
      if (group->GetContent() && static_cast<const void*>(group->GetContentAction()) == gone)
        group->SetContentAction(nullptr);
      // Both rows of each group on each page are searched, since one action may be bound to many
      // buttons.
      for (TQELRibbonButtons* row : {group->GetLargeButtons(), group->GetSmallButtons()})
        for (int32_t b = 0; b < row->Count(); ++b) row->GetItem(b)->ForgetAction(gone);
    }
  }
  if (static_cast<const void*>(AComponent) == static_cast<const void*>(FSmallImages)) FSmallImages = nullptr;
  if (static_cast<const void*>(AComponent) == static_cast<const void*>(FLargeImages)) FLargeImages = nullptr;
}

void TQELRibbon::SetSmallImages(TImageList* AValue)
{
  FSmallImages = AValue;
  // These images belong to the host, so they must not be dropped as lent ones when the action list
  // goes.
  FSmallFromList = false;
  if (AValue) AValue->FreeNotification(this);
  Invalidate();
}

void TQELRibbon::SetLargeImages(TImageList* AValue)
{
  FLargeImages = AValue;
  FLargeFromList = false;
  if (AValue) AValue->FreeNotification(this);
  Invalidate();
}

void TQELRibbon::SetMRUAction(TAction* AValue)
{
  FMRUAction = AValue;
  if (AValue) AValue->FreeNotification(this);
}

// Returns 0 with no page selected as well as with the first one selected, so 0 alone does not show
// that a page exists.
int32_t TQELRibbon::GetSelectedPageIndex() const
{
  if (FPages->Count() == 0 || !FPages->GetSelectedPage()) return 0;
  return FPages->GetSelectedPage()->Index();
}

void TQELRibbon::SetSelectedPageIndex(int32_t AIndex)
{
  if (AIndex < 0 || AIndex >= FPages->Count()) return;
  FPages->SetSelectedPage(FPages->GetItem(AIndex));
  Invalidate();
}

// Derives the layout sizes from the text height AH and the average character width AW. With 15 and
// 7, a row is 24 high, the caption band 18, a page 3 * 24 + 18 = 90 and the tab strip 30, so the
// control becomes 121 high. The last pixel is the line that Paint draws along the bottom.
void TQELRibbon::SetupMetrics(int32_t AH, int32_t AW)
{
  FTextHeight = AH;
  FRowHeight = RoundHalfEven(AH * 1.6);
  FTextMargin = AW;
  FCharWidth = AW;
  FTabHeight = 2 * AH;
  FTabMargin = 2 * AW;
  FGrpCapSize = RoundHalfEven(AH * 1.2);
  FContentSize = AH;
  FPageHeight = 3 * FRowHeight + FGrpCapSize;
  FLineWidth = 1;
  FLargeWidth = 44;
  FSmallImgSz = 16;
  FLargeImgSz = 32;
  FSmallSplitSz = 2 * AW;
  FCheckBoxSz = AH;
  // The width follows the top alignment once there is a parent.
  SetBounds(GetLeft(), GetTop(), GetParent() ? GetWidth() : 200, FTabHeight + FPageHeight + 1);
}

void TQELRibbon::Setup(TQELLinuxDC* ACanvas)
{
  if (FSetupDone) return;
  CheckCanvas(ACanvas);
  ACanvas->SetTextFont(GetFont());
  static const std::u16string kAlphabet = u"abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
  const int32_t h = ACanvas->TextHeight(u"Ag");
  // The average width over the 52 letters, measured as a fraction and rounded once at the end.
  const int32_t w = RoundHalfEven(ACanvas->TextWidthF(kAlphabet) / 52.0);
  // Set before SetupMetrics, which changes the control's bounds: a paint caused by that would come
  // back here and must return at once.
  FSetupDone = true;
  SetupMetrics(h, w);
}

TQELLinuxDC* TQELRibbon::MeasureCanvas()
{
  TQELLinuxDC* c = GetCanvas();
  if (c) c->SetTextFont(GetFont());
  return c;
}

void TQELRibbon::Calc(TQELLinuxDC* ACanvas)
{
  CheckCanvas(ACanvas);
  Setup(ACanvas);
  // Set again here because Setup returns early after the first time, and the widths below have to
  // be measured in the ribbon's font.
  ACanvas->SetTextFont(GetFont());
  int32_t x = 0, y = 0;
  FPages->Calc(ACanvas, x, y);
}

// Works on the rectangles of the last Calc, so before the first layout there is nothing useful to
// hit.
TQELRCollectionItem* TQELRibbon::HitTest(int32_t X, int32_t Y) const { return FPages->Hit(X, Y); }

void TQELRibbon::Paint()
{
  TQELLinuxDC* c = GetCanvas();
  CheckCanvas(c);
  // The layout is redone on every paint, which is why the setters need no more than Invalidate
  // after a change of caption, style or contents.
  Calc(c);
  const int32_t w = GetWidth(), h = GetHeight();
  c->FillRect({0, 0, w, h}, kBack);
  c->FillRect({0, 0, w, FTabHeight}, kTabStrip);
  Line(c, 0, h - 1, w, h - 1, kLine);
  c->SetTextFont(GetFont());
  FPages->Paint(c);
}

void TQELRibbon::PaintItem(TQELRCollectionItem* AItem)
{
  // The control paints itself as a whole (double-buffered); an item's
  // repaint asks for that.
  (void)AItem;
  ++FRepaintCount;
  Invalidate();
}

void TQELRibbon::MouseMove(uint16_t, int32_t X, int32_t Y)
{
  TQELRCollectionItem* it = HitTest(X, Y);
  // Moving within one item changes nothing, so a pressed item keeps its pressed look.
  if (it == FCurrItem) return;
  // The old item is left before the new one is entered, so at most one item is current.
  if (FCurrItem) {
    FCurrItem->MouseLeave();
    PaintItem(FCurrItem);
    FCurrItem = nullptr;
  }
  // Buttons, their parts, content buttons and tabs are tracked; a group or
  // nothing leaves no current item.
  if (dynamic_cast<TQELRibbonButton*>(it) || dynamic_cast<TQELRibbonSubButton*>(it) || dynamic_cast<TQELRibbonTab*>(it)) {
    FCurrItem = it;
    it->MouseEnter();
    PaintItem(it);
  }
}

void TQELRibbon::MouseDown(TQELLinuxMouseButton AButton, uint16_t AShift, int32_t X, int32_t Y)
{
  FMouseIsDown = true;
  // The press goes to the item that MouseMove has made current; the coordinates are passed along
  // but not used to find it.
  if (!FCurrItem) return;
  // Tab 0 opens the application menu; anything else closes it.
  TQELRibbonTabs* tabs = FPages->GetTabs();
  // The first tab is special: a press on it does not select its page.
  if (tabs->Count() > 0 && FCurrItem == tabs->GetItem(0)) {
    ShowAppMenu();
    return;
  }
  HideAppMenu();
  // Tested again because closing the menu may have cleared the current item.
  if (!FCurrItem) return;
  FCurrItem->MouseDown(AButton, AShift, X, Y);
  // The press can run a whole menu loop, during which the current item may have changed or gone,
  // so the member is read afresh.
  if (FCurrItem) PaintItem(FCurrItem);
}

void TQELRibbon::MouseUp(TQELLinuxMouseButton AButton, uint16_t AShift, int32_t X, int32_t Y)
{
  // A release counts only when the press began on the ribbon. It goes to the item under the mouse
  // now, which need not be the one that was pressed.
  if (FMouseIsDown && FCurrItem) {
    TQELRCollectionItem* it = FCurrItem;
    it->MouseUp(AButton, AShift, X, Y);
    if (FCurrItem) PaintItem(FCurrItem);
  }
  FMouseIsDown = false;
}

// No further move arrives once the mouse is outside, so the last item has to lose its hover look
// here.
void TQELRibbon::MouseLeave()
{
  TQELLinuxControl::MouseLeave();
  if (!FCurrItem) return;
  FCurrItem->MouseLeave();
  PaintItem(FCurrItem);
  FCurrItem = nullptr;
}

void TQELRibbon::InstalledFontFamilies(TStringList* AList)
{
  if (!AList) return;
  // Every family name fontconfig lists (a font may carry several), sorted
  // case-blind; a name equal to the one before (ignoring case) and the
  // vertical-writing "@" names are left out.
  std::vector<std::u16string> names;
  FcPattern* pattern = FcPatternCreate();
  FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, nullptr);
  // An empty pattern matches every font, and the null configuration stands for the current one. If
  // either object could not be made, the list simply ends up empty.
  FcFontSet* fonts = (pattern && objects) ? FcFontList(nullptr, pattern, objects) : nullptr;
  if (fonts) {
    for (int i = 0; i < fonts->nfont; ++i) {
      FcChar8* family = nullptr;
      // Counts k up until fontconfig reports no further name for the font. The strings belong to
      // the font set, so they are converted before it is destroyed.
      for (int k = 0; FcPatternGetString(fonts->fonts[i], FC_FAMILY, k, &family) == FcResultMatch; ++k)
        if (family && *family) names.push_back(U16(reinterpret_cast<const char*>(family)));
    }
    FcFontSetDestroy(fonts);
  }
  if (objects) FcObjectSetDestroy(objects);
  if (pattern) FcPatternDestroy(pattern);
  // Sorting comes first because the duplicate test below compares a name with the last one kept,
  // which finds only neighbours.
  std::stable_sort(names.begin(), names.end(),
                   [](const std::u16string& A, const std::u16string& B) { return CompareText(A, B) < 0; });
  AList->BeginUpdate();
  AList->Clear();
  for (const std::u16string& name : names) {
    // Reading the first character is valid because empty names were left out when the names were
    // collected.
    if (name[0] == u'@') continue;
    if (AList->Count() > 0 && SameText(AList->GetStrings(AList->Count() - 1), name)) continue;
    AList->Add(name);
  }
  AList->EndUpdate();
}
