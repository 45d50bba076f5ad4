// The shared table of the function tests: one set of cells (A1:D20 of
// numbers, texts, logical values, an error, blanks and a date) that fills
// our cell store and the .fods LibreOffice computes, a translator of our
// formula syntax into OpenFormula, and the comparison of both results.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "FodsTestSupport.h"
#include "OracleSupport.h"
#include "Platform/DateTime.h"
#include "Platform/Strings.h"
#include "QEL/formula/QELEncodeFmla.h"
#include "QEL/formula/QELEvaluateFmla.h"
#include "QEL/formula/QELFormulaTypes.h"
#include "QEL/formula/QELTabulon.h"
#include "QEL/foundation/QELErrors.h"
#include "TestSupport.h"

namespace qeltest {

// The data cells, row by row from A1 (kinds as FodsCell; 'e' an error
// formula "1/0", 'q' a formula giving the empty text, ' ' no cell).
inline const std::vector<std::vector<FodsCell>>& FnTable()
{
  static const std::vector<std::vector<FodsCell>> t = {
      {{'n', "1"}, {'n', "2"}, {'s', "apple"}, {'n', "10"}},
      {{'n', "2"}, {'n', "4"}, {'s', "banana"}, {'n', "20"}},
      {{'n', "3"}, {'n', "4"}, {'s', "cherry"}, {'n', "30"}},
      {{'n', "4"}, {'n', "4"}, {'s', "date"}, {'n', "40"}},
      {{'n', "5"}, {'n', "5"}, {'s', "elder"}, {'n', "50"}},
      {{'n', "6"}, {'n', "5"}, {'s', "fig"}, {'n', "60"}},
      {{'n', "7"}, {'n', "7"}, {'s', "grape"}, {'n', "70"}},
      {{'n', "8"}, {'n', "9"}, {'s', "Apple"}, {'n', "80"}},
      {{'n', "9"}, {'n', "11"}, {' ', ""}, {'n', "90"}},
      {{'n', "10"}, {'n', "13"}, {'s', "a b  c"}, {'n', "100"}},
      {{'n', "-2.5"}, {'s', "apple"}, {'s', "  x  "}, {'n', "1.5"}},
      {{'n', "0.5"}, {'s', "Banana"}, {'s', "Hello World"}, {'n', "2.5"}},
      {{'n', "100"}, {'s', "cherry"}, {'s', "ABC"}, {'n', "3.5"}},
      {{'n', "1000000"}, {'b', "TRUE"}, {'s', "abc"}, {'n', "0.1"}},
      {{'n', "0"}, {'b', "FALSE"}, {'s', "3"}, {'n', "-0.1"}},
      {{'n', "3.7"}, {'e', ""}, {'s', "x*y"}, {'n', "0.001"}},
      {{'n', "-1"}, {' ', ""}, {'s', "3.5"}, {'n', "12345.678"}},
      {{'n', "2"}, {'s', "10"}, {' ', ""}, {'n', "-12345.678"}},
      {{'n', "12"}, {'d', "2024-01-01"}, {'b', "TRUE"}, {'n', "0"}},
      {{'n', "45"}, {'n', "7.25"}, {'s', "z"}, {'n', "1"}},
  };
  return t;
}

// Our store filled from the rows of cells t, from A1 on.
inline std::unique_ptr<TXLSCellStore> FnStoreOf(const std::vector<std::vector<FodsCell>>& t)
{
  auto store = std::make_unique<TXLSCellStore>();
  for (size_t r = 0; r < t.size(); ++r)
    for (size_t c = 0; c < t[r].size(); ++c) {
      const FodsCell& cell = t[r][c];
      const int32_t col = int32_t(c), row = int32_t(r);
      switch (cell.Kind) {
        case 'n': store->SetFloat(col, row, std::strtod(cell.Value.c_str(), nullptr)); break;
        case 's': store->SetString(col, row, U16(cell.Value)); break;
        case 'b': store->SetBoolean(col, row, cell.Value == "TRUE"); break;
        case 'e': store->SetFormulaResult(col, row, xctErrorFormula, 0, u"", false, errDiv0); break;
        case 'q': store->SetFormulaResult(col, row, xctStringFormula, 0, u"", false, errUnknown); break;
        case 'd': {
          int y = 0, m = 0, d = 0;
          std::sscanf(cell.Value.c_str(), "%d-%d-%d", &y, &m, &d);
          store->SetFloat(col, row, EncodeDate(y, m, d));
          break;
        }
        default: break;
      }
    }
  return store;
}

// The shared table followed, from row 21 on, by AExtra.
inline std::vector<std::vector<FodsCell>> FnTableWith(const std::vector<std::vector<FodsCell>>& AExtra)
{
  std::vector<std::vector<FodsCell>> t = FnTable();
  t.insert(t.end(), AExtra.begin(), AExtra.end());
  return t;
}

// Our store filled from the table and, below it from row 21 on, AExtra.
inline std::unique_ptr<TXLSCellStore> FnStore(const std::vector<std::vector<FodsCell>>& AExtra = {})
{
  return FnStoreOf(FnTableWith(AExtra));
}

// Rows of cells as .fods cells: 'e' becomes the formula 1/0, 'q' a formula
// whose result is the empty text.
inline std::vector<std::vector<FodsCell>> FnFodsOf(std::vector<std::vector<FodsCell>> t)
{
  for (auto& row : t)
    for (FodsCell& c : row)
      if (c.Kind == 'e')
        c = {'f', "1/0"};
      else if (c.Kind == 'q')
        c = {'f', "\"\""};
  return t;
}

// The table (and AExtra below it) as .fods cells.
inline std::vector<std::vector<FodsCell>> FnFodsTable(const std::vector<std::vector<FodsCell>>& AExtra = {})
{
  return FnFodsOf(FnTableWith(AExtra));
}

// The functions of the dispatch with their rows of the function table.
inline std::vector<std::pair<std::string, PXc12FuncData>> RoutedFunctionRows()
{
  std::vector<std::u16string_view> names = XLSFixedArgRouting();
  for (std::u16string_view n : XLSVarArgRouting()) names.push_back(n);
  std::vector<std::pair<std::string, PXc12FuncData>> rows;
  for (std::u16string_view n : names) {
    PXc12FuncData row = G_XLSExcelFuncNames().Find(G_XLSExcelFuncNames().FindId(n));
    EXPECT_NE(row, nullptr) << U8(std::u16string(n));
    if (row) rows.emplace_back(U8(std::u16string(n)), row);
  }
  return rows;
}

// Our function names that OpenFormula spells otherwise.
inline std::string FnOdfName(const std::string& AName)
{
  static const char* const map[][2] = {
      {"CEILING", "COM.MICROSOFT.CEILING"},
      {"FLOOR", "COM.MICROSOFT.FLOOR"},
      {"CEILING.PRECISE", "COM.MICROSOFT.CEILING.PRECISE"},
      {"FLOOR.PRECISE", "COM.MICROSOFT.FLOOR.PRECISE"},
      {"ISO.CEILING", "COM.MICROSOFT.ISO.CEILING"},
      {"STDEV.S", "COM.MICROSOFT.STDEV.S"},
      {"STDEV.P", "COM.MICROSOFT.STDEV.P"},
      {"VAR.S", "COM.MICROSOFT.VAR.S"},
      {"VAR.P", "COM.MICROSOFT.VAR.P"},
      {"PERCENTILE.INC", "COM.MICROSOFT.PERCENTILE.INC"},
      {"PERCENTRANK.INC", "COM.MICROSOFT.PERCENTRANK.INC"},
      {"RANK.EQ", "COM.MICROSOFT.RANK.EQ"},
      {"AGGREGATE", "COM.MICROSOFT.AGGREGATE"},
  };
  for (const auto& m : map)
    if (AName == m[0]) return m[1];
  return AName;
}

inline bool FnIsRefText(const std::string& S)
{
  size_t i = 0;
  if (i < S.size() && S[i] == '$') ++i;
  const size_t l0 = i;
  while (i < S.size() && S[i] >= 'A' && S[i] <= 'Z') ++i;
  if (i == l0 || i - l0 > 3) return false;
  if (i < S.size() && S[i] == '$') ++i;
  const size_t d0 = i;
  while (i < S.size() && S[i] >= '0' && S[i] <= '9') ++i;
  return i > d0 && i == S.size();
}

// Our formula text in OpenFormula syntax: ";" between arguments,
// references in brackets, TRUE and FALSE as calls, names mapped.
inline std::string FnToOdf(const std::string& AOurs)
{
  std::string out;
  size_t i = 0;
  const size_t n = AOurs.size();
  auto identAt = [&](size_t p, size_t& e) {
    e = p;
    while (e < n && (std::isalnum(static_cast<unsigned char>(AOurs[e])) || AOurs[e] == '_' || AOurs[e] == '.' ||
                     AOurs[e] == '$'))
      ++e;
    return AOurs.substr(p, e - p);
  };
  while (i < n) {
    const char c = AOurs[i];
    if (c == '"') {
      size_t j = i + 1;
      while (j < n) {
        if (AOurs[j] == '"') {
          if (j + 1 < n && AOurs[j + 1] == '"') {
            j += 2;
            continue;
          }
          break;
        }
        ++j;
      }
      out += AOurs.substr(i, j + 1 - i);
      i = j + 1;
    } else if (c == ',') {
      out += ';';
      ++i;
    } else if (std::isalpha(static_cast<unsigned char>(c)) || c == '$') {
      size_t e;
      const std::string id = identAt(i, e);
      if (e < n && AOurs[e] == '(') {
        out += FnOdfName(id);
        i = e;
      } else if (FnIsRefText(id)) {
        size_t e2;
        if (e < n && AOurs[e] == ':' && FnIsRefText(identAt(e + 1, e2))) {
          out += "[." + id + ":." + AOurs.substr(e + 1, e2 - e - 1) + "]";
          i = e2;
        } else {
          out += "[." + id + "]";
          i = e;
        }
      } else if (id == "TRUE" || id == "FALSE") {
        out += id + "()";
        i = e;
      } else {
        out += id;
        i = e;
      }
    } else {
      // A number with an exponent keeps its letters together.
      if (std::isdigit(static_cast<unsigned char>(c)) || c == '.') {
        size_t j = i;
        while (j < n && (std::isdigit(static_cast<unsigned char>(AOurs[j])) || AOurs[j] == '.')) ++j;
        if (j < n && (AOurs[j] == 'E' || AOurs[j] == 'e')) {
          ++j;
          if (j < n && (AOurs[j] == '+' || AOurs[j] == '-')) ++j;
          while (j < n && std::isdigit(static_cast<unsigned char>(AOurs[j]))) ++j;
        }
        out += AOurs.substr(i, j - i);
        i = j;
      } else {
        out += c;
        ++i;
      }
    }
  }
  return out;
}

// A CSV field of LibreOffice's export as a value ("n:", "b:", "s:", "e:").
// Numbers and logical values come quoted, texts and errors bare; with
// AQuotedText the caller knows the formula gives text.
inline std::string FnCsvValue(const std::string& ARaw, bool AWasQuoted)
{
  if (!AWasQuoted) {
    if (ARaw.rfind("Err:", 0) == 0) {
      const int code = std::atoi(ARaw.c_str() + 4);
      switch (code) {
        // "Invalid argument": the #VALUE! or the #NUM! of other
        // spreadsheets, by function.
        case 502: return "e:Err:502";
        case 503:
        case 523: return "e:#NUM!";
        case 504:
        case 511:
        case 519: return "e:#VALUE!";
        case 524: return "e:#REF!";
        case 525: return "e:#NAME?";
        case 532: return "e:#DIV/0!";
        default: return "e:" + ARaw;
      }
    }
    if (!ARaw.empty() && ARaw[0] == '#') return "e:" + ARaw;
    return "s:" + ARaw;
  }
  if (ARaw == "TRUE" || ARaw == "FALSE") return "b:" + ARaw;
  char* end = nullptr;
  std::strtod(ARaw.c_str(), &end);
  if (!ARaw.empty() && *end == '\0') return "n:" + ARaw;
  return "s:" + ARaw;
}

// The raw fields of one CSV line with whether each was quoted.
inline std::vector<std::pair<std::string, bool>> FnCsvLine(const std::string& ALine)
{
  std::vector<std::pair<std::string, bool>> out(1);
  bool quoted = false;
  for (size_t i = 0; i < ALine.size(); ++i) {
    const char c = ALine[i];
    if (quoted) {
      if (c == '"' && i + 1 < ALine.size() && ALine[i + 1] == '"') {
        out.back().first += '"';
        ++i;
      } else if (c == '"') {
        quoted = false;
      } else {
        out.back().first += c;
      }
    } else if (c == '"') {
      quoted = true;
      out.back().second = true;
    } else if (c == ',') {
      out.emplace_back();
    } else if (c != '\r') {
      out.back().first += c;
    }
  }
  return out;
}

// Our result of a formula over a context, in the same form, evaluated at
// the cell ACol, ARow (0-based).
inline std::string FnOursIn(TXc12Manager& AManager, const std::u16string& AText, int32_t ACol = 0,
                            int32_t ARow = 0)
{
  PXLSPtgs code;
  int32_t size = 0;
  if (!XLSEncodeFormula(&AManager, AText, code, size, true)) return "not compiled";
  TXLSFormulaEvaluator evaluator(&AManager);
  const TXLSFormulaValue v = evaluator.Evaluate(0, ACol, ARow, code.get(), size);
  TXLSFormulaValue w = v;
  if (w.RefType == xfrtRef) w.RefType = xfrtNone;
  if (w.RefType != xfrtNone) return "reference";
  switch (w.ValType) {
    case xfvtFloat: {
      char b[40];
      std::snprintf(b, sizeof b, "n:%.17g", w.vFloat);
      return b;
    }
    case xfvtBoolean: return w.vBool ? "b:TRUE" : "b:FALSE";
    case xfvtError: return "e:" + U8(Xc12CellErrorNames[w.vErr]);
    case xfvtString: return "s:" + U8(w.vStr);
    default: return "u:";
  }
}

// Numbers equal within ARel relative (and 1e-12 absolute near zero).
inline bool FnSame(const std::string& AOurs, const std::string& ATheirs, double ARel)
{
  if (AOurs == ATheirs) return true;
  // A formula this engine refuses to compile, where Calc reports an error
  // of the formula's syntax (invalid character, missing pair, bracket,
  // operator or operand, a formula it cannot read).
  if (AOurs == "not compiled")
    return ATheirs == "e:Err:501" || ATheirs == "e:Err:507" || ATheirs == "e:Err:508" || ATheirs == "e:Err:509" ||
           ATheirs == "e:Err:510" || ATheirs == "e:Err:520";
  if (ATheirs == "e:Err:502") return AOurs == "e:#NUM!" || AOurs == "e:#VALUE!";
  if (AOurs.rfind("n:", 0) != 0) return false;
  // Calc shows rates of return as percentage texts of 15 digits.
  const bool percent = ATheirs.rfind("s:", 0) == 0 && ATheirs.size() > 3 && ATheirs.back() == '%';
  if (ATheirs.rfind("n:", 0) != 0 && !percent) return false;
  const double a = std::strtod(AOurs.c_str() + 2, nullptr);
  const double b = std::strtod(ATheirs.c_str() + 2, nullptr) / (percent ? 100 : 1);
  const double d = std::fabs(a - b);
  return d <= 1e-12 || d <= ARel * std::max(std::fabs(a), std::fabs(b));
}

// One row of an oracle table.
struct FnRow {
  const char* Ours;  // our formula text (UTF-8)
  const char* Kept;  // nil: LibreOffice's value; else the value this engine keeps
  double Rel = 1e-9; // tolerance of numbers
};

// LibreOffice's results of the formulas AOurs (our syntax) over the cells
// ATable (rows from A1 on, at most five columns: the formulas stand in
// column F), one per formula, as FnCsvValue gives them; empty when
// LibreOffice could not be run (a failure is recorded).
inline std::vector<std::string> FnLibreOfficeResults(const std::string& AName,
                                                     const std::vector<std::vector<FodsCell>>& ATable,
                                                     const std::vector<std::string>& AOurs)
{
  std::vector<std::string> theirs;
  if (!RequireProgram("soffice", "libreoffice-calc-nogui")) {
    ADD_FAILURE() << "soffice is missing";
    return theirs;
  }
  std::vector<std::string> odf;
  for (const std::string& f : AOurs) odf.push_back(FnToOdf(f));
  const size_t formulaCol = 5;
  for (const auto& row : ATable) EXPECT_LE(row.size(), formulaCol);
  const std::string dir = TempDir();
  const std::string fods = dir + "/" + AName + ".fods";
  WriteFile(fods, FodsSheetWithData(FnFodsOf(ATable), odf, formulaCol));
  const auto converted =
      LibreOfficeConvert({fods}, "csv:Text - txt - csv (StarCalc):44,34,76,1,,1033,false,false,false,false,false");
  if (converted.size() != 1u || !converted[0].Ok()) {
    ADD_FAILURE() << "LibreOffice did not convert " << fods << ": " << (converted.empty() ? "" : converted[0].Error);
    return theirs;
  }
  std::istringstream lines(ReadFile(converted[0].Output));
  std::string line, more;
  while (std::getline(lines, line)) {
    // A text holding a line break (CHAR(10)) continues its quoted field on
    // the next line.
    while (std::count(line.begin(), line.end(), '"') % 2 != 0 && std::getline(lines, more)) line += "\n" + more;
    const auto fields = FnCsvLine(line);
    theirs.push_back(fields.size() > formulaCol ? FnCsvValue(fields[formulaCol].first, fields[formulaCol].second)
                                                : std::string("?"));
  }
  if (theirs.size() < AOurs.size()) {
    ADD_FAILURE() << "LibreOffice gave " << theirs.size() << " results for " << AOurs.size() << " formulas";
    theirs.clear();
  }
  return theirs;
}

// Checks the rows against LibreOffice's results ATheirs (one per row, as
// FnLibreOfficeResults gives them) and our engine over a store of the
// cells ATable; every row must agree, kept rows must give their value.
// AKept: the number of kept rows expected. Our formulas are evaluated at
// A1, or with AFirstRow >= 0 at the cell each stands in of LibreOffice's
// sheet (column F, row AFirstRow + its index, 0-based), where a range
// meets the same row.
inline void FnCheckTableAgainstResults(const std::vector<std::vector<FodsCell>>& ATable,
                                       const std::vector<FnRow>& ARows, const std::vector<std::string>& ATheirs,
                                       int AKept, void (*ASetup)(TXc12Manager&) = nullptr, int32_t AFirstRow = -1)
{
  const std::vector<std::string>& theirs = ATheirs;
  ASSERT_GE(theirs.size(), ARows.size());
  std::vector<std::string> odf;
  for (const FnRow& r : ARows) odf.push_back(FnToOdf(r.Ours));

  TXLSErrorManager errors;
  TXc12Manager manager(&errors);
  manager.SetCells(FnStoreOf(ATable));
  if (ASetup) ASetup(manager);
  int kept = 0;
  for (size_t i = 0; i < ARows.size(); ++i) {
    const FnRow& r = ARows[i];
    const std::string ours = AFirstRow < 0 ? FnOursIn(manager, U16(r.Ours))
                                           : FnOursIn(manager, U16(r.Ours), 5, AFirstRow + int32_t(i));
    if (r.Kept) {
      EXPECT_TRUE(FnSame(ours, r.Kept, 1e-12))
          << "row " << i + 1 << ": " << r.Ours << " ours " << ours << ", kept " << r.Kept << " (LibreOffice "
          << theirs[i] << ")";
      ++kept;
    } else {
      EXPECT_TRUE(FnSame(ours, theirs[i], r.Rel))
          << "row " << i + 1 << ": " << r.Ours << " [" << odf[i] << "] ours " << ours << ", LibreOffice " << theirs[i];
    }
  }
  EXPECT_EQ(kept, AKept);
}

// Runs the rows through LibreOffice (one .fods, one start) and through our
// engine over a store of the cells ATable (rows from A1 on, at most five
// columns: the formulas stand in column F of LibreOffice's sheet), as
// FnCheckTableAgainstResults checks them.
inline void FnCheckTableAgainstLibreOffice(const std::string& AName,
                                           const std::vector<std::vector<FodsCell>>& ATable,
                                           const std::vector<FnRow>& ARows, int AKept,
                                           void (*ASetup)(TXc12Manager&) = nullptr)
{
  std::vector<std::string> formulas;
  for (const FnRow& r : ARows) formulas.push_back(r.Ours);
  FnCheckTableAgainstResults(ATable, ARows, FnLibreOfficeResults(AName, ATable, formulas), AKept, ASetup);
}

// FnCheckTableAgainstLibreOffice over the shared table and, below it from
// row 21 on, the data rows AExtra.
inline void FnCheckAgainstLibreOffice(const std::string& AName, const std::vector<FnRow>& ARows, int AKept,
                                      void (*ASetup)(TXc12Manager&) = nullptr,
                                      const std::vector<std::vector<FodsCell>>& AExtra = {})
{
  FnCheckTableAgainstLibreOffice(AName, FnTableWith(AExtra), ARows, AKept, ASetup);
}

}  // namespace qeltest
