// Colour values of the editor's user interface and the colour pickers.
//
// TXc12Color is the colour a user picks: automatic, an entry of the
// 66-colour index palette, a plain RGB value or a theme colour with a tint
// (towards white) or shade (towards black). Xc12ColorToRGB turns it into a
// displayable 0x00RRGGBB value (theme tints by integer HSL arithmetic, so
// every tint gives the same bytes everywhere).
//
// The swatch grids (TColorSwatches) and their sets (TSwatchContainer: the
// theme set, full or compact, the ten standard colours, the 56 colours of
// the classic palette) are plain objects that paint on a canvas their
// control hands in. TQELColorPicker shows one set as a control of the
// set's size; TQELMultiColorPicker is a panel with "Automatic", the
// compact theme set and the standard colours.
//
// The unit's names live in the namespace QELColorPickerVcl: the scheme
// colour enumeration here orders its values as the pickers show them (dark
// 1 first), unlike the drawing layer's enumeration of the same name.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "Platform/Linux/Control_Linux.h"
#include "QEL/editorui/QELPickerCanvas.h"

namespace QELColorPickerVcl {

using QELPickerCanvas::TQELPickerCanvas;

enum TXc12ColorType : uint8_t { exctAuto, exctIndexed, exctRgb, exctTheme, exctUnassigned };

// 0-64; a stored value may lie beyond (it then names no palette entry).
enum TXc12IndexColor : uint8_t {
  xc0, xc1, xc2, xc3, xc4, xc5, xc6, xc7,
  xcBlack, xcWhite, xcRed, xcBrightGreen, xcBlue, xcYellow, xcPink, xcTurquoise,
  xcDarkRed, xcGreen, xcDarkBlue, xcBrownGreen, xcViolet, xcBlueGreen, xcGray25, xcGray50,
  xc24, xc25, xc26, xc27, xc28, xc29, xc30, xc31,
  xc32, xc33, xc34, xc35, xc36, xc37, xc38, xc39,
  xcSky, xcPaleTurquois, xcPaleGreen, xcLightYellow, xcPaleSky, xcRose, xcLilac, xcLightBrown,
  xcDarkSky, xcDarkTurquois, xcGrass, xcGold, xcLightOrange, xcOrange, xcDarkBlueGray, xcGray40,
  xcDarkGreenGray, xcEmerald, xcDarkGreen, xcOlive, xcBrown, xcCherry, xcIndigo, xcGray80,
  xcAutomatic
};

enum TXc12ClrSchemeColor : uint8_t {
  cscDk1, cscLt1, cscLt2, cscDk2,
  cscAccent1, cscAccent2, cscAccent3, cscAccent4, cscAccent5, cscAccent6,
  cscHLink, cscFolHLink
};

enum TExcelColorPickerMode : uint8_t {
  ecpmNone,
  ecpmExcel2007ThemeCompact,
  ecpmExcel2007Theme,
  ecpmExcel2007Standard,
  ecpmExcel97
};

// A colour value. Auto, Indexed, OrigRGB and Theme share one slot: setting
// one overwrites the others; ColorType says which one is meant.
struct TXc12Color {
  uint32_t ARGB = 0;  // cached display colour, 0x00RRGGBB
  double Tint = 0;    // -1..1; > 0 towards white, < 0 towards black
  TXc12ColorType ColorType = exctAuto;

  bool Auto() const { return FSlot != 0; }
  void SetAuto(bool AValue) { FSlot = AValue ? 1 : 0; }
  TXc12IndexColor Indexed() const { return TXc12IndexColor(uint8_t(FSlot)); }
  void SetIndexed(TXc12IndexColor AValue) { FSlot = uint8_t(AValue); }
  uint32_t OrigRGB() const { return FSlot; }
  void SetOrigRGB(uint32_t AValue) { FSlot = AValue; }
  TXc12ClrSchemeColor Theme() const { return TXc12ClrSchemeColor(uint8_t(FSlot)); }
  void SetTheme(TXc12ClrSchemeColor AValue) { FSlot = uint8_t(AValue); }

 private:
  uint32_t FSlot = 0;
};

// ---- Tables --------------------------------------------------------------------------

// The default index palette, 0x00RRGGBB (entries 64 and 65: 0x0F000000).
extern const std::array<uint32_t, 66> TXc12DefaultIndexColorPaletteRGB;
// The same in canvas order, 0x00BBGGRR.
extern const std::array<uint32_t, 66> TXc12DefaultIndexColorPalette;
// The default scheme, 0x00RRGGBB, by TXc12ClrSchemeColor.
extern const std::array<uint32_t, 12> Xc12DefColorSchemeValsRGB;
// The ten standard colours, 0x00RRGGBB.
extern const std::array<uint32_t, 10> Xc12StandardColorsRGB;
// The scheme colour of each of the ten theme columns.
extern const std::array<TXc12ClrSchemeColor, 10> Xc12ThemeColumnOrder;
// The tint of each theme swatch below the top row, [column][row].
extern const std::array<std::array<double, 5>, 10> Xc12ThemeTints;

// Run-time tables, filled before any picker exists and never changed.
extern const std::array<uint32_t, 12>& Xc12ColorSchemeVals;
// Entries 0-8 are 0; 9-65 the default palette in canvas order.
extern const std::array<uint32_t, 66>& Xc12IndexColorPalette;
// Entries 0-8 are 0; 9-65 the default palette, 0x00RRGGBB.
extern const std::array<uint32_t, 66>& Xc12IndexColorPaletteRGB;

// ---- Conversions -----------------------------------------------------------------------

// The display colour: ADefault for automatic colours and for an index past
// 65 (or a scheme colour past the table); the run-time palette entry (canvas
// order) for an index; OrigRGB without its top byte for RGB; the scheme
// value, tinted when Tint is not 0, for a theme colour; 0 when unassigned.
uint32_t Xc12ColorToRGB(const TXc12Color& AColor, uint32_t ADefault);
uint32_t Xc12ColorToRGB(const TXc12Color* AColor, uint32_t ADefault);
// ColorType exctRgb with OrigRGB = ARGB = ARGB, Tint 0.
TXc12Color RGBColorToXc12(uint32_t ARGB);
// The automatic colour: exctAuto, Auto true, ARGB 0.
TXc12Color Xc12AutomaticColor();
// Equal type and, by type: automatic always; same index; same 32-bit RGB;
// same scheme colour with tints within 0.0001; unassigned never.
bool Xc12ColorsEqual(const TXc12Color& A, const TXc12Color& B);

// ---- Swatch grids ------------------------------------------------------------------------

class TColorSwatch {
 public:
  int32_t Col = 0;
  int32_t Row = 0;
  TXc12Color Color;
  int32_t X = 0;  // top-left pixel of the square
  int32_t Y = 0;
};

class TColorSwatches {
 public:
  TColorSwatches(int32_t ACols, int32_t ARows);
  virtual ~TColorSwatches();
  TColorSwatches(const TColorSwatches&) = delete;
  TColorSwatches& operator=(const TColorSwatches&) = delete;

  // Lays the cells out again (all colours back to grey 808080).
  virtual void InitSwatches();

  void Paint(TQELPickerCanvas& ACanvas);
  void MouseMove(TQELPickerCanvas& ACanvas, int32_t AX, int32_t AY);
  void MouseUp(TQELPickerCanvas& ACanvas, int32_t AX, int32_t AY);
  void ClearMouse(TQELPickerCanvas& ACanvas);
  void ClearSelected(TQELPickerCanvas& ACanvas);
  // Forgets the selection without painting.
  void ForgetSelected();
  // Inside FX1, FY1 - FX2, FY2, bounds included.
  bool ClientHit(int32_t AX, int32_t AY) const;
  bool SetSelected(TQELPickerCanvas& ACanvas, const TXc12Color& AColor);
  // The cell of a column and row; nil outside the grid.
  TColorSwatch* GetSwatches(int32_t ACol, int32_t ARow) const;

  int32_t GetCols() const { return FCols; }
  int32_t GetRows() const { return FRows; }
  int32_t GetX1() const { return FX1; }
  int32_t GetY1() const { return FY1; }
  int32_t GetX2() const { return FX2; }
  int32_t GetY2() const { return FY2; }
  int32_t GetSwatchSize() const { return FSwatchSize; }
  int32_t GetSwatchXSpacing() const { return FSwatchXSpacing; }
  int32_t GetSwatchYSpacing() const { return FSwatchYSpacing; }
  // Each stores the value and lays the cells out again. Sizes are kept
  // within 0..4096 (cells) and 0..100000 (pixels).
  void SetCols(int32_t AValue);
  void SetRows(int32_t AValue);
  void SetX1(int32_t AValue);
  void SetY1(int32_t AValue);
  void SetSwatchSize(int32_t AValue);
  void SetSwatchXSpacing(int32_t AValue);
  void SetSwatchYSpacing(int32_t AValue);

  TColorSwatch* GetCurrSwatch() const { return FCurrSwatch; }
  TColorSwatch* GetSelectedSwatch() const { return FSelectedSwatch; }
  TColorSwatch* GetTempSwatch() const { return FTempSwatch; }

 protected:
  // The first cell whose square, widened by half the gaps, holds the
  // point (rows in order, columns within a row) becomes FTempSwatch.
  bool HitTest(int32_t AX, int32_t AY);
  void PaintSwatch(TQELPickerCanvas& ACanvas, const TColorSwatch& ASwatch);
  void PaintHotSwatch(TQELPickerCanvas& ACanvas, const TColorSwatch& ASwatch);

  int32_t FX1 = 0, FY1 = 0, FX2 = 0, FY2 = 0;
  int32_t FHorizMarg = 2, FVertMarg = 2;
  int32_t FCols = 0, FRows = 0;
  int32_t FSwatchSize = 14;
  int32_t FSwatchXSpacing = 4, FSwatchYSpacing = 4;
  // [column][row]
  std::vector<std::vector<std::unique_ptr<TColorSwatch>>> FSwatches;
  TColorSwatch* FCurrSwatch = nullptr;
  TColorSwatch* FSelectedSwatch = nullptr;
  TColorSwatch* FTempSwatch = nullptr;
};

class TSwatchContainer {
 public:
  TSwatchContainer();
  virtual ~TSwatchContainer();
  TSwatchContainer(const TSwatchContainer&) = delete;
  TSwatchContainer& operator=(const TSwatchContainer&) = delete;

  // The colours (subclasses) and then the bounding box of the grids.
  virtual void Initiate();

  void Paint(TQELPickerCanvas& ACanvas);
  void MouseMove(TQELPickerCanvas& ACanvas, int32_t AX, int32_t AY);
  void MouseUp(TQELPickerCanvas& ACanvas, int32_t AX, int32_t AY);
  void ClearMouse(TQELPickerCanvas& ACanvas);
  void ClearSelected(TQELPickerCanvas& ACanvas);
  void _ClearSelected();
  bool ClientHit(int32_t AX, int32_t AY) const;
  bool SetSelected(TQELPickerCanvas& ACanvas, const TXc12Color& AColor);
  // Some grid's last hit test found a cell.
  bool SwatchHit() const;

  int32_t GetX1() const { return FX1; }
  int32_t GetY1() const { return FY1; }
  int32_t GetX2() const { return FX2; }
  int32_t GetY2() const { return FY2; }
  void SetX1(int32_t AValue) { FX1 = AValue; }
  void SetY1(int32_t AValue) { FY1 = AValue; }
  int32_t GridCount() const { return int32_t(FSwatchList.size()); }
  TColorSwatches* GetGrid(int32_t AIndex) const;
  const TXc12Color& GetSelectedColor() const { return FSelectedColor; }
  void SetSelectedColor(const TXc12Color& AColor) { FSelectedColor = AColor; }

 protected:
  // Lays out every grid; the subclass constructor calls it after adding
  // its grids, then Initiate.
  void InitGrids();

  int32_t FX1 = 0, FY1 = 0, FX2 = 0, FY2 = 0;
  std::vector<std::unique_ptr<TColorSwatches>> FSwatchList;
  TXc12Color FSelectedColor;
};

class TEx2007ThemeSwatches : public TSwatchContainer {
 public:
  explicit TEx2007ThemeSwatches(bool ACompact);
  void Initiate() override;

 private:
  std::array<std::array<double, 5>, 10> FAdjust;
};

class TEx2007StandardSwatches : public TSwatchContainer {
 public:
  TEx2007StandardSwatches();
  void Initiate() override;
};

class TEx97Swatches : public TSwatchContainer {
 public:
  TEx97Swatches();
  void Initiate() override;
};

// ---- Controls ------------------------------------------------------------------------------

// A swatch grid control. OnClick (the control's) runs when a click
// selects a cell, with the picker as sender; the parent picker's OnClick
// instead when this picker was linked by another (see SetLinkedPicker).
class TQELColorPicker : public TQELLinuxControl {
 public:
  explicit TQELColorPicker(TComponent* AOwner = nullptr);
  ~TQELColorPicker() override;

  // Width and height above 0 become the swatch set's extent.
  void SetBounds(int32_t ALeft, int32_t ATop, int32_t AWidth, int32_t AHeight) override;

  TExcelColorPickerMode GetColorMode() const { return FColorMode; }
  void SetColorMode(TExcelColorPickerMode AValue);
  TQELColorPicker* GetLinkedPicker() const { return FLinkedPicker; }
  // Links both ways; this picker becomes the other's parent picker.
  void SetLinkedPicker(TQELColorPicker* AValue);
  TQELColorPicker* GetParentPicker() const { return FParentPicker; }
  const TXc12Color& GetExcelColor() const;
  void SetExcelColor(const TXc12Color& AColor);
  bool FindAndSelect(const TXc12Color& AColor);
  TSwatchContainer* GetColorSwatches() const { return FColorSwatches.get(); }
  uint32_t GetBackgroundColor() const { return FColor; }

  // Where the picker paints (its own canvas).
  TQELPickerCanvas PickerCanvas();
  // The mouse left the control: the hot cell is cleared.
  void MouseLeave() override;

 protected:
  void Paint() override;
  void MouseMove(uint16_t AShift, int32_t AX, int32_t AY) override;
  void MouseUp(TQELLinuxMouseButton AButton, uint16_t AShift, int32_t AX, int32_t AY) override;
  // A click elsewhere than on a cell selects nothing and tells nobody.
  void Click() override {}

 private:
  void ClearMouseOfParentPicker();

  uint32_t FColor = 0xFFFFFF;  // background, canvas order
  TExcelColorPickerMode FColorMode = ecpmNone;
  std::unique_ptr<TSwatchContainer> FColorSwatches;
  TQELColorPicker* FLinkedPicker = nullptr;
  TQELColorPicker* FParentPicker = nullptr;
};

// Forwards mouse messages that reach a panel to its picker children: to
// the child under the point, with a mouse-leave to the child the mouse
// left (a form hands them to the child directly).
class TQELPickerMouseRouter {
 public:
  // The child under AX, AY of the owner's client area (nil: none).
  static TQELColorPicker* ChildAt(const std::vector<TQELColorPicker*>& AChildren, int32_t AX, int32_t AY);
  void Move(const std::vector<TQELColorPicker*>& AChildren, uint16_t AShift, int32_t AX, int32_t AY);
  // Returns True when a child took the message.
  bool Down(const std::vector<TQELColorPicker*>& AChildren, TQELLinuxMouseButton AButton, uint16_t AShift,
            int32_t AX, int32_t AY);
  bool Up(const std::vector<TQELColorPicker*>& AChildren, TQELLinuxMouseButton AButton, uint16_t AShift,
          int32_t AX, int32_t AY);
  void Forget(TQELColorPicker* AChild)
  {
    if (FHot == AChild) FHot = nullptr;
  }

 private:
  TQELColorPicker* FHot = nullptr;
};

// Paints the panel of "Automatic", theme and standard colours (shared by
// the multi-picker and the drop-down of the colour combo).
void PaintColorPanel(TQELPickerCanvas& ACanvas, int32_t AWidth, int32_t AStandardTop, bool AAutoSelected);

class TQELMultiColorPicker : public TQELLinuxControl {
 public:
  explicit TQELMultiColorPicker(TComponent* AOwner = nullptr);
  ~TQELMultiColorPicker() override;

  bool GetCompact() const;
  void SetCompact(bool AValue);
  // Selects AColor in the pickers (nothing when neither holds it).
  void SetColor(const TXc12Color& AColor);
  const TXc12Color& GetSelectedColor() const { return FSelColor; }
  TQELColorPicker* GetThemePicker() const { return FCPTheme.get(); }
  TQELColorPicker* GetStandardPicker() const { return FCPStandard.get(); }
  int32_t GetTitleHeight() const { return FTitleHeight; }

  TNotifyEvent OnSelect;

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

}  // namespace QELColorPickerVcl
