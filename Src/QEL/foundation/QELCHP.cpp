/*
 * Implements character formatting in two layers: a resolved record that has a value for each of
 * its fields, and a sparse list of items laid over it. A sparse getter starts from the record's
 * value and lets a stored item replace it, while a setter stores an item and leaves the record
 * alone; Merge goes the other way and folds a set's items into a record. FTextTransform caches
 * whether capitals are in effect, so it has to be recomputed by CheckTextTransform after a change
 * to the caps items. The styled getters, the format code parser, the debug listing and the stack
 * are built on these accessors.
 */
#include "QEL/foundation/QELCHP.h"

#include <algorithm>

#include "Platform/StringList.h"
#include "Platform/Strings.h"
#include "QEL/foundation/QELRevisionData.h"
#include "QEL/foundation/QELStyles.h"
#include "QEL/foundation/QELTabsBorders.h"

// Indexed by the ordinal of TQELChpUnderline, so the order must follow the enumeration: zocuDash
// is 7 and finds "Dash". The count 18 is repeated as the bound in the PropEnumOf calls below and
// must grow with the table.
const std::array<std::u16string_view, 18> QELChpUnderlineName = {
    u"None",          u"Single",       u"Words",          u"Double",        u"Thick",
    u"Dotted",        u"DottedHeavy",  u"Dash",           u"DashedHeavy",   u"DashLong",
    u"DashLongHeavy", u"DotDash",      u"DashDotHeavy",   u"DotDotDash",    u"DashDotDotHeavy",
    u"Wave",          u"WavyHeavy",    u"WavyDouble"};

// Same order as QELChpUnderlineName. GetDebugList indexes this table directly, which is why it
// passes the stored ordinal through PropEnumOf first.
const std::array<std::u16string_view, 18> QELChpUnderlineNiceName = {
    u"None",            u"Single",        u"Words",          u"Double",         u"Thick",
    u"Dotted",          u"Dotted Heavy",  u"Dash",           u"Dashed Heavy",   u"Dash Long",
    u"Dash Long Heavy", u"Dot Dash",      u"Dash Dot Heavy", u"Dot Dot Dash",   u"Dash Dot Dot Heavy",
    u"Wave",            u"Wavy Heavy",    u"Wavy Double"};

// Indexed by TQELHighlighColor. The last entry has its top byte set, so "no highlight" stays
// distinct from black, which is 0x000000 at index 0.
const std::array<uint32_t, 17> QELHighlighColorVals = {
    0x000000, 0x0000FF, 0x00FFFF, 0x00FF00, 0xFF00FF, 0xFF0000, 0xFFFF00, 0xFFFFFF, 0x000080,
    0x008080, 0x008000, 0x800080, 0x800000, 0x808000, 0x767676, 0xC0C0C0, 0xFF000000};

namespace {

// The character style's own string item, or nullptr.
const TQELPropItem* StyleItem(const TQELCHPX* ASet, int32_t AId) {
  // Looks at the style set on ASet itself and does not follow its based-on chain. The item found
  // still belongs to the style's set.
  const TQELCharStyle* style = ASet->GetStyle();
  if (!style || !style->FCHPX) return nullptr;
  return style->FCHPX->GetAsProp(AId);
}

// AssignFmtText relies on this test before it does arithmetic on the digits, so the ranges here
// must match the ones handled there.
bool IsHexDigit(char16_t C) {
  return (C >= u'0' && C <= u'9') || (C >= u'A' && C <= u'F') || (C >= u'a' && C <= u'f');
}

}  // namespace

// ---- TQELCHP ----------------------------------------------------------------------

TQELCHP::TQELCHP() {
  // The creation event is still empty at this point, so building the record's own set notifies
  // nobody.
  FCHPX = std::make_unique<TQELCHPX>(this);
  Clear();
}

// Defined out of line because the unique_ptr member needs the complete TQELCHPX, which the header
// declares after this class.
TQELCHP::~TQELCHP() = default;

void TQELCHP::Clear() {
  FColor = 0;
  // Zero would be black; the top byte marks a value that no plain 24-bit colour can have.
  FFillColor = 0xFF000000;
  FHighlightColor = ahcNone;
  FFontName = u"Arial";
  FSize = 10.0;
  FItalic = false;
  FBold = false;
  FUnderline = zocuNone;
  FUnderlineColor = 0;
  FStrikeTrough = false;
  FHidden = false;
  FShadow = false;
  FOutline = false;
  FEmboss = false;
  FEngrave = false;
  FSmallCaps = false;
  FAllCaps = false;
  FRTL = false;
  FSubSuperscript = zocssNone;
  // The creation event goes too, so a listener must be attached after Clear, not before it, to
  // hear of new sets.
  FCreateCHPXEvent = nullptr;
  F_HasDefaultFont = false;
}

void TQELCHP::Assign(const TQELCHP* ACHP) {
  // Only values are copied below: the creation event and the owned FCHPX stay this record's own.
  if (!ACHP || ACHP == this) return;
  FUnderline = ACHP->FUnderline;
  FUnderlineColor = ACHP->FUnderlineColor;
  FColor = ACHP->FColor;
  FColorHLinkHoover = ACHP->FColorHLinkHoover;
  FColorHLinkVisited = ACHP->FColorHLinkVisited;
  FFontName = ACHP->FFontName;
  FEastAsia = ACHP->FEastAsia;
  FAscii = ACHP->FAscii;
  FhAnsi = ACHP->FhAnsi;
  FSize = ACHP->FSize;
  FItalic = ACHP->FItalic;
  FBold = ACHP->FBold;
  FStrikeTrough = ACHP->FStrikeTrough;
  FSubSuperscript = ACHP->FSubSuperscript;
  FHidden = ACHP->FHidden;
  FShadow = ACHP->FShadow;
  FOutline = ACHP->FOutline;
  FEmboss = ACHP->FEmboss;
  FEngrave = ACHP->FEngrave;
  FSmallCaps = ACHP->FSmallCaps;
  FAllCaps = ACHP->FAllCaps;
  FRTL = ACHP->FRTL;
  F_HasDefaultFont = false;
}

// Fields without a matching item keep their value, so several sets can be merged one after
// another, from the general to the specific, and the last one to name a property wins.
void TQELCHP::Merge(const TQELCHPX* AList) {
  if (!AList) return;
  for (int32_t i = 0; i < AList->Count(); ++i) {
    const TQELPropItem* item = AList->GetItems(i);
    switch (item->Id) {
      case zociBold: FBold = item->ValBool(); break;
      case zociItalic: FItalic = item->ValBool(); break;
      case zociStrikeThrough: FStrikeTrough = item->ValBool(); break;
      case zociHidden: FHidden = item->ValBool(); break;
      case zociShadow: FShadow = item->ValBool(); break;
      case zociOutline: FOutline = item->ValBool(); break;
      case zociEmboss: FEmboss = item->ValBool(); break;
      case zociEngrave: FEngrave = item->ValBool(); break;
      case zociSmallCaps: FSmallCaps = item->ValBool(); break;
      case zociAllCaps: FAllCaps = item->ValBool(); break;
      case zociRTL: FRTL = item->ValBool(); break;
      case zociColor: FColor = item->ValDWord(); break;
      case zociFillColor: FFillColor = item->ValDWord(); break;
      // An ordinal outside the enumeration becomes the "none" value, so the record's enumeration
      // fields remain usable as table indexes. The same holds for underline and sub/superscript.
      case zociHighlightColor: FHighlightColor = PropEnumOf(item->ValInt(), 17, ahcNone); break;
      case zociUnderline: FUnderline = PropEnumOf(item->ValInt(), 18, zocuNone); break;
      case zociUnderlineColor: FUnderlineColor = item->ValDWord(); break;
      case zociSubSuperscript: FSubSuperscript = PropEnumOf(item->ValInt(), 3, zocssNone); break;
      case zociColorHLinkHoover: FColorHLinkHoover = item->ValDWord(); break;
      case zociColorHLinkVisited: FColorHLinkVisited = item->ValDWord(); break;
      case zociSize: FSize = item->ValFloat(); break;
      case zociFontName: FFontName = item->ValStr(); break;
      case zociEastAsia: FEastAsia = item->ValStr(); break;
      default: break;
    }
  }
}

// The same swap serves both directions: 0x112233 goes out as 0x332211 and comes back as 0x112233.
uint32_t TQELCHP::GetTColor() const { return QELSwapRB(FColor); }
void TQELCHP::SetTColor(uint32_t AValue) { FColor = QELSwapRB(AValue); }

// ---- TQELCHPX: list kind ----------------------------------------------------------

TQELCHPX::TQELCHPX(TQELCHP* ACHP) : FCHP(ACHP) {
  // Raised inside the constructor, while the set is still empty: a receiver can attach itself
  // before the first item is stored, but finds no formatting to read yet.
  if (FCHP && FCHP->FCreateCHPXEvent) FCHP->FCreateCHPXEvent(this);
}

TQELCHPX::~TQELCHPX() = default;

// The six tests compare one and the same lookup with different kinds, so an id has a single value
// kind. A new id needs its kind in ChpxVarType before the set can treat it properly.
bool TQELCHPX::IsBoolean(int32_t AId) const { return ChpxVarType(AId) == zocitBoolean; }
bool TQELCHPX::IsString(int32_t AId) const { return ChpxVarType(AId) == zocitString; }
bool TQELCHPX::IsInteger(int32_t AId) const { return ChpxVarType(AId) == zocitInteger; }
bool TQELCHPX::IsFloat(int32_t AId) const { return ChpxVarType(AId) == zocitFloat; }
// A style is a plain object reference, in contrast to borders and revisions, which are of the
// owned kind tested below.
bool TQELCHPX::IsStyle(int32_t AId) const { return ChpxVarType(AId) == zocitObject; }
bool TQELCHPX::IsOwnedObject(int32_t AId) const { return ChpxVarType(AId) == zocitOwnedObject; }

void TQELCHPX::AfterChanged() {
  // Without a record the flag stays as it was, so code that fills such a detached set calls
  // CheckTextTransform itself, as TQELCharRun does after Assign.
  if (FCHP) CheckTextTransform();
}

// ---- TQELCHPX: accessors ----------------------------------------------------------

#define QEL_CHPX_BOOL(Name, Id, Field)                                        \
  bool TQELCHPX::Get##Name() const {                                          \
    bool v = FCHP ? FCHP->Field : false;                                      \
    GetValue(Id, v);                                                          \
    return v;                                                                 \
  }                                                                           \
  void TQELCHPX::Set##Name(bool AValue) { SetAsBoolean(Id, AValue); }

// A stored false counts as a value: with FBold true in the record and a zociBold item of false,
// GetBold answers false; once the item is removed it answers true again. Without a record the
// fallback is false.
QEL_CHPX_BOOL(Bold, zociBold, FBold)
QEL_CHPX_BOOL(Italic, zociItalic, FItalic)
QEL_CHPX_BOOL(StrikeThrough, zociStrikeThrough, FStrikeTrough)
QEL_CHPX_BOOL(Hidden, zociHidden, FHidden)
QEL_CHPX_BOOL(Shadow, zociShadow, FShadow)
QEL_CHPX_BOOL(Outline, zociOutline, FOutline)
QEL_CHPX_BOOL(Emboss, zociEmboss, FEmboss)
QEL_CHPX_BOOL(Engrave, zociEngrave, FEngrave)
QEL_CHPX_BOOL(RTL, zociRTL, FRTL)
#undef QEL_CHPX_BOOL

bool TQELCHPX::GetSmallCaps() const {
  // Written out instead of generated by the macro because the caps setters have to refresh the
  // cached flag as well.
  bool v = FCHP ? FCHP->FSmallCaps : false;
  GetValue(zociSmallCaps, v);
  return v;
}
void TQELCHPX::SetSmallCaps(bool AValue) {
  SetAsBoolean(zociSmallCaps, AValue);
  // Needed even though AfterChanged does the same, because AfterChanged skips sets that have no
  // record.
  CheckTextTransform();
}
bool TQELCHPX::GetAllCaps() const {
  bool v = FCHP ? FCHP->FAllCaps : false;
  GetValue(zociAllCaps, v);
  return v;
}
void TQELCHPX::SetAllCaps(bool AValue) {
  SetAsBoolean(zociAllCaps, AValue);
  // Both caps items are tested again, so switching all caps off leaves the flag on while small
  // caps are still in effect.
  CheckTextTransform();
}
bool TQELCHPX::GetMisspelled() const { return GetAsBoolean(zociMisspelled); }
void TQELCHPX::SetMisspelled(bool AValue) { SetAsBoolean(zociMisspelled, AValue); }

#define QEL_CHPX_COLOR(Name, Id, Field)                                       \
  uint32_t TQELCHPX::Get##Name() const {                                      \
    uint32_t v = FCHP ? FCHP->Field : 0;                                      \
    GetValue(Id, v);                                                          \
    return v;                                                                 \
  }                                                                           \
  void TQELCHPX::Set##Name(uint32_t AValue) { SetAsInteger(Id, int32_t(AValue)); }

// The item stores a signed integer; the cast keeps the 32 bits, so 0xFF000000 is held as a
// negative number and reads back unchanged.
QEL_CHPX_COLOR(Color, zociColor, FColor)
QEL_CHPX_COLOR(FillColor, zociFillColor, FFillColor)
QEL_CHPX_COLOR(UnderlineColor, zociUnderlineColor, FUnderlineColor)
QEL_CHPX_COLOR(ColorHLinkHoover, zociColorHLinkHoover, FColorHLinkHoover)
QEL_CHPX_COLOR(ColorHLinkVisited, zociColorHLinkVisited, FColorHLinkVisited)
#undef QEL_CHPX_COLOR

TQELHighlighColor TQELCHPX::GetHighlightColor() const {
  int32_t v = 0;
  // The range check applies to the stored item and does not lead to the record: a stored 40 reads
  // as ahcNone even if the record has a highlight.
  if (GetValue(zociHighlightColor, v)) return PropEnumOf(v, 17, ahcNone);
  return FCHP ? FCHP->FHighlightColor : ahcNone;
}
void TQELCHPX::SetHighlightColor(TQELHighlighColor AValue) {
  SetAsInteger(zociHighlightColor, int32_t(AValue));
}

TQELChpUnderline TQELCHPX::GetUnderline() const {
  int32_t v = 0;
  // As with the highlight, a stored but invalid ordinal gives the "none" value and hides the
  // record's underline.
  if (GetValue(zociUnderline, v)) return PropEnumOf(v, 18, zocuNone);
  return FCHP ? FCHP->FUnderline : zocuNone;
}
void TQELCHPX::SetUnderline(TQELChpUnderline AValue) { SetAsInteger(zociUnderline, int32_t(AValue)); }

TQELChpSubSuperscript TQELCHPX::GetSubSuperscript() const {
  int32_t v = 0;
  if (GetValue(zociSubSuperscript, v)) return PropEnumOf(v, 3, zocssNone);
  return FCHP ? FCHP->FSubSuperscript : zocssNone;
}
void TQELCHPX::SetSubSuperscript(TQELChpSubSuperscript AValue) {
  SetAsInteger(zociSubSuperscript, int32_t(AValue));
}

double TQELCHPX::GetSize() const {
  // A set without a record and without a size item answers 0.0, so callers of detached sets must
  // be ready for a zero size.
  double v = FCHP ? FCHP->FSize : 0.0;
  GetValue(zociSize, v);
  return v;
}
void TQELCHPX::SetSize(double AValue) { SetAsFloat(zociSize, AValue); }

TQELCharStyle* TQELCHPX::GetStyle() const {
  return dynamic_cast<TQELCharStyle*>(GetAsObject(zociStyle));
}
void TQELCHPX::SetStyle(TQELCharStyle* AValue) {
  // A null style removes the item rather than storing a null reference, so the item's presence
  // means that a style was given.
  if (!AValue) {
    Remove(zociStyle);
    return;
  }
  SetAsObject(zociStyle, AValue);
  AValue->Use();
}

TQELDocPropBorder* TQELCHPX::GetBorder() const {
  return dynamic_cast<TQELDocPropBorder*>(GetAsOwnedObject(zociBorder));
}
TQELDocPropBorder* TQELCHPX::AddBorder() {
  // An existing border is returned with its values untouched; the defaults below apply to a new
  // one.
  if (TQELDocPropBorder* b = GetBorder()) return b;
  auto border = std::make_unique<TQELDocPropBorder>();
  border->SetVals(0, 0, stbSingle, 0);
  // The plain pointer is taken before the move, after which the unique_ptr is empty. The set owns
  // the border, so the pointer is good for as long as the item stays.
  TQELDocPropBorder* r = border.get();
  SetAsOwnedObject(zociBorder, std::move(border));
  return r;
}

TQELRevisionData* TQELCHPX::GetRevision() const {
  return dynamic_cast<TQELRevisionData*>(GetAsOwnedObject(zociRevision));
}
void TQELCHPX::AddRevision(std::unique_ptr<TQELRevisionData> ARevision) {
  SetAsOwnedObject(zociRevision, std::move(ARevision));
}
void TQELCHPX::RemoveRevision() { Remove(zociRevision); }

std::u16string TQELCHPX::GetFontName() const {
  if (const TQELPropItem* p = GetAsProp(zociFontName)) return p->ValStr();
  // StyleItem sees the style's own item alone: a name the style takes from its based-on style is
  // not found here, and the record's name is used.
  if (const TQELPropItem* p = StyleItem(this, zociFontName)) return p->ValStr();
  return FCHP ? FCHP->FFontName : std::u16string();
}
void TQELCHPX::SetFontName(std::u16string_view AValue) { SetAsString(zociFontName, AValue); }

std::u16string TQELCHPX::GetEastAsia() const {
  if (const TQELPropItem* p = GetAsProp(zociEastAsia)) return p->ValStr();
  // Same order as GetFontName, up to the last step.
  if (const TQELPropItem* p = StyleItem(this, zociEastAsia)) return p->ValStr();
  return FCHP ? FCHP->FFontName : std::u16string();
}
void TQELCHPX::SetEastAsia(std::u16string_view AValue) { SetAsString(zociEastAsia, AValue); }

std::u16string TQELCHPX::GetAscii() const {
  // No style is consulted for this name or the high-ANSI one, unlike the two getters above.
  if (const TQELPropItem* p = GetAsProp(zociAscii)) return p->ValStr();
  return FCHP ? FCHP->FAscii : std::u16string();
}
void TQELCHPX::SetAscii(std::u16string_view AValue) { SetAsString(zociAscii, AValue); }

std::u16string TQELCHPX::GethAnsi() const {
  if (const TQELPropItem* p = GetAsProp(zocihAnsi)) return p->ValStr();
  return FCHP ? FCHP->FhAnsi : std::u16string();
}
void TQELCHPX::SethAnsi(std::u16string_view AValue) { SetAsString(zocihAnsi, AValue); }

TQELChpId TQELCHPX::GetItemType(int32_t AIndex) const {
  return static_cast<TQELChpId>(GetItems(AIndex)->Id);
}

// Goes through the getters, so an id without an item still answers the record's value; use
// Assigned to learn whether the set itself holds it.
bool TQELCHPX::GetChpxAsBoolean(int32_t AId) const {
  switch (AId) {
    case zociBold: return GetBold();
    case zociItalic: return GetItalic();
    case zociStrikeThrough: return GetStrikeThrough();
    case zociHidden: return GetHidden();
    case zociShadow: return GetShadow();
    case zociOutline: return GetOutline();
    case zociEmboss: return GetEmboss();
    case zociEngrave: return GetEngrave();
    case zociSmallCaps: return GetSmallCaps();
    case zociAllCaps: return GetAllCaps();
    case zociMisspelled: return GetMisspelled();
    case zociRTL: return GetRTL();
    default: return false;
  }
}

// Uses the setters rather than SetAsBoolean so that the two caps ids also refresh FTextTransform.
void TQELCHPX::SetChpxAsBoolean(int32_t AId, bool AValue) {
  switch (AId) {
    case zociBold: SetBold(AValue); break;
    case zociItalic: SetItalic(AValue); break;
    case zociStrikeThrough: SetStrikeThrough(AValue); break;
    case zociHidden: SetHidden(AValue); break;
    case zociShadow: SetShadow(AValue); break;
    case zociOutline: SetOutline(AValue); break;
    case zociEmboss: SetEmboss(AValue); break;
    case zociEngrave: SetEngrave(AValue); break;
    case zociSmallCaps: SetSmallCaps(AValue); break;
    case zociAllCaps: SetAllCaps(AValue); break;
    case zociMisspelled: SetMisspelled(AValue); break;
    case zociRTL: SetRTL(AValue); break;
    default: break;
  }
}

// Colours come back as signed numbers: 0xFF000000 is -16777216. Cast to uint32_t before comparing.
int32_t TQELCHPX::GetChpxAsInteger(int32_t AId) const {
  switch (AId) {
    case zociColor: return int32_t(GetColor());
    case zociFillColor: return int32_t(GetFillColor());
    case zociHighlightColor: return int32_t(GetHighlightColor());
    case zociUnderline: return int32_t(GetUnderline());
    case zociUnderlineColor: return int32_t(GetUnderlineColor());
    case zociSubSuperscript: return int32_t(GetSubSuperscript());
    case zociColorHLinkHoover: return int32_t(GetColorHLinkHoover());
    case zociColorHLinkVisited: return int32_t(GetColorHLinkVisited());
    // The same 0 is also black and the "none" ordinals, so it does not tell a caller that the id
    // was unknown.
    default: return 0;
  }
}

double TQELCHPX::GetChpxAsFloat(int32_t AId) const { return AId == zociSize ? GetSize() : 0.0; }

std::u16string TQELCHPX::GetChpxAsString(int32_t AId) const {
  return AId == zociFontName ? GetFontName() : std::u16string();
}

void TQELCHPX::ColorRGB(uint8_t R, uint8_t G, uint8_t B) { SetColor(QELMakeRGB(R, G, B)); }
uint32_t TQELCHPX::GetTColor() const { return QELSwapRB(GetColor()); }
void TQELCHPX::SetTColor(uint32_t AValue) { SetColor(QELSwapRB(AValue)); }
uint32_t TQELCHPX::GetFillTColor() const { return QELSwapRB(GetFillColor()); }
void TQELCHPX::SetFillTColor(uint32_t AValue) { SetFillColor(QELSwapRB(AValue)); }

// ---- Styled getters ---------------------------------------------------------------

namespace {

// Walks the character style chain of ASet while AGet answers AZero; answers
// the first other value, else the last one taken.
template <typename T, typename F>
T StyledValue(const TQELCHPX* ASet, T AZero, F AGet) {
  // AGet already falls back to the record, so a non-zero record value ends the search here before
  // a style is asked. AZero means "nothing found"; an item that stores zero is passed over like a
  // missing one.
  T v = AGet(ASet);
  if (v != AZero) return v;
  const TQELStyle* s = ASet->GetStyle();
  // The limit on steps ends the walk even if the based-on references form a circle.
  int32_t steps = s ? s->ChainLimit() : 0;
  for (; s && steps > 0; s = s->FBasedOn, --steps) {
    const auto* cs = dynamic_cast<const TQELCharStyle*>(s);
    // A style of another kind, or one without a set, is stepped over and the walk goes on with its
    // parent.
    if (!cs || !cs->FCHPX) continue;
    v = AGet(cs->FCHPX.get());
    if (v != AZero) break;
  }
  return v;
}

}  // namespace

uint32_t TQELCHPX::GetStyledColor() const {
  return StyledValue<uint32_t>(this, 0u, [](const TQELCHPX* c) { return c->GetColor(); });
}
TQELChpUnderline TQELCHPX::GetStyledUnderline() const {
  return StyledValue<TQELChpUnderline>(this, zocuNone, [](const TQELCHPX* c) { return c->GetUnderline(); });
}
uint32_t TQELCHPX::GetStyledUnderlineColor() const {
  return StyledValue<uint32_t>(this, 0u, [](const TQELCHPX* c) { return c->GetUnderlineColor(); });
}

bool TQELCHPX::CheckTextTransform() {
  // The getters include the record's caps. A later change to the record is not noticed until this
  // is called again.
  FTextTransform = GetSmallCaps() || GetAllCaps();
  return FTextTransform;
}

// ---- Format codes -----------------------------------------------------------------

std::u16string TQELCHPX::AssignFmtText(std::u16string_view AText) {
  const size_t n = AText.size();
  size_t i = 0;  // 0-based position of the current character
  // Codes count only at the front; the first character that is no backslash ends the parsing.
  // "\B\s12Hi" sets bold, then size 12, and answers "Hi".
  while (i < n && AText[i] == u'\\') {
    // A lone backslash at the end reads as code 0 and takes the default branch, which moves past
    // the end.
    const char16_t code = i + 1 < n ? AText[i + 1] : u'\0';
    switch (code) {
      case u'B': SetBold(true); i += 2; break;
      case u'b': SetBold(false); i += 2; break;
      case u'I': SetItalic(true); i += 2; break;
      case u'i': SetItalic(false); i += 2; break;
      case u'U': SetUnderline(zocuSingle); i += 2; break;
      case u'u': SetUnderline(zocuNone); i += 2; break;
      case u'C': {
        // Near the end of the text fewer than six digits may be left, and these are taken as they
        // are: "\CFF" gives 0x0000FF.
        const std::u16string_view hex = AText.substr(i + 2, 6);
        uint32_t color = 0;
        bool ok = !hex.empty();
        for (char16_t c : hex) ok = ok && IsHexDigit(c);
        if (ok) {
          // Setting bit 0x20 turns A-F into a-f, so one formula covers both cases: 'F' becomes 'f'
          // - 'a' + 10 = 15.
          for (char16_t c : hex)
            color = color * 16 + uint32_t(c <= u'9' ? c - u'0' : (c | 0x20) - u'a' + 10);
        }
        // When a character is no hex digit the colour is set to 0, and the code's eight places are
        // skipped all the same.
        SetColor(color);
        i += 8;
        break;
      }
      case u's': {
        // Takes exactly two characters; text that is no number gives 10. The clamp keeps the size
        // between 1 and 99, so "00" becomes 1.
        const int32_t size = StrToIntDef(AText.substr(std::min(n, i + 2), 2), 10);
        SetSize(double(std::clamp(size, 1, 99)));
        i += 4;
        break;
      }
      case u'F': {
        // \F, an opening quote, the name, a closing double quote.
        const size_t start = i + 3;
        // The opening quote is skipped without a look at it. In \F"Arial"Hi the name starts at 3,
        // the closing quote is at 8 and parsing goes on at 9.
        const size_t close = start <= n ? AText.find(u'"', start) : std::u16string_view::npos;
        // Without a closing quote the rest of the text is dropped, while the codes applied so far
        // stay in force.
        if (close == std::u16string_view::npos) return std::u16string();
        SetFontName(AText.substr(start, close - start));
        i = close + 1;
        break;
      }
      default:
        // An unknown letter vanishes with its backslash; so does a doubled backslash, which is not
        // a way to write one.
        i += 2;
        break;
    }
  }
  // The fixed-width codes may have moved i beyond the end, where substr would throw.
  return i < n ? std::u16string(AText.substr(i)) : std::u16string();
}

// ---- Debug listing ----------------------------------------------------------------

void TQELCHPX::GetDebugList(TStringList* AList, const std::u16string& AIndent) const {
  if (!AList) return;
  // Indexed by item id, which relies on the flags from bold to all caps having ids 1 to 10 in this
  // order; entry 0 is filler.
  static constexpr std::u16string_view kFlagLabels[] = {
      u"", u"Bold: ", u"Italic: ", u"StrikeTrough: ", u"Hidden: ", u"Shadow: ",
      u"Outline: ", u"Emboss: ", u"Engrave: ", u"SmallCaps: ", u"AllCaps: "};
  // Reads the items directly, so the list shows what the set stores and no values from the record.
  for (const TQELPropItem& item : FItems) {
    std::u16string line;
    switch (item.Id) {
      case zociBold: case zociItalic: case zociStrikeThrough: case zociHidden: case zociShadow:
      case zociOutline: case zociEmboss: case zociEngrave: case zociSmallCaps: case zociAllCaps:
        line = std::u16string(kFlagLabels[item.Id]) + PropBoolText(item.ValBool());
        break;
      case zociColor: line = Format(u"Color: %.8X", {item.ValDWord()}); break;
      case zociFillColor: line = Format(u"Fill Color: %.8X", {item.ValDWord()}); break;
      case zociHighlightColor: line = Format(u"Highlight color: %.8X", {item.ValDWord()}); break;
      case zociUnderlineColor: line = Format(u"Underline color: %.8X", {item.ValDWord()}); break;
      case zociUnderline: {
        const TQELChpUnderline u = PropEnumOf(item.ValInt(), 18, zocuNone);
        line = u"Underline: " + std::u16string(QELChpUnderlineNiceName[u]);
        break;
      }
      case zociColorHLinkHoover:
        line = u"Hyperlink hoover color: " + IntToStr(item.ValDWord());
        break;
      case zociColorHLinkVisited:
        line = u"Hyperlink visited color: " + IntToStr(item.ValDWord());
        break;
      case zociSize: line = u"Size: " + FloatToStr(item.ValFloat()); break;
      case zociStyle: {
        // Cast to the base style class, so a style that GetStyle would reject is still listed by
        // name.
        const auto* style = dynamic_cast<const TQELStyle*>(item.ValObj());
        line = u"Style: " + (style ? style->FName : std::u16string());
        break;
      }
      case zociFontName: line = u"FontName: " + item.ValStr(); break;
      case zociEastAsia: line = u"EastAsia: " + item.ValStr(); break;
      case zociBorder:
        if (const auto* b = dynamic_cast<const TQELDocPropBorder*>(item.ValOwnedObj()))
          b->GetDebugList(u"Border", AList, std::u16string());
        // The border has added its own lines; going on to the common Add would put an empty one
        // after them.
        continue;
      default:
        continue;
    }
    AList->Add(AIndent + line);
  }
}

// ---- TQELCHPXStack ----------------------------------------------------------------

void TQELCHPXStack::Push(const TQELCHPX* ACHPX) {
  if (!ACHPX) return;
  // The copy is a new set over the same record, so pushing raises that record's creation event.
  auto copy = std::make_unique<TQELCHPX>(ACHPX->FCHP);
  copy->Assign(ACHPX, nullptr);
  FItems.push_back(std::move(copy));
}

void TQELCHPXStack::Pop(TQELCHPX* ACHPX) {
  if (FItems.empty()) return;
  // Taken out of the vector before pop_back so that the copy is still alive for Assign below.
  std::unique_ptr<TQELCHPX> top = std::move(FItems.back());
  FItems.pop_back();
  // With a null ACHPX the top is just discarded.
  if (ACHPX) ACHPX->Assign(top.get(), nullptr);
}

// The stack keeps ownership: the pointer is valid until that entry is popped. Later pushes do not
// move the set, since the vector holds pointers.
TQELCHPX* TQELCHPXStack::Peek() const { return FItems.empty() ? nullptr : FItems.back().get(); }
