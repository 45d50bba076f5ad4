// The bookmark dialog: lists the bookmarks of a document, adds one over the
// selection (or at the caret), deletes one, and selects one ("Go To").
#pragma once

#include <string>

#include "Platform/Linux/Forms_Linux.h"
#include "Platform/Linux/StdCtrls_Linux.h"

class TQELLogDocEditor;

class TfrmQELBookmarks : public TForm {
 public:
  explicit TfrmQELBookmarks(TComponent* AOwner = nullptr);
  ~TfrmQELBookmarks() override;

  // Modal on ADoc (not owned; it must outlive the call). Adding and
  // deleting act on the document at once; "Go To" closes with OK and
  // selects the bookmark named in the edit. True on "Go To".
  bool Execute(TQELLogDocEditor* ADoc);

  // The buttons' work, as a click does it.
  void AddBookmark();
  void DeleteBookmark();
  // "Add", "Delete" and "Go To" enabled exactly when an entry is selected.
  void UpdateButtons();

  TLabel* lblBookmark = nullptr;
  TEdit* edBookmark = nullptr;
  TListBox* lbBookmarks = nullptr;
  TButton* btnAdd = nullptr;
  TButton* btnDelete = nullptr;
  TButton* btnGoTo = nullptr;
  TButton* btnClose = nullptr;

  TQELLogDocEditor* FDoc = nullptr;  // not owned
};
