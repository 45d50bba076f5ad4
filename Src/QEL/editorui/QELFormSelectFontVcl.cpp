/*
 * Lets the user edit one character property set in a modal dialog, working on the controls rather
 * than on the set itself. The constructor reads the form text, binds the controls by name and
 * fills the font, underline and size lists. Execute then copies the set into the controls, runs
 * the dialog and writes the controls back when it ends with mrOk. A list index of -1 is the sign
 * for "leave this property alone" and links loading with saving: a value that finds no entry on
 * the way in is not written on the way out.
 */
#include "QEL/editorui/QELFormSelectFontVcl.h"

#include <cmath>

#include "Platform/Linux/FormDescription_Linux.h"
#include "Platform/StringList.h"
#include "Platform/Strings.h"
#include "QEL/editorui/QELColorPickerVcl.h"
#include "QEL/editorui/QELStdComponentsVcl.h"
#include "QEL/foundation/QELCHP.h"
#include "QEL/foundation/QELDefs.h"
#include "QEL/foundation/QELFramework.h"

namespace QELFormSelectFontVcl {

namespace {

// The colour combo is made in code (see the constructor), so the
// description does not depend on who registers its class.
const char16_t* const kSelectFontForm =
    u"object frmSelectFont: TForm\n"
    u"  Caption = 'Select font'\n"
    u"  BorderStyle = bsDialog\n"
    u"  Width = 470\n"
    u"  Height = 330\n"
    u"  object lblFontName: TLabel\n"
    u"    Left = 8\n"
    u"    Top = 8\n"
    u"    Caption = 'Font name'\n"
    u"  end\n"
    u"  object edSearchFont: TEdit\n"
    u"    Left = 8\n"
    u"    Top = 26\n"
    u"    Width = 200\n"
    u"    OnChange = SearchFontChange\n"
    u"  end\n"
    u"  object lbFontName: TListBox\n"
    u"    Left = 8\n"
    u"    Top = 50\n"
    u"    Width = 200\n"
    u"    Height = 230\n"
    u"  end\n"
    u"  object lblStyle: TLabel\n"
    u"    Left = 220\n"
    u"    Top = 8\n"
    u"    Caption = 'Style'\n"
    u"  end\n"
    u"  object cbBold: TCheckBox\n"
    u"    Left = 220\n"
    u"    Top = 26\n"
    u"    Caption = 'Bold'\n"
    u"  end\n"
    u"  object cbItalic: TCheckBox\n"
    u"    Left = 220\n"
    u"    Top = 48\n"
    u"    Caption = 'Italic'\n"
    u"  end\n"
    u"  object cbStrikeTrough: TCheckBox\n"
    u"    Left = 220\n"
    u"    Top = 70\n"
    u"    Caption = 'Strike trough'\n"
    u"  end\n"
    u"  object lblUnderline: TLabel\n"
    u"    Left = 220\n"
    u"    Top = 100\n"
    u"    Caption = 'Underline'\n"
    u"  end\n"
    u"  object cbUnderline: TComboBox\n"
    u"    Left = 220\n"
    u"    Top = 118\n"
    u"    Width = 140\n"
    u"    Style = csDropDownList\n"
    u"  end\n"
    u"  object lblColor: TLabel\n"
    u"    Left = 220\n"
    u"    Top = 150\n"
    u"    Caption = 'Color'\n"
    u"  end\n"
    u"  object lblSize: TLabel\n"
    u"    Left = 380\n"
    u"    Top = 8\n"
    u"    Caption = 'Size'\n"
    u"  end\n"
    u"  object lbSize: TListBox\n"
    u"    Left = 380\n"
    u"    Top = 26\n"
    u"    Width = 70\n"
    u"    Height = 254\n"
    u"  end\n"
    u"  object btnOk: TButton\n"
    u"    Left = 290\n"
    u"    Top = 292\n"
    u"    Caption = 'OK'\n"
    u"    ModalResult = mrOk\n"
    u"    Default = True\n"
    u"  end\n"
    u"  object btnClose: TButton\n"
    u"    Left = 375\n"
    u"    Top = 292\n"
    u"    Caption = 'Cancel'\n"
    u"    ModalResult = mrCancel\n"
    u"    Cancel = True\n"
    u"  end\n"
    u"end\n";

// Finds a control by the name it has in the form text. dynamic_cast of a null pointer gives null,
// so a missing name and a control of another class both end in the exception, and the constructor
// never goes on with a null control.
template <typename T>
T* FontControl(const TForm& AForm, const char16_t* AName)
{
  auto* c = dynamic_cast<T*>(AForm.FindComponent(AName));
  if (!c) throw QELException(std::u16string(u"Form description lacks ") + AName);
  return c;
}

}  // namespace

TfrmSelectFont::TfrmSelectFont(TComponent* AOwner) : TForm(AOwner)
{
  // The handler must be in the options before the description is read, under the same name that
  // the OnChange line of the form text uses.
  TQELFormReadOptions options;
  options.Handlers[u"SearchFontChange"] = [this](TObject* ASender) { SearchFontChange(ASender); };
  QELReadFormDescription(*this, kSelectFontForm, options);
  lbFontName = FontControl<TListBox>(*this, u"lbFontName");
  edSearchFont = FontControl<TEdit>(*this, u"edSearchFont");
  cbBold = FontControl<TCheckBox>(*this, u"cbBold");
  cbItalic = FontControl<TCheckBox>(*this, u"cbItalic");
  cbStrikeTrough = FontControl<TCheckBox>(*this, u"cbStrikeTrough");
  cbUnderline = FontControl<TComboBox>(*this, u"cbUnderline");
  lbSize = FontControl<TListBox>(*this, u"lbSize");
  btnOk = FontControl<TButton>(*this, u"btnOk");
  btnClose = FontControl<TButton>(*this, u"btnClose");

  // The combo gets the form as owner and as parent, and nothing here deletes it. Its bounds place
  // it under lblColor: the label is at top 150, the combo at 168, both at left 220.
  accbColor = new QELStdComponentsVcl::TQELColorComboBox(this);
  accbColor->SetName(u"accbColor");
  accbColor->SetParent(this);
  accbColor->SetBounds(220, 168, 140, 22);

  TStringList fonts;
  if (QELGetAvailableFonts) QELGetAvailableFonts(fonts);
  fonts.Sort();
  lbFontName->GetItems().Assign(&fonts);
  // The entries go in array order, so a combo index is also an index into QELChpUnderlineName.
  // AssignCHPX and SaveCHPX cast between that index and TQELChpUnderline, so the array must keep
  // the order of the enumeration.
  for (std::u16string_view name : QELChpUnderlineName) cbUnderline->GetItems().Add(std::u16string(name));
  for (int32_t size : QELStdFontSizes) lbSize->GetItems().Add(IntToStr(size));
}

TfrmSelectFont::~TfrmSelectFont() = default;

// Selects the first font whose name contains the typed text, ignoring case: "mono" finds "DejaVu
// Sans Mono". Empty text is contained in every name and so selects the first entry. Without a
// match the selection is cleared, so an earlier hit is not saved by mistake.
void TfrmSelectFont::SearchFontChange(TObject*)
{
  const std::u16string search = AnsiLowerCase(edSearchFont->GetText());
  TStringList& items = lbFontName->GetItems();
  for (int32_t i = 0; i < items.Count(); ++i) {
    if (AnsiLowerCase(items[i]).find(search) != std::u16string::npos) {
      lbFontName->SetItemIndex(i);
      return;
    }
  }
  lbFontName->SetItemIndex(-1);
}

// Loads the controls from the set. Each control is set anew, so nothing stays from an earlier
// Execute on the same form.
void TfrmSelectFont::AssignCHPX(const TQELCHPX* ACHPX)
{
  edSearchFont->SetText(ACHPX->GetFontName());  // selects the font
  cbBold->SetChecked(ACHPX->GetBold());
  cbItalic->SetChecked(ACHPX->GetItalic());
  cbStrikeTrough->SetChecked(ACHPX->GetStrikeThrough());
  cbUnderline->SetItemIndex(int32_t(ACHPX->GetUnderline()));
  // The top byte is filled for the combo and masked off again in SaveCHPX: 0x123456 goes in as
  // 0xFF123456 and comes back as 0x123456.
  accbColor->SetColotRGB(ACHPX->GetColor() | 0xFF000000u);
  // The first entry at least as large as the size rounded; none above the
  // largest entry. A NaN or huge size selects nothing.
  const double size = ACHPX->GetSize();
  // Clearing first matters because the loop below may select nothing, and an old index would then
  // be written as the new size.
  lbSize->SetItemIndex(-1);
  if (std::isfinite(size)) {
    const double rounded = std::round(size);
    for (size_t i = 0; i < QELStdFontSizes.size(); ++i) {
      // The search relies on QELStdFontSizes being in ascending order. With 12 and 14 as
      // neighbouring entries, 12.6 is rounded to 13 and selects 14, while 12.4 is rounded to 12
      // and selects 12.
      if (double(QELStdFontSizes[i]) >= rounded) {
        lbSize->SetItemIndex(int32_t(i));
        break;
      }
    }
  }
}

void TfrmSelectFont::SaveCHPX(TQELCHPX* ACHPX) const
{
  const int32_t font = lbFontName->GetItemIndex();
  // The name comes from the selected entry, not from the search field, so partly typed text never
  // becomes a font name.
  if (font >= 0) ACHPX->SetFontName(lbFontName->GetItems()[font]);
  if (accbColor->GetColor().ColorType != QELColorPickerVcl::exctAuto) ACHPX->SetColor(accbColor->GetColorRGB() & 0xFFFFFFu);
  ACHPX->SetBold(cbBold->GetChecked());
  ACHPX->SetItalic(cbItalic->GetChecked());
  ACHPX->SetStrikeThrough(cbStrikeTrough->GetChecked());
  const int32_t underline = cbUnderline->GetItemIndex();
  // The range is checked before the cast so that no value outside the named kinds reaches the set;
  // -1 means no kind is selected.
  if (underline >= 0 && underline < int32_t(QELChpUnderlineName.size()))
    ACHPX->SetUnderline(TQELChpUnderline(underline));
  // No entry selected (a size above the list kept from the set): the size
  // stays as it is.
  const int32_t size = lbSize->GetItemIndex();
  // The entry text was made by IntToStr in the constructor, so it parses back to the same number;
  // 12 is used just for text that is not a number.
  if (size >= 0) ACHPX->SetSize(double(StrToIntDef(lbSize->GetItems()[size], 12)));
}

bool TfrmSelectFont::Execute(TQELCHPX* ACHPX)
{
  // The set must be loaded before ShowModal and is written after it, so any result but mrOk leaves
  // it unchanged. With a null set the dialog still runs and its answer is still returned.
  if (ACHPX) AssignCHPX(ACHPX);
  const bool ok = ShowModal() == mrOk;
  if (ok && ACHPX) SaveCHPX(ACHPX);
  return ok;
}

}  // namespace QELFormSelectFontVcl
