#include "QEL/formats/QELWriteRTF.h"

#include "QEL/formats/QELFormatsNotAvailable.h"

void TQELWriteRTF::SaveToStream(TStream& /*AStream*/, TQELLogSelection* /*ASelection*/)
{
  (void)FDoc;
  QELFormatNotAvailable(u"Writing RTF");
}
