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

// The running count, sum, minimum and maximum of one field, kept for each
// band that reads it: a total covers the records since that band last
// read it (a group footer its group, a report footer every record of the
// run), however often other bands read the same field in between. Reading
// a value registers the aggregate and its reader in the report's list of
// read aggregates; after each printed record that list clears the totals
// it names and empties itself.
class TQELReportAggregate {
 public:
  explicit TQELReportAggregate(TQELReportAggregateList* AReadList = nullptr) : FReadList(AReadList) {}

  // Forgets every value, for every reader.
  void Clear();
  // Counts a value: the first sets minimum and maximum.
  void Update(double AValue);
  // Counts a record without value.
  void Update();

  // The values as AReader (a band; nil for a reader without band) sees
  // them: since it last read them, or since the run began.
  int32_t GetCount(const void* AReader = nullptr);
  double GetSum(const void* AReader = nullptr);
  double GetMin(const void* AReader = nullptr);
  double GetMax(const void* AReader = nullptr);
  // Sum / count; 0 without records.
  double GetAverage(const void* AReader = nullptr);
  // The value of the aggregate named AName (see QELRptAggregateByName);
  // false for a name that is no aggregate.
  bool Find(const std::u16string& AName, double& AValue, const void* AReader = nullptr);
  // Starts AReader's totals afresh (the read list does, after a record).
  void ClearReader(const void* AReader);

 private:
  struct TTotals {
    int32_t Count = 0;
    double Sum = 0, Min = 0, Max = 0;
    void Add(double AValue);
  };
  TTotals& Touch(const void* AReader);
  TQELReportAggregateList* FReadList;
  TTotals FAll;  // since the run began
  std::vector<std::pair<const void*, TTotals>> FReaders;
};

// A non-owning list of the aggregates read since the last record output,
// each with the band that read it.
class TQELReportAggregateList {
 public:
  // Adds once.
  void Add(TQELReportAggregate* AAgg, const void* AReader = nullptr);
  // Starts the listed readers' totals afresh, then empties the list.
  void ClearAndZero();
  // Forgets an aggregate that dies (without clearing it).
  void Remove(TQELReportAggregate* AAgg);
  int32_t Count() const { return int32_t(FItems.size()); }

 private:
  std::vector<std::pair<TQELReportAggregate*, const void*>> FItems;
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
