#include "QEL/document/QELLogDocEditor.h"

#include <utility>

#include "QEL/document/QELDocumentHelpers.h"

#include "Platform/QELException.h"
#include "QEL/document/QELRevision.h"
#include "QEL/foundation/QELCHP.h"
#include "QEL/foundation/QELDOP.h"
#include "QEL/foundation/QELFields.h"
#include "QEL/foundation/QELGraphics.h"
#include "QEL/foundation/QELPAP.h"
#include "QEL/foundation/QELRootData.h"
#include "QEL/foundation/QELStyles.h"

namespace {

// The top-level container of the paragraph APara stands in (nil for nil).

// Gives a newly created property set (a TSet) the record AMake makes. AGuard
// is set meanwhile: whatever attaching the record creates gets none.
template <class TSet, class TMake>
void AddFormatRevision(TObject* ASet, bool& AGuard, const TMake& AMake)
{
  auto* set = dynamic_cast<TSet*>(ASet);
  if (!set || AGuard) return;
  struct TReset {
    bool& Flag;
    ~TReset() { Flag = false; }
  } reset{AGuard};
  AGuard = true;
  set->AddRevision(AMake());
}

}  // namespace

// ---- TQELSelections ------------------------------------------------------------

TQELSelections::TQELSelections(TQELLogDocEditor* ADoc, TQELCaretLogPhyPosition* ACaret)
    : FDoc(ADoc),
      FAnchor(std::make_unique<TQELLogPos>()),
      FCaretPos(ACaret),
      FTempPos1(std::make_unique<TQELLogPos>()),
      FTempPos2(std::make_unique<TQELLogPos>()),
      FRevision(ADoc ? ADoc->GetRevision() : nullptr),
      FFormFields(std::make_unique<TQELComplexFields>())
{
}

TQELSelections::~TQELSelections() = default;

void TQELSelections::ItemLeaving(const TQELLogParaItem* AItem)
{
  auto inside = [AItem](const TQELLogPos* APos) { return APos && APos->FPara && qeldoc::ItemHolds(AItem, APos->FPara); };
  // A selection is emptied, not freed: a command may be working on it.
  for (int32_t i = 0; i < Count(); ++i) {
    TQELLogSelection* sel = GetItems(i);
    if (inside(sel->GetFirst()) || inside(sel->GetLast())) sel->Clear();
  }
  for (TQELLogPos* pos : {FAnchor.get(), FTempPos1.get(), FTempPos2.get()})
    if (inside(pos)) pos->Clear();
  if (qeldoc::ItemHoldsCell(AItem, FAnchorCell)) FAnchorCell = nullptr;
  if (const TQELGraphicObj* graphic = SelectedGraphic()) {
    // The selected graphic floats in a paragraph or stands in a run of one
    // (a table leaving lets go of a graphic in any run: a run does not
    // know its paragraph).
    const auto* para = dynamic_cast<const TQELLogPara*>(graphic->FOwner);
    const auto* run = dynamic_cast<const TQELCharRun*>(graphic->FOwner);
    const bool gone = para  ? qeldoc::ItemHolds(AItem, para)
                      : run ? AItem->Type_() != alptPara ||
                                  static_cast<const TQELLogPara*>(AItem)->GetCharRuns() == run->GetParent()
                            : false;
    if (gone) Select(nullptr);
  }
  FFormFields->RemoveIf([AItem](const TQELComplexField* AField) {
    const auto* sel = dynamic_cast<const TQELFieldSelectionImpl*>(AField->GetSelection());
    return !sel || (sel->FFirstPara && qeldoc::ItemHolds(AItem, sel->FFirstPara)) ||
           (sel->FLastPara && qeldoc::ItemHolds(AItem, sel->FLastPara));
  });
}

void TQELSelections::Clear()
{
  if (HasSelection() && FCaretPos && FCaretPos->FPara)
    if (TQELLogParas* root = qeldoc::RootParasOf(FCaretPos->FPara)) root->ClearSelectedTables();
  TQELLogSelections::Clear();
  FAnchor->Clear();
  FStatus = assNone;
  FAnchorCell = nullptr;
  if (FCaretPos) FCaretPos->FCell = nullptr;
  FFormFields->Clear();
}

TQELLogSelection* TQELSelections::Add()
{
  TQELLogSelection* sel = TQELLogSelections::Add();
  if (FDoc && FDoc->GetLogParas()->Count() > 0) sel->Assign(FDoc->GetLogParas()->First());
  return sel;
}

bool TQELSelections::IsEmpty() const
{
  return HasSelection() && First()->GetFirst()->Equal(First()->GetLast());
}

TQELLogPos* TQELSelections::GetFirstPos() const { return HasSelection() ? First()->GetFirst() : nullptr; }
TQELLogPos* TQELSelections::GetLastPos() const { return HasSelection() ? First()->GetLast() : nullptr; }
bool TQELSelections::GetCellMode() const { return FCaretPos && FCaretPos->FCell; }

void TQELSelections::DropAnchor()
{
  if (FCaretPos) FAnchor->Assign(FCaretPos);
  FStatus = assUpdating;
}

void TQELSelections::CopyToTemp()
{
  if (!HasSelection()) return;
  FTempPos1->Assign(First()->GetFirst());
  FTempPos2->Assign(First()->GetLast());
}

// ---- TQELHeadersFooters ----------------------------------------------------------

TQELHeadersFooters::TQELHeadersFooters(TQELLogDocEditor* AParent, TQELLogDocType AType)
    : FParent(AParent), FType(AType)
{
}

TQELHeadersFooters::~TQELHeadersFooters() { Clear(); }

TQELLogDocEditor* TQELHeadersFooters::Make(std::unique_ptr<TQELLogDocEditor>& AField, TQELHeaderFooterType AKind)
{
  if (!AField) {
    auto ed = std::make_unique<TQELLogDocEditor>(FType, FParent->GetErrors(), FParent);
    ed->FSubDocType = AKind;
    ed->GetLogParas()->AppendPara();
    AField = std::move(ed);
  }
  return AField.get();
}

TQELLogDocEditor* TQELHeadersFooters::AddDefault() { return Make(FDefault, ahftDefault); }
TQELLogDocEditor* TQELHeadersFooters::AddFirst() { return Make(FFirst, ahftFirst); }
TQELLogDocEditor* TQELHeadersFooters::AddEven() { return Make(FEven, ahftEven); }
void TQELHeadersFooters::DeleteDefault() { FDefault.reset(); }
void TQELHeadersFooters::DeleteFirst() { FFirst.reset(); }
void TQELHeadersFooters::DeleteEven() { FEven.reset(); }

void TQELHeadersFooters::Assign(const TQELHeadersFooters* AHdrsFtrs)
{
  if (!AHdrsFtrs || AHdrsFtrs == this) return;
  if (TQELLogDocEditor* src = AHdrsFtrs->GetDefault()) {
    AddDefault()->Assign(src, true);
    FInText = AHdrsFtrs->FInText;
  }
  if (TQELLogDocEditor* src = AHdrsFtrs->GetFirst()) AddFirst()->Assign(src, true);
  if (TQELLogDocEditor* src = AHdrsFtrs->GetEven()) AddEven()->Assign(src, true);
}

void TQELHeadersFooters::Clear()
{
  FDefault.reset();
  FFirst.reset();
  FEven.reset();
  FInText = false;
  FPixHeightDef = 0;
  FPixHeightFirst = 0;
  FPixHeightEven = 0;
}

// ---- TQELLogDocEditor --------------------------------------------------------------

TQELLogDocEditor::TQELLogDocEditor(TQELLogDocType AType, TQELErrorManager* AErrors, TQELLogDocument* AParentDoc)
    : TQELLogDocument(AErrors, AParentDoc), FType(AType)
{
  FAuthor = QELCurrentUserName();
  FPages = std::make_unique<TQELPhyPages>(FSEP, AType);
  FFindReplace = std::make_unique<TQELFindReplaceText>(this);
  if (!AParentDoc) {
    FHeaders = std::make_unique<TQELHeadersFooters>(this, aldtHeader);
    FFooters = std::make_unique<TQELHeadersFooters>(this, aldtFooter);
    FTextBoxes = std::make_unique<TQELLogDocEditors>();
    FFootnotes = std::make_unique<TQELLogDocEditor>(aldtFootnotes, AErrors, this);
    FEndnotes = std::make_unique<TQELLogDocEditor>(aldtEndnotes, AErrors, this);
    FFootnotesList = std::make_unique<TQELFootnotesList>(false);
    FEndnotesList = std::make_unique<TQELFootnotesList>(true);
    FDocumentProps = std::make_unique<TQELDocumentProperties>();
    AttachNotesEvents(true);
  }
  FRevision = std::make_unique<TQELRevision>(FLogParas.get());
  FCaretPos = std::make_unique<TQELCaretLogPhyPosition>(GetMasterCHP(), GetMasterPAP());
  FDebugPos = std::make_unique<TQELLogPos>();
  FSelections = std::make_unique<TQELSelections>(this, FCaretPos.get());
  FRestriction = std::make_unique<TQELLogSelection>(nullptr);
  FLogParas->FParaChangeEvent = [this](TQELLogPara* APara, TQELCharRun* ACharRun, TQELCharRunChange AChange) {
    ParaChange(APara, ACharRun, AChange);
  };
  // The master records are shared by every editor of the document; the main
  // editor, which lives longest, holds their creation events.
  if (!AParentDoc) AttachMasterEvents();
}

TQELLogDocEditor::~TQELLogDocEditor()
{
  FFreeing = true;
  if (FTextBox) {
    FTextBox->FOnFree = nullptr;
    if (FTextBox->FOwner == this) FTextBox->FOwner = nullptr;
  }
  if (!FParentDoc) {
    DetachMasterEvents();
    AttachNotesEvents(false);
  }
  FLogParas->FParaChangeEvent = nullptr;
  FSelections.reset();
  FCaretPos.reset();
  FDebugPos.reset();
  FFindReplace.reset();
  FRestriction.reset();
  if (!FParentDoc) {
    FRevision->Clear();
    // Note reference runs of the body, and of the copy kept of copied
    // changes, point at the note items: they go before the note lists.
    FLogParas->Clear();
    FCopiedChanges.reset();
    FHeaders.reset();
    FFooters.reset();
    FTextBoxes.reset();
    FFootnotes.reset();
    FEndnotes.reset();
    FFootnotesList.reset();
    FEndnotesList.reset();
    FDocumentProps.reset();
  }
  FPages.reset();
  // The document root frees the body and the stores; the revision manager
  // goes after them (member order).
}

void TQELLogDocEditor::ItemLeaving(TQELLogParaItem* AItem)
{
  if (FFreeing || !AItem) return;
  auto inside = [AItem](const TQELLogPos* APos) { return APos && APos->FPara && qeldoc::ItemHolds(AItem, APos->FPara); };
  auto letGo = [&](TQELLogSelection* ASel) {
    if (ASel && (inside(ASel->GetFirst()) || inside(ASel->GetLast()))) ASel->Clear();
  };
  FCaretPos->ItemLeaving(AItem);
  FSelections->ItemLeaving(AItem);
  if (inside(FDebugPos.get())) FDebugPos->Clear();
  letGo(FRestriction.get());
  // (The observers and the revision ranges check their paragraphs before
  // they use them.)
  for (TQELFindReplaceText* find : FFindReplaces) find->ItemLeaving(AItem);
}

void TQELLogDocEditor::AttachFindReplace(TQELFindReplaceText* AFind)
{
  if (AFind) FFindReplaces.push_back(AFind);
}

void TQELLogDocEditor::DetachFindReplace(TQELFindReplaceText* AFind) { std::erase(FFindReplaces, AFind); }

void TQELLogDocEditor::AttachNotesEvents(bool AAttach)
{
  // The note items keep paragraphs of the notes editors, so they hear of
  // every paragraph that leaves one. Detached before the editors are freed
  // or cleared wholesale: the items go then too.
  const std::pair<TQELLogDocEditor*, TQELFootnotesList*> notes[] = {{FFootnotes.get(), FFootnotesList.get()},
                                                                   {FEndnotes.get(), FEndnotesList.get()}};
  for (const auto& [doc, list] : notes) {
    if (!doc || !list) continue;
    if (AAttach)
      doc->GetLogParas()->FItemRemovedEvent = [list = list](TQELLogParaItem* AItem) { list->ItemRemoved(AItem); };
    else
      doc->GetLogParas()->FItemRemovedEvent = nullptr;
  }
}

void TQELLogDocEditor::AttachMasterEvents()
{
  GetMasterCHP()->FCreateCHPXEvent = [this](TObject* ACHPX) { DoOnCreateCHPX(ACHPX); };
  GetMasterPAP()->FCreatePAPXEvent = [this](TObject* APAPX) { DoOnCreatePAPX(APAPX); };
}

void TQELLogDocEditor::DetachMasterEvents()
{
  GetMasterCHP()->FCreateCHPXEvent = nullptr;
  GetMasterPAP()->FCreatePAPXEvent = nullptr;
}

// ---- Sub-documents -----------------------------------------------------------------

TQELLogDocEditor* TQELLogDocEditor::AddTextBox(TQELLogPara* AOwnerPara, TQELGrTextBox* AGrTextBox,
                                               TQELGrTextBox* ACopyFrom)
{
  if (!FTextBoxes) throw QELException(u"Document can not have sub docs");
  auto ed = std::make_unique<TQELLogDocEditor>(aldtTextBox, FErrors, this);
  ed->FOwnerPara = AOwnerPara;
  ed->FTextBox = AGrTextBox;
  if (ACopyFrom)
    if (auto* src = dynamic_cast<TQELLogDocEditor*>(ACopyFrom->FOwner))
      ed->GetLogParas()->Assign(src->GetLogParas(), true);
  TQELLogDocEditor* result = ed.get();
  FTextBoxes->Add(std::move(ed));
  if (AGrTextBox) {
    AGrTextBox->FOwner = result;
    // The box goes with its graphic (a deleted paragraph takes it along):
    // the text's editor must not keep pointing at it.
    AGrTextBox->FOnFree = [result](TQELGrTextBox* ABox) {
      if (result->FTextBox == ABox) {
        result->FTextBox = nullptr;
        result->FOwnerPara = nullptr;
      }
    };
  }
  return result;
}

void TQELLogDocEditor::DoAddTextBox(TQELLogPara* AOwnerPara, TQELGrTextBox* AGrTextBox, TQELGrTextBox* ACopyFrom)
{
  AddTextBox(AOwnerPara, AGrTextBox, ACopyFrom);
}

TQELLogDocEditor* GetTextboxEditor(TQELGraphicObj* AGraphic)
{
  auto* shape = AGraphic && AGraphic->Type_() == agtShape ? dynamic_cast<TQELGraphicShape*>(AGraphic) : nullptr;
  if (!shape) throw QELException(u"Graphic is not Shape");
  if (!shape->GetTextBox()) throw QELException(u"Shape has no Text Box");
  return dynamic_cast<TQELLogDocEditor*>(shape->GetTextBox()->FOwner);
}

// ---- Emptying and filling --------------------------------------------------------------

void TQELLogDocEditor::Clear()
{
  FCopiedChanges.reset();
  FCopiedChangesId = -1;
  FRevision->Clear();
  // Emptying the selections reaches the body through the caret: both let
  // go before the body's paragraphs are freed.
  FSelections->Clear();
  FCaretPos->Clear();
  FCaretPos->FCell = nullptr;
  // The debug position and the restriction point into the body too.
  FDebugPos->Clear();
  FRestriction->Clear();
  TQELLogDocument::Clear();
  FLogParas->Clear();
  // A list begun in the former text numbers nothing of the next: a new
  // document's first paragraph is in no list.
  FLogParas->FAutoNumbering = anstNone;
  FLogParas->FNumberingLevel = 0;
  ClearObservers();
  FFindReplace->Forget();
  if (FParentDoc) return;
  GetMasterPAP()->SetDefault(false);
  FHeaders->Clear();
  FFooters->Clear();
  FTextBoxes->Clear();
  // The notes go with their paragraphs: nothing to tell them one by one.
  AttachNotesEvents(false);
  FFootnotes->Clear();
  FEndnotes->Clear();
  FFootnotesList->Clear();
  FEndnotesList->Clear();
  AttachNotesEvents(true);
  FDocumentProps->Clear();
  // Clearing the style sheet reset the master records with their events.
  AttachMasterEvents();
}

void TQELLogDocEditor::BodyReplaced()
{
  // The caret goes first: emptying the selections must not reach the old
  // paragraphs through it.
  FCaretPos->Clear();
  FCaretPos->FCell = nullptr;
  FSelections->Clear();
  FDebugPos->Clear();
  FRestriction->Clear();
  FRevision->Clear();
  ClearObservers();
  FFindReplace->Forget();
  // The kept copy belongs to the content that goes.
  FCopiedChanges.reset();
  FCopiedChangesId = -1;
}

void TQELLogDocEditor::AttachBody()
{
  TQELLogDocument::AttachBody();
  FLogParas->FParaChangeEvent = [this](TQELLogPara* APara, TQELCharRun* ACharRun, TQELCharRunChange AChange) {
    ParaChange(APara, ACharRun, AChange);
  };
  FRevision->SetParas(FLogParas.get());
}

void TQELLogDocEditor::MoveContentFrom(TQELLogDocEditor& ASource)
{
  if (&ASource == this) return;
  const bool root = !FParentDoc;
  if (root ? ASource.FParentDoc || !ASource.FHeaders : ASource.FParentDoc != FParentDoc)
    throw QELException(u"Content can only move between documents of the same kind");
  // Nothing may point into the content that changes hands: the source's
  // positions and layout go, and this editor is emptied (its sub-editors,
  // note lists and stores let go of each other on the usual path).
  ASource.BodyReplaced();
  ASource.FPages->Clear();
  Clear();
  if (root) {
    DetachMasterEvents();
    ASource.DetachMasterEvents();
    ExchangeStores(ASource);
    std::swap(FHeaders, ASource.FHeaders);
    std::swap(FFooters, ASource.FFooters);
    std::swap(FTextBoxes, ASource.FTextBoxes);
    // The note editors and their lists go together: the lists' listeners
    // on the note bodies name the lists, not the owner.
    std::swap(FFootnotes, ASource.FFootnotes);
    std::swap(FEndnotes, ASource.FEndnotes);
    std::swap(FFootnotesList, ASource.FFootnotesList);
    std::swap(FEndnotesList, ASource.FEndnotesList);
    // The metadata is the content's; the file name and the host's events
    // are the editor's.
    std::swap(FDocumentProps, ASource.FDocumentProps);
    std::swap(FDocumentProps->FFilename, ASource.FDocumentProps->FFilename);
    std::swap(FDocumentProps->FRevAddEvent, ASource.FDocumentProps->FRevAddEvent);
    std::swap(FDocumentProps->FRevDelEvent, ASource.FDocumentProps->FRevDelEvent);
    // Change tracking is a setting of the document read (a DOCX says so).
    const bool tracking = ASource.FRevision->GetTrackChanges();
    ASource.FRevision->SetTrackChanges(FRevision->GetTrackChanges());
    FRevision->SetTrackChanges(tracking);
  }
  ExchangeBody(ASource);
  AdoptContent();
  ASource.AdoptContent();
  if (FLogParas->Count() > 0) FCaretPos->Reset(FLogParas->First());
  SetDirty(true);
  SetRepaint(true);
}

void TQELLogDocEditor::AdoptContent()
{
  // The layout and every remembered place belonged to the former content.
  FPages->FMasterSEP = FSEP;
  FPages->Clear();
  FCaretPos->Clear();
  FCaretPos->FCell = nullptr;
  if (FCaretPos->FCellList) FCaretPos->FCellList->Clear();
  FCaretPos->FCharRun = nullptr;
  FCaretPos->FOldPara = nullptr;
  FCaretPos->FField = nullptr;
  FIterateCRData = TQELIterateCharRunData();
  if (FParentDoc) return;
  const auto adopt = [this](TQELLogDocEditor* ASub) {
    if (!ASub) return;
    ASub->FParentDoc = this;
    ASub->FErrors = FErrors;
  };
  for (TQELHeadersFooters* set : {FHeaders.get(), FFooters.get()}) {
    set->FParent = this;
    adopt(set->GetDefault());
    adopt(set->GetFirst());
    adopt(set->GetEven());
  }
  for (int32_t i = 0; i < FTextBoxes->Count(); ++i) adopt(FTextBoxes->GetItems(i));
  adopt(FFootnotes.get());
  adopt(FEndnotes.get());
  AttachMasterEvents();
}

void TQELLogDocEditor::NewDoc()
{
  Clear();
  BeforeAppend();
}

void TQELLogDocEditor::SetEmpty()
{
  Clear();
  BeginUpdate();
  try {
    FLogParas->AppendPara();
  } catch (...) {
    FLogParas->EndUpdate();  // the bracket never stays open
    throw;
  }
  EndUpdate();
  FCaretPos->FPara = nullptr;
}

bool TQELLogDocEditor::IsEmpty() const { return FLogParas->Count() == 0; }

void TQELLogDocEditor::BeforeAppend()
{
  if (FLogParas->Count() == 0) {
    FLogParas->SetEmpty();
    FCaretPos->AssignEnd(FLogParas->Last());
  }
  TQELLogPara* p = FCaretPos->FPara;
  const bool atEnd = p && FCaretPos->AtEnd() && !p->Cell() && p->GetIndex() == p->GetParas()->Count() - 1;
  if (!atEnd) FCaretPos->MoveEndOfDoc();
}

// ---- Update bracket ------------------------------------------------------------------

void TQELLogDocEditor::BeginUpdate() { FLogParas->BeginUpdate(); }

void TQELLogDocEditor::EndUpdate()
{
  if (!FCaretPos->FPara && FLogParas->Count() > 0) FCaretPos->Reset(FLogParas->First());
  FLogParas->EndUpdate();
  MoveCaretCurrent();
  SetDirty(true);
}

// The current-position move goes through the restriction test like any
// other move: while the caret is held inside a range it is not re-placed.
void TQELLogDocEditor::MoveCaretCurrent() { CmdMove(zocMoveCurrent); }

// ---- Flags -----------------------------------------------------------------------------

void TQELLogDocEditor::SetDirty(bool Value)
{
  TQELLogDocument::SetDirty(Value);
  if (Value) {
    if (FParentDoc) FParentDoc->SetDirty(true);
  } else if (FTextBoxes) {
    for (int32_t i = 0; i < FTextBoxes->Count(); ++i) FTextBoxes->GetItems(i)->FDirty = false;
  }
}

void TQELLogDocEditor::SetRepaint(bool Value)
{
  FRepaint = Value;
  if (Value) {
    if (auto* parent = dynamic_cast<TQELLogDocEditor*>(FParentDoc)) parent->SetRepaint(true);
  } else if (FTextBoxes) {
    for (int32_t i = 0; i < FTextBoxes->Count(); ++i) FTextBoxes->GetItems(i)->FRepaint = false;
  }
}

void TQELLogDocEditor::ClearSelection()
{
  if (!FSelections->HasSelection()) return;
  TQELLogParas* root = qeldoc::RootParasOf(FCaretPos->FPara);
  (root ? root : FLogParas.get())->ClearSelectedTables();
  FSelections->CopyToTemp();
  FSelections->Clear();
  SetRepaint(true);
}

// ---- Layout result ---------------------------------------------------------------------

TQELPhyPage* TQELLogDocEditor::GetPage() const { return FPages->GetItems(0); }

TQELPhyPage* TQELLogDocEditor::GetCaretPage() const { return FPages->FindPage(FCaretPos.get()); }

double TQELLogDocEditor::PixelsToPointsX(double APixels) const
{
  if (FParaManager->FPPIX <= 0) throw EZeroDivide(u"Division by zero");
  return APixels / FParaManager->FPPIX * 72;
}

double TQELLogDocEditor::PixelsToPointsY(double APixels) const
{
  if (FParaManager->FPPIY <= 0) throw EZeroDivide(u"Division by zero");
  return APixels / FParaManager->FPPIY * 72;
}

// ---- Tracked changes ---------------------------------------------------------------------

std::unique_ptr<TQELRevisionData> TQELLogDocEditor::MakeRevision(TQELRevisionType AType)
{
  return FRevision->Add(FAuthor, AType);
}

void TQELLogDocEditor::ParaChange(TQELLogPara* APara, TQELCharRun* ACharRun, TQELCharRunChange AChange)
{
  ObserversRunChanged(APara, ACharRun, AChange);
}

void TQELLogDocEditor::DoOnCreateCHPX(TObject* ACHPX)
{
  if (FRevision && FRevision->GetTrackChanges())
    AddFormatRevision<TQELCHPX>(ACHPX, FInCreateEvent, [this] { return MakeRevision(artFormatCHPX); });
}

void TQELLogDocEditor::DoOnCreatePAPX(TObject* APAPX)
{
  if (FRevision && FRevision->GetTrackChanges())
    AddFormatRevision<TQELPAPX>(APAPX, FInCreateEvent, [this] { return MakeRevision(artFormatPAPX); });
}
