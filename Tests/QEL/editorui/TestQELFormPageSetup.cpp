// The page setup dialog on a section, and its landscape A4 page judged by
// LibreOffice and pdfinfo after a round trip through DOCX.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>

#include "OracleSupport.h"
#include "Platform/Linux/TestDriver_Linux.h"
#include "QEL/editor/TestQELWriterSupport.h"
#include "QEL/editorui/QELFormPageSetupVcl.h"
#include "QEL/foundation/QELSEP.h"
#include "QEL/foundation/QELUtils.h"
#include "TestSupport.h"

namespace {

// The cast gives null for a control that is not an edit, and callers use the result unchecked, so
// AName must name a TEdit on the form.
TEdit* PsEdit(TForm& AForm, const char16_t* AName)
{
  return dynamic_cast<TEdit*>(TQELTestDriver::FindControl(AForm, AName));
}

// AIndex counts from 0 in the paper list. The tests here use 0 for custom size, 1 for A4, 3 for
// Letter and 8 for the DL envelope.
void PsChoosePaper(TForm& AForm, int32_t AIndex)
{
  auto* cb = dynamic_cast<TComboBox*>(TQELTestDriver::FindControl(AForm, u"cbPaperSize"));
  cb->SetFocus();
  cb->SetDroppedDown(true);
  cb->UserSelect(AIndex);
}

// A4 portrait with 72 pt margins, no master.
void PsA4(TQELSEP& ASEP)
{
  // Sizes are in points, at 20 twips each: 595.35 is 11907 twips and 841.95 is 16839, the whole
  // numbers the saved DOCX is checked for further down.
  ASEP.SetPageWidth(595.35);
  ASEP.SetPageHeight(841.95);
  ASEP.FMargLeft = ASEP.FMargRight = ASEP.FMargTop = ASEP.FMargBottom = 72;
}

TEST(QELFormPageSetup, LoadsTheSectionInTheUsersUnit)
{
  // The same page in three units: 595.35 pt / 72 = 8.26875, shown as 8.27, and times 2.54 gives
  // 21.00 cm. The 72 pt margin is 1.00 or 2.54. Points are shown with one decimal, the others with
  // two.
  const struct {
    TQELSysOptDistUnit Unit;
    const char16_t* Width;
    const char16_t* Margin;
  } cases[] = {{asoduPoints, u"595.4 pt", u"72.0 pt"},
               {asoduCentimeters, u"21.00 cm", u"2.54 cm"},
               {asoduInches, u"8.27 ln", u"1.00 ln"}};
  for (const auto& c : cases) {
    TQELSysOptions opts;
    opts.SetUnits(c.Unit);
    TQELSEP sep(nullptr, nullptr);
    PsA4(sep);
    TQELTestDriver drv;
    TfrmQELPageSetup dlg;
    // The dialog is created before the script is queued, so the script can read its fields through
    // the captured reference.
    drv.ExpectModal(u"frmQELPageSetup", [&](TForm& f) {
      EXPECT_EQ(dlg.pcPages->GetActivePage(), dlg.tsPage);
      EXPECT_TRUE(dlg.rbPortrait->GetChecked());
      EXPECT_FALSE(dlg.rbLandscape->GetChecked());
      EXPECT_EQ(dlg.cbPaperSize->GetText(), u"A4");
      ASSERT_EQ(dlg.cbPaperSize->GetItems().Count(), 13);
      EXPECT_EQ(dlg.cbPaperSize->GetItems().GetStrings(5), u"Excecutive");
      EXPECT_EQ(dlg.cbPaperSize->GetItems().GetStrings(10), u"Envelope  B5");
      EXPECT_EQ(PsEdit(f, u"edPaperWidth")->GetText(), c.Width);
      EXPECT_EQ(PsEdit(f, u"edMarginLeft")->GetText(), c.Margin);
      TQELTestDriver::Click(f, u"btnCancel");
    });
    EXPECT_FALSE(dlg.Exceute(&opts, &sep));
    EXPECT_EQ(sep._GetPageWidth(), 595.35) << "Cancel changes nothing";
  }
}

// The list shows the page's size when the dialog opens (in either
// orientation; "Custom size" for others), and opened it stays inside the
// dialog's window, where every row can be reached.
TEST(QELFormPageSetup, ThePaperListNamesThePageAndFitsTheWindow)
{
  // Letter is given lying on its side (792 x 612) and must still be recognised, while 500 x 500
  // matches no listed paper.
  const struct {
    double Width, Height;
    const char16_t* Shown;
  } cases[] = {{595.35, 841.95, u"A4"}, {792, 612, u"Letter"}, {612, 1008.6, u"Legal"}, {500, 500, u"Custom size"}};
  for (const auto& c : cases) {
    TQELSysOptions opts;
    TQELSEP sep(nullptr, nullptr);
    PsA4(sep);
    sep.SetPageWidth(c.Width);
    sep.SetPageHeight(c.Height);
    TQELTestDriver drv;
    TfrmQELPageSetup dlg;
    drv.ExpectModal(u"frmQELPageSetup", [&](TForm& f) {
      EXPECT_EQ(dlg.cbPaperSize->GetText(), c.Shown) << c.Width << " x " << c.Height;
      dlg.cbPaperSize->SetDroppedDown(true);
      const TQELLinuxRect list = dlg.cbPaperSize->DropDownRect();
      // The list's rectangle is relative to the combo box, so its bottom edge is converted before
      // it is compared with the form's height.
      EXPECT_LE(dlg.cbPaperSize->ClientToScreen({list.Left, list.Bottom}).Y, f.GetClientHeight());
      dlg.cbPaperSize->SetDroppedDown(false);
      TQELTestDriver::Click(f, u"btnCancel");
    });
    EXPECT_FALSE(dlg.Exceute(&opts, &sep));
  }
}

TEST(QELFormPageSetup, OkWritesSizeOrientationAndMargins)
{
  // Each row scripts the changes made before OK and lists the section values expected afterwards.
  // Every row starts from A4 portrait with 72 pt margins, so a value the script leaves alone shows
  // whether it was kept or clamped.
  const struct {
    const char* Name;
    std::function<void(TForm&)> Script;
    double Width, Height, Left, Right, Top, Bottom;
  } cases[] = {
      {"landscape, values unchanged",
       [](TForm& f) { TQELTestDriver::Click(f, u"rbLandscape"); }, 841.95, 595.35, 72, 72, 72, 72},
      {"letter chosen", [](TForm& f) { PsChoosePaper(f, 3); }, 612, 792, 72, 72, 72, 72},
      {"letter, then custom size keeps letter",
       [](TForm& f) {
         PsChoosePaper(f, 3);
         // Index 0 has no size of its own, so the edits keep the Letter values chosen just before.
         PsChoosePaper(f, 0);
         EXPECT_EQ(PsEdit(f, u"edPaperWidth")->GetText(), u"612.0 pt");
       },
       612, 792, 72, 72, 72, 72},
      {"envelope DL landscape", [](TForm& f) {
         // Landscape swaps the sides of the chosen envelope, so the longer one, 623.7, becomes the
         // width.
         PsChoosePaper(f, 8);
         TQELTestDriver::Click(f, u"rbLandscape");
       },
       623.7, 311.85, 72, 72, 72, 72},
      {"typed margins, no number reads 0, too big clamped",
       [](TForm& f) {
         // The margin edits are on the second page, which is brought to the front before anything
         // is typed there.
         dynamic_cast<TPageControl*>(TQELTestDriver::FindControl(f, u"pcPages"))->SetActivePageIndex(1);
         TQELTestDriver::TypeText(f, u"edMarginLeft", u"36");
         TQELTestDriver::TypeText(f, u"edMarginRight", u"abc");
         // A margin may take up at most half of its page side: 841.95 / 2 = 420.975, so 1000 is
         // cut to that. The negative bottom margin below is raised to 0.
         TQELTestDriver::TypeText(f, u"edMarginTop", u"1000 pt");
         TQELTestDriver::TypeText(f, u"edMarginBottom", u"-20");
       },
       595.35, 841.95, 36, 0, 420.975, 0},
      {"tiny page clamped", [](TForm& f) {
         // The width is raised to the minimum of 100 and the height cut to 300000. The margins
         // follow the clamped page: left and right drop from 72 to 100 / 2 = 50, while top and
         // bottom stay at 72.
         TQELTestDriver::TypeText(f, u"edPaperWidth", u"5");
         TQELTestDriver::TypeText(f, u"edPaperHeight", u"99999999999999999999");
       },
       100, 300000, 50, 50, 72, 72},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TQELSysOptions opts;
    // With points as the user's unit, typed numbers without a suffix, such as "36", are read as
    // points.
    opts.SetUnits(asoduPoints);
    TQELSEP sep(nullptr, nullptr);
    PsA4(sep);
    TQELTestDriver drv;
    TfrmQELPageSetup dlg;
    drv.ExpectModal(u"frmQELPageSetup", [&](TForm& f) {
      c.Script(f);
      TQELTestDriver::Click(f, u"btnOK");
    });
    EXPECT_TRUE(dlg.Exceute(&opts, &sep));
    EXPECT_DOUBLE_EQ(sep._GetPageWidth(), c.Width);
    EXPECT_DOUBLE_EQ(sep._GetPageHeight(), c.Height);
    EXPECT_DOUBLE_EQ(sep.FMargLeft, c.Left);
    EXPECT_DOUBLE_EQ(sep.FMargRight, c.Right);
    EXPECT_DOUBLE_EQ(sep.FMargTop, c.Top);
    EXPECT_DOUBLE_EQ(sep.FMargBottom, c.Bottom);
    EXPECT_EQ(drv.PendingSteps(), 0);
  }
}

// A million characters pasted into the edits stay a bounded, clamped
// page: a number too long to read counts as no number (0).
TEST(QELFormPageSetup, HugePastedTextIsReadAndClamped)
{
  // Unlike the 20-digit height above, which is still read and cut to the maximum, this one is too
  // long to be read at all. It counts as 0, so the page width ends at the minimum of 100, not at
  // the maximum.
  const std::u16string digits(1000000, u'9');
  const std::u16string junk(1000000, u'x');
  TQELSysOptions opts;
  opts.SetUnits(asoduPoints);
  TQELSEP sep(nullptr, nullptr);
  PsA4(sep);
  TQELTestDriver drv;
  TfrmQELPageSetup dlg;
  drv.ExpectModal(u"frmQELPageSetup", [&](TForm& f) {
    PsEdit(f, u"edPaperWidth")->SetText(digits);
    PsEdit(f, u"edPaperHeight")->SetText(junk);
    PsEdit(f, u"edMarginLeft")->SetText(digits);
    // The digits follow letters, so the text does not start with a number and the margin becomes
    // 0.
    PsEdit(f, u"edMarginTop")->SetText(junk + digits);
    TQELTestDriver::Click(f, u"btnOK");
  });
  EXPECT_TRUE(dlg.Exceute(&opts, &sep));
  EXPECT_DOUBLE_EQ(sep._GetPageWidth(), 100);
  EXPECT_DOUBLE_EQ(sep._GetPageHeight(), 100);
  EXPECT_DOUBLE_EQ(sep.FMargLeft, 0);
  EXPECT_DOUBLE_EQ(sep.FMargTop, 0);
  EXPECT_DOUBLE_EQ(sep.FMargRight, 50) << "an untouched margin is clamped to half the page";
}

// The action's way: the main document's section in the editor, saved as
// DOCX, converted by LibreOffice, measured by pdfinfo.
class QELFormPageSetupDoc : public qelwritertest::WriterFixture {};

TEST_F(QELFormPageSetupDoc, LandscapeA4ReachesTheConvertedPdf)
{
  // Both programs are checked before any work is done, so a missing tool is reported as such and
  // not as a wrong page.
  ASSERT_TRUE(qeltest::RequireProgram("soffice", "libreoffice-writer"));
  ASSERT_TRUE(qeltest::RequireProgram("pdfinfo", "poppler-utils"));
  Type(u"Landscape page");
  TQELTestDriver drv;
  drv.ExpectModal(u"frmQELPageSetup", [](TForm& f) {
    PsChoosePaper(f, 1);  // A4
    TQELTestDriver::Click(f, u"rbLandscape");
    TQELTestDriver::Click(f, u"btnOK");
  });
  TfrmQELPageSetup dlg;
  // The dialog writes straight into the document's own section, so the new size is there to be
  // saved without a further step.
  ASSERT_TRUE(dlg.Exceute(W->GetSysOptions(), Main()->GetSEP()));
  EXPECT_DOUBLE_EQ(Main()->GetSEP()->GetPageWidth(), 841.95);
  EXPECT_DOUBLE_EQ(Main()->GetSEP()->GetPageHeight(), 595.35);
  const std::string docx = SaveDocx("landscape.docx");
  const std::vector<qeltest::ConvertedFile> pdf = qeltest::LibreOfficeConvert({docx}, "pdf");
  ASSERT_EQ(pdf.size(), 1u);
  ASSERT_TRUE(pdf[0].Ok()) << pdf[0].Error;
  const qeltest::ProgramResult info = qeltest::RunProgram({"pdfinfo", pdf[0].Output});
  ASSERT_TRUE(info.Succeeded()) << info.Describe();
  // Our file holds the page exactly (twips); LibreOffice reads it to its
  // own hundredths of a millimetre and snaps to its A4, so its PDF page
  // may differ from ours by a few hundredths of a point.
  std::string pg;
  // Reads width, height and orientation as one string: 841.95 x 20 = 16839 and 595.35 x 20 =
  // 11907, with the sides already swapped for landscape.
  ASSERT_TRUE(qelwritertest::DocxXPath(docx, "word/document.xml",
                                       "concat(//*[local-name()='pgSz']/@*[local-name()='w'],' ',"
                                       "//*[local-name()='pgSz']/@*[local-name()='h'],' ',"
                                       "//*[local-name()='pgSz']/@*[local-name()='orient'])",
                                       pg));
  EXPECT_EQ(pg, "16839 11907 landscape");
  const size_t at = info.Out.find("Page size:");
  ASSERT_NE(at, std::string::npos) << info.Out;
  double w = 0, h = 0;
  // Scanning starts at the label found above. A blank in the format matches a run of blanks of any
  // length, so the column padding in pdfinfo's output does no harm. The result 2 means that both
  // numbers were read.
  ASSERT_EQ(std::sscanf(info.Out.c_str() + at, "Page size: %lf x %lf pts", &w, &h), 2) << info.Out;
  EXPECT_NEAR(w, 841.95, 0.1) << info.Out;
  EXPECT_NEAR(h, 595.35, 0.1) << info.Out;
}

}  // namespace
