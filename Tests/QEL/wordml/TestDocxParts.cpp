// Document parts: fixtures written by pandoc and LibreOffice load, write,
// pass xmllint and reach a fixed point; the part kinds, the root attributes
// and the note and comment items.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "WordmlTestSupport.h"
#include "OracleSupport.h"

using namespace wordmltest;
using namespace qeltest;

namespace {

struct TFixture {
  const char* File;
  TST_RootDocType Kind;
  const char* Element;  // the written document element
};

const TFixture kFixtures[] = {
    {"pandoc-document.xml", strdtMain, "<w:document "},
    {"pandoc-footnotes.xml", strdtFootnotes, "<w:footnotes "},
    {"libreoffice-document.xml", strdtMain, "<w:document "},
    {"libreoffice-header1.xml", strdtHeader, "<w:hdr "},
    {"libreoffice-footer1.xml", strdtFooter, "<w:ftr "},
    {"libreoffice-comments.xml", strdtComments, "<w:comments "},
    {"libreoffice-tables-document.xml", strdtMain, "<w:document "},
};

}  // namespace

TEST(DocxParts, FixturesLoadWriteAndReachAFixedPoint) {
  EXPECT_TRUE(qeltest::RequireProgram("xmllint", "libxml2-utils"));
  const bool lint = HaveProgram("xmllint");
  for (const TFixture& f : kFixtures) {
    const std::string input = ReadFile(DataPath(std::string("docx/") + f.File));
    ASSERT_FALSE(input.empty()) << f.File;
    TPart first;
    first.Load(input);
    const std::string written = first.Save(f.Kind);
    EXPECT_NE(written.find(f.Element), std::string::npos) << f.File;
    // Not-set markers never reach a file.
    for (const char* marker : {"2147483632", "FFFFFFF0", "=\"-16\""})
      EXPECT_EQ(written.find(marker), std::string::npos) << f.File << " " << marker;
    TPart second;
    second.Load(written);
    EXPECT_EQ(second.Save(f.Kind), written) << f.File;
    EXPECT_TRUE(second.Reports == first.Reports) << f.File;
    if (lint) {
      const std::string path = TempDir() + "/w1-" + f.File;
      WriteFile(path, written);
      int rc = -1;
      const std::string out = RunCommand("xmllint --noout '" + path + "' 2>&1", &rc);
      EXPECT_EQ(rc, 0) << f.File << ": " << out;
    }
  }
}

TEST(DocxParts, LibreOfficeTablesAndParagraphPropertiesAreRead) {
  // libreoffice-tables-document.xml: made by LibreOffice from
  // libreoffice-tables-source.fodt (merged cells, borders, shading, margins,
  // a nested table, tabs, indents, spacing and a list).
  TPart part;
  part.Load(ReadFile(DataPath("docx/libreoffice-tables-document.xml")));
  EXPECT_TRUE(part.Reports.empty()) << part.Reports.front();
  TCT_Body* body = part.Doc.GetDocument()->FBody.get();
  ASSERT_NE(body, nullptr);
  TCT_PPrBase* tabs = body->FBlockContents->GetItems(0)->FP->FPPr->FPPrBase.get();
  ASSERT_NE(tabs->FTabs, nullptr);
  EXPECT_EQ(tabs->FTabs->FTabXpgList->Count(), 4);
  EXPECT_EQ(tabs->FTabs->FTabXpgList->GetItems(2)->FLeader, stttDot);
  // Logical edges read as left and right: w:ind w:start, w:jc "end".
  TCT_PPrBase* indented = body->FBlockContents->GetItems(1)->FP->FPPr->FPPrBase.get();
  EXPECT_EQ(indented->FInd->FLeft, 850);
  EXPECT_EQ(indented->FInd->FRight, 567);
  EXPECT_EQ(indented->FInd->FHanging, 425);
  EXPECT_EQ(indented->FSpacing->FBefore, 227);
  EXPECT_EQ(indented->FJc->FVal, stjBoth);
  EXPECT_EQ(body->FBlockContents->GetItems(2)->FP->FPPr->FPPrBase->FJc->FVal, stjRight);
  const std::string out = Oneline(part.Save(strdtMain));
  for (const char* expected :
       {"<w:ind w:left=\"850\" w:right=\"567\" w:hanging=\"425\" />", "<w:gridSpan w:val=\"2\" />",
        "<w:vMerge w:val=\"restart\" />", "<w:vMerge w:val=\"continue\" />", "<w:shd w:val=\"clear\" w:fill=\"FFFF00\" />",
        "<w:end w:val=\"double\" w:color=\"FF0000\" w:sz=\"4\" w:space=\"0\" />",
        "<w:numPr><w:ilvl w:val=\"1\" />"})
    EXPECT_NE(out.find(expected), std::string::npos) << expected << "\n" << out;
}

TEST(DocxParts, PandocDocumentEqualsItsInputAfterCanonicalForm) {
  ASSERT_TRUE(qeltest::RequireProgram("xmllint", "libxml2-utils"));
  ASSERT_TRUE(qeltest::RequireProgram(qeltest::DebianPython(), "python3"));
  const std::string inPath = DataPath("docx/pandoc-document.xml");
  TPart part;
  part.Load(ReadFile(inPath));
  EXPECT_TRUE(part.Reports.empty()) << part.Reports.front();
  const std::string dir = TempDir();
  const std::string outPath = dir + "/w1-pandoc-written.xml";
  WriteFile(outPath, part.Save(strdtMain));
  const std::string norm = DataPath("docx/normalise.py");
  // The canonical forms go to the test's own folder, never beside the
  // fixture in the source tree.
  auto canonical = [&](const std::string& APath) {
    const std::string tmp = dir + "/" + std::filesystem::path(APath).filename().string() + ".norm";
    int rc = -1;
    RunCommand(qeltest::DebianPython() + " '" + norm + "' '" + APath + "' > '" + tmp + "'", &rc);
    EXPECT_EQ(rc, 0);
    return RunCommand("xmllint --c14n '" + tmp + "'", &rc);
  };
  const std::string expected = canonical(inPath);
  ASSERT_FALSE(expected.empty());
  EXPECT_EQ(canonical(outPath), expected);
}

TEST(DocxParts, HeaderIsWrittenAsHdrWithoutBody) {
  TPart part;
  part.Load("<w:hdr " + Ns() + "><w:p><w:r><w:t>Top</w:t></w:r></w:p></w:hdr>");
  ASSERT_NE(part.Doc.GetDocument(), nullptr);
  ASSERT_NE(part.Doc.GetDocument()->FBody, nullptr);
  EXPECT_EQ(part.Doc.GetDocument()->FBody->FBlockContents->Count(), 1);
  part.Doc.GetDocument()->FBody->Create_SectPr()->FRsidR = 0x12;  // never in a header
  const std::string hdr = Oneline(part.Save(strdtHeader));
  EXPECT_NE(hdr.find("<w:hdr " + Ns() + " ><w:p><w:r><w:t>Top</w:t></w:r></w:p></w:hdr>"), std::string::npos)
      << hdr;
  // The same tree as a main document: document and body; with another class
  // to write, nothing but the declaration.
  EXPECT_NE(Oneline(part.Save(strdtMain)).find("<w:document"), std::string::npos);
  EXPECT_EQ(Oneline(part.Save(strdtMain, TDocxWriteClass::Other)).find('<', 2), std::string::npos);
}

TEST(DocxParts, FootnotesKeepTypeOnlyOnTheSeparators) {
  TPart part;
  part.Load("<w:footnotes " + Ns() +
            "><w:footnote w:type=\"separator\" w:id=\"-1\"><w:p><w:r><w:separator/></w:r></w:p></w:footnote>"
            "<w:footnote w:type=\"continuationSeparator\" w:id=\"0\"><w:p><w:r><w:continuationSeparator/></w:r>"
            "</w:p></w:footnote><w:footnote w:id=\"1\"><w:p><w:r><w:t>One</w:t></w:r></w:p></w:footnote>"
            "<w:footnote w:id=\"2\"/></w:footnotes>");
  TCT_Footnotes* notes = part.Doc.GetFootnotes();
  ASSERT_NE(notes, nullptr);
  ASSERT_EQ(notes->Count(), 4);
  EXPECT_EQ(notes->GetItems(0)->FId, -1);
  EXPECT_EQ(notes->GetItems(0)->FType, stftSeparator);
  EXPECT_EQ(notes->GetItems(1)->FType, stftContinuationSeparator);
  EXPECT_EQ(notes->GetItems(2)->FId, 1);
  EXPECT_EQ(notes->GetItems(3)->FBody, nullptr);  // a note without content has no body
  // The outer element is not a class of its own: reported once.
  EXPECT_EQ(part.Reports, std::vector<std::string>{"Row 0: Unknown Element \"footnotes\""});
  const std::string out = Oneline(part.Save(strdtFootnotes));
  EXPECT_NE(out.find("<w:footnote w:id=\"-1\" w:type=\"separator\" ><w:p><w:r><w:separator/></w:r></w:p>"
                     "</w:footnote><w:footnote w:id=\"0\" w:type=\"continuationSeparator\" >"),
            std::string::npos)
      << out;
  EXPECT_NE(out.find("<w:footnote w:id=\"1\" ><w:p><w:r><w:t>One</w:t></w:r></w:p></w:footnote>"
                     "<w:footnote w:id=\"2\" ></w:footnote></w:footnotes>"),
            std::string::npos)
      << out;
}

TEST(DocxParts, CommentKeepsItsDateAuthorAndInitials) {
  TPart part;
  part.Load("<w:comments " + Ns() +
            "><w:comment w:id=\"3\" w:author=\"A &amp; B\" w:date=\"2014-11-26T14:20:00Z\" w:initials=\"AB\">"
            "<w:p><w:r><w:t>Note</w:t></w:r></w:p></w:comment>"
            "<w:comment w:id=\"4\" w:author=\"\" w:initials=\"\"><w:p/></w:comment></w:comments>");
  TCT_Comments* comments = part.Doc.GetComments();
  ASSERT_NE(comments, nullptr);
  ASSERT_EQ(comments->Count(), 2);
  TCT_Comment* c = comments->GetItems(0);
  EXPECT_EQ(c->FId, 3);
  EXPECT_EQ(A(c->FAuthor), "A & B");
  EXPECT_EQ(A(c->FInitials), "AB");
  EXPECT_EQ(A(XmlDateTimeToStr(c->FDate)), "2014-11-26T14:20:00Z");
  const std::string out = Oneline(part.Save(strdtComments));
  EXPECT_NE(out.find("<w:comment w:author=\"A &amp; B\" w:initials=\"AB\" w:id=\"3\" "
                     "w:date=\"2014-11-26T14:20:00Z\" ><w:p><w:r><w:t>Note</w:t></w:r></w:p></w:comment>"),
            std::string::npos)
      << out;
  // Without author, initials and date only the id is written.
  EXPECT_NE(out.find("<w:comment w:id=\"4\" ><w:p></w:p></w:comment>"), std::string::npos) << out;
}

TEST(DocxParts, RootAttributesArePairsWrittenWithEscaping) {
  TPart part;
  part.Load("<w:document " + Ns() + " mc:Ignorable=\"w14\" w:conformance=\"a&quot;&lt;b\"><w:body><w:p/>"
            "</w:body></w:document>");
  const auto& attrs = part.Doc.FRoot->FRootAttributes;
  ASSERT_EQ(attrs.size(), 6u);
  EXPECT_EQ(A(attrs[0].first), "xmlns:w");
  EXPECT_EQ(A(attrs[4].first), "mc:Ignorable");
  EXPECT_EQ(A(attrs[5].second), "a\"<b");  // decoded
  const std::string out = Oneline(part.Save(strdtMain));
  EXPECT_NE(out.find("<w:document " + Ns() + " mc:Ignorable=\"w14\" w:conformance=\"a&quot;&lt;b\" >"
                     "<w:body><w:p></w:p></w:body></w:document>"),
            std::string::npos)
      << out;
  // The attributes of elements inside do not join them.
  TPart notes;
  notes.Load("<w:footnotes " + Ns() + "><w:footnote w:id=\"5\"/></w:footnotes>");
  EXPECT_EQ(notes.Doc.FRoot->FRootAttributes.size(), 4u);
}

TEST(DocxParts, BodySectionAndParagraphSection) {
  TPart part;
  const std::string sect =
      "<w:sectPr w:rsidR=\"00A1B2C3\"><w:headerReference w:type=\"default\" r:id=\"rId7\"/>"
      "<w:pgSz w:w=\"11906\" w:h=\"16838\" w:orient=\"landscape\"/><w:titlePg/></w:sectPr>";
  part.Load("<w:document " + Ns() + "><w:body><w:p><w:pPr><w:jc w:val=\"center\"/>" + sect +
            "</w:pPr></w:p>" + sect + "</w:body></w:document>");
  EXPECT_TRUE(part.Reports.empty()) << part.Reports.front();
  TCT_Body* body = part.Doc.GetDocument()->FBody.get();
  ASSERT_NE(body->FSectPr, nullptr);
  EXPECT_EQ(body->FSectPr->FRsidR, 0xA1B2C3);
  ASSERT_NE(body->FBlockContents->GetItems(0)->FP->FPPr->FSectPr, nullptr);
  const std::string written =
      "<w:sectPr w:rsidR=\"00A1B2C3\" ><w:headerReference w:type=\"default\" r:id=\"rId7\" />"
      "<w:pgSz w:w=\"11906\" w:h=\"16838\" w:orient=\"landscape\" /><w:titlePg w:val=\"on\" /></w:sectPr>";
  EXPECT_NE(Oneline(part.Save(strdtMain)).find("<w:body><w:p><w:pPr><w:jc w:val=\"center\" />" + written +
                                               "</w:pPr></w:p>" + written + "</w:body>"),
            std::string::npos)
      << Oneline(part.Save(strdtMain));
}

TEST(DocxParts, SectionPropertiesReadAndWritten) {
  TPart part;
  part.Load("<w:document " + Ns() + "><w:body><w:sectPr>"
            "<w:headerReference w:type=\"default\" r:id=\"rId1\"/><w:footerReference w:type=\"default\" r:id=\"rId3\"/>"
            "<w:headerReference w:type=\"first\" r:id=\"rId2\"/>"
            "<w:pgSz w:w=\"16838\" w:h=\"11906\" w:orient=\"landscape\"/><w:pgMar w:top=\"1417\" w:left=\"1134\"/>"
            "<w:cols w:num=\"2\"/><w:type/><w:titlePg/>"
            "<w:sectPrChange w:id=\"7\" w:author=\"Ann\" w:date=\"2020-01-02T03:04:05Z\">"
            "<w:sectPr w:rsidR=\"00ABCDEF\"><w:pgSz w:w=\"11906\"/></w:sectPr></w:sectPrChange>"
            "</w:sectPr></w:body></w:document>");
  EXPECT_TRUE(part.Reports.empty()) << part.Reports.front();
  TCT_SectPr* sect = part.Doc.GetDocument()->FBody->FSectPr.get();
  ASSERT_NE(sect, nullptr);
  TCT_HdrFtrRefXpgList* headers = sect->FEG_HdrFtrReferences->FHeaderReferenceXpgList.get();
  ASSERT_EQ(headers->Count(), 2);
  EXPECT_EQ(headers->GetItems(1)->FType, sthfFirst);
  EXPECT_EQ(A(headers->GetItems(1)->FR_Id), "rId2");
  TEG_SectPrContents* c = sect->FEG_SectPrContents.get();
  EXPECT_EQ(c->FPgSz->FOrient, stpoLandscape);
  EXPECT_TRUE(c->FTitlePg->GetIsOn());
  EXPECT_EQ(c->FCols->FNum, 2);
  EXPECT_EQ(c->FCols->FSpace, 0);  // absent: 0
  EXPECT_EQ(c->Create_TitlePg(), c->FTitlePg.get());  // handed back, not replaced
  const std::string out = Oneline(part.Save(strdtMain));
  EXPECT_NE(out.find("<w:sectPr><w:headerReference w:type=\"default\" r:id=\"rId1\" />"
                     "<w:headerReference w:type=\"first\" r:id=\"rId2\" />"
                     "<w:footerReference w:type=\"default\" r:id=\"rId3\" />"
                     "<w:pgSz w:w=\"16838\" w:h=\"11906\" w:orient=\"landscape\" />"
                     "<w:pgMar w:top=\"1417\" w:left=\"1134\" />"  // only what was read
                     "<w:cols w:space=\"0\" w:num=\"2\" /><w:titlePg w:val=\"on\" />"
                     "<w:sectPrChange w:id=\"7\" w:author=\"Ann\" w:date=\"2020-01-02T03:04:05Z\" >"
                     "<w:sectPr w:rsidR=\"00ABCDEF\" ><w:pgSz w:w=\"11906\" /></w:sectPr></w:sectPrChange></w:sectPr>"),
            std::string::npos)
      << out;
}

TEST(DocxParts, HostileNamesAndRepeatedAttributesStillWriteWellFormedXml) {
  // Names no XML name allows, attributes given twice, and the attributes of
  // an unknown VML child that the shape absorbs: the written part is XML
  // that xmllint accepts, and it reads back.
  ASSERT_TRUE(qeltest::RequireProgram("xmllint", "libxml2-utils"));
  const std::string v = " xmlns:v=\"urn:schemas-microsoft-com:vml\"";
  const char* inner[] = {
      "<w:body><w:p w:rsidR=\"00000001\" w:rsidR=\"00000002\"><w:r><w:t>x</w:t></w:r></w:p></w:body>",
      "<w:body><w:p><w:r><w:pict><v:shape style=\"width:1pt\"><v:foo a=\"1\"/><v:bar a=\"2\"/></v:shape>"
      "</w:pict></w:r></w:p></w:body>",
      "<w:body><w:p><w:r><w:pict><v:shape style=\"width:1pt\" x?=\"1\"><v:x<y b=\"1\"/></v:shape></w:pict>"
      "</w:r></w:p></w:body>",
  };
  int n = 0;
  for (const char* body : inner) {
    TPart part;
    // Malformed XML (a name twice in a tag, a name XML does not allow)
    // raises the reader's error; what reads must write back well-formed.
    try {
      part.Load("<w:document " + Ns() + v + " b=\"1\">" + body + "</w:document>");
    } catch (const QELException& e) {
      EXPECT_EQ(std::string(e.what()).rfind("Syntax error in XML: ", 0), 0u) << body << "\n" << e.what();
      continue;
    }
    const std::string written = part.Save(strdtMain);
    const std::string path = TempDir() + "/hostile-" + std::to_string(++n) + ".xml";
    WriteFile(path, written);
    int rc = -1;
    const std::string out = RunCommand("xmllint --noout '" + path + "' 2>&1", &rc);
    EXPECT_EQ(rc, 0) << body << "\n" << out << "\n" << written;
    TPart again;
    again.Load(written);
    EXPECT_EQ(again.Save(strdtMain), written) << body;
  }
}

// A prefix bound again further down means another namespace there and the
// first one again after that element: names are taken by the binding in
// scope at each tag (the part's writing is judged by xmllint too).
TEST(DocxParts, PrefixesBoundAgainInsideThePartFollowTheirScope) {
  EXPECT_TRUE(qeltest::RequireProgram("xmllint", "libxml2-utils"));
  const std::string w = std::string("xmlns:w=\"") + kW + "\"";
  TPart part;
  part.Load("<w:document " + w + " xmlns:x=\"" + kW + "\"><w:body>"
            "<w:p><w:r><w:t>a</w:t></w:r></w:p>"
            "<w:p xmlns:w=\"urn:other\"><w:r><w:t>b</w:t></w:r></w:p>"
            "<x:p><x:pPr xmlns:x=\"urn:other\"><x:jc x:val=\"center\"/></x:pPr><w:r><w:t>c</w:t></w:r></x:p>"
            "<w:p><w:pPr><w:jc w:val=\"right\"/></w:pPr><w:r><w:t>d</w:t></w:r></w:p>"
            "</w:body></w:document>");
  const std::string out = Oneline(part.Save(strdtMain));
  // a, c and d are WordprocessingML paragraphs (c through x, bound to the
  // same namespace); the paragraph and the properties bound to urn:other
  // are no w:p and no w:pPr: kept verbatim where they stood, with their
  // own declarations.
  const std::string body =
      "<w:body><w:p><w:r><w:t>a</w:t></w:r></w:p>"
      "<w:p xmlns:w=\"urn:other\" ><w:r><w:t>b</w:t></w:r></w:p>"
      "<w:p><x:pPr xmlns:x=\"urn:other\" ><x:jc x:val=\"center\" /></x:pPr><w:r><w:t>c</w:t></w:r></w:p>"
      "<w:p><w:pPr><w:jc w:val=\"right\" /></w:pPr><w:r><w:t>d</w:t></w:r></w:p></w:body>";
  EXPECT_NE(out.find(body), std::string::npos) << out;
  if (HaveProgram("xmllint")) {
    const std::string path = qeltest::TempDir() + "/rebound.xml";
    qeltest::WriteFile(path, out);
    int rc = -1;
    const std::string lint = qeltest::RunCommand("xmllint --noout '" + path + "' 2>&1", &rc);
    EXPECT_EQ(rc, 0) << lint;
  }
}

// "xmlns" inside an attribute value of the document element is text: the
// declarations the writing adds are judged by the tag's real attributes,
// so a part written, read back and written again declares each prefix
// once (xmllint judges both writings).
TEST(DocxParts, XmlnsInsideAnAttributeValueIsNoDeclaration) {
  ASSERT_TRUE(qeltest::RequireProgram("xmllint", "libxml2-utils"));
  const std::string w = std::string("xmlns:w=\"") + kW + "\"";
  const std::string roots[] = {
      "<t c=\"xmlns\"/>",
      "<t c=\"abcxmlnsdef\"/>",
      "<w:document c=\"xmlns\" " + w + "><w:body/></w:document>",
      "<w:document c=\"abcxmlnsdef\" " + w + "><w:body/></w:document>",
      "<w:document c=\"a xmlns:w=&quot;urn:x&quot; b\" " + w + "><w:body/></w:document>",
      "<w:document c = 'xmlns:r' " + w + " d=\"xmlns\"><w:body/></w:document>",
      "<w:document c=\"xmlns\" xmlns:w=\"urn:another\"><w:body/></w:document>",
  };
  int n = 0;
  for (const std::string& root : roots) {
    SCOPED_TRACE(root);
    std::string written;
    for (int round = 0; round < 3; ++round) {
      TPart part;
      part.Load(round == 0 ? root : written);
      const std::string again = part.Save(strdtMain);
      const std::string path = TempDir() + "/xmlns-value-" + std::to_string(++n) + ".xml";
      WriteFile(path, again);
      int rc = -1;
      const std::string lint = RunCommand("xmllint --noout '" + path + "' 2>&1", &rc);
      EXPECT_EQ(rc, 0) << "round " << round << "\n" << lint << "\n" << again;
      if (round > 0) EXPECT_EQ(again, written) << "round " << round;
      written = again;
    }
  }
}
