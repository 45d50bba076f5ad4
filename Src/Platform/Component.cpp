/*
 * Keeps a tree of components in which an owner holds its children through unique pointers, and
 * builds forms in such a tree from class names and named links. Insertion, removal and destruction
 * all report through Notification, which runs down the owned components and also cuts
 * free-notification links, so FComponents, FFreeNotifies and FOwner must change together. The form
 * builder puts components under a root, then Finish resolves the links, runs their setters and
 * calls Loaded. Its factories come from one process-wide registry that must be filled before a
 * class is asked for by name.
 */
#include "Platform/Component.h"

#include <algorithm>

#include "Platform/Lists.h"
#include "Platform/Strings.h"

namespace {

bool IdentStart(char16_t C)
{
  return (C >= u'A' && C <= u'Z') || (C >= u'a' && C <= u'z') || C == u'_';
}

bool IdentChar(char16_t C)
{
  return IdentStart(C) || (C >= u'0' && C <= u'9');
}

// Components and actions sit in separate tables but share one set of names, as ClassRegistered
// searches both.
struct TComponentRegistry {
  std::vector<TRegisteredComponent> Components;
  std::vector<TRegisteredAction> Actions;
};

TComponentRegistry& ComponentRegistryTables()
{
  // Built on first use, so classes can be registered while other static objects are still being
  // initialised.
  static TComponentRegistry registry;
  return registry;
}

bool ClassRegistered(const std::u16string& AClassName)
{
  const TComponentRegistry& r = ComponentRegistryTables();
  for (const TRegisteredComponent& c : r.Components)
    if (SameText(c.ClassName, AClassName)) return true;
  for (const TRegisteredAction& a : r.Actions)
    if (SameText(a.ClassName, AClassName)) return true;
  return false;
}

// Every name of AClasses must be a valid, new and distinct identifier.
void CheckNewClasses(const std::vector<TComponentClassEntry>& AClasses)
{
  for (size_t i = 0; i < AClasses.size(); ++i) {
    const std::u16string& name = AClasses[i].ClassName;
    if (!IsValidIdent(name) || !AClasses[i].Create)
      throw EComponentError(u"'" + name + u"' is not a valid class to register");
    // The registered names are tried first, then the earlier entries of the same call: for "TA",
    // "TB", "ta" the third entry (i = 2) is refused because it matches entry 0 when case is
    // ignored.
    bool dup = ClassRegistered(name);
    for (size_t j = 0; j < i && !dup; ++j) dup = SameText(AClasses[j].ClassName, name);
    if (dup) throw EComponentError(u"A class named " + name + u" already exists");
  }
}

}  // namespace

bool IsValidIdent(const std::u16string& AName)
{
  // The empty test must come first, since AName[0] and begin() + 1 both need a first character.
  // "_a1" passes; "1a" fails on its first character.
  if (AName.empty() || !IdentStart(AName[0])) return false;
  return std::all_of(AName.begin() + 1, AName.end(), IdentChar);
}

// ---------------------------------------------------------------------------
TComponent::TComponent(TComponent* AOwner)
{
  // Runs before any subclass constructor, so whoever receives this opInsert sees an unnamed
  // component with only its base part built.
  if (AOwner) AOwner->InsertComponent(this);
}

TComponent::~TComponent()
{
  Destroying();
}

void TComponent::Destroying()
{
  // The flag goes up before any work, so a second call, such as the destructor's after a subclass
  // has already called this, does nothing.
  if (FComponentState.Contains(csDestroying)) return;
  FComponentState.Include(csDestroying);
  // Partners first: each forgets us (the base Notification removes the
  // link both ways), so the list shrinks with every call.
  while (!FFreeNotifies.empty()) {
    TComponent* partner = FFreeNotifies.back();
    const size_t before = FFreeNotifies.size();
    partner->Notification(this, opRemove);
    // An unchanged size means the link is still there, and without this removal the loop would
    // never end. A partner that deletes itself during the call takes its link out, so its pointer
    // is not used again.
    if (FFreeNotifies.size() == before) RemoveFreeNotification(partner);  // a subclass kept the link
  }
  DestroyComponents();
  if (FOwner) FOwner->RemoveComponent(this);
}

void TComponent::DestroyComponents()
{
  while (!FComponents.empty()) {
    TComponent* last = FComponents.back().release();
    FComponents.pop_back();
    // With no owner set, the child's destructor skips RemoveComponent on the list being emptied
    // here. Its siblings therefore hear of its end only through free-notification links.
    last->FOwner = nullptr;
    delete last;
  }
}

void TComponent::SetName(const std::u16string& ANewName)
{
  // An exact comparison, so changing "edit1" to "Edit1" goes on and is stored; ValidateRename lets
  // it pass as the same name.
  if (FName == ANewName) return;
  if (!ANewName.empty() && !IsValidIdent(ANewName))
    throw EComponentError(u"'" + ANewName + u"' is not a valid component name");
  if (FOwner)
    FOwner->ValidateRename(this, FName, ANewName);
  FName = ANewName;
}

void TComponent::ValidateRename(TComponent* AComponent, const std::u16string& ACurName,
                                const std::u16string& ANewName) const
{
  // Any number of components may be unnamed, so an empty name can't clash.
  if (ANewName.empty() || SameText(ACurName, ANewName)) return;
  TComponent* other = FindComponent(ANewName);
  if (other && other != AComponent) throw EComponentError(u"A component named " + ANewName + u" already exists");
}

TComponent* TComponent::GetComponents(int32_t AIndex) const
{
  if (AIndex < 0 || AIndex >= ComponentCount()) ListIndexError(AIndex);
  return FComponents[size_t(AIndex)].get();
}

int32_t TComponent::ComponentIndex() const
{
  if (!FOwner) return -1;
  for (size_t i = 0; i < FOwner->FComponents.size(); ++i)
    if (FOwner->FComponents[i].get() == this) return int32_t(i);
  return -1;
}

TComponent* TComponent::FindComponent(const std::u16string& AName) const
{
  // Unnamed components hold an empty name, and without this test the first of them would match.
  // The search covers direct children only.
  if (AName.empty()) return nullptr;
  for (const auto& c : FComponents)
    if (SameText(c->FName, AName)) return c.get();
  return nullptr;
}

void TComponent::InsertComponent(TComponent* AComponent)
{
  if (!AComponent || AComponent->FOwner == this) return;
  // The empty current name makes the newcomer's own name be checked against this owner's
  // components. This comes before it leaves its old owner, so a clash leaves it where it was.
  ValidateRename(AComponent, std::u16string(), AComponent->FName);
  if (AComponent->FOwner) AComponent->FOwner->RemoveComponent(AComponent);
  FComponents.emplace_back(AComponent);
  AComponent->FOwner = this;
  if (FComponentState.Contains(csDesigning)) AComponent->SetDesigning(true);
  Notification(AComponent, opInsert);
}

void TComponent::RemoveComponent(TComponent* AComponent)
{
  if (!AComponent || AComponent->FOwner != this) return;
  // Told while the component is still in the list with its owner set. The index is looked up only
  // afterwards, because a handler may change the list.
  Notification(AComponent, opRemove);
  for (size_t i = 0; i < FComponents.size(); ++i)
    if (FComponents[i].get() == AComponent) {
      // Erasing the entry without releasing it would delete the component, which may already be in
      // its destructor.
      FComponents[i].release();
      FComponents.erase(FComponents.begin() + std::ptrdiff_t(i));
      break;
    }
  AComponent->FOwner = nullptr;
}

void TComponent::FreeNotification(TComponent* AComponent)
{
  if (!AComponent || AComponent == this) return;
  if (std::find(FFreeNotifies.begin(), FFreeNotifies.end(), AComponent) == FFreeNotifies.end())
    FFreeNotifies.push_back(AComponent);
  auto& theirs = AComponent->FFreeNotifies;
  if (std::find(theirs.begin(), theirs.end(), this) == theirs.end()) theirs.push_back(this);
  FComponentState.Include(csFreeNotification);
}

void TComponent::RemoveFreeNotification(TComponent* AComponent)
{
  if (!AComponent) return;
  std::erase(FFreeNotifies, AComponent);
  std::erase(AComponent->FFreeNotifies, this);
  // The flag stands for having at least one partner, so it goes only with the last link.
  if (FFreeNotifies.empty()) FComponentState.Exclude(csFreeNotification);
  if (AComponent->FFreeNotifies.empty()) AComponent->FComponentState.Exclude(csFreeNotification);
}

void TComponent::Notification(TComponent* AComponent, TOperation AOperation)
{
  if (AOperation == opRemove && AComponent) RemoveFreeNotification(AComponent);
  // A notified component may free others; walk by index over what is left.
  for (size_t i = FComponents.size(); i > 0; --i) {
    // With five components, if the call to the fifth leaves three, i = 4 is skipped and i = 3
    // carries on with the last one left.
    if (i > FComponents.size()) continue;
    TComponent* c = FComponents[i - 1].get();
    if (c != AComponent) c->Notification(AComponent, AOperation);
  }
}

void TComponent::SetDesigning(bool AValue, bool AIncludeOwned)
{
  if (AValue)
    FComponentState.Include(csDesigning);
  else
    FComponentState.Exclude(csDesigning);
  if (AIncludeOwned)
    for (const auto& c : FComponents) c->SetDesigning(AValue, true);
}

void TComponent::SetLoading(bool AValue)
{
  if (AValue)
    FComponentState.Include(csLoading);
  else
    FComponentState.Exclude(csLoading);
}

void TComponent::Loaded()
{
  FComponentState.Exclude(csLoading);
}

// ---------------------------------------------------------------------------
TFormBuilder::TFormBuilder(TComponent* ARoot) : FRoot(ARoot)
{
  if (!FRoot) throw EComponentError(u"A form needs a root component");
  FRoot->SetLoading(true);
  // First in the list, so the root's Loaded runs before the others'.
  FLoaded.push_back(FRoot);
}

void TFormBuilder::Adopt(TComponent* AComponent, const std::u16string& AName)
{
  try {
    // The component has already joined the root in its constructor, so the name is checked against
    // the root's other components. On failure, deleting it also takes it off the root's list, and
    // FLoaded never sees it.
    AComponent->SetName(AName);
  } catch (...) {
    delete AComponent;
    throw;
  }
  AComponent->SetLoading(true);
  // A plain pointer: the component has to stay alive until Finish.
  FLoaded.push_back(AComponent);
}

TComponent* TFormBuilder::AddByClassName(const std::u16string& AClassName, const std::u16string& AName)
{
  const TComponentFactory create = FindComponentClass(AClassName);
  if (!create) throw EComponentError(u"Class " + AClassName + u" not found");
  TComponent* c = create(FRoot);
  Adopt(c, AName);
  return c;
}

void TFormBuilder::Link(const std::u16string& ATarget, TLinkSetter ASetter)
{
  if (ATarget.empty() || !ASetter) return;
  FLinks.push_back({ATarget, std::move(ASetter)});
}

void TFormBuilder::Finish()
{
  // All targets are looked up before any setter runs, so an unknown name changes nothing and
  // Finish can be called again once the component exists. The setter pointers lead into FLinks,
  // which must not change until the setters have run.
  std::vector<std::pair<TComponent*, TLinkSetter*>> resolved;
  for (TLink& link : FLinks) {
    TComponent* target = SameText(link.Target, FRoot->Name()) ? FRoot : FRoot->FindComponent(link.Target);
    if (!target) throw EComponentError(u"Invalid reference to a component named " + link.Target);
    resolved.emplace_back(target, &link.Setter);
  }
  for (auto& [target, setter] : resolved) (*setter)(target);
  FLinks.clear();
  // The list is emptied before the calls, so a later Finish doesn't call Loaded again for these
  // components.
  const std::vector<TComponent*> loaded = std::move(FLoaded);
  FLoaded.clear();
  for (TComponent* c : loaded) c->Loaded();
}

// ---------------------------------------------------------------------------
void RegisterComponents(const std::u16string& APage, const std::vector<TComponentClassEntry>& AClasses)
{
  // Checking the whole list before the first push is what keeps a failed call from adding part of
  // it.
  CheckNewClasses(AClasses);
  for (const TComponentClassEntry& e : AClasses)
    ComponentRegistryTables().Components.push_back({APage, e.ClassName, e.Create});
}

void RegisterActions(const std::u16string& ACategory, const std::vector<TComponentClassEntry>& AClasses)
{
  CheckNewClasses(AClasses);
  for (const TComponentClassEntry& e : AClasses)
    ComponentRegistryTables().Actions.push_back({ACategory, e.ClassName, e.Create});
}

void UnRegisterActions(const std::vector<std::u16string>& AClassNames)
{
  auto& actions = ComponentRegistryTables().Actions;
  // Only the action table is searched, so a component class of the same name stays. A removed name
  // can be registered again.
  std::erase_if(actions, [&](const TRegisteredAction& a) {
    return std::any_of(AClassNames.begin(), AClassNames.end(),
                       [&](const std::u16string& n) { return SameText(n, a.ClassName); });
  });
}

// Refers to the live table; a later registration may move its entries, so don't hold pointers or
// iterators into it across one.
const std::vector<TRegisteredComponent>& RegisteredComponents()
{
  return ComponentRegistryTables().Components;
}

const std::vector<TRegisteredAction>& RegisteredActions()
{
  return ComponentRegistryTables().Actions;
}

// Returns a copy of the factory, which stays usable when the tables change afterwards.
TComponentFactory FindComponentClass(const std::u16string& AClassName)
{
  for (const TRegisteredComponent& c : ComponentRegistryTables().Components)
    if (SameText(c.ClassName, AClassName)) return c.Create;
  for (const TRegisteredAction& a : ComponentRegistryTables().Actions)
    if (SameText(a.ClassName, AClassName)) return a.Create;
  return {};
}
