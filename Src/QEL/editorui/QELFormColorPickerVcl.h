// The colour dialog ("Select Color"): the theme colours and the standard
// colours as two linked swatch grids, and an "Automatic color" box.
#pragma once

#include <cstdint>

#include "Platform/Linux/Forms_Linux.h"
#include "Platform/Linux/StdCtrls_Linux.h"
#include "QEL/editorui/QELColorPickerVcl.h"

// The colour handed back for "Automatic color".
inline constexpr uint32_t kQELAutomaticColor = 0xFF000000;

class TfrmQELColorPicker : public TForm {
 public:
  explicit TfrmQELColorPicker(TComponent* AOwner = nullptr);
  ~TfrmQELColorPicker() override;

  // Modal. On OK AColor := kQELAutomaticColor while "Automatic color" is
  // checked, else the colour last chosen in either grid (0x00RRGGBB);
  // AColor is left alone on Cancel. True on OK.
  bool Execute(uint32_t& AColor);

  // A click in either grid unchecks "Automatic color".
  void pickerThemeClick(TObject* ASender);
  void pickerStandardClick(TObject* ASender);

  TCheckBox* cbAutoColor = nullptr;
  QELColorPickerVcl::TQELColorPicker* pickerTheme = nullptr;
  QELColorPickerVcl::TQELColorPicker* pickerStandard = nullptr;
  TButton* btnOK = nullptr;
  TButton* btnCancel = nullptr;
};
