/*
 * Exercises the component layer end to end: ownership and names, free notifications, form
 * building, collections, actions and class registration. Small subclasses override the virtual
 * callbacks and record what they are told, and the tests compare those records with expected lists
 * or counts. Two pieces of state live beyond a single object: the static Order pointer, which one
 * test sets and clears, and the registration tables, whose sizes are compared with a starting
 * count for that reason. Heap objects are freed by their owner, list or collection, or deleted by
 * hand, so who owns what matters when a test is changed.
 */
#include "Platform/Component.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Platform/Actions.h"
#include "Platform/Collection.h"
#include "Platform/QELException.h"

namespace {

// A component that logs its destruction and the removals it is told about,
// and keeps one partner pointer that it must clear when the partner goes.
class TLoggedComp : public TComponent {
 public:
  TLoggedComp(TComponent* AOwner, std::vector<std::u16string>* ALog, std::u16string ATag)
      : TComponent(AOwner), FLog(ALog), FTag(std::move(ATag)) {}
  ~TLoggedComp() override {
    // A null log switches logging off, which the tests that only look at links rely on. A log that
    // is given must outlive the component, since it is written during destruction.
    if (FLog) FLog->push_back(u"free " + FTag);
  }
  TComponent* Partner = nullptr;
  // These pointers are kept to count removals. The components behind them may already be gone, so
  // they must not be dereferenced.
  std::vector<TComponent*> Removed;

 protected:
  void Notification(TComponent* AComponent, TOperation AOperation) override {
    // The base class runs first so that its own bookkeeping is done before the test records the
    // removal. Insertions pass through unrecorded.
    TComponent::Notification(AComponent, AOperation);
    if (AOperation == opRemove) {
      Removed.push_back(AComponent);
      if (AComponent == Partner) Partner = nullptr;
    }
  }

 private:
  std::vector<std::u16string>* FLog;
  std::u16string FTag;
};

// A form component with a link set by the form builder; Loaded records
// what the link held at that moment.
class TLinkingComp : public TComponent {
 public:
  using TComponent::TComponent;
  TComponent* Target = nullptr;
  TComponent* TargetSeenAtLoaded = nullptr;
  bool WasLoadingAtLoaded = false;
  int LoadedCalls = 0;
  // One log shared by all instances, null when nobody is recording. It points to a vector local to
  // a test, so it has to be reset before that vector goes.
  static std::vector<const TComponent*>* Order;
  void Loaded() override {
    // The loading state is sampled before the base call, so nothing the base does to that state
    // can change what is recorded.
    WasLoadingAtLoaded = Loading();
    TComponent::Loaded();
    TargetSeenAtLoaded = Target;
    ++LoadedCalls;
    if (Order) Order->push_back(this);
  }
};
std::vector<const TComponent*>* TLinkingComp::Order = nullptr;

TEST(ComponentOwnership, OwnerFreesOwnedComponentsLastFirst)
{
  std::vector<std::u16string> log;
  auto* root = new TLoggedComp(nullptr, &log, u"root");
  new TLoggedComp(root, &log, u"a");
  auto* b = new TLoggedComp(root, &log, u"b");
  new TLoggedComp(b, &log, u"b1");
  new TLoggedComp(root, &log, u"c");
  // b1 belongs to b, so root counts only a, b and c, and b sits at index 1.
  ASSERT_EQ(root->ComponentCount(), 3);
  EXPECT_EQ(b->ComponentIndex(), 1);
  delete root;
  // The owner's own destructor body runs first, then its components go
  // from the last to the first; a component frees its own before itself.
  const std::vector<std::u16string> expected = {u"free root", u"free c", u"free b", u"free b1", u"free a"};
  // "free b" precedes "free b1" because the destructor body of the derived class runs before the
  // base part that frees the owned components.
  EXPECT_EQ(log, expected);
}

TEST(ComponentOwnership, DeletingAnOwnedComponentLeavesTheOwnerAndTellsSiblings)
{
  TLoggedComp root(nullptr, nullptr, u"root");
  auto* a = new TLoggedComp(&root, nullptr, u"a");
  auto* b = new TLoggedComp(&root, nullptr, u"b");
  a->Partner = b;  // a refers to its sibling without a free notification
  delete b;
  EXPECT_EQ(root.ComponentCount(), 1);
  EXPECT_EQ(root.GetComponents(0), a);
  EXPECT_EQ(a->Partner, nullptr);  // siblings hear of a removal through the owner
  // One component is left, so index 1 equals the count and is already out of range.
  EXPECT_THROW(root.GetComponents(1), EListError);
}

TEST(ComponentOwnership, InsertComponentMovesBetweenOwners)
{
  TComponent first(nullptr), second(nullptr);
  auto* c = new TComponent(&first);
  c->SetName(u"Moved");
  // No RemoveComponent call comes first: inserting into the second owner takes the component out
  // of the first by itself.
  second.InsertComponent(c);
  EXPECT_EQ(first.ComponentCount(), 0);
  // The lookup ignores case, so "moved" finds the component named "Moved".
  EXPECT_EQ(second.FindComponent(u"moved"), c);
  EXPECT_EQ(c->Owner(), &second);
  second.RemoveComponent(c);
  EXPECT_EQ(c->Owner(), nullptr);
  EXPECT_EQ(c->ComponentIndex(), -1);
  // After RemoveComponent nobody owns the component, so the test has to free it.
  delete c;
}

TEST(ComponentNames, NamesAreIdentifiersUniqueUnderTheirOwner)
{
  struct TNameCase {
    const char16_t* Name;
    bool Valid;
  };
  // A name may be empty; otherwise it holds ASCII letters, digits and underscores and does not
  // start with a digit. The accented name shows that letters outside ASCII are refused.
  const TNameCase cases[] = {
      {u"Verso1", true}, {u"_x", true},    {u"a_b_9", true},  {u"", true},
      {u"1abc", false},  {u"a b", false},  {u"a.b", false},   {u"\u00e9t\u00e9", false},
  };
  TComponent owner(nullptr);
  for (const TNameCase& c : cases) {
    // Each char16_t is narrowed to one char, which is enough for a label in a failure message.
    SCOPED_TRACE(std::string(c.Name, c.Name + std::char_traits<char16_t>::length(c.Name)));
    TComponent* comp = new TComponent(&owner);
    if (c.Valid) {
      EXPECT_NO_THROW(comp->SetName(c.Name));
      EXPECT_EQ(comp->Name(), c.Name);
    } else {
      EXPECT_THROW(comp->SetName(c.Name), EComponentError);
      // A refused name must leave the old one in place, here the empty name of a new component.
      EXPECT_EQ(comp->Name(), u"");
    }
    delete comp;
  }

  auto* one = new TComponent(&owner);
  one->SetName(u"Editor1");
  auto* two = new TComponent(&owner);
  EXPECT_THROW(two->SetName(u"EDITOR1"), EComponentError);  // ignoring case
  EXPECT_EQ(two->Name(), u"");
  EXPECT_NO_THROW(one->SetName(u"editor1"));  // a component may change its own name's case
  two->SetName(u"Editor2");
  // Empty names never clash, and other owners have their own names.
  new TComponent(&owner);
  new TComponent(&owner);
  TComponent other(nullptr);
  auto* three = new TComponent(&other);
  EXPECT_NO_THROW(three->SetName(u"Editor1"));
  // Taking over a component whose name is taken by the new owner fails.
  EXPECT_THROW(owner.InsertComponent(three), EComponentError);
  // The failed takeover must not detach the component halfway. It stays with its former owner,
  // which still frees it.
  EXPECT_EQ(three->Owner(), &other);
}

TEST(ComponentNotification, FreeNotificationReachesThePartnerBothWays)
{
  TLoggedComp* viewer = new TLoggedComp(nullptr, nullptr, u"viewer");
  TLoggedComp* source = new TLoggedComp(nullptr, nullptr, u"source");
  viewer->Partner = source;
  source->Partner = viewer;
  viewer->FreeNotification(source);
  // Registering twice must not tell the viewer twice: the size of Removed is checked to be 1 after
  // the source is deleted.
  viewer->FreeNotification(source);  // once is enough
  EXPECT_TRUE(viewer->ComponentState().Contains(csFreeNotification));
  delete source;
  EXPECT_EQ(viewer->Partner, nullptr);
  ASSERT_EQ(viewer->Removed.size(), 1u);
  // The flag goes out again once the last partner has left, here the only one.
  EXPECT_FALSE(viewer->ComponentState().Contains(csFreeNotification));
  delete viewer;

  // The other direction, and a link removed before the partner goes.
  TLoggedComp a(nullptr, nullptr, u"a");
  auto* b = new TLoggedComp(nullptr, nullptr, u"b");
  auto* c = new TLoggedComp(nullptr, nullptr, u"c");
  // Here the component that will die makes the call, while above it was the one that stays. The
  // link works from either side, so a is told when b is deleted.
  b->FreeNotification(&a);
  c->FreeNotification(&a);
  a.Partner = b;
  // With the link withdrawn, deleting c must leave no trace in a, which is why Removed is still
  // empty afterwards.
  c->RemoveFreeNotification(&a);
  delete c;
  EXPECT_TRUE(a.Removed.empty());
  delete b;
  EXPECT_EQ(a.Partner, nullptr);
  EXPECT_EQ(a.Removed.size(), 1u);
}

TEST(ComponentState, DesigningReachesComponentsInsertedLater)
{
  TComponent form(nullptr);
  auto* before = new TComponent(&form);
  form.SetDesigning(true);
  auto* after = new TComponent(&form);
  EXPECT_TRUE(before->Designing());
  EXPECT_TRUE(after->Designing());
  // The second argument keeps the change from reaching the owned components, so the form leaves
  // the designing state while its child stays in it.
  form.SetDesigning(false, false);
  EXPECT_FALSE(form.Designing());
  EXPECT_TRUE(after->Designing());
}

TEST(FormBuilder, LoadedSeesResolvedLinksRootFirst)
{
  std::vector<const TComponent*> order;
  TLinkingComp::Order = &order;
  TLinkingComp form(nullptr);
  form.SetName(u"Form1");
  {
    TFormBuilder builder(&form);
    EXPECT_TRUE(form.Loading());
    // The link names a component that the form file lists later.
    TLinkingComp* user = builder.Add<TLinkingComp>(u"User1");
    // The builder keeps the name and the setter and runs the setter in Finish. That is why Target1
    // can be named before it exists.
    builder.Link(u"Target1", [user](TComponent* ATarget) { user->Target = ATarget; });
    TLinkingComp* target = builder.Add<TLinkingComp>(u"Target1");
    // A link may also name the form itself, and the name is matched ignoring case: "form1" finds
    // "Form1".
    builder.Link(u"form1", [target](TComponent* ATarget) { target->Target = ATarget; });
    EXPECT_TRUE(user->Loading());
    // Target1 exists by now, yet the link stays unset: adding a component does not resolve the
    // links waiting for it.
    EXPECT_EQ(user->Target, nullptr);
    // All links are set before the first Loaded call, then Loaded runs on the form and on its
    // components in the order they were added.
    builder.Finish();
    EXPECT_EQ(user->TargetSeenAtLoaded, target);
    EXPECT_EQ(target->TargetSeenAtLoaded, &form);
    EXPECT_TRUE(user->WasLoadingAtLoaded);
    EXPECT_FALSE(user->Loading());
    EXPECT_EQ(user->LoadedCalls, 1);
    const std::vector<const TComponent*> expected = {&form, user, target};
    EXPECT_EQ(order, expected);
  }
  TLinkingComp::Order = nullptr;
}

TEST(FormBuilder, UnknownLinkOrNameFailsClearly)
{
  TLinkingComp form(nullptr);
  TFormBuilder builder(&form);
  TLinkingComp* user = builder.Add<TLinkingComp>(u"User1");
  builder.Link(u"Nobody", [user](TComponent* ATarget) { user->Target = ATarget; });
  EXPECT_THROW(builder.Finish(), EComponentError);
  // An unresolved link stops Finish before any Loaded call, so no component sees a half-linked
  // form.
  EXPECT_EQ(user->LoadedCalls, 0);
  // A duplicate name frees the new component and keeps the form intact.
  EXPECT_THROW(builder.Add<TLinkingComp>(u"user1"), EComponentError);
  // Only User1 is left: neither the failed Finish nor the refused duplicate changed what the form
  // owns.
  EXPECT_EQ(form.ComponentCount(), 1);
  EXPECT_THROW(builder.AddByClassName(u"TNoSuchClassAnywhere", u"X"), EComponentError);
}

// ---------------------------------------------------------------------------
class TNamedItem : public TCollectionItem {
 public:
  using TCollectionItem::TCollectionItem;
  std::u16string Text;
  void Assign(const TPersistent* ASource) override {
    if (auto* src = dynamic_cast<const TNamedItem*>(ASource)) {
      // Going through SetText rather than writing Text makes the copy count as a change that the
      // collection hears of.
      SetText(src->Text);
      return;
    }
    TCollectionItem::Assign(ASource);
  }
  void SetText(const std::u16string& AValue) {
    Text = AValue;
    // False reports a change of this item alone, so Update receives the item. A null there stands
    // for the collection as a whole.
    Changed(false);
  }
};

class TLoggedCollection : public TCollection {
 public:
  // The base class creates its items through this function. As it makes TNamedItem objects, the
  // static_cast in At is valid for the items the collection creates.
  TLoggedCollection() : TCollection([](TCollection* C) { return new TNamedItem(C); }) {}
  int Updates = 0;
  // The value 1 is a marker that is never dereferenced. It differs from null, so a null found
  // later proves that Update was called with null.
  TCollectionItem* LastUpdated = reinterpret_cast<TCollectionItem*>(1);
  std::vector<TCollectionNotification> Notes;
  TNamedItem* At(int32_t I) const { return static_cast<TNamedItem*>(GetItems(I)); }

 protected:
  void Update(TCollectionItem* AItem) override {
    ++Updates;
    LastUpdated = AItem;
  }
  void Notify(TCollectionItem*, TCollectionNotification AAction) override { Notes.push_back(AAction); }
};

TEST(Collection, IdsLastIndexesMoveAndItemsLeaveWhenFreed)
{
  TLoggedCollection list;
  for (int i = 0; i < 4; ++i) list.Add();
  EXPECT_EQ(list.Count(), 4);
  list.Delete(1);
  TCollectionItem* fresh = list.Add();
  EXPECT_EQ(fresh->ID(), 4);  // ids are never reused
  EXPECT_EQ(list.FindItemID(1), nullptr);
  // The ids are now 0, 2, 3, 4, so id 3 stands at index 2.
  EXPECT_EQ(list.FindItemID(3)->Index(), 2);
  fresh->SetIndex(0);
  EXPECT_EQ(list.GetItems(0), fresh);
  fresh->SetIndex(99);  // clamped to the end
  EXPECT_EQ(fresh->Index(), 3);
  // Deleting an item directly takes it out of the collection. Ids 0, 2, 3, 4 become 2, 3, 4.
  delete list.GetItems(0);
  EXPECT_EQ(list.Count(), 3);
  TCollectionItem* inserted = list.Insert(1);
  EXPECT_EQ(inserted->Index(), 1);
  EXPECT_THROW(list.Insert(9), EListError);
  EXPECT_THROW(list.GetItems(-1), EListError);

  // An item moved out of the collection belongs to the caller.
  TCollectionItem* out = list.GetItems(0);
  out->SetCollection(nullptr);
  EXPECT_EQ(out->Index(), -1);
  // Four items less the one moved out. The count also shows that the refused Insert(9) left
  // nothing behind.
  EXPECT_EQ(list.Count(), 3);
  delete out;
}

TEST(Collection, UpdatesAreBatchedAndNotificationsOrdered)
{
  TLoggedCollection list;
  list.Add();
  list.At(0)->SetText(u"x");
  EXPECT_EQ(list.LastUpdated, list.At(0));
  list.Updates = 0;
  list.BeginUpdate();
  list.Add();
  list.At(1)->SetText(u"y");
  list.Delete(0);
  EXPECT_EQ(list.Updates, 0);
  list.EndUpdate();
  EXPECT_EQ(list.Updates, 1);
  // Several changes fell into one batch, so the single Update names no item. Before the batch
  // LastUpdated held an item, so the null is new.
  EXPECT_EQ(list.LastUpdated, nullptr);
  list.EndUpdate();  // unbalanced: nothing
  EXPECT_EQ(list.UpdateCount(), 0);
  // Notifications are not held back by BeginUpdate. The two cnAdded come from the two Add calls,
  // and the one Delete gives cnDeleting followed by cnExtracting.
  const std::vector<TCollectionNotification> expected = {cnAdded, cnAdded, cnDeleting, cnExtracting};
  EXPECT_EQ(list.Notes, expected);
}

TEST(Collection, AssignCopiesItemsAndRefusesOtherClasses)
{
  TLoggedCollection a, b;
  static_cast<TNamedItem*>(a.Add())->Text = u"one";
  static_cast<TNamedItem*>(a.Add())->Text = u"two";
  b.Add();
  // The item b already had is replaced, not kept in front: the count is 2 afterwards, not 3.
  b.Assign(&a);
  ASSERT_EQ(b.Count(), 2);
  EXPECT_EQ(b.At(1)->Text, u"two");
  // Assigning a collection to itself must keep its items; clearing the target before copying would
  // lose them.
  b.Assign(&b);
  EXPECT_EQ(b.Count(), 2);
  TComponent notACollection(nullptr);
  EXPECT_THROW(b.Assign(&notACollection), EConvertError);
}

// ---------------------------------------------------------------------------
TEST(Actions, OneChangeReceiverToldOnlyOfRealChanges)
{
  // The counters outlive the list and the action: an action leaving its list
  // on destruction tells the list's receiver once more.
  int changes = 0, listChanges = 0, replaced = 0;
  // The list is declared before the action, so the action is destroyed first and can still leave a
  // living list.
  TActionList list(nullptr);
  TAction action(nullptr);
  action.SetActionList(&list);
  action.SetOnChange([&](TObject* ASender) {
    EXPECT_EQ(ASender, &action);
    ++replaced;
  });
  action.SetOnChange([&](TObject*) { ++changes; });  // replaces the first receiver
  list.OnChange = [&](TObject*) { ++listChanges; };
  action.SetCaption(u"&Bold");
  action.SetCaption(u"&Bold");
  action.SetEnabled(false);
  action.SetEnabled(false);
  action.SetChecked(true);
  action.SetHint(u"Bold text");
  action.SetImageIndex(3);
  action.SetShortCut(0x4042);
  action.SetVisible(false);
  EXPECT_EQ(replaced, 0);
  // Nine setter calls, but the second identical caption and the second SetEnabled(false) change
  // nothing, which leaves seven.
  EXPECT_EQ(changes, 7);
  EXPECT_EQ(listChanges, 7);
  action.SetOnChange(nullptr);
  EXPECT_FALSE(action.HasChangeReceiver());
  action.SetCaption(u"B");
  EXPECT_EQ(changes, 7);
}

// Several receivers (a ribbon button and a menu item showing the same
// action) are all told; each leaves alone, even while being told.
TEST(Actions, EveryChangeReceiverIsToldAndEachLeavesAlone)
{
  TAction action(nullptr);
  int button = 0, menu = 0, anonymous = 0;
  // Only the addresses serve as keys that tell the receivers apart; the values are not used.
  const int buttonKey = 0, menuKey = 0;
  action.AddChangeReceiver(&buttonKey, [&](TObject*) { ++button; });
  action.AddChangeReceiver(&menuKey, [&](TObject*) { ++menu; });
  // The receiver set here has a place of its own and does not replace the keyed ones.
  action.SetOnChange([&](TObject*) { ++anonymous; });
  action.SetChecked(true);
  EXPECT_EQ(button, 1);
  EXPECT_EQ(menu, 1);
  EXPECT_EQ(anonymous, 1);
  // Added again: the new event replaces the receiver's old one.
  action.AddChangeReceiver(&buttonKey, [&](TObject*) { button += 10; });
  action.SetChecked(false);
  EXPECT_EQ(button, 11);
  EXPECT_EQ(menu, 2);
  action.RemoveChangeReceiver(&buttonKey);
  action.SetCaption(u"Bold");
  EXPECT_EQ(button, 11);
  EXPECT_EQ(menu, 3);
  // A receiver that removes another while being told: the other is not told.
  action.AddChangeReceiver(&buttonKey, [&](TObject*) {
    ++button;
    // The button was removed and added again, so it now comes after the menu. In the next change
    // the menu is told first and reaches 4, then this call removes it for good.
    action.RemoveChangeReceiver(&menuKey);
  });
  action.SetCaption(u"Strong");
  EXPECT_EQ(menu, 4);  // told before the button removed it
  EXPECT_EQ(button, 12);
  action.SetCaption(u"Heavy");
  EXPECT_EQ(menu, 4);
  action.RemoveChangeReceiver(&buttonKey);
  action.SetOnChange(nullptr);
  EXPECT_FALSE(action.HasChangeReceiver());
}

TEST(Actions, ExecuteAsksTheListThenTheAction)
{
  TComponent form(nullptr);
  auto* list = new TActionList(&form);
  auto* act = new TAction(&form);
  act->SetActionList(list);
  std::vector<std::string> log;
  act->OnUpdate = [&](TObject*) { log.push_back("update"); };
  act->OnExecute = [&](TObject*) { log.push_back("own"); };
  struct TExecCase {
    bool Enabled;
    bool ListHandles;
    TActionListState State;
    bool Result;
    std::vector<std::string> Log;
  };
  const TExecCase cases[] = {
      {true, false, asNormal, true, {"update", "list", "own"}},
      {true, true, asNormal, true, {"update", "list"}},
      {false, false, asNormal, false, {"update"}},
      {true, false, asSuspended, false, {}},
  };
  // Execute calls OnUpdate first, then the list, then the action's own handler. A disabled action
  // stops after the update, a handling list stops the action's own handler, and a suspended list
  // stops everything, the update included.
  for (const TExecCase& c : cases) {
    log.clear();
    act->SetEnabled(c.Enabled);
    list->SetState(c.State);
    list->OnExecute = [&](TAction* A, bool& AHandled) {
      EXPECT_EQ(A, act);
      log.push_back("list");
      AHandled = c.ListHandles;
    };
    EXPECT_EQ(act->Execute(), c.Result);
    EXPECT_EQ(log, c.Log);
  }
  list->SetState(asNormal);
  list->OnExecute = nullptr;
  act->SetAutoCheck(true);
  // With AutoCheck on, each Execute flips the check mark, so two calls bring it back to unchecked.
  act->Execute();
  EXPECT_TRUE(act->Checked());
  act->Execute();
  EXPECT_FALSE(act->Checked());
}

TEST(Actions, GroupsKeepOneCheckedAndListsTrackTheirActions)
{
  TComponent form(nullptr);
  auto* list = new TActionList(&form);
  auto* left = new TAction(&form);
  auto* center = new TAction(&form);
  auto* other = new TAction(&form);
  left->SetName(u"AlignLeft");
  for (TAction* a : {left, center, other}) a->SetActionList(list);
  left->SetGroupIndex(1);
  center->SetGroupIndex(1);
  left->SetChecked(true);
  other->SetChecked(true);
  center->SetChecked(true);
  EXPECT_FALSE(left->Checked());
  // Only actions of the same nonzero group exclude each other; this one was given no group and
  // keeps its check mark.
  EXPECT_TRUE(other->Checked());
  EXPECT_EQ(list->FindAction(u"alignleft"), left);
  EXPECT_EQ(center->Index(), 1);

  delete center;  // leaves the list and the form
  EXPECT_EQ(list->ActionCount(), 2);
  // The list, left and other remain on the form.
  EXPECT_EQ(form.ComponentCount(), 3);
  other->SetActionList(nullptr);
  EXPECT_EQ(other->Index(), -1);
  EXPECT_EQ(list->ActionCount(), 1);

  // The list frees its actions with itself; the form's list shrinks.
  delete list;
  // Deleting the list also freed left, which was still in it. The action taken out beforehand
  // survives and is the only component left.
  EXPECT_EQ(form.ComponentCount(), 1);
  EXPECT_EQ(form.GetComponents(0), other);
}

// ---------------------------------------------------------------------------
class TRegTestComp : public TComponent {
 public:
  using TComponent::TComponent;
};
class TRegTestAction : public TAction {
 public:
  using TAction::TAction;
};

TEST(Registration, TablesKeepOrderAndRefuseDuplicates)
{
  // Other classes may be registered already, so later checks count from these sizes instead of
  // from zero.
  const size_t comps = RegisteredComponents().size();
  const size_t acts = RegisteredActions().size();
  RegisterComponents(u"Test Page",
                     {ComponentClass<TRegTestComp>(u"TRegTestCompA"), ComponentClass<TRegTestComp>(u"TRegTestCompB")});
  ASSERT_EQ(RegisteredComponents().size(), comps + 2);
  EXPECT_EQ(RegisteredComponents()[comps].ClassName, u"TRegTestCompA");
  EXPECT_EQ(RegisteredComponents()[comps + 1].Page, u"Test Page");
  // A name already taken (as component or action, ignoring case), a
  // duplicate inside one call, or a bad name: nothing of the call is kept.
  EXPECT_THROW(RegisterComponents(u"Test Page", {ComponentClass<TRegTestComp>(u"tregtestcompa")}), EComponentError);
  EXPECT_THROW(RegisterActions(u"Test Actions", {ComponentClass<TRegTestAction>(u"TRegTestActX"),
                                                 ComponentClass<TRegTestAction>(u"TRegTestActX")}),
               EComponentError);
  EXPECT_THROW(RegisterActions(u"Test Actions", {ComponentClass<TRegTestAction>(u"Not valid")}), EComponentError);
  // TRegTestActX was acceptable the first time it appeared in its call, yet it is not in the
  // table: a call registers all its classes or none.
  EXPECT_EQ(RegisteredActions().size(), acts);
  RegisterActions(u"Test Actions", {ComponentClass<TRegTestAction>(u"TRegTestActY")});
  EXPECT_EQ(RegisteredActions().back().Category, u"Test Actions");

  // A form builder makes registered classes by name.
  TComponent form(nullptr);
  TFormBuilder builder(&form);
  TComponent* made = builder.AddByClassName(u"TRegTestActY", u"Action1");
  // The cast proves that the name leads to the registered class and not just to some TAction.
  EXPECT_NE(dynamic_cast<TRegTestAction*>(made), nullptr);
  EXPECT_EQ(form.FindComponent(u"Action1"), made);
  builder.Finish();

  // Removal ignores case too, and it brings the action table back to its starting size without
  // touching the component table.
  UnRegisterActions({u"tregtestacty"});
  EXPECT_EQ(RegisteredActions().size(), acts);
  EXPECT_FALSE(FindComponentClass(u"TRegTestActY"));
  EXPECT_TRUE(FindComponentClass(u"TRegTestCompB"));
}

}  // namespace
