// Owned values of the property sets that describe lines and stops: border
// lines (of runs, paragraphs, tables and cells), groups of four side borders
// with the stack and list the readers collect them in, the tab stops of a
// paragraph, and paragraph shading with its theme colours.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Platform/Lists.h"
#include "Platform/Types.h"
#include "QEL/foundation/QELPropList.h"
#include "QEL/foundation/QELUtils.h"

class TStringList;

// ---- Border line --------------------------------------------------------------

// A border line. Made by CreateObj or the constructor it is all zero
// (width 0, colour 0, stbNil, space 0).
class TQELDocPropBorder : public TQELDocPropOwnedObj {
 public:
  double FWidth = 0;      // line width, points
  uint32_t FColor = 0;    // 0x00RRGGBB; 0xFF000000 automatic
  TST_Border FStyle = stbNil;
  double _FSpace = 0;     // distance between the line and the text, points

  TQELDocPropBorder() = default;

  std::unique_ptr<TQELDocPropOwnedObj> CreateObj() const override;
  void Assign(const TQELDocPropOwnedObj* ASrc) override;
  void Assign(const TQELDocPropBorder* ABorder);
  // Same class and width, colour, style and space exactly equal.
  bool Equal(const TQELDocPropOwnedObj* AOther) const override;

  // Width 0, colour automatic, stbNone, space 0.
  void Clear();
  // A visible line: the style is above stbNone.
  bool Assigned() const { return FStyle > stbNone; }
  // The room the border takes: width + space.
  double Margin() const { return FWidth + _FSpace; }
  void SetVals(double AWidth, uint32_t AColor, TST_Border AStyle, double ASpace);
  void ColorRGB(uint8_t R, uint8_t G, uint8_t B);
  // The colour in the platform's byte order (red and blue swapped).
  uint32_t GetTColor() const;
  void SetTColor(uint32_t AValue);
  // Five lines: a caption line, width, colour, style name and space.
  void GetDebugList(const std::u16string& ACaption, TStringList* AList,
                    const std::u16string& AIndent) const;
};

// ---- Four side borders --------------------------------------------------------

// Four side borders. A set either holds borders of its own (AOwnsBorders:
// the four are created at once; ADestroyBorders: whatever it holds is freed
// with it) or merely points at borders held elsewhere (neither flag); such a
// pointing set never frees what it points at, not even in Clear or Assign.
class TQELDocPropBorders : public TObject {
 public:
  bool FOwnsBr = false;
  bool FDestroyBr = false;
  TQELDocPropBorder* FLeft = nullptr;
  TQELDocPropBorder* FTop = nullptr;
  TQELDocPropBorder* FRight = nullptr;
  TQELDocPropBorder* FBottom = nullptr;

  TQELDocPropBorders(bool AOwnsBorders, bool ADestroyBorders);
  TQELDocPropBorders(const TQELDocPropBorders&) = delete;
  TQELDocPropBorders& operator=(const TQELDocPropBorders&) = delete;
  ~TQELDocPropBorders() override;

  // The side's border, created (zeroed) when missing.
  TQELDocPropBorder* AddLeft();
  TQELDocPropBorder* AddTop();
  TQELDocPropBorder* AddRight();
  TQELDocPropBorder* AddBottom();
  void AddAll();

  bool Assigned() const;
  bool AllAssigned() const;
  // All four present and top, right and bottom exactly like the left one.
  bool AllEqual() const;
  // Frees the borders the set holds (when it holds its own) and forgets all four.
  void Clear();
  // Clear, then copies of each side ABorders has (a pointing set then holds
  // and frees those copies).
  void Assign(const TQELDocPropBorders* ABorders);
  // Frees and forgets every side whose style is stbNil.
  void DeleteNil();

 private:
  bool Frees() const { return FOwnsBr || FDestroyBr; }
  void Forget(TQELDocPropBorder*& ASide);
};

// A stack of border sets (owns them); readers save and restore borders on it.
class TQELDocPropBordersStack : public TObject {
 public:
  // Pushes a new set holding copies of ABorders' borders.
  void Push(const TQELDocPropBorders* ABorders);
  // Removes the top set and assigns it into ABorders (nothing when empty).
  void Pop(TQELDocPropBorders* ABorders);
  // The top set; nullptr when empty.
  TQELDocPropBorders* Peek() const;
  int32_t Count() const { return int32_t(FItems.size()); }

 private:
  std::vector<std::unique_ptr<TQELDocPropBorders>> FItems;
};

// An owning list of border sets that readers fill side by side.
class TQELDocPropBordersList : public TObjectList<TQELDocPropBorders> {
 public:
  // Appends and answers a new empty set (holding its own borders once added).
  TQELDocPropBorders* Add();
  // Start a new set when the list is empty or the last set already has all
  // four sides; then add the side to the last set and remember it.
  TQELDocPropBorder* AddLeft();
  TQELDocPropBorder* AddTop();
  TQELDocPropBorder* AddRight();
  TQELDocPropBorder* AddBottom();
  // The border added last; when none was, a new set's top side.
  TQELDocPropBorder* GetLastAdded();
  // True also for an empty list.
  bool LastAllAssigned() const;
  // Replaces the list by copies of ABorders' sets.
  void Assign(const TQELDocPropBordersList* ABorders);

 protected:
  // Forgets FLastAdded when the set holding it leaves the list.
  void Notify(TQELDocPropBorders* AItem, TListNotification AAction) override;

 private:
  TQELDocPropBorders* LastForSide();
  TQELDocPropBorder* FLastAdded = nullptr;
};

// ---- Tab stops ----------------------------------------------------------------

enum TQELTabStopAlignment : uint8_t {
  atsaClear = 0,
  atsaLeft,
  atsaCenter,
  atsaRight,
  atsaDecimal,
  atsaNum,
};

enum TQELTabStopLeader : uint8_t {
  atslNone = 0,
  atslDot,
  atslHyphen,
  atslUnderscore,
  atslHeavy,
  atslMiddleDot,
};

class TQELTabStops;

class TQELTabStop : public TObject {
 public:
  TQELTabStops* FParent = nullptr;  // the list it belongs to; may be nil
  double FPosition = 0;             // points from the paragraph's left edge
  TQELTabStopAlignment FAlignment = atsaLeft;
  TQELTabStopLeader FLeader = atslNone;

  explicit TQELTabStop(TQELTabStops* AParent = nullptr) : FParent(AParent) {}
  void Assign(const TQELTabStop* ATab);
  // Positions within 0.1 point, same alignment and leader.
  bool Equal(const TQELTabStop* ATab) const;
};

// The tab stops of a paragraph, normally in ascending position.
//
// Positions within 0.1 point count as the same stop for Find and Equal, but
// such a tolerance is no ordering: Sort orders by the exact position (stable,
// NaN last), so any near-equal stops keep their relative order.
class TQELTabStops : public TQELDocPropOwnedObj {
 public:
  TQELTabStops() = default;
  TQELTabStops(const TQELTabStops&) = delete;
  TQELTabStops& operator=(const TQELTabStops&) = delete;

  std::unique_ptr<TQELDocPropOwnedObj> CreateObj() const override;
  void Assign(const TQELDocPropOwnedObj* ASrc) override;
  // Replaces the stops by copies of ATabStops' stops, sorted.
  void Assign(const TQELTabStops* ATabStops);
  // Always False: two tab-stop lists never count as equal.
  bool Equal(const TQELDocPropOwnedObj* AOther) const override;

  // A new stop, then the list is sorted; answers the stop.
  TQELTabStop* Add(double APosition, TQELTabStopAlignment AAlignment, TQELTabStopLeader ALeader);
  // A copy of ATab appended at the end, not sorted.
  TQELTabStop* Add(const TQELTabStop* ATab);
  // One left-aligned stop without leader per position.
  void Add(const std::vector<double>& ATabs);
  // A new default stop at AIndex (0..Count), not sorted.
  TQELTabStop* Insert(int32_t AIndex);
  void Delete(int32_t AIndex);
  void Clear() { FItems.Clear(); }
  int32_t Count() const { return FItems.Count(); }
  TQELTabStop* GetItems(int32_t AIndex) const { return FItems.GetItems(AIndex); }
  TQELTabStop* Last() const { return FItems.Last(); }
  // The first stop in list order within 0.1 point of APosition; -1 when none.
  int32_t Find(double APosition) const;
  void Sort();

 private:
  bool IsSorted() const;
  TObjectList<TQELTabStop> FItems;
};

// ---- Shading ------------------------------------------------------------------

enum TQELThemeColorType : uint8_t {
  atctDark1 = 0,
  atctLight1,
  atctDark2,
  atctLight2,
  atctAccent1,
  atctAccent2,
  atctAccent3,
  atctAccent4,
  atctAccent5,
  atctAccent6,
  atctHyperlink,
  atctFollowedHyperlink,
  atctNone,
  atctBackground1,
  atctText1,
  atctBackground2,
  atctText2,
  atctNotUsed,
};

struct TQELThemeColor {
  uint32_t Color = 0;
  TQELThemeColorType ThemeColor = atctDark1;
  int32_t Tint = 0;
  int32_t Shade = 0;
};

// Colour, theme slot, tint and shade all equal.
bool ThemeColorEqual(const TQELThemeColor& A, const TQELThemeColor& B);

// The shading of a paragraph; a new one is all zero.
class TQELPAPXShade : public TQELDocPropOwnedObj {
 public:
  int32_t FPattern = 0;   // shading pattern number
  TQELThemeColor FColor;  // pattern colour
  TQELThemeColor FFill;   // fill colour

  std::unique_ptr<TQELDocPropOwnedObj> CreateObj() const override;
  void Assign(const TQELDocPropOwnedObj* ASrc) override;
  bool Equal(const TQELDocPropOwnedObj* AOther) const override;
};
