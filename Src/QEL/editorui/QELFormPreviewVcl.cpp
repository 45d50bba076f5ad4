/*
 * Shows a document in a modal preview window with buttons for closing, printing and the printer
 * dialog. The constructor reads the form text, then creates the preview control in code and places
 * it in the remaining area. Execute lends the document to that control while ShowModal runs, and
 * the print button takes it from there, so the control's document is the only state the two share.
 */
#include "QEL/editorui/QELFormPreviewVcl.h"

#include <memory>
#include <string>

#include "Platform/Linux/FormDescription_Linux.h"
#include "QEL/windows/QELPreviewVcl.h"

namespace {

// The handler names must match the keys registered in the constructor. The print dialog is
// declared here as well, so it is looked up like the visible controls.
const char16_t* const kPreviewForm =
    u"object FrmPreview: TForm\n"
    u"  Caption = 'Preview'\n"
    u"  ClientWidth = 640\n"
    u"  ClientHeight = 480\n"
    u"  object pnlButtons: TPanel\n"
    u"    Height = 36\n"
    u"    Align = alTop\n"
    u"    object btnClose: TButton\n"
    u"      Left = 6\n"
    u"      Top = 6\n"
    u"      Width = 90\n"
    u"      Height = 25\n"
    u"      Caption = 'Close'\n"
    u"      Cancel = True\n"
    u"      OnClick = btnCloseClick\n"
    u"    end\n"
    u"    object btnPrint: TButton\n"
    u"      Left = 102\n"
    u"      Top = 6\n"
    u"      Width = 90\n"
    u"      Height = 25\n"
    u"      Caption = 'Print'\n"
    u"      OnClick = btnPrintClick\n"
    u"    end\n"
    u"    object btnPrinterSetup: TButton\n"
    u"      Left = 198\n"
    u"      Top = 6\n"
    u"      Width = 110\n"
    u"      Height = 25\n"
    u"      Caption = 'Printer setup'\n"
    u"      OnClick = btnPrinterSetupClick\n"
    u"    end\n"
    u"  end\n"
    u"  object dlgPrint: TPrintDialog\n"
    u"  end\n"
    u"end\n";

// A component that is absent or of another class throws during construction, before a handler
// could use a null pointer.
template <typename T>
T* PreviewFormPart(TForm& AForm, const char16_t* AName)
{
  auto* c = dynamic_cast<T*>(AForm.FindComponent(AName));
  if (!c) throw QELException(u"Form control missing: " + std::u16string(AName));
  return c;
}

}  // namespace

TFrmPreview::TFrmPreview(TComponent* AOwner) : TForm(AOwner)
{
  TQELFormReadOptions options;
  options.Handlers[u"btnCloseClick"] = [this](TObject* S) { btnCloseClick(S); };
  options.Handlers[u"btnPrintClick"] = [this](TObject* S) { btnPrintClick(S); };
  options.Handlers[u"btnPrinterSetupClick"] = [this](TObject* S) { btnPrinterSetupClick(S); };
  QELReadFormDescription(*this, kPreviewForm, options);
  pnlButtons = PreviewFormPart<TPanel>(*this, u"pnlButtons");
  btnClose = PreviewFormPart<TButton>(*this, u"btnClose");
  btnPrint = PreviewFormPart<TButton>(*this, u"btnPrint");
  btnPrinterSetup = PreviewFormPart<TButton>(*this, u"btnPrinterSetup");
  dlgPrint = PreviewFormPart<TPrintDialog>(*this, u"dlgPrint");
  // The preview fills what the buttons leave; the form owns it.
  auto preview = std::make_unique<TQELPreviewVcl>(false);
  // The plain pointer is taken before release() empties the unique_ptr. After InsertComponent the
  // form deletes the control, so the destructor must not.
  FPreview = preview.get();
  InsertComponent(preview.release());
  FPreview->SetName(u"FPreview");
  FPreview->SetParent(this);
  FPreview->SetAlign(alClient);
}

TFrmPreview::~TFrmPreview() = default;

void TFrmPreview::Execute(TQELLogDocEditor* ADoc)
{
  FPreview->SetDocument(ADoc);
  try {
    ShowModal();
  } catch (...) {
    // The preview must let go of the document on this path too, or it would keep a pointer the
    // caller may later invalidate; the exception then goes on to the caller.
    FPreview->SetDocument(nullptr);
    throw;
  }
  // The document is only borrowed for the call.
  FPreview->SetDocument(nullptr);
}

void TFrmPreview::btnCloseClick(TObject*)
{
  // Ends ShowModal, after which Execute detaches the document.
  SetModalResult(mrClose);
}

void TFrmPreview::btnPrintClick(TObject*)
{
  // A print object is made for each click and gone afterwards; it borrows the document from the
  // preview, so what is printed is what is shown.
  TQELPrintVcl print;
  print.SetDocument(FPreview->GetDocument());
  print.Print();
}

void TFrmPreview::btnPrinterSetupClick(TObject*)
{
  dlgPrint->Execute();
}
