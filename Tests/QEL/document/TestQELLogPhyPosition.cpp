/*
 * Tests positions that pair a character in a paragraph with the laid-out row it falls in, the
 * caret built on them, hit areas and the lookup and filling of pages. The fixtures build
 * paragraphs and give them rows by hand, so expected positions can be worked out from the row
 * starts. A row index of -1 means not known; GetRowIndex looks it up from the character position
 * and moves may forget it again. Page tests open a page with BeginPage, fill in what they need
 * and, where its last position or graphics matter, close it with EndPage.
 */
#include "EditorFixture.h"
#include "QEL/document/QELLogPhyPosition.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "BodyFixture.h"
#include "QEL/windows/QELVCL.h"
#include "Platform/QELException.h"
#include "QEL/foundation/QELCharRun.h"
#include "QEL/foundation/QELFields.h"
#include "QEL/foundation/QELGraphics.h"
#include "QEL/foundation/QELSEP.h"
#include "QEL/foundation/RootDataFixture.h"

namespace {

// The body also answers the row neighbours (the next and previous
// paragraph, as the document does).
class TRowBody : public TTestBody {
 public:
  // Moves that leave a paragraph ask the body for the neighbour, so P has to be set before any
  // such move.
  TQELLogPara* NextRow(TQELLogParaItem* AItem) override { return P->Next(AItem); }
  TQELLogPara* PrevRow(TQELLogParaItem* AItem) override { return P->Prev(AItem); }
};

// Returns the message so that a test can compare the exact wording. When nothing is thrown the
// placeholder text makes the comparison fail; exceptions of other types pass through to the test
// framework.
template <class F>
std::string MessageOf(F AFunc)
{
  try {
    AFunc();
  } catch (const QELException& e) {
    return e.what();
  }
  return "(no exception)";
}

class PhyPositionTest : public ::testing::Test {
 protected:
  TTestRoot Doc;
  TRowBody Body;
  // Takes the addresses of the root and the body, so it is declared after both: built last and
  // destroyed first.
  TQELLogParas Paras{&Doc.Root, &Body};
  PhyPositionTest() { Body.P = &Paras; }

  // A paragraph of one text run laid out in rows starting at AStarts (each
  // row 12 pixels below the previous one, from ATop on).
  TQELLogPara* Para(const std::u16string& AText, std::initializer_list<int32_t> AStarts, float ATop = 0)
  {
    TQELLogPara* p = Paras.AppendPara(AText);
    Layout(p, AStarts, ATop);
    return p;
  }

  // Kept apart from Para so that paragraphs made elsewhere, such as those inside table cells, can
  // be given rows too.
  static void Layout(TQELLogPara* APara, std::initializer_list<int32_t> AStarts, float ATop = 0)
  {
    EditorFixture::LayOutRows(APara, AStarts, ATop);
  }


  // Positions 1..25: three rows of 10, 10 and 5 characters (end position 26).
  TQELLogPara* ThreeRows() { return Para(u"abcdefghijKLMNOPQRSTuvwxy", {1, 11, 21}); }
};

// ---- Rows ---------------------------------------------------------------------

// The row behaviour is the same for a plain row-aware position and for the
// caret (which forgets the row after each move and looks it up again).
template <class T>
class RowMovesTest : public PhyPositionTest {
 protected:
  // Not placed anywhere until a test assigns a paragraph. Tests reach it through "this->" because
  // the base class depends on the template parameter.
  T Pos;
};
using PositionKinds = ::testing::Types<TQELLogPhyPosition, TQELCaretLogPhyPosition>;
TYPED_TEST_SUITE(RowMovesTest, PositionKinds);


TYPED_TEST(RowMovesTest, FindsRowsAndLineEnds)
{
  TQELLogPara* p = this->ThreeRows();
  auto& pos = this->Pos;
  pos.Assign(p);
  const struct {
    // A row runs up to the character before the next row's start. The end position 26 still counts
    // as part of the last row, and 27 belongs to none.
    int32_t CP, Row;
  } rows[] = {{1, 0}, {10, 0}, {11, 1}, {20, 1}, {21, 2}, {25, 2}, {26, 2}, {27, -1}};
  for (const auto& c : rows) EXPECT_EQ(pos.FindRow(c.CP), c.Row) << c.CP;

  const struct {
    // EOL is the row's last character and EOLPlus the position behind it. Relative is the 1-based
    // column: 24 in the row starting at 21 gives 24 - 21 + 1 = 4.
    int32_t CP, BOL, EOL, EOLPlus, Relative;
  } lines[] = {{3, 1, 10, 11, 3}, {11, 11, 20, 21, 1}, {24, 21, 25, 26, 4}, {26, 21, 25, 26, 6}};
  for (const auto& c : lines) {
    SCOPED_TRACE(c.CP);
    pos.SetCharPos(c.CP);
    // The line end is read from the remembered row and gives 0 while that is unknown. The line
    // start and the column find the row themselves, so they work before GetRowIndex is called.
    EXPECT_EQ(pos.EOLPos(), 0);  // row not known yet
    EXPECT_EQ(pos.BOLPos(), c.BOL);
    EXPECT_EQ(pos.RelativePos(), c.Relative);
    pos.GetRowIndex();
    EXPECT_EQ(pos.EOLPos(), c.EOL);
    EXPECT_EQ(pos.EOLPlusPos(), c.EOLPlus);
  }

  // Just behind the end position. Asking for the line start quietly gives 0, while looking up the
  // row or moving to the line start throws.
  pos.SetCharPos(27);
  EXPECT_EQ(pos.BOLPos(), 0);
  EXPECT_EQ(MessageOf([&] { pos.GetRowIndex(); }), "Can not find row. Pos=27");
  EXPECT_EQ(MessageOf([&] { pos.MoveBOL(); }), "Invalid char pos");

  // A position held on a row it does not lie in.
  pos.AssignRow(p, 0, 15);
  // Written directly so that both kinds of position hold row 0, characters 1 to 10, while standing
  // on character 15. The column cannot be worked out from that pair.
  pos.FRowIndex = 0;
  EXPECT_EQ(MessageOf([&] { pos.RelativePos(); }), "Invalid char position");
}

TYPED_TEST(RowMovesTest, LineStartAndEndMoves)
{
  TQELLogPara* p = this->ThreeRows();
  auto& pos = this->Pos;
  const struct {
    // The move stops at 10 and not at 11, because 11 already belongs to the next row. On the last
    // row there is no such clash, so it goes on to the end position 26.
    int32_t From, EOLPlus, BOL;
  } cases[] = {{3, 10, 1}, {15, 20, 11}, {22, 26, 21}, {26, 26, 21}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.From);
    pos.AssignRow(p, -1, c.From);
    pos.MoveEOLPlus();
    EXPECT_EQ(pos.FCharPos, c.EOLPlus);
    pos.MoveBOL();
    EXPECT_EQ(pos.FCharPos, c.BOL);
  }
  pos.AssignRow(p, -1, 5);
  pos.MoveEndOfPara();
  EXPECT_EQ(pos.FCharPos, 26);
  EXPECT_EQ(pos.GetRowIndex(), 2);
  pos.MoveBeginningOfPara();
  EXPECT_EQ(pos.GetRowIndex(), 0);
  EXPECT_TRUE(pos.RowIsAtBeginningOfDoc());
  EXPECT_TRUE(pos.RowIsAtBeginningOfPara());
  EXPECT_FALSE(pos.HavePrevRow());
}

TYPED_TEST(RowMovesTest, RowMovesAcrossParagraphsAndPastTheEnd)
{
  TQELLogPara* p1 = this->ThreeRows();
  // Fifteen characters in rows 1 to 8 and 9 to 15, with the end position at 16.
  TQELLogPara* p2 = this->Para(u"0123456789abcde", {1, 9});
  auto& pos = this->Pos;
  pos.AssignRow(p1, -1, 4);

  struct Step {
    TQELLogPara* Para;
    int32_t CP;
    bool Result, ParaChanged;
  };
  // Moving down lands on the start of the next row. On the document's last row the first move
  // still succeeds by going to the end position 16; the one after that has nowhere to go and
  // returns false.
  const Step down[] = {{p1, 11, true, false}, {p1, 21, true, false}, {p2, 1, true, true},
                       {p2, 9, true, false},  {p2, 16, true, false}, {p2, 16, false, false}};
  for (const Step& s : down) {
    const bool moved = pos.MoveRowNext();
    EXPECT_EQ(moved, s.Result);
    EXPECT_EQ(pos.FPara, s.Para);
    EXPECT_EQ(pos.FCharPos, s.CP);
    EXPECT_EQ(pos.FParaChanged, s.ParaChanged);
  }
  EXPECT_TRUE(pos.RowIsAtEndOfDoc());
  EXPECT_FALSE(pos.HaveNextRow());

  // Starts from 16 in the row beginning at 9, so the first step up lands on 1, the start of the
  // row above, and not on 9.
  const Step up[] = {{p2, 1, true, false}, {p1, 21, true, true}, {p1, 11, true, false}, {p1, 1, true, false}};
  for (const Step& s : up) {
    EXPECT_EQ(pos.MoveRowPrev(), s.Result);
    EXPECT_EQ(pos.FPara, s.Para);
    EXPECT_EQ(pos.FCharPos, s.CP);
  }
  EXPECT_FALSE(pos.MoveRowPrev());

  // Row by row through the document and back.
  std::vector<int32_t> seen{pos.FCharPos};
  while (pos.IterateNext()) seen.push_back(pos.FCharPos);
  // Iteration visits row starts and stops at the last row. Unlike MoveRowNext it does not add a
  // final step to the end position.
  EXPECT_EQ(seen, (std::vector<int32_t>{1, 11, 21, 1, 9}));
  EXPECT_TRUE(pos.IteratePrev());
  EXPECT_EQ(pos.FCharPos, 1);
  EXPECT_TRUE(pos.IteratePrev());
  EXPECT_EQ(pos.FPara, p1);
  EXPECT_EQ(pos.FCharPos, 21);

  // Paragraph up: first to the start of this paragraph, then into the one before.
  pos.AssignRow(p2, -1, 12);
  // Character 12 is inside the paragraph, so this move goes to its start and the next one leaves
  // it.
  pos.MoveParaPrev();
  EXPECT_EQ(pos.FPara, p2);
  EXPECT_EQ(pos.FCharPos, 1);
  EXPECT_FALSE(pos.FParaChanged);
  pos.MoveParaPrev();
  EXPECT_EQ(pos.FPara, p1);
  EXPECT_TRUE(pos.FParaChanged);
  pos.MoveParaNext();
  EXPECT_EQ(pos.FPara, p2);

  // A paragraph that has not been laid out has no rows to move along.
  TQELLogPara* bare = this->Paras.AppendPara(u"no rows");
  pos.AssignRow(bare, -1, 2);
  EXPECT_FALSE(pos.MoveRowNext());
  EXPECT_FALSE(pos.MoveRowPrev());
}

TYPED_TEST(RowMovesTest, RelativeMoveCarriesIntoFollowingParagraphs)
{
  TQELLogPara* p1 = this->Paras.AppendPara(u"123456789");   // end 10
  TQELLogPara* p2 = this->Paras.AppendPara(u"abcdefghijklmnopqrs");  // end 20
  auto& pos = this->Pos;
  // These paragraphs have no rows, so the move needs no layout. Going forward, the surplus over a
  // paragraph's end position is carried on into the next paragraph; going back, 5 - 9 stops at 1
  // and does not reach the paragraph before.
  const struct {
    TQELLogPara* From;
    int32_t CP, Offset;
    TQELLogPara* To;
    int32_t Result;
  } cases[] = {
      {p1, 8, 15, p2, 13},  // 23 - 10 in the second paragraph
      {p1, 8, 2, p1, 10},   // exactly the end stays
      {p1, 8, 100, p2, 20},  // clamped to the last paragraph's end
      {p2, 5, -9, p2, 1},   // never before the start
      {p1, 3, 0, p1, 3},
  };
  for (const auto& c : cases) {
    pos.AssignRow(c.From, 0, c.CP);
    pos.MoveRelative(c.Offset);
    EXPECT_EQ(pos.FPara, c.To) << c.CP << "+" << c.Offset;
    EXPECT_EQ(pos.FCharPos, c.Result) << c.CP << "+" << c.Offset;
    // The row was set to 0 beforehand, so -1 shows that it was dropped, even for an offset of
    // zero.
    EXPECT_EQ(pos.FRowIndex, -1);
  }
}

TEST_F(PhyPositionTest, RowOrder)
{
  TQELLogPara* p1 = ThreeRows();
  TQELLogPara* p2 = Para(u"second", {1});
  TQELLogPhyPosition a, b;
  a.AssignRow(p1, -1, 3);
  b.AssignRow(p1, -1, 8);
  // Characters 3 and 8 differ but share row 0. These comparisons look at rows and ignore the place
  // within them.
  EXPECT_TRUE(a.EqualRow(&b));
  EXPECT_FALSE(a.LessRow(&b));
  EXPECT_TRUE(a.LessEqualRow(&b));
  EXPECT_TRUE(a.GreaterEqualRow(&b));
  b.SetCharPos(22);
  EXPECT_TRUE(b.GreaterRow(&a));
  EXPECT_TRUE(a.LessRow(&b));
  EXPECT_FALSE(a.EqualRow(&b));
  // Another paragraph of the container: its index decides.
  b.AssignRow(p2, -1, 1);
  EXPECT_TRUE(b.GreaterRow(&a));
  EXPECT_FALSE(b.LessEqualRow(&a));
  // A stale row index from another paragraph is looked up again.
  a.AssignRow(p2, 7);
  // Writing the field directly leaves the row index at 7, which this one-row paragraph does not
  // have.
  a.FCharPos = 2;
  EXPECT_EQ(a.GetRowIndex(), 0);
  // Comparing with no position at all gives false and does not throw.
  EXPECT_FALSE(a.GreaterRow(nullptr));
}

TEST_F(PhyPositionTest, MoveToPosCopiesOrForgetsTheRow)
{
  TQELLogPara* p = ThreeRows();
  TQELLogPhyPosition a, b;
  a.AssignRow(p, 1, 11);
  a.GetRowIndex();
  b.MoveToPos(&a);
  EXPECT_EQ(b.FRowIndex, 1);
  // A plain logical position carries no row, so there is nothing to copy and the target's old row
  // 1 would be wrong for character 22.
  const TQELLogPos logical(p, 22);
  b.MoveToPos(&logical);
  EXPECT_EQ(b.FCharPos, 22);
  EXPECT_EQ(b.FRowIndex, -1);
  EXPECT_EQ(b.GetRowIndex(), 2);
  // A logical step forgets the row it stood on.
  a.AssignRow(p, -1, 10);
  EXPECT_EQ(a.GetRowIndex(), 0);
  a.MovePosNext();
  EXPECT_EQ(a.FRowIndex, -1);
  EXPECT_EQ(a.GetRowIndex(), 1);
  // A direct write is not range checked. MakeValid brings the position back to the paragraph's
  // end.
  b.FCharPos = 99;
  b.MakeValid();
  EXPECT_EQ(b.FCharPos, 26);
}

// ---- Tables -------------------------------------------------------------------

class PhyPositionTableTest : public PhyPositionTest {
 protected:
  // Top-level order: this paragraph has index 0, the table 1 and the last paragraph 2. The saved
  // position and table removal tests count on these indexes.
  TQELLogPara* Before = nullptr;
  TQELTable* Table = nullptr;
  TQELLogPara* After = nullptr;
  PhyPositionTableTest()
  {
    Before = Paras.AppendPara(u"before");
    Table = Paras.AddTable(2, 2);
    After = Paras.AppendPara(u"after");
  }
  TQELTableCell* Cell(int32_t ACol, int32_t ARow) const { return Table->GetCells(ACol, ARow); }
  TQELLogPara* CellPara(int32_t ACol, int32_t ARow) const { return Cell(ACol, ARow)->FirstPara(); }
};

TEST_F(PhyPositionTableTest, CellMovesAppendARowAfterTheLastCell)
{
  TQELLogPhyPosition pos;
  // The last column of the first row, so the next cell is the first one of the second row.
  pos.Assign(CellPara(1, 0));
  pos.MoveCellNext();
  EXPECT_EQ(pos.FPara, CellPara(0, 1));
  pos.MoveCellNext();
  EXPECT_EQ(pos.FPara, CellPara(1, 1));
  pos.MoveCellNext();
  ASSERT_EQ(Table->Count(), 3);
  EXPECT_EQ(pos.FPara, CellPara(0, 2));
  EXPECT_TRUE(pos.FParaChanged);

  pos.MoveCell(1, 0);
  EXPECT_EQ(pos.FPara, CellPara(1, 0));
  // This form works in the current cell's table and ignores a cell that does not exist. The form
  // taking a table clamps instead: column 9 becomes 1 and row 9 becomes 2, the row appended above.
  pos.MoveCell(5, 0);  // no such cell: stays
  EXPECT_EQ(pos.FPara, CellPara(1, 0));
  pos.MoveCell(Table, 9, 9);  // clamped into the table
  EXPECT_EQ(pos.FPara, CellPara(1, 2));

  pos.Assign(CellPara(0, 0), 1);
  pos.MoveCellPrev();  // before the first cell: it stays in the table
  EXPECT_EQ(pos.FPara, CellPara(0, 0));
  EXPECT_EQ(pos.FCharPos, 1);
  pos.Assign(Before);
  pos.MoveCellNext();  // outside a cell nothing happens
  EXPECT_EQ(pos.FPara, Before);
}

TEST_F(PhyPositionTableTest, EmptyTableIsRemovedByTheCellMove)
{
  // Inserted at index 1 and without rows, so it has no cell to move to. The move drops it and goes
  // into the filled table that then takes over index 1.
  TQELTable* empty = Paras.InsertTable(1);
  TQELLogPhyPosition pos;
  pos.Assign(Before);
  pos.MoveCell(empty, 0, 0);
  EXPECT_EQ(Paras.Count(), 3);
  EXPECT_EQ(Paras.GetItems(1), Table);
  EXPECT_EQ(pos.FPara, CellPara(0, 0));
  EXPECT_EQ(pos.FCharPos, 1);
}

// ---- Caret --------------------------------------------------------------------

TEST_F(PhyPositionTest, CaretWrapsMovesInEvents)
{
  TQELLogPara* p = ThreeRows();
  TQELCaretLogPhyPosition caret;
  EXPECT_EQ(caret.FOldCharPos, -1);
  caret.Reset(p);
  std::vector<std::string> log;
  // The handler runs while the caret still stands at its old place; the one for after the move
  // sees the new place. The log therefore holds pairs such as "before 2", "after 11".
  caret.FBeforeMoveEvent = [&](TObject* S) {
    EXPECT_EQ(S, &caret);
    log.push_back("before " + std::to_string(caret.FCharPos));
  };
  caret.FAfterMoveEvent = [&](TObject*) { log.push_back("after " + std::to_string(caret.FCharPos)); };

  caret.MovePosNext();
  caret.MoveRowNext();
  caret.MoveEOLPlus();
  EXPECT_EQ(log, (std::vector<std::string>{"before 1", "after 2", "before 2", "after 11", "before 11", "after 20"}));
  // The old values describe the start of the latest move: character 11 on row 1. That move went to
  // 20 in the same row, so the position changed and the row did not.
  EXPECT_EQ(caret.FOldCharPos, 11);
  EXPECT_EQ(caret.FOldRowIndex, 1);
  EXPECT_EQ(caret.FRowIndex, -1);  // forgotten after every move
  EXPECT_TRUE(caret.PosChanged());
  EXPECT_FALSE(caret.RowChanged());

  caret.MoveRowNext();
  EXPECT_TRUE(caret.RowChanged());
  log.clear();
  caret.MoveEOLPlus();
  caret.MoveEOLPlus();  // already there
  EXPECT_FALSE(caret.PosChanged());
  // Two moves give four entries, so both events are raised even when the caret is already at its
  // target.
  EXPECT_EQ(log.size(), 4u);

  // Reset only places an unplaced caret, and raises no events.
  log.clear();
  caret.Reset(nullptr);
  EXPECT_EQ(caret.FPara, p);
  EXPECT_TRUE(log.empty());

  // The column is kept by the caller across rows.
  caret.AssignRow(p, -1, 14);
  caret.MoveRowNext();
  // The column is 1-based from the row's start: 21 + 4 - 1 = 24. Values outside the row are
  // limited to its ends, so 40 gives 26 and -3 gives 21.
  caret.UpdatePosRelative(4);
  EXPECT_EQ(caret.FCharPos, 24);
  caret.UpdatePosRelative(40);
  EXPECT_EQ(caret.FCharPos, 26);
  caret.UpdatePosRelative(-3);
  EXPECT_EQ(caret.FCharPos, 21);
}

TEST_F(PhyPositionTest, CaretTracksTheSimpleFieldUnderIt)
{
  // With the pieces added below, "ab" has positions 1 to 2, the field 3 to 5 and "cd" 6 to 7,
  // which puts the end at 8.
  TQELLogPara* p = Paras.AppendPara(u"ab");
  TQELCharRunSimpleField* field =
      p->GetCharRuns()->AddSimpleField(nullptr, new TQELSimpleField(u"PAGE", asftUnknown), true);
  field->SetText(u"FLD");
  p->GetCharRuns()->Add()->SetText(u"cd");
  ASSERT_EQ(p->Count(), 3);
  ASSERT_EQ(p->EndOfParaPos(), 8);
  TQELCaretLogPhyPosition caret;
  caret.Reset(p);
  const struct {
    int32_t To;
    // InField holds for as long as the caret is in the field, while Enter is true just for the
    // move that goes in. Going from 4 to 5 stays inside, so it is false there; leaving and coming
    // back sets it again.
    bool InField, Enter;
  } steps[] = {{2, false, false}, {4, true, true}, {5, true, false}, {7, false, false}, {4, true, true}};
  for (const auto& s : steps) {
    caret.MoveToPos(std::make_unique<TQELLogPos>(p, s.To).get());
    EXPECT_EQ(caret.FField != nullptr, s.InField) << s.To;
    EXPECT_EQ(caret.FEnterField, s.Enter) << s.To;
    if (s.InField) {
      EXPECT_EQ(caret.FField, field->GetSimpField());
    }
  }
  EXPECT_EQ(caret.Bitmap(), nullptr);
}

TEST_F(PhyPositionTest, CaretRefusesATargetInAnotherDocument)
{
  TQELLogPara* p = ThreeRows();
  // A second set of paragraphs with its own body but the same root data. That alone makes it
  // another document for the caret.
  TRowBody headerBody;
  TQELLogParas header(&Doc.Root, &headerBody);
  headerBody.P = &header;
  TQELLogPara* hp = header.AppendPara(u"header");

  TQELCaretLogPhyPosition caret;
  caret.AssignRow(p, -1, 5);
  int events = 0;
  caret.FBeforeMoveEvent = [&](TObject*) { ++events; };
  caret.FAfterMoveEvent = [&](TObject*) { ++events; };
  TQELLogPhyPosition target;
  target.AssignRow(hp, -1, 2);
  EXPECT_EQ(MessageOf([&] { caret.MoveToPos(&target); }), "Target position is in another document.");
  EXPECT_EQ(caret.FPara, p);
  EXPECT_EQ(caret.FCharPos, 5);
  // The target is checked before anything is touched, so neither event is raised and the caret
  // stays where it was.
  EXPECT_EQ(events, 0);

  target.AssignRow(p, 2, 22);
  caret.MoveToPos(&target);
  EXPECT_EQ(caret.FCharPos, 22);
  EXPECT_EQ(events, 2);
}

TEST_F(PhyPositionTableTest, CaretCellMovesFollowTheCell)
{
  TQELCaretLogPhyPosition caret;
  int events = 0;
  caret.FAfterMoveEvent = [&](TObject*) { ++events; };
  caret.Reset(CellPara(0, 0));
  caret.MoveCellRight();  // no cell: nothing
  EXPECT_EQ(events, 0);

  // Cell moves start from this field and not from the text position, which is why the move above
  // did nothing although the caret stood in a cell.
  caret.FCell = Cell(0, 0);
  caret.MoveCellLeft();  // left edge of the row: refused, the cell stays
  EXPECT_EQ(caret.FCell, Cell(0, 0));
  EXPECT_EQ(caret.FPara, CellPara(0, 0));
  EXPECT_EQ(events, 0);
  caret.MoveCellRight();
  EXPECT_EQ(caret.FCell, Cell(1, 0));
  EXPECT_EQ(caret.FPara, CellPara(1, 0));
  caret.MoveCellRight();  // right edge
  EXPECT_EQ(caret.FCell, Cell(1, 0));
  caret.MoveCellDown();
  EXPECT_EQ(caret.FCell, Cell(1, 1));
  EXPECT_EQ(caret.FPara, CellPara(1, 1));
  caret.MoveCellDown();  // out of the table, below it
  EXPECT_EQ(caret.FCell, nullptr);
  EXPECT_EQ(caret.FPara, After);
  // Right, down and down out of the table. The two moves stopped at an edge raised no event.
  EXPECT_EQ(events, 3);

  caret.FCell = Cell(0, 0);
  caret.FPara = CellPara(0, 0);
  caret.MoveCellUp();  // out of the table, above it
  EXPECT_EQ(caret.FCell, nullptr);
  EXPECT_EQ(caret.FPara, Before);
}

TEST_F(PhyPositionTableTest, SavedPositionSurvivesARebuild)
{
  TQELCaretLogPhyPosition caret;
  // Top level: paragraph index and clamped character position.
  caret.AssignRow(After, -1, 4);
  caret.SavePos();
  // The saved place is an index, not a pointer, so it can be resolved after the paragraphs have
  // changed.
  EXPECT_EQ(caret.FSavedParaIndex, 2);
  caret.Reset(nullptr);
  After->SetPlainText(u"a");
  // Moved away on purpose, so that the checks below can pass only if RestorePos puts the paragraph
  // back.
  caret.FPara = Before;
  caret.RestorePos(&Paras);
  EXPECT_EQ(caret.FPara, After);
  // The saved character was 4, but the paragraph now reads "a" and ends at 2, so the position is
  // cut to that.
  EXPECT_EQ(caret.FCharPos, 2);

  // Inside a cell: the chain of cells is followed down again.
  CellPara(1, 1)->SetPlainText(u"cell text");
  caret.AssignRow(CellPara(1, 1), -1, 6);
  caret.SavePos();
  // One entry per level of nesting; with a table at the top level that is just the cell itself.
  ASSERT_EQ(caret.FCellList->Count(), 1);
  EXPECT_EQ(caret.FCellList->GetItems(0), Cell(1, 1));
  caret.FPara = Before;
  caret.RestorePos(&Paras);
  EXPECT_EQ(caret.FPara, CellPara(1, 1));
  EXPECT_EQ(caret.FCharPos, 6);

  // The table is gone: the caret takes what now stands at its place.
  Paras.Delete(1);
  // Index 1 now belongs to the paragraph that followed the table. The saved cell no longer
  // applies, so the caret goes to the start of that paragraph.
  caret.RestorePos(&Paras);
  EXPECT_EQ(caret.FPara, After);
  EXPECT_EQ(caret.FCharPos, 1);

  // Saved from a plain position: index beyond the end gives the last end.
  const TQELLogPos far(After, 1);
  caret.SavePos(&far);
  Paras.Delete(1);
  // The saved index was 1 and one paragraph is left, so the index is past the end and the end of
  // the last paragraph is used.
  caret.RestorePos(&Paras);
  EXPECT_EQ(caret.FPara, Before);
  EXPECT_EQ(caret.FCharPos, Before->EndOfParaPos());
}

// ---- Hit areas ------------------------------------------------------------------

TEST(HitAreasTest, InnermostAreaWins)
{
  TObject table, link;
  // Both orders are tried, since a search that simply took the first or the last match would pass
  // one of them and fail the other.
  for (bool linkFirst : {false, true}) {
    SCOPED_TRACE(linkFirst);
    TQELHitAreas areas;
    auto addTable = [&] { areas.AddByPaginate(ahatTable, 0, 0, 100, 100, &table); };
    auto addLink = [&] { areas.AddByPaginate(ahatHyperlink, 10, 10, 20, 20, &link); };
    if (linkFirst) {
      addLink();
      addTable();
    } else {
      addTable();
      addLink();
    }
    EXPECT_EQ(areas.Hit(15, 15)->FObject, &link);
    EXPECT_EQ(areas.Hit(50, 50)->FObject, &table);
    EXPECT_EQ(areas.Hit(100, 100)->FObject, &table);  // edges included
    EXPECT_EQ(areas.Hit(101, 50), nullptr);
  }
  // Equal rectangles: the later one; the paint list is asked first.
  TQELHitAreas areas;
  areas.AddByPaginate(ahatTable, 0, 0, 10, 10, &table);
  TQELHitArea* later = areas.AddByPaginate(ahatTableSelect, 0, 0, 10, 10, &table);
  EXPECT_EQ(areas.Hit(5, 5), later);
  // Larger than the two areas before it and still the one hit: the inner area wins within a list,
  // but the paint list comes before the pagination list whatever the sizes.
  TQELHitArea* painted = areas.AddByPaint(ahatFieldCheckBox, 0, 0, 50, 50, &link);
  EXPECT_EQ(areas.Hit(5, 5), painted);
  // Two areas carry this object; the search returns the first one added.
  EXPECT_EQ(areas.Find(&table), areas.FByPaginate->GetItems(0));
  EXPECT_EQ(areas.Find(ahatFieldCheckBox), painted);
  EXPECT_EQ(areas.Find(ahatFieldDropDown), nullptr);

  // An area started by pagination is completed and listed.
  std::unique_ptr<TQELHitArea> started = areas.Start(ahatTable, &table, 1, 2, 3);
  // The area is moved into the list, which owns it from here on, and the returned pointer is
  // borrowed. The start call gave the first corner and index, this one gives the second corner and
  // index.
  TQELHitArea* done = areas.AddByPaginate(std::move(started), 30, 40, 7);
  EXPECT_EQ(done->FX1, 1);
  EXPECT_EQ(done->FY2, 40);
  EXPECT_EQ(done->FIndex1, 3);
  EXPECT_EQ(done->FIndex2, 7);
  // Removes both the first area and the one just completed. The area of type ahatTableSelect stays
  // although it has the same object, because removal goes by type.
  areas.RemoveByPaginate(ahatTable);
  EXPECT_EQ(areas.FByPaginate->Count(), 1);
  EXPECT_EQ(areas.FByPaginate->GetItems(0), later);
}

TEST(HitAreasTest, KillingTimersThatRemoveTheirAreas)
{
  // Like the editor's table-hover timer: on being killed it removes every
  // table area of the page, its own included.
  struct Record {
    TObject* Sender;
    bool Killed;
  };
  std::vector<Record> calls;
  // The timer loop is shared by the whole process, so the counts below are compared with this
  // starting value.
  const int32_t liveBefore = QELTimerLoop().Count();
  {
    auto areas = std::make_unique<TQELHitAreas>();
    TQELHitAreas* raw = areas.get();
    for (int i = 0; i < 3; ++i) {
      // The types are table, hyperlink, table. Killing the first timer therefore removes the areas
      // at both ends of the list while KillTimers is still walking through it.
      TQELHitArea* a = areas->AddByPaginate(i == 1 ? ahatHyperlink : ahatTable, i, i, 10 + i, 10 + i, nullptr);
      a->FTimer = std::make_unique<TQELTimerVcl>();
      a->FTimer->SetOnTimer([&calls, raw](TObject* S) {
        // Recorded before the removal below, which destroys the area and the timer that is just
        // raising this event. The flag tells a kill from an ordinary tick.
        calls.push_back({S, static_cast<TQELTimer*>(S)->GetKillTimer()});
        raw->RemoveByPaginate(ahatTable);
      });
    }
    TQELHitArea* painted = areas->AddByPaint(ahatTable, 0, 0, 1, 1, nullptr);
    painted->FTimer = std::make_unique<TQELTimerVcl>();
    painted->FTimer->SetOnTimer([&calls](TObject* S) { calls.push_back({S, true}); });
    EXPECT_EQ(QELTimerLoop().Count(), liveBefore + 4);

    areas->FByPaginate->KillTimers();
    // The first timer's event removed both table areas (and the third
    // area's timer with it); the hyperlink area's timer still ran.
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_TRUE(calls[0].Killed);
    EXPECT_TRUE(calls[1].Killed);
    EXPECT_EQ(areas->FByPaginate->Count(), 1);
    EXPECT_EQ(areas->FByPaginate->GetItems(0)->FTimer, nullptr);
    // The timer still counted belongs to the paint list, which KillTimers on the pagination list
    // does not touch.
    EXPECT_EQ(QELTimerLoop().Count(), liveBefore + 1);
    areas.reset();  // the paint list's timer is killed on the way out
  }
  EXPECT_EQ(calls.size(), 3u);
  EXPECT_EQ(QELTimerLoop().Count(), liveBefore);
}

// ---- Pages ----------------------------------------------------------------------

class PhyPagesTest : public PhyPositionTest {
 protected:
  TQELSEP Master{nullptr, nullptr};
  // Keeps a pointer to Master, which is therefore declared before it.
  TQELPhyPages Pages{&Master, aldtMain};
  PhyPagesTest()
  {
    Master.FPageWidth = 595;
    Master.FPageHeight = 842;
    Master.FMargLeft = Master.FMargRight = 72;
    Master.FMargTop = Master.FMargBottom = 72;
  }
  // A page from AY1 to AY2 (x 0..600) showing the rows of APara.
  TQELPhyPage* AddPage(TQELLogPara* APara, double AY1, double AY2)
  {
    // BeginPage adds the page and notes where it starts. The extents and rows are then set by
    // hand, and EndPage records the last position. The rows must have been laid out before this
    // call, as the last one is passed on.
    TQELPhyPage* page = Pages.BeginPage(&Master, APara);
    page->FAbsX1 = 0;
    page->FAbsX2 = 600;
    page->FAbsY1 = AY1;
    page->FAbsY2 = AY2;
    page->FRows->Add(APara->GetRows());
    Pages.EndPage(APara, APara->GetRows()->Last());
    return page;
  }
};

TEST_F(PhyPagesTest, NewPageAndExtraHeights)
{
  TQELPhyPage page(&Pages, &Master);
  EXPECT_EQ(page.FFNotesHeight, 20.0);
  // -1 marks a height that has not been measured. It counts as 0 in the sums, which is different
  // from a measured height of 0.
  for (double h : {page.FDefHdrExHeight, page.FFirstHdrExHeight, page.FEvenHdrExHeight, page.FDefFtrExHeight,
                   page.FFirstFtrExHeight, page.FEvenFtrExHeight})
    EXPECT_EQ(h, -1.0);
  EXPECT_EQ(page.HeaderExHeight(), 0);
  EXPECT_EQ(page.GetFNotesHeight(), 0);  // no footnotes shown

  const struct {
    int32_t Index;
    // The index is 0-based, so 0 is the first page and odd indexes are even pages. For index 1 the
    // even header, even footer and notes count: 30 + 20 + 10 = 60. For index 3 both even heights
    // are unmeasured, so the default ones are used: 25 + 5 + 1 = 31.
    double DefHdr, FirstHdr, EvenHdr, DefFtr, FirstFtr, EvenFtr, Notes, Extra;
  } cases[] = {
      {1, -1, -1, 30, -1, -1, 20, 10, 60},
      {2, 25, -1, 40, -1, -1, 15, 0, 25},
      {0, 25, -1, -1, 5, 12, -1, 0, 37},  // unmeasured first header: the default one
      {3, 25, 11, -1, 5, -1, -1, 1, 31},  // unmeasured even ones
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Index);
    page.FIndex = c.Index;
    page.FDefHdrExHeight = c.DefHdr;
    page.FFirstHdrExHeight = c.FirstHdr;
    page.FEvenHdrExHeight = c.EvenHdr;
    page.FDefFtrExHeight = c.DefFtr;
    page.FFirstFtrExHeight = c.FirstFtr;
    page.FEvenFtrExHeight = c.EvenFtr;
    page.FFNotesHeight = c.Notes;
    EXPECT_EQ(page.PageExtra(), c.Extra);
    EXPECT_EQ(page.PageHeight(100, 500), 400 - c.Extra);
  }
}

TEST_F(PhyPagesTest, FindsPagesByPositionParagraphAndPoint)
{
  TQELLogPara* p1 = Para(u"first page text", {1, 7}, 0);
  TQELLogPara* p2 = Para(u"second page", {1}, 1000);
  TQELLogPara* p3 = Para(u"third", {1}, 2000);
  TQELPhyPage* pg1 = AddPage(p1, 0, 900);
  TQELPhyPage* pg2 = AddPage(p2, 1000, 1900);
  TQELPhyPage* pg3 = AddPage(p3, 2000, 2900);
  EXPECT_EQ(pg2->FIndex, 1);
  EXPECT_EQ(pg1->FLastPos->FPara, p1);
  EXPECT_EQ(pg1->FLastPos->FRowIndex, 1);
  // EndPage was given a row, not a position. For the paragraph's last row it records the end
  // position, so the caret standing behind the text is still found on this page.
  EXPECT_EQ(pg1->FLastPos->FCharPos, p1->EndOfParaPos());

  for (auto [para, page] : {std::pair{p1, pg1}, {p2, pg2}, {p3, pg3}}) {
    const TQELLogPos logical(para, 2);
    EXPECT_EQ(Pages.FindPage(&logical), page);
    TQELLogPhyPosition phy;
    phy.AssignRow(para, -1, 2);
    EXPECT_EQ(Pages.FindPage(&phy), page);
    EXPECT_EQ(Pages.FindPage(para), page);
  }
  // The lookup by height alone needs a row at that y and throws without one: 1500 is on the second
  // page but below its single row. The lookup by point tests the page rectangle and returns null
  // on a miss.
  EXPECT_EQ(Pages.FindPage(1005.0), pg2);  // within the rows, not just the page
  EXPECT_EQ(Pages.FindPage(300, 2500), pg3);
  EXPECT_EQ(Pages.FindPage(-5, 1500), nullptr);  // left of the pages
  EXPECT_EQ(Pages.FindPage(300, 950), nullptr);  // between pages
  EXPECT_EQ(Pages.FindPage(double(p1->GetRows()->GetItems(1)->FY)), pg1);
  EXPECT_EQ(MessageOf([&] { Pages.FindPage(950.0); }), "Can not find caret page");
  EXPECT_EQ(MessageOf([&] { Pages.FindPage(1500.0); }), "Can not find caret page");

  double x = 0, y = 0;
  EXPECT_TRUE(pg1->LogPosToXY(std::make_unique<TQELLogPos>(p1, 9).get(), x, y));
  EXPECT_EQ(y, p1->GetRows()->GetItems(1)->FY);
  // Paragraph and row belong to the first page, so the second page reports that it cannot place
  // the position.
  EXPECT_FALSE(pg2->LogPosToXY(std::make_unique<TQELLogPos>(p1, 9).get(), x, y));

  // The point picks the row; the row's start is the position.
  TQELLogPhyPosition hit;
  EXPECT_TRUE(pg1->XYToLogPos(50, p1->GetRows()->GetItems(1)->FY, hit));
  EXPECT_EQ(hit.FPara, p1);
  EXPECT_EQ(hit.FCharPos, 7);

  Pages.ClearFrom(1);
  EXPECT_EQ(Pages.Count(), 1);
  Pages.Clear();
  // With no pages left these lookups return null and do not throw, unlike the lookup by height.
  EXPECT_EQ(Pages.FindPage(p1), nullptr);
  EXPECT_EQ(Pages.FindPage(10, 10), nullptr);
}

TEST_F(PhyPagesTest, PointInATableAreaPicksTheCellsRow)
{
  TQELTable* t = Paras.AddTable(2, 2);
  for (int32_t r = 0; r < 2; ++r) {
    // Cells are 100 wide and rows 50 high from y 100 on, so cell (1, 1) covers x 100 to 200 and y
    // 150 to 200, where the points below fall.
    t->GetRows(r)->FPixY1 = 100 + 50.0f * r;
    t->GetRows(r)->FPixY2 = 150 + 50.0f * r;
    for (int32_t c = 0; c < 2; ++c) {
      t->GetCells(c, r)->FPixX1 = 100.0f * c;
      t->GetCells(c, r)->FPixX2 = 100 + 100.0f * c;
    }
  }
  TQELLogParas* cell = t->GetCells(1, 1)->GetParas();
  TQELLogPara* first = cell->GetParas(0);
  first->SetPlainText(u"two rows");
  Layout(first, {1, 5}, 150);  // rows at y 152..163 and 164..175
  TQELLogPara* last = cell->AppendPara(u"last");
  Layout(last, {1}, 180);  // y 182..193

  // No rows are given to the page itself, so a hit can be answered only through the table area
  // added next.
  TQELPhyPage* page = Pages.BeginPage(&Master, first);
  page->FHitAreas->AddByPaginate(ahatTable, 0, 100, 200, 200, t)->FIndex2 = 1;
  TQELLogPhyPosition pos;
  // x 150 picks column 1 and y 170 table row 1. Inside that cell y 170 falls into the text row at
  // 164 to 175, which starts at character 5.
  ASSERT_TRUE(page->XYToLogPos(150, 170, pos));
  EXPECT_EQ(pos.FPara, first);
  EXPECT_EQ(pos.FCharPos, 5);
  // The first paragraph has no row there: the cell's last row is taken.
  ASSERT_TRUE(page->XYToLogPos(150, 196, pos));
  EXPECT_EQ(pos.FPara, last);
  EXPECT_EQ(pos.FCharPos, 1);
  // Right of the table, at a row's height: the row's nearest cell.
  ASSERT_TRUE(page->XYToLogPos(250, 170, pos));
  EXPECT_EQ(pos.FPara, first);
  EXPECT_EQ(pos.FCharPos, 5);
}

TEST_F(PhyPagesTest, EndPageCollectsTheFloatingGraphics)
{
  TQELLogPara* p1 = Para(u"anchor one", {1});
  TQELLogPara* p2 = Para(u"anchor two", {1});
  TQELLogPara* p3 = Para(u"next page", {1});
  const TQELGrObjWrap wraps[] = {agowBehind, agowInFront, agowInLine, agow_ParaLeft, agow_ParaRight};
  for (TQELLogPara* p : {p1, p2, p3})
    for (TQELGrObjWrap w : wraps) p->AddGraphic(std::make_unique<TQELGraphicObj>())->FWrap = w;
  TQELPhyPage* page = Pages.BeginPage(&Master, p1);
  // The page ends with the second paragraph, so the graphics anchored to the third one must not be
  // collected.
  Pages.EndPage(p2, p2->GetRows()->Last());
  EXPECT_EQ(page->FGrBehind->Count(), 2);
  EXPECT_EQ(page->FGrInFront->Count(), 4);
  EXPECT_EQ(page->FTxtBoxInline->Count(), 0);
  // The first graphic of a paragraph is the one behind the text. Finding the second paragraph's at
  // index 1 shows that the list follows paragraph order.
  EXPECT_EQ(page->FGrBehind->GetItems(1), p2->GetGraphics()->GetItems(0));
}

TEST_F(PhyPagesTest, GraphicPlacement)
{
  TQELPhyPage* page = Pages.BeginPage(&Master, Para(u"x", {1}));
  // 595 x 842 points, margins 72: client 451 x 698. The graphic is 100 x 50.
  // Each row places one graphic horizontally and vertically.
  const struct {
    TQELGrObjPositionType HType;
    TQELGrObjHorizPosRelative HRel;
    TQELGrObjHorizPos HPos;
    // Absolute adds the offset to the reference edge: right margin 595 - 72 + 10 = 533. Centring
    // uses the space left over: 72 + (451 - 100) / 2 = 247.5. A margin narrower than the graphic
    // gives a negative place: (72 - 100) / 2 = -14.
    double Left;
    TQELGrObjPositionType VType;
    TQELGrObjVertPosRelative VRel;
    TQELGrObjVertPos VPos;
    // Measured downwards in the same way: a bottom alignment to the margins gives 842 - 72 - 50 =
    // 720, and a percent of the bottom margin 770 + 0.25 * 72 = 788.
    double Top;
  } cases[] = {
      {agoptAbsolute, agohprRightMargin, agohpAbsolute, 533, agoptAbsolute, agovprPage, agovpAbsolute, 20},
      {agoptAbsolute, agohprPage, agohpAbsolute, 10, agoptAbsolute, agovprBottomMargin, agovpAbsolute, 790},
      {agoptAbsolute, agohprMargin, agohpAbsolute, 82, agoptAlignment, agovprMargin, agovpBottom, 720},
      {agoptAlignment, agohprMargin, agohpCenter, 247.5, agoptAlignment, agovprTopMargin, agovpCenter, 11},
      {agoptAlignment, agohprMargin, agohpRight, 423, agoptPercent, agovprPage, agovpAbsolute, 210.5},
      {agoptAlignment, agohprLeftMargin, agohpCenter, -14, agoptAlignment, agovprLine, agovpBottom, 22},
      {agoptAlignment, agohprRightMargin, agohpRight, 495, agoptAlignment, agovprPage, agovpCenter, 396},
      // Not placed by the alignment: margin plus offset.
      {agoptAlignment, agohprMargin, agohpInside, 82, agoptAlignment, agovprMargin, agovpInside, 92},
      {agoptPercent, agohprPage, agohpAbsolute, 297.5, agoptPercent, agovprBottomMargin, agovpAbsolute, 788},
      {agoptPercent, agohprMargin, agohpAbsolute, 297.5, agoptPercent, agovprLine, agovpAbsolute, 92},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << int(c.HType) << "/" << int(c.HRel) << "/" << int(c.HPos) << " "
                                      << int(c.VType) << "/" << int(c.VRel) << "/" << int(c.VPos));
    TQELGraphicObj gr;
    gr.SetWidth(100);
    gr.SetHeight(50);
    gr.FPosLeft = 10;
    gr.FPosTop = 20;
    // Percentages are fractions of the reference size: half of the 595 page width gives 297.5.
    gr.FPercentLeft = 0.5;
    gr.FPercentTop = 0.25;
    gr.FHorizPosType = c.HType;
    gr.FHorizPosRel = c.HRel;
    gr.FHorizPos = c.HPos;
    gr.FVertPosType = c.VType;
    gr.FVertPosRel = c.VRel;
    gr.FVertPos = c.VPos;
    gr.FCalcPosTop = 92;  // what a previous layout left
    page->ApplyGraphicPosition(&gr, 96, 96, 0);
    EXPECT_DOUBLE_EQ(gr.FCalcPosLeft, c.Left);
    EXPECT_DOUBLE_EQ(gr.FCalcPosTop, c.Top);
  }

  // Relative to the anchor paragraph: its first row's y (pixels at 144 per
  // inch become points), below the top margin and the header.
  TQELLogPara* anchor = Para(u"anchor", {1}, 100);  // row top 110 - 8 = 102 px = 51 pt
  // Adding the graphic to a paragraph anchors it there, which a place relative to the paragraph
  // needs in order to find the first row.
  TQELGraphicObj* gr = anchor->AddGraphic(std::make_unique<TQELGraphicObj>());
  gr->FVertPosType = agoptAbsolute;
  gr->FVertPosRel = agovprParagraph;
  gr->FPosTop = 5;
  page->ApplyGraphicPosition(gr, 144, 144, 30);
  EXPECT_DOUBLE_EQ(gr->FCalcPosTop, 5 + 72 + 30 + 51);
  // In a header the same graphic is placed without the top margin and header height, so 158
  // becomes 56.
  TQELPhyPages header(&Master, aldtHeader);
  TQELPhyPage headerPage(&header, &Master);
  headerPage.ApplyGraphicPosition(gr, 144, 144, 30);
  EXPECT_DOUBLE_EQ(gr->FCalcPosTop, 5 + 51);
  // The resolution divides when pixels become points, so zero is refused with an exception.
  EXPECT_THROW(page->ApplyGraphicPosition(gr, 0, 0, 0), EZeroDivide);

  // A percent width follows the page it is placed on.
  gr->FPercentWidth = 0.5;
  gr->FWidthRel = agowrPage;
  page->ApplyGraphicPosition(gr, 144, 144, 0);
  // Half of the page width of 595. The fraction itself is kept, so a later placement can work the
  // width out again.
  EXPECT_DOUBLE_EQ(gr->GetWidth(), 297.5);
  EXPECT_DOUBLE_EQ(gr->FPercentWidth, 0.5);
}

TEST_F(PhyPagesTest, TableRowSplitAcrossPages)
{
  Paras.AppendPara(u"before");
  TQELTable* t = Paras.AddTable(2, 3);
  auto cellPara = [&](int32_t c, int32_t r) { return t->GetCells(c, r)->FirstPara(); };
  auto page = [&](TQELLogPara* first, TQELLogPara* last) {
    TQELPhyPage* pg = Pages.BeginPage(&Master, first);
    // Sets the end of the page by hand in place of EndPage. The index must be right as well,
    // because a page compares its own ends with the pages before and after it.
    pg->FLastPos->AssignRow(last, -1, 1);
    pg->FIndex = Pages.Count() - 1;
    return pg;
  };
  // Row 1 runs from page 0 over page 1 into page 2.
  page(Paras.GetParas(0), cellPara(0, 1));
  TQELPhyPage* middle = page(cellPara(1, 1), cellPara(1, 1));
  page(cellPara(0, 1), cellPara(1, 2));
  // The top is split when the page before ends in the row this page starts with, and the bottom
  // when the next page starts in the row this page ends with. Here both are row 1.
  EXPECT_EQ(middle->HasSplittedCell(), appscBoth);
  TQELTableRow *top = nullptr, *bottom = nullptr;
  middle->GetSplittedRows(top, bottom);
  EXPECT_EQ(top, t->GetRows(1));
  EXPECT_EQ(bottom, t->GetRows(1));
  EXPECT_EQ(Pages.GetItems(0)->HasSplittedCell(), appscBottom);
  EXPECT_EQ(Pages.GetItems(2)->HasSplittedCell(), appscTop);

  // The next page now starts with row 2, so the middle page's bottom is whole again and just its
  // top stays split.
  Pages.GetItems(2)->FFirstPos->AssignRow(cellPara(0, 2), -1, 1);
  EXPECT_EQ(middle->HasSplittedCell(), appscTop);
  Pages.GetItems(0)->FLastPos->AssignRow(Paras.GetParas(0), -1, 1);
  EXPECT_EQ(middle->HasSplittedCell(), appscNone);
}

TEST_F(PhyPagesTest, ColumnsOfASection)
{
  TQELLogPara* p = Para(u"columns", {1});
  TQELSEP* sep = p->AddSEP(&Master, nullptr, astContinous);
  sep->AddCols(3, 0);
  Pages.BeginPages(500, true);
  EXPECT_EQ(Pages.GetPaginateWidth(), 500);
  // The 40 is the height at which the section starts. It comes back in the break calculation at
  // the end.
  EXPECT_FALSE(Pages.UpdateSEP(p, 40));
  EXPECT_TRUE(Pages.FDoSectionBreak);
  EXPECT_TRUE(Pages.GetColCountChanged());
  // Reading the flag clears it, so the second call gives false. A caller has to keep the first
  // answer if it needs it twice.
  EXPECT_FALSE(Pages.GetColCountChanged());
  EXPECT_EQ(Pages.GetCurrSEP(), sep);
  // Three columns without a gap share the client width of 595 - 144 = 451. The width of 500 given
  // to BeginPages no longer applies.
  EXPECT_DOUBLE_EQ(Pages.GetPaginateWidth(), 451.0 / 3);
  // Closes the current column at this height and steps to the next one. The three calls record 100
  // - 40 = 60, 30 and 0; the third finds no further column, returns false and goes back to column
  // 0.
  EXPECT_TRUE(Pages.DoColHeight(100));
  EXPECT_DOUBLE_EQ(Pages.GetColXOffs(), 451.0 / 3);
  EXPECT_TRUE(Pages.DoColHeight(70));
  EXPECT_FALSE(Pages.DoColHeight(40));  // past the third column
  EXPECT_EQ(Pages.FCurrCol, 0);
  // The break lies at the section's start plus the average column height: 40 + 90 / 3 = 70.
  EXPECT_DOUBLE_EQ(Pages.GetSectBreakY(), 40 + (60 + 30 + 0) / 3.0);
  // Inside a cell the cell's own width replaces the column width, until EndCell.
  Pages.BeginCell(77);
  EXPECT_EQ(Pages.GetPaginateWidth(), 77);
  Pages.EndCell();
  Pages.Clear();
  EXPECT_EQ(Pages.GetCurrSEP(), &Master);
}

}  // namespace
