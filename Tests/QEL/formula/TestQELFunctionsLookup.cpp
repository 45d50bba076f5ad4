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
};

std::string LkOurs(const std::string& AText)
{
  TXLSErrorManager errors;
  TXc12Manager manager(&errors);
  manager.SetCells(qeltest::FnStore());
  return qeltest::FnOursIn(manager, U16(AText));
}

TEST(FunctionOracle, LookupMatchesLibreOffice) { qeltest::FnCheckAgainstLibreOffice("lookup", kLookupRows, 6); }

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
