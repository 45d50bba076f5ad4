#include "QEL/formats/QELReadRTF.h"

#include "QEL/formats/QELFormatsNotAvailable.h"

void TQELReadRTF::LoadFromFile(const std::u16string& /*AFilename*/) { QELFormatNotAvailable(u"Reading RTF"); }

void TQELReadRTF::LoadFromFile(const std::u16string& /*AFilename*/, TQELLogParas* /*AParas*/)
{
  QELFormatNotAvailable(u"Reading RTF");
}

void TQELReadRTF::LoadFromStream(TStream& AStream, bool /*AAppend*/) { LoadFromStream(AStream, nullptr, false); }

void TQELReadRTF::LoadFromStream(TStream& /*AStream*/, TQELLogParas* /*AParas*/, bool /*AAppend*/)
{
  QELFormatNotAvailable(u"Reading RTF");
}
