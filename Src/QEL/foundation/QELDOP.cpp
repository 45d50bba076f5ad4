/*
 * Resets and changes whole-document settings: protection, note numbering, view values and document
 * properties. The document record owns its tab stop and protection objects, and its constructor
 * runs the same reset that later callers use. The protection methods differ in how much they
 * overwrite: some replace the whole state, while the form switch touches only the editing mode and
 * the enforcement flag.
 */
#include "QEL/foundation/QELDOP.h"

#include "Platform/DateTime.h"
#include "QEL/foundation/QELNumbering.h"

// ---- TQELDOPProtection --------------------------------------------------------------

void TQELDOPProtection::Clear() {
  FEditing = adpeNone;
  FEnforcement = false;
  FCryptProviderType.clear();
  FCryptAlgorithmClass.clear();
  FCryptAlgorithmType.clear();
  FCryptAlgorithmSid.clear();
  FCryptSpinCount = 0;
  FHash.clear();
  FSalt.clear();
}

void TQELDOPProtection::Protect(TQELDOPProtectionEditing AEditing) {
  Clear();
  FEditing = AEditing;
}

// Assigns every field itself, so nothing of an earlier protection survives, whichever mode was set
// before.
void TQELDOPProtection::PreparePassword() {
  FEditing = adpeReadOnly;
  FEnforcement = true;
  FCryptProviderType = u"rsaFull";
  FCryptAlgorithmClass = u"hash";
  FCryptAlgorithmType = u"typeAny";
  FCryptAlgorithmSid = u"4";
  FCryptSpinCount = 100000;
  FHash.clear();
  FSalt.clear();
}

bool TQELDOPProtection::GetFormEnabled() const { return FEditing == adpeForms && FEnforcement; }

void TQELDOPProtection::SetFormEnabled(bool AValue) {
  if (AValue) {
    // The crypt fields stay as they are, so a stored hash and salt outlive switching forms on and
    // off.
    FEditing = adpeForms;
    FEnforcement = true;
  } else if (FEditing == adpeForms) {
    FEditing = adpeNone;
    FEnforcement = false;
  }
}

// ---- TQELNoteNumbering ---------------------------------------------------------------

TQELNoteNumbering TQELNoteNumbering::Default(bool AEndnote) {
  TQELNoteNumbering n;
  n.FFormat = AEndnote ? anstxLowerRoman : anstxDecimal;
  return n;
}

std::u16string TQELNoteNumbering::NumberText(int32_t AIndex) const {
  // Widened to 64 bits before adding, so a start near the int32_t maximum does not overflow. With
  // FStart 1, AIndex 2 gives 3.
  return QELNumberText(FFormat, int64_t(FStart) + AIndex);
}

// ---- TQELDOP -------------------------------------------------------------------------

TQELDOP::TQELDOP()
    : FDefTab(std::make_unique<TQELTabStop>(nullptr)), FProtection(std::make_unique<TQELDOPProtection>()) {
  // Clear writes through FDefTab and FProtection, so the initialisers must have created both
  // first.
  Clear();
}

TQELDOP::~TQELDOP() = default;

void TQELDOP::Clear() {
  FColor = 0xFFFFFF;
  FTabWidth = 65.2;
  FDefTab->FPosition = 0;
  FDefTab->FAlignment = atsaLeft;
  FDefTab->FLeader = atslNone;
  FProtection->Clear();
  FShowTableOutline = false;
  FInterpageSpace = 20.0;
  FWebLayout = false;
  FThemeFontLang.clear();
  FThemeFontLangEastAsia.clear();
  FThemeFontLangBidi.clear();
  FDefaultLang.clear();
  FDefaultLangEastAsia.clear();
  FDefaultLangBidi.clear();
  FDecimalSymbol.clear();
  FListSeparator.clear();
  FFootnoteNumbering = TQELNoteNumbering::Default(false);
  FEndnoteNumbering = TQELNoteNumbering::Default(true);
}

double TQELDOP::GetInterpageSpace() const { return FWebLayout ? 0.0 : FInterpageSpace; }

void TQELDOP::SetTabWidth(double AValue) {
  // NaN fails this comparison too and leaves the width unchanged.
  if (AValue > 0) FTabWidth = AValue;
}

// ---- TQELDocumentProperties ----------------------------------------------------------

void TQELDocumentProperties::Clear() {
  FTitle.clear();
  FAuthor.clear();
  FLastModifiedBy.clear();
  FRevision.clear();
  FLastPrinted = 0;
  FCreated = Now();
  // Copied instead of calling Now() again, so both stamps are equal after a reset.
  FLastModified = FCreated;
  FTemplate.clear();
  FCompany.clear();
  FComment.clear();
  FTags.clear();
  FSubject.clear();
  FCategories.clear();
  FStatus.clear();
  FHyperlinkBase.clear();
  FApplication.clear();
}
