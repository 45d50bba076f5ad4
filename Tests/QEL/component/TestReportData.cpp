// The report's page-state stack and its user data sets.
#include <gtest/gtest.h>

#include "Platform/QELException.h"
#include "QEL/component/QELReportData.h"

namespace {

// The stack hands back the very pointers pushed, in last-in, first-out order. On an empty stack
// GetTOS answers null, while Pop throws.
TEST(RptData, StackTopFollowsPushAndPop) {
  TQELReportData report, subPages;
  subPages.SetCurrPage(7);
  TQELReportDataStack stack;
  EXPECT_EQ(stack.GetTOS(), nullptr);
  stack.Push(&report);
  stack.Push(&subPages);
  EXPECT_EQ(stack.GetTOS()->GetCurrPage(), 7);
  stack.Pop();
  EXPECT_EQ(stack.GetTOS(), &report);
  stack.Pop();
  EXPECT_EQ(stack.GetTOS(), nullptr);
  EXPECT_THROW(stack.Pop(), QELException);
  report.SetCurrHeight(12.5);
  report.SetCurrCol(1);
  // Clear does not zero everything: height and column go to 0, but the current page goes back to
  // 1.
  report.Clear();
  EXPECT_EQ(report.GetCurrHeight(), 0);
  EXPECT_EQ(report.GetCurrPage(), 1);
  EXPECT_EQ(report.GetCurrCol(), 0);
}

TEST(RptData, UserDataSetsByNameIgnoringCase) {
  TQELReportVDataSets owning(true);
  TClientDataSet* totals = owning.Add(u"Totals");
  owning.Add(new TClientDataSet());
  TQELReportVDataSets band(false);  // a band's list refers to the report's
  band.Add(totals);
  EXPECT_EQ(owning.Find(u"TOTALS"), totals);
  EXPECT_EQ(band.Find(u"totals"), totals);
  EXPECT_EQ(owning.Find(u"other"), nullptr);
  EXPECT_EQ(owning.Count(), 2);
  // Two sets are held, so the valid indexes are 0 and 1; index 2 is the first one past the end and
  // must throw rather than return null.
  EXPECT_THROW(owning.GetItems(2), EListError);
  band.Clear();  // frees nothing it does not own
  EXPECT_EQ(totals->GetName(), u"Totals");
}

}  // namespace
