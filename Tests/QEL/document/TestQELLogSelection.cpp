/*
 * Checks selections, which are pairs of a first and a last position kept in a TQELLogSelections
 * list, and the editing commands that run through them. A typical test fills Paras with text, adds
 * selections by paragraph and character position, runs a command and compares the paragraph texts
 * and the remaining positions. Selections added to the same list are siblings, so an edit through
 * one has to shift the others. A second fixture adds two tables for cases where the ends lie in
 * cells or on both sides of a container. Positions start at 1, and the last position is exclusive.
 */
#include "QEL/document/QELLogParas_Selection.h"

#include <gtest/gtest.h>

#include "Platform/QELException.h"
#include "QEL/foundation/QELGraphics.h"
#include "QEL/foundation/QELNumbering.h"
#include "QEL/foundation/QELRevisionData.h"
#include "QEL/foundation/RootDataFixture.h"
#include "QEL/document/BodyFixture.h"

namespace {

// For traces: the ASCII of a UTF-16 text.
std::string Narrow(const char16_t* S) { return std::string(S, S + std::char_traits<char16_t>::length(S)); }

// Holds an empty document body, its numberings and one list of selections. Paras and Body refer to
// each other, so the link back is set in the constructor body, once both exist.
class SelectionTest : public ::testing::Test {
 protected:
  TTestRoot Doc;
  TQELNumberings Numberings;
  TTestBody Body;
  TQELLogParas Paras{&Doc.Root, &Body};
  TQELLogSelections Sels;

  SelectionTest()
  {
    Body.P = &Paras;
    // The root merely points to Numberings. The list commands in the tests below create their
    // numberings through this root.
    Doc.Root.FNumberings = &Numberings;
  }
  // The destructor body runs before any member is destroyed, so the selections let go of their
  // paragraphs while Paras is still alive.
  ~SelectionTest() override { Sels.Clear(); }

  TQELLogPara* Para(int32_t I) const { return Paras.GetParas(I); }
  // Paragraph texts, each in angle brackets.
  std::u16string Texts() const
  {
    // Walks the items by index and asks for the type first, because a table takes up an index just
    // like a paragraph does.
    std::u16string s;
    for (int32_t i = 0; i < Paras.Count(); ++i)
      s += Paras.GetItems(i)->Type_() == alptPara ? u"<" + Para(i)->GetText() + u">" : u"<table>";
    return s;
  }
  // The list keeps the new selection, so every call adds one more sibling that later edits may
  // shift. Tests that depend on the number of selections clear the list first.
  TQELLogSelection* Sel(TQELLogParaItem* P1, int32_t CP1, TQELLogParaItem* P2, int32_t CP2)
  {
    return Sels.Add(P1, CP1, P2, CP2);
  }
  static std::u16string Text(const TQELLogSelection* S) { return S->GetPlainText(); }
  // Gives both character positions without their paragraphs; a test that cares about the paragraph
  // checks FPara separately.
  static std::pair<int32_t, int32_t> Span(const TQELLogSelection* S)
  {
    return {S->GetFirst()->FCharPos, S->GetLast()->FCharPos};
  }
};

TEST_F(SelectionTest, LengthAndPlainText)
{
  Paras.SetFileText(u"abcdefgh\rabc\rxyz\rlast");
  struct Case {
    // Len is the last position minus the first, whatever the paragraphs: from 8 in one to 3 in a
    // later one it is -5, though the text has many characters. It cannot serve as a character
    // count across paragraphs.
    int32_t P1, CP1, P2, CP2, Len;
    const char16_t* Text;
  } cases[] = {
      {0, 3, 0, 7, 4, u"cdef"},
      {0, 4, 0, 4, 0, u""},
      {1, 3, 2, 2, -1, u"c\r\nx"},
      // Ending at the paragraph mark keeps the whole last paragraph.
      {1, 2, 2, 4, 2, u"bc\r\nxyz"},
      {0, 8, 3, 3, -5, u"h\r\nabc\r\nxyz\r\nla"},
      {1, 1, 3, 1, 0, u"abc\r\nxyz\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Narrow(c.Text));
    TQELLogSelection* s = Sel(Para(c.P1), c.CP1, Para(c.P2), c.CP2);
    EXPECT_TRUE(s->Valid());
    EXPECT_EQ(s->Len(), c.Len);
    EXPECT_EQ(Text(s), c.Text);
  }
  // Reversed or out-of-range ends make an invalid selection: no text, no length.
  TQELLogSelection* bad = Sel(Para(0), 5, Para(0), 2);
  EXPECT_FALSE(bad->Valid());
  EXPECT_EQ(Text(bad), u"");
  // The paragraph has 8 characters and ends at 9, so 20 is out of range and the length is 0 rather
  // than 19.
  TQELLogSelection* past = Sel(Para(0), 1, Para(0), 20);
  EXPECT_EQ(past->Len(), 0);
  EXPECT_FALSE(past->IsText());
  // Both positions are 1 and Len would be 0, yet the ends lie in different paragraphs, so this
  // does count as text. Test for emptiness with IsText, not with the length.
  EXPECT_TRUE(Sel(Para(0), 1, Para(1), 1)->IsText());
  EXPECT_FALSE(Sel(Para(0), 1, Para(0), 1)->IsText());
}

TEST_F(SelectionTest, ReplacingTextShiftsSiblings)
{
  Paras.SetFileText(u"abcdef");
  TQELLogSelection* before = Sel(Para(0), 1, Para(0), 2);
  TQELLogSelection* s = Sel(Para(0), 2, Para(0), 5);
  TQELLogSelection* adjacent = Sel(Para(0), 5, Para(0), 6);
  TQELLogSelection* after = Sel(Para(0), 6, Para(0), 7);
  // Three characters, "bcd", become two, so everything from position 5 on moves by -1. The
  // adjacent selection goes from 5..6 to 4..5 and the one after it from 6..7 to 5..6, while the
  // one before stays put.
  s->SetPlainText(u"xy");
  EXPECT_EQ(Texts(), u"<axyef>");
  EXPECT_EQ(Span(s), std::make_pair(2, 4));
  EXPECT_EQ(Text(s), u"xy");
  EXPECT_EQ(Text(before), u"a");
  EXPECT_EQ(Text(adjacent), u"e");
  EXPECT_EQ(Span(after), std::make_pair(5, 6));
  EXPECT_EQ(Text(after), u"f");
}

TEST_F(SelectionTest, ReplacingAcrossParagraphs)
{
  struct Case {
    int32_t CP1;
    const char16_t* Result;
    // In "defgh" the g is at 4. After "aXY" replaces what stood before "fgh" it is at 5, and after
    // "XY" alone it is at 4.
    std::pair<int32_t, int32_t> Sibling;
  } cases[] = {
      {2, u"<aXYfgh>", {5, 6}},
      // From the very start of the first paragraph: that paragraph goes and
      // the new text lands in the one that took its place.
      {1, u"<XYfgh>", {4, 5}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Narrow(c.Result));
    // An empty list keeps the selections of the previous case from being siblings in this one.
    Sels.Clear();
    Paras.SetFileText(u"abc\rdefgh\rtail");
    TQELLogSelection* first = Sel(Para(0), 1, Para(0), 2);
    TQELLogSelection* g = Sel(Para(1), 4, Para(1), 5);
    TQELLogSelection* s = Sel(Para(0), c.CP1, Para(1), 3);
    s->SetPlainText(u"XY");
    EXPECT_EQ(Texts(), std::u16string(c.Result) + u"<tail>");
    EXPECT_EQ(Text(s), u"XY");
    // The selection of "g" was made in the second paragraph. Joining the paragraphs must move it
    // to the first one as well as change its position.
    EXPECT_EQ(g->GetFirst()->FPara, Para(0));
    EXPECT_EQ(Span(g), c.Sibling);
    EXPECT_EQ(Text(g), u"g");
    // When the replacement starts at 1, the "a" is itself replaced, so the text of this sibling is
    // checked just for the case that keeps it.
    if (c.CP1 == 2) {
      EXPECT_EQ(Text(first), u"a");
    }
  }
}

TEST_F(SelectionTest, ReplacedTextTakesTheFormatOfTheStart)
{
  Paras.SetFileText(u"ab");
  TQELCHPX bold(Doc.Root.FMasterCHP);
  bold.SetBold(true);
  Para(0)->AppendPlainText(&bold, u"cd");
  TQELLogSelection* s = Sel(Para(0), 3, Para(0), 5);
  // The selection starts on the bold "c", so the new text must come out bold although the run
  // before it is plain.
  s->SetPlainText(u"Q");
  EXPECT_EQ(Texts(), u"<abQ>");
  TQELCharRun* q = Para(0)->GetCharRuns()->FindAbsolute(3, true);
  ASSERT_NE(q, nullptr);
  ASSERT_NE(q->GetCHPX(), nullptr);
  EXPECT_TRUE(q->GetCHPX()->GetBold());
  // Plain text replacing plain text stays plain.
  Sel(Para(0), 1, Para(0), 2)->SetPlainText(u"Z");
  TQELCharRun* z = Para(0)->GetCharRuns()->FindAbsolute(1, true);
  // A run may have no character exceptions of its own or have some without bold; either counts as
  // plain.
  EXPECT_TRUE(!z->GetCHPX() || !z->GetCHPX()->GetBold());
}

// Adds two tables between paragraphs. Top-level indexes are 0 = "top", 1 = T1, 2 = "between", 3 =
// T2 and 4 = "bottom", so Para may be called with 0, 2 and 4 but not with the index of a table.
class SelectionTablesTest : public SelectionTest {
 protected:
  TQELTable* T1 = nullptr;
  TQELTable* T2 = nullptr;
  SelectionTablesTest()
  {
    Paras.SetFileText(u"top");
    T1 = Paras.AddTable(2, 2);
    Paras.AppendPara(u"between");
    T2 = Paras.AddTable(1, 1);
    Paras.AppendPara(u"bottom");
    // Names the cells of T1 by column letter and row digit: column 1 in row 1 gives "B2". The
    // braces build a string of these two characters.
    for (int r = 0; r < 2; ++r)
      for (int c = 0; c < 2; ++c)
        T1->GetCells(c, r)->GetParas()->SetFileText(std::u16string{char16_t(u'A' + c), char16_t(u'1' + r)});
    T2->GetCells(0, 0)->GetParas()->SetFileText(u"T2");
  }
  TQELLogPara* CellPara(TQELTable* T, int C, int R) const { return T->GetCells(C, R)->GetParas()->First(); }
};

TEST_F(SelectionTablesTest, SelectionModes)
{
  struct Case {
    const char* Name;
    TQELLogPara *P1, *P2;
    // One cell gives cell mode and two different tables give row mode. Two cells of the same table
    // still report text mode, so the mode alone does not tell that cells are involved.
    TQELSelectionMode Mode;
    // True as soon as one end lies in a cell, even when the other end is in the body.
    bool IsCells;
  } cases[] = {
      {"one cell", CellPara(T1, 0, 0), CellPara(T1, 0, 0), zosmCells, true},
      {"two cells of one table", CellPara(T1, 0, 0), CellPara(T1, 1, 1), zosmText, true},
      {"cells of two tables", CellPara(T1, 0, 0), CellPara(T2, 0, 0), zosmRows, true},
      {"one end outside", Para(0), CellPara(T1, 1, 0), zosmText, true},
      {"no cells", Para(0), Para(2), zosmText, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TQELLogSelection* s = Sel(c.P1, 1, c.P2, 2);
    EXPECT_EQ(s->SelectionMode(), c.Mode);
    EXPECT_EQ(s->IsCells(), c.IsCells);
  }
}

TEST_F(SelectionTablesTest, WholeParagraphsAndCells)
{
  struct Case {
    const char* Name;
    TQELLogPara* P1;
    int32_t CP1;
    TQELLogPara* P2;
    int32_t CP2;
    // The conditions get stricter from left to right up to EntireCell: one paragraph from end to
    // end, then the whole content of its container, then a container that is a cell. "top" passes
    // the first but has neighbours in the body. HasPara also holds when a selection crosses a
    // paragraph border without covering either paragraph.
    bool EntirePara, EntireParas, EntireCell, HasPara;
  } cases[] = {
      {"a whole cell", CellPara(T1, 0, 0), 1, CellPara(T1, 0, 0), 3, true, true, true, true},
      {"a whole top-level paragraph", Para(0), 1, Para(0), 4, true, false, false, true},
      {"across paragraphs", Para(0), 2, Para(2), 3, false, false, false, true},
      {"inside one paragraph", Para(0), 1, Para(0), 3, false, false, false, false},
      {"empty", Para(0), 2, Para(0), 2, false, false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TQELLogSelection* s = Sel(c.P1, c.CP1, c.P2, c.CP2);
    EXPECT_EQ(s->IsEntirePara(), c.EntirePara);
    EXPECT_EQ(s->IsEntireParas(), c.EntireParas);
    EXPECT_EQ(s->IsEntireCell(), c.EntireCell);
    EXPECT_EQ(s->HasPara(), c.HasPara);
  }
  // An empty selection in the middle of "B1", so the cell's end, 2 + 1 = 3, differs from where it
  // starts.
  TQELLogSelection* s = Sel(CellPara(T1, 1, 0), 2, CellPara(T1, 1, 0), 2);
  s->SetToEndOfDoc();  // the end of the cell, not of the body
  EXPECT_EQ(s->GetFirst()->FPara, CellPara(T1, 1, 0));
  EXPECT_EQ(s->GetLast()->FCharPos, 3);
  // Only the first end moves to the body; the last one stays in the cell. The next call must go by
  // the first end and bring both to the start of the body.
  s->GetFirst()->Assign(Para(2));
  s->SetToBeginningOfDoc();
  EXPECT_EQ(s->GetFirst()->FPara, Para(0));
  EXPECT_EQ(s->GetLast()->FPara, Para(0));
}

TEST_F(SelectionTablesTest, FormatAndListsReachOverATable)
{
  TQELCHPX bold(Doc.Root.FMasterCHP);
  bold.SetBold(true);
  // Covers "op", the whole of T1 and "be". Position 3 of "between" is the exclusive end and stays
  // unformatted.
  TQELLogSelection* s = Sel(Para(0), 2, Para(2), 3);
  s->Format(&bold);
  // Returns false for a missing run or a run without exceptions, so the checks below cannot
  // dereference null.
  auto boldAt = [](TQELLogPara* P, int32_t CP) {
    TQELCharRun* r = P->GetCharRuns()->FindAbsolute(CP, true);
    return r && r->GetCHPX() && r->GetCHPX()->GetBold();
  };
  EXPECT_FALSE(boldAt(Para(0), 1));
  EXPECT_TRUE(boldAt(Para(0), 2));
  EXPECT_TRUE(boldAt(CellPara(T1, 1, 1), 1));
  EXPECT_TRUE(boldAt(Para(2), 2));
  EXPECT_FALSE(boldAt(Para(2), 3));
  EXPECT_EQ(Texts(), u"<top><table><between><table><bottom>");
  // List commands skip the table instead of failing on it.
  s->MakeBullet(ablsDefault);
  EXPECT_NE(Para(0)->GetPAPX()->GetNumbering(), nullptr);
  // Both paragraphs share one numbering object, which makes them items of one list even though a
  // table stands between them.
  EXPECT_EQ(Para(0)->GetPAPX()->GetNumbering(), Para(2)->GetPAPX()->GetNumbering());
  // Formatting reached into the cells above, but the list command does not.
  EXPECT_EQ(CellPara(T1, 0, 0)->GetPAPX()->GetNumbering(), nullptr);
}

TEST_F(SelectionTablesTest, DeleteAcrossCells)
{
  struct Case {
    bool Protected;
    const char16_t* A1;
    const char16_t* B2;
  } cases[] = {{true, u"A1", u"B2"}, {false, u"", u""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Protected);
    // Refills the cells for each case, since an earlier pass may have emptied them. The column
    // index is k because c already names the case.
    for (int r = 0; r < 2; ++r)
      for (int k = 0; k < 2; ++k)
        T1->GetCells(k, r)->GetParas()->SetFileText(std::u16string{char16_t(u'A' + k), char16_t(u'1' + r)});
    Doc.Enforce(c.Protected);
    TQELLogSelection* s = Sel(CellPara(T1, 0, 0), 1, CellPara(T1, 1, 1), 2);
    s->Delete(nullptr);
    // The selection gives up its positions even when protection kept the text, so callers must not
    // use its ends after Delete.
    EXPECT_FALSE(s->Assigned());
    EXPECT_EQ(CellPara(T1, 0, 0)->GetText(), c.A1);
    EXPECT_EQ(CellPara(T1, 1, 1)->GetText(), c.B2);
    // Emptying a cell leaves one paragraph in it, because the other tests and CellPara rely on a
    // first paragraph being there.
    EXPECT_EQ(T1->GetCells(0, 0)->GetParas()->Count(), 1);
  }
  Doc.Enforce(false);
  // Replacing text never cuts across a container boundary.
  Sel(Para(0), 2, CellPara(T1, 0, 0), 2)->SetPlainText(u"X");
  EXPECT_EQ(Para(0)->GetText(), u"top");
  // Ends in two different tables take both tables whole, with what lies
  // between them.
  Sel(CellPara(T1, 0, 0), 1, CellPara(T2, 0, 0), 2)->Delete(nullptr);
  // Of the five items, T1, "between" and T2 are gone. T1 and T2 no longer belong to the document
  // from here on.
  ASSERT_EQ(Paras.Count(), 2);
  EXPECT_EQ(Para(0)->GetText(), u"top");
  EXPECT_EQ(Para(1)->GetText(), u"bottom");
}

TEST_F(SelectionTablesTest, RectangularCellsAndMerge)
{
  T1->GetCells(0, 0)->SetWidth(30);
  T1->GetCells(1, 0)->SetWidth(40);
  T1->GetCells(0, 1)->SetWidth(30);
  T1->GetCells(1, 1)->SetWidth(40);
  // Both rows run from 0 to 30 + 40 = 70, so the cells form a rectangle. With 35 in the second row
  // its right edge becomes 75 and the shape is no longer one.
  TQELLogSelection* s = Sel(CellPara(T1, 0, 0), 1, CellPara(T1, 1, 1), 1);
  EXPECT_TRUE(s->IsRectCells());
  T1->GetCells(0, 1)->SetWidth(35);  // the second row's edge no longer lines up
  EXPECT_FALSE(s->IsRectCells());
  T1->GetCells(0, 1)->SetWidth(30);
  // Once laid out, the pixel edges decide (here: auto-sized cells that line
  // up in points but not on the page).
  const float px[2][2][2] = {{{10, 50}, {50, 90}}, {{10, 60}, {60, 90}}};
  for (int r = 0; r < 2; ++r)
    for (int c = 0; c < 2; ++c) {
      // The last index of px picks the left (0) or right (1) edge in pixels. The inner border
      // differs between the rows, 50 against 60, while the outer edges agree.
      T1->GetCells(c, r)->FPixX1 = px[r][c][0];
      T1->GetCells(c, r)->FPixX2 = px[r][c][1];
    }
  EXPECT_TRUE(s->IsRectCells());  // outer edges 10 and 90 in both rows
  TQELLogSelection* left = Sel(CellPara(T1, 0, 0), 1, CellPara(T1, 0, 1), 1);
  EXPECT_FALSE(left->IsRectCells());  // right edges 50 and 60
  // Merging must refuse a selection that is not rectangular, so the cell below does not become
  // part of a merge.
  left->MergeCells();
  EXPECT_FALSE(T1->GetCells(0, 0)->GetMergedRoot());
  // With both edges back at 0 the cells count as not laid out, and the widths decide again.
  for (int r = 0; r < 2; ++r)
    for (int c = 0; c < 2; ++c) T1->GetCells(c, r)->FPixX1 = T1->GetCells(c, r)->FPixX2 = 0;
  TQELLogSelection* row = Sel(CellPara(T1, 0, 0), 1, CellPara(T1, 1, 0), 1);
  row->MergeCells();
  // A merge along a row leaves one real cell that spans both grid columns, so cell indexes in this
  // row no longer match those of the row below.
  EXPECT_EQ(T1->GetRows(0)->Count(), 1);
  EXPECT_EQ(T1->GetRows(0)->GetCells(0)->GetGridSpan(), 2);
}

TEST_F(SelectionTest, HitOfAnotherSelection)
{
  Paras.SetFileText(u"0123456789");
  TQELLogSelection* s = Sel(Para(0), 4, Para(0), 7);
  struct Case {
    int32_t CP1, CP2;
    // The result describes the argument as seen from s, which covers 4..7. For 2..5 just the last
    // end falls inside, giving alshLast, and 2..9 encloses s. An identical range counts as inside,
    // so the borders are inclusive here.
    TQELLogSelectionHit Hit;
  } cases[] = {
      {1, 3, alshBothLess},     {8, 9, alshBothGreater},          {5, 6, alshFirstAndLast},
      {2, 5, alshLast},         {5, 9, alshFirst},                {2, 9, alshFirstLessLastGreater},
      {4, 7, alshFirstAndLast},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.CP1 << ".." << c.CP2);
    EXPECT_EQ(s->Hit(Sel(Para(0), c.CP1, Para(0), c.CP2)), c.Hit);
  }
  // The last argument decides whether the borders count: position 4 is the first end, so it hits
  // with true and misses with false, while 5 hits either way.
  EXPECT_TRUE(s->Hit(Para(0), 4, true));
  EXPECT_FALSE(s->Hit(Para(0), 4, false));
  EXPECT_TRUE(s->Hit(Para(0), 5, false));
  EXPECT_THROW(s->Hit(Para(0), 0, true), QELException);
}

TEST_F(SelectionTest, InvalidEndsRaise)
{
  Paras.SetFileText(u"abc");
  TQELTable* t = Paras.AddTable(1, 1);
  // The table is cast to the common item base, which lets it be passed where a paragraph is
  // required. The type is therefore checked at run time.
  for (auto* item : {static_cast<TQELLogParaItem*>(t)}) {
    try {
      Sels.Add(item, 1, Para(0), 1);
      // FAIL records the failure and returns from the test, so the handler below sees just what
      // Add raises.
      FAIL() << "no exception";
    } catch (const QELException& e) {
      EXPECT_EQ(e.Message(), u"Invalid para type");
    }
  }
  try {
    Sels.Add(Para(0), 0, Para(0), 1);
    FAIL() << "no exception";
  } catch (const QELException& e) {
    EXPECT_EQ(e.Message(), u"Invalid char pos");
  }
  EXPECT_EQ(Sels.Count(), 0);  // a refused selection is not added
  // Shifting a sibling below position 1 raises too.
  TQELLogSelection* s = Sel(Para(0), 1, Para(0), 2);
  Sel(Para(0), 2, Para(0), 3);
  // The other selection starts at 2, and 2 - 5 = -3 is below the first valid position.
  EXPECT_THROW(Sels.Adjust(s, 1, -5), QELException);
}

TEST_F(SelectionTest, HyperlinkKindFollowsAddressAndType)
{
  struct Case {
    const char16_t* Address;
    // A web or mail prefix in the address, in upper or lower case, overrides the type passed in.
    // Without one the passed type stands, so "Chapter1" can be either kind.
    TQELHyperlinkType Type, Expected;
  } cases[] = {
      {u"http://example.com/a", ahtBookmark, ahtURL},
      {u"https://example.com", ahtURL, ahtURL},
      {u"mailto:someone@example.com", ahtBookmark, ahtURL},
      {u"MAILTO:someone@example.com", ahtBookmark, ahtURL},
      {u"Chapter1", ahtBookmark, ahtBookmark},
      {u"Chapter1", ahtURL, ahtURL},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Narrow(c.Address));
    Paras.SetFileText(u"see here now");
    // "here" occupies 5 to 8, so the selection ends at 9, on the blank that must stay ordinary
    // text.
    TQELLogSelection* s = Sel(Para(0), 5, Para(0), 9);
    TQELHyperlink* h = s->MakeHyperlink(c.Address, c.Type);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h->FType, c.Expected);
    EXPECT_EQ(h->FAddress, c.Address);
    // Making a link changes the kind of the run but not the paragraph's text.
    EXPECT_EQ(Texts(), u"<see here now>");
    TQELCharRun* r = Para(0)->GetCharRuns()->FindAbsolute(6, true);
    ASSERT_EQ(r->Type_(), acrtHyperlink);
    EXPECT_EQ(static_cast<TQELCharRunHyperlink*>(r)->GetHyperlink(), h);
    EXPECT_EQ(Para(0)->GetCharRuns()->FindAbsolute(9, true)->Type_(), acrtText);
    // The caret inside the link selects the whole link.
    TQELLogSelection* at = Sel(Para(0), 7, Para(0), 7);
    // The call widens the empty selection to the run's borders, 5..9. Away from a link it returns
    // false.
    EXPECT_TRUE(at->SelectHyperlinkAtFirstPos());
    EXPECT_EQ(Span(at), std::make_pair(5, 9));
    EXPECT_FALSE(Sel(Para(0), 2, Para(0), 2)->SelectHyperlinkAtFirstPos());
  }
  // Ends in two paragraphs, or an empty range, make no link.
  Paras.SetFileText(u"ab\rcd");
  EXPECT_EQ(Sel(Para(0), 1, Para(1), 2)->MakeHyperlink(u"http://x.org", ahtURL), nullptr);
  EXPECT_EQ(Sel(Para(0), 2, Para(0), 2)->MakeHyperlink(u"http://x.org", ahtURL), nullptr);
}

TEST_F(SelectionTest, BookmarksRoundTrip)
{
  Paras.SetFileText(u"one two three\rfour five");
  struct Case {
    const char16_t* Name;
    int32_t P1, CP1, P2, CP2;
    const char16_t* Text;
  } cases[] = {
      {u"mid", 0, 5, 0, 8, u"two"},
      {u"across", 0, 9, 1, 5, u"three\r\nfour"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Narrow(c.Text));
    TQELBookmark* bm = Sel(Para(c.P1), c.CP1, Para(c.P2), c.CP2)->MakeBookmark(c.Name);
    ASSERT_NE(bm, nullptr);
    // This selection is not in the list; Assign rebuilds its ends from the bookmark alone, which
    // shows that the bookmark stores enough to restore them.
    TQELLogSelection back;
    back.Assign(bm);
    EXPECT_EQ(back.GetPlainText(), c.Text);
  }
  // A point bookmark gives an empty selection and is not listed as a range.
  TQELBookmark* point = Sel(Para(0), 1, Para(0), 1)->MakeBookmark(u"point");
  ASSERT_NE(point, nullptr);
  TQELLogSelection at;
  at.Assign(point);
  EXPECT_TRUE(at.IsEmpty());
  EXPECT_EQ(Sel(Para(0), 1, Para(0), 2)->MakeBookmark(u"mid"), nullptr);  // the name exists
  Sels.Clear();
  Sels.Assign(&Doc.Bookmarks);
  // Three bookmarks exist, but the point one is left out, so the two ranges remain, with "mid"
  // first.
  ASSERT_EQ(Sels.Count(), 2);
  EXPECT_EQ(Text(Sels.GetItems(0)), u"two");
}

TEST_F(SelectionTest, MultilevelLevelsReachTheLastLevel)
{
  Paras.SetFileText(u"a\rb");
  // The last end is at position 1 of the second paragraph, before any of its text, yet list
  // commands still include that paragraph.
  TQELLogSelection* s = Sel(Para(0), 1, Para(1), 1);
  s->MakeMultilevelList(amls_1_a_i, 0);
  // Returns -1 for a paragraph without a numbering, which keeps it apart from level 0, the top
  // level.
  auto level = [&](int I) {
    auto* n = static_cast<TQELNumbering*>(Para(I)->GetPAPX()->GetNumbering());
    return n ? n->FLevel : -1;
  };
  EXPECT_EQ(level(0), 0);
  EXPECT_EQ(level(1), 0);
  EXPECT_EQ(Para(0)->GetPAPX()->GetNumbering(), Para(1)->GetPAPX()->GetNumbering());
  s->ChangeMultilevelListLevel(8);
  EXPECT_EQ(level(0), 8);
  s->ChangeMultilevelListLevel(9);  // beyond the list: unchanged
  EXPECT_EQ(level(1), 8);
  // From 6 two steps reach 8, the last level; a third step has to leave it there.
  s->ChangeMultilevelListLevel(6);
  s->IncMultilevelListLevel();
  s->IncMultilevelListLevel();
  EXPECT_EQ(level(0), 8);
  s->IncMultilevelListLevel();
  EXPECT_EQ(level(0), 8);
  // Ten steps down from 8 are two more than needed, so this also checks that the level stops at 0.
  for (int i = 0; i < 10; ++i) s->DecMultilevelListLevel();
  EXPECT_EQ(level(1), 0);
  s->RemoveBulletNumbering();
  EXPECT_EQ(level(0), -1);
  EXPECT_EQ(level(1), -1);
}

TEST_F(SelectionTest, ListsContinueThePreviousParagraph)
{
  Paras.SetFileText(u"first\rsecond\rthird");
  // An empty selection is enough: list commands act on the paragraph that holds it.
  Sel(Para(0), 1, Para(0), 1)->MakeNumbering(anstDecimal);
  auto* n0 = static_cast<TQELNumbering*>(Para(0)->GetPAPX()->GetNumbering());
  ASSERT_NE(n0, nullptr);
  EXPECT_EQ(n0->FStyle, anstDecimal);
  // A numbered list continues.
  Sel(Para(1), 1, Para(1), 1)->MakeNumbering(anstUpperRoman);
  // The same object as before, so the requested roman style is ignored and the paragraph carries
  // on the decimal list.
  EXPECT_EQ(Para(1)->GetPAPX()->GetNumbering(), n0);
  // Bullets after a numbered paragraph start a bullet list at the same level.
  Sel(Para(2), 1, Para(2), 1)->MakeBullet(ablsSquare);
  auto* b = static_cast<TQELNumbering*>(Para(2)->GetPAPX()->GetNumbering());
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->FStyle, anstBullet);
  EXPECT_EQ(b->FLevel, n0->FLevel);
  // The level is taken over but the list is a new one, so the bullet does not become an item of
  // the numbered list.
  EXPECT_NE(b->FNumList, n0->FNumList);
  Sel(Para(2), 1, Para(2), 1)->MakeBullet(ablsNone);  // no glyph: nothing changes
  EXPECT_EQ(Para(2)->GetPAPX()->GetNumbering(), b);
}

TEST_F(SelectionTest, WordSelection)
{
  Paras.SetFileText(u"hello, big world");
  TQELLogSelection* s = Sel(Para(0), 1, Para(0), 1);
  EXPECT_FALSE(s->SelectWordAtFirstPos(true));  // on the first letter: unchanged
  EXPECT_EQ(Span(s), std::make_pair(1, 1));
  // Position 10 is the "g" of "big", and the start has to go back to 8.
  TQELLogSelection* in = Sel(Para(0), 10, Para(0), 10);
  EXPECT_TRUE(in->SelectWordAtFirstPos(false));
  EXPECT_EQ(in->GetFirst()->FCharPos, 8);
  // The spell checker's steps: word by word, punctuation skipped.
  std::vector<std::u16string> words;
  while (s->MoveWordNext()) words.push_back(Text(s));
  // The selection was empty at 1, so the first step yields "hello" itself and does not skip to the
  // next word. The loop ends when a step finds no further word.
  EXPECT_EQ(words, (std::vector<std::u16string>{u"hello", u"big", u"world"}));
  // Position 17 is just after the last character of the 16, so the first step back yields "world".
  TQELLogSelection* back = Sel(Para(0), 17, Para(0), 17);
  words.clear();
  while (back->MoveWordPrev()) words.push_back(Text(back));
  EXPECT_EQ(words, (std::vector<std::u16string>{u"world", u"big", u"hello"}));
}

TEST_F(SelectionTest, RunsAndRevisionUnderTheSelection)
{
  Paras.SetFileText(u"ab");
  // Appends a run of its own although the formatting equals that of "ab". Positions are then 1-2
  // for "ab", 3-4 for "cd" and 5-6 for "ef".
  TQELCharRun* cd = Para(0)->AppendTextUncond(nullptr, u"cd");
  cd->AddRevision(std::make_unique<TQELRevisionData>());
  Para(0)->AppendTextUncond(nullptr, u"ef");
  // The revision is reported when the selection covers exactly its run, 3..5. A part of the run,
  // 3..4, or a start in the run before, 2..5, gives null.
  EXPECT_EQ(Sel(Para(0), 3, Para(0), 5)->IsRevision(), cd->GetRevision());
  EXPECT_EQ(Sel(Para(0), 3, Para(0), 4)->IsRevision(), nullptr);
  EXPECT_EQ(Sel(Para(0), 2, Para(0), 5)->IsRevision(), nullptr);
  TQELCharRun *r1 = nullptr, *r2 = nullptr;
  ASSERT_TRUE(Sel(Para(0), 2, Para(0), 5)->CharRuns(r1, r2));
  EXPECT_EQ(r1, Para(0)->GetItems(0));
  // The last position, 5, already belongs to "ef", but as it is exclusive the last run is "cd".
  EXPECT_EQ(r2, cd);
  EXPECT_FALSE(Sel(Para(0), 5, Para(0), 2)->CharRuns(r1, r2));
}

TEST_F(SelectionTest, SplitParasIsolatesTheSelection)
{
  struct Case {
    int32_t CP1, CP2;
    const char16_t* Result;
    const char16_t* Selected;
  } cases[] = {
      {3, 5, u"<ab><cd><ef>", u"cd"},
      {1, 3, u"<ab><cdef>", u"ab"},
      {3, 7, u"<ab><cdef>", u"cdef"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Narrow(c.Result));
    Sels.Clear();
    Paras.SetFileText(u"abcdef");
    TQELLogSelection* s = Sel(Para(0), c.CP1, Para(0), c.CP2);
    s->SplitParas();
    EXPECT_EQ(Texts(), c.Result);
    // After the splits the selection must follow its text into the new paragraph and cover that
    // paragraph from end to end.
    EXPECT_TRUE(s->IsEntirePara());
    EXPECT_EQ(Text(s), c.Selected);
  }
}

TEST_F(SelectionTest, CopyContentTagsParagraphMarks)
{
  Paras.SetFileText(u"abc\rdef\rghi");
  TQELLogParas frag(&Doc.Root, nullptr);
  EXPECT_FALSE(Sel(Para(0), 2, Para(0), 2)->CopyContent(&frag));
  // Ending at 1 of the third paragraph takes none of its text, so two paragraphs are copied and
  // not three.
  ASSERT_TRUE(Sel(Para(0), 2, Para(2), 1)->CopyContent(&frag));
  ASSERT_EQ(frag.Count(), 2);
  EXPECT_EQ(frag.GetParas(0)->GetText(), u"bc");
  EXPECT_EQ(frag.GetParas(1)->GetText(), u"def");
  EXPECT_TRUE(frag.GetParas(1)->FPilcrow);  // ending at the next paragraph's start takes the mark
  TQELLogParas part(&Doc.Root, nullptr);
  ASSERT_TRUE(Sel(Para(0), 2, Para(1), 2)->CopyContent(&part));
  // The file text ends every paragraph with a line break, so it cannot show whether the last mark
  // was selected. FPilcrow carries that information.
  EXPECT_EQ(part.GetFileText(), u"bc\r\nd\r\n");
  EXPECT_TRUE(part.GetParas(0)->FPilcrow);
  EXPECT_FALSE(part.GetParas(1)->FPilcrow);
}

TEST_F(SelectionTest, DeleteTextAndParagraphs)
{
  Paras.SetFileText(u"abc\rdef\rghi");
  TQELLogSelection* s = Sel(Para(0), 2, Para(2), 2);
  s->Delete(nullptr);
  // What is left of the first and the last paragraph, "a" and "hi", joins into one.
  EXPECT_EQ(Texts(), u"<ahi>");
  EXPECT_FALSE(s->Assigned());
  // Tracked: the text stays, marked.
  Paras.SetFileText(u"abc\rdef");
  TQELRevisionData rev;
  rev.FRevType = artDelete;
  // With a revision given, the deletion is recorded on the runs instead of carried out, so both
  // paragraphs stay separate.
  DeleteText(&Paras, Sel(Para(0), 2, Para(1), 2), &rev);
  EXPECT_EQ(Texts(), u"<abc><def>");
  EXPECT_NE(Para(1)->GetCharRuns()->FindAbsolute(1, true)->GetRevision(), nullptr);
  // A paragraph selected with its mark goes as a whole.
  Paras.SetFileText(u"abc\rdef");
  // "abc" ends at 4, and 5 lies past the mark. Valid rejects such a range, but Delete accepts it
  // as a request for the whole paragraph.
  TQELLogSelection* whole = Sel(Para(0), 1, Para(0), 5);
  EXPECT_FALSE(whole->Valid());
  whole->Delete(nullptr);
  EXPECT_EQ(Texts(), u"<def>");
  // Deleting every selection of the list empties it.
  Sels.Clear();
  Paras.SetFileText(u"abcdef");
  Sel(Para(0), 1, Para(0), 2);
  Sel(Para(0), 4, Para(0), 6);
  // The selections cover "a" and "de". Both were set on the original text, so removing one must
  // not make the other delete the wrong characters.
  Sels.Delete(nullptr);
  EXPECT_EQ(Texts(), u"<bcf>");
  EXPECT_EQ(Sels.Count(), 0);
}

TEST_F(SelectionTest, IterateRunsAcrossParagraphs)
{
  Paras.SetFileText(u"a\tb\rc\rd");
  std::u16string seen;
  // The tab is a run of its own, so the first paragraph gives "\t" and "b". The run "d" is visited
  // too, although the selection ends before its first character.
  TQELLogSelection* s = Sel(Para(0), 2, Para(2), 1);
  EXPECT_TRUE(s->IterateCharRuns([&](TQELCharRun* R, bool& C) {
    seen += R->GetRawText() + u"|";
    C = true;
  }));
  EXPECT_EQ(seen, u"\t|b|c|d|");
  seen.clear();
  // The callback's second parameter says whether to go on. It becomes false at "b", so "c" is not
  // reached and the call itself returns false.
  EXPECT_FALSE(s->IterateCharRuns([&](TQELCharRun* R, bool& C) {
    seen += R->GetRawText();
    C = R->GetRawText() != u"b";
  }));
  EXPECT_EQ(seen, u"\tb");
}

TEST_F(SelectionTest, GraphicSelection)
{
  Paras.SetFileText(u"ab");
  auto rect = std::make_unique<TQELGraphicRectangle>();
  TQELGraphicObj* g = Para(0)->GetCharRuns()->AddGraphic(std::move(rect))->GetGraphic();
  TQELGraphicRectangle other;
  // Selects a graphic directly, without any text positions; it is not even part of the document.
  Sels.Select(&other);
  EXPECT_EQ(Sels.IsGraphic(), &other);
  // The graphic follows "ab" and takes one position, 3. A single selection that covers it wins
  // over the graphic selected directly.
  Sel(Para(0), 3, Para(0), 4);
  EXPECT_EQ(Sels.IsGraphic(), g);
  Sel(Para(0), 1, Para(0), 2);
  EXPECT_EQ(Sels.IsGraphic(), &other);  // two selections: only the explicit one counts
  Sels.Clear();
  EXPECT_EQ(Sels.IsGraphic(), nullptr);
}

TEST_F(SelectionTest, PositionOutsideTheSelections)
{
  Paras.SetFileText(u"abc\rdef");
  TQELLogPos pos(Para(0), 1);
  Sel(Para(0), 2, Para(1), 2);
  // The position goes to the start of the selection, 2, which is its nearest outside place toward
  // the front.
  ASSERT_TRUE(Sels.SetPosToOutside(&pos));
  EXPECT_EQ(pos.FPara, Para(0));
  EXPECT_EQ(pos.FCharPos, 2);
  Sels.Clear();
  Sel(Para(0), 1, Para(1), 2);
  // Nothing lies before this selection, so the position goes to its end instead, in the second
  // paragraph.
  ASSERT_TRUE(Sels.SetPosToOutside(&pos));
  EXPECT_EQ(pos.FPara, Para(1));
  EXPECT_EQ(pos.FCharPos, 2);
  Sels.Clear();
  Sel(Para(0), 1, Para(1), 4);
  // The selection runs from the first position to the end of "def", so no place is left outside
  // and the call fails.
  EXPECT_FALSE(Sels.SetPosToOutside(&pos));
}

}  // namespace
