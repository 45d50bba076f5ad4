#!/bin/sh
# Installs what is missing, builds the library twice (normal and with
# AddressSanitizer + UndefinedBehaviorSanitizer) and runs the whole test
# suite on both builds. Run from anywhere as root on Debian 12.
set -eu
ROOT=$(cd "$(dirname "$0")/.." && pwd)
cd "$ROOT"

sh Tools/install-deps.sh

JOBS=$(nproc 2>/dev/null || echo 2)
export CTEST_OUTPUT_ON_FAILURE=1
export LSAN_OPTIONS="suppressions=$ROOT/Tools/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"

for cfg in RelWithDebInfo:build sanitize:build-sanitize; do
  type=${cfg%%:*}
  dir=${cfg##*:}
  echo "== $type build in $dir"
  bench=OFF; [ "$type" = RelWithDebInfo ] && bench=ON  # benchmarks must keep compiling
  # Line tables only (-g1): backtraces keep file and line, and the build
  # spends a quarter less time writing debug information.
  cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE="$type" -DQEL_WERROR=ON -DQEL_BUILD_BENCH=$bench \
    -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG" >/dev/null
  cmake --build "$dir" -j "$JOBS"
  (cd "$dir" && ctest -j "$JOBS" --timeout 300)
done
