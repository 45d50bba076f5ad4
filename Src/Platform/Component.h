// The component model hosts build forms from: components owned by a
// component, named uniquely under their owner, told when a partner goes
// away, and told once a form has been read and its stored links resolved.
//
// Ownership: a component created with an owner belongs to that owner, which
// frees its components in reverse order of insertion when it is destroyed.
// Such components must live on the heap. Deleting an owned component
// earlier is allowed: it leaves its owner's list first.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Platform/QELException.h"
#include "Platform/Sets.h"
#include "Platform/Types.h"

// Raised for a bad or duplicate component name and for stored links that
// name no component.
class EComponentError : public QELException {
  using QELException::QELException;
};

enum TComponentStateItem : uint8_t {
  csLoading,
  csReading,
  csWriting,
  csDestroying,
  csDesigning,
  csAncestor,
  csUpdating,
  csFixups,
  csFreeNotification,
  csInline,
  csDesignInstance
};
using TComponentState = TSet<TComponentStateItem, 16>;

enum TOperation : uint8_t { opInsert, opRemove };

// True when AName is empty-free, starts with a letter or "_" and goes on
// with letters, digits or "_" (ASCII only), as identifiers of the host
// language are.
bool IsValidIdent(const std::u16string& AName);

class TComponent : public TPersistent {
 public:
  // AOwner may be nil; with an owner the new component joins its list
  // (which fails, and frees nothing, only for lack of memory).
  explicit TComponent(TComponent* AOwner);
  TComponent(const TComponent&) = delete;
  TComponent& operator=(const TComponent&) = delete;
  // Sets csDestroying, tells every free-notification partner
  // (Notification(this, opRemove)), frees the owned components from the
  // last to the first, and leaves the owner's list (the owner and the
  // components it owns receive Notification(this, opRemove)).
  ~TComponent() override;

  TComponent* Owner() const { return FOwner; }
  const std::u16string& Name() const { return FName; }
  // Empty, or a valid identifier not used by another component of the same
  // owner (compared ignoring ASCII case); else EComponentError and the
  // name stays.
  virtual void SetName(const std::u16string& ANewName);
  TComponentState ComponentState() const { return FComponentState; }
  bool Designing() const { return FComponentState.Contains(csDesigning); }
  bool Loading() const { return FComponentState.Contains(csLoading); }

  int32_t ComponentCount() const { return int32_t(FComponents.size()); }
  // Owned component at a 0-based index; EListError outside the list.
  TComponent* GetComponents(int32_t AIndex) const;
  // Position in the owner's list; -1 without owner.
  int32_t ComponentIndex() const;
  // The owned component of that name (ignoring ASCII case); nil for none or
  // for an empty name.
  TComponent* FindComponent(const std::u16string& AName) const;

  // Takes AComponent over from its current owner (if any) and tells this
  // component and its owned ones with Notification(AComponent, opInsert).
  void InsertComponent(TComponent* AComponent);
  // Releases AComponent (which must be owned by this one) without freeing
  // it; notifies with opRemove first.
  void RemoveComponent(TComponent* AComponent);

  // Both components are told when the other is destroyed. Asking twice
  // links once. Linking a component with itself does nothing.
  void FreeNotification(TComponent* AComponent);
  void RemoveFreeNotification(TComponent* AComponent);

  // Design state of this component (and of the components it owns when
  // AIncludeOwned).
  void SetDesigning(bool AValue, bool AIncludeOwned = true);
  // The form builder marks components being read with csLoading and calls
  // Loaded once every stored link of the form is resolved.
  void SetLoading(bool AValue);
  // Called once after a form was read and its links resolved; the base
  // clears csLoading. Work that needs linked partners belongs here.
  virtual void Loaded();

 protected:
  // AComponent is inserted or about to go away. The base forgets a
  // free-notification link to a removed component and passes the call on
  // to every owned component. A subclass that keeps a pointer to partners
  // clears it here on opRemove and calls the base.
  virtual void Notification(TComponent* AComponent, TOperation AOperation);
  // The destructor's work, idempotent; a subclass whose partners must see
  // it whole may call it first in its own destructor.
  void Destroying();

 private:
  void ValidateRename(TComponent* AComponent, const std::u16string& ACurName,
                      const std::u16string& ANewName) const;
  void DestroyComponents();

  TComponent* FOwner = nullptr;
  std::u16string FName;
  TComponentState FComponentState;
  // Owned components; an entry is released before its component is freed.
  std::vector<std::unique_ptr<TComponent>> FComponents;
  std::vector<TComponent*> FFreeNotifies;  // partners, not owned
};

// ---------------------------------------------------------------------------
// A small form builder: creates named components under a root in the loading
// state, records links stored by name, resolves them once every component
// exists, then calls Loaded (root first, then the components in the order
// they were added).
class TFormBuilder {
 public:
  using TLinkSetter = std::function<void(TComponent* ATarget)>;

  // ARoot receives the components; it is loading until Finish.
  explicit TFormBuilder(TComponent* ARoot);
  TFormBuilder(const TFormBuilder&) = delete;
  TFormBuilder& operator=(const TFormBuilder&) = delete;

  // A new component of type T owned by the root, named AName.
  template <typename T>
  T* Add(const std::u16string& AName) {
    T* c = new T(FRoot);
    Adopt(c, AName);
    return c;
  }
  // A new component of a registered class (RegisterComponents or
  // RegisterActions); EComponentError for an unknown class name.
  TComponent* AddByClassName(const std::u16string& AClassName, const std::u16string& AName);
  // A link stored by name: at Finish ASetter receives the root's component
  // named ATarget (the root itself when ATarget is its name). An empty
  // ATarget stores nothing.
  void Link(const std::u16string& ATarget, TLinkSetter ASetter);
  // Resolves every link (EComponentError naming the first unknown target,
  // and no Loaded then), then calls Loaded.
  void Finish();

 private:
  void Adopt(TComponent* AComponent, const std::u16string& AName);

  struct TLink {
    std::u16string Target;
    TLinkSetter Setter;
  };
  TComponent* FRoot;
  std::vector<TComponent*> FLoaded;
  std::vector<TLink> FLinks;
};

// ---------------------------------------------------------------------------
// Registration tables: the palette pages of components and the categories of
// actions, with a factory per class so a form builder can make them by name.
using TComponentFactory = std::function<TComponent*(TComponent* AOwner)>;

struct TComponentClassEntry {
  std::u16string ClassName;
  TComponentFactory Create;
};

template <typename T>
TComponentClassEntry ComponentClass(const std::u16string& AClassName)
{
  return {AClassName, [](TComponent* AOwner) -> TComponent* { return new T(AOwner); }};
}

struct TRegisteredComponent {
  std::u16string Page;        // palette page, e.g. "QEL"
  std::u16string ClassName;
  TComponentFactory Create;
};

struct TRegisteredAction {
  std::u16string Category;    // e.g. "QEL Actions"
  std::u16string ClassName;
  TComponentFactory Create;
};

// Adds the classes under APage. A class name already registered (as a
// component or an action) raises EComponentError and adds nothing of the
// call.
void RegisterComponents(const std::u16string& APage, const std::vector<TComponentClassEntry>& AClasses);
// Adds action classes under ACategory; same rule for names.
void RegisterActions(const std::u16string& ACategory, const std::vector<TComponentClassEntry>& AClasses);
// Removes the action classes of those names (others are ignored).
void UnRegisterActions(const std::vector<std::u16string>& AClassNames);

// The tables in registration order.
const std::vector<TRegisteredComponent>& RegisteredComponents();
const std::vector<TRegisteredAction>& RegisteredActions();
// Factory of a registered component or action class; empty when unknown.
TComponentFactory FindComponentClass(const std::u16string& AClassName);
