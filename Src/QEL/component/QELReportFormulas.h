// Report formulas: every computed thing of a report (formula fields, band
// print expressions and group conditions, after-print and on-before
// formulas, conditional formatting) is a spreadsheet-style formula compiled
// once in strict mode (decimal ".", list separator ",") and evaluated at
// sheet 0, column 0, row 0 of an empty cell store. Names and functions the
// formula engine does not know go to the report's user-function handler.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "QEL/formula/QELEncodeFmla.h"
#include "QEL/formula/QELEvaluateFmla.h"

class TQELCharRun;
class TQELErrorManager;
class TXc12Manager;

// One report's formula context: the evaluation context on the output
// document's error collector, the evaluator, and the stack of output runs
// whose text holds the page-count placeholder.
class TQELReportFmlaManager {
 public:
  explicit TQELReportFmlaManager(TQELErrorManager* AErrors);
  ~TQELReportFmlaManager();
  TQELReportFmlaManager(const TQELReportFmlaManager&) = delete;
  TQELReportFmlaManager& operator=(const TQELReportFmlaManager&) = delete;

  // Empties the post-processing stack.
  void Clear() { FPostProcess.clear(); }

  TXc12Manager* GetXc12Manager() const { return FXc12Manager.get(); }
  TXLSFormulaEvaluator* GetEvaluator() const { return FEvaluator.get(); }
  // Evaluates token code. An evaluation started while another runs (a
  // report function printing a band evaluates that band's formulas) gets
  // an evaluator of its own with the same handler. APostProcess tells
  // whether the code asked for post-processing (the flag is taken from
  // the evaluator, which is left cleared).
  TXLSFormulaValue Evaluate(const uint8_t* APtgs, int32_t ASize, bool& APostProcess);
  // The text of the formula evaluated last (for messages).
  const std::u16string& GetCurrFormula() const { return FCurrFormula; }
  void SetCurrFormula(const std::u16string& AValue) { FCurrFormula = AValue; }
  // Where the formulas compiled next live, in words ("field \"=a+b\" in
  // band \"Orders\""): a formula keeps it for its messages.
  const std::u16string& GetPlace() const { return FPlace; }
  void SetPlace(const std::u16string& AValue) { FPlace = AValue; }
  // Where the formula evaluated last lives (empty when not known).
  const std::u16string& GetCurrPlace() const { return FCurrPlace; }
  void SetCurrPlace(const std::u16string& AValue) { FCurrPlace = AValue; }
  // Compiles AText (without its "="). A text the formula reader refuses
  // gives one error on the report's collector that names the formula,
  // where it lives and what is wrong in words; false then.
  bool Encode(const std::u16string& AText, const std::u16string& APlace, PXLSPtgs& APtgs, int32_t& ASize);

  // Runs waiting for the page count (not owned).
  void PushPostProcess(TQELCharRun* ARun) { FPostProcess.push_back(ARun); }
  // The last run pushed, removed; nil when the stack is empty.
  TQELCharRun* PopPostProcess();
  bool PostProcessEmpty() const { return FPostProcess.empty(); }
  // Every queued run is replaced by AMap's answer for it; runs answered
  // nil leave the queue (their paragraphs are about to go).
  void MapPostProcess(const std::function<TQELCharRun*(TQELCharRun*)>& AMap);

 private:
  TQELErrorManager* FErrors;
  std::unique_ptr<TXc12Manager> FXc12Manager;
  // Compiling reports to a collector of its own, whose numbered findings
  // are put into words on the report's.
  std::unique_ptr<TQELErrorManager> FCompileErrors;
  std::unique_ptr<TXc12Manager> FCompileManager;
  std::u16string FPlace, FCurrPlace;
  std::unique_ptr<TXLSFormulaEvaluator> FEvaluator;
  std::vector<std::unique_ptr<TXLSFormulaEvaluator>> FNested;  // one per nesting level
  int32_t FDepth = 0;
  std::vector<TQELCharRun*> FPostProcess;
  std::u16string FCurrFormula;
};

// One compiled formula with its last two results.
class TQELReportFormula {
 public:
  TQELReportFormula(TQELReportFmlaManager* AManager, const std::u16string& AFormula);
  TQELReportFormula(const TQELReportFormula&) = delete;
  TQELReportFormula& operator=(const TQELReportFormula&) = delete;

  // Compiles the text (trimmed, without a leading "="). Syntax problems are
  // reported as errors 4004 / 4006 to the manager's error collector.
  void SetFormula(const std::u16string& AFormula);
  const std::u16string& GetFormula() const { return FFormula; }
  bool GetCompiled() const { return FPtgs != nullptr && FPtgsSz > 0; }

  // Evaluates; the current result becomes the previous one. A formula that
  // did not compile gives an empty value.
  const TXLSFormulaValue& Evaluate();
  const TXLSFormulaValue& GetEvalRes() const { return FEvalRes; }
  const TXLSFormulaValue& GetPrevRes() const { return FPrevRes; }
  // The last evaluation used "pages": its output waits for the page count.
  bool GetPostProcess() const { return FPostProcess; }
  // True when the last two results differ in kind or value (texts as
  // written: "North" and "north" differ); the first evaluation always
  // counts as a change.
  bool ResChanged() const;

 private:
  TQELReportFmlaManager* FManager;
  std::u16string FFormula;
  std::u16string FPlace;  // where it lives, for messages
  PXLSPtgs FPtgs;
  int32_t FPtgsSz = 0;
  TXLSFormulaValue FEvalRes;
  TXLSFormulaValue FPrevRes;
  bool FPostProcess = false;
};

// An owning list of formulas whose slots may be empty.
class TQELReportFormulaList {
 public:
  explicit TQELReportFormulaList(TQELReportFmlaManager* AManager) : FManager(AManager) {}

  TQELReportFormula* Add(const std::u16string& AFormula);
  void AddNil() { FItems.emplace_back(); }
  void _Insert(int32_t AIndex, const std::u16string& AFormula);
  int32_t Count() const { return int32_t(FItems.size()); }
  // Slot AIndex (nil when empty); EListError outside the list.
  TQELReportFormula* GetItems(int32_t AIndex) const;
  // Sets slot AIndex to a formula of that text (compiling the existing one
  // again) or, with an empty text, empties it.
  void SetItems(int32_t AIndex, const std::u16string& AFormula);
  void Clear() { FItems.clear(); }

 private:
  void CheckIndex(int32_t AIndex) const;
  TQELReportFmlaManager* FManager;
  std::vector<std::unique_ptr<TQELReportFormula>> FItems;
};

// Formats a formula value as a report field shows it without a mask: a
// number with two decimals, a Boolean as "TRUE"/"FALSE", a text as itself,
// an error or no value as "[???]".
std::u16string QELRptFormulaValueText(const TXLSFormulaValue& AValue);
