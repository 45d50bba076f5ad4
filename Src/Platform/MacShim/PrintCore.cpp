/*
 * Collects a PDF in memory through a Cairo stream surface and puts it on disk in one atomic write
 * when the document ends. A session moves from destination to open document to open page and back:
 * a non-null Pdf marks an open document, InPage an open page, and calls out of that order give
 * kPMOutOfScope. Failures recorded through Fail keep only the first status, while each call still
 * returns its own. Page formats carry the paper size and orientation from which both the document
 * and its pages take their dimensions.
 */
#include "Platform/MacShim/PrintCore.h"

#include <cairo-pdf.h>
#include <cairo.h>

#include <cerrno>
#include <cmath>
#include <string>
#include <utility>

#include "Platform/MacShim/MacShimObjects.h"
#include "Platform/Files.h"
#include "Platform/QELException.h"
#include "Platform/Streams.h"
#include "Platform/Strings.h"

struct OpaquePMPageFormat : TQELMacObject {
  double Width = 612;
  double Height = 792;
  PMOrientation Orientation = kPMPortrait;
  // The page size after orientation.
  std::pair<double, double> Size() const
  {
    // Both landscape values swap the sides, so 612 x 792 becomes 792 x 612; reverse portrait keeps
    // them.
    const bool land = Orientation == kPMLandscape || Orientation == kPMReverseLandscape;
    return land ? std::make_pair(Height, Width) : std::make_pair(Width, Height);
  }
};

struct OpaquePMPrintSettings : TQELMacObject {
  uint32_t Copies = 1;
};

struct OpaquePMPrintSession : TQELMacObject {
  std::string Path;
  // Cairo's write callback holds the address of this string, so the session must stay in place
  // while Pdf is open.
  std::string Bytes;  // the PDF being made; EndDocument writes it to Path
  cairo_surface_t* Pdf = nullptr;
  CGContextRef Page = nullptr;
  // Fallback size for a page begun without a format of its own.
  std::pair<double, double> DocSize{612, 792};
  bool InPage = false;
  OSStatus Error = noErr;
  std::u16string ErrorText;  // what the first failure to make the file said
  int32_t Pages = 0;
  ~OpaquePMPrintSession() override;
  OSStatus Fail(OSStatus AStatus)
  {
    if (Error == noErr) Error = AStatus;
    return AStatus;
  }
  OSStatus Fail(OSStatus AStatus, const std::u16string& AText)
  {
    // Kept apart from Error: after an earlier out-of-order call, the first file failure can still
    // record its text. An empty text leaves the slot free.
    if (ErrorText.empty()) ErrorText = AText;
    return Fail(AStatus);
  }
  void EndPage();
  // Finishes the document; its file is written when AWrite.
  OSStatus EndDocument(bool AWrite = true);
};

namespace {
constexpr double kPMMaxSide = 14400;  // the largest PDF page side, in points
}

void OpaquePMPrintSession::EndPage()
{
  if (!InPage) return;
  // Saves the page left open do not reach into the next page.
  while (!Page->Stack.empty()) CGContextRestoreGState(Page);
  // Emits the page and leaves Cairo on a fresh one, which is when the next page may set another
  // size.
  cairo_show_page(Page->Cr);
  InPage = false;
  ++Pages;
}

OSStatus OpaquePMPrintSession::EndDocument(bool AWrite)
{
  if (!Pdf) return Fail(kPMOutOfScope);
  // Does nothing between pages; a page still open is emitted and counted before the surface
  // closes.
  EndPage();
  CGContextRelease(Page);
  Page = nullptr;
  // Finishing pushes the rest of the PDF through the callback, so Bytes is complete only from here
  // on. The status is read after it, and before the surface is destroyed, to catch errors from
  // this last step too.
  cairo_surface_finish(Pdf);
  bool ok = cairo_surface_status(Pdf) == CAIRO_STATUS_SUCCESS;
  cairo_surface_destroy(Pdf);
  Pdf = nullptr;
  std::u16string why;
  // The file is written whole or not at all (the old one stays).
  if (ok && AWrite) {
    try {
      WriteFileAtomic(FileNameFromNative(Path), Bytes);
    } catch (const EFCreateError& e) {
      ok = false;
      why = e.Message();
    }
  }
  Bytes.clear();
  // When Cairo itself failed, why is empty and only the status is recorded.
  return ok ? noErr : Fail(kPMGeneralError, why);
}

// Releasing a session with an open document writes the file. To drop the job instead, call
// QELPMSessionDiscardDocument before the release.
OpaquePMPrintSession::~OpaquePMPrintSession()
{
  // A session given up with an open document still leaves a complete file.
  if (Pdf) EndDocument();
}

OSStatus PMCreateSession(PMPrintSession* ASession)
{
  if (!ASession) return kPMInvalidParameter;
  *ASession = new OpaquePMPrintSession;
  return noErr;
}

OSStatus PMCreatePrintSettings(PMPrintSettings* ASettings)
{
  if (!ASettings) return kPMInvalidParameter;
  *ASettings = new OpaquePMPrintSettings;
  return noErr;
}

OSStatus PMCreatePageFormatWithPaperSize(PMPageFormat* AFormat, double AWidth, double AHeight)
{
  if (!AFormat) return kPMInvalidParameter;
  *AFormat = nullptr;
  // NaN compares false with every bound, so it needs the explicit finite test. Both limits are
  // inclusive: 1 and 14400 are accepted.
  if (!std::isfinite(AWidth) || !std::isfinite(AHeight) || AWidth < 1 || AHeight < 1 || AWidth > kPMMaxSide ||
      AHeight > kPMMaxSide)
    return kPMInvalidParameter;
  auto* f = new OpaquePMPageFormat;
  f->Width = AWidth;
  f->Height = AHeight;
  *AFormat = f;
  return noErr;
}

OSStatus PMSetOrientation(PMPageFormat AFormat, PMOrientation AOrientation, bool)
{
  if (!AFormat || AOrientation < kPMPortrait || AOrientation > kPMReverseLandscape) return kPMInvalidParameter;
  AFormat->Orientation = AOrientation;
  return noErr;
}

OSStatus PMGetOrientation(PMPageFormat AFormat, PMOrientation* AOrientation)
{
  if (!AFormat || !AOrientation) return kPMInvalidParameter;
  *AOrientation = AFormat->Orientation;
  return noErr;
}

OSStatus PMGetAdjustedPaperRect(PMPageFormat AFormat, PMRect* ARect)
{
  if (!AFormat || !ARect) return kPMInvalidParameter;
  // PMRect lists bottom before right, hence h before w: landscape 612 x 792 paper gives {0, 0,
  // 612, 792}.
  const auto [w, h] = AFormat->Size();
  *ARect = PMRect{0, 0, h, w};
  return noErr;
}

OSStatus PMGetAdjustedPageRect(PMPageFormat AFormat, PMRect* ARect) { return PMGetAdjustedPaperRect(AFormat, ARect); }

OSStatus PMSetCopies(PMPrintSettings ASettings, uint32_t ACopies, bool)
{
  if (!ASettings || ACopies == 0) return kPMInvalidParameter;
  ASettings->Copies = ACopies;
  return noErr;
}

OSStatus PMGetCopies(PMPrintSettings ASettings, uint32_t* ACopies)
{
  if (!ASettings || !ACopies) return kPMInvalidParameter;
  *ACopies = ASettings->Copies;
  return noErr;
}

OSStatus PMRelease(PMObject AObject)
{
  // noErr comes back whatever the release does, so a caller who needs the outcome of the write
  // ends the document first.
  CFRelease(AObject);
  return noErr;
}

OSStatus PMSessionSetDestinationPDFFile(PMPrintSession ASession, const char* APath)
{
  if (!ASession || !APath || !*APath) return kPMInvalidParameter;
  // The path is read again when the document ends, so it may not change while one is open.
  if (ASession->Pdf) return ASession->Fail(kPMOutOfScope);
  ASession->Path = APath;
  return noErr;
}

OSStatus PMSessionBeginCGDocumentNoDialog(PMPrintSession ASession, PMPrintSettings, PMPageFormat AFormat)
{
  if (!ASession) return kPMInvalidParameter;
  if (ASession->Pdf) return ASession->Fail(kPMOutOfScope);
  if (!AFormat || ASession->Path.empty()) return ASession->Fail(kPMInvalidParameter);
  // The file itself is written when the document ends; a folder that is
  // not there fails now, before any page is drawn, and says so as the save
  // would.
  const std::u16string name = FileNameFromNative(ASession->Path);
  const std::u16string dir = ExtractFileDir(name);
  // A bare file name has no folder part and skips this test.
  if (!dir.empty() && !DirectoryExists(dir))
    return ASession->Fail(kPMGeneralError, u"Cannot create file \"" + name + u"\". " + SystemErrorText(ENOENT));
  ASession->DocSize = AFormat->Size();
  // Reset here rather than at the end, so the count can still be read after the document has
  // ended.
  ASession->Pages = 0;
  ASession->Bytes.clear();
  cairo_surface_t* pdf = cairo_pdf_surface_create_for_stream(
      [](void* AClosure, const unsigned char* AData, unsigned int ALength) {
        static_cast<std::string*>(AClosure)->append(reinterpret_cast<const char*>(AData), ALength);
        return CAIRO_STATUS_SUCCESS;
      },
      &ASession->Bytes, ASession->DocSize.first, ASession->DocSize.second);
  // Cairo reports failure through an error surface rather than null, and that surface has to be
  // destroyed as well.
  if (cairo_surface_status(pdf) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(pdf);
    return ASession->Fail(kPMGeneralError);
  }
  cairo_pdf_surface_set_metadata(pdf, CAIRO_PDF_METADATA_CREATOR, "folio_fmx");
  ASession->Page = QELCGContextCreateFlipped(pdf, ASession->DocSize.first, ASession->DocSize.second);
  if (!ASession->Page) {
    cairo_surface_destroy(pdf);
    return ASession->Fail(kPMGeneralError);
  }
  // Set only once surface and context both exist, so a failed begin leaves no document open and
  // can be tried again.
  ASession->Pdf = pdf;
  return noErr;
}

OSStatus PMSessionBeginPageNoDialog(PMPrintSession ASession, PMPageFormat AFormat, const PMRect*)
{
  if (!ASession) return kPMInvalidParameter;
  if (!ASession->Pdf || ASession->InPage) return ASession->Fail(kPMOutOfScope);
  const auto [w, h] = AFormat ? AFormat->Size() : ASession->DocSize;
  // Cairo takes a new size only before anything is drawn on the current page, so this belongs to
  // the start of the page.
  cairo_pdf_surface_set_size(ASession->Pdf, w, h);
  ASession->Page->ReportedWidth = w;
  ASession->Page->ReportedHeight = h;
  ASession->InPage = true;
  return noErr;
}

OSStatus PMSessionGetCGGraphicsContext(PMPrintSession ASession, CGContextRef* AContext)
{
  // Works between pages too, as the context lives as long as the document. A call without one
  // returns kPMOutOfScope but does not become the session's error.
  if (!ASession || !AContext) return kPMInvalidParameter;
  *AContext = ASession->Page;
  return ASession->Page ? noErr : kPMOutOfScope;
}

OSStatus PMSessionEndPageNoDialog(PMPrintSession ASession)
{
  if (!ASession) return kPMInvalidParameter;
  if (!ASession->InPage) return ASession->Fail(kPMOutOfScope);
  ASession->EndPage();
  return noErr;
}

OSStatus PMSessionEndDocumentNoDialog(PMPrintSession ASession)
{
  if (!ASession) return kPMInvalidParameter;
  return ASession->EndDocument();
}

OSStatus PMSessionError(PMPrintSession ASession) { return ASession ? ASession->Error : kPMInvalidParameter; }

int32_t QELPMSessionPageCount(PMPrintSession ASession) { return ASession ? ASession->Pages : 0; }

std::u16string QELPMSessionErrorText(PMPrintSession ASession)
{
  return ASession ? ASession->ErrorText : std::u16string();
}

OSStatus QELPMSessionDiscardDocument(PMPrintSession ASession)
{
  if (!ASession) return kPMInvalidParameter;
  // An open page is still ended and counted; only the write is left out.
  return ASession->EndDocument(false);
}
