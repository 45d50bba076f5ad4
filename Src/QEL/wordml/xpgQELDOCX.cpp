#include "QEL/wordml/xpgQELDOCX.h"

#include <iterator>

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

// ---- Run properties ------------------------------------------------------------

void TCT_Shd::Clear() {
  FAssigneds = {};
  FVal = stsClear;
  FColor->Clear();
  FFill->Clear();
}

void TCT_Shd::AssignAttributes(TXpgXMLAttributeList& AAttributes) {
  for (int32_t i = 0; i < AAttributes.Count(); ++i) {
    const std::u16string& name = AAttributes.GetAttributes(i);
    if (XPGIsNamespaceDecl(name)) continue;
    const std::u16string_view local = XPGLocalName(name);
    const std::u16string& value = AAttributes.GetValues(i);
    if (local == u"val")
      FVal = StrToShd(value);
    else if (local == u"color")
      ReadUnionTST_HexColor(value, FColor->FVal);
    else if (local == u"themeColor")
      FColor->FThemeColor = StrToThemeColor(value);
    else if (local == u"themeTint")
      FColor->FThemeTint = XPGReadHex(value);
    else if (local == u"themeShade")
      FColor->FThemeShade = XPGReadHex(value);
    else if (local == u"fill")
      ReadUnionTST_HexColor(value, FFill->FVal);
    else if (local == u"themeFill")
      FFill->FThemeColor = StrToThemeColor(value);
    else if (local == u"themeFillTint")
      FFill->FThemeTint = XPGReadHex(value);
    else if (local == u"themeFillShade")
      FFill->FThemeShade = XPGReadHex(value);
    else
      XPGReportUnknownAttribute(FOwner, name);
  }
}

namespace {

// The colour, theme colour, tint and shade of one colour of a shading,
// under the given attribute names; each only when set.
void WriteShdColor(TXpgWriteXML& AWriter, const TCT_Color& AColor, std::u16string_view AVal,
                   std::u16string_view ATheme, std::u16string_view ATint, std::u16string_view AShade) {
  if (AColor.FVal.nVal == 0 || AColor.FVal.nVal == 1)
    AWriter.AddAttribute(AVal, WriteUnionTST_HexColor(AColor.FVal));
  if (ValidThemeColor(AColor.FThemeColor))
    AWriter.AddAttribute(ATheme, StrTST_ThemeColor[AColor.FThemeColor]);
  if (AColor.FThemeTint != XPGHexNotSet) AWriter.AddAttribute(ATint, XmlIntToHexStr(AColor.FThemeTint, 6));
  if (AColor.FThemeShade != XPGHexNotSet) AWriter.AddAttribute(AShade, XmlIntToHexStr(AColor.FThemeShade, 6));
}

}  // namespace

void TCT_Shd::WriteAttributes(TXpgWriteXML& AWriter) {
  if (ValidShd(FVal)) AWriter.AddAttribute(u"val", StrTST_Shd[FVal]);
  WriteShdColor(AWriter, *FColor, u"color", u"themeColor", u"themeTint", u"themeShade");
  WriteShdColor(AWriter, *FFill, u"fill", u"themeFill", u"themeFillTint", u"themeFillShade");
}

namespace {

// A character toggle: bare when on, with the text it holds when off.
void WriteToggle(TXpgWriteXML& AWriter, TCT_OnOff* AChild, std::u16string_view AName) {
  if (!AChild) return;
  if (!AChild->GetIsOn() && ValidOnOff(AChild->FVal)) AWriter.AddAttribute(u"val", StrTST_OnOff[AChild->FVal]);
  AWriter.SimpleTag(AName);
}

// An element written with its attributes whenever it exists.
template <typename T>
void WriteLeaf(TXpgWriteXML& AWriter, T* AChild, std::u16string_view AName) {
  if (!AChild) return;
  AChild->WriteAttributes(AWriter);
  AWriter.SimpleTag(AName);
}

}  // namespace

void TEG_RPrBase::Write(TXpgWriteXML& AWriter) {
  WriteLeaf(AWriter, FRStyle.get(), u"rStyle");
  WriteLeaf(AWriter, FRFonts.get(), u"rFonts");
  WriteToggle(AWriter, FB.get(), u"b");
  WriteToggle(AWriter, FBCs.get(), u"bCs");
  WriteToggle(AWriter, FI.get(), u"i");
  WriteToggle(AWriter, FICs.get(), u"iCs");
  WriteToggle(AWriter, FCaps.get(), u"caps");
  WriteToggle(AWriter, FSmallCaps.get(), u"smallCaps");
  WriteToggle(AWriter, FStrike.get(), u"strike");
  WriteToggle(AWriter, FDstrike.get(), u"dstrike");
  WriteToggle(AWriter, FOutline.get(), u"outline");
  WriteToggle(AWriter, FShadow.get(), u"shadow");
  WriteToggle(AWriter, FEmboss.get(), u"emboss");
  WriteToggle(AWriter, FImprint.get(), u"imprint");
  WriteToggle(AWriter, FNoProof.get(), u"noProof");
  WriteToggle(AWriter, FSnapToGrid.get(), u"snapToGrid");
  WriteToggle(AWriter, FVanish.get(), u"vanish");
  WriteToggle(AWriter, FWebHidden.get(), u"webHidden");
  WriteLeaf(AWriter, FColor.get(), u"color");
  WriteLeaf(AWriter, FSpacing.get(), u"spacing");
  WriteLeaf(AWriter, FW.get(), u"w");
  WriteLeaf(AWriter, FKern.get(), u"kern");
  WriteLeaf(AWriter, FPosition.get(), u"position");
  WriteLeaf(AWriter, FSz.get(), u"sz");
  WriteLeaf(AWriter, FSzCs.get(), u"szCs");
  WriteLeaf(AWriter, FHighlight.get(), u"highlight");
  WriteLeaf(AWriter, FU.get(), u"u");
  WriteLeaf(AWriter, FEffect.get(), u"effect");
  WriteLeaf(AWriter, FBdr.get(), u"bdr");
  WriteLeaf(AWriter, FShd.get(), u"shd");
  WriteLeaf(AWriter, FFitText.get(), u"fitText");
  WriteLeaf(AWriter, FVertAlign.get(), u"vertAlign");
  WriteLeaf(AWriter, FRtl.get(), u"rtl");
  WriteLeaf(AWriter, FCs.get(), u"cs");
  WriteLeaf(AWriter, FEm.get(), u"em");
  WriteLeaf(AWriter, FLang.get(), u"lang");
  WriteLeaf(AWriter, FEastAsianLayout.get(), u"eastAsianLayout");
  WriteLeaf(AWriter, FSpecVanish.get(), u"specVanish");
  WriteLeaf(AWriter, FOMath.get(), u"oMath");
}

int32_t TCT_RPrChange::CheckAssigned() {
  // The former formatting's flags first, so that it is written.
  if (FRPr) FRPr->CheckAssigned();
  FAssigneds = {xaAttributes};
  if (FRPr) FAssigneds.Include(xaElements);
  // A change read without its former formatting still counts: its author
  // and date must not be dropped (written with an empty rPr).
  return 1;
}

void TCT_RPrChange::Write(TXpgWriteXML& AWriter) {
  if (FRPr && FRPr->Assigned() && FRPr->FAssigneds.Contains(xaElements)) {
    AWriter.BeginTag(u"rPr");
    FRPr->Write(AWriter);
    AWriter.EndTag();
  } else {
    AWriter.SimpleTag(u"rPr");
  }
}

// ---- Runs -------------------------------------------------------------------------

namespace {

// A text element; xml:space="preserve" when a blank starts or ends the text
// (the only case where a reader could drop it). Empty text is not written.
void WriteText(TXpgWriteXML& AWriter, std::u16string_view AName, const std::u16string& AText) {
  if (AText.empty()) return;
  if (AText.front() == u' ' || AText.back() == u' ') {
    const bool prefixed = AWriter.FUseAttrNS;
    AWriter.FUseAttrNS = false;  // xml:space, never w:xml:space
    AWriter.AddAttribute(u"xml:space", u"preserve");
    AWriter.FUseAttrNS = prefixed;
  }
  AWriter.SimpleTextTag(AName, AText);
}

constexpr std::u16string_view kRunContentNames[] = {u"br", u"t", u"delText", u"instrText", u"delInstrText", u"noBreakHyphen", u"softHyphen", u"dayShort", u"monthShort", u"yearShort", u"dayLong", u"monthLong", u"yearLong", u"annotationRef", u"footnoteRef", u"endnoteRef", u"separator", u"continuationSeparator", u"sym", u"pgNum", u"cr", u"tab", u"fldChar", u"footnoteReference", u"endnoteReference", u"commentReference", u"ptab", u"lastRenderedPageBreak"};

}  // namespace

TXPGBase* TCT_Text::HandleElement(TXpgReadXML& AReader) {
  (void)AReader;
  return this;  // child elements of a text are absorbed without a report
}

int32_t TCT_Text::CheckAssigned() {
  FAssigneds = {};
  if (FContent.empty()) return 0;
  FAssigneds.Include(xaContent);
  return 1;
}

int32_t TEG_RPr::CheckAssigned() {
  FAssigneds = {};
  int32_t sum = FRPr ? FRPr->CheckAssigned() : 0;
  if (!FT.empty()) ++sum;
  if (!FdelText.empty()) ++sum;
  if (sum > 0) FAssigneds.Include(xaElements);
  return sum;
}

TXPGBase* TEG_RPr::HandleElement(TXpgReadXML& AReader) {
  if (AReader.CmpTag(u"rPr")) {
    TCT_RPr* rpr = Create_RPr();
    rpr->FAssigneds = {xaRead};
    return rpr;
  }
  if (AReader.CmpTag(u"t")) {
    FT = AReader.Text();
    return this;
  }
  return nullptr;
}

void TEG_RPr::Write(TXpgWriteXML& AWriter) {
  if (FRPr && FRPr->Assigned()) XPGWriteChild(AWriter, *FRPr, u"rPr");
  WriteText(AWriter, u"t", FT);
  WriteText(AWriter, u"delText", FdelText);
}

void TEG_RPr::Clear() {
  FAssigneds = {};
  FRPr.reset();
}

TCT_RPr* TEG_RPr::Create_RPr() {
  if (!FRPr) FRPr = std::make_unique<TCT_RPr>(FOwner);
  return FRPr.get();
}

TEG_RunInnerContent::TEG_RunInnerContent(TXPGDocBase* AOwner) : TXPGBase(AOwner) {}
TEG_RunInnerContent::~TEG_RunInnerContent() = default;

int32_t TEG_RunInnerContent::KindOf(std::u16string_view ALocal) {
  for (size_t i = 0; i < std::size(kRunContentNames); ++i)
    if (kRunContentNames[i] == ALocal) return int32_t(i);
  return -1;
}

bool TEG_RunInnerContent::Has(int32_t AKind) const {
  switch (AKind) {
    case 0: return FBr != nullptr;
    case 1: return FT != nullptr;
    case 2: return FDelText != nullptr;
    case 3: return FInstrText != nullptr;
    case 4: return FDelInstrText != nullptr;
    case 5: return FNoBreakHyphen != nullptr;
    case 6: return FSoftHyphen != nullptr;
    case 7: return FDayShort != nullptr;
    case 8: return FMonthShort != nullptr;
    case 9: return FYearShort != nullptr;
    case 10: return FDayLong != nullptr;
    case 11: return FMonthLong != nullptr;
    case 12: return FYearLong != nullptr;
    case 13: return FAnnotationRef != nullptr;
    case 14: return FFootnoteRef != nullptr;
    case 15: return FEndnoteRef != nullptr;
    case 16: return FSeparator != nullptr;
    case 17: return FContinuationSeparator != nullptr;
    case 18: return FSym != nullptr;
    case 19: return FPgNum != nullptr;
    case 20: return FCr != nullptr;
    case 21: return FTab != nullptr;
    case 22: return FFldChar != nullptr;
    case 23: return FFootnoteReference != nullptr;
    case 24: return FEndnoteReference != nullptr;
    case 25: return FCommentReference != nullptr;
    case 26: return FPtab != nullptr;
    case 27: return FLastRenderedPageBreak != nullptr;
    default: return false;
  }
}

TXPGBase* TEG_RunInnerContent::Take(int32_t AKind) {
  switch (AKind) {
    case 0: return Get(FBr);
    case 1: return Get(FT);
    case 2: return Get(FDelText);
    case 3: return Get(FInstrText);
    case 4: return Get(FDelInstrText);
    case 5: return Get(FNoBreakHyphen);
    case 6: return Get(FSoftHyphen);
    case 7: return Get(FDayShort);
    case 8: return Get(FMonthShort);
    case 9: return Get(FYearShort);
    case 10: return Get(FDayLong);
    case 11: return Get(FMonthLong);
    case 12: return Get(FYearLong);
    case 13: return Get(FAnnotationRef);
    case 14: return Get(FFootnoteRef);
    case 15: return Get(FEndnoteRef);
    case 16: return Get(FSeparator);
    case 17: return Get(FContinuationSeparator);
    case 18: return Get(FSym);
    case 19: return Get(FPgNum);
    case 20: return Get(FCr);
    case 21: return Get(FTab);
    case 22: return Get(FFldChar);
    case 23: return Get(FFootnoteReference);
    case 24: return Get(FEndnoteReference);
    case 25: return Get(FCommentReference);
    case 26: return Get(FPtab);
    case 27: return Get(FLastRenderedPageBreak);
    default: return nullptr;
  }
}

bool TEG_RunInnerContent::WouldReorder(int32_t AKind) const {
  for (int32_t k = AKind; k < int32_t(std::size(kRunContentNames)); ++k)
    if (Has(k)) return true;
  return false;
}

TCT_Br* TEG_RunInnerContent::Create_Br() { return Get(FBr); }
TCT_Text* TEG_RunInnerContent::Create_T() { return Get(FT); }
TCT_Text* TEG_RunInnerContent::Create_DelText() { return Get(FDelText); }
TCT_Text* TEG_RunInnerContent::Create_InstrText() { return Get(FInstrText); }
TCT_Text* TEG_RunInnerContent::Create_DelInstrText() { return Get(FDelInstrText); }
TCT_Empty* TEG_RunInnerContent::Create_NoBreakHyphen() { return Get(FNoBreakHyphen); }
TCT_Empty* TEG_RunInnerContent::Create_SoftHyphen() { return Get(FSoftHyphen); }
TCT_Empty* TEG_RunInnerContent::Create_DayShort() { return Get(FDayShort); }
TCT_Empty* TEG_RunInnerContent::Create_MonthShort() { return Get(FMonthShort); }
TCT_Empty* TEG_RunInnerContent::Create_YearShort() { return Get(FYearShort); }
TCT_Empty* TEG_RunInnerContent::Create_DayLong() { return Get(FDayLong); }
TCT_Empty* TEG_RunInnerContent::Create_MonthLong() { return Get(FMonthLong); }
TCT_Empty* TEG_RunInnerContent::Create_YearLong() { return Get(FYearLong); }
TCT_Empty* TEG_RunInnerContent::Create_AnnotationRef() { return Get(FAnnotationRef); }
TCT_Empty* TEG_RunInnerContent::Create_FootnoteRef() { return Get(FFootnoteRef); }
TCT_Empty* TEG_RunInnerContent::Create_EndnoteRef() { return Get(FEndnoteRef); }
TCT_Empty* TEG_RunInnerContent::Create_Separator() { return Get(FSeparator); }
TCT_Empty* TEG_RunInnerContent::Create_ContinuationSeparator() { return Get(FContinuationSeparator); }
TCT_Sym* TEG_RunInnerContent::Create_Sym() { return Get(FSym); }
TCT_Empty* TEG_RunInnerContent::Create_PgNum() { return Get(FPgNum); }
TCT_Empty* TEG_RunInnerContent::Create_Cr() { return Get(FCr); }
TCT_Empty* TEG_RunInnerContent::Create_Tab() { return Get(FTab); }
TCT_FldChar* TEG_RunInnerContent::Create_FldChar() { return Get(FFldChar); }
TCT_FtnEdnRef* TEG_RunInnerContent::Create_FootnoteReference() { return Get(FFootnoteReference); }
TCT_FtnEdnRef* TEG_RunInnerContent::Create_EndnoteReference() { return Get(FEndnoteReference); }
TCT_Markup* TEG_RunInnerContent::Create_CommentReference() { return Get(FCommentReference); }
TCT_PTab* TEG_RunInnerContent::Create_Ptab() { return Get(FPtab); }
TCT_Empty* TEG_RunInnerContent::Create_LastRenderedPageBreak() { return Get(FLastRenderedPageBreak); }

int32_t TEG_RunInnerContent::CheckAssigned() {
  FAssigneds = {};
  int32_t sum = 0;
  if (FBr) sum += FBr->CheckAssigned();
  if (FT) sum += FT->CheckAssigned();
  if (FDelText) sum += FDelText->CheckAssigned();
  if (FInstrText) sum += FInstrText->CheckAssigned();
  if (FDelInstrText) sum += FDelInstrText->CheckAssigned();
  if (FNoBreakHyphen) { FNoBreakHyphen->CheckAssigned(); ++sum; }
  if (FSoftHyphen) { FSoftHyphen->CheckAssigned(); ++sum; }
  if (FDayShort) { FDayShort->CheckAssigned(); ++sum; }
  if (FMonthShort) { FMonthShort->CheckAssigned(); ++sum; }
  if (FYearShort) { FYearShort->CheckAssigned(); ++sum; }
  if (FDayLong) { FDayLong->CheckAssigned(); ++sum; }
  if (FMonthLong) { FMonthLong->CheckAssigned(); ++sum; }
  if (FYearLong) { FYearLong->CheckAssigned(); ++sum; }
  if (FAnnotationRef) { FAnnotationRef->CheckAssigned(); ++sum; }
  if (FFootnoteRef) { FFootnoteRef->CheckAssigned(); ++sum; }
  if (FEndnoteRef) { FEndnoteRef->CheckAssigned(); ++sum; }
  if (FSeparator) { FSeparator->CheckAssigned(); ++sum; }
  if (FContinuationSeparator) { FContinuationSeparator->CheckAssigned(); ++sum; }
  if (FSym) sum += FSym->CheckAssigned();
  if (FPgNum) { FPgNum->CheckAssigned(); ++sum; }
  if (FCr) { FCr->CheckAssigned(); ++sum; }
  if (FTab) { FTab->CheckAssigned(); ++sum; }
  if (FFldChar) sum += FFldChar->CheckAssigned();
  if (FFootnoteReference) sum += FFootnoteReference->CheckAssigned();
  if (FEndnoteReference) sum += FEndnoteReference->CheckAssigned();
  if (FCommentReference) sum += FCommentReference->CheckAssigned();
  if (FPtab) sum += FPtab->CheckAssigned();
  if (FLastRenderedPageBreak) { FLastRenderedPageBreak->CheckAssigned(); ++sum; }
  if (sum > 0) FAssigneds.Include(xaElements);
  return sum;
}

TXPGBase* TEG_RunInnerContent::HandleElement(TXpgReadXML& AReader) {
  const int32_t kind = KindOf(AReader.QName());
  TXPGBase* child = Take(kind);
  if (!child) return nullptr;
  if (kind >= 1 && kind <= 4) {  // t, delText, instrText, delInstrText
    std::u16string text = AReader.Text();
    if (!text.empty()) static_cast<TCT_Text*>(child)->FContent = std::move(text);
  }
  child->FAssigneds = {xaRead};
  return child;
}

void TEG_RunInnerContent::Write(TXpgWriteXML& AWriter) {
  if (FBr && FBr->Assigned()) XPGWriteChild(AWriter, *FBr, u"br");
  if (FT) WriteText(AWriter, u"t", FT->FContent);
  if (FDelText) WriteText(AWriter, u"delText", FDelText->FContent);
  if (FInstrText) WriteText(AWriter, u"instrText", FInstrText->FContent);
  if (FDelInstrText) WriteText(AWriter, u"delInstrText", FDelInstrText->FContent);
  if (FNoBreakHyphen) AWriter.SimpleTag(u"noBreakHyphen");
  if (FSoftHyphen) AWriter.SimpleTag(u"softHyphen");
  if (FDayShort) AWriter.SimpleTag(u"dayShort");
  if (FMonthShort) AWriter.SimpleTag(u"monthShort");
  if (FYearShort) AWriter.SimpleTag(u"yearShort");
  if (FDayLong) AWriter.SimpleTag(u"dayLong");
  if (FMonthLong) AWriter.SimpleTag(u"monthLong");
  if (FYearLong) AWriter.SimpleTag(u"yearLong");
  if (FAnnotationRef) AWriter.SimpleTag(u"annotationRef");
  if (FFootnoteRef) AWriter.SimpleTag(u"footnoteRef");
  if (FEndnoteRef) AWriter.SimpleTag(u"endnoteRef");
  if (FSeparator) AWriter.SimpleTag(u"separator");
  if (FContinuationSeparator) AWriter.SimpleTag(u"continuationSeparator");
  if (FSym && FSym->Assigned()) XPGWriteChild(AWriter, *FSym, u"sym");
  if (FPgNum) AWriter.SimpleTag(u"pgNum");
  if (FCr) AWriter.SimpleTag(u"cr");
  if (FTab) AWriter.SimpleTag(u"tab");
  if (FFldChar && FFldChar->Assigned()) XPGWriteChild(AWriter, *FFldChar, u"fldChar");
  if (FFootnoteReference && FFootnoteReference->Assigned()) XPGWriteChild(AWriter, *FFootnoteReference, u"footnoteReference");
  if (FEndnoteReference && FEndnoteReference->Assigned()) XPGWriteChild(AWriter, *FEndnoteReference, u"endnoteReference");
  if (FCommentReference && FCommentReference->Assigned()) XPGWriteChild(AWriter, *FCommentReference, u"commentReference");
  if (FPtab && FPtab->Assigned()) XPGWriteChild(AWriter, *FPtab, u"ptab");
  if (FLastRenderedPageBreak) AWriter.SimpleTag(u"lastRenderedPageBreak");
}

void TEG_RunInnerContent::Clear() {
  FAssigneds = {};
  FBr.reset();
  FT.reset();
  FDelText.reset();
  FInstrText.reset();
  FDelInstrText.reset();
  FNoBreakHyphen.reset();
  FSoftHyphen.reset();
  FDayShort.reset();
  FMonthShort.reset();
  FYearShort.reset();
  FDayLong.reset();
  FMonthLong.reset();
  FYearLong.reset();
  FAnnotationRef.reset();
  FFootnoteRef.reset();
  FEndnoteRef.reset();
  FSeparator.reset();
  FContinuationSeparator.reset();
  FSym.reset();
  FPgNum.reset();
  FCr.reset();
  FTab.reset();
  FFldChar.reset();
  FFootnoteReference.reset();
  FEndnoteReference.reset();
  FCommentReference.reset();
  FPtab.reset();
  FLastRenderedPageBreak.reset();
}

TCT_R::TCT_R(TXPGDocBase* AOwner, TCT_RXpgList* ARunsList)
    : TXPGBase(AOwner),
      FEG_RPr(std::make_unique<TEG_RPr>(AOwner)),
      FEG_RunInnerContent(std::make_unique<TEG_RunInnerContent>(AOwner)),
      FRunsList(ARunsList) {
  FElementCount = 2;
  FAttributeCount = 3;
}

TCT_R::~TCT_R() = default;

int32_t TCT_R::CheckAssigned() {
  FAssigneds = {};
  const int32_t attrs = (FRsidRPr != XPGHexNotSet ? 1 : 0) + (FRsidDel != XPGHexNotSet ? 1 : 0) +
                        (FRsidR != XPGHexNotSet ? 1 : 0);
  const int32_t elems = FEG_RPr->CheckAssigned() + FEG_RunInnerContent->CheckAssigned();
  if (attrs > 0) FAssigneds.Include(xaAttributes);
  if (elems > 0) FAssigneds.Include(xaElements);
  return attrs + elems;
}

TXPGBase* TCT_R::HandleElement(TXpgReadXML& AReader) {
  const std::u16string local = AReader.QName();
  // rPr and t stay with this run (t starts the split of what follows).
  const int32_t kind = (local == u"rPr" || local == u"t") ? -1 : TEG_RunInnerContent::KindOf(local);
  if (FRunsList &&
      (FSplit || !FEG_RPr->FT.empty() || (kind >= 0 && FEG_RunInnerContent->WouldReorder(kind)))) {
    // Reading is sequential: this run's list ends with the runs split off
    // it, so the new run follows them directly.
    FSplit = true;
    TCT_R* next = FRunsList->Add();
    next->FAssignCHPX = true;
    next->FAssigneds = {xaRead};
    TXPGBase* result = next->HandleElement(AReader);
    if (result && result != next) result->FAssigneds = {xaRead};
    return result;
  }
  TXPGBase* result = FEG_RPr->HandleElement(AReader);
  if (!result) result = FEG_RunInnerContent->HandleElement(AReader);
  if (!result) {
    XPGReportUnknownElement(FOwner, AReader.QName());
    return this;
  }
  if (result != this) result->FAssigneds = {xaRead};
  return result;
}

void TCT_R::AssignAttributes(TXpgXMLAttributeList& AAttributes) {
  for (int32_t i = 0; i < AAttributes.Count(); ++i) {
    const std::u16string& name = AAttributes.GetAttributes(i);
    if (XPGIsNamespaceDecl(name)) continue;
    const std::u16string_view local = XPGLocalName(name);
    const std::u16string& value = AAttributes.GetValues(i);
    if (local == u"rsidRPr")
      FRsidRPr = XPGReadHex(value);
    else if (local == u"rsidDel")
      FRsidDel = XPGReadHex(value);
    else if (local == u"rsidR")
      FRsidR = XPGReadHex(value);
    else
      XPGReportUnknownAttribute(FOwner, name);
  }
}

void TCT_R::WriteAttributes(TXpgWriteXML& AWriter) {
  if (FRsidRPr != XPGHexNotSet) AWriter.AddAttribute(u"rsidRPr", XmlIntToHexStr(FRsidRPr, 6));
  if (FRsidDel != XPGHexNotSet) AWriter.AddAttribute(u"rsidDel", XmlIntToHexStr(FRsidDel, 6));
  if (FRsidR != XPGHexNotSet) AWriter.AddAttribute(u"rsidR", XmlIntToHexStr(FRsidR, 6));
}

void TCT_R::Write(TXpgWriteXML& AWriter) {
  FEG_RPr->Write(AWriter);
  FEG_RunInnerContent->Write(AWriter);
}

void TCT_R::Clear() {
  FAssigneds = {};
  FEG_RPr->Clear();
  FEG_RunInnerContent->Clear();
  FRsidRPr = FRsidDel = FRsidR = XPGHexNotSet;
}

TCT_R* TCT_RXpgList::GetItems(int32_t AIndex) const {
  return static_cast<TCT_R*>(TXPGBaseObjectList::GetItems(AIndex));
}

TCT_R* TCT_RXpgList::Add() {
  auto* item = new TCT_R(FOwner, this);
  TXPGBaseObjectList::Add(item);
  return item;
}

int32_t TCT_RXpgList::CheckAssigned() {
  int32_t sum = 0;
  for (int32_t i = 0; i < Count(); ++i) sum += GetItems(i)->CheckAssigned();
  FAssigned = sum > 0;
  return sum;
}

void TCT_RXpgList::Write(TXpgWriteXML& AWriter, std::u16string_view AName) {
  for (int32_t i = 0; i < Count(); ++i) XPGWriteChild(AWriter, *GetItems(i), AName);
}

// ---- Run-level markup and paragraph content ----------------------------------------

TEG_RunLevelElts::TEG_RunLevelElts(TXPGDocBase* AOwner)
    : TXPGBase(AOwner), FEG_RangeMarkupElements(std::make_unique<TEG_RangeMarkupElements>(AOwner)) {}
TEG_RunLevelElts::~TEG_RunLevelElts() = default;

TCT_ProofErrXpgList* TEG_RunLevelElts::Create_ProofErrXpgList() {
  if (!FProofErrXpgList) FProofErrXpgList = std::make_unique<TCT_ProofErrXpgList>(FOwner);
  return FProofErrXpgList.get();
}

TCT_PermStartXpgList* TEG_RunLevelElts::Create_PermStartXpgList() {
  if (!FPermStartXpgList) FPermStartXpgList = std::make_unique<TCT_PermStartXpgList>(FOwner);
  return FPermStartXpgList.get();
}

TCT_PermXpgList* TEG_RunLevelElts::Create_PermEndXpgList() {
  if (!FPermEndXpgList) FPermEndXpgList = std::make_unique<TCT_PermXpgList>(FOwner);
  return FPermEndXpgList.get();
}

int32_t TEG_RunLevelElts::CheckAssigned() {
  FAssigneds = {};
  int32_t sum = FEG_RangeMarkupElements->CheckAssigned();
  if (FProofErrXpgList) sum += FProofErrXpgList->CheckAssigned();
  if (FPermStartXpgList) sum += FPermStartXpgList->CheckAssigned();
  if (FPermEndXpgList) sum += FPermEndXpgList->CheckAssigned();
  if (sum > 0) FAssigneds.Include(xaElements);
  return sum;
}

TXPGBase* TEG_RunLevelElts::HandleElement(TXpgReadXML& AReader) {
  TXPGBase* result = nullptr;
  if (AReader.CmpTag(u"proofErr"))
    result = Create_ProofErrXpgList()->Add();
  else if (AReader.CmpTag(u"permStart"))
    result = Create_PermStartXpgList()->Add();
  else if (AReader.CmpTag(u"permEnd"))
    result = Create_PermEndXpgList()->Add();
  else
    result = FEG_RangeMarkupElements->HandleElement(AReader);
  if (!result) {
    XPGReportUnknownElement(FOwner, AReader.QName());
    return this;
  }
  if (result != this) result->FAssigneds = {xaRead};
  return result;
}

void TEG_RunLevelElts::Write(TXpgWriteXML& AWriter) {
  if (FProofErrXpgList) FProofErrXpgList->Write(AWriter, u"proofErr");
  if (FPermStartXpgList) FPermStartXpgList->Write(AWriter, u"permStart");
  if (FPermEndXpgList) FPermEndXpgList->Write(AWriter, u"permEnd");
  FEG_RangeMarkupElements->Write(AWriter);
}

void TEG_RunLevelElts::Clear() {
  FAssigneds = {};
  FProofErrXpgList.reset();
  FPermStartXpgList.reset();
  FPermEndXpgList.reset();
  FEG_RangeMarkupElements->Clear();
}

TEG_ContentRunContent::TEG_ContentRunContent(TXPGDocBase* AOwner)
    : TXPGBase(AOwner), FEG_RunLevelElts(std::make_unique<TEG_RunLevelElts>(AOwner)) {}
TEG_ContentRunContent::~TEG_ContentRunContent() = default;

TCT_RXpgList* TEG_ContentRunContent::Create_Runs() {
  if (!FRuns) FRuns = std::make_unique<TCT_RXpgList>(FOwner);
  return FRuns.get();
}

TCT_R* TEG_ContentRunContent::AddRun() { return Create_Runs()->Add(); }

int32_t TEG_ContentRunContent::CheckAssigned() {
  FAssigneds = {};
  int32_t sum = FEG_RunLevelElts->CheckAssigned();
  if (FRuns) sum += FRuns->CheckAssigned();
  if (sum > 0) FAssigneds.Include(xaElements);
  return sum;
}

TXPGBase* TEG_ContentRunContent::HandleElement(TXpgReadXML& AReader) {
  if (AReader.CmpTag(u"r")) {
    TCT_R* run = AddRun();
    run->FAssigneds = {xaRead};
    return run;
  }
  return FEG_RunLevelElts->HandleElement(AReader);
}

void TEG_ContentRunContent::Write(TXpgWriteXML& AWriter) {
  if (FRuns) FRuns->Write(AWriter, u"r");
  FEG_RunLevelElts->Write(AWriter);
}

void TEG_ContentRunContent::Clear() {
  FAssigneds = {};
  FRuns.reset();
  FEG_RunLevelElts->Clear();
}

TEG_PContent::TEG_PContent(TXPGDocBase* AOwner)
    : TXPGBase(AOwner), FEG_ContentRunContent(std::make_unique<TEG_ContentRunContent>(AOwner)) {}
TEG_PContent::~TEG_PContent() = default;

TCT_Hyperlink* TEG_PContent::Create_Hyperlink() {
  if (!FHyperlink) FHyperlink = std::make_unique<TCT_Hyperlink>(FOwner);
  return FHyperlink.get();
}

TCT_RelXpgList* TEG_PContent::Create_SubDocXpgList() {
  if (!FSubDocXpgList) FSubDocXpgList = std::make_unique<TCT_RelXpgList>(FOwner);
  return FSubDocXpgList.get();
}

int32_t TEG_PContent::CheckAssigned() {
  FAssigneds = {};
  int32_t sum = FEG_ContentRunContent->CheckAssigned();
  if (FHyperlink) sum += FHyperlink->CheckAssigned();
  if (FSubDocXpgList) sum += FSubDocXpgList->CheckAssigned();
  if (sum > 0) FAssigneds.Include(xaElements);
  return sum;
}

TXPGBase* TEG_PContent::HandleElement(TXpgReadXML& AReader) {
  TXPGBase* result = nullptr;
  if (AReader.CmpTag(u"hyperlink"))
    result = Create_Hyperlink();
  else if (AReader.CmpTag(u"subDoc"))
    result = Create_SubDocXpgList()->Add();
  else
    return FEG_ContentRunContent->HandleElement(AReader);
  result->FAssigneds = {xaRead};
  return result;
}

void TEG_PContent::Write(TXpgWriteXML& AWriter) {
  FEG_ContentRunContent->Write(AWriter);
  if (FHyperlink) XPGWriteChild(AWriter, *FHyperlink, u"hyperlink");
  if (FSubDocXpgList) FSubDocXpgList->Write(AWriter, u"subDoc");
}

void TEG_PContent::Clear() {
  FAssigneds = {};
  FEG_ContentRunContent->Clear();
  FHyperlink.reset();
  FSubDocXpgList.reset();
}

// ---- Paragraph content lists ----------------------------------------------------

void TPContentListDelete::operator()(TEG_PContentList* AList) const { delete AList; }

TPContentListPtr NewPContentList(TXPGDocBase* AOwner) { return TPContentListPtr(new TEG_PContentList(AOwner)); }

TEG_PContent* TEG_PContentList::Add() {
  auto* item = new TEG_PContent(FOwner);
  TObjectList<TEG_PContent>::Add(item);
  return item;
}

int32_t TEG_PContentList::CheckAssigned() {
  int32_t sum = 0;
  for (int32_t i = 0; i < Count(); ++i) sum += GetItems(i)->CheckAssigned();
  return sum;
}

void TEG_PContentList::Write(TXpgWriteXML& AWriter) {
  for (int32_t i = 0; i < Count(); ++i) GetItems(i)->Write(AWriter);
}

TEG_PContentList* TCT_Hyperlink::Create_PContents() {
  if (!FPContents) FPContents.reset(new TEG_PContentList(FOwner));
  return FPContents.get();
}

TXPGBase* TCT_Hyperlink::HandleElement(TXpgReadXML& AReader) {
  // Every child element starts a new piece of content, which always answers.
  TEG_PContent* item = Create_PContents()->Add();
  item->FAssigneds = {xaRead};
  TXPGBase* result = item->HandleElement(AReader);
  if (result && result != this) result->FAssigneds = {xaRead};
  return result;
}

int32_t TCT_Hyperlink::CheckAssigned() {
  FAssigneds = {};
  const int32_t attrs = (!FTgtFrame.empty() ? 1 : 0) + (!FTooltip.empty() ? 1 : 0) +
                        (!FDocLocation.empty() ? 1 : 0) + (ValidOnOff(FHistory) ? 1 : 0) +
                        (!FAnchor.empty() ? 1 : 0) + (!FR_Id.empty() ? 1 : 0);
  const int32_t elems = FPContents ? FPContents->CheckAssigned() : 0;
  if (attrs > 0) FAssigneds.Include(xaAttributes);
  if (elems > 0) FAssigneds.Include(xaElements);
  return attrs + elems;
}

void TCT_Hyperlink::Write(TXpgWriteXML& AWriter) {
  if (FPContents) FPContents->Write(AWriter);
}

void TCT_Hyperlink::Clear() {
  FAssigneds = {};
  FTgtFrame.clear();
  FTooltip.clear();
  FDocLocation.clear();
  FAnchor.clear();
  FR_Id.clear();
  FPContents.reset();
}

// ---- Paragraphs ---------------------------------------------------------------------

int32_t TCT_ParaRPrChange::CheckAssigned() {
  if (FRPr) FRPr->CheckAssigned();
  FAssigneds = {xaAttributes};
  if (FRPr) FAssigneds.Include(xaElements);
  return 1;  // the change is kept also without its former formatting
}

void TCT_ParaRPrChange::Write(TXpgWriteXML& AWriter) {
  if (FRPr && FRPr->Assigned() && FRPr->FAssigneds.Contains(xaElements)) {
    AWriter.BeginTag(u"rPr");
    FRPr->Write(AWriter);
    AWriter.EndTag();
  } else {
    AWriter.SimpleTag(u"rPr");
  }
}

TXPGBase* TCT_PPr::HandleElement(TXpgReadXML& AReader) {
  TXPGBase* result = nullptr;
  if (AReader.CmpTag(u"rPr"))
    result = Create_RPr();
  else if (AReader.CmpTag(u"pPrChange"))
    result = Create_PPrChange();
  else
    return Create_PPrBase()->HandleElement(AReader);  // reports what it does not know
  result->FAssigneds = {xaRead};
  return result;
}

void TCT_PPr::Write(TXpgWriteXML& AWriter) {
  if (FPPrBase && FPPrBase->Assigned()) FPPrBase->Write(AWriter);  // inline, no tag of its own
  if (FRPr && FRPr->Assigned()) XPGWriteChild(AWriter, *FRPr, u"rPr");
  if (FPPrChange && FPPrChange->Assigned()) XPGWriteChild(AWriter, *FPPrChange, u"pPrChange");
}

TXPGBase* TCT_P::HandleElement(TXpgReadXML& AReader) {
  if (AReader.CmpTag(u"pPr")) {
    TCT_PPr* ppr = Create_PPr();
    ppr->FAssigneds = {xaRead};
    return ppr;
  }
  // Every other element is one piece of content, which always answers.
  TEG_PContent* item = FEG_PContents->Add();
  item->FAssigneds = {xaRead};
  TXPGBase* result = item->HandleElement(AReader);
  if (result && result != this) result->FAssigneds = {xaRead};
  return result;
}

void TCT_P::AssignAttributes(TXpgXMLAttributeList& AAttributes) {
  // Other attributes (w14:paraId, w14:textId ...) are not kept, silently.
  for (int32_t i = 0; i < AAttributes.Count(); ++i) {
    const std::u16string_view name = XPGLocalName(AAttributes.GetAttributes(i));
    const std::u16string& value = AAttributes.GetValues(i);
    if (name == u"rsidRPr")
      FRsidRPr = XPGReadHex(value);
    else if (name == u"rsidR")
      FRsidR = XPGReadHex(value);
    else if (name == u"rsidDel")
      FRsidDel = XPGReadHex(value);
    else if (name == u"rsidP")
      FRsidP = XPGReadHex(value);
    else if (name == u"rsidRDefault")
      FRsidRDefault = XPGReadHex(value);
  }
}

int32_t TCT_P::CheckAssigned() {
  FAssigneds = {};
  const int32_t attrs = (FRsidRPr != XPGHexNotSet ? 1 : 0) + (FRsidR != XPGHexNotSet ? 1 : 0) +
                        (FRsidDel != XPGHexNotSet ? 1 : 0) + (FRsidP != XPGHexNotSet ? 1 : 0) +
                        (FRsidRDefault != XPGHexNotSet ? 1 : 0);
  int32_t elems = FEG_PContents->CheckAssigned();
  if (FPPr) elems += FPPr->CheckAssigned();
  if (attrs > 0) FAssigneds.Include(xaAttributes);
  if (elems > 0) FAssigneds.Include(xaElements);
  return attrs + elems;
}

void TCT_P::Write(TXpgWriteXML& AWriter) {
  if (FPPr && FPPr->Assigned()) XPGWriteChild(AWriter, *FPPr, u"pPr");
  FEG_PContents->Write(AWriter);
}

void TCT_P::Clear() {
  FAssigneds = {};
  FRsidRPr = FRsidR = FRsidDel = FRsidP = FRsidRDefault = XPGHexNotSet;
  FPPr.reset();
  FEG_PContents->Clear();
}

// ---- Block content ----------------------------------------------------------------

TCT_BlockContent::TCT_BlockContent(TXPGDocBase* AOwner)
    : TXPGBase(AOwner), FEG_RunLevelElts(std::make_unique<TEG_RunLevelElts>(AOwner)) {
  FElementCount = 5;
  FAttributeCount = 0;
}

TCT_BlockContent::~TCT_BlockContent() = default;

TCT_P* TCT_BlockContent::Create_P() {
  if (!FP) FP = std::make_unique<TCT_P>(FOwner);
  return FP.get();
}

int32_t TCT_BlockContent::CheckAssigned() {
  FAssigneds = {};
  int32_t sum = FEG_RunLevelElts->CheckAssigned();
  if (FP) {
    FP->CheckAssigned();
    ++sum;
  }
  if (sum > 0) FAssigneds.Include(xaElements);
  return sum;
}

TXPGBase* TCT_BlockContent::HandleElement(TXpgReadXML& AReader) {
  if (AReader.CmpTag(u"p")) {
    TCT_P* p = Create_P();
    p->FAssigneds = {xaRead};
    return p;
  }
  TXPGBase* result = FEG_RunLevelElts->HandleElement(AReader);  // always answers
  if (result && result != this) result->FAssigneds = {xaRead};
  return result;
}

void TCT_BlockContent::Write(TXpgWriteXML& AWriter) {
  if (FP) {
    AWriter.BeginTag(u"p");
    FP->Write(AWriter);
    AWriter.EndTag();
  }
  FEG_RunLevelElts->Write(AWriter);
}

void TCT_BlockContent::Clear() {
  FAssigneds = {};
  FP.reset();
  FEG_RunLevelElts->Clear();
}

TCT_BlockContent* TCT_BlockContents::Add() {
  auto* item = new TCT_BlockContent(FOwner);
  TXPGBaseObjectList::Add(item);
  return item;
}

TCT_BlockContent* TCT_BlockContents::GetItems(int32_t AIndex) const {
  return static_cast<TCT_BlockContent*>(TXPGBaseObjectList::GetItems(AIndex));
}

int32_t TCT_BlockContents::CheckAssigned() {
  for (int32_t i = 0; i < Count(); ++i) GetItems(i)->CheckAssigned();
  FAssigned = Count() > 0;
  return Count();
}

void TCT_BlockContents::Write(TXpgWriteXML& AWriter) {
  for (int32_t i = 0; i < Count(); ++i) {
    TCT_BlockContent* item = GetItems(i);
    if (item->FAssigneds.Contains(xaElements)) item->Write(AWriter);
  }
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
