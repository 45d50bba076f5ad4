#include "QEL/foundation/QELDOP.h"

#include "Platform/DateTime.h"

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
    FEditing = adpeForms;
    FEnforcement = true;
  } else if (FEditing == adpeForms) {
    FEditing = adpeNone;
    FEnforcement = false;
  }
}

// ---- TQELDOP -------------------------------------------------------------------------

TQELDOP::TQELDOP()
    : FDefTab(std::make_unique<TQELTabStop>(nullptr)), FProtection(std::make_unique<TQELDOPProtection>()) {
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
  FDecimalSymbol.clear();
  FListSeparator.clear();
}

double TQELDOP::GetInterpageSpace() const { return FWebLayout ? 0.0 : FInterpageSpace; }

void TQELDOP::SetTabWidth(double AValue) {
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
