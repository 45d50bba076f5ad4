// The late sheet of the formula tests: data from row 5 mixing numbers with
// texts that look like numbers or dates, logical values, blanks, an empty
// text and an error, with dated flows below it; its check against
// LibreOffice Calc and our result of one formula over it.
#pragma once

#include <string>
#include <vector>

#include "FunctionOracleSupport.h"

namespace qeltest {

// Rows 1 to 4 are empty.
inline const std::vector<std::vector<FodsCell>> kLateTable = {
    {},
    {},
    {},
    {},
    // A            B              C              D             E
    {{'n', "1"}, {'n', "2"}, {'s', "x"}, {'n', "10"}, {'d', "2024-01-15"}},
    {{'s', "2"}, {'n', "4.5"}, {'b', "TRUE"}, {'n', "20"}, {'s', "2024-01-31"}},
    {{'b', "TRUE"}, {'s', "2"}, {'n', "3"}, {'n', "30"}, {'d', "2024-02-29"}},
    {{' ', ""}, {'n', "3"}, {'s', "123"}, {'n', "40"}, {'n', "0.1234567"}},
    {{'n', "5"}, {'s', "10"}, {'e', ""}, {'n', "50"}, {'s', "15-Jan-2024"}},
    {{'n', "-3"}, {' ', ""}, {'q', ""}, {'n', "60"}, {'s', "50%"}},
    {{'s', "abc"}, {'n', "1.5"}, {'b', "FALSE"}, {'n', "70"}, {'s', "$12"}},
    {{'n', "0"}, {'n', "6"}, {' ', ""}, {'n', "80"}, {'s', "x*y?"}},
    {{'n', "2.5"}, {'s', "abc"}, {'n', "4"}, {'n', "90"}, {'s', "apple"}},
    {{'n', "7"}, {'n', "0.25"}, {'s', "Apple"}, {'n', "100"}, {'s', "xay"}},
    // Dated flows below the data.
    {{'n', "-1000"}, {' ', ""}, {' ', ""}, {' ', ""}, {'d', "2024-01-01"}},
    {{'n', "300"}, {' ', ""}, {' ', ""}, {' ', ""}, {'d', "2024-06-01"}},
    {{'n', "800"}, {' ', ""}, {' ', ""}, {' ', ""}, {'d', "2025-01-01"}},
};

inline void LateCheck(const std::string& AName, const std::vector<FnRow>& ARows, int AKept)
{
  FnCheckTableAgainstLibreOffice(AName, kLateTable, ARows, AKept);
}

inline std::string LateOurs(const std::string& AText)
{
  TXLSErrorManager errors;
  TXc12Manager manager(&errors);
  manager.SetCells(FnStoreOf(kLateTable));
  return FnOursIn(manager, U16(AText));
}

}  // namespace qeltest
