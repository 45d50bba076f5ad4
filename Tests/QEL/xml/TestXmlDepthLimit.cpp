// The element depth limit (XmlDepth): lowered, it stops the tokenizer, the
// schema reader and the DOM (HTML too) at the new depth and counts one hit
// per skipped subtree; raised to its hard ceiling, reading, writing and
// freeing the deepest trees still fit the stack.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "LimitTestSupport.h"
#include "Platform/QELLimits.h"
#include "Platform/Streams.h"
#include "QEL/xml/xpgQELDrawingCommon.h"
#include "QEL/xml/xpgQELPSimpleDOM.h"
#include "SchemaTestSupport.h"
#include "XmlTestSupport.h"

namespace {

std::string DepthLimitNested(const std::string& AOpen, const std::string& AClose, int ALevels)
{
  std::string xml;
  for (int i = 0; i < ALevels; ++i) xml += AOpen;
  for (int i = 0; i < ALevels; ++i) xml += AClose;
  return xml;
}

int DepthLimitDomDepth(const TXpgSimpleDOM& ADom)
{
  int depth = 0;
  for (const TXpgDOMNode* p = ADom.GetRoot(); p->Count() > 0; p = p->GetItems(0)) ++depth;
  return depth;
}

TEST(XmlDepthLimit, TokenizerSkipsEachDeeperSubtreeAndCountsIt)
{
  qeltest::TLimitGuard guard(TQELLimit::XmlDepth, 3);
  xmltest::TEventPrinter p;
  EXPECT_EQ(p.GetMaxDepth(), 3);
  xmltest::LoadBytes(p, "<r><a><b><c><d/></c></b><b><c/></b></a><e/></r>");
  EXPECT_EQ(p.Out, "S r\nS a\nS b\nE b\nS b\nE b\nE a\nS e\nE e\nE r\n");
  ASSERT_EQ(p.Warnings.size(), 2u);
  EXPECT_NE(p.Warnings[0].find("Elements nested deeper than 3 levels skipped"), std::string::npos);
  EXPECT_TRUE(qeltest::OnlyHit(TQELLimit::XmlDepth, 2));

  // Within the depth: nothing skipped, nothing counted.
  xmltest::TEventPrinter q;
  xmltest::LoadBytes(q, "<r><a><b/></a></r>");
  EXPECT_TRUE(q.Warnings.empty());
  EXPECT_TRUE(qeltest::OnlyHit(TQELLimit::XmlDepth, 2));
}

TEST(XmlDepthLimit, AReaderKeepsTheDepthItWasMadeWith)
{
  qeltest::TLimitGuard guard;
  xmltest::TEventPrinter before;
  QELLimitSettings().Set(TQELLimit::XmlDepth, 2);
  xmltest::TEventPrinter after;
  EXPECT_EQ(before.GetMaxDepth(), 512);
  EXPECT_EQ(after.GetMaxDepth(), 2);
  // A reader's own cap stays within 1 and the limit's hard ceiling.
  after.SetMaxDepth(1'000'000);
  EXPECT_EQ(after.GetMaxDepth(), QELLimitInfo(TQELLimit::XmlDepth).Maximum);
  after.SetMaxDepth(-5);
  EXPECT_EQ(after.GetMaxDepth(), 1);
}

TEST(XmlDepthLimit, SchemaReaderStopsAtTheLoweredDepth)
{
  qeltest::TLimitGuard guard(TQELLimit::XmlDepth, 6);
  schematest::TTestDoc doc;
  auto ext = std::make_unique<xpgQELDrawingCommon::TCT_OfficeArtExtension>(&doc);
  const std::string xml = "<a:ext " + schematest::kA + " uri=\"{X}\">" +
                          DepthLimitNested("<x:e xmlns:x=\"urn:x\">", "</x:e>", 50) + "</a:ext>";
  schematest::ReadDrawing(doc, ext.get(), xml);
  int depth = 0;
  for (xpgQELCommon::TXPGAnyElement* e = ext->FAnyElements->Count() ? ext->FAnyElements->Items(0) : nullptr; e;
       e = (e->FChildren && e->FChildren->Count()) ? e->FChildren->Items(0) : nullptr)
    ++depth;
  EXPECT_EQ(depth, 5);  // a:ext is level 1
  EXPECT_TRUE(qeltest::OnlyHit(TQELLimit::XmlDepth));
}

TEST(XmlDepthLimit, DomStopsAtTheLoweredDepthInXmlAndHtml)
{
  qeltest::TLimitGuard guard(TQELLimit::XmlDepth, 4);
  TXpgSimpleDOM xmlDom;
  xmltest::LoadBytes(xmlDom, DepthLimitNested("<a>", "</a>", 20));
  EXPECT_EQ(DepthLimitDomDepth(xmlDom), 4);
  EXPECT_TRUE(qeltest::OnlyHit(TQELLimit::XmlDepth, 1));

  // The tokenizer does not cap HTML; the DOM does, counting each subtree.
  TXpgSimpleDOM htmlDom;
  xmltest::LoadBytes(htmlDom, "<html><body><div><p><b>x</b><i>y</i></p><p>z</p></div></body></html>", true);
  EXPECT_EQ(DepthLimitDomDepth(htmlDom), 4);
  EXPECT_TRUE(qeltest::OnlyHit(TQELLimit::XmlDepth, 1 + 2));
}

// The hard ceiling is the promise that nothing recursing over a tree can run
// out of stack: the deepest trees a host can allow are read, written and
// freed by the DOM and the schema classes (the sanitizer build, with its
// larger frames, runs this too).
TEST(XmlDepthLimit, TreesAtTheCeilingFitTheStack)
{
  const int64_t ceiling = QELLimitInfo(TQELLimit::XmlDepth).Maximum;
  qeltest::TLimitGuard guard(TQELLimit::XmlDepth, ceiling);
  const int levels = int(ceiling) + 50;

  TXpgSimpleDOM dom;
  xmltest::LoadBytes(dom, DepthLimitNested("<a>", "</a>", levels));
  EXPECT_EQ(DepthLimitDomDepth(dom), ceiling);
  TMemoryStream saved;
  dom.SaveToStream(saved);
  EXPECT_GT(saved.GetSize(), 7 * (ceiling - 1));

  schematest::TTestDoc doc;
  auto ext = std::make_unique<xpgQELDrawingCommon::TCT_OfficeArtExtension>(&doc);
  schematest::ReadDrawing(doc, ext.get(),
                          "<a:ext " + schematest::kA + " uri=\"{X}\">" +
                              DepthLimitNested("<x:e xmlns:x=\"urn:x\">", "</x:e>", levels) + "</a:ext>");
  const std::string out = schematest::WriteElement(*ext, u"a:ext");
  EXPECT_GT(out.size(), size_t(ceiling - 1) * 20);
  ext.reset();
  EXPECT_TRUE(qeltest::OnlyHit(TQELLimit::XmlDepth, 2));
}

}  // namespace
