// Token code: the compiled form of a formula, and the encoder that makes it.
//
// Token code is a byte string in postfix order: each token is a one-byte id
// followed by its operands, without padding or terminator; the length in
// bytes travels beside it. Multi-byte integers and IEEE doubles are
// little-endian; texts are a 16-bit count of UTF-16 code units and the code
// units. References store 0-based indexes: a column field is 16 bits (bit 15
// set when written with "$"), a row field 32 bits (bit 31 set when written
// with "$").
//
// Ids (size with the id byte): 3..14 the binary operators + - * / ^ & < <=
// = >= > <> (1); 15 intersection with its space count (2); 16 union, 17
// range, 18 unary +, 19 unary -, 20 percent, 21 parentheses (1); 28 error
// constant (2); 29 logical constant (2); 31 number (9); 128 array constant
// with Cols 16-bit and Rows 32-bit after its elements (7); 129 call with a
// fixed argument count, FuncId 16-bit (3); 130 call with ArgCount 8-bit and
// FuncId 16-bit (4); 131 sheet-qualified name, index 16-bit (3); 132 cell:
// Row 32, Col 16 (7); 134 area: Row1, Row2 32, Col1, Col2 16 (13); 135/136
// erroneous cell/area (7/13); 137 whole number, 32-bit (5); 138 string:
// Len 16 and the text (3 + 2 Len); 160 white space, Count 8-bit (2); 162
// cell on a sheet, + Sheet 8 (8); 163 cell on a sheet range, + Sheet1,
// Sheet2 (9); 166 / 167 the areas (14 / 15); 176 sheet-qualified error
// (8); 178 erroneous area on a sheet (14); 240 list separator (never in
// finished code); 241 missing argument (1); 242 user-function call:
// ArgCount 8, Len 16, name (4 + 2 Len); 243 a name, as 242 with ArgCount 0.
//
// XLSEncodeFormula compiles text: tokenizer (QELTokenizer.h), then
// TXLSFormulaEncoder, an operator-precedence converter. Malformed text is
// reported to the context's error manager and answers False.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Platform/Types.h"

class TXc12Manager;
class TXLSTokenList;

// An owned block of token code. Whoever holds it frees it (a formula field
// when its code is replaced or the field is freed); the size in bytes is
// kept beside it.
using PXLSPtgs = std::unique_ptr<uint8_t[]>;

// A new block holding a copy of ASize bytes at APtgs (nil for ASize <= 0 or
// nil APtgs).
PXLSPtgs XLSCopyPtgs(const uint8_t* APtgs, int32_t ASize);

// Token ids by name.
enum : uint8_t {
  xptgAdd = 0x03,
  xptgSub = 0x04,
  xptgMul = 0x05,
  xptgDiv = 0x06,
  xptgPower = 0x07,
  xptgConcat = 0x08,
  xptgLT = 0x09,
  xptgLE = 0x0A,
  xptgEQ = 0x0B,
  xptgGE = 0x0C,
  xptgGT = 0x0D,
  xptgNE = 0x0E,
  xptgISect = 0x0F,
  xptgUnion = 0x10,
  xptgRange = 0x11,
  xptgUPlus = 0x12,
  xptgUMinus = 0x13,
  xptgPercent = 0x14,
  xptgParen = 0x15,
  xptgErr = 0x1C,
  xptgBool = 0x1D,
  xptgNum = 0x1F,
  xptgArray = 0x80,
  xptgFunc = 0x81,
  xptgFuncVar = 0x82,
  xptgName = 0x83,
  xptgRef = 0x84,
  xptgArea = 0x86,
  xptgRefErr = 0x87,
  xptgAreaErr = 0x88,
  xptgInt = 0x89,
  xptgStr = 0x8A,
  xptgAttrSpace = 0xA0,
  xptgRPar = 0xA1,
  xptgRef1d = 0xA2,
  xptgRef3d = 0xA3,
  xptgArea1d = 0xA6,
  xptgArea3d = 0xA7,
  xptgRef1dError = 0xB0,
  xptgArea1dError = 0xB2,
  xptgComma = 0xF0,
  xptgMissArg = 0xF1,
  xptgUserFunc = 0xF2,
  xptgUserName = 0xF3,
};

// The "$" marks of reference fields.
inline constexpr uint16_t XLSPtgsAbsColFlag = 0x8000;
inline constexpr uint32_t XLSPtgsAbsRowFlag = 0x80000000u;

// What one token of token code does to the evaluator's stack: the one
// table the encoder checks finished code by and the evaluator follows code
// by.
struct TXLSPtgEffect {
  int32_t Size = 0;   // bytes, the id included; 0: unknown id or past the end
  int32_t Takes = 0;  // values taken from the stack
  int32_t Gives = 0;  // values left on it (0 or 1)
  bool Ends = false;  // the evaluation ends here with #VALUE! (reference
                      // operators, array constants, sheet ranges, a list
                      // separator left in the code)
};

// The effect of the token at APtgs, of which ALeft bytes may be read.
TXLSPtgEffect XLSPtgEffect(const uint8_t* APtgs, int64_t ALeft);

// Compiles AFormula (without its leading "=") to token code. True when
// token code of at least one byte was made and no error was reported during
// the call; the code made is handed out in APtgs / APtgsSize even when
// errors were reported, except for a built-in function called with an
// argument count its row refuses (4020 / 4021): that makes no code. An empty or blank text answers False and leaves
// APtgs and APtgsSize unchanged. AStrictMode: "." and "," (else the
// separators of the context's format settings).
bool XLSEncodeFormula(TXc12Manager* AManager, const std::u16string& AFormula, PXLSPtgs& APtgs,
                      int32_t& APtgsSize, bool AStrictMode);

// The operator-precedence converter from tokens to token code. One encoder
// may encode any number of token lists in turn; it never recurses per
// token. After the FormulaErrors limit's count of errors in one list (see
// Platform/QELLimits.h) it stops reading the list and reports no more.
class TXLSFormulaEncoder : public TObject {
 public:
  explicit TXLSFormulaEncoder(TXc12Manager* AManager);
  ~TXLSFormulaEncoder() override;
  TXLSFormulaEncoder(const TXLSFormulaEncoder&) = delete;
  TXLSFormulaEncoder& operator=(const TXLSFormulaEncoder&) = delete;

  // Encodes ATokens; the size of the new token code in APtgs (owned by the
  // caller), 0 with APtgs unchanged when nothing was made. A call of a
  // built-in function with fewer or more arguments than its row allows
  // makes nothing (the count is reported, see CheckArgCount). ASheetId,
  // ACol, ARow are kept and not used.
  int32_t Encode(const TXLSTokenList& ATokens, PXLSPtgs& APtgs, int32_t ASheetId, int32_t ACol, int32_t ARow);

  // The text of a string token (138) or a user-function token (242, 243) at
  // APtgs, which must hold ASize bytes; any other id raises "Unknown ptg:
  // %d", a token running past ASize raises "Illegal ptgs".
  static std::u16string GetString(const uint8_t* APtgs, int32_t ASize);

  // True (the default): an unsupported token stops the walk and reports
  // 4006. False: it raises "Invalid xtt token %d".
  bool GetStopOnError() const { return FStopOnError; }
  void SetStopOnError(bool AValue) { FStopOnError = AValue; }

 private:
  struct TLevel {
    size_t StackIndex;  // the level's entry on the operator stack
    uint8_t Id;         // 21, 128, 129, 130 or 242
    size_t Offset;      // the level's token in the work buffer
    int64_t Cols;       // arrays: elements counted
    int64_t Rows;       // arrays: rows counted
    int32_t ArgCount;   // 129, 130, 242: arguments counted
  };
  struct TOpEntry {
    uint8_t Id;
    size_t Offset;
  };

  size_t BuildToken(uint8_t AId, const uint8_t* AData, size_t ASize);
  size_t BuildToken(uint8_t AId) { return BuildToken(AId, nullptr, 0); }
  size_t BuildString(uint8_t AId, uint8_t AArgCount, const std::u16string& AText, bool ALenFirst);
  void Output(size_t AOffset);
  void PushOperator(uint8_t AId, size_t AOffset);
  void CloseLevel();
  // A built-in call's level is closed: its counted arguments must lie in
  // the function's range, else 4020 (too few) or 4021 (too many) is
  // reported with "NAME(limit)" and the formula makes no code.
  void CheckArgCount(const TLevel& ALevel);
  void ListSeparator(bool ASemicolon);
  int32_t HandleReference(int32_t AIndex);
  void HandleFunction(int32_t AIndex);
  // A call of the function AName whose opening token is at AIndex.
  void HandleCall(const std::u16string& AName, int32_t AIndex);
  void StopWalk();
  // Reports an error to the context's collector, or stops the walk once
  // the list has had its share of errors.
  void Report(const std::u16string& AText, int32_t ACode);
  size_t TokenSizeAt(size_t AOffset) const;
  static int32_t Precedence(uint8_t AId);
  static bool IsRefLike(uint8_t AId);

  TXc12Manager* FManager;
  const TXLSTokenList* FTokens = nullptr;
  uint8_t FPrevToken = 0;
  // The last token that is no space: an argument blank but for spaces is
  // blank all the same.
  uint8_t FPrevSolid = 0;
  std::vector<uint8_t> FBuffer;
  std::vector<TOpEntry> FStack;
  std::vector<TLevel> FPStack;
  std::vector<size_t> FPostfix;
  uint16_t FAttrCount = 0;  // a pending white-space attribute (0: none)
  bool FAttrPending = false;
  int32_t FSheetId = 0;
  int32_t FCol = 0;
  int32_t FRow = 0;
  bool FStopOnError = true;
  bool FDone = false;
  int64_t FErrorCount = 0;  // errors reported for the list being encoded
  bool FArgCountWrong = false;  // a built-in call with a count its row refuses
  // An operand that follows another without an operator between them
  // ("C22(1+F22)", "1(2)"): reported once with its position, no code.
  bool FJuxtaposed = false;
  // Reports the operand at token AIndex when the last solid token ended
  // one.
  void CheckOperandStart(int32_t AIndex);
  // A space between two operands (the intersection at token AIndex) of
  // which one is a constant ("2 3", "A1 5") is a missing operator too.
  void CheckIntersection(int32_t AIndex);
  // Reports, once, that an operator is missing before token AIndex.
  void ReportMissingOperator(int32_t AIndex);
  // Whether every operator and call of the finished code finds the values
  // it takes and exactly one value is left.
  bool OperandsComplete() const;
};
