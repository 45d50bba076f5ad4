#include "QEL/layout/QELPaintDoc.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "Platform/QELException.h"

#include "QEL/document/QELLogDocEditor.h"
#include "QEL/document/QELLogPara.h"
#include "QEL/document/QELLogParas.h"
#include "QEL/document/QELLogPhyPosition.h"
#include "QEL/foundation/QELDOP.h"
#include "QEL/foundation/QELFramework.h"
#include "QEL/foundation/QELGraphics.h"
#include "QEL/foundation/QELSEP.h"
#include "QEL/foundation/QELUtils.h"
#include "QEL/layout/QELGDIAbstract.h"
#include "QEL/layout/QELPaginate.h"
#include "QEL/layout/QELPaginateDoc.h"
#include "QEL/layout/QELRenderText.h"

namespace {

// The graphic when it floats on the page rather than in a paragraph.
bool OwnedByParagraph(const TQELGraphicObj* AGraphic)
{
  return dynamic_cast<const TQELLogPara*>(AGraphic->FOwner) != nullptr;
}

// The section whose page size a print takes: the section the first page
// begins in (asked of the document, never of pages laid out before an edit).
const TQELSEP* PrintSection(TQELLogDocEditor* ADocument)
{
  return QELFirstSection(ADocument);
}

// round(APoints x APPI / 72) as a pixel count, 1 at least; a page size
// past the integer range is no page anyone can paint.
int32_t PagePixels(double APoints, int32_t APPI)
{
  const double px = std::nearbyint(APoints * APPI / 72.0);
  if (!std::isfinite(px) || px > double(std::numeric_limits<int32_t>::max()))
    throw QELException(u"The page is too large to print");
  return px < 1 ? 1 : int32_t(px);
}

TQELGraphicRotate* RotateWithTextBox(TQELGraphicObj* AGraphic)
{
  auto* r = dynamic_cast<TQELGraphicRotate*>(AGraphic);
  return r && r->GetTextBox() ? r : nullptr;
}

}  // namespace

TQELPaintDoc::TQELPaintDoc(TQELGDI* AGDI) : FGDI(AGDI), FArea(std::make_unique<TQELClientArea>()) {}

TQELPaintDoc::~TQELPaintDoc() = default;

void TQELPaintDoc::CalcArea()
{
  if (!FDocument) return;
  const TQELSEP* sep = PrintSection(FDocument);
  if (!sep) return;
  const double k = FGDI->PixelsPerInchX() / 72.0;
  FArea->SetX1(0);
  FArea->SetY1(0);
  FArea->SetX2(k * sep->GetPageWidth());
  FArea->SetY2(FGDI->PtToPixYF(sep->GetPageHeight()));
  FArea->SetCX1(k * sep->GetMargLeft());
  FArea->SetCY1(FGDI->PtToPixYF(sep->GetMargTop()));
  FArea->SetCX2(k * (sep->GetPageWidth() - sep->GetMargRight()));
  FArea->SetCY2(FGDI->PtToPixYF(sep->GetPageHeight() - sep->GetMargBottom()));
}

void TQELPaintDoc::CalcPagesScroll()
{
  CalcArea();
  if (!FDocument || !FScrArea) return;
  const double W = FArea->GetX2() - FArea->GetX1();
  const double H = FArea->GetY2() - FArea->GetY1();
  double x0 = (FScrArea->Width() - W) / 2;
  if (x0 < 0) x0 = -FScrollX;
  const double gap = FGDI->FPrinting || !FDocument->GetDOP() ? 0 : FGDI->PtToPixYF(FDocument->GetDOP()->GetInterpageSpace());
  const TQELSEP* docSEP = FDocument->GetSEP();
  const TQELSEP* areaSEP = PrintSection(FDocument);
  double y = gap;
  TQELPhyPages* pages = FDocument->GetPages();
  for (int32_t i = 0; i < pages->Count(); ++i) {
    TQELPhyPage* page = pages->GetItems(i);
    // A page of another section than the area's has that section's size and
    // margins (centred on its own); the others keep the area's size.
    const TQELSEP* sep = page->FSEP ? page->FSEP : docSEP;
    double w = W, h = H, x = x0;
    if (page->FSEP && page->FSEP != areaSEP) {
      w = FGDI->PixelsPerInchX() / 72.0 * sep->GetPageWidth();
      h = FGDI->PtToPixYF(sep->GetPageHeight());
      x = (FScrArea->Width() - w) / 2;
      if (x < 0) x = -FScrollX;
    }
    page->FAbsX1 = x + FScrArea->GetX1();
    page->FAbsY1 = FScrArea->GetY1() + y - FScrollY;
    page->FAbsX2 = x + FScrArea->GetX1() + w;
    page->FAbsY2 = y + FScrArea->GetY1() + h - FScrollY;
    page->FAbsCX1 = page->FAbsX1 + FGDI->PtToPixYF(sep->GetMargLeft());
    page->FAbsCY1 = page->FAbsY1 + FGDI->PtToPixYF(sep->GetMargTop()) + page->HeaderExHeight();
    page->FAbsCX2 = page->FAbsX2 - FGDI->PtToPixYF(sep->GetMargRight());
    page->FAbsCY2 = page->FAbsY2 - FGDI->PtToPixYF(sep->GetMargBottom()) - page->FooterExHeight();
    y = gap + y + h;
  }
}

TQELLogDocEditor* TQELPaintDoc::GetAndUpdateHeader(int32_t APage)
{
  if (!FDocument || !FDocument->GetHeaders()) return nullptr;
  const TQELHeadersFooters* h = FDocument->GetHeaders();
  TQELLogDocEditor* doc = APage == 0 && h->GetFirst() ? h->GetFirst()
                          : APage % 2 == 1 && h->GetEven() ? h->GetEven()
                                                            : h->GetDefault();
  TQELPhyPages* body = FDocument->GetPages();
  if (!doc || doc->GetPages()->Count() == 0 || APage < 0 || APage >= body->Count()) return nullptr;
  TQELPhyPage* page = doc->GetPages()->GetItems(0);
  page->AssignCoords(body->GetItems(APage));
  const TQELSEP* sep = FDocument->GetSEP();
  page->FAbsCY1 = page->FAbsY1 + FGDI->PtToPixYF(doc->GetLogParas()->SpaceBefore() + sep->GetMargHeader());
  page->AssignClientY();
  return doc;
}

TQELLogDocEditor* TQELPaintDoc::GetAndUpdateFooter(int32_t APage)
{
  if (!FDocument || !FDocument->GetFooters()) return nullptr;
  const TQELHeadersFooters* f = FDocument->GetFooters();
  TQELLogDocEditor* doc = APage == 0 && f->GetFirst() ? f->GetFirst()
                          : APage % 2 == 1 && f->GetEven() ? f->GetEven()
                                                            : f->GetDefault();
  TQELPhyPages* body = FDocument->GetPages();
  if (!doc || doc->GetPages()->Count() == 0 || APage < 0 || APage >= body->Count()) return nullptr;
  TQELPhyPage* page = doc->GetPages()->GetItems(0);
  page->AssignCoords(body->GetItems(APage));
  page->FAbsCY2 = page->FAbsY2 - FGDI->PtToPixYF(FDocument->GetSEP()->GetMargFooter());
  page->AssignClientY();
  return doc;
}

void TQELPaintDoc::PaintDoc(bool APaintScreen)
{
  (void)APaintScreen;
  if (!FDocument) return;
  TQELDOP* dop = FDocument->GetDOP();
  TQELTextRender render(FGDI, dop, nullptr);
  TQELPhyPages* pages = FDocument->GetPages();
  const bool printing = FGDI->FPrinting;
  const bool web = dop && dop->FWebLayout;
  if (pages->Count() > 0 && (FScrArea || printing)) {
    int32_t first = 0, last = -1;
    if (printing) {
      first = std::max(FFirstPage, 0);
      last = std::min(FLastPage, pages->Count() - 1);
    } else {
      int32_t i = 0;
      while (i < pages->Count() && !FScrArea->HitAreaY(pages->GetItems(i)->FAbsY1, pages->GetItems(i)->FAbsY2)) ++i;
      first = i;
      last = i - 1;
      while (i < pages->Count() && FScrArea->HitAreaY(pages->GetItems(i)->FAbsY1, pages->GetItems(i)->FAbsY2))
        last = i++;
    }
    const double bottom = FScrArea ? FScrArea->GetY2() : 2147483647.0;
    if (!printing) {
      // The desk around the pages.
      FGDI->SetBrushColor(0xAFAFAF);
      FGDI->SetPenColor(0);
      FGDI->RectangleF(FScrArea->GetX1(), FScrArea->GetY1(), FScrArea->GetX2(), FScrArea->GetY2());
    }
    const TQELSEP* sep = FDocument->GetSEP();
    for (int32_t i = first; i <= last; ++i) {
      TQELPhyPage* page = pages->GetItems(i);
      page->FHitAreas->FByPaint->Clear();
      // Every printed page is painted at the same place; a page of another
      // section keeps its own size, moved to that place.
      if (printing && i > 0) {
        const TQELPhyPage* p0 = pages->GetItems(0);
        if (page->FSEP == p0->FSEP) {
          page->AssignCoords(p0);
        } else {
          const double dx = p0->FAbsX1 - page->FAbsX1, dy = p0->FAbsY1 - page->FAbsY1;
          page->FAbsX1 += dx, page->FAbsX2 += dx, page->FAbsCX1 += dx, page->FAbsCX2 += dx;
          page->FAbsY1 += dy, page->FAbsY2 += dy, page->FAbsCY1 += dy, page->FAbsCY2 += dy;
        }
      }
      FGDI->SetPaintColor(dop ? dop->FColor : 0xFFFFFF);
      FGDI->RectangleF(page->FAbsX1, page->FAbsY1, page->FAbsX2, page->FAbsY2);
      if (FShowMargins) {
        FGDI->SetPenColor(0xAFAFAF);
        FGDI->SetPenWidthF(1);
        FGDI->LineF(page->FAbsCX1, page->FAbsY1, page->FAbsCX1, page->FAbsY2);
        FGDI->LineF(page->FAbsCX2, page->FAbsY1, page->FAbsCX2, page->FAbsY2);
        FGDI->LineF(page->FAbsX1 - 1, page->FAbsCY1, page->FAbsX2 + 1, page->FAbsCY1);
        FGDI->LineF(page->FAbsX1 - 1, page->FAbsCY2, page->FAbsX2 + 1, page->FAbsCY2);
        if (!web) {
          const double yh = page->FAbsY1 + FGDI->PtToPixYF(sep->GetMargHeader());
          const double yf = page->FAbsY2 - FGDI->PtToPixYF(sep->GetMargFooter());
          FGDI->LineF(page->FAbsX1 - 1, yh, page->FAbsX2 + 1, yh);
          FGDI->LineF(page->FAbsX1 - 1, yf, page->FAbsX2 + 1, yf);
        }
      }
      page->PrepareGraphics(FGDI->PixelsPerInchX(), FGDI->PixelsPerInchY());
      if (!web) {
        if (TQELLogDocEditor* header = GetAndUpdateHeader(i)) {
          header->GetPages()->FOwnerPage = page;
          TQELPhyPage* hp = header->GetPages()->GetItems(0);
          hp->FAbsY2 = hp->FAbsCY2 = page->FAbsCY1 + 1;
          render.Render(header, hp->FAbsCX1, hp->FAbsCY1, bottom, hp);
          header->GetPages()->FOwnerPage = nullptr;
        }
        if (TQELLogDocEditor* footer = GetAndUpdateFooter(i)) {
          footer->GetPages()->FOwnerPage = page;
          TQELPhyPage* fp = footer->GetPages()->GetItems(0);
          fp->FAbsY1 = fp->FAbsCY1 = page->FAbsCY2 - 1;
          render.Render(footer, fp->FAbsCX1, fp->FAbsCY1, bottom, fp);
          footer->GetPages()->FOwnerPage = nullptr;
        }
      }
      for (int32_t g = 0; g < page->FGrBehind->Count(); ++g) {
        TQELGraphicObj* gr = page->FGrBehind->GetItems(g);
        if (OwnedByParagraph(gr)) continue;
        FGDI->DrawF(page->FAbsX1, page->FAbsY1, gr);
        if (TQELGraphicRotate* r = RotateWithTextBox(gr)) render.RenderTextBox(page->FAbsX1, page->FAbsY1, r);
      }
      render.Render(FDocument, page->FAbsCX1, page->FAbsCY1, bottom, page);
      for (int32_t g = 0; g < page->FGrInFront->Count(); ++g) {
        TQELGraphicObj* gr = page->FGrInFront->GetItems(g);
        if (OwnedByParagraph(gr)) continue;
        FGDI->DrawF(page->FAbsX1, page->FAbsCY1, gr);
        if (TQELGraphicRotate* r = RotateWithTextBox(gr)) render.RenderTextBox(page->FAbsX1, page->FAbsCY1, r);
      }
      // Footnotes under a separator line, 150 points long and 1 point thick.
      TQELLogDocEditor* notes = FDocument->GetFootnotes();
      if (notes && page->FFootnotes->Count() > 0) {
        TQELPhyPage temp(pages, page->FSEP);
        temp.FIndex = page->FIndex;
        TQELLogPara* firstPara = nullptr;
        TQELLogPara* lastPara = nullptr;
        for (int32_t n = 0; n < page->FFootnotes->Count(); ++n) {
          TQELFootnoteItem* note = page->FFootnotes->GetItems(n);
          for (TQELLogPara* p = note->FStartPara; p; p = p->NextInParas()) {
            temp.FRows->Add(p->GetRows());
            if (!firstPara) firstPara = p;
            lastPara = p;
            if (p == note->FEndPara) break;
          }
        }
        temp.AssignCoords(page);
        temp.FAbsCY1 = temp.FAbsY1 = page->FAbsCY2 - page->GetFNotesHeight();
        if (firstPara) {
          temp.FFirstPos->AssignRow(firstPara, 0);
          temp.FLastPos->AssignRow(lastPara, std::max(lastPara->GetRows()->Count() - 1, 0));
        }
        FGDI->SetPaintColor(0);
        FGDI->LineHorizF(temp.FAbsCX1, temp.FAbsCX1 + FGDI->PixelsPerInchX() / 72.0 * 150,
                         temp.FAbsCY1 + FGDI->PtToPixYF(20) / 2, QELPixRound(FGDI->PtToPixYF(1)), true);
        render.Render(notes, temp.FAbsCX1, temp.FAbsCY1, bottom, &temp);
      }
      // The next page is begun with its own section, so that the printer
      // can give it that section's paper.
      if (printing && i < last && G_QELPrinter) G_QELPrinter->NewPage(pages->GetItems(i + 1)->FSEP);
    }
  }
  FDocument->SetRepaint(false);
}

void TQELPaintDoc::SaveArea(int32_t ANewWidth, int32_t ANewHeight, TQELGDI* AGDI)
{
  (void)AGDI;
  FArea->Save();
  if (FScrArea) FScrArea->Save();
  const TQELSEP* sep = FDocument ? FDocument->GetSEP() : nullptr;
  FArea->SetX1(0);
  FArea->SetY1(0);
  FArea->SetX2(ANewWidth);
  FArea->SetY2(ANewHeight);
  FArea->SetCX1(0);
  FArea->SetCY1(sep ? FGDI->PtToPixYF(sep->GetMargTop()) : 0);
  FArea->SetCX2(ANewWidth);
  FArea->SetCY2(ANewHeight - (sep ? FGDI->PtToPixYF(sep->GetMargBottom()) : 0));
  if (FScrArea) FScrArea->Assign(FArea.get());
}

void TQELPaintDoc::RestoreArea()
{
  FArea->Restore();
  if (FScrArea) FScrArea->Restore();
}

void QELPrintPageSize(TQELLogDocEditor* ADocument, int32_t APixelsPerInchX, int32_t APixelsPerInchY,
                      int32_t& AWidth, int32_t& AHeight)
{
  AWidth = AHeight = 1;
  const TQELSEP* sep = ADocument ? PrintSection(ADocument) : nullptr;
  if (!sep) return;
  AWidth = PagePixels(sep->GetPageWidth(), APixelsPerInchX);
  AHeight = PagePixels(sep->GetPageHeight(), APixelsPerInchY);
}

int32_t QELPrintPages(TQELLogDocEditor* ADocument, TQELGDI* AGDI, const TQELPagePaintedEvent& APagePainted,
                      int32_t AFirstPage, int32_t ALastPage)
{
  if (!ADocument || !AGDI) return 0;
  if (!AGDI->FPrinting) throw QELException(u"The drawing device is not printing");
  TQELPaintDoc painter(AGDI);
  painter.FDocument = ADocument;
  ADocument->SetDirty(true);
  ADocument->SetRepaint(true);
  // The layout runs on the page area of the document's section at the
  // device's resolution (what CalcPagesScroll computes again below).
  painter.CalcArea();
  {
    TQELPaginatorDoc paginator(ADocument, AGDI, painter.FArea.get());
    const TQELSEP* sep = ADocument->GetSEP();
    paginator.Paginate(ADocument, sep ? sep->GetClientWidth() : 0, true);
  }
  // The view is exactly one page (its inclusive width is the page's), so
  // every page lands at the surface's origin and is not centred by half a
  // pixel.
  TQELArea view;
  view.SetX2(painter.FArea->GetX2() - 1);
  view.SetY2(painter.FArea->GetY2());
  painter.FScrArea = &view;
  painter.CalcPagesScroll();
  const int32_t count = ADocument->GetPages()->Count();
  const int32_t first = std::max(AFirstPage, 0);
  const int32_t last = std::min(ALastPage, count - 1);
  for (int32_t i = first; i <= last; ++i) {
    // One page a painting: the painter's own page breaks go to the
    // process-wide printer, which a print to pictures leaves alone.
    painter.FFirstPage = painter.FLastPage = i;
    painter.PaintDoc(false);
    if (APagePainted) APagePainted(i, count);
  }
  ADocument->SetDirty(true);
  return count;
}
