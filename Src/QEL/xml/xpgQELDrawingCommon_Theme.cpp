// Hand-written members of the DrawingML theme classes (described in
// schema/drawing_theme.schema).
#include "QEL/xml/xpgQELDrawingCommon.h"

namespace xpgQELDrawingCommon {

using namespace xpgQELCommon;

namespace {

// A fill style list: every element starts a new fill choice, so fills keep
// their number and order; an element that is no fill is reported.
TXPGBase* HandleFill(TXPGBase& AList, TEG_FillPropertiesXpgList& AFills, TXpgReadXML& AReader) {
  // The choice is added before it is known whether the element is a fill, because the choice
  // itself does the test.
  TEG_FillProperties* fill = AFills.Add();
  TXPGBase* result = fill->HandleElement(AReader);
  if (!result) {
    // The choice just added is the last one, so this takes back exactly that entry. An empty one
    // left behind would shift the fills after it, and shape styles refer to fills by position.
    AFills.Delete(AFills.Count() - 1);
    XPGReportUnknownElement(AList.FOwner, AReader.QName());
    return &AList;
  }
  // The marks go on the fill object that reads the element, not on the list.
  result->FAssigneds = {xaRead};
  return result;
}

// Counts the fills and renews the marks of the owning list, so xaElements is set exactly when the
// count is above 0.
int32_t CountFills(TXPGBase& AList, TEG_FillPropertiesXpgList& AFills) {
  const int32_t n = AFills.CheckAssigned();
  AList.FAssigneds = {};
  if (n > 0) AList.FAssigneds.Include(xaElements);
  return n;
}

void WriteFills(TXpgWriteXML& AWriter, TEG_FillPropertiesXpgList& AFills) {
  // No element name is passed: each choice writes the tag of the fill it holds.
  for (int32_t i = 0; i < AFills.Count(); ++i) AFills.GetItems(i)->Write(AWriter);
}

}  // namespace

void TCT_ColorScheme::Write(TXpgWriteXML& AWriter) {
  // The schema wants the twelve colours in this order, dark 1 before light 1 and dark 2 before
  // light 2, with the extension list last.
  XPGWriteRequired(AWriter, FA_Dk1.get(), u"a:dk1");
  XPGWriteRequired(AWriter, FA_Lt1.get(), u"a:lt1");
  XPGWriteRequired(AWriter, FA_Dk2.get(), u"a:dk2");
  XPGWriteRequired(AWriter, FA_Lt2.get(), u"a:lt2");
  XPGWriteRequired(AWriter, FA_Accent1.get(), u"a:accent1");
  XPGWriteRequired(AWriter, FA_Accent2.get(), u"a:accent2");
  XPGWriteRequired(AWriter, FA_Accent3.get(), u"a:accent3");
  XPGWriteRequired(AWriter, FA_Accent4.get(), u"a:accent4");
  XPGWriteRequired(AWriter, FA_Accent5.get(), u"a:accent5");
  XPGWriteRequired(AWriter, FA_Accent6.get(), u"a:accent6");
  XPGWriteRequired(AWriter, FA_Hlink.get(), u"a:hlink");
  XPGWriteRequired(AWriter, FA_FolHlink.get(), u"a:folHlink");
  XPGWriteAssigned(AWriter, FA_ExtLst.get(), u"a:extLst");
}

void TCT_FontCollection::Write(TXpgWriteXML& AWriter) {
  XPGWriteRequired(AWriter, FA_Latin.get(), u"a:latin");
  XPGWriteRequired(AWriter, FA_Ea.get(), u"a:ea");
  XPGWriteRequired(AWriter, FA_Cs.get(), u"a:cs");
  // The list of further fonts may be null. It has to stand between the three fixed fonts and the
  // extension list.
  if (FA_FontXpgList) FA_FontXpgList->Write(AWriter, u"a:font");
  XPGWriteAssigned(AWriter, FA_ExtLst.get(), u"a:extLst");
}

void TCT_FontScheme::Write(TXpgWriteXML& AWriter) {
  // The major font goes before the minor one, as the schema orders them.
  XPGWriteRequired(AWriter, FA_MajorFont.get(), u"a:majorFont", true);
  XPGWriteRequired(AWriter, FA_MinorFont.get(), u"a:minorFont", true);
  XPGWriteAssigned(AWriter, FA_ExtLst.get(), u"a:extLst");
}

// This class and TCT_BackgroundFillStyleList share the helpers above, so a change there affects
// both lists. FFills is dereferenced without a test and must exist as long as the object does.
TXPGBase* TCT_FillStyleList::HandleElement(TXpgReadXML& AReader) { return HandleFill(*this, *FFills, AReader); }
int32_t TCT_FillStyleList::CheckAssigned() { return CountFills(*this, *FFills); }
void TCT_FillStyleList::Write(TXpgWriteXML& AWriter) { WriteFills(AWriter, *FFills); }
void TCT_FillStyleList::Clear() {
  FAssigneds = {};
  // Empties the list but keeps the list object for the next read.
  FFills->Clear();
}

TXPGBase* TCT_BackgroundFillStyleList::HandleElement(TXpgReadXML& AReader) {
  return HandleFill(*this, *FFills, AReader);
}
int32_t TCT_BackgroundFillStyleList::CheckAssigned() { return CountFills(*this, *FFills); }
void TCT_BackgroundFillStyleList::Write(TXpgWriteXML& AWriter) { WriteFills(AWriter, *FFills); }
// As in TCT_FillStyleList: the marks and the fills go, the list object stays.
void TCT_BackgroundFillStyleList::Clear() {
  FAssigneds = {};
  FFills->Clear();
}

void TCT_StyleMatrix::Write(TXpgWriteXML& AWriter) {
  // Both fill lists write their content the same way; the tag names given here are what tells them
  // apart in the file. The order is fixed by the schema.
  XPGWriteRequired(AWriter, FA_FillStyleLst.get(), u"a:fillStyleLst");
  XPGWriteRequired(AWriter, FA_LnStyleLst.get(), u"a:lnStyleLst");
  XPGWriteRequired(AWriter, FA_EffectStyleLst.get(), u"a:effectStyleLst");
  XPGWriteRequired(AWriter, FA_BgFillStyleLst.get(), u"a:bgFillStyleLst");
}

void TCT_BaseStyles::Write(TXpgWriteXML& AWriter) {
  // Colours, fonts and formats go out in schema order, with the extension list at the end.
  XPGWriteRequired(AWriter, FA_ClrScheme.get(), u"a:clrScheme", true);
  XPGWriteRequired(AWriter, FA_FontScheme.get(), u"a:fontScheme", true);
  XPGWriteRequired(AWriter, FA_FmtScheme.get(), u"a:fmtScheme", true);
  XPGWriteAssigned(AWriter, FA_ExtLst.get(), u"a:extLst");
}

void TCT_Scale2D::Write(TXpgWriteXML& AWriter) {
  // The horizontal scale goes before the vertical one, as the schema orders them.
  XPGWriteRequired(AWriter, FA_Sx.get(), u"a:sx");
  XPGWriteRequired(AWriter, FA_Sy.get(), u"a:sy");
}

}  // namespace xpgQELDrawingCommon
