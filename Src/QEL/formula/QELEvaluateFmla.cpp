#include "QEL/formula/QELEvaluateFmla.h"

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
