// Report field support: running aggregates of a field and the conditional
// character formatting a field may carry.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "QEL/component/QELReportTypes.h"
#include "QEL/foundation/QELPropList.h"

class TQELCHPX;
class TQELErrorManager;
class TQELReportAggregateList;
class TQELReportFmlaManager;
class TQELReportFormula;

// The running count, sum, minimum and maximum of one field. Reading a
// value registers the aggregate in the report's list of read aggregates;
// after each printed record that list is cleared and emptied, so a total
// read in a band covers the records since it was last read.
class TQELReportAggregate {
 public:
  explicit TQELReportAggregate(TQELReportAggregateList* AReadList = nullptr) : FReadList(AReadList) {}

  void Clear();
  // Counts a value: the first sets minimum and maximum.
  void Update(double AValue);
  // Counts a record without value.
  void Update() { ++FCount; }

  int32_t GetCount();
  double GetSum();
  double GetMin();
  double GetMax();
  // Sum / count; 0 without records.
  double GetAverage();
  // The value of the aggregate named AName (see QELRptAggregateByName);
  // false for a name that is no aggregate.
  bool Find(const std::u16string& AName, double& AValue);

 private:
  void Touch();
  TQELReportAggregateList* FReadList;
  int32_t FCount = 0;
  double FSum = 0, FMin = 0, FMax = 0;
};

// A non-owning list of aggregates read since the last record output.
class TQELReportAggregateList {
 public:
  // Adds once.
  void Add(TQELReportAggregate* AAgg);
  // Clears every aggregate in the list, then empties the list.
  void ClearAndZero();
  // Forgets an aggregate that dies (without clearing it).
  void Remove(TQELReportAggregate* AAgg);
  int32_t Count() const { return int32_t(FItems.size()); }

 private:
  std::vector<TQELReportAggregate*> FItems;
};

// Conditional character formatting: one formula per character property
// (slot = TQELChpId from zociNone to zocihAnsi); Calculate applies their
// results to a character set.
class TQELReportCHPX {
 public:
  static constexpr int32_t SlotCount = int32_t(zocihAnsi) + 1;

  TQELReportCHPX(TQELReportFmlaManager* AManager, TQELErrorManager* AErrors);
  ~TQELReportCHPX();
  TQELReportCHPX(const TQELReportCHPX&) = delete;
  TQELReportCHPX& operator=(const TQELReportCHPX&) = delete;

  // Creates the slot's formula or compiles it again.
  void SetFormula(TQELChpId AId, const std::u16string& AFormula);
  TQELReportFormula* GetFormula(TQELChpId AId) const;
  // Evaluates every slot's formula in order and applies its result to
  // ACHPX: Booleans to bold, italic, strike-through and hidden; numbers or
  // colour keywords to the colours; underline by Boolean or name; "sub" /
  // "super"; sizes above 0 up to 200 points; font names. Results of
  // another kind are ignored. Returns whether anything was set.
  bool Calculate(TQELCHPX* ACHPX);

 private:
  TQELReportFmlaManager* FManager;
  TQELErrorManager* FErrors;
  std::array<std::unique_ptr<TQELReportFormula>, SlotCount> FFormulas;
};
