/*
 * A job runs from BeginDoc, which resets the flags and counters, through NewPage to EndDoc or
 * Abort; the page size outlives the job, and both paper and section sizes pass through
 * SizeFromPoints.
 */
#include "QEL/windows/QELPrinter_Linux.h"

#include <cmath>
#include <utility>

#include "Platform/Math.h"

TQELPrinterLinux::TQELPrinterLinux()
{
  double w = 0, h = 0;
  if (QELPrinterPaperSize) QELPrinterPaperSize(w, h);
  // Negated tests also catch NaN; one bad side replaces both.
  if (!(w > 0) || !(h > 0)) {
    w = 210;
    h = 297;
  }
  // Millimetres to points: 210 x 297 gives 595 x 842 after rounding.
  SizeFromPoints(w / 25.4 * 72, h / 25.4 * 72);
}

void TQELPrinterLinux::SizeFromPoints(double AWidthPt, double AHeightPt)
{
  // Sizes outside any paper (and NaN) are ignored.
  constexpr double kMaxPt = 1e6;
  if (!(AWidthPt > 0 && AWidthPt < kMaxPt) || !(AHeightPt > 0 && AHeightPt < kMaxPt)) return;
  FPageWidth = Round32(AWidthPt * PixelsPerInch / 72.0);
  FPageHeight = Round32(AHeightPt * PixelsPerInch / 72.0);
}

void TQELPrinterLinux::SetPortrait(bool AValue)
{
  // A square page counts as portrait, so swapping it changes nothing.
  if (AValue != GetPortrait()) std::swap(FPageWidth, FPageHeight);
}

void TQELPrinterLinux::Abort()
{
  FAborted = true;
  FPrinting = false;
}

void TQELPrinterLinux::BeginDoc()
{
  FPrinting = true;
  FAborted = false;
  FPageNumber = 1;
  FPageCount = 1;
}

void TQELPrinterLinux::EndDoc()
{
  FPrinting = false;
}

void TQELPrinterLinux::NewPage(TObject* ASEP)
{
  // Set before the handler runs, which then replaces the counting and sizing below.
  FSEP = ASEP;
  if (FNewPage) {
    FNewPage(this);
    return;
  }
  ++FPageNumber;
  ++FPageCount;
  double w = 0, h = 0;
  if (ASEP && FSEPPageSize && FSEPPageSize(ASEP, w, h)) SizeFromPoints(w, h);
}
