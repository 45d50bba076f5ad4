#include "QEL/component/QELReportData.h"

#include "Platform/DataSet.h"
#include "Platform/QELException.h"
#include "Platform/Strings.h"

void TQELReportDataStack::Push(TQELReportData* AData) {
  FItems.push_back(AData);
  FTOS = AData;
}

void TQELReportDataStack::Pop() {
  if (FItems.empty()) throw QELException(u"Empty stack");
  FItems.pop_back();
  FTOS = FItems.empty() ? nullptr : FItems.back();
}

TQELReportVDataSets::TQELReportVDataSets(bool AOwnsObjects) : FOwnsObjects(AOwnsObjects) {}

TQELReportVDataSets::~TQELReportVDataSets() { Clear(); }

TClientDataSet* TQELReportVDataSets::Add(const std::u16string& AName) {
  auto ds = std::make_unique<TClientDataSet>();
  ds->SetName(AName);
  FItems.push_back(ds.get());
  FOwned.push_back(std::move(ds));  // made here: this list keeps it alive
  return FItems.back();
}

void TQELReportVDataSets::Add(TClientDataSet* ADataSet) {
  if (!ADataSet) return;
  FItems.push_back(ADataSet);
  if (FOwnsObjects) FOwned.emplace_back(ADataSet);
}

TClientDataSet* TQELReportVDataSets::Find(const std::u16string& AName) const {
  for (TClientDataSet* d : FItems)
    if (LowerCase(d->GetName()) == LowerCase(AName)) return d;
  return nullptr;
}

TClientDataSet* TQELReportVDataSets::GetItems(int32_t AIndex) const {
  if (AIndex < 0 || AIndex >= Count()) throw EListError(u"List index out of bounds (" + IntToStr(AIndex) + u")");
  return FItems[size_t(AIndex)];
}

void TQELReportVDataSets::Clear() {
  FItems.clear();
  FOwned.clear();
}
