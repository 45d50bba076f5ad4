// Drawings inside a WordprocessingML run (w:drawing): the anchor and inline
// classes, the picture element pic:pic they carry (xpgQELWordDrawing_Gen.h,
// generated from schema/worddrawing.schema), the enumerations of anchor
// position and text wrapping, and their identifiers in the shared
// enumeration table.
#pragma once

#include "QEL/xml/xpgQELCommon.h"
#include "QEL/xml/xpgQELWordDrawing_Base.h"
#include "QEL/xml/xpgQELWordDrawing_Gen.h"
#include "QEL/xml/xpgQELWordDrawing_GenEnums.h"

namespace xpgQELWordDrawing {

// The shared identifier table (xpgQELCommon::G_XPG_Enums) with this unit's
// 32 identifiers ("stavUnassigned" 0 ... "strfhOutsideMargin" 7) added, once
// per process, on the first call (thread-safe; no static-initialisation
// order involved). The WordprocessingML part reader calls it before any
// reading, so xpgQELCommon::StrToEnum finds these identifiers from then on.
TXPGEnumTable& WordDrawingEnums();

}  // namespace xpgQELWordDrawing
