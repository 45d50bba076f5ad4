/*
 * Gives one drawing colour a uniform interface over a TEG_ColorChoice, which can hold it as RGB,
 * HSL, preset, scheme or system colour. The accessors first ask XMLColorType which element is
 * present, and it puts in an accent 1 scheme colour when there is none, so even a getter can
 * change the document model. Transparency is kept apart from the colour, as an alpha entry in the
 * present element's transform list. Scheme colours are resolved through a fixed default table, not
 * through a workbook's own theme.
 */
#include "QEL/docx/QELMSODrawing.h"

#include <algorithm>
#include <cmath>

#include "QEL/foundation/QELUtils.h"

using xpgQELDrawingCommon::TEG_ColorChoice;
using xpgQELDrawingCommon::TEG_ColorTransform;
using xpgQELDrawingCommon::TST_PresetColorVal;
using xpgQELDrawingCommon::TST_SchemeColorVal;
using xpgQELDrawingCommon::TST_SystemColorVal;

namespace QELMSODrawing {

namespace {

// Exchanges the lowest and third bytes and drops the top one: 0x7D491F becomes 0x1F497D. Applying
// it twice restores a 24-bit value.
uint32_t SwapRB(uint32_t C) { return ((C & 0xFF) << 16) | (C & 0xFF00) | ((C >> 16) & 0xFF); }

// Alpha 100000 is opaque; the transparency is its complement.
constexpr double AlphaScale = 100000.0;

}  // namespace

// Entries have red in the lowest byte, the reverse of what the colour getters return, so they must
// pass through SwapRB. TXc12ClrSchemeColor values index the table directly, so its order has to
// match that enumeration.
const std::array<uint32_t, 13> Xc12DefColorScheme = {
    0xFFFFFF, 0x000000, 0xE1ECEE, 0x7D491F, 0xBD814F, 0x4D50C0, 0x59BB9B,
    0xA26480, 0xC6AC4B, 0x4696F7, 0xFF0000, 0x800080, 0x7F7F7F,
};

uint32_t XLSDrwSchemeRGB(TXc12ClrSchemeColor AColor)
{
  // An index outside the table takes entry 0, white, instead of reading past the end.
  return SwapRB(Xc12DefColorScheme[size_t(AColor) < Xc12DefColorScheme.size() ? size_t(AColor) : 0]);
}

uint32_t XLSDrwSchemeValRGB(TST_SchemeColorVal AVal)
{
  using namespace xpgQELDrawingCommon;
  switch (AVal) {
    case stscvAccent1: return XLSDrwSchemeRGB(cscAccent1);
    case stscvAccent2: return XLSDrwSchemeRGB(cscAccent2);
    case stscvAccent3: return XLSDrwSchemeRGB(cscAccent3);
    case stscvAccent4: return XLSDrwSchemeRGB(cscAccent4);
    case stscvAccent5: return XLSDrwSchemeRGB(cscAccent5);
    case stscvAccent6: return XLSDrwSchemeRGB(cscAccent6);
    case stscvHlink: return XLSDrwSchemeRGB(cscHLink);
    case stscvFolHlink: return XLSDrwSchemeRGB(cscFolHLink);
    case stscvDk1: return XLSDrwSchemeRGB(cscDk1);
    case stscvLt1: return XLSDrwSchemeRGB(cscLt1);
    case stscvDk2: return XLSDrwSchemeRGB(cscDk2);
    case stscvLt2: return XLSDrwSchemeRGB(cscLt2);
    default: return 0xFFFFFF;  // bg1, tx1, bg2, tx2, phClr and unset
  }
}

// ---------------------------------------------------------------------------

TXLSDrwColor::TXLSDrwColor(TEG_ColorChoice* AColorChoice) : FColorChoice(AColorChoice)
{
  if (!FColorChoice) throw EXLSDrwError(u"Color choice is missing");
  EnsureElement();
}

// Const only for the wrapper: the choice it points to may gain an element. Since XMLColorType
// calls this each time, a choice emptied after construction is filled again.
void TXLSDrwColor::EnsureElement() const
{
  TEG_ColorChoice* c = FColorChoice;
  if (!c->GetA_ScrgbClr() && !c->GetA_SrgbClr() && !c->GetA_HslClr() && !c->GetA_PrstClr() &&
      !c->GetA_SchemeClr() && !c->GetA_SysClr())
    c->Create_SchemeClr()->SetVal(xpgQELDrawingCommon::stscvAccent1);
}

// If several elements were present, the first in this order would win. The system colour needs no
// test, because EnsureElement guarantees that one of the six exists.
TXLSDrwXMLColorType TXLSDrwColor::XMLColorType() const
{
  EnsureElement();
  const TEG_ColorChoice* c = FColorChoice;
  if (c->GetA_ScrgbClr()) return xdxctCRGB;
  if (c->GetA_SrgbClr()) return xdxctRGB;
  if (c->GetA_HslClr()) return xdxctHSL;
  if (c->GetA_PrstClr()) return xdxctPreset;
  if (c->GetA_SchemeClr()) return xdxctScheme;
  return xdxctSystem;
}

TXLSDrwColorType TXLSDrwColor::GetColorType() const
{
  switch (XMLColorType()) {
    case xdxctRGB:
    case xdxctCRGB: return xdctRGB;
    case xdxctHSL: return xdctHSL;
    case xdxctSystem: return xdctSystem;
    case xdxctScheme: return xdctScheme;
    case xdxctPreset: return xdctPreset;
  }
  return xdctRGB;
}

TEG_ColorTransform* TXLSDrwColor::ColorTransform() const
{
  const TEG_ColorChoice* c = FColorChoice;
  switch (XMLColorType()) {
    case xdxctCRGB: return c->GetA_ScrgbClr()->GetA_EG_ColorTransform();
    case xdxctRGB: return c->GetA_SrgbClr()->GetA_EG_ColorTransform();
    case xdxctHSL: return c->GetA_HslClr()->GetA_EG_ColorTransform();
    case xdxctPreset: return c->GetA_PrstClr()->GetA_EG_ColorTransform();
    case xdxctScheme: return c->GetA_SchemeClr()->GetA_EG_ColorTransform();
    case xdxctSystem: return c->GetA_SysClr()->GetA_EG_ColorTransform();
  }
  return nullptr;
}

// The result runs from 0 (opaque) to 1. An alpha of 75000 gives 0.25, a NaN alpha counts as
// opaque, and one of 120000 would give -0.2 and is clamped to 0.
double TXLSDrwColor::GetTransparency() const
{
  const TEG_ColorTransform* t = ColorTransform();
  const double alpha = t ? t->GetAsDouble(u"alpha") : NAN;
  if (std::isnan(alpha)) return 0;
  return std::clamp(1.0 - alpha / AlphaScale, 0.0, 1.0);
}

void TXLSDrwColor::SetTransparency(double AValue)
{
  TEG_ColorTransform* t = ColorTransform();
  if (!t) return;
  // NaN has to be caught first, since std::clamp would pass it through unchanged.
  if (std::isnan(AValue)) AValue = 0;
  AValue = std::clamp(AValue, 0.0, 1.0);
  if (AValue == 0) {
    // Opaque is expressed by having no alpha entry at all, so existing ones are removed and the
    // other transforms are kept.
    std::erase_if(t->FItems, [](const auto& AItem) { return AItem.first == u"alpha"; });
    return;
  }
  t->SetAsDouble(u"alpha", (1.0 - AValue) * AlphaScale);
}

// Returns 0xRRGGBB for whichever kind is present; transparency is not included.
uint32_t TXLSDrwColor::GetAsRGB() const
{
  const TEG_ColorChoice* c = FColorChoice;
  switch (XMLColorType()) {
    case xdxctCRGB: return uint32_t(c->GetA_ScrgbClr()->GetRGB()) & 0xFFFFFF;
    case xdxctRGB: {
      const int32_t v = c->GetA_SrgbClr()->GetVal();
      // The not-set marker is tested before masking, as its low 24 bits would otherwise pass for a
      // real colour.
      return v == xpgQELCommon::XPGHexNotSet ? 0 : uint32_t(v) & 0xFFFFFF;
    }
    case xdxctHSL: return HSLToRGB(uint32_t(c->GetA_HslClr()->GetHSL())) & 0xFFFFFF;
    case xdxctScheme: return XLSDrwSchemeValRGB(c->GetA_SchemeClr()->GetVal());
    case xdxctPreset: return 0xFFFFFF;
    case xdxctSystem: return 0;
  }
  return 0;
}

// Carries no transparency over to the new element; SetAsARGB does.
void TXLSDrwColor::SetAsRGB(uint32_t AValue) { FColorChoice->Create_SrgbClr()->SetVal(int32_t(AValue & 0xFFFFFF)); }

// The top byte is transparency, not opacity: opaque 0x4F81BD stays 0x004F81BD, and a transparency
// of 0.25 gives 63.75, rounded to 64, so 0x404F81BD.
uint32_t TXLSDrwColor::GetAsARGB() const
{
  const uint32_t t = uint32_t(std::nearbyint(GetTransparency() * 255));
  return (t << 24) | GetAsRGB();
}

// Takes the layout of GetAsARGB, with 0 in the top byte for opaque. An existing RGB element is
// updated in place, which keeps its other transforms.
void TXLSDrwColor::SetAsARGB(uint32_t AValue)
{
  SetTransparency(double((AValue >> 24) & 0xFF) / 255.0);
  const uint32_t rgb = AValue & 0xFFFFFF;
  if (TEG_ColorChoice* c = FColorChoice; c->GetA_ScrgbClr()) c->GetA_ScrgbClr()->SetRGB(int32_t(rgb));
  else if (c->GetA_SrgbClr()) c->GetA_SrgbClr()->SetVal(int32_t(rgb));
  else {
    // Another kind of colour becomes sRGB; its transparency goes with it.
    const double t = GetTransparency();
    // The transparency was read before this call because afterwards it would be looked up on the
    // new element.
    c->Create_SrgbClr()->SetVal(int32_t(rgb));
    SetTransparency(t);
  }
}

// The typed getters throw on another kind of colour instead of converting it, so callers check
// GetColorType first or use GetAsRGB.
uint32_t TXLSDrwColor::GetAsHSL() const
{
  if (XMLColorType() != xdxctHSL) throw EXLSDrwError(u"Color is not HSL");
  return uint32_t(FColorChoice->GetA_HslClr()->GetHSL());
}

void TXLSDrwColor::SetAsHSL(uint32_t AValue) { FColorChoice->Create_HslClr()->SetHSL(int32_t(AValue & 0xFFFFFF)); }

TST_SystemColorVal TXLSDrwColor::GetAsSystem() const
{
  if (XMLColorType() != xdxctSystem) throw EXLSDrwError(u"Color is not System");
  return FColorChoice->GetA_SysClr()->GetVal();
}

void TXLSDrwColor::SetAsSystem(TST_SystemColorVal AValue) { FColorChoice->Create_SysClr()->SetVal(AValue); }

TST_SchemeColorVal TXLSDrwColor::GetAsScheme() const
{
  if (XMLColorType() != xdxctScheme) throw EXLSDrwError(u"Color is not Scheme");
  return FColorChoice->GetA_SchemeClr()->GetVal();
}

void TXLSDrwColor::SetAsScheme(TST_SchemeColorVal AValue) { FColorChoice->Create_SchemeClr()->SetVal(AValue); }

TST_PresetColorVal TXLSDrwColor::GetAsPreset() const
{
  if (XMLColorType() != xdxctPreset) throw EXLSDrwError(u"Color is not Preset");
  return FColorChoice->GetA_PrstClr()->GetVal();
}

void TXLSDrwColor::SetAsPreset(TST_PresetColorVal AValue) { FColorChoice->Create_PrstClr()->SetVal(AValue); }

}  // namespace QELMSODrawing
