#!/bin/sh
# The main job, end to end: installs what is missing, builds the library and
# the demo host, and converts the sample document with it. Run from anywhere
# as root on Debian 12. Output: build-demo/sample-out.txt
set -eu
ROOT=$(cd "$(dirname "$0")/.." && pwd)
cd "$ROOT"

sh Tools/install-deps.sh

JOBS=$(nproc 2>/dev/null || echo 2)
cmake -S . -B build-demo -DCMAKE_BUILD_TYPE=Release -DQEL_BUILD_TESTS=OFF >/dev/null
cmake --build build-demo -j "$JOBS" --target qelconvert
build-demo/Examples/qelconvert/qelconvert Examples/data/sample.txt build-demo/sample-out.txt
echo "== converted Examples/data/sample.txt to build-demo/sample-out.txt:"
cat build-demo/sample-out.txt
