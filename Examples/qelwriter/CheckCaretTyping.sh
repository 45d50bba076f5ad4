#!/bin/sh
# Typing after line and page moves goes where the caret is, in a virtual X
# server with X input (xdotool): two lines typed into the empty document of
# `qelwriter` without a file, Up, "XYZ", End, Down, "QRS", Page Down, then
# Save (Ctrl+S) with a name typed into the save dialog. python-docx must
# read the first line with "XYZ" in one piece near the column the caret
# had on the second line, the second line ending in "QRS"; LibreOffice
# must read the same text from the saved file.
#
#   sh CheckCaretTyping.sh PROGRAM WORKDIR
set -u
. "$(dirname "$0")/XSession.sh"

if [ "${1:-}" != "--inner" ]; then
  need_tools "xvfb, xauth, xdotool and libreoffice-writer" Xvfb xauth xdotool soffice
  need_python_docx
  in_x_server "$0" "$@"
fi
shift
work_in "$1" "$2"
SAVED="$WORK/caret.docx"
rm -rf "$SAVED" "$WORK/lo" "$WORK/mark"
start_demo --exit-after 60000

# The pointer over the page: without a window manager keys go to the
# window under it.
xdotool mousemove 500 420
xdotool type --delay 20 'alpha beta gamma delta'
xdotool key Return
xdotool type --delay 20 'one two three four'
xdotool key Up
xdotool type --delay 20 'XYZ'
xdotool key End Down
xdotool type --delay 20 'QRS'
xdotool key Next

save_named caret "$SAVED"

# The letters typed after Up stand together in the first line, near the
# column the caret had at the end of the second line (not at the line's
# start, not split by the first key); the second line ends in QRS.
JUDGE='
import sys
lines = [l for l in sys.stdin.read().lstrip("\ufeff").splitlines() if l.strip()]
if len(lines) != 2:
    sys.exit("two lines expected: %r" % lines)
first, second = lines
at = first.find("XYZ")
if at < 0 or first[:at] + first[at + 3:] != "alpha beta gamma delta":
    sys.exit("XYZ is not typed in one piece into the first line: %r" % first)
if not 12 <= at <= 22:
    sys.exit("XYZ is typed at column %d, far from the column the caret had: %r" % (at, first))
if second != "one two three fourQRS":
    sys.exit("QRS is not typed at the end of the second line: %r" % second)
print(first + " | " + second)
'
GOT=$(/usr/bin/python3 -c 'import sys, docx; print("\n".join(p.text for p in docx.Document(sys.argv[1]).paragraphs))' "$SAVED" |
  /usr/bin/python3 -c "$JUDGE") || fail "python-docx: $GOT"

soffice "-env:UserInstallation=file://$WORK/lo-profile" --headless --convert-to "txt:Text (encoded):UTF8" \
  --outdir "$WORK/lo" "$SAVED" >/dev/null 2>&1 || fail "LibreOffice did not convert the saved file"
LO=$(/usr/bin/python3 -c "$JUDGE" < "$WORK/lo/caret.txt") || fail "LibreOffice: $LO"
[ "$LO" = "$GOT" ] || fail "LibreOffice reads \"$LO\", python-docx \"$GOT\""

end_by_exit
echo "qelwriter: typed after Up, End, Down and Page Down where the caret was: $GOT"
