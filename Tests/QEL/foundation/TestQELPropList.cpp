// Property lists: order, lookup, the whole-list operations and the value
// ownership rules, seen through the character and paragraph kinds.
#include "QEL/foundation/QELPropList.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "Platform/QELException.h"
#include "QEL/foundation/QELCHP.h"
#include "QEL/foundation/QELPAP.h"
#include "QEL/foundation/QELRevisionData.h"
#include "QEL/foundation/QELStyles.h"
#include "QEL/foundation/QELTabsBorders.h"

namespace {

// Returns the text of the QELException thrown by the callback, so a test can compare the exact
// message. The fixed marker comes back when nothing is thrown, which turns a missing error into a
// plain string mismatch.
std::u16string MessageOf(const std::function<void()>& AFn) {
  try {
    AFn();
  } catch (const QELException& e) {
    return e.Message();
  }
  return u"<no exception>";
}

// Reads the ids by index and does not sort them, so comparing the result with a literal vector
// checks the stored order as well as the content.
std::vector<int32_t> Ids(const TQELPropList& AList) {
  std::vector<int32_t> r;
  for (int32_t i = 0; i < AList.Count(); ++i) r.push_back(AList.GetItems(i)->Id);
  return r;
}

// The sets built in the tests point at these records, which answer for properties a set does not
// hold, so the records must outlive the sets. gtest makes a new fixture for each test, so a change
// such as FBold = true stays within one test.
class PropListTest : public ::testing::Test {
 protected:
  TQELCHP FCHP;
  TQELPAP FPAP;
};

TEST_F(PropListTest, KeepsItemsSortedAndFindsByBinarySearch) {
  TQELCHPX x(&FCHP);
  // Added as 5, 1, 3 and stored as 1, 3, 5, so id 3 is found at index 1. The failed lookups cover
  // a gap between ids, a value below the first and one above the last.
  x.AddBoolean(5, true);
  x.AddBoolean(1, true);
  x.AddBoolean(3, false);
  EXPECT_EQ(Ids(x), (std::vector<int32_t>{1, 3, 5}));
  EXPECT_EQ(x.Find(3), 1);
  EXPECT_EQ(x.Find(4), -1);
  EXPECT_EQ(x.Find(0), -1);
  EXPECT_EQ(x.Find(6), -1);

  // Add never checks for the id; SetAs replaces.
  x.AddBoolean(1, false);
  // The second item with id 1 raises the count from 3 to 4, while writing id 5 again leaves it at
  // 4.
  EXPECT_EQ(x.Count(), 4);
  x.SetAsBoolean(5, false);
  EXPECT_EQ(x.Count(), 4);
  EXPECT_FALSE(x.GetAsBoolean(5));

  // Many ids in descending order still end up ascending.
  TQELCHPX y(&FCHP);
  // Going down, each new id belongs in front of those already stored. The range has no gaps, so an
  // id's index must equal its distance from zociBold.
  for (int32_t id = zocihAnsi; id >= zociBold; --id) y.AddEmpty(id);
  for (int32_t i = 1; i < y.Count(); ++i) EXPECT_LT(y.GetItems(i - 1)->Id, y.GetItems(i)->Id);
  for (int32_t id = zociBold; id <= zocihAnsi; ++id) EXPECT_EQ(y.Find(id), id - zociBold);
}

TEST_F(PropListTest, ReadersAnswerDefaultsForMissingIdsAndGetValueReportsPresence) {
  TQELCHPX x(&FCHP);
  // A missing id and a stored False or 0 look the same through these readers. Code that has to
  // tell them apart needs GetValue or Find.
  EXPECT_FALSE(x.GetAsBoolean(zociBold));
  EXPECT_EQ(x.GetAsInteger(zociColor), 0);
  EXPECT_EQ(x.GetAsFloat(zociSize), 0.0);
  EXPECT_EQ(x.GetAsString(zociFontName), u"");
  EXPECT_EQ(x.GetAsObject(zociStyle), nullptr);
  EXPECT_EQ(x.GetAsProp(zociBold), nullptr);

  // The starting values differ from the readers' defaults, so a write after a failed lookup would
  // show.
  int32_t i = 7;
  double d = 7;
  bool b = true;
  uint32_t u = 7;
  std::u16string s = u"keep";
  EXPECT_FALSE(x.GetValue(zociColor, i));
  EXPECT_FALSE(x.GetValue(zociSize, d));
  EXPECT_FALSE(x.GetValue(zociBold, b));
  EXPECT_FALSE(x.GetValue(zociColor, u));
  EXPECT_FALSE(x.GetValue(zociFontName, s));
  EXPECT_EQ(i, 7);
  EXPECT_EQ(d, 7);
  EXPECT_TRUE(b);
  EXPECT_EQ(u, 7u);
  EXPECT_EQ(s, u"");  // the string form empties its argument

  // The value goes in as a negative int32_t and comes out through the uint32_t overload with the
  // same 32 bits.
  x.AddInteger(zociColor, int32_t(0xFF000000));
  x.AddString(zociFontName, u"Courier");
  x.AddString(zociEastAsia, u"");
  EXPECT_TRUE(x.GetValue(zociColor, u));
  EXPECT_EQ(u, 0xFF000000u);
  EXPECT_TRUE(x.GetValue(zociFontName, s));
  EXPECT_EQ(s, u"Courier");
  // ValInt on a string item gives its length, 7 for Courier, so an item that is present can still
  // answer 0 when its string is empty.
  EXPECT_EQ(x.GetAsProp(zociFontName)->ValInt(), 7);  // a string item's count
  EXPECT_EQ(x.GetAsProp(zociEastAsia)->ValInt(), 0);
  EXPECT_EQ(x.GetValueType(x.Find(zociFontName)), zocitString);
  EXPECT_EQ(x.GetValueType(x.Find(zociColor)), zocitInteger);
}

TEST_F(PropListTest, IndexAccessChecksTheIndex) {
  TQELCHPX x(&FCHP);
  x.AddFloat(zociSize, 12);
  // With one item only index 0 is valid; 1 and -1 test both sides of the range, once through a
  // getter and once through a setter.
  EXPECT_THROW(x.GetItems(1), EListError);
  EXPECT_THROW(x.SetFloatVal(-1, 3), EListError);
  x.SetFloatVal(0, 14);
  EXPECT_EQ(x.GetFloatVal(0), 14);
  // Writing by index does not hold the item to the type of its id: the size item held a float and
  // now holds a string.
  x.SetString(0, u"now a string");
  EXPECT_EQ(x.GetString(0), u"now a string");
}

TEST_F(PropListTest, EqualFollowsTheValueRules) {
  // One row of the table: fill loads two fresh sets and equal is the expected answer. The first
  // row fixes an edge case, that two empty sets do not count as equal.
  struct Case {
    const char* name;
    std::function<void(TQELPAPX&, TQELPAPX&)> fill;
    bool equal;
  };
  const std::vector<Case> cases = {
      {"two empty lists", [](TQELPAPX&, TQELPAPX&) {}, false},
      {"float within 1e-5",
       [](TQELPAPX& a, TQELPAPX& b) {
         // The difference is 0.000009, inside the tolerance of 0.00001. The next row differs by
         // 0.00002 and falls outside it.
         a.AddFloat(zopiIndentLeft, 1.0);
         b.AddFloat(zopiIndentLeft, 1.000009);
       },
       true},
      {"float beyond 1e-5",
       [](TQELPAPX& a, TQELPAPX& b) {
         a.AddFloat(zopiIndentLeft, 1.0);
         b.AddFloat(zopiIndentLeft, 1.00002);
       },
       false},
      {"different ids",
       [](TQELPAPX& a, TQELPAPX& b) {
         a.AddFloat(zopiIndentLeft, 1.0);
         b.AddFloat(zopiIndentRight, 1.0);
       },
       false},
      {"different counts",
       [](TQELPAPX& a, TQELPAPX& b) {
         a.AddFloat(zopiIndentLeft, 1.0);
         b.AddFloat(zopiIndentLeft, 1.0);
         b.AddBoolean(zopiKeepNext, true);
       },
       false},
      {"boolean True and toggled integer 1",
       [](TQELPAPX& a, TQELPAPX& b) {
         // One side stores a bool and the other the int32_t 1, so the values are compared by
         // meaning and not by the stored type.
         a.AddBoolean(zopiKeepNext, true);
         b.Toggle(zopiKeepNext);
       },
       true},
      {"equal borders",
       [](TQELPAPX& a, TQELPAPX& b) {
         // Two separate border objects with the same width are equal, so borders are compared by
         // content and not by address.
         a.AddBorderTop()->FWidth = 2;
         b.AddBorderTop()->FWidth = 2;
       },
       true},
      {"different borders",
       [](TQELPAPX& a, TQELPAPX& b) {
         a.AddBorderTop()->FWidth = 2;
         b.AddBorderTop()->FWidth = 3;
       },
       false},
      {"the same tab stops",
       [](TQELPAPX& a, TQELPAPX& b) {
         // The stops match in every argument, so the answer comes from the kind of value: tab
         // stops make the sets unequal, and so does shading in the next row.
         a.AddTabStops()->Add(36, atsaLeft, atslNone);
         b.AddTabStops()->Add(36, atsaLeft, atslNone);
       },
       false},
      {"equal shading",
       [](TQELPAPX& a, TQELPAPX& b) {
         a.AddShade();
         b.AddShade();
       },
       false},
  };
  for (const Case& c : cases) {
    // New sets for each row keep one case's items out of the next. The name is printed because a
    // failure reports the same line for every row.
    TQELPAPX a(&FPAP), b(&FPAP);
    c.fill(a, b);
    EXPECT_EQ(a.Equal(&b), c.equal) << c.name;
  }

  TQELPAPX tabs(&FPAP);
  tabs.AddTabStops()->Add(36, atsaLeft, atslNone);
  EXPECT_FALSE(tabs.Equal(&tabs));  // not even with itself

  TQELCHPX s1(&FCHP), s2(&FCHP);
  s1.SetFontName(u"Arial");
  s2.SetFontName(u"Arial");
  EXPECT_TRUE(s1.Equal(&s2));
  // Strings must match in case here, unlike style ids, which Assign matches without regard to
  // case.
  s2.SetFontName(u"arial");
  EXPECT_FALSE(s1.Equal(&s2));

  TQELCHPX u1(&FCHP), u2(&FCHP);
  // Both sets get the item so that count and id agree and the values themselves are compared. Id
  // 99 has no known kind, and Equal then throws instead of answering.
  u1.AddInteger(99, 1);
  u2.AddInteger(99, 1);
  EXPECT_EQ(MessageOf([&] { u1.Equal(&u2); }), u"Unhandled prop value");
}

TEST_F(PropListTest, ToggleRemovesOrStoresIntegerOne) {
  // The record says bold and the set says not bold, so once the item is gone GetBold can return
  // True only by falling back to the record.
  FCHP.FBold = true;
  TQELCHPX x(&FCHP);
  x.SetBold(false);
  x.Toggle(zociBold);  // present (whatever its value): removed
  EXPECT_EQ(x.Find(zociBold), -1);
  EXPECT_TRUE(x.GetBold());  // the resolved record answers again

  x.Toggle(zociItalic);  // absent: the integer 1, read as True
  const TQELPropItem* p = x.GetAsProp(zociItalic);
  ASSERT_NE(p, nullptr);
  // Toggle stores an integer under a boolean id, so boolean readers must accept both types. The
  // checks below read it by property, by id and by index, and then through Merge into the record.
  EXPECT_TRUE(std::holds_alternative<int32_t>(p->Value));
  EXPECT_EQ(p->ValInt(), 1);
  EXPECT_TRUE(x.GetItalic());
  EXPECT_TRUE(x.GetAsBoolean(zociItalic));
  EXPECT_TRUE(x.BoolValue(x.Find(zociItalic)));
  EXPECT_TRUE(x.GetChpxAsBoolean(zociItalic));
  FCHP.Merge(&x);
  EXPECT_TRUE(FCHP.FItalic);

  // An integer id and a string id are both refused although neither is in the set, so the kind of
  // the id decides and not a stored value.
  EXPECT_EQ(MessageOf([&] { x.Toggle(zociColor); }), u"Can not toggle this type");
  EXPECT_EQ(MessageOf([&] { x.Toggle(zociFontName); }), u"Can not toggle this type");
}

TEST_F(PropListTest, MergeAndInheritNeverTakeOwnedValues) {
  TQELPAPX src(&FPAP);
  // Two plain values and two owned objects, so each call below shows how both sorts are treated.
  src.SetAsFloat(zopiIndentLeft, 10);
  src.SetAsBoolean(zopiKeepNext, true);
  src.AddBorderLeft()->FWidth = 3;
  src.AddTabStops()->Add(36, atsaRight, atslDot);

  TQELPAPX merged(&FPAP);
  merged.SetAsFloat(zopiIndentLeft, 20);
  merged.AddBorderLeft()->FWidth = 1;
  // For plain values the source wins: the indent goes from 20 to 10 and the missing flag is added.
  // The border keeps width 1 and does not take the source's 3.
  merged.Merge(&src);
  EXPECT_EQ(merged.GetIndentLeft(), 10);  // overwritten
  EXPECT_TRUE(merged.GetKeepNext());      // added
  EXPECT_EQ(merged.GetBorderLeft()->FWidth, 1);  // own border untouched
  EXPECT_EQ(merged.GetTabStops(), nullptr);       // no tab stops taken

  TQELPAPX inherited(&FPAP);
  inherited.SetAsFloat(zopiIndentLeft, 20);
  // Inherit only fills gaps, so 20 stays and the flag arrives. Owned objects are left out even
  // though this set has none of its own.
  inherited.Inherit(&src);
  EXPECT_EQ(inherited.GetIndentLeft(), 20);  // present ids stay
  EXPECT_TRUE(inherited.GetKeepNext());
  EXPECT_EQ(inherited.GetBorderLeft(), nullptr);
  EXPECT_EQ(inherited.GetTabStops(), nullptr);

  // A null source is accepted and changes nothing; the two items left are the indent and the
  // keep-next flag.
  inherited.Merge(nullptr);
  inherited.Inherit(nullptr);
  EXPECT_EQ(inherited.Count(), 2);
}

// A character set that records what AfterChanged saw.
class RecordingCHPX : public TQELCHPX {
 public:
  using TQELCHPX::TQELCHPX;
  // The base runs first, so that what it derives from the items is up to date. The ids and the
  // font name are then stored as copies, because Clear empties the list after this call.
  void AfterChanged() override {
    TQELCHPX::AfterChanged();
    Seen.push_back(Ids(*this));
    FontSeen.push_back(GetAsString(zociFontName));
  }
  std::vector<std::vector<int32_t>> Seen;
  std::vector<std::u16string> FontSeen;
};

TEST_F(PropListTest, ClearRunsAfterChangedWhileTheOldIdsAreThere) {
  RecordingCHPX x(&FCHP);
  x.SetSmallCaps(true);
  x.SetFontName(u"Courier");
  x.AddBorder()->FWidth = 2;
  x.Clear();
  EXPECT_EQ(x.Count(), 0);
  // Three changes came before Clear, yet there is one entry, so these setters and AddBorder do not
  // call AfterChanged themselves.
  ASSERT_EQ(x.Seen.size(), 1u);
  // The border was added last but is listed before the font name, because the ids are seen in
  // sorted order.
  EXPECT_EQ(x.Seen[0], (std::vector<int32_t>{zociSmallCaps, zociBorder, zociFontName}));
  EXPECT_EQ(x.FontSeen[0], u"");  // strings are already freed at that point
  EXPECT_TRUE(x.FTextTransform);  // computed from the old items
}

TEST_F(PropListTest, GetAsTextJoinsTheListing) {
  TQELCHPX x(&FCHP);
  EXPECT_EQ(x.GetAsText(), u"");
  x.SetBold(true);
  // The separator goes between items only, so one item has none and an empty set gives an empty
  // string.
  EXPECT_EQ(x.GetAsText(), u"Bold: True");
  x.SetItalic(false);
  EXPECT_EQ(x.GetAsText(), u"Bold: True, Italic: False");
}

TEST_F(PropListTest, OwnedValuesAreDeepCopiesAndReplacedOnesAreFreed) {
  TQELPAPX src(&FPAP);
  TQELDocPropBorder border;
  border.SetVals(1, 0xFF, stbSingle, 2);
  src.AddOwnedObject(zopiBorderLeft, &border);
  EXPECT_NE(src.GetBorderLeft(), &border);  // a copy, the caller keeps its own
  // Changing the caller's border after the call must not reach the stored one, which stays at
  // width 1.
  border.FWidth = 9;
  EXPECT_EQ(src.GetBorderLeft()->FWidth, 1);

  TQELPAPX copy(&FPAP);
  // Assign copies owned objects too, where Merge and Inherit skip them. Setting the copy's width
  // to 5 leaves the source at 1.
  copy.Assign(&src, nullptr);
  ASSERT_NE(copy.GetBorderLeft(), nullptr);
  EXPECT_NE(copy.GetBorderLeft(), src.GetBorderLeft());
  copy.GetBorderLeft()->FWidth = 5;
  EXPECT_EQ(src.GetBorderLeft()->FWidth, 1);

  // SetAsOwnedObject takes the object itself; replacing frees the old one
  // (LeakSanitizer checks both).
  auto shade = std::make_unique<TQELPAPXShade>();
  // Taken before the move empties the unique_ptr. It serves only to compare addresses, and only
  // until the next call replaces and frees the object.
  TQELPAPXShade* raw = shade.get();
  copy.SetAsOwnedObject(zopiShade, std::move(shade));
  EXPECT_EQ(copy.GetShade(), raw);
  copy.SetAsOwnedObject(zopiShade, std::make_unique<TQELPAPXShade>());
  copy.SetOwnedObjectVal(copy.Find(zopiShade), std::make_unique<TQELPAPXShade>());
  copy.Remove(zopiBorderLeft);
  EXPECT_EQ(copy.GetBorderLeft(), nullptr);
  // Assign must not empty the target before it reads the source, or the shade would be lost here.
  copy.Assign(&copy, nullptr);  // assigning a list to itself keeps it
  EXPECT_NE(copy.GetShade(), nullptr);
}

TEST_F(PropListTest, AssignRebindsStylesById) {
  TQELStyles srcSheet, dstSheet;
  TQELCharStyle* emphasis = srcSheet.AddChar(u"Emph", u"Emphasis");
  emphasis->FCHPX->SetItalic(true);
  TQELCharStyle* strong = srcSheet.AddChar(u"Strong", u"Strong");
  // The id differs from the source's only in case and the display name differs altogether, so a
  // match can come only from the id.
  TQELCharStyle* dstStrong = dstSheet.AddChar(u"strong", u"Strong (target)");

  TQELCHPX src(srcSheet.FMasterCHP.get());
  src.SetStyle(strong);
  TQELCHPX dst(dstSheet.FMasterCHP.get());
  dst.Assign(&src, &dstSheet);
  EXPECT_EQ(dst.GetStyle(), dstStrong);  // found by id, ignoring case

  // A style the target sheet lacks is copied in with its kind, id and name,
  // and the copy refers to it.
  src.SetStyle(emphasis);
  dst.Assign(&src, &dstSheet);
  TQELCharStyle* copied = dst.GetStyle();
  ASSERT_NE(copied, nullptr);
  EXPECT_EQ(copied->FStyles, &dstSheet);
  EXPECT_EQ(copied->FId, u"Emph");
  EXPECT_EQ(copied->FName, u"Emphasis");
  EXPECT_TRUE(copied->FCHPX->GetItalic());
  // The sheet held one style and the copy makes two; the second Assign below must find that copy
  // and not add a third.
  EXPECT_EQ(dstSheet.Count(), 2);
  dst.Assign(&src, &dstSheet);  // a second copy binds to the same style
  EXPECT_EQ(dst.GetStyle(), copied);
  EXPECT_EQ(dstSheet.Count(), 2);

  // Without a sheet the reference is kept as it is.
  dst.Assign(&src, nullptr);
  // The set now points into srcSheet although it is bound to dstSheet's record, so srcSheet has to
  // outlive it.
  EXPECT_EQ(dst.GetStyle(), emphasis);
}

// A list level as the property model sees it.
class FakeLevel : public TQELNumberingBase {
 public:
  // No paragraph set and a fixed id are enough, since the test only asks whether the reference is
  // taken over.
  TQELPAPX* GetLevelPAPX() const override { return nullptr; }
  int32_t GetId() const override { return 4; }
};

TEST_F(PropListTest, AssignThroughAddIfNotHasDropsOtherReferences) {
  TQELStyles srcSheet, dstSheet;
  TQELParaStyle* heading = srcSheet.AddPara(u"H1", u"heading 1");
  FakeLevel level;
  TQELPAPX src(srcSheet.FMasterPAP.get());
  src.SetStyle(heading);
  src.SetNumbering(&level);
  src.SetIndentLeft(12);

  TQELPAPX dst(dstSheet.FMasterPAP.get());
  // Passing the source sheet as well changes how references are carried over: the new style's id
  // comes from its name, where the call with only a target sheet kept the source id. Plain values
  // such as the indent are copied either way.
  dst.Assign(&src, &dstSheet, &srcSheet);
  ASSERT_NE(dst.GetStyle(), nullptr);
  EXPECT_EQ(dst.GetStyle()->FId, u"heading 1");  // id derived from the name
  EXPECT_EQ(dst.GetNumbering(), nullptr);       // a level of another document is not taken
  EXPECT_EQ(dst.GetIndentLeft(), 12);

  TQELPAPX noSheet(dstSheet.FMasterPAP.get());
  // With a source sheet but no target sheet, both reference items are left out altogether. Without
  // either sheet, the style pointer would have been kept.
  noSheet.Assign(&src, nullptr, &srcSheet);
  EXPECT_EQ(noSheet.Find(zopiStyle), -1);
  EXPECT_EQ(noSheet.Find(zopiNumbering), -1);
}

TEST_F(PropListTest, AssignRejectsIdsOfUnknownKind) {
  TQELCHPX src(&FCHP);
  // AddInteger stores the id without checking it. The error comes only in Assign, which needs the
  // kind to know how to copy the value.
  src.AddInteger(40, 1);
  TQELCHPX dst(&FCHP);
  EXPECT_EQ(MessageOf([&] { dst.Assign(&src, nullptr); }), u"Unknown PropList item");
}

TEST(PropListFunctions, VarTypesFollowTheIdTables) {
  EXPECT_EQ(ChpxVarType(zociNone), zocitUnknown);
  EXPECT_EQ(ChpxVarType(zociBold), zocitBoolean);
  EXPECT_EQ(ChpxVarType(zociRTL), zocitBoolean);
  EXPECT_EQ(ChpxVarType(zociColor), zocitInteger);
  EXPECT_EQ(ChpxVarType(zociColorHLinkVisited), zocitInteger);
  EXPECT_EQ(ChpxVarType(zociSize), zocitFloat);
  EXPECT_EQ(ChpxVarType(zociStyle), zocitObject);
  EXPECT_EQ(ChpxVarType(zociRevision), zocitOwnedObject);
  EXPECT_EQ(ChpxVarType(zocihAnsi), zocitString);
  // Numbers without an entry, negative ones included, answer zocitUnknown and do not throw.
  EXPECT_EQ(ChpxVarType(29), zocitUnknown);
  EXPECT_EQ(ChpxVarType(-1), zocitUnknown);
  EXPECT_EQ(PapxVarType(zopiKeepNext), zocitBoolean);
  EXPECT_EQ(PapxVarType(zopiLineSpacingType), zocitInteger);
  EXPECT_EQ(PapxVarType(zopiSpaceAfter), zocitFloat);
  EXPECT_EQ(PapxVarType(zopiNumbering), zocitObject);
  EXPECT_EQ(PapxVarType(zopiRevision), zocitOwnedObject);
  EXPECT_EQ(PapxVarType(zopiPageBreakBefore), zocitBoolean);
  EXPECT_EQ(PapxVarType(24), zocitUnknown);
  EXPECT_EQ(QELCharRunBreakTypeName[acrbMarker], u"Marker");
  EXPECT_EQ(QELCharRunBreakTypeName[acrbtContinuationSeparator], u"ContinuationSeparator");
}

TEST(PropListFunctions, CmpDocPropChpxComparesByKind) {
  TQELCHP chp;
  TQELCHPX a(&chp), b(&chp);
  a.SetBold(true);
  // This side holds the integer 1 and the other a bool, and they still match.
  b.Toggle(zociBold);
  a.SetSize(10);
  // The sizes differ by 0.000001, which the tolerance shown for Equal on paragraph sets would let
  // pass, so the two comparisons are not interchangeable.
  b.SetSize(10.000001);  // floats compare exactly here
  a.AddBorder()->FWidth = 1;
  b.AddBorder()->FWidth = 1;
  a.AddInteger(99, 1);
  b.AddInteger(99, 1);
  EXPECT_TRUE(CmpDocPropChpx(a.GetAsProp(zociBold), b.GetAsProp(zociBold)));
  EXPECT_FALSE(CmpDocPropChpx(a.GetAsProp(zociSize), b.GetAsProp(zociSize)));
  EXPECT_TRUE(CmpDocPropChpx(a.GetAsProp(zociBorder), b.GetAsProp(zociBorder)));
  EXPECT_FALSE(CmpDocPropChpx(a.GetAsProp(zociBold), b.GetAsProp(zociSize)));
  // Equal throws for this same id and value, whereas this function answers false.
  EXPECT_FALSE(CmpDocPropChpx(a.GetAsProp(99), b.GetAsProp(99)));  // unknown kind
}

TEST(PropListFunctions, CopyDocPropPapxCopiesBordersButNotTabStops) {
  TQELPAP pap;
  TQELPAPX src(&pap);
  src.AddBorderTop()->FWidth = 2;
  src.SetIndentLeft(5);
  src.AddTabStops()->Add(10, atsaLeft, atslNone);

  TQELPropItem dst;
  CopyDocPropPapx(src.GetAsProp(zopiBorderTop), &dst);
  EXPECT_EQ(dst.Id, zopiBorderTop);
  // The pointer refers to the border held by dst, so it is of use only until the next copy into
  // dst replaces the value.
  auto* b = dynamic_cast<TQELDocPropBorder*>(dst.ValOwnedObj());
  ASSERT_NE(b, nullptr);
  EXPECT_NE(b, src.GetBorderTop());
  EXPECT_EQ(b->FWidth, 2);

  // Using dst again shows that a copy replaces the old id and value, even when the type changes
  // from an object to a float.
  CopyDocPropPapx(src.GetAsProp(zopiIndentLeft), &dst);
  EXPECT_EQ(dst.Id, zopiIndentLeft);
  EXPECT_EQ(dst.ValFloat(), 5);

  TQELPropItem keep;
  // A known starting value makes the outcome for tab stops visible: the id is taken over and the
  // 3.5 stays.
  keep.Value = 3.5;
  CopyDocPropPapx(src.GetAsProp(zopiTabStops), &keep);
  EXPECT_EQ(keep.Id, zopiTabStops);
  EXPECT_EQ(keep.ValFloat(), 3.5);  // value left as it was
}

}  // namespace
