// Tracked changes in the result of a simple field (as our writer puts
// them: w:ins or w:del inside w:fldSimple) become runs of the field that
// carry the change, the field owned by exactly one of them; runs inside
// nested change marks (the deletion of an insertion) hold the innermost
// change, the state their text is in — a run holds one change.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DocxReaderTestSupport.h"
#include "OracleSupport.h"
#include "Platform/Streams.h"
#include "QEL/docx/QELWriteDOCX.h"
#include "QEL/document/QELRevision.h"
#include "QEL/foundation/QELCharRun.h"
#include "QEL/foundation/QELFields.h"
#include "QEL/foundation/QELRevisionData.h"
#include "TestSupport.h"

namespace {

// The helpers nest strings of WordprocessingML, from a run to a change mark to a field, and the
// tests load the result as a paragraph body. DrfRuns then flattens the loaded paragraph into plain
// records of text, change and field membership, which are compared with the expected ones. The
// last test also saves the document, inspects the written XML with outside programs and reads the
// bytes back. Text passes into the XML unescaped, so it must not contain markup characters.
std::string DrfChangeRun(const std::string& AText, bool ADeleted = false)
{
  // Deleted text stands in its own element in WordprocessingML, so a run meant for a deletion must
  // pass true. The xml:space attribute keeps the trailing blank of texts such as "Ann ".
  const char* tag = ADeleted ? "w:delText" : "w:t";
  return std::string("<w:r><") + tag + " xml:space=\"preserve\">" + AText + "</" + tag + "></w:r>";
}

// AKind is the bare element name, "ins" or "del", used for both the opening and the closing tag.
// AContent may itself be a change, which is how the nested cases are built.
std::string DrfChange(const char* AKind, int AId, const std::string& AAuthor, const std::string& AContent)
{
  return std::string("<w:") + AKind + " w:id=\"" + std::to_string(AId) + "\" w:author=\"" + AAuthor +
         "\" w:date=\"2024-05-06T07:08:00Z\">" + AContent + "</w:" + AKind + ">";
}

std::string DrfField(const std::string& AContent)
{
  // The blanks around the instruction are deliberate: the first test expects the field to report
  // it without them.
  return "<w:fldSimple w:instr=\" AUTHOR \">" + AContent + "</w:fldSimple>";
}

struct TDrfRunView {
  std::u16string Text;
  // These defaults stand for a run without a change, so an expected row for plain text spells out
  // artUnknown, -1 and an empty author.
  TQELRevisionType Type = artUnknown;  // artUnknown: no change
  int32_t Id = -1;
  std::u16string Author;
  bool InField = false;
};

// Both output parameters are reset first, so a paragraph without a field gives 0 owners and a null
// field.
std::vector<TDrfRunView> DrfRuns(TQELLogPara* APara, int32_t& AOwners, TQELSimpleField*& AField)
{
  std::vector<TDrfRunView> out;
  AOwners = 0;
  AField = nullptr;
  for (int32_t i = 0; i < APara->Count(); ++i) {
    TQELCharRun* r = APara->GetItems(i);
    TDrfRunView v;
    v.Text = r->GetText();
    if (const TQELRevisionData* rev = r->GetRevision()) {
      v.Type = rev->FRevType;
      v.Id = rev->FId;
      v.Author = rev->FAuthor;
    }
    if (auto* f = dynamic_cast<TQELCharRunSimpleField*>(r)) {
      v.InField = true;
      if (f->GetOwnsField()) ++AOwners;
      // The first field run sets the field; every later one is compared with it, so runs that each
      // made a field of their own fail here.
      if (!AField) AField = f->GetSimpField();
      EXPECT_EQ(f->GetSimpField(), AField) << "one field for all its runs";
    }
    out.push_back(v);
  }
  return out;
}

class DocxReaderFieldChanges : public docxtest::DocxReaderFixture {};

TEST_F(DocxReaderFieldChanges, ChangesInsideASimpleFieldAreRunsOfTheField)
{
  const struct {
    const char* Name;
    std::string Field;
    std::vector<TDrfRunView> Runs;  // of the field, in order
  } cases[] = {
      {"only an insertion", DrfField(DrfChange("ins", 4, "Ann", DrfChangeRun("Ann Smith"))),
       {{u"Ann Smith", artInsert, 4, u"Ann", true}}},
      {"text, then a deletion",
       DrfField(DrfChangeRun("Ann ") + DrfChange("del", 5, "Bob", DrfChangeRun("Smith", true))),
       {{u"Ann ", artUnknown, -1, u"", true}, {u"Smith", artDelete, 5, u"Bob", true}}},
      {"insertion, deletion, text",
       DrfField(DrfChange("ins", 6, "Ann", DrfChangeRun("A")) + DrfChange("del", 7, "Bob", DrfChangeRun("B", true)) +
                DrfChangeRun("C")),
       {{u"A", artInsert, 6, u"Ann", true}, {u"B", artDelete, 7, u"Bob", true}, {u"C", artUnknown, -1, u"", true}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    // A fresh editor for each case, so that nothing from the case before can be in the paragraph
    // examined.
    Doc = std::make_unique<TQELLogDocEditor>(aldtMain, &Errors, nullptr);
    LoadBody("<w:p>" + DrfChangeRun("By ") + c.Field + DrfChangeRun(".") + "</w:p>");
    int32_t owners = 0;
    TQELSimpleField* field = nullptr;
    const std::vector<TDrfRunView> runs = DrfRuns(Para(0), owners, field);
    // The 2 are the plain runs "By " and "." around the field. In the third case 3 field runs make
    // 5 in all, and c.Runs[2], the "C", is compared with runs[3]. The size is asserted because the
    // loop indexes by it.
    ASSERT_EQ(runs.size(), c.Runs.size() + 2);
    EXPECT_EQ(runs.front().Text, u"By ");
    EXPECT_EQ(runs.back().Text, u".");
    EXPECT_FALSE(runs.front().InField);
    EXPECT_FALSE(runs.back().InField);
    for (size_t i = 0; i < c.Runs.size(); ++i) {
      SCOPED_TRACE(i);
      const TDrfRunView& got = runs[i + 1];
      EXPECT_EQ(got.Text, c.Runs[i].Text);
      EXPECT_EQ(got.Type, c.Runs[i].Type);
      EXPECT_EQ(got.Id, c.Runs[i].Id);
      EXPECT_EQ(got.Author, c.Runs[i].Author);
      EXPECT_TRUE(got.InField);
    }
    // Only the number of owners is fixed here, not which run it is.
    EXPECT_EQ(owners, 1) << "exactly one run owns the field";
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->GetInstrText(), u"AUTHOR");
  }
}

TEST_F(DocxReaderFieldChanges, NestedChangesKeepTheInnermost)
{
  // Word writes the deletion of someone's insertion as w:del inside w:ins.
  LoadBody("<w:p>" +
           DrfChange("ins", 1, "Ann",
                     DrfChangeRun("kept ") + DrfChange("del", 2, "Bob", DrfChangeRun("gone", true)) +
                         DrfChangeRun(" also kept")) +
           DrfChange("del", 3, "Cy", DrfChange("ins", 4, "Di", DrfChangeRun("odd"))) + "</w:p>");
  int32_t owners = 0;
  TQELSimpleField* field = nullptr;
  const std::vector<TDrfRunView> runs = DrfRuns(Para(0), owners, field);
  // Each text is paired with the id of the mark directly around it. "gone" lies in deletion 2
  // inside insertion 1 and gets 2; once that deletion closes, " also kept" falls back to 1. "odd"
  // has the nesting reversed, insertion 4 inside deletion 3, and gets 4.
  const std::vector<std::pair<std::u16string, int32_t>> expected = {
      {u"kept ", 1}, {u"gone", 2}, {u" also kept", 1}, {u"odd", 4}};
  ASSERT_EQ(runs.size(), expected.size());
  for (size_t i = 0; i < runs.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(runs[i].Text, expected[i].first);
    EXPECT_EQ(runs[i].Id, expected[i].second);
  }
  EXPECT_EQ(runs[1].Type, artDelete);
  EXPECT_EQ(runs[1].Author, u"Bob");
  EXPECT_EQ(runs[2].Type, artInsert) << "the outer change goes on after the inner one";
  EXPECT_EQ(runs[3].Type, artInsert);
}

// Our writer's changes in a field's result come back as they were.
TEST_F(DocxReaderFieldChanges, ChangesInAFieldSurviveOurWriteAndRead)
{
  // A missing program fails the test instead of skipping it.
  ASSERT_TRUE(qeltest::RequireProgram("xmllint", "libxml2-utils"));
  ASSERT_TRUE(qeltest::RequireProgram("unzip", "unzip"));
  LoadBody("<w:p>" + DrfField(DrfChangeRun("Ann ") + DrfChange("ins", 8, "Eve", DrfChangeRun("Smith"))) + "</w:p>");
  TMemoryStream out;
  TQELWriteDOCX(Doc.get()).SaveToStream(out);
  const std::string written = out.AsString();
  const std::string path = qeltest::TempDir() + "/drf-field-changes.docx";
  qeltest::WriteFile(path, written);
  // The -p option sends the unpacked part to standard output, which becomes the input of xmllint
  // below.
  const qeltest::ProgramResult xml = qeltest::RunProgram({"unzip", "-p", path, "word/document.xml"});
  ASSERT_TRUE(xml.Succeeded()) << xml.Describe();
  qeltest::ProgramOptions opt;
  opt.Stdin = xml.Out;
  // Matching by local-name() avoids declaring the w prefix to xmllint. The query counts the texts
  // "Smith" in an insertion by Eve that is a direct child of the field, so an insertion written
  // around the field would give 0.
  const qeltest::ProgramResult n = qeltest::RunProgram(
      {"xmllint", "--xpath",
       "count(//*[local-name()='fldSimple']/*[local-name()='ins'][@*[local-name()='author']='Eve']"
       "//*[local-name()='t'][.='Smith'])",
       "-"},
      opt);
  ASSERT_TRUE(n.Succeeded()) << n.Describe();
  // Only the first character is compared, as the output may end with a line break.
  ASSERT_EQ(n.Out.substr(0, 1), "1") << "the writer keeps the insertion inside the field\n" << xml.Out;

  // The editor is replaced before loading, so the runs checked below come from the written bytes
  // and not from the first load.
  Doc = std::make_unique<TQELLogDocEditor>(aldtMain, &Errors, nullptr);
  Load(written);
  int32_t owners = 0;
  TQELSimpleField* field = nullptr;
  const std::vector<TDrfRunView> runs = DrfRuns(Para(0), owners, field);
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_EQ(runs[0].Text, u"Ann ");
  EXPECT_EQ(runs[0].Type, artUnknown);
  EXPECT_EQ(runs[1].Text, u"Smith");
  EXPECT_EQ(runs[1].Type, artInsert);
  // Type and author must survive the round trip; the id, 8 on the way in, is not compared.
  EXPECT_EQ(runs[1].Author, u"Eve");
  EXPECT_TRUE(runs[0].InField && runs[1].InField);
  EXPECT_EQ(owners, 1);
}

}  // namespace
