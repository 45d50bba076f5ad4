// Hand-written members of the DrawingML non-visual property, shape style
// and shape classes (described in schema/drawing_nonvisual.schema).
#include "QEL/xml/xpgQELDrawingCommon.h"

namespace xpgQELDrawingCommon {

using namespace xpgQELCommon;

void TCT_ShapeNonVisual::Write(TXpgWriteXML& AWriter) {
  XPGWriteAssigned(AWriter, FCNvPr.get(), u"pic:cNvPr");
  // DrawingML fixes the order of child elements, so cNvPr has to go out before cNvSpPr.
  XPGWriteRequired(AWriter, FCNvSpPr.get(), u"pic:cNvSpPr");
}

void TCT_FontReference::AssignAttributes(TXpgXMLAttributeList& AAttributes) {
  XPGAssignAttributes(FOwner, AAttributes,
                      {{u"idx", XPGEnumAttr(FOwner, u"stfci", &TryStrToFontCollectionIndex, FIdx)}}, true);
}

void TCT_ShapeStyle::Write(TXpgWriteXML& AWriter) {
  // The four references form a fixed sequence in the DrawingML schema: line, fill, effect, font.
  // Moving a call moves the element and makes the style invalid.
  XPGWriteRequired(AWriter, FA_LnRef.get(), u"a:lnRef");
  XPGWriteRequired(AWriter, FA_FillRef.get(), u"a:fillRef");
  XPGWriteRequired(AWriter, FA_EffectRef.get(), u"a:effectRef");
  XPGWriteRequired(AWriter, FA_FontRef.get(), u"a:fontRef");
}

void TCT_Shape::Write(TXpgWriteXML& AWriter) {
  // The order of the calls is the order of the elements in the file: non-visual data, shape
  // properties, then the style and the text body, which are passed to XPGWriteAssigned instead.
  XPGWriteRequired(AWriter, FNvSpPr.get(), u"pic:nvSpPr");
  XPGWriteRequired(AWriter, FSpPr.get(), u"pic:spPr");
  XPGWriteAssigned(AWriter, FStyle.get(), u"pic:style");
  XPGWriteAssigned(AWriter, FTxBody.get(), u"pic:txBody");
}

}  // namespace xpgQELDrawingCommon
