/*
 * Lists the ribbon class on a palette page, using a factory that lives in a replaceable static
 * until registration reads it.
 */
#include "QEL/editorui/QELRibbonReg.h"

#include "QEL/editorui/QELRibbon.h"
#include "QEL/editorui/QELWriterVclReg.h"

namespace QELRibbonReg {

TComponentFactory& RibbonFactory()
{
  static TComponentFactory factory = ComponentClass<TQELRibbon>(u"TQELRibbon").Create;
  return factory;
}

void Register() { QELRegisterPalette(u"QEL", {TComponentClassEntry{u"TQELRibbon", RibbonFactory()}}); }

}  // namespace QELRibbonReg
