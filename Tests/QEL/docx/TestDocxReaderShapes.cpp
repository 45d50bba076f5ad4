// The DOCX reader's pictures, barcodes, VML shapes and text boxes, the VML
// colour and length texts and DrawingML colours.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "DocxReaderTestSupport.h"
#include "Platform/QELLimits.h"
#include "QEL/foundation/QELCharRun.h"
#include "QEL/foundation/QELGraphicTypes.h"
#include "QEL/foundation/QELGraphics.h"
#include "QEL/xml/xpgQELDrawingCommon.h"
#include "TestSupport.h"

using docxtest::DocxReaderFixture;
using docxtest::MakeDocx;
using docxtest::TPart;

namespace {

// Starts with a blank so that it can follow an element name directly. The prefixes w and r, which
// the fragments below also use, are not declared here and must come from the document around them.
const std::string kShapesNs =
    " xmlns:wp=\"http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing\""
    " xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\""
    " xmlns:pic=\"http://schemas.openxmlformats.org/drawingml/2006/picture\""
    " xmlns:v=\"urn:schemas-microsoft-com:vml\" xmlns:o=\"urn:schemas-microsoft-com:office:office\""
    " xmlns:w10=\"urn:schemas-microsoft-com:office:word\"";

// A pic:pic on the image of relationship rIdImg named AName, with
// AExtraSpPr inside pic:spPr and AXfrm as its a:xfrm attributes.
std::string ShapesPic(const std::string& AName, const std::string& AXfrm = "", const std::string& AExtraSpPr = "",
                      const std::string& ASrcRect = "")
{
  // The extent is 1270000 by 635000 EMU, at 12700 to the point 100 by 50 points. AXfrm is pasted
  // behind the element name and must start with a blank. ASrcRect stands between a:blip and
  // a:stretch, and AExtraSpPr after the geometry, where the schema wants the fill and then the
  // outline.
  return "<a:graphic" + kShapesNs +
         "><a:graphicData uri=\"http://schemas.openxmlformats.org/drawingml/2006/picture\"><pic:pic>"
         "<pic:nvPicPr><pic:cNvPr id=\"1\" name=\"" + AName + "\"/><pic:cNvPicPr/></pic:nvPicPr>"
         "<pic:blipFill><a:blip r:embed=\"rIdImg\"/>" + ASrcRect + "<a:stretch><a:fillRect/></a:stretch></pic:blipFill>"
         "<pic:spPr><a:xfrm" + AXfrm + "><a:off x=\"0\" y=\"0\"/><a:ext cx=\"1270000\" cy=\"635000\"/></a:xfrm>"
         "<a:prstGeom prst=\"rect\"><a:avLst/></a:prstGeom>" + AExtraSpPr + "</pic:spPr></pic:pic></a:graphicData></a:graphic>";
}

// AExtent is the size of the wp:inline, apart from the size inside the picture, which stays 100 by
// 50 points. The distances are 1 point above (12700 EMU) and 2 points to the left (25400 EMU), and
// the picture test expects them as margins.
std::string ShapesInline(const std::string& APic, const std::string& AExtent = "cx=\"1270000\" cy=\"635000\"")
{
  return "<w:p><w:r><w:drawing><wp:inline" + kShapesNs + " distT=\"12700\" distB=\"0\" distL=\"25400\" distR=\"0\">"
         "<wp:extent " + AExtent + "/><wp:docPr id=\"1\" name=\"P\"/>" + APic +
         "</wp:inline></w:drawing></w:r></w:p>";
}

// APosAndWrap must hold wp:positionH, wp:positionV, wp:extent and the wrap element in this order.
// The run "x" before the drawing gives the paragraph text that has to survive even if the picture
// is dropped. AnchoredBehindTheText searches for the literal behindDoc="0", so its spelling
// matters.
std::string ShapesAnchor(const std::string& APosAndWrap, const std::string& AAttrs = "")
{
  return "<w:p><w:r><w:t>x</w:t></w:r><w:r><w:drawing><wp:anchor" + kShapesNs +
         " distT=\"0\" distB=\"0\" distL=\"0\" distR=\"0\" simplePos=\"0\" relativeHeight=\"1\" behindDoc=\"0\""
         " locked=\"1\" layoutInCell=\"1\" allowOverlap=\"1\"" + AAttrs + "><wp:simplePos x=\"0\" y=\"0\"/>" +
         APosAndWrap + "<wp:docPr id=\"2\" name=\"A\"/>" + ShapesPic("Picture 2") +
         "</wp:anchor></w:drawing></w:r></w:p>";
}

// The paragraph holds nothing but the w:pict, so any text found in it must have leaked out of the
// shape.
std::string ShapesPict(const std::string& AVml)
{
  return "<w:p><w:r><w:pict" + kShapesNs + ">" + AVml + "</w:pict></w:r></w:p>";
}

// Only the image's bytes; the relationship through which the body reaches them comes from
// ShapesImageRel, and the two have to name the same file.
std::vector<TPart> ShapesImageParts()
{
  return {{"word/media/image1.png", qeltest::ReadFile(qeltest::DataPath("images/sample.png")), "", ""}};
}

// The id must be the rIdImg that the fragments use in r:embed and r:id. The target is relative to
// the word folder, and tests look the picture up under this same text with FindByTarget.
std::vector<std::string> ShapesImageRel()
{
  return {opctest::Rel("rIdImg", docxtest::kRelBase + "image", "media/image1.png")};
}

// The graphics of a paragraph's graphic runs.
std::vector<TQELGraphicObj*> ShapesInlineGraphics(TQELLogPara* APara)
{
  // Finds only graphics that stand in the text as runs. Floating ones hang on the paragraph's
  // GetGraphics list and are reached through Floating, so a test can tell the two placements apart
  // by where the object turns up.
  std::vector<TQELGraphicObj*> out;
  TQELCharRuns* runs = APara->GetCharRuns();
  for (int32_t i = 0; i < runs->Count(); ++i)
    if (auto* g = dynamic_cast<TQELCharRunGraphic*>(runs->GetItems(i))) out.push_back(g->GetGraphic());
  return out;
}

class DocxShapesFixture : public DocxReaderFixture {
 protected:
  // Needed by bodies that refer to rIdImg; the tests that use LoadBody or a bare MakeDocx have no
  // such relationship.
  void LoadWithImage(const std::string& ABody) { Load(MakeDocx(ABody, ShapesImageParts(), ShapesImageRel())); }
  TQELLogPara* First() { return Para(0); }
  // Gives null both for a paragraph without a list and for an index past its end, so callers need
  // a single null check. It looks at the first paragraph only.
  TQELGraphicObj* Floating(int32_t AIndex = 0)
  {
    TQELGraphicObjList* list = First()->GetGraphics();
    return list && AIndex < list->Count() ? list->GetItems(AIndex) : nullptr;
  }
};

}  // namespace

TEST(DocxReaderVml, LengthsAndColours)
{
  struct Len {
    const char16_t* Text;
    double Points;
  };
  // A number without a unit counts as EMU, so "12700" is 1 point just as "25400emu" is 2. Units
  // match in either case, and a missing number or a negative length gives 0. A millimetre is 72 /
  // 25.4 = 2.83465 points, which is why the comparison has a tolerance.
  for (const Len& c : {Len{u"2pt", 2}, Len{u"1mm", 2.8346}, Len{u"12700", 1}, Len{u"1in", 72}, Len{u"2.54cm", 72},
                       Len{u"1pc", 12}, Len{u"1.5PT", 1.5}, Len{u"", 0}, Len{u"pt", 0}, Len{u"-3pt", 0},
                       Len{u"25400emu", 2}})
    EXPECT_NEAR(QELReadVmlLength(c.Text), c.Points, 1e-4) << std::string(U8(c.Text));

  struct Col {
    const char16_t* Text;
    uint32_t Color;
  };
  // The results are 0xRRGGBB. The bracketed index after a colour is ignored and names match in
  // either case. Hex digits that are wrong, missing or too many give black, not a colour made from
  // the part that could be read.
  for (const Col& c : {Col{u"#ff0000 [1]", 0xFF0000}, Col{u"windowText", 0}, Col{u"Red", 0xFF0000},
                       Col{u"navy [3]", 0x000080}, Col{u"#00ff00", 0x00FF00}, Col{u"#zz0000", 0}, Col{u"#", 0},
                       Col{u"", 0}, Col{u"#ffffffffffffffff", 0}, Col{u"aqua", 0x00FFFF}})
    EXPECT_EQ(QELReadVmlColor(c.Text), c.Color) << std::string(U8(c.Text));
}

TEST(DocxReaderVml, DrawingMLColoursUseTheFixedSchemeAndLuminance)
{
  xpgQELCommon::TXPGDocBase owner;
  xpgQELDrawingCommon::TEG_ColorChoice none(&owner);
  // A choice in which no colour is set is treated like a null one: both give white.
  EXPECT_EQ(TQELReadDOCX::DoColor(&none), 0xFFFFFFu);
  EXPECT_EQ(TQELReadDOCX::DoColor(nullptr), 0xFFFFFFu);

  xpgQELDrawingCommon::TEG_ColorChoice rgb(&owner);
  rgb.FA_SrgbClr = std::make_unique<xpgQELDrawingCommon::TCT_SRgbColor>(&owner);
  rgb.FA_SrgbClr->FVal = 0x123456;
  EXPECT_EQ(TQELReadDOCX::DoColor(&rgb), 0x123456u);

  // A null LumMod or LumOff leaves that transform out, which is not the same as giving "0". The
  // values are thousandths of a percent, so "100000" is the full amount.
  struct Case {
    xpgQELDrawingCommon::TST_SchemeColorVal Val;
    const char16_t* LumMod;
    const char16_t* LumOff;
    uint32_t Expected;
  };
  // No theme is loaded, so the expected values are the reader's own fixed scheme. The placeholder
  // colour, which has no meaning outside a theme, comes out as mid grey.
  for (const Case& c : {Case{xpgQELDrawingCommon::stscvAccent1, nullptr, nullptr, 0x4F81BD},
                        Case{xpgQELDrawingCommon::stscvTx2, nullptr, nullptr, 0x1F497D},
                        Case{xpgQELDrawingCommon::stscvBg1, nullptr, nullptr, 0xFFFFFF},
                        Case{xpgQELDrawingCommon::stscvPhClr, nullptr, nullptr, 0x7F7F7F},
                        Case{xpgQELDrawingCommon::stscvFolHlink, nullptr, nullptr, 0x800080},
                        // No luminance left: black; all of it added back: white
                        // (within the rounding of the colour-space conversion).
                        Case{xpgQELDrawingCommon::stscvAccent2, u"0", nullptr, 0x000000},
                        Case{xpgQELDrawingCommon::stscvAccent2, u"0", u"100000", 0xFFFFFF}}) {
    xpgQELDrawingCommon::TEG_ColorChoice sc(&owner);
    sc.FA_SchemeClr = std::make_unique<xpgQELDrawingCommon::TCT_SchemeColor>(&owner);
    sc.FA_SchemeClr->FVal = c.Val;
    // The transform list is there in each case, empty when neither value is given, so the first
    // five cases also check that an empty list leaves the colour as it is.
    sc.FA_SchemeClr->FA_EG_ColorTransform = std::make_unique<xpgQELDrawingCommon::TEG_ColorTransform>(&owner);
    if (c.LumMod) sc.FA_SchemeClr->FA_EG_ColorTransform->Add(u"lumMod", c.LumMod);
    if (c.LumOff) sc.FA_SchemeClr->FA_EG_ColorTransform->Add(u"lumOff", c.LumOff);
    const uint32_t got = TQELReadDOCX::DoColor(&sc);
    // Compared channel by channel: a rounding step of 1 in the red byte would be a difference of
    // 65536 in the whole number.
    for (int shift : {0, 8, 16})
      EXPECT_NEAR(int((got >> shift) & 0xFF), int((c.Expected >> shift) & 0xFF), 1) << int(c.Val) << " " << got;
  }
}

TEST_F(DocxShapesFixture, InlinePictureTakesSizeMarginsRotationCropAndOutline)
{
  // In DrawingML, rot counts 60000ths of a degree, so 5400000 is 90 degrees clockwise, which the
  // model holds as minus pi / 2. The outline's 25400 EMU are 2 points. The crop is in thousandths
  // of a percent, so l="10000" becomes 0.1 and r="25000" becomes 0.25.
  LoadWithImage(ShapesInline(ShapesPic("Picture 1", " rot=\"5400000\" flipH=\"1\"",
                                       "<a:ln w=\"25400\" cmpd=\"dbl\"><a:solidFill><a:srgbClr val=\"FF0000\"/>"
                                       "</a:solidFill><a:prstDash val=\"sysDot\"/></a:ln>",
                                       "<a:srcRect l=\"10000\" t=\"0\" r=\"25000\" b=\"5000\"/>")));
  std::vector<TQELGraphicObj*> grs = ShapesInlineGraphics(First());
  ASSERT_EQ(grs.size(), 1u);
  auto* pic = dynamic_cast<TQELGraphicPicture*>(grs[0]);
  ASSERT_NE(pic, nullptr);
  EXPECT_EQ(pic->Type_(), agtPicture);
  EXPECT_EQ(pic->FWrap, agowInLine);
  // The graphic points to the very entry in the document's picture list, not to a picture of its
  // own.
  EXPECT_EQ(pic->GetPicture(), Doc->GetPictures()->FindByTarget(u"media/image1.png"));
  EXPECT_DOUBLE_EQ(pic->GetWidth(), 100);
  EXPECT_DOUBLE_EQ(pic->GetHeight(), 50);
  // The margins come from the distances of the wp:inline: 25400 / 12700 = 2 to the left and 12700
  // / 12700 = 1 above.
  EXPECT_DOUBLE_EQ(pic->FOMargLeft, 2);
  EXPECT_DOUBLE_EQ(pic->FOMargTop, 1);
  EXPECT_DOUBLE_EQ(pic->FOMargRight, 0);
  EXPECT_NEAR(pic->GetAngle(), -M_PI / 2, 1e-12) << "a quarter turn clockwise on the page";
  EXPECT_TRUE(pic->FFlipX);
  EXPECT_FALSE(pic->FFlipY);
  EXPECT_DOUBLE_EQ(pic->FCropLeft, 0.1);
  EXPECT_DOUBLE_EQ(pic->FCropRight, 0.25);
  EXPECT_DOUBLE_EQ(pic->FCropBottom, 0.05);
  EXPECT_TRUE(pic->FStroked);
  EXPECT_DOUBLE_EQ(pic->FStrokeWeight, 2);
  EXPECT_EQ(pic->FLineStyle, agclsDouble);
  EXPECT_EQ(pic->FStrokeColor, 0xFF0000u);
  EXPECT_EQ(pic->FLineDashStyle, agldsRoundDot);
  // The only a:solidFill is inside a:ln, so it must colour the outline and not count as a fill of
  // the picture.
  EXPECT_FALSE(pic->FFilled);
}

TEST_F(DocxShapesFixture, PictureFillOpacityAndHiddenOutline)
{
  // Here the fill stands directly in pic:spPr. Its alpha of 40000 thousandths of a percent becomes
  // 0.4, and accent1 resolves as in the colour test above. The a:ln is present but holds a:noFill,
  // so the mere presence of an outline element must not switch the stroke on.
  LoadWithImage(ShapesInline(ShapesPic("Picture 1", "",
                                       "<a:solidFill><a:schemeClr val=\"accent1\"><a:alpha val=\"40000\"/>"
                                       "</a:schemeClr></a:solidFill><a:ln><a:noFill/></a:ln>")));
  std::vector<TQELGraphicObj*> grs = ShapesInlineGraphics(First());
  ASSERT_EQ(grs.size(), 1u);
  auto* pic = static_cast<TQELGraphicPicture*>(grs[0]);
  EXPECT_TRUE(pic->FFilled);
  EXPECT_EQ(pic->FFillColor, 0x4F81BDu);
  EXPECT_DOUBLE_EQ(pic->FFillAlpha, 0.4);
  EXPECT_FALSE(pic->FStroked);
}

TEST_F(DocxShapesFixture, PictureOfAnUnknownRelationshipIsDropped)
{
  // The same fragments as elsewhere, but loaded without image part or relationship, so that rIdImg
  // leads nowhere. Inline and anchored pictures are both tried, as they end up in different
  // places.
  Load(MakeDocx(ShapesInline(ShapesPic("Picture 1")) + ShapesAnchor("<wp:wrapNone/>")));
  EXPECT_TRUE(ShapesInlineGraphics(First()).empty());
  // No list and an empty list mean the same here: no floating graphic was made.
  EXPECT_EQ(Para(1)->GetGraphics() ? Para(1)->GetGraphics()->Count() : 0, 0);
  EXPECT_EQ(Para(1)->GetText(), u"x");
}

TEST_F(DocxShapesFixture, InlineBarcodeIsDrawnOnASharedCanvas)
{
  // The picture's name carries the barcode, its fields parted by plus signs: prefix, kind, font
  // size, text. The first gives 10 and 5901234123457. The second shows that the prefix matches in
  // either case, that "8,5" is no number, and that "CD" after the text is dropped.
  LoadWithImage(ShapesInline(ShapesPic("QELBarcode+EAN13+10.00+5901234123457")) +
                ShapesInline(ShapesPic("qelbarcode+Code128B+8,5+AB+CD")));
  std::vector<TQELGraphicObj*> grs = ShapesInlineGraphics(First());
  ASSERT_EQ(grs.size(), 1u);
  auto* bc = dynamic_cast<TQELGraphicBarcode*>(grs[0]);
  ASSERT_NE(bc, nullptr);
  EXPECT_EQ(bc->FBarcodeType, abctEAN13);
  EXPECT_EQ(bc->GetText(), u"5901234123457");
  EXPECT_DOUBLE_EQ(bc->FFontsize, 10);
  ASSERT_NE(bc->GetCanvas(), nullptr);
  // The canvas is named after its size in points: 1270000 by 635000 EMU make Barcode100x50. Since
  // the name depends on the size alone, the second barcode finds the same canvas.
  EXPECT_EQ(bc->GetCanvas()->FIdName, u"Barcode100x50");
  EXPECT_EQ(bc->GetCanvas()->GetWidth(), 100);
  EXPECT_EQ(bc->GetCanvas()->GetHeight(), 50);

  std::vector<TQELGraphicObj*> second = ShapesInlineGraphics(Para(1));
  ASSERT_EQ(second.size(), 1u);
  auto* bc2 = dynamic_cast<TQELGraphicBarcode*>(second[0]);
  ASSERT_NE(bc2, nullptr);
  EXPECT_EQ(bc2->GetText(), u"AB") << "the text ends at the next +";
  EXPECT_DOUBLE_EQ(bc2->FFontsize, 0) << "font sizes are read with '.' only, whatever the locale";
  EXPECT_EQ(bc2->GetCanvas(), bc->GetCanvas()) << "barcodes of one size share their canvas";
}

TEST_F(DocxShapesFixture, HugeBarcodeStaysAPictureUnderThePixelLimit)
{
  // The largest extent the schema holds: far beyond the image-pixel limit.
  LoadWithImage(ShapesInline(ShapesPic("QELBarcode+EAN13+10+5901234123457"),
                             "cx=\"2147483000\" cy=\"2147483000\""));
  // 2147483000 / 12700 is about 169093 points a side. With one pixel to the point, as in the 100
  // by 50 canvas above, that would be some 28 billion pixels. The name is a valid barcode name, so
  // the size alone makes the reader fall back to the plain picture.
  std::vector<TQELGraphicObj*> grs = ShapesInlineGraphics(First());
  ASSERT_EQ(grs.size(), 1u);
  EXPECT_EQ(grs[0]->Type_(), agtPicture);
  // Barcode canvases would stand in the document's picture list, so the list must hold none, not
  // even one that was made and then left unused.
  for (int32_t i = 0; i < Doc->GetPictures()->Count(); ++i)
    EXPECT_EQ(dynamic_cast<TQELGraphicBMPCanvas*>(Doc->GetPictures()->GetItems(i)), nullptr);
}

TEST_F(DocxShapesFixture, AnchoredPicturePlacement)
{
  struct Case {
    const char* Name;
    std::string Xml;
    TQELGrObjWrap Wrap;
    double PosLeft;
    TQELGrObjHorizPos HorizPos;
    TQELGrObjPositionType HorizType;
    TQELGrObjHorizPosRelative HorizRel;
  };
  // The vertical offset is 127000 EMU, or 10 points. The extent is included because it has to
  // follow wp:positionV and come before the wrap element that each case appends.
  const std::string posV = "<wp:positionV relativeFrom=\"paragraph\"><wp:posOffset>127000</wp:posOffset></wp:positionV>"
                           "<wp:extent cx=\"1270000\" cy=\"635000\"/>";
  // The wrap decides whether the offset counts. 254000 EMU are 20 points, and the picture in front
  // of the text keeps them as FPosLeft, while the square-wrapped one becomes a left-hand picture
  // with FPosLeft 0. A square wrap aligned right goes to the right-hand side. A tight wrap does
  // not make a side picture but stays in front.
  const Case cases[] = {
      {"square right", "<wp:positionH relativeFrom=\"margin\"><wp:align>right</wp:align></wp:positionH>" + posV +
                           "<wp:wrapSquare wrapText=\"bothSides\"/>",
       agow_ParaRight, 0, agohpRight, agoptAlignment, agohprMargin},
      {"square by offset", "<wp:positionH relativeFrom=\"column\"><wp:posOffset>254000</wp:posOffset></wp:positionH>" +
                               posV + "<wp:wrapSquare wrapText=\"bothSides\"/>",
       agow_ParaLeft, 0, agohpAbsolute, agoptAbsolute, agohprColumn},
      {"none in front", "<wp:positionH relativeFrom=\"page\"><wp:posOffset>254000</wp:posOffset></wp:positionH>" + posV +
                            "<wp:wrapNone/>",
       agowInFront, 20, agohpAbsolute, agoptAbsolute, agohprPage},
      {"tight keeps in front", "<wp:positionH relativeFrom=\"leftMargin\"><wp:align>center</wp:align></wp:positionH>" +
                                   posV + "<wp:wrapTight wrapText=\"bothSides\"><wp:wrapPolygon edited=\"0\">"
                                   "<wp:start x=\"0\" y=\"0\"/><wp:lineTo x=\"1\" y=\"1\"/></wp:wrapPolygon>"
                                   "</wp:wrapTight>",
       agowInFront, 0, agohpCenter, agoptAlignment, agohprLeftMargin},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    // Each case gets a new document, so that First and Floating look at this case's paragraph and
    // not at one loaded before.
    Doc = std::make_unique<TQELLogDocEditor>(aldtMain, &Errors, nullptr);
    LoadWithImage(ShapesAnchor(c.Xml));
    TQELGraphicObj* g = Floating();
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->FWrap, c.Wrap);
    EXPECT_DOUBLE_EQ(g->FPosLeft, c.PosLeft);
    EXPECT_EQ(g->FHorizPos, c.HorizPos);
    EXPECT_EQ(g->FHorizPosType, c.HorizType);
    EXPECT_EQ(g->FHorizPosRel, c.HorizRel);
    EXPECT_EQ(g->FVertPosRel, agovprParagraph);
    EXPECT_TRUE(g->FLockAnchor);
    // The picture must be in the floating list alone, not in the text as well.
    EXPECT_TRUE(ShapesInlineGraphics(First()).empty());
  }
  Doc = std::make_unique<TQELLogDocEditor>(aldtMain, &Errors, nullptr);
  // Read once more for the vertical offset, which the table does not cover: 127000 / 12700 = 10
  // points.
  LoadWithImage(ShapesAnchor("<wp:positionH relativeFrom=\"column\"><wp:posOffset>0</wp:posOffset></wp:positionH>" +
                                 posV + "<wp:wrapNone/>",
                             ""));
  ASSERT_NE(Floating(), nullptr);
  EXPECT_DOUBLE_EQ(Floating()->FPosTop, 10);
}

TEST_F(DocxShapesFixture, AnchoredBehindTheText)
{
  std::string xml = ShapesAnchor("<wp:positionH relativeFrom=\"column\"><wp:posOffset>0</wp:posOffset></wp:positionH>"
                                 "<wp:positionV relativeFrom=\"paragraph\"><wp:align>top</wp:align></wp:positionV>"
                                 "<wp:extent cx=\"12700\" cy=\"12700\"/><wp:wrapNone/>");
  const std::string from = "behindDoc=\"0\"";
  // Relies on ShapesAnchor writing the attribute exactly like this. If it did not, find would give
  // npos and replace would throw, so the test cannot pass on an unchanged text.
  xml.replace(xml.find(from), from.size(), "behindDoc=\"1\"");
  LoadWithImage(xml);
  ASSERT_NE(Floating(), nullptr);
  EXPECT_EQ(Floating()->FWrap, agowBehind);
  EXPECT_EQ(Floating()->FVertPos, agovpTop);
  EXPECT_EQ(Floating()->FVertPosType, agoptAlignment);
}

TEST_F(DocxShapesFixture, VmlShapeKinds)
{
  const std::string style = " style=\"position:absolute;margin-left:10pt;margin-top:20pt;width:100pt;height:50pt\"";
  // One shape to a paragraph, so the index given to Para below follows the order here. The
  // horizontal rule is the only one without an absolute position and is looked for among the runs;
  // the others are looked for in the floating lists.
  LoadBody(ShapesPict("<v:line from=\"10pt,40pt\" to=\"110pt,10pt\" strokeweight=\"2pt\"/>") +
           ShapesPict("<v:oval" + style + " fillcolor=\"red\"/>") +
           ShapesPict("<v:rect" + style + " strokecolor=\"#0000ff\"/>") +
           ShapesPict("<v:rect style=\"width:0;height:1.5pt\" o:hralign=\"center\" o:hrstd=\"t\" o:hr=\"t\"/>") +
           ShapesPict("<v:roundrect" + style + " arcsize=\"25%\"/>") +
           ShapesPict("<v:arc" + style + "/>"));
  TQELGraphicObj* line = Para(0)->GetGraphics()->GetItems(0);
  EXPECT_EQ(line->Type_(), agtLine);
  EXPECT_DOUBLE_EQ(line->FPosLeft, 10);
  EXPECT_DOUBLE_EQ(line->FPosTop, 40);
  // The line's size is its end minus its start and keeps the sign: 110 - 10 = 100 across and 10 -
  // 40 = -30 down. Making the height positive would mirror the line.
  EXPECT_DOUBLE_EQ(line->GetWidth(), 100);
  EXPECT_DOUBLE_EQ(line->GetHeight(), -30) << "up the page from the start";
  EXPECT_DOUBLE_EQ(static_cast<TQELGraphicLine*>(line)->FStrokeWeight, 2);

  TQELGraphicObj* oval = Para(1)->GetGraphics()->GetItems(0);
  EXPECT_EQ(oval->Type_(), agtEllipse);
  EXPECT_DOUBLE_EQ(oval->FPosLeft, 10);
  EXPECT_DOUBLE_EQ(oval->FPosTop, 20);
  EXPECT_DOUBLE_EQ(oval->GetWidth(), 100);
  EXPECT_DOUBLE_EQ(oval->GetHeight(), 50);
  EXPECT_EQ(oval->FWrap, agowInFront) << "positioned, no w10:wrap";
  EXPECT_EQ(static_cast<TQELGraphicRotate*>(oval)->FFillColor, 0xFF0000u);

  TQELGraphicObj* rect = Para(2)->GetGraphics()->GetItems(0);
  EXPECT_EQ(rect->Type_(), agtRectangle);
  EXPECT_EQ(static_cast<TQELGraphicLine*>(rect)->FStrokeColor, 0x0000FFu);

  std::vector<TQELGraphicObj*> hr = ShapesInlineGraphics(Para(3));
  ASSERT_EQ(hr.size(), 1u) << "a horizontal rule stands in the text";
  auto* rule = dynamic_cast<TQELGraphicHorizLine*>(hr[0]);
  ASSERT_NE(rule, nullptr);
  EXPECT_EQ(rule->FAlign, agohatCentered);
  EXPECT_TRUE(rule->FIsFullWidth);

  auto* rr = dynamic_cast<TQELGraphicRoundRect*>(Para(4)->GetGraphics()->GetItems(0));
  ASSERT_NE(rr, nullptr);
  EXPECT_DOUBLE_EQ(rr->GetArcSize(), 0.25);

  // Both places are checked, as a shape that was not dropped could stand in the floating list or
  // in the text.
  EXPECT_TRUE(!Para(5)->GetGraphics() || Para(5)->GetGraphics()->Count() == 0) << "arcs make no object";
  EXPECT_TRUE(ShapesInlineGraphics(Para(5)).empty());
}

TEST_F(DocxShapesFixture, VmlShapeOnItsTypeWithStrokeArrowsAndWatermark)
{
  // The type is declared once, inside the first w:pict, and shapes in later ones refer to it by
  // id. It has two handles but only one adjust value, which leaves the second to be filled up.
  const std::string type =
      "<v:shapetype id=\"_x0000_t32\" coordsize=\"21600,21600\" o:spt=\"32\" o:oned=\"t\" path=\"m,l21600,21600e\""
      " filled=\"f\" adj=\"5400\"><v:path arrowok=\"t\" fillok=\"f\" o:connecttype=\"none\"/>"
      "<v:handles><v:h position=\"#0,center\" invx=\"t\"/><v:h position=\"center,#1\"/></v:handles></v:shapetype>";
  // The first shape gathers the special cases: an adjust list with an empty first item, a turn of
  // 90 degrees, a negative z-index, a title and a description packed into the alt text, and an
  // arrow name in the wrong case. The two after it have an id with too short a watermark prefix
  // and a type that is declared nowhere.
  LoadBody(ShapesPict(type +
                      "<v:shape id=\"PowerPlusWaterMarkObject357831064\" type=\"#_x0000_t32\" adj=\",7000\""
                      " style=\"position:absolute;width:50pt;height:20pt;rotation:90;z-index:-5\" stroked=\"f\""
                      " alt=\"Title: T - Description: D\" href=\"http://example.com/\">"
                      "<v:stroke dashstyle=\"1 1\" endcap=\"round\" linestyle=\"thickBetweenThin\" startarrow=\"oval\""
                      " startarrowlength=\"long\" endarrow=\"Block\"/><w10:wrap type=\"none\"/></v:shape>") +
           ShapesPict("<v:shape id=\"PowerPlusWaterMark\" type=\"#_x0000_t32\" style=\"position:absolute\"/>") +
           ShapesPict("<v:shape id=\"s3\" type=\"#nowhere\" style=\"position:absolute\"/>"));
  TQELShapeType* st = Doc->GetShapeTypes()->Find(u"_x0000_t32");
  ASSERT_NE(st, nullptr);
  EXPECT_FALSE(st->FArrowsOk) << "the flag follows the last picture using the type, which had no shape type";
  ASSERT_EQ(st->FHandles->Count(), 2);
  EXPECT_TRUE(st->FHandles->GetItems(0)->FInvX);
  EXPECT_FALSE(st->FHandles->GetItems(1)->FInvX);
  EXPECT_EQ(st->FAdjust->GetAsString(), u"5400,0") << "one adjust value per handle";

  auto* shape = dynamic_cast<TQELGraphicShape*>(Para(0)->GetGraphics()->GetItems(0));
  ASSERT_NE(shape, nullptr);
  EXPECT_EQ(shape->GetShapeType(), st);
  EXPECT_TRUE(shape->FIsWatermark);
  EXPECT_EQ(shape->FWrap, agowBehind);
  EXPECT_EQ(shape->FZIndex, -5);
  EXPECT_NEAR(shape->GetAngle(), -M_PI / 2, 1e-12) << "VML turns clockwise, like DrawingML";
  EXPECT_FALSE(shape->FStroked);
  // The dash pattern "1 1" comes together with a round end cap, and the pair is expected as round
  // dots.
  EXPECT_EQ(shape->FLineDashStyle, agldsRoundDot);
  EXPECT_EQ(shape->FLineStyle, agclsTri);
  ASSERT_NE(shape->FStartArrow, nullptr);
  EXPECT_EQ(shape->FStartArrow->FHead, agahOval);
  EXPECT_EQ(shape->FStartArrow->FLength, agalLong);
  // The markup gives the start arrow a length but no width, so this is the width an arrow has when
  // none is named.
  EXPECT_EQ(shape->FStartArrow->FWidth, agawNarrow);
  ASSERT_NE(shape->FEndArrow, nullptr);
  EXPECT_EQ(shape->FEndArrow->FHead, agahNone) << "arrow names match with their case";
  ASSERT_EQ(shape->FAdjust->Count(), 2);
  EXPECT_EQ(shape->FAdjust->GetItems(0), TQELIntegerList::EmptyEntry) << "an empty item keeps the type's default";
  EXPECT_EQ(shape->FAdjust->GetItems(1), 7000);
  EXPECT_EQ(shape->FTitle, u"T");
  // The shape class has an FTitle of its own that hides the one of TQELGraphicObj, hence the
  // qualified name. The title from the alt text goes to the shape's field, and the base's field
  // stays empty.
  EXPECT_EQ(shape->TQELGraphicObj::FTitle, u"") << "no title attribute";
  EXPECT_EQ(shape->FDescription, u"D");
  EXPECT_EQ(shape->FURL, u"http://example.com/");

  Doc = std::make_unique<TQELLogDocEditor>(aldtMain, &Errors, nullptr);
  // The type is now used by a single w:pict, the one that also declares it, so the arrow flag of
  // its v:path is still set at the end.
  LoadBody(ShapesPict(type + "<v:shape id=\"l\" type=\"#_x0000_t32\" style=\"position:absolute\"/>"));
  ASSERT_NE(Doc->GetShapeTypes()->Find(u"_x0000_t32"), nullptr);
  EXPECT_TRUE(Doc->GetShapeTypes()->Find(u"_x0000_t32")->FArrowsOk);
  Doc = std::make_unique<TQELLogDocEditor>(aldtMain, &Errors, nullptr);
  // The same three shapes with two changes: the first id is now the bare prefix, without digits
  // after it, and the first shape has no style. PowerPlusWaterMarkObject has 24 characters, the
  // second id only the first 18 of them.
  LoadBody(ShapesPict(type + "<v:shape id=\"PowerPlusWaterMarkObject\" type=\"#_x0000_t32\"/>") +
           ShapesPict("<v:shape id=\"PowerPlusWaterMark\" type=\"#_x0000_t32\" style=\"position:absolute\"/>") +
           ShapesPict("<v:shape id=\"s3\" type=\"#nowhere\" style=\"position:absolute\"/>"));
  ASSERT_NE(Para(0)->GetGraphics(), nullptr);
  ASSERT_EQ(Para(0)->GetGraphics()->Count(), 1) << "without a style the shape stays in front of the text";
  EXPECT_TRUE(static_cast<TQELGraphicShape*>(Para(0)->GetGraphics()->GetItems(0))->FIsWatermark)
      << "the 24-character prefix alone is enough";
  auto* second = dynamic_cast<TQELGraphicShape*>(Para(1)->GetGraphics()->GetItems(0));
  ASSERT_NE(second, nullptr);
  EXPECT_FALSE(second->FIsWatermark) << "18 characters of the prefix are not enough";
  EXPECT_TRUE(!Para(2)->GetGraphics() || Para(2)->GetGraphics()->Count() == 0) << "an undefined type gives nothing";
}

TEST_F(DocxShapesFixture, VmlShapeWithAPathMakesItsOwnType)
{
  // Three types are declared before the shape, so the one made from the shape's own path is the
  // fourth, and its id ends in 4. Adding or removing a type here changes the expected id.
  const std::string types = "<v:shapetype id=\"a\" coordsize=\"10,10\"/><v:shapetype id=\"b\"/>"
                            "<v:shapetype id=\"c\"/>";
  LoadBody(ShapesPict(types + "<v:shape id=\"s\" coordsize=\"100,200\" path=\"m,l100,200e\""
                              " style=\"position:absolute;width:10pt;height:10pt\"/>"));
  auto* shape = dynamic_cast<TQELGraphicShape*>(Para(0)->GetGraphics()->GetItems(0));
  ASSERT_NE(shape, nullptr);
  ASSERT_NE(shape->GetShapeType(), nullptr);
  EXPECT_EQ(shape->GetShapeType()->GetId(), u"QELQELQEL_4");
  // The coordinate size is the shape's own 100,200 and not that of a declared type, since the
  // path's numbers are measured in it.
  EXPECT_EQ(shape->GetShapeType()->GetCoordSize(), u"100,200");
}

// VML turns clockwise in degrees, or in 65536ths of a degree ("fd") as
// Word writes the fallback of a rotated drawing; the model turns the other
// way in radians.
TEST_F(DocxShapesFixture, VmlRotationInDegreesAndFixedDegrees)
{
  // 5898240 / 65536 is 90 degrees, so it must equal the plain "90". -2949120 / 65536 is -45
  // degrees, a turn the other way and so plus pi / 4, with the unit in capitals. 914707 / 65536 is
  // about 13.96 degrees and shows that fractions are kept. A unit without a number means no turn.
  const struct {
    const char* Rotation;
    double Angle;
  } cases[] = {
      {"rotation:90", -M_PI / 2},
      {"rotation:5898240fd", -M_PI / 2},
      {"rotation:-2949120FD", M_PI / 4},
      {"rotation:914707fd", -914707.0 / 65536.0 * M_PI / 180.0},
      {"rotation:fd", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Rotation);
    Doc = std::make_unique<TQELLogDocEditor>(aldtMain, &Errors, nullptr);
    LoadBody(ShapesPict(std::string("<v:rect style=\"position:absolute;width:50pt;height:20pt;") + c.Rotation +
                        "\"/>"));
    auto* rect = dynamic_cast<TQELGraphicRotate*>(Floating());
    ASSERT_NE(rect, nullptr);
    EXPECT_NEAR(rect->GetAngle(), c.Angle, 1e-9);
  }
}

TEST_F(DocxShapesFixture, VmlStylePositions)
{
  struct Case {
    const char* Style;
    std::string Wrap;
    TQELGrObjWrap Expected;
    TQELGrObjHorizPos HorizPos;
    TQELGrObjPositionType HorizType;
    TQELGrObjHorizPosRelative HorizRel;
    TQELGrObjVertPosRelative VertRel;
  };
  // With a square or tight wrap and no alignment, the position picks the side: a left margin of
  // 400 points gives a right-hand shape, one of 10 points a left-hand shape. Without
  // position:absolute the shape stands in the line, and so does one placed absolutely against the
  // text and the line. The percent case must stay last, because the checks after the loop read the
  // document it leaves behind.
  const Case cases[] = {
      {"position:absolute;mso-position-horizontal:center;mso-position-horizontal-relative:margin", "", agowInFront,
       agohpCenter, agoptAlignment, agohprMargin, agovprParagraph},
      {"position:absolute;mso-position-horizontal:absolute;mso-position-horizontal-relative:text;"
       "mso-position-vertical:absolute;mso-position-vertical-relative:line",
       "", agowInLine, agohpAbsolute, agoptAbsolute, agohprColumn, agovprLine},
      {"width:10pt;height:10pt", "", agowInLine, agohpAbsolute, agoptAbsolute, agohprColumn, agovprParagraph},
      {"position:absolute;margin-left:400pt;width:100pt;mso-wrap-style:square;mso-position-horizontal-relative:page;"
       "mso-position-vertical-relative:page",
       "<w10:wrap type=\"square\"/>", agow_ParaRight, agohpAbsolute, agoptAbsolute, agohprPage, agovprPage},
      {"position:absolute;margin-left:10pt;width:100pt;mso-wrap-style:square", "<w10:wrap type=\"square\"/>",
       agow_ParaLeft, agohpAbsolute, agoptAbsolute, agohprColumn, agovprParagraph},
      {"position:absolute;mso-position-horizontal:right;mso-wrap-style:square;"
       "mso-position-horizontal-relative:right-margin-area;mso-position-vertical-relative:top-margin-area",
       "<w10:wrap type=\"tight\"/>", agow_ParaRight, agohpRight, agoptAlignment, agohprRightMargin, agovprTopMargin},
      // Absolute against the column and the paragraph: Word's floating
      // text box anchored to its paragraph, not a shape in the line.
      {"position:absolute;margin-left:10pt;margin-top:20pt;mso-position-horizontal:absolute;"
       "mso-position-horizontal-relative:text;mso-position-vertical:absolute;mso-position-vertical-relative:text",
       "", agowInFront, agohpAbsolute, agoptAbsolute, agohprColumn, agovprParagraph},
      {"position:absolute;mso-left-percent:250;mso-width-percent:500", "", agowInFront, agohpAbsolute, agoptPercent,
       agohprColumn, agovprParagraph},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Style);
    Doc = std::make_unique<TQELLogDocEditor>(aldtMain, &Errors, nullptr);
    LoadBody(ShapesPict(std::string("<v:rect id=\"r\" style=\"") + c.Style + "\">" + c.Wrap + "</v:rect>"));
    TQELGraphicObj* g = nullptr;
    // Shapes in the line are runs and the others are in the floating list, so the expected wrap
    // says where to look. A shape put in the wrong place fails at the size or null check.
    if (c.Expected == agowInLine) {
      std::vector<TQELGraphicObj*> grs = ShapesInlineGraphics(First());
      ASSERT_EQ(grs.size(), 1u);
      g = grs[0];
    } else {
      g = Floating();
    }
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->FWrap, c.Expected);
    EXPECT_EQ(g->FHorizPos, c.HorizPos);
    EXPECT_EQ(g->FHorizPosType, c.HorizType);
    EXPECT_EQ(g->FHorizPosRel, c.HorizRel);
    EXPECT_EQ(g->FVertPosRel, c.VertRel);
  }
  // These percentages are in tenths of a percent, so 250 becomes 0.25 and 500 becomes 0.5.
  // Floating still reads the last case's document.
  EXPECT_DOUBLE_EQ(Floating()->FPercentLeft, 0.25);
  EXPECT_DOUBLE_EQ(Floating()->FPercentWidth, 0.5);
}

TEST_F(DocxShapesFixture, TextBoxContentIsReadIntoItsOwnDocument)
{
  // The first box has two paragraphs and an inset in the order left, top, right, bottom, so 1 and
  // 4 below are its left and bottom margins. The second box hangs on a plain rectangle and has an
  // empty w:txbxContent.
  LoadBody(ShapesPict("<v:shapetype id=\"_x0000_t202\" coordsize=\"21600,21600\" path=\"m,l,21600r21600,l21600,xe\">"
                      "<v:path gradientshapeok=\"t\" o:connecttype=\"rect\"/></v:shapetype>"
                      "<v:shape id=\"tb\" type=\"#_x0000_t202\" style=\"position:absolute;width:100pt;height:50pt;"
                      "v-text-anchor:middle\"><v:textbox inset=\"1pt,2pt,3pt,4pt\"><w:txbxContent>"
                      "<w:p><w:r><w:t>Inside the box</w:t></w:r></w:p><w:p><w:r><w:t>second</w:t></w:r></w:p>"
                      "</w:txbxContent></v:textbox></v:shape>") +
           ShapesPict("<v:rect style=\"position:absolute\"><v:textbox><w:txbxContent/></v:textbox></v:rect>"));
  auto* shape = dynamic_cast<TQELGraphicRotate*>(Para(0)->GetGraphics()->GetItems(0));
  ASSERT_NE(shape, nullptr);
  TQELGrTextBox* tb = shape->GetTextBox();
  ASSERT_NE(tb, nullptr);
  EXPECT_EQ(tb->FVertAlign, atbvaCenter);
  EXPECT_DOUBLE_EQ(tb->FMargLeft, 1);
  EXPECT_DOUBLE_EQ(tb->FMargBottom, 4);
  // A text box's owner is a complete document editor, which holds the box's paragraphs in a list
  // of its own, just as the body does.
  auto* sub = dynamic_cast<TQELLogDocEditor*>(tb->FOwner);
  ASSERT_NE(sub, nullptr);
  ASSERT_EQ(sub->GetLogParas()->Count(), 2);
  EXPECT_EQ(static_cast<TQELLogPara*>(sub->GetLogParas()->GetItems(0))->GetText(), u"Inside the box");
  EXPECT_EQ(Para(0)->GetText(), u"") << "the box's text stays out of the body";

  auto* empty = dynamic_cast<TQELGraphicRotate*>(Para(1)->GetGraphics()->GetItems(0));
  ASSERT_NE(empty, nullptr);
  ASSERT_NE(empty->GetTextBox(), nullptr);
  auto* sub2 = dynamic_cast<TQELLogDocEditor*>(empty->GetTextBox()->FOwner);
  ASSERT_NE(sub2, nullptr);
  EXPECT_EQ(sub2->GetLogParas()->Count(), 1) << "an empty box holds one empty paragraph";
}

TEST_F(DocxShapesFixture, VmlImageDataAndTextPath)
{
  // The shape has a size but no position, so it is expected in the line. It carries both an image
  // and a text path, and reading one must not displace the other. Its type brings one formula,
  // which is counted at the end.
  LoadWithImage(ShapesPict("<v:shapetype id=\"_x0000_t75\" coordsize=\"21600,21600\" o:spt=\"75\" filled=\"f\""
                           " path=\"m@4@5l@4@11@9@11@9@5xe\"><v:formulas><v:f eqn=\"if lineDrawn pixelLineWidth 0\"/>"
                           "</v:formulas></v:shapetype>"
                           "<v:shape id=\"i\" type=\"#_x0000_t75\" style=\"width:20pt;height:20pt\">"
                           "<v:imagedata r:id=\"rIdImg\" o:title=\"\"/><v:textpath style=\"font-family:Arial\""
                           " string=\"DRAFT\"/></v:shape>"));
  std::vector<TQELGraphicObj*> grs = ShapesInlineGraphics(First());
  ASSERT_EQ(grs.size(), 1u);
  auto* shape = dynamic_cast<TQELGraphicShape*>(grs[0]);
  ASSERT_NE(shape, nullptr);
  EXPECT_EQ(shape->GetPicture(), Doc->GetPictures()->FindByTarget(u"media/image1.png"));
  EXPECT_EQ(shape->FTextPath, u"DRAFT");
  EXPECT_EQ(shape->GetShapeType()->FormulaCount(), 1);
}

// A picture whose frame type the part never declares (the type is Word's
// picture frame, declared in another part): it still shows its image.
TEST_F(DocxShapesFixture, VmlImageWithUndeclaredFrameType)
{
  // The type's id is used but nowhere declared. The "#nowhere" shape further up gives no object in
  // that situation; here the v:imagedata makes the difference, and the size comes from the shape's
  // own style.
  LoadWithImage(ShapesPict("<v:shape id=\"i\" type=\"#_x0000_t75\" style=\"width:20pt;height:10pt\">"
                           "<v:imagedata r:id=\"rIdImg\" o:title=\"\"/></v:shape>"));
  std::vector<TQELGraphicObj*> grs = ShapesInlineGraphics(First());
  ASSERT_EQ(grs.size(), 1u);
  auto* shape = dynamic_cast<TQELGraphicShape*>(grs[0]);
  ASSERT_NE(shape, nullptr);
  EXPECT_EQ(shape->GetPicture(), Doc->GetPictures()->FindByTarget(u"media/image1.png"));
  EXPECT_DOUBLE_EQ(shape->GetWidth(), 20);
  EXPECT_DOUBLE_EQ(shape->GetHeight(), 10);
}

TEST(DocxReaderVml, DefaultShapeMarkup)
{
  // The error manager is declared before the document that is given its address, so it is
  // destroyed after it.
  TQELErrorManager errors;
  TQELLogDocEditor doc(aldtMain, &errors, nullptr);
  TQELLogPara* para = doc.GetLogParas()->AppendPara();
  // Counted beforehand so that the check below holds however many shape types a new document
  // starts with.
  const int32_t types = doc.GetShapeTypes()->Count();
  // The markup is a fragment read by itself, so it declares the v prefix on its own element. A
  // shape type alone makes no graphic, hence the null result, but it stays in the document for
  // later shapes.
  EXPECT_EQ(QELReadXmlDefaultShape(&doc, 0, 0,
                                   u"<v:shapetype xmlns:v=\"urn:schemas-microsoft-com:vml\" id=\"only\""
                                   u" coordsize=\"21600,21600\" path=\"m,l21600,21600e\"/>",
                                   para),
            nullptr);
  EXPECT_EQ(doc.GetShapeTypes()->Count(), types + 1) << "the shape type alone is added";
  ASSERT_NE(doc.GetShapeTypes()->Find(u"only"), nullptr);

  TQELGraphicObj* made = QELReadXmlDefaultShape(
      &doc, 1, 2,
      u"<v:rect xmlns:v=\"urn:schemas-microsoft-com:vml\" style=\"position:absolute;width:72pt;height:36pt\"/>", para);
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->Type_(), agtRectangle);
  EXPECT_DOUBLE_EQ(made->GetWidth(), 72);
  ASSERT_NE(para->GetGraphics(), nullptr);
  // The returned object is the same one that already stands in the paragraph's list, so the caller
  // does not have to insert it.
  EXPECT_EQ(para->GetGraphics()->GetItems(0), made);
}
