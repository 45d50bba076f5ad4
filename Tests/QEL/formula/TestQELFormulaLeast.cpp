// What the document model uses of the formula engine: the context, the
// evaluator over stored token code, token-code blocks, error texts and
// barcode kinds.
#include <gtest/gtest.h>

#include <cstring>

#include "Platform/Strings.h"
#include "QEL/formula/QELBarcode.h"
#include "QEL/formula/QELEncodeFmla.h"
#include "QEL/formula/QELEvaluateFmla.h"
#include "QEL/formula/QELTabulon.h"
#include "QEL/foundation/QELErrors.h"

TEST(Xc12Manager, ContextOverTheDocumentsErrors)
{
  TQELErrorManager errors;
  TXc12Manager manager(&errors);
  EXPECT_EQ(manager.GetErrors(), &errors);
  ASSERT_NE(manager.GetCells(), nullptr);
  const TXLSCellArea& dim = manager.GetCells()->GetDimension();
  // The bitwise OR is 0 only when all four bounds are 0, so one check covers the whole area.
  EXPECT_EQ(dim.Row1 | dim.Row2 | dim.Col1 | dim.Col2, 0);
  // With nothing added to the context, this lookup answers 0 while the table lookup answers -1, so
  // one shared test for a negative result would not fit both.
  EXPECT_EQ(manager.FindBookmark(u"Sheet1"), 0);
  EXPECT_EQ(manager.FindTable(u"Table1"), -1);

  TXLSErrorManager formulaErrors;
  TXc12Manager formulaManager(&formulaErrors);
  EXPECT_EQ(formulaManager.GetErrors(), &formulaErrors);
}

TEST(XLSFormulaEvaluator, RunsStoredCodeOverTheContext)
{
  TQELErrorManager errors;
  TXc12Manager manager(&errors);
  TXLSFormulaEvaluator evaluator(&manager);
  EXPECT_EQ(evaluator.GetManager(), &manager);

  struct Case {
    std::vector<uint8_t> Code;
    const char* Message;
  };
  const Case cases[] = {
      {{}, "Empty stack"},
      {{0x00, 0x1F}, "Illegal ptgs"},
  };
  for (const Case& c : cases) {
    try {
      // An empty vector's data() may or may not be null, so the empty case passes an explicit null
      // with length 0.
      evaluator.Evaluate(0, 0, 0, c.Code.empty() ? nullptr : c.Code.data(), int32_t(c.Code.size()));
      // Reached only if Evaluate returns normally. The failure is not fatal, so the remaining case
      // still runs.
      ADD_FAILURE() << c.Message << ": nothing raised";
    } catch (const QELException& e) {
      EXPECT_STREQ(e.what(), c.Message);
    }
  }
  // The token byte 0x1F is followed by an eight-byte double, lowest byte first: 0x3FF0000000000000
  // has exponent 1023 - 1023 = 0 and a zero fraction, giving 1.0. The same evaluator runs it after
  // both exceptions, so a failed run must leave it usable.
  const uint8_t number[] = {0x1F, 0, 0, 0, 0, 0, 0, 0xF0, 0x3F};
  const TXLSFormulaValue v = evaluator.Evaluate(0, 0, 0, number, sizeof(number));
  EXPECT_EQ(v.ValType, xfvtFloat);
  EXPECT_EQ(v.vFloat, 1.0);
  EXPECT_FALSE(evaluator.GetVolatile());
}

TEST(XLSPtgs, BlocksAreOwnedCopies)
{
  const uint8_t code[] = {0x1E, 0x05, 0x00};
  PXLSPtgs block = XLSCopyPtgs(code, sizeof(code));
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(std::memcmp(block.get(), code, sizeof(code)), 0);
  // Zero length and a null source both give a null block, even if the other argument is valid, so
  // callers must be ready for null.
  EXPECT_EQ(XLSCopyPtgs(code, 0), nullptr);
  EXPECT_EQ(XLSCopyPtgs(nullptr, 3), nullptr);
}

TEST(FormulaTables, ErrorTextsAndBarcodeNames)
{
  // The enumerators index the table directly, so their order and that of the texts must change
  // together.
  EXPECT_EQ(Xc12CellErrorNames[errDiv0], u"#DIV/0!");
  EXPECT_EQ(Xc12CellErrorNames[errNA], u"#N/A");
  EXPECT_EQ(Xc12CellErrorNames[errGettingData], u"#GETTING_DATA");

  EXPECT_EQ(int(abctQR), 24);
  // Names are compared exactly, including the spaces around this one and the spelling "Codebar",
  // which differs from its enumerator.
  EXPECT_EQ(QELBarcodeNames[abctUnknown].Name, u" Unknown ");
  EXPECT_EQ(QELBarcodeNames[abctCodabar].Name, u"Codebar");
  EXPECT_EQ(QELBarcodeNames[abctEAN13].Name, u"EAN13");
  EXPECT_FALSE(QELBarcodeNames[abct128C].DigitsOnly);
  EXPECT_TRUE(QELBarcodeNames[abctEAN128C].DigitsOnly);
  // Declared without an initialiser, so both checks depend on the type's own defaults.
  TXLSFormulaValue v;
  EXPECT_EQ(v.ValType, xfvtUnknown);
  EXPECT_EQ(v.RefType, xfrtNone);
}
