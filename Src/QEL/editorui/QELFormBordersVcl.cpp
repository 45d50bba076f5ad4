/*
 * Lets the user draw borders in a preview and writes them to paragraphs, selected table cells or a
 * whole table. Execute keeps the selection in FSelections for the length of one modal run, picks
 * the target from the caret's place and lets SetupBorders fit the preview to it. Nothing is
 * written to the document until OK, when SaveBorders hands over to one of three writers. These
 * read line styles and colours back from the picker by line index, and the width from the edit.
 * The cell and table writers touch only lines marked as changed, whereas the paragraph writer
 * settles all four sides.
 */
#include "QEL/editorui/QELFormBordersVcl.h"

#include <cstdlib>
#include <string>

#include "Platform/Linux/FormDescription_Linux.h"
#include "QEL/document/QELLogDocEditor.h"
#include "QEL/document/QELLogPara.h"
#include "QEL/document/QELLogParas.h"
#include "QEL/document/QELLogParas_Selection.h"
#include "QEL/document/QELLogPhyPosition.h"
#include "QEL/editorui/QELFormInsertTableVcl.h"
#include "QEL/foundation/QELPAP.h"
#include "QEL/foundation/QELPropList.h"
#include "QEL/foundation/QELTAP.h"
#include "QEL/foundation/QELTabsBorders.h"
#include "QEL/foundation/QELUtils.h"

using QELStdComponentsVcl::TQELCellBorderPicker;
using QELStdComponentsVcl::TQELColorComboBox;

namespace {

// Picker line indices.
constexpr int32_t kBdrLineLeft = 0;
constexpr int32_t kBdrLineTop = 1;
constexpr int32_t kBdrLineBottom = 2;
constexpr int32_t kBdrLineRight = 3;
// The two inside lines are written by the table writer alone; paragraphs and cells use indices 0
// to 3.
constexpr int32_t kBdrLineInsideHoriz = 4;
constexpr int32_t kBdrLineInsideVert = 5;

// "Apply to:" entries.
constexpr int32_t kBdrApplyParagraph = 0;
// These values are positions in the Items list of cbApplyTo in the form description, so both must
// keep the same order.
constexpr int32_t kBdrApplyCell = 1;
constexpr int32_t kBdrApplyTable = 2;

// A paragraph walk never runs past this many paragraphs (a broken
// selection cannot make it endless).
constexpr int32_t kBdrMaxParas = 10000000;

// Each name looked up in the constructor must occur here with a matching class, or building the
// form throws. The event name cbApplyToChange must likewise match the key registered in the read
// options.
const char16_t* const kBordersForm =
    u"object frmQELBorders: TForm\n"
    u"  Caption = 'Borders and Shading'\n"
    u"  ClientWidth = 470\n"
    u"  ClientHeight = 300\n"
    u"  object lblPresets: TLabel\n"
    u"    Left = 10\n"
    u"    Top = 8\n"
    u"    Caption = 'Presets'\n"
    u"  end\n"
    u"  object btnPresetNone: TButton\n"
    u"    Left = 60\n"
    u"    Top = 26\n"
    u"    Width = 40\n"
    u"    Height = 40\n"
    u"    Hint = 'None'\n"
    u"  end\n"
    u"  object btnPresetOutline: TButton\n"
    u"    Left = 110\n"
    u"    Top = 26\n"
    u"    Width = 40\n"
    u"    Height = 40\n"
    u"    Hint = 'Outline'\n"
    u"  end\n"
    u"  object btnPresetInside: TButton\n"
    u"    Left = 160\n"
    u"    Top = 26\n"
    u"    Width = 40\n"
    u"    Height = 40\n"
    u"    Hint = 'Inside'\n"
    u"  end\n"
    u"  object lblBorder: TLabel\n"
    u"    Left = 10\n"
    u"    Top = 74\n"
    u"    Caption = 'Border'\n"
    u"  end\n"
    u"  object btnBorderTop: TButton\n"
    u"    Left = 10\n"
    u"    Top = 94\n"
    u"    Width = 26\n"
    u"    Height = 26\n"
    u"    Hint = 'Top border'\n"
    u"  end\n"
    u"  object btnBorderInsideHoriz: TButton\n"
    u"    Left = 10\n"
    u"    Top = 126\n"
    u"    Width = 26\n"
    u"    Height = 26\n"
    u"    Hint = 'Inside horizontal border'\n"
    u"  end\n"
    u"  object btnBorderBottom: TButton\n"
    u"    Left = 10\n"
    u"    Top = 158\n"
    u"    Width = 26\n"
    u"    Height = 26\n"
    u"    Hint = 'Bottom border'\n"
    u"  end\n"
    u"  object btnBorderDiagUp: TButton\n"
    u"    Left = 10\n"
    u"    Top = 190\n"
    u"    Width = 26\n"
    u"    Height = 26\n"
    u"    Hint = 'Diagonal up border'\n"
    u"  end\n"
    u"  object xcbpBorder: TQELCellBorderPicker\n"
    u"    Left = 44\n"
    u"    Top = 94\n"
    u"    Width = 180\n"
    u"    Height = 122\n"
    u"  end\n"
    u"  object btnBorderLeft: TButton\n"
    u"    Left = 44\n"
    u"    Top = 222\n"
    u"    Width = 26\n"
    u"    Height = 26\n"
    u"    Hint = 'Left border'\n"
    u"  end\n"
    u"  object btnBorderInsideVert: TButton\n"
    u"    Left = 120\n"
    u"    Top = 222\n"
    u"    Width = 26\n"
    u"    Height = 26\n"
    u"    Hint = 'Inside vertical border'\n"
    u"  end\n"
    u"  object btnBorderRight: TButton\n"
    u"    Left = 198\n"
    u"    Top = 222\n"
    u"    Width = 26\n"
    u"    Height = 26\n"
    u"    Hint = 'Right border'\n"
    u"  end\n"
    u"  object btnBorderDiagDown: TButton\n"
    u"    Left = 230\n"
    u"    Top = 222\n"
    u"    Width = 26\n"
    u"    Height = 26\n"
    u"    Hint = 'Diagonal down border'\n"
    u"  end\n"
    u"  object lblColor: TLabel\n"
    u"    Left = 270\n"
    u"    Top = 8\n"
    u"    Caption = 'Color'\n"
    u"  end\n"
    u"  object xbccbBorder: TQELColorComboBox\n"
    u"    Left = 270\n"
    u"    Top = 26\n"
    u"    Width = 120\n"
    u"    Height = 22\n"
    u"  end\n"
    u"  object lblWidth: TLabel\n"
    u"    Left = 270\n"
    u"    Top = 58\n"
    u"    Caption = 'Width'\n"
    u"    FocusControl = Edit1\n"
    u"  end\n"
    u"  object Edit1: TEdit\n"
    u"    Left = 270\n"
    u"    Top = 76\n"
    u"    Width = 60\n"
    u"    Height = 21\n"
    u"    Text = '1'\n"
    u"  end\n"
    u"  object udWidth: TUpDown\n"
    u"    Left = 330\n"
    u"    Top = 76\n"
    u"    Min = 1\n"
    u"    Max = 12\n"
    u"    Position = 1\n"
    u"    Associate = Edit1\n"
    u"  end\n"
    u"  object lblFillColor: TLabel\n"
    u"    Left = 270\n"
    u"    Top = 108\n"
    u"    Caption = 'Fill Color'\n"
    u"  end\n"
    u"  object accbFillColor: TQELColorComboBox\n"
    u"    Left = 270\n"
    u"    Top = 126\n"
    u"    Width = 120\n"
    u"    Height = 22\n"
    u"  end\n"
    u"  object lblApplyTo: TLabel\n"
    u"    Left = 270\n"
    u"    Top = 158\n"
    u"    Caption = 'Apply to:'\n"
    u"    FocusControl = cbApplyTo\n"
    u"  end\n"
    u"  object cbApplyTo: TComboBox\n"
    u"    Left = 270\n"
    u"    Top = 176\n"
    u"    Width = 120\n"
    u"    Height = 21\n"
    u"    Style = csDropDownList\n"
    u"    Items = 'Paragraph', 'Cell', 'Table'\n"
    u"    OnChange = cbApplyToChange\n"
    u"  end\n"
    u"  object btnOK: TButton\n"
    u"    Left = 300\n"
    u"    Top = 264\n"
    u"    Width = 75\n"
    u"    Height = 25\n"
    u"    Caption = 'OK'\n"
    u"    Default = True\n"
    u"    ModalResult = mrOk\n"
    u"  end\n"
    u"  object btnCancel: TButton\n"
    u"    Left = 384\n"
    u"    Top = 264\n"
    u"    Width = 75\n"
    u"    Height = 25\n"
    u"    Caption = 'Cancel'\n"
    u"    Cancel = True\n"
    u"    ModalResult = mrCancel\n"
    u"  end\n"
    u"end\n";

// The form description names these two classes as text, so they must be registered before it is
// read. Looking each one up first keeps a second dialog from registering them again.
void EnsureBorderClassesKnown()
{
  if (!FindComponentClass(u"TQELCellBorderPicker"))
    RegisterComponents(u"QEL", {ComponentClass<TQELCellBorderPicker>(u"TQELCellBorderPicker")});
  if (!FindComponentClass(u"TQELColorComboBox"))
    RegisterComponents(u"QEL", {ComponentClass<TQELColorComboBox>(u"TQELColorComboBox")});
}

template <typename T>
T* BordersFormPart(TForm& AForm, const char16_t* AName)
{
  // A missing control and one of the wrong class both end as null here and are reported by the
  // same exception.
  auto* c = dynamic_cast<T*>(AForm.FindComponent(AName));
  if (!c) throw QELException(u"Form control missing: " + std::u16string(AName));
  return c;
}

// Finds the cell through the paragraph's container. Null comes back when a link of that chain is
// missing or the container has no cell, and callers take it as "not in a table".
TQELTableCell* BdrCellOfPos(const TQELLogPos* APos)
{
  if (!APos || !APos->FPara || !APos->FPara->GetParas()) return nullptr;
  return APos->FPara->GetParas()->Cell();
}

}  // namespace

TfrmQELBorders::TfrmQELBorders(TComponent* AOwner) : TForm(AOwner)
{
  EnsureBorderClassesKnown();
  TQELFormReadOptions options;
  // Has to be in place before the description is read, since the OnChange line there refers to it
  // by name.
  options.Handlers[u"cbApplyToChange"] = [this](TObject* S) { cbApplyToChange(S); };
  QELReadFormDescription(*this, kBordersForm, options);
  xcbpBorder = BordersFormPart<TQELCellBorderPicker>(*this, u"xcbpBorder");
  btnBorderLeft = BordersFormPart<TButton>(*this, u"btnBorderLeft");
  btnBorderTop = BordersFormPart<TButton>(*this, u"btnBorderTop");
  btnBorderBottom = BordersFormPart<TButton>(*this, u"btnBorderBottom");
  btnBorderRight = BordersFormPart<TButton>(*this, u"btnBorderRight");
  btnBorderInsideHoriz = BordersFormPart<TButton>(*this, u"btnBorderInsideHoriz");
  btnBorderInsideVert = BordersFormPart<TButton>(*this, u"btnBorderInsideVert");
  btnBorderDiagUp = BordersFormPart<TButton>(*this, u"btnBorderDiagUp");
  btnBorderDiagDown = BordersFormPart<TButton>(*this, u"btnBorderDiagDown");
  btnPresetNone = BordersFormPart<TButton>(*this, u"btnPresetNone");
  btnPresetOutline = BordersFormPart<TButton>(*this, u"btnPresetOutline");
  btnPresetInside = BordersFormPart<TButton>(*this, u"btnPresetInside");
  xbccbBorder = BordersFormPart<TQELColorComboBox>(*this, u"xbccbBorder");
  accbFillColor = BordersFormPart<TQELColorComboBox>(*this, u"accbFillColor");
  Edit1 = BordersFormPart<TEdit>(*this, u"Edit1");
  udWidth = BordersFormPart<TUpDown>(*this, u"udWidth");
  cbApplyTo = BordersFormPart<TComboBox>(*this, u"cbApplyTo");
  btnOK = BordersFormPart<TButton>(*this, u"btnOK");
  btnCancel = BordersFormPart<TButton>(*this, u"btnCancel");
  // The picker wires the buttons' tags and clicks itself.
  TButton* sides[8] = {btnBorderLeft,        btnBorderTop,        btnBorderBottom, btnBorderRight,
                       btnBorderInsideHoriz, btnBorderInsideVert, btnBorderDiagUp, btnBorderDiagDown};
  // The position in the array becomes the picker's line index, so the first six entries must
  // follow the kBdrLine constants: btnBorderInsideHoriz stands at 4, as kBdrLineInsideHoriz does.
  // The diagonals take 6 and 7.
  for (int32_t i = 0; i < 8; ++i) xcbpBorder->SetButton(i, sides[i]);
  xcbpBorder->SetButtonPreset(0, btnPresetNone);
  xcbpBorder->SetButtonPreset(1, btnPresetOutline);
  xcbpBorder->SetButtonPreset(2, btnPresetInside);
  xbccbBorder->OnSelect = [this](TObject* S) { xbccbBorderSelect(S); };
  accbFillColor->OnSelect = [this](TObject* S) { accbFillColorSelect(S); };
}

TfrmQELBorders::~TfrmQELBorders() = default;

// Brings the up-down in line with the edit before reading it, so a width typed by hand counts as
// well as one set with the arrows. Though const, it can therefore change the state of the control.
int32_t TfrmQELBorders::BorderWidth() const
{
  QELSyncUpDownFromEdit(*udWidth, *Edit1);
  return udWidth->GetPosition();
}

// Null outside a run of Execute, when FSelections is not set, as well as when the caret is not in
// a cell.
TQELTableCell* TfrmQELBorders::CaretCell() const
{
  return FSelections ? BdrCellOfPos(FSelections->FCaretPos) : nullptr;
}

// Returns True only on OK, after the borders have been written. The selection is borrowed, and
// FSelections is cleared on each way out, so the form keeps no pointer to it after the call.
bool TfrmQELBorders::Execute(TQELSelections* ASelections)
{
  if (!ASelections) return false;
  FSelections = ASelections;
  // Otherwise a fill picked in an earlier run of the same form would be written again.
  FFillColorSelected = false;
  bool ok = false;
  try {
    const bool inCell = CaretCell() != nullptr;
    // Outside a table the choice is locked to Paragraph, so the cell and table writers are not
    // chosen without a cell at the caret.
    cbApplyTo->SetEnabled(inCell);
    if (inCell) {
      cbApplyTo->SetItemIndex(kBdrApplyTable);
    } else {
      cbApplyTo->SetItemIndex(kBdrApplyParagraph);
      xcbpBorder->SetStyle(QELStdComponentsVcl::xcbpsCell);
    }
    // Called after the target is set, because it reads the index of cbApplyTo to decide on the
    // diagonal buttons.
    SetupBorders();
    ok = ShowModal() == mrOk;
    // Must run while FSelections is still set, as the writers take their paragraphs and cells from
    // it.
    if (ok) SaveBorders();
  } catch (...) {
    FSelections = nullptr;
    throw;
  }
  FSelections = nullptr;
  return ok;
}

// Chooses the picker's style from the shape of the selected block of cells, or from the caret when
// cells are not being selected. Runs before the dialog opens and again whenever the target
// changes.
void TfrmQELBorders::SetupBorders()
{
  using namespace QELStdComponentsVcl;
  TXBookCellBorderPickerStyle style = xcbpsCell;
  if (FSelections && FSelections->GetCellMode() && FSelections->GetFirstPos()) {
    TQELTableCell* c1 = BdrCellOfPos(FSelections->GetFirstPos());
    TQELTableCell* c2 = BdrCellOfPos(FSelections->GetLastPos());
    // One by one is the fallback: if either end has no cell or no row, the block counts as a
    // single cell.
    int32_t r = 1;
    int32_t c = 1;
    if (c1 && c2 && c1->GetRow() && c2->GetRow()) {
      // Counts both ends, and abs allows a selection made backwards. Row indices 4 and 2 give |2 -
      // 4| + 1 = 3 rows.
      r = std::abs(c2->GetRow()->FIndex - c1->GetRow()->FIndex) + 1;
      c = std::abs(c2->GetIndex() - c1->GetIndex()) + 1;
    }
    // A block of 1 row and 3 columns gives xcbpsColumn, one of 3 rows and 1 column gives xcbpsRow,
    // and 3 by 2 gives xcbpsArea.
    if (r == 1 && c == 1)
      style = xcbpsCell;
    else if (r == 1)
      style = xcbpsColumn;
    else if (c == 1)
      style = xcbpsRow;
    else
      style = xcbpsArea;
  } else {
    // A caret in a cell without cell selection gets the area style, which goes with Table being
    // the preselected target.
    style = CaretCell() ? xcbpsArea : xcbpsCell;
  }
  xcbpBorder->SetStyle(style);
  const bool diagonals = cbApplyTo->GetItemIndex() != kBdrApplyParagraph;
  btnBorderDiagUp->SetVisible(diagonals);
  btnBorderDiagDown->SetVisible(diagonals);
}

void TfrmQELBorders::xbccbBorderSelect(TObject*)
{
  // The colour reaches the document by way of the picker: the writers ask for it line by line with
  // GetLineColor and do not read this combo box.
  xcbpBorder->SetBorderColor(xbccbBorder->GetColor());
}

void TfrmQELBorders::accbFillColorSelect(TObject*)
{
  // Only notes that a choice was made. The colour itself is read from the combo box on saving, and
  // without this flag an untouched box leaves existing fills alone.
  FFillColorSelected = true;
}

void TfrmQELBorders::cbApplyToChange(TObject*)
{
  SetupBorders();
}

bool TfrmQELBorders::LineHasStyle(int32_t AIndex) const
{
  // The number of lines may be smaller than the index asked for, so the bound is tested before the
  // picker is. A line the picker does not have counts as having no style.
  return AIndex < xcbpBorder->LineCount() && xcbpBorder->GetLineStyle(AIndex) != QELStdComponentsVcl::cbsNone;
}

bool TfrmQELBorders::LineChanged(int32_t AIndex) const
{
  // The same bound test as in LineHasStyle; a line the picker does not have counts as unchanged,
  // so DoBorder leaves its border as it was.
  return AIndex < xcbpBorder->LineCount() && xcbpBorder->GetSides(AIndex).Changed;
}

void TfrmQELBorders::SaveBorders()
{
  // The default branch takes Paragraph as well as an index that names no entry.
  switch (cbApplyTo->GetItemIndex()) {
    case kBdrApplyCell: DoSaveCellBorders(); break;
    case kBdrApplyTable: DoSaveTableBorders(); break;
    default: DoSaveParaBorders(); break;
  }
}

// Carries one picker line over to a stored border, with three outcomes: an unchanged line leaves
// the border alone, a changed line with a style makes it single with the current width and colour,
// and a changed line without one sets stbNone. In the last case the stored width and colour stay
// as they were.
void TfrmQELBorders::DoBorder(TQELDocPropBorder* ABorder, int32_t AIndex)
{
  if (!ABorder || !LineChanged(AIndex)) return;
  if (LineHasStyle(AIndex)) {
    ABorder->FStyle = stbSingle;
    ABorder->FWidth = BorderWidth();
    ABorder->FColor = xcbpBorder->GetLineColor(AIndex);
  } else {
    ABorder->FStyle = stbNone;
  }
}

// Writes the four outer sides to each paragraph from the first to the last of the selection, or to
// the caret's paragraph when nothing is selected. It goes by LineHasStyle and not by LineChanged,
// so a side shown without a line is deleted from each of these paragraphs.
void TfrmQELBorders::DoSaveParaBorders()
{
  TQELLogPara* first = nullptr;
  TQELLogPara* last = nullptr;
  if (FSelections->HasSelection() && FSelections->GetFirstPos() && FSelections->GetFirstPos()->FPara) {
    first = FSelections->GetFirstPos()->FPara;
    last = FSelections->GetLastPos() ? FSelections->GetLastPos()->FPara : nullptr;
  } else if (FSelections->FCaretPos) {
    first = FSelections->FCaretPos->FPara;
  }
  if (!first) return;
  // A missing end makes the walk stop after one paragraph.
  if (!last) last = first;
  // Read once before the walk, so each paragraph gets the same width and the edit is not
  // synchronised for each side.
  const int32_t width = BorderWidth();
  struct TSide {
    int32_t Line;
    TQELDocPropBorder* (TQELPAPX::*Add)();
    void (TQELPAPX::*Delete)();
  };
  // Pairs each picker line with the methods that add and delete that side, so one loop serves all
  // four. A wrong pairing here would still compile, since the methods share their signatures.
  const TSide sides[4] = {{kBdrLineLeft, &TQELPAPX::AddBorderLeft, &TQELPAPX::DeleteBorderLeft},
                          {kBdrLineTop, &TQELPAPX::AddBorderTop, &TQELPAPX::DeleteBorderTop},
                          {kBdrLineRight, &TQELPAPX::AddBorderRight, &TQELPAPX::DeleteBorderRight},
                          {kBdrLineBottom, &TQELPAPX::AddBorderBottom, &TQELPAPX::DeleteBorderBottom}};
  // In reading order from the first to the last paragraph; a last
  // paragraph that is never reached ends the walk at the container's end.
  int32_t guard = 0;
  for (TQELLogPara* p = first; p && guard < kBdrMaxParas; ++guard) {
    TQELPAPX* papx = p->AddPAPX();
    papx->AddBorders();
    for (const TSide& side : sides) {
      if (LineHasStyle(side.Line)) {
        // Width and colour are overwritten even on a border that was there before, but a line
        // style it already has is kept.
        TQELDocPropBorder* b = (papx->*side.Add)();
        b->FWidth = width;
        b->FColor = xcbpBorder->GetLineColor(side.Line);
        // A border made here has no line style yet; it is drawn single.
        if (b->FStyle <= stbNone) b->FStyle = stbSingle;
      } else {
        (papx->*side.Delete)();
      }
    }
    if (FFillColorSelected) papx->SetColor(accbFillColor->GetColorRGB());
    // Tested after the paragraph has been written, so the last one is included and the walk does
    // not step beyond it.
    if (p == last) break;
    p = ReadingNext(p);
  }
}

// Goes over the whole table and writes to the cells flagged as selected. The selection is used
// only to find the table, so the pattern of selected cells need not be known here.
void TfrmQELBorders::DoSaveCellBorders()
{
  // The start of the selection comes before the caret here; DoSaveTableBorders asks in the
  // opposite order.
  TQELTableCell* cell = BdrCellOfPos(FSelections->GetFirstPos());
  if (!cell) cell = CaretCell();
  if (!cell) return;
  TQELTable* table = cell->Table();
  if (!table) return;
  for (int32_t r = 0; r < table->Count(); ++r) {
    TQELTableRow* row = table->GetRows(r);
    if (!row) continue;
    for (int32_t c = 0; c < row->Count(); ++c) {
      TQELTableCell* tc = row->GetCells(c);
      if (!tc || !tc->GetSelected()) continue;
      TQELTableCellProps* props = tc->GetProps();
      if (!props) continue;
      // Tested before AddBorderLeft is called, so a side the user did not touch gets no border
      // entry in the cell.
      if (LineChanged(kBdrLineLeft)) {
        DoBorder(props->AddBorderLeft(), kBdrLineLeft);
        if (c > 0) {
          TQELTableCell* left = row->GetCells(c - 1);
          // The neighbour shares this edge. A selected neighbour is passed over, because the loop
          // writes its right border when it comes to that cell itself.
          if (left && !left->GetSelected() && left->GetProps() && LineChanged(kBdrLineRight))
            DoBorder(left->GetProps()->AddBorderRight(), kBdrLineRight);
        }
      }
      if (LineChanged(kBdrLineTop)) {
        DoBorder(props->AddBorderTop(), kBdrLineTop);
        if (r > 0) {
          TQELTableRow* above = table->GetRows(r - 1);
          // Rows may differ in length. With c = 3 and a row above of 3 cells, whose last index is
          // 2, there is no cell above and nothing more to write.
          TQELTableCell* up = above && c < above->Count() ? above->GetCells(c) : nullptr;
          if (up && !up->GetSelected() && up->GetProps() && LineChanged(kBdrLineBottom))
            DoBorder(up->GetProps()->AddBorderBottom(), kBdrLineBottom);
        }
      }
      if (LineChanged(kBdrLineRight)) DoBorder(props->AddBorderRight(), kBdrLineRight);
      if (LineChanged(kBdrLineBottom)) DoBorder(props->AddBorderBottom(), kBdrLineBottom);
      // The stored fill is 0x00RRGGBB like the chosen colour.
      if (FFillColorSelected) props->SetFillTColor(QELSwapRB(accbFillColor->GetColorRGB()));
    }
  }
}

void TfrmQELBorders::DoSaveTableBorders()
{
  // The caret's cell decides which table is meant; the start of the selection serves only when the
  // caret is not in a cell.
  TQELTableCell* cell = CaretCell();
  if (!cell) cell = BdrCellOfPos(FSelections->GetFirstPos());
  if (!cell || !cell->Table() || !cell->Table()->GetTAPX()) return;
  TQELTAPX* tapx = cell->Table()->GetTAPX();
  tapx->AddBorders();
  // The six calls look alike because DoBorder does the filtering: lines that are unchanged, or
  // that the current picker style does not have, leave their borders as they are. Cells keep their
  // own border properties, as only the table's are written here.
  DoBorder(tapx->AddBorderLeft(), kBdrLineLeft);
  DoBorder(tapx->AddBorderTop(), kBdrLineTop);
  DoBorder(tapx->AddBorderRight(), kBdrLineRight);
  DoBorder(tapx->AddBorderBottom(), kBdrLineBottom);
  DoBorder(tapx->AddBorderInsideHoriz(), kBdrLineInsideHoriz);
  DoBorder(tapx->AddBorderInsideVert(), kBdrLineInsideVert);
}
