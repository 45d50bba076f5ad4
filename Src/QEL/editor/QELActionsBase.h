// The roots of the ready-made editor actions and of their action list.
// A control refers to any action list through TQELActionListBase and the
// ribbon talks to any action through TQELActionBase; the concrete actions
// come with the editor's user interface.
#pragma once

#include <cstdint>
#include <string>
#include <typeinfo>

#include "Platform/Actions.h"
#include "Platform/Types.h"

class TStringList;

// The bases stand on the platform's action and action list, so menus,
// buttons and forms handle the editor's actions like any other.
class TQELActionBase : public TAction {
 public:
  explicit TQELActionBase(TComponent* AOwner = nullptr) : TAction(AOwner) {}
  // An object of the kind the control asks for that the action holds for
  // it to show (a popup menu, say); nil here.
  virtual TObject* HasObject(const std::type_info& AClass);
  // Called just before a control shows the action's choices.
  virtual void Prepare();
  // Fills AStrings with the choices and AIndex with the current one.
  virtual void Prepare(TStringList* AStrings, int32_t& AIndex);

  // A value the user chose in a list; applied when the action executes.
  int32_t FValInteger = 0;
  std::u16string FValString;
};

class TQELActionListBase : public TActionList {
 public:
  explicit TQELActionListBase(TComponent* AOwner = nullptr) : TActionList(AOwner) {}
  // Called by the editor control with itself when the list is assigned to
  // it; the ready-made list links itself there.
  virtual void SetQELWriter(TObject* AObject);
};
