/*
 * Resolves paragraph formatting from layers: a sparse set of items that answers first, the
 * paragraph style it refers to with that style's based-on chain, its list level, and a complete
 * record with a value for every field. Plain getters go from the item straight to the record,
 * except line spacing, which also follows style references, while the styled getters search the
 * style chain. Setters write items into the set only and leave the record alone; Merge goes the
 * other way and lays a set's items over a record. Styles, list levels and the record are referred
 * to, while borders, shading, tab stops and revisions are held as owned items. The stack saves and
 * restores whole sets by copying them.
 */
#include "QEL/foundation/QELPAP.h"

#include "Platform/StringList.h"
#include "Platform/Strings.h"
#include "QEL/foundation/QELRevisionData.h"
#include "QEL/foundation/QELStyles.h"
#include "QEL/foundation/QELTabsBorders.h"

// Indexed by the TQELPapTextAlign value, so the order here must stay that of the enum.
const std::array<std::u16string_view, 4> QELPapTextAlignName = {u"Left", u"Center", u"Right",
                                                                 u"Justify"};

namespace {

// Paragraph sets may refer to styles whose sets refer to styles again; a
// walk longer than this can only be a cycle.
constexpr int32_t kMaxStyleHops = 64;

// The paragraph set of a style, or nil.
const TQELPAPX* StylePAPX(const TQELStyle* AStyle) {
  // The cast gives nil for a nil style as well as for one that is not a paragraph style, so
  // callers need no check of their own. The result is borrowed from the style.
  const auto* ps = dynamic_cast<const TQELParaStyle*>(AStyle);
  return ps ? ps->FPAPX.get() : nullptr;
}

}  // namespace

// ---- TQELPAP ------------------------------------------------------------------------

TQELPAP::TQELPAP() {
  // Set here because Clear leaves this flag alone.
  FInheritPAPX = true;
  Clear();
}

// Also drops the creation event handler: sets created over this record afterwards raise nothing
// until a handler is assigned again. The same holds for SetDefault, which starts with a Clear.
void TQELPAP::Clear() {
  FIndentLeft = 0;
  FIndentRight = 0;
  FIndentFirstLine = 0;
  FIndentHanging = 0;
  FLineSpacing = 1.08;
  FLineSpacingType = aplstMultiple;
  FAlignment = zoptaLeft;
  FColor = 0xFF000000;
  FNoWrap = false;
  FSpaceBefore = 0;
  FSpaceAfter = 8.0;
  FOutlineLevel = 0;
  FCreatePAPXEvent = nullptr;
}

void TQELPAP::SetDefault(bool ASetToZero) {
  Clear();
  if (ASetToZero) {
    FLineSpacing = 1.0;
    FLineSpacingType = aplstSingle;
    FSpaceAfter = 0;
  } else {
    FLineSpacing = 1.08;
    FLineSpacingType = aplstMultiple;
    FSpaceAfter = 8.0;
  }
}

// The outline level, the inherit flag and the creation event are not taken over; the target keeps
// its own.
void TQELPAP::Assign(const TQELPAP* APAP) {
  if (!APAP || APAP == this) return;
  FIndentLeft = APAP->FIndentLeft;
  FIndentRight = APAP->FIndentRight;
  FIndentFirstLine = APAP->FIndentFirstLine;
  FIndentHanging = APAP->FIndentHanging;
  FLineSpacing = APAP->FLineSpacing;
  FLineSpacingType = APAP->FLineSpacingType;
  FSpaceBefore = APAP->FSpaceBefore;
  FSpaceAfter = APAP->FSpaceAfter;
  FContextualSpacing = APAP->FContextualSpacing;
  FAlignment = APAP->FAlignment;
  FColor = APAP->FColor;
  FNoWrap = APAP->FNoWrap;
}

// Fields for which AList has no item keep their value, so several sets can be merged in turn, the
// later ones overriding the earlier. Enum items are stored as plain integers and pass through
// PropEnumOf with the number of enum values and a fallback before they reach a field.
void TQELPAP::Merge(const TQELPAPX* AList) {
  if (!AList) return;
  for (int32_t i = 0; i < AList->Count(); ++i) {
    const TQELPropItem* item = AList->GetItems(i);
    switch (item->Id) {
      case zopiNoWrap: FNoWrap = item->ValBool(); break;
      case zopiAlignment: FAlignment = PropEnumOf(item->ValInt(), 4, zoptaLeft); break;
      case zopiColor: FColor = item->ValDWord(); break;
      case zopiOutlineLevel: FOutlineLevel = item->ValInt(); break;
      case zopiLineSpacingType: FLineSpacingType = PropEnumOf(item->ValInt(), 6, aplstMultiple); break;
      case zopiIndentLeft: FIndentLeft = item->ValFloat(); break;
      case zopiIndentRight: FIndentRight = item->ValFloat(); break;
      case zopiIndentFirstLine: FIndentFirstLine = item->ValFloat(); break;
      case zopiIndentHanging: FIndentHanging = item->ValFloat(); break;
      case zopiLineSpacing: FLineSpacing = item->ValFloat(); break;
      case zopiSpaceBefore: FSpaceBefore = item->ValFloat(); break;
      case zopiSpaceAfter: FSpaceAfter = item->ValFloat(); break;
      default: break;
    }
  }
}

// ---- TQELPAPX: list kind -------------------------------------------------------------

TQELPAPX::TQELPAPX(TQELPAP* APAP) : FPAP(APAP) {
  // The handler runs inside the constructor: the record is already linked, but the set has no
  // items yet and no paragraph mark set. Every creation over the record raises it, including the
  // copies made by TQELPAPXStack::Push.
  if (FPAP && FPAP->FCreatePAPXEvent) FPAP->FCreatePAPXEvent(this);
}

TQELPAPX::~TQELPAPX() = default;

// The six kind tests all ask PapxVarType, so the kind of an item depends on its id alone and not
// on the set that holds it.
bool TQELPAPX::IsBoolean(int32_t AId) const { return PapxVarType(AId) == zocitBoolean; }
bool TQELPAPX::IsString(int32_t AId) const { return PapxVarType(AId) == zocitString; }
bool TQELPAPX::IsInteger(int32_t AId) const { return PapxVarType(AId) == zocitInteger; }
bool TQELPAPX::IsFloat(int32_t AId) const { return PapxVarType(AId) == zocitFloat; }
bool TQELPAPX::IsStyle(int32_t AId) const { return PapxVarType(AId) == zocitObject; }
bool TQELPAPX::IsOwnedObject(int32_t AId) const { return PapxVarType(AId) == zocitOwnedObject; }

void TQELPAPX::Assign(const TQELPropList* AList, TQELStyles* AStyles) {
  if (!AList || AList == this) return;
  TQELPropList::Assign(AList, AStyles);
  // The source may be another kind of property list; then only the items are copied and there is
  // no paragraph mark set to follow.
  const auto* src = dynamic_cast<const TQELPAPX*>(AList);
  // The source's character record is used only if the mark set has to be created here; an existing
  // one keeps its own record and just receives the items. A source without a mark set leaves this
  // set's mark set as it is.
  if (src && src->FCHPX) AddCHPX(src->FCHPX->FCHP)->Assign(src->FCHPX.get(), nullptr);
}

// AMasterCHP counts only on the first call. Later calls return the existing set, whatever record
// they pass. The set stays owned by this object.
TQELCHPX* TQELPAPX::AddCHPX(TQELCHP* AMasterCHP) {
  if (!FCHPX) FCHPX = std::make_unique<TQELCHPX>(AMasterCHP);
  return FCHPX.get();
}

// ---- TQELPAPX: accessors ---------------------------------------------------------------

bool TQELPAPX::GetContextualSpacing() const {
  // The record's value, or a constant when there is no record, is loaded first; GetValue then
  // overwrites it only if the set has an item of its own. The other getters of this shape work the
  // same way.
  bool v = FPAP ? FPAP->FContextualSpacing : false;
  GetValue(zopiContextualSpacing, v);
  return v;
}
void TQELPAPX::SetContextualSpacing(bool AValue) {
  // Comparing with the effective value keeps the set sparse. With false in the record and no own
  // item, setting false stores nothing, and the paragraph goes on following the record if that
  // changes later. With an own item of true, setting false stores false; the item is not removed.
  if (AValue != GetContextualSpacing()) SetAsBoolean(zopiContextualSpacing, AValue);
}

bool TQELPAPX::GetNoWrap() const {
  bool v = FPAP ? FPAP->FNoWrap : false;
  GetValue(zopiNoWrap, v);
  return v;
}
void TQELPAPX::SetNoWrap(bool AValue) {
  if (AValue != GetNoWrap()) SetAsBoolean(zopiNoWrap, AValue);
}

// The record has no field for this property, so only the item can answer.
bool TQELPAPX::GetKeepNext() const { return GetAsBoolean(zopiKeepNext); }
void TQELPAPX::SetKeepNext(bool AValue) {
  if (AValue != GetKeepNext()) SetAsBoolean(zopiKeepNext, AValue);
}

TQELPapTextAlign TQELPAPX::GetAlignment() const {
  int32_t v = 0;
  // Read into an integer first, not straight into the enum, so that a stored number goes through
  // PropEnumOf before it is used as an alignment.
  if (GetValue(zopiAlignment, v)) return PropEnumOf(v, 4, zoptaLeft);
  return FPAP ? FPAP->FAlignment : zoptaLeft;
}
void TQELPAPX::SetAlignment(TQELPapTextAlign AValue) {
  if (AValue != GetAlignment()) SetAsInteger(zopiAlignment, int32_t(AValue));
}

uint32_t TQELPAPX::GetColor() const {
  uint32_t v = FPAP ? FPAP->FColor : 0xFF000000;
  GetValue(zopiColor, v);
  return v;
}
void TQELPAPX::SetColor(uint32_t AValue) {
  // The cast keeps the bit pattern: 0xFF000000 is stored as -16777216 and comes back through the
  // unsigned GetValue as 0xFF000000.
  if (AValue != GetColor()) SetAsInteger(zopiColor, int32_t(AValue));
}

int32_t TQELPAPX::GetOutlineLevel() const {
  int32_t v = FPAP ? FPAP->FOutlineLevel : 0;
  GetValue(zopiOutlineLevel, v);
  return v;
}
void TQELPAPX::SetOutlineLevel(int32_t AValue) {
  if (AValue != GetOutlineLevel()) SetAsInteger(zopiOutlineLevel, AValue);
}

TQELPAPLineSpacingType TQELPAPX::GetLineSpacingType() const {
  int32_t v = 0;
  if (GetValue(zopiLineSpacingType, v)) return PropEnumOf(v, 6, aplstMultiple);
  return FPAP ? FPAP->FLineSpacingType : aplstMultiple;
}
void TQELPAPX::SetLineSpacingType(TQELPAPLineSpacingType AValue) {
  if (AValue != GetLineSpacingType()) SetAsInteger(zopiLineSpacingType, int32_t(AValue));
}

// Builds the getter and setter of one indent: own item, else the record's field, else 0. Neither
// looks at the style; GetStyledIndentLeft and GetStyledIndentHanging do that.
#define QEL_PAPX_FLOAT(Name, Id, Field)                                       \
  double TQELPAPX::Get##Name() const {                                        \
    double v = FPAP ? FPAP->Field : 0.0;                                      \
    GetValue(Id, v);                                                          \
    return v;                                                                 \
  }                                                                           \
  void TQELPAPX::Set##Name(double AValue) {                                   \
    if (AValue != Get##Name()) SetAsFloat(Id, AValue);                        \
  }

QEL_PAPX_FLOAT(IndentLeft, zopiIndentLeft, FIndentLeft)
QEL_PAPX_FLOAT(IndentRight, zopiIndentRight, FIndentRight)
QEL_PAPX_FLOAT(IndentFirstLine, zopiIndentFirstLine, FIndentFirstLine)
QEL_PAPX_FLOAT(IndentHanging, zopiIndentHanging, FIndentHanging)
#undef QEL_PAPX_FLOAT

double TQELPAPX::GetLineSpacing() const {
  // Follows the style item from set to set: this set, its style's set, then the style that set
  // itself refers to. The based-on chain plays no part. If the paragraph has no item and its
  // style's set holds 1.5, the first pass moves on to that set and the second returns 1.5.
  const TQELPAPX* set = this;
  for (int32_t hop = 0; hop < kMaxStyleHops; ++hop) {
    double v = 0;
    if (set->GetValue(zopiLineSpacing, v)) return v;
    const TQELParaStyle* style = set->GetStyle();
    // A style whose own set refers back to the same style would lead to the same set again. Longer
    // cycles are ended by the hop limit. GetStyle only returns styles that have a set, so the
    // pointer can be followed unchecked.
    if (!style || style->FPAPX.get() == set) break;
    set = style->FPAPX.get();
  }
  // This is the record of the last set reached, which need not be the record of the set the call
  // began with.
  return set->FPAP ? set->FPAP->FLineSpacing : 1.08;
}
void TQELPAPX::SetLineSpacing(double AValue) {
  // The comparison includes the style's value, so setting 1.5 under a style that gives 1.5 stores
  // no item.
  if (AValue != GetLineSpacing()) SetAsFloat(zopiLineSpacing, AValue);
}

double TQELPAPX::GetSpaceBefore() const {
  double v = FPAP ? FPAP->FSpaceBefore : 0.0;
  GetValue(zopiSpaceBefore, v);
  return v;
}
// Stored without comparing, because GetSpaceBefore does not see the style. With 0 in the record
// and 12 in the style, a comparison would drop a request for 0 and GetStyledSpaceBefore would
// still answer 12; the stored 0 makes it answer 0.
void TQELPAPX::SetSpaceBefore(double AValue) { SetAsFloat(zopiSpaceBefore, AValue); }

double TQELPAPX::GetSpaceAfter() const {
  double v = FPAP ? FPAP->FSpaceAfter : 0.0;
  GetValue(zopiSpaceAfter, v);
  return v;
}
// Stored unconditionally for the same reason as the space before: a value equal to the record's
// must still be able to override the style's.
void TQELPAPX::SetSpaceAfter(double AValue) { SetAsFloat(zopiSpaceAfter, AValue); }

TQELParaStyle* TQELPAPX::GetStyle() const {
  auto* style = dynamic_cast<TQELParaStyle*>(GetAsObject(zopiStyle));
  // Callers rely on this check and use style->FPAPX directly. A style without a paragraph set
  // counts as no style at all, so its based-on chain is not searched either.
  return style && style->FPAPX ? style : nullptr;
}
void TQELPAPX::SetStyle(TQELParaStyle* AValue) {
  if (!AValue) {
    Remove(zopiStyle);
    return;
  }
  // Stored as a reference, not through SetAsOwnedObject: the set does not take over the style.
  SetAsObject(zopiStyle, AValue);
  AValue->Use();
}

TQELNumberingBase* TQELPAPX::GetNumbering() const {
  return dynamic_cast<TQELNumberingBase*>(GetAsObject(zopiNumbering));
}
void TQELPAPX::SetNumbering(TQELNumberingBase* AValue) {
  if (!AValue)
    Remove(zopiNumbering);
  else
    SetAsObject(zopiNumbering, AValue);
}

// ---- Borders, shading, tab stops, revision -------------------------------------------------

TQELDocPropBorder* TQELPAPX::GetBorder(int32_t AId) const {
  return dynamic_cast<TQELDocPropBorder*>(GetAsOwnedObject(AId));
}

// An existing border is returned unchanged; only a new one gets the start values.
TQELDocPropBorder* TQELPAPX::AddBorder(int32_t AId) {
  if (TQELDocPropBorder* b = GetBorder(AId)) return b;
  auto border = std::make_unique<TQELDocPropBorder>();
  border->SetVals(0, 0, stbSingle, 0);
  // The pointer has to be taken before the move, which leaves the local owner empty. AddShade and
  // AddTabStops do the same.
  TQELDocPropBorder* r = border.get();
  SetAsOwnedObject(AId, std::move(border));
  return r;
}

TQELDocPropBorder* TQELPAPX::GetBorderLeft() const { return GetBorder(zopiBorderLeft); }
TQELDocPropBorder* TQELPAPX::GetBorderTop() const { return GetBorder(zopiBorderTop); }
TQELDocPropBorder* TQELPAPX::GetBorderRight() const { return GetBorder(zopiBorderRight); }
TQELDocPropBorder* TQELPAPX::GetBorderBottom() const { return GetBorder(zopiBorderBottom); }
TQELDocPropBorder* TQELPAPX::AddBorderLeft() { return AddBorder(zopiBorderLeft); }
TQELDocPropBorder* TQELPAPX::AddBorderTop() { return AddBorder(zopiBorderTop); }
TQELDocPropBorder* TQELPAPX::AddBorderRight() { return AddBorder(zopiBorderRight); }
TQELDocPropBorder* TQELPAPX::AddBorderBottom() { return AddBorder(zopiBorderBottom); }
void TQELPAPX::DeleteBorderLeft() { Remove(zopiBorderLeft); }
void TQELPAPX::DeleteBorderTop() { Remove(zopiBorderTop); }
void TQELPAPX::DeleteBorderRight() { Remove(zopiBorderRight); }
void TQELPAPX::DeleteBorderBottom() { Remove(zopiBorderBottom); }

// Tests for presence, not visibility: a side just created with width 0 already counts.
bool TQELPAPX::HasBorders() const {
  return Has(zopiBorderLeft) || Has(zopiBorderTop) || Has(zopiBorderRight) || Has(zopiBorderBottom);
}

// Sides that already exist keep their line and colour, but their space is overwritten.
void TQELPAPX::AddBorders() {
  AddBorderLeft()->_FSpace = 4.0;
  AddBorderTop()->_FSpace = 1.0;
  AddBorderRight()->_FSpace = 4.0;
  AddBorderBottom()->_FSpace = 1.0;
}

// Sides that ABorders lacks are left as they are here, not removed, so the result can be a mixture
// of both.
void TQELPAPX::Assign(const TQELDocPropBorders* ABorders) {
  if (!ABorders) return;
  if (ABorders->FLeft) AddBorderLeft()->Assign(ABorders->FLeft);
  if (ABorders->FTop) AddBorderTop()->Assign(ABorders->FTop);
  if (ABorders->FRight) AddBorderRight()->Assign(ABorders->FRight);
  if (ABorders->FBottom) AddBorderBottom()->Assign(ABorders->FBottom);
}

// The reverse of Assign, with the same rule: sides missing here leave those of ABorders untouched.
// The copies are independent of this set.
void TQELPAPX::CopyTo(TQELDocPropBorders* ABorders) const {
  if (!ABorders) return;
  if (const TQELDocPropBorder* b = GetBorderLeft()) ABorders->AddLeft()->Assign(b);
  if (const TQELDocPropBorder* b = GetBorderTop()) ABorders->AddTop()->Assign(b);
  if (const TQELDocPropBorder* b = GetBorderRight()) ABorders->AddRight()->Assign(b);
  if (const TQELDocPropBorder* b = GetBorderBottom()) ABorders->AddBottom()->Assign(b);
}

// Unlike CopyTo this hands out the borders themselves, so a change made through ABorders changes
// this set. Do not use the pointers after a side has been deleted or the set destroyed.
void TQELPAPX::GetBorders(TQELDocPropBorders* ABorders) const {
  if (!ABorders) return;
  ABorders->FLeft = GetBorderLeft();
  ABorders->FTop = GetBorderTop();
  ABorders->FRight = GetBorderRight();
  ABorders->FBottom = GetBorderBottom();
}

TQELPAPXShade* TQELPAPX::GetShade() const {
  return dynamic_cast<TQELPAPXShade*>(GetAsOwnedObject(zopiShade));
}
TQELPAPXShade* TQELPAPX::AddShade() {
  if (TQELPAPXShade* s = GetShade()) return s;
  auto shade = std::make_unique<TQELPAPXShade>();
  TQELPAPXShade* r = shade.get();
  SetAsOwnedObject(zopiShade, std::move(shade));
  return r;
}

TQELTabStops* TQELPAPX::GetTabStops() const {
  return dynamic_cast<TQELTabStops*>(GetAsOwnedObject(zopiTabStops));
}
TQELTabStops* TQELPAPX::AddTabStops(TQELDOP*) {
  if (TQELTabStops* t = GetTabStops()) return t;
  auto tabs = std::make_unique<TQELTabStops>();
  TQELTabStops* r = tabs.get();
  SetAsOwnedObject(zopiTabStops, std::move(tabs));
  return r;
}
void TQELPAPX::RemoveTabStops() { Remove(zopiTabStops); }

TQELRevisionData* TQELPAPX::GetRevision() const {
  return dynamic_cast<TQELRevisionData*>(GetAsOwnedObject(zopiRevision));
}
// The set takes over the object; the caller's pointer is empty afterwards.
void TQELPAPX::AddRevision(std::unique_ptr<TQELRevisionData> ARevision) {
  SetAsOwnedObject(zopiRevision, std::move(ARevision));
}
void TQELPAPX::RemoveRevision() { Remove(zopiRevision); }

// AIndex is a position in the item list, not a property id.
TQELPapId TQELPAPX::GetItemType(int32_t AIndex) const {
  return static_cast<TQELPapId>(GetItems(AIndex)->Id);
}

void TQELPAPX::ColorRGB(uint8_t R, uint8_t G, uint8_t B) { SetColor(QELMakeRGB(R, G, B)); }
// One swap serves both directions, so a value set through SetTColor reads back the same here.
uint32_t TQELPAPX::GetTColor() const { return QELSwapRB(GetColor()); }
void TQELPAPX::SetTColor(uint32_t AValue) { SetColor(QELSwapRB(AValue)); }

// ---- Style-aware getters ---------------------------------------------------------------

TQELPapTextAlign TQELPAPX::GetStyleAlignment() const {
  // Looks for an actual item in this set and then in the direct style only. Neither the based-on
  // chain nor any record is asked, so the answer is left even if the record says otherwise.
  int32_t v = 0;
  if (GetValue(zopiAlignment, v)) return PropEnumOf(v, 4, zoptaLeft);
  if (const TQELParaStyle* style = GetStyle())
    if (style->FPAPX->GetValue(zopiAlignment, v)) return PropEnumOf(v, 4, zoptaLeft);
  return zoptaLeft;
}

uint32_t TQELPAPX::GetStyleColor() const {
  uint32_t v = 0;
  if (GetValue(zopiColor, v)) return v;
  // GetColor falls back to the record of the style's set, so with a style present that record can
  // decide. Without a style this set's own record is not asked.
  if (const TQELParaStyle* style = GetStyle()) return style->FPAPX->GetColor();
  return 0xFF000000;
}

double TQELPAPX::StyledChainValue(int32_t AId) const {
  // Only the presence of an item ends the search, so a stored 0 counts. If the paragraph and its
  // style have no item and the base style holds 36, the answer is 36; if the style holds 0, it is
  // 0. Records are not asked.
  double v = 0;
  if (GetValue(AId, v)) return v;
  const TQELStyle* s = GetStyle();
  // The step limit ends the walk even if the based-on links form a cycle.
  int32_t steps = s ? s->ChainLimit() : 0;
  for (; s && steps > 0; s = s->FBasedOn, --steps) {
    // A style in the chain may have no paragraph set; it is passed over and the walk goes on to
    // its base.
    const TQELPAPX* set = StylePAPX(s);
    if (set && set->GetValue(AId, v)) return v;
  }
  return 0;
}

double TQELPAPX::GetStyledIndentLeft() const { return StyledChainValue(zopiIndentLeft); }
double TQELPAPX::GetStyledIndentHanging() const { return StyledChainValue(zopiIndentHanging); }

// Same search as StyledChainValue, for an integer item.
int32_t TQELPAPX::GetStyledOutlineLevel() const {
  int32_t v = 0;
  if (GetValue(zopiOutlineLevel, v)) return v;
  const TQELStyle* s = GetStyle();
  int32_t steps = s ? s->ChainLimit() : 0;
  for (; s && steps > 0; s = s->FBasedOn, --steps) {
    const TQELPAPX* set = StylePAPX(s);
    if (set && set->GetValue(zopiOutlineLevel, v)) return v;
  }
  return 0;
}

namespace {

// Own item; without a style the record's value; else the first non-zero
// value along the style chain, or the last one taken.
double StyledSpace(const TQELPAPX* ASet, int32_t AId, double (TQELPAPX::*AGet)() const) {
  // Differs from StyledChainValue in that each style is asked through its getter, which falls back
  // to the record of that style's set. A style without an item whose record says 8 therefore
  // answers 8 and hides its base. A style holding 0 does not end the walk: with 12 in the base
  // style the result is 12. A 0 in the paragraph itself does count, as it is returned at once.
  double v = 0;
  if (ASet->GetValue(AId, v)) return v;
  const TQELStyle* s = ASet->GetStyle();
  if (!s) return (ASet->*AGet)();
  int32_t steps = s->ChainLimit();
  for (; s && steps > 0; s = s->FBasedOn, --steps) {
    const TQELPAPX* set = StylePAPX(s);
    if (!set) continue;
    v = (set->*AGet)();
    if (v != 0) break;
  }
  return v;
}

}  // namespace

double TQELPAPX::GetStyledSpaceBefore() const {
  return StyledSpace(this, zopiSpaceBefore, &TQELPAPX::GetSpaceBefore);
}
double TQELPAPX::GetStyledSpaceAfter() const {
  return StyledSpace(this, zopiSpaceAfter, &TQELPAPX::GetSpaceAfter);
}

// ---- List-number positions ---------------------------------------------------------------

double TQELPAPX::NumberingNumIndent() const {
  // The number stands where the first line begins: the left indent, then
  // the first-line indent less the hanging one. The paragraph's own values
  // come before its list level's (a first-line or hanging indent of its own
  // replaces both of the level's).
  const TQELNumberingBase* level = GetNumbering();
  const TQELPAPX* levelSet = level ? level->GetLevelPAPX() : nullptr;
  double left = 0;
  // GetValue, not GetIndentLeft, reads the paragraph's own indent: the getter would fall back to
  // the record and the level would never be asked.
  if (!GetValue(zopiIndentLeft, left)) left = levelSet ? levelSet->GetIndentLeft() : 0;
  double first = 0, hanging = 0;
  const bool ownFirst = GetValue(zopiIndentFirstLine, first);
  const bool ownHanging = GetValue(zopiIndentHanging, hanging);
  // One own value is enough to shut out both of the level's; the one that is missing then counts
  // as 0.
  if (!ownFirst && !ownHanging && levelSet) {
    first = levelSet->GetIndentFirstLine();
    hanging = levelSet->GetIndentHanging();
  }
  return left + first - hanging;
}

double TQELPAPX::NumberingTextIndent() const {
  // Hanging and first-line indents do not enter here. For a level with left 36 and hanging 18 the
  // text starts at 36, which is 18 to the right of the number.
  double own = 0;
  if (GetValue(zopiIndentLeft, own)) return own;
  const TQELNumberingBase* level = GetNumbering();
  const TQELPAPX* levelSet = level ? level->GetLevelPAPX() : nullptr;
  return levelSet ? levelSet->GetIndentLeft() : 0;
}

// ---- Debug listing --------------------------------------------------------------------------

void TQELPAPX::GetDebugList(TStringList* AList, const std::u16string& AIndent) const {
  if (!AList) return;
  // Indexed by the item id less zopiIndentLeft, so the labels must follow the order of the seven
  // consecutive ids from zopiIndentLeft to zopiSpaceAfter.
  static constexpr std::u16string_view kFloatLabels[] = {
      u"Indent left: ", u"Indent right: ", u"Indent first line: ", u"Indent hanging: ",
      u"Line spacing: ", u"Space before: ", u"Space after: "};
  for (const TQELPropItem& item : FItems) {
    std::u16string line;
    switch (item.Id) {
      case zopiContextualSpacing: line = u"Contextual spacing: " + PropBoolText(item.ValBool()); break;
      case zopiNoWrap: line = u"NoWrap: " + PropBoolText(item.ValBool()); break;
      case zopiKeepNext: line = u"KeepNext: " + PropBoolText(item.ValBool()); break;
      case zopiPageBreakBefore: line = u"PageBreakBefore: " + PropBoolText(item.ValBool()); break;
      case zopiAlignment:
        line = std::u16string(QELPapTextAlignName[PropEnumOf(item.ValInt(), 4, zoptaLeft)]);
        break;
      case zopiColor: line = Format(u"Color: %.8X", {item.ValDWord()}); break;
      case zopiOutlineLevel: line = Format(u"OutlineLevel: %d", {item.ValInt()}); break;
      case zopiLineSpacingType: line = Format(u"LineSpacingType: %.8X", {item.ValDWord()}); break;
      case zopiIndentLeft: case zopiIndentRight: case zopiIndentFirstLine: case zopiIndentHanging:
      case zopiLineSpacing: case zopiSpaceBefore: case zopiSpaceAfter:
        line = std::u16string(kFloatLabels[item.Id - zopiIndentLeft]) + FloatToStr(item.ValFloat());
        break;
      case zopiStyle: {
        const auto* style = dynamic_cast<const TQELStyle*>(item.ValObj());
        // A missing style gives an empty name; a missing list level below gives id 0.
        line = u"Style: " + (style ? style->FName : std::u16string());
        break;
      }
      case zopiNumbering: {
        const auto* level = dynamic_cast<const TQELNumberingBase*>(item.ValObj());
        line = u"Numbering, Id: " + IntToStr(level ? level->GetId() : 0);
        break;
      }
      case zopiBorderLeft: case zopiBorderTop: case zopiBorderRight: case zopiBorderBottom: {
        static constexpr std::u16string_view kCaptions[] = {u"Border left", u"Border top",
                                                            u"Border right", u"Border bottom"};
        if (const auto* b = dynamic_cast<const TQELDocPropBorder*>(item.ValOwnedObj()))
          b->GetDebugList(std::u16string(kCaptions[item.Id - zopiBorderLeft]), AList, AIndent);
        // The border adds its own text to the list, so the common Add after the switch is skipped.
        continue;
      }
      case zopiShade: line = u"Shade"; break;
      // Items without a case, such as tab stops and revisions, leave no line.
      default: continue;
    }
    AList->Add(AIndent + line);
  }
}

// ---- TQELPAPXStack ---------------------------------------------------------------------------

void TQELPAPXStack::Push(const TQELPAPX* APAPX) {
  if (!APAPX) return;
  // Creating the copy over the same record raises that record's creation event, so a handler sees
  // stack copies as well as real paragraph sets.
  auto copy = std::make_unique<TQELPAPX>(APAPX->FPAP);
  copy->Assign(APAPX, nullptr);
  FItems.push_back(std::move(copy));
}

// With nil for APAPX the top copy is simply discarded.
void TQELPAPXStack::Pop(TQELPAPX* APAPX) {
  if (FItems.empty()) return;
  // Ownership is taken out before the entry is removed, so the copy lives until the assignment
  // below is done.
  std::unique_ptr<TQELPAPX> top = std::move(FItems.back());
  FItems.pop_back();
  if (APAPX) APAPX->Assign(top.get(), nullptr);
}

// The stack keeps ownership. The pointer survives further pushes, since the vector moves only the
// owners and not the sets, but it ends with the Pop of that entry.
TQELPAPX* TQELPAPXStack::Peek() const { return FItems.empty() ? nullptr : FItems.back().get(); }
