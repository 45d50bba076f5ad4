// Standard controls of the editor's dialogs: a combo-shaped control that
// drops down a window of its own (TQELWindowComboBox, TQELDropDownWin), the
// colour combo with its colour drop-down (TQELColorComboBox,
// TQELColorPickerDropDown), and the two border controls of the borders
// dialog: the cell preview with clickable sides (TQELCellBorderPicker) and
// the list of the fourteen line styles (TQELCellBorderStylePicker), both
// drawing their lines through one border line painter.
//
// The drop-down exists only while open. It closes when the combo gets the
// focus back (its result taken through BeforeCloseUp and CloseUp) or on a
// second click on the combo (result dropped). A drop-down closed from one
// of its own handlers is released after that handler returned: it is
// hidden and taken off its parent at once, and freed at the combo's next
// mouse-down, focus or ReleaseClosedDropDown (or with the combo).
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Platform/Linux/StdCtrls_Linux.h"
#include "Platform/QELException.h"
#include "QEL/editorui/QELColorPickerVcl.h"

namespace QELStdComponentsVcl {

using QELColorPickerVcl::TQELColorPicker;
using QELColorPickerVcl::TQELPickerMouseRouter;
using QELColorPickerVcl::TXc12Color;
using QELPickerCanvas::TQELPickerCanvas;

// Virtual-key codes these controls read.
inline constexpr uint16_t kVkEscape = 27;
inline constexpr uint16_t kVkLeft = 37;
inline constexpr uint16_t kVkUp = 38;
inline constexpr uint16_t kVkRight = 39;
inline constexpr uint16_t kVkDown = 40;

// ---- Drop-down combo -----------------------------------------------------------------------

enum TQELComboState : uint8_t { xbcsDisabled, xbcsNormal, xbcsHoover, xbcsClicked };

class TQELWindowComboBox;

class TQELDropDownWin : public TQELLinuxControl {
 public:
  explicit TQELDropDownWin(TComponent* AOwner = nullptr);
  ~TQELDropDownWin() override;

  TQELWindowComboBox* FCombo = nullptr;  // the combo that opened it (not owned)
  bool FCancel = false;                  // closed by Escape

 protected:
  bool WantSpecialKey(uint16_t AKey) override { return AKey == kVkEscape; }
  void KeyDown(uint16_t AKey, uint32_t AKeyData) override;
  void MouseDown(TQELLinuxMouseButton AButton, uint16_t AShift, int32_t AX, int32_t AY) override;
  void FocusLost() override;
  void Paint() override;
  // Hands the focus back to the combo, which closes this window: nothing
  // of the window may be used after it.
  void ReturnFocus();
};

class TQELWindowComboBox : public TQELLinuxControl {
 public:
  explicit TQELWindowComboBox(TComponent* AOwner = nullptr);
  ~TQELWindowComboBox() override;

  TQELComboState GetState() const { return FState; }
  bool GetCanceled() const { return FCanceled; }
  // The control's Enabled, and the button's look with it.
  void SetEnabled(bool AValue);
  // The open drop-down; nil when closed.
  TQELDropDownWin* GetDropDown() const { return FDropDown.get(); }
  bool DroppedDown() const { return FDropDown != nullptr; }
  // The mouse entered / left the control (a move over it counts as
  // entering).
  void MouseEnter();
  void MouseLeave() override;
  // Frees a drop-down that closed from inside its own handlers.
  void ReleaseClosedDropDown() { FClosedDropDown.reset(); }

 protected:
  // The drop-down to open (base: a plain TQELDropDownWin).
  virtual std::unique_ptr<TQELDropDownWin> CreateDropDown();
  virtual void BeforeCloseUp() {}
  virtual void CloseUp() {}

  void Paint() override;
  void MouseDown(TQELLinuxMouseButton AButton, uint16_t AShift, int32_t AX, int32_t AY) override;
  void MouseMove(uint16_t AShift, int32_t AX, int32_t AY) override;
  void FocusReceived() override;
  void FocusLost() override;

  TQELComboState FState = xbcsNormal;
  std::unique_ptr<TQELDropDownWin> FDropDown;
  bool FCanceled = false;
  bool FIsDestroyingDropdown = false;

 private:
  std::unique_ptr<TQELDropDownWin> FClosedDropDown;
};

// The combo's button in the rectangle in one of the four states, drawn by
// the library itself (a framed face and a down arrow).
void PaintComboButton(TQELPickerCanvas& ACanvas, int32_t ALeft, int32_t ATop, int32_t ARight, int32_t ABottom,
                      TQELComboState AState);

class TQELColorPickerDropDown : public TQELDropDownWin {
 public:
  explicit TQELColorPickerDropDown(TComponent* AOwner = nullptr);
  ~TQELColorPickerDropDown() override;

  bool GetCompact() const;
  void SetCompact(bool AValue);
  void SetColor(const TXc12Color& AColor);
  const TXc12Color& GetSelectedColor() const { return FSelColor; }
  TQELColorPicker* GetThemePicker() const { return FCPTheme.get(); }
  TQELColorPicker* GetStandardPicker() const { return FCPStandard.get(); }

 protected:
  void Paint() override;
  void MouseDown(TQELLinuxMouseButton AButton, uint16_t AShift, int32_t AX, int32_t AY) override;
  void MouseMove(uint16_t AShift, int32_t AX, int32_t AY) override;
  void MouseUp(TQELLinuxMouseButton AButton, uint16_t AShift, int32_t AX, int32_t AY) override;

 private:
  void StandardColorClicked(TObject* ASender);
  void ThemeColorClicked(TObject* ASender);
  std::vector<TQELColorPicker*> Pickers() const { return {FCPTheme.get(), FCPStandard.get()}; }

  std::unique_ptr<TQELColorPicker> FCPTheme;
  std::unique_ptr<TQELColorPicker> FCPStandard;
  int32_t FTitleHeight = 20;
  TXc12Color FSelColor;
  TQELPickerMouseRouter FRouter;
};

class TQELColorComboBox : public TQELWindowComboBox {
 public:
  explicit TQELColorComboBox(TComponent* AOwner = nullptr);
  ~TQELColorComboBox() override;

  const TXc12Color& GetColor() const { return FColor; }
  void SetColor(const TXc12Color& AValue);
  uint32_t GetColorRGB() const;
  // Stores the colour as RGB without repainting.
  void SetColotRGB(uint32_t AValue);

  TNotifyEvent OnSelect;

 protected:
  std::unique_ptr<TQELDropDownWin> CreateDropDown() override;
  void BeforeCloseUp() override;
  void CloseUp() override;
  void Paint() override;

 private:
  TXc12Color FColor;
  TXc12Color FSelColor;
};

// ---- Border pickers ----------------------------------------------------------------------------

enum TXc12CellBorderStyle : uint8_t {
  cbsNone,
  cbsThin,
  cbsMedium,
  cbsDashed,
  cbsDotted,
  cbsThick,
  cbsDouble,
  cbsHair,
  cbsMediumDashed,
  cbsDashDot,
  cbsMediumDashDot,
  cbsDashDotDot,
  cbsMediumDashDotDot,
  cbsSlantedDashDot
};

enum TXBookCellBorderPickerStyle : uint8_t { xcbpsCell, xcbpsColumn, xcbpsRow, xcbpsArea };

enum TXBookCellBorderPickerSide : uint8_t {
  xcbpsLeft,
  xcbpsTop,
  xcbpsBottom,
  xcbpsRight,
  xcbpsInsideHoriz,
  xcbpsInsideVert,
  xcbpsDiagonalUp,
  xcbpsDiagonalDown
};

struct TXYRect {
  int32_t X1 = 0, Y1 = 0, X2 = 0, Y2 = 0;
};

struct TQELCellBorderLine {
  TQELLinuxPoint Pt1, Pt2;
  TXYRect Click;
  bool CanClick = false;
  TXc12CellBorderStyle Style = cbsNone;
  TXc12Color Color;
  bool Changed = false;
};

// The pen of a style: width and dash pattern (on, off, ...; empty: solid)
// and, for the slanted style, the pattern of the second pass.
struct TQELBorderPen {
  int32_t Width = 0;  // 0: nothing is drawn
  std::vector<double> Dashes;
  std::vector<double> SecondDashes;
};
TQELBorderPen QELBorderLinePen(TXc12CellBorderStyle AStyle);

// The border line painter: one line from AX1, AY1 to AX2, AY2 in AStyle
// and AColor (0x00RRGGBB). Double lines are drawn one pixel to either side
// of the line, the slanted style's second pass one pixel right of a
// vertical line or below any other.
void QELPaintBorderLine(TQELPickerCanvas& ACanvas, int32_t AX1, int32_t AY1, int32_t AX2, int32_t AY2,
                        TXc12CellBorderStyle AStyle, uint32_t AColor);

class EQELBorderPickerError : public QELException {
  using QELException::QELException;
};

class TQELCellBorderPicker : public TQELLinuxControl {
 public:
  explicit TQELCellBorderPicker(TComponent* AOwner = nullptr);
  ~TQELCellBorderPicker() override;

  TXBookCellBorderPickerStyle GetStyle() const { return FStyle; }
  void SetStyle(TXBookCellBorderPickerStyle AValue);
  // Index 0-7: left, top, bottom, right, inside horizontal, inside
  // vertical, diagonal up, diagonal down. Not owned; assigning wires the
  // button's tag and click.
  TButton* GetButton(int32_t AIndex) const;
  void SetButton(int32_t AIndex, TButton* AButton);
  // Index 0-2: none, outline, inside.
  TButton* GetButtonPreset(int32_t AIndex) const;
  void SetButtonPreset(int32_t AIndex, TButton* AButton);

  TXc12CellBorderStyle GetBorderStyle() const { return FBorderStyle; }
  void SetBorderStyle(TXc12CellBorderStyle AValue) { FBorderStyle = AValue; }
  const TXc12Color& GetBorderColor() const { return FBorderColor; }
  void SetBorderColor(const TXc12Color& AValue) { FBorderColor = AValue; }
  bool IsChanged() const { return FChanged; }
  int32_t LineCount() const { return int32_t(FLines.size()); }

  // A copy of a line; EQELBorderPickerError "Index out of range" outside.
  TQELCellBorderLine GetSides(int32_t AIndex) const;
  TXc12CellBorderStyle GetLineStyle(int32_t AIndex) const;
  // The line's colour as Xc12ColorToRGB(Color, 0).
  uint32_t GetLineColor(int32_t AIndex) const;

  void SetLine(int32_t AIndex);
  void UpdateLine(int32_t AIndex);
  // The first clickable line whose hit area holds the point; -1 for none.
  int32_t FindLine(int32_t AX, int32_t AY) const;

  // Handlers of the side and preset buttons (the sender's tag is the
  // index).
  void ButtonClick(TObject* ASender);
  void ButtonPresetClick(TObject* ASender);

  TNotifyEvent OnSelect;

 protected:
  void Paint() override;
  void MouseDown(TQELLinuxMouseButton AButton, uint16_t AShift, int32_t AX, int32_t AY) override;
  void SetBounds(int32_t ALeft, int32_t ATop, int32_t AWidth, int32_t AHeight) override;
  // A button that goes is forgotten.
  void Notification(TComponent* AComponent, TOperation AOperation) override;

 private:
  void CalcLines();
  void EnableButtons();
  // Detaches a button no slot holds any more.
  void ReleaseButton(TButton* AButton);

  int32_t FMargin1 = 5;
  int32_t FMargin2 = 10;
  TXBookCellBorderPickerStyle FStyle = xcbpsArea;
  std::vector<TQELCellBorderLine> FLines;
  std::array<TButton*, 8> FButtons{};
  std::array<TButton*, 3> FBtnPreset{};
  TXc12CellBorderStyle FBorderStyle = cbsMedium;
  TXc12Color FBorderColor;
  std::u16string FSampleText = u"Text";
  bool FChanged = false;
  bool FReady = false;
};

struct TXBookCellBorderStyle {
  TXc12CellBorderStyle Style = cbsNone;
  TXYRect Click;
};

class TQELCellBorderStylePicker : public TQELLinuxControl {
 public:
  explicit TQELCellBorderStylePicker(TComponent* AOwner = nullptr);
  ~TQELCellBorderStylePicker() override;

  TXc12CellBorderStyle GetLineStyle() const { return FStyles[size_t(FSelected)].Style; }
  void SetLineStyle(TXc12CellBorderStyle AValue);
  int32_t GetSelectedIndex() const { return FSelected; }
  // Values outside 0-13 are ignored.
  void SetSelectedIndex(int32_t AValue);
  const TXc12Color& GetLineColor() const { return FLineColor; }
  void SetLineColor(const TXc12Color& AValue);
  // Cell 0-13 (another index gives cell 0).
  const TXBookCellBorderStyle& GetStyleCell(int32_t AIndex) const
  {
    return FStyles[size_t(AIndex >= 0 && AIndex < 14 ? AIndex : 0)];
  }
  TNotifyEvent OnSelect;

 protected:
  bool WantSpecialKey(uint16_t AKey) override;
  void KeyDown(uint16_t AKey, uint32_t AKeyData) override;
  void MouseDown(TQELLinuxMouseButton AButton, uint16_t AShift, int32_t AX, int32_t AY) override;
  void Paint() override;
  void SetBounds(int32_t ALeft, int32_t ATop, int32_t AWidth, int32_t AHeight) override;

 private:
  void CalcCells();

  std::array<TXBookCellBorderStyle, 14> FStyles{};
  int32_t FSelected = 0;
  TXc12Color FLineColor;
  int32_t FMargin = 5;
  int32_t FLineCellHeight = 16;
};

}  // namespace QELStdComponentsVcl
