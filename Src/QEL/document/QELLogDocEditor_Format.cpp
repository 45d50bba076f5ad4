// Format commands and current-value queries of the document editor.

#include "QEL/document/QELDocumentHelpers.h"
//
// Character formats go into the runs as sparse exception sets built over
// the master character record, paragraph formats into the paragraphs as
// sparse paragraph sets; both are created through the master records, so
// while changes are tracked each becomes a tracked format change.
#include "QEL/document/QELLogDocEditor.h"

#include <algorithm>
#include <cmath>
#include <functional>

#include "QEL/foundation/QELCHP.h"
#include "QEL/foundation/QELCharRun.h"
#include "QEL/foundation/QELPAP.h"
#include "QEL/foundation/QELRevisionData.h"
#include "QEL/foundation/QELUtils.h"

namespace {

// The step of the indent commands (points).
constexpr double IndentStep = 65.2;
// The largest size, indent or spacing a command sets (points).
constexpr double MaxFormatValue = 300000;
// The font size commands stop at these sizes (points).
constexpr double SmallestDecFontSize = 3;
constexpr double LargestIncFontSize = 72;

TQELLogPara* CaretPara(const TQELLogDocEditor* ADoc)
{
  const TQELCaretLogPhyPosition* caret = ADoc->GetCaretPos();
  return caret ? caret->FPara : nullptr;
}

// The own exceptions of the format a command reads at the caret (see
// FormatAtCaret); nil when they are none.
const TQELCHPX* CaretCHPX(const TQELLogDocEditor* ADoc)
{
  const TQELCHPX* at = ADoc->FormatAtCaret();
  return at != ADoc->GetMasterCHP()->FCHPX.get() ? at : nullptr;
}

// Each paragraph from APara1 to APara2 in the order of the document's items,
// into table cells, those a vertical merge covers too: a range over a table
// reaches every cell, as a format of the table's whole container does (the
// undo records walk the same paragraphs).
void ForEachParaBetween(TQELLogPara* APara1, const TQELLogPara* APara2, const std::function<void(TQELLogPara*)>& AProc)
{
  for (TQELLogPara* p = APara1; p; p = RangeNext(p)) {
    AProc(p);
    if (p == APara2) break;
  }
}

// The first selection when both its ends are valid positions.
TQELLogSelection* FirstRange(const TQELLogDocEditor* ADoc)
{
  TQELSelections* sels = ADoc->GetSelections();
  TQELLogSelection* sel = sels->HasSelection() ? sels->First() : nullptr;
  return sel && sel->Valid() ? sel : nullptr;
}

// Every format command works on a selection: without one, a collapsed one
// at the caret (none while the caret stands in no paragraph).
void EnsureSelection(const TQELLogDocEditor* ADoc)
{
  TQELSelections* sels = ADoc->GetSelections();
  if (!sels->HasSelection() && CaretPara(ADoc)) sels->SetToCaret();
}

// The scratch positions := the first selection's ends, or the word around
// them when the selection is collapsed inside a word (AWord then True).
// False when there is no usable range.
bool ScratchRange(TQELSelections* ASels, TQELLogSelection* ASel, bool& AWord)
{
  AWord = false;
  if (!ASel) return false;
  ASels->CopyToTemp();
  if (ASels->IsEmpty()) {
    // Only a caret between two characters of a word reaches the word; at
    // a word's start or end, or between words, the format is for the text
    // typed next.
    const TQELLogPos* pos = ASel->GetFirst();
    const int32_t cp = pos->FCharPos;
    int32_t p1 = 0, p2 = 0;
    if (pos->FPara->WordAtPos(cp, p1, p2) && p1 >= 1 && p1 < cp && cp < p2 &&
        !CharIsWhitespace(pos->FPara->CharAtPos(cp - 1)) && !CharIsWhitespace(pos->FPara->CharAtPos(cp))) {
      ASels->FTempPos1->Assign(pos->FPara, p1);
      ASels->FTempPos2->Assign(pos->FPara, p2);
      AWord = true;
    }
  }
  return ASels->FTempPos1->Valid() && ASels->FTempPos2->Valid();
}

// Merges ACHPX into the scratch range (the first selection, or the word
// around a collapsed one).
void ApplyCHPX(TQELLogDocEditor* ADoc, const TQELCHPX* ACHPX)
{
  TQELSelections* sels = ADoc->GetSelections();
  bool word = false;
  if (ScratchRange(sels, FirstRange(ADoc), word)) ADoc->FormatRange(ACHPX, sels->FTempPos1.get(), sels->FTempPos2.get());
}

// Merges APAPX into every paragraph of the first selection. Merging keeps
// a paragraph's own revision record, so while changes are tracked (APAPX
// then carries a format-change record) a paragraph without one gets a copy
// holding its format as it was before, for a later reject.
void ApplyPAPX(const TQELLogDocEditor* ADoc, const TQELPAPX* APAPX)
{
  TQELLogSelection* sel = FirstRange(ADoc);
  if (!sel) return;
  const auto* tracked = dynamic_cast<const TQELRevisionDataPAPX*>(APAPX->GetRevision());
  ForEachParaBetween(sel->GetFirst()->FPara, sel->GetLast()->FPara, [APAPX, tracked](TQELLogPara* p) {
    TQELLogParas* ps = qeldoc::ContainerOf(p);
    if (!ps) return;
    std::unique_ptr<TQELRevisionData> record;
    if (tracked && !p->GetPAPX()->GetRevision()) {
      record = tracked->Clone();
      // The former set has no resolved record (making it starts no change
      // of its own) and takes the paragraph's items, not its mark's format.
      TQELPAPX* former = static_cast<TQELRevisionDataPAPX*>(record.get())->AddPAPX(nullptr);
      former->TQELPropList::Assign(p->GetPAPX(), nullptr);
    }
    ps->ApplyParaFormat(APAPX, p, p);
    if (record) p->GetPAPX()->AddRevision(std::move(record));
  });
}


// The value types of the queries, and the property each query command asks.
enum class TQueryType : uint8_t { Bool, Integer, Float, String };
struct TQueryRec {
  TQELCommand Cmd;
  TQueryType Type;
  TQELChpId Id;
};
constexpr TQueryRec QueryMap[] = {
    {zocFormatBold, TQueryType::Bool, zociBold},
    {zocFormatItalic, TQueryType::Bool, zociItalic},
    {zocFormatStrikeThrough, TQueryType::Bool, zociStrikeThrough},
    {zocFormatColor, TQueryType::Integer, zociColor},
    {zocFormatUnderline, TQueryType::Integer, zociUnderline},
    {zocFormatSubSuperscript, TQueryType::Integer, zociSubSuperscript},
    {zocFormatFontSize, TQueryType::Float, zociSize},
    {zocFormatFontName, TQueryType::String, zociFontName},
};

// The property ACmd asks as a value of AType; zociNone when it asks none.
TQELChpId QueryId(TQELCommand ACmd, TQueryType AType)
{
  for (const TQueryRec& r : QueryMap)
    if (r.Cmd == ACmd && r.Type == AType) return r.Id;
  return zociNone;
}

// The value of property AId of ACHPX as each query type reads it (nil: the default).
void ReadValue(const TQELCHPX* ACHPX, int32_t AId, bool& AValue) { AValue = ACHPX && ACHPX->GetChpxAsBoolean(AId); }
void ReadValue(const TQELCHPX* ACHPX, int32_t AId, int32_t& AValue)
{
  AValue = ACHPX ? ACHPX->GetChpxAsInteger(AId) : 0;
}
void ReadValue(const TQELCHPX* ACHPX, int32_t AId, double& AValue)
{
  AValue = ACHPX ? ACHPX->GetChpxAsFloat(AId) : 0.0;
}
void ReadValue(const TQELCHPX* ACHPX, int32_t AId, std::u16string& AValue)
{
  AValue = ACHPX ? ACHPX->GetChpxAsString(AId) : std::u16string();
}

// Whether a run the walk over the (not collapsed) range ASel meets holds
// selected text: not an empty run (a format waiting for typing), not the
// run starting at the range's end.
bool HoldsSelectedText(const TQELLogSelection* ASel, const TQELCharRun* ACharRun)
{
  if (!ACharRun || ACharRun->Len() == 0) return false;
  const TQELLogPos* last = ASel->GetLast();
  return ACharRun != last->GetCharRun() || ACharRun->GetStartPos() < last->FCharPos;
}

// One step of a value query: the first run's value is kept, every later
// run must have the same value for the walk to go on.
template <typename T>
void IterateStep(TQELLogDocEditor::TQELIterateCharRunData& AData, T& AFirst, TQELCharRun* ACharRun, bool& AContinue)
{
  T value{};
  ReadValue(ACharRun ? ACharRun->GetValidCHPX() : nullptr, AData.FPropId, value);
  if (!AData.FCR) {
    AData.FCR = ACharRun;
    AFirst = value;
    AData.FResult = true;
  } else {
    AData.FResult = value == AFirst;
  }
  AContinue = AData.FResult;
}

// A value query of AId: over the selected runs when there is a selection,
// else at the caret. AFirst is the scratch record's field of the type.
template <typename T>
bool QueryValue(TQELLogDocEditor* ADoc, TQELChpId AId, T& AValue, const T& AFirst,
                void (TQELLogDocEditor::*ACallback)(TQELCharRun*, bool&))
{
  TQELLogDocEditor::TQELIterateCharRunData& data = ADoc->FIterateCRData;
  TQELSelections* sels = ADoc->GetSelections();
  if (sels->HasSelection()) {
    data.SetPropId(AId);
    bool goOn = true;
    for (int32_t i = 0; i < sels->Count() && goOn; ++i) {
      TQELLogSelection* sel = sels->GetItems(i);
      // A collapsed selection (a format command's own at the caret) selects
      // nothing: the caret answers for it.
      if (sel->IsEmpty()) continue;
      // The walk of a range ends with the run at its end position; when that
      // run starts there, none of its text is selected and it does not count.
      sel->IterateCharRuns([&](TQELCharRun* ACharRun, bool& AContinue) {
        if (!HoldsSelectedText(sel, ACharRun))
          AContinue = true;
        else
          (ADoc->*ACallback)(ACharRun, AContinue);
        goOn = AContinue;
      });
    }
    // A selection whose ends are no valid positions visits no run: it
    // answers as the caret does rather than with a stale value.
    if (data.FCR) {
      AValue = AFirst;
      return data.FResult;
    }
  }
  ReadValue(ADoc->FormatAtCaret(), AId, AValue);
  return true;
}

}  // namespace

void TQELLogDocEditor::TQELIterateCharRunData::SetPropId(TQELChpId Value)
{
  FPropId = Value;
  FCR = nullptr;
  FResult = false;
}

const TQELCHPX* TQELLogDocEditor::FormatAtCaret() const
{
  TQELCharRun* run = nullptr;
  TQELLogSelection* sel = FirstRange(this);
  if (sel && !sel->IsEmpty()) {
    sel->IterateCharRuns([&](TQELCharRun* ACharRun, bool& AContinue) {
      AContinue = !HoldsSelectedText(sel, ACharRun);
      if (!AContinue) run = ACharRun;
    });
  } else if (TQELLogPara* p = CaretPara(this)) {
    run = p->TypingRun(FCaretPos->FCharPos);
  }
  const TQELCHPX* at = run ? run->GetValidCHPX() : nullptr;
  return at ? at : GetMasterCHP()->FCHPX.get();
}

// ---- Commands -------------------------------------------------------------------

void TQELLogDocEditor::CmdFormat(TQELCommand ACmd)
{
  EnsureSelection(this);
  TQELLogPara* caretPara = CaretPara(this);
  switch (ACmd) {
    case zocFormatCHPX:
      if (TQELLogSelection* sel = FirstRange(this)) FormatRange(GetTempCHPX(), sel->GetFirst(), sel->GetLast());
      break;
    case zocFormatBold: ApplyChpxBoolean(zociBold); break;
    case zocFormatItalic: ApplyChpxBoolean(zociItalic); break;
    case zocFormatUnderline: ApplyChpxBoolean(zociUnderline); break;
    case zocFormatStrikeThrough: ApplyChpxBoolean(zociStrikeThrough); break;
    case zocFormatSubscript:
    case zocFormatSuperscript: {
      if (!caretPara) break;
      const TQELChpSubSuperscript kind = ACmd == zocFormatSubscript ? zocssSubscript : zocssSuperscript;
      const TQELCHPX* at = CaretCHPX(this);
      ApplyChpxInteger(zociSubSuperscript, at && at->GetSubSuperscript() == kind ? zocssNone : kind);
      break;
    }
    case zocFormatDecFont:
    case zocFormatIncFont: {
      if (!caretPara) break;
      const TQELCHPX* at = CaretCHPX(this);
      const double size = at ? at->GetSize() : GetMasterCHP()->FSize;
      if (ACmd == zocFormatDecFont && size > SmallestDecFontSize)
        ApplyChpxFloat(zociSize, size - 1);
      else if (ACmd == zocFormatIncFont && size < LargestIncFontSize)
        ApplyChpxFloat(zociSize, size + 1);
      break;
    }
    case zocFormatParaLeft:
    case zocFormatParaCenter:
    case zocFormatParaRight:
    case zocFormatParaJustify: {
      static constexpr TQELPapTextAlign Aligns[] = {zoptaLeft, zoptaCenter, zoptaRight, zoptaJustify};
      ApplyPapxInt(zopiAlignment, Aligns[ACmd - zocFormatParaLeft]);
      SetDirty(true);
      break;
    }
    case zocFormatParaIncIndentLeft:
      if (caretPara) ApplyPapxFloat(zopiIndentLeft, caretPara->GetPAPX()->GetIndentLeft() + IndentStep);
      break;
    case zocFormatParaDecIndentLeft:
      if (caretPara) {
        const double left = caretPara->GetPAPX()->GetIndentLeft();
        if (left > 0) ApplyPapxFloat(zopiIndentLeft, std::max(left - IndentStep, 0.0));
      }
      break;
    case zocFormatParaIncIndentHanging:
    case zocFormatParaDecIndentHanging: {
      if (!caretPara) break;
      const double left = caretPara->GetPAPX()->GetIndentLeft();
      const double hanging = caretPara->GetPAPX()->GetIndentHanging();
      // Both indents go into one paragraph set (one tracked change).
      TQELPAPX papx(GetMasterPAP());
      if (ACmd == zocFormatParaIncIndentHanging) {
        papx.SetAsFloat(zopiIndentLeft, left + IndentStep);
        papx.SetAsFloat(zopiIndentHanging, hanging + IndentStep);
      } else {
        if (hanging <= 0) break;
        papx.SetAsFloat(zopiIndentLeft, std::max(left - IndentStep, 0.0));
        papx.SetAsFloat(zopiIndentHanging, std::max(hanging - IndentStep, 0.0));
      }
      ApplyPAPX(this, &papx);
      break;
    }
    case zocFormatParaBullet:
      FSelections->MakeBullet(ablsDefault);
      SetDirty(true);
      break;
    case zocFormatParaMultilevelLevelInc:
      FSelections->IncMultilevelListLevel();
      SetDirty(true);
      break;
    case zocFormatParaMultilevelLevelDec:
      FSelections->DecMultilevelListLevel();
      SetDirty(true);
      break;
    case zocFormatRemoveBulletNumbering:
      FSelections->RemoveBulletNumbering();
      SetDirty(true);
      break;
    default: break;
  }
  SetRepaint(true);
}

void TQELLogDocEditor::CmdFormat(TQELCommand ACmd, int32_t AValue)
{
  EnsureSelection(this);
  switch (ACmd) {
    case zocFormatColor: ApplyChpxInteger(zociColor, AValue); break;
    case zocHighlightColor: ApplyChpxInteger(zociHighlightColor, AValue); break;
    case zocFormatUnderline: ApplyChpxInteger(zociUnderline, AValue); break;
    case zocFormatSubSuperscript: ApplyChpxInteger(zociSubSuperscript, AValue); break;
    case zocFormatParaColor: ApplyPapxInt(zopiColor, AValue); break;
    // List styles outside their enumerations are ignored.
    case zocFormatParaBullet:
      if (AValue == ablsNone)
        FSelections->RemoveBulletNumbering();
      else if (AValue >= ablsDefault && AValue < ablsNone)
        FSelections->MakeBullet(TQELBulletListStyle(AValue));
      SetDirty(true);
      break;
    case zocFormatParaNumbering:
      if (AValue == anstNone)
        FSelections->RemoveBulletNumbering();
      else if (AValue > anstNone && AValue <= anstUpperLetter)
        FSelections->MakeNumbering(TQELNumberingStyleType(AValue));
      SetDirty(true);
      break;
    case zocFormatParaMultilevel:
      if (AValue >= amls_1_a_i && AValue <= amls_1_1_1) FSelections->MakeMultilevelList(TQELMultilevelListStyle(AValue));
      SetDirty(true);
      break;
    case zocFormatParaMultilevelLevel:
      FSelections->ChangeMultilevelListLevel(AValue);
      SetDirty(true);
      break;
    default: break;
  }
  SetRepaint(true);
}

void TQELLogDocEditor::CmdFormat(TQELCommand ACmd, double AValue)
{
  EnsureSelection(this);
  if (!std::isnan(AValue)) {
    const double value = std::clamp(AValue, 0.0, MaxFormatValue);
    switch (ACmd) {
      case zocFormatFontSize: ApplyChpxFloat(zociSize, value); break;
      case zocFormatParaIndentLeft: ApplyPapxFloat(zopiIndentLeft, value); break;
      case zocFormatParaIndentRight: ApplyPapxFloat(zopiIndentRight, value); break;
      case zocFormatParaIndentHanging: ApplyPapxFloat(zopiIndentHanging, value); break;
      case zocFormatParaIndentFirstLine: ApplyPapxFloat(zopiIndentFirstLine, value); break;
      case zocFormatParaLineSpacing: ApplyPapxFloat(zopiLineSpacing, value); break;
      case zocFormatParaSpaceBefore: ApplyPapxFloat(zopiSpaceBefore, value); break;
      case zocFormatParaSpaceAfter: ApplyPapxFloat(zopiSpaceAfter, value); break;
      default: break;
    }
  }
  SetRepaint(true);
}

void TQELLogDocEditor::CmdFormat(TQELCommand ACmd, const std::u16string& AValue)
{
  EnsureSelection(this);
  if (ACmd == zocFormatFontName) ApplyChpxString(zociFontName, AValue);
  SetRepaint(true);
}

void TQELLogDocEditor::CmdFormat(TQELCommand ACmd, TObject* AObject)
{
  EnsureSelection(this);
  // A list level of this document's numbering becomes the selected
  // paragraphs' list level; other objects change nothing.
  if (ACmd == zocFormatParaBulletNumbering)
    if (auto* numbering = dynamic_cast<TQELNumberingBase*>(AObject)) ApplyPapxObj(zopiNumbering, numbering);
  SetDirty(true);
  SetRepaint(true);
}

// ---- Value queries ---------------------------------------------------------------

bool TQELLogDocEditor::CmdFormatValue(TQELCommand ACmd, bool& AValue)
{
  const TQELChpId id = QueryId(ACmd, TQueryType::Bool);
  return id == zociNone || QueryValue(this, id, AValue, FIterateCRData.FVBool, &TQELLogDocEditor::DoOnIterateCharRunBool);
}

bool TQELLogDocEditor::CmdFormatValue(TQELCommand ACmd, int32_t& AValue)
{
  const TQELChpId id = QueryId(ACmd, TQueryType::Integer);
  return id == zociNone ||
         QueryValue(this, id, AValue, FIterateCRData.FVInteger, &TQELLogDocEditor::DoOnIterateCharRunInteger);
}

bool TQELLogDocEditor::CmdFormatValue(TQELCommand ACmd, double& AValue)
{
  const TQELChpId id = QueryId(ACmd, TQueryType::Float);
  return id == zociNone || QueryValue(this, id, AValue, FIterateCRData.FVFloat, &TQELLogDocEditor::DoOnIterateCharRunFloat);
}

bool TQELLogDocEditor::CmdFormatValue(TQELCommand ACmd, std::u16string& AValue)
{
  AValue.clear();
  const TQELChpId id = QueryId(ACmd, TQueryType::String);
  return id == zociNone ||
         QueryValue(this, id, AValue, FIterateCRData.FVString, &TQELLogDocEditor::DoOnIterateCharRunString);
}

void TQELLogDocEditor::DoOnIterateCharRunBool(TQELCharRun* ACharRun, bool& AContinue)
{
  IterateStep(FIterateCRData, FIterateCRData.FVBool, ACharRun, AContinue);
}

void TQELLogDocEditor::DoOnIterateCharRunFloat(TQELCharRun* ACharRun, bool& AContinue)
{
  IterateStep(FIterateCRData, FIterateCRData.FVFloat, ACharRun, AContinue);
}

void TQELLogDocEditor::DoOnIterateCharRunInteger(TQELCharRun* ACharRun, bool& AContinue)
{
  IterateStep(FIterateCRData, FIterateCRData.FVInteger, ACharRun, AContinue);
}

void TQELLogDocEditor::DoOnIterateCharRunString(TQELCharRun* ACharRun, bool& AContinue)
{
  IterateStep(FIterateCRData, FIterateCRData.FVString, ACharRun, AContinue);
}

// ---- Applying formats -----------------------------------------------------------

void TQELLogDocEditor::FormatRange(const TQELCHPX* ACHPX, const TQELLogPos* LPP1, const TQELLogPos* LPP2)
{
  if (!ACHPX || !LPP1 || !LPP2 || !LPP1->Valid() || !LPP2->Valid()) return;
  TQELLogPara* p1 = LPP1->FPara;
  TQELLogPara* p2 = LPP2->FPara;
  if (p1->GetParas() == p2->GetParas()) {
    if (TQELLogParas* ps = qeldoc::ContainerOf(p1)) ps->FormatRange(ACHPX, LPP1, LPP2);
  } else {
    // The ends lie in different containers (a cell and the body, two
    // cells): each paragraph on the way takes its part through its own
    // container.
    ForEachParaBetween(p1, p2, [&](TQELLogPara* p) {
      const int32_t end = p->EndOfParaPos();
      TQELLogPos from(p, p == p1 ? LPP1->FCharPos : 1);
      TQELLogPos to(p, p == p2 ? LPP2->FCharPos : end);
      if (from.FCharPos >= to.FCharPos && end > 1) return;  // no character of p lies in the range
      if (TQELLogParas* ps = qeldoc::ContainerOf(p)) ps->FormatRange(ACHPX, &from, &to);
    });
  }
  // Splitting runs at the range's ends can leave empty runs behind, which a
  // later value query would count as differently formatted text; equal
  // neighbours are joined again. A collapsed range keeps its empty run: it
  // carries the format for the text typed there.
  if (p1 != p2 || LPP1->FCharPos != LPP2->FCharPos) ForEachParaBetween(p1, p2, [](TQELLogPara* p) { p->CombineCharRuns(); });
}

void TQELLogDocEditor::ApplyChpxBoolean(int32_t Id)
{
  bool word = false;
  if (!ScratchRange(FSelections.get(), FirstRange(this), word)) return;
  TQELLogPos* pos1 = FSelections->FTempPos1.get();
  TQELLogPos* pos2 = FSelections->FTempPos2.get();
  // A range from a paragraph's end starts with the next paragraph's text:
  // the toggle reads the format there, as the buttons show it.
  if (pos1->FPara != pos2->FPara && pos1->FCharPos >= pos1->FPara->EndOfParaPos())
    if (TQELLogPara* next = RangeNext(pos1->FPara); next && next->GetParas() == pos1->FPara->GetParas())
      pos1->Assign(next, 1);
  TQELLogPara* p1 = pos1->FPara;
  if (p1->GetParas() == pos2->FPara->GetParas()) {
    if (TQELLogParas* ps = qeldoc::ContainerOf(p1)) ps->ToggleFormat(Id, pos1, pos2);
  } else {
    // Across containers: the first paragraph's part is toggled, and the
    // value it got there goes to the rest of the range.
    TQELLogPos end1(p1, p1->EndOfParaPos());
    if (TQELLogParas* ps = qeldoc::ContainerOf(p1)) ps->ToggleFormat(Id, pos1, &end1);
    const TQELCHPX* now = p1->CHPXAtPos(pos1->FCharPos);
    TQELLogPara* next = RangeNext(p1);
    if (now && next) {
      TQELCHPX rest(GetMasterCHP());
      const bool toggles = rest.IsBoolean(Id) || Id == zociUnderline;
      if (rest.IsBoolean(Id))
        rest.SetAsBoolean(Id, now->GetChpxAsBoolean(Id));
      else if (Id == zociUnderline)
        rest.SetAsInteger(Id, now->GetChpxAsInteger(Id));
      TQELLogPos start2(next, 1);
      if (toggles) FormatRange(&rest, &start2, pos2);
    }
  }
  if (word) FSelections->Clear();
}


void TQELLogDocEditor::ApplyChpxFloat(int32_t Id, double Value)
{
  TQELCHPX chpx(GetMasterCHP());
  if (!chpx.IsFloat(Id)) return;
  chpx.SetAsFloat(Id, Value);
  ApplyCHPX(this, &chpx);
}

void TQELLogDocEditor::ApplyChpxInteger(int32_t Id, int32_t Value)
{
  TQELCHPX chpx(GetMasterCHP());
  if (!chpx.IsInteger(Id)) return;
  chpx.SetAsInteger(Id, Value);
  ApplyCHPX(this, &chpx);
}

void TQELLogDocEditor::ApplyChpxString(int32_t Id, const std::u16string& Value)
{
  TQELCHPX chpx(GetMasterCHP());
  if (!chpx.IsString(Id)) return;
  chpx.SetAsString(Id, Value);
  ApplyCHPX(this, &chpx);
}

void TQELLogDocEditor::ApplyPapxFloat(int32_t Id, double Value)
{
  TQELPAPX papx(GetMasterPAP());
  if (!papx.IsFloat(Id)) return;
  papx.SetAsFloat(Id, Value);
  ApplyPAPX(this, &papx);
}

void TQELLogDocEditor::ApplyPapxInt(int32_t Id, int32_t Value)
{
  TQELPAPX papx(GetMasterPAP());
  if (!papx.IsInteger(Id)) return;
  papx.SetAsInteger(Id, Value);
  ApplyPAPX(this, &papx);
}

void TQELLogDocEditor::ApplyPapxObj(int32_t Id, TObject* Value)
{
  TQELPAPX papx(GetMasterPAP());
  if (!papx.IsStyle(Id)) return;
  papx.SetAsObject(Id, Value);
  ApplyPAPX(this, &papx);
}
