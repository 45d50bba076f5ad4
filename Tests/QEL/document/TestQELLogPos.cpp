/*
 * Checks how a TQELLogPos, a paragraph pointer plus a 1-based character position, is assigned,
 * moved, compared and read. The fixture builds a small document with a table and a nested one, and
 * the tests place positions in it, call one operation and look at FPara and FCharPos afterwards.
 * Moves walk cells, document ends, tracked changes and character classes, while the later tests
 * read or insert content at the position. The tests share no state, since gtest builds a new
 * fixture object for every one of them.
 */
#include "QEL/document/QELLogParas.h"

#include <gtest/gtest.h>

#include "Platform/QELException.h"
#include "QEL/foundation/QELGraphics.h"
#include "QEL/foundation/QELRevisionData.h"
#include "QEL/document/BodyFixture.h"
#include "QEL/foundation/RootDataFixture.h"

namespace {

// above | T [ [a | b1 b2 ] / [c | d N[ [n1 | n2] ] ] ] | below
// (the nested table N stands alone in cell d, after its paragraph "d")
class LogPosTest : public ::testing::Test {
 protected:
  // Doc and Body come before Paras because the initializer of Paras takes their addresses. Members
  // are destroyed in reverse order, so Paras goes while both still exist.
  TTestRoot Doc;
  TTestBody Body;
  TQELLogParas Paras{&Doc.Root, &Body};
  TQELTable* T = nullptr;
  TQELTable* N = nullptr;

  LogPosTest()
  {
    Body.P = &Paras;
    Paras.SetFileText(u"above");
    T = Paras.AddTable(2, 2);
    T->GetCells(0, 0)->GetParas()->SetFileText(u"a");
    // The \r splits the text, so this cell holds two paragraphs, b1 at index 0 and b2 at index 1.
    // The cell moves need this to tell the first paragraph of a cell from its last.
    T->GetCells(1, 0)->GetParas()->SetFileText(u"b1\rb2");
    T->GetCells(0, 1)->GetParas()->SetFileText(u"c");
    TQELLogParas* d = T->GetCells(1, 1)->GetParas();
    d->SetFileText(u"d");
    N = d->AddTable(2, 1);
    N->GetCells(0, 0)->GetParas()->SetFileText(u"n1");
    N->GetCells(1, 0)->GetParas()->SetFileText(u"n2");
    // Top-level items now are 0 = "above", 1 = T and 2 = "below". The table takes an index too,
    // which is why the tests reach "below" through GetParas(2).
    Paras.AppendPara(u"below");
  }
  static TQELLogPara* P(TQELTableCell* C, int32_t I = 0) { return C->GetParas()->GetParas(I); }
  // Column comes first, then row: Cell(1, 0, 1) is the second column of the first row, second
  // paragraph, hence "b2".
  TQELLogPara* Cell(int32_t ACol, int32_t ARow, int32_t I = 0) const { return P(T->GetCells(ACol, ARow), I); }
};

TEST_F(LogPosTest, CellMoves)
{
  using Move = void (TQELLogPos::*)();
  struct Case {
    const char* Name;
    TQELLogPara* From;
    Move Op;
    TQELLogPara* To;
  } cases[] = {
      {"right", Cell(0, 0), &TQELLogPos::MoveCellRight, Cell(1, 0)},
      {"right from the row's last cell", Cell(1, 0, 1), &TQELLogPos::MoveCellRight, Cell(0, 1)},
      {"left", Cell(1, 0, 1), &TQELLogPos::MoveCellLeft, T->GetCells(0, 0)->GetParas()->Last()},
      {"left from the row's first cell", Cell(0, 1), &TQELLogPos::MoveCellLeft, Cell(1, 0, 1)},
      {"down", Cell(0, 0), &TQELLogPos::MoveCellDown, Cell(0, 1)},
      {"down from the bottom row", Cell(0, 1), &TQELLogPos::MoveCellDown, Paras.GetParas(2)},
      {"down from a nested bottom row", P(N->GetCells(1, 0)), &TQELLogPos::MoveCellDown, Paras.GetParas(2)},
      {"up", Cell(0, 1), &TQELLogPos::MoveCellUp, T->GetCells(0, 0)->GetParas()->Last()},
      {"up from the top row", Cell(1, 0), &TQELLogPos::MoveCellUp, Paras.GetParas(0)},
      {"up from the top row, below a paragraph of the cell", Cell(1, 0, 1), &TQELLogPos::MoveCellUp, Cell(1, 0)},
      {"up from a nested top row", P(N->GetCells(0, 0)), &TQELLogPos::MoveCellUp, Cell(1, 1)},
      {"next in reading order", Cell(1, 0), &TQELLogPos::MoveCellNext, Cell(1, 0, 1)},
      {"prev in reading order", Cell(0, 1), &TQELLogPos::MoveCellPrev, Cell(1, 0, 1)},
      {"outside tables nothing moves", Paras.GetParas(0), &TQELLogPos::MoveCellDown, Paras.GetParas(0)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    // Starting at 2 makes the reset visible. A move that reaches another paragraph must leave the
    // position at 1, and a move that goes nowhere must keep the 2.
    TQELLogPos pos(c.From, 2);
    (pos.*c.Op)();
    EXPECT_EQ(pos.FPara, c.To);
    EXPECT_EQ(pos.FCharPos, c.From == c.To ? 2 : 1);
  }
  // The last cell of the document's last table row with nothing below
  // keeps its paragraph.
  Paras.Delete(2);
  // With "below" deleted, T is the last top-level item, so a move down from its bottom row finds
  // no paragraph to land on.
  TQELLogPos last(Cell(0, 1), 1);
  last.MoveCellDown();
  EXPECT_EQ(last.FPara, Cell(0, 1));
}

TEST_F(LogPosTest, CompareEdgeCases)
{
  // Two tables standing in one cell compare like the cell's items.
  TQELLogParas* d = T->GetCells(1, 1)->GetParas();
  TQELTable* n2 = d->AddTable(1, 1);
  n2->GetCells(0, 0)->GetParas()->SetFileText(u"x");
  // Cell d now holds the paragraph "d", then N, then n2. Both positions are inside nested tables,
  // so the comparison has to climb to the items that stand side by side in d.
  TQELLogPos inN(P(N->GetCells(1, 0)), 1), inN2(P(n2->GetCells(0, 0)), 1);
  TQELPosCompareData data;
  // The sign tells where the argument lies relative to the receiver: n2 follows N, so the result
  // is positive. ParaItem1 accordingly belongs to the argument and ParaItem2 to the receiver.
  EXPECT_EQ(inN.Compare(&inN2, &data), 1);
  EXPECT_EQ(data.CompareRes, apcrParaInSameParas);
  EXPECT_EQ(data.ParaItem1, n2);
  EXPECT_EQ(data.ParaItem2, N);
  EXPECT_TRUE(inN2.Greater(&inN));

  // Unassigned positions compare as equal and never as ordered.
  TQELLogPos none, top(Paras.GetParas(0), 1);
  EXPECT_EQ(top.Compare(&none), 0);
  EXPECT_FALSE(top.Less(&none));
  // Positions of two different documents have no order.
  TQELLogParas other(&Doc.Root, nullptr);
  other.SetFileText(u"elsewhere");
  TQELLogPos there(other.GetParas(0), 1);
  EXPECT_THROW(top.Compare(&there), QELException);
  // Far apart in one paragraph: the difference wraps, never overflows.
  TQELLogPos lo(Paras.GetParas(0), 1), hi(Paras.GetParas(0), 2147483647);
  // Two unchecked steps take lo from 1 to -1. The comparison then computes 2147483647 - (-1) =
  // 2147483648, which wraps to the smallest int32_t.
  lo.DecPos();
  lo.DecPos();
  EXPECT_EQ(lo.Compare(&hi), int32_t(-2147483647 - 1));
}

TEST_F(LogPosTest, DocumentMoves)
{
  TQELLogPos pos(Paras.GetParas(0), 3);
  pos.MoveEndOfDoc();
  EXPECT_EQ(pos.FPara, Paras.GetParas(2));
  // The end is the place after the last character: "below" has 5 characters, so 5 + 1 = 6.
  EXPECT_EQ(pos.FCharPos, 6);
  EXPECT_TRUE(pos.FParaChanged);
  // The position is already at the end, so this second call has to clear the flag that the first
  // one set.
  pos.MoveEndOfDoc();
  EXPECT_FALSE(pos.FParaChanged);
  pos.MoveBeginningOfDoc();
  EXPECT_EQ(pos.FPara, Paras.GetParas(0));
  EXPECT_EQ(pos.FCharPos, 1);
  EXPECT_TRUE(pos.FParaChanged);
  // In a cell the cell is the document.
  TQELLogPos cell(Cell(1, 0), 2);
  cell.MoveEndOfDoc();
  EXPECT_EQ(cell.FPara, Cell(1, 0, 1));
  EXPECT_EQ(cell.FCharPos, 3);
  cell.MoveBeginningOfDoc();
  EXPECT_EQ(cell.FPara, Cell(1, 0));
  // An empty last paragraph ends at 1.
  Paras.AppendPara();
  pos.MoveEndOfDoc();
  EXPECT_EQ(pos.FPara, Paras.GetParas(3));
  EXPECT_EQ(pos.FCharPos, 1);
}

TEST_F(LogPosTest, RevisionMoves)
{
  // "ab" plain, then "cd" "ef" "gh" tracked as change 7, "ij" change 8; next paragraph "kl" change 9.
  Paras.SetFileText(u"ab\rkl");
  TQELLogPara* p = Paras.GetParas(0);
  TQELCHPX bold(Doc.Root.FMasterCHP);
  bold.SetBold(true);
  // Appends a run with its own revision object. Runs belong to one tracked change when their FId
  // is equal, not because they share an object.
  auto add = [&](const std::u16string& S, int32_t AId, TQELLogPara* APara) {
    TQELCharRun* r = APara->GetCharRuns()->Add(&bold);
    bold.SetBold(!bold.GetBold());  // neighbours differ, so they stay separate runs
    r->SetText(S);
    auto rev = std::make_unique<TQELRevisionData>();
    rev->FId = AId;
    rev->FRevType = artInsert;
    r->AddRevision(std::move(rev));
  };
  add(u"cd", 7, p);
  add(u"ef", 7, p);
  add(u"gh", 7, p);
  add(u"ij", 8, p);
  TQELLogPara* q = Paras.GetParas(1);
  q->GetItems(0)->AddRevision(std::make_unique<TQELRevisionData>());
  q->GetItems(0)->GetRevision()->FId = 9;

  // Runs start at 3 (cd), 5 (ef), 7 (gh) and 9 (ij). Change 7 therefore spans 3 to 9, and both
  // moves must cross run borders inside it.
  TQELLogPos pos(p, 6);  // in "ef"
  ASSERT_TRUE(pos.MoveRevisionBeginning());
  EXPECT_EQ(pos.FCharPos, 3);
  pos.FCharPos = 6;
  ASSERT_TRUE(pos.MoveRevisionEnd());
  EXPECT_EQ(pos.FCharPos, 9);
  TQELLogPos plain(p, 1);
  EXPECT_FALSE(plain.MoveRevisionBeginning());
  EXPECT_FALSE(plain.MoveRevisionEnd());

  TQELLogPos next(p, 9);  // in "ij"
  ASSERT_TRUE(next.MoveRevisionNext());
  EXPECT_EQ(next.FPara, q);
  EXPECT_EQ(next.FCharPos, 1);
  EXPECT_FALSE(next.MoveRevisionNext());
  EXPECT_EQ(next.FPara, q) << "the paragraph is restored when nothing follows";

  // The search backward from "kl" finds "ij", which occupies 9 and 10, so its end is 11.
  TQELLogPos back(q, 2);
  ASSERT_TRUE(back.MoveRevisionPrev());
  EXPECT_EQ(back.FPara, p);
  EXPECT_EQ(back.FCharPos, 11) << "lands on the end of the found run";
  TQELLogPos first(p, 1);
  EXPECT_FALSE(first.MoveRevisionPrev());
  EXPECT_EQ(first.FPara, p);
  EXPECT_EQ(first.FCharPos, 1);
}

TEST_F(LogPosTest, AssignAndReading)
{
  TQELLogPara* above = Paras.GetParas(0);
  TQELLogPos pos;
  EXPECT_TRUE(pos.FParaChanged);
  EXPECT_EQ(pos.GetCHPX(), nullptr);
  EXPECT_EQ(pos.GetPAPX(), nullptr);
  EXPECT_THROW(pos.Assign(above, 0), QELException);

  // The split before position 3 gives two runs. "ove" starts at 3 and ends at 3 + 3 = 6, the
  // values expected from Assign and AssignEnd.
  above->GetCharRuns()->SplitAndInsert(above->CRFirst(), 3);  // "ab" | "ove"
  TQELCharRun* ove = above->GetItems(1);
  pos.Assign(above, ove);
  EXPECT_EQ(pos.FCharPos, 3);
  pos.AssignEnd(above, ove);
  EXPECT_EQ(pos.FCharPos, 6);
  // The cast selects the overload that takes a run. A null run means the start of the paragraph.
  pos.Assign(above, static_cast<TQELCharRun*>(nullptr));
  EXPECT_EQ(pos.FCharPos, 1);
  pos.Assign(T->GetCells(1, 1));
  EXPECT_EQ(pos.FPara, Cell(1, 1));
  EXPECT_EQ(pos.FCharPos, 1);

  // For "above", 5 is the last character, 6 the place after it and 7 the place past the paragraph
  // mark. The last two both read as \r. CharPosDec gives the position minus one but stops at 1.
  struct Case {
    int32_t CP;
    bool LastChar, EOP, Pilcrow;
    char16_t Char;
    int32_t Dec;
  } cases[] = {
      {1, false, false, false, u'a', 1},
      {5, true, false, false, u'e', 4},
      {6, false, true, false, u'\r', 5},
      {7, false, false, true, u'\r', 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.CP);
    TQELLogPos at(above, c.CP);
    EXPECT_EQ(at.CPIsAtLastChar(), c.LastChar);
    EXPECT_EQ(at.IsAtEndOfPara(), c.EOP);
    EXPECT_EQ(at.CPIsAtPilcrow(), c.Pilcrow);
    EXPECT_EQ(at.GetCharAtPos(), c.Char);
    EXPECT_EQ(at.CharPosDec(), c.Dec);
  }
  // The paragraph container of b1 and b2 is a cell. The Paras predicates accept its ends, but the
  // Doc predicates do not, unlike MoveEndOfDoc, which stops at the cell.
  TQELLogPos b1(Cell(1, 0), 1), b2end, n1(P(N->GetCells(0, 0)), 1), a(Cell(0, 0), 1);
  b2end.AssignEnd(Cell(1, 0, 1));
  EXPECT_TRUE(b1.IsAtBeginningOfParas());
  EXPECT_FALSE(b1.IsAtBeginningOfDoc());
  EXPECT_TRUE(b2end.IsAtEndOfParas());
  EXPECT_FALSE(b2end.IsAtEndOfDoc());
  EXPECT_TRUE(b1.SameCell(&b2end));
  EXPECT_FALSE(b1.SameCell(&a));
  EXPECT_TRUE(b1.SameTable(&a));
  EXPECT_FALSE(b1.SameTable(&n1)) << "a nested table is another table";
  TQELLogPos top(above, 1);
  EXPECT_FALSE(top.SameCell(&top)) << "both must lie in a cell";

  // Unchecked steps wrap instead of overflowing.
  TQELLogPos big(above, 2147483647);
  big.IncPos();
  EXPECT_EQ(big.FCharPos, int32_t(-2147483647 - 1));
  big.DecPos();
  EXPECT_EQ(big.FCharPos, 2147483647);
  // 2147483647 + 2 wraps around 2^32 to -2147483647.
  big.MoveRelative(2);
  EXPECT_EQ(big.FCharPos, -2147483647);
}

TEST_F(LogPosTest, FormatHyperlinkRevisionAndInsertsAtThePosition)
{
  TQELLogPara* p = Paras.GetParas(0);
  TQELLogPos pos(p, 2);
  // Without own exceptions the run answers the master character exceptions.
  EXPECT_EQ(pos.GetCHPX(), Doc.Root.FMasterCHP->FCHPX.get());
  TQELCHPX bold(Doc.Root.FMasterCHP);
  bold.SetBold(true);
  p->CRFirst()->SetCHPX(&bold);
  ASSERT_NE(pos.GetCHPX(), nullptr);
  EXPECT_TRUE(pos.GetCHPX()->GetBold());
  EXPECT_EQ(pos.Get_CHPX(), pos.GetCHPX());
  EXPECT_EQ(pos.IsInRevision(), nullptr);
  p->CRFirst()->AddRevision(std::make_unique<TQELRevisionData>());
  EXPECT_EQ(pos.IsInRevision(), p->CRFirst());

  TQELHyperlink* link = Doc.Hyperlinks.Add(u"https://example.org", ahtURL);
  // The link run is appended after "above" and covers 6 to 9. Position 7 is therefore inside it,
  // while pos at 2 still sits in plain text.
  TQELCharRunHyperlink* hr = p->GetCharRuns()->AddHyperlink(nullptr, link);
  hr->SetText(u"link");
  EXPECT_EQ(pos.GetHyperlink(), nullptr);
  TQELLogPos onLink(p, 7);
  EXPECT_EQ(onLink.GetHyperlink(), link);
  TQELLogPos past(p, 99);
  EXPECT_EQ(past.GetHyperlink(), nullptr) << "invalid position";

  // Text goes in before the character at the position: at 2 it lands between "a" and "bove".
  // Position 99 does not exist, so the same call through past changes nothing.
  pos.InsertText(u"XY");
  EXPECT_EQ(p->GetText(), u"aXYbovelink");
  past.InsertText(u"nothing");
  EXPECT_EQ(p->GetText(), u"aXYbovelink");

  auto* g = pos.InsertGraphic(std::make_unique<TQELGraphicRectangle>());
  ASSERT_NE(g, nullptr);
  // After the insertion pos itself resolves to the new graphic run, so a caller can go on to
  // adjust that run.
  TQELCharRun* gr = pos.GetCharRun();
  ASSERT_NE(gr, nullptr);
  EXPECT_EQ(gr->Type_(), acrtGraphic);
  EXPECT_EQ(static_cast<TQELCharRunGraphic*>(gr)->GetGraphic(), g);
  EXPECT_FALSE(static_cast<TQELCharRunGraphic*>(gr)->FFullWidth);
  EXPECT_EQ(past.InsertGraphic(std::make_unique<TQELGraphicRectangle>()), nullptr);
}

TEST_F(LogPosTest, CharacterClassMovesCrossParagraphs)
{
  Paras.SetFileText(u"ab  \r   \rcd");
  TQELLogPos pos(Paras.GetParas(0), 3);
  // Position 3 is a space. The search skips the rest of the paragraph and the blank one after it,
  // then stops on "c".
  ASSERT_TRUE(pos.MoveStartOfCharType(actNotWhitespace));
  EXPECT_EQ(pos.FPara, Paras.GetParas(2));
  EXPECT_EQ(pos.FCharPos, 1);
  // The end of a class is the position of its last character, 2 for "d", not the place after it.
  ASSERT_TRUE(pos.MoveEndOfCharType(actNotWhitespace));
  EXPECT_EQ(pos.FPara, Paras.GetParas(2));
  EXPECT_EQ(pos.FCharPos, 2);
  TQELLogPos back(Paras.GetParas(1), 2);
  // Starting among blanks, this move runs backward and stops on "b" in the first paragraph; the
  // trailing spaces there do not count as part of the class.
  ASSERT_TRUE(back.MoveEndOfCharType(actNotPunctuation));
  EXPECT_EQ(back.FPara, Paras.GetParas(0));
  EXPECT_EQ(back.FCharPos, 2);
  TQELLogPos none(Paras.GetParas(2), 1);
  // A failed search leaves no paragraph behind, unlike MoveRevisionNext, which restores it. Check
  // the result before using the position again.
  EXPECT_FALSE(none.MoveStartOfCharType(actWhitespace));
  EXPECT_EQ(none.FPara, nullptr) << "the paragraphs ran out";
}

}  // namespace
