// Test helpers of the toolkit classes: the macOS package started for one
// scope (and every process-wide hook put back afterwards, since the test
// program runs on the Linux back end otherwise), the test clock of the
// toolkit's timers, and small documents.
#pragma once

#include <cstdint>
#include <string>

#include "Platform/FmxShim/FmxPrinter.h"
#include "Platform/FmxShim/FmxTimer.h"
#include "QEL/foundation/QELFramework.h"
#include "QEL/macos/QELPlatform_Mac.h"

namespace qelfmxtest {

// Starts the package (Initialize) and, at the end of the scope, finishes it
// and restores the hooks the test program had.
class TFmxPackageScope {
 public:
  TFmxPackageScope()
      : FFactory(G_QELClassFactory),
        FPrinter(G_QELPrinter),
        FClipboard(G_QELClipboard),
        FFonts(QELGetAvailableFonts),
        FOpenURL(QELOpenURL),
        FPathToUrl(QELPathToUrl),
        FDecodeURL(QELDecodeURL),
        FPPIX(QELScreenPPIX),
        FPPIY(QELScreenPPIY),
        FPaper(QELPrinterPaperSize)
  {
    Initialize();
  }
  ~TFmxPackageScope()
  {
    Finalize();
    G_QELClassFactory = FFactory;
    G_QELPrinter = FPrinter;
    G_QELClipboard = FClipboard;
    QELGetAvailableFonts = FFonts;
    QELOpenURL = FOpenURL;
    QELPathToUrl = FPathToUrl;
    QELDecodeURL = FDecodeURL;
    QELScreenPPIX = FPPIX;
    QELScreenPPIY = FPPIY;
    QELPrinterPaperSize = FPaper;
  }
  TFmxPackageScope(const TFmxPackageScope&) = delete;
  TFmxPackageScope& operator=(const TFmxPackageScope&) = delete;

 private:
  TQELClassFactory FFactory;
  TQELPrinter* FPrinter;
  TQELClipboard* FClipboard;
  TQELGetAvailableFonts FFonts;
  TQELOpenURL FOpenURL;
  TQELPathToUrl FPathToUrl;
  TQELDecodeURL FDecodeURL;
  TQELScreenPPIX FPPIX;
  TQELScreenPPIY FPPIY;
  TQELPrinterPaperSize FPaper;
};

// The toolkit timers' clock, moved by hand for one scope.
class TFmxTestClock {
 public:
  TFmxTestClock() { Fmx::TimerLoop().SetClock([this] { return FNow; }); }
  ~TFmxTestClock() { Fmx::TimerLoop().SetClock(nullptr); }
  TFmxTestClock(const TFmxTestClock&) = delete;
  TFmxTestClock& operator=(const TFmxTestClock&) = delete;
  // Moves the clock and fires what is due; answers the events called.
  int Advance(int64_t AMs)
  {
    FNow += AMs;
    return Fmx::TimerLoop().ProcessTimers(FNow);
  }

 private:
  int64_t FNow = 1000000;
};

// The toolkit printer set to a file and a paper for one scope (portrait,
// A4 afterwards).
class TFmxPrinterScope {
 public:
  TFmxPrinterScope(const std::string& AFile, double AWidthPt, double AHeightPt)
  {
    Fmx::Printer().SetFileName(AFile);
    Fmx::Printer().SetPaperSize(AWidthPt, AHeightPt);
    Fmx::Printer().SetOrientation(Fmx::TPrinterOrientation::poPortrait);
  }
  ~TFmxPrinterScope()
  {
    Fmx::Printer().Abort();
    Fmx::Printer().SetFileName("");
    Fmx::Printer().SetPaperSize(595.28, 841.89);
    Fmx::Printer().SetOrientation(Fmx::TPrinterOrientation::poPortrait);
  }
  TFmxPrinterScope(const TFmxPrinterScope&) = delete;
  TFmxPrinterScope& operator=(const TFmxPrinterScope&) = delete;
};

}  // namespace qelfmxtest
