// The find and replace dialog and the find actions on a document in the
// editor, the user scripted through the test driver: "Find next" visits
// every match once, in order (with and without a search text), "Replace
// all" replaces every match (judged on the saved DOCX by xmllint), the
// two pages keep their search texts in step, and "Use wildcards" is refused
// in the dialog's own message line.
#include "QEL/editorui/QELFormFindReplaceVcl.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "Platform/Component.h"
#include "Platform/Linux/ComCtrls_Linux.h"
#include "Platform/Linux/StdCtrls_Linux.h"
#include "Platform/Linux/TestDriver_Linux.h"
#include "QEL/editorui/QELActions_Dialogs.h"
#include "TestQELFormSupport.h"

namespace {

class FrFind : public qelformtest::FormDocFixture {
 public:
  FrFind()
  {
    OnForm(u"ActFind", u"TQELActionFind");
    OnForm(u"ActFindNext", u"TQELActionFindNext");
    OnForm(u"ActReplace", u"TQELActionReplace");
  }
  void SetUp() override
  {
    qelformtest::FormDocFixture::SetUp();
    Writer->SetOnExternalCommand([this](TObject*, TQELCommand ACmd, bool&) { FExternal.push_back(ACmd); });
  }

  // Where the editor's last selection lies: paragraph index and the two
  // character positions; {-1, 0, 0} without a selection.
  struct TSpot {
    int32_t Para;
    int32_t First;
    int32_t Last;
    bool operator==(const TSpot&) const = default;
  };
  TSpot Selected() const
  {
    TQELSelections* sels = Main()->GetSelections();
    if (sels->Count() == 0) return {-1, 0, 0};
    TQELLogSelection* s = sels->Last();
    int32_t index = -1;
    for (int32_t i = 0; i < Main()->GetLogParas()->Count(); ++i)
      if (Main()->GetLogParas()->GetParas(i) == s->GetFirst()->FPara) index = i;
    return {index, s->GetFirst()->FCharPos, s->GetLast()->FCharPos};
  }
  int32_t NotFoundCount() const
  {
    int32_t n = 0;
    for (TQELCommand c : FExternal) n += c == zocExternalFindNotFound;
    return n;
  }

  std::vector<TQELCommand> FExternal;
  TQELTestDriver Drv;
};

}  // namespace

TEST_F(FrFind, FindNextWithoutTextOpensTheDialogThenVisitsEveryMatchInOrder)
{
  Type(u"cat dog cat\rbird cat end\rno match here");
  PlaceCaret(0, 1);
  auto* next = Find<TQELActionFindNext>(u"ActFindNext");
  // No search text yet: the dialog asks for one; its "Find next" selects
  // the first match.
  Drv.ExpectModal(u"frmFindReplace", [](TForm& f) {
    EXPECT_EQ(qelformtest::Ctl<TPageControl>(f, u"PageControl")->GetActivePage()->Name(), u"tsFind");
    EXPECT_FALSE(qelformtest::Ctl<TButton>(f, u"btnFindNext")->GetEnabled());
    TQELTestDriver::TypeText(f, u"edFindText", u"cat");
    EXPECT_TRUE(qelformtest::Ctl<TButton>(f, u"btnFindNext")->GetEnabled());
    TQELTestDriver::Click(f, u"btnFindNext");
  });
  EXPECT_TRUE(next->Execute());
  EXPECT_EQ(Drv.PendingSteps(), 0);
  EXPECT_EQ(Selected(), (TSpot{0, 1, 4}));

  // With the text: each execution selects the next match, no dialog.
  const std::vector<TSpot> expected = {{0, 9, 12}, {1, 6, 9}};
  for (const TSpot& spot : expected) {
    EXPECT_TRUE(next->Execute());
    EXPECT_EQ(Selected(), spot);
  }
  EXPECT_EQ(NotFoundCount(), 0);
  // Past the last match: "not found" to the host, the selection stays.
  EXPECT_TRUE(next->Execute());
  EXPECT_EQ(NotFoundCount(), 1);
  EXPECT_EQ(Selected(), (TSpot{1, 6, 9}));
  EXPECT_TRUE(Drv.Log().size() == 1u);
}

TEST_F(FrFind, TheDialogsFindNextSelectsTheMatchAfterTheCurrentOne)
{
  Type(u"one x two x three x four");
  PlaceCaret(0, 1);
  const std::vector<TSpot> expected = {{0, 5, 6}, {0, 11, 12}, {0, 19, 20}};
  for (size_t i = 0; i < expected.size(); ++i) {
    // The dialog opens with the selected match as its text each time.
    Drv.ExpectModal(u"frmFindReplace", [i](TForm& f) {
      if (i == 0)
        TQELTestDriver::TypeText(f, u"edFindText", u"x");
      else
        EXPECT_EQ(qelformtest::Ctl<TEdit>(f, u"edFindText")->GetText(), u"x");
      TQELTestDriver::Click(f, u"btnFindNext");
    });
    EXPECT_TRUE(Find<TQELActionFind>(u"ActFind")->Execute());
    EXPECT_EQ(Selected(), expected[i]) << i;
  }
  EXPECT_EQ(NotFoundCount(), 0);
  EXPECT_EQ(Drv.PendingSteps(), 0);
}

TEST_F(FrFind, ReplaceAllReplacesEveryMatchAndEndsTheSearch)
{
  Type(u"a cat and a cat\rcatalog of cats\rnothing");
  PlaceCaret(2, 1);
  Drv.ExpectModal(u"frmFindReplace", [](TForm& f) {
    EXPECT_EQ(qelformtest::Ctl<TPageControl>(f, u"PageControl")->GetActivePage()->Name(), u"tsReplace");
    EXPECT_FALSE(qelformtest::Ctl<TButton>(f, u"btnReplaceAll")->GetEnabled());
    TQELTestDriver::TypeText(f, u"edFindReplaceText", u"cat");
    TQELTestDriver::TypeText(f, u"edReplaceText", u"dog");
    TQELTestDriver::Click(f, u"btnReplaceAll");
  });
  EXPECT_TRUE(Find<TQELActionReplace>(u"ActReplace")->Execute());
  EXPECT_EQ(Drv.PendingSteps(), 0);
  ASSERT_FALSE(FExternal.empty());
  EXPECT_EQ(FExternal.back(), zocExternalReplaceAllDone);
  EXPECT_FALSE(Main()->GetFindReplace()->GetLastFound());
  EXPECT_EQ(Main()->GetSelections()->Count(), 0);
  const std::string xml = Part(SaveDocx("replaced.docx"), "word/document.xml");
  for (const auto& [index, text] : std::vector<std::pair<int, std::string>>{
           {1, "a dog and a dog"}, {2, "dogalog of dogs"}, {3, "nothing"}})
    EXPECT_EQ(XPath(xml, "normalize-space((" + Path("body/p") + ")[" + std::to_string(index) + "])"), text);
}

TEST_F(FrFind, ReplaceNextReplacesOneMatchAtATime)
{
  Type(u"red, red, red");
  PlaceCaret(0, 1);
  for (const char16_t* after : {u"blue, red, red", u"blue, blue, red"}) {
    Drv.ExpectModal(u"frmFindReplace", [](TForm& f) {
      qelformtest::Retype(f, u"edFindReplaceText", u"red");
      qelformtest::Retype(f, u"edReplaceText", u"blue");
      TQELTestDriver::Click(f, u"btnReplace");
    });
    EXPECT_TRUE(Find<TQELActionReplace>(u"ActReplace")->Execute());
    EXPECT_EQ(Para(0)->GetPlainText(), after);
  }
  EXPECT_EQ(NotFoundCount(), 0);
}

TEST_F(FrFind, TheTwoPagesKeepTheirSearchTextsInStep)
{
  Type(u"alpha beta\rgamma");
  TfrmFindReplace dlg(nullptr);
  Drv.ExpectModal(u"frmFindReplace", [](TForm& f) {
    auto* find = qelformtest::Ctl<TEdit>(f, u"edFindText");
    auto* replaceFind = qelformtest::Ctl<TEdit>(f, u"edFindReplaceText");
    TQELTestDriver::TypeText(f, u"edFindText", u"be");
    EXPECT_EQ(replaceFind->GetText(), u"be");
    EXPECT_TRUE(qelformtest::Ctl<TButton>(f, u"btnReplaceAll")->GetEnabled());
    qelformtest::Ctl<TPageControl>(f, u"PageControl")->UserSelect(1);
    qelformtest::Retype(f, u"edFindReplaceText", u"gam");
    EXPECT_EQ(find->GetText(), u"gam");
    // Cancel (the replace page's): nothing is searched.
    TQELTestDriver::Click(f, u"Button6");
  });
  EXPECT_FALSE(dlg.Execute(Ed(), false));
  EXPECT_EQ(dlg.GetClickedButton(), fcrNone);
  EXPECT_TRUE(Main()->GetFindReplace()->GetCurrFind().empty());
  for (TQELCommand c : FExternal)
    EXPECT_TRUE(c != zocExternalFindNotFound && c != zocExternalFindAllDone && c != zocExternalReplaceAllDone);
}

TEST_F(FrFind, ASelectionOverTwoParagraphsIsNotTheSearchText)
{
  Type(u"first line\rsecond line");
  Main()->GetFindReplace()->BeginFind(u"line");
  Main()->GetFindReplace()->EndFind();
  Main()->GetFindReplace()->SetOptMatchCase(true);
  Select(0, 3, 1, 4);
  Drv.ExpectModal(u"frmFindReplace", [](TForm& f) {
    EXPECT_EQ(qelformtest::Ctl<TEdit>(f, u"edFindText")->GetText(), u"line");
    EXPECT_EQ(qelformtest::Ctl<TEdit>(f, u"edFindReplaceText")->GetText(), u"line");
    EXPECT_TRUE(qelformtest::Ctl<TCheckBox>(f, u"cbMatchCase")->GetChecked());
    EXPECT_FALSE(qelformtest::Ctl<TCheckBox>(f, u"cbWildcards")->GetChecked());
    // The search runs down from the caret (Replace all: through the whole
    // document); the list says so.
    TComboBox* direction = qelformtest::Ctl<TComboBox>(f, u"cbDirection");
    ASSERT_EQ(direction->GetItems().Count(), 1);
    EXPECT_EQ(direction->GetItemIndex(), 0);
    EXPECT_EQ(direction->GetText(), u"Down");
    f.SetModalResult(mrCancel);
  });
  EXPECT_TRUE(Find<TQELActionFind>(u"ActFind")->Execute());
  // One paragraph: the selection is the text.
  Select(1, 1, 1, 7);
  Drv.ExpectModal(u"frmFindReplace", [](TForm& f) {
    EXPECT_EQ(qelformtest::Ctl<TEdit>(f, u"edFindText")->GetText(), u"second");
    f.SetModalResult(mrCancel);
  });
  EXPECT_TRUE(Find<TQELActionFind>(u"ActFind")->Execute());
  EXPECT_EQ(Drv.PendingSteps(), 0);
}

TEST_F(FrFind, TheFormCarriesItsControlsAndCaptions)
{
  TfrmFindReplace dlg(nullptr);
  EXPECT_EQ(dlg.GetCaption(), u"Find and Replace");
  const std::vector<std::pair<std::u16string, std::u16string>> captions = {
      {u"tsFind", u"Find"},           {u"tsReplace", u"Replace"},         {u"btnFindNext", u"Find next"},
      {u"btnFindAll", u"Find all"},   {u"btnCancel", u"Cancel"},          {u"Button6", u"Cancel"},
      {u"btnReplace", u"Replace next"}, {u"btnReplaceAll", u"Replace all"}, {u"cbMatchCase", u"Match case"},
      {u"cbWholeWordsOnly", u"Find whole words only"}, {u"cbWildcards", u"Use wildcards"}};
  for (const auto& [name, caption] : captions) {
    auto* c = dynamic_cast<TQELLinuxControl*>(dlg.FindComponent(name));
    ASSERT_NE(c, nullptr) << U8(name);
    EXPECT_EQ(c->GetCaption(), caption) << U8(name);
  }
  EXPECT_FALSE(dlg.btnFindAll->GetVisible());
  EXPECT_TRUE(dlg.btnFindNext->GetDefault());
  EXPECT_TRUE(dlg.btnReplace->GetDefault());
  EXPECT_EQ(dlg.btnCancel->GetModalResult(), mrCancel);
  EXPECT_EQ(dlg.Button6->GetModalResult(), mrCancel);
}

// The find engine searches plain text only: with "Use wildcards" ticked
// the dialog says so in its message line and its search buttons leave it
// open; nothing reaches the engine, no exception escapes, and once the box
// is cleared the same dialog searches as usual.
TEST_F(FrFind, UseWildcardsIsRefusedInTheDialogsMessageLine)
{
  Type(u"a cat and a cat");
  PlaceCaret(0, 1);
  for (const char16_t* button : {u"btnFindNext", u"btnReplace", u"btnReplaceAll"}) {
    const bool replace = std::u16string(button) != u"btnFindNext";
    Drv.ExpectModal(u"frmFindReplace", [button, replace](TForm& f) {
      auto* message = qelformtest::Ctl<TLabel>(f, u"lblMessage");
      EXPECT_TRUE(message->GetCaption().empty());
      qelformtest::Retype(f, replace ? u"edFindReplaceText" : u"edFindText", u"c?t");
      if (replace) qelformtest::Retype(f, u"edReplaceText", u"dog");
      TQELTestDriver::Click(f, u"cbWildcards");
      EXPECT_EQ(message->GetCaption(), u"Wildcard search is not supported");
      TQELTestDriver::Click(f, button);
      EXPECT_EQ(f.GetModalResult(), mrNone) << U8(button) << ": the dialog stays open";
      EXPECT_EQ(message->GetCaption(), u"Wildcard search is not supported");
      TQELTestDriver::Click(f, u"cbWildcards");
      EXPECT_TRUE(message->GetCaption().empty());
      TQELTestDriver::Click(f, u"cbWildcards");
      TQELTestDriver::Click(f, replace ? u"Button6" : u"btnCancel");
    });
    TfrmFindReplace dlg(nullptr);
    EXPECT_FALSE(dlg.Execute(Ed(), replace));
    EXPECT_EQ(dlg.GetClickedButton(), fcrNone);
  }
  EXPECT_EQ(Drv.PendingSteps(), 0);
  for (TQELCommand c : FExternal)
    EXPECT_TRUE(c != zocExternalFindNotFound && c != zocExternalFindAllDone && c != zocExternalReplaceAllDone);
  EXPECT_FALSE(Main()->GetFindReplace()->GetOptWildcards());
  EXPECT_EQ(Para(0)->GetPlainText(), u"a cat and a cat");

  // Cleared again, the dialog's own search runs.
  Drv.ExpectModal(u"frmFindReplace", [](TForm& f) {
    qelformtest::Retype(f, u"edFindReplaceText", u"cat");
    qelformtest::Retype(f, u"edReplaceText", u"dog");
    TQELTestDriver::Click(f, u"cbWildcards");
    TQELTestDriver::Click(f, u"cbWildcards");
    TQELTestDriver::Click(f, u"btnReplaceAll");
  });
  EXPECT_TRUE(Find<TQELActionReplace>(u"ActReplace")->Execute());
  EXPECT_EQ(Para(0)->GetPlainText(), u"a dog and a dog");
  EXPECT_FALSE(Main()->GetFindReplace()->GetOptWildcards());
}
