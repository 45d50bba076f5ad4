// Paragraph content builders: fields and form fields, bookmarks, comments,

#include "QEL/document/QELDocumentHelpers.h"
// hyperlinks, pictures and other graphics, text boxes, notes, formatted
// text and list numbering. They build on the paragraph's own run placement.
#include "QEL/document/QELLogParas.h"

#include <memory>

#include "Platform/QELException.h"
#include "Platform/StringList.h"
#include "QEL/foundation/QELErrors.h"
#include "QEL/foundation/QELGraphicTypes.h"
#include "QEL/foundation/QELGraphics.h"
#include "QEL/foundation/QELHTMLUtils.h"
#include "QEL/foundation/QELRootData.h"
#include "QEL/foundation/QELStyles.h"

namespace {

// The Append forms pass this as their position. As the largest int32_t it meets every "at or past
// the end" test, so PlaceRun returns nil for it and the text builders take their append branch;
// InsertField compares it by equality instead.
constexpr int32_t KEndOfPara = 2147483647;
// Result text for form fields with nothing else to show: an empty text default, a list index out
// of range, an appended check box. It keeps some characters between the separator and the end
// mark.
const std::u16string KFourSpaces = u"    ";

// The way from a paragraph to the document-wide stores (bookmarks, pictures, hyperlinks, styles).
// The result may be nil, so callers test it before reaching for a store.
TQELRootData* RunsRootOf(TQELLogPara* APara) { return APara->GetCharRuns()->GetRootData(); }

// A change of the paragraph's content: a running search re-reads the text
// and the container hears of it.
void Changed(TQELLogPara* APara)
{
  APara->InvalidateFind();
  // Both the container and its handler are optional; a paragraph that stands alone just drops its
  // search state.
  if (TQELLogParasBase* ps = APara->GetParas(); ps && ps->FDirtyParaEvent) ps->FDirtyParaEvent(APara);
}

// The run a new atom at ACP is placed beside (nil: at the paragraph's end).
TQELCharRun* PlaceRun(TQELLogPara* APara, int32_t ACP)
{
  TQELCharRuns* runs = APara->GetCharRuns();
  // Nil stands for "append" to the callers, so an empty paragraph and a position at or past the
  // end need no search. KEndOfPara leaves here.
  if (runs->Count() == 0 || ACP >= APara->EndOfParaPos()) return nullptr;
  TQELCharRun* r = runs->FindAbsolute(ACP, false);
  // Empty runs in front of a run stand at its start only.
  if (r && r->Len() == 0 && !r->IsAtom() && ACP > r->GetStartPos()) r = runs->FindAbsolute(ACP, true);
  // The search can return a run held by some other run list. Its index would mean nothing in this
  // one, so it counts as not found and the atom goes to the paragraph's end.
  return r && r->GetParent() == runs ? r : nullptr;
}

// Where a new atom goes at ACP: after an atom run there (AAtom receives
// it, its exceptions are taken over), else in front of the text from ACP
// on (the text run split there); at the end in an empty paragraph or past
// the last character.
int32_t PlaceIndex(TQELLogPara* APara, int32_t ACP, TQELCharRun*& AAtom)
{
  // Cleared first, so that callers can test it whichever way the function returns.
  AAtom = nullptr;
  TQELCharRuns* runs = APara->GetCharRuns();
  TQELCharRun* r = PlaceRun(APara, ACP);
  if (!r) return runs->Count();
  // Tested before the start position: even when ACP is exactly where the atom starts, the new run
  // goes behind it. With the atom at index 2 the result is 3.
  if (r->IsAtom()) {
    AAtom = r;
    return r->GetIndex() + 1;
  }
  // Example: a text run at index 1 starts at position 10. ACP 10 gives index 1 and splits nothing;
  // ACP 13 splits the run and gives the index of its right part, so the new atom stands between
  // the two halves.
  if (ACP <= r->GetStartPos()) return r->GetIndex();
  TQELCharRun* right = runs->SplitAndInsert(r, ACP);
  return right ? right->GetIndex() : r->GetIndex() + 1;
}

// The new run takes the atom's exceptions (ACHPX merged over them), then
// inherits as every new run does.
void TakeExceptions(TQELLogPara* APara, TQELCharRun* ANew, const TQELCharRun* AAtom, const TQELCHPX* ACHPX)
{
  // Without an atom, or with one that has no exceptions, ACHPX is not merged here: a caller that
  // has one already passed it on when it created the run.
  if (AAtom && AAtom->GetCHPX()) {
    // The atom's exceptions have to be in place before the merge, since ACHPX is meant to win
    // where both set the same property.
    ANew->SetCHPX(AAtom->GetCHPX());
    if (ACHPX) ANew->GetCHPX()->Merge(ACHPX);
  }
  // Inheritance comes last, when the run's own exceptions are settled.
  APara->DoInheritCHPX(ANew);
}

// Tells whether the name is taken and, if so, reports it through the document's error object when
// there is one. A missing store counts as "no duplicate" here; it is NewBookmark that throws for
// it. Callers return nil on true, before they have changed the paragraph.
bool DuplicateBookmark(TQELLogPara* APara, const std::u16string& AName)
{
  TQELRootData* root = RunsRootOf(APara);
  if (!root || !root->FBookmarks || !root->FBookmarks->Find(AName)) return false;
  if (root->FErrors) root->FErrors->Error(AName, 4100);
  return true;
}

// Registers the bookmark with a selection of which just the first paragraph is known. The caller
// gets the selection through ASel and must fill in the runs once the marks exist. The store is
// tested before the allocation, so the exception leaves no selection behind.
TQELBookmark* NewBookmark(TQELLogPara* APara, const std::u16string& AName, TQELFieldSelectionImpl*& ASel)
{
  TQELRootData* root = RunsRootOf(APara);
  if (!root || !root->FBookmarks) throw QELException(u"Document has no bookmarks");
  ASel = new TQELFieldSelectionImpl;
  ASel->FFirstPara = APara;
  return root->FBookmarks->Add(AName, ASel);
}

// Closes an open range in APara: its end mark appended there.
void CloseRange(TQELLogPara* APara, TQELFieldSelection* ASelection)
{
  auto* sel = dynamic_cast<TQELFieldSelectionImpl*>(ASelection);
  // A range without a start mark has nothing to pair an end mark with, so it is left as it is.
  if (!APara || !sel || !sel->FFirstRun) return;
  // The end mark is made from the start mark, which links the two, but goes into APara's runs.
  // That lets a range begin in one paragraph and end in another.
  TQELCharRunLinked* end = sel->FFirstRun->AddNext(nullptr, APara->GetCharRuns());
  APara->DoInheritCHPX(end);
  sel->FLastRun = end;
  sel->FLastPara = APara;
}

// A bookmark placed at once around its text: both marks inherit, the range
// closes in APara and the runs are combined.
void CloseBookmark(TQELLogPara* APara, TQELFieldSelectionImpl* ASel, TQELCharRunLinked* AStart,
                   TQELCharRunLinked* AEnd)
{
  APara->DoInheritCHPX(AStart);
  APara->DoInheritCHPX(AEnd);
  ASel->FFirstRun = AStart;
  ASel->FLastRun = AEnd;
  ASel->FLastPara = APara;
  // Combining comes last because it can join neighbouring runs: run indexes taken before this call
  // must not be used after it.
  APara->CombineCharRuns();
}

// Throws instead of returning nil, so callers can use the store without a test. APara itself must
// be tested before the call.
TQELPictures* PicturesOf(TQELLogPara* APara)
{
  TQELRootData* root = RunsRootOf(APara);
  if (!root || !root->FPictures) throw QELException(u"Document has no pictures");
  return root->FPictures;
}

// Same contract as PicturesOf: a usable store or an exception, and a paragraph that is not nil.
TQELHyperlinks* HyperlinksOf(TQELLogPara* APara)
{
  TQELRootData* root = RunsRootOf(APara);
  if (!root || !root->FHyperlinks) throw QELException(u"Document has no hyperlinks");
  return root->FHyperlinks;
}

}  // namespace

// ============================================================================
// Fields
// ============================================================================

TQELSimpleField* InsertField(TQELLogPara* APara, const TQELCHPX* ACHPX, int32_t ACP, const std::u16string& AText,
                             const std::u16string& AInstr)
{
  if (!APara) return nullptr;
  TQELCharRuns* runs = APara->GetCharRuns();
  // The end of the list is the fallback. It stays in force for KEndOfPara, for a position no run
  // holds, and for a run that belongs to another list.
  int32_t idx = runs->Count();
  // Unlike PlaceIndex this does not split text: the field goes behind the whole run that holds
  // ACP. With ACP in the middle of the run at index 1, the field gets index 2.
  if (ACP != KEndOfPara)
    if (TQELCharRun* r = runs->FindAbsolute(ACP, false); r && r->GetParent() == runs) idx = r->GetIndex() + 1;
  auto* field = new TQELSimpleField(AInstr, asftMergeField);
  TQELCharRunSimpleField* run = runs->InsertSimpleField(ACHPX, field, true, idx);
  // AText is the result shown in the paragraph, while AInstr went into the field object as its
  // instruction.
  run->SetRawText(AText);
  APara->DoInheritCHPX(run);
  Changed(APara);
  return field;
}

// KEndOfPara skips the run search in InsertField, so the field becomes the last run.
TQELSimpleField* AppendField(TQELLogPara* APara, const TQELCHPX* ACHPX, const std::u16string& AText,
                             const std::u16string& AInstr)
{
  return InsertField(APara, ACHPX, KEndOfPara, AText, AInstr);
}

TQELSimpleField* AppendField(TQELLogPara* APara, const std::u16string& AText, const std::u16string& AInstr)
{
  return InsertField(APara, nullptr, KEndOfPara, AText, AInstr);
}

// The run list builds the field's runs itself; what is added here is the nil test and the change
// notice. The caller gets one field character run back, not a field object.
TQELCharRunFldChar* AppendComplexField(TQELLogPara* APara, const std::u16string& AText, const std::u16string& ACode)
{
  if (!APara) return nullptr;
  TQELCharRunFldChar* r = APara->GetCharRuns()->AddComplexField(AText, ACode);
  Changed(APara);
  return r;
}

// Starts a table of contents field that EndTOC has to finish. The content that belongs to it is
// added between the two calls.
TQELCharRunFldChar* BeginTOC(TQELLogPara* APara, const std::u16string& AText, const std::u16string& ACode)
{
  if (!APara) return nullptr;
  TQELCharRunFldChar* r = APara->GetCharRuns()->BeginTOC(AText, ACode);
  Changed(APara);
  return r;
}

// Takes nothing that BeginTOC returned, so finding the field to close is up to the run list of the
// paragraph passed here.
TQELCharRunFldChar* EndTOC(TQELLogPara* APara)
{
  if (!APara) return nullptr;
  TQELCharRunFldChar* r = APara->GetCharRuns()->EndTOC();
  Changed(APara);
  return r;
}

// ============================================================================
// Bookmarks
// ============================================================================

TQELBookmark* InsertBookmark(TQELLogPara* APara, int32_t ACharPos, const std::u16string& AName)
{
  // The name is tested before anything is created, so a duplicate leaves both the paragraph and
  // the bookmark store as they were.
  if (!APara || DuplicateBookmark(APara, AName)) return nullptr;
  TQELFieldSelectionImpl* sel = nullptr;
  TQELBookmark* bm = NewBookmark(APara, AName, sel);
  TQELCharRuns* runs = APara->GetCharRuns();
  int32_t idx = runs->Count();
  if (ACharPos < APara->EndOfParaPos()) {
    // Making the insertion point may split a run and shift the ones behind it, so the index is
    // read from the returned run afterwards. If there is none, the mark goes to the end.
    TQELCharRun* at = APara->MakeInsertionPoint(ACharPos, false);
    if (at) idx = at->GetIndex();
  }
  TQELCharRunLinked* mark = runs->InsertLinked(bm, idx, acrltBookmark);
  APara->DoInheritCHPX(mark);
  // The range stays open: it has a start mark but no last run yet. EndBookmark completes it, in
  // this paragraph or a later one.
  sel->FFirstRun = mark;
  return bm;
}

// Needs a bookmark whose start mark has been placed; CloseRange ignores a selection without a
// first run. APara is the paragraph where the range ends.
void EndBookmark(TQELLogPara* APara, TQELBookmark* ABookmark)
{
  if (ABookmark) CloseRange(APara, ABookmark->GetSelection());
}

// Places the start mark, the text and the end mark in one go, so no EndBookmark call is needed. An
// existing name gives nil and changes nothing.
TQELBookmark* InsertBookmark(TQELLogPara* APara, int32_t ACharPos, const std::u16string& AName,
                             const std::u16string& AText)
{
  if (!APara || DuplicateBookmark(APara, AName)) return nullptr;
  TQELFieldSelectionImpl* sel = nullptr;
  TQELBookmark* bm = NewBookmark(APara, AName, sel);
  TQELCharRuns* runs = APara->GetCharRuns();
  TQELCharRunLinked* start;
  TQELCharRunLinked* end;
  if (ACharPos < APara->EndOfParaPos()) {
    TQELCharRun* at = APara->MakeInsertionPoint(ACharPos, false);
    // The three runs take consecutive places from here. With idx 3 the start mark is run 3, the
    // text run 4 and the end mark run 5; what stood at 3 moves behind them.
    int32_t idx = at ? at->GetIndex() : runs->Count();
    start = runs->InsertLinked(bm, idx, acrltBookmark);
    // The text run is created with the start mark's exceptions, so both begin with the same
    // formatting.
    TQELCharRun* text = runs->Insert(idx + 1, start->GetCHPX());
    text->SetText(AText);
    end = start->InsertNext(runs, idx + 2);
  } else {
    // At the paragraph's end each call appends, so the order of these three calls is the order of
    // the runs.
    start = runs->InsertLinked(bm, runs->Count(), acrltBookmark);
    APara->AppendPlainText(AText);
    end = start->AddNext(nullptr, runs);
  }
  CloseBookmark(APara, sel, start, end);
  return bm;
}

// Puts a bookmark around text that is already there. The start must lie before the paragraph's
// end, so this form cannot append; the end position is more tolerant and falls back to the end of
// the run list.
TQELBookmark* InsertBookmark(TQELLogPara* APara, int32_t ACharPos1, int32_t ACharPos2, const std::u16string& AName)
{
  if (!APara || ACharPos1 >= APara->EndOfParaPos() || DuplicateBookmark(APara, AName)) return nullptr;
  TQELCharRuns* runs = APara->GetCharRuns();
  // Found before the bookmark is registered, so a failure here leaves no entry without marks in
  // the store.
  TQELCharRun* first = APara->MakeInsertionPoint(ACharPos1, false);
  if (!first) return nullptr;
  TQELFieldSelectionImpl* sel = nullptr;
  TQELBookmark* bm = NewBookmark(APara, AName, sel);
  TQELCharRunLinked* start = runs->InsertLinked(bm, first->GetIndex(), acrltBookmark);
  // Looked up after the start mark has been inserted, so that the index already counts that mark.
  // Taking both insertion points first would leave the second index one too low.
  TQELCharRun* last = APara->MakeInsertionPoint(ACharPos2, true);
  // The end never goes in front of the start (an empty or reversed range
  // closes right after the start mark).
  int32_t endIdx = last ? last->GetIndex() + 1 : runs->Count();
  // Example: the start mark is at index 2. If the end run is at 4, the end mark goes to 5. In a
  // reversed range with the end run at 0, the index would be 1, so it is raised to 3.
  if (endIdx <= start->GetIndex()) endIdx = start->GetIndex() + 1;
  CloseBookmark(APara, sel, start, start->InsertNext(runs, endIdx));
  return bm;
}

// Leaves the range open at the paragraph's end; text appended afterwards belongs to the bookmark
// until EndBookmark is called.
TQELBookmark* AppendBookmark(TQELLogPara* APara, const std::u16string& AName)
{
  return InsertBookmark(APara, KEndOfPara, AName);
}

// In contrast to the form without text, the bookmark is complete when this returns.
TQELBookmark* AppendBookmark(TQELLogPara* APara, const std::u16string& AName, const std::u16string& AText)
{
  return InsertBookmark(APara, KEndOfPara, AName, AText);
}

// ============================================================================
// Form fields
// ============================================================================

namespace {

// A form field of AType named AName over a new (still empty) text range.
TQELComplexField* NewFormField(TQELComplexFieldType AType, const std::u16string& AName, TQELFieldSelectionImpl*& ASel)
{
  // The selection is handed to the field and also returned through ASel, because its runs do not
  // exist yet. The Append or Insert step fills them in.
  ASel = new TQELFieldSelectionImpl;
  auto* f = new TQELComplexField(ASel);
  // The type is set here, before the builders ask for the part that belongs to it (GetAsText,
  // GetAsCheckBox, GetAsComboBox).
  f->SetType(AType);
  f->FName = AName;
  return f;
}

// Begin mark (owning the field), separator, result text, end mark, appended.
void DoAppendFormField(TQELLogPara* APara, const TQELCHPX* ACHPX, TQELComplexField* AField,
                       TQELFieldSelectionImpl* ASel, const std::u16string& AText, bool ARangeFromBegin)
{
  TQELCharRuns* runs = APara->GetCharRuns();
  ASel->FFirstPara = ASel->FLastPara = APara;
  TQELCharRunLinked* begin = runs->AddLinked(ACHPX, AField, acrltComplexField);
  APara->DoInheritCHPX(begin);
  // Separator and end mark are both made from the begin mark, which ties the three together. Each
  // call appends, so the sequence begin, separator, text, end depends on the order of these
  // statements.
  TQELCharRunLinked* sep = begin->AddNext(ACHPX, runs);
  APara->DoInheritCHPX(sep);
  APara->AppendPlainText(ACHPX, AText);
  TQELCharRunLinked* end = begin->AddNext(ACHPX, runs);
  APara->DoInheritCHPX(end);
  // Where the field's range starts depends on its kind: check boxes pass true and include the
  // begin mark, text fields and lists start at the separator.
  ASel->FFirstRun = ARangeFromBegin ? begin : sep;
  ASel->FLastRun = end;
}

// The same four runs inserted at ACharPos; nil (the field freed) when no
// run holds ACharPos.
TQELComplexField* DoInsertFormField(TQELLogPara* APara, int32_t ACharPos, TQELComplexField* AField,
                                    TQELFieldSelectionImpl* ASel, const std::u16string& AText)
{
  // Owns the field until a run takes it over, so both early returns below free it. AField remains
  // usable as a plain pointer after the release and is what the caller gets back.
  std::unique_ptr<TQELComplexField> keep(AField);
  TQELCharRuns* runs = APara->GetCharRuns();
  // Tested before MakeInsertionPoint, so that a position no run holds leaves the paragraph
  // unchanged. There is no fallback to the end as in the bookmark builders.
  if (!runs->FindAbsolute(ACharPos, false)) return nullptr;
  TQELCharRun* at = APara->MakeInsertionPoint(ACharPos, false);
  if (!at) return nullptr;
  const int32_t idx = at->GetIndex();
  // The runs take four consecutive places. With idx 4 the begin mark is run 4, the separator 5,
  // the text 6 and the end mark 7. The fixed offsets hold because nothing else is inserted or
  // combined in between.
  TQELCharRunLinked* begin = runs->InsertLinked(keep.release(), idx, acrltComplexField);
  APara->DoInheritCHPX(begin);
  TQELCharRunLinked* sep = begin->InsertNext(runs, idx + 1);
  APara->DoInheritCHPX(sep);
  // The text run starts from the separator's exceptions, which have gone through inheritance by
  // now.
  TQELCharRun* text = runs->Insert(idx + 2, sep->GetCHPX());
  text->SetRawText(AText);
  TQELCharRunLinked* end = begin->InsertNext(runs, idx + 3);
  APara->DoInheritCHPX(end);
  ASel->FFirstPara = ASel->FLastPara = APara;
  ASel->FFirstRun = sep;
  ASel->FLastRun = end;
  Changed(APara);
  return AField;
}

// Stores the default in the field itself. The visible result is a separate text run, so callers
// pass ADefault on a second time for it.
TQELComplexField* NewFormText(const std::u16string& AName, int32_t AMaxLength, const std::u16string& ADefault,
                              TQELFieldSelectionImpl*& ASel)
{
  TQELComplexField* f = NewFormField(acftFormText, AName, ASel);
  f->GetAsText()->FDefault = ADefault;
  f->GetAsText()->FMaxLength = AMaxLength;
  return f;
}

TQELComplexField* NewFormCheckBox(const std::u16string& AName, bool ADefault, TQELFieldSelectionImpl*& ASel)
{
  TQELComplexField* f = NewFormField(acftFormCheckBox, AName, ASel);
  // A new check box starts in its default state; the two values are separate so that the current
  // one can change later.
  f->GetAsCheckBox()->FChecked = ADefault;
  f->GetAsCheckBox()->FDefault = ADefault;
  return f;
}

// AResult receives the value at ADefault, or four spaces.
TQELComplexField* NewFormList(const std::u16string& AName, const TStringList& AValues, int32_t ADefault,
                              TQELFieldSelectionImpl*& ASel, std::u16string& AResult)
{
  TQELComplexField* f = NewFormField(acftFormList, AName, ASel);
  TQELComplexFieldList* list = f->GetAsComboBox();
  // The strings are added to the field's own list, so the caller's list may be a temporary one, as
  // CommaList's is.
  list->FValues->AddStrings(AValues);
  list->FDefault = ADefault;
  // For the values A, B, C a default of 1 gives "B"; -1 or 3 gives the four spaces. FDefault keeps
  // the index as passed, even when it is out of range.
  AResult = ADefault >= 0 && ADefault < list->FValues->Count() ? list->FValues->GetStrings(ADefault) : KFourSpaces;
  return f;
}

// The callers dereference the returned pointer inside a call expression. The list lives until that
// call has returned, which is long enough because NewFormList takes the strings over into its own
// list.
std::unique_ptr<TStringList> CommaList(const std::u16string& AValues)
{
  auto l = std::make_unique<TStringList>();
  l->SetCommaText(AValues);
  return l;
}

}  // namespace

TQELComplexField* AppendFormFieldText(TQELLogPara* APara, const TQELCHPX* ACHPX, const std::u16string& AName,
                                      int32_t AMaxLength, const std::u16string& ADefault)
{
  if (!APara) return nullptr;
  TQELFieldSelectionImpl* sel = nullptr;
  TQELComplexField* f = NewFormText(AName, AMaxLength, ADefault, sel);
  // With an empty default the result run gets four spaces, while the field's own FDefault stays
  // empty.
  DoAppendFormField(APara, ACHPX, f, sel, ADefault.empty() ? KFourSpaces : ADefault, false);
  return f;
}

TQELComplexField* AppendFormFieldText(TQELLogPara* APara, const std::u16string& AName, int32_t AMaxLength,
                                      const std::u16string& ADefault)
{
  return AppendFormFieldText(APara, nullptr, AName, AMaxLength, ADefault);
}

TQELComplexField* InsertFormFieldText(TQELLogPara* APara, int32_t ACharPos, const std::u16string& AName,
                                      int32_t AMaxLength, const std::u16string& ADefault)
{
  // The nil test comes before the field is created; from then on DoInsertFormField is responsible
  // for it.
  if (!APara) return nullptr;
  TQELFieldSelectionImpl* sel = nullptr;
  TQELComplexField* f = NewFormText(AName, AMaxLength, ADefault, sel);
  // Nil here means that no run holds ACharPos, and the field created above is gone.
  return DoInsertFormField(APara, ACharPos, f, sel, ADefault.empty() ? KFourSpaces : ADefault);
}

TQELComplexField* AppendFormFieldCheckBox(TQELLogPara* APara, const TQELCHPX* ACHPX, const std::u16string& AName,
                                          bool ADefault)
{
  if (!APara) return nullptr;
  TQELFieldSelectionImpl* sel = nullptr;
  TQELComplexField* f = NewFormCheckBox(AName, ADefault, sel);
  // A check box has no text of its own to show, so its result is the four spaces, and its range
  // includes the begin mark.
  DoAppendFormField(APara, ACHPX, f, sel, KFourSpaces, true);
  return f;
}

TQELComplexField* AppendFormFieldCheckBox(TQELLogPara* APara, const std::u16string& AName, bool ADefault)
{
  return AppendFormFieldCheckBox(APara, nullptr, AName, ADefault);
}

// The position must lie in a run of the paragraph, otherwise nothing is inserted and nil comes
// back.
TQELComplexField* InsertFormFieldCheckBox(TQELLogPara* APara, int32_t ACharPos, const std::u16string& AName,
                                          bool ADefault)
{
  if (!APara) return nullptr;
  TQELFieldSelectionImpl* sel = nullptr;
  TQELComplexField* f = NewFormCheckBox(AName, ADefault, sel);
  return DoInsertFormField(APara, ACharPos, f, sel, std::u16string());
}

TQELComplexField* AppendFormFieldComboBox(TQELLogPara* APara, const TQELCHPX* ACHPX, const std::u16string& AName,
                                          const TStringList& AValues, int32_t ADefault)
{
  if (!APara) return nullptr;
  TQELFieldSelectionImpl* sel = nullptr;
  std::u16string text;
  // NewFormList chooses the result text as well, so the value shown and the default index come
  // from the same list.
  TQELComplexField* f = NewFormList(AName, AValues, ADefault, sel, text);
  DoAppendFormField(APara, ACHPX, f, sel, text, false);
  return f;
}

TQELComplexField* AppendFormFieldComboBox(TQELLogPara* APara, const TQELCHPX* ACHPX, const std::u16string& AName,
                                          const std::u16string& AValues, int32_t ADefault)
{
  // AValues is one comma-separated string here; it is split into a temporary list for the duration
  // of the call.
  return AppendFormFieldComboBox(APara, ACHPX, AName, *CommaList(AValues), ADefault);
}

TQELComplexField* AppendFormFieldComboBox(TQELLogPara* APara, const std::u16string& AName,
                                          const std::u16string& AValues, int32_t ADefault)
{
  return AppendFormFieldComboBox(APara, nullptr, AName, *CommaList(AValues), ADefault);
}

TQELComplexField* AppendFormFieldComboBox(TQELLogPara* APara, const std::u16string& AName,
                                          const TStringList& AValues, int32_t ADefault)
{
  return AppendFormFieldComboBox(APara, nullptr, AName, AValues, ADefault);
}

TQELComplexField* InsertFormFieldComboBox(TQELLogPara* APara, int32_t ACharPos, const std::u16string& AName,
                                          const TStringList& AValues, int32_t ADefault)
{
  if (!APara) return nullptr;
  TQELFieldSelectionImpl* sel = nullptr;
  std::u16string text;
  TQELComplexField* f = NewFormList(AName, AValues, ADefault, sel, text);
  // The text is the value chosen by ADefault. As with the other inserted form fields, nil comes
  // back if no run holds ACharPos.
  return DoInsertFormField(APara, ACharPos, f, sel, text);
}

TQELComplexField* InsertFormFieldComboBox(TQELLogPara* APara, int32_t ACharPos, const std::u16string& AName,
                                          const std::u16string& AValues, int32_t ADefault)
{
  // A nil paragraph needs no test here: the list is built, the called form returns nil and the
  // list is freed.
  return InsertFormFieldComboBox(APara, ACharPos, AName, *CommaList(AValues), ADefault);
}

// ============================================================================
// Comments
// ============================================================================

TQELComment* AppendComment(TQELLogPara* APara, const TQELCHPX* ACHPX, const std::u16string& AAuthor,
                           const std::u16string& AText)
{
  if (!APara) return nullptr;
  auto* sel = new TQELFieldSelectionImpl;
  // The comment is given the selection while it is still empty; the runs are filled in below, once
  // the mark exists.
  auto* comment = new TQELComment(sel);
  comment->FAuthor = AAuthor;
  comment->FText->SetText(AText);
  TQELCharRunLinked* mark = APara->GetCharRuns()->AddLinked(ACHPX, comment, acrltComment);
  APara->DoInheritCHPX(mark);
  sel->FFirstPara = sel->FLastPara = APara;
  // The comment begins as a range of a single mark, first and last run being the same. EndComment
  // later replaces the last run with a separate end mark.
  sel->FFirstRun = sel->FLastRun = mark;
  return comment;
}

TQELComment* AppendComment(TQELLogPara* APara, const std::u16string& AAuthor, const std::u16string& AText)
{
  return AppendComment(APara, nullptr, AAuthor, AText);
}

TQELComment* AppendComment(TQELLogPara* APara, const TQELCHPX* ACHPX, const std::u16string& AAuthor,
                           const TStringList& AStrings)
{
  // The strings become one text, with the line breaks the string list puts between them.
  return AppendComment(APara, ACHPX, AAuthor, AStrings.GetText());
}

TQELComment* AppendComment(TQELLogPara* APara, const std::u16string& AAuthor, const TStringList& AStrings)
{
  return AppendComment(APara, nullptr, AAuthor, AStrings.GetText());
}

// Ends the commented range at the current end of APara, which may be a later paragraph than the
// one holding the start mark.
void EndComment(TQELLogPara* APara, TQELComment* AComment)
{
  if (AComment) CloseRange(APara, AComment->GetSelection());
}

// ============================================================================
// Hyperlinks
// ============================================================================

TQELHyperlink* InsertHyperlink(TQELLogPara* APara, const TQELCHPX* ACHPX, TQELHyperlink* AHyperlink,
                               const std::u16string& AText, int32_t ACharPos)
{
  if (!APara || !AHyperlink) return nullptr;
  TQELCharRun* atom = nullptr;
  // Must come before the insertion: it may split the text run at ACharPos, and it finds the atom
  // whose exceptions the link takes over.
  const int32_t idx = PlaceIndex(APara, ACharPos, atom);
  TQELCharRunHyperlink* run = APara->GetCharRuns()->InsertHyperlink(ACHPX, AHyperlink, idx);
  run->SetRawText(AText);
  TakeExceptions(APara, run, atom, ACHPX);
  // The style is applied after TakeExceptions, because that can replace the run's exceptions as a
  // whole and a style set earlier would be lost.
  APara->UseStyle(run, u"Hyperlink");
  Changed(APara);
  return AHyperlink;
}

TQELHyperlink* InsertHyperlink(TQELLogPara* APara, TQELHyperlink* AHyperlink, const std::u16string& AText,
                               int32_t ACharPos)
{
  return InsertHyperlink(APara, nullptr, AHyperlink, AText, ACharPos);
}

TQELHyperlink* InsertHyperlink(TQELLogPara* APara, const TQELCHPX* ACHPX, const std::u16string& AAddress,
                               const std::u16string& AText, int32_t ACharPos)
{
  if (!APara) return nullptr;
  TQELHyperlinks* links = HyperlinksOf(APara);
  // An address already in the store is reused, so several runs can share one hyperlink object and
  // a change to it affects them together. A new entry is made as a URL.
  TQELHyperlink* h = links->FindByAddress(AAddress);
  if (!h) h = links->Add(AAddress, ahtURL);
  return InsertHyperlink(APara, ACHPX, h, AText, ACharPos);
}

TQELHyperlink* InsertHyperlink(TQELLogPara* APara, const std::u16string& AAddress, const std::u16string& AText,
                               int32_t ACharPos)
{
  return InsertHyperlink(APara, nullptr, AAddress, AText, ACharPos);
}

TQELHyperlink* AppendHyperlink(TQELLogPara* APara, const TQELCHPX* ACHPX, TQELHyperlink* AHyperlink,
                               const std::u16string& AText)
{
  if (!APara || !AHyperlink) return nullptr;
  // Appending needs no search for a place, so the run takes no exceptions from an atom in front of
  // it. This form does not apply the "Hyperlink" style either; the one that takes an address does.
  TQELCharRunHyperlink* run = APara->GetCharRuns()->AddHyperlink(ACHPX, AHyperlink);
  run->SetRawText(AText);
  APara->DoInheritCHPX(run);
  Changed(APara);
  return AHyperlink;
}

TQELHyperlink* AppendHyperlink(TQELLogPara* APara, TQELHyperlink* AHyperlink, const std::u16string& AText)
{
  return AppendHyperlink(APara, nullptr, AHyperlink, AText);
}

TQELHyperlink* AppendHyperlink(TQELLogPara* APara, const TQELCHPX* ACHPX, const std::u16string& AAddress,
                               const std::u16string& AText)
{
  if (!APara) return nullptr;
  // Adds to the store without looking for an equal address first, unlike InsertHyperlink. An
  // address that IsURL rejects is stored as a link to a bookmark.
  TQELHyperlink* h = HyperlinksOf(APara)->Add(AAddress, IsURL(AAddress) ? ahtURL : ahtBookmark);
  AppendHyperlink(APara, ACHPX, h, AText);
  // The run appended just above is the paragraph's last one, which is how it is reached here, as
  // AppendHyperlink returns the link and not the run.
  APara->UseStyle(APara->CRLast(), u"Hyperlink");
  return h;
}

TQELHyperlink* AppendHyperlink(TQELLogPara* APara, const std::u16string& AAddress, const std::u16string& AText)
{
  return AppendHyperlink(APara, nullptr, AAddress, AText);
}

// ============================================================================
// Graphics, pictures, rules and text boxes
// ============================================================================

int32_t PlacedCharPos(TQELLogPara* APara, int32_t ACharPos)
{
  if (!APara) return ACharPos;
  // Foretells, without changing anything, the position at which PlaceIndex would put an atom, so
  // the two must stay in step. An atom run at 7 with length 1 turns 7 into 8; a position in a text
  // run is returned as it is. Ask before inserting, since the insertion shifts positions.
  const TQELCharRun* r = PlaceRun(APara, ACharPos);
  if (!r) return APara->EndOfParaPos();
  return r->IsAtom() ? r->GetStartPos() + r->Len() : ACharPos;
}

// The common way in for graphics placed among the characters. It takes ownership: with a nil
// paragraph the graphic is freed, otherwise the new run holds it. The returned pointer is for
// access and must not be deleted.
TQELGraphicObj* InsertGraphic(TQELLogPara* APara, std::unique_ptr<TQELGraphicObj> AGraphic, int32_t ACharPos,
                              bool AFullWidth)
{
  if (!APara || !AGraphic) return nullptr;
  TQELCharRun* atom = nullptr;
  const int32_t idx = PlaceIndex(APara, ACharPos, atom);
  TQELCharRunGraphic* run = APara->GetCharRuns()->InsertGraphic(std::move(AGraphic), idx);
  run->FFullWidth = AFullWidth;
  TakeExceptions(APara, run, atom, nullptr);
  Changed(APara);
  // AGraphic is empty after the move, so the object is fetched from its run.
  return run->GetGraphic();
}

TQELGraphicObj* AppendGraphic(TQELLogPara* APara, std::unique_ptr<TQELGraphicObj> AGraphic)
{
  return InsertGraphic(APara, std::move(AGraphic), KEndOfPara, false);
}

TQELGraphicPicture* InsertPicture(TQELLogPara* APara, TQELPicture* APicture, int32_t ACharPos)
{
  if (!APara || !APicture) return nullptr;
  // The cast is sound because the object was created as a TQELGraphicPicture in this very call; a
  // nil result passes through it unchanged.
  return static_cast<TQELGraphicPicture*>(
      InsertGraphic(APara, std::make_unique<TQELGraphicPicture>(APicture), ACharPos, false));
}

TQELGraphicPicture* InsertPicture(TQELLogPara* APara, const std::u16string& AFilename, int32_t ACharPos)
{
  if (!APara) return nullptr;
  // The picture goes into the document's store first, and the graphic in the paragraph refers to
  // that entry. If the store returns nil, nothing is inserted.
  return InsertPicture(APara, PicturesOf(APara)->AddPicture(AFilename), ACharPos);
}

TQELGraphicPicture* InsertPicture(TQELLogPara* APara, TStream& AStream, TQELPictureType APictType, int32_t ACP)
{
  if (!APara) return nullptr;
  TQELPictures* store = PicturesOf(APara);
  TQELPicture* pict = nullptr;
  // The size test guards the lookup in the name table. The cast to size_t turns a negative value
  // into a huge one, so that is caught too. In these cases the store gets just the stream, with no
  // type name.
  if (APictType == aptUnknown || size_t(APictType) >= QELPictureTypeName.size())
    pict = store->AddPicture(AStream);
  else
    pict = store->AddPicture(AStream, std::u16string(QELPictureTypeName[APictType]));
  return InsertPicture(APara, pict, ACP);
}

TQELGraphicPicture* AppendPicture(TQELLogPara* APara, TQELPicture* APicture)
{
  return InsertPicture(APara, APicture, KEndOfPara);
}

TQELGraphicPicture* AppendPicture(TQELLogPara* APara, const std::u16string& AFilename)
{
  return InsertPicture(APara, AFilename, KEndOfPara);
}

TQELGraphicPicture* AppendPicture(TQELLogPara* APara, TStream& AStream, TQELPictureType APictType)
{
  return InsertPicture(APara, AStream, APictType, KEndOfPara);
}

namespace {

std::unique_ptr<TQELGraphicHorizLine> NewRule(TQELGrObjHorizAlignmentType AAlign, double AHeight)
{
  auto g = std::make_unique<TQELGraphicHorizLine>();
  // The height is used twice, as the thickness of the stroke and as the height of the object, so
  // the line fills its own box.
  g->FStrokeWeight = AHeight;
  g->SetHeight(AHeight);
  g->SetWidth(150);
  g->FStrokeColor = 0;
  g->FAlign = AAlign;
  g->SetPercent(1);
  return g;
}

}  // namespace

TQELGraphicObj* InsertHorizontalLine(TQELLogPara* APara, int32_t ACharPos, TQELGrObjHorizAlignmentType AAlign,
                                     double AHeight)
{
  // The rule is created before the paragraph is tested; InsertGraphic frees it if APara is nil.
  return InsertGraphic(APara, NewRule(AAlign, AHeight), ACharPos, true);
}

TQELCharRunGraphic* _AppendHorizontalLine(TQELLogPara* APara, TQELGrObjHorizAlignmentType AAlign, double AHeight)
{
  if (!APara) return nullptr;
  // Goes straight to the run list because the caller wants the run and not the graphic. The
  // full-width mark that InsertGraphic would set therefore has to be set here.
  TQELCharRunGraphic* run = APara->GetCharRuns()->AddGraphic(NewRule(AAlign, AHeight));
  run->FFullWidth = true;
  APara->DoInheritCHPX(run);
  Changed(APara);
  return run;
}

TQELCharRunGraphic* AppendHorizontalLine(TQELLogPara* APara, TQELGrObjHorizAlignmentType AAlign, double AHeight)
{
  return _AppendHorizontalLine(APara, AAlign, AHeight);
}

TQELGraphicPicture* AddPicture(TQELLogPara* APara, TQELPicture* APicture, bool ALeft)
{
  if (!APara || !APicture) return nullptr;
  auto g = std::make_unique<TQELGraphicPicture>(APicture);
  // The wrapping is set before the graphic is handed over, as g is empty after the move. The
  // picture goes through the paragraph's own AddGraphic and not into a run at a position.
  g->FWrap = ALeft ? agow_ParaLeft : agow_ParaRight;
  return static_cast<TQELGraphicPicture*>(APara->AddGraphic(std::move(g)));
}

TQELGraphicPicture* AddPicture(TQELLogPara* APara, const std::u16string& AFilename, bool ALeft)
{
  if (!APara) return nullptr;
  return AddPicture(APara, PicturesOf(APara)->AddPicture(AFilename), ALeft);
}

TQELGraphicPicture* AddPicture(TQELLogPara* APara, const std::u16string& AFilename)
{
  TQELGraphicPicture* g = AddPicture(APara, AFilename, true);
  // The called form knows just left and right, so the side it set is replaced afterwards. The test
  // covers a nil paragraph or picture.
  if (g) g->FWrap = agowInFront;
  return g;
}

namespace {

// A shape of the store's text-box type with a text box the paragraph's
// owner registers.
std::unique_ptr<TQELGraphicShape> NewTextBoxShape(TQELLogPara* APara)
{
  TQELRootData* root = RunsRootOf(APara);
  if (!root || !root->FShapeTypes) throw QELException(u"Document has no shape types");
  // The text-box shape type is added to the store if it is missing, so text boxes in a document
  // can share it.
  auto g = std::make_unique<TQELGraphicShape>(root->FShapeTypes->AddIfNotHasTextBox());
  TQELGrTextBox* box = g->AddTextBox();
  // A paragraph without an owner still gets its text box; it is then simply not registered.
  if (APara->GetIterator()) APara->GetIterator()->DoAddTextBox(APara, box, nullptr);
  return g;
}

}  // namespace

TQELGraphicShape* AddTextBox(TQELLogPara* APara)
{
  if (!APara) return nullptr;
  // Attaches the shape through the paragraph's AddGraphic, while InsertTextBox puts it in a run at
  // a character position.
  return static_cast<TQELGraphicShape*>(APara->AddGraphic(NewTextBoxShape(APara)));
}

TQELGraphicShape* InsertTextBox(TQELLogPara* APara, int32_t ACharPos)
{
  if (!APara) return nullptr;
  return static_cast<TQELGraphicShape*>(InsertGraphic(APara, NewTextBoxShape(APara), ACharPos, false));
}

TQELGraphicShape* AppendTextBox(TQELLogPara* APara) { return InsertTextBox(APara, KEndOfPara); }

// ============================================================================
// Breaks and notes
// ============================================================================

TQELCharRunBreak* AppendBreak(TQELLogPara* APara, TQELCharRunBreakType ABreakType)
{
  // InsertBreak does the work; KEndOfPara makes it the last run.
  return APara ? APara->InsertBreak(ABreakType, KEndOfPara) : nullptr;
}

namespace {

// Notes and note references differ in the run that is created; placement, exceptions taken from a
// neighbouring atom and the change notice are the same for both.
TQELCharRunFootnote* PlaceNote(TQELLogPara* APara, int32_t ACharPos, bool ARef)
{
  if (!APara) return nullptr;
  TQELCharRun* atom = nullptr;
  const int32_t idx = PlaceIndex(APara, ACharPos, atom);
  TQELCharRuns* runs = APara->GetCharRuns();
  TQELCharRunFootnote* run = ARef ? runs->InsertFootnoteRef(idx) : runs->InsertFootnote(idx);
  TakeExceptions(APara, run, atom, nullptr);
  Changed(APara);
  return run;
}

}  // namespace

TQELCharRunFootnote* InsertFootnote(TQELLogPara* APara, int32_t ACharPos) { return PlaceNote(APara, ACharPos, false); }

TQELCharRunFootnote* InsertFootnoteRef(TQELLogPara* APara, int32_t ACharPos)
{
  return PlaceNote(APara, ACharPos, true);
}

TQELCharRunFootnote* FindNextFootnoteRef(TQELLogPara* APara, int32_t ACP, bool AEndnote)
{
  if (!APara) return nullptr;
  TQELCharRun* r = APara->GetCharRuns()->FindAbsolute(ACP, false);
  // The search needs a starting run that belongs directly to this paragraph; without one it gives
  // up, even if later paragraphs hold references.
  if (!r || r->GetParent() != APara->GetCharRuns()) return nullptr;
  int32_t from = r->GetIndex();
  // The run that holds ACP is included. From run 3 the search looks at runs 3 and up here, then
  // from 0 in the following paragraphs, as from is reset after the first. To find the next
  // reference, a caller has to pass a position behind the last hit.
  for (TQELLogPara* p = APara; p; p = p->Next(), from = 0)
    for (int32_t i = from; i < p->Count(); ++i)
      if (auto* n = dynamic_cast<TQELCharRunFootnote*>(p->GetItems(i)); n && n->FIsRef && n->FIsEndnote == AEndnote)
        return n;
  return nullptr;
}

// ============================================================================
// Formatted text
// ============================================================================

void InsertFormattedText(TQELLogPara* APara, const TQELCHPX* ACHPX, int32_t ACharPos, const std::u16string& AText)
{
  if (!APara) return;
  // Decided once, before any run is added: the paragraph grows in the loop, and a later test
  // against its end could give another answer.
  const bool append = ACharPos >= APara->EndOfParaPos();
  int32_t cp = ACharPos;
  std::u16string rest = AText;
  while (!rest.empty()) {
    // Each round creates one run for the text up to the next backslash. When appending, the
    // sentinel is passed again each time, so the pieces line up by themselves.
    TQELCharRun* run = APara->InsertCharRun(append ? KEndOfPara : cp);
    TQELCHPX* x = run->AddCHPX();
    // The order sets the priority: the caller's exceptions first, then inheritance, then the codes
    // read from the text, which can override what was there.
    if (ACHPX) x->Merge(ACHPX);
    APara->DoInheritCHPX(run);
    // Reads the format codes at the front of the text into x and returns the text that is left to
    // place.
    rest = x->AssignFmtText(rest);
    // A run that ends up without exceptions should not keep an empty object for them.
    if (x->Count() == 0) run->DeleteCHPX();
    // The next piece is looked for after the first character, so every
    // round takes at least one character and the loop always ends.
    const size_t next = rest.find(u'\\', 1);
    // Example: for abc\d the search from 1 finds 3, the piece is abc and \d is left for the next
    // round. If no backslash follows, next is npos and substr takes the rest.
    const std::u16string piece = rest.substr(0, next);
    rest.erase(0, piece.size());
    run->SetRawText(piece);
    // Moves past the piece just placed, so that the next one follows it and does not land in
    // front.
    if (!append) cp += int32_t(piece.size());
  }
  // One notice for the whole text, not one for each piece.
  Changed(APara);
}

void InsertFormattedText(TQELLogPara* APara, int32_t ACharPos, const std::u16string& AText)
{
  InsertFormattedText(APara, nullptr, ACharPos, AText);
}

void AppendFormattedText(TQELLogPara* APara, const TQELCHPX* ACHPX, const std::u16string& AText)
{
  InsertFormattedText(APara, ACHPX, KEndOfPara, AText);
}

void AppendFormattedText(TQELLogPara* APara, const std::u16string& AText)
{
  InsertFormattedText(APara, nullptr, KEndOfPara, AText);
}

// ============================================================================
// List numbering
// ============================================================================

namespace {

void UseListParagraph(TQELLogPara* APara)
{
  TQELRootData* root = RunsRootOf(APara);
  // Without a style table, or without a paragraph style of that name, the paragraph keeps the
  // style it has.
  if (root && root->FStyles)
    if (auto* st = dynamic_cast<TQELParaStyle*>(root->FStyles->Find(u"ListParagraph"))) APara->AddPAPX()->SetStyle(st);
}

TQELNumberingBase* ListLevelOf(const TQELLogPara* APara)
{
  // Nil means "not in a list". A nil paragraph is accepted, which ChangeMultilevelLevel relies on
  // for its own test.
  return APara && APara->GetPAPX() ? APara->GetPAPX()->GetNumbering() : nullptr;
}

// Leaves the list; a "ListParagraph" style goes with it.
void LeaveList(TQELLogPara* APara)
{
  TQELPAPX* x = APara->GetPAPX();
  if (!x) return;
  x->SetNumbering(nullptr);
  // Just the style the list builders themselves give is taken away; a paragraph style set for
  // another reason stays.
  if (TQELParaStyle* st = x->GetStyle(); st && st->FId == u"ListParagraph") x->SetStyle(nullptr);
}

}  // namespace

void BeginBullet(TQELLogPara* APara)
{
  if (!APara) return;
  TQELLogParas* ps = qeldoc::ContainerOf(APara);
  // Done before the list test below, so a paragraph already in a list also switches the container
  // on. A numbering mode that is already active is not overridden.
  if (ps && ps->FAutoNumbering == anstNone) ps->FAutoNumbering = anstBullet;
  // A paragraph in a list already keeps it as the document defines it:
  // its levels are shared by every item of the list (a numbered one would
  // be left with a bullet for its number), so the bullet look goes only to
  // the list begun here.
  if (ListLevelOf(APara)) return;
  TQELNumbering* lvl = qeldoc::NumberingsOf(APara)->AddNewBullet(u"\uF06C");
  APara->AddPAPX()->SetNumbering(lvl);
  if (!lvl) return;
  // The container's setting picks the bullet; without a container the default is used. The
  // characters lie in Unicode's private use area, so what they look like depends on the font. With
  // ablsNone the text is empty, but the paragraph is still in the list.
  switch (ps ? ps->FBulletStyle : ablsDefault) {
    case ablsCircle: lvl->FText = u"\uF0A1"; break;
    case ablsSquare: lvl->FText = u"\uF070"; break;
    case ablsCheck: lvl->FText = u"\uF0FC"; break;
    case ablsRight: lvl->FText = u"\uF0D8"; break;
    case ablsNone: lvl->FText.clear(); break;
    default: lvl->FText = u"\uF06C"; break;
  }
}

void BeginNumbering(TQELLogPara* APara, TQELNumberingStyleType AListStyle)
{
  if (!APara) return;
  // A paragraph already in a list keeps its level, and AListStyle has no effect on it. The
  // container's automatic numbering below is switched on either way, unless another mode is
  // active.
  if (!ListLevelOf(APara)) {
    APara->AddPAPX()->SetNumbering(qeldoc::NumberingsOf(APara)->AddNewNumbering(AListStyle));
    UseListParagraph(APara);
  }
  TQELLogParas* ps = qeldoc::ContainerOf(APara);
  if (ps && ps->FAutoNumbering == anstNone) ps->FAutoNumbering = anstDecimal;
}

void BeginMultilevel(TQELLogPara* APara, TQELMultilevelListStyle AListStyle)
{
  // A paragraph that is already in a list is left as it is. Unlike the bullet and numbering forms,
  // this does not touch the container's automatic numbering.
  if (!APara || ListLevelOf(APara)) return;
  APara->AddPAPX()->SetNumbering(qeldoc::NumberingsOf(APara)->AddNewMultilevel(AListStyle));
  UseListParagraph(APara);
}

void ChangeMultilevelLevel(TQELLogPara* APara, int32_t ALevel)
{
  auto* lvl = dynamic_cast<TQELNumbering*>(ListLevelOf(APara));
  // Levels run from 0 to 8, nine in all; other values are ignored, as is a paragraph outside a
  // list.
  if (!lvl || !lvl->FNumList || ALevel < 0 || ALevel > 8) return;
  // Levels are created on demand, so this has to come before the lookup in the next line.
  if (ALevel >= lvl->FNumList->Count()) lvl->FNumList->Add(ALevel);
  // GetPAPX needs no test here, since lvl was read from that same object.
  APara->GetPAPX()->SetNumbering(lvl->FNumList->GetItems(ALevel));
  Changed(APara);
}

void MakeNumbering(TQELLogPara* APara, TQELNumberingBase* ANumbering)
{
  if (!APara) return;
  // Replaces whatever list the paragraph was in. Passing the level of another paragraph is the way
  // to let both share one list.
  APara->AddPAPX()->SetNumbering(ANumbering);
  UseListParagraph(APara);
}

void EndBulletNumbering(TQELLogPara* APara)
{
  if (!APara) return;
  LeaveList(APara);
  // Also switches off the container's automatic numbering, which RemoveBulletNumbering leaves on.
  if (TQELLogParas* ps = qeldoc::ContainerOf(APara)) ps->FAutoNumbering = anstNone;
}

void RemoveBulletNumbering(TQELLogPara* APara)
{
  if (!APara) return;
  // Takes just this paragraph out of its list, for use in the middle of a list that goes on.
  LeaveList(APara);
  Changed(APara);
}

void CheckNumbering(TQELLogPara* APara)
{
  if (!APara) return;
  TQELLogPara* prev = APara->Prev();
  // The first paragraph has no predecessor and is not changed, nor is one that already has its own
  // numbering.
  if (!prev || ListLevelOf(APara)) return;
  // The paragraph before has priority; the one after is looked at only if the former is not in a
  // list.
  TQELLogPara* src = ListLevelOf(prev) ? prev : nullptr;
  if (!src) {
    TQELLogPara* next = APara->Next();
    if (next && ListLevelOf(next)) src = next;
  }
  if (!src) return;
  TQELRootData* root = RunsRootOf(APara);
  TQELPAPX* x = APara->AddPAPX();
  // Takes over the neighbour's paragraph properties as a whole, not just its numbering, so the new
  // item matches in the rest of its formatting too.
  x->Assign(src->GetPAPX(), root ? root->FStyles : nullptr);
  // Set after Assign, so that the paragraph ends up with the very level object its neighbour uses
  // and continues the same list.
  x->SetNumbering(ListLevelOf(src));
}
