// The options dialog: spell checker paths and language, and the unit of
// distances shown to the user.
#pragma once

#include "Platform/Linux/Dialogs_Linux.h"
#include "Platform/Linux/Forms_Linux.h"
#include "Platform/Linux/StdCtrls_Linux.h"

class TQELSysOptions;

class TfrmQELOptions : public TForm {
 public:
  explicit TfrmQELOptions(TComponent* AOwner = nullptr);
  ~TfrmQELOptions() override;

  // Modal; on OK writes the two paths, the language (only when one is
  // chosen) and the unit back into AOptions; Cancel leaves it untouched.
  // Nothing is saved here (the caller saves). The spell checker library
  // path is only kept: nothing is ever loaded from it. True on OK.
  bool Execute(TQELSysOptions* AOptions);

  void btnSpellDllClick(TObject* ASender);
  void btnSpellDictClick(TObject* ASender);

  TEdit* edSpellDll = nullptr;
  TButton* btnSpellDll = nullptr;
  TEdit* edSpellDict = nullptr;
  TButton* btnSpellDict = nullptr;
  TComboBox* cbSpellLang = nullptr;
  TComboBox* cbUnits = nullptr;
  TOpenDialog* dlgOpen = nullptr;
  TButton* btnOK = nullptr;
  TButton* btnCancel = nullptr;

 private:
  void Browse(TEdit* AEdit);
};
