// More formula results a spreadsheet user checks on the late sheet (data
// from row 5: numbers, texts that look like numbers or dates, logical
// values, blanks, an empty text and an error), judged by LibreOffice Calc:
// numbers equal in their last bits, texts that are amounts, fractions,
// months or spans of hours, annuities without periods, and the results
// this engine keeps where its rules say so in so many words.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "LateSheetSupport.h"

namespace {

using qeltest::FnRow;
using qeltest::LateCheck;

// Numbers that differ only in their last bits are equal: 0.1 + 0.2 is 0.3
// for every comparison operator, in criteria, in exact lookups and in RANK.
// A difference above the last bits still counts.
TEST(FunctionOracle, LateSheetNumbersEqualInTheirLastBits)
{
  const std::vector<FnRow> rows = {
      {"0.1+0.2=0.3", nullptr},
      {"0.1+0.2<>0.3", nullptr},
      {"0.1+0.2>0.3", nullptr},
      {"0.1+0.2<=0.3", nullptr},
      {"0.3<0.1+0.2", nullptr},
      {"0.3>=0.1+0.2", nullptr},
      {"1-0.9=0.1", nullptr},
      {"100*1.1=110", nullptr},
      {"1+1E-15=1", nullptr},
      {"1+1E-13=1", nullptr},
      {"1E-20=0", nullptr},
      {"-0.1-0.2=-0.3", nullptr},
      {"IF(0.1+0.2=0.3,\"same\",\"other\")", nullptr},
      {"MATCH(0.35-0.1,B5:B14,0)", nullptr},
      {"VLOOKUP(0.35-0.1,B5:D14,3,FALSE)", nullptr},
      {"HLOOKUP(0.35-0.1,B14:D14,1,FALSE)", nullptr},
      {"SUMIF(B5:B14,0.35-0.1,D5:D14)", nullptr},
      {"SUMIF(B5:B14,\"<>\"&(0.35-0.1),D5:D14)", nullptr},
      {"RANK((0.1+0.2)*100,D5:D14)", nullptr},
      {"MATCH((0.1+0.2)*100,D5:D14,0)", nullptr},
  };
  LateCheck("late2-equal", rows, 0);
}

// The one text-to-number conversion also reads an amount in parentheses as
// negative, a whole number with a fraction, a month with its year as the
// month's first day, and hours of a day and more.
TEST(FunctionOracle, LateSheetTextAmountsFractionsMonthsAndHours)
{
  const std::vector<FnRow> rows = {
      {"VALUE(\"(12)\")", nullptr},
      {"VALUE(\"(1,000)\")", nullptr},
      {"VALUE(\"($12)\")", nullptr},
      {"VALUE(\"( 12 )\")", nullptr},
      {"VALUE(\"(-5)\")", nullptr},
      {"VALUE(\"(12\")", nullptr},
      {"\"(2)\"*3", nullptr},
      {"\"1 1/2\"+0", nullptr},
      {"VALUE(\"2 3/4\")", nullptr},
      {"VALUE(\"-2 3/4\")", nullptr},
      {"VALUE(\"0 1/2\")", nullptr},
      {"VALUE(\"1 3/2\")", nullptr},
      {"VALUE(\"1 2/0\")", nullptr},
      {"VALUE(\"1 1/x\")", nullptr},
      {"\"Jan 2024\"+0", nullptr},
      {"VALUE(\"Feb 2024\")", nullptr},
      {"VALUE(\"February 2024\")", nullptr},
      {"DATEVALUE(\"Jan 2024\")", nullptr},
      {"VALUE(\"Xyz 2024\")", nullptr},
      {"TIMEVALUE(\"25:00\")", nullptr},
      {"TIMEVALUE(\"48:30\")", nullptr},
      {"VALUE(\"30:00\")", nullptr},
      {"VALUE(\"24:00:00\")", nullptr},
      {"VALUE(\"25:00:00.5\")", nullptr},
      {"VALUE(\"25:00.5\")", nullptr},
      {"VALUE(\"1:02:03.25\")", nullptr},
      {"VALUE(\"1:60.5\")", nullptr},
      {"VALUE(\"100:00\")", nullptr},
      {"VALUE(\"1:90\")", nullptr},
      {"VALUE(\"12:30\")", nullptr},
      {"VALUE(\"abc\")", nullptr},
      // Calc refuses a date with the month's full name between day and
      // year; spreadsheets read it, and so does this engine.
      {"\"15 January 2024\"+0", "n:45306"},
  };
  LateCheck("late2-text", rows, 1);
}

// Texts that only look like the forms above stay texts: #VALUE!.
TEST(FunctionOracle, LateSheetOddTextsAreNoNumbers)
{
  const std::vector<FnRow> rows = {
      {"VALUE(\"()\")", nullptr},       {"VALUE(\"( )\")", nullptr},     {"VALUE(\"(\")", nullptr},
      {"VALUE(\"1 /2\")", nullptr},     {"VALUE(\"1 1/\")", nullptr},    {"VALUE(\"1 1/2/3\")", nullptr},
      {"VALUE(\":\")", nullptr},        {"VALUE(\"::\")", nullptr},      {"VALUE(\":30\")", nullptr},
      {"VALUE(\"1:2:3:4\")", nullptr},  {"VALUE(\"1:00.x\")", nullptr},  {"VALUE(\".5:00\")", nullptr},
      {"VALUE(\"Jan\")", nullptr},      {"VALUE(\"2024 Jan\")", nullptr}, {"VALUE(\"x 1/2\")", nullptr},
  };
  LateCheck("late2-odd", rows, 0);
}

// An annuity without periods has no payment: #NUM!, as spreadsheets answer
// it; PV and FV of no periods are the other value's negative.
TEST(FunctionOracle, LateSheetAnnuitiesWithoutPeriods)
{
  const std::vector<FnRow> rows = {
      {"PMT(0.05,0,1000)", nullptr},
      {"PMT(0,0,1000)", nullptr},
      {"NPER(0,0,1000)", nullptr},
      {"PV(0.05,0,-100,50)", nullptr},
      {"FV(0.05,0,-100,-1000)", nullptr},
      {"IPMT(0.05,1,0,1000)", nullptr},
      {"PPMT(0.05,1,0,1000)", nullptr},
      {"PMT(0.05,10,0)", nullptr},
      {"NPER(0.05,-100,0)", nullptr},
  };
  LateCheck("late2-annuity", rows, 0);
}

// TIME gives its result as the text of the time of day; read back as a
// number that text is the time Calc computes (less whole days).
TEST(FunctionOracle, LateSheetTimeTextReadsAsTheTime)
{
  const std::vector<FnRow> rows = {
      {"TIME(0,90,0)*1440", nullptr},
      {"MOD(TIME(25,0,0),1)", nullptr},
      {"TIME(12,30,30)*24", nullptr},
      {"HOUR(TIME(23,59,59))", nullptr},
  };
  LateCheck("late2-time", rows, 0);
}

// A looked-up value that is an error, typed or in a cell, is the result of
// the lookup.
TEST(FunctionOracle, LateSheetLookingUpAnError)
{
  const std::vector<FnRow> rows = {
      {"VLOOKUP(C9,D5:D14,1)", nullptr},
      {"VLOOKUP(C9,C5:D14,2,FALSE)", nullptr},
      {"HLOOKUP(C9,C9:D9,1,FALSE)", nullptr},
      {"MATCH(C9,C5:C14,0)", nullptr},
      {"MATCH(C9,D5:D14)", nullptr},
      {"LOOKUP(C9,C5:C14,D5:D14)", nullptr},
      {"VLOOKUP(1/0,D5:D14,1)", nullptr},
      {"MATCH(NA(),C5:C14,0)", nullptr},
      {"VLOOKUP(A8,A5:D14,4,FALSE)", nullptr},
      {"MATCH(50,D5:D14,0)", nullptr},
  };
  LateCheck("late2-lookup-error", rows, 0);
}

// Results where this engine's rules name the answer in so many words and a
// spreadsheet (or Calc) answers otherwise; each row says which rule.
TEST(FunctionOracle, LateSheetKeptByTheirRules)
{
  const std::vector<FnRow> rows = {
      // TYPE: a value without kind (a blank cell) is 16.
      {"TYPE(A8)", "n:16"},
      // LEFT and RIGHT: a count of 0 or less gives the empty text.
      {"LEFT(\"abc\",-1)", "s:"},
      {"RIGHT(\"abc\",-1)", "s:"},
      // CHAR: the code unit of the code taken modulo 65536.
      {"CHAR(256)", "s:\xC4\x80"},
      // DATE takes the year as given: 99 is the year 99.
      {"DATE(99,1,1)", "n:-657799"},
      // DAYS360, US method: an end on a month's last day moves to the next
      // month's first when the start day is below 30.
      {"DAYS360(DATE(2024,2,29),DATE(2024,3,31))", "n:31"},
      // ADDRESS: the A1 argument takes no further part.
      {"ADDRESS(2,3,1,FALSE)", "s:$C$2"},
      // ADDRESS: a kind other than 2, 3 and 4 makes both parts absolute.
      {"ADDRESS(1,1,0)", "s:$A$1"},
      // ADDRESS: the sheet name, "!" and the cell (Calc writes its own ".").
      {"ADDRESS(1,1,1,TRUE,\"Data\")", "s:Data!$A$1"},
      // PERCENTRANK: the significance is read but not used; no rounding.
      {"PERCENTRANK(D5:D14,45)", "n:0.38888888888888889"},
      {"PERCENTRANK(D5:D14,30,2)", "n:0.22222222222222221"},
      // SUBSTITUTE with an instance counts overlapping matches.
      {"SUBSTITUTE(\"aaaa\",\"aa\",\"b\",2)", "s:aba"},
      // CLEAN removes every character of code 32 or less, spaces too.
      {"CLEAN(\" a b \")", "s:ab"},
  };
  LateCheck("late2-kept", rows, 13);
}

}  // namespace
