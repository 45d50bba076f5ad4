/*
 * Reads an OPC relationships part into a small object tree and writes that tree back. While
 * loading, the reader offers each element to the HandleElement of the current object, and the
 * object returned there takes over the element. T__ROOT__ receives the document element,
 * TCT_Relationships collects the entries in its list, and TCT_Relationship holds the attributes
 * and text of one entry. Saving needs CheckAssigned before Write, because Write chooses its form
 * from the FAssigneds sets that CheckAssigned rebuilds.
 */
#include "QEL/docx/xpgQELParseOPC.h"

#include "Platform/QELException.h"

namespace xpgQELParseOPC {

using xpgQELCommon::XPGIsNamespaceDecl;
using xpgQELCommon::XPGLocalName;
using xpgQELCommon::XPGReportUnknownAttribute;
using xpgQELCommon::XPGReportUnknownElement;
using xpgQELCommon::xaAttributes;
using xpgQELCommon::xaContent;
using xpgQELCommon::xaElements;
using xpgQELCommon::xaRead;

TXPGEnumTable& G_XPG_Enums()
{
  static TXPGEnumTable table;
  // The comma expression runs both Add calls inside the initialiser of a local static, so the
  // table is filled once, on the first call, even when several threads arrive together.
  static const bool filled = (table.Add(u"sttmExternal", sttmExternal), table.Add(u"sttmInternal", sttmInternal), true);
  (void)filled;
  return table;
}

int32_t StrToEnum(std::u16string_view AName)
{
  // The fallback 0 is also the ordinal of sttmExternal, so this result alone does not show whether
  // the name was found.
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
  // The lookup ignores case but this comparison does not. For "sttminternal" with the text
  // "internal" the ordinal is 1, yet ATexts[1] being "Internal" makes the result false, and
  // AResult keeps its old value.
  if (ordinal < 0 || size_t(ordinal) >= ATexts.size() || ATexts[size_t(ordinal)] != AXmlText) return false;
  AResult = ordinal;
  return true;
}

// ---- TCT_Relationship ----------------------------------------------------------

TCT_Relationship::TCT_Relationship(TXPGDocBase* AOwner) : TXPGBase(AOwner)
{
  FElementCount = 0;
  FAttributeCount = 4;
}

void TCT_Relationship::Clear()
{
  FAssigneds = {};
  // The unset mark is 255 because 0 already means sttmExternal.
  FTargetMode = TST_TargetModeNotSet;
  FTarget.clear();
  FType.clear();
  FId.clear();
  FContent.clear();
}

int32_t TCT_Relationship::CheckAssigned()
{
  // The set is rebuilt from nothing, which also drops the xaRead mark left by loading. With Id,
  // Type and Target filled and no mode or text, the result is 3 and the set holds xaAttributes
  // alone.
  FAssigneds = {};
  int32_t attrs = 0;
  if (FTargetMode != TST_TargetModeNotSet) ++attrs;
  if (!FTarget.empty()) ++attrs;
  if (!FType.empty()) ++attrs;
  if (!FId.empty()) ++attrs;
  if (attrs > 0) FAssigneds.Include(xaAttributes);
  int32_t n = attrs;
  if (!FContent.empty()) {
    FAssigneds.Include(xaContent);
    ++n;
  }
  return n;
}

TXPGBase* TCT_Relationship::HandleElement(TXpgReadXML& AReader)
{
  (void)AReader;
  return this;  // child elements are absorbed
}

void TCT_Relationship::AssignAttributes(TXpgXMLAttributeList& AAttributes)
{
  for (int32_t i = 0; i < AAttributes.Count(); ++i) {
    const std::u16string& name = AAttributes.GetAttributes(i);
    // Namespace declarations are no fields of this class, and without this test they would be
    // reported as unknown attributes.
    if (XPGIsNamespaceDecl(name)) continue;
    const std::u16string_view local = XPGLocalName(name);
    const std::u16string& value = AAttributes.GetValues(i);
    // Comparison uses the name without its prefix, while a report gives the full name. For
    // TargetMode the value is put behind "sttm" to form the registered name, so "Internal" is
    // looked up as "sttmInternal".
    if (local == u"Id") FId = value;
    else if (local == u"Type") FType = value;
    else if (local == u"Target") FTarget = value;
    else if (local == u"TargetMode") FTargetMode = TST_TargetMode(StrToEnum(u"sttm" + value));
    else XPGReportUnknownAttribute(FOwner, name);
  }
}

void TCT_Relationship::WriteAttributes(TXpgWriteXML& AWriter)
{
  // The mode indexes a two-entry array on the next line, so the unset value 255 must not get
  // through.
  if (FTargetMode == sttmExternal || FTargetMode == sttmInternal)
    AWriter.AddAttribute(u"TargetMode", StrTST_TargetMode[FTargetMode]);
  AWriter.AddAttribute(u"Target", FTarget);
  AWriter.AddAttribute(u"Type", FType);
  AWriter.AddAttribute(u"Id", FId);
}

void TCT_Relationship::Write(TXpgWriteXML& AWriter, std::u16string_view AName)
{
  // Attributes go to the writer first, since it puts them on the next tag written.
  WriteAttributes(AWriter);
  if (FContent.empty()) AWriter.SimpleTag(AName);
  else AWriter.SimpleTextTag(AName, FContent);
}

// ---- TCT_RelationshipXpgList ---------------------------------------------------

TCT_Relationship* TCT_RelationshipXpgList::Add()
{
  auto* item = new TCT_Relationship(FOwner);
  TXPGBaseObjectList::Add(item);
  return item;
}

TCT_Relationship* TCT_RelationshipXpgList::GetItems(int32_t AIndex) const
{
  // The unchecked cast relies on the items having come in through Add above.
  return static_cast<TCT_Relationship*>(TXPGBaseObjectList::GetItems(AIndex));
}

int32_t TCT_RelationshipXpgList::CheckAssigned()
{
  int32_t n = 0;
  // The loop must visit every item, because each call also refreshes that item's own FAssigneds.
  for (int32_t i = 0; i < Count(); ++i) n += GetItems(i)->CheckAssigned();
  FAssigned = n > 0;
  return n;
}

void TCT_RelationshipXpgList::Write(TXpgWriteXML& AWriter, std::u16string_view AName)
{
  for (int32_t i = 0; i < Count(); ++i) GetItems(i)->Write(AWriter, AName);
}

// ---- TCT_Relationships ----------------------------------------------------------

TCT_Relationships::TCT_Relationships(TXPGDocBase* AOwner)
    : TXPGBase(AOwner), FRelationshipXpgList(std::make_unique<TCT_RelationshipXpgList>(AOwner))
{
  FElementCount = 1;
  FAttributeCount = 0;
}

TCT_Relationships::~TCT_Relationships() = default;

void TCT_Relationships::Clear()
{
  FAssigneds = {};
  FRelationshipXpgList->Clear();
}

int32_t TCT_Relationships::CheckAssigned()
{
  FAssigneds = {};
  const int32_t n = FRelationshipXpgList->CheckAssigned();
  // A relationship with neither attributes nor text adds nothing to n. The Count test still marks
  // the list as holding elements, so such an entry is written.
  if (n > 0 || FRelationshipXpgList->Count() > 0) FAssigneds.Include(xaElements);
  return n;
}

TXPGBase* TCT_Relationships::HandleElement(TXpgReadXML& AReader)
{
  if (AReader.CmpTag(u"Relationship")) {
    TCT_Relationship* item = FRelationshipXpgList->Add();
    // Text is copied only when the element has some; otherwise FContent stays empty and Write
    // produces an empty tag.
    if (AReader.FHasText) item->FContent = AReader.Text();
    item->FAssigneds = {xaRead};
    return item;
  }
  XPGReportUnknownElement(FOwner, AReader.QName());
  return nullptr;
}

void TCT_Relationships::Write(TXpgWriteXML& AWriter)
{
  FRelationshipXpgList->Write(AWriter, u"Relationship");
}

// ---- T__ROOT__ ----------------------------------------------------------------------

T__ROOT__::T__ROOT__(TXPGDocBase* AOwner) : TXPGBase(AOwner), FRootAttributes(std::make_unique<TStringXpgList>())
{
  FElementCount = 2;
}

T__ROOT__::~T__ROOT__() = default;

void T__ROOT__::Clear()
{
  FAssigneds = {};
  FRootAttributes->Clear();
  // The children are destroyed here, not just emptied, so pointers obtained earlier from
  // GetRelationships or GetRelationship become invalid.
  FRelationships.reset();
  FRelationship.reset();
}

TCT_Relationships* T__ROOT__::Create_Relationships()
{
  // A repeated call returns the existing object, so a second element of this name adds to the
  // first one's entries.
  if (!FRelationships) FRelationships = std::make_unique<TCT_Relationships>(FOwner);
  return FRelationships.get();
}

TCT_Relationship* T__ROOT__::Create_Relationship()
{
  if (!FRelationship) FRelationship = std::make_unique<TCT_Relationship>(FOwner);
  return FRelationship.get();
}

int32_t T__ROOT__::CheckAssigned()
{
  FAssigneds = {};
  int32_t n = 0;
  if (FRelationships) n += FRelationships->CheckAssigned();
  if (FRelationship) n += FRelationship->CheckAssigned();
  if (n > 0) FAssigneds.Include(xaElements);
  return n;
}

TXPGBase* T__ROOT__::HandleElement(TXpgReadXML& AReader)
{
  // Unknown elements leave the root current, so deeper elements can arrive here too. The depth
  // test keeps their attributes out of the list.
  if (AReader.Depth() == 1)
    for (int32_t i = 0; i < AReader.FAttrList.Count(); ++i) FRootAttributes->Add(AReader.FAttrList.AsXmlText2(i));
  if (AReader.CmpTag(u"Relationships")) {
    TCT_Relationships* r = Create_Relationships();
    r->FAssigneds = {xaRead};
    return r;
  }
  if (AReader.CmpTag(u"Relationship")) {
    TCT_Relationship* r = Create_Relationship();
    if (AReader.FHasText) r->FContent = AReader.Text();
    r->FAssigneds = {xaRead};
    return r;
  }
  XPGReportUnknownElement(FOwner, AReader.QName());
  return this;
}

void T__ROOT__::Write(TXpgWriteXML& AWriter)
{
  std::u16string attrs;
  for (int32_t i = 0; i < FRootAttributes->Count(); ++i) {
    attrs += FRootAttributes->GetItems(i);
    // The space separates neighbouring attributes and is not doubled when a text already ends in
    // one. Testing for empty first keeps back() from being called on an empty string.
    if (attrs.empty() || attrs.back() != u' ') attrs += u' ';
  }
  if (!attrs.empty()) AWriter.SetAttributes(attrs);
  // An absent object, or one without entries, takes the other branch and gives an empty
  // Relationships tag.
  if (FRelationships && FRelationships->FAssigneds.Contains(xaElements)) {
    AWriter.BeginTag(u"Relationships");
    FRelationships->Write(AWriter);
    AWriter.EndTag();
  } else {
    AWriter.SimpleTag(u"Relationships");
  }
  if (FRelationship && FRelationship->Assigned()) FRelationship->Write(AWriter, u"Relationship");
}

// ---- TXPGDocOPC ---------------------------------------------------------------------

TXPGDocOPC::TXPGDocOPC()
    : FOwnErrors(std::make_unique<TXpgPErrors>()),
      FRoot(std::make_unique<T__ROOT__>(this)),
      FWriter(std::make_unique<TXpgWriteXML>())
{
  // The reader is given this pointer when it is built on the next line, so FErrors has to be set
  // first.
  FErrors = FOwnErrors.get();
  FReader = std::make_unique<TXPGReader>(FErrors, FRoot.get());
}

TXPGDocOPC::~TXPGDocOPC()
{
  // The tree first, then the reader and the writer; the reporter last.
  FRoot.reset();
  FReader.reset();
  FWriter.reset();
}

void TXPGDocOPC::LoadFromStream(TStream& AStream)
{
  FReader->LoadFromStream(AStream);
}

void TXPGDocOPC::LoadFromFile(const std::u16string& AFilename)
{
  // Others may read the file during the load but not write to it. The stream closes when the scope
  // ends, also when parsing raises an error.
  TFileStream file(AFilename, fmOpenRead | fmShareDenyWrite);
  LoadFromStream(file);
}

void TXPGDocOPC::SaveToStream(TStream& AStream)
{
  // The writer needs its target before the tree is written, and the CheckAssigned that follows
  // brings FAssigneds up to date with edits made since loading.
  FWriter->SaveToStream(AStream);
  FRoot->CheckAssigned();
  FRoot->Write(*FWriter);
}

void TXPGDocOPC::SaveToFile(const std::u16string& AFilename)
{
  WriteFileAtomic(AFilename, [this](TStream& AStream) { SaveToStream(AStream); });
}

}  // namespace xpgQELParseOPC
