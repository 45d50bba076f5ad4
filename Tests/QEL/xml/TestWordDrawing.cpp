// Drawings of WordprocessingML runs: pictures made by pandoc and LibreOffice
// read through a reader that drops prefixes (as the WordprocessingML part
// reader does), the inline and anchor the DOCX writer builds written byte for
// byte, the anchor's departures (booleans, positions, wraps), and the kept
// root attributes.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "DrawingObjectTest.h"
#include "QEL/xml/xpgQELWordDrawing.h"

using namespace xpgQELWordDrawing;
using schematest::TTestDoc;
using schematest::U;

namespace {

// The expected texts and the input samples share one folder. The content is used as it stands,
// which the byte-for-byte comparisons depend on.
std::string ReadDrawingFile(const std::string& AName) {
  return qeltest::ReadFile(qeltest::DataPath("xml/worddrawing/" + AName));
}

// The drawing written as the run content writes it: w:drawing, then the
// drawing's own content.
std::string WriteDrawing(TCT_WordDrawing& ADrawing) {
  TMemoryStream ms;
  {
    // The writer lives in an inner block so that it is finished and gone before the stream is
    // turned into text.
    TXpgWriteXML w;
    w.SaveToStream(ms);
    // Attributes are added before the tag they belong to. These three declarations therefore land
    // on w:drawing, and the prefixes used inside it are bound when the result is checked as XML.
    w.AddAttribute(u"xmlns:w", u"http://schemas.openxmlformats.org/wordprocessingml/2006/main");
    w.AddAttribute(u"xmlns:wp", u"http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing");
    w.AddAttribute(u"xmlns:r", u"http://schemas.openxmlformats.org/officeDocument/2006/relationships");
    // The prefix is set apart from the name, so the tag drawing below is written as w:drawing.
    w.SetNamespace(u"w");
    w.BeginTag(u"drawing");
    // The check runs before Write, and the picture test at the end of the file keeps to the same
    // order.
    ADrawing.CheckAssigned();
    ADrawing.Write(w);
    w.EndTag();
  }
  return ms.AsString();
}

// The picture part the DOCX writer builds (Create_SpPr, Create_NvPicPr,
// Create_CNvPr, Create_CNvPicPr, Create_BlipFill with blip and stretch).
void BuildPicture(TCT_DrwPicture& APict, int32_t AId, int32_t ACx, int32_t ACy) {
  using namespace xpgQELDrawingCommon;
  // The Create functions return the new child and also store it in the matching field, so the
  // lines below reach a child either through the returned pointer or through its field. A field
  // may be used only after its Create call.
  TCT_ShapeProperties* sp = APict.Create_SpPr();
  TCT_Transform2D* xfrm = sp->Create_Xfrm();
  xpgQELDrawingCommon::TCT_Point2D* off = xfrm->Create_A_Off();
  off->FX = 0;
  off->FY = 0;
  xpgQELDrawingCommon::TCT_PositiveSize2D* ext = xfrm->Create_A_Ext();
  // The size is given in EMU, 914400 to the inch. The callers pass the same numbers they put in
  // the extent of the frame, but nothing here ties the two together.
  ext->FCx = ACx;
  ext->FCy = ACy;
  sp->GetGeometry()->Create_PrstGeom()->FPrst = ststRect;
  sp->GetGeometry()->FA_PrstGeom->Create_A_AvLst();
  TCT_NonVisualDrawingProps* cnvpr = APict.Create_NvPicPr()->Create_CNvPr();
  cnvpr->FId = AId;
  // The name is made from the number, so an id of 4 gives Picture 4. The expected files contain
  // this text, and changing the pattern means changing them too.
  cnvpr->FName = u"Picture " + XmlIntToStr(AId);
  APict.FNvPicPr->Create_CNvPicPr();
  TCT_BlipFillProperties* fill = APict.Create_BlipFill();
  // The relationship id is fixed, because only the text of the drawing is compared and no package
  // with relationships is built.
  fill->Create_Blip()->FR_Embed = u"rId7";
  fill->FA_EG_FillModeProperties->Create_Stretch();
}

}  // namespace

// ---- Pictures of real documents ----------------------------------------------------------

TEST(WordDrawing, PandocInlinePicture) {
  TTestDoc doc;
  TCT_WordDrawing drawing(&doc);
  // This reader drops the prefixes, so children are matched by their local names and the reports
  // further down show names without a prefix.
  schematest::ReadWordLike(doc, &drawing, ReadDrawingFile("pandoc-inline-picture.xml"));
  EXPECT_EQ(drawing.FAnchor, nullptr);
  ASSERT_NE(drawing.FInline, nullptr);
  TCT_Inline& in = *drawing.FInline;
  ASSERT_NE(in.FExtent, nullptr);
  // At 914400 EMU to the inch this is a picture of 2 by 1 inches.
  EXPECT_EQ(in.FExtent->FCx, 1828800);
  EXPECT_EQ(in.FExtent->FCy, 914400);
  EXPECT_EQ(in.FDistT, 0);
  ASSERT_NE(in.FPict, nullptr);
  TCT_DrwPicture& pict = *in.FPict;
  ASSERT_NE(pict.FBlipFill, nullptr);
  ASSERT_NE(pict.FBlipFill->FA_Blip, nullptr);
  EXPECT_EQ(pict.FBlipFill->FA_Blip->FR_Embed, u"rId20");
  // A missing crop rectangle stays null, so code that uses it has to test for that. The
  // LibreOffice sample covers the other case.
  EXPECT_EQ(pict.FBlipFill->FA_SrcRect, nullptr);
  ASSERT_NE(pict.FSpPr, nullptr);
  EXPECT_EQ(pict.FSpPr->FBwMode, xpgQELDrawingCommon::stbwmAuto);
  ASSERT_NE(pict.FSpPr->FA_Xfrm, nullptr);
  EXPECT_EQ(pict.FSpPr->FA_Xfrm->FRot, 0);
  EXPECT_FALSE(pict.FSpPr->FA_Xfrm->FFlipH);
  EXPECT_FALSE(pict.FSpPr->FA_Xfrm->FFlipV);
  ASSERT_NE(pict.FSpPr->FA_Ln, nullptr);
  // The line width is in EMU too: 9525 is three quarters of a point.
  EXPECT_EQ(pict.FSpPr->FA_Ln->FW, 9525);
  EXPECT_NE(pict.FSpPr->FA_EG_FillProperties->FA_NoFill, nullptr) << "fills inside w:drawing are kept";
  ASSERT_NE(pict.FNvPicPr, nullptr);
  ASSERT_NE(pict.FNvPicPr->FCNvPr, nullptr);
  EXPECT_EQ(pict.FNvPicPr->FCNvPr->FName, u"Picture");
  EXPECT_EQ(pict.FNvPicPr->FCNvPr->FDescr, u"img.png");
  ASSERT_NE(pict.FNvPicPr->FCNvPicPr->FA_PicLocks, nullptr);
  EXPECT_TRUE(pict.FNvPicPr->FCNvPicPr->FA_PicLocks->FNoChangeAspect);
  // wp:docPr is read as it is; the frame elements without a class are
  // reported, their attributes reach the inline.
  ASSERT_NE(in.FDocPr, nullptr);
  EXPECT_EQ(in.FDocPr->FId, 21);
  EXPECT_EQ(in.FDocPr->FName, u"Picture");
  EXPECT_EQ(in.FDocPr->FDescr, u"A small picture");
  EXPECT_EQ(doc.Reports, (std::vector<std::string>{"Row 0: Unknown Element \"graphic\"",
                                                   "Row 0: Unknown Element \"graphicData\"",
                                                   "Row 0: Unknown Attribute \"uri\""}));
}

TEST(WordDrawing, LibreOfficeAnchoredPicture) {
  TTestDoc doc;
  TCT_WordDrawing drawing(&doc);
  schematest::ReadWordLike(doc, &drawing, ReadDrawingFile("libreoffice-anchored-picture.xml"));
  ASSERT_NE(drawing.FAnchor, nullptr);
  TCT_Anchor& an = *drawing.FAnchor;
  EXPECT_EQ(an.FBehindDoc, 1);
  EXPECT_EQ(an.FLocked, 0);
  EXPECT_EQ(an.FDistL, 0);
  EXPECT_EQ(an.FRelativeHeight, 2);
  ASSERT_NE(an.FPositionH, nullptr);
  EXPECT_EQ(an.FPositionH->FRelativeFrom, strfhColumn);
  EXPECT_EQ(an.FPositionH->FPosOffset, 443230);
  // The sample places the picture by an offset, so the alignment must stay unassigned. An
  // alignment that is set would win over the offset when the anchor is written.
  EXPECT_EQ(an.FPositionH->FAlign, stahUnassigned);
  EXPECT_EQ(an.FPositionV->FRelativeFrom, strfvParagraph);
  EXPECT_EQ(an.FPositionV->FPosOffset, 492125);
  EXPECT_EQ(an.FExtent->FCx, 1439545);
  EXPECT_EQ(an.FExtent->FCy, 719455);
  EXPECT_EQ(an.FEffectExtent->FT, 311785);
  ASSERT_NE(an.FEG_WrapType->FWrapSquare, nullptr);
  EXPECT_EQ(an.FEG_WrapType->FWrapSquare->FWrapText, stwtBothSides);
  ASSERT_NE(an.FPict, nullptr);
  const auto& pict = *an.FPict;
  EXPECT_EQ(pict.FBlipFill->FA_Blip->FR_Embed, u"rId2");
  ASSERT_NE(pict.FBlipFill->FA_SrcRect, nullptr);
  // The crop is counted in thousandths of a percent, so 18904 takes 18.904 percent off each side.
  EXPECT_TRUE(pict.FBlipFill->FA_SrcRect->Equal(18904, 18904, 18904, 18904));
  // Angles are counted in 60000ths of a degree, so 19800000 is 330 degrees.
  EXPECT_EQ(pict.FSpPr->FA_Xfrm->FRot, 19800000);
  EXPECT_TRUE(pict.FSpPr->FA_Xfrm->FFlipH);
  EXPECT_FALSE(pict.FSpPr->FA_Xfrm->FFlipV);
  // The picture's own width differs slightly from the 1439545 of the frame. Both are kept as read,
  // and neither is derived from the other.
  EXPECT_EQ(pict.FSpPr->FA_Xfrm->FA_Ext->FCx, 1439640);
  EXPECT_EQ(pict.FNvPicPr->FCNvPr->FName, u"Image1");

  // Written back: well-formed, and a second read and write changes nothing.
  const std::string first = WriteDrawing(drawing);
  EXPECT_EQ(schematest::XmlLintErrors(first), "");
  TTestDoc doc2;
  TCT_WordDrawing again(&doc2);
  schematest::ReadWordLike(doc2, &again, first);
  // The second output is compared with the first and not with the sample file: what the classes do
  // not keep may be lost once, but after that the text has to be stable.
  EXPECT_EQ(WriteDrawing(again), first);
  // The searched text includes the writer's own layout, a blank before the closing bracket and a
  // carriage return after the tag, so a change of layout breaks this check too.
  EXPECT_NE(first.find("<wp:positionH relativeFrom=\"column\" >\r<wp:posOffset>443230</wp:posOffset>"),
            std::string::npos);
  EXPECT_NE(first.find("<a:srcRect l=\"18904\" t=\"18904\" r=\"18904\" b=\"18904\" />"), std::string::npos);
  // The closing bracket directly after flipH also shows that a false flipV is not written.
  EXPECT_NE(first.find("<a:xfrm rot=\"19800000\" flipH=\"1\" >"), std::string::npos);
}

// ---- The writer's recipes, byte for byte ----------------------------------------------------

TEST(WordDrawing, InlineRecipeIsWrittenByteForByte) {
  TTestDoc doc;
  TCT_WordDrawing d(&doc);
  TCT_Inline* in = d.Create_Inline();
  // A second call gives back the existing inline and does not replace it, so content that is
  // already set is not lost.
  EXPECT_EQ(d.Create_Inline(), in);
  // The number and the description are set through fields of the inline itself, without creating
  // the FDocPr object that reading fills.
  in->FDocPr_Id = 4;
  in->FDocPr_Descr = u"Logo";
  in->Create_Extent()->FCx = 914400;
  in->FExtent->FCy = 457200;
  // The effect extent is created and left with its starting values. The element is part of the
  // recipe even though nothing is set on it.
  in->Create_EffectExtent();
  BuildPicture(*in->Create_Pict(), 4, 914400, 457200);
  const std::string written = WriteDrawing(d);
  // The comparison covers the complete output, including blanks and line ends, so the sample file
  // must not be reformatted.
  EXPECT_EQ(written, ReadDrawingFile("inline-recipe.xml"));
  EXPECT_EQ(schematest::XmlLintErrors(written), "");
}

TEST(WordDrawing, AnchorRecipeIsWrittenByteForByte) {
  TTestDoc doc;
  TCT_WordDrawing d(&doc);
  TCT_Anchor* an = d.Create_Anchor();
  an->FDocPr_Id = 9;
  an->FDistT = an->FDistB = 0;
  // These distances are EMU: 114300 is 9 points, an eighth of an inch, left free at the sides.
  an->FDistL = an->FDistR = 114300;
  // The zero has to be set explicitly, because an anchor read without this attribute is written
  // with locked as 1.
  an->FLocked = 0;
  an->Create_SimplePos();
  an->Create_Extent()->FCx = 1828800;
  an->FExtent->FCy = 914400;
  an->Create_EffectExtent();
  // The wrap group is there from the start and needs no Create call of its own, only the wrap kind
  // inside it does.
  an->FEG_WrapType->Create_WrapSquare()->FWrapText = stwtBothSides;
  an->Create_PositionH()->FRelativeFrom = strfhColumn;
  // The offset is in EMU, so 12700 is one point. The vertical one below is -25400, two points
  // upwards, and its sign has to survive the writing.
  an->FPositionH->FPosOffset = 12700;
  an->Create_PositionV()->FRelativeFrom = strfvParagraph;
  an->FPositionV->FPosOffset = -25400;
  BuildPicture(*an->Create_Pict(), 9, 1828800, 914400);
  const std::string written = WriteDrawing(d);
  EXPECT_EQ(written, ReadDrawingFile("anchor-recipe.xml"));
  EXPECT_EQ(schematest::XmlLintErrors(written), "");
}

// ---- Anchors, positions and wraps --------------------------------------------------------------

namespace {

// Reads AAnchorXml (a wp:anchor or wp:inline) as the content of a drawing
// and gives back what the drawing writes, markup only.
std::string AnchorRoundTrip(const std::string& AAnchorXml, std::vector<std::string>* AReports = nullptr) {
  TTestDoc doc;
  TCT_WordDrawing drawing(&doc);
  schematest::ReadWordLike(doc, &drawing, "<w:drawing>" + AAnchorXml + "</w:drawing>");
  // The reports are copied out because the document ends with this function. A caller that does
  // not care about them passes nothing.
  if (AReports) *AReports = doc.Reports;
  std::string body = schematest::Body(WriteDrawing(drawing));
  // The first quote followed by a closing bracket ends the w:drawing start tag, since the three
  // namespace values before it contain no such pair.
  const size_t open = body.find("\">");  // end of the w:drawing start tag
  // The cut takes off the two characters found above and the end tag of 12 characters. It counts
  // on a separate end tag, so the drawing must have written at least one child.
  return body.substr(open + 2, body.size() - open - 2 - std::string("</w:drawing>").size());
}

}  // namespace

TEST(WordDrawing, AnchorAndInlineEdgeCases) {
  // The wrap row shows the fixed order: the input has top-and-bottom, tight, none and through, and
  // the output has none, tight and through. A top-and-bottom wrap is written once it holds
  // something, as the distT of 7 in the last row shows. Unset booleans come out as 1, but
  // simplePos is written as 0.
  const struct {
    const char* What;
    const char* Xml;
    const char* Written;
  } cases[] = {
      {"booleans never set", "<wp:anchor/>",
       "<wp:anchor simplePos=\"0\" relativeHeight=\"0\" behindDoc=\"1\" locked=\"1\" layoutInCell=\"1\" "
       "allowOverlap=\"1\"/>"},
      {"a new inline writes its distances", "<wp:inline/>",
       "<wp:inline distT=\"0\" distB=\"0\" distL=\"0\" distR=\"0\"/>"},
      {"align wins over the offset; an offset 0 is written; neither writes an empty position",
       "<wp:anchor behindDoc=\"0\" locked=\"0\" layoutInCell=\"0\" allowOverlap=\"0\" relativeHeight=\"3\">"
       "<wp:positionH relativeFrom=\"margin\"><wp:align>center</wp:align><wp:posOffset>5</wp:posOffset>"
       "</wp:positionH><wp:positionV relativeFrom=\"page\"><wp:posOffset>0</wp:posOffset></wp:positionV>"
       "</wp:anchor>",
       "<wp:anchor simplePos=\"0\" relativeHeight=\"3\" behindDoc=\"0\" locked=\"0\" layoutInCell=\"0\" "
       "allowOverlap=\"0\"><wp:positionH relativeFrom=\"margin\"><wp:align>center</wp:align></wp:positionH>"
       "<wp:positionV relativeFrom=\"page\"><wp:posOffset>0</wp:posOffset></wp:positionV></wp:anchor>"},
      {"an unknown align text is not written back",
       "<wp:anchor><wp:positionV relativeFrom=\"line\"><wp:align>middle</wp:align></wp:positionV></wp:anchor>",
       "<wp:anchor simplePos=\"0\" relativeHeight=\"0\" behindDoc=\"1\" locked=\"1\" layoutInCell=\"1\" "
       "allowOverlap=\"1\"><wp:positionV relativeFrom=\"line\"></wp:positionV></wp:anchor>"},
      {"wraps are kept in their fixed order; an empty top-and-bottom wrap is dropped, a tight wrap "
       "without polygon writes an empty one",
       "<wp:anchor><wp:wrapTopAndBottom/><wp:wrapTight wrapText=\"largest\"/><wp:wrapNone/>"
       "<wp:wrapThrough wrapText=\"left\" distL=\"5\"><wp:wrapPolygon edited=\"0\"><wp:start x=\"0\" y=\"0\"/>"
       "<wp:lineTo x=\"0\" y=\"21600\"/><wp:lineTo x=\"21600\" y=\"0\"/></wp:wrapPolygon></wp:wrapThrough>"
       "</wp:anchor>",
       "<wp:anchor simplePos=\"0\" relativeHeight=\"0\" behindDoc=\"1\" locked=\"1\" layoutInCell=\"1\" "
       "allowOverlap=\"1\"><wp:wrapNone/><wp:wrapTight wrapText=\"largest\"><wp:wrapPolygon/></wp:wrapTight>"
       "<wp:wrapThrough wrapText=\"left\" distL=\"5\"><wp:wrapPolygon edited=\"0\"><wp:start x=\"0\" y=\"0\"/>"
       "<wp:lineTo x=\"0\" y=\"21600\"/><wp:lineTo x=\"21600\" y=\"0\"/></wp:wrapPolygon></wp:wrapThrough>"
       "</wp:anchor>"},
      {"a wrap kind of its own keeps its element and the positions",
       "<wp:anchor behindDoc=\"0\"><wp:positionH relativeFrom=\"character\"><wp:posOffset>1</wp:posOffset>"
       "</wp:positionH><wp:wrapTopAndBottom distT=\"7\"><wp:effectExtent l=\"1\" t=\"2\" r=\"3\" b=\"4\"/>"
       "</wp:wrapTopAndBottom></wp:anchor>",
       "<wp:anchor simplePos=\"0\" relativeHeight=\"0\" behindDoc=\"0\" locked=\"1\" layoutInCell=\"1\" "
       "allowOverlap=\"1\"><wp:positionH relativeFrom=\"character\"><wp:posOffset>1</wp:posOffset>"
       "</wp:positionH><wp:wrapTopAndBottom distT=\"7\"><wp:effectExtent l=\"1\" t=\"2\" r=\"3\" b=\"4\"/>"
       "</wp:wrapTopAndBottom></wp:anchor>"},
  };
  // Only the written text is compared. The reports are not asked for, so these rows say nothing
  // about whether an ignored value is reported.
  for (const auto& k : cases) EXPECT_EQ(AnchorRoundTrip(k.Xml), k.Written) << k.What;
}

TEST(WordDrawing, FrameAttributesAndBothKinds) {
  // wp:docPr keeps its own attributes ("hidden" is not the anchor's); it is
  // written with the picture frame, so not by an anchor without picture.
  std::vector<std::string> reports;
  // One drawing can hold an anchor and an inline at once, and both are written, the anchor first.
  // The docPr with id 3 disappears because its anchor has no picture, while the one with id 4 is
  // written in front of the graphic. The empty picture still brings its three required parts.
  EXPECT_EQ(AnchorRoundTrip("<wp:anchor simplePos=\"1\"><wp:docPr id=\"3\" hidden=\"1\"/></wp:anchor>"
                            "<wp:inline><wp:docPr id=\"4\" name=\"n\" hidden=\"1\" title=\"t\"/><pic:pic/></wp:inline>",
                            &reports),
            "<wp:anchor simplePos=\"0\" relativeHeight=\"0\" behindDoc=\"1\" locked=\"1\" layoutInCell=\"1\" "
            "allowOverlap=\"1\"/><wp:inline distT=\"0\" distB=\"0\" distL=\"0\" distR=\"0\">"
            "<wp:docPr id=\"4\" name=\"n\" hidden=\"1\" title=\"t\"/><a:graphic xmlns:a=\"" +
                std::string(schematest::kNsA) +
                "\"><a:graphicData uri=\"http://schemas.openxmlformats.org/drawingml/2006/picture\">"
                "<pic:pic xmlns:pic=\"http://schemas.openxmlformats.org/drawingml/2006/picture\"><pic:nvPicPr/>"
                "<pic:blipFill/><pic:spPr/></pic:pic></a:graphicData></a:graphic></wp:inline>");
  // The anchor reports simplePos as unknown and writes its own 0 in place of the 1 that was read.
  // The attribute hidden causes no report, because docPr takes it itself.
  EXPECT_EQ(reports, (std::vector<std::string>{"Row 0: Unknown Attribute \"simplePos\""}));
}

// Prefixed attributes of the anchor (wp14 ids, namespace declarations) are
// kept and written back once, escaped by the writer; the anchor's own
// attributes are not repeated.
TEST(WordDrawing, RootAttributesAreWrittenEscapedAndOnce) {
  TTestDoc doc;
  TCT_WordDrawing drawing(&doc);
  schematest::ReadWordLike(
      doc, &drawing,
      "<w:drawing><wp:anchor distT=\"1\" xmlns:wp14=\"urn:x\" wp14:anchorId=\"a&quot;&lt;b\" "
      "wp14:editId=\"7\"/></w:drawing>");
  // The count includes the anchor's own distT, which is kept at index 0, followed by the namespace
  // declaration and the two ids. It is left out of the kept attributes when they are written, so
  // it appears only once.
  ASSERT_EQ(drawing.FRootAttributes.Count(), 4);
  EXPECT_EQ(drawing.FRootAttributes.GetAttributes(2), u"wp14:anchorId");
  // The stored value is the plain text, with the entities already resolved. The writer has to
  // escape it again, or the quote would end the attribute too early.
  EXPECT_EQ(drawing.FRootAttributes.GetValues(2), u"a\"<b");
  EXPECT_EQ(drawing.FAnchor->FDistT, 1);
  const std::string written = WriteDrawing(drawing);
  EXPECT_EQ(schematest::XmlLintErrors(written), "");
  // The kept attributes come first and the anchor's own follow, with distT among the latter.
  EXPECT_NE(schematest::Body(written).find(
                "<wp:anchor xmlns:wp14=\"urn:x\" wp14:anchorId=\"a&quot;&lt;b\" wp14:editId=\"7\" distT=\"1\" "
                "simplePos=\"0\""),
            std::string::npos)
      << written;
  // Clearing must drop the kept attributes together with the anchor. Otherwise the next drawing
  // read into this object would carry them along.
  drawing.Clear();
  EXPECT_EQ(drawing.FRootAttributes.Count(), 0);
  EXPECT_EQ(drawing.FAnchor, nullptr);
}

// An unknown DrawingML enumeration text inside a drawing is reported and
// skipped; the rest of the picture is read.
TEST(WordDrawing, UnknownBlackWhiteModeIsReportedAndTheLoadGoesOn) {
  std::string xml = ReadDrawingFile("pandoc-inline-picture.xml");
  const size_t at = xml.find("bwMode=\"auto\"");
  // Without this check a changed sample would let the replacement below run with an invalid
  // position.
  ASSERT_NE(at, std::string::npos);
  // The 13 is the length of the text searched for, including its quotes, so only the value changes
  // and the rest of the sample stays as it was.
  xml.replace(at, 13, "bwMode=\"sepia\"");
  TTestDoc doc;
  TCT_WordDrawing drawing(&doc);
  schematest::ReadWordLike(doc, &drawing, xml);
  ASSERT_NE(drawing.FInline, nullptr);
  const TCT_DrwPicture& pict = *drawing.FInline->FPict;
  // An unknown text leaves the mode not set. The default auto is not put in its place, so the two
  // can still be told apart.
  EXPECT_EQ(pict.FSpPr->FBwMode, -1);
  EXPECT_EQ(pict.FSpPr->FA_Xfrm->FA_Ext->FCx, 1828800);
  EXPECT_NE(pict.FSpPr->FA_Ln, nullptr);
  EXPECT_EQ(pict.FBlipFill->FA_Blip->FR_Embed, u"rId20");
  // The report names the enumerator that was looked for, the prefix stbwm joined to the text of
  // the attribute. It is searched for in the list because the sample also causes reports about its
  // frame elements.
  EXPECT_NE(std::find(doc.Reports.begin(), doc.Reports.end(), "Row 0: Can not find enum \"stbwmsepia\""),
            doc.Reports.end());
  EXPECT_EQ(schematest::XmlLintErrors(WriteDrawing(drawing)), "");
}

TEST(WordDrawing, PictureParts) {
  const struct {
    const char* What;
    const char* Xml;
    const char* Written;
  } cases[] = {
      {"a picture without children writes its required parts",
       "<pic:pic/>", "<pic:pic><pic:nvPicPr/><pic:blipFill/><pic:spPr/></pic:pic>"},
      {"non-visual picture properties are written with start and end tag",
       "<pic:pic><pic:nvPicPr><pic:cNvPr id=\"1\" name=\"x\"/><pic:cNvPicPr preferRelativeResize=\"0\">"
       "<a:picLocks noCrop=\"yes\" noMove=\"1\"/></pic:cNvPicPr></pic:nvPicPr></pic:pic>",
       "<pic:pic><pic:nvPicPr><pic:cNvPr id=\"1\" name=\"x\"/><pic:cNvPicPr preferRelativeResize=\"0\">"
       "<a:picLocks noMove=\"1\"/></pic:cNvPicPr></pic:nvPicPr><pic:blipFill/><pic:spPr/></pic:pic>"},
      {"children found whatever their prefix; macro and fPublished",
       "<pic:pic macro=\"m\" fPublished=\"1\"><xdr:nvPicPr><xdr:cNvPicPr preferRelativeResize=\"yes\"/>"
       "</xdr:nvPicPr></pic:pic>",
       "<pic:pic macro=\"m\" fPublished=\"1\"><pic:nvPicPr><pic:cNvPicPr></pic:cNvPicPr></pic:nvPicPr>"
       "<pic:blipFill/><pic:spPr/></pic:pic>"},
  };
  for (const auto& k : cases) {
    // Each row is read twice, by the reader that keeps prefixes and by the one that drops them,
    // and both must give the same output. That is how the xdr children of the last row count as
    // the picture's own.
    for (const bool wordLike : {false, true}) {
      TTestDoc doc;
      TCT_DrwPicture pict(&doc);
      drawingobjtest::ReadInto(doc, pict, k.Xml, wordLike);
      // Values that are no boolean, such as noCrop and preferRelativeResize given as yes, are
      // dropped without a report and are missing from the output.
      EXPECT_TRUE(doc.Reports.empty()) << k.What << ": " << doc.Reports.front();
      pict.CheckAssigned();
      TMemoryStream ms;
      {
        TXpgWriteXML w;
        w.SaveToStream(ms);
        // The attributes of the picture are written before its tag is opened, because the writer
        // puts waiting attributes on the next tag. Called after BeginTag, macro and fPublished
        // would miss the pic:pic element.
        pict.WriteAttributes(w);
        w.BeginTag(u"pic:pic");
        pict.Write(w);
        w.EndTag();
      }
      EXPECT_EQ(schematest::Body(ms.AsString()), k.Written)
          << k.What;
    }
  }
}
