/*
 * Turns the name of a format into the exception that reports it.
 */
#include "QEL/formats/QELFormatsNotAvailable.h"

void QELFormatNotAvailable(const std::u16string& AWhat)
{
  throw EQELFormatNotAvailable(AWhat + u" is not available in this build");
}
