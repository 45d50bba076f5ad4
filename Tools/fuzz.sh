#!/bin/sh
# Runs one libFuzzer target of Tests/Fuzz for a while.
#
#   Tools/fuzz.sh TARGET [SECONDS] [libFuzzer options...]
#
# TARGET is one of Tests/Fuzz/fuzz_*.cpp (run without arguments for the
# list); SECONDS defaults to 60. Configures and builds the clang fuzz build
# (build-fuzz, or $QEL_FUZZ_BUILD) when needed, then fuzzes a scratch copy of
# the target's seeds and past crash inputs with its dictionary. The seeds in
# the source tree are never changed. Crash, leak, timeout and out-of-memory
# inputs are written to <build>/fuzz-work/TARGET/findings/; the script prints
# where, and how to minimise and replay one. Exit code: 0 when libFuzzer ran
# its time and found nothing; libFuzzer's code when it found something; 1
# when it did not run (a bad option or dictionary, a target that fails on
# start-up), which the script says plainly.
# Needs clang and its runtime (Debian: clang, libclang-rt-14-dev).
set -eu
ROOT=$(cd "$(dirname "$0")/.." && pwd)

TARGET=${1:-}
if [ -z "$TARGET" ] || [ ! -f "$ROOT/Tests/Fuzz/$TARGET.cpp" ]; then
  echo "usage: $0 TARGET [SECONDS] [libFuzzer options...]" >&2
  echo "targets:" >&2
  find "$ROOT/Tests/Fuzz" -maxdepth 1 -name 'fuzz_*.cpp' -exec basename {} .cpp \; | sort >&2
  exit 2
fi
shift
TIME=60
if [ $# -gt 0 ]; then
  TIME=$1
  shift
fi
case "$TIME" in
  ''|*[!0-9]*) echo "SECONDS must be a whole number: $TIME" >&2; exit 2 ;;
esac

DICT=$ROOT/Tests/Fuzz/$TARGET.dict
if [ ! -s "$DICT" ]; then
  echo "FUZZ RUN NOT STARTED: $TARGET has no dictionary ($DICT)" >&2
  exit 1
fi

if ! command -v clang++ >/dev/null 2>&1; then
  echo "clang++ not found: apt-get install clang libclang-rt-14-dev" >&2
  exit 1
fi

BUILD=${QEL_FUZZ_BUILD:-$ROOT/build-fuzz}
JOBS=${QEL_FUZZ_JOBS:-4}
if [ ! -f "$BUILD/CMakeCache.txt" ]; then
  GEN=""
  command -v ninja >/dev/null 2>&1 && GEN="-G Ninja"
  # shellcheck disable=SC2086
  CC=clang CXX=clang++ cmake -S "$ROOT" -B "$BUILD" $GEN -DCMAKE_BUILD_TYPE=sanitize -DQEL_BUILD_FUZZ=ON
fi
cmake --build "$BUILD" -j "$JOBS" --target "${TARGET}_fuzzer"
FUZZER=$(find "$BUILD" -type f -name "${TARGET}_fuzzer" -perm -u+x | head -n 1)
# The leaks of outside libraries the test suite knows (fontconfig's caches)
# are not findings here either.
export LSAN_OPTIONS="${LSAN_OPTIONS:-suppressions=$ROOT/Tools/lsan.supp:print_suppressions=0}"
if [ -z "$FUZZER" ]; then
  echo "no ${TARGET}_fuzzer in $BUILD (configured without -DQEL_BUILD_FUZZ=ON?)" >&2
  exit 1
fi

WORK=$BUILD/fuzz-work/$TARGET
FINDINGS=$WORK/findings
CORPUS=$WORK/corpus
rm -rf "$CORPUS"
mkdir -p "$CORPUS" "$FINDINGS"
cp "$ROOT/Tests/Fuzz/seeds/$TARGET/"* "$CORPUS/"
if [ -d "$ROOT/Tests/Fuzz/crashes/$TARGET" ]; then
  for f in "$ROOT/Tests/Fuzz/crashes/$TARGET/"*; do
    [ -f "$f" ] && cp "$f" "$CORPUS/"
  done
fi

echo "== fuzzing $TARGET for $TIME s; findings go to $FINDINGS/"
# libFuzzer's own output is kept to tell a run from one that stopped before
# it began; workers (-jobs=N) write theirs to fuzz-N.log in the work folder.
LOG=$WORK/libfuzzer.log
rm -f "$LOG" "$WORK"/fuzz-*.log
# Findings of earlier runs stay; only those of this run are reported.
touch "$WORK/started"
{
  rc=0
  (cd "$WORK" && "$FUZZER" "$CORPUS" \
    -dict="$DICT" \
    -max_len=65536 -rss_limit_mb=2048 -timeout=10 \
    -max_total_time="$TIME" -print_final_stats=1 \
    -artifact_prefix="$FINDINGS/" "$@") || rc=$?
  echo "$rc" > "$WORK/libfuzzer.rc"
} 2>&1 | tee "$LOG"
rc=$(cat "$WORK/libfuzzer.rc")

echo "== $TARGET: libFuzzer exit code $rc"
found=$(find "$FINDINGS" -type f -newer "$WORK/started" | sort)
# Executed inputs over all processes, from the final statistics.
units=$(cat "$LOG" "$WORK"/fuzz-*.log 2>/dev/null |
  sed -n 's/^stat::number_of_executed_units: *\([0-9][0-9]*\).*/\1/p' |
  awk '{ n += $1 } END { print n + 0 }')
if [ -n "$found" ]; then
  echo "== findings (in $FINDINGS/):"
  echo "$found"
  echo "Minimise one:  $FUZZER -minimize_crash=1 -runs=100000 -exact_artifact_path=small.bin FILE"
  echo "Keep it as Tests/Fuzz/crashes/$TARGET/<what-it-found>.<ext>; the 'fuzz' CTest"
  echo "test replays it: ctest -L fuzz (or $FUZZER FILE)."
  [ "$rc" -ne 0 ] || rc=1
elif [ "$rc" -ne 0 ] || [ "$units" -eq 0 ]; then
  echo "FUZZ RUN FAILED: $TARGET did not fuzz (libFuzzer exit code $rc, $units inputs run, no finding); see $LOG" >&2
  [ "$rc" -ne 0 ] || rc=1
else
  echo "== no findings in $units inputs"
fi
exit $rc
