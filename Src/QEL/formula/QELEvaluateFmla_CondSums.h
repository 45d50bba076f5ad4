// The conditional sums of the built-in functions: SUMIF and SUMPRODUCT.
#pragma once

#include <span>

#include "QEL/formula/QELEvaluateFmla.h"

// The family's routines, by function name, for the dispatch.
std::span<const TXLSRoutineEntry> XLSCondSumRoutines();
