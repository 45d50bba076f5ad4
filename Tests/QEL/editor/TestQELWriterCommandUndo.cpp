// The word processor's commands beyond typing, driven by keys as a person
// presses them: accepting and rejecting tracked changes and replacing keep
// no undo record and end the history (nothing before them is replayed
// over text it never saw); copy, cut and paste keep exactly what was
// selected (in a paragraph, a paragraph with its mark, several cells, a
// table) and undo takes each paste back whole; Select All takes the whole
// document also where it starts with a table; undoing tracked edits
// leaves a file python-docx, xmllint and LibreOffice read as it was.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "EditorTestSupport.h"
#include "Platform/Strings.h"
#include "QEL/document/QELRevision.h"
#include "QEL/editor/QELEditor.h"
#include "QEL/editor/QELUndo.h"
#include "TestQELWriterSupport.h"

namespace {

constexpr uint16_t kCuTab = 0x09, kCuEnd = 0x23, kCuHome = 0x24, kCuUp = 0x26, kCuRight = 0x27, kCuDown = 0x28,
                   kCuDel = 0x2E;

class WriterCommandUndo : public qelwritertest::WriterFixture {
 public:
  // The cases' steps drive the control through the fixture.
  using qelwritertest::WriterFixture::Click;
  using qelwritertest::WriterFixture::DialogReplace;
  using qelwritertest::WriterFixture::DialogReplaceAll;
  using qelwritertest::WriterFixture::Key;
  using qelwritertest::WriterFixture::Main;
  using qelwritertest::WriterFixture::Para;
  using qelwritertest::WriterFixture::SaveDocx;
  using qelwritertest::WriterFixture::SetUp;
  using qelwritertest::WriterFixture::TearDown;
  using qelwritertest::WriterFixture::Type;
  using qelwritertest::WriterFixture::W;
  void Return() { Key(qelwritertest::kVkReturn, false, false, u'\r'); }
  void Undo() { Key('Z', false, true); }
  void Ctrl(char AKey) { Key(uint16_t(AKey), false, true); }
  void Track(bool AOn) { Main()->GetRevision()->SetTrackChanges(AOn); }
  TQELUndo* History() const { return W->GetEditor()->GetUndo(); }
  std::string Shot() const
  {
    std::string out;
    qeltest::RunsShot(Main()->GetLogParas(), out, true, false);
    return out;
  }
  // The caret into paragraph APara of cell (ACol, ARow) of the body's
  // table AItem, at ACharPos.
  void InCell(int32_t AItem, int32_t ACol, int32_t ARow, int32_t ACharPos = 1)
  {
    auto* table = static_cast<TQELTable*>(Main()->GetLogParas()->GetItems(AItem));
    TQELLogPos at;
    at.Assign(table->GetCells(ACol, ARow)->GetParas()->GetParas(0), ACharPos);
    W->GetEditor()->CommandUI(zocMovePos, &at);
  }
  // A 2x2 table typed cell by cell ("a1", "b1", "a2", "b2"), the caret
  // in its first cell when the table starts the document.
  void TypeTable()
  {
    W->GetEditor()->CommandUI(zocInsertTableAtCaret, 2, 2);
    for (const char16_t* text : {u"a1", u"b1", u"a2", u"b2"}) {
      if (text[0] != u'a' || text[1] != u'1') Key(kCuTab);
      Type(text);
    }
  }
};

// "alpha beta gamma" / "second line" / "third".
void ThreeParas(WriterCommandUndo& F)
{
  F.Type(u"alpha beta gamma");
  F.Return();
  F.Type(u"second line");
  F.Return();
  F.Type(u"third");
}

// A 2x2 table that opens the document, "after" after it.
void TableFirst(WriterCommandUndo& F)
{
  F.TypeTable();
  F.Key(kCuEnd, false, true);
  F.Type(u"after");
}

struct CommandUndoCase {
  const char* Name;
  std::function<void(WriterCommandUndo&)> Setup;    // the history it makes is kept
  std::function<void(WriterCommandUndo&)> Command;  // a command that keeps no record
  bool EndsHistory;                                 // false: the history stays (nothing changed)
};

// Undo after a command that keeps no undo record replays nothing of the
// history before it: the text stays as the command left it, however often
// Ctrl+Z is pressed, and the history is empty. A command that changed
// nothing (Accept All without changes) keeps the history.
TEST_F(WriterCommandUndo, CommandsThatKeepNoRecordEndTheHistory)
{
  auto trackedDelete = [](WriterCommandUndo& F) {
    F.Type(u"The quick brown");
    F.Track(true);
    F.Key(kCuHome);
    for (int i = 0; i < 4; ++i) F.Key(kCuRight, true);
    F.Key(kCuDel);
  };
  auto trackedTyping = [](WriterCommandUndo& F) {
    F.Type(u"one two");
    F.Track(true);
    F.Key(kCuHome);
    F.Type(u"new ");
    F.Key(kCuEnd);
    F.Type(u" end");
  };
  auto dashes = [](WriterCommandUndo& F) {
    F.Type(u"a-b-c end");
    F.Key(kCuHome);
    F.Key(kCuRight);
    F.Type(u"x");
  };
  auto command = [](TQELCommand ACmd) {
    return [ACmd](WriterCommandUndo& F) {
      if (ACmd == zocRevisionAccept || ACmd == zocRevisionReject) {
        F.Key(kCuHome, false, true);
        F.W->GetEditor()->CommandUI(zocSelectRevisionNext);
      }
      F.W->GetEditor()->CommandUI(ACmd);
    };
  };
  const std::vector<CommandUndoCase> cases = {
      {"Accept All after a tracked deletion", trackedDelete, command(zocRevisionAcceptAll), true},
      {"Reject All after a tracked deletion", trackedDelete, command(zocRevisionRejectAll), true},
      {"Accept All after tracked typing", trackedTyping, command(zocRevisionAcceptAll), true},
      {"Reject All after tracked typing", trackedTyping, command(zocRevisionRejectAll), true},
      {"Accept one change", trackedTyping, command(zocRevisionAccept), true},
      {"Reject one change", trackedTyping, command(zocRevisionReject), true},
      {"Replace All", dashes, [](WriterCommandUndo& F) { F.DialogReplaceAll(u"-", u"+++"); }, true},
      {"Replace All under tracking",
       [dashes](WriterCommandUndo& F) {
         dashes(F);
         F.Track(true);
       },
       [](WriterCommandUndo& F) { F.DialogReplaceAll(u"-", u"+++"); }, true},
      {"Replace one match", dashes, [](WriterCommandUndo& F) { F.DialogReplace(u"c", u"see"); }, true},
      {"Accept All with nothing to accept", dashes, command(zocRevisionAcceptAll), false},
  };
  for (const CommandUndoCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TearDown();
    SetUp();
    c.Setup(*this);
    ASSERT_FALSE(History()->Empty());
    const std::string before = Shot();
    c.Command(*this);
    const std::string after = Shot();
    if (!c.EndsHistory) {
      EXPECT_EQ(after, before);
      EXPECT_FALSE(History()->Empty()) << "a command that changed nothing dropped the history";
      Undo();
      EXPECT_NE(Shot(), before) << "the history kept is not undone";
      continue;
    }
    EXPECT_NE(after, before) << "the command changed nothing";
    EXPECT_TRUE(History()->Empty());
    for (int i = 0; i < 30; ++i) Undo();
    EXPECT_EQ(Shot(), after) << "undo replayed a record over text it did not record";
  }
}

}  // namespace

namespace {

struct ClipboardCase {
  const char* Name;
  std::function<void(WriterCommandUndo&)> Setup;
  std::vector<std::function<void(WriterCommandUndo&)>> Steps;  // each one command of keys
  const char* Pasted;  // the shot after the steps (nullptr: not checked)
};

// On a fresh document made by the case's setup (its history cleared), the
// steps are taken one by one; then each step's undo, newest first, must
// give back the text exactly as it was before that step. A step or undo
// that throws fails its case only.
void RunStepsOf(WriterCommandUndo& F, const ClipboardCase& ACase)
{
  F.TearDown();
  F.SetUp();
  ACase.Setup(F);
  F.History()->Clear();
  std::vector<std::pair<int32_t, std::string>> before;
  for (const auto& step : ACase.Steps) {
    before.emplace_back(F.History()->GetUndoData()->Count(), F.Shot());
    step(F);
  }
  if (ACase.Pasted) {
    EXPECT_EQ(F.Shot(), ACase.Pasted);
  }
  for (size_t i = ACase.Steps.size(); i-- > 0;) {
    SCOPED_TRACE("undoing step " + std::to_string(i));
    for (int guard = 0; guard < 64 && F.History()->GetUndoData()->Count() > before[i].first; ++guard) F.Undo();
    ASSERT_EQ(F.Shot(), before[i].second);
  }
}

void RunSteps(WriterCommandUndo& F, const ClipboardCase& ACase)
{
  SCOPED_TRACE(ACase.Name);
  try {
    RunStepsOf(F, ACase);
  } catch (const std::exception& e) {
    ADD_FAILURE() << "\"" << e.what() << "\" thrown";
  }
}

// The cases' steps: a key (with Shift or Ctrl), Ctrl and a letter, text
// typed, tracking switched on.
std::function<void(WriterCommandUndo&)> PressKey(uint16_t AKey, bool AShift = false, bool ACtrl = false)
{
  return [=](WriterCommandUndo& F) { F.Key(AKey, AShift, ACtrl); };
}
std::function<void(WriterCommandUndo&)> PressCtrl(char AKey)
{
  return [=](WriterCommandUndo& F) { F.Ctrl(AKey); };
}
std::function<void(WriterCommandUndo&)> TypeText(const char16_t* AText)
{
  return [=](WriterCommandUndo& F) { F.Type(AText); };
}
void TrackOn(WriterCommandUndo& F)
{
  F.Track(true);
}

// "before" and a 2x2 table, the caret at the end of the document.
void BeforeAndTable(WriterCommandUndo& F)
{
  F.Type(u"before");
  F.Return();
  F.TypeTable();
  F.Key(kCuEnd, false, true);
}
// The same with "after" after the table.
void BeforeTableAfter(WriterCommandUndo& F)
{
  BeforeAndTable(F);
  F.Type(u"after");
}

// Copy, cut and paste of each kind of selection keep exactly what was
// selected: no paragraph mark where none was selected, a paragraph's mark
// where it was, cells as the block of cells they were, a table whole; and
// each step's undo gives back the text exactly as it was before it.
TEST_F(WriterCommandUndo, CopyCutAndPasteKeepWhatWasSelectedAndUndoWhole)
{
  const auto threeParas = ThreeParas;
  auto paraWithMark = [](WriterCommandUndo& F) {
    F.Key(kCuHome, false, true);
    F.Key(kCuDown, true);
  };
  const auto tableFirst = TableFirst;
  auto tableAfterText = [](WriterCommandUndo& F) {
    F.Type(u"before");
    F.Return();
    F.TypeTable();
  };
  // Cells a1 to b2 of the table after "before", as a drag selects them.
  auto selectCells = [](WriterCommandUndo& F) {
    auto* table = static_cast<TQELTable*>(F.Main()->GetLogParas()->GetItems(1));
    TQELLogSelection sel;
    sel.GetFirst()->Assign(table->GetCells(0, 0)->GetParas()->GetParas(0), 1);
    sel.GetLast()->Assign(table->GetCells(1, 1)->GetParas()->GetParas(0), 3);
    F.W->GetEditor()->CommandUI(zocSelectSelection, &sel);
  };
  const char* table4 = "cell 0,0:\nL-1 {}a1\ncell 0,1:\nL-1 {}b1\ncell 1,0:\nL-1 {}a2\ncell 1,1:\nL-1 {}b2\n";
  const std::string emptyTable = "cell 0,0:\nL-1 \ncell 0,1:\nL-1 \ncell 1,0:\nL-1 \ncell 1,1:\nL-1 \n";
  const std::string cutCells = "L-1 {}before\n" + emptyTable + table4 + "L-1 \n";
  const std::string wholeTable = std::string(table4) + "L-1 {}after\n" + table4 + "L-1 {}after\n";
  const std::vector<ClipboardCase> cases = {
      {"a paragraph with its mark pasted at the document's end",
       threeParas,
       {paraWithMark, PressCtrl('C'), PressKey(kCuEnd, false, true), PressCtrl('V')},
       "L-1 {}alpha beta gamma\nL-1 {}second line\nL-1 {}thirdalpha beta gamma\nL-1 \n"},
      {"a paragraph with its mark pasted at its own end",
       threeParas,
       {paraWithMark, PressCtrl('C'), PressKey(kCuUp), PressKey(kCuEnd), PressCtrl('V')},
       "L-1 {}alpha beta gammaalpha beta gamma\nL-1 \nL-1 {}second line\nL-1 {}third\n"},
      {"the last paragraph's last word cut and pasted at the start",
       [](WriterCommandUndo& F) { F.Type(u"alpha beta gamma"); },
       {[](WriterCommandUndo& F) {
          for (int i = 0; i < 5; ++i) F.Key(0x25, true);
        },
        PressCtrl('X'), PressKey(kCuHome, false, true), PressCtrl('V')},
       "L-1 {}gammaalpha beta \n"},
      {"a cell's whole text pasted into another cell",
       tableFirst,
       {[](WriterCommandUndo& F) { F.InCell(0, 0, 0); }, PressKey(kCuEnd, true), PressCtrl('C'),
        [](WriterCommandUndo& F) { F.InCell(0, 1, 1, 3); }, PressCtrl('V')},
       "cell 0,0:\nL-1 {}a1\ncell 0,1:\nL-1 {}b1\ncell 1,0:\nL-1 {}a2\ncell 1,1:\nL-1 {}b2a1\nL-1 {}after\n"},
      {"four cells cut and pasted after the table",
       tableAfterText,
       {selectCells, PressCtrl('X'), PressKey(kCuEnd, false, true), PressCtrl('V')},
       cutCells.c_str()},
      {"a document that starts with a table, all of it copied and pasted at its end",
       tableFirst,
       {PressKey(kCuHome, false, true), PressCtrl('A'), PressCtrl('C'), PressKey(kCuEnd, false, true), PressCtrl('V')},
       wholeTable.c_str()},
  };
  for (const ClipboardCase& c : cases) RunSteps(*this, c);
}

// Deleting, cutting and typing over a selection that runs from a cell out
// of its table, or from the text into a table, and pasting where lists
// are: each step's undo gives back exactly the text, cells and list levels
// before it, also with older steps under it.
TEST_F(WriterCommandUndo, UndoGivesBackEachStepAcrossCellsAndTables)
{
  auto inCell = [](int32_t AItem, int32_t ACol, int32_t ARow, int32_t ACharPos) {
    return [=](WriterCommandUndo& F) { F.InCell(AItem, ACol, ARow, ACharPos); };
  };
  const auto framed = BeforeTableAfter;
  const auto threeParas = ThreeParas;
  const auto tableFirst = TableFirst;
  // A table in the first cell of a table that opens the document.
  auto nestedFirst = [](WriterCommandUndo& F) {
    F.W->GetEditor()->CommandUI(zocInsertTableAtCaret, 2, 2);
    F.W->GetEditor()->CommandUI(zocInsertTableAtCaret, 2, 2);
    F.Type(u"inner");
  };
  // The walk's document, all of it cut under tracking and accepted: what
  // stays is its tables, the first one opening the document.
  auto walkAccepted = [](WriterCommandUndo& F) {
    F.W->LoadFromFile(qeltest::DataPath16("editor/walk.docx"));
    F.W->SetBounds(0, 0, 700, 500);
    F.Track(true);
    F.Ctrl('A');
    F.Ctrl('X');
    F.W->GetEditor()->CommandUI(zocRevisionAcceptAll);
  };
  // The walk's rows document cut whole, pasted back under tracking and
  // rejected: its tables stay, their cells empty.
  auto rowsRejected = [](WriterCommandUndo& F) {
    F.W->LoadFromFile(qeltest::DataPath16("editor/walk-rows.docx"));
    F.W->SetBounds(0, 0, 700, 500);
    F.Ctrl('A');
    F.Ctrl('X');
    F.Track(true);
    for (int i = 0; i < 3; ++i) F.Key(qelwritertest::kVkLeft, true);
    F.Ctrl('V');
    F.W->GetEditor()->CommandUI(zocRevisionRejectAll);
    F.Track(false);
  };
  auto homeShiftDown = [](WriterCommandUndo& F) {
    F.Key(kCuHome);
    F.Key(kCuDown, true);
  };
  // "before", a 2x2 table and the empty paragraph after it.
  auto tableAfter = [](WriterCommandUndo& F) {
    F.Type(u"before");
    F.Return();
    F.TypeTable();
  };
  // "x" in a cell, a table after it there, the cell's empty paragraph
  // after that; the caret in that last paragraph.
  auto tableInCell = [](WriterCommandUndo& F) {
    F.W->GetEditor()->CommandUI(zocInsertTableAtCaret, 2, 2);
    F.Type(u"x");
    F.Return();
    F.W->GetEditor()->CommandUI(zocInsertTableAtCaret, 2, 2);
    F.Type(u"y");
    F.Key(kCuDown);
    F.Key(kCuDown);
  };
  // A selection from a cell out of the table, or from the text into it,
  // copied; then a command that types over it.
  auto outOfCell = [](WriterCommandUndo& F) {
    F.InCell(1, 1, 1, 2);
    F.Key(kCuDown, true);
    F.Ctrl('C');
  };
  auto intoTable = [](WriterCommandUndo& F) {
    F.Key(kCuHome, false, true);
    F.Key(kCuEnd);
    F.Key(kCuDown, true);
    F.Key(kCuDown, true);
    F.Ctrl('C');
  };
  auto lineBreak = [](WriterCommandUndo& F) { F.W->GetEditor()->CommandUI(zocControlLineBreak); };
  auto ret = [](WriterCommandUndo& F) { F.Return(); };
  const std::vector<ClipboardCase> cases = {
      {"from a cell out of the table, copied, Tab", framed, {outOfCell, PressKey(kCuTab, false, false)}, nullptr},
      {"from a cell out of the table, copied, a line break", framed, {outOfCell, lineBreak}, nullptr},
      {"from a cell out of the table, copied, Return", framed, {outOfCell, ret}, nullptr},
      {"from a cell out of the table, cut, Return", framed, {outOfCell, PressCtrl('X'), ret}, nullptr},
      {"from a cell out of the table, copied, a letter", framed, {outOfCell, TypeText(u"q")}, nullptr},
      {"from the text into the table, copied, Tab", framed, {intoTable, PressKey(kCuTab)}, nullptr},
      {"from the text into the table, cut, Return (walk seed 170)", framed, {intoTable, PressCtrl('X'), ret}, nullptr},
      {"from the text into the table, copied, a line break under tracking",
       framed,
       {TrackOn, intoTable, lineBreak},
       nullptr},
      {"from a cell back into a cell that starts with a table, typed over under tracking",
       nestedFirst,
       {TrackOn, inCell(0, 1, 0, 1), PressKey(qelwritertest::kVkLeft, true), PressKey(qelwritertest::kVkLeft, true),
        TypeText(u"x")},
       nullptr},
      {"from a cell back into a cell that starts with a table, cut under tracking",
       nestedFirst,
       {inCell(0, 1, 0, 1), TypeText(u"ab"), TrackOn, PressKey(qelwritertest::kVkLeft, true),
        PressKey(qelwritertest::kVkLeft, true), PressKey(qelwritertest::kVkLeft, true),
        PressKey(qelwritertest::kVkLeft, true), PressCtrl('X')},
       nullptr},
      {"from a cell back into a cell that starts with a table, cut",
       nestedFirst,
       {inCell(0, 1, 0, 1), TypeText(u"ab"), PressKey(qelwritertest::kVkLeft, true),
        PressKey(qelwritertest::kVkLeft, true), PressKey(qelwritertest::kVkLeft, true),
        PressKey(qelwritertest::kVkLeft, true), PressCtrl('X')},
       nullptr},
      {"a row added by Tab after a cell that starts with a table",
       nestedFirst,
       {inCell(0, 1, 1, 1), PressKey(kCuTab), TypeText(u"r")},
       nullptr},
      {"all of a text that ends with a table and an empty paragraph, deleted",
       tableAfter,
       {PressCtrl('A'), PressKey(kCuDel), TypeText(u"d")},
       nullptr},
      {"the same cut, Backspace after it",
       tableAfter,
       {PressCtrl('A'), PressCtrl('X'), PressKey(qelwritertest::kVkBack)},
       nullptr},
      {"the same, Backspace under tracking (walk seed 110)",
       tableAfter,
       {TrackOn, PressCtrl('A'), PressCtrl('C'),
        [](WriterCommandUndo& F) { F.Key(qelwritertest::kVkBack, false, false, u'\b'); }},
       nullptr},
      {"the same, Tab under tracking (walk seed 67)",
       tableAfter,
       {TrackOn, PressCtrl('A'), PressKey(kCuTab, false, false)},
       nullptr},
      {"all of a cell that ends with a table and an empty paragraph, deleted",
       tableInCell,
       {PressCtrl('A'), PressKey(kCuDel)},
       nullptr},
      {"everything copied, pasted over a cell's paragraph and its mark, cut (walk seed 33)",
       rowsRejected,
       {PressCtrl('A'), PressCtrl('C'), [](WriterCommandUndo& F) { F.Click(596, 112); }, homeShiftDown, PressCtrl('V'),
        homeShiftDown, PressCtrl('X')},
       nullptr},
      {"from the last cell down out of the table, cut under tracking",
       framed,
       {TrackOn, inCell(1, 1, 1, 1), PressKey(kCuDown, true), PressCtrl('X')},
       nullptr},
      {"from the text down into the table, deleted under tracking",
       framed,
       {TrackOn, PressKey(kCuHome, false, true), PressKey(kCuEnd), PressKey(kCuDown, true), PressKey(kCuDel),
        TypeText(u"w")},
       nullptr},
      {"from the last cell down out of the table, cut",
       framed,
       {inCell(1, 1, 1, 3), PressKey(kCuDown, true), PressCtrl('X')},
       nullptr},
      {"from the last cell down out of the table, deleted after typing in a cell",
       framed,
       {inCell(1, 0, 1, 3), TypeText(u"x"), inCell(1, 1, 1, 3), PressKey(kCuDown, true), PressKey(kCuDel),
        TypeText(u"y")},
       nullptr},
      {"from the text down into the table, cut",
       framed,
       {PressKey(kCuHome, false, true), PressKey(kCuEnd), PressKey(kCuDown, true), PressKey(kCuDown, true),
        PressCtrl('X')},
       nullptr},
      {"from the first cell up out of the table, typed over",
       framed,
       {inCell(1, 0, 0, 1), PressKey(kCuUp, true), TypeText(u"z")},
       nullptr},
      {"Return at the start of a table that opens the document",
       tableFirst,
       {inCell(0, 0, 0, 1), [](WriterCommandUndo& F) { F.Return(); }, TypeText(u"x")},
       nullptr},
      {"Return at the start of a table in the first cell of a table",
       nestedFirst,
       {PressKey(kCuHome, false, true), [](WriterCommandUndo& F) { F.Return(); }, TypeText(u"y")},
       nullptr},
      {"everything cut under tracking and accepted, Return in the first cell (walk seed 38)",
       walkAccepted,
       {inCell(0, 0, 0, 1), [](WriterCommandUndo& F) { F.Return(); }},
       nullptr},
      {"two paragraphs' text copied, typed over and pasted back under tracking, a move (walk seed 22)",
       threeParas,
       {TrackOn, PressKey(kCuHome, false, true), PressKey(kCuRight), PressKey(kCuDown, true), PressCtrl('C'),
        TypeText(u" "), PressCtrl('V')},
       nullptr},
      {"a word cut under tracking and pasted at the end, a move",
       threeParas,
       {TrackOn, PressKey(kCuHome, false, true), PressKey(kCuRight, true), PressKey(kCuRight, true),
        PressKey(kCuRight, true), PressCtrl('X'), PressKey(kCuEnd, false, true), PressCtrl('V')},
       nullptr},
      {"a word copied, typed over and pasted in its own paragraph under tracking, a move",
       threeParas,
       {TrackOn, PressKey(kCuEnd, false, true), PressKey(qelwritertest::kVkLeft, true),
        PressKey(qelwritertest::kVkLeft, true), PressCtrl('C'), TypeText(u"z"), PressKey(kCuHome), PressCtrl('V')},
       nullptr},
  };
  for (const ClipboardCase& c : cases) RunSteps(*this, c);
}

// A selection that reaches from a cell back into the cell before it (Shift+Left
// out of the cell's start), typed over, with and without tracking and after
// a format undone over it: each step's undo gives back the text before it.
TEST_F(WriterCommandUndo, TypingOverASelectionOutOfACellUndoesWhole)
{
  auto left2 = [](WriterCommandUndo& F) {
    F.Key(qelwritertest::kVkLeft, true);
    F.Key(qelwritertest::kVkLeft, true);
  };
  auto back = [](WriterCommandUndo& F) { F.Key(qelwritertest::kVkBack, false, false, u'\b'); };
  auto ret = [](WriterCommandUndo& F) { F.Return(); };
  // The walk's rows document, the caret at the start of cell "r1c2".
  auto rows = [](WriterCommandUndo& F) {
    F.W->LoadFromFile(qeltest::DataPath16("editor/walk-rows.docx"));
    F.W->SetBounds(0, 0, 700, 500);
    F.InCell(1, 2, 1, 1);
  };
  auto italicUndone = [](WriterCommandUndo& F) {
    F.Ctrl('I');
    F.Undo();
  };
  auto boldUndone = [](WriterCommandUndo& F) {
    F.Ctrl('B');
    F.Undo();
  };
  auto up = [](WriterCommandUndo& F) { F.Key(kCuUp); };
  const std::vector<ClipboardCase> cases = {
      {"Shift+Left twice from inside the cell's text, typed over under tracking",
       rows,
       {TrackOn, TypeText(u"g"), left2, TypeText(u"a")},
       nullptr},
      {"Shift+Left twice from the cell's start, typed over",
       rows,
       {TypeText(u"g"), ret, up, left2, TypeText(u"a")},
       nullptr},
      {"the same with Ctrl+I undone before typing, under tracking",
       rows,
       {TypeText(u"g"), ret, TrackOn, up, left2, italicUndone, TypeText(u"a")},
       nullptr},
      {"the same with Ctrl+B undone before Delete, under tracking",
       rows,
       {TypeText(u"g"), ret, TrackOn, up, left2, boldUndone, PressKey(kCuDel)},
       nullptr},
      {"the same with Ctrl+I undone before typing",
       rows,
       {TypeText(u"g"), ret, up, left2, italicUndone, TypeText(u"a")},
       nullptr},
      {"the walk's sequence (seed 9001, the earlier kinds)",
       rows,
       {PressKey(kCuTab, true), PressKey(kCuTab), TypeText(u"g"), ret, TrackOn, TypeText(u"o"), back, up, left2,
        italicUndone, TypeText(u"a")},
       nullptr},
  };
  for (const ClipboardCase& c : cases) RunSteps(*this, c);
}

// On a 2x2 table that starts the document, made by ASetup: the block of all
// four cells (from the first row's second cell to the second row's first)
// typed over, with and without tracking, deleted, and cut under tracking.
void RunBlockDeletions(WriterCommandUndo& F, const std::function<void(WriterCommandUndo&)>& ASetup,
                       const char* ATrackedName)
{
  auto block = [](WriterCommandUndo& G) {
    auto* table = static_cast<TQELTable*>(G.Main()->GetLogParas()->GetItems(0));
    TQELLogSelection sel;
    sel.GetFirst()->Assign(table->GetCells(1, 0)->GetParas()->GetParas(0), 2);
    sel.GetLast()->Assign(table->GetCells(0, 1)->GetParas()->GetParas(0), 1);
    G.W->GetEditor()->CommandUI(zocSelectSelection, &sel);
  };
  const std::vector<ClipboardCase> cases = {
      {"typed over", ASetup, {block, TypeText(u"k")}, nullptr},
      {ATrackedName, ASetup, {TrackOn, block, TypeText(u"k")}, nullptr},
      {"deleted", ASetup, {block, PressKey(kCuDel)}, nullptr},
      {"cut under tracking", ASetup, {TrackOn, block, PressCtrl('X')}, nullptr},
  };
  for (const ClipboardCase& c : cases) RunSteps(F, c);
}

// A 2x2 table whose first cell holds "a1", then an ASize x ASize table
// ("in" in its first cell) that ends the cell. ARagged: the cell holds only
// that table, and the table's last row has one cell fewer (as a row merged
// across has).
std::function<void(WriterCommandUndo&)> CellEndingWithATable(int32_t ASize, bool ARagged)
{
  return [=](WriterCommandUndo& F) {
    F.TypeTable();
    F.InCell(0, 0, 0, 3);
    F.Return();
    F.W->GetEditor()->CommandUI(zocInsertTableAtCaret, ASize, ASize);
    F.Type(u"in");
    TQELLogParas* cell = static_cast<TQELTable*>(F.Main()->GetLogParas()->GetItems(0))->GetCells(0, 0)->GetParas();
    ASSERT_EQ(cell->Count(), 3);
    ASSERT_EQ(cell->GetItems(1)->Type_(), alptTable);
    cell->Delete(2);
    if (ARagged) {
      auto* inner = static_cast<TQELTable*>(cell->GetItems(1));
      ASSERT_EQ(inner->Count(), ASize);
      inner->GetRows(ASize - 1)->Delete(ASize - 1);
      cell->Delete(0);
    }
    cell->Validate();
    F.Main()->SetDirty(true);
    F.W->GetEditor()->Invalidate();
  };
}

// A cell whose last item is a table (as documents from other programs have
// it), emptied by a deletion over several cells: each step's undo gives
// the cell back with its text and its table, and no paragraph after it.
TEST_F(WriterCommandUndo, ACellThatEndsWithATableComesBackWithoutAParagraphAfterIt)
{
  RunBlockDeletions(*this, CellEndingWithATable(2, false), "typed over under tracking (walk seeds 211, 143)");
}

// A cell that holds nothing but a table whose last row has fewer cells
// than the others, emptied by a deletion over several cells: each step's
// undo gives that table back with every cell.
TEST_F(WriterCommandUndo, ACellHoldingOnlyARaggedTableComesBackWithEveryCell)
{
  RunBlockDeletions(*this, CellEndingWithATable(3, true), "typed over under tracking (walk seed 413)");
}

// A selection that ends at the start of the paragraph right after a table
// holds the table and none of that paragraph, its mark neither: what a
// deletion over it keeps for undo, and what a copy of it pastes, end with
// the table. Each step's undo gives back the text as it was before it.
TEST_F(WriterCommandUndo, ASelectionEndingRightAfterATableHoldsNoParagraphThere)
{
  // "before", a 2x2 table, "after", "end".
  auto framed = [](WriterCommandUndo& F) {
    BeforeTableAfter(F);
    F.Return();
    F.Type(u"end");
  };
  // From the start of "before" down to the start of "after".
  auto overTable = [](WriterCommandUndo& F) {
    F.Key(kCuHome, false, true);
    for (int i = 0; i < 3; ++i) F.Key(kCuDown, true);
    ASSERT_EQ(F.Main()->GetSelections()->GetLastPos()->FPara, F.Para(2));
    ASSERT_EQ(F.Main()->GetSelections()->GetLastPos()->FCharPos, 1);
  };
  auto toEnd = [](WriterCommandUndo& F) { F.Key(kCuEnd, false, true); };
  const char* const pastedAtEnd =
      "L-1 {}before\ncell 0,0:\nL-1 {}a1\ncell 0,1:\nL-1 {}b1\ncell 1,0:\nL-1 {}a2\ncell 1,1:\nL-1 {}b2\n"
      "L-1 {}after\nL-1 {}endbefore\ncell 0,0:\nL-1 {}a1\ncell 0,1:\nL-1 {}b1\ncell 1,0:\nL-1 {}a2\ncell 1,1:\n"
      "L-1 {}b2\nL-1 \n";
  const std::vector<ClipboardCase> cases = {
      {"Tab over it", framed, {overTable, PressKey(kCuTab)}, nullptr},
      {"Tab over it under tracking", framed, {TrackOn, overTable, PressKey(kCuTab)}, nullptr},
      {"a letter over it under tracking", framed, {TrackOn, overTable, TypeText(u"x")}, nullptr},
      {"deleted", framed, {overTable, PressKey(kCuDel), TypeText(u"y")}, nullptr},
      {"Return over it under tracking",
       framed,
       {TrackOn, overTable, [](WriterCommandUndo& F) { F.Return(); }},
       nullptr},
      {"cut", framed, {overTable, PressCtrl('X')}, nullptr},
      {"copied and pasted at the end", framed, {overTable, PressCtrl('C'), toEnd, PressCtrl('V')}, pastedAtEnd},
      {"cut under tracking and pasted at the end",
       framed,
       {TrackOn, overTable, PressCtrl('X'), toEnd, PressCtrl('V')},
       nullptr},
      {"everything cut under tracking and accepted after two Returns, from the start down into the text after the "
       "table, Tab under tracking (walk seed 2014)",
       [](WriterCommandUndo& F) {
         F.W->LoadFromFile(qeltest::DataPath16("editor/walk.docx"));
         F.W->SetBounds(0, 0, 700, 500);
         F.Track(true);
         F.Type(u"q");
         F.Track(false);
         F.Return();
         F.Return();
         F.Track(true);
         F.Ctrl('A');
         F.Ctrl('X');
         F.W->GetEditor()->CommandUI(zocRevisionAcceptAll);
       },
       {[](WriterCommandUndo& F) { F.Return(); }, PressKey(kCuHome, false, true), PressKey(kCuDown, true),
        PressKey(kCuDown, true), PressKey(kCuDown, true), PressKey(kCuDown, true), PressCtrl('C'), PressKey(kCuTab)},
       nullptr},
  };
  for (const ClipboardCase& c : cases) RunSteps(*this, c);
}

// Ctrl+End and Select All reach the end of the document also where its
// last paragraph holds no text, only a tab or a line break: what is typed
// after Ctrl+End goes after them, and a deletion over Select All takes
// them and gives them back on undo.
TEST_F(WriterCommandUndo, TheDocumentEndsAfterALastParagraphOfATabOrABreak)
{
  // "before", a 2x2 table, a paragraph holding a tab.
  auto tabLast = [](WriterCommandUndo& F) {
    BeforeAndTable(F);
    F.Key(kCuTab);
  };
  // "first", then a paragraph holding a line break.
  auto breakLast = [](WriterCommandUndo& F) {
    F.Type(u"first");
    F.Return();
    F.W->GetEditor()->CommandUI(zocControlLineBreak);
  };
  auto home = PressKey(kCuHome, false, true);
  auto end = PressKey(kCuEnd, false, true);
  const std::vector<ClipboardCase> cases = {
      {"after a tab, Ctrl+End, a letter",
       tabLast,
       {home, end, TypeText(u"x")},
       "L-1 {}before\ncell 0,0:\nL-1 {}a1\ncell 0,1:\nL-1 {}b1\ncell 1,0:\nL-1 {}a2\ncell 1,1:\nL-1 {}b2\n"
       "L-1 {}\tx\n"},
      {"after a tab, Select All, copied, Tab over it (walk seed 2017)",
       tabLast,
       {PressCtrl('A'), PressCtrl('C'), PressKey(kCuTab)},
       "L-1 {}\t\n"},
      {"after a tab, Select All, deleted, a letter",
       tabLast,
       {PressCtrl('A'), PressKey(kCuDel), TypeText(u"y")},
       "L-1 {}y\n"},
      {"after a tab, Select All under tracking, cut", tabLast, {TrackOn, PressCtrl('A'), PressCtrl('X')}, nullptr},
      {"after a line break, Ctrl+End, a letter",
       breakLast,
       {home, end,
        [](WriterCommandUndo& F) {
          EXPECT_EQ(F.Main()->GetCaretPos()->FPara, F.Para(1));
          EXPECT_EQ(F.Main()->GetCaretPos()->FCharPos, 2) << "Ctrl+End stops before the break";
          F.Type(u"z");
        }},
       nullptr},
      {"after a line break, Select All, deleted", breakLast, {PressCtrl('A'), PressKey(kCuDel)}, "L-1 \n"},
  };
  for (const ClipboardCase& c : cases) RunSteps(*this, c);
}

// Select All takes the whole document where it starts with a table and
// wherever the caret stands: what it copies holds every cell and the text
// after the table.
TEST_F(WriterCommandUndo, SelectAllTakesADocumentThatStartsWithATable)
{
  const struct {
    const char* Name;
    std::function<void(WriterCommandUndo&)> Place;
  } cases[] = {
      {"from the first cell", [](WriterCommandUndo& F) { F.Key(kCuHome, false, true); }},
      {"from the last cell", [](WriterCommandUndo& F) { F.InCell(0, 1, 1, 2); }},
      {"from the text after the table", [](WriterCommandUndo& F) { F.Key(kCuEnd, false, true); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TearDown();
    SetUp();
    TypeTable();
    Key(kCuEnd, false, true);
    Type(u"after");
    c.Place(*this);
    Ctrl('A');
    TQELSelections* sels = Main()->GetSelections();
    ASSERT_TRUE(sels->HasSelection());
    EXPECT_EQ(sels->GetFirstPos()->FPara, static_cast<TQELTable*>(Main()->GetLogParas()->GetItems(0))
                                              ->GetCells(0, 0)->GetParas()->GetParas(0));
    EXPECT_EQ(sels->GetFirstPos()->FCharPos, 1);
    EXPECT_EQ(Main()->GetCaretPos()->FPara, Para(1));
    EXPECT_EQ(Main()->GetCaretPos()->FCharPos, 6);
    Ctrl('C');
    G_QELClipboard->OpenRead();
    const std::string copied = U8(G_QELClipboard->GetAsText());
    G_QELClipboard->Close();
    for (const char* part : {"a1", "b1", "a2", "b2", "after"})
      EXPECT_NE(copied.find(part), std::string::npos) << part << " is not in \"" << copied << "\"";
  }
}

}  // namespace

namespace {

struct RevisionFileCase {
  const char* Name;
  std::function<void(WriterCommandUndo&)> Edit;  // on "alpha" / "beta" / "gamma", history cleared
  const char* Shot;                               // the text afterwards
  const char* XPath;                              // over the saved document part: must answer "true"
};

// Undoing tracked edits and rejecting typing leave a document as it was
// and a file the schema allows: an undone tracked paragraph deletion
// leaves no change (no paragraph format change without its former
// properties), an undone Backspace in moved text keeps each move range
// closed, a Reject All never leaves a container ending in a table. The
// saved files are read by xmllint (the rules above), python-docx and
// LibreOffice (the text), LibreOffice once for all of them.
TEST_F(WriterCommandUndo, TrackedEditsUndoneAndRejectedLeaveValidFiles)
{
  ASSERT_TRUE(qeltest::RequireProgram("soffice", "libreoffice"));
  const std::string three = "L-1 {}alpha\nL-1 {}beta\nL-1 {}gamma\n";
  const std::string noChange = "count(//" + qelwritertest::L("ins") + "|//" + qelwritertest::L("del") + "|//" +
                               qelwritertest::L("pPrChange") + "|//" + qelwritertest::L("moveFrom") + ") = 0";
  const std::string moveRangesClosed =
      "count(//" + qelwritertest::L("moveFromRangeStart") + ") = count(//" + qelwritertest::L("moveFromRangeEnd") +
      ") and count(//" + qelwritertest::L("moveToRangeStart") + ") = count(//" + qelwritertest::L("moveToRangeEnd") +
      ") and count(//" + qelwritertest::L("moveFromRangeStart") + ") > 0";
  const std::string formerProps = "count(//" + qelwritertest::L("pPrChange") + "[not(" + qelwritertest::L("pPr") +
                                  ")]) = 0 and count(//" + qelwritertest::L("pPrChange") + ") > 0";
  const std::string endsInPara =
      "local-name(//" + qelwritertest::L("body") + "/*[last() - 1]) = 'p'";
  // "alpha" cut and pasted at the end under tracking: a move.
  auto moveFirst = [](WriterCommandUndo& F) {
    F.Track(true);
    F.Key(kCuHome, false, true);
    for (int i = 0; i < 5; ++i) F.Key(kCuRight, true);
    F.Ctrl('X');
    F.Key(kCuEnd, false, true);
    F.Ctrl('V');
  };
  const std::vector<RevisionFileCase> cases = {
      {"a tracked paragraph deletion undone",
       [](WriterCommandUndo& F) {
         F.Track(true);
         F.Key(kCuHome, false, true);
         F.Key(kCuDown, true);
         F.Key(kCuDel);
         F.Undo();
       },
       three.c_str(), noChange.c_str()},
      {"a tracked deletion over two paragraphs' text undone",
       [](WriterCommandUndo& F) {
         F.Track(true);
         F.Key(kCuHome, false, true);
         F.Key(kCuRight);
         F.Key(kCuDown, true);
         F.Key(kCuDown, true);
         F.Key(kCuDel);
         F.Undo();
       },
       three.c_str(), noChange.c_str()},
      {"a paragraph centred under tracking",
       [](WriterCommandUndo& F) {
         F.Track(true);
         F.Ctrl('E');
       },
       nullptr, formerProps.c_str()},
      {"Backspace in the moved-from text undone",
       [moveFirst](WriterCommandUndo& F) {
         moveFirst(F);
         F.Key(kCuHome, false, true);
         F.Key(kCuRight);
         F.Key(kCuRight);
         F.Key(qelwritertest::kVkBack, false, false, u'\b');
         F.Undo();
       },
       nullptr, moveRangesClosed.c_str()},
      {"Backspace in the moved-to text undone",
       [moveFirst](WriterCommandUndo& F) {
         moveFirst(F);
         F.Key(qelwritertest::kVkLeft);
         F.Key(qelwritertest::kVkBack, false, false, u'\b');
         F.Undo();
       },
       nullptr, moveRangesClosed.c_str()},
      {"Reject All of typing into the paragraph after a last table",
       [](WriterCommandUndo& F) {
         F.Key(kCuEnd, false, true);
         F.Return();
         F.TypeTable();
         F.Key(kCuEnd, false, true);
         F.Track(true);
         F.Type(u"typed");
         F.W->GetEditor()->CommandUI(zocRevisionRejectAll);
       },
       nullptr, endsInPara.c_str()},
  };
  std::vector<std::string> saved;
  for (const RevisionFileCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TearDown();
    SetUp();
    Type(u"alpha");
    Return();
    Type(u"beta");
    Return();
    Type(u"gamma");
    History()->Clear();
    c.Edit(*this);
    if (c.Shot) {
      EXPECT_EQ(Shot(), c.Shot);
    }
    saved.push_back(SaveDocx("revisions-" + std::to_string(saved.size()) + ".docx"));
    std::string answer;
    ASSERT_TRUE(qelwritertest::DocxXPath(saved.back(), "word/document.xml", c.XPath, answer));
    EXPECT_EQ(answer, "true") << c.XPath;
    const qeltest::ProgramResult py = qeltest::RunProgram(
        {qeltest::DebianPython(), "-c",
         "import docx, sys; print('|'.join(p.text for p in docx.Document(sys.argv[1]).paragraphs))", saved.back()});
    EXPECT_TRUE(py.Succeeded()) << py.Describe();
    EXPECT_NE(py.Out.find("gamma"), std::string::npos) << py.Out;
  }
  const auto texts = qeltest::LibreOfficeConvert(saved, "txt:Text (encoded):UTF8");
  ASSERT_EQ(texts.size(), saved.size());
  for (size_t i = 0; i < texts.size(); ++i) {
    SCOPED_TRACE(cases[i].Name);
    ASSERT_TRUE(texts[i].Ok()) << texts[i].Error;
    const std::string text = qeltest::ReadFile(texts[i].Output);
    for (const char* word : {"lpha", "beta", "gamma"}) EXPECT_NE(text.find(word), std::string::npos) << text;
  }
}

}  // namespace

namespace {

// Every run of the body's paragraphs, empty ones too, with its bold and
// italic: "[i:alpha]" / "[:]" / "[:beta]".
std::string AllRunsShot(TQELLogParas* AParas)
{
  std::string out;
  for (int32_t i = 0; i < AParas->Count(); ++i) {
    auto* para = dynamic_cast<TQELLogPara*>(AParas->GetItems(i));
    if (!para) continue;
    for (int32_t k = 0; k < para->Count(); ++k) {
      const TQELCharRun* run = para->GetItems(k);
      const TQELCHPX* x = run->GetCHPX();
      out += "[" + std::string(x && x->GetBold() ? "b" : "") + (x && x->GetItalic() ? "i" : "") + ":" +
             U8(run->GetText()) + "]";
    }
    out += "\n";
  }
  return out;
}

// On "alpha" / an empty paragraph / "beta", a neighbour formatted and text
// typed and deleted in the empty paragraph: a full undo gives every run
// back as it was (no empty run in a neighbour's format), and text typed
// there afterwards, or after the typed text was deleted by hand, is saved
// in the format it was typed in.
TEST_F(WriterCommandUndo, AnEmptyParagraphKeepsItsOwnFormat)
{
  auto back = [](WriterCommandUndo& F) { F.Key(qelwritertest::kVkBack, false, false, u'\b'); };
  auto intoEmpty = [](WriterCommandUndo& F) {
    F.Key(kCuHome, false, true);
    F.Key(kCuDown);
  };
  auto formatFirst = [](char AKey) {
    return [AKey](WriterCommandUndo& F) {
      F.Key(kCuHome, false, true);
      F.Key(kCuEnd, true);
      F.Ctrl(AKey);
    };
  };
  auto formatLast = [](WriterCommandUndo& F) {
    F.Key(kCuEnd, false, true);
    F.Key(kCuHome, true);
    F.Ctrl('B');
  };
  // AText typed into the empty paragraph (under tracking when asked),
  // then taken back by Backspace when asked.
  auto typeIn = [=](const char16_t* AText, bool ABack, bool ATrack = false) {
    return [=](WriterCommandUndo& F) {
      if (ATrack) F.Track(true);
      intoEmpty(F);
      F.Type(AText);
      if (ABack) back(F);
    };
  };
  const struct {
    const char* Name;
    std::function<void(WriterCommandUndo&)> Format, Edit;
    bool UndoAll;  // false: the edit stays and "y" is typed after it
  } cases[] = {
      {"a letter typed after an italic paragraph", formatFirst('I'), typeIn(u"x", false), true},
      {"a letter typed and taken back by Backspace", formatFirst('I'), typeIn(u"x", true), true},
      {"the same under tracking", formatFirst('I'), typeIn(u"x", true, true), true},
      {"two letters typed after a bold paragraph, selected and deleted", formatFirst('B'),
       [=](WriterCommandUndo& F) {
         typeIn(u"xz", false)(F);
         F.Key(kCuHome, true);
         F.Key(kCuDel);
       },
       true},
      {"a letter typed before a bold paragraph", formatLast, typeIn(u"x", false), true},
      {"a letter typed and deleted, no undo", formatFirst('I'), typeIn(u"x", true), false},
  };
  const std::string noFormat = "count(//" + qelwritertest::L("body") + "/" + qelwritertest::L("p") + "[2]//" +
                               qelwritertest::L("rPr") + "/*) = 0";
  std::vector<std::string> saved;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TearDown();
    SetUp();
    Type(u"alpha");
    Return();
    Return();
    Type(u"beta");
    History()->Clear();
    const std::string original = AllRunsShot(Main()->GetLogParas());
    c.Format(*this);
    c.Edit(*this);
    if (c.UndoAll) {
      for (int guard = 0; guard < 64 && !History()->Empty(); ++guard) Undo();
      EXPECT_EQ(AllRunsShot(Main()->GetLogParas()), original);
    }
    Track(false);
    intoEmpty(*this);
    Type(u"y");
    EXPECT_EQ(U8(Para(1)->GetPlainText()), "y");
    saved.push_back(SaveDocx("empty-format-" + std::to_string(saved.size()) + ".docx"));
    std::string answer;
    ASSERT_TRUE(qelwritertest::DocxXPath(saved.back(), "word/document.xml", noFormat, answer));
    EXPECT_EQ(answer, "true") << "the letter typed into the empty paragraph took a format";
  }
}

}  // namespace
