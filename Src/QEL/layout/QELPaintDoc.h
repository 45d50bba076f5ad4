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
  int32_t FFirstPage = 0, FLastPage = 2147483647;
};
