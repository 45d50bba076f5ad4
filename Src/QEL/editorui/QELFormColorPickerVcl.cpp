/*
 * Builds a modal colour dialog from a form description kept as text and ties two linked swatch
 * grids and a check box into a single choice. A click in either grid clears the check box, and at
 * OK the box decides whether the caller gets the automatic colour or the picked one. The
 * constructor finds every control up front, so Execute and the click handlers use the pointers
 * without testing them.
 */
#include "QEL/editorui/QELFormColorPickerVcl.h"

#include <string>

#include "Platform/Component.h"
#include "Platform/Linux/FormDescription_Linux.h"

using QELColorPickerVcl::TQELColorPicker;

namespace {

// Object names here must match the names the constructor looks up, and the OnClick names must
// match the keys of its handler table.
const char16_t* const kColorPickerForm =
    u"object frmQELColorPicker: TForm\n"
    u"  Caption = 'Select Color'\n"
    u"  BorderStyle = bsToolWindow\n"
    u"  ClientWidth = 200\n"
    u"  ClientHeight = 250\n"
    u"  object cbAutoColor: TCheckBox\n"
    u"    Left = 10\n"
    u"    Top = 8\n"
    u"    Width = 180\n"
    u"    Height = 17\n"
    u"    Caption = 'Automatic color'\n"
    u"    Checked = True\n"
    u"  end\n"
    u"  object pickerTheme: TQELColorPicker\n"
    u"    Left = 10\n"
    u"    Top = 30\n"
    u"    OnClick = pickerThemeClick\n"
    u"  end\n"
    u"  object pickerStandard: TQELColorPicker\n"
    u"    Left = 10\n"
    u"    Top = 150\n"
    u"    OnClick = pickerStandardClick\n"
    u"  end\n"
    u"  object btnOK: TButton\n"
    u"    Left = 30\n"
    u"    Top = 215\n"
    u"    Width = 70\n"
    u"    Height = 25\n"
    u"    Caption = 'OK'\n"
    u"    Default = True\n"
    u"    ModalResult = mrOk\n"
    u"  end\n"
    u"  object btnCancel: TButton\n"
    u"    Left = 110\n"
    u"    Top = 215\n"
    u"    Width = 70\n"
    u"    Height = 25\n"
    u"    Caption = 'Cancel'\n"
    u"    Cancel = True\n"
    u"    ModalResult = mrCancel\n"
    u"  end\n"
    u"end\n";

// Must run before the form description is read, because that text names the class. The lookup
// keeps a second dialog from registering it again.
void EnsureColorPickerClassKnown()
{
  if (!FindComponentClass(u"TQELColorPicker"))
    RegisterComponents(u"QEL", {ComponentClass<TQELColorPicker>(u"TQELColorPicker")});
}

template <typename T>
T* ColorFormPart(TForm& AForm, const char16_t* AName)
{
  auto* c = dynamic_cast<T*>(AForm.FindComponent(AName));
  if (!c) throw QELException(u"Form control missing: " + std::u16string(AName));
  return c;
}

}  // namespace

TfrmQELColorPicker::TfrmQELColorPicker(TComponent* AOwner) : TForm(AOwner)
{
  EnsureColorPickerClassKnown();
  TQELFormReadOptions options;
  options.Handlers[u"pickerThemeClick"] = [this](TObject* S) { pickerThemeClick(S); };
  options.Handlers[u"pickerStandardClick"] = [this](TObject* S) { pickerStandardClick(S); };
  QELReadFormDescription(*this, kColorPickerForm, options);
  cbAutoColor = ColorFormPart<TCheckBox>(*this, u"cbAutoColor");
  pickerTheme = ColorFormPart<TQELColorPicker>(*this, u"pickerTheme");
  pickerStandard = ColorFormPart<TQELColorPicker>(*this, u"pickerStandard");
  btnOK = ColorFormPart<TButton>(*this, u"btnOK");
  btnCancel = ColorFormPart<TButton>(*this, u"btnCancel");
  pickerTheme->SetColorMode(QELColorPickerVcl::ecpmExcel2007Theme);
  pickerStandard->SetColorMode(QELColorPickerVcl::ecpmExcel2007Standard);
  // Execute reads the theme grid only, so a choice in the standard grid reaches it through this
  // link.
  pickerStandard->SetLinkedPicker(pickerTheme);
}

TfrmQELColorPicker::~TfrmQELColorPicker() = default;

bool TfrmQELColorPicker::Execute(uint32_t& AColor)
{
  if (ShowModal() != mrOk) return false;
  // The box wins over any swatch. Its value 0xFF000000 has a non-zero top byte, which keeps it
  // distinct from a picked black, 0x00000000.
  if (cbAutoColor->GetChecked())
    AColor = kQELAutomaticColor;
  else
    AColor = QELColorPickerVcl::Xc12ColorToRGB(pickerTheme->GetExcelColor(), 0);
  return true;
}

void TfrmQELColorPicker::pickerThemeClick(TObject*)
{
  cbAutoColor->SetChecked(false);
}

void TfrmQELColorPicker::pickerStandardClick(TObject*)
{
  cbAutoColor->SetChecked(false);
}
