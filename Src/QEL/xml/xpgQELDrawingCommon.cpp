/*
 * Hand-written runtime beneath the generated drawing classes: colour transforms, number-or-text
 * unions, attribute dispatch, colour conversions and a reader that copes with mc:AlternateContent.
 * TXPGReader passes start tags to its base, which asks the current object for the next one; an
 * AlternateContent handler can stand in between and forwards only what lies inside Fallback. The
 * reader owns these handlers in FAlternateContent and drops them at end tags. A QELException
 * raised at a start tag becomes a report, so the load goes on. Colours keep their channels in
 * schema units and convert to packed bytes only in the Get and Set methods.
 */
#include "QEL/xml/xpgQELDrawingCommon.h"

#include <cmath>
#include <limits>

#include "QEL/xml/xpgQELPUtils.h"

namespace xpgQELDrawingCommon {

using namespace xpgQELCommon;

namespace {

// Round half to even (the default floating-point rounding mode), clamped to
// [ALow, AHigh]; NaN gives ALow.
int32_t RoundClamp(double AValue, int32_t ALow, int32_t AHigh) {
  // NaN must be settled first: it fails both range tests below and would reach the cast, which is
  // undefined for it.
  if (std::isnan(AValue)) return ALow;
  const double r = std::nearbyint(AValue);
  // Compared as double before the cast, because converting an out-of-range double to int32_t is
  // undefined.
  if (r <= ALow) return ALow;
  if (r >= AHigh) return AHigh;
  return int32_t(r);
}

// A channel in thousandths of a percent (100000 = full) as a byte.
int32_t ChannelToByte(int32_t AValue, double AFull) {
  // 50000 of 100000 gives 127.5, which rounds to the even 128. Values below 0 or above full are
  // clamped, so a channel never spills into its neighbour when bytes are packed.
  return RoundClamp(double(AValue) / AFull * 255.0, 0, 255);
}

// Only the low byte of AByte counts, so callers pass a shifted colour without masking it. Byte 128
// gives 50196 of 100000, which ChannelToByte turns back into 128.
int32_t ByteToChannel(int32_t AByte, double AFull) {
  return RoundClamp(double(AByte & 0xFF) / 255.0 * AFull, 0, std::numeric_limits<int32_t>::max());
}

constexpr double cFullChannel = 100000.0;      // 100 %
constexpr double cFullHue = 21600000.0;        // 360 degrees in 60000ths

// The 28 transform element names.
constexpr std::u16string_view cTransforms[] = {
    u"red",    u"hue",    u"sat",    u"inv",     u"lum",     u"blue",     u"comp",
    u"gray",   u"tint",   u"gamma",  u"shade",   u"alpha",   u"green",    u"redOff",
    u"redMod", u"hueOff", u"hueMod", u"satOff",  u"satMod",  u"lumOff",   u"lumMod",
    u"blueOff", u"blueMod", u"alphaOff", u"alphaMod", u"greenOff", u"invGamma", u"greenMod"};

}  // namespace

// ---- Identifier table ---------------------------------------------------------

TXPGEnumTable& G_XPG_DrawingEnums() {
  // Filled once, on first use; freed at process exit.
  static TXPGEnumTable table;
  // The table is handed to RegisterDrawingEnums as an argument; calling this function from there
  // would re-enter the initialisation of this static, which is undefined.
  static const bool filled = (RegisterDrawingEnums(table), true);
  (void)filled;
  return table;
}

// Unlike StrToEnum, which gives 0 for a missing identifier, this raises EConvertError, so an
// ordinal of 0 here is a real entry.
int32_t StrToDrawingEnum(std::u16string_view AIdentifier) {
  int32_t v = 0;
  if (!G_XPG_DrawingEnums().Find(AIdentifier, v)) XPGEnumNotFound(u"", AIdentifier);
  return v;
}

// ---- Unions -------------------------------------------------------------------

namespace {

// nVal tells which member is valid: 0 for the integer Val1, 1 for the text Val2. Text that parses
// as an integer takes the first, any other text is kept verbatim as the second, and empty text
// leaves AValue as it was.
template <typename T>
void ReadUnion(std::u16string_view AText, T& AValue) {
  int32_t v = 0;
  if (XmlTryStrToInt(AText, v)) {
    AValue.Val1 = v;
    AValue.nVal = 0;
  } else if (!AText.empty()) {
    AValue.Val2 = std::u16string(AText);
    AValue.nVal = 1;
  }
}

// Mirror of ReadUnion. An nVal other than 0 or 1 yields empty text.
template <typename T>
std::u16string WriteUnion(const T& AValue) {
  if (AValue.nVal == 0) return XmlIntToStr(AValue.Val1);
  if (AValue.nVal == 1) return AValue.Val2;
  return std::u16string();
}

}  // namespace

void ReadUnionTST_AdjCoordinate(std::u16string_view AText, TST_AdjCoordinate& AValue) {
  ReadUnion(AText, AValue);
}
void ReadUnionTST_AdjAngle(std::u16string_view AText, TST_AdjAngle& AValue) {
  ReadUnion(AText, AValue);
}
std::u16string WriteUnionTST_AdjCoordinate(const TST_AdjCoordinate& AValue) {
  return WriteUnion(AValue);
}
std::u16string WriteUnionTST_AdjAngle(const TST_AdjAngle& AValue) { return WriteUnion(AValue); }

// ---- TXPSAlternateContent ------------------------------------------------------

void TXPSAlternateContent::BeginHandle(TXPGBase* ACurrent) {
  // ACurrent is the object that was current outside the AlternateContent element. It is not owned
  // and has to stay alive as long as the handler forwards to it.
  FCurrent = ACurrent;
  FInFallback = false;
  FLevel = 0;
}

TXPGBase* TXPSAlternateContent::HandleElement(TXpgReadXML& AReader) {
  // Every start tag that reaches the handler ends with its AfterTag, except
  // the AlternateContent tag itself (level 0), so FLevel is the nesting
  // level below mc:AlternateContent.
  const int32_t level = FLevel++;
  // Level 1 is a direct child of AlternateContent. The flag is set anew for each one, so a Choice
  // before or after a Fallback is told apart.
  if (level == 1) {
    FInFallback = AReader.CmpTag(u"Fallback");
    return this;
  }
  // Content of Fallback goes to the outer object as if the wrapper were not there, while content
  // of any other branch falls through to this handler and is dropped. For a Fallback child the
  // levels run 0 for AlternateContent, 1 for Fallback, 2 for the child.
  if (level >= 2 && FInFallback) return FCurrent ? FCurrent->HandleElement(AReader) : nullptr;
  return this;
}

void TXPSAlternateContent::AfterTag() {
  // Stops at 1, the level left by the AlternateContent tag, so the next direct child is again seen
  // as level 1.
  if (FLevel > 1) --FLevel;
}

// ---- TXPGReader ---------------------------------------------------------------

TXPGReader::TXPGReader(TXpgPErrors* AErrors, TXPGBase* ARoot)
    : xpgQELCommon::TXPGReader(AErrors, ARoot) {}

TXPGReader::~TXPGReader() = default;

void TXPGReader::BeginTag() {
  try {
    // Only QELException and its descendants are turned into reports; other exceptions leave the
    // load.
    xpgQELCommon::TXPGReader::BeginTag();
  } catch (const QELException& e) {
    // The stack is consistent: the element was pushed (or, when its holder
    // raised, the holder stays current until the end tag).
    XPGReportReadError(FErrors, e.Message());
  }
}

void XPGReportReadError(TXpgPErrors* AErrors, const std::u16string& AMessage) {
  // Without a reporter the error is dropped silently. With one, the text is stored even when no
  // event is attached.
  if (!AErrors) return;
  AErrors->FErrorText = u"Row 0: " + AMessage;
  if (AErrors->FErrorEvent) AErrors->FErrorEvent(AErrors);
}

TXPGBase* TXPGReader::BeginAlternateContent(TXPGBase* ACurrent) {
  auto handler = std::make_unique<TXPSAlternateContent>();
  handler->BeginHandle(ACurrent);
  TXPGBase* result = handler.get();
  // The vector owns the handler while the reader works with the raw pointer; growth of the vector
  // moves the owner, not the object. The stack height is stored to recognise the matching end tag.
  FAlternateContent.push_back({std::move(handler), FStack.size()});
  return result;
}

void TXPGReader::EndElement(size_t ADepth) {
  // Only the innermost handler is compared, since nested AlternateContent elements close in
  // reverse order of opening.
  if (!FAlternateContent.empty() && FAlternateContent.back().Depth == ADepth)
    FAlternateContent.pop_back();
}

// ---- Hand-written attribute reading -------------------------------------------

void XPGReportUnknownEnum(TXPGDocBase* AOwner, std::u16string_view APrefix,
                          std::u16string_view AText) {
  // Reports where XPGEnumNotFound would raise, so the caller carries on with the next attribute.
  if (!AOwner || !AOwner->FErrors) return;
  TXpgPErrors& errors = *AOwner->FErrors;
  errors.FErrorText = u"Row 0: Can not find enum \"";
  errors.FErrorText.append(APrefix);
  errors.FErrorText.append(AText);
  errors.FErrorText += u'"';
  if (errors.FErrorEvent) errors.FErrorEvent(&errors);
}

void XPGAssignAttributes(TXPGDocBase* AOwner, TXpgXMLAttributeList& AAttributes,
                         std::initializer_list<TXPGAttrReader> AReaders, bool AFirstOnly) {
  // The count is taken once and name refers into the list, so a reader must not change
  // AAttributes.
  const int32_t n = AAttributes.Count();
  for (int32_t i = 0; i < n; ++i) {
    const std::u16string& name = AAttributes.GetAttributes(i);
    if (XPGIsNamespaceDecl(name)) continue;
    const std::u16string_view local = XPGLocalName(name);
    bool known = false;
    for (const TXPGAttrReader& r : AReaders) {
      // Matched by local name, case-sensitively; the first entry in AReaders wins.
      if (r.Name == local) {
        r.Read(AAttributes.GetValues(i));
        known = true;
        break;
      }
    }
    if (!known) XPGReportUnknownAttribute(AOwner, name);
    // Ends after the first attribute that is not a namespace declaration, whether or not it was
    // known.
    if (AFirstOnly) break;
  }
}

// The returned function holds a reference to the field and must not outlive its object. It runs
// only for an attribute that is present, so a missing one keeps the field's value, while text that
// is no integer stores 0.
std::function<void(const std::u16string&)> XPGIntAttr(int32_t& AField) {
  return [&AField](const std::u16string& AText) { AField = XmlStrToIntDef(AText, 0); };
}

std::function<void(const std::u16string&)> XPGBool3Attr(uint8_t& AField) {
  return [&AField](const std::u16string& AText) { AField = XPGReadBool3(AText, 0); };
}

// ADefault applies to text that is not a recognised boolean, not to a missing attribute.
std::function<void(const std::u16string&)> XPGBoolAttr(bool& AField, bool ADefault) {
  return [&AField, ADefault](const std::u16string& AText) {
    AField = XPGReadBool3(AText, ADefault ? 1 : 0) != 0;
  };
}

std::function<void(const std::u16string&)> XPGStringAttr(std::u16string& AField) {
  return [&AField](const std::u16string& AText) { AField = AText; };
}

// ---- TXPGBaseList ---------------------------------------------------------------

int32_t TXPGBaseList::CheckAssigned() {
  // Every item is visited even once the sum is positive, because the call also refreshes the
  // item's own FAssigneds, which writing relies on.
  int32_t sum = 0;
  for (int32_t i = 0; i < Count(); ++i) sum += GetItems(i)->CheckAssigned();
  return sum;
}

// ---- TEG_ColorTransform ----------------------------------------------------------

TEG_ColorTransform::TEG_ColorTransform(TXPGDocBase* AOwner) : TXPGBase(AOwner) {}

int32_t TEG_ColorTransform::CheckAssigned() {
  FAssigneds = {};
  if (!FItems.empty()) FAssigneds.Include(xaElements);
  return Count();
}

TXPGBase* TEG_ColorTransform::HandleElement(TXpgReadXML& AReader) {
  const std::u16string_view* name = nullptr;
  const int32_t sum = AReader.NameHashA(u"");
  for (const std::u16string_view& t : cTransforms) {
    // The sum is a cheap filter; CmpTag decides, as different names can share a sum.
    if (XPGNameSum(t) == sum && AReader.CmpTag(t)) {
      name = &t;
      break;
    }
  }
  if (!name) {
    XPGReportUnknownElement(FOwner, AReader.QName());
    return this;
  }
  TXpgXMLAttributeList& attrs = AReader.FAttrList;
  // Transforms without a value (gray, comp, inv, gamma, invGamma) are kept
  // with an empty value, in their place.
  std::u16string value;
  for (int32_t i = 0; i < attrs.Count(); ++i) {
    if (XPGLocalName(attrs.GetAttributes(i)) == u"val") {
      value = attrs.GetValues(i);
      break;
    }
  }
  FItems.emplace_back(std::u16string(*name), std::move(value));
  // Consumed: the transform's attributes reach no AssignAttributes.
  attrs.Clear();
  return this;
}

void TEG_ColorTransform::Write(TXpgWriteXML& AWriter) {
  for (const auto& [name, value] : FItems) {
    // The attribute has to be added before the tag that carries it. The pair lumMod and 75000
    // becomes an a:lumMod element with val 75000; an empty value writes no val at all.
    if (!value.empty()) AWriter.AddAttribute(u"val", value);
    AWriter.SimpleTag(u"a:" + name);
  }
}

void TEG_ColorTransform::Clear() {
  FAssigneds = {};
  FItems.clear();
}

// Always appends, so a name may occur several times and order is kept; the lookups and setters
// below touch only the first occurrence.
void TEG_ColorTransform::Add(const std::u16string& AName, const std::u16string& AValue) {
  FItems.emplace_back(AName, AValue);
}

int32_t TEG_ColorTransform::Find(std::u16string_view AName) const {
  for (size_t i = 0; i < FItems.size(); ++i)
    if (FItems[i].first == AName) return int32_t(i);
  return -1;
}

int32_t TEG_ColorTransform::GetAsInteger(std::u16string_view AName) const {
  const int32_t i = Find(AName);
  // 0 stands for a missing transform as well as for text that does not parse; GetAsDouble tells
  // the two apart by giving NaN for the missing one.
  return i < 0 ? 0 : XmlStrToIntDef(FItems[size_t(i)].second, 0);
}

double TEG_ColorTransform::GetAsDouble(std::u16string_view AName) const {
  const int32_t i = Find(AName);
  if (i < 0) return std::numeric_limits<double>::quiet_NaN();
  return XmlStrToFloatDef(FItems[size_t(i)].second, 0);
}

void TEG_ColorTransform::SetAsInteger(const std::u16string& AName, int32_t AValue) {
  const int32_t i = Find(AName);
  if (i < 0)
    FItems.emplace_back(AName, XmlIntToStr(AValue));
  else
    FItems[size_t(i)].second = XmlIntToStr(AValue);
}

void TEG_ColorTransform::SetAsDouble(const std::u16string& AName, double AValue) {
  // NaN is what GetAsDouble gives for a missing transform, so passing it back adds nothing.
  if (std::isnan(AValue)) return;
  SetAsInteger(AName, RoundClamp(AValue, std::numeric_limits<int32_t>::min(),
                                 std::numeric_limits<int32_t>::max()));
}

// ---- Hand-written members of generated classes ---------------------------------

int32_t TCT_ScRgbColor::GetRGB() const {
  return (ChannelToByte(FR, cFullChannel) << 16) | (ChannelToByte(FG, cFullChannel) << 8) |
         ChannelToByte(FB, cFullChannel);
}

void TCT_ScRgbColor::SetRGB(int32_t AValue) {
  // The layout is 0xRRGGBB and bits above 23 are ignored: 0xFF8000 gives FR 100000, FG 50196 and
  // FB 0.
  FR = ByteToChannel(AValue >> 16, cFullChannel);
  FG = ByteToChannel(AValue >> 8, cFullChannel);
  FB = ByteToChannel(AValue, cFullChannel);
}

int32_t TCT_SRgbColor::CheckAssigned() {
  FAssigneds = {};
  // Returns before the transforms are looked at, so a colour without a value is not written even
  // if it holds some.
  if (FVal == XPGHexNotSet) return 0;  // nothing to write without a value
  const int32_t elems = FA_EG_ColorTransform->CheckAssigned();
  FAssigneds.Include(xaAttributes);
  if (elems > 0) FAssigneds.Include(xaElements);
  return 1 + elems;
}

int32_t TCT_HslColor::GetHSL() const {
  return (ChannelToByte(FHue, cFullHue) << 16) | (ChannelToByte(FSat, cFullChannel) << 8) |
         ChannelToByte(FLum, cFullChannel);
}

void TCT_HslColor::SetHSL(int32_t AValue) {
  // Hue has its own full scale: byte 85 is a third of 255 and gives 7200000, that is 120 degrees.
  // A full turn reads back as 255, not as 0.
  FHue = ByteToChannel(AValue >> 16, cFullHue);
  FSat = ByteToChannel(AValue >> 8, cFullChannel);
  FLum = ByteToChannel(AValue, cFullChannel);
}

TCT_OfficeArtExtension* TEG_OfficeArtExtensionList::GetA_Ext() const {
  // Reading never creates the list; nullptr covers both a missing and an empty one.
  return (FA_ExtXpgList && FA_ExtXpgList->Count() > 0) ? FA_ExtXpgList->GetItems(0) : nullptr;
}

TCT_OfficeArtExtension* TEG_OfficeArtExtensionList::Create_A_Ext() {
  return Create_A_ExtXpgList()->Add();
}

// The arguments run left, right, top, bottom, here and in SetValues.
bool TCT_RelativeRect::Equal(int32_t ALeft, int32_t ARight, int32_t ATop, int32_t ABottom) const {
  return FL == ALeft && FR == ARight && FT == ATop && FB == ABottom;
}

bool TCT_RelativeRect::SetValues(int32_t ALeft, int32_t ARight, int32_t ATop, int32_t ABottom) {
  FL = ALeft;
  FR = ARight;
  FT = ATop;
  FB = ABottom;
  return true;
}

}  // namespace xpgQELDrawingCommon
