// The font dialog: its font list against fontconfig, the fields it shows
// for a character set and what OK writes back, and the font action's flow
// on a document in the editor judged by the saved DOCX and by the fonts
// LibreOffice embeds when it prints that DOCX to PDF.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <sstream>
#include <string>

#include "Platform/Linux/Dialogs_Linux.h"
#include "QEL/document/QELLogDocEditor.h"
#include "QEL/editorui/QELColorPickerVcl.h"
#include "QEL/editorui/QELFormSelectFontVcl.h"
#include "QEL/editorui/QELStdComponentsVcl.h"
#include "QEL/foundation/QELCHP.h"
#include "TestQELFormSupport.h"

namespace {

using QELFormSelectFontVcl::TfrmSelectFont;

// A character set over a record of its own.
struct FontSetUnderTest {
  // Declared before Set, which is built with the address of this record.
  TQELCHP Record;
  TQELCHPX Set{&Record};
};

TEST(FormSelectFont, ListsEveryFontconfigFamilySorted)
{
  ASSERT_TRUE(qeltest::RequireProgram("fc-list", "fontconfig"));
  // One line is printed per font face, with the family names parted by commas. Many faces share a
  // family, so the names are gathered in a set.
  const qeltest::ProgramResult fc = qeltest::RunProgram({"fc-list", ":", "family"});
  ASSERT_TRUE(fc.Succeeded()) << fc.Describe();
  std::set<std::u16string> expected;
  std::istringstream lines(fc.Out);
  for (std::string line; std::getline(lines, line);) {
    std::istringstream names(line);
    for (std::string name; std::getline(names, name, ',');)
      if (!name.empty()) expected.insert(U16(name));
  }
  ASSERT_FALSE(expected.empty());

  TfrmSelectFont dialog;
  // A reference into the dialog's own list box, valid only while the dialog lives.
  const TStringList& items = dialog.GetLbFontName()->GetItems();
  std::set<std::u16string> listed;
  for (int32_t i = 0; i < items.Count(); ++i) {
    // insert reports false in second when the name is already there, which is how a family listed
    // twice is noticed.
    EXPECT_TRUE(listed.insert(items[i]).second) << "listed twice: " << U8(items[i]);
  }
  // Every family fontconfig knows; besides them only the Windows names the
  // back end adds for their metric twins.
  for (const std::u16string& name : expected) EXPECT_EQ(listed.count(name), 1u) << U8(name);
  // These names may be listed without fontconfig knowing them, but the test does not demand them,
  // as they depend on the fonts installed.
  const std::set<std::u16string> twins = {u"Times New Roman", u"Arial", u"Courier New", u"Calibri", u"Calibri Light", u"Cambria"};
  for (const std::u16string& name : listed)
    EXPECT_TRUE(expected.count(name) || twins.count(name)) << "not a fontconfig family: " << U8(name);
  // In the string list's own (case-insensitive) order.
  TStringList sorted;
  // The names come out of the set in code unit order and are then sorted by TStringList itself.
  // Both lists hold the same names at this point, so the comparison judges the order alone.
  for (const std::u16string& name : listed) sorted.Add(name);
  sorted.Sort();
  EXPECT_EQ(qeltest::StringsOf(items), qeltest::StringsOf(sorted));
  EXPECT_EQ(dialog.GetCbUnderline()->GetItems().Count(), 18);
  EXPECT_EQ(dialog.GetCbUnderline()->GetItems()[17], u"WavyDouble");
  EXPECT_EQ(dialog.GetLbSize()->GetItems().GetCommaText(), u"8,9,10,11,12,14,16,18,20,22,24,26,28,36,48,72");
}

TEST(FormSelectFont, SearchSelectsTheFirstFontContainingTheTextInAnyCase)
{
  TfrmSelectFont dialog;
  const TStringList& items = dialog.GetLbFontName()->GetItems();
  ASSERT_GT(items.Count(), 1);
  // "ar" and "AR" must find the same row, and the last text matches no family and so expects -1.
  for (const std::u16string typed : {u"ar", u"AR", u"sans", u"Mono", u"no font has this name"}) {
    // The expected row is worked out from the list itself, so the test holds whatever fonts are
    // installed. The loop stops at the first match and leaves -1 when there is none.
    int32_t expected = -1;
    for (int32_t i = 0; i < items.Count() && expected < 0; ++i)
      if (AnsiLowerCase(items[i]).find(AnsiLowerCase(typed)) != std::u16string::npos) expected = i;
    TQELTestDriver drv;
    drv.ExpectModal(u"frmSelectFont", [&](TForm& AForm) {
      qelformtest::Retype(AForm, u"edSearchFont", typed);
      EXPECT_EQ(dialog.GetLbFontName()->GetItemIndex(), expected) << U8(typed);
      TQELTestDriver::Click(AForm, u"btnClose");
    });
    // The search works without a character set: Execute takes nullptr here, and closing with
    // btnClose answers false.
    EXPECT_FALSE(dialog.Execute(nullptr));
    EXPECT_EQ(drv.PendingSteps(), 0);
  }
}

TEST(FormSelectFont, SizesShowAndSaveAsTheListAllows)
{
  struct Case {
    double Size;
    int32_t ShownIndex;  // -1: no entry
    double Saved;        // after OK without touching the list
  };
  // The list runs 8, 9, 10, 11, 12, 14 and on to 72 at index 15. A size of 13 shows index 5 and is
  // saved as 14; 7.6 shows index 0 and is saved as 8. OK therefore changes a size that is not in
  // the list even when the user touches nothing, while 80, which shows no entry, is kept.
  const Case cases[] = {
      {13, 5, 14},     // the first entry at least as large
      {12, 4, 12},     {7.6, 0, 8},  {72, 15, 72},
      {80, -1, 80},    // above the list: kept, nothing read at no index
      {72.4, 15, 72},  // rounds to 72
  };
  for (const Case& c : cases) {
    FontSetUnderTest f;
    f.Set.SetSize(c.Size);
    TfrmSelectFont dialog;
    TQELTestDriver drv;
    drv.ExpectModal(u"frmSelectFont", [&](TForm&) {
      EXPECT_EQ(dialog.GetLbSize()->GetItemIndex(), c.ShownIndex) << c.Size;
      // The dialog is ended directly, without a click, so no control is touched before the size is
      // written back.
      dialog.SetModalResult(mrOk);
    });
    EXPECT_TRUE(dialog.Execute(&f.Set));
    EXPECT_DOUBLE_EQ(f.Set.GetSize(), c.Saved) << c.Size;
  }
}

TEST(FormSelectFont, OkWritesTheFieldsAndCancelNothing)
{
  // One set serves all three dialogs below, and each starts from what the one before left in it,
  // so the blocks cannot change places.
  FontSetUnderTest f;
  f.Set.SetFontName(u"Carlito");
  f.Set.SetItalic(true);
  f.Set.SetColor(0x123456);
  f.Set.SetSize(11);
  f.Set.SetUnderline(zocuDouble);
  {
    TfrmSelectFont dialog;
    TQELTestDriver drv;
    drv.ExpectModal(u"frmSelectFont", [&](TForm& AForm) {
      EXPECT_EQ(dialog.GetLbFontName()->GetItems()[dialog.GetLbFontName()->GetItemIndex()], u"Carlito");
      EXPECT_TRUE(qelformtest::Ctl<TCheckBox>(AForm, u"cbItalic")->GetChecked());
      EXPECT_EQ(dialog.GetCbUnderline()->GetText(), u"Double");
      EXPECT_EQ(dialog.GetAccbColor()->GetColorRGB(), 0x123456u);
      TQELTestDriver::Click(AForm, u"cbBold");
      TQELTestDriver::Click(AForm, u"cbStrikeTrough");
      qelformtest::ClickListRow(AForm, u"lbSize", 6);  // 16
      TQELTestDriver::Click(AForm, u"btnClose");
    });
    // Bold, strike-through and size 16 were chosen in the script, yet closing without OK must
    // leave the set as it was.
    EXPECT_FALSE(dialog.Execute(&f.Set));
    EXPECT_FALSE(f.Set.GetBold());
    EXPECT_DOUBLE_EQ(f.Set.GetSize(), 11);
  }
  {
    TfrmSelectFont dialog;
    TQELTestDriver drv;
    drv.ExpectModal(u"frmSelectFont", [&](TForm& AForm) {
      TQELTestDriver::Click(AForm, u"cbBold");
      // The set starts out italic, so this click clears the box, and GetItalic is expected to be
      // false afterwards.
      TQELTestDriver::Click(AForm, u"cbItalic");
      TQELTestDriver::Click(AForm, u"cbStrikeTrough");
      qelformtest::ChooseCombo(AForm, u"cbUnderline", u"Wave");
      qelformtest::ClickListRow(AForm, u"lbSize", 6);  // 16
      // The automatic colour leaves the colour alone.
      dialog.GetAccbColor()->SetColor(QELColorPickerVcl::Xc12AutomaticColor());
      qelformtest::Retype(AForm, u"edSearchFont", u"liberation s");
      TQELTestDriver::Click(AForm, u"btnOk");
    });
    EXPECT_TRUE(dialog.Execute(&f.Set));
  }
  EXPECT_TRUE(f.Set.GetBold());
  EXPECT_FALSE(f.Set.GetItalic());
  EXPECT_TRUE(f.Set.GetStrikeThrough());
  EXPECT_EQ(f.Set.GetUnderline(), zocuWave);
  EXPECT_DOUBLE_EQ(f.Set.GetSize(), 16);
  EXPECT_EQ(f.Set.GetColor(), 0x123456u);
  // rfind from position 0 is a test for a prefix. The search takes the first family that contains
  // the text, and whether that is Sans or Serif depends on the fonts installed.
  EXPECT_EQ(f.Set.GetFontName().rfind(u"Liberation S", 0), 0u) << U8(f.Set.GetFontName());

  // No font selected: the name stays.
  TfrmSelectFont dialog;
  TQELTestDriver drv;
  drv.ExpectModal(u"frmSelectFont", [&](TForm& AForm) {
    // A search without a match leaves no row selected, and OK must then not read a name from the
    // list.
    qelformtest::Retype(AForm, u"edSearchFont", u"zzz no such font");
    TQELTestDriver::Click(AForm, u"btnOk");
  });
  const std::u16string before = f.Set.GetFontName();
  EXPECT_TRUE(dialog.Execute(&f.Set));
  EXPECT_EQ(f.Set.GetFontName(), before);
}

class FormSelectFontDoc : public qelformtest::FormDocFixture {};

// The font action: the main document's scratch set cleared, edited by the
// dialog, then applied to the selection.
TEST_F(FormSelectFontDoc, BoldFourteenPointRedReachesDocxAndLibreOfficePdf)
{
  Type(u"Plain start.\rBold red words\rPlain end.");
  // Positions count from 1 and the end lies behind the last character: the 14 characters of the
  // text give 1 to 15.
  Select(1, 1, 1, int32_t(std::u16string(u"Bold red words").size()) + 1);
  TQELCHPX* temp = Main()->GetTempCHPX();
  ASSERT_NE(temp, nullptr);
  // The scratch set is emptied first so that nothing left from earlier use is applied along with
  // the dialog's choices.
  temp->Clear();
  TfrmSelectFont dialog;
  TQELTestDriver drv;
  drv.ExpectModal(u"frmSelectFont", [&](TForm& AForm) {
    qelformtest::Retype(AForm, u"edSearchFont", u"Liberation Sans");
    TQELTestDriver::Click(AForm, u"cbBold");
    qelformtest::ClickListRow(AForm, u"lbSize", 5);  // 14
    dialog.GetAccbColor()->SetColor(QELColorPickerVcl::RGBColorToXc12(0xFF0000));
    TQELTestDriver::Click(AForm, u"btnOk");
  });
  ASSERT_TRUE(dialog.Execute(temp));
  EXPECT_EQ(drv.PendingSteps(), 0);
  // The command applies the scratch set to the selection, so it has to follow Execute, and the
  // selection made above must still stand.
  Ed()->CommandUI(zocFormatCHPX);

  const std::string docx = SaveDocx("font-dialog.docx");
  const std::string xml = Part(docx, "word/document.xml");
  const std::string rpr = "//*[local-name()='r'][*[local-name()='t'][contains(., 'Bold red')]]/*[local-name()='rPr']";
  EXPECT_EQ(XPath(xml, "count(" + rpr + "/*[local-name()='b'])"), "1");
  // The size is stored in half-points: 14 pt gives 28.
  EXPECT_EQ(XPath(xml, rpr + "/*[local-name()='sz']/@*[local-name()='val']"), "28");
  EXPECT_EQ(XPath(xml, rpr + "/*[local-name()='color']/@*[local-name()='val']"), "FF0000");
  EXPECT_EQ(XPath(xml, "count(//*[local-name()='r'][*[local-name()='t'][contains(., 'Plain')]]/*[local-name()='rPr']/*[local-name()='b'])"), "0");
  // The font name may stand in several attributes of rFonts, so any count but zero will do.
  EXPECT_NE(XPath(xml, "count(" + rpr + "/*[local-name()='rFonts']/@*[.='Liberation Sans'])"), "0");

  ASSERT_TRUE(qeltest::RequireProgram("soffice", "libreoffice-writer-nogui"));
  ASSERT_TRUE(qeltest::RequireProgram("pdffonts", "poppler-utils"));
  const std::vector<qeltest::ConvertedFile> pdf = qeltest::LibreOfficeConvert({docx}, "pdf");
  ASSERT_EQ(pdf.size(), 1u);
  ASSERT_TRUE(pdf[0].Ok()) << pdf[0].Error;
  // The table holds one font per row. The blank after "-Bold" in the check below makes it match a
  // face name that ends there, and not "-BoldItalic".
  const qeltest::ProgramResult fonts = qeltest::RunProgram({"pdffonts", pdf[0].Output});
  ASSERT_TRUE(fonts.Succeeded()) << fonts.Describe();
  // The bold run prints with a bold face; nothing was made italic.
  EXPECT_NE(fonts.Out.find("-Bold "), std::string::npos) << fonts.Out;
  EXPECT_EQ(fonts.Out.find("-Italic"), std::string::npos) << fonts.Out;
}

}  // namespace
