// DrawingML colour classes: reading, writing back, the colour-transform
// list, the hand-written accessors, extension lists and relative rectangles.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "QEL/xml/xpgQELDrawingCommon.h"
#include "SchemaTestSupport.h"

using namespace xpgQELDrawingCommon;
using schematest::Body;
using schematest::ReadDrawing;
using schematest::TTestDoc;
using schematest::WriteElement;
using schematest::XmlLintErrors;

namespace {

using schematest::kA;

// The one report of reading AXml (the read itself never raises).
std::string ReadReport(const std::string& AXml) {
  // A fresh part object gives each call its own list of reports, so the count checked at the end
  // covers this one read.
  TTestDoc doc;
  TCT_Color c(&doc);
  // An exception becomes text as well, so a read that raises shows up in the caller's comparison
  // as "(exception) ..." and does not end the test.
  try {
    ReadDrawing(doc, &c, AXml);
  } catch (const QELException& e) {
    return std::string("(exception) ") + e.what();
  }
  // Anything but exactly one report gives a text such as "(0 reports)", which equals no expected
  // message. Callers therefore check the number of reports and the wording in one comparison.
  return doc.Reports.size() == 1 ? doc.Reports[0] : "(" + std::to_string(doc.Reports.size()) + " reports)";
}

}  // namespace

TEST(DrawingColors, SchemeColorWithLumModRoundTrips) {
  const std::string xml =
      "<a:solidFill " + kA + "><a:schemeClr val=\"accent1\"><a:lumMod val=\"75000\"/>"
      "</a:schemeClr></a:solidFill>";
  TTestDoc doc;
  TCT_Color c(&doc);
  ReadDrawing(doc, &c, xml);
  EXPECT_TRUE(doc.Reports.empty());
  TCT_SchemeColor* s = c.FA_EG_ColorChoice->FA_SchemeClr.get();
  // The pointer is dereferenced from here on, so a missing member has to stop the test.
  ASSERT_NE(s, nullptr);
  EXPECT_TRUE(s->Available());
  EXPECT_EQ(s->FVal, stscvAccent1);
  // The plain number fixes the ordinal itself, not only the name; inserting a value before accent1
  // in the enumeration would fail here.
  EXPECT_EQ(s->FVal, 4);
  ASSERT_EQ(s->FA_EG_ColorTransform->Count(), 1);
  EXPECT_EQ(s->FA_EG_ColorTransform->Names(0), u"lumMod");
  // A transform keeps its value as the text that was read. Numbers are made only by accessors such
  // as GetAsInteger.
  EXPECT_EQ(s->FA_EG_ColorTransform->Values(0), u"75000");

  const std::string out = WriteElement(c, u"a:solidFill");
  EXPECT_EQ(XmlLintErrors(out), "");
  EXPECT_EQ(Body(out),
            "<a:solidFill><a:schemeClr val=\"accent1\"><a:lumMod val=\"75000\"/></a:schemeClr>"
            "</a:solidFill>");

  // read -> write -> read gives the same colour.
  TTestDoc doc2;
  TCT_Color c2(&doc2);
  const std::string body = Body(out);
  // Body removes the a:root wrapper and with it the declaration of the "a" prefix. The opening tag
  // is therefore rebuilt with kA, and the rest of the body, starting at ">", is appended
  // unchanged.
  ReadDrawing(doc2, &c2, "<a:solidFill " + kA + body.substr(std::string("<a:solidFill").size()));
  EXPECT_TRUE(doc2.Reports.empty());
  ASSERT_NE(c2.FA_EG_ColorChoice->FA_SchemeClr, nullptr);
  EXPECT_EQ(c2.FA_EG_ColorChoice->FA_SchemeClr->FVal, stscvAccent1);
  EXPECT_EQ(c2.FA_EG_ColorChoice->FA_SchemeClr->FA_EG_ColorTransform->FItems,
            s->FA_EG_ColorTransform->FItems);
  // The second output is compared in full, declaration and wrapper included, so writing has to be
  // stable from the first round on.
  EXPECT_EQ(WriteElement(c2, u"a:solidFill"), out);
}

// Elements are matched by local name, so the same colour is read under the DrawingML prefix, under
// a foreign one and under none. The output carries the prefix of the name passed for writing and
// of the schema classes, here "a:" for all three inputs.
TEST(DrawingColors, SrgbColorUnderAnyPrefix) {
  for (const char* prefix : {"a:", "p:", ""}) {
    const std::string p = prefix;
    // Without a prefix there is nothing to declare, and the start tag becomes "<fgClr >", which is
    // still well-formed.
    const std::string ns = p == "a:" ? kA : p == "p:" ? "xmlns:p=\"urn:p\"" : "";
    TTestDoc doc;
    TCT_Color c(&doc);
    ReadDrawing(doc, &c,
                "<" + p + "fgClr " + ns + "><" + p + "srgbClr val=\"FF8000\"><" + p +
                    "lumMod val=\"60000\"/></" + p + "srgbClr></" + p + "fgClr>");
    EXPECT_TRUE(doc.Reports.empty()) << prefix;
    TCT_SRgbColor* s = c.FA_EG_ColorChoice->FA_SrgbClr.get();
    ASSERT_NE(s, nullptr) << prefix;
    EXPECT_EQ(s->FVal, 0xFF8000);
    EXPECT_EQ(s->FA_EG_ColorTransform->GetAsInteger(u"lumMod"), 60000);
    EXPECT_EQ(Body(WriteElement(c, u"a:fgClr")),
              "<a:fgClr><a:srgbClr val=\"FF8000\"><a:lumMod val=\"60000\"/></a:srgbClr></a:fgClr>");
  }
}

TEST(DrawingColors, AttributeConversions) {
  struct Case {
    const char* Xml;  // inside <a:fgClr>
    const char* Written;
  };
  // The pairs show what reading changes. A component "x" becomes 0, hexadecimal "zz" becomes
  // 000000 and "ff" is padded to 0000FF. Attributes come out in the order of the class, so val
  // precedes lastClr even when read after it, and "DKBLUE" is found without regard to case and
  // written in the spelling of the table.
  const Case cases[] = {
      {"<a:scrgbClr r=\"50000\" g=\"x\" b=\"100000\"/>", "<a:scrgbClr r=\"50000\" g=\"0\" b=\"100000\"/>"},
      {"<a:srgbClr val=\"zz\"/>", "<a:srgbClr val=\"000000\"/>"},
      {"<a:srgbClr val=\"ff\"/>", "<a:srgbClr val=\"0000FF\"/>"},
      {"<a:hslClr hue=\"14400000\" sat=\"100000\" lum=\"50000\"/>",
       "<a:hslClr hue=\"14400000\" sat=\"100000\" lum=\"50000\"/>"},
      {"<a:sysClr val=\"windowText\" lastClr=\"000000\"/>",
       "<a:sysClr val=\"windowText\" lastClr=\"000000\"/>"},
      {"<a:sysClr lastClr=\"1F2E3D\" val=\"3dDkShadow\"/>",
       "<a:sysClr val=\"3dDkShadow\" lastClr=\"1F2E3D\"/>"},
      {"<a:prstClr val=\"DKBLUE\"/>", "<a:prstClr val=\"dkBlue\"/>"},
      {"<a:schemeClr val=\"phClr\"><a:gray/><a:comp/></a:schemeClr>",
       "<a:schemeClr val=\"phClr\"><a:gray/><a:comp/></a:schemeClr>"},
  };
  for (const Case& k : cases) {
    TTestDoc doc;
    TCT_Color c(&doc);
    ReadDrawing(doc, &c, "<a:fgClr " + kA + ">" + k.Xml + "</a:fgClr>");
    // Unreadable numbers are replaced silently, whereas an unknown enumeration text is reported,
    // as UnknownEnumerationTextIsReported shows.
    EXPECT_TRUE(doc.Reports.empty()) << k.Xml;
    const std::string out = WriteElement(c, u"a:fgClr");
    EXPECT_EQ(Body(out), std::string("<a:fgClr>") + k.Written + "</a:fgClr>") << k.Xml;
    EXPECT_EQ(XmlLintErrors(out), "");
  }
}

TEST(DrawingColors, UnknownEnumerationTextIsReported) {
  // The message quotes the identifier that was looked for, which is the abbreviation of the type
  // followed by the attribute text: "stscv" and "accent7".
  EXPECT_EQ(ReadReport("<a:fgClr " + kA + "><a:schemeClr val=\"accent7\"/></a:fgClr>"),
            "Row 0: Can not find enum \"stscvaccent7\"");
  EXPECT_EQ(ReadReport("<a:fgClr " + kA + "><a:prstClr val=\"notacolour\"/></a:fgClr>"),
            "Row 0: Can not find enum \"stpcvnotacolour\"");
  // A system colour name is no scheme colour, although both use "stscv".
  EXPECT_EQ(ReadReport("<a:fgClr " + kA + "><a:schemeClr val=\"window\"/></a:fgClr>"),
            "Row 0: Can not find enum \"stscvwindow\"");
}

TEST(DrawingColors, NotSetValuesAreNeverWritten) {
  TTestDoc doc;
  TCT_Color c(&doc);
  TEG_ColorChoice& g = *c.FA_EG_ColorChoice;
  // Two members made while reading are both kept (Create_ would clear).
  g.FA_ScrgbClr = std::make_unique<TCT_ScRgbColor>(&doc);
  // Only the green component gets a value; the expected output has no r or b attribute, so a
  // component that is not set is left out and not written as 0.
  g.FA_ScrgbClr->FG = 100000;
  // An HSL colour without any value is still written, as an empty a:hslClr, unlike the a:srgbClr
  // and a:prstClr members below, which vanish as whole elements.
  g.FA_HslClr = std::make_unique<TCT_HslColor>(&doc);
  g.FA_SysClr = std::make_unique<TCT_SystemColor>(&doc);
  g.FA_SysClr->FLastClr = 0x123456;
  g.FA_PrstClr = std::make_unique<TCT_PresetColor>(&doc);
  g.FA_PrstClr->FVal = static_cast<TST_PresetColorVal>(500);  // out of range
  g.FA_SrgbClr = std::make_unique<TCT_SRgbColor>(&doc);      // no value: not written
  const std::string out = WriteElement(c, u"a:fgClr");
  EXPECT_EQ(out.find("2147483632"), std::string::npos);
  EXPECT_EQ(out.find("FFFFFFF0"), std::string::npos);
  EXPECT_EQ(Body(out),
            "<a:fgClr><a:scrgbClr g=\"100000\"/><a:hslClr/><a:sysClr lastClr=\"123456\"/></a:fgClr>");
  EXPECT_EQ(XmlLintErrors(out), "");
}

TEST(DrawingColors, ChoiceGroup) {
  TTestDoc doc;
  TEG_ColorChoice g(&doc);
  // CheckAssigned comes before Assigned here as it does in WriteElement, where the result of the
  // check decides whether the element is written.
  EXPECT_EQ(g.CheckAssigned(), 0);
  EXPECT_FALSE(g.Assigned());
  TCT_Color holder(&doc);
  EXPECT_EQ(Body(WriteElement(holder, u"a:fgClr")), "") << "an empty colour is not written";

  TCT_SchemeColor* s = g.Create_SchemeClr();
  EXPECT_EQ(g.Create_SchemeClr(), s) << "returns the member that is there";
  s->FVal = stscvTx2;
  // Creating this member frees the scheme colour, so s must not be used after this line. The same
  // holds for r after Clear.
  TCT_SRgbColor* r = g.Create_SrgbClr();
  EXPECT_EQ(g.FA_SchemeClr, nullptr) << "a new member frees the other";
  EXPECT_EQ(g.FA_SrgbClr.get(), r);
  g.Clear();
  EXPECT_EQ(g.FA_SrgbClr, nullptr);
}

TEST(DrawingColors, ColorTransformList) {
  TTestDoc doc;
  TCT_SchemeColor s(&doc);
  // The list holds one case for each accessor below: a name that occurs twice (places 0 and 2), a
  // transform without a value (place 1) and a value that is no number (place 3).
  ReadDrawing(doc, &s,
              "<a:schemeClr " + kA + " val=\"bg1\"><a:lumMod val=\"50000\"/><a:gray/>"
                  "<a:lumMod val=\"20000\"/><a:alpha val=\"x\"/></a:schemeClr>");
  EXPECT_TRUE(doc.Reports.empty());
  TEG_ColorTransform& t = *s.FA_EG_ColorTransform;
  ASSERT_EQ(t.Count(), 4);
  EXPECT_EQ(t.Names(1), u"gray") << "a transform without a value keeps its place";
  EXPECT_EQ(t.Values(1), u"");
  // Find gives the place of the first match and regards case, so "lummod" is not found and gives
  // -1.
  EXPECT_EQ(t.Find(u"lumMod"), 0);
  EXPECT_EQ(t.Find(u"lummod"), -1);
  EXPECT_EQ(t.GetAsInteger(u"lumMod"), 50000);
  // GetAsInteger gives 0 both for a value that is no number and for a missing transform. Find can
  // tell them apart: alpha has a place in the list, tint has none.
  EXPECT_EQ(t.GetAsInteger(u"alpha"), 0);
  EXPECT_EQ(t.GetAsInteger(u"tint"), 0);
  // GetAsDouble marks a missing transform with NaN, where the integer accessor gives 0.
  EXPECT_TRUE(std::isnan(t.GetAsDouble(u"tint")));
  EXPECT_DOUBLE_EQ(t.GetAsDouble(u"lumMod"), 50000.0);
  // Setting changes the first transform of that name only; the second lumMod at place 2 keeps
  // 20000.
  t.SetAsInteger(u"lumMod", 1);
  EXPECT_EQ(t.Values(0), u"1");
  EXPECT_EQ(t.Values(2), u"20000");
  // No tint is in the list yet, so it is appended after the four that were read, at place 4. The
  // next call finds it there and replaces its value.
  t.SetAsDouble(u"tint", 2.5);
  EXPECT_EQ(t.Values(4), u"2") << "halves round to even";
  t.SetAsDouble(u"tint", 3.5);
  EXPECT_EQ(t.Values(4), u"4");
  // Setting NaN leaves the stored value as it was.
  t.SetAsDouble(u"tint", std::nan(""));
  EXPECT_EQ(t.Values(4), u"4");
  // A number beyond the 32-bit range is limited to the largest integer, 2147483647.
  t.SetAsDouble(u"shade", 1e30);
  EXPECT_EQ(t.Values(5), u"2147483647");
  // The order of the list is the order of writing, and alpha keeps its text "x" because reading it
  // as a number did not change it.
  EXPECT_EQ(Body(WriteElement(s, u"a:schemeClr")),
            "<a:schemeClr val=\"bg1\"><a:lumMod val=\"1\"/><a:gray/><a:lumMod val=\"20000\"/>"
            "<a:alpha val=\"x\"/><a:tint val=\"4\"/><a:shade val=\"2147483647\"/></a:schemeClr>");
  t.Clear();
  EXPECT_EQ(t.CheckAssigned(), 0);
}

TEST(DrawingColors, RgbAndHslAccessors) {
  TTestDoc doc;
  TCT_ScRgbColor c(&doc);
  // A component runs from 0 to 100000 for a byte from 0 to 255.
  c.SetRGB(0xFFFFFF);
  EXPECT_EQ(c.FR, 100000);
  EXPECT_EQ(c.FG, 100000);
  EXPECT_EQ(c.FB, 100000);
  // Conversion must round so that each byte comes back. 0x7F is 127, or 49803.92 in units of
  // 100000; cutting off the fraction both ways would return 126.
  for (int32_t rgb : {0x000000, 0xFFFFFF, 0x123456, 0x80FF01, 0x7F7F7F})
  {
    c.SetRGB(rgb);
    EXPECT_EQ(c.GetRGB(), rgb);
  }
  c.FR = 250000;  // beyond 100 %: clamped, not spilled into the next byte
  c.FG = -5;
  c.FB = XPGIntNotSet;
  // The value that marks a component as not set is treated like any large number: blue becomes FF,
  // as red does from 250000, while the negative green becomes 00.
  EXPECT_EQ(c.GetRGB(), 0xFF00FF);

  TCT_HslColor h(&doc);
  h.FHue = 21600000;  // 360 degrees
  h.FSat = 100000;
  h.FLum = 50000;
  // A full circle gives 255 and does not wrap to 0. Lightness 50000 is 127.5 of 255 and rounds up
  // to 128.
  EXPECT_EQ(h.GetHSL(), (255 << 16) | (255 << 8) | 128);
  h.FHue = 10800000;  // 180 degrees
  h.FLum = 0;
  EXPECT_EQ(h.GetHSL(), (128 << 16) | (255 << 8));
  for (int32_t hsl : {0x000000, 0xFFFFFF, 0x2A80C0})
  {
    h.SetHSL(hsl);
    EXPECT_EQ(h.GetHSL(), hsl);
  }
}

TEST(DrawingColors, ExtensionsKeepTheirChildren) {
  TTestDoc doc;
  TEG_OfficeArtExtensionList list(&doc);
  // The second extension uses another prefix and namespace but is still taken as an extension, and
  // it is written back as a:ext.
  ReadDrawing(doc, &list,
              "<a:extLst " + kA + " xmlns:x=\"urn:x\"><a:ext uri=\"{A}\"><x:one k=\"1\">t1</x:one>"
                  "<x:two/></a:ext><b:ext xmlns:b=\"urn:b\" uri=\"{B}\"><x:three/></b:ext></a:extLst>");
  EXPECT_TRUE(doc.Reports.empty());
  // Each a:ext stays its own object, whatever its prefix.
  ASSERT_NE(list.FA_ExtXpgList, nullptr);
  ASSERT_EQ(list.FA_ExtXpgList->Count(), 2);
  // GetA_Ext gives the first extension of the list; the others are reached through FA_ExtXpgList.
  TCT_OfficeArtExtension* e = list.GetA_Ext();
  EXPECT_EQ(e->FUri, u"{A}");
  ASSERT_EQ(e->FAnyElements->Count(), 2);
  // Children of an extension are kept as generic elements under their full name, prefix included,
  // so that they can be written back as read.
  EXPECT_EQ(e->FAnyElements->Items(0)->FElementName, u"x:one");
  EXPECT_EQ(e->FAnyElements->Items(0)->FContent, u"t1");
  EXPECT_EQ(list.FA_ExtXpgList->GetItems(1)->FUri, u"{B}");

  const std::string out = WriteElement(list, u"a:extLst");
  EXPECT_EQ(XmlLintErrors(out), "");
  EXPECT_NE(Body(out).find("<a:ext uri=\"{A}\"><x:one k=\"1\">t1</x:one><x:two/></a:ext>"),
            std::string::npos);
  EXPECT_NE(Body(out).find("<a:ext uri=\"{B}\"><x:three/></a:ext>"), std::string::npos);

  // Made through the interface: each Create_A_Ext adds an extension.
  TEG_OfficeArtExtensionList made(&doc);
  // Unlike the Create_ methods of the colour choice, which return the member already there, this
  // one appends on each call.
  made.Create_A_Ext()->FUri = u"{1}";
  made.Create_A_Ext();
  EXPECT_EQ(made.FA_ExtXpgList->Count(), 2);
  EXPECT_EQ(Body(WriteElement(made, u"a:extLst")), "<a:extLst><a:ext uri=\"{1}\"/><a:ext/></a:extLst>");
  // An unknown element in the list is reported, its content offered to it.
  TTestDoc doc2;
  TEG_OfficeArtExtensionList l2(&doc2);
  ReadDrawing(doc2, &l2, "<a:extLst " + kA + "><a:bogus><a:ext uri=\"{C}\"/></a:bogus></a:extLst>");
  ASSERT_EQ(doc2.Reports.size(), 1u);
  EXPECT_EQ(doc2.Reports[0], "Row 0: Unknown Element \"a:bogus\"");
  // The a:ext inside the unknown element ends up in the list itself, so the wrapper is lost but
  // its content is kept.
  ASSERT_NE(l2.GetA_Ext(), nullptr);
  EXPECT_EQ(l2.GetA_Ext()->FUri, u"{C}");
}

TEST(DrawingColors, RelativeRect) {
  TTestDoc doc;
  TCT_RelativeRect r(&doc);
  EXPECT_EQ(r.CheckAssigned(), 0);
  EXPECT_EQ(Body(WriteElement(r, u"a:fillRect")), "") << "nothing to write";
  ReadDrawing(doc, &r, "<a:srcRect " + kA + " t=\"5\" l=\"-2\" b=\"0\" q=\"1\"/>");
  ASSERT_EQ(doc.Reports.size(), 1u);
  EXPECT_EQ(doc.Reports[0], "Row 0: Unknown Attribute \"q\"");
  // The arguments are not in the order l, t, r, b: the top value 5 stands third. The right edge,
  // absent from the input, compares as 0.
  EXPECT_TRUE(r.Equal(-2, 0, 5, 0));
  // Only l and t count. An edge of 0 is the same as one that is not set, so the b="0" that was
  // read is not written.
  EXPECT_EQ(r.CheckAssigned(), 2);
  EXPECT_EQ(Body(WriteElement(r, u"a:srcRect")), "<a:srcRect l=\"-2\" t=\"5\"/>");
  EXPECT_TRUE(r.SetValues(0, 0, 0, 0));
  EXPECT_EQ(r.CheckAssigned(), 0);

  // A holder that always writes the rectangle gets an element without
  // attributes.
  TMemoryStream ms;
  {
    TXpgWriteXML w;
    w.SaveToStream(ms);
    // Attributes are handed to the writer before the tag they belong to, so WriteAttributes has to
    // precede SimpleTag.
    r.WriteAttributes(w);
    w.SimpleTag(u"a:fillRect");
  }
  EXPECT_EQ(Body(ms.AsString()), "<a:fillRect/>");
}
