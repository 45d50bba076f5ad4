#!/bin/sh
# Runs one libFuzzer target of Tests/Fuzz for a while.
#
#   Tools/fuzz.sh TARGET [SECONDS] [libFuzzer options...]
#
# TARGET is fuzz_xml_tokenizer or fuzz_wordml_part; SECONDS defaults to 60.
# Configures and builds the clang fuzz build (build-fuzz, or $QEL_FUZZ_BUILD)
# when needed, then fuzzes a scratch copy of the target's seeds and past
# crash inputs with its dictionary. The seeds in the source tree are never
# changed. Crash, leak, timeout and out-of-memory inputs are written to
# <build>/fuzz-work/TARGET/findings/; the script prints where, and how to
# minimise and replay one. Exit code: libFuzzer's (0 when nothing was found).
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
rc=0
"$FUZZER" "$CORPUS" \
  -dict="$ROOT/Tests/Fuzz/$TARGET.dict" \
  -max_len=65536 -rss_limit_mb=2048 -timeout=10 \
  -max_total_time="$TIME" -print_final_stats=1 \
  -artifact_prefix="$FINDINGS/" "$@" || rc=$?

echo "== $TARGET: libFuzzer exit code $rc"
found=$(find "$FINDINGS" -type f | sort)
if [ -n "$found" ]; then
  echo "== findings (in $FINDINGS/):"
  echo "$found"
  echo "Minimise one:  $FUZZER -minimize_crash=1 -runs=100000 -exact_artifact_path=small.bin FILE"
  echo "Keep it as Tests/Fuzz/crashes/$TARGET/<what-it-found>.<ext>; the 'fuzz' CTest"
  echo "test replays it: ctest -L fuzz (or ${TARGET}_replay FILE)."
else
  echo "== no findings"
fi
exit $rc
