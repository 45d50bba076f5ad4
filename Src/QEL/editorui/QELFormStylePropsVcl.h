// The style properties dialog: the name of a style and its properties as
// text; "Paragraph..." and "Character..." edit copies of the style's sets
// with the paragraph and font dialogs and take them over on OK. OK keeps
// the dialog open while the name is empty or names another paragraph
// style.
#pragma once

#include <cstdint>
#include <string>

#include "Platform/Linux/Forms_Linux.h"
#include "Platform/Linux/StdCtrls_Linux.h"

class TQELStyle;

namespace QELFormStylePropsVcl {

class TfrmQELStyleProps : public TForm {
 public:
  explicit TfrmQELStyleProps(TComponent* AOwner = nullptr);
  ~TfrmQELStyleProps() override;

  // AEdit: an existing style, its name locked. True on OK (the style then
  // carries the entered name).
  bool Execute(TQELStyle* AStyle, bool AEdit);

 private:
  void FillProps();
  void ParaClick(TObject* ASender);
  void CharClick(TObject* ASender);
  void OkClick(TObject* ASender);

  TEdit* edName = nullptr;
  TMemo* memProps = nullptr;
  TButton* btnPara = nullptr;
  TButton* btnChar = nullptr;
  TQELStyle* FStyle = nullptr;
};

}  // namespace QELFormStylePropsVcl
