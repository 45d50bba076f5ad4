// The date and time family of built-in functions: DATE, TIME, the parts of
// a serial, WEEKDAY, NOW, TODAY, DATEVALUE, TIMEVALUE, EOMONTH, DAYS360,
// WORKDAY, NETWORKDAYS, YEARFRAC.
#pragma once

#include <span>

#include "QEL/formula/QELEvaluateFmla.h"

// The family's routines, by function name, for the dispatch.
std::span<const TXLSRoutineEntry> XLSDateRoutines();
