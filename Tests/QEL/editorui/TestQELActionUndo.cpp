// Every action of the ribbon and its dialogs that changes the document
// keeps an undo record: one Ctrl+Z gives back the text and formats the
// document had before it (the floating objects of its paragraphs, the
// borders and shading of its tables too), and the history before it stays,
// so that undoing everything gives back the empty document the typing
// started from.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "Platform/Linux/TestDriver_Linux.h"
#include "Platform/Streams.h"
#include "Platform/Strings.h"
#include "QEL/editor/EditorTestSupport.h"
#include "QEL/editor/QELUndo.h"
#include "QEL/editorui/QELActions_Dialogs.h"
#include "QEL/foundation/QELCHP.h"
#include "QEL/foundation/QELGraphics.h"
#include "QEL/foundation/QELStyles.h"
#include "QEL/foundation/QELTAP.h"
#include "QEL/foundation/QELTabsBorders.h"
#include "TestQELFormSupport.h"

namespace {

class ActionUndo : public qelformtest::FormDocFixture {
 public:
  ActionUndo()
  {
    OnForm(u"FontSize", u"TQELActionFontSize");
    OnForm(u"FontName", u"TQELActionFontName");
    OnForm(u"FontColor", u"TQELActionFontColor");
    OnForm(u"FillColor", u"TQELActionParaColor");
    OnForm(u"Grow", u"TQELActionFontSizeInc");
    OnForm(u"Bold", u"TQELActionFontBold");
    OnForm(u"Centre", u"TQELActionParaAlignCenter");
    OnForm(u"Font", u"TQELActionFontProps");
    OnForm(u"Styles", u"TQELActionStyles");
    OnForm(u"Borders", u"TQELActionBorders");
    OnForm(u"TextBox", u"TQELActionTextBox");
  }
  std::string Shot() const
  {
    std::string out;
    qeltest::FormatsShot(Main()->GetLogParas(), out);
    ObjectsShot(Main()->GetLogParas(), out);
    return out;
  }
  // Each paragraph's floating objects; each table's borders and each
  // cell's borders and shading.
  static void ObjectsShot(TQELLogParas* AParas, std::string& AOut)
  {
    auto border = [](const TQELDocPropBorder* ABorder) {
      return ABorder ? std::to_string(int(ABorder->FStyle)) + "/" + std::to_string(ABorder->FWidth) + "/" +
                           std::to_string(ABorder->FColor)
                     : std::string("-");
    };
    for (int32_t i = 0; i < AParas->Count(); ++i) {
      if (auto* para = dynamic_cast<TQELLogPara*>(AParas->GetItems(i))) {
        if (para->GetGraphics()) AOut += "paragraph " + std::to_string(i) + ": " + std::to_string(para->GetGraphics()->Count()) + " objects\n";
        continue;
      }
      auto* table = static_cast<TQELTable*>(AParas->GetItems(i));
      if (const TQELTAPX* t = table->GetTAPX())
        AOut += "table " + border(t->GetBorderLeft()) + " " + border(t->GetBorderTop()) + " " + border(t->GetBorderRight()) +
                " " + border(t->GetBorderBottom()) + " " + border(t->GetBorderInsideHoriz()) + " " +
                border(t->GetBorderInsideVert()) + "\n";
      for (int32_t r = 0; r < table->Count(); ++r)
        for (int32_t c = 0; c < table->GetRows(r)->Count(); ++c) {
          const TQELTableCell* cell = table->GetRows(r)->GetCells(c);
          const TQELTableCellProps* p = cell->GetProps();
          AOut += "cell " + std::to_string(r) + "," + std::to_string(c) + ": " + border(p->FBorders->FLeft) + " " +
                  border(p->FBorders->FTop) + " " + border(p->FBorders->FRight) + " " + border(p->FBorders->FBottom) +
                  " fill " + std::to_string(p->FFillColor) + "\n";
          ObjectsShot(cell->GetParas(), AOut);
        }
    }
  }
  // The document's first table.
  TQELTable* Table() const
  {
    for (int32_t i = 0; i < Main()->GetLogParas()->Count(); ++i)
      if (auto* t = dynamic_cast<TQELTable*>(Main()->GetLogParas()->GetItems(i))) return t;
    return nullptr;
  }
  // A 2 x 2 table after the typing, a word in each cell.
  void AddTable()
  {
    PlaceCaret(2, Para(2)->EndOfParaPos());
    Ed()->CommandUI(zocInsertTableAtCaret, 2, 2);
    TQELTable* t = Table();
    ASSERT_NE(t, nullptr);
    for (int32_t r = 0; r < 2; ++r)
      for (int32_t c = 0; c < 2; ++c) {
        TQELLogPos pos;
        pos.Assign(t->GetCells(c, r));
        Ed()->CommandUI(zocMovePos, &pos);
        Type(u"cell");
      }
  }
  void Undo() { Ed()->CommandUI(zocControlUndo); }
  TQELTestDriver Drv;
};

// Puts the dialog runners back after a test that replaced one.
class ActionUndoRunners {
 public:
  ActionUndoRunners() : FSaved(QELActionDialogs()) {}
  ~ActionUndoRunners() { QELActionDialogs() = FSaved; }
  ActionUndoRunners(const ActionUndoRunners&) = delete;
  ActionUndoRunners& operator=(const ActionUndoRunners&) = delete;

 private:
  TQELActionDialogs FSaved;
};

TEST_F(ActionUndo, EveryActionThatChangesTheDocumentIsUndoneWithTheHistoryBeforeIt)
{
  ActionUndoRunners keep;
  QELActionDialogs().SelectFont = [](TComponent*, TQELCHPX* ACHPX) {
    ACHPX->SetSize(20);
    ACHPX->SetItalic(true);
    return true;
  };
  struct Case {
    const char* Name;
    std::function<void(ActionUndo&)> Act;
    // What the document holds besides the typing, made before it.
    bool Table = false;
  };
  auto caption = [](const char16_t* AAction, const char16_t* ACaption) {
    return [AAction, ACaption](ActionUndo& F) {
      auto* a = F.Find<TQELActionCmd>(AAction);
      ASSERT_NE(a, nullptr) << U8(AAction);
      a->SetCaption(ACaption);
      EXPECT_TRUE(a->Execute());
    };
  };
  auto run = [](const char16_t* AAction) {
    return [AAction](ActionUndo& F) {
      auto* a = F.Find<TAction>(AAction);
      ASSERT_NE(a, nullptr) << U8(AAction);
      EXPECT_TRUE(a->Execute());
    };
  };
  // The styles dialog as a person uses it: a paragraph style chosen, Use.
  auto style = [](const char16_t* AStyle) {
    return [AStyle](ActionUndo& F) {
      if (!F.Main()->GetStyles()->FindByName(AStyle, astPara)) F.Main()->GetStyles()->AddPara(AStyle);
      F.Drv.ExpectModal(u"frmQELStyles", [AStyle](TForm& AForm) {
        const int32_t row = qelformtest::Ctl<TListBox>(AForm, u"lbStyles")->GetItems().IndexOf(AStyle);
        ASSERT_GE(row, 0) << U8(AStyle);
        qelformtest::ClickListRow(AForm, u"lbStyles", row);
        TQELTestDriver::Click(AForm, u"btnUse");
      });
      EXPECT_TRUE(F.Find<TAction>(u"Styles")->Execute());
      EXPECT_EQ(F.Drv.PendingSteps(), 0);
    };
  };
  // The borders dialog on the 2 x 2 table after the typing: the cells of
  // its second column or the whole table.
  auto borders = [](bool ACells) {
    return [ACells](ActionUndo& F) {
      TQELTable* table = F.Table();
      ASSERT_NE(table, nullptr);
      if (ACells) {
        F.Ed()->GetSelections()->TableSelect(table, 1, 0, 1, 1);
      } else {
        TQELLogPos pos;
        pos.Assign(table->GetCells(1, 1));
        F.Ed()->CommandUI(zocMovePos, &pos);
      }
      F.Drv.ExpectModal(u"frmQELBorders", [ACells](TForm& AForm) {
        if (ACells) {
          qelformtest::Ctl<TComboBox>(AForm, u"cbApplyTo")->UserSelect(1);  // Cell
          TQELTestDriver::Click(AForm, u"btnBorderTop");
          // A fill from the colour drop-down's top theme row.
          TQELLinuxControl* combo = TQELTestDriver::FindControl(AForm, u"accbFillColor");
          const TQELLinuxPoint at = combo->ClientToScreen({0, 0});
          TQELTestDriver::ClickAt(AForm, at.X + combo->GetWidth() / 2, at.Y + combo->GetHeight() / 2);
          TQELTestDriver::ClickAt(AForm, at.X + 1 + 2 + 18 * 4 + 7, at.Y + combo->GetHeight() + 1 + 40 + 9);
        } else {
          TQELTestDriver::Click(AForm, u"btnPresetNone");
        }
        TQELTestDriver::Click(AForm, u"btnOK");
      });
      EXPECT_TRUE(F.Find<TAction>(u"Borders")->Execute());
      EXPECT_EQ(F.Drv.PendingSteps(), 0);
    };
  };
  // An RTF stream read in at the caret: a paragraph and a table.
  auto rtf = [](ActionUndo& F) {
    const std::string text =
        R"({\rtf1\ansi{\fonttbl{\f0 Arial;}}\f0 Read {\b in}\par\trowd\cellx2000\cellx4000 A\cell B\cell\row\pard more\par})";
    TMemoryStream stream;
    stream.Write(text.data(), int64_t(text.size()));
    stream.SetPosition(0);
    F.Ed()->CommandUI(zocInsertRTFStreamAtCaret, &stream);
  };
  const std::vector<Case> cases = {
      {"font size from the combo box", caption(u"FontSize", u"18")},
      {"font name from the combo box", caption(u"FontName", u"Liberation Serif")},
      {"font colour", caption(u"FontColor", u"255")},
      {"paragraph fill colour", caption(u"FillColor", u"65280")},
      {"increase font", run(u"Grow")},
      {"bold", run(u"Bold")},
      {"centre", run(u"Centre")},
      {"the font dialog", run(u"Font")},
      {"a paragraph style from the styles dialog", style(u"Undo Heading")},
      {"cell borders and shading from the borders dialog", borders(true), true},
      {"table borders from the borders dialog", borders(false), true},
      {"a text box", run(u"TextBox")},
      {"a picture beside the text",
       [](ActionUndo& F) {
         F.Ed()->CommandUI(zocInsertImageAtCaretPara, qeltest::DataPath16("images/sample.png"));
       }},
      {"an RTF stream", rtf},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    Ed()->CommandUI(zocControlNewDoc);
    const std::string empty = Shot();
    Type(u"one two three\rsecond line\rthird");
    if (c.Table) ASSERT_NO_FATAL_FAILURE(AddTable());
    // "two" through "second": a word of one paragraph into the next.
    Select(0, 5, 1, 7);
    const std::string before = Shot();
    c.Act(*this);
    ASSERT_NE(Shot(), before) << "the action changed nothing";
    Undo();
    EXPECT_EQ(Shot(), before) << "one undo does not give back the formats before the action";
    for (int i = 0; i < 200 && !Ed()->GetUndo()->Empty(); ++i) Undo();
    EXPECT_TRUE(Ed()->GetUndo()->Empty());
    EXPECT_EQ(Shot(), empty) << "the typing before the action is not undone";
  }
}

}  // namespace
