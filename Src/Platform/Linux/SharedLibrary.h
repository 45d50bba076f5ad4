// System libraries opened on first use.
//
// A few outside libraries serve one feature each that many runs never use:
// compound files (libgsf), TIFF, JPEG and GIF pictures (libtiff,
// libturbojpeg, giflib),
// SQLite data sets (libsqlite3). Linked in, each would be loaded, with
// everything it pulls in, at the start of every program built on this
// library, whether the feature runs or not; for a short-lived program that
// loading costs more than its work. So they are not linked: the feature's
// code calls them through a table of function pointers that is filled the
// first time the feature runs.
//
// Promises: the library is opened once per process (dlopen with RTLD_NOW |
// RTLD_LOCAL, by its run-time name), thread safe; every function of a table
// is resolved before the table is handed out; a library or a function that
// can't be found raises ESharedLibraryError naming it and the Debian package
// that installs it, never a crash. An opened library stays open for the life
// of the process (its functions may be in use anywhere).
//
// A table is declared from one list of function names (an "X" list), so
// each name is written once:
//
//   #define QEL_FOO_FUNCTIONS(X) X(foo_open) X(foo_close)
//   struct TFooApi { QEL_FOO_FUNCTIONS(QEL_SHARED_LIBRARY_FIELD) };
//   const TFooApi& Foo() {
//     static TSharedLibraryApi<TFooApi> api("libfoo.so.1", "libfoo1", [](TSharedLibrary& ALib, TFooApi& AApi) {
//       QEL_FOO_FUNCTIONS(QEL_SHARED_LIBRARY_BIND)
//     });
//     return api.Get();
//   }
//   Foo().foo_open(...);
//
// The library's own header still declares the functions (their types come
// from it); only the linking is left out.
#pragma once

#include <mutex>
#include <string>

#include "Platform/QELException.h"

// A library or one of its functions that can't be loaded.
class ESharedLibraryError : public QELException {
  using QELException::QELException;
};

// One shared library, opened on the first call that needs it.
class TSharedLibrary {
 public:
  // ASoname: the run-time name (e.g. "libtiff.so.6", not the development
  // symlink); APackage: the Debian package that installs it, for messages.
  // Both must outlive the object (string literals).
  TSharedLibrary(const char* ASoname, const char* APackage) noexcept;
  ~TSharedLibrary() = default;  // never closes: see above
  TSharedLibrary(const TSharedLibrary&) = delete;
  TSharedLibrary& operator=(const TSharedLibrary&) = delete;

  // Opens the library unless it is open. Raises ESharedLibraryError when it
  // can't be opened (a later call tries again).
  void Open();
  // The address of the function AName (opening the library first). Raises
  // ESharedLibraryError when the library has no such symbol.
  void* Symbol(const char* AName);
  // Symbol() as a typed function pointer.
  template <typename TFunction>
  void Bind(TFunction& AFunction, const char* AName) {
    AFunction = reinterpret_cast<TFunction>(Symbol(AName));
  }

  const char* GetSoname() const { return FSoname; }
  const char* GetPackage() const { return FPackage; }
  bool GetLoaded() const;

 private:
  const char* FSoname;
  const char* FPackage;
  mutable std::mutex FLock;
  void* FHandle = nullptr;
};

// A table of typed function pointers (TApi, a struct of pointers starting
// out null) filled from one library on first use by ABind. Get() hands the
// table out only once ABind has resolved every function; when it fails, the
// error propagates and the next Get() tries again.
template <typename TApi>
class TSharedLibraryApi {
 public:
  using TBinder = void (*)(TSharedLibrary& ALib, TApi& AApi);

  TSharedLibraryApi(const char* ASoname, const char* APackage, TBinder ABind) noexcept
      : FLibrary(ASoname, APackage), FBind(ABind) {}
  TSharedLibraryApi(const TSharedLibraryApi&) = delete;
  TSharedLibraryApi& operator=(const TSharedLibraryApi&) = delete;

  const TApi& Get() {
    std::call_once(FOnce, [this] {
      TApi api{};
      FBind(FLibrary, api);
      FApi = api;
    });
    return FApi;
  }
  // Get() for a feature whose callers expect its own error class: the
  // failure is raised as TError with the same message.
  template <typename TError>
  const TApi& GetAs() {
    try {
      return Get();
    } catch (const ESharedLibraryError& E) {
      throw TError(E.Message());
    }
  }
  TSharedLibrary& GetLibrary() { return FLibrary; }

 private:
  TSharedLibrary FLibrary;
  TBinder FBind;
  std::once_flag FOnce;
  TApi FApi{};
};

// The two halves of an X list: a table member typed from the library's own
// declaration, and its binding inside a binder taking (ALib, AApi).
#define QEL_SHARED_LIBRARY_FIELD(F) decltype(&::F) F = nullptr;
#define QEL_SHARED_LIBRARY_BIND(F) ALib.Bind(AApi.F, #F);
