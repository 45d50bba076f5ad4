// The formula tokenizer: token lists of telling texts, the post-check,
// error codes and the bounds on hostile text.
#include <gtest/gtest.h>

#include <string>

#include "Platform/QELLimits.h"
#include "Platform/Strings.h"
#include "QEL/formula/QELTokenizer.h"
#include "QEL/foundation/QELErrors.h"

namespace {

// Runs formula texts through the tokenizer and compares the outcome as one readable line of tokens
// and a list of error codes. TokParse builds a new error manager and tokenizer for each text, sets
// the modes before the formula and then parses; TokRender writes the list out with the names from
// TokTypeName. The tests go from well-formed texts through empty and malformed ones to locale and
// R1C1 modes, and end with very long or deeply nested input, where the error codes matter more
// than the tokens.
const char* TokTypeName(TXLSTokenType T)
{
  // Indexed by the token type's ordinal, so the order must follow the enum. A surplus entry does
  // not compile, but a missing one leaves a null pointer at the end.
  static const char* const names[XLSTokenTypeCount] = {
      "None",       "WS",          "Comma",     "Colon",     "Semi",     "SpaceOp",   "Excl",     "LPar",
      "RPar",       "LSq",         "RSq",       "Apos",      "Space",    "ErrNull",   "ErrDiv0",  "ErrValue",
      "ErrRef",     "ErrName",     "ErrNum",    "ErrNA",     "ErrGD",    "TRUE",      "FALSE",    "Str",
      "ArrBegin",   "ArrEnd",      "Num",       "^",         "*",        "/",         "+",        "-",
      "U-",         "U+",          "&",         "=",         "<>",       "<",         "<=",       ">",
      ">=",         "%",           "Range",     "ISect",     "RelCol",   "AbsCol",    "RelRow",   "AbsRow",
      "R1C1RelCol", "R1C1AbsCol",  "R1C1RelRow", "R1C1AbsRow", "Name",   "Func",      "Sheet",    "Book",
      "Table",      "TableCol",    "TableSpecial"};
  return names[T];
}

// The tokens as "Type[:value]" joined by blanks.
std::string TokRender(const TXLSTokenList& AList)
{
  std::string s;
  for (int32_t i = 0; i < AList.Count(); ++i) {
    const TXLSToken& t = AList.Items(i);
    if (!s.empty()) s += ' ';
    s += TokTypeName(t.TokenType);
    switch (t.ValueType) {
      case xtvtInteger: s += ":" + std::to_string(t.vInteger); break;
      case xtvtFloat: {
        char buf[40];
        // Fifteen significant digits hide binary rounding, so 0.1 prints as 0.1 and not as
        // 0.10000000000000001. The longest such text, with sign and exponent, fits well within the
        // buffer.
        std::snprintf(buf, sizeof buf, ":%.15g", t.vFloat);
        s += buf;
        break;
      }
      case xtvtChar: s += ":" + std::string(1, char(t.vChar)); break;
      case xtvtString: s += ":" + U8(t.vStr); break;
      default: break;
    }
  }
  return s;
}

// Holds copies of all that a test compares, because the tokenizer and the error manager end with
// TokParse. Codes and Texts run in parallel: entry i of both comes from the same collected error.
struct TokRun {
  std::string Tokens;
  std::vector<int32_t> Codes;
  std::vector<std::u16string> Texts;
};

TokRun TokParse(const std::u16string& AText, bool AStrict = true, bool AR1C1 = false,
                const TFormatSettings* ASettings = nullptr)
{
  // Declared before the tokenizer, which receives its address: locals are destroyed in reverse
  // order, so the manager outlives its user.
  TXLSErrorManager errors;
  TXLSTokenizer tokenizer(&errors);
  if (ASettings) tokenizer.SetFormatSettings(*ASettings);
  tokenizer.SetStrictMode(AStrict);
  tokenizer.SetR1C1Mode(AR1C1);
  tokenizer.SetFormula(AText);
  auto list = tokenizer.Parse();
  TokRun run;
  // A null list becomes "nil", which stays distinct from the empty string that a list without
  // tokens would render to.
  run.Tokens = list ? TokRender(*list) : "nil";
  for (int32_t i = 0; i < errors.GetText().Count(); ++i) {
    // The collector keeps the numeric code as the tag of each text line.
    run.Codes.push_back(int32_t(errors.GetText().GetTag(i)));
    run.Texts.push_back(errors.GetText()[i]);
  }
  return run;
}

}  // namespace

TEST(XLSTokenizer, TokenListsOfTellingTexts)
{
  struct Case {
    const char16_t* Text;
    const char* Tokens;
  };
  // A name directly followed by "(" becomes one Func token that stands for the bracket too, so
  // only the closing RPar shows; with a blank between, "SUM (1)" gives Name, ISect and LPar. A
  // blank between operands is ISect, one beside an operator is WS. Columns and rows are
  // zero-based: IV65537 gives 255 and 65536, while IW1, one column further, reads as a name. A
  // minus is U- at the start or after another operator.
  const Case cases[] = {
      {u"SUM(A1:B2)", "Func:SUM RelCol:0 RelRow:0 Colon RelCol:1 RelRow:1 RPar"},
      {u"(1)", "LPar Num:1 RPar"},
      {u"X(1)", "Func:X Num:1 RPar"},
      {u"A1 B2", "RelCol:0 RelRow:0 ISect:1 RelCol:1 RelRow:1"},
      {u"1 + 2", "Num:1 WS:1 + WS:1 Num:2"},
      {u"$A$1", "AbsCol:0 AbsRow:0"},
      {u"IV65537", "RelCol:255 RelRow:65536"},
      {u"IW1", "Name:IW1"},
      {u"ZZ1", "Name:ZZ1"},
      {u"A1B", "Name:A1B"},
      {u"A:C", "RelCol:0 Colon RelCol:2"},
      {u"1:3", "RelRow:0 Colon RelRow:2"},
      {u"Sheet1!A1", "Sheet:Sheet1 Excl RelCol:0 RelRow:0"},
      {u"Sheet1:Sheet3!A1", "Sheet:Sheet1 Colon Sheet:Sheet3 Excl RelCol:0 RelRow:0"},
      {u"[Book]Sheet!A1", "Book:Book Sheet:Sheet Excl RelCol:0 RelRow:0"},
      {u"'My Sheet'!A1", "Sheet:My Sheet Excl RelCol:0 RelRow:0"},
      {u"true", "Name:true"},
      {u"TRUE", "TRUE"},
      {u"TRUEX", "TRUE Name:X"},
      {u"\"a\"\"b\"", "Str:a\"b"},
      {u"\u201Cq\u201D", "Str:q"},
      {u".5", "Num:0.5"},
      {u"1.5E+3", "Num:1500"},
      {u"{1,2;3,4}", "ArrBegin Num:1 Comma Num:2 Semi Num:3 Comma Num:4 ArrEnd"},
      {u"{-1,2}", "ArrBegin U- Num:1 Comma Num:2 ArrEnd"},
      {u"Table1[#All]", "Table:Table1 TableSpecial:All RSq"},
      {u"SUM (1)", "Name:SUM ISect:1 LPar Num:1 RPar"},
      {u"-2^2", "U- Num:2 ^ Num:2"},
      {u"--1", "U- U- Num:1"},
      {u"1+-2", "Num:1 + U- Num:2"},
      {u"50%", "Num:50 %"},
      {u"IF(A1,,2)", "Func:IF RelCol:0 RelRow:0 Comma Comma Num:2 RPar"},
      {u"F(1, ,2)", "Func:F Num:1 Comma WS:1 Comma Num:2 RPar"},
      {u"  1", "WS:2 Num:1"},
      {u"a1<>\"x\"", "RelCol:0 RelRow:0 <> Str:x"},
      {u"1<=2", "Num:1 <= Num:2"},
      {u"Total", "Name:Total"},
      {u"ab.c_d", "Name:ab.c_d"},
      {u"$1:$2", "AbsRow:0 Colon AbsRow:1"},
  };
  for (const Case& c : cases) {
    const TokRun run = TokParse(c.Text);
    EXPECT_EQ(run.Tokens, c.Tokens) << U8(c.Text);
    // The right tokens are not enough: a well-formed text must also leave the collector empty.
    EXPECT_TRUE(run.Codes.empty()) << U8(c.Text) << ": " << run.Codes.size() << " errors";
  }
}

// Blanks, line breaks and tabs alone count as no formula, and Parse answers with a null list. Once
// there is content, blanks are kept, as the WS:2 of "  1" above shows.
TEST(XLSTokenizer, EmptyTextsGiveNoList)
{
  EXPECT_EQ(TokParse(u"").Tokens, "nil");
  EXPECT_EQ(TokParse(u"  \r\n ").Tokens, "nil");
  EXPECT_EQ(TokParse(u" \t ").Tokens, "nil");
}

TEST(XLSTokenizer, MalformedTextsReportTheirCodes)
{
  struct Case {
    const char16_t* Text;
    std::vector<int32_t> Codes;
  };
  // Whole vectors are compared, so the order of the codes counts. A specific code may be followed
  // by the general 4006: "(1" gives 4007 and then 4006, whereas "1E" gives 4002 alone.
  const Case cases[] = {
      {u"1E", {4002}},          {u".", {4003, 4006}},      {u"\"abc", {4004}},       {u"{1,-2}", {4005}},
      {u"{1,", {4005}},         {u"#N/A", {4006}},         {u"(1", {4007, 4006}},    {u"-", {4008, 4006}},
      {u"A:", {4010}},          {u"1:", {4010}},           {u"''!A1", {4011}},       {u"'[x]'!A1", {4012}},
      {u"'Sheet", {4013}},      {u"'Sheet'A1", {4013}},    {u"'a:'!A1", {4011}},     {u"1\t2", {4006}},
      {u"\u00e9", {4006}},      {u"1+", {4006}},
  };
  for (const Case& c : cases) {
    const TokRun run = TokParse(c.Text);
    EXPECT_EQ(run.Codes, c.Codes) << U8(c.Text) << " -> " << run.Tokens;
  }
  // The texts of the collector.
  TokRun run = TokParse(u"\"abc");
  // ASSERT ends the test on a wrong size, so Texts[0] is not read from an empty vector.
  ASSERT_EQ(run.Texts.size(), 1u);
  EXPECT_EQ(run.Texts[0], u"Missing quote in formula: \"abc");
  run = TokParse(u" #N/A ");
  ASSERT_EQ(run.Texts.size(), 1u);
  // The message quotes the formula without its outer blanks, while the token list still counts
  // them.
  EXPECT_EQ(run.Texts[0], u"Error in formula: #N/A");
  EXPECT_EQ(run.Tokens, "WS:1 None:# Name:N / Name:A Space:1");  // the trailing run is kept as a space
  run = TokParse(u"1E");
  EXPECT_EQ(run.Texts, std::vector<std::u16string>{u"Error 4002"});
  run = TokParse(u"RC[x]", true, true);
  EXPECT_EQ(run.Codes, std::vector<int32_t>{4014});
}

TEST(XLSTokenizer, LocaleModeAndR1C1)
{
  TFormatSettings fs;
  fs.DecimalSeparator = u',';
  fs.ListSeparator = u';';
  // With strict mode off the settings decide: the comma is the decimal sign and "1,5" is one
  // number, while strict mode reads two. The semicolon between arguments still yields a Comma
  // token, so a reader of the list need not know the locale.
  EXPECT_EQ(TokParse(u"1,5", false, false, &fs).Tokens, "Num:1.5");
  EXPECT_EQ(TokParse(u"SUM(1;2)", false, false, &fs).Tokens, "Func:SUM Num:1 Comma Num:2 RPar");
  EXPECT_EQ(TokParse(u"1,5").Tokens, "Num:1 Comma Num:5");
  // R1C1 numbers are kept as written, one-based when absolute and signed offsets when relative,
  // unlike the zero-based A1 tokens. A bare C comes out as R1C1AbsCol with 0.
  EXPECT_EQ(TokParse(u"R1C2", true, true).Tokens, "R1C1AbsRow:1 R1C1AbsCol:2");
  EXPECT_EQ(TokParse(u"R[-1]C", true, true).Tokens, "R1C1RelRow:-1 R1C1AbsCol:0");
  // The leading R must not be taken for a row reference when a function name follows.
  EXPECT_EQ(TokParse(u"RATE(1)", true, true).Tokens, "Func:RATE Num:1 RPar");
}

TEST(XLSTokenizer, HostileTextStaysBounded)
{
  // Deep nesting: one 4006, reading stops, nothing recurses without bound.
  for (const char16_t* unit : {u"(", u"-", u"SUM(", u"(-", u"{"}) {
    std::u16string text;
    for (int i = 0; i < 100000; ++i) text += unit;
    text += u"1";
    const TokRun run = TokParse(text);
    // Array constants do not nest: the second "{" is a malformed element.
    const std::vector<int32_t> expected{unit == std::u16string_view(u"{") ? 4005 : 4006};
    EXPECT_EQ(run.Codes, expected) << U8(unit);
  }
  // Exactly at the cap is still read.
  const size_t cap = size_t(QELLimit(TQELLimit::FormulaNesting));
  // The depth comes from QELLimit, not from a literal, so this case stays exactly at the edge if
  // the limit is changed.
  std::u16string ok(cap, u'(');
  ok += u"1" + std::u16string(cap, u')');
  EXPECT_TRUE(TokParse(ok).Codes.empty());

  // Long infix chains and argument lists are loops: no error, no depth.
  std::u16string chain = u"1";
  for (int i = 0; i < 50000; ++i) chain += u"+1";
  EXPECT_TRUE(TokParse(chain).Codes.empty());
  std::u16string commas = u"SUM(" + std::u16string(100000, u',') + u")";
  EXPECT_TRUE(TokParse(commas).Codes.empty());

  // Many unreadable characters: the error count is capped.
  const TokRun junk = TokParse(std::u16string(100000, u'#'));
  EXPECT_LE(junk.Codes.size(), size_t(QELLimit(TQELLimit::FormulaErrors)));

  // Strings and names over 65535 code units are refused.
  EXPECT_EQ(TokParse(u"\"" + std::u16string(70000, u'a') + u"\"").Codes, std::vector<int32_t>{4006});
  EXPECT_EQ(TokParse(std::u16string(70000, u'a')).Codes, std::vector<int32_t>{4006});
  // The quotes do not count towards the length: 65535 characters between them are still accepted.
  EXPECT_TRUE(TokParse(u"\"" + std::u16string(65535, u'a') + u"\"").Codes.empty());

  // A text that could make a sheet-name scan quadratic.
  std::u16string pct;
  for (int i = 0; i < 50000; ++i) pct += u"a%";
  // Finishing is the real check here. A quadratic scan over these 100000 characters would show as
  // a very long run, not as a failed expectation.
  EXPECT_FALSE(TokParse(pct).Tokens.empty());
}
