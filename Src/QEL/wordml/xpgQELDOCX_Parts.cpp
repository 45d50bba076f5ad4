#include "QEL/wordml/xpgQELDOCX_Parts.h"

#include "QEL/xml/xpgQELPUtils.h"

namespace xpgQELDOCX {

using namespace xpgQELCommon;

namespace {

// Keeps the attributes of the tag being read, names as written in the file.
// A name already kept is skipped: two attributes of one name would make the
// written root element malformed.
void KeepRootAttributes(TXPGRootAttributes& AKept, TXpgReadXML& AReader) {
  for (int32_t i = 0; i < AReader.FAttrList.Count(); ++i) {
    const std::u16string& name = AReader.FAttrList.GetAttributes(i);
    bool known = false;
    for (const auto& kept : AKept) known = known || kept.first == name;
    if (!known) AKept.emplace_back(name, AReader.FAttrList.GetValues(i));
  }
}

// The first element named (locally) imagedata, depth first.
const TXPGAnyElement* FindImageData(const TXPGAnyElements& AList) {
  for (int32_t i = 0; i < AList.Count(); ++i) {
    const TXPGAnyElement* e = AList.Items(i);
    if (XPGLocalName(e->FElementName) == u"imagedata") return e;
    if (e->FChildren)
      if (const TXPGAnyElement* found = FindImageData(*e->FChildren)) return found;
  }
  return nullptr;
}

}  // namespace

// ---- Departures of the numbering classes ---------------------------------------------

void TCT_NumPicBullet::Write(TXpgWriteXML& AWriter) {
  // pict is always there, empty when it has nothing to say.
  if (FPict && FPict->Assigned())
    XPGWriteChild(AWriter, *FPict, u"pict");
  else
    AWriter.SimpleTag(u"pict");
}

std::u16string TCT_NumPicBullet::GetPictRelId() const {
  if (!FPict) return {};
  const TXPGAnyElement* image = FindImageData(FPict->FChildren);
  if (!image) return {};
  for (int32_t i = 0; i < image->FAttributes.Count(); ++i) {
    const std::u16string& name = image->FAttributes.GetAttributes(i);
    // r:id (whatever the document's prefix of the relationships namespace);
    // o:relid is the legacy form and not a part relationship of this part.
    if (name != u"id" && XPGLocalName(name) == u"id") return image->FAttributes.GetValues(i);
  }
  return {};
}

void TCT_Num::Write(TXpgWriteXML& AWriter) {
  // abstractNumId is always written; a missing or unset one as an empty
  // element (never with the not-set marker as its value).
  if (FAbstractNumId && FAbstractNumId->Assigned() && FAbstractNumId->FVal != XPGIntNotSet)
    XPGWriteChild(AWriter, *FAbstractNumId, u"abstractNumId");
  else
    AWriter.SimpleTag(u"abstractNumId");
  if (FLvlOverrideXpgList) FLvlOverrideXpgList->Write(AWriter, u"lvlOverride");
  WriteForeign(AWriter);
}

TST_Jc TCT_Lvl::GetJcOrDefault() const {
  return FLvlJc && ValidJc(FLvlJc->FVal) ? FLvlJc->FVal : stjLeft;
}

TST_NumberFormat TCT_Lvl::GetNumFmtOrDefault() const {
  return FNumFmt && ValidNumberFormat(FNumFmt->FVal) ? FNumFmt->FVal : stnfDecimal;
}

// ---- TXPGPartRoot ---------------------------------------------------------------------

template <typename TElement>
TXPGPartRoot<TElement>::TXPGPartRoot(TXPGDocBase* AOwner, std::u16string_view AName, bool ACountWithoutClass)
    : TXPGBase(AOwner), FName(AName), FCountWithoutClass(ACountWithoutClass) {
  FElementCount = 1;
}

template <typename TElement>
TXPGPartRoot<TElement>::~TXPGPartRoot() = default;

template <typename TElement>
TElement* TXPGPartRoot<TElement>::NewElement() {
  FElement = std::make_unique<TElement>(FOwner);
  return FElement.get();
}

template <typename TElement>
void TXPGPartRoot<TElement>::BeforeTag(TXpgReadXML& AReader) {
  KeepRootAttributes(FRootAttributes, AReader);
}

template <typename TElement>
TXPGBase* TXPGPartRoot<TElement>::HandleElement(TXpgReadXML& AReader) {
  if (!AReader.CmpTag(FName)) {
    XPGReportUnknownElement(FOwner, AReader.QName());
    return this;
  }
  TXPGBase* result = FElement ? FElement.get() : NewElement();
  result->FAssigneds = {xaRead};
  return result;
}

template <typename TElement>
int32_t TXPGPartRoot<TElement>::CheckAssigned() {
  FAssigneds = {};
  const bool counted = FCurrWriteClass ? *FCurrWriteClass == typeid(TElement) : FCountWithoutClass;
  const int32_t sum = FElement && counted ? FElement->CheckAssigned() : 0;
  if (sum > 0) FAssigneds.Include(xaElements);
  return sum;
}

template <typename TElement>
void TXPGPartRoot<TElement>::Write(TXpgWriteXML& AWriter) {
  if (FCurrWriteClass && *FCurrWriteClass != typeid(TElement)) return;
  AWriter.AddNamedAttributes(FRootAttributes);  // the names as read: xmlns:w, mc:Ignorable ...
  if (FElement && FElement->FAssigneds.Contains(xaElements)) {
    AWriter.BeginTag(FName);
    FElement->Write(AWriter);
    AWriter.EndTag();
  } else {
    AWriter.SimpleTag(FName);
  }
}

template <typename TElement>
void TXPGPartRoot<TElement>::Clear() {
  FAssigneds = {};
  FRootAttributes.clear();
  FElement.reset();
}

// ---- TXPGPartDocument -----------------------------------------------------------------

template <typename TRoot>
TXPGPartDocument<TRoot>::TXPGPartDocument()
    : FOwnErrors(std::make_unique<TXpgPErrors>()),
      FRoot(std::make_unique<TRoot>(this)),
      FWriter(std::make_unique<TXpgWriteXML>()) {
  FErrors = FOwnErrors.get();
  FReader = std::make_unique<TXPGReader>(FErrors, FRoot.get());
  FWriter->SetNamespace(u"w");
}

template <typename TRoot>
TXPGPartDocument<TRoot>::~TXPGPartDocument() {
  // The tree first, then the reader and the writer; the reporter last.
  FRoot.reset();
  FReader.reset();
  FWriter.reset();
}

template <typename TRoot>
void TXPGPartDocument<TRoot>::LoadFromStream(TStream& AStream) {
  FReadBytes = FReader->LoadFromStream(AStream);
}

template <typename TRoot>
void TXPGPartDocument<TRoot>::LoadFromFile(const std::u16string& AFilename) {
  TFileStream file(AFilename, fmOpenRead);
  LoadFromStream(file);
}

template <typename TRoot>
void TXPGPartDocument<TRoot>::SaveToStream(TStream& AStream, const std::type_info& AClassToWrite) {
  FRoot->FCurrWriteClass = &AClassToWrite;
  XPGWritePart(AStream, *FWriter, FReader->SeenBindings(), [this](TXpgWriteXML& AWriter) {
    FRoot->CheckAssigned();
    FRoot->Write(AWriter);
  }, FReadBytes);
}

template <typename TRoot>
void TXPGPartDocument<TRoot>::SaveToFile(const std::u16string& AFilename, const std::type_info& AClassToWrite) {
  WriteFileAtomic(AFilename, [&](TStream& AStream) { SaveToStream(AStream, AClassToWrite); });
}

template class TXPGPartRoot<TCT_Styles>;
template class TXPGPartRoot<TCT_Numbering>;
template class TXPGPartDocument<T__ROOT_Styles_>;
template class TXPGPartDocument<T__ROOT_Numbering_>;

}  // namespace xpgQELDOCX
