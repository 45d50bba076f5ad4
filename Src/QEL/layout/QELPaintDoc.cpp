/*
 * Places a document's pages in a view and paints them, with headers, footers, graphics and notes,
 * to the screen or a printer. CalcArea turns the section's page size into pixels, CalcPagesScroll
 * stacks the pages from it, and PaintDoc picks the pages to paint and hands them to PaintRange;
 * that order matters, since painting reads the coordinates left on the pages. For the screen,
 * PaintDoc also takes a fingerprint of the view (TakeShot) and compares it with the one kept in
 * FShot, so that an edit can repaint just the band of rows that changed. QELPrintPages runs the
 * whole sequence for a printing device: area, pagination, placement, then one painting per page.
 */
#include "QEL/layout/QELPaintDoc.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "Platform/QELException.h"

#include "QEL/document/QELLogDocEditor.h"
#include "QEL/document/QELLogPara.h"
#include "QEL/document/QELLogParas.h"
#include "QEL/document/QELLogPhyPosition.h"
#include "QEL/foundation/QELCHP.h"
#include "QEL/foundation/QELCharRun.h"
#include "QEL/foundation/QELDOP.h"
#include "QEL/foundation/QELFramework.h"
#include "QEL/foundation/QELGraphics.h"
#include "QEL/foundation/QELPAP.h"
#include "QEL/foundation/QELRootData.h"
#include "QEL/foundation/QELSEP.h"
#include "QEL/foundation/QELTabsBorders.h"
#include "QEL/foundation/QELUtils.h"
#include "QEL/layout/QELGDIAbstract.h"
#include "QEL/layout/QELGDIText.h"
#include "QEL/layout/QELPaginate.h"
#include "QEL/layout/QELPaginateDoc.h"
#include "QEL/layout/QELRenderText.h"

namespace {

// The graphic when it floats on the page rather than in a paragraph.
bool OwnedByParagraph(const TQELGraphicObj* AGraphic)
{
  // A null owner, or an owner of another type, gives null from the cast, so such a graphic counts
  // as floating and PaintRange draws it itself.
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
  // 612 points at 96 pixels per inch give 612 x 96 / 72 = 816 pixels.
  const double px = std::nearbyint(APoints * APPI / 72.0);
  // Tested before the cast below, because converting a double outside the integer's range is
  // undefined behaviour. The finite test also catches NaN, which would pass the comparison.
  if (!std::isfinite(px) || px > double(std::numeric_limits<int32_t>::max()))
    throw QELException(u"The page is too large to print");
  return px < 1 ? 1 : int32_t(px);
}

// Null stands both for a graphic of another kind and for one without a text box, so callers have a
// single pointer to test.
TQELGraphicRotate* RotateWithTextBox(TQELGraphicObj* AGraphic)
{
  auto* r = dynamic_cast<TQELGraphicRotate*>(AGraphic);
  return r && r->GetTextBox() ? r : nullptr;
}


// ---- Fingerprints of what a painting shows ------------------------------------------

void ShotMix(uint64_t& AHash, uint64_t AValue)
{
  // The running hash feeds back into itself, so the result depends on the order of the values as
  // well as on the values. Two fingerprints compare meaningfully only when both were mixed in the
  // same sequence.
  AHash ^= AValue + 0x9E3779B97F4A7C15ull + (AHash << 6) + (AHash >> 2);
  AHash *= 0x100000001B3ull;
}

void ShotMixF(uint64_t& AHash, double AValue)
{
  // The exact bit pattern is mixed, with no tolerance: a coordinate that moves by a fraction of a
  // pixel counts as a change, and so does 0.0 turning into -0.0.
  uint64_t bits = 0;
  std::memcpy(&bits, &AValue, sizeof bits);
  ShotMix(AHash, bits);
}

// Mixes the address alone. It tells one object from another but not a change inside the object, so
// whatever the painting shows of its contents has to be mixed as well.
void ShotMixP(uint64_t& AHash, const void* APointer) { ShotMix(AHash, uint64_t(reinterpret_cast<uintptr_t>(APointer))); }

// AFrom and ATo are 1-based and inclusive. With a text of 5 characters, 3 to 9 is clamped to 3 to
// 5 and mixes indexes 2 to 4. An empty text gives from = 1 and to = 0, so the loop doesn't run.
// Letting from reach n + 1 keeps from - 1 within n, which the second clamp needs for valid bounds.
void ShotMixText(uint64_t& AHash, const std::u16string& AText, int32_t AFrom, int32_t ATo)
{
  const int32_t n = int32_t(AText.size());
  const int32_t from = std::clamp(AFrom, 1, n + 1), to = std::clamp(ATo, from - 1, n);
  ShotMix(AHash, uint64_t(from) << 32 | uint32_t(to));
  for (int32_t i = from; i <= to; ++i) ShotMix(AHash, AText[size_t(i - 1)]);
}

// The pointer goes in before the null test, so a border that appears or disappears changes the
// hash too.
void ShotMixBorder(uint64_t& AHash, const TQELDocPropBorder* ABorder)
{
  ShotMixP(AHash, ABorder);
  if (!ABorder) return;
  ShotMixF(AHash, ABorder->FWidth);
  ShotMix(AHash, ABorder->FColor);
  ShotMix(AHash, uint64_t(ABorder->FStyle));
  ShotMixF(AHash, ABorder->_FSpace);
}

// Both ends of a selection are mixed as paragraph and character position, so moving either end
// changes the fingerprint. The callers mix this into the view's or the page's hash, not into a
// row's, which makes such a move a whole repaint.
void ShotMixSelections(uint64_t& AHash, const TQELSelections* ASelections)
{
  if (!ASelections) return;
  ShotMix(AHash, uint64_t(ASelections->Count()));
  for (int32_t i = 0; i < ASelections->Count(); ++i) {
    const TQELLogSelection* sel = ASelections->GetItems(i);
    ShotMix(AHash, sel->Valid());
    ShotMixP(AHash, sel->GetFirst()->FPara);
    ShotMix(AHash, uint64_t(uint32_t(sel->GetFirst()->FCharPos)));
    ShotMixP(AHash, sel->GetLast()->FPara);
    ShotMix(AHash, uint64_t(uint32_t(sel->GetLast()->FCharPos)));
  }
}

// What resolving a run's font gives the row painter.
void ShotMixFont(uint64_t& AHash, const TQELFontData& AFont)
{
  uint64_t h = 0;
  for (char16_t c : AFont.FName) ShotMix(h, c);
  ShotMix(AHash, h);
  ShotMixF(AHash, AFont.FSize);
  ShotMix(AHash, uint64_t(uint32_t(AFont.FRotation)));
  // The flags take bits 0 to 4 and the other values start at bits 8, 16 and 24, so values below
  // 256 don't run into each other. A new flag needs a bit of its own.
  ShotMix(AHash, uint64_t(AFont.FBold) | uint64_t(AFont.FItalic) << 1 | uint64_t(AFont.FStrikeOut) << 2 |
                     uint64_t(AFont.FSuperscript) << 3 | uint64_t(AFont.FHidden) << 4 | uint64_t(AFont.FCharSet) << 8 |
                     uint64_t(AFont.FSubSuperscript) << 16 | uint64_t(AFont.FUnderline) << 24);
  ShotMixF(AHash, AFont.FSubSuperOffs);
  ShotMix(AHash, uint64_t(AFont.FColor) << 32 | AFont.FFillColor);
  ShotMix(AHash, AFont.FHighlightColor);
  ShotMixBorder(AHash, AFont.FBorder);
  ShotMixP(AHash, AFont.FRevision);
}

// Mixes everything painting ARow shows into AHash. False when the row holds
// something whose painting this fingerprint cannot follow, or that carries
// painting state from one row to the next (underlines, tab leaders, fields,
// graphics, tracked changes): then only a whole repaint is safe. AHeader
// admits page fields, which headers and footers hold and which are painted
// whole with them.
bool ShotMixRow(uint64_t& AHash, const TQELPhyRow* ARow, const TQELCHP* AMaster, bool AHeader)
{
  const auto* para = dynamic_cast<const TQELLogPara*>(ARow->FPara);
  if (!para) return false;
  ShotMixP(AHash, para);
  ShotMixF(AHash, ARow->FWidth);
  ShotMixF(AHash, ARow->FPagWidth);
  ShotMixF(AHash, ARow->FXOffset);
  ShotMix(AHash, uint64_t(uint32_t(ARow->FCol)));
  ShotMixF(AHash, ARow->FColX);
  // Position is part of the hash, so a row pushed down by an edit above it counts as changed even
  // when its text is the same.
  ShotMixF(AHash, ARow->FY);
  ShotMixF(AHash, ARow->FAscent);
  ShotMixF(AHash, ARow->FDescent);
  ShotMixF(AHash, ARow->FLineHeight);
  ShotMixF(AHash, ARow->FBreakCharExtra);
  // The casts to uint32_t keep a negative position from being sign-extended: -1 widened directly
  // to 64 bits would set the upper half too and wipe out the value packed there.
  ShotMix(AHash, uint64_t(uint32_t(ARow->FLogPos1)) << 32 | uint32_t(ARow->FCRPos1));
  ShotMix(AHash, uint32_t(ARow->FCRPos2));
  ShotMix(AHash, uint64_t(ARow->GetIsFirst()) | uint64_t(ARow->GetIsPageBreak()) << 1 |
                     uint64_t(ARow->FFlags.Contains(aprfLast)) << 2 | uint64_t(ARow->FFlags.Contains(aprfHasFootnote)) << 3);
  const TQELPAPX* papx = para->GetPAPX();
  if (papx) {
    if (papx->GetNumbering()) return false;
    if (papx->GetStyleColor() != 0xFF000000u) return false;
    ShotMix(AHash, uint64_t(papx->GetStyleAlignment()) << 1 | uint64_t(papx->FRTL));
  }
  // May stay null. It is used again below, when the fonts of the runs are resolved.
  const TQELParaData* data = para->GetRows() ? para->GetRows()->FParaData.get() : nullptr;
  if (data && data->HasBorders()) return false;
  if (para->GetGraphics() && para->GetGraphics()->Count() > 0) return false;
  // The cells the row stands in, with what their fill and borders show.
  for (const TQELTableCell* c = para->Cell(); c; c = c->ParentCell()) {
    // Walks from the innermost cell out to the outermost, since a row in a nested table shows the
    // fills and borders of the enclosing cells as well. A cell without a row mixes zeros for the
    // row's edges.
    const TQELTableRow* row = c->GetRow();
    const TQELTable* table = row ? row->GetTable() : nullptr;
    ShotMixP(AHash, c);
    ShotMixF(AHash, c->FPixX1);
    ShotMixF(AHash, c->FPixX2);
    ShotMixF(AHash, c->GetClientWidth());
    ShotMixF(AHash, row ? row->FPixY1 : 0);
    ShotMixF(AHash, row ? row->FPixY2 : 0);
    ShotMix(AHash, uint64_t(c->GetSelected()) | uint64_t(c->GetMerged()) << 1 | uint64_t(c->GetMergedRoot()) << 2 |
                       uint64_t(c->GetMergedLast()) << 3 | uint64_t(c->IsLeft()) << 4 | uint64_t(c->IsRight()) << 5 |
                       uint64_t(row && row->IsTop()) << 6 | uint64_t(row && row->IsBottom()) << 7 |
                       uint64_t(table && table->FAnySelected) << 8);
    ShotMix(AHash, c->GetFillColor());
    ShotMixBorder(AHash, c->BorderLeft());
    ShotMixBorder(AHash, c->BorderTop());
    ShotMixBorder(AHash, c->BorderRight());
    ShotMixBorder(AHash, c->BorderBottom());
  }
  // An empty row has no runs to walk, but its place and its cells are already in the hash.
  if (ARow->Empty()) return true;
  TQELFontDataDoc font;
  // Ends after FCR2, the row's last run, or at the end of the chain.
  for (TQELCharRun* cr = ARow->FCR1; cr; cr = cr->Next()) {
    const TQELCharRunType type = cr->Type_();
    ShotMixP(AHash, cr);
    ShotMix(AHash, uint64_t(type));
    switch (type) {
      case acrtText:
      case acrtBreak: break;
      case acrtSimpleField:
        if (!AHeader) return false;
        break;
      default: return false;
    }
    if (cr->HasEnabledRevision()) return false;
    // The first run counts from FCRPos1 and the last one up to FCRPos2; runs between them count
    // whole. A row that begins at character 4 of one run and ends at character 2 of the third
    // mixes 4 to the end, then the whole second run, then 1 to 2. When both ends lie in one run,
    // both limits apply to it.
    const int32_t from = cr == ARow->FCR1 ? std::max(ARow->FCRPos1, 1) : 1;
    const int32_t to = cr == ARow->FCR2 ? ARow->FCRPos2 : cr->Len();
    ShotMixText(AHash, cr->GetRawText(), from, to);
    const TQELCHPX* chpx = cr->GetCHPX();
    // One font object serves all the runs, so it is cleared first; otherwise a property set by the
    // previous run could linger.
    font.Clear();
    font.ApplyRun(AMaster, data, papx, chpx);
    // Tested on the resolved font rather than on the run, because an underline can also come from
    // the master or the paragraph properties passed to ApplyRun.
    if (font.FUnderline != zocuNone || font.FRevision) return false;
    ShotMixFont(AHash, font);
    const TQELRunCaps caps = QELRunCaps(font);
    ShotMix(AHash, uint64_t(chpx && chpx->GetMisspelled()) | uint64_t(cr->GetReadOnly()) << 1 |
                       uint64_t(caps.AllCaps) << 2 | uint64_t(caps.SmallCaps) << 3);
    if (cr == ARow->FCR2) break;
  }
  return true;
}

// A header's or footer's page as painted on a body page; false when it
// holds what a fingerprint cannot follow.
bool ShotMixHeader(uint64_t& AHash, TQELLogDocEditor* ADoc, const TQELCHP* AMaster)
{
  // The pointer is mixed before the null test, so a page that gains, loses or swaps its header
  // gets another hash.
  ShotMixP(AHash, ADoc);
  if (!ADoc) return true;
  // Relies on GetAndUpdateHeader or GetAndUpdateFooter having just returned ADoc: they refuse a
  // document without pages, and they move its page 0 onto the body page whose coordinates are
  // mixed here.
  TQELPhyPage* page = ADoc->GetPages()->GetItems(0);
  ShotMixF(AHash, page->FAbsCX1);
  ShotMixF(AHash, page->FAbsCY1);
  ShotMixF(AHash, page->FAbsCX2);
  ShotMixF(AHash, page->FAbsCY2);
  ShotMixSelections(AHash, ADoc->GetSelections());
  if (page->FGrInFront->Count() > 0 || page->FGrBehind->Count() > 0) return false;
  for (int32_t i = 0; i < page->FRows->Count(); ++i)
    if (!ShotMixRow(AHash, page->FRows->GetItems(i), AMaster, true)) return false;
  return true;
}

}  // namespace

// ---- What the view showed ------------------------------------------------------------

struct TQELPaintDoc::TViewShot {
  // One painted row. Rows of two shots are compared by their index on the page, and a row that
  // differs adds its Y1 to Y2 to the band to repaint.
  struct TRow {
    double Y1 = 0, Y2 = 0;  // view pixels the row's painting may touch
    uint64_t Hash = 0;
  };
  // One page in view. A difference in Hash can't be narrowed down to rows, so it makes PaintDoc
  // repaint the whole view. ByPaint is filled in after the painting; the rest is taken before it.
  struct TPage {
    uint64_t Hash = 0;  // place, header, footer, table grips
    bool ByPaint = false;  // painting noted hit areas (links, form fields)
    std::vector<TRow> Rows;
  };
  // What applies to the whole view: document, surface, scroll, zoom, selections. A difference here
  // rules out a partial repaint.
  uint64_t Global = 0;
  // Inclusive page range; the initial values describe an empty one.
  int32_t First = 0, Last = -1;
  // Cleared as soon as something can't be followed. Pages may then be incomplete, so PaintDoc
  // drops the shot instead of comparing it.
  bool Eligible = true;
  std::vector<TPage> Pages;
};

// The device is kept as a plain pointer and isn't deleted here, so it has to outlive the painter.
TQELPaintDoc::TQELPaintDoc(TQELGDI* AGDI) : FGDI(AGDI), FArea(std::make_unique<TQELClientArea>()) {}

// Defaulted here rather than in the header because FShot can delete its TViewShot only where that
// type is complete.
TQELPaintDoc::~TQELPaintDoc() = default;

// Fills FArea with the first section's page and text area in pixels. Without a document or a
// section the area keeps its former values.
void TQELPaintDoc::CalcArea()
{
  if (!FDocument) return;
  const TQELSEP* sep = PrintSection(FDocument);
  if (!sep) return;
  // Horizontal pixels per point: 96 pixels per inch give 4/3, so a left margin of 72 points lies
  // at 96 pixels.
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

// Gives the document's pages their absolute coordinates, one below the other, for the current
// scroll position. FArea is brought up to date first, even when there is no view; in that case the
// pages keep their old coordinates. Painting and the placing of headers and footers read what is
// set here, so a change of scroll, zoom or layout needs a new call.
void TQELPaintDoc::CalcPagesScroll()
{
  CalcArea();
  if (!FDocument || !FScrArea) return;
  const double W = FArea->GetX2() - FArea->GetX1();
  const double H = FArea->GetY2() - FArea->GetY1();
  double x0 = (FScrArea->Width() - W) / 2;
  // A page narrower than the view is centred, and the horizontal scroll has no effect on it: 816
  // pixels in a view of 1000 start at 92. A wider one would start at a negative place and follows
  // the scroll instead.
  if (x0 < 0) x0 = -FScrollX;
  // Printed pages, and those of a document without properties, are stacked without a gap.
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
    // The extra heights of header and footer come off the text area at its top and bottom, so the
    // body begins below a tall header.
    page->FAbsCY1 = page->FAbsY1 + FGDI->PtToPixYF(sep->GetMargTop()) + page->HeaderExHeight();
    page->FAbsCX2 = page->FAbsX2 - FGDI->PtToPixYF(sep->GetMargRight());
    page->FAbsCY2 = page->FAbsY2 - FGDI->PtToPixYF(sep->GetMargBottom()) - page->FooterExHeight();
    // y leaves the scroll out, which is subtracted for each page above. With a gap of 10 and pages
    // 1000 high, the pages start at 10, 1020 and 2030.
    y = gap + y + h;
  }
}

// Picks the header for body page APage and moves its page 0 onto that page. The index is
// zero-based, so index 1, the second page, takes the even header; a missing first or even header
// falls back to the default one. The same header document serves many body pages, so its
// coordinates hold only until the next call for another page: use the result before asking again.
TQELLogDocEditor* TQELPaintDoc::GetAndUpdateHeader(int32_t APage)
{
  if (!FDocument || !FDocument->GetHeaders()) return nullptr;
  const TQELHeadersFooters* h = FDocument->GetHeaders();
  TQELLogDocEditor* doc = APage == 0 && h->GetFirst() ? h->GetFirst()
                          : APage % 2 == 1 && h->GetEven() ? h->GetEven()
                                                            : h->GetDefault();
  TQELPhyPages* body = FDocument->GetPages();
  // Also keeps GetItems(0) and GetItems(APage) below within their lists.
  if (!doc || doc->GetPages()->Count() == 0 || APage < 0 || APage >= body->Count()) return nullptr;
  TQELPhyPage* page = doc->GetPages()->GetItems(0);
  const TQELPhyPage* bodyPage = body->GetItems(APage);
  // Has to come before the header's own top is set, which starts from the page edge taken over
  // here.
  page->AssignCoords(bodyPage);
  // Placed by the header distance of the page's own section.
  const TQELSEP* sep = bodyPage->FSEP ? bodyPage->FSEP : FDocument->GetSEP();
  page->FAbsCY1 = page->FAbsY1 + FGDI->PtToPixYF(doc->GetLogParas()->SpaceBefore() + sep->GetMargHeader());
  page->AssignClientY();
  return doc;
}

// Chooses as GetAndUpdateHeader does, from the footers, and likewise moves a shared document. Here
// the bottom edge is what gets set, measured up from the lower edge of the body page.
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
  const TQELPhyPage* bodyPage = body->GetItems(APage);
  page->AssignCoords(bodyPage);
  // Placed by the footer distance of the page's own section.
  const TQELSEP* sep = bodyPage->FSEP ? bodyPage->FSEP : FDocument->GetSEP();
  page->FAbsCY2 = page->FAbsY2 - FGDI->PtToPixYF(sep->GetMargFooter());
  page->AssignClientY();
  return doc;
}

namespace {

// The view pixels painting ARow of APage may touch: the row, the whole
// table row it stands in (cell fills and borders), and a margin for ink
// reaching past the row's ascent and descent.
bool ShotRowBox(const TQELPhyPage* APage, const TQELPhyRow* ARow, double& AY1, double& AY2)
{
  // FY is the row's baseline, counted from the top of the page's text area. With that top at 100,
  // FY 50, ascent 12 and descent 4, the row spans 138 to 155; the margin is max(12, 16) = 16, so
  // the box becomes 122 to 171.
  const double h = double(ARow->FAscent) + double(ARow->FDescent);
  AY1 = APage->FAbsCY1 + ARow->FY - ARow->FAscent;
  AY2 = APage->FAbsCY1 + ARow->FY + ARow->FDescent + 1;
  const auto* para = dynamic_cast<const TQELLogPara*>(ARow->FPara);
  const TQELTableCell* top = para ? para->Cell() : nullptr;
  while (top && top->ParentCell()) top = top->ParentCell();
  // Taken from the outermost table row, whose height encloses the nested tables, so a change in an
  // inner cell also repaints the outer borders.
  if (top && top->GetRow()) {
    AY1 = std::min(AY1, APage->FAbsCY1 + top->GetRow()->FPixY1);
    AY2 = std::max(AY2, APage->FAbsCY1 + top->GetRow()->FPixY2 + 1);
  }
  const double margin = std::max(12.0, h);
  AY1 -= margin;
  AY2 += margin;
  // A box that isn't finite can't be placed in a band. TakeShot then gives up the partial repaint,
  // while PaintRange paints the row regardless.
  return std::isfinite(AY1) && std::isfinite(AY2) && std::isfinite(margin);
}

// Strict on both sides: a row from 10 to 20 doesn't meet a band from 20 to 30.
bool ShotMeets(double AY1, double AY2, double ABandY1, double ABandY2) { return AY1 < ABandY2 && AY2 > ABandY1; }

// Lends a page a shorter list of its rows for one painting; the page has
// its own list back when the painting ends, thrown out of or not.
class TLentRows {
 public:
  TLentRows(TQELPhyPage* APage, std::unique_ptr<TQELPhyRowsList> ARows) : FPage(APage), FRows(std::move(ARows))
  {
    // From here on the object holds the page's full list, and the page holds the short one.
    std::swap(FRows, FPage->FRows);
  }
  ~TLentRows() { std::swap(FRows, FPage->FRows); }
  // A copy would swap the lists a second time on its destruction and leave the page with the wrong
  // one.
  TLentRows(const TLentRows&) = delete;
  TLentRows& operator=(const TLentRows&) = delete;

 private:
  TQELPhyPage* FPage;
  std::unique_ptr<TQELPhyRowsList> FRows;
};

// Paints a header's or footer's page APage with only the rows whose line
// lies above ABottom: the lines of a header or footer taller than the room
// the body leaves it are not painted (over the body or past the page).
void RenderWithin(TQELTextRender& ARender, TQELLogDocEditor* ADoc, TQELPhyPage* APage, double ABottom,
                  double APaintY2)
{
  // Half a pixel of tolerance keeps a line that ends on the limit from being dropped through
  // rounding.
  auto fits = [&](const TQELPhyRow* ARow) {
    return APage->FAbsCY1 + double(ARow->FY) + double(ARow->FDescent) <= ABottom + 0.5;
  };
  // When every line fits, the page is rendered with its own list and no shorter one is built.
  bool all = true;
  for (int32_t r = 0; r < APage->FRows->Count() && all; ++r) all = fits(APage->FRows->GetItems(r));
  if (all) {
    ARender.Render(ADoc, APage->FAbsCX1, APage->FAbsCY1, APaintY2, APage);
    return;
  }
  auto rows = std::make_unique<TQELPhyRowsList>();
  for (int32_t r = 0; r < APage->FRows->Count(); ++r)
    if (TQELPhyRow* row = APage->FRows->GetItems(r); fits(row)) rows->Add(row);
  // Must stay alive through the Render call below, which reads the rows from the page.
  const TLentRows lent(APage, std::move(rows));
  ARender.Render(ADoc, APage->FAbsCX1, APage->FAbsCY1, APaintY2, APage);
}

}  // namespace

// Without a former shot to compare with, the next PaintDoc paints the whole view.
void TQELPaintDoc::InvalidateView() { FShot.reset(); }

// Describes what painting pages AFirst to ALast would show now. FScrArea and FSurfaceId are used
// without a test, so the caller checks them first, as PaintDoc does. There is a side effect:
// outside web layout, headers and footers are moved onto the pages in turn. What painting comes to
// depend on must be mixed in here or clear Eligible, or a change to it would leave old pixels
// standing.
std::unique_ptr<TQELPaintDoc::TViewShot> TQELPaintDoc::TakeShot(int32_t AFirst, int32_t ALast)
{
  auto shot = std::make_unique<TViewShot>();
  shot->First = AFirst;
  shot->Last = ALast;
  uint64_t& g = shot->Global;
  TQELPhyPages* pages = FDocument->GetPages();
  TQELDOP* dop = FDocument->GetDOP();
  const TQELSEP* sep = FDocument->GetSEP();
  const TQELCHP* master = FDocument->GetMasterCHP();
  ShotMixP(g, FDocument);
  ShotMixP(g, FGDI);
  // Another surface doesn't hold the pixels painted earlier, so a new id has to force a whole
  // repaint.
  ShotMix(g, FSurfaceId());
  ShotMix(g, uint64_t(uint32_t(FGDI->FWidth)) << 32 | uint32_t(FGDI->FHeight));
  ShotMix(g, uint64_t(uint32_t(FGDI->PixelsPerInchX())) << 32 | uint32_t(FGDI->PixelsPerInchY()));
  ShotMixF(g, FGDI->FZoom);
  ShotMix(g, uint64_t(uint32_t(FScrollX)) << 32 | uint32_t(FScrollY));
  ShotMixF(g, FScrArea->GetX1());
  ShotMixF(g, FScrArea->GetY1());
  ShotMixF(g, FScrArea->GetX2());
  ShotMixF(g, FScrArea->GetY2());
  ShotMix(g, FShowMargins);
  ShotMix(g, uint64_t(pages->Count()));
  ShotMixP(g, dop);
  if (dop) ShotMix(g, uint64_t(dop->FColor) << 2 | uint64_t(dop->FWebLayout) << 1 | uint64_t(dop->FShowTableOutline));
  ShotMixP(g, sep);
  if (sep) {
    ShotMixF(g, sep->GetMargHeader());
    ShotMixF(g, sep->GetMargFooter());
  }
  // Part of Global, so moving the caret or a selection in the body repaints the whole view.
  ShotMixSelections(g, FDocument->GetSelections());
  const TQELRootData* root = FDocument->GetLogParas() ? FDocument->GetLogParas()->GetRootData() : nullptr;
  if (root && root->ProtectionEnforced()) shot->Eligible = false;
  const bool web = dop && dop->FWebLayout;
  for (int32_t i = AFirst; i <= ALast && shot->Eligible; ++i) {
    TQELPhyPage* page = pages->GetItems(i);
    TViewShot::TPage& ps = shot->Pages.emplace_back();
    uint64_t& h = ps.Hash;
    ShotMix(h, uint64_t(uint32_t(page->FIndex)));
    ShotMixP(h, page->FSEP);
    if (page->FSEP) {
      // The margin guides mark the page's own header and footer distances.
      ShotMixF(h, page->FSEP->GetMargHeader());
      ShotMixF(h, page->FSEP->GetMargFooter());
    }
    for (double v : {page->FAbsX1, page->FAbsY1, page->FAbsX2, page->FAbsY2, page->FAbsCX1, page->FAbsCY1,
                     page->FAbsCX2, page->FAbsCY2})
      ShotMixF(h, v);
    if (page->FGrInFront->Count() > 0 || page->FGrBehind->Count() > 0 || page->FFootnotes->Count() > 0 ||
        page->HasSplittedCell() != appscNone) {
      // Leaves the shot with fewer pages than the range.
      shot->Eligible = false;
      break;
    }
    // The areas noted by pagination, not those that painting notes in FByPaint, which PaintRange
    // clears and fills again.
    const TQELHitAreaList* grips = page->FHitAreas->FByPaginate.get();
    ShotMix(h, uint64_t(grips->Count()));
    for (int32_t a = 0; a < grips->Count(); ++a) {
      const TQELHitArea* area = grips->GetItems(a);
      ShotMix(h, uint64_t(area->FType));
      for (double v : {double(area->FX1), double(area->FY1), double(area->FX2), double(area->FY2)}) ShotMixF(h, v);
    }
    // Header and footer go into the page's hash, not its rows, so an edit in one of them repaints
    // the whole view. Each is mixed right after it has been placed on page i, while its
    // coordinates belong to that page.
    if (!web && (!ShotMixHeader(h, GetAndUpdateHeader(i), master) || !ShotMixHeader(h, GetAndUpdateFooter(i), master))) {
      shot->Eligible = false;
      break;
    }
    ps.Rows.reserve(size_t(page->FRows->Count()));
    for (int32_t r = 0; r < page->FRows->Count(); ++r) {
      const TQELPhyRow* row = page->FRows->GetItems(r);
      TViewShot::TRow& rs = ps.Rows.emplace_back();
      // Page fields aren't admitted in the body, so a row holding one makes the whole shot
      // ineligible.
      if (!ShotRowBox(page, row, rs.Y1, rs.Y2) || !ShotMixRow(rs.Hash, row, master, false)) {
        shot->Eligible = false;
        break;
      }
    }
  }
  return shot;
}

void TQELPaintDoc::PaintDoc(bool APaintScreen)
{
  (void)APaintScreen;
  // Returns before anything changes: the former shot and FLastRepaint stay as they were.
  if (!FDocument) return;
  TQELPhyPages* pages = FDocument->GetPages();
  const bool printing = FGDI->FPrinting;
  FLastRepaint = arkWhole;
  // Taken out of FShot before painting. If the painting throws, FShot stays empty and the next
  // call paints the whole view, instead of comparing with pixels that were never finished.
  std::unique_ptr<TViewShot> before = std::move(FShot);
  if (pages->Count() > 0 && (FScrArea || printing)) {
    int32_t first = 0, last = -1;
    if (printing) {
      first = std::max(FFirstPage, 0);
      // The requested range is clamped to the pages there are: with 3 pages, a last page of 99
      // becomes 2.
      last = std::min(FLastPage, pages->Count() - 1);
    } else {
      int32_t i = 0;
      while (i < pages->Count() && !FScrArea->HitAreaY(pages->GetItems(i)->FAbsY1, pages->GetItems(i)->FAbsY2)) ++i;
      first = i;
      // With no page in view this gives an empty range, and PaintRange then draws just the desk.
      // The search takes one unbroken run of pages, which holds because CalcPagesScroll stacks
      // them downwards.
      last = i - 1;
      while (i < pages->Count() && FScrArea->HitAreaY(pages->GetItems(i)->FAbsY1, pages->GetItems(i)->FAbsY2))
        last = i++;
    }
    std::unique_ptr<TViewShot> now;
    // A band needs both callbacks, to open and close the area to paint, and a surface id to tell
    // whether the old pixels are still there. Printing paints whole pages.
    if (!printing && FPartialRepaint && FBeginPaintRect && FEndPaintRect && FSurfaceId) {
      now = TakeShot(first, last);
      if (!now->Eligible) now.reset();
    }
    // The band of the view whose rows changed since the last painting.
    bool comparable = now && before && before->Global == now->Global && before->First == now->First &&
                      before->Last == now->Last && before->Pages.size() == now->Pages.size();
    // An empty band to begin with, top above every number and bottom below. If no row differs it
    // stays so, and the test further down finds nothing to paint.
    double y1 = std::numeric_limits<double>::infinity(), y2 = -y1;
    for (size_t p = 0; comparable && p < now->Pages.size(); ++p) {
      const TViewShot::TPage& a = before->Pages[p];
      const TViewShot::TPage& b = now->Pages[p];
      // Hit areas noted while painting are cleared by PaintRange, and rows outside the band
      // wouldn't note theirs again, so such a page calls for a whole repaint.
      if (a.Hash != b.Hash || a.ByPaint) {
        comparable = false;
        break;
      }
      // Going up to the longer list covers rows added or removed. If a page had 3 rows and now has
      // 4, index 3 has no former row, and its new box alone joins the band.
      const size_t n = std::max(a.Rows.size(), b.Rows.size());
      for (size_t r = 0; r < n; ++r) {
        const TViewShot::TRow* ra = r < a.Rows.size() ? &a.Rows[r] : nullptr;
        const TViewShot::TRow* rb = r < b.Rows.size() ? &b.Rows[r] : nullptr;
        if (ra && rb && ra->Hash == rb->Hash && ra->Y1 == rb->Y1 && ra->Y2 == rb->Y2) continue;
        // Both boxes count: the old one so that the former ink is painted over, the new one so
        // that the row appears.
        for (const TViewShot::TRow* row : {ra, rb})
          if (row) {
            y1 = std::min(y1, row->Y1);
            y2 = std::max(y2, row->Y2);
          }
      }
    }
    if (comparable) {
      // Whole pixels of the view, the view's own edges included.
      const double top = std::max(std::floor(y1), FScrArea->GetY1());
      // The view's Y2 is itself a painted row of pixels, hence the 1 added before it serves as an
      // exclusive end.
      const double bottom = std::min(std::ceil(y2), FScrArea->GetY2() + 1);
      // An empty band means the view already shows the current state, so neither callback is
      // called. A changed row lying wholly outside the view ends here too.
      if (!(top < bottom)) {
        FLastRepaint = arkNothing;
      } else {
        FLastRepaint = arkBand;
        FLastBandY1 = int32_t(top);
        FLastBandY2 = int32_t(bottom);
        const int32_t left = int32_t(std::floor(FScrArea->GetX1())) - 1;
        const int32_t right = int32_t(std::ceil(FScrArea->GetX2())) + 2;
        FBeginPaintRect(left, FLastBandY1, right, FLastBandY2);
        // The paint rectangle is closed on both ways out, so a throw can't leave the surface with
        // an open one.
        try {
          PaintRange(first, last, true, top, bottom);
        } catch (...) {
          FEndPaintRect();
          throw;
        }
        FEndPaintRect();
      }
    } else {
      PaintRange(first, last, false, 0, 0);
    }
    if (now) {
      // Read after the painting, which is what fills FByPaint. The shot is complete at this point,
      // with one entry for each page from first to last.
      for (int32_t i = first; i <= last; ++i)
        now->Pages[size_t(i - first)].ByPaint = pages->GetItems(i)->FHitAreas->FByPaint->Count() > 0;
      FShot = std::move(now);
    }
  }
  // Also reached when there was nothing to paint, but not when painting threw, so the request to
  // repaint then stands.
  FDocument->SetRepaint(false);
}

// Paints pages AFirst to ALast, both included; the band's limits count only when ABand is true.
// Unless printing, FScrArea must be set. On a page the order is background, guides, header and
// footer, graphics behind the text, body, graphics in front, then the notes, each drawn over what
// came before.
void TQELPaintDoc::PaintRange(int32_t AFirst, int32_t ALast, bool ABand, double ABandY1, double ABandY2)
{
  TQELDOP* dop = FDocument->GetDOP();
  TQELTextRender render(FGDI, dop, nullptr);
  render.FTextPrint->FShowFields = FShowFields;
  TQELPhyPages* pages = FDocument->GetPages();
  const bool printing = FGDI->FPrinting;
  const bool web = dop && dop->FWebLayout;
  const int32_t first = AFirst, last = ALast;
  {
    // Without a view there is no lower edge to stop at, so a very large value takes its place.
    const double bottom = FScrArea ? FScrArea->GetY2() : 2147483647.0;
    if (!printing) {
      // The desk around the pages.
      FGDI->SetBrushColor(0xAFAFAF);
      FGDI->SetPenColor(0);
      // Drawn over the whole view even for a band, as is the background of a page the band meets.
      // Nothing here clips them, so keeping the other rows' pixels rests on the rectangle PaintDoc
      // opened with FBeginPaintRect.
      FGDI->RectangleF(FScrArea->GetX1(), FScrArea->GetY1(), FScrArea->GetX2(), FScrArea->GetY2());
    }
    const TQELSEP* sep = FDocument->GetSEP();
    for (int32_t i = first; i <= last; ++i) {
      TQELPhyPage* page = pages->GetItems(i);
      page->FHitAreas->FByPaint->Clear();
      // A page the band misses keeps its pixels; its header and footer are
      // placed on it all the same, as a whole painting leaves them.
      if (ABand && !ShotMeets(page->FAbsY1 - 2, page->FAbsY2 + 2, ABandY1, ABandY2)) {
        if (!web) {
          GetAndUpdateHeader(i);
          GetAndUpdateFooter(i);
        }
        continue;
      }
      // Every printed page is painted at the same place, moved there with
      // its own size and its own text area (below its own header, above
      // its own footer, which need not be the first page's).
      if (printing && i > 0) {
        // If page 0 starts at 0 and this page at 2000, dy is -2000. The page keeps its new
        // coordinates until CalcPagesScroll runs again, and painting it once more moves it by
        // zero. The header and footer are placed further down because they follow the moved page.
        const TQELPhyPage* p0 = pages->GetItems(0);
        const double dx = p0->FAbsX1 - page->FAbsX1, dy = p0->FAbsY1 - page->FAbsY1;
        page->FAbsX1 += dx, page->FAbsX2 += dx, page->FAbsCX1 += dx, page->FAbsCX2 += dx;
        page->FAbsY1 += dy, page->FAbsY2 += dy, page->FAbsCY1 += dy, page->FAbsCY2 += dy;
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
          const TQELSEP* own = page->FSEP ? page->FSEP : sep;  // the header and footer distances of the page's section
          const double yh = page->FAbsY1 + FGDI->PtToPixYF(own->GetMargHeader());
          const double yf = page->FAbsY2 - FGDI->PtToPixYF(own->GetMargFooter());
          FGDI->LineF(page->FAbsX1 - 1, yh, page->FAbsX2 + 1, yh);
          FGDI->LineF(page->FAbsX1 - 1, yf, page->FAbsX2 + 1, yf);
        }
      }
      page->PrepareGraphics(FGDI->PixelsPerInchX(), FGDI->PixelsPerInchY());
      // Text boxes of this page, its header and footer included, number
      // their page fields with this page.
      render.FNumberedPage = page;
      if (!web) {
        if (TQELLogDocEditor* header = GetAndUpdateHeader(i)) {
          // Set just for the time the header is rendered, because the next page uses the same
          // document.
          header->GetPages()->FOwnerPage = page;
          TQELPhyPage* hp = header->GetPages()->GetItems(0);
          // The header's page ends where the body text begins, one pixel over, so RenderWithin
          // leaves out lines that would run into the body.
          hp->FAbsY2 = hp->FAbsCY2 = page->FAbsCY1 + 1;
          if (!ABand || ShotMeets(page->FAbsY1 - 2, page->FAbsCY1 + 2, ABandY1, ABandY2))
            RenderWithin(render, header, hp, hp->FAbsY2, bottom);
          header->GetPages()->FOwnerPage = nullptr;
        }
        if (TQELLogDocEditor* footer = GetAndUpdateFooter(i)) {
          footer->GetPages()->FOwnerPage = page;
          TQELPhyPage* fp = footer->GetPages()->GetItems(0);
          // Mirrors the header: the footer's page starts at the lower edge of the body text. The
          // limit for its lines is the edge of the page, not the footer's own bottom.
          fp->FAbsY1 = fp->FAbsCY1 = page->FAbsCY2 - 1;
          if (!ABand || ShotMeets(page->FAbsCY2 - 2, page->FAbsY2 + 2, ABandY1, ABandY2))
            RenderWithin(render, footer, fp, page->FAbsY2, bottom);
          footer->GetPages()->FOwnerPage = nullptr;
        }
      }
      for (int32_t g = 0; g < page->FGrBehind->Count(); ++g) {
        TQELGraphicObj* gr = page->FGrBehind->GetItems(g);
        // Graphics owned by a paragraph are left out here and in the loop for those in front of
        // the text; both handle floating ones.
        if (OwnedByParagraph(gr)) continue;
        FGDI->DrawF(page->FAbsX1, page->FAbsY1, gr);
        if (TQELGraphicRotate* r = RotateWithTextBox(gr)) render.RenderTextBox(page->FAbsX1, page->FAbsY1, r);
      }
      if (ABand) {
        // Only the rows whose painting may reach the band: the page's list
        // is lent a shorter one for this painting.
        auto rows = std::make_unique<TQELPhyRowsList>();
        for (int32_t r = 0; r < page->FRows->Count(); ++r) {
          TQELPhyRow* row = page->FRows->GetItems(r);
          double y1 = 0, y2 = 0;
          // A row whose box can't be computed is painted anyway: painting too much costs time,
          // leaving it out would lose the row.
          if (!ShotRowBox(page, row, y1, y2) || ShotMeets(y1, y2, ABandY1, ABandY2)) rows->Add(row);
        }
        const TLentRows lent(page, std::move(rows));
        render.Render(FDocument, page->FAbsCX1, page->FAbsCY1, bottom, page);
      } else {
        render.Render(FDocument, page->FAbsCX1, page->FAbsCY1, bottom, page);
      }
      for (int32_t g = 0; g < page->FGrInFront->Count(); ++g) {
        TQELGraphicObj* gr = page->FGrInFront->GetItems(g);
        if (OwnedByParagraph(gr)) continue;
        FGDI->DrawF(page->FAbsX1, page->FAbsCY1, gr);
        if (TQELGraphicRotate* r = RotateWithTextBox(gr)) render.RenderTextBox(page->FAbsX1, page->FAbsCY1, r);
      }
      // Printed endnotes follow the body, the first under a separator line
      // like the footnotes' one, in the room the layout left above it.
      if (printing)
        if (TQELLogDocEditor* endnotes = QELPrintedEndnotes(FDocument)) {
          const TQELLogPara* firstNote = endnotes->GetLogParas()->First();
          const TQELPhyRow* firstRow = firstNote && firstNote->GetRows() ? firstNote->GetRows()->First() : nullptr;
          // Just the page that holds the first row of the first endnote gets the separator;
          // IndexOf is negative on the others. The const_cast is there for the lookup and changes
          // nothing in the row.
          if (firstRow && page->FRows->IndexOf(const_cast<TQELPhyRow*>(firstRow)) >= 0) {
            // Starts from the top of that first row and goes up half the reserved room, which puts
            // the line in its middle.
            const double y = page->FAbsCY1 + firstRow->FY - firstRow->FAscent -
                             QELEndnoteSeparatorRoom(FGDI->PixelsPerInchY()) / 2;
            FGDI->SetPaintColor(0);
            FGDI->LineHorizF(page->FAbsCX1, page->FAbsCX1 + FGDI->PixelsPerInchX() / 72.0 * 150, y,
                             QELPixRound(FGDI->PtToPixYF(1)), true);
          }
        }
      // Footnotes under a separator line, 150 points long and 1 point thick.
      TQELLogDocEditor* notes = FDocument->GetFootnotes();
      if (notes && page->FFootnotes->Count() > 0) {
        // A temporary page that gathers the rows of the page's footnotes, so they can be rendered
        // like a body page. It takes this page's index and section, and lives until the notes are
        // painted.
        TQELPhyPage temp(pages, page->FSEP);
        temp.FIndex = page->FIndex;
        TQELLogPara* firstPara = nullptr;
        TQELLogPara* lastPara = nullptr;
        for (int32_t n = 0; n < page->FFootnotes->Count(); ++n) {
          TQELFootnoteItem* note = page->FFootnotes->GetItems(n);
          // Runs from the note's first paragraph to its last, both included, and stops at the end
          // of the chain if the last one isn't met.
          for (TQELLogPara* p = note->FStartPara; p; p = p->NextInParas()) {
            temp.FRows->Add(p->GetRows());
            if (!firstPara) firstPara = p;
            lastPara = p;
            if (p == note->FEndPara) break;
          }
        }
        temp.AssignCoords(page);
        // The notes stand at the bottom of the text area, so their top is found by going up their
        // height. The coordinates must have been taken over from the page first.
        temp.FAbsCY1 = temp.FAbsY1 = page->FAbsCY2 - page->GetFNotesHeight();
        if (firstPara) {
          temp.FFirstPos->AssignRow(firstPara, 0);
          // Row indexes start at 0, so the last one is the count less one; the maximum keeps a
          // paragraph without rows from giving -1.
          temp.FLastPos->AssignRow(lastPara, std::max(lastPara->GetRows()->Count() - 1, 0));
        }
        FGDI->SetPaintColor(0);
        // The line lies 10 points below the top of the notes, half of 20 points; at 96 pixels per
        // inch it is 200 pixels long.
        FGDI->LineHorizF(temp.FAbsCX1, temp.FAbsCX1 + FGDI->PixelsPerInchX() / 72.0 * 150,
                         temp.FAbsCY1 + FGDI->PtToPixYF(20) / 2, QELPixRound(FGDI->PtToPixYF(1)), true);
        render.Render(notes, temp.FAbsCX1, temp.FAbsCY1, bottom, &temp);
      }
      // The next page is begun with its own section, so that the printer
      // can give it that section's paper.
      if (printing && i < last && G_QELPrinter) G_QELPrinter->NewPage(pages->GetItems(i + 1)->FSEP);
    }
  }
}

// Replaces the page area and the view by a single surface of the given size, with no side margins
// and the section's top and bottom margins. The former values are saved first and come back with
// RestoreArea, so the two calls belong in pairs.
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
  // Comes last so that the view takes over the finished area.
  if (FScrArea) FScrArea->Assign(FArea.get());
}

// Undoes SaveArea. FScrArea should be the same object, or null, as it was then, because the saved
// values are held by the areas themselves.
void TQELPaintDoc::RestoreArea()
{
  FArea->Restore();
  if (FScrArea) FScrArea->Restore();
}

// Finds the room a preview needs: the width of the widest page and the heights added up, with a
// gap before, between and after. Two pages 1000 high with a gap of 10 need 10 + 1010 + 1010 =
// 2030. Pages are placed for the painter's own document but measured in ADocument, so both should
// be the same one.
void QELPreviewExtent(TQELLogDocEditor* ADocument, TQELPaintDoc* APainter, double AGap, double& AWidth,
                      double& AHeight)
{
  AWidth = AHeight = 0;
  if (!ADocument || !APainter) return;
  APainter->CalcPagesScroll();
  const TQELClientArea* area = APainter->FArea.get();
  const TQELPhyPages* pages = ADocument->GetPages();
  const int32_t n = pages ? pages->Count() : 0;
  // A negative or non-finite gap counts as none.
  const double gap = std::isfinite(AGap) ? std::max(AGap, 0.0) : 0;
  AHeight = gap;
  // A document not yet laid out still gets the width of its section's page; its height is just the
  // gap.
  if (n == 0) AWidth = area->GetX2() - area->GetX1();
  for (int32_t i = 0; i < n; ++i) {
    const TQELPhyPage* page = pages->GetItems(i);
    AWidth = std::max(AWidth, page->GetWidth());
    AHeight += page->GetHeight() + gap;
  }
  if (!std::isfinite(AWidth)) AWidth = 0;
  if (!std::isfinite(AHeight)) AHeight = 0;
}

void QELPrintPageSize(TQELLogDocEditor* ADocument, int32_t APixelsPerInchX, int32_t APixelsPerInchY,
                      int32_t& AWidth, int32_t& AHeight)
{
  // Without a document or a section the size stays 1 by 1, so a caller can still create a surface
  // from it.
  AWidth = AHeight = 1;
  const TQELSEP* sep = ADocument ? PrintSection(ADocument) : nullptr;
  if (!sep) return;
  AWidth = PagePixels(sep->GetPageWidth(), APixelsPerInchX);
  AHeight = PagePixels(sep->GetPageHeight(), APixelsPerInchY);
}

// Paints the pages one at a time and calls APagePainted after each with its zero-based index. The
// result is the document's page count, not the number painted: pages 2 to 10 of a document with 5
// paint 2, 3 and 4 and return 5. PaintDoc reads the page range just when the device is printing;
// on a screen each round would paint the view.
int32_t QELPaintEachPage(TQELPaintDoc* APainter, const TQELPagePaintedEvent& APagePainted, int32_t AFirstPage,
                         int32_t ALastPage)
{
  if (!APainter || !APainter->FDocument) return 0;
  const int32_t count = APainter->FDocument->GetPages()->Count();
  const int32_t first = std::max(AFirstPage, 0);
  const int32_t last = std::min(ALastPage, count - 1);
  for (int32_t i = first; i <= last; ++i) {
    // Stays set after the loop, so the painter's range is then the last page painted.
    APainter->FFirstPage = APainter->FLastPage = i;
    APainter->PaintDoc(false);
    if (APagePainted) APagePainted(i, count);
  }
  return count;
}

int32_t QELPrintPages(TQELLogDocEditor* ADocument, TQELGDI* AGDI, const TQELPagePaintedEvent& APagePainted,
                      int32_t AFirstPage, int32_t ALastPage)
{
  if (!ADocument || !AGDI) return 0;
  // Page choice, gaps between pages and the move to the first page's place all depend on this
  // flag, so a device without it would be painted like a screen.
  if (!AGDI->FPrinting) throw QELException(u"The drawing device is not printing");
  TQELPaintDoc painter(AGDI);
  painter.FDocument = ADocument;
  // Marked before pagination because a layout made for another device's resolution doesn't fit
  // this one.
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
  // A page 816 pixels wide gets a view from 0 to 815, whose width is 816, so centring gives 0.
  view.SetX2(painter.FArea->GetX2() - 1);
  view.SetY2(painter.FArea->GetY2());
  painter.FScrArea = &view;
  // Has to follow the pagination, since it places the pages that the pagination made.
  painter.CalcPagesScroll();
  const int32_t count = QELPaintEachPage(&painter, APagePainted, AFirstPage, ALastPage);
  // The document is left laid out for the printing device, so it is marked again for a new layout
  // before its next use elsewhere.
  ADocument->SetDirty(true);
  return count;
}
