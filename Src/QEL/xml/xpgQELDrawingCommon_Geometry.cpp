// Hand-written members of the DrawingML geometry classes (described in
// schema/drawing_geometry.schema).
#include "QEL/xml/xpgQELDrawingCommon.h"

namespace xpgQELDrawingCommon {

using namespace xpgQELCommon;

// ---- Preset geometry and text warp ------------------------------------------------

void TCT_PresetGeometry2D::AssignAttributes(TXpgXMLAttributeList& AAttributes) {
  // The final true makes XPGAssignAttributes look at the first attribute only.
  XPGAssignAttributes(FOwner, AAttributes, {{u"prst", XPGEnumAttr(FOwner, u"stst", &TryStrToShapeType, FPrst)}},
                      true);
}

int32_t TCT_PresetGeometry2D::CheckAssigned() {
  // The preset attribute counts without a look at FPrst, so the object is never reported as empty.
  FAssigneds = {xaAttributes};
  if (!FA_AvLst) return 1;
  // Run for its effect on the list, not for its count: a list with three guides and an empty one
  // both lead to the answer 2.
  FA_AvLst->CheckAssigned();
  FAssigneds.Include(xaElements);
  return 2;
}

void TCT_PresetGeometry2D::Write(TXpgWriteXML& AWriter) {
  // An existing list is written even when it holds nothing, in line with CheckAssigned, which
  // counts it by existence.
  if (FA_AvLst) XPGWriteChild(AWriter, *FA_AvLst, u"a:avLst");
}

void TCT_PresetTextShape::AssignAttributes(TXpgXMLAttributeList& AAttributes) {
  XPGAssignAttributes(FOwner, AAttributes,
                      {{u"prst", XPGEnumAttr(FOwner, u"sttst", &TryStrToTextShapeType, FPrst)}}, true);
}

// ---- Handles and connection sites ---------------------------------------------------

void TCT_XYAdjustHandle::Write(TXpgWriteXML& AWriter) { XPGWriteRequired(AWriter, FA_Pos.get(), u"a:pos"); }

void TCT_PolarAdjustHandle::Write(TXpgWriteXML& AWriter) {
  XPGWriteRequired(AWriter, FA_Pos.get(), u"a:pos");
}

void TCT_ConnectionSite::Write(TXpgWriteXML& AWriter) { XPGWriteRequired(AWriter, FA_Pos.get(), u"a:pos"); }

// ---- Paths -------------------------------------------------------------------------

namespace {

// Writes ACommand as start tag, content and end tag when it is a T.
template <typename T>
bool WriteCommandAs(TXpgWriteXML& AWriter, TXPGBase* ACommand, std::u16string_view AName) {
  // A null result means that the command is of another class; the false returned lets the caller
  // try the next type.
  T* c = dynamic_cast<T*>(ACommand);
  if (!c) return false;
  // Attributes are handed to the writer before the start tag that carries them, so this call has
  // to stay ahead of BeginTag.
  c->WriteAttributes(AWriter);
  AWriter.BeginTag(AName);
  c->Write(AWriter);
  AWriter.EndTag();
  return true;
}

}  // namespace

void TCT_Path2D::AssignAttributes(TXpgXMLAttributeList& AAttributes) {
  XPGAssignAttributes(FOwner, AAttributes,
                      {{u"w", XPGIntAttr(FW)},
                       {u"h", XPGIntAttr(FH)},
                       {u"fill", XPGEnumAttr(FOwner, u"stpfm", &TryStrToPathFillMode, FFill)},
                       {u"stroke", XPGBoolAttr(FStroke, true)},
                       {u"extrusionOk", XPGBoolAttr(FExtrusionOk, true)}});
}

TXPGBase* TCT_Path2D::HandleElement(TXpgReadXML& AReader) {
  // Every recognised element appends a new command, so repeated kinds are kept and FObjects holds
  // them in document order. That order is the outline of the path and must survive reading and
  // writing.
  TXPGBase* result = nullptr;
  if (AReader.CmpTag(u"moveTo"))
    result = AddCommand<TCT_Path2DMoveTo>();
  else if (AReader.CmpTag(u"lnTo"))
    result = AddCommand<TCT_Path2DLineTo>();
  else if (AReader.CmpTag(u"arcTo"))
    result = AddCommand<TCT_Path2DArcTo>();
  else if (AReader.CmpTag(u"quadBezTo"))
    result = AddCommand<TCT_Path2DQuadBezierTo>();
  else if (AReader.CmpTag(u"cubicBezTo"))
    result = AddCommand<TCT_Path2DCubicBezierTo>();
  else if (AReader.CmpTag(u"close"))
    result = AddCommand<TCT_Path2DClose>();
  if (!result) {
    // Nothing is appended for an unknown element; it is reported and the path stays the current
    // object.
    XPGReportUnknownElement(FOwner, AReader.QName());
    return this;
  }
  result->FAssigneds = {xaRead};
  return result;
}

int32_t TCT_Path2D::CheckAssigned() {
  FAssigneds = {};
  // Only departures from the defaults count, with both booleans counted when false. FW 21600 and
  // FStroke false, the rest at default, give 2.
  const int32_t attrs = (FW != 0 ? 1 : 0) + (FH != 0 ? 1 : 0) +
                        (ValidPathFillMode(FFill) && FFill != stpfmNorm ? 1 : 0) + (FStroke ? 0 : 1) +
                        (FExtrusionOk ? 0 : 1);
  // The list sums the counts of its commands. With no commands and default attributes the path
  // counts 0.
  const int32_t elems = FObjects.CheckAssigned();
  if (attrs > 0) FAssigneds.Include(xaAttributes);
  if (elems > 0) FAssigneds.Include(xaElements);
  return attrs + elems;
}

void TCT_Path2D::Write(TXpgWriteXML& AWriter) {
  for (int32_t i = 0; i < FObjects.Count(); ++i) {
    TXPGBase* c = FObjects.GetItems(i);
    // The || chain is used for its short circuit: the first matching type writes the command and
    // the remaining casts are skipped. A new command class needs an entry here as well as in
    // HandleElement, or it is silently left out of the output.
    WriteCommandAs<TCT_Path2DMoveTo>(AWriter, c, u"a:moveTo") ||
        WriteCommandAs<TCT_Path2DLineTo>(AWriter, c, u"a:lnTo") ||
        WriteCommandAs<TCT_Path2DArcTo>(AWriter, c, u"a:arcTo") ||
        WriteCommandAs<TCT_Path2DQuadBezierTo>(AWriter, c, u"a:quadBezTo") ||
        WriteCommandAs<TCT_Path2DCubicBezierTo>(AWriter, c, u"a:cubicBezTo") ||
        WriteCommandAs<TCT_Path2DClose>(AWriter, c, u"a:close");
  }
}

void TCT_Path2D::Clear() {
  FAssigneds = {};
  // These are the same defaults that CheckAssigned compares with, so a cleared path counts 0.
  // Change both places together.
  FW = 0;
  FH = 0;
  FFill = stpfmNorm;
  FStroke = true;
  FExtrusionOk = true;
  FObjects.Clear();
}

// ---- Custom geometry -------------------------------------------------------------------

void TCT_CustomGeometry2D::Write(TXpgWriteXML& AWriter) {
  // The calls fix the element order. The first five are left out when they have nothing to write,
  // but a:pathLst is required and appears as an empty element if need be.
  XPGWriteAssigned(AWriter, FA_AvLst.get(), u"a:avLst");
  XPGWriteAssigned(AWriter, FA_GdLst.get(), u"a:gdLst");
  XPGWriteAssigned(AWriter, FA_AhLst.get(), u"a:ahLst");
  XPGWriteAssigned(AWriter, FA_CxnLst.get(), u"a:cxnLst");
  XPGWriteAssigned(AWriter, FA_Rect.get(), u"a:rect");
  XPGWriteRequired(AWriter, FA_PathLst.get(), u"a:pathLst");
}

}  // namespace xpgQELDrawingCommon
