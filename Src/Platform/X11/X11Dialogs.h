// The forms the X11 host shows for the toolkit's common dialogs
// (Dialogs_Linux.h): a file chooser with a path entry for the open and
// save dialogs, a message box, and the print and printer-setup dialogs.
// They are ordinary toolkit forms, worked with the mouse and the keys like
// any other, and shown modally by the host that answers the dialog.
//
// The file chooser lists one folder: "../" first (except at the root),
// then the sub-folders ("name/") and the files that match the chosen
// filter, each group sorted without regard to case; hidden entries only
// with ofForceShowHidden. A click on a row puts its name into the name
// field; a double click opens a folder or confirms a file. Confirming
// (OK, Return) takes the name field: a path naming a folder (or ending in
// "/") is listed instead; anything else is a file, relative names being
// taken in the listed folder and "~/" in the home folder. An open dialog
// wants an existing file, a save dialog an existing folder (and asks
// before overwriting with ofOverwritePrompt); what is refused is said in
// the form's message line and the form stays open. A save name without
// extension gets the chosen type's ("*.rtf" gives ".rtf"), else the
// dialog's DefaultExt.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Platform/Linux/Dialogs_Linux.h"
#include "Platform/Linux/Forms_Linux.h"

class TButton;
class TComboBox;
class TEdit;
class TLabel;
class TListBox;

class TQELX11FileForm : public TForm {
 public:
  // A form for ADialog (an open or a save dialog), listing its initial
  // folder (else the folder of its file name, else the working folder)
  // with its file name in the name field. ADialog must outlive the form.
  explicit TQELX11FileForm(TOpenDialog& ADialog);

  // The folder listed (absolute, without a trailing "/" except the root).
  const std::u16string& GetFolder() const { return FFolder; }
  // Lists AFolder (made absolute); False, with the reason in the message
  // line, when it cannot be read (the listing stays as it was).
  bool SetFolder(const std::u16string& AFolder);
  // The listed rows, as shown.
  std::vector<std::u16string> Rows() const;
  // Confirms the name field (see the header comment): True when a file was
  // accepted (the form then has ModalResult mrOk and GetChosen holds it).
  bool Confirm();
  // The accepted file, absolute.
  const std::u16string& GetChosen() const { return FChosen; }
  // Copies the answer into the dialog (file name, files, filter index).
  void Answer();

  TLabel* lblFolder = nullptr;
  TListBox* lbFiles = nullptr;
  TEdit* edName = nullptr;
  TComboBox* cbFilter = nullptr;
  TLabel* lblMessage = nullptr;
  TButton* btnOK = nullptr;
  TButton* btnCancel = nullptr;

 private:
  bool IsSave() const;
  void Relist();
  void RowClicked();
  void RowDoubleClicked();
  void Say(const std::u16string& AText);

  TOpenDialog& FDialog;
  std::u16string FFolder;
  std::u16string FChosen;
  // Per row: 0 parent folder, 1 sub-folder, 2 file.
  std::vector<uint8_t> FRowKinds;
};

class TQELX11MessageForm : public TForm {
 public:
  // The message, word-wrapped, and one button per button of ADialog (OK
  // when it names none), each closing the form with its modal result;
  // the first is the default, Cancel (or No, else the last) the cancel
  // button.
  explicit TQELX11MessageForm(const TMessageDialog& ADialog);
  TLabel* lblMessage = nullptr;
  std::vector<TButton*> Buttons;
};

class TQELX11PrintForm : public TForm {
 public:
  // The print dialog: copies, all pages or a page range (From, To within
  // MinPage..MaxPage when MaxPage is set), collate. Answer copies the
  // choice back.
  explicit TQELX11PrintForm(TPrintDialog& ADialog);
  // False, with the reason in the message line, when the copies or the
  // page range do not hold.
  bool Confirm();
  void Answer();

  TEdit* edCopies = nullptr;
  TEdit* edFrom = nullptr;
  TEdit* edTo = nullptr;
  TLabel* lblMessage = nullptr;

 private:
  TPrintDialog& FDialog;
  int32_t FCopies = 1, FFrom = 0, FTo = 0;
  bool FRange = false;
};

// The printer-setup dialog: the one printer there is (output to a file),
// with OK and Cancel.
class TQELX11PrinterSetupForm : public TForm {
 public:
  explicit TQELX11PrinterSetupForm(const TPrinterSetupDialog& ADialog);
};

// Shows the form for ADialog modally (ShowModal: through the installed
// UI host) and copies its answer into ADialog; True for OK. A message
// dialog gets its Result set.
bool QELX11RunCommonDialog(TCommonDialog& ADialog);
