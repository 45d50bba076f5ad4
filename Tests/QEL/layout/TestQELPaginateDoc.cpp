// Document pagination and field evaluation on the trace device (72 pixels
// per inch, rows 12 pixels high): list and outline numbers, pages, date
// pictures.
#include "QEL/layout/QELPaginateDoc.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "LayoutTestSupport.h"
#include "Platform/DateTime.h"
#include "QEL/document/QELLogPara.h"
#include "QEL/document/QELLogPhyPosition.h"
#include "QEL/foundation/QELCharRun.h"
#include "QEL/foundation/QELDOP.h"
#include "QEL/foundation/QELFields.h"
#include "QEL/foundation/QELNumbering.h"
#include "QEL/foundation/QELUtils.h"

namespace {

using qeltest::LayoutFixture;

// Checks how the paginator turns paragraphs into numbers, field results and placed rows, comparing
// them with exact texts and pixel positions. Tests fill the fixture's document, run one numbering
// pass or a full pagination over it, then read the results back from the paragraphs, rows and
// pages. The paginator is bound to the fixture's document, trace device and text area, so what a
// test sets there decides where rows break. List levels live in the fixture beside the document
// and outlast a reset of it. The date picture test at the end needs no document and calls the
// formatter directly.
class DocPagination : public LayoutFixture {
 public:
  TQELClientArea Area;
  TQELPaginatorDoc Pag{&Doc, &Gdi, &Area};
  // Reset() does not empty this collection, so cases that run in one test must use list ids of
  // their own; ids can repeat between tests because each test gets a new fixture.
  TQELNumberings Numberings;

  DocPagination()
  {
    Area.SetCY1(0);
    // A page keeps 20 pixels for its footnote area even without notes: 50
    // pixels for text, four rows of 12.
    Area.SetCY2(70);
  }

  // Level ALevel of list AId in style AStyle with the template AText.
  TQELNumbering* Level(int32_t AId, int32_t ALevel, TQELNumberingStyleType AStyle, const std::u16string& AText,
                       int32_t AStart = 1)
  {
    // The level is registered first and then looked up, because the settings below go to the
    // object the collection holds. A list id and level together form the key.
    Numberings.Add(AId, ALevel);
    TQELNumbering* n = Numberings.Find(AId, ALevel);
    n->FStyle = AStyle;
    n->FText = AText;
    n->FStartVal = AStart;
    return n;
  }

  // The number texts of paragraphs in list levels ALevels (nullptr: a plain
  // paragraph with text), numbered in one pass.
  std::vector<std::u16string> Numbers(const std::vector<TQELNumbering*>& ALevels)
  {
    // The counters are local, so each call starts counting afresh. Within a call they carry from
    // paragraph to paragraph, which makes the order of ALevels part of the input.
    TQELListCounters counters;
    std::vector<std::u16string> r;
    for (TQELNumbering* n : ALevels) {
      TQELLogPara* p = AddPara(u"item");
      if (n) p->AddPAPX()->SetNumbering(n);
      // Plain paragraphs go through the numbering as well, since the cases check what they do to
      // the counters. Their own number text is not read; a "-" holds their place in the result.
      Pag.DoParaNumbering(p, counters);
      r.push_back(n ? p->FNumbText : u"-");
    }
    return r;
  }

  // Page index of the first row of each paragraph, and the row's baseline.
  std::string Placement()
  {
    std::string s;
    for (int32_t i = 0; i < Doc.GetLogParas()->Count(); ++i) {
      const TQELLogPara* p = static_cast<const TQELLogPara*>(Doc.GetLogParas()->GetItems(i));
      s += std::to_string(i) + ":";
      // Every row gets an entry, not just the first. Two rows on the first page read "0: p0@9
      // p0@21": baselines at the ascent of 9 and one row height of 12 further down.
      for (int32_t r = 0; r < p->GetRows()->Count(); ++r) {
        const TQELPhyRow* row = p->GetRows()->GetItems(r);
        // A row that no page holds shows as p-1, so a lost row makes the comparison fail instead
        // of passing unnoticed. If several pages held it, the last one would be shown.
        int32_t page = -1;
        for (int32_t g = 0; g < Doc.GetPages()->Count(); ++g)
          if (Doc.GetPages()->GetItems(g)->FRows->IndexOf(const_cast<TQELPhyRow*>(row)) >= 0) page = g;
        s += " p" + std::to_string(page) + "@" + qeltest::TTraceGDI::Num(row->FY);
      }
      s += "\n";
    }
    return s;
  }
};

TEST_F(DocPagination, ListNumbers)
{
  struct Case {
    const char* Name;
    // A function rather than a ready list, so that a case's levels are created on the running
    // fixture just before they are numbered.
    std::function<std::vector<TQELNumbering*>(DocPagination&)> Levels;
    std::vector<std::u16string> Texts;
  } cases[] = {
      {"decimal from start value 3, on across a plain paragraph",
       [](DocPagination& f) {
         TQELNumbering* n = f.Level(1, 0, anstDecimal, u"%1.", 3);
         return std::vector<TQELNumbering*>{n, n, nullptr, n};
       },
       {u"3.", u"4.", u"-", u"5."}},
      {"a plain paragraph does not restart while deeper levels are pending",
       [](DocPagination& f) {
         // The plain paragraph leaves the deeper count at 1, so the next item is 1.2. It is the
         // step of the top level to 2 that sends the deeper level back to 1.
         TQELNumbering* a = f.Level(2, 0, anstDecimal, u"%1.");
         TQELNumbering* b = f.Level(2, 1, anstDecimal, u"%1.%2.");
         return std::vector<TQELNumbering*>{a, b, nullptr, b, a, b};
       },
       {u"1.", u"1.1.", u"-", u"1.2.", u"2.", u"2.1."}},
      {"each list counts on its own, another list between",
       [](DocPagination& f) {
         // The two lists share neither counts nor start values: after 10) and 11) the first list
         // still goes on with 3., and the second then with 12).
         TQELNumbering* a = f.Level(7, 0, anstDecimal, u"%1.");
         TQELNumbering* b = f.Level(8, 0, anstDecimal, u"%1)", 10);
         return std::vector<TQELNumbering*>{a, a, b, b, nullptr, a, b};
       },
       {u"1.", u"2.", u"10)", u"11)", u"-", u"3.", u"12)"}},
      {"a deeper level first: its parent takes its start value",
       [](DocPagination& f) {
         // The first item prints 1.1. although no top level item came before it. That implied 1
         // counts as used, so the real top level item which follows is 2.
         TQELNumbering* a = f.Level(9, 0, anstDecimal, u"%1.");
         TQELNumbering* b = f.Level(9, 1, anstDecimal, u"%1.%2.");
         return std::vector<TQELNumbering*>{b, a, b};
       },
       {u"1.1.", u"2.", u"2.1."}},
      {"bullets count as items of their list",
       [](DocPagination& f) {
         TQELNumbering* a = f.Level(10, 0, anstDecimal, u"%1.");
         // A bullet has an empty number text but still steps its level: the roman level below
         // reaches ii, and after the second bullet begins again at i.
         TQELNumbering* b = f.Level(10, 1, anstBullet, u"o");
         TQELNumbering* c = f.Level(10, 2, anstLowerRoman, u"%3.");
         return std::vector<TQELNumbering*>{a, b, c, c, b, c};
       },
       {u"1.", u"", u"i.", u"ii.", u"", u"i."}},
      {"letters run on past z as aa, bb",
       [](DocPagination& f) {
         // The start value 25 is y, so four items cross the end of the alphabet: 25, 26, 27 and 28
         // give y, z, aa and bb. The letter is repeated; 28 is not ab.
         TQELNumbering* n = f.Level(3, 0, anstLowerLetter, u"%1)", 25);
         return std::vector<TQELNumbering*>{n, n, n, n};
       },
       {u"y)", u"z)", u"aa)", u"bb)"}},
      {"parent numbers keep their own level's format",
       [](DocPagination& f) {
         TQELNumbering* a = f.Level(4, 0, anstUpperRoman, u"%1.", 4);
         TQELNumbering* b = f.Level(4, 1, anstUpperLetter, u"%1.%2", 1);
         return std::vector<TQELNumbering*>{a, b, b};
       },
       {u"IV.", u"IV.A", u"IV.B"}},
      {"a template without its own placeholder takes the first one",
       [](DocPagination& f) {
         TQELNumbering* a = f.Level(5, 0, anstDecimal, u"%1.");
         // This second level has only %1 in its text, which would normally name the parent. Here
         // it shows the level's own count in its own style, (i) and (ii), not the parent's 1.
         TQELNumbering* b = f.Level(5, 1, anstLowerRoman, u"(%1)");
         return std::vector<TQELNumbering*>{a, b, b};
       },
       {u"1.", u"(i)", u"(ii)"}},
      {"a bullet level named by a deeper level's text gives nothing",
       [](DocPagination& f) {
         TQELNumbering* a = f.Level(16, 0, anstDecimal, u"%1");
         TQELNumbering* b = f.Level(16, 1, anstBullet, u"o");
         // The middle level is a bullet, so %2 is replaced by nothing while the dots around it
         // stay: 1..1 and then 1..2.
         TQELNumbering* c = f.Level(16, 2, anstDecimal, u"%1.%2.%3");
         return std::vector<TQELNumbering*>{a, b, c, c};
       },
       {u"1", u"", u"1..1", u"1..2"}},
      {"a level restarting after the top level only goes on under items of the level above",
       [](DocPagination& f) {
         TQELNumbering* a = f.Level(17, 0, anstDecimal, u"%1");
         TQELNumbering* b = f.Level(17, 1, anstLowerLetter, u"%1.%2");
         TQELNumbering* c = f.Level(17, 2, anstUpperRoman, u"%1.%2.%3");
         // The value counts levels from 1, so only a step of the top level restarts this one.
         // After 1.a.II the new item 1.b leaves the count running to 1.b.III; item 2 restarts it,
         // and the skipped middle level supplies its start value: 2.a.I.
         c->FRestartAfter = 1;
         TQELNumbering* never = f.Level(18, 0, anstDecimal, u"%1");
         TQELNumbering* kept = f.Level(18, 1, anstDecimal, u"%1.%2");
         // Zero means no restart at all: the second item reads 2.2 where a usual level would read
         // 2.1.
         kept->FRestartAfter = 0;
         TQELNumbering* bad = f.Level(19, 0, anstDecimal, u"%1");
         TQELNumbering* deep = f.Level(19, 1, anstDecimal, u"%1.%2");
         deep->FRestartAfter = 5;  // not above the level: restarts as usual
         return std::vector<TQELNumbering*>{a, b, c, c, b, c, a, c, never, kept, never, kept, bad, deep, bad, deep};
       },
       {u"1", u"1.a", u"1.a.I", u"1.a.II", u"1.b", u"1.b.III", u"2", u"2.a.I", u"1", u"1.1", u"2", u"2.2", u"1",
        u"1.1", u"2", u"2.1"}},
      {"legal numbering shows every level in decimals, the others keep their formats",
       [](DocPagination& f) {
         TQELNumbering* a = f.Level(20, 0, anstUpperRoman, u"%1", 3);
         TQELNumbering* b = f.Level(20, 1, anstLowerLetter, u"%1.%2");
         TQELNumbering* c = f.Level(20, 2, anstLowerRoman, u"%1.%2.%3");
         // The flag changes only the text of the level that carries it: 3 and a become 3.1 in its
         // numbers. The level below, without the flag, shows the same counts as III.a.ii.
         c->FLegal = true;
         TQELNumbering* d = f.Level(20, 3, anstUpperLetter, u"%1.%2.%3.%4");
         return std::vector<TQELNumbering*>{a, b, c, c, d};
       },
       {u"III", u"III.a", u"3.1.1", u"3.1.2", u"III.a.ii.A"}},
      {"a given start of 0 counts from 0; one not given counts from 1",
       [](DocPagination& f) {
         TQELNumbering* given = f.Level(11, 0, anstDecimal, u"%1.", 0);
         // The flag tells a start of 0 that was given from one that was left out. With the same
         // FStartVal of 0, the unflagged list below begins at 1.
         given->FHasStart = true;
         TQELNumbering* unset = f.Level(12, 0, anstDecimal, u"%1)", 0);
         return std::vector<TQELNumbering*>{given, given, unset, unset};
       },
       {u"0.", u"1.", u"1)", u"2)"}},
      {"ordinal numbers in English, in parent numbers too",
       [](DocPagination& f) {
         TQELNumbering* a = f.Level(13, 0, anstDecimal, u"%1", 1);
         // The ordinal form belongs to the level, so it also appears where a deeper level quotes
         // this one: 1st.1, with the deeper level's own 1 left plain.
         a->FStyleEx = anstxOrdinal;
         TQELNumbering* b = f.Level(13, 1, anstDecimal, u"%1.%2", 1);
         std::vector<TQELNumbering*> items{a, b};
         for (int i = 0; i < 11; ++i) items.push_back(a);  // 2nd .. 12th
         TQELNumbering* c = f.Level(14, 0, anstDecimal, u"%1", 21);
         c->FStyleEx = anstxOrdinal;
         for (int i = 0; i < 4; ++i) items.push_back(c);
         // Endings depend on the last two digits as well as the last: 21 gives 21st, but 11 and
         // 111 give 11th and 111th.
         TQELNumbering* d = f.Level(15, 0, anstDecimal, u"%1", 111);
         d->FStyleEx = anstxOrdinal;
         items.push_back(d);
         return items;
       },
       {u"1st", u"1st.1", u"2nd", u"3rd", u"4th", u"5th", u"6th", u"7th", u"8th", u"9th", u"10th", u"11th", u"12th",
        u"21st", u"22nd", u"23rd", u"24th", u"111th"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    // Each case needs an empty document, because Numbers() appends its paragraphs to whatever is
    // there.
    Reset();
    EXPECT_EQ(Numbers(c.Levels(*this)), c.Texts);
  }
}

TEST_F(DocPagination, ListItemOneThousandInLettersIsShort)
{
  TQELNumbering* n = Level(1, 0, anstLowerLetter, u"%1", 1000);
  const auto t0 = std::chrono::steady_clock::now();
  const std::vector<std::u16string> t = Numbers({n});
  // The limit is wide, to catch runaway work rather than to measure speed. It is checked after the
  // call returns, so it cannot interrupt a call that hangs.
  EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(5));
  // 1000 = 38 x 26 + 12: the twelfth letter written 39 times.
  EXPECT_EQ(t[0], std::u16string(39, u'l'));
}

TEST_F(DocPagination, RowsOverflowToTheNextPageAtTheirAscent)
{
  // Five characters of 6 pixels need 30, so each paragraph breaks at its space. Four rows take 48
  // of the 50 pixels; a fifth would need 60, so the third paragraph begins the second page with
  // its baseline back at 9.
  for (int i = 0; i < 3; ++i) AddPara(u"aa bb");  // two rows each at width 20
  Pag.Paginate(&Doc, 20, false);
  ASSERT_EQ(Doc.GetPages()->Count(), 2) << Placement();
  EXPECT_EQ(Placement(), "0: p0@9 p0@21\n1: p0@33 p0@45\n2: p1@9 p1@21\n");
}

TEST_F(DocPagination, AParagraphBeginningWithAPageBreakPutsItsRowsOnTheNewPage)
{
  AddPara(u"one");
  TQELLogPara* p = Doc.AppendPara();
  // The break goes in before the text so that it is the paragraph's first run. The expected
  // placement has a single row for this paragraph, so the break leaves no empty row behind on the
  // first page.
  p->GetCharRuns()->AddBreak(acrbtPageBreak);
  AddRun(p, u"two");
  AddPara(u"three");
  Pag.Paginate(&Doc, 200, false);
  ASSERT_EQ(Doc.GetPages()->Count(), 2);
  EXPECT_EQ(Placement(), "0: p0@9\n1: p1@9\n2: p1@21\n");
}

TEST_F(DocPagination, ARowTallerThanThePageStaysOnItsPage)
{
  TQELLogPara* p = AddPara(u"W");
  AddPara(u"x");  // before the size is set: a new run takes its formatting from the run before
  p->GetItems(0)->AddCHPX()->SetSize(100);  // 75 pixels of ascent on a 50-pixel page
  // A row of this height fits on no page, so moving it on to the next one would go on without end.
  // It has to be accepted where it is, and only the following paragraph moves.
  const auto t0 = std::chrono::steady_clock::now();
  Pag.Paginate(&Doc, 200, false);
  EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(5));
  ASSERT_EQ(Doc.GetPages()->Count(), 2);
  EXPECT_EQ(Placement(), "0: p0@75\n1: p1@9\n");
}

TEST_F(DocPagination, SaveAndRestoreDevice)
{
  qeltest::TTraceGDI other(144);
  AddPara(u"ab");
  // From here the paginator measures with the other device until RestoreGDI(), so that device must
  // live until then. Two characters of 6 points are 24 pixels at 144 per inch and 12 on the
  // fixture's own device.
  Pag.SaveGDI(&other);
  Pag.Paginate(&Doc, 200, false);
  EXPECT_FLOAT_EQ(Doc.GetLogParas()->First()->GetRows()->First()->FWidth, 24);  // 12 pt at 144 ppi
  Pag.RestoreGDI();
  Pag.Paginate(&Doc, 200, false);
  EXPECT_FLOAT_EQ(Doc.GetLogParas()->First()->GetRows()->First()->FWidth, 12);
}

// A paragraph "<AText>" followed by a simple field run of AType whose
// instruction is AInstr and whose shown text is "old".
TQELCharRunSimpleField* AddFieldPara(DocPagination& F, const std::u16string& AText, const std::u16string& AInstr,
                                     TQELSimpleFieldType AType)
{
  TQELLogPara* p = F.AddPara(AText);
  TQELCharRunSimpleField* run = p->GetCharRuns()->AddSimpleField(nullptr, new TQELSimpleField(AInstr, AType), true);
  // This earlier result lets a test tell a field that was evaluated from one that was left alone.
  run->SetText(u"old");
  return run;
}

TEST_F(DocPagination, FieldsAreEvaluatedBeforeTheyAreMeasured)
{
  Doc.GetDocumentProps()->FAuthor = u"abc de";
  Doc.GetDocumentProps()->FFilename = u"/some/folder/report.docx";
  struct Case {
    const char16_t* Instr;
    TQELSimpleFieldType Type;
    const char* Text;
  } cases[] = {
      {u"AUTHOR \\* Upper", asftAuthor, "ABC DE"},
      {u"AUTHOR \\* Lower", asftAuthor, "abc de"},
      {u"AUTHOR \\* FirstCap", asftAuthor, "Abc De"},
      {u"PAGE", asftPage, "88"},
      {u"NUMPAGES", asftNumpages, "88"},
      {u"FILENAME", asftFilename, "report.docx"},
      {u"REF nowhere", asftRef, "old"},
      // A kind the layout cannot compute keeps the result it holds.
      {u"SOMETHING ELSE", asftUnknown, "old"},
  };
  // Runs, cases and paragraphs share one index, since each case adds exactly one paragraph to an
  // empty document. The eight rows fill only two pages, so the 88 expected for PAGE and NUMPAGES
  // is not the real number at this stage.
  std::vector<TQELCharRunSimpleField*> runs;
  for (const Case& c : cases) runs.push_back(AddFieldPara(*this, u"x", c.Instr, c.Type));
  Pag.Paginate(&Doc, 500, false);
  for (size_t i = 0; i < runs.size(); ++i) {
    SCOPED_TRACE(U8(cases[i].Instr));
    EXPECT_EQ(U8(runs[i]->GetText()), cases[i].Text);
    // The row was broken with the result: "x" and the field's text.
    const TQELPhyRow* row = static_cast<TQELLogPara*>(Doc.GetLogParas()->GetItems(int32_t(i)))->GetRows()->First();
    // The width shows which text was measured: x with 88 is 18 pixels, while breaking the row with
    // the earlier "old" would have left 24.
    EXPECT_FLOAT_EQ(row->FWidth, 6.0f * float(1 + std::string(cases[i].Text).size()));
  }
}

TEST_F(DocPagination, LegalOutlineNumbers)
{
  std::vector<TQELCharRunSimpleField*> runs;
  for (int32_t level : {0, 1, 1, 0, 1}) {
    TQELCharRunSimpleField* run = AddFieldPara(*this, u"", u"AUTONUMLGL", asftAutonumLGL);
    // The level goes on the last paragraph, which is the one AddFieldPara has just appended. These
    // paragraphs get no list level; the field takes its number from the outline level.
    static_cast<TQELLogPara*>(Doc.GetLogParas()->Last())->AddPAPX()->SetOutlineLevel(level);
    runs.push_back(run);
  }
  // Counters kept from the first pass would make the second begin with 3. instead of 1.
  for (int pass = 0; pass < 2; ++pass) {  // the counters restart with every pagination
    Pag.Paginate(&Doc, 500, false);
    std::vector<std::string> texts;
    for (TQELCharRunSimpleField* r : runs) texts.push_back(U8(r->GetText()));
    EXPECT_EQ(texts, (std::vector<std::string>{"1.", "1.1.", "1.2.", "2.", "2.1."}));
  }
}

TEST(FieldDatePicture, KeepsTheCaseOfItsLetters)
{
  // 2024-03-05 14:07:09, a Tuesday.
  const TDateTime dt = EncodeDate(2024, 3, 5) + EncodeTime(14, 7, 9, 0);
  // Month 3 and minute 7 differ, so mixing up MM and mm shows. Quoted words are copied though they
  // contain picture letters, h with an am/pm mark turns 14 into 2, and the mark keeps the case it
  // has in the picture.
  struct Case {
    const char16_t* Picture;
    const char* Text;
  } cases[] = {
      {u"dd.MM.yyyy", "05.03.2024"},
      {u"d/M/yy", "5/3/24"},
      {u"HH:mm:ss", "14:07:09"},
      {u"h:mm am/pm", "2:07 pm"},
      {u"h:mm AM/PM", "2:07 PM"},
      {u"'Month' MM 'minute' mm", "Month 03 minute 07"},
      {u"yyyy-MM-dd HH.mm", "2024-03-05 14.07"},
  };
  for (const Case& c : cases) EXPECT_EQ(U8(QELFormatFieldDate(c.Picture, dt)), c.Text) << U8(c.Picture);
}

}  // namespace
