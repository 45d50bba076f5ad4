// LibreOffice Calc as the judge of the encoder: a flat spreadsheet with the
// acceptance formulas is saved as a binary .xls, and the formula records
// LibreOffice writes (read with python3-olefile) must hold the same
// operator, constant and function ids in the same postfix order as our
// token code (white-space attributes, the IF/CHOOSE jump attributes and the
// memory-area wrappers of reference expressions skipped, operand classes
// masked).
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "OracleSupport.h"
#include "Platform/Strings.h"
#include "QEL/formula/QELEncodeFmla.h"
#include "QEL/formula/QELFormulaTypes.h"
#include "QEL/formula/QELTabulon.h"
#include "QEL/foundation/QELErrors.h"
#include "TestSupport.h"
#include "FodsTestSupport.h"

namespace {

// The same formula in both syntaxes. Ours goes to XLSEncodeFormula, Odf into the sheet LibreOffice
// reads. The two must differ in spelling only: Odf separates arguments by ";", writes references
// as [.A1] and TRUE as TRUE(). An entry's position in the table is its row in the sheet, so both
// sides are matched by that index.
struct OraFormula {
  const char16_t* Ours;  // our syntax
  const char* Odf;       // the same formula in OpenFormula syntax (the .fods)
};

// Formulas in column D; columns A..C stay empty.
const OraFormula kOraFormulas[] = {
    {u"1+2*3", "1+2*3"},
    {u"(1+2)*3", "(1+2)*3"},
    {u"-2^2", "-2^2"},
    {u"2^3^2", "2^3^2"},
    {u"50%", "50%"},
    {u"2.5", "2.5"},
    {u"3000000000", "3000000000"},
    {u"10/4", "10/4"},
    {u"1/0", "1/0"},
    {u"6*7", "6*7"},
    {u"7-2-1", "7-2-1"},
    {u"+5", "+5"},
    {u"-(-3)", "-(-3)"},
    {u"200%%", "200%%"},
    {u"1<2", "1<2"},
    {u"1<=2", "1<=2"},
    {u"2>1", "2>1"},
    {u"2>=3", "2>=3"},
    {u"1=1", "1=1"},
    {u"1<>1", "1<>1"},
    {u"\"a\"=\"A\"", "\"a\"=\"A\""},
    {u"\"abc\"<\"abd\"", "\"abc\"<\"abd\""},
    {u"\"a\"&1", "\"a\"&1"},
    {u"\"x\"&\"y\"&\"z\"", "\"x\"&\"y\"&\"z\""},
    {u"1&2+3", "1&2+3"},
    {u"\"q\"\"q\"", "\"q\"\"q\""},
    {u"A1", "[.A1]"},
    {u"A1+1", "[.A1]+1"},
    {u"A1&\"x\"", "[.A1]&\"x\""},
    {u"$B$3*2", "[.$B$3]*2"},
    {u"SUM(A1:B2)", "SUM([.A1:.B2])"},
    {u"SUM(1,2,3)", "SUM(1;2;3)"},
    {u"SUM(1,2)*3", "SUM(1;2)*3"},
    {u"IF(A1,,2)", "IF([.A1];;2)"},
    {u"IF(1<2,\"y\",\"n\")", "IF(1<2;\"y\";\"n\")"},
    {u"ROUND(2.5,0)", "ROUND(2.5;0)"},
    {u"ROUND(1.005*100,2)", "ROUND(1.005*100;2)"},
    {u"ABS(-4)", "ABS(-4)"},
    {u"MAX(1,5,3)", "MAX(1;5;3)"},
    {u"MIN(4,2)", "MIN(4;2)"},
    {u"AVERAGE(1,2,3,4)", "AVERAGE(1;2;3;4)"},
    {u"LEN(\"hello\")", "LEN(\"hello\")"},
    {u"MID(\"abcdef\",2,3)", "MID(\"abcdef\";2;3)"},
    {u"CONCATENATE(\"a\",\"b\")", "CONCATENATE(\"a\";\"b\")"},
    {u"NOT(1)", "NOT(1)"},
    {u"AND(1,0)", "AND(1;0)"},
    {u"OR(0,1)", "OR(0;1)"},
    {u"MOD(7,3)", "MOD(7;3)"},
    {u"POWER(2,10)", "POWER(2;10)"},
    {u"PI()", "PI()"},
    {u"INDIRECT(\"A1\")", "INDIRECT(\"A1\")"},
    {u"ISBLANK(A1)", "ISBLANK([.A1])"},
    {u"COUNT(A1:C3)", "COUNT([.A1:.C3])"},
    {u"A1:B2", "[.A1:.B2]"},
    {u"(A1,B1)", "([.A1]~[.B1])"},
    {u"A1:B2 B2:C3", "[.A1:.B2]![.B2:.C3]"},
    {u"1+(2)", "1+(2)"},
    {u"((1))", "((1))"},
    {u"1 + 2", "1 + 2"},
    {u"SUM( 1 , 2 )", "SUM( 1 ; 2 )"},
    {u"TRUE", "TRUE()"},
    {u"FALSE", "FALSE()"},
    {u"TRUE+1", "TRUE()+1"},
    {u"-A1", "-[.A1]"},
    {u"A1=A1", "[.A1]=[.A1]"},
    {u"A1<>\"\"", "[.A1]<>\"\""},
    {u"1E3", "1E3"},
    {u".5", ".5"},
    {u"0.1+0.2", "0.1+0.2"},
    {u"2^0.5", "2^0.5"},
    {u"(-8)^(1/3)", "(-8)^(1/3)"},
    {u"10^400", "10^400"},
    {u"\"5\"+1", "\"5\"+1"},
    {u"\"x\"+1", "\"x\"+1"},
    {u"2147483647+1", "2147483647+1"},
    {u"-2147483648", "-2147483648"},
    {u"SUM(1,,3)", "SUM(1;;3)"},
    {u"CHOOSE(2,\"a\",\"b\")", "CHOOSE(2;\"a\";\"b\")"},
    {u"UPPER(\"abc\")&LOWER(\"DEF\")", "UPPER(\"abc\")&LOWER(\"DEF\")"},
    {u"TRUE=\"x\"", "TRUE()=\"x\""},
    {u"TRUE>5", "TRUE()>5"},
};

// Keeps the table's order, because the row number in each formula record is later used as the
// index into kOraFormulas.
std::string OraFods()
{
  std::vector<std::string> formulas;
  for (const auto& f : kOraFormulas) formulas.push_back(f.Odf);
  return qeltest::FodsSpreadsheet(formulas, false);
}

// Reads the FORMULA records of a BIFF8 workbook: one line per record,
// "<row> <tokens>", the tokens normalised as OraRender writes ours.
const char* const kOraBiffScript = R"PY(
import sys, struct, olefile
data = olefile.OleFileIO(sys.argv[1]).openstream('Workbook').read()
def tokens(r):
    out=[]; i=0
    while i < len(r):
        t=r[i]; i+=1
        if 3<=t<=0x15: out.append(str(t)); continue
        if t==0x16: out.append('miss'); continue
        if t==0x17:
            n=r[i]; fl=r[i+1]; i+=2
            if fl&1: s=r[i:i+2*n].decode('utf-16-le'); i+=2*n
            else: s=r[i:i+n].decode('latin-1'); i+=n
            out.append('str:'+s); continue
        if t==0x19:
            g=r[i]
            if g&0x04:
                n=struct.unpack_from('<H',r,i+1)[0]; i+=3+2*(n+1)
            else:
                if g&0x10: out.append('func:4')
                i+=3
            continue
        if t==0x1C: out.append('err:%d'%r[i]); i+=1; continue
        if t==0x1D: out.append('bool:%d'%r[i]); i+=1; continue
        if t==0x1E: out.append('num:%.15g'%struct.unpack_from('<H',r,i)[0]); i+=2; continue
        if t==0x1F: out.append('num:%.15g'%struct.unpack_from('<d',r,i)[0]); i+=8; continue
        base = t if t<0x40 else (t-0x20 if t<0x60 else t-0x40)
        if base in (0x26,0x27,0x28): i+=6; continue
        if base==0x29: i+=2; continue
        if base==0x21: out.append('func:%d'%(struct.unpack_from('<H',r,i)[0]&0x7FFF)); i+=2; continue
        if base==0x22: out.append('func:%d'%(struct.unpack_from('<H',r,i+1)[0]&0x7FFF)); i+=3; continue
        if base==0x24:
            rw,c=struct.unpack_from('<HH',r,i); out.append('ref:%d,%d'%(rw,c&0x3FFF)); i+=4; continue
        if base==0x25:
            r1,r2,c1,c2=struct.unpack_from('<HHHH',r,i); out.append('area:%d-%d,%d-%d'%(r1,r2,c1&0x3FFF,c2&0x3FFF)); i+=8; continue
        out.append('?%02X'%t); break
    return out
pos=0
while pos+4 <= len(data):
    rid, ln = struct.unpack_from('<HH', data, pos)
    body = data[pos+4:pos+4+ln]
    if rid == 0x0006:
        row = struct.unpack_from('<H', body, 0)[0]
        cce = struct.unpack_from('<H', body, 20)[0]
        print(row, ' '.join(tokens(body[22:22+cce])))
    pos += 4+ln
)PY";

// Builds the little-endian value byte by byte, so P needs no alignment. Each byte is widened
// before the shift; P[3] << 24 as a plain int could overflow into the sign.
uint32_t OraU32(const uint8_t* P) { return uint32_t(P[0]) | uint32_t(P[1]) << 8 | uint32_t(P[2]) << 16 | uint32_t(P[3]) << 24; }
uint16_t OraU16(const uint8_t* P) { return uint16_t(P[0] | P[1] << 8); }

// Uses the script's "%.15g", so the text does not depend on how a number is stored: 2 held as an
// integer here and as a 16-bit or floating value in the .xls is "num:2" on each side. The longest
// text of a double in this format stays well below the 40 bytes.
std::string OraNum(double V)
{
  char b[40];
  std::snprintf(b, sizeof b, "num:%.15g", V);
  return b;
}

// Our token code in the normalised form of the script.
std::string OraRender(const uint8_t* P, int32_t ASize)
{
  std::vector<std::string> out;
  int32_t i = 0;
  while (i < ASize) {
    const uint8_t id = P[i];
    // Operands start right after the id byte; the size from the table counts the id byte as well.
    const uint8_t* o = P + i + 1;
    int32_t size = G_XLSPtgsSize[id];
    // These ids mean the same in both formats, and the script copies the same range (3 to 0x15) as
    // decimal numbers.
    if (id >= 3 && id <= 21) {
      out.push_back(std::to_string(id));
    } else if (id == 137) {
      // The operand is a signed 32-bit integer; without the cast, FF FF FF FF would print as
      // 4294967295 instead of -1.
      out.push_back(OraNum(int32_t(OraU32(o))));
    } else if (id == 31) {
      double d;
      // Copied because the operand may lie at any address, where reading it through a double
      // pointer is not allowed.
      std::memcpy(&d, o, 8);
      out.push_back(OraNum(d));
    } else if (id == 28) {
      out.push_back("err:" + std::to_string(o[0]));
    } else if (id == 29) {
      out.push_back("bool:" + std::to_string(o[0]));
    } else if (id == 129) {
      out.push_back("func:" + std::to_string(OraU16(o)));
    } else if (id == 130) {
      // Here one byte, the argument count, stands before the function id, hence o + 1. Only the id
      // is printed: SUM(1,2,3) ends in "func:4", the text the script also writes for the attribute
      // that stands for a SUM of one argument.
      out.push_back("func:" + std::to_string(OraU16(o + 1)));
    } else if (id == 132) {
      // The row takes four bytes here and two in the .xls, so the column is at offset 4. The mask
      // 0x3FFF drops the two top bits, which hold the relative flags in the .xls; $B$3 and B3 both
      // give "ref:2,1", counted from zero.
      out.push_back("ref:" + std::to_string(OraU32(o) & 0xFFFF) + "," + std::to_string(OraU16(o + 4) & 0x3FFF));
    } else if (id == 134) {
      // Both rows come before both columns, as in the script's line: A1:B2 gives "area:0-1,0-1".
      out.push_back("area:" + std::to_string(OraU32(o) & 0xFFFF) + "-" + std::to_string(OraU32(o + 4) & 0xFFFF) + "," +
                    std::to_string(OraU16(o + 8) & 0x3FFF) + "-" + std::to_string(OraU16(o + 10) & 0x3FFF));
    } else if (id == 138) {
      // The count is in UTF-16 units, not bytes. The text is rebuilt and turned into UTF-8, to
      // equal what the script prints after decoding either of the two string forms of the .xls.
      const uint16_t n = OraU16(o);
      std::u16string s;
      for (uint16_t k = 0; k < n; ++k) s.push_back(char16_t(OraU16(o + 2 + 2 * k)));
      out.push_back("str:" + U8(s));
      // The length depends on the text, so the size from the table is replaced: id byte, two count
      // bytes and two bytes per unit, 13 for "hello".
      size = 3 + 2 * n;
    } else if (id == 241) {
      out.push_back("miss");
    } else if (id == 160) {
      // white space: LibreOffice writes it as an attribute, skipped there too
    } else {
      // An id without a branch stays visible in the rendered line, so the failure message shows
      // which token it was.
      out.push_back("?" + std::to_string(id));
    }
    // A size of zero would leave i in place and loop forever.
    if (size <= 0) break;
    i += size;
  }
  std::string s;
  // The separator is left out before the first token only. 1+2*3 becomes "num:1 num:2 num:3 5 3":
  // operands first, then the multiplication, then the addition.
  for (const std::string& t : out) s += (s.empty() ? "" : " ") + t;
  return s;
}

}  // namespace

// LibreOffice converts the whole table once and the script reads all records in one run; only then
// is each formula encoded here and compared by row.
TEST(FormulaOracle, TokenIdsMatchLibreOfficeXls)
{
  ASSERT_TRUE(qeltest::RequireProgram("soffice", "libreoffice-calc-nogui"));
  ASSERT_TRUE(qeltest::RequirePythonModule("olefile", "python3-olefile"));
  const std::string dir = qeltest::TempDir();
  const std::string fods = dir + "/formulas.fods";
  qeltest::WriteFile(fods, OraFods());
  // This filter writes the BIFF8 workbook whose "Workbook" stream the script opens.
  const auto converted = qeltest::LibreOfficeConvert({fods}, "xls:MS Excel 97");
  ASSERT_EQ(converted.size(), 1u);
  ASSERT_TRUE(converted[0].Ok()) << converted[0].Error;
  const qeltest::ProgramResult r =
      qeltest::RunProgram({qeltest::DebianPython(), "-c", kOraBiffScript, converted[0].Output});
  ASSERT_TRUE(r.Succeeded()) << r.Describe();

  // Keyed by the row stored in the record, which counts from zero.
  std::map<int, std::string> theirs;
  std::istringstream lines(r.Out);
  std::string line;
  while (std::getline(lines, line)) {
    // Only the first space separates row and tokens; later ones belong to the token list or to a
    // string constant.
    const size_t sp = line.find(' ');
    if (sp == std::string::npos) continue;
    theirs[std::stoi(line.substr(0, sp))] = line.substr(sp + 1);
  }
  // Checked before comparing, since a formula that LibreOffice stored without a formula record
  // would otherwise show up below only as an empty expected text.
  ASSERT_EQ(theirs.size(), std::size(kOraFormulas));

  int row = 0;
  for (const OraFormula& f : kOraFormulas) {
    // A new error collector and manager for each formula, so nothing reported for one carries over
    // to the next.
    TXLSErrorManager errors;
    TXc12Manager manager(&errors);
    PXLSPtgs code;
    int32_t size = 0;
    // Stops the test at a refused formula, because the rendering below needs its token code.
    ASSERT_TRUE(XLSEncodeFormula(&manager, f.Ours, code, size, true)) << U8(f.Ours);
    // The index counts from zero; the message adds 1 to name the row as the sheet shows it.
    EXPECT_EQ(OraRender(code.get(), size), theirs[row]) << "row " << row + 1 << ": " << U8(f.Ours);
    ++row;
  }
}
