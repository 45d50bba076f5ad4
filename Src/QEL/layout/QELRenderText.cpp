#include "QEL/layout/QELRenderText.h"

#include <algorithm>
#include <map>
#include <set>
#include <vector>

#include "QEL/document/QELLogDocEditor.h"
#include "QEL/document/QELLogPara.h"
#include "QEL/document/QELLogParas.h"
#include "QEL/document/QELLogPhyPosition.h"
#include "QEL/foundation/QELDOP.h"
#include "QEL/foundation/QELGraphics.h"
#include "QEL/foundation/QELPAP.h"
#include "QEL/foundation/QELRootData.h"
#include "QEL/foundation/QELSEP.h"
#include "QEL/foundation/QELTAP.h"
#include "QEL/foundation/QELTabsBorders.h"
#include "QEL/layout/QELGDIAbstract.h"
#include "QEL/layout/QELPaginate.h"
#include "QEL/layout/QELPaginateDoc.h"

namespace {

// A visible border, else nil.
const TQELDocPropBorder* Visible(const TQELDocPropBorder* ABorder)
{
  return ABorder && ABorder->Assigned() ? ABorder : nullptr;
}

uint32_t BorderColor(const TQELDocPropBorder* ABorder)
{
  return ABorder->FColor == 0xFF000000u ? 0 : ABorder->FColor;
}

// One side of a table cell's border from AFrom to ATo at AAt (device
// pixels), AWidth pixels wide: a horizontal side grows down from AAt, a
// vertical one is centred on it. Double lines (and the other two- and
// three-line styles) are two lines of half the width with a gap of the
// width between them, the first where a single line would be and the
// second towards ADir (+1 right or down, -1 left or up, so that the table's right
// and bottom edges keep theirs inside); dotted and dashed styles are cut
// into dots and dashes of the width's size; every other style is a solid
// line.
void RenderCellSide(TQELGDI* AGDI, bool AHoriz, int32_t AFrom, int32_t ATo, int32_t AAt, int32_t AWidth,
                    TST_Border AStyle, int32_t ADir)
{
  const int32_t w = std::max(AWidth, 1);
  auto solid = [&](int32_t AAt2, int32_t AWidth2) {
    if (AHoriz)
      AGDI->LineHoriz(AFrom, ATo, AAt2, AWidth2);
    else
      AGDI->LineVertCenter(AFrom, ATo, AAt2, AWidth2);
  };
  auto styled = [&](const TQELLineStyle& APattern) {
    if (AHoriz)
      AGDI->LineHorizStyled(AFrom, ATo, AAt, w, APattern);
    else
      AGDI->LineVertStyled(AFrom, ATo, AAt - w / 2, w, APattern);
  };
  const int32_t dash = std::max(3, 3 * w), gap = std::max(2, 2 * w);
  switch (AStyle) {
    case stbDouble:
    case stbTriple:
    case stbThinThickSmallGap:
    case stbThickThinSmallGap:
    case stbThinThickThinSmallGap:
    case stbThinThickMediumGap:
    case stbThickThinMediumGap:
    case stbThinThickThinMediumGap:
    case stbThinThickLargeGap:
    case stbThickThinLargeGap:
    case stbThinThickThinLargeGap:
    case stbDoubleWave:
      solid(AAt, std::max(1, w / 2));
      solid(AAt + ADir * (w + std::max(1, w / 2)), std::max(1, w / 2));
      break;
    case stbDotted:
      styled({w, w});
      break;
    case stbDashed:
    case stbDashSmallGap:
      styled({dash, gap});
      break;
    case stbDotDash:
    case stbDashDotStroked:
      styled({dash, gap, w, gap});
      break;
    case stbDotDotDash:
      styled({dash, gap, w, gap, w, gap});
      break;
    default:
      solid(AAt, AWidth);
      break;
  }
}

// The table rows that hold rows of APage: the rows of the cells the page's
// paragraphs stand in and the rows of every cell enclosing those.
std::set<const TQELTableRow*> TableRowsOn(const TQELPhyPage* APage)
{
  std::set<const TQELTableRow*> result;
  const TQELPhyRowsList* rows = APage ? APage->FRows.get() : nullptr;
  for (int32_t i = 0; rows && i < rows->Count(); ++i) {
    const auto* para = dynamic_cast<const TQELLogPara*>(rows->GetItems(i)->FPara);
    for (const TQELTableCell* c = para ? para->Cell() : nullptr; c && c->GetRow(); c = c->ParentCell())
      if (!result.insert(c->GetRow()).second) break;
  }
  return result;
}

// The page of APage's list AOffset places after it (before it when
// negative); nil when there is none.
const TQELPhyPage* PageBeside(const TQELPhyPage* APage, int32_t AOffset)
{
  const TQELPhyPages* pages = APage->FPages;
  const int32_t i = APage->FIndex + AOffset;
  return pages && APage->FIndex >= 0 && APage->FIndex < pages->Count() && i >= 0 && i < pages->Count()
             ? pages->GetItems(i)
             : nullptr;
}

TQELGraphicRotate* WithTextBox(TQELGraphicObj* AGraphic)
{
  auto* r = dynamic_cast<TQELGraphicRotate*>(AGraphic);
  return r && r->GetTextBox() ? r : nullptr;
}

}  // namespace

TQELTextRender::TQELTextRender(TQELGDI* AGDI, TQELDOP* ADOP, TQELSysOptions* ASysOptions)
    : FGDI(AGDI), FSysOptions(ASysOptions), FTextPrint(std::make_unique<TQELTextPrint>(AGDI, ADOP, ASysOptions))
{
}

TQELTextRender::~TQELTextRender() = default;

void TQELTextRender::SetupText()
{
  FGDI->SetTransparentMode(true);
  FGDI->SetTextAlign(xhtaDefault, xvtaBaseline);
}

void TQELTextRender::DrawWithTextBox(double AX, double AY, TQELGraphicObj* AGraphic)
{
  FGDI->DrawF(AX, AY, AGraphic);
  if (TQELGraphicRotate* r = WithTextBox(AGraphic)) RenderTextBox(AX, AY, r);
}

void TQELTextRender::DrawLayer(const TQELGraphicObjList* AGraphics, const std::vector<TQELGraphicObj*>& AMore,
                               TLayerPart APart)
{
  std::vector<TQELGraphicObj*> layer;
  for (int32_t i = 0; AGraphics && i < AGraphics->Count(); ++i) layer.push_back(AGraphics->GetItems(i));
  layer.insert(layer.end(), AMore.begin(), AMore.end());
  // Overlapping shapes stack as the document orders them (a cover page's
  // white panel under its coloured boxes and their text).
  std::stable_sort(layer.begin(), layer.end(),
                   [](const TQELGraphicObj* A, const TQELGraphicObj* B) { return A->FZIndex < B->FZIndex; });
  for (TQELGraphicObj* gr : layer) {
    const TQELPhyPage* on = PlacedOnPage(gr);
    if (APart == TLayerPart::All || (APart == TLayerPart::OnOwnerPage) == (on != FPage))
      DrawWithTextBox(on->FAbsX1, on->FAbsY1, gr);
  }
}

const TQELPhyPage* TQELTextRender::PlacedOnPage(const TQELGraphicObj* AGraphic) const
{
  const TQELPhyPages* pages = FPage->FPages;
  if (!pages || !pages->FOwnerPage || (pages->FDocType != aldtHeader && pages->FDocType != aldtFooter))
    return FPage;
  if (AGraphic->FVertPosRel == agovprParagraph || AGraphic->FVertPosRel == agovprLine) return FPage;
  return pages->FOwnerPage;
}

void TQELTextRender::Render(TQELLogDocEditor* ADoc, double APaintX, double APaintY1, double APaintY2,
                            TQELPhyPage* APage)
{
  if (!ADoc || !APage) return;
  FDoc = ADoc;
  FPage = APage;
  FPaintX = APaintX;
  FPaintY1 = APaintY1;
  FPaintY2 = APaintY2;
  FLastParaY2 = 0;
  FSEP = ADoc->GetSEP();
  FTextPrint->_BeginPrinting(ADoc->GetSelections(), ADoc->GetMasterCHP());
  SetupText();
  APage->PrepareGraphics(FGDI->PixelsPerInchX(), FGDI->PixelsPerInchY());
  FWrappedOnPage.clear();
  DrawLayer(APage->FGrBehind.get(), FWrappedOnPage);
  FGDI->BeginClip(APage->FAbsX1, APage->FAbsY1, APage->FAbsX2, APage->FAbsY2);
  try {
    PaintPage();
    DrawLayer(APage->FGrInFront.get(), FWrappedOnPage, TLayerPart::NotOnOwnerPage);
    PaintHitAreas();
  } catch (...) {
    FGDI->EndClip();
    FWrappedOnPage.clear();
    throw;
  }
  FGDI->EndClip();
  // A header's or footer's graphics placed on the body page reach beyond
  // the header's or footer's own area (into a margin area, anywhere on
  // the page): drawn without its clip.
  DrawLayer(APage->FGrInFront.get(), FWrappedOnPage, TLayerPart::OnOwnerPage);
  FWrappedOnPage.clear();
}

bool TQELTextRender::IsNotePara(TQELLogPara* APara) const
{
  auto* paras = dynamic_cast<TQELLogParas*>(APara->GetParas());
  const TQELLogParas* root = paras ? paras->RootParas() : nullptr;
  if (!root || !FDoc) return false;
  // The notes belong to the main document, which paints the endnotes with
  // its pages and is the footnotes' parent.
  const auto* main = dynamic_cast<const TQELLogDocEditor*>(FDoc->GetParentDoc());
  if (!main) main = FDoc;
  for (const TQELLogDocEditor* notes : {main->GetFootnotes(), main->GetEndnotes()})
    if (notes && notes->GetLogParas() == root) return true;
  return false;
}

void TQELTextRender::PaintPage()
{
  TQELPhyRowsList* rows = FPage->FRows.get();
  const double k = FGDI->PixelsPerInchX() / 72.0;
  // A table row that holds rows of the page before began there: the page's
  // top edge cuts it, and its cells reopen at the text area's top. One that
  // holds rows of the page after goes on there: its cells close below what
  // the row shows on this page (the lowest text and the cells' bottom
  // margins, nested rows inside outer ones), as every row that runs over a
  // page edge, nested or not, is cut.
  const std::set<const TQELTableRow*> fromBefore = TableRowsOn(PageBeside(FPage, -1));
  const std::set<const TQELTableRow*> goingOn = TableRowsOn(PageBeside(FPage, 1));
  std::map<const TQELTableRow*, double> shownBottom;
  for (int32_t i = 0; i < rows->Count(); ++i) {
    const TQELPhyRow* row = rows->GetItems(i);
    const auto* para = dynamic_cast<const TQELLogPara*>(row->FPara);
    if (!para) continue;
    // Below the row's line as the layout advanced past it.
    const double own = double(row->FAscent) + row->FDescent;
    double y = double(row->FY) - row->FAscent +
               std::max(own, QELRowAdvance(row, para->GetRows()->FParaData.get(), FGDI->PtToPixYF(1.0)));
    for (const TQELTableCell* c = para->Cell(); c && c->GetRow(); c = c->ParentCell()) {
      y += FGDI->PtToPixYF(QELCellMargBottom(c));
      double& bottom = shownBottom.emplace(c->GetRow(), y).first->second;
      bottom = std::max(bottom, y);
    }
  }
  // Every cell of a table row when the row is met first on the page, outer
  // rows before the rows nested in them (a fill never covers what is inside).
  std::set<const TQELTableRow*> rowsMet;
  auto paintTableRow = [&](TQELTableRow* ARow) {
    if (!rowsMet.insert(ARow).second) return;
    const double y1 = fromBefore.count(ARow) ? FPage->FAbsCY1 : FPage->FAbsCY1 + ARow->FPixY1;
    const auto shown = shownBottom.find(ARow);
    const double y2 = goingOn.count(ARow) && shown != shownBottom.end() ? FPaintY1 + shown->second
                                                                         : FPage->FAbsCY1 + ARow->FPixY2;
    for (int32_t c = 0; c < ARow->Count(); ++c) {
      TQELTableCell* cell = ARow->GetCells(c);
      DoCellBorders2(cell, FPage->FAbsCX1 + cell->FPixX1, y1, FPage->FAbsCX1 + cell->FPixX2, y2);
    }
  };
  TQELLogPara* lastPara = nullptr;
  for (int32_t i = 0; i < rows->Count(); ++i) {
    TQELPhyRow* row = rows->GetItems(i);
    auto* para = dynamic_cast<TQELLogPara*>(row->FPara);
    if (!para) continue;
    TQELTableCell* cell = para->Cell();
    if (para != lastPara) {
      lastPara = para;
      // The paragraph's extent on this page.
      int32_t j = i;
      while (j + 1 < rows->Count() && rows->GetItems(j + 1)->FPara == para) ++j;
      const TQELPhyRow* lastRow = rows->GetItems(j);
      SetupPAPX(FPaintY1 + row->FY - row->FAscent, FPaintY1 + lastRow->FY + lastRow->FDescent, para);
      std::vector<TQELTableRow*> enclosing;
      for (TQELTableCell* c = cell; c && c->GetRow() && !rowsMet.count(c->GetRow()); c = c->ParentCell())
        enclosing.push_back(c->GetRow());
      std::for_each(enclosing.rbegin(), enclosing.rend(), paintTableRow);
      const bool firstRowOfPara = para->GetRows()->Count() > 0 && para->GetRows()->GetItems(0) == row;
      const double top = FPaintY1 + row->FY - row->FAscent;
      if (const TQELGraphicObjList* graphics = para->GetGraphics())
        for (int32_t g = 0; g < graphics->Count(); ++g) {
          TQELGraphicObj* gr = graphics->GetItems(g);
          if (QELWrappedOnPage(gr)) {
            // Placed on the page: painted at its place, with those in front.
            if (!firstRowOfPara) continue;
            FPage->ApplyGraphicPosition(gr, FGDI->PixelsPerInchX(), FGDI->PixelsPerInchY(),
                                        FGDI->PixToPtY(FPage->PageExtra()));
            FWrappedOnPage.push_back(gr);
          } else if (gr->FWrap == agow_ParaLeft || gr->FWrap == agow_ParaRight) {
            if (!firstRowOfPara) continue;
            gr->FCalcPosLeft = 0;
            gr->FCalcPosTop = 0;
            const double x = gr->FWrap == agow_ParaLeft ? FPaintX : FPage->FAbsCX2 - k * gr->GetWidth();
            DrawWithTextBox(x, top, gr);
          } else if (!WithTextBox(gr) && gr->FWrap != agowInLine && firstRowOfPara && IsNotePara(para) &&
                     FPage->FGrBehind->IndexOf(gr) < 0 && FPage->FGrInFront->IndexOf(gr) < 0) {
            // A floating graphic of a paragraph the page does not list (a
            // footnote's, an endnote's): painted with its paragraph's first
            // row, placed across as on the page and, when it goes by its
            // paragraph or line, down from where the paragraph is painted.
            FPage->ApplyGraphicPosition(gr, FGDI->PixelsPerInchX(), FGDI->PixelsPerInchY(),
                                        FGDI->PixToPtY(FPage->PageExtra()));
            const TQELPhyPage* on = PlacedOnPage(gr);
            if (gr->FVertPosRel == agovprParagraph || gr->FVertPosRel == agovprLine) {
              gr->FCalcPosTop = gr->FVertPosType == agoptAbsolute ? gr->FPosTop : 0;
              DrawWithTextBox(on->FAbsX1, top, gr);
            } else {
              DrawWithTextBox(on->FAbsX1, on->FAbsY1, gr);
            }
          } else if (WithTextBox(gr) && FPage->FGrBehind->IndexOf(gr) < 0 && FPage->FGrInFront->IndexOf(gr) < 0) {
            // The page's behind-text and in-front graphics were painted with
            // the page: painting a behind one again here would cover the rows
            // painted before its paragraph.
            FPage->ApplyGraphicPosition(gr, FGDI->PixelsPerInchX(), FGDI->PixelsPerInchY(),
                                        FGDI->PixToPtY(FPage->PageExtra()));
            const TQELPhyPage* on = PlacedOnPage(gr);
            DrawWithTextBox(on->FAbsX1, on->FAbsY1, gr);
          }
        }
      // The list number stands on the paragraph's first row.
      if (para->GetPAPX() && para->GetPAPX()->GetNumbering() && firstRowOfPara) {
        double x = FPaintX;
        if (para->GetPAPX()->FRTL)
          x = cell ? FPaintX + cell->FPixX2 : FPaintX + FPage->GetClientWidth();
        else if (cell)
          x = FPaintX + cell->FPixX1;
        FTextPrint->PrintNumbering(para, x, FPaintY1 + row->FY);
      }
    }
    FPage->FTxtBoxInline->Clear();
    const double width = cell ? k * cell->GetClientWidth() : row->FPagWidth;
    FTextPrint->PrintRow(FPage->FHitAreas.get(), FPage, row, FPaintX, FPaintY1 + row->FY, width, cell ? -1 : 0);
    for (int32_t b = 0; b < FPage->FTxtBoxInline->Count(); ++b)
      if (TQELGraphicRotate* r = WithTextBox(FPage->FTxtBoxInline->GetItems(b))) RenderTextBoxInline(r);
  }
}

void TQELTextRender::SetupPAPX(double AY1, double AY2, TQELLogPara* APara)
{
  const TQELPAPX* papx = APara->GetPAPX();
  const TQELParaData* data = APara->GetRows()->FParaData.get();
  const uint32_t shade = papx ? papx->GetStyleColor() : 0xFF000000u;
  const bool borders = data && data->HasBorders();
  if (shade == 0xFF000000u && !borders) {
    if (FTextPrint->FDOP) FGDI->SetPaintColor(FTextPrint->FDOP->FColor);
    FLastParaY2 = 0;
  } else {
    const TQELPhyRow* first = APara->GetRows()->First();
    const double k = FGDI->PixelsPerInchX() / 72.0;
    if (!first || first->FCol < 0) {
      if (const TQELTableCell* cell = APara->Cell()) {
        const double x1 = FPaintX + cell->FPixX1;
        PaintParaBorders(APara, x1, AY1, x1 + k * cell->GetWidth(), AY2);
      } else {
        PaintParaBorders(APara, FPaintX, AY1, FPaintX + FPage->GetClientWidth(), AY2);
      }
    } else {
      // Rows in columns: the column's x and width from the section.
      const TQELSEP* sep = APara->FindPrevSEP() ? APara->FindPrevSEP() : FDoc->GetSEP();
      double width = FPage->GetClientWidth();
      if (sep && sep->FCols && first->FCol < sep->FCols->Count()) width = k * sep->FCols->GetItems(first->FCol)->FWidth;
      PaintParaBorders(APara, FPaintX + first->FColX, AY1, FPaintX + first->FColX + width, AY2);
    }
  }
  TQELSEP* sep = APara->FindPrevSEP();
  FSEP = sep ? sep : FDoc->GetSEP();
}

void TQELTextRender::PaintParaBorders(TQELLogPara* APara, double AX1, double AY1, double AX2, double AY2)
{
  const TQELParaData* data = APara->GetRows()->FParaData.get();
  const double k = FGDI->PixelsPerInchX() / 72.0;
  const TQELDocPropBorder* left = data->FBorders ? Visible(data->FBorders->FLeft) : nullptr;
  const TQELDocPropBorder* top = data->FBorders ? Visible(data->FBorders->FTop) : nullptr;
  const TQELDocPropBorder* right = data->FBorders ? Visible(data->FBorders->FRight) : nullptr;
  const TQELDocPropBorder* bottom = data->FBorders ? Visible(data->FBorders->FBottom) : nullptr;
  auto space = [&](const TQELDocPropBorder* b) { return b ? k * b->_FSpace : 0.0; };
  auto width = [&](const TQELDocPropBorder* b) { return b ? k * b->FWidth : 0.0; };
  // The text's box (indents) and the border lines around it.
  const double tx1 = AX1 + k * (data->FIndentLeft - data->FIndentHanging);
  const double tx2 = AX2 - k * data->FIndentRight;
  const double leftEdge = tx1 - space(left) - width(left);
  const double rightEdge = tx2 + space(right) + width(right);
  const double topEdge = AY1 - space(top) - width(top);
  const double bottomEdge = AY2 + space(bottom) + width(bottom);
  const uint32_t shade = APara->GetPAPX() ? APara->GetPAPX()->GetStyleColor() : 0xFF000000u;
  if (shade != 0xFF000000u) {
    FGDI->SetPaintColor(shade);
    // Adjacent shaded paragraphs join into one fill.
    const double fillTop = FLastParaY2 != 0 ? FLastParaY2 + 1 : AY1 - space(top);
    FLastParaY2 = AY2 + space(bottom);
    FGDI->RectangleF(tx1 - space(left), fillTop, tx2 + space(right), FLastParaY2);
  } else {
    FLastParaY2 = 0;
  }
  if (left) {
    FGDI->SetPaintColor(BorderColor(left));
    FGDI->LineVertF(topEdge, bottomEdge, leftEdge, width(left), true);
  }
  if (right) {
    FGDI->SetPaintColor(BorderColor(right));
    FGDI->LineVertF(topEdge, bottomEdge, rightEdge, width(right), false);
  }
  if (top) {
    FGDI->SetPaintColor(BorderColor(top));
    FGDI->LineHorizF(leftEdge, rightEdge, topEdge, width(top), true);
    FLastParaY2 = 0;
  }
  if (bottom) {
    FGDI->SetPaintColor(BorderColor(bottom));
    FGDI->LineHorizF(leftEdge, rightEdge, bottomEdge, width(bottom), false);
    FLastParaY2 = 0;
  }
}

void TQELTextRender::DoCellBorders2(TQELTableCell* ACell, double AX1, double AY1, double AX2, double AY2)
{
  const int32_t x1 = QELPixRound(AX1), y1 = QELPixRound(AY1), x2 = QELPixRound(AX2), y2 = QELPixRound(AY2);
  if (y2 < y1) return;
  const TQELTableRow* row = ACell->GetRow();
  const TQELTable* table = row ? row->GetTable() : nullptr;
  const TQELDocPropBorder* bl = Visible(ACell->BorderLeft());
  const TQELDocPropBorder* bt = Visible(ACell->BorderTop());
  const TQELDocPropBorder* br = Visible(ACell->BorderRight());
  const TQELDocPropBorder* bb = Visible(ACell->BorderBottom());
  const bool merged = ACell->GetMerged(), root = ACell->GetMergedRoot(), mergedLast = ACell->GetMergedLast();
  if (root) bb = nullptr;
  if (merged && !root && !mergedLast) bt = bb = nullptr;
  if (mergedLast) bt = nullptr;
  const int32_t left = bl ? QELPixRound(FGDI->PtToPixYF(bl->FWidth)) : 0;
  const int32_t right = br ? QELPixRound(FGDI->PtToPixYF(br->FWidth)) : 0;
  const int32_t top = bt ? QELPixRound(FGDI->PtToPixXF(bt->FWidth)) : 0;
  const int32_t bottom = bb ? QELPixRound(FGDI->PtToPixXF(bb->FWidth)) : 0;
  const bool firstInRow = ACell->IsLeft(), lastInRow = ACell->IsRight();
  const bool firstRow = row && row->IsTop(), lastRow = row && row->IsBottom();
  // Fill. A cell a vertical merge covers shows the merge's fill where it
  // has none of its own, so that the merged cell is filled whole.
  {
    uint32_t fill = 0xFF000000u;
    if (ACell->GetSelected())
      fill = 0x70AFEF;
    else if (ACell->GetFillColor() != 0xFF000000u)
      fill = ACell->GetFillColor();
    else if (const TQELTableCell* first = merged && !root ? ACell->MergeRoot() : nullptr)
      fill = first->GetFillColor();
    if (fill != 0xFF000000u) {
      FGDI->SetPaintColor(fill);
      FGDI->RectangleF(x1 + std::max(left / 2, 1), y1 + std::max(top, 1) - 1, x2 - std::max(right / 2, 1),
                       y2 - std::max(bottom, 1));
    }
  }
  if (bl) {
    FGDI->SetPaintColor(BorderColor(bl));
    const int32_t from = !firstInRow && firstRow ? y1 + top + 1 : y1;
    RenderCellSide(FGDI, false, from, y2 + (firstInRow && lastRow ? bottom : 0), x1, left, bl->FStyle, 1);
  }
  if (bt) {
    FGDI->SetPaintColor(BorderColor(bt));
    RenderCellSide(FGDI, true, firstInRow ? x1 + left / 2 + 1 : x1, x2, y1, top, bt->FStyle, 1);
  }
  if (br) {
    FGDI->SetPaintColor(BorderColor(br));
    const int32_t from = firstInRow || lastInRow || !firstRow ? y1 : y1 + top + 1;
    RenderCellSide(FGDI, false, from, y2 + (lastInRow && lastRow ? bottom : 0), x2, right, br->FStyle,
                   lastInRow ? -1 : 1);
  }
  if (bb) {
    FGDI->SetPaintColor(BorderColor(bb));
    const int32_t from = firstInRow ? x1 + right / 2 + 1 : x1;
    RenderCellSide(FGDI, true, from, lastInRow ? x2 - right / 2 - 1 : x2, y2, bottom, bb->FStyle, lastRow ? -1 : 1);
  }
  // Cell edges shown on screen.
  if (FTextPrint->FDOP && FTextPrint->FDOP->FShowTableOutline && !FGDI->FPrinting) {
    FGDI->SetPenWidth(1);
    FGDI->SetPenDotted(true);
    FGDI->SetPenColor(0x5589F1);
    if (firstInRow) {
      FGDI->LineF(x1, y1, x1, y2);
      FGDI->LineF(x1, y1, x2, y1);
    } else if (firstRow) {
      FGDI->LineF(x1, y1, x2, y1);
    }
    FGDI->LineF(x1, y2, x2, y2);
    FGDI->LineF(x2, y1, x2, y2);
    FGDI->SetPenDotted(false);
  }
  (void)table;
}

void TQELTextRender::PaintHitAreas()
{
  const TQELHitAreaList* areas = FPage->FHitAreas->FByPaginate.get();
  for (int32_t i = 0; i < areas->Count(); ++i) {
    const TQELHitArea* a = areas->GetItems(i);
    if (a->FType != ahatTableSize && a->FType != ahatTableSelect) continue;
    const double x1 = FPaintX + a->FX1, y1 = FPaintY1 + a->FY1, x2 = FPaintX + a->FX2, y2 = FPaintY1 + a->FY2;
    FGDI->SetBrushColor(0xFFFFFF);
    FGDI->SetPenColor(0);
    FGDI->RectangleF(x1, y1, x2, y2);
    if (a->FType == ahatTableSelect) {
      FGDI->LineF(x1, y1, x2, y2);
      FGDI->LineF(x1, y2, x2, y1);
    }
  }
}

void TQELTextRender::RenderBox(TQELGraphicRotate* AGr, double AX1, double AY1, double AX2, double AY2,
                               double AShift, double AStartX)
{
  TQELGrTextBox* box = AGr->GetTextBox();
  auto* doc = box ? dynamic_cast<TQELLogDocEditor*>(box->FOwner) : nullptr;
  if (!doc || doc->GetPages()->Count() == 0) return;
  TQELPhyPage* page = doc->GetPages()->GetItems(0);
  page->FAbsX1 = page->FAbsCX1 = AX1;
  page->FAbsY1 = page->FAbsCY1 = AY1;
  page->FAbsX2 = page->FAbsCX2 = AX2;
  page->FAbsY2 = page->FAbsCY2 = AY2;
  box->FPixX1 = AX1;
  box->FPixY1 = AY1;
  box->FPixX2 = AX2;
  box->FPixY2 = AY2;
  box->FHitMarg = QELPixRound(FGDI->PtToPixXF(5));
  TQELTextRender nested(FGDI, FTextPrint->FDOP, FSysOptions);
  nested.FTextPrint->FShowFields = FTextPrint->FShowFields;
  // Automatic text of the box is judged against the shape's fill.
  nested.FTextPrint->FBackColor = AGr->FFilled && AGr->FFillAlpha > 0.5 ? AGr->FFillColor : FTextPrint->FBackColor;
  // The box's page and page-count fields show the body page the box is
  // painted on (through a header or footer, the page that one is painted
  // for), as fields outside the box do: a footer's "Page N" in a text box
  // counts on every page. The box's own page list is lent that page for
  // this painting only, also when painting fails.
  TQELPhyPages* boxPages = doc->GetPages();
  struct TOwnerLoan {
    TQELPhyPages* Pages;
    TQELPhyPage* Saved;
    ~TOwnerLoan() { Pages->FOwnerPage = Saved; }
  } loan{boxPages, boxPages->FOwnerPage};
  if (TQELPhyPage* shown = NumberedPage()) boxPages->FOwnerPage = shown;
  nested.Render(doc, AStartX, page->FAbsCY1 + AShift, page->FAbsCY2 + AShift, page);
}

TQELPhyPage* TQELTextRender::NumberedPage() const
{
  if (FNumberedPage) return FNumberedPage;
  if (!FPage) return nullptr;
  return FPage->FPages && FPage->FPages->FOwnerPage ? FPage->FPages->FOwnerPage : FPage;
}

void TQELTextRender::RenderTextBox(double AX, double AY, TQELGraphicRotate* Gr)
{
  TQELGrTextBox* box = Gr ? Gr->GetTextBox() : nullptr;
  if (!box) return;
  auto px = [&](double v) { return double(QELPixRound(FGDI->PtToPixXF(v))); };
  auto py = [&](double v) { return double(QELPixRound(FGDI->PtToPixYF(v))); };
  const double x1 = AX + px(box->GetRealMargLeft() + Gr->FCalcPosLeft);
  const double y1 = AY + py(box->GetRealMargTop() + Gr->FCalcPosTop);
  const double x2 = x1 + px(Gr->GetWidth()) - py(box->GetRealMargRight()) - py(box->GetRealMargLeft());
  const double y2 = y1 + py(Gr->GetHeight()) - py(box->GetRealMargBottom()) - py(box->GetRealMargTop());
  auto* doc = dynamic_cast<TQELLogDocEditor*>(box->FOwner);
  const double textHeight = doc ? doc->GetLogParas()->PixHeight() : 0;
  double shift = 0;
  if (box->FVertAlign == atbvaCenter)
    shift = (y2 - y1 - textHeight - py(box->GetRealMargBottom())) / 2;
  else if (box->FVertAlign == atbvaBottom)
    shift = y2 - y1 - textHeight - py(box->GetRealMargBottom());
  RenderBox(Gr, x1, y1, x2, y2, shift, x1);
}

void TQELTextRender::RenderTextBoxInline(TQELGraphicRotate* AGr)
{
  TQELGrTextBox* box = AGr ? AGr->GetTextBox() : nullptr;
  if (!box) return;
  const double x1 = QELPixRound(AGr->FPixAbsX), y1 = QELPixRound(AGr->FPixAbsY);
  const double x2 = x1 + QELPixRound(FGDI->PtToPixXF(AGr->GetWidth()));
  const double y2 = y1 + QELPixRound(FGDI->PtToPixYF(AGr->GetHeight()));
  auto* doc = dynamic_cast<TQELLogDocEditor*>(box->FOwner);
  const double textHeight = doc ? doc->GetLogParas()->PixHeight() : 0;
  const double inset = QELPixRound(FGDI->PtToPixYF(box->GetRealMargBottom()));
  double shift = inset;
  if (box->FVertAlign == atbvaCenter)
    shift = (y2 - y1 - textHeight - inset) / 2;
  else if (box->FVertAlign == atbvaBottom)
    shift = y2 - y1 - textHeight - inset;
  RenderBox(AGr, x1, y1, x2, y2, shift, x1 + QELPixRound(FGDI->PtToPixXF(box->GetRealMargLeft())));
}

void TQELTextRender::DoCellBorders(double AX1, double AY1, double AY2, TQELTableCell* ACell)
{
  const TQELTableRow* row = ACell->GetRow();
  const double x2 = AX1 + FGDI->PixelsPerInchX() / 72.0 * ACell->GetWidth();
  if (const TQELDocPropBorder* b = Visible(ACell->BorderLeft()); b && ACell->IsLeft())
    PaintVertCellBorder(b, AY1, AY2, AX1);
  if (const TQELDocPropBorder* b = Visible(ACell->BorderTop()); b && row && row->IsTop())
    PaintHorizCellBorder(b, AX1, x2, AY1);
  if (const TQELDocPropBorder* b = Visible(ACell->BorderRight())) PaintVertCellBorder(b, AY1, AY2, x2);
  if (const TQELDocPropBorder* b = Visible(ACell->BorderBottom())) {
    FGDI->SetPaintColor(BorderColor(b));
    FGDI->LineHorizCenter(QELPixRound(AX1), QELPixRound(x2), QELPixRound(AY2),
                          QELPixRound(FGDI->PtToPixYF(b->FWidth)));
  }
}

void TQELTextRender::PaintHorizCellBorder(const TQELDocPropBorder* ABorder, double AX1, double AX2, double AY)
{
  FGDI->SetPaintColor(BorderColor(ABorder));
  FGDI->LineHorizF(AX1, AX2, AY, FGDI->PtToPixYF(ABorder->FWidth), false);
}

void TQELTextRender::PaintVertCellBorder(const TQELDocPropBorder* ABorder, double AY1, double AY2, double AX)
{
  FGDI->SetPaintColor(BorderColor(ABorder));
  FGDI->LineVertF(AY1, AY2, AX, FGDI->PtToPixXF(ABorder->FWidth), false);
}
