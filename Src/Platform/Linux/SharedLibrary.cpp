/*
 * Loads a shared library on demand and looks up functions in it, turning loader failures into
 * exceptions; the handle is set once under a lock and then kept.
 */
#include "Platform/Linux/SharedLibrary.h"

#include <dlfcn.h>

#include "Platform/Strings.h"

namespace {

// The loader's own text of its last failure on this thread (never null).
std::string SharedLibraryReason()
{
  const char* e = dlerror();
  return e && *e ? std::string(e) : std::string("unknown reason");
}

}  // namespace

TSharedLibrary::TSharedLibrary(const char* ASoname, const char* APackage) noexcept
    : FSoname(ASoname), FPackage(APackage)
{
}

void TSharedLibrary::Open()
{
  std::lock_guard<std::mutex> guard(FLock);
  // The handle is stored only after dlopen succeeds, so a failed attempt leaves it null.
  if (FHandle) return;
  dlerror();  // clear an older failure
  void* h = dlopen(FSoname, RTLD_NOW | RTLD_LOCAL);
  if (!h)
    throw ESharedLibraryError(U16(std::string("Cannot load the system library ") + FSoname +
                                  " (install the Debian package " + FPackage + "): " + SharedLibraryReason()));
  FHandle = h;
}

void* TSharedLibrary::Symbol(const char* AName)
{
  // Must run before the lock is taken here: Open locks the same mutex, which is not recursive.
  Open();
  std::lock_guard<std::mutex> guard(FLock);
  dlerror();
  void* p = dlsym(FHandle, AName);
  if (!p)
    throw ESharedLibraryError(U16(std::string("The system library ") + FSoname + " has no function " + AName +
                                  " (the Debian package " + FPackage + " is too old or damaged)"));
  return p;
}

bool TSharedLibrary::GetLoaded() const
{
  std::lock_guard<std::mutex> guard(FLock);
  return FHandle != nullptr;
}
