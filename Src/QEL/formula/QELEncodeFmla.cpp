#include "QEL/formula/QELEncodeFmla.h"

#include <cstring>

PXLSPtgs XLSCopyPtgs(const uint8_t* APtgs, int32_t ASize)
{
  if (!APtgs || ASize <= 0) return nullptr;
  PXLSPtgs copy(new uint8_t[size_t(ASize)]);
  std::memcpy(copy.get(), APtgs, size_t(ASize));
  return copy;
}
