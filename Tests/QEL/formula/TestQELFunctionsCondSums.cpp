// SUMIF and SUMPRODUCT against LibreOffice Calc over the shared table, and
// their worked examples.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FunctionOracleSupport.h"

namespace {

using qeltest::FnRow;

// Checks SUMIF and SUMPRODUCT in two ways over the same shared cells: these rows take their
// expected value from LibreOffice, while the worked examples further down compare with fixed
// results and need no other program. A nullptr in the second field means that LibreOffice's value
// is the one to match.
const std::vector<FnRow> kCondSumRows = {
    {"SUMIF(A1:A20,\">5\")", nullptr},
    {"SUMIF(A1:A20,\"<=3\")", nullptr},
    {"SUMIF(A1:A20,\"<>2\")", nullptr},
    {"SUMIF(A1:A20,2)", nullptr},
    {"SUMIF(A1:A20,\"2\")", nullptr},
    {"SUMIF(A1:A20,\">=100\")", nullptr},
    {"SUMIF(C1:C8,\"apple\",D1:D8)", nullptr},
    {"SUMIF(C1:C8,\"APPLE\",D1:D8)", nullptr},
    {"SUMIF(C1:C8,\"a*\",D1:D8)", nullptr},
    {"SUMIF(C1:C8,\"?ig\",D1:D8)", nullptr},
    {"SUMIF(C1:C8,\"<c\",D1:D8)", nullptr},
    {"SUMIF(B1:B10,\">4\",A1:A10)", nullptr},
    {"SUMIF(B1:B10,4,A1)", nullptr},
    {"SUMIF(B1:B10,A4,D1:D10)", nullptr},
    {"SUMIF(A1:A10,\">\"&A5)", nullptr},
    {"SUMIF(A1:D20,\">50\")", nullptr},
    {"SUMPRODUCT(A1:A10,B1:B10)", nullptr},
    {"SUMPRODUCT(A1:A5,B1:B5,D1:D5)", nullptr},
    {"SUMPRODUCT(A1:B10)", nullptr},
    {"SUMPRODUCT(A1:A10,B1:B9)", nullptr},
    {"SUMPRODUCT(A11:A20,D11:D20)", nullptr},
    {"SUMPRODUCT(A1:A20,B1:B20)", nullptr},
    {"SUMPRODUCT(A1:A10,C1:C10)", nullptr},
};

// Each formula gets a fresh manager over the shared cells. The error manager is declared first, so
// it is destroyed after the manager that was given its address.
std::string CsOurs(const std::string& AText)
{
  TXLSErrorManager errors;
  TXc12Manager manager(&errors);
  manager.SetCells(qeltest::FnStore());
  return qeltest::FnOursIn(manager, U16(AText));
}

}  // namespace

// The last argument is the number of rows that carry their own expected value, here none.
TEST(FunctionOracle, CondSumsMatchLibreOffice) { qeltest::FnCheckAgainstLibreOffice("condsums", kCondSumRows, 0); }

TEST(FunctionCondSums, WorkedExamples)
{
  const struct {
    const char* Formula;
    const char* Expected;
  } cases[] = {
      {"SUMIF(A1:A10,\">5\")", "n:40"},
      {"SUMIF(C1:C5,\"b*\",D1:D5)", "n:20"},
      {"SUMIF(A1:A10,5,1)", "e:#VALUE!"},
      {"SUMIF(B11:B20,\"apple\",B16:B25)", "e:#DIV/0!"},
      {"SUMPRODUCT(A1:A3,D1:D3)", "n:140"},
      {"SUMPRODUCT(A1:A3,5)", "e:#VALUE!"},
      {"SUMPRODUCT(A1,D1)", "n:10"},
      {"SUMPRODUCT(B14:B16,A1:A3)", "e:#DIV/0!"},
      {"SUMPRODUCT(A1:IV65536,A1:IV65536)", "e:#DIV/0!"},
  };
  // 40 is 6+7+8+9+10. An error in a summed cell becomes the result, also over the whole sheet of
  // 256 x 65536 cells, and a plain number in place of a range gives #VALUE!.
  for (const auto& c : cases) EXPECT_EQ(CsOurs(c.Formula), c.Expected) << c.Formula;
}
