#include "QEL/editor/QELEditor.h"

#include <algorithm>

#include "Platform/QELException.h"
#include "QEL/document/QELDocumentHelpers.h"
#include "QEL/document/QELLogPara.h"
#include "QEL/document/QELLogParas.h"
#include "QEL/document/QELLogPhyPosition.h"
#include "QEL/document/QELRevision.h"
#include "QEL/foundation/QELCharRun.h"
#include "QEL/foundation/QELDOP.h"
#include "QEL/foundation/QELGraphics.h"
#include "QEL/foundation/QELSEP.h"
#include "QEL/foundation/QELUtils.h"
#include "QEL/layout/QELGDIAbstract.h"
#include "QEL/layout/QELPaginateDoc.h"
#include "QEL/layout/QELPaintDoc.h"

TQELEditor::TQELEditor(TQELErrorManager* AErrors, TQELGDI* AGDI, TQELSysOptions* ASysOptions, TQELArea* AScrArea,
                       TQELLogDocEditor* AMainDoc)
    : FErrors(AErrors), FSysOptions(ASysOptions), FGDI(AGDI), FScrArea(AScrArea)
{
  if (!AGDI) throw QELException(u"Editor needs a drawing device");
  FOwnsMainDoc = AMainDoc == nullptr;
  if (FOwnsMainDoc) {
    FOwnedMainDoc = std::make_unique<TQELLogDocEditor>(aldtMain, AErrors, nullptr);
    FMainDoc = FOwnedMainDoc.get();
    FMainDoc->FPhyPosEvent = [this](TQELPhyPages* APages, TQELPhyPosType AType, TQELLogPhyPosition* APos) {
      DocPhyPosition(APages, AType, APos);
    };
    FMainDoc->FUpdateUIEvent = [this](TObject*) { UpdateUI(); };
  } else {
    FMainDoc = AMainDoc;
  }
  FFocusDoc = FMainDoc;
  FMainDoc->GetLogParas()->SetPPIX(FGDI->PixelsPerInchX());
  FMainDoc->GetLogParas()->SetPPIY(FGDI->PixelsPerInchY());

  FUndo = std::make_unique<TQELUndo>();
  FUndo->SetEnabled(FSysOptions ? FSysOptions->GetUndoEnabled() : true);
  FUndo->FDocAlive = [this](const TQELLogDocEditor* ADoc) { return DocAlive(ADoc); };
  FUndo->FForEachDoc = [this](const std::function<void(TQELLogDocEditor*)>& AEach) { ForEachDoc(AEach); };
  FMacro = std::make_unique<TQELMacro>();
  FSpellChecker = std::make_unique<TQELSpellChecker>(FSysOptions ? FSysOptions->GetSpellCheckerDLLPath() : u"");

  FPaintDoc = std::make_unique<TQELPaintDoc>(FGDI);
  FPaintDoc->FScrArea = FScrArea;
  FPaintDoc->FDocument = FMainDoc;

  FDefMouseResponder =
      std::make_unique<TQELDefaultMouseResponder>(FPaintDoc->FArea.get(), FFocusDoc->GetPages(), FFocusDoc, FGDI);
  FDefMouseResponder->FMouseUpEvent = [this](TObject* ASender) { MouseResponderMouseUp(ASender); };
  FDefMouseResponder->FHLinkEvent = [this](TQELHyperlink* ALink) { ClickHLink(ALink); };
  FDefMouseResponder->FRepaintEvent = [this] { FMainDoc->SetRepaint(true); };
  FMouseResponder = FDefMouseResponder.get();

  FPaginator = std::make_unique<TQELPaginatorDoc>(FMainDoc, FGDI, FPaintDoc->FArea.get());
  FCaretRow = std::make_unique<TQELCaretRowEditor>(FGDI, FMainDoc->GetMasterCHP(), FPaintDoc->FArea.get());
  FLastCaretPos = std::make_unique<TQELLogPos>();

  CalcArea();
  BeginUpdate();
  FFocusDoc->GetLogParas()->AppendPara(u"");
  EndUpdate();
  SetFocusDoc(FMainDoc);
  CaretPosChanged();
}

TQELEditor::~TQELEditor()
{
  try {
    ClearGrEditor();
  } catch (...) {
  }
  // A borrowed document lives on: nothing of ours may stay hooked to it.
  for (TQELLogDocEditor* doc : FHookedDocs)
    if (DocAlive(doc)) Unhook(doc);
  FHookedDocs.clear();
  if (!FOwnsMainDoc) {
    FMainDoc->FPhyPosEvent = nullptr;
    FMainDoc->FUpdateUIEvent = nullptr;
  }
  FDefMouseResponder.reset();
  // Undo records hold removed content of the document: they go first.
  FUndo.reset();
  FOwnedMainDoc.reset();
}

void TQELEditor::Unhook(TQELLogDocEditor* ADoc)
{
  if (TQELCaretLogPhyPosition* caret = ADoc->GetCaretPos()) {
    caret->FBeforeMoveEvent = nullptr;
    caret->FAfterMoveEvent = nullptr;
  }
  ADoc->FDelTextEvent = nullptr;
  ADoc->FInsTextEvent = nullptr;
  ADoc->FUnrecordedEvent = nullptr;
}

void TQELEditor::ForEachDoc(const std::function<void(TQELLogDocEditor*)>& AEach) const
{
  AEach(FMainDoc);
  for (TQELHeadersFooters* set : {FMainDoc->GetHeaders(), FMainDoc->GetFooters()})
    if (set)
      for (TQELLogDocEditor* doc : {set->GetDefault(), set->GetFirst(), set->GetEven()})
        if (doc) AEach(doc);
  for (TQELLogDocEditor* notes : {FMainDoc->GetFootnotes(), FMainDoc->GetEndnotes()})
    if (notes) AEach(notes);
  if (TQELLogDocEditors* boxes = FMainDoc->GetTextBoxes())
    for (int32_t i = 0; i < boxes->Count(); ++i) AEach(boxes->GetItems(i));
}

bool TQELEditor::DocAlive(const TQELLogDocEditor* ADoc) const
{
  bool alive = false;
  if (ADoc) ForEachDoc([&](TQELLogDocEditor* ADocOf) { alive = alive || ADocOf == ADoc; });
  return alive;
}

void TQELEditor::Clear()
{
  FUndo->Clear();
  FMacro->TObjectList<TQELMacroCmd>::Clear();
  FLastCaretPos->Clear();
}

void TQELEditor::BeginUpdate() { FIsUpdating = true; }

void TQELEditor::EndUpdate()
{
  FIsUpdating = false;
  PaginateAll();
  PaintPages(true);
}

void TQELEditor::SetFocusDoc(TQELLogDocEditor* AFocusDoc)
{
  if (!AFocusDoc) return;
  if (FFocusDoc) FFocusDoc->FFocused = false;
  FFocusDoc = AFocusDoc;
  FUndo->Add(AFocusDoc);
  AFocusDoc->FFocused = true;
  if (AFocusDoc->GetLogParas()->Count() > 0) AFocusDoc->GetCaretPos()->Reset(AFocusDoc->GetLogParas()->First());
  TQELCaretLogPhyPosition* caret = AFocusDoc->GetCaretPos();
  caret->FBeforeMoveEvent = [this](TObject* ASender) { BeforeMoveCaret(ASender); };
  caret->FAfterMoveEvent = [this](TObject* ASender) { AfterMoveCaret(ASender); };
  AFocusDoc->FDelTextEvent = [this](TObject* ASender) { BeforeDeleteText(ASender); };
  AFocusDoc->FInsTextEvent = [this](TObject* ASender) { AfterInsertText(ASender); };
  // No undo past a change that left no record.
  AFocusDoc->FUnrecordedEvent = [this](TObject*) { FUndo->Clear(); };
  if (std::find(FHookedDocs.begin(), FHookedDocs.end(), AFocusDoc) == FHookedDocs.end())
    FHookedDocs.push_back(AFocusDoc);
  FDefMouseResponder->FLogEditor = AFocusDoc;
  FDefMouseResponder->FPages = AFocusDoc->GetPages();
}

TQELBookmarks* TQELEditor::GetBookmarks() const { return FFocusDoc->GetBookmarks(); }
TQELHyperlinks* TQELEditor::GetHyperlinks() const { return FFocusDoc->GetHyperlinks(); }
TQELNumberings* TQELEditor::GetNumberings() const { return FFocusDoc->GetNumberings(); }
TQELPictures* TQELEditor::GetPictures() const { return FFocusDoc->GetPictures(); }
TQELDOP* TQELEditor::GetDOP() const { return FFocusDoc->GetDOP(); }
TQELSelections* TQELEditor::GetSelections() const { return FFocusDoc->GetSelections(); }
TQELCaretLogPhyPosition* TQELEditor::GetCaretPos() const { return FFocusDoc->GetCaretPos(); }
int32_t TQELEditor::GetCursor() { return FMouseResponder->Cursor(); }
TQELClientArea* TQELEditor::GetArea() const { return FPaintDoc->FArea.get(); }

std::u16string TQELEditor::GetFilename() const
{
  return FMainDoc->GetDocumentProps() ? FMainDoc->GetDocumentProps()->FFilename : std::u16string();
}

TQELLogDocEditor* TQELEditor::GetHeader(int32_t APage) const
{
  const TQELDOP* dop = FMainDoc->GetDOP();
  TQELHeadersFooters* set = FMainDoc->GetHeaders();
  if ((dop && dop->FWebLayout) || !set) return nullptr;
  if (APage == 0 && set->GetFirst()) return set->GetFirst();
  if (APage % 2 == 1 && set->GetEven()) return set->GetEven();
  return set->GetDefault();
}

TQELLogDocEditor* TQELEditor::GetFooter(int32_t APage) const
{
  const TQELDOP* dop = FMainDoc->GetDOP();
  TQELHeadersFooters* set = FMainDoc->GetFooters();
  if ((dop && dop->FWebLayout) || !set) return nullptr;
  if (APage == 0 && set->GetFirst()) return set->GetFirst();
  if (APage % 2 == 1 && set->GetEven()) return set->GetEven();
  return set->GetDefault();
}

TQELLogDocEditor* TQELEditor::GetHeaderFooter(int32_t APage, double AX, double AY) const
{
  TQELPhyPages* pages = FMainDoc->GetPages();
  if (!pages || APage < 0 || APage >= pages->Count()) return nullptr;
  TQELPhyPage* body = pages->GetItems(APage);
  if (!body->Hit(AX, AY)) return nullptr;
  if (AY < body->FAbsCY1) {
    TQELLogDocEditor* doc = FPaintDoc->GetAndUpdateHeader(APage);
    if (doc && doc == GetHeader(APage)) return doc;
  } else if (AY > body->FAbsCY2) {
    TQELLogDocEditor* doc = FPaintDoc->GetAndUpdateFooter(APage);
    if (doc && doc == GetFooter(APage)) return doc;
  }
  return nullptr;
}

void TQELEditor::SetShowMargins(bool AValue)
{
  FShowMargins = AValue;
  FMainDoc->SetRepaint(true);
  UpdateUI();
}

TQELNumberingEvent TQELEditor::GetEvNumbering() const { return FMainDoc->FEvNumbering; }

void TQELEditor::SetEvNumbering(TQELNumberingEvent AValue) { FMainDoc->FEvNumbering = std::move(AValue); }

void TQELEditor::AddCmdListener(TObject* AReceiver, TQELExternalCommandEvent AListener)
{
  FCommandListeners.push_back(TListener{AReceiver, std::move(AListener)});
}

void TQELEditor::RemoveCmdListener(TObject* AReceiver)
{
  for (TListener& l : FCommandListeners)
    if (l.Event && l.Receiver == AReceiver) {
      l = TListener{};
      return;
    }
}

TQELGraphicObj* TQELEditor::SelectedGraphic() const { return FFocusDoc->GetSelections()->IsGraphic(); }

void TQELEditor::DeleteGraphic(TQELGraphicObj* AGraphic)
{
  if (!AGraphic) return;
  // Editing ends first: the graphic editor still refers to the graphic.
  ClearGrEditor();
  if (auto* para = dynamic_cast<TQELLogPara*>(AGraphic->FOwner)) para->SnatchGraphic(AGraphic).reset();
  FMainDoc->SetDirty(true);
  FMainDoc->SetRepaint(true);
}

void TQELEditor::InsertGraphic(const std::u16string& AFilename)
{
  TQELCaretLogPhyPosition* caret = FFocusDoc->GetCaretPos();
  if (!caret->FPara) return;
  TQELLogPos pos;
  pos.Assign(caret);
  FFocusDoc->CmdInsert(zocInsertImageAtPos, AFilename, &pos);
}

void TQELEditor::CreateGrEditor(TQELGraphicObj* AGraphic, bool ACanDrag)
{
  if (!AGraphic || !AGraphic->Valid()) return;
  // Callers end editing first; a graphic editor still in place goes now.
  FMouseResponder = FDefMouseResponder.get();
  FGrEditor.reset();
  FGrEditor = std::make_unique<TQELGraphicEditor>(FFocusDoc, FGDI, AGraphic, ACanDrag);
  FMouseResponder = FGrEditor.get();
  FFocusDoc->GetSelections()->Select(AGraphic);
}

void TQELEditor::ClearGrEditor()
{
  if (FMouseResponder != FDefMouseResponder.get()) FMainDoc->SetRepaint(true);
  FMouseResponder = FDefMouseResponder.get();
  FGrEditor.reset();
}

TQELGraphicObj* TQELEditor::InsertShape(TQELLogPara*, int32_t) { return nullptr; }

void TQELEditor::BeforeMoveCaret(TObject*)
{
  if (FUndo->GetEnabled()) FUndo->Add(zocMovePos, static_cast<const TQELLogPos*>(FFocusDoc->GetCaretPos()));
}

void TQELEditor::AfterMoveCaret(TObject*)
{
  TQELCaretLogPhyPosition* caret = FFocusDoc->GetCaretPos();
  if (caret->FParaChanged && FExtCmdEvent) {
    bool result = false;
    FExtCmdEvent(this, zocExternalParaChanged, result);
  }
}

namespace {

// Undo records of the text ASel is about to delete: the deleted paragraphs
// (or, inside one paragraph, the deleted runs), put back at the caret.
void EditorRecordDeleted(TQELUndo* AUndo, TQELLogDocEditor* ADoc, TQELLogSelection* ASel)
{
  auto copy = std::make_unique<TQELLogParas>(ADoc->GetLogParas()->GetRootData(), nullptr);
  // The copy holds exactly the selected marks: deleting text up to its
  // container's last paragraph's end leaves that paragraph, and undo puts
  // back its text, not another paragraph.
  if (!ASel->CopyContent(copy.get()) || copy->Count() == 0) return;
  // Whether the text at each end of the range is one run with the text
  // beside it (undo gives runs back as they were).
  const bool joinsAtFirst = !ASel->GetFirst()->FPara->RunsMeetAt(ASel->GetFirst()->FCharPos);
  const bool joinsAtLast = !ASel->GetLast()->FPara->RunsMeetAt(ASel->GetLast()->FCharPos);
  // A range up to an empty paragraph holds its predecessor's mark and none
  // of it: joined, its run is all that keeps its format, and an edit at
  // the join takes that run away. The copy keeps the run, for the
  // paragraph undo splits off again.
  TQELLogPara* end = ASel->GetLast()->FPara;
  auto* lastCopied = dynamic_cast<TQELLogPara*>(copy->_Last());
  if (lastCopied && lastCopied->FPilcrow && !ASel->SamePara() && end->Count() == 1 && end->Empty()) {
    TQELLogPara* kept = copy->_Add();
    std::unique_ptr<TQELCharRun> run = kept->GetCharRuns()->CreateSame(end->GetItems(0));
    run->Assign(end->GetItems(0));
    kept->GetCharRuns()->Add(run.release());
  }
  // The marks on the text, before it (their replay comes after the text
  // is back and makes the marks the copy only stands in for).
  if (AUndo->AddMarks(zocDelSelection, ASel)) TQELUndo::DropMarkCopies(copy.get());
  if (!ASel->SamePara() || ASel->IsEntirePara() || copy->Count() != 1 || copy->GetItems(0)->Type_() != alptPara) {
    // The last paragraph (over tables, the one after the last table taken
    // whole) joins the first: its own properties and the section break it
    // ended come back after its text.
    TQELLogPara* joined = ASel->SamePara() ? nullptr : ASel->JoinedPara();
    if (joined) AUndo->AddParaProps(zocDelSelection, joined, true);
    // A copy that ends with a table before the paragraph that joined the
    // first: undo splits that paragraph off again after the table. With
    // none joined (the range ended inside a table its container ends with,
    // or another table follows) the split leaves nothing after it; nor
    // within one table, whose block of cells the copy holds as a table.
    const bool itemAfterTable =
        joined && joined != ASel->GetLast()->FPara && copy->_Last()->Type_() == alptTable;
    const bool joinsBefore = copy->GetItems(0)->Type_() == alptPara && joinsAtFirst;
    const bool joinsAfter = joinsAtLast;
    const TQELUndoDataParas* prior = AUndo->AsParas();
    AUndo->Add(zocDelSelection, std::move(copy));
    if (TQELUndoDataParas* rec = AUndo->AsParas(); rec && rec != prior) {
      rec->FItemAfterTable = itemAfterTable;
      rec->FJoinsBefore = joinsBefore;
      rec->FJoinsAfter = joinsAfter;
    }
  } else {
    // Undo joins the text put back to the text around it only where they
    // were one run, and keeps the deleted runs as they were.
    TQELLogPara* para = static_cast<TQELLogPara*>(copy->GetItems(0));
    for (int32_t i = 0, n = para->Count(); i < n; ++i)
      AUndo->Add(zocDelSelection, para->GetCharRuns()->Detach(0), i == 0 && joinsAtFirst, i == n - 1 && joinsAtLast);
  }
}

}  // namespace

void TQELEditor::BeforeDeleteText(TObject* ASender)
{
  if (FIsUpdating || !FUndo->GetEnabled() || !FUndo->GetRecordUndo()) return;
  FUndo->Add(zocMovePos, static_cast<const TQELLogPos*>(FFocusDoc->GetCaretPos()));
  auto* sels = dynamic_cast<TQELSelections*>(ASender);
  if (!sels) sels = FFocusDoc->GetSelections();
  for (int32_t i = 0; i < sels->Count(); ++i) {
    TQELLogSelection* sel = sels->GetItems(i);
    // Within one container, or over the tables the ends lie in (taken
    // whole): the deleted items go back at the caret.
    TQELTableCell *c1, *c2;
    if (!sel->EndCells(c1, c2)) {
      EditorRecordDeleted(FUndo.get(), FFocusDoc, sel);
      continue;
    }
    // A selection over several cells of one table (its ends right in them
    // or in tables nested there) empties every cell of their block: each
    // cell's text is recorded to go back into that cell (its place after
    // the text, so that undo, going backwards, is in the cell first).
    TQELTable* table = c1->Table();
    TQELRootData* root = qeldoc::RootDataOf(sel->GetFirst()->FPara);
    if (!table || table != c2->Table() || (root && root->ProtectionEnforced()) || !c1->GetRow() || !c2->GetRow())
      continue;
    const int32_t col1 = std::min(c1->GetIndex(), c2->GetIndex()), col2 = std::max(c1->GetIndex(), c2->GetIndex());
    const int32_t row1 = std::max(0, std::min(c1->GetRow()->FIndex, c2->GetRow()->FIndex));
    const int32_t row2 = std::min(table->Count() - 1, std::max(c1->GetRow()->FIndex, c2->GetRow()->FIndex));
    for (int32_t r = row1; r <= row2; ++r) {
      TQELTableRow* row = table->GetRows(r);
      for (int32_t c = col1; c <= col2 && c < row->Count(); ++c) {
        TQELLogParas* paras = row->GetCells(c)->GetParas();
        TQELLogPara* first = paras ? paras->_FirstPara() : nullptr;
        TQELLogPara* lastPara = paras ? paras->_LastPara() : nullptr;
        if (!first || !lastPara || (first == lastPara && first->EndOfParaPos() <= 1)) continue;
        TQELLogSelection cell;
        cell.GetFirst()->Assign(first, 1);
        cell.GetLast()->Assign(lastPara, lastPara->EndOfParaPos());
        EditorRecordDeleted(FUndo.get(), FFocusDoc, &cell);
        // Under tracking the cell keeps its text, marked deleted: undo
        // empties the cell before its text comes back.
        if (FFocusDoc->GetRevision()->GetTrackChanges()) FUndo->Add(zocDelSelection, row->GetCells(c));
        // The caret to the cell's start, found when undo comes: a table the
        // cell began with is gone then unless tracking kept it.
        FUndo->Add(zocMovePos, row->GetCells(c));
      }
    }
  }
}

void TQELEditor::AfterInsertText(TObject* ASender)
{
  if (!FUndo->GetEnabled()) return;
  if (auto* pasted = dynamic_cast<TQELPastedItems*>(ASender)) {
    FUndo->AddPaste(pasted->FFirst, pasted->FCount, pasted->FCharPos, std::move(pasted->FFormer));
    return;
  }
  if (auto* marked = dynamic_cast<TQELLogSelection*>(ASender)) {
    // Marked text a tracked deletion left: undo takes it away first.
    FUndo->Add(zocDelSelection, marked->GetFirst(), marked->GetLast());
    return;
  }
  auto* start = dynamic_cast<TQELLogPos*>(ASender);
  if (!start) return;
  TQELCaretLogPhyPosition* caret = FFocusDoc->GetCaretPos();
  if (start->FPara == caret->FPara && start->Compare(caret) == 1)
    FUndo->Add(zocDelAtCaret);
  else
    FUndo->Add(zocDelSelection, start, caret);
}

void TQELEditor::DocPhyPosition(TQELPhyPages* APages, TQELPhyPosType AType, TQELLogPhyPosition* APos)
{
  if (!APages || !APos || !FScrArea) return;
  TQELPhyPage* page = APages->FindPage(APos);
  if (!page) return;
  const double h = FScrArea->GetY2() - FScrArea->GetY1();
  auto rowTop = [APages](TQELLogPhyPosition* P) -> double {
    TQELPhyPage* pg = APages->FindPage(P);
    TQELPhyRow* row = P->GetRow();
    return (row ? row->FY : 0) + (pg ? pg->FAbsY1 : 0);
  };
  const double y0 = rowTop(APos);
  if (AType == apstPageUp) {
    while (y0 - rowTop(APos) < h && APos->HavePrevRow())
      if (!APos->MoveRowPrev()) break;
  } else if (AType == apstPageDown) {
    while (rowTop(APos) - y0 < h && APos->HaveNextRow())
      if (!APos->MoveRowNext()) break;
  }
}

void TQELEditor::ClickHLink(TQELHyperlink* AHyperlink)
{
  if (!AHyperlink) return;
  if (AHyperlink->FType == ahtBookmark)
    CommandUI(zocMoveBookmark, AHyperlink->FAddress);
  else if (AHyperlink->FType == ahtURL && FHLinkEvent)
    FHLinkEvent(AHyperlink);
}
