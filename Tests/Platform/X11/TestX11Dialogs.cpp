// The forms the X11 host shows for the common dialogs, worked as a user
// works them (clicks, typed names, keys) through the toolkit's scripted
// host, without a display: the file chooser lists a real folder, enters
// folders, refuses what cannot be opened or saved in its message line and
// answers the dialog; the message box has one button per choice; the
// print form checks its numbers.
#include "Platform/X11/X11Dialogs.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "Platform/Linux/Messages_Linux.h"
#include "Platform/Linux/StdCtrls_Linux.h"
#include "Platform/Linux/TestDriver_Linux.h"
#include "Platform/Strings.h"
#include "TestSupport.h"

namespace {

namespace fs = std::filesystem;

// A folder with a sub-folder, documents of three kinds and a hidden file.
class X11FileForm : public ::testing::Test {
 public:
  void SetUp() override
  {
    Dir = qeltest::TempDir() + "/x11-file-form";
    fs::remove_all(Dir);
    fs::create_directories(Dir + "/sub");
    for (const char* name : {"b.docx", "A.rtf", "c.png", ".hidden.docx", "sub/inner.docx"})
      qeltest::WriteFile(Dir + "/" + name, "x");
  }
  void TearDown() override { fs::remove_all(Dir); }

  static TQELX11FileForm& Form(TForm& AForm) { return dynamic_cast<TQELX11FileForm&>(AForm); }
  static std::u16string Message(TForm& AForm) { return Form(AForm).lblMessage->GetCaption(); }
  // Types into the name field and presses Return (the default button).
  static void Enter(TForm& AForm, const std::u16string& AName)
  {
    TEdit* ed = Form(AForm).edName;
    ed->SetFocus();
    ed->SelectAll();
    TQELTestDriver::TypeText(AForm, u"", AName);
    TQELTestDriver::PressKey(AForm, VK_RETURN);
  }

  std::string Dir;
  TQELTestDriver Drv;
};

}  // namespace

TEST_F(X11FileForm, OpenListsFoldersThenMatchingFilesEntersFoldersAndAnswersAnExistingFile)
{
  TOpenDialog dialog;
  dialog.SetFilter(u"Word files|*.docx;*.rtf|All files (*.*)|*.*");
  dialog.SetInitialDir(U16(Dir));
  Drv.ExpectModal(u"QELOpenDialog", [this](TForm& f) {
    TQELX11FileForm& form = Form(f);
    EXPECT_EQ(f.GetCaption(), u"Open");
    EXPECT_EQ(form.GetFolder(), U16(Dir));
    EXPECT_EQ(form.Rows(), (std::vector<std::u16string>{u"../", u"sub/", u"A.rtf", u"b.docx"}));
    // The other file type lists every file.
    form.cbFilter->UserSelect(1);
    EXPECT_EQ(form.Rows(), (std::vector<std::u16string>{u"../", u"sub/", u"A.rtf", u"b.docx", u"c.png"}));
    // A folder typed is entered; a double click on "../" goes back.
    Enter(f, u"sub");
    EXPECT_EQ(f.GetModalResult(), mrNone);
    EXPECT_EQ(form.GetFolder(), U16(Dir + "/sub"));
    EXPECT_EQ(form.Rows(), (std::vector<std::u16string>{u"../", u"inner.docx"}));
    const TQELLinuxRect up = form.lbFiles->ItemRect(0);
    const TQELLinuxPoint at = form.lbFiles->ClientToScreen({up.Left + 5, up.Top + 3});
    TQELTestDriver::ClickAt(f, at.X, at.Y);
    TQELTestDriver::DoubleClickAt(f, at.X, at.Y);
    EXPECT_EQ(form.GetFolder(), U16(Dir));
    // A missing file is refused where the user looks, the form stays.
    Enter(f, u"missing.docx");
    EXPECT_EQ(f.GetModalResult(), mrNone);
    EXPECT_EQ(Message(f), u"The file does not exist: " + U16(Dir + "/missing.docx"));
    // A click on a file row names it; OK takes it.
    const TQELLinuxRect row = form.lbFiles->ItemRect(3);
    const TQELLinuxPoint p = form.lbFiles->ClientToScreen({row.Left + 5, row.Top + 3});
    TQELTestDriver::ClickAt(f, p.X, p.Y);
    EXPECT_EQ(form.edName->GetText(), u"b.docx");
    TQELTestDriver::Click(f, u"btnOK");
  });
  EXPECT_TRUE(QELX11RunCommonDialog(dialog));
  EXPECT_EQ(dialog.GetFileName(), U16(Dir + "/b.docx"));
  EXPECT_EQ(dialog.GetFiles(), std::vector<std::u16string>{U16(Dir + "/b.docx")});
  EXPECT_EQ(dialog.GetFilterIndex(), 2);

  // Cancel (Escape) answers no and leaves the file name alone.
  dialog.SetFileName(u"kept");
  Drv.ExpectModal(u"QELOpenDialog", [](TForm& f) { TQELTestDriver::PressKey(f, VK_ESCAPE); });
  EXPECT_FALSE(QELX11RunCommonDialog(dialog));
  EXPECT_EQ(dialog.GetFileName(), u"kept");
  EXPECT_EQ(Drv.PendingSteps(), 0);
}

TEST_F(X11FileForm, SaveAddsTheTypesExtensionAndAsksBeforeReplacingAFile)
{
  TSaveDialog dialog;
  dialog.SetFilter(u"Word document (*.docx)|*.docx|Rich text (*.rtf)|*.rtf");
  dialog.SetDefaultExt(u"docx");
  dialog.SetFileName(U16(Dir + "/b.docx"));
  dialog.SetOptions(TOpenOptions{ofOverwritePrompt});
  // The shown name is the file's, in its folder; replacing it is asked
  // about, and No keeps the form open.
  Drv.ExpectModal(u"QELSaveDialog", [this](TForm& f) {
    TQELX11FileForm& form = Form(f);
    EXPECT_EQ(f.GetCaption(), u"Save As");
    EXPECT_EQ(form.GetFolder(), U16(Dir));
    EXPECT_EQ(form.edName->GetText(), u"b.docx");
    EXPECT_EQ(form.btnOK->GetCaption(), u"Save");
    Drv.ExpectDialog(u"Message", mrNo, [](TCommonDialog& d) {
      EXPECT_EQ(static_cast<TMessageDialog&>(d).Message, u"b.docx already exists.\nDo you want to replace it?");
    });
    TQELTestDriver::Click(f, u"btnOK");
    EXPECT_EQ(f.GetModalResult(), mrNone);
    // A folder that does not exist is refused.
    Enter(f, u"nowhere/new");
    EXPECT_EQ(Message(f), u"The folder does not exist: " + U16(Dir + "/nowhere"));
    // A new name without extension gets the chosen type's.
    form.cbFilter->UserSelect(1);
    Enter(f, u"report");
  });
  EXPECT_TRUE(QELX11RunCommonDialog(dialog));
  EXPECT_EQ(dialog.GetFileName(), U16(Dir + "/report.rtf"));
  EXPECT_EQ(dialog.GetFilterIndex(), 2);

  // Yes replaces.
  Drv.ExpectModal(u"QELSaveDialog", [](TForm& f) {
    TQELTestDriver::Click(f, u"btnOK");
  });
  Drv.ExpectDialog(u"Message", mrYes);
  dialog.SetFileName(U16(Dir + "/b.docx"));
  EXPECT_TRUE(QELX11RunCommonDialog(dialog));
  EXPECT_EQ(dialog.GetFileName(), U16(Dir + "/b.docx"));
  EXPECT_EQ(Drv.PendingSteps(), 0);
}

TEST(X11MessageForm, OneButtonPerChoiceWithReturnAndEscape)
{
  TQELTestDriver drv;
  TMessageDialog box;
  box.Message = u"Save the changes to the document before closing it?";
  box.DlgType = mtConfirmation;
  box.Buttons = TMsgDlgButtons{mbYes, mbNo, mbCancel};
  struct TCase {
    uint16_t Key;
    TModalResult Result;
  };
  for (const TCase& c : {TCase{VK_RETURN, mrYes}, TCase{VK_ESCAPE, mrCancel}}) {
    drv.ExpectModal(u"QELMessageDialog", [&](TForm& f) {
      auto& form = dynamic_cast<TQELX11MessageForm&>(f);
      EXPECT_EQ(f.GetCaption(), u"Confirm");
      EXPECT_EQ(form.lblMessage->GetCaption(), box.Message);
      ASSERT_EQ(form.Buttons.size(), 3u);
      EXPECT_EQ(form.Buttons[0]->GetModalResult(), mrYes);
      EXPECT_EQ(form.Buttons[1]->GetModalResult(), mrNo);
      EXPECT_EQ(form.Buttons[2]->GetModalResult(), mrCancel);
      // Every button lies inside the form, below the message.
      for (TButton* b : form.Buttons) {
        EXPECT_GE(b->GetTop(), form.lblMessage->GetTop() + form.lblMessage->GetHeight());
        EXPECT_LE(b->GetLeft() + b->GetWidth(), f.GetWidth());
        EXPECT_LE(b->GetTop() + b->GetHeight(), f.GetHeight());
      }
      TQELTestDriver::PressKey(f, c.Key);
    });
    EXPECT_EQ(QELX11RunCommonDialog(box), c.Result == mrYes);
    EXPECT_EQ(box.Result, c.Result);
  }
  // No buttons named: OK.
  TMessageDialog plain;
  plain.Message = u"Done.";
  drv.ExpectModal(u"QELMessageDialog", [](TForm& f) {
    auto& form = dynamic_cast<TQELX11MessageForm&>(f);
    ASSERT_EQ(form.Buttons.size(), 1u);
    EXPECT_EQ(form.Buttons[0]->GetCaption(), u"OK");
    TQELTestDriver::PressKey(f, VK_ESCAPE);
  });
  EXPECT_TRUE(QELX11RunCommonDialog(plain));
  EXPECT_EQ(plain.Result, mrOk);
  EXPECT_EQ(drv.PendingSteps(), 0);
}

TEST(X11PrintForm, CopiesAndPageRangeAreCheckedBeforeTheyAreAnswered)
{
  TQELTestDriver drv;
  TPrintDialog print;
  print.SetMinPage(1);
  print.SetMaxPage(12);
  drv.ExpectModal(u"QELPrintDialog", [](TForm& f) {
    auto& form = dynamic_cast<TQELX11PrintForm&>(f);
    auto retype = [&](TEdit* AEdit, const std::u16string& AText) {
      AEdit->SetFocus();
      AEdit->SelectAll();
      TQELTestDriver::TypeText(f, u"", AText);
    };
    retype(form.edCopies, u"0");
    TQELTestDriver::PressKey(f, VK_RETURN);
    EXPECT_EQ(f.GetModalResult(), mrNone);
    EXPECT_EQ(form.lblMessage->GetCaption(), u"The number of copies is 1 to 999");
    retype(form.edCopies, u"2");
    retype(form.edFrom, u"3");
    retype(form.edTo, u"20");
    TQELTestDriver::PressKey(f, VK_RETURN);
    EXPECT_EQ(form.lblMessage->GetCaption(), u"The pages are 1 to 12");
    retype(form.edTo, u"5");
    TQELTestDriver::PressKey(f, VK_RETURN);
  });
  EXPECT_TRUE(QELX11RunCommonDialog(print));
  EXPECT_EQ(print.GetCopies(), 2);
  EXPECT_EQ(print.GetPrintRange(), prPageNums);
  EXPECT_EQ(print.GetFromPage(), 3);
  EXPECT_EQ(print.GetToPage(), 5);
  EXPECT_EQ(drv.PendingSteps(), 0);
}
