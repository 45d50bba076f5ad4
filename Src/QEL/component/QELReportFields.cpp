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

void TQELReportAggregate::Clear() {
  FCount = 0;
  FSum = FMin = FMax = 0;
}

void TQELReportAggregate::Update(double AValue) {
  if (FCount == 0) {
    FMin = FMax = AValue;
  } else {
    FMin = std::min(FMin, AValue);
    FMax = std::max(FMax, AValue);
  }
  ++FCount;
  FSum += AValue;
}

void TQELReportAggregate::Touch() {
  if (FReadList) FReadList->Add(this);
}

int32_t TQELReportAggregate::GetCount() {
  Touch();
  return FCount;
}
double TQELReportAggregate::GetSum() {
  Touch();
  return FSum;
}
double TQELReportAggregate::GetMin() {
  Touch();
  return FMin;
}
double TQELReportAggregate::GetMax() {
  Touch();
  return FMax;
}
double TQELReportAggregate::GetAverage() {
  Touch();
  return FCount > 0 ? FSum / FCount : 0;
}

bool TQELReportAggregate::Find(const std::u16string& AName, double& AValue) {
  switch (QELRptAggregateByName(AName)) {
    case TQELRptAggregateKind::Min: AValue = GetMin(); return true;
    case TQELRptAggregateKind::Max: AValue = GetMax(); return true;
    case TQELRptAggregateKind::Sum: AValue = GetSum(); return true;
    case TQELRptAggregateKind::Count: AValue = GetCount(); return true;
    case TQELRptAggregateKind::Average: AValue = GetAverage(); return true;
    case TQELRptAggregateKind::None: break;
  }
  return false;
}

// ---- TQELReportAggregateList ------------------------------------------------------

void TQELReportAggregateList::Add(TQELReportAggregate* AAgg) {
  if (std::find(FItems.begin(), FItems.end(), AAgg) == FItems.end()) FItems.push_back(AAgg);
}

void TQELReportAggregateList::ClearAndZero() {
  for (TQELReportAggregate* a : FItems) a->Clear();
  FItems.clear();
}

void TQELReportAggregateList::Remove(TQELReportAggregate* AAgg) {
  FItems.erase(std::remove(FItems.begin(), FItems.end(), AAgg), FItems.end());
}

// ---- TQELReportCHPX ---------------------------------------------------------------

TQELReportCHPX::TQELReportCHPX(TQELReportFmlaManager* AManager, TQELErrorManager* AErrors)
    : FManager(AManager), FErrors(AErrors) {}

TQELReportCHPX::~TQELReportCHPX() = default;

void TQELReportCHPX::SetFormula(TQELChpId AId, const std::u16string& AFormula) {
  if (AId < 0 || AId >= SlotCount) return;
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
