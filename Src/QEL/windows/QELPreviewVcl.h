// The preview and print components: a host shows and prints a document
// with them, without the editor.
//
// TQELPreviewVcl is a scrollable print-preview control; TQELPrintVcl a
// non-visual printing component. Both re-paginate the document with a fresh
// paginator on their own drawing device and paint its pages with a page
// painter. TQELPrintVcl prints on the process's printer (G_QELPrinter), and
// its second Print form paints on any drawing device (the PDF writer prints
// through it onto the PDF device). Both leave the document dirty after
// printing, so a later screen paint lays it out again at screen resolution.
#pragma once

#include <cstdint>
#include <memory>

#include "QEL/windows/QELComponentVCL.h"

class TQELClientArea;
class TQELGDI;
class TQELLogDocEditor;
class TQELPaintDoc;
class TQELScrollBarVcl;

class TQELPreviewVcl : public TQELControlEditVCL {
 public:
  // Run time: 200 x 200, scroll-bar models linked to the control's bars,
  // the painter on the device with the control's screen area; the page gap
  // (20 points in pixels) once the control has a parent.
  explicit TQELPreviewVcl(bool ADesigning = false);
  ~TQELPreviewVcl() override;

  TQELLogDocEditor* GetDocument() const { return FDocument; }
  // Borrowed; marks it dirty so that the next paint lays it out.
  void SetDocument(TQELLogDocEditor* Value);
  bool GetShowMargins() const { return FShowMargins; }
  // With a document: asks for a repaint and, unless loading, paints.
  void SetShowMargins(bool Value);
  // While a host restores the control's settings (a form being loaded),
  // property changes do not paint.
  void SetLoading(bool AValue) { FLoading = AValue; }
  bool GetLoading() const { return FLoading; }

  void SetParent(TQELLinuxControl* AParent) override;
  // The logo at design time or without a document; otherwise the visible
  // pages, then the device's pixels to the canvas.
  void Paint() override;
  void PaintLogo();
  // Re-paginates a dirty document (then scroll ranges and positions),
  // places the pages, and paints when the document asks for a repaint.
  void UpdateUI();
  // Vertical maximum: (gap + page height) x pages + gap - view height;
  // horizontal: page width - view width; neither below 0.
  void CalcScrollMax();
  void SetScroll(int32_t AX, int32_t AY);
  void VScrollChangedEvent(TObject* ASender);
  void HScrollChangedEvent(TObject* ASender);
  void BoundsChanged(int32_t ALeft, int32_t ATop, int32_t AWidth, int32_t AHeight) override;
  // 15 pixels per notch, clamped to the vertical range.
  void DoTheMouseWheel(int32_t ADelta) override;

  TQELScrollBarVcl* GetVScroll() const { return FVScroll.get(); }
  TQELScrollBarVcl* GetHScroll() const { return FHScroll.get(); }
  TQELPaintDoc* GetPaintDoc() const { return FPaintDoc.get(); }
  int32_t GetPgExtraPix() const { return FPgExtraPix; }
  void SetPgExtraPix(int32_t AValue) { FPgExtraPix = AValue < 0 ? 0 : AValue; }

 private:
  void CalcPageGap();

  TQELLogDocEditor* FDocument = nullptr;  // borrowed
  std::unique_ptr<TQELScrollBarVcl> FVScroll;
  std::unique_ptr<TQELScrollBarVcl> FHScroll;
  int32_t FPgExtraPix = 0;
  std::unique_ptr<TQELPaintDoc> FPaintDoc;
  bool FShowMargins = false;
  bool FLoading = false;
};

class TQELPrintVcl : public TQELComponentVCL {
 public:
  // Largest page number: no limit.
  static constexpr int32_t kNoPageLimit = 2147483647;

  TQELPrintVcl();
  ~TQELPrintVcl() override;

  TQELLogDocEditor* GetDocument() const { return FDocument; }
  void SetDocument(TQELLogDocEditor* Value);
  // 1-based; 0 or less (and the no-limit value) print from the first page.
  int32_t GetFirstPage() const;
  void SetFirstPage(int32_t Value);
  // 1-based; 0 or less (and the no-limit value) print to the last page,
  // which reads back as 2147483647.
  int32_t GetLastPage() const;
  void SetLastPage(int32_t Value);

  // Prints on G_QELPrinter: begins a job, paints the page range on the
  // printer's context and ends the job. Every page goes to its own printer
  // page: the printer's NewPage gets the section of the page to come, and
  // a TQELPrinterVcl begins the job on the document's section's paper, so
  // each page has its own section's paper. When laying out or painting raises,
  // the device leaves printing mode and the job is aborted before the
  // exception goes on. Nothing without a document or a printer.
  void Print();
  // Lays the document out on AGDI and paints the page range on it, every
  // page at the device's origin; the caller sets the page area (_SaveArea)
  // and the device's printing state before and restores them afterwards.
  void Print(TQELGDI* AGDI);
  // The page area ANewWidth x ANewHeight with the section's margins at
  // AGDI's resolution (AGDI becomes the painter's device; nil keeps it).
  void _SaveArea(int32_t ANewWidth, int32_t ANewHeight, TQELGDI* AGDI);
  void _RestoreArea();

  TQELPaintDoc* GetPaintDoc() const { return FPaintDoc.get(); }

 private:
  void PaginateOn(TQELGDI* AGDI);

  TQELLogDocEditor* FDocument = nullptr;  // borrowed
  std::unique_ptr<TQELClientArea> FScrArea;
  std::unique_ptr<TQELPaintDoc> FPaintDoc;
};
