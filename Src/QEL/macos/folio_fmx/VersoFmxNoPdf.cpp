// Linked into the macOS deliverable only, which carries no PDF output layer:
// the document component's PDF output there is refused with a clear error.
// On macOS a host makes PDF by printing (TQELPrintFmx).
#include <string>

#include "Platform/QELException.h"
#include "Platform/Streams.h"
#include "QEL/component/QELVerso.h"

void QELVersoWritePDF(TQELLogDocEditor*, TStream&)
{
  throw QELException(u"Do not know how to write this file.");
}

void QELVersoWritePDFFile(TQELLogDocEditor*, const std::u16string&, bool, const std::u16string&, const std::u16string&,
                          TQELPdfEncryptionPermissions)
{
  throw QELException(u"Do not know how to write this file.");
}
