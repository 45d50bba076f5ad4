#include "QEL/formats/QELReadHTML.h"

#include "QEL/formats/QELFormatsNotAvailable.h"

void TQELReadHTML::LoadFromFile(const std::u16string& /*AFilename*/) { QELFormatNotAvailable(u"Reading HTML"); }

void TQELReadHTML::LoadFromFile(const std::u16string& /*AFilename*/, TQELLogParas* /*AParas*/)
{
  QELFormatNotAvailable(u"Reading HTML");
}

void TQELReadHTML::LoadFromStream(TStream& /*AStream*/, bool /*AAppend*/) { QELFormatNotAvailable(u"Reading HTML"); }

void TQELReadHTML::LoadFromStream(TStream& /*AStream*/, TQELLogParas* /*AParas*/, bool /*AAppend*/)
{
  QELFormatNotAvailable(u"Reading HTML");
}
