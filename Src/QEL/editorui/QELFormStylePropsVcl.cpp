/*
 * Edits one style through its name field and two sub-dialogs, and shows its property sets as text.
 * Execute stores the style in FStyle, which the handlers share and which stays owned by the
 * caller. The paragraph and character handlers give a temporary copy to their dialog and, once
 * that is confirmed, write it into the style at once and refresh the text. The name takes another
 * path: it is checked and stored when OK is clicked, just before the dialog closes.
 */
#include "QEL/editorui/QELFormStylePropsVcl.h"

#include <memory>

#include "Platform/Linux/Dialogs_Linux.h"
#include "Platform/Linux/FormDescription_Linux.h"
#include "Platform/StringList.h"
#include "Platform/Strings.h"
#include "QEL/editorui/QELFormParaProps.h"
#include "QEL/editorui/QELFormSelectFontVcl.h"
#include "QEL/foundation/QELCHP.h"
#include "QEL/foundation/QELPAP.h"
#include "QEL/foundation/QELStyles.h"

namespace QELFormStylePropsVcl {

namespace {

const char16_t* const kStylePropsForm =
    u"object frmQELStyleProps: TForm\n"
    u"  Caption = 'Edit Style'\n"
    u"  BorderStyle = bsDialog\n"
    u"  Width = 420\n"
    u"  Height = 360\n"
    u"  object lblName: TLabel\n"
    u"    Left = 8\n"
    u"    Top = 12\n"
    u"    Caption = 'Name'\n"
    u"  end\n"
    u"  object edName: TEdit\n"
    u"    Left = 60\n"
    u"    Top = 8\n"
    u"    Width = 250\n"
    u"  end\n"
    u"  object memProps: TMemo\n"
    u"    Left = 8\n"
    u"    Top = 40\n"
    u"    Width = 404\n"
    u"    Height = 240\n"
    u"    ReadOnly = True\n"
    u"  end\n"
    u"  object btnPara: TButton\n"
    u"    Left = 8\n"
    u"    Top = 292\n"
    u"    Width = 100\n"
    u"    Caption = 'Paragraph...'\n"
    u"    OnClick = ParaClick\n"
    u"  end\n"
    u"  object btnChar: TButton\n"
    u"    Left = 116\n"
    u"    Top = 292\n"
    u"    Width = 100\n"
    u"    Caption = 'Character...'\n"
    u"    OnClick = CharClick\n"
    u"  end\n"
    u"  object btnOK: TButton\n"
    u"    Left = 250\n"
    u"    Top = 326\n"
    u"    Caption = 'OK'\n"
    u"    Default = True\n"
    u"    OnClick = OkClick\n"
    u"  end\n"
    u"  object btnCancel: TButton\n"
    u"    Left = 334\n"
    u"    Top = 326\n"
    u"    Caption = 'Cancel'\n"
    u"    ModalResult = mrCancel\n"
    u"    Cancel = True\n"
    u"  end\n"
    u"end\n";

// Throws for an unknown name as well as for a control of another class, since the cast gives null
// in both cases.
template <typename T>
T* PropsControl(const TForm& AForm, const char16_t* AName)
{
  auto* c = dynamic_cast<T*>(AForm.FindComponent(AName));
  if (!c) throw QELException(std::u16string(u"Form description lacks ") + AName);
  return c;
}

// The style's own character set, if any.
TQELCHPX* StyleCHPX(TQELStyle* AStyle)
{
  // The pointer is borrowed from the style's unique_ptr. Null means either that the style has no
  // set yet or that it is of another kind; CharClick tells the two apart when it creates a set.
  if (auto* p = dynamic_cast<TQELParaStyle*>(AStyle)) return p->FCHPX.get();
  if (auto* c = dynamic_cast<TQELCharStyle*>(AStyle)) return c->FCHPX.get();
  return nullptr;
}

}  // namespace

TfrmQELStyleProps::TfrmQELStyleProps(TComponent* AOwner) : TForm(AOwner)
{
  TQELFormReadOptions options;
  // The three keys must match the OnClick names in the form text and be in place before it is
  // read.
  options.Handlers[u"ParaClick"] = [this](TObject* ASender) { ParaClick(ASender); };
  options.Handlers[u"CharClick"] = [this](TObject* ASender) { CharClick(ASender); };
  options.Handlers[u"OkClick"] = [this](TObject* ASender) { OkClick(ASender); };
  QELReadFormDescription(*this, kStylePropsForm, options);
  edName = PropsControl<TEdit>(*this, u"edName");
  memProps = PropsControl<TMemo>(*this, u"memProps");
  btnPara = PropsControl<TButton>(*this, u"btnPara");
  btnChar = PropsControl<TButton>(*this, u"btnChar");
}

TfrmQELStyleProps::~TfrmQELStyleProps() = default;

// Rebuilds the whole text from the current style, so it is called after each confirmed change. A
// paragraph style shows its paragraph set and then, if it has one, its character set. A missing
// paragraph set leaves just the heading.
void TfrmQELStyleProps::FillProps()
{
  TStringList lines;
  if (auto* para = dynamic_cast<TQELParaStyle*>(FStyle)) {
    lines.Add(u"PARAGRAPH PROPERTIES");
    if (para->FPAPX) para->FPAPX->GetDebugList(&lines, u"");
    if (para->FCHPX) {
      lines.Add(u"");
      lines.Add(u"CHARACTER PROPERTIES");
      para->FCHPX->GetDebugList(&lines, u"");
    }
  } else if (auto* chr = dynamic_cast<TQELCharStyle*>(FStyle)) {
    lines.Add(u"CHARACTER PROPERTIES");
    if (chr->FCHPX) chr->FCHPX->GetDebugList(&lines, u"");
  }
  memProps->GetLines().Assign(&lines);
  memProps->Invalidate();
}

// A paragraph style without a character set of its own gets one only when
// the font dialog is confirmed.
void TfrmQELStyleProps::CharClick(TObject*)
{
  if (!FStyle) return;
  TQELStyles* styles = FStyle->FStyles;
  // A style without a style table has no master set; the copy is then built on null.
  TQELCHP* master = styles ? styles->FMasterCHP.get() : nullptr;
  TQELCHPX* own = StyleCHPX(FStyle);
  // The dialog works on this copy, so leaving it with Cancel changes nothing in the style. A style
  // without its own set starts from a new one based on the master.
  auto copy = std::make_unique<TQELCHPX>(master);
  if (own) copy->Assign(own, styles);
  QELFormSelectFontVcl::TfrmSelectFont dialog(nullptr);
  if (!dialog.Execute(copy.get())) return;
  // The set is created after the confirmation and filled below. For a style of neither kind own
  // stays null and nothing is written.
  if (!own) {
    if (auto* p = dynamic_cast<TQELParaStyle*>(FStyle)) {
      p->FCHPX = std::make_unique<TQELCHPX>(master);
      own = p->FCHPX.get();
    } else if (auto* c = dynamic_cast<TQELCharStyle*>(FStyle)) {
      c->FCHPX = std::make_unique<TQELCHPX>(master);
      own = c->FCHPX.get();
    }
  }
  if (own) own->Assign(copy.get(), styles);
  FillProps();
}

// Works like CharClick, but on the paragraph set, which just paragraph styles have. The set is
// created after the dialog is confirmed, so a cancelled dialog does not leave an empty one behind.
void TfrmQELStyleProps::ParaClick(TObject*)
{
  auto* para = dynamic_cast<TQELParaStyle*>(FStyle);
  if (!para) return;
  TQELStyles* styles = FStyle->FStyles;
  auto copy = std::make_unique<TQELPAPX>(styles ? styles->FMasterPAP.get() : nullptr);
  if (para->FPAPX) copy->Assign(para->FPAPX.get(), styles);
  QELFormParaProps::TfrmQELParaProps dialog(nullptr);
  if (!dialog.Execute(copy.get())) return;
  if (!para->FPAPX) para->FPAPX = std::make_unique<TQELPAPX>(styles ? styles->FMasterPAP.get() : nullptr);
  para->FPAPX->Assign(copy.get(), styles);
  FillProps();
}

// The OK button has no ModalResult in the form text, so this handler decides whether the dialog
// closes. Both early returns leave it open with the typed text still in the field.
void TfrmQELStyleProps::OkClick(TObject*)
{
  const std::u16string name = edName->GetText();
  if (name.empty()) {
    ShowMessage(u"Name is missing");
    return;
  }
  if (FStyle && FStyle->FStyles) {
    TQELStyle* other = FStyle->FStyles->FindByName(name, astPara);
    // Finding the style itself is no conflict, so a style may keep its name.
    if (other && other != FStyle) {
      ShowMessage(u"There is already a style with name " + name);
      return;
    }
  }
  // The name is stored before the modal result is set, so a caller that gets true can read it from
  // the style.
  if (FStyle) FStyle->FName = name;
  SetModalResult(mrOk);
}

// Returns false without showing anything for a null style. The fields are filled from the style
// before ShowModal, and Paragraph is enabled just for styles of type astPara.
bool TfrmQELStyleProps::Execute(TQELStyle* AStyle, bool AEdit)
{
  FStyle = AStyle;
  if (!FStyle) return false;
  edName->SetText(FStyle->FName);
  edName->SetEnabled(!AEdit);
  btnPara->SetEnabled(FStyle->Type_() == astPara);
  FillProps();
  return ShowModal() == mrOk;
}

}  // namespace QELFormStylePropsVcl
