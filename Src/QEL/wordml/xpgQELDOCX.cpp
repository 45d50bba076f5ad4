#include "QEL/wordml/xpgQELDOCX.h"

#include "QEL/xml/xpgQELPUtils.h"
#include "QEL/xml/xpgQELWordDrawing.h"

namespace xpgQELDOCX {

using namespace xpgQELCommon;

namespace {

bool IsHexDigit(char16_t C) {
  return (C >= u'0' && C <= u'9') || (C >= u'a' && C <= u'f') || (C >= u'A' && C <= u'F');
}

}  // namespace

// ---- Enumeration identifiers ------------------------------------------------

TXPGEnumTable& DocxEnums() {
  // A function-local static: registered exactly once, on first use, after
  // the shared table exists (G_XPG_Enums creates it on its own first use).
  static TXPGEnumTable& table = [] () -> TXPGEnumTable& {
    TXPGEnumTable& t = xpgQELCommon::G_XPG_Enums();
    xpgQELWordDrawing::WordDrawingEnums();  // the drawing-anchor identifiers come first
    RegisterDocxEnums(t);
    return t;
  }();
  return table;
}

int32_t StrToEnum(std::u16string_view AIdentifier) {
  int32_t ordinal = 0;
  return DocxEnums().Find(AIdentifier, ordinal) ? ordinal : 0;
}

// ---- Unions -------------------------------------------------------------------

void ReadUnionTST_HexColor(std::u16string_view AText, TST_HexColor& AValue) {
  TST_HexColorAuto automatic = sthcaAuto;
  if (TryStrToHexColorAuto(AText, automatic)) {
    AValue.nVal = 0;
    AValue.Val1 = automatic;
    return;
  }
  if (AText.empty()) return;
  for (char16_t c : AText)
    if (!IsHexDigit(c)) return;
  uint32_t v = 0;
  if (!XmlTryStrToInt(u"$" + std::u16string(AText), v)) return;
  AValue.nVal = 1;
  AValue.Val2 = int32_t(v);
}

std::u16string WriteUnionTST_HexColor(const TST_HexColor& AValue) {
  switch (AValue.nVal) {
    case 0:
      return ValidHexColorAuto(AValue.Val1) ? std::u16string(StrTST_HexColorAuto[AValue.Val1])
                                            : std::u16string();
    case 1:
      return XmlIntToHexStr(AValue.Val2);
    default:
      return std::u16string();
  }
}

void ReadUnionTST_Lang(std::u16string_view AText, TST_Lang& AValue) {
  // Only a four-digit text is a language number: "de" or "fr" are tags
  // made of hexadecimal letters and must stay tags.
  bool number = AText.size() == 4;
  for (char16_t c : AText) number = number && IsHexDigit(c);
  if (number) {
    int32_t v = 0;
    for (char16_t c : AText) v = v * 16 + (c <= u'9' ? c - u'0' : (c | 0x20) - u'a' + 10);
    AValue.nVal = 0;
    AValue.Val1 = v;
  } else if (!AText.empty()) {
    AValue.nVal = 1;
    AValue.Val2 = std::u16string(AText);
  }
}

std::u16string WriteUnionTST_Lang(const TST_Lang& AValue) {
  switch (AValue.nVal) {
    case 0:
      return XmlIntToHexStr(AValue.Val1, 4);
    case 1:
      return AValue.Val2;
    default:
      return std::u16string();
  }
}

// ---- TXPSAlternateContent ---------------------------------------------------------

void TXPSAlternateContent::BeginHandle(TXPGBase* ACurrent) {
  FCurrent = ACurrent;
  FInChoice = false;
  FLevel = 0;
}

TXPGBase* TXPSAlternateContent::HandleElement(TXpgReadXML& AReader) {
  // Every start tag that reaches the router ends with its AfterTag, except
  // the AlternateContent tag itself (level 0), so FLevel is the nesting
  // level below mc:AlternateContent of elements the router absorbs.
  if (FInChoice) return FCurrent ? FCurrent->HandleElement(AReader) : nullptr;
  const int32_t level = FLevel++;
  if (level == 1) FInChoice = AReader.CmpTag(u"Choice");
  return this;
}

void TXPSAlternateContent::AfterTag() {
  if (FLevel > 1) --FLevel;
}

// ---- TXPGReader -------------------------------------------------------------------

TXPGReader::TXPGReader(TXpgPErrors* AErrors, TXPGBase* ARoot)
    : xpgQELCommon::TXPGReader(AErrors, ARoot) {
  DocxEnums();
}

TXPGReader::~TXPGReader() = default;

void TXPGReader::BeginTag() {
  if (FCurrent) FCurrent->BeforeTag(*this);
  if (!FIncludeNamespace) {
    // Declarations go before the prefixes: once cleared, "xmlns:w" would
    // read as an attribute "w".
    bool declarations = false;
    for (int32_t i = 0; i < FAttrList.Count() && !declarations; ++i)
      declarations = XPGIsNamespaceDecl(FAttrList.GetAttributes(i));
    if (declarations) {
      std::vector<std::pair<std::u16string, std::u16string>> kept;
      for (int32_t i = 0; i < FAttrList.Count(); ++i)
        if (!XPGIsNamespaceDecl(FAttrList.GetAttributes(i)))
          kept.emplace_back(FAttrList.GetAttributes(i), FAttrList.GetValues(i));
      FAttrList.Clear();
      for (const auto& [name, value] : kept) FAttrList.Add(name, value);
    }
    ClearNamespace();
    FAttrList.ClearNamespace();
  }
  xpgQELCommon::TXPGReader::BeginTag();
}

TXPGBase* TXPGReader::BeginAlternateContent(TXPGBase* ACurrent) {
  // An mc:AlternateContent that reaches a router directly (as a child of
  // mc:AlternateContent or of an absorbed branch) is absorbed by it; inside
  // a Choice it belongs to the router's holder.
  TXPGBase* holder = ACurrent;
  for (const TOpen& open : FAlternateContent) {
    if (open.Router.get() != ACurrent) continue;
    if (!open.Router->FInChoice) return ACurrent;
    holder = open.Router->FCurrent;
    break;
  }
  auto router = std::make_unique<TXPSAlternateContent>();
  router->BeginHandle(holder);
  TXPGBase* result = router.get();
  FAlternateContent.push_back({std::move(router), FStack.size()});
  return result;
}

void TXPGReader::EndElement(size_t ADepth) {
  if (!FAlternateContent.empty() && FAlternateContent.back().Depth == ADepth)
    FAlternateContent.pop_back();
}

// ---- Hand-written members of generated classes ---------------------------------

bool TCT_OnOff::GetIsOn() const {
  return FVal == stooTrue || FVal == stooOn || FVal == stoo1;
}

void TCT_OnOff::SetIsOn(bool AValue) { FVal = AValue ? stooOn : stooOff; }

void TCT_Rel::AssignAttributes(TXpgXMLAttributeList& AAttributes) {
  for (int32_t i = 0; i < AAttributes.Count(); ++i) {
    const std::u16string& name = AAttributes.GetAttributes(i);
    if (XPGIsNamespaceDecl(name)) continue;
    // Exactly "r:id": where the reader dropped the prefix the attribute
    // arrives as "id" and is not taken.
    if (name == u"r:id")
      FR_Id = AAttributes.GetValues(i);
    else
      XPGReportUnknownAttribute(FOwner, name);
    break;  // only the first attribute is looked at
  }
}

void TCT_Rel::WriteAttributes(TXpgWriteXML& AWriter) {
  const bool prefixed = AWriter.FUseAttrNS;
  AWriter.FUseAttrNS = false;  // r:id, never w:r:id
  AWriter.AddAttribute(u"r:id", FR_Id);
  AWriter.FUseAttrNS = prefixed;
}

void TCT_Hyperlink::AssignAttributes(TXpgXMLAttributeList& AAttributes) {
  for (int32_t i = 0; i < AAttributes.Count(); ++i) {
    const std::u16string& name = AAttributes.GetAttributes(i);
    if (XPGIsNamespaceDecl(name)) continue;
    const std::u16string& value = AAttributes.GetValues(i);
    // The relationship id: "r:id" where prefixes are kept, "id" where the
    // reader dropped them.
    if (name == u"r:id" || name == u"id") {
      FR_Id = value;
      continue;
    }
    const std::u16string_view local = XPGLocalName(name);
    if (local == u"tgtFrame")
      FTgtFrame = value;
    else if (local == u"tooltip")
      FTooltip = value;
    else if (local == u"docLocation")
      FDocLocation = value;
    else if (local == u"history")
      FHistory = StrToOnOff(value);
    else if (local == u"anchor")
      FAnchor = value;
    else
      XPGReportUnknownAttribute(FOwner, name);
  }
}

void TCT_Hyperlink::WriteAttributes(TXpgWriteXML& AWriter) {
  if (!FTgtFrame.empty()) AWriter.AddAttribute(u"tgtFrame", FTgtFrame);
  if (!FTooltip.empty()) AWriter.AddAttribute(u"tooltip", FTooltip);
  if (!FDocLocation.empty()) AWriter.AddAttribute(u"docLocation", FDocLocation);
  if (ValidOnOff(FHistory)) AWriter.AddAttribute(u"history", StrTST_OnOff[FHistory]);
  if (!FAnchor.empty()) AWriter.AddAttribute(u"anchor", FAnchor);
  if (!FR_Id.empty()) {
    const bool prefixed = AWriter.FUseAttrNS;
    AWriter.FUseAttrNS = false;  // r:id, never w:r:id
    AWriter.AddAttribute(u"r:id", FR_Id);
    AWriter.FUseAttrNS = prefixed;
  }
}

bool TEG_RangeMarkupElements::IsBegin() const {
  return FBookmarkStart != nullptr || FCommentRangeStart != nullptr;
}

// ---- TCT_EmptyXpgList ----------------------------------------------------------------

TCT_Empty* TCT_EmptyXpgList::GetItems(int32_t AIndex) const {
  return static_cast<TCT_Empty*>(TXPGBaseObjectList::GetItems(AIndex));
}

TCT_Empty* TCT_EmptyXpgList::Add() {
  auto* item = new TCT_Empty(FOwner);
  TXPGBaseObjectList::Add(item);
  return item;
}

int32_t TCT_EmptyXpgList::CheckAssigned() {
  for (int32_t i = 0; i < Count(); ++i) GetItems(i)->CheckAssigned();
  FAssigned = Count() > 0;
  return Count();
}

void TCT_EmptyXpgList::Write(TXpgWriteXML& AWriter, std::u16string_view AName) {
  for (int32_t i = 0; i < Count(); ++i) AWriter.SimpleTag(AName);
}

}  // namespace xpgQELDOCX
