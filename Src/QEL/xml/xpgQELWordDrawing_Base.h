// Hand-written part of the drawing-anchor unit that its generated classes
// stand on: the runtime names and the DrawingML classes (picture fill,
// shape properties, non-visual properties, shape style) as this unit uses
// them.
#pragma once

#include "QEL/xml/xpgQELCommon.h"
#include "QEL/xml/xpgQELDrawingCommon.h"

namespace xpgQELWordDrawing {

using xpgQELCommon::TXpgAssigned;
using xpgQELCommon::TXpgAssigneds;
using xpgQELCommon::xaAttributes;
using xpgQELCommon::xaContent;
using xpgQELCommon::xaElements;
using xpgQELCommon::xaRead;
using xpgQELCommon::TXPGAnyElements;
using xpgQELCommon::TXPGBase;
using xpgQELCommon::TXPGBaseObjectList;
using xpgQELCommon::TXPGDocBase;
using xpgQELCommon::XPGIntNotSet;
using xpgQELCommon::XPGWriteChild;
using xpgQELDrawingCommon::XPGWriteAssigned;
using xpgQELDrawingCommon::XPGWriteRequired;

// Namespaces written on the picture frame of a drawing.
inline constexpr std::u16string_view cNsDrawingMain = u"http://schemas.openxmlformats.org/drawingml/2006/main";
inline constexpr std::u16string_view cNsDrawingPicture =
    u"http://schemas.openxmlformats.org/drawingml/2006/picture";

// Not-set offset of an anchor position (no posOffset).
inline constexpr int32_t cPosOffsetNotSet = 2147483647;

}  // namespace xpgQELWordDrawing
