/*
 * Fills a DOCX template whose comments and text boxes declare bands. Loading reads the template,
 * then CreateTemplate binds the fields in each band's range to data sets, formulas or call
 * arguments and sorts the bands into main, child, header, footer and sub-pages lists. CreateReport
 * runs these lists: a band steps through its data set and copies its template paragraphs or rows
 * to the output with field runs replaced by values. Formulas come back through FmlaUserFunction,
 * which reads the current band, data set and paragraph kept on the report, so output code sets
 * these before it evaluates anything. Template errors stop a report from running.
 */
#include "QEL/component/QELReport.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <unordered_map>
#include <unordered_set>

#include "Platform/DataSet.h"
#include "Platform/Streams.h"
#include "Platform/StringList.h"
#include "Platform/Strings.h"
#include "QEL/component/QELVerso.h"
#include "QEL/docx/QELReadDOCX.h"
#include "QEL/docx/QELWriteDOCX.h"
#include "QEL/document/QELLogDocEditor.h"
#include "QEL/document/QELLogPara.h"
#include "QEL/document/QELLogParas.h"
#include "QEL/formula/QELMask.h"
#include "QEL/foundation/QELCharRun.h"
#include "QEL/foundation/QELFields.h"
#include "QEL/foundation/QELFramework.h"
#include "QEL/foundation/QELSEP.h"
#include "QEL/layout/QELGDIAbstract.h"
#include "Platform/Linux/ImgList_Linux.h"
#include "Platform/Linux/QELImageCodecs_Linux.h"

namespace {

// The item of AParas that holds AItem: the item itself, or the table
// around the cell it lies in, climbing out of nested tables; nil when
// AItem does not lie in AParas.
const TQELLogParaItem* RptItemIn(const TQELLogParaItem* AItem, const TQELLogParasBase* AParas) {
  const TQELLogParaItem* item = AItem;
  // Each round climbs one table. For a paragraph in a table that itself lies in a cell of a body
  // table, the first round moves to the inner table, the second to the outer one, whose container
  // is the body, and that outer table is returned.
  while (item) {
    TQELLogParasBase* paras = item->GetParas();
    if (paras == AParas) return item;
    TQELTableCell* cell = paras ? paras->Cell() : nullptr;
    if (!cell) return nullptr;
    item = cell->Table();
  }
  return nullptr;
}

// The field types a formula reads as text.
bool RptIsTextFieldType(TFieldType AType) {
  return AType == ftString || AType == ftMemo || AType == ftFmtMemo || AType == ftWideString || AType == ftWideMemo;
}

// Whether the paragraphs of AInner's range lie within those of AOuter's
// (a band in another cell of the outer band's table does not).
bool RptRangeInside(const TQELFieldSelectionImpl* AInner, const TQELFieldSelectionImpl* AOuter) {
  if (!AInner || !AOuter || !AInner->FFirstPara || !AInner->FLastPara || !AOuter->FFirstPara || !AOuter->FLastPara)
    return false;
  const TQELLogParasBase* outer = AOuter->FFirstPara->GetParas();
  // Indexes compare only within one list, so both ends of the outer range must share a container.
  // The inner ends are then lifted to items of that same container before the comparison.
  if (!outer || AOuter->FLastPara->GetParas() != outer) return false;
  const TQELLogParaItem* i1 = RptItemIn(AInner->FFirstPara, outer);
  const TQELLogParaItem* i2 = RptItemIn(AInner->FLastPara, outer);
  if (!i1 || !i2) return false;
  // An outer range of items 3 to 9 holds a band in a cell of the table at item 5, because both
  // inner ends lift to 5. If the two bands sit in different cells of one table, the lift out of
  // the other cell never meets the outer list and the answer is false.
  return AOuter->FFirstPara->GetIndex() <= i1->GetIndex() && i2->GetIndex() <= AOuter->FLastPara->GetIndex();
}

// The field name and code of a run that carries a field, as the document
// holds them: a simple field that owns its description, or the first mark
// of a complex field.
bool RptRunFieldCode(TQELCharRun* ARun, std::u16string& AName, std::u16string& AInstr) {
  if (ARun->Type_() == acrtSimpleField) {
    auto* sf = static_cast<TQELCharRunSimpleField*>(ARun);
    // A run that only shares the field is refused here, so a simple field spread over several runs
    // is found once, at the run that owns it. RptRunAfterField then skips the sharing runs.
    if (!sf->GetOwnsField() || !sf->GetSimpField()) return false;
    AName = sf->GetSimpField()->FName;
    AInstr = sf->GetSimpField()->GetInstrText();
    return !AName.empty();
  }
  if (ARun->IsComplexField()) {
    TQELComplexField* cf = static_cast<TQELCharRunLinked*>(ARun)->AsComplex();
    if (!cf) return false;
    AName = cf->FName;
    AInstr = cf->GetInstrText();
    return !AName.empty();
  }
  return false;
}

// The quoted name of a field code written as Word writes it, each quote
// inside it escaped (MERGEFIELD "=IF(a=\"f\",\"x\",\"y\")"): the text
// between the code's first quote and the next quote not escaped, with \"
// read as " and \\ as \. False when the code holds no such name.
bool RptEscapedName(const std::u16string& AInstr, std::u16string& AName) {
  const size_t open = AInstr.find(u'"');
  // Without an escaped quote after the first quote there is nothing to repair: the result is false
  // and RptRunField keeps the name the document's own field parser found.
  if (open == std::u16string::npos || AInstr.find(u"\\\"", open) == std::u16string::npos) return false;
  std::u16string name;
  for (size_t i = open + 1; i < AInstr.size(); ++i) {
    const char16_t c = AInstr[i];
    // Only a backslash before a quote or another backslash is an escape; before any other
    // character it stays in the name as an ordinary character. The pre-increment takes the escaped
    // character and steps over it, so an escaped quote cannot end the name.
    if (c == u'\\' && i + 1 < AInstr.size() && (AInstr[i + 1] == u'"' || AInstr[i + 1] == u'\\')) {
      name += AInstr[++i];
    } else if (c == u'"') {
      AName = Trim(name);
      return !AName.empty();
    } else {
      name += c;
    }
  }
  // The closing quote is missing, so the name is incomplete and AName is left untouched.
  return false;
}

// The field name and code of a run that carries a field; a quoted name
// with escaped quotes is read whole.
bool RptRunField(TQELCharRun* ARun, std::u16string& AName, std::u16string& AInstr) {
  if (!RptRunFieldCode(ARun, AName, AInstr)) return false;
  std::u16string escaped;
  if (RptEscapedName(AInstr, escaped)) AName = escaped;
  return true;
}

// The run after a field's runs: after a simple field its sharing runs,
// after a complex field the last mark of its linked group.
int32_t RptRunAfterField(TQELCharRun* ARun) {
  if (ARun->Type_() == acrtSimpleField) {
    TQELCharRun* n = static_cast<TQELCharRunSimpleField*>(ARun)->NextNotField();
    return n ? n->GetIndex() : ARun->GetParent()->Count();
  }
  auto* l = static_cast<TQELCharRunLinked*>(ARun);
  TQELCharRunLinked* last = l->GetLast();
  // The group's last mark gives a usable index only when it sits in the same paragraph. With the
  // marks at runs 4 to 8 the copy goes on at run 9.
  if (last && last->GetParent() == ARun->GetParent()) return last->GetIndex() + 1;
  return ARun->GetParent()->Count();  // the field goes on in a later paragraph
}

// The column of a cell in its row; -1 when the row does not hold it.
int32_t RptCellCol(const TQELTableCell* ACell) {
  const TQELTableRow* row = ACell->GetRow();
  for (int32_t i = 0; row && i < row->Count(); ++i)
    if (row->GetCells(i) == ACell) return i;
  return -1;
}

bool RptNumberToInt(double AValue, int32_t& AResult) {
  if (!std::isfinite(AValue)) return false;
  double r = std::nearbyint(AValue);
  if (r < INT32_MIN || r > INT32_MAX) return false;
  AResult = int32_t(r);
  return true;
}

// Pairs the runs of an item with those of its copy (tables cell by cell),
// where the copy kept the structure; every source run goes into AOwn.
void RptPairRuns(TQELLogParaItem* ASrc, TQELLogParaItem* ACopy, std::unordered_map<TQELCharRun*, TQELCharRun*>& AMap,
                 std::unordered_set<TQELCharRun*>& AOwn, int32_t ADepth) {
  // A missing copy does not end the walk, since the source runs still have to be collected in
  // AOwn. The depth limit bounds the recursion through nested tables.
  if (!ASrc || ADepth > 256) return;
  if (ASrc->Type_() == alptPara) {
    TQELCharRuns* src = static_cast<TQELLogPara*>(ASrc)->GetCharRuns();
    TQELCharRuns* dst =
        ACopy && ACopy->Type_() == alptPara ? static_cast<TQELLogPara*>(ACopy)->GetCharRuns() : nullptr;
    // Runs are paired by position, which means something only when both paragraphs hold the same
    // number of them. Otherwise the source runs are recorded as the band's own but get no partner,
    // and OutputSubPages drops them from the waiting list.
    const bool same = dst && dst->Count() == src->Count();
    for (int32_t r = 0; r < src->Count(); ++r) {
      AOwn.insert(src->GetItems(r));
      if (same) AMap[src->GetItems(r)] = dst->GetItems(r);
    }
    return;
  }
  if (ASrc->Type_() != alptTable) return;
  auto* st = static_cast<TQELTable*>(ASrc);
  auto* dt = ACopy && ACopy->Type_() == alptTable ? static_cast<TQELTable*>(ACopy) : nullptr;
  for (int32_t r = 0; r < st->Count(); ++r) {
    TQELTableRow* srow = st->GetRows(r);
    // A source row finds its partner only by the same index and the same cell count. Without one,
    // the cells below recurse with a null copy, which still records their runs.
    TQELTableRow* drow = dt && r < dt->Count() && dt->GetRows(r)->Count() == srow->Count() ? dt->GetRows(r) : nullptr;
    for (int32_t c = 0; c < srow->Count(); ++c) {
      TQELLogParas* sp = srow->GetCells(c)->GetParas();
      TQELLogParas* dp = drow ? drow->GetCells(c)->GetParas() : nullptr;
      const bool same = dp && dp->Count() == sp->Count();
      for (int32_t k = 0; k < sp->Count(); ++k)
        RptPairRuns(sp->GetItems(k), same ? dp->GetItems(k) : nullptr, AMap, AOwn, ADepth + 1);
    }
  }
}

// The text of a text box as its editor holds it; nil for a graphic
// without one.
TQELLogParas* RptTextBoxParas(TQELGraphicObj* AGraphic) {
  auto* rot = AGraphic && AGraphic->Type_() >= agtShape ? dynamic_cast<TQELGraphicRotate*>(AGraphic) : nullptr;
  if (!rot || !rot->GetTextBox()) return nullptr;
  auto* ed = dynamic_cast<TQELLogDocEditor*>(rot->GetTextBox()->FOwner);
  return ed ? ed->GetLogParas() : nullptr;
}

// A shape's title and description: the alternative text of a shape, the
// object title of other graphics.
void RptGraphicTitle(TQELGraphicObj* AGraphic, std::u16string& ATitle, std::u16string& ADescr) {
  if (auto* sh = dynamic_cast<TQELGraphicShape*>(AGraphic)) {
    ATitle = sh->FTitle.empty() ? sh->TQELGraphicObj::FTitle : sh->FTitle;
    ADescr = sh->FDescription;
  } else {
    ATitle = AGraphic->FTitle;
    ADescr.clear();
  }
}

// Splits a text into lines at CR, LF and vertical tab.
std::vector<std::u16string> RptSplitLines(const std::u16string& AText) {
  std::vector<std::u16string> lines;
  size_t start = 0;
  // A break at the very end yields a last empty line, an empty text yields one empty line, and CR
  // LF counts as two breaks: "a\r\nb" gives "a", "" and "b". Callers therefore have to put up with
  // empty lines.
  for (;;) {
    size_t br = AText.find_first_of(u"\r\n\v", start);
    lines.push_back(AText.substr(start, br == std::u16string::npos ? std::u16string::npos : br - start));
    if (br == std::u16string::npos) break;
    start = br + 1;
  }
  return lines;
}

// Binary data-set fields hold pictures.
bool RptIsPictureField(const TField* AField) {
  if (!AField) return false;
  const TFieldType t = AField->GetDataType();
  return t == ftBlob || t == ftGraphic || t == ftBytes || t == ftVarBytes;
}

// A text for a numbered message whose fixed text puts it in quotes: the
// closing quote is the message's own (A + "\" in band \"B" reads
// "A" in band "B").
std::u16string RptOpenTail(std::u16string AText) {
  if (!AText.empty() && AText.back() == u'"') AText.pop_back();
  return AText;
}

// Nesting guard of executeband calls.
class TRptDepthGuard {
 public:
  // Holds a reference to the caller's counter, so the count also drops when an exception leaves
  // the guarded scope.
  explicit TRptDepthGuard(int32_t& ADepth) : FDepth(ADepth) { ++FDepth; }
  ~TRptDepthGuard() { --FDepth; }
  TRptDepthGuard(const TRptDepthGuard&) = delete;
  TRptDepthGuard& operator=(const TRptDepthGuard&) = delete;

 private:
  int32_t& FDepth;
};

}  // namespace

// ---- Fields -----------------------------------------------------------------------

TQELReportField::TQELReportField(TQELReportBandContainer* ABand, TQELCharRun* ACharRun)
    : FBand(ABand), FCharRun(ACharRun), FAgg(ABand ? ABand->GetReport()->GetUsedAggs() : nullptr) {}

// FAgg was built with the report's list of used aggregates. Its address is taken out before the
// field dies, which means the report, and that list in it, must outlive its fields.
TQELReportField::~TQELReportField() {
  if (FBand) FBand->GetReport()->GetUsedAggs()->Remove(&FAgg);
}

std::u16string TQELReportField::GetMask() const { return FMask ? FMask->GetMask() : std::u16string(); }

// An empty mask removes the mask object altogether. The AsString methods test only whether FMask
// exists, so this puts the field back to unformatted output.
void TQELReportField::SetMask(const std::u16string& AText) {
  if (AText.empty()) {
    FMask.reset();
    return;
  }
  if (!FMask) FMask = std::make_unique<TExcelMask>();
  FMask->SetMask(AText);
}

std::u16string TQELReportField::GetOnBefore() const { return FBefore ? FBefore->GetFormula() : std::u16string(); }

void TQELReportField::SetOnBefore(const std::u16string& AFormula) {
  if (FBefore)
    FBefore->SetFormula(AFormula);
  else
    FBefore = std::make_unique<TQELReportFormula>(FBand->GetReport()->GetFmlaManager(), AFormula);
}

// Created at the first formatting switch. While it is null, OutputField copies the run's own
// character properties and evaluates no formatting formula.
TQELReportCHPX* TQELReportField::AddCHPX() {
  if (!FCHPX)
    FCHPX = std::make_unique<TQELReportCHPX>(FBand->GetReport()->GetFmlaManager(), FBand->GetReport()->GetErrors());
  return FCHPX.get();
}

void TQELReportField::AssignParams(const TQELParameterList* AParams) {
  if (!AParams) return;
  for (int32_t i = 0; i < AParams->Count(); ++i) AssignParam(AParams->GetItems(i));
}

// Turns one field switch into a setting. Keys for a mask, name, hyperlink or before-formula are
// stored and return at once; character formatting keys only choose a slot, and the shared last
// line stores the value there as a formula, which OutputField calculates for each output. A
// repeated mask or name switch replaces the earlier one.
void TQELReportField::AssignParam(const TQELParameter* AParam) {
  std::u16string value = AParam->GetValue();
  TQELReport* report = FBand->GetReport();
  // A switch's formula says where it lives in its messages.
  report->GetFmlaManager()->SetPlace(u"switch \"\\* " + AParam->GetParam() + u":" + value + u"\" of field \"" +
                                     FName + u"\" in " + report->BandPlace(FBand));
  // Values come lower-cased: "true" and "false" are the Boolean constants.
  if (SameText(Trim(value), u"true") || SameText(Trim(value), u"false")) value = UpperCase(Trim(value));
  TQELChpId slot = zociNone;
  switch (QELRptFieldParamId(AParam->GetParam())) {
    case arpiUnknown:
      report->GetErrors()->Warning(AParam->GetParam() + u"\" of field \"" + FName + u"\" in " +
                                       RptOpenTail(report->BandPlace(FBand)) +
                                       u"\": a switch is one of mask, bold, italic, underline, color, size, fontname, "
                                       u"hyperlink, onbefore … written as \"\\* key:value",
                                   QELRptWarnFieldParam);
      return;
    // The new name is also the one that totals use: FmlaUserFunction looks a field up in its band
    // by GetName, so after this switch the data-set field name no longer finds it.
    case arpiName: FName = value; return;
    case arpiType: case arpiFieldType: case arpiFieldSize: return;
    case arpiMask: {
      // The mask is set even when the check below objects to it; the check adds a warning and
      // changes nothing else.
      SetMask(value);
      const std::u16string problem = QELRptMaskProblem(value);
      if (!problem.empty())
        report->GetErrors()->Warning(u"The mask \"" + value + u"\" of field \"" + FName + u"\" in " +
                                         report->BandPlace(FBand) + u" is no number mask (" + problem +
                                         u"): numbers print unformatted or wrong; write a mask such as \"0.00\", "
                                         u"\"#,##0.00\" or \"0%\"",
                                     QELRptWarnBadMask);
      return;
    }
    case arpiHyperlink: FHyperlink = value; return;
    case arpiOnBefore: SetOnBefore(value); return;
    case arpiBold: slot = zociBold; break;
    case arpiItalic: slot = zociItalic; break;
    case arpiStrikeTrough: slot = zociStrikeThrough; break;
    case arpiHidden: slot = zociHidden; break;
    case arpiColor: slot = zociColor; break;
    case arpiFillColor: slot = zociFillColor; break;
    case arpiUnderline: slot = zociUnderline; break;
    case arpiUnderlineColor: slot = zociUnderlineColor; break;
    case arpiSubSuperscript: slot = zociSubSuperscript; break;
    case arpiSize: slot = zociSize; break;
    case arpiStyle: slot = zociStyle; break;
    case arpiFontname: slot = zociFontName; break;
    case arpiWidth: case arpiHeight: AddCHPX(); return;
    default: return;
  }
  AddCHPX()->SetFormula(slot, value);
}

TQELReportFieldDb::TQELReportFieldDb(TQELReportBandContainer* ABand, TQELCharRun* ACharRun, TDataSet* ADataSet,
                                     const std::u16string& AFieldName)
    : TQELReportField(ABand, ACharRun), FDataSet(ADataSet), FFieldName(AFieldName) {
  FName = AFieldName;
}

// Binds the field object once, before the run, so that each record reads through a pointer instead
// of a name lookup. When the data set lacks the field, FDataField stays null and the methods below
// answer "[Null]", 0 or no total. DoInitiate opens the user data sets before it calls this.
void TQELReportFieldDb::Initiate() {
  if (!FDataSet) return;
  FDataField = FDataSet->FindField(FFieldName);
  if (!FDataField)
    FBand->GetReport()->GetErrors()->Warning(
        {FFieldName, FDataSet->GetName() + u"\" for " + RptOpenTail(FBand->GetReport()->BandPlace(FBand))},
        QELRptWarnNoField);
}

// A number goes through the mask, any other value prints as the data set writes it, and a null
// value skips the mask. A date mask on a value that is not numeric raises no warning, because the
// warning concerns number masks only.
std::u16string TQELReportFieldDb::AsString() {
  if (!FDataField) return u"[Null]";
  if (FMask && FDataField->IsNumeric() && !FDataField->IsNull()) return FMask->FormatNumber(FDataField->GetAsFloat());
  std::u16string text = FDataField->GetAsString();
  if (FMask && !FDataField->IsNumeric() && !FDataField->IsNull() && !FWarnedMaskOnText && !FMask->IsDateTime()) {
    // Said once per field: the mask formats numbers only.
    FWarnedMaskOnText = true;
    TQELReport* report = FBand->GetReport();
    report->GetErrors()->Warning(u"Field \"" + FFieldName + u"\" in " + report->BandPlace(FBand) +
                                     u" has the number mask \"" + FMask->GetMask() + u"\" but its value \"" + text +
                                     u"\" is text, printed as it stands: give the data set a number field \"" +
                                     FFieldName + u"\" (with \".\" as decimal point), or drop the mask",
                                 QELRptWarnMaskOnText);
  }
  return text;
}

int32_t TQELReportFieldDb::AsInteger() {
  if (!FDataField) return 0;
  int32_t v = 0;
  // A value that is not finite or does not fit 32 bits counts as 0, just as a missing field does.
  // OutputImageIndex takes this number as the index of an image.
  return RptNumberToInt(FDataField->GetAsFloat(), v) ? v : 0;
}

void TQELReportFieldDb::UpdateAggregate() {
  // A missing value is no value: no total counts it, none takes it for 0.
  if (!FDataField || FDataField->IsNull()) return;
  // Only numbers hand a value to the aggregate. Other types call Update without one, so that a
  // count can cover text while the totals that need numbers get nothing to add.
  if (FDataField->IsNumeric())
    FAgg.Update(FDataField->GetAsFloat());
  else
    FAgg.Update();
}

TQELReportFieldFormula::TQELReportFieldFormula(TQELReportBandContainer* ABand, TQELCharRun* ACharRun,
                                               const std::u16string& AFormula)
    : TQELReportField(ABand, ACharRun),
      FFormula(std::make_unique<TQELReportFormula>(ABand->GetReport()->GetFmlaManager(), AFormula)) {
  FName = AFormula;
}

TQELReportFieldFormula::~TQELReportFieldFormula() = default;

// Evaluates the formula anew on each call and leaves the result in the formula object, where
// UpdateAggregate reads it. The mask applies to numeric results only; text, Booleans and the rest
// use the common value text.
std::u16string TQELReportFieldFormula::AsString() {
  const TXLSFormulaValue& v = FFormula->Evaluate();
  if (v.ValType == xfvtFloat && FMask) return FMask->FormatNumber(v.vFloat);
  return QELRptFormulaValueText(v);
}

// Rounds a number, maps TRUE to 1 and FALSE to 0, and accepts text only when it is a whole integer
// after trimming. Anything else, an out-of-range number included, gives 0.
int32_t TQELReportFieldFormula::AsInteger() {
  const TXLSFormulaValue& v = FFormula->Evaluate();
  int32_t r = 0;
  switch (v.ValType) {
    case xfvtFloat: return RptNumberToInt(v.vFloat, r) ? r : 0;
    case xfvtBoolean: return v.vBool ? 1 : 0;
    case xfvtString: return TryStrToInt(Trim(v.vStr), r) ? r : 0;
    default: return 0;
  }
}

// Takes the result of the last evaluation instead of evaluating again, so AsString has to run
// first; OutputField keeps that order. A second evaluation would repeat whatever the formula does,
// such as executing a band or inserting a bookmark.
void TQELReportFieldFormula::UpdateAggregate() {
  if (FFormula->GetEvalRes().ValType == xfvtFloat) FAgg.Update(FFormula->GetEvalRes().vFloat);
}

TQELReportFieldGraphic::TQELReportFieldGraphic(TQELReportBandContainer* ABand, TQELCharRun* ACharRun,
                                               TDataSet* ADataSet, const std::u16string& AFieldName)
    : TQELReportFieldDb(ABand, ACharRun, ADataSet, AFieldName) {}

void TQELReportFieldGraphic::AssignParam(const TQELParameter* AParam) {
  const std::u16string key = LowerCase(AParam->GetParam());
  if (key == u"align") {
    // Any value other than "right" aligns left, so a misspelt one gives a left picture without a
    // warning. The "type" key is accepted and dropped here before the base class sees it.
    FWrap = LowerCase(AParam->GetValue()) == u"right" ? agow_ParaRight : agow_ParaLeft;
    return;
  }
  if (key == u"type") return;
  TQELReportFieldDb::AssignParam(AParam);
}

TQELReportFieldBarcode::TQELReportFieldBarcode(TQELReportBandContainer* ABand, TQELCharRun* ACharRun,
                                               TDataSet* ADataSet, const std::u16string& AFieldName)
    : TQELReportFieldDb(ABand, ACharRun, ADataSet, AFieldName) {}

TQELReportFieldParameter::TQELReportFieldParameter(TQELReportBandContainer* ABand, TQELCharRun* ACharRun,
                                                   int32_t AParameter)
    : TQELReportField(ABand, ACharRun), FParameter(AParameter) {}

// "#n" shows the n-th argument after the band name. The call's arguments
// are held last-first: the band name has the highest index.
std::u16string TQELReportFieldParameter::AsString() {
  TXLSUserFuncData* d = FBand->GetParameters();
  // For executeband("Detail", x, y) the call holds y at 0, x at 1 and the name at 2, so ArgCount
  // is 3. The field "#1" is stored as parameter 0 and reads index 3 - 2 - 0 = 1, which is x; "#2"
  // reads y; "#3" gives -1 and an empty text. The test also keeps the band name out of reach.
  int32_t idx = d->ArgCount() - 2 - FParameter;
  if (idx < 0 || idx >= d->ArgCount() - 1) return u"";
  return d->GetAsString(idx);
}

int32_t TQELReportFieldParameter::AsInteger() {
  TXLSUserFuncData* d = FBand->GetParameters();
  int32_t idx = d->ArgCount() - 2 - FParameter;
  if (idx < 0 || idx >= d->ArgCount() - 1) return 0;
  int32_t r = 0;
  return RptNumberToInt(d->GetAsFloat(idx), r) ? r : 0;
}

// ---- Report tables ----------------------------------------------------------------

void TQELReportTable::DoCells() {
  // Measures the smallest rectangle of rows and columns that holds the band cells of this template
  // table. CreateTemplate calls it after all bands are read, since each cell band adds its own
  // cell. A table used only by row bands has no band cells and returns here.
  if (FBandCells.empty()) return;
  FSrcTable = FBandCells[0]->Table();
  for (TQELTableCell* c : FBandCells)
    if (c->Table() != FSrcTable) {
      FErrors->Error(u"", QELRptErrSameTable);
      return;
    }
  // Cells at row 1, column 0 and row 2, column 3 give rows 1 to 2 and columns 0 to 3. The start
  // values are the wrong way round on purpose, so that the first cell sets all four limits.
  FSrcRow1 = FSrcCol1 = INT32_MAX;
  FSrcRow2 = FSrcCol2 = -1;
  for (TQELTableCell* c : FBandCells) {
    const int32_t r = c->GetRow()->FIndex, col = RptCellCol(c);
    FSrcRow1 = std::min(FSrcRow1, r);
    FSrcRow2 = std::max(FSrcRow2, r);
    FSrcCol1 = std::min(FSrcCol1, col);
    FSrcCol2 = std::max(FSrcCol2, col);
  }
  FTextCells.clear();
  for (int32_t r = FSrcRow1; r <= FSrcRow2 && r < FSrcTable->Count(); ++r) {
    TQELTableRow* row = FSrcTable->GetRows(r);
    for (int32_t c = std::max(FSrcCol1, 0); c <= FSrcCol2 && c < row->Count(); ++c) {
      TQELTableCell* cell = row->GetCells(c);
      // Band cells are left out, so the list holds only the other cells of the rectangle that
      // contain text.
      if (std::find(FBandCells.begin(), FBandCells.end(), cell) != FBandCells.end()) continue;
      if (!cell->GetParas()->GetPlainText().empty()) FTextCells.push_back(cell);
    }
  }
}

// Starts the output table as a full copy of the template table and cuts it off above the first
// band row, removing rows from the end. CopyCells then adds one copy of the band rows for each
// block of records.
void TQELReportTable::InitTable(TQELTable* ATable) {
  FDestTable = ATable;
  FLoopInit = false;
  if (!FSrcTable || !ATable) return;
  ATable->Assign(FSrcTable, true);
  // Only the rows above the band rows stay.
  const int32_t keep = std::max(FSrcRow1, 0);
  while (ATable->Count() > keep) ATable->DeleteRow(ATable->Count() - 1);
}

// Returns the paragraphs of the output cell that stands for ASrcCell in the newest block of rows.
// When FLoopInit is false it first appends a fresh block; later calls write into the same block,
// which is how a master cell and its detail cells end up side by side. Null means there is no
// output table or no matching cell, and the caller then writes to its own container.
TQELLogParas* TQELReportTable::CopyCells(TQELTableCell* ASrcCell) {
  if (!FDestTable || !FSrcTable || FSrcRow1 < 0 || !ASrcCell || ASrcCell->Table() != FSrcTable) return nullptr;
  if (!FLoopInit) {
    const int32_t start = FDestTable->Count();
    for (int32_t r = FSrcRow1; r <= FSrcRow2 && r < FSrcTable->Count(); ++r)
      FDestTable->Add()->Assign(FSrcTable->GetRows(r), true);
    // The band cells are filled by their bands.
    for (TQELTableCell* bc : FBandCells) {
      // Maps a band cell to its place in the block just added: with 4 rows before the block and
      // FSrcRow1 at 1, a cell of source row 2 is found in output row 4 + 2 - 1 = 5. Only band
      // cells are emptied, so fixed text beside them stays in each block.
      const int32_t r = start + bc->GetRow()->FIndex - FSrcRow1, c = RptCellCol(bc);
      if (r >= 0 && r < FDestTable->Count() && c >= 0 && c < FDestTable->GetRows(r)->Count())
        FDestTable->GetRows(r)->GetCells(c)->ClearContent();
    }
    FLoopInit = true;
  }
  // Counts back from the end of the table, where the newest block stands. With 5 output rows, a
  // RowCount of 2 and FSrcRow1 at 1, source row 2 gives 5 + 2 - 2 - 1 = 4, the last row.
  const int32_t r = FDestTable->Count() + ASrcCell->GetRow()->FIndex - RowCount() - FSrcRow1;
  const int32_t c = RptCellCol(ASrcCell);
  if (r < 0 || r >= FDestTable->Count() || c < 0 || c >= FDestTable->GetRows(r)->Count()) return nullptr;
  return FDestTable->GetRows(r)->GetCells(c)->GetParas();
}

// ---- Band container ---------------------------------------------------------------

TQELReportBandContainer::TQELReportBandContainer(TQELReport* AReport)
    : FReport(AReport), FParameters(std::make_unique<TXLSUserFuncData>()) {}

TQELReportBandContainer::~TQELReportBandContainer() = default;

// The container owns the field and the caller gets a plain pointer. It stays valid while FFields
// grows, because only the owning pointers move, and it ends with the container. The four functions
// below work the same way.
TQELReportFieldDb* TQELReportBandContainer::AddFieldDb(TQELCharRun* ACharRun, TDataSet* ADataSet,
                                                       const std::u16string& AFieldName) {
  FFields.push_back(std::make_unique<TQELReportFieldDb>(this, ACharRun, ADataSet, AFieldName));
  return static_cast<TQELReportFieldDb*>(FFields.back().get());
}

TQELReportFieldFormula* TQELReportBandContainer::AddFieldFormula(TQELCharRun* ACharRun, const std::u16string& AFormula) {
  FFields.push_back(std::make_unique<TQELReportFieldFormula>(this, ACharRun, AFormula));
  return static_cast<TQELReportFieldFormula*>(FFields.back().get());
}

TQELReportFieldParameter* TQELReportBandContainer::AddFieldParameter(TQELCharRun* ACharRun, int32_t AParameter) {
  FFields.push_back(std::make_unique<TQELReportFieldParameter>(this, ACharRun, AParameter));
  return static_cast<TQELReportFieldParameter*>(FFields.back().get());
}

TQELReportFieldGraphic* TQELReportBandContainer::AddFieldGraphic(TQELCharRun* ACharRun, TDataSet* ADataSet,
                                                                 const std::u16string& AFieldName) {
  FFields.push_back(std::make_unique<TQELReportFieldGraphic>(this, ACharRun, ADataSet, AFieldName));
  return static_cast<TQELReportFieldGraphic*>(FFields.back().get());
}

TQELReportFieldBarcode* TQELReportBandContainer::AddFieldBarcode(TQELCharRun* ACharRun, TDataSet* ADataSet,
                                                                 const std::u16string& AFieldName) {
  FFields.push_back(std::make_unique<TQELReportFieldBarcode>(this, ACharRun, ADataSet, AFieldName));
  return static_cast<TQELReportFieldBarcode*>(FFields.back().get());
}

// Finds the picture field that floats in a template paragraph. It is looked up by paragraph, not
// by run, because such a field may have come from a floating text box that has no run of its own.
TQELReportFieldGraphic* TQELReportBandContainer::Find(const TQELLogPara* APara) const {
  for (const auto& f : FFields)
    if (f->Type_() == arftGraphic && static_cast<TQELReportFieldGraphic*>(f.get())->FSrcPara == APara)
      return static_cast<TQELReportFieldGraphic*>(f.get());
  return nullptr;
}

TQELReportField* TQELReportBandContainer::Find(const TQELCharRun* ACharRun) const {
  for (const auto& f : FFields)
    if (f->GetCharRun() == ACharRun) return f.get();
  return nullptr;
}

// Ignores case and returns the first match. When a band prints the same field twice, a total read
// by name comes from the field that was added first.
TQELReportField* TQELReportBandContainer::Find(const std::u16string& AName) const {
  for (const auto& f : FFields)
    if (SameText(f->GetName(), AName)) return f.get();
  return nullptr;
}

// ---- Band lists -------------------------------------------------------------------

TQELReportBandList::TQELReportBandList(TQELReport* AReport, TQELReportBand* AParent, bool AOwnsBands)
    : FReport(AReport), FParent(AParent), FOwnsBands(AOwnsBands) {}

TQELReportBandList::~TQELReportBandList() { Clear(); }

// Only the owning list deletes its bands; the others merely forget their pointers. Non-owning
// lists therefore have to be cleared before the owner, as TQELReport::Clear does.
void TQELReportBandList::Clear() {
  if (FOwnsBands)
    for (TQELReportBand* b : FItems) delete b;
  FItems.clear();
}

void TQELReportBandList::CopyFrom(const TQELReportBandList& AList) { FItems = AList.FItems; }

// A list with a parent makes the band a child of it. The band takes over the output paragraphs
// only from a parent that has paragraphs of its own, which is the sub-pages case; otherwise it
// keeps the container it was created with. SetParent must have been called on the list before
// this.
void TQELReportBandList::Add(TQELReportBand* ABand) {
  if (FParent && FParent->FOwnParas) ABand->FParas = FParent->FParas;
  if (FParent) ABand->FParent = FParent;
  FItems.push_back(ABand);
}

void TQELReportBandList::AddMain(TQELReportBand* ABand) {
  ABand->FIsMainBand = true;
  Add(ABand);
}

TQELReportBand* TQELReportBandList::Find(const std::u16string& AName, bool ASearchChilds) const {
  // Depth-first with an explicit stack; child lists never loop (a band is
  // added to one parent only, and parent chains are checked for loops).
  std::vector<const TQELReportBandList*> lists{this};
  std::vector<size_t> pos{0};
  size_t guard = 0;
  while (!lists.empty()) {
    const TQELReportBandList* l = lists.back();
    // This reference dies when pos grows below, so the index is advanced before a child list is
    // pushed. After a million steps the lists are popped one after the other and the search ends
    // with null.
    size_t& i = pos.back();
    if (i >= l->FItems.size() || ++guard > 1000000) {
      lists.pop_back();
      pos.pop_back();
      continue;
    }
    TQELReportBand* b = l->FItems[i++];
    if (SameText(b->GetName(), AName)) return b;
    if (ASearchChilds && b->FChilds && b->FChilds->Count() > 0 && lists.size() < 4096) {
      lists.push_back(b->FChilds.get());
      pos.push_back(0);
    }
  }
  return nullptr;
}

double TQELReportBandList::Height() const {
  double h = 0;
  for (TQELReportBand* b : FItems) h += b->Height();
  return h;
}

void TQELReportBandList::CreateReport() {
  // A copy: a band's output may not change the list, but stay safe.
  std::vector<TQELReportBand*> items = FItems;
  // Text-box bands print only through executeband / executebandloop,
  // which point them at their text box first.
  for (TQELReportBand* b : items)
    if (b->GetEnabled() && b->GetMode() != arbmTextBox) b->CreateReportLoop();
}

// ---- Bands ------------------------------------------------------------------------

TQELReportBand::TQELReportBand(TQELReport* AReport, TQELFieldSelectionImpl* ACommentSel, TQELLogParas* AParas)
    : TQELReportBandContainer(AReport),
      FParas(AParas),
      FCommentSel(ACommentSel),
      FUserDataSets(std::make_unique<TQELReportVDataSets>(false)),
      FChilds(std::make_unique<TQELReportBandList>(AReport, nullptr, false)),
      FHeaders(std::make_unique<TQELReportBandList>(AReport, nullptr, false)),
      FFooters(std::make_unique<TQELReportBandList>(AReport, nullptr, false)),
      FAfterPrint(std::make_unique<TQELReportFormulaList>(AReport->GetFmlaManager())) {}

TQELReportBand::~TQELReportBand() = default;

void TQELReportBand::SetType(TQELReportBandType AValue) {
  TQELReportBandContainer::SetType(AValue);
  // Page data gives a sub-pages band its own page number and height. ExecuteBand pushes it while
  // the band or one of its descendants runs, so these pages do not disturb the main count.
  if (AValue == arbtSubPages && !FPageData) FPageData = std::make_unique<TQELReportData>();
}

// Empties the existing container instead of replacing it. Child bands hold a plain pointer to
// these paragraphs in FParas, and OutputSubPages calls this between passes; a new object would
// leave those pointers hanging.
void TQELReportBand::MakeOwnParas() {
  if (FOwnParas) {
    while (FOwnParas->Count() > 0) FOwnParas->Delete(FOwnParas->Count() - 1);
  } else {
    FOwnParas = std::make_unique<TQELLogParas>(FReport->DOCX()->GetLogParas()->GetRootData(), nullptr);
  }
  FParas = FOwnParas.get();
}

std::u16string TQELReportBand::GetExpression() const { return FExpression ? FExpression->GetFormula() : u""; }

void TQELReportBand::SetExpression(const std::u16string& AText) {
  if (FExpression)
    FExpression->SetFormula(AText);
  else
    FExpression = std::make_unique<TQELReportFormula>(FReport->GetFmlaManager(), AText);
}

std::u16string TQELReportBand::GetCondition() const { return FCondition ? FCondition->GetFormula() : u""; }

void TQELReportBand::SetCondition(const std::u16string& AText) {
  if (FCondition)
    FCondition->SetFormula(AText);
  else
    FCondition = std::make_unique<TQELReportFormula>(FReport->GetFmlaManager(), AText);
}

// A new colour list starts again at its first entry, which also keeps FCurrColor within the new
// size.
void TQELReportBand::SetColorsStr(const std::u16string& AText) {
  QELRptParseColors(FReport->GetErrors(), AText, FColors);
  FCurrColor = 0;
}

// Three colours are used in the order 0, 1, 2, 0. An empty list returns early, because the
// remainder by zero is undefined.
void TQELReportBand::RotateColors() {
  if (FColors.empty()) return;
  FCurrColor = (FCurrColor + 1) % int32_t(FColors.size());
}

// Stops this band's loop and those around it without moving their data sets, and asks the report
// for another pass. In that pass BeginBand sees FRestart and does not rewind, so printing goes on
// at the record that found no room.
void TQELReportBand::SetRestart() {
  for (TQELReportBand* b = this; b; b = b->FParent) b->FRestart = true;
  FReport->SetRestartFlag();
}

TQELReportBand* TQELReportBand::RootBand() {
  TQELReportBand* b = this;
  // The counter bounds the climb, so a parent chain that loops cannot hang the report.
  int32_t guard = 0;
  while (b->FParent && ++guard < 100000) b = b->FParent;
  return b;
}

void TQELReportBand::ClearAggregate() {
  for (const auto& f : FFields) f->GetAgg()->Clear();
}

double TQELReportBand::Height() const {
  // The template's laid-out heights of the band's range, in points.
  TQELGDI* gdi = FReport->GetGDI();
  if (!gdi || gdi->PixelsPerInchY() <= 0 || !FCommentSel || !FCommentSel->FFirstPara || !FCommentSel->FLastPara)
    return 0;
  TQELLogParasBase* paras = FCommentSel->FFirstPara->GetParas();
  // The range is summed by item index, which needs both ends in one container; otherwise the
  // height is 0.
  if (!paras || FCommentSel->FLastPara->GetParas() != paras) return 0;
  const int32_t first = FCommentSel->FFirstPara->GetIndex(), last = FCommentSel->FLastPara->GetIndex();
  double px = 0;
  for (int32_t i = std::max(first, 0); i <= last && i < paras->Count(); ++i) px += paras->GetItems(i)->PixHeight();
  // Converts pixels to points: 192 pixels on a device of 96 pixels per inch are 2 inches, or 144
  // points.
  return px / gdi->PixelsPerInchY() * 72;
}

// Without an expression the band prints. With one, only a Boolean TRUE lets it print; a number
// such as 1 or the text "TRUE" counts as no.
bool TQELReportBand::PrintThis() {
  if (!FExpression) return true;
  const TXLSFormulaValue& v = FExpression->Evaluate();
  return v.ValType == xfvtBoolean && v.vBool;
}

// FLoopLines counts printed records only, so maxrows limits what is printed and not what is read;
// 0 means no limit. A band without a data set ends through FDone, which CreateReport sets after
// one pass.
bool TQELReportBand::BandDone() const {
  if (FDone) return true;
  if (FMaxRows > 0 && FLoopLines >= FMaxRows) return true;
  if (FDataSet) return FDataSet->Eof();
  return false;
}

// Prepares one loop. The current band is set first, since formulas resolve names through it, and
// the output table is created before the first record because the rows are written into it.
void TQELReportBand::BeginBand() {
  FLoopLines = 0;
  FReport->SetCurrBand(this);
  if (FMode == arbmTableRow) BeginTableRow();
  // All bands in cells of one template table share one TQELReportTable. The first of them to start
  // creates the output table; the others find FDestTable set and write into it.
  // TQELReport::CreateReport resets it for each run.
  if (FMode == arbmTableCell && FRptTable && !FRptTable->FDestTable && FParas) FRptTable->InitTable(FParas->AddTable());
  // A restarted band keeps its record position. Rewinding here would print the records of the
  // earlier pass again.
  if (FDataSet && !FRestart) {
    FDataSet->Open();
    FDataSet->First();
  }
  FDone = false;
}

void TQELReportBand::CreateReportLoop() {
  // A table-cell band writes each record into a cell of the output table
  // and returns to its own container afterwards.
  TQELLogParas* home = FParas;
  try {
    BeginBand();
    // Cleared only now because BeginBand reads the old value to decide whether to rewind.
    FRestart = false;
    // The count is 0 during the first record only, and CreateReport uses that to print the header
    // paragraphs once for each loop.
    FLoopCount = 0;
    FPageloops = 0;
    FLoopRan = true;
    TQELTableCell* cell = FCommentSel && FCommentSel->FFirstPara ? FCommentSel->FFirstPara->Cell() : nullptr;
    while (!BandDone() && !FRestart) {
      // Counts records reached, printed or not. When it is still 0 after the run, the report warns
      // that the data set was empty.
      if (FDataSet) ++FRecordsMet;
      if (FMode == arbmTableCell && FRptTable && cell) {
        // A main band starts a new block of rows per record; its children
        // write into that block.
        if (FIsMainBand) FRptTable->FLoopInit = false;
        // CopyCells may find no matching cell; the record then goes to the band's normal container
        // and is not lost.
        TQELLogParas* out = FRptTable->CopyCells(cell);
        FParas = out ? out : home;
      }
      CreateReport();
      ++FLoopCount;
      ++FPageloops;
    }
  } catch (...) {
    FParas = home;
    throw;
  }
  FParas = home;
  // The cells outside the repeated row are refilled after the loop, when the totals they show have
  // been summed.
  CreateReportTableCells();
}

// Prints the band once for a plain executeband. BeginBand is not called, so the data set is
// neither opened nor rewound: the band shows the record it stands on, and CreateReport moves on by
// one afterwards unless a restart is pending.
void TQELReportBand::CreateReportSingle() {
  CreateReport();
  CreateReportTableCells();
}

// Adds a new copy of the template table for each loop of the row band. A range outside a table
// leaves FOutTable and FSrcRow null, and CreateReportTableRow then does nothing.
void TQELReportBand::BeginTableRow() {
  FSrcRow = nullptr;
  FOutTable = nullptr;
  FOutRow = -1;
  TQELTableCell* cell = FCommentSel && FCommentSel->FFirstPara ? FCommentSel->FFirstPara->Cell() : nullptr;
  if (!cell || !FParas) return;
  FSrcRow = cell->GetRow();
  // The whole template table with its content (headers, totals); records
  // insert their rows where the template row was, unless they fill the
  // rows the table already has.
  FOutTable = FParas->AddTable();
  FOutTable->Assign(FSrcRow->GetTable(), true);
  if (!FFillTable && FSrcRow->FIndex < FOutTable->Count()) FOutTable->DeleteRow(FSrcRow->FIndex);
}

// Writes the template cell again into the output cell with its fields evaluated for the current
// record. A word-processing table cell has to hold at least one paragraph, hence the empty one
// when nothing was written.
void TQELReportBand::RefillCell(TQELTableCell* ASrc, TQELTableCell* AOut) {
  AOut->ClearContent();
  TQELLogParas* src = ASrc->GetParas();
  CreateReportParas(src, AOut->GetParas(), 0, src->Count() - 1, false);
  if (AOut->GetParas()->Count() == 0) AOut->GetParas()->AppendPara(std::u16string());
}

void TQELReportBand::CreateReportTableRow() {
  if (!FOutTable || !FSrcRow) return;
  TQELTableRow* out = nullptr;
  // The first record takes the place of the template row and each later one goes below the row
  // written last: with the template row at 2, the records land in rows 2, 3, 4.
  const int32_t idx = FOutRow < 0 ? FSrcRow->FIndex : FOutRow + 1;
  if (FFillTable) {
    // No row is left to fill. FDone ends the loop and, since CreateReport then returns early,
    // leaves the data set on the record that was not written.
    if (idx >= FOutTable->Count()) {
      FDone = true;
      return;
    }
    out = FOutTable->GetRows(idx);
    // The first row is exempt because it is the template row itself and still holds the field
    // text. Any later row with text, such as a totals row, marks the end of the area to fill.
    if (FOutRow >= 0 && out->HasText()) {
      // The rows to fill end here; the rest of the records go to another pass.
      FDone = true;
      SetRestart();
      return;
    }
    out->AssignWidthHeight(FSrcRow);
  } else {
    // The index is clamped to the row count, so the row is appended when the template row was the
    // last one.
    out = FOutTable->Insert(std::min(idx, FOutTable->Count()));
    out->Assign(FSrcRow, false);
  }
  FOutRow = out->FIndex;
  int32_t c1 = RptCellCol(FCommentSel->FFirstPara->Cell());
  int32_t c2 = FCommentSel->FLastPara && FCommentSel->FLastPara->Cell() ? RptCellCol(FCommentSel->FLastPara->Cell()) : c1;
  // Only the columns covered by the band's comment get values. Both row lengths bound the loop,
  // since the output row may hold fewer cells than the template row.
  for (int32_t c = std::max(c1, 0); c <= c2 && c < FSrcRow->Count() && c < out->Count(); ++c) {
    TQELTableCell* src = FSrcRow->GetCells(c);
    TQELTableCell* dst = out->GetCells(c);
    if (!FFillTable) dst->Assign(src, false);
    if (!FColors.empty() && FColors[size_t(FCurrColor)] != QELRptNoColor) dst->SetFillColor(FColors[size_t(FCurrColor)]);
    RefillCell(src, dst);
  }
  // The colour changes once for each row. CreateReportParas does not rotate for text in cells, so
  // all cells of a row share one colour.
  RotateColors();
}

// Refills the header and total cells of a row band's table after its loop. Fields inside the
// repeated row were stored without a cell and are passed over here.
void TQELReportBand::CreateReportTableCells() {
  if (FMode != arbmTableRow || !FOutTable || !FSrcRow) return;
  TQELTable* tmpl = FSrcRow->GetTable();
  // Rows below the template row have moved by the growth of the table. A template of 3 rows with
  // the band in row 1 and 5 records gives 2 + 5 = 7 rows, so grown is 4 and the totals of row 2
  // are found in row 6.
  const int32_t grown = FOutTable->Count() - tmpl->Count();
  std::vector<TQELTableCell*> done;
  for (const auto& f : FFields) {
    TQELTableCell* cell = f->GetCell();
    // A cell with several fields is refilled once. Cells of other tables, for example one nested
    // in the band's row, are not part of this table's grid and are skipped.
    if (!cell || cell->Table() != tmpl || std::find(done.begin(), done.end(), cell) != done.end()) continue;
    done.push_back(cell);
    int32_t r = cell->GetRow()->FIndex;
    if (r > FSrcRow->FIndex) r += grown;
    const int32_t c = RptCellCol(cell);
    if (r < 0 || r >= FOutTable->Count() || c < 0 || c >= FOutTable->GetRows(r)->Count()) continue;
    RefillCell(cell, FOutTable->GetRows(r)->GetCells(c));
  }
}

void TQELReportBand::CreateReportTable(TQELTable* ASrc, TQELTable* ADest) {
  ADest->Assign(ASrc, false);
  for (int32_t r = 0; r < ASrc->Count() && r < ADest->Count(); ++r) {
    TQELTableRow* row = ASrc->GetRows(r);
    // Rows marked as report data belong to a row band, which fills them itself. Merged child cells
    // are skipped here because DoTemplateTable reads no fields from them either.
    if (row->FRptData) continue;
    for (int32_t c = 0; c < row->Count() && c < ADest->GetRows(r)->Count(); ++c) {
      if (row->IsMergedChild(c)) continue;
      RefillCell(row->GetCells(c), ADest->GetRows(r)->GetCells(c));
    }
  }
}

void TQELReportBand::DoUserDataSets() {
  if (!FReport->OnUserDataSet) return;
  for (int32_t i = 0; i < FUserDataSets->Count(); ++i) {
    TClientDataSet* ds = FUserDataSets->GetItems(i);
    ds->Open();
    ds->Edit();
    FReport->OnUserDataSet(FReport, this, ds);
    // Posts only when the handler left the record in edit or insert state, so a handler may also
    // post or cancel by itself.
    if (ds->GetState() == dsEdit || ds->GetState() == dsInsert) ds->Post();
  }
}

void TQELReportBand::CreateReportHeaders() {
  const int32_t n = FHeaders->Count();
  const int32_t m = FFooters->Count();
  // A change of an outer group starts every group inside it afresh, even
  // when their own values stay (their footers were just printed).
  bool outerChanged = false;
  for (int32_t i = 0; i < n; ++i) {
    TQELReportBand* h = FHeaders->GetItems(i);
    if (!h->FCondition) continue;
    // Evaluated for each header with a condition, even when an outer group has already changed, so
    // that each condition compares against the value of the previous record next time.
    h->FCondition->Evaluate();
    if (!h->FCondition->ResChanged() && !outerChanged) continue;
    outerChanged = true;
    // The old groups are closed before the new header prints: footers of this level and of the
    // levels inside it come out first.
    CloseGroups(i);
    // Headers are listed from the outermost in, footers from the innermost out, so they pair from
    // opposite ends. With headers H1, H2 and footers F2, F1, header 0 takes footer 2 - 1 - 0 = 1,
    // which is F1.
    if (i < m) h->FPending = FFooters->GetItems(m - 1 - i);
    h->CreateReport();
  }
}

// Prints the footers still owed by the groups from the innermost up to AOuter. When none is
// pending it returns before the data set is moved.
void TQELReportBand::CloseGroups(int32_t AOuter) {
  bool pending = false;
  for (int32_t j = FHeaders->Count() - 1; j >= AOuter && !pending; --j) pending = FHeaders->GetItems(j)->FPending;
  if (!pending) return;
  AtPrintedRecord([&] {
    for (int32_t j = FHeaders->Count() - 1; j >= AOuter; --j) {
      TQELReportBand* h = FHeaders->GetItems(j);
      if (TQELReportBand* f = h->FPending) {
        // Taken off before it prints, so the same footer cannot be printed twice, even if its
        // output fails.
        h->FPending = nullptr;
        f->CreateReport();
      }
    }
  });
}

// Runs AOutput with the data set back on the record printed last, because a group change is
// noticed only when the next group's first record is current; without the move, the footer's
// fields would show the new group. It calls AOutput directly when there is no open data set,
// nothing has been printed yet or the position is already right.
void TQELReportBand::AtPrintedRecord(const std::function<void()>& AOutput) {
  TDataSet* ds = FDataSet;
  if (!ds || !ds->GetActive() || FPrintedRecNo < 1 || ds->GetRecNo() == FPrintedRecNo) {
    AOutput();
    return;
  }
  const int32_t back = ds->GetRecNo();
  const bool eof = ds->Eof();
  auto moveTo = [ds](int32_t ARecNo) {
    while (ds->GetRecNo() > ARecNo && !ds->Bof()) ds->Prior();
    while (ds->GetRecNo() < ARecNo && !ds->Eof()) ds->Next();
  };
  auto restore = [&] {
    moveTo(back);
    // Moving by record number ends on the last record but not past it. One more step restores the
    // end state; otherwise the loop would take the last record for a new one and print it again.
    if (eof && !ds->Eof()) ds->Next();
  };
  moveTo(FPrintedRecNo);
  try {
    AOutput();
  } catch (...) {
    restore();
    throw;
  }
  restore();
}

// Starts a new page when the band no longer fits or its page-loop limit is reached. A limit above
// 0 replaces the height test. Without a limit, 700 points of page with 680 used and a band of 30
// break, since 700 is less than 710.
void TQELReportBand::CheckPageBreak() {
  TQELReportData* data = FReport->GetCurrData();
  if (!data) return;
  bool due = false;
  if (FMaxPageloops > 0)
    due = FPageloops >= FMaxPageloops;
  else
    due = FReport->ClientHeight() < Height() + data->GetCurrHeight();
  if (!due) return;
  // The page footer bands go through CreateReport as well. With the old height still counted they
  // would find the page full and try to break it themselves.
  data->SetCurrHeight(0);
  if (FReport->FPgFtrBands->Count() > 0) FReport->FPgFtrBands->CreateReport();
  // The footers have just added their own height; the new page has to start from 0, and only the
  // page headers printed below may count on it.
  data->SetCurrHeight(0);
  TQELLogPara* last = FParas->Last();
  if (!last) last = FParas->AppendPara();
  data->SetCurrCol(0);
  // The break goes to the end of the last written paragraph, so no extra paragraph appears at the
  // top of the new page. One is created only when the container is empty.
  last->GetCharRuns()->AddBreak(acrbtPageBreak);
  data->SetCurrPage(data->GetCurrPage() + 1);
  if (FReport->FPgHdrBands->Count() > 0) FReport->FPgHdrBands->CreateReport();
  FPageloops = 0;
}

// Prints one record: conditions and events first, then group headers, the band's text, after-print
// formulas and child bands, and at last the step to the next record. This order lets children read
// their master's current record.
void TQELReportBand::CreateReport() {
  // Child bands print inside their parent's record: a deep chain of them
  // would exhaust the stack.
  if (FReport->FOutputDepth >= TQELReport::MaxOutputNesting)
    throw QELException(u"Band \"" + FName + u"\" is nested deeper than " + IntToStr(TQELReport::MaxOutputNesting) +
                       u" levels");
  TRptDepthGuard depth(FReport->FOutputDepth);
  bool printBand = false;
  if (PrintThis()) {
    FReport->SetCurrBandDS(FDataSet);
    printBand = true;
    if (FReport->OnBeforePrintBand) FReport->OnBeforePrintBand(FReport, this, printBand);
    if (printBand) {
      // Reached only when neither the expression nor the event handler refused the record, so both
      // counters hold printed records.
      ++FLoopLines;
      ++FTotalLines;
      // A band without a data set of its own adopts its first user data set after the host has
      // filled it. FDataSet is set from then on, so later calls skip this branch.
      if (!FDataSet && FUserDataSets->Count() > 0) {
        DoUserDataSets();
        FDataSet = FUserDataSets->GetItems(0);
        FDataSet->First();
      }
      CreateReportHeaders();
      // Noted after the headers, because the footers printed while they run still need the number
      // of the previous record to go back to.
      if (FDataSet) FPrintedRecNo = FDataSet->GetRecNo();
      if (FMode == arbmNormal && FReport->GetPageBreaks()) CheckPageBreak();
      if (FMode == arbmTableRow) {
        CreateReportTableRow();
      } else if (FCommentSel && FCommentSel->FFirstPara && FCommentSel->FLastPara && FParas) {
        // A text-box band has paragraphs only while a formula points it at
        // its text box in the output.
        auto* src = dynamic_cast<TQELLogParas*>(FCommentSel->FFirstPara->GetParas());
        if (src) {
          const int32_t first = FCommentSel->FFirstPara->GetIndex();
          const int32_t last = FCommentSel->FLastPara->GetIndex();
          // With FHeaderParas at 1 and a range of items 4 to 6, the first record prints item 4
          // with its fields left unreplaced and then items 5 and 6; later records print 5 and 6
          // only.
          if (FHeaderParas > 0 && FLoopCount == 0)
            CreateReportParas(src, FParas, first, std::min(last, first + FHeaderParas - 1), true);
          CreateReportParas(src, FParas, first + FHeaderParas, last, false);
          if (FReport->GetPageBreaks() && FReport->GetCurrData())
            FReport->GetCurrData()->SetCurrHeight(FReport->GetCurrData()->GetCurrHeight() + Height());
        }
      }
      // Cleared after the text is out, since the text of this band may have just read those
      // totals.
      FReport->GetUsedAggs()->ClearAndZero();
      FReport->SetCurrBandDS(nullptr);
      for (int32_t i = 0; i < FAfterPrint->Count(); ++i) {
        // Set again before each formula. The record's data set was cleared above, so a plain field
        // name in the formula is resolved through the current band.
        FReport->SetCurrBand(this);
        if (TQELReportFormula* f = FAfterPrint->GetItems(i)) f->Evaluate();
      }
      // A row band that found no free row has set FDone in this call. Returning here skips child
      // bands, the after-print event and the step to the next record, so the unprinted record is
      // still current for another pass.
      if (FDone) return;
      FChilds->CreateReport();
    }
  }
  // Without a data set there is one pass per loop; this is what ends it.
  if (!FDataSet) FDone = true;
  if (printBand && FReport->OnAfterPrintBand) FReport->OnAfterPrintBand(FReport, this);
  // The step is taken for refused records too, otherwise a false expression would hold the loop on
  // one record for ever. A pending restart keeps the position.
  if (FDataSet && !FRestart) FDataSet->Next();
}

// Copies a range of template items to the end of ADestParas and replaces the runs that carry
// report fields. Nested tables go through CreateReportTable, which comes back here for each cell.
// With AFieldsLiteral no field is looked up, so the first loop's header paragraphs keep their text
// as it stands.
void TQELReportBand::CreateReportParas(TQELLogParas* ASrcParas, TQELLogParas* ADestParas, int32_t AFirst,
                                       int32_t ALast, bool AFieldsLiteral) {
  FReport->SetCurrBandDS(FDataSet);
  // Totals read in this text are this band's (a footer printed at a group
  // change reads its own totals, whichever band's loop runs).
  struct TReader {
    TQELReport* R;
    TQELReportBand* Saved;
    TReader(TQELReport* AR, TQELReportBand* AB) : R(AR), Saved(AR->FAggReader) { R->FAggReader = AB; }
    ~TReader() { R->FAggReader = Saved; }
    TReader(const TReader&) = delete;
    TReader& operator=(const TReader&) = delete;
  } reader(FReport, this);
  const bool inCell = ASrcParas->Cell() != nullptr;
  for (int32_t i = std::max(AFirst, 0); i <= ALast && i < ASrcParas->Count(); ++i) {
    TQELLogParaItem* item = ASrcParas->GetItems(i);
    if (item->Type_() == alptTable) {
      TQELTable* dest = ADestParas->AddTable();
      CreateReportTable(static_cast<TQELTable*>(item), dest);
      continue;
    }
    if (item->Type_() != alptPara) continue;
    auto* p = static_cast<TQELLogPara*>(item);
    TQELLogPara* o = ADestParas->AppendPara();
    o->Assign(p, false);
    // Formulas evaluated for this paragraph depend on it: a bookmark is inserted here, and the
    // search for a text box starts from here.
    FReport->SetCurrPara(o);
    if (!inCell && !FColors.empty() && FColors[size_t(FCurrColor)] != QELRptNoColor)
      o->AddPAPX()->SetColor(FColors[size_t(FCurrColor)]);
    if (!AFieldsLiteral)
      if (TQELReportFieldGraphic* g = Find(p)) {
        if (g->GetBefore()) g->GetBefore()->Evaluate();
        OutputPicture(g->GetDataField(), g, o, true);
      }
    TQELCharRuns* runs = p->GetCharRuns();
    int32_t r = 0;
    // The last paragraph of the range ends at the comment's last run.
    const int32_t lastRun =
        (p == FCommentSel->FLastPara && FCommentSel->FLastRun && FCommentSel->FLastRun->GetParent() == runs)
            ? FCommentSel->FLastRun->GetIndex()
            : runs->Count() - 1;
    while (r < runs->Count() && r <= lastRun) {
      TQELCharRun* run = runs->GetItems(r);
      // Set while the template was read on the run of a floating picture field, whose picture has
      // already been added to the paragraph above.
      if (run->GetDoNotCopy()) {
        ++r;
        continue;
      }
      TQELReportField* f = AFieldsLiteral ? nullptr : Find(run);
      if (f) {
        o = OutputField(f, run, o);  // a value with line breaks moves on to a new paragraph
        // A placeholder graphic is a single run. A text field may consist of several, and all of
        // them are skipped so that the old result does not print beside the value.
        r = run->Type_() == acrtGraphic ? r + 1 : RptRunAfterField(run);
        continue;
      }
      // Marks of linked ranges and of fields the report did not bind are left out. This drops the
      // comment marks that declare the band, and copying one mark without its partners would leave
      // half a field in the output.
      if (run->Type_() == acrtLinked || run->Type_() == acrtFldChar || run->Type_() == acrtInstrText) {
        ++r;
        continue;
      }
      if (run->Type_() == acrtGraphic) {
        TQELGraphicObj* g = static_cast<TQELCharRunGraphic*>(run)->GetGraphic();
        // The placeholder boxes for pictures and barcodes are not copied, even where no field took
        // their place.
        if (g && g->FDoNotCopy) {
          ++r;
          continue;
        }
      }
      std::unique_ptr<TQELCharRun> copy = o->GetCharRuns()->CreateSame(run);
      copy->Assign(run);
      // The list takes ownership of the released copy.
      o->GetCharRuns()->Add(copy.release());
      ++r;
    }
  }
  // Text in cells leaves the colour alone, because the row that holds the cells rotates it.
  if (!inCell) RotateColors();
}

// Writes the value of one field in place of its runs and returns the paragraph where the copying
// goes on. Pictures, image-list entries and barcodes end early; everything else becomes a run with
// the template run's formatting, to which the field's own formatting, its hyperlink and the colour
// of its mask are added.
TQELLogPara* TQELReportBand::OutputField(TQELReportField* AField, TQELCharRun* ARun, TQELLogPara* AOut) {
  if (AField->GetBefore()) AField->GetBefore()->Evaluate();
  // A placeholder text box anchored in the text: the barcode or picture
  // takes its place.
  if (ARun->Type_() == acrtGraphic) {
    if (AField->Type_() == arftBarcode)
      OutputBarcode(static_cast<TQELReportFieldBarcode*>(AField), AOut);
    else if (AField->Type_() == arftGraphic) {
      auto* g = static_cast<TQELReportFieldGraphic*>(AField);
      OutputPicture(g->GetDataField(), g, AOut, false);
    }
    return AOut;
  }
  if (AField->Type_() == arftDatabase || AField->Type_() == arftBarcode) {
    auto* db = static_cast<TQELReportFieldDb*>(AField);
    // Binary fields show their picture inline.
    if (RptIsPictureField(db->GetDataField())) {
      OutputPicture(db->GetDataField(), nullptr, AOut, false);
      return AOut;
    }
    if (AField->GetImageIndex()) {
      OutputImageIndex(AField, ARun, AOut);
      return AOut;
    }
  }
  TQELCharRun* out = nullptr;
  const std::u16string& link = AField->GetHyperlink();
  if (!link.empty() && link[0] == u'#') {
    // "#k" takes the address from argument k of the band's executeband
    // call, indexed as the call holds them (last argument first).
    TXLSUserFuncData* args = AField->GetBand()->GetParameters();
    int32_t k = -1;
    // In executeband("Link", title, url) the address is argument 0, so the switch value "#0" links
    // to it. An index outside the call leaves out null, and the value prints as plain text.
    if (TryStrToInt(link.substr(1), k) && k >= 0 && k < args->ArgCount()) {
      const std::u16string address = args->GetAsString(k);
      TQELHyperlinks* links = FReport->DOCX()->GetHyperlinks();
      // An address used before shares its hyperlink object, so many records pointing to one place
      // add it once.
      TQELHyperlink* h = links->FindByAddress(address);
      if (!h) h = links->Add(address, ahtURL);
      out = AOut->GetCharRuns()->AddHyperlink(ARun->GetCHPX(), h);
    }
  }
  if (!out) out = AOut->GetCharRuns()->Add(ARun->GetCHPX());
  if (AField->GetCHPX()) {
    TQELCHPX* own = out->AddCHPX();
    // When the formulas yield no property, the empty property set is removed again and the run
    // keeps the template's look.
    if (!AField->GetCHPX()->Calculate(own)) out->DeleteCHPXIfEmpty();
  }
  std::u16string text = AField->AsString();
  if (text.find_first_of(u"\r\n") == std::u16string::npos) {
    out->SetRawText(text);
  } else {
    // Line breaks start new paragraphs with the same paragraph properties.
    TQELLogPara* para = AOut;
    size_t start = 0;
    for (;;) {
      size_t br = text.find_first_of(u"\r\n", start);
      // For "a\r\nb" the first segment is "a"; the line feed after the carriage return is skipped,
      // so "b" opens the next paragraph without an empty one between them. The first segment goes
      // into the prepared run, the later ones are added with the template run's properties.
      std::u16string segment = text.substr(start, br == std::u16string::npos ? std::u16string::npos : br - start);
      if (para == AOut)
        out->SetRawText(segment);
      else
        para->AppendTextUncond(ARun->GetCHPX(), segment);
      if (br == std::u16string::npos) break;
      start = br + 1;
      // A break followed by another break character counts as one break.
      if (start < text.size() && (text[start] == u'\r' || text[start] == u'\n')) ++start;
      auto* parent = dynamic_cast<TQELLogParas*>(para->GetParas());
      if (!parent) break;
      // The new paragraph must follow the current one directly. Appending serves only when the
      // current one is last; elsewhere it is inserted right behind it.
      TQELLogPara* next = para == parent->Last() ? parent->AppendPara() : parent->Insert(para->GetIndex() + 1);
      next->Assign(para, false);
      para = next;
      // The current paragraph moves along, since it is what this method returns and where the rest
      // of the template paragraph is written.
      FReport->SetCurrPara(para);
    }
  }
  if (AField->Type_() == arftFormula && static_cast<TQELReportFieldFormula*>(AField)->GetFormula()->GetPostProcess())
    FReport->GetFmlaManager()->PushPostProcess(out);
  // Applied after the formatting formulas, so a colour given by the mask wins over a colour
  // switch.
  if (AField->GetMaskObj() && AField->GetMaskObj()->GetHasColor() && AField->GetMaskObj()->GetColor() != QELRptNoColor)
    out->AddCHPX()->SetColor(AField->GetMaskObj()->GetColor());
  // Comes after AsString, because a formula field adds the result of that evaluation to its total.
  AField->UpdateAggregate();
  return FReport->GetCurrPara() ? FReport->GetCurrPara() : AOut;
}

// Loads the picture from a binary field and places it either floating beside the paragraph or
// inline as a run. Null fields, empty data and bytes that cannot be read as a picture add nothing
// and raise nothing, so one bad record does not stop the report.
void TQELReportBand::OutputPicture(TField* ADataField, TQELReportFieldGraphic* AField, TQELLogPara* AOut,
                                   bool AFloating) {
  if (!ADataField || ADataField->IsNull() || !FReport->DOCX()->GetPictures()) return;
  TMemoryStream data;
  ADataField->SaveToStream(data);
  if (data.GetSize() == 0) return;
  data.SetPosition(0);
  TQELPictures* store = FReport->DOCX()->GetPictures();
  TQELPicture* pic = nullptr;
  try {
    pic = store->AddPicture(data);
  } catch (const QELException&) {
    pic = nullptr;  // bytes that are no picture are skipped
  }
  if (!pic) return;
  // A picture without a size cannot be shown, and its width and height are divisors in the
  // proportions below.
  if (pic->GetWidth() <= 0 || pic->GetHeight() <= 0) {
    store->Remove(pic);
    return;
  }
  // Records showing the same picture share it.
  if (TQELPicture* same = store->FindEqData(pic); same && same != pic) {
    store->Remove(pic);
    pic = same;
  }
  auto gr = std::make_unique<TQELGraphicPicture>(pic);
  // The template graphic's settings are copied first because the size and wrapping set below must
  // override them.
  if (AField && AField->FSrcGraphic) gr->Assign(AField->FSrcGraphic);
  const double pw = pic->GetWidth(), ph = pic->GetHeight();
  gr->SetWidth(pw);
  gr->SetHeight(ph);
  // The sizes the template asks for are points; one of them alone keeps
  // the picture's proportions.
  const double w = AField ? AField->FWidth : 0, h = AField ? AField->FHeight : 0;
  if (w > 0 && h > 0) {
    gr->SetWidth(w);
    gr->SetHeight(h);
  } else if (w > 0) {
    gr->SetWidth(w);
    // A picture of 200 by 100 with only a width of 50 asked for gets the height 50 * 100 / 200 =
    // 25. The next branch does the same from the height.
    gr->SetHeight(w * ph / pw);
  } else if (h > 0) {
    gr->SetHeight(h);
    gr->SetWidth(h * pw / ph);
  }
  if (AFloating) {
    const bool right = AField && AField->FWrap == agow_ParaRight;
    gr->FWrap = right ? agow_ParaRight : agow_ParaLeft;
    gr->FAlign = right ? agoaRight : agoaLeft;
    AOut->AddGraphic(std::move(gr));
  } else {
    gr->FWrap = agowInLine;
    AOut->GetCharRuns()->AddGraphic(std::move(gr));
  }
}

// Shows an entry of the image list chosen by the field's integer value. The entry is stored in the
// document once under a name made from its index, for example "ReportImage3", and found by that
// name for later records. Without a list, with an index out of range or when the picture fails,
// the text "<<Image>>" prints instead.
void TQELReportBand::OutputImageIndex(TQELReportField* AField, TQELCharRun* ARun, TQELLogPara* AOut) {
  TImageList* list = FReport->GetImageList();
  const int32_t index = AField->AsInteger();
  TQELPictures* store = FReport->DOCX()->GetPictures();
  TQELGDI* gdi = FReport->GetGDI();
  if (list && store && index >= 0 && index < list->Count()) {
    const std::u16string name = u"ReportImage" + IntToStr(index);
    TQELPicture* pic = store->FindByIdName(name);
    if (!pic) {
      // The list's pixels (premultiplied ARGB) as a PNG.
      TQELRawImage img;
      img.Width = list->GetWidth();
      img.Height = list->GetHeight();
      img.Premultiplied = true;
      const std::vector<uint32_t> px = list->GetPixels(index);
      img.Pixels.resize(px.size() * 4);
      for (size_t i = 0; i < px.size(); ++i) {
        // Unpacks each 32-bit pixel into the bytes red, green, blue, alpha: 0xFF102030 becomes 10,
        // 20, 30, FF in hexadecimal. The shifts make this independent of the machine's byte order.
        img.Pixels[i * 4] = uint8_t(px[i] >> 16);
        img.Pixels[i * 4 + 1] = uint8_t(px[i] >> 8);
        img.Pixels[i * 4 + 2] = uint8_t(px[i]);
        img.Pixels[i * 4 + 3] = uint8_t(px[i] >> 24);
      }
      // PNG stores colours that are not multiplied by alpha, so the list's premultiplied values
      // are converted before encoding.
      UnpremultiplyImage(img);
      const std::string png = EncodePNG(img);
      TMemoryStream s;
      s.Write(png.data(), int64_t(png.size()));
      s.SetPosition(0);
      pic = store->AddPicture(s, u"png", name);
      if (pic) pic->FIdName = name;
    }
    if (pic && pic->GetWidth() > 0 && pic->GetHeight() > 0) {
      const double ppi = gdi && gdi->PixelsPerInchX() > 0 ? gdi->PixelsPerInchX() : 96;
      auto gr = std::make_unique<TQELGraphicPicture>(pic);
      // Pixels become points: 16 pixels at 96 per inch are 16 / 96 * 72 = 12 points. 96 is assumed
      // when no measuring device exists.
      gr->SetWidth(pic->GetWidth() / ppi * 72);
      gr->SetHeight(pic->GetHeight() / ppi * 72);
      gr->FWrap = agowInLine;
      AOut->GetCharRuns()->AddGraphic(std::move(gr));
      return;
    }
  }
  AOut->AppendTextUncond(ARun->GetCHPX(), u"<<Image>>");
}

// Needs the canvas that DoTemplateTextBox prepared and prints nothing without it. The field's
// bound value, if there is a bound field, becomes the barcode's text; sizes of 0 leave the
// graphic's own.
void TQELReportBand::OutputBarcode(TQELReportFieldBarcode* AField, TQELLogPara* AOut) {
  if (!AField->FCanvas) return;
  auto gr = std::make_unique<TQELGraphicBarcode>(AField->FCanvas, AField->FBarcodeType);
  gr->FFontsize = AField->FFontsize;
  if (AField->GetDataField()) gr->SetText(AField->GetDataField()->GetAsString());
  if (AField->FWidth > 0) gr->SetWidth(AField->FWidth);
  if (AField->FHeight > 0) gr->SetHeight(AField->FHeight);
  gr->FWrap = agowInLine;
  AOut->GetCharRuns()->AddGraphic(std::move(gr));
}

// Runs a band on behalf of a formula. The arguments are copied into the band so that its "#n"
// fields can read them, and the report's current band and data set are put back afterwards, also
// after an exception, because the calling band is in the middle of its own output.
void TQELReportBand::ExecuteBand(const TXLSUserFuncData* AData, bool ALoop) {
  FParameters->Assign(*AData);
  // A band under a sub-pages band counts pages on that band's own state.
  TQELReportData* own = RootBand()->FPageData.get();
  if (own) FReport->GetDataStack()->Push(own);
  TQELReportBand* saved = FReport->GetCurrBand();
  TDataSet* savedDS = FReport->GetCurrBandDS();
  auto restore = [&] {
    if (own) FReport->GetDataStack()->Pop();
    // Arguments live only as long as the call. The bands printed afterwards without one see an
    // empty argument list.
    FParameters->Clear();
    FReport->SetCurrBand(saved);
    FReport->SetCurrBandDS(savedDS);
  };
  try {
    if (ALoop)
      CreateReportLoop();
    else
      CreateReportSingle();
  } catch (...) {
    restore();
    throw;
  }
  restore();
}

// ---- The report -------------------------------------------------------------------

TQELReport::TQELReport(TComponent* AOwner) : TComponent(AOwner) {
  // A component placed on a form being designed holds none of its parts.
  if (AOwner && AOwner->Designing()) {
    SetDesigning(true, false);
    return;
  }
  FDoc = std::make_unique<TQELLogDocEditor>(aldtMain, &FErrors, nullptr);
  FTemplate = std::make_unique<TQELLogDocEditor>(aldtMain, &FTemplateErrors, nullptr);
  FMainBands = std::make_unique<TQELReportBandList>(this, nullptr, false);
  FSubPages = std::make_unique<TQELReportBandList>(this, nullptr, false);
  FSubReports = std::make_unique<TQELReportBandList>(this, nullptr, false);
  FRptHdrBands = std::make_unique<TQELReportBandList>(this, nullptr, false);
  FPgHdrBands = std::make_unique<TQELReportBandList>(this, nullptr, false);
  FPgFtrBands = std::make_unique<TQELReportBandList>(this, nullptr, false);
  FRptFtrBands = std::make_unique<TQELReportBandList>(this, nullptr, false);
  // This is the one list that owns its bands. The other lists, and the child, header and footer
  // lists inside bands, only point at bands held here.
  FBands = std::make_unique<TQELReportBandList>(this, nullptr, true);
  FFmlaManager = std::make_unique<TQELReportFmlaManager>(&FErrors);
  FUserDataSets = std::make_unique<TQELReportVDataSets>(true);
  FFmlaManager->GetEvaluator()->SetOnUserFunction(
      [this](const std::u16string& AName, TXLSUserFuncData* AData) { FmlaUserFunction(AName, AData); });
  // The bottom entry of the stack is the report's own page state. ExecuteBand pushes a sub-pages
  // band's state above it for the length of a call.
  FDataStack.Push(&FData);
  try {
    std::unique_ptr<TObject> obj = QELCreateObject(u"TQELGDI");
    if (auto* gdi = dynamic_cast<TQELGDI*>(obj.get())) {
      // Ownership passes to FGDI only after the cast has succeeded; until then obj would free an
      // object of another type.
      obj.release();
      FGDI.reset(gdi);
      FGDI->SetSize(200, 200);
    }
  } catch (const QELException&) {
    // No back end: the report measures nothing.
  }
  if (FGDI) FPaginate = std::make_unique<TQELReportPaginate>(FGDI.get(), FTemplate.get());
}

TQELReport::~TQELReport() {
  // Partners (the image list) let go of the report while it is whole.
  Destroying();
  if (!FDoc) return;  // a design-time instance holds nothing
  FPaginate.reset();  // it points at the template
  // The callback captures this report, so it is taken away before the parts it uses are destroyed.
  FFmlaManager->GetEvaluator()->SetOnUserFunction(nullptr);
  // Bands hold formulas of the manager and fields registered in the used
  // aggregates: they go first.
  FMainBands->Clear();
  FSubPages->Clear();
  FSubReports->Clear();
  FRptHdrBands->Clear();
  FPgHdrBands->Clear();
  FPgFtrBands->Clear();
  FRptFtrBands->Clear();
  FBands->Clear();
}

// Registers for the list's destruction, and Notification then sets the pointer to null. The image
// list is not owned and may die before the report.
void TQELReport::SetImageList(TImageList* AValue) {
  if (FImageList == AValue) return;
  if (FImageList) RemoveFreeNotification(FImageList);
  FImageList = AValue;
  if (FImageList) FreeNotification(FImageList);
}

void TQELReport::Notification(TComponent* AComponent, TOperation AOperation) {
  if (AOperation == opRemove && FImageList && AComponent == FImageList) FImageList = nullptr;
  TComponent::Notification(AComponent, AOperation);
}

void TQELReport::CheckDocument() const {
  if (!FDoc) throw QELException(u"No document assigned");
}

void TQELReport::SetDataSet(TDataSet* ADataSet) {
  FDataSet = ADataSet;
  // The splitter needs the main data set too, as field names are resolved against it.
  FFldSplitter.SetDataSet(ADataSet);
}

// Brings the report back to its state before loading. The lists that only point at bands are
// emptied before FBands deletes them, and the selections made for text-box bands, kept in
// FGarbage, go after the bands that refer to them.
void TQELReport::Clear() {
  if (!FDoc) return;
  FErrors.Clear();
  FTemplateErrors.Clear();
  FDoc->Clear();
  FTemplate->Clear();
  FMainBands->Clear();
  FSubPages->Clear();
  FSubReports->Clear();
  FRptHdrBands->Clear();
  FPgHdrBands->Clear();
  FPgFtrBands->Clear();
  FRptFtrBands->Clear();
  FFmlaManager->Clear();  // its queued runs may lie in sub-pages paragraphs
  FBandIndex.clear();
  FDataSetBands.clear();
  FCycleBands.clear();
  FBands->Clear();
  FGarbage.clear();
  FRptTables.clear();
  FTableLinks.clear();
  FUsedAggs.ClearAndZero();
  FUnknownSymbols.clear();
  FUserDataSets->Clear();
  FBookmarkId = 0;
  FCurrBand = nullptr;
  FCurrBandDS = nullptr;
  FAggReader = nullptr;
  FCurrPara = nullptr;
  FData.Clear();
  FDataStack.Clear();
  // Clearing the stack also removed the report's own page state, which must be at the bottom again
  // before the next run.
  FDataStack.Push(&FData);
  FFmlaManager->Clear();
}

void TQELReport::LoadFromFile(const std::u16string& AFilename) {
  TMemoryStream s;
  s.LoadFromFile(AFilename);
  // An error of the template's load names the file.
  VersoLoadNamed(AFilename, [&] { LoadFromStream(s); });
}

// Replaces the template. The reader finishes first, then the layout gives the paragraphs the
// heights that band heights are summed from, and only then are the bands analysed. Problems in the
// template are collected in the error list, and CreateReport refuses to run while it holds errors.
void TQELReport::LoadFromStream(TStream& AStream) {
  CheckDocument();
  Clear();
  {
    TQELReadDOCX reader(FTemplate.get());
    reader.LoadFromStream(AStream);
  }
  if (FPaginate) FPaginate->Paginate();
  CreateTemplate();
}

void TQELReport::SaveToFile(const std::u16string& AFilename) {
  CheckDocument();
  TQELWriteDOCX writer(FDoc.get());
  writer.SaveToFile(AFilename);
}

void TQELReport::SaveToStream(TStream& AStream) {
  CheckDocument();
  TQELWriteDOCX writer(FDoc.get());
  writer.SaveToStream(AStream);
}

// Returns the points a page has left for bands. A page of 842 with margins of 72 above and below
// leaves 698; page footers of 40 reduce that to 658, and the space after the last footer band's
// first paragraph is given back. The huge value without a device makes the height test of
// CheckPageBreak false.
double TQELReport::ClientHeight() const {
  if (!FDoc) return 0;
  // No measuring device: the page never fills by height.
  if (!FGDI || !FPaginate) return 1e300;
  const TQELSEP* sep = FDoc->GetSEP();
  double h = sep ? sep->GetPageHeight() - sep->GetMargTop() - sep->GetMargBottom() : 0;
  if (FPgFtrBands->Count() > 0) {
    h -= FPgFtrBands->Height();
    TQELReportBand* last = FPgFtrBands->Last();
    if (last->FCommentSel && last->FCommentSel->FFirstPara) h += FPaginate->SpaceAfter(last->FCommentSel->FFirstPara);
  }
  return h;
}

void TQELReport::WarnUnknownName(const std::u16string& AName, const std::u16string& AFormula, bool AFunction) {
  // Each name is reported once, whatever its case. Formulas run for each record, and without this
  // set one misspelt name would fill the list with copies of the same warning.
  if (!FUnknownSymbols.insert(LowerCase(AName)).second) return;
  const std::u16string& place = FFmlaManager->GetCurrPlace();
  std::u16string text = u"Unknown name \"" + AName + u"\" in Formula \"" + AFormula + u"\"";
  if (!place.empty()) text += u" of " + place;
  text += AFunction ? u": no report function and no function of the host has that name"
                    : u": it names no field of the band's data set, no data set and no band";
  if (SameText(AName, u"true") || SameText(AName, u"false")) text += u" (write TRUE or FALSE)";
  FErrors.Warning(text, QELRptWarnUnknownName);
}

void TQELReport::WarnTotalOfText(const std::u16string& ATotal, const std::u16string& ADsName,
                                 const std::u16string& AAggName, const TQELReportBand* ABand,
                                 const TQELReportField* AField) {
  // Only a count reads a text field: its values are counted, never added.
  const TQELRptAggregateKind kind = QELRptAggregateByName(AAggName);
  if (kind == TQELRptAggregateKind::Count || kind == TQELRptAggregateKind::None) return;
  const auto* db = dynamic_cast<const TQELReportFieldDb*>(AField);
  // Only a bound data field that is not numeric is worth the message; formula fields and numbers
  // leave here.
  if (!db || !db->GetDataField() || db->GetDataField()->IsNumeric()) return;
  if (!FUnknownSymbols.insert(LowerCase(ATotal)).second) return;
  const std::u16string& place = FFmlaManager->GetCurrPlace();
  const bool text = RptIsTextFieldType(db->GetDataField()->GetDataType());
  FErrors.Warning(u"The total \"" + ATotal + u"\" in Formula \"" + FFmlaManager->GetCurrFormula() + u"\"" +
                      (place.empty() ? std::u16string() : u" of " + place) + u" is 0: the field \"" +
                      db->GetFieldName() + u"\" of " + BandPlace(ABand) + (text ? u" holds text" : u" holds no numbers") +
                      u", and " + AAggName +
                      u" reads numbers only; give the data set a number field \"" + db->GetFieldName() +
                      u"\", or write " + ADsName + u"." + db->GetFieldName() + u"|count to count its values",
                  QELRptWarnTotalOfText);
}

// Tells whether a minimum, maximum or average has no value behind it, in which case
// FmlaUserFunction prints an empty text instead of 0. Sums and counts are refused at the start,
// because 0 is their right answer for no records.
bool TQELReport::TotalOfNothing(const std::u16string& ATotal, const std::u16string& AAggName,
                                const TQELReportBand* ABand, TQELReportField* AField, const void* AReader) {
  const TQELRptAggregateKind kind = QELRptAggregateByName(AAggName);
  if (kind != TQELRptAggregateKind::Min && kind != TQELRptAggregateKind::Max &&
      kind != TQELRptAggregateKind::Average)
    return false;
  // A text field's count counts its texts; its totals are another warning.
  const auto* db = dynamic_cast<const TQELReportFieldDb*>(AField);
  if (db && db->GetDataField() && !db->GetDataField()->IsNumeric()) return false;
  if (AField->GetAgg()->GetCount(AReader) > 0) return false;
  const std::u16string& place = FFmlaManager->GetCurrPlace();
  // The key holds the total and its place between control characters, so it cannot meet the plain
  // names other warnings put in the same set, and the same total is reported once for each place.
  // The return value does not depend on whether the warning was already given.
  if (FUnknownSymbols.insert(u"\x01" + LowerCase(ATotal) + u"\x01" + place).second) {
    const char16_t* what = kind == TQELRptAggregateKind::Min   ? u"minimum"
                           : kind == TQELRptAggregateKind::Max ? u"maximum"
                                                               : u"average";
    const std::u16string field = db ? db->GetFieldName() : AField->GetName();
    FErrors.Warning(u"The total \"" + ATotal + u"\" in Formula \"" + FFmlaManager->GetCurrFormula() + u"\"" +
                        (place.empty() ? std::u16string() : u" of " + place) +
                        u" prints nothing where the records it covers hold no value of the field \"" + field +
                        u"\" of " + BandPlace(ABand) + u" (all missing, or no record): with no value there is no " +
                        what + u" to print",
                    QELRptWarnTotalOfNothing);
  }
  return true;
}

// Describes a paragraph for messages by its position in the template body, counted from 1, and its
// first 40 characters. Text inside a table is located by the body item that holds the table: item
// 4 reads as paragraph 5 with the note that it is a table.
std::u16string TQELReport::ParaPlace(const TQELLogPara* APara) const {
  if (!APara) return u"an unknown paragraph";
  const TQELLogParaItem* top = RptItemIn(APara, FTemplate->GetLogParas());
  std::u16string words = Trim(const_cast<TQELLogPara*>(APara)->GetPlainText());
  if (words.size() > 40) words = words.substr(0, 40) + u"\u2026";
  std::u16string text = top ? u"paragraph " + IntToStr(top->GetIndex() + 1) : std::u16string(u"a paragraph");
  if (top && top != APara) text += u" (a table)";
  return text + u" \"" + words + u"\"";
}

std::u16string TQELReport::RangePlace(const TQELReportBand* ABand) const {
  const TQELLogPara* first = ABand->FCommentSel ? ABand->FCommentSel->FFirstPara : nullptr;
  const TQELLogPara* last = ABand->FCommentSel ? ABand->FCommentSel->FLastPara : nullptr;
  if (!last || first == last) return ParaPlace(first);
  return u"from " + ParaPlace(first) + u" to " + ParaPlace(last);
}

std::u16string TQELReport::BandPlace(const TQELReportBandContainer* ABand) const {
  if (!ABand) return u"no band";
  if (!ABand->GetName().empty()) return u"band \"" + ABand->GetName() + u"\"";
  auto* band = dynamic_cast<const TQELReportBand*>(ABand);
  if (band && band->FCommentSel && band->FCommentSel->FFirstPara)
    return u"the unnamed band starting in " + ParaPlace(band->FCommentSel->FFirstPara);
  return u"an unnamed band";
}

// ---- Template analysis ------------------------------------------------------------

namespace {

// The comment's lines, a paragraph holding several lines split.
std::vector<std::u16string> RptCommentLines(const TQELComment* AComment) {
  std::vector<std::u16string> lines;
  for (int32_t k = 0; AComment->FText && k < AComment->FText->Count(); ++k)
    for (std::u16string& l : RptSplitLines(AComment->FText->GetStrings(k))) lines.push_back(std::move(l));
  return lines;
}

// Whether a comment whose first line is AFirst declares a band.
bool RptIsBandLine(const std::u16string& AFirst) { return LowerCase(Trim(AFirst).substr(0, 5)) == u"-band"; }

bool RptIsBandComment(const TQELComment* AComment) {
  if (!AComment || !AComment->FText || AComment->FText->Count() == 0) return false;
  return RptIsBandLine(AComment->FText->GetStrings(0));
}

// The name a band's lines give it; empty when none.
std::u16string RptBandNameOf(const std::vector<std::u16string>& ALines) {
  // The first line with a name key decides. DoTemplateBand has not run yet when this is needed, so
  // the band's own FName does not exist.
  std::u16string key, value;
  for (const std::u16string& l : ALines)
    if (QELRptGetParam(l, key, value) && QELRptBandParamId(key) == arpiName) return value;
  return std::u16string();
}

// Every paragraph of AParas, those in table cells too, in order.
void RptEachPara(TQELLogParas* AParas, const std::function<void(TQELLogPara*)>& ADo, int32_t ADepth = 0) {
  // The limit bounds the recursion through tables nested in cells; deeper text is not visited.
  if (!AParas || ADepth > 64) return;
  for (int32_t i = 0; i < AParas->Count(); ++i) {
    TQELLogParaItem* item = AParas->GetItems(i);
    if (item->Type_() == alptPara) {
      ADo(static_cast<TQELLogPara*>(item));
    } else if (item->Type_() == alptTable) {
      auto* t = static_cast<TQELTable*>(item);
      for (int32_t r = 0; r < t->Count(); ++r)
        for (int32_t c = 0; c < t->GetRows(r)->Count(); ++c)
          RptEachPara(t->GetRows(r)->GetCells(c)->GetParas(), ADo, ADepth + 1);
    }
  }
}

}  // namespace

// Looks for band comments whose start or end is missing and records each as an error. The first
// part walks the comment marks found in the text, the second the ends that never met a start.
// CreateTemplate runs it before reading any band, because the normal loop sees only comments with
// a full range.
void TQELReport::FindUnendedBands() {
  // A comment whose range never ends is not among the document's comments
  // (or keeps no last paragraph), nor is one whose range has no start: its
  // band would vanish without a word.
  std::unordered_set<const TQELComment*> seen;
  const TQELComments* ended = FTemplate->GetComments();
  RptEachPara(FTemplate->GetLogParas(), [&](TQELLogPara* APara) {
    for (int32_t r = 0; r < APara->Count(); ++r) {
      auto* mark = dynamic_cast<TQELCharRunLinked*>(APara->GetItems(r));
      if (!mark || mark->GetLinkedType() != acrltComment) continue;
      TQELComment* c = mark->AsComment();
      // Start and end of one comment are separate marks in the text; the set makes sure the
      // comment is judged once.
      if (!RptIsBandComment(c) || !seen.insert(c).second) continue;
      auto* sel = dynamic_cast<TQELFieldSelectionImpl*>(c->GetSelection());
      if (sel && sel->FFirstPara && sel->FLastPara) continue;
      const std::u16string name = RptBandNameOf(RptCommentLines(c));
      const std::u16string band = name.empty() ? std::u16string(u"A band") : u"Band \"" + name + u"\"";
      const TQELLogPara* start = sel && sel->FFirstPara ? sel->FFirstPara : APara;
      // An end that met its start at once leaves the comment among the
      // document's comments, with a range of no text.
      if (ended && ended->IndexOf(c) >= 0)
        FErrors.Error(band + u" marks no text: the start and the end of its comment stand at one point in " +
                          ParaPlace(start) + u"; select the band's whole text and comment on it again",
                      QELRptErrBandNoEnd);
      else
        FErrors.Error(band + u" never ends: its comment starts in " + ParaPlace(start) +
                          u" but its range has no end; select the band's whole text and comment on it again",
                      QELRptErrBandNoEnd);
    }
  });
  const TQELComments* comments = FTemplate->GetComments();
  if (!comments || comments->FLoneEnds.empty()) return;
  // Gathers the addresses of the body's paragraphs, so that an end lying elsewhere can be told
  // apart without looking into its paragraph.
  std::unordered_set<const TQELLogPara*> paras;
  RptEachPara(FTemplate->GetLogParas(), [&paras](TQELLogPara* APara) { paras.insert(APara); });
  for (const TQELCommentLoneEnd& e : comments->FLoneEnds) {
    if (e.Lines.empty() || !RptIsBandLine(e.Lines[0])) continue;
    std::vector<std::u16string> lines;
    for (const std::u16string& l : e.Lines)
      for (std::u16string& piece : RptSplitLines(l)) lines.push_back(std::move(piece));
    const std::u16string name = RptBandNameOf(lines);
    // An end outside the body (a header's) is no paragraph of the body.
    const TQELLogPara* end = paras.count(e.Para) ? e.Para : nullptr;
    FErrors.Error((name.empty() ? std::u16string(u"A band") : u"Band \"" + name + u"\"") +
                      u" has no start: its comment ends in " + ParaPlace(end) +
                      u" but its range has no start; select the band's whole text and comment on it again",
                  QELRptErrBandNoEnd);
  }
}

// Checks that the ranges of the bands are nested or apart, never partly over each other. Text-box
// bands are left out since their range is a box and not a stretch of the body.
void TQELReport::FindOverlappingBands() {
  // Ranges as the body's items they span (a table counts as one item).
  struct TRange {
    int32_t First, Last;
    TQELReportBand* Band;
  };
  std::vector<TRange> ranges;
  TQELLogParas* body = FTemplate->GetLogParas();
  for (int32_t i = 0; i < FBands->Count(); ++i) {
    TQELReportBand* b = FBands->GetItems(i);
    if (b->FMode == arbmTextBox || !b->FCommentSel) continue;
    const TQELLogParaItem* f = RptItemIn(b->FCommentSel->FFirstPara, body);
    const TQELLogParaItem* l = RptItemIn(b->FCommentSel->FLastPara, body);
    if (f && l && f->GetIndex() <= l->GetIndex()) ranges.push_back({f->GetIndex(), l->GetIndex(), b});
  }
  // Nested ranges come in order of their start, the longer first; a range
  // that starts inside an open one must end inside it too.
  std::stable_sort(ranges.begin(), ranges.end(), [](const TRange& A, const TRange& B) {
    return A.First != B.First ? A.First < B.First : A.Last > B.Last;
  });
  // Whether B's parent chain leads to A (bounded: chains may loop, and a
  // chain deeper than bands may print fails when it runs).
  auto descends = [](const TQELReport* R, const TQELReportBand* B, const TQELReportBand* A) {
    for (int32_t n = 0; B && n <= MaxOutputNesting; ++n) {
      if (B->FParentName.empty()) return false;
      B = R->FindBand(B->FParentName);
      if (B == A) return true;
    }
    return false;
  };
  // The stack holds the ranges that contain the current start, the innermost on top. With A over
  // items 0 to 5, B over 2 to 3 and C over 4 to 8, B is pushed on A; at C, B is popped because it
  // ended at 3, and A, ending at 5 before 8, is reported as overlapping.
  std::vector<const TRange*> open;
  for (const TRange& r : ranges) {
    while (!open.empty() && open.back()->Last < r.First) open.pop_back();
    if (!open.empty() && open.back()->Last >= r.Last) {
      // Held whole: only a child (or a band in a table) may be; any other
      // band's text would print with every record of the outer band.
      const TRange& o = *open.back();
      // Nesting is accepted when one of the two bands descends from the other. Table bands are
      // exempt, because their table counts as one item and would seem to hold or share the whole
      // range.
      if (r.Band->FMode == arbmNormal && o.Band->FMode == arbmNormal && !descends(this, r.Band, o.Band) &&
          !descends(this, o.Band, r.Band)) {
        FErrors.Error(u"The range of " + BandPlace(r.Band) + u" (" + RangePlace(r.Band) + u") lies inside the range of " +
                          BandPlace(o.Band) + u" (" + RangePlace(o.Band) + u"), which is not its parent: " +
                          BandPlace(o.Band) + u" would print that text with every record; end its comment before "
                          u"the other band starts",
                      QELRptErrBandsOverlap);
        continue;
      }
    }
    if (!open.empty() && open.back()->Last < r.Last) {
      const TRange& o = *open.back();
      FErrors.Error(u"The ranges of " + BandPlace(o.Band) + u" and " + BandPlace(r.Band) + u" overlap (" +
                        RangePlace(o.Band) + u"; " + RangePlace(r.Band) +
                        u"): a band's comment must hold another band whole or end before it starts",
                    QELRptErrBandsOverlap);
      continue;
    }
    // Ranges reported above are not pushed, so the ranges after them are compared with the last
    // sound one.
    open.push_back(&r);
  }
}

// Reads the band comments of the loaded template and prepares everything CreateReport needs. The
// steps depend on each other: all bands must be read before parents are resolved, table rectangles
// measured and the cells outside a band's rows collected, and the fields are bound last. It stops
// as soon as an error is recorded.
void TQELReport::CreateTemplate() {
  CheckDocument();
  FMainBands->Clear();
  // Data fields are bound while the template is read: the main data set
  // must show its fields.
  if (FDataSet) FDataSet->Open();
  FindUnendedBands();
  if (FErrors.GetErrorCount() > 0) return;
  TQELComments* comments = FTemplate->GetComments();
  for (int32_t i = 0; comments && i < comments->Count(); ++i) {
    TQELComment* c = comments->GetItems(i);
    if (!c->FText || c->FText->Count() == 0) continue;
    if (!RptIsBandLine(c->FText->GetStrings(0))) continue;
    auto* sel = dynamic_cast<TQELFieldSelectionImpl*>(c->GetSelection());
    if (!sel || !sel->FFirstPara || !sel->FLastPara) continue;
    auto* band = new TQELReportBand(this, sel, FDoc->GetLogParas());
    // The band is handed to its owning list at once, so it is freed with the others even when
    // reading its lines fails.
    FBands->Add(band);
    FCurrBand = band;
    DoTemplateBand(sel, RptCommentLines(c), band);
    if (FErrors.GetErrorCount() > 0) {
      FCurrBand = nullptr;
      FFmlaManager->SetPlace(std::u16string());
      return;
    }
  }
  FCurrBand = nullptr;
  FFmlaManager->SetPlace(std::u16string());
  FindOverlappingBands();
  if (FErrors.GetErrorCount() > 0) return;
  DoBandHierarchy();
  // Runs only after the loop, when each cell band has entered its cell; measured earlier, the
  // rectangle would miss the later bands.
  for (const auto& t : FRptTables) t->DoCells();
  // The fields in a row band's table outside its rows (headers, totals)
  // belong to the row band and are output after its loop.
  for (int32_t i = 0; i < FBands->Count(); ++i) {
    TQELReportBand* b = FBands->GetItems(i);
    if (b->FMode != arbmTableRow || !b->FCommentSel || !b->FCommentSel->FFirstPara) continue;
    // DoTemplateTable skips the rows marked as report data. These marks are complete only when all
    // bands have been read, otherwise the fields of another row band would be collected here as
    // well.
    if (TQELTableCell* c = b->FCommentSel->FFirstPara->Cell()) DoTemplateTable(c->Table(), b);
  }
  DoInitiate();
  // Without a band CreateReport outputs nothing: say so rather than leave
  // an empty document unexplained.
  if (FBands->Count() == 0) FErrors.Warning(std::u16string(), QELRptWarnNoBand);
}

// Reads the parameter lines of a band first and then the fields in its range, because the fields
// are resolved with the band's data set and messages use its name. An error in a line ends the
// reading at once.
void TQELReport::DoTemplateBand(TQELFieldSelectionImpl* ASelection, const std::vector<std::u16string>& ALines,
                                TQELReportBand* ABand) {
  std::u16string key, value;
  for (const std::u16string& line : ALines) {
    if (!QELRptReadParamLine(&FErrors, line, ABand->FName, key, value)) continue;
    FFmlaManager->SetPlace(u"line \"" + Trim(line) + u"\" of " + BandPlace(ABand));
    bool b = false;
    int32_t n = 0;
    switch (QELRptBandParamId(key)) {
      case arpiPageBreaks:
        if (QELRptCheckParameterBool(&FErrors, key, value, b)) FOptPageBreaks = b;
        break;
      case arpiName:
        // Band names are unique, ignoring case. FindBand, parent names and totals all address a
        // band by its name alone.
        if (FindBand(value)) {
          FErrors.Error(value, QELRptErrBandDefined);
          return;
        }
        SetBandName(ABand, value);
        break;
      case arpiParentBand: ABand->FParentName = value; break;
      case arpiType: {
        TQELReportBandType t = QELRptBandTypeByWord(value);
        if (t == arbtUnknown) FErrors.Warning({value, ABand->FName}, QELRptWarnBandType);
        ABand->SetType(t);
        break;
      }
      case arpiDataSet: {
        TDataSet* ds = FFldSplitter.FindDataSet(value);
        // Reported once the band's lines are read, so that the warning can
        // name the band whatever the order of its lines.
        ABand->FMissingDataSet = ds ? std::u16string() : value;
        ABand->FDataSet = ds;
        break;
      }
      case arpiUserDataset:
        // A user data set goes to the first band that names it; a later band with the same name
        // does not get it added to its own list.
        if (!FUserDataSets->Find(value)) ABand->FUserDataSets->Add(FUserDataSets->Add(value));
        break;
      case arpiEnabled:
        if (QELRptCheckParameterBool(&FErrors, key, value, b)) ABand->FEnabled = b;
        break;
      case arpiFilltable:
        if (QELRptCheckParameterBool(&FErrors, key, value, b)) ABand->FFillTable = b;
        break;
      case arpiMultipage:
        if (QELRptCheckParameterBool(&FErrors, key, value, b)) ABand->FMultipage = b;
        break;
      case arpiTreeItem:
        if (QELRptCheckParameterBool(&FErrors, key, value, b)) ABand->FTreeItem = b;
        break;
      case arpiRowMode:
        if (QELRptCheckParameterBool(&FErrors, key, value, b) && b) ABand->FMode = arbmTableRow;
        break;
      case arpiMaxrows:
        if (QELRptCheckParameterInt(&FErrors, key, value, n)) ABand->FMaxRows = n;
        break;
      case arpiExpression: ABand->SetExpression(value); break;
      case arpiCondition: ABand->SetCondition(value); break;
      case arpiColors: ABand->SetColorsStr(value); break;
      // A text that is not a number counts as 0, which turns the feature off. The page-loop limit
      // on the next line behaves the same.
      case arpiHeaderParagraphs: ABand->FHeaderParas = TryStrToInt(value, n) ? n : 0; break;
      case arpiMaxPageLoops: ABand->FMaxPageloops = TryStrToInt(value, n) ? n : 0; break;
      case arpiOnAfterPrint: ABand->FAfterPrint->Add(value); break;
      default: FErrors.Warning({key, ABand->FName}, QELRptWarnUnknownParam); break;
    }
    // Checked after each line and not once for the parent key, since the name may stand before or
    // after the parent.
    if (!ABand->FParentName.empty() && SameText(ABand->FParentName, ABand->FName)) {
      FErrors.Error({ABand->FParentName, ABand->FName}, QELRptErrParentBand);
      return;
    }
  }
  if (!ABand->FMissingDataSet.empty()) FErrors.Warning({ABand->FMissingDataSet, ABand->FName}, QELRptWarnNoDataSet);

  TQELLogPara* f = ASelection->FFirstPara;
  TQELLogPara* l = ASelection->FLastPara;
  TQELTableCell* fc = f->Cell();
  TQELTableCell* lc = l->Cell();
  if (fc || lc) {
    // A range in a table has to stay in one row of one table. Start and end in different rows, or
    // only one of them in a table, cannot be repeated as a unit.
    if (!fc || !lc || fc->Table() != lc->Table() || fc->GetRow() != lc->GetRow()) {
      FErrors.Error(u"The comment of " + BandPlace(ABand) + u" starts in " + ParaPlace(f) + u" and ends in " +
                        ParaPlace(l) + u": comment one table row, or only paragraphs outside the table.",
                    QELRptErrBandComment);
      return;
    }
    // An explicit row mode is kept. Otherwise a comment inside one cell makes a cell band and one
    // across several cells of a row makes a row band.
    if (ABand->FMode == arbmNormal) ABand->FMode = fc == lc ? arbmTableCell : arbmTableRow;
    TQELReportTable* rt = ReportTableOf(fc->Table());
    ABand->FRptTable = rt;
    if (ABand->FMode == arbmTableCell) rt->FBandCells.push_back(fc);
    if (ABand->FMode == arbmTableRow) {
      // The row repeats per record: its cells' fields belong to the band
      // without a cell (the cells of the other rows are read later).
      TQELTableRow* row = fc->GetRow();
      // The mark keeps other code away from the row: DoTemplateTable collects no fields from it
      // for other bands and CreateReportTable does not refill it.
      row->FRptData = true;
      const int32_t c1 = RptCellCol(fc), c2 = RptCellCol(lc);
      for (int32_t c = std::max(c1, 0); c <= c2 && c < row->Count(); ++c) {
        TQELLogParas* cp = row->GetCells(c)->GetParas();
        DoTemplateParas(cp, 0, cp->Count() - 1, nullptr, ABand);
      }
    } else {
      DoTemplateParas(fc->GetParas(), 0, fc->GetParas()->Count() - 1, fc, ABand);
    }
    return;
  }
  auto* body = dynamic_cast<TQELLogParas*>(f->GetParas());
  if (!body) return;
  // The last paragraph is left out here and read below only up to the run where the comment ends,
  // so that fields behind the comment's end do not join the band.
  DoTemplateParas(body, f->GetIndex(), l->GetIndex() - 1, nullptr, ABand);
  // The last paragraph's floating text boxes belong to the band too (a
  // band of one paragraph would otherwise never see them).
  DoTemplateGraphics(l, ABand);
  const int32_t lastRun = ASelection->FLastRun && ASelection->FLastRun->GetParent() == l->GetCharRuns()
                              ? ASelection->FLastRun->GetIndex()
                              : l->Count() - 1;
  DoTemplateCharRuns(l, 0, lastRun, nullptr, ABand);
}

void TQELReport::DoTemplateParas(TQELLogParas* AParas, int32_t AFirst, int32_t ALast, TQELTableCell* ACell,
                                 TQELReportBandContainer* AContainer) {
  for (int32_t i = std::max(AFirst, 0); i <= ALast && i < AParas->Count(); ++i) {
    TQELLogParaItem* item = AParas->GetItems(i);
    if (item->Type_() == alptPara) {
      auto* p = static_cast<TQELLogPara*>(item);
      DoTemplateGraphics(p, AContainer);
      DoTemplateCharRuns(p, 0, p->Count() - 1, ACell, AContainer);
    } else if (item->Type_() == alptTable) {
      DoTemplateTable(static_cast<TQELTable*>(item), AContainer);
    }
  }
}

// Returns the one report table for a template table and creates it on the first request. Bands in
// cells of the same table must share it, because it holds the output table and the current block
// of rows.
TQELReportTable* TQELReport::ReportTableOf(TQELTable* ATable) {
  auto it = FTableLinks.find(ATable);
  if (it != FTableLinks.end()) return it->second;
  FRptTables.push_back(std::make_unique<TQELReportTable>(&FErrors));
  TQELReportTable* t = FRptTables.back().get();
  t->FSrcTable = ATable;
  FTableLinks.emplace(ATable, t);
  return t;
}

void TQELReport::DoTemplateGraphics(TQELLogPara* APara, TQELReportBandContainer* AContainer) {
  TQELGraphicObjList* graphics = APara->GetGraphics();
  if (!graphics) return;
  std::vector<TQELGraphicRotate*> boxes;
  for (int32_t g = 0; g < graphics->Count(); ++g)
    if (RptTextBoxParas(graphics->GetItems(g))) boxes.push_back(static_cast<TQELGraphicRotate*>(graphics->GetItems(g)));
  for (TQELGraphicRotate* box : boxes) {
    std::u16string title, descr;
    RptGraphicTitle(box, title, descr);
    // The title has to match exactly, case included, unlike the first line of a band comment.
    // Other text boxes are examined for a picture or barcode placeholder.
    if (title == u"-Band")
      DoTemplateTextBoxBand(box);
    else
      DoTemplateTextBox(APara, nullptr, AContainer, box);
  }
}

void TQELReport::DoTemplateTable(TQELTable* ATable, TQELReportBandContainer* AContainer) {
  // Report-data rows belong to their row band; every other cell's fields
  // are kept with their cell so that they can be refilled in place.
  for (int32_t r = 0; r < ATable->Count(); ++r) {
    TQELTableRow* row = ATable->GetRows(r);
    if (row->FRptData) continue;
    for (int32_t c = 0; c < row->Count(); ++c) {
      TQELTableCell* cell = row->GetCells(c);
      if (row->IsMergedChild(c)) continue;
      DoTemplateParas(cell->GetParas(), 0, cell->GetParas()->Count() - 1, cell, AContainer);
    }
  }
}

// Turns the field runs of a paragraph into report fields. The first character of the name decides:
// "=" makes a formula, "#" an argument of executeband, anything else a data-set field. A run
// without a field is looked at only when it is an inline text box, which may be a picture or
// barcode placeholder.
void TQELReport::DoTemplateCharRuns(TQELLogPara* APara, int32_t AFirst, int32_t ALast, TQELTableCell* ACell,
                                    TQELReportBandContainer* AContainer) {
  for (int32_t i = std::max(AFirst, 0); i <= ALast && i < APara->Count(); ++i) {
    TQELCharRun* run = APara->GetItems(i);
    std::u16string name, instr;
    if (!RptRunField(run, name, instr)) {
      if (run->Type_() == acrtGraphic) {
        TQELGraphicObj* g = static_cast<TQELCharRunGraphic*>(run)->GetGraphic();
        if (RptTextBoxParas(g)) DoTemplateTextBox(nullptr, run, AContainer, static_cast<TQELGraphicRotate*>(g));
      }
      continue;
    }
    TQELParameterList params;
    params.Assign(instr);
    TQELReportField* field = nullptr;
    FFmlaManager->SetPlace(u"field \"" + name + u"\" in " + BandPlace(AContainer));
    if (name[0] == u'=') {
      // Word processors replace typed quotes by typographic ones, and a closing one would not end
      // a string in the formula, so it becomes a plain quote.
      field = AContainer->AddFieldFormula(run, StringReplace(name, u"\u201D", u"\"", rfReplaceAll));
    } else if (name[0] == u'#') {
      int32_t n = 0;
      // "#1" is stored as 0 and "#99" as 98. Text that is no number becomes -1 and falls into the
      // warning together with numbers out of range.
      if (!TryStrToInt(name.substr(1), n)) n = -1;
      if (n >= 1 && n <= 99)
        field = AContainer->AddFieldParameter(run, n - 1);
      else
        FErrors.Warning({name, AContainer->GetName()}, QELRptWarnParamField);
    } else {
      TDataSet* ds = FDataSet;
      // The splitter keeps the parts of the last name it was given. They are read below, so no
      // other name may be split before this field is finished.
      if (FFldSplitter.Split(name, AContainer->GetDataSet()) != 0)
        ds = FFldSplitter.GetResDS();
      else
        FErrors.Warning(name + u"\" in " + RptOpenTail(BandPlace(AContainer)) +
                            u"\": a field name has at most three parts, \"database.dataset.field",
                        QELRptWarnFieldName);
      std::u16string fieldType;
      params.Find(u"fieldtype", fieldType);
      if (ds) {
        // Accepts a field that is known by its definition or by its field object, so either is
        // enough to create the report field.
        if (ds->FindFieldDef(FFldSplitter.GetFldName()) || ds->FindField(FFldSplitter.GetFldName())) {
          if (LowerCase(fieldType) == u"parapicture") {
            // A picture floating in the paragraph; the field's own run
            // is not copied.
            TQELReportFieldGraphic* g = AContainer->AddFieldGraphic(run, ds, FFldSplitter.GetFldName());
            g->FSrcPara = APara;
            std::u16string v;
            double size = 0;
            if (params.Find(u"width", v) && QELRptCheckParameterSize(&FErrors, u"width", v, size)) g->FWidth = size;
            if (params.Find(u"height", v) && QELRptCheckParameterSize(&FErrors, u"height", v, size)) g->FHeight = size;
            run->SetDoNotCopy(true);
            field = g;
          } else {
            field = AContainer->AddFieldDb(run, ds, FFldSplitter.GetFldName());
          }
        } else
          FErrors.Warning(
              {FFldSplitter.GetFldName(), ds->GetName() + u"\" for " + RptOpenTail(BandPlace(AContainer))},
              QELRptWarnNoField);
      } else if (!FFldSplitter.GetDsName().empty()) {
        // A user data set has no structure of its own; it grows from the template. Each field
        // found here that it does not know yet is added as a column.
        TClientDataSet* uds = FUserDataSets->Find(FFldSplitter.GetDsName());
        if (uds) {
          if (!uds->FindFieldDef(FFldSplitter.GetFldName())) {
            // Without a known type the column is text of 40 characters. A "fieldsize" switch
            // changes the length, a size that is no number falls back to 40, and types other than
            // text carry the size 0.
            TFieldType t = ftString;
            int32_t size = 40;
            if (fieldType == u"integer" || fieldType == u"imageindex") t = ftInteger;
            else if (fieldType == u"float") t = ftFloat;
            else if (fieldType == u"boolean") t = ftBoolean;
            else if (fieldType == u"date") t = ftDate;
            else if (fieldType == u"time") t = ftTime;
            std::u16string fs;
            if (t == ftString && params.Find(u"fieldsize", fs) && !TryStrToInt(fs, size)) size = 40;
            if (t != ftString) size = 0;
            uds->AddFieldDef(FFldSplitter.GetFldName(), t, size);
          }
          TQELReportFieldDb* db = AContainer->AddFieldDb(run, uds, FFldSplitter.GetFldName());
          db->SetImageIndex(fieldType == u"imageindex");
          field = db;
        } else {
          FErrors.Warning({FFldSplitter.GetDsName(), FFldSplitter.GetFldName()}, QELRptWarnUnknownDataSet);
        }
      } else {
        FErrors.Warning({FFldSplitter.GetDsName(), FFldSplitter.GetFldName()}, QELRptWarnUnknownDataSet);
      }
    }
    if (field) {
      // The cell tells CreateReportTableCells where to refill the field after the loop. It is null
      // for fields in the repeated row and outside tables.
      field->SetCell(ACell);
      field->AssignParams(&params);
      // The splitter reads "amount|sum" as a field with an aggregate, but
      // only formulas read aggregates: a data field prints the value.
      if (field->Type_() == arftDatabase && !FFldSplitter.GetAggName().empty())
        FErrors.Warning(u"Field \"" + name + u"\" in " + BandPlace(AContainer) +
                            u" prints each record's value, not the aggregate: aggregates are read in formula fields "
                            u"(\"=" + name + u"\")",
                        QELRptWarnDataFieldAggregate);
    }
  }
}

// Reads a text box whose first paragraph starts with "-picture" or "-barcode" and adds the
// matching field. Floating boxes come with their paragraph and no run, inline boxes with their run
// and no paragraph; the output later finds the field by whichever it has.
void TQELReport::DoTemplateTextBox(TQELLogPara* APara, TQELCharRun* ACharRun, TQELReportBandContainer* AContainer,
                                   TQELGraphicRotate* AShape) {
  TQELLogParas* box = RptTextBoxParas(AShape);
  if (!box || box->Count() == 0 || box->GetItems(0)->Type_() != alptPara) return;
  const std::u16string head = LowerCase(Trim(static_cast<TQELLogPara*>(box->GetItems(0))->GetPlainText()));
  const bool picture = head.rfind(u"-picture", 0) == 0;
  const bool barcode = head.rfind(u"-barcode", 0) == 0;
  if (!picture && !barcode) return;
  // Set before the parameters are checked, so a placeholder with a mistake leaves a warning and
  // its parameter text does not appear in the output.
  AShape->FDoNotCopy = true;
  const std::u16string where = AContainer->GetName() + u"/TextBox";
  std::u16string typeName, fieldName, key, value;
  double width = 0, height = 0, fontSize = 0;
  for (int32_t i = 1; i < box->Count(); ++i) {
    if (box->GetItems(i)->Type_() != alptPara) continue;
    // Each line of a paragraph is a parameter line.
    for (const std::u16string& line : RptSplitLines(static_cast<TQELLogPara*>(box->GetItems(i))->GetPlainText())) {
      if (!QELRptReadParamLine(&FErrors, line, AContainer->GetName(), key, value)) continue;
      double size = 0;
      switch (QELRptBandParamId(key)) {
        case arpiType: typeName = value; break;
        case arpiField: fieldName = value; break;
        // An unusable size becomes 0, which stands for the graphic's own size when the field is
        // printed.
        case arpiWidth: width = QELRptCheckParameterSize(&FErrors, key, value, size) ? size : 0; break;
        case arpiHeight: height = QELRptCheckParameterSize(&FErrors, key, value, size) ? size : 0; break;
        case arpiFontSize: fontSize = QELRptCheckParameterSize(&FErrors, key, value, size) ? size : 0; break;
        default: FErrors.Warning({key, where}, QELRptWarnUnknownParam); break;
      }
    }
  }
  if (fieldName.empty()) {
    FErrors.Warning(u"Band: " + AContainer->GetName() + u"/Text box", QELRptWarnNoGraphicSource);
    return;
  }
  if (FFldSplitter.Split(fieldName, AContainer->GetDataSet()) == 0) {
    FErrors.Warning(fieldName, QELRptWarnFieldName);
    return;
  }
  TDataSet* ds = FFldSplitter.GetResDS();
  const std::u16string fld = FFldSplitter.GetFldName();
  if (!ds && !FFldSplitter.GetDsName().empty()) {
    if (TClientDataSet* uds = FUserDataSets->Find(FFldSplitter.GetDsName())) {
      // The column must hold the text a picture or barcode is made from, so it gets much more room
      // than the 40 characters of an ordinary text field.
      if (!uds->FindFieldDef(fld)) uds->AddFieldDef(fld, ftString, 2048);
      ds = uds;
    }
  }
  if (!ds) {
    FErrors.Warning({FFldSplitter.GetDsName(), fld}, QELRptWarnUnknownDataSet);
    return;
  }
  if (picture) {
    TQELReportFieldGraphic* g = AContainer->AddFieldGraphic(ACharRun, ds, fld);
    g->FSrcPara = APara;
    g->FWidth = width;
    g->FHeight = height;
    g->FWrap = AShape->FWrap == agow_ParaRight ? agow_ParaRight : agow_ParaLeft;
    return;
  }
  TQELBarcodeType type = QELBarcodeTypeByName(typeName);
  if (type == abctUnknown) {
    FErrors.Warning({typeName, AContainer->GetName() + u"/Text box"}, QELRptWarnBarcodeType);
    // After the warning the field goes on as EAN-13, so that the report still shows a barcode.
    type = abctEAN13;
  }
  TQELReportFieldBarcode* b = AContainer->AddFieldBarcode(ACharRun, ds, fld);
  b->FBarcodeType = type;
  b->FWidth = width;
  b->FHeight = height;
  b->FFontsize = fontSize;
  // One canvas per size, named after the placeholder's size; sizes are
  // capped so that a hostile template cannot ask for a huge bitmap.
  const double cw = std::min(std::max(AShape->GetWidth(), 1.0), 2000.0);
  const double ch = std::min(std::max(AShape->GetHeight(), 1.0), 2000.0);
  if (TQELPictures* store = FDoc->GetPictures()) {
    char name[64];
    std::snprintf(name, sizeof name, "Barcode%.0fx%.0f", cw, ch);
    b->FCanvas = store->AddIfNotHas(U16(std::string(name)), int32_t(std::nearbyint(cw)), int32_t(std::nearbyint(ch)));
  }
}

// Makes a band of a text box. It has no comment, so a selection over all its paragraphs is built
// to stand in for one. FGarbage owns that selection because the band only points at it. The band
// has no output container until FindTextBoxOutput gives it one.
void TQELReport::DoTemplateTextBoxBand(TQELGraphicRotate* AShape) {
  TQELLogParas* body = RptTextBoxParas(AShape);
  if (!body) return;
  auto sel = std::make_unique<TQELFieldSelectionImpl>();
  // The whole text of the box; its runs are not linked marks.
  for (int32_t i = 0; i < body->Count(); ++i)
    if (body->GetItems(i)->Type_() == alptPara) {
      if (!sel->FFirstPara) sel->FFirstPara = static_cast<TQELLogPara*>(body->GetItems(i));
      sel->FLastPara = static_cast<TQELLogPara*>(body->GetItems(i));
    }
  if (!sel->FFirstPara) return;
  auto* band = new TQELReportBand(this, sel.get(), nullptr);
  FGarbage.push_back(std::move(sel));
  band->FMode = arbmTextBox;
  std::u16string title, descr;
  RptGraphicTitle(AShape, title, descr);
  if (auto* sh = dynamic_cast<TQELGraphicShape*>(AShape)) band->FTextboxId = sh->FShapeId;
  band->FTextboxTitle = title;
  band->FTextboxDescr = descr;
  FBands->Add(band);
  // A text box is met while its surrounding band is still being read, so that band is put back as
  // current afterwards.
  TQELReportBand* outer = FCurrBand;
  FCurrBand = band;
  DoTemplateBand(band->FCommentSel, RptSplitLines(descr), band);
  // A text-box band stays in text-box mode whatever its lines said.
  band->FMode = arbmTextBox;
  FCurrBand = outer;
}

// Finds the copy of the band's text box in the output and makes its text the band's container. The
// box just written belongs to the current record, which is why the search runs backwards and takes
// the first match.
bool TQELReport::FindTextBoxOutput(TQELReportBand* ABand) {
  // The text box is in the output written so far: from the paragraph
  // being written backwards through its container.
  TQELLogParasBase* paras = FCurrPara ? FCurrPara->GetParas() : FCurrBand ? FCurrBand->FParas : nullptr;
  if (!paras) return false;
  const int32_t from = FCurrPara && FCurrPara->GetParas() == paras ? FCurrPara->GetIndex() : paras->Count() - 1;
  // Looked for among the paragraphs written last; a text box further back
  // belongs to an earlier record.
  constexpr int32_t kLookBack = 4096;
  for (int32_t i = std::min(from, paras->Count() - 1); i >= 0 && i > from - kLookBack; --i) {
    if (paras->GetItems(i)->Type_() != alptPara) continue;
    TQELGraphicObjList* graphics = static_cast<TQELLogPara*>(paras->GetItems(i))->GetGraphics();
    for (int32_t g = 0; graphics && g < graphics->Count(); ++g) {
      TQELGraphicObj* obj = graphics->GetItems(g);
      std::u16string title, descr;
      RptGraphicTitle(obj, title, descr);
      auto* sh = dynamic_cast<TQELGraphicShape*>(obj);
      // The shape's id decides when the template gave one; title and description are compared only
      // without an id, and then both have to agree.
      const bool same = !ABand->FTextboxId.empty()
                            ? sh && sh->FShapeId == ABand->FTextboxId
                            : title == ABand->FTextboxTitle && descr == ABand->FTextboxDescr;
      if (!same) continue;
      TQELLogParas* box = RptTextBoxParas(obj);
      if (!box) return false;
      ABand->FParas = box;
      return true;
    }
  }
  return false;
}

// Sorts the bands into the lists that CreateReport runs. The order in the template matters: group
// headers wait for the next data-set band, while a group footer goes to the first main band read
// so far.
void TQELReport::DoBandHierarchy() {
  FindParentCycles();
  std::vector<TQELReportBand*> groupHeaders;
  for (int32_t i = 0; i < FBands->Count(); ++i) {
    TQELReportBand* b = FBands->GetItems(i);
    switch (b->Type_()) {
      case arbtDataSet:
        if (b->FParentName.empty())
          FMainBands->AddMain(b);
        else
          DoBandParent(b);
        b->FHeaders->Clear();
        // Headers are attached in the order read, so the first one is the outermost group;
        // CreateReportHeaders relies on that.
        for (TQELReportBand* h : groupHeaders) b->FHeaders->Add(h);
        groupHeaders.clear();
        break;
      case arbtReportHeader: FRptHdrBands->Add(b); break;
      case arbtReportFooter: FRptFtrBands->Add(b); break;
      case arbtPageHeader: FPgHdrBands->Add(b); break;
      case arbtPageFooter: FPgFtrBands->Add(b); break;
      case arbtGroupHeader:
        if (!b->FCondition) FErrors.Warning(b->FName, QELRptWarnNoCondition);
        groupHeaders.push_back(b);
        break;
      case arbtGroupFooter:
        if (FMainBands->Count() > 0)
          FMainBands->GetItems(0)->FFooters->Add(b);
        else
          FErrors.Warning(u"The group footer " + BandPlace(b) +
                              u" comes before every band with a data set and never prints: place it after the "
                              u"band it closes",
                          QELRptWarnLoneFooter);
        break;
      case arbtSubReport:
        b->FChilds->SetParent(b);
        FSubReports->Add(b);
        break;
      case arbtSubPages:
        // The band's own paragraphs must exist before children are added, since Add passes them on
        // to a child.
        b->MakeOwnParas();
        b->FChilds->SetParent(b);
        FSubPages->Add(b);
        break;
      default: break;
    }
  }
  // A footer prints when the group of its header ends: one without a
  // header never prints.
  if (FMainBands->Count() > 0) {
    TQELReportBand* main = FMainBands->GetItems(0);
    // Footers pair with headers from the end of the list, so the ones at the front are left over.
    // With 3 footers and 1 header, the header takes footer 2 and the footers 0 and 1 are reported.
    for (int32_t k = 0; k + main->FHeaders->Count() < main->FFooters->Count(); ++k)
      FErrors.Warning(u"The group footer " + BandPlace(main->FFooters->GetItems(k)) + u" of " +
                          BandPlace(main) + u" has no group header to end and never prints: put a group header "
                          u"with a condition (\"type: groupheader\", \"condition: =field\") before the band",
                      QELRptWarnLoneFooter);
  }
  // Every band below a sub-pages band writes into its paragraphs, however
  // the bands were ordered in the template.
  for (int32_t i = 0; i < FSubPages->Count(); ++i) {
    TQELReportBand* sp = FSubPages->GetItems(i);
    std::vector<TQELReportBand*> todo{sp};
    std::unordered_set<TQELReportBand*> seen{sp};
    // Goes through all descendants and points them at the sub-pages paragraphs. The set stops a
    // band from being visited twice. Text-box bands keep their null container, which is set only
    // during a call.
    while (!todo.empty()) {
      TQELReportBand* b = todo.back();
      todo.pop_back();
      for (int32_t k = 0; k < b->FChilds->Count(); ++k) {
        TQELReportBand* c = b->FChilds->GetItems(k);
        if (!seen.insert(c).second) continue;
        if (c->FMode != arbmTextBox) c->FParas = sp->FParas;
        todo.push_back(c);
      }
    }
  }
}

TQELReportBand* TQELReport::TotalBand(const std::u16string& AName, const std::u16string& AField) {
  if (TQELReportBand* b = FindBand(AName)) return b;
  // Taken only when unambiguous: the one band over a data set of that
  // name (or, of several, the one that prints the field).
  const std::u16string key = LowerCase(AName);
  // Answers are kept under "name.field", the null ones too, because totals are read again for each
  // record and the search below goes through all bands.
  auto it = FDataSetBands.find(key + u"." + LowerCase(AField));
  if (it != FDataSetBands.end()) return it->second;
  TQELReportBand* found = nullptr;
  TQELReportBand* printing = nullptr;
  int32_t count = 0, printers = 0;
  for (int32_t i = 0; i < FBands->Count(); ++i) {
    TQELReportBand* b = FBands->GetItems(i);
    if (!b->FDataSet || !SameText(b->FDataSet->GetName(), AName)) continue;
    ++count;
    found = b;
    if (b->Find(AField)) {
      ++printers;
      printing = b;
    }
  }
  // One band that prints the field is taken even when several use the data set. If none prints it,
  // a single band on that data set is still returned, so the message can name it; any other case
  // is ambiguous and gives null.
  TQELReportBand* result = printers == 1 ? printing : printers == 0 && count == 1 ? found : nullptr;
  // The bare name is kept only for a name several bands share.
  if (count > 1 && !result) FDataSetBands[key] = nullptr;
  FDataSetBands[key + u"." + LowerCase(AField)] = result;
  return result;
}

TQELReportBand* TQELReport::FindBand(const std::u16string& AName) const {
  auto it = FBandIndex.find(LowerCase(AName));
  return it == FBandIndex.end() ? nullptr : it->second;
}

// Keeps the name index in step with the band. The old entry is removed only when it belongs to
// this band, and emplace leaves an existing entry alone, so a name stays with the band that had it
// first.
void TQELReport::SetBandName(TQELReportBand* ABand, const std::u16string& AName) {
  auto old = FBandIndex.find(LowerCase(ABand->FName));
  if (old != FBandIndex.end() && old->second == ABand) FBandIndex.erase(old);
  ABand->FName = AName;
  if (!AName.empty()) FBandIndex.emplace(LowerCase(AName), ABand);
}

void TQELReport::FindParentCycles() {
  // Each band's parent chain is followed once (linear in the bands): a
  // chain that comes back to a band on the current path is a loop, and
  // every band on it would print inside itself.
  FCycleBands.clear();
  std::unordered_map<TQELReportBand*, int> state;  // 1: on the current path, 2: done
  for (int32_t i = 0; i < FBands->Count(); ++i) {
    std::vector<TQELReportBand*> path;
    TQELReportBand* cur = FBands->GetItems(i);
    // With A below B, B below C and C below B, the path is A, B, C and the walk meets B again
    // while it is still open. B and C form the loop; A only leads to it and is not entered.
    while (cur && state[cur] == 0) {
      state[cur] = 1;
      path.push_back(cur);
      cur = cur->FParentName.empty() ? nullptr : FindBand(cur->FParentName);
    }
    if (cur && state[cur] == 1) {
      bool in = false;
      for (TQELReportBand* b : path) {
        if (b == cur) in = true;
        if (in) FCycleBands.insert(b);
      }
    }
    // Finished bands end later walks at once, which keeps the whole search linear.
    for (TQELReportBand* b : path) state[b] = 2;
  }
}

// Enters a band in the child list of the parent it names. Without that parent the band joins no
// list that runs by itself, so only a formula that executes it by name can print it.
void TQELReport::DoBandParent(TQELReportBand* ABand) {
  TQELReportBand* parent = FindBand(ABand->FParentName);
  if (!parent) {
    FErrors.Warning(ABand->FParentName, QELRptWarnNoParent);
    return;
  }
  // A chain that leads back to the band would print forever.
  if (FCycleBands.count(ABand)) {
    FErrors.Error({ABand->FParentName, ABand->FName}, QELRptErrParentBand);
    return;
  }
  // Names are unique, so only an unnamed band can meet its name among the
  // parent's children.
  if (ABand->FName.empty() && parent->FChilds->Find(ABand->FName, false)) return;
  ABand->FLevel = parent->FLevel + 1;
  // The list must know its parent before the band is added, because Add copies the parent into the
  // band.
  parent->FChilds->SetParent(parent);
  parent->FChilds->Add(ABand);
  // A text-box band's range is its text box, never the parent's text.
  if (ABand->FMode != arbmTextBox && parent->FMode != arbmTextBox &&
      RptRangeInside(ABand->FCommentSel, parent->FCommentSel))
    FErrors.Warning({ABand->FName, parent->FName}, QELRptWarnChildInsideParent);
}

void TQELReport::DoInitiate() {
  // The user data sets have collected their columns while the template was read. They are opened
  // before the fields look for their field objects in them.
  for (int32_t i = 0; i < FUserDataSets->Count(); ++i) FUserDataSets->GetItems(i)->Open();
  for (int32_t i = 0; i < FBands->Count(); ++i) {
    TQELReportBand* b = FBands->GetItems(i);
    for (int32_t k = 0; k < b->Count(); ++k) b->GetItems(k)->Initiate();
  }
}

// ---- Formulas ---------------------------------------------------------------------

void TQELReport::FmlaUserFunction(const std::u16string& AName, TXLSUserFuncData* AData) {
  const std::u16string formula = FFmlaManager->GetCurrFormula();
  bool set = false;
  bool asFunction = !AData->GetIsName();
  if (!asFunction) {
    TDataSet* ds = nullptr;
    const int32_t parts = FFldSplitter.Split(AName, nullptr);
    const std::u16string dsName = FFldSplitter.GetDsName(), fldName = FFldSplitter.GetFldName(),
                         aggName = FFldSplitter.GetAggName();
    // A name without a data set belongs to the record being printed: first the data set set for
    // the current output, then the current band's, at last the report's main one.
    if (parts == 1)
      ds = FCurrBandDS ? FCurrBandDS : FCurrBand && FCurrBand->GetDataSet() ? FCurrBand->GetDataSet() : FDataSet;
    else if (parts > 1)
      ds = FFldSplitter.GetResDS();
    // "=pages", "=page", "=line" written without parentheses are the
    // report functions, unless the data set has a field of that name.
    if (parts == 1 && aggName.empty() && !(ds && ds->FindField(fldName))) {
      const TQELReportParameterId fn = QELRptFunctionId(AName);
      if (fn == arpiLine || fn == arpiPage || fn == arpiPages || fn == arpiMakeBookmark) asFunction = true;
    }
    if (asFunction) {
      // answered by the function table below
    } else if (parts > 1 && !aggName.empty()) {
      // A name with an aggregate part reads the total of a band's field:
      // the band by its name, or the one band over a data set of that name.
      TQELReportBand* band = TotalBand(dsName, fldName);
      double v = 0;
      TQELReportField* f = band ? band->Find(fldName) : nullptr;
      // The reader is the band whose text is being written, which may be a footer printed while
      // another band's loop runs. The current band serves outside such text.
      const void* reader = FAggReader ? FAggReader : FCurrBand;
      if (f && f->GetAgg()->Find(aggName, v, reader)) {
        if (TotalOfNothing(AName, aggName, band, f, reader)) {
          // An empty text prints nothing, while 0 would look like a real minimum or average.
          AData->SetResultAsString(std::u16string());
        } else {
          AData->SetResultAsFloat(v);
          WarnTotalOfText(AName, dsName, aggName, band, f);
        }
      } else {
        std::u16string why, write;
        if (f) {
          why = u"\"" + aggName + u"\" is no total";
          write = u"write " + dsName + u"." + fldName + u"|sum (or |count, |min, |max, |average)";
        } else if (band) {
          why = BandPlace(band) + u" prints no field \"" + fldName + u"\"";
          write = u"put the field " + fldName + u" into " + BandPlace(band) + u", or name the band that prints it";
        } else {
          why = u"no band is named \"" + dsName + u"\" and no band prints a data set of that name";
          write = u"write the name of the band that prints " + fldName;
          if (FDataSetBands.count(LowerCase(dsName)))
            why = u"several bands print the data set \"" + dsName + u"\"", write = u"write the band's name";
        }
        // The advice above is worked out on each call, but the warning appears once for each
        // total.
        if (FUnknownSymbols.insert(LowerCase(AName)).second) {
          const std::u16string& place = FFmlaManager->GetCurrPlace();
          FErrors.Warning(u"The total \"" + AName + u"\" in Formula \"" + formula + u"\"" +
                              (place.empty() ? std::u16string() : u" of " + place) + u" reads nothing, so it is 0: " +
                              why + u"; " + write,
                          QELRptWarnTotal);
        }
        AData->SetResultAsFloat(0);
      }
      set = true;
    } else if (parts > 0) {
      TField* field = nullptr;
      if (ds) {
        field = ds->FindField(fldName);
        if (!field) {
          WarnUnknownName(fldName, formula);
          set = true;
          AData->SetResultAsFloat(0);
        }
      } else if (!dsName.empty()) {
        if (TClientDataSet* uds = FUserDataSets->Find(dsName)) field = uds->FindField(fldName);
      }
      if (field) {
        const TFieldType t = field->GetDataType();
        if (field->IsNumeric()) {
          // A null number counts as 0, so that arithmetic with it still gives a result.
          AData->SetResultAsFloat(field->IsNull() ? 0 : field->GetAsFloat());
          set = true;
        } else if (RptIsTextFieldType(t)) {
          AData->SetResultAsString(field->GetAsString());
          set = true;
        } else if (t == ftBoolean) {
          AData->SetResultAsBoolean(field->GetAsBoolean());
          set = true;
        }
      } else if (!set && parts > 1) {
        // No data set answered the first part. If it is not a band's name either, the warning
        // names that part; if it is, the general warning at the end quotes the whole name.
        TQELReportBand* band = FindBand(dsName);
        if (!band) {
          WarnUnknownName(dsName, formula);
          set = true;
          AData->SetResultAsFloat(0);
        }
      }
    }
  }
  if (asFunction) {
    const int32_t n = AData->ArgCount();
    switch (QELRptFunctionId(AName)) {
      case arpiLine:
        AData->SetResultAsFloat(FCurrBand ? FCurrBand->GetCurrLine() : 0);
        set = true;
        break;
      case arpiPage:
        AData->SetResultAsFloat(GetCurrData() ? GetCurrData()->GetCurrPage() : 1);
        set = true;
        break;
      case arpiPages:
        // The number of pages is known only after the whole report is written. The placeholder is
        // printed for now, and the post-process mark makes OutputField remember the run for
        // DoPostProcess.
        AData->SetResultAsString(u"%%pages%%");
        AData->SetPostProcess(true);
        set = true;
        break;
      case arpiMakeBookmark: {
        std::u16string name;
        // Counts on until the name is free, because the document may already hold bookmarks called
        // "Bmk" with a number.
        do {
          ++FBookmarkId;
          name = u"Bmk" + IntToStr(FBookmarkId);
        } while (FDoc->GetBookmarks() && FDoc->GetBookmarks()->Find(name));
        if (FCurrPara) {
          TQELLogPos pos(FCurrPara, std::max(FCurrPara->EndOfParaPos(), 1));
          FDoc->InsertBookmark(&pos, name);
        }
        AData->SetResultAsString(name);
        set = true;
        break;
      }
      case arpiRGB: {
        int32_t c[3] = {0, 0, 0};
        for (int32_t k = 0; k < 3 && k < n; ++k) {
          int32_t v = 0;
          // The arguments are held last first, so red, the first one written, is at n - 1.
          // RGB(255, 128, 0) gives 255 * 65536 + 128 * 256 + 0 = 16744448. Missing arguments stay
          // 0, and values outside 0 to 255 are clamped.
          if (!RptNumberToInt(AData->GetAsFloat(n - 1 - k), v)) v = 0;
          c[k] = std::min(255, std::max(0, v));
        }
        AData->SetResultAsFloat(double(c[0]) * 65536 + c[1] * 256 + c[2]);
        set = true;
        break;
      }
      case arpiExecuteBand:
      case arpiExecuteBandLoop: {
        set = true;
        if (n == 0) {
          FErrors.Warning(AName, QELRptWarnNoArgument);
        } else {
          // The band name is the first argument written and therefore has the highest index. The
          // search includes child bands.
          const std::u16string bandName = AData->GetAsString(n - 1);
          TQELReportBand* band = FBands->Find(bandName, true);
          if (!band) {
            FErrors.Warning({bandName, formula}, QELRptWarnUnknownBand);
          } else if (band->GetMode() != arbmTextBox || FindTextBoxOutput(band)) {
            // A band may execute itself through a formula in its own text. The limit ends such a
            // chain with a clear message before the call stack runs out.
            if (FExecuteDepth >= MaxBandNesting)
              throw QELException(u"Band \"" + band->GetName() + u"\" executes bands nested deeper than " +
                                 IntToStr(MaxBandNesting) + u" levels");
            TRptDepthGuard guard(FExecuteDepth);
            TXLSUserFuncData args;
            args.Assign(*AData);
            // The executed band moves the current paragraph. It is put back afterwards, because
            // OutputField returns the current paragraph as the place where the calling text goes
            // on.
            TQELLogPara* para = FCurrPara;
            try {
              band->ExecuteBand(&args, QELRptFunctionId(AName) == arpiExecuteBandLoop);
            } catch (...) {
              if (band->GetMode() == arbmTextBox) band->FParas = nullptr;
              throw;
            }
            // The text box belongs to this record's output only.
            if (band->GetMode() == arbmTextBox) band->FParas = nullptr;
            FCurrPara = para;
            // The formulas of the executed band have replaced the current one, which later
            // warnings quote.
            FFmlaManager->SetCurrFormula(formula);
          }
        }
        AData->SetResultAsBoolean(true);
        break;
      }
      default:
        if (OnUserFunction) {
          OnUserFunction(AName, AData);
          set = AData->GetHasResult();
        }
        break;
    }
  }
  if (!set) {
    WarnUnknownName(AName, formula, asFunction);
    AData->SetResultAsFloat(0);
  }
}

// Moves what the sub-pages bands have written in this pass to the front of the document body, each
// band ending in a page break, and empties the bands for the next pass.
void TQELReport::OutputSubPages() {
  TQELLogParas* body = FDoc->GetLogParas();
  for (int32_t i = 0; i < FSubPages->Count(); ++i) {
    TQELReportBand* sp = FSubPages->GetItems(i);
    TQELLogParas* own = sp->FOwnParas.get();
    if (!own) continue;
    TQELLogPara* last = own->Last();
    if (!last) last = own->AppendPara();
    last->GetCharRuns()->AddBreak(acrbtPageBreak);
    // Copies go to the start of the body in order; runs waiting for the
    // page count are followed into their copies.
    std::unordered_map<TQELCharRun*, TQELCharRun*> moved;
    std::unordered_set<TQELCharRun*> ownRuns;
    for (int32_t k = 0; k < own->Count(); ++k) {
      TQELLogParaItem* item = own->GetItems(k);
      // The copy is appended (indexes may lag while the document is in
      // its update), then moved up to its place.
      TQELLogParaItem* copy = item->Clone(body);
      const int32_t at = body->Count() - 1;
      // An item already at its place stays there. Otherwise it is taken out with its ownership and
      // inserted at k, so that the items keep their order ahead of the main text.
      if (copy && at > k && body->GetItems(at) == copy) {
        std::unique_ptr<TQELIndexObject> taken = body->ExtractAt(at);
        body->TQELIndexObjectList::Insert(k, std::move(taken));
      }
      RptPairRuns(item, copy, moved, ownRuns, 0);
    }
    // Runs that wait for the page count still point into the band's paragraphs, which are emptied
    // below. Each is exchanged for its copy, or for null when it has none; runs of other
    // paragraphs stay as they are.
    FFmlaManager->MapPostProcess([&moved, &ownRuns](TQELCharRun* ARun) -> TQELCharRun* {
      auto it = moved.find(ARun);
      if (it != moved.end()) return it->second;
      // A run of the band's paragraphs that found no copy must not stay.
      return ownRuns.count(ARun) ? nullptr : ARun;
    });
    // The band starts empty on the next pass.
    sp->MakeOwnParas();
  }
}

// Writes the final page number into the runs that hold the placeholder. It comes after all passes,
// since only then does the page counter hold the count of the whole report. Without page data the
// count is 1.
void TQELReport::DoPostProcess() {
  TQELReportData* data = FDataStack.GetTOS();
  const std::u16string pages = IntToStr(data ? data->GetCurrPage() : 1);
  while (TQELCharRun* r = FFmlaManager->PopPostProcess())
    r->SetRawText(StringReplace(r->GetRawText(), u"%%pages%%", pages, rfReplaceAll));
}

// ---- The report run ---------------------------------------------------------------

void TQELReport::CreateReport() {
  CheckDocument();
  if (FErrors.GetErrorCount() > 0) throw QELException(u"Can not create report, there are errors");
  if (FDataStack.GetTOS()) FDataStack.GetTOS()->SetCurrPage(1);
  if (FDataSet) FDataSet->Open();
  FDoc->BeginUpdate();
  try {
    FDoc->AssignProps(FTemplate.get());
    // Every run builds its own output tables.
    for (const auto& t : FRptTables) {
      t->FDestTable = nullptr;
      t->FLoopInit = false;
    }
    // Every run totals its own records.
    FUsedAggs.ClearAndZero();
    for (int32_t i = 0; i < FBands->Count(); ++i) {
      FBands->GetItems(i)->FLoopRan = false;
      FBands->GetItems(i)->FRecordsMet = 0;
      FBands->GetItems(i)->ClearAggregate();
    }
    FRestart = true;
    // One pass prints the whole sequence of lists. Another follows when a band that fills a fixed
    // table ran out of rows and called SetRestart; the bands concerned then go on at their current
    // record.
    while (FRestart) {
      FRestart = false;
      if (FSubPages->Count() > 0) FSubPages->CreateReport();
      if (FRptHdrBands->Count() > 0) FRptHdrBands->CreateReport();
      if (FPgHdrBands->Count() > 0) FPgHdrBands->CreateReport();
      FMainBands->CreateReport();
      // The last group of each main band has no following record that would close it, so its
      // footers are printed here, before the report footers.
      for (int32_t i = 0; i < FMainBands->Count(); ++i) FMainBands->GetItems(i)->CloseGroups(0);
      if (FRptFtrBands->Count() > 0) FRptFtrBands->CreateReport();
      if (FPgFtrBands->Count() > 0) FPgFtrBands->CreateReport();
      // Done after the bands, because formulas in the main text may also write into sub-pages
      // paragraphs through executeband.
      OutputSubPages();
    }
    // A band whose data set was empty printed nothing: say so, once a run
    // (a detail empty for some masters only is no news).
    for (int32_t i = 0; i < FBands->Count(); ++i) {
      TQELReportBand* b = FBands->GetItems(i);
      if (b->FLoopRan && b->FDataSet && b->FRecordsMet == 0)
        FErrors.Warning({b->FName, b->FDataSet->GetName()}, QELRptWarnEmptyDataSet);
    }
    // The template's headers and footers (default, first and even pages).
    if (FDoc->GetHeaders() && FTemplate->GetHeaders()) FDoc->GetHeaders()->Assign(FTemplate->GetHeaders());
    if (FDoc->GetFooters() && FTemplate->GetFooters()) FDoc->GetFooters()->Assign(FTemplate->GetFooters());
    DoPostProcess();
    FDoc->GetLogParas()->Validate();
  } catch (...) {
    FDoc->EndUpdate();
    throw;
  }
  FDoc->EndUpdate();
  if (FGDI) {
    // The output laid out once on the measuring device, after its update
    // has ended (item positions are renumbered only then).
    FPaginate.reset();
    {
      TQELReportPaginate output(FGDI.get(), FDoc.get());
      output.Paginate();
    }
    FPaginate = std::make_unique<TQELReportPaginate>(FGDI.get(), FTemplate.get());
  }
}
