// List definitions: presets, ids, lookups, level copies and the debug listing;
// the numbers of lists and notes in their formats.
#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "Platform/QELException.h"
#include "Platform/StringList.h"
#include "Platform/Strings.h"
#include "QEL/foundation/QELDOP.h"
#include "QEL/foundation/QELNumbering.h"
#include "QEL/wordml/xpgQELDOCX_GenEnums.h"
#include "TestSupport.h"

// Each preset makes one list of nine levels. The presets share their indents and differ in number
// text and alignment, Roman numerals being the right-aligned ones.
TEST(Numbering, NumberingPresets)
{
  struct Case {
    TQELNumberingStyleType Style;
    // "%n" stands for the number of level n counted from 1, while levels are indexed from 0, so
    // level 8 reads "%9.". A bullet repeats the same character on every level instead.
    const char16_t* Level0Text;
    const char16_t* Level8Text;
    TQELPapTextAlign Align;
  };
  const Case cases[] = {
      {anstDecimal, u"%1.", u"%9.", zoptaLeft},          {anstLowerLetter, u"%1.", u"%9.", zoptaLeft},
      {anstUpperLetter, u"%1.", u"%9.", zoptaLeft},      {anstDecimalParen, u"%1)", u"%9)", zoptaLeft},
      {anstLowerLetterParen, u"%1)", u"%9)", zoptaLeft}, {anstLowerRoman, u"%1.", u"%9.", zoptaRight},
      {anstUpperRoman, u"%1.", u"%9.", zoptaRight},      {anstNone, u"", u"", zoptaLeft},
      {anstBullet, u"\uF06C", u"\uF06C", zoptaLeft},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(U8(QELNumberingStyleTypeName[c.Style]));
    // A new collection for each case, so that the list is the first one and gets id 0.
    TQELNumberings numberings;
    TQELNumbering* first = numberings.AddNewNumbering(c.Style);
    ASSERT_EQ(numberings.Count(), 1);
    TQELNumberingsList* list = numberings.GetItems(0);
    EXPECT_EQ(list->FId, 0);
    // The call returns the first level rather than the list; the list is reached through the
    // level's FNumList.
    EXPECT_EQ(first, list->GetItems(0));
    ASSERT_EQ(list->Count(), 9);
    for (int32_t i = 0; i < 9; ++i) {
      TQELNumbering* level = list->GetItems(i);
      EXPECT_EQ(level->FLevel, i);
      EXPECT_EQ(level->FStyle, c.Style);
      EXPECT_EQ(level->FAlign, c.Align);
      // The first level starts at 36 and each further one 18 deeper: level 3 at 90, level 8 at
      // 180.
      EXPECT_DOUBLE_EQ(level->FPAPX->GetIndentLeft(), 36 + 18 * i);
      EXPECT_DOUBLE_EQ(level->FPAPX->GetIndentHanging(), 18);
      // The id belongs to the list, and its levels report it.
      EXPECT_EQ(level->GetId(), 0);
    }
    EXPECT_EQ(list->GetItems(0)->FText, c.Level0Text);
    EXPECT_EQ(list->GetItems(8)->FText, c.Level8Text);
    if (c.Style == anstBullet) {
      EXPECT_EQ(first->FCHPX->GetFontName(), u"Wingdings");
      EXPECT_EQ(first->FCHPX->GetSize(), 8);
    }
  }
}

TEST(Numbering, MultilevelAndBulletPresets)
{
  TQELNumberings numberings;
  TQELNumberingsList* aI = numberings.AddNewMultilevel(amls_1_a_i)->FNumList;
  // The formats repeat every three levels: 0, 3 and 6 are decimal, 1, 4 and 7 letters, 2, 5 and 8
  // Roman.
  const TQELNumberingStyleType formats[] = {anstDecimal, anstLowerLetter, anstLowerRoman};
  for (int32_t i = 0; i < 9; ++i) {
    EXPECT_EQ(aI->GetItems(i)->FStyle, formats[i % 3]);
    // Roman levels are left-aligned here, unlike those of the single-format preset.
    EXPECT_EQ(aI->GetItems(i)->FAlign, zoptaLeft);
    // This preset begins one step further left than the others, at 18 instead of 36.
    EXPECT_DOUBLE_EQ(aI->GetItems(i)->FPAPX->GetIndentLeft(), 18 + 18 * i);
  }
  TQELNumberingsList* dd = numberings.AddNewMultilevel(amls_1_1_1)->FNumList;
  // Ids continue within the same collection, so the second list gets 1 and the bullet list below
  // gets 2.
  EXPECT_EQ(dd->FId, 1);
  EXPECT_EQ(dd->GetItems(0)->FText, u"%1.");
  // Each level repeats the numbers of all the levels above it before its own, so the text of level
  // i has i + 1 placeholders.
  EXPECT_EQ(dd->GetItems(1)->FText, u"%1.%2.");
  EXPECT_EQ(dd->GetItems(2)->FText, u"%1.%2.%3.");
  EXPECT_EQ(dd->GetItems(8)->FText, u"%1.%2.%3.%4.%5.%6.%7.%8.%9.");
  EXPECT_DOUBLE_EQ(dd->GetItems(0)->FPAPX->GetIndentLeft(), 36);
  EXPECT_DOUBLE_EQ(dd->GetItems(8)->FPAPX->GetIndentLeft(), 180);

  TQELNumbering* bullet = numberings.AddNewBullet(u"o");
  EXPECT_EQ(bullet->GetId(), 2);
  EXPECT_EQ(bullet->FText, u"o");
  EXPECT_EQ(bullet->FStyle, anstBullet);
  EXPECT_EQ(bullet->FCHPX->GetFontName(), u"Wingdings");
  // The bullet list follows the usual indents: 36 + 3 * 18 = 90.
  EXPECT_DOUBLE_EQ(bullet->FNumList->GetItems(3)->FPAPX->GetIndentLeft(), 90);
  // Index is the position in the collection. It equals the id here only because no list was added
  // with an id of its own.
  EXPECT_EQ(bullet->FNumList->Index(), 2);

  // The indent step is the owner's.
  numberings.FIndent = 10;
  TQELNumbering* narrow = numberings.AddNewNumbering(anstDecimal);
  // The left indent of level 0 is two steps and the hanging indent one: 20 and 10 here, 36 and 18
  // with the default step.
  EXPECT_DOUBLE_EQ(narrow->FPAPX->GetIndentLeft(), 20);
  EXPECT_DOUBLE_EQ(narrow->FPAPX->GetIndentHanging(), 10);
}

// A new id is one above the highest in use, so lists read from a document keep theirs.
TEST(Numbering, NewIdsNeverCollideWithLoadedOnes)
{
  TQELNumberings numberings;
  numberings.Add(1, 0);
  numberings.Add(2, 0);
  TQELNumbering* added = numberings.AddNewBullet(u"-");
  // Id 0 is free as well, but the result is 3, one above the highest.
  EXPECT_EQ(added->GetId(), 3);
  EXPECT_EQ(numberings.FindList(3), added->FNumList);
  // Looked up by id, not by position: id 2 stands at position 1.
  EXPECT_EQ(numberings.FindList(2), numberings.GetItems(1));
  EXPECT_EQ(numberings.FindList(7), nullptr);

  TQELNumberings top;
  // With the largest 32-bit value taken, one above it would overflow. The new id then has to come
  // from the unused ones: 0 is taken too, which leaves 1.
  top.Add(2147483647, 0);
  top.Add(0, 0);
  EXPECT_EQ(top.NewListId(), 1);
  TQELNumberings negative;
  // Negative ids do not count towards the next one: the result is 0, not -3.
  negative.Add(-4, 0);
  EXPECT_EQ(negative.NewListId(), 0);
}

TEST(Numbering, ReaderAdditionsAndLookups)
{
  TQELNumberings numberings;
  // Asking for level 3 of an unknown id creates the definition with levels 0 to 3 and returns the
  // last, hence the count of 4 below.
  TQELNumbering* level3 = numberings.Add(5, 3);
  ASSERT_NE(level3, nullptr);
  EXPECT_EQ(level3->FLevel, 3);
  EXPECT_EQ(level3->GetId(), 5);
  EXPECT_EQ(numberings.FindList(5)->Count(), 4);
  // A level that exists already is not added again, and null says so. The same holds for a lower
  // level, which was created along with level 3.
  EXPECT_EQ(numberings.Add(5, 3), nullptr);
  EXPECT_EQ(numberings.Add(5, 2), nullptr);
  // No definition takes more than nine levels, whatever a document says.
  EXPECT_EQ(numberings.Add(5, 9), nullptr);
  EXPECT_EQ(numberings.Add(5, 2000000000), nullptr);
  EXPECT_EQ(numberings.Add(5, -1), nullptr);
  // The refused calls have left the definition as it was.
  EXPECT_EQ(numberings.FindList(5)->Count(), 4);

  EXPECT_EQ(numberings.Find(5, 3), level3);
  EXPECT_EQ(numberings.Find(5, 4), nullptr);
  // Find treats a negative level as level 0, but returns null for one beyond the last.
  EXPECT_EQ(numberings.Find(5, -2), numberings.Find(5, 0));
  EXPECT_EQ(numberings.Find(6, 0), nullptr);

  TQELNumberingsList* nine = numberings.AddNewNumbering(anstDecimal)->FNumList;
  EXPECT_EQ(numberings.Find(nine->FId, 12), nullptr);
  // GetItems limits the index to 0..8 where Find returns null: 12 becomes 8 and -1 becomes 0.
  EXPECT_EQ(nine->GetItems(12), nine->GetItems(8));
  EXPECT_EQ(nine->GetItems(-1), nine->GetItems(0));
  // The limit is the nine possible levels, not the levels present, so 7 stays 7 and is out of
  // range in a list of four.
  EXPECT_THROW(numberings.FindList(5)->GetItems(7), EListError);

  // Definition 0 gets bullet levels on demand.
  EXPECT_EQ(numberings.Find(2), nullptr);
  // With a single argument the calls mean a level of definition 0, which does not exist yet, as
  // the lists so far have other ids. AddOrGet creates it.
  TQELNumbering* b2 = numberings.AddOrGet(2);
  ASSERT_NE(b2, nullptr);
  EXPECT_EQ(b2->GetId(), 0);
  EXPECT_EQ(b2->FText, u"\uF06C");
  // Level 2 of the usual indents: 36 + 2 * 18 = 72.
  EXPECT_DOUBLE_EQ(b2->FPAPX->GetIndentLeft(), 72);
  EXPECT_DOUBLE_EQ(b2->FPAPX->GetIndentHanging(), 18);
  // A second call finds the level and adds nothing.
  EXPECT_EQ(numberings.AddOrGet(2), b2);
  // Creating level 2 has created the levels below it too.
  EXPECT_EQ(numberings.Find(0), numberings.FindList(0)->GetItems(0));

  // A list without an owner has no position to look up and reports 0.
  TQELNumberingsList loose(nullptr);
  EXPECT_EQ(loose.Index(), 0);
}

// A level's first number: a given start as it is (0 too), else 1 for
// anything below 1 (the start a new level has).
TEST(Numbering, StartValueCountsAGivenZero)
{
  TQELNumberings numberings;
  TQELNumbering* level = numberings.Add(0, 0);
  ASSERT_NE(level, nullptr);
  const struct {
    int32_t Start;
    bool Given;
    int64_t Expected;
  } cases[] = {{0, false, 1}, {0, true, 0}, {7, false, 7}, {7, true, 7}, {-3, true, 1}, {-3, false, 1}};
  for (const auto& c : cases) {
    // One level serves all the cases, so both fields are set before each call and nothing carries
    // over from the case before.
    level->FStartVal = c.Start;
    level->FHasStart = c.Given;
    EXPECT_EQ(level->StartValue(), c.Expected) << c.Start << " " << c.Given;
  }
}

TEST(Numbering, AssignCopiesEveryLevel)
{
  // Held by pointer so that the source can be destroyed while its copy lives on.
  auto source = std::make_unique<TQELNumberings>();
  source->FIndent = 20;
  source->FCHP->FSize = 13;
  TQELNumbering* l0 = source->AddNewNumbering(anstUpperRoman);
  // From here on the fields get values that differ from the preset, so that one left out of the
  // copy shows up below.
  l0->FStyleEx = anstxChicago;
  l0->FSuffix = 2;
  l0->FStartVal = 4;
  l0->FHasStart = true;
  l0->FCHPX->SetBold(true);
  l0->FPAPX->SetIndentRight(5);
  // The picture belongs to the collection's FPictBullets and the level refers to it, so copying
  // has to carry over both the picture and the reference.
  TQELPicture* image = source->FPictBullets->AddPicture(U16(qeltest::DataPath("images/sample.png")));
  l0->AddPicture(image);
  ASSERT_NE(l0->GetPicture(), nullptr);
  // A second list of just two levels shows that the copy keeps the source's level count and does
  // not fill it up to nine.
  source->Add(7, 1);

  TQELNumberings copy;
  copy.Assign(source.get());
  EXPECT_EQ(copy.FIndent, 20);
  EXPECT_EQ(copy.FCHP->FSize, 13);
  ASSERT_EQ(copy.Count(), 2);
  EXPECT_EQ(copy.GetItems(1)->FId, 7);
  EXPECT_EQ(copy.GetItems(1)->Count(), 2);
  ASSERT_EQ(copy.GetItems(0)->Count(), 9);
  TQELNumbering* c0 = copy.GetItems(0)->GetItems(0);
  EXPECT_EQ(c0->FStyle, anstUpperRoman);
  EXPECT_EQ(c0->FStyleEx, anstxChicago);
  EXPECT_EQ(c0->FSuffix, 2);
  EXPECT_EQ(c0->FStartVal, 4);
  EXPECT_TRUE(c0->FHasStart);
  EXPECT_EQ(c0->FText, u"%1.");
  EXPECT_EQ(c0->FAlign, zoptaRight);
  EXPECT_TRUE(c0->FCHPX->GetBold());
  // The copied level must use the defaults of its new collection. A pointer still aimed at the
  // source's would dangle once the source is gone.
  EXPECT_EQ(c0->FCHPX->FCHP, copy.FCHP.get());
  EXPECT_DOUBLE_EQ(c0->FPAPX->GetIndentRight(), 5);
  // Two steps of 20 for level 0; level 8 below adds eight more: 40 + 8 * 20 = 200.
  EXPECT_DOUBLE_EQ(c0->FPAPX->GetIndentLeft(), 40);
  EXPECT_DOUBLE_EQ(copy.GetItems(0)->GetItems(8)->FPAPX->GetIndentLeft(), 200);
  ASSERT_NE(c0->GetPicture(), nullptr);
  // The picture reference has to be redirected in the same way, to the picture held by the copy.
  EXPECT_EQ(c0->GetPicture()->GetPicture()->FOwner, copy.FPictBullets.get());
  EXPECT_EQ(copy.FPictBullets->Count(), 1);

  // The copy stands alone.
  source.reset();
  // Reads through the copied reference after the source was destroyed, which works only if the
  // picture's data was copied along.
  EXPECT_EQ(c0->GetPicture()->GetPicture()->GetWidth(), 37);
  EXPECT_EQ(c0->FText, u"%1.");
}

TEST(Numbering, ParagraphSetsReferToLevels)
{
  TQELNumberings numberings;
  TQELNumbering* level = numberings.AddNewNumbering(anstDecimal)->FNumList->GetItems(1);
  // Declared before the paragraph set that points to it, so that it is destroyed after it.
  TQELPAP pap;
  TQELPAPX para(&pap);
  para.SetNumbering(level);
  EXPECT_EQ(para.GetNumbering(), level);
  // Level 1 has a left indent of 36 + 18 = 54, where the text starts. The number stands one
  // hanging indent before that, at 54 - 18 = 36.
  EXPECT_DOUBLE_EQ(para.NumberingTextIndent(), 54);
  EXPECT_DOUBLE_EQ(para.NumberingNumIndent(), 36);
}

TEST(Numbering, DebugListing)
{
  TQELNumberings numberings;
  TQELNumbering* level = numberings.AddNewNumbering(anstLowerLetterParen);
  TStringList lines;
  level->GetDebugList(&lines, u"> ");
  // Guards the fixed indexes below, which would otherwise reach past a shorter listing.
  ASSERT_GE(lines.Count(), 10);
  EXPECT_EQ(lines[0], u"> Id:0");
  EXPECT_EQ(lines[1], u"> Level: 0");
  EXPECT_EQ(lines[2], u"> Style: Lower Letter Parenthesis");
  EXPECT_EQ(lines[3], u"> StyleEx: 0");
  EXPECT_EQ(lines[4], u"> Suffix: 0");
  EXPECT_EQ(lines[5], u"> Text: %1)");
  EXPECT_EQ(lines[6], u"> Align: " + std::u16string(QELPapTextAlignName[zoptaLeft]));
  EXPECT_EQ(lines[7], u"> StartVal: 0");
  // The listing shows the stored field. StartValue() would turn this 0 into 1, as no start was
  // given.
  EXPECT_EQ(lines[8], u"> *** CHPX ***");
  int papx = lines.IndexOf(u"> *** PAPX *** ");
  // IndexOf gives -1 for a missing heading, so this one comparison proves both that the heading
  // exists and that it follows the lines checked above.
  ASSERT_GT(papx, 8);
  // Everything after the heading is nested: the caller's prefix "> " followed by two more spaces.
  for (int i = papx + 1; i < lines.Count(); ++i) EXPECT_EQ(lines[i].rfind(u">   ", 0), 0u) << U8(lines[i]);
  // The level has no picture, so that section must be left out altogether.
  EXPECT_EQ(lines.IndexOf(u"> [Picture]"), -1);
  EXPECT_EQ(QELBulletListStyleName[ablsRight], u"Righ");
  EXPECT_EQ(QELMultilevelListStyleName[amls_1_1_1], u"Digit-Digit");
}

TEST(Numbering, NoteNumbersInTheirFormats)
{
  // Endnotes count in lower-case Roman numerals and footnotes in decimals
  // unless the document says otherwise.
  EXPECT_EQ(TQELNoteNumbering::Default(true).NumberText(2), u"iii");
  EXPECT_EQ(TQELNoteNumbering::Default(false).NumberText(2), u"3");
  // A new document's settings have to agree with the defaults for notes.
  EXPECT_EQ(TQELDOP().NoteNumbering(true), TQELNoteNumbering::Default(true));
  // The number written is Start + Index, so index 26 from start 1 is 27 and gives "AA", the
  // letters being doubled after Z. The Chicago marks run through four symbols and then double:
  // index 5 is the sixth note and gets the second symbol twice, index 7 the eighth and the fourth
  // symbol twice. A number too large for Roman numerals is written in decimals.
  const struct {
    TQELNumberingStyleExType Format;
    int32_t Start;
    int32_t Index;  // 0-based note
    std::u16string Expected;
  } cases[] = {
      {anstxUpperRoman, 4, 0, u"IV"},    {anstxLowerLetter, 3, 0, u"c"},  {anstxUpperLetter, 1, 26, u"AA"},
      {anstxDecimal, 0, 0, u"0"},        {anstxDecimalZero, 1, 2, u"03"}, {anstxChicago, 1, 0, u"*"},
      {anstxChicago, 1, 5, u"\u2020\u2020"}, {anstxChicago, 1, 7, u"\u00A7\u00A7"}, {anstxNone, 1, 0, u""},
      {anstxLowerRoman, 40000, 0, u"40000"},
  };
  for (const auto& c : cases) {
    TQELNoteNumbering n;
    n.FFormat = c.Format;
    n.FStart = c.Start;
    EXPECT_EQ(n.NumberText(c.Index), c.Expected) << int(c.Format) << " " << c.Start << " " << c.Index;
  }
}

// The formats of WordprocessingML as Word prints them. Where LibreOffice
// knows a format, its PDF of a list in that format gave these texts (a
// level per format and value, "w:start" the value); where it writes
// decimals instead (hex, enclosed full stops and parentheses, full-width,
// Arabic-Indic and Thai digits, Japanese digital, the sixty-year cycle,
// "- 1 -") and where it differs from Word (ideographic digits, Japanese
// counting, circled ideographs, circled numbers past 20, repeated
// Russian letters), Word's texts.
TEST(Numbering, FormatsWriteNumbersAsWordPrintsThem)
{
  // The values are chosen at the places where a format changes its rule. Formats with a closed set
  // of signs fall back to decimals beyond it: circled numbers after 20, the sixty-year cycle at
  // 61, Hebrew numerals at 1000. Kana and Korean letters start again instead, so 47 gives the
  // first kana once more, while Russian and Thai letters are repeated: 30 is the first Russian
  // letter doubled, 31 the second.
  const struct {
    TQELNumberingStyleExType Format;
    int64_t Value;
    // Some traps in the texts: Chinese counting puts a zero sign into a gap, in 101 but not in
    // 110. Japanese counting drops the leading one before a hundred or a thousand but keeps it
    // before ten thousand. Hebrew 15 and 16 are composed as 9 + 6 and 9 + 7 rather than from 10.
    // English words take "and" in 1001 but not in 101.
    std::u16string Expected;
  } cases[] = {
      {anstxChineseCounting, 1, u"一"}, {anstxChineseCounting, 3, u"三"}, {anstxChineseCounting, 10, u"十"},
      {anstxChineseCounting, 11, u"十一"}, {anstxChineseCounting, 20, u"二十"}, {anstxChineseCounting, 21, u"二十一"},
      {anstxChineseCounting, 100, u"一百"}, {anstxChineseCounting, 101, u"一百零一"},
      {anstxChineseCounting, 110, u"一百一十"}, {anstxChineseCounting, 1001, u"一千零一"},
      {anstxChineseCounting, 1010, u"一千零一十"}, {anstxChineseCounting, 10000, u"一万"},
      {anstxChineseCounting, 10010, u"一万零一十"}, {anstxChineseCounting, 12345, u"一万二千三百四十五"},
      {anstxChineseCounting, 100000, u"十万"}, {anstxChineseCounting, 0, u"0"}, {anstxChineseCounting, -3, u"-3"},
      {anstxChineseCountingThousand, 19, u"十九"}, {anstxChineseCountingThousand, 1100, u"一千一百"},
      {anstxChineseLegalSimplified, 1, u"壹"}, {anstxChineseLegalSimplified, 10, u"壹拾"},
      {anstxChineseLegalSimplified, 11, u"壹拾壹"}, {anstxChineseLegalSimplified, 101, u"壹佰零壹"},
      {anstxChineseLegalSimplified, 10000, u"壹万"}, {anstxIdeographLegalTraditional, 20, u"貳拾"},
      {anstxIdeographLegalTraditional, 10001, u"壹萬零壹"}, {anstxTaiwaneseCounting, 21, u"二十一"},
      {anstxTaiwaneseCounting, 10000, u"一萬"}, {anstxTaiwaneseCountingThousand, 110, u"一百一十"},
      {anstxTaiwaneseDigital, 10, u"一〇"}, {anstxIdeographDigital, 1, u"一"}, {anstxIdeographDigital, 10, u"一〇"},
      {anstxIdeographDigital, 205, u"二〇五"}, {anstxJapaneseCounting, 1, u"一"}, {anstxJapaneseCounting, 10, u"十"},
      {anstxJapaneseCounting, 11, u"十一"}, {anstxJapaneseCounting, 20, u"二十"}, {anstxJapaneseCounting, 100, u"百"},
      {anstxJapaneseCounting, 101, u"百一"}, {anstxJapaneseCounting, 1000, u"千"},
      {anstxJapaneseCounting, 10000, u"一万"}, {anstxJapaneseCounting, 12345, u"一万二千三百四十五"},
      {anstxJapaneseLegal, 1, u"壱"}, {anstxJapaneseLegal, 10, u"壱零"}, {anstxJapaneseLegal, 20, u"弐零"},
      {anstxJapaneseLegal, 10000, u"壱萬"}, {anstxJapaneseLegal, 10001, u"壱萬壱"},
      {anstxJapaneseLegal, 12345, u"壱萬弐参四伍"}, {anstxJapaneseDigitalTenThousand, 10, u"一〇"},
      {anstxJapaneseDigitalTenThousand, 10000, u"一万"}, {anstxJapaneseDigitalTenThousand, 12345, u"一万二三四五"},
      {anstxKoreanDigital, 10, u"일영"}, {anstxKoreanDigital, 123, u"일이삼"}, {anstxKoreanDigital2, 10, u"一零"},
      {anstxKoreanCounting, 10, u"십"}, {anstxKoreanCounting, 11, u"십일"}, {anstxKoreanCounting, 20, u"이십"},
      {anstxKoreanCounting, 101, u"백일"}, {anstxKoreanCounting, 10000, u"만"}, {anstxKoreanCounting, 11000, u"만천"},
      {anstxKoreanCounting, 20000, u"이만"}, {anstxKoreanLegal, 1, u"하나"}, {anstxKoreanLegal, 10, u"열"},
      {anstxKoreanLegal, 21, u"스물하나"}, {anstxKoreanLegal, 99, u"아흔아홉"}, {anstxKoreanLegal, 100, u"백"},
      {anstxDecimalFullWidth, 12, u"１２"}, {anstxDecimalFullWidth2, 3, u"３"}, {anstxDecimalHalfWidth, 7, u"7"},
      {anstxDecimalEnclosedCircle, 1, u"①"}, {anstxDecimalEnclosedCircle, 20, u"⑳"},
      {anstxDecimalEnclosedCircle, 21, u"21"}, {anstxDecimalEnclosedCircleChinese, 5, u"⑤"},
      {anstxIdeographEnclosedCircle, 1, u"㊀"}, {anstxIdeographEnclosedCircle, 10, u"㊉"},
      {anstxIdeographEnclosedCircle, 11, u"11"}, {anstxDecimalEnclosedFullstop, 1, u"⒈"},
      {anstxDecimalEnclosedFullstop, 20, u"⒛"}, {anstxDecimalEnclosedFullstop, 21, u"21"},
      {anstxDecimalEnclosedParen, 1, u"⑴"}, {anstxDecimalEnclosedParen, 20, u"⒇"},
      {anstxIdeographTraditional, 1, u"甲"}, {anstxIdeographTraditional, 10, u"癸"},
      {anstxIdeographTraditional, 11, u"11"}, {anstxIdeographZodiac, 1, u"子"}, {anstxIdeographZodiac, 12, u"亥"},
      {anstxIdeographZodiac, 13, u"13"}, {anstxIdeographZodiacTraditional, 1, u"甲子"},
      {anstxIdeographZodiacTraditional, 11, u"甲戌"}, {anstxIdeographZodiacTraditional, 60, u"癸亥"},
      {anstxIdeographZodiacTraditional, 61, u"61"}, {anstxAiueo, 1, u"ｱ"}, {anstxAiueo, 46, u"ﾝ"},
      {anstxAiueo, 47, u"ｱ"}, {anstxAiueoFullWidth, 2, u"イ"}, {anstxIroha, 1, u"ｲ"}, {anstxIroha, 25, u"ヰ"},
      {anstxIroha, 48, u"ﾝ"}, {anstxIroha, 49, u"ｲ"}, {anstxIrohaFullWidth, 3, u"ハ"}, {anstxGanada, 1, u"가"},
      {anstxGanada, 14, u"하"}, {anstxGanada, 15, u"가"}, {anstxChosung, 1, u"ㄱ"}, {anstxChosung, 14, u"ㅎ"},
      {anstxRussianLower, 1, u"а"}, {anstxRussianLower, 10, u"к"}, {anstxRussianLower, 29, u"я"},
      {anstxRussianLower, 30, u"аа"}, {anstxRussianUpper, 29, u"Я"}, {anstxRussianUpper, 31, u"ББ"},
      {anstxHebrew1, 1, u"א"}, {anstxHebrew1, 10, u"י"}, {anstxHebrew1, 15, u"טו"}, {anstxHebrew1, 16, u"טז"},
      {anstxHebrew1, 99, u"צט"}, {anstxHebrew1, 100, u"ק"}, {anstxHebrew1, 999, u"תתקצט"},
      {anstxHebrew1, 1000, u"1000"}, {anstxHebrew2, 22, u"ת"}, {anstxHebrew2, 23, u"אא"},
      {anstxArabicAlpha, 1, u"أ"}, {anstxArabicAlpha, 28, u"ى"}, {anstxArabicAlpha, 29, u"أأ"},
      {anstxArabicAbjad, 1, u"ا"}, {anstxArabicAbjad, 3, u"ج"}, {anstxArabicAbjad, 28, u"غ"},
      {anstxHindiNumbers, 10, u"١٠"}, {anstxThaiNumbers, 25, u"๒๕"}, {anstxThaiLetters, 1, u"ก"},
      {anstxThaiLetters, 43, u"ฮ"}, {anstxThaiLetters, 44, u"กก"}, {anstxNumberInDash, 3, u"- 3 -"},
      {anstxHex, 10, u"A"}, {anstxHex, 16, u"10"}, {anstxHex, 255, u"FF"}, {anstxCardinalText, 1, u"One"},
      {anstxCardinalText, 21, u"Twenty-one"}, {anstxCardinalText, 101, u"One hundred one"},
      {anstxCardinalText, 1001, u"One thousand and one"}, {anstxCardinalText, 1100, u"One thousand one hundred"},
      {anstxCardinalText, 0, u"0"}, {anstxOrdinalText, 1, u"First"}, {anstxOrdinalText, 2, u"Second"},
      {anstxOrdinalText, 12, u"Twelfth"}, {anstxOrdinalText, 20, u"Twentieth"},
      {anstxOrdinalText, 21, u"Twenty-first"}, {anstxOrdinalText, 100, u"One hundredth"},
      {anstxOrdinalText, 1000, u"One thousandth"}, {anstxOrdinalText, 1001, u"One thousand and first"},
      {anstxOrdinal, 112, u"112th"}, {anstxOrdinal, 22, u"22nd"}, {anstxDecimalZero, 7, u"07"},
      {anstxVietnameseCounting, 4, u"4"},
  };
  for (const auto& c : cases) {
    // The name table is indexed by the format's value, so a failure is reported under the format's
    // WordprocessingML name.
    SCOPED_TRACE(U8(xpgQELDOCX::StrTST_NumberFormat[c.Format]) + " " + std::to_string(c.Value));
    // Compared as UTF-8, so that a mismatch prints as readable text instead of a list of code
    // units.
    EXPECT_EQ(U8(QELNumberText(c.Format, c.Value)), U8(c.Expected));
    // A level of a decimal style refined by the format writes the same.
    EXPECT_EQ(U8(QELNumberText(anstDecimal, c.Format, c.Value)), U8(c.Expected));
  }
  // A decimal level without a format of its own counts in decimals.
  EXPECT_EQ(QELNumberText(anstDecimal, anstxNone, 5), u"5");
  // Any counter gives a short text.
  for (const TQELNumberingStyleExType format : {anstxChineseCounting, anstxKoreanCounting, anstxCardinalText,
                                                anstxOrdinalText, anstxJapaneseLegal, anstxRussianUpper})
    for (const int64_t value : {int64_t(INT32_MAX), std::numeric_limits<int64_t>::max()}) {
      // Large counters must not make the text grow with the value. Repeating Russian letters for
      // INT32_MAX would take about 2147483647 / 29, some 74 million letters.
      const std::u16string text = QELNumberText(format, value);
      EXPECT_FALSE(text.empty());
      // The bound leaves room for the longest number written out in words, yet rules out
      // repetition in proportion to the value.
      EXPECT_LT(text.size(), 400u) << int(format) << " " << value;
    }
}
