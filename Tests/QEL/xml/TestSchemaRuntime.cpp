// The schema-class runtime: the reader that drives schema objects, exact
// name matching behind the byte-sum dispatch, reports, mc:AlternateContent,
// verbatim elements, hostile nesting, and the generator's drift check.
#include <gtest/gtest.h>

#include <string>

#include "Platform/QELLimits.h"
#include "QEL/xml/xpgQELDrawingCommon.h"
#include "SchemaTestSupport.h"
#include "OracleSupport.h"

using namespace xpgQELDrawingCommon;
using schematest::ReadDrawing;
using schematest::ReadWordLike;
using schematest::TTestDoc;

namespace {

using schematest::kA;
const std::string kMc = std::string("xmlns:mc=\"") + schematest::kNsMc + "\"";

// A root whose HandleElement gives nothing: the reader must not call into
// the missing object.
class TNilRoot : public TXPGBase {
 public:
  TXPGBase* HandleElement(TXpgReadXML& AReader) override {
    (void)AReader;
    ++Calls;
    return nullptr;
  }
  int Calls = 0;
};

}  // namespace

TEST(SchemaRuntime, NilObjectSkipsItsContent) {
  TTestDoc doc;
  TNilRoot root;
  TXPGReader reader(doc.FErrors, &root);
  const std::string xml = "<a:x " + kA + " v=\"1\"><a:y z=\"2\"><a:w/></a:y></a:x>";
  TReadOnlyMemoryStream s(xml.data(), int64_t(xml.size()));
  reader.LoadFromStream(s);
  EXPECT_EQ(root.Calls, 1);
  EXPECT_TRUE(reader.FStack.empty());
  EXPECT_EQ(reader.FCurrent, &root);
  EXPECT_TRUE(doc.Reports.empty());
}

TEST(SchemaRuntime, UnknownNamesAreReportedWithRowZero) {
  TTestDoc doc;
  TCT_SchemeColor c(&doc);
  ReadDrawing(doc, &c, "<a:schemeClr " + kA + " foo=\"1\"><a:x/><a:lumMod val=\"5\"/></a:schemeClr>");
  ASSERT_EQ(doc.Reports.size(), 2u);
  EXPECT_EQ(doc.Reports[0], "Row 0: Unknown Attribute \"foo\"");
  EXPECT_EQ(doc.Reports[1], "Row 0: Unknown Element \"a:x\"");
  EXPECT_EQ(c.FVal, -1);
  // The attribute is still counted (it is required), but nothing is written.
  EXPECT_EQ(c.CheckAssigned(), 2);
  EXPECT_EQ(schematest::Body(schematest::WriteElement(c, u"a:schemeClr")),
            "<a:schemeClr><a:lumMod val=\"5\"/></a:schemeClr>");
}

TEST(SchemaRuntime, ByteSumCollisionsAreNotTakenForKnownNames) {
  // lhsClr has the byte sum of hslClr, euh that of hue, dre that of red:
  // a different name never matches.
  TTestDoc doc;
  TCT_Color c(&doc);
  ReadDrawing(doc, &c, "<a:fgClr " + kA + "><a:lhsClr euh=\"1\"/></a:fgClr>");
  EXPECT_EQ(c.FA_EG_ColorChoice->FA_HslClr, nullptr);
  ASSERT_EQ(doc.Reports.size(), 1u);
  EXPECT_EQ(doc.Reports[0], "Row 0: Unknown Element \"a:lhsClr\"");

  TTestDoc doc2;
  TCT_HslColor h(&doc2);
  ReadDrawing(doc2, &h, "<a:hslClr " + kA + " euh=\"7\" hue=\"60000\"><a:dre val=\"3\"/></a:hslClr>");
  EXPECT_EQ(h.FHue, 60000);
  EXPECT_EQ(h.FA_EG_ColorTransform->Count(), 0);
  ASSERT_EQ(doc2.Reports.size(), 2u);
  EXPECT_EQ(doc2.Reports[0], "Row 0: Unknown Attribute \"euh\"");
  EXPECT_EQ(doc2.Reports[1], "Row 0: Unknown Element \"a:dre\"");
}

TEST(SchemaRuntime, NamespaceDeclarationsAreNoAttributes) {
  TTestDoc doc;
  TCT_ScRgbColor c(&doc);
  ReadDrawing(doc, &c,
              "<a:scrgbClr " + kA + " xmlns:r=\"urn:x\" xmlns=\"urn:y\" r=\"1\" g=\"2\" b=\"3\"/>");
  EXPECT_TRUE(doc.Reports.empty());
  EXPECT_EQ(c.FR, 1);
  EXPECT_EQ(c.FG, 2);
  EXPECT_EQ(c.FB, 3);
}

TEST(SchemaRuntime, AlternateContentReadsFallbackIntoTheHolder) {
  TTestDoc doc;
  TCT_Color c(&doc);
  ReadDrawing(doc, &c,
              "<a:fgClr " + kA + " " + kMc +
                  "><mc:AlternateContent><mc:Choice Requires=\"x\">"
                  "<a:prstClr val=\"red\"/><a:bogus/></mc:Choice>"
                  "<mc:Fallback><a:srgbClr val=\"00FF00\"><a:alpha val=\"5\"/></a:srgbClr>"
                  "</mc:Fallback></mc:AlternateContent></a:fgClr>");
  TEG_ColorChoice& g = *c.FA_EG_ColorChoice;
  EXPECT_EQ(g.FA_PrstClr, nullptr) << "Choice content is not read";
  ASSERT_NE(g.FA_SrgbClr, nullptr);
  EXPECT_EQ(g.FA_SrgbClr->FVal, 0x00FF00);
  EXPECT_EQ(g.FA_SrgbClr->FA_EG_ColorTransform->GetAsInteger(u"alpha"), 5);
  EXPECT_TRUE(doc.Reports.empty());
}

TEST(SchemaRuntime, AlternateContentEdgeCases) {
  struct Case {
    const char* Name;
    std::string Inner;  // inside <a:fgClr>
    bool Srgb, Prst, Scheme;
  };
  const Case cases[] = {
      // A Fallback inside Choice content is no Fallback of the AlternateContent.
      {"nested Fallback name", "<mc:AlternateContent><mc:Choice><x:Fallback xmlns:x=\"urn:x\">"
                               "<a:prstClr val=\"red\"/></x:Fallback></mc:Choice></mc:AlternateContent>",
       false, false, false},
      // After the Fallback, a further Choice is not read.
      {"Choice after Fallback", "<mc:AlternateContent><mc:Fallback><a:srgbClr val=\"010203\"/>"
                                "</mc:Fallback><mc:Choice><a:prstClr val=\"red\"/></mc:Choice>"
                                "</mc:AlternateContent>",
       true, false, false},
      // A nested AlternateContent has its own handler; the outer one goes on
      // with its own holder afterwards.
      {"nested", "<mc:AlternateContent><mc:Fallback><mc:AlternateContent><mc:Choice>"
                 "<a:prstClr val=\"red\"/></mc:Choice><mc:Fallback><a:srgbClr val=\"010203\"/>"
                 "</mc:Fallback></mc:AlternateContent><a:schemeClr val=\"tx1\"/></mc:Fallback>"
                 "</mc:AlternateContent>",
       true, false, true},
      // Elements after the AlternateContent reach the holder again.
      {"after", "<mc:AlternateContent><mc:Choice><a:prstClr val=\"red\"/></mc:Choice>"
                "</mc:AlternateContent><a:schemeClr val=\"tx1\"/>",
       false, false, true},
  };
  for (const Case& k : cases) {
    TTestDoc doc;
    TCT_Color c(&doc);
    ReadDrawing(doc, &c, "<a:fgClr " + kA + " " + kMc + ">" + k.Inner + "</a:fgClr>");
    TEG_ColorChoice& g = *c.FA_EG_ColorChoice;
    EXPECT_EQ(g.FA_SrgbClr != nullptr, k.Srgb) << k.Name;
    EXPECT_EQ(g.FA_PrstClr != nullptr, k.Prst) << k.Name;
    EXPECT_EQ(g.FA_SchemeClr != nullptr, k.Scheme) << k.Name;
  }
}

TEST(SchemaRuntime, HostileNestingIsBounded) {
  // 100000 levels of verbatim elements under an extension: the tree stops
  // at the depth cap, and reading, CheckAssigned, writing and freeing
  // finish without deep recursion.
  const int kDepth = 100000;
  std::string xml = "<a:ext " + kA + " uri=\"{X}\">";
  xml.reserve(size_t(kDepth) * 16);
  for (int i = 0; i < kDepth; ++i) xml += "<x:e xmlns:x=\"urn:x\">";
  for (int i = 0; i < kDepth; ++i) xml += "</x:e>";
  xml += "</a:ext>";
  TTestDoc doc;
  auto ext = std::make_unique<TCT_OfficeArtExtension>(&doc);
  try {
    ReadDrawing(doc, ext.get(), xml);
  } catch (const QELException&) {
    // A clean error is acceptable too; what was read stays.
  }
  int depth = 0;
  for (TXPGAnyElement* e = ext->FAnyElements->Count() ? ext->FAnyElements->Items(0) : nullptr; e;
       e = (e->FChildren && e->FChildren->Count()) ? e->FChildren->Items(0) : nullptr)
    ++depth;
  EXPECT_GT(depth, 100);
  EXPECT_LE(depth, QELLimit(TQELLimit::XmlDepth));
  const std::string out = schematest::WriteElement(*ext, u"a:ext");
  EXPECT_EQ(schematest::XmlLintErrors(out), "");
  ext.reset();
}

TEST(SchemaRuntime, VerbatimElementsKeepTheirSubtree) {
  TTestDoc doc;
  TCT_OfficeArtExtension ext(&doc);
  ReadDrawing(doc, &ext,
              "<a:ext " + kA + " uri=\"{28A0092B}\">"
                  "<a14:imgProps xmlns:a14=\"urn:a14\"><a14:imgLayer r:embed=\"rId5\" "
                  "xmlns:r=\"urn:r\"><a14:imgEffect a=\"1\"/></a14:imgLayer></a14:imgProps>"
                  "<x:note xmlns:x=\"urn:x\">A &amp; B</x:note></a:ext>");
  EXPECT_TRUE(doc.Reports.empty());
  ASSERT_EQ(ext.FAnyElements->Count(), 2);
  const std::string out = schematest::WriteElement(ext, u"a:ext");
  EXPECT_EQ(schematest::XmlLintErrors(out), "");
  EXPECT_EQ(schematest::Body(out),
            "<a:ext uri=\"{28A0092B}\"><a14:imgProps xmlns:a14=\"urn:a14\"><a14:imgLayer "
            "r:embed=\"rId5\" xmlns:r=\"urn:r\"><a14:imgEffect a=\"1\"/></a14:imgLayer>"
            "</a14:imgProps><x:note xmlns:x=\"urn:x\">A &amp; B</x:note></a:ext>");

  // Under a writer prefix (a WordprocessingML part) the kept names stay as read.
  TMemoryStream ms;
  {
    TXpgWriteXML w;
    w.SaveToStream(ms);
    w.SetNamespace(u"w");
    w.BeginTag(u"body");
    ext.FAnyElements->Write(w);
    w.EndTag();
  }
  const std::string body = schematest::Body(ms.AsString());
  EXPECT_EQ(body.substr(0, 40), "<w:body><a14:imgProps xmlns:a14=\"urn:a14");
  EXPECT_EQ(body.substr(body.size() - 9), "</w:body>");
}

TEST(SchemaRuntime, WordLikeReaderRecognisesDrawingMLByLocalName) {
  // Inside a WordprocessingML part the reader drops every prefix: colours,
  // transforms and extensions are recognised all the same.
  TTestDoc doc;
  TCT_Color c(&doc);
  ReadWordLike(doc, &c,
               "<w:wrap xmlns:w=\"urn:w\" " + kA +
                   "><a:srgbClr val=\"FF0000\"><a:lumMod val=\"60000\"/></a:srgbClr>"
                   "<a:schemeClr val=\"accent2\"/></w:wrap>");
  EXPECT_TRUE(doc.Reports.empty());
  TEG_ColorChoice& g = *c.FA_EG_ColorChoice;
  ASSERT_NE(g.FA_SrgbClr, nullptr);
  EXPECT_EQ(g.FA_SrgbClr->FVal, 0xFF0000);
  EXPECT_EQ(g.FA_SrgbClr->FA_EG_ColorTransform->GetAsInteger(u"lumMod"), 60000);
  ASSERT_NE(g.FA_SchemeClr, nullptr);
  EXPECT_EQ(g.FA_SchemeClr->FVal, stscvAccent2);

  TTestDoc doc2;
  TEG_OfficeArtExtensionList list(&doc2);
  ReadWordLike(doc2, &list, "<w:x xmlns:w=\"urn:w\" " + kA + "><a:ext uri=\"{A}\"/></w:x>");
  EXPECT_TRUE(doc2.Reports.empty());
  ASSERT_NE(list.GetA_Ext(), nullptr);
  EXPECT_EQ(list.GetA_Ext()->FUri, u"{A}");
}

TEST(SchemaGenerator, CommittedOutputMatchesTheDescriptions) {
  ASSERT_TRUE(qeltest::RequireProgram(qeltest::DebianPython(), "python3"));
  const std::string root = qeltest::DataPath("../..");
  int rc = -1;
  const std::string out =
      qeltest::RunCommand("cd '" + root + "' && " + qeltest::DebianPython() + " Tools/gen_schema.py --check 2>&1", &rc);
  EXPECT_EQ(rc, 0) << out;
}
