// The built-in function table and the token size table.
#include <gtest/gtest.h>

#include <set>

#include "Platform/QELException.h"
#include "QEL/formula/QELFormulaTypes.h"

// Checks the lookups of the built-in function table, then its rows, and last the token size table.
// Names and ids map to each other within ids 0 to 872, but the 327 rows leave gaps in that range.
// The tests tell a gap from an id out of range: for the gap 55 FindName gives an empty name and
// GetItems nullptr, while for 873 or 900 they throw. Find answers an id out of range with nullptr
// instead.
TEST(XLSExcelFuncNames, LookupsByNameAndId)
{
  const TXLSExcelFuncNames& t = G_XLSExcelFuncNames();
  EXPECT_EQ(t.Count(), 873);
  struct Case {
    const char16_t* Name;
    int32_t Id;
  };
  // Id 0 belongs to a real function (count), so only -1 means not found. Case is ignored, but a
  // trailing space is not trimmed.
  const Case cases[] = {{u"sum", 4},        {u"Sum", 4},          {u"SUM", 4},     {u"Error.Type", 261},
                        {u"EDATE", -1},     {u"", -1},            {u"XNPV", 872},  {u"T.DIST.2T", 800},
                        {u"count", 0},      {u"CHI.INV.RT", 806}, {u"IFERROR", 839}, {u"SUM ", -1}};
  for (const Case& c : cases) EXPECT_EQ(t.FindId(c.Name), c.Id) << std::string(c.Name, c.Name + std::char_traits<char16_t>::length(c.Name));

  EXPECT_EQ(t.FindName(872), u"XNPV");
  EXPECT_EQ(t.FindName(800), u"T.DIST.2T");
  EXPECT_EQ(t.FindName(55), u"");
  EXPECT_THROW(t.FindName(873), EStringListError);
  EXPECT_THROW(t.FindName(-1), EStringListError);
  EXPECT_THROW(t.GetItems(900), EStringListError);
  EXPECT_EQ(t.Find(900), nullptr);
  EXPECT_EQ(t.Find(-5), nullptr);
}

TEST(XLSExcelFuncNames, ArgumentCounts)
{
  const TXLSExcelFuncNames& t = G_XLSExcelFuncNames();
  EXPECT_TRUE(t.FixedArgs(27));
  EXPECT_FALSE(t.FixedArgs(1));
  // The catch block is needed because the message is checked too, which EXPECT_THROW cannot do;
  // ADD_FAILURE is reached only when nothing was thrown.
  try {
    t.FixedArgs(53);
    ADD_FAILURE() << "FixedArgs(53) raised nothing";
  } catch (const QELException& e) {
    EXPECT_STREQ(e.what(), "Unknown function id \"53\"");
  }
  // Both start at -1, which is no valid count, so an output left unwritten shows up. The return
  // value tells whether the count is fixed: false for 11 with 2 to 254 arguments, true for 27.
  int32_t mn = -1, mx = -1;
  EXPECT_FALSE(t.ArgCount(11, mn, mx));
  EXPECT_EQ(mn, 2);
  EXPECT_EQ(mx, 254);
  EXPECT_TRUE(t.ArgCount(27, mn, mx));
  EXPECT_EQ(mn, 2);
  EXPECT_EQ(t.ArgCount(19), 0);
  EXPECT_THROW(t.ArgCount(999), QELException);
}

TEST(XLSExcelFuncNames, RowsAndClassRecords)
{
  const TXLSExcelFuncNames& t = G_XLSExcelFuncNames();
  const auto& rows = XLSExcelFuncRows();
  int withArgs = 0;
  int arrays = 0;
  std::set<int32_t> ids;
  for (const TXc12FuncData& r : rows) {
    EXPECT_TRUE(ids.insert(r.Id).second) << r.Id;
    // Compares addresses: GetItems must hand out the published row itself, so the loop has to bind
    // by reference.
    EXPECT_EQ(t.GetItems(r.Id), &r);
    EXPECT_EQ(t.FindName(r.Id), std::u16string(r.Name));
    EXPECT_LE(r.Min, r.Max);
    if (r.Args) {
      ++withArgs;
      EXPECT_EQ(r.Args->FuncId, r.Id);
    }
    if (r.Type_ == xeftArray) ++arrays;
  }
  EXPECT_EQ(rows.size(), 327u);
  EXPECT_EQ(withArgs, 261);
  EXPECT_EQ(arrays, 1);
  EXPECT_EQ(t.GetItems(164)->Type_, xeftArray);  // MINVERSE
  EXPECT_EQ(t.GetItems(359)->Args, nullptr);     // HYPERLINK
  EXPECT_EQ(t.GetItems(381)->Args, nullptr);     // QUOTIENT
  EXPECT_EQ(t.GetItems(55), nullptr);

  // Classes the table publishes for some telling rows.
  const TXLSExcelFuncArgs* ifArgs = t.GetItems(1)->Args;
  // Stops the test before a null record is read below.
  ASSERT_NE(ifArgs, nullptr);
  EXPECT_EQ(ifArgs->ArgCount, 3);
  EXPECT_EQ(ifArgs->Args[1], xefatRef);
  EXPECT_EQ(t.GetItems(4)->Args->ArgCount, XLSExcelFuncAnyArgs);
  EXPECT_EQ(t.GetItems(100)->Args->Result, xefatArea);  // CHOOSE
  EXPECT_EQ(t.GetItems(60)->Args->ArgCount, 6);         // RATE: six although Max is 5
  EXPECT_EQ(t.GetItems(868)->Args->ArgCount, 7);        // ACCRINT
  EXPECT_EQ(t.GetItems(346)->Args->Args[0], xefatRange);
}

TEST(XLSPtgsSize, SizesOfTheFormat)
{
  struct Case {
    int Id;
    int32_t Size;
  };
  // A size of -1 marks an id without a token. Ids 36, 68 and 100 lie 32 apart and share size 5.
  const Case cases[] = {{0, -1},   {3, 1},   {14, 1},  {15, 2},  {16, 1},  {21, 1},   {22, 1},   {23, -1},
                        {28, 2},   {31, 9},  {32, 8},  {36, 5},  {68, 5},  {100, 5},  {37, 9},   {59, 11},
                        {125, 11}, {128, 7}, {130, 4}, {134, 13}, {137, 5}, {138, -1}, {160, 2},  {163, 9},
                        {167, 15}, {188, 19}, {240, 1}, {241, 1},  {242, -1}, {243, -1}, {255, 1}};
  for (const Case& c : cases) EXPECT_EQ(G_XLSPtgsSize[size_t(c.Id)], c.Size) << c.Id;
}
