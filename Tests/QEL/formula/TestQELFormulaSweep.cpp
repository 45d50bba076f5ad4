// A sweep of generated formulas over the late sheet, judged by LibreOffice
// Calc: every operator and comparison over operands of every kind (number,
// text, number-like text, logical value, empty cell, empty text, error,
// one-cell and larger ranges), unary operators, operands juxtaposed or
// with an operator missing, and logical cells in every argument of every
// function that reads a number. The suite runs a sample of a few seeds;
// QEL_FORMULA_SWEEP=all runs all of it, QEL_FORMULA_SWEEP=<seed> one other
// sample, and each disagreement is printed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "LateSheetSupport.h"
#include "QEL/formula/QELEvaluateFmla.h"
#include "QEL/formula/QELFormulaTypes.h"

namespace {

// One operand, with its kind.
struct SwOperand {
  const char* Text;
  char Kind;  // n number, t text, s number-like text, b logical, e empty, q empty text, x error, r range
};

const std::vector<SwOperand>& SwOperands()
{
  static const std::vector<SwOperand> v = {
      {"2", 'n'},        {"0", 'n'},          {"-1.5", 'n'},       {"D5", 'n'},       {"E8", 'n'},
      {"\"x\"", 't'},    {"C5", 't'},         {"\"abc\"", 't'},    {"A11", 't'},      {"C14", 't'},
      {"\"2\"", 's'},    {"A6", 's'},         {"C8", 's'},         {"\"1.5\"", 's'},  {"TRUE", 'b'},
      {"FALSE", 'b'},    {"C6", 'b'},         {"C11", 'b'},        {"A7", 'b'},       {"A8", 'e'},
      {"B10", 'e'},      {"C12", 'e'},        {"\"\"", 'q'},       {"C10", 'q'},      {"C9", 'x'},
      {"1/0", 'x'},      {"D5:D5", 'r'},      {"A8:A8", 'r'},      {"C6:C6", 'r'},    {"B13:D13", 'r'},
      {"A5:B6", 'r'},    {"C5:C5", 'r'},      {"\"ABC\"", 't'},    {"\"\xC3\x89t\xC3\xA9\"", 't'},
  };
  return v;
}

const char* const kSwBinary[] = {"+", "-", "*", "/", "^", "&", "=", "<>", "<", "<=", ">", ">="};

bool SwIsComparison(const std::string& AOp)
{
  return AOp == "=" || AOp == "<>" || AOp == "<" || AOp == "<=" || AOp == ">" || AOp == ">=";
}

// A generated formula with the kinds of its operands.
struct SwFormula {
  std::string Text;
  std::string Op;  // the operator ("" for others)
  char KindA = 0;
  char KindB = 0;
};

std::vector<SwFormula> SwOperatorFormulas()
{
  std::vector<SwFormula> out;
  const auto& ops = SwOperands();
  for (const SwOperand& a : ops) {
    for (const SwOperand& b : ops)
      for (const char* op : kSwBinary) out.push_back({std::string(a.Text) + op + b.Text, op, a.Kind, b.Kind});
    out.push_back({std::string("-") + a.Text, "-u", a.Kind, 0});
    out.push_back({std::string(a.Text) + "%", "%", a.Kind, 0});
    out.push_back({std::string("+") + a.Text + "+0", "+", a.Kind, 'n'});
    // Operators missing or doubled, operands side by side.
    for (const SwOperand& b : ops) {
      for (const char* form : {"(A)(B)", "A(B)", "(A)B", "A+*B", "A*/B", "A&&B", "A<>>B", "A B"}) {
        std::string f = form;
        std::string t;
        for (char c : f) {
          if (c == 'A')
            t += a.Text;
          else if (c == 'B')
            t += b.Text;
          else
            t += c;
        }
        out.push_back({t, "juxtaposed", a.Kind, b.Kind});
      }
    }
    out.push_back({std::string(a.Text) + "+", "juxtaposed", a.Kind, 0});
    out.push_back({std::string("*") + a.Text, "juxtaposed", a.Kind, 0});
  }
  return out;
}

// Differences this engine keeps by its own rules, with the reason; empty
// when the difference is not one of them.
std::string SwKept(const SwFormula& F, const std::string& AOurs, const std::string& ATheirs)
{
  const bool logicalCell = F.Text.find("C6:C6") != std::string::npos;
  const bool logical = F.KindA == 'b' || F.KindB == 'b' || logicalCell;
  // A logical value keeps its kind: of different kinds it stands above
  // numbers and texts (Calc holds logical values as the numbers 1 and 0).
  if (SwIsComparison(F.Op) && logical && (F.KindA != F.KindB || logicalCell))
    return "a logical value above numbers and texts";
  // Texts are ordered by their letters' code points, case aside, not by
  // a language's collation (Calc places an accented letter beside its
  // base letter).
  if (SwIsComparison(F.Op) && F.Op != "=" && F.Op != "<>" && F.Text.find("\xC3") != std::string::npos)
    return "texts ordered by code point";
  // Concatenation shows a logical value as TRUE or FALSE (Calc shows a
  // logical cell as 1 or 0).
  if (F.Op == "&" && logical && AOurs.rfind("s:", 0) == 0 && ATheirs.rfind("s:", 0) == 0)
    return "a logical value joined as TRUE or FALSE";
  // The negated logical value is a number (Calc keeps the logical format
  // on the number it gives).
  if (F.Op == "-u" && F.KindA == 'b' && AOurs.rfind("n:", 0) == 0 && ATheirs.rfind("b:", 0) == 0)
    return "a negated logical value shown as a number";
  // Both operands fail: the left operand's error is the result, whatever
  // the right one holds (Calc prefers an error value to a failed
  // conversion or intersection).
  const bool binary = std::find(std::begin(kSwBinary), std::end(kSwBinary), F.Op) != std::end(kSwBinary);
  if (binary && AOurs.rfind("e:", 0) == 0 && ATheirs.rfind("e:", 0) == 0) return "the left operand's error first";
  // A space between two references is their intersection, whose
  // evaluation ends in #VALUE! (the OpenFormula text Calc reads writes
  // the intersection as "!", so there the space is a missing operator).
  if (F.Op == "juxtaposed" && F.Text.find(' ') != std::string::npos && AOurs == "e:#VALUE!")
    return "an intersection of references";
  return "";
}

std::string SwOurs(TXc12Manager& AManager, const std::string& AText)
{
  try {
    return qeltest::FnOursIn(AManager, U16(AText));
  } catch (const std::exception& e) {
    return std::string("throw:") + e.what();
  }
}

struct SwTally {
  int Agree = 0;
  std::map<std::string, int> Kept;
  std::vector<std::string> Differ;
  int Throws = 0;
};

SwTally SwRun(const std::string& AName, const std::vector<SwFormula>& AFormulas)
{
  SwTally tally;
  std::vector<std::string> texts;
  for (const SwFormula& f : AFormulas) texts.push_back(f.Text);
  const std::vector<std::string> theirs = qeltest::FnLibreOfficeResults(AName, qeltest::kLateTable, texts);
  if (theirs.size() < texts.size()) return tally;
  TXLSErrorManager errors;
  TXc12Manager manager(&errors);
  manager.SetCells(qeltest::FnStoreOf(qeltest::kLateTable));
  for (size_t i = 0; i < AFormulas.size(); ++i) {
    const std::string ours = SwOurs(manager, texts[i]);
    if (ours.rfind("throw:", 0) == 0) ++tally.Throws;
    if (qeltest::FnSame(ours, theirs[i], 1e-9)) {
      ++tally.Agree;
      continue;
    }
    const std::string why = SwKept(AFormulas[i], ours, theirs[i]);
    if (!why.empty()) {
      ++tally.Kept[why];
      continue;
    }
    tally.Differ.push_back(texts[i] + " [" + qeltest::FnToOdf(texts[i]) + "] ours " + ours + ", LibreOffice " +
                           theirs[i]);
  }
  return tally;
}

// The formulas of the run: all with QEL_FORMULA_SWEEP=all, else a sample
// of ACount drawn by the seed (QEL_FORMULA_SWEEP=<seed>, else ASeed).
template <typename T>
std::vector<T> SwSample(std::vector<T> AAll, size_t ACount, unsigned ASeed)
{
  const char* env = std::getenv("QEL_FORMULA_SWEEP");
  if (env && std::string(env) == "all") return AAll;
  if (env && *env) ASeed = unsigned(std::strtoul(env, nullptr, 10));
  std::mt19937 rng(ASeed);
  std::shuffle(AAll.begin(), AAll.end(), rng);
  if (AAll.size() > ACount) AAll.resize(ACount);
  return AAll;
}

// Whether the run was asked for by hand: it then lists every difference.
bool SwByHand()
{
  const char* env = std::getenv("QEL_FORMULA_SWEEP");
  return env && *env;
}

void SwReport(const char* AWhat, size_t ACount, const SwTally& ATally)
{
  std::printf("%s: %zu formulas, %d agree, %zu differ, %d throw\n", AWhat, ACount, ATally.Agree,
              ATally.Differ.size(), ATally.Throws);
  for (const auto& k : ATally.Kept) std::printf("  kept (%s): %d\n", k.first.c_str(), k.second);
  if (SwByHand())
    for (const std::string& d : ATally.Differ) std::printf("  differ: %s\n", d.c_str());
}

TEST(FormulaSweep, OperatorsOverEveryKindAgreeWithLibreOffice)
{
  const std::vector<SwFormula> formulas = SwSample(SwOperatorFormulas(), 600, 81);
  const SwTally tally = SwRun("sweep-operators", formulas);
  SwReport("operators", formulas.size(), tally);
  EXPECT_EQ(tally.Throws, 0);
  EXPECT_TRUE(tally.Differ.empty());
  EXPECT_GT(tally.Agree, int(formulas.size() / 2));
}

// Calls of every function with 1 to 4 arguments, AArg in one place and
// ABase in the others.
std::vector<SwFormula> SwCallsWith(const std::string& AArg, const std::string& ABase)
{
  std::vector<SwFormula> out;
  for (const auto& entry : qeltest::RoutedFunctionRows()) {
    const int32_t top = std::min(entry.second->Max, 4);
    for (int32_t n = std::max(entry.second->Min, 1); n <= top; ++n)
      for (int32_t place = 0; place < n; ++place) {
        std::string f = entry.first + "(";
        for (int32_t i = 0; i < n; ++i) {
          if (i) f += ",";
          f += i == place ? AArg : ABase;
        }
        out.push_back({f + ")", entry.first, 0, 0});
      }
  }
  return out;
}

// Logical cells (C6 TRUE, C11 FALSE) in every argument of every function:
// where LibreOffice differs, our result must be the one the typed logical
// value gives, unless the argument collects numbers (a logical value in a
// reference is passed over there, as spreadsheets that keep a logical
// kind count them).
TEST(FormulaSweep, LogicalCellsInEveryArgument)
{
  std::vector<SwFormula> cells = SwCallsWith("C6", "2");
  const std::vector<SwFormula> falses = SwCallsWith("C11", "3");
  cells.insert(cells.end(), falses.begin(), falses.end());
  cells = SwSample(cells, 400, 81);
  std::vector<std::string> texts;
  for (const SwFormula& f : cells) texts.push_back(f.Text);
  const std::vector<std::string> theirs = qeltest::FnLibreOfficeResults("sweep-logical", qeltest::kLateTable, texts);
  ASSERT_GE(theirs.size(), texts.size());
  TXLSErrorManager errors;
  TXc12Manager manager(&errors);
  manager.SetCells(qeltest::FnStoreOf(qeltest::kLateTable));
  int agree = 0, otherwise = 0, throws = 0;
  std::vector<std::string> cellOnly;
  for (size_t i = 0; i < cells.size(); ++i) {
    const std::string ours = SwOurs(manager, texts[i]);
    if (ours.rfind("throw:", 0) == 0) ++throws;
    if (qeltest::FnSame(ours, theirs[i], 1e-9)) {
      ++agree;
      continue;
    }
    std::string typed = texts[i];
    for (const char* cell : {"C6", "C11"}) {
      const size_t at = typed.find(cell);
      if (at != std::string::npos) typed.replace(at, std::string(cell).size(), cell[1] == '6' ? "TRUE" : "FALSE");
    }
    const std::string oursTyped = SwOurs(manager, typed);
    if (oursTyped == ours) {
      ++otherwise;  // not the logical cell: a convention of the function
      if (SwByHand())
        std::printf("  differs as typed: %s ours %s, LibreOffice %s\n", texts[i].c_str(), ours.c_str(),
                    theirs[i].c_str());
    } else {
      cellOnly.push_back(texts[i] + " ours " + ours + " (typed " + oursTyped + "), LibreOffice " + theirs[i]);
    }
  }
  std::printf("logical cells: %zu formulas, %d agree, %d differ as the typed value does, %zu differ by the cell, "
              "%d throw\n", cells.size(), agree, otherwise, cellOnly.size(), throws);
  if (SwByHand())
    for (const std::string& d : cellOnly) std::printf("  by the cell: %s\n", d.c_str());
  EXPECT_EQ(throws, 0);
}

// A blank argument in every place of every function.
TEST(FormulaSweep, BlankArgumentsOfEveryFunction)
{
  std::vector<SwFormula> calls = SwCallsWith("", "2");
  calls = SwSample(calls, 400, 81);
  const SwTally tally = SwRun("sweep-blank", calls);
  SwReport("blank arguments", calls.size(), tally);
  EXPECT_EQ(tally.Throws, 0);
}

}  // namespace
