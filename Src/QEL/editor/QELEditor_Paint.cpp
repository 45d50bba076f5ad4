// Painting, page placement, hit tests and mouse gestures of the editor
// engine. Coordinates are device pixels of the view.
#include "QEL/editor/QELEditor.h"

#include <cmath>

#include "Platform/QELException.h"
#include "QEL/document/QELLogPara.h"
#include "QEL/document/QELLogParas.h"
#include "QEL/document/QELLogPhyPosition.h"
#include "QEL/foundation/QELCharRun.h"
#include "QEL/foundation/QELFields.h"
#include "QEL/foundation/QELGraphics.h"
#include "QEL/foundation/QELSEP.h"
#include "QEL/foundation/QELUtils.h"
#include "QEL/layout/QELGDIAbstract.h"
#include "QEL/layout/QELPaginateDoc.h"
#include "QEL/layout/QELPaintDoc.h"
#include "QEL/windows/QELGDI_Win.h"

namespace {

// AY (view pixels) lies on one of the page's text rows.
bool EditorPointOnRow(const TQELPhyPage* APage, double AY)
{
  const double y = AY - APage->FAbsCY1;
  for (int32_t i = 0; i < APage->FRows->Count(); ++i) {
    const TQELPhyRow* row = APage->FRows->GetItems(i);
    if (row->GetY1() <= y && y <= row->GetY2()) return true;
  }
  return false;
}

// The placeholder text of a text box placed with the mouse.
constexpr char16_t kEditorTextBoxPlaceholder[] =
    u"[Accoding to Microsoft Word, you shall type some interresting text here.]";

// A view on the screen device is painted again only where it changed (a
// keystroke repaints its rows, not the pages); other devices paint whole.
void EditorPaintOnlyChanges(TQELPaintDoc* APainter)
{
  auto* win = dynamic_cast<TQELGDIWin*>(APainter->FGDI);
  APainter->FPartialRepaint = win != nullptr;
  if (!win) return;
  APainter->FBeginPaintRect = [win](int32_t AX1, int32_t AY1, int32_t AX2, int32_t AY2) {
    win->BeginPaintRect(AX1, AY1, AX2, AY2);
  };
  APainter->FEndPaintRect = [win] { win->EndPaintRect(); };
  APainter->FSurfaceId = [win] { return win->GetSurfaceId(); };
}

// Between commands (ABusy false), a dirty main document was laid out on
// another device (printing, a preview) or changed by the host: it is laid
// out for the engine's device before the engine paints or hit-tests it.
bool EditorLayoutStale(bool ABusy, const TQELLogDocEditor* AMainDoc) { return !ABusy && AMainDoc->GetDirty(); }

}  // namespace

void TQELEditor::CalcArea() { FPaintDoc->CalcArea(); }

void TQELEditor::PaginateAll()
{
  const TQELSEP* sep = FMainDoc->GetSEP();
  FPaginator->Paginate(FMainDoc, (sep ? sep->GetClientWidth() : 0) + 1, true);
  FMainDoc->SetDirty(false);
  // Rows and pages are new: the measured caret row is stale.
  FCaretRow->Clear();
  if (FDefMouseResponder->FTimerPage) FDefMouseResponder->FTimerPage = nullptr;
  FDefMouseResponder->FCurrPage = nullptr;
  FDefMouseResponder->FCurrHitArea = nullptr;
}

void TQELEditor::CalcPagesScroll()
{
  FPaintDoc->FScrollX = FScrollX;
  FPaintDoc->FScrollY = FScrollY;
  FPaintDoc->CalcPagesScroll();
  if (FFocusDoc->GetType() == aldtFootnotes) SetFootnotesPage();
  if (!FMouseResponder->MouseCaptured()) FMouseResponder->Update();
}

void TQELEditor::SetScroll(int32_t AX, int32_t AY)
{
  FScrollX = AX;
  FScrollY = AY;
  CalcPagesScroll();
  FMainDoc->SetRepaint(true);
}

void TQELEditor::PaintPages(bool APaintScreen)
{
  // The update paints the new layout itself, with the screen event.
  if (EditorLayoutStale(FActiveCommandCount != 0 || FIsUpdating || FTempGDI, FMainDoc)) {
    UpdateUI();
    return;
  }
  FPaintDoc->FShowMargins = FShowMargins;
  // The layout may have changed pages since the last placement.
  FPaintDoc->FScrollX = FScrollX;
  FPaintDoc->FScrollY = FScrollY;
  EditorPaintOnlyChanges(FPaintDoc.get());
  FPaintDoc->PaintDoc(APaintScreen);
  // Decorations drawn over the pages below are not the painter's: the next
  // painting starts from a clean view.
  if (TQELGrSizeLine* line = FMouseResponder->AsGrSizeLine()) {
    FGDI->SetPenColor(line->FColor);
    const TQELLineStyle dash{3, 3};
    const double x1 = FScrArea ? FScrArea->GetX1() : 0, x2 = FScrArea ? FScrArea->GetX2() : 0;
    const double y1 = FScrArea ? FScrArea->GetY1() : 0, y2 = FScrArea ? FScrArea->GetY2() : 0;
    const TQELMouseSelState state = FDefMouseResponder->GetSelState();
    if (state == amssSizeRow || state == amssSizeTable || state == amssSizeColRight) FPaintDoc->InvalidateView();
    if (state == amssSizeRow || state == amssSizeTable)
      FGDI->LineHorizStyled(std::nearbyint(x1), std::nearbyint(x2), std::nearbyint(line->FY), 1, dash);
    if (state == amssSizeColRight || state == amssSizeTable)
      FGDI->LineVertStyled(std::nearbyint(y1), std::nearbyint(y2), std::nearbyint(line->FX), 1, dash);
  } else if (TQELGraphicEditor* ge = FMouseResponder->AsGrEditor()) {
    FPaintDoc->InvalidateView();
    ge->CalcRealGrips();
    TQELGraphicObj* g = ge->GetGraphic();
    FGDI->DrawSelected(g->FPixAbsX, g->FPixAbsY, g, ge->GetCurrCoords(), ge->FGrips, ge->GetHandles());
  }
  if (APaintScreen && FPaintScreenEvent) FPaintScreenEvent(this);
}

void TQELEditor::SaveArea(int32_t ANewWidth, int32_t ANewHeight, TQELGDI* AGDI)
{
  FPaintDoc->SaveArea(ANewWidth, ANewHeight, AGDI);
}

void TQELEditor::RestoreArea() { FPaintDoc->RestoreArea(); }

void TQELEditor::SaveGDI(TQELGDI* ANewGDI)
{
  if (FTempGDI) throw QELException(u"Temp GDI is not Nil");
  FTempGDI = FGDI;
  FGDI = ANewGDI;
  FPaginator->SaveGDI(ANewGDI);
}

void TQELEditor::RestoreGDI()
{
  if (!FTempGDI) throw QELException(u"Temp GDI is Nil");
  FGDI = FTempGDI;
  FTempGDI = nullptr;
  FPaginator->RestoreGDI();
}

TQELPhyPage* TQELEditor::MainCaretPage() const
{
  TQELPhyPages* pages = FMainDoc->GetPages();
  TQELCaretLogPhyPosition* caret = FMainDoc->GetCaretPos();
  if (!pages || pages->Count() == 0 || !caret->FPara) return nullptr;
  TQELPhyPage* page = pages->FindPage(static_cast<const TQELLogPos*>(caret));
  if (!caret->FPara->Cell() || !caret->FPara->GetRows()) return page;
  const int32_t r = caret->FindRow(caret->FCharPos);
  if (r < 0 || r >= caret->FPara->GetRows()->Count()) return page;
  const TQELPhyRow* row = caret->FPara->GetRows()->GetItems(r);
  auto lists = [row](const TQELPhyPage* APage) {
    for (int32_t i = 0; APage->FRows && i < APage->FRows->Count(); ++i)
      if (APage->FRows->GetItems(i) == row) return true;
    return false;
  };
  if (page && lists(page)) return page;
  // Outwards from the page reading order gave.
  const int32_t from = page ? page->FIndex : 0;
  for (int32_t d = 1; d < pages->Count(); ++d)
    for (const int32_t i : {from + d, from - d})
      if (i >= 0 && i < pages->Count() && lists(pages->GetItems(i))) return pages->GetItems(i);
  return page;
}

void TQELEditor::CaretPosChanged()
{
  // Pages another device laid out (a print run) or a layout not yet
  // redone give no place on the screen: lay out first, so that the host is
  // told where the caret stands in the view.
  if (EditorLayoutStale(FActiveCommandCount != 0 || FIsUpdating || FTempGDI, FMainDoc)) UpdateUI();
  TQELCaretLogPhyPosition* caret = FFocusDoc->GetCaretPos();
  FCaretRow->RowChanged(caret);
  if (!caret->FPara || !FCaretEvent) return;
  TQELPhyPage* page = nullptr;
  if (FFocusDoc == FMainDoc) {
    page = MainCaretPage();
  } else {
    FPaintDoc->CalcPagesScroll();
    page = FFocusDoc->GetPages()->Count() ? FFocusDoc->GetPages()->GetItems(0) : nullptr;
  }
  if (page) FCaretEvent(FCaretRow->CaretX() + page->FAbsCX1, FCaretRow->CaretY() + page->FAbsCY1, FCaretRow->CaretH());
}

// ---- Hit tests ----------------------------------------------------------------------------

TQELLogDocEditor* TQELEditor::XYToDocAndPage(int32_t AX, int32_t AY, TQELPhyPage*& APage)
{
  APage = nullptr;
  TQELPhyPages* pages = FMainDoc->GetPages();
  if (!pages || pages->Count() == 0) return nullptr;
  TQELPhyPage* page = pages->FindPage(double(AX), double(AY));
  if (!page) return nullptr;
  const double x = AX, y = AY;
  // Headers and footers are placed on the body page they belong to; the
  // header owns the band above the body's text, the footer the band below.
  if (TQELLogDocEditor* doc = GetHeaderFooter(page->FIndex, x, y)) {
    APage = doc->GetPages()->GetItems(0);
    return doc;
  }
  TQELLogDocEditor* notes = FMainDoc->GetFootnotes();
  if (notes && FMainDoc->GetFootnotesList() && FMainDoc->GetFootnotesList()->Count() > 0 && page->HitFootnotes(x, y) &&
      notes->GetPages() && notes->GetPages()->Count() > 0) {
    APage = notes->GetPages()->GetItems(0);
    return notes;
  }
  if (TQELLogDocEditors* boxes = FMainDoc->GetTextBoxes())
    for (int32_t i = 0; i < boxes->Count(); ++i) {
      TQELLogDocEditor* box = boxes->GetItems(i);
      TQELGrTextBox* grBox = box->GetTextBox();
      if (!grBox) continue;  // its graphic was deleted
      // The text of a graphic behind the text yields to the body's rows.
      if (grBox->FGrObj && grBox->FGrObj->FWrap == agowBehind && EditorPointOnRow(page, y)) continue;
      TQELPhyPages* bp = box->GetPages();
      for (int32_t k = 0; bp && k < bp->Count(); ++k)
        if (bp->GetItems(k)->Hit(x, y)) {
          APage = bp->GetItems(k);
          return box;
        }
    }
  APage = page;
  return FMainDoc;
}

TQELLogDocEditor* TQELEditor::XYToDoc(int32_t AX, int32_t AY)
{
  TQELPhyPage* page = nullptr;
  return XYToDocAndPage(AX, AY, page);
}

bool TQELEditor::XYToFocusPage(int32_t AX, int32_t AY, TQELPhyPage*& APage)
{
  APage = nullptr;
  TQELPhyPages* pages = FFocusDoc->GetPages();
  if (!pages || pages->Count() == 0) return false;
  if (FFocusDoc != FMainDoc) {
    APage = pages->GetItems(0);
    return APage->Hit(AX, AY);
  }
  APage = pages->FindPage(double(AX), double(AY));
  return APage != nullptr;
}

bool TQELEditor::XYToLogPos(TQELLogDocEditor*, TQELPhyPage* APage, double AX, double AY, TQELLogPhyPosition* APos)
{
  if (!APage || !APos) return false;
  APos->FCharPos = 1;
  const double x = AX - APage->FAbsCX1, y = AY - APage->FAbsCY1;
  if (!APage->XYToLogPos(x, y, *APos) || !APos->FPara) return false;
  const int32_t ri = APos->FRowIndex >= 0 ? APos->FRowIndex : APos->FindRow(APos->FCharPos);
  if (ri < 0 || !APos->Rows() || ri >= APos->Rows()->Count()) return true;
  TQELPhyRow* row = APos->Rows()->GetItems(ri);
  TQELRowEditor measurer(FGDI, FMainDoc->GetMasterCHP(), FPaintDoc->FArea.get());
  measurer.RowChanged(APos);
  const int32_t rel = measurer.XToRelCharPos(x);
  APos->SetCharPos(std::max(1, rel + row->FLogPos1 - 1));
  APos->FRowIndex = ri;
  return true;
}

TQELCharRun* TQELEditor::FindCharRun(int32_t AX, int32_t AY)
{
  TQELPhyPage* page = nullptr;
  if (!XYToFocusPage(AX, AY, page)) return nullptr;
  TQELLogPhyPosition pos;
  if (!XYToLogPos(FFocusDoc, page, AX, AY, &pos)) return nullptr;
  return pos.FPara->GetCharRuns()->FindAbsolute(pos.FCharPos, false);
}

TQELHyperlink* TQELEditor::FindHyperlink(int32_t AX, int32_t AY)
{
  TQELCharRun* cr = FindCharRun(AX, AY);
  if (!cr || cr->Type_() != acrtHyperlink) return nullptr;
  return static_cast<TQELCharRunHyperlink*>(cr)->GetHyperlink();
}

// ---- Mouse ------------------------------------------------------------------------------

void TQELEditor::MouseCommand(TQELCommand ACmd, TQELShiftState AShift, int32_t AX, int32_t AY)
{
  if (FIsUpdating) return;
  if (EditorLayoutStale(FActiveCommandCount != 0 || FTempGDI, FMainDoc)) UpdateUI();
  // A click ends a run of line moves, even one that leaves the caret where
  // it was: the next move aims at the caret's own x.
  if (ACmd == zocMouseDown) EndVerticalMoves();
  BeforeCommand();
  try {
    switch (ACmd) {
      case zocMouseDown:
        if (!FMouseResponder->MouseDown(AShift, AX, AY) && (AShift & ssLeft)) {
          FFocusDoc->GetSelections()->Clear();
          DoMouseDown(AX, AY, (AShift & ssDouble) != 0);
          FMainDoc->SetRepaint(true);
        }
        break;
      case zocMouseMove:
        FCurrCmdIsMouseMove = true;
        if (FMouseResponder->MouseMove(AShift, AX, AY) && FMouseResponder->MouseCaptured()) FMainDoc->SetRepaint(true);
        break;
      case zocMouseUp:
        if (FMouseResponder->MouseUp(AShift, AX, AY)) {
          PaintPages(true);
          if (TQELGraphicEditor* ge = FMouseResponder->AsGrEditor(); ge && ge->FGrDragged) {
            ge->FGrDragged = false;
            ReanchorDropped(ge->GetGraphic(), AX, AY);
          }
          const TQELSEP* sep = FMainDoc->GetSEP();
          if (FMainDoc->GetDirty()) {
            // The drag changed the document (a graphic moved or sized, a
            // table border dragged).
            FModified = true;
            FPaginator->Paginate(FMainDoc, sep ? sep->GetClientWidth() : 0, true);
            FMainDoc->SetDirty(false);
          }
          FMainDoc->SetRepaint(true);
          FUpdateGr = true;
        }
        break;
      case zocSelectToXY:
        if (!FFocusDoc->GetSelections()->IsGraphic()) {
          TQELCaretLogPhyPosition* caret = FFocusDoc->GetCaretPos();
          if (caret->FPara)
            if (TQELLogParas* paras = dynamic_cast<TQELLogParas*>(caret->FPara->GetParas()))
              if (TQELLogParas* root = paras->RootParas()) root->ClearSelectedTables();
          TQELSelections* sels = FFocusDoc->GetSelections();
          if (sels->HasSelection())
            sels->CopyToTemp();
          else
            sels->DropAnchor();
          DoMouseMove(AX, AY);
          sels->Update();
          PaintPages(true);
        }
        break;
      default: break;
    }
    if (FMainDoc->GetRepaint()) UpdateUI();
  } catch (...) {
    AfterCommand();
    throw;
  }
  AfterCommand();
}

void TQELEditor::DoMouseDown(int32_t AX, int32_t AY, bool ADouble)
{
  TQELPhyPage* page = nullptr;
  TQELLogDocEditor* doc = XYToDocAndPage(AX, AY, page);
  if (!doc || !page) return;
  if (doc != FFocusDoc) {
    SetFocusDoc(doc);
    if (doc->GetType() == aldtFootnotes) SetFootnotesPage();
  }
  ClearGrEditor();
  TQELGraphicObj* hit = page->HitGraphic(AX, AY);
  // A graphic behind the text (a page background, say) takes only clicks
  // beside the text: a click on a row goes to the text.
  if (hit && hit->FWrap == agowBehind && EditorPointOnRow(page, AY)) hit = nullptr;
  if (hit) {
    CreateGrEditor(hit, true);
  } else {
    const double rx = AX - page->FAbsCX1, ry = AY - page->FAbsCY1;
    TQELHitArea* area = page->FHitAreas ? page->FHitAreas->Hit(rx, ry) : nullptr;
    // Form fields are noted where they were painted, in view pixels.
    if ((!area || area->FType == ahatTable) && page->FHitAreas) {
      TQELHitArea* abs = page->FHitAreas->Hit(AX, AY);
      if (abs && (abs->FType == ahatFieldCheckBox || abs->FType == ahatFieldDropDown)) area = abs;
    }
    if (area && area->FType != ahatTable) {
      if (area->FType == ahatFieldCheckBox) {
        if (auto* box = dynamic_cast<TQELComplexFieldCheckBox*>(area->FObject)) {
          box->FChecked = !box->FChecked;
          FMainDoc->SetRepaint(true);
        }
      } else if (area->FType == ahatFieldDropDown && FStringsEvent) {
        FStringsEvent(area->FObject, int32_t(std::nearbyint(area->FX1)), int32_t(std::nearbyint(area->FY2)));
      }
      FDefMouseResponder->Capture();
    } else {
      TQELLogPhyPosition pos;
      if (XYToLogPos(doc, page, AX, AY, &pos)) {
        TQELGraphicObj* g = nullptr;
        if (pos.FPara->GetGraphics()) g = pos.FPara->GetGraphics()->HitPara(AX, AY);
        if (g) {
          CreateGrEditor(g, false);
        } else {
          ClearGrEditor();
          TQELCaretLogPhyPosition* caret = FFocusDoc->GetCaretPos();
          caret->MoveToPos(static_cast<const TQELLogPhyPosition*>(&pos));
          if (caret->FCharRun && caret->FCharRun->Type_() == acrtGraphic) CommandUI(zocSelectCharRight);
          CaretPosChanged();
        }
      }
    }
  }
  if (ADouble) CommandUI(zocSelectWord);
}

void TQELEditor::ReanchorDropped(TQELGraphicObj* AGraphic, int32_t AX, int32_t AY)
{
  // A graphic anchored to a paragraph, dropped onto another paragraph,
  // moves there unless its anchor is locked.
  if (AGraphic->FVertPosRel != agovprParagraph || AGraphic->FLockAnchor) return;
  auto* owner = dynamic_cast<TQELLogPara*>(AGraphic->FOwner);
  TQELPhyPages* pages = FMainDoc->GetPages();
  TQELPhyPage* page = owner && pages && pages->Count() > 0 ? pages->FindPage(AX, AY) : nullptr;
  if (!page) return;
  TQELLogPhyPosition pos;
  if (!XYToLogPos(FMainDoc, page, AX, AY, &pos) || !pos.FPara || pos.FPara == owner) return;
  if (std::unique_ptr<TQELGraphicObj> g = owner->SnatchGraphic(AGraphic)) pos.FPara->AddGraphic(std::move(g));
}

void TQELEditor::DoMouseMove(int32_t AX, int32_t AY)
{
  TQELPhyPage* page = nullptr;
  if (!XYToFocusPage(AX, AY, page)) return;
  TQELLogPhyPosition pos;
  if (!XYToLogPos(FFocusDoc, page, AX, AY, &pos)) return;
  TQELCaretLogPhyPosition* caret = FFocusDoc->GetCaretPos();
  if (caret->Equal(&pos)) return;
  caret->TQELLogPhyPosition::Assign(&pos);
  CaretPosChanged();
}

void TQELEditor::MouseResponderMouseUp(TObject*)
{
  TQELPhyPages* pages = FMainDoc->GetPages();
  if (!pages || pages->Count() == 0) return;
  const int32_t cx = FDefMouseResponder->FClickX, cy = FDefMouseResponder->FClickY;
  TQELPhyPage* page = pages->FindPage(double(cx), double(cy));
  if (!page) return;
  TQELLogPhyPosition pos;
  if (!XYToLogPos(FMainDoc, page, cx, cy, &pos)) return;
  TQELGraphicObj* g = InsertShape(pos.FPara, int32_t(FCurrShapeId & 0x7FFF));
  if (!g) return;
  const TQELSEP* sep = page->FSEP ? page->FSEP : FMainDoc->GetSEP();
  const double ppiX = FGDI->PixelsPerInchX(), ppiY = FGDI->PixelsPerInchY();
  g->FPosLeft = (cx - page->FAbsX1) / ppiX * 72 - (sep ? sep->GetMargLeft() : 0);
  g->FPosTop = (cy - page->FAbsY1) / ppiY * 72 - (sep ? sep->GetMargTop() : 0);
  // Rectangles, rounded rectangles, ellipses and shapes all carry text boxes.
  auto* shape = dynamic_cast<TQELGraphicRotate*>(g);
  if (g->Type_() >= agtRectangle && (FCurrShapeId & 0x8000) && shape) {
    g->SetWidth(150);
    g->SetHeight(100);
    TQELGrTextBox* box = shape->AddTextBox();
    TQELLogDocEditor* boxDoc = FMainDoc->AddTextBox(pos.FPara, box);
    boxDoc->GetLogParas()->AppendPara(kEditorTextBoxPlaceholder);
    boxDoc->GetLogParas()->Validate();
    SetFocusDoc(boxDoc);
    boxDoc->GetSelections()->SelectAll();
  } else {
    g->SetWidth(72);
    g->SetHeight(72);
  }
  FMainDoc->SetDirty(true);
  CreateGrEditor(g, true);
}

void TQELEditor::SetFootnotesPage()
{
  TQELLogDocEditor* notes = FMainDoc->GetFootnotes();
  TQELFootnotesList* list = FMainDoc->GetFootnotesList();
  if (!notes || !list || list->Count() == 0) return;
  TQELPhyPages* pages = FMainDoc->GetPages();
  TQELPhyPage* page = pages && pages->Count() ? pages->FindPage(static_cast<const TQELLogPos*>(FMainDoc->GetCaretPos())) : nullptr;
  if (!page || !page->FFootnotes || page->FFootnotes->Count() == 0) return;
  TQELPhyPages* np = notes->GetPages();
  if (!np) return;
  if (np->Count() == 0) return;
  TQELPhyPage* npage = np->GetItems(0);
  npage->AssignCoords(page);
  npage->FAbsCY1 = npage->FAbsCY2 - page->GetFNotesHeight();
  npage->FAbsY1 = npage->FAbsCY1;
  TQELLogPara* first = page->FFootnotes->First()->FStartPara;
  TQELLogPara* last = page->FFootnotes->Last()->FEndPara;
  if (first) npage->FFirstPos->AssignRow(first, 0);
  if (last) npage->FLastPos->AssignRow(last, std::max(0, last->GetRows()->Count() - 1));
  if (first && last && notes->GetRestriction()) {
    notes->GetRestriction()->GetFirst()->Assign(first, 1);
    notes->GetRestriction()->GetLast()->Assign(last, 2147483647);
    notes->FRestricted = true;
  }
}
