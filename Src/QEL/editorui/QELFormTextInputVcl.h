// A generic prompt: a caption, a prompt and one value typed or picked from
// a list. With AMasked the value is shown as bullets (passwords); the
// dialog keeps nothing and writes nothing anywhere: the value only goes
// back to the caller. Made from its form description; its action keeps it.
#pragma once

#include <string>

#include "Platform/Linux/Forms_Linux.h"

class TButton;
class TComboBox;
class TLabel;
class TStringList;

class TfrmTextInput : public TForm {
 public:
  explicit TfrmTextInput(TComponent* AOwner = nullptr);
  // The value is wiped from the edit before the form goes.
  ~TfrmTextInput() override;

  // Caption := ACaption, prompt := APrompt, the value := AValue and, when
  // AStrings is given, the list := a copy of it. On OK AValue := the
  // value (true); on cancel AValue is unchanged (false). With AMasked the
  // value is painted masked and the edit is emptied when the dialog ends.
  bool Execute(const std::u16string& ACaption, const std::u16string& APrompt, const TStringList* AStrings,
               std::u16string& AValue, bool AMasked = false);

  static const std::u16string& Description();
  // The narrowest the form is made.
  static constexpr int32_t MinWidth = 200;

  TLabel* lblPrompt = nullptr;
  TComboBox* cbValue = nullptr;
  TButton* btnOK = nullptr;
  TButton* btnCancel = nullptr;

 protected:
  void Resize() override;
};
