// The page setup dialog: orientation, paper size and margins of one
// section, shown and read in the user's unit.
#pragma once

#include <array>
#include <string>

#include "Platform/Linux/ComCtrls_Linux.h"
#include "Platform/Linux/Forms_Linux.h"
#include "Platform/Linux/StdCtrls_Linux.h"

class TQELSysOptions;
class TQELSEP;

class TfrmQELPageSetup : public TForm {
 public:
  explicit TfrmQELPageSetup(TComponent* AOwner = nullptr);
  ~TfrmQELPageSetup() override;

  // Modal; edits ASEP in place on OK (page size, orientation, the four
  // margins, then clamped). Both are borrowed for the call. True on OK.
  // An edit still showing the text it was filled with gives back the exact
  // value behind that text, so values the display rounds (A4 is 595.35 x
  // 841.95 pt) survive an OK unchanged. A page size the section inherits
  // is shown as the inherited value.
  bool Exceute(TQELSysOptions* AOptions, TQELSEP* ASEP);

  // Choosing a named size in the paper list shows that size; "Custom
  // size" leaves the edits alone. Runs on the user's choice (the list's
  // OnSelect), which comes after the new entry is set, unlike the
  // toolkit's close-up.
  void cbPaperSizeCloseUp(TObject* ASender);

  TPageControl* pcPages = nullptr;
  TTabSheet* tsPage = nullptr;
  TTabSheet* tsMargins = nullptr;
  TRadioButton* rbPortrait = nullptr;
  TRadioButton* rbLandscape = nullptr;
  TComboBox* cbPaperSize = nullptr;
  TEdit* edPaperWidth = nullptr;
  TEdit* edPaperHeight = nullptr;
  TEdit* edMarginLeft = nullptr;
  TEdit* edMarginRight = nullptr;
  TEdit* edMarginTop = nullptr;
  TEdit* edMarginBottom = nullptr;
  TButton* btnOK = nullptr;
  TButton* btnCancel = nullptr;

  TQELSysOptions* FOptions = nullptr;  // borrowed during Exceute
  TQELSEP* FSEP = nullptr;             // borrowed during Exceute

 private:
  // The six edits in a fixed order: width, height, left, right, top, bottom.
  std::array<TEdit*, 6> Edits() const;
  void ShowValue(int32_t AIndex, double APoints);
  double ReadValue(int32_t AIndex) const;
  void LoadValues();
  void SaveValues();

  std::array<std::u16string, 6> FShownText;
  std::array<double, 6> FShownValue{};
};
