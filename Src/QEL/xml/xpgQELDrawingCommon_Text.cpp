// Hand-written members of the DrawingML text classes: character
// properties, fonts, bullets (described in schema/drawing_text.schema).
#include "QEL/xml/xpgQELDrawingCommon.h"

#include "QEL/xml/xpgQELPUtils.h"

namespace xpgQELDrawingCommon {

using namespace xpgQELCommon;

// ---- Text ------------------------------------------------------------------------

int32_t TCT_TextUnderlineLineFollowText::CheckAssigned() { return XPGCountPresent(*this, 0, 0); }
int32_t TCT_TextUnderlineFillFollowText::CheckAssigned() { return XPGCountPresent(*this, 0, 0); }
int32_t TCT_TextBulletColorFollowText::CheckAssigned() { return XPGCountPresent(*this, 0, 0); }
int32_t TCT_TextBulletSizeFollowText::CheckAssigned() { return XPGCountPresent(*this, 0, 0); }
int32_t TCT_TextBulletTypefaceFollowText::CheckAssigned() { return XPGCountPresent(*this, 0, 0); }
int32_t TCT_TextNoBullet::CheckAssigned() { return XPGCountPresent(*this, 0, 0); }

void TCT_TextFont::WriteAttributes(TXpgWriteXML& AWriter) {
  AWriter.AddAttribute(u"typeface", FTypeface);  // required: also when empty
  // The optional attributes are left out when unset. An empty string marks that for panose and
  // XPGIntNotSet for the two numbers, so a charset of 0 is still written.
  if (!FPanose.empty()) AWriter.AddAttribute(u"panose", FPanose);
  if (FPitchFamily != XPGIntNotSet) AWriter.AddAttribute(u"pitchFamily", XmlIntToStr(FPitchFamily));
  if (FCharset != XPGIntNotSet) AWriter.AddAttribute(u"charset", XmlIntToStr(FCharset));
}

void TCT_TextCharBullet::WriteAttributes(TXpgWriteXML& AWriter) {
  AWriter.AddAttribute(u"char", FChar);  // required: also when empty
}

void TCT_TextCharacterProperties::AssignFont(const TCT_TextCharacterProperties* AItem) {
  // Null or the object itself leaves everything as it is.
  if (!AItem || AItem == this) return;
  // These fields are copied whatever they hold, so a value that is unset in AItem also replaces
  // the one here.
  FSz = AItem->FSz;
  FB = AItem->FB;
  FI = AItem->FI;
  FU = AItem->FU;
  FStrike = AItem->FStrike;
  FKern = AItem->FKern;
  FCap = AItem->FCap;
  FSpc = AItem->FSpc;
  FNormalizeH = AItem->FNormalizeH;
  FBaseline = AItem->FBaseline;
  // The typeface is taken over when the source names one; otherwise the Latin font here keeps its
  // own. Just the name is copied, not panose, pitch family or charset, and fields not named in
  // this method stay untouched.
  if (AItem->FA_Latin && !AItem->FA_Latin->FTypeface.empty())
    Create_Latin()->FTypeface = AItem->FA_Latin->FTypeface;
}

}  // namespace xpgQELDrawingCommon
