// Formulas written and computed under comma-decimal settings ("," decimal,
// "." thousands, ";" between arguments, day.month.year dates) against
// LibreOffice Calc running with the German locale setting.
#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "FunctionOracleSupport.h"
#include "Platform/FormatSettings.h"

namespace {

TFormatSettings LcGermanSettings()
{
  TFormatSettings de;
  de.DecimalSeparator = u',';
  de.ThousandSeparator = u'.';
  de.ListSeparator = u';';
  de.CurrencyString = u"\u20AC";
  de.CurrencyFormat = 3;
  de.NegCurrFormat = 8;
  de.DateSeparator = u'.';
  de.ShortDateFormat = u"dd.mm.yyyy";
  return de;
}

// Our formula as written under the settings, and as OpenFormula (which
// LibreOffice reads whatever its locale).
struct LcRow {
  const char* Ours;
  const char* Odf;
  const char* Kept = nullptr;  // nil: LibreOffice's value; else the value this engine keeps
};

const std::vector<LcRow> kLcRows = {
    {"ROUND(1,26;1)", "ROUND(1.26;1)"},
    {"SUM(1,5;2,25;-0,75)", "SUM(1.5;2.25;-0.75)"},
    {"VALUE(\"1234,5\")", "VALUE(\"1234,5\")"},
    // The number parser takes no thousands separators (as for "1,234.5"
    // under English settings); LibreOffice 1234,5.
    {"VALUE(\"1.234,5\")", "VALUE(\"1.234,5\")", nullptr},
    {"VALUE(\"-0,125\")", "VALUE(\"-0,125\")"},
    {"DATEVALUE(\"07.01.2024\")", "DATEVALUE(\"07.01.2024\")"},
    {"DATEVALUE(\"29.02.2000\")", "DATEVALUE(\"29.02.2000\")"},
    {"FIXED(1234,567;2)", "FIXED(1234.567;2)"},
    {"FIXED(-1234567,891;1)", "FIXED(-1234567.891;1)"},
    {"FIXED(0,5;0)", "FIXED(0.5;0)"},
    {"DOLLAR(1234,567)", "DOLLAR(1234.567)"},
    {"DOLLAR(-1234,567)", "DOLLAR(-1234.567)"},
    {"DOLLAR(0,125;1)", "DOLLAR(0.125;1)"},
    {"\"x\"&1,5", "\"x\"&1.5"},
    {"CONCATENATE(\"a\";0,25;\"b\")", "CONCATENATE(\"a\";0.25;\"b\")"},
    // Masks keep their own syntax ("." decimal point, "," thousands) and
    // write the settings' characters; Calc reads masks in the locale's
    // syntax, so it gets the German spelling of the same mask.
    {"TEXT(1234,5;\"#,##0.00\")", "TEXT(1234.5;\"#.##0,00\")"},
    {"TEXT(0,256;\"0.0%\")", "TEXT(0.256;\"0,0%\")"},
    {"TEXT(-3,14159;\"0.000\")", "TEXT(-3.14159;\"0,000\")"},
    {"TEXT(1234567;\"#,##0\")", "TEXT(1234567;\"#.##0\")"},
    {"TEXT(-1234,5;\"#,##0.00;(#,##0.00)\")", "TEXT(-1234.5;\"#.##0,00;(#.##0,00)\")"},
    {"TEXT(45298;\"dd/mm/yyyy\")", "TEXT(45298;\"TT.MM.JJJJ\")"},
    {"TEXT(45298,75;\"dd/mm/yy hh:mm\")", "TEXT(45298.75;\"TT.MM.JJ hh:mm\")"},
    {"LEN(1,25)", "LEN(1.25)"},
    {"IF(2,5>2;\"ja\";\"nein\")", "IF(2.5>2;\"ja\";\"nein\")"},
};

// Calc's CSV writes numbers with the locale's decimal comma: where ours is
// a number, such a field is read back as one.
std::string LcTheirs(const std::pair<std::string, bool>& AField, const std::string& AOurs)
{
  std::string raw = AField.first;
  if (AOurs.rfind("s:", 0) == 0) return "s:" + raw;
  bool numeric = !raw.empty();
  for (size_t i = 0; i < raw.size(); ++i) {
    const char c = raw[i];
    if (!((c >= '0' && c <= '9') || c == ',' || (c == '-' && i == 0) || c == 'E' || c == '+')) numeric = false;
  }
  if (numeric) {
    for (char& c : raw)
      if (c == ',') c = '.';
    char* end = nullptr;
    std::strtod(raw.c_str(), &end);
    if (*end == '\0') return "n:" + raw;
  }
  return qeltest::FnCsvValue(AField.first, AField.second);
}

TEST(FunctionOracle, CommaDecimalSettingsMatchLibreOfficeGerman)
{
  ASSERT_TRUE(qeltest::RequireProgram("soffice", "libreoffice-calc-nogui"));
  std::vector<std::string> odf;
  for (const LcRow& r : kLcRows) odf.push_back(r.Odf);
  const std::string fods = qeltest::TempDir() + "/locale-de.fods";
  qeltest::WriteFile(fods, qeltest::FodsSheetWithData({}, odf, 0));
  const auto converted = qeltest::LibreOfficeConvert(
      {fods}, "csv:Text - txt - csv (StarCalc):59,34,76,1,,1031,false,false,false,false,false", "de-DE");
  ASSERT_EQ(converted.size(), 1u);
  ASSERT_TRUE(converted[0].Ok()) << converted[0].Error;

  // Semicolons separate the fields here: the values hold commas.
  std::vector<std::string> theirs;
  std::vector<bool> theirsQuoted;
  std::istringstream lines(qeltest::ReadFile(converted[0].Output));
  std::string line;
  while (std::getline(lines, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::string field;
    bool quoted = false, wasQuoted = false;
    for (size_t i = 0; i < line.size(); ++i) {
      const char c = line[i];
      if (c == '"' && quoted && i + 1 < line.size() && line[i + 1] == '"') {
        field += '"';
        ++i;
      } else if (c == '"') {
        quoted = !quoted;
        wasQuoted = true;
      } else if (c == ';' && !quoted) {
        break;
      } else {
        field += c;
      }
    }
    theirs.emplace_back(field);
    theirsQuoted.push_back(wasQuoted);
  }
  ASSERT_GE(theirs.size(), kLcRows.size());

  TXLSErrorManager errors;
  TXc12Manager manager(&errors);
  manager.SetFormatSettings(LcGermanSettings());
  for (size_t i = 0; i < kLcRows.size(); ++i) {
    PXLSPtgs code;
    int32_t size = 0;
    ASSERT_TRUE(XLSEncodeFormula(&manager, U16(kLcRows[i].Ours), code, size, false)) << kLcRows[i].Ours;
    TXLSFormulaEvaluator evaluator(&manager);
    const TXLSFormulaValue v = evaluator.Evaluate(0, 0, 0, code.get(), size);
    std::string ours;
    switch (v.ValType) {
      case xfvtFloat: {
        char b[40];
        std::snprintf(b, sizeof b, "n:%.17g", v.vFloat);
        ours = b;
        break;
      }
      case xfvtString: ours = "s:" + U8(v.vStr); break;
      case xfvtError: ours = "e:" + U8(Xc12CellErrorNames[v.vErr]); break;
      default: ours = "?";
    }
    const std::string their = LcTheirs({theirs[i], theirsQuoted[i]}, ours);
    if (kLcRows[i].Kept) {
      EXPECT_EQ(ours, kLcRows[i].Kept) << "row " << i + 1 << ": " << kLcRows[i].Ours << " (LibreOffice " << their << ")";
      continue;
    }
    EXPECT_TRUE(qeltest::FnSame(ours, their, 1e-12))
        << "row " << i + 1 << ": " << kLcRows[i].Ours << " ours " << ours << ", LibreOffice " << their;
  }
}

}  // namespace
