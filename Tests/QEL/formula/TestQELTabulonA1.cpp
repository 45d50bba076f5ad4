// The A1 readers of the context unit and the writers of the evaluator unit.
#include <gtest/gtest.h>

#include "QEL/formula/QELEvaluateFmla.h"
#include "QEL/formula/QELTabulon.h"

// Checks the A1 notation helpers in both directions, text to zero-based column and row numbers and
// numbers back to text, and then what an empty cell store answers. The readers report failure
// through their bool result and hand the numbers back through reference parameters, so the tests
// look at a number only after a successful call. The column cases of the writers' test are also
// read back, which ties the two directions together.
TEST(A1Readers, ColumnsRowsAndCells)
{
  int32_t c = -1, r = -1;
  EXPECT_TRUE(ColStrToCol(u"XFD", c));
  EXPECT_EQ(c, 16383);
  EXPECT_FALSE(ColStrToCol(u"XFE", c));
  EXPECT_TRUE(ColStrToCol(u"$B", c));
  EXPECT_EQ(c, 1);
  EXPECT_FALSE(ColStrToCol(u"ABCD", c));
  EXPECT_FALSE(ColStrToCol(u"", c));
  EXPECT_FALSE(RowStrToRow(u"0", r));
  EXPECT_TRUE(RowStrToRow(u"$5", r));
  EXPECT_EQ(r, 4);
  EXPECT_FALSE(RowStrToRow(u"1048577", r));
  EXPECT_TRUE(RowStrToRow(u"1048576", r));
  EXPECT_EQ(r, 1048575);
  EXPECT_FALSE(RowStrToRow(u"99999999999999999999", r));

  bool ac = false, ar = false;
  EXPECT_TRUE(RefStrToColRow(u"$C$7", c, r, ac, ar));
  EXPECT_EQ(c, 2);
  EXPECT_EQ(r, 6);
  EXPECT_TRUE(ac);
  EXPECT_TRUE(ar);
  EXPECT_FALSE(RefStrToColRow(u"7", c, r));
  EXPECT_FALSE(RefStrToColRow(u"C", c, r));
  EXPECT_FALSE(RefStrToColRow(u"x$C7", c, r));
  EXPECT_TRUE(RefStrToColRow(u"A$1", c, r, ac, ar));
  EXPECT_FALSE(ac);
  EXPECT_TRUE(ar);
}

TEST(A1Readers, Areas)
{
  struct Case {
    const char16_t* Text;
    bool Ok;
    int32_t C1, R1, C2, R2;
  };
  // A whole-column text fills in the full row range and a whole-row text the full column range:
  // B:D gives columns 1 to 3 and rows 0 to 1048575. Reversed ends such as D:B are refused, not
  // swapped, and C3 counts as an area of one cell.
  const Case cases[] = {
      {u"Sheet1!B2:D4", true, 1, 1, 3, 3}, {u"B:D", true, 1, 0, 3, 1048575}, {u"3:5", true, 0, 2, 16383, 4},
      {u"D:B", false, 0, 0, 0, 0},          {u"C3", true, 2, 2, 2, 2},         {u"A1:", false, 0, 0, 0, 0},
      {u"5:3", false, 0, 0, 0, 0},          {u"$A$1:$B$2", true, 0, 0, 1, 1},
  };
  for (const Case& k : cases) {
    int32_t c1 = -1, r1 = -1, c2 = -1, r2 = -1;
    const bool ok = AreaStrToColRow(k.Text, c1, r1, c2, r2);
    EXPECT_EQ(ok, k.Ok);
    if (ok && k.Ok) {
      EXPECT_EQ(c1, k.C1);
      EXPECT_EQ(r1, k.R1);
      EXPECT_EQ(c2, k.C2);
      EXPECT_EQ(r2, k.R2);
    }
  }
  int32_t c1, r1, c2, r2;
  bool a1, b1, a2, b2;
  EXPECT_TRUE(AreaStrToColRow(u"$A1:C$5", c1, r1, c2, r2, a1, b1, a2, b2));
  EXPECT_TRUE(a1);
  EXPECT_FALSE(b1);
  EXPECT_FALSE(a2);
  EXPECT_TRUE(b2);
  // The overload that reports absolute flags refuses the whole-column form, which the shorter
  // overload accepts for B:D above.
  EXPECT_FALSE(AreaStrToColRow(u"A:C", c1, r1, c2, r2, a1, b1, a2, b2));
  EXPECT_TRUE(IsValidArea(0, 0, 16383, 1048575));
  EXPECT_FALSE(IsValidArea(0, 0, 16384, 0));
  EXPECT_FALSE(IsValidArea(-1, 0, 0, 0));
}

TEST(A1Writers, Texts)
{
  EXPECT_EQ(ColRowToRefStr(27, 9), u"AB10");
  EXPECT_EQ(AreaToRefStr(0, 0, 2, 4, true, false, false, true), u"$A1:C$5");
  EXPECT_EQ(ShortAreaToRefStr(3, 3, 3, 3), u"D4");
  EXPECT_EQ(ShortAreaToRefStr(0, 0, 1, 2), u"A1:B3");
  EXPECT_EQ(ColsToRefStr(0, 2, true), u"$A:$C");
  EXPECT_EQ(RowsToRefStr(0, 2, false), u"1:3");
  const struct {
    int32_t Col;
    const char16_t* Text;
  } cols[] = {{0, u"A"}, {25, u"Z"}, {26, u"AA"}, {701, u"ZZ"}, {702, u"AAA"}, {16383, u"XFD"}};
  // Column letters have no zero digit, so the text grows after 26 columns and again after 26 + 26
  // * 26 = 702: index 25 is Z, 26 is AA, 701 is ZZ and 702 is AAA.
  for (const auto& c : cols) {
    EXPECT_EQ(ColToRefStr(c.Col, false), c.Text);
    int32_t back = -1;
    EXPECT_TRUE(ColStrToCol(c.Text, back));
    EXPECT_EQ(back, c.Col);
  }
}

TEST(XLSCellMMU, EmptyStoreAnswers)
{
  TXLSCellMMU store;
  TXLSCellItem item;
  EXPECT_FALSE(store.FindCell(0, 0, item));
  bool b = true;
  EXPECT_FALSE(store.GetBoolean(0, 0, b));
  EXPECT_TRUE(b);  // untouched
  TXc12CellError e = errNA;
  EXPECT_FALSE(store.GetError(3, 4, e));
  EXPECT_EQ(e, errNA);
  // Unlike the boolean and error getters, the string getter clears its output on a miss, so the
  // caller's earlier text does not survive.
  std::u16string s = u"x";
  EXPECT_FALSE(store.GetString(1, 1, s));
  EXPECT_EQ(s, u"");
  EXPECT_EQ(store.GetFloat(1, 1), 0.0);
  double v = 5;
  bool empty = false;
  EXPECT_EQ(store.AsFloat(2, 2, v, empty), errUnknown);
  EXPECT_EQ(v, 0.0);
  EXPECT_TRUE(empty);
  const TXLSCellArea d = store.Dimension();
  // The bitwise OR is 0 only if all four bounds are 0.
  EXPECT_EQ(d.Col1 | d.Col2 | d.Row1 | d.Row2, 0);
}
