// The style sheet every new or cleared document starts from, read through
// QELReadXmlDefaultStyles.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Platform/Strings.h"
#include "QEL/docx/QELReadDOCX.h"
#include "QEL/document/QELLogDocEditor.h"
#include "QEL/foundation/QELCHP.h"
#include "QEL/foundation/QELErrors.h"
#include "QEL/foundation/QELPAP.h"
#include "QEL/foundation/QELStyles.h"
#include "QEL/foundation/QELTAP.h"

namespace {

// These tests read the built-in style sheet text into a freshly made document and compare what
// arrives in its style collection with what is expected. One test looks only at the raw text. The
// second walks a table of expected rows, then reads the sheet again over the filled collection,
// and the third checks paragraph, character and table formatting style by style. The editor is
// built with the address of the error manager, so that member stays declared first: it is then
// constructed before the editor and destroyed after it. A test has to call ReadSheet itself, after
// any setup the read depends on.
class DefaultSheetFixture : public ::testing::Test {
 protected:
  TQELErrorManager Errors;
  std::unique_ptr<TQELLogDocEditor> Doc = std::make_unique<TQELLogDocEditor>(aldtMain, &Errors, nullptr);
  TQELStyles* Sheet() { return Doc->GetStyles(); }
  void ReadSheet() { QELReadXmlDefaultStyles(Doc.get(), std::u16string(QELDocxDefaultStyles)); }
};

// One row per style of the sheet: id, kind, name, based-on, next, link,
// priority, hidden (semiHidden).
struct TDefaultStyleRow {
  const char16_t* Id;
  TQELStyleType Kind;
  const char16_t* Name;
  // A null here, or in the next two fields, means the style must have no such reference; it is
  // compared as "(none)".
  const char16_t* BasedOn;
  const char16_t* Next;
  // Compared for paragraph rows only. The character rows name their partner too, but the check
  // below skips them.
  const char16_t* Link;
  int32_t Priority;
  bool Hidden;
};

// The rows are found by id, so their order does not matter. Adding or dropping a style also means
// changing the count of 24 in the first test.
const TDefaultStyleRow kDefaultSheetRows[] = {
    {u"Normal", astPara, u"Normal", nullptr, nullptr, nullptr, 0, false},
    {u"DefaultParagraphFont", astCharRun, u"Default Paragraph Font", nullptr, nullptr, nullptr, 1, true},
    {u"TableNormal", astTable, u"Normal Table", nullptr, nullptr, nullptr, 99, true},
    {u"TableGrid", astTable, u"Table Grid", u"TableNormal", nullptr, nullptr, 59, false},
    {u"FootnoteText", astPara, u"footnote text", u"Normal", nullptr, u"FootnoteTextChar", 99, true},
    {u"FootnoteTextChar", astCharRun, u"Footnote Text Char", u"DefaultParagraphFont", nullptr, u"FootnoteText", 99, true},
    {u"FootnoteReference", astCharRun, u"footnote reference", u"DefaultParagraphFont", nullptr, nullptr, 99, true},
    {u"EndnoteText", astPara, u"endnote text", u"Normal", nullptr, u"EndnoteTextChar", 99, true},
    {u"EndnoteTextChar", astCharRun, u"Endnote Text Char", u"DefaultParagraphFont", nullptr, u"EndnoteText", 99, true},
    {u"EndnoteReference", astCharRun, u"endnote reference", u"DefaultParagraphFont", nullptr, nullptr, 99, true},
    {u"Hyperlink", astCharRun, u"Hyperlink", u"DefaultParagraphFont", nullptr, nullptr, 99, false},
    {u"BalloonText", astPara, u"Balloon Text", u"Normal", nullptr, u"BalloonTextChar", 99, true},
    {u"BalloonTextChar", astCharRun, u"Balloon Text Char", u"DefaultParagraphFont", nullptr, u"BalloonText", 99, true},
    {u"ListParagraph", astPara, u"List Paragraph", u"Normal", nullptr, nullptr, 34, false},
    {u"Heading1", astPara, u"heading 1", u"Normal", u"Normal", u"Heading1Char", 9, false},
    {u"Heading2", astPara, u"heading 2", u"Normal", u"Normal", u"Heading2Char", 9, false},
    {u"Heading3", astPara, u"heading 3", u"Normal", u"Normal", u"Heading3Char", 9, false},
    {u"Heading1Char", astCharRun, u"Heading 1 Char", u"DefaultParagraphFont", nullptr, u"Heading1", 9, false},
    {u"Heading2Char", astCharRun, u"Heading 2 Char", u"DefaultParagraphFont", nullptr, u"Heading2", 9, false},
    {u"Heading3Char", astCharRun, u"Heading 3 Char", u"DefaultParagraphFont", nullptr, u"Heading3", 9, false},
    {u"TOCHeading", astPara, u"TOC Heading", u"Heading1", u"Normal", nullptr, 39, false},
    {u"TOC1", astPara, u"toc 1", u"Normal", u"Normal", nullptr, 39, false},
};

std::string DefaultSheetIdOf(const TQELStyle* AStyle)
{
  // Turning a null pointer into a word lets a missing reference be compared as plain text, and a
  // failure then prints both ids.
  return AStyle ? U8(AStyle->FId) : std::string("(none)");
}

TEST_F(DefaultSheetFixture, TheSheetIsOneWellFormedStylesPartWithoutLineBreaks)
{
  const std::u16string text(QELDocxDefaultStyles);
  // Searching backwards from position 0 can match only at position 0, so this is a test for how
  // the text starts.
  EXPECT_EQ(text.rfind(u"<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?><w:styles ", 0), 0u);
  EXPECT_EQ(text.find(u'\n'), std::u16string::npos);
  EXPECT_EQ(text.find(u"docDefaults"), std::u16string::npos);
  size_t styles = 0;
  // The space after the tag name keeps the root element "w:styles" out of the count. Going on from
  // at + 1 makes each search start past the last match, so the loop ends.
  for (size_t at = text.find(u"<w:style "); at != std::u16string::npos; at = text.find(u"<w:style ", at + 1)) ++styles;
  EXPECT_EQ(styles, 24u) << "22 kept styles and the numbering style NoList twice";
}

TEST_F(DefaultSheetFixture, ReadsTheTwentyTwoStylesWithTheirLinks)
{
  // The new document may already hold styles, so the count is taken before reading and used as a
  // base for the bound below.
  const int32_t before = Sheet()->Count();
  ReadSheet();
  EXPECT_EQ(Sheet()->Find(u"NoList"), nullptr) << "numbering styles are not kept";
  int32_t added = 0;
  for (const TDefaultStyleRow& row : kDefaultSheetRows) {
    SCOPED_TRACE(U8(row.Id));
    TQELStyle* s = Sheet()->Find(row.Id);
    // This stops the test at the first missing style, because the lines below use the pointer.
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->FId, row.Id);
    EXPECT_EQ(s->Type_(), row.Kind);
    EXPECT_EQ(s->FName, row.Name);
    EXPECT_EQ(DefaultSheetIdOf(s->FBasedOn), row.BasedOn ? U8(row.BasedOn) : "(none)");
    // Only paragraph styles keep their next and linked styles.
    if (auto* para = dynamic_cast<TQELParaStyle*>(s)) {
      EXPECT_EQ(DefaultSheetIdOf(para->FNext), row.Next ? U8(row.Next) : "(none)");
      EXPECT_EQ(DefaultSheetIdOf(para->FLink), row.Link ? U8(row.Link) : "(none)");
    }
    EXPECT_EQ(s->FPriority, row.Priority);
    EXPECT_EQ(s->FHidden, row.Hidden);
    ++added;
  }
  // This is an upper bound, not an equality, since a style that was there before is refilled
  // rather than added. With 3 styles present beforehand, all of them in the sheet, the count would
  // be 22, within 3 + 22 = 25.
  EXPECT_LE(Sheet()->Count(), before + added);
  EXPECT_EQ(DefaultSheetIdOf(Sheet()->DefaultPara()), "Normal");
  EXPECT_EQ(DefaultSheetIdOf(Sheet()->DefaultChar()), "DefaultParagraphFont");
  EXPECT_EQ(DefaultSheetIdOf(Sheet()->DefaultTable()), "TableNormal");

  // Reading it again finds every style by id and refills it.
  const int32_t count = Sheet()->Count();
  // The same pointer must come back after the second read: other styles refer to their base, next
  // and linked styles by pointer, so a replaced object would leave them pointing at the old one.
  TQELStyle* heading = Sheet()->Find(u"Heading1");
  ReadSheet();
  EXPECT_EQ(Sheet()->Count(), count);
  EXPECT_EQ(Sheet()->Find(u"Heading1"), heading);
}

TEST_F(DefaultSheetFixture, StylePropertiesOfTheSheet)
{
  // Set before the read, to a name no real font has, so that the heading font checked below can
  // only have come from this field.
  Sheet()->FMajorFont = u"Major Face";
  ReadSheet();
  // Both helpers give null for an unknown id and also for a style of another kind, so each
  // ASSERT_NE below checks presence and kind together.
  auto para = [this](const char16_t* AId) { return dynamic_cast<TQELParaStyle*>(Sheet()->Find(AId)); };
  auto chr = [this](const char16_t* AId) { return dynamic_cast<TQELCharStyle*>(Sheet()->Find(AId)); };

  TQELParaStyle* h1 = para(u"Heading1");
  ASSERT_NE(h1, nullptr);
  EXPECT_TRUE(h1->FPAPX->GetKeepNext());
  // Spacing and sizes are compared in points. WordprocessingML counts spacing in twentieths of a
  // point and font size in half points, so 24.0 matches a value of 480 and 14.0 a value of 28.
  EXPECT_EQ(h1->FPAPX->GetSpaceBefore(), 24.0);
  EXPECT_EQ(h1->FPAPX->GetSpaceAfter(), 0.0);
  // Outline levels count from zero: 0 for Heading1, 1 for Heading2, 2 for Heading3.
  EXPECT_EQ(h1->FPAPX->GetOutlineLevel(), 0);
  EXPECT_TRUE(h1->FCHPX->GetBold());
  EXPECT_EQ(h1->FCHPX->GetSize(), 14.0);
  EXPECT_EQ(h1->FCHPX->GetColor(), 0x2E74B5u);
  EXPECT_EQ(h1->FCHPX->GetFontName(), u"Major Face") << "theme-only fonts take the sheet's major font";
  // The linked character style holds its own copy of the character formatting, so it is checked
  // separately from the paragraph style.
  TQELCharStyle* h1c = chr(u"Heading1Char");
  ASSERT_NE(h1c, nullptr);
  EXPECT_EQ(h1c->FCHPX->GetSize(), 14.0);
  EXPECT_TRUE(h1c->FCHPX->GetBold());

  ASSERT_NE(para(u"Heading2"), nullptr);
  EXPECT_EQ(para(u"Heading2")->FPAPX->GetSpaceBefore(), 10.0);
  EXPECT_EQ(para(u"Heading2")->FPAPX->GetOutlineLevel(), 1);
  EXPECT_EQ(para(u"Heading2")->FCHPX->GetSize(), 13.0);
  EXPECT_EQ(para(u"Heading2")->FCHPX->GetColor(), 0x5B9BD5u);
  ASSERT_NE(para(u"Heading3"), nullptr);
  EXPECT_EQ(para(u"Heading3")->FPAPX->GetOutlineLevel(), 2);
  ASSERT_NE(para(u"TOCHeading"), nullptr);
  // TOCHeading is based on Heading1, whose level is 0. Level 9 is body text in WordprocessingML,
  // so it must be read from the style itself and not taken from the base.
  EXPECT_EQ(para(u"TOCHeading")->FPAPX->GetOutlineLevel(), 9) << "the blank-indented styles are read as well";
  ASSERT_NE(para(u"TOC1"), nullptr);
  EXPECT_EQ(para(u"TOC1")->FPAPX->GetSpaceAfter(), 5.0);

  ASSERT_NE(para(u"FootnoteText"), nullptr);
  EXPECT_EQ(para(u"FootnoteText")->FPAPX->GetSpaceAfter(), 0.0);
  EXPECT_EQ(para(u"FootnoteText")->FCHPX->GetSize(), 10.0);
  ASSERT_NE(chr(u"FootnoteReference"), nullptr);
  EXPECT_EQ(chr(u"FootnoteReference")->FCHPX->GetSubSuperscript(), zocssSuperscript);
  ASSERT_NE(chr(u"EndnoteReference"), nullptr);
  EXPECT_EQ(chr(u"EndnoteReference")->FCHPX->GetSubSuperscript(), zocssSuperscript);
  ASSERT_NE(chr(u"Hyperlink"), nullptr);
  // Colours are held as red, green, blue from the high byte down, which makes this pure blue.
  EXPECT_EQ(chr(u"Hyperlink")->FCHPX->GetColor(), 0x0000FFu);
  EXPECT_EQ(chr(u"Hyperlink")->FCHPX->GetUnderline(), zocuSingle);
  ASSERT_NE(chr(u"BalloonTextChar"), nullptr);
  EXPECT_EQ(chr(u"BalloonTextChar")->FCHPX->GetFontName(), u"Tahoma");
  EXPECT_EQ(chr(u"BalloonTextChar")->FCHPX->GetSize(), 8.0);
  ASSERT_NE(para(u"ListParagraph"), nullptr);
  EXPECT_EQ(para(u"ListParagraph")->FPAPX->GetIndentLeft(), 36.0);
  EXPECT_TRUE(para(u"ListParagraph")->FPAPX->GetContextualSpacing());

  auto* grid = dynamic_cast<TQELTableStyle*>(Sheet()->Find(u"TableGrid"));
  ASSERT_NE(grid, nullptr);
  EXPECT_NE(grid->FTAPX->GetBorderInsideHoriz(), nullptr);
  // 5.4 points are 108 twentieths. The value has no exact binary form, hence the comparison with a
  // small tolerance.
  EXPECT_DOUBLE_EQ(grid->FTAPX->GetCellMargLeft(), 5.4);
}

}  // namespace
