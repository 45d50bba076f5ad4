// The main body is read into the document while its part is parsed, each
// block freed once it is read: what the document gets must not depend on
// that. Marks open over many blocks, the final section (which stands at the
// end of the body but governs all of it), several section properties and
// broken parts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DocxReaderTestSupport.h"
#include "Platform/QELException.h"
#include "Platform/Strings.h"
#include "QEL/foundation/QELCharRun.h"
#include "QEL/foundation/QELFields.h"
#include "QEL/foundation/QELSEP.h"
#include "QEL/foundation/QELStyles.h"
#include "QEL/wordml/xpgQELDOCX.h"

using docxtest::DocxReaderFixture;
using docxtest::MakeDocx;
using docxtest::TPart;
using docxtest::ParaXml;
using docxtest::TextRun;
using docxtest::WordPart;

namespace {

std::string StreamTable(const std::string& AText)
{
  return "<w:tbl><w:tr><w:tc>" + ParaXml(TextRun(AText)) + "</w:tc></w:tr></w:tbl>";
}

// APairs paragraphs "p<i>" with a one-cell table "t<i>" after each.
std::string StreamBlocks(int APairs)
{
  std::string s;
  for (int i = 0; i < APairs; ++i)
    s += ParaXml(TextRun("p" + std::to_string(i))) + StreamTable("t" + std::to_string(i));
  return s;
}

// The texts of a paragraph's runs, in the order the paragraph holds them.
std::vector<std::u16string> StreamRunTexts(TQELLogPara* APara)
{
  std::vector<std::u16string> out;
  TQELCharRuns* runs = APara->GetCharRuns();
  for (int32_t i = 0; i < runs->Count(); ++i) out.push_back(runs->GetItems(i)->GetText());
  return out;
}

// The message of what loading APackage into a fresh document raises; "" when it loads.
std::string StreamLoadError(const std::string& APackage, TQELLogDocEditor& ADoc)
{
  TReadOnlyMemoryStream s(APackage.data(), int64_t(APackage.size()));
  TQELReadDOCX reader(&ADoc);
  try {
    reader.LoadFromStream(s);
  } catch (const QELException& e) {
    return e.what();
  }
  return "";
}

// The message of what parsing AXml as a whole part raises; "" when it parses.
std::string StreamParseError(const std::string& AXml)
{
  TReadOnlyMemoryStream s(AXml.data(), int64_t(AXml.size()));
  xpgQELDOCX::TDocxDocument part;
  try {
    part.LoadFromStream(s);
  } catch (const QELException& e) {
    return e.what();
  }
  return "";
}

std::string StreamMainPart(const std::string& ABody)
{
  return "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<w:document xmlns:w=\"" + docxtest::kW +
         "\" xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"><w:body>" + ABody +
         "</w:body></w:document>";
}

}  // namespace

// A bookmark, a comment and a field opened in the first paragraph and closed
// hundreds of blocks later span exactly those paragraphs, as does a bookmark
// whose marks stand between blocks; every block in between is there in
// order.
TEST_F(DocxReaderFixture, MarksOpenOverManyBlocksSpanThem)
{
  constexpr int kPairs = 300;
  const std::string first = ParaXml(
      "<w:bookmarkStart w:id=\"7\" w:name=\"wide\"/><w:commentRangeStart w:id=\"1\"/>" + TextRun("start") +
      "<w:r><w:fldChar w:fldCharType=\"begin\"/></w:r><w:r><w:instrText> PAGE </w:instrText></w:r>"
      "<w:r><w:fldChar w:fldCharType=\"separate\"/></w:r>" + TextRun("1"));
  const std::string last = ParaXml(TextRun("x") + "<w:r><w:fldChar w:fldCharType=\"end\"/></w:r>" +
                                      "<w:bookmarkEnd w:id=\"7\"/><w:commentRangeEnd w:id=\"1\"/>" + TextRun("end"));
  LoadBody("<w:bookmarkStart w:id=\"9\" w:name=\"between\"/>" + first + StreamBlocks(kPairs) + last +
               "<w:bookmarkEnd w:id=\"9\"/>" + ParaXml(TextRun("after")),
           {{"word/comments.xml",
             WordPart("comments", "<w:comment w:id=\"1\" w:author=\"Ann\"><w:p><w:r><w:t>note</w:t></w:r></w:p>"
                                  "</w:comment>"),
             "comments", ""}});
  ASSERT_EQ(Body()->Count(), 2 * kPairs + 3);
  for (int i = 0; i < kPairs; ++i) {
    ASSERT_TRUE(Para(1 + 2 * i)) << i;
    EXPECT_EQ(Para(1 + 2 * i)->GetText(), U16("p" + std::to_string(i)));
    ASSERT_TRUE(Table(2 + 2 * i)) << i;
  }
  TQELLogPara* firstPara = Para(0);
  TQELLogPara* lastPara = Para(2 * kPairs + 1);
  ASSERT_TRUE(firstPara && lastPara);
  TQELBookmark* bm = Doc->GetBookmarks()->Find(u"wide");
  ASSERT_TRUE(bm);
  auto* sel = dynamic_cast<TQELFieldSelectionImpl*>(bm->GetSelection());
  ASSERT_TRUE(sel);
  EXPECT_EQ(sel->FFirstPara, firstPara);
  EXPECT_EQ(sel->FLastPara, lastPara);
  // Marks between blocks: the start opens at the next paragraph, the end
  // closes at the last one.
  TQELBookmark* between = Doc->GetBookmarks()->Find(u"between");
  ASSERT_TRUE(between);
  auto* betweenSel = dynamic_cast<TQELFieldSelectionImpl*>(between->GetSelection());
  ASSERT_TRUE(betweenSel);
  EXPECT_EQ(betweenSel->FFirstPara, firstPara);
  EXPECT_EQ(betweenSel->FLastPara, lastPara);
  // The field's end closes it in the last paragraph: its result runs from
  // the separator in the first paragraph to the end in the last.
  TQELComplexField* field = nullptr;
  for (int32_t i = 0; i < firstPara->GetCharRuns()->Count() && !field; ++i)
    if (auto* l = dynamic_cast<TQELCharRunLinked*>(firstPara->GetCharRuns()->GetItems(i))) field = l->AsComplex();
  ASSERT_TRUE(field);
  auto* result = dynamic_cast<TQELFieldSelectionImpl*>(field->GetSelection());
  ASSERT_TRUE(result);
  EXPECT_EQ(result->FFirstPara, firstPara);
  EXPECT_EQ(result->FLastPara, lastPara);
  EXPECT_EQ(Para(2 * kPairs + 2)->GetText(), u"after");
}

// The final section properties stand after every block but are read first:
// the runs of a right-to-left body are in visual order from the first
// paragraph on, a section ended inside the body refers to the final one,
// and body-level section properties given twice are read as one.
TEST_F(DocxReaderFixture, TheFinalSectionGovernsTheWholeBody)
{
  const std::string paras = ParaXml(TextRun("a") + "<w:r><w:tab/></w:r>" + TextRun("b")) + StreamBlocks(50) +
                            ParaXml("<w:pPr><w:sectPr><w:pgSz w:w=\"10000\" w:h=\"14000\"/></w:sectPr></w:pPr>" +
                                       TextRun("c") + "<w:r><w:tab/></w:r>" + TextRun("d"));
  struct TCase {
    const char* Name;
    std::string Tail;
    bool Rtl;
    double Width;  // of the final section, points
    double Top;    // its top margin, points; -1 not set
  };
  const TCase cases[] = {
      {"left to right", "<w:sectPr><w:pgSz w:w=\"12240\" w:h=\"15840\"/></w:sectPr>", false, 612, -1},
      {"right to left", "<w:sectPr><w:pgSz w:w=\"12240\" w:h=\"15840\"/><w:bidi/></w:sectPr>", true, 612, -1},
      {"given twice, read as one",
       "<w:sectPr><w:pgSz w:w=\"11000\" w:h=\"15840\"/></w:sectPr>" + ParaXml(TextRun("e")) +
           "<w:sectPr><w:pgMar w:top=\"400\" w:bottom=\"400\" w:left=\"400\" w:right=\"400\"/><w:bidi/></w:sectPr>",
       true, 550, 20},
      {"in a foreign namespace it is no section",
       "<x:sectPr xmlns:x=\"urn:other\"><x:bidi/></x:sectPr><w:sectPr><w:pgSz w:w=\"12240\" w:h=\"15840\"/>"
       "</w:sectPr>",
       false, 612, -1},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    Doc = std::make_unique<TQELLogDocEditor>(aldtMain, &Errors, nullptr);
    LoadBody(paras + c.Tail);
    TQELSEP* sep = Doc->GetSEP();
    ASSERT_TRUE(sep);
    EXPECT_EQ(sep->FBiDi, c.Rtl);
    EXPECT_DOUBLE_EQ(sep->_GetPageWidth(), c.Width);
    if (c.Top >= 0) {
      EXPECT_DOUBLE_EQ(sep->FMargTop, c.Top);
    }
    const std::vector<std::u16string> first = StreamRunTexts(Para(0));
    const std::vector<std::u16string> lastOfSection = StreamRunTexts(Para(101));
    if (c.Rtl) {
      EXPECT_EQ(first, (std::vector<std::u16string>{u"b", u"\t", u"a"}));
      EXPECT_EQ(lastOfSection, (std::vector<std::u16string>{u"d", u"\t", u"c"}));
    } else {
      EXPECT_EQ(first, (std::vector<std::u16string>{u"a", u"\t", u"b"}));
      EXPECT_EQ(lastOfSection, (std::vector<std::u16string>{u"c", u"\t", u"d"}));
    }
    // The section ended in the body starts from the final one.
    TQELSEP* own = Para(101)->GetSEP();
    ASSERT_TRUE(own);
    EXPECT_EQ(own->FMasterSEP, sep);
    EXPECT_DOUBLE_EQ(own->_GetPageWidth(), 500);
  }
}

// A main document part that cannot be parsed raises what parsing it raises,
// before anything reaches the document; so does one that breaks only after
// tables nested too deep, which the sound part reads flat.
TEST_F(DocxReaderFixture, ABrokenMainPartRaisesItsParseErrorAndLeavesTheDocument)
{
  std::string deep = ParaXml(TextRun("x"));
  for (int i = 0; i < 80; ++i) deep = "<w:tbl><w:tr><w:tc>" + deep + "</w:tc></w:tr></w:tbl>";
  const std::string good = StreamBlocks(40) + deep + StreamBlocks(40) + "<w:sectPr><w:bidi/></w:sectPr>";
  const std::string whole = StreamMainPart(good);
  struct TCase {
    const char* Name;
    std::string Xml;
  };
  const TCase cases[] = {
      {"cut inside the body", whole.substr(0, whole.size() / 2)},
      {"cut before the final section", whole.substr(0, whole.find("<w:sectPr><w:bidi/>") + 12)},
      {"an end tag that does not match", StreamMainPart(StreamBlocks(60) + "</w:tc>")},
      {"an undeclared prefix", StreamMainPart(StreamBlocks(60) + "<q:p/>")},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::string parseError = StreamParseError(c.Xml);
    ASSERT_NE(parseError, "");
    const std::string expected = parseError + " (part \"word/document.xml\")";
    opctest::TEntries entries = opctest::ReadZip(MakeDocx("", {{"word/styles.xml",
                                                                WordPart("styles", "<w:docDefaults/><w:style "
                                                                                   "w:type=\"paragraph\" "
                                                                                   "w:styleId=\"Own\"><w:name "
                                                                                   "w:val=\"own\"/></w:style>"),
                                                                "styles", ""}}));
    for (auto& e : entries)
      if (e.first == "word/document.xml") e.second = c.Xml;
    TQELLogDocEditor doc(aldtMain, &Errors, nullptr);
    const int32_t styles = doc.GetStyles()->Count();
    EXPECT_EQ(StreamLoadError(opctest::MakeZip(entries), doc), expected);
    EXPECT_EQ(doc.GetLogParas()->Count(), 0);
    EXPECT_EQ(doc.GetStyles()->Count(), styles);
    EXPECT_FALSE(doc.GetSEP()->FBiDi);
  }
  // Sound, the same part loads whole, its tables nested too deep read as
  // paragraphs of the cell around them.
  TQELLogDocEditor doc(aldtMain, &Errors, nullptr);
  EXPECT_EQ(StreamLoadError(MakeDocx(good), doc), "");
  EXPECT_GE(doc.GetLogParas()->Count(), 81);
}

// Content written straight into the document element (no body element) is
// the body's all the same, its section properties the final section's.
TEST_F(DocxReaderFixture, ContentWithoutABodyElementIsReadAsTheBody)
{
  const std::string xml =
      "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<w:document xmlns:w=\"" + docxtest::kW + "\">" +
      ParaXml(TextRun("a") + "<w:r><w:tab/></w:r>" + TextRun("b")) + StreamBlocks(20) +
      "<w:sectPr><w:pgSz w:w=\"11000\" w:h=\"15840\"/><w:bidi/></w:sectPr></w:document>";
  opctest::TEntries entries = opctest::ReadZip(MakeDocx(""));
  for (auto& e : entries)
    if (e.first == "word/document.xml") e.second = xml;
  Load(opctest::MakeZip(entries));
  ASSERT_EQ(Body()->Count(), 41);
  EXPECT_TRUE(Doc->GetSEP()->FBiDi);
  EXPECT_DOUBLE_EQ(Doc->GetSEP()->_GetPageWidth(), 550);
  EXPECT_EQ(StreamRunTexts(Para(0)), (std::vector<std::u16string>{u"b", u"\t", u"a"}));
  EXPECT_EQ(Para(39)->GetText(), u"p19");
}
