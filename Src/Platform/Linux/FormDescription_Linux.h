// Form descriptions: forms and dialogs written as text, read by the form
// builder.
//
// The text names each component with its class, its name and its
// properties; an object inside another is a child control of it (a menu
// item: an item of that menu or item; a tab sheet: a page of that page
// control; a component that is not a control: only owned by the form):
//
//   object FindDialog: TForm
//     Caption = 'Find and Replace'
//     Width = 400
//     Height = 180
//     object lblFind: TLabel
//       Left = 8
//       Top = 12
//       Caption = 'Fi&nd what:'
//       FocusControl = edFind
//     end
//     object edFind: TEdit
//       Left = 80
//       Top = 8
//       OnChange = FindChanged
//     end
//     object cbMatch: TComboBox
//       Style = csDropDownList
//       Items = 'Whole word', 'Match case'
//       ItemIndex = 0
//     end
//     object btnOK: TButton
//       Caption = 'OK'
//       ModalResult = mrOk
//       Default = True
//     end
//   end
//
// Values: integers, 'strings' ('' for a quote; #9, #$263A character codes
// may follow or join them with +), True/False, identifiers (enumeration
// values such as alClient, mrOk, csDropDownList, taCenter, a colour
// clWindow or $00BBGGRR, a cursor crHandPoint), component names (links,
// resolved when the whole form is read) and lists of strings separated by
// commas (Items, Lines). Events (On...) name a handler of the table the
// reader is given. Properties the toolkit does not know go to the
// reader's property hook (for classes of other units); with no hook, or
// when the hook does not take them, reading fails.
//
// Every fault is an EQELFormDescriptionError naming the line. The text is
// untrusted: at most 1 MB, 10000 components, nesting 64 deep, 1000 list
// entries, integers within 32 bits.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "Platform/Component.h"
#include "Platform/QELException.h"

class TForm;

class EQELFormDescriptionError : public QELException {
  using QELException::QELException;
};

// A property value of a description.
struct TQELFormValue {
  enum class TKind : uint8_t { Integer, String, Boolean, Identifier, List };
  TKind Kind = TKind::Integer;
  int32_t Int = 0;
  bool Bool = false;
  std::u16string Str;                // String and Identifier
  std::vector<std::u16string> Items; // List
};

struct TQELFormReadOptions {
  // Event handlers by the names the description uses.
  std::map<std::u16string, TNotifyEvent> Handlers;
  // Takes a property the toolkit does not know; answers False to reject.
  // ABuilder allows links (ABuilder.Link(name, setter)).
  std::function<bool(TComponent* AComponent, const std::u16string& AProperty, const TQELFormValue& AValue,
                     TFormBuilder& ABuilder)>
      PropertyHook;
};

// Reads the description into AForm: the top object's properties go to the
// form (its name becomes the form's name; the class must be TForm or a
// registered descendant name, which is not checked against AForm's own
// class), the objects inside become components owned by AForm, made by
// class name (the toolkit's classes and any registered class). Links are
// resolved and Loaded called at the end. On a fault the components made
// so far stay owned by AForm.
void QELReadFormDescription(TForm& AForm, const std::u16string& AText, const TQELFormReadOptions& AOptions = {});

// Registers the toolkit's classes (TForm excluded, TButton, TLabel, ...,
// TMainMenu, TPopupMenu, TMenuItem, TImageList, the dialogs, TActionList,
// TAction) with the component tables under the page "Standard"; calling it
// again does nothing. The reader calls it.
void QELRegisterToolkitClasses();

// Colour names of descriptions: clBlack ... clWhite and the system colours
// clBtnFace, clWindow, clWindowText, clHighlight, clHighlightText,
// clGrayText, clBtnText, clBtnShadow, clBtnHighlight, clInfoBk (as the
// light desktop theme draws them). False for an unknown name.
bool QELColorByName(const std::u16string& AName, uint32_t& AColor);
