// The styles dialog and the style properties dialog: which styles are
// listed, the name checks that keep the properties dialog open, editing a
// style's sets through the font and paragraph dialogs, and a new style
// applied with "Use" to selected paragraphs, judged by the saved DOCX.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "Platform/Linux/Dialogs_Linux.h"
#include "QEL/document/QELLogDocEditor.h"
#include "QEL/editorui/QELFormStylePropsVcl.h"
#include "QEL/editorui/QELFormStylesVcl.h"
#include "QEL/foundation/QELCHP.h"
#include "QEL/foundation/QELCharRun.h"
#include "QEL/foundation/QELPAP.h"
#include "QEL/foundation/QELStyles.h"
#include "TestQELFormSupport.h"

namespace {

using QELFormStylePropsVcl::TfrmQELStyleProps;
using QELFormStylesVcl::TfrmQELStyles;

// Tests here share one pattern: build styles and text through the fixture, queue a handler for
// each dialog expected, then call Execute, which opens the dialogs and runs the handlers. Checks
// on the style sheet and the paragraphs follow once Execute has returned.
class FormStylesDoc : public qelformtest::FormDocFixture {
 public:
  TQELStyles* Sheet() const { return Main()->GetStyles(); }
  std::vector<std::u16string> Listed(TForm& AForm) const
  {
    return qeltest::StringsOf(qelformtest::Ctl<TListBox>(AForm, u"lbStyles")->GetItems());
  }
  // Answers a negative number for a name that is not listed, which the tests use to prove a style
  // is left out.
  int32_t Row(TForm& AForm, const std::u16string& AName) const
  {
    return qelformtest::Ctl<TListBox>(AForm, u"lbStyles")->GetItems().IndexOf(AName);
  }
};

TEST_F(FormStylesDoc, ANewStyleEditedAndUsedReachesTheSavedDocument)
{
  Type(u"Title line\rBody one\rBody two");
  // Covers only part of "Body one" and "Body two". A paragraph style must still reach both
  // paragraphs whole, while "Title line" stays outside the range as the control.
  Select(1, 2, 2, 3);
  TfrmQELStyles dialog;
  TQELTestDriver drv;
  // Handlers are queued in the order the dialogs open: styles, style properties, paragraph, font.
  // They run nested, each inside the click that opens its dialog.
  drv.ExpectModal(u"frmQELStyles", [&](TForm& AForm) {
    EXPECT_EQ(AForm.GetCaption(), u"Styles");
    EXPECT_FALSE(qelformtest::Ctl<TButton>(AForm, u"btnUse")->GetEnabled());
    EXPECT_FALSE(qelformtest::Ctl<TButton>(AForm, u"btnEdit")->GetEnabled());
    // Opens the properties dialog modally, so the handler queued for it has already named the
    // style and pressed OK when this click returns. Only then can the new row be looked up.
    TQELTestDriver::Click(AForm, u"btnNew");
    const int32_t row = Row(AForm, u"Form Dialog Style");
    // A failed ASSERT leaves only this lambda, not the whole test.
    ASSERT_GE(row, 0);
    qelformtest::ClickListRow(AForm, u"lbStyles", row);
    EXPECT_TRUE(qelformtest::Ctl<TButton>(AForm, u"btnUse")->GetEnabled());
    TQELTestDriver::Click(AForm, u"btnUse");
  });
  drv.ExpectModal(u"frmQELStyleProps", [&](TForm& AForm) {
    EXPECT_EQ(AForm.GetCaption(), u"Edit Style");
    EXPECT_TRUE(qelformtest::Ctl<TEdit>(AForm, u"edName")->GetEnabled());
    EXPECT_TRUE(qelformtest::Ctl<TButton>(AForm, u"btnPara")->GetEnabled());
    qelformtest::Retype(AForm, u"edName", u"Form Dialog Style");
    TQELTestDriver::Click(AForm, u"btnPara");
    TQELTestDriver::Click(AForm, u"btnChar");
    const std::u16string props = qelformtest::Ctl<TMemo>(AForm, u"memProps")->GetLines().GetText();
    // With a start position of 0, rfind can match only at index 0, so this checks that the text
    // begins with the heading.
    EXPECT_EQ(props.rfind(u"PARAGRAPH PROPERTIES", 0), 0u) << U8(props);
    EXPECT_NE(props.find(u"CHARACTER PROPERTIES"), std::u16string::npos) << U8(props);
    TQELTestDriver::Click(AForm, u"btnOK");
  });
  drv.ExpectModal(u"frmQELParaProps", [&](TForm& AForm) {
    qelformtest::Retype(AForm, u"edSpacingBefore", u"24");
    // A negative left indent must be accepted and kept with its sign; the style is checked for -18
    // below.
    qelformtest::Retype(AForm, u"edIndentLeft", u"-18");
    TQELTestDriver::Click(AForm, u"btnOK");
  });
  drv.ExpectModal(u"frmSelectFont", [&](TForm& AForm) {
    TQELTestDriver::Click(AForm, u"cbBold");
    TQELTestDriver::Click(AForm, u"btnOk");
  });
  ASSERT_TRUE(dialog.Execute(Sheet(), Main()->GetSelections()));
  // A step still pending would mean that a dialog expected above never opened.
  EXPECT_EQ(drv.PendingSteps(), 0) << U8(drv.PendingDescription());

  auto* style = dynamic_cast<TQELParaStyle*>(Sheet()->FindByName(u"Form Dialog Style", astPara));
  ASSERT_NE(style, nullptr);
  EXPECT_DOUBLE_EQ(style->FPAPX->GetSpaceBefore(), 24);
  EXPECT_DOUBLE_EQ(style->FPAPX->GetIndentLeft(), -18);
  EXPECT_TRUE(style->FCHPX->GetBold());
  EXPECT_EQ(Para(0)->GetPAPX()->GetStyle(), nullptr);
  EXPECT_EQ(Para(1)->GetPAPX()->GetStyle(), style);
  EXPECT_EQ(Para(2)->GetPAPX()->GetStyle(), style);
  Ed()->Invalidate();

  const std::string docx = SaveDocx("styles-dialog.docx");
  const std::string doc = Part(docx, "word/document.xml");
  const std::string styles = Part(docx, "word/styles.xml");
  // The id ties the two parts together: each paragraph's pStyle must name the same id as the
  // styleId of the definition in styles.xml.
  const std::string id = U8(style->FId);
  // The paragraph is found by a text element equal to the whole string. If applying the style
  // split the text into several runs, nothing would match and the answer would be empty rather
  // than the id.
  for (const char* text : {"Body one", "Body two"})
    EXPECT_EQ(XPath(doc, "//*[local-name()='p'][.//*[local-name()='t'][.='" + std::string(text) +
                             "']]/*[local-name()='pPr']/*[local-name()='pStyle']/@*[local-name()='val']"),
              id)
        << text;
  const std::string def = "//*[local-name()='style'][@*[local-name()='styleId']='" + id + "']";
  EXPECT_EQ(XPath(styles, def + "/@*[local-name()='type']"), "paragraph");
  EXPECT_EQ(XPath(styles, def + "/*[local-name()='name']/@*[local-name()='val']"), "Form Dialog Style");
  // DOCX stores spacing in twentieths of a point: 24 points * 20 = 480.
  EXPECT_EQ(XPath(styles, def + "/*[local-name()='pPr']/*[local-name()='spacing']/@*[local-name()='before']"), "480");
  // Counted, because the string value of an empty element is the same as that of a missing one.
  EXPECT_EQ(XPath(styles, "count(" + def + "/*[local-name()='rPr']/*[local-name()='b'])"), "1");
}

TEST_F(FormStylesDoc, OnlyVisibleParagraphAndCharacterStylesAreListedWithTheirMarkers)
{
  // The sheet may already hold styles, so the final count is compared with this one: three
  // paragraph styles, one character style, one table style and one numbering style make before +
  // 6.
  const int32_t before = Sheet()->Count();
  TQELParaStyle* para = Sheet()->AddPara(u"Visible Para");
  // Without a character set the style must show the paragraph mark alone. "Para With Chars" keeps
  // the set it was created with and shows the mark followed by "a".
  para->FCHPX.reset();
  TQELParaStyle* withChars = Sheet()->AddPara(u"Para With Chars");
  TQELCharStyle* chars = Sheet()->AddChar(u"Visible Chars");
  Sheet()->AddPara(u"Hidden Para")->FHidden = true;
  Sheet()->AddTable(u"A Table Style");
  Sheet()->AddNumbering(u"A Numbering Style");
  Type(u"x");
  TfrmQELStyles dialog;
  TQELTestDriver drv;
  drv.ExpectModal(u"frmQELStyles", [&](TForm& AForm) {
    const std::vector<std::u16string> listed = Listed(AForm);
    for (const char16_t* name : {u"Visible Para", u"Para With Chars", u"Visible Chars"})
      EXPECT_GE(Row(AForm, name), 0) << U8(name);
    for (const char16_t* name : {u"Hidden Para", u"A Table Style", u"A Numbering Style"})
      EXPECT_LT(Row(AForm, name), 0) << U8(name);
    // Sheet order.
    EXPECT_LT(Row(AForm, u"Visible Para"), Row(AForm, u"Para With Chars"));
    EXPECT_LT(Row(AForm, u"Para With Chars"), Row(AForm, u"Visible Chars"));
    // Rows must lead back to the style object itself, not just to its name. Asked while the dialog
    // is open and its list is filled.
    EXPECT_EQ(dialog.GetListStyle(Row(AForm, u"Visible Chars")), chars);
    AForm.RenderSurface();  // owner-drawn rows paint without fault
    TQELTestDriver::Click(AForm, u"btnClose");
  });
  // Closing without "Use" answers false, so the caller can tell that no style was applied.
  EXPECT_FALSE(dialog.Execute(Sheet(), Main()->GetSelections()));
  EXPECT_EQ(TfrmQELStyles::KindMarker(para), u"\u00B6");
  EXPECT_EQ(TfrmQELStyles::KindMarker(withChars), u"\u00B6a");
  EXPECT_EQ(TfrmQELStyles::KindMarker(chars), u"a");
  EXPECT_EQ(Sheet()->Count(), before + 6);
}

TEST_F(FormStylesDoc, NameChecksKeepThePropertiesDialogOpen)
{
  Sheet()->AddPara(u"Taken Para");
  Sheet()->AddChar(u"Char Name");
  struct Case {
    std::u16string Typed;
    std::u16string Message;  // empty: accepted
  };
  // The second case differs from "Taken Para" only in letter case, so the comparison must ignore
  // case, while the message quotes the name as typed.
  const Case cases[] = {
      {u"", u"Name is missing"},
      {u"taken PARA", u"There is already a style with name taken PARA"},
      {u"Char Name", u""},  // only paragraph names count
      {u"Fresh Name", u""},
  };
  for (const Case& c : cases) {
    // A new style and dialog for each case, so a name accepted in one round cannot affect the
    // next.
    TQELParaStyle temp(Sheet());
    TfrmQELStyleProps dialog;
    TQELTestDriver drv;
    std::u16string shown;
    drv.ExpectModal(u"frmQELStyleProps", [&](TForm& AForm) {
      qelformtest::Retype(AForm, u"edName", c.Typed);
      TQELTestDriver::Click(AForm, u"btnOK");
      // A refused name leaves the dialog open with no modal result, so the handler has to cancel
      // it. An accepted name has already ended it through OK.
      if (!c.Message.empty()) {
        EXPECT_EQ(AForm.GetModalResult(), mrNone) << U8(c.Typed);
        TQELTestDriver::Click(AForm, u"btnCancel");
      }
    });
    // The message box is queued only for refused names. Queued for an accepted one, it would stay
    // pending and fail the check below.
    if (!c.Message.empty()) {
      drv.ExpectDialog(u"Message", mrOk, [&](TCommonDialog& ADialog) {
        shown = static_cast<TMessageDialog&>(ADialog).Message;
      });
    }
    EXPECT_EQ(dialog.Execute(&temp, false), c.Message.empty()) << U8(c.Typed);
    EXPECT_EQ(shown, c.Message);
    EXPECT_EQ(drv.PendingSteps(), 0) << U8(c.Typed);
    if (c.Message.empty()) {
      EXPECT_EQ(temp.FName, c.Typed);
    }
  }
}

TEST_F(FormStylesDoc, ACharacterStyleEditsWithoutParagraphAndUsesTheCaretRunOnly)
{
  TQELCharStyle* chars = Sheet()->AddChar(u"Emphasis Chars");
  Type(u"first run tail");
  TQELCHPX bold(Sheet()->FMasterCHP.get());
  bold.SetBold(true);
  // Positions count from 1 and the end is excluded: in "first run tail" the "r" is 7 and the "n"
  // is 9, so 7 to 10 covers "run".
  Para(0)->FormatRange(&bold, 7, 10);  // "run": a run of its own
  // At least "first ", "run" and " tail" must be separate runs, or the count at the end could not
  // tell one run from the whole paragraph.
  ASSERT_GE(Para(0)->Count(), 3);
  // Inside "first ", with nothing selected, so "Use" has only the caret to go by.
  PlaceCaret(0, 3);

  TfrmQELStyles dialog;
  TQELTestDriver drv;
  drv.ExpectModal(u"frmQELStyles", [&](TForm& AForm) {
    qelformtest::ClickListRow(AForm, u"lbStyles", Row(AForm, u"Emphasis Chars"));
    TQELTestDriver::Click(AForm, u"btnEdit");
    // The list was filled again: nothing chosen.
    EXPECT_FALSE(qelformtest::Ctl<TButton>(AForm, u"btnUse")->GetEnabled());
    qelformtest::ClickListRow(AForm, u"lbStyles", Row(AForm, u"Emphasis Chars"));
    TQELTestDriver::Click(AForm, u"btnUse");
  });
  drv.ExpectModal(u"frmQELStyleProps", [&](TForm& AForm) {
    EXPECT_FALSE(qelformtest::Ctl<TEdit>(AForm, u"edName")->GetEnabled());
    // A character style has no paragraph set to edit; its property text therefore starts with the
    // character heading.
    EXPECT_FALSE(qelformtest::Ctl<TButton>(AForm, u"btnPara")->GetEnabled());
    EXPECT_EQ(qelformtest::Ctl<TMemo>(AForm, u"memProps")->GetLines()[0], u"CHARACTER PROPERTIES");
    TQELTestDriver::Click(AForm, u"btnChar");
    TQELTestDriver::Click(AForm, u"btnOK");
  });
  drv.ExpectModal(u"frmSelectFont", [&](TForm& AForm) {
    TQELTestDriver::Click(AForm, u"cbItalic");
    TQELTestDriver::Click(AForm, u"btnOk");
  });
  ASSERT_TRUE(dialog.Execute(Sheet(), Main()->GetSelections()));
  EXPECT_EQ(drv.PendingSteps(), 0) << U8(drv.PendingDescription());
  EXPECT_TRUE(chars->FCHPX->GetItalic());
  EXPECT_EQ(chars->FName, u"Emphasis Chars");
  // Only the caret's run carries the style.
  int32_t styled = 0;
  TQELLogPara* p = Para(0);
  // An item may have no character set, hence the null check. Styles are compared by pointer, so a
  // copy of the style would not count.
  for (int32_t i = 0; i < p->Count(); ++i)
    if (const TQELCHPX* x = p->GetItems(i)->GetCHPX(); x && x->GetStyle() == chars) ++styled;
  EXPECT_EQ(styled, 1);
}

}  // namespace
