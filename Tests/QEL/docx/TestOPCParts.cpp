// The schema classes of relationships parts and of "[Content_Types].xml":
// what is read (names matched exactly by local name), what is reported, and
// what is written (attribute and element order).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Platform/Streams.h"
#include "Platform/Strings.h"
#include "QEL/docx/xpgQELParseContentType.h"
#include "QEL/docx/xpgQELParseOPC.h"

namespace {

using xpgQELParseContentType::TXPGDocContentType;
using xpgQELParseOPC::TCT_Relationship;
using xpgQELParseOPC::TXPGDocOPC;

// A part read from text, its reports collected.
struct TPartsReports {
  // Texts in the order they were reported, so a test can compare the whole sequence and notice an
  // extra report as well as a missing one.
  std::vector<std::u16string> Texts;
};

// Works for both document classes, which share FErrors and LoadFromStream without this helper
// needing a common base.
template <typename TDoc>
void PartsLoad(TDoc& ADoc, const std::string& AXml, TPartsReports* AReports = nullptr)
{
  if (AReports) {
    TXpgPErrors* errors = ADoc.FErrors;
    // The handler takes its text from the error object at the moment of each report. It stays on
    // the document after this function returns, so AReports must outlive any further loading; both
    // are captured as pointers.
    errors->SetErrorEvent([errors, AReports](TObject*) { AReports->Texts.push_back(errors->GetErrorText()); });
  }
  TReadOnlyMemoryStream s(AXml.data(), int64_t(AXml.size()));
  ADoc.LoadFromStream(s);
}

// Gives the written bytes unchanged, so tests can compare the order of attributes, the escaping
// and the line ends exactly.
template <typename TDoc>
std::string PartsSave(TDoc& ADoc)
{
  TMemoryStream ms;
  ADoc.SaveToStream(ms);
  return ms.AsString();
}

// Mixes valid entries with wrong names and modes in one part, to show that an unknown name is
// reported and passed over while the entries around it are still read.
TEST(OPCParts, RelationshipsAreReadByExactLocalNames)
{
  TXPGDocOPC doc;
  TPartsReports reports;
  PartsLoad(doc,
            "<?xml version=\"1.0\"?>"
            "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\" a=\"1\">"
            "<Relationship Id=\"rId1\" Type=\"t1\" Target=\"word/document.xml\"/>"
            "<Relationship Id=\"rId2\" Type=\"t2\" Target=\"http://x/\" TargetMode=\"external\"/>"
            "<Relationship Id=\"rId3\" Type=\"t3\" Target=\"a.xml\" TargetMode=\"Internal\">text<child/></Relationship>"
            "<Relationship dI=\"rId4\" Type=\"t4\" Target=\"b.xml\" TargetMode=\"Sideways\"/>"
            "<Other Id=\"x\"><Relationship Id=\"inner\"/></Other>"
            "<relationship Id=\"lower\"/>"
            "</Relationships>",
            &reports);
  ASSERT_NE(doc.GetRelationships(), nullptr);
  const auto& list = *doc.GetRelationships()->FRelationshipXpgList;
  // Four, not six: the Relationship inside Other is skipped along with its parent, and the
  // lower-case "relationship" is a different name.
  ASSERT_EQ(list.Count(), 4);
  struct {
    const char16_t* Id;
    const char16_t* Type;
    const char16_t* Target;
    // Held as an int because 255, the value when the attribute is absent, is not one of the named
    // modes. It keeps "not given" apart from both External and Internal.
    int TargetMode;
    const char16_t* Content;
  } expected[] = {
      {u"rId1", u"t1", u"word/document.xml", 255, u""},
      {u"rId2", u"t2", u"http://x/", xpgQELParseOPC::sttmExternal, u""},
      {u"rId3", u"t3", u"a.xml", xpgQELParseOPC::sttmInternal, u"text"},
      {u"", u"t4", u"b.xml", xpgQELParseOPC::sttmExternal, u""},  // "dI" is not "Id"; any other mode is external
  };
  for (int32_t i = 0; i < list.Count(); ++i) {
    SCOPED_TRACE(i);
    const TCT_Relationship* r = list.GetItems(i);
    EXPECT_EQ(r->FId, expected[i].Id);
    EXPECT_EQ(r->FType, expected[i].Type);
    EXPECT_EQ(r->FTarget, expected[i].Target);
    EXPECT_EQ(int(r->FTargetMode), expected[i].TargetMode);
    EXPECT_EQ(r->FContent, expected[i].Content);
    // An entry counts as present even without an id, as the fourth one shows, so users of the list
    // cannot rely on FId being filled.
    EXPECT_TRUE(r->Available());
  }
  // The child element inside the third Relationship causes no report, although its text is kept.
  // Unknown names are reported for attributes and for the children of Relationships.
  const std::vector<std::u16string> wantReports = {u"Row 0: Unknown Attribute \"dI\"",
                                                   u"Row 0: Unknown Element \"Other\"",
                                                   u"Row 0: Unknown Element \"relationship\""};
  EXPECT_EQ(reports.Texts, wantReports);
  // Attributes of the top element are not reported as unknown but kept as name="value" text,
  // namespace declaration included, and are written out again on saving.
  ASSERT_EQ(doc.FRoot->FRootAttributes->Count(), 2);
  EXPECT_EQ(doc.FRoot->FRootAttributes->GetItems(1), u"a=\"1\"");
}

// Parts whose elements carry a prefix are read all the same.
TEST(OPCParts, PrefixedRelationshipsAreRead)
{
  TXPGDocOPC doc;
  // The prefix is ignored on attributes too: "pr:Id" fills FId just as "Id" would.
  PartsLoad(doc,
            "<pr:Relationships xmlns:pr=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
            "<pr:Relationship pr:Id=\"rId7\" Type=\"t\" Target=\"x.xml\"/></pr:Relationships>");
  ASSERT_NE(doc.GetRelationships(), nullptr);
  ASSERT_EQ(doc.GetRelationships()->FRelationshipXpgList->Count(), 1);
  EXPECT_EQ(doc.GetRelationships()->FRelationshipXpgList->GetItems(0)->FId, u"rId7");
}

TEST(OPCParts, SingleTopLevelRelationship)
{
  TXPGDocOPC doc;
  PartsLoad(doc, "<Relationship Id=\"rId1\" Type=\"t\" Target=\"x.xml\">content</Relationship>");
  // The top element decides which of the two members is set. A lone Relationship leaves the list
  // object null, so callers have to check before using it.
  EXPECT_EQ(doc.GetRelationships(), nullptr);
  ASSERT_NE(doc.GetRelationship(), nullptr);
  EXPECT_EQ(doc.GetRelationship()->FTarget, u"x.xml");
  EXPECT_EQ(doc.GetRelationship()->FContent, u"content");
}

TEST(OPCParts, RelationshipsAreWrittenTargetModeFirst)
{
  TXPGDocOPC doc;
  // The namespace has to be added by hand for a document built in memory; a loaded one brings its
  // own.
  doc.FRoot->FRootAttributes->AddNameValue(u"xmlns", u"http://schemas.openxmlformats.org/package/2006/relationships");
  auto* list = doc.FRoot->Create_Relationships()->FRelationshipXpgList.get();
  TCT_Relationship* a = list->Add();
  a->FId = u"rId1";
  a->FType = u"T&1";
  a->FTarget = u"word/document.xml";
  // This pointer is used again at the end, after another Add and a save, so the list must not move
  // its elements when it grows.
  TCT_Relationship* b = list->Add();
  b->FId = u"rId2";
  b->FType = u"t2";
  b->FTarget = u"http://example.com/?a=1&b=\"2\"";
  // Only this entry gets a mode. The others keep the "not given" value, and so no TargetMode is
  // written for them.
  b->FTargetMode = xpgQELParseOPC::sttmExternal;
  list->Add();  // empty: its three attributes are written all the same
  const std::string xml = PartsSave(doc);
  EXPECT_EQ(xml,
            "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r"
            "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\" >\r"
            "<Relationship Target=\"word/document.xml\" Type=\"T&amp;1\" Id=\"rId1\" />\r"
            "<Relationship TargetMode=\"External\" Target=\"http://example.com/?a=1&amp;b=&quot;2&quot;\" "
            "Type=\"t2\" Id=\"rId2\" />\r"
            "<Relationship Target=\"\" Type=\"\" Id=\"\" />\r"
            "</Relationships>\r");

  // What was written reads back the same.
  TXPGDocOPC back;
  PartsLoad(back, xml);
  ASSERT_EQ(back.GetRelationships()->FRelationshipXpgList->Count(), 3);
  // The target contains an ampersand and quotes, so equality here shows that the escaping done on
  // writing is undone on reading.
  EXPECT_EQ(back.GetRelationships()->FRelationshipXpgList->GetItems(1)->FTarget, b->FTarget);
  EXPECT_EQ(back.GetRelationships()->FRelationshipXpgList->GetItems(1)->FTargetMode, xpgQELParseOPC::sttmExternal);
}

TEST(OPCParts, EnumerationTablesAreThePartsOwn)
{
  EXPECT_EQ(xpgQELParseOPC::StrToEnum(u"sttmExternal"), 0);
  EXPECT_EQ(xpgQELParseOPC::StrToEnum(u"STTMINTERNAL"), 1);
  // An unknown name gives 0, the same value as sttmExternal, so the result cannot tell the two
  // apart. StrToEnumDef with a default outside the enumeration can.
  EXPECT_EQ(xpgQELParseOPC::StrToEnum(u"sttmSideways"), 0);
  EXPECT_EQ(xpgQELParseOPC::StrToEnumDef(u"sttmSideways", 7), 7);
  int32_t r = -1;
  const std::u16string_view texts[] = {u"External", u"Internal"};
  // The second argument is looked up in the texts and its position becomes the result: "Internal"
  // is at 1. This comparison is exact, unlike the one on enumeration names, so "internal" fails.
  EXPECT_TRUE(xpgQELParseOPC::TryStrToEnum(u"sttmInternal", u"Internal", texts, r));
  EXPECT_EQ(r, 1);
  EXPECT_FALSE(xpgQELParseOPC::TryStrToEnum(u"sttmInternal", u"internal", texts, r));
  EXPECT_EQ(xpgQELParseContentType::G_XPG_Enums().Count(), 0);
  // The name is known to the relationships classes but not here, so registering it there has no
  // effect on this table.
  EXPECT_EQ(xpgQELParseContentType::StrToEnumDef(u"sttmInternal", -1), -1);
}

TEST(OPCParts, ContentTypesReadAndWriteDefaultsBeforeOverrides)
{
  TXPGDocContentType doc;
  TPartsReports reports;
  PartsLoad(doc,
            "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
            "<Override PartName=\"/word/document.xml\" ContentType=\"main\"/>"
            "<Default Extension=\"png\" ContentType=\"image/png\"><x/></Default>"
            "<Override PartName=\"/a.xml\" ContentType=\"a\" Bogus=\"1\"/>"
            "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
            "<Unknown/>"
            "</Types>",
            &reports);
  ASSERT_NE(doc.GetTypes(), nullptr);
  // The input mixes the two kinds, but each goes to a list of its own and keeps its order only
  // within that list. An unknown attribute does not cost the entry: "/a.xml" is still there.
  ASSERT_EQ(doc.GetTypes()->FDefaultXpgList->Count(), 2);
  ASSERT_EQ(doc.GetTypes()->FOverrideXpgList->Count(), 2);
  EXPECT_EQ(doc.GetTypes()->FDefaultXpgList->GetItems(0)->FExtension, u"png");
  EXPECT_EQ(doc.GetTypes()->FOverrideXpgList->GetItems(1)->FPartName, u"/a.xml");
  const std::vector<std::u16string> wantReports = {u"Row 0: Unknown Attribute \"Bogus\"",
                                                   u"Row 0: Unknown Element \"Unknown\""};
  EXPECT_EQ(reports.Texts, wantReports);

  const std::string xml = PartsSave(doc);
  // Defaults come out first although an Override was read first. Default writes Extension before
  // ContentType, Override writes ContentType before PartName, whatever the order in the input. The
  // unknown attribute and elements are gone.
  EXPECT_EQ(xml,
            "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r"
            "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\" >\r"
            "<Default Extension=\"png\" ContentType=\"image/png\" />\r"
            "<Default Extension=\"xml\" ContentType=\"application/xml\" />\r"
            "<Override ContentType=\"main\" PartName=\"/word/document.xml\" />\r"
            "<Override ContentType=\"a\" PartName=\"/a.xml\" />\r"
            "</Types>\r");
}

// Bad XML raises the reader's error; what was read before stays.
TEST(OPCParts, MalformedPartsRaise)
{
  TXPGDocOPC doc;
  // The text breaks off inside the second tag. It is kept in a named string because the stream
  // reads it in place.
  const std::string xml = "<Relationships><Relationship Id=\"rId1\" Target=\"a\"/><Relationship Id=";
  TReadOnlyMemoryStream s(xml.data(), int64_t(xml.size()));
  EXPECT_THROW(doc.LoadFromStream(s), QELException);
  ASSERT_NE(doc.GetRelationships(), nullptr);
  // Only the first entry is there: the second tag was never complete, so it added nothing to the
  // list.
  EXPECT_EQ(doc.GetRelationships()->FRelationshipXpgList->Count(), 1);
}

}  // namespace
