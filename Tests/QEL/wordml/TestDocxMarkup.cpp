// Range marks, change marks, permissions, hyperlinks and the shared value
// classes: reading through the part reader and writing back.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "WordmlTestSupport.h"

using namespace wordmltest;

namespace {

// Writes the group's children (it has no tag of its own) inside <w:p>.
std::string WriteGroup(TEG_RangeMarkupElements& AGroup) {
  TMemoryStream ms;
  {
    // The writer lives in an inner block and has ended before the stream's text is taken.
    TXpgWriteXML w;
    w.SaveToStream(ms);
    w.SetNamespace(u"w");
    // The group has no tag, so the caller does the steps around it: CheckAssigned first, then the
    // w:p tag, then Write for the children alone.
    AGroup.CheckAssigned();
    w.BeginTag(u"p");
    AGroup.Write(w);
    w.EndTag();
  }
  std::string r;
  // The writer puts a CR after a tag; without them the expected texts can be given as one run.
  for (char c : ms.AsString())
    if (c != '\r') r += c;
  // 5 is the length of the opening tag, so the slice starts right behind it. rfind takes the last
  // closing tag, which is the one that EndTag wrote.
  const size_t start = r.find("<w:p>") + 5;
  return r.substr(start, r.rfind("</w:p>") - start);
}

}  // namespace

TEST(DocxMarkup, RangeMarksReadAndWrittenBack) {
  struct TCase {
    const char* Label;
    const char* Xml;
    const char* Written;
    std::vector<std::string> Reports;
  };
  // An id that is no number turns into 2147483647, the largest int32_t, and is written like that
  // without a report. The date of 0 is 1899-12-30, the day from which the date number counts.
  // Attribute order follows the class: a bookmark writes its name before its id, a move start its
  // id before its name.
  const TCase cases[] = {
      {"bookmark id that is no number", "<w:bookmarkStart w:id=\"x\" w:name=\"b\"/>",
       "<w:bookmarkStart w:name=\"b\" w:id=\"2147483647\" />", {}},
      {"colFirst 0 is written, a missing colLast is not",
       "<w:bookmarkStart w:id=\"3\" w:name=\"b\" w:colFirst=\"0\"/>",
       "<w:bookmarkStart w:name=\"b\" w:id=\"3\" w:colFirst=\"0\" />", {}},
      {"two bookmark starts: one object, the second's values",
       "<w:bookmarkStart w:id=\"1\" w:name=\"a\"/><w:bookmarkStart w:id=\"2\" w:name=\"b\"/>",
       "<w:bookmarkStart w:name=\"b\" w:id=\"2\" />", {}},
      {"displacedByCustomXml is not a bookmarkStart attribute",
       "<w:bookmarkStart w:id=\"1\" w:name=\"a\" w:displacedByCustomXml=\"next\"/>",
       "<w:bookmarkStart w:name=\"a\" w:id=\"1\" />",
       {"Row 0: Unknown Attribute \"displacedByCustomXml\""}},
      {"displacedByCustomXml written before id",
       "<w:commentRangeStart w:id=\"4\" w:displacedByCustomXml=\"prev\"/>",
       "<w:commentRangeStart w:displacedByCustomXml=\"prev\" w:id=\"4\" />", {}},
      {"a move start without a date writes the date of 0",
       "<w:moveFromRangeStart w:id=\"5\" w:author=\"Ann\" w:name=\"m\" w:colFirst=\"1\"/>",
       "<w:moveFromRangeStart w:id=\"5\" w:author=\"Ann\" w:date=\"1899-12-30T00:00:00Z\" "
       "w:name=\"m\" />",
       {"Row 0: Unknown Attribute \"colFirst\""}},
      {"a custom-XML range start keeps its id",
       "<w:customXmlInsRangeStart w:id=\"6\" w:author=\"Bo\" w:date=\"2024-01-02T03:04:05Z\"/>"
       "<w:customXmlInsRangeEnd w:id=\"6\"/>",
       "<w:customXmlInsRangeStart w:id=\"6\" w:author=\"Bo\" w:date=\"2024-01-02T03:04:05Z\" />"
       "<w:customXmlInsRangeEnd w:id=\"6\" />",
       {}},
  };
  for (const TCase& c : cases) {
    TTestDoc doc;
    TEG_RangeMarkupElements group(&doc);
    Read(doc, &group, P(c.Xml));
    // Reports are compared as well as the text, because a refused attribute is missing from the
    // output without any other trace.
    EXPECT_EQ(doc.Reports, c.Reports) << c.Label;
    std::string written = WriteGroup(group);
    std::string flat;
    // WriteGroup has already taken out the CRs; this removes line feeds too, so that just tags and
    // their text are compared.
    for (char ch : written)
      if (ch != '\n') flat += ch;
    EXPECT_EQ(flat, c.Written) << c.Label;
  }
}

TEST(DocxMarkup, WriterBuiltMarksAndIsBegin) {
  TTestDoc doc;
  TEG_RangeMarkupElements group(&doc);
  EXPECT_FALSE(group.IsBegin());
  // A move start does not count as a beginning for IsBegin, whereas the bookmark start and the
  // comment range start below do.
  group.Create_MoveToRangeStart();
  EXPECT_FALSE(group.IsBegin());
  TCT_MarkupRange* end = group.Create_BookmarkEnd();
  end->FId = 7;
  EXPECT_EQ(end->CheckAssigned(), 0);  // counts nothing, yet it is written
  TCT_Bookmark* start = group.Create_BookmarkStart();
  start->FName = u"_Temp";
  start->FId = 7;
  EXPECT_TRUE(group.IsBegin());
  // The end mark was created before the start mark, yet the start is written first: the order
  // comes from the group and not from the order of creation.
  const std::string written = WriteGroup(group);
  EXPECT_NE(written.find("<w:bookmarkStart w:name=\"_Temp\" w:id=\"7\" /><w:bookmarkEnd w:id=\"7\" />"),
            std::string::npos)
      << written;

  // A new group is needed, as the first one already answers true because of its bookmark start.
  TEG_RangeMarkupElements comments(&doc);
  comments.Create_CommentRangeStart();
  EXPECT_TRUE(comments.IsBegin());
}

TEST(DocxMarkup, ValueClassesWriteRequiredValues) {
  TTestDoc doc;
  // A number that was never given a value still writes its required attribute, with 2147483632 as
  // the text. Code that creates one must set FVal, or this figure ends up in the document.
  TCT_DecimalNumber number(&doc);
  EXPECT_EQ(Body(Write(number, u"ilvl")), "<w:ilvl w:val=\"2147483632\" />");
  TCT_String text(&doc);
  EXPECT_EQ(Body(Write(text, u"pStyle")), "<w:pStyle w:val=\"\" />");
  TCT_Lang lang(&doc);
  EXPECT_EQ(Body(Write(lang, u"lid")), "<w:lid w:val=\"\" />");
  TCT_Markup mark(&doc);
  mark.FId = 3;
  EXPECT_EQ(Body(Write(mark, u"commentReference")), "<w:commentReference w:id=\"3\" />");
  // A proofing mark whose type was never set writes no text for it.
  TCT_ProofErr proof(&doc);
  EXPECT_EQ(Body(Write(proof, u"proofErr")), "<w:proofErr/>");
  proof.FType = stpeGramEnd;
  EXPECT_EQ(Body(Write(proof, u"proofErr")), "<w:proofErr w:type=\"gramEnd\" />");

  TCT_Empty empty(&doc);
  // An empty element counts nothing by itself, but a list of them counts its items: two calls of
  // Add give 2. Their presence is the information, so the list has to be seen as assigned.
  EXPECT_EQ(empty.CheckAssigned(), 0);
  EXPECT_FALSE(empty.Assigned());
  TCT_EmptyXpgList list(&doc);
  list.Add();
  list.Add();
  EXPECT_EQ(list.CheckAssigned(), 2);
  EXPECT_TRUE(list.FAssigned);

  // Both letters of "de" are hex digits, yet the value is read as text of kind 1 and written back
  // unchanged.
  Read(doc, &lang, "<w:lid " + Ns() + " w:val=\"de\"/>");
  EXPECT_EQ(lang.FVal.nVal, 1);
  EXPECT_EQ(Body(Write(lang, u"lid")), "<w:lid w:val=\"de\" />");
  // Unreadable text gives 0, which differs from not set; Clear is what brings the not-set value
  // back.
  Read(doc, &number, "<w:ilvl " + Ns() + " w:val=\"two\"/>");
  EXPECT_EQ(number.FVal, 0);
  number.Clear();
  EXPECT_EQ(number.FVal, XPGIntNotSet);
}

TEST(DocxMarkup, RelationshipIds) {
  // Where prefixes are dropped r:id arrives as "id": a hyperlink takes it,
  // a relationship element reports it and keeps no id.
  TTestDoc doc;
  TCT_Hyperlink link(&doc);
  // The bogus attribute is reported while the known ones beside it are still taken. On writing,
  // the id gets its r prefix back and comes last, behind tooltip and history.
  Read(doc, &link,
       "<w:hyperlink " + Ns() + " r:id=\"rId7\" w:history=\"1\" w:tooltip=\"t\" w:bogus=\"b\"/>");
  EXPECT_EQ(link.FR_Id, u"rId7");
  EXPECT_EQ(link.FHistory, stoo1);
  EXPECT_EQ(doc.Reports, std::vector<std::string>{"Row 0: Unknown Attribute \"bogus\""});
  EXPECT_EQ(Body(Write(link, u"hyperlink")),
            "<w:hyperlink w:tooltip=\"t\" w:history=\"1\" r:id=\"rId7\" />");

  // A second document is used because the first already holds the report about bogus.
  TTestDoc doc2;
  TCT_Rel rel(&doc2);
  Read(doc2, &rel, "<w:printerSettings " + Ns() + " r:id=\"rId9\"/>");
  EXPECT_EQ(rel.FR_Id, u"");
  EXPECT_EQ(doc2.Reports, std::vector<std::string>{"Row 0: Unknown Attribute \"id\""});
  // Set directly, the id is written with its prefix, so the class can write what it does not take
  // from a reader that drops prefixes.
  rel.FR_Id = u"rId2";
  EXPECT_EQ(Body(Write(rel, u"printerSettings")), "<w:printerSettings r:id=\"rId2\" />");

  // Where prefixes are kept the relationship element takes r:id.
  TXpgXMLAttributeList attrs;
  attrs.Add(u"r:id", u"rId3");
  rel.AssignAttributes(attrs);
  EXPECT_EQ(rel.FR_Id, u"rId3");
}

TEST(DocxMarkup, PermissionsAndCustomXml) {
  TTestDoc doc;
  TCT_PermStart perm(&doc);
  Read(doc, &perm, "<w:permStart " + Ns() + " w:id=\"12\" w:edGrp=\"everyone\" w:colFirst=\"x\"/>");
  EXPECT_EQ(perm.FEdGrp, stegEveryone);
  EXPECT_EQ(perm.FColFirst, 0);  // unreadable: 0
  EXPECT_EQ(perm.FColLast, -1);
  // Asks for a lower bound and not for an exact count.
  EXPECT_GE(perm.CheckAssigned(), 2);
  EXPECT_EQ(Body(Write(perm, u"permStart")),
            "<w:permStart w:edGrp=\"everyone\" w:id=\"12\" w:colFirst=\"0\" />");
  // Clear resets the column to -1 but leaves the id at "12". An object that is used again carries
  // the old id until a new one is assigned.
  perm.Clear();
  EXPECT_EQ(perm.FId, u"12");
  EXPECT_EQ(perm.FColFirst, -1);

  TCT_CustomXmlPr pr(&doc);
  // The first attr has no uri and is written without one, while the empty val of the second is
  // written. Each attr adds an item to the list, unlike a repeated bookmarkStart, which fills the
  // same object again.
  Read(doc, &pr,
       "<w:customXmlPr " + Ns() + "><w:placeholder w:val=\"p\"/><w:attr w:name=\"n\" w:val=\"v\"/>"
       "<w:attr w:uri=\"u\" w:name=\"m\" w:val=\"\"/></w:customXmlPr>");
  ASSERT_NE(pr.FAttrXpgList, nullptr);
  EXPECT_EQ(pr.FAttrXpgList->Count(), 2);
  EXPECT_EQ(Body(Write(pr, u"customXmlPr")),
            "<w:customXmlPr><w:placeholder w:val=\"p\" /><w:attr w:name=\"n\" w:val=\"v\" />"
            "<w:attr w:uri=\"u\" w:name=\"m\" w:val=\"\" /></w:customXmlPr>");
}
