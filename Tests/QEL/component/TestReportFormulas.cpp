// Report formulas, aggregates and conditional character formatting.
#include <gtest/gtest.h>

#include "Platform/StringList.h"
#include "Platform/Strings.h"
#include "QEL/component/QELReportFields.h"
#include "QEL/component/QELReportFormulas.h"
#include "QEL/foundation/QELCHP.h"
#include "QEL/foundation/QELErrors.h"

namespace {

// Flattens the collector into one line per message: its tag as a number, a space and its text. An
// empty collector gives an empty string, so comparing the whole result also checks how many
// messages came and in which order.
std::u16string RptFmlaMessages(const TQELErrorManager& AErrors) {
  std::u16string s;
  const TStringList& t = AErrors.GetText();
  for (int32_t i = 0; i < t.Count(); ++i) s += IntToStr(t.GetTag(i)) + u" " + t.GetStrings(i) + u"\n";
  return s;
}

class RptFormulaTest : public ::testing::Test {
 protected:
  TQELErrorManager Errors;
  // Takes the address of Errors, so Errors must stay declared above it: members are built in this
  // order and destroyed in reverse.
  TQELReportFmlaManager Manager{&Errors};
};

TEST_F(RptFormulaTest, CompilesOnceAndEvaluatesWithChangeTracking) {
  // The blanks at both ends and the leading "=" are not part of the stored formula.
  TQELReportFormula f(&Manager, u"  =1+2*3 ");
  EXPECT_EQ(f.GetFormula(), u"1+2*3");
  EXPECT_TRUE(f.ResChanged() == false);  // nothing evaluated yet: both empty
  EXPECT_EQ(f.Evaluate().vFloat, 7);
  EXPECT_TRUE(f.ResChanged());  // the first result is a change
  // The second run gives 7 again, so the flag drops: it compares the latest result with the one
  // before it.
  f.Evaluate();
  EXPECT_FALSE(f.ResChanged());
  f.SetFormula(u"\"7\"");
  f.Evaluate();
  EXPECT_TRUE(f.ResChanged());  // same look, another kind
  EXPECT_EQ(Manager.GetCurrFormula(), u"\"7\"");
  EXPECT_EQ(Errors.GetCount(), 0);
}

TEST_F(RptFormulaTest, SyntaxErrorsReachTheCollector) {
  TQELReportFormula bad(&Manager, u"=1+(2");
  // No Evaluate has run yet: constructing a formula compiles it, and that is when its syntax
  // errors are reported.
  EXPECT_GE(Errors.GetErrorCount(), 1);
  TQELReportFormula quote(&Manager, u"=\"abc");
  // Each says in words what is wrong.
  EXPECT_NE(RptFmlaMessages(Errors).find(u"4006 Error in formula: \"1+(2\": a \"(\" is not closed by \")\""),
            std::u16string::npos)
      << U8(RptFmlaMessages(Errors));
  EXPECT_NE(RptFmlaMessages(Errors).find(u"4004 Missing quote in formula: \"\"abc\": a text in double quotes is not closed"),
            std::u16string::npos);
  // Nothing is left after the "=" and the blanks, so nothing is compiled; Evaluate may still be
  // called and its value prints as the placeholder.
  TQELReportFormula empty(&Manager, u" = ");
  EXPECT_FALSE(empty.GetCompiled());
  EXPECT_EQ(QELRptFormulaValueText(empty.Evaluate()), u"[???]");
}

TEST_F(RptFormulaTest, UnknownNamesGoToTheHandler) {
  std::u16string asked;
  // The handler writes to the local string by reference but is set on the fixture's Manager, which
  // outlives this test body. Nothing may be evaluated once that string is gone.
  Manager.GetEvaluator()->SetOnUserFunction([&](const std::u16string& AName, TXLSUserFuncData* AData) {
    asked += AName + (AData->GetIsName() ? u"(name);" : u"(call);");
    // Only this name gets a result, 41, so the formula gives 42. Orders.amount is left unanswered;
    // the test checks just that it was asked for, as a name and not as a call.
    if (AName == u"MyTotal") AData->SetResultAsFloat(41);
  });
  TQELReportFormula f(&Manager, u"=MyTotal()+1");
  EXPECT_EQ(f.Evaluate().vFloat, 42);
  TQELReportFormula g(&Manager, u"=Orders.amount");
  g.Evaluate();
  EXPECT_EQ(asked, u"MyTotal(call);Orders.amount(name);");
}

TEST(RptFormulaText, ValuesAsFieldText) {
  TXLSFormulaValue v;
  EXPECT_EQ(QELRptFormulaValueText(v), u"[???]");
  v.ValType = xfvtFloat;
  v.vFloat = 3.14159;
  EXPECT_EQ(QELRptFormulaValueText(v), u"3.14");
  // Text has two decimals, and this value goes to -0.01 instead of vanishing into zero.
  v.vFloat = -0.005;
  EXPECT_EQ(QELRptFormulaValueText(v), u"-0.01");
  v.ValType = xfvtBoolean;
  v.vBool = true;
  EXPECT_EQ(QELRptFormulaValueText(v), u"TRUE");
  v.ValType = xfvtString;
  v.vStr = u"x";
  EXPECT_EQ(QELRptFormulaValueText(v), u"x");
  v.ValType = xfvtError;
  EXPECT_EQ(QELRptFormulaValueText(v), u"[???]");
}

TEST_F(RptFormulaTest, FormulaListSlots) {
  TQELReportFormulaList list(&Manager);
  list.Add(u"=1");
  list.AddNil();
  // Shifts the others up: the slots 1, null become 2, 1, null, which puts the empty slot at index
  // 2.
  list._Insert(0, u"=2");
  ASSERT_EQ(list.Count(), 3);
  EXPECT_EQ(list.GetItems(0)->GetFormula(), u"2");
  EXPECT_EQ(list.GetItems(2), nullptr);
  list.SetItems(2, u"=3");
  EXPECT_EQ(list.GetItems(2)->GetFormula(), u"3");
  // An empty text makes the slot null again, so users of the list must expect null from GetItems.
  list.SetItems(0, u"");
  EXPECT_EQ(list.GetItems(0), nullptr);
  EXPECT_THROW(list.GetItems(3), EListError);
}

// A group footer reads the totals of the records since it was printed last.
TEST(RptAggregate, ReadTotalsRestartAfterEachPrintedRecord) {
  TQELReportAggregateList read;
  TQELReportAggregate agg(&read);
  for (double v : {5.0, -2.0, 9.0}) agg.Update(v);
  // The sum stays 5 - 2 + 9 = 12 while the count becomes 4, so the average below is 12 / 4 = 3,
  // not 12 / 3 = 4.
  agg.Update();  // a record without a number counts
  double v = 0;
  // Find takes the whole name in any case and returns false for one it doesn't know.
  EXPECT_TRUE(agg.Find(u"COUNT", v));
  EXPECT_EQ(v, 4);
  EXPECT_TRUE(agg.Find(u"sum", v));
  EXPECT_EQ(v, 12);
  EXPECT_TRUE(agg.Find(u"Min", v));
  EXPECT_EQ(v, -2);
  EXPECT_TRUE(agg.Find(u"max", v));
  EXPECT_EQ(v, 9);
  EXPECT_TRUE(agg.Find(u"average", v));
  EXPECT_EQ(v, 3);
  EXPECT_FALSE(agg.Find(u"xam", v));
  EXPECT_FALSE(agg.Find(u"avg", v));
  EXPECT_EQ(read.Count(), 1);  // registered once
  // Restarts the registered aggregates and empties the list as well, so an aggregate has to be
  // read again before a later call restarts it.
  read.ClearAndZero();
  EXPECT_EQ(read.Count(), 0);
  EXPECT_EQ(agg.GetAverage(), 0);  // no records since: no division by zero
  agg.Update(-4);
  EXPECT_EQ(agg.GetMax(), -4);  // the first value after clearing sets both ends
  EXPECT_EQ(agg.GetMin(), -4);

  TQELReportAggregate unread(&read);
  unread.Update(1);
  read.ClearAndZero();
  EXPECT_EQ(unread.GetSum(), 1);  // only aggregates that were read restart
}

class RptCondFormatTest : public ::testing::Test {
 protected:
  TQELErrorManager Errors;
  TQELReportFmlaManager Manager{&Errors};
  // Chpx takes the address of Chp, and Cond those of Manager and Errors, so each must stay
  // declared before its user.
  TQELCHP Chp;
  TQELCHPX Chpx{&Chp};
  TQELReportCHPX Cond{&Manager, &Errors};
};

TEST_F(RptCondFormatTest, AppliesResultsByKind) {
  Cond.SetFormula(zociBold, u"=1<2");
  Cond.SetFormula(zociItalic, u"=\"yes\"");  // not a Boolean: ignored
  Cond.SetFormula(zociColor, u"=\"Red\"");
  // Colours may come as a name or a number: 65280 is 0x00FF00, the green checked below.
  Cond.SetFormula(zociFillColor, u"=65280");
  Cond.SetFormula(zociUnderline, u"=\"Double\"");
  Cond.SetFormula(zociSubSuperscript, u"=\"SUPER\"");
  Cond.SetFormula(zociSize, u"=12");
  Cond.SetFormula(zociFontName, u"=\"Arial\"");
  EXPECT_TRUE(Cond.Calculate(&Chpx));
  EXPECT_TRUE(Chpx.GetBold());
  EXPECT_FALSE(Chpx.GetItalic());
  EXPECT_EQ(Chpx.GetColor(), 0xFF0000u);
  EXPECT_EQ(Chpx.GetFillColor(), 0x00FF00u);
  EXPECT_EQ(Chpx.GetUnderline(), zocuDouble);
  EXPECT_EQ(Chpx.GetSubSuperscript(), zocssSuperscript);
  EXPECT_EQ(Chpx.GetSize(), 12);
  EXPECT_EQ(Chpx.GetFontName(), u"Arial");
  // The italic formula's text result is dropped without a message too.
  EXPECT_EQ(Errors.GetCount(), 0);
}

TEST_F(RptCondFormatTest, RejectsOutOfRangeAndUnknownValues) {
  struct Case {
    TQELChpId Slot;
    std::u16string Formula;
    // What Calculate must return: whether the formula's result was applied.
    bool Set;
    std::u16string Messages;
  };
  // Numbers out of range (300, 0, -1) are dropped silently, while unknown underline and position
  // words are dropped with message 3514. An unknown colour word still counts as applied.
  const Case cases[] = {
      {zociSize, u"=300", false, u""},
      {zociSize, u"=0", false, u""},
      {zociSize, u"=200", true, u""},
      {zociUnderline, u"=\"dbl\"", false, u"3514 Unknown field parameter value \"Underline/dbl\"\n"},
      {zociUnderline, u"=TRUE", true, u""},
      {zociSubSuperscript, u"=\"low\"", false,
       u"3514 Unknown field parameter value \"SubSuperscript/low\"\n"},
      {zociColor, u"=-1", false, u""},
      {zociColor, u"=\"nosuchcolour\"", true, u""},  // unknown keyword: black
      {zociStyle, u"=\"Heading 1\"", false, u""},   // evaluated, nothing applied
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(U8(c.Formula));
    // Built anew for each case, as messages or formulas left from an earlier one would spoil the
    // exact comparison below.
    TQELErrorManager errors;
    TQELReportFmlaManager manager(&errors);
    TQELCHP chp;
    TQELCHPX chpx(&chp);
    TQELReportCHPX cond(&manager, &errors);
    cond.SetFormula(c.Slot, c.Formula);
    EXPECT_EQ(cond.Calculate(&chpx), c.Set);
    EXPECT_EQ(RptFmlaMessages(errors), c.Messages);
  }
}

}  // namespace
