/*
 * Keeps a section's page size, margins and text columns. A negative stored value means "not set",
 * and the getters then read the same field of the master section; while Web() holds, page size and
 * side margins come from the web settings instead. AddCols divides the resolved client width, so
 * size and margins must be settled before it is called, and later changes to them do not resize
 * the columns. SetLandscape, CheckValues and Equal work on the stored values, without inheritance.
 */
#include "QEL/foundation/QELSEP.h"

#include <cmath>
#include <utility>

#include "Platform/QELException.h"
#include "Platform/QELLimits.h"

namespace {

// Clamps AValue to ALow..AHigh; not-a-number becomes ALow.
double ClampTo(double AValue, double ALow, double AHigh) {
  // Comparisons with not-a-number are false, so without the explicit test it would pass both
  // limits and be returned.
  if (std::isnan(AValue) || AValue < ALow) return ALow;
  if (AValue > AHigh) return AHigh;
  return AValue;
}

}  // namespace

// ---- TQELSEPCols ----------------------------------------------------------------------

TQELSEPCol* TQELSEPCols::Add(double AWidth, double ASpace) {
  auto col = std::make_unique<TQELSEPCol>();
  col->FWidth = AWidth;
  col->FSpace = ASpace;
  // Each column starts where the previous one and its gap end. With widths of 200 and gaps of 20
  // the offsets are 0, 220 and 440.
  if (!Empty()) {
    const TQELSEPCol* prev = Last();
    col->FXOffs = prev->FXOffs + prev->FWidth + prev->FSpace;
  }
  // The plain pointer is kept for the caller because release leaves col empty.
  TQELSEPCol* r = col.get();
  Add(col.release());
  return r;
}

void TQELSEPCols::Assign(const TQELSEPCols* ACols) {
  // Without the self check, Clear would empty the source before it is read.
  if (!ACols || ACols == this) return;
  Clear();
  // Going through Add works out FXOffs afresh from the widths and gaps instead of copying it.
  for (const auto& c : *ACols) Add(c->FWidth, c->FSpace);
}

bool TQELSEPCols::Equal(const TQELSEPCols* ACols) const {
  if (!ACols || Count() != ACols->Count()) return false;
  for (int32_t i = 0; i < Count(); ++i)
    if (!GetItems(i)->Equal(ACols->GetItems(i))) return false;
  return true;
}

double TQELSEPCols::AverageColSpace() const {
  if (Empty()) return 0;
  double sum = 0;
  // The last column's FSpace counts as well: gaps of 20, 20 and 0 average about 13.3.
  for (const auto& c : *this) sum += c->FSpace;
  return sum / Count();
}

// ---- TQELSEP ------------------------------------------------------------------------------

TQELSEP::TQELSEP(TQELSEP* AMasterSEP, TQELDOP* ADOP)
    : FMasterSEP(AMasterSEP), FDOP(ADOP), FCols(std::make_unique<TQELSEPCols>()) {
  Clear();
}

TQELSEP::~TQELSEP() = default;

void TQELSEP::Clear() {
  FCols->Clear();
  // -1 makes the getters turn to the master section. FMargWeb is used directly and so gets a real
  // value.
  FPageWidth = -1;
  FPageHeight = -1;
  FMargLeft = -1;
  FMargTop = -1;
  FMargRight = -1;
  FMargBottom = -1;
  FMargWeb = 18.0;
}

double TQELSEP::Inherited(double AOwn, double TQELSEP::*AField) const {
  // The lookup goes one level only and reads the master's stored field, so a negative value there
  // is returned as it is.
  if (AOwn < 0 && FMasterSEP && FMasterSEP != this) return FMasterSEP->*AField;
  return AOwn;
}

double TQELSEP::GetPageWidth() const {
  // FDOP is dereferenced here, so Web() may hold only when document properties are present.
  if (Web()) return FDOP->FScreenWidth;
  return Inherited(FPageWidth, &TQELSEP::FPageWidth);
}
double TQELSEP::GetPageHeight() const {
  if (Web()) return FDOP->FWebHeight;
  return Inherited(FPageHeight, &TQELSEP::FPageHeight);
}
double TQELSEP::GetMargLeft() const { return Web() ? FMargWeb : Inherited(FMargLeft, &TQELSEP::FMargLeft); }
double TQELSEP::GetMargTop() const { return Web() ? FMargWeb : Inherited(FMargTop, &TQELSEP::FMargTop); }
double TQELSEP::GetMargRight() const {
  return Web() ? FMargWeb : Inherited(FMargRight, &TQELSEP::FMargRight);
}
double TQELSEP::GetMargBottom() const {
  return Web() ? FMargWeb : Inherited(FMargBottom, &TQELSEP::FMargBottom);
}
double TQELSEP::GetMargHeader() const { return Inherited(FMargHeader, &TQELSEP::FMargHeader); }
double TQELSEP::GetMargFooter() const { return Inherited(FMargFooter, &TQELSEP::FMargFooter); }
double TQELSEP::GetGutter() const { return Inherited(FGutter, &TQELSEP::FGutter); }
int32_t TQELSEP::GetPageCode() const {
  // The same rule as Inherited, which handles only double fields.
  if (FPageCode < 0 && FMasterSEP && FMasterSEP != this) return FMasterSEP->FPageCode;
  return FPageCode;
}

// Built on the getters, so inherited and web values count: a width of 600 with margins of 70
// leaves 460.
double TQELSEP::GetClientWidth() const { return GetPageWidth() - GetMargLeft() - GetMargRight(); }
double TQELSEP::GetClientHeight() const { return GetPageHeight() - GetMargTop() - GetMargBottom(); }
double TQELSEP::GetHeightHeader() const { return FMargTop - FMargHeader; }
double TQELSEP::GetHeightFooter() const { return FMargBottom - FMargFooter; }

bool TQELSEP::GetLandscape() const { return FPageWidth > FPageHeight; }

void TQELSEP::SetLandscape(bool AValue) {
  // Swaps only when the orientation differs, so repeated calls are harmless: 595 x 842 becomes 842
  // x 595 once. A square page stays as it is, and margins do not turn with the page.
  if ((AValue && FPageWidth < FPageHeight) || (!AValue && FPageWidth > FPageHeight))
    std::swap(FPageWidth, FPageHeight);
}

void TQELSEP::ZeroMargs() {
  // Zero counts as a set value, so the master's margins no longer apply afterwards.
  FMargLeft = 0;
  FMargTop = 0;
  FMargRight = 0;
  FMargBottom = 0;
}

void TQELSEP::CheckValues() {
  // The page size is clamped first because the margin limits derive from it. With a width of 600
  // each side margin is held to 300, so the two together cannot exceed the page. Unset values are
  // clamped too: a width of -1 becomes 100, which ends its inheritance.
  FPageWidth = ClampTo(FPageWidth, 100, 300000);
  FPageHeight = ClampTo(FPageHeight, 100, 300000);
  const double halfW = FPageWidth / 2;
  const double halfH = FPageHeight / 2;
  FMargLeft = ClampTo(FMargLeft, 0, halfW);
  FMargRight = ClampTo(FMargRight, 0, halfW);
  FMargTop = ClampTo(FMargTop, 0, halfH);
  FMargBottom = ClampTo(FMargBottom, 0, halfH);
  FMargHeader = ClampTo(FMargHeader, 0, halfH);
  FMargFooter = ClampTo(FMargFooter, 0, halfH);
}

void TQELSEP::AddCols(int32_t ACount, double ASpace) {
  // The limit is checked before the list is cleared, so a refused count leaves the existing
  // columns in place.
  if (ACount > QELLimit(TQELLimit::SectionColumns)) {
    QELLimitHit(TQELLimit::SectionColumns);
    throw EQELLimitError(u"Too many section columns", u"TQELSEP.AddCols", ACount);
  }
  FCols->Clear();
  // One column or fewer is represented by an empty list.
  if (ACount < 2) return;
  // Only the gaps between columns are subtracted. For 3 columns, a client width of 500 and a gap
  // of 10, each is (500 - 20) / 3 = 160 wide; the last starts at 340 and ends at 500.
  const double width = (GetClientWidth() - (ACount - 1) * ASpace) / ACount;
  for (int32_t i = 0; i < ACount; ++i) FCols->Add(width, ASpace);
}

void TQELSEP::ClearCols() { FCols->Clear(); }

void TQELSEP::Assign(const TQELSEP* ASEP) {
  if (!ASEP || ASEP == this) return;
  FType = ASEP->FType;
  FPageCode = ASEP->FPageCode;
  FPageWidth = ASEP->FPageWidth;
  FPageHeight = ASEP->FPageHeight;
  FCols->Assign(ASEP->FCols.get());
  FMargLeft = ASEP->FMargLeft;
  FMargTop = ASEP->FMargTop;
  FMargRight = ASEP->FMargRight;
  FMargBottom = ASEP->FMargBottom;
  FMargHeader = ASEP->FMargHeader;
  FMargFooter = ASEP->FMargFooter;
  // FMasterSEP is not taken over, so unset values copied from the source resolve against the
  // receiver's own master.
  FDOP = ASEP->FDOP;
}

std::unique_ptr<TQELSEP> TQELSEP::Clone() const {
  // The master is passed here because Assign does not copy it.
  auto r = std::make_unique<TQELSEP>(FMasterSEP, FDOP);
  r->Assign(this);
  return r;
}

bool TQELSEP::Equal(const TQELSEP* ASEP) const {
  // An unset margin and one explicitly set to the master's value count as different, even though
  // their getters agree.
  return ASEP && FCols->Equal(ASEP->FCols.get()) && FType == ASEP->FType && FPageCode == ASEP->FPageCode &&
         FPageWidth == ASEP->FPageWidth && FPageHeight == ASEP->FPageHeight &&
         FMargLeft == ASEP->FMargLeft && FMargTop == ASEP->FMargTop && FMargRight == ASEP->FMargRight &&
         FMargBottom == ASEP->FMargBottom && FMargHeader == ASEP->FMargHeader &&
         FMargFooter == ASEP->FMargFooter && FGutter == ASEP->FGutter;
}
