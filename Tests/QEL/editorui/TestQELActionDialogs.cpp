// The dialog, file, printing and view actions on a document in the editor,
// the user scripted through the test driver and outside programs judging
// the results: the encrypted DOCX is opened by msoffcrypto-tool, the
// printed PDF counted by pdfinfo, the spell-check loop compared with
// hunspell -a.
#include "QEL/editorui/QELActions_Dialogs.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "OracleSupport.h"
#include "Platform/Component.h"
#include "Platform/IniFile.h"
#include "Platform/Linux/Messages_Linux.h"
#include "Platform/Linux/StdCtrls_Linux.h"
#include "Platform/Linux/TestDriver_Linux.h"
#include "Platform/StringList.h"
#include "QEL/editor/QELSpellCheck.h"
#include "QEL/editorui/QELFormRevisionPaneVcl.h"
#include "QEL/foundation/QELCHP.h"
#include "QEL/foundation/QELFramework.h"
#include "QEL/foundation/QELUtils.h"
#include "QEL/document/QELLogPhyPosition.h"
#include "QEL/layout/QELGDIAbstract.h"
#include "QEL/windows/QELVCL.h"
#include "TestQELFormSupport.h"

namespace {

// Puts one runner of the dialog table in place for a test.
class AdRunnerSwap {
 public:
  // The dialog table is one shared object reached by reference, so tests overwrite single runners
  // in place. This copy of the whole table brings them all back, also when an ASSERT leaves the
  // test early.
  AdRunnerSwap() : FSaved(QELActionDialogs()) {}
  ~AdRunnerSwap() { QELActionDialogs() = FSaved; }
  AdRunnerSwap(const AdRunnerSwap&) = delete;
  AdRunnerSwap& operator=(const AdRunnerSwap&) = delete;

 private:
  TQELActionDialogs FSaved;
};

// Puts a printer into G_QELPrinter for one test.
class AdPrinterSwap {
 public:
  // Only the pointer is kept, nothing is owned. Declare the printer before the swap: locals go in
  // reverse order, so the global is put back before the printer it points to is destroyed.
  explicit AdPrinterSwap(TQELPrinter* APrinter) : FSaved(G_QELPrinter) { G_QELPrinter = APrinter; }
  ~AdPrinterSwap() { G_QELPrinter = FSaved; }
  AdPrinterSwap(const AdPrinterSwap&) = delete;
  AdPrinterSwap& operator=(const AdPrinterSwap&) = delete;

 private:
  TQELPrinter* FSaved;
};

// hunspell -a's verdict on one word: misspelt, and its suggestions.
struct AdHunspellWord {
  std::string Word;
  // Stays empty for a word hunspell rejects without having a proposal.
  std::vector<std::string> Suggestions;
};

// The misspelt words of AText (one line) in order, by hunspell -a.
std::vector<AdHunspellWord> AdHunspellMisspelt(const std::string& AText)
{
  qeltest::ProgramOptions opt;
  // In pipe mode a leading ^ makes hunspell take the rest of the line as text, so no first
  // character of AText can be read as a command.
  opt.Stdin = "^" + AText + "\n";
  const qeltest::ProgramResult r = qeltest::RunProgram({"hunspell", "-a", "-d", "en_US"}, opt);
  // An EXPECT, because ASSERT macros need a function that returns void. After a failed run the
  // caller gets whatever could be parsed, so it has to check the size itself.
  EXPECT_TRUE(r.Succeeded()) << r.Describe();
  std::vector<AdHunspellWord> out;
  size_t start = 0;
  while (start < r.Out.size()) {
    size_t end = r.Out.find('\n', start);
    if (end == std::string::npos) end = r.Out.size();
    const std::string line = r.Out.substr(start, end - start);
    start = end + 1;
    // Lines starting with & are misspelt words with suggestions, those with # have none. The
    // banner, the marks for correct words and the empty line that ends the answer are skipped.
    if (line.empty() || (line[0] != '&' && line[0] != '#')) continue;
    AdHunspellWord w;
    // The word starts at index 2 and ends at the next space: in "& wrods 2 16: words, rods" that
    // space is at 7, so five characters are taken.
    const size_t wordEnd = line.find(' ', 2);
    w.Word = line.substr(2, wordEnd - 2);
    const size_t colon = line.find(": ");
    if (line[0] == '&' && colon != std::string::npos) {
      std::string rest = line.substr(colon + 2);
      size_t p = 0;
      // Splits at ", ". For "words, rods" the first piece ends at 5 and p moves to 7. The second
      // finds no separator, ends at 11 and sets p to 13, past the size, which ends the loop.
      while (p <= rest.size()) {
        size_t q = rest.find(", ", p);
        if (q == std::string::npos) q = rest.size();
        w.Suggestions.push_back(rest.substr(p, q - p));
        p = q + 2;
      }
    }
    out.push_back(w);
  }
  return out;
}

// Fixture with one action of each kind on the form. The first name given to OnForm is the one the
// tests later pass to Find, the second is the class to create.
class AdActions : public qelformtest::FormDocFixture {
 public:
  AdActions()
  {
    OnForm(u"ActEncrypt", u"TQELActionEncrypt");
    OnForm(u"ActPrint", u"TQELActionPrint");
    OnForm(u"ActSpell", u"TQELActionSpellCheck");
    OnForm(u"ActTable", u"TQELActionInsertTable");
    OnForm(u"ActLink", u"TQELActionHyperlink");
    OnForm(u"ActPane", u"TQELActionRevReviewingPane");
    OnForm(u"ActMargins", u"TQELActionShowMargins");
    OnForm(u"ActRuler", u"TQELActionShowRuler");
    OnForm(u"ActZoom100", u"TQELActionZoom100");
    OnForm(u"ActOpen", u"TQELActionFileOpen");
    OnForm(u"ActFont", u"TQELActionFontProps");
    OnForm(u"ActFontColor", u"TQELActionFontColorDialog");
    OnForm(u"ActOptions", u"TQELActionOptions");
  }
  // Holds the scripted answers to dialogs. A step is queued before the action runs, because
  // Execute returns only once its dialog has closed. PendingSteps() of 0 afterwards proves that
  // each expected dialog really came up.
  TQELTestDriver Drv;
};

}  // namespace

TEST_F(AdActions, EncryptAsksForAMaskedPasswordWithoutProposalsAndTheSavedDocxOpensWithIt)
{
  ASSERT_TRUE(qeltest::RequireProgram("msoffcrypto-tool", "python3-msoffcrypto-tool"));
  Type(u"Secret minutes of the meeting");
  Drv.ExpectModal(u"frmTextInput", [](TForm& f) {
    EXPECT_EQ(f.GetCaption(), u"Encrypt");
    EXPECT_EQ(qelformtest::Ctl<TLabel>(f, u"lblPrompt")->GetCaption(), u"Password for Encryption");
    auto* value = qelformtest::Ctl<TComboBox>(f, u"cbValue");
    EXPECT_NE(value->GetPasswordChar(), char16_t(0));
    // The drop-down must propose nothing, as a list of earlier entries would reveal passwords.
    EXPECT_EQ(value->GetItems().Count(), 0);
    EXPECT_EQ(value->GetText(), u"");
    qelformtest::Retype(f, u"cbValue", u"Tr0ub4dor&3");
    // GetText gives the real value while DisplayText is what the user sees, so the typed
    // characters must be missing from the latter.
    EXPECT_EQ(value->DisplayText().find(u"Tr0ub"), std::u16string::npos);
    TQELTestDriver::Click(f, u"btnOK");
  });
  EXPECT_TRUE(Find<TQELActionEncrypt>(u"ActEncrypt")->Execute());
  EXPECT_EQ(Drv.PendingSteps(), 0);
  EXPECT_EQ(Writer->GetPassword(), u"Tr0ub4dor&3");

  const std::string path = SaveDocx("secret.docx");
  // An encrypted package is a compound file, not a zip.
  EXPECT_EQ(qeltest::ReadFile(path).substr(0, 4), std::string("\xD0\xCF\x11\xE0", 4));
  const std::string plain = qeltest::TempDir() + "/plain.docx";
  // The wrong password is tried first: without this failure, the success below would not show that
  // the password matters.
  const qeltest::ProgramResult wrong = qeltest::RunProgram({"msoffcrypto-tool", "-p", "wrong", path, plain});
  EXPECT_FALSE(wrong.Succeeded());
  const qeltest::ProgramResult ok = qeltest::RunProgram({"msoffcrypto-tool", "-p", "Tr0ub4dor&3", path, plain});
  ASSERT_TRUE(ok.Succeeded()) << ok.Describe();
  EXPECT_EQ(XPath(Part(plain, "word/document.xml"), "normalize-space(" + Path("body/p") + ")"),
            "Secret minutes of the meeting");

  // The current password is the value shown next time; cancel keeps it.
  Drv.ExpectModal(u"frmTextInput", [](TForm& f) {
    EXPECT_EQ(qelformtest::Ctl<TComboBox>(f, u"cbValue")->GetText(), u"Tr0ub4dor&3");
    qelformtest::Retype(f, u"cbValue", u"other");
    TQELTestDriver::Click(f, u"btnCancel");
  });
  // A cancelled password dialog makes the action answer false, and the text retyped before the
  // cancel is dropped.
  EXPECT_FALSE(Find<TQELActionEncrypt>(u"ActEncrypt")->Execute());
  EXPECT_EQ(Writer->GetPassword(), u"Tr0ub4dor&3");
  // The action keeps no form (and so no copy of the password) behind.
  EXPECT_EQ(Find<TQELActionEncrypt>(u"ActEncrypt")->ComponentCount(), 0);
}

TEST_F(AdActions, PrintWritesAsManyPdfPagesAsTheEngineLaysOut)
{
  ASSERT_TRUE(qeltest::RequireProgram("pdfinfo", "poppler-utils"));
  // Short lines, enough for a few pages.
  for (int i = 0; i < 120; ++i) Type(u"Line\r");
  Ed()->UpdateUI();
  // Counted before printing, since printing lays the document out again for the printer. With at
  // least two pages, a printer that always writes a single page cannot pass.
  const int32_t pages = Main()->GetPages()->Count();
  ASSERT_GE(pages, 2);
  TQELPrinterVcl printer;
  printer.SetOutput(TQELPrinterVcl::TOutput::otPDF);
  const std::string pdf = qeltest::TempDir() + "/printed.pdf";
  printer.SetFileName(U16(pdf));
  AdPrinterSwap swap(&printer);
  EXPECT_TRUE(Find<TQELActionPrint>(u"ActPrint")->Execute());
  const qeltest::ProgramResult info = qeltest::RunProgram({"pdfinfo", pdf});
  ASSERT_TRUE(info.Succeeded()) << info.Describe();
  // The newline ties the match to the start of a line. It and "Pages:" make seven characters,
  // hence at + 7 below; stoi skips the blanks and stops after the digits.
  const size_t at = info.Out.find("\nPages:");
  ASSERT_NE(at, std::string::npos);
  EXPECT_EQ(std::stoi(info.Out.substr(at + 7)), pages);
}

// Printing lays the editor's document out for the printer; the view must
// show it (and take clicks) as laid out on the screen again afterwards.
TEST_F(AdActions, AfterPrintingTheViewPaintsAndHitTestsTheScreenLayout)
{
  for (int i = 0; i < 60; ++i) Type(u"Printed line " + U16(std::to_string(i)) + u"\r");
  Ed()->UpdateUI();
  // Looks every row up afresh on each call, because a new layout may replace the row objects. Only
  // the first row of each of the 60 typed paragraphs is compared, not the empty one after the last
  // return.
  auto lines = [&] {
    std::vector<std::pair<double, double>> out;
    for (int32_t i = 0; i < 60; ++i) {
      const TQELPhyRow* row = Para(i)->GetRows()->GetItems(0);
      out.emplace_back(row->GetX(), row->FY);
    }
    return out;
  };
  // The reference positions have to be taken before the first print, while the screen layout is
  // the only one there has been.
  const auto screen = lines();
  const int32_t pages = Main()->GetPages()->Count();
  ASSERT_GE(pages, 2);
  TQELPrinterVcl printer;
  printer.SetOutput(TQELPrinterVcl::TOutput::otPDF);
  printer.SetFileName(U16(qeltest::TempDir() + "/printed-view.pdf"));
  AdPrinterSwap swap(&printer);
  ASSERT_TRUE(Find<TQELActionPrint>(u"ActPrint")->Execute());
  // The window is painted again (the menu that ran the action closes).
  Writer->RepaintUI();
  EXPECT_EQ(lines(), screen) << "the lines are where the screen layout puts them";
  EXPECT_EQ(Main()->GetPages()->Count(), pages);
  // A click on a line of the second page puts the caret on it.
  TQELLogPos at;
  // Character positions start at 1, so this is the place before the first letter of the line with
  // index 50.
  at.Assign(Para(50), 1);
  TQELPhyPage* page = Main()->GetPages()->FindPage(&at);
  ASSERT_NE(page, nullptr);
  const TQELPhyRow* row = Para(50)->GetRows()->GetItems(0);
  // Row coordinates are relative to the page, so the page's absolute offset is added. One unit to
  // the right and two above FY puts the point inside the line, near its first letter.
  const int32_t x = int32_t(page->FAbsCX1 + row->GetX() + 1), y = int32_t(page->FAbsCY1 + row->FY - 2);
  // Printed a second time, and this time without a repaint before the click. The mouse must
  // therefore meet the screen layout straight after printing, at coordinates worked out before it.
  ASSERT_TRUE(Find<TQELActionPrint>(u"ActPrint")->Execute());
  Ed()->MouseCommand(zocMouseDown, ssLeft, x, y);
  Ed()->MouseCommand(zocMouseUp, ssLeft, x, y);
  EXPECT_EQ(Ed()->GetFocusDoc()->GetCaretPos()->FPara, Para(50));
  EXPECT_EQ(Ed()->GetFocusDoc()->GetCaretPos()->FCharPos, 1);
}

TEST_F(AdActions, SpellCheckLoopChangesIgnoresAndStopsAtCancelAsHunspellSees)
{
  ASSERT_TRUE(qeltest::RequireProgram("hunspell", "hunspell"));
  const std::string text = "Thiss sentense has wrods and mistaks";
  const std::vector<AdHunspellWord> judged = AdHunspellMisspelt(text);
  // Thiss, sentense, wrods and mistaks. Four are needed: three get a dialog each, and the fourth
  // shows that cancelling ends the loop.
  ASSERT_EQ(judged.size(), 4u);
  ASSERT_FALSE(judged[0].Suggestions.empty());
  Type(U16(text));
  PlaceCaret(0, 1);
  Writer->GetSysOptions()->SetSpellSelectedLanguage(u"en_US");
  // Change the first word to its second suggestion, ignore the second,
  // cancel at the third: the fourth is never shown.
  const size_t pick = judged[0].Suggestions.size() > 1 ? 1 : 0;
  // Taking the second suggestion where there is one shows that the chosen row is used and not
  // simply the first. The index is reused below to build the expected text.
  std::vector<std::string> shown;
  auto expectWord = [&](size_t AIndex, const std::u16string& AButton) {
    // The step runs later, inside Execute, when the parameters of expectWord are gone. They are
    // therefore captured by value, while shown, judged and pick live until the end of the test and
    // can be captured by reference.
    Drv.ExpectModal(u"frmSpellCheck", [&, AIndex, AButton](TForm& f) {
      shown.push_back(U8(qelformtest::Ctl<TLabel>(f, u"lblMissSpelled")->GetCaption()));
      auto* list = qelformtest::Ctl<TListBox>(f, u"lbSuggestions");
      std::vector<std::string> got;
      for (int32_t i = 0; i < list->GetItems().Count(); ++i) got.push_back(U8(list->GetItems().GetStrings(i)));
      EXPECT_EQ(got, judged[AIndex].Suggestions) << judged[AIndex].Word;
      // Change starts disabled and needs a chosen suggestion, so the row is clicked before the
      // button.
      EXPECT_FALSE(qelformtest::Ctl<TButton>(f, u"btnChange")->GetEnabled());
      if (AButton == u"btnChange") qelformtest::ClickListRow(f, u"lbSuggestions", int32_t(pick));
      TQELTestDriver::Click(f, AButton);
    });
  };
  expectWord(0, u"btnChange");
  expectWord(1, u"btnIgnore");
  expectWord(2, u"btnCancel");
  // The action answers true even though its last dialog is cancelled. The change already made to
  // the first word stays.
  EXPECT_TRUE(Find<TQELActionSpellCheck>(u"ActSpell")->Execute());
  EXPECT_EQ(Drv.PendingSteps(), 0);
  EXPECT_EQ(shown, (std::vector<std::string>{judged[0].Word, judged[1].Word, judged[2].Word}));
  std::string expected = text;
  // Only the first word differs from the typed text. It starts at offset 0, so its own length is
  // the range to replace; the ignored and the cancelled word stay as typed.
  expected.replace(0, judged[0].Word.size(), judged[0].Suggestions[pick]);
  EXPECT_EQ(U8(Para(0)->GetPlainText()), expected);
  EXPECT_EQ(Main()->GetSelections()->Count(), 0);
}

TEST_F(AdActions, SpellCheckWithoutDictionariesFailsBeforeSelectingAnything)
{
  Type(u"Some text");
  PlaceCaret(0, 3);
  // The temporary directory serves as a dictionary path without an en_US dictionary in it.
  Writer->GetSysOptions()->SetSpellCheckerDictPath(U16(qeltest::TempDir()));
  Writer->GetSysOptions()->SetSpellSelectedLanguage(u"en_US");
  try {
    Find<TQELActionSpellCheck>(u"ActSpell")->Execute();
    // Reached only if Execute returns normally. Catching by hand, unlike EXPECT_THROW, lets the
    // message be compared too.
    ADD_FAILURE() << "no exception";
  } catch (const QELException& e) {
    EXPECT_EQ(e.Message(), u"Spell checker not ready. Please check dictionaies");
  }
  EXPECT_EQ(Main()->GetSelections()->Count(), 0);
  // An empty driver log means no dialog was shown before the exception.
  EXPECT_EQ(Drv.Log().size(), 0u);
}

TEST_F(AdActions, InsertTableStartsAtFourByFour)
{
  AdRunnerSwap keep;
  std::vector<std::pair<int32_t, int32_t>> offered;
  // Columns come before rows, and both are passed by reference: they bring in the proposal and
  // take back the answer. Using 3 and 2 instead of equal numbers exposes a mix-up, as the file
  // must have two rows of three cells.
  QELActionDialogs().InsertTable = [&](TComponent*, int32_t& ACols, int32_t& ARows) {
    offered.push_back({ACols, ARows});
    ACols = 3;
    ARows = 2;
    return true;
  };
  Type(u"Before");
  EXPECT_TRUE(Find<TQELActionInsertTable>(u"ActTable")->Execute());
  ASSERT_EQ(offered.size(), 1u);
  EXPECT_EQ(offered[0], (std::pair<int32_t, int32_t>{4, 4}));
  const std::string xml = Part(SaveDocx("table.docx"), "word/document.xml");
  EXPECT_EQ(XPath(xml, "count(" + Path("tbl/tr") + ")"), "2");
  // The parentheses make [1] pick the first row of the whole result and not the first in each
  // table. Matching by local-name() avoids having to bind the namespace prefix.
  EXPECT_EQ(XPath(xml, "count((" + Path("tbl/tr") + ")[1]/*[local-name()='tc'])"), "3");
}

TEST_F(AdActions, HyperlinkSelectsTheWordAtTheCaretOnlyWhileTheDialogIsOpen)
{
  AdRunnerSwap keep;
  std::u16string seen;
  bool answer = false;
  QELActionDialogs().Hyperlink = [&](TComponent*, TQELLogDocEditor* ADoc) {
    // Runs while the dialog would be open. Any number of selections other than one gives "?",
    // which matches neither expected word.
    seen = ADoc->GetSelections()->Count() == 1 ? ADoc->GetSelections()->Last()->GetPlainText() : u"?";
    return answer;
  };
  Type(u"visit the website today");
  // "website" takes positions 11 to 17, so 12 lies between its first two letters and the whole
  // word has to be found from inside it.
  PlaceCaret(0, 12);
  EXPECT_FALSE(Find<TQELActionHyperlink>(u"ActLink")->Execute());
  EXPECT_EQ(seen, u"website");
  EXPECT_EQ(Main()->GetSelections()->Count(), 0);
  // A selection made by the user stays.
  Select(0, 1, 0, 6);
  // The runner captured answer by reference, so this changes its next result without installing it
  // again.
  answer = true;
  EXPECT_TRUE(Find<TQELActionHyperlink>(u"ActLink")->Execute());
  EXPECT_EQ(seen, u"visit");
  EXPECT_EQ(Main()->GetSelections()->Count(), 1);
}

TEST_F(AdActions, TheReviewingPaneOpensAndThenCloses)
{
  AdRunnerSwap keep;
  int opened = 0, closed = 0;
  bool open = false;
  TQELLogDocEditor* doc = nullptr;
  // The three runners share the flag open and so imitate a real pane. The action has to ask this
  // one to decide between showing and closing.
  QELActionDialogs().RevisionPaneOpen = [&] { return open; };
  QELActionDialogs().RevisionPaneClose = [&] { ++closed; open = false; };
  QELActionDialogs().RevisionPaneShow = [&](TComponent*, TIniFile*, TQELLogDocEditor* ADoc, std::function<void()>) {
    ++opened;
    open = true;
    doc = ADoc;
  };
  auto* pane = Find<TQELActionRevReviewingPane>(u"ActPane");
  EXPECT_TRUE(pane->Execute());
  EXPECT_EQ(std::make_pair(opened, closed), std::make_pair(1, 0));
  EXPECT_EQ(doc, Main());
  EXPECT_TRUE(pane->Execute());
  // The second execution must close without showing again, so opened stays at 1.
  EXPECT_EQ(std::make_pair(opened, closed), std::make_pair(1, 1));
}

// Accepting or rejecting a change in the pane changes the document: the
// writer learns that it has unsaved changes (Exit asks), as the ribbon's
// Accept All and Reject All make it.
TEST_F(AdActions, AcceptingOrRejectingInThePaneMarksTheDocumentModified)
{
  Writer->LoadFromFile(qeltest::DataPath16("corpus-extra/docx/poi-delins.docx"));
  ASSERT_FALSE(Writer->GetModified());
  ASSERT_TRUE(Find<TQELActionRevReviewingPane>(u"ActPane")->Execute());
  ASSERT_NE(G_FrmRevisionPane, nullptr);
  TfrmQELRevisionPane* pane = G_FrmRevisionPane;
  QELLinuxProcessMessages();
  // Both buttons work on the same loaded document, so it must hold at least two changes: one has
  // to be left in the list after the accept.
  for (const std::u16string button : {u"btnAccept", u"btnReject"}) {
    ASSERT_GT(pane->lbRev->GetItems().Count(), 0) << U8(button);
    // Cleared in each round, otherwise the mark left by the accept would let the reject pass
    // without doing anything.
    Writer->SetModified(false);
    qelformtest::ClickListRow(*pane, u"lbRev", 0);
    EXPECT_FALSE(Writer->GetModified()) << "showing a change changes nothing";
    TQELTestDriver::Click(*pane, button);
    QELLinuxProcessMessages();
    EXPECT_TRUE(Writer->GetModified()) << U8(button);
  }
  pane->Close();
  QELLinuxProcessMessages();
  // Checked after the messages have been processed, so that a release put off by Close has
  // happened.
  EXPECT_EQ(G_FrmRevisionPane, nullptr);

  for (const TQELCommand cmd : {zocRevisionAcceptAll, zocRevisionRejectAll}) {
    // Loaded again for each command, because accepting all changes leaves none to reject and also
    // leaves the document modified.
    Writer->LoadFromFile(qeltest::DataPath16("corpus-extra/docx/poi-delins.docx"));
    ASSERT_FALSE(Writer->GetModified());
    Ed()->CommandUI(cmd);
    EXPECT_TRUE(Writer->GetModified()) << int(cmd);
  }
}

TEST_F(AdActions, ViewSwitchesFollowCheckedAndZoomGoesToOneHundred)
{
  auto* margins = Find<TQELActionShowMargins>(u"ActMargins");
  const bool before = Ed()->GetShowMargins();
  // Execute flips Checked and applies the new value to the view. The mark must start equal to the
  // editor's state, or the first execution would set the state the view already has.
  margins->SetChecked(before);
  EXPECT_TRUE(margins->Execute());
  EXPECT_EQ(Ed()->GetShowMargins(), !before);
  EXPECT_EQ(margins->Checked(), !before);
  EXPECT_TRUE(margins->Execute());
  EXPECT_EQ(Ed()->GetShowMargins(), before);

  auto* ruler = Find<TQELActionShowRuler>(u"ActRuler");
  // Here nothing is set up first: the ruler action must show the writer's state by itself.
  EXPECT_EQ(ruler->Checked(), Writer->GetRulersVisible());
  const bool rulers = Writer->GetRulersVisible();
  ruler->Execute();
  EXPECT_EQ(Writer->GetRulersVisible(), !rulers);
  ruler->Execute();
  EXPECT_EQ(Writer->GetRulersVisible(), rulers);

  // Moves the zoom away from 1.0 first, so that the check below can fail.
  Ed()->CommandUI(zocControlZoom, 1.5);
  EXPECT_TRUE(Find<TQELActionZoom100>(u"ActZoom100")->Execute());
  EXPECT_DOUBLE_EQ(Ed()->GetGDI()->FZoom, 1.0);
}

TEST_F(AdActions, FileOpenLoadsTheChosenFileAndACancelChangesNothing)
{
  Type(u"Saved text");
  const std::string path = SaveDocx("open-me.docx");
  // Replaces the text after saving, so that the editor and the file differ and a load can be told
  // from no load.
  Ed()->CommandUI(zocSelectAll);
  Type(u"Replaced");
  // An empty name stands for a cancelled dialog. The action still answers true, so the unchanged
  // text is what shows that nothing was loaded.
  Drv.ExpectOpenDialog(u"");
  EXPECT_TRUE(Find<TQELActionFileOpen>(u"ActOpen")->Execute());
  EXPECT_EQ(Para(0)->GetPlainText(), u"Replaced");
  Drv.ExpectOpenDialog(U16(path));
  EXPECT_TRUE(Find<TQELActionFileOpen>(u"ActOpen")->Execute());
  EXPECT_EQ(Drv.PendingSteps(), 0);
  EXPECT_EQ(Writer->GetFilename(), U16(path));
  EXPECT_EQ(Para(0)->GetPlainText(), u"Saved text");
}

TEST_F(AdActions, FontAndColourDialogsApplyWhatTheyReturn)
{
  AdRunnerSwap keep;
  QELActionDialogs().SelectFont = [](TComponent*, TQELCHPX* ACHPX) {
    ACHPX->SetBold(true);
    return true;
  };
  QELActionDialogs().Color = [](TComponent*, uint32_t& AColor) {
    AColor = 0xFF0000;
    return true;
  };
  Type(u"plain words");
  Select(0, 1, 0, 6);
  EXPECT_TRUE(Find<TQELActionFontProps>(u"ActFont")->Execute());
  EXPECT_TRUE(Find<TQELActionFontColorDialog>(u"ActFontColor")->Execute());
  const std::string xml = Part(SaveDocx("font.docx"), "word/document.xml");
  // Only "plain" is selected, so exactly one run may be bold; a count of 2 would mean that the
  // format spread to the other word.
  EXPECT_EQ(XPath(xml, "count(" + Path("r/rPr/b") + ")"), "1");
  EXPECT_EQ(XPath(xml, "(" + Path("r/rPr/color") + ")[1]/@*[local-name()='val']"), "FF0000");
  // Without a runner an action changes nothing and answers false.
  QELActionDialogs().SelectFont = nullptr;
  EXPECT_FALSE(Find<TQELActionFontProps>(u"ActFont")->Execute());
}

TEST_F(AdActions, TheInsertTableDialogShowsFourByFourAndTheTableIsInserted)
{
  // No runner is replaced in this test, so the one already in the table has to be there and open
  // the real form.
  ASSERT_TRUE(bool(QELActionDialogs().InsertTable));
  Type(u"Before");
  Drv.ExpectModal(u"frmInsertTable", [](TForm& f) {
    EXPECT_EQ(qelformtest::Ctl<TEdit>(f, u"edColumns")->GetText(), u"4");
    EXPECT_EQ(qelformtest::Ctl<TEdit>(f, u"edRows")->GetText(), u"4");
    TQELTestDriver::Click(f, u"btnOK");
  });
  EXPECT_TRUE(Find<TQELActionInsertTable>(u"ActTable")->Execute());
  EXPECT_EQ(Drv.PendingSteps(), 0);
  const std::string xml = Part(SaveDocx("table4.docx"), "word/document.xml");
  EXPECT_EQ(XPath(xml, "count(" + Path("tbl/tr") + ")"), "4");
  EXPECT_EQ(XPath(xml, "count(" + Path("tbl/tr/tc") + ")"), "16");
  // Cancelled: no second table.
  Drv.ExpectModalClick(u"frmInsertTable", u"btnCancel");
  // Unlike the encrypt and options actions, this one answers true after a cancel. Only the table
  // count in the saved file tells the two outcomes apart.
  EXPECT_TRUE(Find<TQELActionInsertTable>(u"ActTable")->Execute());
  EXPECT_EQ(XPath(Part(SaveDocx("table4b.docx"), "word/document.xml"), "count(" + Path("tbl") + ")"), "1");
}

TEST_F(AdActions, TheRealReviewingPaneOpensOnceAndClosesOnTheSecondExecution)
{
  // The pane is a global, so one left open by an earlier test would turn the first execution into
  // a close.
  ASSERT_EQ(G_FrmRevisionPane, nullptr);
  auto* pane = Find<TQELActionRevReviewingPane>(u"ActPane");
  EXPECT_TRUE(pane->Execute());
  ASSERT_NE(G_FrmRevisionPane, nullptr);
  EXPECT_TRUE(G_FrmRevisionPane->GetVisible());
  EXPECT_EQ(G_FrmRevisionPane->FDoc, Main());
  EXPECT_TRUE(pane->Execute());
  EXPECT_EQ(G_FrmRevisionPane, nullptr);
  // The global is cleared at once, but the action's owned components are counted only after
  // pending messages ran, as the form may be freed through them.
  QELLinuxProcessMessages();
  EXPECT_EQ(pane->ComponentCount(), 0);
}

TEST(AdUnlinked, EveryDialogActionWithoutAWriterDoesNothingAndAnswersFalse)
{
  TQELTestDriver drv;  // any dialog shown would raise: none may show
  TComponent owner(nullptr);
  auto* list = new TQELActionList(&owner);
  // Walks the registered classes instead of a fixed list, so a dialog action added there is
  // covered without touching this test.
  for (const TComponentClassEntry& e : QELDialogActionClasses()) {
    SCOPED_TRACE(U8(e.ClassName));
    auto* action = dynamic_cast<TQELAction*>(e.Create(&owner));
    ASSERT_NE(action, nullptr);
    // The two view switches run the platform's execution (which flips
    // Checked) before they look for a writer.
    const bool viewSwitch = action->AutoCheck();
    // For a view switch only CanExecute is checked. The others must refuse twice: first with no
    // list at all, then with a list that has no writer.
    if (!viewSwitch) {
      EXPECT_FALSE(action->Execute());
    }
    // In a list that has no writer.
    action->SetActionList(list);
    EXPECT_FALSE(action->CanExecute());
    if (!viewSwitch) {
      EXPECT_FALSE(action->Execute());
    }
  }
  EXPECT_EQ(drv.Log().size(), 0u);
}

TEST_F(AdActions, OptionsAreSavedToTheirSectionOnOkOnlyAndNeverHoldThePassword)
{
  ASSERT_TRUE(qeltest::RequireProgram(qeltest::DebianPython(), "python3"));
  const std::string path = qeltest::TempDir() + "/editor.ini";
  TIniFile ini(U16(path));
  Writer->GetSysOptions()->SetIniFile(&ini);
  // Set before any saving, so that a leak into the file would show in the last check.
  Writer->SetPassword(u"pw-Secret-4711");
  auto* options = Find<TQELActionOptions>(u"ActOptions");
  ASSERT_NE(options, nullptr);
  Drv.ExpectModalClick(u"frmQELOptions", u"btnCancel");
  EXPECT_FALSE(options->Execute());
  // Even the section must be missing after a cancel, not just its values.
  EXPECT_FALSE(ini.SectionExists(u"QELSettings"));
  const int before = int(Writer->GetSysOptions()->GetUnits());
  Drv.ExpectModal(u"frmQELOptions", [&](TForm& f) {
    auto* units = qelformtest::Ctl<TComboBox>(f, u"cbUnits");
    ASSERT_GE(units->GetItems().Count(), 2);
    // The choice must differ from the current row: row 0 moves to 1, and row 1 moves to 2.
    units->UserSelect(units->GetItemIndex() == 1 ? 2 : 1);
    TQELTestDriver::Click(f, u"btnOK");
  });
  EXPECT_TRUE(options->Execute());
  EXPECT_EQ(Drv.PendingSteps(), 0);
  const int after = int(Writer->GetSysOptions()->GetUnits());
  EXPECT_NE(after, before);
  // The ini object is a local of this test while the writer belongs to the fixture and outlives
  // it, so the pointer is taken back before it would dangle.
  Writer->GetSysOptions()->SetIniFile(nullptr);
  // An independent parser reads the file. By default configparser turns keys into lower case;
  // optionxform=str keeps them as written, so the exact names can be compared.
  const qeltest::ProgramResult read = qeltest::RunProgram(
      {qeltest::DebianPython(), "-c",
       "import configparser,sys\nc=configparser.ConfigParser()\nc.optionxform=str\nc.read(sys.argv[1])\n"
       "s=c['QELSettings']\nprint(sorted(s.keys()))\nprint(int(s['Units']))",
       path});
  ASSERT_TRUE(read.Succeeded()) << read.Describe();
  EXPECT_EQ(read.Out, "['SpellCheckerDLLPath', 'SpellCheckerDictPath', 'SpellSelectedLanguage', 'Units']\n" +
                          std::to_string(after) + "\n");
  // Searches the raw file as well, since the key list above covers just one section.
  EXPECT_EQ(qeltest::ReadFile(path).find("pw-Secret"), std::string::npos);
}
