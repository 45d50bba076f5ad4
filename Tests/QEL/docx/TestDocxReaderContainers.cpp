// What the containers of paragraph content hold is read as if the container
// were not there: bidirectional embeddings and overrides (w:dir, w:bdo,
// whose right to left the runs keep), smart tags, run-level custom XML and
// content controls, wherever they stand (in a paragraph, a hyperlink, a
// simple field, a change mark, a note, one another), and a save reads back
// the same.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DocxReaderTestSupport.h"
#include "Platform/Strings.h"
#include "QEL/document/QELLogPara.h"
#include "QEL/foundation/QELCHP.h"
#include "QEL/foundation/QELCharRun.h"
#include "QEL/foundation/QELRevisionData.h"

namespace {

using docxtest::ParaXml;
using docxtest::TextRun;
using docxtest::TPart;
using docxtest::WordPart;

// The runs of APara, one word each: the kind (T text, H hyperlink, F simple
// field, N note reference), the text after a colon, "<" when the run is
// right to left, "+" or "-" when it is inserted or deleted.
std::string CtRuns(TQELLogPara* APara)
{
  std::string out;
  TQELCharRuns* runs = APara->GetCharRuns();
  for (int32_t i = 0; i < runs->Count(); ++i) {
    TQELCharRun* r = runs->GetItems(i);
    std::string kind;
    switch (r->Type_()) {
      case acrtText: kind = "T"; break;
      case acrtHyperlink: kind = "H"; break;
      case acrtSimpleField: kind = "F"; break;
      case acrtFootnoteRef: kind = "N"; break;
      default: continue;
    }
    if (r->Type_() == acrtText && r->GetRawText().empty()) continue;
    std::string word = kind + ":" + U8(r->GetRawText());
    if (r->GetCHPX() && r->GetCHPX()->GetRTL()) word += "<";
    if (const TQELRevisionData* rev = r->GetRevision())
      word += rev->FRevType == artInsert ? "+" : rev->FRevType == artDelete ? "-" : "?";
    out += (out.empty() ? "" : " ") + word;
  }
  return out;
}

const std::string kRtl = "<w:dir w:val=\"rtl\">";
const std::string kLink = "<w:hyperlink w:anchor=\"here\">";
const std::string kIns = "<w:ins w:id=\"1\" w:author=\"A\" w:date=\"2024-01-01T00:00:00Z\">";
const std::string kDel = "<w:del w:id=\"2\" w:author=\"A\" w:date=\"2024-01-01T00:00:00Z\">";
const std::string kField = "<w:fldSimple w:instr=\" AUTHOR \">";
const std::string kSdtOpen = "<w:sdt><w:sdtPr/><w:sdtContent>";
const std::string kSdtClose = "</w:sdtContent></w:sdt>";
const std::string kTag = "<w:smartTag w:element=\"place\">";
const std::string kCustom = "<w:customXml w:element=\"item\">";

struct TCtCase {
  const char* Name;
  std::string Content;  // of one paragraph
  std::string Runs;     // as CtRuns gives them
};

const std::vector<TCtCase> kCtCases = {
    {"EmbeddingOfRuns", TextRun("a") + kRtl + TextRun("b") + TextRun("c") + "</w:dir>", "T:a T:bc<"},
    {"OverrideNestedInEmbedding",
     kRtl + TextRun("b") + "<w:bdo w:val=\"ltr\">" + TextRun("c") + "</w:bdo>" + TextRun("d") + "</w:dir>",
     "T:b< T:c T:d<"},
    {"HyperlinkInEmbedding", kRtl + kLink + TextRun("link") + "</w:hyperlink></w:dir>", "H:link<"},
    {"EmbeddingInHyperlink", kLink + TextRun("x") + kRtl + TextRun("y") + "</w:dir></w:hyperlink>", "H:x H:y<"},
    {"FieldInOverride", "<w:bdo w:val=\"rtl\">" + kField + TextRun("Ann") + "</w:fldSimple></w:bdo>", "F:Ann<"},
    {"EmbeddingInField", kField + kRtl + TextRun("Ann") + "</w:dir></w:fldSimple>", "F:Ann<"},
    {"ChangesInEmbedding", kRtl + kIns + TextRun("new") + "</w:ins>" + kDel +
                               "<w:r><w:delText>old</w:delText></w:r></w:del></w:dir>",
     "T:new<+ T:old<-"},
    {"EmbeddingInChange", kIns + TextRun("p") + kRtl + TextRun("q") + "</w:dir></w:ins>", "T:p+ T:q<+"},
    {"SmartTagInChange", kIns + kTag + TextRun("Rome") + "</w:smartTag></w:ins>", "T:Rome+"},
    {"CustomXmlInChange", kDel + kCustom + "<w:r><w:delText>gone</w:delText></w:r></w:customXml></w:del>", "T:gone-"},
    {"ContentControlInChange", kIns + kSdtOpen + TextRun("cc") + kSdtClose + "</w:ins>", "T:cc+"},
    {"ContentControlInHyperlink", kLink + kSdtOpen + TextRun("s") + kSdtClose + "</w:hyperlink>", "H:s"},
    {"SmartTagInHyperlink", kLink + kTag + TextRun("t") + "</w:smartTag></w:hyperlink>", "H:t"},
    {"CustomXmlInField", kField + kCustom + TextRun("u") + "</w:customXml></w:fldSimple>", "F:u"},
    {"ChangeInHyperlinkInEmbedding", kRtl + kLink + kIns + TextRun("v") + "</w:ins></w:hyperlink></w:dir>",
     "H:v<+"},
    {"HyperlinkInField", kField + kLink + TextRun("w") + "</w:hyperlink></w:fldSimple>", "F:w"},
    {"DeepNesting", kTag + kCustom + kRtl + kSdtOpen + "<w:bdo w:val=\"rtl\">" + TextRun("deep") + "</w:bdo>" +
                        kSdtClose + "</w:dir></w:customXml></w:smartTag>",
     "T:deep<"},
};

class DocxReaderContainers : public docxtest::DocxReaderFixture,
                             public ::testing::WithParamInterface<TCtCase> {};

TEST_P(DocxReaderContainers, ReadAsIfTheContainerWereNotThereAndSavedSo)
{
  const TCtCase& c = GetParam();
  // The bookmark the links go to follows (our save keeps links only to
  // bookmarks the document has).
  LoadBody(ParaXml(c.Content) +
           ParaXml("<w:bookmarkStart w:id=\"90\" w:name=\"here\"/>" + TextRun("here") + "<w:bookmarkEnd w:id=\"90\"/>"));
  ASSERT_GE(Body()->Count(), 1);
  EXPECT_EQ(CtRuns(Para(0)), c.Runs);

  // Our save reads back the same.
  const std::string saved = docxtest::SaveDocx(Doc.get());
  TQELErrorManager errors;
  std::unique_ptr<TQELLogDocEditor> again = docxtest::LoadDocx(errors, saved);
  auto* p = dynamic_cast<TQELLogPara*>(again->GetLogParas()->GetItems(0));
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(CtRuns(p), c.Runs);
}

INSTANTIATE_TEST_SUITE_P(Cases, DocxReaderContainers, ::testing::ValuesIn(kCtCases),
                         [](const ::testing::TestParamInfo<TCtCase>& AInfo) { return std::string(AInfo.param.Name); });

// Note references inside an embedding keep their notes, and a note's own
// text inside one is read.
class DocxReaderContainerNotes : public docxtest::DocxReaderFixture {};

TEST_F(DocxReaderContainerNotes, NotesAndReferencesInsideEmbeddings)
{
  const std::string notes =
      "<w:footnote w:id=\"1\"><w:p><w:r><w:footnoteRef/></w:r>" + kRtl + TextRun(" first note") +
      "</w:dir></w:p></w:footnote>"
      "<w:footnote w:id=\"2\"><w:p><w:r><w:footnoteRef/></w:r><w:bdo w:val=\"rtl\">" + TextRun(" second note") +
      "</w:bdo></w:p></w:footnote>";
  LoadBody(ParaXml(TextRun("Text") + kRtl + "<w:r><w:footnoteReference w:id=\"1\"/></w:r>" + TextRun("more") +
                   "<w:bdo w:val=\"rtl\"><w:r><w:footnoteReference w:id=\"2\"/></w:r></w:bdo></w:dir>"),
           {TPart{"word/footnotes.xml", WordPart("footnotes", notes), "footnotes", ""}});

  TQELFootnotesList* fn = Doc->GetFootnotesList();
  ASSERT_EQ(fn->Count(), 2);
  EXPECT_NE(fn->GetItems(0)->FFNotePara->GetPlainText().find(u"first note"), std::u16string::npos);
  EXPECT_NE(fn->GetItems(1)->FFNotePara->GetPlainText().find(u"second note"), std::u16string::npos);
  TQELCharRuns* runs = Para(0)->GetCharRuns();
  std::vector<TQELCharRunFootnote*> refs;
  for (int32_t i = 0; i < runs->Count(); ++i)
    if (auto* r = dynamic_cast<TQELCharRunFootnote*>(runs->GetItems(i)); r && r->Type_() == acrtFootnoteRef)
      refs.push_back(r);
  ASSERT_EQ(refs.size(), 2u);
  EXPECT_EQ(refs[0]->FFootnote, fn->GetItems(0));
  EXPECT_EQ(refs[1]->FFootnote, fn->GetItems(1));
  EXPECT_NE(Para(0)->GetPlainText().find(u"more"), std::u16string::npos);
}

}  // namespace
