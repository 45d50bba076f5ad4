// The hyperlink dialog: inserts a link over the selection or at the caret,
// or edits the link the caret stands on. It works directly on the focus
// document's editor handed over by its action.
#pragma once

#include <string>

#include "Platform/Linux/Dialogs_Linux.h"
#include "Platform/Linux/Forms_Linux.h"
#include "Platform/Linux/StdCtrls_Linux.h"

class TQELLogDocEditor;
class TQELHyperlink;

// The entries of "Link to:", in list order.
enum TQELHyperlinkLinkTo : int32_t { qhltFile = 0, qhltWebPage = 1, qhltBookmark = 2 };

class TfrmQELHyperlink : public TForm {
 public:
  explicit TfrmQELHyperlink(TComponent* AOwner = nullptr);
  ~TfrmQELHyperlink() override;

  // Modal on ADoc (not owned; it must outlive the call). On OK the link is
  // made or changed (SaveChanges). True on OK.
  bool Execute(TQELLogDocEditor* ADoc);

  // The link kind chosen (one of TQELHyperlinkLinkTo; -1 none).
  int32_t LinkTo() const;
  // Shows the controls of the chosen kind.
  void UpdateControls();
  // Whether the form may close with OK now; reports what is missing
  // ("Text is missing." / "Address is missing.") as a message box.
  bool CanCloseWithOK();
  // Writes the dialog's values into the document.
  void SaveChanges();

  TLabel* lblText = nullptr;
  TEdit* edText = nullptr;
  TLabel* lblLinkTo = nullptr;
  TComboBox* cbLinkTo = nullptr;
  TLabel* lblAddress = nullptr;
  TEdit* edAddress = nullptr;
  TButton* btnDlg = nullptr;
  TLabel* lblBookmark = nullptr;
  TComboBox* cbBookmarks = nullptr;
  TButton* btnOK = nullptr;
  TButton* btnCancel = nullptr;
  TOpenDialog* dlgOpen = nullptr;

  TQELLogDocEditor* FDoc = nullptr;       // not owned
  TQELHyperlink* FHyperlink = nullptr;    // not owned: the document's
  bool FTextChanged = false;
};
