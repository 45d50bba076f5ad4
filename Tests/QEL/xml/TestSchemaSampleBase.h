// Base header of the generator's test unit: the runtime names and the
// DrawingML types its generated classes use.
#pragma once

#include "QEL/xml/xpgQELDrawingCommon.h"

namespace schemasample {

using xpgQELCommon::TXPGAnyElements;
using xpgQELCommon::TXPGBase;
using xpgQELCommon::TXPGBaseObjectList;
using xpgQELCommon::TXPGDocBase;
using xpgQELCommon::xaAttributes;
using xpgQELCommon::xaElements;
using xpgQELCommon::xaRead;
using xpgQELDrawingCommon::ReadUnionTST_AdjCoordinate;
using xpgQELDrawingCommon::TST_AdjCoordinate;
using xpgQELDrawingCommon::WriteUnionTST_AdjCoordinate;

}  // namespace schemasample
