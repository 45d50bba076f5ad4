// DrawingML shape properties, geometry and 3-D: the picture's shape
// properties read through both readers, the writer's recipe for a picture,
// attribute reading (first-attribute form, unknown enumeration texts), custom
// geometry with handles and paths, and 3-D scenes written back.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DrawingObjectTest.h"

using namespace xpgQELDrawingCommon;
using drawingobjtest::ReadInto;
using drawingobjtest::RoundTripAs;
using drawingobjtest::Written;
using schematest::TTestDoc;

namespace {

// This text is both the input and the expected output, so it has to be in the writer's own form:
// attributes and children in the order the writer emits them, and no attribute that is dropped on
// writing. A flipH="0" here, for instance, would read correctly and still fail the comparison at
// the end of the test.
const std::string kPictureSpPr =
    "<pic:spPr bwMode=\"auto\"><a:xfrm rot=\"5400000\" flipV=\"1\"><a:off x=\"0\" y=\"0\"/>"
    "<a:ext cx=\"914400\" cy=\"457200\"/></a:xfrm><a:prstGeom prst=\"rect\"><a:avLst/></a:prstGeom>"
    "<a:solidFill><a:srgbClr val=\"FF0000\"/></a:solidFill>"
    "<a:ln w=\"12700\"><a:solidFill><a:schemeClr val=\"accent1\"/></a:solidFill></a:ln>"
    "<a:effectLst><a:softEdge rad=\"63500\"/></a:effectLst></pic:spPr>";

}  // namespace

// Children are recognised by their local names, so the picture's geometry,
// fill, outline and effects survive a reader that drops prefixes.
TEST(DrawingShapeProperties, PictureShapePropertiesThroughBothReaders) {
  // The flag picks the reader: false keeps the prefixes in element names, true drops them. The
  // document and the object are made anew in each pass, so neither reports nor values carry over
  // from one reader to the other.
  for (const bool wordLike : {false, true}) {
    TTestDoc doc;
    TCT_ShapeProperties sp(&doc);
    ReadInto(doc, sp, kPictureSpPr, wordLike);
    // The streamed message is evaluated just when the check fails, that is when Reports has an
    // entry, so front() is not called on an empty list.
    EXPECT_TRUE(doc.Reports.empty()) << doc.Reports.front();
    EXPECT_EQ(sp.FBwMode, stbwmAuto);
    // ASSERT leaves the test at once, which matters because the lines below go through FA_Xfrm and
    // would dereference null.
    ASSERT_NE(sp.GetXfrm(), nullptr);
    EXPECT_EQ(sp.FA_Xfrm->FRot, 5400000);
    EXPECT_TRUE(sp.FA_Xfrm->FFlipV);
    EXPECT_FALSE(sp.FA_Xfrm->FFlipH);
    ASSERT_NE(sp.FA_Xfrm->FA_Off, nullptr);
    EXPECT_EQ(sp.FA_Xfrm->FA_Off->FX, 0);
    EXPECT_EQ(sp.FA_Xfrm->FA_Ext->FCx, 914400);
    EXPECT_EQ(sp.FA_Xfrm->FA_Ext->FCy, 457200);
    ASSERT_NE(sp.GetGeometry()->FA_PrstGeom, nullptr);
    EXPECT_EQ(sp.GetGeometry()->FA_PrstGeom->FPrst, ststRect);
    EXPECT_NE(sp.GetFillProperties()->FA_SolidFill, nullptr);
    ASSERT_NE(sp.GetLn(), nullptr);
    EXPECT_EQ(sp.GetLn()->FW, 12700);
    EXPECT_NE(sp.GetEffectProperties()->FA_EffectLst, nullptr);
    // The text must come back with its prefixes even when the reader dropped them: the writer
    // supplies them itself rather than repeating what was read.
    EXPECT_EQ(Written(sp, "pic:spPr"), kPictureSpPr) << (wordLike ? "prefixes dropped" : "prefixes kept");
  }
}

// What the DOCX writer builds for a picture without an outline, and with one.
TEST(DrawingShapeProperties, WriterRecipeForAPicture) {
  TTestDoc doc;
  TCT_ShapeProperties sp(&doc);
  TCT_Transform2D* xfrm = sp.Create_Xfrm();
  // A second Create returns the object already there, so a caller may use it without first asking
  // whether the transform exists, and values set earlier are not lost.
  EXPECT_EQ(sp.Create_Xfrm(), xfrm);
  TCT_Point2D* off = xfrm->Create_A_Off();
  // Zero is a real value for an offset. Once the a:off element exists it is written as x="0"
  // y="0", not left out as if unset.
  off->FX = 0;
  off->FY = 0;
  TCT_PositiveSize2D* ext = xfrm->Create_A_Ext();
  ext->FCx = 914400;
  ext->FCy = 457200;
  sp.GetGeometry()->Create_PrstGeom()->FPrst = ststRect;
  // The empty list has to be created explicitly. Without this call the geometry would be written
  // as a bare a:prstGeom element, as in the first case of the geometry table below.
  sp.GetGeometry()->FA_PrstGeom->Create_A_AvLst();
  // Nothing was set for bwMode and no outline was created, so neither shows up in the text.
  EXPECT_EQ(Written(sp, "pic:spPr"),
            "<pic:spPr><a:xfrm><a:off x=\"0\" y=\"0\"/><a:ext cx=\"914400\" cy=\"457200\"/></a:xfrm>"
            "<a:prstGeom prst=\"rect\"><a:avLst/></a:prstGeom></pic:spPr>");

  // The object that was just written is changed and written again, so writing must leave it
  // intact. flipV stays false and is therefore absent from the second text, while flipH appears as
  // "1".
  xfrm->FRot = 60000;
  xfrm->FFlipH = true;
  TCT_LineProperties* ln = sp.Create_Ln();
  ln->FW = 9525;
  // The colour is held as a number and written as six hexadecimal digits with its leading zeros:
  // 0x00FF00 has to give "00FF00", not "FF00". The call chain builds the fill, then the colour
  // inside the fill's colour choice.
  ln->FA_EG_LineFillProperties->Create_SolidFill()->FA_EG_ColorChoice->Create_SrgbClr()->FVal = 0x00FF00;
  EXPECT_EQ(Written(sp, "pic:spPr"),
            "<pic:spPr><a:xfrm rot=\"60000\" flipH=\"1\"><a:off x=\"0\" y=\"0\"/>"
            "<a:ext cx=\"914400\" cy=\"457200\"/></a:xfrm><a:prstGeom prst=\"rect\"><a:avLst/></a:prstGeom>"
            "<a:ln w=\"9525\"><a:solidFill><a:srgbClr val=\"00FF00\"/></a:solidFill></a:ln></pic:spPr>");
  // After freeing, the getter gives null again, the same state as before Create_Ln, so an outline
  // can be taken away without clearing the other properties.
  sp.Free_Ln();
  EXPECT_EQ(sp.GetLn(), nullptr);

  // Clear brings the mode back to -1, the mark for "not set", and drops the children. With nothing
  // left the writer gives an empty text, not an empty pic:spPr element.
  sp.Clear();
  EXPECT_EQ(sp.FBwMode, -1);
  EXPECT_EQ(Written(sp, "pic:spPr"), "");
}

// Only the first attribute of the shape properties is looked at; an
// enumeration text the type does not know is reported and skipped, and the
// rest of the element is read.
TEST(DrawingShapeProperties, BlackWhiteModeAttribute) {
  // Mode is the expected FBwMode, where -1 means it was left unset, and an empty Report means that
  // no message may appear. In the second row foo comes first, so the valid gray behind it has no
  // effect. The last row shows that enumeration texts match without regard to case: "BLACK" gives
  // stbwmBlack.
  const struct {
    const char* Attributes;
    int Mode;
    const char* Report;
  } cases[] = {
      {"bwMode=\"gray\" foo=\"1\"", stbwmGray, ""},
      {"foo=\"1\" bwMode=\"gray\"", -1, "Row 0: Unknown Attribute \"foo\""},
      {"bwMode=\"bogus\"", -1, "Row 0: Can not find enum \"stbwmbogus\""},
      {"bwMode=\"BLACK\"", stbwmBlack, ""},
  };
  for (const auto& k : cases) {
    // The expected messages hold for both readers because the attribute names carry no prefix that
    // could be dropped.
    for (const bool wordLike : {false, true}) {
      TTestDoc doc;
      TCT_ShapeProperties sp(&doc);
      ReadInto(doc, sp,
               std::string("<pic:spPr ") + k.Attributes +
                   "><a:xfrm rot=\"60000\"/><a:prstGeom prst=\"ellipse\"/></pic:spPr>",
               wordLike);
      EXPECT_EQ(sp.FBwMode, k.Mode) << k.Attributes;
      // This looks at the first character, so it is false for the empty string. The size is
      // asserted before Reports[0] is read, since indexing an empty vector is undefined.
      if (*k.Report) {
        ASSERT_EQ(doc.Reports.size(), 1u) << k.Attributes;
        EXPECT_EQ(doc.Reports[0], k.Report);
      } else {
        EXPECT_TRUE(doc.Reports.empty()) << k.Attributes;
      }
      ASSERT_NE(sp.FA_Xfrm, nullptr) << "the read goes on after the attribute";
      EXPECT_EQ(sp.FA_Xfrm->FRot, 60000);
      EXPECT_EQ(sp.GetGeometry()->FA_PrstGeom->FPrst, ststEllipse);
    }
  }
}

// An unrecognised child is reported once; its children that are children of
// the shape properties land there.
TEST(DrawingShapeProperties, UnknownChildIsReportedAndItsContentKept) {
  std::vector<std::string> reports;
  // The wrapper itself is lost: a:xfrm comes back as a direct child of pic:spPr. The message
  // quotes the name with its prefix, because the call leaves the reader choice at its default,
  // which keeps prefixes.
  EXPECT_EQ(RoundTripAs<TCT_ShapeProperties>(
                "<pic:spPr><x:wrapper><a:xfrm rot=\"120\"/></x:wrapper></pic:spPr>", "pic:spPr", &reports),
            "<pic:spPr><a:xfrm rot=\"120\"/></pic:spPr>");
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0], "Row 0: Unknown Element \"x:wrapper\"");
}

// ---- Geometry -----------------------------------------------------------------------

TEST(DrawingGeometry, ReadAndWrittenBack) {
  // Xml is read and Written is what must come back. They differ where the writer has a form of its
  // own: a custom geometry gets an a:pathLst even if none was read, handles are grouped by kind, a
  // missing a:pos is filled in, and a:close and a:arcTo are written with a separate end tag. Path
  // commands, in contrast, may not be regrouped, because their order is the drawing.
  const struct {
    const char* What;
    const char* Xml;
    const char* Written;
  } cases[] = {
      {"preset without adjust list", "<a:prstGeom prst=\"rect\"/>", "<a:prstGeom prst=\"rect\"/>"},
      {"preset with adjust values",
       "<a:prstGeom prst=\"roundRect\"><a:avLst><a:gd name=\"adj\" fmla=\"val 16667\"/></a:avLst></a:prstGeom>",
       "<a:prstGeom prst=\"roundRect\"><a:avLst><a:gd name=\"adj\" fmla=\"val 16667\"/></a:avLst></a:prstGeom>"},
      {"custom geometry without paths", "<a:custGeom><a:rect l=\"0\" t=\"0\" r=\"r\" b=\"b\"/></a:custGeom>",
       "<a:custGeom><a:rect l=\"0\" t=\"0\" r=\"r\" b=\"b\"/><a:pathLst/></a:custGeom>"},
      {"handles are written XY first, then polar",
       "<a:custGeom><a:ahLst><a:ahXY gdRefX=\"adj1\" minX=\"0\" maxX=\"adj2\"><a:pos x=\"10\" y=\"g0\"/></a:ahXY>"
       "<a:ahPolar gdRefR=\"adj3\" minR=\"0\" maxR=\"50000\"><a:pos x=\"1\" y=\"2\"/></a:ahPolar>"
       "<a:ahXY gdRefY=\"adj4\"><a:pos x=\"3\" y=\"4\"/></a:ahXY></a:ahLst><a:pathLst/></a:custGeom>",
       "<a:custGeom><a:ahLst><a:ahXY gdRefX=\"adj1\" minX=\"0\" maxX=\"adj2\"><a:pos x=\"10\" y=\"g0\"/></a:ahXY>"
       "<a:ahXY gdRefY=\"adj4\"><a:pos x=\"3\" y=\"4\"/></a:ahXY>"
       "<a:ahPolar gdRefR=\"adj3\" minR=\"0\" maxR=\"50000\"><a:pos x=\"1\" y=\"2\"/></a:ahPolar></a:ahLst>"
       "<a:pathLst/></a:custGeom>"},
      {"connection sites",
       "<a:custGeom><a:cxnLst><a:cxn ang=\"cd4\"><a:pos x=\"hc\" y=\"t\"/></a:cxn><a:cxn ang=\"0\">"
       "<a:pos x=\"r\" y=\"vc\"/></a:cxn></a:cxnLst><a:pathLst/></a:custGeom>",
       "<a:custGeom><a:cxnLst><a:cxn ang=\"cd4\"><a:pos x=\"hc\" y=\"t\"/></a:cxn><a:cxn ang=\"0\">"
       "<a:pos x=\"r\" y=\"vc\"/></a:cxn></a:cxnLst><a:pathLst/></a:custGeom>"},
      {"a handle or site without its required position gets an empty one",
       "<a:custGeom><a:ahLst><a:ahXY gdRefX=\"adj1\"/><a:ahPolar/></a:ahLst><a:cxnLst><a:cxn ang=\"0\"/></a:cxnLst>"
       "<a:pathLst/></a:custGeom>",
       "<a:custGeom><a:ahLst><a:ahXY gdRefX=\"adj1\"><a:pos/></a:ahXY><a:ahPolar><a:pos/></a:ahPolar></a:ahLst>"
       "<a:cxnLst><a:cxn ang=\"0\"><a:pos/></a:cxn></a:cxnLst><a:pathLst/></a:custGeom>"},
      {"path commands keep their order",
       "<a:custGeom><a:gdLst><a:gd name=\"g0\" fmla=\"*/ w 1 2\"/></a:gdLst><a:pathLst>"
       "<a:path w=\"21600\" h=\"21600\" stroke=\"0\"><a:moveTo><a:pt x=\"0\" y=\"0\"/></a:moveTo>"
       "<a:arcTo wR=\"10\" hR=\"g0\" stAng=\"0\" swAng=\"5400000\"/><a:lnTo><a:pt x=\"5\" y=\"h\"/></a:lnTo>"
       "<a:cubicBezTo><a:pt x=\"1\" y=\"2\"/><a:pt x=\"3\" y=\"4\"/><a:pt x=\"5\" y=\"6\"/></a:cubicBezTo>"
       "<a:close/></a:path><a:path fill=\"none\" extrusionOk=\"0\"><a:moveTo><a:pt x=\"1\" y=\"1\"/></a:moveTo>"
       "</a:path></a:pathLst></a:custGeom>",
       "<a:custGeom><a:gdLst><a:gd name=\"g0\" fmla=\"*/ w 1 2\"/></a:gdLst><a:pathLst>"
       "<a:path w=\"21600\" h=\"21600\" stroke=\"0\"><a:moveTo><a:pt x=\"0\" y=\"0\"/></a:moveTo>"
       "<a:arcTo wR=\"10\" hR=\"g0\" stAng=\"0\" swAng=\"5400000\"></a:arcTo><a:lnTo><a:pt x=\"5\" y=\"h\"/></a:lnTo>"
       "<a:cubicBezTo><a:pt x=\"1\" y=\"2\"/><a:pt x=\"3\" y=\"4\"/><a:pt x=\"5\" y=\"6\"/></a:cubicBezTo>"
       "<a:close></a:close></a:path><a:path fill=\"none\" extrusionOk=\"0\"><a:moveTo><a:pt x=\"1\" y=\"1\"/>"
       "</a:moveTo></a:path></a:pathLst></a:custGeom>"},
  };
  for (const auto& k : cases) {
    for (const bool wordLike : {false, true}) {
      // The group takes its members by name: read them through a holder.
      TTestDoc doc;
      TCT_ShapeProperties sp(&doc);
      ReadInto(doc, sp, std::string("<pic:spPr>") + k.Xml + "</pic:spPr>", wordLike);
      EXPECT_TRUE(doc.Reports.empty()) << k.What << ": " << doc.Reports.front();
      // The expected text gets the same pic:spPr wrapper as the input, so the table rows can hold
      // the geometry alone.
      EXPECT_EQ(Written(sp, "pic:spPr"), std::string("<pic:spPr>") + k.Written + "</pic:spPr>")
          << k.What << (wordLike ? " (prefixes dropped)" : "");
    }
  }
}

TEST(DrawingGeometry, ValuesAndChoice) {
  TTestDoc doc;
  TCT_ShapeProperties sp(&doc);
  ReadInto(doc, sp,
           "<pic:spPr><a:custGeom><a:ahLst><a:ahXY minX=\"0\" maxX=\"adj1\"><a:pos x=\"1\" y=\"2\"/></a:ahXY>"
           "</a:ahLst><a:pathLst><a:path><a:moveTo><a:pt x=\"0\" y=\"0\"/></a:moveTo><a:close/></a:path>"
           "</a:pathLst></a:custGeom></pic:spPr>",
           false);
  // This pointer is borrowed; the geometry group owns the object. Creating the preset further down
  // frees it, so cust, h and path must not be used after that point.
  TCT_CustomGeometry2D* cust = sp.GetGeometry()->FA_CustGeom.get();
  ASSERT_NE(cust, nullptr);
  TCT_XYAdjustHandle* h = cust->FA_AhLst->FA_AhXYXpgList->GetItems(0);
  // A coordinate is either a number or the name of a guide, and nVal tells which. minX="0" gives
  // nVal 0 with the number in Val1; maxX="adj1" gives nVal 1 with the text in Val2. Val1 alone
  // would not tell a real zero from a guide name.
  EXPECT_EQ(h->PFMinX->nVal, 0);
  EXPECT_EQ(h->FMinX.Val1, 0);
  EXPECT_EQ(h->FMaxX.nVal, 1);
  EXPECT_EQ(h->FMaxX.Val2, u"adj1");
  TCT_Path2D* path = cust->FA_PathLst->FA_PathXpgList->GetItems(0);
  // The commands sit in one list of mixed types in document order, so the concrete type is found
  // with dynamic_cast: index 0 is the moveTo, index 1 the close.
  ASSERT_EQ(path->FObjects.Count(), 2);
  EXPECT_NE(dynamic_cast<TCT_Path2DMoveTo*>(path->FObjects.GetItems(0)), nullptr);
  EXPECT_NE(dynamic_cast<TCT_Path2DClose*>(path->FObjects.GetItems(1)), nullptr);
  // The path has neither a fill nor a stroke attribute, so these two are the defaults. The table
  // above shows the other side: fill="none" and stroke="0" differ from them and are written.
  EXPECT_EQ(path->FFill, stpfmNorm);
  EXPECT_TRUE(path->FStroke);

  // The geometry is one choice: creating the preset frees the custom one.
  TCT_PresetGeometry2D* prst = sp.GetGeometry()->Create_PrstGeom();
  // The old alternative must be gone from the group, or two geometries would compete for the one
  // place. A repeated Create of the alternative now in use returns the same object and frees
  // nothing.
  EXPECT_EQ(sp.GetGeometry()->FA_CustGeom, nullptr);
  EXPECT_EQ(sp.GetGeometry()->Create_PrstGeom(), prst);
  // An unset preset still writes its element (without the attribute).
  EXPECT_EQ(Written(sp, "pic:spPr"), "<pic:spPr><a:prstGeom/></pic:spPr>");
}

TEST(DrawingGeometry, UnknownPresetNamesAreReportedAndSkipped) {
  std::vector<std::string> reports;
  // The geometry element survives without its prst attribute, and its a:avLst is still read. The
  // transform follows the geometry in the input but precedes it in the output, because children
  // are written in a fixed order, not in the order read.
  EXPECT_EQ(RoundTripAs<TCT_ShapeProperties>(
                "<pic:spPr><a:prstGeom prst=\"foo\"><a:avLst/></a:prstGeom><a:xfrm rot=\"7\"/></pic:spPr>",
                "pic:spPr", &reports),
            "<pic:spPr><a:xfrm rot=\"7\"/><a:prstGeom><a:avLst/></a:prstGeom></pic:spPr>");
  EXPECT_EQ(reports, std::vector<std::string>{"Row 0: Can not find enum \"ststfoo\""});
  // The unknown fill text is skipped and the w behind it is still read, so a path goes on to its
  // further attributes, unlike the shape properties with their first-attribute rule.
  EXPECT_EQ(RoundTripAs<TCT_ShapeProperties>(
                "<pic:spPr><a:custGeom><a:pathLst><a:path fill=\"bright\" w=\"5\"/></a:pathLst></a:custGeom>"
                "</pic:spPr>",
                "pic:spPr", &reports),
            "<pic:spPr><a:custGeom><a:pathLst><a:path w=\"5\"/></a:pathLst></a:custGeom></pic:spPr>");
  // The same vector was passed to both calls and must now hold just the second message, so
  // RoundTripAs replaces what was in it instead of adding to it.
  EXPECT_EQ(reports, std::vector<std::string>{"Row 0: Can not find enum \"stpfmbright\""});
}

// ---- 3-D --------------------------------------------------------------------------------

TEST(Drawing3D, SceneAndShapeWrittenBack) {
  // The expected texts show which values count as defaults: zoom="100000", z="0" and
  // prstMaterial="warmMatte" vanish. So do w and h of 76200 on a bevel, while extrusionH="76200"
  // stays, since the same number is not the default there. Parts the schema requires are added
  // empty if they were not read: the camera of a scene, and the anchor and up vector of a
  // backdrop.
  const struct {
    const char* What;
    const char* Xml;
    const char* Written;
  } cases[] = {
      {"scene with camera and light rig",
       "<a:scene3d><a:camera prst=\"orthographicFront\" zoom=\"100000\"/><a:lightRig rig=\"threePt\" dir=\"t\"/>"
       "</a:scene3d>",
       "<a:scene3d><a:camera prst=\"orthographicFront\"/><a:lightRig rig=\"threePt\" dir=\"t\"/></a:scene3d>"},
      {"camera rotation and backdrop with one vector",
       "<a:scene3d><a:camera prst=\"perspectiveFront\" fov=\"2700000\"><a:rot lat=\"0\" lon=\"0\" rev=\"1200000\"/>"
       "</a:camera><a:lightRig rig=\"balanced\" dir=\"tl\"/><a:backdrop><a:norm dx=\"0\" dy=\"0\" dz=\"76200\"/>"
       "</a:backdrop></a:scene3d>",
       "<a:scene3d><a:camera prst=\"perspectiveFront\" fov=\"2700000\"><a:rot lat=\"0\" lon=\"0\" rev=\"1200000\"/>"
       "</a:camera><a:lightRig rig=\"balanced\" dir=\"tl\"/><a:backdrop><a:anchor/>"
       "<a:norm dx=\"0\" dy=\"0\" dz=\"76200\"/><a:up/></a:backdrop></a:scene3d>"},
      {"scene without camera still writes one",
       "<a:scene3d><a:lightRig rig=\"flat\" dir=\"b\"/></a:scene3d>",
       "<a:scene3d><a:camera/><a:lightRig rig=\"flat\" dir=\"b\"/></a:scene3d>"},
      {"3-D shape: defaults dropped, bevels kept",
       "<a:sp3d extrusionH=\"76200\" prstMaterial=\"warmMatte\"><a:bevelT/>"
       "<a:bevelB w=\"76200\" h=\"76200\" prst=\"angle\"/><a:extrusionClr><a:srgbClr val=\"123456\"/>"
       "</a:extrusionClr></a:sp3d>",
       "<a:sp3d extrusionH=\"76200\"><a:bevelT/><a:bevelB prst=\"angle\"/><a:extrusionClr>"
       "<a:srgbClr val=\"123456\"/></a:extrusionClr></a:sp3d>"},
      {"3-D shape with only defaults is dropped", "<a:sp3d z=\"0\" prstMaterial=\"warmMatte\"/>", ""},
  };
  for (const auto& k : cases) {
    for (const bool wordLike : {false, true}) {
      TTestDoc doc;
      TCT_ShapeProperties sp(&doc);
      ReadInto(doc, sp, std::string("<pic:spPr>") + k.Xml + "</pic:spPr>", wordLike);
      EXPECT_TRUE(doc.Reports.empty()) << k.What << ": " << doc.Reports.front();
      // When nothing is left to write, pic:spPr itself disappears too, so the wrapper may be put
      // around non-empty expectations only.
      const std::string expect = *k.Written ? std::string("<pic:spPr>") + k.Written + "</pic:spPr>" : "";
      EXPECT_EQ(Written(sp, "pic:spPr"), expect) << k.What << (wordLike ? " (prefixes dropped)" : "");
    }
  }
}

TEST(Drawing3D, ValuesAndUnknownNames) {
  TTestDoc doc;
  TCT_ShapeProperties sp(&doc);
  ReadInto(doc, sp,
           "<pic:spPr><a:scene3d><a:camera prst=\"isometricTopUp\"/><a:lightRig rig=\"sunset\" dir=\"up\"/>"
           "</a:scene3d><a:sp3d z=\"12700\" prstMaterial=\"chrome\"><a:bevelT w=\"1\" prst=\"round\"/></a:sp3d>"
           "</pic:spPr>",
           false);
  ASSERT_NE(sp.FA_Scene3d, nullptr);
  EXPECT_EQ(sp.FA_Scene3d->FA_Camera->FPrst, stpctIsometricTopUp);
  // The zoom is absent from the XML, so 100000 is the value the camera starts with. That is why
  // the writer can leave it out without changing what a later read gives.
  EXPECT_EQ(sp.FA_Scene3d->FA_Camera->FZoom, 100000);
  EXPECT_EQ(sp.FA_Scene3d->FA_LightRig->FRig, stlrtSunset);
  // An unknown text leaves the field as it was. The direction has no default and stays at -1,
  // whereas the material "chrome" and the bevel "round" leave their fields at warmMatte and
  // circle. A reader of these fields has to expect -1 for the direction but cannot tell a skipped
  // material from a default one.
  EXPECT_EQ(sp.FA_Scene3d->FA_LightRig->FDir, -1);
  EXPECT_EQ(sp.FA_Sp3d->FZ, 12700);
  EXPECT_EQ(sp.FA_Sp3d->FPrstMaterial, stpmtWarmMatte);
  EXPECT_EQ(sp.FA_Sp3d->FA_BevelT->FW, 1);
  EXPECT_EQ(sp.FA_Sp3d->FA_BevelT->FPrst, stbptCircle);
  // Messages come in document order. The extra parentheses keep the commas inside the braces from
  // being taken as separators of macro arguments.
  EXPECT_EQ(doc.Reports, (std::vector<std::string>{"Row 0: Can not find enum \"stlrdup\"",
                                                   "Row 0: Can not find enum \"stpmtchrome\"",
                                                   "Row 0: Can not find enum \"stbptround\""}));
}

TEST(Drawing3D, FlatTextIsKeptWhateverItsDepth) {
  TTestDoc doc;
  TEG_Text3D text3d(&doc);
  TCT_FlatText* flat = text3d.Create_A_FlatTx();
  // The group is asked to check itself before the marks of its child are looked at. Flat text with
  // its default depth has no attribute to write, yet it must count as assigned, because the
  // presence of the element carries the meaning; going by attributes alone would lose it.
  text3d.CheckAssigned();
  EXPECT_TRUE(flat->Assigned());
  EXPECT_FALSE(flat->FAssigneds.Contains(xaAttributes));
  // A depth other than the default is written as the z attribute.
  flat->FZ = 12700;
  EXPECT_EQ(Written(*flat, "a:flatTx"), "<a:flatTx z=\"12700\"/>");
}
