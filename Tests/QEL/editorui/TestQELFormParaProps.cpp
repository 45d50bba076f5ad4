// The paragraph dialog: how its fields read numbers (a leading minus and
// the decimal separator kept, units ignored), what it shows for a set, and
// the paragraph action on three selected paragraphs of a document in the
// editor, judged by the saved DOCX.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "QEL/document/QELLogDocEditor.h"
#include "QEL/editorui/QELFormParaProps.h"
#include "QEL/foundation/QELPAP.h"
#include "TestQELFormSupport.h"

namespace {

using QELFormParaProps::TfrmQELParaProps;

TEST(FormParaProps, FieldsReadALeadingMinusAndTheDecimalSeparatorOnly)
{
  // The copy differs from the default settings only in its decimal separator, so a case can be
  // read once with the point and once with the comma.
  TFormatSettings comma = TFormatSettings::Default();
  comma.DecimalSeparator = u',';
  struct Case {
    std::u16string Text;
    bool Comma;
    double Value;
  };
  // The character that is not the separator is dropped and does not end the number: "1,5" read
  // with the point gives 15, and so does "1.5" read with the comma. A minus counts only ahead of
  // the digits, even with a blank after it, so "- 3" is -3 but "5-" is 5. Text that leaves no
  // valid number, such as "1.2.3" with its two separators, gives 0.
  const Case cases[] = {
      {u"12.00 pt", false, 12},  {u"-18 pt", false, -18},  {u"  -18.5pt", false, -18.5},
      {u"-3", false, -3},        {u"- 3", false, -3},      {u"5-", false, 5},
      {u"3 cm", false, 3},       {u"1,5", true, 1.5},      {u"1,5", false, 15},
      {u"1.5", true, 15},        {u"", false, 0},          {u"pt", false, 0},
      {u"-", false, 0},          {u"1.2.3", false, 0},     {u".", false, 0},
      {std::u16string(400, u'9'), false, 0},  // beyond a double: no number
  };
  for (const Case& c : cases) {
    const double v = TfrmQELParaProps::ReadNumber(c.Text, c.Comma ? comma : TFormatSettings::Default());
    EXPECT_DOUBLE_EQ(v, c.Value) << U8(c.Text) << (c.Comma ? " (comma)" : "");
  }
}

// A paragraph set over a record of its own.
struct ParaSetUnderTest {
  // Record has to stay declared before Set: members are initialised in the order of their
  // declaration, and Set is given Record's address.
  TQELPAP Record;
  TQELPAPX Set{&Record};
};

TEST(FormParaProps, ShowsTheSetAndHangingWinsOverFirstLine)
{
  ParaSetUnderTest p;
  p.Set.SetAlignment(zoptaRight);
  p.Set.SetIndentLeft(36);
  p.Set.SetIndentRight(7.5);
  // First line (10) and hanging (20) are both set, so the dialog has to choose. The script below
  // expects "Hanging" with "20.00 pt", and the 10 must not show.
  p.Set.SetIndentFirstLine(10);
  p.Set.SetIndentHanging(20);
  p.Set.SetSpaceBefore(6);
  p.Set.SetSpaceAfter(3);
  p.Set.SetLineSpacing(1.5);
  TfrmQELParaProps dialog;
  TQELTestDriver drv;
  // The script is queued before Execute because Execute does not return until the form is closed;
  // the checks inside run while the dialog is open.
  drv.ExpectModal(u"frmQELParaProps", [&](TForm& AForm) {
    EXPECT_EQ(AForm.GetCaption(), u"Paragraph");
    EXPECT_EQ(qelformtest::Ctl<TComboBox>(AForm, u"cbAlignment")->GetText(), u"Right");
    EXPECT_EQ(qelformtest::Ctl<TEdit>(AForm, u"edIndentLeft")->GetText(), u"36.00 pt");
    EXPECT_EQ(qelformtest::Ctl<TEdit>(AForm, u"edIndentRight")->GetText(), u"7.50 pt");
    EXPECT_EQ(qelformtest::Ctl<TComboBox>(AForm, u"cbIndentSpecial")->GetText(), u"Hanging");
    EXPECT_EQ(qelformtest::Ctl<TEdit>(AForm, u"edIndentBy")->GetText(), u"20.00 pt");
    EXPECT_EQ(qelformtest::Ctl<TEdit>(AForm, u"edSpacingBefore")->GetText(), u"6.00 pt");
    EXPECT_EQ(qelformtest::Ctl<TEdit>(AForm, u"edSpacingAfter")->GetText(), u"3.00 pt");
    EXPECT_EQ(qelformtest::Ctl<TComboBox>(AForm, u"cbSpacingLine")->GetText(), u"Single");
    EXPECT_EQ(qelformtest::Ctl<TEdit>(AForm, u"edSpacingAt")->GetText(), u"1.50 pt");
    // Typed values with a comma locale are not at stake here; Cancel.
    qelformtest::Retype(AForm, u"edIndentLeft", u"99");
    TQELTestDriver::Click(AForm, u"btnCancel");
  });
  // Cancel answers false, and the 99 typed over the left indent must not reach the set, which
  // still holds 36.
  EXPECT_FALSE(dialog.Execute(&p.Set));
  EXPECT_DOUBLE_EQ(p.Set.GetIndentLeft(), 36);

  // "First line" clears the hanging indent, "(none)" keeps both.
  drv.ExpectModal(u"frmQELParaProps", [&](TForm& AForm) {
    qelformtest::ChooseCombo(AForm, u"cbIndentSpecial", u"First line");
    // With the comma as separator this reads as 12.5. Under the default settings the comma would
    // be dropped and the same text would give 125, so SetFormatSettings below has to come before
    // Execute.
    qelformtest::Retype(AForm, u"edIndentBy", u"12,5 pt");
    qelformtest::ChooseCombo(AForm, u"cbAlignment", u"Justify");
    TQELTestDriver::Click(AForm, u"btnOK");
  });
  TFormatSettings comma = TFormatSettings::Default();
  comma.DecimalSeparator = u',';
  dialog.SetFormatSettings(comma);
  EXPECT_TRUE(dialog.Execute(&p.Set));
  EXPECT_DOUBLE_EQ(p.Set.GetIndentFirstLine(), 12.5);
  EXPECT_DOUBLE_EQ(p.Set.GetIndentHanging(), 0);
  EXPECT_EQ(p.Set.GetAlignment(), zoptaJustify);
  // Fields the user left alone are shown as text and read again on OK, here in the comma format,
  // and must come back unchanged.
  EXPECT_DOUBLE_EQ(p.Set.GetIndentLeft(), 36);
  EXPECT_DOUBLE_EQ(p.Set.GetLineSpacing(), 1.5);

  drv.ExpectModal(u"frmQELParaProps", [&](TForm& AForm) {
    // The same dialog object runs again: it keeps the comma settings and fills its fields anew
    // from the set.
    EXPECT_EQ(qelformtest::Ctl<TEdit>(AForm, u"edIndentBy")->GetText(), u"12,50 pt");
    qelformtest::ChooseCombo(AForm, u"cbIndentSpecial", u"(none)");
    // With "(none)" chosen the amount has no indent to go to, so this 99 must be ignored and the
    // first line indent stays 12.5.
    qelformtest::Retype(AForm, u"edIndentBy", u"99");
    TQELTestDriver::Click(AForm, u"btnOK");
  });
  EXPECT_TRUE(dialog.Execute(&p.Set));
  EXPECT_DOUBLE_EQ(p.Set.GetIndentFirstLine(), 12.5);
  // Checks inside a script count only if the script ran; zero pending steps shows that all three
  // dialogs were opened.
  EXPECT_EQ(drv.PendingSteps(), 0);
}

class FormParaPropsDoc : public qelformtest::FormDocFixture {};

// The paragraph action on three selected paragraphs: a negative left
// indent with a hanging indent reaches every one of them.
TEST_F(FormParaPropsDoc, MinusEighteenPointHangingReachesEverySelectedParagraph)
{
  // Each \r ends a paragraph, so this makes five, numbered 0 to 4.
  Type(u"Before.\rFirst selected.\rSecond selected.\rThird selected.\rAfter.");
  // Only the first selected paragraph gets an indent, so the "4.00 pt" expected in the dialog
  // shows that its fields are filled from that paragraph.
  Para(1)->AddPAPX()->SetIndentLeft(4);
  // From inside paragraph 1 to inside paragraph 3: paragraphs selected only in part must still be
  // changed as a whole.
  Select(1, 3, 3, 2);
  TfrmQELParaProps dialog;
  TQELTestDriver drv;
  drv.ExpectModal(u"frmQELParaProps", [&](TForm& AForm) {
    EXPECT_EQ(qelformtest::Ctl<TEdit>(AForm, u"edIndentLeft")->GetText(), u"4.00 pt");
    qelformtest::Retype(AForm, u"edIndentLeft", u"-18 pt");
    qelformtest::ChooseCombo(AForm, u"cbIndentSpecial", u"Hanging");
    qelformtest::Retype(AForm, u"edIndentBy", u"18 pt");
    qelformtest::Retype(AForm, u"edSpacingBefore", u"6");
    TQELTestDriver::Click(AForm, u"btnOK");
  });
  ASSERT_TRUE(dialog.Execute(Main()->GetSelections()));
  EXPECT_EQ(drv.PendingSteps(), 0);
  for (int32_t i = 1; i <= 3; ++i) {
    EXPECT_DOUBLE_EQ(Para(i)->GetPAPX()->GetIndentLeft(), -18) << i;
    EXPECT_DOUBLE_EQ(Para(i)->GetPAPX()->GetIndentHanging(), 18) << i;
  }
  // The neighbours on both sides of the selection must stay as they were.
  EXPECT_DOUBLE_EQ(Para(0)->GetPAPX()->GetIndentLeft(), 0);
  EXPECT_DOUBLE_EQ(Para(4)->GetPAPX()->GetIndentLeft(), 0);
  Ed()->Invalidate();

  const std::string xml = Part(SaveDocx("para-dialog.docx"), "word/document.xml");
  for (const char* text : {"First selected.", "Second selected.", "Third selected."}) {
    // The paragraph is found by the exact text of its run; local-name() lets the query work
    // without registering the namespace prefixes.
    const std::string ind =
        "//*[local-name()='p'][.//*[local-name()='t'][.='" + std::string(text) + "']]/*[local-name()='pPr']/*[local-name()='ind']";
    // Twentieths of a point: -18 pt = -360, whichever of left/start the writer uses.
    EXPECT_EQ(XPath(xml, ind + "/@*[local-name()='left' or local-name()='start']"), "-360") << text;
    EXPECT_EQ(XPath(xml, ind + "/@*[local-name()='hanging']"), "360") << text;
  }
  EXPECT_EQ(XPath(xml, "count(//*[local-name()='p'][.//*[local-name()='t'][.='After.']]/*[local-name()='pPr']/*[local-name()='ind'])"), "0");
}

TEST_F(FormParaPropsDoc, WithoutASelectionTheCaretParagraphAloneChanges)
{
  Type(u"One.\rTwo.\rThree.");
  // A caret in paragraph 1 with nothing selected. Execute still gets the selections object and has
  // to fall back to the caret's paragraph.
  PlaceCaret(1, 2);
  TfrmQELParaProps dialog;
  TQELTestDriver drv;
  drv.ExpectModal(u"frmQELParaProps", [&](TForm& AForm) {
    qelformtest::ChooseCombo(AForm, u"cbAlignment", u"Center");
    TQELTestDriver::Click(AForm, u"btnOK");
  });
  ASSERT_TRUE(dialog.Execute(Main()->GetSelections()));
  EXPECT_EQ(Para(0)->GetPAPX()->GetAlignment(), zoptaLeft);
  EXPECT_EQ(Para(1)->GetPAPX()->GetAlignment(), zoptaCenter);
  EXPECT_EQ(Para(2)->GetPAPX()->GetAlignment(), zoptaLeft);
}

}  // namespace
