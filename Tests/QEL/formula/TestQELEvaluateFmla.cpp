// The evaluator: worked examples from text to value, the operators'
// treatment of empty cells, texts and errors, INDIRECT, user functions, the
// function dispatch's argument checks and the exceptions of inconsistent
// token code.
#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "Platform/Strings.h"
#include "QEL/formula/QELEncodeFmla.h"
#include "QEL/formula/QELEvaluateFmla.h"
#include "QEL/formula/QELFormulaTypes.h"
#include "QEL/formula/QELTabulon.h"
#include "QEL/foundation/QELErrors.h"

namespace {

// A compiled formula and the context it was compiled in.
struct EvlFixture {
  // Declaration order matters: the manager is given the address of the errors and the evaluator
  // that of the manager, so each must be built before, and destroyed after, the one that points to
  // it.
  TXLSErrorManager Errors;
  TXc12Manager Manager{&Errors};
  TXLSFormulaEvaluator Evaluator{&Manager};
  PXLSPtgs Code;
  int32_t Size = 0;

  // Drops the earlier code first, so a failed compile cannot leave the previous formula to be
  // evaluated in its place.
  bool Compile(const std::u16string& AText)
  {
    Code.reset();
    Size = 0;
    return XLSEncodeFormula(&Manager, AText, Code, Size, true);
  }
  // Evaluates at sheet 0, column 0 and row 0, that is, from cell A1. This decides how areas turn
  // into single values: A1:A10 meets row 1, B2:B5 does not. A failed compile is recorded but does
  // not stop the run.
  TXLSFormulaValue Run(const std::u16string& AText)
  {
    EXPECT_TRUE(Compile(AText)) << U8(AText);
    return Evaluator.Evaluate(0, 0, 0, Code.get(), Size);
  }
  std::string RunStr(const std::u16string& AText)
  {
    EXPECT_TRUE(Compile(AText)) << U8(AText);
    return U8(Evaluator.EvaluateStr(0, 0, 0, Code.get(), Size));
  }
};

// A value as "kind:text" ("n:7", "b:TRUE", "e:#DIV/0!", "s:a1", "ref:B3",
// "area:A1:B2", "u:").
std::string EvlShow(const TXLSFormulaValue& V)
{
  // The reference kind is tested before the value kind, so a result that is still a reference
  // shows its address and not the content of the cell.
  if (V.RefType == xfrtRef) return "ref:" + U8(ColRowToRefStr(V.Col1, V.Row1));
  if (V.RefType == xfrtArea) return "area:" + U8(AreaToRefStr(V.Col1, V.Row1, V.Col2, V.Row2));
  switch (V.ValType) {
    case xfvtFloat: return "n:" + U8(FloatToStr(V.vFloat));
    case xfvtBoolean: return V.vBool ? "b:TRUE" : "b:FALSE";
    case xfvtError: return "e:" + U8(Xc12CellErrorNames[V.vErr]);
    case xfvtString: return "s:" + U8(V.vStr);
    default: return "u:";
  }
}

// The prefix "value " keeps a returned result apart from the message of an exception. Exceptions
// of other types are not caught and fail the test that called.
std::string EvlRaised(TXLSFormulaEvaluator& AEvaluator, const std::vector<uint8_t>& ACode)
{
  try {
    // Empty code is passed as a null pointer with size 0, so that case is covered as well.
    const TXLSFormulaValue v =
        AEvaluator.Evaluate(0, 0, 0, ACode.empty() ? nullptr : ACode.data(), int32_t(ACode.size()));
    return "value " + EvlShow(v);
  } catch (const QELException& e) {
    return e.what();
  }
}

// A store with a few cells, for conversions of references and areas.
class EvlCells : public TXLSCellMMU {
 public:
  // Keyed by column, then row, both counted from 0, the same order as the parameters of Set and
  // FindCell.
  std::map<std::pair<int32_t, int32_t>, TXLSFormulaValue> Cells;
  TXLSCellArea Dim{0, 9, 0, 3};

  void Set(int32_t ACol, int32_t ARow, TXLSFormulaValue AValue) { Cells[{ACol, ARow}] = std::move(AValue); }
  // Hands out a pointer into the map, which stays good while the entry exists because map nodes do
  // not move. On a miss it answers false and leaves ACell alone, so the item may be read after
  // true alone.
  bool FindCell(int32_t ACol, int32_t ARow, TXLSCellItem& ACell) const override
  {
    auto it = Cells.find({ACol, ARow});
    if (it == Cells.end()) return false;
    ACell.Data = &it->second;
    return true;
  }
  TXLSCellType CellType(const TXLSCellItem& ACell) const override
  {
    switch (Of(ACell).ValType) {
      case xfvtFloat: return xctFloat;
      case xfvtBoolean: return xctBoolean;
      case xfvtError: return xctError;
      case xfvtString: return xctString;
      default: return xctBlank;
    }
  }
  // This getter and those after it return their field without looking at the kind, so a caller has
  // to ask CellType first.
  bool GetBoolean(const TXLSCellItem& ACell) const override { return Of(ACell).vBool; }
  double GetFloat(const TXLSCellItem& ACell) const override { return Of(ACell).vFloat; }
  TXc12CellError GetError(const TXLSCellItem& ACell) const override { return Of(ACell).vErr; }
  std::u16string GetString(const TXLSCellItem& ACell) const override { return Of(ACell).vStr; }
  TXLSCellArea GetDimension() const override { return Dim; }

 private:
  static const TXLSFormulaValue& Of(const TXLSCellItem& ACell)
  {
    // Undoes the loss of type in TXLSCellItem; valid just for items that FindCell of this class
    // has filled.
    return *static_cast<const TXLSFormulaValue*>(ACell.Data);
  }
};

// Sets the kind together with the matching field and leaves the reference kind at its default, so
// the result counts as a plain value. The three helpers after it do the same for texts, logical
// values and errors.
TXLSFormulaValue EvlNum(double A)
{
  TXLSFormulaValue v;
  v.ValType = xfvtFloat;
  v.vFloat = A;
  return v;
}

TXLSFormulaValue EvlText(const std::u16string& A)
{
  TXLSFormulaValue v;
  v.ValType = xfvtString;
  v.vStr = A;
  return v;
}

TXLSFormulaValue EvlBool(bool A)
{
  TXLSFormulaValue v;
  v.ValType = xfvtBoolean;
  v.vBool = A;
  return v;
}

TXLSFormulaValue EvlErr(TXc12CellError A)
{
  TXLSFormulaValue v;
  v.ValType = xfvtError;
  v.vErr = A;
  return v;
}

}  // namespace

TEST(XLSFormulaEvaluator, WorkedExamples)
{
  // Comparison ranks kinds as number, text, logical value, so 1<"a" and TRUE>5 both hold. Texts
  // compare without case, and \xE9 sorts after f. An empty cell equals both 0 and "". When both
  // operands are errors, or turn into one, the left one wins: "x"+1/0 is #VALUE!, 1/0+"x" is
  // #DIV/0!. The text operator binds more loosely than +, so 1&2+3 is "15".
  struct Case {
    const char16_t* Text;
    const char* Value;
  };
  // The cells are those of the empty store: A1 and every other cell are empty.
  const Case cases[] = {
      {u"1+2*3", "n:7"},
      {u"(1+2)*3", "n:9"},
      {u"-2^2", "n:4"},
      {u"2^3^2", "n:64"},
      {u"10/0", "e:#DIV/0!"},
      {u"10/4", "n:2.5"},
      {u"50%", "n:0.5"},
      {u"200%%", "n:0.02"},
      {u"7-2-1", "n:4"},
      {u"+5", "n:5"},
      {u"-(-3)", "n:3"},
      {u"\"a\"&1", "s:a1"},
      {u"1&TRUE", "s:1TRUE"},
      {u"1&2+3", "s:15"},
      {u"\"q\"\"q\"", "s:q\"q"},
      {u"1<\"a\"", "b:TRUE"},
      {u"TRUE=\"x\"", "b:FALSE"},
      {u"TRUE>5", "b:TRUE"},
      {u"\"B\"=\"b\"", "b:TRUE"},
      {u"\"a\"<\"B\"", "b:TRUE"},
      {u"\"\xE9\"<\"f\"", "b:FALSE"},
      {u"1<2=TRUE", "b:TRUE"},
      {u"TRUE+1", "n:2"},
      {u"\"5\"+1", "n:6"},
      {u"\"x\"+1", "e:#VALUE!"},
      {u"A1=0", "b:TRUE"},
      {u"A1=\"\"", "b:TRUE"},
      {u"A1<>\"\"", "b:FALSE"},
      {u"A1=A1", "b:TRUE"},
      {u"A1<A1", "b:FALSE"},
      {u"A1+1", "n:1"},
      {u"-A1", "n:0"},
      {u"A1&\"x\"", "s:x"},
      {u"A1", "ref:A1"},
      {u"$B$3*2", "n:0"},
      {u"1/0+\"x\"", "e:#DIV/0!"},
      {u"\"x\"+1/0", "e:#VALUE!"},
      {u"1/0&\"x\"", "e:#DIV/0!"},
      {u"1/0=1", "e:#DIV/0!"},
      {u"-(1/0)", "e:#DIV/0!"},
      {u"(-8)^(1/3)", "e:#NUM!"},
      {u"10^400", "e:#NUM!"},
      {u"1E308*10", "e:#NUM!"},
      {u"2147483647+1", "n:2147483648"},
      {u"(A1,B1)", "e:#VALUE!"},
      {u"A1 B1", "e:#VALUE!"},
      {u"A1:B2:C3", "e:#VALUE!"},
      {u"{1,2}", "e:#VALUE!"},
      {u"true", "e:#NAME?"},
      {u"Total", "e:#NAME?"},
      {u"MyFunc(1,2)", "e:#NAME?"},
      {u"INDIRECT(\"B3\")", "ref:B3"},
      {u"INDIRECT(\"b3\")+1", "n:1"},
      {u"INDIRECT(\"A1:B2\")", "area:A1:B2"},
      {u"INDIRECT(\"Sheet2!B3\")", "e:#REF!"},
      {u"INDIRECT(\"xyz\")", "e:#REF!"},
      {u"INDIRECT(\"B3\",FALSE)", "ref:B3"},
      {u"INDIRECT(1/0)", "e:#DIV/0!"},
      {u"INDIRECT(\"B3\",\"x\")", "e:#VALUE!"},
      {u"NORMDIST(1,0,1,TRUE)", "e:#N/A"},
      {u"A1:A10", "area:A1:A10"},
      {u"A1:A10+1", "n:1"},
      {u"B2:B5+1", "e:#VALUE!"},
      {u"A1:B2=1", "e:#VALUE!"},
  };
  // One fixture serves all the cases, so an error value or a leftover entry from one formula must
  // not show up in the next.
  EvlFixture f;
  for (const Case& c : cases) EXPECT_EQ(EvlShow(f.Run(c.Text)), c.Value) << U8(c.Text);
}

TEST(XLSFormulaEvaluator, EvaluateStrShowsTextsAndErrors)
{
  EvlFixture f;
  EXPECT_EQ(f.RunStr(u"1/0"), "#DIV/0!");
  EXPECT_EQ(f.RunStr(u"6*7"), "42");
  // The sum in binary floating point is slightly above 0.3; the text form rounds to fewer digits
  // and hides this.
  EXPECT_EQ(f.RunStr(u"0.1+0.2"), "0.3");
  EXPECT_EQ(f.RunStr(u"1<2"), "TRUE");
  // A reference to an empty cell becomes an empty text here, although Evaluate returns it as a
  // reference.
  EXPECT_EQ(f.RunStr(u"A1"), "");
  EXPECT_EQ(f.RunStr(u"B2:B5"), "#VALUE!");
  // The locale's decimal separator, also when a text is read as a number.
  TFormatSettings fs;
  fs.DecimalSeparator = u',';
  // The evaluator already exists at this point, so the expectations below show that it takes the
  // settings from the manager while it evaluates and not when it is built.
  f.Manager.SetFormatSettings(fs);
  EXPECT_EQ(f.RunStr(u"10/4"), "2,5");
  EXPECT_EQ(f.RunStr(u"\"1,5\"*2"), "3");
}

TEST(XLSFormulaEvaluator, TextsReadAsDates)
{
  EvlFixture f;
  // Adding 0 forces the text to become a number. The default format puts the month first, so this
  // is 2 January 2000, serial day 36527.
  EXPECT_EQ(EvlShow(f.Run(u"\"1/2/2000\"+0")), "n:36527");
  // Noon is half a day, 0.5, so twice that is 1.
  EXPECT_EQ(EvlShow(f.Run(u"\"12:00\"*2")), "n:1");
  TFormatSettings fs;
  fs.ShortDateFormat = u"dd.MM.yyyy";
  fs.DateSeparator = u'.';
  f.Manager.SetFormatSettings(fs);
  // Day first this time, but the same date, hence the same serial number.
  EXPECT_EQ(EvlShow(f.Run(u"\"2.1.2000\"+0")), "n:36527");
}

TEST(XLSFormulaEvaluator, VolatileOnlyForMomentAndChance)
{
  EvlFixture f;
  f.Run(u"NOW()");
  EXPECT_TRUE(f.Evaluator.GetVolatile());
  f.Run(u"1+2");
  // The flag belongs to the latest evaluation: a formula without NOW clears it again. The
  // post-process flag, tested further down, behaves differently and stays set.
  EXPECT_FALSE(f.Evaluator.GetVolatile());
}

TEST(XLSFormulaEvaluator, ArgumentCountErrorsReportAndGiveValue)
{
  EvlFixture f;
  // The encoder refuses such calls; token code from elsewhere may hold
  // them: SUM of 255 ones.
  std::vector<uint8_t> sum255;
  // 0x89 is 137, the whole-number token: one id byte and the value 1 in four bytes, lowest first.
  for (int i = 0; i < 255; ++i) sum255.insert(sum255.end(), {0x89, 1, 0, 0, 0});
  // 0x82 is 130, the call with a count: 255 arguments, then the function id 4 for SUM in two
  // bytes.
  sum255.insert(sum255.end(), {0x82, 255, 4, 0});
  EXPECT_EQ(EvlShow(f.Evaluator.Evaluate(0, 0, 0, sum255.data(), int32_t(sum255.size()))), "e:#VALUE!");
  // -1 is the empty stack. A refused call still has to remove its 255 arguments, or they would be
  // taken for operands by whatever comes next.
  EXPECT_EQ(f.Evaluator.GetStack()->GetStackPtr(), -1) << "the arguments are gone";
  ASSERT_EQ(f.Errors.GetText().Count(), 1);
  EXPECT_EQ(f.Errors.GetText().GetTag(0), 4021);
  // The manager stores its own text for these numbers.
  EXPECT_EQ(U8(f.Errors.GetText()[0]), "Error 4021");

  // A variable-argument call of IF with one argument (the encoder writes
  // what the text says; the dispatch checks the count).
  f.Errors.Clear();
  // Pushes 1 and calls function 1, IF, with a count of 1. Too few arguments report 4020, too many
  // 4021.
  const uint8_t ifOne[] = {0x89, 1, 0, 0, 0, 0x82, 1, 1, 0};
  EXPECT_EQ(EvlShow(f.Evaluator.Evaluate(0, 0, 0, ifOne, sizeof ifOne)), "e:#VALUE!");
  ASSERT_EQ(f.Errors.GetText().Count(), 1);
  EXPECT_EQ(f.Errors.GetText().GetTag(0), 4020);
  EXPECT_EQ(U8(f.Errors.GetText()[0]), "Error 4020");
  f.Errors.Clear();
  // From text the same mistake is caught earlier: the encoder reports it and hands out no code, so
  // the evaluator is not reached.
  EXPECT_FALSE(f.Compile(u"1+IF(1)"));
  EXPECT_EQ(f.Code, nullptr);
  ASSERT_EQ(f.Errors.GetText().Count(), 1);
  EXPECT_EQ(f.Errors.GetText().GetTag(0), 4020);
}

TEST(XLSFormulaEvaluator, RoutingListsNameRowsOfTheTable)
{
  const TXLSExcelFuncNames& names = G_XLSExcelFuncNames();
  // Each name is looked up in the function table and its argument kind compared. A misspelt name
  // gives a negative id, and a function put in the wrong list fails the second check.
  for (std::u16string_view n : XLSFixedArgRouting()) {
    const int32_t id = names.FindId(n);
    ASSERT_GE(id, 0) << U8(n);
    EXPECT_TRUE(names.FixedArgs(id)) << U8(n);
  }
  for (std::u16string_view n : XLSVarArgRouting()) {
    const int32_t id = names.FindId(n);
    ASSERT_GE(id, 0) << U8(n);
    EXPECT_FALSE(names.FixedArgs(id)) << U8(n);
  }
  // The counts are fixed on purpose of the test: adding or removing a routed function has to be
  // matched here.
  EXPECT_EQ(XLSFixedArgRouting().size(), 112u);
  EXPECT_EQ(XLSVarArgRouting().size(), 93u);
  // INDIRECT takes one or two arguments, so it has a routine when the flag is false and none when
  // it is true.
  EXPECT_NE(XLSFunctionRoutine(names.FindId(u"INDIRECT"), false), nullptr);
  EXPECT_EQ(XLSFunctionRoutine(names.FindId(u"INDIRECT"), true), nullptr);
  // Ids outside the table, negative ones included, answer null, so the caller can report them
  // instead of reading past the table.
  EXPECT_EQ(XLSFunctionRoutine(9999, false), nullptr);
  EXPECT_EQ(XLSFunctionRoutine(-1, true), nullptr);
}

TEST(XLSFormulaEvaluator, InconsistentTokenCodeRaises)
{
  EvlFixture f;
  TXLSFormulaEvaluator& e = f.Evaluator;
  struct Case {
    std::vector<uint8_t> Code;
    const char* Outcome;
  };
  // Two outcomes are kept apart. Code that breaks the format, or takes operands that are not
  // there, raises. Code that is well formed but has no usable value gives an error value. A + on
  // an empty stack and a + with one operand have different messages. The bytes 0F 27 are 270F
  // hexadecimal, function id 9999.
  const Case cases[] = {
      {{}, "Empty stack"},
      {{0x00}, "Illegal ptgs"},
      {{0x89, 1, 0, 0, 0, 0x00}, "Illegal ptgs"},
      {{0x1F, 0, 0}, "Illegal ptgs"},                 // number cut short
      {{0x8A, 5, 0, u'a', 0}, "Illegal ptgs"},        // text cut short
      {{0x8A, 5}, "Illegal ptgs"},                    // its length cut short
      {{0xF2, 0, 3, 0, u'a', 0}, "Illegal ptgs"},     // name cut short
      {{0x84, 0, 0, 0}, "Illegal ptgs"},              // reference cut short
      {{0x1C, 0}, "Illegal ptgs"},                    // error kind 0
      {{0x1C, 9}, "Illegal ptgs"},                    // no such error kind
      {{0x16}, "Illegal ptgs"},                       // an id without an action
      {{0x20, 0, 0, 0, 0}, "Illegal ptgs"},
      {{0xFF}, "Illegal ptgs"},
      {{0x03}, "Missing operand in expression"},
      {{0x89, 1, 0, 0, 0, 0x03}, "Empty stack"},
      {{0x08}, "Missing operand in expression"},
      {{0x0B}, "Missing operand in expression"},
      {{0x13}, "Empty stack"},
      {{0x81, 0x0F, 0x27}, "Unknown function id \"9999\""},
      {{0x82, 0, 0x0F, 0x27}, "Unknown function id \"9999\""},
      {{0x81, 0, 0}, "Empty stack"},                  // COUNT (fixed call) with nothing
      {{0x82, 5, 4, 0}, "Empty stack"},               // SUM of 5 on an empty stack
      {{0x81, 0x0F, 0}, "Empty stack"},               // SIN with no argument
      {{0xF2, 2, 1, 0, u'F', 0}, "Empty stack"},      // user function with missing arguments
      {{0x1C, 2}, "value e:#DIV/0!"},
      {{0x1D, 7}, "value b:TRUE"},
      {{0xF1}, "value n:0"},                          // a missing value alone is 0
      {{0x87, 0, 0, 0, 0, 0, 0}, "value e:#REF!"},
      {{0xB0, 0, 0, 0, 0, 0, 0, 4}, "value e:#REF!"},
      {{0x83, 0, 0}, "value e:#NAME?"},               // a sheet-qualified name is not resolved
      {{0x1F, 0, 0, 0, 0, 0, 0, 0xF0, 0x7F}, "value e:#NUM!"},  // infinity as a constant
      {{0x89, 1, 0, 0, 0, 0x80, 1, 0, 1, 0, 0, 0}, "value e:#VALUE!"},
      {{0x89, 1, 0, 0, 0, 0xF0}, "value e:#VALUE!"},
      {{0x89, 1, 0, 0, 0, 0x89, 2, 0, 0, 0, 0x10}, "value e:#VALUE!"},
  };
  for (const Case& c : cases) {
    // Lists the bytes in decimal for the failure message, since the table has no names for its
    // cases.
    std::string code;
    for (uint8_t b : c.Code) code += std::to_string(b) + " ";
    EXPECT_EQ(EvlRaised(e, c.Code), c.Outcome) << code;
  }
  // Also with a handler.
  e.SetOnUserFunction([](const std::u16string&, TXLSUserFuncData*) {});
  // Two arguments are announced but none are on the stack. The shortage must be noticed even when
  // a handler is set that could take the call.
  EXPECT_EQ(EvlRaised(e, {0xF2, 2, 1, 0, u'F', 0}), "Empty stack");
}

TEST(XLSFormulaEvaluator, EveryCutOfValidCodeFailsCleanly)
{
  // Every prefix and every single-byte change of compiled formulas either
  // evaluates or raises QELException; sanitizers watch the reads.
  EvlFixture f;
  // Gives the user functions a result, so evaluation goes on past them and reaches the tokens that
  // follow.
  f.Evaluator.SetOnUserFunction([](const std::u16string&, TXLSUserFuncData* d) { d->SetResultAsFloat(1); });
  for (const char16_t* text : {u"1+2*3-\"abc\"&TRUE", u"IF(A1,,2)+SUM(1,2)", u"MyFunc(1,\"x\",A1:B2)&Total",
                               u"INDIRECT(\"B3\")<>$C$4:D5", u"-(50%)^2>=1/0"}) {
    ASSERT_TRUE(f.Compile(text));
    // An owned copy of exactly Size bytes, which the loops below cut and change without touching
    // the compiled code.
    const std::vector<uint8_t> code(f.Code.get(), f.Code.get() + f.Size);
    // Runs from the empty code to the complete one. Each cut is a vector of its own, so a read
    // past its end leaves the block and a sanitizer can see it.
    for (size_t n = 0; n <= code.size(); ++n) {
      std::vector<uint8_t> cut(code.begin(), code.begin() + ptrdiff_t(n));
      (void)EvlRaised(f.Evaluator, cut);
    }
    for (size_t i = 0; i < code.size(); ++i) {
      // Small values turn a byte into an operator id or a short count; 0x7F, 0x80 and 0xFF reach
      // the borders of signed and unsigned bytes, which matters for lengths and function ids.
      for (int v : {0, 1, 2, 0x7F, 0x80, 0xFF}) {
        std::vector<uint8_t> changed = code;
        changed[i] = uint8_t(v);
        (void)EvlRaised(f.Evaluator, changed);
      }
    }
  }
}

TEST(XLSFormulaEvaluator, DeepNestingUsesNoCallFrames)
{
  // 120 nested prefix operators and parentheses (240 levels, just under
  // the encoder's cap): the evaluator walks them in a loop.
  EvlFixture f;
  std::u16string text;
  // An even number of minus signs, so they cancel out and the result is 1. Losing a single one
  // would turn it into -1.
  for (int i = 0; i < 120; ++i) text += u"-(";
  text += u"1";
  for (int i = 0; i < 120; ++i) text += u")";
  EXPECT_EQ(EvlShow(f.Run(text)), "n:1");
  // A long infix chain of sums.
  std::u16string sum = u"0";
  // In postfix form this chain needs two stack entries at a time, however long it gets. It tests
  // the length of the code, not the depth of the stack.
  for (int i = 0; i < 10000; ++i) sum += u"+1";
  EXPECT_EQ(EvlShow(f.Run(sum)), "n:10000");
}

TEST(XLSUserFunction, HandlerProtocol)
{
  EvlFixture f;
  EXPECT_EQ(EvlShow(f.Run(u"Total")), "e:#NAME?");

  std::vector<std::string> seen;
  // This handler is called but sets no result, and that counts as not handled: the value stays
  // #NAME?. The recorded name shows that the call did take place.
  f.Evaluator.SetOnUserFunction([&](const std::u16string& n, TXLSUserFuncData*) { seen.push_back(U8(n)); });
  EXPECT_EQ(EvlShow(f.Run(u"Total")), "e:#NAME?");
  EXPECT_EQ(seen, std::vector<std::string>{"Total"});

  bool isName = false;
  f.Evaluator.SetOnUserFunction([&](const std::u16string&, TXLSUserFuncData* d) {
    // True for a bare name such as Total, false for a call with parentheses such as MyFunc(1,2),
    // so one handler can serve both.
    isName = d->GetIsName();
    d->SetResultAsFloat(5);
    EXPECT_TRUE(d->GetHasResult());
  });
  EXPECT_EQ(EvlShow(f.Run(u"Total")), "n:5");
  EXPECT_TRUE(isName);
  EXPECT_EQ(EvlShow(f.Run(u"Total*2")), "n:10");

  f.Evaluator.SetOnUserFunction([&](const std::u16string&, TXLSUserFuncData* d) {
    isName = d->GetIsName();
    ASSERT_EQ(d->ArgCount(), 2);
    // Arguments are numbered from the last one: index 0 is the 2 of MyFunc(1,2) and index 1 is the
    // 1.
    EXPECT_EQ(d->GetAsFloat(0), 2);
    EXPECT_EQ(d->GetAsFloat(1), 1);
    EXPECT_EQ(d->GetAsInteger(0), 2);
    EXPECT_EQ(U8(d->GetAsString(1)), "1");
    // For an argument that is no error the answer is errNA, so errNA alone does not prove an
    // error. The value stack answers errUnknown in the same situation.
    EXPECT_EQ(d->GetAsError(0), errNA);
    EXPECT_EQ(d->GetArgType(0), xfvtFloat);
    EXPECT_EQ(d->GetRefType(0), xfrtNone);
    // An index outside 0 to ArgCount() - 1 raises on either side.
    EXPECT_THROW(d->GetAsFloat(2), QELException);
    EXPECT_THROW(d->GetAsFloat(-1), QELException);
    d->SetResultAsString(u"ok");
    d->SetPostProcess(true);
  });
  EXPECT_EQ(EvlShow(f.Run(u"MyFunc(1,2)")), "s:ok");
  EXPECT_FALSE(isName);
  EXPECT_TRUE(f.Evaluator.GetPostProcess());
  f.Run(u"1");
  EXPECT_TRUE(f.Evaluator.GetPostProcess()) << "only the caller clears it";

  f.Evaluator.SetOnUserFunction([&](const std::u16string&, TXLSUserFuncData* d) {
    ASSERT_EQ(d->ArgCount(), 4);
    // Index 0 is the last argument, B1:C3, with 2 columns and 3 rows; the 1/0 written first is
    // index 3.
    EXPECT_EQ(d->GetRefType(0), xfrtArea);
    EXPECT_EQ(d->GetCols(0), 2);
    EXPECT_EQ(d->GetRows(0), 3);
    int32_t c1, r1, c2, r2;
    d->Dimensions(0, c1, r1, c2, r2);
    // Column and row of the first corner, then those of the second, counted from 0: B1 is 1, 0 and
    // C3 is 2, 2.
    EXPECT_EQ(std::vector<int32_t>({c1, r1, c2, r2}), std::vector<int32_t>({1, 0, 2, 2}));
    // An area has no single number here and raises; its cells are read one at a time through
    // GetAreaAsFloat. A position beyond the area, such as 7, 7, gives 0.
    EXPECT_THROW(d->GetAsFloat(0), QELException);
    EXPECT_EQ(d->GetAreaAsFloat(0, 7, 7), 0);
    EXPECT_EQ(d->GetRefType(1), xfrtRef);
    EXPECT_EQ(d->GetCols(1), 1);
    // The handler sees "True", whereas the evaluator writes a logical value as "TRUE".
    EXPECT_EQ(U8(d->GetAsString(2)), "True");
    EXPECT_TRUE(d->GetAsBoolean(2));
    EXPECT_EQ(d->GetAsError(3), errDiv0);
    // An error set by the handler is a result like others, so it replaces the #DIV/0! among the
    // arguments, which does not stop the call.
    d->SetResultAsError(errNum);
  });
  EXPECT_EQ(EvlShow(f.Run(u"F(1/0,TRUE,A1,B1:C3)")), "e:#NUM!");

  TXLSUserFuncData a, b;
  a.AddArg(EvlNum(3));
  a.SetResultAsBoolean(true);
  a.SetIsName(true);
  // Copies arguments, result and the name flag together; Clear then drops the arguments and the
  // result.
  b.Assign(a);
  EXPECT_EQ(b.ArgCount(), 1);
  EXPECT_TRUE(b.GetHasResult());
  EXPECT_TRUE(b.GetIsName());
  b.Clear();
  EXPECT_EQ(b.ArgCount(), 0);
  EXPECT_FALSE(b.GetHasResult());
}

// A reference beyond the sheet's last row or column is #REF!: the row
// range 1:0 names row 0, which the token code holds as the last row it can
// (2^31 - 1), and raw token code may hold any corner. A user function sees
// the error, never an area whose size overflows; an area a host builds
// itself has its size saturated.
TEST(XLSUserFunction, ReferencesBeyondTheSheetAreRefErrors)
{
  EvlFixture f;
  std::vector<std::string> seen;
  f.Evaluator.SetOnUserFunction([&](const std::u16string&, TXLSUserFuncData* d) {
    // Counts down to undo the reversed numbering, so that seen follows the order of the formula
    // text.
    for (int32_t i = d->ArgCount() - 1; i >= 0; --i)
      seen.push_back(EvlShow(d->GetArg(i)) + " " + std::to_string(d->GetRows(i)) + "x" +
                     std::to_string(d->GetCols(i)));
    d->SetResultAsFloat(1);
  });
  // Row 1048577 is one past the last. The range 3:1048576 is still inside and has 1048576 - 3 + 1
  // = 1048574 rows, while whole rows reach to column IV, the 256th.
  EXPECT_EQ(EvlShow(f.Run(u"FOO(1:0,0:0,2:1048577,1:3,3:1048576)")), "n:1");
  EXPECT_EQ(seen, (std::vector<std::string>{"e:#REF! 1x1", "e:#REF! 1x1", "e:#REF! 1x1", "area:A1:IV3 3x256",
                                            "area:A3:IV1048576 1048574x256"}));
  EXPECT_EQ(EvlShow(f.Run(u"SUM(1:0)")), "e:#REF!");
  EXPECT_EQ(EvlShow(f.Run(u"ROWS(5:0)")), "e:#REF!");

  // In an area token, 0x86, the two rows come first with four bytes each, then the two columns
  // with two. Column 0x4000 is 16384 counted from 0, one past the last column XFD. In the final
  // case the top bits mark both parts absolute; without them they are row 1048575 and column
  // 16383.
  const struct {
    std::vector<uint8_t> Code;
    const char* Outcome;
  } raw[] = {
      // An area down to row 2^31 - 1, one from column 16384, one cell there.
      {{0x86, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0x7F, 0, 0, 0, 0}, "value e:#REF!"},
      {{0x86, 0, 0, 0, 0, 0, 0, 0, 0, 0x00, 0x40, 0x00, 0x40}, "value e:#REF!"},
      {{0x84, 0, 0, 0, 0, 0x00, 0x40}, "value e:#REF!"},
      {{0xA2, 0, 0, 0x10, 0, 0, 0, 0}, "value e:#REF!"},  // with a sheet: row 1048576
      {{0xA6, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0x7F, 0}, "value e:#REF!"},
      // The last row and column, marked absolute, are in the sheet.
      {{0x84, 0xFF, 0xFF, 0x0F, 0x80, 0xFF, 0xBF}, "value ref:XFD1048576"},
  };
  for (const auto& c : raw) EXPECT_EQ(EvlRaised(f.Evaluator, c.Code), c.Outcome) << c.Outcome;

  TXLSUserFuncData d;
  TXLSFormulaValue a;
  a.RefType = xfrtArea;
  // From row 0 to 2^31 - 1 there are 2^31 rows, one more than int32_t can hold, so the count stops
  // at the largest value.
  a.Row2 = std::numeric_limits<int32_t>::max();
  a.Col1 = std::numeric_limits<int32_t>::max();
  a.Col2 = std::numeric_limits<int32_t>::min();
  d.AddArg(a);
  EXPECT_EQ(d.GetRows(0), std::numeric_limits<int32_t>::max());
  EXPECT_EQ(d.GetCols(0), 0);  // corners reversed: no columns
}

TEST(XLSUserFunction, HandlerCannotReenterTheSameEvaluator)
{
  EvlFixture f;
  // The 1 is already on the stack when the handler runs, so a nested evaluation would disturb the
  // outer one.
  ASSERT_TRUE(f.Compile(u"1+Inner"));
  f.Evaluator.SetOnUserFunction([&](const std::u16string&, TXLSUserFuncData* d) {
    EXPECT_THROW(f.Evaluator.Evaluate(0, 0, 0, f.Code.get(), f.Size), QELException);
    d->SetResultAsFloat(1);
  });
  // The refused inner call must leave the outer evaluation intact: its 1 plus the handler's 1
  // gives 2.
  EXPECT_EQ(EvlShow(f.Evaluator.Evaluate(0, 0, 0, f.Code.get(), f.Size)), "n:2");
}

// ---- The value stack -----------------------------------------------------------------------------

TEST(ValueStack, ArgumentProtocolLastArgumentFirst)
{
  TXLSErrorManager errors;
  TXc12Manager manager(&errors);
  TValueStack s(&manager);
  s.Clear(0, 0, 0);
  s.Push(1.0);
  s.Push(2.0);
  s.Push(3.0);
  // Opens the top two entries as the arguments of a call. The stack pointer drops below them at
  // once, to the 1.0, while PopResFloat can still read them, the last argument first.
  s.SetResult(2);
  EXPECT_EQ(s.GetStackPtr(), 0);
  double v;
  ASSERT_TRUE(s.PopResFloat(v));
  EXPECT_EQ(v, 3);
  ASSERT_TRUE(s.PopResFloat(v));
  EXPECT_EQ(v, 2);
  // A result is pushed after the arguments have been taken, so it lands directly above the 1.0.
  s.Push(u"r");
  EXPECT_EQ(EvlShow(s.Peek(0)), "s:r");
  EXPECT_EQ(EvlShow(s.Peek(1)), "n:1");
  EXPECT_EQ(s.GetStackPtr(), 1);
  EXPECT_THROW(s.Peek(2), QELException);
  EXPECT_EQ(EvlShow(s.PopRes()), "n:1");  // the window's last entry
  EXPECT_THROW(s.PopRes(), QELException);
  // Two entries are left, so a call claiming three arguments is refused.
  EXPECT_THROW(s.SetResult(3), QELException);
  EXPECT_EQ(EvlShow(s.Pop()), "s:r");
  EXPECT_EQ(EvlShow(s.Pop()), "n:1");
  EXPECT_THROW(s.Pop(), QELException);
  // SetError needs an entry to work on, so it raises on an empty stack.
  EXPECT_THROW(s.SetError(errNA), QELException);
  s.Push();
  // Drops the blank entry just pushed; the next call has nothing left to drop and raises.
  s.DecStackPtr();
  EXPECT_THROW(s.DecStackPtr(), QELException);

  // The stack grows past its first block and keeps every entry.
  s.Clear(0, 0, 0);
  for (int i = 0; i < 1000; ++i) s.Push(double(i));
  // Popping in reverse order checks that the values already stored survive each time the storage
  // grows.
  for (int i = 999; i >= 0; --i) ASSERT_EQ(s.Pop().vFloat, i);
}

TEST(ValueStack, TakingArgumentsPushesTheError)
{
  TXLSErrorManager errors;
  TXc12Manager manager(&errors);
  TValueStack s(&manager);
  // The contract of the readers: on failure they push the error themselves, so a function can
  // simply return and its result is in place. On success they push nothing.
  struct Case {
    TXLSFormulaValue Arg;
    int Reader;  // 0 PopResStr(no empty) 1 PopResStr(empty ok) 2 PopResPosInt(1) 3 PopResDateTime 4 PopResInt 5 PopResBoolean 6 PopResFloat
    bool Ok;
    const char* Pushed;  // the value on top afterwards when it failed
  };
  // Fractions are cut off before the lower limit is checked: 0.5 becomes 0 and fails a minimum of
  // 1, while 1.9 becomes 1 and passes. Dates end at 2958465, which is 31 December 9999. A number
  // too large for an integer is #NUM!, but a text that is no number is #VALUE!. An error argument
  // is passed on as it is.
  const Case cases[] = {
      {TXLSFormulaValue{}, 0, false, "e:#VALUE!"},
      {TXLSFormulaValue{}, 1, true, ""},
      {EvlNum(0.5), 2, false, "e:#VALUE!"},
      {EvlNum(1.9), 2, true, ""},
      {EvlNum(0), 3, false, "e:#VALUE!"},
      {EvlNum(2958466), 3, false, "e:#VALUE!"},
      {EvlNum(2958465), 3, true, ""},
      {EvlNum(-2.7), 4, true, ""},
      {EvlNum(3e9), 4, false, "e:#NUM!"},
      {EvlText(u"abc"), 4, false, "e:#VALUE!"},
      {EvlErr(errRef), 6, false, "e:#REF!"},
      {EvlText(u"yes"), 5, false, "e:#VALUE!"},
      {EvlText(u"true"), 5, true, ""},
      {EvlErr(errNA), 0, false, "e:#N/A"},
  };
  for (const Case& c : cases) {
    s.Clear(0, 0, 0);
    s.Push(c.Arg);
    // Needed before a reader is called, since it declares the pushed value to be the one argument.
    s.SetResult(1);
    std::u16string t;
    int32_t i;
    double d;
    bool b;
    bool ok = false;
    switch (c.Reader) {
      case 0: ok = s.PopResStr(t, false); break;
      case 1: ok = s.PopResStr(t, true); break;
      case 2: ok = s.PopResPosInt(i, 1); break;
      case 3: ok = s.PopResDateTime(d); break;
      case 4: ok = s.PopResInt(i); break;
      case 5: ok = s.PopResBoolean(b); break;
      default: ok = s.PopResFloat(d); break;
    }
    EXPECT_EQ(ok, c.Ok) << EvlShow(c.Arg) << " reader " << c.Reader;
    if (!c.Ok) {
      // Pointer 0 means exactly one entry, the error: the argument is gone and nothing else was
      // pushed. It is asserted so that Peek below has something to read.
      ASSERT_EQ(s.GetStackPtr(), 0);
      EXPECT_EQ(EvlShow(s.Peek(0)), c.Pushed);
    } else {
      EXPECT_EQ(s.GetStackPtr(), -1);
    }
  }
}

TEST(ValueStack, Conversions)
{
  TXLSErrorManager errors;
  TXc12Manager manager(&errors);
  TValueStack s(&manager);
  s.Clear(0, 0, 0);
  double n;
  TXc12CellError e;
  EXPECT_TRUE(s.GetAsFloat(EvlText(u"12"), n, e));
  EXPECT_EQ(n, 12);
  s.GetAsFloat(EvlText(u"abc"), n, e);
  EXPECT_EQ(e, errValue);
  s.GetAsFloat(EvlBool(true), n, e);
  EXPECT_EQ(n, 1);
  TXLSFormulaValue emptyRef;
  emptyRef.RefType = xfrtRef;
  emptyRef.Empty = true;
  // False together with errUnknown means empty, not failed. errUnknown stands for no error
  // throughout these conversions, so callers have to look at the code and not just at the answer.
  EXPECT_FALSE(s.GetAsFloat(emptyRef, n, e));
  EXPECT_EQ(n, 0);
  EXPECT_EQ(e, errUnknown);

  bool b;
  // These functions return the error code, so errUnknown is the good outcome. The texts "true" and
  // "0" are read as logical values, "yes" is not.
  EXPECT_EQ(s.GetAsBoolean(EvlText(u"true"), b), errUnknown);
  EXPECT_TRUE(b);
  EXPECT_EQ(s.GetAsBoolean(EvlText(u"0"), b), errUnknown);
  EXPECT_FALSE(b);
  EXPECT_EQ(s.GetAsBoolean(EvlText(u"yes"), b), errValue);

  std::u16string t;
  EXPECT_EQ(s.GetAsString(EvlNum(0.1), t), errUnknown);
  EXPECT_EQ(U8(t), "0.1");
  // An error is reported and its name is stored as the text as well, so a caller that ignores the
  // code still has something to show.
  EXPECT_EQ(s.GetAsString(EvlErr(errDiv0), t), errDiv0);
  EXPECT_EQ(U8(t), "#DIV/0!");
  TFormatSettings fs;
  fs.DecimalSeparator = u',';
  manager.SetFormatSettings(fs);
  EXPECT_EQ(s.GetAsString(EvlNum(0.1), t), errUnknown);
  EXPECT_EQ(U8(t), "0,1");

  TXLSFormulaValue area;
  area.RefType = xfrtArea;
  area.Row2 = 1;
  // GetAsFloatNum expects a single value and raises for an area; GetAsFloat is the one that first
  // reduces an area to a cell.
  EXPECT_THROW(s.GetAsFloatNum(area, n, e), QELException);
  EXPECT_EQ(s.GetAsError(EvlErr(errNum)), errNum);
  EXPECT_EQ(s.GetAsError(EvlNum(1)), errUnknown);
}

TEST(ValueStack, AreasAgainstTheEvaluationCell)
{
  TXLSErrorManager errors;
  TXc12Manager manager(&errors);
  auto cells = std::make_unique<EvlCells>();
  cells->Set(0, 0, EvlNum(7));
  cells->Set(1, 2, EvlText(u"x"));
  cells->Set(2, 0, EvlErr(errNA));
  // The manager takes over the store, so cells must be filled before this line; afterwards the
  // pointer is empty.
  manager.SetCells(std::move(cells));
  TValueStack s(&manager);
  s.Clear(0, 0, 0);
  // Column before row for both corners, all counted from 0, so B2:B5 is 1, 1, 1, 4.
  auto Area = [](int32_t c1, int32_t r1, int32_t c2, int32_t r2) {
    TXLSFormulaValue v;
    v.RefType = xfrtArea;
    v.Col1 = c1;
    v.Row1 = r1;
    v.Col2 = c2;
    v.Row2 = r2;
    return v;
  };
  double n;
  TXc12CellError e;
  s.GetAsFloat(Area(1, 1, 1, 4), n, e);  // B2:B5, evaluation cell row 0
  EXPECT_EQ(e, errValue);
  s.GetAsFloat(Area(0, 0, 0, 9), n, e);  // A1:A10
  EXPECT_EQ(e, errUnknown);
  EXPECT_EQ(n, 7);
  TXLSFormulaValueType type;
  // C1:C6 meets the evaluation row in C1, and the error held there comes back as the answer.
  EXPECT_EQ(s.GetAsValueType(Area(2, 0, 2, 5), type), errNA);
  EXPECT_EQ(s.GetAsValueType(Area(0, 0, 3, 0), type), errUnknown);  // A1:D1 meets A1
  EXPECT_EQ(type, xfvtFloat);

  // Two columns by three rows against three by two: six cells each. The count is compared, not the
  // shape.
  EXPECT_TRUE(s.AreasEqualSize(Area(0, 0, 1, 2), Area(0, 0, 2, 1)));
  EXPECT_FALSE(s.AreasEqualSize(Area(0, 0, 1, 2), EvlNum(6)));
  // A single cell is no vector, and neither is an area with more than one row and more than one
  // column.
  EXPECT_FALSE(s.IsVector(Area(0, 0, 0, 0)));
  EXPECT_TRUE(s.IsVector(Area(0, 0, 0, 4)));
  EXPECT_FALSE(s.IsVector(Area(0, 0, 1, 4)));
  // 2^34 cells for the whole sheet, so the count has to be 64 bits wide.
  EXPECT_EQ(s.AreaCellCount(Area(0, 0, 16383, 1048575)), int64_t(16384) * 1048576);
  TXLSFormulaValue v = Area(0, 0, 3, 1);
  // With false the area shrinks to its last row, A2:D2; with true, further down, to its first
  // column, A1:A5.
  s.MakeVector(v, false);
  EXPECT_EQ(EvlShow(v), "area:A2:D2");
  v = Area(0, 0, 1, 4);
  s.MakeVector(v, true);
  EXPECT_EQ(EvlShow(v), "area:A1:A5");
  // The arguments are sheet, column and row, so the position is D3.
  s.Clear(0, 3, 2);  // evaluation cell D3
  v = Area(1, 0, 1, 5);
  ASSERT_TRUE(s.MakeIntersect(v));
  EXPECT_EQ(EvlShow(v), "ref:B3");
  // The intersection also loads the content of the cell, not just its address.
  EXPECT_EQ(U8(v.vStr), "x");

  // Formulas over the store: A1 holds 7, B3 "x", C1 #N/A.
  TXLSFormulaEvaluator ev(&manager);
  PXLSPtgs code;
  int32_t size = 0;
  // code and size are shared by reference and replaced by each call, so the result is turned into
  // text before the next formula is compiled.
  auto Eval = [&](const std::u16string& text) {
    EXPECT_TRUE(XLSEncodeFormula(&manager, text, code, size, true));
    return EvlShow(ev.Evaluate(0, 0, 0, code.get(), size));
  };
  EXPECT_EQ(Eval(u"A1*6"), "n:42");
  EXPECT_EQ(Eval(u"A1:A10*6"), "n:42");
  EXPECT_EQ(Eval(u"C1+1"), "e:#N/A");
  EXPECT_EQ(Eval(u"B3&B3"), "s:xx");
  EXPECT_EQ(Eval(u"B3>A1"), "b:TRUE");
  EXPECT_EQ(Eval(u"INDIRECT(\"A1\")+1"), "n:8");
}

TEST(ValueStack, IteratorAndNumberCollection)
{
  TXLSErrorManager errors;
  TXc12Manager manager(&errors);
  auto cells = std::make_unique<EvlCells>();
  cells->Dim = {0, 1, 0, 1};  // A1:B2
  cells->Set(0, 0, EvlNum(1));
  cells->Set(1, 0, EvlText(u"2"));
  cells->Set(0, 1, EvlBool(true));
  cells->Set(1, 1, EvlErr(errNum));
  manager.SetCells(std::move(cells));
  TValueStack s(&manager);
  s.Clear(0, 0, 0);
  TXLSFormulaValue area;
  area.RefType = xfrtArea;
  area.Cells = manager.GetCells();
  // The area reaches to F6, but the store's dimension ends at B2. Iteration stops at the used
  // cells, so four items come out and not 36.
  area.Col2 = 5;
  area.Row2 = 5;
  TValStackIterator& it = *s.GetIterator();
  std::vector<std::string> items;
  it.BeginIterate(area, false);
  while (it.Next()) items.push_back(EvlShow(it.GetResult()));
  // Row by row: A1, B1, A2, B2. Without the ignore flag, Next delivers the error as an item like
  // the others.
  EXPECT_EQ(items, (std::vector<std::string>{"n:1", "s:2", "b:TRUE", "e:#NUM!"}));
  items.clear();
  it.BeginIterate(area, true);
  // With errors not ignored, NextFloatA ends at the #NUM! in B2 and leaves it out, hence three
  // items.
  it.SetIgnoreError(false);
  while (it.NextFloatA()) items.push_back(EvlShow(it.GetResult()));
  EXPECT_EQ(items, (std::vector<std::string>{"n:1", "s:2", "b:TRUE"}));
  it.SetIgnoreError(true);
  items.clear();
  it.BeginIterate(area, false);
  while (it.Next()) items.push_back(EvlShow(it.GetResult()));
  // The error is skipped this time and the other three cells remain.
  EXPECT_EQ(items.size(), 3u);
  // The flag stays with the iterator, which belongs to the stack, so it is put back before the
  // collecting functions below are tested.
  it.SetIgnoreError(false);

  // Three plain arguments 1, 2, 3 collect as 3, 2, 1.
  s.Clear(0, 0, 0);
  s.Push(1.0);
  s.Push(2.0);
  s.Push(3.0);
  s.SetResult(3);
  std::vector<double> list;
  ASSERT_TRUE(s.DoCollectAllValues(3, list));
  EXPECT_EQ(list, (std::vector<double>{3, 2, 1}));
  // No arguments to collect counts as failure.
  EXPECT_FALSE(s.DoCollectAllValues(0, list));

  // 1, the text 3 and TRUE given directly count; through a single-cell
  // reference a logical value and a text do not.
  s.Clear(0, 0, 0);
  s.Push(1.0);
  s.Push(u"3");
  s.Push(true);
  s.Push(0, 1);  // A2: TRUE
  s.Push(1, 0);  // B1: "2"
  s.SetResult(5);
  list.clear();
  ASSERT_TRUE(s.DoCollectAllValues(5, list));
  // Collected from the last argument back: B1 and A2 are skipped, then TRUE gives 1, the text "3"
  // gives 3 and the first argument gives 1.
  EXPECT_EQ(list, (std::vector<double>{1, 3, 1}));

  // The A form counts them, and a text in a range as 0; an error ends it.
  s.Clear(0, 0, 0);
  s.Push(area);
  s.Push(u"4");
  s.Push(0, 1);
  s.SetResult(3);
  list.clear();
  EXPECT_FALSE(s.DoCollectAllValuesA(3, list));
  // A2 gives 1 and the text "4" gives 4. The area then adds 1, 0 for the text in B1 and 1 for
  // TRUE, until the #NUM! in B2 stops it. The list keeps what was gathered so far, so it is usable
  // only after a true answer.
  EXPECT_EQ(list, (std::vector<double>{1, 4, 1, 0, 1}));
  EXPECT_EQ(EvlShow(s.Peek(0)), "e:#NUM!");
}

// ---- Criteria --------------------------------------------------------------------------------------

TEST(XLSCriteria, ConditionTexts)
{
  // Ok is false for a text without an operator that is no number, such as abc; the value then
  // stays without a kind. A bare 5 is accepted with xdcoNone.
  struct Case {
    const char16_t* Text;
    bool Ok;
    TXLSDbCondOperator Op;
    const char* Value;
  };
  // Blank is tested first, and a blank value that still carries a kind is shown differently, so a
  // leftover ValType would be noticed.
  auto Show = [](const TXLSVarValue& v) -> std::string {
    if (v.Empty) return v.ValType == xfvtUnknown ? "blank" : "blank with a kind";
    switch (v.ValType) {
      case xfvtFloat: return "n:" + U8(FloatToStr(v.vFloat));
      case xfvtBoolean: return v.vBool ? "b:TRUE" : "b:FALSE";
      case xfvtError: return "e:" + U8(Xc12CellErrorNames[v.vErr]);
      case xfvtString: return "s:" + U8(v.vStr);
      default: return "u:";
    }
  };
  // Logical values need capitals: =TRUE is a logical value, =true a text. Error names are matched
  // without case, and a name starting with # that is no known error leaves a value of unknown
  // kind. Dates become serial numbers, while a mask such as A* is kept as text for the comparison
  // to interpret.
  const Case cases[] = {
      {u">=10", true, xdcoGE, "n:10"},   {u"<>abc", true, xdcoNE, "s:abc"}, {u"=", true, xdcoEQ, "blank"},
      {u"5", true, xdcoNone, "n:5"},     {u"abc", false, xdcoNone, "u:"},   {u"=TRUE", true, xdcoEQ, "b:TRUE"},
      {u"=true", true, xdcoEQ, "s:true"}, {u"=#N/A", true, xdcoEQ, "e:#N/A"}, {u"=#n/a", true, xdcoEQ, "e:#N/A"},
      {u"=#XYZ", true, xdcoEQ, "u:"},    {u"<5", true, xdcoLT, "n:5"},      {u"<=5", true, xdcoLE, "n:5"},
      {u">5", true, xdcoGT, "n:5"},      {u"=1/2/2000", true, xdcoEQ, "n:36527"},
      {u"=A*", true, xdcoEQ, "s:A*"},
  };
  for (const Case& c : cases) {
    // Both are outputs, created anew for each case so that one criterion cannot leak into the
    // next.
    TXLSDbCondOperator op = xdcoNone;
    TXLSVarValue v;
    EXPECT_EQ(ConditionStrToVarValue(c.Text, op, v), c.Ok) << U8(c.Text);
    EXPECT_EQ(op, c.Op) << U8(c.Text);
    EXPECT_EQ(Show(v), c.Value) << U8(c.Text);
  }
}

TEST(XLSCriteria, Comparison)
{
  // Expects the conversion to succeed, so a false comparison below cannot come from an operand
  // that failed to convert.
  auto Var = [](const TXLSFormulaValue& f) {
    TXLSVarValue v;
    EXPECT_TRUE(FVToVarValue(f, v));
    return v;
  };
  // The mask is the second operand. In it * stands for a run of characters and ? for one, case is
  // ignored, and ~ makes the next character literal.
  EXPECT_TRUE(CompareVarValue(Var(EvlText(u"Apple")), Var(EvlText(u"A*")), xdcoEQ));
  EXPECT_TRUE(CompareVarValue(Var(EvlText(u"Apple")), Var(EvlText(u"?PP*e")), xdcoEQ));
  EXPECT_FALSE(CompareVarValue(Var(EvlText(u"Apple")), Var(EvlText(u"?PP[kl]e")), xdcoEQ)) << "no sets";
  EXPECT_TRUE(CompareVarValue(Var(EvlText(u"x*y?")), Var(EvlText(u"X~*Y~?")), xdcoEQ));
  EXPECT_FALSE(CompareVarValue(Var(EvlText(u"xay?")), Var(EvlText(u"x~*y?")), xdcoEQ));
  EXPECT_TRUE(CompareVarValue(Var(EvlNum(10)), Var(EvlText(u"10")), xdcoNE)) << "<> holds between kinds";
  EXPECT_FALSE(CompareVarValue(Var(EvlText(u"Apple")), Var(EvlText(u"B*")), xdcoEQ));
  EXPECT_FALSE(CompareVarValue(Var(EvlText(u"Apple")), Var(EvlText(u"apple")), xdcoNE));
  EXPECT_TRUE(CompareVarValue(Var(EvlText(u"A*")), Var(EvlText(u"apple")), xdcoNE)) << "<> is no mask";
  EXPECT_TRUE(CompareVarValue(Var(EvlText(u"Apple")), Var(EvlText(u"banana")), xdcoLT));
  EXPECT_FALSE(CompareVarValue(Var(EvlNum(10)), Var(EvlText(u"10")), xdcoEQ));
  TXLSDbCondOperator op = xdcoNone;
  TXLSVarValue crit;
  ASSERT_TRUE(ConditionStrToVarValue(u"=10", op, crit));
  // The operator and value split from "=10" fit straight into the comparison: the number 10
  // matches, while the text "10" above does not.
  EXPECT_TRUE(CompareVarValue(Var(EvlNum(10)), crit, op));
  // Without an operator the comparison holds whatever the values are, here 3 against 9.
  EXPECT_TRUE(CompareVarValue(Var(EvlNum(3)), Var(EvlNum(9)), xdcoNone));
  EXPECT_TRUE(CompareVarValue(Var(EvlBool(false)), Var(EvlBool(true)), xdcoLT));
  // Errors are ordered too, with #DIV/0! before #N/A.
  EXPECT_TRUE(CompareVarValue(Var(EvlErr(errDiv0)), Var(EvlErr(errNA)), xdcoLT));

  TXLSFormulaValue area;
  area.RefType = xfrtArea;
  // An area is refused even with xdcoNone, which accepts plain values of different size.
  EXPECT_FALSE(CompareFVValue(area, EvlNum(1), xdcoNone));
  TXLSVarValue v;
  // The conversion answers false but still fills v with #VALUE!, so a caller that goes on has a
  // defined value. An empty value, tested below, is refused as well.
  EXPECT_FALSE(FVToVarValue(area, v));
  EXPECT_EQ(v.ValType, xfvtError);
  EXPECT_EQ(v.vErr, errValue);
  EXPECT_FALSE(FVToVarValue(TXLSFormulaValue{}, v));
  EXPECT_TRUE(CompareFVValue(EvlNum(2), EvlNum(2), xdcoEQ));
}
