/*
 * Turns formula text into token code and runs it, with one manager serving the formulas built on
 * it. SetFormula strips the text and passes it to the manager's Encode, which compiles against a
 * private error collector and restates a failure in words on the report's collector. Evaluate runs
 * the kept tokens through the manager, which picks an evaluator by nesting depth, and shifts the
 * old result aside so that ResChanged can compare the two. The manager's place has to be set
 * before a formula is compiled, because the formula copies it at that moment.
 */
#include "QEL/component/QELReportFormulas.h"

#include "Platform/QELException.h"
#include "Platform/StringList.h"
#include "Platform/Strings.h"
#include "QEL/foundation/QELErrors.h"
#include "QEL/formula/QELTabulon.h"

// ---- TQELReportFmlaManager ------------------------------------------------------

TQELReportFmlaManager::TQELReportFmlaManager(TQELErrorManager* AErrors)
    : FErrors(AErrors),
      FXc12Manager(std::make_unique<TXc12Manager>(AErrors)),
      FCompileErrors(std::make_unique<TQELErrorManager>()),
      FCompileManager(std::make_unique<TXc12Manager>(FCompileErrors.get())),
      FEvaluator(std::make_unique<TXLSFormulaEvaluator>(FXc12Manager.get())) {}

TQELReportFmlaManager::~TQELReportFmlaManager() {
  // The evaluator refers to the context: it goes first.
  FNested.clear();
  FEvaluator.reset();
  // Released before its collector FCompileErrors, which it was built on and which goes with the
  // remaining members after this body.
  FCompileManager.reset();
  FXc12Manager.reset();
}

namespace {

// What a numbered finding of the formula reader means, in words.
std::u16string RptFormulaProblem(int32_t ACode) {
  switch (ACode) {
    case 4004:
      return u"a text in double quotes is not closed (inside a quoted field code write each \" as \\\")";
    case 4007: return u"a \"(\" is not closed by \")\"";
    case 4008: return u"a sheet name is not followed by a reference";
    case 4013:
      return u"a text in single quotes is read as a sheet name: write texts in double quotes, as in "
             u"IF(gender=\"f\",\"Dear Ms\",\"Dear Mr\")";
    case 4020: return u"a function is given too few arguments";
    case 4021: return u"a function is given too many arguments";
    default: return u"it is not a formula (look for a missing operand, operator or bracket)";
  }
}

}  // namespace

bool TQELReportFmlaManager::Encode(const std::u16string& AText, const std::u16string& APlace, PXLSPtgs& APtgs,
                                   int32_t& ASize) {
  // Success is judged by an error count of zero, so findings left from an earlier text would make
  // this one fail.
  FCompileErrors->Clear();
  XLSEncodeFormula(FCompileManager.get(), AText, APtgs, ASize, true);
  if (FCompileErrors->GetErrorCount() == 0) return true;
  // The most telling finding: the first that is not the reader's closing
  // "Error in formula".
  int32_t code = 4006;
  const TStringList& found = FCompileErrors->GetText();
  // With findings 4006 and 4013 the code becomes 4013; with 4006 alone it stays 4006 and gets the
  // general wording. The list belongs to the collector, so it is read before the Clear below.
  for (int32_t i = 0; i < found.Count(); ++i)
    if (found.GetTag(i) >= 4000 && found.GetTag(i) != 4006) {
      code = int32_t(found.GetTag(i));
      break;
    }
  FCompileErrors->Clear();
  // The wording follows the exact finding, but the number is reduced to two: 4020 is reported as
  // 4006 with the text about too few arguments.
  if (FErrors)
    FErrors->Error(u"\"" + AText + u"\"" + (APlace.empty() ? std::u16string() : u" in " + APlace) + u": " +
                       RptFormulaProblem(code),
                   code == 4004 ? 4004 : 4006);
  // Callers may ignore the result, as SetFormula does, and test the tokens instead; no partial
  // code may remain.
  APtgs.reset();
  ASize = 0;
  return false;
}

TXLSFormulaValue TQELReportFmlaManager::Evaluate(const uint8_t* APtgs, int32_t ASize, bool& APostProcess) {
  TXLSFormulaEvaluator* ev = FEvaluator.get();
  // The outermost run uses FEvaluator, a run started inside it FNested[0], the next level
  // FNested[1]. Sharing one evaluator would let the inner run overwrite the outer one's
  // post-process flag. Nested evaluators are kept for later runs.
  if (FDepth > 0) {
    while (int32_t(FNested.size()) < FDepth) {
      FNested.push_back(std::make_unique<TXLSFormulaEvaluator>(FXc12Manager.get()));
      FNested.back()->SetOnUserFunction(FEvaluator->GetOnUserFunction());
    }
    ev = FNested[size_t(FDepth - 1)].get();
    // Copied on each use, since the main evaluator's handler may have been exchanged after this
    // nested one was created.
    ev->SetOnUserFunction(FEvaluator->GetOnUserFunction());
  }
  // The destructor lowers the depth even when the evaluation throws; otherwise later outermost
  // runs would be taken for nested ones.
  struct TDepth {
    int32_t& D;
    explicit TDepth(int32_t& AD) : D(AD) { ++D; }
    ~TDepth() { --D; }
    TDepth(const TDepth&) = delete;
    TDepth& operator=(const TDepth&) = delete;
  } depth(FDepth);
  ev->SetPostProcess(false);
  TXLSFormulaValue v = ev->Evaluate(0, 0, 0, APtgs, ASize);
  APostProcess = ev->GetPostProcess();
  ev->SetPostProcess(false);
  return v;
}

TQELCharRun* TQELReportFmlaManager::PopPostProcess() {
  if (FPostProcess.empty()) return nullptr;
  TQELCharRun* r = FPostProcess.back();
  FPostProcess.pop_back();
  return r;
}

// The survivors keep their order, so PopPostProcess still hands out the run pushed last first.
void TQELReportFmlaManager::MapPostProcess(const std::function<TQELCharRun*(TQELCharRun*)>& AMap) {
  std::vector<TQELCharRun*> kept;
  kept.reserve(FPostProcess.size());
  for (TQELCharRun* r : FPostProcess)
    if (TQELCharRun* m = AMap(r)) kept.push_back(m);
  FPostProcess.swap(kept);
}

// ---- TQELReportFormula ------------------------------------------------------------

TQELReportFormula::TQELReportFormula(TQELReportFmlaManager* AManager, const std::u16string& AFormula)
    : FManager(AManager) {
  SetFormula(AFormula);
}

void TQELReportFormula::SetFormula(const std::u16string& AFormula) {
  std::u16string f = Trim(AFormula);
  // Only one "=" goes, and only after trimming: " =a+b" becomes "a+b".
  if (!f.empty() && f[0] == u'=') f.erase(0, 1);
  FFormula = f;
  // The old tokens go first, so a text that fails to compile leaves the formula uncompiled instead
  // of running its former code.
  FPtgs.reset();
  FPtgsSz = 0;
  PXLSPtgs ptgs;
  int32_t size = 0;
  FPlace = FManager->GetPlace();
  FManager->Encode(f, FPlace, ptgs, size);
  if (ptgs && size > 0) {
    FPtgs = std::move(ptgs);
    FPtgsSz = size;
  }
}

const TXLSFormulaValue& TQELReportFormula::Evaluate() {
  // Set before the run, so that a message raised during it can name this formula and its place.
  FManager->SetCurrFormula(FFormula);
  FManager->SetCurrPlace(FPlace);
  FPrevRes = FEvalRes;
  FPostProcess = false;
  if (GetCompiled())
    FEvalRes = FManager->Evaluate(FPtgs.get(), FPtgsSz, FPostProcess);
  else
    FEvalRes = TXLSFormulaValue();
  return FEvalRes;
}

// A change of kind counts by itself: the number 1 followed by the text "1" is a change, and values
// are compared only within one kind.
bool TQELReportFormula::ResChanged() const {
  if (FEvalRes.ValType != FPrevRes.ValType) return true;
  switch (FEvalRes.ValType) {
    case xfvtUnknown: return false;
    // Values are told apart as they print: texts differing in case only
    // are two values (a formula's own comparison would take them for one).
    case xfvtString: return FEvalRes.vStr != FPrevRes.vStr;
    default: return CompareFVValue(FEvalRes, FPrevRes, xdcoNE);
  }
}

// ---- TQELReportFormulaList ----------------------------------------------------------

void TQELReportFormulaList::CheckIndex(int32_t AIndex) const {
  if (AIndex < 0 || AIndex >= Count()) throw EListError(u"List index out of bounds (" + IntToStr(AIndex) + u")");
}

TQELReportFormula* TQELReportFormulaList::Add(const std::u16string& AFormula) {
  FItems.push_back(std::make_unique<TQELReportFormula>(FManager, AFormula));
  return FItems.back().get();
}

void TQELReportFormulaList::_Insert(int32_t AIndex, const std::u16string& AFormula) {
  // Unlike CheckIndex this admits AIndex equal to Count(), which appends.
  if (AIndex < 0 || AIndex > Count()) throw EListError(u"List index out of bounds (" + IntToStr(AIndex) + u")");
  FItems.insert(FItems.begin() + AIndex, std::make_unique<TQELReportFormula>(FManager, AFormula));
}

TQELReportFormula* TQELReportFormulaList::GetItems(int32_t AIndex) const {
  CheckIndex(AIndex);
  return FItems[size_t(AIndex)].get();
}

// Replacing the text of a filled slot keeps the same formula object, so pointers obtained from
// GetItems stay valid; a blank text destroys it.
void TQELReportFormulaList::SetItems(int32_t AIndex, const std::u16string& AFormula) {
  CheckIndex(AIndex);
  auto& slot = FItems[size_t(AIndex)];
  if (Trim(AFormula).empty())
    slot.reset();
  else if (slot)
    slot->SetFormula(AFormula);
  else
    slot = std::make_unique<TQELReportFormula>(FManager, AFormula);
}

std::u16string QELRptFormulaValueText(const TXLSFormulaValue& AValue) {
  switch (AValue.ValType) {
    case xfvtFloat: return Format(u"%.2f", {AValue.vFloat});
    case xfvtBoolean: return AValue.vBool ? u"TRUE" : u"FALSE";
    case xfvtString: return AValue.vStr;
    default: return u"[???]";
  }
}
