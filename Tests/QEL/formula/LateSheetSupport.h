// The late sheet of the formula tests: data from row 5 mixing numbers with
// texts that look like numbers or dates, logical values, blanks, an empty
// text and an error, with dated flows below it; its check against
// LibreOffice Calc and our result of one formula over it.
#pragma once

#include <cstddef>
#include <string>
#include <utility>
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

// The tables of one test file, checked against one LibreOffice run of all
// their formulas in order: each table against its part of the results.
// AtOwnRow: each formula evaluated at the cell it stands in of Calc's
// sheet (else at A1).
struct LateTableSet {
  LateTableSet(std::string AName, std::vector<const std::vector<FnRow>*> ATables, bool AAtOwnRow = false)
      : Name(std::move(AName)), Tables(std::move(ATables)), AtOwnRow(AAtOwnRow)
  {
  }
  std::string Name;
  std::vector<const std::vector<FnRow>*> Tables;
  bool AtOwnRow = false;
  std::vector<std::string> Theirs;
  bool Ran = false;
};

inline void LateCheckPart(LateTableSet& ASet, const std::vector<FnRow>& ARows, int AKept)
{
  if (!ASet.Ran) {
    std::vector<std::string> formulas;
    for (const auto* rows : ASet.Tables)
      for (const FnRow& r : *rows) formulas.push_back(r.Ours);
    ASet.Theirs = FnLibreOfficeResults(ASet.Name, kLateTable, formulas);
    ASet.Ran = true;
  }
  size_t first = 0;
  for (const auto* rows : ASet.Tables) {
    if (rows == &ARows) break;
    first += rows->size();
  }
  ASSERT_GE(ASet.Theirs.size(), first + ARows.size());
  const std::vector<std::string> theirs(ASet.Theirs.begin() + std::ptrdiff_t(first),
                                        ASet.Theirs.begin() + std::ptrdiff_t(first + ARows.size()));
  FnCheckTableAgainstResults(kLateTable, ARows, theirs, AKept, nullptr, ASet.AtOwnRow ? int32_t(first) : -1);
}

inline std::string LateOurs(const std::string& AText)
{
  TXLSErrorManager errors;
  TXc12Manager manager(&errors);
  manager.SetCells(FnStoreOf(kLateTable));
  return FnOursIn(manager, U16(AText));
}

}  // namespace qeltest
