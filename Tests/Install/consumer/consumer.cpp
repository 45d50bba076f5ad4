// Builds a one-paragraph document from plain text through the installed
// headers and shared library and prints its text back.
#include <cstdio>
#include <exception>

#include "Platform/Streams.h"
#include "Platform/Strings.h"
#include "QEL/document/QELImportText.h"
#include "QEL/document/QELLogDocEditor.h"
#include "QEL/foundation/QELErrors.h"
#include "QEL/windows/QELPlatform_Linux.h"

int main()
{
  try {
    QELInstallLinuxBackend();
    TQELErrorManager errors;
    TQELLogDocEditor doc(aldtMain, &errors, nullptr);
    TMemoryStream text;
    const char bytes[] = "\xEF\xBB\xBFHello from an installed QEL";
    text.Write(bytes, sizeof(bytes) - 1);
    text.SetPosition(0);
    TQELImportText importer(&doc);
    importer.LoadFromStream(text, false);
    std::printf("%s\n", U8(doc.GetFileText()).c_str());
    QELRemoveLinuxBackend();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "consumer: %s\n", e.what());
    return 1;
  }
  return 0;
}
