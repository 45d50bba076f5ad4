// Typing after line and page moves goes where the caret is drawn, the
// caret keeps its x over consecutive moves up and down, and undo takes
// back exactly what each step did, in body paragraphs and table cells.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Platform/Strings.h"
#include "QEL/document/QELLogPhyPosition.h"
#include "QEL/editor/QELCaretRow.h"
#include "QEL/editor/QELEditor.h"
#include "QEL/editor/QELUndo.h"
#include "QEL/foundation/QELCHP.h"
#include "QEL/foundation/QELCharRun.h"
#include "TestQELWriterSupport.h"

namespace {

constexpr uint16_t kMovesUp = 0x26, kMovesEnd = 0x23, kMovesHome = 0x24, kMovesPgDn = 0x22;

class WriterCaretMoves : public qelwritertest::WriterFixture {
 protected:
  void Return() { Key(qelwritertest::kVkReturn, false, false, u'\r'); }
  void Undo() { Key('Z', false, true); }
  // The caret as the control draws it.
  double CaretX() const { return W->GetCaret()->FX; }
  TQELLogPara* ParaWith(const std::u16string& AText)
  {
    for (TQELLogPara* p = Main()->GetLogParas()->First(); p; p = p->Next())
      if (p->GetPlainText().find(AText) != std::u16string::npos) return p;
    ADD_FAILURE() << "no paragraph holds " << U8(AText);
    return nullptr;
  }
};

TEST_F(WriterCaretMoves, TypingAfterUpDownAndPageDownGoesWhereTheCaretIsDrawn)
{
  Type(u"alpha beta gamma delta");
  Return();
  Type(u"one two three four");
  const double endX = CaretX();
  Key(kMovesUp);
  // The caret keeps its column: drawn where it was, one line up.
  EXPECT_NEAR(CaretX(), endX, 8.0);
  const int32_t at = Main()->GetCaretPos()->FCharPos;
  EXPECT_GT(at, 10) << "the caret fell to the line's start";
  Type(u"XYZ");
  std::u16string first = u"alpha beta gamma delta";
  first.insert(size_t(at - 1), u"XYZ");
  EXPECT_EQ(Para(0)->GetPlainText(), first);
  Key(kMovesEnd);
  Key(qelwritertest::kVkDown);
  Type(u"QRS");
  EXPECT_EQ(Para(1)->GetPlainText(), u"one two three fourQRS");
  // Undo takes back each letter and each move, never failing, down to the
  // text before the moves.
  for (int i = 0; i < 12 && Text().find_first_of(u"XYZQRS") != std::u16string::npos; ++i)
    EXPECT_NO_THROW(Undo()) << i;
  EXPECT_EQ(U8(Text()), "alpha beta gamma delta\r\none two three four");
}

TEST_F(WriterCaretMoves, ConsecutiveVerticalMovesAimAtTheFirstX)
{
  Type(u"a long first line of words that reaches far");
  Return();
  Type(u"short");
  Return();
  Type(u"a long third line of words that reaches far");
  Key(kMovesHome);
  for (int i = 0; i < 30; ++i) Key(qelwritertest::kVkRight);
  const double x = CaretX();
  Key(kMovesUp);
  EXPECT_EQ(Main()->GetCaretPos()->FPara, Para(1));
  EXPECT_EQ(Main()->GetCaretPos()->FCharPos, 6) << "the end of the short line";
  Key(kMovesUp);
  EXPECT_EQ(Main()->GetCaretPos()->FPara, Para(0));
  EXPECT_NEAR(CaretX(), x, 8.0) << "the second move forgot the x of the first";
  Key(qelwritertest::kVkDown);
  Key(qelwritertest::kVkDown);
  EXPECT_EQ(Main()->GetCaretPos()->FPara, Para(2));
  EXPECT_EQ(Main()->GetCaretPos()->FCharPos, 31);
  // Any other key starts a new aim.
  Key(kMovesHome);
  Key(kMovesUp);
  EXPECT_EQ(Main()->GetCaretPos()->FCharPos, 1);
}

// A click ends a run of vertical moves even when it leaves the caret where
// it was: the next move aims at the x the caret has then.
TEST_F(WriterCaretMoves, AClickThatLeavesTheCaretEndsTheRunOfVerticalMoves)
{
  Type(u"a long first line of words that reaches far");
  Return();
  Type(u"short");
  Return();
  Type(u"a long third line of words that reaches far");
  Key(kMovesHome);
  for (int i = 0; i < 30; ++i) Key(qelwritertest::kVkRight);
  Key(kMovesUp);
  ASSERT_EQ(Main()->GetCaretPos()->FCharPos, 6) << "the end of the short line";
  const double shortEnd = CaretX();
  // Right of the short line's end, on its row: the caret stays put.
  Click(int32_t(shortEnd) + 150, W->GetCaret()->FY + 3);
  ASSERT_EQ(Main()->GetCaretPos()->FPara, Para(1));
  ASSERT_EQ(Main()->GetCaretPos()->FCharPos, 6);
  Key(kMovesUp);
  EXPECT_EQ(Main()->GetCaretPos()->FPara, Para(0));
  EXPECT_NEAR(CaretX(), shortEnd, 8.0) << "the move after the click aimed at the x before it";
}

// Deleting all the text of the last paragraph of the body or of a cell
// keeps that paragraph: undo gives back its text and no paragraph more.
TEST_F(WriterCaretMoves, UndoOfEmptyingTheLastParagraphAddsNoParagraph)
{
  Type(u"x");
  Key(qelwritertest::kVkBack, false, false, u'\b');
  ASSERT_EQ(U8(Text()), "");
  Undo();
  EXPECT_EQ(U8(Text()), "x");
  W->LoadFromFile(qeltest::DataPath16("editor/walk.docx"));
  const std::u16string original = Text();
  struct Case {
    const char16_t* Where;  // the last paragraph of its container
    const char16_t* From;   // a selection to its end starts here
  };
  for (const auto& [where, fromText] : {Case{u"Last words.", u"A centred line."}, Case{u"r3c3", u"r3c3"},
                                        Case{u"second line of a cell", u"r3c1"}}) {
    SCOPED_TRACE(U8(where));
    TQELLogPara* p = ParaWith(where);
    ASSERT_NE(p, nullptr);
    TQELLogPos pos;
    pos.Assign(p, p->EndOfParaPos());
    W->GetEditor()->CommandUI(zocMovePos, &pos);
    for (size_t i = 0; i < std::u16string(where).size(); ++i) Key(qelwritertest::kVkBack, false, false, u'\b');
    for (int i = 0; i < 40 && Text() != original; ++i) Undo();
    EXPECT_EQ(U8(Text()), U8(original));
    // Selected from an earlier paragraph to the end and deleted at once.
    TQELLogPara* from = ParaWith(fromText);
    ASSERT_NE(from, nullptr);
    TQELLogSelection sel;
    sel.GetFirst()->Assign(from, 1);
    sel.GetLast()->Assign(p, p->EndOfParaPos());
    W->GetEditor()->CommandUI(zocSelectSelection, &sel);
    Key(0x2E);
    EXPECT_NE(U8(Text()), U8(original));
    Undo();
    EXPECT_EQ(U8(Text()), U8(original));
  }
}

// Typing over (or deleting) a selection of several cells empties every cell
// of their block; undo puts each cell's text back into that cell, cells
// merged across, down and both ways and a cell of two paragraphs included.
TEST_F(WriterCaretMoves, UndoOfEmptyingSeveralCellsPutsEachCellsTextBack)
{
  W->LoadFromFile(qeltest::DataPath16("editor/walk.docx"));
  const std::u16string original = Text();
  struct Case {
    const char16_t* From;
    const char16_t* To;
  };
  for (const auto& [fromText, toText] : {Case{u"across", u"r0c2"}, Case{u"across", u"r0c3"}, Case{u"r3c0", u"r3c3"},
                                         Case{u"r3c1", u"r3c2"}, Case{u"across", u"r3c0"}, Case{u"across", u"r3c3"},
                                         Case{u"across", u"r2c1"}, Case{u"r1c1", u"r3c3"}, Case{u"r0c3", u"r3c1"}}) {
    for (bool typing : {true, false}) {
      SCOPED_TRACE(U8(fromText) + " to " + U8(toText) + (typing ? ", typed over" : ", deleted"));
      TQELLogPara* from = ParaWith(fromText);
      TQELLogPara* to = ParaWith(toText);
      ASSERT_NE(from, nullptr);
      ASSERT_NE(to, nullptr);
      TQELLogSelection sel;
      sel.GetFirst()->Assign(from, 1);
      sel.GetLast()->Assign(to, 1);
      W->GetEditor()->CommandUI(zocSelectSelection, &sel);
      ASSERT_NO_THROW(typing ? Type(u"o") : Key(0x2E));
      EXPECT_NE(U8(Text()), U8(original)) << "the cells were emptied";
      ASSERT_NO_THROW(Undo());
      ASSERT_EQ(U8(Text()), U8(original));
    }
  }
  // From the body into a cell the typing takes the table whole with the
  // text before it, and undo gives both back.
  TQELLogSelection sel;
  sel.GetFirst()->Assign(ParaWith(u"second paragraph runs"), 1);
  sel.GetLast()->Assign(ParaWith(u"r2c1"), 1);
  W->GetEditor()->CommandUI(zocSelectSelection, &sel);
  ASSERT_NO_THROW(Type(u"o"));
  ASSERT_NO_THROW(Undo());
  EXPECT_EQ(U8(Text()), U8(original));
}

TEST_F(WriterCaretMoves, DownOutOfATablesLastRowAndPageDownTypeInOnePiece)
{
  W->LoadFromFile(qeltest::DataPath16("editor/walk.docx"));
  TQELLogPara* cell = ParaWith(u"r3c3");
  ASSERT_NE(cell, nullptr);
  TQELLogPos pos;
  pos.Assign(cell, 3);
  W->GetEditor()->CommandUI(zocMovePos, &pos);
  Key(qelwritertest::kVkDown);
  Type(u"After");
  EXPECT_NE(Text().find(u"Before the break.After"), std::u16string::npos) << U8(Text());
  Key(kMovesPgDn);
  Type(u"PQRS");
  const TQELCaretLogPhyPosition* caret = Main()->GetCaretPos();
  const std::u16string para = caret->FPara->GetPlainText();
  EXPECT_NE(para.find(u"PQRS"), std::u16string::npos) << U8(para);
  EXPECT_EQ(caret->FPara->CharAtPos(caret->FCharPos - 1), u'S');
  // python-docx and LibreOffice read both words where they were typed.
  const std::string judged = qeltest::JudgeDocx(SaveDocx());
  EXPECT_NE(judged.find("Before the break.After"), std::string::npos) << judged;
  EXPECT_NE(judged.find("PQRS"), std::string::npos) << judged;
}

// A new paragraph made in a cell, in a paragraph ending with a page break,
// and at the document's end, each with and without a Backspace after it:
// undo gives back the text as it was, one step at a time.
TEST_F(WriterCaretMoves, UndoOfReturnAndBackspaceRestoresTheTextInCellsAndAtBreaks)
{
  W->LoadFromFile(qeltest::DataPath16("editor/walk.docx"));
  const std::u16string original = Text();
  for (const char16_t* where : {u"r0c2", u"down", u"second line", u"Before the break.", u"Last words."}) {
    for (int at : {1, 3, 100}) {
      for (bool backspace : {false, true}) {
        SCOPED_TRACE(U8(where) + " at " + std::to_string(at) + (backspace ? " with Backspace" : ""));
        TQELLogPara* p = ParaWith(where);
        ASSERT_NE(p, nullptr);
        TQELLogPos pos;
        pos.Assign(p, std::min(at, p->EndOfParaPos()));
        W->GetEditor()->CommandUI(zocMovePos, &pos);
        Return();
        const std::u16string split = Text();
        EXPECT_NE(split, original);
        if (backspace) {
          Key(qelwritertest::kVkBack, false, false, u'\b');
          EXPECT_EQ(U8(Text()), U8(original)) << "Backspace joins the two paragraphs again";
          Undo();
          EXPECT_EQ(U8(Text()), U8(split));
        }
        Undo();
        ASSERT_EQ(U8(Text()), U8(original));
      }
    }
  }
}

}  // namespace

namespace {

// Commands that find nothing to change leave the document unmodified, so
// that Exit has nothing to ask; the same commands that change something
// mark it.
TEST_F(WriterCaretMoves, CommandsThatChangeNothingLeaveTheDocumentUnmodified)
{
  W->LoadFromFile(qeltest::DataPath16("editor/walk.docx"));
  ASSERT_FALSE(W->GetModified());
  Undo();
  EXPECT_FALSE(W->GetModified()) << "undo with nothing to undo";
  Key(kMovesHome, false, true);
  Key(qelwritertest::kVkBack, false, false, u'\b');
  EXPECT_FALSE(W->GetModified()) << "Backspace at the document's start";
  Key(kMovesEnd, false, true);
  Key(0x2E);
  EXPECT_FALSE(W->GetModified()) << "Delete at the document's end";
  const std::u16string original = Text();
  Key(qelwritertest::kVkBack, false, false, u'\b');
  EXPECT_TRUE(W->GetModified()) << "Backspace that deletes";
  W->SetModified(false);
  Undo();
  EXPECT_TRUE(W->GetModified()) << "undo that undoes";
  EXPECT_EQ(U8(Text()), U8(original));
}

}  // namespace

namespace {

// A page break inside a paragraph, with text after it: Backspace deletes
// that text character by character, down to the break, and each undo puts
// back one character where it was, after the break.
TEST_F(WriterCaretMoves, UndoOfDeletingTheTextAfterAPageBreakPutsItBackAfterTheBreak)
{
  W->LoadFromFile(qeltest::DataPath16("editor/walk.docx"));
  const std::u16string original = Text();
  TQELLogPara* after = ParaWith(u"After the break");
  ASSERT_NE(after, nullptr);
  TQELLogPos pos;
  pos.Assign(after, 1);
  W->GetEditor()->CommandUI(zocMovePos, &pos);
  Key(qelwritertest::kVkBack, false, false, u'\b');
  TQELLogPara* joined = ParaWith(u"Before the break.");
  ASSERT_NE(joined, nullptr);
  ASSERT_NE(joined->GetPlainText().find(u"After the break"), std::u16string::npos) << "Backspace joins the paragraphs";
  std::vector<std::u16string> texts{Text()};
  pos.Assign(joined, joined->EndOfParaPos());
  W->GetEditor()->CommandUI(zocMovePos, &pos);
  for (size_t i = 0; i < std::u16string(u"After the break on page two.").size(); ++i) {
    Key(qelwritertest::kVkBack, false, false, u'\b');
    texts.push_back(Text());
  }
  ASSERT_EQ(texts.back().find(u"After the break"), std::u16string::npos);
  texts.pop_back();
  while (!texts.empty()) {
    Undo();
    ASSERT_EQ(U8(Text()), U8(texts.back())) << texts.size();
    texts.pop_back();
  }
  Undo();
  EXPECT_EQ(U8(Text()), U8(original));
}

}  // namespace

// Hidden text takes no room on the row the control shows: the caret stands
// at one x over all of its positions, moves over it in both directions and
// never fails, a click beside it lands in the visible text after it, and
// typing there and undoing it leave the hidden text as it was.
TEST_F(WriterCaretMoves, HiddenTextTakesNoRoomForTheCaret)
{
  Type(u"alpha SECRET beta");
  Key(kMovesHome);
  for (int i = 0; i < 6; ++i) Key(qelwritertest::kVkRight);
  for (int i = 0; i < 7; ++i) Key(qelwritertest::kVkRight, true);
  TQELCHPX hidden(nullptr);
  hidden.SetHidden(true);
  Main()->GetSelections()->Format(&hidden);
  Key(kMovesHome);
  std::vector<double> xs;
  for (int i = 0; i < 18; ++i) {
    xs.push_back(CaretX());
    EXPECT_NO_THROW(Key(qelwritertest::kVkRight)) << i;
  }
  // Positions 7 to 14 (before "SECRET " to after it) share one x.
  for (int i = 7; i <= 13; ++i) EXPECT_NEAR(xs[size_t(i)], xs[6], 0.5) << i;
  EXPECT_GT(xs[14], xs[13] + 1) << "the visible text after it moves the caret again";
  for (int i = 0; i < 20; ++i) EXPECT_NO_THROW(Key(qelwritertest::kVkLeft)) << i;
  EXPECT_EQ(Main()->GetCaretPos()->FCharPos, 1);
  Key(kMovesEnd);
  Type(u"X");
  EXPECT_EQ(U8(Text()), "alpha SECRET betaX");
  Key('Z', false, true);
  EXPECT_EQ(U8(Text()), "alpha SECRET beta");
  EXPECT_TRUE(Para(0)->GetItems(1)->GetCHPX() && Para(0)->GetItems(1)->GetCHPX()->GetHidden());
}
