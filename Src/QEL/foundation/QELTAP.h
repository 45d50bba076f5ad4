// Table formatting: the resolved record TQELTAP, the sparse table set
// TQELTAPX with its floating position, the border groups of tables, rows and
// cells (with the event that keeps neighbouring cells consistent), and the
// conditional parts of a table style.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "Platform/Lists.h"
#include "Platform/Types.h"
#include "QEL/foundation/QELCHP.h"
#include "QEL/foundation/QELPAP.h"
#include "QEL/foundation/QELPropList.h"
#include "QEL/foundation/QELTabsBorders.h"

class TStringList;
class TQELStyles;
class TQELTableStyle;

// Unit of a table or cell width.
enum TQELTAPWidthType : uint8_t { atwtNone = 0, atwtAuto, atwtPercent, atwtPoints };

// The part of a table a conditional format applies to.
enum TQELTableStylePropsType : uint8_t {
  atsptWholeTable = 0,
  atsptFirstRow,
  atsptLastRow,
  atsptFirstCol,
  atsptLastCol,
  atsptBand1Vert,
  atsptBand2Vert,
  atsptBand1Horz,
  atsptBand2Horz,
  atsptNeCell,
  atsptNwCell,
  atsptSeCell,
  atsptSwCell,
};

// The conditional parts of its table style that a table turns on, as
// WordprocessingML's w:tblLook gives them (its hex value's flags): header
// and total rows, first and last columns; bands are on unless turned off.
enum TQELTableLook : uint32_t {
  atlFirstRow = 0x20,
  atlLastRow = 0x40,
  atlFirstCol = 0x80,
  atlLastCol = 0x100,
  atlNoHBand = 0x200,
  atlNoVBand = 0x400,
};
// The flags by the names of their attributes in later files' w:tblLook.
inline constexpr std::array<std::pair<std::u16string_view, uint32_t>, 6> QELTableLookNames{{
    {u"firstRow", atlFirstRow},
    {u"lastRow", atlLastRow},
    {u"firstColumn", atlFirstCol},
    {u"lastColumn", atlLastCol},
    {u"noHBand", atlNoHBand},
    {u"noVBand", atlNoVBand},
}};

// The conditional parts of a table style that reach one cell, in the order
// they apply (each over the ones before): the whole table, the column's
// band, the row's band, the first or last column, the first or last row,
// then a corner. Header and total rows and columns stand outside the bands,
// which alternate from the first row or column after them.
class TQELTableStyleParts {
 public:
  TQELTableStyleParts() = default;
  // ALook: the table's TQELTableLook flags; the cell is column ACol of the
  // ACols cells of row ARow, of the table's ARows rows.
  TQELTableStyleParts(uint32_t ALook, int32_t ARow, int32_t ARows, int32_t ACol, int32_t ACols);
  const TQELTableStylePropsType* begin() const { return FItems.data(); }
  const TQELTableStylePropsType* end() const { return FItems.data() + FCount; }

 private:
  void Add(TQELTableStylePropsType APart) { FItems[size_t(FCount++)] = APart; }
  std::array<TQELTableStylePropsType, 6> FItems{};
  int32_t FCount = 0;
};

// The resolved table record: the style sheet's master and the fallback of
// cell margins.
class TQELTAP : public TObject {
 public:
  TQELTableStyle* FStyle = nullptr;  // not owned
  double FCellMargLeft = 5.6;
  double FCellMargTop = 0;
  double FCellMargRight = 5.6;
  double FCellMargBottom = 0;
  TQELPapTextAlign FAlignment = zoptaLeft;
  double FIndent = 0;
  double FWidth = 0;
  TQELTAPWidthType FWidthType = atwtNone;
  std::u16string FCaption;

  TQELTAP();
  TQELTAP(const TQELTAP&) = delete;
  TQELTAP& operator=(const TQELTAP&) = delete;

  // The default cell margins (5.6, 0, 5.6, 0); the other fields are kept.
  void Clear();
  // Copies margins, alignment, indent, width and width type; a table style
  // reference is re-bound to the style of AStyles with the same id (nil when
  // AStyles has none or is nil). The caption is not copied.
  void Assign(const TQELTAP* ATAP, TQELStyles* AStyles);
};

// Floating position of a table, in the values and units the DOCX reader
// stores and the writer reads back.
class TTAPXFloating : public TObject {
 public:
  int32_t FLeftFromText = 0;
  int32_t FRightFromText = 0;
  int32_t FTopFromText = 0;
  int32_t FBottomFromText = 0;
  int32_t FVertAnchor = 0;
  int32_t FHorzAnchor = 0;
  int32_t FTblpXSpec = 0;
  int32_t FTblpX = 0;
  int32_t FTblpYSpec = 0;
  int32_t FTblpY = 0;
};

class TQELTableCellProps;

// The sparse table set. Alignment, width type, indent and width answer
// fixed defaults when not set (left, auto, 0, 0); cell margins and borders
// fall back to the table style's own table set, then (margins) the record.
class TQELTAPX : public TQELPropList {
 public:
  TQELTAP* FTAP = nullptr;                 // the resolved record (not owned)
  std::unique_ptr<TTAPXFloating> FFloating;  // nil for a table that is not floating
  std::u16string FCaption;

  explicit TQELTAPX(TQELTAP* ATAP);
  ~TQELTAPX() override;

  bool IsBoolean(int32_t AId) const override;
  bool IsString(int32_t AId) const override;
  bool IsInteger(int32_t AId) const override;
  bool IsFloat(int32_t AId) const override;
  bool IsStyle(int32_t AId) const override;
  bool IsOwnedObject(int32_t AId) const override;
  // Lists nothing.
  void GetDebugList(TStringList* AList, const std::u16string& AIndent) const override;
  // The list's Clear, then the floating record is freed.
  void Clear() override;
  TTAPXFloating* CreateFloating();

  TQELPapTextAlign GetAlignment() const;
  void SetAlignment(TQELPapTextAlign AValue);
  TQELTAPWidthType GetWidthType() const;
  void SetWidthType(TQELTAPWidthType AValue);
  double GetIndent() const;
  void SetIndent(double AValue);
  double GetWidth() const;
  void SetWidth(double AValue);
  TQELTableStyle* GetStyle() const;
  // nil removes the item; otherwise stores it and marks the style used.
  void SetStyle(TQELTableStyle* AValue);
  // The TQELTableLook flags (0 when not set: no header rows or columns,
  // both bands).
  uint32_t GetLook() const;
  void SetLook(uint32_t AValue);

  double GetCellMargLeft() const;
  double GetCellMargTop() const;
  double GetCellMargRight() const;
  double GetCellMargBottom() const;
  void SetCellMargLeft(double AValue);
  void SetCellMargTop(double AValue);
  void SetCellMargRight(double AValue);
  void SetCellMargBottom(double AValue);
  // Stores 0 for the four margins.
  void ZeroMargs();

  TQELDocPropBorder* GetBorderLeft() const;
  TQELDocPropBorder* GetBorderTop() const;
  TQELDocPropBorder* GetBorderRight() const;
  TQELDocPropBorder* GetBorderBottom() const;
  TQELDocPropBorder* GetBorderInsideVert() const;
  TQELDocPropBorder* GetBorderInsideHoriz() const;
  // This set's own border of the side, created zeroed (stbNil) when missing.
  TQELDocPropBorder* AddBorderLeft();
  TQELDocPropBorder* AddBorderTop();
  TQELDocPropBorder* AddBorderRight();
  TQELDocPropBorder* AddBorderBottom();
  TQELDocPropBorder* AddBorderInsideVert();
  TQELDocPropBorder* AddBorderInsideHoriz();
  void AddBorders();
  // Left, top, right and bottom: width 0.5, colour 0, single, space 0.
  void SetDefaultBorders();
  bool HasBorders() const;
  // Copies each of the four sides ABorders holds into this set's own border.
  void Assign(const TQELDocPropBorders* ABorders);
  using TQELPropList::Assign;
  // Points ABorders' four fields at the borders the getters answer.
  void CopyTo(TQELDocPropBorders* ABorders) const;
  // AddBorders, then the chosen sides get style stbNone; an inside side
  // answered by the table style is changed in the style; one neither has is
  // skipped.
  void RemoveBorders(bool ALeft, bool ATop, bool ARight, bool ABottom, bool AInsideHoriz,
                     bool AInsideVert);

  // The cell's own margin when set, else the table's.
  double CalcCellMargLeft(const TQELTableCellProps* AProps) const;
  double CalcCellMargRight(const TQELTableCellProps* AProps) const;

 private:
  const TQELTAPX* StyleTAPX() const;
  double CellMarg(int32_t AId, double ARecordValue) const;
  TQELDocPropBorder* GetBorder(int32_t AId) const;
  TQELDocPropBorder* AddBorder(int32_t AId);
};

// (ABorder, ALeft, ATop, ARight, ABottom): which side got new values.
using TQELBorderSideEvent =
    std::function<void(TQELDocPropBorder* ABorder, bool ALeft, bool ATop, bool ARight, bool ABottom)>;

// The borders of a table, row or cell.
class TQELTableBorderProps : public TObject {
 public:
  // The four side borders; they belong to this object.
  std::unique_ptr<TQELDocPropBorders> FBorders;
  std::unique_ptr<TQELDocPropBorder> FBorderInsideH;
  std::unique_ptr<TQELDocPropBorder> FBorderInsideV;
  TQELBorderSideEvent FBorderChanged;

  TQELTableBorderProps();
  TQELTableBorderProps(const TQELTableBorderProps&) = delete;
  TQELTableBorderProps& operator=(const TQELTableBorderProps&) = delete;
  ~TQELTableBorderProps() override;

  // The side's border, created zeroed when missing.
  TQELDocPropBorder* AddBorderLeft();
  TQELDocPropBorder* AddBorderTop();
  TQELDocPropBorder* AddBorderRight();
  TQELDocPropBorder* AddBorderBottom();
  TQELDocPropBorder* AddBorderInsideH();
  TQELDocPropBorder* AddBorderInsideV();
  // Add the side, set its values, then raise FBorderChanged for that side.
  TQELDocPropBorder* AddBorderLeft(double AWidth, uint32_t AColor, TST_Border AStyle, double ASpace);
  TQELDocPropBorder* AddBorderTop(double AWidth, uint32_t AColor, TST_Border AStyle, double ASpace);
  TQELDocPropBorder* AddBorderRight(double AWidth, uint32_t AColor, TST_Border AStyle, double ASpace);
  TQELDocPropBorder* AddBorderBottom(double AWidth, uint32_t AColor, TST_Border AStyle, double ASpace);
  // Left, top, right, bottom (four events).
  void AddBorders(double AWidth, uint32_t AColor, TST_Border AStyle, double ASpace);
  // Copies the borders AProps has (no events).
  void Assign(const TQELTableBorderProps* AProps);
  // Frees the six borders.
  void Clear();
};

class TQELTableRowProps : public TQELTableBorderProps {};

class TQELTableCellProps : public TQELTableBorderProps {
 public:
  std::unique_ptr<TQELDocPropBorder> FBorderTl2br;
  std::unique_ptr<TQELDocPropBorder> FBorderTr2bl;
  uint32_t FFillColor = 0xFF000000;
  double FMargLeft = 0;
  double FMargTop = 0;
  double FMargRight = 0;
  double FMargBottom = 0;
  bool FMargLeftSet = false;
  bool FMargTopSet = false;
  bool FMargRightSet = false;
  bool FMargBottomSet = false;
  double FWidth = 100.0;
  TQELTAPWidthType FWidthType = atwtNone;

  TQELTableCellProps() = default;
  ~TQELTableCellProps() override;

  TQELDocPropBorder* AddBorderTl2br();
  TQELDocPropBorder* AddBorderTr2bl();
  using TQELTableBorderProps::Assign;
  // Borders (diagonals too), width, width type, fill and the four margin
  // values; the margin flags are not copied.
  void Assign(const TQELTableCellProps* AProps);
  // Any of the four side borders.
  bool HasBorders() const;
  bool HasMargs() const;
  void SetMargLeft(double AValue);
  void SetMargTop(double AValue);
  void SetMargRight(double AValue);
  void SetMargBottom(double AValue);
  uint32_t GetFillTColor() const;
  void SetFillTColor(uint32_t AValue);
};

// One conditional part of a table style.
class TQELTableStyleProp : public TObject {
 public:
  TQELTableStylePropsType FType = atsptWholeTable;
  std::unique_ptr<TQELPAPX> FPAPX;
  std::unique_ptr<TQELCHPX> FCHPX;
  std::unique_ptr<TQELTAPX> FTAPX;
  double FRowHeight = 0;
  std::unique_ptr<TQELTableCellProps> FCellProps;

  TQELTableStyleProp() = default;
  ~TQELTableStyleProp() override;

  TQELPAPX* AddPAPX(TQELPAP* AMasterPAP);
  TQELCHPX* AddCHPX(TQELCHP* AMasterCHP);
  TQELTAPX* AddTAPX(TQELTAP* AMasterTAP);
  TQELTableCellProps* AddCellProps();
  // A copy of AProp whose sets are created over the given master records
  // and whose style references are re-bound to AStyles.
  void Assign(const TQELTableStyleProp* AProp, TQELStyles* AStyles, TQELPAP* AMasterPAP,
              TQELCHP* AMasterCHP, TQELTAP* AMasterTAP);
};

class TQELTableStyleProps : public TObjectList<TQELTableStyleProp> {
 public:
  // A new part appended.
  TQELTableStyleProp* Add();
  using TObjectList<TQELTableStyleProp>::Add;
};
