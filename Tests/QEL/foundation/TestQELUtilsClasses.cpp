// Index-object lists, list stack, areas, the debug collector and the small
// containers.
#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <vector>

#include "Platform/QELException.h"
#include "Platform/StringList.h"
#include "Platform/Strings.h"
#include "QEL/foundation/QELUtils.h"

namespace {

// ---- Index-object list ------------------------------------------------------------

class TItem : public TQELIndexObject {};

// Reads the number stored in each item, not its place in the list. Callers pass the items in their
// expected list order, so correct numbering reads 0, 1, 2 and so on. Items the list has freed must
// be left out, since each pointer is read.
std::vector<int32_t> Indexes(const std::vector<TItem*>& AItems)
{
  std::vector<int32_t> r;
  for (const TItem* i : AItems) r.push_back(i->GetIndex());
  return r;
}

using TIdx = std::vector<int32_t>;

TEST(QELIndexObjectList, EveryChangeRenumbers)
{
  TQELIndexObjectList list;
  // The list takes ownership of these raw pointers. An item outside any list has index -1, which
  // the next check confirms before the first Add.
  auto* a = new TItem;
  auto* b = new TItem;
  auto* c = new TItem;
  EXPECT_EQ(a->GetIndex(), -1);
  EXPECT_EQ(list.Add(a), 0);
  EXPECT_EQ(list.Add(b), 1);
  EXPECT_EQ(list.Add(c), 2);
  EXPECT_EQ(Indexes({a, b, c}), (TIdx{0, 1, 2}));

  list.Delete(0);  // frees a
  EXPECT_EQ(Indexes({b, c}), (TIdx{0, 1}));

  auto* d = new TItem;
  list.Insert(0, d);
  EXPECT_EQ(Indexes({d, b, c}), (TIdx{0, 1, 2}));

  // ExtractAt gives the item to the caller instead of freeing it, so the unique_ptr now owns b.
  // The item behind it, c, moves from 2 to 1.
  std::unique_ptr<TQELIndexObject> extracted = list.ExtractAt(1);
  EXPECT_EQ(extracted.get(), b);
  EXPECT_EQ(Indexes({d, c}), (TIdx{0, 1}));

  auto* e = new TItem;
  list.SetItems(0, e);  // frees d
  EXPECT_EQ(Indexes({e, c}), (TIdx{0, 1}));

  // Nothing is added or removed here, yet both items must swap their numbers.
  list.Exchange(0, 1);
  EXPECT_EQ(Indexes({c, e}), (TIdx{0, 1}));
}

// Changes at the end renumber nothing else; changes before the end still
// renumber what follows.
TEST(QELIndexObjectList, ChangesAtTheEndKeepEveryNumber)
{
  TQELIndexObjectList list;
  std::vector<TItem*> items;
  for (int i = 0; i < 6; ++i) {
    items.push_back(new TItem);
    // Calls the base class's Add by name, so the numbering has to work for that route too and not
    // just for the derived Add.
    list.TObjectList<TQELIndexObject>::Add(items.back());
  }
  EXPECT_EQ(Indexes({items[0], items[1], items[2], items[3], items[4], items[5]}), (TIdx{0, 1, 2, 3, 4, 5}));
  list.Delete(5);  // the last: frees it
  std::unique_ptr<TQELIndexObject> last = list.ExtractAt(4);
  EXPECT_EQ(Indexes({items[0], items[1], items[2], items[3]}), (TIdx{0, 1, 2, 3}));
  list.Delete(1);
  EXPECT_EQ(Indexes({items[0], items[2], items[3]}), (TIdx{0, 1, 2}));
  // Ownership goes back to the list. The item had number 4 before, but with two others deleted it
  // now lands at 3.
  list.TObjectList<TQELIndexObject>::Add(last.release());
  EXPECT_EQ(Indexes({items[0], items[2], items[3], items[4]}), (TIdx{0, 1, 2, 3}));
  // items[1] has pointed at a freed object since Delete(1). The assignment inside the call
  // replaces it before Indexes reads it again.
  list.Insert(1, items[1] = new TItem);
  EXPECT_EQ(Indexes({items[0], items[1], items[2], items[3], items[4]}), (TIdx{0, 1, 2, 3, 4}));
  list.Clear();
  EXPECT_EQ(list.Count(), 0);
}

TEST(QELIndexObjectList, UpdatingDefersRenumberingUntilCleared)
{
  TQELIndexObjectList list;
  auto* a = new TItem;
  auto* b = new TItem;
  auto* c = new TItem;
  list.Add(a);
  list.Add(b);
  list.Add(c);
  // While updating is on, removals leave the other numbers as they are: b and c keep 1 and 2
  // although they now sit at 0 and 1. The added d also gets 2, so numbers may repeat until
  // updating is switched off, which renumbers the whole list.
  list.SetUpdating(true);
  list.Delete(0);
  EXPECT_EQ(Indexes({b, c}), (TIdx{1, 2}));  // stale
  auto* d = new TItem;
  EXPECT_EQ(list.Add(d), 2);
  EXPECT_EQ(d->GetIndex(), 2);  // Add still numbers what it adds
  list.SetUpdating(false);
  EXPECT_EQ(Indexes({b, c, d}), (TIdx{0, 1, 2}));
}

TEST(QELIndexObjectList, ANonOwningListLeavesIndexesAlone)
{
  TItem a, b;
  // 7 is neither a position in this list nor the initial -1, so any renumbering by the list would
  // show. The items live on the stack and outside the list's scope, which is why the list must not
  // free them.
  a.SetIndex(7);
  {
    TQELIndexObjectList list(false);
    list.Add(&a);
    list.Add(&b);
    list.Delete(0);
    list.Reindex();
    list.SetUpdating(false);
    EXPECT_EQ(a.GetIndex(), 7);
    EXPECT_EQ(b.GetIndex(), -1);
  }  // frees neither
  EXPECT_EQ(b.GetIndex(), -1);
}

TEST(TListStack, ItemsCountFromTheBottom)
{
  TListStack stack;
  int x = 0, y = 0, z = 0;
  stack.Push(&x);
  stack.Push(&y);
  stack.Push(&z);
  // Index 0 is the first item pushed and the highest index is the top. Pop shortens the valid
  // range, so index 2 works here and raises afterwards.
  EXPECT_EQ(stack.GetItems(0), &x);
  EXPECT_EQ(stack.GetItems(2), &z);
  EXPECT_THROW(stack.GetItems(3), EListError);
  EXPECT_THROW(stack.GetItems(-1), EListError);
  stack.Pop();
  EXPECT_THROW(stack.GetItems(2), EListError);
}

// ---- Areas ------------------------------------------------------------------------

void SetEdges(TQELArea& AArea, double AX1, double AY1, double AX2, double AY2)
{
  AArea.SetX1(AX1);
  AArea.SetY1(AY1);
  AArea.SetX2(AX2);
  AArea.SetY2(AY2);
}

TEST(QELArea, EdgesAreInclusive)
{
  TQELArea a;
  // Both edges belong to the area, so 0 to 9 measures 9 - 0 + 1 = 10. Hit still compares with the
  // edges themselves: 9.5 is outside although it is less than the width.
  SetEdges(a, 0, 0, 9, 9);
  EXPECT_DOUBLE_EQ(a.Width(), 10);
  EXPECT_DOUBLE_EQ(a.Height(), 10);
  EXPECT_TRUE(a.Hit(9, 9));
  EXPECT_TRUE(a.Hit(0, 0));
  EXPECT_FALSE(a.Hit(9.5, 0));
  EXPECT_FALSE(a.Hit(0, -0.1));

  struct TCase {
    double Y1, Y2;
    TQELAreaHitResult HitY;
    bool HitAreaY;
  };
  // HitY says on which side a range lies, HitAreaY whether it touches the area at all. 5..20 and
  // 10..20 are both below, but only the first overlaps 0..9. A range that sticks out on both sides
  // is reported as above.
  const TCase cases[] = {
      {5, 20, aahrBelow, true},   {-1, 5, aahrAbove, true},   {2, 7, aahrInside, true},
      {-5, 20, aahrAbove, true},  // encloses the area
      {10, 20, aahrBelow, false}, {-5, -1, aahrAbove, false}, {9, 9, aahrInside, true},
  };
  for (const TCase& c : cases) {
    EXPECT_EQ(a.HitY(c.Y1, c.Y2), c.HitY) << c.Y1 << ".." << c.Y2;
    EXPECT_EQ(a.HitAreaY(c.Y1, c.Y2), c.HitAreaY) << c.Y1 << ".." << c.Y2;
  }
}

TEST(QELArea, SaveAndRestore)
{
  TQELArea a;
  EXPECT_THROW(a.Restore(), QELException);  // nothing saved yet
  SetEdges(a, 1, 2, 3, 4);
  a.Save();
  SetEdges(a, 10, 20, 30, 40);
  a.Restore();
  EXPECT_DOUBLE_EQ(a.GetX1(), 1);
  EXPECT_DOUBLE_EQ(a.GetY2(), 4);
  a.Save();  // a second save overwrites the first
  SetEdges(a, 0, 0, 0, 0);
  a.Restore();
  EXPECT_DOUBLE_EQ(a.GetX2(), 3);
}

TEST(QELClientArea, AreaEdgesPullTheClientEdgesInward)
{
  TQELClientArea a;
  // The outer edge moves the client edge only when it passes it: 5 pushes 2 up to 5, while 1
  // leaves 2 alone. The right side mirrors this, 40 pulling 50 in. Moving the outer edge back out
  // to 60 does not return the client edge to 50, so the order of the setters matters.
  a.SetCX1(2);
  a.SetX1(5);
  EXPECT_DOUBLE_EQ(a.GetCX1(), 5);
  a.SetCX1(2);
  a.SetX1(1);
  EXPECT_DOUBLE_EQ(a.GetCX1(), 2);

  a.SetCX2(50);
  a.SetX2(40);
  EXPECT_DOUBLE_EQ(a.GetCX2(), 40);
  a.SetX2(60);
  EXPECT_DOUBLE_EQ(a.GetCX2(), 40);

  a.SetCY1(0);
  a.SetY1(3);
  EXPECT_DOUBLE_EQ(a.GetCY1(), 3);
  a.SetCY2(100);
  a.SetY2(90);
  EXPECT_DOUBLE_EQ(a.GetCY2(), 90);

  TQELClientArea b;
  b.SetX1(0);
  b.SetX2(9);
  EXPECT_DOUBLE_EQ(b.Width(), 9);  // no +1, unlike the plain area
  // The page width comes from the client edges, 7 - 2 = 5, and leaves the outer edges 0 and 9 out
  // of account.
  b.SetCX1(2);
  b.SetCX2(7);
  EXPECT_DOUBLE_EQ(b.GetPageWidth(), 5);
}

TEST(QELClientArea, AssignSaveAndRestoreCarryAllEightEdges)
{
  TQELClientArea a, b;
  SetEdges(a, 0, 0, 100, 200);  // through the plain area's setters: client untouched
  a.SetCX1(10);
  a.SetCY1(20);
  a.SetCX2(90);
  a.SetCY2(180);
  b.Assign(&a);
  EXPECT_DOUBLE_EQ(b.GetX2(), 100);
  EXPECT_DOUBLE_EQ(b.GetCY2(), 180);

  TQELClientArea c;
  static_cast<TQELArea&>(c).Assign(static_cast<const TQELArea*>(&a));  // the area's Assign: four edges
  EXPECT_DOUBLE_EQ(c.GetY2(), 200);
  EXPECT_DOUBLE_EQ(c.GetCX2(), 0);

  a.Save();
  // This also pushes CX1 from 10 to 50, so Restore has to bring back a client edge that was never
  // set directly after the save.
  a.SetX1(50);
  a.SetCX2(60);
  a.Restore();
  EXPECT_DOUBLE_EQ(a.GetX1(), 0);
  EXPECT_DOUBLE_EQ(a.GetCX1(), 10);
  EXPECT_DOUBLE_EQ(a.GetCX2(), 90);

  // b itself was never saved, so Restore raises for it, through a base pointer just as for a plain
  // area.
  TQELArea* asArea = &b;
  EXPECT_THROW(asArea->Restore(), QELException);
}

// ---- Debug collector --------------------------------------------------------------

TEST(QELDebug, TextsRaiseTheEventWithTheirNumber)
{
  TQELDebug dbg;
  dbg.SetText1(u"silent");  // no event assigned: nothing happens
  std::vector<int32_t> events;
  // -1 cannot be a line count, so a later 2 proves that the handler ran and read the lines.
  int32_t linesSeen = -1;
  dbg.SetOnDebug([&](int32_t AValue) {
    events.push_back(AValue);
    linesSeen = dbg.GetLines()->Count();
  });
  dbg.SetText1(u"a");
  dbg.SetText2(u"b");
  dbg.SetText3(u"c");
  dbg.SetText4(u"d");
  dbg.AddLine(u"line 1");
  dbg.AddLine(u"line 2");
  dbg.ShowLines();
  // ShowLines raises the event with number 3, the same as SetText3, which explains the second 3 at
  // the end.
  EXPECT_EQ(events, (std::vector<int32_t>{1, 2, 3, 4, 3}));
  EXPECT_EQ(linesSeen, 2);  // the event sees the lines before they are cleared
  EXPECT_EQ(dbg.GetLines()->Count(), 0);
  EXPECT_EQ(dbg.Text(1), u"a");
  EXPECT_EQ(dbg.Text(4), u"d");
  EXPECT_EQ(dbg.Text(0), u"");
  EXPECT_EQ(dbg.Text(5), u"");
}

TEST(QELDebug, TheProcessWideCollectorIsOneObject)
{
  EXPECT_EQ(G_QELDebug.get(), &QELDebugInstance());
  // The collector is shared by the whole process and may already hold lines, so the check is
  // relative to the count found. The test empties it again at the end.
  const int32_t before = G_QELDebug->GetLines()->Count();
  G_QELDebug->AddLine(u"from a test");
  EXPECT_EQ((*G_QELDebug).GetLines()->Count(), before + 1);
  G_QELDebug->GetLines()->Clear();
}

// ---- Integer list -----------------------------------------------------------------

TEST(QELIntegerList, TextForm)
{
  TQELIntegerList list;
  // A gap between separators is stored as EmptyEntry. Writing the list back prints that marker as
  // an ordinary number, so the text does not return to its first form.
  list.SetAsString(u"1,,3");
  ASSERT_EQ(list.Count(), 3);
  EXPECT_EQ(list.GetItems(1), TQELIntegerList::EmptyEntry);
  EXPECT_EQ(list.GetAsString(), u"1,1879048192,3");

  struct TCase {
    const char16_t* Text;
    const char16_t* Back;
  };
  // A separator at the end adds no entry: "5," gives one item and "," gives one empty entry, not
  // two. Text that is not a number becomes 0, and a leading $ marks hexadecimal, so $10 is 16.
  const TCase cases[] = {
      {u"", u""}, {u"5,", u"5"}, {u"a,2", u"0,2"}, {u"-7,$10", u"-7,16"}, {u",", u"1879048192"},
  };
  for (const TCase& c : cases) {
    list.SetAsString(c.Text);
    EXPECT_EQ(list.GetAsString(), c.Back) << U8(c.Text);
  }
}

TEST(QELIntegerList, ItemsAndSizes)
{
  TQELIntegerList a, b;
  a.Add(4);
  // Pads with the given value up to the size, turning 4 into 4,9,9. It neither shrinks the list
  // nor touches existing items, as the next call shows.
  a.SetMinSize(3, 9);
  EXPECT_EQ(a.GetAsString(), u"4,9,9");
  a.SetMinSize(2, 1);  // already large enough
  EXPECT_EQ(a.Count(), 3);
  a.SetItems(1, -2);
  b.Add(100);
  b.Assign(a);
  EXPECT_EQ(b.GetAsString(), u"4,-2,9");
  EXPECT_THROW(b.GetItems(3), EListError);
  EXPECT_THROW(b.SetItems(-1, 0), EListError);
}

// ---- Parameter list ---------------------------------------------------------------

struct TParam {
  std::u16string Name, Value;
  // Compares name and value together, which lets whole vectors of parameters be checked in one
  // expectation.
  bool operator==(const TParam&) const = default;
};

std::vector<TParam> Params(const TQELParameterList& AList)
{
  std::vector<TParam> r;
  for (int32_t i = 0; i < AList.Count(); ++i) r.push_back({AList.GetItems(i)->GetParam(), AList.GetItems(i)->GetValue()});
  return r;
}

// GoogleTest finds this function by argument-dependent lookup and uses it to print readable
// parameters when an expectation fails.
void PrintTo(const TParam& AParam, std::ostream* AOut)
{
  *AOut << "{" << U8(AParam.Name) << ", " << U8(AParam.Value) << "}";
}

TEST(QELParameterList, AssignFieldParsesFieldInstructions)
{
  struct TCase {
    const char16_t* Instr;
    std::vector<TParam> Expected;
  };
  // The first word is the field's name and is not kept, so "PAGE" alone gives an empty list. A
  // plain token is stored as a value with an empty name, while \\* and \\@ become the name and
  // take the next token as their value, without its quotes.
  const TCase cases[] = {
      {u"MERGEFIELD Name \\* MERGEFORMAT", {{u"", u"Name"}, {u"*", u"MERGEFORMAT"}}},
      {u"DATE \\@ \"dd.MM.yyyy\"", {{u"@", u"dd.MM.yyyy"}}},
      // Other switches are dropped and their argument becomes a plain token.
      {u"MERGEFIELD \"First Name\" \\# 0.00", {{u"", u"First Name"}, {u"", u"0.00"}}},
      {u"MERGEFIELD  a   b ", {{u"", u"a"}, {u"", u"b"}}},
      {u"PAGE \\*Upper", {{u"*Upper", u""}}},  // a switch at the end has no value
      {u"PAGE", {}},
      {u"", {}},
  };
  for (const TCase& c : cases) {
    TQELParameterList list;
    list.AssignField(c.Instr);
    EXPECT_EQ(Params(list), c.Expected) << U8(c.Instr);
  }
}

TEST(QELParameterList, FindAnswersLowerCase)
{
  TQELParameterList list;
  list.AssignField(u"DATE \\@ \"dd.MM.yyyy\" \\* MERGEFORMAT");
  // Starts with old content so that both outcomes can be seen: a hit replaces it with the
  // lower-cased value, and a miss empties it.
  std::u16string v = u"stale";
  EXPECT_TRUE(list.Find(u"@", v));
  EXPECT_EQ(v, u"dd.mm.yyyy");
  EXPECT_TRUE(list.FindAsteriks(u"mergeFormat"));
  EXPECT_FALSE(list.FindAsteriks(u"Upper"));
  EXPECT_FALSE(list.Find(u"#", v));
  EXPECT_EQ(v, u"");
}

TEST(QELParameterList, AssignParsesParameterTexts)
{
  struct TCase {
    const char16_t* Text;
    std::vector<TParam> Expected;
  };
  // A parameter runs from one introducer to the next. Its name ends at the first separator, and
  // its value loses outer blanks and quotes, so ": x y " yields "x y".
  const TCase cases[] = {
      {u"\\*name:value \\*other: x y ", {{u"name", u"value"}, {u"other", u"x y"}}},
      {u"\"\\*a:1\"", {{u"a", u"1"}}},                            // surrounding quotes go first
      {u"\\\\*a:1 \\\\*b:2", {{u"a", u"1"}, {u"b", u"2"}}},         // the second introducer wins
      {u"\\*novalue \\*k:v", {{u"k", u"v"}}},                     // no separator: skipped
      {u"\\*:v \\* :w", {}},                                       // no name: skipped
      {u"junk \\*k:'q r'", {{u"k", u"q r"}}},                     // text before the first introducer is dropped
      {u"\\*url:http://x", {{u"url", u"http://x"}}},              // the first separator splits
      {u"no parameters", {}},
      {u"", {}},
  };
  for (const TCase& c : cases) {
    TQELParameterList list;
    list.Assign(c.Text);
    EXPECT_EQ(Params(list), c.Expected) << U8(c.Text);
  }
  TQELParameterList custom;
  // The new marks apply to the Assign that follows. The first value is cut from "1 ", so trimming
  // works with these marks too.
  custom.SetParamStart1(u"-");
  custom.SetParamStart2(u"");
  custom.SetValueSep(u"=");
  custom.Assign(u"-a=1 -b=2");
  EXPECT_EQ(Params(custom), (std::vector<TParam>{{u"a", u"1"}, {u"b", u"2"}}));
}

// ---- String dictionary ------------------------------------------------------------

TEST(QELStringDictionaryLC, KeysIgnoreCase)
{
  TQELStringDictionaryLC d;
  d.Add(u"Name", u"Value");
  // Caught by hand instead of with EXPECT_THROW so that the message can be checked. ADD_FAILURE
  // reports the case where nothing is thrown.
  try {
    d.Add(u"NAME", u"other");
    ADD_FAILURE() << "a duplicate key was accepted";
  } catch (const QELException& e) {
    EXPECT_EQ(e.Message(), u"Duplicate key");
  }
  EXPECT_TRUE(d.HasKey(u"nAmE"));
  EXPECT_EQ(d.GetItems(u"NAME"), u"Value");
  // A missing key reads as empty text and raises nothing, so HasKey is what tells it from a key
  // stored with an empty value.
  EXPECT_EQ(d.GetItems(u"missing"), u"");
  EXPECT_FALSE(d.HasKey(u"missing"));
  d.Add(u"\u00C4rger", u"x");  // non-ASCII keys fold too
  EXPECT_TRUE(d.HasKey(u"\u00E4RGER"));
  EXPECT_EQ(d.Count(), 2);
  d.Clear();
  EXPECT_EQ(d.Count(), 0);
  // Clear must forget the folded keys as well, or this Add would be refused as a duplicate.
  d.Add(u"name", u"again");
  EXPECT_EQ(d.GetItems(u"Name"), u"again");
}

}  // namespace
