// The DOCX reader's paired markup beyond bookmarks (permissions, comments,
// move ranges) and the parts read beside the main document: footnotes and
// endnotes, comments, headers and footers.
//
// Promises. A comment keeps its author, initials and date as the comments
// part gives them. A header or footer part is parsed once however many
// sections refer to it, and a sub-document already filled from that part is
// not read again. Starts whose end never comes leave their marker in place
// with an open range; ends without a start are ignored.
#include "QEL/docx/QELReadDOCX.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "Platform/Strings.h"
#include "QEL/document/QELLogDocEditor.h"
#include "QEL/document/QELLogParas.h"
#include "QEL/document/QELRevision.h"
#include "QEL/docx/QELDocxManager.h"
#include "QEL/docx/QELReadWriteOPC5.h"
#include "QEL/foundation/QELCharRun.h"
#include "QEL/foundation/QELDOP.h"
#include "QEL/foundation/QELFields.h"
#include "QEL/foundation/QELSEP.h"

namespace W = xpgQELDOCX;

namespace {

std::u16string NotesIdText(int32_t AId)
{
  return IntToStr(AId);
}

TQELPermEditGrp NotesEditGroup(W::TST_EdGrp AGroup)
{
  switch (AGroup) {
    case W::stegEveryone:
      return apegEveryone;
    case W::stegAdministrators:
      return apegAdministrators;
    case W::stegContributors:
      return apegContributors;
    case W::stegEditors:
      return apegEditors;
    case W::stegOwners:
      return apegOwners;
    case W::stegCurrent:
      return apegCurrent;
    default:
      return apegNone;
  }
}

// The first paragraph of AParas from AFrom on that holds a note mark of the
// kind asked for; nil when none does.
TQELLogPara* NotesMarkPara(TQELLogParas* AParas, int32_t AFrom, bool AEndnote)
{
  for (int32_t i = AFrom; i < AParas->Count(); ++i) {
    TQELLogParaItem* item = AParas->GetItems(i);
    if (item->Type_() != alptPara) continue;
    auto* para = static_cast<TQELLogPara*>(item);
    if (para->GetCharRuns()->FindFootnoteEndnote(AEndnote)) return para;
  }
  return nullptr;
}

// The first paragraph of AParas from AFrom on; nil when there is none.
TQELLogPara* NotesFirstPara(TQELLogParas* AParas, int32_t AFrom)
{
  for (int32_t i = AFrom; i < AParas->Count(); ++i)
    if (AParas->GetItems(i)->Type_() == alptPara) return static_cast<TQELLogPara*>(AParas->GetItems(i));
  return nullptr;
}

// While a part other than the main body is read into its own container
// (a header, a footer, a note, a comment's scratch text), the ranges open in
// the body are set aside and that part starts with none; what the part
// leaves open is forgotten when it ends, so that nothing refers to markers
// of a container that is later cleared or freed.
class TNotesOpenRangesScope {
 public:
  explicit TNotesOpenRangesScope(TQELReadDOCX& AReader) : R(AReader)
  {
    std::swap(Bookmarks, R.FBookmarks);
    std::swap(Fields, R.FFieldsStack);
    std::swap(Permissions, R.FPermissions);
    std::swap(Comments, R.FComments);
    std::swap(Revisions, R.FRevisions);
    std::swap(Pending, R.FPendingMarkup);
    std::swap(Change, R.FCurrRunTrackChange);
    std::swap(InFormField, R.FInFormField);
  }
  ~TNotesOpenRangesScope()
  {
    R.FBookmarks = std::move(Bookmarks);
    R.FFieldsStack = std::move(Fields);
    R.FPermissions = std::move(Permissions);
    R.FComments = std::move(Comments);
    R.FRevisions = std::move(Revisions);
    R.FPendingMarkup = Pending;
    R.FCurrRunTrackChange = Change;
    R.FInFormField = InFormField;
  }
  TNotesOpenRangesScope(const TNotesOpenRangesScope&) = delete;
  TNotesOpenRangesScope& operator=(const TNotesOpenRangesScope&) = delete;

 private:
  TQELReadDOCX& R;
  std::unordered_map<std::u16string, TQELCharRunLinked*> Bookmarks;
  std::vector<TQELCharRunLinked*> Fields;
  std::unordered_map<std::u16string, TQELReadDOCX::TPermOpen> Permissions;
  std::unordered_map<std::u16string, TQELCharRunLinked*> Comments;
  std::unordered_map<std::u16string, TQELCharRunLinked*> Revisions;
  xpgQELDOCX::TEG_RangeMarkupElements* Pending = nullptr;
  xpgQELDOCX::TCT_RunTrackChange* Change = nullptr;
  bool InFormField = false;
};

}  // namespace

// ---- Permissions -----------------------------------------------------------------

void TQELReadDOCX::DoPermissions(W::TEG_RunLevelElts* AElts, TQELLogPara* APara)
{
  if (!AElts) return;
  if (APara && AElts->FPermStartXpgList)
    for (int32_t i = 0; i < AElts->FPermStartXpgList->Count(); ++i)
      BeginPermission(AElts->FPermStartXpgList->GetItems(i), APara);
  if (AElts->FPermEndXpgList)
    for (int32_t i = 0; i < AElts->FPermEndXpgList->Count(); ++i)
      EndPermission(AElts->FPermEndXpgList->GetItems(i), APara);
}

void TQELReadDOCX::BeginPermission(W::TCT_PermStart* AStart, TQELLogPara* APara)
{
  if (!AStart || !APara) return;
  if (AStart->FColFirst < 0 && AStart->FColLast < 0) {
    TQELPermissions* perms = FDoc->GetPermissions();
    if (!perms) return;
    auto* sel = new TQELFieldSelectionImpl;
    sel->FFirstPara = APara;
    TQELPermission* perm = perms->Add(AStart->FId, sel);
    perm->FEditBy = AStart->FEd;
    perm->FEditGroup = NotesEditGroup(AStart->FEdGrp);
    perm->FFirstCol = perm->FLastCol = -1;
    TQELCharRunLinked* mark = APara->GetCharRuns()->AddLinked(nullptr, perm, acrltPermission);
    sel->FFirstRun = mark;
    mark->SetReadOnly(!FInFormField);
    CheckRevision(APara, mark);
    TPermOpen& open = FPermissions[AStart->FId];
    open.Cells.reset();
    open.Start = mark;
    return;
  }
  // A cell range: only inside a table.
  TQELTableCell* cell = APara->Cell();
  if (!cell) return;
  auto data = std::make_unique<TQELCellPermData>();
  data->FRow = cell->GetRow();
  data->FCol1 = std::max(0, AStart->FColFirst);
  data->FCol2 = AStart->FColLast < 0 ? data->FCol1 : AStart->FColLast;
  TPermOpen& open = FPermissions[AStart->FId];
  open.Start = nullptr;
  open.Cells = std::move(data);
}

void TQELReadDOCX::EndPermission(W::TCT_Perm* AEnd, TQELLogPara* APara)
{
  if (!AEnd) return;
  auto it = FPermissions.find(AEnd->FId);
  if (it == FPermissions.end()) return;
  if (it->second.Cells) {
    const TQELCellPermData* data = it->second.Cells.get();
    TQELTableRow* row = data->FRow;
    // Editable cells: their runs lose the protection mark; an empty run
    // shows two blanks so that the editable place can be seen and hit.
    for (int32_t c = data->FCol1; row && c <= data->FCol2 && c < row->Count(); ++c) {
      TQELLogParas* paras = row->GetCells(c)->GetParas();
      for (int32_t p = 0; p < paras->Count(); ++p) {
        TQELLogParaItem* item = paras->GetItems(p);
        if (item->Type_() != alptPara) continue;
        TQELCharRuns* runs = static_cast<TQELLogPara*>(item)->GetCharRuns();
        for (int32_t r = 0; r < runs->Count(); ++r) {
          TQELCharRun* run = runs->GetItems(r);
          run->SetReadOnly(false);
          if (run->Type_() == acrtText && run->Len() == 0) run->SetRawText(u"  ");
        }
      }
    }
    if (row) row->FPermission = true;
    FPermissions.erase(it);
    return;
  }
  TQELCharRunLinked* start = it->second.Start;
  FPermissions.erase(it);
  if (!APara || !start) return;
  start->SetReadOnly(true);
  TQELCharRuns* runs = APara->GetCharRuns();
  if (runs->Count() > 0 && runs->Last() == start) return;  // an empty range stays open
  if (TQELCharRun* next = start->Next())
    if (next->Type_() == acrtText) next->SetReadOnly(false);
  TQELCharRunLinked* end = start->AddNext(nullptr, runs);
  end->SetReadOnly(true);
  if (TQELPermission* perm = start->AsPermission())
    if (auto* sel = dynamic_cast<TQELFieldSelectionImpl*>(perm->GetSelection())) {
      sel->FLastPara = APara;
      sel->FLastRun = end;
    }
}

// ---- Comments --------------------------------------------------------------------

void TQELReadDOCX::DoComments()
{
  std::unique_ptr<W::TDocxDocument> part = FManager->ReadComments();
  if (part) DoComments(part->GetComments());
}

void TQELReadDOCX::DoComments(W::TCT_Comments* AComments)
{
  if (!AComments) return;
  for (int32_t i = 0; i < AComments->Count(); ++i) {
    W::TCT_Comment* c = AComments->GetItems(i);
    TCommentText entry;
    entry.Lines = std::make_unique<TStringList>();
    entry.Author = c->FAuthor;
    entry.Initials = c->FInitials;
    entry.Date = c->FDate;
    if (c->FBody && c->FBody->FBlockContents) {
      // The comment's text as lines: its body read into a scratch
      // sub-document that goes again afterwards.
      TQELLogDocEditor scratch(aldtTextBox, FDoc->GetErrors(), FDoc);
      TNotesOpenRangesScope ranges(*this);
      DoParas(scratch.GetLogParas(), c->FBody->FBlockContents.get());
      scratch.GetLogParas()->GetStrings(*entry.Lines);
      if (entry.Lines->Count() > 0 && entry.Lines->GetStrings(0).empty()) entry.Lines->Delete(0);
    }
    FCommentTexts[NotesIdText(c->FId)] = std::move(entry);
  }
}

void TQELReadDOCX::BeginComment(W::TCT_MarkupRange* AStart, TQELLogPara* APara)
{
  if (!AStart || !APara) return;
  const std::u16string id = NotesIdText(AStart->FId);
  auto it = FCommentTexts.find(id);
  if (it == FCommentTexts.end()) return;
  auto* sel = new TQELFieldSelectionImpl;
  sel->FFirstPara = APara;
  auto* comment = new TQELComment(sel);
  comment->FText = std::move(it->second.Lines);
  comment->FAuthor = it->second.Author;
  comment->FInitials = it->second.Initials;
  comment->FDateTime = it->second.Date;
  FCommentTexts.erase(it);
  TQELCharRunLinked* mark = APara->GetCharRuns()->AddLinked(nullptr, comment, acrltComment);
  sel->FFirstRun = mark;
  mark->SetReadOnly(!FInFormField);
  CheckRevision(APara, mark);
  FComments[id] = mark;
}

void TQELReadDOCX::EndComment(W::TCT_MarkupRange* AEnd, TQELLogPara* APara)
{
  if (!AEnd || !APara) return;
  const std::u16string id = NotesIdText(AEnd->FId);
  auto it = FComments.find(id);
  if (it == FComments.end()) {
    // An end without its start: the comment stays out of the document,
    // but its text and where it ends are kept aside (once) for readers of
    // the document that must name it.
    auto text = FCommentTexts.find(id);
    TQELComments* list = FDoc->GetComments();
    if (text == FCommentTexts.end() || text->second.LoneEndKept || !list) return;
    text->second.LoneEndKept = true;
    TQELCommentLoneEnd lone;
    lone.Id = id;
    lone.Para = APara;
    for (int32_t i = 0; text->second.Lines && i < text->second.Lines->Count(); ++i)
      lone.Lines.push_back(text->second.Lines->GetStrings(i));
    list->FLoneEnds.push_back(std::move(lone));
    return;
  }
  TQELCharRunLinked* start = it->second;
  FComments.erase(it);
  start->InheritNextCHPXIfNil();
  TQELComment* comment = start->AsComment();
  if (comment)
    if (TQELComments* list = FDoc->GetComments()) list->Add(comment);
  TQELCharRuns* runs = APara->GetCharRuns();
  if (runs->Count() > 0 && runs->Last() == start) return;  // an empty range stays open
  TQELCharRunLinked* end = start->AddNext(nullptr, runs);
  end->SetReadOnly(!FInFormField);
  if (comment)
    if (auto* sel = dynamic_cast<TQELFieldSelectionImpl*>(comment->GetSelection())) {
      sel->FLastPara = APara;
      sel->FLastRun = end;
    }
}

// ---- Move ranges -----------------------------------------------------------------

void TQELReadDOCX::BeginRevisionMove(TQELRevisionType AType, W::TCT_MoveBookmark* AStart, TQELLogPara* APara)
{
  if (!AStart || !APara) return;
  auto data = std::make_unique<TQELRevisionData>();
  data->FRevType = AType;
  data->FId = AStart->FId;
  data->FAuthor = AStart->FAuthor;
  data->FName = AStart->FName;
  data->FDate = AStart->FDate;
  TQELCharRunLinked* mark = APara->GetCharRuns()->AddLinked(nullptr, nullptr, acrltRevision);
  mark->AddRevision(std::move(data));
  mark->SetReadOnly(!FInFormField);
  FRevisions[NotesIdText(AStart->FId)] = mark;
}

void TQELReadDOCX::EndRevisionMove(TQELRevisionType AType, W::TCT_MarkupRange* AEnd, TQELLogPara* APara)
{
  (void)AType;
  if (!AEnd || !APara) return;
  auto it = FRevisions.find(NotesIdText(AEnd->FId));
  if (it == FRevisions.end()) return;
  TQELCharRunLinked* start = it->second;
  FRevisions.erase(it);
  start->InheritNextCHPXIfNil();
  TQELCharRuns* runs = APara->GetCharRuns();
  if (runs->Count() > 0 && runs->Last() == start) return;
  TQELCharRunLinked* end = start->AddNext(nullptr, runs, APara);
  if (TQELRevisionData* data = start->GetRevision()) end->AddRevision(data->Clone());
  end->SetReadOnly(!FInFormField);
}

// ---- Footnotes and endnotes ------------------------------------------------------

void TQELReadDOCX::DoFootnotesEndnotes()
{
  // Each part's pictures are resolved through its own relationships.
  TOPC_DOCX* opc = FManager->FOPC.get();
  auto partItem = [opc](std::u16string_view AType) -> TOPCItem* {
    return opc && opc->FDocument ? opc->FDocument->FindByType(std::u16string(AType)) : nullptr;
  };
  struct TRestore {
    TDocxManager* M;
    TOPCItem* Item;
    ~TRestore() { M->FCurrOPCItem = Item; }
  } restore{FManager.get(), FManager->FCurrOPCItem};
  if (std::unique_ptr<W::TDocxDocument> part = FManager->ReadFootnotes()) {
    FManager->FCurrOPCItem = partItem(QELOPCDocx::kRelFootnotes);
    DoFootnotesEndnotes(part->GetFootnotes(), false);
  }
  if (std::unique_ptr<W::TDocxDocument> part = FManager->ReadEndnotes()) {
    FManager->FCurrOPCItem = partItem(QELOPCDocx::kRelEndnotes);
    DoFootnotesEndnotes(part->GetEndnotes(), true);
  }
}

void TQELReadDOCX::DoFootnotesEndnotes(W::TCT_Footnotes* ANotes, bool AEndnotes)
{
  if (!ANotes) return;
  TQELLogDocEditor* notesDoc = AEndnotes ? FDoc->GetEndnotes() : FDoc->GetFootnotes();
  TQELFootnotesList* list = AEndnotes ? FDoc->GetEndnotesList() : FDoc->GetFootnotesList();
  if (!notesDoc || !list) return;
  bool any = false;
  for (int32_t i = 0; i < ANotes->Count() && !any; ++i) any = ANotes->GetItems(i)->FId > 0;
  if (!any) return;
  TQELLogParas* paras = notesDoc->GetLogParas();
  TQELLogDocEditor* saved = FCurrDoc;
  FCurrDoc = notesDoc;
  try {
    for (int32_t i = 0; i < ANotes->Count(); ++i) {
      W::TCT_Footnote* note = ANotes->GetItems(i);
      // Separators (ids -1 and 0, or typed so) are the page's, not notes.
      if (note->FId <= 0 || note->FType != W::stftNormal) continue;
      TQELFootnoteItem* item = list->Add();
      item->FFileId = note->FId;
      const int32_t from = paras->Count();
      TNotesOpenRangesScope ranges(*this);
      if (note->FBody && note->FBody->FBlockContents) DoParas(paras, note->FBody->FBlockContents.get());
      // A note whose text has no mark of its own (its reference has a
      // custom mark) still begins here: a mark that shows nothing says so.
      if (!NotesMarkPara(paras, from, AEndnotes)) {
        TQELLogPara* first = NotesFirstPara(paras, from);
        if (!first) first = paras->_Add(static_cast<const TQELPAPX*>(nullptr));
        TQELCharRuns* runs = first->GetCharRuns();
        TQELCharRunFootnote* mark = AEndnotes ? runs->InsertEndnote(0) : runs->InsertFootnote(0);
        mark->FFootnote = item;
        mark->SetCustomMark(true);
        mark->SetReadOnly(true);
      }
      if (TQELLogPara* mark = NotesMarkPara(paras, from, AEndnotes)) {
        item->SetFNotePara(mark);
        item->CalcLimits();
      }
    }
  } catch (...) {
    FCurrDoc = saved;
    throw;
  }
  FCurrDoc = saved;
  list->Reindex();
}

// ---- Headers and footers ---------------------------------------------------------

void TQELReadDOCX::DoHeaderFooter(bool AHeader, const std::u16string& ARId, W::TST_HdrFtr AType)
{
  // Only the main document has headers and footers; a section inside a
  // header part refers to nothing.
  if (FCurrDoc != FDoc || FDoc->GetParentDoc() || ARId.empty()) return;
  TQELHeadersFooters* set = AHeader ? FDoc->GetHeaders() : FDoc->GetFooters();
  if (!set) return;
  const std::u16string key = (AHeader ? u"h" : u"f") + ARId;
  auto found = FHdrFtrParts.find(key);
  if (found == FHdrFtrParts.end()) {
    THdrFtrPart part;
    part.Doc = AHeader ? FManager->ReadHeader(ARId) : FManager->ReadFooter(ARId);
    if (part.Doc) part.Item = FManager->FOPC->FCurrItem;
    found = FHdrFtrParts.emplace(key, std::move(part)).first;
  }
  W::TDocxDocument* doc = found->second.Doc.get();
  W::TCT_Document* root = doc ? doc->GetDocument() : nullptr;
  W::TCT_Body* body = root ? root->FBody.get() : nullptr;
  const bool hasText = BodyHasText(body);
  if (!hasText && AType != W::sthfEven && AType != W::sthfFirst) return;

  TQELLogDocEditor* target = AType == W::sthfEven    ? set->AddEven()
                             : AType == W::sthfFirst ? set->AddFirst()
                                                     : set->AddDefault();
  if (!target || !hasText) return;
  std::u16string& filled = FHdrFtrFilledFrom[target];
  if (filled == key) return;  // already holds this part

  FCurrDoc = target;
  FManager->FCurrOPCItem = found->second.Item;
  try {
    TNotesOpenRangesScope ranges(*this);
    target->Clear();
    DoParas(target->GetLogParas(), body->FBlockContents.get());
    if (target->GetLogParas()->Count() == 0) target->GetLogParas()->AppendPara()->GetCharRuns()->Add();
    // Its runs are combined as the body's are (an empty run left beside a
    // picture would give the line a text descent of its own).
    if (!FDoc->GetSEP() || !FDoc->GetSEP()->FBiDi) CleanupParas(target->GetLogParas());
  } catch (...) {
    FManager->ClearCurrOPCItem();
    FCurrDoc = FDoc;
    throw;
  }
  FManager->ClearCurrOPCItem();
  FCurrDoc = FDoc;
  filled = key;
}

void TQELReadDOCX::DoHeadersFooters()
{
  if (FSectionRefs.empty() || FDoc->GetParentDoc()) return;
  // Document order: the body's sections as read, the final one last.
  std::vector<const TSectionRefs*> sections;
  for (const TSectionRefs& s : FSectionRefs) sections.push_back(&s);
  std::stable_sort(sections.begin(), sections.end(),
                   [](const TSectionRefs* A, const TSectionRefs* B) { return A->Order < B->Order; });
  const TQELDOP* dop = FDoc->GetDOP();
  const bool allDefault = dop && dop->FDefaultHdrsFtrs;
  const bool titlePage = !allDefault && sections.front()->TitlePg;
  const bool evenPages = !allDefault && FManager->FEvenHeaders;
  for (const bool header : {true, false}) {
    // The first reference of a kind in document order; first-page ones of
    // the first section only.
    auto find = [&](W::TST_HdrFtr AType) -> const THdrFtrRef* {
      for (const TSectionRefs* s : sections) {
        for (const THdrFtrRef& r : s->Refs)
          if (r.Header == header && (allDefault || r.Type == AType)) return &r;
        if (AType == W::sthfFirst) break;
      }
      return nullptr;
    };
    if (const THdrFtrRef* r = find(W::sthfDefault)) DoHeaderFooter(header, r->RId, W::sthfDefault);
    TQELHeadersFooters* set = header ? FDoc->GetHeaders() : FDoc->GetFooters();
    if (!set) continue;
    if (titlePage) {
      if (const THdrFtrRef* r = find(W::sthfFirst)) DoHeaderFooter(header, r->RId, W::sthfFirst);
      set->AddFirst();
    }
    if (evenPages) {
      if (const THdrFtrRef* r = find(W::sthfEven)) DoHeaderFooter(header, r->RId, W::sthfEven);
      set->AddEven();
    }
  }
}
