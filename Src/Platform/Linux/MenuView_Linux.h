// Menus drawn into a form: popup menus and a menu bar that paint on the
// form's own surface (so a host shows them and a screenshot holds them)
// and are worked with the form's mouse and key input.
//
// A menu session (TQELMenuSession) opens the items of a menu item as a
// column of rows at a form point: each level is a control on top of the
// form's other controls. The first level holds the focus and the mouse
// capture while the session is open, so every click and key of the form
// goes to the menu. Moving over an item with sub-items opens them beside
// it; releasing the button over an enabled item chooses it; a press
// outside every level, Escape on the first level, WM_CANCELMODE or the
// loss of the focus dismisses the menu. Keys: Up/Down move the highlight
// (separators skipped), Right opens a sub-menu, Left or Escape closes one,
// Return or Space chooses, a letter chooses the item whose "&" marks it
// (else the next item beginning with it).
//
// A session never clicks the chosen item: who opened it does (a popup
// menu's Popup, the menu bar), after the session closed, so the item's
// handler sees the form as it was. Closing hides the levels, gives the
// capture back and the focus to the control that had it; the levels are
// freed with the session.
//
// TQELMenuBar shows a main menu's top items in a row (aligned to the top
// of its parent); a press on one opens its items below it in a session,
// and the chosen item is clicked after the input that chose it.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "Platform/Linux/Control_Linux.h"
#include "Platform/Linux/Forms_Linux.h"
#include "Platform/Linux/Menus_Linux.h"

class TQELMenuSession;

// One level of an open menu: the visible items of a menu item, one row
// each (separators are thin rows).
class TQELMenuView : public TQELLinuxControl {
 public:
  // Row heights in pixels and the widths around a caption.
  static constexpr int32_t kSeparatorHeight = 7;
  static constexpr int32_t kGutter = 26;       // check mark or image
  static constexpr int32_t kArrowWidth = 18;   // sub-menu arrow

  TQELMenuView(TQELMenuSession& ASession, TMenuItem& AItems);
  ~TQELMenuView() override;

  TMenuItem& GetItems() const { return FItems; }
  // The visible items in order (separators included).
  const std::vector<TMenuItem*>& Rows() const { return FRows; }
  int32_t GetHighlight() const { return FHighlight; }
  // -1: none. Repaints.
  void SetHighlight(int32_t ARow);
  // The row at the client point; -1 outside or over no row.
  int32_t RowAt(int32_t AX, int32_t AY) const;
  TQELLinuxRect RowRect(int32_t ARow) const;
  // The row height of an item row.
  int32_t ItemHeight() const { return FItemHeight; }
  // Sizes the control to its rows (from the current font).
  void Measure();

 protected:
  bool WantSpecialKey(uint16_t) override { return true; }
  void KeyDown(uint16_t AKey, uint32_t AKeyData) override;
  void KeyPress(char16_t AChar) override;
  void MouseDown(TQELLinuxMouseButton AButton, uint16_t AShift, int32_t AX, int32_t AY) override;
  void MouseMove(uint16_t AShift, int32_t AX, int32_t AY) override;
  void MouseUp(TQELLinuxMouseButton AButton, uint16_t AShift, int32_t AX, int32_t AY) override;
  void Paint() override;
  void FocusLost() override;
  void CancelMode() override;
  void CaptureChanged() override;

 private:
  TQELMenuSession& FSession;
  TMenuItem& FItems;
  std::vector<TMenuItem*> FRows;
  int32_t FHighlight = -1;
  int32_t FItemHeight = 22;
};

class TQELMenuSession {
 public:
  // Opens AItems' items on AForm with the menu's top-left corner at the
  // form point AX, AY (moved so that the menu stays inside the form when
  // it can). AItems without visible items: the session is closed at once.
  TQELMenuSession(TForm& AForm, TMenuItem& AItems, int32_t AX, int32_t AY);
  // Closes (when open) and frees the levels.
  ~TQELMenuSession();
  TQELMenuSession(const TQELMenuSession&) = delete;
  TQELMenuSession& operator=(const TQELMenuSession&) = delete;

  TForm& GetForm() const { return FForm; }
  bool IsOpen() const { return FOpen; }
  // The item chosen (nil while open and when dismissed). The session does
  // not click it.
  TMenuItem* GetChosen() const { return FChosen; }
  // Open levels, the first one first.
  int32_t LevelCount() const { return int32_t(FLevels.size()); }
  TQELMenuView* Level(int32_t AIndex) const;
  // Dismisses the menu (nothing chosen).
  void Cancel() { Close(nullptr); }
  // Runs once when the session closes (chosen or dismissed), after the
  // levels were hidden and the focus given back.
  std::function<void(TQELMenuSession&)> OnClose;

  // ---- Input (form coordinates); the levels forward theirs here.
  void MouseDown(int32_t AX, int32_t AY);
  void MouseMove(int32_t AX, int32_t AY);
  void MouseUp(int32_t AX, int32_t AY);
  void KeyDown(uint16_t AKey);
  void KeyChar(char16_t AChar);
  // The first level lost the focus or the capture to another control.
  void LostInput();

 private:
  // Opens the sub-items of row ARow of level ALevel beside it (closing
  // deeper levels first); answers whether it opened.
  bool OpenSub(int32_t ALevel, int32_t ARow);
  // Closes the levels deeper than ALevel.
  void CloseDeeper(int32_t ALevel);
  // Chooses (or opens) the row of a level.
  void Activate(int32_t ALevel, int32_t ARow);
  void Close(TMenuItem* AChosen);
  // Level and row at the form point; false when over no level.
  bool Hit(int32_t AX, int32_t AY, int32_t& ALevel, int32_t& ARow) const;
  void Place(TQELMenuView& AView, int32_t AX, int32_t AY, int32_t AAltX);

  TForm& FForm;
  std::vector<std::unique_ptr<TQELMenuView>> FLevels;
  TQELLinuxControl* FPrevFocus = nullptr;
  TMenuItem* FChosen = nullptr;
  bool FOpen = true;
  bool FClosing = false;
};

// A main menu's top items in a row.
class TQELMenuBar : public TQELLinuxControl {
 public:
  static constexpr int32_t kBarHeight = 22;
  // Aligned to the top, kBarHeight high.
  explicit TQELMenuBar(TComponent* AOwner = nullptr);
  ~TQELMenuBar() override;

  TMainMenu* GetMenu() const { return FMenu; }
  // Not owned; forgotten when freed.
  void SetMenu(TMainMenu* AValue);
  // The visible top items in order.
  std::vector<TMenuItem*> TopItems() const;
  // The top item at the client point (-1: none) and its rectangle.
  int32_t ItemAt(int32_t AX, int32_t AY) const;
  TQELLinuxRect ItemRect(int32_t AIndex) const;
  // Opens top item AIndex (its items below it; an item without items is
  // clicked at once). Needs a parent form.
  void DropDown(int32_t AIndex);
  // The open drop-down (nil: none).
  TQELMenuSession* GetSession() const { return FSession.get(); }
  // The top item whose drop-down is open (-1: none).
  int32_t GetOpenIndex() const { return FSession && FSession->IsOpen() ? FOpenIndex : -1; }

 protected:
  void Paint() override;
  void MouseDown(TQELLinuxMouseButton AButton, uint16_t AShift, int32_t AX, int32_t AY) override;
  void WndProc(TQELLinuxMessage& AMessage) override;
  void Notification(TComponent* AComponent, TOperation AOperation) override;

 private:
  void SessionClosed(TQELMenuSession& ASession);
  bool InMenu(const TMenuItem* AItem) const;

  TMainMenu* FMenu = nullptr;
  std::unique_ptr<TQELMenuSession> FSession;
  int32_t FOpenIndex = -1;
  TMenuItem* FPendingClick = nullptr;
};
