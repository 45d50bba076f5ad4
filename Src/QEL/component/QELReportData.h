// The report's page state and its stack, and the in-memory user data sets
// a template declares for the host to fill.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Platform/DataSet.h"

class TQELClientArea;
class TQELGDI;
class TQELLogDocEditor;
class TQELLogPara;
class TQELPaginatorDoc;

// Where the report stands on its pages: the points used on the current
// page, the page number (from 1) and the text column (from 0).
class TQELReportData {
 public:
  void Clear() {
    FCurrHeight = 0;
    FCurrPage = 1;
    FCurrCol = 0;
  }
  double GetCurrHeight() const { return FCurrHeight; }
  void SetCurrHeight(double AValue) { FCurrHeight = AValue; }
  int32_t GetCurrPage() const { return FCurrPage; }
  void SetCurrPage(int32_t AValue) { FCurrPage = AValue; }
  int32_t GetCurrCol() const { return FCurrCol; }
  void SetCurrCol(int32_t AValue) { FCurrCol = AValue; }

 private:
  double FCurrHeight = 0;
  int32_t FCurrPage = 1;
  int32_t FCurrCol = 0;
};

// A non-owning stack of page states; the top one is the state page and
// height accounting use (a sub-pages band pushes its own).
class TQELReportDataStack {
 public:
  void Push(TQELReportData* AData);
  // Raises "Empty stack" when empty.
  void Pop();
  TQELReportData* GetTOS() const { return FTOS; }
  int32_t Count() const { return int32_t(FItems.size()); }
  void Clear() {
    FItems.clear();
    FTOS = nullptr;
  }

 private:
  std::vector<TQELReportData*> FItems;
  TQELReportData* FTOS = nullptr;
};

// A list of in-memory data sets; the report's list owns them, a band's
// list only refers to them.
class TQELReportVDataSets {
 public:
  explicit TQELReportVDataSets(bool AOwnsObjects);
  ~TQELReportVDataSets();
  TQELReportVDataSets(const TQELReportVDataSets&) = delete;
  TQELReportVDataSets& operator=(const TQELReportVDataSets&) = delete;

  // A new client data set named AName, appended; the list keeps it alive.
  TClientDataSet* Add(const std::u16string& AName);
  // Appends a data set (owned when the list owns its objects).
  void Add(TClientDataSet* ADataSet);
  // The first data set whose name equals AName ignoring case; nil if none.
  TClientDataSet* Find(const std::u16string& AName) const;
  int32_t Count() const { return int32_t(FItems.size()); }
  TClientDataSet* GetItems(int32_t AIndex) const;
  void Clear();

 private:
  bool FOwnsObjects;
  std::vector<TClientDataSet*> FItems;
  std::vector<std::unique_ptr<TClientDataSet>> FOwned;
};

// Lays a document out on the report's measuring device so that template
// heights are known: the page area and its client area (the margins) in
// device pixels, then every paragraph broken for the section's client
// width.
class TQELReportPaginate {
 public:
  // AGDI and ADoc are borrowed and must outlive the paginator.
  TQELReportPaginate(TQELGDI* AGDI, TQELLogDocEditor* ADoc);
  ~TQELReportPaginate();
  TQELReportPaginate(const TQELReportPaginate&) = delete;
  TQELReportPaginate& operator=(const TQELReportPaginate&) = delete;

  void Paginate();
  // The space after APara as laid out, in points.
  double SpaceAfter(TQELLogPara* APara) const;

 private:
  TQELGDI* FGDI;
  std::unique_ptr<TQELClientArea> FArea;
  std::unique_ptr<TQELPaginatorDoc> FPaginator;
  TQELLogDocEditor* FDoc;
};
