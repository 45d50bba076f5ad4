// The document component's PDF output (QEL/component/QELVerso.h): kept in
// the PDF layer, so that the component layer links without it.
#include <string>

#include "PDF/QELWritePDF.h"
#include "Platform/Streams.h"
#include "QEL/component/QELVerso.h"

void QELVersoWritePDF(TQELLogDocEditor* ADoc, TStream& AStream)
{
  TQELWritePDF writer(nullptr);
  writer.SetDocument(ADoc);
  writer.SaveToStream(AStream);
}

void QELVersoWritePDFFile(TQELLogDocEditor* ADoc, const std::u16string& AFilename, bool APDFA,
                          const std::u16string& AOpenPassword, const std::u16string& APermissionsPassword,
                          TQELPdfEncryptionPermissions APermissions)
{
  TQELWritePDF writer(nullptr, APDFA, AOpenPassword, APermissionsPassword, APermissions);
  writer.SetDocument(ADoc);
  writer.SaveToFile(AFilename);
}
