// TQELRibbon: a self-drawn command bar for the top of a form. A strip of
// tabs, and below it the selected page, made of groups of large and small
// buttons bound to actions (usually those of a TQELActionList). Tab 0 opens
// the application menu, so the first real page is page 1. The bar is one
// control; tabs, pages, groups and buttons are light collection items that
// the ribbon lays out, paints and hit-tests itself.
//
// Metrics come from the ribbon's font ("Calibri" 10, which the project's
// font configuration resolves to Carlito) once, at the first paint; a later
// font change keeps them. The layout is computed again at every paint, and
// hit tests use the rectangles of the last layout.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Platform/Collection.h"
#include "Platform/Linux/Control_Linux.h"
#include "Platform/Linux/DeviceContext_Linux.h"
#include "Platform/Linux/StdCtrls_Linux.h"
#include "QEL/editorui/QELColorPickerVcl.h"

class TAction;
class TImageList;
class TPopupMenu;
class TStringList;
class TQELActionList;
class TQELRibbon;
class TQELRibbonButton;
class TQELRibbonGroup;
class TQELRibbonPage;
class TQELRListBox;
class TQELRMultiColorPicker;
class TQELRibbonAppMenu;
class TQELRibbonAppMenuItems;

enum TQELRMouseState : uint8_t { amsNormal, amsHoover, amsSplitHoover, amsDown, amsHooverDown };

enum TQELRibbonButtonStyle : uint8_t {
  arbsNormal = 0,            // push button
  arbsDropDown = 1,          // opens a popup menu
  arbsCheckBox = 2,          // small rows only
  arbsSplit = 3,             // main part and a split part opening a menu or list
  arbsSplitThemeColors = 4,  // main part and a split part opening the colour picker
  arbsComboBox = 5,          // small rows only
  arbsFontComboBox = 6,      // small rows only; the list holds the installed fonts
  arbsSeparator = 7,         // vertical line
  arbsBreak = 8              // small rows only: starts the next row
};

using TQELRibbonButtonEvent = std::function<void(TQELRibbonButton* ASender)>;
using TQELRibbonPaintEvent = std::function<void(TQELLinuxDC* ACanvas)>;

// ---- Item framework ----------------------------------------------------------------

class TQELRCollectionItem : public TCollectionItem {
 public:
  explicit TQELRCollectionItem(TCollection* ACollection) : TCollectionItem(ACollection) {}

  // The item when it is enabled and (X, Y) lies in FRect, edges included.
  virtual TQELRCollectionItem* Hit(int32_t X, int32_t Y);
  // Hovered / normal, only while enabled.
  virtual void MouseEnter();
  virtual void MouseLeave();
  virtual void Calc(TQELLinuxDC* ACanvas, int32_t& X, int32_t& Y);
  virtual void Paint(TQELLinuxDC* ACanvas);
  // Pressed.
  virtual void MouseDown(TQELLinuxMouseButton AButton, uint16_t AShift, int32_t X, int32_t Y);
  // Hovered when (X, Y) still hits the item, else normal.
  virtual void MouseUp(TQELLinuxMouseButton AButton, uint16_t AShift, int32_t X, int32_t Y);
  virtual void CaptureChange() {}

  TQELLinuxRect FRect{};
  TQELRMouseState FState = amsNormal;
  bool FEnabled = true;
};

class TQELRCollection : public TCollection {
 public:
  TQELRCollection(TQELRibbon* ARibbon, TItemFactory AFactory) : TCollection(std::move(AFactory)), FRibbon(ARibbon) {}
  // The first item answering the point; nil when none.
  virtual TQELRCollectionItem* Hit(int32_t X, int32_t Y);
  virtual void Calc(TQELLinuxDC*, int32_t&, int32_t&) {}
  virtual void Paint(TQELLinuxDC*) {}
  TQELRibbon* GetRibbon() const { return FRibbon; }

  TQELRibbon* FRibbon;
  TQELLinuxRect FRect{};
  TQELRMouseState FState = amsNormal;
};

// A part of a button (the split or arrow part) or a group's content
// (dialog-launcher) button. In no collection.
class TQELRibbonSubButton : public TQELRCollectionItem {
 public:
  TQELRibbonSubButton(TQELRibbon* ARibbon, TQELRibbonButton* AButton);
  ~TQELRibbonSubButton() override;
  void Paint(TQELLinuxDC* ACanvas) override;
  // Pressed; a part of a button tells it (SplitClicked).
  void MouseDown(TQELLinuxMouseButton AButton, uint16_t AShift, int32_t X, int32_t Y) override;
  // The base reaction, then the part's action.
  void MouseUp(TQELLinuxMouseButton AButton, uint16_t AShift, int32_t X, int32_t Y) override;
  TAction* GetAction() const { return FAction; }
  void SetAction(TAction* AValue) { FAction = AValue; }
  TQELRibbonButton* GetButton() const { return FButton; }

  TQELRibbonPaintEvent FPaintEvent;
  TQELRibbon* FRibbon;
  TAction* FAction = nullptr;      // not owned
  TQELRibbonButton* FButton;      // the owning button; nil for a group's content
};

// ---- Tabs and pages ----------------------------------------------------------------

class TQELRibbonTab : public TQELRCollectionItem {
 public:
  explicit TQELRibbonTab(TCollection* ACollection) : TQELRCollectionItem(ACollection) {}
  const std::u16string& GetCaption() const { return FCaption; }
  void SetCaption(const std::u16string& AValue) { FCaption = AValue; }
  void Calc(TQELLinuxDC* ACanvas, int32_t& X, int32_t& Y) override;
  void Paint(TQELLinuxDC* ACanvas) override;
  // Runs the click event (which selects the tab's page).
  void MouseDown(TQELLinuxMouseButton AButton, uint16_t AShift, int32_t X, int32_t Y) override;

  std::u16string FCaption = u"Ribbon Tab";
  TNotifyEvent FClickEvent;
};

class TQELRibbonTabs : public TQELRCollection {
 public:
  explicit TQELRibbonTabs(TQELRibbon* ARibbon);
  TQELRibbonTab* Add();
  TQELRibbonTab* GetItem(int32_t AIndex) const { return static_cast<TQELRibbonTab*>(GetItems(AIndex)); }
  void Calc(TQELLinuxDC* ACanvas, int32_t& X, int32_t& Y) override;
  void Paint(TQELLinuxDC* ACanvas) override;

  TQELRibbonTab* FSelected = nullptr;  // not owned
};

class TQELRibbonButtons;

class TQELRibbonGroups : public TQELRCollection {
 public:
  TQELRibbonGroups(TQELRibbon* ARibbon, TQELRibbonPage* APage);
  TQELRibbonGroup* Add();
  TQELRibbonGroup* GetItem(int32_t AIndex) const;
  TQELRibbonPage* FPage;
};

class TQELRibbonPage : public TQELRCollectionItem {
 public:
  explicit TQELRibbonPage(TCollection* ACollection);
  ~TQELRibbonPage() override;
  // Kept in its tab; writing repaints the ribbon.
  std::u16string GetCaption() const;
  void SetCaption(const std::u16string& AValue);
  TQELRibbonGroups* GetGroups() const { return FGroups.get(); }
  TQELRibbonTab* GetTab() const { return FTab; }
  // Its groups in order from (X, Y).
  void Calc(TQELLinuxDC* ACanvas, int32_t& X, int32_t& Y) override;
  TQELRCollectionItem* Hit(int32_t X, int32_t Y) override;
  void Paint(TQELLinuxDC* ACanvas) override;

  TQELRibbonTab* FTab = nullptr;  // its tab (owned by the tabs)
  std::unique_ptr<TQELRibbonGroups> FGroups;
};

class TQELRibbonPages : public TQELRCollection {
 public:
  explicit TQELRibbonPages(TQELRibbon* ARibbon);
  ~TQELRibbonPages() override;
  // A new page, selected, with its tab; the ribbon repaints.
  TQELRibbonPage* Add();
  TQELRibbonPage* GetItem(int32_t AIndex) const { return static_cast<TQELRibbonPage*>(GetItems(AIndex)); }
  // The selection moves off a selected page first (see the .cpp).
  void Delete(int32_t AIndex);
  TQELRibbonPage* GetSelectedPage() const { return FSelected; }
  void SetSelectedPage(TQELRibbonPage* APage);
  TQELRibbonTabs* GetTabs() const { return FTabs.get(); }
  // A new tab for APage (made in APage's constructor).
  void LinkTab(TQELRibbonPage* APage);
  // The selected page first, then the tabs.
  TQELRCollectionItem* Hit(int32_t X, int32_t Y) override;
  void Calc(TQELLinuxDC* ACanvas, int32_t& X, int32_t& Y) override;
  void Paint(TQELLinuxDC* ACanvas) override;

  std::unique_ptr<TQELRibbonTabs> FTabs;
  TQELRibbonPage* FSelected = nullptr;  // not owned

 protected:
  void Notify(TCollectionItem* AItem, TCollectionNotification AAction) override;
};

// ---- Groups and buttons --------------------------------------------------------------

class TQELRibbonButtons : public TQELRCollection {
 public:
  TQELRibbonButtons(TQELRibbon* ARibbon, TQELRibbonGroup* AGroup, bool ALarge);
  // A new button; the ribbon repaints.
  TQELRibbonButton* Add();
  // A new button given Caption, ImageIndex and Action in that order.
  TQELRibbonButton* Add(const std::u16string& ACaption, int32_t AImageIndex, TAction* AAction);
  TQELRibbonButton* GetItem(int32_t AIndex) const;
  // Large row: the buttons side by side, 3 rows high. Small rows: up to
  // three rows started by break buttons. X comes back as the row's end.
  void Calc(TQELLinuxDC* ACanvas, int32_t& X, int32_t& Y) override;
  void Paint(TQELLinuxDC* ACanvas) override;
  bool IsLarge() const { return FLarge; }

  TQELRibbonGroup* FGroup;
  bool FLarge;
  int32_t FBreakCount = 0;
};

class TQELRibbonGroup : public TQELRCollectionItem {
 public:
  explicit TQELRibbonGroup(TCollection* ACollection);
  ~TQELRibbonGroup() override;
  const std::u16string& GetCaption() const { return FCaption; }
  void SetCaption(const std::u16string& AValue);
  bool GetContentButton() const { return FContent != nullptr; }
  void SetContentButton(bool AValue);
  TQELRibbonSubButton* GetContent() const { return FContent.get(); }
  // The content button's action; nil (and ignored) without one.
  TAction* GetContentAction() const;
  void SetContentAction(TAction* AValue);
  TQELRibbonButtons* GetLargeButtons() const { return FLarge.get(); }
  TQELRibbonButtons* GetSmallButtons() const { return FSmall.get(); }
  TQELRibbon* GetRibbon() const;

  void Calc(TQELLinuxDC* ACanvas, int32_t& X, int32_t& Y) override;
  // Content button, large row, small rows, else the group itself.
  TQELRCollectionItem* Hit(int32_t X, int32_t Y) override;
  void Paint(TQELLinuxDC* ACanvas) override;

  std::u16string FCaption = u"Ribbon Group";
  std::unique_ptr<TQELRibbonSubButton> FContent;
  std::unique_ptr<TQELRibbonButtons> FLarge, FSmall;

 private:
  void PaintContent(TQELLinuxDC* ACanvas);
};

class TQELRibbonButton : public TQELRCollectionItem {
 public:
  explicit TQELRibbonButton(TCollection* ACollection);
  ~TQELRibbonButton() override;

  const std::u16string& GetName() const { return FName; }
  void SetName(const std::u16string& AValue) { FName = AValue; }
  const std::u16string& GetCaption() const { return FCaption; }
  void SetCaption(const std::u16string& AValue);
  bool GetShowCaption() const { return FShowCaption; }
  void SetShowCaption(bool AValue);
  TQELRibbonButtonStyle GetStyle() const { return FStyle; }
  // Styles 3-6 have a split part (made when missing); others have none.
  // The check box style also shows its caption and checks itself.
  void SetStyle(TQELRibbonButtonStyle AValue);
  int32_t GetImageIndex() const { return FImageIndex; }
  void SetImageIndex(int32_t AValue);
  bool GetEnabled() const { return FEnabled; }
  void SetEnabled(bool AValue);
  bool GetChecked() const { return FChecked; }
  void SetChecked(bool AValue);
  bool GetAutoCheck() const { return FAutoCheck; }
  void SetAutoCheck(bool AValue) { FAutoCheck = AValue; }
  int32_t GetGroupIndex() const { return FGroupIndex; }
  void SetGroupIndex(int32_t AValue);
  int32_t GetComboWidth() const { return FComboWidth; }
  void SetComboWidth(int32_t AValue);
  TStringList* GetComboItems() const { return FComboItems.get(); }
  void SetComboItems(const TStringList* AValue);
  int32_t FComboItemIndex = -1;
  TPopupMenu* GetDropDownMenu() const { return FDropDownMenu; }
  void SetDropDownMenu(TPopupMenu* AValue) { FDropDownMenu = AValue; FMenuFromAction = false; }
  TAction* GetAction() const { return FAction; }
  // The button follows the action (the action's one change receiver).
  void SetAction(TAction* AValue);
  TAction* GetSplitAction() const;
  void SetSplitAction(TAction* AValue);
  TQELRibbonSubButton* GetSplitBtn() const { return FSplitBtn.get(); }
  bool GetSplitHit() const { return FSplitHit; }
  TQELRibbonButtons* GetButtons() const { return static_cast<TQELRibbonButtons*>(Collection()); }
  TQELRibbon* GetRibbon() const { return FRibbon; }
  // Copies caption, auto-check, checked, the image index (small rows
  // only) and a positive group index from the action; repaints.
  void HandleActionChange();

  // Laid out by its row collection.
  void CalcLarge(TQELLinuxDC* ACanvas, int32_t& X, int32_t Y);
  void CalcSmall(TQELLinuxDC* ACanvas, int32_t& X, int32_t Y);
  // The split part when it holds the point (styles 3 and 4), else itself.
  TQELRCollectionItem* Hit(int32_t X, int32_t Y) override;
  void Paint(TQELLinuxDC* ACanvas) override;
  void MouseDown(TQELLinuxMouseButton AButton, uint16_t AShift, int32_t X, int32_t Y) override;
  void MouseUp(TQELLinuxMouseButton AButton, uint16_t AShift, int32_t X, int32_t Y) override;

  // The split part was pressed.
  void SplitClicked();
  // Pops up the drop-down menu under the button; False when there is none.
  bool DoDropDown();
  // The list box's choice reaches the button and its action.
  void ListBoxClicked(int32_t AIndex, const std::u16string& AText);
  // The colour picker's choice (an RGB value) reaches the action.
  void ColorPickerClicked(uint32_t ARGB);
  // Repaints the button alone.
  void Repaint();
  // The action at that address is going: the button and its split part
  // let go of it.
  void ForgetAction(const void* AAction);

 private:
  void DetachAction();
  void PaintLargeCaption(TQELLinuxDC* ACanvas);
  void PaintSmallImage(TQELLinuxDC* ACanvas, int32_t& X);
  void PaintSplit(TQELLinuxDC* ACanvas);

  TQELRibbon* FRibbon;
  std::u16string FName;
  TQELRibbonButtonStyle FStyle = arbsNormal;
  std::u16string FCaption = u"Button";
  bool FShowCaption = true;
  int32_t FImageIndex = -1;
  bool FChecked = false;
  bool FAutoCheck = false;
  std::unique_ptr<TQELRibbonSubButton> FSplitBtn;
  bool FSplitHit = false;
  TAction* FAction = nullptr;  // not owned
  int32_t FGroupIndex = -1;
  int32_t FComboWidth = 8;
  std::unique_ptr<TStringList> FComboItems;
  TPopupMenu* FDropDownMenu = nullptr;  // not owned
  bool FMenuFromAction = false;         // FDropDownMenu came from the action
};

// ---- The ribbon -------------------------------------------------------------------------

class TQELRibbon : public TQELLinuxControl {
 public:
  // Font "Calibri" 10, 100 x 100, aligned to the top of its parent.
  explicit TQELRibbon(TComponent* AOwner = nullptr);
  ~TQELRibbon() override;

  TQELActionList* GetQELActions() const { return FQELActions; }
  // Borrows the list's images where the ribbon has none of its own.
  void SetQELActions(TQELActionList* AValue);
  TImageList* GetSmallImages() const;
  void SetSmallImages(TImageList* AValue);
  TImageList* GetLargeImages() const;
  void SetLargeImages(TImageList* AValue);
  TQELRibbonPages* GetPages() const { return FPages.get(); }
  TQELRibbonPage* GetSelectedPage() const { return FPages->GetSelectedPage(); }
  void SetSelectedPage(TQELRibbonPage* AValue) { FPages->SetSelectedPage(AValue); }
  // 0 without pages.
  int32_t GetSelectedPageIndex() const;
  // Ignored outside 0..count - 1.
  void SetSelectedPageIndex(int32_t AIndex);
  TAction* GetMRUAction() const { return FMRUAction; }
  void SetMRUAction(TAction* AValue);
  TQELRibbonButtonEvent OnBeforeShowListBox;

  // ---- Metrics and layout
  bool GetSetupDone() const { return FSetupDone; }
  // Once: the metrics from the font's text height and average width.
  void Setup(TQELLinuxDC* ACanvas);
  // The arithmetic of Setup from a text height h and an average character
  // width w (also sets the size: height tab + page + 1).
  void SetupMetrics(int32_t AH, int32_t AW);
  // Lays out tabs and every page from (0, 0).
  void Calc(TQELLinuxDC* ACanvas);
  // The item under (X, Y) by the last layout; nil when none.
  TQELRCollectionItem* HitTest(int32_t X, int32_t Y) const;
  TQELRCollectionItem* GetCurrItem() const { return FCurrItem; }

  int32_t FTextHeight = 0, FTextMargin = 0, FCharWidth = 0, FRowHeight = 0, FTabHeight = 0, FTabMargin = 0,
          FPageHeight = 0, FContentSize = 0, FGrpCapSize = 0, FLargeWidth = 0, FLineWidth = 0, FSmallSplitSz = 0,
          FSmallImgSz = 0, FLargeImgSz = 0, FCheckBoxSz = 0;

  // ---- Drop-downs (the host may answer them; see OnShowListBox)
  // Opens the list of a combo or split button at (X, Y) of the owner.
  virtual void ShowListBox(TQELRibbonButton* AButton, int32_t X, int32_t Y, bool AFonts);
  virtual void ShowColorPicker(TQELRibbonButton* AButton, int32_t X, int32_t Y);
  // The installed font families, each once, sorted, without "@" names.
  static void InstalledFontFamilies(TStringList* AList);
  // The list and the picker, made at their first use (nil before).
  TQELRListBox* GetListBox() const { return FListBox; }
  TQELRMultiColorPicker* GetColorPicker() const { return FColorPicker; }
  // The picker's choice goes to its button (the picker's OnSelect).
  void ColorPickerSelected(TQELRMultiColorPicker* APicker);
  // A list or picker that had the keys is closing: they go back to the
  // control that had them before it opened (the document), when it is
  // still there to take them.
  void RestoreFocusAfterDrop();

  // ---- Application menu (tab 0)
  TQELRibbonAppMenuItems* GetApplicationMenu() const { return FApplicationMenu.get(); }
  // Opens the menu under tab 0 (nothing when one is open).
  void ShowAppMenu();
  // Closes it; the tab selected before comes back (nothing when closed).
  void HideAppMenu();
  // The open menu; nil when closed.
  TQELRibbonAppMenu* GetAppMenu() const { return FAppMenu; }
  // While the menu runs the MRU action: the recent file clicked; else "".
  std::u16string GetMRUString() const;
  // The message the menu posts the ribbon to close itself.
  static constexpr uint32_t kCloseAppMenuMessage = 0x0400 + 1;  // WM_USER + 1
  // Posts that message.
  void PostCloseAppMenu();
  // The button is going: the list and the picker forget it.
  void ForgetButton(TQELRibbonButton* AButton);
  // A menu item or sub-item is going: an open menu's lists forget it.
  void ForgetAppMenuObject(const TObject* AObject);

  // ---- Painting helpers shared by the items
  void PaintItem(TQELRCollectionItem* AItem);
  // The canvas to measure with outside a paint (the control's own).
  TQELLinuxDC* MeasureCanvas();
  // Public entry points of the mouse (the form routes the same).
  void HandleMouseDown(TQELLinuxMouseButton AButton, uint16_t AShift, int32_t X, int32_t Y) { MouseDown(AButton, AShift, X, Y); }
  void HandleMouseMove(uint16_t AShift, int32_t X, int32_t Y) { MouseMove(AShift, X, Y); }
  void HandleMouseUp(TQELLinuxMouseButton AButton, uint16_t AShift, int32_t X, int32_t Y) { MouseUp(AButton, AShift, X, Y); }
  void HandleMouseLeave() { MouseLeave(); }
  // Repaint requests since creation (tests read it).
  int32_t FRepaintCount = 0;
  // A button whose list or picker is open (Checked), nil when none.
  TQELRibbonButton* FDropButton = nullptr;
  // The control that had the keys when a list or picker opened; nil when
  // none (or it was one of the drop-downs).
  TQELLinuxControl* FFocusBeforeDrop = nullptr;
  // AItem is going: it stops being the current item.
  void ForgetItem(TQELRCollectionItem* AItem);

 protected:
  void Paint() override;
  void MouseDown(TQELLinuxMouseButton AButton, uint16_t AShift, int32_t X, int32_t Y) override;
  void MouseMove(uint16_t AShift, int32_t X, int32_t Y) override;
  void MouseUp(TQELLinuxMouseButton AButton, uint16_t AShift, int32_t X, int32_t Y) override;
  void MouseLeave() override;
  void Notification(TComponent* AComponent, TOperation AOperation) override;
  // Answers the close message of the application menu.
  void WndProc(TQELLinuxMessage& AMessage) override;

 private:
  friend class TQELRibbonAppMenu;
  // Keeps the control that has the keys as a drop-down opens (see
  // FFocusBeforeDrop).
  void NoteFocusBeforeDrop();
  // The owner and parent of the drop-downs and the menu: the ribbon's
  // owner (the ribbon itself without one) and the control it is on.
  TComponent* DropOwner();
  TQELLinuxControl* DropParent();
  // A ribbon point in DropParent()'s coordinates.
  TQELLinuxPoint DropPoint(int32_t X, int32_t Y);
  // Closed menus are freed at the next opening, when none of them runs a
  // handler (one may close itself from inside its own click).
  void FreeClosedMenus();

  TQELRListBox* FListBox = nullptr;                 // owned by DropOwner()
  TQELRMultiColorPicker* FColorPicker = nullptr;    // owned by DropOwner()
  std::unique_ptr<TQELRibbonAppMenuItems> FApplicationMenu;
  TQELRibbonAppMenu* FAppMenu = nullptr;            // owned by DropOwner()
  std::vector<TQELRibbonAppMenu*> FClosedMenus;     // owned by DropOwner()
  int32_t FMenuBusy = 0;                            // menu handlers running

  bool FSetupDone = false;
  TQELActionList* FQELActions = nullptr;  // not owned
  bool FMouseIsDown = false;
  std::unique_ptr<TQELRibbonPages> FPages;
  TQELRCollectionItem* FCurrItem = nullptr;  // not owned
  TImageList* FSmallImages = nullptr;        // not owned
  TImageList* FLargeImages = nullptr;        // not owned
  TAction* FMRUAction = nullptr;             // not owned
  bool FSmallFromList = false, FLargeFromList = false;  // lent by FQELActions
};

// Colours of the ribbon (COLORREF, 0x00BBGGRR).
namespace QELRibbonColors {
constexpr uint32_t Rgb(uint32_t ARGB) { return ((ARGB >> 16) & 0xFF) | (ARGB & 0xFF00) | ((ARGB & 0xFF) << 16); }
constexpr uint32_t kBack = Rgb(0xF1F1F1);
constexpr uint32_t kTabStrip = Rgb(0x2A579A);
constexpr uint32_t kTabHoover = Rgb(0x3E6DB6);
constexpr uint32_t kWhite = Rgb(0xFFFFFF);
constexpr uint32_t kHoover = Rgb(0xC5C5C5);
constexpr uint32_t kDown = Rgb(0xAEAEAE);
constexpr uint32_t kCheckedOutline = Rgb(0x808080);
constexpr uint32_t kLine = Rgb(0xD5D5D5);
constexpr uint32_t kCaption = Rgb(0x666666);
constexpr uint32_t kContentHoover = Rgb(0xD1D1D1);
constexpr uint32_t kContentDown = Rgb(0xA9A9A9);
constexpr uint32_t kDisabledText = Rgb(0xB5B5B5);
constexpr uint32_t kText = Rgb(0x000000);
}  // namespace QELRibbonColors

// ---- Drop-down lists -----------------------------------------------------------------

enum TQELRHooverListBoxStyle : uint8_t { ahlbsNormal, ahlbsMenu, ahlbsMenuPage, ahlbsFonts };

// An owner-drawn list that tracks the row under the mouse (and whether the
// mouse is over the row's right end) and, in the menu style, starts a
// 300 ms timer on the toolkit clock each time that row changes. Shared by
// the ribbon's drop-down list and the application menu.
class TQELRHooverListBox : public TListBox {
 public:
  TQELRHooverListBox(TComponent* AOwner, TQELRibbon* ARibbon);
  ~TQELRHooverListBox() override;
  TQELRHooverListBoxStyle GetQELStyle() const { return FQELStyle; }
  void SetQELStyle(TQELRHooverListBoxStyle AValue);
  // The row under the mouse, -1 when none.
  int32_t GetHooverItem() const { return FHooverItem; }
  void SetHooverItem(int32_t AValue) { FHooverItem = AValue; }
  bool GetHooverSplit() const { return FHooverSplit; }
  TQELRibbon* GetRibbon() const { return FRibbon; }
  void SetRibbon(TQELRibbon* AValue) { FRibbon = AValue; }
  // The 300 ms timer (id 1).
  bool GetTimerEnabled() const;
  void SetTimerEnabled(bool AValue);
  // Runs when the timer is due; without one the timer only stops.
  std::function<void()> FTimerEvent;
  // Runs after a mouse-down has selected the row.
  TNotifyEvent FClickEvent;
  // The application menu the list belongs to (nil for the drop-down list):
  // it closes when the focus leaves both its lists or another control is
  // clicked.
  TQELRibbonAppMenu* FAppMenu = nullptr;

  // Paints one row by the style (the list's OnDrawItem).
  virtual void DrawItem(int32_t AIndex, TQELLinuxRect ARect, uint32_t AState);
  // The height of a row of the fonts style: the list font's text height at
  // size 12, times 1.2, rounded.
  int32_t MeasureFontItem();
  // The row at a client point counting the space below the last row as
  // Count; -1 outside the rows' columns.
  int32_t RowAt(int32_t X, int32_t Y) const;

  static constexpr uint32_t kTimerId = 1;
  static constexpr int32_t kTimerInterval = 300;

 protected:
  void MouseDown(TQELLinuxMouseButton AButton, uint16_t AShift, int32_t X, int32_t Y) override;
  void MouseMove(uint16_t AShift, int32_t X, int32_t Y) override;
  void MouseLeave() override;
  void Timer(uint32_t AId) override;
  void FocusLost() override;
  void CancelMode() override;

  TQELRibbon* FRibbon;  // not owned
  TQELRHooverListBoxStyle FQELStyle = ahlbsNormal;
  int32_t FHooverItem = -1;
  bool FHooverSplit = false;

 private:
  void DrawMenuItem(TQELLinuxDC* ACanvas, int32_t AIndex, const TQELLinuxRect& ARect);
  void DrawMenuPageItem(TQELLinuxDC* ACanvas, int32_t AIndex, const TQELLinuxRect& ARect);
};

// The list of a combo or split button: a click (or Return) chooses a row
// for the button, which passes it to its action; the list hides, and
// unchecks its button, after a choice, on Escape, when it loses the focus
// and when another control is clicked.
class TQELRListBox : public TQELRHooverListBox {
 public:
  TQELRListBox(TComponent* AOwner, TQELRibbon* ARibbon) : TQELRHooverListBox(AOwner, ARibbon) {}
  TQELRibbonButton* GetButton() const { return FButton; }
  void SetButton(TQELRibbonButton* AValue) { FButton = AValue; }
  // Hides the list and unchecks its button (nothing when hidden).
  void CloseList();

 protected:
  void MouseDown(TQELLinuxMouseButton AButton, uint16_t AShift, int32_t X, int32_t Y) override;
  bool WantSpecialKey(uint16_t AKey) override;
  void KeyDown(uint16_t AKey, uint32_t AKeyData) override;
  // Typing selects the first row starting with what was typed (keys less
  // than a second apart on the toolkit clock add to it), as a desktop list
  // does.
  void KeyPress(char16_t AKey) override;
  void FocusLost() override;
  void CancelMode() override;

 private:
  void Choose();
  TQELRibbonButton* FButton = nullptr;  // not owned
  std::u16string FTyped;
  int64_t FTypedAt = 0;
};

// The colour picker of a theme-colour split button; closes as the list does.
class TQELRMultiColorPicker : public QELColorPickerVcl::TQELMultiColorPicker {
 public:
  TQELRMultiColorPicker(TComponent* AOwner, TQELRibbon* ARibbon);
  TQELRibbonButton* GetButton() const { return FButton; }
  void SetButton(TQELRibbonButton* AValue) { FButton = AValue; }
  TQELRibbon* GetRibbon() const { return FRibbon; }
  void SetRibbon(TQELRibbon* AValue) { FRibbon = AValue; }
  // Hides the picker and unchecks its button (nothing when hidden).
  void ClosePicker();

 protected:
  void FocusLost() override;
  void CancelMode() override;

 private:
  TQELRibbon* FRibbon;                  // not owned
  TQELRibbonButton* FButton = nullptr;  // not owned
};

// ---- Application menu -----------------------------------------------------------------

class TQELRibbonAppMenuItem;

class TQELRibbonAppSubMenuItem : public TCollectionItem {
 public:
  explicit TQELRibbonAppSubMenuItem(TCollection* ACollection) : TCollectionItem(ACollection) {}
  ~TQELRibbonAppSubMenuItem() override;
  const std::u16string& GetCaption() const { return FCaption; }
  void SetCaption(const std::u16string& AValue) { FCaption = AValue; }
  const std::u16string& GetDescription() const { return FDescription; }
  void SetDescription(const std::u16string& AValue) { FDescription = AValue; }
  int32_t GetImageIndex() const { return FImageIndex; }
  void SetImageIndex(int32_t AValue) { FImageIndex = AValue; }
  TAction* GetAction() const { return FAction; }
  // Follows the action: its caption and (always) its large image index
  // when it has one, else its image index.
  void SetAction(TAction* AValue);
  void HandleActionChange();
  void ForgetAction(const void* AAction);
  TQELRibbon* GetRibbon() const;

 private:
  std::u16string FCaption = u"Sub menu item";
  std::u16string FDescription;
  int32_t FImageIndex = -1;
  TAction* FAction = nullptr;  // not owned
};

class TQELRibbonAppSubMenuItems : public TCollection {
 public:
  explicit TQELRibbonAppSubMenuItems(TQELRibbonAppMenuItem* AOwner);
  TQELRibbonAppSubMenuItem* Add() { return static_cast<TQELRibbonAppSubMenuItem*>(TCollection::Add()); }
  TQELRibbonAppSubMenuItem* GetItem(int32_t AIndex) const
  {
    return static_cast<TQELRibbonAppSubMenuItem*>(GetItems(AIndex));
  }
  // Copies caption, description, image index and action of each item.
  void SetItem(int32_t AIndex, const TQELRibbonAppSubMenuItem* AValue);
  TQELRibbonAppMenuItem* GetMenuItem() const { return FMenuItem; }

 private:
  TQELRibbonAppMenuItem* FMenuItem;
};

class TQELRibbonAppMenuItem : public TCollectionItem {
 public:
  explicit TQELRibbonAppMenuItem(TCollection* ACollection);
  ~TQELRibbonAppMenuItem() override;
  const std::u16string& GetCaption() const { return FCaption; }
  void SetCaption(const std::u16string& AValue) { FCaption = AValue; }
  int32_t GetImageIndex() const { return FImageIndex; }
  void SetImageIndex(int32_t AValue) { FImageIndex = AValue; }
  TAction* GetAction() const { return FAction; }
  // Follows the action: its caption, and its image index while the item's
  // own is below 0.
  void SetAction(TAction* AValue);
  void HandleActionChange();
  void ForgetAction(const void* AAction);
  TQELRibbonAppSubMenuItems* GetSubMenu() const { return FSubMenu.get(); }
  // Copies the items.
  void SetSubMenu(const TQELRibbonAppSubMenuItems* AValue);
  bool GetShowMRU() const { return FShowMRU; }
  void SetShowMRU(bool AValue) { FShowMRU = AValue; }
  bool GetIsSplit() const { return FIsSplit; }
  void SetIsSplit(bool AValue) { FIsSplit = AValue; }
  bool GetSeparator() const { return FSeparator; }
  void SetSeparator(bool AValue) { FSeparator = AValue; }
  TQELRibbon* GetRibbon() const;

 private:
  std::u16string FCaption = u"Menu item";
  int32_t FImageIndex = -1;
  TAction* FAction = nullptr;  // not owned
  std::unique_ptr<TQELRibbonAppSubMenuItems> FSubMenu;
  bool FShowMRU = false, FIsSplit = false, FSeparator = false;
};

// The ribbon's ApplicationMenu: the items of the menu's left list and the
// recent files (most recent first, at most 15).
class TQELRibbonAppMenuItems : public TCollection {
 public:
  explicit TQELRibbonAppMenuItems(TQELRibbon* ARibbon);
  ~TQELRibbonAppMenuItems() override;
  TQELRibbonAppMenuItem* Add() { return static_cast<TQELRibbonAppMenuItem*>(TCollection::Add()); }
  TQELRibbonAppMenuItem* GetItem(int32_t AIndex) const { return static_cast<TQELRibbonAppMenuItem*>(GetItems(AIndex)); }
  // Copies caption, image index, action, sub-items and flags.
  void SetItem(int32_t AIndex, const TQELRibbonAppMenuItem* AValue);
  // A file already listed (ignoring case) swaps places with the first;
  // another goes first and the oldest beyond 15 drop out.
  void AddMRU(const std::u16string& AText);
  TStringList* GetMRU() const { return FMRU.get(); }
  int32_t GetMRUCount() const { return FMRUCount; }
  TQELRibbon* GetRibbon() const { return FRibbon; }

 private:
  TQELRibbon* FRibbon;
  std::unique_ptr<TStringList> FMRU;
  int32_t FMRUCount = 15;
};

// The panel tab 0 drops over the form: the menu items on the left, on the
// right the hovered item's sub-items or the recent files.
class TQELRibbonAppMenu : public TPanel {
 public:
  TQELRibbonAppMenu(TComponent* AOwner, TQELRibbon* ARibbon);
  ~TQELRibbonAppMenu() override;
  TQELRHooverListBox* GetMenuList() const { return FLbMenu; }
  TQELRHooverListBox* GetPageList() const { return FLbPage; }
  int32_t GetMRUIndex() const { return FMRUIndex; }
  int32_t GetCurrTab() const { return FCurrTab; }
  TQELRibbon* GetRibbon() const { return FRibbon; }
  void SetRibbon(TQELRibbon* AValue);

  // The left list's timer: the right list shows the hovered item's
  // sub-items, or the recent files.
  void HandleSelectPage();
  // A click on the left list: the item's action; the menu closes.
  void HandleMenuClick();
  // A click on the right list: a sub-item's action, or a recent file
  // through the ribbon's MRU action; the menu closes.
  void HandlePageClick();
  // The object of an entry of either list is going.
  void ForgetObject(const TObject* AObject);

 private:
  friend class TQELRibbon;
  TQELRibbon* FRibbon;                // not owned
  TQELRHooverListBox* FLbMenu;        // owned by the panel
  TQELRHooverListBox* FLbPage;        // owned by the panel
  int32_t FMRUIndex = -1;
  int32_t FCurrTab = -1;
};
