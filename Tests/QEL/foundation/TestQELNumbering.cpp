// List definitions: presets, ids, lookups, level copies and the debug listing;
// the numbers of notes in their formats.
#include <gtest/gtest.h>

#include "Platform/QELException.h"
#include "Platform/StringList.h"
#include "Platform/Strings.h"
#include "QEL/foundation/QELDOP.h"
#include "QEL/foundation/QELNumbering.h"
#include "TestSupport.h"

TEST(Numbering, NumberingPresets)
{
  struct Case {
    TQELNumberingStyleType Style;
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
    TQELNumberings numberings;
    TQELNumbering* first = numberings.AddNewNumbering(c.Style);
    ASSERT_EQ(numberings.Count(), 1);
    TQELNumberingsList* list = numberings.GetItems(0);
    EXPECT_EQ(list->FId, 0);
    EXPECT_EQ(first, list->GetItems(0));
    ASSERT_EQ(list->Count(), 9);
    for (int32_t i = 0; i < 9; ++i) {
      TQELNumbering* level = list->GetItems(i);
      EXPECT_EQ(level->FLevel, i);
      EXPECT_EQ(level->FStyle, c.Style);
      EXPECT_EQ(level->FAlign, c.Align);
      EXPECT_DOUBLE_EQ(level->FPAPX->GetIndentLeft(), 36 + 18 * i);
      EXPECT_DOUBLE_EQ(level->FPAPX->GetIndentHanging(), 18);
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
  const TQELNumberingStyleType formats[] = {anstDecimal, anstLowerLetter, anstLowerRoman};
  for (int32_t i = 0; i < 9; ++i) {
    EXPECT_EQ(aI->GetItems(i)->FStyle, formats[i % 3]);
    EXPECT_EQ(aI->GetItems(i)->FAlign, zoptaLeft);
    EXPECT_DOUBLE_EQ(aI->GetItems(i)->FPAPX->GetIndentLeft(), 18 + 18 * i);
  }
  TQELNumberingsList* dd = numberings.AddNewMultilevel(amls_1_1_1)->FNumList;
  EXPECT_EQ(dd->FId, 1);
  EXPECT_EQ(dd->GetItems(0)->FText, u"%1.");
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
  EXPECT_DOUBLE_EQ(bullet->FNumList->GetItems(3)->FPAPX->GetIndentLeft(), 90);
  EXPECT_EQ(bullet->FNumList->Index(), 2);

  // The indent step is the owner's.
  numberings.FIndent = 10;
  TQELNumbering* narrow = numberings.AddNewNumbering(anstDecimal);
  EXPECT_DOUBLE_EQ(narrow->FPAPX->GetIndentLeft(), 20);
  EXPECT_DOUBLE_EQ(narrow->FPAPX->GetIndentHanging(), 10);
}

TEST(Numbering, NewIdsNeverCollideWithLoadedOnes)
{
  TQELNumberings numberings;
  numberings.Add(1, 0);
  numberings.Add(2, 0);
  TQELNumbering* added = numberings.AddNewBullet(u"-");
  EXPECT_EQ(added->GetId(), 3);
  EXPECT_EQ(numberings.FindList(3), added->FNumList);
  EXPECT_EQ(numberings.FindList(2), numberings.GetItems(1));
  EXPECT_EQ(numberings.FindList(7), nullptr);

  TQELNumberings top;
  top.Add(2147483647, 0);
  top.Add(0, 0);
  EXPECT_EQ(top.NewListId(), 1);
  TQELNumberings negative;
  negative.Add(-4, 0);
  EXPECT_EQ(negative.NewListId(), 0);
}

TEST(Numbering, ReaderAdditionsAndLookups)
{
  TQELNumberings numberings;
  TQELNumbering* level3 = numberings.Add(5, 3);
  ASSERT_NE(level3, nullptr);
  EXPECT_EQ(level3->FLevel, 3);
  EXPECT_EQ(level3->GetId(), 5);
  EXPECT_EQ(numberings.FindList(5)->Count(), 4);
  EXPECT_EQ(numberings.Add(5, 3), nullptr);
  EXPECT_EQ(numberings.Add(5, 2), nullptr);
  // No definition takes more than nine levels, whatever a document says.
  EXPECT_EQ(numberings.Add(5, 9), nullptr);
  EXPECT_EQ(numberings.Add(5, 2000000000), nullptr);
  EXPECT_EQ(numberings.Add(5, -1), nullptr);
  EXPECT_EQ(numberings.FindList(5)->Count(), 4);

  EXPECT_EQ(numberings.Find(5, 3), level3);
  EXPECT_EQ(numberings.Find(5, 4), nullptr);
  EXPECT_EQ(numberings.Find(5, -2), numberings.Find(5, 0));
  EXPECT_EQ(numberings.Find(6, 0), nullptr);

  TQELNumberingsList* nine = numberings.AddNewNumbering(anstDecimal)->FNumList;
  EXPECT_EQ(numberings.Find(nine->FId, 12), nullptr);
  EXPECT_EQ(nine->GetItems(12), nine->GetItems(8));
  EXPECT_EQ(nine->GetItems(-1), nine->GetItems(0));
  EXPECT_THROW(numberings.FindList(5)->GetItems(7), EListError);

  // Definition 0 gets bullet levels on demand.
  EXPECT_EQ(numberings.Find(2), nullptr);
  TQELNumbering* b2 = numberings.AddOrGet(2);
  ASSERT_NE(b2, nullptr);
  EXPECT_EQ(b2->GetId(), 0);
  EXPECT_EQ(b2->FText, u"\uF06C");
  EXPECT_DOUBLE_EQ(b2->FPAPX->GetIndentLeft(), 72);
  EXPECT_DOUBLE_EQ(b2->FPAPX->GetIndentHanging(), 18);
  EXPECT_EQ(numberings.AddOrGet(2), b2);
  EXPECT_EQ(numberings.Find(0), numberings.FindList(0)->GetItems(0));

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
    level->FStartVal = c.Start;
    level->FHasStart = c.Given;
    EXPECT_EQ(level->StartValue(), c.Expected) << c.Start << " " << c.Given;
  }
}

TEST(Numbering, AssignCopiesEveryLevel)
{
  auto source = std::make_unique<TQELNumberings>();
  source->FIndent = 20;
  source->FCHP->FSize = 13;
  TQELNumbering* l0 = source->AddNewNumbering(anstUpperRoman);
  l0->FStyleEx = anstxChicago;
  l0->FSuffix = 2;
  l0->FStartVal = 4;
  l0->FHasStart = true;
  l0->FCHPX->SetBold(true);
  l0->FPAPX->SetIndentRight(5);
  TQELPicture* image = source->FPictBullets->AddPicture(U16(qeltest::DataPath("images/sample.png")));
  l0->AddPicture(image);
  ASSERT_NE(l0->GetPicture(), nullptr);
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
  EXPECT_EQ(c0->FCHPX->FCHP, copy.FCHP.get());
  EXPECT_DOUBLE_EQ(c0->FPAPX->GetIndentRight(), 5);
  EXPECT_DOUBLE_EQ(c0->FPAPX->GetIndentLeft(), 40);
  EXPECT_DOUBLE_EQ(copy.GetItems(0)->GetItems(8)->FPAPX->GetIndentLeft(), 200);
  ASSERT_NE(c0->GetPicture(), nullptr);
  EXPECT_EQ(c0->GetPicture()->GetPicture()->FOwner, copy.FPictBullets.get());
  EXPECT_EQ(copy.FPictBullets->Count(), 1);

  // The copy stands alone.
  source.reset();
  EXPECT_EQ(c0->GetPicture()->GetPicture()->GetWidth(), 37);
  EXPECT_EQ(c0->FText, u"%1.");
}

TEST(Numbering, ParagraphSetsReferToLevels)
{
  TQELNumberings numberings;
  TQELNumbering* level = numberings.AddNewNumbering(anstDecimal)->FNumList->GetItems(1);
  TQELPAP pap;
  TQELPAPX para(&pap);
  para.SetNumbering(level);
  EXPECT_EQ(para.GetNumbering(), level);
  EXPECT_DOUBLE_EQ(para.NumberingTextIndent(), 54);
  EXPECT_DOUBLE_EQ(para.NumberingNumIndent(), 36);
}

TEST(Numbering, DebugListing)
{
  TQELNumberings numberings;
  TQELNumbering* level = numberings.AddNewNumbering(anstLowerLetterParen);
  TStringList lines;
  level->GetDebugList(&lines, u"> ");
  ASSERT_GE(lines.Count(), 10);
  EXPECT_EQ(lines[0], u"> Id:0");
  EXPECT_EQ(lines[1], u"> Level: 0");
  EXPECT_EQ(lines[2], u"> Style: Lower Letter Parenthesis");
  EXPECT_EQ(lines[3], u"> StyleEx: 0");
  EXPECT_EQ(lines[4], u"> Suffix: 0");
  EXPECT_EQ(lines[5], u"> Text: %1)");
  EXPECT_EQ(lines[6], u"> Align: " + std::u16string(QELPapTextAlignName[zoptaLeft]));
  EXPECT_EQ(lines[7], u"> StartVal: 0");
  EXPECT_EQ(lines[8], u"> *** CHPX ***");
  int papx = lines.IndexOf(u"> *** PAPX *** ");
  ASSERT_GT(papx, 8);
  for (int i = papx + 1; i < lines.Count(); ++i) EXPECT_EQ(lines[i].rfind(u">   ", 0), 0u) << U8(lines[i]);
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
  EXPECT_EQ(TQELDOP().NoteNumbering(true), TQELNoteNumbering::Default(true));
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
