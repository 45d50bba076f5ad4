// Design-time palette registration of the document packages.
//
// There is no visual form designer on this platform, so registration
// builds a palette list that tools read: page and class name in the order
// registered. A class registered again on the same page is listed once.
// The shared library exports the list through one function,
// QELGetPaletteTable.
//
// VersoRegVcl::Register puts the document package's five components on the
// page "QEL": TQELReportVcl, TQELPreviewVcl, TQELPrintVcl, TVersoVcl and
// TQELWritePDF. It lists names only, so the component layer needs neither
// the back end nor PDF output to be linked.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct TQELPaletteEntry {
  const char16_t* Page;
  const char16_t* ClassName;
};

struct TQELPaletteTable {
  int32_t Count;
  const TQELPaletteEntry* Entries;
};

// Adds the classes to APage, skipping those already listed on that page.
void QELPaletteRegister(const std::u16string& APage, const std::vector<std::u16string>& AClassNames);
// The class names on APage, in registration order.
std::vector<std::u16string> QELPaletteClasses(const std::u16string& APage);
// Every page that holds a class, in order of first registration.
std::vector<std::u16string> QELPalettePages();
// Empties the list (tests, a designer unloading every package).
void QELPaletteClear();

extern "C" {
// The whole list; valid until the next registration or QELPaletteClear.
const TQELPaletteTable* QELGetPaletteTable();
}

namespace VersoRegVcl {
void Register();
}  // namespace VersoRegVcl
