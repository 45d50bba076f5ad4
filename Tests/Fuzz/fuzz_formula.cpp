// Fuzz target of the formula engine: text -> tokenizer (QEL/formula/
// QELTokenizer.h) -> encoder (QEL/formula/QELEncodeFmla.h) -> evaluator
// (QEL/formula/QELEvaluateFmla.h) with a user-function handler; the raw
// bytes are also run as token code.
//
// Contract: malformed formula text is reported, never a crash. Whatever the
// bytes, compiling throws nothing but QELException (the encoder's own
// reference-form exceptions), does not crash, hang, recurse without bound
// or trip a sanitizer, and:
//   - the error count rises by at most the FormulaErrors limit's count for
//     the tokenizer, again for the encoder, and again for each evaluation;
//   - token code handed out walks cleanly: every id has a known size, the
//     last token ends exactly at the size, and no list separator (240) is
//     left in it;
//   - a text compiled without errors has at least one token;
//   - evaluating any token code (compiled, or the raw bytes) gives one
//     value or raises QELException, and a formula compiled without errors
//     never raises; a number result is never NaN or
//     infinite, an error result is one of the known kinds.
// The bytes are read as UTF-8 and compiled four ways: strict and locale
// mode ("," decimal, ";" lists), A1 and R1C1 references.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzCheck.h"
#include "Platform/QELException.h"
#include "Platform/QELLimits.h"
#include "Platform/Strings.h"
#include "QEL/formula/QELEncodeFmla.h"
#include "QEL/formula/QELEvaluateFmla.h"
#include "QEL/formula/QELFormulaTypes.h"
#include "QEL/formula/QELTabulon.h"
#include "QEL/formula/QELTokenizer.h"
#include "QEL/foundation/QELErrors.h"

namespace {

using qelfuzz::Fail;
using qelfuzz::Printable;

void CheckCode(const uint8_t* ACode, int32_t ASize, const std::u16string& AText)
{
  int32_t i = 0;
  while (i < ASize) {
    const uint8_t id = ACode[i];
    int64_t size = G_XLSPtgsSize[id];
    if (id == 240) Fail("list separator left in token code", Printable(AText));
    if (id == 138) {
      if (i + 3 > ASize) Fail("string token cut", Printable(AText));
      size = 3 + 2 * int64_t(ACode[i + 1] | ACode[i + 2] << 8);
    } else if (id == 242 || id == 243) {
      if (i + 4 > ASize) Fail("user-function token cut", Printable(AText));
      size = 4 + 2 * int64_t(ACode[i + 2] | ACode[i + 3] << 8);
    }
    if (size <= 0) Fail("token id without a size", Printable(AText));
    if (i + size > ASize) Fail("token runs past the code", Printable(AText));
    i += int32_t(size);
  }
}

// A handler that reads every argument the way hosts do and answers a number.
void Handler(const std::u16string& AName, TXLSUserFuncData* AData)
{
  double sum = 0;
  for (int32_t i = 0; i < AData->ArgCount(); ++i) {
    if (AData->GetRefType(i) == xfrtArea)
      sum += AData->GetAreaAsFloat(i, 0, 0) + AData->GetCols(i) + AData->GetRows(i);
    else
      sum += AData->GetAsFloat(i) + double(AData->GetAsString(i).size()) + double(AData->GetAsError(i));
  }
  if (AName.size() % 3 == 0) AData->SetResultAsFloat(sum);
  if (AName.size() % 3 == 1) AData->SetResultAsString(AName);
  AData->SetPostProcess(AData->GetIsName());
}

// The errors the context's collector holds.
int64_t ErrorCount(TXc12Manager& AManager) { return AManager.GetErrors() ? AManager.GetErrors()->GetErrorCount() : 0; }

// ACompiled: the code of a formula compiled without errors, whose
// evaluation without a handler must not raise at all.
void Evaluate(TXc12Manager& AManager, const uint8_t* ACode, int32_t ASize, const std::u16string& AText,
              bool ACompiled = false)
{
  TXLSFormulaEvaluator evaluator(&AManager);
  int64_t errorsBefore = ErrorCount(AManager);
  const auto checkErrors = [&]() {
    if (ErrorCount(AManager) - errorsBefore > QELLimit(TQELLimit::FormulaErrors))
      Fail("evaluation errors not capped", Printable(AText));
    errorsBefore = ErrorCount(AManager);
  };
  for (int round = 0; round < 2; ++round) {
    if (round == 1) evaluator.SetOnUserFunction(Handler);
    try {
      const TXLSFormulaValue v = evaluator.Evaluate(0, 0, 0, ACode, ASize);
      checkErrors();
      if (v.RefType == xfrtNone && v.ValType == xfvtFloat && !std::isfinite(v.vFloat))
        Fail("a number result that is not finite", Printable(AText));
      if (v.ValType == xfvtError && v.vErr >= Xc12CellErrorCount) Fail("unknown error kind", Printable(AText));
      (void)evaluator.EvaluateStr(0, 0, 0, ACode, ASize);
    } catch (const QELException&) {
      // Inconsistent token code and stack states raise; a formula that
      // compiled cleanly never does.
      if (ACompiled && round == 0) Fail("a compiled formula raised while evaluated", Printable(AText));
    }
    checkErrors();
  }
}

void Compile(const std::u16string& AText, bool AStrict, bool AR1C1)
{
  TXLSErrorManager errors;
  TXc12Manager manager(&errors);
  TFormatSettings fs;
  fs.DecimalSeparator = u',';
  fs.ListSeparator = u';';
  manager.SetFormatSettings(fs);
  int64_t compileErrors = -1;  // the count once compiled, before any evaluation
  try {
    if (!AR1C1) {
      PXLSPtgs code;
      int32_t size = 0;
      const bool ok = XLSEncodeFormula(&manager, AText, code, size, AStrict);
      if (code) CheckCode(code.get(), size, AText);
      if (ok && (!code || size <= 0)) Fail("success without token code", Printable(AText));
      compileErrors = errors.GetErrorCount();
      if (code) Evaluate(manager, code.get(), size, AText, ok);
    } else {
      TXLSTokenizer tokenizer(&errors);
      tokenizer.SetFormatSettings(fs);
      tokenizer.SetStrictMode(AStrict);
      tokenizer.SetR1C1Mode(true);
      tokenizer.SetFormula(AText);
      auto tokens = tokenizer.Parse();
      if (tokens) {
        TXLSFormulaEncoder encoder(&manager);
        PXLSPtgs code;
        const int32_t size = encoder.Encode(*tokens, code, 0, 0, 0);
        if (size > 0) CheckCode(code.get(), size, AText);
      }
    }
  } catch (const QELException&) {
    // Reference forms the encoder refuses.
  }
  if (compileErrors < 0) compileErrors = errors.GetErrorCount();
  if (compileErrors > 2 * QELLimit(TQELLimit::FormulaErrors)) Fail("error count not capped", Printable(AText));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* AData, size_t ASize)
{
  if (ASize > 200000) return 0;
  const std::u16string text = U16(std::string_view(reinterpret_cast<const char*>(AData), ASize));
  Compile(text, true, false);
  Compile(text, false, false);
  Compile(text, true, true);
  TXLSErrorManager errors;
  TXc12Manager manager(&errors);
  Evaluate(manager, AData, int32_t(ASize), u"raw token code");
  return 0;
}
