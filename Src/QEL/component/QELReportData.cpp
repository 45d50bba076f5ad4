/*
 * Tracks how far a report has got on its pages, lists its in-memory data sets and measures a
 * template by laying it out. The stack caches its top entry and owns none of the states. The data
 * set list keeps lookup order in one vector and ownership in another, so owned and borrowed sets
 * can sit side by side. For layout, Paginate must fill the shared page area before it runs the
 * paginator over it.
 */
#include "QEL/component/QELReportData.h"

#include <cmath>

#include "QEL/document/QELLogDocEditor.h"
#include "QEL/foundation/QELSEP.h"
#include "QEL/foundation/QELUtils.h"
#include "QEL/layout/QELGDIAbstract.h"
#include "QEL/layout/QELPaginateDoc.h"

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
  // FTOS mirrors FItems.back(), so the state pushed earlier becomes current again, or null once
  // the last is gone.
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
  // Checked before the cast, since -1 as size_t would become a huge index.
  if (AIndex < 0 || AIndex >= Count()) throw EListError(u"List index out of bounds (" + IntToStr(AIndex) + u")");
  return FItems[size_t(AIndex)];
}

void TQELReportVDataSets::Clear() {
  FItems.clear();
  FOwned.clear();
}

// ---- TQELReportPaginate -------------------------------------------------------------

TQELReportPaginate::TQELReportPaginate(TQELGDI* AGDI, TQELLogDocEditor* ADoc)
    : FGDI(AGDI),
      FArea(std::make_unique<TQELClientArea>()),
      FPaginator(std::make_unique<TQELPaginatorDoc>(ADoc, AGDI, FArea.get())),
      FDoc(ADoc) {}

// Defined here because unique_ptr needs the area and paginator classes complete to delete them;
// the header only forward-declares them.
TQELReportPaginate::~TQELReportPaginate() = default;

void TQELReportPaginate::Paginate() {
  const TQELSEP* sep = FDoc ? FDoc->GetSEP() : nullptr;
  if (!sep || !FGDI) return;
  auto px = [](double AValue) { return std::isfinite(AValue) ? std::nearbyint(AValue) : 0.0; };
  FArea->SetX1(0);
  FArea->SetY1(0);
  FArea->SetX2(px(FGDI->PtToPixXF(sep->GetPageWidth())));
  FArea->SetY2(px(FGDI->PtToPixYF(sep->GetPageHeight())));
  FArea->SetCX1(px(FGDI->PtToPixXF(sep->GetMargLeft())));
  FArea->SetCY1(px(FGDI->PtToPixYF(sep->GetMargTop())));
  // The margin is subtracted in points, so the edge is rounded only once.
  FArea->SetCX2(px(FGDI->PtToPixXF(sep->GetPageWidth() - sep->GetMargRight())));
  FArea->SetCY2(px(FGDI->PtToPixYF(sep->GetPageHeight() - sep->GetMargBottom())));
  FPaginator->Paginate(FDoc, sep->GetClientWidth(), false);
}

double TQELReportPaginate::SpaceAfter(TQELLogPara* APara) const {
  if (!APara || !FGDI || FGDI->PixelsPerInchY() <= 0) return 0;
  // Pixels to inches to points: 20 pixels at 96 per inch give 20 / 96 * 72 = 15.
  return FPaginator->ParaSpacing(APara) / FGDI->PixelsPerInchY() * 72;
}
