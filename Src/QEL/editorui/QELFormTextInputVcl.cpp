/*
 * Builds a small modal prompt from a form description held as text and runs it. The constructor
 * reads the description and looks up the controls, Execute loads them for each call, and Resize
 * holds the size. One form can serve many calls: caption, prompt, mask and value are set anew each
 * time, while the pick list carries over when no list is passed.
 */
#include "QEL/editorui/QELFormTextInputVcl.h"

#include "Platform/Linux/FormDescription_Linux.h"
#include "Platform/Linux/StdCtrls_Linux.h"
#include "Platform/StringList.h"

namespace {

// Raises both when the name is absent and when the control is of another class, so the members can
// be used without null checks.
template <typename T>
T* TiControl(TForm& AForm, const char16_t* AName)
{
  T* c = dynamic_cast<T*>(AForm.FindComponent(AName));
  if (!c) throw QELException(std::u16string(u"Text input dialog: control missing: ") + AName);
  return c;
}

// Equals the Height in the form description; the two have to change together.
constexpr int32_t TextInputHeight = 128;

}  // namespace

const std::u16string& TfrmTextInput::Description()
{
  static const std::u16string text =
      u"object frmTextInput: TfrmTextInput\n"
      u"  Caption = 'Input'\n"
      u"  BorderStyle = bsDialog\n"
      u"  Width = 320\n"
      u"  Height = 128\n"
      u"  object lblPrompt: TLabel\n"
      u"    Left = 8\n"
      u"    Top = 10\n"
      u"    Caption = 'Value'\n"
      u"    FocusControl = cbValue\n"
      u"  end\n"
      u"  object cbValue: TComboBox\n"
      u"    Left = 8\n"
      u"    Top = 30\n"
      u"    Width = 296\n"
      u"    Height = 21\n"
      u"    Style = csDropDown\n"
      u"    TabOrder = 0\n"
      u"  end\n"
      u"  object btnOK: TButton\n"
      u"    Left = 148\n"
      u"    Top = 66\n"
      u"    Width = 75\n"
      u"    Height = 25\n"
      u"    Caption = 'OK'\n"
      u"    Default = True\n"
      u"    ModalResult = mrOk\n"
      u"    TabOrder = 1\n"
      u"  end\n"
      u"  object btnCancel: TButton\n"
      u"    Left = 229\n"
      u"    Top = 66\n"
      u"    Width = 75\n"
      u"    Height = 25\n"
      u"    Caption = 'Cancel'\n"
      u"    Cancel = True\n"
      u"    ModalResult = mrCancel\n"
      u"    TabOrder = 2\n"
      u"  end\n"
      u"end\n";
  return text;
}

TfrmTextInput::TfrmTextInput(TComponent* AOwner) : TForm(AOwner)
{
  QELReadFormDescription(*this, Description());
  lblPrompt = TiControl<TLabel>(*this, u"lblPrompt");
  cbValue = TiControl<TComboBox>(*this, u"cbValue");
  btnOK = TiControl<TButton>(*this, u"btnOK");
  btnCancel = TiControl<TButton>(*this, u"btnCancel");
}

TfrmTextInput::~TfrmTextInput()
{
  if (cbValue) cbValue->SetText(std::u16string());
}

void TfrmTextInput::Resize()
{
  // Each size is set only when it is off, so a further Resize caused by these calls finds nothing
  // left to change.
  TForm::Resize();
  // Fixed height, at least the minimum width.
  if (GetHeight() != TextInputHeight) SetHeight(TextInputHeight);
  if (GetWidth() < MinWidth) SetWidth(MinWidth);
}

bool TfrmTextInput::Execute(const std::u16string& ACaption, const std::u16string& APrompt, const TStringList* AStrings,
                            std::u16string& AValue, bool AMasked)
{
  SetCaption(ACaption);
  lblPrompt->SetCaption(APrompt);
  // Set on every call, so masking from an earlier run does not carry over to a plain one.
  cbValue->SetPasswordChar(AMasked ? u'\x25CF' : char16_t(0));
  if (AStrings) {
    cbValue->GetItems().Clear();
    for (int32_t i = 0; i < AStrings->Count(); ++i) cbValue->GetItems().Add(AStrings->GetStrings(i));
  }
  cbValue->SetText(AValue);
  // With the whole value selected, typing replaces it at once.
  cbValue->SelectAll();
  SetActiveControl(cbValue);
  const bool ok = ShowModal() == mrOk;
  if (ok) AValue = cbValue->GetText();
  // A masked value leaves no copy behind in the (kept) form.
  if (AMasked) cbValue->SetText(std::u16string());
  return ok;
}
