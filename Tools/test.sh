#!/bin/sh
# Installs what is missing, builds the library twice and runs every test.
# Run from anywhere as root on Debian 12.
#
#   build/           optimised (RelWithDebInfo): library, the three shared
#                    libraries, the demo host and the benchmarks must build;
#                    its own checks run (the demo's job, install + consumer).
#   build-sanitize/  AddressSanitizer + UndefinedBehaviorSanitizer: the whole
#                    test suite runs here, once.
#
# Both use Ninja and line-table debug information only (-g1). The test
# programs are compiled in unity batches and run as a few shards each (see
# Tests/CMakeLists.txt), which keeps the run within a 2-core CI machine's time.
set -eu
ROOT=$(cd "$(dirname "$0")/.." && pwd)
cd "$ROOT"

sh Tools/install-deps.sh

JOBS=$(nproc 2>/dev/null || echo 2)
export CTEST_OUTPUT_ON_FAILURE=1
export LSAN_OPTIONS="suppressions=$ROOT/Tools/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"

# configure DIR ARGS...: a folder configured by another generator is started
# afresh (CMake refuses to switch generators in place).
configure() {
  dir=$1
  shift
  if [ -f "$dir/CMakeCache.txt" ] && ! grep -q '^CMAKE_GENERATOR:INTERNAL=Ninja$' "$dir/CMakeCache.txt"; then
    rm -rf "$dir"
  fi
  cmake -S . -B "$dir" -G Ninja -DQEL_WERROR=ON "$@" >/dev/null
}

start=$(date +%s)
echo "== optimised build in build/"
configure build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQEL_BUILD_TESTS=OFF -DQEL_BUILD_BENCH=ON \
  -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG"
cmake --build build -j "$JOBS"
(cd build && ctest -j "$JOBS" --timeout 600)

echo "== sanitize build in build-sanitize/"
configure build-sanitize -DCMAKE_BUILD_TYPE=sanitize
cmake --build build-sanitize -j "$JOBS"
# LeakSanitizer's own tracer now and then dies at exit while a library's
# background thread ends (a crash after every test passed): only a shard
# that failed so, known by the tracer's message, runs once more. Every other
# failure fails the run.
if ! (cd build-sanitize && ctest -j "$JOBS" --timeout 900); then
  python3 Tools/ctest_tracer_rerun.py build-sanitize --timeout 900
fi
echo "== all tests passed in $(( $(date +%s) - start )) s after installing"
