// Clipboard commands of the document editor and the tracking of moved text.
#include "QEL/document/QELLogDocEditor.h"

#include <algorithm>
#include <functional>
#include <initializer_list>
#include <unordered_set>
#include <vector>

#include "Platform/QELException.h"
#include "Platform/Streams.h"
#include "QEL/document/QELImportText.h"
#include "QEL/document/QELLogDocEditor_Observers.h"
#include "QEL/document/QELLogParas.h"
#include "QEL/document/QELRevision.h"
#include "QEL/foundation/QELFramework.h"
#include "QEL/foundation/QELGraphics.h"
#include "QEL/foundation/QELNumbering.h"
#include "QEL/foundation/QELPAP.h"
#include "QEL/foundation/QELRevisionData.h"
#include "QEL/foundation/QELStyles.h"
#include "QEL/foundation/QELTAP.h"
#include "QEL/formats/QELReadHTML.h"
#include "QEL/formats/QELReadRTF.h"
#include "QEL/formats/QELWriteRTF.h"

namespace {

// Marker runs that bracket pasted content while it is inserted, so the
// pasted stretch can be found again wherever the insertion put it.
constexpr int32_t kPasteStartMarker = 10000;
constexpr int32_t kPasteEndMarker = 10001;

// Closes the clipboard when the command's scope ends, also after an exception.
class TClipboardCloser {
 public:
  explicit TClipboardCloser(TQELClipboard* AClipboard) : FClipboard(AClipboard) {}
  ~TClipboardCloser() { FClipboard->Close(); }
  TClipboardCloser(const TClipboardCloser&) = delete;
  TClipboardCloser& operator=(const TClipboardCloser&) = delete;

 private:
  TQELClipboard* FClipboard;
};

// Holds the revision manager's update bracket open for one scope. Ending
// the bracket collects the ranges again; a failure there must not escape a
// destructor, and the bracket is closed before collecting in any case.
class TRevisionUpdate {
 public:
  explicit TRevisionUpdate(TQELRevision* ARevision) : FRevision(ARevision) { FRevision->BeginUpdate(); }
  ~TRevisionUpdate()
  {
    try {
      FRevision->EndUpdate();
    } catch (...) {
      // EndUpdate clears the working flag before it collects.
    }
  }
  TRevisionUpdate(const TRevisionUpdate&) = delete;
  TRevisionUpdate& operator=(const TRevisionUpdate&) = delete;

 private:
  TQELRevision* FRevision;
};

// Formats a paste can read in this build.
bool CanReadFormat(TQELClipboardFormat AFormat)
{
  return AFormat == acfRTF || AFormat == acfHTML || AFormat == acfText || AFormat == acfAnsiText ||
         AFormat == acfBitmap || AFormat == acfMetafile;
}

// The index of ACR among APara's runs; -1 when it is not there (found by
// address only, so a freed run is never touched).
int32_t RunIndexIn(const TQELLogPara* APara, const TQELCharRun* ACR)
{
  if (!APara || !ACR) return -1;
  for (int32_t i = 0; i < APara->Count(); ++i)
    if (APara->GetItems(i) == ACR) return i;
  return -1;
}

// A copy of ARevision that keeps its name: the two halves of a move are
// paired by name.
std::unique_ptr<TQELRevisionData> NamedCopy(const TQELRevisionData* ARevision)
{
  std::unique_ptr<TQELRevisionData> copy = ARevision->Clone();
  copy->FName = ARevision->FName;
  return copy;
}

// True when the text data of AStream end with a line break (UTF-8 or
// UTF-16 in either byte order: trailing NUL bytes are passed over).
bool EndsWithLineBreak(TStream& AStream)
{
  AStream.SetPosition(0);
  const std::string bytes = AStream.ReadRemaining();
  AStream.SetPosition(0);
  size_t n = bytes.size();
  while (n > 0 && bytes[n - 1] == '\0') --n;
  return n > 0 && (bytes[n - 1] == '\n' || bytes[n - 1] == '\r');
}

// The picture a graphic shows: a picture graphic's own, a shape's picture fill.
TQELPicture* PictureOf(TQELGraphicObj* AGraphic)
{
  if (auto* pict = dynamic_cast<TQELGraphicPicture*>(AGraphic)) return pict->GetPicture();
  if (auto* shape = dynamic_cast<TQELGraphicShape*>(AGraphic)) return shape->GetPicture();
  return nullptr;
}

// Puts the picture of AGraphic on the clipboard: a metafile as metafile
// data, anything else as a bitmap (the decoded pixels when the platform
// decoded them, else the picture's own bytes, which the clipboard converts
// when it can). A graphic without picture places nothing.
void CopyGraphic(TQELClipboard* AClipboard, TQELGraphicObj* AGraphic)
{
  TQELPicture* pic = PictureOf(AGraphic);
  if (!pic) return;
  TMemoryStream data;
  const bool metafile = !pic->IsBitmap();
  auto* bmp = dynamic_cast<TQELPictureBMP*>(pic);
  if (!metafile && bmp && bmp->GetBitmap() && bmp->GetBitmap()->GetPixWidth() > 0 &&
      bmp->GetBitmap()->GetPixHeight() > 0)
    bmp->GetBitmap()->SaveToStream(data, aptBMP);
  else
    pic->SaveToStream(data);
  if (data.GetSize() == 0) return;
  data.SetPosition(0);
  AClipboard->OpenWrite();
  TClipboardCloser closer(AClipboard);
  if (metafile)
    AClipboard->SetAsStreamWMF(data);
  else
    AClipboard->SetAsStreamBMP(data);
}

// The items from APara1 to APara2 of one container, cloned as they are now
// into AOut (its first item and count set); nothing when the two lie in
// different containers.
void KeepItemsAsTheyWere(TQELLogPara* APara1, TQELLogPara* APara2, TQELPastedItems& AOut)
{
  auto* list = APara1 ? dynamic_cast<TQELLogParas*>(APara1->GetParas()) : nullptr;
  if (!list || !APara2 || APara2->GetParas() != list) return;
  int32_t i1 = -1, i2 = -1;
  for (int32_t i = 0; i < list->Count(); ++i) {
    if (list->GetItems(i) == APara1) i1 = i;
    if (list->GetItems(i) == APara2) i2 = i;
  }
  if (i1 < 0 || i2 < i1) return;
  AOut.FFormer = std::make_unique<TQELLogParas>(qeldoc::RootDataOf(APara1), nullptr);
  for (int32_t i = i1; i <= i2; ++i) list->GetItems(i)->Clone(AOut.FFormer.get());
  AOut.FFirst = APara1;
  AOut.FCount = i2 - i1 + 1;
  AOut.Assign(APara1, 1);
}

}  // namespace

// ---- TQELObserver -------------------------------------------------------------------

TQELObserver::TQELObserver(TQELLogPara* APara1, TQELLogPara* APara2, TQELCharRun* ACharRun1, TQELCharRun* ACharRun2)
    : TQELLogSelection(nullptr), FCharRun1(ACharRun1), FCharRun2(ACharRun2)
{
  FFirst->Assign(APara1, ACharRun1);
  FLast->AssignEnd(APara2, ACharRun2);
}

bool TQELObserver::EqualFirstOrLast(const TQELLogPara* APara, const TQELCharRun* ACharRun) const
{
  return (APara == FFirst->FPara && ACharRun == FCharRun1) || (APara == FLast->FPara && ACharRun == FCharRun2);
}

bool TQELObserver::WalkRuns(const std::function<bool(TQELCharRun*)>& AProc) const
{
  TQELLogPara* p = FFirst->FPara;
  TQELLogPara* last = FLast->FPara;
  int32_t i = RunIndexIn(p, FCharRun1);
  if (i < 0 || RunIndexIn(last, FCharRun2) < 0) return false;
  while (p) {
    for (; i < p->Count(); ++i) {
      TQELCharRun* cr = p->GetItems(i);
      if (!AProc(cr)) return false;
      if (p == last && cr == FCharRun2) return true;
    }
    if (p == last) return false;
    p = ReadingNext(p);
    i = 0;
  }
  return false;
}

bool TQELObserver::IsRevision(TQELRevisionType AType) const
{
  return WalkRuns([AType](TQELCharRun* ACR) { return ACR->HasAnyRevision(AType); });
}

void TQELObserver::ChangeRevision(const TQELRevisionData* ARevision)
{
  if (!ARevision) return;
  WalkRuns([ARevision](TQELCharRun* ACR) {
    TQELRevisionData* own = ACR->GetRevision();
    if (!own) return false;
    // Text deleted from another reviewer's insertion stays that insertion's.
    std::unique_ptr<TQELRevisionData> prior = std::move(own->FPrior);
    own->Assign(ARevision);
    own->FName = ARevision->FName;
    own->FPrior = std::move(prior);
    return true;
  });
}

void TQELObserver::MakeMoveRevision()
{
  TQELLogPara* para1 = FFirst->FPara;
  const int32_t i1 = RunIndexIn(para1, FCharRun1);
  if (i1 < 0 || !FCharRun1->GetRevision() || RunIndexIn(FLast->FPara, FCharRun2) < 0) return;

  TQELCharRunLinked* start = para1->GetCharRuns()->InsertLinked(nullptr, i1, acrltRevision);
  start->AddRevision(NamedCopy(FCharRun1->GetRevision()));
  FCharRun1 = start;
  FFirst->Assign(para1, start);

  // The end mark follows the last run when that run belongs to the same
  // change; otherwise the range ended on a paragraph mark, and the mark
  // closes the paragraph before.
  TQELLogPara* endPara = FLast->FPara;
  TQELCharRun* after = FCharRun2;
  const TQELRevisionData* lastRev = FCharRun2->GetRevision();
  if (!lastRev || lastRev->FName != start->GetRevision()->FName) {
    if (TQELLogPara* prev = ReadingPrev(endPara)) {
      endPara = prev;
      after = prev->Count() > 0 ? prev->GetItems(prev->Count() - 1) : nullptr;
    }
  }
  const int32_t at = after ? after->GetIndex() + 1 : endPara->Count();
  TQELCharRunLinked* end = start->InsertNext(endPara->GetCharRuns(), at);
  const TQELRevisionData* endRev = after && after->GetRevision() ? after->GetRevision() : start->GetRevision();
  end->AddRevision(NamedCopy(endRev));
  FCharRun2 = end;
  FLast->AssignEnd(endPara, end);

  para1->DoInheritCHPX(start);
  endPara->DoInheritCHPX(end);
}

bool TQELObserver::Revalidate(TQELLogParas* ABody)
{
  if (!ABody) return false;
  // The paragraphs are looked for by address before anything of them is
  // read: an edit since may have freed them.
  bool first = false, last = false;
  for (TQELLogPara* p = ABody->First(); p && !(first && last); p = ReadingNext(p)) {
    first = first || p == FFirst->FPara;
    last = last || p == FLast->FPara;
  }
  if (!first || !last) return false;
  if (RunIndexIn(FFirst->FPara, FCharRun1) < 0 || RunIndexIn(FLast->FPara, FCharRun2) < 0) return false;
  FFirst->Assign(FFirst->FPara, FCharRun1);
  FLast->AssignEnd(FLast->FPara, FCharRun2);
  return true;
}

// ---- TQELObservers -----------------------------------------------------------------

TQELObserver* TQELObservers::Add(TQELLogPara* APara1, TQELLogPara* APara2, TQELCharRun* ACharRun1,
                                 TQELCharRun* ACharRun2)
{
  auto* obs = new TQELObserver(APara1, APara2, ACharRun1, ACharRun2);
  TObjectList<TQELObserver>::Add(obs);
  return obs;
}

void TQELObservers::Delete(TQELObserver* AObserver)
{
  if (AObserver) Remove(AObserver);
}

TQELObserver* TQELObservers::Change(const TQELLogPara* APara, const TQELCharRun* ACharRun,
                                    TQELCharRunChange /*AChange*/) const
{
  for (int32_t i = 0; i < Count(); ++i)
    if (GetItems(i)->EqualFirstOrLast(APara, ACharRun)) return GetItems(i);
  return nullptr;
}

// ---- The editor's observers ------------------------------------------------------------

TQELObservers* TQELLogDocEditor::GetObservers()
{
  if (!FObservers) FObservers = std::make_shared<TQELObservers>();
  return FObservers.get();
}

void TQELLogDocEditor::ClearObservers()
{
  if (FObservers) FObservers->Clear();
}

void TQELLogDocEditor::ObserversRunChanged(TQELLogPara* APara, TQELCharRun* ACharRun, TQELCharRunChange AChange)
{
  if (FObservers) FObservers->Delete(FObservers->Change(APara, ACharRun, AChange));
}

void TQELLogDocEditor::TrackDeletedRange(TQELLogPara* APara1, TQELLogPara* APara2, TQELCharRun* ARun1,
                                         TQELCharRun* ARun2)
{
  ClearObservers();
  if (APara1 && APara2 && ARun1 && ARun2) GetObservers()->Add(APara1, APara2, ARun1, ARun2);
}

// ---- Clipboard commands ------------------------------------------------------------------

namespace {

// Some run of AParas' paragraphs (those of their cells too) is a tracked
// change.
bool HoldsChanges(TQELLogParas* AParas)
{
  for (int32_t i = 0; i < AParas->Count(); ++i) {
    TQELLogParaItem* item = AParas->GetItems(i);
    if (auto* para = dynamic_cast<TQELLogPara*>(item)) {
      for (int32_t r = 0; r < para->Count(); ++r)
        if (para->GetItems(r)->GetRevision()) return true;
    } else if (auto* table = dynamic_cast<TQELTable*>(item)) {
      for (int32_t r = 0; r < table->Count(); ++r)
        for (int32_t c = 0; c < table->GetRows(r)->Count(); ++c)
          if (HoldsChanges(table->GetRows(r)->GetCells(c)->GetParas())) return true;
    }
  }
  return false;
}

using TReferences = std::unordered_set<const TObject*>;

// The objects (styles, list levels) ASet refers to, those of the former
// sets tracked format changes in it keep included.
void AddReferences(const TQELPropList* ASet, TReferences& ARefs, int32_t ADepth = 0)
{
  if (!ASet || ADepth > 8) return;
  for (int32_t i = 0; i < ASet->Count(); ++i) {
    const TQELPropItem* item = ASet->GetItems(i);
    if (const TObject* obj = item->ValObj()) {
      ARefs.insert(obj);
      continue;
    }
    for (auto* change = dynamic_cast<const TQELRevisionData*>(item->ValOwnedObj()); change;
         change = change->FPrior.get()) {
      if (auto* chpx = dynamic_cast<const TQELRevisionDataCHPX*>(change)) AddReferences(chpx->FCHPX.get(), ARefs, ADepth + 1);
      if (auto* papx = dynamic_cast<const TQELRevisionDataPAPX*>(change)) AddReferences(papx->FPAPX.get(), ARefs, ADepth + 1);
    }
  }
}

// What a style's own sets and links refer to.
void AddStyleReferences(const TQELStyle* AStyle, TReferences& ARefs)
{
  ARefs.insert(AStyle->FBasedOn);
  if (auto* para = dynamic_cast<const TQELParaStyle*>(AStyle)) {
    ARefs.insert(para->FNext);
    ARefs.insert(para->FLink);
    AddReferences(para->FPAPX.get(), ARefs);
    AddReferences(para->FCHPX.get(), ARefs);
  } else if (auto* chars = dynamic_cast<const TQELCharStyle*>(AStyle)) {
    AddReferences(chars->FCHPX.get(), ARefs);
  } else if (auto* table = dynamic_cast<const TQELTableStyle*>(AStyle)) {
    AddReferences(table->FPAPX.get(), ARefs);
    AddReferences(table->FCHPX.get(), ARefs);
    AddReferences(table->FTAPX.get(), ARefs);
    if (table->FProps)
      for (const auto& part : *table->FProps) {
        AddReferences(part->FPAPX.get(), ARefs);
        AddReferences(part->FCHPX.get(), ARefs);
        AddReferences(part->FTAPX.get(), ARefs);
      }
  }
}

// What the paragraphs, runs and tables of AParas refer to from their sets.
void AddParasReferences(TQELLogParas* AParas, TReferences& ARefs)
{
  TQELLogParasIterator paras;
  paras.FParaEvent = [&ARefs](TObject* AItem) { AddReferences(static_cast<TQELLogPara*>(AItem)->GetPAPX(), ARefs); };
  paras.FCharRunEvent = [&ARefs](TObject* AItem) {
    auto* run = static_cast<TQELCharRun*>(AItem);
    AddReferences(run->GetCHPX(), ARefs);
    if (auto* chpx = dynamic_cast<const TQELRevisionDataCHPX*>(run->GetRevision())) AddReferences(chpx->FCHPX.get(), ARefs);
  };
  paras.FTableEvent = [&ARefs](TObject* AItem) { AddReferences(static_cast<TQELTable*>(AItem)->GetTAPX(), ARefs); };
  paras.Iterate(AParas);
}

// What the text of ADoc's document refers to from its sets: the
// paragraphs, runs and tables of the main text and of every part (notes,
// headers, footers, text boxes). The copies of changed text kept for a
// paste are no part of it: see ForgetCopiesNaming.
TReferences ContentReferences(TQELLogDocEditor* ADoc)
{
  TReferences refs;
  const std::vector<TQELLogDocEditor*> docs = ADoc->AllTexts();
  for (TQELLogDocEditor* doc : docs) AddParasReferences(doc->GetLogParas(), refs);
  // The sets new paragraphs and typed text start from.
  if (TQELRootData* root = docs.front()->GetLogParas()->GetRootData()) {
    AddReferences(root->FTempPAPX.get(), refs);
    AddReferences(root->FTempCHPX.get(), refs);
  }
  return refs;
}

// A copy of changed text kept for a paste holds no claim on the lists and
// styles it names: one that names what is taken away (AGoes) is forgotten,
// and a paste takes the clipboard's own text, which brings its lists and
// styles with it.
void ForgetCopiesNaming(TQELLogDocEditor* ADoc, const std::function<bool(const TObject*)>& AGoes)
{
  for (TQELLogDocEditor* doc : ADoc->AllTexts()) {
    if (!doc->FCopiedChanges) continue;
    TReferences refs;
    AddParasReferences(doc->FCopiedChanges.get(), refs);
    if (std::any_of(refs.begin(), refs.end(), AGoes)) {
      doc->FCopiedChanges.reset();
      doc->FCopiedChangesId = -1;
    }
  }
}

}  // namespace

namespace {

// A note belongs to one reference: a second reference to it makes a file
// other programs cannot read. Our own copy of text with changes, pasted,
// keeps the references whose notes no other reference names (text cut and
// pasted takes its notes along); the others are left out, as a paste of
// the clipboard's text leaves out every note.
void DropReferencesToNotesInUse(TQELLogDocEditor* ADoc, TQELLogParas* AParas)
{
  std::unordered_set<const TObject*> named;
  TQELLogParasIterator text;
  text.FCharRunEvent = [&named](TObject* AItem) {
    if (auto* ref = dynamic_cast<TQELCharRunFootnote*>(AItem); ref && ref->FIsRef) named.insert(ref->FFootnote);
  };
  for (TQELLogDocEditor* doc : ADoc->AllTexts()) text.Iterate(doc->GetLogParas());
  TQELLogParasIterator pasted;
  pasted.FParaEvent = [&named](TObject* AItem) {
    auto* para = static_cast<TQELLogPara*>(AItem);
    bool dropped = false;
    for (int32_t i = para->Count() - 1; i >= 0; --i) {
      auto* ref = dynamic_cast<TQELCharRunFootnote*>(para->GetItems(i));
      if (!ref || !ref->FIsRef) continue;
      if (ref->FFootnote && named.insert(ref->FFootnote).second) continue;
      para->GetCharRuns()->Delete(i);
      dropped = true;
    }
    if (dropped && para->Count() == 0) para->AppendPlainText(std::u16string());
  };
  pasted.Iterate(AParas);
}

}  // namespace

std::vector<TQELLogDocEditor*> TQELLogDocEditor::AllTexts()
{
  TQELLogDocEditor* main = this;
  while (auto* parent = dynamic_cast<TQELLogDocEditor*>(main->GetParentDoc())) main = parent;
  std::vector<TQELLogDocEditor*> docs{main, main->GetFootnotes(), main->GetEndnotes()};
  for (TQELHeadersFooters* set : {main->GetHeaders(), main->GetFooters()})
    if (set) docs.insert(docs.end(), {set->GetDefault(), set->GetFirst(), set->GetEven()});
  if (TQELLogDocEditors* boxes = main->GetTextBoxes())
    for (int32_t i = 0; i < boxes->Count(); ++i) docs.push_back(boxes->GetItems(i));
  std::erase(docs, nullptr);
  return docs;
}

void TQELLogDocEditor::DropListsUnusedFrom(int32_t AFrom)
{
  TQELNumberings* lists = GetNumberings();
  if (!lists || AFrom < 0 || AFrom >= lists->Count()) return;
  TReferences refs = ContentReferences(this);
  if (TQELStyles* styles = GetStyles())
    for (int32_t i = 0; i < styles->Count(); ++i) AddStyleReferences(styles->GetStyle(i), refs);
  std::unordered_set<const TQELNumberingsList*> used;
  for (const TObject* obj : refs)
    if (auto* level = dynamic_cast<const TQELNumbering*>(obj); level && level->FNumList) used.insert(level->FNumList);
  for (int32_t i = 0; i < lists->Count(); ++i)
    if (const TQELNumberingsList* list = lists->GetItems(i); list->FContinues) used.insert(list->FContinues);
  std::unordered_set<const TQELNumberingsList*> going;
  for (int32_t i = AFrom; i < lists->Count(); ++i)
    if (!used.count(lists->GetItems(i))) going.insert(lists->GetItems(i));
  if (going.empty()) return;
  ForgetCopiesNaming(this, [&going](const TObject* AObj) {
    auto* level = dynamic_cast<const TQELNumbering*>(AObj);
    return level && going.count(level->FNumList);
  });
  for (int32_t i = lists->Count() - 1; i >= AFrom; --i)
    if (going.count(lists->GetItems(i))) lists->Delete(i);
}

void TQELLogDocEditor::DropStylesUnusedFrom(int32_t AFrom)
{
  TQELStyles* styles = GetStyles();
  if (!styles || AFrom < 0 || AFrom >= styles->Count()) return;
  TReferences refs = ContentReferences(this);
  if (TQELNumberings* lists = GetNumberings())
    for (const auto& list : *lists)
      for (const auto& level : *list) {
        AddReferences(level->FPAPX.get(), refs);
        AddReferences(level->FCHPX.get(), refs);
      }
  for (int32_t i = 0; i < AFrom; ++i) AddStyleReferences(styles->GetStyle(i), refs);
  // A style that stays keeps those it refers to: from the newest back, as
  // long as that finds more.
  std::vector<bool> kept(size_t(styles->Count()), false);
  for (bool more = true; more;) {
    more = false;
    for (int32_t i = styles->Count() - 1; i >= AFrom; --i)
      if (!kept[size_t(i)] && refs.count(styles->GetStyle(i))) {
        kept[size_t(i)] = more = true;
        AddStyleReferences(styles->GetStyle(i), refs);
      }
  }
  std::unordered_set<const TObject*> going;
  for (int32_t i = AFrom; i < styles->Count(); ++i)
    if (!kept[size_t(i)]) going.insert(styles->GetStyle(i));
  if (going.empty()) return;
  ForgetCopiesNaming(this, [&going](const TObject* AObj) { return going.count(AObj) != 0; });
  for (int32_t i = styles->Count() - 1; i >= AFrom; --i)
    if (!kept[size_t(i)]) styles->Delete(i);
}

void TQELLogDocEditor::CmdClipboard(TQELCommand ACmd, TQELClipboardFormat AFormat)
{
  TQELClipboard* clip = G_QELClipboard;
  if (!clip) return;  // no back end installed: there is no clipboard to use
  switch (ACmd) {
    case zocClipboardCopy: {
      if (TQELGraphicObj* graphic = FSelections->IsGraphic()) {
        CopyGraphic(clip, graphic);
        return;
      }
      if (!FSelections->HasSelection() || FSelections->First()->IsEmpty()) return;
      TQELLogSelection* sel = FSelections->First();
      TMemoryStream rtf;
      {
        TQELWriteRTF writer(this);
        writer.SaveToStream(rtf, sel);
      }
      rtf.SetPosition(0);
      // The write id the clipboard is tagged with as it opens.
      const int32_t writeId = clip->GetWriteId();
      clip->OpenWrite();
      TClipboardCloser closer(clip);
      clip->SetAsStreamRTF(rtf);
      clip->SetAsText(sel->GetPlainText());
      auto copied = std::make_unique<TQELLogParas>(FLogParas->GetRootData(), nullptr);
      if (sel->CopyContent(copied.get()) && HoldsChanges(copied.get())) {
        FCopiedChanges = std::move(copied);
        FCopiedChangesId = writeId;
      } else {
        FCopiedChanges.reset();
        FCopiedChangesId = -1;
      }
      break;
    }
    case zocClipboardCut:
      if (!FSelections->HasSelection()) return;
      CmdClipboard(zocClipboardCopy, acfNone);
      CmdDelete(zocDelSelection);
      SetRepaint(true);
      break;
    case zocClipboardPaste:
      DoClipboardPaste(AFormat);
      break;
    case zocClipboardPastePlain: {
      std::u16string text;
      {
        clip->OpenRead();
        TClipboardCloser closer(clip);
        text = clip->GetAsText();
      }
      if (text.empty()) return;
      InsertTextUI(text, false);
      SetRepaint(true);
      break;
    }
    default:
      break;
  }
}

void TQELLogDocEditor::DoClipboardPaste(TQELClipboardFormat AFormat)
{
  TQELClipboard* clip = G_QELClipboard;
  if (!clip) return;
  const TQELHasClipboardFormat has = clip->Formats();
  clip->OpenRead();
  TClipboardCloser closer(clip);

  TQELClipboardFormat format = AFormat;
  if (format == acfNone)
    for (TQELClipboardFormat f : {acfRTF, acfHTML, acfText, acfAnsiText, acfBitmap, acfMetafile})
      if (has[f] && CanReadFormat(f)) {
        format = f;
        break;
      }

  std::unique_ptr<TQELImportDoc> importer;
  std::unique_ptr<TStream> stream;
  switch (format) {
    case acfRTF:
      importer = std::make_unique<TQELReadRTF>(this);
      stream = clip->GetAsStreamRTF();
      break;
    case acfHTML:
      importer = std::make_unique<TQELReadHTML>(this);
      stream = clip->GetAsStreamHTML();
      break;
    case acfText:
    case acfAnsiText:
      importer = std::make_unique<TQELImportText>(this);
      stream = clip->GetAsStreamText();
      break;
    case acfBitmap:
    case acfMetafile:
      stream = format == acfBitmap ? clip->GetAsStreamBMP() : clip->GetAsStreamWMF();
      if (stream) {
        // The picture takes the selection's place and goes in as a typed
        // tab does: marked inserted while changes are tracked, the caret
        // after it, announced so that undo takes it away.
        if (FSelections->HasSelection()) CmdDelete(zocDelSelection);
        TQELLogPara* para = FCaretPos->FPara;
        const int32_t at = para ? ::PlacedCharPos(para, FCaretPos->FCharPos) : 0;
        const int32_t length = para ? para->EndOfParaPos() : 0;
        CmdInsert(zocInsertImageAtCaret, stream.get());
        stream.reset();
        if (para && para->EndOfParaPos() > length) TypedAtom(para, para->GetCharRuns()->FindAbsolute(at, true));
      }
      break;
    default:
      break;
  }

  if (importer && stream) {
    importer->SetModifyLayout(false);
    TQELLogParas paras(FLogParas->GetRootData(), nullptr);
    // The data are read before the selection goes, so a paste that cannot
    // be read leaves the document as it was. A reader that ends an update
    // bracket on the editor drops the selection: it is put back.
    TQELLogSelections kept;
    for (int32_t i = 0; i < FSelections->Count(); ++i) kept.Add(FSelections->GetItems(i));

    if (FCopiedChanges && format == acfRTF && clip->IsInternal() && clip->GetReadId() == FCopiedChangesId) {
      // Our own copy of text holding tracked changes: the changes stay
      // what they were (a deleted word stays deleted).
      for (int32_t i = 0; i < FCopiedChanges->Count(); ++i) FCopiedChanges->GetItems(i)->Clone(&paras);
      DropReferencesToNotesInUse(this, &paras);
    } else {
      importer->LoadFromStream(*stream, &paras, false);
    }
    if (format == acfText || format == acfAnsiText) {
      // A line break at the end of the text is a paragraph mark of its own.
      if (TQELLogPara* last = paras.Last(); last && EndsWithLineBreak(*stream)) last->FPilcrow = true;
    }
    if (!FSelections->HasSelection())
      for (int32_t i = 0; i < kept.Count(); ++i) FSelections->Add(kept.GetItems(i));
    if (FSelections->HasSelection()) CmdDelete(zocDelSelection);

    if (!FCaretPos->FPara) {
      if (FLogParas->Count() == 0) FLogParas->AppendPara();
      FCaretPos->Reset(FLogParas->First());
    }
    TQELLogPos start;
    start.Assign(FCaretPos.get());
    TQELLogPara* caretPara = FCaretPos->FPara;
    auto* target = dynamic_cast<TQELLogParas*>(caretPara->GetParas());
    const int32_t paraIndex = caretPara->GetIndex();
    const bool tracking = FRevision->GetTrackChanges();
    // The paragraph the paste lands in, as it was, and what stands in its
    // place afterwards: its undo puts the paragraph back.
    TQELPastedItems pasted;
    bool moved = false, movedFromKept = false;

    if (target && paras.Count() > 0) {
      TRevisionUpdate bracket(FRevision.get());
      int32_t at = -1;
      for (int32_t i = 0; i < target->Count() && at < 0; ++i)
        if (target->GetItems(i) == caretPara) at = i;
      const int32_t countBefore = target->Count();
      pasted.FFormer = std::make_unique<TQELLogParas>(FLogParas->GetRootData(), nullptr);
      caretPara->Clone(pasted.FFormer.get());
      // The caret goes to the end of the pasted content.
      TQELLogPos end;
      if (tracking && clip->IsInternal()) {
        TQELObserver* obs = GetObservers()->Last();
        const bool move = obs && obs->Revalidate(FLogParas.get()) && obs->IsRevision(artDelete) &&
                          obs->GetPlainText() == paras.GetPlainText();
        std::unique_ptr<TQELRevisionData> rec = MakeRevision(move ? artMoveFrom : artInsert);
        if (move) {
          // The moved-from paragraphs as they were, for undo: it gives the
          // text back its deletion and takes the move's marks away.
          TQELPastedItems movedFrom;
          if (FInsTextEvent) KeepItemsAsTheyWere(obs->GetFirst()->FPara, obs->GetLast()->FPara, movedFrom);
          obs->ChangeRevision(rec.get());
          obs->MakeMoveRevision();
          rec->FRevType = artMoveTo;
          if (movedFrom.FFirst) {
            movedFromKept = true;
            FInsTextEvent(&movedFrom);
          }
        }
        paras.ApplyRevision(rec.get());
        if (move) {
          paras.First()->GetCharRuns()->InsertMarker(kPasteStartMarker, 0);
          paras.Last()->GetCharRuns()->AddMarker(kPasteEndMarker);
        }
        target->Insert(&start, &paras, false, &end);
        if (move) {
          moved = true;
          TQELLogPara *p1 = nullptr, *p2 = nullptr;
          TQELCharRun *m1 = nullptr, *m2 = nullptr;
          if (!target->FindMarker(paraIndex, kPasteStartMarker, p1, m1) ||
              !target->FindMarker(paraIndex, kPasteEndMarker, p2, m2))
            throw QELException(u"Error applying revision");
          TQELCharRunLinked* startMark = p1->GetCharRuns()->InsertLinked(nullptr, m1->GetIndex(), acrltRevision);
          startMark->AddRevision(NamedCopy(rec.get()));
          TQELCharRunLinked* endMark = startMark->InsertNext(p2->GetCharRuns(), m2->GetIndex() + 1);
          endMark->AddRevision(NamedCopy(rec.get()));
          p1->GetCharRuns()->Delete(m1->GetIndex());
          // Read after the start marker went: it may stand in the same paragraph.
          const int32_t endPos = m2->GetStartPos();
          p2->GetCharRuns()->Delete(m2->GetIndex());
          FCaretPos->BeforeMove();
          FCaretPos->Assign(p2, endPos);
          FCaretPos->AfterMove();
        } else {
          CmdMove(zocMovePos, &end);
        }
        caretPara->CombineCharRuns();
      } else {
        if (tracking) {
          std::unique_ptr<TQELRevisionData> rec = MakeRevision(artInsert);
          paras.ApplyRevision(rec.get());
        }
        target->Insert(&start, &paras, false, &end);
        CmdMove(zocMovePos, &end);
      }
      if (at >= 0 && at < target->Count()) {
        pasted.FFirst = target->GetItems(at);
        pasted.FCount = target->Count() - countBefore + 1;
        pasted.Assign(&start);
      }
      SetDirty(true);
    }
    if (FInsTextEvent) {
      if ((!moved || movedFromKept) && pasted.FFirst)
        FInsTextEvent(&pasted);
      else
        FInsTextEvent(&start);
    }
  }
  SetRepaint(true);
}
