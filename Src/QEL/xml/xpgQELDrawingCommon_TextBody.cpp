// Hand-written members of the DrawingML text body classes (described in
// schema/drawing_textbody.schema).
#include "QEL/xml/xpgQELDrawingCommon.h"

namespace xpgQELDrawingCommon {

using namespace xpgQELCommon;

// ---- Autofit -------------------------------------------------------------------------

int32_t TCT_TextNoAutofit::CheckAssigned() { return XPGCountPresent(*this, 0, 0); }

int32_t TCT_TextShapeAutofit::CheckAssigned() { return XPGCountPresent(*this, 0, 0); }

int32_t TCT_TextNormalAutofit::CheckAssigned() {
  // A font scale of 100000 and a line spacing reduction of 0 count as defaults, not as attributes:
  // 90000 with 0 gives 1, and 90000 with 10000 gives 2.
  return XPGCountPresent(*this, (FFontScale != 100000 ? 1 : 0) + (FLnSpcReduction != 0 ? 1 : 0), 0);
}

// ---- Body and paragraph properties ------------------------------------------------------

void TCT_TextBodyProperties::AssignAttributes(TXpgXMLAttributeList& AAttributes) {
  XPGAssignAttributes(
      FOwner, AAttributes,
      {{u"rot", XPGIntAttr(FRot)},
       {u"spcFirstLastPara", XPGBool3Attr(FSpcFirstLastPara)},
       {u"vertOverflow", XPGEnumAttr(FOwner, u"sttvot", &TryStrToTextVertOverflowType, FVertOverflow)},
       {u"horzOverflow", XPGEnumAttr(FOwner, u"stthot", &TryStrToTextHorzOverflowType, FHorzOverflow)},
       {u"vert", XPGEnumAttr(FOwner, u"sttvt", &TryStrToTextVerticalType, FVert)},
       {u"wrap", XPGEnumAttr(FOwner, u"sttwt", &TryStrToTextWrappingType, FWrap)},
       {u"lIns", XPGIntAttr(FLIns)},
       {u"tIns", XPGIntAttr(FTIns)},
       {u"rIns", XPGIntAttr(FRIns)},
       {u"bIns", XPGIntAttr(FBIns)},
       {u"numCol", XPGIntAttr(FNumCol)},
       {u"spcCol", XPGIntAttr(FSpcCol)},
       {u"rtlCol", XPGBool3Attr(FRtlCol)},
       {u"fromWordArt", XPGBool3Attr(FFromWordArt)},
       {u"anchor", XPGEnumAttr(FOwner, u"sttat", &TryStrToTextAnchoringType, FAnchor)},
       {u"anchorCtr", XPGBool3Attr(FAnchorCtr)},
       {u"forceAA", XPGBool3Attr(FForceAA)},
       {u"upright", XPGBoolAttr(FUpright, false)},
       {u"compatLnSpc", XPGBool3Attr(FCompatLnSpc)}});
}

void TCT_TextParagraphProperties::AssignAttributes(TXpgXMLAttributeList& AAttributes) {
  // "algn" has the same prefix, "sttat", as the "anchor" attribute of the body properties. What
  // keeps the two sets of values apart is the parser passed with it, so prefix and parser must be
  // changed together.
  XPGAssignAttributes(FOwner, AAttributes,
                      {{u"marL", XPGIntAttr(FMarL)},
                       {u"marR", XPGIntAttr(FMarR)},
                       {u"lvl", XPGIntAttr(FLvl)},
                       {u"indent", XPGIntAttr(FIndent)},
                       {u"algn", XPGEnumAttr(FOwner, u"sttat", &TryStrToTextAlignType, FAlgn)},
                       {u"defTabSz", XPGIntAttr(FDefTabSz)},
                       {u"rtl", XPGBool3Attr(FRtl)},
                       {u"eaLnBrk", XPGBool3Attr(FEaLnBrk)},
                       {u"fontAlgn", XPGEnumAttr(FOwner, u"sttfat", &TryStrToTextFontAlignType, FFontAlgn)},
                       {u"latinLnBrk", XPGBool3Attr(FLatinLnBrk)},
                       {u"hangingPunct", XPGBool3Attr(FHangingPunct)}});
}

// ---- Runs ------------------------------------------------------------------------------------

void TCT_RegularTextRun::Write(TXpgWriteXML& AWriter) {
  // The properties have to come before the text in a run. The a:t call below has no condition, so
  // it is made for an empty text too.
  XPGWriteAssigned(AWriter, FA_RPr.get(), u"a:rPr");
  AWriter.SimpleTextTag(u"a:t", FA_T);
}

int32_t TCT_TextLineBreak::CheckAssigned() {
  // A break has no text or attributes to count; its character properties, when there are any, are
  // its whole content.
  return XPGCountPresent(*this, 0, FA_RPr ? FA_RPr->CheckAssigned() : 0);
}

void TEG_TextRun::ConvertToBreak() {
  // A choice that is already a break stays as it is, with its properties.
  if (FA_Br) return;
  std::unique_ptr<TCT_TextCharacterProperties> rpr;
  // The character properties are moved out before Clear() drops the old run, then handed to the
  // new break, so the formatting survives. The text of the run is lost. With no run, or a run
  // without properties, the break gets null.
  if (FA_R) rpr = std::move(FA_R->FA_RPr);
  Clear();
  Create_Br()->FA_RPr = std::move(rpr);
}

void TEG_TextRun::ConvertToRun() {
  // The mirror of ConvertToBreak: a run stays untouched, and a break passes its character
  // properties on to a new run. No text is set here.
  if (FA_R) return;
  std::unique_ptr<TCT_TextCharacterProperties> rpr;
  if (FA_Br) rpr = std::move(FA_Br->FA_RPr);
  Clear();
  Create_R()->FA_RPr = std::move(rpr);
}

// ---- Paragraph ------------------------------------------------------------------------------

TXPGBase* TCT_TextParagraph::HandleElement(TXpgReadXML& AReader) {
  TXPGBase* result = nullptr;
  if (AReader.CmpTag(u"pPr")) {
    result = Create_PPr();
  } else if (AReader.CmpTag(u"endParaRPr")) {
    result = Create_EndParaRPr();
  } else {
    // A new choice for every other element, so runs, breaks and fields keep
    // their document order.
    result = FTextRuns->Add()->HandleElement(AReader);
    // The choice did not know the element either. The name is reported and the paragraph itself is
    // returned, so the caller gets an object and not null; the xaRead mark below is skipped.
    if (!result) {
      XPGReportUnknownElement(FOwner, AReader.QName());
      return this;
    }
  }
  // The mark goes on the child object that takes the element, not on the paragraph, and replaces
  // whatever marks the child had.
  result->FAssigneds = {xaRead};
  return result;
}

int32_t TCT_TextParagraph::CheckAssigned() {
  // The marks are rebuilt from nothing on each call, so xaElements cannot linger after the content
  // has been removed. A paragraph whose runs and properties all count 0 returns 0 with no mark
  // set.
  FAssigneds = {};
  int32_t elems = FTextRuns->CheckAssigned();
  if (FA_PPr) elems += FA_PPr->CheckAssigned();
  if (FA_EndParaRPr) elems += FA_EndParaRPr->CheckAssigned();
  if (elems > 0) FAssigneds.Include(xaElements);
  return elems;
}

void TCT_TextParagraph::Write(TXpgWriteXML& AWriter) {
  XPGWriteAssigned(AWriter, FA_PPr.get(), u"a:pPr");
  // Paragraph properties come first and the end properties last, as the DrawingML schema demands;
  // in between, the choices go out in list order, which is the order HandleElement added them.
  for (int32_t i = 0; i < FTextRuns->Count(); ++i) FTextRuns->GetItems(i)->Write(AWriter);
  XPGWriteAssigned(AWriter, FA_EndParaRPr.get(), u"a:endParaRPr");
}

void TCT_TextParagraph::Clear() {
  FAssigneds = {};
  FA_PPr.reset();
  FA_EndParaRPr.reset();
  // The list is emptied but not destroyed, because the other methods use FTextRuns without a null
  // test. The two property objects may be null and are simply released.
  FTextRuns->Clear();
}

// ---- Body ----------------------------------------------------------------------------------------

void TCT_TextBody::Write(TXpgWriteXML& AWriter) {
  // The schema order is body properties, list style, paragraphs. The paragraph list may be null,
  // and then no a:p is written.
  XPGWriteRequired(AWriter, FA_BodyPr.get(), u"a:bodyPr");
  XPGWriteRequired(AWriter, FA_LstStyle.get(), u"a:lstStyle");
  if (FA_PXpgList) FA_PXpgList->Write(AWriter, u"a:p");
}

// The largest font size set on a run, in points, or 0 when no run gives one. Sizes inherited from
// styles are not looked up.
double TCT_TextBody::MaxFontHeight() const {
  int32_t best = 0;
  if (!FA_PXpgList) return 0;
  for (int32_t p = 0; p < FA_PXpgList->Count(); ++p) {
    const TEG_TextRunXpgList& runs = *FA_PXpgList->GetItems(p)->FTextRuns;
    for (int32_t r = 0; r < runs.Count(); ++r) {
      const TCT_RegularTextRun* run = runs.GetItems(r)->FA_R.get();
      // A choice that holds no run, such as a break, is passed over, as is a run without
      // properties of its own.
      if (!run || !run->FA_RPr) continue;
      const int32_t sz = run->FA_RPr->FSz;
      // Sizes of 100000 and more are ignored. Runs with 1200, 1800 and 100000 leave best at 1800,
      // which is returned as 18.0, since FSz counts hundredths of a point.
      if (sz < 100000 && sz > best) best = sz;
    }
  }
  return best / 100.0;
}

// Joins the texts of the runs with nothing between them: the paragraphs "ab" and "cd" give "abcd".
// Choices without a run add nothing.
std::u16string TCT_TextBody::AsPlainText() const {
  std::u16string text;
  if (!FA_PXpgList) return text;
  for (int32_t p = 0; p < FA_PXpgList->Count(); ++p) {
    const TEG_TextRunXpgList& runs = *FA_PXpgList->GetItems(p)->FTextRuns;
    for (int32_t r = 0; r < runs.Count(); ++r)
      if (const TCT_RegularTextRun* run = runs.GetItems(r)->FA_R.get()) text += run->FA_T;
  }
  return text;
}

}  // namespace xpgQELDrawingCommon
