// The null printer of the Linux back end: it keeps the printing state and
// counts pages but draws nothing. Its device resolution is 72 pixels per
// inch, so page sizes are in points.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "Platform/StringList.h"
#include "QEL/foundation/QELFramework.h"

class TQELPrinterLinux : public TQELPrinter {
 public:
  // Pixels per inch of the null printer's pages.
  static constexpr int32_t PixelsPerInch = 72;

  // Tells the page size in points of the section properties handed to
  // NewPage; False leaves the page size as it is.
  using TSEPPageSize = std::function<bool(TObject* ASEP, double& AWidthPt, double& AHeightPt)>;

  // The page starts at the paper size of QELPrinterPaperSize (A4 without it).
  TQELPrinterLinux();

  int32_t GetPageHeight() override { return FPageHeight; }
  int32_t GetPageNumber() override { return FPageNumber; }
  int32_t GetPageWidth() override { return FPageWidth; }
  bool GetPortrait() override { return FPageHeight >= FPageWidth; }
  std::u16string GetTitle() override { return FTitle; }
  // The three page setters do nothing: the page size follows the sections.
  void SetPageHeight(int32_t) override {}
  void SetPageNumber(int32_t) override {}
  void SetPageWidth(int32_t) override {}
  // Swaps width and height when the orientation changes.
  void SetPortrait(bool AValue) override;
  void SetTitle(const std::u16string& AValue) override { FTitle = AValue; }
  void Abort() override;
  // Page 1 begins.
  void BeginDoc() override;
  void EndDoc() override;
  // Keeps ASEP; calls OnNewPage when assigned, otherwise starts the next
  // page, sized from ASEP.
  void NewPage(TObject* ASEP) override;
  void Refresh() override {}
  bool Aborted() override { return FAborted; }
  int32_t Copies() override { return 1; }
  int32_t _Count() override { return 0; }
  TStringList* Fonts() override { return &FFonts; }
  bool Printing() override { return FPrinting; }
  void* Handle() override { return nullptr; }

  // Pages started since the last BeginDoc.
  int32_t GetPageCount() const { return FPageCount; }
  // How NewPage reads a section's page size (installed by the back end).
  void SetSEPPageSize(TSEPPageSize AValue) { FSEPPageSize = std::move(AValue); }

 private:
  void SizeFromPoints(double AWidthPt, double AHeightPt);

  std::u16string FTitle;
  int32_t FPageWidth = 0;
  int32_t FPageHeight = 0;
  int32_t FPageNumber = 0;
  int32_t FPageCount = 0;
  bool FPrinting = false;
  bool FAborted = false;
  TStringList FFonts;
  TSEPPageSize FSEPPageSize;
};
