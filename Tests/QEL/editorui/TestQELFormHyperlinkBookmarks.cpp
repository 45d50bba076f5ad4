// The hyperlink and bookmark dialogs, scripted through the test driver on a
// document in the editor; links and bookmarks are judged in the saved DOCX
// by xmllint.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Platform/Linux/Dialogs_Linux.h"
#include "QEL/editorui/QELFormBookmarksVcl.h"
#include "QEL/editorui/QELFormHyperlinkVcl.h"
#include "QEL/foundation/QELFields.h"
#include "TestQELFormSupport.h"

namespace {

using qelformtest::ChooseCombo;
using qelformtest::ClickListRow;
using qelformtest::Ctl;
using qelformtest::Retype;

// Gives each test a one-paragraph document and a way to read back what was saved. A test queues
// its script with ExpectModal, runs the dialog's Execute, which plays the script while the form is
// open, and then calls Save. Doc and Rels stay empty until Save has run, so no XPath check on them
// may come earlier.
class HyperlinkDialog : public qelformtest::FormDocFixture {
 public:
  // "Hello brave world" in one paragraph, laid out.
  void SetUp() override
  {
    qelformtest::FormDocFixture::SetUp();
    Type(u"Hello brave world");
  }
  // The document.xml and the relationships of the saved document.
  void Save()
  {
    // Both parts come from the same saved file, so an id read from Doc can be looked up in Rels.
    const std::string docx = SaveDocx("links.docx");
    Doc = Part(docx, "word/document.xml");
    Rels = Part(docx, "word/_rels/document.xml.rels");
  }
  std::string Doc, Rels;
};

TEST_F(HyperlinkDialog, AWebLinkOverTheSelectionIsSavedWithARelationship)
{
  // Character positions count from 1 and the end position lies after the last selected character:
  // "Hello " takes 1 to 6, "brave " 7 to 12, "world" 13 to 17, hence 18.
  Select(0, 13, 0, 18);  // "world"
  TQELTestDriver drv;
  // This only queues the script. It runs inside dlg.Execute below, so it must be registered first.
  drv.ExpectModal(u"frmQELHyperlink", [](TForm& f) {
    EXPECT_EQ(Ctl<TEdit>(f, u"edText")->GetText(), u"world") << "the selected text is shown";
    EXPECT_EQ(Ctl<TComboBox>(f, u"cbLinkTo")->GetText(), u"Web page");
    EXPECT_FALSE(Ctl<TButton>(f, u"btnDlg")->GetVisible()) << "\"...\" is for files only";
    EXPECT_FALSE(Ctl<TComboBox>(f, u"cbBookmarks")->GetVisible());
    // The "&" has to be escaped in the relationships XML and come back as a single character when
    // the target is read below.
    Retype(f, u"edAddress", u"https://example.org/a?b=1&c=2");
    TQELTestDriver::Click(f, u"btnOK");
  });
  TfrmQELHyperlink dlg;
  EXPECT_TRUE(dlg.Execute(Main()));
  EXPECT_EQ(drv.PendingSteps(), 0);
  Save();
  // The id attribute joins the link in the document to its Relationship entry. Matching on
  // local-name() keeps the query independent of namespace prefixes.
  const std::string id = XPath(Doc, Path("hyperlink") + "/@*[local-name()='id']");
  // An empty id would make both relationship lookups below pointless, so the test stops here and
  // prints the XML.
  ASSERT_FALSE(id.empty()) << Doc;
  EXPECT_EQ(XPath(Doc, "normalize-space(" + Path("hyperlink") + ")"), "world");
  EXPECT_EQ(XPath(Rels, "//*[local-name()='Relationship'][@Id='" + id + "']/@Target"), "https://example.org/a?b=1&c=2");
  EXPECT_EQ(XPath(Rels, "//*[local-name()='Relationship'][@Id='" + id + "']/@TargetMode"), "External");
}

TEST_F(HyperlinkDialog, TheBookmarkKindInsertsAnAnchorLinkToTheChosenBookmark)
{
  // The bookmark must exist before the form opens, or the bookmark list would have no "Target" to
  // choose.
  ASSERT_NE(Main()->AppendBookmark(u"Target", u" there"), nullptr);
  PlaceCaret(0, 1);
  TQELTestDriver drv;
  drv.ExpectModal(u"frmQELHyperlink", [](TForm& f) {
    TQELTestDriver::TypeText(f, u"edText", u"Jump");
    // The kind has to be chosen first: it shows the bookmark list and hides the address edit.
    ChooseCombo(f, u"cbLinkTo", u"Bookmark");
    EXPECT_TRUE(Ctl<TComboBox>(f, u"cbBookmarks")->GetVisible());
    EXPECT_FALSE(Ctl<TEdit>(f, u"edAddress")->GetVisible());
    ChooseCombo(f, u"cbBookmarks", u"Target");
    TQELTestDriver::Click(f, u"btnOK");
  });
  TfrmQELHyperlink dlg;
  EXPECT_TRUE(dlg.Execute(Main()));
  Save();
  EXPECT_EQ(XPath(Doc, Path("hyperlink") + "/@*[local-name()='anchor']"), "Target");
  EXPECT_EQ(XPath(Doc, "normalize-space(" + Path("hyperlink") + ")"), "Jump");
  // A link inside the document is carried by its anchor attribute alone, so it has neither an id
  // nor an external relationship.
  EXPECT_EQ(XPath(Doc, "count(" + Path("hyperlink") + "/@*[local-name()='id'])"), "0");
  EXPECT_EQ(XPath(Doc, Path("bookmarkStart") + "/@*[local-name()='name']"), "Target");
  EXPECT_EQ(XPath(Rels, "count(//*[@TargetMode='External'])"), "0");
}

// What is missing holds the form open with a message; Cancel still closes.
TEST_F(HyperlinkDialog, MissingTextOrAddressKeepsTheFormOpen)
{
  // With a bookmark in the document, the last row is about none having been chosen, not about
  // there being none.
  ASSERT_NE(Main()->AppendBookmark(u"Mark"), nullptr);
  // One row is what goes into the form and the message that must come back. Blanks count as
  // missing, as the rows with "   " and "  " show.
  struct Case {
    const char16_t* Text;
    const char16_t* Kind;
    const char16_t* Address;
    const char16_t* Message;
  };
  const std::vector<Case> cases = {
      {u"   ", u"Web page", u"https://example.org/", u"Text is missing."},
      {u"Link", u"Web page", u"  ", u"Address is missing."},
      {u"Link", u"File", u"", u"Address is missing."},
      // The hidden address edit does not stand in for a bookmark.
      {u"Link", u"Bookmark", u"https://example.org/", u"Address is missing."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(U8(std::u16string(c.Text) + u" / " + c.Kind + u" / " + c.Address));
    PlaceCaret(0, 1);
    TQELTestDriver drv;
    // Declared inside the loop so that a message from an earlier row cannot satisfy a later one.
    std::u16string shown;
    drv.ExpectModal(u"frmQELHyperlink", [&](TForm& f) {
      Retype(f, u"edText", c.Text);
      ChooseCombo(f, u"cbLinkTo", c.Kind);
      // In the Bookmark row this edit is hidden by now, so its text is set directly instead of
      // being typed through the driver.
      Ctl<TEdit>(f, u"edAddress")->SetText(c.Address);
      // This click raises the message box, which the ExpectDialog step queued below answers with
      // OK. Only then does the script go on, with the form still open.
      TQELTestDriver::Click(f, u"btnOK");
      EXPECT_EQ(f.GetModalResult(), mrNone) << "the form stays open";
      // The refused OK left the form running, so Cancel is what ends it and makes Execute return
      // false.
      TQELTestDriver::Click(f, u"btnCancel");
    });
    // The cast to a reference throws if the dialog shown is not a message box, so a wrong dialog
    // cannot pass unnoticed.
    drv.ExpectDialog(u"Message", mrOk, [&](TCommonDialog& d) { shown = dynamic_cast<TMessageDialog&>(d).Message; });
    TfrmQELHyperlink dlg;
    EXPECT_FALSE(dlg.Execute(Main()));
    EXPECT_EQ(shown, c.Message);
    EXPECT_EQ(drv.PendingSteps(), 0);
    EXPECT_EQ(Main()->GetHyperlinks()->Count(), 0) << "nothing was linked";
  }
}

TEST_F(HyperlinkDialog, EditingTheLinkAtTheCaretChangesOnlyItsAddress)
{
  // The first pass, in its own block, creates the link to be edited. The block ends that driver
  // and dialog before the second pair is made.
  Select(0, 7, 0, 12);  // "brave"
  {
    TQELTestDriver drv;
    drv.ExpectModal(u"frmQELHyperlink", [](TForm& f) {
      Retype(f, u"edAddress", u"https://old.example/");
      TQELTestDriver::Click(f, u"btnOK");
    });
    TfrmQELHyperlink dlg;
    ASSERT_TRUE(dlg.Execute(Main()));
  }
  // Position 9 is inside "brave" (7 to 11). With the selection cleared as well, only the caret
  // tells the dialog which link is meant.
  PlaceCaret(0, 9);
  Main()->GetSelections()->Clear();
  TQELTestDriver drv;
  drv.ExpectModal(u"frmQELHyperlink", [](TForm& f) {
    EXPECT_EQ(Ctl<TComboBox>(f, u"cbLinkTo")->GetText(), u"Web page");
    EXPECT_EQ(Ctl<TEdit>(f, u"edAddress")->GetText(), u"https://old.example/");
    TQELTestDriver::TypeText(f, u"edText", u"brave");
    Retype(f, u"edAddress", u"https://new.example/");
    TQELTestDriver::Click(f, u"btnOK");
  });
  TfrmQELHyperlink dlg;
  ASSERT_TRUE(dlg.Execute(Main()));
  // The unchanged text shows that the link's text was replaced. Had it been inserted again,
  // "brave" would stand there twice.
  EXPECT_EQ(Main()->GetPlainText(), u"Hello brave world");
  Save();
  EXPECT_EQ(XPath(Doc, "count(" + Path("hyperlink") + ")"), "1");
  EXPECT_EQ(XPath(Doc, "normalize-space(" + Path("hyperlink") + ")"), "brave");
  const std::string id = XPath(Doc, Path("hyperlink") + "/@*[local-name()='id']");
  EXPECT_EQ(XPath(Rels, "//*[local-name()='Relationship'][@Id='" + id + "']/@Target"), "https://new.example/");
}

// A display text of a million characters: the form paints within its own
// size, and the whole text becomes one link before the old text, saved with
// its address.
TEST_F(HyperlinkDialog, AMillionCharacterDisplayTextBecomesOneWholeLink)
{
  PlaceCaret(0, 1);
  const std::u16string huge(1000000, u'x');
  TQELTestDriver drv;
  drv.ExpectModal(u"frmQELHyperlink", [&](TForm& f) {
    auto* ed = Ctl<TEdit>(f, u"edText");
    ed->SetFocus();
    // Inserts the whole string in one call, as a paste would, instead of a million single
    // keystrokes.
    ed->SetSelText(huge);
    EXPECT_EQ(ed->GetText().size(), huge.size());
    Retype(f, u"edAddress", u"https://example.org/");
    // The painted surface must keep the form's size, however long the text in the edit is.
    const TQELLinuxDC& surface = f.RenderSurface();
    EXPECT_EQ(surface.GetWidth(), f.GetWidth());
    EXPECT_EQ(surface.GetHeight(), f.GetHeight());
    TQELTestDriver::Click(f, u"btnOK");
  });
  TfrmQELHyperlink dlg;
  ASSERT_TRUE(dlg.Execute(Main()));
  EXPECT_EQ(Main()->GetPlainText(), huge + u"Hello brave world");
  Save();
  EXPECT_EQ(XPath(Doc, "count(" + Path("hyperlink") + ")"), "1");
  // The text holds no blanks, so normalize-space leaves its length alone and the count must be
  // exactly the million characters put in.
  EXPECT_EQ(XPath(Doc, "string-length(normalize-space(" + Path("hyperlink") + "))"), "1000000");
  const std::string id = XPath(Doc, Path("hyperlink") + "/@*[local-name()='id']");
  EXPECT_EQ(XPath(Rels, "//*[local-name()='Relationship'][@Id='" + id + "']/@Target"), "https://example.org/");
}

// ---- Bookmarks ----------------------------------------------------------------------------------

using BookmarkDialog = HyperlinkDialog;

// Returns the rows in list order, so comparing with a vector checks names, order and duplicates at
// once.
std::vector<std::u16string> MarkEntries(TForm& AForm)
{
  return qeltest::StringsOf(Ctl<TListBox>(AForm, u"lbBookmarks")->GetItems());
}

TEST_F(BookmarkDialog, AddListDeleteAndTheButtonsFollowTheChoice)
{
  Select(0, 1, 0, 6);  // "Hello"
  TQELTestDriver drv;
  drv.ExpectModal(u"frmQELBookmarks", [](TForm& f) {
    auto* add = Ctl<TButton>(f, u"btnAdd");
    auto* del = Ctl<TButton>(f, u"btnDelete");
    auto* go = Ctl<TButton>(f, u"btnGoTo");
    EXPECT_FALSE(add->GetEnabled() || del->GetEnabled() || go->GetEnabled()) << "all three start disabled";
    TQELTestDriver::TypeText(f, u"edBookmark", u"  ");
    EXPECT_FALSE(add->GetEnabled()) << "blanks are no name";
    // The blanks around the name are dropped: the list below shows "Greeting".
    Retype(f, u"edBookmark", u" Greeting ");
    EXPECT_TRUE(add->GetEnabled());
    TQELTestDriver::Click(f, u"btnAdd");
    Retype(f, u"edBookmark", u"Second");
    TQELTestDriver::Click(f, u"btnAdd");
    Retype(f, u"edBookmark", u"Third");
    TQELTestDriver::Click(f, u"btnAdd");
    EXPECT_EQ(MarkEntries(f), (std::vector<std::u16string>{u"Greeting", u"Second", u"Third"}));
    // Rows count from 0, so this is "Second". The click copies the name into the edit and enables
    // Delete and Go to.
    ClickListRow(f, u"lbBookmarks", 1);
    EXPECT_EQ(Ctl<TEdit>(f, u"edBookmark")->GetText(), u"Second");
    EXPECT_TRUE(del->GetEnabled() && go->GetEnabled());
    TQELTestDriver::Click(f, u"btnDelete");
    EXPECT_EQ(MarkEntries(f), (std::vector<std::u16string>{u"Greeting", u"Third"}));
    EXPECT_FALSE(del->GetEnabled() || go->GetEnabled()) << "nothing is selected after deleting";
    TQELTestDriver::Click(f, u"btnClose");
  });
  TfrmQELBookmarks dlg;
  // Close yields false although bookmarks were added and deleted: those changes are already in the
  // document, and the result does not report them. Go to is what yields true, as the last test
  // shows.
  EXPECT_FALSE(dlg.Execute(Main()));
  EXPECT_EQ(drv.PendingSteps(), 0);
  Save();
  EXPECT_EQ(XPath(Doc, "count(" + Path("bookmarkStart") + ")"), "2");
  for (const char* name : {"Greeting", "Third"})
    EXPECT_EQ(XPath(Doc, "count(" + Path("bookmarkStart") + "[@*[local-name()='name']='" + name + "'])"), "1") << name;
  EXPECT_EQ(XPath(Doc, "count(" + Path("bookmarkStart") + "[@*[local-name()='name']='Second'])"), "0");
  // Each bookmark is saved as a start and an end element, so deleting "Second" must have removed
  // both.
  EXPECT_EQ(XPath(Doc, "count(" + Path("bookmarkEnd") + ")"), "2");
}

TEST_F(BookmarkDialog, AddingUnderAnExistingNameMovesTheBookmarkAndListsItOnce)
{
  ASSERT_NE(Main()->AppendBookmark(u"Spot"), nullptr);
  Select(0, 7, 0, 12);  // "brave"
  TQELTestDriver drv;
  drv.ExpectModal(u"frmQELBookmarks", [](TForm& f) {
    EXPECT_EQ(MarkEntries(f), std::vector<std::u16string>{u"Spot"});
    // Differs from "Spot" only in case. The names count as the same, so the old bookmark gives way
    // to one at the selection, under the new spelling.
    Retype(f, u"edBookmark", u"SPOT");
    TQELTestDriver::Click(f, u"btnAdd");
    EXPECT_EQ(MarkEntries(f), std::vector<std::u16string>{u"SPOT"}) << "one entry, for the new bookmark";
    TQELTestDriver::Click(f, u"btnClose");
  });
  TfrmQELBookmarks dlg;
  EXPECT_FALSE(dlg.Execute(Main()));
  ASSERT_EQ(Main()->GetBookmarks()->Count(), 1);
  Save();
  EXPECT_EQ(XPath(Doc, "count(" + Path("bookmarkStart") + ")"), "1");
  EXPECT_EQ(XPath(Doc, Path("bookmarkStart") + "/@*[local-name()='name']"), "SPOT");
  // The bookmark spans "brave": its start stands before that text.
  EXPECT_EQ(XPath(Doc, "normalize-space(" + Path("bookmarkStart") + "/following-sibling::*[local-name()='r'][1])"), "brave");
}

TEST_F(BookmarkDialog, GoToSelectsTheBookmarkedText)
{
  ASSERT_NE(Main()->AppendBookmark(u"Tail", u" and more"), nullptr);
  PlaceCaret(0, 1);
  TQELTestDriver drv;
  drv.ExpectModal(u"frmQELBookmarks", [](TForm& f) {
    ClickListRow(f, u"lbBookmarks", 0);
    // Go to closes the form itself, so the script needs no click on Close.
    TQELTestDriver::Click(f, u"btnGoTo");
  });
  TfrmQELBookmarks dlg;
  ASSERT_TRUE(dlg.Execute(Main()));
  // Stops the test if nothing was selected, before the first selection is read below.
  ASSERT_EQ(Main()->GetSelections()->Count(), 1);
  EXPECT_EQ(Main()->GetSelections()->GetItems(0)->GetPlainText(), u" and more");
}

}  // namespace
