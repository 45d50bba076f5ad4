/*
 * Holds the formatting of tables and cells and works out which parts of a table style a cell
 * takes. TQELTAPX stores only the properties that were set; for cell margins it falls back to its
 * table style's set and then to the TQELTAP record, for borders to the style alone. Cell
 * properties sit on top and win for a margin whose set flag is on. Table style parts bundle such
 * sets and create each one when it is first needed. The Get methods may hand out an object that
 * belongs to the style, while the Add methods return one owned by the object they are called on.
 */
#include "QEL/foundation/QELTAP.h"

#include "Platform/StringList.h"
#include "QEL/foundation/QELStyles.h"

namespace {

// Creates the border on the first call and returns the existing one later, so settings made
// earlier are kept. The passed pointer remains the owner.
TQELDocPropBorder* AddOwnBorder(std::unique_ptr<TQELDocPropBorder>& ABorder) {
  if (!ABorder) ABorder = std::make_unique<TQELDocPropBorder>();
  return ABorder.get();
}

// A missing source border leaves the target's border as it is, so copying merges and does not
// clear.
void CopyBorder(std::unique_ptr<TQELDocPropBorder>& ADst, const std::unique_ptr<TQELDocPropBorder>& ASrc) {
  if (ASrc) AddOwnBorder(ADst)->Assign(ASrc.get());
}

}  // namespace

// ---- TQELTableStyleParts ----------------------------------------------------------------

TQELTableStyleParts::TQELTableStyleParts(uint32_t ALook, int32_t ARow, int32_t ARows, int32_t ACol,
                                         int32_t ACols) {
  // Row and column are 0-based. The last row and last column need more than one row or column, so
  // in a one-row table the single row can count as the first but not as the last.
  const bool top = (ALook & atlFirstRow) && ARow == 0;
  const bool bottom = (ALook & atlLastRow) && ARow == ARows - 1 && ARows > 1;
  const bool left = (ALook & atlFirstCol) && ACol == 0;
  const bool right = (ALook & atlLastCol) && ACol == ACols - 1 && ACols > 1;
  // The order of the Add calls is the order in which formatting is applied: VisitParts goes
  // through the parts as listed, so whole table comes first, then bands, columns, rows and
  // corners. Moving a line changes which part prevails where two set the same property. In a 3 by
  // 3 table with first row, first column and both kinds of banding on, cell 0,0 gets whole table,
  // first column, first row and the north-west corner.
  Add(atsptWholeTable);
  // Banding starts after a first column that is formatted on its own: with atlFirstCol, column 1
  // gives band 0 and the first vertical part, column 2 gives band 1 and the second. Without the
  // flag, column 0 is band 0. A cell in a specially formatted edge column gets no vertical band.
  const int32_t vBand = ACol - ((ALook & atlFirstCol) ? 1 : 0);
  if (!(ALook & atlNoVBand) && !left && !right && vBand >= 0) Add(vBand % 2 == 0 ? atsptBand1Vert : atsptBand2Vert);
  // Same count for rows: with atlFirstRow, row 1 is band 0, and the formatted first and last rows
  // stay out of the horizontal bands.
  const int32_t hBand = ARow - ((ALook & atlFirstRow) ? 1 : 0);
  if (!(ALook & atlNoHBand) && !top && !bottom && hBand >= 0) Add(hBand % 2 == 0 ? atsptBand1Horz : atsptBand2Horz);
  if (left) Add(atsptFirstCol);
  if (right) Add(atsptLastCol);
  if (top) Add(atsptFirstRow);
  if (bottom) Add(atsptLastRow);
  // A corner needs both of its edges, so it appears only when the look switches on the row as well
  // as the column.
  if (top && right) Add(atsptNeCell);
  if (top && left) Add(atsptNwCell);
  if (bottom && right) Add(atsptSeCell);
  if (bottom && left) Add(atsptSwCell);
}

// ---- TQELTAP ---------------------------------------------------------------------------

TQELTAP::TQELTAP() { Clear(); }

void TQELTAP::Clear() {
  // These are the last resort of the margin getters in TQELTAPX: a table with no margin of its own
  // and none in its style gets 5.6 left and right.
  FCellMargLeft = 5.6;
  FCellMargTop = 0;
  FCellMargRight = 5.6;
  FCellMargBottom = 0;
}

void TQELTAP::Assign(const TQELTAP* ATAP, TQELStyles* AStyles) {
  if (!ATAP || ATAP == this) return;
  FCellMargLeft = ATAP->FCellMargLeft;
  FCellMargTop = ATAP->FCellMargTop;
  FCellMargRight = ATAP->FCellMargRight;
  FCellMargBottom = ATAP->FCellMargBottom;
  FAlignment = ATAP->FAlignment;
  FIndent = ATAP->FIndent;
  FWidth = ATAP->FWidth;
  FWidthType = ATAP->FWidthType;
  if (ATAP->FStyle) {
    // Styles are keyed by id: re-bind by the id, not the display name.
    TQELStyle* s = AStyles ? AStyles->Find(ATAP->FStyle->FId) : nullptr;
    // Find does not look at the kind, so an id that belongs to, say, a paragraph style in the
    // target sheet ends as nil here, as does an id the sheet lacks or a call without a sheet.
    FStyle = dynamic_cast<TQELTableStyle*>(s);
  }
}

// ---- TQELTAPX: list kind ------------------------------------------------------------------

TQELTAPX::TQELTAPX(TQELTAP* ATAP) : FTAP(ATAP) {}

TQELTAPX::~TQELTAPX() = default;

// All six kind tests rest on TapxVarType, so the kind of a property id is decided in one place.
bool TQELTAPX::IsBoolean(int32_t AId) const { return TapxVarType(AId) == zocitBoolean; }
bool TQELTAPX::IsString(int32_t AId) const { return TapxVarType(AId) == zocitString; }
bool TQELTAPX::IsInteger(int32_t AId) const { return TapxVarType(AId) == zocitInteger; }
bool TQELTAPX::IsFloat(int32_t AId) const { return TapxVarType(AId) == zocitFloat; }
bool TQELTAPX::IsStyle(int32_t AId) const { return TapxVarType(AId) == zocitObject; }
bool TQELTAPX::IsOwnedObject(int32_t AId) const { return TapxVarType(AId) == zocitOwnedObject; }

void TQELTAPX::GetDebugList(TStringList*, const std::u16string&) const {}

void TQELTAPX::Clear() {
  TQELPropList::Clear();
  // The floating settings live outside the property list, so clearing the list alone would leave
  // them behind.
  FFloating.reset();
}

TTAPXFloating* TQELTAPX::CreateFloating() {
  if (!FFloating) FFloating = std::make_unique<TTAPXFloating>();
  return FFloating.get();
}

// ---- TQELTAPX: accessors --------------------------------------------------------------------

TQELPapTextAlign TQELTAPX::GetAlignment() const {
  int32_t v = 0;
  return GetValue(zotiAlignment, v) ? PropEnumOf(v, 4, zoptaLeft) : zoptaLeft;
}
void TQELTAPX::SetAlignment(TQELPapTextAlign AValue) {
  // Nothing is stored when the getter already gives this value: zoptaLeft on a set without an
  // alignment leaves the property absent. The setters for width type, indent and width compare in
  // the same way.
  if (AValue != GetAlignment()) SetAsInteger(zotiAlignment, int32_t(AValue));
}

TQELTAPWidthType TQELTAPX::GetWidthType() const {
  int32_t v = 0;
  return GetValue(zotiWidthType, v) ? PropEnumOf(v, 4, atwtAuto) : atwtAuto;
}
void TQELTAPX::SetWidthType(TQELTAPWidthType AValue) {
  if (AValue != GetWidthType()) SetAsInteger(zotiWidthType, int32_t(AValue));
}

double TQELTAPX::GetIndent() const { return GetAsFloat(zotiIndent); }
void TQELTAPX::SetIndent(double AValue) {
  if (AValue != GetIndent()) SetAsFloat(zotiIndent, AValue);
}

double TQELTAPX::GetWidth() const { return GetAsFloat(zotiWidth); }
void TQELTAPX::SetWidth(double AValue) {
  if (AValue != GetWidth()) SetAsFloat(zotiWidth, AValue);
}

TQELTableStyle* TQELTAPX::GetStyle() const {
  // An object of another style kind is answered as nil, so callers need only the nil check.
  return dynamic_cast<TQELTableStyle*>(GetAsObject(zotiStyle));
}
void TQELTAPX::SetStyle(TQELTableStyle* AValue) {
  if (!AValue) {
    // Nil removes the property altogether instead of storing an empty reference, after which
    // margins and borders no longer fall back to a style.
    Remove(zotiStyle);
    return;
  }
  SetAsObject(zotiStyle, AValue);
  // A style that a table refers to must show up in the style lists, so it loses its hidden mark.
  AValue->Use();
}

uint32_t TQELTAPX::GetLook() const {
  int32_t v = 0;
  return GetValue(zotiLook, v) ? uint32_t(v) : 0;
}
// Only the low 16 bits are kept: 0x12345 is stored as 0x2345. Flags above that range would be
// lost.
void TQELTAPX::SetLook(uint32_t AValue) { SetAsInteger(zotiLook, int32_t(AValue & 0xFFFF)); }

const TQELTAPX* TQELTAPX::StyleTAPX() const {
  const TQELTableStyle* style = GetStyle();
  // A style's own set may name that same style; answering nil keeps the set from being used as its
  // own fallback.
  if (!style || style->FTAPX.get() == this) return nullptr;
  return style->FTAPX.get();
}

double TQELTAPX::CellMarg(int32_t AId, double ARecordValue) const {
  double v = 0;
  // The first source that has the margin wins, even with the value 0. With 3 set here the answer
  // is 3; unset here and 2 in the style gives 2; set in neither gives the record's value. The
  // style's set is asked through GetValue and not through CellMarg, so the lookup does not go on
  // to a further style.
  if (GetValue(AId, v)) return v;
  if (const TQELTAPX* s = StyleTAPX())
    if (s->GetValue(AId, v)) return v;
  return ARecordValue;
}

// Without a record the last fallback is 0.
double TQELTAPX::GetCellMargLeft() const { return CellMarg(zotiCellMargLeft, FTAP ? FTAP->FCellMargLeft : 0); }
double TQELTAPX::GetCellMargTop() const { return CellMarg(zotiCellMargTop, FTAP ? FTAP->FCellMargTop : 0); }
double TQELTAPX::GetCellMargRight() const {
  return CellMarg(zotiCellMargRight, FTAP ? FTAP->FCellMargRight : 0);
}
double TQELTAPX::GetCellMargBottom() const {
  return CellMarg(zotiCellMargBottom, FTAP ? FTAP->FCellMargBottom : 0);
}
// Stored without comparing, unlike SetIndent: the getter's answer may come from the style or the
// record. A margin equal to that answer still becomes this set's own and stays when those change.
void TQELTAPX::SetCellMargLeft(double AValue) { SetAsFloat(zotiCellMargLeft, AValue); }
void TQELTAPX::SetCellMargTop(double AValue) { SetAsFloat(zotiCellMargTop, AValue); }
void TQELTAPX::SetCellMargRight(double AValue) { SetAsFloat(zotiCellMargRight, AValue); }
void TQELTAPX::SetCellMargBottom(double AValue) { SetAsFloat(zotiCellMargBottom, AValue); }

void TQELTAPX::ZeroMargs() {
  // Stores four explicit zeros. Removing the properties would instead bring back the margins of
  // the style or the record.
  SetCellMargLeft(0);
  SetCellMargTop(0);
  SetCellMargRight(0);
  SetCellMargBottom(0);
}

// ---- TQELTAPX: borders ------------------------------------------------------------------------

TQELDocPropBorder* TQELTAPX::GetBorder(int32_t AId) const {
  // This set's own border comes first, then the style's. The result may thus belong to the style,
  // and changing it would change every table that uses the style; AddBorder gives one that belongs
  // to this set.
  if (auto* b = dynamic_cast<TQELDocPropBorder*>(GetAsOwnedObject(AId))) return b;
  if (const TQELTAPX* s = StyleTAPX()) return dynamic_cast<TQELDocPropBorder*>(s->GetAsOwnedObject(AId));
  return nullptr;
}

TQELDocPropBorder* TQELTAPX::AddBorder(int32_t AId) {
  // Only this set is searched, not the style, so a border the style already has does not stop the
  // table from getting its own.
  if (auto* b = dynamic_cast<TQELDocPropBorder*>(GetAsOwnedObject(AId))) return b;
  auto border = std::make_unique<TQELDocPropBorder>();
  // Kept because the unique_ptr is empty after the move; the property list owns the border from
  // then on.
  TQELDocPropBorder* r = border.get();
  SetAsOwnedObject(AId, std::move(border));
  return r;
}

TQELDocPropBorder* TQELTAPX::GetBorderLeft() const { return GetBorder(zotiBorderLeft); }
TQELDocPropBorder* TQELTAPX::GetBorderTop() const { return GetBorder(zotiBorderTop); }
TQELDocPropBorder* TQELTAPX::GetBorderRight() const { return GetBorder(zotiBorderRight); }
TQELDocPropBorder* TQELTAPX::GetBorderBottom() const { return GetBorder(zotiBorderBottom); }
TQELDocPropBorder* TQELTAPX::GetBorderInsideVert() const { return GetBorder(zotiBorderInsideVert); }
TQELDocPropBorder* TQELTAPX::GetBorderInsideHoriz() const { return GetBorder(zotiBorderInsideHoriz); }
TQELDocPropBorder* TQELTAPX::AddBorderLeft() { return AddBorder(zotiBorderLeft); }
TQELDocPropBorder* TQELTAPX::AddBorderTop() { return AddBorder(zotiBorderTop); }
TQELDocPropBorder* TQELTAPX::AddBorderRight() { return AddBorder(zotiBorderRight); }
TQELDocPropBorder* TQELTAPX::AddBorderBottom() { return AddBorder(zotiBorderBottom); }
TQELDocPropBorder* TQELTAPX::AddBorderInsideVert() { return AddBorder(zotiBorderInsideVert); }
TQELDocPropBorder* TQELTAPX::AddBorderInsideHoriz() { return AddBorder(zotiBorderInsideHoriz); }

void TQELTAPX::AddBorders() {
  AddBorderLeft();
  AddBorderRight();
  AddBorderTop();
  AddBorderBottom();
}

void TQELTAPX::SetDefaultBorders() {
  // The arguments are width 0.5, color 0, a single line and space 0. Going through the Add methods
  // overwrites borders already in this set and leaves the style's alone.
  AddBorderLeft()->SetVals(0.5, 0, stbSingle, 0);
  AddBorderTop()->SetVals(0.5, 0, stbSingle, 0);
  AddBorderRight()->SetVals(0.5, 0, stbSingle, 0);
  AddBorderBottom()->SetVals(0.5, 0, stbSingle, 0);
}

bool TQELTAPX::HasBorders() const {
  // Relies on the border ids being consecutive from zotiBorderLeft to zotiBorderInsideHoriz; a
  // border id outside that range would not be noticed. Borders that come only from the style do
  // not count.
  for (int32_t id = zotiBorderLeft; id <= zotiBorderInsideHoriz; ++id)
    if (Find(id) >= 0) return true;
  return false;
}

void TQELTAPX::Assign(const TQELDocPropBorders* ABorders) {
  if (!ABorders) return;
  // A side missing in ABorders keeps the border this set has, so the call adds or overwrites but
  // does not remove.
  if (ABorders->FLeft) AddBorderLeft()->Assign(ABorders->FLeft);
  if (ABorders->FTop) AddBorderTop()->Assign(ABorders->FTop);
  if (ABorders->FRight) AddBorderRight()->Assign(ABorders->FRight);
  if (ABorders->FBottom) AddBorderBottom()->Assign(ABorders->FBottom);
}

void TQELTAPX::CopyTo(TQELDocPropBorders* ABorders) const {
  if (!ABorders) return;
  // Hands over the pointers, not copies: they point into this set or its style and are good only
  // as long as those borders exist. A side that neither has becomes nil.
  ABorders->FLeft = GetBorderLeft();
  ABorders->FTop = GetBorderTop();
  ABorders->FRight = GetBorderRight();
  ABorders->FBottom = GetBorderBottom();
}

void TQELTAPX::RemoveBorders(bool ALeft, bool ATop, bool ARight, bool ABottom, bool AInsideHoriz,
                             bool AInsideVert) {
  // Gives this set its own four outer borders first. The outer getters below then cannot return
  // nil or a border of the style.
  AddBorders();
  if (ALeft) GetBorderLeft()->FStyle = stbNone;
  if (ATop) GetBorderTop()->FStyle = stbNone;
  if (ARight) GetBorderRight()->FStyle = stbNone;
  if (ABottom) GetBorderBottom()->FStyle = stbNone;
  if (AInsideHoriz)
    if (TQELDocPropBorder* b = GetBorderInsideHoriz()) b->FStyle = stbNone;
  if (AInsideVert)
    if (TQELDocPropBorder* b = GetBorderInsideVert()) b->FStyle = stbNone;
}

double TQELTAPX::CalcCellMargLeft(const TQELTableCellProps* AProps) const {
  // The flag decides, not the value: a cell margin set to 0 yields 0, while an unset one yields
  // the table's margin with its fallbacks.
  return AProps && AProps->FMargLeftSet ? AProps->FMargLeft : GetCellMargLeft();
}
double TQELTAPX::CalcCellMargRight(const TQELTableCellProps* AProps) const {
  return AProps && AProps->FMargRightSet ? AProps->FMargRight : GetCellMargRight();
}

// ---- TQELTableBorderProps ----------------------------------------------------------------------

TQELTableBorderProps::TQELTableBorderProps()
    : FBorders(std::make_unique<TQELDocPropBorders>(false, true)) {}

TQELTableBorderProps::~TQELTableBorderProps() = default;

// The versions without arguments only provide the border; they do not call FBorderChanged, so a
// caller that fills the border itself sends no notice.
TQELDocPropBorder* TQELTableBorderProps::AddBorderLeft() { return FBorders->AddLeft(); }
TQELDocPropBorder* TQELTableBorderProps::AddBorderTop() { return FBorders->AddTop(); }
TQELDocPropBorder* TQELTableBorderProps::AddBorderRight() { return FBorders->AddRight(); }
TQELDocPropBorder* TQELTableBorderProps::AddBorderBottom() { return FBorders->AddBottom(); }
TQELDocPropBorder* TQELTableBorderProps::AddBorderInsideH() { return AddOwnBorder(FBorderInsideH); }
TQELDocPropBorder* TQELTableBorderProps::AddBorderInsideV() { return AddOwnBorder(FBorderInsideV); }

TQELDocPropBorder* TQELTableBorderProps::AddBorderLeft(double AWidth, uint32_t AColor, TST_Border AStyle,
                                                       double ASpace) {
  TQELDocPropBorder* b = AddBorderLeft();
  // The values are set before the callback runs, so a listener sees the finished border. The four
  // flags stand for left, top, right and bottom, and exactly one is true; without a listener the
  // call is skipped.
  b->SetVals(AWidth, AColor, AStyle, ASpace);
  if (FBorderChanged) FBorderChanged(b, true, false, false, false);
  return b;
}
TQELDocPropBorder* TQELTableBorderProps::AddBorderTop(double AWidth, uint32_t AColor, TST_Border AStyle,
                                                      double ASpace) {
  TQELDocPropBorder* b = AddBorderTop();
  b->SetVals(AWidth, AColor, AStyle, ASpace);
  if (FBorderChanged) FBorderChanged(b, false, true, false, false);
  return b;
}
TQELDocPropBorder* TQELTableBorderProps::AddBorderRight(double AWidth, uint32_t AColor, TST_Border AStyle,
                                                        double ASpace) {
  TQELDocPropBorder* b = AddBorderRight();
  b->SetVals(AWidth, AColor, AStyle, ASpace);
  if (FBorderChanged) FBorderChanged(b, false, false, true, false);
  return b;
}
TQELDocPropBorder* TQELTableBorderProps::AddBorderBottom(double AWidth, uint32_t AColor, TST_Border AStyle,
                                                         double ASpace) {
  TQELDocPropBorder* b = AddBorderBottom();
  b->SetVals(AWidth, AColor, AStyle, ASpace);
  if (FBorderChanged) FBorderChanged(b, false, false, false, true);
  return b;
}

void TQELTableBorderProps::AddBorders(double AWidth, uint32_t AColor, TST_Border AStyle, double ASpace) {
  // Each side reports separately, so a listener is called four times for one AddBorders.
  AddBorderLeft(AWidth, AColor, AStyle, ASpace);
  AddBorderTop(AWidth, AColor, AStyle, ASpace);
  AddBorderRight(AWidth, AColor, AStyle, ASpace);
  AddBorderBottom(AWidth, AColor, AStyle, ASpace);
}

void TQELTableBorderProps::Assign(const TQELTableBorderProps* AProps) {
  if (!AProps || AProps == this) return;
  const TQELDocPropBorders* src = AProps->FBorders.get();
  // Sides and inside borders missing in the source stay as they are here. Call Clear first when
  // the result has to match the source exactly. The Add versions without arguments are used, so
  // this method does not call FBorderChanged.
  if (src->FTop) AddBorderTop()->Assign(src->FTop);
  if (src->FLeft) AddBorderLeft()->Assign(src->FLeft);
  if (src->FBottom) AddBorderBottom()->Assign(src->FBottom);
  if (src->FRight) AddBorderRight()->Assign(src->FRight);
  CopyBorder(FBorderInsideH, AProps->FBorderInsideH);
  CopyBorder(FBorderInsideV, AProps->FBorderInsideV);
}

void TQELTableBorderProps::Clear() {
  FBorders->Clear();
  FBorderInsideH.reset();
  FBorderInsideV.reset();
}

// ---- TQELTableCellProps ----------------------------------------------------------------------------

TQELTableCellProps::~TQELTableCellProps() = default;

TQELDocPropBorder* TQELTableCellProps::AddBorderTl2br() { return AddOwnBorder(FBorderTl2br); }
TQELDocPropBorder* TQELTableCellProps::AddBorderTr2bl() { return AddOwnBorder(FBorderTr2bl); }

void TQELTableCellProps::Assign(const TQELTableCellProps* AProps) {
  if (!AProps || AProps == this) return;
  // The class name is needed: a plain Assign would pick this same method and recurse without end.
  TQELTableBorderProps::Assign(AProps);
  CopyBorder(FBorderTl2br, AProps->FBorderTl2br);
  CopyBorder(FBorderTr2bl, AProps->FBorderTr2bl);
  FWidth = AProps->FWidth;
  FWidthType = AProps->FWidthType;
  FFillColor = AProps->FFillColor;
  // The values are copied without the set flags, so this object's flags still decide whether they
  // count. Code that needs a full copy transfers the flags as well, as TQELTableStyleProp::Assign
  // does.
  FMargLeft = AProps->FMargLeft;
  FMargTop = AProps->FMargTop;
  FMargRight = AProps->FMargRight;
  FMargBottom = AProps->FMargBottom;
}

bool TQELTableCellProps::HasBorders() const {
  // Looks at the four outer sides only; diagonal borders and inside borders do not make this true.
  const TQELDocPropBorders* b = FBorders.get();
  return b->FLeft || b->FTop || b->FRight || b->FBottom;
}

bool TQELTableCellProps::HasMargs() const {
  return FMargLeftSet || FMargTopSet || FMargRightSet || FMargBottomSet;
}

void TQELTableCellProps::SetMargLeft(double AValue) {
  // The value and its flag belong together: written to the field alone, a margin would be ignored
  // by CalcCellMargLeft. The flag is also what tells a margin of 0 from one that was not set.
  FMargLeft = AValue;
  FMargLeftSet = true;
}
void TQELTableCellProps::SetMargTop(double AValue) {
  FMargTop = AValue;
  FMargTopSet = true;
}
void TQELTableCellProps::SetMargRight(double AValue) {
  FMargRight = AValue;
  FMargRightSet = true;
}
void TQELTableCellProps::SetMargBottom(double AValue) {
  FMargBottom = AValue;
  FMargBottomSet = true;
}

// FFillColor holds the swapped form of what this pair takes and returns, so code that reads or
// writes the field directly must not mix the two.
uint32_t TQELTableCellProps::GetFillTColor() const { return QELSwapRB(FFillColor); }
void TQELTableCellProps::SetFillTColor(uint32_t AValue) { FFillColor = QELSwapRB(AValue); }

// ---- Table style parts ------------------------------------------------------------------------------

TQELTableStyleProp::~TQELTableStyleProp() = default;

TQELPAPX* TQELTableStyleProp::AddPAPX(TQELPAP* AMasterPAP) {
  // The master is used only when the set is created; a later call with another one returns the
  // existing set unchanged. The same goes for AddCHPX and AddTAPX.
  if (!FPAPX) FPAPX = std::make_unique<TQELPAPX>(AMasterPAP);
  return FPAPX.get();
}
TQELCHPX* TQELTableStyleProp::AddCHPX(TQELCHP* AMasterCHP) {
  if (!FCHPX) FCHPX = std::make_unique<TQELCHPX>(AMasterCHP);
  return FCHPX.get();
}
TQELTAPX* TQELTableStyleProp::AddTAPX(TQELTAP* AMasterTAP) {
  if (!FTAPX) FTAPX = std::make_unique<TQELTAPX>(AMasterTAP);
  return FTAPX.get();
}
TQELTableCellProps* TQELTableStyleProp::AddCellProps() {
  if (!FCellProps) FCellProps = std::make_unique<TQELTableCellProps>();
  return FCellProps.get();
}

void TQELTableStyleProp::Assign(const TQELTableStyleProp* AProp, TQELStyles* AStyles, TQELPAP* AMasterPAP,
                                TQELCHP* AMasterCHP, TQELTAP* AMasterTAP) {
  if (!AProp || AProp == this) return;
  FType = AProp->FType;
  FRowHeight = AProp->FRowHeight;
  // Each set is created over the masters passed by the caller, which should be those of the
  // receiving sheet, while AStyles is used to bind style references. A set the source lacks is
  // left as it is, so a full copy starts from a new part, as in TQELTableStyle::DoAssign.
  if (AProp->FPAPX) AddPAPX(AMasterPAP)->Assign(AProp->FPAPX.get(), AStyles);
  if (AProp->FCHPX) AddCHPX(AMasterCHP)->Assign(AProp->FCHPX.get(), AStyles);
  if (AProp->FTAPX) AddTAPX(AMasterTAP)->Assign(AProp->FTAPX.get(), AStyles);
  if (AProp->FCellProps) {
    TQELTableCellProps* cp = AddCellProps();
    cp->Assign(AProp->FCellProps.get());
    // A copy is a copy: the margins that were set stay set.
    cp->FMargLeftSet = AProp->FCellProps->FMargLeftSet;
    cp->FMargTopSet = AProp->FCellProps->FMargTopSet;
    cp->FMargRightSet = AProp->FCellProps->FMargRightSet;
    cp->FMargBottomSet = AProp->FCellProps->FMargBottomSet;
  }
}

TQELTableStyleProp* TQELTableStyleProps::Add() {
  auto* p = new TQELTableStyleProp();
  // The base class is named because this Add without arguments hides the inherited one. The list
  // owns the part and the returned pointer is borrowed; the caller still has to give it its FType,
  // by which VisitParts selects parts.
  TObjectList<TQELTableStyleProp>::Add(p);
  return p;
}
