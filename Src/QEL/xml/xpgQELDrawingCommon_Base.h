// Hand-written part of the DrawingML unit that its generated classes stand
// on: the runtime classes as this unit uses them, the mc:AlternateContent
// handler and the DrawingML reader, the DrawingML identifier table, the
// union types of geometry, and the colour-transform list.
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "QEL/xml/xpgQELCommon.h"

namespace xpgQELDrawingCommon {

// The runtime as this unit uses it (one implementation: the unit's copies of
// the verbatim element store and the list base are the runtime's own). The
// unit's TXPGReader is its own class, below.
using xpgQELCommon::TXpgAssigned;
using xpgQELCommon::TXpgAssigneds;
using xpgQELCommon::xaAttributes;
using xpgQELCommon::xaContent;
using xpgQELCommon::xaElements;
using xpgQELCommon::xaRead;
using xpgQELCommon::TXPGAnyElement;
using xpgQELCommon::TXPGAnyElements;
using xpgQELCommon::TXPGBase;
using xpgQELCommon::TXPGBaseObjectList;
using xpgQELCommon::TXPGDocBase;
using xpgQELCommon::TXPGEnumTable;
using xpgQELCommon::XPGHexNotSet;
using xpgQELCommon::XPGIntNotSet;
using xpgQELCommon::XPGWriteChild;

// ---- Identifier table ---------------------------------------------------------

// The DrawingML identifier table ("stscvAccent1" -> 4 ...), created and
// filled with its 930 identifiers on first use.
TXPGEnumTable& G_XPG_DrawingEnums();
// Ordinal of the identifier (without regard to case); raises QELException
// "Can not find enum \"<AIdentifier>\"" when missing.
int32_t StrToDrawingEnum(std::u16string_view AIdentifier);
// The same under the other name callers use.
inline int32_t DrawingStrToEnum(std::u16string_view AIdentifier) {
  return StrToDrawingEnum(AIdentifier);
}

// ---- Union of an integer and a guide name ---------------------------------

// nVal: 0 the number Val1 is valid, 1 the guide name Val2, -1 not set.
struct TST_AdjCoordinate {
  std::u16string Val2;
  int32_t nVal = -1;
  int32_t Val1 = 0;
};
struct TST_AdjAngle {
  std::u16string Val2;
  int32_t nVal = -1;
  int32_t Val1 = 0;
};

// An integer text sets Val1 and nVal 0; another non-empty text sets Val2
// and nVal 1; an empty text leaves the record as it was.
void ReadUnionTST_AdjCoordinate(std::u16string_view AText, TST_AdjCoordinate& AValue);
void ReadUnionTST_AdjAngle(std::u16string_view AText, TST_AdjAngle& AValue);
// The decimal text of Val1 (nVal 0), Val2 (nVal 1), else empty.
std::u16string WriteUnionTST_AdjCoordinate(const TST_AdjCoordinate& AValue);
std::u16string WriteUnionTST_AdjAngle(const TST_AdjAngle& AValue);

// ---- mc:AlternateContent ------------------------------------------------------

// Takes the place of the object that holds an mc:AlternateContent while
// the reader is inside it: the element itself, mc:Choice and everything in
// a Choice are read into nothing; the children of mc:Fallback are handed to
// the holder, so they are read as if they stood where mc:AlternateContent
// stands. Only direct children of mc:AlternateContent count as Choice or
// Fallback. One handler serves one mc:AlternateContent (nested ones get
// their own).
class TXPSAlternateContent : public TXPGBase {
 public:
  TXPSAlternateContent() = default;

  void BeginHandle(TXPGBase* ACurrent);
  TXPGBase* HandleElement(TXpgReadXML& AReader) override;
  void AfterTag() override;

  TXPGBase* FCurrent = nullptr;  // the holder (not owned)
  bool FInFallback = false;

 private:
  int32_t FLevel = 0;  // 0: the AlternateContent tag, 1: its children ...
};

// The DrawingML reader: the runtime reader with mc:AlternateContent routed
// through TXPSAlternateContent. A QELException raised while an element is
// taken (an enumeration text a generated class does not know) is reported
// through the error reporter ("Row 0: " and the message) and reading goes
// on: the element stays current, its remaining attributes are skipped.
class TXPGReader : public xpgQELCommon::TXPGReader {
 public:
  TXPGReader(TXpgPErrors* AErrors, TXPGBase* ARoot);
  ~TXPGReader() override;

  void BeginTag() override;

 protected:
  TXPGBase* BeginAlternateContent(TXPGBase* ACurrent) override;
  void EndElement(size_t ADepth) override;

 private:
  struct TOpen {
    std::unique_ptr<TXPSAlternateContent> Handler;
    size_t Depth;  // reader stack height while the element is open
  };
  std::vector<TOpen> FAlternateContent;
};

// CheckAssigned of a class whose presence is content (a:noFill, a:round,
// a:buNone, a tile or arrow end without attributes ...): flags from the
// counts as usual; with nothing counted the object still counts 1 and gets
// xaContent, so its holder writes it as an empty element.
int32_t XPGCountPresent(TXPGBase& AObject, int32_t AAttributes, int32_t AElements);

// Writes a child the schema requires: as XPGWriteChild when it exists and
// has something to write, else as an empty element AName. With
// AHasRequired (a child that itself always writes required children) an
// existing child is always written with start tag, content and end tag.
template <typename T>
void XPGWriteRequired(TXpgWriteXML& AWriter, T* AChild, std::u16string_view AName, bool AHasRequired = false) {
  if (AChild && AHasRequired) {
    if (AChild->Assigned()) AChild->WriteAttributes(AWriter);
    AWriter.BeginTag(AName);
    AChild->Write(AWriter);
    AWriter.EndTag();
  } else if (AChild && AChild->Assigned()) {
    XPGWriteChild(AWriter, *AChild, AName);
  } else {
    AWriter.SimpleTag(AName);
  }
}

// XPGWriteChild when the child exists and has something to write.
template <typename T>
void XPGWriteAssigned(TXpgWriteXML& AWriter, T* AChild, std::u16string_view AName) {
  if (AChild && AChild->Assigned()) XPGWriteChild(AWriter, *AChild, AName);
}

// Hands a read error that a tag raised (an enumeration text no type knows)
// to AErrors as "Row 0: " + AMessage, so a part reader can report it and
// go on with the next tag; nothing when AErrors is nil. Never raises.
void XPGReportReadError(TXpgPErrors* AErrors, const std::u16string& AMessage);

// ---- Hand-written attribute reading -------------------------------------------

// Reports an enumeration text that its type does not know through AOwner's
// reporter, as "Row 0: Can not find enum \"<APrefix><AText>\"" (the
// identifier looked up); the attribute is skipped and reading goes on.
void XPGReportUnknownEnum(TXPGDocBase* AOwner, std::u16string_view APrefix,
                          std::u16string_view AText);

// One attribute a hand-written AssignAttributes takes: its local name and
// what to do with its value.
struct TXPGAttrReader {
  std::u16string_view Name;
  std::function<void(const std::u16string&)> Read;
};

// Reads AAttributes as the generated classes do: namespace declarations are
// passed over, names are matched by their local name exactly, an unknown
// name is reported; with AFirstOnly only the first attribute is looked at.
void XPGAssignAttributes(TXPGDocBase* AOwner, TXpgXMLAttributeList& AAttributes,
                         std::initializer_list<TXPGAttrReader> AReaders, bool AFirstOnly = false);

// Readers for XPGAssignAttributes: an enumeration through its TryStrTo
// function (an unknown text is reported, the field keeps its value), and the
// plain kinds as the generated code reads them.
template <typename E>
std::function<void(const std::u16string&)> XPGEnumAttr(TXPGDocBase* AOwner, std::u16string_view APrefix,
                                                        bool (*ATry)(std::u16string_view, E&), E& AField) {
  return [AOwner, APrefix, ATry, &AField](const std::u16string& AText) {
    E v = AField;
    if (ATry(AText, v))
      AField = v;
    else
      XPGReportUnknownEnum(AOwner, APrefix, AText);
  };
}
std::function<void(const std::u16string&)> XPGIntAttr(int32_t& AField);
std::function<void(const std::u16string&)> XPGBool3Attr(uint8_t& AField);
// Unknown text gives ADefault.
std::function<void(const std::u16string&)> XPGBoolAttr(bool& AField, bool ADefault);
std::function<void(const std::u16string&)> XPGStringAttr(std::u16string& AField);

// An owning list of schema objects of any class.
class TXPGBaseList : public TObjectList<TXPGBase> {
 public:
  TXPGBaseList() = default;
  // Appends (taking ownership) and returns the item.
  TXPGBase* Add(TXPGBase* AItem) {
    TObjectList<TXPGBase>::Add(AItem);
    return AItem;
  }
  // CheckAssigned of every item; returns the sum.
  int32_t CheckAssigned();
};

// ---- Colour transforms ----------------------------------------------------------

// The 28 colour-transform elements of a colour (a:lumMod val="75000" ...),
// kept in document order as name/value entries (a name may occur more than
// once) and written back as empty elements with a val attribute.
class TEG_ColorTransform : public TXPGBase {
 public:
  explicit TEG_ColorTransform(TXPGDocBase* AOwner);

  // The number of entries; xaElements when there are any.
  int32_t CheckAssigned() override;
  // Takes a transform element by its local name: its first attribute's
  // value becomes the entry (the attributes are then consumed, so no
  // AssignAttributes follows). A transform without a value (a:gray ...) is
  // kept with an empty value; another name is reported. Always answers
  // this object.
  TXPGBase* HandleElement(TXpgReadXML& AReader) override;
  // Each entry as <a:name val="value"/> (<a:name/> for an empty value).
  void Write(TXpgWriteXML& AWriter);
  void WriteAttributes(TXpgWriteXML& AWriter) { (void)AWriter; }
  void Clear();
  void Assign(TEG_ColorTransform* AItem) { (void)AItem; }
  void CopyTo(TEG_ColorTransform* AItem) { (void)AItem; }

  int32_t Count() const { return int32_t(FItems.size()); }
  const std::u16string& Names(int32_t AIndex) const { return FItems.at(size_t(AIndex)).first; }
  const std::u16string& Values(int32_t AIndex) const { return FItems.at(size_t(AIndex)).second; }
  // Appends an entry (no check of the name).
  void Add(const std::u16string& AName, const std::u16string& AValue);
  // Index of the first entry named exactly AName; -1.
  int32_t Find(std::u16string_view AName) const;
  // Value of the first such entry as an integer (0 when it is not one);
  // 0 when absent.
  int32_t GetAsInteger(std::u16string_view AName) const;
  // The same as a double; NaN when absent.
  double GetAsDouble(std::u16string_view AName) const;
  // Replaces the first entry of that name in place, or appends one.
  void SetAsInteger(const std::u16string& AName, int32_t AValue);
  // As SetAsInteger with AValue rounded to the nearest integer (halves to
  // even), clamped to the 32-bit range; NaN changes nothing.
  void SetAsDouble(const std::u16string& AName, double AValue);

  // name, value
  std::vector<std::pair<std::u16string, std::u16string>> FItems;
};

}  // namespace xpgQELDrawingCommon
