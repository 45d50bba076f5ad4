// Token code: the compiled form of a formula, a byte string in postfix
// order whose length travels beside it (the format is the formula engine's).
// The encoder produces it; formula fields and report formulas keep it and
// hand it to the evaluator.
#pragma once

#include <cstdint>
#include <memory>

// An owned block of token code. Whoever holds it frees it (a formula field
// when its code is replaced or the field is freed); the size in bytes is
// kept beside it.
using PXLSPtgs = std::unique_ptr<uint8_t[]>;

// A new block holding a copy of ASize bytes at APtgs (nil for ASize <= 0 or
// nil APtgs).
PXLSPtgs XLSCopyPtgs(const uint8_t* APtgs, int32_t ASize);
