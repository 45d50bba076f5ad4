# Shared by the scripts that work the demo with X input: sourced with the
# variables WORK (the work folder) and LAYOUT (the file qelwriter --layout
# writes) set.
#
#   need_tools "PACKAGES" TOOL...   fails naming the packages when a tool is missing
#   need_python_docx                fails when Debian's Python has no python-docx
#   start_demo ARG...               starts qelwriter ARG... --layout "$LAYOUT" (PID),
#                                   waits until its window shows
#   rect NAME                       the last rectangle of NAME: "left top right bottom [tab]"
#   click_named NAME                clicks the middle of NAME
#   mark; wait_line LINE            waits (10 s) for a layout line LINE after the mark
#   end_by_exit                     File > Exit by its letter; the program must end with 0
#   fail TEXT...                    says why (with the program's error output), ends it

need_tools() {
  PACKAGES=$1
  shift
  for tool in "$@"; do
    if ! command -v "$tool" >/dev/null 2>&1; then
      echo "$tool missing: install the Debian packages $PACKAGES"
      exit 1
    fi
  done
}

need_python_docx() {
  if ! /usr/bin/python3 -c 'import docx' 2>/dev/null; then
    echo "python-docx missing: install the Debian package python3-docx"
    exit 1
  fi
}

fail() {
  echo "FAIL: $*"
  [ -s "$WORK/stderr.txt" ] && sed 's/^/  stderr: /' "$WORK/stderr.txt" | head -n 20
  [ -n "${PID:-}" ] && kill "$PID" 2>/dev/null
  exit 1
}

start_demo() {
  rm -f "$LAYOUT"
  "$PROGRAM" "$@" --layout "$LAYOUT" 2>"$WORK/stderr.txt" &
  PID=$!
  for i in $(seq 1 200); do
    grep -q '^menu:' "$LAYOUT" 2>/dev/null && return 0
    sleep 0.05
  done
  fail "no layout written (the window did not show)"
}

rect() {
  awk -v n="$1" '$1 == n { r = $2 " " $3 " " $4 " " $5 " " $6 } END { if (r == "") exit 1; print r }' "$LAYOUT"
}

click_named() {
  R=$(rect "$1") || fail "$1 is not in the layout"
  set -- $R
  xdotool mousemove $(( ($1 + $3) / 2 )) $(( ($2 + $4) / 2 )) click 1
}

# Lines of the layout so far: what appears later is new.
mark() { MARK=$(wc -l < "$LAYOUT"); }

wait_line() {
  for i in $(seq 1 200); do
    awk -v m="$MARK" -v w="$1" 'NR > m && $1 == w { f = 1 } END { exit !f }' "$LAYOUT" && return 0
    kill -0 "$PID" 2>/dev/null || fail "the program ended while waiting for $1"
    sleep 0.05
  done
  fail "no $1 in the layout"
}

end_by_exit() {
  click_named menu:File
  xdotool key x
  for i in $(seq 1 200); do
    kill -0 "$PID" 2>/dev/null || break
    sleep 0.05
  done
  kill -0 "$PID" 2>/dev/null && fail "File > Exit did not end the program"
  wait "$PID"
  RC=$?
  [ "$RC" -eq 0 ] || fail "qelwriter ended with $RC"
}
