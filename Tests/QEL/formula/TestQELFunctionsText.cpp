// The text family against LibreOffice Calc over the shared table, its
// worked examples, and the bounds on what untrusted formulas may build.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FunctionOracleSupport.h"

namespace {

using qeltest::FnRow;

// A row with nullptr takes LibreOffice's answer as its expected result; a row with a text states
// the expected result itself, because the two differ there. Keep LibreOffice's own answer in the
// note beside such a row, so that the difference stays visible as a decision.
const std::vector<FnRow> kTextRows = {
    {"LEN(C3)", nullptr},
    {"LEN(\"\")", nullptr},
    {"LEN(A17)", nullptr},
    {"LENB(\"abc\")", nullptr},
    {"MID(\"abcdef\",2,3)", nullptr},
    {"MID(C12,7,100)", nullptr},
    {"MID(\"abc\",5,2)", nullptr},
    {"MID(\"abc\",0,2)", nullptr},
    {"MID(\"abc\",1,-1)", nullptr},
    {"MIDB(\"abcdef\",3,2)", nullptr},
    {"LEFT(\"abc\")", nullptr},
    {"LEFT(C12,5)", nullptr},
    {"LEFT(\"abc\",0)", nullptr},
    {"LEFTB(\"abc\",2)", nullptr},
    {"RIGHT(\"abc\",5)", nullptr},
    {"RIGHT(C12,5)", nullptr},
    {"RIGHT(12345,2)", nullptr},
    {"RIGHTB(\"abc\")", nullptr},
    {"REPT(\"ab\",3)", nullptr},
    {"REPT(\"x\",0)", nullptr},
    {"REPT(\"x\",-1)", nullptr},
    {"LOWER(C13)", nullptr},
    {"LOWER(\"MiXeD 1\")", nullptr},
    {"UPPER(C12)", nullptr},
    {"UPPER(\"abc-def\")", nullptr},
    {"PROPER(\"hello world\")", nullptr},
    {"PROPER(\"hELLO wORLD\")", nullptr},
    {"PROPER(\"ab-cd ef1gh\")", nullptr},
    {"PROPER(C1)", nullptr},
    {"EXACT(C1,C8)", nullptr},
    {"EXACT(\"abc\",C14)", nullptr},
    {"EXACT(1,\"1\")", nullptr},
    {"TRIM(C11)", nullptr},
    {"TRIM(\"  a  b  \")", "s:a  b"},  // LibreOffice "a b": inner spaces are kept here
    {"CHAR(65)", nullptr},
    {"CHAR(97)", nullptr},
    {"CODE(\"A\")", nullptr},
    {"CODE(C1)", nullptr},
    {"CODE(\"\")", "e:#VALUE!"},  // LibreOffice 0
    {"CLEAN(\"a\"&CHAR(9)&\"b\")", nullptr},
    {"CONCATENATE(\"a\",\"b\",\"c\")", nullptr},
    {"CONCATENATE(C1,\"-\",A3)", nullptr},
    {"CONCATENATE(\"x\",1.5,\"y\")", nullptr},
    {"CONCATENATE(\"a\",1/0)", nullptr},
    {"REPLACE(\"abcdef\",2,3,\"X\")", nullptr},
    {"REPLACE(\"abc\",5,1,\"Z\")", nullptr},
    {"REPLACE(\"abc\",0,1,\"Z\")", nullptr},
    {"REPLACE(C12,1,5,\"Goodbye\")", nullptr},
    {"REPLACEB(\"abcdef\",1,1,\"\")", nullptr},
    {"SUBSTITUTE(\"aaa\",\"aa\",\"b\")", nullptr},
    {"SUBSTITUTE(\"aaa\",\"aa\",\"b\",2)", "s:ab"},  // LibreOffice aaa: overlapping matches count here
    {"SUBSTITUTE(\"a-b-c\",\"-\",\"+\")", nullptr},
    {"SUBSTITUTE(\"a-b-c\",\"-\",\"+\",2)", nullptr},
    {"SUBSTITUTE(\"a-b-c\",\"-\",\"+\",5)", nullptr},
    {"SUBSTITUTE(C12,\"o\",\"0\")", nullptr},
    {"SUBSTITUTE(\"abc\",\"\",\"x\")", nullptr},
    {"SUBSTITUTE(\"abc\",\"b\",\"x\",0)", nullptr},
    {"FIND(\"b\",\"abcb\",3)", nullptr},
    {"FIND(\"B\",\"abc\")", nullptr},
    {"FIND(\"o\",C12)", nullptr},
    {"FIND(\"x\",\"abc\",0)", nullptr},
    {"FINDB(\"c\",\"abc\")", nullptr},
    {"SEARCH(\"B\",\"abc\")", nullptr},
    {"SEARCH(\"WORLD\",C12)", nullptr},
    {"SEARCH(\"z\",\"abc\")", nullptr},
    {"SEARCHB(\"C\",\"abc\",2)", nullptr},
    {"SEARCH(\"b\",\"abc\",5)", nullptr},
    {"VALUE(\"123.5\")", nullptr},
    {"VALUE(C15)", nullptr},
    {"VALUE(\"  -4 \")", nullptr},
    {"VALUE(\"1E3\")", nullptr},
    {"VALUE(\"abc\")", nullptr},
    {"VALUE(\"$12.5\")", nullptr},
    {"VALUE(A3)", nullptr},
    {"ROMAN(1999)", nullptr},
    {"ROMAN(4000)", nullptr},
    {"ROMAN(0)", nullptr},
    {"ROMAN(3888)", nullptr},
    {"ROMAN(-1)", nullptr},
    {"ROMAN(499,0)", nullptr},
    {"ROMAN(499,5)", nullptr},
    {"FIXED(1234.567,1,TRUE)", nullptr},
    {"FIXED(1234.567,1)", nullptr},
    {"FIXED(1234.567,1,FALSE)", nullptr},
    {"FIXED(1234.567)", nullptr},
    {"FIXED(-1234.567,2)", nullptr},
    {"FIXED(1234567.891,-2)", nullptr},
    {"FIXED(D17,0)", nullptr},
    {"FIXED(0.5,0)", nullptr},
    {"FIXED(2.5,0)", nullptr},
    {"FIXED(0.125,2)", nullptr},
    {"FIXED(1E20,2)", nullptr},
    {"FIXED(-0.001,2)", nullptr},
    {"DOLLAR(1234.567)", nullptr},
    {"DOLLAR(1234.567,1)", nullptr},
    {"DOLLAR(D17,0)", nullptr},
    {"DOLLAR(12345.678,-2)", nullptr},
    {"T(C1)", nullptr},
    {"T(A1)", nullptr},
    {"T(\"x\")", nullptr},
    {"T(B14)", nullptr},
    {"HYPERLINK(\"http://example.com\",\"site\")", nullptr},
    {"HYPERLINK(\"http://example.com\")", nullptr},
};

// Evaluates one formula against the shared table and returns the result as tagged text: n: for a
// number, s: for a text, e: for an error. Each call builds its own manager, so neither cells nor
// locale settings carry over from one case to the next. AFS may be null and is only read during
// the call.
std::string TxOurs(const std::string& AText, const TFormatSettings* AFS = nullptr)
{
  // The manager receives the address of errors, so errors must be declared first: locals are
  // destroyed in reverse order, which keeps it alive until the manager is gone.
  TXLSErrorManager errors;
  TXc12Manager manager(&errors);
  // Cases that use references depend on these cells: PHONETIC(C1) finds apple there, and
  // CONCATENATE(A1:A3) joins 1, 2 and 3 to 123.
  manager.SetCells(qeltest::FnStore());
  // Without settings the manager keeps its defaults, and the other tests rely on them: a point for
  // decimals, a comma for thousands and $ as the currency.
  if (AFS) manager.SetFormatSettings(*AFS);
  return qeltest::FnOursIn(manager, U16(AText));
}

}  // namespace

// Runs over the shared table alone; unlike the statistics, this family adds no extra rows below
// it.
TEST(FunctionOracle, TextMatchesLibreOffice) { qeltest::FnCheckAgainstLibreOffice("text", kTextRows, 3); }

// These results are written out here, so they hold without asking LibreOffice, and they also pin
// choices that differ from it. SUBSTITUTE on aaa shows the matching: replacing all takes the first
// aa and leaves one a, giving ba, while instance 2 is the overlapping match at the second
// character, giving ab. CHAR keeps the low 16 bits of its number: 65601 is 65536 + 65, hence A.
TEST(FunctionText, WorkedExamples)
{
  const struct {
    // Characters beyond ASCII are written as UTF-8 bytes. A literal is split after such a byte
    // when the next letter is a hex digit, as in \x9F followed by e, because the escape would
    // otherwise swallow that letter.
    const char* Formula;
    // The tag is part of the comparison: s: alone means an empty text, which is neither an error
    // nor the number 0.
    const char* Expected;
  } cases[] = {
      {"LEN(\"\")", "n:0"},
      {"CODE(\"\")", "e:#VALUE!"},
      {"CODE(\"A\")", "n:65"},
      {"CHAR(65)", "s:A"},
      {"CHAR(65601)", "s:A"},
      {"MID(\"abcdef\",2,3)", "s:bcd"},
      {"LEFT(\"abc\")", "s:a"},
      {"RIGHT(\"abc\",5)", "s:abc"},
      {"LEFT(\"abc\",-1)", "s:"},
      // only a-z change case; the sharp s stays
      {"UPPER(\"stra\xC3\x9F" "e\")", "s:STRA\xC3\x9F" "E"},
      {"LOWER(\"\xC3\x84" "BC\")", "s:\xC3\xA4" "bc"},
      {"PROPER(\"hello world\")", "s:Hello World"},
      {"PROPER(\"\xC3\xA9t\xC3\xA9 ok\")", "s:\xC3\x89t\xC3\xA9 Ok"},
      {"TRIM(\"  a  b  \")", "s:a  b"},
      {"CLEAN(\"a b\")", "s:ab"},
      {"REPLACE(\"abcdef\",2,3,\"X\")", "s:aXef"},
      {"SUBSTITUTE(\"aaa\",\"aa\",\"b\")", "s:ba"},
      {"SUBSTITUTE(\"aaa\",\"aa\",\"b\",2)", "s:ab"},
      {"FIND(\"b\",\"abcb\",3)", "n:4"},
      {"SEARCH(\"B\",\"abc\")", "n:2"},
      {"FIND(\"B\",\"abc\")", "e:#VALUE!"},
      {"SEARCH(\"\",\"abc\")", "e:#VALUE!"},
      // wildcards
      {"SEARCH(\"a?c\",\"abc\")", "n:1"},
      {"ROMAN(1999)", "s:MCMXCIX"},
      {"ROMAN(1999,4)", "s:MIM"},
      {"ROMAN(4000)", "e:#VALUE!"},
      {"ROMAN(0)", "s:"},
      {"FIXED(1234.567,1,TRUE)", "s:1234.6"},
      {"FIXED(1234.567,1)", "s:1,234.6"},
      {"CONCATENATE(\"a\",1,TRUE)", "s:a1TRUE"},
      {"CONCATENATE(A1:A3)", "s:123"},
      {"HYPERLINK(\"http://x\",\"name\")", "s:name"},
      {"HYPERLINK(\"http://x\")", "s:http://x"},
      {"PHONETIC(\"kana\")", "s:kana"},
      {"PHONETIC(C1)", "s:apple"},
      // an empty number formats as 0
      {"FIXED(B17,1)", "s:0.0"},
      {"DOLLAR(B17)", "s:$0.00"},
      {"DOLLAR(-1234.5)", "s:($1,234.50)"},
      {"VALUE(\"1/2/2024\")", "n:45293"},
      {"T(1/0)", "e:#DIV/0!"},
  };
  // The strings must match exactly, so a number has to print with the same digits. EXPECT_EQ lets
  // the remaining cases run after a failure, and the streamed formula tells which one failed.
  for (const auto& c : cases) EXPECT_EQ(TxOurs(c.Formula), c.Expected) << c.Formula;
}

// Text results are held to 32,767 code units, decided before anything is
// built, so no formula can make the engine allocate without bound.
TEST(FunctionText, ResultsAreBounded)
{
  // The cases sit on both sides of the limit: 16383 copies of xy make 32766 units and pass, 16384
  // make 32768 and fail. Replacing one a among 30000 by 30000 b gives 59999, too long although
  // each input fits. Others probe 32-bit integers: a start and a count of 2147483647 are accepted
  // although their sum would not fit, while a count of 3E9 does not fit itself and gives #NUM!.
  const struct {
    const char* Formula;
    // Long results are measured through LEN, which keeps the expected text short and still proves
    // that the inner text was built in full.
    const char* Expected;
  } cases[] = {
      {"REPT(\"x\",2E9)", "e:#VALUE!"},
      {"REPT(\"x\",1E300)", "e:#VALUE!"},
      {"REPT(\"xy\",16384)", "e:#VALUE!"},
      {"LEN(REPT(\"xy\",16383))", "n:32766"},
      {"LEN(REPT(\"x\",32767))", "n:32767"},
      {"REPT(\"x\",32768)", "e:#VALUE!"},
      {"SUBSTITUTE(REPT(\"a\",30000),\"a\",\"bb\")", "e:#VALUE!"},
      {"LEN(SUBSTITUTE(REPT(\"a\",30000),\"a\",\"b\"))", "n:30000"},
      {"SUBSTITUTE(REPT(\"a\",30000),\"a\",REPT(\"b\",30000),1)", "e:#VALUE!"},
      {"REPLACE(REPT(\"a\",30000),1,0,REPT(\"b\",30000))", "e:#VALUE!"},
      {"CONCATENATE(REPT(\"a\",30000),REPT(\"b\",30000))", "e:#VALUE!"},
      {"MID(\"abc\",2147483647,2147483647)", "s:"},
      {"MID(\"abc\",1,3E9)", "e:#NUM!"},
      {"LEFT(\"abc\",2147483647)", "s:abc"},
      {"REPLACE(\"abc\",2147483647,2147483647,\"x\")", "s:abcx"},
      {"FIND(\"a\",\"abc\",2147483647)", "e:#VALUE!"},
      {"FIXED(1E308,2)", "s:100,000,000,000,000,000,000,000,000,000,000,000,000,000,000,000,000,000,000,000,000,000,000,000,000,000,000,000,000,000,000,000,000,000,000,000,000,000,000,000,000,000,000,000,000,000,000,000,000,000,000,000,000,000,000,000,000,000,000,000,000,000,000,000,000,000,000,000,000,000,000,000,000,000,000,000,000,000,000,000,000,000,000,000,000,000,000,000,000,000,000,000,000,000,000,000,000,000,000,000,000,000,000.00"},
      {"FIXED(1,1000)", "e:#VALUE!"},
      {"FIXED(1E300,-400)", "s:0"},
      {"ROMAN(1E10)", "e:#NUM!"},
      {"CHAR(-1)", "s:\xEF\xBF\xBF"},
  };
  for (const auto& c : cases) EXPECT_EQ(TxOurs(c.Formula), c.Expected) << c.Formula;
}

// Texts convert with the context's locale, never the process's.
TEST(FunctionText, CommaDecimalLocale)
{
  // Only the fields set below differ from a default TFormatSettings. The two number separators
  // trade places, so they have to be changed together.
  TFormatSettings de;
  de.DecimalSeparator = u',';
  de.ThousandSeparator = u'.';
  // The formulas below still separate arguments with commas and write 1234.567 with a point:
  // formula syntax does not follow these settings, only the conversion between text and values
  // does.
  de.ListSeparator = u';';
  de.CurrencyString = u"\u20AC";
  // Format 3 puts the symbol after the amount with a space between; the negative format 8 does the
  // same with a leading minus, where the default settings give parentheses.
  de.CurrencyFormat = 3;
  de.NegCurrFormat = 8;
  de.DateSeparator = u'.';
  de.ShortDateFormat = u"dd.mm.yyyy";
  EXPECT_EQ(TxOurs("VALUE(\"1234,5\")", &de), "n:1234.5");
  // The day comes first here: 7 January 2024 is serial 45298. With the default settings 1/2/2024
  // is read month first, as 2 January, serial 45293.
  EXPECT_EQ(TxOurs("VALUE(\"07.01.2024\")", &de), "n:45298");
  // The trailing symbol and the space before it are accepted on input, matching the layout that
  // DOLLAR writes.
  EXPECT_EQ(TxOurs("VALUE(\"12,5 \xE2\x82\xAC\")", &de), "n:12.5");
  EXPECT_EQ(TxOurs("FIXED(1234.567,2)", &de), "s:1.234,57");
  EXPECT_EQ(TxOurs("DOLLAR(1234.567)", &de), "s:1.234,57 \xE2\x82\xAC");
  EXPECT_EQ(TxOurs("DOLLAR(-1234.567)", &de), "s:-1.234,57 \xE2\x82\xAC");
  // A number turned into text implicitly follows the locale as well, so the literal 1.5 comes out
  // as 1,5.
  EXPECT_EQ(TxOurs("CONCATENATE(\"x\",1.5)", &de), "s:x1,5");
}
