// DrawingML non-visual properties, shape styles and shapes: what is always
// written, the references of a style, and names read by their local names.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DrawingObjectTest.h"

using namespace xpgQELDrawingCommon;
using drawingobjtest::ReadInto;
using drawingobjtest::RoundTripAs;
using drawingobjtest::Written;
using schematest::TTestDoc;

// The id and the name are always written, even an empty name, while an empty descr and hidden="0"
// are left out. hidden="true" comes back as 1, and an unknown attribute is reported without
// disturbing the others.
TEST(DrawingNonVisual, DrawingPropertiesReadAndWrittenBack) {
  const struct {
    const char* Xml;
    const char* Written;
    const char* Report;
  } cases[] = {
      {"<pic:cNvPr id=\"4\" name=\"Picture 4\" descr=\"\" hidden=\"0\"/>", "<pic:cNvPr id=\"4\" name=\"Picture 4\"/>",
       ""},
      {"<pic:cNvPr id=\"1\" name=\"\" descr=\"A &amp; B\" hidden=\"true\" title=\"t\"/>",
       "<pic:cNvPr id=\"1\" name=\"\" descr=\"A &amp; B\" hidden=\"1\"/>", "Row 0: Unknown Attribute \"title\""},
      {"<pic:cNvPr id=\"2\" name=\"n\"><a:hlinkClick r:id=\"rId5\" tooltip=\"go\"/></pic:cNvPr>",
       "<pic:cNvPr id=\"2\" name=\"n\"><a:hlinkClick r:id=\"rId5\" tooltip=\"go\"/></pic:cNvPr>", ""},
  };
  for (const auto& k : cases) {
    // Attributes such as title have no prefix, so here even the text of the reports must be the
    // same in both readings.
    for (const bool wordLike : {false, true}) {
      std::vector<std::string> reports;
      std::string written = RoundTripAs<TCT_NonVisualDrawingProps>(k.Xml, "pic:cNvPr", &reports, wordLike);
      EXPECT_EQ(written, k.Written) << k.Xml << (wordLike ? " (prefixes dropped)" : "");
      if (*k.Report)
        EXPECT_EQ(reports, std::vector<std::string>{k.Report});
      else
        EXPECT_TRUE(reports.empty()) << k.Xml << ": " << reports.front();
    }
  }
  TTestDoc doc;
  // Never read into and never set: the required id must come out as 0 and not as the internal
  // marker.
  TCT_NonVisualDrawingProps fresh(&doc);
  EXPECT_EQ(Written(fresh, "pic:cNvPr"), "<pic:cNvPr id=\"0\" name=\"\"/>") << "no not-set marker is written";
}

TEST(DrawingNonVisual, ShapeStyleReferences) {
  // Complete and in the order of the writer, so the output can be compared with the input itself.
  // The idx of fontRef is a word, while the other three are numbers.
  const std::string style =
      "<pic:style><a:lnRef idx=\"2\"><a:schemeClr val=\"accent1\"/></a:lnRef><a:fillRef idx=\"1\"/>"
      "<a:effectRef idx=\"0\"/><a:fontRef idx=\"minor\"><a:schemeClr val=\"lt1\"/></a:fontRef></pic:style>";
  for (const bool wordLike : {false, true}) {
    std::vector<std::string> reports;
    EXPECT_EQ(RoundTripAs<TCT_ShapeStyle>(style, "pic:style", &reports, wordLike), style);
    EXPECT_TRUE(reports.empty());
  }
  std::vector<std::string> reports;
  // The unknown element is skipped, and the colour after it is still read. The two references
  // missing from the input are written as empty elements.
  EXPECT_EQ(RoundTripAs<TCT_ShapeStyle>(
                "<pic:style><a:lnRef idx=\"1\"><a:foo/><a:srgbClr val=\"00FF00\"/></a:lnRef>"
                "<a:fontRef idx=\"none\"/></pic:style>",
                "pic:style", &reports),
            "<pic:style><a:lnRef idx=\"1\"><a:srgbClr val=\"00FF00\"/></a:lnRef><a:fillRef/><a:effectRef/>"
            "<a:fontRef idx=\"none\"/></pic:style>");
  EXPECT_EQ(reports, std::vector<std::string>{"Row 0: Unknown Element \"a:foo\""});
  // An unknown idx leaves the attribute unset, so a:fontRef is written without it. The report
  // joins the type prefix stfci and the text major2.
  EXPECT_EQ(RoundTripAs<TCT_ShapeStyle>("<pic:style><a:fontRef idx=\"major2\"/></pic:style>", "pic:style",
                                        &reports),
            "<pic:style><a:lnRef/><a:fillRef/><a:effectRef/><a:fontRef/></pic:style>");
  EXPECT_EQ(reports, std::vector<std::string>{"Row 0: Can not find enum \"stfcimajor2\""});

  TTestDoc doc;
  TCT_ShapeStyle empty(&doc);
  EXPECT_EQ(empty.CheckAssigned(), 0) << "a style without references is not written by its holder";
}

// Elements are read by their local names, so xdr: children are accepted but written with the pic:
// prefix. fLocksText="1" is the default and is dropped, and a text body gets an a:lstStyle even if
// it had none.
TEST(DrawingNonVisual, ShapeWritesItsRequiredParts) {
  const struct {
    const char* Xml;
    const char* Written;
  } cases[] = {
      {"<xdr:sp fLocksText=\"0\"/>", "<xdr:sp fLocksText=\"0\"><pic:nvSpPr/><pic:spPr/></xdr:sp>"},
      {"<xdr:sp fLocksText=\"1\" macro=\"m\"/>", "<xdr:sp macro=\"m\"><pic:nvSpPr/><pic:spPr/></xdr:sp>"},
      {"<xdr:sp><xdr:nvSpPr><xdr:cNvPr id=\"3\" name=\"Box\"/><xdr:cNvSpPr txBox=\"1\"><a:spLocks noGrp=\"1\"/>"
       "</xdr:cNvSpPr></xdr:nvSpPr><xdr:spPr><a:prstGeom prst=\"rect\"/></xdr:spPr><xdr:txBody><a:bodyPr/>"
       "<a:p><a:r><a:t>Hi</a:t></a:r></a:p></xdr:txBody></xdr:sp>",
       "<xdr:sp><pic:nvSpPr><pic:cNvPr id=\"3\" name=\"Box\"/><pic:cNvSpPr txBox=\"1\"><a:spLocks noGrp=\"1\"/>"
       "</pic:cNvSpPr></pic:nvSpPr><pic:spPr><a:prstGeom prst=\"rect\"/></pic:spPr><pic:txBody><a:bodyPr/>"
       "<a:lstStyle/><a:p><a:r><a:t>Hi</a:t></a:r></a:p></pic:txBody></xdr:sp>"},
  };
  for (const auto& k : cases) {
    for (const bool wordLike : {false, true}) {
      TTestDoc doc;
      TCT_Shape shape(&doc);
      ReadInto(doc, shape, k.Xml, wordLike);
      EXPECT_TRUE(doc.Reports.empty()) << k.Xml << ": " << doc.Reports.front();
      // A shape always has its required parts to write.
      shape.CheckAssigned();
      // Set by hand after CheckAssigned: the first two shapes have no children in the input, yet
      // nvSpPr and spPr must still be written.
      shape.FAssigneds.Include(xaElements);
      TMemoryStream ms;
      {
        TXpgWriteXML w;
        w.SaveToStream(ms);
        // The caller supplies the tag of the shape itself, which is why it keeps xdr: while its
        // children do not.
        XPGWriteChild(w, shape, u"xdr:sp");
      }
      std::string body = ms.AsString();
      body = schematest::Body(body);
      EXPECT_EQ(body, k.Written) << k.Xml;
    }
  }
}
