/*
 * Collects the styles and font faces of an OpenDocument text package and locates its text body.
 * OpenRead must come first, since ReadContent and IsEncrypted work on the archive it loads.
 * ReadContent fills the DOM, the font table and the style lists, from which the Find functions and
 * FontFamily then answer. A style gets its values in two steps: TQELValues::Add assigns the
 * attributes of the style element and indexes it by name, then the attributes of its property
 * children are merged into the same set. FText points into the tree held by FDOM.
 */
#include "QEL/formats/xmlODT.h"

#include <charconv>
#include <cmath>
#include <system_error>

#include "Platform/QELException.h"
#include "Platform/Streams.h"
#include "QEL/docx/QELReadWriteZIP5.h"

namespace {

// Only A to Z are folded, so style names that differ in the case of other letters stay distinct.
std::u16string LowerAscii(std::u16string_view S)
{
  std::u16string r(S);
  for (char16_t& c : r)
    if (c >= u'A' && c <= u'Z') c = char16_t(c - u'A' + u'a');
  return r;
}

// The decimal number of AText (ASCII digits and "."), or NaN when it is
// empty, too long or not one number.
double ParseUnsignedDecimal(std::u16string_view AText)
{
  // NaN rather than 0 marks failure, so a caller can tell it from a real zero.
  if (AText.empty() || AText.size() > 64) return NAN;
  std::string a;
  a.reserve(AText.size());
  for (char16_t c : AText) a.push_back(char(c));
  double v = 0;
  // The fixed format takes no exponent, and the end check below rejects leftovers: "1.2.3" is read
  // up to its second dot and "1e5" up to the "e", so both give NaN.
  const auto [p, ec] = std::from_chars(a.data(), a.data() + a.size(), v, std::chars_format::fixed);
  if (ec != std::errc() || p != a.data() + a.size() || !std::isfinite(v)) return NAN;
  return v;
}

// Tests for a character of the number, not of the unit after it; the first one to fail marks where
// QELOdtSizeToPoints splits the text.
bool IsUnitChar(char16_t c) { return (c >= u'0' && c <= u'9') || c == u'.'; }

}  // namespace

// ---------------------------------------------------------------------------

double QELOdtSizeToPoints(std::u16string_view AText)
{
  // No separator is needed: "2.54cm" splits into "2.54" and "cm", hence 72 points. A leading sign
  // or space leaves n at 0, so the number is empty and the result 0.
  size_t n = 0;
  while (n < AText.size() && IsUnitChar(AText[n])) ++n;
  const double v = ParseUnsignedDecimal(AText.substr(0, n));
  if (std::isnan(v)) return 0;
  const std::u16string unit = LowerAscii(AText.substr(n));
  double r = 0;
  if (unit.empty() || unit == u"pt") r = v;
  else if (unit == u"cm") r = v * 72.0 / 2.54;
  else if (unit == u"mm") r = v * 72.0 / 25.4;
  else if (unit == u"in") r = v * 72.0;
  else if (unit == u"pc") r = v * 12.0;
  else if (unit == u"px") r = v * 0.75;
  else return 0;
  return std::isfinite(r) ? r : 0;
}

int32_t QELOdtColorToInt(std::u16string_view AText)
{
  if (AText.empty()) return 0;
  uint32_t v = 0;
  if (AText[0] == u'#') {
    const std::u16string_view h = AText.substr(1);
    // Six hexadecimal digits are at most 24 bits, so v cannot overflow and fits the signed result;
    // "#ff8000" gives 16744448.
    if (h.empty() || h.size() > 6) return 0;
    for (char16_t c : h) {
      uint32_t d = 0;
      if (c >= u'0' && c <= u'9') d = c - u'0';
      else if (c >= u'a' && c <= u'f') d = c - u'a' + 10;
      else if (c >= u'A' && c <= u'F') d = c - u'A' + 10;
      else return 0;
      v = v * 16 + d;
    }
    return int32_t(v);
  }
  // Eight digits are enough for 16777215, the largest colour, and keep v at 99999999 or less, well
  // inside 32 bits.
  if (AText.size() > 8) return 0;
  for (char16_t c : AText) {
    if (c < u'0' || c > u'9') return 0;
    v = v * 10 + uint32_t(c - u'0');
  }
  return v <= 0xFFFFFFu ? int32_t(v) : 0;
}

void TQELXmlPropFloat::Assign(const std::u16string& AValue)
{
  const double v = ParseUnsignedDecimal(AValue);
  FValue = std::isnan(v) ? 0 : v;
}

void TQELXmlPropSize::Assign(const std::u16string& AValue) { FValue = QELOdtSizeToPoints(AValue); }

void TQELXmlPropInteger::Assign(const std::u16string& AValue)
{
  // Reset first, so that a text that fails leaves 0 instead of the number of an earlier call.
  FValue = 0;
  std::string a;
  for (char16_t c : AValue) {
    // Rejected before the narrowing to char, which could turn a wide character into an ASCII
    // digit.
    if (c > 0x7F) return;
    a.push_back(char(c));
  }
  int32_t v = 0;
  const auto [p, ec] = std::from_chars(a.data(), a.data() + a.size(), v, 10);
  // The whole text must be used up: "12pt" stops after two digits and leaves 0.
  if (ec == std::errc() && p == a.data() + a.size() && !a.empty()) FValue = v;
}

void TQELXmlPropColor::Assign(const std::u16string& AValue) { FValue = QELOdtColorToInt(AValue); }

// ---------------------------------------------------------------------------

void TQELXmlProps::AddString(const std::u16string& AQName)
{
  FItems.push_back(std::make_unique<TQELXmlPropString>(AQName));
}

void TQELXmlProps::AddSize(const std::u16string& AQName)
{
  FItems.push_back(std::make_unique<TQELXmlPropSize>(AQName));
}

void TQELXmlProps::AddColor(const std::u16string& AQName)
{
  FItems.push_back(std::make_unique<TQELXmlPropColor>(AQName));
}

TQELXmlProp* TQELXmlProps::Find(std::u16string_view AQName) const
{
  for (const auto& p : FItems)
    if (p->FQName == AQName) return p.get();
  return nullptr;
}

// Properties without a matching attribute keep their value, so repeated calls merge several
// elements into one style. The virtual Assign of the property found converts the text to its own
// kind.
void TQELXmlProps::Assign(const TXpgDOMAttributes& AAttrs)
{
  for (int32_t i = 0; i < AAttrs.Count(); ++i) {
    const TXpgDOMAttribute* a = AAttrs[i];
    if (TQELXmlProp* p = Find(a->FName)) p->Assign(a->FValue);
  }
}

std::u16string TQELXmlProps::GetString(std::u16string_view AQName) const
{
  // The cast yields null both for an unregistered name and for a property of another kind, so
  // asking for a size as a string gives an empty result.
  const auto* p = dynamic_cast<const TQELXmlPropString*>(Find(AQName));
  return p ? p->FValue : std::u16string();
}

double TQELXmlProps::GetSize(std::u16string_view AQName) const
{
  const auto* p = dynamic_cast<const TQELXmlPropSize*>(Find(AQName));
  return p ? p->FValue : 0;
}

int32_t TQELXmlProps::GetInteger(std::u16string_view AQName) const
{
  // A colour is found here too, as its class derives from the integer one.
  const auto* p = dynamic_cast<const TQELXmlPropInteger*>(Find(AQName));
  return p ? p->FValue : 0;
}

TQELAutoTextStyle::TQELAutoTextStyle()
{
  // GetName reads this property and TQELValues::Add indexes by it, so it must stay registered. An
  // attribute not listed here is dropped on Assign.
  FProps.AddString(u"style:name");
  FProps.AddString(u"style:font-name");
  FProps.AddSize(u"fo:font-size");
  FProps.AddColor(u"fo:color");
  FProps.AddString(u"fo:font-weight");
  FProps.AddString(u"fo:font-style");
  FProps.AddString(u"style:text-underline-style");
  FProps.AddString(u"fo:font-family");
  FProps.AddString(u"fo:text-align");
  FProps.AddString(u"text:display");
}

TQELAutoTableStyle::TQELAutoTableStyle()
{
  FProps.AddString(u"style:name");
  FProps.AddSize(u"style:width");
  FProps.AddString(u"style:rel-width");
  FProps.AddString(u"table:align");
  FProps.AddSize(u"style:column-width");
  FProps.AddString(u"style:rel-column-width");
  // Borders and padding are kept as raw text, to be read with GetString; GetSize would give 0 for
  // them.
  for (const char16_t* side : {u"fo:border", u"fo:border-left", u"fo:border-right", u"fo:border-top",
                               u"fo:border-bottom"})
    FProps.AddString(side);
  for (const char16_t* side : {u"fo:padding", u"fo:padding-left", u"fo:padding-right", u"fo:padding-top",
                               u"fo:padding-bottom"})
    FProps.AddString(side);
  FProps.AddString(u"fo:background-color");
  FProps.AddString(u"style:vertical-align");
}

void TQELValues::Add(std::unique_ptr<TQELAttributes> AAttributes, const TXpgDOMAttributes& AAttrs)
{
  // The attributes are assigned before the name is read, because the name is one of them.
  AAttributes->FProps.Assign(AAttrs);
  const std::u16string key = LowerAscii(AAttributes->GetName());
  // The size before push_back is the position the style is about to take, so the two statements
  // cannot be swapped.
  FIndex.emplace(key, FItems.size());  // the first style of a name wins
  FItems.push_back(std::move(AAttributes));
}

TQELAttributes* TQELValues::Find(std::u16string_view AName) const
{
  const auto it = FIndex.find(LowerAscii(AName));
  return it == FIndex.end() ? nullptr : FItems[it->second].get();
}

// ---------------------------------------------------------------------------

TQELODTDOM::TQELODTDOM()
{
  FPreserveSpaces = true;
  SetMaxDepth(TQELODT::MaxDepth);
}

// Turns text after a closing tag into a node of the parent. The text is fetched before the base
// call and added after it, when the top of FStack is taken as the parent. A tag inside skipped
// content, or one that leaves the stack empty, adds nothing.
void TQELODTDOM::EndTag()
{
  const bool tail = FSkipDepth == 0 && HasTextAfterEnd();
  std::u16string text;
  if (tail) text = Text();
  TXpgSimpleDOM::EndTag();
  if (tail && !text.empty() && !FStack.empty()) FStack.back()->AddChild(TextNodeName, text);
}

// ---------------------------------------------------------------------------

TQELODT::TQELODT() : FDOM(std::make_unique<TQELODTDOM>()) {}

TQELODT::~TQELODT() = default;

void TQELODT::OpenRead(TStream& AStream, bool AUseAlternateZip)
{
  FZip.reset();
  FZip = XLSCreateZipArchive(AUseAlternateZip);
  FZip->LoadFromStream(AStream);
}

// Answers false when there is no archive or no manifest. The manifest goes into a DOM of its own,
// so FDOM stays untouched.
bool TQELODT::IsEncrypted()
{
  if (!FZip || FZip->Find(u"META-INF/manifest.xml") < 0) return false;
  TXpgSimpleDOM manifest;
  manifest.SetMaxDepth(MaxDepth);
  try {
    std::unique_ptr<TStream> s = FZip->OpenStream(u"META-INF/manifest.xml");
    manifest.LoadFromStream(*s);
  } catch (const QELException&) {
    // A damaged manifest says nothing about encryption; content.xml decides.
    return false;
  }
  const auto found =
      manifest.GetRoot()->FindAll(u"manifest:manifest/manifest:file-entry/manifest:encryption-data");
  return found->Count() > 0;
}

void TQELODT::ReadContent()
{
  if (!FZip || FZip->Find(u"content.xml") < 0)
    throw QELException(u"Can not open file. content.xml is missing");
  // Tested before the parse, since encrypted bytes are not XML and a parse error would hide the
  // real cause.
  if (IsEncrypted())
    throw EQELODTEncrypted(u"The ODT document is encrypted and needs a password");
  {
    std::unique_ptr<TStream> s = FZip->OpenStream(u"content.xml");
    // No bytes at all are no document, though the XML reader takes them
    // for an empty one.
    if (s->GetSize() == 0) throw QELException(u"Can not open file. content.xml is empty");
    // FText points into the tree that the load replaces; clearing it first leaves no stale pointer
    // if the load throws.
    FText = nullptr;
    QELNamingPart(u"content.xml", [&] { FDOM->LoadFromStream(*s); });
  }
  TXpgDOMNode* root = FDOM->GetRoot();

  if (TXpgDOMNode* faces = root->Find(u"office:document-content/office:font-face-decls", false)) {
    for (int32_t i = 0; i < faces->Count(); ++i) {
      const TXpgDOMNode* f = faces->GetItems(i);
      if (f->FQName != u"style:font-face") continue;
      std::u16string family = f->FAttributes.FindValue(u"svg:font-family");
      // The family may be quoted ("'Liberation Serif'").
      if (family.size() >= 2 && (family.front() == u'\'' || family.front() == u'"') &&
          family.back() == family.front())
        family = family.substr(1, family.size() - 2);
      const std::u16string name = f->FAttributes.FindValue(u"style:name");
      // emplace keeps the first declaration of a name; one lacking a name or a family is left out.
      if (!name.empty() && !family.empty()) FFontFaces.emplace(name, family);
    }
  }

  if (TXpgDOMNode* styles = root->Find(u"office:document-content/office:automatic-styles", false)) {
    for (int32_t i = 0; i < styles->Count(); ++i) {
      const TXpgDOMNode* st = styles->GetItems(i);
      if (st->FQName != u"style:style") continue;
      const std::u16string family = st->FAttributes.FindValue(u"style:family");
      if (family == u"table" || family == u"table-column" || family == u"table-cell") {
        TQELValues& tables = family == u"table" ? FTableStyles : family == u"table-column" ? FColumnStyles : FCellStyles;
        // Add must run before the loop below, because Last() has to be the style just added.
        tables.Add(std::make_unique<TQELAutoTableStyle>(), st->FAttributes);
        for (const char16_t* kind :
             {u"style:table-properties", u"style:table-column-properties", u"style:table-cell-properties"})
          if (const TXpgDOMNode* tp = st->Find(kind, false)) tables.Last()->FProps.Assign(tp->FAttributes);
        continue;
      }
      TQELValues* list = family == u"text" ? &FTextStyles : family == u"paragraph" ? &FParaStyles : nullptr;
      if (!list) continue;
      list->Add(std::make_unique<TQELAutoTextStyle>(), st->FAttributes);
      if (const TXpgDOMNode* tp = st->Find(u"style:text-properties", false))
        list->Last()->FProps.Assign(tp->FAttributes);
      // Alignment is an attribute of the paragraph properties, so this second child is merged into
      // the same style.
      if (list == &FParaStyles)
        if (const TXpgDOMNode* pp = st->Find(u"style:paragraph-properties", false))
          list->Last()->FProps.Assign(pp->FAttributes);
    }
  }

  FText = root->Find(u"office:document-content/office:body/office:text", false);
}

// The cast needs no check as long as FTextStyles and FParaStyles hold nothing but
// TQELAutoTextStyle objects, which is what ReadContent adds. The list still owns the result.
TQELAutoTextStyle* TQELODT::FindTextStyle(std::u16string_view AName) const
{
  return static_cast<TQELAutoTextStyle*>(FTextStyles.Find(AName));
}

TQELAutoTextStyle* TQELODT::FindParaStyle(std::u16string_view AName) const
{
  return static_cast<TQELAutoTextStyle*>(FParaStyles.Find(AName));
}

// Relies in the same way on the three table lists holding only TQELAutoTableStyle objects.
TQELAutoTableStyle* TQELODT::FindTableStyle(std::u16string_view AName) const
{
  return static_cast<TQELAutoTableStyle*>(FTableStyles.Find(AName));
}

TQELAutoTableStyle* TQELODT::FindColumnStyle(std::u16string_view AName) const
{
  return static_cast<TQELAutoTableStyle*>(FColumnStyles.Find(AName));
}

TQELAutoTableStyle* TQELODT::FindCellStyle(std::u16string_view AName) const
{
  return static_cast<TQELAutoTableStyle*>(FCellStyles.Find(AName));
}

std::u16string TQELODT::FontFamily(const std::u16string& AName) const
{
  // This lookup is case-sensitive, unlike the one for styles.
  const auto it = FFontFaces.find(AName);
  return it == FFontFaces.end() ? AName : it->second;
}
