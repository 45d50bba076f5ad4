// Sparse property lists: the typed, id-sorted value sets behind every run,
// paragraph and table format (TQELCHPX, TQELPAPX, TQELTAPX), the property
// id enumerations with the value kind of every id, and the base class of the
// values a list owns (borders, tab stops, shading, revision data).
//
// A list holds at most one value per item. Whatever it does not hold is "not
// set here" and the concrete kinds answer it from their resolved record.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "Platform/Types.h"

class TStringList;
class TQELStyles;

// ---- Value kinds and ids ------------------------------------------------------

// The kind of value an id holds (ordinals are fixed: the undo engine stores them).
enum TQELPropIdType : uint8_t {
  zocitUnknown = 0,
  zocitBoolean = 1,
  zocitInteger = 2,
  zocitFloat = 3,
  zocitString = 4,
  zocitObject = 5,
  zocitOwnedObject = 6,
};

// Item ids of character sets (TQELCHPX).
enum TQELChpId : int32_t {
  zociNone = 0,
  zociBold,
  zociItalic,
  zociStrikeThrough,
  zociHidden,
  zociShadow,
  zociOutline,
  zociEmboss,
  zociEngrave,
  zociSmallCaps,
  zociAllCaps,
  zociMisspelled,
  zociRTL,
  zociColor,
  zociFillColor,
  zociHighlightColor,
  zociUnderline,
  zociUnderlineColor,
  zociSubSuperscript,
  zociColorHLinkHoover,
  zociColorHLinkVisited,
  zociSize,
  zociStyle,
  zociBorder,
  zociRevision,
  zociFontName,
  zociEastAsia,
  zociAscii,
  zocihAnsi,
};

// Item ids of paragraph sets (TQELPAPX).
enum TQELPapId : int32_t {
  zopiContextualSpacing = 0,
  zopiNoWrap,
  zopiKeepNext,
  zopiAlignment,
  zopiColor,
  zopiOutlineLevel,
  zopiLineSpacingType,
  zopiIndentLeft,
  zopiIndentRight,
  zopiIndentFirstLine,
  zopiIndentHanging,
  zopiLineSpacing,
  zopiSpaceBefore,
  zopiSpaceAfter,
  zopiStyle,
  zopiNumbering,
  zopiBorderLeft,
  zopiBorderTop,
  zopiBorderRight,
  zopiBorderBottom,
  zopiShade,
  zopiTabStops,
  zopiRevision,
  // Kept from the file and written back; the layout does not act on it.
  zopiPageBreakBefore,
};

// Item ids of table sets (TQELTAPX).
enum TQELTapId : int32_t {
  zotiAlignment = 0,
  zotiWidthType,
  zotiIndent,
  zotiWidth,
  zotiCellMargLeft,
  zotiCellMargTop,
  zotiCellMargRight,
  zotiCellMargBottom,
  zotiStyle,
  zotiBorderLeft,
  zotiBorderTop,
  zotiBorderRight,
  zotiBorderBottom,
  zotiBorderInsideVert,
  zotiBorderInsideHoriz,
  // The conditional parts of its table style a table turns on (w:tblLook):
  // the TQELTableLook flags.
  zotiLook,
};

// Kinds of break run (used by the run list).
enum TQELCharRunBreakType : uint8_t {
  acrbtLineBreak = 0,
  acrbtPageBreak,
  acrbtColumn,
  acrbMarker,
  acrbtSeparator,
  acrbtContinuationSeparator,
};
extern const std::array<std::u16string_view, 6> QELCharRunBreakTypeName;

// ---- Owned values -------------------------------------------------------------

// Base of every value a property list owns. A list stores its own copy
// (CreateObj + Assign) and frees it with the item.
class TQELDocPropOwnedObj : public TObject {
 public:
  // A new, empty instance of the receiver's kind.
  virtual std::unique_ptr<TQELDocPropOwnedObj> CreateObj() const = 0;
  // Copies ASrc's content into the receiver (ASrc of another kind: nothing).
  virtual void Assign(const TQELDocPropOwnedObj* ASrc) = 0;
  virtual bool Equal(const TQELDocPropOwnedObj* AOther) const = 0;

  // CreateObj followed by Assign(this).
  std::unique_ptr<TQELDocPropOwnedObj> Copy() const;
};

// ---- Items --------------------------------------------------------------------

// The one value of an item. The empty alternative reads as zero of any kind.
using TQELPropValue = std::variant<std::monostate, bool, int32_t, uint32_t, double, TObject*,
                                   std::unique_ptr<TQELDocPropOwnedObj>, std::u16string>;

// One item of a list. The readers convert between the scalar alternatives the
// way the stored bytes would read: an integer 1 (what Toggle stores) reads as
// True, a boolean reads as 0 or 1, a string item's ValInt is its length; a
// value of an unrelated kind reads as zero / nil / empty.
struct TQELPropItem {
  int32_t Id = 0;
  TQELPropValue Value;

  int32_t ValInt() const;
  uint32_t ValDWord() const;
  bool ValBool() const;
  double ValFloat() const;
  TObject* ValObj() const;
  TQELDocPropOwnedObj* ValOwnedObj() const;
  // The characters of a string item; empty for any other item.
  const std::u16string& ValStr() const;
};
// Pointers handed out by a list stay valid until the list next changes
// (an add, remove, clear or whole-list operation).
using PQELPropItem = TQELPropItem*;

// An ordinal stored in a property read back as an enumeration. Stored
// ordinals come from files: one outside 0..ACount-1 reads as ADefault.
template <typename E>
E PropEnumOf(int32_t AOrd, int32_t ACount, E ADefault)
{
  return (AOrd >= 0 && AOrd < ACount) ? static_cast<E>(AOrd) : ADefault;
}

// A boolean as property texts show it: "True" or "False".
inline std::u16string PropBoolText(bool AValue) { return AValue ? u"True" : u"False"; }

// ---- The list ---------------------------------------------------------------

// A list of typed items kept sorted by ascending Id. Owns every item, string
// and owned value; object items (styles, list levels) are references it does
// not own. The concrete kinds decide the value kind of each id.
class TQELPropList : public TObject {
 public:
  TQELPropList() = default;
  TQELPropList(const TQELPropList&) = delete;
  TQELPropList& operator=(const TQELPropList&) = delete;
  ~TQELPropList() override = default;

  // Kind predicates of the concrete list.
  virtual bool IsBoolean(int32_t AId) const = 0;
  virtual bool IsString(int32_t AId) const = 0;
  virtual bool IsInteger(int32_t AId) const = 0;
  virtual bool IsFloat(int32_t AId) const = 0;
  virtual bool IsStyle(int32_t AId) const = 0;
  virtual bool IsOwnedObject(int32_t AId) const = 0;
  // Called after every whole-list change (Assign, Merge, Inherit, Clear).
  virtual void AfterChanged() {}
  // Replaces the content by a copy of AList (nullptr: nothing). Style
  // references are re-bound by id to AStyles when given: a style AStyles
  // lacks is copied into it (same id, name and kind) and referred to.
  // Raises "Unknown PropList item" for an id of unknown kind.
  virtual void Assign(const TQELPropList* AList, TQELStyles* AStyles);
  // As above, but style references go through AStyles->AddIfNotHas(style,
  // ASrcStyles); other object references (and all of them without AStyles)
  // are not copied.
  virtual void Assign(const TQELPropList* AList, TQELStyles* AStyles, TQELStyles* ASrcStyles);
  // Appends one text line per item.
  virtual void GetDebugList(TStringList* AList, const std::u16string& AIndent) const = 0;
  // Removes the item with AId when present (freeing what it owns).
  virtual void Remove(int32_t AId);
  // Empties the list; AfterChanged runs while the old ids are still there
  // (their strings and owned values already freed).
  virtual void Clear();

  int32_t Count() const { return int32_t(FItems.size()); }

  // Adding: each adds a new item (even when the id is present) at its sorted place.
  void AddEmpty(int32_t AId);
  void AddBoolean(int32_t AId, bool AValue);
  void AddInteger(int32_t AId, int32_t AValue);
  void AddFloat(int32_t AId, double AValue);
  void AddString(int32_t AId, std::u16string_view AValue);
  // Stores a reference; the list does not own AValue.
  void AddObject(int32_t AId, TObject* AValue);
  // Stores a copy of AValue (CreateObj + Assign); the caller keeps AValue.
  void AddOwnedObject(int32_t AId, const TQELDocPropOwnedObj* AValue);

  // Setting by id: replace the value of the item with AId, else add it.
  void SetAsBoolean(int32_t AId, bool AValue);
  void SetAsInteger(int32_t AId, int32_t AValue);
  void SetAsFloat(int32_t AId, double AValue);
  void SetAsString(int32_t AId, std::u16string_view AValue);
  void SetAsObject(int32_t AId, TObject* AValue);
  // Takes ownership of AValue itself (no copy); a previous value is freed.
  void SetAsOwnedObject(int32_t AId, std::unique_ptr<TQELDocPropOwnedObj> AValue);

  // Setting by index (no search; EListError on a bad index). Replacing an
  // owned value frees the old one.
  void SetString(int32_t AIndex, std::u16string_view S);
  void SetFloatVal(int32_t AIndex, double AValue);
  void SetObjectVal(int32_t AIndex, TObject* AValue);
  void SetOwnedObjectVal(int32_t AIndex, std::unique_ptr<TQELDocPropOwnedObj> AValue);

  // Reading by id.
  int32_t Find(int32_t AId) const;
  bool GetAsBoolean(int32_t AId) const;
  int32_t GetAsInteger(int32_t AId) const;
  double GetAsFloat(int32_t AId) const;
  std::u16string GetAsString(int32_t AId) const;
  TObject* GetAsObject(int32_t AId) const;
  TQELDocPropOwnedObj* GetAsOwnedObject(int32_t AId) const;
  PQELPropItem GetAsProp(int32_t AId);
  const TQELPropItem* GetAsProp(int32_t AId) const;
  // True and AValue when the id is present; otherwise False with AValue
  // untouched (the string form empties AValue).
  bool GetValue(int32_t AId, int32_t& AValue) const;
  bool GetValue(int32_t AId, double& AValue) const;
  bool GetValue(int32_t AId, bool& AValue) const;
  bool GetValue(int32_t AId, std::u16string& AValue) const;
  bool GetValue(int32_t AId, uint32_t& AValue) const;
  bool GetValue(int32_t AId, TObject*& AValue) const;

  // Reading by index (EListError on a bad index).
  PQELPropItem GetItems(int32_t AIndex);
  const TQELPropItem* GetItems(int32_t AIndex) const;
  bool BoolValue(int32_t AIndex) const;
  std::u16string GetString(int32_t AIndex) const;
  double GetFloatVal(int32_t AIndex) const;
  TObject* GetObjectVal(int32_t AIndex) const;
  TQELDocPropOwnedObj* GetOwnedObjectVal(int32_t AIndex) const;
  TQELPropIdType GetValueType(int32_t AIndex) const;
  // The kind of AId by the predicates.
  TQELPropIdType IdType(int32_t AId) const;

  // Same ids in the same order with equal values (floats within 1e-5;
  // borders and character-format revisions by their Equal; any other owned
  // value is never equal). Two empty lists are not equal. Raises "Unhandled
  // prop value" for an id of unknown kind.
  bool Equal(const TQELPropList* AList) const;
  // Adds the scalar, string and object items of AList whose ids this list
  // lacks. Owned values are never taken.
  void Inherit(const TQELPropList* AList);
  // Overwrites or adds the scalar, string and object items of AList. Owned
  // values are never taken.
  void Merge(const TQELPropList* AList);
  // Boolean ids only (else raises "Can not toggle this type"): removes the
  // item when present, else stores the integer 1 (read as True).
  void Toggle(int32_t AId);
  // The debug lines joined by ", ".
  std::u16string GetAsText() const;

 protected:
  void CheckIndex(int32_t AIndex) const;
  // Inserts after any items of the same id; returns the new index.
  int32_t InsertItem(int32_t AId, TQELPropValue AValue);
  void SetById(int32_t AId, TQELPropValue AValue);
  void DeleteAt(int32_t AIndex);

  std::vector<TQELPropItem> FItems;
};

// ---- Functions over items -----------------------------------------------------

TQELPropIdType ChpxVarType(int32_t AId);
TQELPropIdType PapxVarType(int32_t AId);
TQELPropIdType TapxVarType(int32_t AId);
// Same kind and equal values (floats exactly); unknown kinds never equal.
bool CmpDocPropChpx(const TQELPropItem* A, const TQELPropItem* B);
// Copies a paragraph item into ADst: id, scalars, references, and borders and
// shade as new copies; tab stops and revision leave ADst's value as it was.
void CopyDocPropPapx(const TQELPropItem* ASrc, TQELPropItem* ADst);

// Colour helpers of the property model: red and blue swapped, and 0x00RRGGBB
// from three bytes.
inline uint32_t QELSwapRB(uint32_t AColor) {
  return (AColor & 0xFF00FF00u) | ((AColor & 0xFFu) << 16) | ((AColor >> 16) & 0xFFu);
}
inline uint32_t QELMakeRGB(uint8_t R, uint8_t G, uint8_t B) {
  return (uint32_t(R) << 16) | (uint32_t(G) << 8) | uint32_t(B);
}
