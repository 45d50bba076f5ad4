// Line breaking of one paragraph on the trace device (6 points per
// character at 12 pt, 72 pixels per inch unless said otherwise).
#include "QEL/layout/QELPaginate.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "LayoutTestSupport.h"
#include "QEL/document/QELLogPara.h"
#include "QEL/document/QELPhyRows.h"
#include "QEL/foundation/QELDOP.h"
#include "QEL/foundation/QELPAP.h"
#include "QEL/foundation/QELRootData.h"
#include "QEL/foundation/QELNumbering.h"
#include "QEL/foundation/QELTabsBorders.h"

namespace {

using qeltest::LayoutFixture;

class LineBreaking : public LayoutFixture {
 protected:
  TQELPaginator Pag{Doc.GetMasterCHP(), Doc.GetMasterPAP()};
  std::string Break(TQELLogPara* APara, double AWidth)
  {
    Pag.Paginate(&Gdi, APara, AWidth);
    return Rows(APara);
  }
};

TEST_F(LineBreaking, WorkedExamples)
{
  struct Case {
    const char* Name;
    std::function<TQELLogPara*(LineBreaking&)> Build;
    double Width;
    const char* Rows;
  } cases[] = {
      {"two words, the space fits but not the second word",
       [](LineBreaking& f) { return f.AddPara(u"abc def"); }, 30,
       "[1,5) 'abc ' w18 x0\n[5,8) 'def' w18 x0\n"},
      {"spaces starting a run at a new row stay on the row before",
       [](LineBreaking& f) {
         TQELLogPara* p = f.AddPara(u"abc");
         AddRun(p, u"  def");
         return p;
       },
       30, "[1,6) 'abc  ' w18 x0\n[6,9) 'def' w18 x0\n"},
      {"a hyphenated compound breaks after its hyphen",
       [](LineBreaking& f) { return f.AddPara(u"well-known"); }, 40,
       "[1,6) 'well-' w30 x0\n[6,11) 'known' w30 x0\n"},
      {"a word wider than the row is cut where it stops fitting",
       [](LineBreaking& f) { return f.AddPara(u"abcdefghij"); }, 40,
       "[1,7) 'abcdef' w36 x0\n[7,11) 'ghij' w24 x0\n"},
      {"two line breaks give an empty row between them",
       [](LineBreaking& f) {
         TQELLogPara* p = f.AddPara(u"ab");
         p->GetCharRuns()->AddBreak(acrbtLineBreak);
         p->GetCharRuns()->AddBreak(acrbtLineBreak);
         AddRun(p, u"cd");
         return p;
       },
       100, "[1,4) 'ab~' w12 x0\n[4,5) '~' w0 x0\n[5,7) 'cd' w12 x0\n"},
      {"a paragraph ending in a line break shows an empty last row",
       [](LineBreaking& f) {
         TQELLogPara* p = f.AddPara(u"ab");
         p->GetCharRuns()->AddBreak(acrbtLineBreak);
         return p;
       },
       100, "[1,4) 'ab~' w12 x0\n[4,4) '' w0 x0\n"},
      {"an empty paragraph has one row",
       [](LineBreaking& f) { return f.AddPara(u""); }, 100, "[1,1) '' w0 x0\n"},
      {"a row is never narrower than 20 pixels",
       [](LineBreaking& f) { return f.AddPara(u"abcdefgh"); }, 5,
       "[1,4) 'abc' w18 x0\n[4,7) 'def' w18 x0\n[7,9) 'gh' w12 x0\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    Reset();
    TQELLogPara* p = c.Build(*this);
    EXPECT_EQ(Break(p, c.Width), c.Rows);
  }
}

// A word made of several runs (a bold letter inside it, a comma after a
// link, full-width punctuation after Latin text) breaks only where a line
// may break: between words, after a hyphen, at an ideograph.
TEST_F(LineBreaking, AWordOverRunBoundariesMovesWhole)
{
  struct Case {
    const char* Name;
    std::vector<std::u16string> Runs;
    double Width;
    const char* Rows;
  } cases[] = {
      {"a word in two runs", {u"ab cd", u"ef"}, 30, "[1,4) 'ab ' w12 x0\n[4,8) 'cdef' w24 x0\n"},
      {"a comma after a word's run", {u"ab cde", u","}, 36, "[1,4) 'ab ' w12 x0\n[4,8) 'cde,' w24 x0\n"},
      {"a word over three runs, spaces before it",
       {u"ab  c", u"d", u"ef"}, 36, "[1,5) 'ab  ' w12 x0\n[5,9) 'cdef' w24 x0\n"},
      {"a full-width comma after Latin text",
       {u"ab cd", u"\uFF0C\u4E00"}, 30, "[1,4) 'ab ' w12 x0\n[4,8) 'cd\uFF0C\u4E00' w24 x0\n"},
      {"an ideograph after Latin text may begin the row",
       {u"ab cd", u"\u4E00\u4E8C"}, 30, "[1,6) 'ab cd' w30 x0\n[6,8) '\u4E00\u4E8C' w12 x0\n"},
      {"a run after a hyphen may begin the row", {u"ab cd-", u"ef"}, 36,
       "[1,7) 'ab cd-' w36 x0\n[7,9) 'ef' w12 x0\n"},
      {"a word wider than the row is still cut", {u"abcd", u"efgh"}, 30,
       "[1,5) 'abcd' w24 x0\n[5,9) 'efgh' w24 x0\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    Reset();
    TQELLogPara* p = AddPara(c.Runs[0]);
    for (size_t i = 1; i < c.Runs.size(); ++i) AddRun(p, c.Runs[i]);
    EXPECT_EQ(Break(p, c.Width), c.Rows);
  }
}

// The first row of a list item begins at the text indent, unless the
// label reaches it: then at the next default tab stop after the label
// (tab stops every 36 points), one space after it, or right after it, by
// what follows the label.
TEST_F(LineBreaking, ListTextStartsPastALabelThatReachesTheIndent)
{
  struct Case {
    const char* Name;
    double Hanging;
    int32_t Suffix;  // tab, space, nothing
    const char16_t* Label;
    const char* Rows;
  } cases[] = {
      {"a label within its hanging indent", 18, 0, u"1.", "[1,4) 'ab ' w12 x36\n[4,6) 'cd' w12 x36\n"},
      {"no hanging indent: the next tab stop", 0, 0, u"1.", "[1,4) 'ab ' w12 x72\n[4,6) 'cd' w12 x36\n"},
      {"a label wider than its hanging indent", 18, 0, u"10.10.", "[1,4) 'ab ' w12 x72\n[4,6) 'cd' w12 x36\n"},
      {"a space after the label", 0, 1, u"1.", "[1,4) 'ab ' w12 x54\n[4,6) 'cd' w12 x36\n"},
      {"nothing after the label", 0, 2, u"1.", "[1,4) 'ab ' w12 x48\n[4,6) 'cd' w12 x36\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    Reset();
    Doc.GetDOP()->SetTabWidth(36);
    TQELNumberings numberings;
    numberings.Add(1, 0);
    TQELNumbering* level = numberings.Find(1, 0);
    level->FStyle = anstDecimal;
    level->FSuffix = c.Suffix;
    level->GetLevelPAPX()->SetIndentLeft(36);
    level->GetLevelPAPX()->SetIndentHanging(c.Hanging);
    TQELLogPara* p = AddPara(u"ab cd");
    p->AddPAPX()->SetNumbering(level);
    p->FNumbText = c.Label;
    // 24 pixels past the text indent (rows are at least 20 wide): "ab "
    // fills the first row wherever it begins.
    EXPECT_EQ(Break(p, 60), c.Rows);
  }
}

TEST_F(LineBreaking, TextAfterARightTabAddsNoWidthAndMeasuresTheTab)
{
  TQELLogPara* p = AddPara(u"");
  p->AddTabStops()->Add(200, atsaRight, atslNone);
  auto* tab = p->GetCharRuns()->AddTab();
  AddRun(p, u"abc");
  EXPECT_EQ(Break(p, 400), "[1,5) '~abc' w0 x0\n");
  EXPECT_DOUBLE_EQ(tab->FPixelWidth, 18);
}

TEST_F(LineBreaking, ALeftTabMovesTheRowOnToTheStop)
{
  TQELLogPara* p = AddPara(u"ab");
  p->AddTabStops()->Add(100, atsaLeft, atslNone);
  auto* tab = p->GetCharRuns()->AddTab();
  AddRun(p, u"cd");
  EXPECT_EQ(Break(p, 400), "[1,6) 'ab~cd' w112 x0\n");
  EXPECT_DOUBLE_EQ(tab->FPixelWidth, 12);
}

TEST_F(LineBreaking, JustifiedRowsSpreadTheGapUnlessItIsLarge)
{
  struct Case {
    double Width;
    float Extra;
  } cases[] = {{70, 4.0f / 3}, {100, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Width);
    Reset();
    TQELLogPara* p = AddPara(u"aa bb cc dd");
    p->AddPAPX()->SetAlignment(zoptaJustify);
    Break(p, c.Width);
    ASSERT_EQ(p->GetRows()->Count(), 1);
    EXPECT_FLOAT_EQ(p->GetRows()->First()->FBreakCharExtra, c.Extra);
  }
}

TEST_F(LineBreaking, IndentsNarrowTheRows)
{
  qeltest::TTraceGDI gdi(96);
  Doc.GetLogParas()->SetPPIX(96);
  TQELLogPara* p = AddPara(u"aaaa bbbb cccc dddd eeee");
  p->AddPAPX()->SetIndentLeft(36);
  Pag.Paginate(&gdi, p, 200);
  // 8 pixels per character at 96 pixels per inch; 200 - 48 = 152 pixels.
  const TQELPhyRows* rows = p->GetRows();
  ASSERT_EQ(rows->Count(), 2);
  for (int32_t i = 0; i < rows->Count(); ++i) {
    EXPECT_FLOAT_EQ(rows->GetItems(i)->FXOffset, 48);
    EXPECT_FLOAT_EQ(rows->GetItems(i)->FPagWidth, 152);
  }
  p->AddPAPX()->SetIndentFirstLine(18);
  Pag.Paginate(&gdi, p, 200);
  ASSERT_GE(rows->Count(), 2);
  EXPECT_FLOAT_EQ(rows->GetItems(0)->FXOffset, 72);
  EXPECT_FLOAT_EQ(rows->GetItems(0)->FPagWidth, 128);
  EXPECT_FLOAT_EQ(rows->GetItems(1)->FXOffset, 48);
  EXPECT_FLOAT_EQ(rows->GetItems(1)->FPagWidth, 152);
}

TEST_F(LineBreaking, RowsKeepTheirIdentityWhenTheirStartDoesNotMove)
{
  TQELLogPara* p = AddPara(u"abc def ghi");
  Break(p, 30);
  ASSERT_EQ(p->GetRows()->Count(), 3);
  TQELPhyRow* second = p->GetRows()->GetItems(1);
  second->FFlags.Exclude(aprfDirty);
  Break(p, 30);
  EXPECT_EQ(p->GetRows()->GetItems(1), second);
  EXPECT_FALSE(second->FFlags.Contains(aprfDirty));
  Break(p, 60);  // the second row now starts elsewhere
  EXPECT_TRUE(p->GetRows()->GetItems(1)->FFlags.Contains(aprfDirty));
  EXPECT_EQ(p->GetRows()->Count(), 2);  // the third row is gone
}

TEST_F(LineBreaking, ACharacterWiderThanTheRowIsPlacedOnePerRow)
{
  TQELLogPara* p = AddPara(u"WWWW");
  p->GetItems(0)->AddCHPX()->SetSize(72);  // 36 pixels per character in a 10-pixel column
  const auto t0 = std::chrono::steady_clock::now();
  Break(p, 10);
  EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(5));
  ASSERT_EQ(p->GetRows()->Count(), 4);
  for (int32_t i = 0; i < 4; ++i) EXPECT_EQ(p->GetRows()->GetItems(i)->FirstPos(), i + 1);
}

// Words, characters and spaces are measured once per font while the
// paginator lasts: the same word in the same font is not measured again,
// in another size it is, and a row narrower than a word measured before
// still cuts it where it stops fitting.
TEST_F(LineBreaking, AWordIsMeasuredOncePerFont)
{
  TQELLogPara* p = AddPara(u"abcdefghij abcdefghij ");
  AddRun(p, u"abcdefghij ")->AddCHPX()->SetSize(24);
  AddRun(p, u"abcdefghij");
  Gdi.FTraceMeasures = true;
  EXPECT_EQ(Break(p, 1000), "[1,44) 'abcdefghij abcdefghij abcdefghij abcdefghij' w324 x0\n");
  int32_t words = 0, spaces = 0;
  for (const std::string& line : Gdi.FTrace) {
    words += line.find("\"abcdefghij\"") != std::string::npos;
    spaces += line.find("\" \"") != std::string::npos;
  }
  EXPECT_EQ(words, 2);   // at 12 and at 24 points
  EXPECT_EQ(spaces, 2);
  EXPECT_EQ(Break(p, 40), "[1,7) 'abcdef' w36 x0\n[7,12) 'ghij ' w24 x0\n[12,18) 'abcdef' w36 x0\n"
                          "[18,23) 'ghij ' w24 x0\n[23,26) 'abc' w36 x0\n[26,29) 'def' w36 x0\n"
                          "[29,32) 'ghi' w36 x0\n[32,34) 'j ' w12 x0\n[34,40) 'abcdef' w36 x0\n"
                          "[40,44) 'ghij' w24 x0\n");
}

// A device at another resolution measures afresh with the same paginator.
TEST_F(LineBreaking, WidthsFollowTheDevicesResolution)
{
  TQELLogPara* p = AddPara(u"abc abc");
  EXPECT_EQ(Break(p, 1000), "[1,8) 'abc abc' w42 x0\n");
  Gdi.FPpi = 144;
  EXPECT_EQ(Break(p, 1000), "[1,8) 'abc abc' w84 x0\n");
}

TEST_F(LineBreaking, AMillionCharacterWordTakesLinearTime)
{
  TQELLogPara* p = AddPara(std::u16string(1000000, u'x'));
  const auto t0 = std::chrono::steady_clock::now();
  Pag.Paginate(&Gdi, p, 600);  // 100 characters a row
  const auto elapsed = std::chrono::steady_clock::now() - t0;
  const TQELPhyRows* rows = p->GetRows();
  ASSERT_EQ(rows->Count(), 10000);
  EXPECT_EQ(rows->GetItems(0)->Len(), 100);
  EXPECT_EQ(rows->Last()->FirstPos(), 999901);
  EXPECT_EQ(rows->Last()->LastPos(), 1000001);
  EXPECT_LT(elapsed, std::chrono::seconds(30));
}

}  // namespace

// A row's advance by the paragraph's line-spacing rule: multiples scale the
// line height; "exactly" and "at least" state a height in lines of 12
// points (760 twips of a DOCX file: 3.1667 lines, 38 points), never a
// multiple of the row's own line height.
TEST(RowAdvance, EachRuleGivesItsHeight)
{
  struct Case {
    const char* Name;
    TQELPAPLineSpacingType Type;
    double Spacing;
    float LineHeight;
    double Expected;  // pixels at 2 pixels per point
  };
  const Case cases[] = {
      {"multiple", aplstMultiple, 1.5, 20, 30},
      {"single", aplstSingle, 1.0, 20, 20},
      {"exactly, less than the line", aplstExactly, 0.5, 20, 12},
      {"exactly, a tall stated line under a big font", aplstExactly, 760.0 / 240, 90, 76},
      {"at least, the line is taller", aplstAtLeast, 0.5, 20, 20},
      {"at least, the stated height is taller", aplstAtLeast, 2.0, 20, 48},
      {"unusable factor", aplstMultiple, 0.0, 20, 20},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TQELPhyRow row;
    row.FAscent = c.LineHeight * 0.8f;
    row.FDescent = c.LineHeight * 0.2f;
    row.FLineHeight = c.LineHeight;
    TQELParaData data;
    data.FLineSpacing = c.Spacing;
    data.FLineSpacingType = c.Type;
    EXPECT_NEAR(QELRowAdvance(&row, &data, 2.0), c.Expected, 1e-3);
  }
}
