// The DrawingML unit: enumerations (xpgQELDrawingCommon_GenEnums.h), the
// runtime pieces this unit uses (xpgQELDrawingCommon_Base.h) and the schema
// classes generated from Src/QEL/xml/schema/*.schema
// (xpgQELDrawingCommon_Gen*.h: colours, fills and effects, lines, paths,
// text, geometry, 3-D, shape properties, text bodies, non-visual properties
// and shape styles, themes), all in namespace xpgQELDrawingCommon.
#pragma once

#include "QEL/xml/xpgQELDrawingCommon_Base.h"
#include "QEL/xml/xpgQELDrawingCommon_Gen.h"
#include "QEL/xml/xpgQELDrawingCommon_GenFills.h"
#include "QEL/xml/xpgQELDrawingCommon_GenLines.h"
#include "QEL/xml/xpgQELDrawingCommon_GenPaths.h"
#include "QEL/xml/xpgQELDrawingCommon_GenGeometry.h"
#include "QEL/xml/xpgQELDrawingCommon_Gen3D.h"
#include "QEL/xml/xpgQELDrawingCommon_GenShapes.h"
#include "QEL/xml/xpgQELDrawingCommon_GenTextBody.h"
#include "QEL/xml/xpgQELDrawingCommon_GenNonVisual.h"
#include "QEL/xml/xpgQELDrawingCommon_GenTheme.h"
#include "QEL/xml/xpgQELDrawingCommon_GenText.h"
#include "QEL/xml/xpgQELDrawingCommon_GenEnums.h"
