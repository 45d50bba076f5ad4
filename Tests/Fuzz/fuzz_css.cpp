// Fuzz target of the CSS parser (TZoCSSParser, ZoCSSParseInline;
// QEL/formats/QELCSSParse.h).
//
// Contract: CSS problems never raise. Whatever the bytes, parsing a style
// sheet or a style attribute throws nothing at all, does not crash, hang,
// leak or trip a sanitizer, and leaves a style model that keeps its
// promises:
//   - every selector name is lower case, and every rule linked under a name
//     carries that name;
//   - every value belongs to a known property; a value made by a shorthand
//     belongs to one of that shorthand's components (or is its marker);
//   - each value's storage matches its class (keywords and colours as
//     integers, lengths with a unit, numbers finite);
//   - the typed getters answer for every property;
//   - comment removal equals the stated step-by-step removal.
// The bytes are read twice: in the ANSI code page as style sheet files are
// (LoadFromStream) and as UTF-8 (HTML documents that announce it); each
// text is also parsed as a style attribute.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>
#include <string>

#include "FuzzCheck.h"
#include "Platform/StringList.h"
#include "Platform/Streams.h"
#include "Platform/Strings.h"
#include "QEL/formats/QELCSSParse.h"

namespace {

using qelfuzz::Fail;
using qelfuzz::Printable;

std::u16string NaiveStrip(std::u16string S)
{
  for (;;) {
    const size_t open = S.find(u"/*");
    const size_t close = S.find(u"*/");
    if (open == std::u16string::npos || close == std::u16string::npos || close < open) return S;
    S.erase(open, close + 2 - open);
  }
}

void CheckValue(const TZoCSSPropValue& V)
{
  const TZoCSSPropNames& names = G_CSSPropNames();
  if (V.PropId >= ZoCSSPropCount || V.PropId == zocpUNDEFINED) Fail("value of no property");
  if (V.MultiId != zocpNONE) {
    if (V.MultiId >= ZoCSSPropCount) Fail("value of no shorthand");
    const TZoCSSPropType t = names.ValType(V.MultiId);
    if (t == zocptMULTI && V.PropId != V.MultiId) {
      bool component = false;
      for (int32_t i = 0; i < names.ValCount(V.MultiId); ++i) component |= names.MultiValType(V.MultiId, i) == V.PropId;
      if (!component) Fail("shorthand value under a property that is not its component");
    } else if (t != zocptMULTI && t != zocptCOMPLEX) {
      Fail("shorthand value from a property that is no shorthand");
    }
  } else if (names.ValType(V.PropId) == zocptUNUSED) {
    Fail("value stored for a property without a row");
  }
  const TZoCSSValue u = V.ValUnit;
  if (u < zocvVARSTART) {
    if (V.ValType != acvtInteger) Fail("keyword or colour not stored as an integer");
    if (u != zocvCOLOR && V.ValInt != 0) Fail("keyword with a number");
  } else if (u == zocvLENGTH) {
    if (V.ValType != acvtFloat || V.SubUnit < TZoCSSUnit::zocuIN || V.SubUnit > TZoCSSUnit::zocuPX)
      Fail("length without its unit");
  } else if (u == zocvPERCENT) {
    if (V.ValType != acvtFloat) Fail("percent not a number");
  } else if (u != zocvDEFAULTVAL) {
    Fail("value of a class the model does not store");
  }
  if (V.ValType == acvtFloat && !std::isfinite(V.ValFloat)) Fail("number not finite");
}

void CheckProps(const TZoCSSProperties& P)
{
  for (int32_t i = 0; i < P.Count(); ++i) CheckValue(*P.GetItems(i));
  for (int32_t id = 0; id < ZoCSSPropCount; ++id) {
    const TZoCSSPropSize s = P.GetSize(TZoCSSProp(id));
    if (!std::isfinite(s.Value)) Fail("size not finite");
    (void)P.GetValue(TZoCSSProp(id));
  }
  (void)P.GetZIndex();
  if (!std::isfinite(P.GetMsoRotation() + P.GetMsoLeftPercent() + P.GetMsoTopPercent() + P.GetMsoWidthPercent() +
                     P.GetMsoHeightPercent()))
    Fail("VML number not finite");
}

bool IsLowerCase(const std::u16string& S)
{
  for (char16_t c : S)
    if (c >= u'A' && c <= u'Z') return false;
  return true;
}

void CheckSheet(const TZoCSS& ACss)
{
  for (int32_t i = 0; i < ACss.FSelectors.Count(); ++i) {
    const TZoCSSSelector* head = ACss.FSelectors.GetItem(i);
    if (!IsLowerCase(head->FName)) Fail("selector name not lower case", Printable(head->FName));
    if (ACss.GetSelector(head->FName) != head) Fail("selector not found under its name", Printable(head->FName));
    for (const TZoCSSSelector* s = head; s; s = s->FLinked.get()) {
      if (s->FName != head->FName) Fail("linked rule under another name", Printable(s->FName));
      if (!s->FProps) Fail("selector without a list");
      CheckProps(*s->FProps);
      for (const TZoCSSCombinator* c = s->FCombinator.get(); c; c = c->FParent.get())
        if (c->FTag < 0 || c->FTag >= QELHTagCount) Fail("combinator tag outside the tag table");
    }
  }
  TStringList lines;
  int32_t indent = 0;
  ACss.DEBUG_Dump(indent, lines);
  if (indent != 0 || lines.Count() < 1) Fail("listing unbalanced");
}

void RunText(const std::u16string& AText)
{
  TZoCSS css;
  TStringList errors;
  TZoCSSParser parser(&css);
  parser.FErrorList = &errors;
  parser.Parse(AText);
  if (parser.FCurrSel) Fail("parser left a current selector after a sheet");
  if (parser.FError != (errors.Count() > 0) && errors.Count() > 0) Fail("errors listed but not flagged");
  CheckSheet(css);

  const std::unique_ptr<TZoCSSSelector> inl = ZoCSSParseInline(AText);
  if (!inl || inl->FName != u"inline" || !inl->FOwnsProps) Fail("inline selector missing");
  CheckProps(*inl->FProps);

  if (AText.size() <= 2048 && ZoCSSStripComments(AText) != NaiveStrip(AText))
    Fail("comment removal differs from the stated steps", Printable(AText));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
  const std::string bytes(reinterpret_cast<const char*>(Data), Size);
  try {
    {
      TZoCSS css;
      TZoCSSParser parser(&css);
      TReadOnlyMemoryStream stream(bytes.data(), int64_t(bytes.size()));
      parser.LoadFromStream(stream);
      CheckSheet(css);
    }
    RunText(U16(bytes));
  } catch (const std::exception& e) {
    Fail("the CSS parser raised", e.what());
  }
  return 0;
}
