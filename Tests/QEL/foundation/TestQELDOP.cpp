// Document properties, protection and the core document properties.
#include "QEL/foundation/QELDOP.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Covers the defaults, the values SetTabWidth refuses and what Clear resets.
TEST(DOP, DefaultsWebLayoutAndTabWidth) {
  TQELDOP dop;
  EXPECT_EQ(dop.FColor, 0xFFFFFFu);
  EXPECT_EQ(dop.GetTabWidth(), 65.2);
  EXPECT_EQ(dop.GetInterpageSpace(), 20.0);
  EXPECT_EQ(dop.FDefTab->FAlignment, atsaLeft);
  EXPECT_EQ(dop.FDefTab->FParent, nullptr);
  EXPECT_EQ(dop.FHyperlinkMode, adhsmCtrl);
  dop.FWebLayout = true;
  EXPECT_EQ(dop.GetInterpageSpace(), 0.0);

  // Zero, negative and NaN widths are ignored without an exception, so the default stays. NaN
  // needs its own row because it compares false with every number.
  for (double ignored : {0.0, -5.0, std::nan("")}) {
    dop.SetTabWidth(ignored);
    EXPECT_EQ(dop.GetTabWidth(), 65.2);
  }
  dop.SetTabWidth(36);
  EXPECT_EQ(dop.GetTabWidth(), 36);

  // Changes fields of both kinds before Clear: tab, web layout and protection fall back to
  // defaults, while hyperlink mode and screen width survive.
  dop.FHyperlinkMode = adhsmAlways;
  dop.FScreenWidth = 800;
  dop.FDefTab->FLeader = atslDot;
  dop.FProtection->Protect(adpeComments);
  dop.Clear();
  EXPECT_EQ(dop.GetTabWidth(), 65.2);
  EXPECT_FALSE(dop.FWebLayout);
  EXPECT_EQ(dop.FDefTab->FLeader, atslNone);
  EXPECT_EQ(dop.FProtection->FEditing, adpeNone);
  EXPECT_EQ(dop.FHyperlinkMode, adhsmAlways);  // kept
  EXPECT_EQ(dop.FScreenWidth, 800);
}

TEST(DOPProtection, ProtectPrepareAndForms) {
  TQELDOPProtection p;
  // Called on a fresh object, this also switches on enforced read-only protection. It fills in the
  // algorithm fields but leaves the hash empty.
  p.PreparePassword();
  EXPECT_EQ(p.FEditing, adpeReadOnly);
  EXPECT_TRUE(p.FEnforcement);
  EXPECT_EQ(p.FCryptProviderType, u"rsaFull");
  EXPECT_EQ(p.FCryptAlgorithmClass, u"hash");
  EXPECT_EQ(p.FCryptAlgorithmType, u"typeAny");
  EXPECT_EQ(p.FCryptAlgorithmSid, u"4");
  EXPECT_EQ(p.FCryptSpinCount, 100000);
  EXPECT_TRUE(p.FHash.empty());

  // Set by hand so that the next call can be seen to clear it; Protect also turns enforcement off
  // here.
  p.FHash = u"abc";
  p.Protect(adpeComments);
  EXPECT_EQ(p.FEditing, adpeComments);
  EXPECT_FALSE(p.FEnforcement);
  EXPECT_TRUE(p.FHash.empty());

  EXPECT_FALSE(p.GetFormEnabled());
  p.SetFormEnabled(true);
  EXPECT_TRUE(p.GetFormEnabled());
  p.SetFormEnabled(false);  // turns form protection off
  EXPECT_FALSE(p.GetFormEnabled());
  EXPECT_FALSE(p.FEnforcement);
  EXPECT_EQ(p.FEditing, adpeNone);

  p.PreparePassword();  // read-only protection is not form protection
  // Turning forms off acts only when form protection is the active kind, so read-only protection
  // stays enforced.
  p.SetFormEnabled(false);
  EXPECT_EQ(p.FEditing, adpeReadOnly);
  EXPECT_TRUE(p.FEnforcement);
}

TEST(DocumentProperties, ClearKeepsFileNameAndVersion) {
  TQELDocumentProperties props;
  // A new object has no creation date; Clear is what stamps the current time.
  EXPECT_EQ(props.FCreated, 0);
  props.FTitle = u"T";
  props.FFilename = u"a.docx";
  props.FAppVersion = u"16.0";
  props.FApplication = u"App";
  props.FLastPrinted = 5;
  props.Clear();
  EXPECT_TRUE(props.FTitle.empty());
  EXPECT_TRUE(props.FApplication.empty());
  EXPECT_EQ(props.FLastPrinted, 0);
  EXPECT_EQ(props.FFilename, u"a.docx");
  EXPECT_EQ(props.FAppVersion, u"16.0");
  EXPECT_GT(props.FCreated, 40000);  // a date after 2009
  const TDateTime first = props.FCreated;
  props.Clear();
  // Not strictly greater, because two calls may fall within the same clock tick.
  EXPECT_GE(props.FCreated, first);
  // Exact equality requires Clear to store the same time value in both fields.
  EXPECT_EQ(props.FLastModified, props.FCreated);
}

}  // namespace
