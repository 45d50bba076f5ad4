// Helpers the function families share: pushing a number that must be
// finite, the family routine lists, and the text length every text result
// is held to.
#pragma once

#include <cmath>
#include <string>

#include "QEL/formula/QELEvaluateFmla.h"

// The longest text a function may produce; a longer one is #VALUE!. Known
// before building, so a formula can never make the engine allocate more.
inline constexpr size_t XLSMaxTextResult = 32767;

// Pushes ANumber, or #NUM! when it is NaN or infinite: no such value ever
// leaves a function.
inline void XLSPushNumber(TValueStack& AStack, double ANumber)
{
  if (std::isfinite(ANumber))
    AStack.Push(ANumber);
  else
    AStack.Push(errNum);
}

// Pushes AText, or #VALUE! when it is longer than XLSMaxTextResult.
inline void XLSPushText(TValueStack& AStack, const std::u16string& AText)
{
  if (AText.size() > XLSMaxTextResult)
    AStack.Push(errValue);
  else
    AStack.Push(AText);
}

// AValue snapped to the nearest whole number when it lies within a few
// units of the last place of it, so that 0.29*100 counts as 29 before a
// floor, ceiling or truncation.
inline double XLSApproxWhole(double AValue)
{
  const double LNear = std::nearbyint(AValue);
  if (LNear != AValue && std::fabs(AValue - LNear) <= std::fabs(LNear) * 4e-15) return LNear;
  return AValue;
}
