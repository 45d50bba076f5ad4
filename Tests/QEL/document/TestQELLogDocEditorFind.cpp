/*
 * Runs find and replace over short paragraphs and one table cell, checking where matches start,
 * what a replacement leaves behind and when a search ends. The fixture supplies the document, its
 * selection list and its caret, and the find object belongs to that document. A search is set up
 * with BeginFind, BeginFindUI or BeginReplaceUI and then moved on with FindNext, whose result is
 * read from the current position or current selection. FindAll and ReplaceAll cover the whole body
 * in one call. Positions count from 1, where 1 stands before the first character.
 */
#include "QEL/document/QELLogDocEditor.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Platform/QELException.h"
#include "QEL/document/EditorFixture.h"

namespace {

class EditorFindTest : public EditorFixture {
 protected:
  // The base fixture is built before this initialiser runs. The pointer is the document's own
  // object, so no test deletes it.
  TQELFindReplaceText* Find = Doc.GetFindReplace();

  // Where each selection of ASels starts: paragraph text and position.
  static std::vector<std::pair<std::u16string, int32_t>> Starts(const TQELLogSelections* ASels)
  {
    std::vector<std::pair<std::u16string, int32_t>> r;
    for (int32_t i = 0; i < ASels->Count(); ++i)
      r.emplace_back(ASels->GetItems(i)->GetFirst()->FPara->GetText(), ASels->GetItems(i)->GetFirst()->FCharPos);
    return r;
  }

  // "A cat here", a 1 x 1 table whose cell says "one cat", "last cat";
  // answers the cell's paragraph.
  TQELLogPara* CellWithCat()
  {
    return BodyWithTable(u"A cat here", 1, 1, u"one cat", u"last cat")->GetCells(0, 0)->GetParas()->GetParas(0);
  }
};

TEST_F(EditorFindTest, FindAllReachesIntoTableCells)
{
  TQELLogPara* cell = CellWithCat();
  // With nullptr for the list the matches land in the editor's own selections, which is why Sels
  // is counted next.
  EXPECT_TRUE(Find->FindAll(u"cat", nullptr));
  ASSERT_EQ(Sels->Count(), 3);
  for (int32_t i = 0; i < 3; ++i) EXPECT_EQ(Sels->GetItems(i)->GetPlainText(), u"cat");
  // Matches come in document order, so the cell's match sits between those of the two body
  // paragraphs. "one " takes positions 1 to 4, which puts "cat" at 5.
  EXPECT_EQ(Sels->GetItems(1)->GetFirst()->FPara, cell);
  EXPECT_EQ(Sels->GetItems(1)->GetFirst()->FCharPos, 5);

  // Into a list of the caller's; nothing found leaves it empty.
  TQELLogSelections mine;
  EXPECT_TRUE(Find->FindAll(u"CAT", &mine));
  EXPECT_EQ(mine.Count(), 3);
  TQELLogSelections none;
  EXPECT_FALSE(Find->FindAll(u"dog", &none));
  EXPECT_EQ(none.Count(), 0);
}

TEST_F(EditorFindTest, ReplaceAllReplacesLastToFirst)
{
  struct Case {
    const char* Name;
    bool MatchCase, WholeWords;
    const char16_t* Text;
    const char16_t* FindText;
    const char16_t* ReplaceText;
    // Replacements in one paragraph. The body holds the text twice, so the totals checked below
    // are double this.
    int32_t Count;
    const char16_t* Expected;
  };
  // Matches do not overlap: "aaaa" holds "aa" at 1 and at 3, giving "bb". New text is not searched
  // again, or replacing "a" by "aa" would never end.
  const Case cases[] = {
      {"longer word twice", false, false, u"the cat saw a cat", u"cat", u"tiger", 2, u"the tiger saw a tiger"},
      {"case ignored", false, false, u"Cat and CAT", u"cat", u"dog", 2, u"dog and dog"},
      {"case matched", true, false, u"Cat and cat", u"cat", u"dog", 1, u"Cat and dog"},
      {"whole words", false, true, u"cat catalog cat", u"cat", u"x", 2, u"x catalog x"},
      {"shorter", false, false, u"aaaa", u"aa", u"b", 2, u"bb"},
      {"holds the search text", false, false, u"a-a", u"a", u"aa", 2, u"aa-aa"},
      {"nothing found", false, false, u"abc", u"z", u"y", 0, u"abc"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    Doc.Clear();
    Doc.AppendPara(c.Text);
    Doc.AppendPara(c.Text);
    Caret->Assign(Para(1), 3);
    // Both options are set for every case because the find object outlives Doc.Clear and would
    // carry over the values of the case before.
    Find->SetOptMatchCase(c.MatchCase);
    Find->SetOptWholeWordsOnly(c.WholeWords);
    Find->BeginReplaceUI(c.FindText, c.ReplaceText);
    EXPECT_EQ(Find->ReplaceAll(), 2 * c.Count);  // from the top, whatever the caret
    EXPECT_EQ(Find->GetLastReplace(), 2 * c.Count);
    EXPECT_EQ(Para(0)->GetText(), c.Expected);
    EXPECT_EQ(Para(1)->GetText(), c.Expected);
    EXPECT_FALSE(Sels->HasSelection());
    EXPECT_TRUE(Doc.GetDirty());
  }
}

TEST_F(EditorFindTest, SearchRangeEndsTheSearch)
{
  Doc.AppendPara(u"x1 x2 x3");
  Doc.AppendPara(u"x4");
  // The range's end limits where a match may start, not where it ends. In "x1 x2 x3" the matches
  // start at 1, 4 and 7; with the range 2 to 4 only the one at 4 counts, though it reaches to 5.
  TQELLogSelection* range = Find->GetSearchRange();
  range->GetFirst()->Assign(Para(0), 2);
  range->GetLast()->Assign(Para(0), 4);

  Find->BeginFind(u"x");
  ASSERT_TRUE(Find->FindNext());
  EXPECT_EQ(Find->GetCurrSel()->GetFirst()->FCharPos, 4);
  EXPECT_EQ(Find->GetCurrSel()->GetLast()->FCharPos, 5);
  EXPECT_FALSE(Find->FindNext());  // x3 lies after the range
  EXPECT_FALSE(Find->GetLastFound());
  EXPECT_FALSE(Find->GetCurrPos()->Assigned());

  TQELLogSelections found;
  Find->BeginFind(u"x");
  // This form takes its text from BeginFind and still keeps to the search range.
  EXPECT_TRUE(Find->FindAll(&found));
  EXPECT_EQ(Starts(&found), (std::vector<std::pair<std::u16string, int32_t>>{{u"x1 x2 x3", 4}}));
}

TEST_F(EditorFindTest, FindNextAfterTheLastMatchStartsAgainAtTheCaret)
{
  Doc.AppendPara(u"ab ab");
  Doc.AppendPara(u"ab");
  Find->BeginFind(u"ab");
  std::vector<std::pair<std::u16string, int32_t>> hits;
  while (Find->FindNext()) hits.emplace_back(Find->GetCurrPos()->FPara->GetText(), Find->GetCurrPos()->FCharPos);
  EXPECT_EQ(hits, (std::vector<std::pair<std::u16string, int32_t>>{{u"ab ab", 1}, {u"ab ab", 4}, {u"ab", 1}}));
  EXPECT_FALSE(Find->GetLastFound());

  // The failed search has ended but its text is kept, so FindNext needs no new BeginFind. From
  // caret 4 it takes the match at 4 and not the one at 1.
  Caret->Assign(Para(0), 4);
  ASSERT_TRUE(Find->FindNext());
  EXPECT_EQ(Find->GetCurrPos()->FPara, Para(0));
  EXPECT_EQ(Find->GetCurrPos()->FCharPos, 4);
  EXPECT_TRUE(Find->GetLastFound());
}

TEST_F(EditorFindTest, BeginFindUIStartsAtTheOnlySelectionElseAtTheCaret)
{
  Doc.AppendPara(u"ab ab ab ab");
  Caret->Assign(Para(0), 8);
  struct Case {
    int32_t Selections;
    int32_t FirstHit;
  };
  // Matches start at 1, 4, 7 and 10. The caret at 8 leads to 10; a single selection starting at 3
  // leads to 4; two selections are ambiguous, so the caret decides again.
  for (const Case& c : {Case{0, 10}, Case{1, 4}, Case{2, 10}}) {
    SCOPED_TRACE(c.Selections);
    Sels->Clear();
    for (int32_t i = 0; i < c.Selections; ++i) {
      TQELLogSelection* s = Sels->TQELLogSelections::Add();
      s->GetFirst()->Assign(Para(0), 3 + i);
      s->GetLast()->Assign(Para(0), 6);
    }
    Find->BeginFindUI(u"ab");
    ASSERT_TRUE(Find->FindNext());
    EXPECT_EQ(Find->GetCurrPos()->FCharPos, c.FirstHit);
  }
}

TEST_F(EditorFindTest, ReplaceGoesOnAfterTheNewText)
{
  Doc.AppendPara(u"a cat, a cat");
  Find->BeginReplaceUI(u"cat", u"cats");
  ASSERT_TRUE(Find->FindNextAndSelect());
  EXPECT_EQ(Sels->First()->GetPlainText(), u"cat");
  Find->Replace();
  EXPECT_EQ(Para(0)->GetText(), u"a cats, a cat");
  // "cats" fills positions 3 to 6, so the caret stands at 7, right behind it. The second "cat"
  // moves from 10 to 11.
  EXPECT_EQ(Caret->FCharPos, 7);
  EXPECT_FALSE(Sels->HasSelection());
  // The replacement holds the search text: the next match is the old second one.
  ASSERT_TRUE(Find->FindNext());
  EXPECT_EQ(Find->GetCurrPos()->FCharPos, 11);
  Find->Replace();
  EXPECT_EQ(Para(0)->GetText(), u"a cats, a cats");
  EXPECT_FALSE(Find->FindNext());
}

TEST_F(EditorFindTest, RestartWithEmptyTextOnlyEndsTheSearch)
{
  Doc.AppendPara(u"abc abc");
  Find->BeginFind(u"");
  EXPECT_FALSE(Find->FindNext());
  EXPECT_EQ(Para(0)->FFind, nullptr);

  Find->BeginFind(u"abc");
  ASSERT_TRUE(Find->FindNext());
  // A running search keeps state on the paragraph it stands in. Restarting with empty text must
  // release it.
  ASSERT_NE(Para(0)->FFind, nullptr);
  Find->BeginFind(u"");
  TQELLogPos elsewhere(Para(0), 5);
  Find->Restart(&elsewhere);
  EXPECT_EQ(Para(0)->FFind, nullptr);
  EXPECT_EQ(Find->GetCurrPos()->FCharPos, 1);  // not moved to APos
  EXPECT_FALSE(Find->GetLastFound());
}

TEST_F(EditorFindTest, WildcardsAreRefused)
{
  Doc.AppendPara(u"abc");
  Find->SetOptWildcards(true);
  EXPECT_TRUE(Find->GetOptWildcards());
  // The option itself can be set; the refusal comes only when a search begins. The same object
  // works again once the option is off.
  EXPECT_THROW(Find->BeginFind(u"a*"), QELException);
  Find->SetOptWildcards(false);
  Find->BeginFind(u"b");
  EXPECT_TRUE(Find->FindNext());
}

TEST_F(EditorFindTest, EmptyingTheBodyForgetsTheSearch)
{
  Doc.AppendPara(u"abc abc");
  Find->BeginFind(u"abc");
  ASSERT_TRUE(Find->FindNext());
  Doc.Clear();
  // Clear removes the paragraph the current position pointed into, so the position must be
  // dropped. The search text stays: "abc" is found below without another BeginFind.
  EXPECT_FALSE(Find->GetCurrPos()->Assigned());
  EXPECT_FALSE(Find->FindNext());
  Doc.AppendPara(u"xabc");
  Caret->Assign(Para(0), 1);
  EXPECT_TRUE(Find->FindNext());
  EXPECT_EQ(Find->GetCurrPos()->FCharPos, 2);
}

TEST_F(EditorFindTest, ReplaceSelectionCommand)
{
  Doc.AppendPara(u"hello world");
  Caret->Assign(Para(0), 7);
  // The temporary position lives only to the end of this statement. It extends the selection from
  // the caret at 7 to 12, which covers "world".
  Doc.CmdSelect(zocSelectToPos, std::make_unique<TQELLogPos>(Para(0), 12).get());
  // A search without a match must leave the selection alone, because the next command replaces it.
  Doc.CmdFindReplace(zocFindNext, u"nothing");
  EXPECT_EQ(Para(0)->GetText(), u"hello world");
  Doc.CmdFindReplace(zocReplaceSelection, u"there");
  EXPECT_EQ(Para(0)->GetText(), u"hello there");
}

}  // namespace
