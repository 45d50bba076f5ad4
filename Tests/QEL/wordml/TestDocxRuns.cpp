// Runs: splitting on reading, order and repeated content kept, text
// preservation, leaf run content and the run-level markup around runs.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "WordmlTestSupport.h"

using namespace wordmltest;

namespace {

struct TReadPContent {
  TTestDoc Doc;
  TEG_PContent Content{&Doc};
  explicit TReadPContent(const std::string& AInner) { Read(Doc, &Content, P(AInner)); }
  TCT_RXpgList* Runs() const { return Content.FEG_ContentRunContent->FRuns.get(); }
  std::string Written() { return Body(Write(Content, u"p")); }
};

}  // namespace

TEST(DocxRuns, SplittingTable) {
  struct TCase {
    const char* Label;
    const char* Xml;
    int Runs;
    const char* Written;
  };
  const TCase cases[] = {
      // A run is split where its next child would be written before one
      // already read; the new run carries a copy of the run properties.
      {"rPr, t, tab, t: two runs, both with the properties",
       "<w:r><w:rPr><w:b/></w:rPr><w:t>a</w:t><w:tab/><w:t>b</w:t></w:r>", 2,
       "<w:p><w:r><w:rPr><w:b/></w:rPr><w:t>a</w:t><w:tab/></w:r><w:r><w:rPr><w:b/></w:rPr><w:t>b</w:t></w:r></w:p>"},
      {"tab, t: two runs, order kept", "<w:r><w:tab/><w:t>x</w:t></w:r>", 2,
       "<w:p><w:r><w:tab/></w:r><w:r><w:t>x</w:t></w:r></w:p>"},
      {"empty t, tab: one run", "<w:r><w:t></w:t><w:tab/></w:r>", 1, "<w:p><w:r><w:tab/></w:r></w:p>"},
      {"tab, tab: both kept", "<w:r><w:tab/><w:tab/></w:r>", 2, "<w:p><w:r><w:tab/></w:r><w:r><w:tab/></w:r></w:p>"},
      {"two instrText: both kept", "<w:r><w:instrText>A</w:instrText><w:instrText>B</w:instrText></w:r>", 2,
       "<w:p><w:r><w:instrText>A</w:instrText></w:r><w:r><w:instrText>B</w:instrText></w:r></w:p>"},
      {"two br: both kept", "<w:r><w:br w:type=\"page\"/><w:br w:type=\"column\"/></w:r>", 2,
       "<w:p><w:r><w:br w:type=\"page\" /></w:r><w:r><w:br w:type=\"column\" /></w:r></w:p>"},
      {"tab, br, tab: order kept", "<w:r><w:tab/><w:br w:type=\"page\"/><w:tab/></w:r>", 2,
       "<w:p><w:r><w:tab/></w:r><w:r><w:br w:type=\"page\" /><w:tab/></w:r></w:p>"},
      {"br, tab: schema order, one run", "<w:r><w:br w:type=\"page\"/><w:tab/></w:r>", 1,
       "<w:p><w:r><w:br w:type=\"page\" /><w:tab/></w:r></w:p>"},
      // Every piece carries the run's attributes, so the pieces of one
      // run stay alike.
      {"attributes, t, br, t: both runs keep the attributes",
       "<w:r w:rsidR=\"00A1B2C3\" w:rsidRPr=\"00D4E5F6\"><w:rPr><w:b/></w:rPr><w:t>a</w:t><w:br/><w:t>b</w:t></w:r>", 2,
       "<w:p><w:r w:rsidRPr=\"00D4E5F6\" w:rsidR=\"00A1B2C3\" ><w:rPr><w:b/></w:rPr><w:t>a</w:t><w:br/></w:r>"
       "<w:r w:rsidRPr=\"00D4E5F6\" w:rsidR=\"00A1B2C3\" ><w:rPr><w:b/></w:rPr><w:t>b</w:t></w:r></w:p>"},
      // A name of another namespace is no run content even where its
      // local name is one: kept in place, after which a w:tab opens a run.
      {"w14:tab, tab: the w14 element is kept, not taken for a tab", "<w:r><w14:tab/><w:tab/></w:r>", 2,
       "<w:p><w:r><w14:tab/></w:r><w:r><w:tab/></w:r></w:p>"},
      {"rsidDel, tab, tab, tab: all three runs keep it",
       "<w:r w:rsidDel=\"0012AB34\"><w:tab/><w:tab/><w:tab/></w:r>", 3,
       "<w:p><w:r w:rsidDel=\"0012AB34\" ><w:tab/></w:r><w:r w:rsidDel=\"0012AB34\" ><w:tab/></w:r>"
       "<w:r w:rsidDel=\"0012AB34\" ><w:tab/></w:r></w:p>"},
  };
  for (const TCase& c : cases) {
    TReadPContent p(c.Xml);
    ASSERT_NE(p.Runs(), nullptr) << c.Label;
    EXPECT_EQ(p.Runs()->Count(), c.Runs) << c.Label;
    for (int i = 0; i < p.Runs()->Count(); ++i)
      EXPECT_EQ(p.Runs()->GetItems(i)->FAssignCHPX, i > 0) << c.Label << " run " << i;
    EXPECT_EQ(p.Written(), c.Written) << c.Label;
    EXPECT_TRUE(p.Doc.Reports.empty()) << c.Label;
  }
}

TEST(DocxRuns, SpacePreservedOnlyAtTheEnds) {
  struct TCase {
    const char* Text;
    bool Preserve;
  };
  const TCase cases[] = {{" lead", true}, {"trail ", true}, {"in side", false}, {"\ttab", false}};
  for (const TCase& c : cases) {
    const std::string xml = std::string("<w:r><w:t xml:space=\"preserve\">") + c.Text + "</w:t></w:r>";
    TReadPContent p(xml);
    ASSERT_NE(p.Runs(), nullptr);
    EXPECT_EQ(A(p.Runs()->GetItems(0)->FEG_RPr->FT), c.Text);
    const std::string w = p.Written();
    EXPECT_EQ(w.find("xml:space=\"preserve\"") != std::string::npos, c.Preserve) << w;
    EXPECT_EQ(w.find("w:xml:space"), std::string::npos) << w;
  }
  // instrText and the t made by a writer follow the same rule
  TReadPContent p("<w:r><w:instrText> PAGE </w:instrText></w:r>");
  EXPECT_EQ(p.Written(), "<w:p><w:r><w:instrText xml:space=\"preserve\" > PAGE </w:instrText></w:r></w:p>");
  TTestDoc doc;
  TEG_PContent c(&doc);
  c.FEG_ContentRunContent->AddRun()->FEG_RunInnerContent->Create_T()->FContent = u" x";
  EXPECT_EQ(Body(Write(c, u"p")), "<w:p><w:r><w:t xml:space=\"preserve\" > x</w:t></w:r></w:p>");
}

TEST(DocxRuns, LeafContentRoundTrip) {
  TReadPContent p(
      "<w:r w:rsidR=\"00AB12CD\" w:rsidRPr=\"zz\"><w:sym w:font=\"Wingdings\" w:char=\"F0A7\"/></w:r>"
      "<w:r><w:footnoteReference/></w:r>"
      "<w:r><w:fldChar w:fldCharType=\"begin\" w:dirty=\"true\"/></w:r>"
      "<w:r><w:br/><w:lastRenderedPageBreak/></w:r>"
      "<w:r><w:ptab w:alignment=\"right\" w:relativeTo=\"margin\" w:leader=\"dot\"/></w:r>");
  EXPECT_TRUE(p.Doc.Reports.empty());
  ASSERT_EQ(p.Runs()->Count(), 5);
  EXPECT_EQ(p.Runs()->GetItems(0)->FEG_RunInnerContent->FSym->FChar, 0xF0A7);
  EXPECT_EQ(p.Written(),
            "<w:p><w:r w:rsidRPr=\"00000000\" w:rsidR=\"00AB12CD\" ><w:sym w:font=\"Wingdings\" w:char=\"F0A7\" "
            "/></w:r><w:r><w:footnoteReference/></w:r><w:r><w:fldChar w:fldCharType=\"begin\" w:dirty=\"true\" "
            "/></w:r><w:r><w:br/><w:lastRenderedPageBreak/></w:r><w:r><w:ptab w:alignment=\"right\" "
            "w:relativeTo=\"margin\" w:leader=\"dot\" /></w:r></w:p>");
}

TEST(DocxRuns, UnknownElementsAroundRuns) {
  // an unknown element between runs is reported once and kept where it
  // stands, with all it holds
  TReadPContent p("<w:foo w:bar=\"1\"><w:r><w:t>x</w:t></w:r></w:foo>");
  EXPECT_EQ(p.Doc.Reports, (std::vector<std::string>{"Row 0: Unknown Element \"foo\""}));
  EXPECT_EQ(p.Written(), "<w:p><w:foo w:bar=\"1\" ><w:r><w:t>x</w:t></w:r></w:foo></w:p>");
  // an unknown element inside a run: reported by the run and kept in read
  // order (the text after it goes to a new run)
  TReadPContent q("<w:r><w:zap/><w:t>y</w:t></w:r>");
  EXPECT_EQ(q.Doc.Reports, (std::vector<std::string>{"Row 0: Unknown Element \"zap\""}));
  EXPECT_EQ(q.Written(), "<w:p><w:r><w:zap/></w:r><w:r><w:t>y</w:t></w:r></w:p>");
}

TEST(DocxRuns, RunLevelMarkupKept) {
  TReadPContent p("<w:proofErr w:type=\"spellStart\"/><w:bookmarkStart w:id=\"1\" w:name=\"b\"/>"
           "<w:r><w:t>x</w:t></w:r><w:permEnd w:id=\"p\"/>");
  EXPECT_TRUE(p.Doc.Reports.empty());
  EXPECT_EQ(p.Written(),
            "<w:p><w:r><w:t>x</w:t></w:r><w:proofErr w:type=\"spellStart\" /><w:permEnd w:id=\"p\" "
            "/><w:bookmarkStart w:name=\"b\" w:id=\"1\" /></w:p>");
}

TEST(DocxRuns, HyperlinkKeepsItsContentInOrder) {
  TReadPContent p("<w:hyperlink r:id=\"rId5\" w:history=\"1\"><w:r><w:t>li</w:t></w:r><w:bookmarkEnd w:id=\"2\"/>"
           "<w:r><w:rPr><w:i/></w:rPr><w:t>nk</w:t></w:r></w:hyperlink>");
  EXPECT_TRUE(p.Doc.Reports.empty());
  ASSERT_NE(p.Content.FHyperlink, nullptr);
  ASSERT_NE(p.Content.FHyperlink->FPContents, nullptr);
  EXPECT_EQ(p.Content.FHyperlink->FPContents->Count(), 3);
  EXPECT_EQ(p.Written(),
            "<w:p><w:hyperlink w:history=\"1\" r:id=\"rId5\" ><w:r><w:t>li</w:t></w:r><w:bookmarkEnd w:id=\"2\" "
            "/><w:r><w:rPr><w:i/></w:rPr><w:t>nk</w:t></w:r></w:hyperlink></w:p>");
}

TEST(DocxRuns, ChangeMarkKeepsItsContentInOrder) {
  // A proofErr or perm mark between two runs of a change mark stays between
  // them, as it does directly in a paragraph.
  TReadPContent p("<w:ins w:id=\"3\" w:author=\"A\"><w:r><w:t>a</w:t></w:r><w:proofErr w:type=\"spellStart\"/>"
                  "<w:r><w:t>b</w:t></w:r><w:permEnd w:id=\"p\"/><w:r><w:t>c</w:t></w:r></w:ins>");
  EXPECT_TRUE(p.Doc.Reports.empty());
  EXPECT_EQ(p.Written(),
            "<w:p><w:ins w:id=\"3\" w:author=\"A\" ><w:r><w:t>a</w:t></w:r><w:proofErr w:type=\"spellStart\" />"
            "<w:r><w:t>b</w:t></w:r><w:permEnd w:id=\"p\" /><w:r><w:t>c</w:t></w:r></w:ins></w:p>");
}
