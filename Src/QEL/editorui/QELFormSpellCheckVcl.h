// The spell-check dialog: one unknown word, the checker's suggestions and
// the choice Change / Ignore / Cancel. Made from its form description; the
// spell-check action keeps it until the action goes.
#pragma once

#include <string>

#include "Platform/Linux/Forms_Linux.h"

class TButton;
class TLabel;
class TListBox;
class TStringList;

class TfrmSpellCheck : public TForm {
 public:
  explicit TfrmSpellCheck(TComponent* AOwner = nullptr);

  // Shows AWord and a copy of ASuggestions (nil: none) and answers the
  // modal result: mrOk (Change) with AReplace := the chosen suggestion,
  // mrIgnore, or mrCancel; AReplace is untouched unless the result is mrOk.
  TModalResult Execute(const std::u16string& AWord, std::u16string& AReplace, const TStringList* ASuggestions);

  static const std::u16string& Description();

  TLabel* lblMissSpelled = nullptr;
  TListBox* lbSuggestions = nullptr;
  TButton* btnChange = nullptr;
  TButton* btnIgnore = nullptr;
  TButton* btnCancel = nullptr;

 private:
  void lbSuggestionsClick(TObject* Sender);
};
