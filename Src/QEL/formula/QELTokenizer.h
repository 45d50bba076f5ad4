// The formula tokenizer: formula text (without its leading "=") to a flat
// list of tokens, which the encoder (QELEncodeFmla.h) turns into token code.
//
// It decides what each piece of text is (number, string, reference, name,
// function name, operator, separator, space) and reports malformed text to
// the error manager with the codes 4002..4014 (see Parse); tokenizing goes
// on after an error. It builds no tree: operator precedence is the
// encoder's business.
//
// Two notations for references: A1 (the default; columns A..IV, rows
// 1..65537) and R1C1 (SetR1C1Mode). Two ways of writing numbers and lists:
// strict mode ("." and ",", the default) and locale mode (the decimal and
// list separators of a TFormatSettings).
//
// Hostile text stays bounded: parentheses, calls, array constants and
// prefix operators nest at most the FormulaNesting limit's levels (256 by
// default, see Platform/QELLimits.h; deeper: 4006
// and the text is not read further); infix chains and argument lists are
// read in loops, never by recursion per token; a string or name longer than
// 65535 code units is refused with 4006; and after the FormulaErrors
// limit's count of errors in one text (64 by default) the tokenizer stops
// reading it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/FormatSettings.h"
#include "Platform/Types.h"

class TQELErrorManager;

enum TXLSTokenType : uint8_t {
  xttNone = 0,
  xttWhitespace,
  xttComma,
  xttColon,
  xttSemicolon,
  xttSpaceOp,
  xttExclamation,
  xttLPar,
  xttRPar,
  xttLSqBracket,
  xttRSqBracket,
  xttAphostrophe,
  xttSpace,
  xttConstErrNull,
  xttConstErrDiv0,
  xttConstErrValue,
  xttConstErrRef,
  xttConstErrName,
  xttConstErrNum,
  xttConstErrNA,
  xttConstErrGettingData,
  xttConstLogicalTrue,
  xttConstLogicalFalse,
  xttConstString,
  xttConstArrayBegin,
  xttConstArrayEnd,
  xttConstNumber,
  xttOpHat,
  xttOpMult,
  xttOpDiv,
  xttOpPlus,
  xttOpMinus,
  xttOpUMinus,
  xttOpUPlus,
  xttOpAmp,
  xttOpEqual,
  xttOpNotEqual,
  xttOpLess,
  xttOpLessEqual,
  xttOpGreater,
  xttOpGreaterEqual,
  xttOpPercent,
  xttOpRange,
  xttOpISect,
  xttRelCol,
  xttAbsCol,
  xttRelRow,
  xttAbsRow,
  xttR1C1RelCol,
  xttR1C1AbsCol,
  xttR1C1RelRow,
  xttR1C1AbsRow,
  xttName,
  xttFuncName,
  xttSheetName,
  xttWorkbookName,
  xttTable,
  xttTableCol,
  xttTableSpecial,
};
inline constexpr int XLSTokenTypeCount = 59;

enum TXLSTokenValType : uint8_t {
  xtvtNone = 0,
  xtvtInteger,
  xtvtFloat,
  xtvtChar,
  xtvtString,
  xtvtIdetifier,
  xtvtTokenList,
};

// First and last character of a token in the trimmed text (1-based; 0 for
// tokens built without a position). For diagnostics only.
struct TXLSTokenPos {
  uint16_t P1 = 0;
  uint16_t P2 = 0;
};

// The longest string constant or name (code units).
inline constexpr size_t XLSFormulaMaxStringLength = 65535;

// One token. The value sits in the member ValueType names.
struct TXLSToken {
  TXLSTokenPos Pos;
  TXLSTokenType TokenType = xttNone;
  TXLSTokenValType ValueType = xtvtNone;
  int32_t vInteger = 0;
  double vFloat = 0;
  char16_t vChar = 0;
  std::u16string vStr;
};
using PXLSToken = const TXLSToken*;

// The tokens of one formula, in text order; owns them.
class TXLSTokenList : public TObject {
 public:
  TXLSTokenList() = default;
  TXLSTokenList(const TXLSTokenList&) = delete;
  TXLSTokenList& operator=(const TXLSTokenList&) = delete;

  int32_t Count() const { return int32_t(FItems.size()); }
  // Index checked: EListError "List index out of bounds (%d)".
  const TXLSToken& Items(int32_t AIndex) const;
  const TXLSToken& operator[](int32_t AIndex) const { return Items(AIndex); }
  // The token's value read as that kind (the value slot as it is: a token
  // of another kind gives 0 / '').
  int32_t AsInteger(int32_t AIndex) const { return Items(AIndex).vInteger; }
  double AsFloat(int32_t AIndex) const { return Items(AIndex).vFloat; }
  char16_t AsChar(int32_t AIndex) const { return Items(AIndex).vChar; }
  const std::u16string& AsString(int32_t AIndex) const { return Items(AIndex).vStr; }

  // The last token, nil when the list is empty.
  TXLSToken* Last();
  const TXLSToken* Last() const;
  // The type of the last token that is not xttSpace; xttNone when none.
  TXLSTokenType LastTokenType() const;
  // The type of the first token after AIndex that is not xttSpace; xttNone
  // when none.
  TXLSTokenType NextTokenType(int32_t AIndex) const;

  void Add(TXLSTokenType AValue, int32_t APos);
  void Add(TXLSTokenType AValue, TXLSTokenPos APos);
  void AddConstNumber(double AValue, TXLSTokenPos APos);
  void AddConstLogical(bool AValue, TXLSTokenPos APos);
  void AddConstString(const std::u16string& AValue, TXLSTokenPos APos);
  void AddName(const std::u16string& AValue, TXLSTokenPos APos);
  void AddSheetName(const std::u16string& AValue, TXLSTokenPos APos);
  void AddWorkbookName(const std::u16string& AValue, TXLSTokenPos APos);
  void AddTableCol(const std::u16string& AValue, TXLSTokenPos APos);
  void AddTableSpecial(const std::u16string& AValue, TXLSTokenPos APos);
  void AddTable(const std::u16string& AValue, TXLSTokenPos APos);
  void AddCol(int32_t ACol, bool AAbsolute, TXLSTokenPos APos);
  void AddRow(int32_t ARow, bool AAbsolute, TXLSTokenPos APos);
  void AddR1C1Col(int32_t ACol, bool AAbsolute);
  void AddR1C1Row(int32_t ARow, bool AAbsolute);
  void AddSpace(int32_t ACount, bool AIsWhitespace);
  void AddTableEnd();
  void AddUnknown(char16_t AValue);
  // An integer token of any type (the intersection operator keeps a count).
  void AddInteger(TXLSTokenType AType, int32_t AValue, TXLSTokenPos APos);

  // Changes the type of token AIndex (the post-check, function names).
  void SetTokenType(int32_t AIndex, TXLSTokenType AType);
  void Clear() { FItems.clear(); }
  // Room for ACount tokens in one block (a hint; the list still grows).
  void Reserve(size_t ACount) { FItems.reserve(ACount); }

  // The trimmed formula text the tokens were read from (the text of the
  // encoder's 4006 report).
  const std::u16string& GetFormula() const { return FFormula; }
  void SetFormula(std::u16string AValue) { FFormula = std::move(AValue); }

 private:
  TXLSToken& NewToken(TXLSTokenType AType, TXLSTokenValType AValType, TXLSTokenPos APos);
  void AddString(TXLSTokenType AType, const std::u16string& AValue, TXLSTokenPos APos);

  std::vector<TXLSToken> FItems;
  std::u16string FFormula;
};

// A string token's text.
const std::u16string& TokenAsString(const TXLSToken& AToken);

class TXLSTokenizer : public TObject {
 public:
  // AErrors (not owned) receives the errors; strict mode is on.
  explicit TXLSTokenizer(TQELErrorManager* AErrors);
  ~TXLSTokenizer() override;
  TXLSTokenizer(const TXLSTokenizer&) = delete;
  TXLSTokenizer& operator=(const TXLSTokenizer&) = delete;

  const std::u16string& GetFormula() const { return FFormula; }
  // Stores the text with typographic double quotes (U+201C, U+201D) made
  // plain.
  void SetFormula(std::u16string_view AValue);
  bool GetStrictMode() const { return FStrictMode; }
  // True: "." and ","; False: the separators of the locale settings.
  void SetStrictMode(bool AValue);
  bool GetR1C1Mode() const { return FR1C1Mode; }
  void SetR1C1Mode(bool AValue) { FR1C1Mode = AValue; }
  // The locale settings locale mode takes its separators from (default "."
  // and ","); applied by the next SetStrictMode(False).
  void SetFormatSettings(const TFormatSettings& AValue) { FFormatSettings = AValue; }

  // The tokens of the formula (owned by the caller), nil when the text is
  // empty or blank.
  std::unique_ptr<TXLSTokenList> Parse();

 private:
  class TScanner;

  TQELErrorManager* FErrors;
  bool FR1C1Mode = false;
  std::u16string FFormula;
  bool FStrictMode = true;
  char16_t FDecimalSep = u'.';
  char16_t FListSep = u',';
  TFormatSettings FFormatSettings;
};
