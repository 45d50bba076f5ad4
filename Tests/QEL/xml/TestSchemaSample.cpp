// The generated class pattern on the generator's test unit
// (Tests/QEL/xml/schema/sample.schema): every attribute kind, both kinds
// of Create_, lists, text content, a choice group, verbatim elements.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "QEL/xml/TestSchemaSample_Gen.h"
#include "SchemaTestSupport.h"

using namespace schemasample;
using schematest::Body;
using schematest::ReadDrawing;
using schematest::TTestDoc;
using schematest::WriteElement;
using schematest::XmlLintErrors;

namespace {

using schematest::kA;

}  // namespace

// Each kind of field has its own mark for "not set": a reserved integer, 2 for the boolean without
// a default, NaN for the double, -1 for the enumeration. Fields with a schema default start at
// that default. CheckAssigned gives 0 only if all of them still hold these values, and then not
// even an empty tag is written.
TEST(SchemaSample, ConstructedStateWritesNothing) {
  TTestDoc doc;
  TCT_Sample s(&doc);
  EXPECT_EQ(s.FW, xpgQELCommon::XPGIntNotSet);
  EXPECT_EQ(s.FHexv, xpgQELCommon::XPGHexNotSet);
  EXPECT_EQ(s.FOn, 2);
  EXPECT_TRUE(s.FFlag);
  EXPECT_TRUE(std::isnan(s.FRatio));
  EXPECT_EQ(s.FMode, -1);
  EXPECT_EQ(s.FAlgn, xpgQELDrawingCommon::stpaCtr);
  EXPECT_EQ(s.FPos.nVal, -1);
  EXPECT_EQ(s.FDflt, u"abc");
  ASSERT_NE(s.FCells, nullptr) << "an always-present list";
  ASSERT_NE(s.FA_EG_SampleGroup, nullptr);
  // Unlike FCells, this list does not exist until the first row is read or created, so a null test
  // has to come before its use.
  EXPECT_EQ(s.FA_RowXpgList, nullptr);
  EXPECT_EQ(s.CheckAssigned(), 0);
  EXPECT_EQ(Body(WriteElement(s, u"a:sample")), "");
}

TEST(SchemaSample, EveryKindReadsAndWritesBack) {
  // Several values are spelled differently from how they are written: 0a0b0c comes back as 0A0B0C,
  // T as 1, false as 0 and GRAY as gray. The test therefore compares with a fixed text and not
  // with the input.
  const std::string in =
      "<a:sample " + kA + " xmlns:r=\"urn:r\" w=\"-12\" hexv=\"0a0b0c\" name=\"A &amp; B\" dflt=\"x\""
      " on=\"T\" flag=\"false\" ratio=\"1.5\" mode=\"GRAY\" algn=\"in\" pos=\"g1\" r:id=\"rId3\""
      " rot=\"5400000\"><a:item v=\"1\"/><a:opt v=\"2\"/><a:row v=\"3\"/><a:row v=\"4\"/>"
      "<a:cell v=\"5\"/><a:t>text &lt;1&gt;</a:t><a:two v=\"6\"/><plain v=\"7\"/></a:sample>";
  TTestDoc doc;
  TCT_Sample s(&doc);
  ReadDrawing(doc, &s, in);
  // The streamed Reports[0] is evaluated only when the expectation fails, so an empty list is not
  // indexed.
  EXPECT_TRUE(doc.Reports.empty()) << doc.Reports[0];
  EXPECT_EQ(s.FW, -12);
  EXPECT_EQ(s.FHexv, 0x0A0B0C);
  EXPECT_EQ(s.FName, u"A & B");
  EXPECT_EQ(s.FDflt, u"x");
  EXPECT_EQ(s.FOn, 1);
  EXPECT_FALSE(s.FFlag);
  EXPECT_DOUBLE_EQ(s.FRatio, 1.5);
  EXPECT_EQ(s.FMode, xpgQELDrawingCommon::stbwmGray);
  EXPECT_EQ(s.FAlgn, xpgQELDrawingCommon::stpaIn);
  EXPECT_EQ(s.FPos.nVal, 1);
  EXPECT_EQ(s.FR_Id, u"rId3");
  EXPECT_EQ(s.FRot, 5400000);
  ASSERT_NE(s.FA_Item, nullptr);
  EXPECT_EQ(s.FA_Item->FV, 1);
  EXPECT_TRUE(s.FA_Item->Available());
  ASSERT_EQ(s.FA_RowXpgList->Count(), 2);
  EXPECT_EQ(s.FA_RowXpgList->GetItems(1)->FV, 4);
  EXPECT_EQ(s.FCells->Count(), 1);
  EXPECT_EQ(s.FA_T, u"text <1>");
  EXPECT_NE(s.FA_EG_SampleGroup->FA_Two, nullptr);
  ASSERT_NE(s.FPlain, nullptr);
  EXPECT_EQ(s.FPlain->FV, 7);

  const std::string out = WriteElement(s, u"a:sample");
  EXPECT_EQ(Body(out),
            "<a:sample w=\"-12\" hexv=\"0A0B0C\" name=\"A &amp; B\" dflt=\"x\" on=\"1\" flag=\"0\""
            " ratio=\"1.5\" mode=\"gray\" algn=\"in\" pos=\"g1\" r:id=\"rId3\" rot=\"5400000\">"
            "<a:item v=\"1\"/><a:opt v=\"2\"/><a:row v=\"3\"/><a:row v=\"4\"/><a:cell v=\"5\"/>"
            "<a:t>text &lt;1&gt;</a:t><a:two v=\"6\"/><plain v=\"7\"/></a:sample>");

  // Clear drops the children made on demand, while the always-present list and the group stay and
  // are only emptied. Code that uses those two after Clear needs no null test.
  s.Clear();
  EXPECT_EQ(s.FW, xpgQELCommon::XPGIntNotSet);
  EXPECT_EQ(s.FA_Item, nullptr);
  EXPECT_EQ(s.FA_RowXpgList, nullptr);
  ASSERT_NE(s.FCells, nullptr);
  EXPECT_EQ(s.FCells->Count(), 0);
  EXPECT_EQ(s.FA_EG_SampleGroup->FA_Two, nullptr);
  EXPECT_EQ(s.CheckAssigned(), 0);
}

TEST(SchemaSample, UnparsableValuesAndDefaults) {
  TTestDoc doc;
  TCT_Sample s(&doc);
  ReadDrawing(doc, &s,
              "<a:sample " + kA + " w=\"x\" hexv=\"xyz\" on=\"maybe\" flag=\"maybe\" ratio=\"nan\""
              " algn=\"ctr\" rot=\"0\" dflt=\"abc\" pos=\"\"/>");
  // A value that cannot be parsed becomes 0 and not the "not set" mark, so the attribute counts as
  // present and is written back as w="0".
  EXPECT_EQ(s.FW, 0);
  EXPECT_EQ(s.FHexv, 0);
  EXPECT_EQ(s.FOn, 0) << "no schema default: false";
  EXPECT_TRUE(s.FFlag) << "the schema default";
  // NaN marks an absent ratio. Were the text nan stored as such, the attribute would vanish on
  // writing; it is read as 0 instead.
  EXPECT_EQ(s.FRatio, 0.0);
  EXPECT_EQ(s.FPos.nVal, -1);
  // Values equal to their defaults are not written.
  EXPECT_EQ(Body(WriteElement(s, u"a:sample")),
            "<a:sample w=\"0\" hexv=\"000000\" on=\"0\" ratio=\"0\"/>");
}

TEST(SchemaSample, CreateKindsAndChoice) {
  TTestDoc doc;
  TCT_Sample s(&doc);
  TCT_SampleItem* a = s.Create_A_Item();
  TCT_SampleItem* b = s.Create_A_Item();
  // The two pointers are compared by address only. FA_Item now holds b, so nothing may be read
  // through a any more.
  EXPECT_NE(a, b) << "Create_A_ makes a new child";
  EXPECT_EQ(s.FA_Item.get(), b);
  s.Free_Item();
  EXPECT_EQ(s.FA_Item, nullptr);
  // Creating the child is enough to have it written: no attribute is set on it, yet the output
  // below has an empty a:opt.
  TCT_SampleItem* o = s.Create_Opt();
  EXPECT_EQ(s.Create_Opt(), o) << "Create_ returns the child that is there";
  EXPECT_EQ(s.Create_A_RowXpgList(), s.Create_A_RowXpgList());
  s.Create_A_RowXpgList()->Add()->FV = 9;
  s.Create_A_RowXpgList()->Add();  // v not set: written without the marker

  TEG_SampleGroup& g = *s.FA_EG_SampleGroup;
  g.Create_One()->FV = 1;
  // Making one member of the choice removes the other: One, with its v of 1, is gone and only
  // a:two is written. The group object itself stays, so the reference g remains valid.
  g.Create_Two();
  EXPECT_EQ(g.FA_One, nullptr);
  EXPECT_NE(g.FA_Two, nullptr);
  EXPECT_EQ(Body(WriteElement(s, u"a:sample")),
            "<a:sample><a:opt/><a:row v=\"9\"/><a:row/><a:two/></a:sample>");
}

TEST(SchemaSample, VerbatimElementsAndSingleAttribute) {
  TTestDoc doc;
  TCT_SampleAny s(&doc);
  ReadDrawing(doc, &s, "<a:any " + kA + " other=\"1\" id=\"2\"><x/><y z=\"1\">t</y></a:any>");
  ASSERT_EQ(doc.Reports.size(), 1u);
  EXPECT_EQ(doc.Reports[0], "Row 0: Unknown Attribute \"other\"");
  // The namespace declaration does not count as the first attribute; other does. The id after it
  // is neither stored nor reported, which is why there is just one report and the tag is written
  // without attributes.
  EXPECT_EQ(s.FId, u"") << "only the first attribute is looked at";
  EXPECT_EQ(s.FAnyElements->Count(), 2);
  EXPECT_EQ(Body(WriteElement(s, u"a:any")), "<a:any><x/><y z=\"1\">t</y></a:any>");
}

TEST(SchemaSample, SharedLocalNamesAreTakenApartByPrefix) {
  TTestDoc doc;
  TCT_SampleShared s(&doc);
  // The prefixed o:id and b:dup come before their a: or unprefixed namesakes, so a match on the
  // local name alone would fill the wrong member. p:id and c:dup share the local names under
  // prefixes the class does not know.
  ReadDrawing(doc, &s,
              "<a:s " + kA + " xmlns:o=\"urn:o\" xmlns:b=\"urn:b\" o:id=\"2\" id=\"1\" p:id=\"3\">"
              "<b:dup v=\"2\"/><a:dup v=\"1\"/><c:dup/></a:s>");
  EXPECT_EQ(s.FId, u"1");
  EXPECT_EQ(s.FO_Id, u"2");
  ASSERT_NE(s.FA_Dup, nullptr);
  ASSERT_NE(s.FB_Dup, nullptr);
  EXPECT_EQ(s.FA_Dup->FV, 1);
  EXPECT_EQ(s.FB_Dup->FV, 2);
  ASSERT_EQ(doc.Reports.size(), 2u);
  EXPECT_EQ(doc.Reports[0], "Row 0: Unknown Attribute \"p:id\"");
  EXPECT_EQ(doc.Reports[1], "Row 0: Unknown Element \"c:dup\"");
  // Members are written in the order of the class, not in the order read: id comes before o:id and
  // a:dup before b:dup. The two reported names are lost.
  EXPECT_EQ(Body(WriteElement(s, u"a:s")),
            "<a:s id=\"1\" o:id=\"2\"><a:dup v=\"1\"/><b:dup v=\"2\"/></a:s>");
}
