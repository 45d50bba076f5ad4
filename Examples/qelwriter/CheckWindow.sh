#!/bin/sh
# The demo in a virtual X server, used as a person uses it: tesseract must
# read the menu bar, the ribbon's tab captions and the document's first
# line in a screenshot; text
# typed with the keyboard and File > Save (the menu clicked with the mouse,
# the item chosen with its marked letter) must give a DOCX whose first
# paragraph starts with that text (xmllint), and File > Exit (chosen with
# its marked letter) must end the program cleanly.
#
#   sh CheckWindow.sh PROGRAM INPUT.docx WORKDIR
set -u
. "$(dirname "$0")/XSession.sh"

if [ "${1:-}" != "--inner" ]; then
  need_tools "xvfb, xauth, xdotool, imagemagick, tesseract-ocr, unzip and libxml2-utils" \
    Xvfb xauth xdotool import convert tesseract unzip xmllint
  in_x_server "$0" "$@"
fi
shift
# Tesseract's threads crawl on a busy machine; one thread is quick.
export OMP_THREAD_LIMIT=1
PROGRAM=$1
INPUT=$2
WORK=$3
mkdir -p "$WORK"
SAVED="$WORK/qelwriter-saved.docx"
rm -f "$SAVED" "$WORK/qelwriter-shot.png" "$WORK/qelwriter-shot2.png"

fail() {
  echo "FAIL: $*"
  kill "$PID" 2>/dev/null
  exit 1
}

"$PROGRAM" "$INPUT" "$SAVED" --exit-after 60000 &
PID=$!

# The window appears once the document is laid out.
WIN=""
for i in $(seq 1 100); do
  WIN=$(xdotool search --name '^qelwriter - ' 2>/dev/null | head -n 1)
  [ -n "$WIN" ] && break
  kill -0 "$PID" 2>/dev/null || fail "qelwriter ended before its window showed"
  sleep 0.1
done
[ -n "$WIN" ] || fail "no qelwriter window"
sleep 1

import -window root "$WORK/qelwriter-shot.png" || fail "import"
convert "$WORK/qelwriter-shot.png" -resize 200% "$WORK/qelwriter-shot2.png" || fail "convert"
TEXT=$(tesseract "$WORK/qelwriter-shot2.png" stdout 2>/dev/null | tr -s ' \n' ' ')
for want in "File Edit Insert Format Review View" "Home" "Page Layout" \
    "Video provides a powerful way to help you prove your point"; do
  case "$TEXT" in
    *"$want"*) ;;
    *) fail "tesseract did not read \"$want\" in: $TEXT" ;;
  esac
done

# Keys go to the window under the pointer (no window manager): the caret
# is at the start of the document.
xdotool mousemove 500 400
xdotool type --delay 30 'Typed here '
# File (menu bar at the top left), then Save by its marked letter.
xdotool mousemove 18 10 click 1
sleep 0.3
xdotool type s
for i in $(seq 1 100); do
  [ -s "$SAVED" ] && break
  sleep 0.1
done
[ -s "$SAVED" ] || fail "File > Save wrote nothing"

FIRST=$(unzip -p "$SAVED" word/document.xml |
  xmllint --xpath "normalize-space(//*[local-name()='body']/*[local-name()='p'][1])" -) || fail "xmllint"
case "$FIRST" in
  "Typed here Video provides"*) ;;
  *) fail "first paragraph saved as: $FIRST" ;;
esac

# File > Exit by its marked letter.
xdotool mousemove 18 10 click 1
sleep 0.3
xdotool type x
for i in $(seq 1 100); do
  kill -0 "$PID" 2>/dev/null || break
  sleep 0.1
done
kill -0 "$PID" 2>/dev/null && fail "File > Exit did not end the program"
wait "$PID"
RC=$?
[ "$RC" -eq 0 ] || { echo "FAIL: qelwriter ended with $RC"; exit 1; }
echo "qelwriter window: menus and document read, typed text saved, exit clean"
