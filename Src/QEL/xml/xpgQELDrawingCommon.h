// The DrawingML unit: enumerations (xpgQELDrawingCommon_GenEnums.h), the
// runtime pieces this unit uses (xpgQELDrawingCommon_Base.h) and the schema
// classes generated from Src/QEL/xml/schema/*.schema
// (xpgQELDrawingCommon_Gen.h), all in namespace xpgQELDrawingCommon.
#pragma once

#include "QEL/xml/xpgQELDrawingCommon_Base.h"
#include "QEL/xml/xpgQELDrawingCommon_Gen.h"
#include "QEL/xml/xpgQELDrawingCommon_GenEnums.h"
