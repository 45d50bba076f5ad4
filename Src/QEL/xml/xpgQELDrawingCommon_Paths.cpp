// Hand-written members of the DrawingML path command classes (described
// in schema/drawing_paths.schema).
#include "QEL/xml/xpgQELDrawingCommon.h"

namespace xpgQELDrawingCommon {

using namespace xpgQELCommon;

// ---- Paths -----------------------------------------------------------------------

int32_t TCT_Path2DClose::CheckAssigned() { return XPGCountPresent(*this, 0, 0); }

}  // namespace xpgQELDrawingCommon
