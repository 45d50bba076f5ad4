// A scripted user for the headless toolkit: answers modal forms, popup
// menus and common dialogs from a script, and clicks, types and presses
// keys on forms as a user would.
//
// The script is one queue of steps taken in order: each modal form, popup
// menu or dialog that shows takes the next step, which must be of its kind
// (and name the form, when the step names one). A modal form runs its
// step's action and must then have a ModalResult; a popup chooses an item
// by index (separators counted) or caption, or is dismissed; a dialog gets
// its file name or answer. Whatever shows without a matching step raises
// EQELNoUIHost naming the form, menu or dialog, so an unexpected prompt
// fails the test instead of waiting.
//
// The driver installs itself as the UI host when made and puts the
// previous host back when freed.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "Platform/Linux/Forms_Linux.h"

class TCommonDialog;

class TQELTestDriver : public TQELLinuxUIHost {
 public:
  TQELTestDriver();
  ~TQELTestDriver() override;
  TQELTestDriver(const TQELTestDriver&) = delete;
  TQELTestDriver& operator=(const TQELTestDriver&) = delete;

  // ---- The script -------------------------------------------------------------
  // The next modal form (named AFormName; empty: any) runs AAction with the
  // form showing; the form must have a ModalResult afterwards.
  void ExpectModal(const std::u16string& AFormName, std::function<void(TForm& AForm)> AAction);
  // The next modal form just gets AResult.
  void ExpectModalResult(const std::u16string& AFormName, TModalResult AResult);
  // The next modal form: the driver clicks its control named AButtonName.
  void ExpectModalClick(const std::u16string& AFormName, const std::u16string& AButtonName);
  // The next popup menu chooses the top-level item at AIndex (separators
  // counted; a separator, disabled or hidden item raises), or the item
  // with that caption ("&" ignored; "Parent|Child" for a submenu item), or
  // is dismissed.
  void ExpectPopupIndex(int32_t AIndex);
  void ExpectPopupCaption(const std::u16string& ACaption);
  void ExpectPopupDismiss();
  // The next open / save dialog chooses AFileName (empty: cancelled).
  void ExpectOpenDialog(const std::u16string& AFileName, int32_t AFilterIndex = 0);
  void ExpectSaveDialog(const std::u16string& AFileName, int32_t AFilterIndex = 0);
  // The next dialog of that kind ("Print", "PrinterSetup", "Message" ...)
  // runs AAction on it and answers AResult; for a message box AResult is
  // its modal result (mrOk, mrYes ...; OK when not mrNone / mrCancel /
  // mrNo).
  void ExpectDialog(const std::u16string& AKind, int32_t AResult,
                    std::function<void(TCommonDialog& ADialog)> AAction = nullptr);
  // Steps not taken yet, and a readable list of them.
  int32_t PendingSteps() const { return int32_t(FSteps.size()); }
  std::u16string PendingDescription() const;
  // What was shown, in order ("modal Name", "popup Name", "dialog Open").
  const std::vector<std::u16string>& Log() const { return FLog; }

  // ---- Acting on forms ---------------------------------------------------------------
  // The control named AName of the form (its component, at any depth of
  // ownership, or a control among its children); EQELNoUIHost when none.
  static TQELLinuxControl* FindControl(TForm& AForm, const std::u16string& AName);
  // Moves the mouse to the control's centre and clicks it with the left
  // button (down and up through the form's entry points). Raises for a
  // control that is hidden or disabled.
  static void Click(TForm& AForm, const std::u16string& AName);
  static void ClickAt(TForm& AForm, int32_t AX, int32_t AY,
                      TQELLinuxMouseButton AButton = TQELLinuxMouseButton::Left, uint16_t AShift = 0);
  static void DoubleClickAt(TForm& AForm, int32_t AX, int32_t AY);
  // Focuses the named control (when not empty) and types each character.
  static void TypeText(TForm& AForm, const std::u16string& AName, const std::u16string& AText);
  // A key down and up with the shift state.
  static void PressKey(TForm& AForm, uint16_t AKey, uint16_t AShift = 0);

  // ---- Host -------------------------------------------------------------------------
  void RunModal(TForm& AForm) override;
  TMenuItem* RunPopup(TPopupMenu& AMenu, int32_t AX, int32_t AY) override;
  bool RunDialog(TCommonDialog& ADialog) override;

 private:
  enum class TStepKind : uint8_t { Modal, Popup, Dialog };
  struct TStep {
    TStepKind Kind = TStepKind::Modal;
    std::u16string Name;  // form name / dialog kind
    std::function<void(TForm&)> ModalAction;
    int32_t Index = -1;          // popup index
    std::u16string Caption;      // popup caption
    bool Dismiss = false;        // popup dismissed
    int32_t Result = 0;          // dialog answer
    std::u16string FileName;
    int32_t FilterIndex = 0;
    std::function<void(TCommonDialog&)> DialogAction;
  };
  TStep Take(TStepKind AKind, const std::u16string& AWhat, const std::u16string& AName);

  TQELLinuxUIHost* FPrevious = nullptr;
  std::deque<TStep> FSteps;
  std::vector<std::u16string> FLog;
};
