// The lookup and reference family against LibreOffice Calc over the shared
// table, its worked examples, and lookups over whole columns of an
// untrusted formula that must stay cheap.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FunctionOracleSupport.h"

namespace {

using qeltest::FnRow;

const std::vector<FnRow> kLookupRows = {
    {"VLOOKUP(3,A1:D10,3,FALSE)", nullptr},
    {"VLOOKUP(4,B1:D10,2,FALSE)", "s:date"},  // LibreOffice "banana": the last match is taken here
    {"VLOOKUP(5.5,A1:D10,4)", nullptr},
    {"VLOOKUP(5,A1:D10,4,TRUE)", nullptr},
    {"VLOOKUP(\"cherry\",C1:D8,2,FALSE)", nullptr},
    {"VLOOKUP(\"CHERRY\",C1:D8,2,FALSE)", nullptr},
    {"VLOOKUP(\"ch*\",C1:D8,2,FALSE)", nullptr},
    {"VLOOKUP(\"?ig\",C1:D8,2,FALSE)", nullptr},
    {"VLOOKUP(\"zzz\",C1:D8,2,FALSE)", nullptr},
    {"VLOOKUP(0,A1:D10,2)", nullptr},
    {"VLOOKUP(3,A1:D10,0)", nullptr},
    {"VLOOKUP(3,A1:D10,9,FALSE)", "e:#REF!"},  // LibreOffice Err:502: an index past the table is #REF! here
    {"VLOOKUP(3,A1:D10,2,FALSE)*10", nullptr},
    {"VLOOKUP(1/0,A1:D10,2,FALSE)", nullptr},
    {"HLOOKUP(2,A1:D3,3,FALSE)", nullptr},
    {"HLOOKUP(\"apple\",A1:D5,4,FALSE)", nullptr},
    {"HLOOKUP(10,A1:D3,2,FALSE)", nullptr},
    {"HLOOKUP(99,A1:D3,2,FALSE)", nullptr},
    {"HLOOKUP(2,A1:D3,5,FALSE)", "e:#REF!"},  // LibreOffice Err:502
    {"MATCH(5,A1:A10,0)", nullptr},
    {"MATCH(5.5,A1:A10)", nullptr},
    {"MATCH(5.5,A1:A10,1)", nullptr},
    {"MATCH(0,A1:A10)", nullptr},
    {"MATCH(100,A1:A10)", nullptr},
    {"MATCH(\"fig\",C1:C8,0)", nullptr},
    {"MATCH(4,B1:B10,0)", nullptr},
    {"MATCH(10,A1:D1,0)", nullptr},
    {"MATCH(5,A1:A10,2)", "e:#N/A"},  // LibreOffice 5: only -1, 0 and 1 are types here
    {"MATCH(99,A1:A10,0)", nullptr},
    {"MATCH(5,A1:B3,0)", "e:#N/A"},  // LibreOffice #VALUE!: no vector is #N/A here
    {"MATCH(55,D10:D1,-1)", nullptr},
    {"CHOOSE(2,10,20,30)", nullptr},
    {"CHOOSE(4,10,20,30)", nullptr},
    {"CHOOSE(0.9,10)", nullptr},
    {"CHOOSE(2.7,\"a\",\"b\",\"c\")", nullptr},
    {"SUM(CHOOSE(2,A1:A3,B1:B3))", nullptr},
    {"CHOOSE(1/0,1,2)", nullptr},
    {"CHOOSE(\"x\",1,2)", nullptr},
    {"ADDRESS(1,1)", nullptr},
    {"ADDRESS(1,1,4)", nullptr},
    {"ADDRESS(2,3,2)", nullptr},
    {"ADDRESS(2,3,3)", nullptr},
    {"ADDRESS(0,1)", nullptr},
    {"ADDRESS(1048576,16384)", nullptr},
    {"ADDRESS(1,16385)", nullptr},
    {"ADDRESS(10,28,1,TRUE)", nullptr},
    {"ROWS(A1:B3)", nullptr},
    {"COLUMNS(A1:B3)", nullptr},
    {"ROWS(A1)", nullptr},
    {"COLUMNS(C5)", nullptr},
    {"ROWS(5)", "e:#REF!"},  // LibreOffice 1: a plain value has no rows here
    {"AREAS(A1:B3)", nullptr},
    {"AREAS(A1)", nullptr},
    {"ROW(B3)", nullptr},
    {"ROW(A2:D9)", nullptr},
    {"COLUMN(C5)", nullptr},
    {"COLUMN(B1:D1)", nullptr},
    {"ROW(OFFSET(A1,4,2))", nullptr},
    {"OFFSET(A1,2,3)", nullptr},
    {"OFFSET(A1,2,2)", nullptr},
    {"SUM(OFFSET(A1,1,0,3,1))", nullptr},
    {"SUM(OFFSET(A1:B2,1,1))", nullptr},
    {"SUM(OFFSET(A1:A3,2,3,2))", "n:180"},  // LibreOffice 70: a height grows the moved D3:D5 to D3:D6 here
    {"ROWS(OFFSET(A1,0,0,5,3))", nullptr},
    {"COLUMNS(OFFSET(A1,0,0,5,3))", nullptr},
    {"OFFSET(A1,-1,0)", "e:#REF!"},  // LibreOffice Err:502 for bounds off the sheet
    {"OFFSET(A1,0,0,0)", "e:#REF!"},  // LibreOffice Err:502 for a zero size
    {"OFFSET(A1,0,0,1,0)", "e:#REF!"},
    {"OFFSET(A1,1/0,0)", nullptr},
    {"OFFSET(A1,1048576,0)", "e:#REF!"},
    {"LOOKUP(5.5,A1:A10,D1:D10)", nullptr},
    {"LOOKUP(3,A1:A10,C1:C10)", nullptr},
    {"LOOKUP(0,A1:A10,D1:D10)", nullptr},
    {"LOOKUP(100,A1:A10,D1:D10)", nullptr},
    {"LOOKUP(7.5,A1:B10)", nullptr},
    {"LOOKUP(\"c\",C1:C7)", nullptr},
    {"LOOKUP(\"FIG\",C1:C7,D1:D7)", nullptr},
    {"LOOKUP(3,A1:A4,A11:D11)", nullptr},
    {"LOOKUP(1/0,A1:A10,D1:D10)", nullptr},
    {"LOOKUP(4,A1:A10,1/0)", nullptr},
    {"LOOKUP(5,D11:D20,A11:A20)", "n:45"},  // unsorted: the last number not above 5 is taken here
};

std::string LkOurs(const std::string& AText)
{
  TXLSErrorManager errors;
  TXc12Manager manager(&errors);
  manager.SetCells(qeltest::FnStore());
  return qeltest::FnOursIn(manager, U16(AText));
}

// Our result of a formula evaluated in the cell at ACol, ARow (0-based).
std::string LkOursAt(const std::string& AText, int32_t ACol, int32_t ARow)
{
  TXLSErrorManager errors;
  TXc12Manager manager(&errors);
  manager.SetCells(qeltest::FnStore());
  PXLSPtgs code;
  int32_t size = 0;
  if (!XLSEncodeFormula(&manager, U16(AText), code, size, true)) return "not compiled";
  TXLSFormulaEvaluator evaluator(&manager);
  const TXLSFormulaValue v = evaluator.Evaluate(0, ACol, ARow, code.get(), size);
  if (v.RefType != xfrtNone || v.ValType != xfvtFloat) return "not a number";
  return std::to_string(int64_t(v.vFloat));
}

TEST(FunctionOracle, LookupMatchesLibreOffice) { qeltest::FnCheckAgainstLibreOffice("lookup", kLookupRows, 12); }

// ROW() and COLUMN() without an argument name the cell being evaluated.
TEST(FunctionLookup, RowAndColumnOfTheEvaluationCell)
{
  EXPECT_EQ(LkOursAt("ROW()", 0, 2), "3");
  EXPECT_EQ(LkOursAt("COLUMN()", 4, 2), "5");
  EXPECT_EQ(LkOursAt("ROW()+COLUMN()", 16383, 1048575), "1064960");
  EXPECT_EQ(LkOursAt("ROW(A5)", 3, 9), "5");
}

TEST(FunctionLookup, WorkedExamples)
{
  const struct {
    const char* Formula;
    const char* Expected;
  } cases[] = {
      {"ADDRESS(1,1,1,TRUE,\"Data\")", "s:Data!$A$1"},  // the sheet name goes in front unquoted
      {"ADDRESS(1,1,4,FALSE,\"My Data\")", "s:My Data!A1"},
      {"CHOOSE(2,A1,A2)+0", "n:2"},                      // a reference stays one
      {"VLOOKUP(\"B*\",C1:D20,2,FALSE)", "n:20"},        // wildcards, no case
      {"VLOOKUP(TRUE,B14:C15,2,FALSE)", "s:abc"},
      {"VLOOKUP(FALSE,B14:C15,2,FALSE)", "s:3"},
      {"VLOOKUP(\"x\",A1:D1,2,FALSE)", "e:#N/A"},
      {"VLOOKUP(1,5,2)", "e:#VALUE!"},
      {"VLOOKUP(1,1/0,2)", "e:#DIV/0!"},
      {"MATCH(A1:A3,A1:A10,0)", "n:1"},                  // meets the evaluation cell A1
      {"MATCH(A1:B3,A1:A10,0)", "e:#N/A"},               // no intersection
      {"MATCH(1,A1,0)", "e:#N/A"},                       // a single cell is no vector
      {"ROWS(A1:A65536)", "n:65536"},
      {"COLUMNS(A1:IV1)", "n:256"},
      {"AREAS(5)", "e:#VALUE!"},
      {"ROW(5)", "e:#REF!"},
      {"COLUMN(\"A1\")", "e:#REF!"},
      {"OFFSET(5,1,1)", "e:#VALUE!"},
      {"SUM(OFFSET(D10,-1,-1,-2,-2))", "n:20"},  // B8:C9: a negative size grows up and left
      {"OFFSET(A1,2147483647,0)", "e:#REF!"},    // no shift wraps
      {"OFFSET(A1,0,-2147483647,1,-2147483647)", "e:#REF!"},
      {"OFFSET(A1,1048575,0,2)", "e:#REF!"},
      {"OFFSET(A1,1E10,0)", "e:#NUM!"},
      {"LOOKUP(4,B1:B10,D1:D10)", "n:40"},       // the last of equal values
      {"LOOKUP(2,A2)", "n:2"},                   // one value: given back when it matches
      {"LOOKUP(3,A2)", "n:2"},
      {"LOOKUP(1,A2)", "e:#N/A"},
      {"LOOKUP(5,5)", "n:5"},
      {"LOOKUP(\"b\",\"B\")", "s:B"},
      {"LOOKUP(2,A2,D1:D3)", "n:10"},
      {"LOOKUP(1,\"1\")", "e:#N/A"},            // another kind never matches
      {"LOOKUP(5,A1:A10,D1)", "e:#N/A"},         // a one-cell result vector
      {"LOOKUP(A1:B3,A1:A10,D1:D10)", "e:#N/A"}, // no intersection
      {"LOOKUP(TRUE,B14:B15,C14:C15)", "s:abc"},
      {"LOOKUP(7,A1:A65536,D1:D65536)", "n:-12345.678"},  // A18, the last not above 7
  };
  for (const auto& c : cases) EXPECT_EQ(LkOurs(c.Formula), c.Expected) << c.Formula;
}

// Whole columns and rows are scanned only as far as the store holds cells.
TEST(FunctionLookup, WholeColumnsCostTheUsedRange)
{
  const struct {
    const char* Formula;
    const char* Expected;
  } cases[] = {
      {"VLOOKUP(7,A1:D65536,3,FALSE)", "s:grape"},
      {"MATCH(45,A1:A65536,0)", "n:20"},
      {"MATCH(-5,A1:A65536)", "e:#N/A"},
      {"HLOOKUP(\"zz\",A1:IV20,2,FALSE)", "e:#N/A"},
      {"MATCH(1,A1:IV1,0)", "n:1"},
  };
  for (const auto& c : cases) EXPECT_EQ(LkOurs(c.Formula), c.Expected) << c.Formula;
}

}  // namespace
