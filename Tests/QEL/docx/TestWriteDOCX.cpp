// The DOCX writer and the saving half of the part manager: packages read,
// written and read again; the markup of small documents; outside judges
// (unzip, Python's zipfile, xmllint, python-docx) on what is written.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "DocxReaderTestSupport.h"
#include "PackageTestSupport.h"
#include "Platform/Strings.h"
#include "QEL/docx/QELWriteDOCX.h"
#include "QEL/formats/QELReadRTF.h"
#include "QEL/document/QELLogPara.h"
#include "QEL/document/QELRevision.h"
#include "QEL/foundation/QELCHP.h"
#include "QEL/foundation/QELCharRun.h"
#include "QEL/foundation/QELDOP.h"
#include "QEL/foundation/QELFields.h"
#include "QEL/foundation/QELNumbering.h"
#include "QEL/foundation/QELPAP.h"
#include "QEL/foundation/QELRevisionData.h"
#include "QEL/foundation/QELStyles.h"
#include "QEL/foundation/QELTabsBorders.h"
#include "OracleSupport.h"
#include "TestSupport.h"

namespace {

using docxtest::MakeDocx;
using docxtest::TPart;
using docxtest::WordPart;

std::string WdSave(TQELLogDocEditor* ADoc, const std::function<void(TQELWriteDOCX&)>& ASetup = nullptr)
{
  TMemoryStream out;
  TQELWriteDOCX writer(ADoc);
  if (ASetup) ASetup(writer);
  writer.SaveToStream(out);
  return out.AsString();
}

// The part's XML with the blank the XML writer puts before "/>" and ">" of
// a start tag with attributes removed, so that tests read like the markup.
std::string WdNorm(std::string AXml)
{
  AXml = std::regex_replace(AXml, std::regex(">\r\n?<"), "><");
  AXml = std::regex_replace(AXml, std::regex("\" />"), "\"/>");
  return std::regex_replace(AXml, std::regex("\" >"), "\">");
}

std::string WdPart(const std::string& APackage, const std::string& AName)
{
  return WdNorm(opctest::EntryOf(opctest::ReadZip(APackage), AName));
}

int WdCount(const std::string& AText, const std::string& APattern)
{
  const std::regex re(APattern);
  return int(std::distance(std::sregex_iterator(AText.begin(), AText.end(), re), std::sregex_iterator()));
}

// The plain text of a document's body, headers and footers and notes.
std::u16string WdText(TQELLogDocEditor* ADoc)
{
  std::u16string s = ADoc->GetPlainText();
  for (TQELHeadersFooters* hf : {ADoc->GetHeaders(), ADoc->GetFooters()})
    if (hf)
      for (TQELLogDocEditor* e : {hf->GetDefault(), hf->GetFirst(), hf->GetEven()})
        if (e) s += u"\n--\n" + e->GetPlainText();
  if (ADoc->GetFootnotes()) s += u"\n--\n" + ADoc->GetFootnotes()->GetPlainText();
  if (ADoc->GetEndnotes()) s += u"\n--\n" + ADoc->GetEndnotes()->GetPlainText();
  return s;
}

std::string WdFixture(const std::string& AName)
{
  return qeltest::ReadFile(qeltest::DataPath(AName));
}

// Equal texts, or the first place they part with a little context around it.
::testing::AssertionResult WdSameText(const std::string& AFirst, const std::string& ASecond)
{
  if (AFirst == ASecond) return ::testing::AssertionSuccess();
  const auto at = size_t(std::mismatch(AFirst.begin(), AFirst.begin() + std::min(AFirst.size(), ASecond.size()),
                                       ASecond.begin())
                             .first -
                         AFirst.begin());
  const size_t from = at > 80 ? at - 80 : 0;
  return ::testing::AssertionFailure() << "texts part at byte " << at << " of " << AFirst.size() << "/"
                                       << ASecond.size() << "\nfirst:  " << AFirst.substr(from, 200)
                                       << "\nsecond: " << ASecond.substr(from, 200);
}

// Files of the repository's corpus: read, written, read again, the text of
// body, headers, footers and notes is the same.
class WdRoundTrip : public ::testing::TestWithParam<const char*> {};

TEST_P(WdRoundTrip, KeepsTheText)
{
  TQELErrorManager e1, e2;
  auto first = docxtest::LoadDocx(e1, WdFixture(GetParam()));
  const std::string written = WdSave(first.get());
  auto second = docxtest::LoadDocx(e2, written);
  EXPECT_TRUE(WdSameText(U8(WdText(first.get())), U8(WdText(second.get()))));
  // Writing what was read back gives the same text once more, and a package of about
  // the same size: nothing piles up from one save to the next.
  const std::string rewritten = WdSave(second.get());
  EXPECT_LE(rewritten.size(), written.size() + written.size() / 10);
  TQELErrorManager e3;
  auto third = docxtest::LoadDocx(e3, rewritten);
  EXPECT_TRUE(WdSameText(U8(WdText(second.get())), U8(WdText(third.get()))));
}

INSTANTIATE_TEST_SUITE_P(Files, WdRoundTrip,
                         ::testing::Values("corpus/docx/oxpt-HC031-Complicated-Document.docx",
                                           "corpus/docx/mammoth-utf8-bom.docx", "wordml-corpus/docx4j-rFonts.docx",
                                           "wordml-corpus/poi-60329.docx", "wordml-corpus/tika-017097.docx"));

// A right-to-left file with many tab stops: each save once grew the document part
// (fifty-fold after two saves) until reading it back no longer finished. The body
// text survives two saves and the second package is about the size of the first.
TEST(WdRoundTripSize, RepeatedSavesDoNotGrow)
{
  TQELErrorManager e1, e2, e3;
  auto first = docxtest::LoadDocx(e1, WdFixture("wordml-corpus/poi-stress010.docx"));
  const std::string written = WdSave(first.get());
  auto second = docxtest::LoadDocx(e2, written);
  const std::string rewritten = WdSave(second.get());
  EXPECT_LE(rewritten.size(), written.size() + written.size() / 10);
  EXPECT_LE(WdPart(rewritten, "word/document.xml").size(), 2 * WdPart(written, "word/document.xml").size());
  auto third = docxtest::LoadDocx(e3, rewritten);
  EXPECT_TRUE(WdSameText(U8(first->GetPlainText()), U8(second->GetPlainText())));
  EXPECT_TRUE(WdSameText(U8(second->GetPlainText()), U8(third->GetPlainText())));
}

// The fixed parts and the relationship ids the manager hands out.
TEST(WdPackage, FixedPartsAndTheirIds)
{
  TQELErrorManager e;
  auto doc = docxtest::LoadDocx(e, MakeDocx("<w:p><w:r><w:t>x</w:t></w:r></w:p>"));
  const opctest::TEntries entries = opctest::ReadZip(WdSave(doc.get()));
  std::set<std::string> names;
  for (const auto& [n, d] : entries) names.insert(n);
  for (const char* n : {"[Content_Types].xml", "_rels/.rels", "docProps/core.xml", "docProps/app.xml",
                        "word/document.xml", "word/styles.xml", "word/numbering.xml", "word/settings.xml",
                        "word/theme/theme1.xml", "word/_rels/document.xml.rels"})
    EXPECT_TRUE(names.count(n)) << n;
  const std::string rels = opctest::EntryOf(entries, "word/_rels/document.xml.rels");
  EXPECT_TRUE(std::regex_search(rels, std::regex("Id=\"rId1\"[^>]*settings|settings[^>]*Id=\"rId1\"")));
  EXPECT_TRUE(std::regex_search(rels, std::regex("Id=\"rId2\"[^>]*theme|theme[^>]*Id=\"rId2\"")));
  // Fixed dates: two saves give the same core properties.
  const std::string core = WdNorm(opctest::EntryOf(entries, "docProps/core.xml"));
  EXPECT_NE(core.find("<dcterms:created xsi:type=\"dcterms:W3CDTF\">"), std::string::npos) << core;
}

// Document properties are written back, not replaced by the template's.
TEST(WdPackage, DocumentPropertiesSurvive)
{
  const std::string core =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?><cp:coreProperties "
      "xmlns:cp=\"http://schemas.openxmlformats.org/package/2006/metadata/core-properties\" "
      "xmlns:dc=\"http://purl.org/dc/elements/1.1/\" xmlns:dcterms=\"http://purl.org/dc/terms/\" "
      "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\"><dc:title>T &amp; itle</dc:title>"
      "<dc:subject>Subj</dc:subject><dc:creator>Ann Author</dc:creator><cp:keywords>k1 k2</cp:keywords>"
      "<dcterms:created xsi:type=\"dcterms:W3CDTF\">2020-05-06T07:08:09Z</dcterms:created></cp:coreProperties>";
  opctest::TEntries entries = opctest::ReadZip(MakeDocx("<w:p><w:r><w:t>x</w:t></w:r></w:p>"));
  entries.emplace_back("docProps/core.xml", core);
  for (auto& [n, d] : entries) {
    if (n == "_rels/.rels")
      d = opctest::RelsXml({opctest::Rel("rId1", opctest::kOfficeDocument, "word/document.xml"),
                            opctest::Rel("rId2",
                                         "http://schemas.openxmlformats.org/package/2006/relationships/metadata/"
                                         "core-properties",
                                         "docProps/core.xml")});
  }
  TQELErrorManager e1, e2;
  auto doc = docxtest::LoadDocx(e1, opctest::MakeZip(entries));
  ASSERT_EQ(U8(doc->GetDocumentProps()->FTitle), "T & itle");
  const std::string written = WdSave(doc.get());
  auto back = docxtest::LoadDocx(e2, written);
  const TQELDocumentProperties* p = back->GetDocumentProps();
  EXPECT_EQ(U8(p->FTitle), "T & itle");
  EXPECT_EQ(U8(p->FSubject), "Subj");
  EXPECT_EQ(U8(p->FAuthor), "Ann Author");
  EXPECT_EQ(U8(p->FTags), "k1 k2");
  EXPECT_NE(WdPart(written, "docProps/core.xml").find("2020-05-06T07:08:09Z"), std::string::npos);
  // The application name stays the template's.
  EXPECT_NE(WdPart(written, "docProps/app.xml").find("<Application>Microsoft Office Word</Application>"),
            std::string::npos);
}

struct WdSettingsCase {
  const char* Name;
  TQELDOPProtectionEditing Editing;
  bool Enforced;
  const char* Expected;  // the documentProtection element's attributes
};

class WdSettings : public ::testing::TestWithParam<WdSettingsCase> {};

TEST_P(WdSettings, Protection)
{
  const WdSettingsCase& c = GetParam();
  TQELErrorManager e;
  auto doc = docxtest::LoadDocx(e, MakeDocx("<w:p/>"));
  doc->GetDOP()->FProtection->FEditing = c.Editing;
  doc->GetDOP()->FProtection->FEnforcement = c.Enforced;
  const std::string settings = WdPart(WdSave(doc.get()), "word/settings.xml");
  if (!*c.Expected) {
    EXPECT_EQ(settings.find("documentProtection"), std::string::npos);
    return;
  }
  EXPECT_NE(settings.find(std::string("<w:documentProtection ") + c.Expected + "/>"), std::string::npos) << settings;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WdSettings,
    ::testing::Values(WdSettingsCase{"none", adpeNone, true, ""},
                      WdSettingsCase{"readOnly", adpeReadOnly, true, "w:edit=\"readOnly\" w:enforcement=\"1\""},
                      WdSettingsCase{"comments", adpeComments, false, "w:edit=\"comments\""},
                      // One enforcement attribute: an element with two is not XML.
                      WdSettingsCase{"formsEnforced", adpeForms, true, "w:edit=\"forms\" w:enforcement=\"1\""},
                      WdSettingsCase{"forms", adpeForms, false, "w:edit=\"forms\" w:enforcement=\"0\""},
                      WdSettingsCase{"track", adpeTrackChanges, true, "w:edit=\"trackChanges\" w:enforcement=\"1\""}),
    [](const auto& AInfo) { return std::string(AInfo.param.Name); });

TEST(WdPackage, SettingsValues)
{
  TQELErrorManager e;
  auto doc = docxtest::LoadDocx(e, MakeDocx("<w:p/>"));
  doc->GetDOP()->SetTabWidth(36);
  doc->GetDOP()->FProtection->FEditing = adpeReadOnly;
  doc->GetDOP()->FProtection->FEnforcement = true;
  doc->GetRevision()->SetTrackChanges(true);
  doc->GetHeaders()->AddEven();
  const std::string settings = WdPart(WdSave(doc.get(), [](TQELWriteDOCX& W) {
                                        W.FManager->FFormatSettings.DecimalSeparator = u',';
                                        W.FManager->FFormatSettings.ListSeparator = u';';
                                      }),
                                      "word/settings.xml");
  EXPECT_NE(settings.find("<w:defaultTabStop w:val=\"720\"/>"), std::string::npos) << settings;
  EXPECT_NE(settings.find("<w:decimalSymbol w:val=\",\"/>"), std::string::npos);
  EXPECT_NE(settings.find("<w:listSeparator w:val=\";\"/>"), std::string::npos);
  // Protection, then even/odd headers, then change tracking, at the end.
  const size_t prot = settings.find("<w:documentProtection");
  const size_t even = settings.find("<w:evenAndOddHeaders/>");
  const size_t track = settings.find("<w:trackRevisions/>");
  ASSERT_NE(prot, std::string::npos);
  ASSERT_NE(even, std::string::npos);
  ASSERT_NE(track, std::string::npos);
  EXPECT_LT(prot, even);
  EXPECT_LT(even, track);
  EXPECT_NE(settings.find("</w:settings>", track), std::string::npos);
}

// Headers and footers: part numbers by kind, references in every section.
TEST(WdPackage, HeaderDefaultFooterFirst)
{
  TQELErrorManager e;
  auto doc = docxtest::LoadDocx(e, MakeDocx("<w:p><w:r><w:t>body</w:t></w:r></w:p>"));
  doc->GetHeaders()->AddDefault()->GetLogParas()->AppendPara(u"head");
  doc->GetFooters()->AddFirst()->GetLogParas()->AppendPara(u"foot");
  const std::string pkg = WdSave(doc.get());
  const std::string main = WdPart(pkg, "word/document.xml");
  EXPECT_NE(WdPart(pkg, "word/header2.xml").find("head"), std::string::npos);
  EXPECT_NE(WdPart(pkg, "word/footer3.xml").find("foot"), std::string::npos);
  EXPECT_TRUE(std::regex_search(main, std::regex("<w:headerReference w:type=\"default\" r:id=\"rId\\d+\"/>"))) << main;
  EXPECT_TRUE(std::regex_search(main, std::regex("<w:footerReference w:type=\"first\" r:id=\"rId\\d+\"/>")));
  EXPECT_NE(main.find("<w:titlePg"), std::string::npos);
  TQELErrorManager e2;
  auto back = docxtest::LoadDocx(e2, pkg);
  ASSERT_TRUE(back->GetHeaders()->GetDefault());
  ASSERT_TRUE(back->GetFooters()->GetFirst());
  EXPECT_NE(back->GetHeaders()->GetDefault()->GetPlainText().find(u"head"), std::u16string::npos);
  EXPECT_NE(back->GetFooters()->GetFirst()->GetPlainText().find(u"foot"), std::u16string::npos);
}

TEST(WdPackage, FootnoteIds)
{
  const std::string notes = WordPart(
      "footnotes",
      "<w:footnote w:type=\"separator\" w:id=\"-1\"><w:p><w:r><w:separator/></w:r></w:p></w:footnote>"
      "<w:footnote w:type=\"continuationSeparator\" w:id=\"0\"><w:p><w:r><w:continuationSeparator/></w:r></w:p>"
      "</w:footnote><w:footnote w:id=\"5\"><w:p><w:r><w:footnoteRef/></w:r><w:r><w:t>note text</w:t></w:r>"
      "</w:p></w:footnote>");
  TQELErrorManager e;
  auto doc = docxtest::LoadDocx(e, MakeDocx("<w:p><w:r><w:t>a</w:t></w:r><w:r><w:footnoteReference w:id=\"5\"/></w:r></w:p>",
                                {TPart{"word/footnotes.xml", notes, "footnotes", ""}}));
  const std::string pkg = WdSave(doc.get());
  const std::string fn = WdPart(pkg, "word/footnotes.xml");
  EXPECT_NE(fn.find("w:id=\"-1\""), std::string::npos);
  EXPECT_NE(fn.find("w:id=\"0\""), std::string::npos);
  EXPECT_NE(fn.find("w:id=\"1\""), std::string::npos);
  EXPECT_EQ(WdCount(fn, "<w:footnote "), 3);
  EXPECT_NE(WdPart(pkg, "word/document.xml").find("<w:footnoteReference w:id=\"1\"/>"), std::string::npos);
  TQELErrorManager e2;
  auto back = docxtest::LoadDocx(e2, pkg);
  EXPECT_NE(back->GetFootnotes()->GetPlainText().find(u"note text"), std::u16string::npos);
  // Without notes no notes part.
  TQELErrorManager e3;
  auto plain = docxtest::LoadDocx(e3, MakeDocx("<w:p/>"));
  for (const auto& [n, d] : opctest::ReadZip(WdSave(plain.get()))) EXPECT_NE(n, "word/footnotes.xml");
}

// The numbering of notes is the document's: read from its own section,
// written back to the settings and to every section, only where it is not
// the default, and read again the same.
TEST(WdPackage, NoteNumberingKept)
{
  const std::string notes = WordPart(
      "endnotes",
      "<w:endnote w:type=\"separator\" w:id=\"-1\"><w:p><w:r><w:separator/></w:r></w:p></w:endnote>"
      "<w:endnote w:id=\"1\"><w:p><w:r><w:endnoteRef/></w:r><w:r><w:t>note</w:t></w:r></w:p></w:endnote>");
  TQELErrorManager e;
  auto doc = docxtest::LoadDocx(
      e, MakeDocx("<w:p><w:r><w:t>a</w:t></w:r><w:r><w:endnoteReference w:id=\"1\"/></w:r></w:p>"
                  "<w:sectPr><w:footnotePr><w:numFmt w:val=\"lowerLetter\"/><w:numStart w:val=\"2\"/></w:footnotePr>"
                  "<w:endnotePr><w:numFmt w:val=\"upperRoman\"/><w:numRestart w:val=\"eachSect\"/></w:endnotePr>"
                  "<w:pgSz w:w=\"12240\" w:h=\"15840\"/></w:sectPr>",
                  {TPart{"word/endnotes.xml", notes, "endnotes", ""}}));
  const std::string pkg = WdSave(doc.get());
  const std::string footnotePr = "<w:footnotePr><w:numFmt w:val=\"lowerLetter\"/><w:numStart w:val=\"2\"/></w:footnotePr>";
  const std::string endnotePr = "<w:endnotePr><w:numFmt w:val=\"upperRoman\"/><w:numRestart w:val=\"eachSect\"/></w:endnotePr>";
  const std::string settings = WdPart(pkg, "word/settings.xml");
  EXPECT_NE(settings.find(footnotePr + endnotePr + "<w:compat"), std::string::npos) << settings;
  const std::string main = WdPart(pkg, "word/document.xml");
  EXPECT_NE(main.find("<w:sectPr>" + footnotePr + endnotePr), std::string::npos) << main;
  TQELErrorManager e2;
  auto back = docxtest::LoadDocx(e2, pkg);
  const TQELDOP* dop = back->GetDOP();
  ASSERT_TRUE(dop);
  EXPECT_EQ(dop->FFootnoteNumbering.FFormat, anstxLowerLetter);
  EXPECT_EQ(dop->FFootnoteNumbering.FStart, 2);
  EXPECT_EQ(dop->FEndnoteNumbering.FFormat, anstxUpperRoman);
  EXPECT_EQ(dop->FEndnoteNumbering.FRestart, anrEachSection);
  // The reference mark shows the number in the format read.
  std::u16string marks;
  const TQELLogPara* first = back->GetLogParas()->First();
  ASSERT_TRUE(first);
  for (int32_t i = 0; i < first->Count(); ++i)
    if (first->GetItems(i)->Type_() == acrtFootnoteRef) marks += first->GetItems(i)->GetText();
  EXPECT_EQ(marks, u"I");
  // A document that says nothing writes nothing.
  TQELErrorManager e3;
  auto plain = docxtest::LoadDocx(e3, MakeDocx("<w:p/>"));
  const std::string plainPkg = WdSave(plain.get());
  for (const std::string part : {"word/settings.xml", "word/document.xml"}) {
    EXPECT_EQ(WdPart(plainPkg, part).find("footnotePr"), std::string::npos) << part;
    EXPECT_EQ(WdPart(plainPkg, part).find("endnotePr"), std::string::npos) << part;
  }
}

// Property markup of the worked examples.
struct WdMarkupCase {
  const char* Name;
  const char* Body;      // main document body read first
  const char* Expected;  // regular expression on the written document.xml
};

class WdMarkup : public ::testing::TestWithParam<WdMarkupCase> {};

TEST_P(WdMarkup, Written)
{
  TQELErrorManager e;
  auto doc = docxtest::LoadDocx(e, MakeDocx(GetParam().Body));
  const std::string main = WdPart(WdSave(doc.get()), "word/document.xml");
  EXPECT_TRUE(std::regex_search(main, std::regex(GetParam().Expected))) << main;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WdMarkup,
    ::testing::Values(
        WdMarkupCase{"LineExact", "<w:p><w:pPr><w:spacing w:line=\"240\" w:lineRule=\"exact\"/></w:pPr></w:p>",
                     "<w:spacing w:line=\"240\" w:lineRule=\"exact\"/>"},
        WdMarkupCase{"LineMultiple", "<w:p><w:pPr><w:spacing w:line=\"276\" w:lineRule=\"auto\"/></w:pPr></w:p>",
                     "<w:spacing w:line=\"276\"/>"},
        WdMarkupCase{"TablePct",
                     "<w:tbl><w:tblPr><w:tblW w:w=\"5000\" w:type=\"pct\"/></w:tblPr><w:tr><w:tc><w:tcPr><w:tcW "
                     "w:w=\"1250\" w:type=\"pct\"/></w:tcPr><w:p/></w:tc></w:tr></w:tbl><w:p/>",
                     "<w:tblW w:w=\"5000\" w:type=\"pct\"/>[^]*<w:tcW w:w=\"1250\" w:type=\"pct\"/>"},
        WdMarkupCase{"DeletedText",
                     "<w:p><w:del w:id=\"3\" w:author=\"A\"><w:r><w:delText>abc</w:delText></w:r></w:del></w:p>",
                     "<w:del w:id=\"\\d+\" w:author=\"A\"><w:r><w:delText>abc</w:delText></w:r></w:del>"},
        // An empty run only carries the format typing takes: it inserts
        // or deletes nothing, so no change is written around it.
        WdMarkupCase{"EmptyRunsCarryNoChange",
                     "<w:p><w:del w:id=\"3\" w:author=\"A\"><w:r><w:rPr><w:b/></w:rPr></w:r></w:del></w:p>"
                     "<w:p><w:ins w:id=\"4\" w:author=\"A\"><w:r><w:rPr><w:i/></w:rPr></w:r></w:ins></w:p>",
                     "<w:body><w:p>(<w:pPr>[^]*?</w:pPr>)?<w:r><w:rPr><w:b/></w:rPr></w:r></w:p>"
                     "<w:p>(<w:pPr>[^]*?</w:pPr>)?<w:r><w:rPr><w:i/></w:rPr></w:r></w:p>"},
        WdMarkupCase{"PageBreak", "<w:p><w:r><w:t>a</w:t></w:r><w:r><w:br w:type=\"page\"/></w:r></w:p>",
                     "<w:br w:type=\"page\"/>"},
        WdMarkupCase{"ComplexField",
                     "<w:p><w:r><w:fldChar w:fldCharType=\"begin\"/></w:r><w:r><w:instrText> SECTIONPAGES "
                     "</w:instrText></w:r><w:r><w:fldChar w:fldCharType=\"separate\"/></w:r><w:r><w:t>1</w:t>"
                     "</w:r><w:r><w:fldChar w:fldCharType=\"end\"/></w:r></w:p>",
                     "fldCharType=\"begin\"/></w:r><w:r><w:instrText[^>]*> SECTIONPAGES </w:instrText></w:r>"
                     "<w:r><w:fldChar w:fldCharType=\"separate\"/></w:r><w:r><w:t>1</w:t></w:r>"
                     "<w:r><w:fldChar w:fldCharType=\"end\"/>"},
        WdMarkupCase{"Bookmark",
                     "<w:p><w:bookmarkStart w:id=\"7\" w:name=\"bm\"/><w:r><w:t>in</w:t></w:r><w:bookmarkEnd "
                     "w:id=\"7\"/></w:p>",
                     "<w:bookmarkStart w:name=\"bm\" w:id=\"(\\d+)\"/>[^]*<w:bookmarkEnd w:id=\"\\1\"/>"},
        WdMarkupCase{"TwoHyperlinksTwoElements",
                     "<w:p><w:hyperlink w:anchor=\"a\"><w:r><w:t>one</w:t></w:r></w:hyperlink><w:hyperlink "
                     "w:anchor=\"b\"><w:r><w:t>two</w:t></w:r></w:hyperlink></w:p><w:p><w:bookmarkStart w:id=\"1\" "
                     "w:name=\"a\"/><w:r><w:t>A</w:t></w:r><w:bookmarkEnd w:id=\"1\"/><w:bookmarkStart w:id=\"2\" "
                     "w:name=\"b\"/><w:r><w:t>B</w:t></w:r><w:bookmarkEnd w:id=\"2\"/></w:p>",
                     "<w:hyperlink w:anchor=\"a\"><w:r><w:t>one</w:t></w:r></w:hyperlink><w:hyperlink "
                     "w:anchor=\"b\"><w:r><w:t>two</w:t></w:r></w:hyperlink>"},
        WdMarkupCase{"TwoColumns",
                     "<w:p/><w:sectPr><w:cols w:num=\"2\" w:space=\"720\"/></w:sectPr>",
                     "<w:cols w:space=\"720\" w:num=\"2\"/>|<w:cols w:num=\"2\" w:space=\"720\"/>"},
        // A right-to-left document keeps the file's run order through a round trip.
        WdMarkupCase{"RightToLeftRunOrder",
                     "<w:p><w:r><w:t>one</w:t></w:r><w:r><w:rPr><w:b/></w:rPr><w:t>two</w:t></w:r></w:p>"
                     "<w:sectPr><w:bidi/></w:sectPr>",
                     "<w:t>one</w:t>[^]*<w:t>two</w:t>"},
        WdMarkupCase{"ItalicOffUnderItalicStyle",
                     "<w:p><w:r><w:rPr><w:i w:val=\"0\"/><w:b/></w:rPr><w:t>x</w:t></w:r></w:p>",
                     // A bare element and value true both mean on; the explicit off must stay.
                     "<w:b( w:val=\"(true|1|on)\")?/><w:i w:val=\"0\"/>"}),
    [](const auto& AInfo) { return std::string(AInfo.param.Name); });

// Mended cases set through the model.
TEST(WdMended, AutomaticColourIsAuto)
{
  TQELErrorManager e;
  auto doc = docxtest::LoadDocx(e, MakeDocx("<w:p><w:r><w:t>x</w:t></w:r></w:p>"));
  auto* para = dynamic_cast<TQELLogPara*>(doc->GetLogParas()->GetItems(0));
  ASSERT_TRUE(para);
  para->GetItems(0)->AddCHPX()->SetColor(0xFF000000u);
  const std::string main = WdPart(WdSave(doc.get()), "word/document.xml");
  EXPECT_NE(main.find("<w:color w:val=\"auto\"/>"), std::string::npos) << main;
  EXPECT_EQ(main.find("FF000000"), std::string::npos);
}

// A stop list holding the same position twice writes it once, so repeats cannot grow
// from save to save (a corpus file grew its document part fifty-fold in two round trips).
TEST(WdMended, RepeatedTabStopWrittenOnce)
{
  TQELErrorManager e;
  auto doc = docxtest::LoadDocx(e, MakeDocx("<w:p><w:r><w:t>x</w:t></w:r></w:p>"));
  auto* para = dynamic_cast<TQELLogPara*>(doc->GetLogParas()->GetItems(0));
  ASSERT_TRUE(para);
  TQELTabStops* tabs = para->AddTabStops();
  ASSERT_TRUE(tabs);
  tabs->Add(36.0, atsaLeft, atslNone);
  tabs->Add(36.0, atsaLeft, atslNone);
  tabs->Add(72.0, atsaRight, atslNone);
  const std::string main = WdPart(WdSave(doc.get()), "word/document.xml");
  EXPECT_EQ(WdCount(main, "w:pos=\"720\""), 1) << main;
  EXPECT_EQ(WdCount(main, "w:pos=\"1440\""), 1) << main;
}

TEST(WdMended, ParenthesisedListStylesHaveAFormat)
{
  TQELErrorManager e;
  auto doc = docxtest::LoadDocx(e, MakeDocx("<w:p/>"));
  TQELNumbering* a = doc->GetNumberings()->Add(0, 0);
  ASSERT_TRUE(a);
  a->FStyleEx = anstxNone;
  a->FStyle = anstDecimalParen;
  TQELNumbering* b = doc->GetNumberings()->Add(0, 1);
  ASSERT_TRUE(b);
  b->FStyleEx = anstxNone;
  b->FStyle = anstLowerLetterParen;
  const std::string num = WdPart(WdSave(doc.get()), "word/numbering.xml");
  EXPECT_NE(num.find("<w:numFmt w:val=\"decimal\"/>"), std::string::npos) << num;
  EXPECT_NE(num.find("<w:numFmt w:val=\"lowerLetter\"/>"), std::string::npos) << num;
  EXPECT_EQ(num.find("<w:numFmt/>"), std::string::npos);
  EXPECT_NE(num.find("<w:num w:numId=\"1\"><w:abstractNumId w:val=\"0\"/></w:num>"), std::string::npos) << num;
}

// A level without a start of its own (an editor's list) starts at 1 in the
// written file, where Word would count from a written 0; a given start of
// 0 stays 0.
TEST(WdMended, ListStartsAreTheNumbersShown)
{
  TQELErrorManager e;
  auto doc = docxtest::LoadDocx(e, MakeDocx("<w:p/>"));
  TQELNumbering* unset = doc->GetNumberings()->AddNewNumbering(anstDecimal);
  ASSERT_TRUE(unset);
  ASSERT_FALSE(unset->FHasStart);
  TQELNumbering* zero = doc->GetNumberings()->Add(40, 0);
  ASSERT_TRUE(zero);
  zero->FStyle = anstDecimal;
  zero->FStartVal = 0;
  zero->FHasStart = true;
  const std::string num = WdPart(WdSave(doc.get()), "word/numbering.xml");
  EXPECT_EQ(WdCount(num, "<w:start w:val=\"0\"/>"), 1) << num;
  EXPECT_EQ(WdCount(num, "<w:start w:val=\"1\"/>"), 9) << num;
}

TEST(WdMended, CommentsCarryDateAndAuthor)
{
  const std::string comments = WordPart(
      "comments", "<w:comment w:id=\"0\" w:author=\"\" w:date=\"2021-02-03T04:05:06Z\"><w:p><w:r><w:t>remark</w:t>"
                  "</w:r></w:p></w:comment>");
  TQELErrorManager e;
  auto doc = docxtest::LoadDocx(e, MakeDocx("<w:p><w:commentRangeStart w:id=\"0\"/><w:r><w:t>text</w:t></w:r>"
                                "<w:commentRangeEnd w:id=\"0\"/><w:r><w:commentReference w:id=\"0\"/></w:r></w:p>",
                                {TPart{"word/comments.xml", comments, "comments", ""}}));
  doc->FAuthor = u"Doc Author";
  const std::string pkg = WdSave(doc.get());
  const std::string c = WdPart(pkg, "word/comments.xml");
  EXPECT_NE(c.find("w:author=\"Doc Author\""), std::string::npos) << c;
  EXPECT_NE(c.find("w:date=\"2021-02-03T04:05:06Z\""), std::string::npos) << c;
  EXPECT_NE(c.find("remark"), std::string::npos);
  const std::string main = WdPart(pkg, "word/document.xml");
  EXPECT_TRUE(std::regex_search(main, std::regex("<w:commentRangeStart w:id=\"0\"/>[^]*<w:commentRangeEnd "
                                                 "w:id=\"0\"/>[^]*<w:commentReference w:id=\"0\"/>")))
      << main;
}

TEST(WdMended, SinglePermissionMarkerIsClosed)
{
  TQELErrorManager e;
  auto doc = docxtest::LoadDocx(e, MakeDocx("<w:p><w:permStart w:id=\"9\" w:edGrp=\"everyone\"/><w:r><w:t>free</w:t></w:r>"
                                "<w:permEnd w:id=\"9\"/></w:p>"));
  const std::string main = WdPart(WdSave(doc.get()), "word/document.xml");
  EXPECT_EQ(WdCount(main, "<w:permStart "), WdCount(main, "<w:permEnd "));
  EXPECT_GE(WdCount(main, "<w:permStart "), 1) << main;
}

// A failed save leaves the file it would have replaced.
TEST(WdFile, FailedSaveKeepsTheOldFile)
{
  const std::string path = qeltest::TempDir() + "/wd-keep.docx";
  qeltest::WriteFile(path, "old contents");
  TQELErrorManager e;
  auto doc = docxtest::LoadDocx(e, MakeDocx("<w:p><w:r><w:t>x</w:t></w:r></w:p>"));
  auto* para = dynamic_cast<TQELLogPara*>(doc->GetLogParas()->GetItems(0));
  ASSERT_TRUE(para);
  // Three marks of one comment: the middle one cannot be written.
  TQELCharRunLinked* first = para->GetCharRuns()->AddLinked(nullptr, new TQELComment(nullptr), acrltComment);
  first->AddNext(nullptr, para->GetCharRuns());
  first->GetLast()->AddNext(nullptr, para->GetCharRuns());
  TQELWriteDOCX writer(doc.get());
  EXPECT_THROW(writer.SaveToFile(U16(path)), QELException);
  EXPECT_EQ(qeltest::ReadFile(path), "old contents");
  std::remove(path.c_str());
  // And a good save replaces it.
  TQELErrorManager e2;
  auto good = docxtest::LoadDocx(e2, MakeDocx("<w:p><w:r><w:t>fine</w:t></w:r></w:p>"));
  TQELWriteDOCX w2(good.get());
  w2.SaveToFile(U16(path));
  TQELErrorManager e3;
  auto back = std::make_unique<TQELLogDocEditor>(aldtMain, &e3, nullptr);
  TQELReadDOCX reader(back.get());
  reader.LoadFromFile(U16(path));
  EXPECT_NE(back->GetPlainText().find(u"fine"), std::u16string::npos);
  std::remove(path.c_str());
}

// ---- Outside judges ------------------------------------------------------------------

// Writes the package of the corpus file to a temporary file; its path.
std::string WdWrittenFile(const std::string& AFixture, const std::string& AName)
{
  TQELErrorManager e;
  auto doc = docxtest::LoadDocx(e, WdFixture(AFixture));
  const std::string path = qeltest::TempDir() + "/" + AName;
  qeltest::WriteFile(path, WdSave(doc.get()));
  return path;
}

TEST(WdJudges, ArchiveAndXmlAreValid)
{
  const std::string path = WdWrittenFile("corpus/docx/oxpt-HC031-Complicated-Document.docx", "wd-judge.docx");
  ASSERT_TRUE(qeltest::RequireProgram("unzip", "unzip"));
  ASSERT_TRUE(qeltest::RequireProgram("xmllint", "libxml2-utils"));
  ASSERT_TRUE(qeltest::RequireProgram(qeltest::DebianPython(), "python3"));
  int rc = -1;
  const std::string out = qeltest::RunCommand("unzip -t '" + path + "' 2>&1", &rc);
  EXPECT_EQ(rc, 0) << out;
  const std::string py = qeltest::RunCommand(
      qeltest::DebianPython() + " -c \"import zipfile,sys; z=zipfile.ZipFile(sys.argv[1]); print(z.testzip())\" '" + path + "' 2>&1",
      &rc);
  EXPECT_EQ(rc, 0) << py;
  EXPECT_EQ(py, "None\n");

  const opctest::TEntries entries = opctest::ReadZip(qeltest::ReadFile(path));
  const std::string dir = qeltest::TempDir() + "/wd-parts";
  qeltest::RunCommand("rm -rf '" + dir + "' && mkdir -p '" + dir + "'");
  std::set<std::string> names;
  int i = 0;
  for (const auto& [name, data] : entries) {
    names.insert(name);
    if (name.size() < 4 || (name.substr(name.size() - 4) != ".xml" && name.substr(name.size() - 5) != ".rels"))
      continue;
    const std::string f = dir + "/part" + std::to_string(i++) + ".xml";
    qeltest::WriteFile(f, data);
    const std::string lint = qeltest::RunCommand("xmllint --noout '" + f + "' 2>&1", &rc);
    EXPECT_EQ(rc, 0) << name << ": " << lint;
  }
  // Every entry has a content type; every internal relationship target exists.
  const std::string ct = opctest::EntryOf(entries, "[Content_Types].xml");
  for (const std::string& n : names) {
    if (n == "[Content_Types].xml") continue;
    const size_t dot = n.rfind('.');
    const std::string ext = n.substr(dot + 1);
    const bool covered = ct.find("PartName=\"/" + n + "\"") != std::string::npos ||
                         ct.find("Extension=\"" + ext + "\"") != std::string::npos;
    EXPECT_TRUE(covered) << n;
  }
  for (const auto& [name, data] : entries) {
    if (name.find(".rels") == std::string::npos) continue;
    const std::string base = name.substr(0, name.find("_rels/"));
    const std::regex rel("<Relationship ([^>]*)/>");
    for (auto it = std::sregex_iterator(data.begin(), data.end(), rel); it != std::sregex_iterator(); ++it) {
      const std::string attrs = (*it)[1];
      if (attrs.find("TargetMode=\"External\"") != std::string::npos) continue;
      std::smatch m;
      ASSERT_TRUE(std::regex_search(attrs, m, std::regex("Target=\"([^\"]*)\"")));
      std::string target = m[1];
      if (!target.empty() && target[0] == '/') target = target.substr(1);
      else target = base + target;
      EXPECT_TRUE(names.count(target)) << name << " -> " << target;
    }
  }
  // Bookmark and comment ids are unique.
  const std::string main = opctest::EntryOf(entries, "word/document.xml");
  for (const char* tag : {"<w:bookmarkStart [^>]*w:id=\"(\\d+)\"", "<w:commentRangeStart w:id=\"(\\d+)\""}) {
    std::set<std::string> ids;
    const std::regex re(tag);
    for (auto it = std::sregex_iterator(main.begin(), main.end(), re); it != std::sregex_iterator(); ++it)
      EXPECT_TRUE(ids.insert((*it)[1]).second) << tag << " " << (*it)[1];
  }
  std::remove(path.c_str());
}

TEST(WdJudges, PythonDocxReadsTheOutput)
{
  const std::string path = WdWrittenFile("corpus/docx/oxpt-HC031-Complicated-Document.docx", "wd-pydocx.docx");
  int rc = -1;
  ASSERT_TRUE(qeltest::RequirePythonModule("docx", "python3-docx"));
  const std::string out = qeltest::RunCommand(
      qeltest::DebianPython() + " -c \"import docx,sys; d=docx.Document(sys.argv[1]); print(len(d.paragraphs)); "
      "print(len([s for s in d.styles]))\" '" + path + "' 2>&1",
      &rc);
  EXPECT_EQ(rc, 0) << out;
  // Paragraph texts equal ours.
  TQELErrorManager e;
  auto doc = docxtest::LoadDocx(e, qeltest::ReadFile(path));
  // The body's paragraphs, those in content controls around paragraphs
  // included (our save keeps the controls; python-docx's paragraph list
  // holds the body's own children only).
  const std::string texts = qeltest::RunCommand(
      qeltest::DebianPython() + " -c \"import docx,sys; from docx.oxml.ns import qn; from docx.text.paragraph import "
      "Paragraph; d=docx.Document(sys.argv[1]); "
      "walk=lambda el: [x for c in el for x in ([c] if c.tag == qn('w:p') else walk(c.find(qn('w:sdtContent'))) if "
      "c.tag == qn('w:sdt') and c.find(qn('w:sdtContent')) is not None else [])]; "
      "[print(Paragraph(p, d._body).text) for p in walk(d.element.body)]\" '" +
          path + "' 2>&1",
      &rc);
  ASSERT_EQ(rc, 0) << texts;
  std::string ours;
  for (int32_t i = 0; i < doc->GetLogParas()->Count(); ++i)
    if (auto* p = dynamic_cast<TQELLogPara*>(doc->GetLogParas()->GetItems(i))) {
      std::u16string t;
      for (int32_t r = 0; r < p->Count(); ++r) {
        TQELCharRun* run = p->GetItems(r);
        // python-docx's paragraph text: the runs directly in the paragraph
        // (not those inside w:hyperlink, w:fldSimple or a change mark).
        const TQELRevisionData* rev = run->GetRevision();
        if (rev && rev->FRevType >= artInsert && rev->FRevType <= artMoveTo) continue;
        if (run->Type_() == acrtText)
          t += run->GetRawText();
        else if (run->Type_() == acrtTab)
          t += u"\t";
      }
      ours += U8(t) + "\n";
    }
  // python-docx gives a break (w:br) as a line end, so a paragraph that
  // holds only a page break is an empty line more on its side: empty lines
  // are not compared.
  EXPECT_TRUE(qeltest::TextsMatch(texts, ours, {.DropEmptyLines = true}));
  std::remove(path.c_str());
}

// A document's own language and formula punctuation survive a save:
// python-docx writes a French document (theme fonts fr-FR, zh-CN, ar-SA;
// "," and ";") and one that states neither, and reads back what we wrote.
// The first keeps its settings although the process uses "." and ","; the
// second gets no theme language (the reader's own applies) and the
// process's punctuation.
TEST(WdJudges, DocumentLanguageAndPunctuationKept)
{
  ASSERT_TRUE(qeltest::RequirePythonModule("docx", "python3-docx"));
  const std::string dir = qeltest::TempDir();
  const std::string fr = dir + "/wd-lang-fr.docx", none = dir + "/wd-lang-none.docx";
  const qeltest::ProgramResult made = qeltest::RunProgram(
      {qeltest::DebianPython(), "-c",
       "import sys, docx\n"
       "from docx.oxml.ns import qn\n"
       "for path, keep in ((sys.argv[1], True), (sys.argv[2], False)):\n"
       "    d = docx.Document()\n"
       "    d.add_paragraph('Premier paragraphe')\n"
       "    s = d.settings.element\n"
       "    for tag, attrs in (('w:themeFontLang', {'w:val': 'fr-FR', 'w:eastAsia': 'zh-CN', 'w:bidi': 'ar-SA'}),\n"
       "                       ('w:decimalSymbol', {'w:val': ','}), ('w:listSeparator', {'w:val': ';'})):\n"
       "        e = s.find(qn(tag))\n"
       "        if keep:\n"
       "            for k, v in attrs.items(): e.set(qn(k), v)\n"
       "        else:\n"
       "            s.remove(e)\n"
       "    d.save(path)\n",
       fr, none});
  ASSERT_TRUE(made.Succeeded()) << made.Describe();
  std::vector<std::string> judge = {
      qeltest::DebianPython(), "-c",
      "import sys, docx\n"
      "from docx.oxml.ns import qn\n"
      "for path in sys.argv[1:]:\n"
      "    s = docx.Document(path).settings.element\n"
      "    t = s.find(qn('w:themeFontLang'))\n"
      "    lang = 'none' if t is None else ' '.join(t.get(qn(a), '-') for a in ('w:val', 'w:eastAsia', 'w:bidi'))\n"
      "    print(lang, s.find(qn('w:decimalSymbol')).get(qn('w:val')), s.find(qn('w:listSeparator')).get(qn('w:val')))\n"};
  for (const std::string& src : {fr, none}) {
    TQELErrorManager e;
    auto doc = docxtest::LoadDocx(e, qeltest::ReadFile(src));
    const std::string out = src + ".ours.docx";
    qeltest::WriteFile(out, WdSave(doc.get(), [](TQELWriteDOCX& W) {
                         W.FManager->FFormatSettings.DecimalSeparator = u'.';
                         W.FManager->FFormatSettings.ListSeparator = u',';
                       }));
    judge.push_back(out);
  }
  const qeltest::ProgramResult r = qeltest::RunProgram(judge);
  ASSERT_TRUE(r.Succeeded()) << r.Describe();
  EXPECT_EQ(r.Out, "fr-FR zh-CN ar-SA , ;\nnone . ,\n");
}

// A paragraph naming no style is laid out with the document defaults
// alone once our DOCX is read back: Word and our reader give such a
// paragraph the paragraph style marked as the default (ours the first one
// when none is marked), so the save marks one: an empty style of its own
// when the document's styles mark none.
TEST(WdStyles, ParagraphsWithoutAStyleKeepTheDocumentDefaults)
{
  struct TCase {
    const char* Name;
    std::vector<const char16_t*> Styles;  // paragraph styles, the first indented by 12 pt
    const char* DefaultId;                // the style marked as the default; nil: none
  } cases[] = {
      {"an indented first style", {u"Indented", u"Other"}, "DefaultParagraph"},
      {"the name taken", {u"Default Paragraph"}, "DefaultParagraph2"},
      {"no paragraph styles", {}, nullptr},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TQELErrorManager e;
    TQELLogDocEditor doc(aldtMain, &e, nullptr);
    doc.SetPlainText(u"Plain");
    for (const char16_t* name : c.Styles) {
      TQELParaStyle* st = doc.GetStyles()->AddPara(name);
      if (name == c.Styles.front()) st->FPAPX->SetIndentLeft(12);
    }
    const std::string written = WdSave(&doc);
    const std::string styles = WdPart(written, "word/styles.xml");
    const size_t marked = styles.find("w:default=\"");
    if (c.DefaultId) {
      ASSERT_NE(marked, std::string::npos) << styles;
      EXPECT_EQ(styles.find("w:default=\"", marked + 1), std::string::npos) << styles;
      EXPECT_NE(styles.find(std::string("w:styleId=\"") + c.DefaultId + "\" w:default=\"true\""), std::string::npos)
          << styles;
    } else {
      EXPECT_EQ(marked, std::string::npos) << styles;
    }
    TQELErrorManager e2;
    auto back = docxtest::LoadDocx(e2, written);
    EXPECT_EQ(back->GetMasterPAP()->FIndentLeft, 0) << "the paragraph is not indented";
  }
}

// RTF fonts reach our DOCX by name, whether the font table gives each font
// a group or not (as TextEdit writes it); no source makes an empty
// w:rFonts, which names no font at all.
TEST(WdStyles, RtfFontsBecomeNamedRunFonts)
{
  struct TCase {
    const char* Name;
    std::string Rtf;
    std::vector<std::string> Fonts;  // w:ascii values the document part holds
  } cases[] = {
      {"entries without groups",
       "{\\rtf1\\ansi{\\fonttbl\\f0\\fswiss\\fcharset0 Helvetica;\\f1\\fnil\\fcharset0 Menlo-Regular;}"
       "\\f0 a {\\f1 b}\\par}",
       {"Helvetica", "Menlo-Regular"}},
      {"entries with groups", "{\\rtf1{\\fonttbl{\\f0\\froman Times New Roman;}{\\f1 Courier New;}}\\f1 a\\par}",
       {"Courier New"}},
      {"an entry without a name", "{\\rtf1{\\fonttbl{\\f0\\fnil;}}\\f0 a\\par}", {}},
      {"a font number the table lacks", "{\\rtf1{\\fonttbl{\\f0 Arial;}}\\f7 a\\par}", {"Arial"}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TQELErrorManager e;
    TQELLogDocEditor doc(aldtMain, &e, nullptr);
    TReadOnlyMemoryStream in(c.Rtf.data(), int64_t(c.Rtf.size()));
    TQELReadRTF(&doc).LoadFromStream(in, false);
    const std::string written = WdSave(&doc);
    for (const char* part : {"word/document.xml", "word/styles.xml"}) {
      const std::string xml = WdPart(written, part);
      EXPECT_EQ(xml.find("<w:rFonts/>"), std::string::npos) << part << "\n" << xml;
      EXPECT_EQ(xml.find("<w:rFonts w:cs=\"\"/>"), std::string::npos) << part << "\n" << xml;
    }
    const std::string body = WdPart(written, "word/document.xml");
    for (const std::string& font : c.Fonts)
      EXPECT_NE(body.find("w:ascii=\"" + font + "\""), std::string::npos) << font << "\n" << body;
  }
}

}  // namespace
