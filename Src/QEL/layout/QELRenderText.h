// The page renderer: one laid-out page of one document editor.
//
// TQELTextRender paints a page (of the main document, a header or footer,
// the footnote document or a text box document) at a given position:
// paragraph shading and borders, table cell fills and borders, the floating
// graphics anchored in the page's paragraphs, list numbers and every row
// through its row painter. It also paints text boxes (a nested renderer on
// the text box's own document) and the table grips recorded during
// pagination. The page's clip is always removed again, also when painting
// fails.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "Platform/Types.h"
#include "QEL/layout/QELGDIText.h"
#include "QEL/foundation/QELUtils.h"

class TQELGDI;
class TQELDOP;
class TQELSEP;
class TQELSysOptions;
class TQELLogDocEditor;
class TQELLogPara;
class TQELPhyPage;
class TQELTableCell;
class TQELDocPropBorder;
class TQELGraphicRotate;
class TQELGraphicObj;
class TQELGraphicObjList;


class TQELTextRender : public TObject {
 public:
  // The row painter is made on the same device, options and DOP.
  TQELTextRender(TQELGDI* AGDI, TQELDOP* ADOP, TQELSysOptions* ASysOptions);
  ~TQELTextRender() override;
  TQELTextRender(const TQELTextRender&) = delete;
  TQELTextRender& operator=(const TQELTextRender&) = delete;

  // Paints APage of ADoc; APaintX, APaintY1: the text area's left and top
  // edge; APaintY2: the bottom limit of painting (pixels).
  void Render(TQELLogDocEditor* ADoc, double APaintX, double APaintY1, double APaintY2, TQELPhyPage* APage);
  // The text of a floating graphic's text box, the graphic lying at AX, AY
  // plus its calculated offset.
  void RenderTextBox(double AX, double AY, TQELGraphicRotate* Gr);
  // The text of an inline graphic's text box, at the graphic's position.
  void RenderTextBoxInline(TQELGraphicRotate* AGr);

  // ---- Steps
  void PaintPage();
  // APara belongs to the footnotes or endnotes of the document painted.
  bool IsNotePara(TQELLogPara* APara) const;
  // Shading and borders of a paragraph spanning AY1 .. AY2 on the page.
  void SetupPAPX(double AY1, double AY2, TQELLogPara* APara);
  // Transparent text, baseline alignment.
  void SetupText();
  void PaintParaBorders(TQELLogPara* APara, double AX1, double AY1, double AX2, double AY2);
  // Fill and borders of a cell over the rectangle (whole pixels).
  void DoCellBorders2(TQELTableCell* ACell, double AX1, double AY1, double AX2, double AY2);
  // The table grips recorded during pagination.
  void PaintHitAreas();
  // ---- Kept for outside callers; the renderer itself does not use them.
  void DoCellBorders(double AX1, double AY1, double AY2, TQELTableCell* ACell);
  void PaintHorizCellBorder(const TQELDocPropBorder* ABorder, double AX1, double AX2, double AY);
  void PaintVertCellBorder(const TQELDocPropBorder* ABorder, double AY1, double AY2, double AX);

  // The page whose number and count the page fields of text boxes show:
  // FNumberedPage when set (a caller painting page-anchored graphics
  // between renderings), else the body page FPage is painted for (a
  // header's or footer's owner page) or FPage itself.
  TQELPhyPage* NumberedPage() const;

  TQELGDI* FGDI;                 // borrowed
  TQELPhyPage* FNumberedPage = nullptr;  // borrowed; see NumberedPage
  TQELSysOptions* FSysOptions;   // borrowed, may be nil
  TQELLogDocEditor* FDoc = nullptr;
  TQELPhyPage* FPage = nullptr;
  double FPaintX = 0, FPaintY1 = 0, FPaintY2 = 0;
  double FLastParaY2 = 0;
  TQELSEP* FSEP = nullptr;
  std::unique_ptr<TQELTextPrint> FTextPrint;
  // Declared for column and cell painting; not used by the renderer.
  TQELVertAlign FVertAlign = avaTop;
  bool FAlignValid = false;
  TQELTableCell* FSplittedCell = nullptr;

 private:
  // Which graphics of a layer DrawLayer draws: all, or only those placed
  // on the owner page of a header or footer (see PlacedOnPage), or all but
  // those.
  enum class TLayerPart { All, OnOwnerPage, NotOnOwnerPage };
  // Draws AGraphics (a page's behind-text or in-front list) and AMore in
  // the order of their z-index, the lowest first, each with its text box.
  void DrawLayer(const TQELGraphicObjList* AGraphics, const std::vector<TQELGraphicObj*>& AMore,
                 TLayerPart APart = TLayerPart::All);
  // The page a floating graphic is placed on: for a graphic of a header or
  // footer placed against the page, its margins or margin areas (not its
  // paragraph or line), the body page that header or footer is painted
  // for, whose top left corner its place counts from; else FPage.
  const TQELPhyPage* PlacedOnPage(const TQELGraphicObj* AGraphic) const;
  // Graphics wrapped beside their paragraphs but placed on the page, met
  // while painting the rows: painted with the graphics in front.
  std::vector<TQELGraphicObj*> FWrappedOnPage;
  // Draws a graphic anchored in a paragraph, then its text box.
  void DrawWithTextBox(double AX, double AY, TQELGraphicObj* AGraphic);
  void RenderBox(TQELGraphicRotate* AGr, double AX1, double AY1, double AX2, double AY2, double AShift,
                 double AStartX);
};
