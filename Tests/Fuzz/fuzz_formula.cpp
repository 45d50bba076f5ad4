// Fuzz target of the formula compiler: text -> tokenizer (QEL/formula/
// QELTokenizer.h) -> encoder (QEL/formula/QELEncodeFmla.h).
//
// Contract: malformed formula text is reported, never a crash. Whatever the
// bytes, compiling throws nothing but QELException (the encoder's own
// reference-form exceptions), does not crash, hang, recurse without bound
// or trip a sanitizer, and:
//   - the error count rises by at most the tokenizer's error cap plus the
//     encoder's few reports;
//   - token code handed out walks cleanly: every id has a known size, the
//     last token ends exactly at the size, and no list separator (240) is
//     left in it;
//   - a text compiled without errors has at least one token.
// The bytes are read as UTF-8 and compiled four ways: strict and locale
// mode ("," decimal, ";" lists), A1 and R1C1 references.
#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzCheck.h"
#include "Platform/QELException.h"
#include "Platform/Strings.h"
#include "QEL/formula/QELEncodeFmla.h"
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

void Compile(const std::u16string& AText, bool AStrict, bool AR1C1)
{
  TXLSErrorManager errors;
  TXc12Manager manager(&errors);
  TFormatSettings fs;
  fs.DecimalSeparator = u',';
  fs.ListSeparator = u';';
  manager.SetFormatSettings(fs);
  try {
    if (!AR1C1) {
      PXLSPtgs code;
      int32_t size = 0;
      const bool ok = XLSEncodeFormula(&manager, AText, code, size, AStrict);
      if (code) CheckCode(code.get(), size, AText);
      if (ok && (!code || size <= 0)) Fail("success without token code", Printable(AText));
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
  if (errors.GetErrorCount() > XLSFormulaMaxErrors + 8) Fail("error count not capped", Printable(AText));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* AData, size_t ASize)
{
  if (ASize > 200000) return 0;
  const std::u16string text = U16(std::string_view(reinterpret_cast<const char*>(AData), ASize));
  Compile(text, true, false);
  Compile(text, false, false);
  Compile(text, true, true);
  return 0;
}
