// The find and replace dialog: two pages (find, replace) over the focus
// document's find engine (TQELFindReplaceText) of an editor.
//
// The dialog is made from its form description, shown modally by Execute
// and freed by its caller after each use. It closes with OK when one of its
// four action buttons is clicked and then runs that search on the engine;
// outcomes (not found, all found, all replaced) reach the host through the
// editor's external commands.
//
// The find engine searches plain text: with "Use wildcards" ticked the
// dialog says so in its message line ("Wildcard search is not supported")
// and its search buttons do not close it, so no search is started that the
// engine would refuse.
//
// "Find next" selects the next match after the current one: a search text
// that differs from the engine's begins a new search at the selection (or
// the caret), the same text continues the running search, so repeated
// "Find next" visits every match once, in order.
#pragma once

#include <cstdint>
#include <string>

#include "Platform/Linux/Forms_Linux.h"

class TButton;
class TCheckBox;
class TComboBox;
class TEdit;
class TLabel;
class TPageControl;
class TQELEditor;
class TTabSheet;

// The message line's text while "Use wildcards" is ticked.
inline constexpr const char16_t* QELWildcardsNotSupported = u"Wildcard search is not supported";

enum TFRClickedButton : uint8_t { fcrNone = 0, fcrFind, fcrFindAll, fcrReplace, fcrReplaceAll };

class TfrmFindReplace : public TForm {
 public:
  explicit TfrmFindReplace(TComponent* AOwner = nullptr);

  // Opens on the replace page when AReplace, else on the find page; true
  // when the dialog closed with OK (an action button was clicked).
  bool Execute(TQELEditor* AEditor, bool AReplace);

  TFRClickedButton GetClickedButton() const { return FClickedButton; }

  // The form description the dialog is built from.
  static const std::u16string& Description();

  // Controls (owned by the form).
  TPageControl* PageControl = nullptr;
  TTabSheet* tsFind = nullptr;
  TTabSheet* tsReplace = nullptr;
  TEdit* edFindText = nullptr;
  TButton* btnFindNext = nullptr;
  TButton* btnFindAll = nullptr;
  TButton* btnCancel = nullptr;
  TButton* Button6 = nullptr;
  TEdit* edFindReplaceText = nullptr;
  TEdit* edReplaceText = nullptr;
  TButton* btnReplace = nullptr;
  TButton* btnReplaceAll = nullptr;
  TCheckBox* cbMatchCase = nullptr;
  TCheckBox* cbWholeWordsOnly = nullptr;
  TCheckBox* cbWildcards = nullptr;
  TComboBox* cbDirection = nullptr;
  // The message line (empty while the options are ones the engine runs).
  TLabel* lblMessage = nullptr;

 private:
  // Whether the engine runs a search with the ticked options.
  bool OptionsSupported() const;
  // Shows in the message line why a search cannot run (or clears it).
  void ShowOptionMessage();
  void edFindTextChange(TObject* Sender);
  void edFindReplaceTextChange(TObject* Sender);
  void ButtonClick(TFRClickedButton AButton);
  // Runs the chosen search on the engine after the dialog closed with OK.
  void RunSearch();
  // FindNext on the engine: the match selected (and replaced for
  // fcrReplace), or "not found" to the host.
  void FindNextMatch();

  TQELEditor* FEditor = nullptr;  // not owned; only during Execute
  TFRClickedButton FClickedButton = fcrNone;
  bool FSyncing = false;  // an edit handler is copying text: no echo back
};
