// The undo recorder through the engine: every step of a scripted edit is
// taken back by Undo to the text and formatting it had before, and the
// recorder's own edge cases.
#include "QEL/editor/QELUndo.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "EditorTestSupport.h"
#include "Platform/QELException.h"
#include "QEL/document/QELLogPhyPosition.h"
#include "QEL/foundation/QELCHP.h"
#include "QEL/foundation/QELCharRun.h"
#include "QEL/foundation/QELNumbering.h"
#include "QEL/foundation/QELPAP.h"
#include "QEL/foundation/QELStyles.h"
#include "QEL/document/QELRevision.h"

namespace {

using qeltest::EditorEngineFixture;

// Text, alignment, own-property presence and bold characters of every
// paragraph, table cells included, as one line each.
void UndoShotItems(TQELLogParas* AParas, const std::string& AIndent, std::string& AOut)
{
  for (int32_t i = 0; i < AParas->Count(); ++i) {
    TQELLogParaItem* item = AParas->GetItems(i);
    if (item->Type_() == alptTable) {
      auto* table = static_cast<TQELTable*>(item);
      AOut += AIndent + "table " + std::to_string(table->Count()) + "x" + std::to_string(table->MaxCells()) + "\n";
      for (int32_t r = 0; r < table->Count(); ++r)
        for (int32_t c = 0; c < table->GetRows(r)->Count(); ++c) {
          AOut += AIndent + " cell " + std::to_string(r) + "," + std::to_string(c) + "\n";
          UndoShotItems(table->GetCells(c, r)->GetParas(), AIndent + "  ", AOut);
        }
      continue;
    }
    auto* para = static_cast<TQELLogPara*>(item);
    std::string bold;
    for (int32_t k = 0; k < para->Count(); ++k) {
      TQELCharRun* cr = para->GetItems(k);
      const bool b = cr->GetCHPX() && cr->GetCHPX()->GetBold();
      bold += std::string(size_t(cr->Len()), b ? 'B' : '.');
    }
    const TQELPAPX* papx = para->GetPAPX();
    const int align = papx && papx->Find(zopiAlignment) >= 0 ? int(papx->GetAlignment()) : -1;
    std::string text;
    for (char16_t c : para->GetPlainText()) text += c < 128 ? char(c) : '?';
    AOut += AIndent + "'" + text + "' align=" + std::to_string(align) + " bold=" + bold + "\n";
  }
}

class UndoLadder : public EditorEngineFixture {
 protected:
  std::string Shot()
  {
    std::string out;
    UndoShotItems(Main()->GetLogParas(), "", out);
    return out;
  }
};

struct UndoStep {
  const char* Name;
  std::function<void(UndoLadder&)> Run;
};

TEST_F(UndoLadder, EveryStepIsTakenBackToWhatItWasBefore)
{
  // Five paragraphs, two of them without own properties.
  Type(u"Alpha beta gamma\rsecond\rthird\rfourth\rfifth");
  for (int i : {0, 2, 4}) Para(i)->AddPAPX()->SetAlignment(zoptaRight);
  Ed->GetUndo()->Clear();
  const std::vector<UndoStep> steps = {
      {"type a word", [](UndoLadder& F) { F.Type(u" delta"); }},
      {"new paragraph", [](UndoLadder& F) { F.Type(u"\rsixth"); }},
      {"centre five paragraphs",
       [](UndoLadder& F) {
         F.Select(0, 1, 4, 3);
         F.Ed->CommandUI(zocFormatParaCenter);
       }},
      {"bold in one paragraph",
       [](UndoLadder& F) {
         F.Select(0, 7, 0, 17);
         F.Ed->CommandUI(zocFormatBold);
       }},
      {"bold over three runs",
       [](UndoLadder& F) {
         F.Select(0, 1, 0, 17);
         F.Ed->CommandUI(zocFormatBold);
       }},
      {"delete inside a paragraph",
       [](UndoLadder& F) {
         F.Select(0, 3, 0, 12);
         F.Ed->CommandUI(zocDelCharLeft);
       }},
      {"delete across paragraphs",
       [](UndoLadder& F) {
         F.Select(1, 3, 3, 2);
         F.Ed->CommandUI(zocDelCharLeft);
       }},
      {"a table",
       [](UndoLadder& F) {
         F.PlaceCaret(0, 1);
         F.Ed->CommandUI(zocInsertTableAtCaret, 2, 2);
       }},
      {"type in a cell", [](UndoLadder& F) { F.Type(u"cell"); }},
      {"a nested table", [](UndoLadder& F) { F.Ed->CommandUI(zocInsertTableAtCaret, 2, 1); }},
      {"type in the nested table", [](UndoLadder& F) { F.Type(u"in"); }},
  };
  std::vector<std::string> shots{Shot()};
  for (const UndoStep& s : steps) {
    s.Run(*this);
    shots.push_back(Shot());
    ASSERT_NE(shots.back(), shots[shots.size() - 2]) << "step '" << s.Name << "' changed nothing";
  }
  for (size_t i = steps.size(); i-- > 0;) {
    SCOPED_TRACE(std::string("undoing '") + steps[i].Name + "'");
    // Typing makes one group a key and a caret record may stand alone in
    // its group: undo until the step is gone, never past it.
    for (int guard = 0; guard < 64 && Shot() != shots[i] && !Ed->GetUndo()->Empty(); ++guard)
      Ed->CommandUI(zocControlUndo);
    EXPECT_EQ(Shot(), shots[i]);
  }
}

using UndoRecords = EditorEngineFixture;

TEST_F(UndoRecords, TypingOneCharacterAndUndoingPutsTheCaretBack)
{
  Type(u"ab");
  PlaceCaret(0, 2);
  Type(u"X");
  EXPECT_EQ(Text(), u"aXb");
  Ed->CommandUI(zocControlUndo);
  EXPECT_EQ(Text(), u"ab");
  EXPECT_EQ(Caret()->FCharPos, 2);
}

TEST_F(UndoRecords, ACrossParagraphDeleteComesBackWithOneUndo)
{
  Type(u"one two\rthree four\rfive");
  Select(0, 5, 2, 3);
  Ed->CommandUI(zocDelCharLeft);
  EXPECT_EQ(Text(), u"one ve");
  Ed->CommandUI(zocControlUndo);
  EXPECT_EQ(Text(), u"one two\r\nthree four\r\nfive");
}

TEST_F(UndoRecords, BoldOverRunsOfEqualBoldnessLeavesOneRecord)
{
  Type(u"aaa bbb ccc");
  // Three runs, none bold: split by an italic middle.
  Select(0, 5, 0, 8);
  Ed->CommandUI(zocFormatItalic);
  Select(0, 1, 0, 12);
  const int32_t before = Ed->GetUndo()->GetUndoData()->Count();
  Ed->CommandUI(zocFormatBold);
  int32_t props = 0;
  TQELUndoDataList* list = Ed->GetUndo()->GetUndoData();
  for (int32_t i = before; i < list->Count(); ++i)
    if (list->GetItems(i)->Type_() == audtDocPropSel) {
      ++props;
      auto* rec = static_cast<TQELUndoDataDocPropSel*>(list->GetItems(i));
      EXPECT_EQ(rec->FCharPos1, 1);
      EXPECT_EQ(rec->FCharPos2, 12);
    }
  EXPECT_EQ(props, 1);
}

TEST_F(UndoRecords, AlignmentRecordsEveryParagraphAndRestoresTheInheritingOnes)
{
  Type(u"p0\rp1\rp2\rp3\rp4");
  Para(1)->AddPAPX()->SetAlignment(zoptaRight);
  Para(3)->AddPAPX()->SetAlignment(zoptaJustify);
  Select(0, 1, 4, 2);
  Ed->CommandUI(zocFormatParaCenter);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(Para(i)->GetPAPX()->GetAlignment(), zoptaCenter) << i;
  Ed->CommandUI(zocControlUndo);
  EXPECT_EQ(Para(1)->GetPAPX()->GetAlignment(), zoptaRight);
  EXPECT_EQ(Para(3)->GetPAPX()->GetAlignment(), zoptaJustify);
  for (int i : {0, 2, 4}) EXPECT_TRUE(!Para(i)->GetPAPX() || Para(i)->GetPAPX()->Find(zopiAlignment) < 0) << i;
}

TEST_F(UndoRecords, ACaretAskedToStayRecordsOnce)
{
  Type(u"abc");
  TQELUndo* undo = Ed->GetUndo();
  undo->Clear();
  TQELLogPos pos;
  pos.Assign(Para(0), 2);
  undo->Add(zocMovePos, &pos);
  undo->Add(zocMovePos, &pos);
  EXPECT_EQ(undo->GetUndoData()->Count(), 1);
  pos.Assign(Para(0), 3);
  undo->Add(zocMovePos, &pos);
  EXPECT_EQ(undo->GetUndoData()->Count(), 2);
}

TEST_F(UndoRecords, ADisabledRecorderRecordsNothingAndKeepsItsGroup)
{
  TQELUndo* undo = Ed->GetUndo();
  undo->Clear();
  undo->SetEnabled(false);
  Type(u"abc");
  EXPECT_TRUE(undo->Empty());
  EXPECT_EQ(undo->GetGroupCount(), 0);
  undo->SetEnabled(true);
}

TEST_F(UndoRecords, TheRecorderAnswersForAnEmptyList)
{
  TQELUndo undo;
  EXPECT_EQ(undo.PeekUndo(), audtNone);
  EXPECT_EQ(undo.PeekGroup(), -1);
  EXPECT_EQ(undo.PeekCommand(), zocNone);
  int32_t c1 = 0, c2 = 0, p1 = -1, p2 = -1;
  undo.GetCharPos(c1, c2);
  undo.GetParas(p1, p2);
  EXPECT_EQ(c1, 1);
  EXPECT_EQ(c2, 1);
  EXPECT_EQ(p1, 0);
  EXPECT_EQ(p2, 0);
  undo.Undo();
  undo.DeleteLast();
  EXPECT_TRUE(undo.Empty());
}

TEST_F(UndoRecords, SuppressionNests)
{
  TQELUndo undo;
  undo.SetEnabled(true);
  undo.SetRecordUndo(true);
  undo.SetRecordUndo(true);
  undo.Add(zocControlNewPara);
  undo.SetRecordUndo(false);
  undo.Add(zocControlNewPara);
  EXPECT_TRUE(undo.Empty());
  undo.SetRecordUndo(false);
  undo.Add(zocControlNewPara);
  EXPECT_EQ(undo.GetUndoData()->Count(), 1);
}

// A record whose path names what is no longer there raises and touches no
// other paragraph.
TEST_F(UndoRecords, APathThatNoLongerResolvesRaisesTheModelsMessage)
{
  struct Case {
    const char* Name;
    std::function<void(UndoRecords&)> Change;
    const char16_t* Message;
  };
  const std::vector<Case> cases = {
      {"paragraph became a table",
       [](UndoRecords& F) {
         F.Main()->GetLogParas()->InsertTable(1);
         F.Main()->GetLogParas()->Validate();
       },
       u"Para item is not para"},
      {"paragraph gone",
       [](UndoRecords& F) {
         F.Main()->GetLogParas()->Delete(2);
         F.Main()->GetLogParas()->Delete(1);
         F.Main()->GetLogParas()->Validate();
       },
       u"Para item is not para"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    SetUp();
    Type(u"zero\rone\rtwo");
    PlaceCaret(2, 2);
    TQELUndo* undo = Ed->GetUndo();
    undo->Clear();
    TQELLogPos pos;
    pos.Assign(Para(1), 3);
    undo->Add(zocMovePos, &pos);
    undo->EndUndo();
    c.Change(*this);
    const std::u16string before = Text();
    try {
      undo->Undo();
      ADD_FAILURE() << "no exception";
    } catch (const QELException& e) {
      EXPECT_EQ(e.Message(), c.Message);
    }
    EXPECT_EQ(Text(), before);
    EXPECT_TRUE(undo->Empty()) << "the failed record is dropped";
  }
}

TEST_F(UndoRecords, ATableCaretRecordNamesItsCellThroughEveryLevel)
{
  Type(u"x");
  Ed->CommandUI(zocInsertTableAtCaret, 2, 2);
  Ed->CommandUI(zocMoveCellNext);
  Ed->CommandUI(zocInsertTableAtCaret, 2, 1);
  TQELLogPos* caret = Caret();
  ASSERT_NE(caret->FPara->Cell(), nullptr);
  const TQELParaPath path = TQELParaPath::Of(caret->FPara);
  ASSERT_EQ(path.Cells.size(), 2u);
  EXPECT_EQ(path.Cells[0].Cell, 1);
  EXPECT_EQ(path.Para(Main()), caret->FPara);
}

}  // namespace

namespace {

// Removed content kept for undo is freed with the engine, before its document.
TEST_F(UndoRecords, AnEngineDiesWithRemovedContentStillOnItsList)
{
  Type(u"one\rtwo\rthree");
  Select(0, 2, 2, 3);
  Ed->CommandUI(zocDelCharLeft);
  ASSERT_FALSE(Ed->GetUndo()->Empty());
  Ed.reset();
}

}  // namespace

namespace {

// Every paragraph's text (tabs and breaks included), list level (-1: none),
// how many of its runs carry a tracked change and its own style, a line each;
// a table's cells follow it, each after a line naming it.
std::string UndoListShot(TQELLogParas* AParas)
{
  std::string out;
  for (int32_t i = 0; i < AParas->Count(); ++i) {
    if (auto* table = dynamic_cast<TQELTable*>(AParas->GetItems(i))) {
      for (int32_t r = 0; r < table->Count(); ++r)
        for (int32_t c = 0; c < table->GetRows(r)->Count(); ++c)
          out += "cell " + std::to_string(r) + "," + std::to_string(c) + ":\n" +
                 UndoListShot(table->GetRows(r)->GetCells(c)->GetParas());
      out += "end of table\n";
      continue;
    }
    auto* para = dynamic_cast<TQELLogPara*>(AParas->GetItems(i));
    if (!para) continue;
    auto* level = para->GetPAPX() ? dynamic_cast<TQELNumbering*>(para->GetPAPX()->GetNumbering()) : nullptr;
    int32_t changes = 0;
    for (int32_t k = 0; k < para->Count(); ++k) changes += para->GetItems(k)->GetRevision() ? 1 : 0;
    std::string text;
    for (char16_t c : para->GetFileText()) text += c < 128 ? char(c) : '?';
    const TQELStyle* style = para->GetPAPX() ? para->GetPAPX()->GetStyle() : nullptr;
    out += "'" + text + "' L" + std::to_string(level ? level->FLevel : -1) + " changes " + std::to_string(changes) +
           (style ? " style " + U8(style->FName) : std::string()) + "\n";
  }
  return out;
}

class UndoKeys;

struct UndoKeysCase {
  const char* Name;
  std::function<void(UndoKeys&)> Setup;
  std::vector<std::function<void(UndoKeys&)>> Steps;  // each one or more commands
};

class UndoKeys : public EditorEngineFixture {
 public:
  // A fresh editor set up by the case; its steps made in turn, then undone
  // one by one: each undo gives back the paragraphs exactly as they were
  // before its step.
  void RunAndUndo(const UndoKeysCase& ACase)
  {
    SCOPED_TRACE(ACase.Name);
    TearDown();
    SetUp();
    ACase.Setup(*this);
    struct TBefore {
      int32_t Records;
      std::string Shot;
    };
    std::vector<TBefore> before;
    for (const auto& step : ACase.Steps) {
      before.push_back({Ed->GetUndo()->GetUndoData()->Count(), Shot()});
      step(*this);
    }
    const std::string edited = Shot();
    for (size_t i = ACase.Steps.size(); i-- > 0;) {
      SCOPED_TRACE("undoing step " + std::to_string(i));
      for (int32_t guard = 0; guard < 64 && Ed->GetUndo()->GetUndoData()->Count() > before[i].Records; ++guard)
        Ed->CommandUI(zocControlUndo);
      ASSERT_EQ(Shot(), before[i].Shot) << "edited:\n" << edited;
    }
  }
  std::string Shot() { return UndoListShot(Main()->GetLogParas()); }
  // Paragraphs AFrom..ATo numbered; the undo list emptied.
  void Numbered(int32_t AFrom, int32_t ATo)
  {
    Select(AFrom, 1, ATo, Para(ATo)->EndOfParaPos());
    Ed->CommandUI(zocFormatParaNumbering, int32_t(anstDecimal));
    Ed->GetUndo()->Clear();
  }
  // Numbered paragraph AIndex to list level ALevel.
  void Level(int32_t AIndex, int32_t ALevel)
  {
    auto* lvl = static_cast<TQELNumbering*>(Para(AIndex)->GetPAPX()->GetNumbering());
    lvl->FNumList->Add(ALevel);
    Para(AIndex)->GetPAPX()->SetNumbering(lvl->FNumList->GetItems(ALevel));
  }
};


auto UndoKey(TQELCommand ACmd)
{
  return [ACmd](UndoKeys& F) { F.Ed->CommandUI(ACmd); };
}
auto UndoChar(char16_t AChar)
{
  return [AChar](UndoKeys& F) { F.Ed->KeyPress(AChar); };
}
auto UndoAt(int32_t APara, int32_t ACharPos)
{
  return [APara, ACharPos](UndoKeys& F) { F.PlaceCaret(APara, ACharPos); };
}

// Return, Tab, Shift+Tab, a line break and Backspace in body text and in
// list items: each step undone gives back the paragraphs exactly as they
// were before it (text, list level, tracked changes), and the text comes
// back into the paragraph it was taken from.
TEST_F(UndoKeys, EveryKeyIsTakenBackToTheParagraphsAsTheyWere)
{
  const std::vector<UndoKeysCase> cases = {
      {"numbering, a, Return, b in a new document",
       [](UndoKeys&) {},
       {UndoKey(zocControlNumbering), UndoChar(u'a'), UndoKey(zocControlNewPara), UndoChar(u'b')}},
      {"Return inside a numbered item, a cut word, Return again",
       [](UndoKeys& F) {
         F.Type(u"Plane the staves.\rDry them well.\rStack them.");
         F.Numbered(0, 2);
       },
       {UndoAt(0, 6), UndoKey(zocControlNewPara),
        [](UndoKeys& F) {
          F.Select(2, 1, 2, 5);
          F.Ed->CommandUI(zocClipboardCut);
        },
        UndoAt(3, 6), UndoKey(zocControlNewPara), UndoChar(u'x')}},
      {"Return in empty list items",
       [](UndoKeys& F) {
         F.Type(u"one\r\rtwo\r");
         F.Numbered(0, 3);
         F.Level(3, 1);
       },
       {UndoAt(3, 1), UndoKey(zocControlNewPara), UndoAt(1, 1), UndoKey(zocControlNewPara)}},
      {"Backspace at a list item's start and inside it",
       [](UndoKeys& F) {
         F.Type(u"first\rsecond");
         F.Numbered(0, 1);
       },
       {UndoAt(1, 1), UndoKey(zocDelCharLeft), UndoKey(zocDelCharLeft), UndoAt(0, 9), UndoKey(zocDelCharLeft)}},
      {"Tab and Shift+Tab in body text",
       [](UndoKeys& F) { F.Type(u"ab\rcd"); },
       {UndoAt(0, 2), UndoKey(zocControlTab), UndoKey(zocControlTab), UndoKey(zocControlShiftTab), UndoAt(1, 3),
        UndoKey(zocControlTab), UndoKey(zocControlLineBreak), UndoChar(u'e')}},
      {"Tab and Shift+Tab in list items",
       [](UndoKeys& F) {
         F.Type(u"top\rsub");
         F.Numbered(0, 1);
         F.Level(1, 1);
       },
       {UndoAt(1, 1), UndoKey(zocControlShiftTab), UndoKey(zocControlShiftTab), UndoKey(zocControlTab),
        UndoAt(0, 4), UndoKey(zocControlTab)}},
      {"tracked Tab, line break, Return and typing",
       [](UndoKeys& F) {
         F.Type(u"ab\rcd");
         F.Main()->GetRevision()->SetTrackChanges(true);
         F.Ed->GetUndo()->Clear();
       },
       {UndoAt(0, 2), UndoKey(zocControlTab), UndoKey(zocControlLineBreak), UndoChar(u'x'),
        UndoKey(zocControlNewPara), UndoAt(1, 2), UndoKey(zocDelCharLeft), UndoKey(zocDelCharLeft)}},
  };
  for (const UndoKeysCase& c : cases) RunAndUndo(c);
}

// Typing over a selection, or deleting it, where it runs across
// paragraphs of other list levels and styles: each undo gives every
// paragraph back with its own properties (none where it had none), and
// leaves the paragraphs outside the selection as they were.
TEST_F(UndoKeys, ASelectionTypedOverGivesEachParagraphItsOwnPropertiesBack)
{
  // 'one' L0, 'two' plain, 'three' L1, 'four' plain with a heading style,
  // 'five' L0.
  auto lists = [](UndoKeys& F) {
    F.Type(u"one\rtwo\rthree\rfour\rfive");
    F.Numbered(0, 0);
    F.Numbered(2, 2);
    F.Level(2, 1);
    F.Numbered(4, 4);
    F.Para(3)->AddPAPX()->SetStyle(F.Main()->GetStyles()->AddPara(u"Title"));
  };
  auto over = [](int32_t AIndex1, int32_t ACP1, int32_t AIndex2, int32_t ACP2, char16_t AChar) {
    return [=](UndoKeys& F) {
      F.Select(AIndex1, ACP1, AIndex2, ACP2);
      if (AChar)
        F.Ed->KeyPress(AChar);
      else
        F.Ed->CommandUI(zocDelCharLeft);
    };
  };
  const std::vector<UndoKeysCase> cases = {
      {"from a plain paragraph's start into a list item", lists, {over(1, 1, 4, 3, u'x')}},
      {"from inside a list item over plain ones", lists, {over(0, 2, 3, 3, u'x')}},
      {"from a paragraph's start to another's end", lists, {over(1, 1, 3, 5, u'x')}},
      {"from a list item's start to the text's end", lists, {over(2, 1, 4, 5, u'x')}},
      {"the whole text", lists, {over(0, 1, 4, 5, u'x')}},
      {"made backwards, as Shift+Up and Shift+Left make it", lists, {over(3, 3, 1, 2, u'x'), over(2, 1, 0, 1, u'z')}},
      {"a paragraph's whole text", lists, {over(1, 1, 1, 4, u'x'), over(3, 1, 3, 5, 0), over(4, 1, 4, 5, u'y')}},
      {"deleted, not typed over", lists, {over(1, 1, 2, 6, 0), over(0, 4, 2, 1, 0)}},
      {"typed over twice, then a letter",
       lists,
       {over(3, 1, 4, 2, u'y'), over(0, 3, 1, 1, u'z'), UndoChar(u'w'), over(1, 1, 2, 2, u'v')}},
      {"under tracking",
       [lists](UndoKeys& F) {
         lists(F);
         F.Main()->GetRevision()->SetTrackChanges(true);
         F.Ed->GetUndo()->Clear();
       },
       {over(1, 1, 4, 3, u'x'), over(0, 2, 1, 1, u'q')}},
  };
  for (const UndoKeysCase& c : cases) RunAndUndo(c);
}

// The same in table cells: inside one cell, and over two cells, whose
// block is emptied and typed into.
TEST_F(UndoKeys, ASelectionTypedOverInCellsGivesEachParagraphItsOwnPropertiesBack)
{
  // A 2x1 table; its first cell 'a' L0, 'b' plain, 'c' L0, 'd' plain,
  // its second 'e' plain, 'f' L0.
  auto cells = [](UndoKeys& F) {
    F.Type(u"before");
    F.Ed->CommandUI(zocInsertTableAtCaret, 2, 1);
    for (const char16_t* item : {u"a", u"b", u"c", u"d", u"\te", u"f"}) {
      if (item[0] != u'a' && item[0] != u'\t') F.Ed->CommandUI(zocControlNewPara);
      if (item[0] == u'\t') F.Ed->CommandUI(zocControlTab);
      F.Type(item[0] == u'\t' ? item + 1 : item);
      const bool listed = item[0] == u'a' || item[0] == u'c' || item[0] == u'f';
      const TQELPAPX* papx = F.Caret()->FPara->GetPAPX();
      if (listed != (papx && papx->GetNumbering()))
        F.Ed->CommandUI(listed ? zocControlNumbering : zocFormatRemoveBulletNumbering);
    }
    F.Ed->GetUndo()->Clear();
  };
  // Selects from paragraph AP1 of cell AC1 to paragraph AP2 of cell AC2
  // and types AChar.
  auto over = [](int32_t AC1, int32_t AP1, int32_t ACP1, int32_t AC2, int32_t AP2, int32_t ACP2, char16_t AChar) {
    return [=](UndoKeys& F) {
      auto* table = static_cast<TQELTable*>(F.Main()->GetLogParas()->GetItems(1));
      TQELLogSelection sel;
      sel.GetFirst()->Assign(table->GetCells(AC1, 0)->GetParas()->GetParas(AP1), ACP1);
      TQELLogPara* last = table->GetCells(AC2, 0)->GetParas()->GetParas(AP2);
      sel.GetLast()->Assign(last, ACP2 < 0 ? last->EndOfParaPos() : ACP2);
      F.Ed->CommandUI(zocSelectSelection, &sel);
      F.Ed->KeyPress(AChar);
    };
  };
  const std::vector<UndoKeysCase> cases = {
      {"inside a cell, from a plain paragraph's start", cells, {over(0, 1, 1, 0, 2, 2, u'x')}},
      {"inside a cell, from a list item's middle", cells, {over(0, 0, 2, 0, 3, 1, u'x')}},
      {"a whole cell", cells, {over(0, 0, 1, 0, 3, -1, u'x')}},
      {"over two cells", cells, {over(0, 1, 1, 1, 1, 1, u'x')}},
      {"over two cells, then inside the first", cells, {over(0, 2, 1, 1, 0, 1, u'x'), over(0, 0, 1, 0, 0, 2, u'y')}},
  };
  for (const UndoKeysCase& c : cases) RunAndUndo(c);
}

// Selections that cross a table's edge, typed over (from a cell's text
// into the paragraph after the table, from the paragraph before into a
// cell), and Shift+End after a format key with nothing selected: each
// undo gives the paragraphs back as they were.
TEST_F(UndoKeys, SelectionsAcrossATablesEdgeAndAfterAFormatKeyTypedOver)
{
  // "before", a 2x1 table holding "c0 one" and "c1 two", "after it".
  auto table = [](UndoKeys& F) {
    F.Type(u"before\rafter it");
    F.PlaceCaret(0, 7);
    F.Ed->CommandUI(zocInsertTableAtCaret, 2, 1);
    auto* t = static_cast<TQELTable*>(F.Main()->GetLogParas()->GetItems(1));
    for (int32_t c = 0; c < 2; ++c) {
      TQELLogPos at;
      at.Assign(t->GetCells(c, 0)->GetParas()->GetParas(0), 1);
      F.Ed->CommandUI(zocMovePos, &at);
      F.Type(c == 0 ? u"c0 one" : u"c1 two");
    }
    F.Ed->GetUndo()->Clear();
  };
  // From (cell ACell's first paragraph or, with ACell < 0, body paragraph
  // ABody, at ACP1) to body paragraph ABody2 at ACP2 or the reverse; types AChar.
  auto over = [](bool AFromCell, int32_t ACell, int32_t ACellCP, int32_t ABody, int32_t ABodyCP, char16_t AChar) {
    return [=](UndoKeys& F) {
      auto* t = static_cast<TQELTable*>(F.Main()->GetLogParas()->GetItems(1));
      TQELLogPara* cell = t->GetCells(ACell, 0)->GetParas()->GetParas(0);
      TQELLogSelection sel;
      if (AFromCell) {
        sel.GetFirst()->Assign(cell, ACellCP);
        sel.GetLast()->Assign(F.Para(ABody), ABodyCP);
      } else {
        sel.GetFirst()->Assign(F.Para(ABody), ABodyCP);
        sel.GetLast()->Assign(cell, ACellCP);
      }
      F.Ed->CommandUI(zocSelectSelection, &sel);
      F.Ed->KeyPress(AChar);
    };
  };
  // A selection typed over in the first cell (it leaves its anchor there),
  // then the caret placed in the paragraph after the table, Ctrl+B between
  // words, Shift+End and a letter: only the text from the caret on goes.
  auto boldThenShiftEnd = [](UndoKeys& F) {
    // Moved there by keys, as a person does: a move keeps the anchor.
    F.Ed->CommandUI(zocMoveLineDown);
    F.Ed->CommandUI(zocMoveBeginningOfLine);
    for (int32_t i = 0; i < 6; ++i) F.Ed->CommandUI(zocMoveCharRight);
    F.Ed->CommandUI(zocFormatBold);
    F.Ed->CommandUI(zocSelectEndOfLine);
    F.Ed->KeyPress(u'u');
  };
  // "c0 one" -> "c0 onez": Shift+End at the first cell's end selects
  // nothing, a letter typed (the anchor stays there).
  auto typedInCell = [](UndoKeys& F) {
    auto* t = static_cast<TQELTable*>(F.Main()->GetLogParas()->GetItems(1));
    TQELLogPos at;
    at.Assign(t->GetCells(0, 0)->GetParas()->GetParas(0), 7);
    F.Ed->CommandUI(zocMovePos, &at);
    F.Ed->CommandUI(zocSelectEndOfLine);
    F.Ed->KeyPress(u'z');
  };
  const std::vector<UndoKeysCase> cases = {
      {"from the last cell's text into the paragraph after the table", table, {over(true, 1, 3, 2, 4, u'x')}},
      {"from the first cell into the paragraph after the table", table, {over(true, 0, 1, 2, 9, u'x')}},
      {"from the paragraph before the table into a cell", table, {over(false, 0, 4, 0, 3, u'x')}},
      {"Shift+End after Ctrl+B with an old selection's anchor elsewhere", table, {typedInCell, boldThenShiftEnd}},
  };
  for (const UndoKeysCase& c : cases) RunAndUndo(c);
  // What the last case typed: the text from the caret on replaced, the
  // cell as the first step left it.
  TearDown();
  SetUp();
  table(*this);
  typedInCell(*this);
  boldThenShiftEnd(*this);
  EXPECT_EQ(U8(Para(2)->GetPlainText()), "after u");
  auto* t = static_cast<TQELTable*>(Main()->GetLogParas()->GetItems(1));
  EXPECT_EQ(U8(t->GetCells(0, 0)->GetParas()->GetParas(0)->GetPlainText()), "c0 onez");
}

// Shift+Tab outside a table types nothing: body text stays as it is, a
// list item goes one level up (none above the first); a typed tab under
// tracking is a tracked insertion.
TEST_F(UndoKeys, ShiftTabTypesNoTabAndATrackedTabIsAnInsertion)
{
  Type(u"ab\rcd");
  PlaceCaret(0, 2);
  Ed->CommandUI(zocControlShiftTab);
  EXPECT_EQ(Shot(), "'ab' L-1 changes 0\n'cd' L-1 changes 0\n");
  Numbered(0, 1);
  Level(1, 1);
  PlaceCaret(1, 2);
  Ed->CommandUI(zocControlShiftTab);
  EXPECT_EQ(Shot(), "'ab' L0 changes 0\n'cd' L0 changes 0\n");
  Ed->CommandUI(zocControlShiftTab);
  EXPECT_EQ(Shot(), "'ab' L0 changes 0\n'cd' L0 changes 0\n");
  Main()->GetRevision()->SetTrackChanges(true);
  Ed->CommandUI(zocControlTab);
  EXPECT_EQ(Shot(), "'ab' L0 changes 0\n'c\td' L0 changes 1\n");
}

}  // namespace
