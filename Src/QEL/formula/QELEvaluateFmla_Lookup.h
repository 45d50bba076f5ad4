// The lookup and reference family of built-in functions: CHOOSE, VLOOKUP,
// HLOOKUP, MATCH, ADDRESS, ROWS, COLUMNS, AREAS.
#pragma once

#include <span>

#include "QEL/formula/QELEvaluateFmla.h"

// The family's routines, by function name, for the dispatch.
std::span<const TXLSRoutineEntry> XLSLookupRoutines();
