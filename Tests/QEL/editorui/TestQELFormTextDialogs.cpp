// The spell-check and text-input dialogs on their own: what they return
// for each button, what they leave untouched, the masked value.
#include "QEL/editorui/QELFormSpellCheckVcl.h"
#include "QEL/editorui/QELFormTextInputVcl.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Platform/Linux/StdCtrls_Linux.h"
#include "Platform/Linux/TestDriver_Linux.h"
#include "Platform/StringList.h"
#include "TestQELFormSupport.h"

namespace {

// Appends to whatever the list already holds, so the counts checked below rely on each test
// passing a freshly made list.
void TdFill(TStringList& AList, const std::vector<std::u16string>& AItems)
{
  for (const std::u16string& s : AItems) AList.Add(s);
}

}  // namespace

TEST(TdSpellCheck, EachButtonGivesItsResultAndOnlyChangeSetsTheReplacement)
{
  TQELTestDriver drv;
  TStringList suggestions;
  TdFill(suggestions, {u"house", u"hose", u"horse"});
  struct TCase {
    const char16_t* Button;
    int32_t Row;  // -1: no row clicked
    TModalResult Result;
    std::u16string Replace;
  };
  // Row 2 is "horse", the only case that changes the replacement. The btnIgnore case with row 1
  // shows that a selected suggestion alone changes nothing.
  const std::vector<TCase> cases = {
      {u"btnChange", 2, mrOk, u"horse"},
      {u"btnIgnore", 1, mrIgnore, u"untouched"},
      {u"btnIgnore", -1, mrIgnore, u"untouched"},
      {u"btnCancel", 0, mrCancel, u"untouched"},
  };
  // Each case gets its own dialog, because a row clicked in an earlier case would leave btnChange
  // enabled and break the first checks.
  for (const TCase& c : cases) {
    TfrmSpellCheck dlg(nullptr);
    // The step is queued before Execute, which stays in the modal form until the step's click
    // closes it. Capturing c by reference works because the step runs within the same pass.
    drv.ExpectModal(u"frmSpellCheck", [&c](TForm& f) {
      EXPECT_EQ(f.GetCaption(), u"Spell checking");
      EXPECT_EQ(qelformtest::Ctl<TLabel>(f, u"lblMissSpelled")->GetCaption(), u"hosue");
      auto* change = qelformtest::Ctl<TButton>(f, u"btnChange");
      // btnChange is the default button even while disabled; only choosing a row enables it.
      EXPECT_FALSE(change->GetEnabled());
      EXPECT_TRUE(change->GetDefault());
      if (c.Row >= 0) {
        qelformtest::ClickListRow(f, u"lbSuggestions", c.Row);
        EXPECT_TRUE(change->GetEnabled());
      }
      TQELTestDriver::Click(f, c.Button);
    });
    std::u16string replace = u"untouched";
    EXPECT_EQ(dlg.Execute(u"hosue", replace, &suggestions), c.Result) << U8(c.Button);
    EXPECT_EQ(replace, c.Replace) << U8(c.Button);
    // The list is a copy: the caller's stays as it was.
    EXPECT_EQ(suggestions.Count(), 3);
    EXPECT_EQ(dlg.lbSuggestions->GetItems().Count(), 3);
  }
  EXPECT_EQ(drv.PendingSteps(), 0);
}

TEST(TdSpellCheck, NoSuggestionsLeaveOnlyIgnoreAndCancel)
{
  TQELTestDriver drv;
  TfrmSpellCheck dlg(nullptr);
  drv.ExpectModal(u"frmSpellCheck", [](TForm& f) {
    EXPECT_EQ(qelformtest::Ctl<TListBox>(f, u"lbSuggestions")->GetItems().Count(), 0);
    // Return presses the default button, which stays disabled.
    TQELTestDriver::PressKey(f, VK_RETURN);
    // mrNone means Return did not close the form, so the Escape that follows still has an open
    // dialog to act on.
    EXPECT_EQ(f.GetModalResult(), mrNone);
    TQELTestDriver::PressKey(f, VK_ESCAPE);
  });
  std::u16string replace = u"same";
  // A null list is accepted and gives the same empty box as a list without entries.
  EXPECT_EQ(dlg.Execute(u"qzxv", replace, nullptr), mrCancel);
  EXPECT_EQ(replace, u"same");
}

TEST(TdTextInput, OkReturnsTheValueAndCancelLeavesItAsItWas)
{
  TQELTestDriver drv;
  TfrmTextInput dlg(nullptr);
  // These are the texts before Execute runs; Execute replaces both with its own arguments.
  EXPECT_EQ(dlg.GetCaption(), u"Input");
  EXPECT_EQ(dlg.lblPrompt->GetCaption(), u"Value");
  TStringList proposals;
  TdFill(proposals, {u"alpha", u"beta"});

  drv.ExpectModal(u"frmTextInput", [](TForm& f) {
    EXPECT_EQ(f.GetCaption(), u"Name");
    EXPECT_EQ(qelformtest::Ctl<TLabel>(f, u"lblPrompt")->GetCaption(), u"Your name");
    auto* value = qelformtest::Ctl<TComboBox>(f, u"cbValue");
    EXPECT_EQ(value->GetText(), u"start");
    EXPECT_EQ(value->GetPasswordChar(), char16_t(0));
    EXPECT_EQ(value->GetItems().Count(), 2);
    // The text is really edited before btnCancel, so the unchanged value afterwards proves that
    // the edit was dropped.
    qelformtest::Retype(f, u"cbValue", u"changed");
    TQELTestDriver::Click(f, u"btnCancel");
  });
  std::u16string value = u"start";
  EXPECT_FALSE(dlg.Execute(u"Name", u"Your name", &proposals, value));
  EXPECT_EQ(value, u"start");

  // The same dialog runs a second time, starting from "start" again. The cancelled "changed" must
  // not come back, and Return now accepts the chosen proposal.
  drv.ExpectModal(u"frmTextInput", [](TForm& f) {
    qelformtest::ChooseCombo(f, u"cbValue", u"beta");
    TQELTestDriver::PressKey(f, VK_RETURN);
  });
  EXPECT_TRUE(dlg.Execute(u"Name", u"Your name", &proposals, value));
  EXPECT_EQ(value, u"beta");
  EXPECT_EQ(drv.PendingSteps(), 0);
}

TEST(TdTextInput, AMaskedValueIsNeverShownAndNotKeptInTheForm)
{
  TQELTestDriver drv;
  TfrmTextInput dlg(nullptr);
  drv.ExpectModal(u"frmTextInput", [](TForm& f) {
    auto* value = qelformtest::Ctl<TComboBox>(f, u"cbValue");
    EXPECT_NE(value->GetPasswordChar(), char16_t(0));
    // The starting value "old" has three characters, so exactly three mask characters are
    // displayed.
    EXPECT_EQ(value->DisplayText(), std::u16string(3, value->GetPasswordChar()));
    // The typed text replaces the old value instead of extending it: the result checked below is
    // "xyz", not "oldxyz".
    TQELTestDriver::TypeText(f, u"cbValue", u"xyz");
    EXPECT_EQ(value->DisplayText().find(u"xyz"), std::u16string::npos);
    TQELTestDriver::Click(f, u"btnOK");
  });
  std::u16string secret = u"old";
  EXPECT_TRUE(dlg.Execute(u"Encrypt", u"Password", nullptr, secret, true));
  EXPECT_EQ(secret, u"xyz");
  // The dialog object outlives Execute, so its box has to be emptied or the password could still
  // be read from it.
  EXPECT_EQ(dlg.cbValue->GetText(), u"");
  EXPECT_EQ(dlg.cbValue->GetItems().Count(), 0);
}

TEST(TdTextInput, TheFormKeepsItsHeightAndMinimumWidth)
{
  TfrmTextInput dlg(nullptr);
  const int32_t height = dlg.GetHeight();
  // 50 is below the minimum and is raised to MinWidth, while the requested height of 400 is
  // ignored.
  dlg.SetBounds(0, 0, 50, 400);
  EXPECT_EQ(dlg.GetWidth(), TfrmTextInput::MinWidth);
  EXPECT_EQ(dlg.GetHeight(), height);
  // 500 is above the minimum and is taken as it is; the height of 40 is refused just like the
  // larger one.
  dlg.SetBounds(0, 0, 500, 40);
  EXPECT_EQ(dlg.GetWidth(), 500);
  EXPECT_EQ(dlg.GetHeight(), height);
}
