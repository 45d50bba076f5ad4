// Hand-written members of the DrawingML shape property classes (described
// in schema/drawing_shapes.schema).
#include "QEL/xml/xpgQELDrawingCommon.h"

namespace xpgQELDrawingCommon {

using namespace xpgQELCommon;

void TCT_ShapeProperties::AssignAttributes(TXpgXMLAttributeList& AAttributes) {
  XPGAssignAttributes(FOwner, AAttributes,
                      {{u"bwMode", XPGEnumAttr(FOwner, u"stbwm", &TryStrToBlackWhiteMode, FBwMode)}}, true);
}

void TCT_GroupShapeProperties::AssignAttributes(TXpgXMLAttributeList& AAttributes) {
  XPGAssignAttributes(FOwner, AAttributes,
                      {{u"bwMode", XPGEnumAttr(FOwner, u"stbwm", &TryStrToBlackWhiteMode, FBwMode)}}, true);
}

}  // namespace xpgQELDrawingCommon
