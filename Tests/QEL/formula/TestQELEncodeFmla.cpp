// The encoder: token code of the worked examples, error reports, the
// assembly of white space and the bounds on hostile text.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "Platform/Strings.h"
#include "QEL/formula/QELEncodeFmla.h"
#include "QEL/formula/QELFormulaTypes.h"
#include "QEL/formula/QELTabulon.h"
#include "QEL/formula/QELTokenizer.h"
#include "QEL/foundation/QELErrors.h"

namespace {

// Puts the value together byte by byte, lowest first, so P needs no alignment. The casts come
// before the shifts because the top byte may be 80 hex: the bytes 02 00 00 80 give 80000002, an
// absolute row.
uint32_t EncT32(const uint8_t* P) { return uint32_t(P[0]) | uint32_t(P[1]) << 8 | uint32_t(P[2]) << 16 | uint32_t(P[3]) << 24; }
uint16_t EncT16(const uint8_t* P) { return uint16_t(P[0] | P[1] << 8); }

// ALen counts UTF-16 units, not bytes, so the caller must have 2 x ALen bytes at P.
std::string EncTText(const uint8_t* P, size_t ALen)
{
  std::u16string s;
  for (size_t i = 0; i < ALen; ++i) s.push_back(char16_t(EncT16(P + 2 * i)));
  return U8(s);
}

// Token code as "id(operands)" joined by blanks.
std::string EncTRender(const uint8_t* P, int32_t ASize)
{
  // Walks the code front to back. Since it is postfix, operands come out before their operator.
  // Rows and columns are printed in hexadecimal and count from 0, so C31 shows as r1E,c2; the high
  // bit marks an absolute part.
  std::string s;
  int32_t i = 0;
  auto hex = [](uint32_t v) {
    char b[16];
    std::snprintf(b, sizeof b, "%X", v);
    return std::string(b);
  };
  while (i < ASize) {
    const uint8_t id = P[i];
    if (!s.empty()) s += ' ';
    s += std::to_string(id);
    const uint8_t* o = P + i + 1;
    // The table's size includes the id byte. Tokens with a text inside have no fixed size, so
    // their cases below replace it with one worked out from the stored length.
    int32_t size = G_XLSPtgsSize[id];
    switch (id) {
      case 137: s += "(" + std::to_string(int32_t(EncT32(o))) + ")"; break;
      case 31: {
        double d;
        std::memcpy(&d, o, 8);
        char b[40];
        std::snprintf(b, sizeof b, "(%.15g)", d);
        s += b;
        break;
      }
      case 15: case 28: case 29: case 160: s += "(" + std::to_string(o[0]) + ")"; break;
      // A fixed-argument call holds just the function id, while 130 puts an argument count before
      // it: ROUND is 129(27), and SUM of two arguments is 130(2,4).
      case 129: case 131: s += "(" + std::to_string(EncT16(o)) + ")"; break;
      case 130: s += "(" + std::to_string(o[0]) + "," + std::to_string(EncT16(o + 1)) + ")"; break;
      case 128: s += "(" + std::to_string(EncT16(o)) + "," + std::to_string(EncT32(o + 2)) + ")"; break;
      case 132: s += "(r" + hex(EncT32(o)) + ",c" + hex(EncT16(o + 4)) + ")"; break;
      case 162: s += "(r" + hex(EncT32(o)) + ",c" + hex(EncT16(o + 4)) + ",s" + std::to_string(o[6]) + ")"; break;
      case 134:
        s += "(r" + hex(EncT32(o)) + "-" + hex(EncT32(o + 4)) + ",c" + hex(EncT16(o + 8)) + "-" + hex(EncT16(o + 10)) + ")";
        break;
      case 138:
        // One id byte, two length bytes and two bytes per character: "hi" takes 3 + 2 x 2 = 7.
        size = 3 + 2 * EncT16(o);
        s += "(\"" + EncTText(o + 2, EncT16(o)) + "\")";
        break;
      case 242: case 243:
        // One byte more than a text token, for the argument count that stands before the length.
        size = 4 + 2 * EncT16(o + 1);
        s += "(" + std::to_string(o[0]) + ",\"" + EncTText(o + 3, EncT16(o + 1)) + "\")";
        break;
      default: break;
    }
    // An id without a size would keep the loop on the same byte for ever, so the rendering stops
    // there and marks the place.
    if (size <= 0) return s + " ?";
    i += size;
  }
  return s;
}

// Codes and Texts run in parallel, one entry per reported error. Size starts at -1 so that a
// compile that leaves it alone can be told from one that stores a length.
struct EncRun {
  bool Ok = false;
  std::string Code;
  std::vector<int32_t> Codes;
  std::vector<std::u16string> Texts;
  int32_t Size = -1;
};

// Builds its own error manager and context, so the errors listed belong to this one text.
EncRun EncCompile(const std::u16string& AText)
{
  TXLSErrorManager errors;
  TXc12Manager manager(&errors);
  PXLSPtgs code;
  EncRun run;
  run.Ok = XLSEncodeFormula(&manager, AText, code, run.Size, true);
  // "nil" means no code was handed out. That differs from a failed compile which still leaves the
  // code of the operands it got through.
  run.Code = code ? EncTRender(code.get(), run.Size) : "nil";
  for (int32_t i = 0; i < errors.GetText().Count(); ++i) {
    run.Codes.push_back(int32_t(errors.GetText().GetTag(i)));
    run.Texts.push_back(errors.GetText()[i]);
  }
  return run;
}

// A context whose sheet lookups fail for names starting with "No".
class EncTManager : public TXc12Manager {
 public:
  using TXc12Manager::TXc12Manager;
  // Answers for sheet names and for defined names alike: -1 for not found, 2 for "Two" and 0 for
  // the rest. The 2 lets a test see that the index found here reaches the token.
  int32_t FindBookmark(std::u16string_view AName) const override
  {
    return AName.substr(0, 2) == u"No" ? -1 : AName == u"Two" ? 2 : 0;
  }
};

}  // namespace

TEST(XLSEncodeFormula, WorkedExamples)
{
  struct Case {
    const char16_t* Text;
    const char* Code;
  };
  // Precedence shows in the order of the ids: in 1+2*3 the 5 for * comes before the 3 for +, and
  // in -2^2 the prefix minus, 19, comes before the power, 7. Powers group from the left.
  // 2147483647 is the largest whole number that fits the 4-byte token 137; 3000000000 becomes a
  // floating-point token 31. Reversed corners such as B2:A1 are put in order.
  const Case cases[] = {
      {u"1+2*3", "137(1) 137(2) 137(3) 5 3"},
      {u"(1+2)*3", "137(1) 137(2) 3 21 137(3) 5"},
      {u"-2^2", "137(2) 19 137(2) 7"},
      {u"2^3^2", "137(2) 137(3) 7 137(2) 7"},
      {u"1<2=TRUE", "137(1) 137(2) 9 29(1) 11"},
      {u"50%", "137(50) 20"},
      {u"2.5", "31(2.5)"},
      {u"3000000000", "31(3000000000)"},
      {u"2147483647", "137(2147483647)"},
      {u"SUM(1,2)", "137(1) 137(2) 130(2,4)"},
      {u"SUM(1)", "137(1) 130(1,4)"},
      {u"IF(A1,,2)", "132(r0,c0) 241 137(2) 130(3,1)"},
      // A blank argument of spaces is the missing argument in its place.
      {u"F(1, ,2)", "137(1) 160(1) 241 137(2) 242(3,\"F\")"},
      {u"F( ,2)", "160(1) 241 137(2) 242(2,\"F\")"},
      {u"F(1, )", "137(1) 160(1) 241 242(2,\"F\")"},
      {u"SUM(1,)", "137(1) 241 130(2,4)"},
      {u"MyFunc(1)", "137(1) 242(1,\"MyFunc\")"},
      {u"MyFunc()", "242(0,\"MyFunc\")"},
      {u"Total", "243(0,\"Total\")"},
      {u"ROUND(1.5,0)", "31(1.5) 137(0) 129(27)"},
      {u"$B$3", "132(r80000002,c8001)"},
      {u"A:B", "134(r0-FFFF,c0-1)"},
      {u"2:3", "134(r1-2,c0-FF)"},
      {u"B2:A1", "134(r0-1,c0-1)"},
      {u"Sheet1!A1", "162(r0,c0,s0)"},
      {u"Two!B1", "162(r0,c1,s0)"},
      {u"Sheet1!Total", "131(0)"},
      {u"(A1,B1)", "132(r0,c0) 132(r0,c1) 16 21"},
      {u"(A1, B1)", "132(r0,c0) 160(1) 132(r0,c1) 16 21"},
      {u"{1,2;3,4}", "137(1) 137(2) 137(3) 137(4) 128(2,2)"},
      {u"1 + 2", "137(1) 160(1) 160(1) 137(2) 3"},
      {u"\"a\"&1", "138(\"a\") 137(1) 8"},
      {u"A1 B1", "132(r0,c0) 132(r0,c1) 15(1)"},
      {u"A1:B2:C3", "134(r0-1,c0-1) 132(r2,c2) 17"},
      {u"1=2<>3", "137(1) 137(2) 11 137(3) 14"},
      {u"-A1%", "132(r0,c0) 19 20"},
      {u"\"x\"", "138(\"x\")"},
      {u"TRUE", "29(1)"},
      {u"--1", "137(1) 19 19"},
      // TRUE and FALSE before "(" are the functions without arguments, and
      // a range's colon may have spaces around it.
      {u"TRUE()", "129(34)"},
      {u"FALSE()", "129(35)"},
      {u"IF(TRUE(),1,2)", "129(34) 137(1) 137(2) 130(3,1)"},
      {u"NOT(FALSE())", "129(35) 129(38)"},
      {u"TRUE()+1", "129(34) 137(1) 3"},
      {u"-FALSE()%", "129(35) 19 20"},
      {u"TRUE( )", "160(1) 129(34)"},
      {u"AND(TRUE(),FALSE(),TRUE)", "129(34) 129(35) 29(1) 130(3,36)"},
      {u"PI()*2", "129(19) 137(2) 5"},
      {u"SUM(C31:C35)", "134(r1E-22,c2-2) 130(1,4)"},
      {u"SUM(C31 :C35)", "134(r1E-22,c2-2) 130(1,4)"},
      {u"SUM(C31: C35)", "134(r1E-22,c2-2) 130(1,4)"},
      {u"SUM( C31 : C35 )", "160(1) 134(r1E-22,c2-2) 160(1) 130(1,4)"},
      {u"SUM(C31  :   C35)", "134(r1E-22,c2-2) 130(1,4)"},
      {u"$B$2 : C3", "134(r80000001-2,c8001-2)"},
      {u"2+D5 : D5", "137(2) 134(r4-4,c3-3) 3"},
      // A space between references stays their intersection.
      {u"A1:B2 B1", "134(r0-1,c0-1) 132(r0,c1) 15(1)"},
  };
  for (const Case& c : cases) {
    const EncRun run = EncCompile(c.Text);
    EXPECT_EQ(run.Code, c.Code) << U8(c.Text);
    EXPECT_TRUE(run.Ok) << U8(c.Text);
    // Success also means that nothing was reported, so callers may rely on either sign.
    EXPECT_TRUE(run.Codes.empty()) << U8(c.Text);
  }
}

TEST(XLSEncodeFormula, ErrorsMakeItAnswerFalse)
{
  struct Case {
    const char16_t* Text;
    const char* Code;
    std::vector<int32_t> Codes;
  };
  // Failure does not mean null code: "1+" leaves the token of its first operand. The boolean
  // answer, not the pointer, tells whether the code can be used. Codes lists the errors in the
  // order reported, so "(1" must give 4007 before 4006.
  const Case cases[] = {
      {u"1,2", "137(1) 137(2)", {4018}},
      {u"{1,2;3}", "137(1) 137(2) 137(3) 128(3,2)", {4022}},
      {u"1+Table1[#All]", "137(1)", {4006}},
      {u"#N/A", "nil", {4006}},
      {u"1+", "137(1)", {4006}},
      {u"(1", "137(1)", {4007, 4006}},
  };
  for (const Case& c : cases) {
    const EncRun run = EncCompile(c.Text);
    EXPECT_EQ(run.Code, c.Code) << U8(c.Text);
    EXPECT_FALSE(run.Ok) << U8(c.Text);
    EXPECT_EQ(run.Codes, c.Codes) << U8(c.Text);
  }
  // Two forms of message: 4018 is stored as its bare number, whereas 4006 quotes the whole
  // formula.
  EncRun run = EncCompile(u"1,2");
  EXPECT_EQ(run.Texts, std::vector<std::u16string>{u"Error 4018"});
  run = EncCompile(u"1+Table1[#All]");
  EXPECT_EQ(run.Texts, std::vector<std::u16string>{u"Error in formula: 1+Table1[#All]"});
}

TEST(XLSEncodeFormula, EmptyTextAllocatesNothing)
{
  TXLSErrorManager errors;
  TXc12Manager manager(&errors);
  PXLSPtgs code;
  // An arbitrary value, there to show that the size is left untouched when there is nothing to
  // compile. Text made of blanks counts as empty.
  int32_t size = 77;
  EXPECT_FALSE(XLSEncodeFormula(&manager, u"", code, size, true));
  EXPECT_FALSE(XLSEncodeFormula(&manager, u"   ", code, size, true));
  EXPECT_EQ(code, nullptr);
  EXPECT_EQ(size, 77);
}

TEST(XLSEncodeFormula, SheetLookupsOfTheContext)
{
  TXLSErrorManager errors;
  EncTManager manager(&errors);
  PXLSPtgs code;
  int32_t size = 0;
  EXPECT_TRUE(XLSEncodeFormula(&manager, u"Two!B1", code, size, true));
  EXPECT_EQ(EncTRender(code.get(), size), "162(r0,c1,s2)");
  // The unknown sheet drops the reference but not the operator after it, so the code left is an
  // addition with one operand. It must not be evaluated.
  EXPECT_FALSE(XLSEncodeFormula(&manager, u"1+NoSheet!A1", code, size, true));
  EXPECT_EQ(EncTRender(code.get(), size), "137(1) 3");
  // The manager is shared by all the calls here and keeps its errors, so the count of 1 also shows
  // that the first call reported none.
  ASSERT_EQ(errors.GetErrorCount(), 1);
  EXPECT_EQ(errors.GetText().GetTag(0), 4016);
  // An unknown name behind a known sheet still compiles. Its index -1 is stored in 16 bits and
  // reads back as 65535.
  EXPECT_TRUE(XLSEncodeFormula(&manager, u"Sheet1!NoName", code, size, true));
  EXPECT_EQ(EncTRender(code.get(), size), "131(65535)");
  // Emptied first, so that a pointer left by the call before cannot be mistaken for output of the
  // next one.
  code.reset();
  EXPECT_FALSE(XLSEncodeFormula(&manager, u"NoSheet!Total", code, size, true));
  EXPECT_EQ(code, nullptr);
}

TEST(XLSFormulaEncoder, GetStringAndStrictWalk)
{
  // Id 138, the length 2 with its low byte first, then two UTF-16 units. In the user function
  // below, an argument count stands between the id and the length.
  const uint8_t str[] = {138, 2, 0, 'h', 0, 'i', 0};
  EXPECT_EQ(TXLSFormulaEncoder::GetString(str, sizeof str), u"hi");
  const uint8_t user[] = {242, 1, 1, 0, 'F', 0};
  EXPECT_EQ(TXLSFormulaEncoder::GetString(user, sizeof user), u"F");
  const uint8_t num[] = {137, 1, 0, 0, 0};
  try {
    TXLSFormulaEncoder::GetString(num, sizeof num);
    ADD_FAILURE() << "nothing raised";
  } catch (const QELException& e) {
    EXPECT_STREQ(e.what(), "Unknown ptg: 137");
  }
  // Cut to 4 bytes, the length still promises two characters, so reading must raise instead of
  // running past the end.
  EXPECT_THROW(TXLSFormulaEncoder::GetString(str, 4), QELException);

  TXLSErrorManager errors;
  TXc12Manager manager(&errors);
  TXLSTokenizer tokenizer(&errors);
  tokenizer.SetFormula(u"Table1[#All]");
  auto tokens = tokenizer.Parse();
  ASSERT_NE(tokens, nullptr);
  TXLSFormulaEncoder encoder(&manager);
  // With this off, a token the encoder has no code for ends in an exception that names it. The
  // tokenizer accepts the text, so the refusal comes from the encoder.
  encoder.SetStopOnError(false);
  PXLSPtgs code;
  try {
    encoder.Encode(*tokens, code, 0, 0, 0);
    ADD_FAILURE() << "nothing raised";
  } catch (const QELException& e) {
    EXPECT_STREQ(e.what(), "Invalid xtt token 56");
  }
  // The exception must not leave half-built code with the caller.
  EXPECT_EQ(code, nullptr);
}

TEST(XLSEncodeFormula, HostileTextStaysBounded)
{
  // A unit repeated 100000 times nests far deeper than the encoder allows. The answer has to be a
  // single error, not an exhausted call stack.
  for (const char16_t* unit : {u"(", u"-", u"SUM(", u"(-"}) {
    std::u16string text;
    for (int i = 0; i < 100000; ++i) text += unit;
    text += u"1";
    const EncRun run = EncCompile(text);
    EXPECT_FALSE(run.Ok) << U8(unit);
    EXPECT_EQ(run.Codes, std::vector<int32_t>{4006}) << U8(unit);
  }
  // 254 arguments compile; 255 are more than SUM takes (4021); 256 do
  // not fit the 8-bit count.
  std::u16string args = u"SUM(1";
  // Starts at 1 because the text already holds the first argument, so the loop brings the count to
  // 254.
  for (int i = 1; i < 254; ++i) args += u",1";
  EXPECT_TRUE(EncCompile(args + u")").Ok);
  EXPECT_EQ(EncCompile(args + u",1)").Codes, std::vector<int32_t>{4021});
  EXPECT_EQ(EncCompile(args + u",1,1)").Codes, std::vector<int32_t>{4006});

  std::u16string chain = u"1";
  for (int i = 0; i < 10000; ++i) chain += u"+1";
  const EncRun run = EncCompile(chain);
  EXPECT_TRUE(run.Ok);
  // 10001 operands of 5 bytes and 10000 one-byte operators, 60005 in total. A long flat chain is
  // fine, since it does not nest.
  EXPECT_EQ(run.Size, 10001 * 5 + 10000);
}

// Two operands side by side with no operator between them are refused,
// with the character where the second begins; so is any formula that
// would leave more than one value. Nothing is compiled for them.
TEST(XLSEncodeFormula, OperandsWithoutAnOperatorAreRefused)
{
  struct Case {
    const char16_t* Text;
    // Counted from 1, with blanks skipped: in "2 3" the second operand begins at character 3.
    // Where it is 0, the test asks just that some error was reported.
    int32_t At;  // the character named, 0: the formula alone
  };
  const Case cases[] = {
      {u"C22(1+F22)", 4},    {u"TRUE(1)", 0},       {u"1(2)", 2},           {u"SUM(1)(2)", 7},
      {u"(1)(2)", 4},        {u"\"a\"1", 4},       {u"A1(2)", 3},          {u"1+2(3)", 4},
      {u"SUM(1(2),3)", 6},   {u"IF(A1(2),3,4)", 6}, {u"5%(2)", 3},          {u"{1,2}(3)", 6},
      {u"\"x\"A1", 4},       {u"Total\"x\"", 6},     {u"A1\"x\"", 3},         {u"SUM(1)A1", 7},
      {u"2A1", 2},           {u"2 3", 3},           {u"A1 5", 4},           {u"\"x\" A1", 5},
      {u"5% A1", 4},         {u"SUM(A1 TRUE)", 8},   {u"TRUE() A1", 8},      {u"A1 PI()", 4},
      {u"NOW( ) A1:B2", 8},
  };
  for (const Case& c : cases) {
    const EncRun run = EncCompile(c.Text);
    EXPECT_FALSE(run.Ok) << U8(c.Text);
    // Unlike a formula that breaks off, these hand out no code at all, not even that of the first
    // operand.
    EXPECT_EQ(run.Code, "nil") << U8(c.Text);
    ASSERT_FALSE(run.Codes.empty()) << U8(c.Text);
    if (c.At > 0) {
      EXPECT_EQ(run.Codes, std::vector<int32_t>{4006}) << U8(c.Text);
      EXPECT_EQ(run.Texts[0], u"Error in formula: " + std::u16string(c.Text) +
                                  u": an operator is missing before character " + IntToStr(c.At))
          << U8(c.Text);
    }
  }
  // Operands joined by operators, calls, ranges, intersections and
  // percent signs still compile.
  for (const char16_t* ok : {u"C22*(1+F22)", u"SUM(1)*(2)", u"-(1)", u"A1 B1", u"A1:B2 B1:C2", u"A1 (B1:C2)", u"5%*2",
                             u"(1)+(2)", u"IF(A1,(2),3)", u"SUM((1),(2))", u"{1,2}", u"1 + 2", u" 1 ",
                             u"OFFSET(A1,0,0) B1", u"MyFunc() B1"}) {
    // A blank is still an intersection where both sides can be references. That includes the
    // results of OFFSET and of a user function, while PI() or NOW() beside a reference is refused
    // above.
    const EncRun run = EncCompile(ok);
    EXPECT_TRUE(run.Ok) << U8(ok);
    EXPECT_TRUE(run.Codes.empty()) << U8(ok);
  }
}

// The constant functions take no argument, as every function is held to
// its count.
TEST(XLSEncodeFormula, ConstantFunctionsTakeNoArguments)
{
  // FALSE(,) holds two missing arguments, and these count as arguments too.
  for (const char16_t* refused : {u"TRUE(1)", u"FALSE(,)", u"PI(2)"}) {
    const EncRun run = EncCompile(refused);
    EXPECT_FALSE(run.Ok) << U8(refused);
    EXPECT_EQ(run.Code, "nil") << U8(refused);
    EXPECT_EQ(run.Codes, std::vector<int32_t>{4021}) << U8(refused);
  }
}
