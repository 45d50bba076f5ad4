// The finance family of built-in functions: annuities (PV, FV, PMT, NPER,
// IPMT, PPMT, ISPMT), cash-flow values and returns (NPV, IRR, MIRR) and
// depreciation (SLN, SYD, DB, DDB, VDB).
#pragma once

#include <span>

#include "QEL/formula/QELEvaluateFmla.h"

// The family's routines, by function name, for the dispatch.
std::span<const TXLSRoutineEntry> XLSFinanceRoutines();
