// The paste special dialog: lists the formats the clipboard holds and
// answers the one the user picks.
#pragma once

#include <vector>

#include "Platform/Linux/Forms_Linux.h"
#include "Platform/Linux/StdCtrls_Linux.h"
#include "QEL/foundation/QELDefs.h"

class TfrmQELPasteSpecial : public TForm {
 public:
  explicit TfrmQELPasteSpecial(TComponent* AOwner = nullptr);
  ~TfrmQELPasteSpecial() override;

  // Modal. The format of the chosen entry on OK; acfNone on Cancel.
  TQELClipboardFormat Execute();
  // The list := the names of the formats the process clipboard holds,
  // from rich text to metafile (nothing without a clipboard).
  void FillFormats();

  void lbFormatsClick(TObject* ASender);
  void lbFormatsDblClick(TObject* ASender);

  TLabel* lblAs = nullptr;
  TListBox* lbFormats = nullptr;
  TButton* btnOk = nullptr;
  TButton* btnCancel = nullptr;

 private:
  // The format of each list entry, in list order.
  std::vector<TQELClipboardFormat> FFormats;
};
