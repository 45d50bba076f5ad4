// The logic family of built-in functions: IF, AND, OR, NOT, the IS… tests, N, ERROR.TYPE, TYPE, INFO, IFERROR.
#pragma once

#include <span>

#include "QEL/formula/QELEvaluateFmla.h"

// The family's routines, by function name, for the dispatch.
std::span<const TXLSRoutineEntry> XLSLogicRoutines();
