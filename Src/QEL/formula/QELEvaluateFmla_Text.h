// The text family of built-in functions: lengths, cuts, case, search and
// replace, joining, VALUE, ROMAN, DOLLAR, FIXED, T, HYPERLINK, PHONETIC.
#pragma once

#include <span>

#include "QEL/formula/QELEvaluateFmla.h"

// The family's routines, by function name, for the dispatch.
std::span<const TXLSRoutineEntry> XLSTextRoutines();
