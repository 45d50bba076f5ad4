// Hand-written members of the DrawingML 3-D classes (described in
// schema/drawing_3d.schema).
#include "QEL/xml/xpgQELDrawingCommon.h"

namespace xpgQELDrawingCommon {

using namespace xpgQELCommon;

// Each entry binds an attribute name to a reader that holds a reference to its field, so values go
// straight into this object. The second argument of an enumeration reader is only the prefix used
// when an unknown text is reported; FPrst then keeps its value.
void TCT_Camera::AssignAttributes(TXpgXMLAttributeList& AAttributes) {
  XPGAssignAttributes(FOwner, AAttributes,
                      {{u"prst", XPGEnumAttr(FOwner, u"stpct", &TryStrToPresetCameraType, FPrst)},
                       {u"fov", XPGIntAttr(FFov)},
                       {u"zoom", XPGIntAttr(FZoom)}});
}

void TCT_LightRig::AssignAttributes(TXpgXMLAttributeList& AAttributes) {
  XPGAssignAttributes(FOwner, AAttributes,
                      {{u"rig", XPGEnumAttr(FOwner, u"stlrt", &TryStrToLightRigType, FRig)},
                       {u"dir", XPGEnumAttr(FOwner, u"stlrd", &TryStrToLightRigDirection, FDir)}});
}

// The call order is the element order in the output. The first three are written even when nothing
// was set, as empty elements, while a:extLst is left out unless it has something to write.
void TCT_Backdrop::Write(TXpgWriteXML& AWriter) {
  XPGWriteRequired(AWriter, FA_Anchor.get(), u"a:anchor");
  XPGWriteRequired(AWriter, FA_Norm.get(), u"a:norm");
  XPGWriteRequired(AWriter, FA_Up.get(), u"a:up");
  XPGWriteAssigned(AWriter, FA_ExtLst.get(), u"a:extLst");
}

void TCT_Scene3D::Write(TXpgWriteXML& AWriter) {
  XPGWriteRequired(AWriter, FA_Camera.get(), u"a:camera");
  XPGWriteRequired(AWriter, FA_LightRig.get(), u"a:lightRig");
  XPGWriteAssigned(AWriter, FA_Backdrop.get(), u"a:backdrop");
  XPGWriteAssigned(AWriter, FA_ExtLst.get(), u"a:extLst");
}

void TCT_Bevel::AssignAttributes(TXpgXMLAttributeList& AAttributes) {
  XPGAssignAttributes(FOwner, AAttributes,
                      {{u"w", XPGIntAttr(FW)},
                       {u"h", XPGIntAttr(FH)},
                       {u"prst", XPGEnumAttr(FOwner, u"stbpt", &TryStrToBevelPresetType, FPrst)}});
}

int32_t TCT_Bevel::CheckAssigned() {
  // Only values that differ from the defaults 76200, 76200 and stbptCircle count. FW 76200 with FH
  // 38100 and a circle gives 1 and sets xaAttributes; with all three at their defaults attrs is 0,
  // yet XPGCountPresent still answers 1, so the bevel is kept.
  const int32_t attrs =
      (FW != 76200 ? 1 : 0) + (FH != 76200 ? 1 : 0) + (ValidBevelPresetType(FPrst) && FPrst != stbptCircle ? 1 : 0);
  return XPGCountPresent(*this, attrs, 0);
}

void TCT_Shape3D::AssignAttributes(TXpgXMLAttributeList& AAttributes) {
  XPGAssignAttributes(
      FOwner, AAttributes,
      {{u"z", XPGIntAttr(FZ)},
       {u"extrusionH", XPGIntAttr(FExtrusionH)},
       {u"contourW", XPGIntAttr(FContourW)},
       {u"prstMaterial", XPGEnumAttr(FOwner, u"stpmt", &TryStrToPresetMaterialType, FPrstMaterial)}});
}

// An FZ of 0 is not counted as an attribute, but the object still counts 1 through its existence.
int32_t TCT_FlatText::CheckAssigned() { return XPGCountPresent(*this, FZ != 0 ? 1 : 0, 0); }

}  // namespace xpgQELDrawingCommon
