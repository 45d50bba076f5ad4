/*
 * Maps a package's content-types XML to objects and back. On loading, the reader passes elements
 * to the root object, whose HandleElement returns the object that takes over; from there Types
 * adds a list item for a Default or Override child, and AssignAttributes fills in the strings. On
 * saving, a CheckAssigned pass first recomputes the FAssigneds flags from the current strings and
 * lists, and the Write pass then uses them, so the two must run in that order. The objects share
 * the owning document, through which unknown names are reported.
 */
#include "QEL/docx/xpgQELParseContentType.h"

namespace xpgQELParseContentType {

using xpgQELCommon::XPGIsNamespaceDecl;
using xpgQELCommon::XPGLocalName;
using xpgQELCommon::XPGReportUnknownAttribute;
using xpgQELCommon::XPGReportUnknownElement;
using xpgQELCommon::xaAttributes;
using xpgQELCommon::xaElements;
using xpgQELCommon::xaRead;

TXPGEnumTable& G_XPG_Enums()
{
  // Built on the first call and shared by all callers. The language guards only its construction
  // against concurrent threads, not later changes to it.
  static TXPGEnumTable table;
  return table;
}

int32_t StrToEnum(std::u16string_view AName)
{
  // An unknown name also gives 0, so the caller can't tell it from a name whose ordinal is 0;
  // StrToEnumDef with a default outside the valid range can.
  return StrToEnumDef(AName, 0);
}

int32_t StrToEnumDef(std::u16string_view AName, int32_t ADefault)
{
  int32_t ordinal = 0;
  return G_XPG_Enums().Find(AName, ordinal) ? ordinal : ADefault;
}

bool TryStrToEnum(std::u16string_view AName, std::u16string_view AXmlText, std::span<const std::u16string_view> ATexts,
                  int32_t& AResult)
{
  int32_t ordinal = 0;
  if (!G_XPG_Enums().Find(AName, ordinal)) return false;
  // The name supplies the ordinal, and the text at that place in ATexts must equal AXmlText. An
  // ordinal of 2 with two texts fails, as 2 >= 2. AResult is left untouched on failure.
  if (ordinal < 0 || size_t(ordinal) >= ATexts.size() || ATexts[size_t(ordinal)] != AXmlText) return false;
  AResult = ordinal;
  return true;
}

// ---- TCT_Default ---------------------------------------------------------------------

TCT_Default::TCT_Default(TXPGDocBase* AOwner) : TXPGBase(AOwner)
{
  FAttributeCount = 2;
}

void TCT_Default::Clear()
{
  FAssigneds = {};
  FExtension.clear();
  FContentType.clear();
}

// Returns how many of the two strings are set, 0 to 2. The flags are rebuilt from nothing, so the
// xaRead mark set while loading is gone afterwards.
int32_t TCT_Default::CheckAssigned()
{
  FAssigneds = {};
  const int32_t n = int32_t(!FExtension.empty()) + int32_t(!FContentType.empty());
  if (n > 0) FAssigneds.Include(xaAttributes);
  return n;
}

TXPGBase* TCT_Default::HandleElement(TXpgReadXML& AReader)
{
  (void)AReader;
  // Staying the current object absorbs nested elements without a report; returning nullptr would
  // leave them to be skipped instead.
  return this;
}

void TCT_Default::AssignAttributes(TXpgXMLAttributeList& AAttributes)
{
  for (int32_t i = 0; i < AAttributes.Count(); ++i) {
    const std::u16string& name = AAttributes.GetAttributes(i);
    // Namespace declarations are passed over before the name test, or they would be reported as
    // unknown. They are not stored, so saving does not write them back on this entry.
    if (XPGIsNamespaceDecl(name)) continue;
    const std::u16string_view local = XPGLocalName(name);
    if (local == u"Extension") FExtension = AAttributes.GetValues(i);
    else if (local == u"ContentType") FContentType = AAttributes.GetValues(i);
    else XPGReportUnknownAttribute(FOwner, name);
  }
}

void TCT_Default::WriteAttributes(TXpgWriteXML& AWriter)
{
  if (!FExtension.empty()) AWriter.AddAttribute(u"Extension", FExtension);
  if (!FContentType.empty()) AWriter.AddAttribute(u"ContentType", FContentType);
}

void TCT_Default::Write(TXpgWriteXML& AWriter)
{
  // Attributes are handed to the writer before the tag call that they belong to; the order can't
  // be swapped.
  WriteAttributes(AWriter);
  AWriter.SimpleTag(u"Default");
}

// ---- TCT_Override --------------------------------------------------------------------

TCT_Override::TCT_Override(TXPGDocBase* AOwner) : TXPGBase(AOwner)
{
  FAttributeCount = 2;
}

void TCT_Override::Clear()
{
  FAssigneds = {};
  FContentType.clear();
  FPartName.clear();
}

// Counts like TCT_Default::CheckAssigned: an entry with only PartName set gives 1 and
// xaAttributes, one with neither string gives 0 and no flags.
int32_t TCT_Override::CheckAssigned()
{
  FAssigneds = {};
  const int32_t n = int32_t(!FContentType.empty()) + int32_t(!FPartName.empty());
  if (n > 0) FAssigneds.Include(xaAttributes);
  return n;
}

TXPGBase* TCT_Override::HandleElement(TXpgReadXML& AReader)
{
  (void)AReader;
  return this;
}

void TCT_Override::AssignAttributes(TXpgXMLAttributeList& AAttributes)
{
  for (int32_t i = 0; i < AAttributes.Count(); ++i) {
    const std::u16string& name = AAttributes.GetAttributes(i);
    if (XPGIsNamespaceDecl(name)) continue;
    const std::u16string_view local = XPGLocalName(name);
    if (local == u"PartName") FPartName = AAttributes.GetValues(i);
    else if (local == u"ContentType") FContentType = AAttributes.GetValues(i);
    else XPGReportUnknownAttribute(FOwner, name);
  }
}

void TCT_Override::WriteAttributes(TXpgWriteXML& AWriter)
{
  if (!FContentType.empty()) AWriter.AddAttribute(u"ContentType", FContentType);
  if (!FPartName.empty()) AWriter.AddAttribute(u"PartName", FPartName);
}

void TCT_Override::Write(TXpgWriteXML& AWriter)
{
  WriteAttributes(AWriter);
  AWriter.SimpleTag(u"Override");
}

// ---- Lists -----------------------------------------------------------------------------

TCT_Default* TCT_DefaultXpgList::Add()
{
  auto* item = new TCT_Default(FOwner);
  TXPGBaseObjectList::Add(item);
  return item;
}

TCT_Default* TCT_DefaultXpgList::GetItems(int32_t AIndex) const
{
  // The cast is unchecked and relies on the list holding only items made by Add above.
  return static_cast<TCT_Default*>(TXPGBaseObjectList::GetItems(AIndex));
}

int32_t TCT_DefaultXpgList::CheckAssigned()
{
  int32_t n = 0;
  // The loop can't stop at the first assigned item, because the call also refreshes that item's
  // own flags.
  for (int32_t i = 0; i < Count(); ++i) n += GetItems(i)->CheckAssigned();
  FAssigned = n > 0;
  return n;
}

void TCT_DefaultXpgList::Write(TXpgWriteXML& AWriter, std::u16string_view AName)
{
  // Items are written whether assigned or not, so an entry without strings still comes out as a
  // tag without attributes. The tag name is the caller's AName, not the fixed one in
  // TCT_Default::Write.
  for (int32_t i = 0; i < Count(); ++i) {
    GetItems(i)->WriteAttributes(AWriter);
    AWriter.SimpleTag(AName);
  }
}

TCT_Override* TCT_OverrideXpgList::Add()
{
  auto* item = new TCT_Override(FOwner);
  TXPGBaseObjectList::Add(item);
  return item;
}

TCT_Override* TCT_OverrideXpgList::GetItems(int32_t AIndex) const
{
  return static_cast<TCT_Override*>(TXPGBaseObjectList::GetItems(AIndex));
}

int32_t TCT_OverrideXpgList::CheckAssigned()
{
  int32_t n = 0;
  for (int32_t i = 0; i < Count(); ++i) n += GetItems(i)->CheckAssigned();
  FAssigned = n > 0;
  return n;
}

void TCT_OverrideXpgList::Write(TXpgWriteXML& AWriter, std::u16string_view AName)
{
  for (int32_t i = 0; i < Count(); ++i) {
    GetItems(i)->WriteAttributes(AWriter);
    AWriter.SimpleTag(AName);
  }
}

// ---- TCT_Types --------------------------------------------------------------------------

TCT_Types::TCT_Types(TXPGDocBase* AOwner)
    : TXPGBase(AOwner),
      FDefaultXpgList(std::make_unique<TCT_DefaultXpgList>(AOwner)),
      FOverrideXpgList(std::make_unique<TCT_OverrideXpgList>(AOwner))
{
  FElementCount = 2;
}

TCT_Types::~TCT_Types() = default;

void TCT_Types::Clear()
{
  FAssigneds = {};
  FDefaultXpgList->Clear();
  FOverrideXpgList->Clear();
}

int32_t TCT_Types::CheckAssigned()
{
  FAssigneds = {};
  const int32_t n = FDefaultXpgList->CheckAssigned() + FOverrideXpgList->CheckAssigned();
  // The flag follows the number of entries, not n. A single Default without attributes gives n = 0
  // yet sets xaElements, so T__ROOT__::Write still opens Types and writes that entry.
  if (FDefaultXpgList->Count() + FOverrideXpgList->Count() > 0) FAssigneds.Include(xaElements);
  return n;
}

TXPGBase* TCT_Types::HandleElement(TXpgReadXML& AReader)
{
  if (AReader.CmpTag(u"Default")) {
    TCT_Default* item = FDefaultXpgList->Add();
    item->FAssigneds = {xaRead};
    return item;
  }
  if (AReader.CmpTag(u"Override")) {
    TCT_Override* item = FOverrideXpgList->Add();
    item->FAssigneds = {xaRead};
    return item;
  }
  // Returning nullptr has the element skipped with its content, unlike the root, which stays
  // current after an unknown name.
  XPGReportUnknownElement(FOwner, AReader.QName());
  return nullptr;
}

void TCT_Types::Write(TXpgWriteXML& AWriter)
{
  FDefaultXpgList->Write(AWriter, u"Default");
  FOverrideXpgList->Write(AWriter, u"Override");
}

// ---- T__ROOT__ ----------------------------------------------------------------------------

T__ROOT__::T__ROOT__(TXPGDocBase* AOwner) : TXPGBase(AOwner), FRootAttributes(std::make_unique<TStringXpgList>())
{
  FElementCount = 3;
}

T__ROOT__::~T__ROOT__() = default;

void T__ROOT__::Clear()
{
  FAssigneds = {};
  FRootAttributes->Clear();
  // The child objects are freed, so pointers obtained earlier from the Create_ methods or the
  // document's getters dangle after this.
  FDefault.reset();
  FOverride.reset();
  FTypes.reset();
}

TCT_Default* T__ROOT__::Create_Default()
{
  if (!FDefault) FDefault = std::make_unique<TCT_Default>(FOwner);
  return FDefault.get();
}

TCT_Override* T__ROOT__::Create_Override()
{
  if (!FOverride) FOverride = std::make_unique<TCT_Override>(FOwner);
  return FOverride.get();
}

TCT_Types* T__ROOT__::Create_Types()
{
  // An existing object is returned as it is, so a further Types element adds its entries to the
  // same lists.
  if (!FTypes) FTypes = std::make_unique<TCT_Types>(FOwner);
  return FTypes.get();
}

int32_t T__ROOT__::CheckAssigned()
{
  FAssigneds = {};
  int32_t n = 0;
  if (FDefault) n += FDefault->CheckAssigned();
  if (FOverride) n += FOverride->CheckAssigned();
  if (FTypes) n += FTypes->CheckAssigned();
  if (n > 0) FAssigneds.Include(xaElements);
  return n;
}

TXPGBase* T__ROOT__::HandleElement(TXpgReadXML& AReader)
{
  // Only the document element's attributes are kept. The test matters because the root stays
  // current after an unknown name and may then be called for deeper elements.
  if (AReader.Depth() == 1)
    for (int32_t i = 0; i < AReader.FAttrList.Count(); ++i) FRootAttributes->Add(AReader.FAttrList.AsXmlText2(i));
  TXPGBase* result = nullptr;
  if (AReader.CmpTag(u"Types")) result = Create_Types();
  else if (AReader.CmpTag(u"Default")) result = Create_Default();
  else if (AReader.CmpTag(u"Override")) result = Create_Override();
  if (!result) {
    XPGReportUnknownElement(FOwner, AReader.QName());
    return this;
  }
  result->FAssigneds = {xaRead};
  return result;
}

void T__ROOT__::Write(TXpgWriteXML& AWriter)
{
  std::u16string attrs;
  for (int32_t i = 0; i < FRootAttributes->Count(); ++i) {
    attrs += FRootAttributes->GetItems(i);
    // Puts one space after a text unless it already ends in one, so neighbouring attributes don't
    // run together.
    if (attrs.empty() || attrs.back() != u' ') attrs += u' ';
  }
  if (!attrs.empty()) AWriter.SetAttributes(attrs);
  if (FDefault && FDefault->Assigned()) FDefault->Write(AWriter);
  if (FOverride && FOverride->Assigned()) FOverride->Write(AWriter);
  // Tests the flag set by TCT_Types::CheckAssigned. Straight after a load the flags hold just
  // xaRead, so without that pass loaded entries would be lost and an empty Types written.
  if (FTypes && FTypes->FAssigneds.Contains(xaElements)) {
    AWriter.BeginTag(u"Types");
    FTypes->Write(AWriter);
    AWriter.EndTag();
  } else {
    AWriter.SimpleTag(u"Types");
  }
}

// ---- TXPGDocContentType ------------------------------------------------------------------

TXPGDocContentType::TXPGDocContentType()
    : FOwnErrors(std::make_unique<TXpgPErrors>()),
      FRoot(std::make_unique<T__ROOT__>(this)),
      FWriter(std::make_unique<TXpgWriteXML>())
{
  // FErrors must be set before the reader is built, since the reader receives its value. The
  // reader also gets a plain pointer to the root, so FRoot must not be replaced while the reader
  // is in use.
  FErrors = FOwnErrors.get();
  FReader = std::make_unique<TXPGReader>(FErrors, FRoot.get());
}

TXPGDocContentType::~TXPGDocContentType()
{
  // FOwnErrors is not reset here; as a member it is freed after this body, so the error list
  // outlives the root, reader and writer.
  FRoot.reset();
  FReader.reset();
  FWriter.reset();
}

void TXPGDocContentType::LoadFromStream(TStream& AStream)
{
  FReader->LoadFromStream(AStream);
}

void TXPGDocContentType::LoadFromFile(const std::u16string& AFilename)
{
  TFileStream file(AFilename, fmOpenRead | fmShareDenyWrite);
  LoadFromStream(file);
}

void TXPGDocContentType::SaveToStream(TStream& AStream)
{
  // The writer gets its target stream first, then the flags are refreshed, and only then is the
  // tree written.
  FWriter->SaveToStream(AStream);
  FRoot->CheckAssigned();
  FRoot->Write(*FWriter);
}

void TXPGDocContentType::SaveToFile(const std::u16string& AFilename)
{
  WriteFileAtomic(AFilename, [this](TStream& AStream) { SaveToStream(AStream); });
}

}  // namespace xpgQELParseContentType
