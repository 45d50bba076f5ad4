// The standard controls of the headless toolkit: labels, buttons, check
// boxes, radio buttons, edits, memos, combo boxes, list boxes, panels,
// group boxes and scroll bars.
//
// Each is a TQELLinuxControl (a component and a window) that keeps the
// state a desktop control keeps, answers the user's input the way one
// does (clicks, keys, typed characters) and paints a plain, readable face
// on its canvas with the toolkit font. Events fire only for changes made by
// the user or by the setters named in their comments.
#pragma once

#include <cstdint>
#include <string>

#include "Platform/Linux/Control_Linux.h"
#include "Platform/StringList.h"

enum TAlignment : uint8_t { taLeftJustify, taRightJustify, taCenter };
enum TTextLayout : uint8_t { tlTop, tlCenter, tlBottom };

class TLabel : public TQELLinuxControl {
 public:
  // AutoSize on: setting the caption sizes the label to its text.
  explicit TLabel(TComponent* AOwner = nullptr);
  void SetCaption(const std::u16string& AValue) override;
  TAlignment GetAlignment() const { return FAlignment; }
  void SetAlignment(TAlignment AValue) { FAlignment = AValue; Invalidate(); }
  TTextLayout GetLayout() const { return FLayout; }
  void SetLayout(TTextLayout AValue) { FLayout = AValue; Invalidate(); }
  bool GetWordWrap() const { return FWordWrap; }
  void SetWordWrap(bool AValue) { FWordWrap = AValue; Invalidate(); }
  bool GetAutoSize() const { return FAutoSize; }
  void SetAutoSize(bool AValue);
  bool GetTransparent() const { return FTransparent; }
  void SetTransparent(bool AValue) { FTransparent = AValue; Invalidate(); }
  // Clicking the label focuses this control (its "&" accelerator too).
  TQELLinuxControl* GetFocusControl() const { return FFocusControl; }
  void SetFocusControl(TQELLinuxControl* AValue);

 protected:
  void Paint() override;
  void Click() override;
  void Notification(TComponent* AComponent, TOperation AOperation) override;

 private:
  void AdjustSize();
  TAlignment FAlignment = taLeftJustify;
  TTextLayout FLayout = tlTop;
  bool FWordWrap = false;
  bool FAutoSize = true;
  bool FTransparent = false;
  TQELLinuxControl* FFocusControl = nullptr;
};

// A push button. A click runs OnClick and then, when ModalResult is set,
// sets the form's ModalResult (which ends a modal loop). Default: Return
// on the form clicks it; Cancel: Escape does. Space clicks a focused
// button.
class TButton : public TQELLinuxControl {
 public:
  // 75 x 25, tab stop.
  explicit TButton(TComponent* AOwner = nullptr);
  int32_t GetModalResult() const { return FModalResult; }
  void SetModalResult(int32_t AValue) { FModalResult = AValue; }
  bool GetDefault() const { return FDefault; }
  void SetDefault(bool AValue) { FDefault = AValue; }
  bool GetCancel() const { return FCancel; }
  void SetCancel(bool AValue) { FCancel = AValue; }

 protected:
  void Click() override;
  void Paint() override;
  void KeyUp(uint16_t AKey, uint32_t AKeyData) override;

 private:
  int32_t FModalResult = 0;
  bool FDefault = false;
  bool FCancel = false;
};

enum TCheckBoxState : uint8_t { cbUnchecked, cbChecked, cbGrayed };

// A check box: a click (or Space) moves Unchecked -> Checked -> (Grayed
// when AllowGrayed) -> Unchecked; OnClick runs after every change of
// Checked / State, also by the setters (as on a desktop).
class TCheckBox : public TQELLinuxControl {
 public:
  explicit TCheckBox(TComponent* AOwner = nullptr);
  bool GetChecked() const { return FState == cbChecked; }
  void SetChecked(bool AValue) { SetState(AValue ? cbChecked : cbUnchecked); }
  TCheckBoxState GetState() const { return FState; }
  void SetState(TCheckBoxState AValue);
  bool GetAllowGrayed() const { return FAllowGrayed; }
  void SetAllowGrayed(bool AValue) { FAllowGrayed = AValue; }

 protected:
  void Click() override;
  void Paint() override;
  void KeyUp(uint16_t AKey, uint32_t AKeyData) override;

 private:
  TCheckBoxState FState = cbUnchecked;
  bool FAllowGrayed = false;
};

// A radio button: checking it unchecks the radio buttons with the same
// parent; a click checks it. OnClick runs when it becomes checked.
class TRadioButton : public TQELLinuxControl {
 public:
  explicit TRadioButton(TComponent* AOwner = nullptr);
  bool GetChecked() const { return FChecked; }
  void SetChecked(bool AValue);

 protected:
  void Click() override;
  void Paint() override;

 private:
  bool FChecked = false;
};

// A one-line edit. Typed characters replace the selection (not beyond
// MaxLength, not when ReadOnly); Backspace, Delete, Left, Right, Home, End
// (with Shift: selecting), Ctrl+A selects all. With a PasswordChar the
// text is painted as that character. OnChange follows every change of
// Text (also SetText).
class TEdit : public TQELLinuxControl {
 public:
  // 121 x 21, tab stop, white.
  explicit TEdit(TComponent* AOwner = nullptr);
  void SetCaption(const std::u16string& AValue) override;
  char16_t GetPasswordChar() const { return FPasswordChar; }
  void SetPasswordChar(char16_t AValue) { FPasswordChar = AValue; Invalidate(); }
  int32_t GetMaxLength() const { return FMaxLength; }
  // 0: no limit.
  void SetMaxLength(int32_t AValue) { FMaxLength = AValue < 0 ? 0 : AValue; }
  bool GetReadOnly() const { return FReadOnly; }
  void SetReadOnly(bool AValue) { FReadOnly = AValue; }
  // 0-based caret / selection start and length (clamped to the text).
  int32_t GetSelStart() const { return FSelStart; }
  void SetSelStart(int32_t AValue);
  int32_t GetSelLength() const { return FSelLength; }
  void SetSelLength(int32_t AValue);
  std::u16string GetSelText() const;
  // Replaces the selection (ReadOnly and MaxLength do not apply).
  void SetSelText(const std::u16string& AValue);
  void SelectAll();
  // What the edit shows: the text, or PasswordChar for each unit.
  std::u16string DisplayText() const;

  TNotifyEvent OnChange;

 protected:
  bool WantSpecialKey(uint16_t AKey) override;
  void KeyDown(uint16_t AKey, uint32_t AKeyData) override;
  void KeyPress(char16_t AChar) override;
  void MouseDown(TQELLinuxMouseButton AButton, uint16_t AShift, int32_t AX, int32_t AY) override;
  void Paint() override;
  void FocusReceived() override;
  // Text changed by the user or SetText: OnChange.
  virtual void Changed();
  void ReplaceSelection(const std::u16string& AText, bool AByUser);

  char16_t FPasswordChar = 0;
  int32_t FMaxLength = 0;
  bool FReadOnly = false;
  int32_t FSelStart = 0;
  int32_t FSelLength = 0;
  int32_t FAnchor = 0;
};

// A multi-line edit over Lines. Return starts a new line (WantReturns),
// Tab types a tab only with WantTabs. OnChange follows every change.
class TMemo : public TEdit {
 public:
  explicit TMemo(TComponent* AOwner = nullptr);
  ~TMemo() override;
  // The lines; changing them changes Text and the other way round.
  TStringList& GetLines() { return *FLines; }
  bool GetWordWrap() const { return FWordWrap; }
  void SetWordWrap(bool AValue) { FWordWrap = AValue; Invalidate(); }
  bool GetWantReturns() const { return FWantReturns; }
  void SetWantReturns(bool AValue) { FWantReturns = AValue; }
  bool GetWantTabs() const { return FWantTabs; }
  void SetWantTabs(bool AValue) { FWantTabs = AValue; }

 protected:
  bool WantSpecialKey(uint16_t AKey) override;
  void KeyPress(char16_t AChar) override;
  void Paint() override;
  void Changed() override;

 private:
  std::unique_ptr<TStringList> FLines;
  bool FWordWrap = true;
  bool FWantReturns = true;
  bool FWantTabs = false;
  bool FSyncing = false;
};

enum TComboBoxStyle : uint8_t { csDropDown, csSimple, csDropDownList, csOwnerDrawFixed, csOwnerDrawVariable };

// A combo box: Items, ItemIndex and Text. csDropDown edits its text (as a
// TEdit; typing clears ItemIndex unless the text equals an item),
// csDropDownList only chooses. Up/Down choose the previous/next item, Alt+
// Down or a click on the button opens the list (DroppedDown), where a
// click on a row or Return chooses and Escape closes. A choice by the user
// sets Text, runs OnChange and then OnSelect; SetItemIndex runs neither.
class TComboBox : public TEdit {
 public:
  // 145 x 21.
  explicit TComboBox(TComponent* AOwner = nullptr);
  ~TComboBox() override;
  TStringList& GetItems() { return *FItems; }
  TComboBoxStyle GetStyle() const { return FStyle; }
  void SetStyle(TComboBoxStyle AValue) { FStyle = AValue; Invalidate(); }
  int32_t GetItemIndex() const { return FItemIndex; }
  // -1 clears; outside the items: -1. Sets Text to the item.
  void SetItemIndex(int32_t AValue);
  int32_t GetDropDownCount() const { return FDropDownCount; }
  void SetDropDownCount(int32_t AValue) { FDropDownCount = AValue < 1 ? 1 : AValue; }
  bool GetDroppedDown() const { return FDroppedDown; }
  // Opening runs OnDropDown, closing OnCloseUp.
  void SetDroppedDown(bool AValue);
  // Height of a row of the open list.
  int32_t GetItemHeight() const;
  // The item rows of the open list below the box, in the box's
  // coordinates (its top at Height).
  TQELLinuxRect DropDownRect() const;
  // The user chooses AIndex (as a click in the list does).
  void UserSelect(int32_t AIndex);
  // The first item the open list shows (it scrolls when there are more
  // items than DropDownCount) and the row under the mouse (-1: none).
  int32_t GetDropDownTop() const { return FDropTop; }
  int32_t GetDropDownHot() const { return FDropHot; }
  // Paints the open list (nothing while closed) into ATarget with the
  // list's top-left corner at AX, AY: the item under the mouse, else the
  // item index, highlighted. A form paints it on its surface after its
  // controls, so the list lies on top of them.
  void PaintDropDown(TQELLinuxDC& ATarget, int32_t AX, int32_t AY);

  TNotifyEvent OnSelect;
  TNotifyEvent OnDropDown;
  TNotifyEvent OnCloseUp;

 protected:
  bool WantSpecialKey(uint16_t AKey) override;
  void KeyDown(uint16_t AKey, uint32_t AKeyData) override;
  void KeyPress(char16_t AChar) override;
  void MouseDown(TQELLinuxMouseButton AButton, uint16_t AShift, int32_t AX, int32_t AY) override;
  void MouseMove(uint16_t AShift, int32_t AX, int32_t AY) override;
  void MouseWheel(int32_t ADelta, uint16_t AShift, int32_t AX, int32_t AY) override;
  void Paint() override;
  void FocusLost() override;
  void CancelMode() override;
  void Changed() override;

 private:
  // Keeps the item index among the rows shown.
  void ScrollDropDownToIndex();
  std::unique_ptr<TStringList> FItems;
  int32_t FDropTop = 0;
  int32_t FDropHot = -1;
  TComboBoxStyle FStyle = csDropDown;
  int32_t FItemIndex = -1;
  int32_t FDropDownCount = 8;
  bool FDroppedDown = false;
  bool FSettingIndex = false;
};

enum TListBoxStyle : uint8_t { lbStandard, lbOwnerDrawFixed, lbOwnerDrawVariable };
// (Control, Index, Rect, State bits: 1 selected, 2 focused).
using TDrawItemEvent = std::function<void(TQELLinuxControl* AControl, int32_t AIndex, TQELLinuxRect ARect, uint32_t AState)>;

// A list box: a click on a row or Up/Down/Home/End chooses (OnClick runs
// after a change by the user); with MultiSelect a click with Ctrl toggles
// a row. Rows are ItemHeight high from TopIndex.
class TListBox : public TQELLinuxControl {
 public:
  // 121 x 97, tab stop, white.
  explicit TListBox(TComponent* AOwner = nullptr);
  ~TListBox() override;
  TStringList& GetItems() { return *FItems; }
  int32_t GetItemIndex() const { return FItemIndex; }
  // -1 clears; outside: -1. No event.
  void SetItemIndex(int32_t AValue);
  int32_t GetItemHeight() const;
  // 0: from the font.
  void SetItemHeight(int32_t AValue) { FItemHeight = AValue < 0 ? 0 : AValue; }
  int32_t GetTopIndex() const { return FTopIndex; }
  void SetTopIndex(int32_t AValue);
  bool GetMultiSelect() const { return FMultiSelect; }
  void SetMultiSelect(bool AValue) { FMultiSelect = AValue; }
  bool GetSelected(int32_t AIndex) const;
  void SetSelected(int32_t AIndex, bool AValue);
  int32_t SelCount() const;
  TListBoxStyle GetStyle() const { return FStyle; }
  void SetStyle(TListBoxStyle AValue) { FStyle = AValue; }
  // The row at a client point; -1 below the last.
  int32_t ItemAtPos(int32_t AX, int32_t AY) const;
  TQELLinuxRect ItemRect(int32_t AIndex) const;

  TDrawItemEvent OnDrawItem;

 protected:
  bool WantSpecialKey(uint16_t AKey) override;
  void KeyDown(uint16_t AKey, uint32_t AKeyData) override;
  void MouseDown(TQELLinuxMouseButton AButton, uint16_t AShift, int32_t AX, int32_t AY) override;
  void MouseWheel(int32_t ADelta, uint16_t AShift, int32_t AX, int32_t AY) override;
  void Paint() override;
  void Click() override;

 private:
  void UserChoose(int32_t AIndex);
  std::unique_ptr<TStringList> FItems;
  std::vector<bool> FSelected;
  int32_t FItemIndex = -1;
  int32_t FItemHeight = 0;
  int32_t FTopIndex = 0;
  bool FMultiSelect = false;
  bool FUserChanged = false;
  TListBoxStyle FStyle = lbStandard;
};

enum TBevelCut : uint8_t { bvNone, bvLowered, bvRaised, bvSpace };

// A panel: a container with an optional caption in its middle and bevels.
class TPanel : public TQELLinuxControl {
 public:
  // 185 x 41.
  explicit TPanel(TComponent* AOwner = nullptr);
  TBevelCut GetBevelOuter() const { return FBevelOuter; }
  void SetBevelOuter(TBevelCut AValue) { FBevelOuter = AValue; Invalidate(); }
  TBevelCut GetBevelInner() const { return FBevelInner; }
  void SetBevelInner(TBevelCut AValue) { FBevelInner = AValue; Invalidate(); }

 protected:
  void Paint() override;

 private:
  TBevelCut FBevelOuter = bvRaised;
  TBevelCut FBevelInner = bvNone;
};

// A group box: a frame with its caption at the top.
class TGroupBox : public TQELLinuxControl {
 public:
  // 185 x 105.
  explicit TGroupBox(TComponent* AOwner = nullptr);

 protected:
  void Paint() override;
  TQELLinuxRect AlignArea() const override;
};

enum TScrollBarKind : uint8_t { sbHorizontal, sbVertical };

// The scroll bar as a component: TQELLinuxScrollBar with an owner and the
// desktop's Kind; a click on an arrow end or the trough scrolls.
class TScrollBar : public TQELLinuxScrollBar {
 public:
  // Horizontal.
  explicit TScrollBar(TComponent* AOwner = nullptr);
  TScrollBarKind GetKindValue() const { return GetKind() == TKind::Horizontal ? sbHorizontal : sbVertical; }
  // Swaps width and height when the kind changes.
  void SetKindValue(TScrollBarKind AValue);

 protected:
  void MouseDown(TQELLinuxMouseButton AButton, uint16_t AShift, int32_t AX, int32_t AY) override;
};
