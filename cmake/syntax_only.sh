#!/bin/sh
# Compiler launcher of the header check (Tests/CMakeLists.txt): runs the
# compile command it is given with -fsyntax-only, which parses and checks
# the whole translation unit (templates instantiated, warnings as the
# target asks) but generates no code, and then leaves the empty object file
# the build expects, so that only a changed header is checked again.
out=
prev=
for arg in "$@"; do
  if [ "$prev" = "-o" ]; then
    out=$arg
  fi
  prev=$arg
done
"$@" -fsyntax-only || exit $?
if [ -n "$out" ]; then
  : > "$out"
fi
