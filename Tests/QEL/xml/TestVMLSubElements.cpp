// The child elements of VML shapes: what each keeps, what it ignores and
// what it reports.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "VmlTestSupport.h"

using namespace vmltest;

namespace {

// Reads AChildren inside one v:rect and returns its element group.
struct TRectRead {
  // The children are read during construction, so a test has the finished shape as soon as the
  // object exists.
  explicit TRectRead(const std::string& AChildren) : Pict(&Doc) {
    ReadVml(Doc, Pict, "<v:rect>" + AChildren + "</v:rect>");
  }
  // The index is checked: if no shape was read, at throws and the test fails instead of reading
  // past the end. The reference points into this object and is valid only as long as it lives.
  TEG_ShapeElements& Elements() { return *Pict.Shapes.at(0)->FV_EG_ShapeElements; }
  // Doc must stay above Pict. Members are built in the order of declaration, and Pict is given the
  // address of Doc and used by the constructor.
  TTestDoc Doc;
  TFakePicture Pict;
};

}  // namespace

TEST(VmlSubElements, ImageDataKeepsRelationshipAndTitleOnly) {
  TRectRead r("<v:imagedata r:id=\"rId7\" o:title=\"Picture 1\" croptop=\"5f\"/>"
              "<v:imagedata r:id=\"rId8\"/>");
  auto& eg = r.Elements();
  ASSERT_TRUE(eg.FV_ImagedataXpgList);
  // Each v:imagedata adds an item of its own, unlike v:stroke below, where a second element writes
  // into the first object.
  ASSERT_EQ(eg.FV_ImagedataXpgList->Count(), 2);
  const TCT_ImageData& d = *eg.FV_ImagedataXpgList->GetItems(0);
  EXPECT_EQ(d.FO_Relid, u"rId7");
  EXPECT_EQ(d.FO_Title, u"Picture 1");
  EXPECT_TRUE(std::isnan(d.FO_Oleid));
  EXPECT_EQ(eg.FV_ImagedataXpgList->GetItems(1)->FO_Relid, u"rId8");
  // The attribute croptop is ignored without a report, so an empty list does not mean that
  // everything was kept.
  EXPECT_TRUE(r.Doc.Reports.empty());
}

TEST(VmlSubElements, StrokeOfAShape) {
  TRectRead r("<v:stroke dashstyle=\"dash\" endarrow=\"block\" o:forcedash=\"t\" "
              "miterlimit=\"8\"/><v:stroke endcap=\"round\"/>");
  const TCT_StrokeChild* s = r.Elements().FV_Stroke.get();
  ASSERT_NE(s, nullptr);
  // The second v:stroke carries only endcap, so what the first one set has to survive it.
  EXPECT_EQ(s->FDashstyle, u"dash");
  EXPECT_EQ(s->FEndarrow, u"block");
  EXPECT_EQ(s->FEndcap, u"round");  // the second v:stroke lands in the same object
  EXPECT_EQ(s->FMiterlimit, 8);
  // The attribute o:forcedash is reported as unknown although the class has a field for it, and
  // the field stays empty.
  EXPECT_TRUE(s->FForcedash.empty());
  const std::vector<std::string> expected = {"Row 0: Unknown Attribute \"o:forcedash\""};
  EXPECT_EQ(r.Doc.Reports, expected);
}

TEST(VmlSubElements, LockExtrusionCalloutSkewShadowTextPathFill) {
  TRectRead r(
      "<o:lock v:ext=\"edit\" aspectratio=\"t\"/>"
      "<o:extrusion skewangle=\"30\" foredepth=\"12pt\" colormode=\"custom\"/><o:extrusion/>"
      "<o:callout type=\"oneSegment\"/><o:skew on=\"t\" matrix=\"1,0,0,1\"/>"
      "<v:shadow on=\"false\" offset=\"2pt,2pt\"/>"
      "<v:textpath string=\"DRAFT\" fitshape=\"t\"/>"
      "<v:fill type=\"gradientRadial\" angle=\"-45\" on=\"f\"><o:fill type=\"gradientUnscaled\"/>"
      "</v:fill><v:fill type=\"bogus\"/>"
      "<o:clippath v=\"m0,0l10,10\"/><o:signatureline issignatureline=\"t\"/>");
  auto& eg = r.Elements();
  EXPECT_EQ(eg.FO_LockXpgList->GetItems(0)->FAspectratio, u"t");

  ASSERT_EQ(eg.FO_ExtrusionXpgList->Count(), 2);
  const TCT_Extrusion& x = *eg.FO_ExtrusionXpgList->GetItems(0);
  EXPECT_EQ(x.FSkewangle, 30);
  EXPECT_EQ(x.FForedepth, u"12pt");
  EXPECT_EQ(x.FColormode, stcmCustom);
  // The second o:extrusion has no attributes and so shows the starting values. Some are real
  // defaults, such as stetParallel, Solid and XY, while others mean not set: NaN for the angle and
  // -1 for the colour mode.
  const TCT_Extrusion& fresh = *eg.FO_ExtrusionXpgList->GetItems(1);
  EXPECT_EQ(fresh.FType, stetParallel);
  EXPECT_EQ(fresh.FRender, u"Solid");
  EXPECT_EQ(fresh.FPlane, u"XY");
  EXPECT_TRUE(std::isnan(fresh.FSkewangle));
  EXPECT_EQ(fresh.FColormode, -1);

  EXPECT_EQ(eg.FO_CalloutXpgList->GetItems(0)->FType, u"oneSegment");
  EXPECT_EQ(eg.FO_CalloutXpgList->GetItems(0)->FLengthspecified, u"F");
  EXPECT_EQ(eg.FO_SkewXpgList->GetItems(0)->FMatrix, u"1,0,0,1");
  EXPECT_EQ(eg.FV_ShadowXpgList->GetItems(0)->FOn, sttfFalse);
  EXPECT_EQ(eg.FV_ShadowXpgList->GetItems(0)->FOffset, u"2pt,2pt");
  EXPECT_EQ(eg.FV_TextpathXpgList->GetItems(0)->FString, u"DRAFT");
  EXPECT_EQ(eg.FV_TextpathXpgList->GetItems(0)->FFitshape, sttfT);

  ASSERT_EQ(eg.FV_FillXpgList->Count(), 2);
  const TCT_Fill& f = *eg.FV_FillXpgList->GetItems(0);
  EXPECT_EQ(f.FType, stftGradientRadial);
  EXPECT_EQ(f.FAngle, -45);
  EXPECT_EQ(f.FOn, sttfF);
  // The o:fill inside v:fill becomes a child of that fill. It is not added to the list, which
  // holds just the two v:fill elements.
  ASSERT_TRUE(f.FO_Fill);
  EXPECT_EQ(f.FO_Fill->FType, u"gradientUnscaled");
  EXPECT_EQ(eg.FV_FillXpgList->GetItems(1)->FType, stftSolid);  // unknown text: first value

  EXPECT_EQ(eg.FO_ClippathXpgList->GetItems(0)->FV, u"m0,0l10,10");
  EXPECT_EQ(eg.FO_SignaturelineXpgList->GetItems(0)->FIssignatureline, u"t");
  // The unknown v:ext comes before aspectratio on the same element, yet aspectratio was read: the
  // lock goes through its attributes one by one.
  const std::vector<std::string> expected = {"Row 0: Unknown Attribute \"v:ext\""};
  EXPECT_EQ(r.Doc.Reports, expected);
}

// The one-attribute elements look at their first attribute only.
TEST(VmlSubElements, OneAttributeElementsLookAtTheFirstOnly) {
  // In both elements the wanted attribute comes second, after an unknown one. It is therefore
  // neither stored nor reported, and the report names only the first.
  TRectRead r("<v:fill><o:fill color=\"red\" type=\"frame\"/></v:fill>"
              "<o:clippath x=\"1\" v=\"m0,0\"/>");
  auto& eg = r.Elements();
  EXPECT_TRUE(eg.FV_FillXpgList->GetItems(0)->FO_Fill->FType.empty());
  EXPECT_TRUE(eg.FO_ClippathXpgList->GetItems(0)->FV.empty());
  const std::vector<std::string> expected = {"Row 0: Unknown Attribute \"color\"",
                                             "Row 0: Unknown Attribute \"x\""};
  EXPECT_EQ(r.Doc.Reports, expected);
}

TEST(VmlSubElements, HandleSwitchIsABoolean) {
  TRectRead r("<v:handles><v:h switch=\"yes\" map=\"0,21600\"/><v:h switch=\"T\"/></v:handles>");
  auto& h = *r.Elements().FV_Handles;
  ASSERT_EQ(h.Count(), 2);
  // A bad value is reported and leaves false, and the map attribute after it is still read.
  EXPECT_FALSE(h.GetItems(0)->FSwitch);
  EXPECT_EQ(h.GetItems(0)->FMap, u"0,21600");
  EXPECT_TRUE(h.GetItems(1)->FSwitch);
  const std::vector<std::string> expected = {"Row 0: Invalid boolean value \"yes\""};
  EXPECT_EQ(r.Doc.Reports, expected);
}

// The forms that stand directly inside a picture, used on their own.
TEST(VmlSubElements, PictureLevelStrokeAndHandles) {
  // The holder takes the place of a picture and routes just the two elements under test.
  struct THolder : TXPGBase {
    using TXPGBase::TXPGBase;
    // The object returned here receives the content of the element. Returning the holder itself
    // for other names keeps it in charge of whatever stands below them.
    TXPGBase* HandleElement(TXpgReadXML& AReader) override {
      if (AReader.CmpQName(u"v:stroke")) return &Stroke;
      if (AReader.CmpQName(u"v:handles")) return &Handles;
      return this;
    }
    // FOwner is set by the inherited constructor before these members are built. They are held by
    // value, so the addresses returned above are good for the life of the holder.
    TCT_Stroke Stroke{FOwner};
    TCT_Handles Handles{FOwner};
  };
  TTestDoc doc;
  THolder holder(&doc);
  ReadVml(doc, holder,
          "<v:stroke color=\"red\"><o:left weight=\"2pt\"/><o:left color=\"blue\"/>"
          "<o:column/><left/></v:stroke>"
          "<v:handles a=\"b\"><v:h position=\"1,1\"/><h/></v:handles>");

  ASSERT_TRUE(holder.Stroke.FO_Left);
  // Two o:left elements fill one object: the weight comes from the first and the colour from the
  // second.
  EXPECT_EQ(holder.Stroke.FO_Left->FWeight, u"2pt");
  EXPECT_EQ(holder.Stroke.FO_Left->FColor, u"blue");
  // An element without attributes still creates its child, so null means that the element was
  // absent.
  EXPECT_TRUE(holder.Stroke.FO_Column);
  EXPECT_FALSE(holder.Stroke.FO_Top);
  ASSERT_TRUE(holder.Handles.FV_HXpgList);
  ASSERT_EQ(holder.Handles.FV_HXpgList->Count(), 1);
  EXPECT_EQ(holder.Handles.FV_HXpgList->GetItems(0)->FPosition, u"1,1");
  // The names left and h without a prefix do not match. The unknown attribute on v:handles is not
  // reported.
  const std::vector<std::string> expected = {"Row 0: Unknown Element \"left\"",
                                             "Row 0: Unknown Element \"h\""};
  EXPECT_EQ(doc.Reports, expected);
}

TEST(VmlSubElements, CreateOperationsGiveEmptyChildren) {
  TEG_ShapeElements eg(nullptr);
  EXPECT_EQ(eg.CreateFormulas()->Count(), 0);
  EXPECT_EQ(eg.Create_O_LockXpgList()->Count(), 0);
  TCT_HXpgList* handles = eg.Create_V_HandlesXpgList();
  // The pointer returned is the one the field owns, so a caller must not delete it. The fill and
  // the stroke below follow the same rule.
  EXPECT_EQ(handles, eg.FV_Handles.get());
  TCT_Fill fill(nullptr);
  TCT_Fill_2* fill2 = fill.Create_O_Fill();
  EXPECT_EQ(fill2, fill.FO_Fill.get());
  TCT_Stroke stroke(nullptr);
  TCT_StrokeChild* bottom = stroke.Create_O_Bottom();
  EXPECT_EQ(bottom, stroke.FO_Bottom.get());
  TCT_PolyLine poly(nullptr, nullptr);
  // A fresh ink holds the not-set value, whereas a malformed number read from a file gives 0.
  EXPECT_EQ(poly.Create_O_Ink()->FI, xpgQELCommon::XPGIntNotSet);
}
