#include "QEL/foundation/QELTextMarker.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct TMarkVals {
  int32_t Para, Start, End;
};

TQELTextMark Mk(const TMarkVals& V) { return TQELTextMark(V.Para, V.Start, V.End); }

TEST(TQELTextMark, SetParaMovesBothEnds) {
  TQELTextMark m(2, 3, 8);
  m.SetPara(5);
  EXPECT_EQ(m.GetPara(), 5);
  // Both ends must follow: a mark in paragraph 5 hits itself.
  EXPECT_TRUE(m.Hit(&m));
  const TQELTextMark other(5, 3, 8);
  EXPECT_TRUE(m.Hit(&other));
  m.SetStartLogPos(4);
  m.SetEndLogPos(9);
  EXPECT_EQ(m.GetStartLogPos(), 4);
  EXPECT_EQ(m.GetEndLogPos(), 9);
}

struct TCompareCase {
  TMarkVals Self, Other;
  bool Greater, GreaterEqual, Lesser, Hit;
};

// Self.Op(Other) for each comparison.
const TCompareCase kCompare[] = {
    // identical stretch
    {{2, 3, 8}, {2, 3, 8}, false, true, false, true},
    // other starts one before: not within
    {{2, 3, 8}, {2, 2, 8}, false, true, true, false},
    // other ends one after: not within, other's end after this end
    {{2, 3, 8}, {2, 3, 9}, false, true, false, false},
    // strictly inside
    {{2, 3, 8}, {2, 4, 7}, true, false, false, true},
    // same paragraph, other starts and ends earlier
    {{2, 7, 9}, {2, 1, 5}, true, false, true, false},
    // higher paragraph is greater whatever the positions
    {{3, 1, 1}, {2, 50, 60}, true, false, false, false},
    // lower paragraph is not; the same-paragraph-only tests answer False
    {{2, 50, 60}, {3, 1, 1}, false, false, false, false},
    {{2, 1, 100}, {3, 1, 1}, false, false, false, false},
};

TEST(TQELTextMark, ComparisonTable) {
  for (const auto& c : kCompare) {
    const TQELTextMark self = Mk(c.Self), other = Mk(c.Other);
    SCOPED_TRACE(testing::Message() << "(" << c.Self.Para << "," << c.Self.Start << ".."
                                    << c.Self.End << ") vs (" << c.Other.Para << ","
                                    << c.Other.Start << ".." << c.Other.End << ")");
    EXPECT_EQ(self.Greater(&other), c.Greater);
    EXPECT_EQ(self.GreaterEqual(&other), c.GreaterEqual);
    EXPECT_EQ(self.Lesser(&other), c.Lesser);
    EXPECT_EQ(self.Hit(&other), c.Hit);
  }
}

class TextMarksTest : public testing::Test {
 protected:
  void Fill(const std::vector<TMarkVals>& AMarks) {
    for (const auto& v : AMarks) Marks.Add(Marks.Add(v.Para, v.Start, v.End));
  }
  std::vector<int32_t> ResultIndexes() {
    std::vector<int32_t> r;
    TQELTextMarks* res = Marks.GetResult();
    for (int32_t i = 0; i < res->Count(); ++i) r.push_back(Marks.IndexOf(res->GetItems(i)));
    return r;
  }
  TQELTextMarks Marks;
};

TEST_F(TextMarksTest, AddWithValuesDoesNotAppend) {
  auto m = Marks.Add(4, 2, 6);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(Marks.Count(), 0);
  EXPECT_EQ(m->GetPara(), 4);
  EXPECT_EQ(m->GetStartLogPos(), 2);
  EXPECT_EQ(m->GetEndLogPos(), 6);
  TQELTextMark* raw = m.get();
  EXPECT_EQ(Marks.Add(std::move(m)), 0);
  EXPECT_EQ(Marks.GetItems(0), raw);
  EXPECT_TRUE(Marks.OwnsObjects());
  EXPECT_FALSE(Marks.GetResult()->OwnsObjects());
}

TEST_F(TextMarksTest, OwnershipArgumentIsIgnored) {
  TQELTextMarks list(false);
  EXPECT_TRUE(list.OwnsObjects());
  list.Add(list.Add(1, 1, 2));  // freed by the list (checked under LeakSanitizer)
}

struct TFindCase {
  TMarkVals Probe;
  bool Found;
  std::vector<int32_t> Result;  // indexes into the list, in result order
};

TEST_F(TextMarksTest, FindTable) {
  Fill({{2, 1, 5}, {2, 7, 9}, {3, 1, 4}});
  const TFindCase cases[] = {
      {{2, 1, 9}, true, {1, 0}},       // both paragraph-2 marks, found one first
      {{2, 6, 6}, false, {}},          // the gap between them
      {{2, 1, 5}, true, {0}},          // exact bounds are inclusive
      {{2, 2, 5}, false, {}},          // probe starts inside the mark
      {{3, 1, 4}, true, {2}},          // last mark
      {{3, 1, 100}, true, {2}},        // probe wider than the paragraph's marks
      {{1, 1, 100}, false, {}},        // paragraph before all marks
      {{4, 1, 100}, false, {}},        // paragraph after all marks
      {{2, 0, 1000}, true, {1, 0}},    // does not spill into paragraph 3
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "probe (" << c.Probe.Para << "," << c.Probe.Start
                                    << ".." << c.Probe.End << ")");
    EXPECT_EQ(Marks.Find(c.Probe.Para, c.Probe.Start, c.Probe.End), c.Found);
    EXPECT_EQ(ResultIndexes(), c.Result);
  }
}

TEST_F(TextMarksTest, FindOrdersFoundThenBackwardsThenForwards) {
  // Seven adjacent marks of one paragraph: the middle (index 3) is met
  // first, then 2, 1, 0 going back, then 4, 5, 6 going on.
  for (int32_t i = 0; i < 7; ++i) Marks.Add(Marks.Add(1, i * 10 + 1, i * 10 + 5));
  ASSERT_TRUE(Marks.Find(1, 1, 200));
  EXPECT_EQ(ResultIndexes(), (std::vector<int32_t>{3, 2, 1, 0, 4, 5, 6}));
  // A stretch covering only the last two: the search narrows to them.
  ASSERT_TRUE(Marks.Find(1, 51, 65));
  EXPECT_EQ(ResultIndexes(), (std::vector<int32_t>{5, 6}));
}

TEST_F(TextMarksTest, FindOnEmptyListAndRepeatedFindClearsResult) {
  EXPECT_FALSE(Marks.Find(1, 1, 10));
  EXPECT_EQ(Marks.GetResult()->Count(), 0);
  Fill({{1, 1, 3}});
  ASSERT_TRUE(Marks.Find(1, 1, 10));
  EXPECT_EQ(Marks.GetResult()->Count(), 1);
  EXPECT_FALSE(Marks.Find(1, 5, 10));
  EXPECT_EQ(Marks.GetResult()->Count(), 0);
}

TEST_F(TextMarksTest, ResultListCanBeSearchedAndDoesNotOwn) {
  Fill({{2, 1, 5}, {2, 7, 9}, {3, 1, 4}});
  ASSERT_TRUE(Marks.Find(2, 1, 9));
  TQELTextMarks* res = Marks.GetResult();
  // Clearing the result must leave the marks alive in the list.
  res->Clear();
  EXPECT_EQ(Marks.Count(), 3);
  EXPECT_EQ(Marks.GetItems(0)->GetEndLogPos(), 5);
  // The result list is an ordinary list of marks and may be searched too.
  res->Add(Marks.GetItems(0));
  res->Add(Marks.GetItems(1));
  EXPECT_TRUE(res->Find(2, 7, 9));
  EXPECT_EQ(res->GetResult()->Count(), 1);
  EXPECT_EQ(res->GetResult()->GetItems(0), Marks.GetItems(1));
}

TEST_F(TextMarksTest, DeletingAMarkTakesItOutOfTheResult) {
  Fill({{2, 1, 5}, {2, 7, 9}, {3, 1, 4}});
  ASSERT_TRUE(Marks.Find(2, 1, 9));
  TQELTextMark* kept = Marks.GetItems(0);
  Marks.Delete(1);  // frees the mark that the result list holds first
  ASSERT_EQ(Marks.GetResult()->Count(), 1);
  EXPECT_EQ(Marks.GetResult()->GetItems(0), kept);
  Marks.Clear();
  EXPECT_EQ(Marks.GetResult()->Count(), 0);
}

TEST_F(TextMarksTest, BadIndexRaises) {
  Fill({{1, 1, 2}});
  EXPECT_THROW(Marks.GetItems(1), EListError);
  EXPECT_THROW(Marks.GetItems(-1), EListError);
}

}  // namespace
