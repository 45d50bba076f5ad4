/*
 * Compiles a tokenized formula into postfix token code with an operator-precedence stack. Tokens
 * are first built in one work buffer and referred to by offset; operands go straight to the
 * postfix list, while operators and open calls, arrays and parentheses wait on a stack until
 * precedence or a closing bracket releases them. A second stack describes the open levels, so
 * argument counts, array shapes and the meaning of a list separator can be settled when a level
 * closes. At the end the operand balance is simulated, and the tokens are copied in postfix order
 * into one block owned by the caller.
 */
#include "QEL/formula/QELEncodeFmla.h"

#include <bit>
#include <cmath>
#include <cstring>

#include "Platform/QELException.h"
#include "Platform/QELLimits.h"
#include "Platform/Strings.h"
#include "QEL/formula/QELFormulaTypes.h"
#include "QEL/formula/QELTabulon.h"
#include "QEL/formula/QELTokenizer.h"
#include "QEL/foundation/QELErrors.h"

// Duplicates token code into a new array that the caller owns. A null source or a size of zero or
// less gives null.
PXLSPtgs XLSCopyPtgs(const uint8_t* APtgs, int32_t ASize)
{
  if (!APtgs || ASize <= 0) return nullptr;
  PXLSPtgs copy(new uint8_t[size_t(ASize)]);
  std::memcpy(copy.get(), APtgs, size_t(ASize));
  return copy;
}

// Integers are written byte by byte, low byte first, but doubles are copied with memcpy. The two
// layouts agree on a little-endian host, hence the check.
static_assert(std::endian::native == std::endian::little, "token code stores doubles as the host does");

namespace {

// Each token in the work buffer is preceded by a slot for its white-space
// attribute: 16-bit attribute (160 or 0) and 16-bit count.
constexpr size_t kAttrSlot = 4;

void EncPut16(uint8_t* P, uint16_t V)
{
  P[0] = uint8_t(V);
  P[1] = uint8_t(V >> 8);
}

void EncPut32(uint8_t* P, uint32_t V)
{
  for (int i = 0; i < 4; ++i) P[i] = uint8_t(V >> (8 * i));
}

uint16_t EncGet16(const uint8_t* P) { return uint16_t(P[0] | (P[1] << 8)); }

// Two hex digits for error texts, so 240 gives "F0". Bits above the low eight are dropped.
std::u16string EncHex2(uint32_t V)
{
  static constexpr char16_t digits[] = u"0123456789ABCDEF";
  std::u16string s;
  s.push_back(digits[(V >> 4) & 15]);
  s.push_back(digits[V & 15]);
  return s;
}

// The range tests in these helpers depend on the order in which TXLSTokenType declares its values;
// a value inserted inside a range joins the group silently.
bool EncIsRefType(TXLSTokenType T) { return (T >= xttRelCol && T <= xttR1C1AbsRow) || T == xttSheetName || T == xttWorkbookName; }
bool EncIsCol(TXLSTokenType T) { return T == xttRelCol || T == xttAbsCol; }
bool EncIsRow(TXLSTokenType T) { return T == xttRelRow || T == xttAbsRow; }
bool EncIsR1C1(TXLSTokenType T) { return T >= xttR1C1RelCol && T <= xttR1C1AbsRow; }

// A token that is, or begins, an operand: a constant, a reference, a name,
// a call, an opening parenthesis or array.
bool EncStartsOperand(TXLSTokenType T)
{
  return (T >= xttConstErrNull && T <= xttConstArrayBegin) || T == xttConstNumber || T == xttLPar ||
         T == xttName || T == xttFuncName || EncIsRefType(T);
}

// A constant, or the end of one: never a reference, so never an operand
// of an intersection.
bool EncIsConstant(TXLSTokenType T)
{
  return (T >= xttConstErrNull && T <= xttConstNumber) || T == xttOpPercent;
}

// A token after which an operand is complete: a constant, a reference, a
// name, a closing parenthesis or array, a percent sign.
bool EncEndsOperand(TXLSTokenType T)
{
  // The range stops at the string, and the closing brace and the number are named singly, so an
  // opening brace does not pass for a finished operand. Otherwise the 1 in "{1}" would look like a
  // second operand.
  return (T >= xttConstErrNull && T <= xttConstString) || T == xttConstArrayEnd || T == xttConstNumber ||
         T == xttRPar || T == xttOpPercent || T == xttName || EncIsRefType(T);
}

}  // namespace

// ---- XLSEncodeFormula ----------------------------------------------------------------------

bool XLSEncodeFormula(TXc12Manager* AManager, const std::u16string& AFormula, PXLSPtgs& APtgs,
                      int32_t& APtgsSize, bool AStrictMode)
{
  // The manager is optional. Without it there is no error sink, and the tokenizer keeps its own
  // format settings.
  TQELErrorManager* errors = AManager ? AManager->GetErrors() : nullptr;
  // The error manager may already hold errors from earlier work, so success is judged by whether
  // the count grows from here.
  const int32_t errorCount = errors ? errors->GetErrorCount() : 0;
  TXLSTokenizer tokenizer(errors);
  if (AManager) tokenizer.SetFormatSettings(AManager->GetFormatSettings());
  tokenizer.SetStrictMode(AStrictMode);
  tokenizer.SetR1C1Mode(false);
  tokenizer.SetFormula(AFormula);
  std::unique_ptr<TXLSTokenList> tokens = tokenizer.Parse();
  if (!tokens) return false;
  TXLSFormulaEncoder encoder(AManager);
  PXLSPtgs code;
  const int32_t size = encoder.Encode(*tokens, code, 0, 0, 0);
  // APtgs and APtgsSize are untouched on this path, as they are when parsing gives no token list.
  if (size <= 0) return false;
  APtgs = std::move(code);
  APtgsSize = size;
  // The answer can be False although APtgs was filled: code compiled with reported errors is still
  // handed over. Without a manager there is no count to compare, and having code is enough.
  return !errors || errors->GetErrorCount() == errorCount;
}

// ---- TXLSFormulaEncoder ----------------------------------------------------------------------

TXLSFormulaEncoder::TXLSFormulaEncoder(TXc12Manager* AManager) : FManager(AManager) { FBuffer.reserve(8191); }

TXLSFormulaEncoder::~TXLSFormulaEncoder() = default;

// A higher number binds tighter. The entries that open a level rank 1 to 4, below the separator's
// 6 and the operators' 30 and up, so popping stops at the innermost open level while a separator
// still flushes its whole argument. In "1+2*3" the "*" (34) leaves "+" (33) waiting, giving 1 2 3
// * +. An id that reaches this switch without an entry raises.
int32_t TXLSFormulaEncoder::Precedence(uint8_t AId)
{
  switch (AId) {
    case 15: case 16: case 17: return 38;
    case 18: case 19: return 37;
    case 20: return 36;
    case 7: return 35;
    case 5: case 6: return 34;
    case 3: case 4: return 33;
    case 8: return 32;
    case 9: case 10: case 12: case 13: return 31;
    case 11: case 14: return 30;
    case 240: return 6;
    case 188: return 5;
    case 130: return 4;
    case 129: case 242: return 3;
    case 21: return 2;
    case 128: return 1;
    default: throw QELException(u"Unknown operator " + EncHex2(AId));
  }
}

// Judges an operand by its last token in postfix order. A parenthesis (21) counts because it is
// output after its contents, so "(A1:B2)" ends in 21; what it encloses is not examined here.
bool TXLSFormulaEncoder::IsRefLike(uint8_t AId)
{
  return AId == 15 || AId == 16 || AId == 17 || AId == 21 || AId == 132 || AId == 134 || AId == 135 ||
         AId == 136 || (AId >= 162 && AId <= 169) || (AId >= 176 && AId <= 179);
}

// Appends slot, id and payload, and answers the offset of the slot. Callers keep offsets, not
// pointers, because a later resize may move the buffer. With a null AData the payload bytes are
// left for the caller to fill.
size_t TXLSFormulaEncoder::BuildToken(uint8_t AId, const uint8_t* AData, size_t ASize)
{
  const size_t offset = FBuffer.size();
  FBuffer.resize(offset + kAttrSlot + 1 + ASize);
  uint8_t* p = FBuffer.data() + offset;
  // A pending space attaches to the next token built, whatever its kind. The slot travels with the
  // token, so an operator that waits on the stack still carries the spaces written before it.
  if (FAttrPending) {
    EncPut16(p, 160);
    EncPut16(p + 2, FAttrCount);
    FAttrPending = false;
  } else {
    EncPut16(p, 0);
    EncPut16(p + 2, 0);
  }
  p[kAttrSlot] = AId;
  if (ASize && AData) std::memcpy(p + kAttrSlot + 1, AData, ASize);
  return offset;
}

// Lays out id, optional argument count, 16-bit length, then the characters as 16-bit units.
// TokenSizeAt, XLSPtgEffect and GetString read this same layout and have to change with it.
size_t TXLSFormulaEncoder::BuildString(uint8_t AId, uint8_t AArgCount, const std::u16string& AText, bool AWithArgCount)
{
  const size_t len = AText.size();
  const size_t head = AWithArgCount ? 3 : 2;
  const size_t offset = BuildToken(AId, nullptr, head + 2 * len);
  uint8_t* p = FBuffer.data() + offset + kAttrSlot + 1;
  if (AWithArgCount) *p++ = AArgCount;
  EncPut16(p, uint16_t(len));
  p += 2;
  for (char16_t c : AText) {
    EncPut16(p, uint16_t(c));
    p += 2;
  }
  return offset;
}

// Tells how one token acts on the evaluator's stack: values taken, values given, and bytes
// occupied. Size 0 marks a token that cannot be read, whether null, cut short or unknown, so
// callers test Size before advancing by it.
TXLSPtgEffect XLSPtgEffect(const uint8_t* APtgs, int64_t ALeft)
{
  TXLSPtgEffect E;
  if (!APtgs || ALeft < 1) return E;
  const uint8_t id = APtgs[0];
  const uint8_t* p = APtgs + 1;
  // The table size holds for tokens of fixed length. Those that carry text replace it below with a
  // size worked out from their own length field.
  int64_t size = G_XLSPtgsSize[id];
  E.Gives = 1;
  switch (id) {
    case xptgAdd: case xptgSub: case xptgMul: case xptgDiv: case xptgPower: case xptgConcat:
    case xptgLT: case xptgLE: case xptgEQ: case xptgGE: case xptgGT: case xptgNE:
      E.Takes = 2;
      break;
    case xptgUPlus: case xptgUMinus: case xptgPercent: case xptgParen:
      E.Takes = 1;
      break;
    case xptgAttrSpace:
      E.Gives = 0;
      break;
    case xptgISect: case xptgUnion: case xptgRange: case xptgArray: case xptgRef3d: case xptgArea3d:
    case xptgComma:
      E.Ends = true;
      E.Gives = 0;
      break;
    case xptgErr: case xptgBool: case xptgNum: case xptgInt: case xptgName: case xptgRef: case xptgArea:
    case xptgRefErr: case xptgAreaErr: case xptgRef1d: case xptgArea1d: case xptgRef1dError:
    case xptgArea1dError: case xptgMissArg:
      break;
    case xptgStr:
      if (ALeft < 3) return {};
      size = 3 + 2 * int64_t(EncGet16(p));
      break;
    case xptgFunc: {
      if (ALeft < 3) return {};
      PXc12FuncData row = G_XLSExcelFuncNames().Find(EncGet16(p));
      if (!row) return {};
      // This token stores no argument count. The function takes a fixed number of arguments, so
      // the table's Max is what it pops.
      E.Takes = row->Max;
      break;
    }
    case xptgFuncVar:
      if (ALeft < 4) return {};
      E.Takes = p[0];
      break;
    case xptgUserFunc: case xptgUserName:
      if (ALeft < 4) return {};
      E.Takes = p[0];
      size = 4 + 2 * int64_t(EncGet16(p + 1));
      break;
    default: return {};
  }
  // A length read from the token itself may claim more than is left. Rejecting it here keeps a
  // caller that steps by Size inside its buffer.
  if (size <= 0 || size > ALeft) return {};
  E.Size = int32_t(size);
  return E;
}

// Size of a buffered token from its id on, without the slot. A string of 3 characters (id 138)
// takes 3 + 2 * 3 = 9 bytes; a call or name of the same length takes 10, because of its count
// byte.
size_t TXLSFormulaEncoder::TokenSizeAt(size_t AOffset) const
{
  const uint8_t* p = FBuffer.data() + AOffset + kAttrSlot;
  switch (p[0]) {
    case 138: return 3 + 2 * size_t(EncGet16(p + 1));
    case 242:
    case 243: return 4 + 2 * size_t(EncGet16(p + 2));
    default: {
      const int32_t size = G_XLSPtgsSize[p[0]];
      if (size < 0) throw QELException(u"Unknown ptgs \"" + EncHex2(p[0]) + u"\"");
      return size_t(size);
    }
  }
}

// The output rule: list separators inside calls and arrays leave no trace;
// elsewhere a separator between two reference-like operands is a union.
void TXLSFormulaEncoder::Output(size_t AOffset)
{
  const uint8_t id = FBuffer[AOffset + kAttrSlot];
  if (id == 240) {
    // The separator is judged by the level it stands in, so it must be output while that level is
    // still the last one in FPStack. Directly inside parentheses, or outside any level, it goes on
    // to the union test.
    if (!FPStack.empty() && FPStack.back().Id != 21) return;
    // The two operands output last (white space skipped).
    uint8_t last[2] = {0, 0};
    int found = 0;
    for (size_t i = FPostfix.size(); i-- > 0 && found < 2;) {
      const uint8_t pid = FBuffer[FPostfix[i] + kAttrSlot];
      if (pid == 160) continue;
      last[found++] = pid;
    }
    if (found == 2 && IsRefLike(last[0]) && IsRefLike(last[1])) {
      // The token becomes a union in place. Since 16 is itself reference-like, chains work:
      // "A1,B1,C1" comes out as A1 B1 16 C1 16.
      FBuffer[AOffset + kAttrSlot] = 16;
    } else {
      // The separator is reported and dropped, leaving both operands in the postfix list with
      // nothing to join them.
      Report(u"", 4018);
      return;
    }
  }
  FPostfix.push_back(AOffset);
}

void TXLSFormulaEncoder::PushOperator(uint8_t AId, size_t AOffset)
{
  switch (AId) {
    case 21: case 128: case 129: case 130: case 242:
      // Opening a level pops nothing, because the operators before it are still waiting for the
      // value it will produce. FStack and FPStack gain an entry together and must lose it
      // together.
      FPStack.push_back(TLevel{FStack.size(), AId, AOffset, 1, 1, 0});
      FStack.push_back(TOpEntry{AId, AOffset});
      return;
    case 18: case 19:
      // A prefix sign has no operand yet, so it must not release anything. In "--3" the second
      // minus ranks equal to the first and would otherwise output it before the 3.
      FStack.push_back(TOpEntry{AId, AOffset});
      return;
    default: break;
  }
  const int32_t prec = Precedence(AId);
  // Popping on equal rank makes the operators left-associative: "8-3-2" gives 8 3 - 2 -. A waiting
  // sign (37) is released by "^" (35), so "-2^2" negates first and then squares.
  while (!FStack.empty() && Precedence(FStack.back().Id) >= prec) {
    const size_t off = FStack.back().Offset;
    FStack.pop_back();
    Output(off);
  }
  FStack.push_back(TOpEntry{AId, AOffset});
}

// Outputs the operators waiting inside the innermost level, then the level's own token, so a call
// follows its arguments. With no level open, it simply empties the stack.
void TXLSFormulaEncoder::CloseLevel()
{
  while (!FStack.empty()) {
    const TOpEntry top = FStack.back();
    const bool level = top.Id == 21 || top.Id == 128 || top.Id == 129 || top.Id == 130 || top.Id == 242;
    if (level) {
      FStack.pop_back();
      Output(top.Offset);
      if (!FPStack.empty()) {
        CheckArgCount(FPStack.back());
        FPStack.pop_back();
      }
      return;
    }
    // Separators released here are still judged by their own level, which is why FPStack is popped
    // after this loop has reached the level entry.
    FStack.pop_back();
    Output(top.Offset);
  }
}

// Compares the counted arguments of a built-in call with the function's limits; other levels pass
// unchecked. A function with Min 2 called with one argument reports its name followed by "(2)"
// under 4020, and too many arguments report Max under 4021.
void TXLSFormulaEncoder::CheckArgCount(const TLevel& ALevel)
{
  if (ALevel.Id != 129 && ALevel.Id != 130) return;
  const uint8_t* p = FBuffer.data() + ALevel.Offset + kAttrSlot + 1;
  // The function id follows the token id directly in 129, but comes after the count byte in 130.
  const int32_t id = EncGet16(ALevel.Id == 129 ? p : p + 1);
  PXc12FuncData row = G_XLSExcelFuncNames().Find(id);
  if (!row || (ALevel.ArgCount >= row->Min && ALevel.ArgCount <= row->Max)) return;
  const bool tooFew = ALevel.ArgCount < row->Min;
  FArgCountWrong = true;
  Report(std::u16string(row->Name) + u"(" + IntToStr(tooFew ? row->Min : row->Max) + u")", tooFew ? 4020 : 4021);
}

// Runs the postfix list as a stack machine that only counts. "1+*2" is output as 1 2 * +: the
// depth goes 1, 2, 1, and then "+" wants two values and finds one, so the answer is False. A
// complete formula ends at depth 1.
bool TXLSFormulaEncoder::OperandsComplete() const
{
  // The values on the evaluator's stack, token by token, as it counts them.
  int64_t LDepth = 0;
  for (size_t off : FPostfix) {
    const TXLSPtgEffect E = XLSPtgEffect(FBuffer.data() + off + kAttrSlot, int64_t(FBuffer.size() - off - kAttrSlot));
    if (E.Ends) return LDepth > 0;  // the evaluation ends here with #VALUE!
    if (E.Size == 0 || E.Takes > LDepth) return false;
    LDepth += E.Gives - E.Takes;
  }
  return LDepth == 1;
}

void TXLSFormulaEncoder::CheckOperandStart(int32_t AIndex)
{
  // FPrevSolid is the last token that was no white space. In "(1)(2)" the second "(" follows a
  // ")", so an operator is missing between them.
  if (!EncEndsOperand(TXLSTokenType(FPrevSolid))) return;
  ReportMissingOperator(AIndex);
}

void TXLSFormulaEncoder::CheckIntersection(int32_t AIndex)
{
  const int32_t count = FTokens->Count();
  auto type = [&](int32_t i) { return i >= 0 && i < count ? FTokens->Items(i).TokenType : xttNone; };
  auto isSpace = [&](int32_t i) { return type(i) == xttSpace || type(i) == xttWhitespace; };
  // The next token that is no space, and the last one before.
  int32_t next = AIndex + 1;
  while (next < count && isSpace(next)) ++next;
  // A space that ends the formula has no right-hand neighbour to judge.
  if (next >= count) return;
  int32_t prev = AIndex - 1;
  while (prev > 0 && isSpace(prev)) --prev;
  // A built-in function called without arguments ("PI()", "TRUE()") gives
  // a value, never a reference: beside a space it is a missing operator, as
  // a constant is.
  auto builtIn = [&](int32_t i) {
    // FindId is negative for a name that is not built in, so calls of other functions are left
    // alone.
    return type(i) == xttFuncName && G_XLSExcelFuncNames().FindId(FTokens->Items(i).vStr) >= 0;
  };
  auto emptyCallEndsAt = [&](int32_t i) {
    if (type(i) != xttRPar) return false;
    --i;
    while (i > 0 && isSpace(i)) --i;
    // "TRUE()" reaches this point as a logical constant followed by a separate "(", while other
    // calls have their "(" included in the function name token. Both forms have to be recognised.
    return builtIn(i) || (type(i) == xttLPar && (type(i - 1) == xttConstLogicalTrue ||
                                                 type(i - 1) == xttConstLogicalFalse));
  };
  auto emptyCallStartsAt = [&](int32_t i) {
    if (!builtIn(i)) return false;
    ++i;
    while (i < count && isSpace(i)) ++i;
    return type(i) == xttRPar;
  };
  if (EncIsConstant(TXLSTokenType(FPrevSolid)) || EncIsConstant(FTokens->Items(next).TokenType) ||
      emptyCallEndsAt(prev) || emptyCallStartsAt(next))
    ReportMissingOperator(next);
}

// Reports the first missing operator of a formula and ignores later ones. The flag it sets also
// makes Encode return 0 once the walk is over.
void TXLSFormulaEncoder::ReportMissingOperator(int32_t AIndex)
{
  if (FJuxtaposed) return;
  FJuxtaposed = true;
  const TXLSToken& tok = FTokens->Items(AIndex);
  Report(FTokens->GetFormula() + u": an operator is missing before character " + IntToStr(int32_t(tok.Pos.P1)), 4006);
}

void TXLSFormulaEncoder::StopWalk()
{
  // Report must come before FDone is set, because it stays silent once the walk is done.
  Report(FTokens ? FTokens->GetFormula() : std::u16string(), 4006);
  FDone = true;
}

void TXLSFormulaEncoder::Report(const std::u16string& AText, int32_t ACode)
{
  if (FDone) return;
  // Errors are counted even without a manager, since Encode also consults the count. Going over
  // the limit ends the walk, and the error that crossed it is not passed on.
  if (++FErrorCount > QELLimit(TQELLimit::FormulaErrors)) {
    QELLimitHit(TQELLimit::FormulaErrors);
    FDone = true;
    return;
  }
  if (FManager && FManager->GetErrors()) FManager->GetErrors()->Error(AText, ACode);
}

namespace {
uint8_t sepTypeOf(bool ASemicolon) { return ASemicolon ? uint8_t(xttSemicolon) : uint8_t(xttComma); }
}  // namespace

void TXLSFormulaEncoder::ListSeparator(bool ASemicolon)
{
  TLevel* level = FPStack.empty() ? nullptr : &FPStack.back();
  const bool inCall = level && (level->Id == 130 || level->Id == 242);
  const bool inArray = level && level->Id == 128;
  if (level) {
    if (!ASemicolon && inCall) {
      // The count is stored in a single byte, so a 256th argument ends the walk instead of
      // wrapping to 0.
      if (level->ArgCount >= 255) {
        StopWalk();
        return;
      }
      ++level->ArgCount;
      // The call token was built before its arguments were seen, so its count byte is brought up
      // to date at each comma. "F(1,2,3)" starts at 1 and reaches 3.
      FBuffer[level->Offset + kAttrSlot + 1] = uint8_t(level->ArgCount);
    } else if (!ASemicolon && level->Id == 129) {
      // The token holds no count; it is only checked when the call closes.
      if (level->ArgCount < 255) ++level->ArgCount;
    } else if (inArray) {
      // Cols counts the elements of the whole array for now; the closing brace divides it by Rows.
      ++level->Cols;
      if (ASemicolon) ++level->Rows;
    }
  }
  // The push releases the operators of the argument that ends here. It must precede the missing
  // argument below, so that in "F(1+2,,3)" everything written earlier is already in the postfix
  // list.
  PushOperator(240, BuildToken(240));
  // The argument that ends here is blank (spaces alone count as blank): it
  // is the missing argument, in its own place.
  const bool levelIsCallOrArray = inCall || inArray || (level && level->Id == 129);
  if (levelIsCallOrArray && (FPrevSolid == sepTypeOf(ASemicolon) || (!ASemicolon && FPrevSolid == xttFuncName)))
    Output(BuildToken(241));
}

void TXLSFormulaEncoder::HandleFunction(int32_t AIndex) { HandleCall(FTokens->Items(AIndex).vStr, AIndex); }

void TXLSFormulaEncoder::HandleCall(const std::u16string& AName, int32_t AIndex)
{
  // Whether the call has arguments: the next token other than white space
  // is not ")".
  TXLSTokenType next = xttNone;
  for (int32_t i = AIndex + 1; i < FTokens->Count(); ++i) {
    const TXLSTokenType t = FTokens->Items(i).TokenType;
    if (t == xttSpace || t == xttWhitespace) continue;
    next = t;
    break;
  }
  const uint8_t argCount = next == xttRPar ? 0 : 1;
  const int32_t id = G_XLSExcelFuncNames().FindId(AName);
  if (id >= 0) {
    if (G_XLSExcelFuncNames().FixedArgs(id)) {
      uint8_t data[2];
      EncPut16(data, uint16_t(id));
      PushOperator(129, BuildToken(129, data, 2));
      // The level exists only after PushOperator, so the starting count is set afterwards. It is 0
      // for "F()" and 1 otherwise, and each comma adds one.
      FPStack.back().ArgCount = argCount;
    } else {
      uint8_t data[3];
      data[0] = argCount;
      EncPut16(data + 1, uint16_t(id));
      PushOperator(130, BuildToken(130, data, 3));
      FPStack.back().ArgCount = argCount;
    }
    return;
  }
  // Tested before BuildString, which narrows the length to 16 bits.
  if (AName.size() > XLSFormulaMaxStringLength) {
    StopWalk();
    return;
  }
  PushOperator(242, BuildString(242, argCount, AName, true));
  FPStack.back().ArgCount = argCount;
}

// A reference starting at token AIndex; answers the index of the last
// token it consumed.
int32_t TXLSFormulaEncoder::HandleReference(int32_t AIndex)
{
  const int32_t count = FTokens->Count();
  // Positions past the end read as xttNone, so the look-ahead below needs no bounds tests of its
  // own.
  auto type = [&](int32_t i) { return i < count ? FTokens->Items(i).TokenType : xttNone; };
  int32_t i = AIndex;
  bool workbook = false;
  int sheets = 0;  // 0: no prefix, 1: one sheet, 2: a sheet range
  int32_t sheet1 = 0;
  int32_t sheet2 = 0;
  bool lookupFailed = false;

  bool prefix = false;
  if (type(i) == xttWorkbookName) {
    // Another workbook: its sheets are not kept, the reference reads as
    // one without a prefix.
    workbook = true;
    prefix = true;
    ++i;
    if (type(i) == xttSheetName && type(i + 1) == xttColon && type(i + 2) == xttSheetName) {
      i += 4;
      sheets = 2;
    } else {
      i += 2;
    }
  } else if (type(i) == xttSheetName) {
    auto lookUp = [&](int32_t ti, int32_t& AIdx) {
      const std::u16string& nm = FTokens->Items(ti).vStr;
      // A negative index means that the sheet was not found. Without a manager every sheet
      // resolves to index 0.
      AIdx = FManager ? FManager->FindBookmark(nm) : 0;
      if (AIdx < 0) {
        Report(nm, 4016);
        lookupFailed = true;
      }
    };
    prefix = true;
    if (type(i + 1) == xttColon && type(i + 2) == xttSheetName && type(i + 3) == xttExclamation) {
      lookUp(i, sheet1);
      lookUp(i + 2, sheet2);
      sheets = 2;
      i += 4;
    } else {
      lookUp(i, sheet1);
      sheets = 1;
      i += (type(i + 1) == xttExclamation) ? 2 : 1;
    }
  }

  const TXLSTokenType t0 = type(i);
  bool area = false;
  uint32_t row1 = 0, row2 = 0;
  uint16_t col1 = 0, col2 = 0;
  int32_t last = i;
  auto colOf = [&](int32_t ti) {
    // The column keeps 14 bits, and the "$" mark is a flag in the same 16-bit word. Rows work
    // alike with 31 bits and their own flag in 32.
    const TXLSToken& tk = FTokens->Items(ti);
    return uint16_t((uint32_t(tk.vInteger) & 0x3FFF) | (tk.TokenType == xttAbsCol ? XLSPtgsAbsColFlag : 0));
  };
  auto rowOf = [&](int32_t ti) {
    const TXLSToken& tk = FTokens->Items(ti);
    return (uint32_t(tk.vInteger) & 0x7FFFFFFFu) | (tk.TokenType == xttAbsRow ? XLSPtgsAbsRowFlag : 0);
  };
  // The token after AFrom and the spaces that follow it (the tokenizer
  // makes a space run next to ":" white space or, after a cell's colon, an
  // intersection: either way it is only spaces).
  auto afterSpaces = [&](int32_t AFrom) {
    int32_t j = AFrom + 1;
    while (type(j) == xttWhitespace || type(j) == xttSpace || type(j) == xttOpISect) ++j;
    return j;
  };
  bool haveRef = false;
  if (EncIsCol(t0) && EncIsRow(type(i + 1))) {
    col1 = colOf(i);
    row1 = rowOf(i + 1);
    last = i + 1;
    haveRef = true;
    // Another cell after ":" makes an area, spaces around the colon or not
    // ("C31:C35", "C31 : C35").
    const int32_t colon = afterSpaces(i + 1);
    const int32_t corner = afterSpaces(colon);
    if ((type(colon) == xttColon || type(colon) == xttOpRange) && EncIsCol(type(corner)) &&
        EncIsRow(type(corner + 1))) {
      col2 = colOf(corner);
      row2 = rowOf(corner + 1);
      area = true;
      last = corner + 1;
    }
  } else if (EncIsCol(t0) && type(i + 1) == xttColon && EncIsCol(type(i + 2))) {
    col1 = colOf(i);
    col2 = colOf(i + 2);
    row1 = 0;
    row2 = 65535;
    area = true;
    haveRef = true;
    last = i + 2;
  } else if (EncIsRow(t0) && type(i + 1) == xttColon && EncIsRow(type(i + 2))) {
    row1 = rowOf(i);
    row2 = rowOf(i + 2);
    col1 = 0;
    col2 = 255;
    area = true;
    haveRef = true;
    last = i + 2;
  } else if (EncIsR1C1(t0)) {
    last = i;
    while (EncIsR1C1(type(last + 1))) ++last;
    // The whole run of R1C1 parts is consumed, but no token is output for it.
    return last;
  } else if (EncIsCol(t0) || EncIsRow(t0)) {
    return i;
  } else if (prefix && t0 == xttName) {
    if (workbook || sheets == 2) throw QELException(u"Unknown name reference");
    if (lookupFailed) return i;
    int32_t index = FManager ? FManager->FindBookmark(FTokens->Items(i).vStr) : 0;
    uint8_t data[2];
    // The sheet is looked up for its error but not stored; the token holds just the index of the
    // name, or 0xFFFF when the name is not found.
    EncPut16(data, index < 0 ? uint16_t(0xFFFF) : uint16_t(index));
    Output(BuildToken(131, data, 2));
    return i;
  } else if (prefix) {
    throw QELException(u"Unknown sheet reference type: \"" + EncHex2(t0) + u"\"");
  } else {
    return i;
  }
  // After a failed lookup the reference gives no code, but its last token is still answered so
  // that the walk does not meet its parts again.
  if (!haveRef || lookupFailed) return last;
  if (workbook) sheets = 0;
  if (area) {
    // Corners in order, each part keeping its "$" mark.
    if ((col1 & 0x7FFF) > (col2 & 0x7FFF)) std::swap(col1, col2);
    // Rows and columns are ordered independently: "C1:A5" swaps its columns and keeps its rows,
    // which gives A1:C5.
    if ((row1 & 0x7FFFFFFFu) > (row2 & 0x7FFFFFFFu)) std::swap(row1, row2);
  }
  uint8_t data[16];
  size_t n = 0;
  uint8_t id = 0;
  if (!area) {
    EncPut32(data, row1);
    EncPut16(data + 4, col1);
    n = 6;
    id = sheets == 0 ? 132 : sheets == 1 ? 162 : 163;
  } else {
    EncPut32(data, row1);
    EncPut32(data + 4, row2);
    EncPut16(data + 8, col1);
    EncPut16(data + 10, col2);
    n = 12;
    id = sheets == 0 ? 134 : sheets == 1 ? 166 : 167;
  }
  // The sheet indices follow the coordinates. "Sheet1!A1" thus has id 162 and 7 payload bytes: row
  // 4, column 2, sheet 1. The longest form, an area over a sheet range, needs 14 of the 16 bytes.
  if (sheets >= 1) data[n++] = uint8_t(sheet1);
  if (sheets == 2) data[n++] = uint8_t(sheet2);
  Output(BuildToken(id, data, n));
  return last;
}

int32_t TXLSFormulaEncoder::Encode(const TXLSTokenList& ATokens, PXLSPtgs& APtgs, int32_t ASheetId, int32_t ACol,
                                   int32_t ARow)
{
  FTokens = &ATokens;
  FSheetId = ASheetId;
  FCol = ACol;
  FRow = ARow;
  // All working state is reset, so one encoder can serve several formulas in turn.
  FBuffer.clear();
  FStack.clear();
  FPStack.clear();
  FPostfix.clear();
  FStack.reserve(size_t(ATokens.Count()));
  FPostfix.reserve(size_t(ATokens.Count()) + 1);
  FAttrPending = false;
  FAttrCount = 0;
  FPrevToken = xttNone;
  FPrevSolid = xttNone;
  FDone = false;
  FErrorCount = 0;
  FArgCountWrong = false;
  FJuxtaposed = false;

  const int32_t count = ATokens.Count();
  for (int32_t i = 0; i < count && !FDone; ++i) {
    const TXLSToken& tok = ATokens.Items(i);
    const TXLSTokenType t = tok.TokenType;
    // This runs before the switch, while FPrevSolid still describes the token before this one.
    if (EncStartsOperand(t)) CheckOperandStart(i);
    switch (t) {
      case xttWhitespace: {
        const uint8_t c = uint8_t(tok.vInteger > 255 ? 255 : tok.vInteger < 0 ? 0 : tok.vInteger);
        Output(BuildToken(160, &c, 1));
        break;
      }
      case xttSpace:
        FAttrPending = true;
        FAttrCount = uint16_t(tok.vInteger);
        break;
      case xttComma: ListSeparator(false); break;
      case xttSemicolon: ListSeparator(true); break;
      case xttColon:
      // A colon gets here when HandleReference could not fold it into an area, as in
      // "A1:INDEX(B1:B9,3)", where one corner is the result of a call.
      case xttOpRange: PushOperator(17, BuildToken(17)); break;
      case xttExclamation:
      case xttLSqBracket:
      case xttRSqBracket:
      case xttAphostrophe: break;
      case xttLPar: PushOperator(21, BuildToken(21)); break;
      case xttRPar:
        // A blank last argument, spaces or not, is the missing argument.
        if (FPrevSolid == xttComma) Output(BuildToken(241));
        // The missing argument has to be output before the level closes, because closing outputs
        // the call. "F(1,)" counts two arguments and so finds two values.
        CloseLevel();
        break;
      case xttConstErrNull:
      case xttConstErrDiv0:
      case xttConstErrValue:
      case xttConstErrRef:
      case xttConstErrName:
      case xttConstErrNum:
      case xttConstErrNA:
      case xttConstErrGettingData: {
        // The stored error number is the token's distance from xttConstErrNull plus one, so
        // xttConstErrNull gives 1. Reordering these enumerators would change the code produced.
        const uint8_t e = uint8_t(t - xttConstErrNull + 1);
        Output(BuildToken(28, &e, 1));
        break;
      }
      case xttConstLogicalTrue:
      case xttConstLogicalFalse: {
        // TRUE and FALSE right before "(" are the functions of those names
        // without arguments ("TRUE()", "IF(FALSE(),1,2)"): the call opens
        // at the parenthesis, which the call takes in.
        if (i + 1 < count && ATokens.Items(i + 1).TokenType == xttLPar) {
          HandleCall(t == xttConstLogicalTrue ? u"TRUE" : u"FALSE", i + 1);
          ++i;
          // The "(" was skipped by hand and the update at the end of the loop is bypassed. Posing
          // as a function name lets a comma that follows at once be seen as a blank first
          // argument.
          FPrevToken = FPrevSolid = uint8_t(xttFuncName);
          continue;
        }
        const uint8_t b = t == xttConstLogicalTrue ? 1 : 0;
        Output(BuildToken(29, &b, 1));
        break;
      }
      case xttConstString:
        if (tok.vStr.size() > XLSFormulaMaxStringLength) {
          StopWalk();
          break;
        }
        Output(BuildString(138, 0, tok.vStr, false));
        break;
      case xttConstArrayBegin: {
        // Room for a 16-bit column count and a 32-bit row count, which are known only at the
        // closing brace.
        uint8_t data[6] = {0, 0, 0, 0, 0, 0};
        PushOperator(128, BuildToken(128, data, 6));
        // A level starts at one column and one row, as if it held an element. An empty array has
        // none, and its zero rows lead to error 4022 at the closing brace.
        if (ATokens.NextTokenType(i) == xttConstArrayEnd) {
          FPStack.back().Cols = 0;
          FPStack.back().Rows = 0;
        }
        break;
      }
      case xttConstArrayEnd:
        if (!FPStack.empty() && FPStack.back().Id == 128) {
          TLevel& level = FPStack.back();
          // "{1,2;3,4}" has three separators, one of them a semicolon: Cols is 4 and Rows 2, so
          // each row has 2 columns. "{1,2;3}" gives 3 elements for 2 rows, which does not divide.
          if (level.Rows <= 0 || level.Cols % level.Rows != 0) {
            Report(u"", 4022);
            // The counts stay as counted (the shape is not usable).
            uint8_t* p = FBuffer.data() + level.Offset + kAttrSlot + 1;
            EncPut16(p, uint16_t(level.Cols > 0xFFFF ? 0xFFFF : level.Cols));
            EncPut32(p + 2, uint32_t(level.Rows > 0x7FFFFFFF ? 0x7FFFFFFF : level.Rows < 0 ? 0 : level.Rows));
          } else {
            const int64_t cols = level.Cols / level.Rows;
            if (cols > 0xFFFF || level.Rows > 0x7FFFFFFF) {
              StopWalk();
              break;
            }
            uint8_t* p = FBuffer.data() + level.Offset + kAttrSlot + 1;
            EncPut16(p, uint16_t(cols));
            EncPut32(p + 2, uint32_t(level.Rows));
          }
        }
        CloseLevel();
        break;
      case xttConstNumber: {
        const double v = tok.vFloat;
        // Whole numbers that fit 32 bits take a 4-byte payload and others an 8-byte double: 3
        // becomes token 137, 2.5 token 31. The finite and range tests come first because
        // converting an out-of-range double to an integer is undefined.
        if (std::isfinite(v) && v == std::trunc(v) && v >= -2147483646.0 && v <= 2147483647.0) {
          uint8_t data[4];
          EncPut32(data, uint32_t(int32_t(v)));
          Output(BuildToken(137, data, 4));
        } else {
          uint8_t data[8];
          std::memcpy(data, &v, 8);
          Output(BuildToken(31, data, 8));
        }
        break;
      }
      case xttOpHat: PushOperator(7, BuildToken(7)); break;
      case xttOpMult: PushOperator(5, BuildToken(5)); break;
      case xttOpDiv: PushOperator(6, BuildToken(6)); break;
      case xttOpPlus: PushOperator(3, BuildToken(3)); break;
      case xttOpMinus: PushOperator(4, BuildToken(4)); break;
      case xttOpAmp: PushOperator(8, BuildToken(8)); break;
      case xttOpEqual: PushOperator(11, BuildToken(11)); break;
      case xttOpNotEqual: PushOperator(14, BuildToken(14)); break;
      case xttOpLess: PushOperator(9, BuildToken(9)); break;
      case xttOpLessEqual: PushOperator(10, BuildToken(10)); break;
      case xttOpGreater: PushOperator(13, BuildToken(13)); break;
      case xttOpGreaterEqual: PushOperator(12, BuildToken(12)); break;
      // The percent sign follows its operand, yet still waits on the stack. Its rank of 36 lies
      // above "^", so "2^5%" gives 2 5 % ^, and below the sign, so "-5%" negates first.
      case xttOpPercent: PushOperator(20, BuildToken(20)); break;
      case xttOpUMinus: PushOperator(19, BuildToken(19)); break;
      case xttOpUPlus: PushOperator(18, BuildToken(18)); break;
      case xttOpISect: {
        // The operator is pushed even when this check reports an error; FJuxtaposed then keeps the
        // code from being returned.
        CheckIntersection(i);
        const uint8_t c = uint8_t(tok.vInteger);
        PushOperator(15, BuildToken(15, &c, 1));
        break;
      }
      case xttName:
        if (tok.vStr.size() > XLSFormulaMaxStringLength) {
          StopWalk();
          break;
        }
        // A name is stored like a user function call with a count of 0, so both share one layout
        // and the evaluator takes no values for it.
        Output(BuildString(243, 0, tok.vStr, true));
        break;
      case xttFuncName: HandleFunction(i); break;
      case xttNone:
        // The tokenizer reported the unreadable character already.
        if (!FStopOnError) throw QELException(u"Invalid xtt token " + IntToStr(int32_t(t)));
        FDone = true;
        break;
      case xttSpaceOp:
      case xttTable:
      case xttTableCol:
      case xttTableSpecial:
        if (!FStopOnError) throw QELException(u"Invalid xtt token " + IntToStr(int32_t(t)));
        StopWalk();
        break;
      default:
        if (EncIsRefType(t)) {
          // Every part of the reference must be consumed here. If the row of "A1" came back to the
          // loop, it would look like an operand standing right after its column.
          i = HandleReference(i);
          break;
        }
        throw QELException(u"Invalid xtt token " + IntToStr(int32_t(t)));
    }
    if (!FDone) {
      FPrevToken = uint8_t(t);
      // Ignoring spaces is what lets "F(1, )" show a blank last argument. After a reference, t is
      // still its first token, and that type also counts as the end of an operand.
      if (t != xttSpace && t != xttWhitespace) FPrevSolid = uint8_t(t);
    }
  }
  if (!FDone) {
    // Levels still open at the end are closed just as CloseLevel does it: the token is output, the
    // arguments are checked, and only then is the level dropped.
    while (!FStack.empty()) {
      const size_t off = FStack.back().Offset;
      const uint8_t id = FStack.back().Id;
      FStack.pop_back();
      Output(off);
      if (id == 21 || id == 128 || id == 129 || id == 130 || id == 242) {
        if (!FPStack.empty()) {
          CheckArgCount(FPStack.back());
          FPStack.pop_back();
        }
      }
    }
  }
  FStack.clear();
  FPStack.clear();
  // A call its function cannot take would leave the evaluator too few
  // values or shift the others: no code.
  if (FArgCountWrong || FJuxtaposed) return 0;
  // An operator or a call left without the values it takes ("SUM(1*)",
  // "1+*2"), or no value at all, would fail the evaluation: no code. (Code
  // compiled with errors reported is handed out as made.)
  if (!FDone && FErrorCount == 0 && !OperandsComplete()) {
    Report(FTokens->GetFormula(), 4006);
    return 0;
  }

  // Assembly.
  size_t total = 0;
  // The first pass sizes the block. The 4-byte slot is not copied; it turns into a 2-byte space
  // token or into nothing. An integer token with spaces before it takes 9 bytes in the buffer and
  // 7 in the result.
  for (size_t off : FPostfix) {
    total += TokenSizeAt(off);
    if (EncGet16(FBuffer.data() + off) == 160) total += 2;
  }
  if (total == 0 || total > size_t(INT32_MAX)) return 0;
  PXLSPtgs code(new uint8_t[total]);
  uint8_t* out = code.get();
  for (size_t off : FPostfix) {
    const uint8_t* slot = FBuffer.data() + off;
    if (EncGet16(slot) == 160) {
      *out++ = 160;
      *out++ = uint8_t(EncGet16(slot + 2));
    }
    const size_t size = TokenSizeAt(off);
    std::memcpy(out, slot + kAttrSlot, size);
    out += size;
  }
  // The output parameter is assigned only here, so a return of 0 or an exception leaves the
  // caller's code as it was.
  APtgs = std::move(code);
  return int32_t(total);
}

// Reads back the text that BuildString stored. head is the position of the 16-bit length: 1 for a
// string, 2 for a call or name, whose count byte comes first. Wrong ids and code too short for its
// text raise an exception.
std::u16string TXLSFormulaEncoder::GetString(const uint8_t* APtgs, int32_t ASize)
{
  if (!APtgs || ASize < 1) throw QELException(u"Illegal ptgs");
  const uint8_t id = APtgs[0];
  size_t head = 0;
  if (id == 138)
    head = 1;
  else if (id == 242 || id == 243)
    head = 2;
  else
    throw QELException(u"Unknown ptg: " + IntToStr(id));
  if (size_t(ASize) < head + 2) throw QELException(u"Illegal ptgs");
  const size_t len = EncGet16(APtgs + head);
  // The length comes from the code itself, so it is checked against ASize before any character is
  // read.
  if (size_t(ASize) < head + 2 + 2 * len) throw QELException(u"Illegal ptgs");
  std::u16string s(len, u'\0');
  for (size_t i = 0; i < len; ++i) s[i] = char16_t(EncGet16(APtgs + head + 2 + 2 * i));
  return s;
}
