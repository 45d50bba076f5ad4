#include "QEL/xml/xpgQELWordDrawing.h"

#include <string>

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

// The frame around a drawing's picture: wp:docPr, a:graphic, a:graphicData
// and pic:pic (the writer's prefix is "wp" and attribute prefixing is off).
void WritePictureFrame(TXpgWriteXML& AWriter, TCT_DrwPicture& APict, int32_t ADocPrId,
                       const std::u16string& ADescr) {
  AWriter.AddAttribute(u"id", Int64ToStr(int64_t(ADocPrId) + 1));
  AWriter.AddAttribute(u"name", u"Picture " + XmlIntToStr(ADocPrId));
  AWriter.AddAttribute(u"descr", ADescr);
  AWriter.SimpleTag(u"docPr");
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

int32_t TCT_Anchor::CheckAssigned() {
  int32_t elems = 0;
  if (FSimplePos) elems += FSimplePos->CheckAssigned();
  if (FPositionH) elems += FPositionH->CheckAssigned();
  if (FPositionV) elems += FPositionV->CheckAssigned();
  if (FExtent) elems += FExtent->CheckAssigned();
  if (FEffectExtent) elems += FEffectExtent->CheckAssigned();
  elems += FEG_WrapType->CheckAssigned();
  if (FEG_WrapType->FWrapNone) ++elems;  // written whenever it exists
  if (FPict) elems += FPict->CheckAssigned() + 1;  // the frame is written in any case
  FAssigneds = elems > 0 ? TXpgAssigneds{xaElements} : TXpgAssigneds{xaAttributes};
  return elems > 0 ? elems : 1;
}

void TCT_Anchor::WriteAttributes(TXpgWriteXML& AWriter) {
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
  if (FPict) WritePictureFrame(AWriter, *FPict, FDocPr_Id, FDocPr_Descr);
}

int32_t TCT_Inline::CheckAssigned() {
  const int32_t attrs = (FDistT != 0) + (FDistB != 0) + (FDistL != 0) + (FDistR != 0);
  int32_t elems = 0;
  if (FExtent) elems += FExtent->CheckAssigned();
  if (FEffectExtent) elems += FEffectExtent->CheckAssigned();
  if (FPict) elems += FPict->CheckAssigned() + 1;  // the frame is written in any case
  FAssigneds = {};
  if (attrs > 0) FAssigneds.Include(xaAttributes);
  if (elems > 0) FAssigneds.Include(xaElements);
  return attrs + elems;
}

void TCT_Inline::Write(TXpgWriteXML& AWriter) {
  XPGWriteAssigned(AWriter, FExtent.get(), u"extent");
  XPGWriteAssigned(AWriter, FEffectExtent.get(), u"effectExtent");
  if (FPict) WritePictureFrame(AWriter, *FPict, FDocPr_Id, FDocPr_Descr);
}

// ---- Drawing ------------------------------------------------------------------------------------

TXPGBase* TCT_WordDrawing::HandleElement(TXpgReadXML& AReader) {
  // Kept as read: the reader has not dropped attribute prefixes yet.
  const TXpgXMLAttributeList& attrs = AReader.FAttrList;
  for (int32_t i = 0; i < attrs.Count(); ++i) FRootAttributes.Add(attrs.GetAttributes(i), attrs.GetValues(i));
  TXPGBase* result = nullptr;
  if (AReader.CmpTag(u"anchor"))
    result = Create_Anchor();
  else if (AReader.CmpTag(u"inline"))
    result = Create_Inline();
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
  // Root attributes that carry a prefix go onto the first element written,
  // each name once; unprefixed ones are the element's own attributes, which
  // it writes from its fields.
  bool rootPending = true;
  auto writeRoot = [&]() {
    if (!rootPending) return;
    rootPending = false;
    std::vector<std::u16string> done;
    for (int32_t i = 0; i < FRootAttributes.Count(); ++i) {
      const std::u16string& name = FRootAttributes.GetAttributes(i);
      if (name.find(u':') == std::u16string::npos && name != u"xmlns") continue;
      bool seen = false;
      for (const std::u16string& d : done) seen = seen || d == name;
      if (seen) continue;
      done.push_back(name);
      AWriter.AddAttribute(name, FRootAttributes.GetValues(i));
    }
  };
  if (FAnchor) {
    writeRoot();
    XPGWriteChild(AWriter, *FAnchor, u"anchor");  // attributes in any case
  }
  if (FInline) {
    writeRoot();
    XPGWriteChild(AWriter, *FInline, u"inline");
  }
  AWriter.FUseAttrNS = useAttrNS;
  AWriter.PopNS();
}

void TCT_WordDrawing::Clear() {
  FAssigneds = {};
  FAnchor.reset();
  FInline.reset();
  FRootAttributes.Clear();
}

}  // namespace xpgQELWordDrawing
