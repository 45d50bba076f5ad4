// Page and column breaks wherever they stand in a paragraph: a break opening
// a paragraph begins a page with the paragraph; a break inside one ends its
// row and the rows after it begin the next page; a break ending one begins
// the page with the item after it, without an empty row. Pages have one
// column, so a column break does the same. Breaks in table cells and in web
// layout begin no page.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "LayoutTestSupport.h"
#include "QEL/document/QELLogPara.h"
#include "QEL/document/QELLogParas.h"
#include "QEL/document/QELLogPhyPosition.h"
#include "QEL/foundation/QELCharRun.h"
#include "QEL/foundation/QELDOP.h"
#include "QEL/foundation/QELTAP.h"
#include "QEL/layout/QELPaginateDoc.h"

namespace {

class LayBreaks : public qeltest::LayoutFixture {
 public:
  TQELClientArea Area;
  TQELPaginatorDoc Pag{&Doc, &Gdi, &Area};

  LayBreaks()
  {
    // 50 pixels of text a page (20 more kept for notes): four rows of 12.
    Area.SetCY1(0);
    Area.SetCY2(70);
  }

  // A paragraph from a pattern: '|' a page break, '#' a column break, '/'
  // a line break, anything else text.
  TQELLogPara* AddPattern(const std::u16string& APattern)
  {
    TQELLogPara* p = Doc.AppendPara();
    std::u16string text;
    auto flush = [&] {
      if (!text.empty()) AddRun(p, text);
      text.clear();
    };
    for (char16_t c : APattern) {
      if (c == u'|' || c == u'#' || c == u'/') {
        flush();
        p->GetCharRuns()->AddBreak(c == u'|' ? acrbtPageBreak : c == u'#' ? acrbtColumn : acrbtLineBreak);
      } else {
        text += c;
      }
    }
    flush();
    return p;
  }

  // Per body item: the page of each of its rows ("p1") and the row's text
  // (breaks shown as '~'); a table lists the rows of its cells.
  std::string Pages()
  {
    std::string s;
    TQELLogParas* paras = Doc.GetLogParas();
    for (int32_t i = 0; i < paras->Count(); ++i) {
      s += std::to_string(i) + ":";
      auto one = [&](TQELLogPara* p) {
        for (int32_t r = 0; r < p->GetRows()->Count(); ++r) {
          TQELPhyRow* row = p->GetRows()->GetItems(r);
          int32_t page = -1;
          for (int32_t g = 0; g < Doc.GetPages()->Count(); ++g)
            if (Doc.GetPages()->GetItems(g)->FRows->IndexOf(row) >= 0) page = g;
          std::u16string t = row->PlainText();
          for (char16_t& c : t)
            if (c < 0x20) c = u'~';
          s += " p" + std::to_string(page) + "'" + U8(t) + "'";
        }
      };
      TQELLogParaItem* item = paras->GetItems(i);
      if (item->Type_() == alptPara) {
        one(static_cast<TQELLogPara*>(item));
      } else {
        auto* table = static_cast<TQELTable*>(item);
        for (int32_t r = 0; r < table->Count(); ++r)
          for (int32_t c = 0; c < table->GetRows(r)->Count(); ++c) {
            TQELLogParas* cell = table->GetRows(r)->GetCells(c)->GetParas();
            for (int32_t k = 0; k < cell->Count(); ++k)
              if (cell->GetItems(k)->Type_() == alptPara) one(static_cast<TQELLogPara*>(cell->GetItems(k)));
          }
      }
      s += "\n";
    }
    return s + std::to_string(Doc.GetPages()->Count()) + " pages";
  }
};

TEST_F(LayBreaks, BreaksBeginPagesWhereverTheyStand)
{
  const struct {
    const char* Name;
    std::vector<std::u16string> Paras;
    const char* Pages;
  } cases[] = {
      {"inside a paragraph: the rows after the break begin the next page",
       {u"one|two", u"three"},
       "0: p0'one~' p1'two'\n1: p1'three'\n2 pages"},
      {"at the end of a paragraph: the next paragraph begins the page, no empty row",
       {u"one|", u"two"},
       "0: p0'one~'\n1: p1'two'\n2 pages"},
      {"opening a paragraph: its text stays on the break's row",
       {u"one", u"|two"},
       "0: p0'one'\n1: p1'~two'\n2 pages"},
      {"a column break on a page of one column",
       {u"one#two"},
       "0: p0'one~' p1'two'\n2 pages"},
      {"two breaks together leave a page with only the second",
       {u"one||two"},
       "0: p0'one~' p1'~' p2'two'\n3 pages"},
      {"a break ending a paragraph and one opening the next",
       {u"one|", u"|two"},
       "0: p0'one~'\n1: p2'~two'\n3 pages"},
      {"a break ending the document begins no page",
       {u"one", u"two|"},
       "0: p0'one'\n1: p0'two~'\n1 pages"},
      {"a line break stays on the page",
       {u"one/two"},
       "0: p0'one~' p0'two'\n1 pages"},
      {"rows before the break that fill the page",
       {u"a/b/c/d|e"},
       "0: p0'a~' p0'b~' p0'c~' p0'd~' p1'e'\n2 pages"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    Reset();
    for (const std::u16string& p : c.Paras) AddPattern(p);
    Pag.Paginate(&Doc, 200, false);
    EXPECT_EQ(Pages(), c.Pages);
  }
}

TEST_F(LayBreaks, ThePageAfterABreakStartsAtTheRowAfterIt)
{
  TQELLogPara* p = AddPattern(u"one two|three");
  Pag.Paginate(&Doc, 200, false);
  ASSERT_EQ(Doc.GetPages()->Count(), 2) << Pages();
  const TQELPhyPage* second = Doc.GetPages()->GetItems(1);
  EXPECT_EQ(second->FFirstPos->FPara, p);
  EXPECT_EQ(second->FFirstPos->FRowIndex, 1);
  EXPECT_EQ(second->FFirstPos->FCharPos, 9);  // "three" begins at character 9
  // The first page ends on the break's row; the second row sits at the top.
  EXPECT_EQ(Doc.GetPages()->GetItems(0)->FLastPos->FRowIndex, 0);
  EXPECT_FLOAT_EQ(p->GetRows()->GetItems(1)->FY, 9);
}

TEST_F(LayBreaks, LayingOutAgainKeepsNoStaleBreak)
{
  // The same paragraph laid out again after its break went: its rows are
  // reused and must not keep ending pages.
  TQELLogPara* p = AddPattern(u"one|two");
  Pag.Paginate(&Doc, 200, false);
  ASSERT_EQ(Doc.GetPages()->Count(), 2);
  p->GetCharRuns()->Delete(1);
  Pag.Paginate(&Doc, 200, false);
  EXPECT_EQ(Pages(), "0: p0'onetwo'\n1 pages");
}

TEST_F(LayBreaks, BreaksInTableCellsAndInWebLayoutBeginNoPage)
{
  // A cell's break ends its row but not the page.
  AddPattern(u"before");
  TQELTable* table = Doc.GetLogParas()->AddTable(1, 1);
  table->GetRows(0)->GetCells(0)->SetWidth(100);
  TQELLogParas* cell = table->GetRows(0)->GetCells(0)->GetParas();
  TQELLogPara* inCell = cell->Count() > 0 ? static_cast<TQELLogPara*>(cell->GetItems(0)) : cell->AppendPara();
  AddRun(inCell, u"a");
  inCell->GetCharRuns()->AddBreak(acrbtPageBreak);
  AddRun(inCell, u"b");
  AddPattern(u"after");
  Pag.Paginate(&Doc, 200, false);
  EXPECT_EQ(Pages(), "0: p0'before'\n1: p0'a~' p0'b'\n2: p0'after'\n1 pages");

  // Web layout is one page, breaks or not.
  Reset();
  AddPattern(u"one|two");
  AddPattern(u"|three|");
  AddPattern(u"four");
  Doc.GetDOP()->FWebLayout = true;
  Pag.Paginate(&Doc, 200, false);
  EXPECT_EQ(Doc.GetPages()->Count(), 1) << Pages();
  Doc.GetDOP()->FWebLayout = false;
}

}  // namespace
