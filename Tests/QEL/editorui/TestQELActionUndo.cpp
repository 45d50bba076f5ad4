// Every action of the ribbon and its dialogs that changes the document
// keeps an undo record: one Ctrl+Z gives back the formats the document had
// before it, and the history before it stays, so that undoing everything
// gives back the empty document the typing started from.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "Platform/Linux/TestDriver_Linux.h"
#include "Platform/Strings.h"
#include "QEL/editor/EditorTestSupport.h"
#include "QEL/editor/QELUndo.h"
#include "QEL/editorui/QELActions_Dialogs.h"
#include "QEL/foundation/QELCHP.h"
#include "QEL/foundation/QELStyles.h"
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
  }
  std::string Shot() const
  {
    std::string out;
    qeltest::FormatsShot(Main()->GetLogParas(), out);
    return out;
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
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    Ed()->CommandUI(zocControlNewDoc);
    const std::string empty = Shot();
    Type(u"one two three\rsecond line\rthird");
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
