// A sweep of generated formulas over the late sheet, judged by LibreOffice
// Calc: every operator and comparison over operands of every kind (number,
// text, number-like text, logical value, empty cell, empty text, error,
// one-cell and larger ranges, the functions without arguments), unary
// operators, operators and ranges' colons with spaces around them,
// operands juxtaposed or with an operator missing; logical cells, blank
// arguments, errors and ranges of one cell in every argument of every
// function; every function over a range inside SUMPRODUCT's arguments;
// criteria of every form. Each sweep keeps,
// in Tests/data/formula/<sweep>.tsv, the formulas that differ from Calc on
// purpose, each with its class (a stated rule, a function not built) and
// our result; any other difference fails the sweep, and so does a listed
// formula giving another result. A formula of the class "calc: ..." is one
// whose answer from Calc depends on the formula above it in Calc's sheet:
// only our result is held to the list. The suite runs a sample of a few seeds;
// QEL_FORMULA_SWEEP=all runs all of it (and fails on listed formulas that
// agree now), QEL_FORMULA_SWEEP=<seed> one other sample, and each
// difference is printed. QEL_FORMULA_SWEEP_WRITE=<folder> writes each
// sweep's differences as a list there, classes kept from the list in the
// tree and "unclassified" for new ones, to be judged before it replaces
// the list.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "LateSheetSupport.h"
#include "Platform/DateTime.h"
#include "QEL/formula/QELEvaluateFmla.h"
#include "QEL/formula/QELFormulaTypes.h"
#include "TestSupport.h"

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
      // The functions without arguments.
      {"TRUE()", 'b'},   {"FALSE()", 'b'},    {"PI()", 'n'},       {"NA()", 'x'},     {"ROW()", 'n'},
      {"COLUMN()", 'n'}, {"TODAY()", 'n'},    {"NOW()", 'n'},      {"RAND()", 'n'},
  };
  return v;
}

// Operands of every kind the spaced operators join.
const std::vector<SwOperand>& SwSpacedOperands()
{
  static const std::vector<SwOperand> v = {
      {"2", 'n'},      {"D5", 'n'},     {"\"x\"", 't'}, {"C5", 't'},      {"\"2\"", 's'},     {"A6", 's'},
      {"TRUE", 'b'},   {"C6", 'b'},     {"A8", 'e'},    {"\"\"", 'q'},    {"C10", 'q'},       {"C9", 'x'},
      {"D5:D5", 'r'},  {"B13:D13", 'r'}, {"TRUE()", 'b'}, {"PI()", 'n'},
  };
  return v;
}

// Ranges whose colon has spaces around it.
const char* const kSwSpacedRanges[] = {"D5 : D5", "D5 :D5",   "D5: D5",    "A8 : A8",   "C6 :C6",
                                       "C5: C5",  "B13 : D13", "A5 :B6",   "D5 : D14",  "$D$5 : D9"};

const char* const kSwBinary[] = {"+", "-", "*", "/", "^", "&", "=", "<>", "<", "<=", ">", ">="};

// A generated formula with the kinds of its operands.
struct SwFormula {
  SwFormula() = default;
  SwFormula(std::string AText, std::string AOp, char AKindA = 0, char AKindB = 0)
      : Text(std::move(AText)), Op(std::move(AOp)), KindA(AKindA), KindB(AKindB)
  {
  }
  std::string Text;
  std::string Op;  // the operator ("" for others)
  char KindA = 0;
  char KindB = 0;
  // The same formula written otherwise, meant to give the same value (a
  // cell for a range of one cell); empty when there is none.
  std::string Twin;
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
    // Unary operators with spaces.
    out.push_back({std::string("- ") + a.Text, "-u", a.Kind, 0});
    out.push_back({std::string(a.Text) + " %", "%", a.Kind, 0});
    out.push_back({std::string("+ ") + a.Text + " + 0", "+", a.Kind, 'n'});
  }
  // Every operator with a space before, after or on both sides.
  for (const SwOperand& a : SwSpacedOperands())
    for (const SwOperand& b : SwSpacedOperands())
      for (const char* op : kSwBinary)
        for (const char* form : {" O ", " O", "O "}) {
          std::string t = std::string(a.Text);
          for (const char* c = form; *c; ++c) t += *c == 'O' ? std::string(op) : std::string(1, *c);
          out.push_back({t + b.Text, op, a.Kind, b.Kind});
        }
  // Ranges with spaces around the colon, as operands and as arguments.
  static const char* const forms[][2] = {{"@+0", "+"},      {"2*@", "*"},           {"-@", "-u"},
                                         {"@&\"a\"", "&"},  {"@=D5", "="},          {"SUM(@)", "call"},
                                         {"SUM( @ )", "call"}, {"COUNTA(@)", "call"}, {"ROWS(@)", "call"},
                                         {"N(@)", "call"}};
  for (const char* r : kSwSpacedRanges)
    for (const auto& form : forms) {
      std::string t;
      for (const char* c = form[0]; *c; ++c) t += *c == '@' ? std::string(r) : std::string(1, *c);
      out.push_back({t, form[1], 'r', std::string(form[1]) == "+" || std::string(form[1]) == "*" ? 'n' : char(0)});
    }
  return out;
}

bool SwIsComparison(const std::string& AOp)
{
  return AOp == "=" || AOp == "<>" || AOp == "<" || AOp == "<=" || AOp == ">" || AOp == ">=";
}

// The class the engine's stated rules give an operator formula's
// difference from Calc, proposed for a formula new to the list; empty when
// no rule explains it.
std::string SwOperatorRule(const SwFormula& F, const std::string& AOurs, const std::string& ATheirs)
{
  const bool logicalCell = F.Text.find("C6:C6") != std::string::npos || F.Text.find("C6 :C6") != std::string::npos;
  const bool logical = F.KindA == 'b' || F.KindB == 'b' || logicalCell;
  // A logical value keeps its kind: of different kinds it stands above
  // numbers and texts (Calc holds logical values as the numbers 1 and 0).
  if (SwIsComparison(F.Op) && logical && (F.KindA != F.KindB || logicalCell))
    return "rule: a logical value above numbers and texts";
  // Texts are ordered by their letters' code points, case aside, not by
  // a language's collation (Calc places an accented letter beside its
  // base letter).
  if (SwIsComparison(F.Op) && F.Op != "=" && F.Op != "<>" && F.Text.find("\xC3") != std::string::npos)
    return "rule: texts ordered by code point";
  // Concatenation shows a logical value as TRUE or FALSE (Calc shows a
  // logical cell as 1 or 0).
  if (F.Op == "&" && logical && AOurs.rfind("s:", 0) == 0 && ATheirs.rfind("s:", 0) == 0)
    return "rule: a logical value joined as TRUE or FALSE";
  // The negated logical value is a number (Calc keeps the logical format
  // on the number it gives).
  if (F.Op == "-u" && F.KindA == 'b' && AOurs.rfind("n:", 0) == 0 && ATheirs.rfind("b:", 0) == 0)
    return "rule: a negated logical value shown as a number";
  // Both operands fail: the left operand's error is the result, whatever
  // the right one holds (Calc prefers an error value to a failed
  // conversion or intersection).
  const bool binary = std::find(std::begin(kSwBinary), std::end(kSwBinary), F.Op) != std::end(kSwBinary);
  if (binary && AOurs.rfind("e:", 0) == 0 && ATheirs.rfind("e:", 0) == 0) return "rule: the left operand's error first";
  // Numbers in a reference are what the collecting functions take; a
  // logical value there is passed over.
  if (F.Op == "call" && logicalCell) return "rule: a logical value in a reference is no number to collect";
  // ^ gives what the platform's power function gives beyond the range of
  // doubles (Calc: #NUM!).
  if (F.Op == "^" && AOurs == "n:0" && ATheirs == "e:#NUM!")
    return "rule: ^ beyond the doubles as the platform's power";
  // A space between two references is their intersection, whose
  // evaluation ends in #VALUE! (the OpenFormula text Calc reads writes
  // the intersection as "!", so there the space is a missing operator).
  if (F.Op == "juxtaposed" && F.Text.find(' ') != std::string::npos && AOurs == "e:#VALUE!")
    return "rule: an intersection of references";
  return "";
}

std::string SwOurs(TXc12Manager& AManager, const std::string& AText, int32_t ARow)
{
  try {
    // At the formula's own cell of Calc's sheet (column F, a row each).
    return qeltest::FnOursIn(AManager, U16(AText), 5, ARow);
  } catch (const std::exception& e) {
    return std::string("throw:") + e.what();
  }
}

// Calc's text of a date, a date and time or a time ("s:12/16/2026",
// "s:12/16/2026 08:30:00", "s:00:00:00") as its number; empty for anything
// else.
std::string SwDateAsNumber(const std::string& ATheirs)
{
  int m = 0, d = 0, y = 0, n = 0, hh = 0, mm = 0, ss = 0, n2 = 0;
  char b[40];
  // A time alone ("s:00:00:00").
  if (std::sscanf(ATheirs.c_str(), "s:%d:%d:%d%n", &hh, &mm, &ss, &n) == 3 && size_t(n) == ATheirs.size()) {
    std::snprintf(b, sizeof b, "n:%.17g", (hh * 3600.0 + mm * 60.0 + ss) / 86400.0);
    return b;
  }
  hh = mm = ss = n = 0;
  if (std::sscanf(ATheirs.c_str(), "s:%d/%d/%d%n", &m, &d, &y, &n) != 3) return "";
  const bool time = size_t(n) < ATheirs.size() &&
                    std::sscanf(ATheirs.c_str() + n, " %d:%d:%d%n", &hh, &mm, &ss, &n2) == 3 &&
                    size_t(n + n2) == ATheirs.size();
  TDateTime t = 0;
  if ((size_t(n) != ATheirs.size() && !time) || !TryEncodeDate(y, m, d, t)) return "";
  std::snprintf(b, sizeof b, "n:%.17g", double(t) + (hh * 3600.0 + mm * 60.0 + ss) / 86400.0);
  return b;
}

// The kind of a result: n number (a date Calc shows as text too), b, s, e,
// or the result itself.
std::string SwKind(const std::string& AResult)
{
  if (!SwDateAsNumber(AResult).empty()) return "n";
  // Calc shows a percentage as its text.
  if (AResult.rfind("s:", 0) == 0 && AResult.size() > 3 && AResult.back() == '%') return "n";
  if (AResult.size() > 1 && AResult[1] == ':') return AResult.substr(0, 1);
  return AResult;
}

// Whether a formula's value depends on the day, the moment or chance
// (TODAY, NOW, RAND; Calc's answer may also come from the oracle's cache of
// another day): Calc's value, ours and the list's are compared by kind.
bool SwOfTheMoment(const std::string& AText)
{
  return AText.find("TODAY()") != std::string::npos || AText.find("NOW()") != std::string::npos ||
         AText.find("RAND()") != std::string::npos;
}

// Whether our result agrees with Calc's: as the function oracle compares
// them, a date Calc shows as text by its number, and a value of the moment
// by its kind (an error only as the same error).
bool SwSame(const std::string& AText, const std::string& AOurs, const std::string& ATheirs)
{
  if (qeltest::FnSame(AOurs, ATheirs, 1e-9)) return true;
  const std::string date = SwDateAsNumber(ATheirs);
  if (!date.empty() && qeltest::FnSame(AOurs, date, 1e-9)) return true;
  return SwOfTheMoment(AText) && SwKind(AOurs) == SwKind(ATheirs) && SwKind(AOurs) != "e";
}

// Whether our result is the one the list holds: for a value of the
// moment, a result of the same kind.
bool SwAsListed(const std::string& AText, const std::string& AOurs, const std::string& AListed)
{
  return AOurs == AListed || (SwOfTheMoment(AText) && SwKind(AOurs) == SwKind(AListed) && SwKind(AOurs) != "e");
}

// A formula a sweep keeps differing from Calc: the class of the
// difference and our result.
struct SwListed {
  std::string Class;
  std::string Ours;
};

// The file of a sweep's list, in the tree.
std::string SwListPath(const std::string& AName) { return qeltest::DataPath("formula/" + AName + ".tsv"); }

// The list of a sweep: lines "formula TAB class TAB our result"; "#"
// starts a comment.
std::map<std::string, SwListed> SwReadList(const std::string& AName)
{
  std::map<std::string, SwListed> list;
  std::ifstream in(SwListPath(AName));
  EXPECT_TRUE(in.good()) << "no list of kept differences: " << SwListPath(AName);
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    const size_t t1 = line.find('\t');
    const size_t t2 = t1 == std::string::npos ? t1 : line.find('\t', t1 + 1);
    if (t2 == std::string::npos) {
      ADD_FAILURE() << SwListPath(AName) << ": not formula, class and result: " << line;
      continue;
    }
    list[line.substr(0, t1)] = {line.substr(t1 + 1, t2 - t1 - 1), line.substr(t2 + 1)};
  }
  return list;
}

struct SwTally {
  int Agree = 0;
  int AsTwin = 0;  // differ from Calc as their twins do
  std::map<std::string, int> Kept;
  std::vector<std::string> Differ;  // differences not on the list
  std::vector<std::string> Stale;   // listed formulas that agree
  std::vector<std::string> Rows;    // the differences as list lines
  int Throws = 0;
};

// ARule: the class a difference new to the list is proposed under (nil:
// "unclassified").
SwTally SwRun(const std::string& AName, const std::vector<SwFormula>& AFormulas,
              std::string (*ARule)(const SwFormula&, const std::string&, const std::string&) = nullptr)
{
  SwTally tally;
  std::vector<std::string> texts;
  for (const SwFormula& f : AFormulas) texts.push_back(f.Text);
  // The twins go into the same run, after the formulas, each at its own
  // cell of Calc's sheet.
  std::vector<std::string> all = texts;
  std::vector<size_t> twinAt(AFormulas.size(), 0);
  for (size_t i = 0; i < AFormulas.size(); ++i)
    if (!AFormulas[i].Twin.empty()) {
      twinAt[i] = all.size();
      all.push_back(AFormulas[i].Twin);
    }
  const std::vector<std::string> theirs = qeltest::FnLibreOfficeResults(AName, qeltest::kLateTable, all);
  if (theirs.size() < all.size()) return tally;
  const std::map<std::string, SwListed> list = SwReadList(AName);
  TXLSErrorManager errors;
  TXc12Manager manager(&errors);
  manager.SetCells(qeltest::FnStoreOf(qeltest::kLateTable));
  for (size_t i = 0; i < AFormulas.size(); ++i) {
    const std::string ours = SwOurs(manager, texts[i], int32_t(i));
    if (ours.rfind("throw:", 0) == 0) ++tally.Throws;
    const auto listed = list.find(texts[i]);
    // Calc's own answer is not to be relied on (it depends on the formula
    // above it): our result is held to the listed one, whatever Calc says.
    if (listed != list.end() && listed->second.Class.rfind("calc:", 0) == 0) {
      tally.Rows.push_back(texts[i] + "\t" + listed->second.Class + "\t" + ours);
      if (ours == listed->second.Ours)
        ++tally.Kept[listed->second.Class];
      else
        tally.Differ.push_back(texts[i] + " ours " + ours + ", listed as " + listed->second.Ours);
      continue;
    }
    if (SwSame(texts[i], ours, theirs[i])) {
      ++tally.Agree;
      if (listed != list.end() && !SwOfTheMoment(texts[i])) tally.Stale.push_back(texts[i]);
      continue;
    }
    // The difference of the twin: Calc reads both alike, and so do we.
    if (twinAt[i] != 0 && listed == list.end() && theirs[twinAt[i]] == theirs[i] &&
        SwOurs(manager, AFormulas[i].Twin, int32_t(twinAt[i])) == ours) {
      ++tally.AsTwin;
      continue;
    }
    std::string cls = listed != list.end() ? listed->second.Class : ARule ? ARule(AFormulas[i], ours, theirs[i]) : "";
    tally.Rows.push_back(texts[i] + "\t" + (cls.empty() ? "unclassified" : cls) + "\t" + ours);
    if (listed != list.end() && SwAsListed(texts[i], ours, listed->second.Ours)) {
      ++tally.Kept[listed->second.Class];
      continue;
    }
    tally.Differ.push_back(texts[i] + " [" + qeltest::FnToOdf(texts[i]) + "] ours " + ours + ", LibreOffice " +
                           theirs[i] + (listed != list.end() ? ", listed as " + listed->second.Ours : ""));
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

bool SwAll()
{
  const char* env = std::getenv("QEL_FORMULA_SWEEP");
  return env && std::string(env) == "all";
}

// Whether the run was asked for by hand: it then lists every difference.
bool SwByHand()
{
  const char* env = std::getenv("QEL_FORMULA_SWEEP");
  return env && *env;
}

// Prints the tally, writes the list when asked, and fails on every
// difference not on the list (and, over all formulas, on listed formulas
// that agree).
void SwCheck(const std::string& AName, size_t ACount, const SwTally& ATally)
{
  std::printf("%s: %zu formulas, %d agree, %d differ as their twins, %zu differ as listed, %zu differ otherwise, "
              "%zu listed agree, %d throw\n",
              AName.c_str(), ACount, ATally.Agree, ATally.AsTwin, ATally.Rows.size() - ATally.Differ.size(),
              ATally.Differ.size(), ATally.Stale.size(), ATally.Throws);
  for (const auto& k : ATally.Kept) std::printf("  kept (%s): %d\n", k.first.c_str(), k.second);
  const char* write = std::getenv("QEL_FORMULA_SWEEP_WRITE");
  if (write && *write) {
    std::ofstream out(std::string(write) + "/" + AName + ".tsv");
    std::ifstream in(SwListPath(AName));
    std::string line;
    while (std::getline(in, line) && !line.empty() && line[0] == '#') out << line << "\n";
    for (const std::string& r : ATally.Rows) out << r << "\n";
  }
  EXPECT_EQ(ATally.Throws, 0);
  const size_t shown = SwByHand() ? ATally.Differ.size() : std::min<size_t>(ATally.Differ.size(), 20);
  for (size_t i = 0; i < shown; ++i) ADD_FAILURE() << AName << ": differs from Calc, not listed: " << ATally.Differ[i];
  EXPECT_TRUE(ATally.Differ.empty()) << AName << ": " << ATally.Differ.size() << " formulas differ, not listed";
  if (SwAll()) {
    for (const std::string& f : ATally.Stale) ADD_FAILURE() << AName << ": listed, agrees with Calc: " << f;
  }
}

TEST(FormulaSweep, OperatorsOverEveryKindAgreeWithLibreOffice)
{
  const std::vector<SwFormula> formulas = SwSample(SwOperatorFormulas(), 600, 81);
  const SwTally tally = SwRun("sweep-operators", formulas, SwOperatorRule);
  SwCheck("sweep-operators", formulas.size(), tally);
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

// Logical cells (C6 TRUE, C11 FALSE) in every argument of every function.
TEST(FormulaSweep, LogicalCellsInEveryArgument)
{
  std::vector<SwFormula> cells = SwCallsWith("C6", "2");
  const std::vector<SwFormula> falses = SwCallsWith("C11", "3");
  cells.insert(cells.end(), falses.begin(), falses.end());
  cells = SwSample(cells, 400, 81);
  const SwTally tally = SwRun("sweep-logical", cells);
  SwCheck("sweep-logical", cells.size(), tally);
}

// A blank argument in every place of every function.
TEST(FormulaSweep, BlankArgumentsOfEveryFunction)
{
  std::vector<SwFormula> calls = SwCallsWith("", "2");
  calls = SwSample(calls, 400, 81);
  const SwTally tally = SwRun("sweep-blank", calls);
  SwCheck("sweep-blank", calls.size(), tally);
}

// A range of one cell of every kind (number, text, number-like text,
// logical value, empty cell, empty text, error) in every argument of
// every function: the cell it is. Its twin is the call with the cell; a
// difference from Calc that the twin shows as well (Calc reading both
// alike, and this engine too) is the cell's own, judged by the sweeps of
// cells, not listed here.
std::vector<SwFormula> SwOneCellRangeCalls()
{
  std::vector<SwFormula> out;
  for (const char* cell : {"D5", "C5", "A6", "C6", "A8", "C10", "C9"}) {
    const std::string range = std::string(cell) + ":" + cell;
    std::vector<SwFormula> calls = SwCallsWith(range, "2");
    const std::vector<SwFormula> twins = SwCallsWith(cell, "2");
    for (size_t i = 0; i < calls.size(); ++i) calls[i].Twin = twins[i].Text;
    out.insert(out.end(), calls.begin(), calls.end());
  }
  return out;
}

// Every function with a range in one argument inside SUMPRODUCT's
// arguments, where a function of values is taken element by element.
std::vector<SwFormula> SwArrayCalls()
{
  std::vector<SwFormula> out;
  for (const char* range : {"B5:B14", "E5:E14"})
    for (const SwFormula& f : SwCallsWith(range, "2"))
      for (const char* wrap : {"SUMPRODUCT(--(@))", "SUMPRODUCT(--ISTEXT(@))"}) {
        std::string t;
        for (const char* c = wrap; *c; ++c) t += *c == '@' ? f.Text : std::string(1, *c);
        out.push_back({t, f.Op, 0, 0});
      }
  return out;
}

TEST(FormulaSweep, RangesInEveryArgumentAgreeWithLibreOffice)
{
  std::vector<SwFormula> calls = SwOneCellRangeCalls();
  const std::vector<SwFormula> arrays = SwArrayCalls();
  calls.insert(calls.end(), arrays.begin(), arrays.end());
  calls = SwSample(calls, 400, 81);
  const SwTally tally = SwRun("sweep-ranges", calls);
  SwCheck("sweep-ranges", calls.size(), tally);
}

// Criteria of every form (operators alone and with values, empty texts,
// wildcards, cells holding a criterion, an empty cell or an empty text,
// errors) over ranges of every kind, in SUMIF with and without a sum
// range, and as MATCH's looked-up value.
std::vector<SwFormula> SwCriteriaFormulas()
{
  static const char* const criteria[] = {
      "\"=\"",     "\"<>\"",     "\"\"",        "\"=\"&C10",  "\"=\"&A8",    "\"<>\"&C10", "\"<>\"&A8", "C10",
      "A8",        "C10:C10",    "A8:A8",       "\"=x\"",     "\"<>x\"",     "\"x\"",      "\">2\"",    "\"<=2\"",
      "\"<>2\"",   "\"=2\"",     "2",           "A6",         "\"=TRUE\"",   "TRUE",       "C6",        "\"a*\"",
      "\"*a*\"",   "\"?\"",      "\"~*\"",      "\"<>abc\"",  "\">=abc\"",   "\"=\"\"\"\"\"", "C9",        "NA()",
      "\"#DIV/0!\"", "\"= \"",     "\"<\"",       "\">\"",      "\"==\"",      "E12",        "\"*\"",     "\"<>*\""};
  std::vector<SwFormula> out;
  for (const char* range : {"A5:A14", "B5:B14", "C5:C14", "E5:E14"})
    for (const char* c : criteria) {
      out.push_back({std::string("SUMIF(") + range + "," + c + ")", "SUMIF", 0, 0});
      out.push_back({std::string("SUMIF(") + range + "," + c + ",D5:D14)", "SUMIF", 0, 0});
      out.push_back({std::string("MATCH(") + c + "," + range + ",0)", "MATCH", 0, 0});
    }
  return out;
}

TEST(FormulaSweep, CriteriaOfEveryFormAgreeWithLibreOffice)
{
  const std::vector<SwFormula> formulas = SwSample(SwCriteriaFormulas(), 500, 81);
  const SwTally tally = SwRun("sweep-criteria", formulas);
  SwCheck("sweep-criteria", formulas.size(), tally);
}

// An error, typed, computed or in a cell or a one-cell range, in every
// argument of every function, and joined by CONCATENATE and "&".
TEST(FormulaSweep, ErrorsInEveryArgument)
{
  std::vector<SwFormula> calls;
  for (const char* error : {"NA()", "C9", "C9:C9", "1/0"}) {
    const std::vector<SwFormula> some = SwCallsWith(error, "2");
    calls.insert(calls.end(), some.begin(), some.end());
  }
  calls = SwSample(calls, 400, 81);
  const SwTally tally = SwRun("sweep-errors", calls);
  SwCheck("sweep-errors", calls.size(), tally);
}

}  // namespace
