// Hand-written members of the DrawingML line classes (described in
// schema/drawing_lines.schema).
#include "QEL/xml/xpgQELDrawingCommon.h"

namespace xpgQELDrawingCommon {

using namespace xpgQELCommon;

// ---- Lines -----------------------------------------------------------------------

int32_t TCT_DashStopList::CheckAssigned() {
  // A null list counts as no dash stops; the class passes 0 attributes of its own.
  return XPGCountPresent(*this, 0, FA_DsXpgList ? FA_DsXpgList->CheckAssigned() : 0);
}

int32_t TCT_LineJoinRound::CheckAssigned() { return XPGCountPresent(*this, 0, 0); }
int32_t TCT_LineJoinBevel::CheckAssigned() { return XPGCountPresent(*this, 0, 0); }

int32_t TCT_LineJoinMiterProperties::CheckAssigned() {
  // XPGIntNotSet marks the missing limit, so a limit of 0 still counts as one attribute.
  return XPGCountPresent(*this, FLim != XPGIntNotSet ? 1 : 0, 0);
}

int32_t TCT_LineEndProperties::CheckAssigned() {
  // Each attribute counts when its value passes its validator: a valid type and width with an
  // invalid length give 2.
  const int32_t attrs = (ValidLineEndType(FType) ? 1 : 0) + (ValidLineEndWidth(FW) ? 1 : 0) +
                        (ValidLineEndLength(FLen) ? 1 : 0);
  return XPGCountPresent(*this, attrs, 0);
}

int32_t TCT_LineProperties::CheckAssigned() {
  // Here a width of 0 means not set, unlike the miter limit above with its own marker value.
  const int32_t attrs = (FW != 0 ? 1 : 0) + (ValidLineCap(FCap) ? 1 : 0) +
                        (ValidCompoundLine(FCmpd) ? 1 : 0) + (ValidPenAlignment(FAlgn) ? 1 : 0);
  // The three choice groups are used without a null test, so they must exist for the whole life of
  // the object; the line ends and the extension list below may be null.
  int32_t elems = FA_EG_LineFillProperties->CheckAssigned() +
                  FA_EG_LineDashProperties->CheckAssigned() +
                  FA_EG_LineJoinProperties->CheckAssigned();
  if (FA_HeadEnd) elems += FA_HeadEnd->CheckAssigned();
  if (FA_TailEnd) elems += FA_TailEnd->CheckAssigned();
  if (FA_ExtLst) elems += FA_ExtLst->CheckAssigned();
  return XPGCountPresent(*this, attrs, elems);
}

}  // namespace xpgQELDrawingCommon
