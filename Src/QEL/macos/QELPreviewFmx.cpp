#include "QEL/macos/QELPreviewFmx.h"

#include <algorithm>
#include <cmath>

#include "Platform/FmxShim/FmxPrinter.h"
#include "QEL/document/QELLogDocEditor.h"
#include "QEL/document/QELLogPhyPosition.h"
#include "QEL/foundation/QELFramework.h"
#include "QEL/foundation/QELSEP.h"
#include "QEL/foundation/QELUtils.h"
#include "QEL/layout/QELGDIAbstract.h"
#include "QEL/layout/QELPaginateDoc.h"
#include "QEL/layout/QELPaintDoc.h"
#include "QEL/macos/QELFMX.h"
#include "QEL/macos/QELGDI_Mac.h"

namespace {

// Stored last pages past this read back as "no limit".
constexpr int32_t kFmxPageReadLimit = 10000000;
// Pixels one wheel notch scrolls the preview.
constexpr int32_t kFmxWheelStep = 15;
// The gap between pages in points.
constexpr double kFmxPageGapPt = 20;
// The resolution pages are laid out at for the printer: the engine's
// layout counts pixels (rounding, the footnote reserve, header spacing), so
// a document breaks into rows and pages as on a 300-dpi printer, not as on
// the 72-pixel screen.
constexpr int32_t kFmxPrintPixelsPerInch = 300;

int32_t FmxPreviewRound(double AValue)
{
  if (!std::isfinite(AValue)) return 0;
  return int32_t(std::nearbyint(std::clamp(AValue, -2147483648.0, 2147483647.0)));
}

// The printer's paper width or height in pixels at APixelsPerInch: the
// toolkit printer's paper in points when it is the one printed on (its
// page size in pixels is rounded to whole points), else the printer's page
// size taken as points.
int32_t FmxPrintPixels(TQELPrinter* APrinter, bool AWidth, int32_t APixelsPerInch)
{
  double pt = AWidth ? APrinter->GetPageWidth() : APrinter->GetPageHeight();
  if (dynamic_cast<TQELPrinterFmx*>(APrinter))
    pt = AWidth ? Fmx::Printer().GetPaperWidthPt() : Fmx::Printer().GetPaperHeightPt();
  return std::max(1, FmxPreviewRound(pt * APixelsPerInch / 72.0));
}

// Lays ADocument out on AGDI in AArea (the paginator lives for this call
// only, also when it raises).
void FmxPaginate(TQELLogDocEditor* ADocument, TQELGDI* AGDI, TQELClientArea* AArea)
{
  TQELPaginatorDoc paginator(ADocument, AGDI, AArea);
  const TQELSEP* sep = ADocument->GetSEP();
  paginator.Paginate(ADocument, sep ? sep->GetClientWidth() : 0, true);
}

}  // namespace

// ---- TQELPreviewFmx ----------------------------------------------------------------

TQELPreviewFmx::TQELPreviewFmx(TComponent* AOwner) : TQELControlScrollFmx(AOwner)
{
  if (Designing()) return;
  Fmx::TControl::SetBounds(GetX(), GetY(), 200, 200);
  FVScroll = std::make_unique<TQELScrollBarFmx>();
  FVScroll->SetLinked(FVertScroll);
  FVScroll->SetOnChange([this](TObject* ASender) { VScrollChangedEvent(ASender); });
  FHScroll = std::make_unique<TQELScrollBarFmx>();
  FHScroll->SetLinked(FHorizScroll);
  FHScroll->SetOnChange([this](TObject* ASender) { HScrollChangedEvent(ASender); });
  FPaintDoc = std::make_unique<TQELPaintDoc>(FGDI.get());
  FPaintDoc->FScrArea = FScrArea.get();
  if (GetParent()) {
    CalcAreas();
    FPgExtraPix = FmxPreviewRound(FGDI->PtToPixYF(kFmxPageGapPt));
  }
}

TQELPreviewFmx::~TQELPreviewFmx()
{
  // The models leave the bars before the bars go.
  FVScroll.reset();
  FHScroll.reset();
  FPaintDoc.reset();
}

void TQELPreviewFmx::SetDocument(TQELLogDocEditor* AValue)
{
  FDocument = AValue;
  if (FPaintDoc) FPaintDoc->FDocument = AValue;
  if (!AValue) return;
  AValue->SetDirty(true);
  if (FPaintDoc) FPaintDoc->CalcArea();
}

void TQELPreviewFmx::SetShowMargins(bool AValue)
{
  FShowMargins = AValue;
  if (!FDocument) return;
  FDocument->SetRepaint(true);
  if (!Loading()) Repaint();
}

void TQELPreviewFmx::SetScroll(int32_t AX, int32_t AY)
{
  if (!FPaintDoc) return;
  FPaintDoc->FScrollX = AX;
  FPaintDoc->FScrollY = AY;
  if (FDocument) FPaintDoc->CalcPagesScroll();
}

void TQELPreviewFmx::CalcScrollMax()
{
  if (!FDocument || !FPaintDoc || !FScrArea || !FVScroll) return;
  // Every page with its own size: a landscape section's pages are wider
  // and lower than the portrait ones before them.
  double width = 0, height = 0;
  QELPreviewExtent(FDocument, FPaintDoc.get(), FPgExtraPix, width, height);
  FVScroll->SetMax(FmxPreviewRound(std::max(0.0, height - FScrArea->Height())));
  FHScroll->SetMax(FmxPreviewRound(std::max(0.0, width - FScrArea->Width())));
}

void TQELPreviewFmx::BoundsChanged(int32_t ALeft, int32_t ATop, int32_t AWidth, int32_t AHeight)
{
  TQELControlScrollFmx::BoundsChanged(ALeft, ATop, AWidth, AHeight);
  if (!FGDI || !FDocument || !FVScroll) return;
  CalcScrollMax();
  SetScroll(FHScroll->GetPosition(), FVScroll->GetPosition());
}

void TQELPreviewFmx::DoTheMouseWheel(int32_t ADelta)
{
  if (!FVScroll) return;
  const int64_t target = int64_t(FVScroll->GetPosition()) + int64_t(kFmxWheelStep) * ADelta;
  FVScroll->SetPosition(int32_t(std::clamp<int64_t>(target, 0, std::max(FVScroll->GetMax(), 0))));
}

void TQELPreviewFmx::HScrollChangedEvent(TObject*)
{
  SetScroll(FHScroll->GetPosition(), FVScroll->GetPosition());
  Repaint();
}

void TQELPreviewFmx::VScrollChangedEvent(TObject*)
{
  SetScroll(FHScroll->GetPosition(), FVScroll->GetPosition());
  Repaint();
}

void TQELPreviewFmx::Paint()
{
  if (Designing() || !FDocument) {
    PaintLogo();
    return;
  }
  if (!FGDI) return;
  FGDI->SetSize(std::max(FmxPreviewRound(GetWidth()) - FmxPreviewRound(FVertScroll->GetWidth()), 1),
                std::max(FmxPreviewRound(GetHeight()) - FmxPreviewRound(FHorizScroll->GetHeight()), 1));
  FPaintDoc->CalcArea();
  UpdateUI();
  FPaintDoc->FShowMargins = FShowMargins;
  FPaintDoc->PaintDoc(false);
  TQELControlScrollFmx::Paint();
}

void TQELPreviewFmx::UpdateUI()
{
  if (!FDocument || !FPaintDoc) return;
  if (FDocument->GetDirty()) {
    FmxPaginate(FDocument, FGDI.get(), FPaintDoc->FArea.get());
    CalcScrollMax();
    SetScroll(FHScroll->GetPosition(), FVScroll->GetPosition());
  }
  FPaintDoc->CalcPagesScroll();
  if (FDocument->GetRepaint()) FPaintDoc->PaintDoc(false);
}

void TQELPreviewFmx::PaintLogo()
{
  Fmx::TCanvas* canvas = Canvas();
  if (!canvas) return;
  canvas->Stroke.Color = 0xFFFF0000;
  canvas->Stroke.Thickness = 2;
  canvas->Fill.Color = 0xFFFFFFFF;
  canvas->FillRect(Fmx::RectF(0, 0, GetWidth(), GetHeight()), 1);
  PaintLogoFMX(canvas, u"Quorvane", u"Preview");
}

// ---- TQELPrintFmx ---------------------------------------------------------------------

TQELPrintFmx::TQELPrintFmx(TComponent* AOwner)
    : TQELComponentFmx(AOwner),
      FScrArea(std::make_unique<TQELClientArea>()),
      FPaintDoc(std::make_unique<TQELPaintDoc>(FGDI.get()))
{
  FPaintDoc->FScrArea = FScrArea.get();
}

TQELPrintFmx::~TQELPrintFmx()
{
  FPaintDoc.reset();
  FScrArea.reset();
}

void TQELPrintFmx::SetDocument(TQELLogDocEditor* AValue)
{
  FDocument = AValue;
  FPaintDoc->FDocument = AValue;
}

int32_t TQELPrintFmx::GetFirstPage() const { return FPaintDoc->FFirstPage + 1; }

void TQELPrintFmx::SetFirstPage(int32_t AValue)
{
  FPaintDoc->FFirstPage = AValue > 0 && AValue < kNoPageLimit ? AValue - 1 : 0;
}

int32_t TQELPrintFmx::GetLastPage() const
{
  return FPaintDoc->FLastPage > kFmxPageReadLimit ? kNoPageLimit : FPaintDoc->FLastPage + 1;
}

void TQELPrintFmx::SetLastPage(int32_t AValue)
{
  FPaintDoc->FLastPage = AValue > 0 && AValue < kNoPageLimit ? AValue - 1 : kNoPageLimit;
}

void TQELPrintFmx::Print(TQELGDI* AGDI)
{
  if (!FDocument || !AGDI) return;
  FDocument->SetDirty(true);
  FPaintDoc->FScrArea->Assign(FPaintDoc->FArea.get());
  FDocument->SetDirty(true);
  FDocument->SetRepaint(true);
  FPaintDoc->FGDI = AGDI;
  FmxPaginate(FDocument, AGDI, FPaintDoc->FArea.get());
  FPaintDoc->CalcPagesScroll();
  FPaintDoc->PaintDoc(false);
  FDocument->SetDirty(true);
}

void TQELPrintFmx::Print()
{
  TQELPrinter* printer = G_QELPrinter;
  if (!FDocument || !printer || !FGDI) return;
  printer->BeginDoc();
  const int32_t savedFirst = FPaintDoc->FFirstPage, savedLast = FPaintDoc->FLastPage;
  bool printing = false;
  try {
    // The device begins every printer page afresh at this resolution.
    if (auto* mac = dynamic_cast<TQELGDIMac*>(FGDI.get())) mac->SetPrintPixelsPerInch(kFmxPrintPixelsPerInch);
    FGDI->BeginPrint(printer->Handle());
    printing = true;
    FPaintDoc->FGDI = FGDI.get();
    const int32_t ppi = FGDI->PixelsPerInchX();
    FPaintDoc->SaveArea(FmxPrintPixels(printer, true, ppi), FmxPrintPixels(printer, false, ppi), FGDI.get());
    FPaintDoc->FScrArea->Assign(FPaintDoc->FArea.get());
    FDocument->SetDirty(true);
    FDocument->SetRepaint(true);
    FmxPaginate(FDocument, FGDI.get(), FPaintDoc->FArea.get());
    FPaintDoc->CalcPagesScroll();
    // One page at a time: a printer page's context lives until the next
    // page begins, so the device is pointed at each page's own context.
    const TQELPhyPages* pages = FDocument->GetPages();
    const int32_t first = std::max(savedFirst, 0);
    const int32_t last = std::min(savedLast, pages ? pages->Count() - 1 : -1);
    for (int32_t i = first; i <= last; ++i) {
      if (i > first) {
        FGDI->EndPrint();
        printing = false;
        // The page to come's section: the printer gives it that paper.
        printer->NewPage(FDocument->GetPages()->GetItems(i)->FSEP);
        FGDI->BeginPrint(printer->Handle());
        printing = true;
      }
      FPaintDoc->FFirstPage = FPaintDoc->FLastPage = i;
      FPaintDoc->PaintDoc(false);
    }
  } catch (...) {
    // A job that fails writes nothing: the file printed to stays as it
    // was. The device leaves the printer's context first.
    FPaintDoc->FFirstPage = savedFirst;
    FPaintDoc->FLastPage = savedLast;
    if (printing) FGDI->EndPrint();
    printer->Abort();
    FDocument->SetDirty(true);
    throw;
  }
  FPaintDoc->FFirstPage = savedFirst;
  FPaintDoc->FLastPage = savedLast;
  FGDI->EndPrint();
  printer->EndDoc();
  FDocument->SetDirty(true);
}

void TQELPrintFmx::_SaveArea(int32_t ANewWidth, int32_t ANewHeight, TQELGDI* AGDI)
{
  FPaintDoc->SaveArea(ANewWidth, ANewHeight, AGDI);
}

void TQELPrintFmx::_RestoreArea() { FPaintDoc->RestoreArea(); }

void QELPreviewFmx_Initialization() {}

void QELPreviewFmx_Finalization() {}
