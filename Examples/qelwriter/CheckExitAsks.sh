#!/bin/sh
# Unsaved changes are never thrown away without a question, in one virtual
# X server with X input (xdotool): an RTF file (written by a word processor) is
# opened and exited at once (no question); typed into, File > Exit asks
# whether to save the changes: Cancel keeps the program and the text, No
# ends it with the file untouched. Opened again and typed into, closing
# the window (as a window manager does) asks too: Yes saves the file
# (LibreOffice reads the typed text in it) and ends the program.
#
#   sh CheckExitAsks.sh PROGRAM INPUT.rtf WORKDIR
set -u
. "$(dirname "$0")/XSession.sh"

if [ "${1:-}" != "--inner" ]; then
  need_tools "xvfb, xauth, xdotool, libreoffice-writer and poppler-utils" Xvfb xauth xdotool soffice
  in_x_server "$0" "$@"
fi
shift
PROGRAM=$1
INPUT=$2
WORK=$3
mkdir -p "$WORK"
LAYOUT="$WORK/layout.txt"
DOC="$WORK/document.rtf"
cp "$INPUT" "$DOC" || exit 1

# ---- No changes: Exit ends the program without a question.
start_demo "$DOC"
click_named menu:File
xdotool key x
wait_end "File > Exit without changes"
grep -q '^form:QELMessageDialog' "$LAYOUT" && fail "Exit without changes asked a question"

# ---- Typed text: Exit asks; Cancel keeps the program running.
start_demo "$DOC"
xdotool mousemove 500 420
xdotool type --delay 30 'Unsaved words '
mark
click_named menu:File
xdotool key x
wait_line form:QELMessageDialog
grep -q '^control:QELMessageDialog.lblMessage' "$LAYOUT" || fail "the question has no text"
click_named button:QELMessageDialog.Cancel
wait_line closed:QELMessageDialog
sleep 0.5
kill -0 "$PID" 2>/dev/null || fail "Cancel ended the program"

# No: the program ends and the file is as it was.
end_by_exit No
cmp -s "$INPUT" "$DOC" || fail "No changed the file"

# ---- Typed text, the window closed: Yes saves the file, then the program ends.
start_demo "$DOC"
xdotool mousemove 500 420
xdotool type --delay 30 'Saved on close '
mark
close_window
wait_line form:QELMessageDialog
click_named button:QELMessageDialog.Yes
wait_end "closing the window and Yes"
cmp -s "$INPUT" "$DOC" && fail "Yes did not save the file"
soffice "-env:UserInstallation=file://$WORK/lo-profile" --headless --convert-to "txt:Text (encoded):UTF8" \
  --outdir "$WORK" "$DOC" >/dev/null 2>&1 || fail "LibreOffice did not convert the saved RTF"
grep -q 'Saved on close' "$WORK/document.txt" || fail "the saved RTF lacks the typed text: $(head -c 300 "$WORK/document.txt")"
echo "qelwriter exit: no question without changes; Cancel keeps, No drops, Yes saves the changes (Exit and window close)"
