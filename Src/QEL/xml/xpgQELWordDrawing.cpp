#include "QEL/xml/xpgQELWordDrawing.h"

namespace xpgQELWordDrawing {

TXPGEnumTable& WordDrawingEnums() {
  // A function-local static: registered exactly once, after the shared
  // table exists (G_XPG_Enums creates and first fills it on its own first use).
  static TXPGEnumTable& table = [] () -> TXPGEnumTable& {
    TXPGEnumTable& t = xpgQELCommon::G_XPG_Enums();
    RegisterWordDrawingEnums(t);
    return t;
  }();
  return table;
}

}  // namespace xpgQELWordDrawing
