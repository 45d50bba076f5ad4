/*
 * Asks the user what to do with one unknown word and returns the answer as a modal result. The
 * constructor builds the form from its text and binds the controls; Execute can then be called
 * again and again on the same form, since it resets the word, the list and the Change button
 * before it shows the dialog. The list selection is the shared state: the click handler enables
 * Change from it, and Execute reads the replacement from it after the dialog has closed.
 */
#include "QEL/editorui/QELFormSpellCheckVcl.h"

#include "Platform/Linux/FormDescription_Linux.h"
#include "Platform/Linux/StdCtrls_Linux.h"
#include "Platform/StringList.h"

namespace {

// A missing name and a control of the wrong class both give null here and throw, so the dialog's
// control pointers are never null once the constructor has finished.
template <typename T>
T* ScControl(TForm& AForm, const char16_t* AName)
{
  T* c = dynamic_cast<T*>(AForm.FindComponent(AName));
  if (!c) throw QELException(std::u16string(u"Spell check dialog: control missing: ") + AName);
  return c;
}

}  // namespace

const std::u16string& TfrmSpellCheck::Description()
{
  // Built on the first call and kept in a function static, so the returned reference stays valid
  // for later callers.
  static const std::u16string text =
      u"object frmSpellCheck: TfrmSpellCheck\n"
      u"  Caption = 'Spell checking'\n"
      u"  BorderStyle = bsDialog\n"
      u"  Width = 360\n"
      u"  Height = 250\n"
      u"  object lblNotFound: TLabel\n"
      u"    Left = 8\n"
      u"    Top = 10\n"
      u"    Caption = 'Not found:'\n"
      u"  end\n"
      u"  object lblMissSpelled: TLabel\n"
      u"    Left = 96\n"
      u"    Top = 10\n"
      u"    Caption = ''\n"
      u"  end\n"
      u"  object lblSuggestions: TLabel\n"
      u"    Left = 8\n"
      u"    Top = 36\n"
      u"    Caption = 'Suggestions:'\n"
      u"    FocusControl = lbSuggestions\n"
      u"  end\n"
      u"  object lbSuggestions: TListBox\n"
      u"    Left = 8\n"
      u"    Top = 54\n"
      u"    Width = 250\n"
      u"    Height = 150\n"
      u"    TabOrder = 0\n"
      u"    OnClick = lbSuggestionsClick\n"
      u"  end\n"
      u"  object btnChange: TButton\n"
      u"    Left = 268\n"
      u"    Top = 54\n"
      u"    Width = 75\n"
      u"    Height = 25\n"
      u"    Caption = 'Change'\n"
      u"    Default = True\n"
      u"    Enabled = False\n"
      u"    ModalResult = mrOk\n"
      u"    TabOrder = 1\n"
      u"  end\n"
      u"  object btnIgnore: TButton\n"
      u"    Left = 268\n"
      u"    Top = 86\n"
      u"    Width = 75\n"
      u"    Height = 25\n"
      u"    Caption = 'Ignore'\n"
      u"    ModalResult = mrIgnore\n"
      u"    TabOrder = 2\n"
      u"  end\n"
      u"  object btnCancel: TButton\n"
      u"    Left = 268\n"
      u"    Top = 118\n"
      u"    Width = 75\n"
      u"    Height = 25\n"
      u"    Caption = 'Cancel'\n"
      u"    Cancel = True\n"
      u"    ModalResult = mrCancel\n"
      u"    TabOrder = 3\n"
      u"  end\n"
      u"end\n";
  return text;
}

TfrmSpellCheck::TfrmSpellCheck(TComponent* AOwner) : TForm(AOwner)
{
  TQELFormReadOptions options;
  // Registered before the description is read, under the name given in the list's OnClick line.
  options.Handlers[u"lbSuggestionsClick"] = [this](TObject* Sender) { lbSuggestionsClick(Sender); };
  QELReadFormDescription(*this, Description(), options);
  lblMissSpelled = ScControl<TLabel>(*this, u"lblMissSpelled");
  lbSuggestions = ScControl<TListBox>(*this, u"lbSuggestions");
  btnChange = ScControl<TButton>(*this, u"btnChange");
  btnIgnore = ScControl<TButton>(*this, u"btnIgnore");
  btnCancel = ScControl<TButton>(*this, u"btnCancel");
}

// Change follows the selection: index 0 or higher enables it, -1 disables it.
void TfrmSpellCheck::lbSuggestionsClick(TObject*) { btnChange->SetEnabled(lbSuggestions->GetItemIndex() >= 0); }

TModalResult TfrmSpellCheck::Execute(const std::u16string& AWord, std::u16string& AReplace,
                                     const TStringList* ASuggestions)
{
  lblMissSpelled->SetCaption(AWord);
  // The form may still hold the suggestions for the previous word, so they are removed before the
  // new ones are added. A null list leaves it empty, and Ignore and Cancel are then the choices
  // left.
  lbSuggestions->GetItems().Clear();
  if (ASuggestions)
    for (int32_t i = 0; i < ASuggestions->Count(); ++i) lbSuggestions->GetItems().Add(ASuggestions->GetStrings(i));
  lbSuggestions->SetItemIndex(-1);
  // Disabled here directly, so the state does not depend on whether setting the index from code
  // calls the click handler.
  btnChange->SetEnabled(false);
  SetActiveControl(lbSuggestions);
  const TModalResult r = ShowModal();
  if (r == mrOk) {
    const int32_t i = lbSuggestions->GetItemIndex();
    // Change is enabled only with a chosen entry; a result forced without
    // one replaces nothing.
    if (i < 0) return mrIgnore;
    // The form keeps its items after closing, so the choice can still be read here. This is the
    // one place where AReplace is written.
    AReplace = lbSuggestions->GetItems().GetStrings(i);
  }
  return r;
}
