// The ready-made editor actions and the action list that ties them to one
// editor control.
//
// A host drops a TQELActionList beside a TQELWriter, sets the writer's
// QELActionList to it, and binds menus, tool-bar buttons or ribbon buttons
// to the actions of the list. Actions change the document only through the
// writer's engine (CommandUI / Command), so every change gets the engine's
// undo group, macro recording and screen update.
//
// After every command the list refreshes the actions that registered with
// it (each registers itself in Loaded, that is when it was read from a
// stored form with the list already linked): the font name and size at the
// caret go into the captions of the font actions and the toggles' Checked
// follows the caret. Values travel the other way through captions too: who
// drives the font, size or colour action writes the caption first and then
// executes it.
//
// The choice-list actions share one popup menu owned by the list; each
// Prepare fills it with that action's items, whose clicks come back to the
// action with the item's index (separators counted).
//
// Numbers in captions are read and written with the number format of the
// writer's options (TQELSysOptions::GetFormatSettings, "." by default),
// never with the process locale.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <typeinfo>
#include <vector>

#include "Platform/Component.h"
#include "Platform/FormatSettings.h"
#include "QEL/editor/QELActionsBase.h"
#include "QEL/foundation/QELKeys.h"

class TImageList;
class TQELActionCmdPopup;
class TMenuItem;
class TPopupMenu;
class TQELEditor;
class TQELWriter;

// The multiples of single line spacing the line-spacing action offers.
inline constexpr std::array<double, 6> QELALineSpacingValues = {1.0, 1.15, 1.5, 2.0, 2.5, 3.0};

// ---------------------------------------------------------------------------
class TQELActionList : public TQELActionListBase {
 public:
  explicit TQELActionList(TComponent* AOwner);
  // Unlinks from the writer's engine, frees the shared popup menu (with its
  // items), then the platform list frees the actions it holds.
  ~TQELActionList() override;

  // Links the list to an editor control (nil unlinks). Anything else than a
  // TQELWriter raises "Object is not TQELWriter" and changes nothing. Outside
  // design mode the list's command listener moves to the new writer's
  // engine. The list asks the writer for a destruction notice and, when the
  // writer goes first, forgets it without touching the dying engine.
  void SetQELWriter(TObject* AObject) override;
  TQELWriter* GetQELWriter() const { return FQELWriter; }

  // Registers an action for the refresh after each command; a re-added
  // action moves to the end.
  void AddComponent(TAction* AAction);
  void RemoveComponent(TAction* AAction);
  int32_t RegisteredCount() const { return int32_t(FComponents.size()); }
  TAction* GetRegistered(int32_t AIndex) const;

  // The command listener on the writer's engine: refreshes the registered
  // actions from the caret. The arguments are not used.
  void DoQELCommand(TObject* ASender, TQELCommand ACommand, bool& AResult);

  // The platform list's Images.
  TImageList* GetSmallImages() const { return Images(); }
  void SetSmallImages(TImageList* AValue) { SetImages(AValue); }
  // Not owned; forgotten when the image list is freed.
  TImageList* GetLargeImages() const { return FLargeImages; }
  void SetLargeImages(TImageList* AValue);
  TPopupMenu* GetPopup() const { return FPopup; }
  // Frees the items of the shared menu.
  void ClearPopup();

  // The number format captions are read and written with: the linked
  // writer's options', else the default ("." decimal separator).
  const TFormatSettings& CaptionFormat() const;

  TQELActionList(const TQELActionList&) = delete;
  TQELActionList& operator=(const TQELActionList&) = delete;

 protected:
  void Notification(TComponent* AComponent, TOperation AOperation) override;

 private:
  void Unlink();
  void WriterGoing(TObject* ASender);

  TQELWriter* FQELWriter = nullptr;     // not owned; nil while unlinked
  std::vector<TAction*> FComponents;    // registered actions, not owned
  TImageList* FLargeImages = nullptr;   // not owned
  TPopupMenu* FPopup = nullptr;         // owned by the list as its component
  friend class TQELActionCmdPopup;
  // The popup action whose items the shared menu holds (their clicks call
  // it); nil when none.
  TQELActionCmdPopup* FPreparedBy = nullptr;
};

// ---------------------------------------------------------------------------
class TQELAction : public TQELActionBase {
 public:
  explicit TQELAction(TComponent* AOwner);
  // Leaves the list it registered with, whatever its state or list now.
  ~TQELAction() override;

  // True only when the action's list is a TQELActionList linked to a writer
  // and the action is enabled.
  bool CanExecute() const;
  // The list's writer; call only after CanExecute answered true.
  TQELWriter* GetQELWriter() const;
  // The linked TQELActionList, or nil.
  TQELActionList* QELList() const;
  // The writer's engine; call only after CanExecute answered true.
  TQELEditor* Editor() const;

  int32_t GetLargeImageIndex() const { return FLargeImageIndex; }
  void SetLargeImageIndex(int32_t AValue) { FLargeImageIndex = AValue; }

  // The execute handler every editor action has, so the platform never
  // disables one for lack of a handler.
  void DummyExecute(TObject* Sender);

 protected:
  // Registers with the list when it can execute (toggles and value actions).
  void RegisterIfExecutable();

  int32_t FLargeImageIndex = -1;

 private:
  friend class TQELActionList;
  TQELActionList* FRegisteredWith = nullptr;  // set by the list
};

// ---------------------------------------------------------------------------
class TQELActionCmd : public TQELAction {
 public:
  explicit TQELActionCmd(TComponent* AOwner);

  virtual void SetValue(double AValue);
  virtual void SetValue(int32_t AValue);
  virtual void SetValue(const std::u16string& AValue);

  // When executable and the command is not zocNone: the command through the
  // engine's CommandUI, true. Otherwise nothing, false. Neither the execute
  // handler runs nor Checked flips.
  bool Execute() override;

  TQELCommand GetCommand() const { return FCommand; }

 protected:
  TQELCommand FCommand = zocNone;
};

// ---------------------------------------------------------------------------
// Actions whose Checked follows the caret.
class TQELActionCmdToggle : public TQELActionCmd {
 public:
  explicit TQELActionCmdToggle(TComponent* AOwner);
  ~TQELActionCmdToggle() override;
  void Loaded() override;
};

// ---------------------------------------------------------------------------
// Actions offering a choice list in the list's shared popup menu.
class TQELActionCmdPopup : public TQELActionCmd {
 public:
  explicit TQELActionCmdPopup(TComponent* AOwner);
  // Takes its items out of the shared menu, so no click reaches it later.
  ~TQELActionCmdPopup() override;

  // An item of the shared menu was clicked: sends the command with the
  // item's index (separators counted).
  virtual void MenuItemExecuted(TObject* Sender);

  // The shared menu for the popup-menu class, nil for any other.
  TObject* HasObject(const std::type_info& AClass) override;
  // Takes the list's shared menu and empties it; subclasses add their items.
  void Prepare() override;
  using TQELActionBase::Prepare;

  // A new item (owned by the action's owner) appended to the shared menu,
  // its click routed to MenuItemExecuted; nil before Prepare.
  TMenuItem* AddMenuItem(const std::u16string& ACaption, bool AChecked);
  TPopupMenu* GetPop() const { return FPop; }

 protected:
  // The clicked item's 0-based index in the shared menu; -1 when it is not
  // one of its items.
  int32_t ItemIndex(TObject* Sender) const;

  TPopupMenu* FPop = nullptr;  // not owned
  bool FAutoCheck = false;

 private:
  friend class TQELActionList;
  TQELActionList* FPreparedIn = nullptr;  // the list whose menu holds our items
};

// ---------------------------------------------------------------------------
// Plain command actions.
#define QEL_DECLARE_ACTION(AName, ABase)        \
  class AName : public ABase {                  \
   public:                                      \
    explicit AName(TComponent* AOwner);         \
  };

QEL_DECLARE_ACTION(TQELActionEditCopy, TQELActionCmd)
QEL_DECLARE_ACTION(TQELActionEditCut, TQELActionCmd)
QEL_DECLARE_ACTION(TQELActionEditPaste, TQELActionCmd)
QEL_DECLARE_ACTION(TQELActionFontSizeInc, TQELActionCmd)
QEL_DECLARE_ACTION(TQELActionFontSizeDec, TQELActionCmd)
QEL_DECLARE_ACTION(TQELActionParaIndentInc, TQELActionCmd)
QEL_DECLARE_ACTION(TQELActionParaIndentDec, TQELActionCmd)
QEL_DECLARE_ACTION(TQELActionTextBox, TQELActionCmd)
QEL_DECLARE_ACTION(TQELActionRevAccept, TQELActionCmd)
QEL_DECLARE_ACTION(TQELActionRevAcceptAll, TQELActionCmd)
QEL_DECLARE_ACTION(TQELActionRevReject, TQELActionCmd)
QEL_DECLARE_ACTION(TQELActionRevRejectAll, TQELActionCmd)
QEL_DECLARE_ACTION(TQELActionRevNext, TQELActionCmd)
QEL_DECLARE_ACTION(TQELActionRevPrevious, TQELActionCmd)
QEL_DECLARE_ACTION(TQELActionSpellCheckAll, TQELActionCmd)
QEL_DECLARE_ACTION(TQELActionSpellCheckClear, TQELActionCmd)
QEL_DECLARE_ACTION(TQELActionLayoutPrint, TQELActionCmd)
QEL_DECLARE_ACTION(TQELActionLayoutWeb, TQELActionCmd)
QEL_DECLARE_ACTION(TQELActionMacroPlay, TQELActionCmd)

// Toggle actions.
QEL_DECLARE_ACTION(TQELActionFontBold, TQELActionCmdToggle)
QEL_DECLARE_ACTION(TQELActionFontItalic, TQELActionCmdToggle)
QEL_DECLARE_ACTION(TQELActionFontStrikeThrough, TQELActionCmdToggle)
QEL_DECLARE_ACTION(TQELActionFontSubscript, TQELActionCmdToggle)
QEL_DECLARE_ACTION(TQELActionFontSuperscript, TQELActionCmdToggle)
QEL_DECLARE_ACTION(TQELActionParaAlignLeft, TQELActionCmdToggle)
QEL_DECLARE_ACTION(TQELActionParaAlignCenter, TQELActionCmdToggle)
QEL_DECLARE_ACTION(TQELActionParaAlignRight, TQELActionCmdToggle)
QEL_DECLARE_ACTION(TQELActionParaAlignJustify, TQELActionCmdToggle)
QEL_DECLARE_ACTION(TQELActionRevTrackChanges, TQELActionCmdToggle)
QEL_DECLARE_ACTION(TQELActionMacroRecord, TQELActionCmdToggle)

#undef QEL_DECLARE_ACTION

// ---------------------------------------------------------------------------
// Value actions: the value comes from the caption when they execute. Each
// registers with its list in Loaded (when it can execute) for the refresh.
class TQELActionFontName : public TQELActionCmd {
 public:
  explicit TQELActionFontName(TComponent* AOwner);
  void Loaded() override;
  // The caption := AValue.
  void SetValue(const std::u16string& AValue) override;
  using TQELActionCmd::SetValue;
  // The caption as the font name.
  bool Execute() override;
};

class TQELActionFontSize : public TQELActionCmd {
 public:
  explicit TQELActionFontSize(TComponent* AOwner);
  void Loaded() override;
  // AValue read as a number (10 when it is not one); kept only within
  // (0, 1000] points.
  void SetValue(const std::u16string& AValue) override;
  using TQELActionCmd::SetValue;
  // SetValue(Caption), then the size.
  bool Execute() override;

  double FSize = 10.0;  // points
};

// The caption as a decimal integer, 0 when it is not one.
class TQELActionFontColor : public TQELActionCmd {
 public:
  explicit TQELActionFontColor(TComponent* AOwner);
  void Loaded() override;
  void SetValue(const std::u16string& AValue) override;
  using TQELActionCmd::SetValue;
  // SetValue(Caption), then the colour.
  bool Execute() override;

  uint32_t FColor = 0xFF000000u;
};

class TQELActionParaColor : public TQELActionCmd {
 public:
  explicit TQELActionParaColor(TComponent* AOwner);
  void Loaded() override;
  void SetValue(const std::u16string& AValue) override;
  using TQELActionCmd::SetValue;
  // SetValue(Caption), then the colour.
  bool Execute() override;

  uint32_t FColor = 0xFF000000u;
};

// ---------------------------------------------------------------------------
// Choice-list actions.
class TQELActionFontUnderline : public TQELActionCmdPopup {
 public:
  explicit TQELActionFontUnderline(TComponent* AOwner);
  void Prepare() override;
  using TQELActionBase::Prepare;
};

class TQELActionParaBullet : public TQELActionCmdPopup {
 public:
  explicit TQELActionParaBullet(TComponent* AOwner);
  void Prepare() override;
  using TQELActionBase::Prepare;
};

class TQELActionParaNumbering : public TQELActionCmdPopup {
 public:
  explicit TQELActionParaNumbering(TComponent* AOwner);
  void Prepare() override;
  using TQELActionBase::Prepare;
};

class TQELActionParaMultilevelList : public TQELActionCmdPopup {
 public:
  explicit TQELActionParaMultilevelList(TComponent* AOwner);
  void Prepare() override;
  using TQELActionBase::Prepare;
  void MenuItemExecuted(TObject* Sender) override;
};

class TQELActionParaLineSpacing : public TQELActionCmdPopup {
 public:
  explicit TQELActionParaLineSpacing(TComponent* AOwner);
  void Prepare() override;
  using TQELActionBase::Prepare;
  void MenuItemExecuted(TObject* Sender) override;
};

class TQELActionRevShowMarkup : public TQELActionCmdPopup {
 public:
  explicit TQELActionRevShowMarkup(TComponent* AOwner);
  void Prepare() override;
  using TQELActionBase::Prepare;
  void MenuItemExecuted(TObject* Sender) override;
};

class TQELActionPageMargins : public TQELActionCmdPopup {
 public:
  explicit TQELActionPageMargins(TComponent* AOwner);
  void Prepare() override;
  using TQELActionBase::Prepare;
  void MenuItemExecuted(TObject* Sender) override;
};

class TQELActionPageOrientation : public TQELActionCmdPopup {
 public:
  explicit TQELActionPageOrientation(TComponent* AOwner);
  void Prepare() override;
  using TQELActionBase::Prepare;
  void MenuItemExecuted(TObject* Sender) override;
};

class TQELActionPageSize : public TQELActionCmdPopup {
 public:
  explicit TQELActionPageSize(TComponent* AOwner);
  void Prepare() override;
  using TQELActionBase::Prepare;
  void MenuItemExecuted(TObject* Sender) override;
};

class TQELActionZoom : public TQELActionCmdPopup {
 public:
  explicit TQELActionZoom(TComponent* AOwner);
  void Prepare() override;
  using TQELActionBase::Prepare;
  void MenuItemExecuted(TObject* Sender) override;
};

// ---------------------------------------------------------------------------
// Factories by class name, for the package registration and for forms read
// from a description: the 44 actions of this unit in their table order, and
// the action list.
const std::vector<TComponentClassEntry>& QELCommandActionClasses();
TComponentClassEntry QELActionListClass();

// The dialog, file, printing and view actions.
#include "QEL/editorui/QELActions_Dialogs.h"
