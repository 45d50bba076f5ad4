// The print preview form: the document's pages in a preview control, with
// printing and the printer dialog.
#pragma once

#include "Platform/Linux/Dialogs_Linux.h"
#include "Platform/Linux/Forms_Linux.h"
#include "Platform/Linux/StdCtrls_Linux.h"

class TQELLogDocEditor;
class TQELPreviewVcl;

class TFrmPreview : public TForm {
 public:
  explicit TFrmPreview(TComponent* AOwner = nullptr);
  ~TFrmPreview() override;

  // Shows ADoc (borrowed for the call) modally.
  void Execute(TQELLogDocEditor* ADoc);

  void btnCloseClick(TObject* ASender);
  // Prints the previewed document on the process's printer.
  void btnPrintClick(TObject* ASender);
  // The printer dialog; its answer is not used.
  void btnPrinterSetupClick(TObject* ASender);

  TQELPreviewVcl* GetPreview() const { return FPreview; }

  TPanel* pnlButtons = nullptr;
  TButton* btnClose = nullptr;
  TButton* btnPrint = nullptr;
  TButton* btnPrinterSetup = nullptr;
  TPrintDialog* dlgPrint = nullptr;

 private:
  TQELPreviewVcl* FPreview = nullptr;  // owned by the form
};
