// The editor actions that open a dialog, a file, the printer or a view, and
// the view switches. With the command actions of QELActions.h they make the
// editor's 71 ready-made actions.
//
// Every action checks CanExecute first and, when it is false, does nothing
// and answers false. The dialogs of other units are reached through
// QELActionDialogs(), a table of runners that a host or a test may replace
// (each takes the action as the dialog's owner); a runner that is not set
// makes its action answer false and change nothing.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "QEL/editorui/QELActions.h"
#include "QEL/foundation/QELDefs.h"

class TIniFile;
class TQELCHPX;
class TQELDOP;
class TQELLogDocEditor;
class TQELSEP;
class TQELSelections;
class TQELStyles;
class TQELSysOptions;

// The filter of the file-open dialog: the document types the engine reads,
// and all files.
inline constexpr const char16_t* QELDocumentFileFilter =
    u"Word files|*.docx;*.doc;*.rtf;*.htm;*.html;*.odt;*.txt|All files (*.*)|*.*";

// The message of the spell-check action without usable dictionaries.
inline constexpr const char16_t* QELSpellNotReadyMessage = u"Spell checker not ready. Please check dictionaies";

// Runners of the dialogs the actions open; AOwner is the action.
struct TQELActionDialogs {
  // The colour dialog: true on OK with AColor (0xFF000000 = automatic).
  std::function<bool(TComponent* AOwner, uint32_t& AColor)> Color;
  // The paste-special dialog: the chosen format, acfNone when cancelled.
  std::function<TQELClipboardFormat(TComponent* AOwner)> PasteSpecial;
  // The insert-table dialog, shown with ACols x ARows.
  std::function<bool(TComponent* AOwner, int32_t& ACols, int32_t& ARows)> InsertTable;
  std::function<bool(TComponent* AOwner, TQELSelections* ASelections)> Borders;
  std::function<bool(TComponent* AOwner, TQELSelections* ASelections)> ParagraphProps;
  std::function<bool(TComponent* AOwner, TQELStyles* AStyles, TQELSelections* ASelections)> Styles;
  std::function<bool(TComponent* AOwner, TQELSysOptions* AOptions, TQELDOP* ADOP, TQELSelections* ASelections)>
      Tabs;
  std::function<bool(TComponent* AOwner, TQELLogDocEditor* ADoc)> Hyperlink;
  std::function<bool(TComponent* AOwner, TQELLogDocEditor* ADoc)> Bookmarks;
  // The reviewing pane (one per process): whether one is open, close it,
  // open a new one (modeless) on the ini file and the main document;
  // AChanged is called after each accept or reject the pane makes.
  std::function<bool()> RevisionPaneOpen;
  std::function<void()> RevisionPaneClose;
  std::function<void(TComponent* AOwner, TIniFile* AIni, TQELLogDocEditor* ADoc, std::function<void()> AChanged)>
      RevisionPaneShow;
  std::function<void(TComponent* AOwner, TQELLogDocEditor* ADoc)> DocStructure;
  std::function<void(TComponent* AOwner, TQELLogDocEditor* ADoc)> PrintPreview;
  std::function<bool(TComponent* AOwner, TQELSysOptions* AOptions)> Options;
  std::function<bool(TComponent* AOwner, TQELSysOptions* AOptions, TQELSEP* ASEP)> PageSetup;
  std::function<bool(TComponent* AOwner, TQELCHPX* ACHPX)> SelectFont;
};

// The process's runners; the defaults open this library's dialogs.
TQELActionDialogs& QELActionDialogs();

// ---------------------------------------------------------------------------
// The shared base of the two colour-dialog actions (not registered).
class TQELActionColorDialog : public TQELActionCmd {
 public:
  explicit TQELActionColorDialog(TComponent* AOwner);
  // The colour dialog; on OK the command with the chosen colour.
  bool Execute() override;
};

#define QEL_DECLARE_DIALOG_ACTION(AName, ABase) \
  class AName : public ABase {                  \
   public:                                      \
    explicit AName(TComponent* AOwner);         \
    bool Execute() override;                    \
  };

QEL_DECLARE_DIALOG_ACTION(TQELActionFileOpen, TQELAction)
QEL_DECLARE_DIALOG_ACTION(TQELActionEditPasteSpecial, TQELAction)
QEL_DECLARE_DIALOG_ACTION(TQELActionFind, TQELAction)
QEL_DECLARE_DIALOG_ACTION(TQELActionFindNext, TQELActionCmd)
QEL_DECLARE_DIALOG_ACTION(TQELActionReplace, TQELAction)
QEL_DECLARE_DIALOG_ACTION(TQELActionInsertTable, TQELAction)
QEL_DECLARE_DIALOG_ACTION(TQELActionInsertPicture, TQELAction)
QEL_DECLARE_DIALOG_ACTION(TQELActionBorders, TQELAction)
QEL_DECLARE_DIALOG_ACTION(TQELActionParagraphProps, TQELAction)
QEL_DECLARE_DIALOG_ACTION(TQELActionStyles, TQELAction)
QEL_DECLARE_DIALOG_ACTION(TQELActionTabs, TQELAction)
QEL_DECLARE_DIALOG_ACTION(TQELActionHyperlink, TQELAction)
QEL_DECLARE_DIALOG_ACTION(TQELActionBookmarks, TQELAction)
QEL_DECLARE_DIALOG_ACTION(TQELActionRevReviewingPane, TQELActionCmdToggle)
QEL_DECLARE_DIALOG_ACTION(TQELActionShowDocStructure, TQELAction)
QEL_DECLARE_DIALOG_ACTION(TQELActionPrint, TQELAction)
QEL_DECLARE_DIALOG_ACTION(TQELActionPrintPreview, TQELAction)
QEL_DECLARE_DIALOG_ACTION(TQELActionOptions, TQELAction)
QEL_DECLARE_DIALOG_ACTION(TQELActionSpellCheck, TQELAction)
QEL_DECLARE_DIALOG_ACTION(TQELActionPageSetup, TQELAction)
QEL_DECLARE_DIALOG_ACTION(TQELActionFontProps, TQELAction)
QEL_DECLARE_DIALOG_ACTION(TQELActionZoom100, TQELAction)
QEL_DECLARE_DIALOG_ACTION(TQELActionShowMargins, TQELAction)

#undef QEL_DECLARE_DIALOG_ACTION

class TQELActionFontColorDialog : public TQELActionColorDialog {
 public:
  explicit TQELActionFontColorDialog(TComponent* AOwner);
};

class TQELActionParaColorDialog : public TQELActionColorDialog {
 public:
  explicit TQELActionParaColorDialog(TComponent* AOwner);
};

// Asks for the password the next DOCX save encrypts with. The value is
// masked, no passwords are proposed, and the password stays in memory only
// (the writer's own field): never in an ini file, a log or the recent list.
class TQELActionEncrypt : public TQELAction {
 public:
  explicit TQELActionEncrypt(TComponent* AOwner);
  bool Execute() override;
};

// Shows or hides the writer's rulers; Checked follows them when loaded.
class TQELActionShowRuler : public TQELAction {
 public:
  explicit TQELActionShowRuler(TComponent* AOwner);
  void Loaded() override;
  bool Execute() override;
};

// ---------------------------------------------------------------------------
// Factories by class name of the 27 actions of this unit, in the order of
// its table (the colour-dialog base is not among them).
const std::vector<TComponentClassEntry>& QELDialogActionClasses();
