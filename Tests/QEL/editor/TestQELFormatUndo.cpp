// Undo of Ctrl+B and Ctrl+I through the engine, with and without a
// selection: whatever the command formatted (the word around the caret, an
// empty run waiting for the text typed next, the runs of a selection
// across paragraphs and table cells, a tracked format change), its undo
// gives every run back exactly the format it had, and the buttons show
// what they showed before. A letter typed next to a tab or a line break
// takes the format the buttons show there.
#include <gtest/gtest.h>

#include <concepts>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "EditorTestSupport.h"
#include "Platform/Strings.h"
#include "QEL/document/QELLogPhyPosition.h"
#include "QEL/document/QELRevision.h"
#include "QEL/editor/QELUndo.h"
#include "QEL/foundation/QELCHP.h"
#include "QEL/foundation/QELCharRun.h"

namespace {

class FormatUndo : public qeltest::EditorEngineFixture {
 public:
  // Every paragraph (cells included), stretch by stretch: bold, italic,
  // a tracked format change (f) and a tracked insertion or deletion; then
  // what the Bold and Italic buttons show at the caret.
  std::string Shot()
  {
    std::string out;
    qeltest::RunsShot(Main()->GetLogParas(), out, false, true);
    bool bold = false, italic = false;
    Ed->CmdFormatValue(zocFormatBold, bold);
    Ed->CmdFormatValue(zocFormatItalic, italic);
    return out + "buttons " + (bold ? "B" : "-") + (italic ? "I" : "-") + "\n";
  }
  // Selects from (APara1, ACP1) to (APara2, ACP2), paragraphs of any container.
  void SelectParas(TQELLogPara* APara1, int32_t ACP1, TQELLogPara* APara2, int32_t ACP2)
  {
    TQELLogSelection sel;
    sel.GetFirst()->Assign(APara1, ACP1);
    sel.GetLast()->Assign(APara2, ACP2);
    Ed->CommandUI(zocSelectSelection, &sel);
  }
  TQELTable* FirstTable() const
  {
    TQELLogParas* body = Main()->GetLogParas();
    for (int32_t i = 0; i < body->Count(); ++i)
      if (auto* t = dynamic_cast<TQELTable*>(body->GetItems(i))) return t;
    return nullptr;
  }
  TQELLogPara* CellPara(int32_t ARow, int32_t ACol) const
  {
    return FirstTable()->GetCells(ACol, ARow)->GetParas()->GetParas(0);
  }
  // "one two three", then a 2x2 table whose cells hold "c00 x" .. "c11 x"
  // with "c01" and "c10" bold, then "after"; the undo list emptied.
  void WithTable()
  {
    Type(u"one two three\rafter");
    PlaceCaret(0, 14);
    Ed->CommandUI(zocInsertTableAtCaret, 2, 2);
    for (int32_t r = 0; r < 2; ++r)
      for (int32_t c = 0; c < 2; ++c) {
        TQELLogPos at;
        at.Assign(CellPara(r, c), 1);
        Ed->CommandUI(zocMovePos, &at);
        Type(u"c" + std::u16string(1, char16_t(u'0' + r)) + std::u16string(1, char16_t(u'0' + c)) + u" x");
        if (r != c) {
          SelectParas(CellPara(r, c), 1, CellPara(r, c), 4);
          Ed->CommandUI(zocFormatBold);
        }
      }
    Ed->GetUndo()->Clear();
  }
};

using FormatStep = std::function<void(FormatUndo&)>;

// A step. The undo of a format command gives back the buttons too; the
// undo of a move, a selection or typing is judged by the runs alone (the
// typing's undo leaves no format waiting at the caret).
struct FormatUndoStep {
  template <typename TRun>
    requires std::invocable<TRun, FormatUndo&>
  FormatUndoStep(TRun ARun, bool AFormats = false) : Run(std::move(ARun)), Formats(AFormats)
  {
  }
  FormatStep Run;
  bool Formats;
};

struct FormatUndoCase {
  const char* Name;
  FormatStep Setup;
  std::vector<FormatUndoStep> Steps;
};

FormatStep At(int32_t APara, int32_t ACharPos)
{
  return [APara, ACharPos](FormatUndo& F) { F.PlaceCaret(APara, ACharPos); };
}
FormatUndoStep Cmd(TQELCommand ACmd)
{
  return {[ACmd](FormatUndo& F) { F.Ed->CommandUI(ACmd); }, true};
}
FormatStep Sel(int32_t APara1, int32_t ACP1, int32_t APara2, int32_t ACP2)
{
  return [=](FormatUndo& F) { F.Select(APara1, ACP1, APara2, ACP2); };
}
FormatStep Typed(const char16_t* AText)
{
  return [AText](FormatUndo& F) { F.Type(AText); };
}
// "jsaWualk" with "aW" italic; the undo list emptied.
void MixedWord(FormatUndo& F)
{
  F.Type(u"one jsaWualk two");
  F.Select(0, 7, 0, 9);
  F.Ed->CommandUI(zocFormatItalic);
  F.Ed->GetUndo()->Clear();
}

// Each step undone gives back the runs and the buttons exactly as they
// were before it.
TEST_F(FormatUndo, EveryFormatKeyIsTakenBackToTheRunsAsTheyWere)
{
  const std::vector<FormatUndoCase> cases = {
      {"Ctrl+B and Ctrl+I inside a word of mixed formats",
       MixedWord,
       {At(0, 8), Cmd(zocFormatBold), At(0, 6), Cmd(zocFormatItalic), At(0, 10), Cmd(zocFormatBold)}},
      {"Ctrl+B at a word's start and end: the format waits for typing",
       MixedWord,
       {At(0, 13), Cmd(zocFormatBold), Typed(u"x"), At(0, 5), Cmd(zocFormatItalic), Cmd(zocFormatBold),
        Typed(u"y")}},
      {"Ctrl+B twice, then Ctrl+I, between words",
       [](FormatUndo& F) {
         F.Type(u"ab cd");
         F.Ed->GetUndo()->Clear();
       },
       {At(0, 4), Cmd(zocFormatBold), Cmd(zocFormatBold), Cmd(zocFormatItalic), Typed(u"z")}},
      {"Ctrl+B at a paragraph's end and in an empty paragraph",
       [](FormatUndo& F) {
         F.Type(u"ab\r\rcd");
         F.Ed->GetUndo()->Clear();
       },
       {At(0, 3), Cmd(zocFormatBold), At(1, 1), Cmd(zocFormatItalic), Cmd(zocFormatBold), Typed(u"q")}},
      {"a selection over part of a word and over runs of mixed formats",
       MixedWord,
       {Sel(0, 6, 0, 8), Cmd(zocFormatBold), Sel(0, 3, 0, 14), Cmd(zocFormatItalic), Sel(0, 8, 0, 10),
        Cmd(zocFormatBold)}},
      {"a selection from a paragraph's end into the next ones",
       [](FormatUndo& F) {
         F.Type(u"first line\rsecond\rthird one");
         F.Select(1, 2, 1, 5);
         F.Ed->CommandUI(zocFormatBold);
         F.Ed->GetUndo()->Clear();
       },
       {Sel(0, 11, 2, 4), Cmd(zocFormatBold), Sel(0, 3, 2, 2), Cmd(zocFormatItalic)}},
      {"a selection from body text into table cells and out of them",
       [](FormatUndo& F) { F.WithTable(); },
       {[](FormatUndo& F) { F.SelectParas(F.Para(0), 5, F.CellPara(1, 0), 3); }, Cmd(zocFormatBold),
        [](FormatUndo& F) { F.SelectParas(F.CellPara(0, 1), 2, F.Para(2), 3); }, Cmd(zocFormatItalic),
        [](FormatUndo& F) { F.SelectParas(F.CellPara(0, 0), 5, F.CellPara(1, 1), 2); }, Cmd(zocFormatBold)}},
      {"Ctrl+B inside a word in a cell",
       [](FormatUndo& F) { F.WithTable(); },
       {[](FormatUndo& F) {
          TQELLogPos at;
          at.Assign(F.CellPara(0, 1), 2);
          F.Ed->CommandUI(zocMovePos, &at);
        },
        Cmd(zocFormatItalic), Cmd(zocFormatBold)}},
      {"tracked: typed text, format changes in and across it",
       [](FormatUndo& F) {
         F.Type(u"plain ");
         F.Main()->GetRevision()->SetTrackChanges(true);
         F.Type(u"vq5iz more");
         F.Select(0, 7, 0, 10);
         F.Ed->CommandUI(zocFormatBold);
         F.Ed->GetUndo()->Clear();
       },
       {At(0, 11), Cmd(zocFormatBold), Sel(0, 2, 0, 9), Cmd(zocFormatItalic), At(0, 14), Cmd(zocFormatItalic),
        Typed(u"k")}},
  };
  for (const FormatUndoCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TearDown();
    SetUp();
    c.Setup(*this);
    struct TBefore {
      int32_t Records;
      std::string Shot;
    };
    std::vector<TBefore> before;
    for (const FormatUndoStep& step : c.Steps) {
      before.push_back({Ed->GetUndo()->GetUndoData()->Count(), Shot()});
      step.Run(*this);
    }
    const std::string edited = Shot();
    for (size_t i = c.Steps.size(); i-- > 0;) {
      SCOPED_TRACE("undoing step " + std::to_string(i));
      for (int32_t guard = 0; guard < 64 && Ed->GetUndo()->GetUndoData()->Count() > before[i].Records; ++guard)
        Ed->CommandUI(zocControlUndo);
      std::string now = Shot(), was = before[i].Shot;
      if (!c.Steps[i].Formats) now.resize(now.rfind("buttons")), was.resize(was.rfind("buttons"));
      EXPECT_EQ(now, was) << "edited:\n" << edited;
      if (now != was) break;  // the later undos start from another text
    }
  }
}

struct AtomTypingCase {
  const char* Name;
  FormatStep Setup;  // leaves the caret where the letter is typed
};

// The letter takes bold and italic exactly as the buttons showed just
// before it, and they show the atom's format there (bold and italic).
TEST_F(FormatUndo, ALetterTypedNextToAnAtomTakesTheFormatTheButtonsShow)
{
  // "ab", the atom (a tab, or a line break and a tab), "cd"; the atoms
  // bold and italic; the caret at APos.
  auto atoms = [](TQELCommand AFirst, bool ATwo, int32_t APos) {
    return [=](FormatUndo& F) {
      F.Type(u"ab");
      F.Ed->CommandUI(AFirst);
      if (ATwo) F.Ed->CommandUI(zocControlTab);
      F.Type(u"cd");
      F.Select(0, 3, 0, ATwo ? 5 : 4);
      F.Ed->CommandUI(zocFormatBold);
      F.Ed->CommandUI(zocFormatItalic);
      F.PlaceCaret(0, APos);
    };
  };
  const std::vector<AtomTypingCase> cases = {
      {"before a tab at a paragraph's start",
       [atoms](FormatUndo& F) {
         atoms(zocControlTab, false, 1)(F);
         F.Select(0, 1, 0, 3);
         F.Ed->CommandUI(zocDelCharLeft);
         F.Para(0)->CombineCharRuns();
         F.PlaceCaret(0, 1);
       }},
      {"between a line break and a tab", atoms(zocControlLineBreak, true, 4)},
      {"between two tabs", atoms(zocControlTab, true, 4)},
      {"after a tab ending the paragraph",
       [](FormatUndo& F) {
         F.Type(u"ab");
         F.Ed->CommandUI(zocControlTab);
         F.Select(0, 3, 0, 4);
         F.Ed->CommandUI(zocFormatBold);
         F.Ed->CommandUI(zocFormatItalic);
         F.PlaceCaret(0, 4);
       }},
  };
  for (const AtomTypingCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TearDown();
    SetUp();
    c.Setup(*this);
    bool bold = false, italic = false;
    Ed->CmdFormatValue(zocFormatBold, bold);
    Ed->CmdFormatValue(zocFormatItalic, italic);
    EXPECT_TRUE(bold && italic) << "the buttons show the atom's format";
    Type(u"x");
    TQELCaretLogPhyPosition* caret = Caret();
    ASSERT_EQ(caret->FPara->CharAtPos(caret->FCharPos - 1), u'x');
    const TQELCHPX* got = caret->FPara->CHPXAtPos(caret->FCharPos - 1);
    EXPECT_EQ(got && got->GetBold(), bold);
    EXPECT_EQ(got && got->GetItalic(), italic);
  }
}

}  // namespace
