// The formula limits: text nested deeper than FormulaNesting is refused
// with 4006 and counts one hit; at the limit's hard ceiling the tokenizer's
// descent, the encoder and the evaluator still run. Errors stop at the
// FormulaErrors limit in each pass over a text and in each evaluation.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "LimitTestSupport.h"
#include "Platform/QELLimits.h"
#include "Platform/Strings.h"
#include "QEL/formula/QELEncodeFmla.h"
#include "QEL/formula/QELEvaluateFmla.h"
#include "QEL/formula/QELTabulon.h"
#include "QEL/foundation/QELErrors.h"

namespace {

// The text of ADepth nested AOpen around "1".
std::u16string LimNested(const std::u16string& AOpen, int ADepth)
{
  std::u16string text;
  for (int i = 0; i < ADepth; ++i) text += AOpen;
  text += u"1";
  const bool closes = AOpen.find(u'(') != std::u16string::npos;
  for (int i = 0; i < ADepth; ++i)
    if (closes) text += u")";
  return text;
}

}  // namespace

TEST(FormulaLimits, NestingBeyondTheLimitIsRefused)
{
  qeltest::TLimitGuard guard(TQELLimit::FormulaNesting, 8);
  for (const char16_t* open : {u"(", u"-", u"SUM(", u"F("}) {
    TXLSErrorManager errors;
    TXc12Manager manager(&errors);
    PXLSPtgs code;
    int32_t size = 0;
    EXPECT_TRUE(XLSEncodeFormula(&manager, LimNested(open, 8), code, size, true)) << U8(open);
    QELLimitSettings().ResetHits();
    EXPECT_FALSE(XLSEncodeFormula(&manager, LimNested(open, 9), code, size, true)) << U8(open);
    ASSERT_EQ(errors.GetErrorCount(), 1) << U8(open);
    EXPECT_EQ(errors.GetText().GetTag(0), 4006);
    EXPECT_TRUE(qeltest::OnlyHit(TQELLimit::FormulaNesting)) << U8(open);
  }
}

TEST(FormulaLimits, CeilingStaysWithinTheStack)
{
  qeltest::TLimitGuard guard(TQELLimit::FormulaNesting, QELLimitInfo(TQELLimit::FormulaNesting).Maximum);
  const int depth = int(QELLimit(TQELLimit::FormulaNesting));
  TXLSErrorManager errors;
  TXc12Manager manager(&errors);
  TXLSFormulaEvaluator evaluator(&manager);
  for (const char16_t* open : {u"(", u"-", u"ABS(", u"(-"}) {
    PXLSPtgs code;
    int32_t size = 0;
    const std::u16string text = LimNested(open, open == std::u16string_view(u"(-") ? depth / 2 : depth);
    ASSERT_TRUE(XLSEncodeFormula(&manager, text, code, size, true)) << U8(open);
    const TXLSFormulaValue v = evaluator.Evaluate(0, 0, 0, code.get(), size);
    // ABS has no routine yet: #N/A all the way out.
    EXPECT_TRUE(v.ValType == xfvtFloat || (v.ValType == xfvtError && v.vErr == errNA)) << U8(open);
  }
  EXPECT_TRUE(qeltest::OnlyHit(TQELLimit::FormulaNesting, 0));
}

// A long run of list separators between plain values makes one union error
// per separator in the encoder (and a tokenizer error per unreadable
// character): each pass stops after the FormulaErrors limit's count, and
// only that limit is hit.
TEST(FormulaLimits, ErrorsBeyondTheLimitStopTheText)
{
  qeltest::TLimitGuard guard(TQELLimit::FormulaErrors, 8);
  const std::u16string commas = u"z" + std::u16string(5000, u',') + u"2" + std::u16string(5000, u',') + u"2";
  for (const std::u16string& text : {commas, std::u16string(5000, u'#')}) {
    TXLSErrorManager errors;
    TXc12Manager manager(&errors);
    PXLSPtgs code;
    int32_t size = 0;
    QELLimitSettings().ResetHits();
    EXPECT_FALSE(XLSEncodeFormula(&manager, text, code, size, true));
    EXPECT_GE(errors.GetErrorCount(), 1);
    EXPECT_LE(errors.GetErrorCount(), 8);
    EXPECT_TRUE(qeltest::OnlyHit(TQELLimit::FormulaErrors));
  }
  // At the limit every error is still reported.
  TXLSErrorManager errors;
  TXc12Manager manager(&errors);
  PXLSPtgs code;
  int32_t size = 0;
  QELLimitSettings().ResetHits();
  EXPECT_FALSE(XLSEncodeFormula(&manager, u"z,,,,,,,,2", code, size, true));
  EXPECT_EQ(errors.GetErrorCount(), 8);
  EXPECT_TRUE(qeltest::OnlyHit(TQELLimit::FormulaErrors, 0));
}

// Each wrong argument count met while evaluating is reported, at most the
// FormulaErrors limit's count in one evaluation (a long formula of wrong
// calls, evaluated once a record, would otherwise fill the collector), and
// every evaluation starts counting afresh.
TEST(FormulaLimits, EvaluationErrorsStopAtTheLimit)
{
  qeltest::TLimitGuard guard(TQELLimit::FormulaErrors, 8);
  TXLSErrorManager errors;
  TXc12Manager manager(&errors);
  TXLSFormulaEvaluator evaluator(&manager);
  // INDIRECT()+INDIRECT()+...+1 as token code: the encoder refuses such
  // calls, token code from elsewhere may hold them.
  std::vector<uint8_t> code;
  for (int i = 0; i < 100; ++i) {
    code.insert(code.end(), {0x82, 0, 148, 0});
    if (i > 0) code.push_back(0x03);
  }
  code.insert(code.end(), {0x89, 1, 0, 0, 0, 0x03});
  QELLimitSettings().ResetHits();
  EXPECT_EQ(U8(evaluator.EvaluateStr(0, 0, 0, code.data(), int32_t(code.size()))), "#VALUE!");
  EXPECT_EQ(errors.GetErrorCount(), 8);
  EXPECT_EQ(errors.GetText().GetTag(0), 4020);
  EXPECT_TRUE(qeltest::OnlyHit(TQELLimit::FormulaErrors));
  (void)evaluator.Evaluate(0, 0, 0, code.data(), int32_t(code.size()));
  EXPECT_EQ(errors.GetErrorCount(), 16);
  // At the limit every error is still reported: INDIRECT()+INDIRECT().
  const uint8_t two[] = {0x82, 0, 148, 0, 0x82, 0, 148, 0, 0x03};
  QELLimitSettings().ResetHits();
  (void)evaluator.Evaluate(0, 0, 0, two, sizeof two);
  EXPECT_EQ(errors.GetErrorCount(), 18);
  EXPECT_TRUE(qeltest::OnlyHit(TQELLimit::FormulaErrors, 0));
}
