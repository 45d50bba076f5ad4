#include "QEL/xml/xpgQELWordDrawing.h"

#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "QEL/xml/xpgQELPUtils.h"

namespace xpgQELWordDrawing {

using namespace xpgQELCommon;

TXPGEnumTable& WordDrawingEnums() {
  // A function-local static: registered exactly once, after the shared
  // table exists (G_XPG_Enums creates and first fills it on its own first use).
  static TXPGEnumTable& table = [] () -> TXPGEnumTable& {
    TXPGEnumTable& t = xpgQELCommon::G_XPG_Enums();
    RegisterWordDrawingEnums(t);
    return t;
  }();
  return table;
}

namespace {

std::u16string Int64ToStr(int64_t AValue) {
  const std::string s = std::to_string(AValue);
  return std::u16string(s.begin(), s.end());
}

// "1" for any value but 0 (a not-set three-state boolean included).
std::u16string Bool3Text(uint8_t AValue) { return AValue != 0 ? u"1" : u"0"; }

// A kept direct child of an anchor or inline that belongs to the picture
// frame (between wp:docPr and a:graphic) rather than after it.
bool IsFrameChild(const TXPGAnyElement& AElement) {
  return XPGLocalName(AElement.FElementName) == u"cNvGraphicFramePr";
}

// The frame around a drawing's picture: wp:docPr (as read, or made from
// the picture object's id and description), the kept frame properties,
// a:graphic, a:graphicData and pic:pic (the writer's prefix is "wp" and
// attribute prefixing is off).
void WritePictureFrame(TXpgWriteXML& AWriter, TCT_DrwPicture& APict, TCT_DocPr* ADocPr, int32_t ADocPrId,
                       const std::u16string& ADescr, const TXPGAnyElements& AKept) {
  if (ADocPr) {
    XPGWriteChild(AWriter, *ADocPr, u"docPr");
  } else {
    AWriter.AddAttribute(u"id", Int64ToStr(int64_t(ADocPrId) + 1));
    AWriter.AddAttribute(u"name", u"Picture " + XmlIntToStr(ADocPrId));
    AWriter.AddAttribute(u"descr", ADescr);
    AWriter.SimpleTag(u"docPr");
  }
  for (int32_t i = 0; i < AKept.Count(); ++i)
    if (IsFrameChild(*AKept.Items(i))) AKept.Items(i)->Write(AWriter);
  AWriter.AddAttribute(u"xmlns:a", cNsDrawingMain);
  AWriter.PushNS(u"a");
  AWriter.BeginTag(u"graphic");
  AWriter.AddAttribute(u"uri", cNsDrawingPicture);
  AWriter.BeginTag(u"graphicData");
  AWriter.PushNS(std::u16string());
  AWriter.AddAttribute(u"xmlns:pic", cNsDrawingPicture);
  // The picture's required parts are written in any case.
  XPGWriteRequired(AWriter, &APict, u"pic:pic", true);
  AWriter.PopNS();
  AWriter.EndTag();  // a:graphicData
  AWriter.EndTag();  // a:graphic
  AWriter.PopNS();
}

// The content of an anchor or inline after its own children: the picture
// frame when there is a picture, then the kept children that follow it.
template <typename T>
void WriteFrameAndKept(TXpgWriteXML& AWriter, T& AHolder) {
  if (AHolder.FPict)
    WritePictureFrame(AWriter, *AHolder.FPict, AHolder.FDocPr.get(), AHolder.FDocPr_Id, AHolder.FDocPr_Descr,
                      *AHolder.FKept);
  for (int32_t i = 0; i < AHolder.FKept->Count(); ++i)
    if (!IsFrameChild(*AHolder.FKept->Items(i))) AHolder.FKept->Items(i)->Write(AWriter);
}

// What an anchor or inline has to write beyond its own children: the
// frame (counted once, docPr and picture with it) and the kept children.
template <typename T>
int32_t CountFrameAndKept(T& AHolder) {
  int32_t n = AHolder.FKept->CheckAssigned();
  if (AHolder.FDocPr) AHolder.FDocPr->CheckAssigned();
  if (AHolder.FPict) n += AHolder.FPict->CheckAssigned() + 1;  // the frame is written in any case
  return n;
}

// A direct child of an anchor or inline whose local name is none of
// AKnown is kept verbatim. The element's depth is learnt from its first
// child when the drawing did not set it.
template <typename T>
bool KeepsVerbatim(T& AHolder, TXpgReadXML& AReader, std::initializer_list<std::u16string_view> AKnown) {
  if (AHolder.FReadDepth <= 0) AHolder.FReadDepth = AReader.Depth() - 1;
  if (AReader.Depth() != AHolder.FReadDepth + 1) return false;
  const std::u16string local = AReader.Tag();
  for (std::u16string_view known : AKnown)
    if (local == known) return false;
  return true;
}

// The children of an anchor and an inline both have: wp:docPr, the
// picture found at any depth, the extents; nullptr for the others.
template <typename T>
TXPGBase* HandleFrameChild(T& AHolder, TXpgReadXML& AReader) {
  TXPGBase* result = nullptr;
  if (AReader.CmpTag(u"pic")) {
    result = AHolder.Create_Pict();
  } else if (AReader.CmpTag(u"extent")) {
    result = AHolder.Create_Extent();
  } else if (AReader.CmpTag(u"effectExtent")) {
    result = AHolder.Create_EffectExtent();
  } else if (AReader.CmpTag(u"docPr") && AReader.Depth() == AHolder.FReadDepth + 1) {
    if (!AHolder.FDocPr) AHolder.FDocPr = std::make_unique<TCT_DocPr>(AHolder.FOwner);
    result = AHolder.FDocPr.get();
  }
  if (result) result->FAssigneds = {xaRead};
  return result;
}

// Prefix dropping back on after a kept child of an anchor or inline or of
// its wp:docPr (the reader has come back to the holder).
template <typename T>
void StopVerbatim(T& AHolder) {
  AHolder.FVerbatim.Stop();
  if (AHolder.FDocPr) AHolder.FDocPr->AfterTag();
}

// The attributes of other namespaces and namespace declarations kept from
// the start tag, written before the element's own.
template <typename T>
void WriteOtherAttributes(TXpgWriteXML& AWriter, const T& AHolder) {
  for (int32_t i = 0; i < AHolder.FOtherAttributes.Count(); ++i)
    AWriter.AddAttribute(AHolder.FOtherAttributes.GetAttributes(i), AHolder.FOtherAttributes.GetValues(i));
}

constexpr std::initializer_list<std::u16string_view> cAnchorChildren = {
    u"simplePos", u"positionH", u"positionV", u"extent", u"effectExtent", u"wrapNone", u"wrapSquare",
    u"wrapTight", u"wrapThrough", u"wrapTopAndBottom", u"docPr", u"graphic", u"pic"};
constexpr std::initializer_list<std::u16string_view> cInlineChildren = {u"extent", u"effectExtent", u"docPr",
                                                                        u"graphic", u"pic"};

// A kept element whose children are kept the same way. Text that is only
// line breaks and indentation (as the writer puts after every tag) is
// layout, not content.
class TVerbatimElement : public TXPGAnyElement {
 public:
  using TXPGAnyElement::TXPGAnyElement;
  TXPGBase* HandleElement(TXpgReadXML& AReader) override {
    if (!FChildren) FChildren = std::make_unique<TXPGAnyElements>();
    return TXPGVerbatimReading::Keep(*FChildren, AReader);
  }
};

// CheckAssigned of a wrap that always writes its polygon: counts at least 1
// and always has element content.
template <typename T>
int32_t CountWrapWithPolygon(T& AWrap) {
  AWrap.FAssigneds = {xaAttributes, xaElements};
  return 1 + (AWrap.FWrapPolygon ? AWrap.FWrapPolygon->CheckAssigned() : 0);
}

template <typename T>
void WriteWrapPolygon(TXpgWriteXML& AWriter, T& AWrap) {
  XPGWriteRequired(AWriter, AWrap.FWrapPolygon.get(), u"wrapPolygon");
}

// Reads the text children of a position; everything else is reported.
template <typename TPos, typename TAlign>
TXPGBase* HandlePositionChild(TPos& APos, TXpgReadXML& AReader, TAlign (*AStrToAlign)(std::u16string_view)) {
  if (AReader.CmpTag(u"posOffset"))
    APos.FPosOffset = XmlStrToIntDef(AReader.Text(), 0);
  else if (AReader.CmpTag(u"align"))
    APos.FAlign = AStrToAlign(AReader.Text());
  else
    XPGReportUnknownElement(APos.FOwner, AReader.QName());
  return &APos;
}

template <typename TPos>
int32_t CountPosition(TPos& APos) {
  APos.FAssigneds = {xaAttributes};
  if (APos.FPosOffset != XPGIntNotSet) APos.FAssigneds = {xaElements};
  return 1;
}

template <typename TPos>
void WritePosition(TPos& APos, TXpgWriteXML& AWriter, const std::u16string_view* AAlignTexts) {
  if (APos.FAlign != 0)
    AWriter.SimpleTextTag(u"align", AAlignTexts[APos.FAlign]);
  else if (APos.FPosOffset != cPosOffsetNotSet)
    AWriter.SimpleTextTag(u"posOffset", XmlIntToStr(APos.FPosOffset));
}

}  // namespace

// ---- Content kept verbatim ------------------------------------------------------------------

void TXPGVerbatimReading::Start(TXpgReadXML& AReader, bool AKeep) {
  Stop();
  if (AKeep && !AReader.FIncludeNamespace) {
    AReader.FIncludeNamespace = true;
    FReader = &AReader;
  }
}

void TXPGVerbatimReading::Stop() {
  if (FReader) FReader->FIncludeNamespace = false;
  FReader = nullptr;
}

TXPGBase* TXPGVerbatimReading::Keep(TXPGAnyElements& AList, TXpgReadXML& AReader) {
  std::u16string text = AReader.Text();
  const bool layout = text.find_first_not_of(u" \t\r\n") == std::u16string::npos &&
                      text.find_first_of(u"\r\n") != std::u16string::npos;
  if (layout) text.clear();
  auto* child = new TVerbatimElement(AReader.QName(), text);
  AList.TObjectList<TXPGAnyElement>::Add(child);
  child->FAssigneds = {xaRead};
  return child;
}

// ---- Picture --------------------------------------------------------------------------

int32_t TCT_NonVisualPictureProperties::CheckAssigned() {
  const int32_t attrs = FPreferRelativeResize ? 0 : 1;
  const int32_t elems = FA_PicLocks ? FA_PicLocks->CheckAssigned() : 0;
  FAssigneds = {xaElements};
  if (attrs > 0) FAssigneds.Include(xaAttributes);
  return 1 + attrs + elems;
}

void TCT_PictureNonVisual::Write(TXpgWriteXML& AWriter) {
  XPGWriteAssigned(AWriter, FCNvPr.get(), u"pic:cNvPr");
  XPGWriteRequired(AWriter, FCNvPicPr.get(), u"pic:cNvPicPr");
}

void TCT_DrwPicture::Write(TXpgWriteXML& AWriter) {
  XPGWriteRequired(AWriter, FNvPicPr.get(), u"pic:nvPicPr");
  XPGWriteRequired(AWriter, FBlipFill.get(), u"pic:blipFill");
  XPGWriteRequired(AWriter, FSpPr.get(), u"pic:spPr");
  XPGWriteAssigned(AWriter, FStyle.get(), u"pic:style");
}

// ---- Wraps ------------------------------------------------------------------------------

int32_t TCT_WrapNone::CheckAssigned() {
  FAssigneds = {};
  return 0;
}

int32_t TCT_WrapTight::CheckAssigned() { return CountWrapWithPolygon(*this); }
void TCT_WrapTight::Write(TXpgWriteXML& AWriter) { WriteWrapPolygon(AWriter, *this); }
int32_t TCT_WrapThrough::CheckAssigned() { return CountWrapWithPolygon(*this); }
void TCT_WrapThrough::Write(TXpgWriteXML& AWriter) { WriteWrapPolygon(AWriter, *this); }

// ---- Positions ----------------------------------------------------------------------------

TXPGBase* TCT_PosH::HandleElement(TXpgReadXML& AReader) {
  return HandlePositionChild(*this, AReader, &StrToAlignH);
}
int32_t TCT_PosH::CheckAssigned() { return CountPosition(*this); }
void TCT_PosH::Write(TXpgWriteXML& AWriter) { WritePosition(*this, AWriter, StrTST_AlignH); }
void TCT_PosH::Clear() {
  FAssigneds = {};
  FPosOffset = cPosOffsetNotSet;
}

TXPGBase* TCT_PosV::HandleElement(TXpgReadXML& AReader) {
  return HandlePositionChild(*this, AReader, &StrToAlignV);
}
int32_t TCT_PosV::CheckAssigned() { return CountPosition(*this); }
void TCT_PosV::Write(TXpgWriteXML& AWriter) { WritePosition(*this, AWriter, StrTST_AlignV); }
void TCT_PosV::Clear() {
  FAssigneds = {};
  FPosOffset = cPosOffsetNotSet;
}

// ---- Anchor and inline -----------------------------------------------------------------------

TXPGBase* TCT_DocPr::HandleElement(TXpgReadXML& AReader) { return TXPGVerbatimReading::Keep(*FKept, AReader); }
void TCT_DocPr::BeforeTag(TXpgReadXML& AReader) { FVerbatim.Start(AReader, true); }
void TCT_DocPr::AfterTag() { FVerbatim.Stop(); }

TXPGBase* TCT_Anchor::HandleElement(TXpgReadXML& AReader) {
  if (KeepsVerbatim(*this, AReader, cAnchorChildren)) return TXPGVerbatimReading::Keep(*FKept, AReader);
  TXPGBase* result = HandleFrameChild(*this, AReader);
  if (!result) {
    if (AReader.CmpTag(u"simplePos"))
      result = Create_SimplePos();
    else if (AReader.CmpTag(u"positionH"))
      result = Create_PositionH();
    else if (AReader.CmpTag(u"positionV"))
      result = Create_PositionV();
    if (result) result->FAssigneds = {xaRead};
  }
  if (!result) {
    result = FEG_WrapType->HandleElement(AReader);
    if (result) result->FAssigneds = {xaRead};
  }
  if (!result) {
    // Frame elements (a:graphic, a:graphicData): their attributes and
    // children come to the anchor, so the picture is found below them.
    XPGReportUnknownElement(FOwner, AReader.QName());
    return this;
  }
  return result;
}

void TCT_Anchor::BeforeTag(TXpgReadXML& AReader) {
  FVerbatim.Start(AReader, KeepsVerbatim(*this, AReader, cAnchorChildren));
}

void TCT_Anchor::AfterTag() { StopVerbatim(*this); }

int32_t TCT_Anchor::CheckAssigned() {
  int32_t elems = 0;
  if (FSimplePos) elems += FSimplePos->CheckAssigned();
  if (FPositionH) elems += FPositionH->CheckAssigned();
  if (FPositionV) elems += FPositionV->CheckAssigned();
  if (FExtent) elems += FExtent->CheckAssigned();
  if (FEffectExtent) elems += FEffectExtent->CheckAssigned();
  elems += FEG_WrapType->CheckAssigned();
  if (FEG_WrapType->FWrapNone) ++elems;  // written whenever it exists
  elems += CountFrameAndKept(*this);
  FAssigneds = elems > 0 ? TXpgAssigneds{xaElements} : TXpgAssigneds{xaAttributes};
  return elems > 0 ? elems : 1;
}

void TCT_Anchor::WriteAttributes(TXpgWriteXML& AWriter) {
  WriteOtherAttributes(AWriter, *this);
  if (FDistT != XPGIntNotSet) AWriter.AddAttribute(u"distT", XmlIntToStr(FDistT));
  if (FDistB != XPGIntNotSet) AWriter.AddAttribute(u"distB", XmlIntToStr(FDistB));
  if (FDistL != XPGIntNotSet) AWriter.AddAttribute(u"distL", XmlIntToStr(FDistL));
  if (FDistR != XPGIntNotSet) AWriter.AddAttribute(u"distR", XmlIntToStr(FDistR));
  AWriter.AddAttribute(u"simplePos", u"0");
  // Required: 0 when never set (no not-set marker is written).
  AWriter.AddAttribute(u"relativeHeight", XmlIntToStr(FRelativeHeight != XPGIntNotSet ? FRelativeHeight : 0));
  AWriter.AddAttribute(u"behindDoc", Bool3Text(FBehindDoc));
  AWriter.AddAttribute(u"locked", Bool3Text(FLocked));
  AWriter.AddAttribute(u"layoutInCell", Bool3Text(FLayoutInCell));
  if (FHidden != 2) AWriter.AddAttribute(u"hidden", Bool3Text(FHidden));
  AWriter.AddAttribute(u"allowOverlap", Bool3Text(FAllowOverlap));
}

void TCT_Anchor::Write(TXpgWriteXML& AWriter) {
  XPGWriteAssigned(AWriter, FSimplePos.get(), u"simplePos");
  XPGWriteAssigned(AWriter, FPositionH.get(), u"positionH");
  XPGWriteAssigned(AWriter, FPositionV.get(), u"positionV");
  XPGWriteAssigned(AWriter, FExtent.get(), u"extent");
  XPGWriteAssigned(AWriter, FEffectExtent.get(), u"effectExtent");
  FEG_WrapType->Write(AWriter);
  WriteFrameAndKept(AWriter, *this);
}

void TCT_Anchor::Clear() {
  FAssigneds = {};
  FDistT = FDistB = FDistL = FDistR = XPGIntNotSet;
  FRelativeHeight = XPGIntNotSet;
  FBehindDoc = FLocked = FLayoutInCell = FHidden = FAllowOverlap = 2;
  FSimplePos.reset();
  FPositionH.reset();
  FPositionV.reset();
  FExtent.reset();
  FEffectExtent.reset();
  FEG_WrapType->Clear();
  FPict.reset();
  FDocPr.reset();
  FKept->Clear();
  FOtherAttributes.Clear();
  FReadDepth = 0;
  FVerbatim.Stop();
}

TXPGBase* TCT_Inline::HandleElement(TXpgReadXML& AReader) {
  if (KeepsVerbatim(*this, AReader, cInlineChildren)) return TXPGVerbatimReading::Keep(*FKept, AReader);
  if (TXPGBase* result = HandleFrameChild(*this, AReader)) return result;
  XPGReportUnknownElement(FOwner, AReader.QName());
  return this;
}

void TCT_Inline::BeforeTag(TXpgReadXML& AReader) {
  FVerbatim.Start(AReader, KeepsVerbatim(*this, AReader, cInlineChildren));
}

void TCT_Inline::AfterTag() { StopVerbatim(*this); }

int32_t TCT_Inline::CheckAssigned() {
  const int32_t attrs =
      (FDistT != 0) + (FDistB != 0) + (FDistL != 0) + (FDistR != 0) + FOtherAttributes.Count();
  int32_t elems = 0;
  if (FExtent) elems += FExtent->CheckAssigned();
  if (FEffectExtent) elems += FEffectExtent->CheckAssigned();
  elems += CountFrameAndKept(*this);
  FAssigneds = {};
  if (attrs > 0) FAssigneds.Include(xaAttributes);
  if (elems > 0) FAssigneds.Include(xaElements);
  return attrs + elems;
}

void TCT_Inline::WriteAttributes(TXpgWriteXML& AWriter) {
  WriteOtherAttributes(AWriter, *this);
  AWriter.AddAttribute(u"distT", XmlIntToStr(FDistT));
  AWriter.AddAttribute(u"distB", XmlIntToStr(FDistB));
  AWriter.AddAttribute(u"distL", XmlIntToStr(FDistL));
  AWriter.AddAttribute(u"distR", XmlIntToStr(FDistR));
}

void TCT_Inline::Write(TXpgWriteXML& AWriter) {
  XPGWriteAssigned(AWriter, FExtent.get(), u"extent");
  XPGWriteAssigned(AWriter, FEffectExtent.get(), u"effectExtent");
  WriteFrameAndKept(AWriter, *this);
}

void TCT_Inline::Clear() {
  FAssigneds = {};
  FDistT = FDistB = FDistL = FDistR = 0;
  FExtent.reset();
  FEffectExtent.reset();
  FPict.reset();
  FDocPr.reset();
  FKept->Clear();
  FOtherAttributes.Clear();
  FReadDepth = 0;
  FVerbatim.Stop();
}

// ---- Drawing ------------------------------------------------------------------------------------

namespace {

// Hands the attributes of other namespaces and the namespace declarations
// of AAttributes (qualified names as read) to the anchor or inline, and
// leaves it its own ones in the reader's list, so that a reader that drops
// prefixes does not report "wp14:anchorId" as an unknown "anchorId". A
// declaration of "wp" is not kept: the element is written with that prefix
// as the part declares it.
template <typename T>
void TakeOtherAttributes(T& AElement, const TXpgXMLAttributeList& AAttributes, TXpgReadXML& AReader) {
  std::vector<std::pair<std::u16string, std::u16string>> own;
  bool taken = false;
  for (int32_t i = 0; i < AAttributes.Count(); ++i) {
    const std::u16string& name = AAttributes.GetAttributes(i);
    if (name == u"xmlns:wp") {
      taken = true;
    } else if (XPGIsNamespaceDecl(name) || name.find(u':') != std::u16string::npos) {
      AElement.FOtherAttributes.Add(name, AAttributes.GetValues(i));
      taken = true;
    } else {
      own.emplace_back(name, AAttributes.GetValues(i));
    }
  }
  if (!taken) return;
  AReader.FAttrList.Clear();
  for (const auto& [name, value] : own) AReader.FAttrList.Add(name, value);
}

}  // namespace

void TCT_WordDrawing::BeforeTag(TXpgReadXML& AReader) {
  FTagAttributes.Assign(AReader.FAttrList);
  FTagAttributesTaken = true;
}

void TCT_WordDrawing::AfterTag() {
  if (FAnchor) FAnchor->AfterTag();
  if (FInline) FInline->AfterTag();
}

TXPGBase* TCT_WordDrawing::HandleElement(TXpgReadXML& AReader) {
  // The attributes as read: taken by BeforeTag before a reader that drops
  // prefixes has done so, else the reader's own (prefixes kept).
  TXpgXMLAttributeList readerAttributes;
  if (!FTagAttributesTaken) readerAttributes.Assign(AReader.FAttrList);
  const TXpgXMLAttributeList& attrs = FTagAttributesTaken ? FTagAttributes : readerAttributes;
  FTagAttributesTaken = false;
  for (int32_t i = 0; i < attrs.Count(); ++i) FRootAttributes.Add(attrs.GetAttributes(i), attrs.GetValues(i));
  TXPGBase* result = nullptr;
  if (AReader.CmpTag(u"anchor")) {
    TCT_Anchor* anchor = Create_Anchor();
    anchor->FReadDepth = AReader.Depth();
    TakeOtherAttributes(*anchor, attrs, AReader);
    result = anchor;
  } else if (AReader.CmpTag(u"inline")) {
    TCT_Inline* in = Create_Inline();
    in->FReadDepth = AReader.Depth();
    TakeOtherAttributes(*in, attrs, AReader);
    result = in;
  }
  FTagAttributes.Clear();
  if (!result) {
    XPGReportUnknownElement(FOwner, AReader.QName());
    return this;
  }
  result->FAssigneds = {xaRead};
  return result;
}

void TCT_WordDrawing::Write(TXpgWriteXML& AWriter) {
  AWriter.PushNS(u"wp");
  const bool useAttrNS = AWriter.FUseAttrNS;
  AWriter.FUseAttrNS = false;
  if (FAnchor) XPGWriteChild(AWriter, *FAnchor, u"anchor");  // attributes in any case
  if (FInline) XPGWriteChild(AWriter, *FInline, u"inline");
  AWriter.FUseAttrNS = useAttrNS;
  AWriter.PopNS();
}

void TCT_WordDrawing::Clear() {
  FAssigneds = {};
  FAnchor.reset();
  FInline.reset();
  FRootAttributes.Clear();
  FTagAttributes.Clear();
  FTagAttributesTaken = false;
}

}  // namespace xpgQELWordDrawing
