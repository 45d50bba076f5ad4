/*
 * Lists the visible styles of a document and applies the chosen one to the selection or to the
 * caret position. Execute notes the style table, the selections and the first and last paragraph
 * concerned, fills the list and runs the dialog. Each list entry carries a pointer to its style,
 * and drawing, the button states and the Use and Edit handlers all go through GetListStyle to
 * reach it. Use applies the style and closes the dialog, while Edit and New open the properties
 * dialog and then refill the list.
 */
#include "QEL/editorui/QELFormStylesVcl.h"

#include <algorithm>
#include <memory>

#include "Platform/Linux/DeviceContext_Linux.h"
#include "Platform/Linux/FormDescription_Linux.h"
#include "Platform/StringList.h"
#include "QEL/document/QELLogDocEditor.h"
#include "QEL/document/QELLogPara.h"
#include "QEL/document/QELLogParas.h"
#include "QEL/document/QELLogPhyPosition.h"
#include "QEL/editorui/QELFormStylePropsVcl.h"
#include "QEL/foundation/QELCHP.h"
#include "QEL/foundation/QELCharRun.h"
#include "QEL/foundation/QELPAP.h"
#include "QEL/foundation/QELStyles.h"

namespace QELFormStylesVcl {

namespace {

const char16_t* const kStylesForm =
    u"object frmQELStyles: TForm\n"
    u"  Caption = 'Styles'\n"
    u"  BorderStyle = bsDialog\n"
    u"  Width = 360\n"
    u"  Height = 340\n"
    u"  object lbStyles: TListBox\n"
    u"    Left = 8\n"
    u"    Top = 8\n"
    u"    Width = 240\n"
    u"    Height = 320\n"
    u"    ItemHeight = 20\n"
    u"    OnClick = StylesClick\n"
    u"  end\n"
    u"  object btnUse: TButton\n"
    u"    Left = 260\n"
    u"    Top = 8\n"
    u"    Caption = 'Use'\n"
    u"    Default = True\n"
    u"    Enabled = False\n"
    u"    OnClick = UseClick\n"
    u"  end\n"
    u"  object btnEdit: TButton\n"
    u"    Left = 260\n"
    u"    Top = 40\n"
    u"    Caption = 'Edit'\n"
    u"    Enabled = False\n"
    u"    OnClick = EditClick\n"
    u"  end\n"
    u"  object btnNew: TButton\n"
    u"    Left = 260\n"
    u"    Top = 72\n"
    u"    Caption = 'New'\n"
    u"    OnClick = NewClick\n"
    u"  end\n"
    u"  object btnClose: TButton\n"
    u"    Left = 260\n"
    u"    Top = 300\n"
    u"    Caption = 'Close'\n"
    u"    ModalResult = mrCancel\n"
    u"    Cancel = True\n"
    u"  end\n"
    u"end\n";

// The cast also rejects a control of the wrong class, so a mismatch between form text and code
// shows up as an exception in the constructor.
template <typename T>
T* StylesControl(const TForm& AForm, const char16_t* AName)
{
  auto* c = dynamic_cast<T*>(AForm.FindComponent(AName));
  if (!c) throw QELException(std::u16string(u"Form description lacks ") + AName);
  return c;
}

}  // namespace

TfrmQELStyles::TfrmQELStyles(TComponent* AOwner) : TForm(AOwner)
{
  TQELFormReadOptions options;
  options.Handlers[u"StylesClick"] = [this](TObject* ASender) { StylesClick(ASender); };
  options.Handlers[u"UseClick"] = [this](TObject* ASender) { UseClick(ASender); };
  options.Handlers[u"EditClick"] = [this](TObject* ASender) { EditClick(ASender); };
  options.Handlers[u"NewClick"] = [this](TObject* ASender) { NewClick(ASender); };
  QELReadFormDescription(*this, kStylesForm, options);
  lbStyles = StylesControl<TListBox>(*this, u"lbStyles");
  btnUse = StylesControl<TButton>(*this, u"btnUse");
  btnEdit = StylesControl<TButton>(*this, u"btnEdit");
  btnNew = StylesControl<TButton>(*this, u"btnNew");
  // The entries are drawn by DrawItem because each one shows a name at the left and a kind marker
  // at the right. The row height comes from ItemHeight in the form text.
  lbStyles->SetStyle(lbOwnerDrawFixed);
  lbStyles->OnDrawItem = [this](TQELLinuxControl* AControl, int32_t AIndex, TQELLinuxRect ARect, uint32_t AState) {
    DrawItem(AControl, AIndex, ARect, AState);
  };
}

TfrmQELStyles::~TfrmQELStyles() = default;

// Turns a list index into its style. An index of -1, which means no selection, and an index past
// the end give null, so callers test just the result.
TQELStyle* TfrmQELStyles::GetListStyle(int32_t AIndex) const
{
  if (AIndex < 0 || AIndex >= lbStyles->GetItems().Count()) return nullptr;
  return dynamic_cast<TQELStyle*>(lbStyles->GetItems().GetObjects(AIndex));
}

// A paragraph style is marked with a pilcrow, followed by "a" when it has a character set of its
// own; a character style gets "a" alone. Any other style gives an empty marker.
std::u16string TfrmQELStyles::KindMarker(const TQELStyle* AStyle)
{
  if (auto* p = dynamic_cast<const TQELParaStyle*>(AStyle)) return p->FCHPX ? u"\u00B6a" : u"\u00B6";
  if (dynamic_cast<const TQELCharStyle*>(AStyle)) return u"a";
  return u"";
}

void TfrmQELStyles::FillStyles()
{
  // The refill drops the selection, so the buttons that need one are disabled until StylesClick
  // enables them again.
  btnUse->SetEnabled(false);
  btnEdit->SetEnabled(false);
  TStringList& items = lbStyles->GetItems();
  items.BeginUpdate();
  items.Clear();
  lbStyles->SetItemIndex(-1);
  if (FStyles) {
    for (int32_t i = 0; i < FStyles->Count(); ++i) {
      TQELStyle* s = FStyles->GetStyle(i);
      // Hidden styles and styles that are neither paragraph nor character styles are left out, so
      // a list index is not an index into FStyles.
      if (s->FHidden || (s->Type_() != astPara && s->Type_() != astCharRun)) continue;
      // The entry refers to the style without owning it, so the list must be refilled when styles
      // are removed from the table.
      items.AddObject(s->FName, s);
    }
  }
  items.EndUpdate();
  lbStyles->Invalidate();
}

// A paragraph style goes to each paragraph from FPara1 to FPara2. A character style goes to the
// selected text or, without a selection, to the run at the caret. When the needed position is
// missing, nothing happens.
void TfrmQELStyles::Apply(TQELStyle* AStyle)
{
  if (auto* para = dynamic_cast<TQELParaStyle*>(AStyle)) {
    if (!FPara1 || !FPara2 || !FPara1->GetParas()) return;
    TQELLogParasBase* paras = FPara1->GetParas();
    // The end is limited to the last item: with 5 items and an end index of 7, the loop stops at
    // 4. A negative start index fails the loop condition at once.
    const int32_t last = std::min(FPara2->GetIndex(), paras->Count() - 1);
    for (int32_t i = FPara1->GetIndex(); i >= 0 && i <= last; ++i) {
      TQELLogParaItem* item = paras->GetItems(i);
      // The range may hold items that are not plain paragraphs; they are skipped, and the type
      // test is what makes the static_cast valid.
      if (item && item->Type_() == alptPara) static_cast<TQELLogPara*>(item)->AddPAPX()->SetStyle(para);
    }
  } else if (auto* chr = dynamic_cast<TQELCharStyle*>(AStyle)) {
    if (!FSelections) return;
    if (FSelections->HasSelection()) {
      // The temporary set is given nothing but the style before Format passes it to the selected
      // text.
      TQELCHPX temp(FStyles ? FStyles->FMasterCHP.get() : nullptr);
      temp.SetStyle(chr);
      FSelections->Format(&temp);
    } else if (FSelections->FCaretPos) {
      if (TQELCharRun* run = FSelections->FCaretPos->GetCharRun()) run->AddCHPX()->SetStyle(chr);
    }
  }
}

void TfrmQELStyles::StylesClick(TObject*)
{
  const bool chosen = GetListStyle(lbStyles->GetItemIndex()) != nullptr;
  btnUse->SetEnabled(chosen);
  btnEdit->SetEnabled(chosen);
}

// The button has no ModalResult in the form text, so the dialog closes from here, after the style
// has been applied. Without a chosen style it stays open.
void TfrmQELStyles::UseClick(TObject*)
{
  TQELStyle* style = GetListStyle(lbStyles->GetItemIndex());
  if (!style) return;
  Apply(style);
  SetModalResult(mrOk);
}

void TfrmQELStyles::EditClick(TObject*)
{
  TQELStyle* style = GetListStyle(lbStyles->GetItemIndex());
  if (!style) return;
  QELFormStylePropsVcl::TfrmQELStyleProps dialog(nullptr);
  // The style is edited in place and true locks its name. The refill clears the selection, so the
  // style must be clicked again before it can be used.
  if (dialog.Execute(style, true)) FillStyles();
}

void TfrmQELStyles::NewClick(TObject*)
{
  if (!FStyles) return;
  // The new style is edited as a temporary object. After OK an entry with its name is added to the
  // table and takes over its properties; after Cancel the temporary is simply freed.
  auto temp = std::make_unique<TQELParaStyle>(FStyles);
  QELFormStylePropsVcl::TfrmQELStyleProps dialog(nullptr);
  if (dialog.Execute(temp.get(), false)) {
    TQELParaStyle* added = FStyles->AddPara(temp->FName);
    added->Assign(temp.get(), FStyles);
  }
  FillStyles();
}

void TfrmQELStyles::DrawItem(TQELLinuxControl* AControl, int32_t AIndex, TQELLinuxRect ARect, uint32_t AState)
{
  TQELLinuxDC* canvas = AControl ? AControl->GetCanvas() : nullptr;
  TQELStyle* style = GetListStyle(AIndex);
  if (!canvas || !style) return;
  uint32_t back = 0xFFFFFF, text = 0;
  // Bit 0 of the state switches from black on white to the highlight colours.
  if (AState & 1u) {
    QELColorByName(u"clHighlight", back);
    QELColorByName(u"clHighlightText", text);
  }
  canvas->FillRect(ARect, back);
  canvas->SetBkMode(TQELLinuxDC::TRANSPARENT);
  canvas->SetTextColor(text);
  TQELLinuxTextFont font = AControl->GetFont();
  canvas->SetTextFont(font);
  const int32_t indent = canvas->TextWidth(u"i");
  const int32_t itemHeight = ARect.Bottom - ARect.Top;
  // Centres the name in the row: a row of 20 and a text height of 14 give an offset of 3.
  const int32_t y = ARect.Top + (itemHeight - canvas->TextHeight(style->FName)) / 2;
  canvas->TextOutAt(ARect.Left + indent, y, style->FName);
  const std::u16string marker = KindMarker(style);
  // The bold font must be selected before the marker is measured, or the right alignment would use
  // the width of the normal font. With a right edge of 230, an indent of 4 and a marker width of
  // 16, it starts at 210.
  font.Bold = true;
  canvas->SetTextFont(font);
  canvas->TextOutAt(ARect.Right - indent - canvas->TextWidth(marker), y, marker);
}

bool TfrmQELStyles::Execute(TQELStyles* AStyles, TQELSelections* ASelections)
{
  FStyles = AStyles;
  FSelections = ASelections;
  // Cleared first so that paragraphs from an earlier call are not used again when there is neither
  // a selection nor a caret.
  FPara1 = FPara2 = nullptr;
  if (ASelections) {
    // With a selection and both of its ends known, the range runs from the first to the last
    // paragraph. Otherwise the caret's paragraph serves as both ends, so a paragraph style changes
    // just that one.
    if (ASelections->HasSelection() && ASelections->GetFirstPos() && ASelections->GetLastPos()) {
      FPara1 = ASelections->GetFirstPos()->FPara;
      FPara2 = ASelections->GetLastPos()->FPara;
    } else if (ASelections->FCaretPos) {
      FPara1 = FPara2 = ASelections->FCaretPos->FPara;
    }
  }
  FillStyles();
  return ShowModal() == mrOk;
}

}  // namespace QELFormStylesVcl
