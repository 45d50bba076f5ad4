/*
 * Drives a document editor's command layer through a shared fixture and checks the caret, the
 * selection and the text after a command. Most tests follow one path: build a small body, put the
 * caret somewhere with Place, issue a command, then compare caret paragraph, character position or
 * selected text. Commands enter either through Doc.Command, which picks a handler by command class
 * and argument type, or directly through CmdMove, CmdSelect and a few lower routines. Caret and
 * selection are shared state, so steps within a test build on each other, and table-driven cases
 * reset what they need first. Character positions count from 1 and a range excludes its last
 * position, so 1 to 6 covers five characters.
 */
#include "QEL/document/QELLogDocEditor.h"

#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "QEL/document/EditorFixture.h"
#include "QEL/document/QELRevision.h"
#include "QEL/foundation/QELGraphics.h"
#include "QEL/foundation/QELKeys.h"
#include "TestSupport.h"

namespace {

class EditorCommandsTest : public EditorFixture {
 protected:
  // The index counts body items, tables included. An item that is not a table gives null.
  TQELTable* Table(int32_t AIndex) { return dynamic_cast<TQELTable*>(Doc.GetLogParas()->GetItems(AIndex)); }
  TQELLogPara* CellPara(TQELTable* ATable, int32_t ACol, int32_t ARow, int32_t AIndex)
  {
    // Column comes before row, as in GetCells; the last index picks a paragraph inside that cell.
    return ATable->GetCells(ACol, ARow)->GetParas()->GetParas(AIndex);
  }

  // Reads the first selection only. No selection yields an empty string, so tests that must tell
  // "nothing selected" from empty text check HasSelection as well.
  std::u16string Selected() { return Sels->HasSelection() ? Sels->First()->GetPlainText() : std::u16string(); }

  // "alpha beta", a 2 x 2 table whose cell (0, 0) holds "one two" and
  // "three", and "omega".
  TQELTable* BodyWithTable() { return EditorFixture::BodyWithTable(u"alpha beta", 2, 2, u"one two\rthree", u"omega"); }
};

// ---- Dispatch ------------------------------------------------------------------------------

TEST_F(EditorCommandsTest, EachCommandClassReachesItsHandler)
{
  // Setup and Reached are closures over the fixture, so they look up Para(0) or the caret when
  // they run, after the loop has rebuilt the body for that case.
  struct Case {
    const char* Name;
    TQELCommand Cmd;
    std::function<void()> Setup;
    std::function<bool()> Reached;
  };
  int updates = 0;
  Doc.FUpdateUIEvent = [&](TObject*) { ++updates; };
  auto selectHello = [&] {
    Place(Para(0), 1);
    // The temporary position dies at the end of this statement, so the command may read it during
    // the call but must not hold on to the pointer.
    Doc.CmdSelect(zocSelectToPos, std::make_unique<TQELLogPos>(Para(0), 6).get());
  };
  const std::vector<Case> cases = {
      {"control", zocUpdateUI, [] {}, [&] { return updates == 1; }},
      {"move", zocMoveEndOfDoc, [&] { Place(Para(0), 1); },
       [&] { return Caret->FPara == Para(1) && Caret->AtEnd(); }},
      {"format", zocFormatBold, [&] { Place(Para(0), 3); },
       [&] {
         bool bold = false;
         return Doc.CmdFormatValue(zocFormatBold, bold) && bold;
       }},
      {"clipboard", zocClipboardCut, selectHello, [&] { return Para(0)->GetText() == u" world"; }},
      {"select", zocSelectAll, [&] { Place(Para(0), 3); }, [&] { return Selected() == u"hello world\r\nsecond"; }},
      {"delete", zocDelCharRight, [&] { Place(Para(1), 1); }, [&] { return Para(1)->GetText() == u"econd"; }},
      {"insert", zocInsertHorizLineAtCaret, [&] { Place(Para(1), 1); }, [&] { return Para(1)->Count() > 1; }},
      {"revision", zocRevisionTrackChanges, [] {}, [&] { return Doc.GetRevision()->GetTrackChanges(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    Doc.Clear();
    Doc.AppendPara(u"hello world");
    Doc.AppendPara(u"second");
    Place(Para(0), 1);
    // Zeroed after the body is rebuilt, so the count of exactly 1 that the "control" case expects
    // cannot include updates raised by that work.
    updates = 0;
    c.Setup();
    Doc.Command(c.Cmd);
    EXPECT_TRUE(c.Reached());
  }
}

TEST_F(EditorCommandsTest, TableCommandReachesItsHandler)
{
  TQELTable* t = BodyWithTable();
  Place(CellPara(t, 0, 0, 0), 1);
  // The row command gets its cell from the caret, so the cell is set along with the paragraph.
  // Count gives rows here: the two original ones plus the inserted one make 3.
  Caret->FCell = t->GetCells(0, 0);
  Doc.Command(zocTableInsertRowsBelow);
  EXPECT_EQ(t->Count(), 3);
}

TEST_F(EditorCommandsTest, GraphicCommandsReachTheirHandler)
{
  Doc.AppendPara(u"ab");
  Place(Para(0), 2);
  const std::string file = qeltest::DataPath("images/sample.png");
  // The insert returns the new object, and the cast confirms that it is a picture. The path is
  // widened byte by byte, which keeps it intact for plain ASCII characters.
  auto* pic = dynamic_cast<TQELGraphicPicture*>(
      Doc.CmdInsert(zocInsertImageAtCaret, std::u16string(file.begin(), file.end())));
  ASSERT_NE(pic, nullptr);
  // The graphic commands carry no target of their own; they act on the selected picture.
  Sels->Select(pic);
  Doc.Command(zocGraphicFlipX);
  EXPECT_TRUE(pic->FFlipX);
  Doc.Command(zocGraphicWidth, 50.0);
  EXPECT_DOUBLE_EQ(pic->GetWidth(), 50.0);
}

TEST_F(EditorCommandsTest, CommandsOutsideTheHandledClassesDoNothing)
{
  Doc.AppendPara(u"alpha beta");
  Doc.AppendPara(u"gamma");
  // The impossible position serves as a marker: the text has ten characters, so a caret still at
  // 99 shows that no move routine ran, not even one that merely corrects the position.
  Place(Para(0), 99);  // past the end: zocMoveCurrent would pull it back
  // zoccNone, zoccUnknown (the paragraph moves, a group marker, a value
  // beyond the enumeration), find/replace, external, layout, setting.
  for (TQELCommand cmd : {zocMoveCurrent, zocMoveBeginningOfPara, zocMoveEndOfPara, zocMoveStart, TQELCommand(900),
                          zocReplaceSelection, zocExternalFind, zocLayoutColumns, zocSettingPageLandscape}) {
    SCOPED_TRACE(int(cmd));
    Doc.Command(cmd);
    EXPECT_EQ(Caret->FPara, Para(0));
    EXPECT_EQ(Caret->FCharPos, 99);
    EXPECT_EQ(Para(0)->GetText(), u"alpha beta");
    EXPECT_FALSE(Sels->HasSelection());
  }
  // The move routines themselves still serve these commands.
  Doc.CmdMove(zocMoveCurrent);
  EXPECT_EQ(Caret->FCharPos, Para(0)->EndOfParaPos());
  Doc.CmdMove(zocMoveBeginningOfPara);
  EXPECT_EQ(Caret->FCharPos, 1);
}

TEST_F(EditorCommandsTest, OverloadsDispatchByClassAndArgument)
{
  Doc.AppendPara(u"alpha beta");
  Doc.AppendPara(u"gamma");
  Doc.InsertBookmark(std::make_unique<TQELLogPos>(Para(1), 2).get(), u"mark");
  Place(Para(0), 1);

  // The integer is an offset from the caret: 1 + 3 = 4.
  Doc.Command(zocMoveRelative, int32_t(3));
  EXPECT_EQ(Caret->FCharPos, 4);
  Doc.Command(zocMoveRelative, 2.5);  // a double reaches graphic commands only
  EXPECT_EQ(Caret->FCharPos, 4);
  // Relative moves of any size end on a valid place.
  for (int32_t by : {INT32_MIN, INT32_MAX, -1}) {
    // The extreme values would overflow if simply added to the position, so the move has to limit
    // them before or while adding.
    Doc.Command(zocMoveRelative, by);
    // The qualified name picks the check of the base position class, not one declared by the
    // caret's own class.
    EXPECT_TRUE(Caret->TQELLogPos::Valid());
  }
  // The loop only promises some valid place, so the caret gets a known start. From 4 to 7 in
  // "alpha beta" lies "ha ".
  Place(Para(0), 4);

  TQELLogPos pos(Para(0), 7);
  Doc.Command(zocSelectToPos, &pos);
  EXPECT_EQ(Selected(), u"ha ");
  Doc.Command(zocMovePos, &pos);
  EXPECT_FALSE(Sels->HasSelection());
  EXPECT_EQ(Caret->FCharPos, 7);

  TQELLogSelection sel;
  sel.GetFirst()->Assign(Para(0), 1);
  sel.GetLast()->Assign(Para(0), 6);
  Doc.Command(zocSelectSelection, &sel);
  EXPECT_EQ(Selected(), u"alpha");

  Doc.Command(zocMoveBookmark, std::u16string(u"mark"));
  EXPECT_EQ(Caret->FPara, Para(1));
  EXPECT_FALSE(Sels->HasSelection());

  // An insert command given a position inserts nothing and marks the
  // document dirty.
  Doc.SetDirty(false);
  const std::u16string before = Doc.GetLogParas()->GetPlainText();
  Doc.Command(zocInsertImageAtCaret, &pos);
  EXPECT_TRUE(Doc.GetDirty());
  EXPECT_EQ(Doc.GetLogParas()->GetPlainText(), before);

  Place(Para(1), 1);
  Doc.Command(zocInsertAtCaret, std::u16string(u"X"));
  EXPECT_EQ(Para(1)->GetText(), u"Xgamma");
}

// ---- Caret moves -----------------------------------------------------------------------------

TEST_F(EditorCommandsTest, CharLeftAndRightCollapseASelectionOntoItsEdge)
{
  Doc.AppendPara(u"abcdefgh");
  struct Case {
    TQELCommand Cmd;
    int32_t Expected;
  };
  // The range 3 to 6 holds "cde". Moving right lands on its end and moving left on its start, with
  // no extra step beyond the edge.
  for (const Case& c : {Case{zocMoveCharRight, 6}, Case{zocMoveCharLeft, 3}}) {
    Place(Para(0), 3);
    Doc.CmdSelect(zocSelectToPos, std::make_unique<TQELLogPos>(Para(0), 6).get());
    ASSERT_EQ(Selected(), u"cde");
    Doc.CmdMove(c.Cmd);
    EXPECT_EQ(Caret->FCharPos, c.Expected);
    EXPECT_FALSE(Sels->HasSelection());
  }
  // Without a selection the caret steps one character.
  Doc.CmdMove(zocMoveCharRight);
  // Depends on the case order above: the left move ran last and left the caret at 3, so one step
  // gives 4.
  EXPECT_EQ(Caret->FCharPos, 4);
}

// Word moves that find no word go to the neighbouring paragraph of the same
// container; inside a table cell they stay in the cell.
TEST_F(EditorCommandsTest, WordMovesStayInTheirContainer)
{
  TQELTable* t = BodyWithTable();
  TQELLogPara* one = CellPara(t, 0, 0, 0);
  TQELLogPara* three = CellPara(t, 0, 0, 1);
  struct Case {
    const char* Name;
    TQELLogPara* From;
    int32_t FromPos;
    TQELCommand Cmd;
    TQELLogPara* To;
    int32_t ToPos;
  };
  // End positions are one past the text: 11 for "alpha beta", 8 for "one two", 6 for "three". A
  // move from the body may enter the table, but from inside a cell the first and last paragraphs
  // stop it.
  const Case cases[] = {
      {"next word", Para(0), 1, zocMoveWordRight, Para(0), 7},
      {"body end into the table", Para(0), 11, zocMoveWordRight, one, 1},
      {"next paragraph of the cell", one, 8, zocMoveWordRight, three, 1},
      {"last paragraph of the cell", three, 6, zocMoveWordRight, three, 6},
      {"previous word", Para(0), 9, zocMoveWordLeft, Para(0), 7},
      {"first paragraph of the cell", one, 1, zocMoveWordLeft, one, 1},
      {"previous paragraph of the cell", three, 1, zocMoveWordLeft, one, 8},
      {"after the table", Para(2), 1, zocMoveWordLeft, Table(1)->LastPara(), 1},  // an empty cell
      {"start of the document", Para(0), 1, zocMoveWordLeft, Para(0), 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    Place(c.From, c.FromPos);
    Doc.CmdMove(c.Cmd);
    EXPECT_EQ(Caret->FPara, c.To);
    EXPECT_EQ(Caret->FCharPos, c.ToPos);
  }
}

// With cells selected the character and line moves step between cells; a
// wholly selected row turns left/right into up/down.
TEST_F(EditorCommandsTest, CellModeMovesStepBetweenCells)
{
  TQELTable* t = BodyWithTable();
  struct Case {
    TQELCommand Cmd;
    bool RowSelected;
    int32_t FromCol, FromRow, ToCol, ToRow;
  };
  const Case cases[] = {
      {zocMoveCharRight, false, 0, 0, 1, 0}, {zocMoveCharLeft, false, 1, 0, 0, 0},
      {zocMoveLineDown, false, 0, 0, 0, 1},  {zocMoveLineUp, false, 1, 1, 1, 0},
      {zocMoveCharRight, true, 0, 0, 0, 1},  {zocMoveCellLeft, true, 1, 1, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << int(c.Cmd) << (c.RowSelected ? " row selected" : ""));
    // Drops the marks of the previous case, since a row left selected would turn the next left or
    // right move into an up or down move.
    t->Select(false);
    if (c.RowSelected) t->Select(c.FromRow, c.FromRow);
    TQELTableCell* from = t->GetCells(c.FromCol, c.FromRow);
    Place(from->GetParas()->GetParas(0), 1);
    // Setting the cell is what makes a character move step by whole cells. Other tests place the
    // caret in a cell paragraph without it, and there the same command moves by one character.
    Caret->FCell = from;
    Doc.DoMoveCaret(c.Cmd);
    EXPECT_EQ(Caret->FCell, t->GetCells(c.ToCol, c.ToRow));
    EXPECT_EQ(Caret->FPara, t->GetCells(c.ToCol, c.ToRow)->GetParas()->GetParas(0));
  }
}

TEST_F(EditorCommandsTest, MovingToAnEndOfTheSelectionItself)
{
  Doc.AppendPara(u"abcdefgh");
  Place(Para(0), 2);
  Doc.CmdSelect(zocSelectToPos, std::make_unique<TQELLogPos>(Para(0), 5).get());
  // The argument belongs to the selection that the move clears, so its place must be copied before
  // the clearing.
  Doc.CmdMove(zocMovePos, Sels->GetLastPos());  // freed by clearing the selection
  EXPECT_EQ(Caret->FCharPos, 5);
  Doc.CmdSelect(zocSelectToPos, std::make_unique<TQELLogPos>(Para(0), 7).get());
  // Same hazard with a whole selection: the source is the one being replaced. It runs from 5 to 7,
  // so "ef" must survive.
  Doc.CmdSelect(zocSelectSelection, Sels->First());
  EXPECT_EQ(Selected(), u"ef");
}

TEST_F(EditorCommandsTest, LineCommandsFollowTheLaidOutRows)
{
  Doc.AppendPara(u"abcdefghijKLMNOPQRSTuvwxy");  // rows of 10, 10 and 5
  // The list gives the first character position of each row, so the second row covers 11 to 20.
  LayOutRows(Para(0), {1, 11, 21});
  Place(Para(0), 13);
  Doc.CmdSelect(zocSelectEndOfLine);
  // The end-of-line move, then one character further.
  EXPECT_EQ(Sels->GetFirstPos()->FCharPos, 13);
  // Because the end is exclusive, it has to be 21, the start of the third row, for the "T" at 20
  // to be included.
  EXPECT_EQ(Sels->GetLastPos()->FCharPos, 21);
  EXPECT_EQ(Caret->FCharPos, 21);

  Place(Para(0), 15);
  Sels->Clear();
  Doc.CmdMove(zocMoveBeginningOfLine);
  EXPECT_EQ(Caret->FCharPos, 11);
  Doc.CmdSelect(zocSelectLine);
  EXPECT_EQ(Selected(), u"KLMNOPQRST");

  // Without rows the line moves leave the caret alone.
  Doc.AppendPara(u"no rows");
  Place(Para(1), 4);
  for (TQELCommand cmd : {zocMoveBeginningOfLine, zocMoveEndOfLine, zocMoveLineUp, zocMoveLineDown}) {
    Doc.CmdMove(cmd);
    EXPECT_EQ(Caret->FPara, Para(1));
    EXPECT_EQ(Caret->FCharPos, 4);
  }
}

TEST_F(EditorCommandsTest, WindowAndPageMovesAskTheHost)
{
  Doc.AppendPara(u"first");
  Doc.AppendPara(u"second");
  Place(Para(0), 2);
  Doc.CmdMove(zocMovePgDown);  // nobody to ask: the caret stays
  EXPECT_EQ(Caret->FPara, Para(0));
  EXPECT_EQ(Caret->FCharPos, 2);

  struct Case {
    TQELCommand Cmd;
    TQELPhyPosType Kind;
  };
  for (const Case& c : {Case{zocMoveTopOfWindow, apstTopRow}, Case{zocMoveEndOfWindow, apstBottomRow},
                        Case{zocMovePgUp, apstPageUp}, Case{zocMovePgDown, apstPageDown}}) {
    int kind = 0;
    // The position works both ways: it arrives holding the caret's place, and whatever the handler
    // writes into it becomes the new caret place.
    Doc.FPhyPosEvent = [&](TQELPhyPages* APages, TQELPhyPosType AKind, TQELLogPhyPosition* APos) {
      EXPECT_EQ(APages, Doc.GetPages());
      EXPECT_EQ(APos->FPara, Para(0));  // handed the caret's place
      kind = AKind;
      APos->Assign(Para(1), 4);
    };
    Place(Para(0), 2);
    Doc.CmdMove(c.Cmd);
    EXPECT_EQ(kind, c.Kind);
    EXPECT_EQ(Caret->FPara, Para(1));
    EXPECT_EQ(Caret->FCharPos, 4);
  }
}

TEST_F(EditorCommandsTest, RestrictionKeepsTheCaretInsideItsRange)
{
  TQELTable* t = BodyWithTable();
  TQELLogPara* one = CellPara(t, 0, 0, 0);
  // The rows start at 1 and 5, while the restriction set below ends at 6, in the middle of "two".
  // The second row therefore begins inside the range but ends outside it.
  LayOutRows(one, {1, 5});  // "one " and "two"
  Doc.GetRestriction()->GetFirst()->Assign(one, 1);
  Doc.GetRestriction()->GetLast()->Assign(one, 6);
  Doc.FRestricted = true;

  struct Case {
    TQELCommand Cmd;
    int32_t From;
    bool Moves;
  };
  // From 2, the end of the first row is still within 1 to 6, so the move is allowed; from 5, the
  // end of the second row lies past 6 and it is refused. A word move from 1 reaches 5, and a
  // character move from 6 would reach 7. A refused move leaves the caret where it was instead of
  // stopping at the border.
  const Case cases[] = {
      {zocMoveCharRight, 2, true},  {zocMoveEndOfLine, 2, true},    {zocMoveWordRight, 1, true},
      {zocMoveEndOfLine, 5, false}, {zocMoveCellDown, 2, false},    {zocMoveEndOfPara, 2, false},
      {zocMoveParaDown, 2, false},  {zocMoveEndOfDoc, 2, false},   {zocMoveCharRight, 6, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << int(c.Cmd) << " from " << c.From);
    Place(one, c.From);
    EXPECT_EQ(Doc.TestRestriction(c.Cmd), c.Moves);
    EXPECT_EQ(Caret->FCharPos, c.From);  // the test moves a copy
    Doc.CmdMove(c.Cmd);
    EXPECT_EQ(Caret->FPara, one);
    if (c.Moves)
      EXPECT_NE(Caret->FCharPos, c.From);
    else
      EXPECT_EQ(Caret->FCharPos, c.From);
  }

  // Closing an update bracket still pulls a caret left past the end of
  // its paragraph back into it.
  Doc.GetRestriction()->GetLast()->Assign(one, one->EndOfParaPos());
  // The range was first widened to the paragraph's end, so the place the caret is pulled back to
  // lies inside the restriction.
  Place(one, 40);
  Doc.BeginUpdate();
  Doc.EndUpdate();
  EXPECT_EQ(Caret->FPara, one);
  EXPECT_EQ(Caret->FCharPos, one->EndOfParaPos());

  Doc.FRestricted = false;
  Place(one, 2);
  Doc.CmdMove(zocMoveEndOfDoc);
  EXPECT_NE(Caret->FPara, one);
}

TEST_F(EditorCommandsTest, EmptyBodyIgnoresMovesAndSelections)
{
  // With no paragraphs the caret's paragraph is null, so these commands must cope with having no
  // starting place.
  for (TQELCommand cmd : {zocMoveCharRight, zocMoveEndOfDoc, zocMoveWordLeft})
    Doc.CmdMove(cmd);
  for (TQELCommand cmd : {zocSelectAll, zocSelectWord, zocSelectCharRight})
    Doc.CmdSelect(cmd);
  Doc.CmdMove(zocMoveRelative, 5);
  EXPECT_EQ(Caret->FPara, nullptr);
  EXPECT_FALSE(Sels->HasSelection());
}

// ---- Selection commands -----------------------------------------------------------------------

TEST_F(EditorCommandsTest, SelectWordParaAndAll)
{
  Doc.AppendPara(u"alpha beta gamma");
  Doc.AppendPara(u"second line");
  struct Case {
    TQELCommand Cmd;
    int32_t From;
    const char16_t* Expected;
  };
  // "beta" occupies 7 to 10 and "gamma" starts at 12. A word move to the right stops at the start
  // of the next word, so selecting with it from 1 takes the trailing space too. Paragraphs are
  // joined by a carriage return and line feed.
  const Case cases[] = {
      {zocSelectWord, 8, u"beta"},
      {zocSelectPara, 8, u"alpha beta gamma"},
      {zocSelectAll, 8, u"alpha beta gamma\r\nsecond line"},
      {zocSelectWordRight, 1, u"alpha "},
      {zocSelectEndOfDoc, 12, u"gamma\r\nsecond line"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.Cmd));
    // Without this, a case could extend the selection left by the one before.
    Sels->Clear();
    Place(Para(0), c.From);
    Doc.CmdSelect(c.Cmd);
    EXPECT_EQ(Selected(), c.Expected);
    EXPECT_TRUE(Doc.GetRepaint());
  }
  // zocSelectClear drops the selection; the anchor stays at the caret.
  Doc.CmdSelect(zocSelectClear);
  EXPECT_FALSE(Sels->HasSelection());
}

// A scripted key sequence: a selection grows and shrinks from its anchor.
TEST_F(EditorCommandsTest, ShiftArrowKeysGrowTheSelectionFromTheAnchor)
{
  Doc.AppendPara(u"one two three");
  Place(Para(0), 5);
  const uint16_t right = 0x27, left = 0x25, end = 0x23;
  struct Step {
    uint16_t Key, Shift;
    const char16_t* Expected;
  };
  // The steps run as one chain with the anchor fixed at 5. The caret goes 6, 7, 9, 8, 5, 4, then
  // to the end at 14. At 4 it has crossed the anchor, so the selection is the space before "two";
  // the jump to the end swings it back to the right side.
  const Step steps[] = {
      {right, ssShift, u"t"},
      {right, ssShift, u"tw"},
      {right, ssShift | ssCtrl, u"two "},
      {left, ssShift, u"two"},
      {left, ssShift | ssCtrl, u""},  // back on the anchor
      {left, ssShift, u" "},
      {end, ssShift | ssCtrl, u"two three"},
      {right, 0, u""},
  };
  for (const Step& s : steps) {
    Doc.Command(KeyToCommand(s.Key, s.Shift));
    EXPECT_EQ(Selected(), s.Expected);
  }
  // The last key came without Shift, so it collapsed the selection onto its right edge, which was
  // already the end of the paragraph.
  EXPECT_EQ(Caret->FCharPos, Para(0)->EndOfParaPos());
}

TEST_F(EditorCommandsTest, UpdateSelectionGrowsFromTheCaret)
{
  Doc.AppendPara(u"abcdef");
  Place(Para(0), 2);
  // No selection exists yet, so the first call anchors at 2; the second extends the same range to
  // 4, giving "bc".
  Doc.UpdateSelection(zocMoveCharRight);
  Doc.UpdateSelection(zocMoveCharRight);
  EXPECT_EQ(Selected(), u"bc");
}

TEST_F(EditorCommandsTest, BookmarksMoveAndSelect)
{
  Doc.AppendPara(u"alpha beta gamma");
  TQELLogSelection range;
  range.GetFirst()->Assign(Para(0), 7);
  range.GetLast()->Assign(Para(0), 11);
  ASSERT_NE(Doc.InsertBookmark(&range, u"word"), nullptr);
  ASSERT_NE(Doc.InsertBookmark(std::make_unique<TQELLogPos>(Para(0), 13).get(), u"point"), nullptr);

  Place(Para(0), 1);
  Doc.CmdMove(zocMoveBookmark, u"word");
  // Checks the text of the run under the caret, not a position number: it reads exactly "beta", so
  // the run starts and ends with the bookmarked range.
  EXPECT_EQ(Caret->GetCharRun()->GetText(), u"beta");

  Place(Para(0), 1);
  Doc.CmdSelect(zocSelectBookmark, u"word");
  EXPECT_EQ(Selected(), u"beta");

  // A point bookmark only moves the caret.
  Doc.CmdSelect(zocSelectBookmark, u"point");
  EXPECT_FALSE(Sels->HasSelection());
  // The point was set at 13, just after the "g" of "gamma", so the run from there reads "amma".
  EXPECT_EQ(Caret->GetCharRun()->GetText(), u"amma");

  // Unknown names do nothing; the selection stays.
  Doc.CmdSelect(zocSelectBookmark, u"word");
  Doc.CmdMove(zocMoveBookmark, u"nothing");
  Doc.CmdSelect(zocSelectBookmark, u"nothing");
  // Both failed lookups must return before touching the selection, although a successful bookmark
  // move would have cleared it.
  EXPECT_EQ(Selected(), u"beta");
}

}  // namespace
