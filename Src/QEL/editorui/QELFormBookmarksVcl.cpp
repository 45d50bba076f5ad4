/*
 * Runs a modal dialog whose list mirrors a document's bookmarks and whose buttons change that
 * document while the dialog is open. The constructor builds the controls from a text description
 * and hooks up the handlers; Execute then stores the document in FDoc, fills the list and waits. A
 * click in the list copies the name into the edit, which is where adding and jumping take their
 * name from, while deleting goes by the selected row. Each change is made in the document's
 * bookmarks and in the list together, so that the two stay in step without refilling.
 */
#include "QEL/editorui/QELFormBookmarksVcl.h"

#include "Platform/Linux/FormDescription_Linux.h"
#include "Platform/StringList.h"
#include "Platform/Strings.h"
#include "QEL/document/QELLogDocEditor.h"
#include "QEL/foundation/QELFields.h"

namespace {

// "Go To" and "Close" need no handlers: their ModalResult values end ShowModal with mrOk and
// mrCancel. The three action buttons start disabled because no row is selected yet.
const char16_t* const kBookmarksForm =
    u"object frmQELBookmarks: TForm\n"
    u"  Caption = 'Bookmark'\n"
    u"  BorderStyle = bsDialog\n"
    u"  ClientWidth = 330\n"
    u"  ClientHeight = 250\n"
    u"  object lblBookmark: TLabel\n"
    u"    Left = 10\n"
    u"    Top = 10\n"
    u"    Caption = 'Bookmark name:'\n"
    u"    FocusControl = edBookmark\n"
    u"  end\n"
    u"  object edBookmark: TEdit\n"
    u"    Left = 10\n"
    u"    Top = 28\n"
    u"    Width = 220\n"
    u"    Height = 21\n"
    u"  end\n"
    u"  object lbBookmarks: TListBox\n"
    u"    Left = 10\n"
    u"    Top = 55\n"
    u"    Width = 220\n"
    u"    Height = 185\n"
    u"  end\n"
    u"  object btnAdd: TButton\n"
    u"    Left = 245\n"
    u"    Top = 28\n"
    u"    Width = 75\n"
    u"    Height = 25\n"
    u"    Caption = 'Add'\n"
    u"    Enabled = False\n"
    u"  end\n"
    u"  object btnDelete: TButton\n"
    u"    Left = 245\n"
    u"    Top = 60\n"
    u"    Width = 75\n"
    u"    Height = 25\n"
    u"    Caption = 'Delete'\n"
    u"    Enabled = False\n"
    u"  end\n"
    u"  object btnGoTo: TButton\n"
    u"    Left = 245\n"
    u"    Top = 92\n"
    u"    Width = 75\n"
    u"    Height = 25\n"
    u"    Caption = 'Go To'\n"
    u"    Default = True\n"
    u"    Enabled = False\n"
    u"    ModalResult = mrOk\n"
    u"  end\n"
    u"  object btnClose: TButton\n"
    u"    Left = 245\n"
    u"    Top = 215\n"
    u"    Width = 75\n"
    u"    Height = 25\n"
    u"    Caption = 'Close'\n"
    u"    Cancel = True\n"
    u"    ModalResult = mrCancel\n"
    u"  end\n"
    u"end\n";

template <typename T>
T* MarkFormPart(TForm& AForm, const char16_t* AName)
{
  // The cast gives null both for an unknown name and for a control of another class, so one test
  // catches every mismatch with the description.
  auto* c = dynamic_cast<T*>(AForm.FindComponent(AName));
  if (!c) throw QELException(u"Form control missing: " + std::u16string(AName));
  return c;
}

}  // namespace

TfrmQELBookmarks::TfrmQELBookmarks(TComponent* AOwner) : TForm(AOwner)
{
  TQELFormReadOptions options;
  // Must come before the look-ups below, which search for the controls that this call creates.
  QELReadFormDescription(*this, kBookmarksForm, options);
  lblBookmark = MarkFormPart<TLabel>(*this, u"lblBookmark");
  edBookmark = MarkFormPart<TEdit>(*this, u"edBookmark");
  lbBookmarks = MarkFormPart<TListBox>(*this, u"lbBookmarks");
  btnAdd = MarkFormPart<TButton>(*this, u"btnAdd");
  btnDelete = MarkFormPart<TButton>(*this, u"btnDelete");
  btnGoTo = MarkFormPart<TButton>(*this, u"btnGoTo");
  btnClose = MarkFormPart<TButton>(*this, u"btnClose");

  // Any click in the list (a row or below the last one) updates the buttons.
  lbBookmarks->OnMouseUp = [this](TObject*, TQELLinuxMouseButton, uint16_t, int32_t, int32_t) {
    const int32_t i = lbBookmarks->GetItemIndex();
    // With no row selected the index is negative, and the edit keeps what was typed.
    if (i >= 0) edBookmark->SetText(lbBookmarks->GetItems()[i]);
    UpdateButtons();
  };
  lbBookmarks->OnClick = [this](TObject*) {
    const int32_t i = lbBookmarks->GetItemIndex();
    if (i >= 0) edBookmark->SetText(lbBookmarks->GetItems()[i]);
    UpdateButtons();
  };
  // Uses the same Trim test as AddBookmark, so a name of blanks only does not enable the button.
  edBookmark->OnChange = [this](TObject*) { btnAdd->SetEnabled(!Trim(edBookmark->GetText()).empty()); };
  btnAdd->OnClick = [this](TObject*) { AddBookmark(); };
  btnDelete->OnClick = [this](TObject*) { DeleteBookmark(); };
}

TfrmQELBookmarks::~TfrmQELBookmarks() = default;

void TfrmQELBookmarks::UpdateButtons()
{
  const bool selected = lbBookmarks->GetItemIndex() >= 0;
  btnAdd->SetEnabled(selected);
  btnDelete->SetEnabled(selected);
  btnGoTo->SetEnabled(selected);
}

bool TfrmQELBookmarks::Execute(TQELLogDocEditor* ADoc)
{
  if (!ADoc) return false;
  FDoc = ADoc;
  // The dialog can be run again, so rows of an earlier run go first; a document without a bookmark
  // collection then shows an empty list.
  lbBookmarks->GetItems().Clear();
  if (TQELBookmarks* marks = FDoc->GetBookmarks()) marks->CopyToList(&lbBookmarks->GetItems());
  // Leaving by any other way only skips the jump; bookmarks added or deleted meanwhile stay so.
  if (ShowModal() != mrOk) return false;
  FDoc->CmdSelect(zocSelectBookmark, edBookmark->GetText());
  return true;
}

void TfrmQELBookmarks::AddBookmark()
{
  if (!FDoc) return;
  const std::u16string name = Trim(edBookmark->GetText());
  if (name.empty()) return;
  TQELBookmarks* marks = FDoc->GetBookmarks();
  if (!marks) return;
  // Frees the name before the new bookmark takes it, so adding an existing name moves that
  // bookmark to the current selection.
  marks->Delete(name);
  TQELBookmark* mark = FDoc->GetSelections()->MakeBookmark(name);
  // An entry of that name (any case) names the bookmark just freed: it
  // takes the new one instead of a second entry beside it.
  TStringList& items = lbBookmarks->GetItems();
  int32_t at = -1;
  for (int32_t i = 0; i < items.Count() && at < 0; ++i)
    if (SameText(items[i], name)) at = i;
  if (at >= 0) {
    if (mark) {
      items.SetStrings(at, name);
      items.SetObjects(at, mark);
    } else {
      // The old bookmark is gone and no new one was made, so its row must go too.
      items.Delete(at);
    }
  } else if (mark) {
    items.AddObject(name, mark);
  }
  FDoc->SetDirty(true);
  UpdateButtons();
}

void TfrmQELBookmarks::DeleteBookmark()
{
  const int32_t i = lbBookmarks->GetItemIndex();
  if (!FDoc || i < 0) return;
  // The name is read from the row, so this has to run before the row is removed.
  if (TQELBookmarks* marks = FDoc->GetBookmarks()) marks->Delete(lbBookmarks->GetItems()[i]);
  lbBookmarks->GetItems().Delete(i);
  // Leaves no row selected, so UpdateButtons disables all three buttons.
  lbBookmarks->SetItemIndex(-1);
  FDoc->SetDirty(true);
  UpdateButtons();
}
