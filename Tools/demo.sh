#!/bin/sh
# The main job, end to end: installs what is missing for building and
# converting (not the test tool chain: Tools/install-deps.sh build demo),
# builds the library and the demo host, and converts the sample DOCX to PDF
# with it. Run from anywhere as root on Debian 12. Output:
# build-demo/sample.pdf
set -eu
ROOT=$(cd "$(dirname "$0")/.." && pwd)
cd "$ROOT"

sh Tools/install-deps.sh build demo

JOBS=$(nproc 2>/dev/null || echo 2)
cmake -S . -B build-demo -DCMAKE_BUILD_TYPE=Release -DQEL_BUILD_TESTS=OFF >/dev/null
cmake --build build-demo -j "$JOBS" --target qelconvert
build-demo/Examples/qelconvert/qelconvert Examples/data/sample.docx build-demo/sample.pdf
echo "== converted Examples/data/sample.docx to build-demo/sample.pdf:"
pdfinfo build-demo/sample.pdf | grep -E '^(Producer|Pages|Page size):'
echo "== its text (pdftotext), first lines:"
pdftotext -layout build-demo/sample.pdf - | head -n 12
