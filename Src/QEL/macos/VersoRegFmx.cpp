/*
 * Offers the package's three component classes to the class table and the palette list, sending
 * the table just the classes it cannot yet find.
 */
#include "QEL/macos/VersoRegFmx.h"

#include <string>
#include <vector>

#include "Platform/Component.h"
#include "QEL/component/VersoRegVcl.h"
#include "QEL/macos/QELPreviewFmx.h"
#include "QEL/macos/VersoFmx.h"

namespace VersoRegFmx {

void Register()
{
  const std::vector<TComponentClassEntry> all = {ComponentClass<TVersoFmx>(u"TVersoFmx"),
                                                 ComponentClass<TQELPreviewFmx>(u"TQELPreviewFmx"),
                                                 ComponentClass<TQELPrintFmx>(u"TQELPrintFmx")};
  std::vector<TComponentClassEntry> fresh;
  std::vector<std::u16string> names;
  for (const TComponentClassEntry& e : all) {
    names.push_back(e.ClassName);
    // A second call finds all three names, so fresh stays empty and RegisterComponents is skipped.
    if (!FindComponentClass(e.ClassName)) fresh.push_back(e);
  }
  if (!fresh.empty()) RegisterComponents(u"QEL", fresh);
  // The palette receives the full name list on each call, known classes included.
  QELPaletteRegister(u"QEL", names);
}

}  // namespace VersoRegFmx

void VersoRegFmx_Initialization() {}

void VersoRegFmx_Finalization() {}
