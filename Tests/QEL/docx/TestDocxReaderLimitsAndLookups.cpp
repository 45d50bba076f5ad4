// The DOCX reader's lookups and bounds: hyperlinks found by relationship id
// and by anchor (one link per anchor), and embedded documents (w:altChunk)
// that are kept for saving but not shown, said in a warning.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DocxReaderTestSupport.h"
#include "LimitTestSupport.h"
#include "Platform/StringList.h"
#include "Platform/Strings.h"
#include "QEL/document/QELLogPara.h"
#include "QEL/foundation/QELCharRun.h"
#include "QEL/foundation/QELFields.h"
#include "QEL/wordml/xpgQELDOCX_Base.h"

namespace {

using docxtest::DocxReaderFixture;

class DocxLookups : public DocxReaderFixture {
 protected:
  std::vector<std::u16string> WarningTexts()
  {
    TStringList list;
    Errors.GetWarnings(list);
    std::vector<std::u16string> out;
    for (int32_t i = 0; i < list.Count(); ++i) out.push_back(list[i]);
    return out;
  }
  // The hyperlink of every stretch of hyperlink runs of paragraph AIndex,
  // in order.
  std::vector<TQELHyperlink*> LinksOf(int32_t AIndex)
  {
    std::vector<TQELHyperlink*> out;
    TQELLogPara* p = Para(AIndex);
    TQELHyperlink* previous = nullptr;  // of the run before
    for (int32_t i = 0; p && i < p->Count(); ++i) {
      TQELHyperlink* link = p->GetItems(i)->Type_() == acrtHyperlink
                                ? static_cast<TQELCharRunHyperlink*>(p->GetItems(i))->GetHyperlink()
                                : nullptr;
      if (link && link != previous) out.push_back(link);
      previous = link;
    }
    return out;
  }
};

std::string LinkRun(const std::string& AAttr, const std::string& AText)
{
  // Plain text after each, so that runs of two links in a row stay apart.
  return "<w:hyperlink " + AAttr + ">" + docxtest::TextRun(AText) + "</w:hyperlink>" + docxtest::TextRun("|");
}

}  // namespace

// Links by relationship id find the relationship's link; links by anchor
// share one link per anchor, and an anchor that is some link's address
// finds that link.
TEST_F(DocxLookups, HyperlinksAreFoundByIdAndByAnchor)
{
  const std::string rels = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/hyperlink";
  Load(docxtest::MakeDocx(
      docxtest::ParaXml(LinkRun("r:id=\"rIdA\"", "one") + LinkRun("w:anchor=\"mark1\"", "two") +
                        LinkRun("w:anchor=\"mark2\"", "three") + LinkRun("w:anchor=\"mark1\"", "four") +
                        LinkRun("r:id=\"rIdB\"", "five") + LinkRun("w:anchor=\"http://b.example/\"", "six") +
                        LinkRun("r:id=\"rIdA\"", "seven")),
      {}, {opctest::Rel("rIdA", rels, "http://a.example/", "TargetMode=\"External\""),
           opctest::Rel("rIdB", rels, "http://b.example/", "TargetMode=\"External\"")}));
  const std::vector<TQELHyperlink*> links = LinksOf(0);
  ASSERT_EQ(links.size(), 7u);
  for (TQELHyperlink* l : links) ASSERT_TRUE(l);
  EXPECT_EQ(links[0]->FAddress, u"http://a.example/");
  EXPECT_EQ(links[1]->FAddress, u"mark1");
  EXPECT_EQ(links[1]->FType, ahtBookmark);
  EXPECT_EQ(links[2]->FAddress, u"mark2");
  EXPECT_EQ(links[3], links[1]);
  EXPECT_EQ(links[4]->FAddress, u"http://b.example/");
  EXPECT_EQ(links[5], links[4]);
  EXPECT_EQ(links[6], links[0]);
  EXPECT_EQ(Doc->GetHyperlinks()->Count(), 4);
}

// An embedded document, in the body or in a cell, is said to be left
// unshown; the text around it is read.
TEST_F(DocxLookups, EmbeddedDocumentsAreSaidToBeLeftOut)
{
  const std::string chunk = "<w:altChunk r:id=\"rId77\"/>";
  const std::string cell = "<w:tbl><w:tblGrid><w:gridCol w:w=\"2000\"/></w:tblGrid><w:tr><w:tc>" +
                           docxtest::ParaXml(docxtest::TextRun("in")) + chunk + "</w:tc></w:tr></w:tbl>";
  for (const std::string& body : {docxtest::ParaXml(docxtest::TextRun("before")) + chunk +
                                      docxtest::ParaXml(docxtest::TextRun("after")),
                                  cell + docxtest::ParaXml(docxtest::TextRun("after"))}) {
    SCOPED_TRACE(body);
    Errors.Clear();
    LoadBody(body);
    const std::vector<std::u16string> warnings = WarningTexts();
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0], u"Part \"w:altChunk rId77\" could not be read and was skipped: the embedded document "
                           u"it names is not shown");
    EXPECT_EQ(Texts().back(), u"after");
  }
}

namespace {

std::string FieldXml(const std::string& AInstr, const std::string& AResult)
{
  return "<w:r><w:fldChar w:fldCharType=\"begin\"/></w:r><w:r><w:instrText xml:space=\"preserve\">" + AInstr +
         "</w:instrText></w:r><w:r><w:fldChar w:fldCharType=\"separate\"/></w:r>" + docxtest::TextRun(AResult) +
         "<w:r><w:fldChar w:fldCharType=\"end\"/></w:r>";
}

// The number of complex fields whose begin marker paragraph AIndex holds.
int32_t FieldsIn(TQELLogPara* APara)
{
  int32_t n = 0;
  for (int32_t i = 0; APara && i < APara->Count(); ++i)
    if (auto* run = dynamic_cast<TQELCharRunLinked*>(APara->GetItems(i)))
      n += run->GetLinkedType() == acrltComplexField && run->GetFirst() == run;
  return n;
}

// Whether every complex field begun in APara also ends there.
bool FieldsEndIn(TQELLogPara* APara)
{
  for (int32_t i = 0; APara && i < APara->Count(); ++i)
    if (auto* run = dynamic_cast<TQELCharRunLinked*>(APara->GetItems(i)))
      if (run->GetLinkedType() == acrltComplexField && run->GetFirst() == run &&
          (!run->GetLast() || run->GetLast() == run || run->GetLast()->GetParent() != APara->GetCharRuns()))
        return false;
  return true;
}

}  // namespace

// Runs beyond DocxParagraphRuns in one paragraph are left out and said once
// per load (counted once per paragraph cut); fields beyond
// DocxParagraphFields are read as their results' text. Fields opened before
// a cut still close, so the paragraphs after read as they stand.
TEST_F(DocxLookups, ParagraphLimitsCutRunsAndFields)
{
  std::string eight;
  for (int i = 0; i < 8; ++i) eight += docxtest::TextRun(std::to_string(i));
  {
    SCOPED_TRACE("runs");
    qeltest::TLimitGuard guard(TQELLimit::DocxParagraphRuns, 5);
    LoadBody(docxtest::ParaXml(eight) + docxtest::ParaXml(eight) + docxtest::ParaXml(docxtest::TextRun("tail")));
    EXPECT_EQ(Texts(), (std::vector<std::u16string>{u"01234", u"01234", u"tail"}));
    TStringList said;
    Errors.GetMessages(said);
    ASSERT_EQ(said.Count(), 1);
    EXPECT_EQ(said[0], u"Runs beyond 5 in one paragraph were left out (limit DocxParagraphRuns)");
    EXPECT_TRUE(qeltest::OnlyHit(TQELLimit::DocxParagraphRuns, 2));
  }
  {
    SCOPED_TRACE("fields");
    Errors.Clear();
    Doc = std::make_unique<TQELLogDocEditor>(aldtMain, &Errors, nullptr);
    qeltest::TLimitGuard guard(TQELLimit::DocxParagraphFields, 2);
    // The fourth field holds one in its instruction and one in its result.
    LoadBody(docxtest::ParaXml(FieldXml(" SEQ Fig ", "a") + FieldXml(" SEQ Fig ", "b") + FieldXml(" SEQ Fig ", "c") +
                               "<w:r><w:fldChar w:fldCharType=\"begin\"/></w:r>" + FieldXml(" REF x ", "hidden") +
                               "<w:r><w:fldChar w:fldCharType=\"separate\"/></w:r>" + FieldXml(" SEQ Fig ", "d") +
                               docxtest::TextRun("e") + "<w:r><w:fldChar w:fldCharType=\"end\"/></w:r>") +
             docxtest::ParaXml(FieldXml(" SEQ Fig ", "f") + docxtest::TextRun("g")));
    ASSERT_GE(Body()->Count(), 2);
    EXPECT_EQ(FieldsIn(Para(0)), 2);
    const std::u16string first = Para(0)->GetText();
    EXPECT_NE(first.find(u"cde"), std::u16string::npos) << U8(first);
    EXPECT_EQ(first.find(u"hidden"), std::u16string::npos) << U8(first);
    EXPECT_EQ(first.find(u"SEQ"), std::u16string::npos) << U8(first);
    // The next paragraph counts its own fields and is no field's result.
    EXPECT_EQ(FieldsIn(Para(1)), 1);
    TStringList said;
    Errors.GetMessages(said);
    ASSERT_EQ(said.Count(), 1);
    EXPECT_EQ(said[0], u"Fields beyond 2 in one paragraph were read as the text of their results (limit "
                       u"DocxParagraphFields)");
    EXPECT_TRUE(qeltest::OnlyHit(TQELLimit::DocxParagraphFields, 1));
  }
  {
    SCOPED_TRACE("a field open at the runs' cut");
    Errors.Clear();
    Doc = std::make_unique<TQELLogDocEditor>(aldtMain, &Errors, nullptr);
    qeltest::TLimitGuard guard(TQELLimit::DocxParagraphRuns, 3);
    LoadBody(docxtest::ParaXml(docxtest::TextRun("x") + FieldXml(" SEQ Fig ", "r") + docxtest::TextRun("y")) +
             docxtest::ParaXml(docxtest::TextRun("after")));
    EXPECT_EQ(FieldsIn(Para(0)), 1);
    EXPECT_TRUE(FieldsEndIn(Para(0)));
    EXPECT_EQ(Texts().back(), u"after");
    EXPECT_EQ(FieldsIn(Para(1)), 0);
  }
}

namespace {

// N runs holding "0", "1" ... "9", "0" ... in turn.
std::string DigitRuns(int AN)
{
  std::string out;
  for (int i = 0; i < AN; ++i) out += docxtest::TextRun(std::to_string(i % 10));
  return out;
}

}  // namespace

// A paragraph past DocxParagraphRuns costs run objects of the parsed XML in
// proportion to the limit, not to the file, wherever its runs stand: inside
// hyperlinks, change marks, content controls, smart tags, custom XML and
// simple fields, or as the pieces of one w:r split to keep the order of its
// content. The text below the limit stays, the cut is said once per
// paragraph, and the paragraph after it reads whole.
TEST_F(DocxLookups, ParagraphRunsBeyondTheLimitAreNotKeptInMemory)
{
  constexpr int kLimit = 5;
  constexpr int kRuns = 400;
  std::string tabs = "<w:r>";
  for (int i = 0; i < kRuns; ++i) tabs += "<w:t>" + std::to_string(i % 10) + "</w:t><w:tab/>";
  tabs += "</w:r>";
  std::string links;
  for (int i = 0; i < kRuns / 4; ++i)
    links += "<w:hyperlink w:anchor=\"a\">" + DigitRuns(4) + "</w:hyperlink>";
  const struct {
    const char* Name;
    std::string Content;
    std::u16string Kept;
  } cases[] = {
      {"runs", DigitRuns(kRuns), u"01234"},
      {"one hyperlink", "<w:hyperlink w:anchor=\"a\">" + DigitRuns(kRuns) + "</w:hyperlink>", u"01234"},
      {"many hyperlinks", links, u"01230"},
      {"insertion", "<w:ins w:id=\"1\" w:author=\"A\">" + DigitRuns(kRuns) + "</w:ins>", u"01234"},
      {"content control", "<w:sdt><w:sdtContent>" + DigitRuns(kRuns) + "</w:sdtContent></w:sdt>", u"01234"},
      {"smart tag", "<w:smartTag w:element=\"x\">" + DigitRuns(kRuns) + "</w:smartTag>", u"01234"},
      {"custom XML", "<w:customXml w:element=\"x\">" + DigitRuns(kRuns) + "</w:customXml>", u"01234"},
      {"simple field", "<w:fldSimple w:instr=\" SEQ Fig \">" + DigitRuns(kRuns) + "</w:fldSimple>", u"01234"},
      {"one run split", tabs, u"0\t1\t2\t"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    Errors.Clear();
    Doc = std::make_unique<TQELLogDocEditor>(aldtMain, &Errors, nullptr);
    qeltest::TLimitGuard guard(TQELLimit::DocxParagraphRuns, kLimit);
    const uint64_t before = xpgQELDOCX::XPGRunsMade();
    LoadBody(docxtest::ParaXml(c.Content) + docxtest::ParaXml(docxtest::TextRun("after")));
    // The limit's runs, one more piece of the last one, the next paragraph's.
    EXPECT_LE(xpgQELDOCX::XPGRunsMade() - before, uint64_t(kLimit + 2));
    ASSERT_EQ(Body()->Count(), 2);
    EXPECT_EQ(Texts(), (std::vector<std::u16string>{c.Kept, u"after"}));
    TStringList said;
    Errors.GetMessages(said);
    ASSERT_EQ(said.Count(), 1);
    EXPECT_EQ(said[0], u"Runs beyond 5 in one paragraph were left out (limit DocxParagraphRuns)");
    EXPECT_TRUE(qeltest::OnlyHit(TQELLimit::DocxParagraphRuns, 1));
  }
}

// Fields that cross the runs' cut: one begun before it closes where the
// file closes it, past the cut; one begun past the cut is left out, and
// what follows it in the next paragraph (its result) is read as text.
TEST_F(DocxLookups, FieldsAcrossTheRunsCut)
{
  qeltest::TLimitGuard guard(TQELLimit::DocxParagraphRuns, 4);
  const std::string begin = "<w:r><w:fldChar w:fldCharType=\"begin\"/></w:r>";
  const std::string instr = "<w:r><w:instrText> SEQ Fig </w:instrText></w:r>";
  const std::string separate = "<w:r><w:fldChar w:fldCharType=\"separate\"/></w:r>";
  const std::string end = "<w:r><w:fldChar w:fldCharType=\"end\"/></w:r>";
  // Past the cut: the first field's result and end, a whole field, then a
  // field still open at the paragraph's end.
  LoadBody(docxtest::ParaXml(docxtest::TextRun("a") + begin + instr + separate + DigitRuns(20) + end + begin + instr +
                             separate + docxtest::TextRun("x") + end + DigitRuns(20) + begin + instr + separate +
                             docxtest::TextRun("y")) +
           docxtest::ParaXml(docxtest::TextRun("r") + end + docxtest::TextRun("after")) +
           docxtest::ParaXml(docxtest::TextRun("last")));
  ASSERT_EQ(Body()->Count(), 3);
  EXPECT_EQ(FieldsIn(Para(0)), 1);
  EXPECT_TRUE(FieldsEndIn(Para(0)));
  EXPECT_EQ(FieldsIn(Para(1)), 0);
  EXPECT_EQ(Para(1)->GetText(), u"rafter");
  EXPECT_EQ(FieldsIn(Para(2)), 0);
  EXPECT_EQ(Para(2)->GetText(), u"last");
  EXPECT_TRUE(qeltest::OnlyHit(TQELLimit::DocxParagraphRuns, 1));
}

// The pieces of a w:r without properties that reading splits off take the
// formatting of the nearest earlier run with text, however many pieces
// without text stand between (a symbol's run is no text's). Runs of equal
// formatting are joined after reading: the run holding "c" is looked at.
TEST_F(DocxLookups, SplitPiecesTakeTheFormattingOfTheTextBefore)
{
  const std::string bold = "<w:r><w:rPr><w:b/></w:rPr><w:t>A</w:t></w:r>";
  const std::string mark = "<w:lastRenderedPageBreak/>";
  auto marks = [&](int AN) {
    std::string out;
    for (int i = 0; i < AN; ++i) out += mark;
    return out;
  };
  const struct {
    const char* Name;
    std::string Content;
    bool Bold;
  } cases[] = {
      {"right after", bold + "<w:r>" + marks(1) + "<w:t>c</w:t></w:r>", true},
      {"after many pieces", bold + "<w:r>" + marks(60) + "<w:t>c</w:t></w:r>", true},
      {"over a symbol", bold + "<w:r><w:sym w:font=\"Wingdings\" w:char=\"F04A\"/>" + marks(3) + "<w:t>c</w:t></w:r>", true},
      {"plain text nearer", bold + "<w:r><w:t>p</w:t></w:r><w:r>" + marks(5) + "<w:t>c</w:t></w:r>", false},
      {"plain text after a search",
       bold + "<w:r>" + marks(3) + "</w:r><w:r><w:t>p</w:t></w:r><w:r>" + marks(3) + "<w:t>c</w:t></w:r>", false},
      {"two runs of pieces", bold + "<w:r>" + marks(4) + "<w:t>c</w:t></w:r><w:r>" + marks(4) + "<w:t>c</w:t></w:r>",
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    Doc = std::make_unique<TQELLogDocEditor>(aldtMain, &Errors, nullptr);
    LoadBody(docxtest::ParaXml(c.Content));
    TQELLogPara* p = Para(0);
    ASSERT_NE(p, nullptr);
    int32_t seen = 0;
    for (int32_t i = 0; i < p->Count(); ++i) {
      TQELCharRun* r = p->GetItems(i);
      if (r->GetText().find(u'c') == std::u16string::npos) continue;
      ++seen;
      EXPECT_EQ(r->GetCHPX() && r->GetCHPX()->GetBold(), c.Bold) << "run " << i;
    }
    EXPECT_GT(seen, 0);
  }
}

// A load's memory has a budget: a document whose model needs more heap than
// DocxLoadBytes is refused with the limit's error (the editor's update
// bracket closed), whatever shape of markup makes it; one within it loads.
TEST_F(DocxLookups, ALoadStaysWithinItsMemoryBudget)
{
  constexpr int64_t kBudget = 4 * 1024 * 1024;
  std::string many, tiny;
  for (int i = 0; i < 8000; ++i) many += docxtest::ParaXml(docxtest::TextRun("paragraph " + std::to_string(i)));
  for (int i = 0; i < 60000; ++i) tiny += "<w:p/>";
  const std::string few = docxtest::ParaXml(docxtest::TextRun("a")) + docxtest::ParaXml(docxtest::TextRun("b"));
  const struct {
    const char* Name;
    const std::string& Body;
    int64_t Budget;  // 0: the default
    bool Loads;
  } cases[] = {
      {"many paragraphs beyond the budget", many, kBudget, false},
      {"many empty paragraphs beyond the budget", tiny, kBudget, false},
      {"many paragraphs within the default", many, 0, true},
      {"a few paragraphs within the budget", few, kBudget, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    Doc = std::make_unique<TQELLogDocEditor>(aldtMain, &Errors, nullptr);
    qeltest::TLimitGuard guard;
    if (c.Budget) QELLimitSettings().Set(TQELLimit::DocxLoadBytes, c.Budget);
    std::string error;
    try {
      LoadBody(c.Body);
    } catch (const EQELLimitError& e) {
      error = e.what();
    }
    EXPECT_FALSE(Doc->GetLogParas()->GetUpdating());
    if (c.Loads) {
      EXPECT_EQ(error, "");
      EXPECT_TRUE(qeltest::OnlyHit(TQELLimit::DocxLoadBytes, 0));
      continue;
    }
    EXPECT_EQ(error, "The DOCX document needs more than 4194304 bytes of memory (limit DocxLoadBytes) (part "
                     "\"word/document.xml\")");
    EXPECT_TRUE(qeltest::OnlyHit(TQELLimit::DocxLoadBytes, 1));
  }
}
