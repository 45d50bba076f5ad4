// System libraries opened on first use: the loader's promises (a clear
// error naming the library and its package, never a crash; one table for
// all threads) and the point of it: our programs and shared libraries no
// longer load libgsf, libtiff, libturbojpeg and libsqlite3 at start-up.
// Loading through each real table is exercised by the compound file, image
// codec and SQLite tests.
#include <gtest/gtest.h>

#include <unistd.h>
#include <zlib.h>

#include <climits>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "Platform/Linux/SharedLibrary.h"
#include "TestSupport.h"

namespace {

// zlib is linked into every test program anyway, so the table's answer can
// be compared with a direct call.
#define LAZY_Z_FUNCTIONS(X) X(zlibVersion) X(crc32)
struct TLazyZApi {
  LAZY_Z_FUNCTIONS(QEL_SHARED_LIBRARY_FIELD)
};
void LazyBindZ(TSharedLibrary& ALib, TLazyZApi& AApi)
{
  LAZY_Z_FUNCTIONS(QEL_SHARED_LIBRARY_BIND)
}

// A table whose second function the library doesn't have.
struct TLazyBrokenApi {
  decltype(&::zlibVersion) zlibVersion = nullptr;
  decltype(&::zlibVersion) Missing = nullptr;
};
void LazyBindBroken(TSharedLibrary& ALib, TLazyBrokenApi& AApi)
{
  ALib.Bind(AApi.zlibVersion, "zlibVersion");
  ALib.Bind(AApi.Missing, "qel_no_such_function");
}

// The message of the ESharedLibraryError that AAction raises (empty, and a
// test failure, when it raises none).
template <typename TAction>
std::string LazyErrorOf(TAction AAction)
{
  try {
    AAction();
  } catch (const ESharedLibraryError& E) {
    return E.what();
  }
  ADD_FAILURE() << "no ESharedLibraryError";
  return {};
}

// This test program (<build>/Tests/<program>); empty when unknown.
std::filesystem::path LazySelf()
{
  char self[PATH_MAX] = {};
  const ssize_t n = readlink("/proc/self/exe", self, sizeof(self) - 1);
  return std::string(self, n > 0 ? size_t(n) : 0);
}

const char* const kLazyLibraries[] = {"libgsf-1", "libtiff", "libturbojpeg", "libsqlite3"};

}  // namespace

TEST(SharedLibrary, TableResolvesEveryFunctionOnFirstUse)
{
  TSharedLibraryApi<TLazyZApi> api("libz.so.1", "zlib1g", LazyBindZ);
  EXPECT_FALSE(api.GetLibrary().GetLoaded());
  const TLazyZApi& z = api.Get();
  EXPECT_TRUE(api.GetLibrary().GetLoaded());
  ASSERT_NE(z.zlibVersion, nullptr);
  ASSERT_NE(z.crc32, nullptr);
  EXPECT_STREQ(z.zlibVersion(), zlibVersion());
  const Bytef data[] = {'a', 'b', 'c'};
  EXPECT_EQ(z.crc32(0, data, 3), 0x352441C2u);
  EXPECT_EQ(&api.Get(), &z);
}

TEST(SharedLibrary, FailuresNameTheLibraryAndItsPackageAndLeaveNothingHalfDone)
{
  {
    TSharedLibraryApi<TLazyZApi> api("libqel-not-installed.so.7", "qel-missing-package", LazyBindZ);
    for (int attempt = 0; attempt < 2; ++attempt) {  // a later call tries again, and fails the same way
      const std::string msg = LazyErrorOf([&] { api.Get(); });
      EXPECT_NE(msg.find("libqel-not-installed.so.7"), std::string::npos) << msg;
      EXPECT_NE(msg.find("qel-missing-package"), std::string::npos) << msg;
    }
    EXPECT_FALSE(api.GetLibrary().GetLoaded());
    // A feature whose callers expect their own error class gets it, with
    // the same message.
    try {
      api.GetAs<EConvertError>();
      ADD_FAILURE() << "no EConvertError";
    } catch (const EConvertError& E) {
      EXPECT_NE(std::string(E.what()).find("libqel-not-installed.so.7"), std::string::npos) << E.what();
    }
  }
  {
    TSharedLibraryApi<TLazyBrokenApi> api("libz.so.1", "zlib1g", LazyBindBroken);
    const std::string msg = LazyErrorOf([&] { api.Get(); });
    for (const char* part : {"qel_no_such_function", "libz.so.1", "zlib1g"})
      EXPECT_NE(msg.find(part), std::string::npos) << part << " in " << msg;
    // The library itself opened; the table is still not handed out.
    EXPECT_TRUE(api.GetLibrary().GetLoaded());
    EXPECT_FALSE(LazyErrorOf([&] { api.Get(); }).empty());
  }
  // The error is the library's own exception type, so callers catching
  // QELException see it.
  TSharedLibrary lib("libqel-not-installed.so.7", "qel-missing-package");
  EXPECT_THROW(lib.Symbol("zlibVersion"), QELException);
}

TEST(SharedLibrary, ThreadsRacingForTheFirstUseShareOneTable)
{
  TSharedLibraryApi<TLazyZApi> api("libz.so.1", "zlib1g", LazyBindZ);
  constexpr int kThreads = 8;
  std::vector<const TLazyZApi*> seen(kThreads, nullptr);
  std::vector<std::thread> threads;
  for (int i = 0; i < kThreads; ++i) threads.emplace_back([&, i] { seen[size_t(i)] = &api.Get(); });
  for (std::thread& t : threads) t.join();
  for (const TLazyZApi* p : seen) {
    ASSERT_EQ(p, seen[0]);
    EXPECT_NE(p->zlibVersion, nullptr);
  }
}

// The built programs and shared libraries neither name those libraries
// (readelf's NEEDED entries) nor get them through another library (ldd's
// full load list). Needs the whole build (qelconvert and the deliverables).
TEST(SharedLibrary, BuiltProgramsDoNotLoadTheOnDemandLibraries)
{
  ASSERT_TRUE(qeltest::HaveProgram("readelf")) << "readelf is missing: install the Debian package binutils";
  ASSERT_TRUE(qeltest::HaveProgram("ldd")) << "ldd is missing: install the Debian package libc-bin";
  const std::filesystem::path self = LazySelf();
  ASSERT_FALSE(self.empty());
  const std::filesystem::path build = self.parent_path().parent_path();
  const std::vector<std::filesystem::path> files = {
      self,
      build / "Examples" / "qelconvert" / "qelconvert",
      build / "Src" / "libfolio_vcl.so",
      build / "Src" / "libqelwriter_vcl.so",
      build / "Src" / "libfolio_fmx.so",
  };
  for (const std::filesystem::path& f : files) {
    SCOPED_TRACE(f.string());
    ASSERT_TRUE(std::filesystem::exists(f)) << "not built: build all targets before running the tests";
    int rc = -1;
    const std::string needed = qeltest::RunCommand("readelf -d '" + f.string() + "' 2>&1", &rc);
    ASSERT_EQ(rc, 0) << needed;
    ASSERT_NE(needed.find("(NEEDED)"), std::string::npos) << needed;
    // What the file loads, not what this run's environment preloads.
    const std::string loaded = qeltest::RunCommand("env -u LD_PRELOAD ldd '" + f.string() + "' 2>&1", &rc);
    ASSERT_EQ(rc, 0) << loaded;
    ASSERT_NE(loaded.find("libc.so.6"), std::string::npos) << loaded;
    for (const char* lib : kLazyLibraries) {
      EXPECT_EQ(needed.find(std::string("[") + lib), std::string::npos) << lib << " is linked:\n" << needed;
      EXPECT_EQ(loaded.find(std::string(lib) + "."), std::string::npos) << lib << " is loaded:\n" << loaded;
    }
  }
}
