/*
 * Shows a section's page size, orientation and margins in the user's unit and writes them back on
 * OK. Exceute lends the options and the section to the form through FOptions and FSEP, which the
 * load, save and conversion methods depend on, and clears both before it leaves. Numbers travel
 * through ShowValue and ReadValue, which remember the exact points behind each displayed text. An
 * index from 0 to 5 ties an edit to its remembered text and value.
 */
#include "QEL/editorui/QELFormPageSetupVcl.h"

#include <string>

#include "Platform/Linux/FormDescription_Linux.h"
#include "QEL/foundation/QELSEP.h"
#include "QEL/foundation/QELUtils.h"

namespace {

// Controls inside the tab sheets are looked up from the form by name just like the outer ones, so
// names must be unique across both pages. The OnSelect name must match the key registered in the
// constructor.
const char16_t* const kPageSetupForm =
    u"object frmQELPageSetup: TForm\n"
    u"  Caption = 'Page Setup'\n"
    u"  ClientWidth = 330\n"
    u"  ClientHeight = 260\n"
    u"  object pcPages: TPageControl\n"
    u"    Left = 8\n"
    u"    Top = 8\n"
    u"    Width = 314\n"
    u"    Height = 206\n"
    u"    ActivePage = tsPage\n"
    u"    object tsPage: TTabSheet\n"
    u"      Caption = 'Page'\n"
    u"      object rbPortrait: TRadioButton\n"
    u"        Left = 10\n"
    u"        Top = 10\n"
    u"        Width = 120\n"
    u"        Height = 17\n"
    u"        Caption = 'Portrait'\n"
    u"        Checked = True\n"
    u"      end\n"
    u"      object rbLandscape: TRadioButton\n"
    u"        Left = 150\n"
    u"        Top = 10\n"
    u"        Width = 120\n"
    u"        Height = 17\n"
    u"        Caption = 'Landscape'\n"
    u"      end\n"
    u"      object lblPaperSize: TLabel\n"
    u"        Left = 10\n"
    u"        Top = 40\n"
    u"        Caption = 'Default Paper Sizes'\n"
    u"        FocusControl = cbPaperSize\n"
    u"      end\n"
    u"      object cbPaperSize: TComboBox\n"
    u"        Left = 10\n"
    u"        Top = 58\n"
    u"        Width = 200\n"
    u"        Height = 21\n"
    u"        Style = csDropDownList\n"
    u"        DropDownCount = 8\n"
    u"        OnSelect = cbPaperSizeCloseUp\n"
    u"      end\n"
    u"      object lblPaperWidth: TLabel\n"
    u"        Left = 10\n"
    u"        Top = 94\n"
    u"        Caption = 'Width'\n"
    u"        FocusControl = edPaperWidth\n"
    u"      end\n"
    u"      object edPaperWidth: TEdit\n"
    u"        Left = 80\n"
    u"        Top = 90\n"
    u"        Width = 100\n"
    u"        Height = 21\n"
    u"      end\n"
    u"      object lblPaperHeight: TLabel\n"
    u"        Left = 10\n"
    u"        Top = 124\n"
    u"        Caption = 'Height'\n"
    u"        FocusControl = edPaperHeight\n"
    u"      end\n"
    u"      object edPaperHeight: TEdit\n"
    u"        Left = 80\n"
    u"        Top = 120\n"
    u"        Width = 100\n"
    u"        Height = 21\n"
    u"      end\n"
    u"    end\n"
    u"    object tsMargins: TTabSheet\n"
    u"      Caption = 'Margins'\n"
    u"      object lblMarginLeft: TLabel\n"
    u"        Left = 10\n"
    u"        Top = 14\n"
    u"        Caption = 'Left'\n"
    u"        FocusControl = edMarginLeft\n"
    u"      end\n"
    u"      object edMarginLeft: TEdit\n"
    u"        Left = 80\n"
    u"        Top = 10\n"
    u"        Width = 100\n"
    u"        Height = 21\n"
    u"      end\n"
    u"      object lblMarginRight: TLabel\n"
    u"        Left = 10\n"
    u"        Top = 44\n"
    u"        Caption = 'Right'\n"
    u"        FocusControl = edMarginRight\n"
    u"      end\n"
    u"      object edMarginRight: TEdit\n"
    u"        Left = 80\n"
    u"        Top = 40\n"
    u"        Width = 100\n"
    u"        Height = 21\n"
    u"      end\n"
    u"      object lblMarginTop: TLabel\n"
    u"        Left = 10\n"
    u"        Top = 74\n"
    u"        Caption = 'Top'\n"
    u"        FocusControl = edMarginTop\n"
    u"      end\n"
    u"      object edMarginTop: TEdit\n"
    u"        Left = 80\n"
    u"        Top = 70\n"
    u"        Width = 100\n"
    u"        Height = 21\n"
    u"      end\n"
    u"      object lblMarginBottom: TLabel\n"
    u"        Left = 10\n"
    u"        Top = 104\n"
    u"        Caption = 'Bottom'\n"
    u"        FocusControl = edMarginBottom\n"
    u"      end\n"
    u"      object edMarginBottom: TEdit\n"
    u"        Left = 80\n"
    u"        Top = 100\n"
    u"        Width = 100\n"
    u"        Height = 21\n"
    u"      end\n"
    u"    end\n"
    u"  end\n"
    u"  object btnOK: TButton\n"
    u"    Left = 160\n"
    u"    Top = 224\n"
    u"    Width = 75\n"
    u"    Height = 25\n"
    u"    Caption = 'OK'\n"
    u"    Default = True\n"
    u"    ModalResult = mrOk\n"
    u"  end\n"
    u"  object btnCancel: TButton\n"
    u"    Left = 245\n"
    u"    Top = 224\n"
    u"    Width = 75\n"
    u"    Height = 25\n"
    u"    Caption = 'Cancel'\n"
    u"    Cancel = True\n"
    u"    ModalResult = mrCancel\n"
    u"  end\n"
    u"end\n";

// A name that is missing or has another control class stops construction with an exception, so the
// members set from it are not null once the form exists.
template <typename T>
T* PageFormPart(TForm& AForm, const char16_t* AName)
{
  auto* c = dynamic_cast<T*>(AForm.FindComponent(AName));
  if (!c) throw QELException(u"Form control missing: " + std::u16string(AName));
  return c;
}

}  // namespace

TfrmQELPageSetup::TfrmQELPageSetup(TComponent* AOwner) : TForm(AOwner)
{
  TQELFormReadOptions options;
  // Registered before the description is read, because the reader needs the handler when it meets
  // the OnSelect name.
  options.Handlers[u"cbPaperSizeCloseUp"] = [this](TObject* S) { cbPaperSizeCloseUp(S); };
  QELReadFormDescription(*this, kPageSetupForm, options);
  pcPages = PageFormPart<TPageControl>(*this, u"pcPages");
  tsPage = PageFormPart<TTabSheet>(*this, u"tsPage");
  tsMargins = PageFormPart<TTabSheet>(*this, u"tsMargins");
  rbPortrait = PageFormPart<TRadioButton>(*this, u"rbPortrait");
  rbLandscape = PageFormPart<TRadioButton>(*this, u"rbLandscape");
  cbPaperSize = PageFormPart<TComboBox>(*this, u"cbPaperSize");
  edPaperWidth = PageFormPart<TEdit>(*this, u"edPaperWidth");
  edPaperHeight = PageFormPart<TEdit>(*this, u"edPaperHeight");
  edMarginLeft = PageFormPart<TEdit>(*this, u"edMarginLeft");
  edMarginRight = PageFormPart<TEdit>(*this, u"edMarginRight");
  edMarginTop = PageFormPart<TEdit>(*this, u"edMarginTop");
  edMarginBottom = PageFormPart<TEdit>(*this, u"edMarginBottom");
  btnOK = PageFormPart<TButton>(*this, u"btnOK");
  btnCancel = PageFormPart<TButton>(*this, u"btnCancel");
}

TfrmQELPageSetup::~TfrmQELPageSetup() = default;

std::array<TEdit*, 6> TfrmQELPageSetup::Edits() const
{
  // This order is the meaning of the index. LoadValues and SaveValues use the same numbers, so
  // reordering the edits means changing both of them as well.
  return {edPaperWidth, edPaperHeight, edMarginLeft, edMarginRight, edMarginTop, edMarginBottom};
}

// Displays a value given in points and records both the number and its text for ReadValue.
// FOptions must be set, as it does the conversion to the user's unit.
void TfrmQELPageSetup::ShowValue(int32_t AIndex, double APoints)
{
  FShownValue[size_t(AIndex)] = APoints;
  FShownText[size_t(AIndex)] = FOptions->ValToUnitStr(APoints, true);
  Edits()[size_t(AIndex)]->SetText(FShownText[size_t(AIndex)]);
}

// Returns an edit's value in points. Unchanged text gives the remembered number, and only edited
// text is parsed, so repeated OKs do not add up rounding errors.
double TfrmQELPageSetup::ReadValue(int32_t AIndex) const
{
  const std::u16string& text = Edits()[size_t(AIndex)]->GetText();
  // The comparison is by text, so typing something else and then restoring the same characters
  // also gives back the exact number.
  if (text == FShownText[size_t(AIndex)]) return FShownValue[size_t(AIndex)];
  return FOptions->UnitStrToVal(text);
}

void TfrmQELPageSetup::LoadValues()
{
  cbPaperSize->GetItems().Clear();
  for (const TQELPaperSizeData& row : QELDefPaperSizes) cbPaperSize->GetItems().Add(std::u16string(row.Name));
  const bool landscape = FSEP->GetLandscape();
  rbPortrait->SetChecked(!landscape);
  rbLandscape->SetChecked(landscape);
  // A negative raw width or height means the section has none of its own, and the getter then
  // supplies the value to show. The two sides are decided separately.
  const double width = FSEP->_GetPageWidth() >= 0 ? FSEP->_GetPageWidth() : FSEP->GetPageWidth();
  const double height = FSEP->_GetPageHeight() >= 0 ? FSEP->_GetPageHeight() : FSEP->GetPageHeight();
  ShowValue(0, width);
  ShowValue(1, height);
  // The list names the page's size, in either orientation ("Custom size"
  // for any other): an empty box would look like an empty list.
  TQELPaperSize size = MatchPaperSize(width, height);
  // A size that does not match as it stands is tried with its sides swapped. A landscape A4 page
  // of 841.95 x 595.35 is thus looked up as 595.35 x 841.95 and still named as A4.
  if (size == apsCustom) size = MatchPaperSize(height, width);
  // The box was filled row by row from the same table, so a row's position is also its item index.
  for (size_t i = 0; i < QELDefPaperSizes.size(); ++i)
    if (QELDefPaperSizes[i].Size == size) cbPaperSize->SetItemIndex(int32_t(i));
  ShowValue(2, FSEP->GetMargLeft());
  ShowValue(3, FSEP->GetMargRight());
  ShowValue(4, FSEP->GetMargTop());
  ShowValue(5, FSEP->GetMargBottom());
  // The form may be shown again after the user left it on the margins, so each run starts on the
  // page tab.
  pcPages->SetActivePage(tsPage);
}

void TfrmQELPageSetup::SaveValues()
{
  FSEP->SetPageWidth(ReadValue(0));
  FSEP->SetPageHeight(ReadValue(1));
  FSEP->SetLandscape(rbLandscape->GetChecked());
  FSEP->FMargLeft = ReadValue(2);
  FSEP->FMargRight = ReadValue(3);
  FSEP->FMargTop = ReadValue(4);
  FSEP->FMargBottom = ReadValue(5);
  // Must stay last: the margins are written straight into the fields, and the check has to see all
  // the new values together.
  FSEP->CheckValues();
}

void TfrmQELPageSetup::cbPaperSizeCloseUp(TObject*)
{
  // FOptions is null outside Exceute, and ShowValue would dereference it.
  if (!FOptions) return;
  const int32_t i = cbPaperSize->GetItemIndex();
  // Entry 0 is the custom size, which has no dimensions to show, and -1 means no choice; both
  // leave the edits as they are.
  if (i <= 0 || size_t(i) >= QELDefPaperSizes.size()) return;
  // Going through ShowValue also records the table's exact numbers, so an OK without further
  // typing stores these and not the rounded text.
  ShowValue(0, QELDefPaperSizes[size_t(i)].Width);
  ShowValue(1, QELDefPaperSizes[size_t(i)].Height);
}

bool TfrmQELPageSetup::Exceute(TQELSysOptions* AOptions, TQELSEP* ASEP)
{
  if (!AOptions || !ASEP) return false;
  // Both pointers must be set before LoadValues, which reads the section and converts through the
  // options.
  FOptions = AOptions;
  FSEP = ASEP;
  bool ok = false;
  try {
    LoadValues();
    ok = ShowModal() == mrOk;
    // Saving happens while the pointers are still set, since ReadValue needs the options to parse
    // edited text.
    if (ok) SaveValues();
  } catch (...) {
    // An exception from loading, showing or saving must not leave borrowed pointers behind in the
    // form, so they are cleared before it is passed on.
    FOptions = nullptr;
    FSEP = nullptr;
    throw;
  }
  FOptions = nullptr;
  FSEP = nullptr;
  return ok;
}
