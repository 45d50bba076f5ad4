// PrintCore stand-in: a print session whose destination is a PDF file,
// drawn through Cairo's PDF surface.
//
// Use: PMCreateSession, PMSessionSetDestinationPDFFile, a page format with
// the paper size (PMCreatePageFormatWithPaperSize), then
// PMSessionBeginCGDocumentNoDialog, and per page
// PMSessionBeginPageNoDialog / PMSessionGetCGGraphicsContext (draw) /
// PMSessionEndPageNoDialog, finally PMSessionEndDocumentNoDialog and
// PMRelease of every object. Each page takes the paper size of the format
// passed to PMSessionBeginPageNoDialog (or the document's when nil), so
// pages of one file may differ in size.
//
// The document's context is flipped: origin at the top left of the paper,
// y down, one unit a point (as the toolkit's printer canvas). It is ONE
// object for the whole document (from PMSessionBeginCGDocumentNoDialog to
// PMSessionEndDocumentNoDialog; the session owns it), so a drawing device
// can keep it across pages: ending a page emits it and undoes saves the page
// left open; the text matrix and the rest of the state carry over. Ending
// the document writes and closes the file; a session released with an open
// document ends it first, so the file is always a complete PDF. Errors are
// answered as status codes, never raised.
#pragma once

#include <cstdint>
#include <string>

#include "Platform/MacShim/CoreGraphics.h"

typedef int32_t OSStatus;
inline constexpr OSStatus noErr = 0;
inline constexpr OSStatus kPMGeneralError = -30870;
inline constexpr OSStatus kPMInvalidParameter = -50;
// A call out of order (page outside a document, document twice ...).
inline constexpr OSStatus kPMOutOfScope = -30871;

typedef struct OpaquePMPrintSession* PMPrintSession;
typedef struct OpaquePMPageFormat* PMPageFormat;
typedef struct OpaquePMPrintSettings* PMPrintSettings;
typedef const void* PMObject;

// In points: top, left, bottom, right.
struct PMRect {
  double top;
  double left;
  double bottom;
  double right;
};

enum PMOrientation : uint16_t { kPMPortrait = 1, kPMLandscape = 2, kPMReversePortrait = 3, kPMReverseLandscape = 4 };

OSStatus PMCreateSession(PMPrintSession* ASession);
OSStatus PMCreatePrintSettings(PMPrintSettings* ASettings);
// A page format of AWidth x AHeight points (portrait as given). Sizes that
// are not finite or outside 1 .. 14400 points give kPMInvalidParameter.
OSStatus PMCreatePageFormatWithPaperSize(PMPageFormat* AFormat, double AWidth, double AHeight);
// Landscape swaps the page's width and height.
OSStatus PMSetOrientation(PMPageFormat AFormat, PMOrientation AOrientation, bool ALock);
OSStatus PMGetOrientation(PMPageFormat AFormat, PMOrientation* AOrientation);
// The paper rectangle: (0, 0, height, width) after orientation.
OSStatus PMGetAdjustedPaperRect(PMPageFormat AFormat, PMRect* ARect);
OSStatus PMGetAdjustedPageRect(PMPageFormat AFormat, PMRect* ARect);
OSStatus PMSetCopies(PMPrintSettings ASettings, uint32_t ACopies, bool ALock);
OSStatus PMGetCopies(PMPrintSettings ASettings, uint32_t* ACopies);
// Releases a session, page format or print settings; nil does nothing.
OSStatus PMRelease(PMObject AObject);

// UTF-8 path of the PDF file to write (stand-in for a file destination).
OSStatus PMSessionSetDestinationPDFFile(PMPrintSession ASession, const char* APath);
// Creates the file. kPMInvalidParameter without a destination or a format;
// kPMGeneralError when the file cannot be created.
OSStatus PMSessionBeginCGDocumentNoDialog(PMPrintSession ASession, PMPrintSettings ASettings, PMPageFormat AFormat);
// APageFrame is ignored.
OSStatus PMSessionBeginPageNoDialog(PMPrintSession ASession, PMPageFormat AFormat, const PMRect* APageFrame);
// The document's context (borrowed); nil without an open document (and
// kPMOutOfScope).
OSStatus PMSessionGetCGGraphicsContext(PMPrintSession ASession, CGContextRef* AContext);
OSStatus PMSessionEndPageNoDialog(PMPrintSession ASession);
OSStatus PMSessionEndDocumentNoDialog(PMPrintSession ASession);
// The first error of the session (noErr when none).
OSStatus PMSessionError(PMPrintSession ASession);
// Number of pages ended in the current or last document.
int32_t QELPMSessionPageCount(PMPrintSession ASession);
// What the session's first failure to make its file said (the file and the
// system's reason, as every save of the library says it); empty when none.
std::u16string QELPMSessionErrorText(PMPrintSession ASession);
// Ends the open document without writing its file (a job given up): the
// file at the destination stays as it was.
OSStatus QELPMSessionDiscardDocument(PMPrintSession ASession);
