// Design-time registration of the editor package.
//
// There is no visual form designer on this platform: registration builds
// the lists a tool reads instead, palette pages with their component
// classes and action categories with their action classes, each in the
// order registered. A class registered again on the same page (or in the
// same category) is listed once. The shared library exports both lists
// through one function, QELWriterVclRegistration, which runs the
// package's registration routines the first time it is called.
//
// Registering a class also makes it creatable by class name for form
// descriptions (the platform's component tables), unless a class of that
// name is known already; the palette classes of the document layer are
// listed by name only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Platform/Component.h"

struct TQELRegEntry {
  const char16_t* Group;      // palette page or action category
  const char16_t* ClassName;
};

struct TQELRegTable {
  int32_t PageCount;
  const TQELRegEntry* Pages;     // palette page → class, in order
  int32_t ActionCount;
  const TQELRegEntry* Actions;   // action category → class, in order
};

// Adds classes to a palette page; an entry with a factory is also made
// creatable by name. Classes already on the page are skipped.
void QELRegisterPalette(const std::u16string& APage, const std::vector<TComponentClassEntry>& AClasses);
// Adds action classes to a category (same rules).
void QELRegisterActionClasses(const std::u16string& ACategory, const std::vector<TComponentClassEntry>& AClasses);
// The class names on a page / in a category, in registration order.
std::vector<std::u16string> QELRegisteredPalette(const std::u16string& APage);
std::vector<std::u16string> QELRegisteredActionClasses(const std::u16string& ACategory);
// Every palette page, in order of first registration.
std::vector<std::u16string> QELRegisteredPalettePages();
// Empties both lists (a designer unloading the package; tests). The
// platform's class tables keep their factories.
void QELRegistrationClear();

// The 71 editor actions in their registration order.
const std::vector<TComponentClassEntry>& QELAllActionClasses();

namespace QELWriterVclReg {
// "QEL": TQELReportVcl, TQELPreviewVcl, TQELPrintVcl, TQELWriter, then
// TVersoVcl, the same four again and TQELActionList; "QEL Controls": the
// five picker controls; "QEL Actions": the 71 actions.
void Register();
}  // namespace QELWriterVclReg

extern "C" {
// Runs QELWriterVclReg::Register and QELRibbonReg::Register once (until
// QELRegistrationClear), then answers both lists; valid until the next
// registration or clear.
const TQELRegTable* QELWriterVclRegistration();
}
