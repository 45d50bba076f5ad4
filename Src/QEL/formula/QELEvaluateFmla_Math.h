// The math family of built-in functions: Math, trigonometry, rounding, sums and products over arguments, paired sums.
#pragma once

#include <span>

#include "QEL/formula/QELEvaluateFmla.h"

// The family's routines, by function name, for the dispatch.
std::span<const TXLSRoutineEntry> XLSMathRoutines();
