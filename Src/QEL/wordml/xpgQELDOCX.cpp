/*
 * Reads, checks and writes WordprocessingML parts as a tree of objects that mirrors the XML. On
 * reading, HandleElement of the current object returns the object that takes the next element, and
 * AssignAttributes fills its fields. Saving makes two passes: CheckAssigned sets the FAssigneds
 * flags and returns a count, then Write emits children by those flags, so the check has to run
 * first. Attributes are queued on the writer before the tag that carries them. A run writes its
 * content in one fixed order, so runs are split while reading; many untyped elements are kept
 * verbatim.
 */
#include "QEL/wordml/xpgQELDOCX.h"

#include <algorithm>
#include <iterator>

#include "QEL/xml/xpgQELPUtils.h"
#include "QEL/xml/xpgQELWordDrawing.h"

namespace xpgQELDOCX {

using namespace xpgQELCommon;

namespace {

// Compares code units with the ASCII ranges, so letters of either case pass and digits of other
// scripts do not. Both union readers below rely on it before they convert.
bool IsHexDigit(char16_t C) {
  return (C >= u'0' && C <= u'9') || (C >= u'a' && C <= u'f') || (C >= u'A' && C <= u'F');
}

}  // namespace

// ---- Enumeration identifiers ------------------------------------------------

TXPGEnumTable& DocxEnums() {
  // A function-local static: registered exactly once, on first use, after
  // the shared table exists (G_XPG_Enums creates it on its own first use).
  static TXPGEnumTable& table = [] () -> TXPGEnumTable& {
    // The registration runs inside the initialisation of the static, so threads that arrive
    // together on first use wait for it to finish, and later calls find the table filled.
    TXPGEnumTable& t = xpgQELCommon::G_XPG_Enums();
    xpgQELWordDrawing::WordDrawingEnums();  // the drawing-anchor identifiers come first
    RegisterDocxEnums(t);
    return t;
  }();
  return table;
}

// An identifier the table does not hold gives 0, which a caller cannot tell from a real ordinal 0.
// Where the difference matters, ask DocxEnums().Find directly.
int32_t StrToEnum(std::u16string_view AIdentifier) {
  int32_t ordinal = 0;
  return DocxEnums().Find(AIdentifier, ordinal) ? ordinal : 0;
}

// ---- Unions -------------------------------------------------------------------

void ReadUnionTST_HexColor(std::u16string_view AText, TST_HexColor& AValue) {
  // nVal tells which member counts: 0 for the identifier in Val1, 1 for the number in Val2. The
  // identifier is tried first. Text that is neither leaves AValue untouched, so a malformed colour
  // does not overwrite an earlier one.
  TST_HexColorAuto automatic = sthcaAuto;
  if (TryStrToHexColorAuto(AText, automatic)) {
    AValue.nVal = 0;
    AValue.Val1 = automatic;
    return;
  }
  // The digit loop below has nothing to reject in an empty text, so it would let it through to the
  // conversion; it is turned away here.
  if (AText.empty()) return;
  for (char16_t c : AText)
    if (!IsHexDigit(c)) return;
  uint32_t v = 0;
  // The dollar sign marks the digits as hexadecimal for the conversion: "FF0000" goes in as
  // "$FF0000" and gives 16711680. When the conversion fails, AValue keeps its old variant, because
  // nVal and Val2 are set after it.
  if (!XmlTryStrToInt(u"$" + std::u16string(AText), v)) return;
  AValue.nVal = 1;
  AValue.Val2 = int32_t(v);
}

// Reverses the reading by the same variant number. An nVal other than 0 or 1, or an identifier
// outside its table, gives an empty text; the caller decides whether an attribute is written at
// all.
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

// Sets nVal 0 with the number in Val1, or nVal 1 with the tag in Val2. Empty text meets neither
// condition and leaves AValue as it was.
void ReadUnionTST_Lang(std::u16string_view AText, TST_Lang& AValue) {
  // Only a four-digit text is a language number: "de" or "fr" are tags
  // made of hexadecimal letters and must stay tags.
  bool number = AText.size() == 4;
  for (char16_t c : AText) number = number && IsHexDigit(c);
  if (number) {
    int32_t v = 0;
    // Builds the number digit by digit: "0409" runs through 0, 4, 64 and ends at 1033. Or-ing 0x20
    // folds a letter to lower case, so "A" and "a" both give 10. Four digits reach at most 65535,
    // so the sum cannot overflow.
    for (char16_t c : AText) v = v * 16 + (c <= u'9' ? c - u'0' : (c | 0x20) - u'a' + 10);
    AValue.nVal = 0;
    AValue.Val1 = v;
  } else if (!AText.empty()) {
    AValue.nVal = 1;
    AValue.Val2.assign(AText);
  }
}

// The width of 4 matters for reading back: 1033 has to go out as "0409", because ReadUnionTST_Lang
// takes a text of another length for a language tag.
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

// ---- Hand-written members of generated classes ---------------------------------

bool TCT_OnOff::GetIsOn() const {
  return XPGOnOffIsOn(FVal);
}

// Stores one of two identifiers, so whichever other spelling of on or off was read before is
// replaced.
void TCT_OnOff::SetIsOn(bool AValue) { FVal = AValue ? stooOn : stooOff; }

void TCT_Rel::AssignAttributes(TXpgXMLAttributeList& AAttributes) {
  for (int32_t i = 0; i < AAttributes.Count(); ++i) {
    const std::u16string& name = AAttributes.GetAttributes(i);
    // Namespace declarations are passed over without ending the loop, so that the break below
    // stops at the first real attribute and not at an xmlns that happens to stand before it.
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

namespace {

// r:id as it is, never under the writer's prefix (w:r:id); nothing when empty.
void WriteRelId(TXpgWriteXML& AWriter, const std::u16string& AId) {
  if (AId.empty()) return;
  // The old flag is saved and put back instead of being set to true afterwards, since the caller
  // may already be writing without the prefix.
  const bool prefixed = AWriter.FUseAttrNS;
  AWriter.FUseAttrNS = false;
  AWriter.AddAttribute("r:id", AId);
  AWriter.FUseAttrNS = prefixed;
}

}  // namespace

void TCT_FontRel::WriteAttributes(TXpgWriteXML& AWriter) {
  if (!FFontKey.empty()) AWriter.AddAttribute("fontKey", FFontKey);
  // The range is tested before the value serves as an index, so an unset or unknown value writes
  // no attribute. The bound comes from StrTST_OnOff while the text comes from Str8TST_OnOff; the
  // two tables have to stay equally long.
  if (int32_t(FSubsetted) >= 0 && size_t(FSubsetted) < std::size(StrTST_OnOff))
    AWriter.AddAttribute("subsetted", Str8TST_OnOff[FSubsetted]);
  WriteRelId(AWriter, FR_Id);
}

void TCT_Control::WriteAttributes(TXpgWriteXML& AWriter) {
  if (!FName.empty()) AWriter.AddAttribute("name", FName);
  if (!FShapeid.empty()) AWriter.AddAttribute("shapeid", FShapeid);
  WriteRelId(AWriter, FR_Id);
}

namespace {

// A child the schema requires: with its content when it exists and is
// assigned, otherwise as an empty element.
template <typename T>
void WriteRequired(TXpgWriteXML& AWriter, T* AChild, TXpgName AName) {
  // Assigned() goes by the flags of the child, so the checking pass must have run. A child that
  // exists without a value ends in the same empty element as one that is missing.
  if (AChild && AChild->Assigned())
    XPGWriteChild(AWriter, *AChild, AName);
  else
    AWriter.SimpleTag(AName);
}

}  // namespace

void TCT_Jc::AssignAttributes(TXpgXMLAttributeList& AAttributes) {
  for (int32_t i = 0; i < AAttributes.Count(); ++i) {
    const std::u16string& name = AAttributes.GetAttributes(i);
    if (XPGIsNamespaceDecl(name)) continue;
    if (XPGLocalName(name) == u"val") {
      // The logical edges of later writers (LibreOffice writes them) mean
      // left and right in a left-to-right paragraph.
      const std::u16string& value = AAttributes.GetValues(i);
      // The two words are mapped before StrToJc is asked, and FVal keeps no trace of which
      // spelling was read: "start" and "left" end in the same value.
      FVal = value == u"start" ? stjLeft : value == u"end" ? stjRight : StrToJc(value);
    } else {
      XPGReportUnknownAttribute(FOwner, name);
    }
    break;  // only the first attribute is looked at
  }
}

void TCT_Ind::AssignAttributes(TXpgXMLAttributeList& AAttributes) {
  for (int32_t i = 0; i < AAttributes.Count(); ++i) {
    const std::u16string& name = AAttributes.GetAttributes(i);
    if (XPGIsNamespaceDecl(name)) continue;
    const std::u16string_view local = XPGLocalName(name);
    // Converted before the name is looked at, because the attributes handled here are all
    // integers. Text that is not a number counts as 0. The pairs left/start and right/end share a
    // field, so when both spellings are present the later one wins.
    const int32_t value = XmlStrToIntDef(AAttributes.GetValues(i), 0);
    if (XPGNameIs(local, u"left") || XPGNameIs(local, u"start"))
      FLeft = value;
    else if (XPGNameIs(local, u"leftChars") || XPGNameIs(local, u"startChars"))
      FLeftChars = value;
    else if (XPGNameIs(local, u"right") || XPGNameIs(local, u"end"))
      FRight = value;
    else if (XPGNameIs(local, u"rightChars") || XPGNameIs(local, u"endChars"))
      FRightChars = value;
    else if (XPGNameIs(local, u"hanging"))
      FHanging = value;
    else if (XPGNameIs(local, u"hangingChars"))
      FHangingChars = value;
    else if (XPGNameIs(local, u"firstLine"))
      FFirstLine = value;
    else if (XPGNameIs(local, u"firstLineChars"))
      FFirstLineChars = value;
    else
      XPGReportUnknownAttribute(FOwner, name);
  }
}

// A form field with nothing but an empty checkBox shows why the kinds are counted apart: the first
// loop adds 0, the second adds max(0, 1) = 1, so xaElements is set and the kind of the field
// survives a save.
int32_t TCT_FFData::CheckAssigned() {
  FAssigneds = {};
  int32_t elems = 0;
  // The casts give pointers of different classes the one element type an initializer list needs. A
  // null pointer stays null through the cast and is skipped in the loop.
  for (TXPGBase* child : {static_cast<TXPGBase*>(FName.get()), static_cast<TXPGBase*>(FEnabled.get()),
                          static_cast<TXPGBase*>(FCalcOnExit.get()), static_cast<TXPGBase*>(FEntryMacro.get()),
                          static_cast<TXPGBase*>(FExitMacro.get()), static_cast<TXPGBase*>(FHelpText.get()),
                          static_cast<TXPGBase*>(FStatusText.get())})
    if (child) elems += child->CheckAssigned();
  // The kind of the field: an existing part counts even when it is empty.
  for (TXPGBase* kind : {static_cast<TXPGBase*>(FCheckBox.get()), static_cast<TXPGBase*>(FDdList.get()),
                         static_cast<TXPGBase*>(FTextInput.get())})
    if (kind) elems += std::max(kind->CheckAssigned(), int32_t(1));
  if (elems > 0) FAssigneds.Include(xaElements);
  return elems;
}

void TCT_Placeholder::Write(TXpgWriteXML& AWriter) { WriteRequired(AWriter, FDocPart.get(), "docPart"); }

// The order is the schema's sequence. The first five children go out even when they are missing,
// as empty elements; dirty is optional and is written when it holds something.
void TCT_RubyPr::Write(TXpgWriteXML& AWriter) {
  WriteRequired(AWriter, FRubyAlign.get(), "rubyAlign");
  WriteRequired(AWriter, FHps.get(), "hps");
  WriteRequired(AWriter, FHpsRaise.get(), "hpsRaise");
  WriteRequired(AWriter, FHpsBaseText.get(), "hpsBaseText");
  WriteRequired(AWriter, FLid.get(), "lid");
  if (FDirty && FDirty->Assigned()) XPGWriteChild(AWriter, *FDirty, "dirty");
}

// Unlike WriteRelId, this writes the attribute even when the id is empty, so the element keeps its
// r:id in every case.
void TCT_Rel::WriteAttributes(TXpgWriteXML& AWriter) {
  const bool prefixed = AWriter.FUseAttrNS;
  AWriter.FUseAttrNS = false;  // r:id, never w:r:id
  AWriter.AddAttribute("r:id", FR_Id);
  AWriter.FUseAttrNS = prefixed;
}

void TCT_HdrFtrRef::AssignAttributes(TXpgXMLAttributeList& AAttributes) {
  for (int32_t i = 0; i < AAttributes.Count(); ++i) {
    const std::u16string& name = AAttributes.GetAttributes(i);
    if (XPGIsNamespaceDecl(name)) continue;
    // Comparing local names takes the relationship id whether the reader kept the prefix ("r:id")
    // or cut it off ("id").
    const std::u16string_view local = XPGLocalName(name);
    if (XPGNameIs(local, u"type"))
      FType = StrToHdrFtr(AAttributes.GetValues(i));
    else if (XPGNameIs(local, u"id"))
      FR_Id = AAttributes.GetValues(i);
    else
      XPGReportUnknownAttribute(FOwner, name);
  }
}

void TCT_HdrFtrRef::WriteAttributes(TXpgWriteXML& AWriter) {
  if (ValidHdrFtr(FType)) AWriter.AddAttribute("type", Str8TST_HdrFtr[FType]);
  // The same save and restore of the prefix flag as in WriteRelId, but without its test for an
  // empty id.
  const bool prefixed = AWriter.FUseAttrNS;
  AWriter.FUseAttrNS = false;  // r:id, never w:r:id
  AWriter.AddAttribute("r:id", FR_Id);
  AWriter.FUseAttrNS = prefixed;
}

void TCT_Hyperlink::AssignAttributes(TXpgXMLAttributeList& AAttributes) {
  for (int32_t i = 0; i < AAttributes.Count(); ++i) {
    const std::u16string& name = AAttributes.GetAttributes(i);
    if (XPGIsNamespaceDecl(name)) continue;
    const std::u16string& value = AAttributes.GetValues(i);
    // The relationship id: "r:id" where prefixes are kept, "id" where the
    // reader dropped them.
    if (name == u"r:id" || XPGNameIs(name, u"id")) {
      FR_Id = value;
      continue;
    }
    const std::u16string_view local = XPGLocalName(name);
    if (XPGNameIs(local, u"tgtFrame"))
      FTgtFrame = value;
    else if (XPGNameIs(local, u"tooltip"))
      FTooltip = value;
    else if (XPGNameIs(local, u"docLocation"))
      FDocLocation = value;
    else if (XPGNameIs(local, u"history"))
      FHistory = StrToOnOff(value);
    else if (XPGNameIs(local, u"anchor"))
      FAnchor = value;
    else
      XPGReportUnknownAttribute(FOwner, name);
  }
}

// These six conditions are the ones TCT_Hyperlink::CheckAssigned counts. A new attribute has to go
// into both, or a link that carries nothing else would be taken for empty.
void TCT_Hyperlink::WriteAttributes(TXpgWriteXML& AWriter) {
  if (!FTgtFrame.empty()) AWriter.AddAttribute("tgtFrame", FTgtFrame);
  if (!FTooltip.empty()) AWriter.AddAttribute("tooltip", FTooltip);
  if (!FDocLocation.empty()) AWriter.AddAttribute("docLocation", FDocLocation);
  if (ValidOnOff(FHistory)) AWriter.AddAttribute("history", Str8TST_OnOff[FHistory]);
  if (!FAnchor.empty()) AWriter.AddAttribute("anchor", FAnchor);
  if (!FR_Id.empty()) {
    const bool prefixed = AWriter.FUseAttrNS;
    AWriter.FUseAttrNS = false;  // r:id, never w:r:id
    AWriter.AddAttribute("r:id", FR_Id);
    AWriter.FUseAttrNS = prefixed;
  }
}

// Sums over the sixteen marks a range can start or end with. Existence is what matters here: the
// end of a bookmark may have little to say for itself, but losing it would leave its start without
// a partner.
int32_t TEG_RangeMarkupElements::CheckAssigned() {
  FAssigneds = {};
  int32_t sum = 0;
  // A generic lambda, because the marks are of different classes. A mark that exists counts at
  // least 1, even when its own check answers 0; calling the check also refreshes the flags its
  // writing goes by.
  auto count = [&sum](auto& AChild) {
    if (AChild) sum += std::max(AChild->CheckAssigned(), 1);
  };
  count(FBookmarkStart);
  count(FBookmarkEnd);
  count(FMoveFromRangeStart);
  count(FMoveFromRangeEnd);
  count(FMoveToRangeStart);
  count(FMoveToRangeEnd);
  count(FCommentRangeStart);
  count(FCommentRangeEnd);
  count(FCustomXmlInsRangeStart);
  count(FCustomXmlInsRangeEnd);
  count(FCustomXmlDelRangeStart);
  count(FCustomXmlDelRangeEnd);
  count(FCustomXmlMoveFromRangeStart);
  count(FCustomXmlMoveFromRangeEnd);
  count(FCustomXmlMoveToRangeStart);
  count(FCustomXmlMoveToRangeEnd);
  if (sum > 0) FAssigneds.Include(xaElements);
  return sum;
}

int32_t TCT_ShortHexNumber::CheckAssigned() {
  FAssigneds = {};
  // XPGHexNotSet stands for a missing val, so that a real 0 can be told from no value. An element
  // with neither val nor kept attributes counts as nothing.
  if (FVal == XPGHexNotSet && FFlags.empty()) return 0;
  FAssigneds.Include(xaAttributes);
  return 1;
}

// Attributes other than val are not reported as unknown. They are collected in FFlags by local
// name, in reading order, and WriteAttributes gives them back in that order.
void TCT_ShortHexNumber::AssignAttributes(TXpgXMLAttributeList& AAttributes) {
  for (int32_t i = 0; i < AAttributes.Count(); ++i) {
    const std::u16string& name = AAttributes.GetAttributes(i);
    if (XPGIsNamespaceDecl(name)) continue;
    const std::u16string_view local = XPGLocalName(name);
    if (XPGNameIs(local, u"val"))
      FVal = XPGReadHex(AAttributes.GetValues(i));
    else
      FFlags.emplace_back(std::u16string(local), AAttributes.GetValues(i));
  }
}

void TCT_ShortHexNumber::WriteAttributes(TXpgWriteXML& AWriter) {
  // Padded to four digits: 0x20 goes out as "0020".
  if (FVal != XPGHexNotSet) AWriter.AddAttribute("val", TXpgNumber::Hex(FVal, 4));
  for (const auto& [name, value] : FFlags) AWriter.AddAttribute(name, value);
}

void TCT_ShortHexNumber::Clear() {
  FAssigneds = {};
  FVal = XPGHexNotSet;
  FFlags.clear();
}

// Looks at two of the start marks, bookmark and comment. The starts of move and custom XML ranges
// answer false, and so does a group that holds end marks alone.
bool TEG_RangeMarkupElements::IsBegin() const {
  return FBookmarkStart != nullptr || FCommentRangeStart != nullptr;
}

// ---- Run properties ------------------------------------------------------------

void TCT_Shd::Clear() {
  // FColor and FFill are emptied, not dropped: the attribute methods and CopyTo use them without a
  // null test, so both have to exist as long as the shading does.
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
    // The element carries two colours in one flat set of attributes. The names with "fill" go to
    // FFill, the others to FColor, and both objects have the same fields: themeColor and themeFill
    // each land in the FThemeColor of their own object.
    if (XPGNameIs(local, u"val"))
      FVal = StrToShd(value);
    else if (XPGNameIs(local, u"color"))
      ReadUnionTST_HexColor(value, FColor->FVal);
    else if (XPGNameIs(local, u"themeColor"))
      FColor->FThemeColor = StrToThemeColor(value);
    else if (XPGNameIs(local, u"themeTint"))
      FColor->FThemeTint = XPGReadHex(value);
    else if (XPGNameIs(local, u"themeShade"))
      FColor->FThemeShade = XPGReadHex(value);
    else if (XPGNameIs(local, u"fill"))
      ReadUnionTST_HexColor(value, FFill->FVal);
    else if (XPGNameIs(local, u"themeFill"))
      FFill->FThemeColor = StrToThemeColor(value);
    else if (XPGNameIs(local, u"themeFillTint"))
      FFill->FThemeTint = XPGReadHex(value);
    else if (XPGNameIs(local, u"themeFillShade"))
      FFill->FThemeShade = XPGReadHex(value);
    else
      XPGReportUnknownAttribute(FOwner, name);
  }
}

namespace {

// The colour, theme colour, tint and shade of one colour of a shading,
// under the given attribute names; each only when set.
void WriteShdColor(TXpgWriteXML& AWriter, const TCT_Color& AColor, TXpgName AVal, TXpgName ATheme, TXpgName ATint,
                   TXpgName AShade) {
  // Variants 0 and 1 mean that a colour was set. Another nVal means that there is none, and
  // testing it here avoids an attribute with empty text.
  if (AColor.FVal.nVal == 0 || AColor.FVal.nVal == 1)
    AWriter.AddAttribute(AVal, WriteUnionTST_HexColor(AColor.FVal));
  if (ValidThemeColor(AColor.FThemeColor))
    AWriter.AddAttribute(ATheme, Str8TST_ThemeColor[AColor.FThemeColor]);
  // Tint and shade are padded to two digits, so 5 goes out as "05". XPGHexNotSet tells a missing
  // value from a real 0, which is written.
  if (AColor.FThemeTint != XPGHexNotSet) AWriter.AddAttribute(ATint, TXpgNumber::Hex(AColor.FThemeTint, 2));
  if (AColor.FThemeShade != XPGHexNotSet) AWriter.AddAttribute(AShade, TXpgNumber::Hex(AColor.FThemeShade, 2));
}

}  // namespace

void TCT_Shd::WriteAttributes(TXpgWriteXML& AWriter) {
  if (ValidShd(FVal)) AWriter.AddAttribute("val", Str8TST_Shd[FVal]);
  WriteShdColor(AWriter, *FColor, "color", "themeColor", "themeTint", "themeShade");
  WriteShdColor(AWriter, *FFill, "fill", "themeFill", "themeFillTint", "themeFillShade");
}

void TCT_Shd::CopyTo(TCT_Shd* AItem) const {
  // A value that is not valid would not have been written, so the copy keeps what it was
  // constructed with, as it would when reading the written element back.
  if (ValidShd(FVal)) AItem->FVal = FVal;
  // The two colours are written as a colour element writes its attributes.
  FColor->CopyAttributesTo(AItem->FColor.get());
  FFill->CopyAttributesTo(AItem->FFill.get());
}

namespace {

// A character toggle: bare when on, with the text it holds when off.
void WriteToggle(TXpgWriteXML& AWriter, TCT_OnOff* AChild, TXpgName AName) {
  if (!AChild) return;
  // The attribute is queued on the writer and goes out with the next tag, so it has to be added
  // before SimpleTag. An element that is on gets no attribute, whichever spelling of "on" was
  // read.
  if (!AChild->GetIsOn() && ValidOnOff(AChild->FVal)) AWriter.AddAttribute("val", Str8TST_OnOff[AChild->FVal]);
  AWriter.SimpleTag(AName);
}

// An element written with its attributes whenever it exists.
template <typename T>
void WriteLeaf(TXpgWriteXML& AWriter, T* AChild, TXpgName AName) {
  // For elements whose whole value is in their attributes; children of AChild would not be
  // written. It does not ask Assigned(), so an element that was read without attributes is not
  // lost.
  if (!AChild) return;
  AChild->WriteAttributes(AWriter);
  AWriter.SimpleTag(AName);
}

}  // namespace

// The order is the schema's sequence for run properties, and consumers may refuse another one.
// CopyTo below has to treat a child the way it is treated here, WriteToggle with CopyToggle and
// WriteLeaf with CopyLeaf; a new child needs a line in both.
void TEG_RPrBase::Write(TXpgWriteXML& AWriter) {
  WriteLeaf(AWriter, FRStyle.get(), "rStyle");
  WriteLeaf(AWriter, FRFonts.get(), "rFonts");
  WriteToggle(AWriter, FB.get(), "b");
  WriteToggle(AWriter, FBCs.get(), "bCs");
  WriteToggle(AWriter, FI.get(), "i");
  WriteToggle(AWriter, FICs.get(), "iCs");
  WriteToggle(AWriter, FCaps.get(), "caps");
  WriteToggle(AWriter, FSmallCaps.get(), "smallCaps");
  WriteToggle(AWriter, FStrike.get(), "strike");
  WriteToggle(AWriter, FDstrike.get(), "dstrike");
  WriteToggle(AWriter, FOutline.get(), "outline");
  WriteToggle(AWriter, FShadow.get(), "shadow");
  WriteToggle(AWriter, FEmboss.get(), "emboss");
  WriteToggle(AWriter, FImprint.get(), "imprint");
  WriteToggle(AWriter, FNoProof.get(), "noProof");
  WriteToggle(AWriter, FSnapToGrid.get(), "snapToGrid");
  WriteToggle(AWriter, FVanish.get(), "vanish");
  WriteToggle(AWriter, FWebHidden.get(), "webHidden");
  WriteLeaf(AWriter, FColor.get(), "color");
  WriteLeaf(AWriter, FSpacing.get(), "spacing");
  WriteLeaf(AWriter, FW.get(), "w");
  WriteLeaf(AWriter, FKern.get(), "kern");
  WriteLeaf(AWriter, FPosition.get(), "position");
  WriteLeaf(AWriter, FSz.get(), "sz");
  WriteLeaf(AWriter, FSzCs.get(), "szCs");
  WriteLeaf(AWriter, FHighlight.get(), "highlight");
  WriteLeaf(AWriter, FU.get(), "u");
  WriteLeaf(AWriter, FEffect.get(), "effect");
  WriteLeaf(AWriter, FBdr.get(), "bdr");
  WriteLeaf(AWriter, FShd.get(), "shd");
  WriteLeaf(AWriter, FFitText.get(), "fitText");
  WriteLeaf(AWriter, FVertAlign.get(), "vertAlign");
  WriteLeaf(AWriter, FRtl.get(), "rtl");
  WriteLeaf(AWriter, FCs.get(), "cs");
  WriteLeaf(AWriter, FEm.get(), "em");
  WriteLeaf(AWriter, FLang.get(), "lang");
  WriteLeaf(AWriter, FEastAsianLayout.get(), "eastAsianLayout");
  WriteLeaf(AWriter, FSpecVanish.get(), "specVanish");
  WriteLeaf(AWriter, FOMath.get(), "oMath");
}

namespace {

// The copies of the children Write writes: the copy of a child that exists,
// read back with the flags of a reading.
template <typename T>
void CopyLeaf(const std::unique_ptr<T>& ASource, std::unique_ptr<T>& ATarget, TXPGDocBase* AOwner) {
  // A missing source does not clear the target's child. A faithful copy therefore needs a target
  // that starts out empty, which is how CloneRPr calls it.
  if (!ASource) return;
  ATarget = std::make_unique<T>(AOwner);
  ASource->CopyTo(ATarget.get());
  ATarget->FAssigneds = {xaRead};
}

// A toggle written bare reads back as on.
void CopyToggle(const std::unique_ptr<TCT_OnOff>& ASource, std::unique_ptr<TCT_OnOff>& ATarget, TXPGDocBase* AOwner) {
  if (!ASource) return;
  ATarget = std::make_unique<TCT_OnOff>(AOwner);
  // Carries over the text of an "off" value alone. A source that is on leaves the new object with
  // its constructed value, just as reading a bare element would, so the copy does not keep the
  // spelling of "on".
  if (!ASource->GetIsOn() && ValidOnOff(ASource->FVal)) ATarget->FVal = ASource->FVal;
  ATarget->FAssigneds = {xaRead};
}

}  // namespace

void TEG_RPrBase::CopyTo(TEG_RPrBase* AItem) const {
  // The children are made with the owner of the target, not of the source, so that the copies
  // belong to the document part they end up in.
  TXPGDocBase* const owner = AItem->FOwner;
  CopyLeaf(FRStyle, AItem->FRStyle, owner);
  CopyLeaf(FRFonts, AItem->FRFonts, owner);
  CopyToggle(FB, AItem->FB, owner);
  CopyToggle(FBCs, AItem->FBCs, owner);
  CopyToggle(FI, AItem->FI, owner);
  CopyToggle(FICs, AItem->FICs, owner);
  CopyToggle(FCaps, AItem->FCaps, owner);
  CopyToggle(FSmallCaps, AItem->FSmallCaps, owner);
  CopyToggle(FStrike, AItem->FStrike, owner);
  CopyToggle(FDstrike, AItem->FDstrike, owner);
  CopyToggle(FOutline, AItem->FOutline, owner);
  CopyToggle(FShadow, AItem->FShadow, owner);
  CopyToggle(FEmboss, AItem->FEmboss, owner);
  CopyToggle(FImprint, AItem->FImprint, owner);
  CopyToggle(FNoProof, AItem->FNoProof, owner);
  CopyToggle(FSnapToGrid, AItem->FSnapToGrid, owner);
  CopyToggle(FVanish, AItem->FVanish, owner);
  CopyToggle(FWebHidden, AItem->FWebHidden, owner);
  CopyLeaf(FColor, AItem->FColor, owner);
  CopyLeaf(FSpacing, AItem->FSpacing, owner);
  CopyLeaf(FW, AItem->FW, owner);
  CopyLeaf(FKern, AItem->FKern, owner);
  CopyLeaf(FPosition, AItem->FPosition, owner);
  CopyLeaf(FSz, AItem->FSz, owner);
  CopyLeaf(FSzCs, AItem->FSzCs, owner);
  CopyLeaf(FHighlight, AItem->FHighlight, owner);
  CopyLeaf(FU, AItem->FU, owner);
  CopyLeaf(FEffect, AItem->FEffect, owner);
  CopyLeaf(FBdr, AItem->FBdr, owner);
  CopyLeaf(FShd, AItem->FShd, owner);
  CopyLeaf(FFitText, AItem->FFitText, owner);
  CopyLeaf(FVertAlign, AItem->FVertAlign, owner);
  CopyLeaf(FRtl, AItem->FRtl, owner);
  CopyLeaf(FCs, AItem->FCs, owner);
  CopyLeaf(FEm, AItem->FEm, owner);
  CopyLeaf(FLang, AItem->FLang, owner);
  CopyLeaf(FEastAsianLayout, AItem->FEastAsianLayout, owner);
  CopyLeaf(FSpecVanish, AItem->FSpecVanish, owner);
  CopyLeaf(FOMath, AItem->FOMath, owner);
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
  // xaElements is asked for besides Assigned(), because other flags can be set on an rPr that
  // holds no property, for instance xaRead on a copied one. Such an rPr goes out as an empty
  // element.
  if (FRPr && FRPr->Assigned() && FRPr->FAssigneds.Contains(xaElements)) {
    AWriter.BeginTag("rPr");
    FRPr->Write(AWriter);
    AWriter.EndTag();
  } else {
    AWriter.SimpleTag("rPr");
  }
}

void TCT_RPrChange::CopyTo(TCT_RPrChange* AItem) const {
  CopyAttributesTo(AItem);
  // rPr is written whenever it exists (empty when it holds nothing).
  if (!FRPr) return;
  AItem->FRPr = std::make_unique<TCT_RPrOriginal>(AItem->FOwner);
  AItem->FRPr->FAssigneds = {xaRead};
  // Relies on current flags in the source: without a check beforehand its properties could be
  // taken for missing. When there are none, the copy still gets an rPr that exists and is empty,
  // which is what reading the written form gives.
  if (FRPr->Assigned() && FRPr->FAssigneds.Contains(xaElements)) FRPr->CopyTo(AItem->FRPr.get());
}

// ---- Runs -------------------------------------------------------------------------

namespace {

// A text element; xml:space="preserve" when a blank starts or ends the text
// (the only case where a reader could drop it). Empty text is not written.
void WriteText(TXpgWriteXML& AWriter, TXpgName AName, const std::u16string& AText) {
  if (AText.empty()) return;
  // front and back need a text that is not empty, which the return above ensures. " and" gets the
  // attribute; "a b" does not, since its blank stands inside.
  if (AText.front() == u' ' || AText.back() == u' ') {
    const bool prefixed = AWriter.FUseAttrNS;
    AWriter.FUseAttrNS = false;  // xml:space, never w:xml:space
    AWriter.AddAttribute("xml:space", TXpgText("preserve"));
    AWriter.FUseAttrNS = prefixed;
  }
  AWriter.SimpleTextTag(AName, AText);
}

// The position in this table is the kind number of run content: br is 0, tab 21, drawing 29. Has,
// Take, the presence bits, kRunMarkKinds and the literal kinds in ReadKind depend on it, and it is
// also the order in which Write emits. Inserting or moving a name means changing all of these
// together.
constexpr std::u16string_view kRunContentNames[] = {u"br", u"t", u"delText", u"instrText", u"delInstrText", u"noBreakHyphen", u"softHyphen", u"dayShort", u"monthShort", u"yearShort", u"dayLong", u"monthLong", u"yearLong", u"annotationRef", u"footnoteRef", u"endnoteRef", u"separator", u"continuationSeparator", u"sym", u"pgNum", u"cr", u"tab", u"object", u"pict", u"fldChar", u"ruby", u"footnoteReference", u"endnoteReference", u"commentReference", u"drawing", u"ptab", u"lastRenderedPageBreak"};

// The same names in UTF-8, for matching the tokenizer's raw name.
constexpr std::string_view kRunContentNames8[] = {"br", "t", "delText", "instrText", "delInstrText", "noBreakHyphen", "softHyphen", "dayShort", "monthShort", "yearShort", "dayLong", "monthLong", "yearLong", "annotationRef", "footnoteRef", "endnoteRef", "separator", "continuationSeparator", "sym", "pgNum", "cr", "tab", "object", "pict", "fldChar", "ruby", "footnoteReference", "endnoteReference", "commentReference", "drawing", "ptab", "lastRenderedPageBreak"};
// Compares the lengths alone. That both tables hold the same names in the same order has to be
// seen to by hand, since both are searched for the same kind numbers.
static_assert(std::size(kRunContentNames8) == std::size(kRunContentNames));

// The writing position of the element the reader is at, as TCT_R orders
// run children: -2 rPr, -1 t, then the run content kinds; everything else
// (a prefixed name included: the reader has cut the prefix off names of
// the main namespace) the position of kept elements.
int32_t RunChildKind(const TXpgReadXML& AReader) {
  // One past the last real kind, 32 with this table, which ranks kept elements behind the rest of
  // the run content, where Write puts them.
  const int32_t foreign = int32_t(std::size(kRunContentNames8));
  if (AReader.FHasNamespace) return foreign;
  const std::string_view name = AReader.FTag.View();
  if (name == "rPr") return -2;
  // "t" is also entry 1 of the table. Answering -1 before the search sends the plain text of a run
  // to TEG_RPr, which is written before the run content.
  if (name == "t") return -1;
  for (size_t i = 0; i < std::size(kRunContentNames8); ++i)
    if (kRunContentNames8[i] == name) return int32_t(i);
  return foreign;
}

// TEG_RunInnerContent::KindOf of the element the reader is at (its
// qualified name: a prefixed name is no run content).
int32_t RunContentKind(const TXpgReadXML& AReader) {
  // Differs from RunChildKind in what it answers for two names: t gives its table position 1, and
  // rPr gives -1 because it is not run content. With -1, Take finds nothing and ReadKind answers
  // null.
  if (AReader.FHasNamespace) return -1;
  const std::string_view name = AReader.FTag.View();
  for (size_t i = 0; i < std::size(kRunContentNames8); ++i)
    if (kRunContentNames8[i] == name) return int32_t(i);
  return -1;
}

}  // namespace

TXPGBase* TCT_Text::HandleElement(TXpgReadXML& AReader) {
  (void)AReader;
  return this;  // child elements of a text are absorbed without a report
}

// Empty text counts as absent, in line with WriteText, which emits no element for it.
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

// Takes rPr and t and answers null for the rest, which tells TCT_R to try the run content next.
// delText is not matched here: when read, it becomes run content, not FdelText.
TXPGBase* TEG_RPr::HandleElement(TXpgReadXML& AReader) {
  if (XPGTagIs(AReader, "rPr")) {
    TCT_RPr* rpr = Create_RPr();
    rpr->FAssigneds = XPGAssignedRead;
    return rpr;
  }
  if (XPGTagIs(AReader, "t")) {
    AReader.TextInto(FT);
    // There is no object for t. Answering the group itself tells the caller that the element was
    // taken, where null would send it on as unknown.
    return this;
  }
  return nullptr;
}

void TEG_RPr::Write(TXpgWriteXML& AWriter) {
  if (FRPr && FRPr->Assigned()) XPGWriteChild(AWriter, *FRPr, "rPr");
  WriteText(AWriter, "t", FT);
  WriteText(AWriter, "delText", FdelText);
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

// The slot behind the last named kind, used for kept elements by RunChildKind, Has and the
// presence bits alike.
int32_t TEG_RunInnerContent::ForeignKind() { return int32_t(std::size(kRunContentNames)); }

// The case numbers are positions in kRunContentNames, and 32 is ForeignKind(). Numbers outside
// that range, negative ones included, answer false.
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
    case 22: return FObject != nullptr;
    case 23: return FPict != nullptr;
    case 24: return FFldChar != nullptr;
    case 25: return FRuby != nullptr;
    case 26: return FFootnoteReference != nullptr;
    case 27: return FEndnoteReference != nullptr;
    case 28: return FCommentReference != nullptr;
    case 29: return FWordDrawing != nullptr;
    case 30: return FPtab != nullptr;
    case 31: return FLastRenderedPageBreak != nullptr;
    case 32: return !FForeign.empty();
    default: return false;
  }
}

// The counterpart of Has for reading. There is no case for 32 or for negative kinds: they give
// null, which ReadKind passes on as "not run content". Kept elements have their own way in,
// through KeepForeign.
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
    case 22: return Get(FObject);
    case 23: return Get(FPict);
    case 24: return Get(FFldChar);
    case 25: return Get(FRuby);
    case 26: return Get(FFootnoteReference);
    case 27: return Get(FEndnoteReference);
    case 28: return Get(FCommentReference);
    case 29: return Get(FWordDrawing);
    case 30: return Get(FPtab);
    case 31: return Get(FLastRenderedPageBreak);
    default: return nullptr;
  }
}

namespace {

// Whether a run's content holds anything at all: asked before every rPr
// and t of a run, so the pointers are merged without a branch each (and
// apart from the gathering below, which would spill them all).
bool AnyRunContent(const TEG_RunInnerContent& C) {
  // Or-ing the addresses gives zero only when every pointer is null. The kept elements are a list,
  // so they need their own test below. A new child must be added here as well as in
  // RunContentPresent, or a run holding nothing else would look empty and not be split.
  const uintptr_t any =
      uintptr_t(C.FBr.get()) | uintptr_t(C.FT.get()) | uintptr_t(C.FDelText.get()) |
      uintptr_t(C.FInstrText.get()) | uintptr_t(C.FDelInstrText.get()) | uintptr_t(C.FNoBreakHyphen.get()) |
      uintptr_t(C.FSoftHyphen.get()) | uintptr_t(C.FDayShort.get()) | uintptr_t(C.FMonthShort.get()) |
      uintptr_t(C.FYearShort.get()) | uintptr_t(C.FDayLong.get()) | uintptr_t(C.FMonthLong.get()) |
      uintptr_t(C.FYearLong.get()) | uintptr_t(C.FAnnotationRef.get()) | uintptr_t(C.FFootnoteRef.get()) |
      uintptr_t(C.FEndnoteRef.get()) | uintptr_t(C.FSeparator.get()) | uintptr_t(C.FContinuationSeparator.get()) |
      uintptr_t(C.FSym.get()) | uintptr_t(C.FPgNum.get()) | uintptr_t(C.FCr.get()) | uintptr_t(C.FTab.get()) |
      uintptr_t(C.FObject.get()) | uintptr_t(C.FPict.get()) | uintptr_t(C.FFldChar.get()) |
      uintptr_t(C.FRuby.get()) | uintptr_t(C.FFootnoteReference.get()) | uintptr_t(C.FEndnoteReference.get()) |
      uintptr_t(C.FCommentReference.get()) | uintptr_t(C.FWordDrawing.get()) | uintptr_t(C.FPtab.get()) |
      uintptr_t(C.FLastRenderedPageBreak.get());
  return any != 0 || !C.FForeign.empty();
}

// One bit per kind present (bit k: Has(k)), gathered without branches.
[[gnu::noinline]] uint64_t RunContentPresent(const TEG_RunInnerContent& C) {
  // A run with a single tab gives bit 21, the value 0x200000. The kept elements take bit 32, which
  // is why the result has 64 bits and each test is widened before it is shifted.
  return uint64_t(C.FBr != nullptr) | uint64_t(C.FT != nullptr) << 1 | uint64_t(C.FDelText != nullptr) << 2 |
         uint64_t(C.FInstrText != nullptr) << 3 | uint64_t(C.FDelInstrText != nullptr) << 4 |
         uint64_t(C.FNoBreakHyphen != nullptr) << 5 | uint64_t(C.FSoftHyphen != nullptr) << 6 |
         uint64_t(C.FDayShort != nullptr) << 7 | uint64_t(C.FMonthShort != nullptr) << 8 |
         uint64_t(C.FYearShort != nullptr) << 9 | uint64_t(C.FDayLong != nullptr) << 10 |
         uint64_t(C.FMonthLong != nullptr) << 11 | uint64_t(C.FYearLong != nullptr) << 12 |
         uint64_t(C.FAnnotationRef != nullptr) << 13 | uint64_t(C.FFootnoteRef != nullptr) << 14 |
         uint64_t(C.FEndnoteRef != nullptr) << 15 | uint64_t(C.FSeparator != nullptr) << 16 |
         uint64_t(C.FContinuationSeparator != nullptr) << 17 | uint64_t(C.FSym != nullptr) << 18 |
         uint64_t(C.FPgNum != nullptr) << 19 | uint64_t(C.FCr != nullptr) << 20 | uint64_t(C.FTab != nullptr) << 21 |
         uint64_t(C.FObject != nullptr) << 22 | uint64_t(C.FPict != nullptr) << 23 |
         uint64_t(C.FFldChar != nullptr) << 24 | uint64_t(C.FRuby != nullptr) << 25 |
         uint64_t(C.FFootnoteReference != nullptr) << 26 | uint64_t(C.FEndnoteReference != nullptr) << 27 |
         uint64_t(C.FCommentReference != nullptr) << 28 | uint64_t(C.FWordDrawing != nullptr) << 29 |
         uint64_t(C.FPtab != nullptr) << 30 | uint64_t(C.FLastRenderedPageBreak != nullptr) << 31 |
         uint64_t(!C.FForeign.empty()) << 32;
}

}  // namespace

bool TEG_RunInnerContent::WouldReorder(int32_t AKind) const {
  static_assert(std::size(kRunContentNames) == 32, "one bit per kind, the kept elements last");
  // rPr (-2) and t (-1) are written before the run content, and br (0) is its first kind. For
  // these three, whatever content is there already would end up on the wrong side, or share the
  // slot in the case of a second br.
  if (AKind <= 0) return AnyRunContent(*this);
  // Also keeps the shift below within the width of the type: what goes on is at most 32.
  if (AKind > ForeignKind()) return false;
  // The shift drops the kinds written earlier and keeps AKind and those behind it. With a tab (bit
  // 21) present, a cr (20) leaves 2 and answers true; a second tab leaves 1 and answers true, as
  // one slot holds one child; a fldChar (24) leaves 0 and may join.
  return (RunContentPresent(*this) >> AKind) != 0;
}

// These creators serve code that builds a run. They do not look at the writing order as the reader
// does: children created here go out in the order of Write, whatever the order of the calls, so
// content in another order needs several runs.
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
TCT_Object* TEG_RunInnerContent::Create_Object() { return Get(FObject); }
TCT_Picture* TEG_RunInnerContent::Create_Pict() { return Get(FPict); }
TCT_Ruby* TEG_RunInnerContent::Create_Ruby() { return Get(FRuby); }
xpgQELWordDrawing::TCT_WordDrawing* TEG_RunInnerContent::Create_WordDrawing() { return Get(FWordDrawing); }

namespace {

// A drawing the classes can write: an anchor or inline with its picture,
// so that the frame (wp:docPr, a:graphic) is written.
bool DrawingComplete(xpgQELWordDrawing::TCT_WordDrawing& ADrawing) {
  return (ADrawing.FAnchor && ADrawing.FAnchor->FPict) || (ADrawing.FInline && ADrawing.FInline->FPict);
}

}  // namespace

int32_t TEG_RunInnerContent::CheckAssigned() {
  FAssigneds = {};
  int32_t sum = 0;
  if (FBr) {
    FBr->CheckAssigned();
    ++sum;  // always written: without attributes it is a line break
  }
  // The text kinds count by their content, because WriteText leaves out an empty text. Counting
  // them by existence would set xaElements on a run that then writes nothing.
  if (FT) sum += FT->CheckAssigned();
  if (FDelText) sum += FDelText->CheckAssigned();
  if (FInstrText) sum += FInstrText->CheckAssigned();
  if (FDelInstrText) sum += FDelInstrText->CheckAssigned();
  // Marks of this sort carry their meaning by being there. Write emits them whenever the pointer
  // is set, so each counts 1, and the result of its own check is not used.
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
  // An object or picture that was kept as read counts as one, and its typed classes are not asked,
  // because Write emits the kept form in their place.
  if (FObject) sum += FObject->FKept ? 1 : FObject->CheckAssigned();
  if (FPict) sum += FPictKept ? 1 : FPict->CheckAssigned();
  if (FFldChar) sum += FFldChar->CheckAssigned();
  if (FRuby) sum += FRuby->CheckAssigned();
  if (FFootnoteReference) sum += FFootnoteReference->CheckAssigned();
  if (FEndnoteReference) sum += FEndnoteReference->CheckAssigned();
  if (FCommentReference) sum += FCommentReference->CheckAssigned();
  if (FWordDrawing) {
    // Called for the flags that the drawing's own writing goes by; its result is not used. The
    // drawing counts under the same two conditions under which Write emits it, so that the count
    // and the output agree.
    FWordDrawing->CheckAssigned();
    if (FWordDrawingKept || DrawingComplete(*FWordDrawing)) ++sum;
  }
  if (FPtab) sum += FPtab->CheckAssigned();
  if (FLastRenderedPageBreak) { FLastRenderedPageBreak->CheckAssigned(); ++sum; }
  sum += CheckForeign();
  if (sum > 0) FAssigneds.Include(xaElements);
  return sum;
}

TXPGBase* TEG_RunInnerContent::HandleElement(TXpgReadXML& AReader) {
  return ReadKind(AReader, RunContentKind(AReader));
}

TXPGBase* TEG_RunInnerContent::ReadKind(TXpgReadXML& AReader, int32_t AKind) {
  const int32_t kind = AKind;
  TXPGBase* child = Take(kind);
  if (!child) return nullptr;
  if (kind >= 1 && kind <= 4) {  // t, delText, instrText, delInstrText
    std::u16string text = AReader.Text();
    // An empty text does not overwrite what the child holds. The cast is sound because kinds 1 to
    // 4 are the slots of class TCT_Text in Take.
    if (!text.empty()) static_cast<TCT_Text*>(child)->FContent = std::move(text);
  }
  // Drawings, pictures and objects are kept as read besides.
  auto* reader = kind == 22 || kind == 23 || kind == 29 ? dynamic_cast<TXPGReader*>(&AReader) : nullptr;
  // Capturing needs a TXPGReader; with another reader the cast gives null and the element is read
  // into its typed classes alone. With one, the same element fills the typed child and the
  // verbatim node side by side: the first serves code that looks into it, the second is what gets
  // written.
  if (reader) {
    std::unique_ptr<TXPGKeptNode>* kept = nullptr;
    if (kind == 29) kept = &FWordDrawingKept;
    else if (kind == 23) kept = &FPictKept;
    else if (kind == 22) kept = &FObject->FKept;
    if (kept) {
      *kept = std::make_unique<TXPGKeptNode>();
      reader->StartCapture(**kept);
    }
  }
  child->FAssigneds = XPGAssignedRead;
  return child;
}

void TEG_RunInnerContent::Write(TXpgWriteXML& AWriter) {
  if (FBr) XPGWriteChild(AWriter, *FBr, "br");
  if (FT) WriteText(AWriter, "t", FT->FContent);
  if (FDelText) WriteText(AWriter, "delText", FDelText->FContent);
  if (FInstrText) WriteText(AWriter, "instrText", FInstrText->FContent);
  if (FDelInstrText) WriteText(AWriter, "delInstrText", FDelInstrText->FContent);
  if (FNoBreakHyphen) AWriter.SimpleTag("noBreakHyphen");
  if (FSoftHyphen) AWriter.SimpleTag("softHyphen");
  if (FDayShort) AWriter.SimpleTag("dayShort");
  if (FMonthShort) AWriter.SimpleTag("monthShort");
  if (FYearShort) AWriter.SimpleTag("yearShort");
  if (FDayLong) AWriter.SimpleTag("dayLong");
  if (FMonthLong) AWriter.SimpleTag("monthLong");
  if (FYearLong) AWriter.SimpleTag("yearLong");
  if (FAnnotationRef) AWriter.SimpleTag("annotationRef");
  if (FFootnoteRef) AWriter.SimpleTag("footnoteRef");
  if (FEndnoteRef) AWriter.SimpleTag("endnoteRef");
  if (FSeparator) AWriter.SimpleTag("separator");
  if (FContinuationSeparator) AWriter.SimpleTag("continuationSeparator");
  if (FSym && FSym->Assigned()) XPGWriteChild(AWriter, *FSym, "sym");
  if (FPgNum) AWriter.SimpleTag("pgNum");
  if (FCr) AWriter.SimpleTag("cr");
  if (FTab) AWriter.SimpleTag("tab");
  // The kept form wins over the typed one, here as for pict and drawing below. A change made to
  // the typed objects after reading therefore does not show in the output until the kept node has
  // been dropped.
  if (FObject) {
    if (FObject->FKept) FObject->FKept->Write(AWriter);
    else if (FObject->Assigned()) XPGWriteChild(AWriter, *FObject, "object");
  }
  if (FPictKept) FPictKept->Write(AWriter);
  else if (FPict && FPict->Assigned()) XPGWriteChild(AWriter, *FPict, "pict");
  if (FFldChar && FFldChar->Assigned()) XPGWriteChild(AWriter, *FFldChar, "fldChar");
  if (FRuby && FRuby->Assigned()) XPGWriteChild(AWriter, *FRuby, "ruby");
  if (FFootnoteReference && FFootnoteReference->Assigned()) XPGWriteChild(AWriter, *FFootnoteReference, "footnoteReference");
  if (FEndnoteReference && FEndnoteReference->Assigned()) XPGWriteChild(AWriter, *FEndnoteReference, "endnoteReference");
  if (FCommentReference && FCommentReference->Assigned()) XPGWriteChild(AWriter, *FCommentReference, "commentReference");
  if (FWordDrawingKept) {
    FWordDrawingKept->Write(AWriter);
  } else if (FWordDrawing && DrawingComplete(*FWordDrawing)) {
    // The drawing writes its own prefixes and frame.
    AWriter.BeginTag("drawing");
    FWordDrawing->Write(AWriter);
    AWriter.EndTag();
  }
  if (FPtab && FPtab->Assigned()) XPGWriteChild(AWriter, *FPtab, "ptab");
  if (FLastRenderedPageBreak) AWriter.SimpleTag("lastRenderedPageBreak");
  WriteForeign(AWriter);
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
  FObject.reset();
  FPict.reset();
  FFldChar.reset();
  FRuby.reset();
  FWordDrawing.reset();
  FFootnoteReference.reset();
  FEndnoteReference.reset();
  FCommentReference.reset();
  FPtab.reset();
  FLastRenderedPageBreak.reset();
  // These two nodes are written without regard to the typed children, so leaving them would bring
  // the old drawing or picture back after a Clear. The kept form of an object needs no line, since
  // it goes with FObject.
  FWordDrawingKept.reset();
  FPictKept.reset();
  ClearForeign();
}

namespace {

// A copy of ASource as writing it and reading the writing back gives it.
std::unique_ptr<TCT_RPr> CloneRPr(TCT_RPr& ASource, TXPGDocBase* AOwner) {
  ASource.CheckAssigned();  // the flags the writing goes by
  auto copy = std::make_unique<TCT_RPr>(AOwner);
  ASource.CopyTo(copy.get());
  copy->FAssigneds = {xaRead};
  return copy;
}

}  // namespace

// Goes up by one for each TCT_R constructed on the calling thread. constinit rules out a run-time
// initialiser, and the initial-exec model reads the variable without a call; the price is that the
// module has to get its thread storage from the static block, which limits loading it late into a
// running process.
[[gnu::tls_model("initial-exec")]] constinit thread_local uint64_t GXPGRunsMade = 0;

TCT_R::TCT_R(TXPGDocBase* AOwner, TCT_RXpgList* ARunsList)
    : TXPGBase(AOwner),
      FEG_RPr(AOwner),
      FEG_RunInnerContent(AOwner),
      FRunsList(ARunsList) {
  FElementCount = 2;
  FAttributeCount = 3;
  ++GXPGRunsMade;
}

TCT_R::~TCT_R() = default;

int32_t TCT_R::CheckAssigned() {
  FAssigneds = {};
  // Such a run exists so that its content can be looked at. The run that holds the element writes
  // it verbatim, and the list skips this one, so counting it would report content that is not
  // written from here.
  if (FInAlternateContent) return 0;  // a branch of a kept mc:AlternateContent
  const int32_t attrs = (FRsidRPr != XPGHexNotSet ? 1 : 0) + (FRsidDel != XPGHexNotSet ? 1 : 0) +
                        (FRsidR != XPGHexNotSet ? 1 : 0);
  int32_t elems = FEG_RPr->CheckAssigned() + CheckForeign();
  // The content group may be absent, so it is fetched and tested once; a run of plain text gets by
  // without one.
  if (TEG_RunInnerContent* content = FEG_RunInnerContent.get()) elems += content->CheckAssigned();
  if (FAlternateContent) ++elems;
  if (attrs > 0) FAssigneds.Include(xaAttributes);
  if (elems > 0) FAssigneds.Include(xaElements);
  return attrs + elems;
}

namespace {

// The run content a reader takes as the one thing a run stands for (a
// deleted text, a field instruction or character, a note mark), by bit of
// its kind; text (kind -1) is such a thing too.
constexpr uint64_t kRunMarkKinds = uint64_t(1) << 2 | uint64_t(1) << 3 | uint64_t(1) << 4 | uint64_t(1) << 14 |
                                   uint64_t(1) << 15 | uint64_t(1) << 24 | uint64_t(1) << 26 | uint64_t(1) << 27;

// The range is tested before the shift, since shifting by a negative count or by 64 and more is
// undefined. rPr (-2) fails the test and answers false. Plain t needs no bit in the mask, because
// it arrives as -1.
bool IsRunMarkKind(int32_t AKind) {
  return AKind == -1 || (AKind >= 0 && AKind < 64 && (kRunMarkKinds >> AKind & 1) != 0);
}

}  // namespace

// Decides whether a child of kind AKind can still join this run and come out in its place. Take
// "a", a tab and "b" in one w:r: "a" goes to FT, the tab (21) joins since nothing written later is
// there, and the second t (-1) finds FT filled, so "b" starts a new run.
bool TCT_R::NeedsSplit(int32_t AKind) const {
  if (FAlternateContent && !FAlternateOpen) return true;  // everything after it
  // The elements the run itself keeps are written last, after the content group, so whatever is
  // read after one of them needs a new run.
  if (!FForeign.empty()) return true;
  const TEG_RunInnerContent* content = FEG_RunInnerContent.get();
  // Text, field characters, instructions and note marks each in a run of
  // their own: a field written whole into one w:r reads as its pieces in
  // separate runs do.
  if (IsRunMarkKind(AKind) &&
      (!FEG_RPr->FT.empty() || (content && (RunContentPresent(*content) & kRunMarkKinds) != 0)))
    return true;
  if (AKind == -2)  // rPr: only before any content
    return !FEG_RPr->FT.empty() || (content && AnyRunContent(*content));
  if (AKind == -1)  // t: written before all run content
    return !FEG_RPr->FT.empty() || (content && AnyRunContent(*content));
  // The remaining kinds go by the writing order. A br followed by a tab stays in one run (0 before
  // 21); a tab followed by a br does not, because the run would write the br first. A run without
  // a content group can take the child in either case.
  return content && content->WouldReorder(AKind);
}

TCT_R* TCT_R::SplitOff() {
  // The piece is appended to the list this run belongs to, which keeps the pieces in reading
  // order. Callers reach this method only with a list set; Target and BeginAlternateContent test
  // for it.
  TCT_R* next = FRunsList->Add();
  // The last entry of the order list is this run or a run split off it.
  if (FRunsList->FOrder && !FAlternateOpen && !FInAlternateContent) FRunsList->FOrder->Add(next);
  next->FAssignCHPX = true;
  next->FInAlternateContent = FAlternateOpen || FInAlternateContent;
  next->FAssigneds = XPGAssignedRead;
  // Each piece is the same run as read: it carries the run's attributes
  // as well as its properties, so the pieces write back alike.
  next->FRsidRPr = FRsidRPr;
  next->FRsidDel = FRsidDel;
  next->FRsidR = FRsidR;
  if (FEG_RPr->FRPr) next->FEG_RPr->FRPr = CloneRPr(*FEG_RPr->FRPr, FOwner);
  // From now on Target sends the children of the same w:r to the newest piece. The reader goes on
  // calling this object, since it knows nothing of the split.
  FTail = next;
  return next;
}

TCT_R* TCT_R::Target(int32_t AKind) {
  TCT_R* target = FTail ? FTail : this;
  // The tail is asked whether it has room, but the split is made from this run, the one the reader
  // holds. So FTail has one home, and each piece copies its attributes and properties from the
  // first run. Without a list there is nowhere to put a piece, and the children stay together in
  // one run.
  if (FRunsList && target->NeedsSplit(AKind)) target = SplitOff();
  return target;
}

TXPGBase* TCT_R::HandleElement(TXpgReadXML& AReader) {
  const int32_t kind = RunChildKind(AReader);
  TCT_R* target = Target(kind);
  TXPGBase* result;
  if (kind >= 0 && kind < TEG_RunInnerContent::ForeignKind()) {
    // Run content by its unprefixed name: neither rPr nor t.
    result = target->FEG_RunInnerContent->ReadKind(AReader, kind);
  } else {
    // Reached by rPr, t and names that are not run content. TEG_RPr takes the first two; for the
    // others both groups answer null, which leads to the report and the verbatim copy below.
    result = target->FEG_RPr->HandleElement(AReader);
    if (!result) result = target->FEG_RunInnerContent->HandleElement(AReader);
  }
  if (!result) {
    // A WordprocessingML element no class types: reported, and kept in
    // its place.
    XPGReportUnknownElement(FOwner, AReader.QName());
    return target->FEG_RunInnerContent->KeepForeign(AReader);
  }
  if (target != this) target->FAssigneds = XPGAssignedRead;
  result->FAssigneds = XPGAssignedRead;
  return result;
}

TXPGBase* TCT_R::KeepForeign(TXpgReadXML& AReader) {
  TCT_R* target = Target(TEG_RunInnerContent::ForeignKind());
  return target->FEG_RunInnerContent->KeepForeign(AReader);
}

TCT_R* TCT_R::BeginAlternateContent(TXPGReader& AReader) {
  TCT_R* target = FTail ? FTail : this;
  const TEG_RunInnerContent* content = target->FEG_RunInnerContent.get();
  // Properties alone do not count as content, so a run of rPr and the element stays one object.
  // With text or content before it, the element has to move to a run of its own: Write emits for
  // such a run its properties and the element and nothing else, so the earlier text would be lost.
  const bool empty = target->FEG_RPr->FT.empty() && !(content && content->WouldReorder(0)) &&
                     target->FForeign.empty() && !target->FAlternateContent;
  if (FRunsList && !empty) target = SplitOff();
  target->FAlternateContent = std::make_unique<TXPGKeptNode>();
  // While this is set, NeedsSplit lets the content of the branches in, and SplitOff marks further
  // pieces as belonging to a branch. They can be read like other runs but are left out when
  // writing, as the captured element already holds them.
  target->FAlternateOpen = true;
  AReader.StartCapture(*target->FAlternateContent);
  return target;
}

void TCT_R::EndAlternateContent() {
  // FAlternateContent stays, so with the flag down NeedsSplit answers true for the next child, and
  // what follows cannot slip into the run that stands for the element.
  FAlternateOpen = false;
  FTail = nullptr;  // what follows the element goes to a new run
}

void TCT_R::AssignAttributes(TXpgXMLAttributeList& AAttributes) {
  for (int32_t i = 0; i < AAttributes.Count(); ++i) {
    const std::u16string_view name = AAttributes.NameView(i);
    if (XPGIsNamespaceDecl(name)) continue;
    const std::u16string_view local = XPGLocalName(name);
    const std::u16string& value = AAttributes.GetValues(i);
    if (XPGNameIs(local, u"rsidRPr"))
      FRsidRPr = XPGReadHex(value);
    else if (XPGNameIs(local, u"rsidDel"))
      FRsidDel = XPGReadHex(value);
    else if (XPGNameIs(local, u"rsidR"))
      FRsidR = XPGReadHex(value);
    else
      XPGReportUnknownAttribute(FOwner, AAttributes.GetAttributes(i));
  }
}

void TCT_R::WriteAttributes(TXpgWriteXML& AWriter) {
  // Padded to eight digits: 0x123 goes out as "00000123". XPGHexNotSet marks an attribute that was
  // not there and leaves it out.
  if (FRsidRPr != XPGHexNotSet) AWriter.AddAttribute("rsidRPr", TXpgNumber::Hex(FRsidRPr, 8));
  if (FRsidDel != XPGHexNotSet) AWriter.AddAttribute("rsidDel", TXpgNumber::Hex(FRsidDel, 8));
  if (FRsidR != XPGHexNotSet) AWriter.AddAttribute("rsidR", TXpgNumber::Hex(FRsidR, 8));
}

void TCT_R::Write(TXpgWriteXML& AWriter) {
  if (FAlternateContent) {
    // The properties, then the element as read in place of what its
    // branches gave.
    if (FEG_RPr->FRPr && FEG_RPr->FRPr->Assigned()) XPGWriteChild(AWriter, *FEG_RPr->FRPr, "rPr");
    FAlternateContent->Write(AWriter);
    return;
  }
  FEG_RPr->Write(AWriter);
  if (FEG_RunInnerContent) FEG_RunInnerContent->Write(AWriter);
  WriteForeign(AWriter);
}

void TCT_R::Clear() {
  FAssigneds = {};
  FEG_RPr->Clear();
  FEG_RunInnerContent.reset();
  FRsidRPr = FRsidDel = FRsidR = XPGHexNotSet;
  FAlternateContent.reset();
  FInAlternateContent = false;
  ClearForeign();
}

TCT_R* TCT_RXpgList::GetItems(int32_t AIndex) const {
  return static_cast<TCT_R*>(TXPGBaseObjectList::GetItems(AIndex));
}

// Does not enter the run in FOrder; HandleElement of the content and SplitOff do that when
// reading. A run added by other code makes the number of runs differ from the order list, upon
// which a change mark writes its content by kind.
TCT_R* TCT_RXpgList::Add() {
  auto* item = new TCT_R(FOwner, this);
  TXPGBaseObjectList::Add(item);
  return item;
}

// Finds AAfter by address. When it is not in the list, the new run goes to the end and is still
// returned, so the caller gets no sign of it. The order list is left alone, as in Add.
TCT_R* TCT_RXpgList::InsertAfter(const TCT_R* AAfter) {
  auto* item = new TCT_R(FOwner, this);
  for (int32_t i = 0; i < Count(); ++i)
    if (GetItems(i) == AAfter) {
      Insert(i + 1, item);
      return item;
    }
  TXPGBaseObjectList::Add(item);
  return item;
}

int32_t TCT_RXpgList::CheckAssigned() {
  int32_t sum = 0;
  for (int32_t i = 0; i < Count(); ++i) sum += GetItems(i)->CheckAssigned();
  FAssigned = sum > 0;
  return sum;
}

void TCT_RXpgList::Write(TXpgWriteXML& AWriter, TXpgName AName) {
  for (int32_t i = 0; i < Count(); ++i)
    if (!GetItems(i)->FInAlternateContent) XPGWriteChild(AWriter, *GetItems(i), AName);
}

// ---- Embedded objects --------------------------------------------------------------------

TCT_Object::TCT_Object(TXPGDocBase* AOwner) : TXPGBase(AOwner) {
  FElementCount = 1;
  FAttributeCount = 2;
}

TCT_Object::~TCT_Object() = default;

TCT_Control* TCT_Object::Create_Control() {
  // Replaces a control that is already there and ends the life of pointers to it. HandleElement
  // therefore calls this for a missing one only, and a repeated element fills the same object.
  FControl = std::make_unique<TCT_Control>(FOwner);
  return FControl.get();
}

TVMLReader* TCT_Object::Create_VML() {
  if (!FVMLReader) FVMLReader = std::make_unique<TVMLReader>(FOwner, this);
  return FVMLReader.get();
}

int32_t TCT_Object::CheckAssigned() {
  FAssigneds = {};
  const int32_t attrs = (FDxaOrig != XPGIntNotSet ? 1 : 0) + (FDyaOrig != XPGIntNotSet ? 1 : 0);
  int32_t elems = FControl ? FControl->CheckAssigned() : 0;
  // The text boxes are checked so that their flags are current, but they are not added to the sum,
  // since Write does not write this list itself.
  if (FTextBoxes)
    for (int32_t i = 0; i < FTextBoxes->Count(); ++i) FTextBoxes->GetItems(i)->CheckAssigned();
  if (FVMLReader) elems += FVMLReader->CheckAssigned();
  elems += int32_t(FKeptChildren.size());
  if (attrs > 0) FAssigneds.Include(xaAttributes);
  if (elems > 0) FAssigneds.Include(xaElements);
  return attrs + elems;
}

TXPGBase* TCT_Object::HandleElement(TXpgReadXML& AReader) {
  // Names keep their prefixes here: control is known by its namespace.
  auto* reader = dynamic_cast<TXPGReader*>(&AReader);
  const bool word = reader ? XPGIsWordNamespace(reader->ElementNamespace()) : !AReader.FHasNamespace;
  if (word && XPGTagIs(AReader, "control")) {
    if (!FControl) Create_Control();
    FControl->FAssigneds = XPGAssignedRead;
    return FControl.get();
  }
  if (AReader.CmpQName(u"v:textbox")) {
    // Reached from the shapes read here: the object reads their text boxes.
    if (!FTextBoxes) FTextBoxes = std::make_unique<TCT_TextBoxXpgList>(FOwner);
    TCT_TextBox* box = FTextBoxes->Add();
    box->FAssigneds = XPGAssignedRead;
    return box;
  }
  if (TXPGBase* result = Create_VML()->TryElement(AReader)) return result;
  // The number of VML elements read so far. Write uses it to put the kept child back between the
  // same neighbours. FVMLReader is set here, because Create_VML has just run for the attempt
  // above.
  const size_t at = FVMLReader->FOrder.size();
  FKeptChildren.emplace_back(at, TXPGKeptNode::FromReader(AReader, true));
  return FKeptChildren.back().second.get();
}

void TCT_Object::AssignAttributes(TXpgXMLAttributeList& AAttributes) {
  for (int32_t i = 0; i < AAttributes.Count(); ++i) {
    const std::u16string_view name = XPGLocalName(AAttributes.GetAttributes(i));
    if (XPGNameIs(name, u"dxaOrig"))
      FDxaOrig = XmlStrToIntDef(AAttributes.GetValues(i), 0);
    else if (XPGNameIs(name, u"dyaOrig"))
      FDyaOrig = XmlStrToIntDef(AAttributes.GetValues(i), 0);
    else
      XPGReportUnknownAttribute(FOwner, AAttributes.GetAttributes(i));
  }
}

// Makes the reader hand out names with their prefixes while the children are read, which the
// comparison with "v:textbox" needs. The pointer is stored because AfterTag gets no reader and has
// to switch the flag off again.
void TCT_Object::BeforeTag(TXpgReadXML& AReader) {
  FXMLReader = &AReader;
  AReader.FIncludeNamespace = true;
}

void TCT_Object::AfterTag() {
  if (FXMLReader) FXMLReader->FIncludeNamespace = false;
}

void TCT_Object::WriteAttributes(TXpgWriteXML& AWriter) {
  if (FDxaOrig != XPGIntNotSet) AWriter.AddAttribute("dxaOrig", TXpgNumber::Dec(FDxaOrig));
  if (FDyaOrig != XPGIntNotSet) AWriter.AddAttribute("dyaOrig", TXpgNumber::Dec(FDyaOrig));
}

void TCT_Object::Write(TXpgWriteXML& AWriter) {
  // The VML comes first and control after it, as an object holds them.
  const size_t count = FVMLReader ? FVMLReader->FOrder.size() : 0;
  size_t kept = 0;
  // Runs one round more than there are VML elements, so that a child kept after the last one is
  // reached too. With two elements and a child kept at position 1, round 0 writes the first
  // element, round 1 the child and then the second element, and round 2 finds nothing left and
  // ends.
  for (size_t i = 0; i <= count; ++i) {
    for (; kept < FKeptChildren.size() && FKeptChildren[kept].first <= i; ++kept)
      FKeptChildren[kept].second->Write(AWriter);
    if (i == count) break;
    // VML names bring their own prefixes. The empty namespace and the lowered flag keep the writer
    // from putting its prefix before elements and attributes; both are put back after each
    // element, so that control below is written under the normal prefix again.
    AWriter.PushNS(std::u16string());
    const bool prefixed = AWriter.FUseAttrNS;
    AWriter.FUseAttrNS = false;
    xpgQELVML::WriteVmlElement(AWriter, *FVMLReader->FOrder[i]);
    AWriter.FUseAttrNS = prefixed;
    AWriter.PopNS();
  }
  // Takes the children whose stored position lies beyond the present number of VML elements, which
  // can happen when elements were removed after reading. They are written at the end and not lost.
  for (; kept < FKeptChildren.size(); ++kept) FKeptChildren[kept].second->Write(AWriter);
  if (FControl && FControl->Assigned()) XPGWriteChild(AWriter, *FControl, "control");
}

void TCT_Object::Clear() {
  FAssigneds = {};
  FDxaOrig = FDyaOrig = XPGIntNotSet;
  FControl.reset();
  FTextBoxes.reset();
  FKeptChildren.clear();
  FKept.reset();
}

// Prefers image data that stands directly in the object, then goes through the standard shapes in
// their order and takes the first id that is not empty. An empty result means that no such id was
// found; image data in other kinds of shape is not looked at.
std::u16string TCT_Object::GetImageRelId() const {
  if (!FVMLReader) return {};
  if (FVMLReader->FV_Imagedata && !FVMLReader->FV_Imagedata->FO_Relid.empty())
    return FVMLReader->FV_Imagedata->FO_Relid;
  if (!FVMLReader->FV_ShapeStdXpgList) return {};
  for (int32_t i = 0; i < FVMLReader->FV_ShapeStdXpgList->Count(); ++i) {
    const xpgQELVML::TEG_ShapeElements* elements =
        FVMLReader->FV_ShapeStdXpgList->GetItems(i)->FV_EG_ShapeElements.get();
    if (!elements || !elements->FV_ImagedataXpgList) continue;
    for (int32_t k = 0; k < elements->FV_ImagedataXpgList->Count(); ++k)
      if (!elements->FV_ImagedataXpgList->GetItems(k)->FO_Relid.empty())
        return elements->FV_ImagedataXpgList->GetItems(k)->FO_Relid;
  }
  return {};
}

// ---- Run-level markup and paragraph content ----------------------------------------

TEG_RunLevelElts::TEG_RunLevelElts(TXPGDocBase* AOwner, TXPGOrderList* AOrder)
    : TXPGBase(AOwner), FEG_RangeMarkupElements(AOwner), FOrder(AOrder) {}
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

namespace {

TCT_RunTrackChangeXpgList* GetChangeList(std::unique_ptr<TCT_RunTrackChangeXpgList>& AList, TXPGDocBase* AOwner) {
  if (!AList) AList = std::make_unique<TCT_RunTrackChangeXpgList>(AOwner);
  return AList.get();
}

}  // namespace

TCT_RunTrackChangeXpgList* TEG_RunLevelElts::Create_InsXpgList() { return GetChangeList(FInsXpgList, FOwner); }
TCT_RunTrackChangeXpgList* TEG_RunLevelElts::Create_DelXpgList() { return GetChangeList(FDelXpgList, FOwner); }
TCT_RunTrackChangeXpgList* TEG_RunLevelElts::Create_MoveFromXpgList() {
  return GetChangeList(FMoveFromXpgList, FOwner);
}
TCT_RunTrackChangeXpgList* TEG_RunLevelElts::Create_MoveToXpgList() { return GetChangeList(FMoveToXpgList, FOwner); }

int32_t TEG_RunLevelElts::CheckAssigned() {
  FAssigneds = {};
  int32_t sum = FEG_RangeMarkupElements->CheckAssigned();
  if (FProofErrXpgList) sum += FProofErrXpgList->CheckAssigned();
  if (FPermStartXpgList) sum += FPermStartXpgList->CheckAssigned();
  if (FPermEndXpgList) sum += FPermEndXpgList->CheckAssigned();
  if (FInsXpgList) sum += FInsXpgList->CheckAssigned();
  if (FDelXpgList) sum += FDelXpgList->CheckAssigned();
  if (FMoveFromXpgList) sum += FMoveFromXpgList->CheckAssigned();
  if (FMoveToXpgList) sum += FMoveToXpgList->CheckAssigned();
  if (sum > 0) FAssigneds.Include(xaElements);
  return sum;
}

// For holders that do not keep unknown elements. After the report it answers itself, so the
// children of the unknown element are offered here too and reported in turn.
TXPGBase* TEG_RunLevelElts::HandleElement(TXpgReadXML& AReader) {
  if (TXPGBase* result = HandleKnown(AReader)) return result;
  XPGReportUnknownElement(FOwner, AReader.QName());
  return this;
}

// Answers null for a name it does not know and reports nothing. Holders that want to keep such an
// element, as paragraph and block content do, call this and not HandleElement.
TXPGBase* TEG_RunLevelElts::HandleKnown(TXpgReadXML& AReader) {
  TXPGBase* result = nullptr;
  if (XPGTagIs(AReader, "proofErr") || XPGTagIs(AReader, "permStart") || XPGTagIs(AReader, "permEnd")) {
    if (XPGTagIs(AReader, "proofErr"))
      result = Create_ProofErrXpgList()->Add();
    else if (XPGTagIs(AReader, "permStart"))
      result = Create_PermStartXpgList()->Add();
    else
      result = Create_PermEndXpgList()->Add();
    if (FOrder) FOrder->Add(result);
  } else if (XPGTagIs(AReader, "ins") || XPGTagIs(AReader, "del") || XPGTagIs(AReader, "moveFrom") ||
           XPGTagIs(AReader, "moveTo")) {
    TCT_RunTrackChange* change = nullptr;
    if (XPGTagIs(AReader, "ins")) {
      change = Create_InsXpgList()->Add();
      // Besides sorting the change into its own list, the type is stored in the object, because
      // writing by the order list starts from the bare object and has to find the tag name again
      // through ChangeName.
      change->FType = ctrtctIns;
    } else if (XPGTagIs(AReader, "del")) {
      change = Create_DelXpgList()->Add();
      change->FType = ctrtctDel;
    } else if (XPGTagIs(AReader, "moveFrom")) {
      change = Create_MoveFromXpgList()->Add();
      change->FType = ctrtctMoveFrom;
    } else {
      change = Create_MoveToXpgList()->Add();
      change->FType = ctrtctMoveTo;
    }
    if (FOrder) FOrder->Add(change);
    result = change;
  } else
    result = FEG_RangeMarkupElements->HandleElement(AReader);
  // The result may be null here: the range group does not know the name either, and the caller
  // takes over. Range marks are not entered in FOrder, which is why OrderHoldsAll refuses to use
  // the order list when there are some.
  if (result && result != this) result->FAssigneds = XPGAssignedRead;
  return result;
}

// Goes through the lists one after another, so marks of different kinds come out grouped. The
// reading order survives only where the holder takes care of it, by its order list or by one group
// for each element.
void TEG_RunLevelElts::Write(TXpgWriteXML& AWriter) {
  if (FProofErrXpgList) FProofErrXpgList->Write(AWriter, "proofErr");
  if (FPermStartXpgList) FPermStartXpgList->Write(AWriter, "permStart");
  if (FPermEndXpgList) FPermEndXpgList->Write(AWriter, "permEnd");
  if (FInsXpgList) FInsXpgList->Write(AWriter, "ins");
  if (FDelXpgList) FDelXpgList->Write(AWriter, "del");
  if (FMoveFromXpgList) FMoveFromXpgList->Write(AWriter, "moveFrom");
  if (FMoveToXpgList) FMoveToXpgList->Write(AWriter, "moveTo");
  FEG_RangeMarkupElements->Write(AWriter);
}

void TEG_RunLevelElts::Clear() {
  FAssigneds = {};
  FProofErrXpgList.reset();
  FPermStartXpgList.reset();
  FPermEndXpgList.reset();
  FInsXpgList.reset();
  FDelXpgList.reset();
  FMoveFromXpgList.reset();
  FMoveToXpgList.reset();
  FEG_RangeMarkupElements->Clear();
}

TEG_ContentRunContent::TEG_ContentRunContent(TXPGDocBase* AOwner, TXPGOrderList* AOrder)
    : TXPGBase(AOwner), FEG_RunLevelElts(AOwner), FOrder(AOrder) {}
TEG_ContentRunContent::~TEG_ContentRunContent() = default;

TCT_RXpgList* TEG_ContentRunContent::Create_Runs() {
  // The new list gets the order pointer at once, because a run that splits while being read enters
  // its pieces there itself.
  if (!FRuns) FRuns.emplace(FOwner)->FOrder = FOrder;
  return FRuns.get();
}

TCT_SdtRun* TEG_ContentRunContent::Create_Sdt() {
  // There is one slot, and its object enters the order list when it is created; a second call
  // gives the same object and adds no second entry. Custom XML and smart tag below work alike.
  if (!FSdt) {
    FSdt = std::make_unique<TCT_SdtRun>(FOwner);
    if (FOrder) FOrder->Add(FSdt.get());
  }
  return FSdt.get();
}

// ABdo is remembered in FOverride, since both elements share one class and Write has to choose
// between the names bdo and dir. These objects are a list, so each call adds a new one.
TCT_DirContentRun* TEG_ContentRunContent::Add_Dir(bool ABdo) {
  FDirs.push_back(std::make_unique<TCT_DirContentRun>(FOwner));
  TCT_DirContentRun* dir = FDirs.back().get();
  dir->FOverride = ABdo;
  if (FOrder) FOrder->Add(dir);
  return dir;
}

TCT_R* TEG_ContentRunContent::AddRun() { return Create_Runs()->Add(); }

// The group is constructed with the owner alone, so the order pointer is handed over here. It is
// set on each call, which does no harm when the group already exists.
TEG_RunLevelElts* TEG_ContentRunContent::Create_RunLevelElts() {
  TEG_RunLevelElts* elts = FEG_RunLevelElts.Create();
  elts->FOrder = FOrder;
  return elts;
}

TCT_CustomXmlRun* TEG_ContentRunContent::Create_CustomXml() {
  if (!FCustomXml) {
    FCustomXml = std::make_unique<TCT_CustomXmlRun>(FOwner);
    if (FOrder) FOrder->Add(FCustomXml.get());
  }
  return FCustomXml.get();
}

TCT_SmartTagRun* TEG_ContentRunContent::Create_SmartTag() {
  if (!FSmartTag) {
    FSmartTag = std::make_unique<TCT_SmartTagRun>(FOwner);
    if (FOrder) FOrder->Add(FSmartTag.get());
  }
  return FSmartTag.get();
}

int32_t TEG_ContentRunContent::CheckAssigned() {
  FAssigneds = {};
  int32_t sum = FEG_RunLevelElts ? FEG_RunLevelElts->CheckAssigned() : 0;
  if (FCustomXml) sum += FCustomXml->CheckAssigned();
  if (FSmartTag) sum += FSmartTag->CheckAssigned();
  if (FRuns) sum += FRuns->CheckAssigned();
  if (FSdt) sum += FSdt->CheckAssigned();
  for (const auto& dir : FDirs) sum += dir->CheckAssigned();
  if (sum > 0) FAssigneds.Include(xaElements);
  return sum;
}

TXPGBase* TEG_ContentRunContent::HandleElement(TXpgReadXML& AReader) {
  if (XPGTagIs(AReader, "r")) {
    TCT_R* run = AddRun();
    // AddRun leaves the order list alone, so the run is entered here, before its children are
    // read. The pieces it may split into are then appended behind it.
    if (FOrder) FOrder->Add(run);
    run->FAssigneds = XPGAssignedRead;
    return run;
  }
  if (XPGTagIs(AReader, "sdt")) {
    TCT_SdtRun* sdt = Create_Sdt();
    sdt->FAssigneds = XPGAssignedRead;
    return sdt;
  }
  if (XPGTagIs(AReader, "smartTag")) {
    TCT_SmartTagRun* tag = Create_SmartTag();
    tag->FAssigneds = XPGAssignedRead;
    return tag;
  }
  if (XPGTagIs(AReader, "customXml")) {
    TCT_CustomXmlRun* custom = Create_CustomXml();
    custom->FAssigneds = XPGAssignedRead;
    return custom;
  }
  if (XPGTagIs(AReader, "dir") || XPGTagIs(AReader, "bdo")) {
    TCT_DirContentRun* dir = Add_Dir(XPGTagIs(AReader, "bdo"));
    dir->FAssigneds = XPGAssignedRead;
    return dir;
  }
  // What is left goes to the run-level markup in the form that reports unknown names and answers
  // with an object, so this method does not give null.
  return Create_RunLevelElts()->HandleElement(AReader);
}

// Emits by kind and not in reading order. That is right for a holder with a single child, as in
// paragraph content; a change mark, which can hold several, comes here when its order list does
// not cover the content.
void TEG_ContentRunContent::Write(TXpgWriteXML& AWriter) {
  if (FCustomXml) XPGWriteChild(AWriter, *FCustomXml, "customXml");
  if (FSmartTag) XPGWriteChild(AWriter, *FSmartTag, "smartTag");
  if (FRuns) FRuns->Write(AWriter, "r");
  if (FSdt && FSdt->Assigned()) XPGWriteChild(AWriter, *FSdt, "sdt");
  for (const auto& dir : FDirs) {
    if (dir->FOverride)
      XPGWriteChild(AWriter, *dir, "bdo");
    else
      XPGWriteChild(AWriter, *dir, "dir");
  }
  if (FEG_RunLevelElts) FEG_RunLevelElts->Write(AWriter);
}

void TEG_ContentRunContent::Clear() {
  FAssigneds = {};
  FCustomXml.reset();
  FSmartTag.reset();
  FRuns.reset();
  FSdt.reset();
  FDirs.clear();
  FEG_RunLevelElts.reset();
}

TEG_PContent::TEG_PContent(TXPGDocBase* AOwner)
    : TXPGBase(AOwner), FEG_ContentRunContent(AOwner) {}
TEG_PContent::~TEG_PContent() = default;

TCT_Hyperlink* TEG_PContent::Create_Hyperlink() {
  if (!FHyperlink) FHyperlink = std::make_unique<TCT_Hyperlink>(FOwner);
  return FHyperlink.get();
}

TCT_SimpleField* TEG_PContent::Create_FldSimple() {
  if (!FFldSimple) FFldSimple = std::make_unique<TCT_SimpleField>(FOwner);
  return FFldSimple.get();
}

TCT_RelXpgList* TEG_PContent::Create_SubDocXpgList() {
  if (!FSubDocXpgList) FSubDocXpgList = std::make_unique<TCT_RelXpgList>(FOwner);
  return FSubDocXpgList.get();
}

int32_t TEG_PContent::CheckAssigned() {
  FAssigneds = {};
  int32_t sum = FEG_ContentRunContent->CheckAssigned();
  if (FFldSimple) sum += FFldSimple->CheckAssigned();
  if (FHyperlink) sum += FHyperlink->CheckAssigned();
  if (FSubDocXpgList) sum += FSubDocXpgList->CheckAssigned();
  if (FKept) ++sum;
  if (sum > 0) FAssigneds.Include(xaElements);
  return sum;
}

namespace {

// The names paragraph content reads (beside the run-level markup).
bool IsPContentName(TXpgReadXML& AReader) {
  // Has to list the names that TEG_PContent and TEG_ContentRunContent dispatch on. A name added
  // there but not here would be tried as markup, reported as unknown and kept verbatim without
  // reaching its class.
  return XPGTagIs(AReader, "r") || XPGTagIs(AReader, "sdt") || XPGTagIs(AReader, "smartTag") ||
         XPGTagIs(AReader, "customXml") || XPGTagIs(AReader, "hyperlink") || XPGTagIs(AReader, "fldSimple") ||
         XPGTagIs(AReader, "subDoc") || XPGTagIs(AReader, "dir") || XPGTagIs(AReader, "bdo");
}

}  // namespace

TXPGBase* TEG_PContent::HandleElement(TXpgReadXML& AReader) {
  if (!IsPContentName(AReader)) {
    // HandleKnown is asked and not HandleElement, because the latter would report an unknown
    // element and swallow it, while here it still has to be kept.
    if (TXPGBase* markup = FEG_ContentRunContent->Create_RunLevelElts()->HandleKnown(AReader)) return markup;
    // A WordprocessingML element no class types: reported, and kept where
    // it stands.
    XPGReportUnknownElement(FOwner, AReader.QName());
    FKept = TXPGKeptNode::FromReader(AReader, true);
    return FKept.get();
  }
  TXPGBase* result = nullptr;
  if (XPGTagIs(AReader, "hyperlink"))
    result = Create_Hyperlink();
  else if (XPGTagIs(AReader, "fldSimple"))
    result = Create_FldSimple();
  else if (XPGTagIs(AReader, "subDoc"))
    result = Create_SubDocXpgList()->Add();
  else
    return FEG_ContentRunContent->HandleElement(AReader);
  result->FAssigneds = XPGAssignedRead;
  return result;
}

void TEG_PContent::Write(TXpgWriteXML& AWriter) {
  FEG_ContentRunContent->Write(AWriter);
  if (FFldSimple) XPGWriteChild(AWriter, *FFldSimple, "fldSimple");
  if (FHyperlink) XPGWriteChild(AWriter, *FHyperlink, "hyperlink");
  if (FSubDocXpgList) FSubDocXpgList->Write(AWriter, "subDoc");
  if (FKept) FKept->Write(AWriter);
}

void TEG_PContent::Clear() {
  FAssigneds = {};
  FEG_ContentRunContent->Clear();
  FFldSimple.reset();
  FHyperlink.reset();
  FSubDocXpgList.reset();
  FKept.reset();
}

// ---- Paragraph content lists ----------------------------------------------------

void TPContentListDelete::operator()(TEG_PContentList* AList) const { delete AList; }

// The pointer type deletes through TPContentListDelete, whose body stands here, where the list
// class is complete. Holders can then be declared before the class is; deleting through an
// incomplete type would not run the destructor.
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

// The pieces have no tag of their own. Their content goes straight into the parent element, in
// list order.
void TEG_PContentList::Write(TXpgWriteXML& AWriter) {
  for (int32_t i = 0; i < Count(); ++i) GetItems(i)->Write(AWriter);
}

// The kept element gets a list item to itself, so it is written back between the neighbours it was
// read between.
TXPGBase* KeepPContent(TEG_PContentList& AList, TXpgReadXML& AReader) {
  TEG_PContent* item = AList.Add();
  item->FAssigneds = XPGAssignedRead;
  item->FKept = TXPGKeptNode::FromReader(AReader, true);
  return item->FKept.get();
}

// One list item for each element is what preserves the order of runs, links, fields and marks in a
// paragraph. A TEG_PContent writes its parts by kind, but with one part in it there is no order to
// lose.
TXPGBase* ReadPContent(TEG_PContentList& AList, TXPGBase* AHolder, TXpgReadXML& AReader) {
  // Every element is one piece of content, which always answers.
  TEG_PContent* item = AList.Add();
  item->FAssigneds = XPGAssignedRead;
  TXPGBase* result = item->HandleElement(AReader);
  if (result && result != AHolder) result->FAssigneds = XPGAssignedRead;
  return result;
}

TEG_PContentList* TCT_Hyperlink::Create_PContents() {
  if (!FPContents) FPContents.reset(new TEG_PContentList(FOwner));
  return FPContents.get();
}

TXPGBase* TCT_Hyperlink::KeepForeign(TXpgReadXML& AReader) { return KeepPContent(*Create_PContents(), AReader); }

TXPGBase* TCT_Hyperlink::HandleElement(TXpgReadXML& AReader) {
  return ReadPContent(*Create_PContents(), this, AReader);
}

// Counts attributes and content apart, so that a link with nothing but a target still has
// xaAttributes, and one with nothing but runs has xaElements.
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
  // The flags of the former formatting are refreshed first, since Write decides by its xaElements
  // between a filled and an empty rPr. The number itself is not used.
  if (FRPr) FRPr->CheckAssigned();
  FAssigneds = {xaAttributes};
  if (FRPr) FAssigneds.Include(xaElements);
  return 1;  // the change is kept also without its former formatting
}

void TCT_ParaRPrChange::Write(TXpgWriteXML& AWriter) {
  // An rPr that is missing and one without properties both end in the empty tag, so the change has
  // its rPr child in either case.
  if (FRPr && FRPr->Assigned() && FRPr->FAssigneds.Contains(xaElements)) {
    AWriter.BeginTag("rPr");
    FRPr->Write(AWriter);
    AWriter.EndTag();
  } else {
    AWriter.SimpleTag("rPr");
  }
}

// Picks out the three children that have slots of their own. The remaining paragraph properties
// belong to the base object, though in the XML they stand directly in pPr, side by side with these
// three.
TXPGBase* TCT_PPr::HandleElement(TXpgReadXML& AReader) {
  TXPGBase* result = nullptr;
  if (XPGTagIs(AReader, "rPr"))
    result = Create_RPr();
  else if (XPGTagIs(AReader, "pPrChange"))
    result = Create_PPrChange();
  else if (XPGTagIs(AReader, "sectPr"))
    result = Create_SectPr();
  else
    return Create_PPrBase()->HandleElement(AReader);  // reports what it does not know
  result->FAssigneds = XPGAssignedRead;
  return result;
}

// The order is the schema's sequence: the base properties, then rPr, sectPr and pPrChange. The
// flags come from CheckAssigned, so an rPr without content is left out.
void TCT_PPr::Write(TXpgWriteXML& AWriter) {
  if (FPPrBase && FPPrBase->Assigned()) FPPrBase->Write(AWriter);  // inline, no tag of its own
  if (FRPr && FRPr->Assigned()) XPGWriteChild(AWriter, *FRPr, "rPr");
  if (FSectPr && FSectPr->Assigned()) XPGWriteChild(AWriter, *FSectPr, "sectPr");
  if (FPPrChange && FPPrChange->Assigned()) XPGWriteChild(AWriter, *FPPrChange, "pPrChange");
  WriteForeign(AWriter);
}

TCT_SectPr* TCT_PPr::Create_SectPr() {
  if (!FSectPr) FSectPr = std::make_unique<TCT_SectPr>(FOwner);
  return FSectPr.get();
}

int32_t TCT_PPr::CheckAssigned() {
  FAssigneds = {};
  int32_t sum = 0;
  if (FPPrBase) sum += FPPrBase->CheckAssigned();
  if (FRPr) sum += FRPr->CheckAssigned();
  if (FSectPr) sum += FSectPr->CheckAssigned();
  if (FPPrChange) sum += FPPrChange->CheckAssigned();
  sum += CheckForeign();
  if (sum > 0) FAssigneds.Include(xaElements);
  return sum;
}

void TCT_PPr::Clear() {
  FAssigneds = {};
  ClearForeign();
  FRPr.reset();
  FSectPr.reset();
  FPPrChange.reset();
}

TXPGBase* TCT_P::KeepForeign(TXpgReadXML& AReader) { return KeepPContent(*FEG_PContents, AReader); }

TXPGBase* TCT_P::HandleElement(TXpgReadXML& AReader) {
  if (XPGTagIs(AReader, "pPr")) {
    TCT_PPr* ppr = Create_PPr();
    ppr->FAssigneds = XPGAssignedRead;
    return ppr;
  }
  return ReadPContent(*FEG_PContents, this, AReader);
}

void TCT_P::AssignAttributes(TXpgXMLAttributeList& AAttributes) {
  // Other attributes (w14:paraId, w14:textId ...) are not kept, silently.
  for (int32_t i = 0; i < AAttributes.Count(); ++i) {
    const std::u16string_view name = XPGLocalName(AAttributes.GetAttributes(i));
    const std::u16string& value = AAttributes.GetValues(i);
    if (XPGNameIs(name, u"rsidRPr"))
      FRsidRPr = XPGReadHex(value);
    else if (XPGNameIs(name, u"rsidR"))
      FRsidR = XPGReadHex(value);
    else if (XPGNameIs(name, u"rsidDel"))
      FRsidDel = XPGReadHex(value);
    else if (XPGNameIs(name, u"rsidP"))
      FRsidP = XPGReadHex(value);
    else if (XPGNameIs(name, u"rsidRDefault"))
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

// The schema wants pPr as the first child, so it goes before the contents even when it was created
// after them.
void TCT_P::Write(TXpgWriteXML& AWriter) {
  if (FPPr && FPPr->Assigned()) XPGWriteChild(AWriter, *FPPr, "pPr");
  FEG_PContents->Write(AWriter);
}

void TCT_P::Clear() {
  FAssigneds = {};
  FRsidRPr = FRsidR = FRsidDel = FRsidP = FRsidRDefault = XPGHexNotSet;
  FPPr.reset();
  FEG_PContents->Clear();
  FRunsCut.reset();
}

// ---- Content kept verbatim -----------------------------------------------------------

namespace {

// A verbatim element whose children are kept the same way. The line breaks
// and indentation between elements are not text: without this, a part
// written with a line break after every tag would grow on every reading.
class TKeptElement : public TXPGAnyElement {
 public:
  using TXPGAnyElement::TXPGAnyElement;
  TXPGBase* HandleElement(TXpgReadXML& AReader) override {
    if (!FChildren) FChildren = std::make_unique<TXPGAnyElements>();
    return Keep(*FChildren, AReader);
  }
  static TXPGBase* Keep(TXPGAnyElements& AList, TXpgReadXML& AReader) {
    std::u16string text = AReader.Text();
    // Text counts as layout when it is blank throughout and contains a line break. A line break
    // followed by four blanks is cleared; two blanks without a line break are kept, since they may
    // be real content; "a" followed by a line break is kept as well.
    const bool layout = text.find_first_not_of(u" \t\r\n") == std::u16string::npos &&
                        text.find_first_of(u"\r\n") != std::u16string::npos;
    if (layout) text.clear();
    // The child is made as a TKeptElement, not as its base class, so that its own children come
    // through the same HandleElement and have their layout text removed at every depth.
    auto* child = new TKeptElement(AReader.QName(), text);
    AList.TObjectList<TXPGAnyElement>::Add(child);
    child->FAssigneds = {xaRead};
    return child;
  }
};

}  // namespace

int32_t TXPGKeptContent::CheckAssigned() {
  FAssigneds = {};
  const int32_t attrs = FAttributes.Count();
  const int32_t elems = FChildren.CheckAssigned();
  if (attrs > 0) FAssigneds.Include(xaAttributes);
  if (elems > 0) FAssigneds.Include(xaElements);
  if (attrs + elems > 0) return attrs + elems;
  // Present means written: an empty kept element (an empty pict) counts
  // too, marked as present by xaContent.
  FAssigneds.Include(xaContent);
  return 1;
}

TXPGBase* TXPGKeptContent::HandleElement(TXpgReadXML& AReader) { return TKeptElement::Keep(FChildren, AReader); }

void TXPGKeptContent::AssignAttributes(TXpgXMLAttributeList& AAttributes) {
  for (int32_t i = 0; i < AAttributes.Count(); ++i)
    if (!XPGIsNamespaceDecl(AAttributes.GetAttributes(i)))
      FAttributes.Add(AAttributes.GetAttributes(i), AAttributes.GetValues(i));
}

void TXPGKeptContent::BeforeTag(TXpgReadXML& AReader) {
  FXMLReader = &AReader;
  AReader.FIncludeNamespace = true;
}

void TXPGKeptContent::AfterTag() {
  if (FXMLReader) FXMLReader->FIncludeNamespace = false;
}

void TXPGKeptContent::Write(TXpgWriteXML& AWriter) { FChildren.Write(AWriter); }

void TXPGKeptContent::WriteAttributes(TXpgWriteXML& AWriter) {
  for (int32_t i = 0; i < FAttributes.Count(); ++i)
    AWriter.AddAttribute(FAttributes.GetAttributes(i), FAttributes.GetValues(i));
}

void TXPGKeptContent::Clear() {
  FAssigneds = {};
  FAttributes.Clear();
  FChildren.Clear();
}

namespace {

// Returns AChild, creating it with AOwner when missing.
template <typename T>
T* GetChild(std::unique_ptr<T>& AChild, TXPGDocBase* AOwner) {
  if (!AChild) AChild = std::make_unique<T>(AOwner);
  return AChild.get();
}

// A child handed its element while reading: marked as read.
TXPGBase* Read(TXPGBase* AChild) {
  AChild->FAssigneds = XPGAssignedRead;
  return AChild;
}

// Writes AChild under AName when it exists and has something to write.
template <typename T>
void WriteIfAssigned(TXpgWriteXML& AWriter, T* AChild, TXpgName AName) {
  if (AChild && AChild->Assigned()) XPGWriteChild(AWriter, *AChild, AName);
}

// The start tag, AWrite's content and the end tag.
template <typename F>
void WriteElement(TXpgWriteXML& AWriter, TXpgName AName, F AWrite) {
  AWriter.BeginTag(AName);
  AWrite();
  AWriter.EndTag();
}

// A date of 0 counts as not set and writes no attribute. Like other attributes, it has to be
// queued before the tag of its element.
void WriteDate(TXpgWriteXML& AWriter, TDateTime ADate) {
  if (ADate != 0) AWriter.AddAttribute("date", XmlDateTimeToStr(ADate));
}

// uri and element of a custom XML element or smart tag; other attributes
// are reported.
template <typename T>
void AssignWrapperAttributes(T& AWrapper, TXpgXMLAttributeList& AAttributes) {
  for (int32_t i = 0; i < AAttributes.Count(); ++i) {
    const std::u16string& name = AAttributes.GetAttributes(i);
    if (XPGIsNamespaceDecl(name)) continue;
    if (XPGNameIs(name, u"uri"))
      AWrapper.FUri = AAttributes.GetValues(i);
    else if (XPGNameIs(name, u"element"))
      AWrapper.FElement = AAttributes.GetValues(i);
    else
      XPGReportUnknownAttribute(AWrapper.FOwner, name);
  }
}

// uri when not empty; element always (it is required).
template <typename T>
void WriteWrapperAttributes(T& AWrapper, TXpgWriteXML& AWriter) {
  // Queued for the tag that follows. uri is optional and is dropped when empty, while an element
  // name that was never set still goes out, as an empty attribute.
  if (!AWrapper.FUri.empty()) AWriter.AddAttribute("uri", AWrapper.FUri);
  AWriter.AddAttribute("element", AWrapper.FElement);
}

// A wrapper of paragraph content (smart tag, run-level custom XML): its
// properties child APr, then the content list.
template <typename T, typename TPr>
int32_t CheckPContentWrapper(T& AWrapper, std::unique_ptr<TPr>& APr) {
  // The number of pieces is added to what they count themselves, so a wrapper around pieces that
  // hold nothing still gets xaElements. The 1 added at the end stands for the required attribute
  // and keeps the result above 0, so that the wrapper is not dropped for being empty.
  AWrapper.FAssigneds = {xaAttributes};  // element is required
  int32_t elems = AWrapper.FEG_PContents->CheckAssigned() + AWrapper.FEG_PContents->Count();
  if (APr) elems += std::max(APr->CheckAssigned(), 1);
  if (elems > 0) AWrapper.FAssigneds.Include(xaElements);
  return elems + 1;
}

}  // namespace

// ---- Change marks, simple fields, run-level content controls ---------------------------

TCT_RunTrackChange::TCT_RunTrackChange(TXPGDocBase* AOwner)
    : TXPGBase(AOwner),
      FOrder(std::make_unique<TXPGOrderList>(false)),
      FEG_ContentRunContent(std::make_unique<TEG_ContentRunContent>(AOwner, FOrder.get())) {}

TCT_RunTrackChange::~TCT_RunTrackChange() = default;

// Goes by the content alone; author, date and id do not enter the sum. WriteChange looks at the
// xaElements set here.
int32_t TCT_RunTrackChange::CheckAssigned() {
  FAssigneds = {};
  const int32_t sum = FEG_ContentRunContent->CheckAssigned();
  if (sum > 0) FAssigneds.Include(xaElements);
  return sum;
}

TXPGBase* TCT_RunTrackChange::HandleElement(TXpgReadXML& AReader) {
  TXPGBase* result = FEG_ContentRunContent->HandleElement(AReader);
  if (result && result != this) result->FAssigneds = XPGAssignedRead;
  return result;
}

void TCT_RunTrackChange::AssignAttributes(TXpgXMLAttributeList& AAttributes) {
  for (int32_t i = 0; i < AAttributes.Count(); ++i) {
    const std::u16string& name = AAttributes.GetAttributes(i);
    const std::u16string& value = AAttributes.GetValues(i);
    // An id that cannot be read becomes -1, and WriteAttributes leaves out negative ids. Names
    // this loop does not know are passed over without a report.
    if (XPGNameIs(name, u"id"))
      FId = XmlStrToIntDef(value, -1);
    else if (XPGNameIs(name, u"author"))
      FAuthor = value;
    else if (XPGNameIs(name, u"date"))
      XmlTryStrToDateTime(value, FDate);
  }
}

void TCT_RunTrackChange::WriteAttributes(TXpgWriteXML& AWriter) {
  if (FId >= 0) AWriter.AddAttribute("id", TXpgNumber::Dec(FId));
  if (!FAuthor.empty()) AWriter.AddAttribute("author", FAuthor);
  WriteDate(AWriter, FDate);
}

namespace {

int32_t ListCount(const TXPGBaseObjectList* AList) { return AList ? AList->Count() : 0; }

TXpgName ChangeName(TCT_RunTrackChangeType AType) {
  switch (AType) {
    case ctrtctDel:
      return "del";
    case ctrtctMoveFrom:
      return "moveFrom";
    case ctrtctMoveTo:
      return "moveTo";
    default:
      return "ins";
  }
}

void WriteChange(TXpgWriteXML& AWriter, TCT_RunTrackChange& AItem, TXpgName AName) {
  // The attributes are queued right before the tag that takes them. A mark whose content checked
  // to nothing goes out as a bare tag, without touching the attribute queue.
  if (AItem.FAssigneds.Contains(xaElements)) {
    AItem.WriteAttributes(AWriter);
    WriteElement(AWriter, AName, [&] { AItem.Write(AWriter); });
  } else {
    AWriter.SimpleTag(AName);
  }
}

bool OrderHoldsAll(const TCT_RunTrackChange& AChange) {
  // The order list names runs, change marks, proofErr and perm marks; any
  // other child, or content added after reading, means the list is not
  // the whole content.
  const TEG_ContentRunContent& content = *AChange.FEG_ContentRunContent;
  if (content.FCustomXml || content.FSmartTag || content.FSdt || !content.FDirs.empty()) return false;
  // Counts the direct children held in lists. Runs from a branch of an alternate element are left
  // out, as SplitOff does not put them in the order list either.
  int32_t listed = 0;
  if (content.FRuns)
    for (int32_t i = 0; i < content.FRuns->Count(); ++i)
      if (!content.FRuns->GetItems(i)->FInAlternateContent) ++listed;
  if (const TEG_RunLevelElts* level = content.FEG_RunLevelElts.get()) {
    // Range marks are held by the group and not named in the order list, so a single one means
    // that writing by the list would lose it.
    if (level->FEG_RangeMarkupElements->CheckAssigned() > 0) return false;
    listed += ListCount(level->FProofErrXpgList.get()) + ListCount(level->FPermStartXpgList.get()) +
              ListCount(level->FPermEndXpgList.get()) + ListCount(level->FInsXpgList.get()) +
              ListCount(level->FDelXpgList.get()) + ListCount(level->FMoveFromXpgList.get()) +
              ListCount(level->FMoveToXpgList.get());
  }
  // Compares numbers, not objects. That works because reading adds to a list and to FOrder
  // together. Code that takes a child out of its list has to take it out of FOrder too, whose
  // pointers are borrowed.
  return listed == AChange.FOrder->Count();
}

}  // namespace

void TCT_RunTrackChange::Write(TXpgWriteXML& AWriter) {
  if (!OrderHoldsAll(*this)) {
    // The way out when the order list is incomplete: the content is whole, but comes out grouped
    // by kind.
    FEG_ContentRunContent->Write(AWriter);
    return;
  }
  // Children in the order read: a proofErr between two runs stays there.
  for (int32_t i = 0; i < FOrder->Count(); ++i) {
    TXPGBase* child = FOrder->GetItems(i);
    // The order list holds pointers to the common base, so the class is found by trying the casts
    // in turn. What none of them matches would not be written, which is why OrderHoldsAll turns
    // down content with other children beforehand.
    if (auto* run = dynamic_cast<TCT_R*>(child))
      XPGWriteChild(AWriter, *run, "r");
    else if (auto* change = dynamic_cast<TCT_RunTrackChange*>(child))
      WriteChange(AWriter, *change, ChangeName(change->FType));
    else if (auto* proof = dynamic_cast<TCT_ProofErr*>(child))
      XPGWriteChild(AWriter, *proof, "proofErr");
    else if (auto* permStart = dynamic_cast<TCT_PermStart*>(child))
      XPGWriteChild(AWriter, *permStart, "permStart");
    else if (auto* permEnd = dynamic_cast<TCT_Perm*>(child))
      XPGWriteChild(AWriter, *permEnd, "permEnd");
  }
}

void TCT_RunTrackChange::Clear() {
  FAssigneds = {};
  // The list borrows pointers to objects the content owns, so it is emptied before the content
  // deletes them.
  FOrder->Clear();
  FEG_ContentRunContent->Clear();
}

TCT_RunTrackChange* TCT_RunTrackChangeXpgList::GetItems(int32_t AIndex) const {
  return static_cast<TCT_RunTrackChange*>(TXPGBaseObjectList::GetItems(AIndex));
}

TCT_RunTrackChange* TCT_RunTrackChangeXpgList::Add() {
  auto* item = new TCT_RunTrackChange(FOwner);
  TXPGBaseObjectList::Add(item);
  return item;
}

int32_t TCT_RunTrackChangeXpgList::CheckAssigned() {
  int32_t sum = 0;
  for (int32_t i = 0; i < Count(); ++i) sum += GetItems(i)->CheckAssigned();
  FAssigned = sum > 0;
  return sum;
}

void TCT_RunTrackChangeXpgList::Write(TXpgWriteXML& AWriter, TXpgName AName) {
  for (int32_t i = 0; i < Count(); ++i) WriteChange(AWriter, *GetItems(i), AName);
}

TCT_SimpleField::TCT_SimpleField(TXPGDocBase* AOwner)
    : TXPGBase(AOwner), FEG_PContents(std::make_unique<TEG_PContentList>(AOwner)) {
  FElementCount = 2;
  FAttributeCount = 3;
}

TCT_SimpleField::~TCT_SimpleField() = default;

TCT_Text* TCT_SimpleField::Create_FldData() { return GetChild(FFldData, FOwner); }

int32_t TCT_SimpleField::CheckAssigned() {
  FAssigneds = {xaAttributes};  // instr is required
  // The pieces are counted by number here and by their own sums in the result, so that a field
  // around an empty piece still has xaElements. The added 1 stands for instr, which makes a field
  // without a result worth writing.
  const int32_t count = (FFldData ? FFldData->CheckAssigned() : 0) + FEG_PContents->Count();
  if (count > 0) FAssigneds.Include(xaElements);
  return count + FEG_PContents->CheckAssigned() + 1;
}

TXPGBase* TCT_SimpleField::KeepForeign(TXpgReadXML& AReader) { return KeepPContent(*FEG_PContents, AReader); }

TXPGBase* TCT_SimpleField::HandleElement(TXpgReadXML& AReader) {
  if (XPGTagIs(AReader, "fldData")) {
    TCT_Text* data = Create_FldData();
    std::u16string text = AReader.Text();
    // Replaces the stored data only when there is text, so an empty repeated element does not wipe
    // out what was read before.
    if (!text.empty()) data->FContent = std::move(text);
    return Read(data);
  }
  return ReadPContent(*FEG_PContents, this, AReader);
}

void TCT_SimpleField::AssignAttributes(TXpgXMLAttributeList& AAttributes) {
  for (int32_t i = 0; i < AAttributes.Count(); ++i) {
    const std::u16string& name = AAttributes.GetAttributes(i);
    if (XPGIsNamespaceDecl(name)) continue;
    const std::u16string& value = AAttributes.GetValues(i);
    if (XPGNameIs(name, u"instr"))
      FInstr = value;
    else if (XPGNameIs(name, u"fldLock"))
      FFldLock = StrToOnOff(value);
    else if (XPGNameIs(name, u"dirty"))
      FDirty = StrToOnOff(value);
    else
      XPGReportUnknownAttribute(FOwner, name);
  }
}

void TCT_SimpleField::WriteAttributes(TXpgWriteXML& AWriter) {
  AWriter.AddAttribute("instr", FInstr);
  if (ValidOnOff(FFldLock)) AWriter.AddAttribute("fldLock", Str8TST_OnOff[FFldLock]);
  if (ValidOnOff(FDirty)) AWriter.AddAttribute("dirty", Str8TST_OnOff[FDirty]);
}

void TCT_SimpleField::Write(TXpgWriteXML& AWriter) {
  // fldData comes before the content in the schema's sequence. It is tested for text here, as an
  // object with an empty text may exist.
  if (FFldData && !FFldData->FContent.empty()) AWriter.SimpleTextTag("fldData", FFldData->FContent);
  FEG_PContents->Write(AWriter);
}

void TCT_SimpleField::Clear() {
  FAssigneds = {};
  FFldData.reset();
  FEG_PContents->Clear();
}

TCT_SdtContentRun::TCT_SdtContentRun(TXPGDocBase* AOwner)
    : TXPGBase(AOwner), FEG_PContents(std::make_unique<TEG_PContentList>(AOwner)) {}
TCT_SdtContentRun::~TCT_SdtContentRun() = default;

int32_t TCT_SdtContentRun::CheckAssigned() {
  FAssigneds = {};
  const int32_t sum = FEG_PContents->CheckAssigned();
  if (sum > 0) FAssigneds.Include(xaElements);
  return sum;
}

TXPGBase* TCT_SdtContentRun::KeepForeign(TXpgReadXML& AReader) { return KeepPContent(*FEG_PContents, AReader); }

TXPGBase* TCT_SdtContentRun::HandleElement(TXpgReadXML& AReader) {
  return ReadPContent(*FEG_PContents, this, AReader);
}

void TCT_SdtContentRun::Write(TXpgWriteXML& AWriter) { FEG_PContents->Write(AWriter); }

void TCT_SdtContentRun::Clear() {
  FAssigneds = {};
  FEG_PContents->Clear();
}

namespace {

// A content control at run or block level: properties, end properties, then
// its content (of the level's own class).
template <typename TSdt>
int32_t CheckSdt(TSdt& ASdt) {
  ASdt.FAssigneds = {};
  int32_t sum = 0;
  // Each part is written whenever it is there (an empty sdtEndPr too).
  if (ASdt.FSdtPr) sum += std::max(ASdt.FSdtPr->CheckAssigned(), 1);
  if (ASdt.FSdtEndPr) sum += std::max(ASdt.FSdtEndPr->CheckAssigned(), 1);
  if (ASdt.FSdtContent) sum += std::max(ASdt.FSdtContent->CheckAssigned(), 1);
  if (sum > 0) ASdt.FAssigneds.Include(xaElements);
  return sum;
}

template <typename TSdt>
TXPGBase* ReadSdt(TSdt& ASdt, TXpgReadXML& AReader) {
  if (XPGTagIs(AReader, "sdtPr")) return Read(GetChild(ASdt.FSdtPr, ASdt.FOwner));
  if (XPGTagIs(AReader, "sdtEndPr")) return Read(GetChild(ASdt.FSdtEndPr, ASdt.FOwner));
  // The first two parts have the same class at every level, but the content class differs between
  // runs, blocks, rows and cells. So the control makes it through its own method, and the template
  // needs no knowledge of the type.
  if (XPGTagIs(AReader, "sdtContent")) return Read(ASdt.Create_SdtContent());
  XPGReportUnknownElement(ASdt.FOwner, AReader.QName());
  return &ASdt;
}

template <typename TSdt>
void WriteSdt(TSdt& ASdt, TXpgWriteXML& AWriter) {
  // The three parts go by existence, in step with CheckSdt, which counts each one at least 1, and
  // in the order the schema gives them.
  if (ASdt.FSdtPr) XPGWriteChild(AWriter, *ASdt.FSdtPr, "sdtPr");
  if (ASdt.FSdtEndPr) XPGWriteChild(AWriter, *ASdt.FSdtEndPr, "sdtEndPr");
  if (ASdt.FSdtContent) XPGWriteChild(AWriter, *ASdt.FSdtContent, "sdtContent");
}

}  // namespace

TCT_SdtRun::TCT_SdtRun(TXPGDocBase* AOwner) : TXPGBase(AOwner) { FElementCount = 3; }
TCT_SdtRun::~TCT_SdtRun() = default;

TCT_SdtPr* TCT_SdtRun::Create_SdtPr() { return GetChild(FSdtPr, FOwner); }
TCT_SdtEndPr* TCT_SdtRun::Create_SdtEndPr() { return GetChild(FSdtEndPr, FOwner); }
TCT_SdtContentRun* TCT_SdtRun::Create_SdtContent() { return GetChild(FSdtContent, FOwner); }

int32_t TCT_SdtRun::CheckAssigned() { return CheckSdt(*this); }
TXPGBase* TCT_SdtRun::HandleElement(TXpgReadXML& AReader) { return ReadSdt(*this, AReader); }
void TCT_SdtRun::Write(TXpgWriteXML& AWriter) { WriteSdt(*this, AWriter); }

void TCT_SdtRun::Clear() {
  FAssigneds = {};
  FSdtPr.reset();
  FSdtEndPr.reset();
  FSdtContent.reset();
}

// ---- Smart tags and run-level custom XML -------------------------------------------

TCT_SmartTagRun::TCT_SmartTagRun(TXPGDocBase* AOwner) : TXPGBase(AOwner), FEG_PContents(new TEG_PContentList(AOwner)) {
  FElementCount = 2;
  FAttributeCount = 2;
}
TCT_SmartTagRun::~TCT_SmartTagRun() = default;

TCT_SmartTagPr* TCT_SmartTagRun::Create_SmartTagPr() {
  // Makes a new object on each call and drops the old one, so the reading code tests FSmartTagPr
  // first. The Create_CustomXmlPr methods further down work in the same way.
  FSmartTagPr = std::make_unique<TCT_SmartTagPr>(FOwner);
  return FSmartTagPr.get();
}

int32_t TCT_SmartTagRun::CheckAssigned() { return CheckPContentWrapper(*this, FSmartTagPr); }

TXPGBase* TCT_SmartTagRun::HandleElement(TXpgReadXML& AReader) {
  if (XPGTagIs(AReader, "smartTagPr")) return Read(FSmartTagPr ? FSmartTagPr.get() : Create_SmartTagPr());
  return ReadPContent(*FEG_PContents, this, AReader);
}

void TCT_SmartTagRun::AssignAttributes(TXpgXMLAttributeList& AAttributes) { AssignWrapperAttributes(*this, AAttributes); }

TXPGBase* TCT_SmartTagRun::KeepForeign(TXpgReadXML& AReader) { return KeepPContent(*FEG_PContents, AReader); }

void TCT_SmartTagRun::WriteAttributes(TXpgWriteXML& AWriter) { WriteWrapperAttributes(*this, AWriter); }

void TCT_SmartTagRun::Write(TXpgWriteXML& AWriter) {
  // Written whenever it exists, before the content. CheckPContentWrapper counts it at least 1 to
  // match, even when it holds no property.
  if (FSmartTagPr) XPGWriteChild(AWriter, *FSmartTagPr, "smartTagPr");
  FEG_PContents->Write(AWriter);
}

void TCT_SmartTagRun::Clear() {
  FAssigneds = {};
  FSmartTagPr.reset();
  FEG_PContents->Clear();
}

TCT_CustomXmlRun::TCT_CustomXmlRun(TXPGDocBase* AOwner)
    : TXPGBase(AOwner), FEG_PContents(new TEG_PContentList(AOwner)) {
  FElementCount = 2;
  FAttributeCount = 2;
}
TCT_CustomXmlRun::~TCT_CustomXmlRun() = default;

TCT_CustomXmlPr* TCT_CustomXmlRun::Create_CustomXmlPr() {
  FCustomXmlPr = std::make_unique<TCT_CustomXmlPr>(FOwner);
  return FCustomXmlPr.get();
}

int32_t TCT_CustomXmlRun::CheckAssigned() { return CheckPContentWrapper(*this, FCustomXmlPr); }

TXPGBase* TCT_CustomXmlRun::HandleElement(TXpgReadXML& AReader) {
  if (XPGTagIs(AReader, "customXmlPr")) return Read(FCustomXmlPr ? FCustomXmlPr.get() : Create_CustomXmlPr());
  return ReadPContent(*FEG_PContents, this, AReader);
}

void TCT_CustomXmlRun::AssignAttributes(TXpgXMLAttributeList& AAttributes) { AssignWrapperAttributes(*this, AAttributes); }

TXPGBase* TCT_CustomXmlRun::KeepForeign(TXpgReadXML& AReader) { return KeepPContent(*FEG_PContents, AReader); }

void TCT_CustomXmlRun::WriteAttributes(TXpgWriteXML& AWriter) { WriteWrapperAttributes(*this, AWriter); }

void TCT_CustomXmlRun::Write(TXpgWriteXML& AWriter) {
  if (FCustomXmlPr) XPGWriteChild(AWriter, *FCustomXmlPr, "customXmlPr");
  FEG_PContents->Write(AWriter);
}

void TCT_CustomXmlRun::Clear() {
  FAssigneds = {};
  FCustomXmlPr.reset();
  FEG_PContents->Clear();
  FUri.clear();
  FElement.clear();
}

TCT_DirContentRun::TCT_DirContentRun(TXPGDocBase* AOwner)
    : TXPGBase(AOwner), FEG_PContents(new TEG_PContentList(AOwner)) {
  FElementCount = 1;
  FAttributeCount = 1;
}
TCT_DirContentRun::~TCT_DirContentRun() = default;

int32_t TCT_DirContentRun::CheckAssigned() {
  FAssigneds = {};
  const int32_t attrs = FVal.empty() ? 0 : 1;
  // The number of pieces is added for the same reason as in the wrappers above. Here no attribute
  // is required, though: with neither val nor pieces the result is 0.
  const int32_t elems = FEG_PContents->CheckAssigned() + FEG_PContents->Count();
  if (attrs > 0) FAssigneds.Include(xaAttributes);
  if (elems > 0) FAssigneds.Include(xaElements);
  return attrs + elems;
}

TXPGBase* TCT_DirContentRun::HandleElement(TXpgReadXML& AReader) { return ReadPContent(*FEG_PContents, this, AReader); }

void TCT_DirContentRun::AssignAttributes(TXpgXMLAttributeList& AAttributes) {
  for (int32_t i = 0; i < AAttributes.Count(); ++i) {
    const std::u16string& name = AAttributes.GetAttributes(i);
    if (XPGIsNamespaceDecl(name)) continue;
    if (XPGNameIs(name, u"val"))
      FVal = AAttributes.GetValues(i);
    else
      XPGReportUnknownAttribute(FOwner, name);
  }
}

TXPGBase* TCT_DirContentRun::KeepForeign(TXpgReadXML& AReader) { return KeepPContent(*FEG_PContents, AReader); }

void TCT_DirContentRun::WriteAttributes(TXpgWriteXML& AWriter) {
  if (!FVal.empty()) AWriter.AddAttribute("val", FVal);
}

void TCT_DirContentRun::Write(TXpgWriteXML& AWriter) { FEG_PContents->Write(AWriter); }

void TCT_DirContentRun::Clear() {
  FAssigneds = {};
  FVal.clear();
  FEG_PContents->Clear();
}

// ---- Ruby --------------------------------------------------------------------------

TEG_RubyContent::TEG_RubyContent(TXPGDocBase* AOwner)
    : TXPGBase(AOwner), FEG_RunLevelElts(std::make_unique<TEG_RunLevelElts>(AOwner)) {
  FElementCount = 2;
}
TEG_RubyContent::~TEG_RubyContent() = default;

TCT_RXpgList* TEG_RubyContent::Create_RXpgList() { return GetChild(FRXpgList, FOwner); }

int32_t TEG_RubyContent::CheckAssigned() {
  FAssigneds = {};
  int32_t sum = FEG_RunLevelElts->CheckAssigned();
  if (FRXpgList) sum += FRXpgList->CheckAssigned();
  if (sum > 0) FAssigneds.Include(xaElements);
  return sum;
}

TXPGBase* TEG_RubyContent::HandleElement(TXpgReadXML& AReader) {
  if (XPGTagIs(AReader, "r")) return Read(Create_RXpgList()->Add());
  return FEG_RunLevelElts->HandleElement(AReader);
}

// The runs come first and the marks after them; this group is created without an order list, so
// the two are not interleaved.
void TEG_RubyContent::Write(TXpgWriteXML& AWriter) {
  if (FRXpgList) FRXpgList->Write(AWriter, "r");
  FEG_RunLevelElts->Write(AWriter);
}

void TEG_RubyContent::Clear() {
  FAssigneds = {};
  FRXpgList.reset();
  FEG_RunLevelElts->Clear();
}

TCT_RubyContent::TCT_RubyContent(TXPGDocBase* AOwner)
    : TXPGBase(AOwner), FEG_RubyContent(std::make_unique<TEG_RubyContent>(AOwner)) {
  FElementCount = 1;
}
TCT_RubyContent::~TCT_RubyContent() = default;

int32_t TCT_RubyContent::CheckAssigned() {
  FAssigneds = {};
  const int32_t sum = FEG_RubyContent->CheckAssigned();
  if (sum > 0) FAssigneds.Include(xaElements);
  return sum;
}

TXPGBase* TCT_RubyContent::HandleElement(TXpgReadXML& AReader) { return FEG_RubyContent->HandleElement(AReader); }
void TCT_RubyContent::Write(TXpgWriteXML& AWriter) { FEG_RubyContent->Write(AWriter); }

void TCT_RubyContent::Clear() {
  FAssigneds = {};
  FEG_RubyContent->Clear();
}

TCT_Ruby::TCT_Ruby(TXPGDocBase* AOwner) : TXPGBase(AOwner) { FElementCount = 3; }
TCT_Ruby::~TCT_Ruby() = default;

TCT_RubyPr* TCT_Ruby::Create_RubyPr() { return GetChild(FRubyPr, FOwner); }
TCT_RubyContent* TCT_Ruby::Create_Rt() { return GetChild(FRt, FOwner); }
TCT_RubyContent* TCT_Ruby::Create_RubyBase() { return GetChild(FRubyBase, FOwner); }

int32_t TCT_Ruby::CheckAssigned() {
  FAssigneds = {};
  int32_t sum = 0;
  if (FRubyPr) sum += FRubyPr->CheckAssigned();
  if (FRt) sum += FRt->CheckAssigned();
  if (FRubyBase) sum += FRubyBase->CheckAssigned();
  if (sum > 0) FAssigneds.Include(xaElements);
  return sum;
}

TXPGBase* TCT_Ruby::HandleElement(TXpgReadXML& AReader) {
  if (XPGTagIs(AReader, "rubyPr")) return Read(Create_RubyPr());
  if (XPGTagIs(AReader, "rt")) return Read(Create_Rt());
  if (XPGTagIs(AReader, "rubyBase")) return Read(Create_RubyBase());
  XPGReportUnknownElement(FOwner, AReader.QName());
  return this;
}

void TCT_Ruby::Write(TXpgWriteXML& AWriter) {
  // The guide text and the base text are required by the schema: written
  // (empty at worst) whenever they exist.
  WriteIfAssigned(AWriter, FRubyPr.get(), "rubyPr");
  if (FRt) XPGWriteChild(AWriter, *FRt, "rt");
  if (FRubyBase) XPGWriteChild(AWriter, *FRubyBase, "rubyBase");
}

void TCT_Ruby::Clear() {
  FAssigneds = {};
  FRubyPr.reset();
  FRt.reset();
  FRubyBase.reset();
}

// ---- Block content ----------------------------------------------------------------

TCT_BlockContent::TCT_BlockContent(TXPGDocBase* AOwner) : TXPGBase(AOwner), FEG_RunLevelElts(AOwner) {
  FElementCount = 5;
  FAttributeCount = 0;
}

TCT_BlockContent::~TCT_BlockContent() = default;

TCT_P* TCT_BlockContent::Create_P() { return GetChild(FP, FOwner); }
TCT_Tbl* TCT_BlockContent::Create_Tbl() { return GetChild(FTbl, FOwner); }
TCT_SdtBlock* TCT_BlockContent::Create_Sdt() { return GetChild(FSdt, FOwner); }

int32_t TCT_BlockContent::CheckAssigned() {
  FAssigneds = {};
  int32_t sum = FEG_RunLevelElts ? FEG_RunLevelElts->CheckAssigned() : 0;
  if (FCustomXml) sum += FCustomXml->CheckAssigned();
  if (FSdt) sum += FSdt->CheckAssigned();
  if (FTbl) sum += FTbl->CheckAssigned();
  // An empty paragraph is still a line in the document, so it counts 1 whatever its own check
  // says. The check is called for the flags that the writing of its properties goes by.
  if (FP) {
    FP->CheckAssigned();
    ++sum;
  }
  if (FKept) ++sum;
  if (sum > 0) FAssigneds.Include(xaElements);
  return sum;
}

TXPGBase* TCT_BlockContent::HandleElement(TXpgReadXML& AReader) {
  if (XPGTagIs(AReader, "p")) return Read(Create_P());
  if (XPGTagIs(AReader, "tbl")) return Read(Create_Tbl());
  if (XPGTagIs(AReader, "sdt")) return Read(GetChild(FSdt, FOwner));
  if (XPGTagIs(AReader, "customXml")) return Read(GetChild(FCustomXml, FOwner));
  // Bookmarks, change marks, permissions and proofing marks may also stand between paragraphs. A
  // null answer leads on to the verbatim copy.
  if (TXPGBase* result = FEG_RunLevelElts->HandleKnown(AReader)) return result;
  // A WordprocessingML element no class types (w:altChunk ...): reported,
  // and kept where it stands.
  XPGReportUnknownElement(FOwner, AReader.QName());
  FKept = TXPGKeptNode::FromReader(AReader, true);
  return FKept.get();
}

void TCT_BlockContent::Write(TXpgWriteXML& AWriter) {
  // An item filled by reading holds one element, so the fixed order of these lines does not matter
  // to it; it would show only where code sets several members of one item. The block control,
  // paragraph and table get their tags whatever their flags say.
  if (FCustomXml) XPGWriteChild(AWriter, *FCustomXml, "customXml");
  if (FSdt) WriteElement(AWriter, "sdt", [&] { FSdt->Write(AWriter); });
  if (FP) WriteElement(AWriter, "p", [&] { FP->Write(AWriter); });
  if (FTbl) WriteElement(AWriter, "tbl", [&] { FTbl->Write(AWriter); });
  if (FEG_RunLevelElts) FEG_RunLevelElts->Write(AWriter);
  if (FKept) FKept->Write(AWriter);
}

void TCT_BlockContent::Clear() {
  FAssigneds = {};
  FCustomXml.reset();
  FSdt.reset();
  FP.reset();
  FTbl.reset();
  FEG_RunLevelElts.reset();
  FKept.reset();
}

TCT_BlockContent* TCT_BlockContents::Add() {
  auto* item = new TCT_BlockContent(FOwner);
  TXPGBaseObjectList::Add(item);
  return item;
}

TCT_BlockContent* TCT_BlockContents::GetItems(int32_t AIndex) const {
  return static_cast<TCT_BlockContent*>(TXPGBaseObjectList::GetItems(AIndex));
}

// Answers by number without going into the items. Their flags are set in Write, right before each
// one is written, so the whole tree below is walked once and not twice.
int32_t TCT_BlockContents::CheckAssigned() {
  FAssigned = Count() > 0;
  return Count();
}

void TCT_BlockContents::Write(TXpgWriteXML& AWriter) {
  for (int32_t i = 0; i < Count(); ++i) {
    TCT_BlockContent* item = GetItems(i);
    // The check is more than a filter: it sets the flags that the writing of this item depends on,
    // which CheckAssigned of the list has not done. An item that holds nothing writes nothing.
    if (item->CheckAssigned() > 0) item->Write(AWriter);
  }
}

// Each element gets an item of its own, and the order of the items is the order of the blocks.
// KeepItem does the same for elements that are to be kept verbatim.
TXPGBase* TCT_BlockContents::ReadItem(TXpgReadXML& AReader) {
  TCT_BlockContent* item = Add();
  item->FAssigneds = XPGAssignedRead;
  return item->HandleElement(AReader);
}

TXPGBase* TCT_BlockContents::KeepItem(TXpgReadXML& AReader) {
  TCT_BlockContent* item = Add();
  item->FAssigneds = XPGAssignedRead;
  item->FKept = TXPGKeptNode::FromReader(AReader, true);
  return item->FKept.get();
}

TCT_SdtContentBlock::TCT_SdtContentBlock(TXPGDocBase* AOwner)
    : TXPGBase(AOwner), FBlockContents(std::make_unique<TEG_ContentBlockContent>(AOwner)) {}
TCT_SdtContentBlock::~TCT_SdtContentBlock() = default;

int32_t TCT_SdtContentBlock::CheckAssigned() {
  FAssigneds = {};
  const int32_t sum = FBlockContents->CheckAssigned();
  if (sum > 0) FAssigneds.Include(xaElements);
  return sum;
}

TXPGBase* TCT_SdtContentBlock::HandleElement(TXpgReadXML& AReader) { return FBlockContents->ReadItem(AReader); }
TXPGBase* TCT_SdtContentBlock::KeepForeign(TXpgReadXML& AReader) { return FBlockContents->KeepItem(AReader); }

void TCT_SdtContentBlock::Write(TXpgWriteXML& AWriter) { FBlockContents->Write(AWriter); }

TCT_SdtBlock::TCT_SdtBlock(TXPGDocBase* AOwner) : TXPGBase(AOwner) { FElementCount = 3; }
TCT_SdtBlock::~TCT_SdtBlock() = default;

TCT_SdtPr* TCT_SdtBlock::Create_SdtPr() { return GetChild(FSdtPr, FOwner); }
TCT_SdtEndPr* TCT_SdtBlock::Create_SdtEndPr() { return GetChild(FSdtEndPr, FOwner); }
TCT_SdtContentBlock* TCT_SdtBlock::Create_SdtContent() { return GetChild(FSdtContent, FOwner); }

int32_t TCT_SdtBlock::CheckAssigned() { return CheckSdt(*this); }
TXPGBase* TCT_SdtBlock::HandleElement(TXpgReadXML& AReader) { return ReadSdt(*this, AReader); }
void TCT_SdtBlock::Write(TXpgWriteXML& AWriter) { WriteSdt(*this, AWriter); }

TCT_CustomXmlBlock::TCT_CustomXmlBlock(TXPGDocBase* AOwner)
    : TXPGBase(AOwner), FBlockContents(std::make_unique<TEG_ContentBlockContent>(AOwner)) {
  FElementCount = 2;
  FAttributeCount = 2;
}
TCT_CustomXmlBlock::~TCT_CustomXmlBlock() = default;

int32_t TCT_CustomXmlBlock::CheckAssigned() {
  FAssigneds = {};
  int32_t elems = FBlockContents->CheckAssigned();
  if (FCustomXmlPr) elems += std::max(FCustomXmlPr->CheckAssigned(), 1);
  // element is required: the wrapper is always written, at least empty with
  // its attributes.
  FAssigneds.Include(xaAttributes);
  if (elems > 0) FAssigneds.Include(xaElements);
  return elems + 1;
}

TXPGBase* TCT_CustomXmlBlock::HandleElement(TXpgReadXML& AReader) {
  if (XPGTagIs(AReader, "customXmlPr")) return Read(GetChild(FCustomXmlPr, FOwner));
  return FBlockContents->ReadItem(AReader);
}

void TCT_CustomXmlBlock::AssignAttributes(TXpgXMLAttributeList& AAttributes) {
  AssignWrapperAttributes(*this, AAttributes);
}

void TCT_CustomXmlBlock::WriteAttributes(TXpgWriteXML& AWriter) { WriteWrapperAttributes(*this, AWriter); }

TXPGBase* TCT_CustomXmlBlock::KeepForeign(TXpgReadXML& AReader) { return FBlockContents->KeepItem(AReader); }

void TCT_CustomXmlBlock::Write(TXpgWriteXML& AWriter) {
  if (FCustomXmlPr) XPGWriteChild(AWriter, *FCustomXmlPr, "customXmlPr");
  FBlockContents->Write(AWriter);
}

// ---- Tables ---------------------------------------------------------------------------

TCT_Tc::TCT_Tc(TXPGDocBase* AOwner) : TXPGBase(AOwner), FBlockContents(std::make_unique<TCT_BlockContents>(AOwner)) {
  FElementCount = 2;
}
TCT_Tc::~TCT_Tc() = default;

// A cell counts as written whatever it holds, since leaving out an empty one would shift the cells
// behind it into the wrong columns. The checks below run for their flags; their results are not
// used.
int32_t TCT_Tc::CheckAssigned() {
  FAssigneds = {xaElements};
  if (FTcPr) FTcPr->CheckAssigned();
  FBlockContents->CheckAssigned();
  return 1;
}

TCT_TcPr* TCT_Tc::Create_TcPr() { return GetChild(FTcPr, FOwner); }

TXPGBase* TCT_Tc::KeepForeign(TXpgReadXML& AReader) { return FBlockContents->KeepItem(AReader); }

TXPGBase* TCT_Tc::HandleElement(TXpgReadXML& AReader) {
  if (XPGTagIs(AReader, "tcPr")) return Read(Create_TcPr());
  return FBlockContents->ReadItem(AReader);
}

void TCT_Tc::Write(TXpgWriteXML& AWriter) {
  if (FTcPr) XPGWriteChild(AWriter, *FTcPr, "tcPr");  // also when empty
  FBlockContents->Write(AWriter);
}

// -- Cell content

TCT_CellContent::~TCT_CellContent() = default;

int32_t TCT_CellContent::CheckAssigned() {
  FAssigneds = {};
  int32_t sum = 0;
  if (FTc) sum += FTc->CheckAssigned();
  if (FCustomXml) sum += FCustomXml->CheckAssigned();
  // Counts at least 1 because Write opens the sdt tag whenever the object exists, even when its
  // three parts are missing.
  if (FSdt) sum += std::max(FSdt->CheckAssigned(), 1);
  if (FEG_RunLevelElts) sum += FEG_RunLevelElts->CheckAssigned();
  if (FKept) ++sum;
  if (sum > 0) FAssigneds.Include(xaElements);
  return sum;
}

void TCT_CellContent::Write(TXpgWriteXML& AWriter) {
  if (FTc) WriteElement(AWriter, "tc", [&] { FTc->Write(AWriter); });
  if (FCustomXml) XPGWriteChild(AWriter, *FCustomXml, "customXml");
  if (FSdt) WriteElement(AWriter, "sdt", [&] { FSdt->Write(AWriter); });
  if (FEG_RunLevelElts) FEG_RunLevelElts->Write(AWriter);
  if (FKept) FKept->Write(AWriter);
}

TEG_ContentCellContent::TEG_ContentCellContent(TXPGDocBase* AOwner)
    : TXPGBase(AOwner), FItems(std::make_unique<TXPGBaseObjectList>(AOwner)) {
  FElementCount = 4;
}
TEG_ContentCellContent::~TEG_ContentCellContent() = default;

TCT_CellContent* TEG_ContentCellContent::Add() {
  auto* item = new TCT_CellContent(FOwner);
  FItems->Add(item);
  return item;
}

TCT_CellContent* TEG_ContentCellContent::GetItems(int32_t AIndex) const {
  // An unchecked cast: FItems is a list of the common base class, so nothing but TCT_CellContent
  // objects may be put into it, as Add does.
  return static_cast<TCT_CellContent*>(FItems->GetItems(AIndex));
}

TCT_Tc* TEG_ContentCellContent::AddTc() {
  TCT_CellContent* item = Add();
  item->FTc = std::make_unique<TCT_Tc>(FOwner);
  return item->FTc.get();
}

TCT_SdtCell* TEG_ContentCellContent::AddSdt() {
  TCT_CellContent* item = Add();
  item->FSdt = std::make_unique<TCT_SdtCell>(FOwner);
  return item->FSdt.get();
}

TCT_CustomXmlCell* TEG_ContentCellContent::AddCustomXml() {
  TCT_CellContent* item = Add();
  item->FCustomXml = std::make_unique<TCT_CustomXmlCell>(FOwner);
  return item->FCustomXml.get();
}

// Counts the cells that stand directly in this content. Cells inside a content control or a custom
// XML element are not included, so the result can be smaller than the number of cells in the row.
int32_t TEG_ContentCellContent::CellCount() const {
  int32_t n = 0;
  for (int32_t i = 0; i < Count(); ++i)
    if (GetItems(i)->FTc) ++n;
  return n;
}

int32_t TEG_ContentCellContent::CheckAssigned() {
  FAssigneds = {};
  int32_t sum = 0;
  for (int32_t i = 0; i < Count(); ++i) sum += GetItems(i)->CheckAssigned();
  if (sum > 0) FAssigneds.Include(xaElements);
  return sum;
}

TXPGBase* TEG_ContentCellContent::HandleElement(TXpgReadXML& AReader) {
  if (XPGTagIs(AReader, "tc")) return Read(AddTc());
  if (XPGTagIs(AReader, "sdt")) return Read(AddSdt());
  if (XPGTagIs(AReader, "customXml")) return Read(AddCustomXml());
  // The name is tried on a group that is not in the list yet, so an unknown name leaves no empty
  // item behind. Moving the pointer into the item does not move the object, so the result found in
  // it stays valid.
  auto markup = std::make_unique<TEG_RunLevelElts>(FOwner);
  if (TXPGBase* result = markup->HandleKnown(AReader)) {
    Add()->FEG_RunLevelElts = std::move(markup);
    return result;
  }
  // A WordprocessingML element no class types: reported, kept in place.
  XPGReportUnknownElement(FOwner, AReader.QName());
  return KeepForeign(AReader);
}

TXPGBase* TEG_ContentCellContent::KeepForeign(TXpgReadXML& AReader) {
  TCT_CellContent* item = Add();
  item->FKept = TXPGKeptNode::FromReader(AReader, true);
  return item->FKept.get();
}

void TEG_ContentCellContent::Write(TXpgWriteXML& AWriter) {
  for (int32_t i = 0; i < Count(); ++i) GetItems(i)->Write(AWriter);
}

void TEG_ContentCellContent::Clear() {
  FAssigneds = {};
  FItems->Clear();
}

// -- Rows

TCT_Row::TCT_Row(TXPGDocBase* AOwner)
    : TXPGBase(AOwner), FEG_ContentCellContent(std::make_unique<TEG_ContentCellContent>(AOwner)) {
  FElementCount = 3;
  FAttributeCount = 4;
}
TCT_Row::~TCT_Row() = default;

TCT_Tc* TCT_Row::AddTc() { return FEG_ContentCellContent->AddTc(); }
int32_t TCT_Row::CellCount() const { return FEG_ContentCellContent->CellCount(); }

TCT_TrPr* TCT_Row::Create_TrPr() { return GetChild(FTrPr, FOwner); }
TCT_TblPrEx* TCT_Row::Create_TblPrEx() { return GetChild(FTblPrEx, FOwner); }

// Like a cell, a row counts 1 even when it is empty, so that the table keeps its number of rows.
// The calls refresh the flags of the parts.
int32_t TCT_Row::CheckAssigned() {
  FAssigneds = {xaElements};
  if (FTblPrEx) FTblPrEx->CheckAssigned();
  if (FTrPr) FTrPr->CheckAssigned();
  FEG_ContentCellContent->CheckAssigned();
  return 1;
}

TXPGBase* TCT_Row::HandleElement(TXpgReadXML& AReader) {
  if (XPGTagIs(AReader, "trPr")) return Read(Create_TrPr());
  if (XPGTagIs(AReader, "tblPrEx")) return Read(Create_TblPrEx());
  return FEG_ContentCellContent->HandleElement(AReader);
}

TXPGBase* TCT_Row::KeepForeign(TXpgReadXML& AReader) { return FEG_ContentCellContent->KeepForeign(AReader); }

void TCT_Row::AssignAttributes(TXpgXMLAttributeList& AAttributes) {
  // Other attributes (w14:paraId ...) are not kept, silently.
  for (int32_t i = 0; i < AAttributes.Count(); ++i) {
    const std::u16string_view name = XPGLocalName(AAttributes.GetAttributes(i));
    const std::u16string& value = AAttributes.GetValues(i);
    if (XPGNameIs(name, u"rsidRPr"))
      FRsidRPr = XPGReadHex(value);
    else if (XPGNameIs(name, u"rsidR"))
      FRsidR = XPGReadHex(value);
    else if (XPGNameIs(name, u"rsidDel"))
      FRsidDel = XPGReadHex(value);
    else if (XPGNameIs(name, u"rsidTr"))
      FRsidTr = XPGReadHex(value);
  }
}

void TCT_Row::Write(TXpgWriteXML& AWriter) {
  // Written whenever they are there: an empty trPr carries no value, but
  // it was in the file.
  if (FTblPrEx) XPGWriteChild(AWriter, *FTblPrEx, "tblPrEx");
  // The order of exceptions, row properties and cells is the schema's.
  if (FTrPr) XPGWriteChild(AWriter, *FTrPr, "trPr");
  FEG_ContentCellContent->Write(AWriter);
}

// -- Cell-level content controls and custom XML

TCT_SdtContentCell::TCT_SdtContentCell(TXPGDocBase* AOwner)
    : TXPGBase(AOwner), FEG_ContentCellContent(std::make_unique<TEG_ContentCellContent>(AOwner)) {
  FElementCount = 1;
}
TCT_SdtContentCell::~TCT_SdtContentCell() = default;

int32_t TCT_SdtContentCell::CheckAssigned() {
  const int32_t sum = FEG_ContentCellContent->CheckAssigned();
  FAssigneds = {};
  if (sum > 0) FAssigneds.Include(xaElements);
  return sum;
}

TXPGBase* TCT_SdtContentCell::HandleElement(TXpgReadXML& AReader) {
  return FEG_ContentCellContent->HandleElement(AReader);
}
TXPGBase* TCT_SdtContentCell::KeepForeign(TXpgReadXML& AReader) { return FEG_ContentCellContent->KeepForeign(AReader); }
void TCT_SdtContentCell::Write(TXpgWriteXML& AWriter) { FEG_ContentCellContent->Write(AWriter); }

TCT_SdtCell::TCT_SdtCell(TXPGDocBase* AOwner) : TXPGBase(AOwner) { FElementCount = 3; }
TCT_SdtCell::~TCT_SdtCell() = default;

TCT_SdtPr* TCT_SdtCell::Create_SdtPr() { return GetChild(FSdtPr, FOwner); }
TCT_SdtEndPr* TCT_SdtCell::Create_SdtEndPr() { return GetChild(FSdtEndPr, FOwner); }
TCT_SdtContentCell* TCT_SdtCell::Create_SdtContent() { return GetChild(FSdtContent, FOwner); }
int32_t TCT_SdtCell::CheckAssigned() { return CheckSdt(*this); }
TXPGBase* TCT_SdtCell::HandleElement(TXpgReadXML& AReader) { return ReadSdt(*this, AReader); }
void TCT_SdtCell::Write(TXpgWriteXML& AWriter) { WriteSdt(*this, AWriter); }

TCT_CustomXmlCell::TCT_CustomXmlCell(TXPGDocBase* AOwner)
    : TXPGBase(AOwner), FEG_ContentCellContent(std::make_unique<TEG_ContentCellContent>(AOwner)) {
  FElementCount = 2;
  FAttributeCount = 2;
}
TCT_CustomXmlCell::~TCT_CustomXmlCell() = default;

TCT_CustomXmlPr* TCT_CustomXmlCell::Create_CustomXmlPr() {
  FCustomXmlPr = std::make_unique<TCT_CustomXmlPr>(FOwner);
  return FCustomXmlPr.get();
}

int32_t TCT_CustomXmlCell::CheckAssigned() {
  FAssigneds = {xaAttributes};  // element is required
  // The cells decide about xaElements, and the properties count at least 1 when they exist. The
  // result is at least 1, as for the other custom XML wrappers, so the element is not lost for
  // being empty.
  int32_t elems = FEG_ContentCellContent->CheckAssigned();
  if (FCustomXmlPr) elems += std::max(FCustomXmlPr->CheckAssigned(), 1);
  if (elems > 0) FAssigneds.Include(xaElements);
  return elems + 1;
}

TXPGBase* TCT_CustomXmlCell::HandleElement(TXpgReadXML& AReader) {
  if (XPGTagIs(AReader, "customXmlPr")) return Read(FCustomXmlPr ? FCustomXmlPr.get() : Create_CustomXmlPr());
  return FEG_ContentCellContent->HandleElement(AReader);
}

void TCT_CustomXmlCell::AssignAttributes(TXpgXMLAttributeList& AAttributes) { AssignWrapperAttributes(*this, AAttributes); }
TXPGBase* TCT_CustomXmlCell::KeepForeign(TXpgReadXML& AReader) { return FEG_ContentCellContent->KeepForeign(AReader); }
void TCT_CustomXmlCell::WriteAttributes(TXpgWriteXML& AWriter) { WriteWrapperAttributes(*this, AWriter); }

void TCT_CustomXmlCell::Write(TXpgWriteXML& AWriter) {
  if (FCustomXmlPr) XPGWriteChild(AWriter, *FCustomXmlPr, "customXmlPr");
  FEG_ContentCellContent->Write(AWriter);
}

// -- Row content

TCT_RowContent::~TCT_RowContent() = default;

TCT_Row* TCT_RowContent::AddTr() {
  // Replaces a row the item already holds. An item stands for one kind of content, so a further
  // row needs a new item, which is what AddTr of the list makes.
  FTr = std::make_unique<TCT_Row>(FOwner);
  return FTr.get();
}

TCT_SdtRow* TCT_RowContent::AddSdt() {
  FSdt = std::make_unique<TCT_SdtRow>(FOwner);
  return FSdt.get();
}

TCT_CustomXmlRow* TCT_RowContent::AddCustomXml() {
  FCustomXml = std::make_unique<TCT_CustomXmlRow>(FOwner);
  return FCustomXml.get();
}

TEG_RangeMarkupElements* TCT_RowContent::AddEG_RangeMarkupElements() {
  FEG_RangeMarkupElements = std::make_unique<TEG_RangeMarkupElements>(FOwner);
  return FEG_RangeMarkupElements.get();
}

int32_t TCT_RowContent::CheckAssigned() {
  int32_t sum = 0;
  if (FEG_RangeMarkupElements) sum += FEG_RangeMarkupElements->CheckAssigned();
  if (FTr) sum += FTr->CheckAssigned();
  if (FSdt) sum += std::max(FSdt->CheckAssigned(), 1);
  if (FCustomXml) sum += FCustomXml->CheckAssigned();
  if (FEG_RunLevelElts) sum += FEG_RunLevelElts->CheckAssigned();
  if (FKept) ++sum;
  return sum;
}

TCT_RowContent* TCT_RowContentXpgList::Add() {
  auto* item = new TCT_RowContent(FOwner);
  TXPGBaseObjectList::Add(item);
  return item;
}

TCT_RowContent* TCT_RowContentXpgList::GetItems(int32_t AIndex) const {
  return static_cast<TCT_RowContent*>(TXPGBaseObjectList::GetItems(AIndex));
}

TCT_Row* TCT_RowContentXpgList::AddTr() { return Add()->AddTr(); }
TCT_SdtRow* TCT_RowContentXpgList::AddSdt() { return Add()->AddSdt(); }
TCT_CustomXmlRow* TCT_RowContentXpgList::AddCustomXml() { return Add()->AddCustomXml(); }

TEG_RangeMarkupElements* TCT_RowContentXpgList::AddEG_RangeMarkupElements() {
  return Add()->AddEG_RangeMarkupElements();
}

int32_t TCT_RowContentXpgList::CheckAssigned() {
  int32_t sum = 0;
  for (int32_t i = 0; i < Count(); ++i) sum += GetItems(i)->CheckAssigned();
  FAssigned = sum > 0;
  return sum;
}

void TCT_RowContentXpgList::Write(TXpgWriteXML& AWriter) {
  for (int32_t i = 0; i < Count(); ++i) {
    TCT_RowContent* item = GetItems(i);
    // The chain writes the first member that is set and passes over the others, so an item has to
    // hold exactly one of them to come out whole. The methods that read and add through this list
    // keep to that by making a new item each time.
    if (item->FTr)
      WriteElement(AWriter, "tr", [&] { item->FTr->Write(AWriter); });
    else if (item->FSdt)
      WriteElement(AWriter, "sdt", [&] { item->FSdt->Write(AWriter); });
    else if (item->FCustomXml)
      XPGWriteChild(AWriter, *item->FCustomXml, "customXml");
    else if (item->FEG_RangeMarkupElements)
      item->FEG_RangeMarkupElements->Write(AWriter);
    else if (item->FEG_RunLevelElts)
      item->FEG_RunLevelElts->Write(AWriter);
    else if (item->FKept)
      item->FKept->Write(AWriter);
  }
}

TXPGBase* TCT_RowContentXpgList::ReadItem(TXpgReadXML& AReader) {
  if (XPGTagIs(AReader, "tr")) return Read(AddTr());
  if (XPGTagIs(AReader, "sdt")) return Read(AddSdt());
  if (XPGTagIs(AReader, "customXml")) return Read(AddCustomXml());
  // Range markup (bookmarks, comment and move ranges) has a group of its
  // own; other run-level markup (permissions, proofing marks) too.
  auto range = std::make_unique<TEG_RangeMarkupElements>(FOwner);
  // The range group is asked before the run-level group on purpose: HandleKnown ends by asking a
  // range group of its own, so in the other order bookmarks would land in FEG_RunLevelElts. As
  // with cells, the group joins the list only once the name is known.
  if (TXPGBase* result = range->HandleElement(AReader)) {
    TCT_RowContent* item = Add();
    item->FEG_RangeMarkupElements = std::move(range);
    if (result != item->FEG_RangeMarkupElements.get()) result->FAssigneds = XPGAssignedRead;
    return result;
  }
  auto markup = std::make_unique<TEG_RunLevelElts>(FOwner);
  if (TXPGBase* result = markup->HandleKnown(AReader)) {
    Add()->FEG_RunLevelElts = std::move(markup);
    return result;
  }
  XPGReportUnknownElement(FOwner, AReader.QName());
  return KeepItem(AReader);
}

TXPGBase* TCT_RowContentXpgList::KeepItem(TXpgReadXML& AReader) {
  TCT_RowContent* item = Add();
  item->FKept = TXPGKeptNode::FromReader(AReader, true);
  return item->FKept.get();
}

// -- Row-level content controls and custom XML

TEG_ContentRowContent::TEG_ContentRowContent(TXPGDocBase* AOwner)
    : TXPGBase(AOwner), FRows(std::make_unique<TCT_RowContentXpgList>(AOwner)) {
  FElementCount = 3;
}
TEG_ContentRowContent::~TEG_ContentRowContent() = default;

int32_t TEG_ContentRowContent::CheckAssigned() {
  FAssigneds = {};
  const int32_t sum = FRows->CheckAssigned();
  if (sum > 0) FAssigneds.Include(xaElements);
  return sum;
}

TXPGBase* TEG_ContentRowContent::HandleElement(TXpgReadXML& AReader) { return FRows->ReadItem(AReader); }
TXPGBase* TEG_ContentRowContent::KeepForeign(TXpgReadXML& AReader) { return FRows->KeepItem(AReader); }
void TEG_ContentRowContent::Write(TXpgWriteXML& AWriter) { FRows->Write(AWriter); }

TCT_SdtContentRow::TCT_SdtContentRow(TXPGDocBase* AOwner)
    : TXPGBase(AOwner), FEG_ContentRowContent(std::make_unique<TEG_ContentRowContent>(AOwner)) {
  FElementCount = 1;
}
TCT_SdtContentRow::~TCT_SdtContentRow() = default;

int32_t TCT_SdtContentRow::CheckAssigned() {
  const int32_t sum = FEG_ContentRowContent->CheckAssigned();
  FAssigneds = {};
  if (sum > 0) FAssigneds.Include(xaElements);
  return sum;
}

TXPGBase* TCT_SdtContentRow::HandleElement(TXpgReadXML& AReader) { return FEG_ContentRowContent->HandleElement(AReader); }
TXPGBase* TCT_SdtContentRow::KeepForeign(TXpgReadXML& AReader) { return FEG_ContentRowContent->KeepForeign(AReader); }
void TCT_SdtContentRow::Write(TXpgWriteXML& AWriter) { FEG_ContentRowContent->Write(AWriter); }

TCT_SdtRow::TCT_SdtRow(TXPGDocBase* AOwner) : TXPGBase(AOwner) { FElementCount = 3; }
TCT_SdtRow::~TCT_SdtRow() = default;

TCT_SdtPr* TCT_SdtRow::Create_SdtPr() { return GetChild(FSdtPr, FOwner); }
TCT_SdtEndPr* TCT_SdtRow::Create_SdtEndPr() { return GetChild(FSdtEndPr, FOwner); }
TCT_SdtContentRow* TCT_SdtRow::Create_SdtContent() { return GetChild(FSdtContent, FOwner); }
int32_t TCT_SdtRow::CheckAssigned() { return CheckSdt(*this); }
TXPGBase* TCT_SdtRow::HandleElement(TXpgReadXML& AReader) { return ReadSdt(*this, AReader); }
void TCT_SdtRow::Write(TXpgWriteXML& AWriter) { WriteSdt(*this, AWriter); }

TCT_CustomXmlRow::TCT_CustomXmlRow(TXPGDocBase* AOwner)
    : TXPGBase(AOwner), FEG_ContentRowContent(std::make_unique<TEG_ContentRowContent>(AOwner)) {
  FElementCount = 2;
  FAttributeCount = 2;
}
TCT_CustomXmlRow::~TCT_CustomXmlRow() = default;

TCT_CustomXmlPr* TCT_CustomXmlRow::Create_CustomXmlPr() {
  FCustomXmlPr = std::make_unique<TCT_CustomXmlPr>(FOwner);
  return FCustomXmlPr.get();
}

int32_t TCT_CustomXmlRow::CheckAssigned() {
  FAssigneds = {xaAttributes};  // element is required
  int32_t elems = FEG_ContentRowContent->CheckAssigned();
  if (FCustomXmlPr) elems += std::max(FCustomXmlPr->CheckAssigned(), 1);
  if (elems > 0) FAssigneds.Include(xaElements);
  return elems + 1;
}

TXPGBase* TCT_CustomXmlRow::HandleElement(TXpgReadXML& AReader) {
  if (XPGTagIs(AReader, "customXmlPr")) return Read(FCustomXmlPr ? FCustomXmlPr.get() : Create_CustomXmlPr());
  return FEG_ContentRowContent->HandleElement(AReader);
}

void TCT_CustomXmlRow::AssignAttributes(TXpgXMLAttributeList& AAttributes) { AssignWrapperAttributes(*this, AAttributes); }
TXPGBase* TCT_CustomXmlRow::KeepForeign(TXpgReadXML& AReader) { return FEG_ContentRowContent->KeepForeign(AReader); }
void TCT_CustomXmlRow::WriteAttributes(TXpgWriteXML& AWriter) { WriteWrapperAttributes(*this, AWriter); }

void TCT_CustomXmlRow::Write(TXpgWriteXML& AWriter) {
  if (FCustomXmlPr) XPGWriteChild(AWriter, *FCustomXmlPr, "customXmlPr");
  FEG_ContentRowContent->Write(AWriter);
}

// -- Tables

TCT_Tbl::TCT_Tbl(TXPGDocBase* AOwner) : TXPGBase(AOwner), FRows(std::make_unique<TCT_RowContentXpgList>(AOwner)) {
  FElementCount = 2;
}
TCT_Tbl::~TCT_Tbl() = default;

TCT_TblPrBase* TCT_Tbl::Create_TblPr() { return GetChild(FTblPr, FOwner); }
TCT_TblGridBase* TCT_Tbl::Create_TblGrid() { return GetChild(FTblGrid, FOwner); }
TEG_RunLevelElts* TCT_Tbl::AddEG_RunLevelElts() { return GetChild(FEG_RunLevelElts, FOwner); }

// A table with properties or a grid but no rows still counts. The calls also set the flags that
// the writing of tblPr and tblGrid goes by.
int32_t TCT_Tbl::CheckAssigned() {
  FAssigneds = {};
  int32_t sum = FRows->CheckAssigned();
  if (FTblPr) sum += FTblPr->CheckAssigned();
  if (FTblGrid) sum += FTblGrid->CheckAssigned();
  if (sum > 0) FAssigneds.Include(xaElements);
  return sum;
}

TXPGBase* TCT_Tbl::HandleElement(TXpgReadXML& AReader) {
  if (XPGTagIs(AReader, "tblPr")) return Read(Create_TblPr());
  if (XPGTagIs(AReader, "tblGrid")) return Read(Create_TblGrid());
  return FRows->ReadItem(AReader);
}

TXPGBase* TCT_Tbl::KeepForeign(TXpgReadXML& AReader) { return FRows->KeepItem(AReader); }

void TCT_Tbl::Write(TXpgWriteXML& AWriter) {
  // Properties and grid go before the rows, as the schema has it. Both get their tags whenever
  // they exist, even with nothing inside.
  if (FTblPr) WriteElement(AWriter, "tblPr", [&] { FTblPr->Write(AWriter); });
  if (FTblGrid) WriteElement(AWriter, "tblGrid", [&] { FTblGrid->Write(AWriter); });
  FRows->Write(AWriter);
}

void TCT_Tbl::Clear() {
  FAssigneds = {};
  FTblPr.reset();
  FTblGrid.reset();
  FRows->Clear();
}

TCT_Tbl* TCT_TblXpgList::Add() {
  auto* item = new TCT_Tbl(FOwner);
  TXPGBaseObjectList::Add(item);
  return item;
}

TCT_Tbl* TCT_TblXpgList::GetItems(int32_t AIndex) const {
  return static_cast<TCT_Tbl*>(TXPGBaseObjectList::GetItems(AIndex));
}

int32_t TCT_TblXpgList::CheckAssigned() {
  int32_t sum = 0;
  for (int32_t i = 0; i < Count(); ++i) sum += GetItems(i)->CheckAssigned();
  FAssigned = sum > 0;
  return sum;
}

void TCT_TblXpgList::Write(TXpgWriteXML& AWriter, TXpgName AName) {
  for (int32_t i = 0; i < Count(); ++i) WriteElement(AWriter, AName, [&] { GetItems(i)->Write(AWriter); });
}

// ---- Document parts ---------------------------------------------------------------------

TCT_Body::TCT_Body(TXPGDocBase* AOwner)
    : TXPGBase(AOwner), FBlockContents(std::make_unique<TCT_BlockContents>(AOwner)) {
  FElementCount = 2;
}
TCT_Body::~TCT_Body() = default;

TCT_SectPr* TCT_Body::Create_SectPr() { return GetChild(FSectPr, FOwner); }

int32_t TCT_Body::CheckAssigned() {
  FAssigneds = {};
  int32_t sum = FBlockContents->CheckAssigned();
  // FWriteBlocks is a callback that writes the blocks in place of the list. What it will write is
  // not known here, so its being set counts as 1 and keeps the body from being taken for empty.
  if (FWriteBlocks) ++sum;
  if (FSectPr) sum += FSectPr->CheckAssigned();
  if (sum > 0) FAssigneds.Include(xaElements);
  return sum;
}

TXPGBase* TCT_Body::KeepForeign(TXpgReadXML& AReader) { return FBlockContents->KeepItem(AReader); }

TXPGBase* TCT_Body::HandleElement(TXpgReadXML& AReader) {
  if (XPGTagIs(AReader, "sectPr")) return Read(Create_SectPr());
  TXPGBase* result = FBlockContents->ReadItem(AReader);
  if (result && result != this) result->FAssigneds = XPGAssignedRead;
  return result;
}

void TCT_Body::Write(TXpgWriteXML& AWriter) {
  // The callback replaces the list altogether: blocks held in FBlockContents are not written while
  // it is set. The section properties below follow in both cases.
  if (FWriteBlocks)
    FWriteBlocks(AWriter);
  else
    FBlockContents->Write(AWriter);
  // Written whenever it exists: an empty sectPr still ends the section.
  if (FSectPr) XPGWriteChild(AWriter, *FSectPr, "sectPr");
}

void TCT_Body::Clear() {
  FAssigneds = {};
  FBlockContents->Clear();
  FSectPr.reset();
  FWriteBlocks = nullptr;
}

TCT_Document::~TCT_Document() = default;

TCT_Body* TCT_Document::Create_Body() { return GetChild(FBody, FOwner); }

int32_t TCT_Document::CheckAssigned() {
  FAssigneds = {};
  const int32_t sum = (FBody ? FBody->CheckAssigned() : 0) + CheckForeign();
  if (sum > 0) FAssigneds.Include(xaElements);
  return sum;
}

TXPGBase* TCT_Document::KeepForeign(TXpgReadXML& AReader) {
  // The base method is named in full to reach the document's own list of kept elements, which is
  // written before the body. An unqualified call would end in this same method and not return.
  // Other foreign elements go into the body, which is created when missing.
  if (XPGTagIs(AReader, "background")) return TXPGForeignHolder::KeepForeign(AReader);
  return Create_Body()->KeepForeign(AReader);
}

TXPGBase* TCT_Document::HandleElement(TXpgReadXML& AReader) {
  if (XPGTagIs(AReader, "body")) return Read(Create_Body());
  if (XPGTagIs(AReader, "background")) {
    // The page background: no class types it; kept before body.
    XPGReportUnknownElement(FOwner, AReader.QName());
    return TXPGForeignHolder::KeepForeign(AReader);
  }
  // The content of hdr and ftr has no body element.
  TXPGBase* result = Create_Body()->HandleElement(AReader);
  if (result && result != this) result->FAssigneds = XPGAssignedRead;
  return result;
}

void TCT_Document::Write(TXpgWriteXML& AWriter) {
  WriteForeign(AWriter);
  // The flags of the last check choose between the full element and an empty one. A document
  // without a body object writes neither.
  if (FBody && FBody->Assigned())
    WriteElement(AWriter, "body", [&] { FBody->Write(AWriter); });
  else if (FBody)
    AWriter.SimpleTag("body");
}

namespace {

// The content of a note or comment: the body's, written inside the item.
int32_t CheckBody(TXPGBase& AItem, TCT_Body* ABody) {
  // xaAttributes is set whatever the item holds, since notes and comments write their id in every
  // case. The result counts the content alone; CheckItems adds the 1 for the item itself.
  AItem.FAssigneds = {xaAttributes};
  const int32_t sum = ABody ? ABody->CheckAssigned() : 0;
  if (sum > 0) AItem.FAssigneds.Include(xaElements);
  return sum;
}

TXPGBase* ReadBody(std::unique_ptr<TCT_Body>& ABody, TXPGDocBase* AOwner, TXpgReadXML& AReader) {
  // A note has no body element in the XML. TCT_Body serves as the container of its blocks and is
  // made with the first child; the item then writes its content without a body tag.
  TXPGBase* result = GetChild(ABody, AOwner)->HandleElement(AReader);
  return result;
}

}  // namespace

TCT_Footnote::~TCT_Footnote() = default;

TCT_Body* TCT_Footnote::Create_Body() { return GetChild(FBody, FOwner); }
int32_t TCT_Footnote::CheckAssigned() { return CheckBody(*this, FBody.get()); }
TXPGBase* TCT_Footnote::HandleElement(TXpgReadXML& AReader) { return ReadBody(FBody, FOwner, AReader); }

void TCT_Footnote::AssignAttributes(TXpgXMLAttributeList& AAttributes) {
  for (int32_t i = 0; i < AAttributes.Count(); ++i) {
    const std::u16string& name = AAttributes.GetAttributes(i);
    if (XPGNameIs(name, u"id"))
      FId = XmlStrToIntDef(AAttributes.GetValues(i), -1);
    else if (XPGNameIs(name, u"type"))
      FType = StrToFootnoteType(AAttributes.GetValues(i));
  }
}

void TCT_Footnote::WriteAttributes(TXpgWriteXML& AWriter) {
  // The id is written even when it is -1, the value an unreadable id got. The type of ordinal 0 is
  // left out, and the validity test guards the table access.
  AWriter.AddAttribute("id", TXpgNumber::Dec(FId));
  if (FType != 0 && ValidFootnoteType(FType)) AWriter.AddAttribute("type", Str8TST_FootnoteType[FType]);
}

void TCT_Footnote::Write(TXpgWriteXML& AWriter) {
  if (FBody) FBody->Write(AWriter);
}

TCT_Comment::~TCT_Comment() = default;

TCT_Body* TCT_Comment::Create_Body() { return GetChild(FBody, FOwner); }
int32_t TCT_Comment::CheckAssigned() { return CheckBody(*this, FBody.get()); }
TXPGBase* TCT_Comment::HandleElement(TXpgReadXML& AReader) { return ReadBody(FBody, FOwner, AReader); }

void TCT_Comment::AssignAttributes(TXpgXMLAttributeList& AAttributes) {
  for (int32_t i = 0; i < AAttributes.Count(); ++i) {
    const std::u16string& name = AAttributes.GetAttributes(i);
    const std::u16string& value = AAttributes.GetValues(i);
    if (XPGNameIs(name, u"id"))
      FId = XmlStrToIntDef(value, -1);
    else if (XPGNameIs(name, u"author"))
      FAuthor = value;
    else if (XPGNameIs(name, u"initials"))
      FInitials = value;
    else if (XPGNameIs(name, u"date"))
      XmlTryStrToDateTime(value, FDate);
  }
}

void TCT_Comment::WriteAttributes(TXpgWriteXML& AWriter) {
  if (!FAuthor.empty()) AWriter.AddAttribute("author", FAuthor);
  if (!FInitials.empty()) AWriter.AddAttribute("initials", FInitials);
  AWriter.AddAttribute("id", TXpgNumber::Dec(FId));
  WriteDate(AWriter, FDate);
}

void TCT_Comment::Write(TXpgWriteXML& AWriter) {
  if (FBody) FBody->Write(AWriter);
}

namespace {

// Every item of a note or comment list: attributes, ATag holding the content.
template <typename TList>
void WriteItems(TList& AList, TXpgWriteXML& AWriter, TXpgName ATag) {
  // The attributes are queued first and go out with the start tag. The tag is a parameter because
  // footnotes and endnotes share their classes and differ in the name alone.
  for (int32_t i = 0; i < AList.Count(); ++i) {
    auto* item = AList.GetItems(i);
    item->WriteAttributes(AWriter);
    WriteElement(AWriter, ATag, [&] { item->Write(AWriter); });
  }
}

template <typename TList>
int32_t CheckItems(TList& AList) {
  int32_t sum = 0;
  // The added 1 makes a note or comment without content count, so a list that has items does not
  // check to 0.
  for (int32_t i = 0; i < AList.Count(); ++i) sum += AList.GetItems(i)->CheckAssigned() + 1;
  AList.FAssigned = AList.Count() > 0;
  return sum;
}

}  // namespace

TCT_Footnote* TCT_Footnotes::Add() {
  auto* item = new TCT_Footnote(FOwner);
  TXPGBaseObjectList::Add(item);
  return item;
}
TCT_Footnote* TCT_Footnotes::GetItems(int32_t AIndex) const {
  return static_cast<TCT_Footnote*>(TXPGBaseObjectList::GetItems(AIndex));
}
int32_t TCT_Footnotes::CheckAssigned() { return CheckItems(*this); }
void TCT_Footnotes::Write(TXpgWriteXML& AWriter, TXpgName ATag) { WriteItems(*this, AWriter, ATag); }

TCT_Comment* TCT_Comments::Add() {
  auto* item = new TCT_Comment(FOwner);
  TXPGBaseObjectList::Add(item);
  return item;
}
TCT_Comment* TCT_Comments::GetItems(int32_t AIndex) const {
  return static_cast<TCT_Comment*>(TXPGBaseObjectList::GetItems(AIndex));
}
int32_t TCT_Comments::CheckAssigned() { return CheckItems(*this); }
void TCT_Comments::Write(TXpgWriteXML& AWriter, TXpgName ATag) { WriteItems(*this, AWriter, ATag); }

namespace {

// The plumbing every part object shares: its own reporter, its root, a
// reader on that root and a writer with the part's prefix.
template <typename TRoot, typename TPart>
void SetUpPart(TPart& APart) {
  // The order matters: the reader is given the reporter and the root, so both have to exist before
  // it.
  APart.FOwnErrors = std::make_unique<TXpgPErrors>();
  APart.FErrors = APart.FOwnErrors.get();
  // The root stores the address of the part as its owner and passes it on to the objects it
  // creates. The part therefore has to stay at its address as long as the tree lives.
  APart.FRoot = std::make_unique<TRoot>(&APart);
  APart.FReader = std::make_unique<TXPGReader>(APart.FErrors, APart.FRoot.get());
  APart.FWriter = std::make_unique<TXpgWriteXML>();
  APart.FWriter->SetNamespace(u"w");
}

template <typename TPart>
void LoadPartFile(TPart& APart, const std::u16string& AFilename) {
  TFileStream file(AFilename, fmOpenRead);
  APart.LoadFromStream(file);
}

// The attributes of a part's document element as read: xmlns:w,
// mc:Ignorable ... keep their names, never under the writer's prefix.
void WriteRootAttributes(TXpgWriteXML& AWriter,
                         const std::vector<std::pair<std::u16string, std::u16string>>& AAttributes) {
  AWriter.AddNamedAttributes(AAttributes);
}

}  // namespace

T__ROOT__::T__ROOT__(TXPGDocBase* AOwner) : TXPGBase(AOwner), FDocument(std::make_unique<TCT_Document>(AOwner)) {
  FElementCount = 1;
}
T__ROOT__::~T__ROOT__() = default;

TCT_Document* T__ROOT__::Create_Document() {
  // Drops the document that was there, with everything below it, so pointers into the old tree end
  // here. Reading calls this only when there is none. The methods for notes and comments below
  // behave alike.
  FDocument = std::make_unique<TCT_Document>(FOwner);
  return FDocument.get();
}
TCT_Footnotes* T__ROOT__::Create_Footnotes() {
  FFootnotes = std::make_unique<TCT_Footnotes>(FOwner);
  return FFootnotes.get();
}
TCT_Footnotes* T__ROOT__::Create_Endnotes() {
  FEndnotes = std::make_unique<TCT_Footnotes>(FOwner);
  return FEndnotes.get();
}
TCT_Comments* T__ROOT__::Create_Comments() {
  FComments = std::make_unique<TCT_Comments>(FOwner);
  return FComments.get();
}

void T__ROOT__::BeforeTag(TXpgReadXML& AReader) {
  // The first call alone stores attributes. They belong to the outermost element of the part and
  // are written on it again; those of elements that come later must not mix in.
  if (FRootSeen) return;
  FRootSeen = true;
  const int32_t n = AReader.FAttrList.Count();
  FRootAttributes.reserve(FRootAttributes.size() + size_t(n));
  for (int32_t i = 0; i < n; ++i)
    FRootAttributes.emplace_back(AReader.FAttrList.GetAttributes(i), AReader.FAttrList.GetValues(i));
}

TXPGBase* T__ROOT__::HandleElement(TXpgReadXML& AReader) {
  TXPGBase* result = nullptr;
  if (XPGTagIs(AReader, "footnote"))
    result = (FFootnotes ? FFootnotes.get() : Create_Footnotes())->Add();
  else if (XPGTagIs(AReader, "comment"))
    result = (FComments ? FComments.get() : Create_Comments())->Add();
  else if (XPGTagIs(AReader, "endnote"))
    result = (FEndnotes ? FEndnotes.get() : Create_Endnotes())->Add();
  else if (XPGTagIs(AReader, "document") || XPGTagIs(AReader, "hdr") || XPGTagIs(AReader, "ftr")) {
    result = FDocument ? FDocument.get() : Create_Document();
    FDocumentRead = true;
  }
  else {
    // Also the outer element of a notes or comments part: its items then
    // reach the root.
    XPGReportUnknownElement(FOwner, AReader.QName());
    // Answering itself makes the reader offer the children of this element to the root, where the
    // tests above find them.
    return this;
  }
  return Read(result);
}

int32_t T__ROOT__::CheckAssigned() {
  FAssigneds = {};
  int32_t sum = 0;
  // The kind of the part decides which member counts, whatever the others hold. For a main, header
  // or footer part the write class is tested as well, the same test by which Write returns early.
  switch (FType) {
    case strdtMain:
    case strdtHeader:
    case strdtFooter:
      if (FDocument && FCurrWriteClass == TDocxWriteClass::Document) sum = FDocument->CheckAssigned();
      break;
    case strdtFootnotes: sum = FFootnotes ? FFootnotes->CheckAssigned() : 0; break;
    case strdtEndnotes: sum = FEndnotes ? FEndnotes->CheckAssigned() : 0; break;
    case strdtComments: sum = FComments ? FComments->CheckAssigned() : 0; break;
  }
  if (sum > 0) FAssigneds.Include(xaElements);
  return sum;
}

void T__ROOT__::Write(TXpgWriteXML& AWriter) {
  // Only a main, header or footer part needs its document element; the
  // other kinds always write their (possibly empty) list element.
  const bool document = FType == strdtMain || FType == strdtHeader || FType == strdtFooter;
  // Also protects the use of FDocument in the main branch below, which has no null test of its
  // own. Notes and comments pass, since they do not need a document.
  if (document && (FCurrWriteClass != TDocxWriteClass::Document || !FDocument)) return;
  // Queued right before the one tag each branch opens first, and after the early return, so that
  // the attributes cannot be left waiting for a tag that does not come.
  WriteRootAttributes(AWriter, FRootAttributes);
  TCT_Body* body = FDocument ? FDocument->FBody.get() : nullptr;
  switch (FType) {
    case strdtMain:
      // Goes by the flags of the check just before. A main part whose document holds nothing still
      // gets its root element, as an empty tag.
      if (FDocument->FAssigneds.Contains(xaElements))
        WriteElement(AWriter, "document", [&] { FDocument->Write(AWriter); });
      else
        AWriter.SimpleTag("document");
      break;
    case strdtHeader:
    case strdtFooter:
      // The blocks go directly into hdr or ftr. Calling the body's own Write would add a sectPr
      // when there is one, and that has no place in a header or footer.
      WriteElement(AWriter, FType == strdtHeader ? TXpgName("hdr") : TXpgName("ftr"), [&] {
        if (body) body->FBlockContents->Write(AWriter);
      });
      break;
    case strdtFootnotes:
      WriteElement(AWriter, "footnotes", [&] { if (FFootnotes) FFootnotes->Write(AWriter, "footnote"); });
      break;
    case strdtEndnotes:
      WriteElement(AWriter, "endnotes", [&] { if (FEndnotes) FEndnotes->Write(AWriter, "endnote"); });
      break;
    case strdtComments:
      WriteElement(AWriter, "comments", [&] { if (FComments) FComments->Write(AWriter, "comment"); });
      break;
  }
}

void T__ROOT__::Clear() {
  FAssigneds = {};
  FRootAttributes.clear();
  FRootSeen = false;
  FDocumentRead = false;
  FDocument.reset();
}

TDocxDocument::TDocxDocument() { SetUpPart<T__ROOT__>(*this); }

TDocxDocument::~TDocxDocument() = default;

void TDocxDocument::LoadFromStream(TStream& AStream) { FReadBytes = FReader->LoadFromStream(AStream); }

void TDocxDocument::LoadFromFile(const std::u16string& AFilename) { LoadPartFile(*this, AFilename); }

void TDocxDocument::SaveToStream(TStream& AStream, TDocxWriteClass AClassToWrite) {
  // Set before the part is written, because both CheckAssigned and Write of the root look at it.
  FRoot->FCurrWriteClass = AClassToWrite;
  // The checking pass runs inside the callback, immediately before the writing, so that changes
  // made to the tree since the last save are reflected in the flags.
  XPGWritePart(AStream, *FWriter, FReader->SeenBindings(), [this](TXpgWriteXML& AWriter) {
    FRoot->CheckAssigned();
    FRoot->Write(AWriter);
  }, FReadBytes);
}

void TDocxDocument::SaveToFile(const std::u16string& AFilename, TDocxWriteClass AClassToWrite) {
  WriteFileAtomic(AFilename, [&](TStream& AStream) { SaveToStream(AStream, AClassToWrite); });
}

// ---- Font table part ---------------------------------------------------------------

T__ROOT_FontTable_::~T__ROOT_FontTable_() = default;

TCT_FontsList* T__ROOT_FontTable_::Create_Fonts() {
  FFonts = std::make_unique<TCT_FontsList>(FOwner);
  return FFonts.get();
}

int32_t T__ROOT_FontTable_::CheckAssigned() {
  FAssigneds = {};
  // A null FCurrWriteClass means that no choice was made and the fonts are written. Otherwise the
  // class asked for has to be that of the font list, or the root reports nothing to write.
  if (!FFonts || (FCurrWriteClass && *FCurrWriteClass != typeid(TCT_FontsList))) return 0;
  FFonts->CheckAssigned();
  FAssigneds.Include(xaElements);
  return 1;
}

void T__ROOT_FontTable_::BeforeTag(TXpgReadXML& AReader) {
  for (int32_t i = 0; i < AReader.FAttrList.Count(); ++i) {
    const std::u16string& name = AReader.FAttrList.GetAttributes(i);
    bool kept = false;
    // Unlike the document root, this one takes attributes on each call and keeps the first value
    // of a name. A repeated call adds names that are new and no duplicates, since an element with
    // the same attribute twice is not well-formed XML.
    for (const auto& attribute : FRootAttributes) kept = kept || attribute.first == name;
    if (!kept) FRootAttributes.emplace_back(name, AReader.FAttrList.GetValues(i));
  }
}

TXPGBase* T__ROOT_FontTable_::HandleElement(TXpgReadXML& AReader) {
  if (XPGTagIs(AReader, "fonts")) return Read(FFonts ? FFonts.get() : Create_Fonts());
  XPGReportUnknownElement(FOwner, AReader.QName());
  return this;
}

void T__ROOT_FontTable_::Write(TXpgWriteXML& AWriter) {
  // The same test as in CheckAssigned, repeated before the root attributes are queued, so that
  // nothing is left on the writer when another class was asked for.
  if (FCurrWriteClass && *FCurrWriteClass != typeid(TCT_FontsList)) return;
  WriteRootAttributes(AWriter, FRootAttributes);
  // The root element is written in either case: without a font list, or with one that holds
  // nothing, the part is an empty fonts element and stays readable.
  if (FFonts && FFonts->FAssigneds.Contains(xaElements))
    WriteElement(AWriter, "fonts", [&] { FFonts->Write(AWriter); });
  else
    AWriter.SimpleTag("fonts");
}

void T__ROOT_FontTable_::Clear() {
  FAssigneds = {};
  FRootAttributes.clear();
  FFonts.reset();
}

TDocxFontTable::TDocxFontTable() { SetUpPart<T__ROOT_FontTable_>(*this); }

TDocxFontTable::~TDocxFontTable() = default;

void TDocxFontTable::LoadFromStream(TStream& AStream) { FReader->LoadFromStream(AStream); }

void TDocxFontTable::LoadFromFile(const std::u16string& AFilename) { LoadPartFile(*this, AFilename); }

void TDocxFontTable::SaveToStream(TStream& AStream) {
  // SaveToFile leaves its choice in this field, so it is put back to null here; otherwise an
  // earlier call with another class would leave this stream without fonts.
  FRoot->FCurrWriteClass = nullptr;
  XPGWritePart(AStream, *FWriter, FReader->SeenBindings(), [this](TXpgWriteXML& AWriter) {
    FRoot->CheckAssigned();
    FRoot->Write(AWriter);
  });
}

void TDocxFontTable::SaveToFile(const std::u16string& AFilename, const std::type_info& AClassToWrite) {
  WriteFileAtomic(AFilename, [&](TStream& AFile) {
    XPGWritePart(AFile, *FWriter, FReader->SeenBindings(), [this, &AClassToWrite](TXpgWriteXML& AWriter) {
      // Holding the address is sound, because type_info objects obtained through typeid live until
      // the program ends. With a class other than the font list, both calls below return without
      // writing an element.
      FRoot->FCurrWriteClass = &AClassToWrite;
      FRoot->CheckAssigned();
      FRoot->Write(AWriter);
    });
  });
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

// Counts the elements by number, since they have no value that could be missing. Their own checks
// run for the flags alone, and Write emits one bare tag for each.
int32_t TCT_EmptyXpgList::CheckAssigned() {
  for (int32_t i = 0; i < Count(); ++i) GetItems(i)->CheckAssigned();
  FAssigned = Count() > 0;
  return Count();
}

void TCT_EmptyXpgList::Write(TXpgWriteXML& AWriter, TXpgName AName) {
  for (int32_t i = 0; i < Count(); ++i) AWriter.SimpleTag(AName);
}

}  // namespace xpgQELDOCX
