// LibreOffice Calc as the judge of the evaluator: about eighty formulas
// (operators, precedence, percent, comparisons, concatenation, empty
// references, INDIRECT, constants) go into one flat spreadsheet, which
// LibreOffice saves as CSV with one start; each cell's value must equal
// ours. The rows where this engine keeps its own spreadsheet-incompatible
// result (stored fields and report conditions rely on it) assert that
// result instead.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "OracleSupport.h"
#include "Platform/Strings.h"
#include "QEL/formula/QELEncodeFmla.h"
#include "QEL/formula/QELEvaluateFmla.h"
#include "QEL/formula/QELTabulon.h"
#include "QEL/foundation/QELErrors.h"
#include "TestSupport.h"
#include "FodsTestSupport.h"

namespace {

struct ValFormula {
  const char16_t* Ours;  // our syntax
  const char* Odf;       // the same formula in OpenFormula syntax
  const char* Kept;      // nil: LibreOffice's value; else the value this engine keeps
};

// Formulas in column D; columns A..C stay empty. Values: "n:<number>",
// "b:TRUE", "s:<text>", "e:<error>".
const ValFormula kValFormulas[] = {
    // precedence and arithmetic
    {u"1+2*3", "1+2*3", nullptr},
    {u"(1+2)*3", "(1+2)*3", nullptr},
    {u"-2^2", "-2^2", nullptr},
    {u"2^3^2", "2^3^2", nullptr},
    {u"7-2-1", "7-2-1", nullptr},
    {u"2*3+4*5", "2*3+4*5", nullptr},
    {u"100/8/5", "100/8/5", nullptr},
    {u"10/4", "10/4", nullptr},
    {u"1/3", "1/3", nullptr},
    {u"1/0", "1/0", nullptr},
    {u"0/0", "0/0", nullptr},
    {u"6*7", "6*7", nullptr},
    {u"2^-1", "2^-1", nullptr},
    {u"2^0.5", "2^0.5", nullptr},
    {u"(-2)^3", "(-2)^3", nullptr},
    {u"(-8)^2", "(-8)^2", nullptr},
    {u"1E3", "1E3", nullptr},
    {u".5", ".5", nullptr},
    {u"1.5E-3*2", "1.5E-3*2", nullptr},
    {u"0.1+0.2", "0.1+0.2", nullptr},
    {u"3000000000*3", "3000000000*3", nullptr},
    {u"2147483647+1", "2147483647+1", nullptr},
    {u"-2147483648", "-2147483648", nullptr},
    {u"10^400", "10^400", nullptr},
    {u"1E308*10", "1E308*10", nullptr},
    // percent and prefix operators
    {u"50%", "50%", nullptr},
    {u"200%%", "200%%", nullptr},
    {u"1+10%", "1+10%", nullptr},
    {u"-50%", "-50%", nullptr},
    {u"5%^2", "5%^2", nullptr},
    {u"+5", "+5", nullptr},
    {u"-(-3)", "-(-3)", nullptr},
    {u"--3", "--3", nullptr},
    {u"-\"2\"", "-\"2\"", nullptr},
    // comparisons
    {u"1<2", "1<2", nullptr},
    {u"1<=2", "1<=2", nullptr},
    {u"2>1", "2>1", nullptr},
    {u"2>=3", "2>=3", nullptr},
    {u"1=1", "1=1", nullptr},
    {u"1<>1", "1<>1", nullptr},
    {u"\"a\"=\"A\"", "\"a\"=\"A\"", nullptr},
    {u"\"abc\"<\"abd\"", "\"abc\"<\"abd\"", nullptr},
    {u"\"a\"<\"B\"", "\"a\"<\"B\"", nullptr},
    {u"\"Z\">\"a\"", "\"Z\">\"a\"", nullptr},
    {u"\"ab\"<\"abc\"", "\"ab\"<\"abc\"", nullptr},
    {u"\"\"=\"\"", "\"\"=\"\"", nullptr},
    {u"\"\"<\"a\"", "\"\"<\"a\"", nullptr},
    {u"1<\"a\"", "1<\"a\"", nullptr},
    {u"\"1\"=1", "\"1\"=1", nullptr},
    {u"1<2=TRUE", "1<2=TRUE()", nullptr},
    // concatenation
    {u"\"a\"&1", "\"a\"&1", nullptr},
    {u"\"x\"&\"y\"&\"z\"", "\"x\"&\"y\"&\"z\"", nullptr},
    {u"1&2+3", "1&2+3", nullptr},
    {u"\"q\"\"q\"", "\"q\"\"q\"", nullptr},
    {u"2.5&\"\"", "2.5&\"\"", nullptr},
    {u"1/3&\"\"", "1/3&\"\"", nullptr},
    {u"\"a\"&1/0", "\"a\"&1/0", nullptr},
    // empty references
    {u"TRUE=\"x\"", "TRUE()=\"x\"", nullptr},
    {u"A1=A1", "[.A1]=[.A1]", nullptr},
    {u"A1<>\"\"", "[.A1]<>\"\"", nullptr},
    {u"A1+1", "[.A1]+1", nullptr},
    {u"A1&\"x\"", "[.A1]&\"x\"", nullptr},
    {u"-A1", "-[.A1]", nullptr},
    {u"A1*5", "[.A1]*5", nullptr},
    {u"A1=0", "[.A1]=0", nullptr},
    {u"A1=\"\"", "[.A1]=\"\"", nullptr},
    {u"A1<1", "[.A1]<1", nullptr},
    {u"A1+B2", "[.A1]+[.B2]", nullptr},
    {u"A1&B2", "[.A1]&[.B2]", nullptr},
    {u"A1<>0", "[.A1]<>0", nullptr},
    {u"$B$3*2", "[.$B$3]*2", nullptr},
    // texts as numbers, errors through operators
    {u"\"5\"+1", "\"5\"+1", nullptr},
    {u"\"1.5\"*2", "\"1.5\"*2", nullptr},
    {u"\"x\"+1", "\"x\"+1", nullptr},
    {u"1/0+\"x\"", "1/0+\"x\"", nullptr},
    {u"1/0=1", "1/0=1", nullptr},
    // INDIRECT
    {u"INDIRECT(\"A1\")+1", "INDIRECT(\"A1\")+1", nullptr},
    {u"INDIRECT(\"$A$1\")+2", "INDIRECT(\"$A$1\")+2", nullptr},
    {u"INDIRECT(\"a1\")+3", "INDIRECT(\"a1\")+3", nullptr},
    {u"INDIRECT(\"B3\")&\"x\"", "INDIRECT(\"B3\")&\"x\"", nullptr},
    {u"INDIRECT(\"Sheet2!B3\")", "INDIRECT(\"Sheet2!B3\")", nullptr},
    {u"INDIRECT(\"xyz\")", "INDIRECT(\"xyz\")", nullptr},
    {u"INDIRECT(\"\")", "INDIRECT(\"\")", nullptr},
    {u"INDIRECT(1/0)", "INDIRECT(1/0)", nullptr},
    // constants
    {u"TRUE", "TRUE()", nullptr},
    {u"FALSE", "FALSE()", nullptr},
    {u"\"abc\"", "\"abc\"", nullptr},
    {u"42", "42", nullptr},
    {u"TRUE+1", "TRUE()+1", nullptr},
    {u"FALSE*5", "FALSE()*5", nullptr},
    // kept differences
        // A logical value stands above every number (LibreOffice holds it as 1).
    {u"TRUE>5", "TRUE()>5", "b:TRUE"},
            {u"\"\xE9\"<\"f\"", "\"\xC3\xA9\"<\"f\"", "b:FALSE"},
    {u"true", "TRUE()", "e:#NAME?"},
    {u"(A1,B1)", "([.A1]~[.B1])", "e:#VALUE!"},
    {u"A1 B1", "[.A1]![.B1]", "e:#VALUE!"},
    {u"A1:B2:C3", "[.A1:.B2]:[.C3]", "e:#VALUE!"},
    {u"{1,2}", "{1;2}", "e:#VALUE!"},
    // a logical value joins as its text (a worked example of the engine;
    // LibreOffice joins TRUE as 1)
    {u"1&TRUE", "1&TRUE()", "s:1TRUE"},
    // no NaN or infinity leaves an operator: an odd root of a negative
    // number is #NUM! like every other fractional power of one
    {u"(-8)^(1/3)", "(-8)^(1/3)", "e:#NUM!"},
};

std::string ValFods()
{
  std::vector<std::string> formulas;
  for (const auto& f : kValFormulas) formulas.push_back(f.Odf);
  return qeltest::FodsSpreadsheet(formulas, true);
}

// LibreOffice's error texts: its own "Err:5xx" codes mapped to the kinds.
std::string ValErrorKind(const std::string& AText)
{
  if (AText.rfind("Err:", 0) != 0) return "e:" + AText;
  const int code = std::atoi(AText.c_str() + 4);
  switch (code) {
    case 502:
    case 503:
    case 523: return "e:#NUM!";
    case 504:
    case 511:
    case 519: return "e:#VALUE!";
    case 524: return "e:#REF!";
    case 525: return "e:#NAME?";
    case 532: return "e:#DIV/0!";
    default: return "e:" + AText;
  }
}

// The fourth field of a CSV line as a value. This export writes values as
// shown (a percent result as "50%") and quotes numbers, logical values and
// texts that hold a quote; other texts and errors are bare.
std::string ValField(const std::string& ALine)
{
  size_t pos = 0;
  for (int i = 0; i < 3; ++i) {
    pos = ALine.find(',', pos);
    if (pos == std::string::npos) return "?";
    ++pos;
  }
  std::string f = ALine.substr(pos);
  if (!f.empty() && f.back() == '\r') f.pop_back();
  if (f.size() >= 2 && f.front() == '"' && f.back() == '"') {
    std::string inner;
    for (size_t i = 1; i + 1 < f.size(); ++i) {
      inner += f[i];
      if (f[i] == '"' && f[i + 1] == '"') ++i;
    }
    if (inner == "TRUE" || inner == "FALSE") return "b:" + inner;
    const bool percent = !inner.empty() && inner.back() == '%';
    const std::string digits = percent ? inner.substr(0, inner.size() - 1) : inner;
    char* end = nullptr;
    const double v = std::strtod(digits.c_str(), &end);
    if (digits.empty() || *end != '\0') return "s:" + inner;
    if (!percent) return "n:" + inner;
    char b[40];
    std::snprintf(b, sizeof b, "n:%.15g", v / 100);
    return b;
  }
  if (!f.empty() && (f[0] == '#' || f.rfind("Err:", 0) == 0)) return ValErrorKind(f);
  return "s:" + f;
}

std::string ValOurs(const std::u16string& AText)
{
  TXLSErrorManager errors;
  TXc12Manager manager(&errors);
  PXLSPtgs code;
  int32_t size = 0;
  if (!XLSEncodeFormula(&manager, AText, code, size, true)) return "not compiled";
  TXLSFormulaEvaluator evaluator(&manager);
  const TXLSFormulaValue v = evaluator.Evaluate(0, 0, 0, code.get(), size);
  if (v.RefType != xfrtNone) return "reference";
  switch (v.ValType) {
    case xfvtFloat: return "n:" + U8(FloatToStr(v.vFloat));
    case xfvtBoolean: return v.vBool ? "b:TRUE" : "b:FALSE";
    case xfvtError: return "e:" + U8(Xc12CellErrorNames[v.vErr]);
    case xfvtString: return "s:" + U8(v.vStr);
    default: return "u:";
  }
}

// Numbers are equal to 14 significant digits (both sides print at most 15).
bool ValSame(const std::string& AOurs, const std::string& ATheirs)
{
  if (AOurs == ATheirs) return true;
  if (AOurs.rfind("n:", 0) != 0 || ATheirs.rfind("n:", 0) != 0) return false;
  char* end = nullptr;
  const double a = std::strtod(AOurs.c_str() + 2, &end);
  const double b = std::strtod(ATheirs.c_str() + 2, &end);
  return std::fabs(a - b) <= 1e-14 * std::max(std::fabs(a), std::fabs(b));
}

}  // namespace

TEST(FormulaOracle, ValuesMatchLibreOfficeCalc)
{
  ASSERT_TRUE(qeltest::RequireProgram("soffice", "libreoffice-calc-nogui"));
  const std::string dir = qeltest::TempDir();
  const std::string fods = dir + "/values.fods";
  qeltest::WriteFile(fods, ValFods());
  const auto converted =
      qeltest::LibreOfficeConvert({fods}, "csv:Text - txt - csv (StarCalc):44,34,76,1,,1033,false,false,false,false,false");
  ASSERT_EQ(converted.size(), 1u);
  ASSERT_TRUE(converted[0].Ok()) << converted[0].Error;
  std::vector<std::string> theirs;
  std::istringstream lines(qeltest::ReadFile(converted[0].Output));
  std::string line;
  while (std::getline(lines, line)) theirs.push_back(ValField(line));
  ASSERT_EQ(theirs.size(), std::size(kValFormulas));

  size_t row = 0;
  int kept = 0;
  for (const ValFormula& f : kValFormulas) {
    const std::string ours = ValOurs(f.Ours);
    if (f.Kept) {
      EXPECT_EQ(ours, f.Kept) << "row " << row + 1 << ": " << U8(f.Ours) << " (LibreOffice " << theirs[row] << ")";
      ++kept;
    } else {
      EXPECT_TRUE(ValSame(ours, theirs[row]))
          << "row " << row + 1 << ": " << U8(f.Ours) << " ours " << ours << ", LibreOffice " << theirs[row];
    }
    ++row;
  }
  EXPECT_EQ(kept, 9);
  // An error constant typed in is not compiled at all.
  EXPECT_EQ(ValOurs(u"#N/A"), "not compiled");
}
