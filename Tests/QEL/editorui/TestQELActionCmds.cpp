// The command, toggle, value and choice-list actions on a form: what each
// sends to the writer's engine, the items of their menus and the indexes a
// click sends (separators counted), judged on the document and, for sizes
// and margins, on the saved DOCX by xmllint.
#include "QEL/editorui/QELActions.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ActionTestSupport.h"
#include "OracleSupport.h"
#include "Platform/Linux/Menus_Linux.h"
#include "Platform/Linux/TestDriver_Linux.h"
#include "Platform/Strings.h"
#include "QEL/document/QELRevision.h"
#include "QEL/foundation/QELCHP.h"
#include "QEL/foundation/QELDOP.h"
#include "QEL/foundation/QELPAP.h"
#include "QEL/foundation/QELSEP.h"
#include "QEL/foundation/QELUtils.h"
#include "QEL/layout/QELGDIAbstract.h"
#include "TestSupport.h"

namespace {

// The count of an XPath expression over one part of a saved DOCX.
int ActCmdsXPathCount(const std::string& ADocx, const std::string& APart, const std::string& AExpr)
{
  // With -p, unzip writes the part to standard output, so the XML goes straight into xmllint's
  // standard input below and no temporary file is needed.
  const qeltest::ProgramResult xml = qeltest::RunProgram({"unzip", "-p", ADocx, APart});
  EXPECT_TRUE(xml.Succeeded()) << xml.Describe();
  qeltest::ProgramOptions opt;
  opt.Stdin = xml.Out;
  // Wrapping the expression in count() makes xmllint print a number even when nothing matches. A
  // bare node expression with no match would make the program fail instead of answering 0.
  const qeltest::ProgramResult n = qeltest::RunProgram({"xmllint", "--xpath", "count(" + AExpr + ")", "-"}, opt);
  EXPECT_TRUE(n.Succeeded()) << n.Describe();
  // atoi gives 0 for output that is no number, so a failed run looks like "no match" to the
  // caller. The two Succeeded checks above are what tell the cases apart.
  return std::atoi(n.Out.c_str());
}

// The captions of the menu's top-level items, top to bottom. Separators are kept as "-", so a
// position in the result is the same index that Click takes.
std::vector<std::u16string> ActCmdsCaptions(TPopupMenu* APop)
{
  std::vector<std::u16string> r;
  for (int32_t i = 0; i < APop->GetItems()->Count(); ++i) r.push_back(APop->GetItems()->Items(i)->GetCaption());
  return r;
}

// The popup actions on this form all fill one menu, that of the action list. A test therefore has
// to prepare an action right before it reads or clicks that menu, and must not keep items from an
// earlier Prepare.
class ActionCmds : public qeltest::ActionFormFixture {
 public:
  // The actions are queued here because googletest runs the constructor before SetUp, and SetUp
  // turns the queue into the form description. The first argument is the name that Find and Click
  // look up later; an action queued after SetUp would never reach the form.
  ActionCmds()
  {
    OnForm(u"FontSize", u"TQELActionFontSize");
    OnForm(u"FontName", u"TQELActionFontName");
    OnForm(u"FontColor", u"TQELActionFontColor");
    OnForm(u"FillColor", u"TQELActionParaColor");
    OnForm(u"Underline", u"TQELActionFontUnderline");
    OnForm(u"Bullets", u"TQELActionParaBullet");
    OnForm(u"Numbering", u"TQELActionParaNumbering");
    OnForm(u"Multilevel", u"TQELActionParaMultilevelList");
    OnForm(u"LineSpacing", u"TQELActionParaLineSpacing");
    OnForm(u"ShowMarkup", u"TQELActionRevShowMarkup");
    OnForm(u"Margins", u"TQELActionPageMargins");
    OnForm(u"Orientation", u"TQELActionPageOrientation");
    OnForm(u"PageSize", u"TQELActionPageSize");
    OnForm(u"Zoom", u"TQELActionZoom");
  }
  // Prepares the popup action and clicks the item at AIndex of the shared
  // menu, as a menu shown by a control would.
  void Click(const std::u16string& AAction, int32_t AIndex)
  {
    // AAction must be a name queued in the constructor whose class is a popup action. Find answers
    // null for any other name, and the next line would then dereference it.
    auto* a = Find<TQELActionCmdPopup>(AAction);
    a->Prepare();
    TPopupMenu* pop = List->GetPopup();
    // ASSERT_LT only leaves Click, not the calling test: with an index past the end nothing is
    // clicked, the failure is recorded and the test goes on.
    ASSERT_LT(AIndex, pop->GetItems()->Count());
    pop->GetItems()->Items(AIndex)->Click();
  }
  // The number the engine reports for a setting command. Page margins and paper sizes come back in
  // points, so a left margin of 54 here is 1080 twentieths of a point in the saved file.
  double SettingValue(TQELCommand ACmd)
  {
    // No caller expects -1, so a command that leaves v untouched also fails the comparison in the
    // test.
    double v = -1;
    EXPECT_TRUE(Ed()->CmdFormatValue(ACmd, v));
    return v;
  }
  // The character properties at the caret. Tests first put the caret inside the text they
  // formatted, and call this again after each change instead of keeping the pointer.
  const TQELCHPX* CaretChpx() const { return Ed()->GetCaretPos()->GetCHPX(); }
};

TEST_F(ActionCmds, EveryClassIsMadeByNameWithItsCaptionCommandAndAutoCheck)
{
  struct Row {
    const char16_t* ClassName;
    const char16_t* Caption;
    TQELCommand Command;
    bool AutoCheck;
  };
  // Rows are matched to the class table by index, so they must stand in the order
  // QELCommandActionClasses returns; a new action class needs its row at the same place. The rows
  // with zocNone have no command of their own and work only through their menus.
  const Row rows[] = {
      {u"TQELActionEditCopy", u"Copy", zocClipboardCopy, false},
      {u"TQELActionEditCut", u"Cut", zocClipboardCut, false},
      {u"TQELActionEditPaste", u"Paste", zocClipboardPaste, false},
      {u"TQELActionFontSizeInc", u"Increase Font", zocFormatIncFont, false},
      {u"TQELActionFontSizeDec", u"Decrease Font", zocFormatDecFont, false},
      {u"TQELActionParaIndentInc", u"Increase Indent", zocFormatParaIncIndentLeft, false},
      {u"TQELActionParaIndentDec", u"Decrease Indent", zocFormatParaDecIndentLeft, false},
      {u"TQELActionTextBox", u"Text box", zocGraphicInsertTextBox, false},
      {u"TQELActionRevAccept", u"Accept", zocRevisionAccept, false},
      {u"TQELActionRevAcceptAll", u"Accept All", zocRevisionAcceptAll, false},
      {u"TQELActionRevReject", u"Reject", zocRevisionReject, false},
      {u"TQELActionRevRejectAll", u"Reject All", zocRevisionRejectAll, false},
      {u"TQELActionRevNext", u"Next", zocSelectRevisionNext, false},
      {u"TQELActionRevPrevious", u"Previous", zocSelectRevisionPrev, false},
      {u"TQELActionSpellCheckAll", u"Spell Check All", zocControlSpellSheckAll, false},
      {u"TQELActionSpellCheckClear", u"Clear Spell Check", zocControlSpellSheckClear, false},
      {u"TQELActionLayoutPrint", u"Print Layout", zocControlLayoutPrint, false},
      {u"TQELActionLayoutWeb", u"Web Layout", zocControlLayoutWeb, false},
      {u"TQELActionMacroPlay", u"Play", zocControlMacroPlay, false},
      {u"TQELActionFontBold", u"Font Bold", zocFormatBold, true},
      {u"TQELActionFontItalic", u"Italic", zocFormatItalic, true},
      {u"TQELActionFontStrikeThrough", u"Strike Through", zocFormatStrikeThrough, false},
      {u"TQELActionFontSubscript", u"Subscript", zocFormatSubscript, false},
      {u"TQELActionFontSuperscript", u"Superscript", zocFormatSuperscript, false},
      {u"TQELActionParaAlignLeft", u"Align Left", zocFormatParaLeft, false},
      {u"TQELActionParaAlignCenter", u"Center", zocFormatParaCenter, false},
      {u"TQELActionParaAlignRight", u"Align Right", zocFormatParaRight, false},
      {u"TQELActionParaAlignJustify", u"Justify", zocFormatParaJustify, false},
      {u"TQELActionRevTrackChanges", u"Track Changes", zocRevisionTrackChanges, true},
      {u"TQELActionMacroRecord", u"Record", zocControlMacroRecord, false},
      {u"TQELActionFontName", u"Typeface", zocFormatFontName, false},
      {u"TQELActionFontSize", u"Font Size", zocFormatFontSize, false},
      {u"TQELActionFontColor", u"Font Color", zocFormatColor, false},
      {u"TQELActionParaColor", u"Fill Color", zocFormatParaColor, false},
      {u"TQELActionFontUnderline", u"Underline", zocFormatUnderline, false},
      {u"TQELActionParaBullet", u"Bullets", zocFormatParaBullet, false},
      {u"TQELActionParaNumbering", u"Numbering", zocFormatParaNumbering, false},
      {u"TQELActionParaMultilevelList", u"Multilevel List", zocFormatParaMultilevel, false},
      {u"TQELActionParaLineSpacing", u"Line Spacing", zocFormatParaLineSpacing, false},
      {u"TQELActionRevShowMarkup", u"Show Markup", zocNone, false},
      {u"TQELActionPageMargins", u"Margins", zocNone, false},
      {u"TQELActionPageOrientation", u"Orientation", zocNone, false},
      {u"TQELActionPageSize", u"Size", zocNone, false},
      {u"TQELActionZoom", u"Zoom", zocNone, false},
  };
  const auto& classes = QELCommandActionClasses();
  // This has to stop the test, not just record a failure: the loop runs over classes.size() and
  // would read past the end of rows if the table had grown.
  ASSERT_EQ(classes.size(), std::size(rows));
  for (size_t i = 0; i < classes.size(); ++i) {
    EXPECT_EQ(classes[i].ClassName, rows[i].ClassName);
    // Made without an owner, so the unique_ptr is the only one to delete the component, at the end
    // of each turn.
    std::unique_ptr<TComponent> c(classes[i].Create(nullptr));
    auto* a = dynamic_cast<TQELActionCmd*>(c.get());
    ASSERT_NE(a, nullptr) << i;
    EXPECT_EQ(a->Caption(), rows[i].Caption) << i;
    EXPECT_EQ(a->GetCommand(), rows[i].Command) << i;
    EXPECT_EQ(a->AutoCheck(), rows[i].AutoCheck) << i;
    EXPECT_EQ(a->GetLargeImageIndex(), -1);
    EXPECT_EQ(a->ImageIndex(), -1);
    EXPECT_TRUE(a->Hint().empty());
    EXPECT_EQ(a->ShortCut(), 0);
    EXPECT_TRUE(bool(a->OnExecute)) << "every action has an execute handler";
  }
  EXPECT_EQ(QELActionListClass().ClassName, u"TQELActionList");
}

// DOCX stores a font size in half points, so 12 points must appear as sz with the value 24. The
// check covers both the formatted paragraph and the one that must stay untouched.
TEST_F(ActionCmds, FontSizeTwelveIsSavedAsTwentyFourHalfPoints)
{
  ASSERT_TRUE(qeltest::RequireProgram("xmllint", "libxml2-utils"));
  ASSERT_TRUE(qeltest::RequireProgram("unzip", "unzip"));
  Type(u"twelve points\rdefault");
  // Character positions start at 1 and the end is exclusive: "twelve points" has 13 characters, so
  // 1 to 14 covers the whole first paragraph and nothing of the second.
  Select(0, 1, 0, 14);
  auto* size = Find<TQELActionFontSize>(u"FontSize");
  // The caption is the action's input: Execute reads the size from this text, as if the user had
  // typed it into a combo box.
  size->SetCaption(u"12");
  EXPECT_TRUE(size->Execute());
  PlaceCaret(0, 3);
  EXPECT_EQ(size->Caption(), u"12");
  const std::string path = qeltest::TempDir() + "/size.docx";
  Writer->SaveToFile(U16(path));
  // local-name() matches elements and attributes without their namespace, because xmllint's
  // --xpath option offers no way to declare the prefix that the document uses.
  const std::string sz = "//*[local-name()='sz' and @*[local-name()='val']='24']";
  // At least one, not exactly one, since a paragraph can hold several sz elements, for example one
  // for each run.
  EXPECT_GE(ActCmdsXPathCount(path, "word/document.xml", "//*[local-name()='p'][1]" + sz), 1);
  EXPECT_EQ(ActCmdsXPathCount(path, "word/document.xml", "//*[local-name()='p'][2]" + sz), 0);
}

TEST_F(ActionCmds, FontSizeCaptionsOutsideTheRangeKeepTheSizeHeld)
{
  // Sent is both the size the action holds after Execute and the size the text then has. Numbers
  // out of range keep the size held: after "12", both "0" and "1200" leave 12, while "1000" is
  // still accepted. Text that is no number gives 10, as do the empty caption and "1e400", which is
  // too large for a double. Spaces around a number are ignored.
  struct Case {
    const char16_t* Caption;
    double Sent;
  };
  // In order: each row starts from the size the row before left.
  const Case cases[] = {{u"12", 12},   {u"0", 12},       {u"1200", 12}, {u"Font Size", 10},
                        {u"-3", 10},   {u"1000", 1000},  {u"8.5", 8.5}, {u" 9 ", 9},
                        {u"1e400", 10}, {u"", 10}};
  Type(u"abc");
  auto* size = Find<TQELActionFontSize>(u"FontSize");
  for (const Case& c : cases) {
    // Select the text anew on every turn, because the end of the turn before put the caret inside
    // it and the size must be applied to all three letters.
    Select(0, 1, 0, 4);
    size->SetCaption(c.Caption);
    EXPECT_TRUE(size->Execute());
    // FSize shows how the caption was understood; the caret check below shows what reached the
    // document. Exact comparison works because every size in the table, 8.5 included, has an exact
    // binary form.
    EXPECT_EQ(size->FSize, c.Sent) << U8(c.Caption);
    PlaceCaret(0, 2);
    EXPECT_EQ(CaretChpx()->GetSize(), c.Sent) << U8(c.Caption);
  }
}

TEST_F(ActionCmds, ColourAndFontNameTravelInTheCaption)
{
  Type(u"colours");
  auto* color = Find<TQELActionFontColor>(u"FontColor");
  Select(0, 1, 0, 8);
  EXPECT_TRUE(color->Execute());  // "Font Color" is no number: colour 0
  EXPECT_EQ(color->FColor, 0u);
  Select(0, 1, 0, 8);
  // Colours are written in the caption as decimal numbers; text that does not parse counts as 0,
  // as the first Execute and "green" further down show.
  color->SetCaption(u"255");
  EXPECT_TRUE(color->Execute());
  EXPECT_EQ(color->FColor, 255u);
  PlaceCaret(0, 3);
  EXPECT_EQ(CaretChpx()->GetColor(), 255u);

  auto* fill = Find<TQELActionParaColor>(u"FillColor");
  fill->SetCaption(u"65280");
  EXPECT_TRUE(fill->Execute());
  EXPECT_EQ(fill->FColor, 65280u);
  fill->SetCaption(u"green");
  // SetValue alone parses the text into FColor. Nothing is executed here, so only the action's own
  // field is checked, not the document.
  fill->SetValue(fill->Caption());
  EXPECT_EQ(fill->FColor, 0u);

  auto* name = Find<TQELActionFontName>(u"FontName");
  Select(0, 1, 0, 8);
  // For the font name, SetValue stores the text in the caption, and Execute then applies that
  // caption to the selection.
  name->SetValue(std::u16string(u"Liberation Serif"));
  EXPECT_EQ(name->Caption(), u"Liberation Serif");
  EXPECT_TRUE(name->Execute());
  PlaceCaret(0, 3);
  EXPECT_EQ(CaretChpx()->GetFontName(), u"Liberation Serif");
}

TEST_F(ActionCmds, MenusListTheirItemsInOrder)
{
  // The paper size captions further down are written in the writer's unit, so it is fixed here
  // rather than left to a default.
  Writer->GetSysOptions()->SetUnits(asoduCentimeters);
  // One space and 14 dashes, the sample line after a number: the third Numbering item reads "1.
  // --------------".
  const std::u16string line = u" " + std::u16string(14, u'-');
  struct Menu {
    const char16_t* Action;
    std::vector<std::u16string> Items;
  };
  const Menu menus[] = {
      {u"Underline",
       {u"None", u"Single", u"Words", u"Double", u"Thick", u"Dotted", u"Dotted Heavy", u"Dash", u"Dashed Heavy",
        u"DashLong", u"Dash Long Heavy", u"Dot Dash", u"Dash Dot Heavy", u"Dot Dot Dash", u"Dash Dot Dot Heavy",
        u"Wave", u"Wavy Heavy", u"Wavy Double"}},
      {u"Bullets", {u"Default", u"Disc", u"Circle", u"Square", u"Check Mark", u"Right Arrow", u"None"}},
      {u"Numbering",
       {u"None", u"Bullet", u"1." + line, u"1)" + line, u"i." + line, u"I." + line, u"a." + line, u"a)" + line,
        u"A." + line}},
      {u"Multilevel",
       {u"None", u"1.a.1.a ------------", u"1.1.1.1 ------------", u"-", u"Increase level", u"Decrease level"}},
      {u"LineSpacing", {u"1", u"1.15", u"1.5", u"2", u"2.5", u"3"}},
      {u"Margins", {u"Normal", u"Narrow", u"Moderate", u"Wide"}},
      {u"Orientation", {u"Portrait", u"Landscape"}},
      {u"Zoom", {u"25%", u"50%", u"75%", u"100%", u"150%", u"200%"}},
  };
  for (const Menu& m : menus) {
    auto* a = Find<TQELActionCmdPopup>(m.Action);
    // Prepare replaces what the previous action left in the shared menu; without it the captions
    // compared below would be those of the menu before.
    a->Prepare();
    EXPECT_EQ(a->HasObject(typeid(TPopupMenu)), List->GetPopup());
    EXPECT_EQ(ActCmdsCaptions(List->GetPopup()), m.Items) << U8(m.Action);
  }
  // Zoom is the last row of the table, so its items are still in the shared menu when the loop
  // ends.
  EXPECT_TRUE(List->GetPopup()->GetItems()->Items(0)->GetCaption() == u"25%");
  // HasObject is asked by type: a popup action hands out the shared menu for TPopupMenu and null
  // for TMenuItem.
  EXPECT_EQ(Find<TQELActionCmdPopup>(u"Zoom")->HasObject(typeid(TMenuItem)), nullptr);

  // Paper sizes: rows 1 to 12 of the table in the writer's unit.
  auto* sizes = Find<TQELActionCmdPopup>(u"PageSize");
  sizes->Prepare();
  const auto items = ActCmdsCaptions(List->GetPopup());
  ASSERT_EQ(items.size(), 12u);
  EXPECT_EQ(items[0], u"A4 21.00 cm x 29.70 cm");
  EXPECT_EQ(items[2], u"Letter 21.59 cm x 27.94 cm");
  EXPECT_EQ(items[11], u"ANSI B 27.94 cm x 43.19 cm");
  Writer->GetSysOptions()->SetUnits(asoduInches);
  // Captions are built during Prepare, so the new unit shows only after preparing again. The same
  // Letter width goes from 21.59 to 8.50, that is 21.59 / 2.54.
  sizes->Prepare();
  EXPECT_EQ(List->GetPopup()->GetItems()->Items(2)->GetCaption(), u"Letter 8.50 ln x 11.00 ln");
}

TEST_F(ActionCmds, PreparingAnotherPopupEmptiesTheSharedMenu)
{
  auto* zoom = Find<TQELActionCmdPopup>(u"Zoom");
  auto* margins = Find<TQELActionCmdPopup>(u"Margins");
  zoom->Prepare();
  // This pointer is good only until the next Prepare, which frees the item, so it is not touched
  // after margins->Prepare() below.
  TMenuItem* zoomItem = List->GetPopup()->GetItems()->Items(0);
  ASSERT_EQ(zoomItem->GetCaption(), u"25%");
  margins->Prepare();
  EXPECT_EQ(ActCmdsCaptions(List->GetPopup()), (std::vector<std::u16string>{u"Normal", u"Narrow", u"Moderate", u"Wide"}));
  // Preparing again rebuilds rather than appends, and frees the old items.
  const int32_t owned = Form->ComponentCount();
  margins->Prepare();
  EXPECT_EQ(List->GetPopup()->GetItems()->Count(), 4);
  // The component count would have grown by four if the old margin items had stayed on the form
  // beside the new ones.
  EXPECT_EQ(Form->ComponentCount(), owned);
  // An action that goes takes its items with it: no click can reach it.
  auto* extra = new TQELActionZoom(Form);
  // Joining the list is what gives the action the shared menu to fill; its six zoom items then
  // replace the margins.
  extra->SetActionList(List);
  extra->Prepare();
  ASSERT_EQ(List->GetPopup()->GetItems()->Count(), 6);
  delete extra;
  EXPECT_EQ(List->GetPopup()->GetItems()->Count(), 0);
  // The menu itself outlives the deleted action, and the other popup actions still hand it out,
  // though empty until one of them is prepared.
  EXPECT_EQ(margins->HasObject(typeid(TPopupMenu)), List->GetPopup());
}

TEST_F(ActionCmds, TheFourthItemSendsIndexThreeAndTheSeparatorSendsNothing)
{
  Type(u"underlined words\rsecond");
  Select(0, 1, 0, 11);
  // A control asks for the menu and shows it; the user picks the fourth item.
  TQELTestDriver driver;
  // The choice must be queued before Popup is called, because Popup takes it in place of a user's
  // click. PendingSteps being 0 afterwards shows that it was used.
  driver.ExpectPopupIndex(3);
  auto* underline = Find<TQELActionCmdPopup>(u"Underline");
  underline->Prepare();
  auto* menu = dynamic_cast<TPopupMenu*>(underline->HasObject(typeid(TPopupMenu)));
  ASSERT_NE(menu, nullptr);
  TMenuItem* chosen = menu->Popup(20, 20);
  ASSERT_NE(chosen, nullptr);
  EXPECT_EQ(chosen->GetCaption(), u"Double");
  EXPECT_EQ(driver.PendingSteps(), 0);
  PlaceCaret(0, 3);
  // The item index is sent as the underline value itself: None 0, Single 1, Words 2, Double 3. The
  // menu order and TQELChpUnderline must therefore stay in step.
  EXPECT_EQ(CaretChpx()->GetUnderline(), TQELChpUnderline(3));
  EXPECT_EQ(CaretChpx()->GetUnderline(), zocuDouble);

  CountUpdates();
  const int32_t before = Updates();
  Click(u"Multilevel", 3);  // the separator line
  EXPECT_EQ(Updates(), before);
  // The separator takes index 3, so "Increase level" is 4. The test asks only for more updates
  // than before, since one command may notify its listeners more than once.
  Click(u"Multilevel", 4);
  EXPECT_GT(Updates(), before);
}

TEST_F(ActionCmds, ModerateMarginsAndPaperAndOrientation)
{
  ASSERT_TRUE(qeltest::RequireProgram("xmllint", "libxml2-utils"));
  ASSERT_TRUE(qeltest::RequireProgram("unzip", "unzip"));
  Type(u"page settings");
  Click(u"Margins", 2);
  // Item 2 is "Moderate": 54 points (0.75 inch) at the sides, 72 points (1 inch) at top and
  // bottom. The file holds twentieths of a point, hence 1080 and 1440 below.
  EXPECT_EQ(SettingValue(zocSettingPageMargLeft), 54);
  EXPECT_EQ(SettingValue(zocSettingPageMargTop), 72);
  EXPECT_EQ(SettingValue(zocSettingPageMargRight), 54);
  EXPECT_EQ(SettingValue(zocSettingPageMargBottom), 72);

  Click(u"PageSize", 0);
  // A4 in points, 11907 / 20 = 595.35, which matches the pgSz width checked in the file. The value
  // has no exact binary form, so a small tolerance is allowed.
  EXPECT_NEAR(SettingValue(zocSettingPaperWidth), 595.35, 1e-9);
  EXPECT_NEAR(SettingValue(zocSettingPaperHeight), 841.95, 1e-9);

  const std::string path = qeltest::TempDir() + "/page.docx";
  Writer->SaveToFile(U16(path));
  const std::string pgMar = "//*[local-name()='pgMar']";
  // Builds one XPath predicate; predicates written one after another must all hold for the same
  // element, so the four margins are checked on a single pgMar.
  const auto attr = [](const char* AName, const char* AValue) {
    return std::string("[@*[local-name()='") + AName + "']='" + AValue + "']";
  };
  EXPECT_EQ(ActCmdsXPathCount(path, "word/document.xml",
                              pgMar + attr("left", "1080") + attr("right", "1080") + attr("top", "1440") +
                                  attr("bottom", "1440")),
            1);
  EXPECT_EQ(ActCmdsXPathCount(path, "word/document.xml", "//*[local-name()='pgSz']" + attr("w", "11907")), 1);

  // Orientation is changed only after the file was saved, so the pgSz width above is that of the
  // portrait page.
  Click(u"Orientation", 1);
  EXPECT_TRUE(Main()->GetSEP()->GetLandscape());
  Click(u"Orientation", 0);
  EXPECT_FALSE(Main()->GetSEP()->GetLandscape());
}

TEST_F(ActionCmds, ZoomAndLineSpacingSendTheValueOfTheirItem)
{
  Type(u"spaced");
  struct Case {
    int32_t Index;
    double Zoom;
  };
  // The indexes are out of order so that each click has to change the zoom the one before left; a
  // click that did nothing would be noticed.
  for (const Case& c : {Case{0, 0.25}, Case{5, 2.0}, Case{3, 1.0}, Case{4, 1.5}}) {
    Click(u"Zoom", c.Index);
    EXPECT_EQ(Writer->GetGDI()->FZoom, c.Zoom) << c.Index;
  }
  PlaceCaret(0, 2);
  Click(u"LineSpacing", 2);
  EXPECT_EQ(Para(0)->GetPAPX()->GetLineSpacing(), 1.5);
  Click(u"LineSpacing", 1);
  // 1.15 has no exact binary form, so this equality holds only if the item's value reaches the
  // paragraph without being recalculated on the way.
  EXPECT_EQ(Para(0)->GetPAPX()->GetLineSpacing(), 1.15);
}

TEST_F(ActionCmds, ShowMarkupListsAuthorsAndHidesTheOneUnchecked)
{
  // The author is set before tracking starts, so the typed text is recorded under this name. The
  // "&" must come through in the menu caption unchanged, although menus commonly use it to mark a
  // shortcut letter.
  Main()->FAuthor = u"R&D";
  Ed()->CommandUI(zocRevisionTrackChanges);
  Type(u"tracked");
  auto* markup = Find<TQELActionCmdPopup>(u"ShowMarkup");
  markup->Prepare();
  ASSERT_EQ(ActCmdsCaptions(List->GetPopup()), std::vector<std::u16string>{u"R&D"});
  TMenuItem* item = List->GetPopup()->GetItems()->Items(0);
  EXPECT_TRUE(item->GetChecked());
  EXPECT_TRUE(item->GetAutoCheck());
  item->Click();  // unchecks, then hides the author's revisions
  TQELRevisionAuthors* authors = Main()->GetRevision()->GetAuthors();
  ASSERT_EQ(authors->Count(), 1);
  EXPECT_FALSE(authors->GetItems(0)->FVisible);
  // Preparing again builds new items, so the item pointer from above is no longer used. The new
  // item's check mark has to come from the author's FVisible.
  markup->Prepare();
  EXPECT_FALSE(List->GetPopup()->GetItems()->Items(0)->GetChecked());
  List->GetPopup()->GetItems()->Items(0)->Click();
  EXPECT_TRUE(authors->GetItems(0)->FVisible);
}

TEST_F(ActionCmds, PlainCommandsGoThroughTheEngine)
{
  Type(u"abc");
  Select(0, 1, 0, 4);
  const double before = Ed()->GetCaretPos()->GetCHPX()->GetSize();
  // This class is not among the actions queued in the constructor, so it is made by hand. The form
  // owns it and frees it in TearDown.
  auto* inc = new TQELActionFontSizeInc(Form);
  inc->SetActionList(List);
  EXPECT_TRUE(inc->Execute());
  PlaceCaret(0, 2);
  // Only growth is checked, so the test does not depend on how large a step the engine takes.
  EXPECT_GT(CaretChpx()->GetSize(), before);
  EXPECT_FALSE(inc->Checked());

  auto* web = new TQELActionLayoutWeb(Form);
  web->SetActionList(List);
  EXPECT_TRUE(web->Execute());
  // The layout commands change a flag in the document's properties, so web layout is switched on
  // first to make the print action's effect visible.
  EXPECT_TRUE(Ed()->GetDOP()->FWebLayout);
  auto* print = new TQELActionLayoutPrint(Form);
  print->SetActionList(List);
  EXPECT_TRUE(print->Execute());
  EXPECT_FALSE(Ed()->GetDOP()->FWebLayout);
  // Choice lists without a command act only through their menu.
  EXPECT_FALSE(Find<TQELActionCmdPopup>(u"Zoom")->Execute());
}

}  // namespace
