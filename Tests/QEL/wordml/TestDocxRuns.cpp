// Runs: splitting on reading, order and repeated content kept, text
// preservation, leaf run content and the run-level markup around runs.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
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

// The content of a run and the run-level markup beside the runs are made
// only when something is read into them: a run with properties and text
// alone has neither. Written back, every input comes out as before.
TEST(DocxRuns, GroupsMadeOnlyForWhatIsRead) {
  struct TCase {
    const char* Label;
    const char* Xml;
    bool RunContent;  // the first run's content group is there
    bool Markup;      // the run-level markup group is there
    const char* Written;
  };
  const TCase cases[] = {
      {"properties and text", "<w:r><w:rPr><w:b/></w:rPr><w:t>a</w:t></w:r>", false, false,
       "<w:p><w:r><w:rPr><w:b/></w:rPr><w:t>a</w:t></w:r></w:p>"},
      {"two runs of text", "<w:r><w:t>a</w:t></w:r><w:r><w:t>b</w:t></w:r>", false, false,
       "<w:p><w:r><w:t>a</w:t></w:r><w:r><w:t>b</w:t></w:r></w:p>"},
      {"text and a tab", "<w:r><w:t>a</w:t><w:tab/></w:r>", true, false,
       "<w:p><w:r><w:t>a</w:t><w:tab/></w:r></w:p>"},
      {"a field character", "<w:r><w:fldChar w:fldCharType=\"begin\"/></w:r>", true, false,
       "<w:p><w:r><w:fldChar w:fldCharType=\"begin\" /></w:r></w:p>"},
      {"an element of another namespace", "<w:r><w:t>a</w:t><w14:x/></w:r>", true, false,
       "<w:p><w:r><w:t>a</w:t><w14:x/></w:r></w:p>"},
      {"a proofing mark after the run", "<w:r><w:t>a</w:t></w:r><w:proofErr w:type=\"spellStart\"/>", false, true,
       "<w:p><w:r><w:t>a</w:t></w:r><w:proofErr w:type=\"spellStart\" /></w:p>"},
      {"a bookmark after the run", "<w:r><w:t>a</w:t></w:r><w:bookmarkEnd w:id=\"4\"/>", false, true,
       "<w:p><w:r><w:t>a</w:t></w:r><w:bookmarkEnd w:id=\"4\" /></w:p>"},
  };
  for (const TCase& c : cases) {
    TReadPContent p(c.Xml);
    ASSERT_NE(p.Runs(), nullptr) << c.Label;
    EXPECT_EQ(bool(p.Runs()->GetItems(0)->FEG_RunInnerContent), c.RunContent) << c.Label;
    EXPECT_EQ(bool(p.Content.FEG_ContentRunContent->FEG_RunLevelElts), c.Markup) << c.Label;
    EXPECT_EQ(p.Written(), c.Written) << c.Label;
    EXPECT_TRUE(p.Doc.Reports.empty()) << c.Label;
  }
}

// Code that fills a tree reaches into both groups as if they were always
// there: they are made with the tree's owner on first use and written;
// Clear frees them again.
TEST(DocxRuns, GroupsMadeByCodeThatFillsATree) {
  TTestDoc doc;
  TEG_PContent c(&doc);
  TEG_ContentRunContent& content = *c.FEG_ContentRunContent;
  TCT_R* r = content.AddRun();
  r->FEG_RPr->FT = u"a";
  EXPECT_FALSE(r->FEG_RunInnerContent);
  EXPECT_FALSE(content.FEG_RunLevelElts);
  EXPECT_EQ(Body(Write(c, u"p")), "<w:p><w:r><w:t>a</w:t></w:r></w:p>");

  r->FEG_RunInnerContent->Create_Tab();
  content.FEG_RunLevelElts->Create_PermEndXpgList()->Add()->FId = u"3";
  ASSERT_TRUE(r->FEG_RunInnerContent);
  ASSERT_TRUE(content.FEG_RunLevelElts);
  EXPECT_EQ(r->FEG_RunInnerContent->FOwner, &doc);
  EXPECT_EQ(content.FEG_RunLevelElts->FOwner, &doc);
  EXPECT_EQ(Body(Write(c, u"p")), "<w:p><w:r><w:t>a</w:t><w:tab/></w:r><w:permEnd w:id=\"3\" /></w:p>");

  r->Clear();
  EXPECT_FALSE(r->FEG_RunInnerContent);
  content.Clear();
  EXPECT_FALSE(content.FEG_RunLevelElts);
  EXPECT_EQ(content.CheckAssigned(), 0);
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

// The run list is held inside the content but made only by the first run:
// markup alone leaves none, Clear frees it, and the next run makes it anew.
TEST(DocxRuns, RunListMadeByTheFirstRun) {
  TReadPContent markup("<w:proofErr w:type=\"spellStart\"/>");
  EXPECT_EQ(markup.Runs(), nullptr);
  EXPECT_EQ(markup.Written(), "<w:p><w:proofErr w:type=\"spellStart\" /></w:p>");

  TReadPContent p("<w:r><w:t>a</w:t></w:r><w:r><w:t>b</w:t></w:r>");
  ASSERT_NE(p.Runs(), nullptr);
  EXPECT_EQ(p.Runs()->Count(), 2);
  TEG_ContentRunContent& content = *p.Content.FEG_ContentRunContent;
  content.Clear();
  EXPECT_EQ(p.Runs(), nullptr);
  EXPECT_EQ(content.CheckAssigned(), 0);
  TCT_R* run = content.AddRun();
  ASSERT_NE(p.Runs(), nullptr);
  EXPECT_EQ(p.Runs()->Count(), 1);
  EXPECT_EQ(p.Runs()->GetItems(0), run);
  EXPECT_EQ(run->FRunsList, p.Runs());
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

namespace {

// ASource written as a part of its own and read back: what a piece split
// off a run must carry (the formatting as it is written).
std::unique_ptr<TCT_RPr> RereadRPr(TCT_RPr& ASource, TTestDoc& ADoc, const TXPGBindings& ASeen) {
  TMemoryStream ms;
  {
    TXpgWriteXML w;
    XPGWritePart(ms, w, ASeen, [&](TXpgWriteXML& W) {
      ASource.CheckAssigned();
      W.BeginTag(u"rPr");
      ASource.Write(W);
      W.EndTag();
    });
  }
  auto copy = std::make_unique<TCT_RPr>(&ADoc);
  Read(ADoc, copy.get(), ms.AsString());
  return copy;
}

// The flags and owners of every typed object of an rPr, depth first: what
// the writing does not show.
void Flags(const TXPGBase* AObject, const TXPGDocBase* AOwner, std::string& AOut) {
  if (!AObject) {
    AOut += '-';
    return;
  }
  AOut += AObject->FOwner == AOwner ? 'o' : 'X';
  AOut += char('0' + (AObject->FAssigneds.Contains(xaRead) ? 1 : 0) + (AObject->FAssigneds.Contains(xaElements) ? 2 : 0) +
               (AObject->FAssigneds.Contains(xaAttributes) ? 4 : 0));
}

// A kept element with everything it holds, the texts as they are.
void Kept(const TXPGKeptNode& ANode, std::string& AOut) {
  AOut += "[" + A(ANode.FName);
  for (const auto& [name, value] : ANode.FAttributes) AOut += " " + A(name) + "=" + A(value);
  for (const auto& [prefix, uri] : ANode.FBindings) AOut += " binds " + A(prefix) + "=" + A(uri);
  AOut += ":" + A(ANode.FText) + (ANode.Available() ? "" : "!");
  for (const auto& child : ANode.FChildren) Kept(*child, AOut);
  AOut += "]";
}

std::string RPrFlags(const TCT_RPr& ARPr, const TXPGDocBase* AOwner) {
  std::string r;
  auto base = [&](const TEG_RPrBase& B) {
    for (const TXPGBase* child :
         {static_cast<const TXPGBase*>(B.FRStyle.get()), static_cast<const TXPGBase*>(B.FRFonts.get()),
          static_cast<const TXPGBase*>(B.FB.get()), static_cast<const TXPGBase*>(B.FI.get()),
          static_cast<const TXPGBase*>(B.FColor.get()), static_cast<const TXPGBase*>(B.FW.get()),
          static_cast<const TXPGBase*>(B.FShd.get()), static_cast<const TXPGBase*>(B.FLang.get()),
          static_cast<const TXPGBase*>(B.FRtl.get())})
      Flags(child, AOwner, r);
    if (B.FB) r += "b" + std::to_string(int(B.FB->FVal));
    if (B.FRtl) r += "r" + std::to_string(int(B.FRtl->FVal));
  };
  Flags(&ARPr, AOwner, r);
  base(*ARPr.FEG_RPrContent->FEG_RPrBase);
  const TCT_RPrChange* change = ARPr.FEG_RPrContent->FRPrChange.get();
  Flags(change, AOwner, r);
  if (change) {
    r += "d" + std::to_string(change->FDate);
    Flags(change->FRPr.get(), AOwner, r);
    if (change->FRPr) base(*change->FRPr->FEG_RPrBase);
  }
  auto kept = [&](const TXPGForeignHolder& AHolder) {
    for (const auto& node : AHolder.FForeign) Kept(*node, r);
  };
  kept(ARPr);
  if (change && change->FRPr) kept(*change->FRPr);
  return r;
}

}  // namespace

// A run split while it is read gives the new piece a copy of its
// properties: the same as writing them and reading the writing back, down
// to the kept elements of other namespaces, the flags of a reading and the
// owner, and written the same as the first piece's.
TEST(DocxRuns, SplitPieceCopiesTheProperties) {
  struct TCase {
    const char* Label;
    const char* RPr;
    bool SameAsFirst;  // the first piece writes the same properties
  };
  const TCase cases[] = {
      {"rich formatting with kept w14 effects",
       "<w:rStyle w:val=\"Em\"/><w:rFonts w:ascii=\"A&amp;B\" w:hAnsi=\"X\" w:asciiTheme=\"minorHAnsi\" "
       "w:hint=\"eastAsia\"/><w:b w:val=\"true\"/><w:i w:val=\"0\"/><w:caps w:val=\"off\"/>"
       "<w:color w:val=\"FF0000\" w:themeColor=\"accent1\" w:themeTint=\"99\"/><w:w/><w:sz w:val=\"24\"/>"
       "<w:highlight w:val=\"yellow\"/><w:u w:val=\"single\" w:color=\"auto\"/><w:bdr w:val=\"single\" w:sz=\"4\" "
       "w:space=\"0\" w:color=\"auto\"/><w:shd w:val=\"clear\" w:color=\"auto\" w:fill=\"D9D9D9\" "
       "w:themeFill=\"background1\" w:themeFillShade=\"D9\"/><w:fitText w:val=\"100\" w:id=\"2\"/>"
       "<w:rtl w:val=\"true\"/><w:lang w:val=\"de-DE\" w:eastAsia=\"0409\" w:bidi=\"ar-SA\"/>"
       "<w:eastAsianLayout w:id=\"1\" w:combine=\"1\" w:combineBrackets=\"round\"/>"
       "<w14:glow w14:rad=\"63500\"><w14:srgbClr w14:val=\"FF0000\"><w14:alpha w14:val=\"60000\"/></w14:srgbClr>"
       "</w14:glow><w14:ligatures w14:val=\"a&#9;b&#10;c &lt;&amp;&gt;\">t&#13;x</w14:ligatures><w15:mark/>",
       true},
      {"formatting change with a kept element in the former formatting",
       "<w:b/><w:rPrChange w:id=\"3\" w:author=\"A &lt;B&gt;\" w:date=\"2020-01-02T03:04:05.678Z\"><w:rPr><w:i/>"
       "<w:sz w:val=\"20\"/><w14:shadow w14:blurRad=\"1\"/></w:rPr></w:rPrChange>",
       true},
      {"formatting change without its former formatting", "<w:rPrChange w:id=\"4\" w:author=\"\"/>", true},
      {"former formatting with nothing to write", "<w:rPrChange w:author=\"x\"><w:rPr><w:w/></w:rPr></w:rPrChange>",
       false},
      {"an unknown WordprocessingML element is kept", "<w:i/><w:zap w:x=\"1\"><w:y/></w:zap>", true},
      // the text of a kept element with children is written after them,
      // where no element keeps it when read
      {"kept element with text and children", "<w14:textOutline w14:w=\"9525\">text<w14:noFill/></w14:textOutline>",
       false},
      {"kept elements with text and children, deeper",
       "<w14:a>&#10;x<w14:b><w14:c>in</w14:c></w14:b></w14:a><w14:d> <w14:e>y</w14:e></w14:d>"
       "<w14:f>z<w14:g/><w14:h/></w14:f>",
       false},
      {"nothing", "", true},
  };
  for (const TCase& c : cases) {
    const std::string xml = std::string("<w:r xmlns:w15=\"urn:w15\"><w:rPr>") + c.RPr +
                            "</w:rPr><w:t>a</w:t><w:tab/><w:t>b</w:t></w:r>";
    TTestDoc doc;
    TEG_PContent content(&doc);
    TTestRoot root(&content);
    TXPGReader reader(doc.FErrors, &root);
    const std::string p = P(xml);
    TReadOnlyMemoryStream s(p.data(), int64_t(p.size()));
    reader.LoadFromStream(s);
    TCT_RXpgList* runs = content.FEG_ContentRunContent->FRuns.get();
    ASSERT_EQ(runs->Count(), 2) << c.Label;
    TCT_RPr* first = runs->GetItems(0)->FEG_RPr->FRPr.get();
    TCT_RPr* piece = runs->GetItems(1)->FEG_RPr->FRPr.get();
    ASSERT_NE(first, nullptr) << c.Label;
    ASSERT_NE(piece, nullptr) << c.Label;
    ASSERT_NE(first, piece) << c.Label;
    TTestDoc other;
    const auto expected = RereadRPr(*first, other, reader.SeenBindings());
    EXPECT_EQ(RPrFlags(*piece, &doc), RPrFlags(*expected, &other)) << c.Label;
    const std::string written = Body(Write(*piece, u"rPr"));
    EXPECT_EQ(written, Body(Write(*expected, u"rPr"))) << c.Label;
    if (c.SameAsFirst) {
      EXPECT_EQ(written, Body(Write(*first, u"rPr"))) << c.Label;
    }
    // the piece's properties are its own
    first->Clear();
    EXPECT_EQ(Body(Write(*piece, u"rPr")), written) << c.Label;
  }
}

TEST(DocxRuns, WouldReorderAnswersForEveryKind) {
  // With one kind k present, reading kind j would reorder exactly when k is
  // written at or after j (rPr and t, -2 and -1, come before all content).
  using C = TEG_RunInnerContent;
  // Kinds in writing order; the kept elements last.
  const std::vector<void (*)(C&)> create = {
      [](C& c) { c.Create_Br(); },           [](C& c) { c.Create_T(); },
      [](C& c) { c.Create_DelText(); },      [](C& c) { c.Create_InstrText(); },
      [](C& c) { c.Create_DelInstrText(); }, [](C& c) { c.Create_NoBreakHyphen(); },
      [](C& c) { c.Create_SoftHyphen(); },   [](C& c) { c.Create_DayShort(); },
      [](C& c) { c.Create_MonthShort(); },   [](C& c) { c.Create_YearShort(); },
      [](C& c) { c.Create_DayLong(); },      [](C& c) { c.Create_MonthLong(); },
      [](C& c) { c.Create_YearLong(); },     [](C& c) { c.Create_AnnotationRef(); },
      [](C& c) { c.Create_FootnoteRef(); },  [](C& c) { c.Create_EndnoteRef(); },
      [](C& c) { c.Create_Separator(); },    [](C& c) { c.Create_ContinuationSeparator(); },
      [](C& c) { c.Create_Sym(); },          [](C& c) { c.Create_PgNum(); },
      [](C& c) { c.Create_Cr(); },           [](C& c) { c.Create_Tab(); },
      [](C& c) { c.Create_Object(); },       [](C& c) { c.Create_Pict(); },
      [](C& c) { c.Create_FldChar(); },      [](C& c) { c.Create_Ruby(); },
      [](C& c) { c.Create_FootnoteReference(); }, [](C& c) { c.Create_EndnoteReference(); },
      [](C& c) { c.Create_CommentReference(); },  [](C& c) { c.Create_WordDrawing(); },
      [](C& c) { c.Create_Ptab(); },         [](C& c) { c.Create_LastRenderedPageBreak(); },
      [](C& c) { c.FForeign.push_back(std::make_unique<TXPGKeptNode>()); },
  };
  TTestDoc doc;
  const int32_t foreign = C::ForeignKind();
  ASSERT_EQ(int32_t(create.size()), foreign + 1);
  for (int32_t k = 0; k <= foreign; ++k) {
    C content(&doc);
    EXPECT_FALSE(content.WouldReorder(-2));
    EXPECT_FALSE(content.WouldReorder(0));
    create[size_t(k)](content);
    for (int32_t j = -2; j <= foreign + 1; ++j)
      EXPECT_EQ(content.WouldReorder(j), j <= foreign && k >= std::max(j, 0)) << "present " << k << ", asked " << j;
  }
}
