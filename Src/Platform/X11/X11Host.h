// A real window for the headless toolkit: an X11 host that shows forms in
// X windows and turns the X server's input into the forms' input entry
// points.
//
// Each shown form gets a top-level window of its size. The host draws by
// copying the form's composed surface (TForm::RenderSurface) into the
// window, so the pixels on screen are exactly the toolkit's. X input is
// translated: keys to virtual-key codes with the shift state plus the
// characters they type, buttons 1-3 to mouse presses (a second press
// within 500 ms and 4 pixels is a double click), buttons 4-7 to wheel
// notches of 120, motion, leaving the window, exposure (redraw) and size
// changes (the form's size follows the window).
//
// The host is also the UI host (Forms_Linux.h): a modal form runs a nested
// loop of X events until it has a modal result; a popup menu is drawn into
// a shown form (MenuView_Linux.h: the form of the control it was opened
// for, else the focused one's, else the one that got the last input) and
// runs a nested loop until X clicks or keys choose or dismiss it. The
// common dialogs (open, save, message box, print, printer setup) are
// toolkit forms of their own (X11Dialogs.h) shown modally.
//
// Windows follow the forms as a desktop's do: a top-level form that is
// visible gets a window (a modeless form shown with ShowForm too), one
// that is hidden or freed loses it. A form with a Position other than
// poDesigned, or never placed (at 0, 0), is centred over the window it
// was opened from (the innermost modal form, else the one that got the
// last input; poScreenCenter: the screen), and every window is kept on
// the screen (made smaller when larger than it); a modal window takes the
// keyboard focus and gives
// it back when it closes, and while a modal form shows, the other windows
// take no input. An exception that escapes the handling of an event, a
// message or a timer does not end the program: it is shown in a message
// box (or given to OnException), as a desktop application does.
//
// Time: the host advances the toolkit's clock by the real time that
// passed while it waited for events, so window timers fire as on a
// desktop.
//
// The X11 headers stay inside the .cpp: their macros clash with ordinary
// names.
#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "Platform/Linux/Forms_Linux.h"

// The display cannot be opened and similar X failures.
class EQELX11Error : public QELException {
  using QELException::QELException;
};

class TQELX11Host : public TQELLinuxUIHost {
 public:
  // Opens ADisplay (empty: $DISPLAY); EQELX11Error when it cannot. Does not
  // install itself as the UI host (see Install).
  explicit TQELX11Host(const std::string& ADisplay = std::string());
  // Closes the windows and the display; puts the previous UI host back
  // when installed.
  ~TQELX11Host() override;
  TQELX11Host(const TQELX11Host&) = delete;
  TQELX11Host& operator=(const TQELX11Host&) = delete;

  // Makes this the UI host.
  void Install();

  // Shows AForm (visible) in a window of its size at its position, titled
  // with its caption, and draws it. The form must outlive its window or be
  // hidden with HideForm first.
  void ShowForm(TForm& AForm);
  void HideForm(TForm& AForm);
  // The X window id of a shown form (0: none).
  unsigned long WindowOf(const TForm& AForm) const;

  // Handles the X events that are waiting, waiting at most ATimeoutMs for
  // the first one (0: none), then pumps the toolkit's messages, advances
  // its clock and redraws the forms that changed. Answers the number of X
  // events handled.
  int32_t Pump(int32_t ATimeoutMs);
  // Pumps until APredicate holds or ATimeoutMs passed; True when it held.
  bool PumpUntil(const std::function<bool()>& APredicate, int32_t ATimeoutMs);
  // Draws every shown form now and waits until the server has it.
  void Flush();

  // Moves the X pointer to the screen point and clicks the left button
  // through the XTEST extension (the server then sends the events as if
  // a user clicked; Pump delivers them). EQELX11Error without XTEST.
  void FakeClick(int32_t AScreenX, int32_t AScreenY);

  // Runs after a form got its window and was first drawn (scripts read
  // the places of its controls there).
  std::function<void(TForm& AForm)> OnFormShown;
  // Runs after a form lost its window (hidden, closed or freed), with the
  // name the form had when its window was made.
  std::function<void(const std::u16string& AFormName)> OnFormHidden;
  // Runs at the end of every Pump, in nested loops (modal forms, popup
  // menus) too.
  std::function<void()> OnIdle;
  // An exception that escaped the handling of input, a message or a timer;
  // unset: its message is shown in an error message box.
  std::function<void(const std::exception& AError)> OnException;

  void RunModal(TForm& AForm) override;
  TMenuItem* RunPopup(TPopupMenu& AMenu, int32_t AX, int32_t AY) override;
  bool RunDialog(TCommonDialog& ADialog) override;

 private:
  struct TImpl;
  std::unique_ptr<TImpl> FImpl;
};
