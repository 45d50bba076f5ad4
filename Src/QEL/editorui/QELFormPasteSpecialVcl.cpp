/*
 * Shows a modal list of the formats present in G_QELClipboard and returns the one picked. Execute
 * refills the list on each call, and FillFormats appends to the list box and to FFormats in the
 * same step, so a row number leads straight back to its format. The click handlers control when OK
 * is available.
 */
#include "QEL/editorui/QELFormPasteSpecialVcl.h"

#include <string>

#include "Platform/Linux/FormDescription_Linux.h"
#include "QEL/foundation/QELFramework.h"

namespace {

// The handler names given here must equal the keys the constructor puts into options.Handlers, and
// the object names those it looks up. OK starts disabled because no row is selected yet.
const char16_t* const kPasteSpecialForm =
    u"object frmQELPasteSpecial: TForm\n"
    u"  Caption = 'Paste Special'\n"
    u"  ClientWidth = 320\n"
    u"  ClientHeight = 200\n"
    u"  object lblAs: TLabel\n"
    u"    Left = 10\n"
    u"    Top = 8\n"
    u"    Caption = 'As:'\n"
    u"    FocusControl = lbFormats\n"
    u"  end\n"
    u"  object lbFormats: TListBox\n"
    u"    Left = 10\n"
    u"    Top = 26\n"
    u"    Width = 210\n"
    u"    Height = 160\n"
    u"    OnClick = lbFormatsClick\n"
    u"    OnDblClick = lbFormatsDblClick\n"
    u"  end\n"
    u"  object btnOk: TButton\n"
    u"    Left = 232\n"
    u"    Top = 26\n"
    u"    Width = 78\n"
    u"    Height = 25\n"
    u"    Caption = 'OK'\n"
    u"    Default = True\n"
    u"    Enabled = False\n"
    u"    ModalResult = mrOk\n"
    u"  end\n"
    u"  object btnCancel: TButton\n"
    u"    Left = 232\n"
    u"    Top = 58\n"
    u"    Width = 78\n"
    u"    Height = 25\n"
    u"    Caption = 'Cancel'\n"
    u"    Cancel = True\n"
    u"    ModalResult = mrCancel\n"
    u"  end\n"
    u"end\n";

template <typename T>
T* PasteFormPart(TForm& AForm, const char16_t* AName)
{
  auto* c = dynamic_cast<T*>(AForm.FindComponent(AName));
  if (!c) throw QELException(u"Form control missing: " + std::u16string(AName));
  return c;
}

}  // namespace

TfrmQELPasteSpecial::TfrmQELPasteSpecial(TComponent* AOwner) : TForm(AOwner)
{
  TQELFormReadOptions options;
  // Registered before the description is read, since the reading is what connects the names to
  // them.
  options.Handlers[u"lbFormatsClick"] = [this](TObject* S) { lbFormatsClick(S); };
  options.Handlers[u"lbFormatsDblClick"] = [this](TObject* S) { lbFormatsDblClick(S); };
  QELReadFormDescription(*this, kPasteSpecialForm, options);
  lblAs = PasteFormPart<TLabel>(*this, u"lblAs");
  lbFormats = PasteFormPart<TListBox>(*this, u"lbFormats");
  btnOk = PasteFormPart<TButton>(*this, u"btnOk");
  btnCancel = PasteFormPart<TButton>(*this, u"btnCancel");
}

TfrmQELPasteSpecial::~TfrmQELPasteSpecial() = default;

void TfrmQELPasteSpecial::FillFormats()
{
  lbFormats->GetItems().Clear();
  FFormats.clear();
  // Clearing the list drops the selection, so OK has to wait for a new click.
  btnOk->SetEnabled(false);
  if (!G_QELClipboard) return;
  const TQELHasClipboardFormat has = G_QELClipboard->Formats();
  // Absent formats are skipped, so a row number is not a format value: if only acfMetafile is
  // present, it is row 0 and FFormats[0] holds it.
  for (int f = acfRTF; f <= acfMetafile; ++f)
    if (has[size_t(f)]) {
      lbFormats->GetItems().Add(std::u16string(TQELClipboardFormatNames[size_t(f)]));
      FFormats.push_back(TQELClipboardFormat(f));
    }
}

TQELClipboardFormat TfrmQELPasteSpecial::Execute()
{
  FillFormats();
  if (ShowModal() != mrOk) return acfNone;
  const int32_t i = lbFormats->GetItemIndex();
  // Without a selected row the index is -1; that is answered like Cancel.
  if (i < 0 || size_t(i) >= FFormats.size()) return acfNone;
  return FFormats[size_t(i)];
}

void TfrmQELPasteSpecial::lbFormatsClick(TObject*)
{
  btnOk->SetEnabled(lbFormats->GetItemIndex() >= 0);
}

void TfrmQELPasteSpecial::lbFormatsDblClick(TObject*)
{
  // A double click that leaves no row selected does nothing; on a row it ends the modal loop with
  // the same result as OK.
  if (lbFormats->GetItemIndex() >= 0) {
    btnOk->SetEnabled(true);
    SetModalResult(mrOk);
  }
}
