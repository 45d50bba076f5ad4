# Shared by the scripts that work the demo with X input: sourced with the
# variables WORK (the work folder) and LAYOUT (the file qelwriter --layout
# writes) set.
#
#   need_tools "PACKAGES" TOOL...   fails naming the packages when a tool is missing
#   need_python_docx                fails when Debian's Python has no python-docx
#   in_x_server SCRIPT ARG...       runs SCRIPT --inner ARG... in a virtual X server
#                                   of its own (1024x768, Tools/in-xvfb.sh) in place
#                                   of this shell
#   work_in PROGRAM DIR             PROGRAM made absolute, DIR made and entered;
#                                   sets WORK (absolute) and LAYOUT
#   start_demo ARG...               starts qelwriter ARG... --layout "$LAYOUT" (PID),
#                                   waits until its window shows
#   rect NAME                       the last rectangle of NAME: "left top right bottom [tab]"
#   click_named NAME                clicks the middle of NAME
#   mark; wait_line LINE            waits (10 s) for a layout line LINE after the mark
#   end_by_exit [ANSWER]            File > Exit by its letter (ANSWER: the button, Yes or No,
#                                   that answers the question to save the changes); the
#                                   program must end with 0
#   wait_end WHAT                   the program must end (within 10 s) with 0 after WHAT
#   close_window                    asks the window to close, as a window manager's close
#                                   button does (WM_DELETE_WINDOW)
#   read_words                      the screen's words by tesseract into $WORK/words.txt
#   wait_saved FILE                 waits until FILE is written after $WORK/mark
#   save_to FILE                    Ctrl+S, waits until FILE is written
#   save_named NAME FILE            Ctrl+S, NAME in the save dialog, waits for FILE
#   expect_line FILE LINE           FILE must hold the line LINE (what python-docx read)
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

in_x_server() {
  SCRIPT=$1
  shift
  RUNNER=$(x_runner "$SCRIPT") || exit 1
  exec sh "$RUNNER" 1024x768x24 sh "$SCRIPT" --inner "$@"
}

# The path of Tools/in-xvfb.sh, found in the folders above SCRIPT's.
x_runner() {
  d=$(cd "$(dirname "$1")" && pwd)
  while [ ! -f "$d/Tools/in-xvfb.sh" ]; do
    if [ "$d" = / ]; then
      echo "Tools/in-xvfb.sh not found in the folders above $1" >&2
      exit 1
    fi
    d=$(dirname "$d")
  done
  echo "$d/Tools/in-xvfb.sh"
}

work_in() {
  PROGRAM=$1
  case "$PROGRAM" in /*) ;; *) PROGRAM="$(pwd)/$PROGRAM" ;; esac
  mkdir -p "$2" && cd "$2" || exit 1
  WORK=$(pwd)
  LAYOUT="$WORK/layout.txt"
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
  mark
  click_named menu:File
  xdotool key x
  if [ -n "${1:-}" ]; then
    wait_line form:QELMessageDialog
    click_named "button:QELMessageDialog.$1"
  fi
  wait_end "File > Exit"
}

wait_end() {
  for i in $(seq 1 200); do
    kill -0 "$PID" 2>/dev/null || break
    sleep 0.05
  done
  kill -0 "$PID" 2>/dev/null && fail "$1 did not end the program"
  wait "$PID"
  RC=$?
  [ "$RC" -eq 0 ] || fail "qelwriter ended with $RC after $1"
}

close_window() {
  WIN=$(xdotool search --name '^qelwriter - ' | head -n 1)
  [ -n "$WIN" ] || fail "no qelwriter window"
  /usr/bin/python3 - "$WIN" <<'EOF2' || fail "the close request was not sent"
import ctypes, ctypes.util, sys
x = ctypes.cdll.LoadLibrary(ctypes.util.find_library("X11") or "libX11.so.6")
x.XOpenDisplay.restype = ctypes.c_void_p
x.XInternAtom.restype = ctypes.c_ulong
x.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
class ClientMessage(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                ("format", ctypes.c_int), ("l", ctypes.c_long * 5)]
class Event(ctypes.Union):
    _fields_ = [("xclient", ClientMessage), ("pad", ctypes.c_long * 24)]
x.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long, ctypes.POINTER(Event)]
x.XFlush.argtypes = [ctypes.c_void_p]
d = x.XOpenDisplay(None)
if not d:
    sys.exit(1)
win = int(sys.argv[1])
ev = Event()
ev.xclient.type = 33  # ClientMessage
ev.xclient.window = win
ev.xclient.message_type = x.XInternAtom(d, b"WM_PROTOCOLS", 0)
ev.xclient.format = 32
ev.xclient.l[0] = x.XInternAtom(d, b"WM_DELETE_WINDOW", 0)
sent = x.XSendEvent(d, win, 0, 0, ctypes.byref(ev))
x.XFlush(d)
sys.exit(0 if sent else 1)
EOF2
}

# The screen (the writer's part of it) read by tesseract, twice the size:
# one line per word, "left top right bottom text" in screen pixels.
read_words() {
  convert x:root -crop 1000x740+0+0 +repage -colorspace Gray -resize 200% "$WORK/screen.png" 2>/dev/null ||
    fail "no screenshot"
  tesseract "$WORK/screen.png" stdout tsv 2>/dev/null |
    awk -F '\t' 'NR > 1 && $1 == 5 && $12 != "" { print int($7 / 2), int($8 / 2), int(($7 + $9) / 2), int(($8 + $10) / 2), $12 }' \
      > "$WORK/words.txt"
}

# Waits until FILE changed after the mark file $WORK/mark.
wait_saved() {
  for i in $(seq 1 200); do
    [ -s "$1" ] && [ "$1" -nt "$WORK/mark" ] && return 0
    sleep 0.05
  done
  fail "nothing saved to $1"
}

# Saves with Ctrl+S (a document that has a file name) and waits until FILE
# is written.
save_to() {
  touch "$WORK/mark"
  sleep 1.1
  xdotool key ctrl+s
  wait_saved "$1"
}

# Saves a new document with Ctrl+S: the save dialog asks for a name, NAME
# is typed and Return pressed; waits until FILE is written.
save_named() {
  touch "$WORK/mark"
  sleep 0.05
  mark
  xdotool key ctrl+s
  wait_line form:QELSaveDialog
  xdotool key ctrl+a
  xdotool type "$1"
  xdotool key Return
  wait_line closed:QELSaveDialog
  wait_saved "$2"
}

expect_line() {
  grep -qxF "$2" "$1" || fail "no line \"$2\" in what python-docx read: $(cat "$1")"
}
