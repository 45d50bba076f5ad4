// The editor package's registration lists: palette pages and the action
// category with their classes in order, each class listed once per page,
// every action created by its class name with its caption.
#include "QEL/editorui/QELWriterVclReg.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Platform/Actions.h"
#include "Platform/Component.h"
#include "QEL/editorui/QELActions.h"
#include "QEL/editorui/QELActions_Dialogs.h"
#include "QEL/editorui/QELRibbonReg.h"

namespace {

// Class and caption of every editor action, in registration order.
const std::vector<std::pair<std::u16string, std::u16string>>& ActRegExpected()
{
  // The table is built on the first call and the same object is handed out by reference
  // afterwards, so loops over it stay valid. Row order matters: the names are compared element by
  // element with the registered lists, so a swapped pair fails even when both classes exist.
  // Captions cannot serve as keys, because "Font Color" and "Margins" each stand on two rows; the
  // class name identifies an action.
  static const std::vector<std::pair<std::u16string, std::u16string>> table = {
      {u"TQELActionFileOpen", u"Open"},
      {u"TQELActionFontName", u"Typeface"},
      {u"TQELActionFontSize", u"Font Size"},
      {u"TQELActionFontBold", u"Font Bold"},
      {u"TQELActionFontItalic", u"Italic"},
      {u"TQELActionFontStrikeThrough", u"Strike Through"},
      {u"TQELActionFontUnderline", u"Underline"},
      {u"TQELActionFontColor", u"Font Color"},
      {u"TQELActionFontColorDialog", u"Font Color"},
      {u"TQELActionFontSubscript", u"Subscript"},
      {u"TQELActionFontSuperscript", u"Superscript"},
      {u"TQELActionFontSizeInc", u"Increase Font"},
      {u"TQELActionFontSizeDec", u"Decrease Font"},
      {u"TQELActionEditCopy", u"Copy"},
      {u"TQELActionEditCut", u"Cut"},
      {u"TQELActionEditPaste", u"Paste"},
      {u"TQELActionEditPasteSpecial", u"Paste Special"},
      {u"TQELActionParaBullet", u"Bullets"},
      {u"TQELActionParaNumbering", u"Numbering"},
      {u"TQELActionParaMultilevelList", u"Multilevel List"},
      {u"TQELActionParaIndentDec", u"Decrease Indent"},
      {u"TQELActionParaIndentInc", u"Increase Indent"},
      {u"TQELActionParaAlignLeft", u"Align Left"},
      {u"TQELActionParaAlignCenter", u"Center"},
      {u"TQELActionParaAlignRight", u"Align Right"},
      {u"TQELActionParaAlignJustify", u"Justify"},
      {u"TQELActionParaLineSpacing", u"Line Spacing"},
      {u"TQELActionParaColorDialog", u"Paragraph Color"},
      {u"TQELActionParaColor", u"Fill Color"},
      {u"TQELActionFind", u"Find"},
      {u"TQELActionFindNext", u"Find Next"},
      {u"TQELActionReplace", u"Replace"},
      {u"TQELActionInsertTable", u"Insert Table"},
      {u"TQELActionInsertPicture", u"Insert Picture"},
      {u"TQELActionBorders", u"Borders and Shading"},
      {u"TQELActionParagraphProps", u"Paragraph"},
      {u"TQELActionStyles", u"Style Manager"},
      {u"TQELActionTabs", u"Tabs"},
      {u"TQELActionHyperlink", u"Hyperlink"},
      {u"TQELActionBookmarks", u"Bookmarks"},
      {u"TQELActionTextBox", u"Text box"},
      {u"TQELActionRevTrackChanges", u"Track Changes"},
      {u"TQELActionRevReviewingPane", u"Reviewing Pane"},
      {u"TQELActionRevAcceptAll", u"Accept All"},
      {u"TQELActionRevAccept", u"Accept"},
      {u"TQELActionRevReject", u"Reject"},
      {u"TQELActionRevRejectAll", u"Reject All"},
      {u"TQELActionRevShowMarkup", u"Show Markup"},
      {u"TQELActionRevNext", u"Next"},
      {u"TQELActionRevPrevious", u"Previous"},
      {u"TQELActionShowDocStructure", u"Document Structure"},
      {u"TQELActionPrint", u"Print"},
      {u"TQELActionPrintPreview", u"Print Preview"},
      {u"TQELActionOptions", u"Options"},
      {u"TQELActionEncrypt", u"Encrypt Document"},
      {u"TQELActionSpellCheckAll", u"Spell Check All"},
      {u"TQELActionSpellCheck", u"Spell Check"},
      {u"TQELActionSpellCheckClear", u"Clear Spell Check"},
      {u"TQELActionPageSetup", u"Page Setup"},
      {u"TQELActionPageMargins", u"Margins"},
      {u"TQELActionPageOrientation", u"Orientation"},
      {u"TQELActionPageSize", u"Size"},
      {u"TQELActionLayoutPrint", u"Print Layout"},
      {u"TQELActionLayoutWeb", u"Web Layout"},
      {u"TQELActionZoom", u"Zoom"},
      {u"TQELActionZoom100", u"100%"},
      {u"TQELActionShowMargins", u"Margins"},
      {u"TQELActionShowRuler", u"Ruler"},
      {u"TQELActionMacroRecord", u"Record"},
      {u"TQELActionMacroPlay", u"Play"},
      {u"TQELActionFontProps", u"Font"},
  };
  return table;
}

// Picks the class names of one page or category out of a flat table, keeping the table's order.
// Duplicates are kept too, so a class entered twice in a group shows up as a mismatch in the
// caller's comparison. A count of zero gives an empty list.
std::vector<std::u16string> ActRegTableNames(const TQELRegEntry* AEntries, int32_t ACount, const std::u16string& AGroup)
{
  std::vector<std::u16string> out;
  // Entries of any other group are dropped silently, which is why the callers also check the
  // table's total count.
  for (int32_t i = 0; i < ACount; ++i)
    if (AGroup == AEntries[i].Group) out.emplace_back(AEntries[i].ClassName);
  return out;
}

// Clears the registration around each test, so the expected counts do not depend on which tests
// ran before, and an extra page such as "Other" does not reach the next one.
class ActRegistration : public ::testing::Test {
 protected:
  void SetUp() override { QELRegistrationClear(); }
  // Runs after a failed ASSERT in the test body as well, so an early exit still leaves the lists
  // cleared.
  void TearDown() override { QELRegistrationClear(); }
};

}  // namespace

TEST_F(ActRegistration, TheExportedListsHoldEveryPageAndTheActionsInOrder)
{
  // The call is needed for more than its result: nothing else in this test registers anything, and
  // the registry queries further down expect the pages and actions to be there.
  const TQELRegTable* table = QELWriterVclRegistration();
  // Fatal, because every check below reads through the pointer.
  ASSERT_NE(table, nullptr);
  // The four document components registered twice are listed once.
  EXPECT_EQ(ActRegTableNames(table->Pages, table->PageCount, u"QEL"),
            (std::vector<std::u16string>{u"TQELReportVcl", u"TQELPreviewVcl", u"TQELPrintVcl", u"TQELWriter",
                                         u"TVersoVcl", u"TQELActionList", u"TQELRibbon"}));
  EXPECT_EQ(ActRegTableNames(table->Pages, table->PageCount, u"QEL Controls"),
            (std::vector<std::u16string>{u"TQELColorPicker", u"TQELColorPickerDropDown", u"TQELColorComboBox",
                                         u"TQELCellBorderPicker", u"TQELCellBorderStylePicker"}));
  // 7 classes on "QEL" and 5 on "QEL Controls" make 12, so no entry sits under a third page name
  // that the two filtered lists would have missed.
  EXPECT_EQ(table->PageCount, 12);
  EXPECT_EQ(QELRegisteredPalettePages(), (std::vector<std::u16string>{u"QEL", u"QEL Controls"}));

  std::vector<std::u16string> expected;
  for (const auto& [name, caption] : ActRegExpected()) expected.push_back(name);
  // Guards the expected table itself against a lost or extra row. A new action needs a row in
  // ActRegExpected at its registration position and a change to each 71 in these tests.
  ASSERT_EQ(expected.size(), 71u);
  // The total equals the length of the filtered list below, so no action belongs to another
  // category.
  EXPECT_EQ(table->ActionCount, 71);
  EXPECT_EQ(ActRegTableNames(table->Actions, table->ActionCount, u"QEL Actions"), expected);
  // The same names in the same order, this time asked of the registry instead of the exported
  // table.
  EXPECT_EQ(QELRegisteredActionClasses(u"QEL Actions"), expected);

  // A second call registers nothing again.
  EXPECT_EQ(QELWriterVclRegistration()->ActionCount, 71);
  EXPECT_EQ(QELWriterVclRegistration()->PageCount, 12);
}

TEST_F(ActRegistration, RegisteringAgainListsEachClassOncePerPage)
{
  // The fixture has just cleared the lists, so the sizes below come from these four calls alone.
  // Repeating each Register must leave the same 7, 5 and 71 that the exported table holds.
  QELWriterVclReg::Register();
  QELWriterVclReg::Register();
  QELRibbonReg::Register();
  QELRibbonReg::Register();
  EXPECT_EQ(QELRegisteredPalette(u"QEL").size(), 7u);
  EXPECT_EQ(QELRegisteredPalette(u"QEL Controls").size(), 5u);
  EXPECT_EQ(QELRegisteredActionClasses(u"QEL Actions").size(), 71u);
  // The same class on another page is listed there as well.
  QELRegisterPalette(u"Other", {TComponentClassEntry{u"TQELWriter", nullptr}});
  EXPECT_EQ(QELRegisteredPalette(u"Other"), std::vector<std::u16string>{u"TQELWriter"});
  // The new page takes nothing away from the old one: duplicates are judged within a page, so
  // TQELWriter now stands on both and "QEL" keeps its 7.
  EXPECT_EQ(QELRegisteredPalette(u"QEL").size(), 7u);
}

TEST_F(ActRegistration, EveryActionIsCreatedByNameWithItsCaption)
{
  // Called only for its effect; the returned table is not used here.
  QELWriterVclRegistration();
  for (const auto& [name, caption] : ActRegExpected()) {
    // Names the class in any failure message, since a caption alone can be ambiguous. Copying each
    // char16_t into a char loses nothing, as the class names are plain ASCII.
    SCOPED_TRACE(std::string(name.begin(), name.end()));
    const TComponentFactory create = FindComponentClass(name);
    // An unknown name gives an empty factory, which must not be called. The assertion ends the
    // whole test, so the actions after the first missing one are not tried.
    ASSERT_TRUE(bool(create));
    // The unique_ptr deletes the component at the end of each round; the action pointer below only
    // borrows it.
    std::unique_ptr<TComponent> c(create(nullptr));
    auto* action = dynamic_cast<TQELAction*>(c.get());
    // The cast gives null for a component that is not a TQELAction, so this also catches a name
    // registered with a factory for some other kind of class.
    ASSERT_NE(action, nullptr);
    EXPECT_EQ(action->Caption(), caption);
  }
  // The abstract bases and the colour-dialog base are not registered.
  for (const char16_t* base :
       {u"TQELAction", u"TQELActionCmd", u"TQELActionCmdToggle", u"TQELActionCmdPopup", u"TQELActionColorDialog"})
    EXPECT_FALSE(bool(FindComponentClass(base))) << std::string(base, base + 3);
  // The writer, the list, the ribbon and the pickers are made by name too.
  for (const char16_t* name :
       {u"TQELWriter", u"TQELActionList", u"TQELRibbon", u"TQELColorPicker", u"TQELCellBorderStylePicker"}) {
    const TComponentFactory create = FindComponentClass(name);
    ASSERT_TRUE(bool(create));
    std::unique_ptr<TComponent> c(create(nullptr));
    // Only creation is checked for these five; unlike the actions, their type is not tested.
    EXPECT_NE(c.get(), nullptr);
  }
}
