/*
 * Exercises the editor's selection list: growing a range from an anchor, selecting words, tagged
 * text, hyperlinks and whole tables, and running edits on what is selected. Most ranges depend on
 * a shared caret and anchor, so the order is to place the caret, drop the anchor, move the caret
 * and then update. Once such a range enters a table it turns into a selection of cells, which the
 * cells themselves record. Other operations act on the selection, or at the caret without one:
 * bookmarks, formatting, columns, tab stops and changes to table rows and columns.
 */
#include "EditorFixture.h"
#include "QEL/document/QELLogDocEditor.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "QEL/document/QELRevision.h"
#include "QEL/foundation/QELCHP.h"
#include "QEL/foundation/QELCharRun.h"
#include "QEL/foundation/QELErrors.h"
#include "QEL/foundation/QELFields.h"
#include "QEL/foundation/QELSEP.h"
#include "QEL/foundation/QELTabsBorders.h"

namespace {

class EditorSelectionsTest : public EditorFixture {
 protected:

  std::vector<std::u16string> Texts()
  {
    // Texts are listed in the order of the selection list, which the comparisons below rely on.
    std::vector<std::u16string> r;
    for (int32_t i = 0; i < Sels->Count(); ++i) r.push_back(Sels->GetItems(i)->GetPlainText());
    return r;
  }
};

TEST_F(EditorSelectionsTest, SelectionGrowsFromTheAnchorInEitherDirection)
{
  for (const char16_t* t : {u"alpha", u"beta", u"gamma"}) Doc.AppendPara(t);
  Caret->Assign(Para(0), 3);
  // The anchor stays where the caret is now. Each later Update rebuilds the range between it and
  // the caret, so the caret must be moved first.
  Sels->DropAnchor();
  EXPECT_EQ(Sels->FStatus, assUpdating);

  Caret->Assign(Para(2), 2);
  Sels->Update();
  ASSERT_EQ(Sels->Count(), 1);
  EXPECT_TRUE(Sels->GetFirstPos()->Equal(Sels->FAnchor.get()));
  EXPECT_EQ(Sels->GetLastPos()->FPara, Para(2));
  EXPECT_EQ(Sels->GetLastPos()->FCharPos, 2);

  // The caret passes back over the anchor: the range turns round.
  Caret->Assign(Para(0), 1);
  Sels->Update();
  ASSERT_EQ(Sels->Count(), 1);
  // With the anchor at 3 and the caret at 1 the two ends swap, since the first position must come
  // before the last. That selects two characters, "al".
  EXPECT_EQ(Sels->GetFirstPos()->FCharPos, 1);
  EXPECT_EQ(Sels->GetLastPos()->FCharPos, 3);
  EXPECT_EQ(Sels->First()->GetPlainText(), u"al");

  // Back on the anchor nothing is selected.
  Caret->Assign(Para(0), 3);
  Sels->Update();
  EXPECT_FALSE(Sels->HasSelection());
}

TEST_F(EditorSelectionsTest, SmallStateOperations)
{
  Doc.AppendPara(u"one two");
  Doc.AppendPara(u"three");
  Caret->Assign(Para(0), 5);

  Sels->SetToCaret();
  // SetToCaret leaves one empty selection at index 0, so the two added next are items 1 and 2.
  EXPECT_TRUE(Sels->IsEmpty());
  Sels->AddBeginning();
  Sels->AddEnd();
  EXPECT_EQ(Sels->GetItems(1)->GetFirst()->FPara, Para(0));
  EXPECT_EQ(Sels->GetItems(2)->GetLast()->FPara, Para(1));
  Sels->GetItems(1)->GetLast()->Assign(Para(0), 4);  // "one"
  // Only item 1 has been widened, from 1 to 4. The empty ones at the caret and at the end are
  // dropped.
  Sels->ClearEmpty();
  EXPECT_EQ(Texts(), (std::vector<std::u16string>{u"one"}));

  // The word around the caret replaces every selection.
  Caret->Assign(Para(0), 6);
  EXPECT_TRUE(Sels->SelectWordAtCaret(true));
  EXPECT_EQ(Texts(), (std::vector<std::u16string>{u"two"}));
  EXPECT_EQ(Sels->Add(0, 5), nullptr);  // no such paragraph
  Sels->TableInsertRow(true);           // outside a table: nothing
  EXPECT_EQ(Sels->Count(), 1);
}

TEST_F(EditorSelectionsTest, SelectionFollowsTheCurrentRevision)
{
  Doc.AppendPara(u"keep ");
  // The revision is put on this run alone. "keep " takes positions 1 to 5, so "new" runs from 6 to
  // 9.
  Para(0)->AppendTextUncond(nullptr, u"new")->AddRevision(Doc.MakeRevision(artInsert));
  Para(0)->AppendTextUncond(nullptr, u" end");
  TQELLogPos start(Para(0), 1);
  // The iteration has to find a current revision before UpdateFromRevision has something to
  // select.
  ASSERT_TRUE(Doc.GetRevision()->BeginIterate(&start, true));

  for (bool caretLast : {true, false}) {
    Sels->AddBeginning();  // more than one selection: the list starts over
    Sels->AddEnd();
    Sels->UpdateFromRevision(caretLast);
    EXPECT_EQ(Texts(), (std::vector<std::u16string>{u"new"}));
    // The flag decides which end the caret takes, and the anchor gets the other one: 9 and 6, or 6
    // and 9.
    EXPECT_EQ(Caret->FCharPos, caretLast ? 9 : 6);
    EXPECT_EQ(Sels->FAnchor->FCharPos, caretLast ? 6 : 9);
  }
}

TEST_F(EditorSelectionsTest, GrowingIntoATableSelectsWholeRows)
{
  Doc.AppendPara(u"before");
  TQELTable* t = Doc.GetLogParas()->AddTable(2, 3);
  Doc.AppendPara(u"after");
  Caret->Assign(Para(0), 1);
  Sels->DropAnchor();
  // The anchor lies outside the table, so part of a row cannot be selected. The anchor cell
  // becomes the first cell of the table, and rows 0 and 1 are taken in full, while row 2 stays
  // out.
  Caret->Assign(t->GetCells(1, 1)->GetParas()->First(), 1);
  Sels->Update();

  EXPECT_TRUE(Sels->GetCellMode());
  EXPECT_EQ(Caret->FCell, t->GetCells(1, 1));
  EXPECT_EQ(Sels->FAnchorCell, t->GetCells(0, 0));
  for (int32_t row = 0; row < 3; ++row)
    for (int32_t col = 0; col < 2; ++col) {
      SCOPED_TRACE(row * 10 + col);
      EXPECT_EQ(t->GetCells(col, row)->GetSelected(), row <= 1);
    }

  // Clearing ends the cell selection.
  Sels->Clear();
  EXPECT_FALSE(Sels->GetCellMode());
  EXPECT_EQ(Sels->FAnchorCell, nullptr);
  EXPECT_FALSE(t->GetCells(0, 0)->GetSelected());
}

TEST_F(EditorSelectionsTest, TagPairsAreFoundAndTheScanAlwaysEnds)
{
  struct Case {
    const char16_t* Text;
    const char16_t* Start;
    const char16_t* End;
    std::vector<std::u16string> Found;
  } cases[] = {
      {u"a <<x>> b <<yy>>", u"<<", u">>", {u"<<x>>", u"<<yy>>"}},
      {u"open <<x but never closed", u"<<", u">>", {}},
      {u"#a#b#", u"#", u"#", {u"#a#", u"#b#"}},  // equal tags
      {u"[a[]", u"[", u"[]", {u"[a[]"}},           // the end tag holds the start tag
      {u"no tags", u"", u">>", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.Text, c.Text + std::char_traits<char16_t>::length(c.Text)));
    Doc.SetPlainText(c.Text);
    Sels->Clear();
    // A closing tag can open the next match: in "#a#b#" the middle sign ends the first range and
    // starts the second. An empty start tag finds nothing.
    Sels->SelectBetweenTags(c.Start, c.End);
    EXPECT_EQ(Texts(), c.Found);
  }

  // Paragraphs inside table cells are scanned too.
  Doc.SetPlainText(u"top {a}");
  TQELTable* t = Doc.GetLogParas()->AddTable(1, 1);
  t->GetCells(0, 0)->GetParas()->First()->AppendPlainText(u"cell {b}");
  Doc.AppendPara(u"end {c}");
  Sels->Clear();
  Sels->SelectBetweenTags(u"{", u"}");
  EXPECT_EQ(Texts(), (std::vector<std::u16string>{u"{a}", u"{b}", u"{c}"}));
}

TEST_F(EditorSelectionsTest, BookmarksFromTagsGetFreeNames)
{
  Doc.SetPlainText(u"[w] and [w] and [w]");
  // Taken before: the second range's numbered name.
  Doc.AppendBookmark(u"bm_w2");
  // The names are the prefix and the text between the tags, so all three ranges ask for bm_w. The
  // first gets it; the second has to skip the taken bm_w2 and becomes bm_w3.
  Sels->MakeBookmarksFromTags(u"[", u"]", u"bm_");
  EXPECT_FALSE(Sels->HasSelection());
  for (const char16_t* name : {u"bm_w", u"bm_w3"}) {
    TQELBookmark* bm = Doc.GetBookmarks()->Find(name);
    // Five units are copied: all of bm_w3, or bm_w with its closing zero. A shorter name in the
    // list would be read past its end.
    ASSERT_NE(bm, nullptr) << std::string(name, name + 5);
    EXPECT_EQ(bm->GetPlainText(), u"[w]");
  }
  // One bookmark made beforehand and one for each of the three ranges.
  EXPECT_EQ(Doc.GetBookmarks()->Count(), 4);
  EXPECT_EQ(Para(0)->GetText(), u"[w] and [w] and [w]");
}

TEST_F(EditorSelectionsTest, FindHyperlinksGroupsRunsOfOneHyperlink)
{
  Doc.AppendPara(u"see ");
  TQELLogPara* p = Para(0);
  AppendHyperlink(p, u"http://a.example/", u"A");
  AppendHyperlink(p, u"http://b.example/", u"B");
  p->AppendTextUncond(nullptr, u" and ");  // a run of its own, outside the link
  AppendHyperlink(p, u"http://a.example/", u"again");
  Doc.GetLogParas()->AddTable(1, 1);  // tables are passed over

  // Empty text matches all hyperlinks. "A" and "B" touch but have different targets, so they stay
  // apart; "again" shares its target with "A" but other text lies between them.
  Sels->FindHyperlinks(u"");
  EXPECT_EQ(Texts(), (std::vector<std::u16string>{u"A", u"B", u"again"}));
  Sels->Clear();
  Sels->FindHyperlinks(u"http://a.example/");
  EXPECT_EQ(Texts(), (std::vector<std::u16string>{u"A", u"again"}));
}

TEST_F(EditorSelectionsTest, SelectAllAndTableSelect)
{
  Doc.AppendPara(u"one");
  Doc.AppendPara(u"two");
  Sels->SelectAll();
  ASSERT_EQ(Sels->Count(), 1);
  EXPECT_EQ(Sels->GetFirstPos()->FPara, Para(0));
  EXPECT_EQ(Sels->GetLastPos()->FPara, Para(1));
  EXPECT_EQ(Sels->GetLastPos()->FCharPos, Para(1)->EndOfParaPos());
  // The caret does not follow the end of the range: it goes to the end of the first paragraph.
  EXPECT_EQ(Caret->FPara, Para(0));
  EXPECT_EQ(Caret->FCharPos, Para(0)->EndOfParaPos());

  TQELTable* t = Doc.GetLogParas()->AddTable(2, 2);
  Sels->Clear();
  // The index counts tables, not places in the body, so 0 is the only valid one here.
  EXPECT_FALSE(Sels->TableSelect(1));
  EXPECT_TRUE(Sels->TableSelect(0));
  EXPECT_EQ(Caret->FPara, t->GetCells(0, 0)->GetParas()->First());
  Sels->TableSelect(0, 0, 1, 99);  // rows clamped to the table
  EXPECT_EQ(Caret->FPara, t->GetCells(1, 1)->GetParas()->First());
  EXPECT_TRUE(t->GetCells(1, 1)->GetSelected());
  EXPECT_TRUE(Sels->CanMergeCells());
}

TEST_F(EditorSelectionsTest, BookmarksFieldsAndFormatting)
{
  Doc.AppendPara(u"hello world");
  Caret->Assign(Para(0), 7);
  TQELBookmark* atCaret = Sels->MakeBookmark(u"AtCaret");
  ASSERT_NE(atCaret, nullptr);
  EXPECT_EQ(Sels->MakeBookmark(u"AtCaret"), nullptr);  // the name is in use

  // Selects paragraph 0, and the next two lines narrow the range to positions 1 to 6, which is
  // "hello".
  Sels->Add(0, 0);
  Sels->First()->GetFirst()->Assign(Para(0), 1);
  Sels->First()->GetLast()->Assign(Para(0), 6);
  TQELBookmark* over = Sels->MakeBookmark(u"Over");
  ASSERT_NE(over, nullptr);
  EXPECT_EQ(over->GetPlainText(), u"hello");

  TQELCHPX bold(Doc.GetMasterCHP());
  bold.SetBold(true);
  Sels->Format(&bold);
  EXPECT_TRUE(Sels->First()->GetFirst()->Get_CHPX()->GetBold());

  AppendFormFieldText(Para(0), u"f1", 10, u"x");
  AppendFormFieldCheckBox(Para(0), u"f2", true);
  EXPECT_EQ(Sels->CollectFormFields(), 2);
  EXPECT_EQ(Sels->GetFormFields()->GetItems(1)->FName, u"f2");
  // Clearing the selections also drops the list of collected form fields.
  Sels->Clear();
  EXPECT_EQ(Sels->GetFormFields()->Count(), 0);
}

TEST_F(EditorSelectionsTest, TableStructureFollowsTheCaret)
{
  Doc.AppendPara(u"x");
  TQELTable* t = Doc.GetLogParas()->AddTable(2, 3);
  Caret->Assign(t->GetCells(1, 0)->GetParas()->First(), 1);
  Sels->TableInsertCol(true);
  // The new column takes index 1, the caret's place, and pushes the old one to the right.
  EXPECT_EQ(t->GetRows(0)->Count(), 3);
  // The whole new column is selected, the caret at its foot.
  EXPECT_EQ(Caret->FPara, t->GetCells(1, 2)->GetParas()->First());
  for (int32_t row = 0; row < 3; ++row) EXPECT_TRUE(t->GetCells(1, row)->GetSelected());

  // Rows between anchor and caret go; the caret keeps its column and row.
  Sels->Clear();
  Caret->Assign(t->GetCells(0, 0)->GetParas()->First(), 1);
  Sels->DropAnchor();
  Caret->Assign(t->GetCells(0, 1)->GetParas()->First(), 1);
  Sels->TableDeleteRow();
  // Rows 0 and 1 are gone, and the former third row is now row 0.
  EXPECT_EQ(t->Count(), 1);
  EXPECT_FALSE(Sels->HasSelection());
  EXPECT_EQ(Caret->FPara, t->GetCells(0, 0)->GetParas()->First());

  Sels->TableRowHeight(0, 33);
  Sels->TableRowHeight(5, 44);  // no such row: nothing
  EXPECT_EQ(t->GetRows(0)->FAHeight, 33);

  // Deleting the last columns, the caret never stands in a freed cell; the
  // emptied table goes and the caret lands beside it.
  Sels->TableDeleteCol(false);
  Sels->TableDeleteCol(false);
  // Three columns were left, so this call removes the last one and the table with it. The pointer
  // t must not be used from here on.
  Sels->TableDeleteCol(false);
  EXPECT_EQ(Doc.GetLogParas()->Count(), 1);
  ASSERT_NE(Caret->FPara, nullptr);
  EXPECT_EQ(Caret->FPara->GetParas(), Doc.GetLogParas());
}

TEST_F(EditorSelectionsTest, ColumnCountsAreLimitedAndMinusOneWithASelection)
{
  Doc.AppendPara(u"text");
  Caret->Assign(Para(0), 1);
  EXPECT_EQ(Sels->GetColumns(), 1);
  struct Case {
    int32_t Asked, Got;
  } cases[] = {{0, 1}, {100, 45}, {36, 36}, {2, 2}, {1, 1}};
  // The count is held between 1 and 45: 0 becomes 1 and 100 becomes 45.
  for (const Case& c : cases) {
    Sels->SetColumns(c.Asked);
    EXPECT_EQ(Sels->GetColumns(), c.Got) << c.Asked;
  }
  Sels->AddCaret();
  EXPECT_EQ(Sels->GetColumns(), -1);
}

TEST_F(EditorSelectionsTest, ColumnsForPartOfAParagraphMakeAContinuousSection)
{
  Doc.AppendPara(u"alpha beta gamma");
  Caret->Assign(Para(0), 1);
  Sels->Add(0, 0);
  Sels->First()->GetFirst()->Assign(Para(0), 7);
  Sels->First()->GetLast()->Assign(Para(0), 11);
  Sels->SetColumns(2);
  // "beta" fills positions 7 to 10, so the paragraph is cut at 7 and at 11 into three.
  ASSERT_EQ(Doc.GetLogParas()->Count(), 3);
  TQELLogPara* mid = Para(1);
  EXPECT_EQ(mid->GetText(), u"beta");
  ASSERT_NE(mid->GetSEP(), nullptr);
  EXPECT_EQ(mid->GetSEP()->FType, astContinous);
  EXPECT_EQ(mid->GetSEP()->FCols->Count(), 2);
  // The text after the range needs a section of its own, or it would run on in the two columns.
  ASSERT_NE(Para(2)->GetSEP(), nullptr);
  EXPECT_EQ(Para(2)->GetSEP()->FType, astContinous);
  EXPECT_EQ(Caret->FPara, mid);
}

TEST_F(EditorSelectionsTest, TabStopsSharedByTheSelectedParagraphs)
{
  for (const char16_t* t : {u"one", u"two", u"three"}) Doc.AppendPara(t);
  TQELTabStops tabs;
  tabs.Add(std::vector<double>{36, 72});
  Sels->Add(0, 1);
  Sels->SetTabStops(&tabs);
  ASSERT_NE(Para(1)->GetTabStops(), nullptr);
  EXPECT_EQ(Para(1)->GetTabStops()->Count(), 2);
  // Only paragraphs 0 and 1 were selected, so the third has no tab stops of its own, not even an
  // empty list.
  EXPECT_EQ(Para(2)->GetTabStops(), nullptr);

  Para(1)->GetTabStops()->Delete(1);  // the second keeps only 36
  TQELTabStops shared;
  // Only stops that the paragraphs share are kept: 36 and 72 in the first against 36 in the second
  // leaves 36.
  Sels->GetEqualTabStops(&shared);
  ASSERT_EQ(shared.Count(), 1);
  EXPECT_EQ(shared.GetItems(0)->FPosition, 36);

  // A paragraph without own stops ends the walk with what was kept so far.
  Sels->Clear();
  Sels->Add(0, 2);
  TQELTabStops upTo;
  Sels->GetEqualTabStops(&upTo);
  // The first two paragraphs leave 36, and the third, without a list, does not reduce that to
  // none.
  EXPECT_EQ(upTo.Count(), 1);
}

}  // namespace
