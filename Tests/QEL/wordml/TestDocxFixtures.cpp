// Whole document parts read through the WordprocessingML classes and written
// back: content controls and custom XML at every level, smart tags, tracked
// table changes and an embedded object come out equal to their input after
// the fixture normaliser and canonical XML; parts with other prefixes for
// WordprocessingML come out namespace-well-formed.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "OracleSupport.h"
#include "WordmlTestSupport.h"

using wordmltest::A;
using wordmltest::Oneline;
using wordmltest::TPart;

namespace {

namespace w = xpgQELDOCX;

// The canonical form of a part file: the fixture normaliser, then
// xmllint --c14n; "" when either fails. White space alone between two tags
// is dropped as well: the writer puts line ends between tags, also inside
// an empty element written with start and end tag.
std::string FixtureCanonical(const std::string& APath) {
  const std::string tmp = qeltest::TempDir() + "/canonical.xml";
  int rc = -1;
  qeltest::RunCommand(qeltest::DebianPython() + " '" + qeltest::DataPath("docx/normalise.py") + "' '" + APath + "' > '" + tmp + "'",
                      &rc);
  if (rc != 0) return "";
  const std::string out = qeltest::RunCommand("xmllint --c14n '" + tmp + "'", &rc);
  if (rc != 0) return "";
  std::string r;
  for (size_t i = 0; i < out.size(); ++i) {
    if (out[i] == '>') {
      size_t j = i + 1;
      while (j < out.size() && (out[j] == ' ' || out[j] == '\n' || out[j] == '\r' || out[j] == '\t')) ++j;
      if (j > i + 1 && j < out.size() && out[j] == '<') {
        r += '>';
        i = j - 1;
        continue;
      }
    }
    r += out[i];
  }
  return r;
}

// Reads the fixture AName, writes it back, and expects both canonical forms
// equal and a second read and write to give the same bytes; the part as
// read stays in APart for the caller's own checks. AReports: what reading
// reports (the VML classes report attributes they keep without a field).
void ExpectFixtureRoundTrip(const std::string& AName, TPart& APart, const std::vector<std::string>& AReports = {}) {
  ASSERT_TRUE(qeltest::RequireProgram("xmllint", "libxml2-utils"));
  ASSERT_TRUE(qeltest::RequireProgram(qeltest::DebianPython(), "python3"));
  const std::string inPath = qeltest::DataPath("wordml-fixtures/" + AName);
  APart.Load(qeltest::ReadFile(inPath));
  EXPECT_EQ(APart.Reports, AReports) << AName;
  const std::string written = APart.Save(w::strdtMain);
  const std::string outPath = qeltest::TempDir() + "/fixture-written-" + AName;
  qeltest::WriteFile(outPath, written);
  const std::string expected = FixtureCanonical(inPath);
  ASSERT_FALSE(expected.empty()) << AName;
  EXPECT_EQ(FixtureCanonical(outPath), expected) << AName;
  TPart again;
  again.Load(written);
  EXPECT_EQ(again.Save(w::strdtMain), written) << AName;
}

w::TCT_Body* BodyOf(const TPart& APart) {
  w::TCT_Document* document = APart.Doc.GetDocument();
  return document ? document->FBody.get() : nullptr;
}

TEST(DocxFixtures, WrappersAtEveryLevelKeepTheirProperties) {
  TPart part;
  ExpectFixtureRoundTrip("wrappers-document.xml", part);
  w::TCT_Body* body = BodyOf(part);
  ASSERT_NE(body, nullptr);
  ASSERT_GE(body->FBlockContents->Count(), 3);

  // Block level custom XML with its properties.
  w::TCT_CustomXmlBlock* block = body->FBlockContents->GetItems(0)->FCustomXml.get();
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(A(block->FElement), "header");
  ASSERT_NE(block->FCustomXmlPr, nullptr);

  // Run level: a smart tag with its properties and custom XML.
  w::TCT_P* para = body->FBlockContents->GetItems(1)->FP.get();
  ASSERT_NE(para, nullptr);
  ASSERT_EQ(para->FEG_PContents->Count(), 3);
  w::TCT_SmartTagRun* tag = para->FEG_PContents->GetItems(0)->FEG_ContentRunContent->FSmartTag.get();
  ASSERT_NE(tag, nullptr);
  EXPECT_EQ(A(tag->FElement), "place");
  ASSERT_NE(tag->FSmartTagPr, nullptr);
  ASSERT_EQ(tag->FSmartTagPr->FAttrXpgList->Count(), 1);
  EXPECT_EQ(A(tag->FSmartTagPr->FAttrXpgList->GetItems(0)->FVal), "US");
  w::TCT_CustomXmlRun* run = para->FEG_PContents->GetItems(2)->FEG_ContentRunContent->FCustomXml.get();
  ASSERT_NE(run, nullptr);
  EXPECT_EQ(A(run->FElement), "amount");
  ASSERT_NE(run->FCustomXmlPr, nullptr);

  // Row level: a content control and custom XML around rows; cell level:
  // a content control and custom XML around cells.
  w::TCT_Tbl* table = body->FBlockContents->GetItems(2)->FTbl.get();
  ASSERT_NE(table, nullptr);
  ASSERT_EQ(table->FRows->Count(), 2);
  w::TCT_SdtRow* sdtRow = table->FRows->GetItems(0)->FSdt.get();
  ASSERT_NE(sdtRow, nullptr);
  ASSERT_NE(sdtRow->FSdtPr, nullptr);
  ASSERT_NE(sdtRow->FSdtEndPr, nullptr);
  ASSERT_NE(sdtRow->FSdtContent, nullptr);
  w::TCT_RowContentXpgList* rows = sdtRow->FSdtContent->FEG_ContentRowContent->FRows.get();
  ASSERT_EQ(rows->Count(), 1);
  w::TCT_Row* row = rows->GetItems(0)->FTr.get();
  ASSERT_NE(row, nullptr);
  ASSERT_EQ(row->FEG_ContentCellContent->Count(), 2);
  EXPECT_EQ(row->CellCount(), 1);
  w::TCT_SdtCell* sdtCell = row->FEG_ContentCellContent->GetItems(1)->FSdt.get();
  ASSERT_NE(sdtCell, nullptr);
  ASSERT_NE(sdtCell->FSdtPr, nullptr);
  ASSERT_NE(sdtCell->FSdtEndPr, nullptr);
  EXPECT_EQ(sdtCell->FSdtContent->FEG_ContentCellContent->CellCount(), 1);

  w::TCT_CustomXmlRow* customRow = table->FRows->GetItems(1)->FCustomXml.get();
  ASSERT_NE(customRow, nullptr);
  EXPECT_EQ(A(customRow->FElement), "line");
  ASSERT_NE(customRow->FCustomXmlPr, nullptr);
  w::TCT_Row* inner = customRow->FEG_ContentRowContent->FRows->GetItems(0)->FTr.get();
  ASSERT_NE(inner, nullptr);
  w::TCT_CustomXmlCell* customCell = inner->FEG_ContentCellContent->GetItems(0)->FCustomXml.get();
  ASSERT_NE(customCell, nullptr);
  EXPECT_EQ(A(customCell->FElement), "cell");
  ASSERT_NE(customCell->FCustomXmlPr, nullptr);
}

TEST(DocxFixtures, TrackedTableChangesAreTyped) {
  TPart part;
  ExpectFixtureRoundTrip("tracked-table-document.xml", part);
  w::TCT_Body* body = BodyOf(part);
  ASSERT_NE(body, nullptr);
  w::TCT_Tbl* table = body->FBlockContents->GetItems(0)->FTbl.get();
  ASSERT_NE(table, nullptr);
  ASSERT_NE(table->FTblPr->FTblPrChange, nullptr);
  EXPECT_EQ(table->FTblPr->FTblPrChange->FId, 215);
  ASSERT_EQ(table->FRows->Count(), 2);

  w::TCT_Row* first = table->FRows->GetItems(0)->FTr.get();
  ASSERT_NE(first, nullptr);
  ASSERT_NE(first->FTblPrEx->FTblPrExChange, nullptr);
  EXPECT_EQ(first->FTblPrEx->FTblPrExChange->FId, 216);
  ASSERT_NE(first->FTblPrEx->FTblPrExChange->FTblPrEx, nullptr);
  ASSERT_NE(first->FTrPr->FIns, nullptr);
  EXPECT_EQ(first->FTrPr->FIns->FId, 217);
  w::TCT_TrPrChange* rowChange = first->FTrPr->FTrPrChange.get();
  ASSERT_NE(rowChange, nullptr);
  EXPECT_EQ(rowChange->FId, 218);
  EXPECT_EQ(A(rowChange->FAuthor), "Author");
  ASSERT_EQ(rowChange->FTrPr->FTrHeightXpgList->Count(), 1);
  EXPECT_EQ(rowChange->FTrPr->FTrHeightXpgList->GetItems(0)->FVal, 125);

  w::TCT_TcPr* cell = first->FEG_ContentCellContent->GetItems(0)->FTc->FTcPr.get();
  ASSERT_NE(cell->FTcPrChange, nullptr);
  EXPECT_EQ(cell->FTcPrChange->FId, 219);
  EXPECT_EQ(cell->FTcPrChange->FTcPr->FTcW->FW, 3161);
  w::TCT_TcPr* inserted = first->FEG_ContentCellContent->GetItems(1)->FTc->FTcPr.get();
  ASSERT_NE(inserted->FEG_CellMarkupElements, nullptr);
  ASSERT_NE(inserted->FEG_CellMarkupElements->FCellIns, nullptr);
  EXPECT_EQ(inserted->FEG_CellMarkupElements->FCellIns->FId, 222);

  w::TCT_Row* second = table->FRows->GetItems(1)->FTr.get();
  ASSERT_NE(second, nullptr);
  ASSERT_NE(second->FTrPr->FDel, nullptr);
  w::TCT_TcPr* deleted = second->FEG_ContentCellContent->GetItems(0)->FTc->FTcPr.get();
  ASSERT_NE(deleted->FEG_CellMarkupElements->FCellDel, nullptr);
  EXPECT_EQ(deleted->FEG_CellMarkupElements->FCellDel->FId, 224);
  w::TCT_TcPr* merged = second->FEG_ContentCellContent->GetItems(1)->FTc->FTcPr.get();
  w::TCT_CellMergeTrackChange* merge = merged->FEG_CellMarkupElements->FCellMerge.get();
  ASSERT_NE(merge, nullptr);
  EXPECT_EQ(merge->FId, 225);
  EXPECT_EQ(merge->FVMerge, w::stavmCont);
  EXPECT_EQ(merge->FVMergeOrig, w::stavmRest);
  ASSERT_NE(merged->FTcPrChange, nullptr);
  EXPECT_EQ(merged->FTcPrChange->FTcPr->FvMerge->FVal, w::stmRestart);
}

TEST(DocxFixtures, EmbeddedObjectIsReachedThroughItsClass) {
  TPart part;
  // The VML classes report what they keep without a field of their own.
  ExpectFixtureRoundTrip("object-document.xml", part,
                         {"Row 0: Unknown Attribute \"o:spt\"", "Row 0: Unknown Attribute \"o:preferrelative\"",
                          "Row 0: Unknown Attribute \"stroked\"", "Row 0: Unknown Attribute \"v:ext\"",
                          "Row 0: Unknown Attribute \"o:ole\""});
  w::TCT_Body* body = BodyOf(part);
  ASSERT_NE(body, nullptr);
  w::TCT_P* para = body->FBlockContents->GetItems(0)->FP.get();
  ASSERT_NE(para, nullptr);
  ASSERT_EQ(para->FEG_PContents->Count(), 2);  // one item per run
  w::TCT_RXpgList* runs = para->FEG_PContents->GetItems(1)->FEG_ContentRunContent->FRuns.get();
  ASSERT_EQ(runs->Count(), 1);
  w::TCT_Object* object = runs->GetItems(0)->FEG_RunInnerContent->FObject.get();
  ASSERT_NE(object, nullptr);
  EXPECT_EQ(object->FDxaOrig, 1740);
  EXPECT_EQ(object->FDyaOrig, 823);
  ASSERT_NE(object->FVMLReader, nullptr);
  EXPECT_EQ(A(object->GetImageRelId()), "rId14");
  // Read from a file, the object is written from its copy as read (above:
  // equal to the input).
  EXPECT_NE(object->FKept, nullptr);
  ASSERT_EQ(object->FKeptChildren.size(), 1u);
  EXPECT_EQ(A(object->FKeptChildren[0].second->FName), "o:OLEObject");

  // Without that copy the classes alone write it: the shape type's children
  // in their order, the attributes no field holds, and o:OLEObject after
  // the shape, all as they went in.
  object->FKept.reset();
  const std::string written = part.Save(w::strdtMain);
  const std::string path = qeltest::TempDir() + "/fixture-object-classes.xml";
  qeltest::WriteFile(path, written);
  EXPECT_EQ(FixtureCanonical(path), FixtureCanonical(qeltest::DataPath("wordml-fixtures/object-document.xml")));
}

TEST(DocxFixtures, OtherPrefixesForWordprocessingMLComeOutNamespaceWellFormed) {
  ASSERT_TRUE(qeltest::RequireProgram("xmllint", "libxml2-utils"));
  const std::string uri = wordmltest::kW;
  struct TCase {
    const char* Label;
    std::string Xml;
  };
  const std::vector<TCase> cases = {
      {"default namespace",
       "<document xmlns=\"" + uri + "\"><body><p><r><t>One</t><br/><tab/><t>two</t></r></p></body></document>"},
      {"prefix ns0",
       "<ns0:document xmlns:ns0=\"" + uri + "\"><ns0:body><ns0:p><ns0:r><ns0:t>One</ns0:t><ns0:br/>"
       "</ns0:r></ns0:p></ns0:body></ns0:document>"},
      {"the strict namespace",
       "<w:document xmlns:w=\"http://purl.oclc.org/ooxml/wordprocessingml/main\"><w:body><w:p><w:r>"
       "<w:t>One</w:t></w:r></w:p></w:body></w:document>"},
  };
  int n = 0;
  for (const TCase& c : cases) {
    TPart part;
    part.Load(c.Xml);
    const std::string written = part.Save(w::strdtMain);
    const std::string path = qeltest::TempDir() + "/fixture-prefix-" + std::to_string(++n) + ".xml";
    qeltest::WriteFile(path, written);
    int rc = -1;
    const std::string errors = qeltest::RunCommand("xmllint --noout '" + path + "' 2>&1", &rc);
    EXPECT_EQ(rc, 0) << c.Label;
    EXPECT_EQ(errors, "") << c.Label << "\n" << written;
    const std::string line = Oneline(written);
    EXPECT_NE(line.find("<w:t>One</w:t>"), std::string::npos) << c.Label << "\n" << line;
  }
}

}  // namespace
