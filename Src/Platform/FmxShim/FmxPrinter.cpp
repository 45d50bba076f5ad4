/*
 * Runs a print job that writes a PDF through a PrintCore session. BeginDoc opens session, format,
 * document and first page; NewPage closes one page and opens the next; EndDoc or Abort closes the
 * job. A non-null FSession is what marks a job as open, so each way out goes through Release.
 * Nonzero statuses passed to Check become EPrinter.
 */
#include "Platform/FmxShim/FmxPrinter.h"

#include <cmath>
#include <cstdio>
#include <string>

#include "Platform/MacShim/AppKit.h"
#include "Platform/MacShim/CoreFoundation.h"

namespace Fmx {

namespace {

// A null string gives an empty one. The argument is only borrowed and is not released here.
std::u16string FmxCFToString(CFStringRef AString)
{
  if (!AString) return {};
  const CFIndex len = CFStringGetLength(AString);
  std::u16string out(size_t(len), u'\0');
  if (len > 0) CFStringGetCharacters(AString, CFRangeMake(0, len), reinterpret_cast<UniChar*>(out.data()));
  return out;
}

}  // namespace

TPrinter::TPrinter() = default;

TPrinter::~TPrinter()
{
  // A job left open still ends as a complete file.
  if (FSession) {
    // The statuses are dropped, since an exception leaving a destructor would end the process.
    PMSessionEndPageNoDialog(FSession);
    PMSessionEndDocumentNoDialog(FSession);
  }
  Release();
}

void TPrinter::Check(OSStatus AStatus, const char16_t* AWhat, const std::u16string& AWhy)
{
  // Where the session says which file failed and why, that is the message.
  if (AStatus != noErr) throw EPrinter(AWhy.empty() ? std::u16string(u"Printing failed: ") + AWhat : AWhy);
}

void TPrinter::SetPaperSize(double AWidthPt, double AHeightPt)
{
  if (Printing()) return;
  if (!std::isfinite(AWidthPt) || !std::isfinite(AHeightPt) || AWidthPt < 1 || AHeightPt < 1 || AWidthPt > 14400 ||
      AHeightPt > 14400)
    throw EPrinter(u"Invalid paper size");
  FPaperWidthPt = AWidthPt;
  FPaperHeightPt = AHeightPt;
}

double TPrinter::GetPaperWidthPt() const
{
  // Landscape swaps the stored portrait sides: 595.28 x 841.89 reads as 841.89 x 595.28, so
  // PageWidth is 842 and PageHeight 595.
  return FOrientation == TPrinterOrientation::poLandscape ? FPaperHeightPt : FPaperWidthPt;
}

double TPrinter::GetPaperHeightPt() const
{
  return FOrientation == TPrinterOrientation::poLandscape ? FPaperWidthPt : FPaperHeightPt;
}

int32_t TPrinter::PageWidth() const { return int32_t(std::nearbyint(GetPaperWidthPt())); }

int32_t TPrinter::PageHeight() const { return int32_t(std::nearbyint(GetPaperHeightPt())); }

TStringList* TPrinter::Fonts()
{
  if (!FFontsListed) {
    // Set before the query, so a missing list is not asked for again. The printer owns the
    // returned list.
    FFontsListed = true;
    if (CFArrayRef fonts = NSFontManagerCopyAvailableFonts()) {
      for (CFIndex i = 0; i < CFArrayGetCount(fonts); ++i)
        FFonts.Add(FmxCFToString(static_cast<CFStringRef>(CFArrayGetValueAtIndex(fonts, i))));
      CFRelease(fonts);
    }
  }
  return &FFonts;
}

// Works on a partly built job too, as each reference is tested. The context belongs to the session
// and is only forgotten.
void TPrinter::Release()
{
  FContext = nullptr;
  if (FFormat) PMRelease(FFormat);
  FFormat = nullptr;
  if (FSession) PMRelease(FSession);
  FSession = nullptr;
}

void TPrinter::BeginPage()
{
  Check(PMSessionBeginPageNoDialog(FSession, FFormat, nullptr), u"a page cannot begin");
  Check(PMSessionGetCGGraphicsContext(FSession, &FContext), u"the page has no context");
  // Counted only once the page has begun and its context is known.
  ++FPageNumber;
}

void TPrinter::BeginDoc()
{
  if (FSession) throw EPrinter(u"Printing in progress");
  if (FFileName.empty()) throw EPrinter(u"Printer has no output file");
  FAborted = false;
  FPageNumber = 0;
  FPagesPrinted = 0;
  // Any failure below releases what was created, so Printing() is false again and BeginDoc can be
  // retried.
  try {
    Check(PMCreateSession(&FSession), u"no session");
    Check(PMCreatePageFormatWithPaperSize(&FFormat, FPaperWidthPt, FPaperHeightPt), u"invalid paper");
    // The format is made from the portrait sides and turned here; passing swapped sides as well
    // would turn it twice.
    if (FOrientation == TPrinterOrientation::poLandscape) Check(PMSetOrientation(FFormat, kPMLandscape, false), u"orientation");
    Check(PMSessionSetDestinationPDFFile(FSession, FFileName.c_str()), u"no destination");
    // The status is stored first so that the error text is read after the call that may set it.
    const OSStatus begun = PMSessionBeginCGDocumentNoDialog(FSession, nullptr, FFormat);
    Check(begun, u"the file cannot be created", QELPMSessionErrorText(FSession));
    BeginPage();
  } catch (...) {
    Release();
    FPageNumber = 0;
    throw;
  }
}

void TPrinter::NewPage()
{
  if (!FSession) throw EPrinter(u"Printer is not printing");
  Check(PMSessionEndPageNoDialog(FSession), u"the page cannot end");
  FContext = nullptr;
  BeginPage();
}

void TPrinter::NewPage(double AWidthPt, double AHeightPt)
{
  if (!FSession) throw EPrinter(u"Printer is not printing");
  const bool usable = std::isfinite(AWidthPt) && std::isfinite(AHeightPt) && AWidthPt >= 1 && AHeightPt >= 1 &&
                      AWidthPt <= 14400 && AHeightPt <= 14400;
  if (usable) {
    PMPageFormat format = nullptr;
    // The session copies the size when the page begins, so the page before
    // gives its format up here.
    if (PMCreatePageFormatWithPaperSize(&format, AWidthPt, AHeightPt) == noErr && format) {
      // The old format is released only when its replacement exists; otherwise the next page
      // reuses it. Later plain NewPage calls keep the new paper.
      if (FFormat) PMRelease(FFormat);
      FFormat = format;
    }
  }
  NewPage();
}

void TPrinter::EndDoc()
{
  if (!FSession) return;
  const OSStatus endPage = PMSessionEndPageNoDialog(FSession);
  const OSStatus endDoc = PMSessionEndDocumentNoDialog(FSession);
  // Error text and page count must be read before Release drops the session. The statuses are
  // checked after it, so a failed job still leaves the printer ready for another.
  const std::u16string why = QELPMSessionErrorText(FSession);
  FPagesPrinted = QELPMSessionPageCount(FSession);
  Release();
  FPageNumber = 0;
  Check(endPage, u"the page cannot end");
  Check(endDoc, u"the file cannot be written", why);
}

void TPrinter::Abort()
{
  if (!FSession) return;
  QELPMSessionDiscardDocument(FSession);
  Release();
  FPageNumber = 0;
  FAborted = true;
}

TPrinter& Printer()
{
  // Created on the first call; its destructor at normal exit finishes a job still open.
  static TPrinter printer;
  return printer;
}

}  // namespace Fmx
