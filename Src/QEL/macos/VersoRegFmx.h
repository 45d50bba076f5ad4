// Palette registration of the macOS package: TVersoFmx, TQELPreviewFmx and
// TQELPrintFmx, in this order, on the page "QEL". They join the palette list
// (QEL/component/VersoRegVcl.h) and the component class table, so a form
// builder can make them by name. Registering again lists nothing twice.
#pragma once

namespace VersoRegFmx {
void Register();
}  // namespace VersoRegFmx

void VersoRegFmx_Initialization();
void VersoRegFmx_Finalization();
