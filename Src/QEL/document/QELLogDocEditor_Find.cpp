// Find and replace in the document editor.
#include "QEL/document/QELLogDocEditor.h"

#include <utility>

#include "QEL/document/QELDocumentHelpers.h"
#include "QEL/document/QELLogPara.h"
#include "QEL/document/QELRevision.h"
#include "QEL/foundation/QELCharRun.h"

namespace {

void SetOption(TQELFindTextOptions& AOptions, TQELFindTextOption AOption, bool AValue)
{
  if (AValue)
    AOptions.Include(AOption);
  else
    AOptions.Exclude(AOption);
}

// The match begins in text a tracked change deleted.
bool InDeletedText(const TQELLogSelection* AMatch)
{
  const TQELLogPos* first = AMatch->GetFirst();
  const TQELCharRun* run = first->FPara ? first->FPara->GetCharRuns()->FindAbsolute(first->FCharPos, true) : nullptr;
  const TQELRevisionData* rev = run ? run->GetRevision() : nullptr;
  return rev && rev->FRevType == artDelete;
}

// AMatch's text becomes AText; answers whether it did. While AEditor
// tracks changes the replacement is typed over the match as a person
// would: the match stays, marked deleted, and the new text follows it,
// marked inserted; a match in deleted text is no longer part of the
// document and stays as it is. The undo hooks hear nothing, as for a plain
// replacement.
bool ReplaceMatch(TQELLogDocEditor* AEditor, TQELLogSelection* AMatch, const std::u16string& AText)
{
  if (!AEditor->GetRevision() || !AEditor->GetRevision()->GetTrackChanges()) {
    AMatch->SetPlainText(AText);
    return true;
  }
  if (InDeletedText(AMatch)) return false;
  TNotifyEvent delText = std::exchange(AEditor->FDelTextEvent, nullptr);
  TNotifyEvent insText = std::exchange(AEditor->FInsTextEvent, nullptr);
  try {
    TQELSelections* sels = AEditor->GetSelections();
    sels->Clear();
    sels->Add(AMatch);
    AEditor->CmdFindReplace(zocReplaceSelection, AText);
  } catch (...) {
    AEditor->FDelTextEvent = std::move(delText);
    AEditor->FInsTextEvent = std::move(insText);
    throw;
  }
  AEditor->FDelTextEvent = std::move(delText);
  AEditor->FInsTextEvent = std::move(insText);
  return true;
}

// The editor's caret, placed at the start of the body when it stands
// nowhere (its paragraph gone).
TQELCaretLogPhyPosition* PlacedCaret(TQELLogDocEditor* AEditor)
{
  TQELCaretLogPhyPosition* caret = AEditor->GetCaretPos();
  if (!caret->FPara && AEditor->GetLogParas()->Count() > 0) caret->Reset(AEditor->GetLogParas()->First());
  return caret;
}

}  // namespace

// The search keeps its place between calls; the editor tells it of every
// paragraph or table that leaves the text, so that its positions never
// outlive their paragraphs.
TQELFindReplaceText::TQELFindReplaceText(TQELLogDocEditor* AEditor)
    : FEditor(AEditor),
      FSearchRange(std::make_unique<TQELLogSelection>(nullptr)),
      FCurrPos(std::make_unique<TQELLogPos>()),
      FCurrSel(std::make_unique<TQELLogSelection>(nullptr))
{
  if (FEditor) FEditor->AttachFindReplace(this);
}

// The paragraphs own their search state: nothing here touches them.
TQELFindReplaceText::~TQELFindReplaceText()
{
  if (FEditor) FEditor->DetachFindReplace(this);
}

void TQELFindReplaceText::ItemLeaving(const TQELLogParaItem* AItem)
{
  auto inside = [AItem](const TQELLogPos* APos) { return APos->FPara && qeldoc::ItemHolds(AItem, APos->FPara); };
  if (inside(FCurrPos.get())) {
    FCurrPos->Clear();
    FLastFound = false;
  }
  if (inside(FCurrSel->GetFirst()) || inside(FCurrSel->GetLast())) {
    FCurrSel->Clear();
    FLastFound = false;
  }
  if (inside(FSearchRange->GetFirst()) || inside(FSearchRange->GetLast())) FSearchRange->Clear();
}

void TQELFindReplaceText::SetOptMatchCase(bool Value) { SetOption(FOptions, aftoMatchCase, Value); }
void TQELFindReplaceText::SetOptWholeWordsOnly(bool Value) { SetOption(FOptions, aftoWholeWordsOnly, Value); }
void TQELFindReplaceText::SetOptWildcards(bool Value) { SetOption(FOptions, aftoWildcards, Value); }

void TQELFindReplaceText::Forget()
{
  FCurrPos->Clear();
  FCurrSel->Clear();
  FSearchRange->Clear();
  FLastFound = false;
}

void TQELFindReplaceText::StartParaSearch(int32_t AStart)
{
  TQELLogPara* p = FCurrPos->FPara;
  if (!p || FCurrPos->FCharPos < 1 || FCurrPos->FCharPos > p->EndOfParaPos()) return;
  BeginFindText(p, FCurrFind, AStart, FOptions);
}

void TQELFindReplaceText::StartAt(const TQELLogPos* APos)
{
  if (FSearchRange->Assigned())
    FCurrPos->Assign(FSearchRange->GetFirst());
  else if (APos)
    FCurrPos->Assign(APos);
  else
    FCurrPos->Clear();
  // The paragraph search counts from 1 like positions do: it starts at the
  // position itself, so a match just before it is not reported.
  StartParaSearch(FCurrPos->FCharPos);
}

void TQELFindReplaceText::BeginFind(const std::u16string& AFindText)
{
  EndFind();
  FCurrFind = AFindText;
  StartAt(FEditor->GetLogParas()->GetFirstPos());
}

void TQELFindReplaceText::BeginFindUI(const std::u16string& AFindText)
{
  EndFind();
  FCurrFind = AFindText;
  TQELSelections* sels = FEditor->GetSelections();
  // (A selection whose text is gone has no paragraph.)
  if (sels->Count() == 1 && sels->GetFirstPos()->FPara)
    StartAt(sels->GetFirstPos());
  else
    StartAt(PlacedCaret(FEditor));
}

void TQELFindReplaceText::BeginReplaceUI(const std::u16string& AFindText, const std::u16string& AReplaceText)
{
  BeginFindUI(AFindText);
  FCurrReplace = AReplaceText;
}

void TQELFindReplaceText::EndFind()
{
  FLastFound = false;
  if (FCurrPos->FPara) EndFindText(FCurrPos->FPara);
}

void TQELFindReplaceText::Restart(const TQELLogPos* APos)
{
  EndFind();
  if (FCurrFind.empty()) return;
  StartAt(APos);
}

bool TQELFindReplaceText::FindNext()
{
  FLastFound = false;
  // A place an edit took away (see ItemLeaving) starts the search again
  // from the caret.
  if (!FCurrPos->FPara) {
    Restart(PlacedCaret(FEditor));
    if (!FCurrPos->FPara) return false;
  }
  // Paragraph after paragraph, in reading order through table cells.
  for (;;) {
    int32_t cp = 0;
    if (FindTextNext(FCurrPos->FPara, cp)) {
      FCurrPos->FCharPos = cp;
      if (FSearchRange->Assigned() && FCurrPos->Greater(FSearchRange->GetLast())) {
        EndFind();
        FCurrSel->Clear();
        FCurrPos->Clear();
        return false;
      }
      FLastFound = true;
      FCurrSel->GetFirst()->Assign(FCurrPos.get());
      FCurrSel->GetLast()->FPara = FCurrPos->FPara;
      FCurrSel->GetLast()->FCharPos = cp + int32_t(FCurrFind.size());
      return true;
    }
    EndFind();
    FCurrPos->MoveParaNext();
    if (!FCurrPos->FPara) return false;
    StartParaSearch(1);
  }
}

bool TQELFindReplaceText::FindNextAndSelect()
{
  const bool found = FindNext();
  if (found) FEditor->CmdSelect(zocSelectSelection, FCurrSel.get());
  return found;
}

bool TQELFindReplaceText::FindAll(TQELLogSelections* ASelections)
{
  TQELLogSelections* target = ASelections ? ASelections : FEditor->GetSelections();
  if (!FSearchRange->Valid()) {
    // From the top of the body; its first paragraph starts a search of its
    // own, or its matches would be passed over.
    EndFind();
    TQELLogParas* body = FEditor->GetLogParas();
    if (TQELLogPara* first = body->Count() > 0 ? body->First() : nullptr)
      FCurrPos->Assign(first);
    else
      FCurrPos->Clear();
    if (!FCurrFind.empty()) StartParaSearch(1);
  }
  while (FindNext()) target->Add(FCurrSel.get());
  EndFind();
  return target->Count() > 0;
}

bool TQELFindReplaceText::FindAll(const std::u16string& AFindText, TQELLogSelections* ASelections)
{
  BeginFind(AFindText);
  return FindAll(ASelections);
}

void TQELFindReplaceText::Replace()
{
  if (!FCurrSel->Valid() || !FCurrSel->SamePara()) return;
  TQELCaretLogPhyPosition* caret = FEditor->GetCaretPos();
  const bool tracked = FEditor->GetRevision() && FEditor->GetRevision()->GetTrackChanges();
  const bool replaced = ReplaceMatch(FEditor, FCurrSel.get(), FCurrReplace);
  if (replaced && tracked) {
    // The caret stands after the inserted text (the deleted match stays
    // before it).
    FCurrSel->GetLast()->Assign(caret);
  } else if (replaced) {
    caret->MoveToPos(FCurrSel->GetFirst());
    caret->MoveRelative(int32_t(FCurrReplace.size()));
  }
  // A replacement keeps no undo record: the history ends here.
  if (replaced && FEditor->FUnrecordedEvent) FEditor->FUnrecordedEvent(FEditor);
  FEditor->GetSelections()->Clear();
  FEditor->SetRepaint(true);
  // The search goes on after the new text (or the match in deleted text,
  // which stays), so that a replacement holding the search text is not
  // found again.
  FCurrPos->Assign(FCurrSel->GetLast());
  StartParaSearch(FCurrPos->FCharPos);
}

int32_t TQELFindReplaceText::ReplaceAll()
{
  TQELSelections* sels = FEditor->GetSelections();
  FEditor->BeginUpdate();
  try {
    sels->Clear();
    // The matches are kept apart from the editor's selections, which a
    // tracked replacement uses for its deletion.
    TQELLogSelections matches;
    FindAll(&matches);
    // Last to first: the earlier matches keep their positions.
    FLastReplace = 0;
    for (int32_t i = matches.Count() - 1; i >= 0; --i)
      if (ReplaceMatch(FEditor, matches.GetItems(i), FCurrReplace)) ++FLastReplace;
    sels->Clear();
  } catch (...) {
    FEditor->EndUpdate();  // the bracket never stays open
    throw;
  }
  FEditor->EndUpdate();
  if (FLastReplace > 0 && FEditor->FUnrecordedEvent) FEditor->FUnrecordedEvent(FEditor);
  FEditor->SetRepaint(true);
  return FLastReplace;
}

// ---- The editor's command --------------------------------------------------------------

void TQELLogDocEditor::CmdFindReplace(TQELCommand ACmd, const std::u16string& AText)
{
  if (ACmd != zocReplaceSelection) return;
  CmdDelete(zocDelSelection);
  CmdInsert(zocInsertAtCaret, AText);
}
