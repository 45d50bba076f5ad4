// The borders and shading dialog: borders and fill of the selected
// paragraphs, of the selected table cells or of the whole table at the
// caret, written straight into the document's property sets.
#pragma once

#include <cstdint>

#include "Platform/Linux/ComCtrls_Linux.h"
#include "Platform/Linux/Forms_Linux.h"
#include "Platform/Linux/StdCtrls_Linux.h"
#include "QEL/editorui/QELStdComponentsVcl.h"

class TQELSelections;
class TQELDocPropBorder;
class TQELTableCell;
class TQELLogPara;

class TfrmQELBorders : public TForm {
 public:
  explicit TfrmQELBorders(TComponent* AOwner = nullptr);
  ~TfrmQELBorders() override;

  // Modal. ASelections (borrowed for the call) are the focus document's
  // selections; on OK the borders and the fill are written to the target
  // "Apply to:" names. True on OK.
  bool Execute(TQELSelections* ASelections);

  // The picker's shape from the selection and the target.
  void SetupBorders();
  void SaveBorders();

  void xbccbBorderSelect(TObject* ASender);
  void accbFillColorSelect(TObject* ASender);
  void cbApplyToChange(TObject* ASender);

  // The border width typed or stepped (points).
  int32_t BorderWidth() const;

  QELStdComponentsVcl::TQELCellBorderPicker* xcbpBorder = nullptr;
  TButton* btnBorderLeft = nullptr;
  TButton* btnBorderTop = nullptr;
  TButton* btnBorderBottom = nullptr;
  TButton* btnBorderRight = nullptr;
  TButton* btnBorderInsideHoriz = nullptr;
  TButton* btnBorderInsideVert = nullptr;
  TButton* btnBorderDiagUp = nullptr;
  TButton* btnBorderDiagDown = nullptr;
  TButton* btnPresetNone = nullptr;
  TButton* btnPresetOutline = nullptr;
  TButton* btnPresetInside = nullptr;
  QELStdComponentsVcl::TQELColorComboBox* xbccbBorder = nullptr;
  QELStdComponentsVcl::TQELColorComboBox* accbFillColor = nullptr;
  TEdit* Edit1 = nullptr;
  TUpDown* udWidth = nullptr;
  TComboBox* cbApplyTo = nullptr;
  TButton* btnOK = nullptr;
  TButton* btnCancel = nullptr;

  TQELSelections* FSelections = nullptr;  // borrowed during Execute
  bool FFillColorSelected = false;

 private:
  // The cell holding the caret's paragraph; nil outside tables.
  TQELTableCell* CaretCell() const;
  void DoSaveParaBorders();
  void DoSaveCellBorders();
  void DoSaveTableBorders();
  void DoBorder(TQELDocPropBorder* ABorder, int32_t AIndex);
  bool LineHasStyle(int32_t AIndex) const;
  bool LineChanged(int32_t AIndex) const;
};
