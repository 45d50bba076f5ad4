// List instances that change levels of their abstract list (w:lvlOverride
// with a start override or a whole replacement level) get a list of their
// own, so that their paragraphs number as the file says, while instances
// without overrides share the abstract list; number formats the model has
// no style for ("ordinal", "cardinalText", "ordinalText") count in
// decimals and keep their format for writing back.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DocxReaderTestSupport.h"
#include "OracleSupport.h"
#include "Platform/Streams.h"
#include "QEL/docx/QELWriteDOCX.h"
#include "QEL/foundation/QELNumbering.h"
#include "QEL/foundation/QELPAP.h"
#include "TestSupport.h"

namespace {

std::string DrfListP(const std::string& AText, int ANumId, int ALevel = 0)
{
  return "<w:p><w:pPr><w:numPr><w:ilvl w:val=\"" + std::to_string(ALevel) + "\"/><w:numId w:val=\"" +
         std::to_string(ANumId) + "\"/></w:numPr></w:pPr><w:r><w:t>" + AText + "</w:t></w:r></w:p>";
}

// Abstract list 3: level 0 decimal "%1." from 1, level 1 lower letter
// "%2)" from 1, indented. Instance 1 plain, 2 and 4 with overrides, 5
// another plain one, 6 overriding a level the abstract list lacks.
const std::string kDrfNumbering = docxtest::WordPart(
    "numbering",
    "<w:abstractNum w:abstractNumId=\"3\">"
    "<w:lvl w:ilvl=\"0\"><w:start w:val=\"1\"/><w:numFmt w:val=\"decimal\"/><w:lvlText w:val=\"%1.\"/>"
    "<w:pPr><w:ind w:left=\"720\" w:hanging=\"360\"/></w:pPr></w:lvl>"
    "<w:lvl w:ilvl=\"1\"><w:start w:val=\"1\"/><w:numFmt w:val=\"lowerLetter\"/><w:lvlText w:val=\"%2)\"/>"
    "<w:pPr><w:ind w:left=\"1440\" w:hanging=\"360\"/></w:pPr></w:lvl>"
    "</w:abstractNum>"
    "<w:abstractNum w:abstractNumId=\"9\">"
    "<w:lvl w:ilvl=\"0\"><w:numFmt w:val=\"ordinal\"/><w:lvlText w:val=\"%1\"/></w:lvl>"
    "<w:lvl w:ilvl=\"1\"><w:numFmt w:val=\"cardinalText\"/><w:lvlText w:val=\"%2\"/></w:lvl>"
    "<w:lvl w:ilvl=\"2\"><w:numFmt w:val=\"ordinalText\"/><w:lvlText w:val=\"%3\"/></w:lvl>"
    "</w:abstractNum>"
    "<w:num w:numId=\"1\"><w:abstractNumId w:val=\"3\"/></w:num>"
    "<w:num w:numId=\"2\"><w:abstractNumId w:val=\"3\"/>"
    "<w:lvlOverride w:ilvl=\"0\"><w:startOverride w:val=\"5\"/></w:lvlOverride></w:num>"
    "<w:num w:numId=\"4\"><w:abstractNumId w:val=\"3\"/>"
    "<w:lvlOverride w:ilvl=\"1\"><w:lvl w:ilvl=\"1\"><w:start w:val=\"2\"/><w:numFmt w:val=\"upperRoman\"/>"
    "<w:lvlText w:val=\"%2.\"/></w:lvl></w:lvlOverride></w:num>"
    "<w:num w:numId=\"5\"><w:abstractNumId w:val=\"3\"/></w:num>"
    "<w:num w:numId=\"6\"><w:abstractNumId w:val=\"3\"/>"
    "<w:lvlOverride w:ilvl=\"2000000000\"><w:startOverride w:val=\"7\"/></w:lvlOverride></w:num>"
    "<w:num w:numId=\"8\"><w:abstractNumId w:val=\"9\"/></w:num>");

const std::string kDrfListBody = DrfListP("plain", 1) + DrfListP("started", 2) + DrfListP("sub", 2, 1) +
                                 DrfListP("replaced", 4, 1) + DrfListP("top", 4) + DrfListP("again", 2) +
                                 DrfListP("other", 5) + DrfListP("deep", 6, 8) + DrfListP("first", 8) +
                                 DrfListP("two", 8, 1) + DrfListP("third", 8, 2);

class DocxReaderLists : public docxtest::DocxReaderFixture {
 protected:
  TQELNumbering* Level(int32_t APara) { return dynamic_cast<TQELNumbering*>(Para(APara)->GetPAPX()->GetNumbering()); }
};

TEST_F(DocxReaderLists, InstancesWithOverridesHaveTheirOwnLevels)
{
  LoadBody(kDrfListBody, {{"word/numbering.xml", kDrfNumbering, "numbering", ""}});
  TQELNumberings* n = Doc->GetNumberings();
  TQELNumbering* abs0 = n->Find(3, 0);
  ASSERT_NE(abs0, nullptr);
  EXPECT_EQ(abs0->FStartVal, 1) << "the abstract list keeps its start";

  // Instances without overrides share the abstract list.
  EXPECT_EQ(Level(0), abs0);
  EXPECT_EQ(Level(6), abs0);

  const struct {
    int32_t Para;
    TQELNumberingStyleType Style;
    int32_t Start;
    const char16_t* Text;
    double IndentLeft;
  } cases[] = {
      {1, anstDecimal, 5, u"%1.", 36},      // start override on a copied level
      {2, anstLowerLetter, 1, u"%2)", 72},  // the level it does not override, copied
      {3, anstUpperRoman, 2, u"%2.", 0},    // a replacement level: only what it says
      {4, anstDecimal, 1, u"%1.", 36},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Para);
    TQELNumbering* l = Level(c.Para);
    ASSERT_NE(l, nullptr);
    EXPECT_NE(l->FNumList, abs0->FNumList) << "a list of the instance's own";
    EXPECT_NE(l->FNumList->FId, 3);
    EXPECT_EQ(l->FStyle, c.Style);
    EXPECT_EQ(l->FStartVal, c.Start);
    EXPECT_EQ(l->FText, c.Text);
    EXPECT_DOUBLE_EQ(l->FPAPX->GetIndentLeft(), c.IndentLeft);
  }
  EXPECT_EQ(Level(1)->FNumList, Level(2)->FNumList);
  EXPECT_EQ(Level(1)->FNumList, Level(5)->FNumList) << "one list per instance, made once";
  EXPECT_NE(Level(1)->FNumList, Level(3)->FNumList);
  EXPECT_EQ(Level(1)->FNumList->Count(), 2) << "as many levels as the abstract list";

  // A level number out of range is clamped, as in abstract lists; a start
  // override of a level neither list defines makes no level (a paragraph
  // there is not numbered, as without the override).
  EXPECT_EQ(Level(7), nullptr);
  EXPECT_EQ(n->FindList(3)->Count(), 2) << "the abstract list gains no levels";
  EXPECT_EQ(n->Count(), 2 + 3) << "abstract lists 3 and 9, and one list for each instance with overrides";
}

TEST_F(DocxReaderLists, FormatsWithoutAStyleCountInDecimalsAndKeepTheirFormat)
{
  LoadBody(kDrfListBody, {{"word/numbering.xml", kDrfNumbering, "numbering", ""}});
  const struct {
    int32_t Para;
    TQELNumberingStyleExType Format;
  } cases[] = {{8, anstxOrdinal}, {9, anstxCardinalText}, {10, anstxOrdinalText}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Para);
    ASSERT_NE(Level(c.Para), nullptr);
    EXPECT_EQ(Level(c.Para)->FStyle, anstDecimal);
    EXPECT_EQ(Level(c.Para)->FStyleEx, c.Format);
  }
}

// An abstract list that only links to a numbering style (w:numStyleLink)
// numbers with the levels of the list that defines the style (the one its
// w:numPr names); links that lead nowhere or round in a circle number
// nothing and end.
TEST_F(DocxReaderLists, ListsLinkedToANumberingStyleTakeItsLevels)
{
  const std::string numbering = docxtest::WordPart(
      "numbering",
      "<w:abstractNum w:abstractNumId=\"0\"><w:numStyleLink w:val=\"Lettered\"/></w:abstractNum>"
      "<w:abstractNum w:abstractNumId=\"1\"><w:styleLink w:val=\"Lettered\"/>"
      "<w:lvl w:ilvl=\"0\"><w:start w:val=\"1\"/><w:numFmt w:val=\"upperLetter\"/><w:lvlText w:val=\"%1.\"/></w:lvl>"
      "<w:lvl w:ilvl=\"1\"><w:start w:val=\"1\"/><w:numFmt w:val=\"lowerRoman\"/><w:lvlText w:val=\"%2)\"/></w:lvl>"
      "</w:abstractNum>"
      "<w:abstractNum w:abstractNumId=\"5\"><w:numStyleLink w:val=\"Self\"/></w:abstractNum>"
      "<w:abstractNum w:abstractNumId=\"7\"><w:numStyleLink w:val=\"RoundA\"/></w:abstractNum>"
      "<w:abstractNum w:abstractNumId=\"9\"><w:numStyleLink w:val=\"RoundB\"/></w:abstractNum>"
      "<w:abstractNum w:abstractNumId=\"11\"><w:numStyleLink w:val=\"Missing\"/></w:abstractNum>"
      "<w:num w:numId=\"1\"><w:abstractNumId w:val=\"0\"/></w:num>"
      "<w:num w:numId=\"2\"><w:abstractNumId w:val=\"1\"/></w:num>"
      "<w:num w:numId=\"3\"><w:abstractNumId w:val=\"0\"/>"
      "<w:lvlOverride w:ilvl=\"0\"><w:startOverride w:val=\"4\"/></w:lvlOverride></w:num>"
      "<w:num w:numId=\"6\"><w:abstractNumId w:val=\"5\"/></w:num>"
      "<w:num w:numId=\"8\"><w:abstractNumId w:val=\"7\"/></w:num>"
      "<w:num w:numId=\"10\"><w:abstractNumId w:val=\"9\"/></w:num>"
      "<w:num w:numId=\"12\"><w:abstractNumId w:val=\"11\"/></w:num>");
  auto numberingStyle = [](const std::string& AId, int ANumId) {
    return "<w:style w:type=\"numbering\" w:styleId=\"" + AId + "\"><w:name w:val=\"" + AId +
           "\"/><w:pPr><w:numPr><w:numId w:val=\"" + std::to_string(ANumId) + "\"/></w:numPr></w:pPr></w:style>";
  };
  const std::string styles =
      docxtest::WordPart("styles", numberingStyle("Lettered", 2) + numberingStyle("Self", 6) +
                                       numberingStyle("RoundA", 10) + numberingStyle("RoundB", 8));
  LoadBody(DrfListP("linked", 1) + DrfListP("linked sub", 1, 1) + DrfListP("defining", 2) +
               DrfListP("linked, started", 3) + DrfListP("self", 6) + DrfListP("round", 8) +
               DrfListP("missing", 12),
           {{"word/numbering.xml", numbering, "numbering", ""}, {"word/styles.xml", styles, "styles", ""}});
  TQELNumbering* defining = Doc->GetNumberings()->Find(1, 0);
  ASSERT_NE(defining, nullptr);
  EXPECT_EQ(defining->FStyle, anstUpperLetter);
  EXPECT_EQ(Level(0), defining) << "the linked list numbers with the defining list's levels";
  ASSERT_NE(Level(1), nullptr);
  EXPECT_EQ(Level(1)->FStyle, anstLowerRoman);
  EXPECT_EQ(Level(2), defining);
  // A start override of a linked instance: a copy of the defining levels
  // counting on with the defining list.
  ASSERT_NE(Level(3), nullptr);
  EXPECT_EQ(Level(3)->FStyle, anstUpperLetter);
  EXPECT_EQ(Level(3)->FStartVal, 4);
  EXPECT_EQ(Level(3)->FNumList->FContinues, defining->FNumList);
  for (int32_t p : {4, 5, 6}) EXPECT_EQ(Level(p), nullptr) << p;
}

// Legal numbering (w:isLgl) and the level after which a level restarts
// (w:lvlRestart) are read, and written back as read.
TEST_F(DocxReaderLists, LegalNumberingAndRestartLevelsSurviveAWrite)
{
  const std::string numbering = docxtest::WordPart(
      "numbering",
      "<w:abstractNum w:abstractNumId=\"1\">"
      "<w:lvl w:ilvl=\"0\"><w:start w:val=\"1\"/><w:numFmt w:val=\"upperRoman\"/><w:lvlText w:val=\"%1\"/></w:lvl>"
      "<w:lvl w:ilvl=\"1\"><w:start w:val=\"1\"/><w:numFmt w:val=\"lowerLetter\"/><w:lvlRestart w:val=\"0\"/>"
      "<w:lvlText w:val=\"%1.%2\"/></w:lvl>"
      "<w:lvl w:ilvl=\"2\"><w:start w:val=\"1\"/><w:numFmt w:val=\"lowerRoman\"/><w:lvlRestart w:val=\"1\"/>"
      "<w:isLgl/><w:lvlText w:val=\"%1.%2.%3\"/></w:lvl>"
      "</w:abstractNum>"
      "<w:num w:numId=\"1\"><w:abstractNumId w:val=\"1\"/></w:num>");
  const std::string body = DrfListP("top", 1) + DrfListP("middle", 1, 1) + DrfListP("legal", 1, 2);
  auto check = [&](const char* AWhich) {
    SCOPED_TRACE(AWhich);
    for (int32_t p = 0; p < 3; ++p) ASSERT_NE(Level(p), nullptr) << p;
    EXPECT_FALSE(Level(0)->FLegal);
    EXPECT_EQ(Level(0)->FRestartAfter, -1) << "no w:lvlRestart: after any level above";
    EXPECT_FALSE(Level(1)->FLegal);
    EXPECT_EQ(Level(1)->FRestartAfter, 0) << "never";
    EXPECT_TRUE(Level(2)->FLegal);
    EXPECT_EQ(Level(2)->FRestartAfter, 1);
  };
  LoadBody(body, {{"word/numbering.xml", numbering, "numbering", ""}});
  check("read");
  TMemoryStream out;
  TQELWriteDOCX(Doc.get()).SaveToStream(out);
  Load(out.AsString());
  check("written and read again");
}

// LibreOffice numbers the original and our written copy alike: the start
// override and the replacement level survive a read and a write.
TEST_F(DocxReaderLists, LibreOfficeNumbersOurCopyAsTheOriginal)
{
  ASSERT_TRUE(qeltest::RequireProgram("soffice", "libreoffice-writer"));
  const std::string body = DrfListP("plain", 1) + DrfListP("plain again", 1) + DrfListP("started", 2) +
                           DrfListP("continued", 2) + DrfListP("sub", 2, 1) + DrfListP("replaced", 4, 1) +
                           DrfListP("replaced again", 4, 1);
  const std::string original = docxtest::MakeDocx(body, {{"word/numbering.xml", kDrfNumbering, "numbering", ""}});
  Load(original);
  TMemoryStream out;
  TQELWriteDOCX(Doc.get()).SaveToStream(out);
  const std::string dir = qeltest::TempDir();
  const std::vector<std::string> files = {dir + "/drf-lists-original.docx", dir + "/drf-lists-ours.docx"};
  qeltest::WriteFile(files[0], original);
  qeltest::WriteFile(files[1], out.AsString());
  const auto txt = qeltest::LibreOfficeConvert(files, "txt:Text (encoded):UTF8");
  ASSERT_EQ(txt.size(), 2u);
  ASSERT_TRUE(txt[0].Ok()) << txt[0].Error;
  ASSERT_TRUE(txt[1].Ok()) << txt[1].Error;
  const std::string expected = qeltest::ReadFile(txt[0].Output);
  // The original's numbers as LibreOffice gives them: the override starts
  // at 5, the replacement level counts II, III.
  for (const char* label : {"1.", "2.", "5.", "6.", "a)", "II.", "III."})
    EXPECT_NE(expected.find(label), std::string::npos) << label << " in\n" << expected;
  EXPECT_TRUE(qeltest::TextsMatch(expected, qeltest::ReadFile(txt[1].Output)));
}

}  // namespace
