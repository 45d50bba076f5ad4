// Schema classes of a package's relationships parts (the "*.rels" parts in
// "_rels" folders): read into a small object tree and written back.
//
// Elements and attributes are recognised by their local name, exactly: a
// prefixed element ("pr:Relationship") reads like an unprefixed one, and a
// name that merely has the same letters in another order ("dI") is not the
// name. Names the classes do not define are reported to the part's
// reporter and skipped. Reading uses the shared schema runtime
// (QEL/xml/xpgQELCommon.h): no recursion, element depth capped.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "Platform/Streams.h"
#include "QEL/xml/xpgQELCommon.h"
#include "QEL/xml/xpgQELPLists.h"
#include "QEL/xml/xpgQELPUtils.h"
#include "QEL/xml/xpgQELPXML.h"

namespace xpgQELParseOPC {

using xpgQELCommon::TXPGBase;
using xpgQELCommon::TXPGBaseObjectList;
using xpgQELCommon::TXPGDocBase;
using xpgQELCommon::TXPGEnumTable;
using xpgQELCommon::TXPGReader;

// The module's own enumeration-name table: "sttmExternal" = 0,
// "sttmInternal" = 1, looked up without regard to case.
TXPGEnumTable& G_XPG_Enums();
// The ordinal of AName; 0 when it is not registered.
int32_t StrToEnum(std::u16string_view AName);
// The ordinal of AName; ADefault when it is not registered.
int32_t StrToEnumDef(std::u16string_view AName, int32_t ADefault);
// True (and AResult set) only when AName is registered, its ordinal indexes
// ATexts and that text equals AXmlText exactly.
bool TryStrToEnum(std::u16string_view AName, std::u16string_view AXmlText, std::span<const std::u16string_view> ATexts,
                  int32_t& AResult);

// Target mode of a relationship; TST_TargetModeNotSet while absent.
enum TST_TargetMode : uint8_t { sttmExternal = 0, sttmInternal = 1 };
inline constexpr TST_TargetMode TST_TargetModeNotSet = TST_TargetMode(255);
// The texts written, by ordinal.
inline constexpr std::u16string_view StrTST_TargetMode[] = {u"External", u"Internal"};

// Element Relationship: Id, Type, Target, TargetMode and any text content.
// Child elements are taken in without a report and dropped.
class TCT_Relationship : public TXPGBase {
 public:
  explicit TCT_Relationship(TXPGDocBase* AOwner);
  void Clear();
  // Counts the attributes that are set (TargetMode when not 255, the
  // strings when not empty) and the content.
  int32_t CheckAssigned() override;
  TXPGBase* HandleElement(TXpgReadXML& AReader) override;
  void AssignAttributes(TXpgXMLAttributeList& AAttributes) override;
  // TargetMode (when set), then Target, Type and Id, always.
  void WriteAttributes(TXpgWriteXML& AWriter);
  // The element under AName: empty, or holding the content.
  void Write(TXpgWriteXML& AWriter, std::u16string_view AName);

  TST_TargetMode FTargetMode = TST_TargetModeNotSet;
  std::u16string FTarget;
  std::u16string FType;
  std::u16string FId;
  std::u16string FContent;
};

class TCT_RelationshipXpgList : public TXPGBaseObjectList {
 public:
  using TXPGBaseObjectList::TXPGBaseObjectList;
  TCT_Relationship* Add();
  TCT_Relationship* GetItems(int32_t AIndex) const;
  int32_t CheckAssigned();
  void Write(TXpgWriteXML& AWriter, std::u16string_view AName);
};

// Element Relationships.
class TCT_Relationships : public TXPGBase {
 public:
  explicit TCT_Relationships(TXPGDocBase* AOwner);
  ~TCT_Relationships() override;
  void Clear();
  int32_t CheckAssigned() override;
  // "Relationship" adds a relationship; anything else is reported and
  // skipped with its content.
  TXPGBase* HandleElement(TXpgReadXML& AReader) override;
  void Write(TXpgWriteXML& AWriter);

  std::unique_ptr<TCT_RelationshipXpgList> FRelationshipXpgList;
};

// The object above the document element.
class T__ROOT__ : public TXPGBase {
 public:
  explicit T__ROOT__(TXPGDocBase* AOwner);
  ~T__ROOT__() override;
  void Clear();
  int32_t CheckAssigned() override;
  // The document element: its attributes are kept in FRootAttributes;
  // "Relationships" and "Relationship" take it; any other name is reported
  // and the root stays current for its content.
  TXPGBase* HandleElement(TXpgReadXML& AReader) override;
  // The kept attributes on the first element written, then Relationships
  // (always) and the single Relationship (when assigned).
  void Write(TXpgWriteXML& AWriter);

  TCT_Relationships* Create_Relationships();
  TCT_Relationship* Create_Relationship();

  std::unique_ptr<TStringXpgList> FRootAttributes;
  std::unique_ptr<TCT_Relationships> FRelationships;
  std::unique_ptr<TCT_Relationship> FRelationship;
};

// One relationships part.
class TXPGDocOPC : public TXPGDocBase {
 public:
  TXPGDocOPC();
  ~TXPGDocOPC() override;
  // Parses the whole stream (from its position). Malformed XML raises the
  // reader's error; what was read before stays.
  void LoadFromStream(TStream& AStream);
  void LoadFromFile(const std::u16string& AFilename);
  // Writes the declaration and the tree.
  void SaveToStream(TStream& AStream);
  void SaveToFile(const std::u16string& AFilename);

  TCT_Relationships* GetRelationships() const { return FRoot->FRelationships.get(); }
  TCT_Relationship* GetRelationship() const { return FRoot->FRelationship.get(); }

  std::unique_ptr<TXpgPErrors> FOwnErrors;  // FErrors points here
  std::unique_ptr<T__ROOT__> FRoot;
  std::unique_ptr<TXPGReader> FReader;
  std::unique_ptr<TXpgWriteXML> FWriter;
};

}  // namespace xpgQELParseOPC
