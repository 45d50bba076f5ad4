/*
 * Turns formula text into a flat list of typed tokens in one scan from left to right. Parse cuts
 * the spaces at both ends, lets TScanner append tokens while its cursor advances, and then decides
 * what each space run between tokens means. The scanner has no lookback of its own: it consults
 * the tokens already in the list to tell a sign from a minus or a call from a group. Errors go to
 * the error manager as numbered codes and reading normally goes on, until a limit is exceeded or a
 * text is too long and FStopped ends the scan. The formula and the separators must be set before
 * Parse.
 */
#include "QEL/formula/QELTokenizer.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>

#include "Platform/Lists.h"
#include "Platform/QELLimits.h"
#include "Platform/Strings.h"
#include "QEL/foundation/QELErrors.h"

// ---- TXLSTokenList -------------------------------------------------------------------

const TXLSToken& TXLSTokenList::Items(int32_t AIndex) const
{
  // The one bounds check of the list; SetTokenType leans on it too.
  if (AIndex < 0 || AIndex >= Count()) throw EListError(u"List index out of bounds (" + IntToStr(AIndex) + u")");
  return FItems[size_t(AIndex)];
}

// Null for an empty list. Use the pointer before the next token is added, because growth can move
// the tokens.
TXLSToken* TXLSTokenList::Last() { return FItems.empty() ? nullptr : &FItems.back(); }

const TXLSToken* TXLSTokenList::Last() const { return FItems.empty() ? nullptr : &FItems.back(); }

// Passes over xttSpace but not xttWhitespace, so leading white space is reported as the last token
// while nothing follows it. An empty list answers xttNone.
TXLSTokenType TXLSTokenList::LastTokenType() const
{
  for (size_t i = FItems.size(); i-- > 0;)
    if (FItems[i].TokenType != xttSpace) return FItems[i].TokenType;
  return xttNone;
}

TXLSTokenType TXLSTokenList::NextTokenType(int32_t AIndex) const
{
  // Starts behind AIndex. Values below -1 are raised to -1, and the unsigned conversion plus 1
  // then wraps to 0, so -1 means "from the first token".
  for (size_t i = size_t(AIndex < -1 ? -1 : AIndex) + 1; i < FItems.size(); ++i)
    if (FItems[i].TokenType != xttSpace) return FItems[i].TokenType;
  return xttNone;
}

// The other adders build on this one and set the value field that AValType names. The reference is
// for use at once; a later add can move the token.
TXLSToken& TXLSTokenList::NewToken(TXLSTokenType AType, TXLSTokenValType AValType, TXLSTokenPos APos)
{
  TXLSToken& t = FItems.emplace_back();
  t.Pos = APos;
  t.TokenType = AType;
  t.ValueType = AValType;
  return t;
}

void TXLSTokenList::Add(TXLSTokenType AValue, int32_t APos)
{
  // A single-character token starts and ends at the same position, which callers pass 1-based.
  const uint16_t p = uint16_t(APos);
  NewToken(AValue, xtvtNone, TXLSTokenPos{p, p});
}

void TXLSTokenList::Add(TXLSTokenType AValue, TXLSTokenPos APos) { NewToken(AValue, xtvtNone, APos); }

void TXLSTokenList::AddConstNumber(double AValue, TXLSTokenPos APos)
{
  NewToken(xttConstNumber, xtvtFloat, APos).vFloat = AValue;
}

void TXLSTokenList::AddConstLogical(bool AValue, TXLSTokenPos APos)
{
  // The logical value lives in the token type alone; the token carries no value.
  NewToken(AValue ? xttConstLogicalTrue : xttConstLogicalFalse, xtvtNone, APos);
}

void TXLSTokenList::AddString(TXLSTokenType AType, const std::u16string& AValue, TXLSTokenPos APos)
{
  NewToken(AType, xtvtString, APos).vStr = AValue;
}

void TXLSTokenList::AddConstString(const std::u16string& AValue, TXLSTokenPos APos)
{
  AddString(xttConstString, AValue, APos);
}
void TXLSTokenList::AddName(const std::u16string& AValue, TXLSTokenPos APos) { AddString(xttName, AValue, APos); }
void TXLSTokenList::AddSheetName(const std::u16string& AValue, TXLSTokenPos APos)
{
  AddString(xttSheetName, AValue, APos);
}
void TXLSTokenList::AddWorkbookName(const std::u16string& AValue, TXLSTokenPos APos)
{
  AddString(xttWorkbookName, AValue, APos);
}
void TXLSTokenList::AddTableCol(const std::u16string& AValue, TXLSTokenPos APos)
{
  AddString(xttTableCol, AValue, APos);
}
void TXLSTokenList::AddTableSpecial(const std::u16string& AValue, TXLSTokenPos APos)
{
  AddString(xttTableSpecial, AValue, APos);
}
void TXLSTokenList::AddTable(const std::u16string& AValue, TXLSTokenPos APos) { AddString(xttTable, AValue, APos); }

void TXLSTokenList::AddInteger(TXLSTokenType AType, int32_t AValue, TXLSTokenPos APos)
{
  NewToken(AType, xtvtInteger, APos).vInteger = AValue;
}

void TXLSTokenList::AddCol(int32_t ACol, bool AAbsolute, TXLSTokenPos APos)
{
  // Absolute or relative is part of the token type, and the value is the bare 0-based index.
  // AddRow works the same way.
  AddInteger(AAbsolute ? xttAbsCol : xttRelCol, ACol, APos);
}

void TXLSTokenList::AddRow(int32_t ARow, bool AAbsolute, TXLSTokenPos APos)
{
  AddInteger(AAbsolute ? xttAbsRow : xttRelRow, ARow, APos);
}

void TXLSTokenList::AddR1C1Col(int32_t ACol, bool AAbsolute)
{
  // R1C1 tokens get a default position, unlike the A1 ones.
  AddInteger(AAbsolute ? xttR1C1AbsCol : xttR1C1RelCol, ACol, {});
}

void TXLSTokenList::AddR1C1Row(int32_t ARow, bool AAbsolute)
{
  AddInteger(AAbsolute ? xttR1C1AbsRow : xttR1C1RelRow, ARow, {});
}

void TXLSTokenList::AddSpace(int32_t ACount, bool AIsWhitespace)
{
  // xttSpace is provisional: Parse later turns a run between two tokens into white space or the
  // intersection operator.
  AddInteger(AIsWhitespace ? xttWhitespace : xttSpace, ACount, {});
}

void TXLSTokenList::AddTableEnd() { NewToken(xttRSqBracket, xtvtNone, {}); }

// An unreadable character becomes an xttNone token. LastTokenType gives the same answer for it as
// for an empty list.
void TXLSTokenList::AddUnknown(char16_t AValue) { NewToken(xttNone, xtvtChar, {}).vChar = AValue; }

// Items is called only for its range check, which throws before anything is written.
void TXLSTokenList::SetTokenType(int32_t AIndex, TXLSTokenType AType)
{
  (void)Items(AIndex);
  FItems[size_t(AIndex)].TokenType = AType;
}

const std::u16string& TokenAsString(const TXLSToken& AToken) { return AToken.vStr; }

// ---- The scanner ------------------------------------------------------------------------

namespace {

// A tab is not among these, although the blank check in Parse counts it: a formula of tabs alone
// gives no list.
bool TokIsSpace(char16_t C) { return C == u' ' || C == u'\r' || C == u'\n'; }

bool TokIsOpChar(char16_t C)
{
  // The comma is fixed here and does not follow the list separator in use. These characters end a
  // plain sheet name (":" excepted) and may follow an R1C1 part.
  switch (C) {
    case u' ': case u'&': case u'*': case u'+': case u',': case u'-': case u'/':
    case u':': case u'<': case u'=': case u'>': case u'^':
      return true;
    default:
      return false;
  }
}

bool TokIsAsciiLetter(char16_t C) { return (C >= u'A' && C <= u'Z') || (C >= u'a' && C <= u'z'); }
bool TokIsDigit(char16_t C) { return C >= u'0' && C <= u'9'; }

// Letters of names: A..Z, a..z, 0..9 and six letters of Nordic alphabets.
bool TokIsLetter(char16_t C)
{
  return TokIsAsciiLetter(C) || TokIsDigit(C) || C == 196 || C == 197 || C == 214 || C == 228 || C == 229 ||
         C == 246;
}

// Characters that continue a name: an A1 reference must not be followed by one.
bool TokIsNameChar(char16_t C) { return C == u'.' || C == u'_' || TokIsDigit(C) || TokIsAsciiLetter(C) || C >= 128; }

// Characters that end a plain sheet name besides the operator characters.
bool TokIsSheetStop(char16_t C)
{
  return C == u'\'' || C == u'(' || C == u')' || C == u'?' || C == u'[' || C == u'\\' || C == u']';
}

// A name that may become a function name: a first letter A..Z / a..z, then
// . 0..9 A..Z _ a..z.
bool TokIsFuncName(const std::u16string& S)
{
  // Stricter than Name: a name that starts with "_" or holds a Nordic letter stays a plain name,
  // and a "(" after it opens a group.
  if (S.empty() || !TokIsAsciiLetter(S[0])) return false;
  for (size_t i = 1; i < S.size(); ++i) {
    const char16_t c = S[i];
    if (!(c == u'.' || c == u'_' || TokIsDigit(c) || TokIsAsciiLetter(c))) return false;
  }
  return true;
}

// Relies on the order of the enum; a type inserted between xttOpHat and xttOpRange counts as an
// operator.
bool TokIsOperatorType(TXLSTokenType T) { return T >= xttOpHat && T <= xttOpRange; }

// The most tokens Parse makes room for up front.
constexpr size_t kTokenReserveCap = size_t(1) << 16;

}  // namespace

// The recursive-descent scanner of one Parse. Recursion happens only where
// the text nests (parentheses, calls, array constants); prefix operators and
// the tails of infix operators and list separators are read in a loop. The
// nesting of all four is counted against the FormulaNesting limit
// (Platform/QELLimits.h), read once per Parse.
class TXLSTokenizer::TScanner {
 public:
  TScanner(TXLSTokenizer& AOwner, std::u16string AText, TXLSTokenList& AList)
      : FOwner(AOwner), F(std::move(AText)), L(AList)
  {
  }

  // Reads one expression after another until the text ends. Each round must move the cursor, or
  // the loop would not end.
  void Run()
  {
    while (P < F.size() && !FStopped) {
      const size_t start = P;
      while (P < F.size() && TokIsSpace(F[P])) ++P;
      if (P > start) {
        L.AddSpace(int32_t(P - start), false);
        // Goes back to the loop test, so that Expression is not started at the end of the text.
        continue;
      }
      const size_t before = P;
      // A failure and a success without progress are treated alike: report 4006, keep the
      // character as an unknown token and step over it. For "1 ?" the tokens are the number, a
      // space and the unknown "?".
      if (!Expression() || P == before) {
        if (FStopped) break;
        Error(4006);
        // Error itself can stop the scan when it goes over the error limit, hence the second test.
        if (FStopped) break;
        L.AddUnknown(P < F.size() ? F[P] : u'\0');
        if (P < F.size()) ++P;
      }
    }
    if (FStopped) {
      // The rest of the text is not read; the unknown token makes the
      // encoder stop as well.
      if (!L.Last() || L.Last()->TokenType != xttNone) L.AddUnknown(P < F.size() ? F[P] : u'\0');
    }
  }

 private:
  // At the end of the text Cur and At give a null character, which lets the readers look ahead
  // without a length check.
  char16_t Cur() const { return P < F.size() ? F[P] : u'\0'; }
  char16_t At(size_t I) const { return I < F.size() ? F[I] : u'\0'; }
  bool AtEnd() const { return P >= F.size(); }
  TXLSTokenPos PosOf(size_t AFirst, size_t ALast) const
  {
    // Turns 0-based inclusive indexes into 1-based positions, held at 65535 for longer texts.
    // PosOf(0, 2) gives 1 to 3.
    auto clip = [](size_t v) { return uint16_t(v + 1 > 0xFFFF ? 0xFFFF : v + 1); };
    return TXLSTokenPos{clip(AFirst), clip(ALast)};
  }

  void Error(int32_t ACode)
  {
    if (FStopped) return;
    // The error that exceeds the limit is not reported as a code; it is recorded as a limit hit
    // and ends the scan. Errors are counted even without an error manager.
    if (++FErrorCount > FMaxErrors) {
      QELLimitHit(TQELLimit::FormulaErrors);
      FStopped = true;
      return;
    }
    if (FOwner.FErrors) FOwner.FErrors->Error(F, ACode);
  }

  // Reports 4006 once and stops reading the text.
  void Stop()
  {
    Error(4006);
    FStopped = true;
  }

  // Each success must be paired with a decrement of FDepth by the caller. A failure adds nothing,
  // so the caller just leaves.
  bool Enter()
  {
    if (FDepth >= FMaxDepth) {
      QELLimitHit(TQELLimit::FormulaNesting);
      Stop();
      return false;
    }
    ++FDepth;
    return true;
  }

  // Tells a sign from a binary operator by the last token that is not a space. In "2*-3" the minus
  // follows an operator and is a prefix; in "2-3" it follows a number and is left to
  // InfixOperator.
  bool PrefixAllowed() const
  {
    const TXLSTokenType t = L.LastTokenType();
    return t == xttNone || t == xttWhitespace || t == xttComma || t == xttLPar || (t >= xttOpHat && t <= xttOpGreaterEqual) ||
           t == xttFuncName;
  }

  // An expression at the cursor. The alternatives that end in another
  // expression (prefix operator, list separator, infix operator) are
  // followed round the loop instead of by recursion.
  bool Expression()
  {
    // Counts the Enter calls made for prefixes in this run of the loop, so that the exit can give
    // them all back at once.
    int32_t prefixes = 0;
    bool anySeparator = false;
    // True while a sign still waits for its operand; leaving without a result then reports 4008.
    bool prefixPending = false;
    bool result = false;
    for (;;) {
      if (FStopped) {
        result = false;
        break;
      }
      // Parentheses come first. Whether they mean a call or a group is settled from the list in
      // Parenthesis.
      if (Cur() == u'(') {
        result = Parenthesis();
        break;
      }
      // Ends the expression after one operand; the caller's loop fetches the rest. "1+2" takes two
      // calls: the first reads 1, the second reads "+" and goes round to read 2.
      if (Constant()) {
        result = true;
        break;
      }
      if (FStopped) break;
      const char16_t c = Cur();
      // Must stand before InfixOperator, which would take every "+" and "-" as binary.
      if ((c == u'-' || c == u'+') && PrefixAllowed()) {
        if (!Enter()) break;
        ++prefixes;
        L.Add(c == u'-' ? xttOpUMinus : xttOpUPlus, int32_t(P + 1));
        ++P;
        prefixPending = true;
        continue;
      }
      // AtEnd is tested because Cur gives a null character there, which must not be mistaken for a
      // separator.
      if (c == FOwner.FListSep && !AtEnd()) {
        L.Add(xttComma, int32_t(P + 1));
        ++P;
        anySeparator = true;
        prefixPending = false;
        continue;
      }
      if (InfixOperator()) {
        prefixPending = false;
        continue;
      }
      // Percent follows its operand, so it completes the expression and needs nothing after it.
      if (c == u'%') {
        L.Add(xttOpPercent, int32_t(P + 1));
        ++P;
        result = true;
        break;
      }
      if (ReferenceOrName()) {
        result = true;
        break;
      }
      if (FStopped) break;
      // Reached for a bracket that ReferenceOrName did not take as a workbook prefix.
      if (c == u'[' && TablePartList()) {
        result = true;
        break;
      }
      result = false;
      break;
    }
    if (!result && prefixPending && !FStopped) Error(4008);
    // Gives back the levels taken by the prefixes, whichever way the loop ended.
    FDepth -= prefixes;
    // Separators alone count as success, which admits empty arguments: in "F(1,)" the comma is
    // read, nothing follows it, and the call still closes properly.
    return result || (anySeparator && !FStopped);
  }

  // "(" expressions ")": a call when the last token is a function-like name.
  bool Parenthesis()
  {
    if (!Enter()) return false;
    const size_t open = P;
    ++P;
    // Looks at the very last token, spaces included: "SUM(" retypes the name to xttFuncName and
    // adds no parenthesis token, while in "SUM (" the space comes between and xttLPar is added.
    TXLSToken* last = L.Last();
    if (last && last->TokenType == xttName && TokIsFuncName(last->vStr))
      last->TokenType = xttFuncName;
    else
      L.Add(xttLPar, int32_t(open + 1));
    for (;;) {
      // Repeats because one Expression reads only one operand: "(1+2*3)" takes "1", then "+2",
      // then "*3". The closing parenthesis makes no progress and ends the loop.
      const size_t before = P;
      if (AtEnd() || !Expression() || P == before) break;
    }
    // Given back before the FStopped test, so every way out after Enter restores the depth.
    --FDepth;
    if (FStopped) return false;
    if (Cur() == u')') {
      L.Add(xttRPar, int32_t(P + 1));
      ++P;
      return true;
    }
    Error(4007);
    // Steps over the character found in place of ")", so the scan does not meet it again.
    if (!AtEnd()) ++P;
    return false;
  }

  bool InfixOperator()
  {
    // The first match wins, so "<>" and "<=" must stand before "<", and ">=" before ">". Otherwise
    // "<=" would split into "<" and "=".
    static constexpr struct {
      std::u16string_view Text;
      TXLSTokenType Type;
    } ops[] = {{u"^", xttOpHat},       {u"*", xttOpMult},      {u"/", xttOpDiv},          {u"+", xttOpPlus},
               {u"-", xttOpMinus},     {u"&", xttOpAmp},       {u"=", xttOpEqual},        {u"<>", xttOpNotEqual},
               {u"<=", xttOpLessEqual}, {u">=", xttOpGreaterEqual}, {u"<", xttOpLess},   {u">", xttOpGreater},
               {u":", xttOpRange}};
    const std::u16string_view rest = std::u16string_view(F).substr(P < F.size() ? P : F.size());
    for (const auto& op : ops) {
      if (rest.substr(0, op.Text.size()) == op.Text) {
        L.Add(op.Type, PosOf(P, P + op.Text.size() - 1));
        P += op.Text.size();
        return true;
      }
    }
    // Spaces inside an expression are merged: in "1+  2" the first adds a token with count 1 and
    // the second raises it to 2. The post-check in Parse relies on a run being a single token.
    if (Cur() == u' ') {
      TXLSToken* last = L.Last();
      if (last && last->TokenType == xttSpace)
        ++last->vInteger;
      else
        L.AddSpace(1, false);
      ++P;
      return true;
    }
    return false;
  }

  // ---- Constants --------------------------------------------------------------------

  bool Constant()
  {
    const std::u16string_view rest = std::u16string_view(F).substr(P < F.size() ? P : F.size());
    // Logical constants are matched in upper case only and before names are tried.
    if (rest.substr(0, 4) == u"TRUE") {
      L.AddConstLogical(true, PosOf(P, P + 3));
      P += 4;
      return true;
    }
    if (rest.substr(0, 5) == u"FALSE") {
      L.AddConstLogical(false, PosOf(P, P + 4));
      P += 5;
      return true;
    }
    // Must precede Number, which would take the "1" of "1:3" as a constant.
    if (RowRange()) return true;
    if (Number()) return true;
    // Number can answer False after reporting an error, and that error may have been the one that
    // stops the scan.
    if (FStopped) return false;
    if (Cur() == u'"') return StringConst();
    if (Cur() == u'{') return ArrayConst();
    return false;
  }

  // Optional "$" and one to nine digits; the row number (not checked).
  bool ReadRowNumber(size_t& I, bool& AAbs, int64_t& ANumber) const
  {
    // Works on a copy of the index, so I, the caller's cursor, moves only on success. Nine digits
    // at most keep the number within 32 bits; a tenth digit makes the read fail.
    size_t i = I;
    AAbs = At(i) == u'$';
    if (AAbs) ++i;
    const size_t first = i;
    int64_t n = 0;
    while (TokIsDigit(At(i)) && i - first < 9) n = n * 10 + (F[i++] - u'0');
    if (i == first || TokIsDigit(At(i))) return false;
    ANumber = n;
    I = i;
    return true;
  }

  bool RowRange()
  {
    size_t i = P;
    bool abs1 = false;
    int64_t n1 = 0;
    // Nothing is added before the colon is seen, so a plain number falls through to Number
    // untouched.
    if (!ReadRowNumber(i, abs1, n1) || At(i) != u':') return false;
    const size_t colon = i;
    ++i;
    bool abs2 = false;
    int64_t n2 = 0;
    const size_t second = i;
    const bool ok = ReadRowNumber(i, abs2, n2);
    L.AddRow(int32_t(n1 - 1), abs1, PosOf(P, colon - 1));
    L.Add(xttColon, int32_t(colon + 1));
    // The first row and the colon are already in the list, so a bad second row is reported and the
    // answer is still True, with the cursor behind the colon.
    if (!ok) {
      Error(4010);
      P = colon + 1;
      return true;
    }
    L.AddRow(int32_t(n2 - 1), abs2, PosOf(second, i - 1));
    P = i;
    return true;
  }

  bool Number()
  {
    // Uses the decimal separator of the mode. With a comma set, "1,5E3" is rewritten as "1.5E3"
    // and gives 1500.
    const char16_t dec = FOwner.FDecimalSep;
    size_t i = P;
    const size_t start = i;
    bool digits = false;
    while (TokIsDigit(At(i))) {
      ++i;
      digits = true;
    }
    if (!digits) {
      if (At(i) != dec) return false;
      // A lone decimal separator is an error, not a number. ".5" passes with no digits in front.
      if (!TokIsDigit(At(i + 1))) {
        Error(4003);
        return false;
      }
    }
    // The separator belongs to the number only when a digit follows; otherwise it stays in the
    // text for the next reader.
    if (At(i) == dec && TokIsDigit(At(i + 1))) {
      ++i;
      while (TokIsDigit(At(i))) ++i;
    }
    size_t mantissaEnd = i;
    if (At(i) == u'E' || At(i) == u'e') {
      size_t j = i + 1;
      if (At(j) == u'+' || At(j) == u'-') ++j;
      // An exponent needs a digit. "2E" reports 4002, passes over the marker and keeps the value
      // 2, since mantissaEnd still stands before the "E".
      if (TokIsDigit(At(j))) {
        while (TokIsDigit(At(j))) ++j;
        i = j;
        mantissaEnd = i;
      } else {
        Error(4002);
        i = i + 1;  // the marker belongs to the malformed number
      }
    }
    // Locale-free conversion of the digits read (the decimal separator of
    // the mode becomes ".").
    std::string ascii;
    ascii.reserve(mantissaEnd - start);
    for (size_t k = start; k < mantissaEnd; ++k) ascii.push_back(F[k] == dec ? '.' : char(F[k]));
    double value = 0;
    const auto res = std::from_chars(ascii.data(), ascii.data() + ascii.size(), value);
    // A number outside the range of a double, such as 1E999, becomes 0 without an error code.
    if (res.ec != std::errc() || !std::isfinite(value)) value = 0;
    L.AddConstNumber(value, PosOf(start, i - 1));
    P = i;
    return true;
  }

  bool StringConst()
  {
    const size_t start = P;
    std::u16string value;
    size_t i = P + 1;
    bool closed = false;
    while (i < F.size()) {
      if (F[i] == u'"') {
        // A doubled quote stands for one quote in the value, so "a""b" in the text yields a, one
        // quote mark, b.
        if (At(i + 1) == u'"') {
          value.push_back(u'"');
          i += 2;
          continue;
        }
        closed = true;
        ++i;
        break;
      }
      value.push_back(F[i++]);
    }
    P = i;
    // An unclosed string is reported but still becomes a token holding the rest of the text.
    if (!closed) Error(4004);
    // The length counts after doubled quotes have been reduced to one.
    if (value.size() > XLSFormulaMaxStringLength) {
      Stop();
      return false;
    }
    L.AddConstString(value, PosOf(start, i - 1));
    return true;
  }

  // One element of an array constant: logical, number or string.
  bool ArrayElement()
  {
    const std::u16string_view rest = std::u16string_view(F).substr(P < F.size() ? P : F.size());
    // Constant is entered only for a logical value, so an array cannot take in a row range or
    // another array.
    if (rest.substr(0, 4) == u"TRUE" || rest.substr(0, 5) == u"FALSE") return Constant();
    if (Cur() == u'"') return StringConst();
    if (TokIsDigit(Cur()) || Cur() == FOwner.FDecimalSep) return Number();
    return false;
  }

  // Reads rows parted by ";" with elements parted by the list separator. With a comma as
  // separator, "{1,2;3}" becomes begin, 1, comma, 2, semicolon, 3, end.
  bool ArrayConst()
  {
    if (!Enter()) return false;
    L.Add(xttConstArrayBegin, int32_t(P + 1));
    ++P;
    bool ok = true;
    for (;;) {
      // One row: an optional prefix operator, then constants separated by
      // the list separator.
      if (Cur() == u'-' || Cur() == u'+') {
        L.Add(Cur() == u'-' ? xttOpUMinus : xttOpUPlus, int32_t(P + 1));
        ++P;
      }
      if (!ArrayElement()) {
        ok = false;
        break;
      }
      while (ok && Cur() == FOwner.FListSep) {
        L.Add(xttComma, int32_t(P + 1));
        ++P;
        if (!ArrayElement()) ok = false;
      }
      if (!ok || FStopped) break;
      if (Cur() == u';') {
        L.Add(xttSemicolon, int32_t(P + 1));
        ++P;
        continue;
      }
      break;
    }
    --FDepth;
    if (FStopped) return false;
    if (ok && Cur() == u'}') {
      L.Add(xttConstArrayEnd, int32_t(P + 1));
      ++P;
      return true;
    }
    Error(4005);
    // The rest of the malformed constant is passed over.
    const size_t close = F.find(u'}', P);
    // Answering True after the skip keeps Run from reporting the same constant again with 4006. No
    // end token is added.
    P = close == std::u16string::npos ? F.size() : close + 1;
    return true;
  }

  // ---- References and names ---------------------------------------------------------

  bool ReferenceOrName()
  {
    const size_t start = P;
    const size_t tokensBefore = size_t(L.Count());
    Prefix();
    if (FStopped) return false;
    // A prefix counts when the cursor moved or tokens were added. A malformed quoted prefix may
    // move the cursor and add nothing.
    const bool hadPrefix = P != start || size_t(L.Count()) != tokensBefore;
    const bool isRef = FOwner.FR1C1Mode ? R1C1Reference() : A1Reference();
    if (FStopped) return false;
    if (isRef) {
      // Handles the second corner of "A1:B2". Its result is not tested: if no reference follows,
      // the cursor stays behind the colon and the next expression reads on from there.
      if (Cur() == u':') {
        L.Add(xttColon, int32_t(P + 1));
        ++P;
        if (FOwner.FR1C1Mode)
          R1C1Reference();
        else
          A1Reference();
      }
      return true;
    }
    if (Name()) return true;
    // After a sheet prefix with nothing usable behind it the answer is True, because text has
    // already been consumed.
    return hadPrefix && !FStopped;
  }

  bool Name()
  {
    const size_t start = P;
    const char16_t c = Cur();
    // Digits pass this test too, but at the start of an expression Constant has taken them
    // already. A name can begin with a digit only behind a sheet prefix.
    if (!(TokIsLetter(c) || c == u'_' || c == u'\\')) return false;
    size_t i = P + 1;
    while (i < F.size() && (TokIsLetter(F[i]) || F[i] == u'_' || F[i] == u'|' || F[i] == u'.')) ++i;
    if (i - start > XLSFormulaMaxStringLength) {
      Stop();
      return false;
    }
    std::u16string name = F.substr(start, i - start);
    P = i;
    // A bracket right after the name makes it a table name; otherwise it is a plain name, which
    // Parenthesis may still turn into a function name.
    if (Cur() == u'[') {
      L.AddTable(name, PosOf(start, i - 1));
      return Table();
    }
    L.AddName(name, PosOf(start, i - 1));
    return true;
  }

  // ---- Prefixes ---------------------------------------------------------------------

  void Prefix()
  {
    // Three forms are tried: a quoted name, a plain sheet name, and "[book]" before a plain sheet
    // name. If the last two fail nothing is consumed, so a "[" can still be read as a table part.
    if (Cur() == u'\'') {
      QuotedPrefix();
      return;
    }
    if (PlainSheetPrefix(P, std::u16string())) return;
    if (Cur() == u'[') {
      size_t i = P + 1;
      while (i < F.size() && !TokIsOpChar(F[i]) && F[i] != u'\'' && F[i] != u'?' && F[i] != u'[' && F[i] != u']') ++i;
      // The brackets must enclose at least one character. The sheet name is then looked for right
      // behind "]".
      if (i > P + 1 && At(i) == u']') PlainSheetPrefix(i + 1, F.substr(P + 1, i - P - 1));
    }
  }

  // Where a plain sheet name starting at AFrom ends: the first character
  // that is "!", an operator character other than ":" or a stop character.
  // Computed for the whole text once, so scanning stays linear.
  size_t SheetScanEnd(size_t AFrom)
  {
    // Filled from right to left at the first call. FSheetEnd[i] is the next stop at or after i,
    // and FColons[i] counts the colons from i to the end, so a difference of two entries counts
    // those between. In "S1:S2!A1" the stop for 0 is 5 and the difference is 1.
    if (FSheetEnd.empty()) {
      FSheetEnd.resize(F.size() + 1);
      FColons.resize(F.size() + 1);
      FSheetEnd[F.size()] = F.size();
      FColons[F.size()] = 0;
      for (size_t i = F.size(); i-- > 0;) {
        const char16_t c = F[i];
        const bool stop = c == u'!' || (TokIsOpChar(c) && c != u':') || TokIsSheetStop(c);
        FSheetEnd[i] = stop ? i : FSheetEnd[i + 1];
        FColons[i] = FColons[i + 1] + (c == u':' ? 1 : 0);
      }
    }
    return FSheetEnd[AFrom];
  }

  bool PlainSheetPrefix(size_t AFrom, const std::u16string& AWorkbook)
  {
    if (AFrom >= F.size()) return false;
    const size_t end = SheetScanEnd(AFrom);
    // Only a non-empty name that stops exactly at "!" is a sheet prefix. Until this and the colon
    // checks pass, neither the list nor the cursor changes.
    if (end >= F.size() || F[end] != u'!' || end == AFrom) return false;
    const uint32_t colons = FColons[AFrom] - FColons[end];
    if (colons > 1) return false;
    const std::u16string_view text = std::u16string_view(F).substr(AFrom, end - AFrom);
    size_t colon = colons ? text.find(u':') : std::u16string_view::npos;
    // One colon joins two sheet names, so it may not be the first or last character.
    if (colon == 0 || (colon != std::u16string_view::npos && colon + 1 == text.size())) return false;
    // Depends on P still standing on "[", so it must come before P is moved. In "[B]S!A1" P is 0
    // and AFrom is 3, which gives position 2 for "B".
    if (!AWorkbook.empty()) L.AddWorkbookName(AWorkbook, PosOf(P + 1, AFrom - 2));
    if (colon == std::u16string_view::npos) {
      L.AddSheetName(std::u16string(text), PosOf(AFrom, end - 1));
    } else {
      L.AddSheetName(std::u16string(text.substr(0, colon)), PosOf(AFrom, AFrom + colon - 1));
      L.Add(xttColon, int32_t(AFrom + colon + 1));
      L.AddSheetName(std::u16string(text.substr(colon + 1)), PosOf(AFrom + colon + 1, end - 1));
    }
    L.Add(xttExclamation, int32_t(end + 1));
    P = end + 1;
    return true;
  }

  void QuotedPrefix()
  {
    const size_t open = P;
    const size_t close = F.find(u'\'', open + 1);
    if (close == std::u16string::npos) {
      Error(4013);
      P = F.size();
      return;
    }
    // The cursor moves before the checks, so each error below leaves the scan behind the quoted
    // part and not inside it.
    P = close + 1;
    if (Cur() != u'!') {
      Error(4013);
      return;
    }
    ++P;
    std::u16string_view name = std::u16string_view(F).substr(open + 1, close - open - 1);
    if (name.empty()) {
      Error(4011);
      return;
    }
    size_t nameStart = open + 1;
    std::u16string workbook;
    if (name[0] == u'[') {
      const size_t rb = name.find(u']');
      // Refuses a missing "]", empty brackets (rb is 1) and brackets with no sheet name behind
      // them.
      if (rb == std::u16string_view::npos || rb + 1 == name.size() || rb < 2) {
        Error(4012);
        return;
      }
      workbook = std::u16string(name.substr(1, rb - 1));
      name.remove_prefix(rb + 1);
      // Keeps nameStart in step with name, since token positions are computed from it. For
      // "'[B]S'!A1" it goes from 1 to 4, the index of "S".
      nameStart += rb + 1;
    }
    const size_t colon = name.find(u':');
    if (colon == 0 || (colon != std::u16string_view::npos && colon + 1 == name.size())) {
      Error(4011);
      return;
    }
    // Tokens are added only after all checks, so a malformed prefix leaves none behind.
    if (!workbook.empty()) L.AddWorkbookName(workbook, PosOf(open + 2, nameStart - 2));
    if (colon == std::u16string_view::npos) {
      L.AddSheetName(std::u16string(name), PosOf(nameStart, close - 1));
    } else {
      L.AddSheetName(std::u16string(name.substr(0, colon)), PosOf(nameStart, nameStart + colon - 1));
      L.Add(xttColon, int32_t(nameStart + colon + 1));
      L.AddSheetName(std::u16string(name.substr(colon + 1)), PosOf(nameStart + colon + 1, close - 1));
    }
    L.Add(xttExclamation, int32_t(close + 2));
  }

  // ---- A1 and R1C1 references --------------------------------------------------------

  // Optional "$" and one to three letters with an index of at most 255.
  bool ReadColumn(size_t& I, bool& AAbs, int32_t& ACol) const
  {
    size_t i = I;
    AAbs = At(i) == u'$';
    if (AAbs) ++i;
    const size_t first = i;
    int32_t value = 0;
    while (TokIsAsciiLetter(At(i)) && i - first < 3) {
      const char16_t c = At(i);
      // Base 26 with letters counted from 1, in either case: "IV" is 9 * 26 + 22 = 256, so index
      // 255, the last one accepted.
      value = value * 26 + ((c >= u'a' ? c - u'a' : c - u'A') + 1);
      ++i;
    }
    // A longer or higher column is no failure of the formula: in A1 mode "XFD1" is refused here
    // and then read as a name.
    if (i == first || TokIsAsciiLetter(At(i)) || value - 1 > 255) return false;
    ACol = value - 1;
    I = i;
    return true;
  }

  // Optional "$" and one to nine digits whose number minus 1 lies in 0..65536.
  bool ReadRow(size_t& I, bool& AAbs, int32_t& ARow) const
  {
    size_t i = I;
    int64_t n = 0;
    if (!ReadRowNumber(i, AAbs, n) || n < 1 || n - 1 > 65536) return false;
    ARow = int32_t(n - 1);
    I = i;
    return true;
  }

  bool A1Reference()
  {
    const size_t start = P;
    size_t i = P;
    bool absCol = false;
    int32_t col = 0;
    if (ReadColumn(i, absCol, col)) {
      // Letters followed directly by a colon are taken as the start of a whole-column range such
      // as "A:C".
      if (At(i) == u':') {
        L.AddCol(col, absCol, PosOf(start, i - 1));
        L.Add(xttColon, int32_t(i + 1));
        size_t j = i + 1;
        bool abs2 = false;
        int32_t col2 = 0;
        if (!ReadColumn(j, abs2, col2)) {
          Error(4010);
          P = i + 1;
          return true;
        }
        L.AddCol(col2, abs2, PosOf(i + 1, j - 1));
        P = j;
        return true;
      }
      size_t j = i;
      bool absRow = false;
      int32_t row = 0;
      // The next character must not continue a name. "AB12C" would otherwise be cut into the cell
      // AB12 and a stray "C"; this way it goes to Name whole.
      if (ReadRow(j, absRow, row) && !TokIsNameChar(At(j))) {
        L.AddCol(col, absCol, PosOf(start, i - 1));
        L.AddRow(row, absRow, PosOf(i, j - 1));
        P = j;
        return true;
      }
    }
    i = start;
    bool absRow = false;
    int32_t row = 0;
    // Serves rows behind a sheet prefix, as in "Sheet1!2:4", where RowRange in Constant had no
    // chance to run.
    if (ReadRow(i, absRow, row)) {
      if (At(i) == u':') {
        size_t j = i + 1;
        bool abs2 = false;
        int32_t row2 = 0;
        if (ReadRow(j, abs2, row2)) {
          L.AddRow(row, absRow, PosOf(start, i - 1));
          L.Add(xttColon, int32_t(i + 1));
          L.AddRow(row2, abs2, PosOf(i + 1, j - 1));
          P = j;
          return true;
        }
      }
      // A row without a valid second row is an error, but it is consumed, so the answer is True.
      Error(4010);
      P = i;
      return true;
    }
    P = start;
    return false;
  }

  // One R1C1 part at I (the letter already checked): "[" offset "]" or
  // digits. Answers False when the part is not there.
  bool R1C1Part(size_t& I, bool ARow)
  {
    // In "R[-2]C3" the row part gives a relative offset of -2 and the column part the absolute
    // number 3. Absolute numbers are kept as written and not lowered by 1, unlike the A1 indexes.
    size_t i = I + 1;
    if (At(i) == u'[') {
      ++i;
      bool negative = false;
      if (At(i) == u'+' || At(i) == u'-') negative = At(i++) == u'-';
      const size_t first = i;
      int64_t n = 0;
      while (TokIsDigit(At(i)) && i - first < 9) n = n * 10 + (F[i++] - u'0');
      // A malformed offset is passed over up to its "]" and answers True, so the text is not tried
      // again as a name.
      if (i == first || At(i) != u']') {
        Error(4014);
        const size_t close = F.find(u']', i);
        I = close == std::u16string::npos ? F.size() : close + 1;
        return true;
      }
      ++i;
      const int32_t v = int32_t(negative ? -n : n);
      if (ARow)
        L.AddR1C1Row(v, false);
      else
        L.AddR1C1Col(v, false);
      I = i;
      return true;
    }
    const size_t first = i;
    int64_t n = 0;
    while (TokIsDigit(At(i)) && i - first < 9) n = n * 10 + (F[i++] - u'0');
    const char16_t next = At(i);
    // Without brackets the part must end properly. This lets words through to Name: in "RATE" the
    // "R" is followed by "A", so it is no row part.
    const bool endOk = (ARow && (next == u'C' || next == u'c')) || i >= F.size() || TokIsOpChar(next);
    if (!endOk) return false;
    if (ARow)
      L.AddR1C1Row(int32_t(n), true);
    else
      L.AddR1C1Col(int32_t(n), true);
    I = i;
    return true;
  }

  bool R1C1Reference()
  {
    size_t i = P;
    bool any = false;
    if (Cur() == u'R' || Cur() == u'r') {
      if (!R1C1Part(i, true)) return false;
      any = true;
    }
    if (At(i) == u'C' || At(i) == u'c') {
      // The column is tried on a copy of the index, so a failure leaves the row part read before
      // it intact.
      size_t j = i;
      if (R1C1Part(j, false)) {
        i = j;
        any = true;
      }
    }
    if (!any) return false;
    P = i;
    return true;
  }

  // ---- Tables ----------------------------------------------------------------------------

  void SkipWhite()
  {
    while (TokIsSpace(Cur())) ++P;
  }

  bool TableColumn()
  {
    const size_t start = P;
    if (Cur() == u'#') {
      // A special part runs up to "]" and is stored without its "#". The cursor is left on the
      // bracket, which the caller checks and consumes.
      const size_t rb = F.find(u']', P + 1);
      if (rb == std::u16string::npos) {
        P = F.size();
        return false;
      }
      L.AddTableSpecial(F.substr(P + 1, rb - P - 1), PosOf(start, rb - 1));
      P = rb;
      return true;
    }
    const char16_t c = Cur();
    // The comparison with the space also catches the null character at the end of the text.
    if (c <= u' ' || c == u'#' || c == u'+' || c == u'-' || c == u'[' || c == u']') return false;
    std::u16string name;
    while (!AtEnd()) {
      char16_t ch = Cur();
      if (ch <= u' ' || ch == u'#' || ch == u'[' || ch == u']') break;
      if (ch == u'\'') {
        const char16_t n = At(P + 1);
        // An apostrophe escapes "#", "[", "]" and itself: "Q'#1" gives the name "Q#1". Before
        // other characters it is kept as it is.
        if (n == u'#' || n == u'\'' || n == u'[' || n == u']') {
          ++P;
          ch = n;
        }
      }
      name.push_back(ch);
      ++P;
    }
    if (name.size() > XLSFormulaMaxStringLength) {
      Stop();
      return false;
    }
    L.AddTableCol(name, PosOf(start, P - 1));
    return true;
  }

  // "[" column "]" parts separated by the list separator, ":" or ";"; a
  // further "]" ends the list.
  bool TablePartList()
  {
    bool any = false;
    for (;;) {
      SkipWhite();
      // Ends the list when no further part follows; that is a success only if at least one part
      // was read.
      if (Cur() != u'[') return any;
      ++P;
      if (!TableColumn() || Cur() != u']') return false;
      ++P;
      any = true;
      SkipWhite();
      const char16_t c = Cur();
      if (c == FOwner.FListSep) {
        L.Add(xttComma, int32_t(P + 1));
      } else if (c == u':') {
        L.Add(xttColon, int32_t(P + 1));
      } else if (c == u';') {
        L.Add(xttSemicolon, int32_t(P + 1));
      } else if (c == u']') {
        // This bracket closes the one that Table consumed. "T[[A],[B]]" gives the table, column A,
        // comma, column B and the end token.
        L.AddTableEnd();
        ++P;
        return true;
      } else {
        return true;
      }
      ++P;
    }
  }

  // After a table name: "[" and a part list or one column, then "]".
  bool Table()
  {
    ++P;  // "["
    SkipWhite();
    // A second bracket means a list of parts, and TablePartList then deals with the closing
    // bracket itself.
    if (Cur() == u'[') return TablePartList();
    if (!TableColumn() || Cur() != u']') return false;
    ++P;
    L.AddTableEnd();
    return true;
  }

  TXLSTokenizer& FOwner;
  std::u16string F;
  TXLSTokenList& L;
  // Index of the next character to read, 0-based; token positions are 1-based.
  size_t P = 0;
  int32_t FDepth = 0;
  const int64_t FMaxDepth = QELLimit(TQELLimit::FormulaNesting);
  const int64_t FMaxErrors = QELLimit(TQELLimit::FormulaErrors);
  int64_t FErrorCount = 0;
  // Once set it stays set for the whole scan. Callers test it after each step that may set it, so
  // that nothing more is read or reported.
  bool FStopped = false;
  std::vector<size_t> FSheetEnd;
  std::vector<uint32_t> FColons;
};

// ---- TXLSTokenizer -----------------------------------------------------------------------

TXLSTokenizer::TXLSTokenizer(TQELErrorManager* AErrors) : FErrors(AErrors) {}

TXLSTokenizer::~TXLSTokenizer() = default;

void TXLSTokenizer::SetFormula(std::u16string_view AValue)
{
  // Typographic quotes are replaced one for one, so the text length and token positions do not
  // shift.
  FFormula.assign(AValue);
  for (char16_t& c : FFormula)
    if (c == u'\u201C' || c == u'\u201D') c = u'"';
}

// Copies the separators at the moment of the call: fixed "." and "," in strict mode, those of the
// format settings otherwise.
void TXLSTokenizer::SetStrictMode(bool AValue)
{
  FStrictMode = AValue;
  if (AValue) {
    FDecimalSep = u'.';
    FListSep = u',';
  } else {
    FDecimalSep = FFormatSettings.DecimalSeparator;
    FListSep = FFormatSettings.ListSeparator;
  }
}

// Answers null for a blank formula, so callers must check. Otherwise the caller owns the list, and
// errors show only in the error manager and as unknown tokens.
std::unique_ptr<TXLSTokenList> TXLSTokenizer::Parse()
{
  // Trim by the run-time rule (every character up to space), then cut the
  // space, CR and LF characters at both ends.
  size_t b = 0;
  size_t e = FFormula.size();
  {
    size_t tb = 0;
    size_t te = FFormula.size();
    while (tb < te && FFormula[tb] <= u' ') ++tb;
    while (te > tb && FFormula[te - 1] <= u' ') --te;
    if (tb == te) return nullptr;
  }
  auto list = std::make_unique<TXLSTokenList>();
  while (b < e && TokIsSpace(FFormula[b])) ++b;
  // Leading space cannot be an intersection, so it is entered as white space right away.
  if (b > 0) list->AddSpace(int32_t(b), true);
  size_t trailing = 0;
  while (e > b && TokIsSpace(FFormula[e - 1])) {
    --e;
    ++trailing;
  }
  // The list keeps the cut text, and token positions count from its start: in "  A1" the column
  // has position 1.
  list->SetFormula(FFormula.substr(b, e - b));
  // A text of N characters makes at most about N tokens. Taking room for
  // them at once lets a long formula fill one fresh block instead of
  // copying every token at each growth step, which also touches a multiple
  // of the final memory. Capped so a huge text does not reserve blindly.
  list->Reserve(std::min<size_t>(e - b + 2, kTokenReserveCap));
  TScanner scanner(*this, list->GetFormula(), *list);
  scanner.Run();

  // The post-check: a space run between two tokens is white space next to
  // separators, parentheses and operators, else the intersection operator.
  for (int32_t i = 1; i + 1 < list->Count(); ++i) {
    // The loop leaves out the first and last token, so both neighbours exist.
    if (list->Items(i).TokenType != xttSpace) continue;
    const TXLSTokenType prev = list->Items(i - 1).TokenType;
    const TXLSTokenType next = list->Items(i + 1).TokenType;
    // In "1 + 2" both spaces touch the operator and become white space. In "A1 B2" the space
    // stands between a row and a column and becomes the intersection operator.
    const bool ws = prev == xttComma || prev == xttLPar || TokIsOperatorType(prev) || prev == xttFuncName ||
                    next == xttComma || next == xttRPar || TokIsOperatorType(next);
    list->SetTokenType(i, ws ? xttWhitespace : xttOpISect);
  }
  // Added after the post-check, so trailing space keeps the type xttSpace.
  if (trailing > 0 && trailing < e - b) list->AddSpace(int32_t(trailing), false);
  return list;
}
