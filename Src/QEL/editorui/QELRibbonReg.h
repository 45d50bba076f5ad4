// Design-time registration of the ribbon: TQELRibbon on the palette page
// "QEL" (see QELWriterVclReg.h for the lists).
#pragma once

#include "Platform/Component.h"

namespace QELRibbonReg {
// Lists TQELRibbon on "QEL" and makes it creatable by name.
void Register();
// The factory registration uses (a host may put its own ribbon class in);
// an empty one lists the class by name only.
TComponentFactory& RibbonFactory();
}  // namespace QELRibbonReg
