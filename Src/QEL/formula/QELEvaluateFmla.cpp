#include "QEL/formula/QELEvaluateFmla.h"

#include "Platform/Strings.h"

// ---- A1 text writers ------------------------------------------------------------------

namespace {

std::u16string EvColLetters(int32_t ACol)
{
  std::u16string s;
  if (ACol < 26) {
    s.push_back(char16_t(u'A' + ACol));
  } else if (ACol < 702) {
    s.push_back(char16_t(u'A' - 1 + ACol / 26));
    s.push_back(char16_t(u'A' + ACol % 26));
  } else {
    const int32_t d = ACol - 702;
    const int32_t e = d % 676;
    s.push_back(char16_t(u'A' + d / 676));
    s.push_back(char16_t(u'A' + e / 26));
    s.push_back(char16_t(u'A' + e % 26));
  }
  return s;
}

}  // namespace

std::u16string ColToRefStr(int32_t ACol, bool AAbsolute)
{
  return (AAbsolute ? u"$" : u"") + EvColLetters(ACol);
}

std::u16string RowToRefStr(int32_t ARow, bool AAbsolute)
{
  return (AAbsolute ? u"$" : u"") + IntToStr(int64_t(ARow) + 1);
}

std::u16string ColRowToRefStr(int32_t ACol, int32_t ARow) { return ColRowToRefStr(ACol, ARow, false, false); }

std::u16string ColRowToRefStr(int32_t ACol, int32_t ARow, bool AAbsCol, bool AAbsRow)
{
  return ColToRefStr(ACol, AAbsCol) + RowToRefStr(ARow, AAbsRow);
}

std::u16string ColsToRefStr(int32_t ACol1, int32_t ACol2, bool AAbsolute)
{
  return ColToRefStr(ACol1, AAbsolute) + u":" + ColToRefStr(ACol2, AAbsolute);
}

std::u16string RowsToRefStr(int32_t ARow1, int32_t ARow2, bool AAbsolute)
{
  return RowToRefStr(ARow1, AAbsolute) + u":" + RowToRefStr(ARow2, AAbsolute);
}

std::u16string AreaToRefStr(int32_t ACol1, int32_t ARow1, int32_t ACol2, int32_t ARow2)
{
  return ColRowToRefStr(ACol1, ARow1) + u":" + ColRowToRefStr(ACol2, ARow2);
}

std::u16string AreaToRefStr(int32_t ACol1, int32_t ARow1, int32_t ACol2, int32_t ARow2, bool AAbsCol1,
                            bool AAbsRow1, bool AAbsCol2, bool AAbsRow2)
{
  return ColRowToRefStr(ACol1, ARow1, AAbsCol1, AAbsRow1) + u":" + ColRowToRefStr(ACol2, ARow2, AAbsCol2, AAbsRow2);
}

std::u16string ShortAreaToRefStr(int32_t ACol1, int32_t ARow1, int32_t ACol2, int32_t ARow2)
{
  if (ACol1 == ACol2 && ARow1 == ARow2) return ColRowToRefStr(ACol1, ARow1);
  return AreaToRefStr(ACol1, ARow1, ACol2, ARow2);
}

TXLSFormulaEvaluator::TXLSFormulaEvaluator(TXc12Manager* AManager) : FManager(AManager) {}

TXLSFormulaEvaluator::~TXLSFormulaEvaluator() = default;

TXLSFormulaValue TXLSFormulaEvaluator::Evaluate(int32_t ASheetIndex, int32_t ACol, int32_t ARow,
                                                const uint8_t* APtgs, int32_t APtgsSize)
{
  FVolatile = false;
  FSheetIndex = ASheetIndex;
  FCol = ACol;
  FRow = ARow;
  if (!APtgs || APtgsSize <= 0) throw QELException(u"Empty stack");
  if (APtgs[0] == 0) throw QELException(u"Illegal ptgs");
  throw EXLSFormulaNotAvailable(u"Formula evaluation is not available");
}
