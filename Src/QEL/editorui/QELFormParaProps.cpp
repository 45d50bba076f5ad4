/*
 * Builds the modal paragraph dialog from an embedded form text and carries paragraph properties
 * into its fields and back. The constructor reads the text and binds the controls; each Execute
 * then runs Setup, ShowModal and, only after mrOk, Save. Numbers travel as text: NumText adds the
 * suffix on the way in and ReadNumber drops it on the way out. Both use FFormatSettings, so a
 * different decimal separator has to be set before Execute is called.
 */
#include "QEL/editorui/QELFormParaProps.h"

#include <algorithm>
#include <cmath>

#include "Platform/Linux/FormDescription_Linux.h"
#include "Platform/Strings.h"
#include "QEL/document/QELLogDocEditor.h"
#include "QEL/document/QELLogPara.h"
#include "QEL/document/QELLogParas.h"
#include "QEL/document/QELLogPhyPosition.h"
#include "QEL/foundation/QELPAP.h"

namespace QELFormParaProps {

namespace {

// The object names must match the strings the constructor looks up. The order of the Items matters
// as well: the index of cbAlignment is cast to TQELPapTextAlign, and that of cbIndentSpecial is
// compared with the kSpecial constants.
const char16_t* const kParaPropsForm =
    u"object frmQELParaProps: TForm\n"
    u"  Caption = 'Paragraph'\n"
    u"  BorderStyle = bsDialog\n"
    u"  Width = 400\n"
    u"  Height = 300\n"
    u"  object lblAlignment: TLabel\n"
    u"    Left = 8\n"
    u"    Top = 12\n"
    u"    Caption = 'Alignment:'\n"
    u"  end\n"
    u"  object cbAlignment: TComboBox\n"
    u"    Left = 100\n"
    u"    Top = 8\n"
    u"    Style = csDropDownList\n"
    u"    Items = 'Left', 'Center', 'Right', 'Justify'\n"
    u"  end\n"
    u"  object gbIndentation: TGroupBox\n"
    u"    Left = 8\n"
    u"    Top = 40\n"
    u"    Width = 384\n"
    u"    Height = 80\n"
    u"    Caption = 'Indentation'\n"
    u"    object lblIndentLeft: TLabel\n"
    u"      Left = 8\n"
    u"      Top = 20\n"
    u"      Caption = 'Left:'\n"
    u"    end\n"
    u"    object edIndentLeft: TEdit\n"
    u"      Left = 60\n"
    u"      Top = 16\n"
    u"      Width = 90\n"
    u"    end\n"
    u"    object lblIndentRight: TLabel\n"
    u"      Left = 8\n"
    u"      Top = 48\n"
    u"      Caption = 'Right'\n"
    u"    end\n"
    u"    object edIndentRight: TEdit\n"
    u"      Left = 60\n"
    u"      Top = 44\n"
    u"      Width = 90\n"
    u"    end\n"
    u"    object lblIndentSpecial: TLabel\n"
    u"      Left = 170\n"
    u"      Top = 20\n"
    u"      Caption = 'Special:'\n"
    u"    end\n"
    u"    object cbIndentSpecial: TComboBox\n"
    u"      Left = 230\n"
    u"      Top = 16\n"
    u"      Width = 140\n"
    u"      Style = csDropDownList\n"
    u"      Items = '(none)', 'First line', 'Hanging'\n"
    u"    end\n"
    u"    object lblIndentBy: TLabel\n"
    u"      Left = 170\n"
    u"      Top = 48\n"
    u"      Caption = 'By:'\n"
    u"    end\n"
    u"    object edIndentBy: TEdit\n"
    u"      Left = 230\n"
    u"      Top = 44\n"
    u"      Width = 90\n"
    u"    end\n"
    u"  end\n"
    u"  object gbSpacing: TGroupBox\n"
    u"    Left = 8\n"
    u"    Top = 128\n"
    u"    Width = 384\n"
    u"    Height = 80\n"
    u"    Caption = 'Spacing'\n"
    u"    object lblSpacingBefore: TLabel\n"
    u"      Left = 8\n"
    u"      Top = 20\n"
    u"      Caption = 'Before:'\n"
    u"    end\n"
    u"    object edSpacingBefore: TEdit\n"
    u"      Left = 60\n"
    u"      Top = 16\n"
    u"      Width = 90\n"
    u"    end\n"
    u"    object lblSpacingAfter: TLabel\n"
    u"      Left = 8\n"
    u"      Top = 48\n"
    u"      Caption = 'After:'\n"
    u"    end\n"
    u"    object edSpacingAfter: TEdit\n"
    u"      Left = 60\n"
    u"      Top = 44\n"
    u"      Width = 90\n"
    u"    end\n"
    u"    object lblSpacingLine: TLabel\n"
    u"      Left = 170\n"
    u"      Top = 20\n"
    u"      Caption = 'Line spacing:'\n"
    u"    end\n"
    u"    object cbSpacingLine: TComboBox\n"
    u"      Left = 250\n"
    u"      Top = 16\n"
    u"      Width = 120\n"
    u"      Style = csDropDownList\n"
    u"      Items = 'Single', '1.5 lines', 'Double', 'At least', 'Exactly', 'Multiple'\n"
    u"    end\n"
    u"    object lblSpacingAt: TLabel\n"
    u"      Left = 170\n"
    u"      Top = 48\n"
    u"      Caption = 'At:'\n"
    u"    end\n"
    u"    object edSpacingAt: TEdit\n"
    u"      Left = 250\n"
    u"      Top = 44\n"
    u"      Width = 90\n"
    u"    end\n"
    u"  end\n"
    u"  object btnOK: TButton\n"
    u"    Left = 224\n"
    u"    Top = 260\n"
    u"    Caption = 'OK'\n"
    u"    ModalResult = mrOk\n"
    u"    Default = True\n"
    u"  end\n"
    u"  object btnCancel: TButton\n"
    u"    Left = 310\n"
    u"    Top = 260\n"
    u"    Caption = 'Cancel'\n"
    u"    ModalResult = mrCancel\n"
    u"    Cancel = True\n"
    u"  end\n"
    u"end\n";

// dynamic_cast turns both a missing component and one of another class into null, so either
// mismatch with the form text throws here, and a bound control pointer is never null.
template <typename T>
T* ParaControl(const TForm& AForm, const char16_t* AName)
{
  auto* c = dynamic_cast<T*>(AForm.FindComponent(AName));
  if (!c) throw QELException(std::u16string(u"Form description lacks ") + AName);
  return c;
}

// Indexes of "Special".
constexpr int32_t kSpecialNone = 0;
// These values are row numbers in the Items of cbIndentSpecial; reordering that list means
// changing them too.
constexpr int32_t kSpecialFirstLine = 1;
constexpr int32_t kSpecialHanging = 2;

}  // namespace

TfrmQELParaProps::TfrmQELParaProps(TComponent* AOwner) : TForm(AOwner), FSuffix(u"pt")
{
  // The description has to be read first, because the lookups below search the components it
  // creates.
  QELReadFormDescription(*this, kParaPropsForm);
  cbAlignment = ParaControl<TComboBox>(*this, u"cbAlignment");
  edIndentLeft = ParaControl<TEdit>(*this, u"edIndentLeft");
  edIndentRight = ParaControl<TEdit>(*this, u"edIndentRight");
  cbIndentSpecial = ParaControl<TComboBox>(*this, u"cbIndentSpecial");
  edIndentBy = ParaControl<TEdit>(*this, u"edIndentBy");
  edSpacingBefore = ParaControl<TEdit>(*this, u"edSpacingBefore");
  edSpacingAfter = ParaControl<TEdit>(*this, u"edSpacingAfter");
  cbSpacingLine = ParaControl<TComboBox>(*this, u"cbSpacingLine");
  edSpacingAt = ParaControl<TEdit>(*this, u"edSpacingAt");
}

TfrmQELParaProps::~TfrmQELParaProps() = default;

// Filters AText character by character and parses what is left. With '.' as separator, "-12.5 pt"
// becomes "-12.5", and "3-4" becomes "34" because a minus counts only before other characters.
double TfrmQELParaProps::ReadNumber(const std::u16string& AText, const TFormatSettings& AFS)
{
  std::u16string number;
  bool leading = true;
  for (char16_t c : AText) {
    if (leading && (c == u' ' || c == u'\t')) continue;
    if (leading && c == u'-') {
      number += c;
      leading = false;
      continue;
    }
    // Any character other than a blank, tab or minus ends the leading part, even one that is
    // dropped itself: "pt -5" therefore reads as 5.
    leading = false;
    if ((c >= u'0' && c <= u'9') || c == AFS.DecimalSeparator) number += c;
  }
  double value = 0;
  // Covers an empty field, text such as "1.2.3" that passes the filter but does not parse, and
  // digit strings too large for a finite double.
  if (number.empty() || !TryStrToFloat(number, value, AFS) || !std::isfinite(value)) return 0;
  return value;
}

double TfrmQELParaProps::GetEdit(const TEdit* AEdit) const
{
  return ReadNumber(AEdit->GetText(), FFormatSettings);
}

std::u16string TfrmQELParaProps::NumText(double AValue) const
{
  return Format(u"%.2f %s", TFormatArgs(AValue, FSuffix), FFormatSettings);
}

void TfrmQELParaProps::Setup(const TQELPAPX* APAPX)
{
  // The enum's ordinal serves directly as the row number, the reverse of the cast in Save.
  cbAlignment->SetItemIndex(int32_t(APAPX->GetAlignment()));
  edIndentLeft->SetText(NumText(APAPX->GetIndentLeft()));
  edIndentRight->SetText(NumText(APAPX->GetIndentRight()));
  // Start from "(none)" with an empty amount, so that values left from an earlier Execute do not
  // remain when neither indent is positive.
  cbIndentSpecial->SetItemIndex(kSpecialNone);
  edIndentBy->SetText(u"");
  if (APAPX->GetIndentFirstLine() > 0) {
    cbIndentSpecial->SetItemIndex(kSpecialFirstLine);
    edIndentBy->SetText(NumText(APAPX->GetIndentFirstLine()));
  }
  // Tested after the first-line indent, so the hanging one wins in the fields if both are
  // positive.
  if (APAPX->GetIndentHanging() > 0) {
    cbIndentSpecial->SetItemIndex(kSpecialHanging);
    edIndentBy->SetText(NumText(APAPX->GetIndentHanging()));
  }
  edSpacingBefore->SetText(NumText(APAPX->GetSpaceBefore()));
  edSpacingAfter->SetText(NumText(APAPX->GetSpaceAfter()));
  cbSpacingLine->SetItemIndex(0);
  edSpacingAt->SetText(NumText(APAPX->GetLineSpacing()));
}

void TfrmQELParaProps::Save(TQELPAPX* APAPX) const
{
  const int32_t align = cbAlignment->GetItemIndex();
  // A combo box without a selection reports -1; the range check then keeps the paragraph's present
  // alignment instead of casting a number that is no enum value.
  if (align >= 0 && align <= int32_t(zoptaJustify)) APAPX->SetAlignment(TQELPapTextAlign(align));
  APAPX->SetIndentLeft(GetEdit(edIndentLeft));
  APAPX->SetIndentRight(GetEdit(edIndentRight));
  switch (cbIndentSpecial->GetItemIndex()) {
    case kSpecialFirstLine:
      APAPX->SetIndentHanging(0);
      APAPX->SetIndentFirstLine(GetEdit(edIndentBy));
      break;
    case kSpecialHanging:
      APAPX->SetIndentFirstLine(0);
      APAPX->SetIndentHanging(GetEdit(edIndentBy));
      break;
    default:
      break;
  }
  APAPX->SetSpaceBefore(GetEdit(edSpacingBefore));
  APAPX->SetSpaceAfter(GetEdit(edSpacingAfter));
  APAPX->SetLineSpacing(GetEdit(edSpacingAt));
}

bool TfrmQELParaProps::Execute(TQELSelections* ASelections)
{
  // Cleared first, so an early return leaves no paragraph pointers from a previous call behind.
  FPara1 = FPara2 = nullptr;
  if (!ASelections) return false;
  // A selection counts only when both ends have a position; otherwise the caret's paragraph serves
  // as both ends and the loop below covers just that one.
  if (ASelections->HasSelection() && ASelections->GetFirstPos() && ASelections->GetLastPos()) {
    FPara1 = ASelections->GetFirstPos()->FPara;
    FPara2 = ASelections->GetLastPos()->FPara;
  } else if (ASelections->FCaretPos) {
    FPara1 = FPara2 = ASelections->FCaretPos->FPara;
  }
  // The container is required too, since the paragraphs to change are found by index in it.
  if (!FPara1 || !FPara2 || !FPara1->GetParas()) return false;
  Setup(FPara1->AddPAPX());
  if (ShowModal() != mrOk) return false;
  TQELLogParasBase* paras = FPara1->GetParas();
  // FPara2 may stand in another container, where its index can exceed this one. With first index
  // 3, last index 9 and 6 items, the clamp leaves items 3 to 5.
  const int32_t last = std::min(FPara2->GetIndex(), paras->Count() - 1);
  // A negative start index ends the loop at once, so GetItems is not asked for an item before the
  // first.
  for (int32_t i = FPara1->GetIndex(); i >= 0 && i <= last; ++i) {
    TQELLogParaItem* item = paras->GetItems(i);
    // The range may hold items that are no paragraphs; they are skipped, and the type check is
    // what makes the static_cast valid.
    if (item && item->Type_() == alptPara) Save(static_cast<TQELLogPara*>(item)->AddPAPX());
  }
  return true;
}

bool TfrmQELParaProps::Execute(TQELPAPX* APAPX)
{
  // Refused before Setup, which reads through the pointer unconditionally.
  if (!APAPX) return false;
  Setup(APAPX);
  if (ShowModal() != mrOk) return false;
  Save(APAPX);
  return true;
}

}  // namespace QELFormParaProps
