// The styles dialog: lists the document's visible paragraph and character
// styles, applies the chosen one to the selection ("Use"), and edits a
// style or creates a new paragraph style through the style properties
// dialog.
#pragma once

#include <cstdint>
#include <string>

#include "Platform/Linux/Forms_Linux.h"
#include "Platform/Linux/StdCtrls_Linux.h"

class TQELLogPara;
class TQELSelections;
class TQELStyle;
class TQELStyles;

namespace QELFormStylesVcl {

class TfrmQELStyles : public TForm {
 public:
  explicit TfrmQELStyles(TComponent* AOwner = nullptr);
  ~TfrmQELStyles() override;

  // True when closed by "Use" (the style was applied).
  bool Execute(TQELStyles* AStyles, TQELSelections* ASelections);

  // The style of a list entry (nil outside the list).
  TQELStyle* GetListStyle(int32_t AIndex) const;
  // The kind marker drawn at the right of an entry: "¶", "¶a" or "a".
  static std::u16string KindMarker(const TQELStyle* AStyle);

 private:
  void FillStyles();
  void Apply(TQELStyle* AStyle);
  void StylesClick(TObject* ASender);
  void UseClick(TObject* ASender);
  void EditClick(TObject* ASender);
  void NewClick(TObject* ASender);
  void DrawItem(TQELLinuxControl* AControl, int32_t AIndex, TQELLinuxRect ARect, uint32_t AState);

  TListBox* lbStyles = nullptr;
  TButton* btnUse = nullptr;
  TButton* btnEdit = nullptr;
  TButton* btnNew = nullptr;
  TQELStyles* FStyles = nullptr;
  TQELSelections* FSelections = nullptr;
  TQELLogPara* FPara1 = nullptr;
  TQELLogPara* FPara2 = nullptr;
};

}  // namespace QELFormStylesVcl
