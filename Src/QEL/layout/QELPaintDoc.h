// The document painter: a paginated main document on a drawing device.
//
// TQELPaintDoc places the pages in a scrolled view, paints the grey desk
// around them and, for each visible page (or each page of a print range),
// the page background, optional margin guides, the header and footer,
// floating graphics, the body text and the footnotes under a separator
// line. Text is painted by a page renderer made for each painting. Users
// set the document, the view area, the scroll position and the page range,
// then call CalcArea, CalcPagesScroll and PaintDoc; printing brackets its
// painting with SaveArea / RestoreArea. Whether the painting is for a
// screen or a printer is the device's printing flag.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "Platform/Types.h"

class TQELGDI;
class TQELArea;
class TQELClientArea;
class TQELLogDocEditor;

class TQELPaintDoc : public TObject {
 public:
  // AGDI is borrowed; the page range is 0 .. 2147483647.
  explicit TQELPaintDoc(TQELGDI* AGDI);
  ~TQELPaintDoc() override;
  TQELPaintDoc(const TQELPaintDoc&) = delete;
  TQELPaintDoc& operator=(const TQELPaintDoc&) = delete;

  // FArea from the section of the document's first page (its own section
  // while it has no pages), in device pixels.
  void CalcArea();
  // CalcArea, then every page placed in the view: centred when narrower
  // than the view, else scrolled by FScrollX; one above the other with the
  // document's inter-page gap on screen and none when printing.
  void CalcPagesScroll();
  // Paints the pages of the range (printing) or those in the view area
  // (screen). APaintScreen is not consulted: the device decides.
  void PaintDoc(bool APaintScreen);
  // Keeps FArea and FScrArea, then makes both a print area of ANewWidth x
  // ANewHeight pixels with the section's top and bottom margins. AGDI is
  // not used.
  void SaveArea(int32_t ANewWidth, int32_t ANewHeight, TQELGDI* AGDI);
  void RestoreArea();
  // The header (footer) document for page index APage, its page placed on
  // the body page; nil when there is none (or it was never laid out).
  TQELLogDocEditor* GetAndUpdateHeader(int32_t APage);
  TQELLogDocEditor* GetAndUpdateFooter(int32_t APage);

  TQELGDI* FGDI;                          // borrowed
  std::unique_ptr<TQELClientArea> FArea;  // one page and its text area, pixels
  TQELArea* FScrArea = nullptr;           // borrowed: the view's painting rectangle
  int32_t FScrollX = 0, FScrollY = 0;
  TQELLogDocEditor* FDocument = nullptr;  // borrowed
  bool FShowMargins = false;
  // Fields are shaded grey in the view (never on printed pages).
  bool FShowFields = true;
  int32_t FFirstPage = 0, FLastPage = 2147483647;

  // ---- Repainting only what changed (an editor's view after a keystroke)
  //
  // With FPartialRepaint set and FBeginPaintRect, FEndPaintRect and
  // FSurfaceId assigned, a screen PaintDoc compares the visible pages with
  // what the previous PaintDoc left in the device and paints only the band
  // of the view whose rows changed (their old and new places), all else
  // staying as painted: the pixels are those a whole repaint would give.
  // The whole view is painted when there is nothing to compare with, when
  // the view, the device's surface, the scroll position, the page count or
  // a visible page's place changed, when the selection changed, and while
  // the visible pages hold what this comparison cannot follow (floating,
  // paragraph-anchored or inline graphics, footnotes, list numbers,
  // paragraph shading or borders, underlines, tabs, fields, hyperlinks,
  // tracked changes, table rows split by a page edge, enforced protection).
  bool FPartialRepaint = false;
  // Restrict every drawing to pixels AX1 <= x < AX2, AY1 <= y < AY2, and
  // lift the restriction again.
  std::function<void(int32_t AX1, int32_t AY1, int32_t AX2, int32_t AY2)> FBeginPaintRect;
  std::function<void()> FEndPaintRect;
  // Changes whenever the device's pixels may have been lost.
  std::function<uint64_t()> FSurfaceId;
  // Forgets what was painted: the next PaintDoc paints the whole view. A
  // caller that draws over the painted view calls it.
  void InvalidateView();

  // What the last PaintDoc did: the whole view, a band of it (view pixels
  // FLastBandY1 <= y < FLastBandY2), or nothing because nothing changed.
  enum TQELRepaintKind : uint8_t { arkWhole = 0, arkBand, arkNothing };
  TQELRepaintKind FLastRepaint = arkWhole;
  int32_t FLastBandY1 = 0, FLastBandY2 = 0;

 private:
  struct TViewShot;
  // Paints pages AFirst..ALast; with ABand only what meets view rows
  // ABandY1 <= y < ABandY2.
  void PaintRange(int32_t AFirst, int32_t ALast, bool ABand, double ABandY1, double ABandY2);
  std::unique_ptr<TViewShot> TakeShot(int32_t AFirst, int32_t ALast);
  std::unique_ptr<TViewShot> FShot;  // what the last screen painting showed
};

// What a preview scrolls over, in pixels: AWidth the widest page, AHeight
// every page's own height (a landscape section's pages are lower and wider
// than portrait ones) stacked with AGap pixels above each page and below
// the last. The pages are placed (CalcPagesScroll) to be measured; without
// pages AWidth is the page area's width and AHeight one gap.
void QELPreviewExtent(TQELLogDocEditor* ADocument, TQELPaintDoc* APainter, double AGap, double& AWidth,
                      double& AHeight);

// What a print run hands on after painting page APageIndex (0-based) of
// APageCount.
using TQELPagePaintedEvent = std::function<void(int32_t APageIndex, int32_t APageCount)>;

// The pixel size every page of a print of ADocument at the given
// resolution has: the size of the document's first-page section (its own
// section while it has no pages), round(points x pixels per inch / 72),
// 1 at least. Raises QELException for a size past the integer range.
void QELPrintPageSize(TQELLogDocEditor* ADocument, int32_t APixelsPerInchX, int32_t APixelsPerInchY,
                      int32_t& AWidth, int32_t& AHeight);

// Paints pages AFirstPage .. ALastPage (0-based, clamped to the pages
// there are) of APainter's document, laid out and placed already, one
// painting a page, each at the surface's origin, APagePainted running
// after each. The painter's own page breaks go to the process-wide
// printer, which a print to pictures leaves alone. Answers the number of
// pages of the layout.
int32_t QELPaintEachPage(TQELPaintDoc* APainter, const TQELPagePaintedEvent& APagePainted, int32_t AFirstPage,
                         int32_t ALastPage);

// Prints ADocument on AGDI page by page. AGDI must be printing (BeginPrint
// on a surface of QELPrintPageSize) at the resolution wanted: the document
// is laid out afresh on AGDI for the text width of its section, then each
// page from AFirstPage to ALastPage (0-based, clamped to the pages there
// are) is painted alone at the surface's origin, and APagePainted runs
// after it; there the caller takes the page's pixels and readies the
// surface for the next page. Pages are not separated through the
// process-wide printer. Answers the number of pages of the layout. The
// document is left marked dirty, so the next screen painting lays it out
// again at the screen's resolution. Raises QELException when AGDI is not
// printing.
int32_t QELPrintPages(TQELLogDocEditor* ADocument, TQELGDI* AGDI, const TQELPagePaintedEvent& APagePainted,
                      int32_t AFirstPage = 0, int32_t ALastPage = 2147483647);
