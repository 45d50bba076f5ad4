#include "QEL/windows/QELPreviewVcl.h"

#include <algorithm>
#include <cmath>

#include "Platform/Math.h"
#include "QEL/document/QELLogDocEditor.h"
#include "QEL/document/QELLogPhyPosition.h"
#include "QEL/foundation/QELFramework.h"
#include "QEL/foundation/QELSEP.h"
#include "QEL/foundation/QELUtils.h"
#include "QEL/layout/QELGDIAbstract.h"
#include "QEL/layout/QELPaginateDoc.h"
#include "QEL/layout/QELPaintDoc.h"
#include "QEL/windows/QELVCL.h"

namespace {

// Page numbers past this read back as "no limit".
constexpr int32_t kPreviewPageReadLimit = 10000000;
// Pixels one wheel notch scrolls the preview.
constexpr int32_t kPreviewWheelStep = 15;
// The gap between pages in points.
constexpr double kPreviewPageGapPt = 20;

int32_t PreviewRound(double AValue)
{
  if (!std::isfinite(AValue)) return 0;
  return Round32(std::clamp(AValue, 0.0, 2147483647.0));
}

// Lays ADocument out on AGDI in the painter's page area and places the
// pages; the paginator lives for this call only.
void PaginateForPrint(TQELLogDocEditor* ADocument, TQELGDI* AGDI, TQELPaintDoc* APaintDoc)
{
  TQELPaginatorDoc paginator(ADocument, AGDI, APaintDoc->FArea.get());
  const TQELSEP* sep = ADocument->GetSEP();
  paginator.Paginate(ADocument, sep ? sep->GetClientWidth() : 0, true);
  APaintDoc->CalcPagesScroll();
}

}  // namespace

// ---- TQELPreviewVcl ---------------------------------------------------------------------

TQELPreviewVcl::TQELPreviewVcl(bool ADesigning) : TQELControlEditVCL(ADesigning)
{
  if (FDesigning) return;
  FVScroll = std::make_unique<TQELScrollBarVcl>();
  FVScroll->SetLinked(GetVertScroll());
  FVScroll->SetOnChange([this](TObject* ASender) { VScrollChangedEvent(ASender); });
  FHScroll = std::make_unique<TQELScrollBarVcl>();
  FHScroll->SetLinked(GetHorizScroll());
  FHScroll->SetOnChange([this](TObject* ASender) { HScrollChangedEvent(ASender); });
  FPaintDoc = std::make_unique<TQELPaintDoc>(FGDI.get());
  FPaintDoc->FScrArea = FScrArea.get();
  if (GetParent()) CalcPageGap();
}

TQELPreviewVcl::~TQELPreviewVcl()
{
  // The models leave the bars before the bars go.
  FVScroll.reset();
  FHScroll.reset();
  FPaintDoc.reset();
}

void TQELPreviewVcl::CalcPageGap()
{
  CalcAreas();
  if (FGDI) FPgExtraPix = PreviewRound(FGDI->PtToPixYF(kPreviewPageGapPt));
}

void TQELPreviewVcl::SetParent(TQELLinuxControl* AParent)
{
  TQELControlEditVCL::SetParent(AParent);
  // The gap is known once there is a window to show the pages in.
  if (AParent && !FDesigning && FPgExtraPix == 0) CalcPageGap();
}

void TQELPreviewVcl::SetDocument(TQELLogDocEditor* Value)
{
  FDocument = Value;
  if (!Value) {
    if (FPaintDoc) FPaintDoc->FDocument = nullptr;
    return;
  }
  Value->SetDirty(true);
  if (FPaintDoc) {
    FPaintDoc->FDocument = Value;
    FPaintDoc->CalcArea();
  }
}

void TQELPreviewVcl::SetShowMargins(bool Value)
{
  FShowMargins = Value;
  if (!FDocument) return;
  FDocument->SetRepaint(true);
  if (!FLoading) Paint();
}

void TQELPreviewVcl::Paint()
{
  if (FDesigning || !FDocument) {
    PaintLogo();
    return;
  }
  if (!FGDI) return;
  FGDI->SetSize(std::max(GetWidth() - GetVertScroll()->GetWidth(), 1),
                std::max(GetHeight() - GetHorizScroll()->GetHeight(), 1));
  FPaintDoc->CalcArea();
  UpdateUI();
  FPaintDoc->FShowMargins = FShowMargins;
  FPaintDoc->PaintDoc(false);
  TQELControlEditVCL::Paint();
}

void TQELPreviewVcl::PaintLogo()
{
  TQELLinuxDC* canvas = GetCanvas();
  canvas->SetPen(TQELLinuxPenStyle::Solid, 1, 0x000000);
  canvas->SetBrush(true, 0xFFFFFF);
  canvas->Rectangle(0, 0, GetWidth(), GetHeight());
  PaintLogoVCL(canvas, u"QELWriter", u"Preview");
}

void TQELPreviewVcl::UpdateUI()
{
  if (!FDocument || !FPaintDoc) return;
  if (FDocument->GetDirty()) {
    {
      TQELPaginatorDoc paginator(FDocument, FGDI.get(), FPaintDoc->FArea.get());
      const TQELSEP* sep = FDocument->GetSEP();
      paginator.Paginate(FDocument, sep ? sep->GetClientWidth() : 0, true);
    }
    CalcScrollMax();
    SetScroll(FHScroll->GetPosition(), FVScroll->GetPosition());
  }
  FPaintDoc->CalcPagesScroll();
  if (FDocument->GetRepaint()) FPaintDoc->PaintDoc(false);
}

void TQELPreviewVcl::CalcScrollMax()
{
  if (!FDocument || !FPaintDoc || !FScrArea) return;
  // Every page with its own size: a landscape section's pages are wider
  // and lower than the portrait ones before them.
  double width = 0, height = 0;
  QELPreviewExtent(FDocument, FPaintDoc.get(), FPgExtraPix, width, height);
  FVScroll->SetMax(PreviewRound(std::max(height - FScrArea->Height(), 0.0)));
  FHScroll->SetMax(PreviewRound(std::max(width - FScrArea->Width(), 0.0)));
}

void TQELPreviewVcl::SetScroll(int32_t AX, int32_t AY)
{
  if (!FPaintDoc) return;
  FPaintDoc->FScrollX = AX;
  FPaintDoc->FScrollY = AY;
  if (FDocument) FPaintDoc->CalcPagesScroll();
}

void TQELPreviewVcl::VScrollChangedEvent(TObject*)
{
  SetScroll(FHScroll->GetPosition(), FVScroll->GetPosition());
  Paint();
}

void TQELPreviewVcl::HScrollChangedEvent(TObject*)
{
  SetScroll(FHScroll->GetPosition(), FVScroll->GetPosition());
  Paint();
}

void TQELPreviewVcl::BoundsChanged(int32_t, int32_t, int32_t, int32_t)
{
  if (!FGDI || !FDocument || !FVScroll) return;
  CalcScrollMax();
  SetScroll(FHScroll->GetPosition(), FVScroll->GetPosition());
}

void TQELPreviewVcl::DoTheMouseWheel(int32_t ADelta)
{
  if (!FVScroll) return;
  const int64_t step = int64_t(ADelta) * kPreviewWheelStep;
  const int64_t target = std::clamp<int64_t>(int64_t(FVScroll->GetPosition()) + step, 0, FVScroll->GetMax());
  FVScroll->SetPosition(int32_t(target));
}

// ---- TQELPrintVcl -----------------------------------------------------------------------

TQELPrintVcl::TQELPrintVcl()
    : FScrArea(std::make_unique<TQELClientArea>()), FPaintDoc(std::make_unique<TQELPaintDoc>(FGDI.get()))
{
  FPaintDoc->FScrArea = FScrArea.get();
}

TQELPrintVcl::~TQELPrintVcl()
{
  FPaintDoc.reset();
  FScrArea.reset();
}

void TQELPrintVcl::SetDocument(TQELLogDocEditor* Value)
{
  FDocument = Value;
  FPaintDoc->FDocument = Value;
}

int32_t TQELPrintVcl::GetFirstPage() const { return FPaintDoc->FFirstPage + 1; }

void TQELPrintVcl::SetFirstPage(int32_t Value)
{
  FPaintDoc->FFirstPage = Value <= 0 || Value == kNoPageLimit ? 0 : Value - 1;
}

int32_t TQELPrintVcl::GetLastPage() const
{
  return FPaintDoc->FLastPage > kPreviewPageReadLimit ? kNoPageLimit : FPaintDoc->FLastPage + 1;
}

void TQELPrintVcl::SetLastPage(int32_t Value)
{
  FPaintDoc->FLastPage = Value <= 0 || Value == kNoPageLimit ? kNoPageLimit : Value - 1;
}

void TQELPrintVcl::Print()
{
  TQELPrinter* printer = G_QELPrinter;
  if (!FDocument || !printer) return;
  // The job's first page is on the paper of the section the body begins
  // in; each further page is begun with its own section below.
  const TQELSEP* sep = QELFirstSection(FDocument);
  if (auto* vcl = dynamic_cast<TQELPrinterVcl*>(printer); vcl && sep)
    vcl->SetPaperSize(sep->GetPageWidth(), sep->GetPageHeight());
  printer->BeginDoc();
  try {
    FGDI->BeginPrint(printer->Handle());
  } catch (...) {
    printer->Abort();
    throw;
  }
  const int32_t savedFirst = FPaintDoc->FFirstPage, savedLast = FPaintDoc->FLastPage;
  try {
    // A device-printing run may have left another device in the painter.
    FPaintDoc->FGDI = FGDI.get();
    FPaintDoc->SaveArea(printer->GetPageWidth(), printer->GetPageHeight(), FGDI.get());
    FPaintDoc->FScrArea->Assign(FPaintDoc->FArea.get());
    FDocument->SetDirty(true);
    FDocument->SetRepaint(true);
    PaginateForPrint(FDocument, FGDI.get(), FPaintDoc.get());
    // One page at a time, each further page begun with its own section, so
    // the printer gives it that section's paper.
    const TQELPhyPages* pages = FDocument->GetPages();
    const int32_t first = std::max(savedFirst, 0);
    const int32_t last = std::min(savedLast, pages ? pages->Count() - 1 : -1);
    for (int32_t i = first; i <= last; ++i) {
      if (i > first) printer->NewPage(pages->GetItems(i)->FSEP);
      FPaintDoc->FFirstPage = FPaintDoc->FLastPage = i;
      FPaintDoc->PaintDoc(false);
    }
    FPaintDoc->FFirstPage = savedFirst;
    FPaintDoc->FLastPage = savedLast;
  } catch (...) {
    // The device leaves the printer's context and the job is thrown away,
    // so no half-printed output remains.
    FPaintDoc->FFirstPage = savedFirst;
    FPaintDoc->FLastPage = savedLast;
    FGDI->EndPrint();
    printer->Abort();
    throw;
  }
  FGDI->EndPrint();
  printer->EndDoc();
  FDocument->SetDirty(true);
}

void TQELPrintVcl::Print(TQELGDI* AGDI)
{
  if (!FDocument || !AGDI) return;
  FDocument->SetDirty(true);
  FPaintDoc->FScrArea->Assign(FPaintDoc->FArea.get());
  // The view is exactly one page: its inclusive width is the page's, so
  // every page lands at the device's origin, not centred by half a unit.
  FPaintDoc->FScrArea->SetX2(FPaintDoc->FArea->GetX2() - 1);
  FDocument->SetDirty(true);
  FDocument->SetRepaint(true);
  FPaintDoc->FGDI = AGDI;
  PaginateForPrint(FDocument, AGDI, FPaintDoc.get());
  FPaintDoc->PaintDoc(false);
  FDocument->SetDirty(true);
}

void TQELPrintVcl::_SaveArea(int32_t ANewWidth, int32_t ANewHeight, TQELGDI* AGDI)
{
  // The margins are converted at the resolution of the device to be printed on.
  if (AGDI) FPaintDoc->FGDI = AGDI;
  FPaintDoc->SaveArea(ANewWidth, ANewHeight, AGDI);
}

void TQELPrintVcl::_RestoreArea() { FPaintDoc->RestoreArea(); }
