// Borders, border groups, tab stops and shading.
#include "QEL/foundation/QELTabsBorders.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

#include "Platform/StringList.h"
#include "QEL/foundation/QELPAP.h"

namespace {

// Exercises paragraph borders, sets of four borders, tab stops and shading on small objects built
// in each test. The border tests move from one border to sets, then to the stack and the list that
// hold sets; they compare pointers as well as values, because some sets own their sides and others
// only point at them. The tab tests rest on two separate ideas: stops within 0.1 of each other
// compare equal, but sorting goes by exact position. Positions and Ascending flatten a tab list so
// that its whole order can be checked at once.
std::vector<double> Positions(const TQELTabStops& ATabs) {
  std::vector<double> r;
  for (int32_t i = 0; i < ATabs.Count(); ++i) r.push_back(ATabs.GetItems(i)->FPosition);
  return r;
}

// Uses a strict less-than between neighbours, so equal positions pass and a list of zero or one
// stop counts as ascending.
bool Ascending(const TQELTabStops& ATabs) {
  for (int32_t i = 1; i < ATabs.Count(); ++i)
    if (ATabs.GetItems(i)->FPosition < ATabs.GetItems(i - 1)->FPosition) return false;
  return true;
}

TEST(Border, StatesAndMargin) {
  TQELPAP pap;
  TQELPAPX papx(&pap);
  EXPECT_TRUE(papx.AddBorderTop()->Assigned());  // a single line

  TQELDocPropBorder zero;
  EXPECT_FALSE(zero.Assigned());
  EXPECT_EQ(zero.FStyle, stbNil);
  // Zeroed and cleared borders are both unassigned, but their styles differ: stbNil against
  // stbNone. DeleteNil in the sets test depends on that difference.
  TQELDocPropBorder cleared;
  cleared.Clear();
  EXPECT_FALSE(cleared.Assigned());
  EXPECT_EQ(cleared.FStyle, stbNone);
  EXPECT_EQ(cleared.FColor, 0xFF000000u);

  TQELDocPropBorder b;
  // The margin is width plus space, 0.5 + 4 = 4.5. FColor has red in its high byte and the TColor
  // form reverses the bytes, so 0x112233 reads as 0x332211.
  b.SetVals(0.5, 0x112233, stbDouble, 4);
  EXPECT_EQ(b.Margin(), 4.5);
  EXPECT_EQ(b.GetTColor(), 0x332211u);
  b.SetTColor(0x0000FF);
  EXPECT_EQ(b.FColor, 0xFF0000u);
  b.ColorRGB(1, 2, 3);
  EXPECT_EQ(b.FColor, 0x010203u);

  auto copy = b.Copy();
  EXPECT_TRUE(copy->Equal(&b));
  EXPECT_TRUE(b.Equal(copy.get()));
  // Changing only the copy must break equality; if both shared their values, this would still
  // compare equal.
  static_cast<TQELDocPropBorder*>(copy.get())->_FSpace = 1;
  EXPECT_FALSE(copy->Equal(&b));
  TQELPAPXShade shade;
  EXPECT_FALSE(b.Equal(&shade));
  EXPECT_FALSE(b.Equal(nullptr));
}

TEST(Border, DebugListing) {
  TQELDocPropBorder b;
  b.SetVals(1.5, 0xFF00, stbDotted, 2);
  TStringList list;
  b.GetDebugList(u"Border", &list, u"> ");
  ASSERT_EQ(list.Count(), 5);
  EXPECT_EQ(list[0], u"> *** Border ***");
  EXPECT_EQ(list[1], u">   Width: 1.5");
  EXPECT_EQ(list[2], u">   Color: 0000FF00");
  EXPECT_EQ(list[3], u">   Style: Dotted");
  EXPECT_EQ(list[4], u">   Space: 2.0");
}

TEST(Borders, OwningSetsAndDeleteNil) {
  // With these flags all four sides exist from the start. The set built with (false, true) below
  // starts empty and gets its own sides from Assign.
  TQELDocPropBorders owning(true, false);
  EXPECT_TRUE(owning.AllAssigned());
  EXPECT_TRUE(owning.AllEqual());  // four zeroed borders
  owning.FTop->FWidth = 1;
  EXPECT_FALSE(owning.AllEqual());
  owning.FRight->Clear();  // stbNone is kept by DeleteNil
  // The style decides, not the width: the top side has width 1 but still stbNil, so it goes, while
  // the cleared right side stays.
  owning.DeleteNil();
  EXPECT_EQ(owning.FLeft, nullptr);
  EXPECT_EQ(owning.FTop, nullptr);
  EXPECT_NE(owning.FRight, nullptr);
  EXPECT_EQ(owning.FBottom, nullptr);
  EXPECT_FALSE(owning.AllEqual());  // sides missing

  TQELDocPropBorders copy(false, true);
  EXPECT_FALSE(copy.Assigned());
  copy.Assign(&owning);
  EXPECT_TRUE(copy.Assigned());
  EXPECT_NE(copy.FRight, owning.FRight);
  EXPECT_EQ(copy.FRight->FStyle, stbNone);
}

TEST(Borders, APointingSetNeverFreesWhatItPointsAt) {
  TQELPAP pap;
  TQELPAPX papx(&pap);
  papx.AddBorderLeft()->FWidth = 2;
  {
    TQELDocPropBorders view(false, false);
    papx.GetBorders(&view);
    EXPECT_EQ(view.FLeft, papx.GetBorderLeft());
    EXPECT_EQ(view.FTop, nullptr);
    view.Clear();  // forgets, does not free
    EXPECT_EQ(view.FLeft, nullptr);
    // Filled again so that the view points at a live border when the scope ends. The read after
    // the scope then shows whether its destructor left that border alone.
    papx.GetBorders(&view);
  }
  EXPECT_EQ(papx.GetBorderLeft()->FWidth, 2);  // still alive (ASan would tell)
}

TEST(Borders, StackPushesCopies) {
  TQELDocPropBorders set(true, false);
  set.FLeft->FWidth = 3;
  TQELDocPropBordersStack stack;
  stack.Push(&set);
  // Changed after the push, so the stack must still hold 3, and Pop must overwrite this 7 with it.
  set.FLeft->FWidth = 7;
  EXPECT_EQ(stack.Peek()->FLeft->FWidth, 3);
  stack.Pop(&set);
  EXPECT_EQ(set.FLeft->FWidth, 3);
  EXPECT_EQ(stack.Count(), 0);
  stack.Pop(&set);  // empty: nothing happens
  EXPECT_EQ(stack.Peek(), nullptr);
}

TEST(Borders, ListStartsANewSetWhenTheLastIsFull) {
  TQELDocPropBordersList list;
  // An empty list answers true as well, so the same test tells an Add to open a set both at the
  // start and after four sides are filled.
  EXPECT_TRUE(list.LastAllAssigned());
  TQELDocPropBorder* top = list.AddTop();
  EXPECT_EQ(list.Count(), 1);
  EXPECT_EQ(list.GetLastAdded(), top);
  list.AddLeft();
  list.AddRight();
  EXPECT_FALSE(list.LastAllAssigned());
  TQELDocPropBorder* bottom = list.AddBottom();
  EXPECT_EQ(list.GetLastAdded(), bottom);
  EXPECT_TRUE(list.LastAllAssigned());
  list.AddLeft();
  EXPECT_EQ(list.Count(), 2);

  TQELDocPropBordersList fresh;
  TQELDocPropBorder* added = fresh.GetLastAdded();  // makes a set with a top side
  EXPECT_EQ(fresh.Count(), 1);
  EXPECT_EQ(fresh.Last()->FTop, added);

  TQELDocPropBordersList copy;
  copy.Assign(&list);
  EXPECT_EQ(copy.Count(), 2);
  EXPECT_NE(copy.GetItems(0)->FTop, list.GetItems(0)->FTop);
  EXPECT_TRUE(copy.GetItems(0)->AllAssigned());

  // Removing the set that holds the last border forgets it.
  list.Delete(1);
  TQELDocPropBorder* last = list.GetLastAdded();  // a fresh set with its top side
  EXPECT_EQ(list.Count(), 2);
  EXPECT_EQ(last, list.Last()->FTop);
  // The deleted set held only a left side, so a null left side here shows that the set is new.
  EXPECT_EQ(list.Last()->FLeft, nullptr);
}

TEST(TabStops, NearPositionsCompareEqualButSortByExactPosition) {
  TQELTabStops tabs;
  tabs.Add(72, atsaLeft, atslNone);
  tabs.Add(36, atsaLeft, atslNone);
  tabs.Add(36.05, atsaLeft, atslNone);
  EXPECT_EQ(Positions(tabs), (std::vector<double>{36, 36.05, 72}));
  // 36.05 is nearer to 36.08, but the search takes the first stop in range, not the closest. 36.2
  // is 0.15 from the nearest stop and misses.
  EXPECT_EQ(tabs.Find(36.08), 0);  // the first stop within 0.1
  EXPECT_EQ(tabs.Find(36.2), -1);
  EXPECT_EQ(tabs.GetItems(0)->FParent, &tabs);

  // Add(ATab) appends without sorting.
  TQELTabStop stray;
  stray.FPosition = 10;
  tabs.Add(&stray);
  EXPECT_EQ(tabs.Last()->FPosition, 10);
  EXPECT_FALSE(Ascending(tabs));
  tabs.Sort();
  EXPECT_EQ(Positions(tabs), (std::vector<double>{10, 36, 36.05, 72}));

  // Insert puts the stop at the given index without sorting, so 99 sits between 10 and 36 until it
  // is deleted.
  tabs.Insert(1)->FPosition = 99;
  EXPECT_EQ(tabs.GetItems(1)->FPosition, 99);
  tabs.Delete(1);
  EXPECT_THROW(tabs.Insert(9), EListError);
  EXPECT_EQ(tabs.Count(), 4);
}

TEST(TabStops, EqualAndAssign) {
  TQELTabStops a;
  a.Add(std::vector<double>{100, 50});
  a.Add(20, atsaRight, atslDot);
  TQELTabStops b;
  b.Assign(&a);
  EXPECT_EQ(Positions(b), (std::vector<double>{20, 50, 100}));
  EXPECT_EQ(b.GetItems(0)->FAlignment, atsaRight);
  EXPECT_EQ(b.GetItems(0)->FLeader, atslDot);
  EXPECT_EQ(b.GetItems(0)->FParent, &b);
  EXPECT_FALSE(a.Equal(&b));
  EXPECT_FALSE(a.Equal(&a));

  TQELTabStop t1, t2;
  t1.FPosition = 10;
  // A gap of 0.09 is inside the 0.1 tolerance. The leader has no tolerance and must match.
  t2.FPosition = 10.09;
  EXPECT_TRUE(t1.Equal(&t2));
  t2.FLeader = atslHyphen;
  EXPECT_FALSE(t1.Equal(&t2));
}

TEST(TabStops, ThousandsOfNearEqualPositionsSortCleanly) {
  // Positions a few hundredths apart: "equal within 0.1" chains across
  // all of them, which no sort may use as its ordering.
  std::mt19937 rng(20240611);
  std::uniform_real_distribution<double> pos(100.0, 101.0);
  std::vector<double> values;
  for (int i = 0; i < 4000; ++i) values.push_back(pos(rng));
  // Both odd values arrive last, so sorting has to carry -5 to the front and keep NaN behind all
  // numbers.
  values.push_back(std::numeric_limits<double>::quiet_NaN());
  values.push_back(-5);

  // The same values take three routes: sorted while adding, appended and then sorted, and copied
  // by Assign.
  TQELTabStops added;
  for (double v : values) added.Add(v, atsaLeft, atslNone);
  ASSERT_EQ(added.Count(), int32_t(values.size()));
  EXPECT_EQ(added.GetItems(0)->FPosition, -5);
  EXPECT_TRUE(std::isnan(added.Last()->FPosition));

  TQELTabStops unsorted;
  for (double v : values) {
    TQELTabStop t;
    t.FPosition = v;
    unsorted.Add(&t);
  }
  unsorted.Sort();
  TQELTabStops assigned;
  assigned.Assign(&unsorted);

  for (const TQELTabStops* tabs : {&added, &unsorted, &assigned}) {
    // Stops before the last entry, which is the NaN: any comparison with it is false and would
    // fail the assertion. With 4002 stops, i ends at 4000.
    for (int32_t i = 1; i + 1 < tabs->Count(); ++i)
      ASSERT_LE(tabs->GetItems(i - 1)->FPosition, tabs->GetItems(i)->FPosition) << i;
    EXPECT_EQ(Positions(*tabs).size(), values.size());
  }
  EXPECT_GE(added.Find(100.5), 0);
}

TEST(Shade, EqualUsesThemeColours) {
  TQELPAPXShade a, b;
  EXPECT_TRUE(a.Equal(&b));
  // Only the tint differs, so equality has to look beyond the plain colour value.
  b.FFill.Tint = 10;
  EXPECT_FALSE(a.Equal(&b));
  a.Assign(&b);
  EXPECT_TRUE(a.Equal(&b));
  TQELDocPropBorder border;
  EXPECT_FALSE(a.Equal(&border));

  TQELThemeColor x{0x10, atctAccent1, 1, 2};
  TQELThemeColor y = x;
  EXPECT_TRUE(ThemeColorEqual(x, y));
  y.ThemeColor = atctAccent2;
  EXPECT_FALSE(ThemeColorEqual(x, y));
}

}  // namespace
