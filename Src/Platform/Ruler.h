// A ruler control of the platform layer: a horizontal strip above a page
// view or a vertical strip left of it, showing the page, its margins, the
// paragraph indents, tab stops and the column or row edges of a table, and
// letting the user drag them.
//
// All lengths the ruler holds (page size, margins, indents, tab positions,
// table geometry) are centimetres; pixels come from them through the
// ruler's PixelsPerInch. Inset is the pixel distance from the ruler's left
// (top) edge to the page's left (top) edge. With roScaleRelativeToMargin the
// scale's zero lies on the left (top) margin, and indents, tabs and the table
// are measured from there; without it they are measured from the page edge.
// UnitsDisplay only chooses the scale's labels.
//
// A drag reports three events: OnRulerItemSelect when a marker is grabbed
// (or a tab is made by a click on the horizontal scale: its TDragInfo has
// Added set), OnRulerItemMove while it moves and OnRulerItemRelease when the
// button goes up. The ruler has already changed its own values when an event
// runs, so a handler reads the new ones. A tab dragged more than
// kTabRemoveDistance pixels off the ruler vertically is removed on release.
//
// Every input is clamped: lengths to 0..kMaxLength centimetres (widths and
// heights of table cells and rows to at least kMinCell), counts of tabs,
// cells and rows to kMaxItems, so nothing a host or a user does makes the
// ruler allocate without bound or compute with infinities.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "Platform/Linux/Control_Linux.h"
#include "Platform/Types.h"

enum TRulerType : uint8_t { rtHorizontal, rtVertical };
enum TRulerUnits : uint8_t { ruInches, ruCentimeters, ruMillimeters, ruPicas, ruPixels, ruPoints };

// Options of a ruler (bit set).
enum TRulerOption : uint8_t {
  roScaleRelativeToMargin = 0,  // the scale's zero on the left/top margin
  roItemsShowLastPos = 1,       // a drag leaves a faint mark at the marker's start
  roUseDefaultSettings = 2,     // kept for hosts that set it; no effect
};
using TRulerOptions = uint32_t;
inline constexpr TRulerOptions RulerOption(TRulerOption AOption) { return TRulerOptions(1) << AOption; }

enum TTabAlign : uint8_t { taLeftAlign, taCenterAlign, taRightAlign, taDecimalAlign, taWordBarAlign };

// What a drag grabbed.
enum TDragItem : uint8_t { diNone, diBorder, diColumn, diIndent, diMargin, diMarginGrip, diRow, diTab };

// Indexes of the four indent markers (TDragInfo.Index with diIndent).
inline constexpr int32_t kIndentFirst = 0;  // first-line marker (FirstIndent)
inline constexpr int32_t kIndentLeft = 1;   // hanging marker (LeftIndent; FirstIndent stays)
inline constexpr int32_t kIndentBoth = 2;   // the box under the hanging marker (both move)
inline constexpr int32_t kIndentRight = 3;  // right indent marker
// Indexes of the margin grips (diMarginGrip, diMargin): the left or top
// one and the right or bottom one.
inline constexpr int32_t kMarginLeading = 0;
inline constexpr int32_t kMarginTrailing = 1;

struct TDragInfo {
  TDragItem Item = diNone;
  int32_t Index = -1;
  bool Added = false;
};

class TRuler;

class TTab {
 public:
  double Position = 0;  // centimetres
  TTabAlign Align = taLeftAlign;
  TObject* TagObject = nullptr;  // for the host; not owned
};

// The ruler's tab stops, in the order the host added them (a tab made by a
// click is inserted before the first tab to its right).
class TTabs {
 public:
  int32_t Count() const { return int32_t(FItems.size()); }
  // EListError (QELException) outside 0..Count-1.
  TTab& Items(int32_t AIndex);
  const TTab& Items(int32_t AIndex) const;
  // Appends a tab (clamped position); nil once kMaxItems tabs exist.
  TTab* Add(double APosition, TTabAlign AAlign = taLeftAlign);
  TTab* Insert(int32_t AIndex, double APosition, TTabAlign AAlign = taLeftAlign);
  void Delete(int32_t AIndex);
  void Clear();

 private:
  std::vector<TTab> FItems;
};

struct TRulerCell {
  double CellWidth = 0;  // centimetres
};
struct TRulerRow {
  double RowHeight = 0;  // centimetres
};

// The table part of a ruler. Cells belong to a horizontal ruler, rows to a
// vertical one; both kinds are kept by either.
class TRulerTableEditor {
 public:
  bool Active = false;
  double TableLeft = 0, TableWidth = 0;  // centimetres from the scale's zero
  double TableTop = 0, TableHeight = 0;
  double CellPading = 0;  // cell inset, centimetres
  int32_t CellIndex = 0;
  int32_t DragCursor = -14;

  int32_t CellCount() const { return int32_t(FCells.size()); }
  int32_t RowCount() const { return int32_t(FRows.size()); }
  // QELException outside the list.
  TRulerCell& Cells(int32_t AIndex);
  TRulerRow& Rows(int32_t AIndex);
  // Nil once kMaxItems exist.
  TRulerCell* AddCell(double AWidth);
  TRulerRow* AddRow(double AHeight);
  void ClearCells() { FCells.clear(); }
  void ClearRows() { FRows.clear(); }

 private:
  std::vector<TRulerCell> FCells;
  std::vector<TRulerRow> FRows;
};

struct TRulerMarginSettings {
  int32_t DragCursor = -9;  // platform cursor number shown over a margin grip
};

// AX is the marker's pixel position along the ruler (x of a horizontal
// ruler, y of a vertical one).
using TRulerItemSelectEvent = std::function<void(TRuler* Sender, const TDragInfo& ADragInfo, int32_t AX)>;
// AFinal is false while the button is down.
using TRulerItemMoveEvent = std::function<void(TRuler* Sender, const TDragInfo& ADragInfo, int32_t AX, bool AFinal)>;
using TRulerItemReleaseEvent = std::function<void(TRuler* Sender, const TDragInfo& ADragInfo)>;

class TRuler : public TQELLinuxControl {
 public:
  static constexpr double kMaxLength = 10000.0;    // centimetres
  static constexpr double kMinCell = 0.1;          // centimetres
  static constexpr int32_t kMaxItems = 1000;       // tabs, cells, rows
  static constexpr int32_t kTabRemoveDistance = 12;  // pixels off the ruler
  static constexpr int32_t kGrabDistance = 4;        // pixels around a marker

  // Horizontal, 25 pixels high (a vertical ruler: 25 wide), centimetres,
  // an A4 page with 2.5 cm margins, 96 pixels per inch.
  TRuler();
  ~TRuler() override;

  // ---- Appearance
  bool GetFlat() const { return FFlat; }
  void SetFlat(bool AValue);
  TRulerType GetRulerType() const { return FRulerType; }
  // Swaps the ruler's width and height when the type changes.
  void SetRulerType(TRulerType AValue);
  TRulerUnits GetUnitsDisplay() const { return FUnits; }
  void SetUnitsDisplay(TRulerUnits AValue);
  TRulerOptions GetRulerOptions() const { return FOptions; }
  void SetRulerOptions(TRulerOptions AValue);
  bool HasOption(TRulerOption AOption) const { return (FOptions & RulerOption(AOption)) != 0; }
  // 1..4800; others ignored.
  int32_t GetPixelsPerInch() const { return FPPI; }
  void SetPixelsPerInch(int32_t AValue);
  // The ruler's thickness (height of a horizontal one, width of a
  // vertical one).
  int32_t Thickness() const { return FRulerType == rtHorizontal ? GetHeight() : GetWidth(); }

  // ---- Page (centimetres) and the page's pixel offset
  double GetPageWidth() const { return FPageWidth; }
  double GetPageHeight() const { return FPageHeight; }
  double GetLeftMargin() const { return FLeftMargin; }
  double GetRightMargin() const { return FRightMargin; }
  double GetTopMargin() const { return FTopMargin; }
  double GetBottomMargin() const { return FBottomMargin; }
  int32_t GetInset() const { return FInset; }
  void SetPageWidth(double AValue);
  void SetPageHeight(double AValue);
  void SetLeftMargin(double AValue);
  void SetRightMargin(double AValue);
  void SetTopMargin(double AValue);
  void SetBottomMargin(double AValue);
  void SetInset(int32_t AValue);

  // ---- Indents (centimetres; LeftIndent relative to FirstIndent, both
  // from the scale's zero; RightIndent from the right margin)
  double GetFirstIndent() const { return FFirstIndent; }
  double GetLeftIndent() const { return FLeftIndent; }
  double GetRightIndent() const { return FRightIndent; }
  void SetFirstIndent(double AValue);
  void SetLeftIndent(double AValue);
  void SetRightIndent(double AValue);

  TTabs& GetTabs() { return FTabs; }
  // The alignment of a tab made by a click.
  TTabAlign GetNewTabAlign() const { return FNewTabAlign; }
  void SetNewTabAlign(TTabAlign AValue) { FNewTabAlign = AValue; }
  TRulerTableEditor& GetTableEditor() { return FTableEditor; }
  TRulerMarginSettings& GetMarginSettings() { return FMarginSettings; }

  // ---- Events
  TRulerItemSelectEvent OnRulerItemSelect;
  TRulerItemMoveEvent OnRulerItemMove;
  TRulerItemReleaseEvent OnRulerItemRelease;

  // ---- Geometry (pixels along the ruler, from its left/top edge)
  // The pixel of a length in centimetres from the page edge / from the
  // scale's zero.
  int32_t PageToPixel(double ACm) const;
  int32_t ScaleToPixel(double ACm) const;
  // The length from the scale's zero at a pixel (unrounded).
  double PixelToScale(int32_t APixel) const;
  // The scale's zero in centimetres from the page edge.
  double ScaleOrigin() const;
  // Pixel positions of the markers the ruler shows now.
  int32_t MarginPixel(int32_t AIndex) const;
  int32_t IndentPixel(int32_t AIndex) const;
  int32_t TabPixel(int32_t AIndex) const;
  // The right (bottom) edge of cell (row) AIndex.
  int32_t TableEdgePixel(int32_t AIndex) const;
  // What a mouse-down at (AX, AY) would grab (diNone: nothing).
  TDragInfo HitTest(int32_t AX, int32_t AY) const;
  // The cursor the ruler shows over (AX, AY) (platform cursor number).
  int32_t CursorAt(int32_t AX, int32_t AY) const;
  // A drag in progress.
  bool Dragging() const { return FDrag.Item != diNone; }
  const TDragInfo& GetDragInfo() const { return FDrag; }


 protected:
  void MouseDown(TQELLinuxMouseButton AButton, uint16_t AShift, int32_t AX, int32_t AY) override;
  void MouseMove(uint16_t AShift, int32_t AX, int32_t AY) override;
  void MouseUp(TQELLinuxMouseButton AButton, uint16_t AShift, int32_t AX, int32_t AY) override;
  void Paint() override;

 private:
  // Along / across the ruler.
  int32_t Along(int32_t AX, int32_t AY) const { return FRulerType == rtHorizontal ? AX : AY; }
  int32_t Across(int32_t AX, int32_t AY) const { return FRulerType == rtHorizontal ? AY : AX; }
  double PixelsToCm(int64_t APixels) const;
  // The marker's start value(s) and pixel for a drag of FDrag.
  void BeginDrag(int32_t AAlong);
  void DragTo(int32_t AAlong, int32_t AAcross);
  // Band limits across the ruler: first-line marker above B1, margin grip
  // from B1 to B2, hanging marker from B2 to B3, the box from B3.
  int32_t Band1() const { return Thickness() * 2 / 5; }
  int32_t Band2() const { return Thickness() * 11 / 20; }
  int32_t Band3() const { return Thickness() * 4 / 5; }
  double PageLength() const { return FRulerType == rtHorizontal ? FPageWidth : FPageHeight; }
  double LeadingMargin() const { return FRulerType == rtHorizontal ? FLeftMargin : FTopMargin; }
  double TrailingMargin() const { return FRulerType == rtHorizontal ? FRightMargin : FBottomMargin; }
  // Sum of the first ACount cell widths (row heights of a vertical ruler).
  double TableSpan(int32_t ACount) const;
  void PaintScale(TQELLinuxDC& ADC);
  void PaintMarkers(TQELLinuxDC& ADC);

  bool FFlat = false;
  TRulerType FRulerType = rtHorizontal;
  TRulerUnits FUnits = ruCentimeters;
  TRulerOptions FOptions = 0;
  int32_t FPPI = 96;
  double FPageWidth = 21.0, FPageHeight = 29.7;
  double FLeftMargin = 2.5, FRightMargin = 2.5, FTopMargin = 2.5, FBottomMargin = 2.5;
  int32_t FInset = 0;
  double FFirstIndent = 0, FLeftIndent = 0, FRightIndent = 0;
  TTabs FTabs;
  TTabAlign FNewTabAlign = taLeftAlign;
  TRulerTableEditor FTableEditor;
  TRulerMarginSettings FMarginSettings;

  // The drag: what, where it started (pixel along), the value grabbed and
  // whether the tab left the ruler.
  TDragInfo FDrag;
  int32_t FDragStart = 0;    // mouse position along at the mouse-down
  int32_t FDragMarker = 0;   // the marker's pixel at the mouse-down
  double FDragValue = 0;     // the dragged value at the mouse-down
  double FDragValue2 = 0;    // a second one (the other indent)
  bool FDragOff = false;
};
