// The paragraph dialog: alignment, indents (left, right, first line or
// hanging), space before and after and the line spacing, in points. It
// edits the selected paragraphs (all get the same values; the fields show
// the first one's) or one given paragraph set.
#pragma once

#include <cstdint>
#include <string>

#include "Platform/FormatSettings.h"
#include "Platform/Linux/Forms_Linux.h"
#include "Platform/Linux/StdCtrls_Linux.h"

class TQELLogPara;
class TQELPAPX;
class TQELSelections;

namespace QELFormParaProps {

class TfrmQELParaProps : public TForm {
 public:
  explicit TfrmQELParaProps(TComponent* AOwner = nullptr);
  ~TfrmQELParaProps() override;

  // The paragraphs of the first selection's ends, or the caret's paragraph
  // twice; on OK every paragraph between them (by index in the first one's
  // container; none when the last lies before the first) gets the fields.
  // False without a paragraph to edit.
  bool Execute(TQELSelections* ASelections);
  // Shows APAPX and saves into it on OK.
  bool Execute(TQELPAPX* APAPX);

  // The number format of the fields (decimal separator).
  const TFormatSettings& GetFormatSettings() const { return FFormatSettings; }
  void SetFormatSettings(const TFormatSettings& AValue) { FFormatSettings = AValue; }

  // A field's number: a leading minus, the digits and the decimal
  // separator, in order; anything else (a unit) is ignored; 0 when that is
  // no finite number.
  static double ReadNumber(const std::u16string& AText, const TFormatSettings& AFS);

 private:
  void Setup(const TQELPAPX* APAPX);
  void Save(TQELPAPX* APAPX) const;
  double GetEdit(const TEdit* AEdit) const;
  std::u16string NumText(double AValue) const;

  TComboBox* cbAlignment = nullptr;
  TEdit* edIndentLeft = nullptr;
  TEdit* edIndentRight = nullptr;
  TComboBox* cbIndentSpecial = nullptr;
  TEdit* edIndentBy = nullptr;
  TEdit* edSpacingBefore = nullptr;
  TEdit* edSpacingAfter = nullptr;
  TComboBox* cbSpacingLine = nullptr;
  TEdit* edSpacingAt = nullptr;
  TQELLogPara* FPara1 = nullptr;
  TQELLogPara* FPara2 = nullptr;
  std::u16string FSuffix;
  TFormatSettings FFormatSettings = TFormatSettings::Default();
};

}  // namespace QELFormParaProps
