// Schema classes of a package's content-types part ("[Content_Types].xml"):
// the Default entries (by file extension) and Override entries (by part
// name). Names are recognised as in xpgQELParseOPC.h: by exact local name,
// prefixes aside; other names are reported and skipped.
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

namespace xpgQELParseContentType {

using xpgQELCommon::TXPGBase;
using xpgQELCommon::TXPGBaseObjectList;
using xpgQELCommon::TXPGDocBase;
using xpgQELCommon::TXPGEnumTable;
using xpgQELCommon::TXPGReader;

// The module's own enumeration-name table (it registers no names).
TXPGEnumTable& G_XPG_Enums();
int32_t StrToEnum(std::u16string_view AName);
int32_t StrToEnumDef(std::u16string_view AName, int32_t ADefault);
bool TryStrToEnum(std::u16string_view AName, std::u16string_view AXmlText, std::span<const std::u16string_view> ATexts,
                  int32_t& AResult);

// Element Default: Extension, ContentType. Child elements are absorbed.
class TCT_Default : public TXPGBase {
 public:
  explicit TCT_Default(TXPGDocBase* AOwner);
  void Clear();
  int32_t CheckAssigned() override;
  TXPGBase* HandleElement(TXpgReadXML& AReader) override;
  void AssignAttributes(TXpgXMLAttributeList& AAttributes) override;
  // Extension, then ContentType (each when not empty).
  void WriteAttributes(TXpgWriteXML& AWriter);
  void Write(TXpgWriteXML& AWriter);

  std::u16string FExtension;
  std::u16string FContentType;
};

// Element Override: ContentType, PartName. Child elements are absorbed.
class TCT_Override : public TXPGBase {
 public:
  explicit TCT_Override(TXPGDocBase* AOwner);
  void Clear();
  int32_t CheckAssigned() override;
  TXPGBase* HandleElement(TXpgReadXML& AReader) override;
  void AssignAttributes(TXpgXMLAttributeList& AAttributes) override;
  // ContentType, then PartName (each when not empty).
  void WriteAttributes(TXpgWriteXML& AWriter);
  void Write(TXpgWriteXML& AWriter);

  std::u16string FContentType;
  std::u16string FPartName;
};

class TCT_DefaultXpgList : public TXPGBaseObjectList {
 public:
  using TXPGBaseObjectList::TXPGBaseObjectList;
  TCT_Default* Add();
  TCT_Default* GetItems(int32_t AIndex) const;
  int32_t CheckAssigned();
  void Write(TXpgWriteXML& AWriter, std::u16string_view AName);
};

class TCT_OverrideXpgList : public TXPGBaseObjectList {
 public:
  using TXPGBaseObjectList::TXPGBaseObjectList;
  TCT_Override* Add();
  TCT_Override* GetItems(int32_t AIndex) const;
  int32_t CheckAssigned();
  void Write(TXpgWriteXML& AWriter, std::u16string_view AName);
};

// Element Types: its Default and Override elements.
class TCT_Types : public TXPGBase {
 public:
  explicit TCT_Types(TXPGDocBase* AOwner);
  ~TCT_Types() override;
  void Clear();
  int32_t CheckAssigned() override;
  // "Default" and "Override" add an entry; anything else is reported and
  // skipped with its content.
  TXPGBase* HandleElement(TXpgReadXML& AReader) override;
  // Every Default, then every Override.
  void Write(TXpgWriteXML& AWriter);

  std::unique_ptr<TCT_DefaultXpgList> FDefaultXpgList;
  std::unique_ptr<TCT_OverrideXpgList> FOverrideXpgList;
};

// The object above the document element.
class T__ROOT__ : public TXPGBase {
 public:
  explicit T__ROOT__(TXPGDocBase* AOwner);
  ~T__ROOT__() override;
  void Clear();
  int32_t CheckAssigned() override;
  // The document element: its attributes are kept in FRootAttributes;
  // "Types", "Default" and "Override" take it; any other name is reported
  // and the root stays current for its content.
  TXPGBase* HandleElement(TXpgReadXML& AReader) override;
  // The kept attributes on the first element written; the single Default
  // and Override when assigned; then Types (always).
  void Write(TXpgWriteXML& AWriter);

  TCT_Default* Create_Default();
  TCT_Override* Create_Override();
  TCT_Types* Create_Types();

  std::unique_ptr<TStringXpgList> FRootAttributes;
  std::unique_ptr<TCT_Default> FDefault;
  std::unique_ptr<TCT_Override> FOverride;
  std::unique_ptr<TCT_Types> FTypes;
};

// The content-types part.
class TXPGDocContentType : public TXPGDocBase {
 public:
  TXPGDocContentType();
  ~TXPGDocContentType() override;
  void LoadFromStream(TStream& AStream);
  void LoadFromFile(const std::u16string& AFilename);
  void SaveToStream(TStream& AStream);
  void SaveToFile(const std::u16string& AFilename);

  TCT_Types* GetTypes() const { return FRoot->FTypes.get(); }
  TCT_Default* GetDefault() const { return FRoot->FDefault.get(); }
  TCT_Override* GetOverride() const { return FRoot->FOverride.get(); }

  std::unique_ptr<TXpgPErrors> FOwnErrors;  // FErrors points here
  std::unique_ptr<T__ROOT__> FRoot;
  std::unique_ptr<TXPGReader> FReader;
  std::unique_ptr<TXpgWriteXML> FWriter;
};

}  // namespace xpgQELParseContentType
