#!/bin/sh
# Installs what is missing, builds the library twice and runs every test.
# Run from anywhere as root on Debian 12.
#
#   build/           gcc, optimised (Release, -Og): library, the three
#                    shared libraries, the demo hosts and the benchmarks
#                    must build; its own checks run (the demo's job,
#                    install + consumer) while build-sanitize/ compiles.
#   build-sanitize/  clang, AddressSanitizer + UndefinedBehaviorSanitizer:
#                    everything, the test programs and the libFuzzer
#                    programs too; the whole test suite runs here, once.
#
# Both builds hold every target of ours to -Werror, so that two compilers
# see every line of the library. Both use Ninja.
#
# The sanitizer build runs every check of both sanitizers but one:
# UndefinedBehaviorSanitizer's dynamic type check of polymorphic objects
# (vptr), the costliest of them in compile and run time, which would take
# this script past a 2-core CI machine's half hour (QEL_SANITIZE_VPTR in
# CMakeLists.txt, on by default: a sanitize build of one's own has it).
# It keeps line-table debug information (-g1) for its reports.
#
# The optimised build has no debug information, which nothing here reads
# and which costs gcc about a quarter more compile time, and is optimised at
# -Og, which keeps the flow analysis gcc's warnings need and compiles in
# about three quarters of -O1's time; nothing here measures its speed (the
# benchmarks are only built).
#
# The test programs are compiled in unity batches and run as a few shards
# each (see Tests/CMakeLists.txt), which keeps the run within a 2-core CI
# machine's time.
set -eu
ROOT=$(cd "$(dirname "$0")/.." && pwd)
cd "$ROOT"

sh Tools/install-deps.sh

JOBS=$(nproc 2>/dev/null || echo 2)
export CTEST_OUTPUT_ON_FAILURE=1
export LSAN_OPTIONS="suppressions=$ROOT/Tools/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"

# configure DIR CC CXX ARGS...: a folder configured by another generator or
# compiler is started afresh (CMake switches neither in place).
configure() {
  dir=$1
  cc=$2
  cxx=$3
  shift 3
  if [ -f "$dir/CMakeCache.txt" ]; then
    if ! grep -q '^CMAKE_GENERATOR:INTERNAL=Ninja$' "$dir/CMakeCache.txt" ||
       ! grep -q "^CMAKE_CXX_COMPILER:[A-Z]*=.*/$cxx\$" "$dir/CMakeCache.txt"; then
      rm -rf "$dir"
    fi
  fi
  CC=$cc CXX=$cxx cmake -S . -B "$dir" -G Ninja -DQEL_WERROR=ON "$@" >/dev/null
}

start=$(date +%s)
echo "== optimised build (gcc) in build/"
configure build gcc g++ -DCMAKE_BUILD_TYPE=Release -DQEL_BUILD_TESTS=OFF -DQEL_BUILD_BENCH=ON \
  -DCMAKE_CXX_FLAGS_RELEASE="-Og -DNDEBUG" -DCMAKE_C_FLAGS_RELEASE="-Og -DNDEBUG"
cmake --build build -j "$JOBS"
# The optimised build's checks spend most of their time waiting (for the
# demo's X sessions, for CMake configuring the install check's consumers):
# they run while the sanitizer build compiles, which keeps the processors
# busy in the meantime, and their report follows that build. The build
# runs at the lowest priority, so that the checks, whose X sessions wait
# fixed times for the window, get the processors at once as on an idle
# machine.
(cd build && ctest -j "$JOBS" --timeout 600) > build/ctest.log 2>&1 &
checks=$!

echo "== sanitize build (clang) in build-sanitize/"
if ! { configure build-sanitize clang clang++ -DCMAKE_BUILD_TYPE=sanitize -DQEL_SANITIZE_VPTR=OFF &&
       nice -n 19 cmake --build build-sanitize -j "$JOBS"; }; then
  kill "$checks" 2>/dev/null || :
  exit 1
fi
echo "== optimised build's checks (build/)"
if ! wait "$checks"; then
  cat build/ctest.log
  exit 1
fi
tail -n 3 build/ctest.log
# Every test runs once, and any failure fails the run, with one exception
# that is not a fault of ours: LeakSanitizer's own tracer now and then dies
# at exit while a library's background thread ends, after all of a
# program's tests passed. Only test programs that failed that way and no
# other run once more (Tools/rerun_tracer_deaths.py reads the JUnit record).
(cd build-sanitize && ctest -j "$JOBS" --timeout 900 --output-junit ctest-junit.xml \
  --test-output-size-failed 4000000 --test-output-truncation middle) ||
  /usr/bin/python3 Tools/rerun_tracer_deaths.py build-sanitize ctest-junit.xml -j "$JOBS" --timeout 900
echo "== all tests passed in $(( $(date +%s) - start )) s after installing"
