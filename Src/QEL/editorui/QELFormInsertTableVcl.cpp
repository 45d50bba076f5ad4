/*
 * Asks for the column and row counts of a new table. Each count has an edit paired with an up-down
 * control, and the up-down's position is what Execute returns. Because typed text may not have
 * reached the position yet, Execute parses both edits into their up-downs after OK and only then
 * reads the positions.
 */
#include "QEL/editorui/QELFormInsertTableVcl.h"

#include <string>

#include "Platform/Linux/FormDescription_Linux.h"

namespace {

// Min and Max set here are the only place the limits are written down; QELSyncUpDownFromEdit reads
// them back from the control when it clamps.
const char16_t* const kInsertTableForm =
    u"object frmInsertTable: TForm\n"
    u"  Caption = 'Insert table'\n"
    u"  ClientWidth = 240\n"
    u"  ClientHeight = 120\n"
    u"  object lblColumns: TLabel\n"
    u"    Left = 10\n"
    u"    Top = 14\n"
    u"    Caption = 'Number of columns:'\n"
    u"    FocusControl = edColumns\n"
    u"  end\n"
    u"  object edColumns: TEdit\n"
    u"    Left = 140\n"
    u"    Top = 10\n"
    u"    Width = 60\n"
    u"    Height = 21\n"
    u"    Text = '4'\n"
    u"  end\n"
    u"  object udCols: TUpDown\n"
    u"    Left = 200\n"
    u"    Top = 10\n"
    u"    Min = 1\n"
    u"    Max = 20\n"
    u"    Position = 4\n"
    u"    Associate = edColumns\n"
    u"  end\n"
    u"  object lblRows: TLabel\n"
    u"    Left = 10\n"
    u"    Top = 44\n"
    u"    Caption = 'Number of rows:'\n"
    u"    FocusControl = edRows\n"
    u"  end\n"
    u"  object edRows: TEdit\n"
    u"    Left = 140\n"
    u"    Top = 40\n"
    u"    Width = 60\n"
    u"    Height = 21\n"
    u"    Text = '4'\n"
    u"  end\n"
    u"  object udRows: TUpDown\n"
    u"    Left = 200\n"
    u"    Top = 40\n"
    u"    Min = 1\n"
    u"    Max = 2000\n"
    u"    Position = 4\n"
    u"    Associate = edRows\n"
    u"  end\n"
    u"  object btnOK: TButton\n"
    u"    Left = 40\n"
    u"    Top = 84\n"
    u"    Width = 75\n"
    u"    Height = 25\n"
    u"    Caption = 'OK'\n"
    u"    Default = True\n"
    u"    ModalResult = mrOk\n"
    u"  end\n"
    u"  object btnCancel: TButton\n"
    u"    Left = 125\n"
    u"    Top = 84\n"
    u"    Width = 75\n"
    u"    Height = 25\n"
    u"    Caption = 'Cancel'\n"
    u"    Cancel = True\n"
    u"    ModalResult = mrCancel\n"
    u"  end\n"
    u"end\n";

// Throws when the name is unknown or belongs to a control of another class, so Execute can use the
// pointers unchecked.
template <typename T>
T* TableFormPart(TForm& AForm, const char16_t* AName)
{
  auto* c = dynamic_cast<T*>(AForm.FindComponent(AName));
  if (!c) throw QELException(u"Form control missing: " + std::u16string(AName));
  return c;
}

}  // namespace

void QELSyncUpDownFromEdit(TUpDown& AUpDown, const TEdit& AEdit)
{
  const std::u16string& text = AEdit.GetText();
  size_t i = 0;
  while (i < text.size() && text[i] == u' ') ++i;
  bool negative = false;
  // Either sign is stepped over by the i++, but only a minus sets the flag. For example, "-5"
  // becomes -5 and is then raised to Min, which is 1 for both up-downs of this form.
  if (i < text.size() && (text[i] == u'-' || text[i] == u'+')) negative = text[i++] == u'-';
  const size_t first = i;
  // Saturates well above any range an up-down holds: long input stays cheap
  // and never overflows.
  int64_t value = 0;
  // The last step allowed starts from at most 999999999, so the value never exceeds 9999999999,
  // which fits in 64 bits. Further digits are skipped.
  for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i)
    if (value < 1000000000) value = value * 10 + (text[i] - u'0');
  // No digit was read, as with "", "abc" or a lone "+". Text after the digits is ignored, so
  // "12abc" counts as 12.
  if (i == first) return;
  if (negative) value = -value;
  // Clamping is done in 64 bits, before the cast to int32_t below could cut off a large value.
  if (value > AUpDown.GetMax()) value = AUpDown.GetMax();
  if (value < AUpDown.GetMin()) value = AUpDown.GetMin();
  AUpDown.SetPosition(int32_t(value));
}

TfrmInsertTable::TfrmInsertTable(TComponent* AOwner) : TForm(AOwner)
{
  TQELFormReadOptions options;
  QELReadFormDescription(*this, kInsertTableForm, options);
  edColumns = TableFormPart<TEdit>(*this, u"edColumns");
  udCols = TableFormPart<TUpDown>(*this, u"udCols");
  edRows = TableFormPart<TEdit>(*this, u"edRows");
  udRows = TableFormPart<TUpDown>(*this, u"udRows");
  btnOK = TableFormPart<TButton>(*this, u"btnOK");
  btnCancel = TableFormPart<TButton>(*this, u"btnCancel");
}

TfrmInsertTable::~TfrmInsertTable() = default;

bool TfrmInsertTable::Execute(int32_t& ACols, int32_t& ARows)
{
  udCols->SetPosition(ACols);
  udRows->SetPosition(ARows);
  // On Cancel the caller's counts stay as they were.
  if (ShowModal() != mrOk) return false;
  // The up-down keeps its own position; what the user typed counts too.
  QELSyncUpDownFromEdit(*udCols, *edColumns);
  QELSyncUpDownFromEdit(*udRows, *edRows);
  ACols = udCols->GetPosition();
  ARows = udRows->GetPosition();
  return true;
}
