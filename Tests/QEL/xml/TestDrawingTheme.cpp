// DrawingML theme elements: a theme written back with its required parts,
// every fill of a style list kept in order, and the value classes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DrawingObjectTest.h"

using namespace xpgQELDrawingCommon;
using drawingobjtest::RoundTripAs;
using drawingobjtest::Written;
using schematest::TTestDoc;

TEST(DrawingTheme, ThemeElementsWrittenBack) {
  // The list holds two gradient fills next to each other, so a reader that kept one fill of each
  // kind would lose the first. They differ in their stops and in scaled, which shows a swap as
  // well.
  const std::string fills =
      "<a:fillStyleLst><a:solidFill><a:schemeClr val=\"phClr\"/></a:solidFill><a:gradFill rotWithShape=\"1\">"
      "<a:gsLst><a:gs pos=\"0\"><a:schemeClr val=\"phClr\"><a:tint val=\"50000\"/></a:schemeClr></a:gs>"
      "</a:gsLst><a:lin ang=\"5400000\" scaled=\"0\"/></a:gradFill><a:gradFill rotWithShape=\"1\"><a:gsLst>"
      "<a:gs pos=\"100000\"><a:schemeClr val=\"phClr\"/></a:gs></a:gsLst><a:lin ang=\"5400000\" scaled=\"1\"/>"
      "</a:gradFill></a:fillStyleLst>";
  // This is input and expected output at once, so it must contain what the writer adds by itself.
  // Leaving out an empty colour slot such as a:dk2 would make the test fail, because the writer
  // puts it back. The empty typeface texts must survive too: an empty name is written, not treated
  // as unset.
  const std::string theme =
      "<a:themeElements><a:clrScheme name=\"Office\"><a:dk1><a:sysClr val=\"windowText\" lastClr=\"000000\"/>"
      "</a:dk1><a:lt1><a:srgbClr val=\"FFFFFF\"/></a:lt1><a:dk2/><a:lt2/><a:accent1><a:srgbClr val=\"4472C4\"/>"
      "</a:accent1><a:accent2/><a:accent3/><a:accent4/><a:accent5/><a:accent6/><a:hlink/><a:folHlink/>"
      "</a:clrScheme><a:fontScheme name=\"Office\"><a:majorFont><a:latin typeface=\"Calibri Light\"/><a:ea typeface=\"\"/>"
      "<a:cs typeface=\"\"/><a:font script=\"Jpan\" typeface=\"Yu Gothic\"/><a:font script=\"Hang\" typeface=\"Malgun\"/>"
      "</a:majorFont><a:minorFont><a:latin typeface=\"Calibri\"/><a:ea typeface=\"\"/><a:cs typeface=\"\"/></a:minorFont></a:fontScheme>"
      "<a:fmtScheme name=\"Office\">" +
      fills +
      "<a:lnStyleLst><a:ln w=\"6350\"><a:solidFill><a:schemeClr val=\"phClr\"/></a:solidFill></a:ln>"
      "<a:ln w=\"12700\"/></a:lnStyleLst><a:effectStyleLst><a:effectStyle><a:effectLst/></a:effectStyle>"
      "<a:effectStyle><a:effectLst><a:outerShdw blurRad=\"57150\"><a:srgbClr val=\"000000\"/></a:outerShdw>"
      "</a:effectLst><a:scene3d><a:camera prst=\"orthographicFront\"/><a:lightRig rig=\"threePt\" dir=\"t\"/>"
      "</a:scene3d></a:effectStyle></a:effectStyleLst><a:bgFillStyleLst><a:solidFill>"
      "<a:schemeClr val=\"phClr\"/></a:solidFill><a:noFill/></a:bgFillStyleLst></a:fmtScheme></a:themeElements>";
  for (const bool wordLike : {false, true}) {
    std::vector<std::string> reports;
    EXPECT_EQ(RoundTripAs<TCT_BaseStyles>(theme, "a:themeElements", &reports, wordLike), theme)
        << (wordLike ? "prefixes dropped" : "prefixes kept");
    EXPECT_TRUE(reports.empty()) << reports.front();
  }
  std::vector<std::string> reports;
  // Two equal fills with an unknown child between them must come back as two. Unlike the fill of a
  // shape, where one alternative replaces another, each fill here is an entry of its own, and the
  // unknown element does not end the list.
  EXPECT_EQ(RoundTripAs<TCT_FillStyleList>("<a:fillStyleLst><a:noFill/><a:foo/><a:noFill/></a:fillStyleLst>",
                                           "a:fillStyleLst", &reports),
            "<a:fillStyleLst><a:noFill/><a:noFill/></a:fillStyleLst>");
  EXPECT_EQ(reports, std::vector<std::string>{"Row 0: Unknown Element \"a:foo\""});
}

TEST(DrawingTheme, RequiredPartsOfEmptySchemes) {
  TTestDoc doc;
  TCT_BaseStyles theme(&doc);
  theme.Create_A_ClrScheme()->FName = u"Empty";
  // The mark is set by hand because this test calls Write directly instead of going through
  // Written. It says that the theme has child elements.
  theme.FAssigneds = {xaElements};
  TMemoryStream ms;
  {
    // The inner block destroys the writer before the stream is read below.
    TXpgWriteXML w;
    w.SaveToStream(ms);
    // The colour scheme gets its own check before writing, so that its name is found. The font and
    // format schemes are not created at all and must still come out as empty elements.
    theme.FA_ClrScheme->CheckAssigned();
    // Write puts out just the content of the element, so the caller opens the tag before it and
    // closes it afterwards.
    w.BeginTag(u"a:themeElements");
    theme.Write(w);
    w.EndTag();
  }
  EXPECT_EQ(schematest::Body(ms.AsString()),
            "<a:themeElements><a:clrScheme name=\"Empty\"><a:dk1/><a:lt1/><a:dk2/><a:lt2/><a:accent1/><a:accent2/>"
            "<a:accent3/><a:accent4/><a:accent5/><a:accent6/><a:hlink/><a:folHlink/></a:clrScheme><a:fontScheme/>"
            "<a:fmtScheme/></a:themeElements>");

  // The ratio is kept as numerator and denominator, here 1 and 2, and not reduced to one number.
  // The y ratio is not created but is required, so an empty a:sy is written.
  TCT_Scale2D scale(&doc);
  scale.Create_A_Sx()->FN = 1;
  scale.FA_Sx->FD = 2;
  EXPECT_EQ(Written(scale, "a:scale"), "<a:scale><a:sx n=\"1\" d=\"2\"/><a:sy/></a:scale>");
  // The unset percentage loses its val attribute but keeps its tag, so a missing value is not
  // passed off as val="0".
  TCT_Percentage pct(&doc);
  EXPECT_EQ(Written(pct, "a:lumMod"), "<a:lumMod/>") << "an unset value is not written";
  pct.FVal = 75000;
  EXPECT_EQ(Written(pct, "a:lumMod"), "<a:lumMod val=\"75000\"/>");
  TCT_GammaTransform gamma(&doc);
  EXPECT_EQ(gamma.CheckAssigned(), 0);
}
