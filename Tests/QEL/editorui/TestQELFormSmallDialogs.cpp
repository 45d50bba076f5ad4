// The colour, paste special, insert table, options and preview dialogs,
// each run the way its editor action runs it, with the user scripted
// through the test driver.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "OracleSupport.h"
#include "Platform/IniFile.h"
#include "Platform/Linux/TestDriver_Linux.h"
#include "Platform/StringList.h"
#include "QEL/editor/TestQELWriterSupport.h"
#include "QEL/editorui/QELColorPickerVcl.h"
#include "QEL/editorui/QELFormColorPickerVcl.h"
#include "QEL/editorui/QELFormInsertTableVcl.h"
#include "QEL/editorui/QELFormOptionsVcl.h"
#include "QEL/editorui/QELFormPasteSpecialVcl.h"
#include "QEL/editorui/QELFormPreviewVcl.h"
#include "QEL/foundation/QELCharRun.h"
#include "QEL/foundation/QELFramework.h"
#include "QEL/foundation/QELUtils.h"
#include "QEL/windows/QELPreviewVcl.h"
#include "QEL/windows/QELVCL.h"
#include "TestSupport.h"

namespace {

// Widens byte by byte, which is right for ASCII text only; a character of several UTF-8 bytes
// would come out as several wrong units.
std::u16string SdU16(const std::string& AText) { return std::u16string(AText.begin(), AText.end()); }

// Centre of a cell of a swatch grid placed at (ALeft, ATop) on the form:
// columns every 18 pixels from x 2, the top row from y 2.
void SdClickSwatch(TForm& AForm, int32_t ALeft, int32_t ATop, int32_t ACol)
{
  // For column 5 of a grid at x 10 this gives 10 + 2 + 90 + 7 = 109, well inside the swatch that
  // starts at 102.
  TQELTestDriver::ClickAt(AForm, ALeft + 2 + 18 * ACol + 7, ATop + 9);
}

// ---- Colour dialog --------------------------------------------------------------------------

TEST(QELFormColorPicker, AnswersTheLastColourChosenOrAutomatic)
{
  // The scripts use two grids: the theme colours at (10, 30) and the standard colours at (10,
  // 150). The colour handed in is 0x123456, which no script chooses, so the cancelled case shows
  // that the variable is left alone, while OK without a click replaces it with the automatic
  // colour.
  const struct {
    const char* Name;
    std::function<void(TForm&)> Script;
    bool Ok;
    uint32_t Expected;
  } cases[] = {
      {"nothing clicked", [](TForm& f) { TQELTestDriver::Click(f, u"btnOK"); }, true, kQELAutomaticColor},
      {"theme accent 2",
       [](TForm& f) {
         SdClickSwatch(f, 10, 30, 5);
         // Choosing a swatch must clear the automatic box by itself, or OK would still answer the
         // automatic colour.
         EXPECT_FALSE(dynamic_cast<TCheckBox*>(TQELTestDriver::FindControl(f, u"cbAutoColor"))->GetChecked());
         TQELTestDriver::Click(f, u"btnOK");
       },
       true, 0xED7D31},
      {"theme, then standard red",
       [](TForm& f) {
         SdClickSwatch(f, 10, 30, 5);
         // The later click wins, even though it is made in the other grid.
         SdClickSwatch(f, 10, 150, 1);
         TQELTestDriver::Click(f, u"btnOK");
       },
       true, 0xFF0000},
      {"standard, then automatic checked again",
       [](TForm& f) {
         SdClickSwatch(f, 10, 150, 7);
         // Checking the box again overrides the swatch chosen before it.
         TQELTestDriver::Click(f, u"cbAutoColor");
         TQELTestDriver::Click(f, u"btnOK");
       },
       true, kQELAutomaticColor},
      {"cancelled", [](TForm& f) {
         SdClickSwatch(f, 10, 150, 1);
         TQELTestDriver::Click(f, u"btnCancel");
       },
       false, 0x123456},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    // A driver for each case, so that a step left over from one case cannot answer the dialog of
    // the next.
    TQELTestDriver drv;
    auto dlg = std::make_unique<TfrmQELColorPicker>();
    EXPECT_EQ(dlg->GetCaption(), u"Select Color");
    EXPECT_EQ(dlg->cbAutoColor->GetCaption(), u"Automatic color");
    drv.ExpectModal(u"frmQELColorPicker", c.Script);
    uint32_t color = 0x123456;
    EXPECT_EQ(dlg->Execute(color), c.Ok);
    EXPECT_EQ(color, c.Expected);
    EXPECT_EQ(drv.PendingSteps(), 0);
    // Cases that end in the automatic colour or in Cancel are left out, as they have no common
    // swatch colour to compare.
    if (c.Ok && c.Expected != kQELAutomaticColor) {
      // Both grids hold the colour (the theme grid answers it).
      EXPECT_EQ(QELColorPickerVcl::Xc12ColorToRGB(dlg->pickerStandard->GetExcelColor(), 0),
                QELColorPickerVcl::Xc12ColorToRGB(dlg->pickerTheme->GetExcelColor(), 0));
    }
  }
}

// ---- Paste special --------------------------------------------------------------------------

// A clipboard holding exactly the formats a test gives it.
class SdClipboard : public TQELClipboard {
 public:
  // Starts with no format held; a test switches on the ones it needs.
  TQELHasClipboardFormat Has{};
  std::u16string GetAsText() override { return {}; }
  void SetAsText(const std::u16string&) override {}
  std::unique_ptr<TStream> GetAsStreamBMP() override { return nullptr; }
  void SetAsStreamBMP(TStream&) override {}
  std::unique_ptr<TStream> GetAsStreamRTF() override { return nullptr; }
  void SetAsStreamRTF(TStream&) override {}
  std::unique_ptr<TStream> GetAsStreamWMF() override { return nullptr; }
  void SetAsStreamWMF(TStream&) override {}
  std::u16string GetAsHTML() override { return {}; }
  void SetAsHTML(const std::u16string&) override {}
  std::unique_ptr<TStream> GetAsStreamHTML() override { return nullptr; }
  void SetAsStreamHTML(TStream&) override {}
  std::unique_ptr<TStream> GetAsStreamText() override { return nullptr; }
  void SetAsStreamText(TStream&) override {}
  bool HasFormat(int32_t) override { return false; }
  bool HasFormat(const std::u16string&) override { return false; }
  // The only answer that depends on the test. The readers give back nothing and HasFormat always
  // says no, so the dialog's list has to come from this set.
  TQELHasClipboardFormat Formats() override { return Has; }
  bool IsInternal() override { return false; }
  void OpenRead() override {}
  void OpenWrite() override {}
  void Close() override {}
};

class SdClipboardSwap {
 public:
  // Puts the given clipboard in the global's place and remembers the old one. The destructor puts
  // it back, also when a failed assertion leaves the test early.
  explicit SdClipboardSwap(TQELClipboard* AClipboard) : FSaved(G_QELClipboard) { G_QELClipboard = AClipboard; }
  ~SdClipboardSwap() { G_QELClipboard = FSaved; }

 private:
  TQELClipboard* FSaved;
};

TEST(QELFormPasteSpecial, ListsHeldFormatsInOrderAndAnswersTheChosenOne)
{
  // The clipboard is declared before the swap and so destroyed after it: the global is restored
  // before the object it points to goes away.
  SdClipboard clip;
  SdClipboardSwap swap(&clip);
  // The formats are set with plain text first, yet the dialog is expected to list rich text first,
  // so the order is the dialog's own.
  clip.Has[acfText] = true;
  clip.Has[acfAnsiText] = true;
  clip.Has[acfRTF] = true;
  // The rows follow the dialog's order: 0 is rich text, 1 is Unicode text, 2 is plain text.
  const struct {
    const char* Name;
    int32_t Row;     // entry clicked (-1: none)
    bool Double;     // double-click instead of OK
    TQELClipboardFormat Expected;
  } cases[] = {{"rich text by OK", 0, false, acfRTF},
               {"plain text by double-click", 2, true, acfAnsiText},
               {"unicode text", 1, false, acfText},
               {"nothing chosen, cancelled", -1, false, acfNone}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TQELTestDriver drv;
    TfrmQELPasteSpecial dlg;
    drv.ExpectModal(u"frmQELPasteSpecial", [&](TForm& f) {
      auto* lb = dynamic_cast<TListBox*>(TQELTestDriver::FindControl(f, u"lbFormats"));
      std::vector<std::u16string> names;
      for (int32_t i = 0; i < lb->GetItems().Count(); ++i) names.push_back(lb->GetItems().GetStrings(i));
      EXPECT_EQ(names, (std::vector<std::u16string>{u"Rich Text Format", u"Unformatted Unicode Text",
                                                    u"Unformatted Text"}));
      auto* ok = dynamic_cast<TButton*>(TQELTestDriver::FindControl(f, u"btnOk"));
      EXPECT_FALSE(ok->GetEnabled()) << "OK waits for a chosen entry";
      if (c.Row < 0) {
        // The driver throws when told to click a disabled button, which proves that OK cannot be
        // used before an entry is chosen.
        EXPECT_THROW(TQELTestDriver::Click(f, u"btnOk"), EQELNoUIHost);
        TQELTestDriver::Click(f, u"btnCancel");
        return;
      }
      // ItemRect is relative to the list box, so the centre of the row is converted before it is
      // clicked.
      const TQELLinuxRect r = lb->ItemRect(c.Row);
      const TQELLinuxPoint p = lb->ClientToScreen({(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2});
      if (c.Double) {
        TQELTestDriver::DoubleClickAt(f, p.X, p.Y);
        // The double-click alone must choose the entry and close the dialog, so the script leaves
        // without pressing OK.
        return;
      }
      TQELTestDriver::ClickAt(f, p.X, p.Y);
      EXPECT_TRUE(ok->GetEnabled());
      TQELTestDriver::Click(f, u"btnOk");
    });
    EXPECT_EQ(dlg.Execute(), c.Expected);
    EXPECT_EQ(drv.PendingSteps(), 0);
  }
}

// ---- Insert table ---------------------------------------------------------------------------

TEST(QELFormInsertTable, TypedCountsAreClampedToTheUpDownRanges)
{
  // Columns are held to 1 to 20 and rows to 1 to 2000: 50 becomes 20, 2500 becomes 2000, and 0 and
  // -3 both become 1. Text without digits ends as the 4 shown at the start, "12x" is read as 12,
  // and a number too long for an integer ends at the upper limit instead of wrapping round.
  const struct {
    std::u16string Cols, Rows;  // typed (empty: left as shown)
    int32_t ExpCols, ExpRows;
  } cases[] = {{u"50", u"", 20, 4},
               {u"7", u"2500", 7, 2000},
               {u"0", u"-3", 1, 1},
               {u"abc", u"12x", 4, 12},
               {u"99999999999999999999999", u"", 20, 4},
               {u"", u"", 4, 4}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.Cols.begin(), c.Cols.end()) + " / " + std::string(c.Rows.begin(), c.Rows.end()));
    TQELTestDriver drv;
    TfrmInsertTable dlg;
    drv.ExpectModal(u"frmInsertTable", [&](TForm& f) {
      EXPECT_EQ(dynamic_cast<TEdit*>(TQELTestDriver::FindControl(f, u"edColumns"))->GetText(), u"4");
      if (!c.Cols.empty()) TQELTestDriver::TypeText(f, u"edColumns", c.Cols);
      if (!c.Rows.empty()) TQELTestDriver::TypeText(f, u"edRows", c.Rows);
      // The dialog is accepted with the Return key here, not with a click on OK, so the last typed
      // text must be taken over on this way too.
      TQELTestDriver::PressKey(f, VK_RETURN);
    });
    int32_t cols = 4, rows = 4;
    EXPECT_TRUE(dlg.Execute(cols, rows));
    EXPECT_EQ(cols, c.ExpCols);
    EXPECT_EQ(rows, c.ExpRows);
  }
}

TEST(QELFormInsertTable, AMillionPastedDigitsStayInRange)
{
  TQELTestDriver drv;
  TfrmInsertTable dlg;
  drv.ExpectModal(u"frmInsertTable", [](TForm& f) {
    // SetText puts the whole text in at once, as pasting does, and so goes past the typing of
    // single keys.
    dynamic_cast<TEdit*>(TQELTestDriver::FindControl(f, u"edColumns"))->SetText(std::u16string(1000000, u'7'));
    dynamic_cast<TEdit*>(TQELTestDriver::FindControl(f, u"edRows"))->SetText(u"-" + std::u16string(1000000, u'7'));
    TQELTestDriver::Click(f, u"btnOK");
  });
  int32_t cols = 4, rows = 4;
  EXPECT_TRUE(dlg.Execute(cols, rows));
  // Numbers far beyond the integer range must keep their sign: the positive one ends at the upper
  // limit 20, the negative one at the lower limit 1.
  EXPECT_EQ(cols, 20);
  EXPECT_EQ(rows, 1);
}

// The action's way: the answer goes to the editor as a table at the caret,
// saved and judged by xmllint.
class QELFormInsertTableDoc : public qelwritertest::WriterFixture {};

TEST_F(QELFormInsertTableDoc, FiftyColumnsTypedGiveATwentyColumnTable)
{
  Type(u"Before");
  TQELTestDriver drv;
  drv.ExpectModal(u"frmInsertTable", [](TForm& f) {
    TQELTestDriver::TypeText(f, u"edColumns", u"50");
    TQELTestDriver::TypeText(f, u"edRows", u"3");
    TQELTestDriver::Click(f, u"btnOK");
  });
  int32_t cols = 4, rows = 4;
  {
    // The inner block destroys the dialog before the editor gets the command; only the two counts
    // live on.
    TfrmInsertTable dlg;
    ASSERT_TRUE(dlg.Execute(cols, rows));
  }
  // The command gets the counts as the dialog answered them, so the 50 typed arrives here as 20.
  W->GetEditor()->CommandUI(zocInsertTableAtCaret, cols, rows);
  const std::string docx = SaveDocx("table.docx");
  std::string n;
  ASSERT_TRUE(qelwritertest::DocxXPath(docx, "word/document.xml",
                                       "count(//" + qelwritertest::L("tbl") + "/" + qelwritertest::L("tr") + ")", n));
  EXPECT_EQ(n, "3");
  // The cells are counted in the first row only; over the whole table the count would include all
  // three rows.
  ASSERT_TRUE(qelwritertest::DocxXPath(
      docx, "word/document.xml",
      "count(//" + qelwritertest::L("tbl") + "/" + qelwritertest::L("tr") + "[1]/" + qelwritertest::L("tc") + ")", n));
  EXPECT_EQ(n, "20");
}

// ---- Options --------------------------------------------------------------------------------

// What the options action does with the dialog's answer: save on OK only.
bool SdRunOptionsAction(TQELSysOptions& AOptions)
{
  TfrmQELOptions dlg;
  // Execute has already written the fields into AOptions when it answers true. Leaving here on
  // Cancel keeps the file from being written.
  if (!dlg.Execute(&AOptions)) return false;
  // The section name has to match the one SdConfigParserDump reads and the one the test loads
  // again.
  AOptions.Save(u"QELSettings");
  return true;
}

// The section as python3's configparser reads it, one "key=type:value" per
// line in file order (keys kept as written).
std::string SdConfigParserDump(const std::string& AIni)
{
  // Without optionxform=str the parser would turn the keys into lower case, and without
  // interpolation=None a percent sign in a path would be taken as a reference. getint raises an
  // error unless Units is a whole number, and the last line lists all keys, so an extra key or a
  // changed order shows up too.
  const std::string script =
      "import configparser,sys\n"
      "c=configparser.ConfigParser(interpolation=None)\n"
      "c.optionxform=str\n"
      "c.read(sys.argv[1],encoding='utf-8')\n"
      "s=c['QELSettings']\n"
      "print('SpellCheckerDLLPath=str:'+s.get('SpellCheckerDLLPath'))\n"
      "print('SpellCheckerDictPath=str:'+s.get('SpellCheckerDictPath'))\n"
      "print('SpellSelectedLanguage=str:'+s.get('SpellSelectedLanguage'))\n"
      "print('Units=int:'+str(s.getint('Units')))\n"
      "print('keys='+','.join(s.keys()))\n";
  // An error in the script, such as a missing section, ends python with a failure code and is
  // reported here.
  const qeltest::ProgramResult r = qeltest::RunProgram({qeltest::DebianPython(), "-c", script, AIni});
  EXPECT_TRUE(r.Succeeded()) << r.Describe();
  return r.Out;
}

TEST(QELFormOptions, OkSavesTheSectionConfigparserReads)
{
  ASSERT_TRUE(qeltest::RequireProgram(qeltest::DebianPython(), "python3"));
  const std::string ini = qeltest::TempDir() + "/options.ini";
  // Declared before the options that are given its address, so it outlives them.
  TIniFile file(SdU16(ini));
  TQELSysOptions opts;
  opts.SetIniFile(&file);
  // The order of adding is the order in the combo box: en_US is 0, which is shown as selected, and
  // fr_FR is 2, which the script chooses later.
  opts.GetSpellLanguages()->Add(u"en_US");
  opts.GetSpellLanguages()->Add(u"de_DE");
  opts.GetSpellLanguages()->Add(u"fr_FR");
  opts.SetSpellSelectedLanguage(u"en_US");
  opts.SetSpellCheckerDLLPath(u"/old/lib");
  TQELTestDriver drv;
  drv.ExpectModal(u"frmQELOptions", [](TForm& f) {
    auto* units = dynamic_cast<TComboBox*>(TQELTestDriver::FindControl(f, u"cbUnits"));
    std::vector<std::u16string> names;
    for (int32_t i = 0; i < units->GetItems().Count(); ++i) names.push_back(units->GetItems().GetStrings(i));
    EXPECT_EQ(names, (std::vector<std::u16string>{u"Points", u"Centimeters", u"Millimeters", u"Inches", u"Picas"}));
    EXPECT_EQ(units->GetItemIndex(), 1) << "centimetres by default";
    auto* lang = dynamic_cast<TComboBox*>(TQELTestDriver::FindControl(f, u"cbSpellLang"));
    EXPECT_EQ(lang->GetItemIndex(), 0);
    EXPECT_EQ(dynamic_cast<TEdit*>(TQELTestDriver::FindControl(f, u"edSpellDll"))->GetText(), u"/old/lib");
    // Browsing: the chosen file lands in the edit; a cancelled browse
    // leaves the other edit alone.
    TQELTestDriver::Click(f, u"btnSpellDll");
    // This browse is the cancelled one; the path is typed into the edit afterwards.
    TQELTestDriver::Click(f, u"btnSpellDict");
    TQELTestDriver::TypeText(f, u"edSpellDict", u"/usr/share/hunspell");
    // Entry 3 is "Inches", and the same number is expected in the file as Units=3.
    units->UserSelect(3);
    lang->UserSelect(2);
    TQELTestDriver::Click(f, u"btnOK");
  });
  // The answers for the two file dialogs are used in the order they are queued: the first for
  // btnSpellDll, the second for btnSpellDict. Both must be queued before the action runs, as the
  // dialogs open while the options form is still up.
  drv.ExpectOpenDialog(u"/opt/spell/libhunspell.so");
  drv.ExpectOpenDialog(u"");
  ASSERT_TRUE(SdRunOptionsAction(opts));
  EXPECT_EQ(drv.PendingSteps(), 0) << std::string(drv.PendingDescription().begin(), drv.PendingDescription().end());
  EXPECT_EQ(opts.GetUnits(), asoduInches);
  EXPECT_EQ(SdConfigParserDump(ini),
            "SpellCheckerDLLPath=str:/opt/spell/libhunspell.so\n"
            "SpellCheckerDictPath=str:/usr/share/hunspell\n"
            "SpellSelectedLanguage=str:fr_FR\n"
            "Units=int:3\n"
            "keys=SpellCheckerDLLPath,SpellCheckerDictPath,SpellSelectedLanguage,Units\n");
  // Read back by the options themselves.
  TQELSysOptions again;
  again.SetIniFile(&file);
  again.Load(u"QELSettings");
  EXPECT_EQ(again.GetUnits(), asoduInches);
  EXPECT_EQ(again.GetSpellCheckerDLLPath(), u"/opt/spell/libhunspell.so");
}

TEST(QELFormOptions, CancelLeavesOptionsAndFileUntouched)
{
  const std::string ini = qeltest::TempDir() + "/cancel.ini";
  TIniFile file(SdU16(ini));
  TQELSysOptions opts;
  opts.SetIniFile(&file);
  opts.SetSpellCheckerDictPath(u"/dict");
  TQELTestDriver drv;
  drv.ExpectModal(u"frmQELOptions", [](TForm& f) {
    TQELTestDriver::TypeText(f, u"edSpellDict", u"/elsewhere");
    dynamic_cast<TComboBox*>(TQELTestDriver::FindControl(f, u"cbUnits"))->UserSelect(0);
    // Escape has to act as Cancel: the edits made just before are dropped.
    TQELTestDriver::PressKey(f, VK_ESCAPE);
  });
  EXPECT_FALSE(SdRunOptionsAction(opts));
  EXPECT_EQ(opts.GetSpellCheckerDictPath(), u"/dict");
  EXPECT_EQ(opts.GetUnits(), asoduCentimeters);
  // The file did not exist at the start, so its absence shows that neither creating the TIniFile
  // nor the cancelled action wrote to it.
  EXPECT_FALSE(std::filesystem::exists(ini)) << "no file written";
}

TEST(QELFormOptions, NoLanguageChosenKeepsTheStoredOne)
{
  TQELSysOptions opts;
  opts.GetSpellLanguages()->Add(u"en_US");
  opts.SetSpellSelectedLanguage(u"xx_YY");  // not in the list
  TQELTestDriver drv;
  drv.ExpectModal(u"frmQELOptions", [](TForm& f) {
    // The stored language is not among those offered, so no entry is selected.
    EXPECT_EQ(dynamic_cast<TComboBox*>(TQELTestDriver::FindControl(f, u"cbSpellLang"))->GetItemIndex(), -1);
    TQELTestDriver::Click(f, u"btnOK");
  });
  TfrmQELOptions dlg;
  EXPECT_TRUE(dlg.Execute(&opts));
  // OK with no entry selected must not replace the stored language, or opening the dialog once
  // would lose it.
  EXPECT_EQ(opts.GetSpellSelectedLanguage(), u"xx_YY");
}

// ---- Preview --------------------------------------------------------------------------------

class QELFormPreviewDoc : public qelwritertest::WriterFixture {};

TEST_F(QELFormPreviewDoc, PrintsTheShownDocumentAndRunsThePrinterDialog)
{
  ASSERT_TRUE(qeltest::RequireProgram("pdfinfo", "poppler-utils"));
  // Four pages: every paragraph after the typed first one starts with a
  // page break.
  Type(u"First page");
  for (int i = 2; i <= 4; ++i) {
    TQELLogPara* p = Main()->AppendPara();
    // The break has to come before the text in the paragraph, so that the text lands on the new
    // page. Three such paragraphs after the first page make four pages.
    p->GetCharRuns()->AddBreak(acrbtPageBreak);
    p->GetCharRuns()->Add()->SetText(i == 4 ? u"Last page" : u"Middle page");
  }
  const std::string pdf = qeltest::TempDir() + "/preview-print.pdf";
  TQELPrinterVcl printer;
  printer.SetOutput(TQELPrinterVcl::TOutput::otPDF);
  printer.SetFileName(SdU16(pdf));
  // The global printer is exchanged by hand and put back after Execute. The checks in between are
  // EXPECTs, which do not leave the test, so the restoring line is reached; an ASSERT placed there
  // could leave the global pointing to a dead printer.
  TQELPrinter* saved = G_QELPrinter;
  G_QELPrinter = &printer;
  TQELTestDriver drv;
  TFrmPreview dlg;
  drv.ExpectModal(u"FrmPreview", [&](TForm& f) {
    EXPECT_EQ(dlg.GetPreview()->GetDocument(), Main());
    EXPECT_EQ(dlg.GetPreview()->GetParent(), &dlg);
    TQELTestDriver::Click(f, u"btnPrinterSetup");
    // Prints through the exchanged global printer, and so into the PDF file that is examined
    // below.
    TQELTestDriver::Click(f, u"btnPrint");
    TQELTestDriver::Click(f, u"btnClose");
  });
  // Queued behind the preview's own script: it answers the dialog that btnPrinterSetup opens while
  // the preview is still showing.
  drv.ExpectDialog(u"Print", false);
  dlg.Execute(Main());
  G_QELPrinter = saved;
  EXPECT_EQ(drv.PendingSteps(), 0);
  EXPECT_EQ(dlg.GetPreview()->GetDocument(), nullptr) << "the document is only borrowed";
  const qeltest::ProgramResult info = qeltest::RunProgram({"pdfinfo", pdf});
  ASSERT_TRUE(info.Succeeded()) << info.Describe();
  // The line break in front makes sure that the word stands at the start of a line. The match is 7
  // characters long, so at + 7 is just behind the colon, and atoi skips the blanks before the
  // number.
  const size_t at = info.Out.find("\nPages:");
  ASSERT_NE(at, std::string::npos) << info.Out;
  EXPECT_EQ(std::atoi(info.Out.c_str() + at + 7), 4) << info.Out;
  ASSERT_TRUE(qeltest::RequireProgram("pdftotext", "poppler-utils"));
  // Only page 4 is extracted, so the test shows that the last paragraph is on that page and not
  // merely somewhere in the file.
  const qeltest::ProgramResult text = qeltest::RunProgram({"pdftotext", "-f", "4", "-l", "4", pdf, "-"});
  ASSERT_TRUE(text.Succeeded()) << text.Describe();
  EXPECT_NE(text.Out.find("Last page"), std::string::npos) << text.Out;
}

}  // namespace
