// Forms of the headless toolkit and the host that answers what a desktop
// would ask the user.
//
// TForm is a top-level control: its bounds are its place on the "screen",
// its children are the controls it shows, and it has the input entry
// points a host calls (one per kind of input, in form coordinates): keys
// with their shift state go to the focused control of the form (after the
// form itself when KeyPreview), characters likewise, mouse input to the
// control holding the capture or else the one under the pointer, the wheel
// to the focused control. Tab and Shift+Tab move the focus in tab order,
// Return clicks the default button and Escape the cancel button, unless the
// focused control wants those keys; a key with Ctrl or Alt that is a
// shortcut of the form's main menu runs that menu item.
//
// ShowModal runs a nested loop until ModalResult is set. Who answers it is
// the UI host (TQELLinuxUIHost): a test driver from its script
// (TestDriver_Linux.h), or a real host that pumps its events. Without a
// host a modal form, a popup menu or a file dialog raises EQELNoUIHost
// naming what was shown: nothing ever waits for a user who is not there.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Platform/Linux/Control_Linux.h"
#include "Platform/QELException.h"

class TMainMenu;
class TPopupMenu;
class TMenuItem;
class TCommonDialog;
class TForm;

// Modal results (the desktop's values).
using TModalResult = int32_t;
inline constexpr TModalResult mrNone = 0;
inline constexpr TModalResult mrOk = 1;
inline constexpr TModalResult mrCancel = 2;
inline constexpr TModalResult mrAbort = 3;
inline constexpr TModalResult mrRetry = 4;
inline constexpr TModalResult mrIgnore = 5;
inline constexpr TModalResult mrYes = 6;
inline constexpr TModalResult mrNo = 7;
inline constexpr TModalResult mrClose = 8;
inline constexpr TModalResult mrAll = 12;
inline constexpr TModalResult mrNoToAll = 13;
inline constexpr TModalResult mrYesToAll = 14;

// Nobody can answer a modal form, popup menu or dialog: no UI host, or the
// host's script has no step for it.
class EQELNoUIHost : public QELException {
  using QELException::QELException;
};
// A form shown modally while already showing, and similar misuse.
class EInvalidOperation : public QELException {
  using QELException::QELException;
};

// What runs the nested loops. One host is installed at a time.
class TQELLinuxUIHost {
 public:
  virtual ~TQELLinuxUIHost() = default;
  // Runs until AForm's ModalResult is not mrNone (pumping messages) or
  // raises. The form is visible and focused meanwhile.
  virtual void RunModal(TForm& AForm) = 0;
  // The item the user chose in AMenu shown at the screen point, nil when
  // the menu was dismissed. The item is clicked by the caller.
  virtual TMenuItem* RunPopup(TPopupMenu& AMenu, int32_t AX, int32_t AY) = 0;
  // Fills the dialog's results and answers True for OK.
  virtual bool RunDialog(TCommonDialog& ADialog) = 0;
};
// The installed host (nil: none); answers the previous one.
TQELLinuxUIHost* QELLinuxSetUIHost(TQELLinuxUIHost* AHost);
TQELLinuxUIHost* QELLinuxUIHost();

enum TCloseAction : uint8_t { caNone, caHide, caFree, caMinimize };
enum TFormBorderStyle : uint8_t { bsNone, bsSingle, bsSizeable, bsDialog, bsToolWindow, bsSizeToolWin };
enum TPosition : uint8_t { poDesigned, poDefault, poScreenCenter, poMainFormCenter, poOwnerFormCenter };
using TCloseEvent = std::function<void(TObject* ASender, TCloseAction& AAction)>;
using TCloseQueryEvent = std::function<void(TObject* ASender, bool& ACanClose)>;

class TForm : public TQELLinuxControl {
 public:
  // Hidden, 320 x 240, the dialog colour, not modal.
  explicit TForm(TComponent* AOwner = nullptr);
  ~TForm() override;

  // ---- Showing ------------------------------------------------------------------
  // Shows the form modally: visible, focus to ActiveControl (else the
  // first control in tab order that can take it), OnShow, the host's loop,
  // then OnClose (caHide), hidden, the focus back where it was. Answers
  // ModalResult. EInvalidOperation when the form is showing already;
  // EQELNoUIHost without a host.
  virtual TModalResult ShowModal();
  bool IsModal() const { return FModal; }
  // Modeless: visible and OnShow.
  void ShowForm();
  // CloseQuery, OnClose; a modal form gets ModalResult mrCancel (when
  // still mrNone), a modeless one is hidden (caHide) or released (caFree).
  void Close();
  // Frees the form after the messages already queued (CM_RELEASE); only
  // for a form made with new.
  void Release();
  TModalResult GetModalResult() const { return FModalResult; }
  void SetModalResult(TModalResult AValue) { FModalResult = AValue; }

  // ---- Properties ---------------------------------------------------------------
  // The control that gets the focus when the form shows (and the one that
  // has it while the form is active).
  TQELLinuxControl* GetActiveControl() const { return FActiveControl; }
  void SetActiveControl(TQELLinuxControl* AValue);
  bool GetKeyPreview() const { return FKeyPreview; }
  void SetKeyPreview(bool AValue) { FKeyPreview = AValue; }
  TMainMenu* GetMenu() const { return FMenu; }
  void SetMenu(TMainMenu* AValue);
  TFormBorderStyle GetBorderStyle() const { return FBorderStyle; }
  void SetBorderStyle(TFormBorderStyle AValue) { FBorderStyle = AValue; }
  TPosition GetPosition() const { return FPosition; }
  void SetPosition(TPosition AValue) { FPosition = AValue; }
  // Client size = the form's size (a headless form has no frame).
  int32_t GetClientWidth() const { return GetWidth(); }
  int32_t GetClientHeight() const { return GetHeight(); }
  void SetClientWidth(int32_t AValue) { SetWidth(AValue); }
  void SetClientHeight(int32_t AValue) { SetHeight(AValue); }

  TNotifyEvent OnShow;
  TNotifyEvent OnHide;
  TNotifyEvent OnCreate;
  TNotifyEvent OnDestroy;
  TNotifyEvent OnActivate;
  TCloseEvent OnClose;
  TCloseQueryEvent OnCloseQuery;

  // ---- Input entry points (form coordinates) --------------------------------------
  // Sets the keyboard state from AShift (kLinuxShift/Ctrl/Alt), then as
  // described above. Answers True when a control or the form used the key.
  bool InputKeyDown(uint16_t AKey, uint16_t AShift);
  void InputKeyUp(uint16_t AKey, uint16_t AShift);
  void InputChar(char16_t AChar);
  void InputMouseDown(TQELLinuxMouseButton AButton, uint16_t AShift, int32_t AX, int32_t AY);
  // Also tells the control the mouse left (WM_MOUSELEAVE) when it moved
  // off it.
  void InputMouseMove(uint16_t AShift, int32_t AX, int32_t AY);
  void InputMouseUp(TQELLinuxMouseButton AButton, uint16_t AShift, int32_t AX, int32_t AY);
  // The second press of a double click: a mouse-down with kLinuxDouble
  // (the host sends the first press and both releases as usual).
  void InputDblClick(TQELLinuxMouseButton AButton, uint16_t AShift, int32_t AX, int32_t AY);
  // ADelta in 120ths of a notch, positive away from the user.
  void InputMouseWheel(int32_t ADelta, uint16_t AShift, int32_t AX, int32_t AY);
  // The pointer left the form.
  void InputMouseLeave();
  // The control under the pointer after the last mouse input (nil: none).
  TQELLinuxControl* GetHoverControl() const { return FHover; }
  // The form's pixels: every visible control painted (as needed) and
  // composed; valid until the next call or a size change.
  TQELLinuxDC& RenderSurface();

  // ---- Focus navigation -----------------------------------------------------------
  // The controls of the form that take part in Tab navigation (showing,
  // enabled, TabStop), in tab order, depth first.
  std::vector<TQELLinuxControl*> TabList();
  // Moves the focus to the next (or previous) control of TabList.
  void SelectNext(bool AForward = true);

 protected:
  void Paint() override;
  void WndProc(TQELLinuxMessage& AMessage) override;
  void Notification(TComponent* AComponent, TOperation AOperation) override;
  // CloseQuery: OnCloseQuery; True to close.
  virtual bool CloseQuery();

 private:
  friend class TQELLinuxControl;
  // A control of the form is going away / took the focus.
  void ControlGone(TQELLinuxControl* AControl);
  void FocusMoved(TQELLinuxControl* AControl);
  // Target of mouse input at the form point: the captured control or the
  // one under it; its client point in ALocal.
  TQELLinuxControl* MouseTarget(int32_t AX, int32_t AY, TQELLinuxPoint& ALocal);
  void TrackHover(TQELLinuxControl* AControl);
  TQELLinuxControl* KeyTarget();
  bool HandleShortCut(uint16_t AKey, uint16_t AShift);

  TModalResult FModalResult = mrNone;
  bool FModal = false;
  bool FKeyPreview = false;
  TFormBorderStyle FBorderStyle = bsSizeable;
  TPosition FPosition = poDesigned;
  TQELLinuxControl* FActiveControl = nullptr;
  TQELLinuxControl* FHover = nullptr;
  TMainMenu* FMenu = nullptr;
  std::unique_ptr<TQELLinuxDC> FSurface;
};

// The forms that exist, in creation order (a form joins when made and
// leaves when freed).
const std::vector<TForm*>& QELLinuxForms();
// Modal forms showing now, innermost last.
const std::vector<TForm*>& QELLinuxModalForms();
