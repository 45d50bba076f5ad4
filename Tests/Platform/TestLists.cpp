/*
 * Exercises the owning object list, the integer list and the pointer stack through their public
 * calls. The object-list tests share an item type whose static counter rises on construction and
 * falls on destruction. Their fixture zeroes that counter before a test and expects zero after it,
 * so a leak or a double free shows even where the body checks nothing. A recording subclass
 * overrides the notification hook to log what the list reports and in which order.
 */
#include "Platform/Lists.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

struct TCounted : TObject {
  static int Alive;
  int Value;
  explicit TCounted(int AValue = 0) : Value(AValue) { ++Alive; }
  ~TCounted() override { --Alive; }
};
int TCounted::Alive = 0;

// Records every notification the list sends.
class TRecordingList : public TObjectList<TCounted> {
 public:
  using TObjectList<TCounted>::TObjectList;
  std::vector<std::pair<TCounted*, TListNotification>> Log;

 protected:
  void Notify(TCounted* AItem, TListNotification AAction) override { Log.emplace_back(AItem, AAction); }
};

class ObjectListTest : public ::testing::Test {
 protected:
  void SetUp() override { TCounted::Alive = 0; }
  // Runs after the locals of the test body are destroyed, so lists and owners declared there have
  // already let go of their items.
  void TearDown() override { EXPECT_EQ(TCounted::Alive, 0) << "objects leaked or freed twice"; }
};

TEST_F(ObjectListTest, OwningListFreesOnEveryWayOut)
{
  {
    TObjectList<TCounted> list;
    for (int i = 0; i < 5; ++i) list.Add(new TCounted(i));
    list.Add(std::make_unique<TCounted>(5));
    EXPECT_EQ(TCounted::Alive, 6);
    // Frees value 0; value 1 then stands at index 0, and Remove frees it and returns that index.
    // Six less two leaves four.
    list.Delete(0);
    EXPECT_EQ(list.Remove(list[0]), 0);
    EXPECT_EQ(TCounted::Alive, 4);
    list.SetItems(0, new TCounted(9));  // replaced item is freed
    EXPECT_EQ(TCounted::Alive, 4);
    list.SetItems(0, list[0]);  // same item again: nothing freed
    EXPECT_EQ(list[0]->Value, 9);
    // The item leaves the list but stays alive in the unique_ptr, so the list holds three while
    // four objects exist.
    std::unique_ptr<TCounted> taken = list.Extract(list[1]);
    EXPECT_EQ(TCounted::Alive, 4);
    EXPECT_EQ(list.Count(), 3);
    // An item that is not in the list gives -1 and is not freed; the unique_ptr still owns it.
    EXPECT_EQ(list.Remove(taken.get()), -1);
  }
  EXPECT_EQ(TCounted::Alive, 0);
}

TEST_F(ObjectListTest, NonOwningListNeverFrees)
{
  std::vector<std::unique_ptr<TCounted>> owner;
  for (int i = 0; i < 3; ++i) owner.push_back(std::make_unique<TCounted>(i));
  {
    TObjectList<TCounted> list(false);
    for (auto& p : owner) list.Add(p.get());
    list.Delete(0);
    list.SetItems(0, owner[0].get());
    list.Clear();
    // Leaves one item in the list, so its destructor too must spare what it does not own.
    list.Add(owner[2].get());
  }
  EXPECT_EQ(TCounted::Alive, 3);
}

TEST_F(ObjectListTest, BadIndexRaisesAndLeavesNoLeak)
{
  TObjectList<TCounted> list;
  list.Add(new TCounted);
  try {
    list.GetItems(5);
    FAIL();
  } catch (const EListError& e) {
    EXPECT_EQ(e.Message(), u"List index out of bounds (5)");
  }
  EXPECT_THROW(list.Delete(-1), EListError);
  EXPECT_THROW((void)list.ExtractAt(1), EListError);
  EXPECT_THROW(list.Move(0, 1), EListError);
  // The unique_ptr form frees the item when the index is refused.
  EXPECT_THROW(list.Insert(3, std::make_unique<TCounted>()), EListError);
  // The first item outlived every refused call.
  EXPECT_EQ(TCounted::Alive, 1);
  TObjectList<TCounted> empty;
  EXPECT_THROW(empty.Last(), EListError);
}

TEST_F(ObjectListTest, NotifiesAfterEachChange)
{
  TRecordingList list;
  auto* a = new TCounted(1);
  auto* b = new TCounted(2);
  list.Add(a);
  list.Insert(0, b);
  std::unique_ptr<TCounted> x = list.ExtractAt(0);
  // Release is needed because the list owns what it is given; an x that kept the pointer would
  // free it a second time.
  list.Add(x.release());
  // Created while a is still alive, so the two cannot share an address and the log stays
  // unambiguous.
  auto* c = new TCounted(3);
  list.SetItems(0, c);  // frees a
  // Cleared by hand, since a virtual call from the base destructor no longer reaches the recording
  // override. Items are reported from the end: b, then c.
  list.Clear();
  const std::vector<std::pair<TCounted*, TListNotification>> expected = {
      {a, lnAdded}, {b, lnAdded}, {b, lnExtracted}, {b, lnAdded},
      {a, lnDeleted}, {c, lnAdded}, {b, lnDeleted}, {c, lnDeleted}};
  EXPECT_EQ(list.Log, expected);
}

TEST_F(ObjectListTest, MoveExchangeAndStableSort)
{
  TObjectList<TCounted> list;
  for (int v : {3, 1, 2, 1, 3, 0}) list.Add(new TCounted(v));
  std::vector<TCounted*> before;
  for (const auto& p : list) before.push_back(p.get());
  list.Sort([](const TCounted* a, const TCounted* b) { return a->Value < b->Value; });
  // Equal values keep their order.
  std::vector<TCounted*> expected = {before[5], before[1], before[3], before[2], before[0], before[4]};
  for (int i = 0; i < list.Count(); ++i) EXPECT_EQ(list[i], expected[size_t(i)]) << i;
  // The order 0 1 1 2 3 3 becomes 1 1 2 3 3 0, the others sliding down; Exchange then swaps only
  // the two ends.
  list.Move(0, 5);
  EXPECT_EQ(list.Last(), before[5]);
  EXPECT_EQ(list.First(), before[1]);
  list.Exchange(0, 5);
  EXPECT_EQ(list.First(), before[5]);
  EXPECT_EQ(list.IndexOf(before[1]), 5);
}

TEST(IntPtrList, BasicsAndBounds)
{
  TIntPtrList list;
  EXPECT_EQ(list.Add(10), 0);
  list.Add(30);
  list.Insert(1, 20);
  // An index equal to the count appends; only a larger one is refused, as with 5 for three items
  // below.
  list.Insert(3, 40);
  list.Put(0, 5);
  EXPECT_EQ(list.Count(), 4);
  EXPECT_EQ(list.Get(0), 5);
  EXPECT_EQ(list.Get(3), 40);
  EXPECT_EQ(list.IndexOf(30), 2);
  EXPECT_EQ(list.IndexOf(99), -1);
  list.Delete(0);
  EXPECT_EQ(list.Get(0), 20);
  EXPECT_THROW(list.Get(3), EListError);
  EXPECT_THROW(list.Insert(5, 1), EListError);
  EXPECT_THROW(list.Put(-1, 1), EListError);
  EXPECT_THROW(list.Delete(3), EListError);
}

TEST(PtrStack, PushPopPeek)
{
  TPtrStack stack;
  int a = 0, b = 0;
  // An empty stack answers null, where the lists raise.
  EXPECT_EQ(stack.Pop(), nullptr);
  EXPECT_EQ(stack.Peek(), nullptr);
  stack.Push(&a);
  EXPECT_EQ(stack.Push(&b), &b);
  EXPECT_TRUE(stack.AtLeast(2));
  EXPECT_FALSE(stack.AtLeast(3));
  EXPECT_EQ(stack.Peek(), &b);
  EXPECT_EQ(stack.Pop(), &b);
  EXPECT_EQ(stack.Pop(), &a);
  EXPECT_EQ(stack.Pop(), nullptr);
  EXPECT_EQ(stack.Count(), 0);
}

}  // namespace
