// Hand-written members of the DrawingML fill, blip and effect classes
// (described in schema/drawing_fills.schema).
#include "QEL/xml/xpgQELDrawingCommon.h"

namespace xpgQELDrawingCommon {

using namespace xpgQELCommon;

// ---- Presence ------------------------------------------------------------------

int32_t XPGCountPresent(TXPGBase& AObject, int32_t AAttributes, int32_t AElements) {
  // Flags left from reading or from an earlier count are dropped first, so the result reflects
  // only the counts passed in.
  AObject.FAssigneds = {};
  if (AAttributes > 0) AObject.FAssigneds.Include(xaAttributes);
  if (AElements > 0) AObject.FAssigneds.Include(xaElements);
  if (AAttributes + AElements > 0) return AAttributes + AElements;
  // Reached only when both counts are 0. The 1 returned here lets a holder that sums its
  // children's counts notice an object whose mere existence is the value.
  AObject.FAssigneds.Include(xaContent);
  return 1;
}

int32_t TCT_AlphaCeilingEffect::CheckAssigned() { return XPGCountPresent(*this, 0, 0); }
int32_t TCT_AlphaFloorEffect::CheckAssigned() { return XPGCountPresent(*this, 0, 0); }
int32_t TCT_GrayscaleEffect::CheckAssigned() { return XPGCountPresent(*this, 0, 0); }
int32_t TCT_NoFillProperties::CheckAssigned() { return XPGCountPresent(*this, 0, 0); }
int32_t TCT_GroupFillProperties::CheckAssigned() { return XPGCountPresent(*this, 0, 0); }

int32_t TCT_TileInfoProperties::CheckAssigned() {
  // XPGIntNotSet marks a missing number, so an explicit 0 still counts: FTx 0 with everything else
  // unset gives 1. With no attribute at all the tile counts as present content.
  const int32_t attrs = (FTx != XPGIntNotSet ? 1 : 0) + (FTy != XPGIntNotSet ? 1 : 0) +
                        (FSx != XPGIntNotSet ? 1 : 0) + (FSy != XPGIntNotSet ? 1 : 0) +
                        (ValidTileFlipMode(FFlip) ? 1 : 0) + (ValidRectAlignment(FAlgn) ? 1 : 0);
  return XPGCountPresent(*this, attrs, 0);
}

// ---- TCT_StretchInfoProperties ---------------------------------------------------

int32_t TCT_StretchInfoProperties::CheckAssigned() {
  FAssigneds = {};
  // Counting has a side effect here: a missing rectangle is created, so a Write that follows emits
  // a:fillRect even if none was read or set.
  if (!FA_FillRect) FA_FillRect = std::make_unique<TCT_RelativeRect>(FOwner);
  // The rectangle's own count is dropped; the stretch counts 1 whatever the rectangle holds.
  FA_FillRect->CheckAssigned();
  FAssigneds.Include(xaElements);
  return 1;
}

void TCT_StretchInfoProperties::Write(TXpgWriteXML& AWriter) {
  // The test matters when Write runs without a CheckAssigned before it, since the rectangle may
  // not exist yet.
  if (FA_FillRect) XPGWriteChild(AWriter, *FA_FillRect, u"a:fillRect");
}

// ---- TCT_DuotoneEffect -----------------------------------------------------------

namespace {

// A group counts as filled as soon as one of its six colour objects exists, whatever values that
// colour holds.
bool HasColor(const TEG_ColorChoice& AGroup) {
  return AGroup.FA_ScrgbClr || AGroup.FA_SrgbClr || AGroup.FA_HslClr || AGroup.FA_SysClr ||
         AGroup.FA_SchemeClr || AGroup.FA_PrstClr;
}

}  // namespace

TXPGBase* TCT_DuotoneEffect::HandleElement(TXpgReadXML& AReader) {
  // The first colour element goes into the first group, every later one
  // into the second, so two colours of the same kind are both kept.
  TEG_ColorChoice& group = HasColor(*FA_EG_ColorChoice) ? *FA_EG_ColorChoice2 : *FA_EG_ColorChoice;
  // The chosen group creates or finds the colour object, which is what makes HasColor true for the
  // next element. Two a:schemeClr in a row therefore land in the first and then the second group.
  TXPGBase* result = group.HandleElement(AReader);
  // An element that the group does not take is reported, and this object is returned so that
  // reading can go on.
  if (!result) {
    XPGReportUnknownElement(FOwner, AReader.QName());
    return this;
  }
  if (result != this) result->FAssigneds = {xaRead};
  return result;
}

int32_t TCT_DuotoneEffect::CheckAssigned() {
  FAssigneds = {};
  // Both groups are used without a null test, so they must exist for the object's whole life.
  // Unlike the presence-only effects, a duotone without colours counts 0.
  const int32_t elems = FA_EG_ColorChoice->CheckAssigned() + FA_EG_ColorChoice2->CheckAssigned();
  if (elems > 0) FAssigneds.Include(xaElements);
  return elems;
}

void TCT_DuotoneEffect::Write(TXpgWriteXML& AWriter) {
  // The first group must be written first, because HandleElement assigns the colours by position
  // when the output is read back.
  FA_EG_ColorChoice->Write(AWriter);
  FA_EG_ColorChoice2->Write(AWriter);
}

void TCT_DuotoneEffect::Clear() {
  FAssigneds = {};
  FA_EG_ColorChoice->Clear();
  FA_EG_ColorChoice2->Clear();
}

// ---- TCT_Blip --------------------------------------------------------------------

int32_t TCT_Blip::CheckAssigned() {
  FAssigneds = {};
  // The compression state alone is no picture: not counted.
  const int32_t attrs = ((!FR_Embed.empty() || FRelObj) ? 1 : 0) + (!FR_Link.empty() ? 1 : 0);
  int32_t elems = 0;
  // A missing child adds nothing; an existing one adds its own count, which also refreshes its
  // flags before writing.
  auto add = [&elems](auto& AChild) {
    if (AChild) elems += AChild->CheckAssigned();
  };
  add(FA_AlphaBiLevel);
  add(FA_AlphaCeiling);
  add(FA_AlphaFloor);
  add(FA_AlphaInv);
  add(FA_AlphaMod);
  add(FA_AlphaModFix);
  add(FA_AlphaRepl);
  add(FA_BiLevel);
  add(FA_Blur);
  add(FA_ClrChange);
  add(FA_ClrRepl);
  add(FA_Duotone);
  add(FA_FillOverlay);
  add(FA_Grayscl);
  add(FA_Hsl);
  add(FA_Lum);
  add(FA_Tint);
  add(FA_ExtLst);
  if (attrs > 0) FAssigneds.Include(xaAttributes);
  if (elems > 0) FAssigneds.Include(xaElements);
  // A blip with FR_Embed set and an a:grayscl child gives 1 + 1 = 2. Nothing set gives 0, so an
  // empty blip does not count as present.
  return attrs + elems;
}

void TCT_Blip::WriteAttributes(TXpgWriteXML& AWriter) {
  std::u16string embed = FR_Embed;
  // A linked object takes precedence over the stored id, which is used only when there is no
  // object or no owner to ask for the id.
  if (FRelObj && FOwner) embed = FOwner->GetRId(FRelObj);
  if (!embed.empty()) AWriter.AddAttribute(u"r:embed", embed);
  if (!FR_Link.empty()) AWriter.AddAttribute(u"r:link", FR_Link);
  // The validity test comes first because FCstate indexes the name table; stbcNone is left
  // unwritten.
  if (ValidBlipCompression(FCstate) && FCstate != stbcNone)
    AWriter.AddAttribute(u"cstate", StrTST_BlipCompression[FCstate]);
}

// ---- TCT_EffectList ---------------------------------------------------------------

int32_t TCT_EffectList::CheckAssigned() {
  int32_t elems = 0;
  if (FA_Blur) elems += FA_Blur->CheckAssigned();
  if (FA_FillOverlay) elems += FA_FillOverlay->CheckAssigned();
  if (FA_Glow) elems += FA_Glow->CheckAssigned();
  if (FA_InnerShdw) elems += FA_InnerShdw->CheckAssigned();
  if (FA_OuterShdw) elems += FA_OuterShdw->CheckAssigned();
  if (FA_PrstShdw) elems += FA_PrstShdw->CheckAssigned();
  if (FA_Reflection) elems += FA_Reflection->CheckAssigned();
  if (FA_SoftEdge) elems += FA_SoftEdge->CheckAssigned();
  // An existing list without effects still counts 1 with xaContent, so an empty effect list is not
  // lost on writing.
  return XPGCountPresent(*this, 0, elems);
}

}  // namespace xpgQELDrawingCommon
