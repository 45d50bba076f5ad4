// The statistics family of built-in functions: counts, averages,
// extremes, middle and most frequent values, deviations, variances and
// shape measures, the Fisher transformation.
#pragma once

#include <span>

#include "QEL/formula/QELEvaluateFmla.h"

// The family's routines, by function name, for the dispatch.
std::span<const TXLSRoutineEntry> XLSStatsRoutines();
