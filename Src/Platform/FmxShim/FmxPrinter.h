// The toolkit's printer, writing a PDF file through the PrintCore
// stand-in.
//
// The paper is set in points (A4 at first) and turned by the orientation;
// at the printer's 72 pixels per inch PageWidth and PageHeight are the
// paper's size in points, rounded. Between BeginDoc and EndDoc, Context
// answers the flipped page context (origin top left, one unit a point);
// NewPage ends the page and starts the next one on the same paper, or on
// a paper of its own (a section's page size).
//
// Output goes to FileName, written whole when EndDoc finishes the job (a
// failure leaves the file as it was); Abort ends the job without writing
// it. Failures (no file name, a file that cannot be made, calls out of
// order) raise EPrinter; a file that cannot be made is named with the
// system's reason, as every save of the library names it ("Cannot create
// file "out.pdf". Permission denied"). EndDoc and Abort outside a job do
// nothing.
#pragma once

#include <cstdint>
#include <string>

#include "Platform/FmxShim/FmxTypes.h"
#include "Platform/MacShim/PrintCore.h"
#include "Platform/QELException.h"
#include "Platform/StringList.h"

namespace Fmx {

class EPrinter : public QELException {
  using QELException::QELException;
};

class TPrinter {
 public:
  TPrinter();
  ~TPrinter();
  TPrinter(const TPrinter&) = delete;
  TPrinter& operator=(const TPrinter&) = delete;

  // ---- Settings ----------------------------------------------------------------
  const std::string& GetFileName() const { return FFileName; }
  void SetFileName(const std::string& AValue) { FFileName = AValue; }
  // Portrait paper size in points; 1 .. 14400 each, else EPrinter. Ignored
  // while printing.
  void SetPaperSize(double AWidthPt, double AHeightPt);
  double GetPaperWidthPt() const;   // after orientation
  double GetPaperHeightPt() const;  // after orientation
  TPrinterOrientation GetOrientation() const { return FOrientation; }
  void SetOrientation(TPrinterOrientation AValue) { FOrientation = AValue; }
  const std::u16string& GetTitle() const { return FTitle; }
  void SetTitle(const std::u16string& AValue) { FTitle = AValue; }
  int32_t GetCopies() const { return FCopies; }
  void SetCopies(int32_t AValue) { FCopies = AValue < 1 ? 1 : AValue; }

  int32_t PageWidth() const;
  int32_t PageHeight() const;
  // 1-based number of the current page; 0 outside a job.
  int32_t PageNumber() const { return FPageNumber; }
  bool Printing() const { return FSession != nullptr; }
  bool Aborted() const { return FAborted; }
  // The names of the installed fonts (the font manager's list), listed on
  // first use.
  TStringList* Fonts();

  // ---- Job -------------------------------------------------------------------------
  void BeginDoc();
  void NewPage();
  // The next page on paper of AWidthPt x AHeightPt points, as given (the
  // orientation does not turn it); a size outside 1 .. 14400 keeps the
  // paper of the page before.
  void NewPage(double AWidthPt, double AHeightPt);
  void EndDoc();
  void Abort();
  void Refresh() {}
  // The page's context between BeginDoc and EndDoc; nil otherwise.
  CGContextRef Context() const { return FContext; }
  // Pages finished by the last job.
  int32_t PagesPrinted() const { return FPagesPrinted; }

 private:
  void BeginPage();
  void Release();
  static void Check(OSStatus AStatus, const char16_t* AWhat, const std::u16string& AWhy = std::u16string());

  std::string FFileName;
  double FPaperWidthPt = 595.28;
  double FPaperHeightPt = 841.89;
  TPrinterOrientation FOrientation = TPrinterOrientation::poPortrait;
  std::u16string FTitle;
  int32_t FCopies = 1;
  int32_t FPageNumber = 0;
  int32_t FPagesPrinted = 0;
  bool FAborted = false;
  bool FFontsListed = false;
  TStringList FFonts;
  PMPrintSession FSession = nullptr;
  PMPageFormat FFormat = nullptr;
  CGContextRef FContext = nullptr;  // borrowed from the session
};

// The process's printer.
TPrinter& Printer();

}  // namespace Fmx
