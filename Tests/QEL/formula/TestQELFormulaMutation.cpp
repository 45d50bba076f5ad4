// A deterministic mutation loop over formula texts: every mutant compiles
// without anything but QELException leaving, the token code handed out
// walks cleanly, and evaluating it (with a user-function handler) gives a
// value or raises QELException. (The libFuzzer target Tests/Fuzz/fuzz_formula.cpp does the
// same with coverage guidance.)
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <string>

#include "Platform/QELException.h"
#include "Platform/Strings.h"
#include "QEL/formula/QELEncodeFmla.h"
#include "QEL/formula/QELEvaluateFmla.h"
#include "QEL/formula/QELFormulaTypes.h"
#include "QEL/formula/QELTabulon.h"
#include "QEL/foundation/QELErrors.h"

namespace {

// True when the code is a clean sequence of tokens of known sizes.
bool MutWalks(const uint8_t* ACode, int32_t ASize)
{
  int64_t i = 0;
  while (i < ASize) {
    const uint8_t id = ACode[i];
    int64_t size = G_XLSPtgsSize[id];
    if (id == 240) return false;
    if (id == 138 && i + 3 <= ASize) size = 3 + 2 * int64_t(ACode[i + 1] | ACode[i + 2] << 8);
    if ((id == 242 || id == 243) && i + 4 <= ASize) size = 4 + 2 * int64_t(ACode[i + 2] | ACode[i + 3] << 8);
    if (size <= 0 || i + size > ASize) return false;
    i += size;
  }
  return true;
}

}  // namespace

TEST(FormulaMutation, MutantsCompileSafely)
{
  const std::u16string seeds[] = {
      u"1+2*3",        u"(1+2)*3",          u"-2^2",           u"SUM(1,2,A1:B2)", u"IF(A1,,2)",
      u"{1,2;3,4}",    u"'My Sheet'!A1",    u"[B]S1:S2!A1",    u"Table1[#All]",   u"\"a\"\"b\"&1",
      u"1 + 2 % ",     u"MyFunc(1, ,2)",    u"Sheet1!Total",   u"A:B 2:3",        u"1E5-.5",
  };
  const char16_t alphabet[] = u"()+-*/^&=<>:;,!$'\"{}[]#% .E0123456789ABCRSTUabcxyz\u00e9\u201C\t\n";
  std::mt19937 rng(12345);
  int compiled = 0;
  int evaluated = 0;
  for (int round = 0; round < 4000; ++round) {
    std::u16string text = seeds[rng() % std::size(seeds)];
    const int edits = 1 + int(rng() % 6);
    for (int e = 0; e < edits; ++e) {
      const size_t pos = text.empty() ? 0 : rng() % (text.size() + 1);
      const char16_t c = alphabet[rng() % (std::size(alphabet) - 1)];
      switch (rng() % 4) {
        case 0: text.insert(pos, 1, c); break;
        case 1:
          if (pos < text.size()) text.erase(pos, 1);
          break;
        case 2:
          if (pos < text.size()) text[pos] = c;
          break;
        default: {  // splice a piece of another seed
          const std::u16string& other = seeds[rng() % std::size(seeds)];
          const size_t from = rng() % other.size();
          text.insert(pos, other.substr(from, 1 + rng() % 6));
          break;
        }
      }
    }
    TXLSErrorManager errors;
    TXc12Manager manager(&errors);
    PXLSPtgs code;
    int32_t size = 0;
    try {
      const bool ok = XLSEncodeFormula(&manager, text, code, size, rng() % 2 == 0);
      if (ok) ++compiled;
      if (code) {
        ASSERT_TRUE(MutWalks(code.get(), size)) << U8(text);
        TXLSFormulaEvaluator evaluator(&manager);
        if (round % 2) {
          evaluator.SetOnUserFunction([](const std::u16string&, TXLSUserFuncData* d) {
            if (d->ArgCount() > 0 && d->GetRefType(0) != xfrtArea) d->SetResultAsFloat(d->GetAsFloat(0));
          });
        }
        try {
          const TXLSFormulaValue v = evaluator.Evaluate(0, 0, 0, code.get(), size);
          ASSERT_FALSE(v.ValType == xfvtFloat && !std::isfinite(v.vFloat)) << U8(text);
          if (v.ValType == xfvtFloat || v.ValType == xfvtError) ++evaluated;
        } catch (const QELException&) {
          // Code with missing operands raises.
        }
      }
      ASSERT_FALSE(ok && !code) << U8(text);
    } catch (const QELException&) {
      // Reference forms the encoder refuses.
    }
  }
  EXPECT_GT(compiled, 200);  // the loop is not only feeding garbage
  EXPECT_GT(evaluated, 200);
}
