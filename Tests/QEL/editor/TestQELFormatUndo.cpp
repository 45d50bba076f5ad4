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
#include "QEL/foundation/QELPAP.h"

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


// ---- Formats over cells a merge covers ---------------------------------------------------

// Every paragraph of AParas, cells a merge covers and nested tables
// included: its own paragraph set (with a tracked change's mark) and its
// stretches of equal run sets, empty runs too (an empty run carries the
// format of the text typed there).
void CoveredShot(TQELLogParas* AParas, std::string& AOut)
{
  const auto props = qeltest::PropsText;
  for (int32_t i = 0; i < AParas->Count(); ++i) {
    TQELLogParaItem* item = AParas->GetItems(i);
    if (auto* table = dynamic_cast<TQELTable*>(item)) {
      for (int32_t r = 0; r < table->Count(); ++r)
        for (int32_t c = 0; c < table->GetRows(r)->Count(); ++c) {
          TQELTableCell* cell = table->GetRows(r)->GetCells(c);
          AOut += "cell " + std::to_string(r) + "," + std::to_string(c) + (cell->GetMerged() ? " covered" : "") + ":\n";
          CoveredShot(cell->GetParas(), AOut);
        }
      AOut += "end of table\n";
      continue;
    }
    auto* para = static_cast<TQELLogPara*>(item);
    AOut += "[" + props(para->GetPAPX()) + (para->GetPAPX()->GetRevision() ? " tracked" : "") + "] ";
    std::string kind = "none", text;
    for (int32_t k = 0; k < para->Count(); ++k) {
      const TQELCharRun* run = para->GetItems(k);
      const std::string now = props(run->GetCHPX()) + (run->GetRevisionCHPX() ? " tracked" : "");
      if (now != kind && kind != "none") AOut += "{" + kind + "}" + text;
      if (now != kind) text.clear();
      kind = now;
      text += U8(run->GetText());
    }
    if (kind != "none") AOut += "{" + kind + "}" + text;
    AOut += "\n";
  }
}

// The paragraphs of the cells a vertical merge covers, at any depth.
void CoveredParas(TQELLogParas* AParas, std::vector<TQELLogPara*>& AOut, bool ACovered = false)
{
  for (int32_t i = 0; i < AParas->Count(); ++i) {
    TQELLogParaItem* item = AParas->GetItems(i);
    if (auto* table = dynamic_cast<TQELTable*>(item)) {
      for (int32_t r = 0; r < table->Count(); ++r)
        for (int32_t c = 0; c < table->GetRows(r)->Count(); ++c) {
          TQELTableCell* cell = table->GetRows(r)->GetCells(c);
          CoveredParas(cell->GetParas(), AOut, ACovered || cell->GetMerged());
        }
    } else if (ACovered) {
      AOut.push_back(static_cast<TQELLogPara*>(item));
    }
  }
}

struct MergeKind {
  const char* Name;
  // Merges cells of the 3x3 table below "before".
  std::function<void(FormatUndo&, TQELTable*)> Merge;
};

struct RangeKind {
  const char* Name;
  std::function<void(FormatUndo&, TQELTable*)> Select;
};

struct FormatKind {
  const char* Name;
  std::function<void(FormatUndo&)> Run;
};

// A format given to a range over a table, whatever its merges (a cell a
// vertical merge covers, beside a horizontal one, in the first column, in
// a nested table), reaches the paragraphs of the cells the merge covers as
// it reaches the others, and its undo gives every paragraph of the range,
// those included, back its paragraph set and its runs' sets, tracked or not.
TEST_F(FormatUndo, AFormatOverMergedCellsIsUndoneInEveryCellItReaches)
{
  const std::vector<MergeKind> merges = {
      {"a vertical merge in a middle column", [](FormatUndo&, TQELTable* T) { T->MergeCells(1, 0, 1, 1); }},
      {"a vertical merge in the first column", [](FormatUndo&, TQELTable* T) { T->MergeCells(0, 1, 0, 2); }},
      {"a vertical merge of cells a horizontal merge joined", [](FormatUndo&, TQELTable* T) { T->MergeCells(1, 0, 2, 1); }},
      {"a vertical merge in a table nested in a cell",
       [](FormatUndo& F, TQELTable* T) {
         TQELLogPos at;
         at.Assign(T->GetCells(0, 1)->GetParas()->GetParas(0), 1);
         F.Ed->CommandUI(zocMovePos, &at);
         F.Ed->CommandUI(zocInsertTableAtCaret, 2, 2);
         TQELLogParas* cell = T->GetCells(0, 1)->GetParas();
         for (int32_t i = 0; i < cell->Count(); ++i)
           if (auto* nested = dynamic_cast<TQELTable*>(cell->GetItems(i))) nested->MergeCells(1, 0, 1, 1);
       }},
  };
  const std::vector<RangeKind> ranges = {
      {"Ctrl+A", [](FormatUndo& F, TQELTable*) { F.Ed->CommandUI(zocSelectAll); }},
      {"from the text before into the last cell",
       [](FormatUndo& F, TQELTable* T) {
         F.SelectParas(F.Para(0), 3, T->GetCells(2, 2)->GetParas()->GetParas(0), 3);
       }},
      {"from the first cell into the text after",
       [](FormatUndo& F, TQELTable* T) {
         TQELLogParas* body = F.Main()->GetLogParas();
         F.SelectParas(T->GetCells(0, 0)->GetParas()->GetParas(0), 2, body->GetParas(body->Count() - 1), 4);
       }},
  };
  const std::vector<FormatKind> formats = {
      {"Ctrl+B", [](FormatUndo& F) { F.Ed->CommandUI(zocFormatBold); }},
      {"Ctrl+I", [](FormatUndo& F) { F.Ed->CommandUI(zocFormatItalic); }},
      {"a font size from the ribbon", [](FormatUndo& F) { F.Ed->CommandUI(zocFormatFontSize, 20.0); }},
      {"a font name from the ribbon", [](FormatUndo& F) { F.Ed->CommandUI(zocFormatFontName, std::u16string(u"Liberation Mono")); }},
      {"Ctrl+E", [](FormatUndo& F) { F.Ed->CommandUI(zocFormatParaCenter); }},
      {"a left indent", [](FormatUndo& F) { F.Ed->CommandUI(zocFormatParaIndentLeft, 36.0); }},
  };
  for (const MergeKind& merge : merges)
    for (const RangeKind& range : ranges)
      for (const FormatKind& format : formats)
        for (const bool tracked : {false, true}) {
          SCOPED_TRACE(std::string(format.Name) + " " + range.Name + " over " + merge.Name +
                       (tracked ? ", tracked" : ""));
          TearDown();
          SetUp();
          // "before", a 3x3 table whose cells hold "rNcM", "after".
          Type(u"before\rafter");
          PlaceCaret(0, 7);
          Ed->CommandUI(zocInsertTableAtCaret, 3, 3);
          TQELTable* table = FirstTable();
          ASSERT_NE(table, nullptr);
          for (int32_t r = 0; r < 3; ++r)
            for (int32_t c = 0; c < 3; ++c) {
              TQELLogPos at;
              at.Assign(CellPara(r, c), 1);
              Ed->CommandUI(zocMovePos, &at);
              Type(u"r" + std::u16string(1, char16_t(u'0' + r)) + u"c" + std::u16string(1, char16_t(u'0' + c)));
            }
          merge.Merge(*this, table);
          std::vector<TQELLogPara*> covered;
          CoveredParas(Main()->GetLogParas(), covered);
          ASSERT_FALSE(covered.empty()) << "the merge covers a cell";
          Main()->GetRevision()->SetTrackChanges(tracked);
          Ed->GetUndo()->Clear();
          std::string before;
          CoveredShot(Main()->GetLogParas(), before);
          // The covered cells as they stand, each cell's paragraphs.
          auto coveredCells = [&covered] {
            std::vector<std::string> out;
            for (TQELLogPara* p : covered) {
              out.emplace_back();
              CoveredShot(static_cast<TQELLogParas*>(p->GetParas()), out.back());
            }
            return out;
          };
          const std::vector<std::string> coveredBefore = coveredCells();
          range.Select(*this, table);
          const int32_t records = Ed->GetUndo()->GetUndoData()->Count();
          format.Run(*this);
          ASSERT_GT(Ed->GetUndo()->GetUndoData()->Count(), records) << "the format is recorded";
          const std::vector<std::string> coveredAfter = coveredCells();
          for (size_t i = 0; i < covered.size(); ++i)
            EXPECT_NE(coveredAfter[i], coveredBefore[i]) << "the format reaches the covered cell's paragraph";
          std::string edited;
          CoveredShot(Main()->GetLogParas(), edited);
          for (int32_t guard = 0; guard < 64 && Ed->GetUndo()->GetUndoData()->Count() > 0; ++guard)
            Ed->CommandUI(zocControlUndo);
          std::string now;
          CoveredShot(Main()->GetLogParas(), now);
          EXPECT_EQ(now, before) << "edited:\n" << edited;
        }
}

}  // namespace
