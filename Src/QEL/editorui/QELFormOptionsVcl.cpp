/*
 * Edits the spell checker settings and the distance unit of a TQELSysOptions object. Execute
 * copies the current settings into the controls, shows the form modally and writes them back only
 * after OK. The two browse buttons are bound by handler name through the form description and
 * share one open dialog by way of Browse.
 */
#include "QEL/editorui/QELFormOptionsVcl.h"

#include <string>

#include "Platform/Linux/FormDescription_Linux.h"
#include "Platform/StringList.h"
#include "QEL/foundation/QELUtils.h"

namespace {

// The OnClick values are plain names that the reader resolves through options.Handlers, so they
// must match the keys the constructor registers. The language and unit lists have no items here
// because Execute fills them on each run.
const char16_t* const kOptionsForm =
    u"object frmQELOptions: TForm\n"
    u"  Caption = 'Options'\n"
    u"  ClientWidth = 420\n"
    u"  ClientHeight = 230\n"
    u"  object lblSpellDll: TLabel\n"
    u"    Left = 10\n"
    u"    Top = 8\n"
    u"    Caption = 'Spell checker DLL path'\n"
    u"    FocusControl = edSpellDll\n"
    u"  end\n"
    u"  object edSpellDll: TEdit\n"
    u"    Left = 10\n"
    u"    Top = 26\n"
    u"    Width = 360\n"
    u"    Height = 21\n"
    u"  end\n"
    u"  object btnSpellDll: TButton\n"
    u"    Left = 376\n"
    u"    Top = 25\n"
    u"    Width = 30\n"
    u"    Height = 23\n"
    u"    Caption = '...'\n"
    u"    OnClick = btnSpellDllClick\n"
    u"  end\n"
    u"  object lblSpellDict: TLabel\n"
    u"    Left = 10\n"
    u"    Top = 56\n"
    u"    Caption = 'Spell checker dictionary path'\n"
    u"    FocusControl = edSpellDict\n"
    u"  end\n"
    u"  object edSpellDict: TEdit\n"
    u"    Left = 10\n"
    u"    Top = 74\n"
    u"    Width = 360\n"
    u"    Height = 21\n"
    u"  end\n"
    u"  object btnSpellDict: TButton\n"
    u"    Left = 376\n"
    u"    Top = 73\n"
    u"    Width = 30\n"
    u"    Height = 23\n"
    u"    Caption = '...'\n"
    u"    OnClick = btnSpellDictClick\n"
    u"  end\n"
    u"  object lblSpellLang: TLabel\n"
    u"    Left = 10\n"
    u"    Top = 104\n"
    u"    Caption = 'Spell checker language'\n"
    u"    FocusControl = cbSpellLang\n"
    u"  end\n"
    u"  object cbSpellLang: TComboBox\n"
    u"    Left = 10\n"
    u"    Top = 122\n"
    u"    Width = 200\n"
    u"    Height = 21\n"
    u"    Style = csDropDownList\n"
    u"  end\n"
    u"  object lblUnits: TLabel\n"
    u"    Left = 220\n"
    u"    Top = 104\n"
    u"    Caption = 'Unitis in document'\n"
    u"    FocusControl = cbUnits\n"
    u"  end\n"
    u"  object cbUnits: TComboBox\n"
    u"    Left = 220\n"
    u"    Top = 122\n"
    u"    Width = 186\n"
    u"    Height = 21\n"
    u"    Style = csDropDownList\n"
    u"  end\n"
    u"  object dlgOpen: TOpenDialog\n"
    u"  end\n"
    u"  object btnOK: TButton\n"
    u"    Left = 250\n"
    u"    Top = 194\n"
    u"    Width = 75\n"
    u"    Height = 25\n"
    u"    Caption = 'OK'\n"
    u"    Default = True\n"
    u"    ModalResult = mrOk\n"
    u"  end\n"
    u"  object btnCancel: TButton\n"
    u"    Left = 331\n"
    u"    Top = 194\n"
    u"    Width = 75\n"
    u"    Height = 25\n"
    u"    Caption = 'Cancel'\n"
    u"    Cancel = True\n"
    u"    ModalResult = mrCancel\n"
    u"  end\n"
    u"end\n";

// One lookup covers two errors: a name that does not exist and a control of the wrong class both
// give null from the cast and end in the exception.
template <typename T>
T* OptionsFormPart(TForm& AForm, const char16_t* AName)
{
  auto* c = dynamic_cast<T*>(AForm.FindComponent(AName));
  if (!c) throw QELException(u"Form control missing: " + std::u16string(AName));
  return c;
}

}  // namespace

TfrmQELOptions::TfrmQELOptions(TComponent* AOwner) : TForm(AOwner)
{
  TQELFormReadOptions options;
  // The handlers must be registered before the description is read, as that is when the OnClick
  // names are bound.
  options.Handlers[u"btnSpellDllClick"] = [this](TObject* S) { btnSpellDllClick(S); };
  options.Handlers[u"btnSpellDictClick"] = [this](TObject* S) { btnSpellDictClick(S); };
  QELReadFormDescription(*this, kOptionsForm, options);
  edSpellDll = OptionsFormPart<TEdit>(*this, u"edSpellDll");
  btnSpellDll = OptionsFormPart<TButton>(*this, u"btnSpellDll");
  edSpellDict = OptionsFormPart<TEdit>(*this, u"edSpellDict");
  btnSpellDict = OptionsFormPart<TButton>(*this, u"btnSpellDict");
  cbSpellLang = OptionsFormPart<TComboBox>(*this, u"cbSpellLang");
  cbUnits = OptionsFormPart<TComboBox>(*this, u"cbUnits");
  dlgOpen = OptionsFormPart<TOpenDialog>(*this, u"dlgOpen");
  btnOK = OptionsFormPart<TButton>(*this, u"btnOK");
  btnCancel = OptionsFormPart<TButton>(*this, u"btnCancel");
}

TfrmQELOptions::~TfrmQELOptions() = default;

bool TfrmQELOptions::Execute(TQELSysOptions* AOptions)
{
  // Without options there is nothing to edit, so the form is not shown and the result is the same
  // as for Cancel.
  if (!AOptions) return false;
  edSpellDll->SetText(AOptions->GetSpellCheckerDLLPath());
  edSpellDict->SetText(AOptions->GetSpellCheckerDictPath());
  // A copy of the names only: the options keep whatever they hang on them.
  cbSpellLang->GetItems().Clear();
  // The list may be null, in which case the language box simply stays empty.
  if (const TStringList* langs = AOptions->GetSpellLanguages())
    for (int32_t i = 0; i < langs->Count(); ++i) cbSpellLang->GetItems().Add(langs->GetStrings(i));
  // A selected language that is not in the list gives -1, so the box shows no choice, and the
  // check after OK then keeps the stored language.
  cbSpellLang->SetItemIndex(cbSpellLang->GetItems().IndexOf(AOptions->GetSpellSelectedLanguage()));
  cbUnits->GetItems().Clear();
  // The names must stand in the order of TQELSysOptDistUnit, because the item index is converted
  // to and from the enum by a plain cast.
  for (const std::u16string_view name : TQELSysOptDistUnitNames) cbUnits->GetItems().Add(std::u16string(name));
  cbUnits->SetItemIndex(int32_t(AOptions->GetUnits()));
  // No setter has run up to this point, so leaving here keeps the options unchanged.
  if (ShowModal() != mrOk) return false;
  AOptions->SetSpellCheckerDLLPath(edSpellDll->GetText());
  AOptions->SetSpellCheckerDictPath(edSpellDict->GetText());
  const int32_t lang = cbSpellLang->GetItemIndex();
  // An index of -1 means no language was chosen; the old one is then kept rather than overwritten
  // with an empty name.
  if (lang >= 0 && lang < cbSpellLang->GetItems().Count())
    AOptions->SetSpellSelectedLanguage(cbSpellLang->GetItems().GetStrings(lang));
  const int32_t unit = cbUnits->GetItemIndex();
  // The sign is tested first because -1 converted to size_t would become a huge number. The upper
  // bound keeps the cast from producing a value outside the list of units.
  if (unit >= 0 && size_t(unit) < TQELSysOptDistUnitNames.size()) AOptions->SetUnits(TQELSysOptDistUnit(unit));
  return true;
}

// Lets the user pick a file for the given edit; cancelling the open dialog leaves the edit's text
// alone.
void TfrmQELOptions::Browse(TEdit* AEdit)
{
  // Both buttons use the same dialog, so the name is set on each call; otherwise the file picked
  // for one path would be offered for the other.
  dlgOpen->SetFileName(AEdit->GetText());
  if (dlgOpen->Execute()) AEdit->SetText(dlgOpen->GetFileName());
}

void TfrmQELOptions::btnSpellDllClick(TObject*)
{
  Browse(edSpellDll);
}

void TfrmQELOptions::btnSpellDictClick(TObject*)
{
  Browse(edSpellDict);
}
