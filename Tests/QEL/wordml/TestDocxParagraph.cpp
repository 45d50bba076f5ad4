// Paragraphs: properties, content in document order, and what unknown
// markup inside a paragraph turns into.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "WordmlTestSupport.h"

using namespace wordmltest;

namespace {

// Reads a paragraph and returns it as written. AReports may be null when a caller does not need
// the reports.
std::string RoundTripP(const std::string& AXml, std::vector<std::string>* AReports = nullptr) {
  TTestDoc doc;
  TCT_P p(&doc);
  Read(doc, &p, AXml);
  // Copied after reading and before writing, so the list holds what the reader reported.
  if (AReports) *AReports = doc.Reports;
  return Body(Write(p, u"p"));
}

// AAttrs is joined directly to the namespace declarations, so text that is not empty has to begin
// with a blank, as the rsidR example below does.
std::string ParaWith(const std::string& AAttrs, const std::string& AInner) {
  return "<w:p " + Ns() + AAttrs + ">" + AInner + "</w:p>";
}

}  // namespace

// The wrapper is reported, yet its attribute, run and text all come back. A paragraph keeps
// unknown markup, which differs from tabs in PropertyLeaves, where an unknown child is reported
// and dropped.
TEST(DocxParagraph, UnknownWrapperReportedAndKept) {
  std::vector<std::string> reports;
  // reported once, kept where it stands with all it holds
  EXPECT_EQ(RoundTripP(ParaWith("", "<w:foo w:bar=\"1\"><w:r><w:t>x</w:t></w:r></w:foo>"), &reports),
            "<w:p><w:foo w:bar=\"1\" ><w:r><w:t>x</w:t></w:r></w:foo></w:p>");
  EXPECT_EQ(reports, (std::vector<std::string>{"Row 0: Unknown Element \"foo\""}));
}

TEST(DocxParagraph, PropertiesAndContentRoundTrip) {
  std::vector<std::string> reports;
  const std::string xml = ParaWith(
      " w:rsidR=\"00A1B2C3\" w14:paraId=\"1234ABCD\"",
      "<w:pPr><w:pStyle w:val=\"Heading1\"/><w:keepNext/><w:numPr><w:ilvl w:val=\"0\"/><w:numId w:val=\"3\"/>"
      "</w:numPr><w:tabs><w:tab w:val=\"left\" w:pos=\"720\"/><w:tab w:val=\"right\" w:leader=\"dot\" "
      "w:pos=\"9000\"/></w:tabs><w:spacing w:before=\"240\" w:after=\"0\" w:line=\"276\" w:lineRule=\"auto\"/>"
      "<w:ind w:left=\"720\" w:hanging=\"0\"/><w:jc w:val=\"center\"/><w:outlineLvl w:val=\"0\"/>"
      "<w:rPr><w:b/><w:sz w:val=\"32\"/></w:rPr></w:pPr>"
      "<w:bookmarkStart w:id=\"0\" w:name=\"h\"/><w:r><w:t>Title</w:t></w:r><w:bookmarkEnd w:id=\"0\"/>");
  // The output differs from the input in a few places. A bare keepNext gains the value on, while a
  // bare b stays bare. A hanging indent of 0 is dropped, but spacing after 0, ilvl 0 and
  // outlineLvl 0 are kept. The w14:paraId is neither written nor reported.
  EXPECT_EQ(RoundTripP(xml, &reports),
            "<w:p w:rsidR=\"00A1B2C3\" ><w:pPr><w:pStyle w:val=\"Heading1\" /><w:keepNext w:val=\"on\" /><w:numPr><w:ilvl "
            "w:val=\"0\" /><w:numId w:val=\"3\" /></w:numPr><w:tabs><w:tab w:val=\"left\" w:pos=\"720\" /><w:tab "
            "w:val=\"right\" w:leader=\"dot\" w:pos=\"9000\" /></w:tabs><w:spacing w:before=\"240\" w:after=\"0\" "
            "w:line=\"276\" w:lineRule=\"auto\" /><w:ind w:left=\"720\" /><w:jc w:val=\"center\" /><w:outlineLvl "
            "w:val=\"0\" /><w:rPr><w:b/><w:sz w:val=\"32\" /></w:rPr></w:pPr><w:bookmarkStart w:name=\"h\" "
            "w:id=\"0\" /><w:r><w:t>Title</w:t></w:r><w:bookmarkEnd w:id=\"0\" /></w:p>");
  EXPECT_TRUE(reports.empty());
}

namespace {

// Stands for a body: every child element becomes one block-content item.
class TTestBody : public TXPGBase {
 public:
  explicit TTestBody(TXPGDocBase* AOwner) : TXPGBase(AOwner), FBlocks(AOwner) {}
  // Adds a block item before it is known what the element is, then lets that item handle it and
  // returns the object which the item names for the reader to go on with. Unknown elements thus
  // take up an item too, which keeps their place in the order.
  TXPGBase* HandleElement(TXpgReadXML& AReader) override { return FBlocks.Add()->HandleElement(AReader); }
  // The flag depends on what the blocks count as assigned, but the result is the number of items,
  // so blocks that hold nothing are counted as well.
  int32_t CheckAssigned() override {
    FAssigneds = {};
    if (FBlocks.CheckAssigned() > 0) FAssigneds.Include(xaElements);
    return FBlocks.Count();
  }
  // A body has no attributes of its own; the cast keeps the unused parameter from raising a
  // warning.
  void WriteAttributes(TXpgWriteXML& AWriter) { (void)AWriter; }
  void Write(TXpgWriteXML& AWriter) { FBlocks.Write(AWriter); }
  TCT_BlockContents FBlocks;
};

}  // namespace

TEST(DocxParagraph, BlockContentKeepsOrder) {
  TTestDoc doc;
  TTestBody body(&doc);
  Read(doc, &body,
       "<w:body " + Ns() + "><w:p><w:r><w:t>one</w:t></w:r></w:p><w:bookmarkStart w:id=\"1\" w:name=\"m\"/>"
       "<w:p/><w:zap><w:q/></w:zap><w:p><w:r><w:t>two</w:t></w:r></w:p></w:body>");
  // The five items are the paragraph, the bookmark start, the empty paragraph, zap and the last
  // paragraph. ASSERT stops here on another count, since the lines below index into the list.
  ASSERT_EQ(body.FBlocks.Count(), 5);
  EXPECT_NE(body.FBlocks.GetItems(0)->FP, nullptr);
  // A bookmark between paragraphs is no direct member of the block; it lies below the run-level
  // group, inside its range-mark group.
  EXPECT_NE(body.FBlocks.GetItems(1)->FEG_RunLevelElts->FEG_RangeMarkupElements->FBookmarkStart, nullptr);
  // Two calls have to return the same object: Create_P hands back a paragraph that exists already
  // and does not replace it.
  EXPECT_EQ(body.FBlocks.GetItems(2)->Create_P(), body.FBlocks.GetItems(2)->Create_P());
  EXPECT_EQ(doc.Reports, (std::vector<std::string>{"Row 0: Unknown Element \"zap\""}));
  // the empty paragraph is written, the unknown element is kept where it
  // stands
  EXPECT_EQ(Body(Write(body, u"body")),
            "<w:body><w:p><w:r><w:t>one</w:t></w:r></w:p><w:bookmarkStart w:name=\"m\" w:id=\"1\" /><w:p>"
            "</w:p><w:zap><w:q/></w:zap><w:p><w:r><w:t>two</w:t></w:r></w:p></w:body>");
}

TEST(DocxParagraph, PropertyLeaves) {
  // Each leaf of pPr read and written back on its own.
  struct TCase {
    const char* Label;
    const char* Read;     // the content of pPr
    const char* Written;  // ... as written
    std::vector<std::string> Reports;
  };
  // A left indent of 0 is not written, but its ind element stays. Borders go the other way: sz and
  // space that were missing in the input are written as 0. The tab position "1.5" reads as 0, not
  // as 1, and no report is made. In numPr the numId is written ahead of numberingChange, although
  // it was read after it.
  const TCase cases[] = {
      {"ind with left 0 is an empty ind", "<w:ind w:left=\"0\"/>", "<w:ind/>", {}},
      {"logical edges of ind read as left and right", "<w:ind w:start=\"850\" w:end=\"567\" w:firstLine=\"1\"/>",
       "<w:ind w:left=\"850\" w:right=\"567\" w:firstLine=\"1\" />", {}},
      {"another ind attribute is reported", "<w:ind w:outside=\"5\" w:hanging=\"360\"/>",
       "<w:ind w:hanging=\"360\" />", {"Row 0: Unknown Attribute \"outside\""}},
      {"jc start and end are left and right", "<w:jc w:val=\"end\"/>", "<w:jc w:val=\"right\" />", {}},
      {"jc start", "<w:jc w:val=\"start\"/>", "<w:jc w:val=\"left\" />", {}},
      {"a jc value the type lacks reads as left", "<w:jc w:val=\"sideways\"/>", "<w:jc w:val=\"left\" />", {}},
      {"tab position that is not an integer reads 0; an unknown child keeps the stops",
       "<w:tabs><w:tab w:val=\"decimal\" w:pos=\"1.5\"/><w:foo/><w:tab w:val=\"bar\" w:pos=\"2\"/></w:tabs>",
       "<w:tabs><w:tab w:val=\"decimal\" w:pos=\"0\" /><w:tab w:val=\"bar\" w:pos=\"2\" /></w:tabs>",
       {"Row 0: Unknown Element \"foo\""}},
      {"spacing with only line", "<w:spacing w:line=\"360\"/>", "<w:spacing w:line=\"360\" />", {}},
      {"numPr with numId only; numberingChange kept",
       "<w:numPr><w:numberingChange w:original=\"%1.\"/><w:numId w:val=\"4\"/></w:numPr>",
       "<w:numPr><w:numId w:val=\"4\" /><w:numberingChange w:original=\"%1.\" /></w:numPr>", {}},
      {"paragraph borders in schema order",
       "<w:pBdr><w:bar w:val=\"single\"/><w:between w:val=\"single\"/><w:top w:val=\"double\" w:sz=\"6\"/></w:pBdr>",
       "<w:pBdr><w:top w:val=\"double\" w:sz=\"6\" w:space=\"0\" /><w:between w:val=\"single\" w:sz=\"0\" "
       "w:space=\"0\" /><w:bar w:val=\"single\" w:sz=\"0\" w:space=\"0\" /></w:pBdr>", {}},
      {"frame properties", "<w:framePr w:dropCap=\"drop\" w:lines=\"3\" w:wrap=\"around\" w:vAnchor=\"text\" "
       "w:hAnchor=\"page\" w:x=\"10\" w:anchorLock=\"1\"/>",
       "<w:framePr w:dropCap=\"drop\" w:lines=\"3\" w:wrap=\"around\" w:hAnchor=\"page\" w:vAnchor=\"text\" "
       "w:x=\"10\" w:anchorLock=\"1\" />", {}},
      {"the paragraph mark's change keeps id, author and date",
       "<w:rPr><w:rPrChange w:id=\"3\" w:author=\"Ann\" w:date=\"2024-01-02T03:04:05Z\"><w:rPr><w:b/></w:rPr>"
       "</w:rPrChange></w:rPr>",
       "<w:rPr><w:rPrChange w:id=\"3\" w:author=\"Ann\" w:date=\"2024-01-02T03:04:05Z\" ><w:rPr><w:b/></w:rPr>"
       "</w:rPrChange></w:rPr>", {}},
  };
  // RoundTripP makes a new document for each case, so the reports belong to that case alone.
  for (const TCase& c : cases) {
    std::vector<std::string> reports;
    // The same wrapping is put around both texts, so a case states just the content of pPr. The
    // expected w:p has no namespace declarations.
    EXPECT_EQ(RoundTripP(ParaWith("", std::string("<w:pPr>") + c.Read + "</w:pPr>"), &reports),
              std::string("<w:p><w:pPr>") + c.Written + "</w:pPr></w:p>")
        << c.Label;
    EXPECT_EQ(reports, c.Reports) << c.Label;
  }
}
