#include "QEL/document/QELLogDocEditor.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "Platform/QELException.h"
#include "Platform/Streams.h"
#include "QEL/document/QELLogDocEditor_Observers.h"
#include "QEL/document/QELRevision.h"
#include "QEL/foundation/QELCharRun.h"
#include "QEL/foundation/QELErrors.h"
#include "QEL/foundation/QELGraphics.h"
#include "QEL/foundation/QELKeys.h"
#include "QEL/foundation/QELNumbering.h"
#include "QEL/foundation/QELPAP.h"
#include "EditorFixture.h"
#include "TestSupport.h"

namespace {

constexpr uint16_t kBack = 0x08;
constexpr uint16_t kTab = 0x09;
constexpr uint16_t kReturn = 0x0D;
constexpr uint16_t kDelete = 0x2E;


class EditorTypingTest : public EditorFixture {
 protected:
  TQELLogParas* Body = Doc.GetLogParas();

  void SetUp() override { Doc.NewDoc(); }

  // A body of one paragraph per text, the caret at (APara, APos).
  void Start(const std::vector<std::u16string>& ATexts, int32_t APara, int32_t APos)
  {
    Doc.Clear();
    for (const auto& t : ATexts) Doc.AppendPara(t);
    Place(APara, APos);
  }
  void Place(int32_t APara, int32_t APos)
  {
    Sels->Clear();
    Caret->Assign(Para(APara), APos);
  }
  // Key presses as the host sends them: bound keys go through the key map
  // and the dispatch, characters are typed.
  void Key(uint16_t AKey, uint16_t AShift = 0)
  {
    const TQELCommand cmd = KeyToCommand(AKey, AShift);
    ASSERT_NE(cmd, zocNone);
    Doc.Command(cmd);
  }
  void Type(const std::u16string& AText)
  {
    for (char16_t c : AText) Doc.InsertTextUI(std::u16string(1, c), false);
  }
  // Selects from the caret to (APara, APos) by hand.
  void SelectTo(int32_t APara, int32_t APos)
  {
    Sels->DropAnchor();
    Caret->Assign(Para(APara), APos);
    Sels->Update();
  }

  std::vector<std::u16string> Texts()
  {
    std::vector<std::u16string> r;
    for (int32_t i = 0; i < Body->Count(); ++i)
      r.push_back(Para(i) ? Para(i)->GetPlainText() : std::u16string(u"<table>"));
    return r;
  }
  int32_t CaretIndex() const { return Caret->FPara ? Caret->FPara->GetIndex() : -1; }
  static int32_t ListLevel(const TQELLogPara* P)
  {
    auto* lvl = P->GetPAPX() ? dynamic_cast<TQELNumbering*>(P->GetPAPX()->GetNumbering()) : nullptr;
    return lvl ? lvl->FLevel : -1;
  }
  // The inline graphic at character ACP of APara; nil when none is there.
  static TQELGraphicObj* GraphicAt(TQELLogPara* APara, int32_t ACP)
  {
    auto* r = dynamic_cast<TQELCharRunGraphic*>(TQELLogPos(APara, ACP).GetCharRun());
    return r ? r->GetGraphic() : nullptr;
  }
  void Track() { Doc.GetRevision()->SetTrackChanges(true); }
  // The revision kind of the run holding character ACP of APara (-1: none).
  static int RevisionAt(const TQELLogPara* APara, int32_t ACP)
  {
    TQELLogPos pos(const_cast<TQELLogPara*>(APara), ACP);
    TQELCharRun* r = pos.GetCharRun();
    return r && r->GetRevision() ? int(r->GetRevision()->FRevType) : -1;
  }
};

// ---- Typing -------------------------------------------------------------------------

TEST_F(EditorTypingTest, TypingThenBackspaceRemovesTheLastCharacters)
{
  Type(u"Hello");
  EXPECT_EQ(Texts(), std::vector<std::u16string>{u"Hello"});
  EXPECT_EQ(Caret->FCharPos, 6);
  Key(kBack);
  Key(kBack);
  EXPECT_EQ(Texts(), std::vector<std::u16string>{u"Hel"});
  EXPECT_EQ(Caret->FCharPos, 4);
  // Typing goes on where the caret is.
  Type(u"p!");
  EXPECT_EQ(Texts(), std::vector<std::u16string>{u"Help!"});
  EXPECT_FALSE(Sels->HasSelection());
}

TEST_F(EditorTypingTest, TypingReplacesTheSelectionAndReportsItsStart)
{
  Start({u"one two three"}, 0, 5);
  SelectTo(0, 8);  // "two"
  std::vector<int32_t> starts;
  Doc.FInsTextEvent = [&](TObject* S) { starts.push_back(static_cast<TQELLogPos*>(S)->FCharPos); };
  Doc.InsertTextUI(u"2", false);
  EXPECT_EQ(Texts(), std::vector<std::u16string>{u"one 2 three"});
  EXPECT_EQ(Caret->FCharPos, 6);
  EXPECT_EQ(starts, std::vector<int32_t>{5});
}

TEST_F(EditorTypingTest, TypingIntoAnEmptyBodyMakesAParagraph)
{
  Doc.Clear();
  Doc.InsertTextUI(u"abc", false);
  EXPECT_EQ(Texts(), std::vector<std::u16string>{u"abc"});
  EXPECT_EQ(Caret->FPara, Para(0));
  EXPECT_EQ(Caret->FCharPos, 4);
}

TEST_F(EditorTypingTest, TrackedTypingIsMarkedInsertedAndReportsItsStart)
{
  Start({u"ab"}, 0, 2);
  Track();
  std::vector<int32_t> starts;
  Doc.FInsTextEvent = [&](TObject* S) { starts.push_back(static_cast<TQELLogPos*>(S)->FCharPos); };
  Doc.InsertTextUI(u"xyz", false);
  EXPECT_EQ(Texts(), std::vector<std::u16string>{u"axyzb"});
  EXPECT_EQ(Caret->FCharPos, 5);
  EXPECT_EQ(starts, std::vector<int32_t>{2});
  EXPECT_EQ(RevisionAt(Para(0), 1), -1);
  for (int32_t cp : {2, 3, 4}) EXPECT_EQ(RevisionAt(Para(0), cp), int(artInsert)) << cp;
  EXPECT_EQ(RevisionAt(Para(0), 5), -1);
}

// ---- Enter ----------------------------------------------------------------------------

TEST_F(EditorTypingTest, EnterSplitsTheParagraphAtTheCaret)
{
  struct Case {
    int32_t Pos;
    std::vector<std::u16string> Expected;
    int32_t CaretPara, CaretPos;
  } cases[] = {
      {6, {u"Hello", u"World"}, 1, 1},   // middle: the caret starts the second half
      {11, {u"HelloWorld", u""}, 1, 1},  // end: a new empty paragraph
      {1, {u"", u"HelloWorld"}, 1, 1},   // start: the caret stays on the text
  };
  for (const Case& c : cases) {
    Start({u"HelloWorld"}, 0, c.Pos);
    Key(kReturn);
    EXPECT_EQ(Texts(), c.Expected) << c.Pos;
    EXPECT_EQ(CaretIndex(), c.CaretPara) << c.Pos;
    EXPECT_EQ(Caret->FCharPos, c.CaretPos) << c.Pos;
  }
}

TEST_F(EditorTypingTest, EnterReplacesTheSelection)
{
  Start({u"abc", u"def"}, 0, 2);
  SelectTo(1, 2);
  Doc.CmdControl(zocControlNewPara);
  EXPECT_EQ(Texts(), (std::vector<std::u16string>{u"a", u"ef"}));
  EXPECT_EQ(CaretIndex(), 1);
  EXPECT_EQ(Caret->FCharPos, 1);
}

TEST_F(EditorTypingTest, EnterOnAnEmptyListItemClimbsOutOfTheList)
{
  Start({u"item", u""}, 1, 1);
  ::BeginBullet(Para(0));
  ::BeginBullet(Para(1));
  ::ChangeMultilevelLevel(Para(1), 2);
  ASSERT_EQ(ListLevel(Para(1)), 2);

  Key(kReturn);
  EXPECT_EQ(ListLevel(Para(1)), 1);
  Key(kReturn);
  EXPECT_EQ(ListLevel(Para(1)), 0);
  Key(kReturn);
  EXPECT_EQ(ListLevel(Para(1)), -1);
  EXPECT_EQ(Texts(), (std::vector<std::u16string>{u"item", u""}));  // no paragraph was added
  EXPECT_EQ(ListLevel(Para(0)), 0);
  // Out of the list, Enter adds paragraphs again.
  Key(kReturn);
  EXPECT_EQ(Body->Count(), 3);

  // A list item with text splits as any paragraph; the new one stays in the list.
  Place(0, 5);
  Key(kReturn);
  EXPECT_EQ(Body->Count(), 4);
  EXPECT_EQ(ListLevel(Para(1)), 0);
  EXPECT_EQ(CaretIndex(), 1);
}

TEST_F(EditorTypingTest, EnterAtTheStartOfALeadingTableAddsAParagraphBeforeIt)
{
  Doc.Clear();
  TQELTable* table = Body->AddTable(2, 2);
  ASSERT_NE(table, nullptr);
  table->GetCells(0, 0)->GetParas()->First()->SetPlainText(u"cell");
  Caret->Assign(table->GetCells(0, 0)->GetParas()->First(), 1);
  Key(kReturn);
  ASSERT_EQ(Body->Count(), 2);
  EXPECT_EQ(Texts()[0], u"");
  EXPECT_EQ(Body->GetItems(1), table);
  EXPECT_EQ(Caret->FPara, table->GetCells(0, 0)->GetParas()->First());
  EXPECT_EQ(Caret->FCharPos, 1);

  // A table nested first in the first cell: the paragraph goes into that
  // cell, before the inner table, and the caret ends in the inner cell.
  Doc.Clear();
  TQELTable* outer = Body->AddTable(1, 1);
  TQELLogParas* outerCell = outer->GetCells(0, 0)->GetParas();
  TQELTable* inner = outerCell->InsertTable(0);
  inner->SetDimension(2, 1);
  TQELLogPara* innerPara = inner->GetCells(0, 0)->GetParas()->First();
  innerPara->SetPlainText(u"in");
  Caret->Assign(innerPara, 1);
  Key(kReturn);
  EXPECT_EQ(Body->Count(), 1);
  ASSERT_EQ(outerCell->Count(), 3);  // new paragraph, inner table, the cell's own paragraph
  EXPECT_EQ(outerCell->GetItems(1), inner);
  EXPECT_EQ(Caret->FPara, innerPara);
  EXPECT_EQ(Caret->FCharPos, 1);

  // An empty first cell: the caret stays there as well.
  Doc.Clear();
  table = Body->AddTable(2, 1);
  Caret->Assign(table->GetCells(0, 0)->GetParas()->First(), 1);
  Key(kReturn);
  ASSERT_EQ(Body->Count(), 2);
  EXPECT_EQ(Caret->FPara, table->GetCells(0, 0)->GetParas()->First());
}

// ---- Backspace and Delete -----------------------------------------------------------

TEST_F(EditorTypingTest, BackspaceAtTheStartOfANumberedParagraphEndsTheNumberingFirst)
{
  Start({u"one", u"two"}, 1, 1);
  ::BeginNumbering(Para(1), anstDecimal);
  ASSERT_EQ(ListLevel(Para(1)), 0);
  Key(kBack);  // numbering goes, nothing is deleted
  EXPECT_EQ(ListLevel(Para(1)), -1);
  EXPECT_EQ(Texts(), (std::vector<std::u16string>{u"one", u"two"}));
  EXPECT_EQ(CaretIndex(), 1);
  Key(kBack);  // now the paragraphs join
  EXPECT_EQ(Texts(), std::vector<std::u16string>{u"onetwo"});
  EXPECT_EQ(CaretIndex(), 0);
  EXPECT_EQ(Caret->FCharPos, 4);
}

TEST_F(EditorTypingTest, BackspaceAtTheStartOfACellParagraphChangesNothing)
{
  Doc.Clear();
  Doc.AppendPara(u"before");
  TQELTable* table = Body->AddTable(2, 1);
  TQELLogPara* cellPara = table->GetCells(1, 0)->GetParas()->First();
  cellPara->SetPlainText(u"x");
  Caret->Assign(cellPara, 1);
  Key(kBack);
  EXPECT_EQ(cellPara->GetPlainText(), u"x");
  EXPECT_EQ(Caret->FPara, cellPara);
  EXPECT_EQ(Caret->FCharPos, 1);
  EXPECT_EQ(Para(0)->GetPlainText(), u"before");
}

TEST_F(EditorTypingTest, BackspaceAndDeleteWithASelectionDeleteIt)
{
  for (uint16_t key : {kBack, kDelete}) {
    Start({u"abcdef"}, 0, 2);
    SelectTo(0, 5);  // "bcd"
    Key(key);
    EXPECT_EQ(Texts(), std::vector<std::u16string>{u"aef"}) << key;
    EXPECT_EQ(Caret->FCharPos, 2) << key;
  }
}

TEST_F(EditorTypingTest, DeleteKeysRemoveCharactersAndWords)
{
  struct Case {
    uint16_t Key, Shift;
    int32_t Pos;
    std::u16string Expected;
    int32_t CaretPos;
  } cases[] = {
      {kBack, 0, 6, u"one wo three", 5},        // character left
      {kDelete, 0, 5, u"one wo three", 5},      // character right
      {kBack, ssCtrl, 8, u"one  three", 5},     // word left from the end of "two"
      {kBack, ssCtrl, 6, u"one wo three", 5},   // word left from inside a word
      {kDelete, ssCtrl, 5, u"one three", 5},    // word right takes the word and its space
      {kBack, 0, 1, u"one two three", 1},       // start of the document: nothing
      {kDelete, 0, 14, u"one two three", 14},  // end of the document: nothing
  };
  for (const Case& c : cases) {
    Start({u"one two three"}, 0, c.Pos);
    Key(c.Key, c.Shift);
    EXPECT_EQ(Texts(), std::vector<std::u16string>{c.Expected}) << c.Key << "/" << c.Shift << "@" << c.Pos;
    EXPECT_EQ(Caret->FCharPos, c.CaretPos) << c.Key << "/" << c.Shift << "@" << c.Pos;
    EXPECT_EQ(Doc.FCurrDeleteCmd, zocNone);
  }
}

TEST_F(EditorTypingTest, DeleteAtTheParagraphEndJoinsTheNextParagraph)
{
  Start({u"ab", u"cd"}, 0, 3);
  Key(kDelete);
  EXPECT_EQ(Texts(), std::vector<std::u16string>{u"abcd"});
  EXPECT_EQ(Caret->FCharPos, 3);
}

TEST_F(EditorTypingTest, DeletingASelectionOverTwoParagraphsJoinsThem)
{
  Start({u"alpha", u"beta", u"gamma"}, 0, 3);
  SelectTo(1, 3);
  bool told = false;
  Doc.FDelTextEvent = [&](TObject* S) { told = S == Sels; };
  Doc.CmdDelete(zocDelSelection);
  EXPECT_TRUE(told);
  EXPECT_EQ(Texts(), (std::vector<std::u16string>{u"alta", u"gamma"}));
  EXPECT_EQ(CaretIndex(), 0);
  EXPECT_EQ(Caret->FCharPos, 3);
  EXPECT_FALSE(Sels->HasSelection());

  // Without a selection nothing happens.
  told = false;
  Doc.CmdDelete(zocDelSelection);
  EXPECT_FALSE(told);
  EXPECT_EQ(Body->Count(), 2);
}

TEST_F(EditorTypingTest, TrackedBackspaceMarksTheCharacterDeleted)
{
  Start({u"abc"}, 0, 4);
  Track();
  Key(kBack);
  EXPECT_EQ(Texts(), std::vector<std::u16string>{u"abc"});  // the text stays
  EXPECT_EQ(RevisionAt(Para(0), 3), int(artDelete));
  EXPECT_EQ(RevisionAt(Para(0), 2), -1);
  EXPECT_EQ(Caret->FCharPos, 3);  // before the marked character
  EXPECT_EQ(Doc.FCurrDeleteCmd, zocNone);
  // The next Backspace marks the character before.
  Key(kBack);
  EXPECT_EQ(RevisionAt(Para(0), 2), int(artDelete));
  EXPECT_EQ(Caret->FCharPos, 2);

  // Without tracking the character goes.
  Doc.GetRevision()->SetTrackChanges(false);
  Start({u"abc"}, 0, 4);
  Key(kBack);
  EXPECT_EQ(Texts(), std::vector<std::u16string>{u"ab"});
}

TEST_F(EditorTypingTest, TrackedBackspaceOverOwnTypingRemovesIt)
{
  Start({u"ab"}, 0, 3);
  Track();
  Type(u"xy");
  Key(kBack);
  EXPECT_EQ(Texts(), std::vector<std::u16string>{u"abx"});
  EXPECT_EQ(Caret->FCharPos, 4);  // right after what is left
  Type(u"z");
  EXPECT_EQ(Texts(), std::vector<std::u16string>{u"abxz"});
}

TEST_F(EditorTypingTest, TrackedDeletionOfASelectionKeepsTheText)
{
  Start({u"alpha", u"beta"}, 0, 3);
  Track();
  SelectTo(1, 3);
  Doc.CmdDelete(zocDelSelection);
  EXPECT_EQ(Texts(), (std::vector<std::u16string>{u"alpha", u"beta"}));
  EXPECT_EQ(RevisionAt(Para(0), 3), int(artDelete));
  EXPECT_EQ(RevisionAt(Para(1), 2), int(artDelete));
  EXPECT_EQ(RevisionAt(Para(1), 3), -1);
  EXPECT_EQ(CaretIndex(), 1);  // after the marked range
  EXPECT_EQ(Caret->FCharPos, 3);
  EXPECT_EQ(Doc.GetObservers()->Count(), 1);  // handed to the move tracking
}

TEST_F(EditorTypingTest, DeletingAGivenSelectionIsNeverTracked)
{
  Start({u"alpha", u"beta"}, 1, 4);
  Track();
  TQELLogSelection sel;
  sel.GetFirst()->Assign(Para(0), 2);
  sel.GetLast()->Assign(Para(0), 4);
  Doc.CmdDelete(zocDelSelection, &sel);
  EXPECT_EQ(Texts(), (std::vector<std::u16string>{u"aha", u"beta"}));
  EXPECT_EQ(RevisionAt(Para(0), 2), -1);
  EXPECT_EQ(CaretIndex(), 0);
  EXPECT_EQ(Caret->FCharPos, 2);

  // The caret and a selection inside the deleted paragraphs come back at
  // the start of the deletion.
  Doc.GetRevision()->SetTrackChanges(false);
  Start({u"alpha", u"beta", u"gamma"}, 1, 2);
  SelectTo(1, 3);
  sel.GetFirst()->Assign(Para(0), 3);
  sel.GetLast()->Assign(Para(2), 2);
  Doc.CmdDelete(zocDelSelection, &sel);
  EXPECT_EQ(Texts(), std::vector<std::u16string>{u"alamma"});
  EXPECT_FALSE(Sels->HasSelection());
  EXPECT_EQ(CaretIndex(), 0);
  EXPECT_EQ(Caret->FCharPos, 3);
  sel.GetFirst()->Assign(Para(0), 2);
  sel.GetLast()->Assign(Para(0), 4);

  // Other commands and unassigned selections do nothing.
  TQELLogSelection empty;
  Doc.CmdDelete(zocDelSelection, &empty);
  Doc.CmdDelete(zocDelCharLeft, &sel);
  EXPECT_EQ(Texts(), std::vector<std::u16string>{u"alamma"});
}

// ---- Tabs and breaks ------------------------------------------------------------------

TEST_F(EditorTypingTest, TabInATableMovesToTheNextCellElseInsertsATab)
{
  Start({u"ab"}, 0, 2);
  Key(kTab);
  Key(kTab, ssShift);  // outside tables Shift+Tab types nothing
  EXPECT_EQ(Para(0)->GetFileText(), u"a\tb");
  EXPECT_EQ(Caret->FCharPos, 3);

  TQELTable* table = Body->AddTable(2, 2);
  Caret->Assign(table->GetCells(0, 0)->GetParas()->First(), 1);
  Key(kTab);
  EXPECT_EQ(Caret->FPara, table->GetCells(1, 0)->GetParas()->First());
  Key(kTab);
  EXPECT_EQ(Caret->FPara, table->GetCells(0, 1)->GetParas()->First());
  Key(kTab, ssShift);
  EXPECT_EQ(Caret->FPara, table->GetCells(1, 0)->GetParas()->First());
  EXPECT_EQ(table->GetCells(1, 0)->GetParas()->First()->Count(), 1);  // no tab typed
}

TEST_F(EditorTypingTest, LineAndPageBreaksAreInsertedAtTheCaret)
{
  Start({u"abcd"}, 0, 3);
  Doc.Command(zocControlLineBreak);
  EXPECT_EQ(Body->Count(), 1);
  EXPECT_TRUE(Caret->FPara == Para(0) && Caret->FCharPos == 4);
  EXPECT_TRUE(TQELLogPos(Para(0), 3).GetCharRun()->IsLineBreak());

  Start({u"abcd"}, 0, 3);
  Doc.Command(zocControlPageBreak);
  ASSERT_EQ(Body->Count(), 2);
  EXPECT_TRUE(Para(0)->HasPageBreak());
  EXPECT_EQ(Para(1)->GetPlainText(), u"cd");
  EXPECT_EQ(CaretIndex(), 1);
  EXPECT_EQ(Caret->FCharPos, 1);
}

// ---- Inserting objects ------------------------------------------------------------------

// The empty paragraph stays after the table: the caret can leave it.
TEST_F(EditorTypingTest, InsertTableIntoAnEmptyDocumentGoesBeforeItsParagraph)
{
  Doc.Command(zocInsertTableAtCaret, 3, 2);
  ASSERT_EQ(Body->Count(), 2);
  EXPECT_EQ(Body->GetItems(1)->Type_(), alptPara);
  auto* table = dynamic_cast<TQELTable*>(Body->GetItems(0));
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(table->Count(), 2);
  EXPECT_EQ(table->GetRows(0)->Count(), 3);
  EXPECT_EQ(Caret->FPara, table->GetCells(0, 0)->GetParas()->First());
  EXPECT_EQ(Caret->FCharPos, 1);
  EXPECT_TRUE(Doc.GetDirty());
}

TEST_F(EditorTypingTest, InsertTableAtTheCaretKeepsTheText)
{
  Start({u"first", u"last"}, 0, 6);  // end of the first paragraph: after it
  Doc.CmdInsert(zocInsertTableAtCaret, 2, 1);
  ASSERT_EQ(Body->Count(), 3);
  EXPECT_EQ(Texts(), (std::vector<std::u16string>{u"first", u"<table>", u"last"}));
  EXPECT_EQ(Caret->FPara->Cell(), dynamic_cast<TQELTable*>(Body->GetItems(1))->GetCells(0, 0));

  Start({u"first", u"last"}, 1, 1);  // start of a paragraph: before it
  Doc.CmdInsert(zocInsertTableAtCaret, 2, 1);
  EXPECT_EQ(Texts(), (std::vector<std::u16string>{u"first", u"<table>", u"last"}));

  Start({u"firstlast"}, 0, 6);  // inside the text: between its halves
  Doc.CmdInsert(zocInsertTableAtCaret, 2, 1);
  EXPECT_EQ(Texts(), (std::vector<std::u16string>{u"first", u"<table>", u"last"}));

  // At the end of the last paragraph: a paragraph follows the table, in the
  // body as in a cell.
  Start({u"first", u"last"}, 1, 5);
  Doc.CmdInsert(zocInsertTableAtCaret, 2, 1);
  EXPECT_EQ(Texts(), (std::vector<std::u16string>{u"first", u"last", u"<table>", u""}));
  Doc.InsertTextUI(u"cell", false);
  Doc.CmdInsert(zocInsertTableAtCaret, 1, 1);
  TQELLogParas* cell = dynamic_cast<TQELTable*>(Body->GetItems(2))->GetCells(0, 0)->GetParas();
  ASSERT_EQ(cell->Count(), 3);
  EXPECT_EQ(cell->GetItems(1)->Type_(), alptTable);
  EXPECT_EQ(cell->GetItems(2)->Type_(), alptPara);

  // Sizes no table can have insert nothing.
  for (auto [cols, rows] : {std::pair{0, 1}, {64, 1}, {1, 0}, {1, 32768}, {-5, -5}}) {
    Start({u"text"}, 0, 5);
    Doc.CmdInsert(zocInsertTableAtCaret, cols, rows);
    EXPECT_EQ(Texts(), std::vector<std::u16string>{u"text"}) << cols << "x" << rows;
  }
}

TEST_F(EditorTypingTest, InsertPictureAndHorizontalLineAtTheCaret)
{
  Start({u"abcd"}, 0, 3);
  const std::u16string file = qeltest::DataPath16("images/sample.png");
  TQELGraphicObj* pic = Doc.CmdInsert(zocInsertImageAtCaret, file);
  ASSERT_NE(pic, nullptr);
  EXPECT_EQ(GraphicAt(Para(0), 3), pic);
  EXPECT_EQ(Para(0)->AsPlainText(4, 6), u"cd");

  // A floating picture hangs on the paragraph, not in its text.
  const int32_t end = Para(0)->EndOfParaPos();
  TQELGraphicObj* floating = Doc.CmdInsert(zocInsertImageAtCaretPara, file);
  ASSERT_NE(floating, nullptr);
  EXPECT_GE(Para(0)->GetGraphics()->IndexOf(floating), 0);
  EXPECT_EQ(Para(0)->EndOfParaPos(), end);

  Place(0, 1);
  Doc.Command(zocInsertHorizLineAtCaret);
  ASSERT_NE(GraphicAt(Para(0), 1), nullptr);
  EXPECT_EQ(GraphicAt(Para(0), 1)->Type_(), agtHorizLine);

  // A missing file raises the picture store's error and inserts nothing.
  const int32_t runs = Para(0)->Count();
  EXPECT_THROW(Doc.CmdInsert(zocInsertImageAtCaret, qeltest::DataPath16("images/none.png")), QELException);
  EXPECT_EQ(Para(0)->Count(), runs);
}

TEST_F(EditorTypingTest, InsertPictureFromAStreamOrAtAPosition)
{
  Start({u"abcd", u"efgh"}, 0, 1);
  TFileStream stream(qeltest::DataPath16("images/sample.gif"), fmOpenRead);
  Doc.CmdInsert(zocInsertImageAtCaret, &stream);
  ASSERT_NE(GraphicAt(Para(0), 1), nullptr);
  EXPECT_EQ(GraphicAt(Para(0), 1)->Type_(), agtPicture);

  TQELLogPos at(Para(1), 3);
  TQELGraphicObj* pic = Doc.CmdInsert(zocInsertImageAtPos, qeltest::DataPath16("images/sample.jpg"), &at);
  ASSERT_NE(pic, nullptr);
  EXPECT_EQ(GraphicAt(Para(1), 3), pic);

  // An object of another kind inserts nothing.
  const int32_t runs = Para(0)->Count();
  TObject other;
  Doc.CmdInsert(zocInsertImageAtCaret, &other);
  EXPECT_EQ(Para(0)->Count(), runs);
}

TEST_F(EditorTypingTest, InsertEndnoteAddsAReferenceAndANoteParagraph)
{
  Start({u"text"}, 0, 5);
  Doc.Command(zocInsertEndnote);
  ASSERT_EQ(Doc.GetEndnotesList()->Count(), 1);
  EXPECT_EQ(Para(0)->CRLast()->Type_(), acrtFootnoteRef);
  TQELLogPara* note = Doc.GetEndnotesList()->GetItems(0)->FFNotePara;
  ASSERT_NE(note, nullptr);
  EXPECT_EQ(note->GetItems(0)->Type_(), acrtFootnote);  // the note keeps its mark
  EXPECT_EQ(note->CRLast()->GetText(), u" ");
}

TEST_F(EditorTypingTest, InsertTextBoxFloatsOnTheCaretParagraph)
{
  Start({u"text"}, 0, 1);
  Doc.Command(zocGraphicInsertTextBox);
  ASSERT_EQ(Doc.GetTextBoxes()->Count(), 1);
  TQELLogDocEditor* box = Doc.GetTextBoxes()->GetItems(0);
  EXPECT_EQ(box->GetOwnerPara(), Para(0));
  EXPECT_GE(box->GetLogParas()->Count(), 1);
  EXPECT_TRUE(Doc.GetDirty());
}

TEST_F(EditorTypingTest, ControlCommandsRequestARepaint)
{
  int updates = 0;
  Doc.FUpdateUIEvent = [&](TObject* S) { updates += S == &Doc; };
  Doc.SetRepaint(false);
  Doc.Command(zocUpdateUI);
  EXPECT_EQ(updates, 1);
  EXPECT_TRUE(Doc.GetRepaint());

  Start({u"abc"}, 0, 2);
  Doc.CmdControl(zocControl_F10);
  Place(0, 4);
  Doc.CmdControl(zocControl_F11);
  EXPECT_EQ(G_QELDebug->GetText2(), u"2");  // two characters further on
}

// Clearing the document forgets the debug position with the body it
// pointed into: F11 afterwards compares nothing.
TEST_F(EditorTypingTest, ClearForgetsTheDebugPosition)
{
  Start({u"abc"}, 0, 2);
  Doc.CmdControl(zocControl_F10);
  G_QELDebug->SetText2(u"-");
  Doc.Clear();
  Doc.NewDoc();
  Doc.CmdControl(zocControl_F11);
  EXPECT_EQ(G_QELDebug->GetText2(), u"-");
}

}  // namespace
