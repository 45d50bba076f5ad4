// The DOCX writer's drawings: DrawingML pictures and barcodes (inline and
// anchored), VML rectangles, horizontal rules, text-box shapes, lines,
// ovals and rounded rectangles, and the WordArt watermark. What is written
// here is what the reader's shape half (QELReadDOCX_Shapes.cpp) turns back
// into the same graphic objects.
//
// Lengths go to EMU and are clamped to what a 32-bit attribute holds, so a
// hostile or broken size never wraps or raises while a document is saved.
// Every number in the markup is written with "." whatever the locale.
#include "QEL/docx/QELWriteDOCX.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "Platform/Strings.h"
#include "QEL/document/QELLogDocEditor.h"
#include "QEL/document/QELLogPara.h"
#include "QEL/document/QELLogParas.h"
#include "QEL/formula/QELBarcode.h"
#include "QEL/foundation/QELCharRun.h"
#include "QEL/foundation/QELGraphics.h"
#include "QEL/foundation/QELSEP.h"
#include "QEL/layout/QELBarcodePicture.h"
#include "QEL/xml/xpgQELDrawingCommon.h"
#include "QEL/xml/xpgQELPSimpleDOM.h"
#include "QEL/xml/xpgQELPUtils.h"
#include "QEL/xml/xpgQELVML.h"
#include "QEL/xml/xpgQELWordDrawing.h"

namespace W = xpgQELDOCX;
namespace WD = xpgQELWordDrawing;
namespace DC = xpgQELDrawingCommon;

namespace {

// z-index of a VML shape behind the text.
constexpr int32_t kShapesBehindZ = -251657216;  // 0xF1000400

// Points to EMU, rounded half to even; NaN is 0 and the result stays
// inside the 32-bit range the attributes hold.
int32_t ShapesEmu(double APts)
{
  if (!std::isfinite(APts)) return 0;
  const double v = std::nearbyint(APts * 12700.0);
  return int32_t(std::clamp(v, -2147483000.0, 2147483000.0));
}

// A size in EMU: never negative.
int32_t ShapesEmuSize(double APts)
{
  return std::max(0, ShapesEmu(APts));
}

// DrawingML rot: 60000ths of a degree, clockwise; the model turns
// counter-clockwise in radians.
int32_t ShapesRot(double AAngle)
{
  if (!std::isfinite(AAngle)) return 0;
  const double v = std::nearbyint(-AAngle * 180.0 / std::numbers::pi * 60000.0);
  return int32_t(std::clamp(v, -2147483000.0, 2147483000.0));
}

// Crop fraction to the 1000ths of a percent of a:srcRect.
int32_t ShapesCrop(double AFraction)
{
  if (!std::isfinite(AFraction)) return 0;
  return int32_t(std::clamp(std::nearbyint(AFraction * 100000.0), -10000000.0, 10000000.0));
}

std::u16string ShapesPt(double AValue)
{
  return XmlFloatToStr(std::isfinite(AValue) ? AValue : 0.0, 2) + u"pt";
}

std::u16string ShapesColor(uint32_t AColor)
{
  std::u16string hex = IntToHex(uint64_t(AColor & 0xFFFFFF), 6);
  for (char16_t& c : hex)
    if (c >= u'A' && c <= u'F') c = char16_t(c + 32);
  return u"#" + hex;
}

// The relative-position words of VML for the model's anchors. A column is
// "text" horizontally, a paragraph "text" vertically (the CSS vocabulary
// the reader knows); vertically the inside and outside margins become the
// margin.
std::u16string ShapesHorizRel(TQELGrObjHorizPosRelative ARel)
{
  switch (ARel) {
    case agohprMargin: return u"margin";
    case agohprPage: return u"page";
    case agohprColumn: return u"text";
    case agohprCharacter: return u"char";
    case agohprLeftMargin: return u"left-margin-area";
    case agohprRightMargin: return u"right-margin-area";
    case agohprInsideMargin: return u"inner-margin-area";
    case agohprOutsideMargin: return u"outer-margin-area";
  }
  return u"text";
}

std::u16string ShapesVertRel(TQELGrObjVertPosRelative ARel)
{
  switch (ARel) {
    case agovprMargin: return u"margin";
    case agovprPage: return u"page";
    case agovprParagraph: return u"text";
    case agovprLine: return u"line";
    case agovprTopMargin: return u"top-margin-area";
    case agovprBottomMargin: return u"bottom-margin-area";
    case agovprInsideMargin:
    case agovprOutsideMargin: return u"margin";
  }
  return u"text";
}

std::u16string ShapesHorizPos(TQELGrObjHorizPos APos)
{
  switch (APos) {
    case agohpLeft: return u"left";
    case agohpCenter: return u"center";
    case agohpRight: return u"right";
    case agohpInside: return u"inside";
    case agohpOutside: return u"outside";
    default: return u"absolute";
  }
}

std::u16string ShapesVertPos(TQELGrObjVertPos APos)
{
  switch (APos) {
    case agovpTop: return u"top";
    case agovpCenter: return u"center";
    case agovpBottom: return u"bottom";
    case agovpInside: return u"inside";
    case agovpOutside: return u"outside";
    default: return u"absolute";
  }
}

std::u16string ShapesWidthRel(TQELGrObjWidthRelative ARel)
{
  switch (ARel) {
    case agowrMargin: return u"margin";
    case agowrLeftMargin: return u"left-margin-area";
    case agowrRightMargin: return u"right-margin-area";
    case agowrInsideMargin: return u"inner-margin-area";
    case agowrOutsideMargin: return u"outer-margin-area";
    default: return u"page";
  }
}

std::u16string ShapesHeightRel(TQELGrObjHeightRelative ARel)
{
  switch (ARel) {
    case agohrMargin: return u"margin";
    case agohrTopMargin: return u"top-margin-area";
    case agohrBottomMargin: return u"bottom-margin-area";
    case agohrInsideMargin: return u"inner-margin-area";
    case agohrOutsideMargin: return u"outer-margin-area";
    default: return u"page";
  }
}

// A fraction as the 1000ths of VML's percent properties (0.455: 455).
std::u16string ShapesPermille(double AFraction)
{
  const double v = std::isfinite(AFraction) ? std::nearbyint(AFraction * 1000.0) : 0.0;
  return XmlIntToStr(int32_t(std::clamp(v, -1.0e9, 1.0e9)));
}

// The VML style words, each followed by ";", that place a floating shape
// beyond its margins: its alignment, its position and size as shares of
// the area it is placed (sized) against, and its place in front of the
// text among the others (a place behind the text is the caller's). Read
// back, they give the shape the placement it had.
std::u16string ShapesPlacement(const TQELGraphicObj* AGraphic)
{
  std::u16string s;
  if (AGraphic->FHorizPos != agohpAbsolute)
    s += u"mso-position-horizontal:" + ShapesHorizPos(AGraphic->FHorizPos) + u";";
  if (AGraphic->FVertPos != agovpAbsolute)
    s += u"mso-position-vertical:" + ShapesVertPos(AGraphic->FVertPos) + u";";
  if (AGraphic->FHorizPosType == agoptPercent)
    s += u"mso-left-percent:" + ShapesPermille(AGraphic->FPercentLeft) + u";";
  if (AGraphic->FVertPosType == agoptPercent)
    s += u"mso-top-percent:" + ShapesPermille(AGraphic->FPercentTop) + u";";
  if (AGraphic->FPercentWidth > 0)
    s += u"mso-width-percent:" + ShapesPermille(AGraphic->FPercentWidth) +
         u";mso-width-relative:" + ShapesWidthRel(AGraphic->FWidthRel) + u";";
  if (AGraphic->FPercentHeight > 0)
    s += u"mso-height-percent:" + ShapesPermille(AGraphic->FPercentHeight) +
         u";mso-height-relative:" + ShapesHeightRel(AGraphic->FHeightRel) + u";";
  if (AGraphic->FWrap != agowBehind && AGraphic->FZIndex != 0)
    s += u"z-index:" + XmlIntToStr(AGraphic->FZIndex) + u";";
  return s;
}

// The text box of a shape written with AGraphic's text: the distances of
// the text from the edges where they are not VML's own (0.1 in and
// 0.05 in) and its place from top to bottom.
void ShapesTextBoxLayout(W::TCT_Picture* APicture, W::TCT_TextBox* ABox, const TQELGraphicRotate* AGraphic)
{
  const TQELGrTextBox* tb = AGraphic->GetTextBox();
  if (!tb) return;
  if (tb->FMargLeft != 7.2 || tb->FMargTop != 3.6 || tb->FMargRight != 7.2 || tb->FMargBottom != 3.6)
    ABox->Finset = tb->GetMargsAsString();
  if (tb->FVertAlign == atbvaCenter)
    APicture->FShapeStyleMore += u"v-text-anchor:middle;";
  else if (tb->FVertAlign == atbvaBottom)
    APicture->FShapeStyleMore += u"v-text-anchor:bottom;";
}

// The VML style words that make the reader take a shape as part of the
// text line (a graphic run) rather than a floating object.
constexpr std::u16string_view kShapesInlineStyle =
    u"mso-position-horizontal:absolute;mso-position-horizontal-relative:char;"
    u"mso-position-vertical:absolute;mso-position-vertical-relative:line;";

// The outline, geometry and transform of a picture's shape properties.
void ShapesWriteSpPr(DC::TCT_ShapeProperties* ASpPr, TQELGraphicRotate* AGr, int32_t ACx, int32_t ACy, double AOutline)
{
  DC::TCT_Transform2D* xfrm = ASpPr->Create_Xfrm();
  DC::TCT_Point2D* off = xfrm->Create_A_Off();
  off->FX = 0;
  off->FY = 0;
  DC::TCT_PositiveSize2D* ext = xfrm->Create_A_Ext();
  ext->FCx = ACx;
  ext->FCy = ACy;
  xfrm->FRot = ShapesRot(AGr->GetAngle());
  if (auto* pic = dynamic_cast<TQELGraphicPicture*>(AGr)) {
    xfrm->FFlipH = pic->FFlipX;
    xfrm->FFlipV = pic->FFlipY;
  }
  DC::TCT_PresetGeometry2D* geom = ASpPr->FA_EG_Geometry->Create_PrstGeom();
  geom->FPrst = DC::ststRect;
  geom->Create_A_AvLst();
  if (AOutline > 0) {
    DC::TCT_LineProperties* ln = ASpPr->Create_Ln();
    ln->FW = ShapesEmuSize(AOutline);
    DC::TCT_SRgbColor* c = ln->FA_EG_LineFillProperties->Create_SolidFill()->FA_EG_ColorChoice->Create_SrgbClr();
    c->FVal = int32_t(AGr->FStrokeColor & 0xFFFFFF);
  }
}

// The picture element shared by anchored and inline drawings.
// The author's description of a picture or of a shape that shows one;
// empty without one (a file name describes nothing).
std::u16string ShapesDescription(const TQELGraphicObj* AGraphic)
{
  if (const auto* p = dynamic_cast<const TQELGraphicPicture*>(AGraphic)) return p->FDescription;
  if (const auto* s = dynamic_cast<const TQELGraphicShape*>(AGraphic)) return s->FDescription;
  return std::u16string();
}

void ShapesPicture(WD::TCT_DrwPicture* APic, TQELGraphicRotate* AGr, TQELPicture* APicture, int32_t AId,
                   const std::u16string& AName, double AOutline)
{
  WD::TCT_PictureNonVisual* nv = APic->Create_NvPicPr();
  DC::TCT_NonVisualDrawingProps* cnv = nv->Create_CNvPr();
  cnv->FId = AId;
  cnv->FName = AName;
  nv->Create_CNvPicPr();

  DC::TCT_BlipFillProperties* fill = APic->Create_BlipFill();
  // The relationship is made when the part is written, so that a picture
  // of a header refers to the image from the header's own part.
  fill->Create_Blip()->FRelObj = APicture;
  if (auto* pic = dynamic_cast<TQELGraphicPicture*>(AGr); pic && pic->HasCrop()) {
    DC::TCT_RelativeRect* r = fill->Create_SrcRect();
    r->FL = ShapesCrop(pic->FCropLeft);
    r->FT = ShapesCrop(pic->FCropTop);
    r->FR = ShapesCrop(pic->FCropRight);
    r->FB = ShapesCrop(pic->FCropBottom);
  }
  fill->FA_EG_FillModeProperties->Create_Stretch()->Create_A_FillRect();

  ShapesWriteSpPr(APic->Create_SpPr(), AGr, ShapesEmuSize(AGr->GetWidth()), ShapesEmuSize(AGr->GetHeight()), AOutline);
}

// The sub-document holding a text box's paragraphs; nil when none.
TQELLogDocEditor* ShapesTextBoxDoc(const TQELGraphicRotate* AGr)
{
  TQELGrTextBox* tb = AGr ? AGr->GetTextBox() : nullptr;
  return tb ? dynamic_cast<TQELLogDocEditor*>(tb->FOwner) : nullptr;
}

}  // namespace

// ---- Numbers for styles --------------------------------------------------------------------

std::u16string TQELWriteDOCX::MakeCSSProp(const std::u16string& AName, int32_t AValue)
{
  return AName + u":" + XmlIntToStr(AValue) + u";";
}

std::u16string TQELWriteDOCX::MakeCSSProp(const std::u16string& AName, double AValue)
{
  return AName + u":" + ShapesPt(AValue) + u";";
}

int32_t TQELWriteDOCX::DrawingId(const TQELGraphicObj* AGraphic)
{
  // The graphic's own number when no other drawing of this save has it:
  // drawing ids of a package are unique.
  int32_t id = AGraphic && AGraphic->FId > 0 && AGraphic->FId < 1000000000 ? AGraphic->FId : 1;
  while (!FDrawingIds.insert(id).second) ++id;
  return id;
}

// ---- Dispatch --------------------------------------------------------------------------------

void TQELWriteDOCX::DoGraphic(TQELGraphicObj* AGraphic, TQELLogPara* APara, bool AInline, W::TCT_R* AR)
{
  if (!AGraphic || !AR) return;
  AGraphic->BeforeSave();
  switch (AGraphic->Type_()) {
    case agtShape: {
      auto* shape = static_cast<TQELGraphicShape*>(AGraphic);
      if (shape->GetPicture()) {
        if (AInline)
          DoPictInline(shape, shape->GetPicture(), AR);
        else
          DoPict(shape, shape->GetPicture(), AR);
      } else if (shape->FIsWatermark && !AInline) {
        DoInjectShape(shape, AR);
      } else {
        DoShape(APara, shape, AInline, AR);
      }
      break;
    }
    case agtPicture:
    case agtBarcode: {
      auto* pic = static_cast<TQELGraphicPicture*>(AGraphic);
      // A barcode's canvas is shared by every barcode of its size and holds
      // no painting of it: each barcode gets an image of its own.
      TQELPicture* picture = AGraphic->Type_() == agtBarcode
                                 ? FBarcodePictures->Get(static_cast<TQELGraphicBarcode*>(AGraphic))
                                 : pic->GetPicture();
      if (!picture) picture = pic->GetPicture();
      if (AInline)
        DoPictInline(pic, picture, AR);
      else
        DoPict(pic, picture, AR);
      break;
    }
    case agtHorizLine: DoHorizLine(static_cast<TQELGraphicHorizLine*>(AGraphic), AR); break;
    case agtRectangle: {
      auto* rect = static_cast<TQELGraphicRectangle*>(AGraphic);
      if (!AInline && !rect->GetTextBox())
        DoRectangle(rect, AR);
      else
        DoVmlShape(AGraphic, APara, AInline, AR);
      break;
    }
    case agtLine:
    case agtEllipse:
    case agtRoundRect: DoVmlShape(AGraphic, APara, AInline, AR); break;
    default: break;
  }
}

// ---- DrawingML pictures ----------------------------------------------------------------------

void TQELWriteDOCX::DoPict(TQELGraphicRotate* AGraphic, TQELPicture* APicture, W::TCT_R* AR)
{
  if (!AGraphic || !APicture || !AR) return;
  WD::TCT_Anchor* a = AR->FEG_RunInnerContent->Create_WordDrawing()->Create_Anchor();
  const int32_t id = DrawingId(AGraphic);
  WD::TCT_Point2D* simple = a->Create_SimplePos();
  simple->FX = 0;
  simple->FY = 0;
  a->FDocPr_Id = id;
  a->FDocPr_Descr = ShapesDescription(AGraphic);
  a->FDistL = ShapesEmuSize(AGraphic->FOMargLeft);
  a->FDistT = ShapesEmuSize(AGraphic->FOMargTop);
  a->FDistR = ShapesEmuSize(AGraphic->FOMargRight);
  a->FDistB = ShapesEmuSize(AGraphic->FOMargBottom);
  a->FLocked = AGraphic->FLockAnchor ? 1 : 0;
  a->FBehindDoc = AGraphic->FWrap == agowBehind ? 1 : 0;
  a->FLayoutInCell = 1;
  a->FAllowOverlap = 1;
  a->FRelativeHeight = std::max(0, AGraphic->FZIndex);
  WD::TCT_PositiveSize2D* extent = a->Create_Extent();
  extent->FCx = ShapesEmuSize(AGraphic->GetWidth());
  extent->FCy = ShapesEmuSize(AGraphic->GetHeight());
  WD::TCT_EffectExtent* ee = a->Create_EffectExtent();
  ee->FL = ee->FR = ShapesEmuSize(AGraphic->GetRotXOffs());
  ee->FT = ee->FB = ShapesEmuSize(AGraphic->GetRotYOffs());

  switch (AGraphic->FWrap) {
    case agow_ParaLeft:
    case agow_ParaRight: {
      a->FEG_WrapType->Create_WrapSquare()->FWrapText = WD::stwtBothSides;
      WD::TCT_PosH* h = a->Create_PositionH();
      h->FRelativeFrom = WD::strfhColumn;
      if (AGraphic->FWrap == agow_ParaLeft) {
        h->FPosOffset = 1000;
      } else {
        const double client = FDoc->GetSEP() ? FDoc->GetSEP()->GetClientWidth() : 0;
        h->FPosOffset = ShapesEmu(client - AGraphic->GetWidth());
      }
      WD::TCT_PosV* v = a->Create_PositionV();
      v->FRelativeFrom = WD::strfvParagraph;
      v->FPosOffset = 1000;
      break;
    }
    case agowBehind:
    case agowInFront: {
      a->FEG_WrapType->Create_WrapNone();
      WD::TCT_PosH* h = a->Create_PositionH();
      h->FRelativeFrom = WD::TST_RelFromH(AGraphic->FHorizPosRel);
      switch (AGraphic->FHorizPos) {
        case agohpLeft: h->FAlign = WD::stahLeft; break;
        case agohpCenter: h->FAlign = WD::stahCenter; break;
        case agohpRight: h->FAlign = WD::stahRight; break;
        case agohpInside: h->FAlign = WD::stahInside; break;
        case agohpOutside: h->FAlign = WD::stahOutside; break;
        default: h->FPosOffset = ShapesEmu(AGraphic->FPosLeft); break;
      }
      WD::TCT_PosV* v = a->Create_PositionV();
      v->FRelativeFrom = WD::TST_RelFromV(AGraphic->FVertPosRel);
      switch (AGraphic->FVertPos) {
        case agovpTop: v->FAlign = WD::stavTop; break;
        case agovpCenter: v->FAlign = WD::stavCenter; break;
        case agovpBottom: v->FAlign = WD::stavBottom; break;
        case agovpInside: v->FAlign = WD::stavInside; break;
        case agovpOutside: v->FAlign = WD::stavOutside; break;
        default: v->FPosOffset = ShapesEmu(AGraphic->FPosTop); break;
      }
      break;
    }
    case agowInLine: break;
  }

  ShapesPicture(a->Create_Pict(), AGraphic, APicture, id, APicture->FUserName, 0);
}

void TQELWriteDOCX::DoPictInline(TQELGraphicRotate* AGraphic, TQELPicture* APicture, W::TCT_R* AR)
{
  if (!AGraphic || !APicture || !AR) return;
  WD::TCT_Inline* in = AR->FEG_RunInnerContent->Create_WordDrawing()->Create_Inline();
  const double outline =
      AGraphic->FStroked && std::isfinite(AGraphic->FStrokeWeight) && AGraphic->FStrokeWeight > 0
          ? AGraphic->FStrokeWeight
          : 0;
  const int32_t id = DrawingId(AGraphic);
  in->FDocPr_Id = id;
  in->FDocPr_Descr = ShapesDescription(AGraphic);
  in->FDistL = ShapesEmuSize(AGraphic->FOMargLeft);
  in->FDistT = ShapesEmuSize(AGraphic->FOMargTop);
  in->FDistR = ShapesEmuSize(AGraphic->FOMargRight);
  in->FDistB = ShapesEmuSize(AGraphic->FOMargBottom);
  WD::TCT_PositiveSize2D* extent = in->Create_Extent();
  extent->FCx = ShapesEmuSize(AGraphic->GetWidth());
  extent->FCy = ShapesEmuSize(AGraphic->GetHeight());
  WD::TCT_EffectExtent* ee = in->Create_EffectExtent();
  ee->FL = ee->FR = ShapesEmuSize(AGraphic->GetRotXOffs() + outline);
  ee->FT = ee->FB = ShapesEmuSize(AGraphic->GetRotYOffs() + outline);

  std::u16string name = APicture->FUserName;
  if (AGraphic->Type_() == agtBarcode) {
    auto* bc = static_cast<TQELGraphicBarcode*>(AGraphic);
    const size_t kind = size_t(bc->FBarcodeType) < QELBarcodeNames.size() ? size_t(bc->FBarcodeType) : 0;
    // The font size with "." in any locale: the reader parses it so.
    name = u"QELBarcode+" + std::u16string(QELBarcodeNames[kind].Name) + u"+" +
           XmlFloatToStr(std::isfinite(bc->FFontsize) ? bc->FFontsize : 0.0, 2) + u"+" + bc->GetText();
  }
  ShapesPicture(in->Create_Pict(), AGraphic, APicture, id, name, outline);
}

// ---- VML -------------------------------------------------------------------------------------

void TQELWriteDOCX::DoRectangle(TQELGraphicRectangle* AGraphic, W::TCT_R* AR)
{
  if (!AGraphic || !AR) return;
  W::TCT_Picture* p = AR->FEG_RunInnerContent->Create_Pict();
  p->SetGrType(agtRectangle);
  p->FShapeLeft = AGraphic->FPosLeft;
  p->FShapeTop = AGraphic->FPosTop;
  p->FShapeWidth = AGraphic->GetWidth();
  p->FShapeHeight = AGraphic->GetHeight();
  if (AGraphic->FWrap == agowBehind) p->FShapeZIndex = kShapesBehindZ;
  p->FShapeMsoPositionHorizontalRelative = ShapesHorizRel(AGraphic->FHorizPosRel);
  p->FShapeMsoPositionVerticalRelative = ShapesVertRel(AGraphic->FVertPosRel);
  p->FShapeStyleMore = ShapesPlacement(AGraphic);
  p->FRectId = FShapeId++;
  p->FShapeStroked = AGraphic->FStroked;
  if (AGraphic->FStroked) {
    p->FShapeStrokeColor = AGraphic->FStrokeColor & 0xFFFFFF;
    p->FShapeStrokeWeight = AGraphic->FStrokeWeight;
  }
  p->FShapeFilled = AGraphic->FFilled;
  p->FShapeFillColor = AGraphic->FFillColor & 0xFFFFFF;
}

void TQELWriteDOCX::DoHorizLine(TQELGraphicHorizLine* AGraphic, W::TCT_R* AR)
{
  if (!AGraphic || !AR) return;
  W::TCT_Picture* p = AR->FEG_RunInnerContent->Create_Pict();
  p->SetGrType(agtHorizLine);
  // The rule's own width: a width of 0 would come back as a rule of none.
  p->FShapeWidth = AGraphic->GetWidth();
  p->FShapeHeight = AGraphic->GetHeight();
  if (AGraphic->FWrap == agowBehind) p->FShapeZIndex = kShapesBehindZ;
  p->FRectId = FShapeId;
  p->FSpId = FShapeId;
  ++FShapeId;
  xpgQELVML::TCT_ShapeStd* shape = p->Create_VML()->Create_ShapeStd();
  switch (AGraphic->FAlign) {
    case agohatCentered: shape->FO_Hralign = u"center"; break;
    case agohatRight: shape->FO_Hralign = u"right"; break;
    default: shape->FO_Hralign = u"left"; break;
  }
  p->FShapeStroked = AGraphic->FStroked;
  if (AGraphic->FStroked) {
    p->FShapeStrokeColor = AGraphic->FStrokeColor & 0xFFFFFF;
    p->FShapeStrokeWeight = AGraphic->FStrokeWeight;
  }
  const uint32_t fill = AGraphic->FFillColor & 0xFFFFFF;
  p->FShapeFillColor = fill == 0xFFFFFF ? 0 : fill;
}

void TQELWriteDOCX::DoShape(TQELLogPara* APara, TQELGraphicShape* AGraphic, bool AInline, W::TCT_R* AR)
{
  if (!AGraphic || !AR) return;
  TQELLogDocEditor* sub = ShapesTextBoxDoc(AGraphic);
  if (!sub) return;
  W::TCT_Picture* p = AR->FEG_RunInnerContent->Create_Pict();
  p->SetGrType(agtRectangle);
  p->FShapeTypeId = u"_x0000_t202";
  if (!FShapeTypeWritten) {
    p->FShapeWriteType = true;
    FShapeTypeWritten = true;
  }
  // The shape's number is its id "_x0000_s<n>".
  p->FSpId = FShapeId++;

  if (AInline) {
    // The relative words carry the absolute positions with them: the
    // reader takes a shape as inline only when both are there.
    p->FShapeMsoPositionHorizontalRelative = u"char";
    p->FShapeMsoPositionHorizontal = u"absolute";
    p->FShapeMsoPositionVerticalRelative = u"line";
    p->FShapeMsoPositionVertical = u"absolute";
  } else {
    p->FShapeMsoPositionHorizontalRelative = ShapesHorizRel(AGraphic->FHorizPosRel);
    p->FShapeMsoPositionVerticalRelative = ShapesVertRel(AGraphic->FVertPosRel);
    p->FShapeLeft = AGraphic->FPosLeft;
    p->FShapeTop = AGraphic->FPosTop;
    if (AGraphic->FWrap == agowBehind) p->FShapeZIndex = kShapesBehindZ;
    // Square wrapping is named in the style too: the side the text flows
    // round is then taken from the position.
    if (AGraphic->FWrap == agow_ParaLeft || AGraphic->FWrap == agow_ParaRight)
      p->FShapeStyleMore += u"mso-wrap-style:square;";
    p->FShapeStyleMore += ShapesPlacement(AGraphic);
    if (AGraphic->FWrap == agow_ParaLeft) {
      p->FShapew10Wrap = xpgQELVML::stw10wSquare;
      p->FShapeLeft = 0;
    } else if (AGraphic->FWrap == agow_ParaRight) {
      p->FShapew10Wrap = xpgQELVML::stw10wSquare;
      const TQELSEP* sep = APara && APara->GetSEP() ? APara->GetSEP() : FDoc->GetSEP();
      if (sep)
        p->FShapeLeft = sep->GetPageWidth() - AGraphic->GetWidth() - sep->GetMargLeft() - sep->GetMargRight();
    }
  }
  p->FShapeWidth = AGraphic->GetWidth();
  p->FShapeHeight = AGraphic->GetHeight();
  p->FShapeStroked = AGraphic->FStroked;
  p->FShapeStrokeColor = AGraphic->FStrokeColor & 0xFFFFFF;
  p->FShapeStrokeWeight = AGraphic->FStrokeWeight;
  p->FShapeFilled = AGraphic->FFilled;
  if (AGraphic->FFilled) p->FShapeFillColor = AGraphic->FFillColor & 0xFFFFFF;
  p->FShapeAlt = ShapesDescription(AGraphic);

  W::TCT_TextBox* box = p->Create_TextBox();
  ShapesTextBoxLayout(p, box, AGraphic);
  TQELLogParas* paras = sub->GetLogParas();
  DoStory(paras, box->FBlockContents.get(), paras ? paras->Count() - 1 : -1, 0);
  // A text box holds at least one paragraph.
  if (box->FBlockContents->Count() == 0) box->FBlockContents->Add()->Create_P();
}

void TQELWriteDOCX::DoInjectShape(TQELGraphicShape* AGraphic, W::TCT_R* AR)
{
  if (!AGraphic || !AR) return;
  // The text is an attribute value of the fixed markup; the XML writer
  // escapes it, so "&", "<" and quotes are safe.
  AR->FEG_RunInnerContent->Create_Pict()->CreateWatermarkDOM(AGraphic->FTextPath);
}

void TQELWriteDOCX::DoVmlShape(TQELGraphicObj* AGraphic, TQELLogPara* APara, bool AInline, W::TCT_R* AR)
{
  if (!AGraphic || !AR) return;
  (void)APara;
  auto* line = dynamic_cast<TQELGraphicLine*>(AGraphic);
  if (!line) return;
  auto* rotate = dynamic_cast<TQELGraphicRotate*>(AGraphic);
  // A shape with text goes the way of the text-box shapes: a rectangle as
  // one of those, an oval or rounded rectangle as itself.
  if (rotate && rotate->GetTextBox() && ShapesTextBoxDoc(rotate)) {
    W::TCT_Picture* p = AR->FEG_RunInnerContent->Create_Pict();
    if (AGraphic->Type_() == agtEllipse || AGraphic->Type_() == agtRoundRect) {
      p->SetGrType(AGraphic->Type_());
      if (AGraphic->Type_() == agtRoundRect)
        p->FShapeArcSize = static_cast<TQELGraphicRoundRect*>(AGraphic)->GestStrArcSize();
    } else {
      p->SetGrType(agtRectangle);
      p->FShapeTypeId = u"_x0000_t202";
      if (!FShapeTypeWritten) {
        p->FShapeWriteType = true;
        FShapeTypeWritten = true;
      }
    }
    p->FSpId = FShapeId++;
    if (AInline) {
      p->FShapeMsoPositionHorizontalRelative = u"char";
      p->FShapeMsoPositionHorizontal = u"absolute";
      p->FShapeMsoPositionVerticalRelative = u"line";
      p->FShapeMsoPositionVertical = u"absolute";
    } else {
      p->FShapeMsoPositionHorizontalRelative = ShapesHorizRel(AGraphic->FHorizPosRel);
      p->FShapeMsoPositionVerticalRelative = ShapesVertRel(AGraphic->FVertPosRel);
      p->FShapeLeft = AGraphic->FPosLeft;
      p->FShapeTop = AGraphic->FPosTop;
      if (AGraphic->FWrap == agowBehind) p->FShapeZIndex = kShapesBehindZ;
      if (AGraphic->FWrap == agow_ParaLeft || AGraphic->FWrap == agow_ParaRight)
        p->FShapew10Wrap = xpgQELVML::stw10wSquare;
      p->FShapeStyleMore += ShapesPlacement(AGraphic);
    }
    p->FShapeWidth = AGraphic->GetWidth();
    p->FShapeHeight = AGraphic->GetHeight();
    p->FShapeStroked = line->FStroked;
    p->FShapeStrokeColor = line->FStrokeColor & 0xFFFFFF;
    p->FShapeStrokeWeight = line->FStrokeWeight;
    p->FShapeFilled = rotate->FFilled;
    if (rotate->FFilled) p->FShapeFillColor = rotate->FFillColor & 0xFFFFFF;
    W::TCT_TextBox* box = p->Create_TextBox();
    ShapesTextBoxLayout(p, box, rotate);
    TQELLogParas* paras = ShapesTextBoxDoc(rotate)->GetLogParas();
    DoStory(paras, box->FBlockContents.get(), paras ? paras->Count() - 1 : -1, 0);
    if (box->FBlockContents->Count() == 0) box->FBlockContents->Add()->Create_P();
    return;
  }

  std::u16string tag;
  switch (AGraphic->Type_()) {
    case agtLine: tag = u"v:line"; break;
    case agtEllipse: tag = u"v:oval"; break;
    case agtRoundRect: tag = u"v:roundrect"; break;
    case agtRectangle: tag = u"v:rect"; break;
    default: return;
  }
  TXpgSimpleDOM* dom = AR->FEG_RunInnerContent->Create_Pict()->CreateDOM();
  TXpgDOMNode* node = dom->GetRoot()->AddChild(tag);
  node->AddAttribute(u"id", u"_x0000_s" + XmlIntToStr(FShapeId++));

  std::u16string style;
  if (!AInline) {
    style += u"position:absolute;";
    if (AGraphic->Type_() != agtLine)
      style += MakeCSSProp(u"margin-left", AGraphic->FPosLeft) + MakeCSSProp(u"margin-top", AGraphic->FPosTop);
  }
  if (AGraphic->Type_() != agtLine)
    style += MakeCSSProp(u"width", AGraphic->GetWidth()) + MakeCSSProp(u"height", AGraphic->GetHeight());
  if (AInline) {
    style += kShapesInlineStyle;
  } else {
    if (AGraphic->FWrap == agowBehind) style += MakeCSSProp(u"z-index", kShapesBehindZ);
    // An absolute position is the margins alone: written out, "absolute"
    // relative to the text would read as a shape in the text line.
    style += ShapesPlacement(AGraphic);
    style += u"mso-position-horizontal-relative:" + ShapesHorizRel(AGraphic->FHorizPosRel) + u";";
    style += u"mso-position-vertical-relative:" + ShapesVertRel(AGraphic->FVertPosRel) + u";";
  }
  if (rotate && AGraphic->Type_() != agtLine && std::isfinite(rotate->GetAngle()) && rotate->GetAngle() != 0)
    style += u"rotation:" + XmlFloatToStr(-rotate->GetAngle() * 180.0 / std::numbers::pi, 2) + u";";
  if (!style.empty() && style.back() == u';') style.pop_back();
  node->AddAttribute(u"style", style);

  if (AGraphic->Type_() == agtLine) {
    // A line runs from its place by its width and height (y down the page).
    node->AddAttribute(u"from", ShapesPt(AGraphic->FPosLeft) + u"," + ShapesPt(AGraphic->FPosTop));
    node->AddAttribute(u"to", ShapesPt(AGraphic->FPosLeft + AGraphic->GetWidth()) + u"," +
                                  ShapesPt(AGraphic->FPosTop + AGraphic->GetHeight()));
  }
  if (AGraphic->Type_() == agtRoundRect)
    node->AddAttribute(u"arcsize", static_cast<TQELGraphicRoundRect*>(AGraphic)->GestStrArcSize());
  if (rotate) {
    node->AddAttribute(u"filled", rotate->FFilled ? u"t" : u"f");
    if (rotate->FFilled) node->AddAttribute(u"fillcolor", ShapesColor(rotate->FFillColor));
  }
  node->AddAttribute(u"stroked", line->FStroked ? u"t" : u"f");
  if (line->FStroked) {
    node->AddAttribute(u"strokecolor", ShapesColor(line->FStrokeColor));
    node->AddAttribute(u"strokeweight", ShapesPt(line->FStrokeWeight));
  }
  if (!AInline && (AGraphic->FWrap == agow_ParaLeft || AGraphic->FWrap == agow_ParaRight))
    node->AddChild(u"w10:wrap")->AddAttribute(u"type", u"square");
}
