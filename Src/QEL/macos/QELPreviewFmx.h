// The macOS package's document output: TQELPreviewFmx shows a document's
// pages one below the other with scroll bars; TQELPrintFmx prints a
// document on the process's printer (G_QELPrinter) or paints its pages on
// any drawing device.
//
// Both lay the document out with a fresh paginator on their own device and
// paint with a page painter; the document is borrowed (typically the one of
// a TVersoFmx) and must outlive its use or be set to nil.
//
// Print() always ends the device's print mode and the printer's job, also
// when laying out or painting raises: the job's file stays a complete PDF
// with the pages painted so far, and the exception goes on.
#pragma once

#include <cstdint>
#include <memory>

#include "QEL/macos/QELComponentFMX.h"

class TQELClientArea;
class TQELGDI;
class TQELLogDocEditor;
class TQELPaintDoc;
class TQELScrollBarFmx;

class TQELPreviewFmx : public TQELControlScrollFmx {
 public:
  // Run time: 200 x 200, scroll-bar models linked to the two bars, the
  // painter on the device with the control's view area; a page gap of 20
  // points in pixels when the control already has a parent, else 0.
  explicit TQELPreviewFmx(TComponent* AOwner);
  ~TQELPreviewFmx() override;

  TQELLogDocEditor* GetDocument() const { return FDocument; }
  // Marks the document dirty and gives it to the painter (page area).
  void SetDocument(TQELLogDocEditor* AValue);
  bool GetShowMargins() const { return FShowMargins; }
  // With a document: asks it to repaint and, unless loading, paints.
  void SetShowMargins(bool AValue);
  void SetScroll(int32_t AX, int32_t AY);
  // Vertical: (page height + gap) x pages + gap - view height; horizontal:
  // page width - view width; never below 0.
  void CalcScrollMax();
  void UpdateUI();
  void PaintLogo();
  void HScrollChangedEvent(TObject* ASender);
  void VScrollChangedEvent(TObject* ASender);

  void Paint() override;
  // 15 pixels per notch, clamped to 0 .. the vertical maximum.
  void DoTheMouseWheel(int32_t ADelta) override;
  void BoundsChanged(int32_t ALeft, int32_t ATop, int32_t AWidth, int32_t AHeight) override;

  TQELScrollBarFmx* GetVScroll() const { return FVScroll.get(); }
  TQELScrollBarFmx* GetHScroll() const { return FHScroll.get(); }
  TQELPaintDoc* GetPaintDoc() const { return FPaintDoc.get(); }
  int32_t GetPgExtraPix() const { return FPgExtraPix; }
  // The gap between pages in pixels (not below 0); a host that gives the
  // preview its parent after construction sets it when it wants one.
  void SetPgExtraPix(int32_t AValue) { FPgExtraPix = AValue < 0 ? 0 : AValue; }

 private:
  TQELLogDocEditor* FDocument = nullptr;  // borrowed
  std::unique_ptr<TQELScrollBarFmx> FVScroll;
  std::unique_ptr<TQELScrollBarFmx> FHScroll;
  int32_t FPgExtraPix = 0;
  std::unique_ptr<TQELPaintDoc> FPaintDoc;
  bool FShowMargins = false;
};

class TQELPrintFmx : public TQELComponentFmx {
 public:
  static constexpr int32_t kNoPageLimit = 2147483647;

  explicit TQELPrintFmx(TComponent* AOwner);
  ~TQELPrintFmx() override;

  TQELLogDocEditor* GetDocument() const { return FDocument; }
  void SetDocument(TQELLogDocEditor* AValue);
  // 1-based. Values outside 1 .. 2147483646 mean the first page.
  int32_t GetFirstPage() const;
  void SetFirstPage(int32_t AValue);
  // 1-based; 2147483647 (no limit) once the stored page is past ten
  // million. Values outside 1 .. 2147483646 mean the last page.
  int32_t GetLastPage() const;
  void SetLastPage(int32_t AValue);

  // Prints the page range on G_QELPrinter, one printer page per document
  // page: the first on the printer's paper, each further one on its own
  // section's page size (the section goes to the printer's NewPage). On
  // the macOS device the pages are laid out at 300 pixels per inch, as on
  // the Linux back end's printer, so rows and pages break alike; the
  // device scales the drawing to the printer's points. Nothing without a
  // document or printer.
  void Print();
  // Lays the document out on AGDI and paints the page range on it (AGDI
  // stays the painter's device).
  void Print(TQELGDI* AGDI);
  void _SaveArea(int32_t ANewWidth, int32_t ANewHeight, TQELGDI* AGDI);
  void _RestoreArea();

  TQELPaintDoc* GetPaintDoc() const { return FPaintDoc.get(); }

 private:
  TQELLogDocEditor* FDocument = nullptr;  // borrowed
  std::unique_ptr<TQELClientArea> FScrArea;
  std::unique_ptr<TQELPaintDoc> FPaintDoc;
};

// The unit's start-up and finish in the package's unit table: nothing to do,
// defined so that every unit of the table is there to be referenced.
void QELPreviewFmx_Initialization();
void QELPreviewFmx_Finalization();
