/*
 * Computes running totals for report formulas and turns formula results into character formatting.
 * An aggregate holds one total for the whole run plus a separate copy per reader, identified by an
 * opaque pointer. Reading a value also enters the pair in a shared list when one is set, and that
 * list's ClearAndZero later restarts exactly those readers. The formatting class keeps at most one
 * formula per property id, and Calculate evaluates them in id order, writing only results whose
 * type and range suit the property.
 */
#include "QEL/component/QELReportFields.h"

#include <algorithm>
#include <cmath>

#include "Platform/Strings.h"
#include "QEL/component/QELReportFormulas.h"
#include "QEL/formats/QELHTMLTypes.h"
#include "QEL/foundation/QELCHP.h"
#include "QEL/foundation/QELErrors.h"

namespace {

// A formula number as a colour value; false for a number that is none.
bool RptNumberToColor(double AValue, uint32_t& AColor) {
  if (!std::isfinite(AValue)) return false;
  double r = std::nearbyint(AValue);
  // Rounding comes before this test, so -0.4 passes as 0 while -1 is refused. Casting an
  // out-of-range double to uint32_t would be undefined.
  if (r < 0 || r > double(UINT32_MAX)) return false;
  AColor = uint32_t(r);
  return true;
}

uint32_t RptKeywordColor(const std::u16string& AName) {
  int32_t i = G_QELHHTMLColors().IndexOf(AName);
  return i >= 0 ? G_QELHHTMLColors().Values(i) & 0xFFFFFF : 0;
}

}  // namespace

// ---- TQELReportAggregate ----------------------------------------------------------

void TQELReportAggregate::TTotals::Add(double AValue) {
  // The first value replaces both bounds, so 7 then 3 leaves Min 3 and Max 7 whatever they held
  // before.
  if (Count == 0) {
    Min = Max = AValue;
  } else {
    Min = std::min(Min, AValue);
    Max = std::max(Max, AValue);
  }
  ++Count;
  Sum += AValue;
}

void TQELReportAggregate::Clear() {
  FAll = TTotals();
  FReaders.clear();
}

void TQELReportAggregate::Update(double AValue) {
  FAll.Add(AValue);
  for (auto& r : FReaders) r.second.Add(AValue);
}

void TQELReportAggregate::Update() {
  // Counts an entry without a value: sum and bounds stay as they are, yet the entry still weighs
  // in the average's divisor.
  ++FAll.Count;
  for (auto& r : FReaders) ++r.second.Count;
}

// If 4 and 6 were added before a reader's first read, it gets a copy with sum 10 and count 2, and
// Update then feeds both totals separately. The reference points into FReaders, so a later Touch
// that adds a reader may invalidate it; the getters take their number at once.
TQELReportAggregate::TTotals& TQELReportAggregate::Touch(const void* AReader) {
  if (FReadList) FReadList->Add(this, AReader);
  for (auto& r : FReaders)
    if (r.first == AReader) return r.second;
  // A reader's first read covers the run so far.
  FReaders.emplace_back(AReader, FAll);
  return FReaders.back().second;
}

// Zeroes the entry but keeps it. Were it erased, the next Touch would copy FAll and bring the
// earlier values back.
void TQELReportAggregate::ClearReader(const void* AReader) {
  for (auto& r : FReaders)
    if (r.first == AReader) r.second = TTotals();
}

int32_t TQELReportAggregate::GetCount(const void* AReader) { return Touch(AReader).Count; }
double TQELReportAggregate::GetSum(const void* AReader) { return Touch(AReader).Sum; }
double TQELReportAggregate::GetMin(const void* AReader) { return Touch(AReader).Min; }
double TQELReportAggregate::GetMax(const void* AReader) { return Touch(AReader).Max; }
double TQELReportAggregate::GetAverage(const void* AReader) {
  const TTotals& t = Touch(AReader);
  // An empty run averages to 0 instead of dividing by zero.
  return t.Count > 0 ? t.Sum / t.Count : 0;
}

// Only the matching getter runs, so an unknown name leaves AValue alone and registers no read.
bool TQELReportAggregate::Find(const std::u16string& AName, double& AValue, const void* AReader) {
  switch (QELRptAggregateByName(AName)) {
    case TQELRptAggregateKind::Min: AValue = GetMin(AReader); return true;
    case TQELRptAggregateKind::Max: AValue = GetMax(AReader); return true;
    case TQELRptAggregateKind::Sum: AValue = GetSum(AReader); return true;
    case TQELRptAggregateKind::Count: AValue = GetCount(AReader); return true;
    case TQELRptAggregateKind::Average: AValue = GetAverage(AReader); return true;
    case TQELRptAggregateKind::None: break;
  }
  return false;
}

// ---- TQELReportAggregateList ------------------------------------------------------

void TQELReportAggregateList::Add(TQELReportAggregate* AAgg, const void* AReader) {
  const std::pair<TQELReportAggregate*, const void*> item(AAgg, AReader);
  if (std::find(FItems.begin(), FItems.end(), item) == FItems.end()) FItems.push_back(item);
}

void TQELReportAggregateList::ClearAndZero() {
  for (const auto& [agg, reader] : FItems) agg->ClearReader(reader);
  FItems.clear();
}

void TQELReportAggregateList::Remove(TQELReportAggregate* AAgg) {
  // Drops the aggregate's pairs for all readers, since ClearAndZero calls through these raw
  // pointers and must not meet one whose aggregate is gone.
  std::erase_if(FItems, [AAgg](const auto& AItem) { return AItem.first == AAgg; });
}

// ---- TQELReportCHPX ---------------------------------------------------------------

TQELReportCHPX::TQELReportCHPX(TQELReportFmlaManager* AManager, TQELErrorManager* AErrors)
    : FManager(AManager), FErrors(AErrors) {}

TQELReportCHPX::~TQELReportCHPX() = default;

void TQELReportCHPX::SetFormula(TQELChpId AId, const std::u16string& AFormula) {
  if (AId < 0 || AId >= SlotCount) return;
  // An existing formula object is updated in place, so pointers handed out by GetFormula stay
  // valid.
  auto& slot = FFormulas[size_t(AId)];
  if (slot)
    slot->SetFormula(AFormula);
  else
    slot = std::make_unique<TQELReportFormula>(FManager, AFormula);
}

TQELReportFormula* TQELReportCHPX::GetFormula(TQELChpId AId) const {
  if (AId < 0 || AId >= SlotCount) return nullptr;
  return FFormulas[size_t(AId)].get();
}

// Returns true if at least one property was written; a result of an unsuitable type leaves its
// property in ACHPX unchanged.
bool TQELReportCHPX::Calculate(TQELCHPX* ACHPX) {
  bool set = false;
  for (int32_t id = 0; id < SlotCount; ++id) {
    TQELReportFormula* f = FFormulas[size_t(id)].get();
    if (!f) continue;
    const TXLSFormulaValue& v = f->Evaluate();
    const bool isNum = v.ValType == xfvtFloat, isBool = v.ValType == xfvtBoolean,
               isStr = v.ValType == xfvtString;
    switch (id) {
      case zociBold: case zociItalic: case zociStrikeThrough: case zociHidden:
        if (isBool) {
          ACHPX->SetChpxAsBoolean(id, v.vBool);
          set = true;
        }
        break;
      case zociColor: case zociFillColor: {
        uint32_t c = 0;
        bool ok = false;
        if (isNum) ok = RptNumberToColor(v.vFloat, c);
        if (isStr) {
          c = RptKeywordColor(v.vStr);
          ok = true;
        }
        if (ok) {
          if (id == zociColor)
            ACHPX->SetColor(c);
          else
            ACHPX->SetFillColor(c);
          set = true;
        }
        break;
      }
      case zociUnderline:
        if (isBool) {
          ACHPX->SetUnderline(v.vBool ? zocuSingle : zocuNone);
          set = true;
        } else if (isStr) {
          static const char16_t* const names[] = {
              u"none",    u"single",       u"words",      u"double",        u"thick",  u"dotted",
              u"dottedheavy", u"dash",     u"dashedheavy", u"dashlong",     u"dashlongheavy", u"dotdash",
              u"dashdotheavy", u"dotdotdash", u"dashdotdotheavy", u"wave",  u"wavyheavy", u"wavydouble"};
          std::u16string s = LowerCase(v.vStr);
          bool found = false;
          for (size_t k = 0; k < std::size(names); ++k)
            if (s == names[k]) {
              // The index is the enum value, so the names must keep the enum's order: "double" is
              // entry 3 and becomes TQELChpUnderline(3).
              ACHPX->SetUnderline(TQELChpUnderline(k));
              set = found = true;
              break;
            }
          if (!found && FErrors) FErrors->Warning(u"Underline/" + v.vStr, QELRptWarnFieldParamValue);
        }
        break;
      case zociUnderlineColor: {
        uint32_t c = 0;
        if (isNum && RptNumberToColor(v.vFloat, c)) {
          ACHPX->SetUnderlineColor(c);
          set = true;
        }
        break;
      }
      case zociSubSuperscript:
        if (isStr) {
          std::u16string s = LowerCase(v.vStr);
          if (s == u"sub") {
            ACHPX->SetSubSuperscript(zocssSubscript);
            set = true;
          } else if (s == u"super") {
            ACHPX->SetSubSuperscript(zocssSuperscript);
            set = true;
          } else if (FErrors) {
            FErrors->Warning(u"SubSuperscript/" + v.vStr, QELRptWarnFieldParamValue);
          }
        }
        break;
      case zociSize:
        // 200 is accepted and 200.5 is not; NaN fails the comparisons and is ignored too.
        if (isNum && v.vFloat > 0 && v.vFloat <= 200) {
          ACHPX->SetSize(v.vFloat);
          set = true;
        }
        break;
      case zociFontName:
        if (isStr) {
          ACHPX->SetFontName(v.vStr);
          set = true;
        }
        break;
      default:
        break;  // evaluated, nothing applied
    }
  }
  return set;
}
