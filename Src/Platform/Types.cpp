/*
 * Supplies the fallback Assign, which always raises EConvertError with the class names of source
 * and target, both read from run-time type information.
 */
#include "Platform/Types.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <typeinfo>

#include "Platform/QELException.h"
#include "Platform/Strings.h"

namespace {

// The readable class name of an object ("TQELFoo"), "nil" for none.
std::u16string ClassNameOf(const TObject* AObject) {
  if (!AObject) return u"nil";
  const char* LMangled = typeid(*AObject).name();
  int LStatus = 0;
  // __cxa_demangle returns memory from malloc, so the pointer must release it with free, not
  // delete.
  std::unique_ptr<char, decltype(&std::free)> LName(
      abi::__cxa_demangle(LMangled, nullptr, nullptr, &LStatus), &std::free);
  return U16(LStatus == 0 && LName ? LName.get() : LMangled);
}

}  // namespace

void TPersistent::Assign(const TPersistent* ASource) {
  throw EConvertError(u"Cannot assign a " + ClassNameOf(ASource) + u" to a " + ClassNameOf(this));
}
