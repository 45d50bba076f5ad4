/*
 * Implements the pieces a paragraph's content is made of, runs of text and one-place marks, and
 * the list that owns them. The list gives its runs an index and a start position counted from 1;
 * Reindex renumbers the whole list and Sync the positions from one run on, and searching,
 * splitting and word movement depend on these being current. New runs enter through Put, which
 * sets the parent and hands over ownership, while larger rebuilds are bracketed by BeginUpdate and
 * EndUpdate. Linked marks also form a chain of their own that may cross lists, with the field they
 * stand for owned by one mark and passed on when that mark goes. Copies are made in two stages:
 * CreateSame makes a run of the same kind, then Clone or Assign fills it.
 */
#include "QEL/foundation/QELCharRun.h"

#include <algorithm>

#include "Platform/Files.h"
#include "Platform/QELException.h"
#include "Platform/Strings.h"
#include "Platform/Unicode.h"
#include "QEL/foundation/QELDOP.h"
#include "QEL/foundation/QELFramework.h"
#include "QEL/foundation/QELGraphicTypes.h"
#include "QEL/foundation/QELGraphics.h"
#include "QEL/foundation/QELPAP.h"
#include "QEL/foundation/QELRootData.h"
#include "QEL/foundation/QELStyles.h"

namespace {

// Table-of-contents bookmark numbers: process-wide, incremented before use.
int32_t G_TOCCounter = 0;

// These kinds hold real characters and may be split; the others are atoms, which the splitting and
// joining code leaves whole.
bool IsTextLike(TQELCharRunType T) { return T == acrtText || T == acrtHyperlink || T == acrtSimpleField; }

// Two unrevised runs match, a revised and an unrevised one do not, and two revised ones decide for
// themselves.
bool RevisionsCompatible(const TQELRevisionData* A, const TQELRevisionData* B)
{
  if (!A && !B) return true;
  if (!A || !B) return false;
  return A->CanCombine(B);
}

std::unique_ptr<TQELRevisionData> CloneRevision(const TQELRevisionData* ARev)
{
  return ARev ? ARev->Clone() : nullptr;
}

}  // namespace

// ============================================================================
// TQELCharRun
// ============================================================================

TQELCharRun::TQELCharRun(TQELCharRuns* AParent, const TQELCHPX* AList) : FParent(AParent)
{
  // An empty list creates no set, so the run stays without one and reads its formatting from the
  // document's record.
  if (AList && AList->Count() > 0) {
    AddCHPX()->Assign(AList, nullptr);
    // If the run has no document, its set has no record and did not refresh the flag by itself
    // during Assign.
    FCHPX->CheckTextTransform();
  }
  // Runs start out marked read-only, which has no effect by itself: edits are refused once the
  // document also enforces protection, see GetReadOnlyActive.
  FFlags.Include(acrfReadOnly);
  MakeDirty();
}

TQELCharRun::~TQELCharRun()
{
  if (FParent) {
    // Sent from the base destructor, when the parts of a derived run are already gone: a receiver
    // may use the sender as a plain TQELCharRun and no more.
    if (FParent->FChangeEvent) FParent->FChangeEvent(this, acrcDeleted);
    MakeDirty();
  }
}

std::u16string TQELCharRun::GetText() const
{
  // The capitals are applied to the answer and not to FText, so switching them off brings back the
  // text as typed. All caps is tested first and wins when both are set.
  if (FCHPX && FCHPX->FTextTransform) {
    if (FCHPX->GetAllCaps()) return AnsiUpperCase(FText);
    if (FCHPX->GetSmallCaps()) return AnsiLowerCase(FText);
  }
  return FText;
}

void TQELCharRun::SetText(const std::u16string& S)
{
  // Under protection the change is dropped without an error. Code that must write regardless uses
  // SetRawText.
  if (GetReadOnlyActive()) return;
  SetRawText(S);
}

void TQELCharRun::SetRawText(const std::u16string& S)
{
  FText = S;
  // The length may have changed, so the runs after this one need new start positions. A run not
  // yet in a list has no index, and during an update the positions are left for later.
  if (FParent && FIndex >= 0 && !FParent->GetUpdating()) FParent->Sync(FIndex);
  MakeDirty();
}

void TQELCharRun::Append(const std::u16string& S)
{
  FText += S;
  MakeDirty();
}

int32_t TQELCharRun::DeleteChars(int32_t AIndex, int32_t ACount)
{
  // The 0 tells the caller that nothing was removed.
  if (GetReadOnlyActive()) return 0;
  const int32_t oldLen = Len();
  ::Delete(FText, AIndex, ACount);
  if (FParent && FIndex >= 0 && !FParent->GetUpdating()) FParent->Sync(FIndex);
  MakeDirty();
  // Counts the characters that lay from AIndex (1-based) to the old end, whatever ACount was:
  // length 10 and AIndex 4 give 7.
  return oldLen - AIndex + 1;
}

std::u16string TQELCharRun::CopyText(int32_t ACP1, int32_t ACP2) const
{
  // ACP1 and ACP2 are paragraph positions, ACP2 exclusive. For a run starting at 11, the range 13
  // to 16 gives from = 2 and count = 3, so Copy starts at its 1-based index 3. The 64-bit sums
  // cannot overflow.
  const int64_t from = int64_t(ACP1) - FStartPos;  // 0-based
  int64_t count = int64_t(ACP2) - ACP1;
  if (count <= 0) return std::u16string();
  return Copy(FText, from + 1, count);
}

char16_t TQELCharRun::CPGetChar(int32_t APos) const
{
  const int64_t i = int64_t(APos) - FStartPos;
  // Answers 0 for a position outside this run. The character comes from the stored text, without
  // the capitals that GetText applies.
  if (i < 0 || i >= int64_t(FText.size())) return 0;
  return FText[size_t(i)];
}

std::u16string TQELCharRun::GetPlainText() const
{
  if (IsTextLike(Type_())) return FText;
  // Both kinds of break become one line end.
  if (IsLineBreak() || IsPageBreak()) return u"\r\n";
  return std::u16string();
}

bool TQELCharRun::IsAtom() const
{
  const TQELCharRunType t = Type_();
  return !IsTextLike(t);
}

bool TQELCharRun::IsLineBreak() const
{
  // The test is by class and then by kind, so breaks of other kinds, such as markers, answer
  // false.
  auto* b = dynamic_cast<const TQELCharRunBreak*>(this);
  return b && b->FBreakType == acrbtLineBreak;
}

bool TQELCharRun::IsPageBreak() const
{
  auto* b = dynamic_cast<const TQELCharRunBreak*>(this);
  return b && b->FBreakType == acrbtPageBreak;
}

bool TQELCharRun::IsFootnote() const
{
  auto* f = dynamic_cast<const TQELCharRunFootnote*>(this);
  // Footnotes and endnotes share one class; the two flags tell the four kinds apart, and each of
  // these four tests checks both so that exactly one of them fits a given note run.
  return f && !f->FIsRef && !f->FIsEndnote;
}

bool TQELCharRun::IsEndnote() const
{
  auto* f = dynamic_cast<const TQELCharRunFootnote*>(this);
  return f && !f->FIsRef && f->FIsEndnote;
}

bool TQELCharRun::IsFootnoteRef() const
{
  auto* f = dynamic_cast<const TQELCharRunFootnote*>(this);
  return f && f->FIsRef && !f->FIsEndnote;
}

bool TQELCharRun::IsEndnoteRef() const
{
  auto* f = dynamic_cast<const TQELCharRunFootnote*>(this);
  return f && f->FIsRef && f->FIsEndnote;
}

bool TQELCharRun::IsComplexField() const
{
  auto* l = dynamic_cast<const TQELCharRunLinked*>(this);
  // True for the first mark of the chain only, so that a walk over the runs meets each complex
  // field once, however many marks it has.
  return l && l->GetLinkedType() == acrltComplexField && l->GetFirst() == l;
}

// Neighbours are found through the list and FIndex; a run without a parent has none.
TQELCharRun* TQELCharRun::Next() const { return FParent ? FParent->Next(this) : nullptr; }
TQELCharRun* TQELCharRun::Prev() const { return FParent ? FParent->Prev(this) : nullptr; }
TQELCharRun* TQELCharRun::First() const { return FParent ? FParent->First() : nullptr; }
TQELCharRun* TQELCharRun::Last() const { return FParent ? FParent->Last() : nullptr; }

TQELRootData* TQELCharRun::GetRootData() const { return FParent ? FParent->GetRootData() : nullptr; }

TQELCHPX* TQELCharRun::AddCHPX()
{
  if (!FCHPX) {
    TQELRootData* root = GetRootData();
    // The set is bound to the document's master record, its fallback for missing items. A run
    // outside a document gets a set with no record behind it. An existing set is returned as it
    // is.
    FCHPX = std::make_unique<TQELCHPX>(root ? root->FMasterCHP : nullptr);
  }
  return FCHPX.get();
}

void TQELCharRun::SetCHPX(const TQELCHPX* Value)
{
  // The old set is freed first so that AddCHPX builds a fresh one. Value must therefore not be
  // this run's own set.
  FCHPX.reset();
  if (Value) {
    AddCHPX()->Assign(Value, nullptr);
    FCHPX->CheckTextTransform();
  }
}

void TQELCharRun::DeleteCHPXIfEmpty()
{
  if (!FCHPX) return;
  // A set whose one item is a revision carries no formatting either, so it is dropped and the
  // revision with it.
  if (FCHPX->Count() == 0 || (FCHPX->Count() == 1 && FCHPX->GetItems(0)->Id == zociRevision))
    FCHPX.reset();
}

TQELCHPX* TQELCharRun::GetValidCHPX() const
{
  if (FCHPX) return FCHPX.get();
  TQELRootData* root = GetRootData();
  // The master record's own empty set stands in for a missing one. It is shared by the whole
  // document, so callers that want to change formatting must use AddCHPX instead. Null when the
  // run has no document.
  return root && root->FMasterCHP ? root->FMasterCHP->FCHPX.get() : nullptr;
}

void TQELCharRun::InheritNextCHPXIfNil()
{
  if (FCHPX) return;
  // The neighbour's set is copied, not shared: later changes to one run do not reach the other.
  if (TQELCharRun* n = Next(); n && n->FCHPX) SetCHPX(n->FCHPX.get());
}

void TQELCharRun::InheritPrevCHPXIfNil()
{
  if (FCHPX) return;
  if (TQELCharRun* p = Prev(); p && p->FCHPX) SetCHPX(p->FCHPX.get());
}

TQELRevisionData* TQELCharRun::GetRevisionCHPX() const { return FCHPX ? FCHPX->GetRevision() : nullptr; }

void TQELCharRun::AddRevision(std::unique_ptr<TQELRevisionData> ARevision)
{
  // A null argument does not remove the revision but attaches a default one.
  FRevision = ARevision ? std::move(ARevision) : std::make_unique<TQELRevisionData>();
}

bool TQELCharRun::HasAnyRevision(TQELRevisionType AType) const
{
  // The run's own revision takes precedence; the format change kept in the set is looked at only
  // when there is none. artUnknown asks for a revision of whatever type.
  const TQELRevisionData* r = FRevision ? FRevision.get() : GetRevisionCHPX();
  return r && (AType == artUnknown || AType == r->FRevType);
}

void TQELCharRun::SetReadOnly(bool AValue)
{
  if (AValue) FFlags.Include(acrfReadOnly); else FFlags.Exclude(acrfReadOnly);
}

void TQELCharRun::SetDoNotCopy(bool AValue)
{
  if (AValue) FFlags.Include(acrfDoNotCopy); else FFlags.Exclude(acrfDoNotCopy);
}

bool TQELCharRun::GetReadOnlyActive() const
{
  if (!GetReadOnly()) return false;
  TQELRootData* root = GetRootData();
  // Outside a document, or while protection is not enforced, a read-only run can be edited.
  return root && root->ProtectionEnforced();
}

void TQELCharRun::MakeDirty()
{
  // The event receives the list, not the run, since what needs attention is the paragraph as a
  // whole.
  if (FParent && FParent->FDirtyCREvent) FParent->FDirtyCREvent(FParent);
}

bool TQELCharRun::ScanCharNext(int32_t& P) const
{
  // Turned into a 1-based index so that one past the end is n + 1. With start 1 and text "ab cd",
  // P = 1 passes the word and the blank, and P becomes 4, the 'c'.
  int64_t i = int64_t(P) - FStartPos + 1;
  const int64_t n = int64_t(FText.size());
  // A position outside the run is refused and P stays untouched.
  if (i < 1 || i > n) return false;
  while (i <= n && !CharIsWhitespace(FText[size_t(i - 1)])) ++i;
  while (i <= n && CharIsWhitespace(FText[size_t(i - 1)])) ++i;
  // P is moved even when the run ends first; it then stands one past the run and the answer is
  // false, so the caller can go on with the next run.
  P = int32_t(i + FStartPos - 1);
  return i <= n;
}

void TQELCharRun::SetupFontData(TQELFontDataDoc* AFontData, const TQELParaData* ALaid, const TQELPAPX* APAPX) const
{
  if (!AFontData) return;
  TQELRootData* root = GetRootData();
  AFontData->ApplyRun(root ? root->FMasterCHP : nullptr, ALaid, APAPX, FCHPX.get());
}

void TQELCharRun::Assign(const TQELCharRun* CR)
{
  if (!CR || CR == this) return;
  FText = CR->FText;
  FFlags = CR->FFlags;
  FStartPos = CR->FStartPos;
  if (CR->FCHPX) {
    TQELRootData* root = GetRootData();
    TQELRootData* srcRoot = CR->GetRootData();
    FCHPX.reset();
    // A new set rather than the source's is needed because it must fall back to the record of this
    // run's document, which may differ from the source's.
    AddCHPX();
    // Style items refer to styles of the source document. When the two documents have different
    // style tables, both are handed over; otherwise the references can be copied as they stand.
    if (root && srcRoot && root->FStyles && srcRoot->FStyles && root->FStyles != srcRoot->FStyles)
      FCHPX->Assign(CR->FCHPX.get(), root->FStyles, srcRoot->FStyles);
    else
      FCHPX->Assign(CR->FCHPX.get(), nullptr);
    FCHPX->CheckTextTransform();
  } else {
    // A source without formatting takes this run's formatting away too, so the copy looks like its
    // source.
    FCHPX.reset();
  }
  if (CR->FRevision) FRevision = CR->FRevision->Clone();
  // The copied start position belongs to the source's paragraph, and the text length may have
  // changed. During an update renumbering is left to the one who began it.
  if (FParent && !FParent->GetUpdating()) FParent->Reindex();
}

std::unique_ptr<TQELCharRun> TQELCharRun::Clone() const
{
  // The copy is made by the parent list, so a detached run cannot be cloned.
  if (!FParent) throw QELException(u"Unhandled char run");
  // The clone names the same list as its parent but has not been inserted; the caller owns it and
  // decides where it goes.
  std::unique_ptr<TQELCharRun> r = FParent->CreateSame(this);
  r->SetCHPX(FCHPX.get());
  // CreateSame leaves the text of most kinds empty, so text and flags are carried over here.
  r->FText = FText;
  r->FFlags = FFlags;
  // CreateSame has normally cloned the revision already; this covers the case where it did not,
  // without cloning twice.
  if (FRevision && !r->FRevision) r->FRevision = FRevision->Clone();
  return r;
}

std::unique_ptr<TQELCharRun> TQELCharRun::Clone(int32_t ACP1, int32_t ACP2) const
{
  // ACP1 and ACP2 are paragraph positions in this run. The clone starts whole and its text is then
  // cut down to the range.
  std::unique_ptr<TQELCharRun> r = Clone();
  switch (Type_()) {
    case acrtText:
    case acrtGraphic:
    case acrtPicture:
    case acrtHyperlink:
    case acrtSimpleField: r->FText = CopyText(ACP1, ACP2); break;
    default: break;  // a note mark is copied whole
  }
  return r;
}

TQELCharRunLinked* TQELCharRun::InsertLinkedBefore(TObject* AField, TQELCharRunLinkedType AType)
{
  // The mark takes this run's index, and this run moves one place up.
  return FParent ? FParent->InsertLinked(AField, FIndex, AType) : nullptr;
}

TQELCharRunLinked* TQELCharRun::InsertLinkedAfter(TObject* AField, TQELCharRunLinkedType AType)
{
  return FParent ? FParent->InsertLinked(AField, FIndex + 1, AType) : nullptr;
}

bool TQELCharRun::CanCombine(const TQELCharRun* ACR) const
{
  // Tells whether the kinds and revisions allow a join. Formatting is not compared here; Join
  // tests that separately with IsEqualCHPX.
  if (!ACR || Type_() != ACR->Type_()) return false;
  if (Type_() != acrtText && Type_() != acrtHyperlink) return false;
  // Two links to the same address are still different links if they are different objects, so the
  // pointers are compared.
  if (Type_() == acrtHyperlink &&
      static_cast<const TQELCharRunHyperlink*>(this)->GetHyperlink() !=
          static_cast<const TQELCharRunHyperlink*>(ACR)->GetHyperlink())
    return false;
  return RevisionsCompatible(FRevision.get(), ACR->FRevision.get());
}

bool TQELCharRun::CanCombineLeft() const
{
  // Without an argument the test asks about the run's own state and its neighbour's: an atom or a
  // revised run does not join, nor does a run next to a linked or revised one.
  if (IsAtom() || FRevision) return false;
  const TQELCharRun* p = Prev();
  return p && p->Type_() != acrtLinked && !p->FRevision;
}

bool TQELCharRun::CanCombineRight() const
{
  if (IsAtom() || FRevision) return false;
  const TQELCharRun* n = Next();
  return n && n->Type_() != acrtLinked && !n->FRevision;
}

bool TQELCharRun::CanCombineLeft(const TQELCharRun* ACR) const
{
  // The join must be acceptable from both sides. CanCombine comes first because it also rejects a
  // null ACR.
  return CanCombine(ACR) && CanCombineLeft() && ACR->CanCombineRight();
}

bool TQELCharRun::CanCombineRight(const TQELCharRun* ACR) const
{
  return CanCombine(ACR) && CanCombineRight() && ACR->CanCombineLeft();
}

// ============================================================================
// Run kinds
// ============================================================================

TQELCharRunTab::TQELCharRunTab(TQELCharRuns* AParent) : TQELCharRun(AParent, nullptr) { FText = u"\t"; }

void TQELCharRunTab::Assign(const TQELCharRun* CR)
{
  TQELCharRun::Assign(CR);
  // A source of another kind contributes its common part alone.
  if (auto* t = dynamic_cast<const TQELCharRunTab*>(CR)) FPositional = t->FPositional;
}

TQELCharRunBreak::TQELCharRunBreak(TQELCharRuns* AParent, TQELCharRunBreakType ABreakType)
    : TQELCharRun(AParent, nullptr), FBreakType(ABreakType)
{
  // One zero character, so that a break takes one position in the paragraph. It is built by count
  // because a literal with a zero in it would end up empty.
  FText = std::u16string(1, u'\0');
}

void TQELCharRunBreak::Assign(const TQELCharRun* CR)
{
  TQELCharRun::Assign(CR);
  if (auto* b = dynamic_cast<const TQELCharRunBreak*>(CR)) {
    FBreakType = b->FBreakType;
    FId = b->FId;
  }
}

TQELCharRunGraphic::TQELCharRunGraphic(TQELCharRuns* AParent, std::unique_ptr<TQELGraphicObj> AGraphic)
    : TQELCharRun(AParent, nullptr)
{
  // A single character that gives the graphic one position of its own, like the other atoms.
  FText = u"\x0008";
  SetGraphic(std::move(AGraphic));
}

TQELCharRunGraphic::~TQELCharRunGraphic() = default;

std::unique_ptr<TQELGraphicObj> TQELCharRunGraphic::ReleaseGraphic()
{
  // The back reference is cleared before the graphic leaves, so that it cannot point to this run
  // after the run is gone.
  if (FGraphic) FGraphic->FOwner = nullptr;
  return std::move(FGraphic);
}

void TQELCharRunGraphic::SetGraphic(std::unique_ptr<TQELGraphicObj> AGraphic)
{
  // The previous graphic is freed by the assignment. Code that still needs it must call
  // ReleaseGraphic first.
  FGraphic = std::move(AGraphic);
  if (FGraphic) FGraphic->FOwner = this;
}

void TQELCharRunGraphic::Assign(const TQELCharRun* CR)
{
  TQELCharRun::Assign(CR);
  auto* src = dynamic_cast<const TQELCharRunGraphic*>(CR);
  // A source with no graphic leaves the present one in place.
  if (!src || !src->FGraphic) return;
  TQELRootData* root = GetRootData();
  // Pictures and shape types are kept in tables per document. The copy must refer to entries of
  // its own document, or it would depend on the source document staying alive.
  TQELPictures* pictures = root ? root->FPictures : nullptr;
  TQELShapeTypes* shapes = root ? root->FShapeTypes : nullptr;
  const TQELGraphicObj* g = src->FGraphic.get();
  std::unique_ptr<TQELGraphicObj> copy;
  if (auto* shape = dynamic_cast<const TQELGraphicShape*>(g)) {
    TQELShapeType* st = shape->GetShapeType();
    // AddIfNotHas answers the entry to use in this document's table, and that one, not the
    // source's, goes into the copy.
    if (st && shapes) st = shapes->AddIfNotHas(st);
    copy = g->CreateSame(st);
    if (shape->GetPicture()) {
      // A shape may carry a picture besides its type, and it gets the same treatment.
      TQELPicture* p = shape->GetPicture();
      if (pictures) p = pictures->AddIfNotHas(p);
      if (auto* cs = dynamic_cast<TQELGraphicShape*>(copy.get())) cs->SetPicture(p);
    }
  } else if (auto* pict = dynamic_cast<const TQELGraphicPicture*>(g)) {
    TQELPicture* p = pict->GetPicture();
    if (p && pictures) p = pictures->AddIfNotHas(p);
    copy = g->CreateSame(p);
  } else {
    // The remaining kinds are created without a picture or a shape type.
    copy = g->CreateSame(nullptr);
  }
  if (copy) copy->Assign(g);
  // Goes through SetGraphic so that the copy's owner is this run and not the source's.
  SetGraphic(std::move(copy));
  FFullWidth = src->FFullWidth;
}

std::unique_ptr<TQELCharRun> TQELCharRunGraphic::Clone() const
{
  std::unique_ptr<TQELCharRun> r = TQELCharRun::Clone();
  // The cast holds because CreateSame answers a graphic run for a graphic run.
  auto* g = static_cast<TQELCharRunGraphic*>(r.get());
  // CreateSame made a bare graphic of the same kind; its contents are filled in here.
  if (g->FGraphic && FGraphic) g->FGraphic->Assign(FGraphic.get());
  g->FFullWidth = FFullWidth;
  return r;
}

TQELCharRunPicture::TQELCharRunPicture(TQELCharRuns* AParent, TStream* AStream, TQELPictureType APictType)
    : TQELCharRun(AParent, nullptr), FOrigdata(std::make_unique<TMemoryStream>()), FOrigType(aptUnknown)
{
  FText = u"\x0008";
  FBitmap = QELCreate<TQELBitmap>();
  if (AStream) {
    // Two things are kept from one stream: the decoded bitmap for display and the original bytes
    // for saving. Without a stream the picture stays empty and its type unknown.
    FOrigType = APictType;
    FBitmap->LoadFromStream(*AStream, APictType);
    // Decoding has moved the stream's position, so it goes back to the start before the raw bytes
    // are taken.
    AStream->SetPosition(0);
    FOrigdata->LoadFromStream(*AStream);
  }
}

TQELCharRunPicture::~TQELCharRunPicture() = default;

void TQELCharRunPicture::Assign(const TQELCharRun* CR)
{
  TQELCharRun::Assign(CR);
  auto* src = dynamic_cast<const TQELCharRunPicture*>(CR);
  if (!src) return;
  // The decoded bitmap is copied as well, so the stored bytes need not be decoded again.
  if (src->FBitmap && FBitmap) FBitmap->Assign(src->FBitmap.get());
  // The source bytes travel with the picture: a copy saved later must write
  // the same file data, not an empty one.
  FOrigdata->SetBytes(src->FOrigdata->Bytes().data(), src->FOrigdata->GetSize());
  FOrigType = src->FOrigType;
}

std::unique_ptr<TQELCharRun> TQELCharRunPicture::Clone() const
{
  std::unique_ptr<TQELCharRun> r = TQELCharRun::Clone();
  auto* p = static_cast<TQELCharRunPicture*>(r.get());
  // CreateSame produces a picture run without data, so bitmap, source bytes and type are all set
  // here.
  if (FBitmap && p->FBitmap) p->FBitmap->Assign(FBitmap.get());
  p->FOrigdata->SetBytes(FOrigdata->Bytes().data(), FOrigdata->GetSize());
  p->FOrigType = FOrigType;
  return r;
}

void TQELCharRunPicture::SavePictToFile(const std::u16string& AFilename) const
{
  // Writes the bytes as they were loaded, in their original format, and not the decoded bitmap.
  FOrigdata->SaveToFile(AFilename);
}

TQELCharRunHyperlink::TQELCharRunHyperlink(TQELCharRuns* AParent, const TQELCHPX* AList,
                                           TQELHyperlink* AHyperlink)
    : TQELCharRun(AParent, AList), FHyperlink(AHyperlink)
{
}

TQELCharRunHyperlink::~TQELCharRunHyperlink()
{
  // Gives back the one use this run stands for. The constructor does not take it: whoever creates
  // a hyperlink run calls Use, as InsertHyperlink, MakeHyperlink and CreateSame do.
  if (FHyperlink) FHyperlink->Release();
}

std::unique_ptr<TQELCharRun> TQELCharRunHyperlink::Clone() const
{
  // CreateSame already counted the copy's use: every hyperlink run holds
  // exactly one use, which its destructor gives back.
  return TQELCharRun::Clone();
}

void TQELCharRunHyperlink::TagFirstLast()
{
  // Call this on the first run of a link. The hyperlink runs directly after it have their last
  // flag cleared, and the final one gets it.
  FHLinkFirst = true;
  // A run at the end of the list, or without one, is first and last at once.
  if (!FParent || FIndex == FParent->Count() - 1) {
    FHLinkLast = true;
    return;
  }
  FHLinkLast = false;
  TQELCharRunHyperlink* last = this;
  for (int32_t i = FIndex + 1; i < FParent->Count(); ++i) {
    auto* h = dynamic_cast<TQELCharRunHyperlink*>(FParent->GetItems(i));
    // The first run that is no hyperlink ends the link, so the flag goes to the run before it.
    if (!h) break;
    h->FHLinkLast = false;
    last = h;
  }
  last->FHLinkLast = true;
}

TQELCharRunSimpleField::TQELCharRunSimpleField(TQELCharRuns* AParent, const TQELCHPX* AList,
                                               TQELSimpleField* ASimpField, bool AOwnsField)
    : TQELCharRun(AParent, AList), FSimpField(ASimpField), FOwnsField(AOwnsField)
{
  // The run starts with the field's text, so it takes part in lengths and positions.
  if (FSimpField) FText = FSimpField->AsText();
}

TQELCharRunSimpleField::~TQELCharRunSimpleField()
{
  // Several runs may point to one field; the one created as its owner deletes it, the others just
  // refer to it.
  if (FOwnsField) delete FSimpField;
}

TQELCharRun* TQELCharRunSimpleField::NextNotField() const
{
  if (!FParent) return nullptr;
  for (int32_t i = FIndex + 1; i < FParent->Count(); ++i) {
    auto* s = dynamic_cast<TQELCharRunSimpleField*>(FParent->GetItems(i));
    // Runs that show a field's result refer to the same field without owning it. The first run
    // that does not fit is the answer, and an owning run starts a field of its own.
    if (!s || s->FOwnsField || s->FSimpField != FSimpField) return FParent->GetItems(i);
  }
  return nullptr;
}

void TQELCharRunSimpleField::DeleteText()
{
  if (!FParent) return;
  const int32_t first = FIndex + 1;
  int32_t last = first;
  // Finds the end of the result runs before deleting, using the same test as NextNotField.
  while (last < FParent->Count()) {
    auto* s = dynamic_cast<TQELCharRunSimpleField*>(FParent->GetItems(last));
    if (!s || s->FOwnsField || s->FSimpField != FSimpField) break;
    ++last;
  }
  // Backwards, so that the indexes still to come stay right and a run that Delete refuses under
  // protection does not stall the loop.
  for (int32_t i = last - 1; i >= first; --i) FParent->Delete(i);
}

// ---- Linked marks -------------------------------------------------------------

TQELCharRunLinked::TQELCharRunLinked(TQELCharRuns* AParent, const TQELCHPX* ACHPX, TObject* AField,
                                     TQELCharRunLinkedType AType)
    : TQELCharRun(AParent, ACHPX), FField(AField), FLinkedType(AType), FOwnsField(AField != nullptr)
{
  // A mark created with a field owns it and wants to hear if the field is freed by somebody else.
  WatchField();
}

TQELCharRunLinked::~TQELCharRunLinked()
{
  // Unlinks the mark so that the chain stays whole and, if the mark has the field, passes it to a
  // neighbour. With marks A, B and C and the field on A, deleting A makes B the first mark and the
  // field's holder.
  TQELCharRunLinked* prev = FLinkedPrev;
  TQELCharRunLinked* next = FLinkedNext;
  if (!prev && next) {
    // First mark: the field and its ownership move on, so the field lives
    // until its last mark goes.
    next->FLinkedPrev = nullptr;
    if (FField) {
      next->FField = FField;
      next->FOwnsField = FOwnsField;
      FField = nullptr;
      FOwnsField = false;
      // The notification captured the mark that is going away, so it has to be set anew for the
      // new holder.
      next->WatchField();
    }
  } else if (prev && next) {
    prev->FLinkedNext = next;
    next->FLinkedPrev = prev;
    if (FField && FOwnsField) {
      // A middle mark that owns the field hands it on as well.
      next->FField = FField;
      next->FOwnsField = true;
      FField = nullptr;
      FOwnsField = false;
      next->WatchField();
    }
  } else if (prev) {
    // The last mark has nobody after it, so a field it owns goes back to the mark before.
    prev->FLinkedNext = nullptr;
    if (FField && FOwnsField) {
      prev->FField = FField;
      prev->FOwnsField = true;
      FField = nullptr;
      FOwnsField = false;
      prev->WatchField();
    }
  }
  FLinkedPrev = FLinkedNext = nullptr;
  // Still true only for a mark that had no neighbours: the field goes with it.
  if (FField && FOwnsField) {
    TObject* field = FField;
    FField = nullptr;
    // The notification is cleared before the delete; otherwise freeing the field would call
    // ForgetField on a mark that is being destroyed.
    if (auto* m = dynamic_cast<TQELMarkup*>(field)) m->FFreeNotify = nullptr;
    delete field;
  }
}

void TQELCharRunLinked::WatchField()
{
  // Only the owner listens, so a field has one listener. The callback holds a plain pointer to
  // this mark, so wherever the field leaves the mark, the callback must be replaced or cleared.
  if (!FOwnsField) return;
  if (auto* m = dynamic_cast<TQELMarkup*>(FField)) m->FFreeNotify = [this](TObject*) { ForgetField(); };
}

void TQELCharRunLinked::ForgetField()
{
  // Runs when the field is freed from outside. The pointer is kept aside because the loop clears
  // FField on this mark too, and the comparison must go on working for the rest.
  TObject* field = FField;
  for (TQELCharRunLinked* m = GetFirst(); m; m = m->FLinkedNext)
    if (m->FField == field) {
      m->FField = nullptr;
      m->FOwnsField = false;
    }
  FField = nullptr;
  FOwnsField = false;
}

TQELCharRunLinkedPos TQELCharRunLinked::Position() const
{
  // The place follows from the two neighbours alone, so it changes by itself as marks come and go.
  if (!FLinkedPrev && !FLinkedNext) return acrlpSingle;
  if (!FLinkedPrev) return acrlpFirst;
  if (!FLinkedNext) return acrlpLast;
  return acrlpMiddle;
}

TQELCharRunLinked* TQELCharRunLinked::GetFirst() const
{
  // Walks the chain, not the list, so the result may sit in another paragraph. The const_cast lets
  // const callers reach marks they may change.
  auto* r = const_cast<TQELCharRunLinked*>(this);
  while (r->FLinkedPrev) r = r->FLinkedPrev;
  return r;
}

TQELCharRunLinked* TQELCharRunLinked::GetLast() const
{
  auto* r = const_cast<TQELCharRunLinked*>(this);
  while (r->FLinkedNext) r = r->FLinkedNext;
  return r;
}

int32_t TQELCharRunLinked::LinkSpan() const
{
  int32_t n = 0;
  // Counts the marks of the chain, not the runs between them; a single mark gives 1.
  for (const TQELCharRunLinked* r = GetFirst(); r; r = r->FLinkedNext) ++n;
  return n;
}

void TQELCharRunLinked::LinkAfterLast(TQELCharRunLinked* ANew)
{
  // The new mark goes to the end of the chain whichever mark this is called on. ANew must not
  // belong to a chain yet, since its neighbours are overwritten.
  TQELCharRunLinked* last = GetLast();
  last->FLinkedNext = ANew;
  ANew->FLinkedPrev = last;
}

std::unique_ptr<TQELCharRunLinked> TQELCharRunLinked::NewKeeper(TQELCharRunLinked* AMark)
{
  if (!AMark) return nullptr;
  // The keeper is a mark in no list. While it lives, the destructors of the other marks have a
  // neighbour to pass the field to, so the field survives the removal of all its visible marks.
  auto keeper = std::make_unique<TQELCharRunLinked>(nullptr, nullptr, nullptr, AMark->FLinkedType);
  AMark->LinkAfterLast(keeper.get());
  return keeper;
}

TObject* TQELCharRunLinked::ReleaseField()
{
  // Answers null on a mark that does not own the field. On success the caller has to free the
  // field or give it to another mark.
  if (!FOwnsField || !FField) return nullptr;
  TObject* field = FField;
  FField = nullptr;
  FOwnsField = false;
  if (auto* m = dynamic_cast<TQELMarkup*>(field)) m->FFreeNotify = nullptr;
  return field;
}

void TQELCharRunLinked::LinkChain(const std::vector<TQELCharRunLinked*>& AChain, size_t AHolder, TObject* AField)
{
  for (size_t i = 0; i < AChain.size(); ++i) {
    TQELCharRunLinked* m = AChain[i];
    // Builds the chain anew in the order of AChain; former links and fields are simply
    // overwritten. The caller must have taken the field out with ReleaseField first and then
    // passes it as AField.
    m->FLinkedPrev = i > 0 ? AChain[i - 1] : nullptr;
    m->FLinkedNext = i + 1 < AChain.size() ? AChain[i + 1] : nullptr;
    m->FField = nullptr;
    m->FOwnsField = false;
  }
  // With no valid holder the marks are linked but carry no field, and the caller keeps AField.
  if (AHolder >= AChain.size() || !AField) return;
  TQELCharRunLinked* holder = AChain[AHolder];
  holder->FField = AField;
  holder->FOwnsField = true;
  holder->WatchField();
}

TQELCharRunLinked* TQELCharRunLinked::AddNext(const TQELCHPX* ACHPX, TQELCharRuns* ARuns)
{
  if (!ARuns) return nullptr;
  // Created without a field, so ownership stays with the mark that has it now.
  TQELCharRunLinked* r = ARuns->AddLinked(ACHPX, nullptr, FLinkedType);
  LinkAfterLast(r);
  // A mark added without formatting takes over that of the run before it, so it does not stand out
  // in the line.
  r->InheritPrevCHPXIfNil();
  return r;
}

TQELCharRunLinked* TQELCharRunLinked::AddNext(const TQELCHPX* ACHPX, TQELCharRuns* ARuns, TObject* APara)
{
  TQELCharRunLinked* r = AddNext(ACHPX, ARuns);
  // Set after construction, which leaves FOwnsField false: the paragraph is referred to and will
  // not be freed by the mark.
  if (r) r->FField = APara;
  return r;
}

TQELCharRunLinked* TQELCharRunLinked::InsertNext(TQELCharRuns* ARuns, int32_t AIndex)
{
  if (!ARuns) return nullptr;
  TQELCharRunLinked* r = ARuns->InsertLinked(nullptr, AIndex, FLinkedType);
  // The place in the chain does not depend on AIndex: the new mark becomes the last one, wherever
  // in the list it stands.
  LinkAfterLast(r);
  return r;
}

TQELCharRunLinked* TQELCharRunLinked::InsertNext(TQELCharRuns* ARuns, int32_t AIndex, TObject* APara)
{
  TQELCharRunLinked* r = InsertNext(ARuns, AIndex);
  if (r) r->FField = APara;
  return r;
}

// These answer null both for a field of another kind and for a mark that does not hold the field.
// Marks added by AddNext have none, so ask the mark that was created with it.
TQELBookmark* TQELCharRunLinked::AsBookmark() const { return dynamic_cast<TQELBookmark*>(FField); }
TQELPermission* TQELCharRunLinked::AsPermission() const { return dynamic_cast<TQELPermission*>(FField); }
TQELComment* TQELCharRunLinked::AsComment() const { return dynamic_cast<TQELComment*>(FField); }
TQELComplexField* TQELCharRunLinked::AsComplex() const { return dynamic_cast<TQELComplexField*>(FField); }

TQELCHPX* TQELCharRunLinked::TextCHPX() const
{
  if (!FParent) return nullptr;
  const TQELCharRunLinked* first = GetFirst();
  const TQELCharRunLinked* last = GetLast();
  // A chain may start or end in another paragraph. Then the search begins at this mark, or runs to
  // the end of this list.
  int32_t i1 = first->FParent == FParent ? first->FIndex : FIndex;
  int32_t i2 = last->FParent == FParent ? last->FIndex : FParent->Count() - 1;
  for (int32_t i = std::max(0, i1); i <= i2 && i < FParent->Count(); ++i) {
    TQELCharRun* r = FParent->GetItems(i);
    // The first plain text run decides, even if it has no set and the answer is null.
    if (r->Type_() == acrtText) return r->GetCHPX();
  }
  return nullptr;
}

// A placeholder of one character: the mark takes one position in the paragraph however many digits
// its number has when shown.
TQELCharRunFootnote::TQELCharRunFootnote(TQELCharRuns* AParent) : TQELCharRun(AParent, nullptr) { FText = u"0"; }

TQELCharRunFootnote::~TQELCharRunFootnote()
{
  // Copies of a mark refer to the same note, so the note's back reference is cleared only if it
  // means this run.
  if (FFootnote && FFootnote->FCharRun == this) FFootnote->FCharRun = nullptr;
}

std::u16string TQELCharRunFootnote::GetText() const
{
  // A custom mark is no number, so there is nothing to show here.
  if (FCustomMark) return std::u16string();
  if (!FFootnote) return u"?";
  // The document's numbering of the kind; a run outside any document
  // numbers as a document that says nothing.
  const TQELRootData* root = GetRootData();
  if (root && root->FDOP) return root->FDOP->NoteNumbering(FIsEndnote).NumberText(FFootnote->FIndex);
  return TQELNoteNumbering::Default(FIsEndnote).NumberText(FFootnote->FIndex);
}

TQELCharRunFldChar::TQELCharRunFldChar(TQELCharRuns* AParent, TQELCharRunFldCharType AType)
    : TQELCharRun(AParent, nullptr), FFldCharType(AType)
{
}

TQELCharRunInstrText::TQELCharRunInstrText(TQELCharRuns* AParent) : TQELCharRun(AParent, nullptr) {}

// ============================================================================
// TQELCharRuns
// ============================================================================

TQELCharRuns::TQELCharRuns(TQELRootData* ARootData) : TQELIndexObjectList(true), FRootData(ARootData)
{
  // The delete event is copied once, at creation; setting another one on the document later does
  // not reach this list.
  if (ARootData) FDeleteCREvent = ARootData->FDeleteCREvent;
}

TQELCharRuns::~TQELCharRuns()
{
  // The receivers may already be gone (or going): nothing reaches them now.
  FDeleteCREvent = nullptr;
  FDirtyCREvent = nullptr;
  FChangeEvent = nullptr;
  FUpdating = true;
  // Emptied here rather than in the base class because the destructor of a run reads this list's
  // events through FParent, and they must still exist.
  Clear();
}

void TQELCharRuns::Reindex()
{
  // A list that does not own its runs only borrows them, and their numbers belong to the owning
  // list.
  if (!OwnsObjects()) return;
  FStale = false;
  // Positions count from 1 and a run starts where the previous one ends. Lengths 3, 0 and 2 give
  // starts 1, 4 and 4, and the next run would start at 6.
  int32_t pos = 1;
  for (int32_t i = 0; i < Count(); ++i) {
    auto* r = static_cast<TQELCharRun*>(TQELIndexObjectList::GetItems(i));
    r->FIndex = i;
    r->FStartPos = pos;
    pos += r->Len();
  }
}

void TQELCharRuns::Notify(TQELIndexObject* AItem, TListNotification AAction)
{
  const int32_t n = Count();
  // Short cut for appending: the new last run can be numbered from the one before it, so building
  // a paragraph run by run does not renumber everything each time. It needs correct numbers in
  // that neighbour, hence the test of FStale.
  if (!FUpdating && !FStale && AAction == lnAdded && AItem && n > 0 &&
      TQELIndexObjectList::GetItems(n - 1) == AItem) {
    auto* r = static_cast<TQELCharRun*>(AItem);
    r->FIndex = n - 1;
    r->FStartPos = n > 1 ? GetItems(n - 2)->GetEndPos() : 1;
    return;
  }
  TQELIndexObjectList::Notify(AItem, AAction);
}

void TQELCharRuns::Sync(int32_t Index)
{
  if (Index < 0 || Index >= Count()) return;
  // Starts from the position of the run at Index, which must be right already. Indexes are not
  // touched, so after adding or removing runs Reindex is needed instead.
  int32_t pos = GetItems(Index)->FStartPos;
  for (int32_t i = Index; i < Count(); ++i) {
    TQELCharRun* r = GetItems(i);
    r->FStartPos = pos;
    pos += r->Len();
  }
}

TQELCharRun* TQELCharRuns::GetItems(int32_t Index) const
{
  return static_cast<TQELCharRun*>(TQELIndexObjectList::GetItems(Index));
}

TQELCharRun* TQELCharRuns::First() const { return Count() > 0 ? GetItems(0) : nullptr; }
TQELCharRun* TQELCharRuns::Last() const { return Count() > 0 ? GetItems(Count() - 1) : nullptr; }

TQELCharRun* TQELCharRuns::Next(const TQELCharRun* CR) const
{
  if (!CR) return nullptr;
  const int32_t i = CR->FIndex + 1;
  // A run that is not in a list has FIndex -1, which gives i = 0; the test i >= 1 keeps it from
  // answering the first run.
  return i >= 1 && i < Count() ? GetItems(i) : nullptr;
}

TQELCharRun* TQELCharRuns::Prev(const TQELCharRun* CR) const
{
  if (!CR) return nullptr;
  const int32_t i = CR->FIndex - 1;
  return i >= 0 && i < Count() ? GetItems(i) : nullptr;
}

// The position one past the last character, or 0 for an empty list.
int32_t TQELCharRuns::EndOfParaPos() const { return Count() > 0 ? Last()->GetEndPos() : 0; }

int32_t TQELCharRuns::TextLength() const
{
  // Counts what the reader sees, which differs from the positions: breaks and field marks take a
  // position but add nothing here.
  int32_t n = 0;
  for (int32_t i = 0; i < Count(); ++i) {
    TQELCharRun* r = GetItems(i);
    switch (r->Type_()) {
      case acrtBreak:
      case acrtLinked:
      case acrtFldChar:
      case acrtInstrText: break;
      // A note mark counts the characters of the number it shows.
      case acrtFootnote:
      // A mark shown as "12" adds 2, although its stored text is one character long.
      case acrtFootnoteRef: n += int32_t(r->GetText().size()); break;
      default: n += r->Len();
    }
  }
  return n;
}

// The single way in for new runs. An index that is negative or at least Count appends, and the
// insert methods use -1 for that. The list owns the run from here on; the pointer returned is for
// the caller's use.
template <class T>
T* TQELCharRuns::Put(std::unique_ptr<T> ARun, int32_t AIndex)
{
  T* p = ARun.get();
  p->FParent = this;
  if (AIndex < 0 || AIndex >= Count())
    TQELIndexObjectList::Add(static_cast<TQELIndexObject*>(ARun.release()));
  else
    TObjectList<TQELIndexObject>::Insert(AIndex, static_cast<TQELIndexObject*>(ARun.release()));
  return p;
}

TQELCharRun* TQELCharRuns::Add() { return Put(std::make_unique<TQELCharRun>(this, nullptr), -1); }
TQELCharRun* TQELCharRuns::Insert(int32_t AIndex)
{
  // Stricter than Put: a negative index is an error here, while AIndex equal to Count is allowed
  // and appends.
  if (AIndex < 0 || AIndex > Count()) ListIndexError(AIndex);
  return Put(std::make_unique<TQELCharRun>(this, nullptr), AIndex);
}
TQELCharRun* TQELCharRuns::Add(const TQELCHPX* List) { return Put(std::make_unique<TQELCharRun>(this, List), -1); }
TQELCharRun* TQELCharRuns::Insert(int32_t AIndex, const TQELCHPX* AList)
{
  if (AIndex < 0 || AIndex > Count()) ListIndexError(AIndex);
  return Put(std::make_unique<TQELCharRun>(this, AList), AIndex);
}

TQELCharRun* TQELCharRuns::Add(TQELCharRun* ACR)
{
  // The list takes ownership of ACR.
  return ACR ? Put(std::unique_ptr<TQELCharRun>(ACR), -1) : nullptr;
}

TQELCharRun* TQELCharRuns::Insert(int32_t AIndex, TQELCharRun* ACR)
{
  if (!ACR) return nullptr;
  if (AIndex < 0 || AIndex > Count()) {
    // The list is responsible for ACR from the moment of the call, so the run is freed before the
    // index error is raised.
    delete ACR;
    ListIndexError(AIndex);
  }
  return Put(std::unique_ptr<TQELCharRun>(ACR), AIndex);
}

void TQELCharRuns::Add(TQELCharRuns* ACRs)
{
  if (!ACRs || ACRs == this) return;
  // The runs change hands: ACRs is left empty, so that no run has two owners.
  BeginUpdate();
  ACRs->BeginUpdate();
  // Taking the first run each time keeps the order. The parent is changed before the run is added,
  // so its positions and events refer to its new list.
  while (ACRs->Count() > 0) {
    std::unique_ptr<TQELIndexObject> p = ACRs->ExtractAt(0);
    auto* r = static_cast<TQELCharRun*>(p.release());
    r->FParent = this;
    TQELIndexObjectList::Add(r);
  }
  ACRs->EndUpdate();
  EndUpdate();
}

TQELCharRunTab* TQELCharRuns::AddTab() { return Put(std::make_unique<TQELCharRunTab>(this), -1); }
TQELCharRunTab* TQELCharRuns::InsertTab(int32_t AIndex) { return Put(std::make_unique<TQELCharRunTab>(this), AIndex); }

TQELCharRunBreak* TQELCharRuns::AddBreak(TQELCharRunBreakType ABreakType)
{
  return Put(std::make_unique<TQELCharRunBreak>(this, ABreakType), -1);
}

TQELCharRunBreak* TQELCharRuns::InsertBreak(TQELCharRunBreakType ABreakType, int32_t AIndex)
{
  return Put(std::make_unique<TQELCharRunBreak>(this, ABreakType), AIndex);
}

TQELCharRunBreak* TQELCharRuns::AddMarker(int32_t AId)
{
  auto r = std::make_unique<TQELCharRunBreak>(this, acrbMarker);
  // The id is set before the run enters the list, so a marker is complete by the time it can be
  // found.
  r->FId = AId;
  return Put(std::move(r), -1);
}

TQELCharRunBreak* TQELCharRuns::InsertMarker(int32_t AId, int32_t AIndex)
{
  auto r = std::make_unique<TQELCharRunBreak>(this, acrbMarker);
  r->FId = AId;
  return Put(std::move(r), AIndex);
}

TQELCharRunPicture* TQELCharRuns::AddPicture(TStream* AStream, TQELPictureType APictType)
{
  return Put(std::make_unique<TQELCharRunPicture>(this, AStream, APictType), -1);
}

TQELCharRunPicture* TQELCharRuns::InsertPicture(TStream* AStream, TQELPictureType APictType, int32_t AIndex)
{
  return Put(std::make_unique<TQELCharRunPicture>(this, AStream, APictType), AIndex);
}

TQELCharRunPicture* TQELCharRuns::AddPicture(const std::u16string& AFilename)
{
  return InsertPicture(AFilename, -1);
}

TQELCharRunPicture* TQELCharRuns::InsertPicture(const std::u16string& AFilename, int32_t AIndex)
{
  const TQELPictureType t = PictureTypeFromExt(ExtractFileExt(AFilename));
  // A file whose type is not recognised by its extension is not opened; the run is still inserted,
  // without a picture, so the caller gets a place in the text either way.
  if (t == aptUnknown) return Put(std::make_unique<TQELCharRunPicture>(this, nullptr, aptUnknown), AIndex);
  // Sharing is not restricted, so the file may be open elsewhere. The run keeps its own copy of
  // the bytes, and the file is closed on return.
  TFileStream fs(AFilename, fmOpenRead | fmShareDenyNone);
  return Put(std::make_unique<TQELCharRunPicture>(this, &fs, t), AIndex);
}

TQELCharRunGraphic* TQELCharRuns::AddGraphic(std::unique_ptr<TQELGraphicObj> AGraphic)
{
  return Put(std::make_unique<TQELCharRunGraphic>(this, std::move(AGraphic)), -1);
}

TQELCharRunGraphic* TQELCharRuns::InsertGraphic(std::unique_ptr<TQELGraphicObj> AGraphic, int32_t AIndex)
{
  return Put(std::make_unique<TQELCharRunGraphic>(this, std::move(AGraphic)), AIndex);
}

TQELCharRunGraphic* TQELCharRuns::AddGraphic(TQELPicture* APicture)
{
  return AddGraphic(std::make_unique<TQELGraphicPicture>(APicture));
}

TQELCharRunGraphic* TQELCharRuns::InsertGraphic(TQELPicture* APicture, int32_t AIndex)
{
  return InsertGraphic(std::make_unique<TQELGraphicPicture>(APicture), AIndex);
}

namespace {
std::unique_ptr<TQELCharRunFootnote> MakeNote(TQELCharRuns* AList, bool ARef, bool AEndnote)
{
  // The note itself is not attached here: FFootnote must be set by the caller, and until then the
  // mark shows "?".
  auto r = std::make_unique<TQELCharRunFootnote>(AList);
  r->FIsRef = ARef;
  r->FIsEndnote = AEndnote;
  return r;
}
}  // namespace

TQELCharRunFootnote* TQELCharRuns::AddFootnote() { return Put(MakeNote(this, false, false), -1); }
TQELCharRunFootnote* TQELCharRuns::AddFootnoteRef() { return Put(MakeNote(this, true, false), -1); }
TQELCharRunFootnote* TQELCharRuns::AddEndnote() { return Put(MakeNote(this, false, true), -1); }
TQELCharRunFootnote* TQELCharRuns::AddEndnoteRef() { return Put(MakeNote(this, true, true), -1); }
TQELCharRunFootnote* TQELCharRuns::InsertFootnote(int32_t AIndex) { return Put(MakeNote(this, false, false), AIndex); }
TQELCharRunFootnote* TQELCharRuns::InsertFootnoteRef(int32_t AIndex) { return Put(MakeNote(this, true, false), AIndex); }
TQELCharRunFootnote* TQELCharRuns::InsertEndnote(int32_t AIndex) { return Put(MakeNote(this, false, true), AIndex); }
TQELCharRunFootnote* TQELCharRuns::InsertEndnoteRef(int32_t AIndex) { return Put(MakeNote(this, true, true), AIndex); }

TQELCharRunLinked* TQELCharRuns::AddLinked(const TQELCHPX* ACHPX, TObject* AField, TQELCharRunLinkedType AType)
{
  // A field passed here becomes the new mark's property, see the constructor.
  return Put(std::make_unique<TQELCharRunLinked>(this, ACHPX, AField, AType), -1);
}

TQELCharRunLinked* TQELCharRuns::InsertLinked(TObject* AField, int32_t AIndex, TQELCharRunLinkedType AType)
{
  return Put(std::make_unique<TQELCharRunLinked>(this, nullptr, AField, AType), AIndex);
}

TQELCharRunLinked* TQELCharRuns::AddLinkedPara(const TQELCHPX* ACHPX, TObject* APara)
{
  TQELCharRunLinked* r = AddLinked(ACHPX, nullptr, acrltRevision);
  // Assigned after creation on purpose of ownership: passed to AddLinked, the paragraph would
  // belong to the mark and be deleted with it.
  r->FField = APara;
  return r;
}

TQELCharRunLinked* TQELCharRuns::InsertLinkedPara(TObject* APara, int32_t AIndex)
{
  TQELCharRunLinked* r = InsertLinked(nullptr, AIndex, acrltRevision);
  r->FField = APara;
  return r;
}

TQELCharRunSimpleField* TQELCharRuns::AddSimpleField(const TQELCHPX* ACHPX, TQELSimpleField* ASimpField,
                                                     bool AOwnsField)
{
  return Put(std::make_unique<TQELCharRunSimpleField>(this, ACHPX, ASimpField, AOwnsField), -1);
}

TQELCharRunSimpleField* TQELCharRuns::InsertSimpleField(const TQELCHPX* ACHPX, TQELSimpleField* ASimpField,
                                                        bool AOwnsField, int32_t AIndex)
{
  return Put(std::make_unique<TQELCharRunSimpleField>(this, ACHPX, ASimpField, AOwnsField), AIndex);
}

TQELCharRunHyperlink* TQELCharRuns::AddHyperlink(const TQELCHPX* ACHPX, TQELHyperlink* AHyperlink)
{
  return InsertHyperlink(ACHPX, AHyperlink, -1);
}

TQELCharRunHyperlink* TQELCharRuns::InsertHyperlink(const TQELCHPX* ACHPX, TQELHyperlink* AHyperlink,
                                                    int32_t AIndex)
{
  auto r = std::make_unique<TQELCharRunHyperlink>(this, ACHPX, AHyperlink);
  // The use is taken for the run, whose destructor releases it. Without it the hyperlink would be
  // released once too often.
  if (AHyperlink) AHyperlink->Use();
  return Put(std::move(r), AIndex);
}

void TQELCharRuns::AddRevision(const TQELRevisionData* ARevision)
{
  // Every run gets a clone of its own, replacing the revision it had; null clears the revisions.
  for (int32_t i = 0; i < Count(); ++i) GetItems(i)->FRevision = CloneRevision(ARevision);
}

// ---- Deleting and moving -------------------------------------------------------------

void TQELCharRuns::Delete(int32_t AIndex)
{
  TQELCharRun* r = GetItems(AIndex);
  // Refused without an error under protection, so a caller that loops until the list is empty
  // would not end.
  if (r->GetReadOnlyActive()) return;
  // Announced before the deletion, while the mark is still in its chain and the receiver can reach
  // the field and the other marks.
  if (r->Type_() == acrtLinked && FDeleteCREvent) FDeleteCREvent(r);
  TObjectList<TQELIndexObject>::Delete(AIndex);
}

void TQELCharRuns::_DeleteLinked(int32_t AIndex)
{
  auto* l = dynamic_cast<TQELCharRunLinked*>(GetItems(AIndex));
  if (!l) throw QELException(u"Char run is not linked");
  // Collect the chain first: deleting a mark relinks the others.
  std::vector<TQELCharRunLinked*> marks;
  for (TQELCharRunLinked* m = l->GetFirst(); m; m = m->GetLinkedNext()) marks.push_back(m);
  // From the last mark to the first, so a field held by the first mark stays until the end and
  // need not be handed along.
  for (size_t i = marks.size(); i-- > 0;) {
    TQELCharRunLinked* m = marks[i];
    // The marks may stand in different paragraphs, so each is deleted through its own list. A mark
    // in no list, such as a keeper, is left alone.
    if (m->GetParent()) m->GetParent()->Delete(m->GetIndex());
  }
}

void TQELCharRuns::DeleteLinkedAndContent(int32_t AIndex)
{
  auto* l = dynamic_cast<TQELCharRunLinked*>(GetItems(AIndex));
  if (!l) throw QELException(u"Char run is not linked");
  TQELCharRunLinked* first = l->GetFirst();
  TQELCharRunLinked* last = l->GetLast();
  // When an end of the chain lies in another list, the range reaches to this list's beginning or
  // end; the part in the other lists is not touched.
  int32_t i1 = first->GetParent() == this ? first->GetIndex() : 0;
  int32_t i2 = last->GetParent() == this ? last->GetIndex() : Count() - 1;
  if (i1 > i2) std::swap(i1, i2);
  BeginUpdate();
  // Deletes through the base list, so neither protection nor the delete event applies. Going
  // backwards keeps the indexes valid.
  for (int32_t i = i2; i >= i1; --i) TObjectList<TQELIndexObject>::Delete(i);
  EndUpdate();
}

std::unique_ptr<TQELCharRun> TQELCharRuns::Detach(int32_t AIndex)
{
  const bool upd = FUpdating;
  FUpdating = true;  // the remaining runs keep their numbers
  std::unique_ptr<TQELIndexObject> p = ExtractAt(AIndex);
  FUpdating = upd;
  // The numbers now have a gap, so the next append must not take the short cut in Notify.
  FStale = true;
  auto* r = static_cast<TQELCharRun*>(p.release());
  r->FParent = nullptr;  // it may outlive this list
  return std::unique_ptr<TQELCharRun>(r);
}

void TQELCharRuns::Move(int32_t ASourceIndex, TQELCharRuns* ADest)
{
  if (!ADest || ADest == this || ASourceIndex < 0) return;
  BeginUpdate();
  ADest->BeginUpdate();
  // Moves the tail of the list. The next run slides into ASourceIndex after each extraction, so
  // the index stays put and the order is kept; an index at or past the end moves nothing.
  while (Count() > ASourceIndex) {
    std::unique_ptr<TQELIndexObject> p = ExtractAt(ASourceIndex);
    auto* r = static_cast<TQELCharRun*>(p.release());
    r->FParent = ADest;
    ADest->TQELIndexObjectList::Add(r);
  }
  ADest->EndUpdate();
  EndUpdate();
}

void TQELCharRuns::SnatchGraphic(TQELGraphicObj* AGraphic)
{
  for (int32_t i = 0; i < Count(); ++i) {
    auto* g = dynamic_cast<TQELCharRunGraphic*>(GetItems(i));
    // Matched by object identity. After the release the caller is the graphic's owner.
    if (g && g->GetGraphic() == AGraphic) {
      // The graphic must survive whether the run goes or not.
      (void)g->ReleaseGraphic().release();
      if (g->GetReadOnlyActive()) {
        // The delete would be refused: take the run out anyway, a graphic
        // run without its graphic must not stay behind.
        TObjectList<TQELIndexObject>::Delete(i);
      } else {
        Delete(i);
      }
      return;
    }
  }
}

void TQELCharRuns::ClearMisspelled()
{
  for (int32_t i = 0; i < Count(); ++i) {
    TQELCharRun* r = GetItems(i);
    if (r->FCHPX) {
      r->FCHPX->Remove(zociMisspelled);
      // The item may have been the only one; an empty set would merely hide that the run has no
      // formatting.
      r->DeleteCHPXIfEmpty();
    }
  }
}

// ---- Copying ----------------------------------------------------------------------------

std::unique_ptr<TQELCharRun> TQELCharRuns::CreateSame(const TQELCharRun* ACR)
{
  // Answers a run of ACR's kind for this list, not yet inserted and without formatting. Apart from
  // note marks its text is empty too. Clone, or Assign in Append, supplies the rest.
  if (!ACR) throw QELException(u"Unhandled char run");
  std::unique_ptr<TQELCharRun> r;
  const TQELRevisionData* revision = ACR->GetRevision();
  switch (ACR->Type_()) {
    case acrtText: r = std::make_unique<TQELCharRun>(this, nullptr); break;
    // A copy of a run is a run of its kind: a field character stays a
    // field character, a field's instruction an instruction, a note's
    // reference a reference to the same note.
    case acrtFldChar:
      r = std::make_unique<TQELCharRunFldChar>(this, static_cast<const TQELCharRunFldChar*>(ACR)->FFldCharType);
      break;
    case acrtInstrText: {
      auto* src = static_cast<const TQELCharRunInstrText*>(ACR);
      auto instr = std::make_unique<TQELCharRunInstrText>(this);
      instr->FInstrText = src->FInstrText;
      instr->FInstrId = src->FInstrId;
      r = std::move(instr);
      break;
    }
    case acrtTab: {
      auto tab = std::make_unique<TQELCharRunTab>(this);
      tab->FPositional = static_cast<const TQELCharRunTab*>(ACR)->FPositional;
      r = std::move(tab);
      break;
    }
    case acrtBreak:
      r = std::make_unique<TQELCharRunBreak>(this, static_cast<const TQELCharRunBreak*>(ACR)->FBreakType);
      break;
    case acrtGraphic: {
      const TQELGraphicObj* g = static_cast<const TQELCharRunGraphic*>(ACR)->GetGraphic();
      // Only the kind of graphic is settled here; picture, shape type and contents follow when the
      // copy is filled.
      r = std::make_unique<TQELCharRunGraphic>(this, g ? g->CreateSame(nullptr) : nullptr);
      break;
    }
    case acrtPicture: r = std::make_unique<TQELCharRunPicture>(this, nullptr, aptUnknown); break;
    case acrtHyperlink: {
      TQELHyperlink* src = static_cast<const TQELCharRunHyperlink*>(ACR)->GetHyperlink();
      TQELHyperlink* h = src;
      if (src && FRootData && FRootData->FHyperlinks) {
        // Hyperlinks belong to the document and are matched by address, so copying a linked run
        // within a document or back and forth does not pile up equal links.
        h = FRootData->FHyperlinks->FindByAddress(src->FAddress);
        if (!h) {
          h = FRootData->FHyperlinks->Add(src->FAddress, src->FType);
          h->FId = src->FId;
        }
      }
      // The new run gives a use back when it goes: it takes one now.
      if (h) h->Use();
      r = std::make_unique<TQELCharRunHyperlink>(this, nullptr, h);
      break;
    }
    case acrtSimpleField: {
      auto* s = static_cast<const TQELCharRunSimpleField*>(ACR);
      // The owning run needs a field of its own, since both runs will delete theirs. Formulas have
      // a class of their own and must be created as such.
      if (s->GetOwnsField()) {
        TQELSimpleField* src = s->GetSimpField();
        TQELSimpleField* f = nullptr;
        if (src) {
          std::unique_ptr<TQELSimpleField> nf = src->FType == asftFormula
                                                    ? std::make_unique<TQELFormulaField>(src->GetInstrText())
                                                    : std::make_unique<TQELSimpleField>(src->GetInstrText(), src->FType);
          nf->Assign(src);
          f = nf.release();
        }
        r = std::make_unique<TQELCharRunSimpleField>(this, nullptr, f, f != nullptr);
      } else {
        auto* prev = s->GetParent() ? dynamic_cast<TQELCharRunSimpleField*>(s->GetParent()->Prev(s)) : nullptr;
        if (!prev) throw QELException(u"Unhandled char run");
        r = std::make_unique<TQELCharRunSimpleField>(this, nullptr, prev->GetSimpField(), false);
        revision = prev->GetRevision();
      }
      break;
    }
    case acrtLinked:
      // Only a bookmark mark is copied as a linked mark, and without its field, so source and copy
      // do not both own it. The other linked kinds become plain runs.
      if (static_cast<const TQELCharRunLinked*>(ACR)->GetLinkedType() == acrltBookmark)
        r = std::make_unique<TQELCharRunLinked>(this, nullptr, nullptr, acrltBookmark);
      else
        r = std::make_unique<TQELCharRun>(this, nullptr);
      break;
    case acrtFootnote:
    case acrtFootnoteRef: {
      auto* src = static_cast<const TQELCharRunFootnote*>(ACR);
      auto note = std::make_unique<TQELCharRunFootnote>(this);
      // The copy refers to the same note; the note's own back reference still points to the
      // original mark.
      note->FFootnote = src->FFootnote;
      note->FIsRef = src->FIsRef;
      note->FIsEndnote = src->FIsEndnote;
      note->SetCustomMark(src->FCustomMark);
      r = std::move(note);
      break;
    }
    default: throw QELException(u"Unhandled char run");
  }
  // A note mark keeps the one place it stands for.
  if (!r->IsNoteMark()) r->FText.clear();
  if (revision) r->FRevision = revision->Clone();
  return r;
}

void TQELCharRuns::Append(const TQELCharRuns* CRS)
{
  if (!CRS || CRS == this) return;
  BeginUpdate();
  try {
    for (int32_t i = 0; i < CRS->Count(); ++i) {
      const TQELCharRun* src = CRS->GetItems(i);
      std::unique_ptr<TQELCharRun> r = CreateSame(src);
      r->FParent = this;
      // Assign is virtual and brings text, formatting and the extra fields of the run's kind. The
      // parent must be set by then, because it leads to the document whose styles and pictures are
      // used.
      r->Assign(src);
      Put(std::move(r), -1);
    }
  } catch (...) {
    // CreateSame throws for runs it cannot copy. The update must be closed even then; the runs
    // appended so far stay in the list.
    EndUpdate();
    throw;
  }
  EndUpdate();
}

void TQELCharRuns::Assign(const TQELCharRuns* ARuns)
{
  // Has to come before Clear, which would destroy the source. A null source just empties the list.
  if (ARuns == this) return;
  BeginUpdate();
  Clear();
  EndUpdate();
  Append(ARuns);
}

// ---- Searching ------------------------------------------------------------------------------

TQELCharRun* TQELCharRuns::FindAbsolute(int32_t CP, bool AReturnExact) const
{
  if (Count() == 0) return nullptr;
  // A position at or past the end gives the last run, which is where typing at the end of the
  // paragraph goes on.
  if (CP >= EndOfParaPos()) {
    TQELCharRun* r = Last();
    // For a linked mark the last one of its chain is answered, and that may be in another list.
    if (auto* l = dynamic_cast<TQELCharRunLinked*>(r)) return l->GetLast();
    return r;
  }
  // Binary search, which relies on start positions being current. With starts 1, 4 and 9, position
  // 6 meets the middle run first and is found there.
  int32_t lo = 0, hi = Count() - 1;
  TQELCharRun* found = nullptr;
  while (lo <= hi) {
    const int32_t mid = (lo + hi) / 2;
    TQELCharRun* r = GetItems(mid);
    if (CP >= r->FStartPos && CP < r->FStartPos + r->Len()) {
      found = r;
      break;
    }
    // An empty run contains no position, so the search passes over it to the neighbour that has
    // the character.
    if (CP < r->FStartPos) hi = mid - 1; else lo = mid + 1;
  }
  if (!found) return nullptr;
  if (auto* l = dynamic_cast<TQELCharRunLinked*>(found)) found = l->GetLast();
  // A mark from another list has an index that means nothing here, so the step back below is left
  // out for it.
  if (AReturnExact || found->GetParent() != this) return found;
  int32_t i = found->FIndex;
  // Empty text runs share the position of the run after them. Unless the exact run is wanted, the
  // first of them is answered, so text can go into a run that was prepared for it.
  while (i > 0) {
    TQELCharRun* p = GetItems(i - 1);
    if (p->Len() != 0 || !IsTextLike(p->Type_())) break;
    --i;
  }
  return GetItems(i);
}

TQELCharRun* TQELCharRuns::FindRelative(int32_t CP) const
{
  // Kept for callers written against the old contract; answers the run
  // holding paragraph position CP like FindAbsolute.
  return FindAbsolute(CP, true);
}

TQELCharRunBreak* TQELCharRuns::FindMarker(int32_t AId) const
{
  for (int32_t i = 0; i < Count(); ++i)
    if (auto* b = dynamic_cast<TQELCharRunBreak*>(GetItems(i)); b && b->FBreakType == acrbMarker && b->FId == AId)
      return b;
  return nullptr;
}

TQELCharRunInstrText* TQELCharRuns::FindInstrText(const std::u16string& AInstr) const
{
  // Compares the beginning of the instruction only. AddComplexField and BeginTOC store a leading
  // blank, so AInstr must start with one to match theirs.
  for (int32_t i = 0; i < Count(); ++i)
    if (auto* t = dynamic_cast<TQELCharRunInstrText*>(GetItems(i));
        t && t->FInstrText.compare(0, AInstr.size(), AInstr) == 0)
      return t;
  return nullptr;
}

TQELCharRunFootnote* TQELCharRuns::FindFootnoteEndnote(bool AEndnote) const
{
  // Finds the mark that belongs to the note itself; references to notes are passed over.
  for (int32_t i = 0; i < Count(); ++i)
    if (auto* f = dynamic_cast<TQELCharRunFootnote*>(GetItems(i)); f && !f->FIsRef && f->FIsEndnote == AEndnote)
      return f;
  return nullptr;
}

bool TQELCharRuns::IsEqualCHPX(const TQELCharRun* CR1, const TQELCharRun* CR2)
{
  return IsSameFormat(CR1 ? CR1->GetCHPX() : nullptr, CR2 ? CR2->GetCHPX() : nullptr);
}

bool TQELCharRuns::IsSameFormat(const TQELCHPX* A, const TQELCHPX* B)
{
  // A missing set and an empty one mean the same, so runs that differ in nothing else can still be
  // joined.
  const bool noneA = !A || A->Count() == 0, noneB = !B || B->Count() == 0;
  if (noneA || noneB) return noneA && noneB;
  return A->Equal(B);
}

bool TQELCharRuns::IsSplitWordNext(const TQELCharRun* CR) const
{
  if (!CR || CR->FIndex >= Count() - 1) return false;
  const TQELCharRun* n = GetItems(CR->FIndex + 1);
  // No blank on either side of the boundary means that one word continues across the two runs.
  return !CharIsWhitespace(CR->LastChar()) && !CharIsWhitespace(n->FirstChar());
}

bool TQELCharRuns::IsSplitWordPrev(const TQELCharRun* CR) const
{
  if (!CR || CR->FIndex < 1) return false;
  const TQELCharRun* p = GetItems(CR->FIndex - 1);
  return !CharIsWhitespace(CR->FirstChar()) && !CharIsWhitespace(p->LastChar());
}

// ---- Splitting and joining ------------------------------------------------------------

std::unique_ptr<TQELCharRun> TQELCharRuns::Split(TQELCharRun* ACR, int32_t ACP)
{
  if (!ACR) throw QELException(u"Invalid pos in Split");
  // ACP is a paragraph position and becomes the first character of the new run. "Hello" starting
  // at 11 and split at 13 has offset 2: ACR keeps "He" and the answer holds "llo".
  const int32_t offset = ACP - ACR->FStartPos;
  // Offsets from 0 to the length minus 1 pass, so the new run gets at least one character, while
  // ACR may become empty.
  if (offset + 1 < 1 || offset + 1 > ACR->Len()) throw QELException(u"Invalid pos in Split");
  if (ACR->IsAtom()) throw QELException(u"Char run is atom");
  // Cloning gives the right part the same kind, formatting and revision. It is not in the list
  // yet; inserting it is up to the caller.
  std::unique_ptr<TQELCharRun> r = ACR->Clone();
  // Stored text moves unchanged (never the capitals-transformed display text);
  // the split itself is no edit, so protection does not refuse it.
  r->FText = ACR->FText.substr(size_t(offset));
  ACR->FText.resize(size_t(offset));
  // The runs after ACR now start earlier, until the new run is inserted.
  if (ACR->FIndex >= 0 && !FUpdating) Sync(ACR->FIndex);
  ACR->MakeDirty();
  return r;
}

TQELCharRun* TQELCharRuns::SplitAndInsert(TQELCharRun* ACR, int32_t ACP)
{
  if (!ACR) return nullptr;
  std::unique_ptr<TQELCharRun> r;
  if (ACP < ACR->GetEndPos()) {
    r = Split(ACR, ACP);
  } else {
    // At or past the end there is nothing to split off: an empty run with the same formatting is
    // added, ready for new text.
    r = ACR->Clone();
    r->FText.clear();
  }
  return Put(std::move(r), ACR->FIndex + 1);
}

void TQELCharRuns::Combine() { Combine2(0, Count() - 1); }
void TQELCharRuns::Combine2() { Combine2(0, Count() - 1); }

void TQELCharRuns::Combine(TQELCharRun* CR1, TQELCharRun* CR2)
{
  if (!CR1 && !CR2) return;
  // One missing run stands for the other, so a single run can be given.
  if (!CR1) CR1 = CR2;
  if (!CR2) CR2 = CR1;
  if (CR1->IsAtom() || CR2->IsAtom()) return;
  // The range is widened by one run on either side so that the outer neighbours can be joined too:
  // indexes 3 and 5 give 2 to 6.
  Combine(std::max(0, CR1->FIndex - 1), std::min(Count() - 1, CR2->FIndex + 1));
}

namespace {
// A join under enforced protection may only touch runs that may change.
bool MayChange(const TQELCharRun* A) { return !A->GetReadOnlyActive(); }
}  // namespace

void TQELCharRuns::Combine2(int32_t AI1, int32_t AI2) { Join(AI1, AI2, true); }

void TQELCharRuns::Combine(int32_t AI1, int32_t AI2) { Join(AI1, AI2, false); }

void TQELCharRuns::Join(int32_t AI1, int32_t AI2, bool AWithRevisions)
{
  if (Count() == 0) return;
  // Bounds are clamped to the list, so callers may pass a range that is too wide.
  const int32_t lo = std::max(0, AI1);
  const int32_t hi = std::min(AI2, Count() - 1);
  BeginUpdate();
  if (lo < hi) {
    // The runs from lo on come off the list at its end (nothing moves),
    // the last one first; those of the range are walked once with the run
    // being built and go back, with those after the range, as they stay.
    std::vector<std::unique_ptr<TQELIndexObject>> rest;
    rest.reserve(size_t(Count() - lo));
    while (Count() > lo) rest.push_back(ExtractAt(Count() - 1));
    // The runs were taken from the end, so the last entry of rest is the lowest one still waiting.
    auto next = [&rest] {
      std::unique_ptr<TQELIndexObject> p = std::move(rest.back());
      rest.pop_back();
      return p;
    };
    // Runs joined into another or empty, freed once the list is whole
    // again, in the order they were taken.
    std::vector<std::unique_ptr<TQELIndexObject>> gone;
    std::unique_ptr<TQELIndexObject> built = next();
    // One pass with "built" as the run that grows: "ab", "cd" and "" of equal format become
    // "abcd", then absorb the empty run, and a single run goes back.
    for (int32_t i = lo + 1; i <= hi; ++i) {
      std::unique_ptr<TQELIndexObject> item = next();
      auto* a = static_cast<TQELCharRun*>(built.get());
      auto* b = static_cast<TQELCharRun*>(item.get());
      // A join needs the same kind, compatible revisions, equal formatting and permission to
      // change both runs. Without AWithRevisions, revised runs are left out altogether.
      const bool joins = a->CanCombine(b) && IsEqualCHPX(a, b) && MayChange(a) && MayChange(b) &&
                         (AWithRevisions || (a->IsNotAtom() && b->IsNotAtom() && !a->GetRevision() && !b->GetRevision()));
      if (joins) {
        // The left run stays and keeps its formatting and revision; the stored text is appended,
        // not the displayed one.
        a->FText += b->FText;
        gone.push_back(std::move(item));
      } else if (a->Type_() == acrtText && a->FText.empty() && MayChange(a)) {
        // An empty text run that did not join gives way to the run after it, even if the two are
        // formatted differently.
        gone.push_back(std::move(built));
        built = std::move(item);
      } else if (AWithRevisions && b->Type_() == acrtText && b->FText.empty() && MayChange(b)) {
        // Empty runs on the right are dropped only by the variant that also joins revised runs.
        gone.push_back(std::move(item));
      } else {
        // Nothing fits, so the run built so far is finished and the next one takes its place.
        TQELIndexObjectList::Add(built.release());
        built = std::move(item);
      }
    }
    // The last run is still in hand when the range ends; those after the range follow unchanged.
    TQELIndexObjectList::Add(built.release());
    while (!rest.empty()) TQELIndexObjectList::Add(next().release());
    for (std::unique_ptr<TQELIndexObject>& run : gone) run.reset();
  }
  EndUpdate();
}

TQELCharRunHyperlink* TQELCharRuns::MakeHyperlink(TQELHyperlink* AHyperlink, int32_t AIndex)
{
  TQELCharRun* old = GetItems(AIndex);
  auto h = std::make_unique<TQELCharRunHyperlink>(this, old->GetCHPX(), AHyperlink);
  h->FText = old->FText;  // stored text, set regardless of protection
  // The use belongs to the new run, whose destructor gives it back.
  if (AHyperlink) AHyperlink->Use();
  TQELCharRunHyperlink* p = h.get();
  // SetItems frees the old run after the new one took its slot.
  SetItems(AIndex, h.release());
  return p;
}

void TQELCharRuns::SplitAllAtChar(char16_t AChar)
{
  // Count is read again on every pass, so the right part of a split is visited next and split
  // further. "a;b;c" at ';' becomes "a;", "b;" and "c": the character stays with the left part.
  for (int32_t i = 0; i < Count(); ++i) {
    TQELCharRun* r = GetItems(i);
    if (r->IsAtom()) continue;
    const size_t k = r->GetRawText().find(AChar);
    // A split needs something on the right: a trailing AChar stays.
    if (k != std::u16string::npos && k + 1 < r->GetRawText().size())
      SplitAndInsert(r, r->GetStartPos() + int32_t(k) + 1);
  }
}

// ---- Characters and words ------------------------------------------------------------------

bool TQELCharRuns::NextChar(TQELCharRun*& CR, int32_t& P, char16_t& C) const
{
  // P moves before the character is read, so start one position before the first character wanted.
  // P stays moved when the answer is false.
  ++P;
  if (P > EndOfParaPos()) return false;
  // The search begins at CR, which must not lie behind P; with null it begins at the first run.
  int32_t i = CR ? CR->FIndex : 0;
  for (; i >= 0 && i < Count(); ++i) {
    TQELCharRun* r = GetItems(i);
    // An empty run never satisfies this, so it is passed over.
    if (r->FStartPos <= P && P <= r->FStartPos + r->Len() - 1) {
      const std::u16string t = r->GetText();
      const int64_t k = int64_t(P) - r->FStartPos;
      // The displayed text can be shorter than the stored one, as with a custom note mark, so the
      // index is checked and 0 is given instead.
      C = k >= 0 && k < int64_t(t.size()) ? t[size_t(k)] : char16_t(0);
      CR = r;
      return true;
    }
  }
  CR = nullptr;
  return false;
}

bool TQELCharRuns::PrevChar(TQELCharRun*& CR, int32_t& P, char16_t& C) const
{
  --P;
  if (P < 1) return false;
  // The upper limit guards against an index that is past the end of the list; with null the search
  // begins at the last run.
  int32_t i = CR ? std::min(CR->FIndex, Count() - 1) : Count() - 1;
  for (; i >= 0; --i) {
    TQELCharRun* r = GetItems(i);
    if (r->FStartPos <= P && P <= r->FStartPos + r->Len() - 1) {
      const std::u16string t = r->GetText();
      const int64_t k = int64_t(P) - r->FStartPos;
      C = k >= 0 && k < int64_t(t.size()) ? t[size_t(k)] : char16_t(0);
      CR = r;
      return true;
    }
  }
  CR = nullptr;
  return false;
}

TQELCharRun* TQELCharRuns::FindBeginningOfWord(int32_t& P, TQELCharRun* CR) const
{
  if (!CR || CR->FText.empty()) return nullptr;
  const char16_t c0 = CR->CPGetChar(P);
  // A start on punctuation is in no word, so the answer is null and P stays.
  if (CharIsPunctuation(c0)) return nullptr;
  TQELCharRun* cr = CR;
  char16_t c = 0;
  for (;;) {
    if (!PrevChar(cr, P, c)) {
      // No punctuation before the start of the paragraph: the word begins with its first
      // character.
      P = 1;
      return First();
    }
    if (CharIsPunctuation(c)) {
      // The search went one too far, onto the punctuation. Stepping forward puts P on the word's
      // first character and cr on the run holding it, which may be the next one.
      NextChar(cr, P, c);
      return cr;
    }
  }
}

TQELCharRun* TQELCharRuns::FindEndOfWord(int32_t& P, TQELCharRun* CR) const
{
  if (!CR || CR->FText.empty()) return nullptr;
  const char16_t c0 = CR->CPGetChar(P);
  if (CharIsPunctuation(c0)) return nullptr;
  TQELCharRun* cr = CR;
  char16_t c = 0;
  for (;;) {
    if (!NextChar(cr, P, c)) {
      // The paragraph ends with the word, so P is the position after the last character.
      P = EndOfParaPos();
      return Last();
    }
    // P stays on the character that ended the word, so the word is the range from its beginning up
    // to but not including P.
    if (CharIsPunctuation(c)) return cr;
  }
}

TQELCharRun* TQELCharRuns::SkipSpaces(int32_t& P, TQELCharRun* CR) const
{
  TQELCharRun* cr = CR;
  char16_t c = 0;
  for (;;) {
    if (!NextChar(cr, P, c)) {
      P = EndOfParaPos();
      return Last();
    }
    if (!CharIsWhitespace(c)) {
      // Steps back so that P stands on the last blank and the next NextChar delivers the character
      // after it. In "ab  cd" with P = 2, P runs to 5, meets 'c' and returns to 4.
      PrevChar(cr, P, c);
      return cr;
    }
  }
}

// ---- Field sequences -------------------------------------------------------------------------

TQELCharRunFldChar* TQELCharRuns::AddComplexField(const std::u16string& AText, const std::u16string& ACode)
{
  BeginUpdate();
  // The order of the runs is the field's syntax: begin, instruction, separator, result, end.
  // Readers tell the instruction from the shown result by the separator, so it must not change.
  TQELCharRunFldChar* begin = Put(std::make_unique<TQELCharRunFldChar>(this, acrfctBegin), -1);
  auto instr = std::make_unique<TQELCharRunInstrText>(this);
  // The blanks keep the code apart from what stands next to it in the stored instruction.
  instr->FInstrText = u" " + ACode + u" ";
  Put(std::move(instr), -1);
  Put(std::make_unique<TQELCharRunFldChar>(this, acrfctSeparate), -1);
  auto text = std::make_unique<TQELCharRun>(this, nullptr);
  text->FText = AText;
  Put(std::move(text), -1);
  Put(std::make_unique<TQELCharRunFldChar>(this, acrfctEnd), -1);
  EndUpdate();
  return begin;
}

TQELCharRunFldChar* TQELCharRuns::BeginTOC(const std::u16string& AText, const std::u16string& ACode)
{
  (void)AText;
  BeginUpdate();
  TQELCharRunFldChar* begin = Put(std::make_unique<TQELCharRunFldChar>(this, acrfctBegin), -1);
  auto instr = std::make_unique<TQELCharRunInstrText>(this);
  instr->FInstrText = u" TOC " + ACode + u" ";
  Put(std::move(instr), -1);
  // The field is left open after the separator: the entries of AddTOCItem form its result, and
  // EndTOC must follow to close it.
  Put(std::make_unique<TQELCharRunFldChar>(this, acrfctSeparate), -1);
  EndUpdate();
  return begin;
}

TQELCharRunFldChar* TQELCharRuns::EndTOC() { return Put(std::make_unique<TQELCharRunFldChar>(this, acrfctEnd), -1); }

TQELCharRunFldChar* TQELCharRuns::AddTOCItem(const std::u16string& AText)
{
  BeginUpdate();
  auto text = std::make_unique<TQELCharRun>(this, nullptr);
  text->FText = AText;
  Put(std::move(text), -1);
  // The tab stands between the entry's text and its page number.
  Put(std::make_unique<TQELCharRunTab>(this), -1);
  TQELCharRunFldChar* begin = Put(std::make_unique<TQELCharRunFldChar>(this, acrfctBegin), -1);
  auto instr = std::make_unique<TQELCharRunInstrText>(this);
  // The counter goes up before it is used and is shared by all lists, so entries made during one
  // run of the program get different names. The first one is "_Toc00000001".
  ++G_TOCCounter;
  instr->FInstrId = Format(u"_Toc%.8d", TFormatArgs(G_TOCCounter));
  // The instruction refers to the bookmark by the name kept in FInstrId, so a bookmark of that
  // name has to exist at the target for the page number to be found.
  instr->FInstrText = u" PAGEREF " + instr->FInstrId + u" \\h ";
  Put(std::move(instr), -1);
  Put(std::make_unique<TQELCharRunFldChar>(this, acrfctSeparate), -1);
  auto zero = std::make_unique<TQELCharRun>(this, nullptr);
  // A placeholder for the page number, which is not known while the entry is being written.
  zero->FText = u"0";
  Put(std::move(zero), -1);
  Put(std::make_unique<TQELCharRunFldChar>(this, acrfctEnd), -1);
  EndUpdate();
  return begin;
}
