// The format readers and writers that this build does not have yet raise
// this, with a message that names the format, so a caller sees a clear
// failure instead of an empty document.
#pragma once

#include <string>

#include "Platform/QELException.h"

class EQELFormatNotAvailable : public QELException {
  using QELException::QELException;
};

// Raises EQELFormatNotAvailable("<AWhat> is not available in this build").
[[noreturn]] void QELFormatNotAvailable(const std::u16string& AWhat);
