/*
 * Copies and compares tracked-change records and decides which of them may be merged. Clone yields
 * the receiver's own kind because each kind overrides CreateObj; Assign then fills the new record,
 * the base part first and the former format set after it. A record owns its prior change and its
 * former set, so both are duplicated on copying, while FObject stays a shared pointer. CanCombine
 * builds on the virtual Equal, so a kind that widens Equal also narrows what may be merged.
 */
#include "QEL/foundation/QELRevisionData.h"

#include "QEL/foundation/QELCHP.h"
#include "QEL/foundation/QELPAP.h"

// Entries stand in the order of TQELRevisionType, so artMoveFrom (3) finds "Move from". A new kind
// needs its name at the matching position.
const std::array<std::u16string_view, 7> QELRevisionTypeName = {
    u"Unknown", u"Insert", u"Delete", u"Move from", u"Move to", u"CHPX", u"PAPX"};

// ---- TQELRevisionData ----------------------------------------------------------

TQELRevisionData::~TQELRevisionData() {
  // Derived parts are already destroyed here, so the handler can use only the base fields of the
  // sender; FPrior is still alive. Copies carry the event too and raise it on their own
  // destruction.
  if (FDelEvent) FDelEvent(this);
}

std::unique_ptr<TQELDocPropOwnedObj> TQELRevisionData::CreateObj() const {
  return std::make_unique<TQELRevisionData>();
}

void TQELRevisionData::Assign(const TQELDocPropOwnedObj* ASrc) {
  const auto* src = dynamic_cast<const TQELRevisionData*>(ASrc);
  // A null source or one of another class leaves the receiver untouched.
  if (!src || src == this) return;
  FId = src->FId;
  FDate = src->FDate;
  FAuthor = src->FAuthor;
  FRevType = src->FRevType;
  FObject = src->FObject;
  FColor = src->FColor;
  FEnabled = src->FEnabled;
  FDelEvent = src->FDelEvent;
  // Cloning recurses through the prior change's own prior, so the two records never share an owned
  // object.
  FPrior = src->FPrior ? src->FPrior->Clone() : nullptr;
}

bool TQELRevisionData::Equal(const TQELDocPropOwnedObj* AOther) const {
  const auto* o = dynamic_cast<const TQELRevisionData*>(AOther);
  return o && FId == o->FId && FRevType == o->FRevType && FAuthor == o->FAuthor;
}

std::unique_ptr<TQELRevisionData> TQELRevisionData::Clone() const {
  std::unique_ptr<TQELDocPropOwnedObj> copy = Copy();
  // The downcast relies on every CreateObj override in this family returning a TQELRevisionData or
  // a descendant.
  return std::unique_ptr<TQELRevisionData>(static_cast<TQELRevisionData*>(copy.release()));
}

bool TQELRevisionData::CanCombine(const TQELRevisionData* ARevision) const {
  if (!ARevision || FId != -1 || ARevision->FId != -1 || !Equal(ARevision)) return false;
  // Text deleted from another reviewer's insertion stays apart from text
  // deleted elsewhere (or from another insertion): rejecting gives each its own state back.
  if (!FPrior || !ARevision->FPrior) return !FPrior && !ARevision->FPrior;
  // This compares the prior changes themselves, not what they in turn were made over. Two
  // deletions over insertions by different authors stay apart, since Equal compares FAuthor.
  return FPrior->Equal(ARevision->FPrior.get());
}

bool TQELRevisionData::SameSession(const TQELRevisionData* ARevision) const {
  return ARevision && FId == -1 && ARevision->FId == -1 && FRevType == ARevision->FRevType &&
         FAuthor == ARevision->FAuthor;
}

// ---- TQELRevisionDataCHPX ---------------------------------------------------------

TQELRevisionDataCHPX::TQELRevisionDataCHPX() = default;

TQELRevisionDataCHPX::~TQELRevisionDataCHPX() { FCHPX.reset(); }

std::unique_ptr<TQELDocPropOwnedObj> TQELRevisionDataCHPX::CreateObj() const {
  return std::make_unique<TQELRevisionDataCHPX>();
}

void TQELRevisionDataCHPX::Assign(const TQELDocPropOwnedObj* ASrc) {
  if (ASrc == this) return;
  TQELRevisionData::Assign(ASrc);
  const auto* src = dynamic_cast<const TQELRevisionDataCHPX*>(ASrc);
  // A source without a former character set type still passes on its common fields; the receiver's
  // own set then stays.
  if (!src) return;
  if (!src->FCHPX) {
    FCHPX.reset();
    return;
  }
  // AddCHPX returns an existing set unchanged, so the old one must go first for the new one to be
  // built over the source's FCHP.
  FCHPX.reset();
  AddCHPX(src->FCHPX->FCHP)->Assign(src->FCHPX.get(), nullptr);
}

bool TQELRevisionDataCHPX::Equal(const TQELDocPropOwnedObj* AOther) const {
  if (!TQELRevisionData::Equal(AOther)) return false;
  const auto* o = dynamic_cast<const TQELRevisionDataCHPX*>(AOther);
  if (!o) return false;
  if (!FCHPX && !o->FCHPX) return true;
  if (FCHPX && o->FCHPX) return FCHPX->Equal(o->FCHPX.get());
  return false;
}

TQELCHPX* TQELRevisionDataCHPX::AddCHPX(TQELCHP* AMasterCHP) {
  if (!FCHPX) FCHPX = std::make_unique<TQELCHPX>(AMasterCHP);
  return FCHPX.get();
}

// ---- TQELRevisionDataPAPX ---------------------------------------------------------

TQELRevisionDataPAPX::TQELRevisionDataPAPX() = default;

TQELRevisionDataPAPX::~TQELRevisionDataPAPX() { FPAPX.reset(); }

std::unique_ptr<TQELDocPropOwnedObj> TQELRevisionDataPAPX::CreateObj() const {
  return std::make_unique<TQELRevisionDataPAPX>();
}

void TQELRevisionDataPAPX::Assign(const TQELDocPropOwnedObj* ASrc) {
  if (ASrc == this) return;
  TQELRevisionData::Assign(ASrc);
  const auto* src = dynamic_cast<const TQELRevisionDataPAPX*>(ASrc);
  if (!src) return;
  FPAPX.reset();
  if (src->FPAPX) AddPAPX(src->FPAPX->FPAP)->Assign(src->FPAPX.get(), nullptr);
}

TQELPAPX* TQELRevisionDataPAPX::AddPAPX(TQELPAP* AMasterPAP) {
  if (!FPAPX) FPAPX = std::make_unique<TQELPAPX>(AMasterPAP);
  return FPAPX.get();
}
