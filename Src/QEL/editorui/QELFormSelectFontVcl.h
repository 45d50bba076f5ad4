// The font dialog: edits one character property set (font name, bold,
// italic, strike-through, underline kind, colour and size). It issues no
// editor command; the caller applies the edited set afterwards.
#pragma once

#include <cstdint>
#include <string>

#include "Platform/Linux/Forms_Linux.h"
#include "Platform/Linux/StdCtrls_Linux.h"

class TQELCHPX;

namespace QELStdComponentsVcl {
class TQELColorComboBox;
}

namespace QELFormSelectFontVcl {

class TfrmSelectFont : public TForm {
 public:
  // Builds the form from its description; the font list is the back end's
  // available fonts, sorted (empty when no back end is installed).
  explicit TfrmSelectFont(TComponent* AOwner = nullptr);
  ~TfrmSelectFont() override;

  // Shows the set (when given) and writes the fields back into it on OK.
  // A size that selects no list entry (above the largest) is kept as it
  // was; the font name is written only when a font is selected; the
  // automatic colour leaves the colour alone.
  bool Execute(TQELCHPX* ACHPX);

  TListBox* GetLbFontName() const { return lbFontName; }
  TEdit* GetEdSearchFont() const { return edSearchFont; }
  TListBox* GetLbSize() const { return lbSize; }
  TComboBox* GetCbUnderline() const { return cbUnderline; }
  QELStdComponentsVcl::TQELColorComboBox* GetAccbColor() const { return accbColor; }

 private:
  void AssignCHPX(const TQELCHPX* ACHPX);
  void SaveCHPX(TQELCHPX* ACHPX) const;
  void SearchFontChange(TObject* ASender);

  TListBox* lbFontName = nullptr;
  TEdit* edSearchFont = nullptr;
  TCheckBox* cbBold = nullptr;
  TCheckBox* cbItalic = nullptr;
  TCheckBox* cbStrikeTrough = nullptr;
  TComboBox* cbUnderline = nullptr;
  QELStdComponentsVcl::TQELColorComboBox* accbColor = nullptr;
  TListBox* lbSize = nullptr;
  TButton* btnOk = nullptr;
  TButton* btnClose = nullptr;
};

}  // namespace QELFormSelectFontVcl
